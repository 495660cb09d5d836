// The calls RLC makes into LLC management, in RLC's task: delivery of
// downlink frames and completion of uplink frames.
#include "din3gd.h"
#include "dmm.h"
#include "gmm.h"
#include "llm0int.h"

namespace {

// Checks a delivered frame; the SAPI, or 0 when the buffer was released.
u8 Checked(u8* pp_Buffer, u16 vp_Length, u8 vp_Offset) {
  if (pp_Buffer == nullptr) return 0;
  // A frame cut by RLC comes with length maximum + 1 and is dropped here,
  // before anything reads past the buffer.
  if (vp_Length < 5 || vp_Length > LLM_PDU_LENGTH_MAX ||
      vp_Offset + vp_Length > LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET || !llc01_04AddressValid(pp_Buffer[vp_Offset])) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(1, 1, 1));
    dmm0_5ReleaseMemory(pp_Buffer);
    return 0;
  }
  return pp_Buffer[vp_Offset] & 0x0F;
}

void Deliver(t_OperationType vp_Op, u32 vp_Tlli, u8* pp_Buffer, u16 vp_Length, u8 vp_Offset, t_ProcessIdentity vp_To) {
  auto* pl_Ind = rtk_NewMsg<t_rld_GrrDataInd>();
  if (pl_Ind == nullptr) {
    dmm0_5ReleaseMemory(pp_Buffer);
    return;
  }
  pl_Ind->v_Tlli = vp_Tlli;
  pl_Ind->p_LlcFramePtr = rtk_PtrToU32(pp_Buffer);
  pl_Ind->v_PduLength = vp_Length;
  pl_Ind->v_PduOffset = vp_Offset;
  for (u8 i = 0; i < sizeof pl_Ind->v_FrameTrace; ++i) pl_Ind->v_FrameTrace[i] = pp_Buffer[vp_Offset + i];
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_RLD), vp_To, vp_Op, &pl_Ind->s_Header) != RTK_OK) {
    RtkReleaseMemory(pl_Ind);
    dmm0_5ReleaseMemory(pp_Buffer);
  }
}

t_ProcessIdentity Entity(u8 vp_Sapi) { return rtk_MakeIdentity(a_llm_SAPIToInstance[vp_Sapi], PROCESS_LL); }

}  // namespace

void llm01_01DataInd(u32 vp_TLLI, u8* pp_FramePtr, u16 vp_LLPDULgth, u8 vp_PDUOffset) {
  gmm41_05ReStartT3314IfRunning();
  const u8 vl_Sapi = Checked(pp_FramePtr, vp_LLPDULgth, vp_PDUOffset);
  if (vl_Sapi == 0) return;
  const t_ProcessIdentity vl_To = vl_Sapi == 1 || vl_Sapi == 7 ? llm_Self() : Entity(vl_Sapi);
  Deliver(GRR_DATA_IND, vp_TLLI, pp_FramePtr, vp_LLPDULgth, vp_PDUOffset, vl_To);
}

void llm01_02UnitDataInd(u32 vp_TLLI, u8* pp_FramePtr, u16 vp_LLPDULgth, u8 vp_PDUOffset) {
  gmm41_05ReStartT3314IfRunning();
  const u8 vl_Sapi = Checked(pp_FramePtr, vp_LLPDULgth, vp_PDUOffset);
  if (vl_Sapi == 0) return;
  if (vl_Sapi == 1 || vl_Sapi == 7) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LLM_GD(1, 2, 1));
    dmm0_5ReleaseMemory(pp_FramePtr);
    return;
  }
  Deliver(GRR_UNITDATA_IND, vp_TLLI, pp_FramePtr, vp_LLPDULgth, vp_PDUOffset, Entity(vl_Sapi));
}

// The completions run in RLC's task, which may have taken the processor
// while LLC's task waits for the DSP: what they change is changed inside a
// kernel region.
bool llm01_03DataCnf(u8* pp_FrameBuffer) {
  if (pp_FrameBuffer == nullptr) return true;
  const u8* f = pp_FrameBuffer + pp_FrameBuffer[LLC_HEAD_OFFSET];
  const u8 vl_Sapi = f[0] & 0x0F;
  const bool vl_UI = (f[1] & 0xE0) == 0xC0;
  bool vl_Release = true;
  RtkEnterRegion();
  if (vl_Sapi == 1 && vl_UI) {
    gmm41_06StartGMMrequestTimer(pp_FrameBuffer[LLC_HEAD_TI], pp_FrameBuffer[LLC_HEAD_PD],
                                 pp_FrameBuffer[LLC_HEAD_MT], 0);
    vl_Release = false;
  } else if (vl_Sapi == 1 || vl_Sapi == 7) {
    gmm41_05ReStartT3314IfRunning();
  } else if (vl_Sapi < sizeof a_llm_SAPIToInstance && a_llm_SAPIToInstance[vl_Sapi] != 0xFF) {
    gmm41_05ReStartT3314IfRunning();
    vl_Release = ll01_16DataCnf(pp_FrameBuffer);
  }
  RtkLeaveRegion();
  return vl_Release;
}

void llm01_27FlushBufferCnf(u8* pp_FrameBuffer) {
  if (pp_FrameBuffer == nullptr) return;
  const u8* f = pp_FrameBuffer + pp_FrameBuffer[LLC_HEAD_OFFSET];
  const u8 vl_Sapi = f[0] & 0x0F;
  if (vl_Sapi == 1 && (f[1] & 0xE0) == 0xC0) {
    RtkEnterRegion();
    gmm41_06StartGMMrequestTimer(pp_FrameBuffer[LLC_HEAD_TI], pp_FrameBuffer[LLC_HEAD_PD],
                                 pp_FrameBuffer[LLC_HEAD_MT], 1);
    RtkLeaveRegion();
  } else if (vl_Sapi < sizeof a_llm_SAPIToInstance && a_llm_SAPIToInstance[vl_Sapi] != 0xFF) {
    RtkEnterRegion();
    ll01_16DataCnf(pp_FrameBuffer);
    RtkLeaveRegion();
  }
}
