// SIM access: the toolkit's commands (terminal profile, envelope, terminal
// response, fetch), presence detection and proactive polling on their one
// timer, and the small services (session, smart-card availability).
#include <algorithm>

#include "rtkpool.h"
#include "sap0tab.h"
#include "upvi.h"

namespace {

// Timer 0x141D: running now (a request must leave it alone).
void NoteRunningTimer() {
  // Callers clear the flag first and call this after their own starts and stops, so it reflects
  // the timer as they leave it.
  if (sap_TimerRunning(SAP_TIMER_PRESENCE)) sap_Set(SAP_LET_RUNNING_TIMER);
}

// Returns Wait because the card's answer is handled there. The reply must already be prepared when
// this is called.
const t_OperationDescriptor* SendToolkitCommand(u8 vp_Ins, u8 vp_Length, const u8* pp_Data) {
  p_sap_MainCdeSL = sap_NewCommand(vp_Ins, 0, 0, vp_Length, pp_Data);
  sap_SendCommand(&p_sap_MainCdeSL);
  return s_sap_Wait;
}

}  // namespace

// The first profile goes out at its requested length, later ones with at most 6 bytes: a request
// for 20 bytes sends 20 the first time, if the array holds that many, and 6 after that.
const t_OperationDescriptor* sap3_60SemReadyTerminalProfile(t_RtkObject* pp_Object) {
  sap_StartRequest(pp_Object);
  t_sap_TerminalProfileReq r;
  sap_Body(pp_Object, &r);
  sap_PrepareReply(s_sap_ReplyTo, MOBI_SAP_TERMINAL_PROFILE_CNF, sizeof(t_MsgHeader));
  // Caps the length at the array size so the command cannot read past the request's data. Both
  // values are compared as u8, so the array must stay below 256 bytes.
  u8 vl_Length = std::min<u8>(r.v_Length, sizeof r.a_TerminalProfile);
  if (v_sap_TermProfileSent == 0) {
    // Set when the command is built, before the card has answered, so a failed first attempt still
    // counts as sent.
    v_sap_TermProfileSent = 1;
  } else {
    vl_Length = std::min<u8>(vl_Length, 6);
  }
  return SendToolkitCommand(SAP_INS_TERMINAL_PROFILE, vl_Length, r.a_TerminalProfile);
}

// Envelope and terminal response: the reply prepared, the command sent.
template <typename T, typename R, size_t N>
const t_OperationDescriptor* ToolkitExchange(t_RtkObject* pp_Object, u8 T::*pp_Length, u8 (T::*pp_Data)[N],
                                             t_OperationType vp_Cnf, u8 vp_Ins) {
  sap_StartRequest(pp_Object);
  T r;
  sap_Body(pp_Object, &r);
  // Sized for the whole confirmation type, not just a header as for the terminal profile.
  sap_PrepareReply(s_sap_ReplyTo, vp_Cnf, sizeof(R));
  return SendToolkitCommand(vp_Ins, r.*pp_Length, r.*pp_Data);
}

const t_OperationDescriptor* sap3_61SemReadyEnvelope(t_RtkObject* pp_Object) {
  // The request and confirmation types are named explicitly, while the array size is deduced from
  // the member pointer, so each request may have its own size.
  return ToolkitExchange<t_sap_EnvelopeReq, t_sap_EnvelopeCnf>(pp_Object, &t_sap_EnvelopeReq::v_Length,
                                                                &t_sap_EnvelopeReq::a_EnvParam, MOBI_SAP_ENVELOPE_CNF,
                                                                SAP_INS_ENVELOPE);
}

const t_OperationDescriptor* sap3_62SemReadyTerminalResponse(t_RtkObject* pp_Object) {
  return ToolkitExchange<t_sap_TerminalResponseReq, t_sap_TerminalResponseCnf>(
      pp_Object, &t_sap_TerminalResponseReq::v_Length, &t_sap_TerminalResponseReq::a_TerminalResponse,
      MOBI_SAP_TERMINAL_RESPONSE_CNF, SAP_INS_TERMINAL_RESPONSE);
}

