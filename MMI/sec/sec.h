// PIN security application: what the framework and the SIM access module
// call of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// PIN security module, and its reply rows (row k answers request k).
void sec0_0init();
void sec0_1bs(const t_mcc* pp_Mcc);
void sec0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void sec0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool sec0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void sec0_5task(const t_mcc* pp_Mcc);
enum : u8 { SEC_NB_CNF_ERR = 9 };
extern t_ce ga_sec_cnf_err_tab[SEC_NB_CNF_ERR];
// The module's scripts: the Security menu and its flows, the dial-screen
// procedures, the PIN2 prompt and the privacy prompt of other modules.
extern const t_mcc mcc_sec_check_fdn_support_main_menu[], mcc_sec_main_menu[], mcc_sec_main_menu_no_fdn[],
    mcc_sec_exit[], mcc_sec_retmenu1[], mcc_sec_menu_pin_check[], mcc_sec_menu_change_pin1[],
    mcc_sec_menu_change_pin2[], mcc_sec_unblock_pin1[], mcc_sec_unblock_pin2[], mcc_sec_gsm_change_pin1[],
    mcc_sec_gsm_change_pin2[], mcc_sec_gsm_unblock_pin1[], mcc_sec_gsm_unblock_pin2[], mcc_sec_pin2_entry[],
    mcc_sec_pin2_entry_1[], mcc_sec_pin2_status[], mcc_sec_puk2_status[], mcc_sec_disp_puk1_blocked[],
    mcc_sec_disp_failure_state[], mcc_sec_menu_phone_lock[], mcc_sec_menu_change_passwd[], mcc_sec_menu_fdn_mode[],
    mcc_sec_register_new_password[], mcc_sec_privacy[], mcc_sec_privacy_enter_pw[],
    mcc_sec_privacy_enter_pw_from_idle_cl[], mcc_sec_privacy_enter_pw_from_sms_idle[],
    mcc_sec_privacy_enter_pw_from_sms_menu[], mcc_sec_privacy_enter_pw_from_menu_cl[],
    mcc_sec_privacy_enter_pw_from_idle_sim[], mcc_sec_privacy_enter_pw_from_sms_email_mms[],
    mcc_sec_phone_password_entry[];
// Privacy markers of the phonebook: where it was opened from.
extern u16 gv_PrivacyFrom, gv_PrivacyDuplPbFlag, gv_pb_from_idle;

// ---------------------------------------------------------------- codes and statuses

// Code identities as the supervisor names them.
enum : u8 { SEC_PIN1 = 1, SEC_PIN2 = 2, SEC_PHONE_PASSWORD = 3, SEC_PUK1 = 17, SEC_PUK2 = 18 };
// Statuses: 2 the code must be presented, 3 disabled, 4 and 5 blocked (a
// PUK: 5 blocked for good, 4 undefined).
enum : u8 { SEC_ENABLED = 2, SEC_DISABLED = 3, SEC_UNDEFINED = 4, SEC_BLOCKED = 5 };
// Most attempts a PIN and a PUK can have.
enum : u8 { SEC_PIN_MAX_TRIES = 3, SEC_PUK_MAX_TRIES = 10 };
enum : u8 { SEC_CODE_SIZE = 9 };  // 8 digits and the NUL

// Shared with the SIM access module, which clears them at SIM insertion.
extern u8 gv_Pin1Status, gv_Pin2Status, gv_Puk1Status, gv_Puk2Status;
extern u8 gv_PinMismatch;     // the two new codes differ (editor process)
extern u8 gv_GsmStringError;  // dial-screen procedure check (editor process)
extern u8 gv_Pin1Tries, gv_Pin2Tries, gv_Cause, gv_WhereToGo, gv_reg_new_pw_from, gv_PrivacyAll;
extern u16 gv_PinPuk_EnterState, gv_PrivacyFromSave;
// Bit 14: the phone lock still has to be passed in this power-on.
extern u32 gv_RemainLockLevel;
enum : u32 { SEC_LOCK_BIT = 0x4000 };

extern char gv_PIN1[SEC_CODE_SIZE], gv_PIN2[SEC_CODE_SIZE], gv_Passwd[SEC_CODE_SIZE], gv_PUK1[SEC_CODE_SIZE],
    gv_PUK2[SEC_CODE_SIZE], gv_PIN1_new[SEC_CODE_SIZE], gv_PIN2_new[SEC_CODE_SIZE], gv_Passwd_new[SEC_CODE_SIZE];

// A status as the supervisor reported it, its attempts capped at the code's
// maximum and a status outside the supervisor's values taken as blocked;
// mirrored into the shared security record.
void sec1_0PinStatus(u8 v_PinId, u8 v_Status, u8 v_PinTries, u8* v_Pin1Tries, u8* v_Pin2Tries);
// A status value the supervisor can report (0 to 5) as it is, any other 5.
u8 sec1_8KnownStatus(u8 vp_Status);

// ---------------------------------------------------------------- phone password and lock

// Parameter blocks: the security settings word (lock bit 14 of word 1) and
// the phone password (word 0).
enum : u16 { SEC_BLOCK_SETTINGS = 0x0804, SEC_BLOCK_PASSWORD = 0x080B };
enum : u32 { SEC_NO_PASSWORD = 0x0FFFFFFF };
// 4 to 8 digits as a stored word: the digit count in bits 27 to 30, the
// number below; SEC_NO_PASSWORD for anything else. Words of two digit
// strings are equal only when the strings are ("0123" and "123" differ).
u32 sec1_1EncodePassword(const char* pp_Digits);
// The stored word names a password (a word that no digit string gives,
// such as the empty image's 0, names none).
bool sec1_2PasswordRegistered();
// The text is the registered password.
bool sec1_3PasswordMatches(const char* pp_Text);
// Stores the text as the password; false when it is not 4 to 8 digits or
// the block cannot be written.
bool sec1_4SavePassword(const char* pp_Text);
void sec1_5ForgetPassword();
bool sec1_6PhoneLockOn();
void sec1_7SetPhoneLock(bool vp_On);
