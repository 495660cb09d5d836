// Network-selection application: the registered network and its names for
// the idle screen, the manual and automatic PLMN selection, the radio
// switch, the bands, and the flags the network supervisor reads and writes.
#pragma once

#include <cstddef>

#include "mcc.h"
#include "rtkgener.h"

// While non-zero, a failed registration gives only the no-registration
// indication.
extern u8 gv_AutomaticSelectStatus;
// EF SPN byte 0 (display condition), written by the network supervisor.
extern u8 gv_DispCondition;

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// network selection module, and its reply rows (row k answers request k).
void net0_0init();
void net0_1bs(const t_mcc* pp_Mcc);
void net0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void net0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool net0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void net0_5task(const t_mcc* pp_Mcc);
enum : u8 { NET_NB_CNF_ERR = 5 };
extern t_ce ga_net_cnf_err_tab[NET_NB_CNF_ERR];
// The module's scripts, one area in definition order.
enum : u8 { NET_NB_MCC = 34 };
extern const t_mcc ga_net_mcc[NET_NB_MCC];
inline constexpr const t_mcc* mcc_net_main_menu = &ga_net_mcc[0];
inline constexpr const t_mcc* mcc_net_disp_plmn = &ga_net_mcc[1];
inline constexpr const t_mcc* mcc_net_cancel_manual_register_from_folder_off = &ga_net_mcc[13];
inline constexpr const t_mcc* mcc_net_cancel_manual_search_from_folder_off = &ga_net_mcc[15];
inline constexpr const t_mcc* mcc_net_check_no_reg_ind = &ga_net_mcc[17];
inline constexpr const t_mcc* mcc_net_confirm_scan_network = &ga_net_mcc[20];
inline constexpr const t_mcc* mcc_net_no_registration_ind = &ga_net_mcc[21];
inline constexpr const t_mcc* mcc_net_registration_ind = &ga_net_mcc[24];
inline constexpr const t_mcc* mcc_net_registration_rsp = &ga_net_mcc[27];
inline constexpr const t_mcc* mcc_net_registration_start_ind = &ga_net_mcc[28];
inline constexpr const t_mcc* mcc_net_services_ind = &ga_net_mcc[31];

// ---------------------------------------------------------------- registration

// Registration state reported by the network supervisor: 2 registered
// (a name to show), 1 emergency only, 3 registered without a name update,
// 0 not registered, 255 not yet known.
extern u8 gv_RegState;
// The registered network, packed (0xFFFF / 0xFF: none), its LAC, roaming.
extern u16 gv_MccValue, gv_MncValue, gv_LacValue;
extern u8 gv_RoamingValue;
// 3 power-up, 0 registration started, 1 failed, 2 registered.
extern u8 gv_RegStart;
extern u8 gv_GprsAvailability;

// ---------------------------------------------------------------- names

enum : u8 { NET_NAME_SIZE = 26, NET_PLMN_STRING_SIZE = 50 };
// Service-provider name and operator name string of the SIM (UTF-8).
extern char ga_SpName[NET_NAME_SIZE];
extern char ga_OnsName[NET_NAME_SIZE];
// The two idle-screen lines of the operator name.
extern char ga_PLMNString[NET_PLMN_STRING_SIZE];
extern char ga_PLMNString2[NET_PLMN_STRING_SIZE];

// Packed value to digits: type 1 (or an MNC in the three-digit form) three
// characters, type 2 two; 'f' for a filler nibble. Returns the length; any
// other type leaves the text as it is (0).
u16 net1_2Hex2BCDstring(u8* p_String, u16 v_HexValue, u8 v_Type);
// Typed digits to the packed value ("460" 0x64F0, "01" 0x10); 0xFFFF for
// text that is not two or three digits.
u16 net1_3BCDstring2Hex(const char* p_String);
// Names a network into the edit buffer: opcode 1 a fresh buffer, 2 its
// second entry, others only the line indicators.
void net1_12MccMnc2EBString(u8 v_Opcode, u16 v_MccValue, u16 v_MncValue, u8 v_NetworkAllowed);
// The name of a network from the tables, or its digits (with '#' unless
// vp_NetworkAllowed is 1 or 3), into pp_Out (vp_Size bytes, NUL-ended).
// True when a table row named it.
bool net_NetworkName(u16 vp_Mcc, u16 vp_Mnc, u8 vp_NetworkAllowed, char* pp_Out, size_t vp_Size);
bool net1_14SpnExist();
bool net1_15OnsSupport();
bool net1_11SpnAvailable();
bool net1_12Spn_vs_PLMN();
bool net1_16ExceptionCase();
bool net1_16ExceptionCase2();
// 1 SPN only, 2 network name only, 3 both.
u8 net1_12CheckSpnDisplayCondition();
void net1_13FirstSPN_Display(u16 MccValue);
void Split_PLMN(const char* p_String);

// ---------------------------------------------------------------- bands

// 0 900/1800, 1 1900 only, other values 900/1800/1900; stored at once.
void net1_13BandSelection(u8 v_Param);
// 1 1900 only, 2 900/1800/1900, 0 anything else.
u8 net1_14CurrentBand();
// The registered network is the SIM's home network.
bool net1_13CheckHomePlmn();

// ---------------------------------------------------------------- languages

// The language preference and default language of a country (packed MCC)
// from the operator tables: 1 no row, 2 found, 3 found without a
// preference (LP 255). Outputs untouched when no row matches.
u8 net1_11AutoLangMatch(u16 v_Mcc, u8* vp_LP, u8* vp_DefaultLang);
// The same by country calling code: 4 no row, else 2 or 3.
u8 net1_12ManualIntDialCodeMatch(u16 v_IntDialCode, u8* vp_LP, u8* vp_DefaultLang);

// The report that network services need the radio (offline mode on).
extern const t_mcc mcc_net_offline_warning[];
// The test menu's band choice: the band menu (stored band marked, a change
// confirmed, stored and the handset restarted), offline mode or not.
extern const t_mcc mcc_net_band_selection_test[];
