// Network module: its data, start, conditions and tasks, the persistent
// settings it reads and writes, and the band choice.
#include <cstring>

#include "din0state.h"
#include "lk8screen.h"
#include "netint.h"
#include "rapi.h"
#include "rtke.h"
#include "sec.h"
#include "upvi.h"

// Keeps the network module's state and serves the scripts that test and change it. net0_4if
// answers a condition and net0_5task runs an action, both chosen by v_attrib2 with v_attrib3 as
// operand, and net0_0init gives the state its start values. PLMN mode, active line, band and
// offline mode have no variable here: they are bit fields of stored blocks, read again at each
// use, so a saved change shows at the next test. The lists and registration values are globals
// shared with the module's other sources.
u8 gv_AutomaticSelectStatus;
u8 gv_DispCondition;
u8 gv_RegState;
u16 gv_MccValue, gv_MncValue, gv_LacValue;
u8 gv_RoamingValue, gv_RegStart, gv_GprsAvailability;
char ga_SpName[NET_NAME_SIZE], ga_OnsName[NET_NAME_SIZE], ga_PlmnName[NET_NAME_SIZE];
char ga_PLMNString[NET_PLMN_STRING_SIZE], ga_PLMNString2[NET_PLMN_STRING_SIZE];

u8 gv_prev_regstate, gv_RomingDisplayConditionValue, gv_CauseSelect, gv_NoRegRejectCauseSelect, gv_NoRegRejectCause,
    gv_IsPrevEmergency, gv_RegInitial, gv_MajorReject, gv_Count_NoRegi_IND, gv_ManualSelect_FromMenu,
    ManualResarchCount, gv_ind_ActiveLine, gv_AvailablePlmnNb;
u16 Temp_MccValue, Temp_MncValue;
s_LatestPlmnInfo LastRegNetwork;
t_spn_PnnName gs_PnnName;
t_spn_AppiAvailPlmnCnf gs_AppiAvailablePlmnList;
s_AvailPlmnList AvailPlmnList;
t_spn_AppiGetPlmnListCnf gs_AppiPreferredPlmnList;
char temp_StrPLMN[NET_MAX_AVAIL_LIST][NET_NAME_SIZE];
t_LookList ManualSelect_PLMNLIST;
u16 gv_selected_index_known_plmn, gv_selected_index_available_plmn, gv_selected_index_preferred_plmn;

