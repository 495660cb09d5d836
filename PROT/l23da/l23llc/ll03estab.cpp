// Downlink frames of an entity, establishment and release of acknowledged
// operation, the UI service, and LLM's assignment, reset, suspension and
// flow control.
#include "din3gd.h"
#include "dmm.h"
#include "ll0int.h"

// A UI frame for RLC's unacknowledged mode is built in GRR_DATA_REQ's
// record, whose cause and PDU type stay 0 there.
static_assert(sizeof(t_rlu_GrrDataReq) == sizeof(t_rlu_GrrUnitDataReq) &&
              offsetof(t_rlu_GrrDataReq, v_PeakThPut) == offsetof(t_rlu_GrrUnitDataReq, v_PeakThPut) &&
              offsetof(t_rlu_GrrDataReq, v_FrameTrace) == offsetof(t_rlu_GrrUnitDataReq, v_FrameTrace));

namespace {

// SNDCP's layer-3 block in an establishment request or answer; false when
// malformed.
bool L3Of(const t_MsgHeader* m, const u8** pp_L3, u8* pp_Lgth) {
  // The length octet of the block must be there before it can be read.
  if (m->v_Length < sizeof(t_MsgHeader) + 1) return false;
  const auto* r = reinterpret_cast<const t_ll_EstablishReq*>(m + 1);
  *pp_L3 = nullptr;
  *pp_Lgth = r->v_L3XIDLgth;
  // No block leaves a null pointer; a block of length 0 gives a valid pointer and length 0.
  // ll03_02EstablishReq and ll03_03EstablishRsp rely on that difference.
  if (r->v_L3XIDLgth == LL_NO_L3XID) return true;
  // The stated length has to fit both the limit and the message itself. A length of 10 in a
  // message with 8 octets after the length octet is refused.
  if (r->v_L3XIDLgth > LL_L3XID_MAX || m->v_Length < sizeof(t_MsgHeader) + 1u + r->v_L3XIDLgth) return false;
  *pp_L3 = r->v_L3XID;
  return true;
}

// LL_ESTABLISH_IND and LL_ESTABLISH_CNF both travel in the body type of the XID confirmation. If
// no body can be had, nothing is sent and the caller goes on with its state change.
void ToSndcp(t_ll& c, t_OperationType vp_Op, u16 vp_N201U, const u8* pp_L3, u8 vp_L3Lgth) {
  auto* b = ll_NewBody<t_ll_XidCnf>();
  if (b == nullptr) return;
  ll00_19XidCnfBody(c, b, vp_N201U, pp_L3, vp_L3Lgth);
  ll00_07Send(c, b, PROCESS_SN, vp_Op);
}

// A negotiated N201-U that is not yet in force goes before the current one, so SNDCP learns the
// value that CommitPendingN201U will set.
u16 N201UForSndcp(const t_ll& c) {
  return c.v_NewN201UValue != LLC_XID_NO_PENDING ? c.v_NewN201UValue
                                                 : static_cast<u16>(ll_Param(c, LLC_XID_N201_U));
}

void CommitPendingN201U(t_ll& c) {
  // Without this test the marker for "nothing pending" would be stored as a length limit.
  if (c.v_NewN201UValue == LLC_XID_NO_PENDING) return;
  c.a_L2ParameterCurrentValue[LLC_XID_N201_U] = c.v_NewN201UValue;
  c.v_NewN201UValue = LLC_XID_NO_PENDING;
}

// Ends the entity's own command exchange, XID or SABM. It leaves v_SABMCmdType, v_XIDRspState and
// a pending N201-U alone; Ua still reads the command type and the pending value afterwards.
void Abandon(t_ll& c) {
  ll00_06StopTimer(c, LL_T200_EXP);
  ll00_14ReleaseStored(c);
  c.v_PollExchange = 0;
  c.v_XIDCmdState = LL_XID_IDLE;
  c.v_SABMCmdState = LL_SABM_IDLE;
}

// T201 also paces the polling of a busy peer (see ll04_06T201Exp), so it is stopped together with
// the end of the busy condition.
void RemoteReady(t_ll& c) {
  c.v_RemoteReceiverReady = true;
  ll00_06StopTimer(c, LL_T201_EXP);
}

// SABM with the given layer-3 block (none: own limits only).
bool SendSabm(t_ll& c, const u8* pp_L3, u8 vp_L3Lgth) {
  // Room for the layer-3 header of 2 octets, the longest layer-3 block and the entity's own
  // parameter block.
  u8 al_Field[2 + LL_L3XID_MAX + LLC_XID_BLOCK_MAX];
  const u16 n = ll02_05CommandField(c, al_Field, pp_L3, vp_L3Lgth);
  // Set before the frame goes out: ll04_13Completion starts T200 only if it finds LL_SABM_SEND
  // when RLC has finished with the frame.
  c.v_SABMCmdState = LL_SABM_SEND;
  if (!ll00_12SendUFrame(c, 0, llc01_UControl(LLC_U_SABM, 1), al_Field, n, true)) {
    c.v_SABMCmdState = LL_SABM_IDLE;
    return false;
  }
  return true;
}

// ll04_01Create releases what an earlier acknowledged operation left behind, so sequence numbers
// and overflow counters start again from 0.
const t_OperationDescriptor* EnterAbm(t_ll& c) {
  ll04_01Create(c);
  return s_ll_ABM;
}

// UA in LocalEstablish.
const t_OperationDescriptor* Ua(t_ll& c, const u8* f, u16 n, const t_llc_FrameDesc& d) {
  // Only a UA with the F bit set that meets an outstanding SABM is taken as its answer. Others are
  // reported to LLM and change nothing.
  if (!d.v_PF || c.v_SABMCmdState == LL_SABM_IDLE) {
    ll00_08StatusToLlm(c, LL_UNSOLICITED_UA);
    return nullptr;
  }
  RemoteReady(c);
  t_llc_Xid x;
  bool vl_Valid = false;
  // The parameter field lies between the two octets of address and control and the FCS.
  // ll03_01GrrDataInd lets no frame below 5 octets through, so with an FCS of 3 octets the length
  // cannot fall below 0.
  ll02_07Analyse(c, f + 2, static_cast<u16>(n - 2 - LLC_FCS_LGTH), false, false, &x, &vl_Valid);
  // The SABM stays outstanding here: Abandon has not run, so T200 and the command state are
  // untouched and only the flag records the bad answer.
  if (!vl_Valid) {
    c.v_InvalidXIDRsp = true;
    return nullptr;
  }
  const bool vl_L3 = x.v_L3Lgth != LLC_XID_NO_L3;
  // The answer must mirror the SABM: a layer-3 block if SNDCP asked for the establishment, none if
  // the entity re-established by itself.
  if (vl_L3 != (c.v_SABMCmdType == LL_SABM_L3_INITIATED)) {
    ll00_08StatusToLlm(c, LL_UNSOLICITED_UA);
    return nullptr;
  }
  ll02_06Apply(c, x);
  Abandon(c);
  c.v_InvalidXIDRsp = false;
  // After a re-establishment SNDCP has to agree first. The entity stays in LocalEstablish, and
  // since Abandon cleared v_PollExchange, ll03_03EstablishRsp accepts SNDCP's answer, commits
  // N201-U and enters ABM.
  if (c.v_SABMCmdType == LL_SABM_L2_INITIATED) {
    ToSndcp(c, LL_ESTABLISH_IND, N201UForSndcp(c), nullptr, LL_NO_L3XID);
    return nullptr;
  }
  // Must come before ll_Param is read for the confirmation, which otherwise would carry the old
  // N201-U.
  CommitPendingN201U(c);
  ToSndcp(c, LL_ESTABLISH_CNF, static_cast<u16>(ll_Param(c, LLC_XID_N201_U)), f + 2 + x.v_L3Offset, x.v_L3Lgth);
  return EnterAbm(c);
}

// SABM from the network in ADM, LocalEstablish or ABM.
const t_OperationDescriptor* Sabm(t_ll& c, const u8* f, u16 n, const t_OperationDescriptor* s) {
  t_llc_Xid x;
  bool vl_Valid = false;
  ll02_07Analyse(c, f + 2, static_cast<u16>(n - 2 - LLC_FCS_LGTH), true, false, &x, &vl_Valid);
  // A SABM whose parameters are not valid gets no UA and leaves the state as it is.
  if (!vl_Valid) return nullptr;
  const bool vl_L3 = x.v_L3Lgth != LLC_XID_NO_L3;
  // Two SABMs have crossed. The peer's one is followed only if it carries a layer-3 block and the
  // own one does not; in the other three combinations it is ignored and the entity keeps waiting
  // for its UA.
  if (s == s_ll_LocalEstablish && c.v_SABMCmdState != LL_SABM_IDLE &&
      (c.v_SABMCmdType == LL_SABM_L3_INITIATED || !vl_L3))
    return nullptr;  // the own SABM wins
  RemoteReady(c);
  Abandon(c);
  // An XID response still under way belongs to the operation that ends here, so its state is
  // cleared too.
  c.v_XIDRspState = LL_XID_RSP_IDLE;
  ll02_06Apply(c, x);
  // The UA goes out only after SNDCP has answered, when the received frame is already released.
  // The negotiated answer is therefore kept in the entity for ll03_03EstablishRsp.
  std::memcpy(c.a_L2XIDBlock, x.a_Answer, sizeof c.a_L2XIDBlock);
  c.v_L2XIDBlockLgth = x.v_AnswerLgth;
  if (!vl_L3) ll00_08StatusToLlm(c, LL_REESTABLISH);
  // From ABM, the frames of the old operation are still held at this point; EnterAbm releases them
  // through ll04_01Create once SNDCP has answered.
  ToSndcp(c, LL_ESTABLISH_IND, N201UForSndcp(c), vl_L3 ? f + 2 + x.v_L3Offset : nullptr, x.v_L3Lgth);
  return s_ll_RemoteEstablish;
}

// UI frame: deciphered, checked, duplicates dropped, delivered. True when
// the buffer went on.
bool UI(t_ll& c, u8* b, u8* f, u16 n, u8 vp_Offset, const t_llc_FrameDesc& d) {
  // While the own receiver is not ready, the frame is dropped before V(UR) or the overflow counter
  // can move. False leaves the buffer to the caller.
  if (!c.v_LocalReceiverReady) return false;
  u32 vl_FrameOc = 0, vl_StoredOc = 0;
  // Two counters come back: the one this frame was ciphered with, and the one to keep if the frame
  // proves good.
  llc03_01DownlinkOcUI(d.v_NU, c.v_VUR, c.v_OC_UI_Dn, &vl_FrameOc, &vl_StoredOc);
  // Deciphering needs both the E bit in the frame and an algorithm assigned to the current TLLI.
  const bool vl_Cipher = d.v_E && a_llm_TLLIContext[v_llm_TLLIIndex & 1].v_CipheringAlgo != LL_NO_ALGO;
  t_dsp_LLCParam sl_Param{};
  llc03_05FillRequest(&sl_Param, f, c.v_SAPIValue, llc03_04FcsBytes(!d.v_PM, n), 1, n, vl_Cipher, LLC_KIND_UI,
                      v_llm_IOV_UI, v_llm_TLLIIndex, LLC_UI_HEADER, d.v_NU, vl_FrameOc);
  // A frame that fails here must not touch v_OC_UI_Dn or V(UR), since its N(U) may itself be
  // damaged.
  if (!llc03_06Treat(&sl_Param)) return false;
  c.v_OC_UI_Dn = vl_StoredOc;
  // V(UR) and the receive record advance inside this call; a number already seen ends here and the
  // caller releases the buffer.
  if (!llc01_07AcceptUI(c.a_RcvUIBuffer, &c.v_VUR, d.v_NU)) return false;
  auto* pl_Ind = ll_NewBody<t_ll_UnitDataInd>();
  if (pl_Ind == nullptr) return false;
  pl_Ind->v_TLLI = a_llm_TLLIContext[v_llm_TLLIIndex & 1].v_TLLI;
  // The buffer is handed on without a copy. From the send on, it no longer belongs to this entity,
  // which the result true tells the caller.
  pl_Ind->p_FramePtr = b;
  // A frame of 106 octets with 3 octets of header and 3 of FCS gives an N-PDU of 100, starting 3
  // octets after the frame.
  pl_Ind->v_L3PDULgth = static_cast<u16>(n - LLC_FCS_LGTH - LLC_UI_HEADER);
  pl_Ind->v_PDUOffset = static_cast<u16>(vp_Offset + LLC_UI_HEADER);
  pl_Ind->v_SAPI = c.v_SAPIValue;
  ll00_07Send(c, pl_Ind, PROCESS_SN, LL_UNITDATA_IND);
  return true;
}

void Frmr(t_ll& c, const u8* f, u16 n, const t_llc_FrameDesc& d, u8 r, bool vp_Abm) {
  // One W bit names the reason for the rejection: undefined control field, information too long,
  // or, for the remaining codes, W1. W4 is added on top if the frame arrived in ABM.
  u8 w = 0;
  switch (r) {
    case LLC_UNDEFINED_CONTROL: w = LLC_W3; break;
    case LLC_I_TOO_LONG: w = LLC_W2; break;
    default: w = LLC_W1; break;
  }
  if (vp_Abm) w = static_cast<u8>(w | LLC_W4);
  const t_ll_AckMode* a = c.p_AckMode;
  u8 al_Field[10];
  // Outside acknowledged operation there is no V(S) or V(R), so 0 is reported for both.
  llc01_05FrmrField(al_Field, f, n, &d, a != nullptr ? a->v_VS : 0, a != nullptr ? a->v_VR : 0, w);
  ll00_12SendUFrame(c, 1, llc01_UControl(LLC_U_FRMR, 0), al_Field, sizeof al_Field, false);
  ll00_08StatusToLlm(c, LL_FRMR);
}

// A valid U frame other than UI and XID.
const t_OperationDescriptor* UFrame(t_ll& c, u8* f, u16 n, const t_llc_FrameDesc& d,
                                     const t_OperationDescriptor* s) {
  const bool vl_Local = s == s_ll_LocalEstablish, vl_Abm = s == s_ll_ABM, vl_Adm = s == s_ll_ADM;
  switch (d.v_Type) {
    case LL_SABM_FRAME:
      // SNDCP has not yet answered the first SABM. A second one is reported and dropped; the UA
      // that ll03_03EstablishRsp will send is still to come.
      if (s == s_ll_RemoteEstablish) {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(3, 1, 2));
        return nullptr;
      }
      return Sabm(c, f, n, s);
    case LL_UA_FRAME:
      if (vl_Local) return Ua(c, f, n, d);
      ll00_08StatusToLlm(c, LL_UNSOLICITED_UA);
      return nullptr;
    case LL_DM_FRAME:
      // The peer refuses the establishment. A DM without the F bit is no answer to the SABM and is
      // ignored in this state.
      if (vl_Local && d.v_PF) {
        Abandon(c);
        u8 vl_Cause = LL_DM_RCV;
        // A DISC that came in during the establishment turns the refusal into a normal release.
        // The flag is used up here so that it cannot colour a later one.
        if (c.v_DISCReceived) {
          vl_Cause = LL_NORMAL_RELEASE;
          c.v_DISCReceived = false;
        }
        ll00_09ReleaseInd(c, vl_Cause);
        ll04_00Drop(c);
        return s_ll_ADM;
      }
      // An unasked DM in ABM means the peer has left acknowledged operation, so the link is set up
      // again.
      if (vl_Abm && !d.v_PF) return ll03_16Reestablish(c);
      return nullptr;
    case LL_DISC_FRAME:
      if (vl_Adm) {
        // The F bit of the DM repeats the P bit of the DISC.
        ll00_12SendUFrame(c, 1, llc01_UControl(LLC_U_DM, d.v_PF), nullptr, 0, false);
      } else if (vl_Local) {
        ll00_06StopTimer(c, LL_T200_EXP);
        // The state stays LocalEstablish. The DISC is only remembered, to give the right cause
        // when the DM to the own SABM arrives.
        c.v_DISCReceived = true;
        ll00_12SendUFrame(c, 1, llc01_UControl(LLC_U_DM, 1), nullptr, 0, false);
      } else if (vl_Abm) {
        ll00_06StopTimer(c, LL_T200_EXP);
        ll00_09ReleaseInd(c, LL_NORMAL_RELEASE);
        ll00_12SendUFrame(c, 1, llc01_UControl(LLC_U_UA, 1), nullptr, 0, false);
        // Dropping the acknowledged mode releases the frames still waiting, and ADM may not hold
        // on to them.
        ll04_00Drop(c);
        return s_ll_ADM;
      } else {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(3, 1, 3));
      }
      return nullptr;
    case LL_FRMR_FRAME:
      // A received FRMR is only reported to LLM; the state does not change here.
      ll00_08StatusToLlm(c, LL_FRMR);
      return nullptr;
    default: return nullptr;
  }
}

}  // namespace

