// Call requests to the call supervisor and the replies that answer them.
#include <cstring>

#include "calint.h"
#include "look.h"
#include "phonebook.h"
#include "rtke.h"
#include "sms.h"
#include "net.h"

// gv_CurrentCallAttempt is the number the next automatic redial will carry, so it starts at 1.
// gv_StkModified keeps the result of cal1_4MoSetupErr: 1 when the changed setup can be sent again,
// 2 when its bearer list cannot be used, 3 for an ordinary failure.
u8 gv_Data, gv_Isdn, gv_AutoRedialInProgress, gv_CurrentCallAttempt = 1, gv_StkModified = 3;
// The setup error kept for cal1_24MoSetupReqModified, null when there is none. The link taken in
// KeepSetupErr is given back when the changed call is sent or when a newer error replaces it.
t_spc_AppiMoSetupErr* gs_AppiMoSetupErr;
t_DiscResultDisp gs_DiscResultDisp;
t_CallHistLog ga_CallHist[3];
int gv_CallHistIndex = -1, gv_CallHistMax;
char ga_MissedCallNumber[CALL_NUMBER_SIZE], ga_MissedCallName[CALL_NUMBER_SIZE];
bool gv_IsMissedCall;

namespace {

enum : u16 { BLOCK_SETTINGS = 0x0F05, BLOCK_SETTINGS_2 = 0x0F06, BLOCK_SETTINGS_3 = 0x0F07, BLOCK_MCC = 0x0F3B };

// Three bits from bit 10 of the first word, so 0x0800 gives 2. AlsLineId and MoSetup take 0 as no
// line in use.
u8 ActiveLine() { return static_cast<u8>(upv0_BlockWord(BLOCK_SETTINGS, 0) >> 10 & 7); }
u8 Clir() { return static_cast<u8>(upv0_BlockWord(BLOCK_SETTINGS_2, 0) >> 27 & 3); }
u8 ClirSubscription() { return static_cast<u8>(upv0_BlockWord(BLOCK_SETTINGS_3, 0) >> 1 & 1); }
// The upper half holds the country code with its digits swapped in pairs and F as filler: 2, 3, 4
// are stored as 32 F4, hence the 0x32F4 compared below.
u16 Mcc() { return static_cast<u16>(upv0_BlockWord(BLOCK_MCC, 0) >> 16); }

template <typename T>
void Send(u16 vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPC), vp_Op, rp_Body);
}

// CLIR of a call that gave no prefix, from the settings.
u8 ClirFromSettings(const char* pp_Number) {
  // Without the subscription the setting is not looked at, and 0 goes out as it does for settings
  // 2 and 3.
  if (ClirSubscription() == 0) return 0;
  switch (Clir()) {
    case 0: return 0xA1;
    case 1: return std::strncmp(pp_Number, "1470", 4) == 0 && Mcc() == 0x32F4 ? 0xA1 : 0xA2;  // MCC 234
    default: return 0;
  }
}

u8 AlsLineId() {
  const u8 vl_Line = ActiveLine();
  if (gv_VmsConnectWithLineInfo == 3) return vl_Line != 0 && gv_SmsVmWaitingIndLineInfo == 2 ? 1 : 0;
  return vl_Line == 0 ? 0xFF : static_cast<u8>(vl_Line - 1);
}

// For requests whose body is nothing but the call's id. gv_OperCallId must already name the call;
// the checks on it are made in cal0_1bs.
void CallIdRequest(u16 vp_Op) {
  t_spc_AppiCallId r{};
  r.v_CallId = gv_OperCallId;
  Send(vp_Op, r);
}

// The call of an error reply; false (and the report) when it is no call.
bool ValidId(u8 vp_CallId, u8 vp_Function) {
  if (vp_CallId < CALL_NB_ENTRIES) return true;
  cal_Report(cal_Gd(1, vp_Function, 0));
  return false;
}

// The supervisor no longer knows the call, so the entry kept for it is stale and is emptied. After
// any other cause the call may still be up and its entry stays.
void ClearOnUnknownCall(const t_spc_AppiCallErr& e) {
  if (e.v_CallId < CALL_NB_ENTRIES && e.v_CauseSelect == CAL_SELECT_SPV && e.v_Cause == CAL_CAUSE_UNKNOWN_CALL)
    cal4_0InitCallInfo(e.v_CallId);
}

