// Session management: the SM router SMR (26, one instance), the SM entities
// (27, one per PDP context, 7 instances) and the GPRS SMS stub (25). Here:
// the functions GMM and the network supervisor call in their own tasks,
// SM's trace of its frames, the CAPI_SM records of the GPRS call
// supervisor, the primitives between SMR and SM, and SNDCP's SNSM ones.
#pragma once

#include "rtkproc.h"

extern const t_OperationDescriptor s_gsms_Idle[];
extern const t_OperationDescriptor s_smr_Idle[];
extern const t_OperationDescriptor s_sm_Idle[];
extern const t_OperationDescriptor s_sm_ActPen[];
extern const t_OperationDescriptor s_sm_Act[];
extern const t_OperationDescriptor s_sm_DeactPen[];

// Start of task 9: the router's instance; the 7 entities, each bound to its
// context record; the GPRS SMS stub does nothing.
void smr0_01InitProcess();
void sm0_01InitProcess();
void gsms0_00Init();

// An SM frame was sent, flushed or dropped: octets 9 to 11 of its buffer.
void smr2_12DataCnf(u8 vp_Ti, u8 vp_Pd, u8 vp_Mt);
// Holds an activation request during a routing-area update: true when held.
bool smr2_16StoreSmEntity(u8 vp_Ti, u8 vp_Pd, u8 vp_Mt);
void smr2_17SetPdpActReqRau();
bool smr2_18IsSetPdpActReqRau();
// The held request is sent again soon (end of the update).
void smr2_15RestartT3380(u8 vp_Ti);

// 1 when at least one PDP context is active, else 0.
u8 smr2_11IsPdpCtxActive();

// Trace octets to reserve in an MMSM_UNITDATA_REQ or _IND, and their copy.
u16 sm5_05GetTraceLength(t_OperationType vp_Op, u16 vp_Length);
void sm5_04TraceSm(t_OperationType vp_Op, void* pp_Block, u16 vp_Length);

// ---------------------------------------------------------------- CAPI_SM

// The session-management interface with the GPRS call supervisor: fixed
// records after the kernel header (not CAPI parameter lists).
enum : t_OperationType {
  CAPI_SM_PDP_ACT_REQ = 0x1A00, CAPI_SM_PDP_ACT_CNF = 0x1A01, CAPI_SM_PDP_ACT_ERR = 0x1A02,
  CAPI_SM_PDP_ACT_IND = 0x1A03, CAPI_SM_PDP_ACT_REJ = 0x1A05, CAPI_SM_PDP_DEACT_REQ = 0x1A08,
  CAPI_SM_PDP_DEACT_CNF = 0x1A09, CAPI_SM_PDP_DEACT_IND = 0x1A0B, CAPI_SM_PDP_DEACT_RSP = 0x1A0C,
  CAPI_SM_PDP_MOD_IND = 0x1A13, CAPI_SM_PDP_MOD_RSP = 0x1A14, CAPI_SM_PDP_MOD_COMPLETE_IND = 0x1A1B,
  CAPI_SM_PDP_DEACT_COMPLETE_IND = 0x1A23, CAPI_SM_REL_IND = 0x1A2B,
  CAPI_SM_LAST_PDP_DEACT_IND = 0x1A33,  // to the network supervisor, header only
};
// Cause selectors: an SM cause of the network, a local cause.
enum : u8 { SM_CAUSE_SELECT_NETWORK = 0x49, SM_CAUSE_SELECT_LOCAL = 0x41 };

// Quality of service, each field as coded on the air (0: subscribed).
typedef struct st_Qos {
  u8 v_DelayClass;
  u8 v_ReliabilityClass;
  u8 v_PeakThroughput;
  u8 v_PrecedenceClass;
  u8 v_MeanThroughput;
} t_Qos;

// v_Length counts the two type octets and the address octets.
typedef struct st_PdpAddress {
  u8 v_Length;
  u8 v_PdpTypeOrg;
  u8 v_PdpAddressType;
  u8 a_AddressInfo[18];
} t_PdpAddress;

typedef struct st_Apn {
  u8 v_Length;
  u8 a_ApnValue[100];
} t_Apn;

typedef struct st_Pco {
  u8 v_Length;
  u8 a_PcoValue[251];
} t_Pco;

typedef struct st_sm_CapiSmPdpActReq {
  t_MsgHeader s_Header;
  t_PdpAddress s_PdpAddress;
  t_Qos s_Qos;
  t_Apn s_Apn;
  t_Pco s_Pco;
  u8 v_Nsapi;
} t_sm_CapiSmPdpActReq;

typedef struct st_sm_CapiSmPdpActCnf {
  t_MsgHeader s_Header;
  t_Qos s_Qos;
  t_PdpAddress s_PdpAddress;
  t_Pco s_Pco;
  u8 v_Nsapi;
} t_sm_CapiSmPdpActCnf;