const t_OperationDescriptor* ll03_16Reestablish(t_ll& c) {
  // A running exchange is reported but does not hold this up; Abandon ends it next.
  if (c.v_PollExchange) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(3, 16, 1));
  Abandon(c);
  ll00_06StopTimer(c, LL_T201_EXP);
  ll00_06StopTimer(c, LL_WAIT_SNPDU_EXP);
  c.v_RetransmissionCounter = 0;
  c.v_PollExchange = 1;
  // Makes Ua expect an answer without a layer-3 block and tell SNDCP by LL_ESTABLISH_IND instead
  // of a confirmation.
  c.v_SABMCmdType = LL_SABM_L2_INITIATED;
  c.v_DISCReceived = false;
  ll00_08StatusToLlm(c, LL_REESTABLISH);
  if (!SendSabm(c, nullptr, LL_NO_L3XID)) c.v_PollExchange = 0;
  return s_ll_LocalEstablish;
}

const t_OperationDescriptor* ll03_01GrrDataInd(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_Length < sizeof(t_rld_GrrDataInd)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(3, 1, 1));
    return nullptr;
  }
  auto* pl_Ind = reinterpret_cast<t_rld_GrrDataInd*>(m);
  u8* b = rtk_U32ToPtr<u8>(pl_Ind->p_LlcFramePtr);
  if (b == nullptr) return nullptr;
  const u16 n = pl_Ind->v_PduLength;
  const u8 vl_Offset = pl_Ind->v_PduOffset;
  const bool vl_Unack = m->v_OperationType == GRR_UNITDATA_IND;
  // The state on arrival is read once, and the handlers below all judge the frame by it.
  const t_OperationDescriptor* s = ll00_18State(c);
  // The entries let nothing else through; the check stays for messages
  // from elsewhere.
  if (n < 5 || n > LLM_PDU_LENGTH_MAX || vl_Offset + n > LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET ||
      (b[vl_Offset] & 0x0F) != c.v_SAPIValue || s == s_ll_TLLIUnassigned || !llc03_07CheckTlli(pl_Ind->v_Tlli)) {
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  u8* f = b + vl_Offset;
  t_llc_FrameDesc d;
  // The current N201 limits are passed in, so a frame that is too long is found by its length
  // before any deciphering.
  const u8 r = llc01_03Classify(f, n, static_cast<u16>(ll_Param(c, LLC_XID_N201_I)),
                                static_cast<u16>(ll_Param(c, LLC_XID_N201_U)), &d);
  // RLC's unacknowledged mode may carry only valid UI and XID frames. Anything else is reported,
  // with no FRMR in return.
  if (vl_Unack && !(r == LLC_VALID && (d.v_Type == LL_UI_FRAME || d.v_Type == LL_XID_FRAME))) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(3, 1, 4));
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  const bool vl_Abm = s == s_ll_ABM;
  const t_OperationDescriptor* vl_Next = nullptr;
  if (r != LLC_VALID) {
    // Codes up to LLC_U_LENGTH are answered with FRMR. An undefined control field must pass the
    // FCS first, because a transmission error can produce one as well.
    if (r <= LLC_U_LENGTH && (r != LLC_UNDEFINED_CONTROL || ll00_16FcsRight(c, f, n))) {
      Frmr(c, f, n, d, r, vl_Abm);
      if (vl_Abm) vl_Next = ll03_16Reestablish(c);
    }
    dmm0_5ReleaseMemory(b);
    return vl_Next;
  }
  if (d.v_Type == LL_UI_FRAME) {
    if (!UI(c, b, f, n, vl_Offset, d)) dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  if (d.v_Type <= LL_SACK_FRAME) {  // I and S frames
    if (vl_Abm && c.p_AckMode != nullptr) return ll04_08IorS(c, m, f, n, d);
    // The peer still believes in acknowledged operation, and a DM tells it otherwise. In the other
    // states the frame is released without an answer.
    if (s == s_ll_ADM && ll00_16FcsRight(c, f, n))
      ll00_12SendUFrame(c, 1, llc01_UControl(LLC_U_DM, 0), nullptr, 0, false);
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  if (ll00_16FcsRight(c, f, n))
    vl_Next = d.v_Type == LL_XID_FRAME ? ll02_04XidFrame(c, f, n, d) : UFrame(c, f, n, d, s);
  // Released only after the handlers, which read the parameter field straight from this buffer.
  dmm0_5ReleaseMemory(b);
  return vl_Next;
}

const t_OperationDescriptor* ll03_02EstablishReq(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  const u8* pl_L3 = nullptr;
  u8 vl_L3Lgth = 0;
  // Returning the present state leaves the entity where it was.
  if (!L3Of(pp_Object->u_ReceivedObj.p_MessageAddress, &pl_L3, &vl_L3Lgth)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(3, 2, 1));
    return ll00_18State(c);
  }
  // An exchange of this entity runs: the request waits for nothing and is
  // dropped, the state is kept.
  if (c.v_PollExchange) return ll00_18State(c);
  if (c.v_SABMCmdState != LL_SABM_IDLE) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LL_GD(3, 2, 2));
    return ll00_18State(c);
  }
  c.v_XIDRspState = LL_XID_RSP_IDLE;
  // A value left from an earlier negotiation must not be committed by the answer to this one.
  c.v_NewN201UValue = LLC_XID_NO_PENDING;
  c.v_RetransmissionCounter = 0;
  c.v_DISCReceived = false;
  c.v_PollExchange = 1;
  // Ua then requires a layer-3 block in the answer and confirms to SNDCP with LL_ESTABLISH_CNF.
  c.v_SABMCmdType = LL_SABM_L3_INITIATED;
  // An empty layer-3 block when SNDCP gave none: the SABM is layer-3 initiated.
  if (!SendSabm(c, pl_L3 != nullptr ? pl_L3 : reinterpret_cast<const u8*>(""), pl_L3 != nullptr ? vl_L3Lgth : 0))
    c.v_PollExchange = 0;
  return s_ll_LocalEstablish;
}