// Started by the card's status rather than by a client, so the request state is reset and the
// result is addressed to PROCESS_STK instead of s_sap_ReplyTo.
const t_OperationDescriptor* sap3_10SendFetchCommand() {
  sap_Clear(SAP_PER_REQUEST);
  sap_ReleasePending();
  v_sap_RequestOp = 0;
  auto* pl_Ind = reinterpret_cast<t_sap_SimToolkitInd*>(
      sap_PrepareReply(rtk_MakeIdentity(0, PROCESS_STK), MOBI_SAP_SIM_TOOLKIT_IND, sizeof(t_sap_SimToolkitInd)));
  // Saved before both status bytes are cleared below, as it is needed again for the command
  // itself.
  const u8 vl_Length = v_sap_ToolkitSW2;
  // A length byte of 0 stands for 256: SW2 of 28 announces 28 bytes, SW2 of 0 announces 256 while
  // the command still carries 0. Without a reply buffer the fetch is sent all the same.
  if (pl_Ind != nullptr) pl_Ind->v_LengthData = vl_Length != 0 ? vl_Length : 256;
  v_sap_ToolkitSW1 = v_sap_ToolkitSW2 = 0;
  sap_SendSimple(SAP_INS_FETCH, vl_Length);
  return s_sap_Wait;
}

// ---- Presence detection and polling ----------------------------------------------

const t_OperationDescriptor* sap2_69SemPresenceDetection(t_RtkObject* pp_Object) {
  t_sap_PresenceDetectionReq r;
  sap_Body(pp_Object, &r);
  sap_Clear(SAP_LET_RUNNING_TIMER);
  if (r.v_BeginPresenceDetection == 1) {
    // A repeated start is ignored, so it does not restart the interval already under way.
    if (!sap_Flag(SAP_COMMUNICATION_SET)) {
      sap_Set(SAP_COMMUNICATION_SET);
      sap_Clear(SAP_PRES_DETECT_STATUS);
      // Presence detection takes the shared timer over from polling, whose own interval stays
      // remembered.
      sap_StartTimer(SAP_TIMER_PRESENCE, SAP_TICKS_PRESENCE, SAP_PRECISION_PRESENCE);
    }
  } else if (sap_Flag(SAP_COMMUNICATION_SET)) {
    sap_StopTimer(SAP_TIMER_PRESENCE);
    sap_Clear(SAP_COMMUNICATION_SET | SAP_PRES_DETECT_STATUS);
    // Polling gets the timer back. If polling with 100 ticks was requested during presence
    // detection, the timer starts with 100 here.
    if (sap_Flag(SAP_POLLING_STK))
      sap_StartTimer(SAP_TIMER_PRESENCE, v_sap_TickTimePollInterval, SAP_PRECISION_POLLING);
  }
  NoteRunningTimer();
  return sap0_46IddleMode();
}

const t_OperationDescriptor* sap3_70SemReadyPollingSTK(t_RtkObject* pp_Object) {
  t_sap_ProactivePollingReq r;
  sap_Body(pp_Object, &r);
  sap_Clear(SAP_LET_RUNNING_TIMER);
  // Stored even while presence detection owns the timer, because ending that detection restarts
  // polling from this value.
  v_sap_TickTimePollInterval = r.v_TimeInTicks;
  const bool vl_Presence = sap_Flag(SAP_COMMUNICATION_SET);
  // Zero ticks ends polling; the timer is stopped only if presence detection does not need it.
  if (r.v_TimeInTicks == 0) {
    if (sap_Flag(SAP_POLLING_STK)) {
      if (!vl_Presence) {
        sap_StopTimer(SAP_TIMER_PRESENCE);
        sap_Clear(SAP_PRES_DETECT_STATUS);
      }
      sap_Clear(SAP_POLLING_STK);
    }
  } else if (!sap_Flag(SAP_POLLING_STK)) {
    sap_Set(SAP_POLLING_STK);
    if (!vl_Presence) {
      sap_Clear(SAP_PRES_DETECT_STATUS);
      sap_StartTimer(SAP_TIMER_PRESENCE, r.v_TimeInTicks, SAP_PRECISION_POLLING);
    }
  } else if (!vl_Presence) {
    // Polling was already on, so the timer is started again with the new interval.
    sap_StartTimer(SAP_TIMER_PRESENCE, r.v_TimeInTicks, SAP_PRECISION_POLLING);
  }
  NoteRunningTimer();
  return sap0_46IddleMode();
}

