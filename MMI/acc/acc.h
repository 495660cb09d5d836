// SIM access and start-up application: what the framework and the other
// modules call of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// SIM access and start-up module, and its reply rows (row k answers request k).
void acc0_0init();
void acc0_1bs(const t_mcc* pp_Mcc);
void acc0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void acc0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool acc0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void acc0_5task(const t_mcc* pp_Mcc);
enum : u8 { ACC_NB_CNF_ERR = 2 };
extern t_ce ga_acc_cnf_err_tab[ACC_NB_CNF_ERR];

// The module's scripts, one area in definition order.
enum : u8 { ACC_NB_MCC = 18 };
extern const t_mcc ga_acc_mcc[ACC_NB_MCC];
inline constexpr const t_mcc* mcc_acc_error_ind = &ga_acc_mcc[0];
inline constexpr const t_mcc* mcc_acc_new_sim_card_in_ind = &ga_acc_mcc[5];
inline constexpr const t_mcc* mcc_acc_pin_status_ind = &ga_acc_mcc[6];
inline constexpr const t_mcc* mcc_acc_sim_card_in_ind = &ga_acc_mcc[9];
inline constexpr const t_mcc* mcc_acc_sim_card_out_ind = &ga_acc_mcc[11];
inline constexpr const t_mcc* mcc_acc_sim_config_ind = &ga_acc_mcc[13];
inline constexpr const t_mcc* mcc_acc_sos_at = &ga_acc_mcc[15];
inline constexpr const t_mcc* mcc_acc_sos_by_softkey = &ga_acc_mcc[16];

// ---------------------------------------------------------------- state

// Start-up causes: 0 power key, 0x80 and above the normal-cause
// reconfiguration, 0x42 and 0xC2 the charger, 0x41 and 0xC1 the alarm.
enum : u8 { ACC_START_NORMAL = 0, ACC_START_RECONF = 0x80, ACC_START_CHARGER = 0x42, ACC_START_CHARGER2 = 0xC2,
            ACC_START_ALARM = 0x41, ACC_START_ALARM2 = 0xC1 };
// Failure reasons: SIM crash, IMEI corrupted, SIM out, PUK blocked, PUK undefined.
enum : u8 { ACC_FAIL_SIM_CRASH = 1, ACC_FAIL_IMEI = 2, ACC_FAIL_SIM_OUT = 3, ACC_FAIL_PUK_BLOCKED = 5,
            ACC_FAIL_PUK_UNDEFINED = 6 };
enum : u8 { ACC_TEST_SIM = 253 };

extern u8 SPE_LockCheckEndId;  // the start-up code checks are over
extern bool gv_MasterPhoneLock_CheckEndId, gv_MasterPINLock_CheckEndId, gv_SlaveForcelyOffline;
extern u8 gv_PhoneLock;  // 2: the phone password must be entered; 3 passed
extern bool gv_SimExist, gv_PinStatusIndTwo;
extern u8 gv_ImeiState, gv_StartupCause, gv_SimConfig, gv_FailureStatus, gv_LockExist;

// The start-up cause.
u8 CheckStartUpCause();
void SetStartUpCause(u8 v_StartUpCause);
// The failure reason, a SIM out (3) given as a SIM crash (1).
u8 Acc_CheckFailureStatus();
// A PIN status indication's codes into the statuses: PIN1 (0x82 taken as
// 2), PUK1 and the phone password. True when it carried none of them; the
// start-up checks are then over. A message too short for its entries
// changes nothing and answers false.
bool acc1_0pin_status(u32 p_InParam, u8* p_Pin1Status, u8* p_Puk1Status);
// Edit-buffer entry 1 is an emergency number for the code prompts.
bool acc1_1IsEmergencyNumber(const char* pp_Text);
