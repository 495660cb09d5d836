// RLC downlink (process 7): the GRR primitives between it and LLC.
#pragma once

#include "rtkproc.h"

enum : t_OperationType { GRR_CONFIG_REQ = 0x0708, GRR_UNITDATA_IND = 0x0763, GRR_DATA_IND = 0x076B };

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
