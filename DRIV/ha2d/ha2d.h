// The ADC driver (PROCESS_HA2D) as others use it: one conversion per
// MOBI_HA2D_READ_REQ, answered to the requester with MOBI_HA2D_READ_CNF or
// MOBI_HA2D_READ_ERR. Operation types of this family have 8 as high byte.
#pragma once

#include "rtkproc.h"

enum : t_OperationType { MOBI_HA2D_READ_REQ = 0x0800, MOBI_HA2D_READ_CNF = 0x0809, MOBI_HA2D_READ_ERR = 0x0812 };
enum : u8 { HA2D_FAMILY = 0x08 };

struct t_Ha2dReadRequest {
  u32 v_RequestedAdc;  // 0 voltage, 2 temperature, 3 battery type
  u16 v_RequestId;
  u8 v_RequesterId;  // process to answer
  u8 v_AdcMode;      // 0 raw value, 1 converted value
  u8 v_MeasTime;     // 0, 1, or 2 = during a transmit burst
};

struct t_Ha2dReadConfirm {
  u32 v_RequestedAdc;
  s32 v_AdcValue;  // microvolts or millionths of a degree
  u16 v_RequestId;
  u8 v_MeasTime;
};

struct t_Ha2dReadRequestMsg {
  t_MsgHeader Header;
  t_Ha2dReadRequest Body;
};
struct t_Ha2dReadConfirmMsg {
  t_MsgHeader Header;
  t_Ha2dReadConfirm Body;
};