namespace {

enum : u16 { BLOCK_SETTINGS = 0x0F05, BLOCK_FEATURES = 0x0701, BLOCK_OFFLINE = 0x0F7E };
enum : u32 {
  PLMN_MODE_MASK = 7u << 24,
  // BAND_ALL is the mask of a save, so a new choice replaces the whole band field and leaves the
  // other bits of the word out of it.
  BAND_DCS = 1u << 15, BAND_EGSM = 1u << 14, BAND_GSM = 1u << 13, BAND_GSM850 = 1u << 12, BAND_PCS1900 = 1u << 11,
  BAND_ALL = BAND_DCS | BAND_EGSM | BAND_GSM | BAND_GSM850 | BAND_PCS1900,
};
// Texts and indicators of the tasks.
enum : u16 { TXT_LIMITED_SERVICE = 736 };
enum : u8 { IND_LIMITED = 11, IND_LINE1 = 24, IND_LINE2 = 25 };
enum : u32 { LOCK_FLAG_MASK = 0x10184, LOOK_FLAG_BIT3 = 8 };

// Browses one list: a4 0 first entry, 1 next, 2 previous, wrapping.
u16 Browse(u16 vp_Current, u16 vp_Count, u16 vp_Step) {
  // Keeps the vp_Count - 1 below from going under zero. With 3 entries, next from 2 gives 0 and
  // previous from 0 gives 2; an index left beyond a list that has become shorter is brought back
  // inside it by each of the steps.
  if (vp_Count == 0) return 0;
  switch (vp_Step) {
    case 0: return 0;
    case 1: return static_cast<u16>(vp_Current + 1 >= vp_Count ? 0 : vp_Current + 1);
    case 2: return static_cast<u16>(vp_Current == 0 || vp_Current > vp_Count ? vp_Count - 1 : vp_Current - 1);
    default: return vp_Current < vp_Count ? vp_Current : 0;
  }
}

void BrowseLists(u16 a3, u16 a4) {
  switch (a3) {
    case 0: {
      // gv_gui_MaxPLMN is the last row's index, so the count passed on is one more.
      gv_selected_index_known_plmn = Browse(gv_selected_index_known_plmn, gv_gui_MaxPLMN + 1, a4);
      const s_Plmn& r = ga_gui_PLMNTable[gv_selected_index_known_plmn];
      net1_12MccMnc2EBString(1, r.v_CountryCode, r.v_NetworkCode, 1);
      break;
    }
    case 1: {
      const u8 n = gs_AppiAvailablePlmnList.v_NbPlmn;
      // An empty list leaves the index and the edit buffer as they were.
      if (n == 0) return;
      gv_selected_index_available_plmn = Browse(gv_selected_index_available_plmn, n, a4);
      const t_spn_AvailPlmn& p = gs_AppiAvailablePlmnList.s_Plmn[gv_selected_index_available_plmn];
      // A forbidden network is passed as 2, which puts '#' on its digits when no table row names
      // it.
      net1_12MccMnc2EBString(1, p.v_MccValue, p.v_MncValue, p.v_NetworkAllowed != 0 ? 1 : 2);
      break;
    }
    case 2: {
      const u8 n = gs_AppiPreferredPlmnList.v_NbPlmn;
      if (n == 0) return;
      gv_selected_index_preferred_plmn = Browse(gv_selected_index_preferred_plmn, n, a4);
      const t_spn_PlmnEntry& p = gs_AppiPreferredPlmnList.s_Plmn[gv_selected_index_preferred_plmn];
      net1_12MccMnc2EBString(1, p.v_MccValue, p.v_MncValue, p.v_NetworkAllowed != 0 ? 1 : 2);
      break;
    }
    case 3: net1_6BuildSelectionList(); break;
    default: break;
  }
}

// While an automatic selection is marked, the operator line stays as it is and only the
// limited-service indicator may change.
void RegistrationStatusLine(u16 vp_Text) {
  if (gv_AutomaticSelectStatus != 0) {
    if (vp_Text == TXT_LIMITED_SERVICE) lk_ConvertIndicator(IND_LIMITED, 1);
    return;
  }
  const char* pl_Text = lk_get_text(vp_Text);
  // Comparing first means that a repeated indication with the same text does not reset
  // gv_IdleSearchDisplay or the second line.
  if (std::strncmp(ga_PLMNString, pl_Text, sizeof ga_PLMNString) != 0) {
    gv_IdleSearchDisplay = 0;
    ::strncpy(ga_PLMNString, pl_Text, sizeof ga_PLMNString - 1);
    // strncpy writes no end mark when the text fills the 49 bytes it may use.
    ga_PLMNString[sizeof ga_PLMNString - 1] = 0;
    // The second line may still hold the rest of a split operator name, which does not belong to a
    // status text.
    ga_PLMNString2[0] = 0;
  }
  if (vp_Text == TXT_LIMITED_SERVICE) lk_ConvertIndicator(IND_LIMITED, 1);
}

void SendGprsSwitchClass(u16 a3) {
  struct t_Req {
    t_upv_AppiMsgHeader s_Header;
    u8 v_RegGprsClass;
    u8 v_PdpActivation;
  };
  auto* m = rtk_NewMsg<t_Req>(16);
  // Without a message block the request is dropped and the script gets no sign of it.
  if (m == nullptr) return;
  m->v_RegGprsClass = a3 == 1 ? 2 : 0;
  m->v_PdpActivation = 0;
  rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPN, 0, APPI_NET_GPRS_SWITCH_CLASS_REQ, &m->s_Header.s_FsmHeader);
}

void BandConfirmation() {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer("Band Selection");
  lk3_1SetEditBufferPosition(2);
  lk3_2WriteEditBuffer("This Mobile Will be Rebooted\nDo You Want to Continue ?");
  lk3_1SetEditBufferPosition(1);
  gs_Softkey.v_sg = SG_NET;
  gs_Softkey.v_left = 77;
  gs_Softkey.v_right = 76;
}

}  // namespace

// ---------------------------------------------------------------- settings

u8 net_PlmnMode() { return static_cast<u8>(upv0_BlockWord(BLOCK_SETTINGS, 0) >> 24 & 7); }

// Mode 1 is written as 0x01000000. The mask limits the save to bits 24 to 26, since the same word
// also holds the active line in bits 10 to 12.
void net_SavePlmnMode(u8 vp_Mode) {
  upv0_SaveBlockBits(BLOCK_SETTINGS, 0, PLMN_MODE_MASK, static_cast<u32>(vp_Mode & 7) << 24);
}

u8 net_ActiveLine() { return static_cast<u8>(upv0_BlockWord(BLOCK_SETTINGS, 0) >> 10 & 7); }

bool net_OfflineMode() { return (upv0_BlockWord(BLOCK_OFFLINE, 0) >> 24) != 0; }

