// Network supervisor, process SPN (44, task 14): registration through MM
// and GMM for the start-up process and the applications, the registration
// state and roaming, the preferred PLMN list, the manual search, the radio
// mode, restart, GPRS class and availability, the detach timer, and the
// names that travel with every registration indication (service-provider
// name, operator name, PNN names from EF OPL and EF PNN).
#pragma once

#include "accessi.h"
#include "sm.h"
#include "spvneti.h"

enum : t_OperationType {
  APPI_NET_SET_RADIO_MODE_REQ = 0x2C00,
  APPI_NET_SET_RADIO_MODE_CNF = 0x2C01,
  APPI_NET_REGISTRATION_REQ = 0x2C08,
  APPI_NET_REGISTRATION_CNF = 0x2C09,
  APPI_NET_REGISTRATION_ERR = 0x2C0A,
  APPI_NET_REGISTRATION_IND = 0x2C0B,
  APPI_NET_NO_REGISTRATION_IND = 0x2C13,
  APPI_NET_REGISTRATION_START_IND = 0x2C1B,
  APPI_NET_RESTART_REQ = 0x2C20,
  APPI_NET_RESTART_CNF = 0x2C21,
  APPI_NET_CANCEL_MANUAL_SEARCH_REQ = 0x2C28,
  APPI_NET_CANCEL_MANUAL_REGISTER_REQ = 0x2C30,
  APPI_NET_AVAILABLE_PLMN_REQ = 0x2C38,
  APPI_NET_AVAILABLE_PLMN_CNF = 0x2C39,
  APPI_NET_AVAILABLE_PLMN_ERR = 0x2C3A,
  APPI_NET_GET_PLMN_LIST_REQ = 0x2C40,
  APPI_NET_GET_PLMN_LIST_CNF = 0x2C41,
  APPI_NET_GET_PLMN_LIST_ERR = 0x2C42,
  APPI_NET_SAVE_PLMN_LIST_REQ = 0x2C48,
  APPI_NET_SAVE_PLMN_LIST_CNF = 0x2C49,
  APPI_NET_SAVE_PLMN_LIST_ERR = 0x2C4A,
  APPI_NET_LOCAL_INFO_IND = 0x2C53,
  APPI_NET_GPRS_SWITCH_CLASS_REQ = 0x2C58,
  APPI_NET_GPRS_SWITCH_CLASS_CNF = 0x2C59,
  APPI_NET_GPRS_SWITCH_CLASS_ERR = 0x2C5A,
  APPI_NET_GPRS_SWITCH_CLASS_IND = 0x2C5B,
  APPI_NET_GPRS_AVAILABILITY_IND = 0x2C63,
  APPI_NET_SERVICES_REQ = 0x2C68,
  APPI_NET_SERVICES_CNF = 0x2C69,
  APPI_NET_SERVICES_IND = 0x2C6B,
  APPI_NET_GET_PNN_LIST_REQ = 0x2C70,
  APPI_NET_GET_PNN_LIST_CNF = 0x2C71,
  APPI_NET_GET_PNN_LIST_ERR = 0x2C72,
  SPV_NET_START_INIT_PLMNLIST_REQ = 0x6210,
  SPV_NET_START_INIT_DATA_REQ = 0x6218,
  SPV_NET_START_INIT_SPN_REQ = 0x6220,
  SPV_NET_START_INIT_ONSF_REQ = 0x6228,
  SPV_NET_START_INIT_ZONALZELTA_REQ = 0x6238,
  SPV_NET_START_INIT_APLMN_REQ = 0x6240,
  SPV_NET_START_INIT_OPL_REQ = 0x6250,
  SPV_NET_START_INIT_PNN_REQ = 0x6258,
  SPN_DETACH_TIMER_EXPIRY = 0x2C06,
  MOBI_ENV_RADIO_ON_CNF = 0x0A17,
  MOBI_ENV_RADIO_OFF_CNF = 0x0A19,
};

// Start-up steps.
enum : u8 {
  SPN_INIT_PLMNSEL = 34, SPN_INIT_DATA = 35, SPN_INIT_SPN = 36, SPN_INIT_ONSF = 37, SPN_INIT_HZ = 39,
  SPN_INIT_APLMN = 40, SPN_INIT_OPL = 42, SPN_INIT_PNN = 43,
};
// SIM files.
enum : u8 {
  SPN_EF_PLMNSEL = 27, SPN_EF_SPN = 33, SPN_EF_ONS_SHORT = 43, SPN_EF_ONS = 45, SPN_EF_FPLMN = 56,
  SPN_EF_PNN = 61, SPN_EF_OPL = 62, SPN_EF_HZ = 63, SPN_EF_ACTING_HPLMN = 69,
};
// Causes of SPN's own (cause select 16).
enum : u8 { SPN_CAUSE_WRONG_STATE = 50, SPN_CAUSE_BUSY = 51, SPN_CAUSE_TOO_MANY = 30 };
enum : u8 { SPN_NAME_SIZE = 26, SPN_MAX_PLMN = 85, SPN_MAX_AVAIL = 8, SPN_MAX_OPL = 50, SPN_MAX_PNN = 20 };
// The detach timer: kernel timer 0x2C2C06, expiry 0x2C06.
inline constexpr u32 SPN_DETACH_TIMER_ID = 0x2C2C06;

