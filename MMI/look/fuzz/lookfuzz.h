// What the framework's fuzz targets share: free pool clusters, a message run
// through the script machine as the dispatcher runs it, a key message and
// a script started from a timer. Include after the framework's headers.
#pragma once

#include <cstring>

#include "lk6ctx.h"
#include "lk9int.h"
#include "rtkmsgtest.h"

namespace lookfuzz {

inline u32 FreeClusters() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
  return n;
}

// Runs the script machine on a message as the dispatcher does, with
// replays of kept messages bounded, and frees the message.
inline void Deliver(t_MsgHeader* pp_Msg) {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = pp_Msg;
  lk2_30SaveMessage(&s_mes, &o);
  for (int n = 0; n < 8; ++n) {
    lk1_2menu_edit_fsm();
    u16 m = gs_look.s_me.v_MsgToBeRestored;
    if (gs_look.s_me.v_State != MCC_ZERO_S) m = static_cast<u16>(m + LK_RESTORE_BUSY);
    if (lk5_1GetStoredMsg(m, &s_mes) == 0) break;
  }
  RtkReleaseMemory(pp_Msg);
}

// A key-information message (or any operation of that size) to the MMI.
inline t_MsgHeader* KeyMsg(u16 vp_Op, u8 vp_From, u8 k = 0, u8 press = 0, u8 digit = 0) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_EdpKeyInfoInd)));
  std::memset(m, 0, sizeof(t_EdpKeyInfoInd));
  m->v_Length = sizeof(t_EdpKeyInfoInd);
  m->v_OperationType = vp_Op;
  m->s_Transmitter = rtk_MakeIdentity(0, vp_From);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  auto* k_ = reinterpret_cast<t_EdpKeyInfoInd*>(m);
  k_->v_KeyInfo = k, k_->v_TypeOfPress = press, k_->v_DigitValue = digit;
  return m;
}

// The framework's records as at power-on; the pools they pointed into were
// just reset with the kernel.
inline void ResetFramework() {
  gs_look = {};
  gs_InterfaceLookSg = {};
  gs_BackupInterfaceLookSg = {};
  s_mes = {};
  s_mes.v_IsTimer = true;
  gs_Editor = {};
}

// Both context stacks and the saved screens empty.
inline void ResetContexts() {
  gv_IndexContextInCall = gv_IndexContextNoCall = 0;
  for (t_me& m : ga_ContextInCall) m = {};
  for (t_me& m : ga_ContextNoCall) m = {};
  for (auto& s : ga_RestoreScrMem) s.v_FlagUse = 0;
}

inline void StartScript(const t_mcc* pp_Script) {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(&s_mes, &o);
  lk2_12start_menu_edit_fsm(pp_Script, nullptr);
}

}  // namespace lookfuzz
