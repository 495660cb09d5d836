// XID exchange: SNDCP's XID requests and answers, the network's XID
// commands and responses, and the repetition of commands on T200.
#include "din3gd.h"
#include "ll0int.h"

namespace {

// SNDCP's request body: the layer-3 block, or false when malformed.
bool L3Of(const t_MsgHeader* m, const u8** pp_L3, u8* pp_Lgth) {
  // The length octet must be inside the message before it can be read.
  if (m->v_Length < sizeof(t_MsgHeader) + 1) return false;
  const auto* r = reinterpret_cast<const t_ll_XidReq*>(m + 1);
  const u8 n = r->v_L3XIDLgth;
  if (n == LL_NO_L3XID) {
    *pp_L3 = nullptr;
    *pp_Lgth = LL_NO_L3XID;
    return true;
  }
  // The claimed length is checked against both the limit and the octets received: a block of 4
  // needs the header plus 5 octets. On failure the outputs keep the caller's values.
  if (n > LL_L3XID_MAX || m->v_Length < sizeof(t_MsgHeader) + 1u + n) return false;
  *pp_L3 = r->v_L3XID;
  *pp_Lgth = n;
  return true;
}

// Serves both as confirmation and as indication, since the two share one body; vp_Op tells which.
// Without memory SNDCP is told nothing.
void XidCnf(t_ll& c, t_OperationType vp_Op, u16 vp_N201U, const u8* pp_L3, u8 vp_L3Lgth) {
  auto* b = ll_NewBody<t_ll_XidCnf>();
  if (b == nullptr) return;
  ll00_19XidCnfBody(c, b, vp_N201U, pp_L3, vp_L3Lgth);
  ll00_07Send(c, b, PROCESS_SN, vp_Op);
}

// SNDCP is shown the new N201-U while it is still pending, before CommitPendingN201U makes it
// current.
u16 N201UForSndcp(const t_ll& c) {
  return c.v_NewN201UValue != LLC_XID_NO_PENDING ? c.v_NewN201UValue
                                                 : static_cast<u16>(ll_Param(c, LLC_XID_N201_U));
}

void CommitPendingN201U(t_ll& c) {
  if (c.v_NewN201UValue == LLC_XID_NO_PENDING) return;
  c.a_L2ParameterCurrentValue[LLC_XID_N201_U] = c.v_NewN201UValue;
  c.v_NewN201UValue = LLC_XID_NO_PENDING;
}

// XID response F = 1: the answer block, then a layer-3 block.
void SendResponse(t_ll& c, const u8* pp_L3, u8 vp_L3Lgth) {
  u8 al_Field[LLC_XID_BLOCK_MAX + 2 + LL_L3XID_MAX];
  // Two special lengths must be kept apart: LLC_XID_EMPTY_ANSWER sends a response with no layer-2
  // block, whereas 0 means there is no layer-2 answer, and callers with no layer-3 block then send
  // nothing.
  u16 n = c.v_L2XIDBlockLgth == LLC_XID_EMPTY_ANSWER ? 0 : c.v_L2XIDBlockLgth;
  if (n != 0) std::memcpy(al_Field, c.a_L2XIDBlock, n);
  if (pp_L3 != nullptr && vp_L3Lgth != LL_NO_L3XID) {
    n = static_cast<u16>(n + llc02_04PutL3Header(al_Field + n, vp_L3Lgth));
    if (vp_L3Lgth != 0) std::memcpy(al_Field + n, pp_L3, vp_L3Lgth);
    n = static_cast<u16>(n + vp_L3Lgth);
  }
  // The response is not stored, as T200 repeats commands only. The state moves on only if the
  // frame could be built.
  if (ll00_12SendUFrame(c, 1, llc01_UControl(LLC_U_XID, 1), al_Field, n, false))
    c.v_XIDRspState = LL_XID_RSP_SEND;
}

// v_InvalidXIDRsp is left for the caller to clear, because the T200 expiry still needs it to
// choose the release cause.
void EndExchange(t_ll& c) {
  ll00_06StopTimer(c, LL_T200_EXP);
  ll00_14ReleaseStored(c);
  c.v_PollExchange = 0;
  c.v_XIDCmdState = LL_XID_IDLE;
}

}  // namespace

