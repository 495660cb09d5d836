// GMM's common procedures: authentication and ciphering with the SIM's
// algorithm, identity, P-TMSI reallocation, repeated accepts, packet paging
// with the P-TMSI, and the test mode command passed to MAC.
#include <cstring>

#include "gmm1rows.h"

namespace {

// Handles the procedures the network may start in several GMM states. gmm49_13Receive decodes a
// frame and offers it to gmm49_12Common first; what that does not consume goes back to the state's
// own handler. Authentication has two halves: gmm49_03 stores the challenge and asks the SIM, and
// gmm49_10 accepts the answer only if it fits the stored reference and key sequence. Where the
// effect depends on the state, as for paging, a reject or forced standby, the functions ask
// gmm_InState themselves.
enum : u32 { GD_TEST_TYPE = 0xD3270100, GD_AUTH_REJECT = 0x88 };
enum : u8 { TEST_MODE_COMMAND = 0x24, PAGED_IMSI = 1, PAGED_PTMSI = 4, SAP_GSM_ALGO = 3 };

bool InRegisteredService() { return gmm_InState(s_gmm_RegNormalService) || gmm_InState(s_gmm_RegAttemptingToUpdateMm); }

const t_sap_RunGsmAlgoCnf* AlgoCnf() {
  // Counts the struct up to and including v_GprsCKSN, without trailing padding, less the header
  // that is not part of the body.
  constexpr u16 kBody = offsetof(t_sap_RunGsmAlgoCnf, v_GprsCKSN) + 1 - sizeof(t_MsgHeader);
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < kBody) return nullptr;
  return reinterpret_cast<const t_sap_RunGsmAlgoCnf*>(p_gmm_InFsmMsgPtr);
}

// The state's timers stopped by an A&C reject; true when the attach
// bracket closes and a pause precedes the analysis.
bool StopForReject() {
  if (gmm_InState(s_gmm_RegAttachInitiated)) {
    gmm41_03StopTimer(T3310);
    v_gmm_T3310ExpiredCounter = 0;
    return true;
  }
  if (gmm_InState(s_gmm_RoutingAreaUpdatingInitiated)) {
    gmm41_03StopTimer(T3330);
    v_gmm_T3330ExpiredCounter = 0;
    return true;
  }
  if (gmm_InState(s_gmm_DeregInitiated) || gmm_InState(s_gmm_RegImsiDetachInitiated)) {
    gmm41_03StopTimer(T3321);
  } else if (gmm_InState(s_gmm_RegNormalService)) {
    gmm41_03StopTimer(T3314);
    gmm41_03StopTimer(T3312);
  } else if (gmm_InState(s_gmm_RegAttemptingToUpdateMm)) {
    gmm41_03StopTimer(T3302);
    gmm41_03StopTimer(T3311);
    gmm41_03StopTimer(T3314);
    if (v_gmm_LauRepost == 1) {
      gmm38_03GmGmMmRePostLauPendingReq();
      // Cleared after the re-post, so the same request is not posted a second time.
      v_gmm_LauRepost = 0;
    }
  }
  return false;
}

// Holds the caller's code for AfterReject, which may run after a pause and takes no arguments.
u32 g_RejectGd;

const t_OperationDescriptor* AfterReject() {
  const t_OperationDescriptor* pl_Next = gmm47_03AnalyseDereg();
  if (v_mma_tat_WhereAuthFailureComeFrom == 0) v_mma_tat_WhereAuthFailureComeFrom = 2;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, g_RejectGd | GD_AUTH_REJECT);
  return pl_Next;
}

}  // namespace

void gmm36_05SendMobiSapRunGsmAlgoReq(u8 vp_AcNumber) {
  auto* pl_Msg = static_cast<t_sap_RunGsmAlgoReq*>(RtkGetMemory(sizeof(t_sap_RunGsmAlgoReq)));
  if (pl_Msg == nullptr) return;
  // Zeroed first, so fields not set here go out as 0.
  std::memset(pl_Msg, 0, sizeof *pl_Msg);
  pl_Msg->s_Header.v_Length = sizeof *pl_Msg;
  pl_Msg->v_IndexId = SAP_GSM_ALGO;
  std::memcpy(pl_Msg->a_SimRand, s_gmm_Rand, sizeof pl_Msg->a_SimRand);
  pl_Msg->v_ACRefNumber = vp_AcNumber;
  pl_Msg->v_GprsCKSN = v_gmm_CiphKeySeqGprs;
  gmm43_02PmbP1(gmm_Body(&pl_Msg->s_Header), PROCESS_SAP, MOBI_SAP_RUN_GSM_ALGO_REQ);
}

