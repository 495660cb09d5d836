// SNDCP: the registration of an NSAPI's data user by the GPRS call
// supervisor, and the byte counters it reads.
#pragma once

#include "rtkproc.h"

enum : t_OperationType { SN_REGISTER_REQ = 0x1C08 };

typedef struct st_sn_Rfc1144XidParam {
  u8 v_S0_1;
} t_sn_Rfc1144XidParam;

typedef struct st_sn_V42BisXidParam {
  u16 v_P1;
  u8 v_P0;
  u8 v_P2;
} t_sn_V42BisXidParam;

// The data user of an NSAPI and its compression wishes.
typedef struct st_sn_NsapiCompDesc {
  u32 p_UpperLayerAcknowledgeFunction;
  t_sn_Rfc1144XidParam s_Rfc1144XidParam;
  t_sn_V42BisXidParam s_V42BisXidParam;
  u16 v_UpperLayerAcknowledgeOperationType;
  u8 v_Process;   // where received N-PDUs go
  u8 v_Instance;
  u8 v_UpperLayerAcknowledge;
  u8 v_UseRfc1144Comp;
  u8 v_UseV42BisComp;
  u8 v_UseDefaultParameter;
} t_sn_NsapiCompDesc;

typedef struct st_sn_RegisterReq {
  t_MsgHeader s_Header;
  t_sn_NsapiCompDesc s_NsapiCompDesc;
  u8 v_Nsapi;
} t_sn_RegisterReq;

// Bytes received and sent on an NSAPI (5 to 15); both 0xFFFFFFFF when it
// has no entity.
void sn3_03GetNbBytes(u8 vp_Nsapi, u32* pp_Received, u32* pp_Sent);
