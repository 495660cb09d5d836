// The service instructions: requests to the application modules, the
// wait for their replies, data, conditions and actions.
#include "call.h"
#include "lk9int.h"
#include "phonebook.h"
#include "trace.h"

namespace {

// Runs the script instructions that ask an application module for something and then act on the
// answer. An instruction's first attribute picks the module's function from a table, and the wait
// keeps p_mcc on the requesting record so that the reply can be matched against that record's
// confirm and error codes. Handlers steer the run loop by their result: 0 goes on with the record
// now at p_mcc, 1 ends the run with the message consumed, and 2 ends it and passes the message on.
constexpr u8 k_ToneKeyFilter = 56;
constexpr u8 k_ToneError = 80;
constexpr u8 k_CallRequestDisconnect = 3;  // request 3 of the calls slot
constexpr u8 k_DirRequestCopy = 10;        // request 10 of the phonebook slot
constexpr u8 k_CallMtAlert = 4;            // CALL_MT_ALERT_STATE
constexpr u16 k_DirLookupSms = 12;         // a phonebook read naming a message number

// Finds the confirm and error codes of the request, or null when the module number is out of range
// or the module has no table. The second attribute is not checked against the table's length, so
// the script must keep it valid.
const t_ce* Row(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr || pp_Mcc->v_attrib1 >= SG_NB) return nullptr;
  const t_ce* pl_Table = ga_CnfErrTable[pp_Mcc->v_attrib1];
  return pl_Table == nullptr ? nullptr : &pl_Table[pp_Mcc->v_attrib2];
}

// A zero code in a table row means there is no such reply and matches nothing. Timers are excluded
// because their operation type is not a message code.
bool IsOp(const t_mes& rp_Mes, u16 vp_Op) { return !rp_Mes.v_IsTimer && vp_Op != 0 && rp_Mes.v_OperationType == vp_Op; }

void Next(t_me* pp_Me) { pp_Me->p_mcc = pp_Me->p_mcc + 1; }

void CallRp(const t_mcc* pp_Mcc) {
  const rp_func pl_Rp = pp_Mcc->v_attrib1 < SG_NB ? rp_func_tab[pp_Mcc->v_attrib1] : nullptr;
  if (pl_Rp != nullptr) pl_Rp(s_mes.v_Inparam, s_mes.v_MessageType, pp_Mcc);
}

void CallBs(const t_mcc* pp_Mcc) {
  const bs_func pl_Bs = pp_Mcc->v_attrib1 < SG_NB ? bs_func_tab[pp_Mcc->v_attrib1] : nullptr;
  if (pl_Bs != nullptr) pl_Bs(pp_Mcc);
}

// Wait for the reply of the instruction's request.
u16 Wait(t_me* pp_Me, u16 vp_Restore, u8 vp_Bsrp, bool vp_Filter) {
  // p_mcc is left alone on purpose: the next message goes to the wait handler, which reads the
  // request's attributes from it again.
  pp_Me->v_State = MCC_BSRP_S;
  pp_Me->v_MsgToBeRestored = vp_Restore;
  if (vp_Filter) pp_Me->v_KeyFilter = pp_Me->p_mcc->v_attrib4;
  pp_Me->v_BSRP = vp_Bsrp;
  return 1;
}

// A key while a reply is awaited.
u16 WaitKey(t_me* pp_Me) {
  const t_mes& m = s_mes;
  const u8 vl_Bsrp = pp_Me->v_BSRP;
  // Only the three waits that carry a key filter can be ended by a key. The script then goes on
  // with the record after the request, as it would after a confirmation, but without the reply
  // function being called.
  if ((vl_Bsrp == MCC_CBSRP || vl_Bsrp == MCC_ICBSRP || vl_Bsrp == MCC_ICFBSRP) &&
      lk2_33key_in_filter(m.v_KeyInfo, m.v_DigitValue, pp_Me->v_KeyFilter, 0, m.v_TypeOfPress)) {
    generate_key_tone(k_ToneKeyFilter);
    Next(pp_Me);
    return 0;
  }
  if (gs_Editor.v_Started && gs_Editor.v_Editor == ED_PBSEARCH) {
    const u8 k = m.v_KeyInfo;
    if (vl_Bsrp == MCC_BSRP && (k == 4 || k == 5 || k == 16 || k == 19)) {
      // Keys 4, 5, 16 and 19 are kept for later instead of being lost while the phonebook search
      // waits for its reply.
      lk5_0StoreMsg(&m);
      return 1;
    }
    if (k == 2 || k == 3) return 1;
  }
  if (powerinputkeycheckflag == 255) generate_key_tone(k_ToneError);
  return 1;
}