// SNDCP's answer to LL_ESTABLISH_IND. In RemoteEstablish it releases the UA; after an own
// re-establishment the UA has already been received, so no frame is sent and only ABM is entered.
const t_OperationDescriptor* ll03_03EstablishRsp(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  const t_OperationDescriptor* s = ll00_18State(c);
  if (c.v_PollExchange) {  // LocalEstablish: the SABM is still unanswered
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(3, 3, 1));
    return s;
  }
  const u8* pl_L3 = nullptr;
  u8 vl_L3Lgth = LL_NO_L3XID;
  if (!L3Of(pp_Object->u_ReceivedObj.p_MessageAddress, &pl_L3, &vl_L3Lgth)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(3, 3, 2));
    // L3Of may have stored the bad length before it failed, so both values are set back. The
    // establishment goes on without a layer-3 block.
    pl_L3 = nullptr;
    vl_L3Lgth = LL_NO_L3XID;
  }
  if (s == s_ll_RemoteEstablish) {
    u8 al_Field[LLC_XID_BLOCK_MAX + 2 + LL_L3XID_MAX];
    // The marker for an empty answer is not a length and must not reach the memcpy.
    u16 n = c.v_L2XIDBlockLgth == LLC_XID_EMPTY_ANSWER ? 0 : c.v_L2XIDBlockLgth;
    if (n != 0) std::memcpy(al_Field, c.a_L2XIDBlock, n);
    if (pl_L3 != nullptr) {
      // The layer-3 block follows the parameters. With 6 octets of parameters its header starts at
      // octet 6, and n grows by the header and then by the block.
      n = static_cast<u16>(n + llc02_04PutL3Header(al_Field + n, vl_L3Lgth));
      if (vl_L3Lgth != 0) std::memcpy(al_Field + n, pl_L3, vl_L3Lgth);
      n = static_cast<u16>(n + vl_L3Lgth);
    }
    ll00_12SendUFrame(c, 1, llc01_UControl(LLC_U_UA, 1), al_Field, n, false);
  }
  // The new N201-U comes into force only now, with SNDCP's agreement.
  CommitPendingN201U(c);
  return EnterAbm(c);
}