void gmm39_01SendMacRagTestModeReq(const u8* pp_Pdu, u16 vp_Length) {
  if (vp_Length < 5) return;
  auto* pl_Req = gmm_NewBody<t_rag_TestModeReq>();
  if (pl_Req == nullptr) return;
  // Bytes 0x81 0x02 give 0x0102, or 258: the top bit marks a count as present and the low twelve
  // bits hold it. Without that bit the count is 0xFFFF.
  pl_Req->v_NbPdu = (pp_Pdu[2] & 0x80) != 0 ? static_cast<u16>((pp_Pdu[2] & 0x0F) << 8 | pp_Pdu[3]) : u16{0xFFFF};
  // For a byte of 0x07 the offset is 3 and the type 1.
  pl_Req->v_DwTimeslotOffset = static_cast<u8>(pp_Pdu[4] >> 1 & 7);
  pl_Req->v_TestModeType = static_cast<u8>(pp_Pdu[4] & 1);
  gmm43_01PmbP0(pl_Req, PROCESS_MAC, RAG_TEST_MODE_REQ);
}

void gmm49_01ForceToStandby(u8 vp_ForceToStandby) {
  if (InRegisteredService()) {
    // In these two states the value acts at once; elsewhere it is only stored.
    gmm41_08ForceToStandby(vp_ForceToStandby);
  } else {
    v_gmm_ForceToStandby = vp_ForceToStandby;
  }
}

void gmm49_02IdentityReq(const t_gmm_Decoded& rp_Msg) {
  gmm49_01ForceToStandby(rp_Msg.v_ForceToStandby);
  v_gmm_IdentityType = rp_Msg.v_IdentityType;
  gmm34_16SendLlmUnitDataIdentityResp();
}

void gmm49_03AuthCiphReq(const t_gmm_Decoded& rp_Msg) {
  gmm49_01ForceToStandby(rp_Msg.v_ForceToStandby);
  v_gmm_CipherAlgo = rp_Msg.v_CipherAlgo;
  v_gmm_ImeisvReq = rp_Msg.v_ImeisvReq;
  v_gmm_AcNumber = rp_Msg.v_AcNumber;
  if (rp_Msg.v_Flag_Rand != 0) std::memcpy(s_gmm_Rand, rp_Msg.a_Rand, sizeof s_gmm_Rand);
  if (rp_Msg.v_Flag_Cksn != 0) v_gmm_CiphKeySeqGprs = rp_Msg.v_Cksn;
  if (rp_Msg.v_Flag_Rand != 0) {
    // With a challenge the response has to wait for the SIM; gmm49_10 sends it. Without one there
    // is nothing to compute and the response goes out below, before the cipher assignment.
    gmm36_05SendMobiSapRunGsmAlgoReq(v_gmm_AcNumber);
    return;
  }
  gmm34_15SendLlmUnitDataAuthCiphResp(0, v_gmm_AcNumber);
  gmm34_04SendLlmAssignReq();
}

void gmm49_10AlgoCnf() {
  const t_sap_RunGsmAlgoCnf* pl_Cnf = AlgoCnf();
  // An answer to an earlier challenge is dropped, as its SRES and key would not fit the one now
  // stored.
  if (pl_Cnf == nullptr || pl_Cnf->v_ACRefNumber != v_gmm_AcNumber || pl_Cnf->v_GprsCKSN != v_gmm_CiphKeySeqGprs) {
    return;
  }
  std::memcpy(a_gmm_SresGprs, pl_Cnf->a_SimSres, sizeof a_gmm_SresGprs);
  std::memcpy(a_gmm_CiphKeyGprs, pl_Cnf->a_SimKc, sizeof a_gmm_CiphKeyGprs);
  if (v_mma_ChkStkRefreshStart == 0) gmm36_04SendMobiSapBinaryUpdateReq(GMM_SIM_KC);
  gmm34_15SendLlmUnitDataAuthCiphResp(1, v_gmm_AcNumber);
  if (v_gmm_CipherAlgo != 0) gmm34_04SendLlmAssignReq();
}

void gmm49_11AlgoErr() { gmm31_01SendCapiRegSimErrorInd(); }

