// The call-log, speed-dial and service actions over arbitrary stored block
// images, as a power cut may leave them. Input: records of a kind byte
// (modulo 3):
//   0 a block: which (modulo 163: the 140 call-log blocks, the 8
//     speed-dial rows, the own number, the 5 service items, the 5 caller
//     groups, the 4 others unused) and its bytes (at most its size; the rest keeps its content);
//   1 an action: code (one of the log, speed-dial and service codes),
//     attribute 3 and 4 bytes;
//   2 state: the call number and name (a length byte each, at most 60
//     bytes), the selected entry, the list on screen, sel_voice, the
//     speed-dial row and the menu digit.
// Blocks are saved into the RAM image only. After each record every RAM text must be ended within its field and the
// counts bounded; no report may block, and at the end every pool block is
// back.
#include <cstring>

#include "dirint.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "hfda.h"
#include "lk8edit.h"
#include "look.h"
#include "rtkmsgtest.h"

extern char gv_PhoneNumber[42];

namespace {

bool Ended(const char* pp_Text, size_t vp_Size) { return std::memchr(pp_Text, 0, vp_Size) != nullptr; }

u32 Used() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

struct Block {
  u16 name, size;
};

Block Which(u8 k) {
  if (k < 60) return {dir7_RecordBlock(k < 20 ? DIR_CL_MISSED : k < 40 ? DIR_CL_RECEIVED : DIR_CL_DIALLED,
                                       static_cast<u8>(k % 20)), 54};
  if (k < 120) return {static_cast<u16>(0x1B01 + (k - 60)), 52};
  if (k < 140) return {dir7_CombinedBlock(static_cast<u8>(k - 120)), 100};
  if (k < 148) return {static_cast<u16>(0x0904 + (k - 140)), 96};
  if (k == 148) return {0x0929, 96};
  static constexpr Block k_Items[5] = {{0x0F6B, 68}, {0x0F6D, 44}, {0x0F6E, 68}, {0x0F6F, 44}, {0x0F70, 44}};
  if (k < 154) return k_Items[k - 149];
  if (k < 159) return {static_cast<u16>(0x0910 + (k - 154)), 152};  // caller groups
  return {0, 0};
}

constexpr u16 k_Codes[] = {114, 175, 101, 107, 95, 97, 98, 99, 100, 234, 235, 105, 106, 102, 103, 2, 3, 4, 151,
                           64, 11, 65, 66, 67, 88, 89, 84, 86, 87, 154, 157, 158, 161, 162, 163, 164, 165, 169,
                           226, 227, 148, 147, 150, 269, 271, 219, 130, 61, 221};

void Text(fuzzkit::Input& in, char* pp_To, size_t vp_Size) {
  const std::vector<u8> b = in.Bytes(in.Byte() % 61);
  const size_t n = std::min(b.size(), vp_Size - 1);
  if (n != 0) std::memcpy(pp_To, b.data(), n);
  pp_To[n] = 0;
}

void CheckTexts() {
  for (u8 l : {DIR_CL_DIALLED, DIR_CL_RECEIVED, DIR_CL_MISSED, DIR_CL_COMBINED})
    for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
      const t_CallLogListItem& e = dir7_RamList(l)[i];
      FUZZ_CHECK(Ended(e.a_PhoneNumber, sizeof e.a_PhoneNumber), "log number");
      FUZZ_CHECK(Ended(e.a_Name, sizeof e.a_Name), "log name");
      FUZZ_CHECK(Ended(e.a_Name_count, sizeof e.a_Name_count), "log name and count");
    }
  for (u8 i = 0; i < 12; ++i) {
    FUZZ_CHECK(Ended(ga_DirSDName[i], sizeof ga_DirSDName[i]), "speed-dial name");
    FUZZ_CHECK(Ended(ga_DirSDPhoneNb[i], sizeof ga_DirSDPhoneNb[i]), "speed-dial number");
  }
  for (const auto& n : gs_CM_ListPhoneNb) FUZZ_CHECK(Ended(n, DIR_NUMBER_SIZE), "service number");
  FUZZ_CHECK(Ended(gs_CM_ListName, sizeof gs_CM_ListName), "service name");
  FUZZ_CHECK(Ended(gv_CallByName, sizeof gv_CallByName), "caller name");
  FUZZ_CHECK(Ended(gv_PBSetAlertFileName, sizeof gv_PBSetAlertFileName), "alert file");
  FUZZ_CHECK(Ended(ga_DirReadLndNb, sizeof ga_DirReadLndNb), "last dialled");
  for (const t_dirListBuffer& r : gs_dir_VmsListBuffer) FUZZ_CHECK(Ended(r.a_Number, sizeof r.a_Number), "mailbox");
  FUZZ_CHECK(dir7_CountCombined(0) <= DIR_CL_ENTRIES, "combined count");
}