// A local release: the stored frames and their timers go, and no frame is sent to the peer.
const t_OperationDescriptor* ll03_04ReleaseReq(t_RtkObject* pp_Object) {
  ll04_00Drop(ll_Ctx(pp_Object));
  return s_ll_ADM;
}

const t_OperationDescriptor* ll03_05UnitDataReq(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // Only the fields in front of v_FrameTrace are required of the request.
  if (m->v_Length < sizeof(t_MsgHeader) + offsetof(t_ll_UnitDataReq, v_FrameTrace)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(3, 5, 1));
    return nullptr;
  }
  const auto* r = reinterpret_cast<const t_ll_UnitDataReq*>(m + 1);
  u8* b = r->p_FramePtr;
  // The PDU with room for the UI header in front of it; no longer than
  // N201-U.
  if (b == nullptr || b[LLC_HEAD_OFFSET] < LLC_OWN_FRAME_OFFSET + LLC_UI_HEADER ||
      r->v_L3PDULgth > ll_Param(c, LLC_XID_N201_U) ||
      (r->v_RLCMode != LL_RLC_ACK_MODE && r->v_RLCMode != LL_RLC_UNACK_MODE)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(3, 5, 2));
    llc01_06ReleaseFrame(b);
    return nullptr;
  }
  // The header is written into the room in front of the PDU, so nothing is moved: a PDU at offset
  // 20 gives a frame at offset 17.
  const u8 vl_Offset = static_cast<u8>(b[LLC_HEAD_OFFSET] - LLC_UI_HEADER);
  // The 6 octets are 3 of UI header and 3 of FCS, so a PDU of 100 makes a frame of 106.
  const u16 n = static_cast<u16>(r->v_L3PDULgth + 6);
  u8* f = b + vl_Offset;
  const bool vl_Cipher = v_llm_CipherUIFrame != 0;
  const bool vl_Protected = r->v_ProtectedMode == LL_PROTECTED_UI;
  // ll01_16DataCnf later finds the frame through the offset stored in this head.
  llc01_01WriteHead(b, LLC_HEAD_KEEP, n, vl_Offset);
  f[0] = llc01_Address(0, c.v_SAPIValue);
  llc01_WriteUIControl(f + 1, c.v_VU, vl_Cipher, vl_Protected);
  t_dsp_LLCParam sl_Param{};
  llc03_05FillRequest(&sl_Param, f, c.v_SAPIValue, llc03_04FcsBytes(!vl_Protected, n), 0, n, vl_Cipher, LLC_KIND_UI,
                      v_llm_IOV_UI, 1, LLC_UI_HEADER, c.v_VU, c.v_OC_UI_Up);
  llc03_06Treat(&sl_Param);
  // Advanced only after the request above has used V(U) and its overflow counter. Frame 511 still
  // goes with the old counter; then V(U) becomes 0 and the counter rises by 512.
  c.v_VU = ll_Mod(c.v_VU + 1u);
  if (c.v_VU == 0) c.v_OC_UI_Up += 512;
  const t_OperationType vl_Op = r->v_RLCMode == LL_RLC_ACK_MODE ? GRR_DATA_REQ : GRR_UNITDATA_REQ;
  auto* q = rtk_NewMsg<t_rlu_GrrDataReq>();
  if (q == nullptr) {
    llc01_06ReleaseFrame(b);
    return nullptr;
  }
  q->p_LlcFramePtr = rtk_PtrToU32(b);
  q->v_PduLength = n;
  q->v_Sapi = c.v_SAPIValue;
  q->v_RadioPriority = r->v_RadioPriority;
  q->v_PeakThPut = r->v_PeakThPut;
  if (vl_Op == GRR_DATA_REQ) {
    q->v_EstabCause = RLU_CAUSE_USER_DATA;
    q->v_LlPduType = 1;
  }
  for (u8 i = 0; i < 3; ++i) q->v_FrameTrace[i] = f[i];
  // The frame is already numbered and treated, so it has to leave in this order later. It is
  // queued at the tail, and ll03_09ResumeReq sends from the head.
  if (c.v_Suspend) {
    auto* pl_Node = static_cast<t_ll_SuspendUnitDataReq*>(RtkGetMemory(sizeof(t_ll_SuspendUnitDataReq)));
    if (pl_Node == nullptr) {
      llc01_06ReleaseFrame(b);
      RtkReleaseMemory(q);
      return nullptr;
    }
    pl_Node->p_Next = nullptr;
    pl_Node->p_UnitDataReq = &q->s_Header;
    pl_Node->v_Op = vl_Op;
    if (c.p_SuspendUnitDataReqWr != nullptr)
      c.p_SuspendUnitDataReqWr->p_Next = pl_Node;
    else
      c.p_SuspendUnitDataReq = pl_Node;
    c.p_SuspendUnitDataReqWr = pl_Node;
    return nullptr;
  }
  // On failure the buffer and the message both still belong to this side and are released
  // separately.
  if (Rtk05_2SendMsgToProcess(ll_Self(c), rtk_MakeIdentity(0, PROCESS_RLU), vl_Op, &q->s_Header) != RTK_OK) {
    llc01_06ReleaseFrame(b);
    RtkReleaseMemory(q);
  }
  return nullptr;
}

