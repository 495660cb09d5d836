// Downlink frames of SAPIs 1 and 7: TLLI check, classification, frame
// treatment, duplicate check, the network's XID commands and the answers.
#include "din3gd.h"
#include "dmm.h"
#include "llm0int.h"

namespace {

// FCS check without ciphering over the whole frame.
bool FcsRight(u8* f, u16 n, u8 vp_Sapi) {
  // The fifth argument is 1 for downlink, where the uplink builders pass 0. The span leaves out
  // the FCS itself: 17 octets for n = 20.
  t_dsp_LLCParam sl_Param{};
  llc03_05FillRequest(&sl_Param, f, vp_Sapi, llc03_04FcsBytes(false, n), 1, n, false, LLC_KIND_OTHER, 0, 0, 0, 0,
                      0);
  return llc03_06Treat(&sl_Param);
}

void Status(u8 vp_Status) {
  auto* pl_Ind = llm_NewBody<t_llm_StatusInd>();
  if (pl_Ind == nullptr) return;
  pl_Ind->v_LLMStatus = vp_Status;
  llm_Send(pl_Ind, llm_Self(), rtk_MakeIdentity(0, PROCESS_GMM), LLM_STATUS_IND);
}

// UI frame: deciphered and checked, then delivered unless a duplicate.
// True when the buffer went on.
bool UI(u8* b, u8* f, u16 n, u8 vp_Offset, u8 vp_Sapi, const t_llc_FrameDesc& d) {
  t_llm& c = llm_Ctx(vp_Sapi);
  u32 vl_FrameOc = 0, vl_StoredOc = 0;
  // Two counters come back: one for deciphering this frame, one to store for later frames. They
  // differ around the wrap: a late frame 500 with V(UR) 10 and counter 1000 is deciphered with
  // 488, while 1000 stays stored.
  llc03_01DownlinkOcUI(d.v_NU, c.v_VUR, c.v_OC_UI_Dn, &vl_FrameOc, &vl_StoredOc);
  // Deciphering needs both the E bit of the frame and an algorithm in the TLLI context that the
  // index selects.
  const bool vl_Cipher = d.v_E && a_llm_TLLIContext[v_llm_TLLIIndex].v_CipheringAlgo != LL_NO_ALGO;
  t_dsp_LLCParam sl_Param{};
  llc03_05FillRequest(&sl_Param, f, vp_Sapi, llc03_04FcsBytes(!d.v_PM, n), 1, n, vl_Cipher, LLC_KIND_UI,
                      v_llm_IOV_UI, v_llm_TLLIIndex, LLC_UI_HEADER, d.v_NU, vl_FrameOc);
  if (!llc03_06Treat(&sl_Param)) return false;
  // The counter is stored only after the FCS has held, so a damaged N(U) cannot shift it and spoil
  // the deciphering of later frames. The duplicate check comes after the FCS for the same reason.
  c.v_OC_UI_Dn = vl_StoredOc;
  if (!llm03_03AcceptUI(c, d.v_NU)) return false;
  auto* pl_Ind = llm_NewBody<t_llm_UnitDataInd>();
  if (pl_Ind == nullptr) return false;
  // The buffer itself goes up without a copy. From here the receiver owns it, and the true result
  // keeps the caller from releasing it.
  pl_Ind->p_FramePtr = b;
  pl_Ind->v_L3PDULgth = static_cast<u16>(n - LLC_FCS_LGTH - LLC_UI_HEADER);
  pl_Ind->v_PDUOffset = static_cast<u16>(vp_Offset + LLC_UI_HEADER);
  pl_Ind->v_Ciphering = vl_Cipher ? 0 : 1;
  llm_Send(pl_Ind, llm_Self(), rtk_MakeIdentity(0, vp_Sapi == 1 ? PROCESS_GMM : PROCESS_CMR), LLM_UNITDATA_IND);
  return true;
}

// A reset concerns all of LLC: the unacknowledged state of both SAPIs here and the four entities.
// The negotiated parameters are not touched; the caller sets those.
void ResetBoth() {
  llm00_03UnackInit(0);
  llm00_03UnackInit(1);
  llm00_05ToEachLle(LLE_RESET_REQ);
}

void Xid(u8* f, u16 n, u8 vp_Sapi, const t_llc_FrameDesc& d) {
  if (!FcsRight(f, n, vp_Sapi)) return;
  if (!d.v_CR) return;  // a response LLM never asked for
  t_llm& c = llm_Ctx(vp_Sapi);
  static const u32 ka_Zero[LLC_NB_L2_PARAM] = {};
  // These must stay equal to what llm00_02Defaults sets, because the analysis returns to them when
  // the command contains a reset.
  u32 al_Defaults[LLC_NB_L2_PARAM];
  std::memcpy(al_Defaults, ka_Zero, sizeof al_Defaults);
  al_Defaults[LLC_XID_T200] = a_llm_T200_DEFAULT[llm_Index(vp_Sapi)];
  al_Defaults[LLC_XID_N200] = 3;
  al_Defaults[LLC_XID_N201_U] = vp_Sapi == 1 ? 400 : 270;
  t_llc_Xid x{};
  x.v_Command = 1;
  x.v_XidFrame = 1;
  x.v_Sapi17 = 1;
  x.p_Defaults = al_Defaults;
  const u16 vl_Field = static_cast<u16>(n - 2 - LLC_FCS_LGTH);
  // The analysis works on its own copy in x, so a refused field leaves parameters, IOV-UI and
  // counters as they were.
  if (!llc02_01AnalyseXid(f + 2, vl_Field, c.a_L2ParameterCurrentValue, v_llm_IOV_UI, &x)) return;
  // Resetting comes before the answer is built and before new values are stored, so the answer
  // already belongs to the reset state.
  if (x.v_Reset) {
    ResetBoth();
    auto* pl_Ind = llm_NewBody<t_ll_ResetInd>();
    if (pl_Ind != nullptr) {
      pl_Ind->v_SAPI = vp_Sapi;
      llm_Send(pl_Ind, llm_Self(), rtk_MakeIdentity(0, PROCESS_SN), LL_RESET_IND);
    }
    c.v_PollExchange = 0;
    c.v_XIDCmdState = 0;
  }
  std::memcpy(c.a_L2ParameterCurrentValue, x.a_Work, sizeof x.a_Work);
  if (x.v_IovUINamed) v_llm_IOV_UI = x.v_IovUI;
  std::memcpy(c.a_L2XIDBlock, x.a_Answer, sizeof c.a_L2XIDBlock);
  c.v_L2XIDBlockLgth = x.v_AnswerLgth;
  c.v_PendingN201U = x.v_PendingN201U;
  // Length 0 means that nothing is to be answered. LLC_XID_EMPTY_ANSWER means that an answer is
  // due but has no parameters, as for a lone reset, and an XID response without information is
  // sent.
  if (c.v_L2XIDBlockLgth != 0) {
    const u8 vl_Info = c.v_L2XIDBlockLgth == LLC_XID_EMPTY_ANSWER ? 0 : c.v_L2XIDBlockLgth;
    llm02_04SendUFrame(vp_Sapi, 1, llc01_UControl(LLC_U_XID, 1), c.a_L2XIDBlock, vl_Info);
    c.v_XIDRspState = 1;
  }
  // A lower N201-U holds once the answer has gone.
  if (c.v_PendingN201U != LLC_XID_NO_PENDING) {
    c.a_L2ParameterCurrentValue[LLC_XID_N201_U] = c.v_PendingN201U;
    c.v_PendingN201U = LLC_XID_NO_PENDING;
  }
}

}  // namespace

