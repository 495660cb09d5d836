// The messages SM sends: coding, the frame buffer and its trace copy.
#include <cstddef>
#include <cstring>

#include "din3gd.h"
#include "lint.h"
#include "rtke.h"
#include "sm0int.h"

namespace {

// The two trace codes end in a zero octet, so the low octet of an operation can be added to them.
enum : u32 {
  GD_BUILD_TYPE = 0xD6050200u, GD_BUILD_FIELD = 0xD6050201u, GD_TRACE_COPY = 0xD6050400u,
  GD_TRACE_LENGTH = 0xD6050500u,
};
// The largest ACTIVATE PDP CONTEXT REQUEST: header, NSAPI, SAPI, QoS,
// address, APN and PCO elements.
constexpr u16 k_MaxMessage = 2 + 2 + 4 + 1 + 2 + 18 + 2 + 100 + 2 + 251;

// Writes four octets: the length 3, then the packed classes. Delay class 4 with reliability class
// 3 gives 0x23; peak 1 with precedence 2 gives 0x12. The masks keep an oversized value out of its
// neighbour's bits.
void PutQos(u8* pp_Out, const t_Qos& rp_Q) {
  pp_Out[0] = 3;
  pp_Out[1] = static_cast<u8>((rp_Q.v_DelayClass & 7) << 3 | (rp_Q.v_ReliabilityClass & 7));
  pp_Out[2] = static_cast<u8>((rp_Q.v_PeakThroughput & 0x0F) << 4 | (rp_Q.v_PrecedenceClass & 7));
  pp_Out[3] = static_cast<u8>(rp_Q.v_MeanThroughput & 0x1F);
}

}  // namespace

// Turns dots into label lengths: "a.bc" becomes 1, a, 2, b, c. The output is one octet longer than
// the input, since each dot's place is reused and only the first length is new. Even an empty name
// writes one octet.
void sm5_06EncodeApn(u8* pp_Out, u8 vp_Length, const u8* pp_Dotted) {
  u8 vl_Label = 0;  // where the current label's length goes
  pp_Out[0] = 0;
  for (u8 i = 0; i < vp_Length; ++i) {
    if (pp_Dotted[i] == '.') {
      vl_Label = static_cast<u8>(i + 1);
      pp_Out[vl_Label] = 0;
    } else {
      pp_Out[i + 1] = pp_Dotted[i];
      ++pp_Out[vl_Label];
    }
  }
}

// Fills the header in front of the message. The length is stored high octet first: 300 gives 0x01,
// 0x2C. It counts the message only, not this header.
void sm5_03UpdateDescriptor(u8* pp_Frame, u16 vp_Length, u8 vp_TiValue, u8 vp_TiFlag, u8 vp_Type) {
  std::memset(pp_Frame, 0, 4);
  pp_Frame[4] = static_cast<u8>(vp_Length >> 8);
  pp_Frame[5] = static_cast<u8>(vp_Length);
  pp_Frame[6] = 1;
  pp_Frame[7] = 0;
  pp_Frame[GMM_FRAME_OFFSET] = SM_FRAME_HEADER;
  // Flag and value share the low four bits: flag 1 with value 5 gives 0x0D. The message's first
  // octet holds the same four bits in its upper half.
  pp_Frame[GMM_FRAME_TI] = static_cast<u8>((vp_TiFlag & 1) << 3 | (vp_TiValue & 7));
  pp_Frame[GMM_FRAME_PD] = SM_PD;
  pp_Frame[GMM_FRAME_MT] = vp_Type;
  std::memset(pp_Frame + GMM_FRAME_LLC, 0, 3);
}

