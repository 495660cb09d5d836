// What the framework's benchmarks share: a message for the MMI, its dispatch
// as the kernel hands it over, and a started framework.
#pragma once

#include "lk9int.h"
#include "rtkmsgtest.h"

namespace lookbench {

inline t_MsgHeader* NewMsg(u16 vp_Op, u8 vp_From) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(16));
  *m = {16, rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_MMI), vp_Op};
  return m;
}

inline void Dispatch(t_MsgHeader* pp_Msg) {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = pp_Msg;
  lk1_0dispatch(&o);
  RtkReleaseMemory(pp_Msg);
}

inline bool StartLook() {
  if (!rtkmsgtest::StartKernel()) return false;
  lk2_10init_mmi_root_fsm();
  lk2_11init_menu_edit_fsm();
  return true;
}

}  // namespace lookbench
