// The trace copies of GMM's and LLC's frames in their primitives.
#include <cstring>

#include "gmm0int.h"
#include "lint.h"

namespace {
enum : u32 { GD_TRACE_LENGTH = 0xD32C0400, GD_TRACE_COPY = 0xD32C0500 };
enum : u8 { LLC_HEADER = 3 };
}  // namespace

u16 gmm44_04GetTraceLength(t_OperationType vp_OpType, u16 vp_Length) {
  if (!lint01_04Trace()) return 0;
  if (vp_OpType == LLM_UNITDATA_REQ) return static_cast<u16>(vp_Length + LLC_HEADER);
  if (vp_OpType == LLM_UNITDATA_IND) return vp_Length;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TRACE_LENGTH | (vp_OpType & 0xFF));
  return 0;
}

void gmm44_05Trace(t_OperationType vp_OpType, void* pp_Primitive, u16 vp_Length) {
  if (!lint01_04Trace() || vp_Length == 0) return;
  if (vp_OpType == LLM_UNITDATA_REQ) {
    auto* pl_Req = static_cast<t_llm_UnitDataReq*>(pp_Primitive);
    std::memcpy(pl_Req->v_FrameTrace, pl_Req->p_FramePtr + GMM_FRAME_LLC, vp_Length);
  } else if (vp_OpType == LLM_UNITDATA_IND) {
    // From the LLC header on, as many octets as the area reserved holds.
    auto* pl_Ind = static_cast<t_llm_UnitDataInd*>(pp_Primitive);
    const u16 vl_Back = pl_Ind->v_PDUOffset >= LLC_HEADER ? u16{LLC_HEADER} : pl_Ind->v_PDUOffset;
    std::memcpy(pl_Ind->v_FrameTrace, pl_Ind->p_FramePtr + pl_Ind->v_PDUOffset - vl_Back, vp_Length);
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TRACE_COPY | (vp_OpType & 0xFF));
  }
}
