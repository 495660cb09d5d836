// Data connection manager, process DCM (49, supervisor task): data bearers
// for applications. Instance 0 routes; instances 1 to 7 each carry one
// GPRS PDP context (or data call) for up to three applications with equal
// profiles, and bring the IP stack up on it for those using it.
//
// MAPI_DCM_ messages: the 12-byte application header, then the body.
#pragma once

#include "rtkgener.h"
#include "spvgcalli.h"
#include "upvi.h"

// 2 when GPRS can carry a short message now.
enum : u8 { DCM_GPRS_AVAILABLE = 2 };
u8 dcm2_5GetGprsNetworkAvailability();

enum : t_OperationType {
  MAPI_DCM_START_TRANSACTION_REQ = 0x3100,
  MAPI_DCM_START_TRANSACTION_CNF = 0x3101,
  MAPI_DCM_START_TRANSACTION_ERR = 0x3102,
  MAPI_DCM_STOP_TRANSACTION_REQ = 0x3108,
  MAPI_DCM_STOP_TRANSACTION_CNF = 0x3109,
  MAPI_DCM_STOP_TRANSACTION_ERR = 0x310A,
  MAPI_DCM_ASYNC_STOP_TRANSACTION_IND = 0x3113,
  MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP = 0x3114,
  MAPI_DCM_START_COUNTER_IND = 0x312B,
  MAPI_DCM_STOP_COUNTER_IND = 0x3133,
  MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ = 0x3140,
  MAPI_DCM_STOP_ALL_TRANSACTIONS_CNF = 0x3141,
  MAPI_DCM_READ_COUNTER_REQ = 0x3148,
  MAPI_DCM_READ_COUNTER_CNF = 0x3149,
  DCM_INIT_INSTANCE_REQ = 0x3150,
  DCM_END_COMMUNICATION_IND = 0x315B,
};

enum : u8 { DCM_BEARER_CSD = 0, DCM_BEARER_GPRS = 2 };
enum : u8 { DCM_STACK_OWN = 0, DCM_STACK_PPP_SERVER = 2 };
// Causes: select 25 (the manager's own) and 26 (the IP stack).
enum : u8 { DCM_SELECT = 25, DCM_SELECT_IP = 26 };
enum : u8 { DCM_REFUSED = 0, DCM_NO_RESOURCES = 1, DCM_INVALID = 2, DCM_STOPPED = 3, DCM_BUSY = 4 };
enum : u8 { DCM_IP_PCO = 226 };

enum : u16 { DCM_CSD_NUMBER = 0x01, DCM_CSD_BC = 0x02, DCM_CSD_USER = 0x04, DCM_CSD_PASSWORD = 0x08 };
enum : u16 {
  DCM_GPRS_QOS = 0x01, DCM_GPRS_QOS_MIN = 0x02, DCM_GPRS_ADDRESS = 0x04, DCM_GPRS_TYPE = 0x08,
  DCM_GPRS_APN = 0x10, DCM_GPRS_USER = 0x20, DCM_GPRS_PASSWORD = 0x40, DCM_GPRS_HCOMP = 0x80,
  DCM_GPRS_DCOMP = 0x100,
};

typedef struct st_dcm_LoginPassword {
  char a_UserName[33];
  char a_Password[33];
} t_dcm_LoginPassword;

typedef struct st_dcm_CsdBearerProfile {
  t_upv_PhoneNumber s_CalledNumber;
  t_upv_BcList s_BcList;
  t_dcm_LoginPassword s_LoginPassword;
  u16 v_CsdBearerProfileMask;
} t_dcm_CsdBearerProfile;

typedef union un_dcm_IdOrPco {
  t_dcm_LoginPassword s_LoginPassword;
  t_Pco s_Pco;
} t_dcm_IdOrPco;

typedef struct st_dcm_GprsBearerProfile {
  t_spg_Qos s_QoS;
  t_spg_Qos s_QoSMin;
  t_spg_PdpAddressInfo s_PdPAddressInfo;
  t_spg_PdpType s_PdPType;
  t_Apn s_Apn;
  t_dcm_IdOrPco u_IdOrPco;
  u8 v_IdOrPcoType;  // 0 user name and password, else ready options
  u8 v_HComp;
  u8 v_DComp;
  u16 v_GprsBearerProfileMask;
} t_dcm_GprsBearerProfile;

typedef union un_dcm_BearerProfile {
  t_dcm_CsdBearerProfile s_Csd;
  t_dcm_GprsBearerProfile s_Gprs;
} t_dcm_BearerProfile;

typedef struct st_dcm_Profile {
  u8 v_BearerType;
  u8 v_StackMode;
  u16 v_NetworkType;
  t_dcm_BearerProfile u_BearerProfile;
} t_dcm_Profile;

typedef struct st_dcm_MapiStartTransactionReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ApplicationId;
  u8 v_TransactionProfileNb;  // must be 1
  t_dcm_Profile a_ProfileList[1];
} t_dcm_MapiStartTransactionReq;

typedef struct st_dcm_PdpInfo {
  t_spg_PdpAddressInfo s_PdPAddressInfo;
  t_Pco s_Pco;
  t_spg_Qos s_Qos;
  u8 v_NSapi;
} t_dcm_PdpInfo;

typedef union un_dcm_TransactionInfo {
  u32 v_PPPInstance;  // stack mode 0
  t_dcm_PdpInfo s_PdpInfo;  // stack mode 2
} t_dcm_TransactionInfo;

typedef struct st_dcm_MapiStartTransactionCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ApplicationId;
  u8 v_ProfileIndex;
  u8 v_StackMode;
  t_dcm_TransactionInfo u_TransactionInfo;
} t_dcm_MapiStartTransactionCnf;

// START_ERR, STOP_ERR, ASYNC_STOP_IND.
typedef struct st_dcm_MapiTransactionErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ApplicationId;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_dcm_MapiTransactionErr;

// STOP_REQ, STOP_CNF, ASYNC_STOP_RSP, START_COUNTER_IND, READ_COUNTER_REQ.
typedef struct st_dcm_MapiTransactionInfo {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ApplicationId;
} t_dcm_MapiTransactionInfo;

// STOP_COUNTER_IND, READ_COUNTER_CNF.
typedef struct st_dcm_MapiCounterTransactionInfo {
  t_upv_AppiMsgHeader s_Header;
  u32 v_TxNbBytes;
  u32 v_RxNbBytes;
  u8 v_ApplicationId;
} t_dcm_MapiCounterTransactionInfo;

extern const t_OperationDescriptor a_dcm_Controller[];
void dcm0_0InitProcess();
