// Network family: registration, network lists, SIM state and PIN between
// the processors, and the master's GPRS settings.
#include "din3gd.h"
#include "lint.h"
#include "ed.h"
#include "tipc2fam.h"

namespace {

constexpr u16 k_First = 4001, k_Last = 4041, k_GprsSettings = 4041;

// The master's GPRS settings: function at 12, value at 13.
void GprsSettings(const u8* pp_Ipc, u16 vp_Len) {
  if (vp_Len < 14) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_SHORT_IPC);
    return;
  }
  const u8 vl_Value = pp_Ipc[13];
  switch (pp_Ipc[12]) {
    case 1:
      // The class indexes the multislot tables: only 1-29 exist.
      if (vl_Value < TIPC_MULTISLOT_MIN || vl_Value > TIPC_MULTISLOT_MAX) {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_MULTISLOT_CLASS);
        return;
      }
      lint02_02SetMultislotClass(vl_Value);
      break;
    case 3: ed0_111SetAttachModeSetting(vl_Value); break;
    case 4: ed0_111SetGprsSetting(vl_Value); break;
    default: break;
  }
}

}  // namespace

u8 Tipc6_01MakeNetMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out) {
  return tipc_EncodeByRows(a_tipc_NetRows, v_tipc_NbNetRows, pp_Object, pp_Out);
}

u8 Tipc6_02NetSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  if (tipc_IpcCode(pp_Ipc, vp_Len) == k_GprsSettings) {
    GprsSettings(pp_Ipc, vp_Len);
    return 1;
  }
  return tipc_DecodeByRows(a_tipc_NetRows, v_tipc_NbNetRows, k_First, k_Last, pp_Ipc, vp_Len);
}
