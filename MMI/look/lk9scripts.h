// The framework's own scripts and the modules' scripts that routing and
// root name.
#pragma once

#include "acc.h"
#include "aoc.h"
#include "at.h"
#include "call.h"
#include "cb.h"
#include "int.h"
#include "mms.h"
#include "net.h"
#include "org.h"
#include "pap.h"
#include "phonebook.h"
#include "sec.h"
#include "settings.h"
#include "sms.h"
#include "smtp.h"
#include "ssmmi.h"
#include "st.h"
#include "ed.h"
#include "textentry.h"
#include "mcc.h"

// The framework's scripts.
extern const t_mcc mcc_lk_main_menu[], mcc_lk_idle_screen[], mcc_lk_idle_init_restore[], mcc_lk_idle_charging[],
    mcc_lk_idle_charging_full[], mcc_lk_idle_charging_err[], mcc_lk_idle_screen_mat[], mcc_lk_sms_class_0_screen[],
    mcc_lk_dir_mcl_consult[], mcc_lk_sms_new_consult[], mcc_lk_sms_cb_new_consult[], mcc_lk_sms_voice_mail_waiting[],
    mcc_lk_kvrpl_sync_ind[], mcc_lk_confirm_offline_mode[], mcc_lk_init_poweron_animation[],
    mcc_lk_init_poweron_melody[], mcc_lk_init_poweron_settings[], mcc_lk_display_ONS[], mcc_lk_return[],
    mcc_lk_keypad_locked[], mcc_lk_keypad_unlocked[];
