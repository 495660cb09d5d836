// MAC's records, its start and the number of its active state.
#include <cstring>

#include "mac0int.h"

// Owns the MAC records that the other MAC sources read and write directly as shared state, and
// gives them their starting values, which must happen before any of that code runs.
t_mac_CellInfo s_mac_CellInfo;
t_mac_UpAndDwTbf s_mac_UpAndDwTbf;
t_mac_UplinkTbf s_mac_UplinkTbf;
t_mac_DownlinkTbf s_mac_DownlinkTbf;
t_mac_TestModeParameters s_mac_TestModeParameters;
u32 v_mac_Tlli;
u8 v_mac_RrmAction;
u8 v_mac_NbNewTransferRequested;
u8 a_mac_RrmCtrlBlock[23];
const t_OperationDescriptor* p_mac_AbortTbfNextState;
t_mac_Flags s_mac_Flags;
t_mac_Cell a_mac_CellWithT3172[MAC_NB_T3172];
t_mac_Cell s_mac_CurrentCell;

void mac00_00Init() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_MAC, &vl_Instance);
  // All bits set is the empty state: the frequency code takes a list or allocation numbered 0xFF
  // as a free entry.
  std::memset(&s_mac_CellInfo, 0xFF, sizeof s_mac_CellInfo);
  std::memset(&s_mac_UpAndDwTbf, 0xFF, sizeof s_mac_UpAndDwTbf);
  s_mac_Flags = {};
  p_mac_AbortTbfNextState = nullptr;
  mac05_25ResetTbfInfo(3);
  for (t_mac_Cell& c : a_mac_CellWithT3172) c = {MAC_TIMER_INITIAL, MAC_ARFCN_NONE};
  s_mac_CurrentCell = {MAC_TIMER_INITIAL, MAC_ARFCN_NONE};
}

u8 mac00_01GetMacStateNumber() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_MAC, 0, &pl_State);
  for (const t_mac_StateNumber& s : ka_mac_StateNumbers) {
    if (s.p_State == pl_State) return s.v_Number;
  }
  // 0 stands for a state that the table does not list.
  return 0;
}