// An asynchronous disconnection while a reply is awaited.
u16 WaitDisconnect(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  if (pl_Mcc->v_attrib1 == SG_CALL && pl_Mcc->v_attrib2 == k_CallRequestDisconnect) {
    lk2_12start_menu_edit_fsm(mcc_call_general_err_for_disconnect, nullptr);
    lk5_0StoreMsg(&s_mes);
    return 0;
  }
  if (CheckInCallState()) {
    // A phonebook read naming a message number has lent the messaging
    // module's number to the phonebook: stored, the read's reply would be
    // lost and the number left lent. The disconnection waits for the name.
    if (pl_Mcc->v_attrib1 == SG_DIR && (cal4_3IsCallInState(k_CallMtAlert) || pl_Mcc->v_attrib3 == k_DirLookupSms)) {
      lk5_0StoreMsg(&s_mes);
      return 1;
    }
    // The context has to be stored before the reset, which clears the script's state and empties
    // the edit buffer. Returning 2 then lets the disconnection be handled outside the script.
    lk6_0StoreContext(2, 1);
    lk2_ResetScript();
    return 2;
  }
  lk5_0StoreMsg(&s_mes);
  return 1;
}

// An indication while an interruptible wait runs.
u16 WaitIndication(t_me* pp_Me) {
  const u16 vl_Op = s_mes.v_OperationType;
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  if (pp_Me->v_BSRP == MCC_ICFBSRP) {
    // With FolderState at 1, a key release ends the wait like a confirmation would, without
    // setting the aborted id.
    if (vl_Op == APPI_EDP_KEY_RELEASED_IND && FolderState() == 1) {
      Next(pp_Me);
      return 0;
    }
    switch (vl_Op) {
      case lkop::APPI_CALL_USER_ALERT_IND:
      case APPI_CALL_MO_SETUP_IND:
      case lkop::APPI_CALL_ASYNC_DISCONNECT_IND:
      case APPI_CALL_DISCONNECT_IND:
      case lkop::MOBI_CLK_ALARM_EVENT_IND:
        // The event is stored for later, the script moves past the request, and the aborted id is
        // set to 1 so that the script can tell this from a real reply.
        lk5_0StoreMsg(&s_mes);
        Next(pp_Me);
        SetAbortedId(1);
        return 0;
      default:
        break;
    }
    if (vl_Op == APPI_STK_NOTIFICATION_IND && pl_Mcc->v_attrib1 == 5 && pl_Mcc->v_attrib2 == 2) lk5_0StoreMsg(&s_mes);
    return 1;
  }
  switch (vl_Op) {
    case lkop::APPI_PAP_BAT_FIELD_STATUS_IND:
      lk5_0StoreMsg(&s_mes);
      return 1;
    case lkop::APPI_NET_NO_REGISTRATION_IND:
      return 1;
    case lkop::APPI_SS_UNSTRUCTURED_IND:
      if (pp_Me->v_BSRP == MCC_ICBSRP) {
        lk2_ResetScript();
        return 2;
      }
      break;
    case lkop::APPI_SS_GET_PASSWORD_IND:
    case MOBI_CLK_EVENT_IND:
    case MAPI_IRMC_INBOX_DISCONNECT_IND:
    case lkop::APPI_DIR_LIST_STATUS_IND:
    case lkop::APPI_SMS_SERVICES_IND:
    case lkop::APPI_NET_SERVICES_IND:
    case lkop::APPI_PAP_SERVICES_IND:
    case lkop::APPI_STK_END_SESSION_IND:
    case lkop::APPI_CALL_SERVICES_IND:
    case lkop::APPI_STK_CONTROL_BY_SIM_IND:
      // These indications save the script's context before the reset below; the ones under default
      // reset the script without saving it.
      lk6_0StoreContext(2, 1);
      break;
    default:
      break;
  }
  lk2_ResetScript();
  return 2;
}

