// Session management's own declarations between its files: the router's
// tables, the entities' context records, the message coder and decoder.
#pragma once

#include <cstddef>

#include "gmm.h"
#include "sm.h"

#define SM_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)

enum : u8 {
  SM_NB_ENTITIES = 7, SM_NB_TI = 16, SM_NB_NSAPI = 16, SM_FIRST_NSAPI = 5, SM_LAST_NSAPI = 15,
  SM_NONE = 255, SM_IN_USE = 254, SM_PD = 10, SM_TI_FLAG = 8, SM_FRAME_HEADER = 15,
};
// Message types.
enum : u8 {
  SM_MT_ACT_REQ = 0x41, SM_MT_ACT_ACC = 0x42, SM_MT_ACT_REJ = 0x43, SM_MT_REQ_ACT = 0x44,
  SM_MT_REQ_ACT_REJ = 0x45, SM_MT_DEACT_REQ = 0x46, SM_MT_DEACT_ACC = 0x47, SM_MT_MOD_REQ = 0x48,
  SM_MT_MOD_ACC = 0x49, SM_MT_STATUS = 0x55,
};
// Decoder results.
enum : u8 {
  SM_DEC_OK = 0, SM_DEC_OPTIONAL = 250, SM_DEC_INVALID = 251, SM_DEC_UNKNOWN_TYPE = 252, SM_DEC_BAD_TI = 253,
  SM_DEC_DROP = 254, SM_DEC_SHORT = 255,
};
// SM causes used here.
enum : u8 {
  SM_CAUSE_RESOURCES = 26, SM_CAUSE_LLC_FAILURE = 25, SM_CAUSE_QOS = 37, SM_CAUSE_BAD_TI = 81,
  SM_CAUSE_MANDATORY = 96, SM_CAUSE_NO_TYPE = 97, SM_CAUSE_STATE = 98,
};
// Local causes ("A").
enum : u8 { SM_LOCAL_NO_ROOM = 0x02, SM_LOCAL_BUSY = 0x20, SM_LOCAL_GMM_6 = 0x23, SM_LOCAL_TIMEOUT = 0x26,
            SM_LOCAL_REL_3 = 0x30 };
// Originators and SNDCP states of a context.
enum : u8 { SM_ORIG_SM = 0, SM_ORIG_MS = 1, SM_ORIG_NET = 2, SM_SNDCP_WAIT = 3, SM_SNDCP_NONE = 4 };
// Timer durations in ticks of two TDMA frames.
enum : u32 { SM_T3380_TICKS = 3251, SM_T3380_RAU_TICKS = 55, SM_T3390_TICKS = 867, SM_TSNDCP_TICKS = 651 };
enum : u16 { SM_MAX_TRACED = 381 };

typedef struct st_sm_Context {
  t_MsgHeader* p_DeactivateMsg;  // held SM_DEACT_PDP_CTX_REQ
  t_MsgHeader* p_MsgToRepeat;    // held request, accept or modification
  t_PdpAddress s_PdpAddress;
  u8 v_Nsapi;
  u8 v_Ti;
  u8 v_TiFlag;
  u8 v_ActOriginator;
  u8 v_DeactOriginator;
  u8 v_ModifyOriginator;
  u8 v_DeactCause;
  u8 v_SndcpState;
  u8 v_EntityNumber;
  u8 v_T3380Counter;
  u8 v_T3390Counter;
  u8 v_ActRetryCounter;
} t_sm_Context;

extern t_sm_Context a_sm_EntityContextTable[SM_NB_ENTITIES];
extern u8 v_sm_PDPActReqDuringRAU;
extern u8 v_sm_StoredSmEntity;

extern u8 a_smr_TiTable[SM_NB_TI];
extern u8 a_smr_NsapiTable[SM_NB_NSAPI];
extern u8 a_smr_SmEntityTable[SM_NB_ENTITIES];
extern u8 v_smr_NbNsapiActive;
extern u8 v_smr_GmmAttach;
extern t_MsgHeader* p_smr_ActivateMsg;

// ---------------------------------------------------------------- coding

// Dotted text of vp_Length characters into vp_Length + 1 label octets.
void sm5_06EncodeApn(u8* pp_Out, u8 vp_Length, const u8* pp_Dotted);
// A coded APN element value of vp_Length octets (n + 1) into n characters.
void smr2_13DecodeApn(t_Apn* pp_Out, const u8* pp_Coded, u8 vp_Length);
// A new frame buffer holding the message, its descriptor filled; null when
// the type is not one SM sends, a field is longer than its record, or the
// pools are empty. *pp_Length := the message's length.
u8* sm5_02BuildSmPeerMsg(u16* pp_Length, u8 vp_TiValue, u8 vp_TiFlag, u8 vp_Type, u8 vp_Nsapi, u8 vp_LlcSapi,
                         u8 vp_Cause, const t_Qos* pp_Qos, const t_Apn* pp_Apn, const t_PdpAddress* pp_Pdp,
                         const t_Pco* pp_Pco);
void sm5_03UpdateDescriptor(u8* pp_Frame, u16 vp_Length, u8 vp_TiValue, u8 vp_TiFlag, u8 vp_Type);
// The frame to GMM in MMSM_UNITDATA_REQ, sent by (instance, process).
void sm5_07SendToGmm(u8* pp_Frame, u16 vp_Length, u8 vp_Process, u8 vp_Instance);

