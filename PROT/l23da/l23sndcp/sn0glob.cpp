// SNDCP's records, start, messages to SM and LLC, NSAPI records.
#include <cstring>

#include "din3gd.h"
#include "dmm.h"
#include "sn0int.h"

// Keeps SNDCP's shared tables and the helpers that other SNDCP code uses to change them and to
// send messages. User descriptors and NSAPI records are indexed by NSAPI minus 5, SAPI records by
// the position sn_SapiIndex finds. sn0_01Init must run first, since it creates the process and
// sets the idle values. Messages to SM and LLC go through sn0_07Send, which builds the block and
// takes it back when sending fails. An NSAPI record is filled by sn0_08CreateNsapi and emptied by
// sn0_09DeleteNsapi, which also releases its queued memory.
t_sn_UserDesc a_sn_NsapiCompboxUserDesc[SN_NB_NSAPI];
t_sn_Nsapi a_sn_Nsapi[SN_NB_NSAPI];
t_sn_Sapi a_sn_Sapi[SN_NB_SAPI];
u8 v_sn_LatestNsapiIndex;

namespace {
t_ProcessIdentity Self() { return rtk_MakeIdentity(0, PROCESS_SN); }
}  // namespace

// The result indexes a_sn_Sapi and also serves as the LLC process instance. SN_NO_SAPI (255) lies
// outside the table, so check it before indexing.
u8 sn_SapiIndex(u8 vp_Sapi) {
  for (u8 i = 0; i < SN_NB_SAPI; ++i)
    if (a_sn_SapiValue[i] == vp_Sapi) return i;
  return SN_NO_SAPI;
}

void InitCompression() {}

void sn0_15InitSapi(t_sn_Sapi& s) {
  s = {};
  s.v_N201U = SN_N201U_DEFAULT;
  s.v_State = ADM;
  s.v_LastReqNsapi = SN_NO_NSAPI;
}

void sn0_01Init() {
  u8 vl_Instance = 0;
  if (Rtk05_3CreateProcessInstance(PROCESS_SN, &vl_Instance) != RTK_OK) {
    sn0_02Report(true, SN_GD(0, 1, 1));
    return;
  }
  for (t_sn_UserDesc& d : a_sn_NsapiCompboxUserDesc) d = {};
  // Plain clearing drops queue pointers without releasing them, which suits start only; a record
  // in use goes through sn0_09DeleteNsapi.
  for (t_sn_Nsapi& n : a_sn_Nsapi) n = {};
  for (t_sn_Sapi& s : a_sn_Sapi) sn0_15InitSapi(s);
  v_sn_LatestNsapiIndex = 0;
  InitCompression();
}

void sn0_02Report(bool vp_Blocking, u32 vp_Code) {
  din3_0GeneralDefense(vp_Blocking ? DIN_GD_BLOCKING : DIN_GD_NON_BLOCKING, vp_Code);
}

bool sn0_07Send(t_ProcessIdentity vp_To, t_OperationType vp_Op, const void* pp_Body, u16 vp_Lgth) {
  const u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Lgth);
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
  if (m == nullptr) {
    sn0_02Report(false, SN_GD(0, 7, 1));
    return false;
  }
  m->v_Length = vl_Length;
  if (vp_Lgth != 0) std::memcpy(m + 1, pp_Body, vp_Lgth);
  if (Rtk05_2SendMsgToProcess(Self(), vp_To, vp_Op, m) != RTK_OK) {
    // An unsent block still belongs to this function; after a successful send it must not be
    // touched.
    RtkReleaseMemory(m);
    return false;
  }
  return true;
}

void sn0_03SendToSm(t_OperationType vp_Op, u8 vp_Nsapi) {
  t_snsm_DeactInd b{vp_Nsapi};
  sn0_07Send(rtk_MakeIdentity(0, PROCESS_SMR), vp_Op, &b, sizeof b);
}

void sn0_04StatusReq(u16 vp_NsapiMask, u8 vp_CauseSelect, u8 vp_Cause) {
  t_snsm_StatusReq b{vp_NsapiMask, vp_CauseSelect, vp_Cause};
  sn0_07Send(rtk_MakeIdentity(0, PROCESS_SMR), SNSM_STATUS_REQ, &b, sizeof b);
}

void sn0_05XidTypeReq(u8 vp_Sapi, t_OperationType vp_Op, const u8* pp_L3, u8 vp_L3Lgth) {
  t_ll_XidReq b{};
  b.v_L3XIDLgth = vp_L3Lgth;
  u8 n = 0;
  if (vp_L3Lgth != LL_NO_L3XID && vp_L3Lgth != 0) {
    n = vp_L3Lgth <= LL_L3XID_MAX ? vp_L3Lgth : u8{LL_L3XID_MAX};
    std::memcpy(b.v_L3XID, pp_L3, n);
  }
  // Only the length byte and the used block bytes are sent: an empty block and LL_NO_L3XID both
  // give a body of 1 byte.
  sn0_07Send(rtk_MakeIdentity(sn_SapiIndex(vp_Sapi), PROCESS_LL), vp_Op, &b, static_cast<u16>(1 + n));
}