void StateOf(u8 vp_CallId, u8 vp_State) {
  if (vp_CallId < CALL_NB_ENTRIES) ga_CallTrack[vp_CallId].v_State = vp_State;
}

// Disconnect and missed-call texts of a released call (step 4 and 5).
void ReleaseTexts(const t_CallTrackElement& c) {
  // A call released in one of these states was not connected, so its name or number goes with the
  // text; for others the second line is left out. The entry must still hold its state from before
  // the release: a waiting call gives the missed text, an active one the ended text.
  const bool vl_Named = c.v_State == CALL_MO_SETUP_STATE || c.v_State == CALL_MT_ALERT_STATE ||
                        c.v_State == CALL_WAITING_STATE;
  cal_Copy(gs_DiscResultDisp.a_DiscResStr, sizeof gs_DiscResultDisp.a_DiscResStr,
           c.v_State == CALL_MT_ALERT_STATE || c.v_State == CALL_WAITING_STATE ? k_cal_CallMissed : k_cal_CallEnded);
  if (vl_Named)
    cal_Copy(gs_DiscResultDisp.a_PhoneNumOrCalltime, sizeof gs_DiscResultDisp.a_PhoneNumOrCalltime,
             cal_NameOrNumber(c));
  cal_EditBuffer(gs_DiscResultDisp.a_DiscResStr, vl_Named ? gs_DiscResultDisp.a_PhoneNumOrCalltime : nullptr);
}

t_upv_BcList SpeechBcList(u8 vp_Line) {
  t_upv_BcList b{};
  b.s_BcList1.a_Contents[0] = vp_Line == 2 ? 6 : 0;
  return b;
}

}  // namespace

// ---------------------------------------------------------------- requests

void cal1_0MoSetupReq(u8 vp_Data, u8 vp_Isdn) {
  // Entry 0 holds the call being dialled until the supervisor gives it an id. Its number, line,
  // CLIR choice and DTMF digits must be filled in before this runs.
  t_CallTrackElement& e = ga_CallTrack[0];
  t_spc_AppiMoSetupReq r{};
  if (gv_AutoRedialInProgress != 0) {
    // A retry repeats the attempt already counted. The first redial sends 1 and moves the counter
    // to 2; a retry of it then sends 2 - 1 = 1 and leaves the counter alone.
    if (e.v_Retry == 1 || e.v_Retry == 2) {
      r.v_RepeatCallAttemptNumber = static_cast<u8>(gv_CurrentCallAttempt - 1);
    } else {
      r.v_RepeatCallAttemptNumber = gv_CurrentCallAttempt;
      ++gv_CurrentCallAttempt;
    }
  }
  r.v_RestrictionCmd = 3;
  r.v_CallType = 0;
  e.v_CallInfo = vp_Data == 1 ? CALL_INFO_DATA : CALL_INFO_SPEECH;
  // A choice stored with the call wins over the settings; 0 means none was given.
  r.v_ClirSelect = e.v_ClirSelect != 0 ? e.v_ClirSelect : ClirFromSettings(e.a_PhoneNumber);
  cal_Copy(r.a_DtmfBuffer, sizeof r.a_DtmfBuffer, e.a_DTMFBuffer);
  // 0x91 marks an international number, 0x81 one of unknown type. The plus itself stays in the
  // number copied below.
  r.s_CalledNumber.v_TonNpi = e.a_PhoneNumber[0] == '+' ? 0x91 : 0x81;
  r.s_CalledNumber.v_Config = 0;
  cal_Copy(r.s_CalledNumber.a_PhoneNumber, sizeof r.s_CalledNumber.a_PhoneNumber, e.a_PhoneNumber);
  if (vp_Data == 1) {
    static constexpr u8 k_Data[7] = {0xA2, 0x88, 0x81, 0x21, 0x15, 0x63, 0xA6};
    r.s_BcList.s_BcList1.v_Length = sizeof k_Data;
    std::memcpy(r.s_BcList.s_BcList1.a_Contents, k_Data, sizeof k_Data);
    // vp_Isdn counts for data calls only and changes just the first byte of the list.
    if (vp_Isdn == 1) r.s_BcList.s_BcList1.a_Contents[0] = 0xA1;
  } else {
    r.s_BcList = SpeechBcList(e.v_LineId);
  }
  r.v_CugIndex = 0xFFFF;
  r.v_CugSuppressIndication = 0;
  r.v_ALSLineId = AlsLineId();
  // MoSetup's kind 3 looks for this state, so a call can be repeated only after it has been marked
  // here.
  e.v_State = CALL_MO_SETUP_STATE;
  cal_EditBuffer(e.a_PhoneNumber);
  Send(APPI_CALL_MO_SETUP_REQ, r);
}

