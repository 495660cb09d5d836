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
#include "settings.h"
#include "sms.h"
#include "smtp.h"
#include "ssmmi.h"
#include "st.h"
#include "textentry.h"
#include "mcc.h"

// The framework's scripts, one area in definition order.
extern const t_mcc ga_lk_mcc[8];
inline constexpr const t_mcc* mcc_lk_dir_mcl_consult = &ga_lk_mcc[0];
inline constexpr const t_mcc* mcc_lk_idle_charging = &ga_lk_mcc[1];
inline constexpr const t_mcc* mcc_lk_kvrpl_sync_ind = &ga_lk_mcc[2];
inline constexpr const t_mcc* mcc_lk_main_menu = &ga_lk_mcc[3];
inline constexpr const t_mcc* mcc_lk_sms_cb_new_consult = &ga_lk_mcc[4];
inline constexpr const t_mcc* mcc_lk_sms_new_consult = &ga_lk_mcc[5];
inline constexpr const t_mcc* mcc_lk_sms_voice_mail_waiting = &ga_lk_mcc[6];