void sn0_06ReleaseReq(u8 vp_Sapi) {
  sn0_07Send(rtk_MakeIdentity(sn_SapiIndex(vp_Sapi), PROCESS_LL), LL_RELEASE_REQ, nullptr, 0);
}

void sn0_08CreateNsapi(u8 vp_Nsapi, u8 vp_Sapi, const t_Qos& rp_Qos, u8 vp_Rp) {
  t_sn_Nsapi& n = sn_Nsapi(vp_Nsapi);
  const t_sn_NsapiCompDesc& d = a_sn_NsapiCompboxUserDesc[vp_Nsapi - SN_FIRST_NSAPI].s_Desc;
  // This leaves the status at DEACTIVATED; the caller sets v_Status and v_Recovery afterwards.
  n = {};
  n.v_Exists = true;
  n.v_Sapi = vp_Sapi;
  n.s_Qos = rp_Qos;
  n.v_Rp = vp_Rp;
  n.v_ProcessUserEntity = d.v_Process;
  n.v_InstanceUserEntity = d.v_Instance;
  // Zero would read as a known last segment 0.
  n.s_RcvNpdu.v_ReassemblyLastReceiveSegment = 0xFF;
}

void sn0_10ReleaseQueue(t_sn_Nsapi& n) {
  for (t_sn_Npdu* q = n.p_TransmitQueue; q != nullptr;) {
    t_sn_Npdu* vl_Next = q->p_Next;
    dmm0_5ReleaseMemory(q->p_NpduData);
    RtkReleaseMemory(q);
    q = vl_Next;
  }
  // p_WaitingNpdu points into the same queue, so it must go too.
  n.p_TransmitQueue = n.p_TransmitQueueTail = n.p_WaitingNpdu = nullptr;
}

void sn0_11ResetReassembly(t_sn_Nsapi& n) {
  for (t_sn_Segment* g = n.s_RcvNpdu.p_SnPduQueue; g != nullptr;) {
    t_sn_Segment* vl_Next = g->p_Next;
    dmm0_5ReleaseMemory(g->p_Buffer);
    RtkReleaseMemory(g);
    g = vl_Next;
  }
  n.s_RcvNpdu = {};
  n.s_RcvNpdu.v_ReassemblyLastReceiveSegment = 0xFF;
  n.v_ReassemblyState = SN_RECEIVE_FIRST_SEGMENT;
}

void sn0_09DeleteNsapi(u8 vp_Nsapi) {
  // The check lets callers pass SN_NO_NSAPI or a free NSAPI. The SAPI's acknowledged count and
  // pending fields are left to the caller.
  if (!sn_Exists(vp_Nsapi)) return;
  t_sn_Nsapi& n = sn_Nsapi(vp_Nsapi);
  sn0_10ReleaseQueue(n);
  sn0_11ResetReassembly(n);
  n = {};
}

u16 sn0_12NsapisOf(u8 vp_Sapi, bool vp_AckOnly) {
  u16 m = 0;
  for (u8 i = 0; i < SN_NB_NSAPI; ++i) {
    const t_sn_Nsapi& n = a_sn_Nsapi[i];
    // NSAPI n is bit n, so NSAPIs 5 and 7 give 0x00A0.
    if (n.v_Exists && n.v_Sapi == vp_Sapi && (!vp_AckOnly || sn_IsAck(n))) m = static_cast<u16>(m | 1u << (i + SN_FIRST_NSAPI));
  }
  return m;
}

u8 sn0_13FirstAckNsapi(u8 vp_Sapi) {
  for (u8 i = 0; i < SN_NB_NSAPI; ++i) {
    const t_sn_Nsapi& n = a_sn_Nsapi[i];
    if (n.v_Exists && n.v_Sapi == vp_Sapi && sn_IsAck(n)) return static_cast<u8>(i + SN_FIRST_NSAPI);
  }
  return SN_NO_NSAPI;
}

void sn0_14RefreshQos(u8 vp_Sapi) {
  for (const t_sn_Nsapi& n : a_sn_Nsapi) {
    if (n.v_Exists && n.v_Sapi == vp_Sapi) {
      // One NSAPI decides for the SAPI; with none left, LLC is not called.
      ll01_24SetQualityOfService(vp_Sapi, n.v_Rp, n.s_Qos.v_PeakThroughput);
      return;
    }
  }
}

void sn3_03GetNbBytes(u8 vp_Nsapi, u32* pp_Received, u32* pp_Sent) {
  if (!sn_Exists(vp_Nsapi)) {
    *pp_Received = 0xFFFFFFFF;
    *pp_Sent = 0xFFFFFFFF;
    return;
  }
  *pp_Received = sn_Nsapi(vp_Nsapi).v_RxNbBytes;
  *pp_Sent = sn_Nsapi(vp_Nsapi).v_TxNbBytes;
}