void net_EditBuffer(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Text);
}

// Puts back the "none" values of the network and forgets its names. The LAC is not touched here,
// so net0_0init sets it itself.
void net_ClearRegistration() {
  gv_MccValue = 0xFFFF;
  gv_MncValue = 0xFF;
  gv_RegState = 255;
  gv_RoamingValue = 0;
  std::memset(ga_SpName, 0, sizeof ga_SpName);
  std::memset(ga_OnsName, 0, sizeof ga_OnsName);
  std::memset(ga_PlmnName, 0, sizeof ga_PlmnName);
  std::memset(&gs_PnnName, 0, sizeof gs_PnnName);
  // Must follow the memset, which would leave the alphabet at 0 instead of 255.
  gs_PnnName.v_PnnNameAlphabet = 255;
}

// ---------------------------------------------------------------- bands

void net1_13BandSelection(u8 v_Param) {
  // Choice 0 gives 0xC000, 1 gives 0x0800 and the others, the menu's 3 and 4 among them, give
  // 0xC800.
  u32 v;
  switch (v_Param) {
    case 0: v = BAND_EGSM | BAND_DCS; break;
    case 1: v = BAND_PCS1900; break;
    default: v = BAND_PCS1900 | BAND_EGSM | BAND_DCS; break;
  }
  upv0_SaveBlockBits(BLOCK_FEATURES, 0, BAND_ALL, v);
}

u8 net1_14CurrentBand() {
  const u32 w = upv0_BlockWord(BLOCK_FEATURES, 0);
  // Packs the band bits into a small number to compare whole combinations: 0xC800 gives 1 + 8 + 16
  // = 25, read as choice 2, and 0xC000 gives 24, read as 0. BAND_GSM is not looked at.
  const u8 v = static_cast<u8>(((w & BAND_PCS1900) != 0 ? 1 : 0) | ((w & BAND_GSM850) != 0 ? 2 : 0) |
                               ((w & BAND_EGSM) != 0 ? 8 : 0) | ((w & BAND_DCS) != 0 ? 16 : 0));
  return v == 1 ? 1 : v == 25 ? 2 : 0;
}

bool net1_13CheckHomePlmn() { return acc3_103CheckMccSimCard(gv_MccValue) && acc3_104CheckMncSimCard(gv_MncValue); }

void net1_9RestartAfterBandChange() {
  // The band word is in the store's RAM image (task 8); the environment
  // has the store write it, then restarts the handset (no crash record).
  auto* m = rtk_NewMsg<t_MsgHeader>();
  // With no message block the handset keeps running, although the new band word has already been
  // saved.
  if (m == nullptr) return;
  rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_ENV, 0, HARI_ENV_INIT_RESTART_REQ, m);
}

// ---------------------------------------------------------------- plug-in entries

void net0_0init() {
  Temp_MccValue = 0xFFFF;
  Temp_MncValue = 0xFF;
  net_ClearRegistration();
  gv_LacValue = 0xFFFF;
  gv_CauseSelect = 255;
  gv_RomingDisplayConditionValue = 0;
  gv_GprsAvailability = 0;
  // With 3 here and 255 in gv_RegState none of the tests in mcc_net_disp_plmn holds, so the idle
  // line is left alone until the first indication.
  gv_RegStart = 3;
  gv_RegInitial = 1;
  gv_IsPrevEmergency = 0;
  std::memset(ga_PLMNString, 0, sizeof ga_PLMNString);
  std::memset(ga_PLMNString2, 0, sizeof ga_PLMNString2);
  gv_Count_NoRegi_IND = gv_prev_regstate = gv_ManualSelect_FromMenu = gv_NowIn_IdleManualSearch = 0;
  gv_AutomaticSelectStatus = 0;
  ManualSelect_PLMNLIST = {};
  LastRegNetwork = {0xFFFF, 255, 0xFFFF};
  gv_NoRegRejectCause = gv_NoRegRejectCauseSelect = gv_MajorReject = 0;
  ManualResarchCount = 0;
  gv_AvailablePlmnNb = 0;
  gs_AppiAvailablePlmnList = {};
  AvailPlmnList = {};
  gs_AppiPreferredPlmnList = {};
  gv_selected_index_known_plmn = gv_selected_index_available_plmn = gv_selected_index_preferred_plmn = 0;
}

