// PPP server towards the PC, process PPPS (65, task 19): what the AT
// interpreter sends it and what it answers. Bodies after the 8-byte
// kernel header.
#pragma once

#include "dcmi.h"

enum : t_OperationType {
  PPP_OPEN_REQ = 0x4100,
  PPP_OPEN_CNF = 0x4101,
  PPP_OPEN_RJT = 0x4105,
  PPP_CLOSE_REQ = 0x4108,
  PPP_CLOSE_CNF = 0x4109,
  PPP_CLOSE_IND = 0x410B,
};

// Open types: PPP frames relayed, PPP terminated here (a dial), octets
// between flags (+CGDATA).
enum : u8 { PPP_TYPE_PPP = 1, PPP_TYPE_IP = 2, PPP_TYPE_FTA = 3 };

typedef struct st_ppp_OpenReq {
  t_MsgHeader s_Header;
  t_dcm_GprsBearerProfile s_GprsBearerProfile;
  u16 v_RemotePacketSize;
  u8 v_ManTransactionId;
  u8 v_OpenType;
  u8 v_Nsapi;
  u8 v_Cid;
} t_ppp_OpenReq;

// PPP_OPEN_CNF, _RJT, PPP_CLOSE_REQ, _CNF, _IND.
typedef struct st_ppp_CidMsg {
  t_MsgHeader s_Header;
  u8 v_Cid;
  u8 a_Spare[3];
} t_ppp_CidMsg;
static_assert(sizeof(t_ppp_CidMsg) == 12);

// The server's application identity for the session that serves vp_Cid
// (what DCM's counter answers are addressed to).
void ppp4_20GetPPPId(u8 vp_Cid, u8* pp_PppId);