const t_OperationDescriptor* sap2_72SemReadyTimerPresDetect(t_RtkObject*) {
  // An expiry may arrive after both users have ended; it is then ignored and Ready is kept.
  if (!sap_Flag(SAP_COMMUNICATION_SET) && !sap_Flag(SAP_POLLING_STK)) return s_sap_Ready;
  sap_Clear(SAP_PER_REQUEST);
  // The sleep timer has a proper handler only in Ready, so it must not expire during the wait for
  // this answer.
  sap_StopTimer(SAP_TIMER_SLEEP);
  sap_ReleasePending();
  v_sap_RequestOp = 0;
  // No client asked for this STATUS, so no reply is due; the flag set next marks the exchange as a
  // presence check.
  v_sap_ReplyOp = 0;
  sap_Set(SAP_PRES_DETECT_STATUS);
  sap_SendSimple(SAP_INS_STATUS, v_sap_LengthStatus);
  return s_sap_Wait;
}

// Compares the directory the card reports with the one believed selected; a mismatch means the
// card was changed or reset. The file ID is big-endian in bytes 4 and 5, so 0x3F 0x00 gives
// 0x3F00. A shorter answer yields 0, which counts as a mismatch unless the expected ID is 0.
const t_OperationDescriptor* sap2_73PresenceStatusAnswer(const u8* pp_Data, u16 vp_Length) {
  const u16 vl_Id = vp_Length >= 6 ? rtk_GetBe16(pp_Data + 4) : 0;
  // Without a known directory (forgotten after a PIN command) there is
  // nothing to compare: the card keeps its session.
  const bool vl_Known = v_sap_DirectoryIndexId < SAP_NO_FILE;
  // The vl_Known test must come first, as it also keeps the index within the known files.
  if (!vl_Known || vl_Id == a_upv_StatusOfFile[v_sap_DirectoryIndexId].v_FileId) {
    sap_Clear(SAP_PRES_DETECT_STATUS);
    return sap0_46IddleMode();
  }
  sap_SendEmpty(rtk_MakeIdentity(0, PROCESS_ACC), MOBI_SAP_SIM_CARD_OUT_IND);
  // Ends both uses of the timer along with the session, so a late expiry finds neither flag set
  // and session requests are answered with 0.
  sap_Clear(SAP_COMMUNICATION_SET | SAP_POLLING_STK | SAP_PRES_DETECT_STATUS | SAP_SIM_CARD_OK);
  sap_StopTimer(SAP_TIMER_PRESENCE);
  sap_Disconnect(vl_Id);
  // CardOff is entered without waiting; the disconnect confirmation is dropped there by the shared
  // rows.
  return s_sap_CardOff;
}

// ---- Small services -----------------------------------------------------------------

const t_OperationDescriptor* sap2_74SemSession(t_RtkObject* pp_Object) {
  t_sap_SimSessionCnf sl_Cnf{};
  sl_Cnf.v_SimSessionOK = sap_Flag(SAP_SIM_CARD_OK) ? 1 : 0;
  // Replies straight to the sender without sap_StartRequest, leaving s_sap_ReplyTo alone.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SAP), sap_Received(pp_Object)->s_Transmitter, MOBI_SAP_SIM_SESSION_CNF,
              sl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* sap3_80SemReadySmartCard(t_RtkObject* pp_Object) {
  t_sap_SmartCardAvailableReq r;
  // Only a value of 1 changes the flag; any other leaves it as it was, and the confirmation is
  // sent either way.
  if (sap_Body(pp_Object, &r)->v_SmartCardAvailable == 1) sap_Set(SAP_SMART_CARD_AVAILABLE);
  sap_SendEmpty(r.s_Header.s_Transmitter, MOBI_SAP_SMART_CARD_AVAILABLE_INFO_CNF);
  return nullptr;
}
