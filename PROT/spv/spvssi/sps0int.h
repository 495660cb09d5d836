// Supplementary-services supervisor: the service-string grammar its files
// share.
#pragma once

#include "spvssi.h"

// Fields of a service string.
enum : u8 {
  SPS_F_SS_CODE = 1, SPS_F_BASIC_SERVICE = 2, SPS_F_PASSWORD = 3, SPS_F_NEW_PASSWORD = 4,
  SPS_F_NEW_PASSWORD_AGAIN = 5, SPS_F_NUMBER = 6, SPS_F_NO_REPLY_TIME = 7, SPS_F_CCBS_INDEX = 8, SPS_NB_FIELDS = 9,
};
enum : u8 { SPS_NONE_FIELD = 0, SPS_MANDATORY = 1, SPS_OPTIONAL = 2, SPS_FORBIDDEN = 3 };

struct t_sps_FieldRule {
  u8 v_Field, v_Presence;
};
// A service code allowed in a row, with its further fields; v_SsCode 255
// closes the list and is the entry used without a code.
struct t_sps_CodeEntry {
  u8 v_SsCode;
  t_sps_FieldRule a_Fields[3];
};
struct t_sps_GsmStringFormat {
  const char* p_Prefix;
  u8 v_Operation;
  u8 v_CodePresence;
  u8 a_InitFields[3];
  const t_sps_CodeEntry* p_Codes;
};
enum : u8 { SPS_NB_ROWS = 6 };
extern const t_sps_GsmStringFormat ar_sps_GsmStringFormat[SPS_NB_ROWS];

struct t_sps_FieldLength {
  u8 v_Min, v_Max, v_Error;
};
extern const t_sps_FieldLength ar_sps_FieldLength[SPS_NB_FIELDS];

struct t_sps_SsCodeConversion {
  const char* p_Text;
  u8 v_SsCode;
};
extern const t_sps_SsCodeConversion ar_sps_SsCodeConversion[];

struct t_sps_BasicServiceCode {
  u8 v_Code, v_Number;
};
extern const t_sps_BasicServiceCode ar_sps_TeleBasicServiceCode[];
extern const t_sps_BasicServiceCode ar_sps_BearerBasicServiceCode[];
extern const u8 v_sps_NbTeleBasicServiceCode, v_sps_NbBearerBasicServiceCode;

// Four-digit international dialling codes of the CPHS language reset; the
// first, "0000", is the automatic choice.
extern const char ar_sps_CphsLangResetFormat[][5];
extern const u8 v_sps_NbCphsLangReset;

// Process states.
extern const t_OperationDescriptor ar_sps_ReadCfuFile[], ar_sps_SaveCfuFile[], ar_sps_UssdResponse[],
    ar_sps_WaitNetwork[], ar_sps_CheckRestrictions[], ar_sps_AsynchronousEvents[];

// A forwarding-feature list parameter {length, count, elements} into at
// most 5 features (vp_Status: the overall status); returns the count.
u8 sps4_112FeatureList(const u8* pp_List, u8 vp_Status, t_sps_FeatureStruct* pp_Out);