// Sends the call again with the values from the kept error instead of those in entry 0. Does
// nothing when no error is kept.
void cal1_24MoSetupReqModified() {
  if (gs_AppiMoSetupErr == nullptr) return;
  const t_spc_AppiMoSetupErr& k = *gs_AppiMoSetupErr;
  const t_upv_AppiCallRestriction& c = k.u_RestrictionData.s_CallRestriction;
  t_spc_AppiMoSetupReq r{};
  r.v_RepeatCallAttemptNumber = 0;
  r.v_RestrictionCmd = 4;
  r.v_CallType = k.v_CallType;
  r.v_ClirSelect = c.v_ClirSelect;
  cal_Copy(r.a_DtmfBuffer, sizeof r.a_DtmfBuffer, c.a_DtmfBuffer);
  r.s_CalledNumber.v_TonNpi = c.s_CalledNumber.v_TonNpi;
  r.s_CalledNumber.v_Config = c.s_CalledNumber.v_Config;
  cal_Copy(r.s_CalledNumber.a_PhoneNumber, sizeof r.s_CalledNumber.a_PhoneNumber, c.s_CalledNumber.a_PhoneNumber);
  r.s_BcList = c.s_BcList;
  r.v_CugIndex = 0xFFFF;
  // Not given for a changed call: the line of a new one.
  r.v_ALSLineId = AlsLineId();
  // k and c point into the kept message, so it is released only after the last value is copied.
  // Clearing the pointer keeps a second request from sending or releasing it again.
  RtkReleaseMemory(gs_AppiMoSetupErr);
  gs_AppiMoSetupErr = nullptr;
  Send(APPI_CALL_MO_SETUP_REQ, r);
}

void cal1_22DtmfReq(u8 vp_Op) {
  // A table row must carry its own index as its operation, so an operation beyond the table or a
  // row out of place sends nothing.
  if (vp_Op >= 24 || gt_DtmfList[vp_Op].v_DtmfOp != vp_Op) return;
  t_spc_AppiDtmfReq r{};
  r.v_TransmitType = gt_DtmfList[vp_Op].v_TransmitType;
  r.v_Digit = gt_DtmfList[vp_Op].a_Digit;
  Send(APPI_CALL_DTMF_REQ, r);
}

namespace {

// Kind 2 dials a new call, 3 repeats the one being set up, 1 sends the call changed by the kept
// error; other kinds are reported.
void MoSetup(u16 vp_Kind) {
  t_CallTrackElement& e = ga_CallTrack[0];
  switch (vp_Kind) {
    case 2: {
      const u8 vl_Line = ActiveLine();
      if (vl_Line == 0) {
        e.v_LineId = 0;
      } else if (gv_VmsConnectWithLineInfo == 2) {
        e.v_LineId = gv_SmsVmWaitingIndLineInfo == 2 ? 2 : 1;
        gv_VmsConnectWithLineInfo = 3;
      } else {
        e.v_LineId = vl_Line == 2 ? 2 : 1;
      }
      cal1_0MoSetupReq(gv_Data, gv_Isdn);
      // Cleared only after the request is built, since AlsLineId reads it there; left set, it
      // would steer the line of the next call too.
      gv_VmsConnectWithLineInfo = 0;
      break;
    }
    case 3: {
      const u8 vl_Id = cal4_2GetCallId(CALL_MO_SETUP_STATE);
      if (!cal4_3IsCallInState(CALL_MO_SETUP_STATE)) break;
      // The call may already have moved to an entry of its own. cal1_0MoSetupReq reads entry 0
      // only, so the data goes back there and the old entry is emptied, leaving one entry for the
      // call.
      if (vl_Id != 0) {
        e = ga_CallTrack[vl_Id];
        cal4_0InitCallInfo(vl_Id);
      }
      cal1_0MoSetupReq(gv_Data, gv_Isdn);
      break;
    }
    case 1: cal1_24MoSetupReqModified(); break;
    default: cal_Report(cal_Gd(0, 1, 0)); break;
  }
}

void Disconnect() {
  t_spc_AppiDisconnectReq r{};
  r.v_CallId = gv_OperCallId;
  const u8 s = gv_OperCallId < CALL_NB_ENTRIES ? ga_CallTrack[gv_OperCallId].v_State : u8{CALL_IDLE_STATE};
  // An incoming call not yet answered is refused as busy; all others end normally. An id outside
  // the table counts as idle, so its request still goes out as a normal release.
  r.v_DisconnectType = s == CALL_MT_SETUP_STATE || s == CALL_MT_WAITING_STATE || s == CALL_MT_ALERT_STATE ||
                               s == CALL_WAITING_STATE
                           ? CAL_DISC_USER_BUSY
                           : CAL_DISC_NORMAL;
  Send(APPI_CALL_DISCONNECT_REQ, r);
}

void SetupRsp() {
  if (gv_OperCallId >= CALL_NB_ENTRIES) return;
  const t_CallTrackElement& c = ga_CallTrack[gv_OperCallId];
  t_spc_AppiSetupRsp r{};
  r.v_CallId = gv_OperCallId;
  r.v_CallType = 1;
  r.s_BcList.v_RepeatIndicator = c.s_BCStore.v_RepeatIndicator;
  // The stored bearer goes back only when its parse result is 1; otherwise the answer carries the
  // list's initial values.
  if (c.s_BCStore.v_BCParse == 1) r.s_BcList.s_BcList1 = c.s_BCStore.v_Bc;
  // Not given for an answer: the line of the call.
  r.v_ALSLineId = c.v_LineId == 2 ? 1 : 0;
  Send(APPI_CALL_SETUP_RSP, r);
}

}  // namespace

