// The converter process HA2D (process 8, task 4): shares the baseband's one
// analog-to-digital converter among its users. A MOBI_HA2D_READ_REQ is
// queued (at most 11), converted through the baseband analog interface and
// answered to the requester with MOBI_HA2D_READ_CNF (raw or converted with
// the battery section's calibration) or MOBI_HA2D_READ_ERR.
// MOBI_HA2D_CONVERT_TO_ADC_REQ converts a raw value without measuring.
// Operation types of this family have 8 as high byte.
#pragma once

#include "rtkproc.h"

enum : t_OperationType {
  MOBI_HA2D_READ_REQ = 0x0800,
  MOBI_HA2D_READ_CNF = 0x0809,
  MOBI_HA2D_READ_ERR = 0x0812,
  MOBI_HA2D_CONVERT_TO_ADC_REQ = 0x0818,
  MOBI_HA2D_CONVERT_TO_ADC_CNF = 0x0821,
  MOBI_HA2D_ADC_MEAS_IND = 0x0833,
};
enum : u8 { HA2D_FAMILY = 0x08 };

// Channels.
enum : u32 {
  HA2D_BATTERY_VOLTAGE = 0, HA2D_AUDIO = 1, HA2D_TEMPERATURE = 2, HA2D_CHARGE_CURRENT = 3,
  HA2D_VOLTAGE_IN_BURST = 4,
};
enum : u8 { HA2D_RAW = 0, HA2D_CONVERTED = 1 };
enum : u8 { HA2D_MEAS_IN_BURST = 2 };
enum : u32 { HA2D_ERR_NO_CHANNEL = 3 };

struct t_Ha2dReadRequest {
  u32 v_RequestedAdc;  // 0 voltage, 1 audio, 2 temperature, 3 charge current / battery type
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

struct t_Ha2dReadError {
  u32 v_RequestedAdc;
  u32 v_ErrorCode;  // 3: no such channel
  u16 v_RequestId;
};

struct t_Ha2dConvertRawToAdcRequest {
  u32 v_RequestedAdc;
  s32 v_RawValue;
  u8 v_MeasTime;
};

struct t_Ha2dConvertRawToAdcConfirm {
  s32 v_AdcValue;
  u32 v_ErrorCode;  // 0
};

struct t_ha2d_AdcMeasInd {
  u32 v_RequestedAdc;
  s32 v_AdcValue;
};

struct t_Ha2dReadRequestMsg {
  t_MsgHeader Header;
  t_Ha2dReadRequest Body;
};
struct t_Ha2dReadConfirmMsg {
  t_MsgHeader Header;
  t_Ha2dReadConfirm Body;
};
struct t_Ha2dReadErrorMsg {
  t_MsgHeader Header;
  t_Ha2dReadError Body;
};
struct t_Ha2dConvertRawToAdcRequestMsg {
  t_MsgHeader Header;
  t_Ha2dConvertRawToAdcRequest Body;
};
struct t_Ha2dConvertRawToAdcConfirmMsg {
  t_MsgHeader Header;
  t_Ha2dConvertRawToAdcConfirm Body;
};
struct t_ha2d_AdcMeasIndMsg {
  t_MsgHeader Header;
  t_ha2d_AdcMeasInd Body;
};
static_assert(sizeof(t_Ha2dReadRequestMsg) == 20);

// Queue node: the request's copy and its number.
struct t_Ha2dReadRequestList {
  t_Ha2dReadRequestMsg* p_ReadRequest;
  u32 v_RequestIdCount;
  t_Ha2dReadRequestList* p_NextReadRequestList;
  t_Ha2dReadRequestList* p_PreviousReadRequestList;
};

// State.
extern t_Ha2dReadRequestList* p_ha2d_FirstReadRequestList;
extern u8 v_ha2d_QueueCount;
extern u8 v_ha2d_RequestCheck;  // 0 never used, 1 converting, 2 last conversion finished
extern u8 v_ha2d_AudioAdcRequest;
extern u8 v_ha2d_L1TempAdcRequest;
extern u32 v_ha2d_RequestIdCount;
extern u16 v_hbat_TemperatureADC;  // last raw temperature

// Creates the process and installs the converter's result callback.
void ha2d1_0Init();
// The converter's result callback (interrupt context): 12-bit raw value.
void ha2d1_20HwlAdcReadCnf(u16 vp_Raw, u8 vp_Channel);

// Conversions of a raw value: microvolts (channels 0 and 4), the audio and
// charge-current units, millionths of a degree (channel 2). False for a
// channel without a rule (the value is then the raw one).
bool ha2d1_30Convert(u32 vp_Channel, s32 vp_Raw, s32* pp_Value);
s32 ha2d1_31ConvertTemperature(s32 vp_Raw);

enum : u32 {
  HA2D_ERR_REQUEST = 0x4F010100,
  HA2D_ERR_DEFAULT = 0x4F010A00,
  HA2D_ERR_MODE = 0x4F011500,
  HA2D_ERR_START = 0x4F011600,
  HA2D_ERR_CHANNEL = 0x4F016400,
};

extern const t_OperationDescriptor s_ha2d_Idle[];
extern const u16 a_TempAdcTable[9];
extern const s8 a_TempDegreeTable[9];
