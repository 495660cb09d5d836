// Supplementary-services supervisor (process SPS): the APPI_SS_ interface,
// the service strings dialled by the user (parsed into requests, built back
// into strings, compared for fixed dialling) and the process.
#pragma once

#include "upvi.h"

// ---------------------------------------------------------------- operation types

enum : t_OperationType {
  APPI_SS_REGISTRATION_REQ = 0x2B00,
  APPI_SS_ERASURE_REQ = 0x2B08,
  APPI_SS_ACTIVATION_REQ = 0x2B10,
  APPI_SS_DEACTIVATION_REQ = 0x2B18,
  APPI_SS_INTERROGATION_REQ = 0x2B20,
  APPI_SS_REGISTER_PASSWORD_REQ = 0x2B28,
  APPI_SS_UNSTRUCTURED_SEND_REQ = 0x2B30,
  APPI_SS_CLEAR_REQ = 0x2B58,
  APPI_SS_CHECK_GSM_STRING_REQ = 0x2B60,
  APPI_SS_CHECK_GSM_STRING_CNF = 0x2B61,
  APPI_SS_SERVICES_REQ = 0x2B68,
  APPI_SS_SERVICES_CNF = 0x2B69,
  APPI_SS_SERVICES_IND = 0x2B6B,
  SPV_SS_START_INIT_CFUFLAG_REQ = 0x62F0,
  APPI_SS_CHECK_SS_IND = 0x2B3B,
  APPI_SS_UNSTRUCTURED_IND = 0x2B43,
  APPI_SS_UNSTRUCTURED_RSP = 0x2B44,
  APPI_SS_UNSTRUCTURED_RJT = 0x2B45,
  APPI_SS_UNSTRUCTURED_NOTIFY_IND = 0x2B4B,
  APPI_SS_UNSTRUCTURED_NOTIFY_RSP = 0x2B4C,
  APPI_SS_UNSTRUCTURED_NOTIFY_RJT = 0x2B4D,
  APPI_SS_GET_PASSWORD_IND = 0x2B53,
  APPI_SS_GET_PASSWORD_RSP = 0x2B54,
  APPI_SS_CLEAR_CNF = 0x2B59,
  APPI_SS_CLEAR_ERR = 0x2B5A,
  APPI_SS_ASN1_NOTIFY_IND = 0x2B73,
  APPI_SS_FEATURE_SS_IND = 0x2B7B,
  APPI_SS_SESSION_COMPLETE_IND = 0x2B83,
  APPI_SS_CLEAR_TIMER = 0x2B06,
};
// Each operation's confirmation and error: its request + 1 and + 2.
constexpr t_OperationType sps_Cnf(t_OperationType vp_Req) { return static_cast<t_OperationType>(vp_Req + 1); }
constexpr t_OperationType sps_Err(t_OperationType vp_Req) { return static_cast<t_OperationType>(vp_Req + 2); }

// ---------------------------------------------------------------- values

// Operation codes of a request (GSM 09.02), and of parsed strings that are
// no operation.
enum : u8 {
  SPS_OP_REGISTER = 10, SPS_OP_ERASE = 11, SPS_OP_ACTIVATE = 12, SPS_OP_DEACTIVATE = 13, SPS_OP_INTERROGATE = 14,
  SPS_OP_REGISTER_PASSWORD = 17, SPS_OP_USSD = 60, SPS_OP_CPHS_LANG_RESET = 254, SPS_OP_PHONE_NUMBER = 255,
};
// Parse results: 2 a valid command; the others refuse the string as one.
enum : u8 {
  SPS_VALID = 2, SPS_NOT_DIGITS = 13, SPS_IS_USSD = 140, SPS_IS_PHONE_NUMBER = 141, SPS_CHARACTERS_LEFT = 142,
  SPS_ERR_NUMBER = 144, SPS_ERR_PASSWORD = 147, SPS_ERR_NEW_PASSWORD = 150, SPS_ERR_NEW_PASSWORD_AGAIN = 153,
  SPS_ERR_BASIC_SERVICE = 156, SPS_ERR_SS_CODE = 159, SPS_ERR_NO_REPLY_TIME = 162, SPS_ERR_CCBS_INDEX = 165,
};
// SS-Codes (GSM 09.02).
enum : u8 {
  SPS_SS_CLIP = 0x11, SPS_SS_CLIR = 0x12, SPS_SS_COLP = 0x13, SPS_SS_COLR = 0x14, SPS_SS_ALL_FORWARDING = 0x20,
  SPS_SS_CFU = 0x21, SPS_SS_ALL_CONDITIONAL = 0x28, SPS_SS_CFB = 0x29, SPS_SS_CFNRY = 0x2A, SPS_SS_CFNRC = 0x2B,
  SPS_SS_CW = 0x41, SPS_SS_ALL_BARRING = 0x90, SPS_SS_NONE = 255,
};
enum : u8 { SPS_BS_NONE = 255, SPS_BS_TELEPHONY = 11, SPS_BS_ALL_SPEECH = 100, SPS_NO_TIME = 255 };
// Kinds of basic-service code.
enum : u8 { SPS_BS_TELESERVICE = 0, SPS_BS_BEARER = 1 };
enum : u8 { SPS_STRING_MAX = 161 };

