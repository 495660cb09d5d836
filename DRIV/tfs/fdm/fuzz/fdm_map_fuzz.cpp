// The bad-block manager's journal and the device identity as read from the
// device: the open, every block's mapping, a write that fails and is
// replaced, and a second open that must find that replacement.
// Input: a byte of options (bits 0..3 mark blocks 2008..2011 bad, bit 4
// gives every written page its controller ECC, bit 5 writes the unique
// identity area), a chunk of identity area bytes, then the pages of blocks
// 2008..2013 as sparse records of 528-byte pages (fuzzkit.h).
#include <cstring>

#include "fdm.h"
#include "fixture.h"
#include "fuzzkit.h"
#include "hostnand.h"

namespace {

constexpr u32 kFirst = 2008;
constexpr u32 kBlocks = 6;
constexpr fuzzkit::SparseImage kShape = {528, kBlocks * 32};
constexpr u32 kWorn = 5;

bool Boot() {
  static const bool powered = hostnand_PowerOn(nullptr) && hostnand_AttachBus();
  if (!powered) return false;
  fixture_PowerOn();
  std::vector<u8> erased(528, 0xFF);
  for (u32 p = kFirst * 32; p < 2048 * 32; ++p) hostnand_Poke(p, 0, erased.data(), 528);
  for (u32 p = kWorn * 32; p < kWorn * 32 + 32; ++p) hostnand_Poke(p, 0, erased.data(), 528);
  for (u32 b = kFirst; b < 2048; ++b) hostnand_SetBlockWorn(b, false);
  hostnand_SetBlockWorn(kWorn, false);
  return true;
}

void Load(fuzzkit::Input& in) {
  const u8 options = in.Byte();
  std::vector<u8> uid = in.Chunk();
  if (options & 0x20) hostnand_PokeUid(0, uid.data(), static_cast<u32>(std::min<size_t>(uid.size(), 264)));
  std::vector<u8> image;
  fuzzkit::SparseDecode(kShape, in, image);
  for (u32 p = 0; p < kShape.sectors; ++p) {
    u8* page = &image[p * 528];
    if (options & 0x10) {
      u8 e[3];
      hostnand_Ecc(page, e);
      std::memcpy(page + 518, e, 3);
    }
    hostnand_Poke(kFirst * 32 + p, 0, page, 528);
  }
  for (u32 b = 0; b < 4; ++b) {
    if (options & (1u << b)) hostnand_MarkBad(kFirst + b);
  }
}

void CheckMap() {
  FUZZ_CHECK(gnNumOfValidBMF <= GBBM_MAP_ENTRIES, "more entries than the map holds");
  for (u32 b = 0; b < GBBM_BLKS_OFFERED; ++b) {
    const u16 p = GBBM_GetPhyBlkNum(0, static_cast<u16>(b));
    FUZZ_CHECK(p == b || (p >= GBBM_BLKS_OFFERED && p < GBBM_BLKS_PER_DEVICE), "a block mapped outside the pool");
  }
}

void Seeds() {
  std::vector<u8> image(kShape.sector_size * kShape.sectors, 0xFF);
  auto page = [&](u32 p, u16 marker, u16 age, std::vector<std::pair<u16, u16>> map) {
    u8* a = &image[p * 528];
    a[0] = static_cast<u8>(marker >> 8), a[1] = static_cast<u8>(marker);
    a[2] = static_cast<u8>(age >> 8), a[3] = static_cast<u8>(age);
    for (size_t i = 0; i < map.size(); ++i) {
      a[4 + 4 * i] = static_cast<u8>(map[i].first >> 8), a[5 + 4 * i] = static_cast<u8>(map[i].first);
      a[6 + 4 * i] = static_cast<u8>(map[i].second >> 8), a[7 + 4 * i] = static_cast<u8>(map[i].second);
    }
    a[515] = 0xFE;
  };
  auto seed = [&](const char* name, u8 options) {
    std::vector<u8> s = {options, 0};
    std::vector<u8> records = fuzzkit::SparseEncode(kShape, image);
    s.insert(s.end(), records.begin(), records.end());
    fuzzkit::WriteSeed(name, s);
  };
  page(0, 0xFEFE, 1, {});
  seed("prepared", 0x10);
  page(1, 0xFDFE, 2, {{5, 2011}, {7, 2012}});
  page(32, 0xAF00, 3, {{5, 2013}, {7, 2012}, {9, 2014}});
  seed("journal", 0x10);
  page(33, 0xBF00, 4, {{5, 2015}});
  seed("journal-erase-failure", 0x12);
}

}  // namespace

FUZZ_SEEDS(Seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  if (!Boot()) return 0;
  Load(in);
  if (FDM_Open(0) != FDM_OK) return 0;
  CheckMap();
  u8 page[512];
  for (u32 i = 0; i < 512; ++i) page[i] = static_cast<u8>(i);
  hostnand_SetBlockWorn(GBBM_GetPhyBlkNum(0, kWorn), true);
  const s32 r = FDM_Write_Data(page, 0, kWorn, 1);
  CheckMap();
  if (r != FDM_OK) return 0;
  const u16 mapped = GBBM_GetPhyBlkNum(0, kWorn);
  FDM_Close(0);
  FUZZ_CHECK(FDM_Open(0) == FDM_OK, "the device does not open again after a replacement");
  FUZZ_CHECK(GBBM_GetPhyBlkNum(0, kWorn) == mapped, "the replacement is lost at the next open");
  u8 back[512];
  FUZZ_CHECK(FDM_Read_Data(back, 0, kWorn, 1) == FDM_OK && std::memcmp(back, page, 512) == 0,
             "the replaced block does not read back");
  FDM_Close(0);
  return 0;
}
