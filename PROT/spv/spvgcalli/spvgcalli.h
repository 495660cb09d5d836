// GPRS call supervisor, process SPG (48, task 14): PDP contexts for the
// data connection manager DCM. It allocates each context's NSAPI,
// registers its data user with SNDCP, checks the negotiated quality of
// service against the user's minimum, optionally checks "*99#" against
// fixed dialling through ACC, and runs activation, modification and
// deactivation with session management (through the SM relay SMR).
//
// DCM's requests carry their body right after the kernel header; every
// answer goes straight to the requesting DCM instance.
#pragma once

#include "sm.h"
#include "upvi.h"

enum : t_OperationType {
  APPI_GCALL_PDP_ACTIVATE_REQ = 0x3000,
  APPI_GCALL_PDP_ACTIVATE_CNF = 0x3001,
  APPI_GCALL_PDP_ACTIVATE_ERR = 0x3002,
  APPI_GCALL_PDP_DEACTIVATE_REQ = 0x3008,
  APPI_GCALL_PDP_DEACTIVATE_CNF = 0x3009,
  APPI_GCALL_PDP_DEACTIVATE_ERR = 0x300A,
  APPI_GCALL_PDP_DEACTIVATE_COMPLETE_IND = 0x3013,
  APPI_GCALL_PDP_MODIFICATION_COMPLETE_IND = 0x3023,
  APPI_GCALL_PDP_RELEASE_IND = 0x302B,
  SPV_GCALL_START_INIT_PDP_REQ = 0x6248,
};

enum : u8 { SPG_FIRST_NSAPI = 5, SPG_LAST_NSAPI = 15, SPG_NB_NSAPI = 11, SPG_MAX_CONTEXTS = 7,
            SPG_NO_NSAPI = 255 };
// Causes: select 73 (session management) with these.
enum : u8 { SPG_CAUSE_SELECT = 73, SPG_NO_RESOURCES = 26, SPG_REGULAR = 36, SPG_QOS_REFUSED = 37,
            SPG_NETWORK_FAILURE = 38, SPG_NOT_SUPPORTED = 40, SPG_BUSY = 41 };

typedef t_Qos t_spg_Qos;

typedef struct st_spg_PdpAddressInfo {
  u8 v_Length;
  u8 a_AddressInfo[18];
} t_spg_PdpAddressInfo;

typedef struct st_spg_PdpType {
  u8 v_PdpTypeOrg;
  u8 v_PdpAddressType;
} t_spg_PdpType;

typedef struct st_spg_GprsBearerProfile {
  t_spg_Qos s_Qos;     // requested
  t_spg_Qos s_QosMin;  // minimum accepted
  t_spg_PdpAddressInfo s_PdpAddressInfo;
  t_spg_PdpType s_PdpType;
  t_Apn s_Apn;
  t_Pco s_Pco;
  u8 v_HComp;
  u8 v_DComp;
} t_spg_GprsBearerProfile;

typedef struct st_spg_PdpActivateReq {
  t_MsgHeader s_Header;
  t_spg_GprsBearerProfile s_GprsBearerProfile;
  u8 v_Process;  // the data user registered with SNDCP
  u8 v_Instance;
} t_spg_PdpActivateReq;

typedef struct st_spg_PdpActivateCnf {
  t_MsgHeader s_Header;
  t_spg_PdpAddressInfo s_PdpAddressInfo;
  t_spg_PdpType s_PdpType;
  t_Pco s_Pco;
  t_spg_Qos s_Qos;
  u8 v_Nsapi;
} t_spg_PdpActivateCnf;

typedef struct st_spg_PdpActivateErr {
  t_MsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_spg_PdpActivateErr;

// DEACTIVATE_REQ (0: the context of the sending DCM instance), _CNF.
typedef struct st_spg_PdpNsapi {
  t_MsgHeader s_Header;
  u8 v_Nsapi;
} t_spg_PdpNsapi;

// DEACTIVATE_ERR, RELEASE_IND.
typedef struct st_spg_PdpCause {
  t_MsgHeader s_Header;
  u8 v_Cause;
  u8 v_CauseSelect;
} t_spg_PdpCause;

typedef struct st_spg_PdpDeactivateCompleteInd {
  t_MsgHeader s_Header;
  u8 v_Nsapi;
  u8 v_Cause;
  u8 v_CauseSelect;
} t_spg_PdpDeactivateCompleteInd;

typedef struct st_spg_PdpModificationCompleteInd {
  t_MsgHeader s_Header;
  t_spg_Qos s_Qos;
  u8 v_Nsapi;
} t_spg_PdpModificationCompleteInd;

// Called in other tasks (DCM, session management).
// An NSAPI for a new context (state 2), 255 when seven are in use.
u8 spg1_070AllocateNsapi();
// The quality of service passes the NSAPI's minimum.
bool spg1_120CheckQos(const t_spg_Qos* pp_Qos, u8 vp_Nsapi);
// SNDCP's byte counters of an NSAPI.
void spg1_080GetNbBytes(u8 vp_Nsapi, u32* pp_Received, u32* pp_Sent);

extern const t_OperationDescriptor a_spg_Init[];
void spg0_01InitInstance();