// ---------------------------------------------------------------- bodies

enum : u8 { SPS_MAX_FEATURES = 5, SPS_USSD_MAX = 230 };
typedef struct st_sps_FeatureStruct {
  u8 v_BasicServiceCode;  // GSM 02.30 number, 255 unknown
  u8 v_SsStatus;          // 0 not active, 1 active, 2 active and quiescent
  u8 v_NoReplyCondTime;   // seconds, 255 none
  t_upv_ShortPhoneNumber s_LimitedPhoneNumber;
} t_sps_FeatureStruct;

typedef struct st_sps_AppiSsCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_SsCode;
  u8 v_NumberOfSSFeatures;
  t_sps_FeatureStruct a_Feature_Ss[SPS_MAX_FEATURES];
  u8 v_ClirOption;  // interrogation only; 255 none
} t_sps_AppiSsCnf;

// USSD text: alphabet 0 GSM 7-bit, 1 8-bit, 2 UCS2, 255 raw.
typedef struct st_sps_UssdString {
  u8 v_Alphabet;
  u8 v_InitialDCS;
  char a_UssdString[SPS_USSD_MAX];
} t_sps_UssdString;

typedef struct st_sps_AppiUssd {
  t_upv_AppiMsgHeader s_Header;
  t_sps_UssdString s_UssdString;
} t_sps_AppiUssd;

// What the restriction check refused: a call's number, DTMF and bearers
// (type 0), or the request (types 1 and 2).
typedef union un_sps_AppiRestrictionData {
  t_upv_AppiCallRestriction s_Call;
  t_upv_AppiSsRestriction s_Ss;
} t_sps_AppiRestrictionData;

typedef struct st_sps_SsCommandErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_RestrictionType;  // 0 call, 1 supplementary service, 2 USSD
  t_sps_AppiRestrictionData u_RestrictionData;
  t_upv_AlphaId s_AlphaId;
} t_sps_SsCommandErr;

typedef struct st_sps_AppiCauseRjt {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_sps_AppiCauseRjt;

typedef struct st_sps_AppiGetPasswordInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_PasswordType;  // 0 password, 1 new, 2 new again; + 0x80 for the toolkit's operation
} t_sps_AppiGetPasswordInd;

typedef struct st_sps_AppiGetPasswordRsp {
  t_upv_AppiMsgHeader s_Header;
  char a_Password[5];
} t_sps_AppiGetPasswordRsp;

typedef struct st_sps_AppiAsn1NotifyInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_LengthAsn1;
  u8 a_Asn1Data[241];
} t_sps_AppiAsn1NotifyInd;

// ---------------------------------------------------------------- service strings

// Parses a dialled string (at most 161 characters are read) into the
// request it stands for. Returns 2 for a supplementary-service command;
// otherwise 140 (USSD: the record is a USSD request carrying the string),
// 141 (a phone number: operation 255, its CLIR prefix in v_ClirSelect) or
// the refusal that made the string USSD.
u8 sps3_1CheckGsmString(const char* pp_String, t_upv_AppiSsRestriction* pp_Command);
// The service string of a command (USSD: its text; a phone number: the
// CLIR prefix and the number). Returns the new string's parse result.
u8 sps3_40ConvertSsStruct(const t_upv_AppiSsRestriction* pp_Command, t_upv_SsString* pp_String);
// Hook of numbers read from the SIM: a number that is a service string
// keeps its "+" only where the string allows it; its TON/NPI is set.
void sps3_2GsmStringType(t_upv_PhoneNumber* pp_Number);
// Fixed-dialling comparison ("?" matches any character): for two phone
// numbers the number comparison's result (matching digits, 0 none; length
// 255: the stored number as a prefix), else 1 when the strings match, 0
// otherwise.
u8 sps3_50CmpGsmString(const char* pp_String, const char* pp_Number, u8 vp_Length);
// GSM 02.30 basic-service number of a network code of the kind given
// (255 when none), and back (255 when none; numbers from 101 have no code).
u8 sps4_110BasicServiceCode(u8 vp_Kind, u8 vp_NetworkCode);
struct t_sps_BsCode {
  u8 v_Kind, v_Code;
};
t_sps_BsCode sps3_11ConvertBsCode(u8 vp_Number);

// USSD text coded for the network: {1, scheme} then {length, bytes} into
// pp_Out (2 + 1 + 160 bytes at most); false for an unknown alphabet.
bool sps2_104FormatUssd(u8 vp_Scheme, u8 vp_Alphabet, const char* pp_Text, u8* pp_Out, u16* pp_Length);
// Received USSD: the scheme parameter (null when absent) and the text
// parameter {length, bytes}; false when there is no text.
bool sps4_101UssdString(const u8* pp_Scheme, const u8* pp_Text, t_sps_UssdString* pp_Out);

// Whether supplementary-service strings take part in fixed dialling as
// plain text (off unless set).
extern bool v_sps_SetupSsInFdn;

// ---------------------------------------------------------------- the process

extern const t_OperationDescriptor ar_sps_Idle[];
void sps1_0InitProcess();
