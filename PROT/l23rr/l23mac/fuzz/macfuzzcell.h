// The cell state the decoder fuzz targets start from, read from the input:
// multislot class, change mark, the received block's frame and timeslot,
// a cell allocation and one stored mobile allocation.
#pragma once

#include <algorithm>
#include <cstring>

#include "fixture.h"
#include "fuzzkit.h"
#include "lint.h"
#include "mac0int.h"

namespace macfuzz {

inline void FillList(fuzzkit::Input& in, u16* pp_List, u8 vp_Max) {
  std::memset(pp_List, 0xFF, MAC_NB_FREQ * sizeof(u16));
  const u8 n = static_cast<u8>(in.Byte() % (vp_Max + 1));
  for (u8 i = 0; i < n; ++i) pp_List[i] = in.Word() & 0x83FF;
  std::sort(pp_List, pp_List + n);
}

inline void Cell(fuzzkit::Input& in) {
  fixture_PowerOn();
  std::memset(&s_mac_CellInfo, 0xFF, sizeof s_mac_CellInfo);
  std::memset(&s_mac_UpAndDwTbf, 0xFF, sizeof s_mac_UpAndDwTbf);
  std::memset(&s_mac_DownAssignment, 0xFF, sizeof s_mac_DownAssignment);
  s_mac_Flags = {};
  mac05_25ResetTbfInfo(3);
  s_mac_CurrentCell = {MAC_TIMER_INITIAL, MAC_ARFCN_NONE};
  v_lint_MultiSlotClass = in.Byte() % 32;
  s_mac_CellInfo.v_ChangeMark = in.Byte() & 3;
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn = in.Word();
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockTn = in.Byte();
  FillList(in, s_mac_CellInfo.a_CellAllocation, 8);
  t_mac_MobileAllocation sl_Ma;
  std::memset(&sl_Ma, 0xFF, sizeof sl_Ma);
  sl_Ma.v_MaNumber = in.Byte() % 16;
  FillList(in, sl_Ma.a_Freq, 4);
  mac05_17InitializeNbFreq(&sl_Ma);
  if (sl_Ma.v_NbFreq == 0) sl_Ma.v_NbFreq = 0xFF;
  mac05_13AddNewMaInMaArray(&sl_Ma);
  s_mac_UpAndDwTbf.s_CurrentMa = sl_Ma;
}

inline bool Result(u8 vp_Result) {
  return vp_Result == MAC_DEC_OK || vp_Result == MAC_DEC_FREQ || vp_Result == MAC_DEC_INVALID;
}

// A decoded allocation: a count that matches its list, or unusable.
inline bool Allocation(const t_mac_MobileAllocation& rp_Ma) {
  if (rp_Ma.v_NbFreq == 0xFF) return true;
  return rp_Ma.v_NbFreq <= MAC_NB_FREQ;
}

// The bytes up to vp_Size, zero-padded.
inline void Buffer(fuzzkit::Input& in, u8* pp_Buf, u32 vp_Size) {
  std::memset(pp_Buf, 0, vp_Size);
  const std::vector<u8> b = in.Bytes(vp_Size);
  if (!b.empty()) std::memcpy(pp_Buf, b.data(), b.size());
}

}  // namespace macfuzz
