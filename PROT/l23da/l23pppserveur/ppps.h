// PPP server (PPPS, process 65, task 19): a PC dialled up over the serial
// link reaches the GPRS network through it. Open type 1 relays the PC's
// PPP frames whole, type 2 terminates PPP here (LCP, PAP or CHAP, IPCP)
// and carries IP packets, type 3 relays the octets between flags. What
// other modules may call and the messages it receives.
#pragma once

#include "dcmi.h"
#include "mis.h"
#include "rtke.h"

enum : t_OperationType {
  PPP_OPEN_REQ = 0x4100,
  PPP_OPEN_CNF = 0x4101,
  PPP_OPEN_RJT = 0x4105,
  PPP_CLOSE_REQ = 0x4108,
  PPP_CLOSE_CNF = 0x4109,
  PPP_CLOSE_IND = 0x410B,
};

enum t_ppp_type : u8 { TYPE_PPP = 1, TYPE_IP = 2, TYPE_FTA = 3 };

typedef struct st_ppp_OpenReq {
  t_MsgHeader s_Header;
  t_dcm_GprsBearerProfile s_GprsBearerProfile;
  u16 v_RemotePacketSize;
  u8 v_ManTransactionId;
  u8 v_OpenType;  // t_ppp_type
  u8 v_Nsapi;
  u8 v_Cid;
} t_ppp_OpenReq;

// PPP_CLOSE_REQ and the answers to the AT interpreter (12 bytes, sent to
// ATPCTM): the context identifier of the AT command.
typedef struct st_ppp_CidMsg {
  t_MsgHeader s_Header;
  u8 v_Cid;
  u8 a_Spare[3];
} t_ppp_CidMsg;
static_assert(sizeof(t_ppp_CidMsg) == 12);

// The server's DCM application identity.
enum : u8 { PPP_APPLICATION_ID = 65 };
void ppp4_20GetPPPId(u8 vp_Instance, u8* pp_PppId);

// Task 19's body and the initial state.
void ppp0_0PppInit();
extern const t_OperationDescriptor s_ppp_LinkDead[];
