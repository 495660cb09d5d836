// Call indications of the call supervisor: what each does to the table,
// the last-message record and the edit buffer. Every body is checked
// before it is used: identities, number fields and bearer lengths.
#include <cstdio>
#include <cstring>

#include "calint.h"
#include "hau.h"
#include "look.h"
#include "settings.h"

// Carries an indication from the message queue to the call table. cal0_3ip checks the message and
// takes the code from the control block, cal3_Indication picks the handler, and the handler checks
// the call identity, updates the entry and records the event with cal4_20StoreRxMsgInfo. That
// record copies the entry's fields at the moment of the call, so a handler that clears the entry
// records first. The edit buffer and the globals here carry what the user is to see.
bool gv_IncomingCall;
u8 gv_NotificationUserDisplay = 1;
char ga_NotificationString[151];
u8 gv_Organ, gv_MaxCurrentCallAttemt, gv_CurrentCallAttemptWaitingTime;
char ga_PhonenumForRedial[CALL_NUMBER_SIZE + 4];

namespace {

constexpr u16 Bit(u8 vp_State) { return static_cast<u16>(1u << vp_State); }
// State n is bit n, so the mask is 0x376 and an entry in state 5 matches through 0x20. States 0, 3
// and 7 are left out and do not count as another call.
constexpr u16 k_OtherCalls = Bit(1) | Bit(2) | Bit(4) | Bit(5) | Bit(6) | Bit(8) | Bit(9);
// Site of a body that does not hold together.
enum : u8 { SITE_BAD_BODY = 0xF0 };

// The body as its record; false when the message is too short for it.
template <typename T>
bool Body(const t_MsgHeader* pp_Msg, T* pp_Body) {
  // v_Length includes the header, and the copy starts at the header, so T must begin with it.
  // Without this test the copy would read past a short message.
  if (pp_Msg->v_Length < sizeof(T)) return false;
  std::memcpy(static_cast<void*>(pp_Body), pp_Msg, sizeof(T));
  return true;
}

// The identity names an entry; else the handler's report.
bool Valid(u8 vp_CallId, u8 vp_Handler) {
  // Set before the range test, so it can hold an identity outside the table. Readers must check it
  // themselves, as GetCurrentCallAppID does.
  gv_CurrentCallId = vp_CallId;
  if (vp_CallId < CALL_NB_ENTRIES) return true;
  cal_Report(cal_Gd(3, vp_Handler, 0));
  return false;
}

bool IsNamedState(u8 s) { return s == CALL_MO_SETUP_STATE || s == CALL_MT_ALERT_STATE || s == CALL_WAITING_STATE; }

// Takes a new incoming call in fixed steps: body, identity, content, idle entry. Nothing is
// written to the table until all four have passed, so a refused setup leaves the entry as it was.
void SetupInd(const t_MsgHeader* pp_Msg) {
  t_spc_AppiSetupInd m;
  if (!Body(pp_Msg, &m)) {
    cal_Report(cal_Gd(3, 0, SITE_BAD_BODY));
    return;
  }
  if (!Valid(m.v_CallId, 0)) return;
  // The number must be terminated inside its field before strcmp and cal4_31CheckValidPhoneNumber
  // read it below.
  if (!cal_BcListValid(m.s_BcList) || !cal_Ends(m.s_CallingNumber.s_PhoneNumber.a_PhoneNumber, CALL_NUMBER_SIZE)) {
    cal_Report(cal_Gd(3, 0, SITE_BAD_BODY));
    return;
  }
  t_CallTrackElement& c = ga_CallTrack[m.v_CallId];
  // A second setup for an identity already in use is reported and must not overwrite the running
  // call.
  if (c.v_State != CALL_IDLE_STATE) {
    cal_Report(cal_Gd(3, 0, 2));
    return;
  }
  gv_IncomingCall = true;
  // While an outgoing call is being set up, a call of whatever kind in states 5, 6, 8 or 9 makes
  // the new one wait; otherwise just speech calls count.
  constexpr u16 k_Busy = Bit(5) | Bit(6) | Bit(8) | Bit(9);
  const bool vl_Waiting =
      cal4_3IsCallInState(CALL_MO_SETUP_STATE) ? cal_AnyInStates(k_Busy) : cal_SpeechInStates(k_Busy);
  // Clears old data first; the fields set below would be lost if this came later.
  cal4_0InitCallInfo(m.v_CallId);
  c.v_State = vl_Waiting ? CALL_MT_WAITING_STATE : CALL_MT_SETUP_STATE;
  c.v_LineId = m.v_LineId == 2 ? 2 : 1;
  c.s_BCStore.v_RepeatIndicator = m.s_BcList.v_RepeatIndicator;
  c.s_BCStore.v_BCParse = cal4_17SetBCList(&m.s_BcList);
  if (c.s_BCStore.v_BCParse == 1) c.s_BCStore.v_Bc = m.s_BcList.s_BcList1;
  c.v_CallInfo = cal4_CallInfoOf(c.s_BCStore.v_BCParse, &m.s_BcList);
  // An unclassified call keeps the empty number left by the clearing above.
  if (c.v_CallInfo != CALL_INFO_NONE) {
    const char* pl_Number = m.s_CallingNumber.s_PhoneNumber.a_PhoneNumber;
    const char* pl_Shown = k_cal_Unknown;
    // With indicator 0x20 the number is shown if it is digits with an optional leading plus. With
    // other values any text will do except an empty one or a lone "+". What fails shows as
    // k_cal_Unknown.
    if (m.s_CallingNumber.v_PresentationIndicator != 0x20) {
      if (pl_Number[0] != 0 && std::strcmp(pl_Number, "+") != 0) pl_Shown = pl_Number;
    } else if (cal4_31CheckValidPhoneNumber(pl_Number)) {
      pl_Shown = pl_Number;
    }
    // Comes after the choice above so that the setting overrides a number already accepted.
    if (gv_ShowCallerInfo == 0) pl_Shown = k_cal_Unknown;
    cal_Copy(c.a_PhoneNumber, sizeof c.a_PhoneNumber, pl_Shown);
  }
  cal4_20StoreRxMsgInfo(APPI_CALL_SETUP_IND, m.v_CallId);
}

// Moves a call from setup to alerting. An alert in another state is reported and changes nothing
// in the entry.
void UserAlertInd(const t_spc_AppiUserAlertInd& m) {
  if (!Valid(m.v_CallId, 1)) return;
  t_CallTrackElement& c = ga_CallTrack[m.v_CallId];
  if (c.v_State == CALL_MT_SETUP_STATE) {
    c.v_State = CALL_MT_ALERT_STATE;
  } else if (c.v_State == CALL_MT_WAITING_STATE) {
    // Asked again here because the other call may have ended since the setup; the new call then
    // alerts as an ordinary incoming one.
    c.v_State = cal_SpeechInStates(k_OtherCalls) ? CALL_WAITING_STATE : CALL_MT_ALERT_STATE;
  } else {
    cal_Report(cal_Gd(3, 1, 1));
    return;
  }
  gv_IncomingCall = true;
  cal_EditBuffer(c.a_PhoneNumber);
  cal4_20StoreRxMsgInfo(APPI_CALL_USER_ALERT_IND, m.v_CallId);
}

void MoAlertInd(u8 vp_CallId) {
  if (!Valid(vp_CallId, 2)) return;
  t_CallTrackElement& c = ga_CallTrack[vp_CallId];
  // Accepted just while the outgoing call is being set up, so a late alert cannot mark a connected
  // call.
  if (c.v_State != CALL_MO_SETUP_STATE) {
    cal_Report(cal_Gd(3, 2, 2));
    return;
  }
  c.v_MoAlertIndRx = true;
  cal4_20StoreRxMsgInfo(APPI_CALL_MO_ALERT_IND, vp_CallId);
}

// Changes nothing in the entry; the event is kept in the last-message record alone.
void MoProceedInd(const t_spc_AppiMoProceedInd& m) {
  if (!Valid(m.v_CallId, 3)) return;
  if (ga_CallTrack[m.v_CallId].v_State != CALL_MO_SETUP_STATE) {
    cal_Report(cal_Gd(3, 3, 2));
    return;
  }
  cal4_20StoreRxMsgInfo(APPI_CALL_MO_PROCEED_IND, m.v_CallId);
}

void MoConnectInd(const t_spc_AppiMoConnectInd& m) {
  if (!Valid(m.v_CallId, 4)) return;
  const char* pl_Number = m.s_ConnectedNumber.s_PhoneNumber.a_PhoneNumber;
  if (!cal_Ends(pl_Number, CALL_NUMBER_SIZE)) {
    cal_Report(cal_Gd(3, 4, SITE_BAD_BODY));
    return;
  }
  t_CallTrackElement& c = ga_CallTrack[m.v_CallId];
  c.v_State = CALL_ACTIVE_STATE;
  const u8 pi = m.s_ConnectedNumber.v_PresentationIndicator;
  // For these two indicators the number is replaced by the unknown text. The name is emptied as
  // well, since cal_NameOrNumber would otherwise still prefer it.
  if (pi == 0x20 || pi == 0x40) {
    cal_Copy(c.a_PhoneNumber, sizeof c.a_PhoneNumber, k_cal_Unknown);
    c.a_CallerName[0] = 0;
  } else if (pl_Number[0] != 0) {
    cal_Copy(c.a_PhoneNumber, sizeof c.a_PhoneNumber, pl_Number);
  }
  cal_EditBuffer(c.a_PhoneNumber);
  cal4_20StoreRxMsgInfo(APPI_CALL_MO_CONNECT_IND, m.v_CallId);
}

// Release texts of a data or fax call for the result screen.
void DataResult(const t_CallTrackElement& c, const char* pp_Text) {
  // Reads the name and number from the entry, so it must run before cal4_0InitCallInfo clears
  // them.
  if (cal_IsSpeech(c) || c.v_CallInfo == CALL_INFO_NONE) return;
  cal_Copy(gs_DiscResultDisp.a_DiscResStr, sizeof gs_DiscResultDisp.a_DiscResStr, pp_Text);
  cal_Copy(gs_DiscResultDisp.a_PhoneNumOrCalltime, sizeof gs_DiscResultDisp.a_PhoneNumOrCalltime,
           cal_NameOrNumber(c));
}

// Ends a call for a reason given as selector and cause. The entry is the source for the tone,
// text, redial number and missed-call data, so it is cleared near the end. The cause goes into the
// history on each path except the first retry.
void AsyncDisconnectInd(const t_spc_AppiAsyncDisconnectInd& m) {
  if (!Valid(m.v_CallId, 5)) {
    cal_AppendHistory(m.v_CauseSelect, m.v_Cause);
    return;
  }
  t_CallTrackElement& c = ga_CallTrack[m.v_CallId];
  cal4_20StoreRxMsgInfo(APPI_CALL_ASYNC_DISCONNECT_IND, m.v_CallId);
  if (c.v_State == CALL_IDLE_STATE) {
    cal4_0InitCallInfo(m.v_CallId);
    cal_AppendHistory(m.v_CauseSelect, m.v_Cause);
    return;
  }
  cal_AlsLine(c);
  // The first local cause 43 during a speech call's setup marks the entry and returns, leaving it
  // in place without text or history. If the same cause comes again, v_Retry is 1 and the normal
  // release follows.
  if (cal_IsSpeech(c) && c.v_State == CALL_MO_SETUP_STATE && m.v_CauseSelect == CAL_SELECT_LOCAL &&
      m.v_Cause == 43 && c.v_Retry == 0) {
    c.v_Retry = 1;
    return;
  }
  c.v_Retry = 0;
  if (cal_IsSpeech(c)) {
    gv_MaxCurrentCallAttemt = m.v_MaxNumberOfCallRepeatAttempts;
    gv_CurrentCallAttemptWaitingTime = m.v_RepeatCallAttemptWaitingTime;
    // Redial needs a nonzero attempt count in the message, the user setting switched on and
    // CheckIdleState to agree. If one fails, the flag is set to 0, which also ends an earlier
    // redial.
    gv_AutoRedialInProgress = gv_MaxCurrentCallAttemt != 0 && gv_AutoRedial != 0 && CheckIdleState() ? 1 : 0;
    cal_DisconnectTone(m.v_CauseSelect, m.v_Cause);
  }
  const char* pl_Reason;
  // Declared outside the branch that fills it because pl_Reason may still point to it when the
  // edit buffer is written.
  char al_Two[96];
  // Tested first, so an incoming call that was not answered shows as missed whatever the cause
  // says.
  if (c.v_State == CALL_MT_ALERT_STATE || c.v_State == CALL_WAITING_STATE) {
    pl_Reason = k_cal_CallMissed;
  } else if (m.v_CauseSelect == CAL_SELECT_NETWORK && m.v_Cause == 50) {
    pl_Reason = k_cal_CheckOperator;
  } else if (m.v_CauseSelect == CAL_SELECT_NETWORK && (m.v_Cause == 16 || m.v_Cause == 31)) {
    pl_Reason = k_cal_CallEnded;  // the far end's normal clearing is no error
  } else if (m.v_CauseSelect == CAL_SELECT_LOCAL && (m.v_Cause == CAL_LOCAL_LOST || m.v_Cause == CAL_LOCAL_LOST_NET)) {
    pl_Reason = k_cal_CallLost;  // the connection lost, not re-established
  } else if (m.v_CauseSelect == CAL_SELECT_SIM && m.v_Cause == 15) {
    std::snprintf(al_Two, sizeof al_Two, "%s\n%s",
                  cal_ErrorText(APPI_CALL_ASYNC_DISCONNECT_IND, m.v_CauseSelect, m.v_Cause), k_cal_CallEnded);
    pl_Reason = al_Two;
  } else {
    pl_Reason = cal_ErrorText(APPI_CALL_ASYNC_DISCONNECT_IND, m.v_CauseSelect, m.v_Cause);
  }
  cal_EditBuffer(pl_Reason, IsNamedState(c.v_State) ? cal_NameOrNumber(c) : c.a_PhoneNumber);
  if (gv_AutoRedialInProgress != 0 && cal_IsSpeech(c) && c.v_State == CALL_MO_SETUP_STATE) {
    // cal4_8MoCheckSetup strips this prefix from the number and keeps it as 0xA1 or 0xA2, so it is
    // put back here. The redial buffer has four extra characters for it.
    const char* pl_Prefix = c.v_ClirSelect == 0xA1 ? "*31#" : c.v_ClirSelect == 0xA2 ? "#31#" : "";
    std::snprintf(ga_PhonenumForRedial, sizeof ga_PhonenumForRedial, "%s%s", pl_Prefix, c.a_PhoneNumber);
  }
  DataResult(c, c.v_State == CALL_MT_ALERT_STATE
                    ? k_cal_CallMissed
                    : cal_ErrorText(APPI_CALL_ASYNC_DISCONNECT_IND, m.v_CauseSelect, m.v_Cause));
  // Decides by the entry's state, which the next line wipes.
  cal_MissedCall(c);
  cal4_0InitCallInfo(m.v_CallId);
  cal_AppendHistory(m.v_CauseSelect, m.v_Cause);
}

void NotificationInd(const t_spc_AppiNotificationInd& m) {
  if (!Valid(m.v_CallId, 6)) return;
  t_CallTrackElement& c = ga_CallTrack[m.v_CallId];
  gv_IncomingCall = false;
  if (c.v_CallInfo == CALL_INFO_DATA || c.v_CallInfo == CALL_INFO_FAX) return;
  if (c.v_State == CALL_IDLE_STATE) {
    gv_NotificationUserDisplay = 0;
    return;
  }
  const u8 id = m.v_NotificationId;
  const char* pl_Text = nullptr;
  // The list ends at an entry with a null text, and the first match wins.
  for (const t_NotifyList* p = gt_NotifyList; p->p_NotifyText != nullptr; ++p)
    if (p->v_NotifyId == id) {
      pl_Text = p->p_NotifyText;
      break;
    }
  // Cleared first so that a notification without a text of its own does not bring up the previous
  // one.
  gv_NotificationUserDisplay = 0;
  // These identifiers switch the audio path instead of showing a text: 0x10 and 0x12 turn status 3
  // into 4 and other values into 1, while 0x11 sets 2.
  if (id == 0x10 || id == 0x12) {
    c.v_AudioPathStatus = c.v_AudioPathStatus == 3 ? 4 : 1;
  } else if (id == 0x11) {
    c.v_AudioPathStatus = 2;
  } else if (pl_Text != nullptr && !(id >= 0x90 && id <= 0x94)) {
    gv_NotificationUserDisplay = 1;
    cal_Copy(ga_NotificationString, sizeof ga_NotificationString, pl_Text);
  }
  cal4_20StoreRxMsgInfo(APPI_CALL_NOTIFICATION_IND, m.v_CallId);
}

void EctInd(const t_spc_AppiEctInd& m) {
  if (!Valid(m.v_CallId, 7)) return;
  const char* pl_Number = m.s_PartyNumber.s_PhoneNumber.a_PhoneNumber;
  // Checked before the number goes to the edit buffer, which takes it as a terminated string.
  if (!cal_Ends(pl_Number, sizeof m.s_PartyNumber.s_PhoneNumber.a_PhoneNumber)) {
    cal_Report(cal_Gd(3, 7, SITE_BAD_BODY));
    return;
  }
  cal_EditBuffer(pl_Number);
  cal4_20StoreRxMsgInfo(APPI_CALL_ECT_IND, m.v_CallId);
}

void DisconnectInd(const t_spc_AppiDisconnectCnf& m) {
  if (!Valid(m.v_CallId, 8)) return;
  t_CallTrackElement& c = ga_CallTrack[m.v_CallId];
  // The call is already gone, so the event is recorded but no text is shown and no missed call is
  // judged.
  if (c.v_State == CALL_IDLE_STATE) {
    cal4_20StoreRxMsgInfo(APPI_CALL_DISCONNECT_IND, m.v_CallId);
    return;
  }
  cal_EditBuffer(k_cal_CallEnded, IsNamedState(c.v_State) ? cal_NameOrNumber(c) : nullptr);
  DataResult(c, k_cal_CallEnded);
  // Recorded while the entry still has its state and class; after the clearing below the record
  // would describe an empty entry.
  cal4_20StoreRxMsgInfo(APPI_CALL_DISCONNECT_IND, m.v_CallId);
  cal_MissedCall(c);
  cal4_0InitCallInfo(m.v_CallId);
}

}  // namespace

