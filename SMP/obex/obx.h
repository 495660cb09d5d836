// OBEX interface: the records IRMC exchanges with the OBEX session below
// it, and the operation, response and header codes.
#pragma once

#include "rtke.h"

// Operations (final bit where OBEX sets it).
enum : u8 {
  OBX_OP_CONNECT = 0x80,
  OBX_OP_DISCONNECT = 0x81,
  OBX_OP_PUT = 0x02,
  OBX_OP_PUT_FINAL = 0x82,
  OBX_OP_GET = 0x03,
  OBX_OP_GET_FINAL = 0x83,
  OBX_OP_ABORT = 0xFF,
};
// Responses as IRMC carries them: without the final bit, which the OBEX
// session adds.
enum : u8 {
  OBX_RSP_CONTINUE = 0x10,
  OBX_RSP_SUCCESS = 0x20,
  OBX_RSP_BAD_REQUEST = 0x40,
  OBX_RSP_UNAUTHORIZED = 0x41,
  OBX_RSP_FORBIDDEN = 0x43,
  OBX_RSP_NOT_FOUND = 0x44,
  OBX_RSP_TOO_LARGE = 0x4D,
  OBX_RSP_INTERNAL_ERROR = 0x50,
  OBX_RSP_NOT_IMPLEMENTED = 0x51,
  OBX_RSP_DATABASE_FULL = 0x60,
};
enum : u8 { OBX_FINAL_BIT = 0x80 };
// Header identifiers; the two high bits give the value's encoding.
enum : u8 {
  OBX_HI_NAME = 0x01,
  OBX_HI_TYPE = 0x42,
  OBX_HI_LENGTH = 0xC3,
  OBX_HI_BODY = 0x48,
  OBX_HI_END_OF_BODY = 0x49,
  OBX_HI_APP_PARAMETERS = 0x4C,
  OBX_HI_TARGET = 0x46,
  OBX_HI_WHO = 0x4A,
  OBX_HI_CONNECTION_ID = 0xCB,
};
enum : u8 { OBX_HI_UNICODE = 0x00, OBX_HI_BYTES = 0x40, OBX_HI_BYTE1 = 0x80, OBX_HI_BYTE4 = 0xC0, OBX_HI_KIND = 0xC0 };
// Services.
enum : u8 { OBX_SERVICE_INBOX = 0, OBX_SERVICE_SYNC = 1 };
enum : u8 { OBX_MAX_HEADERS = 4 };

typedef struct st_obx_Header {
  const u8* p_HeaderValue;
  u16 v_HeaderValueLength;
  u8 v_HeaderId;
} t_obx_Header;

typedef struct st_obx_SendOperationReq {
  t_MsgHeader s_MsgHeader;
  t_obx_Header a_HeadersList[OBX_MAX_HEADERS];
  u8 v_ServiceId;
  u8 v_OperationCode;
  u8 v_NbHeaders;
} t_obx_SendOperationReq;

typedef struct st_obx_SendResponseReq {
  t_MsgHeader s_MsgHeader;
  t_obx_Header a_HeadersList[OBX_MAX_HEADERS];
  u8 v_ServiceId;
  u8 v_ResponseCode;
  u8 v_NbHeaders;
} t_obx_SendResponseReq;

// A received packet: its code and the raw header sequence.
typedef struct st_obx_SendOperationInd {
  t_MsgHeader s_MsgHeader;
  u8 v_ServiceId;
  u8 v_OperationCode;
  u16 v_HeadersSeqLength;
  const u8* p_HeadersSeq;
} t_obx_SendOperationInd;

typedef struct st_obx_SendResponseInd {
  t_MsgHeader s_MsgHeader;
  u8 v_ServiceId;
  u8 v_ResponseCode;
  u16 v_HeadersSeqLength;
  const u8* p_HeadersSeq;
} t_obx_SendResponseInd;

typedef struct st_obx_TransportConnectReq {
  t_MsgHeader s_MsgHeader;
  u8 a_RemoteDeviceAddress[6];
  u8 v_SelectedMedium;
} t_obx_TransportConnectReq, t_obx_TransportConnectInd;

typedef struct st_obx_TransportConnectErr {
  t_MsgHeader s_MsgHeader;
  u8 v_Cause;
  u8 v_CauseSelect;
} t_obx_TransportConnectErr;

typedef struct st_obx_TransportEvent {
  t_MsgHeader s_MsgHeader;
} t_obx_TransportConnectCnf, t_obx_TransportDisconnectReq, t_obx_TransportDisconnectCnf,
    t_obx_TransportDisconnectInd;

// Indications from the OBEX session to IRMC (family 0x5500). A received
// packet's header sequence stays valid until IRMC's response to it.
enum : t_OperationType {
  OBX_SEND_OPERATION_IND = 0x5503,
  OBX_SEND_RESPONSE_IND = 0x550B,
  OBX_TRANSPORT_CONNECT_IND = 0x5513,
  OBX_TRANSPORT_DISCONNECT_IND = 0x551B,
};