// Only analyses: the context is const and the result stays in x until ll02_06Apply, so an invalid
// field changes no parameter.
void ll02_07Analyse(const t_ll& c, const u8* pp_Field, u16 vp_Length, bool vp_Command, bool vp_XidFrame,
                    t_llc_Xid* x, bool* pp_Valid) {
  // Static because x keeps a pointer to it after the return. The next call overwrites it, so a
  // result must be used before another analysis.
  static u32 al_Defaults[LLC_NB_L2_PARAM];
  ll00_02Defaults(c, al_Defaults);
  *x = {};
  x->v_Command = vp_Command;
  x->v_XidFrame = vp_XidFrame;
  x->v_Abm = c.p_AckMode != nullptr;
  x->p_Defaults = al_Defaults;
  *pp_Valid = llc02_01AnalyseXid(pp_Field, vp_Length, c.a_L2ParameterCurrentValue, v_llm_IOV_UI, x);
}

// The new N201-U is held apart as pending, to be committed once the exchange is complete.
// v_llm_IOV_UI is not part of the entity's context, so a change there reaches beyond this entity.
void ll02_06Apply(t_ll& c, const t_llc_Xid& x) {
  std::memcpy(c.a_L2ParameterCurrentValue, x.a_Work, sizeof x.a_Work);
  if (x.v_IovUINamed) v_llm_IOV_UI = x.v_IovUI;
  c.v_NewN201UValue = x.v_PendingN201U;
  c.v_NewN201UorI = x.v_N201Changed != 0;
}

// The layer-3 block comes first and the proposed limits follow; SendResponse uses the opposite
// order. The output needs room for both, and 0 means there is nothing to send.
u16 ll02_05CommandField(const t_ll& c, u8* pp_Out, const u8* pp_L3, u8 vp_L3Lgth) {
  u16 n = 0;
  if (pp_L3 != nullptr && vp_L3Lgth != LL_NO_L3XID) {
    n = llc02_04PutL3Header(pp_Out, vp_L3Lgth);
    if (vp_L3Lgth != 0) std::memcpy(pp_Out + n, pp_L3, vp_L3Lgth);
    n = static_cast<u16>(n + vp_L3Lgth);
  }
  u8 al_Limits[LLC_XID_BLOCK_MAX];
  u8 vl_Lgth = 0;
  llc02_03ProposeLimits(c.a_L2ParameterCurrentValue, al_Limits, &vl_Lgth);
  std::memcpy(pp_Out + n, al_Limits, vl_Lgth);
  return static_cast<u16>(n + vl_Lgth);
}

const t_OperationDescriptor* ll02_01XidReq(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* pl_L3 = nullptr;
  u8 vl_L3Lgth = LL_NO_L3XID;
  if (!L3Of(m, &pl_L3, &vl_L3Lgth)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(2, 1, 1));
    return nullptr;
  }
  // One exchange at a time: a request during another one is dropped without a confirmation.
  if (c.v_PollExchange) return nullptr;
  // A command state other than idle with no exchange open contradicts the flag just tested, hence
  // the blocking report.
  if (c.v_XIDCmdState != LL_XID_IDLE) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, LL_GD(2, 1, 2));
    return nullptr;
  }
  c.v_PollExchange = 1;
  c.v_NewN201UValue = LLC_XID_NO_PENDING;
  c.v_RetransmissionCounter = 0;
  // Remembered so that ll02_04XidFrame can tell whether a response belongs to this command.
  c.v_XIDCmdType = vl_L3Lgth == LL_NO_L3XID ? LL_XID_L2_INITIATED : LL_XID_L3_INITIATED;
  u8 al_Field[2 + LL_L3XID_MAX + LLC_XID_BLOCK_MAX];
  const u16 n = ll02_05CommandField(c, al_Field, pl_L3, vl_L3Lgth);
  // With no layer-3 block and no limits to propose, no frame is needed: SNDCP gets its
  // confirmation at once with the current N201-U.
  if (n == 0) {
    c.v_PollExchange = 0;
    XidCnf(c, LL_XID_CNF, static_cast<u16>(ll_Param(c, LLC_XID_N201_U)), nullptr, LL_NO_L3XID);
    return nullptr;
  }
  c.v_XIDCmdState = LL_XID_SEND;
  // Without a buffer nothing is stored or sent, so the state and the flag are taken back and a
  // later request can start afresh.
  if (!ll00_12SendUFrame(c, 0, llc01_UControl(LLC_U_XID, 1), al_Field, n, true)) {
    c.v_XIDCmdState = LL_XID_IDLE;
    c.v_PollExchange = 0;
  }
  return nullptr;
}