void cal3_Indication(u8 vp_Code, const t_MsgHeader* pp_Msg) {
  switch (vp_Code) {
    case IP_CAL_SETUP: SetupInd(pp_Msg); break;
    case IP_CAL_USER_ALERT: UserAlertInd(upv_Body<t_spc_AppiUserAlertInd>(pp_Msg)); break;
    case IP_CAL_MO_ALERT: MoAlertInd(upv_Body<t_spc_AppiCallId>(pp_Msg).v_CallId); break;
    case IP_CAL_MO_PROCEED: MoProceedInd(upv_Body<t_spc_AppiMoProceedInd>(pp_Msg)); break;
    case IP_CAL_MO_CONNECT: MoConnectInd(upv_Body<t_spc_AppiMoConnectInd>(pp_Msg)); break;
    case IP_CAL_ASYNC_DISCONNECT: AsyncDisconnectInd(upv_Body<t_spc_AppiAsyncDisconnectInd>(pp_Msg)); break;
    case IP_CAL_NOTIFICATION: NotificationInd(upv_Body<t_spc_AppiNotificationInd>(pp_Msg)); break;
    case IP_CAL_ECT: EctInd(upv_Body<t_spc_AppiEctInd>(pp_Msg)); break;
    case IP_CAL_DISCONNECT: DisconnectInd(upv_Body<t_spc_AppiDisconnectCnf>(pp_Msg)); break;
    case IP_CAL_MO_STK: {
      const auto m = upv_Body<t_spc_AppiMoSetupCnf>(pp_Msg);
      gv_CurrentCallId = m.v_CallId;
      cal1_1MoSetupCnf(m, true);
      // Identity 0 is handled by cal1_1MoSetupCnf but not recorded here; identities 1 and up are,
      // after the handler has updated the table.
      if (m.v_CallId != 0 && m.v_CallId < CALL_NB_ENTRIES) cal4_20StoreRxMsgInfo(APPI_CALL_MO_SETUP_IND, m.v_CallId);
      break;
    }
    case IP_CAL_ANSWER: {
      const u8 id = upv_Body<t_spc_AppiCallCnf>(pp_Msg).v_CallId;
      gv_CurrentCallId = id;
      cal1_6AnswerCnf(id);
      break;
    }
    case IP_CAL_BC_REJECT:
      gv_CurrentCallId = upv_Body<t_spc_AppiBcRejectInd>(pp_Msg).v_CallId;
      cal4_0InitCallInfo(gv_OperCallId);
      break;
    case IP_CAL_CHANGE_ORGAN_IND: gv_Organ = upv_Body<t_MOBI_HAU_CHANGE_ORGAN_IND>(pp_Msg).v_Organ; break;
    default: break;
  }
}

void cal0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pp_Mcc == nullptr || pl_Msg->v_Length < sizeof(t_MsgHeader)) return;
  // The code is narrowed to 8 bits below; without this test 0x101 would be taken for code 1.
  if (pp_Mcc->v_attrib2 > 0xFF) return;
  cal3_Indication(static_cast<u8>(pp_Mcc->v_attrib2), pl_Msg);
}