typedef struct st_sm_CapiSmPdpActRej {
  t_MsgHeader s_Header;
  t_Pco s_Pco;
  u8 v_Nsapi;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_sm_CapiSmPdpActRej;

typedef struct st_sm_CapiSmPdpActInd {
  t_MsgHeader s_Header;
  t_PdpAddress s_PdpAddress;
  t_Apn s_Apn;
  u8 v_Nsapi;
} t_sm_CapiSmPdpActInd;

typedef struct st_sm_CapiSmPdpModInd {
  t_MsgHeader s_Header;
  t_Qos s_Qos;
  u8 v_Nsapi;
} t_sm_CapiSmPdpModInd;

// ACT_ERR, DEACT_REQ, DEACT_IND.
typedef struct st_sm_CapiSmNsapiCause {
  t_MsgHeader s_Header;
  u8 v_Nsapi;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_sm_CapiSmNsapiCause;

// DEACT_CNF, DEACT_RSP, MOD_RSP, MOD_COMPLETE_IND, DEACT_COMPLETE_IND.
typedef struct st_sm_CapiSmNsapi {
  t_MsgHeader s_Header;
  u8 v_Nsapi;
} t_sm_CapiSmNsapi;

typedef struct st_sm_CapiSmRelInd {
  t_MsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_sm_CapiSmRelInd;

// ---------------------------------------------------------------- SMR <-> SM

enum : t_OperationType {
  SM_FREE_NSAPI_TI_REQ = 0x1B00, SM_NET_PDP_CTX_ACT_REQ = 0x1B08, SM_ACT_PDP_CTX_REQ = 0x1B10,
  SM_ACT_PDP_CTX_CNF = 0x1B11, SM_ACT_PDP_CTX_REJ = 0x1B15, SM_DEACT_PDP_CTX_REQ = 0x1B18,
  SM_DEACT_PDP_CTX_CNF = 0x1B19, SM_MOD_PDP_CTX_REQ = 0x1B20, SM_STATUS_IND = 0x1B2B, SM_REL_IND = 0x1B33,
  // SM's timers (instance << 24 | 27 << 16 | type).
  SM_T3380 = 0x1B6E, SM_T3390 = 0x1B76, SM_TSNDCP = 0x1B7E,
};

// The TI value is the 3-bit value without the flag; the parse result is 0.
typedef struct st_sm_NetPdpCtxActReq {
  t_PdpAddress s_PdpAddress;
  t_Apn s_Apn;
  u8 v_ParseResult;
  u8 v_TiValue;
  u8 v_Nsapi;
} t_sm_NetPdpCtxActReq;

typedef struct st_sm_ActPdpCtxReq {
  t_PdpAddress s_PdpAddress;
  t_Qos s_Qos;
  t_Apn s_Apn;
  t_Pco s_Pco;
  u8 v_TiValue;
  u8 v_LlcSapi;
  u8 v_Nsapi;
} t_sm_ActPdpCtxReq;

typedef struct st_sm_ActPdpCtxCnf {
  t_PdpAddress s_PdpAddress;
  t_Qos s_Qos;
  t_Pco s_Pco;
  u8 v_ParseResult;
  u8 v_TiValue;
  u8 v_LlcSapi;
  u8 v_RadioPriority;
} t_sm_ActPdpCtxCnf;

typedef struct st_sm_ActPdpCtxRej {
  t_Pco s_Pco;
  u8 v_ParseResult;
  u8 v_TiValue;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_sm_ActPdpCtxRej;

// Also SM_STATUS_IND.
typedef struct st_sm_DeactPdpCtxReq {
  u8 v_ParseResult;
  u8 v_TiValue;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_sm_DeactPdpCtxReq;

typedef struct st_sm_DeactPdpCtxCnf {
  u8 v_ParseResult;
  u8 v_TiValue;
} t_sm_DeactPdpCtxCnf;

typedef struct st_sm_ModPdpCtxReq {
  t_Qos s_Qos;
  u8 v_ParseResult;
  u8 v_TiValue;
  u8 v_LlcSapi;
  u8 v_RadioPriority;
} t_sm_ModPdpCtxReq;

typedef struct st_sm_RelInd {
  u8 v_CauseSelect;
} t_sm_RelInd;

typedef struct st_sm_FreeNsapiTiReq {
  u8 v_Nsapi;
  u8 v_TiValue;
  u8 v_TiFlag;
} t_sm_FreeNsapiTiReq;

// ---------------------------------------------------------------- SNSM

// SM and SMR with SNDCP (28); SNDCP's answers reach SM through SMR, which
// reads only their first octet, the NSAPI.
enum : t_OperationType {
  SNSM_ACT_IND = 0x1B3B, SNSM_ACT_RSP = 0x1B3C, SNSM_DEACT_IND = 0x1B43, SNSM_DEACT_RSP = 0x1B44,
  SNSM_MOD_IND = 0x1B4B, SNSM_MOD_RSP = 0x1B4C, SNSM_SEQ_IND = 0x1B53, SNSM_SEQ_RSP = 0x1B54,
  SNSM_STATUS_REQ = 0x1B58, SNSM_REL_IND = 0x1B63,
};

typedef struct st_snsm_ActInd {
  t_Qos s_Qos;
  u8 v_Nsapi;
  u8 v_LlcSapi;
  u8 v_Rp;
} t_snsm_ActInd;
typedef t_snsm_ActInd t_snsm_ModInd;

typedef struct st_snsm_DeactInd {
  u8 v_Nsapi;
} t_snsm_DeactInd;

enum : u8 { SNSM_MAX_SEQ_ITEMS = 11 };
// Also SNSM_SEQ_RSP.
typedef struct st_snsm_SeqInd {
  u8 v_NbItems;
  u8 a_Items[SNSM_MAX_SEQ_ITEMS][2];  // NSAPI, receive N-PDU number
} t_snsm_SeqInd;

typedef struct st_snsm_StatusReq {
  u16 v_NsapiMask;  // bit n for NSAPI n
  u8 v_CauseSelect;
  u8 v_Cause;
} t_snsm_StatusReq;