// Decodes a received message; *pp_Ti is flag << 3 | value as received.
u8 smr2_06DecodeSmPeerMsg(const u8* pp_Msg, u16 vp_Length, u8* pp_Ti, u8* pp_Type, u8* pp_LlcSapi,
                          u8* pp_RadioPriority, u8* pp_Cause, t_Qos* pp_Qos, t_Apn* pp_Apn, t_PdpAddress* pp_Pdp,
                          t_Pco* pp_Pco);
// Receive N-PDU number lists: the coded element (length octet first) into
// pairs (at most 11; the count), and back (the coded length; room for 18).
u8 smr2_03DecodeNpduList(const u8* pp_List, u8 vp_Room, u8 (*pp_Pairs)[2]);
u8 smr2_04CodeNpduList(u8* pp_List, const u8 (*pp_Pairs)[2], u8 vp_Count);

// ---------------------------------------------------------------- router tables

u8 smr2_01AllocateTiAndSmEntity(u8 vp_Nsapi, u8 vp_Ti);
u8 smr2_02GetEntityNumberFromTi(u8 vp_Ti);
u8 smr2_05GetEntityNumberFromNsapi(u8 vp_Nsapi);
bool smr2_08IsTiOk(u8 vp_Ti);
u8 smr2_09GetTiFromNsapi(u8 vp_Nsapi);
u8 smr2_10ChooseLlcSapiFromQos(const t_Qos* pp_Qos);
void smr2_07SmSendStatus(u8 vp_Cause, u8 vp_Ti);
// Index of the table for a received TI (flag inverted).
inline u8 smr_IndexOfReceived(u8 vp_Ti) {
  return static_cast<u8>((vp_Ti & 7) | ((vp_Ti & SM_TI_FLAG) ? 0 : SM_TI_FLAG));
}

// Timers of an entity, from any task.
void sm_StartTimer(u8 vp_Entity, t_OperationType vp_Timer, u32 vp_Ticks);
void sm_StopTimer(u8 vp_Entity, t_OperationType vp_Timer);

// A CAPI_SM record's length, header included, up to and with its last
// field (no trailing padding).
#define SM_CAPI_LENGTH(T, last) static_cast<u16>(offsetof(T, last) + sizeof(T::last))

// A message of vp_Body octets after the header, zeroed, its length set.
t_MsgHeader* sm_NewMsg(u16 vp_Body);
template <typename T>
T* sm_Body(t_MsgHeader* pp_Msg) {
  return reinterpret_cast<T*>(pp_Msg + 1);
}
// The received message's body when it holds vp_Need octets, else null.
const u8* sm_InBody(const t_RtkObject* pp_Object, u16 vp_Need);

void sm5_01InitContext(t_sm_Context* pp_Ctx);

// ---------------------------------------------------------------- handlers

SM_HANDLER(smr1_01OtherEvents);
SM_HANDLER(smr1_02GmmEstablishCnf);
SM_HANDLER(smr1_03GmmEstablishRej);
SM_HANDLER(smr1_04GmmSeqInd);
SM_HANDLER(smr1_05GmmRelInd);
SM_HANDLER(smr1_06GmmDataInd);
SM_HANDLER(smr1_07ForwardMsg);
SM_HANDLER(smr1_08CapiSmPdpActReq);
SM_HANDLER(smr1_09FreeNsapiTi);
SM_HANDLER(smr1_10SndcpSeqRsp);
SM_HANDLER(smr1_11SndcpStatusReq);

SM_HANDLER(sm1_01OtherEvents);
SM_HANDLER(sm1_02NetPdpCtxActReq);
SM_HANDLER(sm1_03PdpCtxActReq);
SM_HANDLER(sm1_04CapiSmPdpActErr);
SM_HANDLER(sm2_01OtherEvents);
SM_HANDLER(sm2_03PdpCtxActAcc);
SM_HANDLER(sm2_04PdpCtxActRej);
SM_HANDLER(sm2_05NetPdpCtxDeactReq);
SM_HANDLER(sm2_06PdpCtxDeactAcc);
SM_HANDLER(sm2_07StatusInd);
SM_HANDLER(sm2_08SndcpActRsp);
SM_HANDLER(sm2_09SndcpStatusReq);
SM_HANDLER(sm2_10DetachInd);
SM_HANDLER(sm2_11T3380Expired);
SM_HANDLER(sm2_12TimerSndcpExpired);
SM_HANDLER(sm2_13T3390Expired);
SM_HANDLER(sm3_01OtherEvents);
SM_HANDLER(sm3_03CapiSmPdpDeactRsp);
SM_HANDLER(sm3_04PdpCtxDeactAcc);
SM_HANDLER(sm3_05NetPdpCtxDeactReq);
SM_HANDLER(sm3_06SndcpRsp);
SM_HANDLER(sm3_07TimerSndcpExpired);
SM_HANDLER(sm3_08T3390Expired);
SM_HANDLER(sm3_09CapiSmPdpModRsp);
SM_HANDLER(sm4_01OtherEvents);
SM_HANDLER(sm4_03CapiSmPdpDeactRsp);
SM_HANDLER(sm4_04NetPdpCtxDeactReq);
SM_HANDLER(sm4_05PdpCtxModReq);
SM_HANDLER(sm4_06CapiSmPdpModRsp);
SM_HANDLER(sm4_07SndcpModRsp);
SM_HANDLER(sm4_08SndcpStatusReq);
SM_HANDLER(sm4_09TimerSndcpExpired);