// Sends the request named by v_attrib2, with v_attrib3 as its parameter where one is needed. Most
// requests act on gv_OperCallId, so the script must choose the call first. cal0_2rp handles the
// replies under the same codes.
void cal0_1bs(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u8 vl_OperState = gv_OperCallId < CALL_NB_ENTRIES ? ga_CallTrack[gv_OperCallId].v_State : u8{CALL_IDLE_STATE};
  switch (pp_Mcc->v_attrib2) {
    case BSRP_CAL_MO_SETUP: MoSetup(pp_Mcc->v_attrib3); break;
    case BSRP_CAL_ANSWER:
      // Entry 0 is a call still being dialled, without an id of its own, so it cannot be answered,
      // held or retrieved.
      if (gv_OperCallId != 0) CallIdRequest(APPI_CALL_ANSWER_REQ);
      break;
    case BSRP_CAL_DISCONNECT: Disconnect(); break;
    case BSRP_CAL_HOLD:
      // Only an active call is held, and below only a held one retrieved. In any other state
      // nothing is sent, so no reply follows.
      if (gv_OperCallId != 0 && vl_OperState == CALL_ACTIVE_STATE) CallIdRequest(APPI_CALL_HOLD_REQ);
      break;
    case BSRP_CAL_RETRIEVE:
      if (gv_OperCallId != 0 && vl_OperState == CALL_ONHOLD_STATE) CallIdRequest(APPI_CALL_RETRIEVE_REQ);
      break;
    case BSRP_CAL_SWAP: Send(APPI_CALL_SWAP_REQ, t_upv_AppiMsgHeader{}); break;
    case BSRP_CAL_CHECK_EMERGENCY: {
      t_spc_AppiCheckEmergencyReq r{};
      // The number to check is read from the edit buffer, so the position must be set before the
      // read.
      lk3_1SetEditBufferPosition(1);
      cal_Copy(r.s_CalledNumber.a_PhoneNumber, sizeof r.s_CalledNumber.a_PhoneNumber, lk3_3ReadEditBuffer());
      r.v_RestrictionCmd = 3;
      Send(APPI_CALL_CHECK_EMERGENCY_REQ, r);
      break;
    }
    case BSRP_CAL_MPTY: {
      gv_MptyOp = static_cast<u8>(pp_Mcc->v_attrib3);
      t_spc_AppiMptyReq r{};
      r.v_CallId = gv_OperCallId;
      r.v_MptyOperation = gv_MptyOp;
      Send(APPI_CALL_MPTY_REQ, r);
      break;
    }
    case BSRP_CAL_ECT: Send(APPI_CALL_ECT_REQ, t_upv_AppiMsgHeader{}); break;
    case BS_CAL_SETUP: SetupRsp(); break;
    case BS_CAL_SETUP_RJT: {
      t_spc_AppiSetupRjt r{};
      r.v_CauseSelect = 0;
      r.v_Cause = 26;
      r.v_CallId = gv_OperCallId;
      r.v_CallType = 1;
      Send(APPI_CALL_SETUP_RJT, r);
      // The entry is emptied at once, without waiting for a reply, and only after the reject has
      // taken its id. A data call's entry is left as it is.
      if (gv_OperCallId < CALL_NB_ENTRIES && cal_IsSpeech(ga_CallTrack[gv_OperCallId]))
        cal4_0InitCallInfo(gv_OperCallId);
      break;
    }
    case BS_CAL_SEND_DTMF_DIGIT: cal1_22DtmfReq(static_cast<u8>(pp_Mcc->v_attrib3)); break;
    case BS_CAL_SEND_DTMF_CONNECTED:
      // Sends the digits stored with the call as one string, where BS_CAL_SEND_DTMF_DIGIT sends a
      // single table entry.
      if (cal4_14DTMFDigitsStored()) {
        t_spc_AppiDtmfSendReq r{};
        cal_Copy(r.a_DtmfBuffer, sizeof r.a_DtmfBuffer, ga_CallTrack[gv_OperCallId].a_DTMFBuffer);
        Send(APPI_CALL_DTMF_SEND_REQ, r);
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- replies

void cal1_1MoSetupCnf(const t_spc_AppiMoSetupCnf& rp_Cnf, bool vp_OtherApp) {
  const u8 vl_Id = rp_Cnf.v_CallId;
  // Id 0 is refused as well, because entry 0 is only the place of a call without an id.
  if (vl_Id == 0 || vl_Id >= CALL_NB_ENTRIES) {
    cal_Report(cal_Gd(1, 1, 0));
    return;
  }
  t_CallTrackElement& c = ga_CallTrack[vl_Id];
  // The whole dialled entry moves to the confirmed id first; the values from the confirmation then
  // overwrite parts of it. Entry 0 is emptied last, ready for the next call.
  c = ga_CallTrack[0];
  c.v_State = CALL_MO_SETUP_STATE;
  // Without a valid list the data or speech mark set when dialling stays.
  if (cal_BcListValid(rp_Cnf.s_BcList))
    c.v_CallInfo = cal4_CallInfoOf(cal4_17SetBCList(&rp_Cnf.s_BcList), &rp_Cnf.s_BcList);
  c.v_EmergStatus = rp_Cnf.v_EmergencyStatus == 1;
  if (vp_OtherApp) {
    c.v_InitiatedBy = 2;
    // An empty number in the confirmation must not wipe the one copied from entry 0.
    if (cal_Ends(rp_Cnf.s_CalledNumber.a_PhoneNumber, sizeof rp_Cnf.s_CalledNumber.a_PhoneNumber) &&
        rp_Cnf.s_CalledNumber.a_PhoneNumber[0] != 0)
      cal_Copy(c.a_PhoneNumber, sizeof c.a_PhoneNumber, rp_Cnf.s_CalledNumber.a_PhoneNumber);
  }
  cal4_0InitCallInfo(0);
  // Later requests such as disconnect or DTMF now go to the new call.
  gv_OperCallId = vl_Id;
}

// Returns 1 when the call was changed and its bearer list is usable, 2 when the list is not and
// the call is dropped, 3 for a failure whose text is put in the edit buffer.
u8 cal1_4MoSetupErr(const t_spc_AppiMoSetupErr& e, u32) {
  if (e.v_CallId >= CALL_NB_ENTRIES) {
    cal_Report(cal_Gd(1, 4, 0));
    return 3;
  }
  t_CallTrackElement& c0 = ga_CallTrack[0];
  if (e.v_CauseSelect == CAL_SELECT_SIM && e.v_Cause == 12 && e.v_RestrictionType == 0) {
    c0.v_InitiatedBy = 1;
    const t_upv_BcList& b = e.u_RestrictionData.s_CallRestriction.s_BcList;
    // The list is parsed only once it is known to be valid; a parse result of 3 means it cannot be
    // used.
    if (cal_BcListValid(b) && cal4_17SetBCList(&b) != 3) return 1;
    cal4_0InitCallInfo(0);
    return 2;
  }
  // While a retry is under way entry 0 is kept, as the repeated setup takes its number and line
  // from it.
  if (c0.v_Retry == 0) cal4_0InitCallInfo(0);
  if ((gv_RegState == 1 || gv_RegState == 3) && e.v_CauseSelect == CAL_SELECT_SPV && e.v_Cause == 9)
    cal_EditBuffer(k_cal_EmergencyOnly);
  else
    cal_EditBuffer(cal_ErrorText(APPI_CALL_MO_SETUP_ERR, e.v_CauseSelect, e.v_Cause));
  return 3;
}

void cal1_6AnswerCnf(u8 vp_CallId) {
  if (vp_CallId >= CALL_NB_ENTRIES) {
    cal_Report(cal_Gd(1, 6, 0));
    return;
  }
  for (t_CallTrackElement& c : ga_CallTrack)
    if (c.v_State == CALL_MT_ALERT_STATE || c.v_State == CALL_MT_WAITING_STATE || c.v_State == CALL_WAITING_STATE) {
      c.v_State = CALL_ACTIVE_STATE;
      return;
    }
}

void cal1_9DisconnectCnf(const t_spc_AppiDisconnectCnf& rp_Cnf) {
  if (rp_Cnf.v_CallId >= CALL_NB_ENTRIES) {
    cal_Report(cal_Gd(1, 9, 0));
    return;
  }
  const t_CallTrackElement& c = ga_CallTrack[rp_Cnf.v_CallId];
  cal4_20StoreRxMsgInfo(APPI_CALL_DISCONNECT_CNF, rp_Cnf.v_CallId);
  cal_AlsLine(c);
  cal_DisconnectTone(CAL_SELECT_NETWORK, 16);
  // ReleaseTexts fills this only for calls that were not connected, so without the clearing an
  // earlier call's number would remain.
  gs_DiscResultDisp.a_PhoneNumOrCalltime[0] = 0;
  ReleaseTexts(c);
  cal_MissedCall(c);
}

namespace {

void DisconnectErr(const t_spc_AppiCallErr& e) {
  if (!ValidId(e.v_CallId, 0x0A)) return;
  ClearOnUnknownCall(e);
  t_CallTrackElement& c = ga_CallTrack[e.v_CallId];
  c.v_EndAllCalls = false;
  cal_Copy(gs_DiscResultDisp.a_DiscResStr, sizeof gs_DiscResultDisp.a_DiscResStr,
           cal_ErrorText(APPI_CALL_DISCONNECT_ERR, e.v_CauseSelect, e.v_Cause));
  cal_AppendHistory(e.v_CauseSelect, e.v_Cause);
  cal_Copy(gs_DiscResultDisp.a_PhoneNumOrCalltime, sizeof gs_DiscResultDisp.a_PhoneNumOrCalltime,
           cal_NameOrNumber(c));
  const bool vl_Named = c.v_State == CALL_MO_SETUP_STATE || c.v_State == CALL_MT_ALERT_STATE ||
                        c.v_State == CALL_WAITING_STATE;
  // The name or number is stored above in every case, but shown only for a call that was not
  // connected.
  cal_EditBuffer(gs_DiscResultDisp.a_DiscResStr, vl_Named ? gs_DiscResultDisp.a_PhoneNumOrCalltime : nullptr);
}

// Keeps one message at a time: the link on an older one is given back before the new one is taken
// over.
void KeepSetupErr(u32 vp_Message) {
  if (gs_AppiMoSetupErr != nullptr) RtkReleaseMemory(gs_AppiMoSetupErr);
  gs_AppiMoSetupErr = rtk_U32ToPtr<t_spc_AppiMoSetupErr>(vp_Message);
  RtkLinkMemory(gs_AppiMoSetupErr);
}

void SetupErr(u32 vp_Message, const t_MsgHeader* pp_Msg) {
  const auto e = upv_Body<t_spc_AppiMoSetupErr>(pp_Msg);
  gv_StkModified = cal1_4MoSetupErr(e, vp_Message);
  // Only a whole error message is kept to be sent again.
  if (gv_StkModified == 1) {
    // cal1_24MoSetupReqModified later reads the message through its pointer as a full structure,
    // so a shorter one would be read past its end. It is then treated as an ordinary failure, 3.
    if (pp_Msg->v_Length >= sizeof(t_spc_AppiMoSetupErr))
      KeepSetupErr(vp_Message);
    else
      gv_StkModified = 3;
  }
  // Comes after cal1_4MoSetupErr on purpose: a text sent with the error replaces the error text
  // already in the edit buffer.
  if (e.v_CallId < CALL_NB_ENTRIES && e.s_AlphaId.v_Presence == 1 && e.s_AlphaId.a_AlphaId[0] != 0) {
    char al_Text[242];
    cal_Copy(al_Text, sizeof al_Text, e.s_AlphaId.a_AlphaId);
    // Cuts the padding from the end, so "TAXI" followed by two spaces becomes "TAXI"; a text of
    // spaces only ends up empty.
    for (size_t n = std::strlen(al_Text); n > 0 && al_Text[n - 1] == ' '; --n) al_Text[n - 1] = 0;
    cal_EditBuffer(al_Text);
  }
}

}  // namespace

// Takes the message address in v_inparam and picks the handler by the code the request was sent
// with. Message types other than confirmation and error are ignored.
void cal0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pp_Mcc == nullptr) return;
  const bool vl_Cnf = v_msgtyp == CAL_RP_CNF;
  if (!vl_Cnf && v_msgtyp != CAL_RP_ERR) return;
  switch (pp_Mcc->v_attrib2) {
    case BSRP_CAL_MO_SETUP:
      if (vl_Cnf)
        cal1_1MoSetupCnf(upv_Body<t_spc_AppiMoSetupCnf>(pl_Msg), false);
      else
        SetupErr(v_inparam, pl_Msg);
      break;
    case BSRP_CAL_ANSWER:
      if (vl_Cnf) {
        cal1_6AnswerCnf(upv_Body<t_spc_AppiCallCnf>(pl_Msg).v_CallId);
      } else {
        const auto e = upv_Body<t_spc_AppiCallErr>(pl_Msg);
        // A wrong id has been reported by then, so the edit buffer is left alone. Hold and
        // retrieve differ: their refusal text is set even after that report.
        if (!ValidId(e.v_CallId, 7)) break;
        ClearOnUnknownCall(e);
        cal_EditBuffer(cal_ErrorText(APPI_CALL_ANSWER_ERR, e.v_CauseSelect, e.v_Cause));
      }
      break;
    case BSRP_CAL_DISCONNECT:
      if (vl_Cnf)
        cal1_9DisconnectCnf(upv_Body<t_spc_AppiDisconnectCnf>(pl_Msg));
      else
        DisconnectErr(upv_Body<t_spc_AppiCallErr>(pl_Msg));
      break;
    case BSRP_CAL_HOLD:
    case BSRP_CAL_RETRIEVE: {
      const bool vl_Hold = pp_Mcc->v_attrib2 == BSRP_CAL_HOLD;
      if (vl_Cnf) {
        // The state changes only on the confirmation, so a refused hold leaves the call active and
        // a refused retrieve leaves it held.
        StateOf(upv_Body<t_spc_AppiCallCnf>(pl_Msg).v_CallId, vl_Hold ? CALL_ONHOLD_STATE : CALL_ACTIVE_STATE);
        break;
      }
      const auto e = upv_Body<t_spc_AppiCallErr>(pl_Msg);
      if (ValidId(e.v_CallId, vl_Hold ? 0x0D : 0x10)) ClearOnUnknownCall(e);
      cal_EditBuffer(vl_Hold ? "Hold refused" : "Retrieve refused");
      break;
    }
    case BSRP_CAL_SWAP:
      if (vl_Cnf)
        cal2_3SwapCnf();
      else
        cal_EditBuffer("Swap refused");
      break;
    case BSRP_CAL_CHECK_EMERGENCY:
      // Each reply sets the flag anew; any status but 1 clears it.
      gv_CheckEmergNum = upv_Body<t_spc_AppiCheckEmergencyCnf>(pl_Msg).v_EmergencyStatus == 1;
      break;
    case BSRP_CAL_MPTY:
      if (vl_Cnf)
        cal2_1MptyCnf(upv_Body<t_spc_AppiMptyCnf>(pl_Msg));
      else
        cal2_2MptyErr(upv_Body<t_spc_AppiMptyErr>(pl_Msg));
      break;
    case BSRP_CAL_ECT:
      // A confirmed transfer changes nothing here; only a refusal leaves a text.
      if (!vl_Cnf) {
        const auto e = upv_Body<t_spc_AppiCausePair>(pl_Msg);
        cal_EditBuffer(cal_ErrorText(APPI_CALL_ECT_ERR, e.v_CauseSelect, e.v_Cause));
      }
      break;
    default: break;
  }
}