// Builds the message in a local buffer first, so the frame can be allocated at its exact size. On
// failure it returns nullptr with length 0 and leaves nothing to release; otherwise the caller
// owns the frame and passes it to sm5_07SendToGmm.
u8* sm5_02BuildSmPeerMsg(u16* pp_Length, u8 vp_TiValue, u8 vp_TiFlag, u8 vp_Type, u8 vp_Nsapi, u8 vp_LlcSapi,
                         u8 vp_Cause, const t_Qos* pp_Qos, const t_Apn* pp_Apn, const t_PdpAddress* pp_Pdp,
                         const t_Pco* pp_Pco) {
  *pp_Length = 0;
  u8 al_Msg[k_MaxMessage];
  u16 n = 0;
  al_Msg[n++] = static_cast<u8>((vp_TiFlag & 1) << 7 | (vp_TiValue & 7) << 4 | SM_PD);
  al_Msg[n++] = vp_Type;
  switch (vp_Type) {
    case SM_MT_ACT_REQ: {
      // Checked before anything is copied. An address length under 2 would wrap in the subtraction
      // below; exactly 2 means type octets without an address.
      if (pp_Qos == nullptr || pp_Pdp == nullptr || pp_Pdp->v_Length > 2 + sizeof pp_Pdp->a_AddressInfo ||
          pp_Pdp->v_Length < 2 || (pp_Apn != nullptr && pp_Apn->v_Length > sizeof pp_Apn->a_ApnValue) ||
          (pp_Pco != nullptr && pp_Pco->v_Length > sizeof pp_Pco->a_PcoValue)) {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BUILD_FIELD);
        return nullptr;
      }
      al_Msg[n++] = vp_Nsapi;
      al_Msg[n++] = vp_LlcSapi;
      PutQos(al_Msg + n, *pp_Qos);
      n += 4;
      al_Msg[n++] = pp_Pdp->v_Length;
      al_Msg[n++] = pp_Pdp->v_PdpTypeOrg & 0x0F;
      al_Msg[n++] = pp_Pdp->v_PdpAddressType;
      std::memcpy(al_Msg + n, pp_Pdp->a_AddressInfo, pp_Pdp->v_Length - 2u);
      n = static_cast<u16>(n + pp_Pdp->v_Length - 2);
      if (pp_Apn != nullptr && pp_Apn->v_Length != 0) {
        al_Msg[n++] = 0x28;
        // One more than the dotted length, as the encoded name has an extra leading octet: 4
        // characters give 5.
        al_Msg[n++] = static_cast<u8>(pp_Apn->v_Length + 1);
        sm5_06EncodeApn(al_Msg + n, pp_Apn->v_Length, pp_Apn->a_ApnValue);
        n = static_cast<u16>(n + pp_Apn->v_Length + 1);
      }
      if (pp_Pco != nullptr && pp_Pco->v_Length != 0) {
        al_Msg[n++] = 0x27;
        al_Msg[n++] = pp_Pco->v_Length;
        std::memcpy(al_Msg + n, pp_Pco->a_PcoValue, pp_Pco->v_Length);
        n = static_cast<u16>(n + pp_Pco->v_Length);
      }
      break;
    }
    case SM_MT_REQ_ACT_REJ:
    case SM_MT_DEACT_REQ:
    case SM_MT_STATUS: al_Msg[n++] = vp_Cause; break;
    case SM_MT_DEACT_ACC:
    case SM_MT_MOD_ACC: break;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_BUILD_TYPE); return nullptr;
  }
  // LLC writes its check sequence into the three octets behind the message.
  auto* pl_Frame = static_cast<u8*>(RtkGetMemory(static_cast<u16>(SM_FRAME_HEADER + n + 3)));
  if (pl_Frame == nullptr) return nullptr;
  sm5_03UpdateDescriptor(pl_Frame, n, vp_TiValue, vp_TiFlag, vp_Type);
  std::memcpy(pl_Frame + SM_FRAME_HEADER, al_Msg, n);
  *pp_Length = n;
  return pl_Frame;
}