void WriteSeeds() {
  // Two calls logged, a list loaded and shown, one entry deleted.
  std::vector<u8> s = {2, 4, '1', '0', '0', '2', 4, 'A', 'n', 'n', 'a', 0, 9, 0, 0, 0};
  for (u8 code : {1, 0, 9, 0, 1, 1, 9, 0, 1, 2, 9, 0, 1, 3, 11, 0, 1, 11, 9, 0, 1, 12, 0, 0})
    s.push_back(code);
  fuzzkit::WriteSeed("calls-and-lists", s);
  // A combined block of junk with a missed-call type, then the list built.
  std::vector<u8> j = {0, 121};
  for (int i = 0; i < 100; ++i) j.push_back(i == 97 ? 9 : i == 98 ? 200 : 0xA5);
  for (u8 b : {1, 3, 0, 1, 1, 4, 0, 0}) j.push_back(b);
  fuzzkit::WriteSeed("junk-combined-entry", j);
}

}  // namespace

// The save writes the RAM image only: no flash process runs here to take
// its write request.
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return nullptr;
  u16 n = 0;
  for (u8 k = 0; k < 159 && n == 0; ++k)
    if (Which(k).name == vp_Block) n = Which(k).size;
  FUZZ_CHECK(n != 0, "a block the module does not own saved");
  std::memmove(p, pp_Data, n);
  return p;
}

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  const u32 vl_UsedAtStart = Used();
  din3_GdClearReports();
  dir0_0init();
  lk3_0InitEditBuffer();
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    const u8 kind = in.Byte() % 3;
    if (kind == 0) {
      const Block b = Which(static_cast<u8>(in.Byte() % 163));
      const std::vector<u8> bytes = in.Bytes(b.size);
      if (b.name == 0) continue;
      u8* p = hfd2_30ReadBlockNameInRamImage(b.name);
      FUZZ_CHECK(p != nullptr, "block in the RAM image");
      if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
      continue;
    }
    if (kind == 2) {
      Text(in, ga_DirCallPhoneNb, sizeof ga_DirCallPhoneNb);
      Text(in, gv_CallByName, sizeof gv_CallByName);
      gv_ClViewId = in.Byte();
      gv_ClType = in.Byte();
      sel_voice = in.Byte() % 6;
      gv_speed_index = in.Byte();
      Digit_Value = in.Byte() % 12;
      // The caller's candidates as the reads left them.
      Text(in, gv_PhoneNumber, sizeof gv_PhoneNumber);
      Text(in, gs_IncallCard.a_Numbers[in.Byte() % 3], DIR_NUMBER_SIZE);
      gs_IncallCard.v_CgId = in.Byte();
      gs_IncallCard.v_MelId = in.Byte();
      gv_CallRecoardType = in.Byte() % 7;
      continue;
    }
    const u16 code = k_Codes[in.Byte() % (sizeof k_Codes / sizeof k_Codes[0])];
    const u8 a3 = in.Byte(), a4 = in.Byte();
    const t_mcc m = {MCC_TASK, 5, code, a3, a4, nullptr, 0};
    dir9_5Task(&m);
    CheckTexts();
  }
  const t_mcc leave = {MCC_TASK, 5, 130, 0, 0, nullptr, 0};
  dir9_5Task(&leave);
  fuzzkit_CheckNoBlockingReport();
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
  FUZZ_CHECK(Used() == vl_UsedAtStart, "pool blocks kept");
  return 0;
}
