// Parameter supervisor, process SPP (41, task 14): battery, field-strength
// and ciphering status, accessories, the switch-off cause, network
// measurements and the timing advance, and the SIM's customer service
// profile (EF CSP), language preference (EF LP) and price per unit (EF
// PUCT). Takes four start-up steps and keeps the alternate-line flag and
// the active line in step with the CSP.
//
// Replies go through the router; the indications to the MMI.
#pragma once

#include "accessi.h"

enum : t_OperationType {
  APPI_PAP_ACTIVATION_REQ = 0x2900,
  APPI_PAP_ACTIVATION_ERR = 0x2902,
  APPI_PAP_BAT_FIELD_STATUS_REQ = 0x2908,
  APPI_PAP_BAT_FIELD_STATUS_CNF = 0x2909,
  APPI_PAP_BAT_FIELD_STATUS_IND = 0x290B,
  APPI_PAP_CONNECTION_STATUS_REQ = 0x2910,
  APPI_PAP_CONNECTION_STATUS_CNF = 0x2911,
  APPI_PAP_CONNECTION_STATUS_IND = 0x2913,
  APPI_PAP_READ_CSP_REQ = 0x2918,
  APPI_PAP_READ_CSP_CNF = 0x2919,
  APPI_PAP_READ_CSP_ERR = 0x291A,
  APPI_PAP_NET_MEASURE_INF_REQ = 0x2928,
  APPI_PAP_NET_MEASURE_INF_CNF = 0x2929,
  APPI_PAP_READ_LANGUAGE_REQ = 0x2930,
  APPI_PAP_READ_LANGUAGE_CNF = 0x2931,
  APPI_PAP_SAVE_LANGUAGE_REQ = 0x2938,
  APPI_PAP_SAVE_LANGUAGE_CNF = 0x2939,
  APPI_PAP_SAVE_LANGUAGE_ERR = 0x293A,
  APPI_PAP_SERVICES_REQ = 0x2940,
  APPI_PAP_SERVICES_CNF = 0x2941,
  APPI_PAP_SERVICES_IND = 0x2943,
  APPI_PAP_READ_PUCT_REQ = 0x2948,
  APPI_PAP_READ_PUCT_CNF = 0x2949,
  APPI_PAP_READ_PUCT_ERR = 0x294A,
  APPI_PAP_SAVE_PUCT_REQ = 0x2950,
  APPI_PAP_SAVE_PUCT_CNF = 0x2951,
  APPI_PAP_SAVE_PUCT_ERR = 0x2952,
  APPI_PAP_SWITCH_OFF_IND = 0x295B,
  APPI_PAP_TIMING_ADVANCE_REQ = 0x2960,
  APPI_PAP_TIMING_ADVANCE_CNF = 0x2961,
  // The end of the PIN check (ACC's group; no value of its own elsewhere).
  APPI_ACC_PIN_CHECK_END_IND = 0x22C3,
  SPV_PAP_START_INIT_LP_REQ = 0x6290,
  SPV_PAP_START_INIT_PUCT_REQ = 0x6298,
  SPV_PAP_START_INIT_CSP_REQ = 0x62A0,
  SPV_PAP_START_INIT_PARAM_REQ = 0x62A8,
  SPV_PAP_START_INIT_FIELDLEV_REQ = 0x62B0,
  // From the environment.
  MOBI_ENV_PLUG_IN_IND = 0x0A0E,
  MOBI_ENV_PLUG_OUT_IND = 0x0A0F,
  MOBI_ENV_SWITCHOFF_IND = 0x0A10,
  MOBI_ENV_BAT_STATUS_IND = 0x0A1C,
};

enum : u8 {
  SPP_INIT_LP = 18, SPP_INIT_PUCT = 19, SPP_INIT_CSP = 20, SPP_INIT_FIELDLEV = 22,
  SPP_EF_PUCT = 31, SPP_EF_CSP = 41, SPP_EF_LP = 49,
  SPP_NB_LANGUAGES = 30, SPP_CAUSE_NOT_ALLOWED = 30, SPP_NO_CODE = 255,
};

// s_spp_Status, in the memory a restart keeps: fields {lowest bit, width}
// of one word, from the most significant bit.
struct t_spp_Field {
  u8 v_Shift, v_Width;
};
inline constexpr t_spp_Field SPP_LOW_OFF{31, 1}, SPP_LEVEL{23, 8}, SPP_CHARGE{21, 2}, SPP_FIELD{13, 8},
    SPP_CIPHER{11, 2}, SPP_TYPE{3, 8}, SPP_FULL_CHARGE{2, 1}, SPP_PLUGGED_POWER_ON{1, 1};