const t_OperationDescriptor* ll03_06AssignReq(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const t_OperationDescriptor* s = ll00_18State(c);
  // A message without a body yields 0xFF instead of a read past its end.
  const u8 vl_Type = m->v_Length > sizeof(t_MsgHeader) ? *reinterpret_cast<const u8*>(m + 1) : u8{0xFF};
  if (vl_Type == LL_ASSIGNMENT) {
    // An assignment is accepted only from TLLIUnassigned; in another state it is reported and
    // nothing is reset.
    if (s != s_ll_TLLIUnassigned) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, LL_GD(3, 6, 1));
      return nullptr;
    }
    ll04_00Drop(c);
    ll00_04DiscardHeld(c);
    ll00_03UnackInit(c);
    ll00_06StopTimer(c, LL_T200_EXP);
    ll00_14ReleaseStored(c);
    c.v_PollExchange = 0;
    c.v_XIDCmdState = LL_XID_IDLE;
    c.v_SABMCmdState = LL_SABM_IDLE;
    c.v_XIDRspState = LL_XID_RSP_IDLE;
    c.v_InvalidXIDRsp = false;
    c.v_Suspend = false;
    return s_ll_ADM;
  }
  if (vl_Type == LL_UNASSIGNMENT) {
    ll04_00Drop(c);
    // Negotiated parameters end with the TLLI, so the defaults return and a pending N201-U is
    // forgotten.
    ll00_02Defaults(c, c.a_L2ParameterCurrentValue);
    c.v_NewN201UValue = LLC_XID_NO_PENDING;
    ll00_04DiscardHeld(c);
    ll00_06StopTimer(c, LL_T200_EXP);
    ll00_14ReleaseStored(c);
    c.v_PollExchange = 0;
    c.v_XIDCmdState = LL_XID_IDLE;
    c.v_SABMCmdState = LL_SABM_IDLE;
    return s_ll_TLLIUnassigned;
  }
  din3_0GeneralDefense(DIN_GD_BLOCKING, LL_GD(3, 6, 2));
  return nullptr;
}