const t_OperationDescriptor* ll02_02XidRsp(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // SNDCP may answer after the network's exchange was overtaken: reported,
  // nothing sent.
  if (c.v_XIDRspState != LL_XID_RSP_WAIT) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(2, 2, 1));
    return nullptr;
  }
  const u8* pl_L3 = nullptr;
  u8 vl_L3Lgth = LL_NO_L3XID;
  // A malformed answer still produces a response, only without a layer-3 block, so that the
  // network's command does not stay unanswered.
  if (!L3Of(m, &pl_L3, &vl_L3Lgth)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(2, 2, 2));
    pl_L3 = nullptr;
    vl_L3Lgth = LL_NO_L3XID;
  }
  SendResponse(c, pl_L3, vl_L3Lgth);
  // The pending N201-U becomes current only after the response has been handed over.
  CommitPendingN201U(c);
  return nullptr;
}

const t_OperationDescriptor* ll02_03T200Exp(t_RtkObject* pp_Object) {
  t_ll& c = ll_Ctx(pp_Object);
  // The timer is one-shot and has run out, so the mark is cleared before any path can restart or
  // stop it.
  c.s_T200Timer.v_Pending = false;
  const t_OperationDescriptor* s = ll00_18State(c);
  if (s == s_ll_LocalEstablish) {
    if (c.v_SABMCmdState != LL_SABM_WAIT) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(2, 3, 1));
      return nullptr;
    }
    // With N200 at its default of 3 and the counter starting at 0, three expiries repeat the
    // command and the fourth gives up, so it is sent four times in all.
    if (c.v_RetransmissionCounter < ll_Param(c, LLC_XID_N200)) {
      ++c.v_RetransmissionCounter;
      c.v_SABMCmdState = LL_SABM_SEND;
      ll00_13ResendStored(c);
      return nullptr;
    }
    ll00_14ReleaseStored(c);
    c.v_PollExchange = 0;
    c.v_SABMCmdState = LL_SABM_IDLE;
    ll00_08StatusToLlm(c, LL_NO_RSP_TO_SABM);
    // The cause must be read before the flag is cleared: it separates a peer that answered wrongly
    // from one that did not answer.
    ll00_09ReleaseInd(c, c.v_InvalidXIDRsp ? LL_INVALID_XID_RSP : LL_NO_PEER_RSP);
    c.v_InvalidXIDRsp = false;
    ll04_00Drop(c);
    return s_ll_ADM;
  }
  if (c.v_XIDCmdState != LL_XID_WAIT) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(2, 3, 2));
    return nullptr;
  }
  if (c.v_RetransmissionCounter < ll_Param(c, LLC_XID_N200)) {
    ++c.v_RetransmissionCounter;
    c.v_XIDCmdState = LL_XID_SEND;
    ll00_13ResendStored(c);
    return nullptr;
  }
  // Ends the exchange first, so the entity is idle again whichever state it was in. In ABM the
  // link is then released and the entity falls back to ADM; otherwise SNDCP only gets a status
  // with the same cause.
  EndExchange(c);
  ll00_08StatusToLlm(c, LL_NO_RSP_TO_XID);
  const u8 vl_Cause = c.v_InvalidXIDRsp ? LL_INVALID_XID_RSP : LL_NO_PEER_RSP;
  c.v_InvalidXIDRsp = false;
  if (s == s_ll_ABM) {
    ll00_09ReleaseInd(c, vl_Cause);
    ll04_00Drop(c);
    return s_ll_ADM;
  }
  auto* b = ll_NewBody<t_ll_StatusInd>();
  if (b != nullptr) {
    b->v_SAPI = c.v_SAPIValue;
    b->v_LLStatus = vl_Cause;
    ll00_07Send(c, b, PROCESS_SN, LL_STATUS_IND);
  }
  return nullptr;
}