// Names that travel with the registration messages.
typedef struct st_spn_PnnName {
  char a_Text[SPN_NAME_SIZE];
  u8 v_PnnNameAlphabet;  // 255: no name
  u8 v_AddCountryInitials;
} t_spn_PnnName;

typedef struct st_spn_AppiRegistrationInd {
  t_upv_AppiMsgHeader s_Header;
  u16 v_MccValue, v_MncValue, v_CellIdentity, v_LacIdentity;
  u8 v_RegState, v_DisplayCondition;
  char a_SpName[SPN_NAME_SIZE];
  u8 v_AlphabetSpName, v_AlphabetOperatorName;
  char a_OperatorName[SPN_NAME_SIZE];
  u8 v_RoamingValue, v_BandIndication;
  u8 v_Line1ZonalIndicator;
  char a_Line1ZonalLabel[13];
  u8 v_AlphabetLine1;
  u8 v_Line2ZonalIndicator;
  char a_Line2ZonalLabel[13];
  u8 v_AlphabetLine2;
  t_spn_PnnName s_PnnName;
} t_spn_AppiRegistrationInd;
typedef t_spn_AppiRegistrationInd t_spn_AppiRegistrationCnf;

typedef struct st_spn_AppiRegistrationStartInd {
  t_upv_AppiMsgHeader s_Header;
  u16 v_MccValue, v_MncValue;
  u8 v_RegState;
  char a_SpName[SPN_NAME_SIZE];
  u8 v_AlphabetSpName, v_AlphabetOperatorName;
  char a_OperatorName[SPN_NAME_SIZE];
} t_spn_AppiRegistrationStartInd;

typedef struct st_spn_AppiServicesInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ServiceBloc;
  u8 a_AccConditions;
  char a_SpName[SPN_NAME_SIZE];
  u8 v_AlphabetSpName, v_AlphabetOperatorName;
  char a_OperatorName[SPN_NAME_SIZE];
} t_spn_AppiServicesInd;

typedef struct st_spn_PlmnEntry {
  u16 v_MccValue, v_MncValue;
  u8 v_NetworkAllowed;  // 255 allowed, 0 forbidden
} t_spn_PlmnEntry;
typedef struct st_spn_AppiGetPlmnListCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_MaxNbPlmn, v_NbPlmn;
  t_spn_PlmnEntry s_Plmn[SPN_MAX_PLMN];
} t_spn_AppiGetPlmnListCnf;

typedef struct st_spn_PlmnWords {
  u16 v_MccValue, v_MncValue;
} t_spn_PlmnWords;
typedef struct st_spn_AppiSavePlmnListReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_NbPlmn;
  t_spn_PlmnWords s_Plmn[SPN_MAX_PLMN];
} t_spn_AppiSavePlmnListReq;

typedef struct st_spn_AvailPlmn {
  u16 v_MccValue, v_MncValue, v_LacValue;
  u8 v_NetworkAllowed;
} t_spn_AvailPlmn;
typedef struct st_spn_AppiAvailPlmnCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_NbPlmn;
  t_spn_AvailPlmn s_Plmn[SPN_MAX_AVAIL];
} t_spn_AppiAvailPlmnCnf;

typedef struct st_spn_AppiGetPnnListCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_PnnListLength;
  t_spn_PnnName a_PnnNameList[SPN_MAX_PNN];
} t_spn_AppiGetPnnListCnf;

// A network name of GSM 04.08 decoded: alphabet 4 (default alphabet, in
// the phone's character set) or 2 (UCS2).
typedef struct st_spn_NitzNetworkName {
  char a_Text[60];
  u8 v_NitzAlphabet;
  u8 v_AddCountryInitials;
} t_spn_NitzNetworkName;
// From the element's length octet (null: none), at most vp_Size bytes of
// it readable; returns L - 1.
u8 spn1_151DecodeNitzNetworkName(const u8* pp_Ie, u16 vp_Size, t_spn_NitzNetworkName* pp_Out);
// The default PLMN: the acting home PLMN when read, else the IMSI's.
void spn1_112GetDefaultPlmn(u16* pp_Mcc, u16* pp_Mnc);
// The network counts as the home network (against the acting home PLMN).
bool spn1_191IsTruePlmn(u16 vp_Mcc, u16 vp_Mnc);
// The PNN record for a PLMN and LAC (0: none).
u8 spn1_190GetPnnRecord(u16 vp_Mcc, u16 vp_Mnc, u16 vp_Lac);

// The GPRS registration state last reported.
extern u8 v_spn_CurrGprsState;
extern const t_OperationDescriptor a_spn_Init[];
void spn0_0Init();
