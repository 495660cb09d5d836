// Messages that the environment process (ENV, process 10) receives, with
// their bodies.
#pragma once

#include "din0start.h"  // the start requests
#include "rtkproc.h"

enum : t_OperationType {
  HARI_ENV_ONKEY_IND = 0x0A00,
  HARI_ENV_LOWVOLT_IND = 0x0A01,
  MOBI_ENV_MEA_INIT_RSP = 0x0A27,
  ENV_HW_MODULE_TEST_REQ = 0x0A2B,
  HARI_ENV_SHUTDOWN_REQ = 0x0A2F,
  CYC_READ_PA_IDENT_CNF = 0x0999,
  PART_TEST_IN_LINE_IND = 0x1E23,
  MOBI_HBAT_INIT_CNF = 0x3A01,
  MOBI_MIS_MEDIUM_MANAGER_INIT_CNF = 0x64A1,
  TAT_ENV_TEST_ACTIVE = 0x3C11,
  L1C_INIT_TAT_CNF = 0x0002,
  APPI_ENV_KVRPL_SYNC_IND = 0x7C03,
};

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
