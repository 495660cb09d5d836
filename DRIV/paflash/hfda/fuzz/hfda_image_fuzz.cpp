// The parameter store started on an arbitrary flash image: sector headers,
// section chains and section copies. The start loads every section, one
// block is saved and written behind; after a power cycle the block must
// come back as saved.
// Input: the store's five sectors as sparse records (fuzzkit.h).
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "hfd0int.h"
#include "hfdtest.h"

namespace {

constexpr u32 kBase = 0x7A0000;
constexpr fuzzkit::SparseImage kShape = {0x10000, HFD_NB_PHYSICAL_SECTORS};
constexpr u16 kBlock = 0x1000;  // the 40-byte keyboard section, whole

const t_hfdtest_Image& Image() {
  static const t_hfdtest_Image image;
  return image;
}

// Power on with RAM as at power-on, the store's sectors as given (none:
// as the last run left them), then the start and its loads.
void Start(const std::vector<u8>* pp_Sectors) {
  hostnor_PowerOff();
  fixture_PowerOn();
  hfdtest_Boot(Image().v_Path.c_str());
  if (pp_Sectors) hfdtest_Poke(kBase, *pp_Sectors);
  hfdtest_Start();
  hfdtest_Tick(2);
}

std::vector<u8> Sectors() { return hfdtest_Peek(kBase, kShape.sector_size * kShape.sectors); }

void SaveAndWriteBehind(const u8* pp_Data) {
  u8 all[sizeof s_hee_KbdParam];
  std::memcpy(all, s_hee_KbdParam, sizeof all);
  std::memcpy(all + 9, pp_Data, 4);
  hfd2_31SaveBlockNameInRamImage(kBlock, all);
  hfdtest_Tick(200);  // write-behind, and a compaction with its erase
}

// Seeds: the images that the store's own starts and saves leave.
void WriteSeeds() {
  Start(nullptr);  // the image file is new: a virgin flash
  fuzzkit::WriteSeed("formatted", fuzzkit::SparseEncode(kShape, Sectors()));
  const u8 a[4] = {1, 2, 3, 4};
  SaveAndWriteBehind(a);
  fuzzkit::WriteSeed("one-save", fuzzkit::SparseEncode(kShape, Sectors()));
  // Settings saved until their sector is compacted into the spare one.
  const u32 first = a_DefineSector[3].v_AddressBeginSector;
  for (u8 v = 1; a_DefineSector[3].v_AddressBeginSector == first && v < 40; ++v) {
    std::vector<u8> all(s_hee_SettingParam, s_hee_SettingParam + hfd_Size(15));
    all[100] = v;
    hfd2_31SaveBlockNameInRamImage(0x0F00, all.data());
    hfdtest_Tick(30);
  }
  fuzzkit::WriteSeed("compacting", fuzzkit::SparseEncode(kShape, Sectors()));
  hfdtest_Tick(200);
  fuzzkit::WriteSeed("compacted", fuzzkit::SparseEncode(kShape, Sectors()));
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  std::vector<u8> sectors;
  fuzzkit::SparseDecode(kShape, in, sectors);

  Start(&sectors);
  FUZZ_CHECK(hfdtest_ReceivedOf(MOBI_FMM_INIT_PARAM_CNF).size() == 2, "a load without its answer");
  for (u8 s = 0; s < HEE_NB_SECTIONS; ++s) {
    FUZZ_CHECK(hfd2_16TatGetSectionStatus(static_cast<u8>(s + 1)) <= HEE_STATUS_ABSENT, "section status");
  }
  const u8 saved[4] = {0xC0, 0xFF, 0xEE, static_cast<u8>(size)};
  SaveAndWriteBehind(saved);

  Start(nullptr);
  const u8* back = hfd2_30ReadBlockNameInRamImage(kBlock);
  FUZZ_CHECK(back && std::memcmp(back + 9, saved, 4) == 0, "a saved block lost over a power cycle");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
