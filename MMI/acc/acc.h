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

// The module's scripts (the indication scripts the framework starts, the
// start-up code check, the failure screens and the emergency calls).
extern const t_mcc mcc_acc_error_ind[], mcc_acc_new_sim_card_in_ind[], mcc_acc_pin_status_ind[],
    mcc_acc_sim_card_in_ind[], mcc_acc_sim_card_out_ind[], mcc_acc_sim_config_ind[], mcc_acc_sos_at[],
    mcc_acc_sos_by_softkey[], mcc_acc_sos_by_number[], mcc_acc_sos[], mcc_acc_pin_status_check[],
    mcc_acc_enter_pin1[], mcc_acc_phone_lock[], mcc_acc_disp_pin1_blocked[], mcc_acc_unblock_pin1[],
    mcc_acc_unblock_pin1_new[], mcc_acc_unblock_pin1_cnf[], mcc_acc_pin_status_ind2[],
    mcc_acc_display_greeting[], mcc_acc_display_SPN[], mcc_acc_display_ONS[], mcc_acc_state_failure[],
    mcc_acc_exit[], mcc_acc_return[];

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
