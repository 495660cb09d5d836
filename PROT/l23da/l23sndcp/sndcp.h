// SNDCP (process 28): the registration of an NSAPI's data user by the GPRS
// call supervisor, the users' N-PDUs, the byte counters and the data volume.
#pragma once

#include "rtkproc.h"

enum : t_OperationType { SN_NPDU_REQ = 0x1C00, SN_NPDU_IND = 0x1C03, SN_REGISTER_REQ = 0x1C08 };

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

enum : u8 { SN_NOT_COMPRESSED = 255 };

// SN_NPDU_REQ (user to SNDCP) and SN_NPDU_IND (SNDCP to the registered
// user): a dynamic-memory block, the packet v_NpduOffset octets into it.
// The receiver releases the block.
typedef struct st_sn_NpduReq {
  t_MsgHeader s_Header;
  u8* p_NpduPtr;
  u16 v_NpduLength;
  u8 v_NpduOffset;
  u8 v_Nsapi;
  u8 v_HeaderCompType;
  u8 v_DataCompType;
} t_sn_NpduReq;
typedef t_sn_NpduReq t_sn_NpduInd;

// Bytes received and sent on an NSAPI (5 to 15); both 0xFFFFFFFF when it
// has no entity.
void sn3_03GetNbBytes(u8 vp_Nsapi, u32* pp_Received, u32* pp_Sent);

// Data volume in the settings: sent and received since the latest
// activation, and in total (u32, big-endian).
enum : u16 {
  SN_BLOCK_RECENT_SENT = 0x0F16, SN_BLOCK_RECENT_RECEIVED = 0x0F17,
  SN_BLOCK_TOTAL_SENT = 0x0F18, SN_BLOCK_TOTAL_RECEIVED = 0x0F19,
};
// Adds bytes to the recent and total blocks of one direction and saves both.
void sn5_62SaveDataVolume(u8 vp_NsapiIndex, bool vp_Sent, u32 vp_Bytes);
// Zeroes the two recent blocks.
void sn5_63InitRecentDataVolume();

// Task 10's body, and SNDCP's one state.
void sn0_01Init();
extern const t_OperationDescriptor s_sn_Idle[];
