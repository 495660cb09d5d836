// RLC downlink (process 7): the primitives it receives and the GRR
// primitives between it and LLC.
#pragma once

#include "rtkproc.h"

enum : t_OperationType {
  GRR_CONFIG_REQ = 0x0708, GRR_UNITDATA_IND = 0x0763, GRR_DATA_IND = 0x076B, RLL_UPDATE_TX_TLLI_REQ = 0x0770,
};
// Timers of process 7 (7 << 16 | operation): T3200 has eight instances,
// RLD_T3200 + 8 x i.
enum : t_OperationType { RLD_T3190 = 0x0706, RLD_T3192 = 0x070E, RLD_T3200 = 0x0716 };

enum : u16 { RLD_PDU_LENGTH_LIMIT = 1560 };

typedef struct st_rld_GrrConfigReq {
  t_MsgHeader s_Header;
  u16 v_PduLengthMax;  // at most RLD_PDU_LENGTH_LIMIT
  u8 v_PduOffset;      // octets left free in front of each frame
  u8 v_Pad;
} t_rld_GrrConfigReq;
static_assert(sizeof(t_rld_GrrConfigReq) == 12);

// GRR_DATA_IND and GRR_UNITDATA_IND.
typedef struct st_rld_GrrDataInd {
  t_MsgHeader s_Header;
  u32 v_Tlli;
  u32 p_LlcFramePtr;  // 32-bit address of the buffer's start
  u16 v_PduLength;
  u8 v_PduOffset;
  u8 a_NonRlcParameter[2];
  u8 v_FrameTrace[3];
} t_rld_GrrDataInd;
static_assert(sizeof(t_rld_GrrDataInd) == 24);
typedef t_rld_GrrDataInd t_rld_GrrUnitDataInd;

// RLL_UPDATE_TX_TLLI_REQ, from the RLC uplink: the TLLI of normal-burst
// control acknowledgements.
typedef struct st_rld_RllUpdateTxTlliReq {
  t_MsgHeader s_Header;
  u32 v_Tlli;
} t_rld_RllUpdateTxTlliReq;
static_assert(sizeof(t_rld_RllUpdateTxTlliReq) == 12);

// Bodies RLD sends to RR and GMM that their headers do not declare
// (behind the kernel header).
enum : u8 { RLD_CTRL_LONG = 44 };
typedef struct st_rld_CellChangeInd {
  u8 a_PacketCellChangeOrder[RLD_CTRL_LONG];
} t_rld_CellChangeInd;
typedef struct st_rld_MeasurementOrderInd {
  u8 a_PacketMeasurementOrder[RLD_CTRL_LONG];
} t_rld_MeasurementOrderInd;
typedef struct st_rld_CircuitPagingInd {
  u8 v_Nln;  // 255 absent
  u8 v_ChannelNeeded;
  u8 v_IdentityInPaging;  // 1 IMSI, 4 TMSI
  u8 v_Pad;
} t_rld_CircuitPagingInd;
typedef struct st_rld_PccchPacketPagingInd {
  u8 v_IdentityType;  // 1 IMSI, 4 P-TMSI
  u8 a_Pad[3];
} t_rld_PccchPacketPagingInd;
