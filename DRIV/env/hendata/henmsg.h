// Messages that the environment process (ENV, process 10) receives, with
// their bodies.
#pragma once

#include "din0state.h"  // the start requests
#include "l1aprim.h"    // L1C_INIT_TAT_CNF
#include "rtkproc.h"

// Received by ENV.
enum : t_OperationType {
  HARI_ENV_ONKEY_IND = 0x0A00,
  MOBI_ENV_SWITCHOFF_REQ = 0x0A11,
  MOBI_ENV_COM_START_REQ = 0x0A12,
  ENV_START_COM_TAT_REQ = 0x0A0B,
  MOBI_ENV_START_AUTO_HANG_ON_RSP = 0x0A15,
  MOBI_ENV_COM_END_REQ = 0x0A13,
  MOBI_ENV_RADIO_ON_REQ = 0x0A16,
  MOBI_ENV_RADIO_OFF_REQ = 0x0A18,
  HACD_PLUG_IN_IND = 0x0B0B,
  HACD_PLUG_OUT_IND = 0x0B13,
  HACD_OFFPLUGGED_NO_CHARGER_IND = 0x0BA3,
  MOBI_HBAT_CHARGE_LEVEL_IND = 0x3A23,
  MOBI_HBAT_BATTERY_LOW_IND = 0x3A2B,
  HARI_ENV_LOWVOLT_IND = 0x0A01,
  MOBI_ENV_MEA_INIT_RSP = 0x0A27,
  ENV_HW_MODULE_TEST_REQ = 0x0A2B,
  HARI_ENV_SHUTDOWN_REQ = 0x0A2F,
  CYC_READ_PA_IDENT_CNF = 0x0999,
  PART_TEST_IN_LINE_IND = 0x1E23,
  MOBI_HBAT_INIT_CNF = 0x3A01,
  MOBI_MIS_MEDIUM_MANAGER_INIT_CNF = 0x64A1,
  APPI_ENV_KVRPL_SYNC_IND = 0x7C03,
};

typedef struct st_hen_MobiEnvSwitchoffReq {
  t_MsgHeader s_Header;
  u8 v_SwitchOffInfo;  // 1 switch off, other values cancel
} t_hen_MobiEnvSwitchoffReq;

// The PC's test-call start (in a factory-test frame) and its answer.
typedef struct st_hen_EnvStartComTATReq {
  t_MsgHeader s_Header;
  u8 v_CellActive;
  s8 v_CellPower;
  u16 v_CellArfcn;
} t_hen_EnvStartComTATReq;
typedef struct st_hen_EnvStartComTATCnf {
  t_MsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_hen_EnvStartComTATCnf;

typedef struct st_hen_MobiEnvComStartReq {
  t_MsgHeader s_Header;
  u8 v_Cause;
} t_hen_MobiEnvComStartReq;

// HACD_PLUG_IN_IND and HACD_PLUG_OUT_IND.
typedef struct st_hacd_PlugInInd {
  t_MsgHeader s_Header;
  u32 u_TypeBitField;
} t_hacd_PlugInInd;

typedef struct st_hbat_BatteryStatusInd {
  t_MsgHeader s_Header;
  u8 v_BatLevel;
  u8 v_InCharge;
  u8 v_BatteryLow;
  u8 v_90_of_charge_reached;
} t_hbat_BatteryStatusInd;

typedef struct st_env_PartTestInLineInd {
  t_MsgHeader s_Header;
  u8 v_PartTest;  // physical key code
} t_env_PartTestInLineInd;

// Answer of the battery process to its start request.
typedef struct st_hbat_IdentCnf {
  t_MsgHeader s_Header;
  u8 v_BatteryType;
  u8 v_BatteryTest;
  u8 v_BatteryVibrator;
} t_hbat_IdentCnf;

// Sent by ENV in its start sequence.
enum : t_OperationType {
  CYC_DEBUG_REQ = 0x0978,
  CYC_DEBUG_ERROR_REQ = 0x0980,
  CYC_READ_PA_IDENT_REQ = 0x0998,
  MOBI_ENV_START_IND = 0x0A0D,
  MOBI_ENV_MEA_INIT_IND = 0x0A26,
  MOBI_HACD_INIT_REQ = 0x0B80,
  CLK_INIT_REQ = 0x2140,
  MOBI_HBAT_INIT_REQ = 0x3A00,
  MOBI_HBAT_START_CHARGE_REQ = 0x3A08,
  TATMAN_ACC_LEV_IND = 0x3D03,
  MOBI_MIS_MEDIUM_MANAGER_INIT_REQ = 0x64A0,
};

typedef struct st_hbat_InitReq {
  t_MsgHeader s_Header;
  u8 v_MobileStart;  // 0 normal, 0x80 after an error
  u8 v_InitType;
} t_hbat_InitReq;

typedef struct st_hbat_StartChargeReq {
  t_MsgHeader s_Header;
  u8 v_MobileState;
  u8 v_ChargerDetection;
} t_hbat_StartChargeReq;

// To SPP (plug events) and RR (1: a charger came or went).
typedef struct st_hen_MobiEnvPlugInInd {
  t_MsgHeader s_Header;
  u32 v_AccessoryType;
} t_hen_MobiEnvPlugInInd;

typedef struct st_hen_MobiEnvBatStatusInd {
  t_MsgHeader s_Header;
  u8 v_BatLevel;
  u8 v_InCharge;
  u8 v_LowBattery;
  u8 v_BatType;
  u8 v_90_of_charge_reached;
  u8 v_Plugged_PowerOn;
} t_hen_MobiEnvBatStatusInd;

typedef struct st_clk_InitReq {
  t_MsgHeader s_Header;
  u8 v_Init;
} t_clk_InitReq;

typedef struct st_env_StartInd {
  t_MsgHeader s_Header;
  u8 v_StartInfo;
} t_env_StartInd;

typedef struct st_tatman_AccLev_Ind {
  t_MsgHeader s_Header;
  u8 v_AccLevel;
} t_tatman_AccLev_Ind;