const t_OperationDescriptor* ll03_07ResetReq(t_RtkObject* pp_Object) {
  ll00_15Reset(ll_Ctx(pp_Object), true);
  return s_ll_ADM;
}

const t_OperationDescriptor* ll03_08SuspendReq(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  if (c.v_Suspend) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LL_GD(3, 8, 1));
    return nullptr;
  }
  if (c.p_AckMode != nullptr && ll00_18State(c) == s_ll_ABM) ll04_09Suspend(c);
  c.v_Suspend = true;
  return nullptr;
}

const t_OperationDescriptor* ll03_09ResumeReq(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  if (!c.v_Suspend) return nullptr;
  // Cleared before ll04_11Resume runs, because ll04_24TransmitStoredIFrame sends nothing while it
  // is set.
  c.v_Suspend = false;
  while (c.p_SuspendUnitDataReq != nullptr) {
    t_ll_SuspendUnitDataReq* n = c.p_SuspendUnitDataReq;
    c.p_SuspendUnitDataReq = n->p_Next;
    if (Rtk05_2SendMsgToProcess(ll_Self(c), rtk_MakeIdentity(0, PROCESS_RLU), n->v_Op, n->p_UnitDataReq) != RTK_OK) {
      // Both request types keep the frame pointer at the same place, so this cast also serves a
      // queued GRR_UNITDATA_REQ.
      llc01_06ReleaseFrame(rtk_U32ToPtr<u8>(reinterpret_cast<t_rlu_GrrDataReq*>(n->p_UnitDataReq)->p_LlcFramePtr));
      RtkReleaseMemory(n->p_UnitDataReq);
    }
    RtkReleaseMemory(n);
  }
  // Otherwise the next suspension would link its first frame to a node already released.
  c.p_SuspendUnitDataReqWr = nullptr;
  if (c.p_AckMode != nullptr && ll00_18State(c) == s_ll_ABM) ll04_11Resume(c);
  return nullptr;
}