bool llm03_03AcceptUI(t_llm& c, u16 vp_NU) { return llc01_07AcceptUI(c.a_RcvUIBuffer, &c.v_VUR, vp_NU); }

const t_OperationDescriptor* llm03_01GrrDataInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_Length < sizeof(t_rld_GrrDataInd)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(3, 1, 1));
    return nullptr;
  }
  const auto* pl_Ind = reinterpret_cast<const t_rld_GrrDataInd*>(m);
  u8* b = rtk_U32ToPtr<u8>(pl_Ind->p_LlcFramePtr);
  const u16 n = pl_Ind->v_PduLength;
  const u8 vl_Offset = pl_Ind->v_PduOffset;
  if (b == nullptr) return nullptr;
  u8* f = b + vl_Offset;
  const u8 vl_Sapi = f[0] & 0x0F;
  // The entries let nothing else through; the check stays for messages
  // from elsewhere.
  if (n < 5 || n > LLM_PDU_LENGTH_MAX || vl_Offset + n > LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET ||
      (vl_Sapi != 1 && vl_Sapi != 7) || !llc03_07CheckTlli(pl_Ind->v_Tlli)) {
    dmm0_5ReleaseMemory(b);
    return nullptr;
  }
  t_llm& c = llm_Ctx(vl_Sapi);
  t_llc_FrameDesc d;
  // N201-I is given as 0 because these SAPIs have no acknowledged mode; N201-U is the value
  // currently negotiated.
  const u8 r = llc01_03Classify(f, n, 0, static_cast<u16>(c.a_L2ParameterCurrentValue[LLC_XID_N201_U]), &d);
  // Tracks who owns the buffer: it turns true only when UI() has passed the frame on, and in every
  // other case the buffer is released at the end.
  bool vl_Kept = false;
  if (r == LLC_VALID) {
    switch (d.v_Type) {
      case LL_UI_FRAME: vl_Kept = UI(b, f, n, vl_Offset, vl_Sapi, d); break;
      case LL_DM_FRAME: FcsRight(f, n, vl_Sapi); break;
      // There is no connection to release on these SAPIs, so the answer is DM, with F copied from
      // the P bit received.
      case LL_DISC_FRAME:
        if (FcsRight(f, n, vl_Sapi)) llm02_04SendUFrame(vl_Sapi, 1, llc01_UControl(LLC_U_DM, d.v_PF), nullptr, 0);
        break;
      case LL_SABM_FRAME:
        if (FcsRight(f, n, vl_Sapi)) llm02_04SendUFrame(vl_Sapi, 1, llc01_UControl(LLC_U_DM, 1), nullptr, 0);
        break;
      case LL_UA_FRAME:
        if (FcsRight(f, n, vl_Sapi)) Status(LL_UNSOLICITED_UA);
        break;
      case LL_FRMR_FRAME:
        if (FcsRight(f, n, vl_Sapi)) Status(LL_FRMR);
        break;
      case LL_XID_FRAME: Xid(f, n, vl_Sapi, d); break;
      default:  // I and S frames: no acknowledged mode on these SAPIs
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(3, 1, 2));
        break;
    }
  } else if (r <= LLC_U_LENGTH) {
    if (r != LLC_UNDEFINED_CONTROL || FcsRight(f, n, vl_Sapi)) {
      u8 al_Field[10];
      // V(S) and V(R) are reported as 0, since no acknowledged state exists here. W3 is set only
      // for an undefined control field; length faults leave the W bits at 0.
      llc01_05FrmrField(al_Field, f, n, &d, 0, 0, r == LLC_UNDEFINED_CONTROL ? LLC_W3 : 0);
      llm02_04SendUFrame(vl_Sapi, 1, llc01_UControl(LLC_U_FRMR, 0), al_Field, sizeof al_Field);
      Status(LL_FRMR);
    }
  }
  if (!vl_Kept) dmm0_5ReleaseMemory(b);
  return nullptr;
}
