// The MMI process: its state table, the dispatcher and the current-message
// record.
#include "din3gd.h"
#include "din5reg.h"
#include "lk9int.h"
#include "phonebook.h"
#include "rtke.h"
#include "sec.h"
#include "tipc.h"

// Turns each object the process receives into the shared record s_mes and offers it to the state
// machines in a fixed order. lk1_0dispatch fills the record through lk2_30SaveMessage, then loops
// as long as lk5_1GetStoredMsg loads a kept message into that same record, so each stored message
// replaces the one before it. When the loop ends it tidies up and, with no script active, redraws
// the idle screen if an update is pending.
t_mes s_mes;
t_mes* const p_mes = &s_mes;

const t_OperationDescriptor a_lk_StandbyLook[] = {{{lk1_0dispatch}, nullptr, RTK_OP_DEFAULT}};

namespace {
constexpr u16 k_WatchdogReload = 0x3FFF;
constexpr u16 k_PrivacyOutsideCall = 10000;

const char* Lookup(const t_msg_tab* pp_Table, u16 vp_Op) {
  for (; pp_Table->v_DebugString != nullptr; ++pp_Table)
    if (pp_Table->v_OperationType == vp_Op) return pp_Table->v_DebugString;
  return nullptr;
}
}  // namespace

// The low three bits of the type select the kind: 0x2D3B & 7 is 3, which gives LK_MSG_IND. The
// mask also keeps the index within the eight entries.
u8 lk2_34GetMsgType(const t_mes* pp_Mes) {
  static constexpr u8 ka_Kind[8] = {LK_MSG_REQ, LK_MSG_CNF, LK_MSG_ERR, LK_MSG_IND,
                                    LK_MSG_RSP, LK_MSG_RJT, LK_MSG_CNF, LK_MSG_CNF};
  return ka_Kind[pp_Mes->v_OperationType & 7];
}

const char* lk2_35GetMsgDebugString(const t_mes* pp_Mes) {
  const u16 vl_Op = pp_Mes->v_OperationType;
  const char* pl_Name = Lookup(a_ind_tab, vl_Op);
  if (pl_Name == nullptr) pl_Name = Lookup(a_cnf_tab, vl_Op);
  if (pl_Name == nullptr) pl_Name = Lookup(a_err_tab, vl_Op);
  return pl_Name;
}

void lk2_30SaveMessage(t_mes* pp_Mes, const st_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) {
    // A timer carries no message, so the operation type, sender and kind of the previous message
    // stay in the record; check v_IsTimer before reading them.
    pp_Mes->v_IsTimer = true;
    pp_Mes->v_TimerID = pp_Object->u_ReceivedObj.v_TimerID;
    pp_Mes->v_Inparam = 0;
    return;
  }
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  pp_Mes->v_IsTimer = false;
  pp_Mes->v_OperationType = pl_Msg->v_OperationType;
  pp_Mes->s_Transmitter = pl_Msg->s_Transmitter;
  // Both helpers read v_OperationType from the record, so it must be stored first.
  pp_Mes->v_MessageType = lk2_34GetMsgType(pp_Mes);
  pp_Mes->p_DebugString = lk2_35GetMsgDebugString(pp_Mes);
  pp_Mes->v_Inparam = rtk_PtrToU32(pl_Msg);
  if (pl_Msg->v_OperationType != APPI_EDP_KEY_INFO_IND) return;
  if (pl_Msg->v_Length < LK_KEY_INFO_LENGTH) {
    // Too short to hold the key: the key fields keep their values.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LK_GD_SHORT_KEY);
    return;
  }
  const auto* pl_Key = reinterpret_cast<const t_EdpKeyInfoInd*>(pl_Msg);
  pp_Mes->v_KeyInfo = pl_Key->v_KeyInfo;
  pp_Mes->v_TypeOfPress = pl_Key->v_TypeOfPress;
  pp_Mes->v_DigitValue = pl_Key->v_DigitValue;
}

const st_OperationDescriptor* lk1_0dispatch(st_RtkObject* pp_Object) {
  if (Tipc2_03TransferMsg2Ipc(pp_Object) == 1) return nullptr;
  lk2_30SaveMessage(p_mes, pp_Object);
  t_me& rl_Me = gs_look.s_me;
  for (;;) {
    const u8 vl_Rout = lk1_1rout_fsm();
    const u16 vl_Widget = lk6_context_event_parser(p_mes);
    // The widget parser has already run even when lk1_1rout_fsm returns 1; the menu and root
    // machines see the message only if neither claimed it.
    if (vl_Rout != 1 && vl_Widget == 0) {
      if (lk1_2menu_edit_fsm() != 1) lk1_3root_fsm();
    }
    if (rl_Me.v_State == MCC_ZERO_S && lk6_3IsContextStored(2)) lk6_1RestoreContext(2, 0);
    // Read after the restore, so that whatever the restore puts back counts in choosing the next
    // stored message.
    u16 vl_Mask = rl_Me.v_MsgToBeRestored;
    if (rl_Me.v_State != MCC_ZERO_S || (gs_look.v_flag & (FL_INCALL | LK_FLAG_DATA_CALL)) != 0)
      vl_Mask = static_cast<u16>(vl_Mask + LK_RESTORE_BUSY);
    if ((gs_look.v_flag & LK_FLAG_SWITCHING_OFF) != 0) break;
    if (lk5_1GetStoredMsg(vl_Mask, p_mes) == 0) break;
  }
  // No script runs on: an editor its key left open is nobody's, and the
  // idle screen's keys would go to it.
  if (rl_Me.v_State == MCC_ZERO_S) lk2_EndEditorLeftOpen();
  if ((gs_look.v_flag & LK_FLAG_SWITCHING_OFF) == 0) lk1_5CbViewingEnd();
  if ((gs_look.v_flag & LK_FLAG_SWITCHING_OFF) == 0 && rl_Me.v_State == MCC_ZERO_S &&
      (gs_look.v_UpdateIdleScreen || gs_look.v_UpdateIdleScreenStore || gv_idle_cb_update == 1)) {
    if ((gs_look.v_flag & FL_INCALL) == 0) gv_PrivacyFrom = k_PrivacyOutsideCall;
    gv_PrivacyDuplPbFlag = 0;
    gv_pb_from_idle = 0;
    lk1_4idle_screen();
    gs_look.v_UpdateIdleScreenStore = false;
  }
  din5_Wr16(DIN_REG_WATCHDOG, k_WatchdogReload);
  return nullptr;
}