const t_OperationDescriptor* ll03_10SendRnrReq(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  // UI frames are now dropped on arrival and S frames go out as RNR. Only in ABM is the peer told
  // at once.
  c.v_LocalReceiverReady = false;
  if (c.p_AckMode != nullptr && ll00_18State(c) == s_ll_ABM) ll04_12LocalReceiver(c);
  return nullptr;
}

const t_OperationDescriptor* ll03_11SendRrReq(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  c.v_LocalReceiverReady = true;
  if (c.p_AckMode != nullptr && ll00_18State(c) == s_ll_ABM) ll04_12LocalReceiver(c);
  return nullptr;
}

const t_OperationDescriptor* ll03_12DataReqReleased(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // Also called by ll03_14Unexpected for LL_UNITDATA_REQ, so the frame pointer has to lie at the
  // same place in both requests.
  if (m->v_Length >= sizeof(t_MsgHeader) + sizeof(u8*))
    llc01_06ReleaseFrame(reinterpret_cast<const t_ll_DataReq*>(m + 1)->p_FramePtr);
  return nullptr;
}

const t_OperationDescriptor* ll03_13Ignored(t_RtkObject*) { return nullptr; }

const t_OperationDescriptor* ll03_15XidReqIgnored(t_RtkObject*) { return nullptr; }

// Any other operation: reported; a frame or N-PDU buffer it carries is
// released, so nothing leaks.
const t_OperationDescriptor* ll03_14Unexpected(t_RtkObject* pp_Object) {
  // Stays 0 in the report if the object is neither a message nor a timer.
  u16 vl_Op = 0;
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
    vl_Op = m->v_OperationType;
    switch (vl_Op) {
      case GRR_DATA_IND:
      case GRR_UNITDATA_IND: ll00_17ReleaseInd(m); break;
      case LL_DATA_REQ:
      case LL_UNITDATA_REQ: ll03_12DataReqReleased(pp_Object); break;
      default: break;
    }
  } else if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    // Cut to 16 bits so that it fits the low half of the report code.
    vl_Op = static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID);
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xD5FF0000u | vl_Op);
  return nullptr;
}