// Tests are free of side effects except 12 and 21, which change their counters; asking those twice
// gives a different answer.
bool net0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return false;
  const u16 a3 = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case 0: return gs_AppiAvailablePlmnList.v_NbPlmn == a3;
    case 1: return gv_RegState == 0;
    case 2: return gv_RegState == 1;
    case 3: return gv_RegState == 2;
    case 4: return gv_RegState == 3;
    case 10: return gv_RegState == 255;
    case 5: return gv_RegStart == 0;
    case 6: return gv_RegStart == 1;
    case 9: return gv_RegStart == 2;
    case 7: return a3 == gv_GprsAvailability;
    case 8: return a3 == gv_IsPrevEmergency;
    case 11: return a3 == net_PlmnMode();
    case 12:
      // Holds once per count: the step to 2 makes the next test fail until the counter is 1 again.
      // Needs manual mode and no idle search under way.
      if (net_PlmnMode() == 1 && gv_Count_NoRegi_IND == 1 && gv_NowIn_IdleManualSearch == 0) {
        gv_Count_NoRegi_IND = 2;
        return true;
      }
      return false;
    case 13: return FolderState() == 1;
    case 14: return !CheckIdleState();
    case 15: return (v_din_LcdState == 0 || din0_11LcdlightState() == 2) && FolderCloseId == 0;
    case 16: return (Get_Lock_Flag() & LOCK_FLAG_MASK) != 0;
    case 17: return (GetLookFlag() & LOOK_FLAG_BIT3) != 0;
    case 18: return net1_14CurrentBand() == a3;
    case 19: return gv_MccValue == 0x13F0;
    // Packed like "460" to 0x64F0, this is country code 310.
    case 20: return gs_AppiAvailablePlmnList.v_NbPlmn > gv_AvailablePlmnNb;
    // True while a found network still waits for its PNN answer; gv_AvailablePlmnNb is the
    // position of the next one.
    case 21:
      // After task 13 sets 2, the first two failed searches answer false and use up a retry, and
      // the third answers true, making three searches in all.
      if (ManualResarchCount == 0) return true;
      --ManualResarchCount;
      return false;
    case 22:
      return gv_DisplayOns == 0 && ga_SpName[0] == 0 && net1_15OnsSupport() && GreetingEndId != 0 &&
             gv_Pin1Status == 2;
    default: return false;
  }
}

void net0_5task(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 a3 = pp_Mcc->v_attrib3, a4 = pp_Mcc->v_attrib4;
  switch (pp_Mcc->v_attrib2) {
    case 0: net1_0BuildIdleName(); break;
    case 1: BrowseLists(a3, a4); break;
    case 2: RegistrationStatusLine(a4); break;
    case 3: net_EditBuffer("Registered"); break;
    case 4:
      net_SavePlmnMode(static_cast<u8>(a3));
      // Either value, being non-zero, stops RegistrationStatusLine from replacing the operator
      // line. Storing manual mode leaves the status unchanged.
      if (a3 == 0) gv_AutomaticSelectStatus = gv_RegState == 2 ? 2 : 1;
      break;
    case 5: gv_ManualSelect_FromMenu = static_cast<u8>(a3); break;
    case 6: gv_NowIn_IdleManualSearch = static_cast<u8>(a3); break;
    case 7: SendGprsSwitchClass(a3); break;
    case 8: net1_13BandSelection(static_cast<u8>(a3)); break;
    case 9: net1_9RestartAfterBandChange(); break;
    case 10: BandConfirmation(); break;
    case 11: AvailPlmnList.NbList = 0; break;
    case 12: {
      const u8 vl_Line = net_ActiveLine();
      if (vl_Line == 1 || vl_Line == 2) {
        lk_ConvertIndicator(IND_LINE1, vl_Line == 1 ? 1 : 0);
        lk_ConvertIndicator(IND_LINE2, vl_Line == 2 ? 1 : 0);
      } else if (vl_Line != 0) {
        lk_ConvertIndicator(IND_LINE1, 0);
        lk_ConvertIndicator(IND_LINE2, 0);
      }
      break;
    }
    case 13: ManualResarchCount = 2; break;
    default: break;
  }
}

// The row number is the request code, so rows must not be moved. A 0 stands for a request without
// an error message; the cancel requests 5 and 6 have no row.
t_ce ga_net_cnf_err_tab[NET_NB_CNF_ERR] = {
    {APPI_NET_REGISTRATION_CNF, APPI_NET_REGISTRATION_ERR},
    {APPI_NET_AVAILABLE_PLMN_CNF, APPI_NET_AVAILABLE_PLMN_ERR},
    {APPI_NET_SET_RADIO_MODE_CNF, 0},
    {APPI_NET_RESTART_CNF, 0},
    {APPI_NET_GET_PNN_LIST_CNF, APPI_NET_GET_PNN_LIST_ERR},
};
