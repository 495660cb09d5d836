// Session management: the SM router's functions that GMM and the network
// supervisor call in their own tasks, and SM's trace of its frames.
#pragma once

#include "rtkproc.h"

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