// Branch to the link, as a call when attribute 4 is set.
u16 Branch(t_me* pp_Me) {
  if (pp_Me->p_mcc->v_attrib4 == 0) {
    pp_Me->p_mcc = pp_Me->p_mcc->p_link;
    return 0;
  }
  // Pushing saves the If condition together with the record, so that after the return a following
  // ElseIf or Else still knows that a branch was taken. A full call stack stops the run with 1.
  return lk2_PushCall(pp_Me, LK_GD_IF_OVERFLOW) ? 0 : 1;
}

}  // namespace

bool lk_CheckBsrpMsg(const t_mes* pp_Mes, const t_mcc* pp_Mcc) {
  const t_ce* pl_Row = Row(pp_Mcc);
  return pl_Row != nullptr && (IsOp(*pp_Mes, pl_Row->v_cnf) || IsOp(*pp_Mes, pl_Row->v_err));
}

// Abandons the running script: its state goes back to MCC_ZERO_S and the texts in the edit buffer
// are released. Callers return 2 or 0 themselves, since nothing here tells the run loop what to
// do.
void lk2_ResetScript() {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "MC_LK_RESET_M");
  lk6_ClearOneContext(3, 0);
  lk2_11init_menu_edit_fsm();
  lk3_0InitEditBuffer();
  gs_look.s_me.v_OpenedWithEditStart = false;
}

