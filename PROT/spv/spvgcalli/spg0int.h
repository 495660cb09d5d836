// GPRS call supervisor: what its files share.
#pragma once

#include "spvgcalli.h"

enum : u8 { SPG_MODULE = 0xE4, SPG_STEP = 41, SPG_STATE_FREE = 1, SPG_STATE_ACTIVATING = 2, SPG_STATE_ACTIVE = 3,
            SPG_NONE = 255 };
enum : u16 { SPG_BLOCK_FDN_CHECK = 0x0F5B };

typedef struct st_spg_Nsapi_Context {
  u8 v_Process;
  u8 v_Instance;
  u8 v_NsapiState;
  t_spg_GprsBearerProfile* p_BearerProfile;
  t_spg_Qos s_QosMin;
} t_spg_Nsapi_Context;

extern t_spg_Nsapi_Context a_NsapiList[SPG_NB_NSAPI];
extern u8 v_Nb_PdpContextActivated;
extern u8 v_spg_AbortingNsapi[1 + SPG_NB_NSAPI];  // count, then the NSAPIs
extern u8 v_Cause, v_CauseSelect;
extern t_spg_Qos s_Qos, s_Qos_Modified;
extern u8 v_spg_MemorizedNsapi;
extern bool v_spg_CheckAbandoned;
extern u8 v_spg_CurrentNsapi;  // the NSAPI of the deactivation or modification running

extern const t_OperationDescriptor a_spg_Idle[], a_spg_WaitPdPCheckRestriction[], a_spg_WaitPdPActivateReq[],
    a_spg_WaitPdPDeactivateInd[], a_spg_WaitPdPDeactivateReq[], a_spg_WaitPdPModification[];

// Every NSAPI free, the lists and kept values cleared.
void spg_Reset();
// The entry of an NSAPI (null outside 5..15).
t_spg_Nsapi_Context* spg_Entry(u8 vp_Nsapi);
// 0 outside 5..15, else the entry's state.
u8 spg1_110CheckNSapi(u8 vp_Nsapi);
inline bool spg_InUse(u8 vp_Nsapi) {
  const u8 s = spg1_110CheckNSapi(vp_Nsapi);
  return s == SPG_STATE_ACTIVATING || s == SPG_STATE_ACTIVE;
}
void spg1_075DeallocateNsapi(u8 vp_Nsapi);
// Keeps a copy of a requested profile for its NSAPI.
t_spg_GprsBearerProfile* spg_KeepProfile(u8 vp_Nsapi, const t_spg_GprsBearerProfile& rp_Profile);
// The aborting list: add (when absent), remove, 1-based position or 0.
void spg_AbortAdd(u8 vp_Nsapi);
void spg_AbortRemove(u8 vp_Nsapi);
u8 spg_AbortFind(u8 vp_Nsapi);

t_MsgHeader* spg_Msg(const t_RtkObject* pp_Object);
void spg_Gd(u8 vp_Level, u8 vp_Function, u8 vp_Site);
// A message to a process, its body after the kernel header.
void spg_Send(u8 vp_Process, u8 vp_Instance, t_OperationType vp_Op, const void* pp_Body, u16 vp_Length);
template <typename T>
void spg_SendBody(u8 vp_Process, u8 vp_Instance, t_OperationType vp_Op, const T& rp_Msg) {
  spg_Send(vp_Process, vp_Instance, vp_Op, reinterpret_cast<const u8*>(&rp_Msg) + sizeof(t_MsgHeader),
           sizeof(T) - sizeof(t_MsgHeader));
}
// To the owner of an NSAPI.
void spg_ActivateErr(u8 vp_Process, u8 vp_Instance, u8 vp_Select, u8 vp_Cause);
void spg_DeactivateErr(u8 vp_Process, u8 vp_Instance);
void spg_SmNsapiCause(t_OperationType vp_Op, u8 vp_Nsapi, u8 vp_Select, u8 vp_Cause);
void spg_SmNsapi(t_OperationType vp_Op, u8 vp_Nsapi);

#define SPG_HANDLER(name) const t_OperationDescriptor* name([[maybe_unused]] t_RtkObject* pp_Object)
#define SPG_HANDLERS(X)                                                                                           \
  X(spg1_000StartInitReq) X(spg1_001UnexpectedEvent) X(spg1_005PdpActivateReq) X(spg1_006PdpActivateReqBusy)     \
  X(spg1_010CheckRestrictionCnf) X(spg1_011CheckRestrictionErr) X(spg1_012DeactivateDuringCheck)                 \
  X(spg1_015SmPdpActCnf) X(spg1_016SmPdpActRej) X(spg1_017SmPdpDeactCnf) X(spg1_030SmPdpDeactivateInd)           \
  X(spg1_031SmPdpDeactCompleteInd) X(spg1_035PdpDeactivateReq) X(spg1_036PdpDeactivateReqAbortive)               \
  X(spg1_040SmPdpActInd) X(spg1_045SmRelInd) X(spg1_050SmPdpModInd) X(spg1_051SmPdpModCompleteInd)               \
  X(spg1_052SmPdpDeactCnfOnModification) X(spg1_060DisconnectInd)
#define SPG_DECLARE_HANDLER(name) SPG_HANDLER(name);
SPG_HANDLERS(SPG_DECLARE_HANDLER)
#undef SPG_DECLARE_HANDLER
