// The call lists' blocks as the parameter store gives them back: the order
// table (entries of any sub-list byte and position) and a call's record
// (any number length, type and bearer capability). A table is taken whole
// or not at all, what is taken has valid and distinct positions and writes
// back to the same table; a record's number and capability stay within
// their fields.
// Input: a mode byte (even: order table, odd: record), then the block.
#include <algorithm>
#include <cstring>

#include "fuzzkit.h"
#include "hfdfmm.h"
#include "smpb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u8 vl_Mode = in.Byte();
  std::vector<u8> b = in.Rest();
  if (vl_Mode & 1) {
    u8 block[FMM_BLOCK_DATA];
    std::memset(block, 0xFF, sizeof block);
    if (!b.empty()) std::memcpy(block, b.data(), b.size() < sizeof block ? b.size() : sizeof block);
    t_smb_RecordAppi r;
    smb5_12DecodeRecord(block, &r);
    const size_t vl_Room = sizeof r.s_PhoneNum.a_PhoneNumber;
    FUZZ_CHECK(strnlen(r.s_PhoneNum.a_PhoneNumber, vl_Room) < vl_Room, "number without its end");
    FUZZ_CHECK(r.s_Bearer.v_Length <= sizeof r.s_Bearer.a_Contents, "capability past its field");
    return 0;
  }
  // The table as read, of the length given (the store reads 240 bytes).
  const u16 n = static_cast<u16>(std::min<size_t>(b.size(), FMM_BLOCK_DATA));
  std::vector<u8> t(b.begin(), b.begin() + n);
  t_smb_RecordRAMEeprom l[SMPB_CL_ENTRIES];
  u16 full = 0;
  if (!smb5_10DecodeOrderTable(t.data(), n, l, &full)) return 0;
  FUZZ_CHECK(full <= SMPB_CL_POSITIONS, "more entries than record positions");
  bool used[SMPB_CL_POSITIONS + 1] = {};
  for (u16 i = 0; i < full; ++i) {
    FUZZ_CHECK(l[i].v_SubListType >= SMPB_CL_FIRST && l[i].v_SubListType <= SMPB_CL_LAST, "not a call sub-list");
    FUZZ_CHECK(l[i].v_PosInEeprom >= 1 && l[i].v_PosInEeprom <= SMPB_CL_POSITIONS, "position out of range");
    FUZZ_CHECK(!used[l[i].v_PosInEeprom], "position used twice");
    used[l[i].v_PosInEeprom] = true;
  }
  for (u16 i = full; i < SMPB_CL_ENTRIES; ++i) FUZZ_CHECK(l[i].v_SubListType == 0xFF, "entry past the end");
  u8 again[FMM_BLOCK_DATA];
  smb5_11EncodeOrderTable(l, full, again);
  t_smb_RecordRAMEeprom l2[SMPB_CL_ENTRIES];
  u16 full2 = 0;
  FUZZ_CHECK(smb5_10DecodeOrderTable(again, sizeof again, l2, &full2) && full2 == full, "written table not read back");
  for (u16 i = 0; i < full; ++i)
    FUZZ_CHECK(l2[i].v_PosInEeprom == l[i].v_PosInEeprom && l2[i].v_SubListType == l[i].v_SubListType,
               "written table differs");
  return 0;
}