u16 lk2_MccBs(t_me* pp_Me) {
  CallBs(pp_Me->p_mcc);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccBsrp(t_me* pp_Me) {
  const u8 vl_Op = pp_Me->p_mcc->v_ctrl_code;
  CallBs(pp_Me->p_mcc);
  switch (vl_Op) {
    case MCC_IBSRP: return Wait(pp_Me, LK_RESTORE_IND, MCC_IBSRP, false);
    case MCC_CBSRP: return Wait(pp_Me, LK_RESTORE_NONE, MCC_CBSRP, true);
    case MCC_ICBSRP: return Wait(pp_Me, LK_RESTORE_IND, MCC_ICBSRP, true);
    case MCC_ICFBSRP: return Wait(pp_Me, LK_RESTORE_IND, MCC_ICFBSRP, true);
    default: return Wait(pp_Me, LK_RESTORE_NONE, MCC_BSRP, false);
  }
}

u16 lk2_MccRp(t_me* pp_Me) {
  // No request is sent here. The wait is recorded as MCC_ICBSRP, so both filtered keys and
  // indications can end it.
  if (pp_Me->p_mcc->v_ctrl_code == MCC_CRP) return Wait(pp_Me, LK_RESTORE_IND, MCC_ICBSRP, true);
  return Wait(pp_Me, LK_RESTORE_NONE, MCC_BSRP, false);
}

// Handles each message that arrives during a wait. The order of the tests matters: the request's
// own confirm and error codes come first, so a reply that is also a key, a disconnection or an
// indication still counts as the reply.
u16 lk2_MccBsrpS(t_me* pp_Me) {
  const t_mes& m = s_mes;
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  const t_ce* pl_Row = Row(pl_Mcc);
  if (pl_Row != nullptr && IsOp(m, pl_Row->v_cnf)) {
    CallRp(pl_Mcc);
    Next(pp_Me);
    return 0;
  }
  if (pl_Row != nullptr && IsOp(m, pl_Row->v_err)) {
    CallRp(pl_Mcc);
    // An error goes to the link if the script gave one; without it the script is abandoned and the
    // message passed on.
    if (pl_Mcc->p_link != nullptr) {
      pp_Me->p_mcc = pl_Mcc->p_link;
      return 0;
    }
    lk2_ResetScript();
    return 2;
  }
  if (IsOp(m, APPI_EDP_KEY_INFO_IND)) return WaitKey(pp_Me);
  if (IsOp(m, lkop::APPI_CALL_ASYNC_DISCONNECT_IND) && pp_Me->v_BSRP != MCC_ICFBSRP) return WaitDisconnect(pp_Me);
  if (pp_Me->v_BSRP == MCC_BSRP && pl_Mcc->v_attrib1 == SG_DIR && pl_Mcc->v_attrib2 == k_DirRequestCopy) {
    // The copy goes on with the request again until it is complete.
    if (gv_CopyComplete == 1) Next(pp_Me);
    // p_mcc still points at the request when the copy is unfinished, so the run loop executes that
    // record again and sends the next request.
    return 0;
  }
  if (!m.v_IsTimer && m.v_MessageType == LK_MSG_IND &&
      (pp_Me->v_BSRP == MCC_IBSRP || pp_Me->v_BSRP == MCC_ICBSRP || pp_Me->v_BSRP == MCC_ICFBSRP))
    return WaitIndication(pp_Me);
  if (IsOp(m, APPI_EDP_INIT_EDITOR_CNF) || IsOp(m, APPI_EDP_INIT_EDITOR_ERR)) return 1;
  // What no test above claimed, timers included, is stored and the wait goes on.
  lk5_0StoreMsg(&m);
  return 1;
}

// Treats the message already at hand as the reply, without waiting. The reply function runs first,
// whether the message turns out to be the confirmation or not.
u16 lk2_MccRsp(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  CallRp(pl_Mcc);
  const t_ce* pl_Row = Row(pl_Mcc);
  if (pl_Row != nullptr && IsOp(s_mes, pl_Row->v_cnf)) {
    Next(pp_Me);
    return 0;
  }
  if (pl_Mcc->p_link != nullptr) {
    pp_Me->p_mcc = pl_Mcc->p_link;
    return 0;
  }
  lk2_ResetScript();
  return 2;
}

u16 lk2_MccIp(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  const ip_func pl_Ip = pl_Mcc->v_attrib1 < SG_NB ? ip_func_tab[pl_Mcc->v_attrib1] : nullptr;
  if (pl_Ip != nullptr) pl_Ip(s_mes.v_Inparam, pl_Mcc);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccTask(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  const task_func pl_Task = pl_Mcc->v_attrib1 < SG_NB ? task_func_tab[pl_Mcc->v_attrib1] : nullptr;
  if (pl_Task != nullptr) pl_Task(pl_Mcc);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccElseIf(t_me* pp_Me) {
  // An earlier branch of the chain was taken, so this condition is not even evaluated.
  if (pp_Me->v_IfCondition != 0) {
    Next(pp_Me);
    return 0;
  }
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  const if_func pl_If = pl_Mcc->v_attrib1 < SG_NB ? if_func_tab[pl_Mcc->v_attrib1] : nullptr;
  if (pl_If == nullptr || !pl_If(s_mes.v_Inparam, pl_Mcc)) {
    pp_Me->v_IfCondition = 0;
    Next(pp_Me);
    return 0;
  }
  // Set before branching so that the value pushed by a call is 1. If a called branch returns, the
  // condition is 1 again and the remaining ElseIf and Else records are skipped.
  pp_Me->v_IfCondition = 1;
  if (pl_Mcc->p_link == nullptr) {
    Next(pp_Me);
    return 0;
  }
  return Branch(pp_Me);
}

u16 lk2_MccIf(t_me* pp_Me) {
  // Starting a chain clears the result of the previous one; without this an earlier true If would
  // make this one skip its test.
  pp_Me->v_IfCondition = 0;
  return lk2_MccElseIf(pp_Me);
}

u16 lk2_MccElse(t_me* pp_Me) {
  if (pp_Me->v_IfCondition != 0) {
    // The Else closes the chain, so the condition is cleared as the taken branch is left behind.
    pp_Me->v_IfCondition = 0;
    Next(pp_Me);
    return 0;
  }
  if (pp_Me->p_mcc->p_link == nullptr) {
    Next(pp_Me);
    return 0;
  }
  return Branch(pp_Me);
}
