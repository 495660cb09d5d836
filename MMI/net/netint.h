// Network module inside: its tables, lists and the functions its files share.
#pragma once

#include "lk8nav.h"
#include "lk8screen.h"
#include "look.h"
#include "net.h"
#include "spn.h"

// ---------------------------------------------------------------- name tables

typedef struct st_Plmn {
  const char* p_Name;
  u16 v_CountryCode;  // MCC value
  u8 v_NetworkCode;   // two-digit MNC
  u8 v_Pad;
  u16 v_IntDialCode;  // country calling code as a number
  u8 v_LP;            // preferred language, 255 none
  u8 v_DefaultType;   // default language
} s_Plmn;

typedef struct st_Plmn_ForUSA {
  const char* p_Name;
  u16 v_CountryCode;
  u16 v_NetworkCode;  // three-digit MNC
  u8 v_Pad;
  u16 v_IntDialCode;
  u8 v_LP;
  u8 v_DefaultType;
} s_Plmn_ForUSA;

enum : u16 { NET_PLMN_ROWS = 496, NET_PLMN_USA_ROWS = 65 };
extern const s_Plmn ga_gui_PLMNTable[NET_PLMN_ROWS];
extern const s_Plmn_ForUSA ga_gui_PLMNTable_ForUSA[NET_PLMN_USA_ROWS];
extern const u16 gv_gui_MaxPLMN, gv_gui_MaxPLMN_ForUSA;

// The country uses three-digit network codes.
bool net_ThreeDigitCountry(u16 vp_Mcc);

// ---------------------------------------------------------------- module data

enum : u8 { NET_MAX_AVAIL_LIST = 20 };

typedef struct st_AvailPlmn {
  u16 Mcc;
  u16 Mnc;
  char PlmnName[NET_NAME_SIZE];
} s_AvailPlmn;
typedef struct st_AvailPlmnList {
  u8 NbList;
  s_AvailPlmn AvailPlmnInfo[NET_MAX_AVAIL_LIST];
} s_AvailPlmnList;

typedef struct st_LatestPlmnInfo {
  u16 v_Mcc, v_Mnc, v_Lac;
} s_LatestPlmnInfo;

extern u8 gv_prev_regstate, gv_RomingDisplayConditionValue, gv_CauseSelect, gv_NoRegRejectCauseSelect,
    gv_NoRegRejectCause, gv_IsPrevEmergency, gv_RegInitial, gv_MajorReject, gv_Count_NoRegi_IND,
    gv_ManualSelect_FromMenu, gv_NowIn_IdleManualSearch, ManualResarchCount, gv_ind_ActiveLine,
    gv_AvailablePlmnNb;
extern u16 Temp_MccValue, Temp_MncValue;
extern s_LatestPlmnInfo LastRegNetwork;
extern t_spn_PnnName gs_PnnName;
extern char ga_PlmnName[NET_NAME_SIZE];
extern t_spn_AppiAvailPlmnCnf gs_AppiAvailablePlmnList;
extern s_AvailPlmnList AvailPlmnList;
extern t_spn_AppiGetPlmnListCnf gs_AppiPreferredPlmnList;
extern char temp_StrPLMN[NET_MAX_AVAIL_LIST][NET_NAME_SIZE];
extern t_LookList ManualSelect_PLMNLIST;
extern u16 gv_selected_index_known_plmn, gv_selected_index_available_plmn, gv_selected_index_preferred_plmn;

// ---------------------------------------------------------------- shared functions

// Persistent settings of the module.
u8 net_PlmnMode();
void net_SavePlmnMode(u8 vp_Mode);
u8 net_ActiveLine();
bool net_OfflineMode();
// The registration cleared: no network, state 255, no roaming, no names.
void net_ClearRegistration();
// A SIM text field (0x80: count and UCS2 characters, else 8-bit text) as
// UTF-8 into pp_Out (NET_NAME_SIZE bytes).
void net_DecodeSimText(const char* pp_Field, size_t vp_FieldSize, char* pp_Out);
// Edit buffer: a fresh one holding pp_Text.
void net_EditBuffer(const char* pp_Text);
// ALS indicators 24 and 25 after the active line.
void net_AlsIndicators(u8 vp_Line);
// Idle operator name (task 0).
void net1_0BuildIdleName();
// Requests.
void net1_0SendAvailablePlmnReq();
void net1_4SendGetPlmnListReq();
void net1_1SendReRegistrationReq(u8 v_RegisType);
void net1_5SendRequest(u8 vp_Code, u16 vp_A3);
// The manual-selection list from AvailPlmnList.
void net1_6BuildSelectionList();
// The restart after a band change: the band word stored, then the
// environment's ordered switch-off.
void net1_9RestartAfterBandChange();

// General Defense codes of the module.
enum : u32 { NET_GD = 0x83000000u };