const t_OperationDescriptor* gmm49_04AuthCiphRej(u32 vp_GdCode) {
  v_gmm_Initiator = 2;
  const bool vl_Bracket = StopForReject();
  v_gmm_CauseSelect = GMM_CLASS_INTERNAL;
  v_gmm_Cause = 1;
  gmm35_01SendRrGprsStateReq(GMM_IDLE);
  v_gmm_LaiForbidden = 1;
  v_gmm_CellIdentity = 0xFFFF;
  gmm45_02ResetLocData(GMM_GU3, 1, 1);
  gmm31_02SendCapiRegStateInd(GMM_REG_DETACHED, GMM_CAPI_GMM, 52);
  if (vl_Bracket) gmm35_05SendAttachEndReq();
  gmm37_01SendMmSmRelInd(1);
  // A running detach also has its bracket to close, but the analysis then follows without a pause.
  if (gmm_InState(s_gmm_DeregInitiated)) gmm35_05SendAttachEndReq();
  g_RejectGd = vp_GdCode;
  return vl_Bracket ? gmm41_10Pause(GMM_PAUSE_REJECT, AfterReject) : AfterReject();
}

void gmm49_05PtmsiReallocation(const t_gmm_Decoded& rp_Msg) {
  // A command for another area is dropped without a complete message, and neither the P-TMSI nor
  // its signature changes.
  if (!gmm44_10RaiEquality(&rp_Msg.s_Rai, &s_gmm_Rai)) return;
  const u8 vl_Fts = rp_Msg.v_ForceToStandby;
  v_gmm_ForceToStandby = vl_Fts;
  // Cleared first, so a command without a signature leaves none behind from the old P-TMSI.
  s_gmm_PtmsiSignature = s_gmm_PtmsiSignatureUnsignificant;
  if (rp_Msg.v_Flag_PtmsiSignature != 0) std::memcpy(s_gmm_PtmsiSignature.a_Sig, rp_Msg.a_PtmsiSignature, 3);
  // The local TLLI is derived from the P-TMSI, so it is announced again only if the P-TMSI
  // changed, and before the complete message goes out.
  if (std::memcmp(rp_Msg.a_Ptmsi, s_gmm_Ptmsi.a_Ptmsi, 5) != 0) {
    std::memcpy(s_gmm_Ptmsi.a_Ptmsi, rp_Msg.a_Ptmsi, 5);
    gmm46_AnnounceLocalTlli();
  }
  gmm34_13SendLlmUnitDataPtmsiReallocationCmpl();
  v_gmm_GprsUpdateStatus = GMM_GU1;
  if (v_mma_ChkStkRefreshStart == 0) gmm36_04SendMobiSapBinaryUpdateReq(GMM_SIM_LOCI);
  gmm41_08ForceToStandby(vl_Fts);
}

void gmm49_06RepeatedAttachAccept(const t_gmm_Decoded& rp_Msg) {
  // A repeated accept suggests that the network missed the complete message, so it is sent again
  // if one was due; the values in the accept are not stored a second time.
  const bool vl_Combined = gmm_InState(s_gmm_RegNormalService) && rp_Msg.v_AttachResult == 3 && rp_Msg.v_Flag_Tmsi != 0;
  if (vl_Combined || rp_Msg.v_Flag_Ptmsi != 0) {
    gmm34_08SendLlmUnitDataAttachCmpl();
  } else if (rp_Msg.v_Flag_T3314Value != 0) {
    gmm34_03SendLlmTriggerReq(2);
  }
}

void gmm49_07RepeatedUpdateAccept(const t_gmm_Decoded& rp_Msg) {
  const bool vl_Normal = gmm_InState(s_gmm_RegNormalService);
  const bool vl_List = rp_Msg.v_Flag_NpduNumberList != 0 && rp_Msg.a_NpduNumberList[0] != 0;
  if (vl_List || rp_Msg.v_Flag_Ptmsi != 0 || (vl_Normal && rp_Msg.v_Flag_Tmsi != 0)) {
    // Repeats the numbers last taken from SM; SM is not asked again.
    gmm34_09SendLlmUnitDataUpdateCmpl(a_gmm_NpduNumberList);
  } else if (rp_Msg.v_Flag_T3314Value != 0) {
    gmm34_03SendLlmTriggerReq(2);
  }
  if (vl_Normal) {
    gmm41_03StopTimer(T3330);
    v_gmm_T3330ExpiredCounter = 0;
  }
}

