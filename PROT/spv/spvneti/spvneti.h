// Network supervisor, process SPN (44): its status word and registration
// state, and the functions it offers other processes. The process itself
// is spn/.
#pragma once

#include "rtkgener.h"

// s_spn_Status: one word of fields, {lowest bit, width}.
struct t_spn_Field {
  u8 v_Shift, v_Width;
};
inline constexpr t_spn_Field SPN_MMI_REG_START{31, 1}, SPN_ACC_DEREG_START{30, 1}, SPN_ACC_REG_START{29, 1},
    SPN_PLMN_MODE{27, 2}, SPN_REG_MODE{26, 1}, SPN_CONF_SPN{24, 1}, SPN_CONF_ONSF{23, 1}, SPN_CONF_PLMNSEL{22, 1},
    SPN_CONF_HZ{21, 1}, SPN_ROAMING{19, 1}, SPN_SPN_INIT_PASSED{18, 1}, SPN_ONSF_INIT_PASSED{17, 1},
    SPN_OUT_OF_ALL_HZ{14, 1}, SPN_ZONAL_INIT_PASSED{13, 1}, SPN_EMERGENCY_REG{12, 1}, SPN_GPRS_SW_CLASS_REQ{11, 1},
    SPN_CELL_NMO{8, 3}, SPN_STK_REFRESH{7, 1}, SPN_NMO_CHANGE{6, 1}, SPN_ROAMING_NOT_ALLOWED{5, 1},
    SPN_ERROR_4133{4, 1}, SPN_DETACH_TIMER{2, 2}, SPN_NETWORK_ERROR{1, 1}, SPN_GSM_ONLY{0, 1};
extern u32 s_spn_Status;
inline u32 spn_Get(t_spn_Field f) { return s_spn_Status >> f.v_Shift & ((1u << f.v_Width) - 1); }
inline void spn_Set(t_spn_Field f, u32 v) {
  const u32 vl_Mask = ((1u << f.v_Width) - 1) << f.v_Shift;
  s_spn_Status = (s_spn_Status & ~vl_Mask) | (v << f.v_Shift & vl_Mask);
}

// PLMN selection modes.
enum : u8 { SPN_AUTOMATIC = 0, SPN_MANUAL = 1 };

// The last circuit-switched registration state reported by MM (0-3; 2 is
// full service) and the visited network's PLMN words (0xFFFF: none).
extern u8 v_spn_CurrRegState;
extern u16 v_spn_VisitedMcc, v_spn_VisitedMnc;
// Line 1's zone entry: 0 none, 255 not evaluated, else the zone the
// handset is in.
extern u8 v_spn_Line1ZonalIndicator;

// The visited MCC word in the SIM's digit order (460: 0x64F0), and MNC word.
u16 spn1_141GetVisitedMcc();
u16 spn1_142GetVisitedMnc();
// A manual PLMN selection mode returns to automatic (settings block 0x0F05
// saved); other modes stay.
void ChangePlmnModeToAutomatic();
