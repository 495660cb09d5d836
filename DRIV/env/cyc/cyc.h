// The cyclic process CYC (process 9, task 5) of the environment: times the
// lights on the MMI's requests (backlight, main light on, dimmed and fully
// off, keypad light, the light in a call), measures the radio temperature
// every 30 s for layer 1 and power saving, reads the power amplifier's
// identification for ENV, switches the analog supply off, and keeps the
// debug statistics record (block 0x0E13) at engineering access level 2.
#pragma once

#include "henmsg.h"
#include "rtke.h"

enum : t_OperationType {
  MOBI_CYC_ACTIVE_BACKLIGHT_REQ = 0x0900,
  MOBI_CYC_DEACTIVE_BACKLIGHT_REQ = 0x0908,
  MOBI_CYC_ACTIVE_MAINLIGHT_REQ = 0x0910,
  MOBI_CYC_DEACTIVE_MAINLIGHT_REQ = 0x0918,
  MOBI_ENV_LCDON_INCALL_REQ = 0x0929,
  CYC_START_RADIO_TEMP_TIMER_REQ = 0x0940,
  CYC_STOP_RADIO_TEMP_TIMER_REQ = 0x0948,
  HARI_CYC_SWITCH_OFF_AVDDSS_REQ = 0x0990,
  MOBI_CYC_KEY_BACKLIGHT_REQ = 0x09A0,
  MOBI_CYC_ACTIVE_MAINDIMMING_REQ = 0x09B0,
  MOBI_CYC_MAINLIGHT_STATUS_IND = 0x0AAB,
};
// Timers (instance 0, process 9).
enum : u16 {
  CYC_TIMER_BACKLIGHT = 0x0916,
  CYC_TIMER_MAINLIGHT = 0x0926,
  CYC_TIMER_MAINLIGHT_DELAY = 0x092E,
  CYC_TIMER_CALL_LIGHT = 0x0936,
  CYC_TIMER_DIM = 0x093E,
  CYC_TIMER_RADIO_TEMP = 0x0956,
  CYC_TIMER_DEBUG = 0x095E,
  CYC_TIMER_CALIBRATION = 0x0966,
};
enum : u8 { CYC_SEMAPHORE = 42 };
enum : u32 { CYC_NO_LIMIT = 0xFFFFFFFF };
enum : u16 { CYC_BLOCK_PA_IDENT = 0x0701, CYC_BLOCK_STATISTICS = 0x0E13 };

typedef struct st_hen_MobiCycActiveBacklightReq {
  t_MsgHeader s_Header;
  u32 v_BacklightActiveTime;  // ms
  u16 v_BacklightPassiveTime;
  u16 v_BacklightLoop;
} t_hen_MobiCycActiveBacklightReq;
typedef struct st_hen_MobiCycActiveMainlightReq {
  t_MsgHeader s_Header;
  u32 v_MainlightActiveTime;  // ms, CYC_NO_LIMIT
  u16 v_MainlightPassiveTime;
  u16 v_MainlightLoop;
  u32 v_MainlightDimTime;  // ms, CYC_NO_LIMIT
} t_hen_MobiCycActiveMainlightReq;
typedef struct st_hen_MobiCycActiveMainDimmingReq {
  t_MsgHeader s_Header;
  u32 v_MainlightDimmingTime;
} t_hen_MobiCycActiveMainDimmingReq;
typedef struct st_hen_MobiCycKeybacklightReq {
  t_MsgHeader s_Header;
  u8 v_KeyBacklgithReq;  // 0 off, else on
} t_hen_MobiCycKeybacklightReq;
typedef struct st_hen_MobiEnvLcdOnInCallReq {
  t_MsgHeader s_Header;
  u8 v_Value;  // 0 to 4
} t_hen_MobiEnvLcdOnInCallReq;
typedef struct st_cyc_MobiCycMainlightStatusInd {
  t_MsgHeader s_Header;
  u8 v_status;  // 0 off
} t_cyc_MobiCycMainlightStatusInd;

// The debug statistics record as stored (40 bytes, big-endian fields).
struct t_hee_GSMstring {
  u32 v_hee_SleptTime, v_hee_SleepTimeRequest, v_hee_WakedUpTime;
  u8 v_hee_OldBatteryDay, v_hee_OldBatteryHour, v_hee_OldBatteryMin;
  u8 v_hee_NewBatteryDay, v_hee_NewBatteryHour, v_hee_NewBatteryMin;
  u16 v_hee_CalibrationTemp, v_hee_NbCalibration, v_hee_CalibrationL1;
  u32 v_hee_CalibrationFOI;
  u16 a_hee_LevelTime[5];  // level 4 (full) down to level 0
};
enum : u8 { HEE_GSMSTRING_BYTES = 40 };
void cyc_EncodeGSMstring(const t_hee_GSMstring& rp_Record, u8 pp_Bytes[HEE_GSMSTRING_BYTES]);
t_hee_GSMstring cyc_DecodeGSMstring(const u8 pp_Bytes[HEE_GSMSTRING_BYTES]);

// Light state.
extern u16 v_hen_BacklightActiveTime, v_hen_BacklightLoop, v_hen_MainlightLoop;
extern u32 v_hen_MainlightActiveTime, v_hen_MainlightDimTime;
extern u8 v_hen_LcdSleepState;  // 1 display awake, 0 standby
// Radio temperature (millionths of a degree).
extern s32 v_hen_NewTempInDegree, v_hen_OldTempInDegree, v_hen_TemperatureRawADCValue;
extern u8 v_hen_FirstRadioTempMeasurementInDegreeDone, v_hen_FirstRadioTempMeasurementInRawADCDone;
// Statistics kept for the record.
extern u32 v_dpw_SleptTimeOld, v_dpw_SleepTimeRequestOld, v_dpw_WakedUpTimeOld, v_dpw_CalibrationFOIOld;
extern u16 v_dpw_CalibrationTempOld, v_dpw_NbCalibrationOld, v_dpw_CalibrationL1Old;
extern u32 v_dpw_CumulDeltaFoi, v_dpw_NbOfSample;
extern u16 a_hbat_LevelTimeOld[5], a_hbat_LevelTimeNew[5];
extern u8 v_hen_GSMstringALLUDay, v_hen_GSMstringALLUHour, v_hen_GSMstringALLUMin;
extern u8 v_hen_GSMstringALLUInitDay, v_hen_GSMstringALLUInitHour, v_hen_GSMstringALLUInitMin;

// Sends HARI_CYC_SWITCH_OFF_AVDDSS_REQ to CYC (any context).
void hen7_08SwitchOffAVDDSS();
// v_hen_LowBat_LcdControl is not 0.
bool hen7_73GetLowBattLevelState();

extern const t_OperationDescriptor s_env_CycProc[];