const t_OperationDescriptor* gmm49_08Paging(u32 vp_GdCode) {
  // An empty body gives 0, which counts as an unknown type below.
  const u8 vl_Type = gmm_BodyLength(p_gmm_InFsmMsgPtr) >= 1 ? gmm_Body(p_gmm_InFsmMsgPtr)[0] : u8{0};
  const bool vl_Normal = gmm_InState(s_gmm_RegNormalService);
  const bool vl_Answers = vl_Normal || gmm_InState(s_gmm_RegAttemptingToUpdateMm);
  if (vl_Answers) {
    gmm41_03StopTimer(T3314);
    if (vl_Normal) gmm41_03StopTimer(T3312);
  }
  // Paging by IMSI means the network has lost the P-TMSI, so this comes before the state test:
  // even states that do not answer a page detach.
  if (vl_Type == PAGED_IMSI) return gmm47_05ImplicitDetach();
  if (vl_Type != PAGED_PTMSI) {
    // Reported and ignored: the paging is the network's, not a fault here.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_GdCode | vl_Type);
    return nullptr;
  }
  if (!vl_Answers) return nullptr;
  // With a zero ready timer or forced standby the page is still answered, but without entering the
  // ready state.
  if (gmm41_ReadyTimerNotZero() && v_gmm_ForceToStandby == 0) {
    gmm41_01StartTimer(T3314);
    gmm35_01SendRrGprsStateReq(GMM_READY);
  }
  gmm34_03SendLlmTriggerReq(1);
  return nullptr;
}

// True means the message is used up. Only the authentication reject can set a next state.
bool gmm49_12Common(const t_gmm_Decoded& rp_Msg, u32 vp_GdCode, const t_OperationDescriptor** pp_Next) {
  *pp_Next = nullptr;
  switch (rp_Msg.v_MsgTyp) {
    case GMM_MT_IDENTITY_REQ: gmm49_02IdentityReq(rp_Msg); return true;
    case GMM_MT_AUTH_REQ: gmm49_03AuthCiphReq(rp_Msg); return true;
    case GMM_MT_AUTH_REJ: *pp_Next = gmm49_04AuthCiphRej(vp_GdCode); return true;
    default: return false;
  }
}

bool gmm49_13Receive(t_RtkObject* pp_Object, u32 vp_GdCode, bool vp_SmToSmr, t_gmm_Decoded* pp_Msg,
                     const t_OperationDescriptor** pp_Next) {
  gmm_Take(pp_Object);
  *pp_Next = nullptr;
  u8 vl_Result = 0;
  if (!gmm34_98ReceiveFrame(vp_GdCode, vp_SmToSmr, pp_Msg, &vl_Result)) return false;
  // The sense is turned round: true tells the caller that the message is still its own to handle,
  // false that it should return *pp_Next.
  return !gmm49_12Common(*pp_Msg, vp_GdCode, pp_Next);
}

bool gmm49_09TestMode(u32 vp_GdCode) {
  const u8* pl_L3 = nullptr;
  u16 vl_Length = 0;
  if (!gmm34_95TestFrame(&pl_L3, &vl_Length)) return false;
  if (vl_Length < 5) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_GdCode | GMM_DEC_SHORT);
  } else if (pl_L3[1] != TEST_MODE_COMMAND) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TEST_TYPE | pl_L3[1]);
  } else {
    gmm39_01SendMacRagTestModeReq(pl_L3, vl_Length);
  }
  // Released on each path, malformed frames included, and true is returned so the caller does not
  // read the frame as a GMM message.
  gmm34_97ReleaseFrame(false);
  return true;
}

// The algorithm's answers in every state that takes them.
#define GMM_ALGO(cnf, err)  \
  GMM_HANDLER(cnf) {        \
    gmm_Take(pp_Object);    \
    gmm49_10AlgoCnf();      \
    return nullptr;         \
  }                         \
  GMM_HANDLER(err) {        \
    gmm_Take(pp_Object);    \
    gmm49_11AlgoErr();      \
    return nullptr;         \
  }
#define GMM_ALGO_ERR(err) \
  GMM_HANDLER(err) {      \
    gmm_Take(pp_Object);  \
    gmm49_11AlgoErr();    \
    return nullptr;       \
  }
GMM_ALGO(gmm09_22MobiSapRunGsmAlgoCnf, gmm09_23MobiSapRunGsmAlgoErr)
GMM_ALGO(gmm11_16MobiSapRunGsmAlgoCnf, gmm11_17MobiSapRunGsmAlgoErr)
GMM_ALGO(gmm12_20MobiSapRunGsmAlgoCnf, gmm12_21MobiSapRunGsmAlgoErr)
GMM_ALGO(gmm13_18MobiSapRunGsmAlgoCnf, gmm13_19MobiSapRunGsmAlgoErr)
GMM_ALGO(gmm14_20MobiSapRunGsmAlgoCnf, gmm14_21MobiSapRunGsmAlgoErr)
GMM_ALGO(gmm20_19MobiSapRunGsmAlgoCnf, gmm20_20MobiSapRunGsmAlgoErr)
GMM_ALGO_ERR(gmm15_24MobiSapRunGsmAlgoErr)
GMM_ALGO_ERR(gmm16_17MobiSapRunGsmAlgoErr)
