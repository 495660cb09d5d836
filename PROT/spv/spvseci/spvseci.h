// Security supervisor, process SPE (38, task 14): the status, attempts,
// verification, change, enabling, disabling and unblocking of CHV1, CHV2
// and their unblocking codes, for the applications and for the SIM
// start-up process; remembers the last CHV1 entered so that a restart with
// the SIM kept verifies it again.
//
// Replies go straight to ACC and to the processor link (87), to others
// through the router; PIN status confirmations always go straight.
#pragma once

#include "accessi.h"

enum : t_OperationType {
  APPI_SEC_SERVICES_REQ = 0x2600,
  APPI_SEC_SERVICES_CNF = 0x2601,
  APPI_SEC_SERVICES_IND = 0x2603,
  APPI_SEC_PIN_STATUS_REQ = 0x2608,
  APPI_SEC_PIN_STATUS_CNF = 0x2609,
  APPI_SEC_PIN_VERIFY_REQ = 0x2610,
  APPI_SEC_PIN_VERIFY_CNF = 0x2611,
  APPI_SEC_PIN_VERIFY_ERR = 0x2612,
  APPI_SEC_PIN_VERIFY_IND = 0x2613,
  APPI_SEC_PIN_UNBLOCK_REQ = 0x2618,
  APPI_SEC_PIN_UNBLOCK_CNF = 0x2619,
  APPI_SEC_PIN_UNBLOCK_ERR = 0x261A,
  APPI_SEC_PIN_UNBLOCK_IND = 0x261B,
  APPI_SEC_PIN_CHANGE_REQ = 0x2620,
  APPI_SEC_PIN_ENABLE_REQ = 0x2628,
  APPI_SEC_PIN_DISABLE_REQ = 0x2630,
  SPV_SEC_START_INIT_CHV1_REQ = 0x6208,
};

// SPE's own causes (cause select 16).
enum : u8 {
  SPE_CAUSE_NOT_AVAILABLE = 1, SPE_CAUSE_SUCCESS = 2, SPE_CAUSE_LENGTH = 10, SPE_CAUSE_NEW_CODES_DIFFER = 11,
  SPE_CAUSE_NOT_DIGIT = 13, SPE_CAUSE_NO_RESTART = 14, SPE_CAUSE_NOT_CHANGEABLE = 15,
};
enum : u8 { SPE_CODE_SIZE = 9, SPE_INIT_ID_CHV1 = 33 };

// Codes: ASCII digits ended by 0.
typedef struct st_spe_AppiPinReq {  // verify, enable, disable
  t_upv_AppiMsgHeader s_Header;
  u8 v_PinId;
  char a_PinCode[SPE_CODE_SIZE];
} t_spe_AppiPinReq;

typedef struct st_spe_AppiPinChangeReq {  // change, unblock (the unblocking code first)
  t_upv_AppiMsgHeader s_Header;
  u8 v_PinId;
  char a_OldPinCode[SPE_CODE_SIZE];
  char a_NewPinCode[SPE_CODE_SIZE];
  char a_New2PinCode[SPE_CODE_SIZE];
} t_spe_AppiPinChangeReq;

typedef struct st_spe_AppiPinCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_PinId;
  u8 v_Status;
  u8 v_PinTries;
  u8 v_UnbckCounter;
} t_spe_AppiPinCnf;

typedef struct st_spe_AppiPinErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_PinId;
  u8 v_Status;
  u8 v_PinTries;
  u8 v_UnbckCounter;
} t_spe_AppiPinErr;

// The remembered CHV1 and its three copies that a restart keeps.
extern char a_spe_Chv1ReconfValue[SPE_CODE_SIZE];
extern char a_spe_Chv1Code[3][SPE_CODE_SIZE];

extern const t_OperationDescriptor ar_spe_Init[];
void spe1_100InitInstance();