extern u32 s_spp_Status;
u8 spp_Get(t_spp_Field f);
void spp_Set(t_spp_Field f, u32 v);

typedef struct st_spp_StatusCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_BatLevel, v_InCharge, v_LowBattery, v_FieldStrength, v_FullCharge, v_Plugged_PowerOn;
} t_spp_StatusCnf;

typedef struct st_spp_StatusInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_BatLevel, v_InCharge, v_LowBattery, v_FieldStrength, v_Cipher, v_BatType, v_FullCharge, v_Plugged_PowerOn;
} t_spp_StatusInd;

typedef struct st_spp_ConnectionInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ConnectionEvent;  // 0 plugged in, 255 plugged out
  u32 v_Peripherals;
} t_spp_ConnectionInd;

typedef struct st_spp_MeasureCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_MeasLength;
  u8 a_MeasContents[16];
  u8 a_Gap[3];
  u8 v_BcchLength;
  u8 a_BcchContents[40];
} t_spp_MeasureCnf;
static_assert(offsetof(t_spp_MeasureCnf, v_BcchLength) == 12 + 20);

typedef struct st_spp_TimingAdvanceCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_MeStatus;
  u16 v_TimingAdvance;
} t_spp_TimingAdvanceCnf;

typedef struct st_spp_ActivationErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Activation_ID, v_CauseSelect, v_Cause;
} t_spp_ActivationErr;

typedef struct st_spp_ErrBody {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect, v_Cause;
} t_spp_ErrBody;

typedef struct st_spp_LanguageReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_NumberOfLanguages;
  u8 a_Gap[3];
  u8 a_ListOfPreferedLanguages[SPP_NB_LANGUAGES];
} t_spp_LanguageReq;
static_assert(offsetof(t_spp_LanguageReq, a_ListOfPreferedLanguages) == 12 + 4);

typedef struct st_spp_ReadLanguageCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_NumberOfLanguages;
  u8 a_Gap[3];
  u8 a_ListOfPreferedLanguages[SPP_NB_LANGUAGES];
  u8 a_Gap2[2];
  u32 v_SupportedLanguages;
  u8 v_LanguageMode;
} t_spp_ReadLanguageCnf;
static_assert(offsetof(t_spp_ReadLanguageCnf, a_ListOfPreferedLanguages) == 12 + 4);
static_assert(offsetof(t_spp_ReadLanguageCnf, v_SupportedLanguages) == 12 + 36);
static_assert(offsetof(t_spp_ReadLanguageCnf, v_LanguageMode) == 12 + 40);

typedef struct st_spp_PuctRecord {
  t_upv_AppiMsgHeader s_Header;
  char v_CurrencyCodeValue[4];
  u8 a_PricePerUnitValue[2];
  u8 a_Gap[2];
  u8 v_PricePerUnitValue[sizeof(double)];  // a double in the processor's order
} t_spp_PuctRecord;
static_assert(offsetof(t_spp_PuctRecord, v_PricePerUnitValue) == 12 + 8);

enum : u8 { SPP_NB_CSP_GROUPS = 11 };
typedef struct st_spp_ReadCspCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_NumberOfServiceGroupeCode;
  u8 a_Gap[3];
  // Groups 1-9, 0xC0, 0xD5: v_CallOffering ... v_InformationNumbers.
  u8 a_Services[SPP_NB_CSP_GROUPS];
} t_spp_ReadCspCnf;

// The allowed SIM languages (bit 31 - i: language i of the table) and the
// language codes of EF LP.
extern u32 v_spp_AllowedLanguages;
extern const u8 ar_spp_GsmLanguages[SPP_NB_LANGUAGES];
// The EF LP contents last read for a language request.
extern u8 gv_LPsize;
extern const u8* gp_LPdata;

// The code when the handset allows it, else 255.
u8 spp6_100LpConvToMmi(u8 vp_Code);
// Moves the code to position vp_Pos of the list of vp_Count codes.
void spp6_102UpdLanguagePriority(u8 vp_Count, u8* pp_List, u8 vp_Code, u8 vp_Pos);
// The price per unit of EF PUCT bytes 4 and 5.
double spp7_104GSMtofloat(const u8* pp_Bytes);

extern const t_OperationDescriptor a_spp_Init[];
void spp0_0InitProcess();