// For a request the traced part includes the frame header, for an indication it is the message
// alone. With tracing off the result is 0, and sm5_07SendToGmm then skips the copy.
u16 sm5_05GetTraceLength(t_OperationType vp_Op, u16 vp_Length) {
  if (!lint01_04Trace()) return 0;
  if (vp_Op == MMSM_UNITDATA_REQ) return static_cast<u16>(vp_Length + SM_FRAME_HEADER);
  if (vp_Op == MMSM_UNITDATA_IND) return vp_Length;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TRACE_LENGTH | (vp_Op & 0xFF));
  return 0;
}

// Copies the frame behind the message's fields. p_SmPduPtr must be set before the call, and the
// block must have been allocated with the length from sm5_05GetTraceLength.
void sm5_04TraceSm(t_OperationType vp_Op, void* pp_Block, u16 vp_Length) {
  auto* pl_Msg = static_cast<t_MsgHeader*>(pp_Block);
  if (vp_Op == MMSM_UNITDATA_REQ) {
    if (vp_Length > SM_MAX_TRACED) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_TRACE_COPY);
      return;
    }
    auto* pl_Req = sm_Body<t_mmsm_UnitDataReq>(pl_Msg);
    const u16 vl_Copy = static_cast<u16>(vp_Length + SM_FRAME_HEADER);
    std::memcpy(pl_Req->v_FrameTrace, pl_Req->p_SmPduPtr, vl_Copy);
    // The length is set to end right after the copied octets.
    pl_Msg->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + offsetof(t_mmsm_UnitDataReq, v_FrameTrace) + vl_Copy);
  } else if (vp_Op == MMSM_UNITDATA_IND) {
    auto* pl_Ind = sm_Body<t_mmsm_UnitDataInd>(pl_Msg);
    std::memcpy(pl_Ind->v_FrameTrace, pl_Ind->p_SmPduPtr + pl_Ind->v_SmPduOffset, vp_Length);
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TRACE_COPY | (vp_Op & 0xFF));
  }
}

// Takes over the frame: it is released here if no message can be allocated, and otherwise goes
// along by pointer. Callers must not touch it afterwards.
void sm5_07SendToGmm(u8* pp_Frame, u16 vp_Length, u8 vp_Process, u8 vp_Instance) {
  const u16 vl_Trace = sm5_05GetTraceLength(MMSM_UNITDATA_REQ, vp_Length);
  // The size ends where v_FrameTrace begins, plus the trace, so without tracing no room is spent
  // on it.
  t_MsgHeader* pl_Msg = sm_NewMsg(static_cast<u16>(offsetof(t_mmsm_UnitDataReq, v_FrameTrace) + vl_Trace));
  if (pl_Msg == nullptr) {
    RtkReleaseMemory(pp_Frame);
    return;
  }
  auto* pl_Req = sm_Body<t_mmsm_UnitDataReq>(pl_Msg);
  pl_Req->p_SmPduPtr = pp_Frame;
  pl_Req->v_SmPduLength = vp_Length;
  if (vl_Trace != 0) sm5_04TraceSm(MMSM_UNITDATA_REQ, pl_Msg, vp_Length);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(vp_Instance, vp_Process), rtk_MakeIdentity(0, PROCESS_GMM),
                          MMSM_UNITDATA_REQ, pl_Msg);
}

// vp_Body is the size without the header. The memory is zeroed, so fields a caller leaves out read
// as 0; nullptr means that no memory was available.
t_MsgHeader* sm_NewMsg(u16 vp_Body) {
  const u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body);
  auto* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
  if (pl_Msg == nullptr) return nullptr;
  std::memset(pl_Msg, 0, vl_Length);
  pl_Msg->v_Length = vl_Length;
  return pl_Msg;
}

// Returns the octets behind the header if at least vp_Need of them are there. Other objects and
// short messages give nullptr without a report, so the caller has to handle that.
const u8* sm_InBody(const t_RtkObject* pp_Object, u16 vp_Need) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_Length < sizeof(t_MsgHeader) + vp_Need) return nullptr;
  return reinterpret_cast<const u8*>(pl_Msg + 1);
}