const t_OperationDescriptor* ll02_04XidFrame(t_ll& c, const u8* f, u16 n, const t_llc_FrameDesc& d) {
  const t_OperationDescriptor* s = ll00_18State(c);
  if (s == s_ll_RemoteEstablish) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(2, 4, 1));
    return nullptr;
  }
  const bool vl_Command = d.v_CR != 0;
  t_llc_Xid x;
  bool vl_Valid = false;
  // The field lies between the two octets of address and control and the FCS, so n must cover at
  // least those.
  const u16 vl_Field = static_cast<u16>(n - 2 - LLC_FCS_LGTH);
  ll02_07Analyse(c, f + 2, vl_Field, vl_Command, true, &x, &vl_Valid);
  // While the entity's own establishment is under way, only a valid field that carries a reset
  // gets through.
  if (s == s_ll_LocalEstablish && !(vl_Valid && x.v_Reset)) return nullptr;
  const u8* pl_L3 = x.v_L3Lgth != LLC_XID_NO_L3 ? f + 2 + x.v_L3Offset : nullptr;
  if (vl_Command) {
    if (!vl_Valid) return nullptr;
    if (x.v_Reset) {
      // The reset comes before the response, since it sets the response state to idle and
      // SendResponse then moves it on. Passing false leaves the parameters to the next call, which
      // installs those worked out from the frame.
      ll00_15Reset(c, false);
      ll02_06Apply(c, x);
      CommitPendingN201U(c);
      if (pl_L3 != nullptr) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(2, 4, 2));
      rtk_SendMsg(ll_Self(c), rtk_MakeIdentity(0, PROCESS_LLM), LLE_RESET_IND);
      auto* r = ll_NewBody<t_ll_ResetInd>();
      if (r != nullptr) {
        r->v_SAPI = c.v_SAPIValue;
        ll00_07Send(c, r, PROCESS_SN, LL_RESET_IND);
      }
      std::memcpy(c.a_L2XIDBlock, x.a_Answer, sizeof c.a_L2XIDBlock);
      c.v_L2XIDBlockLgth = x.v_AnswerLgth;
      // The answer was copied into the context first because SendResponse reads it from there. A
      // layer-3 block beside a reset is reported but not passed on.
      if (c.v_L2XIDBlockLgth != 0) SendResponse(c, nullptr, LL_NO_L3XID);
      return s_ll_ADM;
    }
    // While the own command runs, a command with a layer-3 block still goes
    // to SNDCP and is answered: only SNDCP can answer it, and a network that
    // sends it beside the activation's accept never repeats it. The own
    // command keeps waiting for its response; other commands are ignored.
    if (c.v_XIDCmdState != LL_XID_IDLE && pl_L3 == nullptr) {
      if (c.v_XIDCmdType == LL_XID_L2_INITIATED) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(2, 4, 3));
      return nullptr;
    }
    if (c.v_XIDRspState == LL_XID_RSP_WAIT) return nullptr;  // SNDCP still answers the previous one
    ll02_06Apply(c, x);
    // Kept in the context because the response may only go out later, when SNDCP answers through
    // ll02_02XidRsp.
    std::memcpy(c.a_L2XIDBlock, x.a_Answer, sizeof c.a_L2XIDBlock);
    c.v_L2XIDBlockLgth = x.v_AnswerLgth;
    if (pl_L3 != nullptr) {
      c.v_XIDRspState = LL_XID_RSP_WAIT;
      XidCnf(c, LL_XID_IND, N201UForSndcp(c), pl_L3, x.v_L3Lgth);
      return nullptr;
    }
    // SNDCP is told of any changed N201, but only a pending N201-U makes the response wait for its
    // answer. A change of N201-I alone is indicated and answered straight away.
    if (c.v_NewN201UorI) XidCnf(c, LL_XID_IND, N201UForSndcp(c), nullptr, LL_NO_L3XID);
    if (c.v_NewN201UValue != LLC_XID_NO_PENDING) {
      c.v_XIDRspState = LL_XID_RSP_WAIT;
      return nullptr;
    }
    if (c.v_L2XIDBlockLgth != 0) SendResponse(c, nullptr, LL_NO_L3XID);
    return nullptr;
  }
  // A response.
  if (!vl_Valid) {
    // Only noted: T200 keeps running and the command is repeated. The flag matters if the
    // repetitions run out, when it selects the cause.
    c.v_InvalidXIDRsp = true;
    return nullptr;
  }
  if (c.v_XIDCmdState == LL_XID_IDLE) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LL_GD(2, 4, 4));
    return nullptr;
  }
  // A command that carried a layer-3 block needs a response with one, and a command without it a
  // response without.
  const bool vl_Matching = (c.v_XIDCmdType == LL_XID_L3_INITIATED) == (pl_L3 != nullptr);
  if (!vl_Matching) return nullptr;  // not applied; T200 goes on
  ll02_06Apply(c, x);
  EndExchange(c);
  // Must precede the confirmation, which reads the current N201-U rather than the pending one.
  CommitPendingN201U(c);
  XidCnf(c, LL_XID_CNF, static_cast<u16>(ll_Param(c, LLC_XID_N201_U)), pl_L3, x.v_L3Lgth);
  c.v_InvalidXIDRsp = false;
  return nullptr;
}
