// The module slots: the five entry tables and the reply tables, indexed by
// slot; the empty slots (15, 16, 17, 20, 22, 23) hold null.
#include "acc.h"
#include "aoc.h"
#include "at.h"
#include "call.h"
#include "cb.h"
#include "int.h"
#include "look.h"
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

// Builds one initialiser per entry kind by pasting its suffix to each module's prefix, so
// LK_SLOTS(1bs) puts cal0_1bs in slot 0 and mms0_1bs in slot 21. Position alone sets the slot
// number: the nullptr places must stay, or each later module moves to a wrong slot.
#define LK_SLOTS(entry)                                                                                          \
  {cal0_##entry, net0_##entry, sec0_##entry, ss0_##entry, acc0_##entry, dir0_##entry, pap0_##entry, cb0_##entry, \
   sms0_##entry, ed0_##entry, set0_##entry, aoc0_##entry, st0_##entry, int0_##entry, at0_##entry, nullptr,       \
   nullptr, nullptr, org0_##entry, smtp0_##entry, nullptr, mms0_##entry, nullptr, nullptr}

// The extern declarations in look.h give these const tables external linkage; without them C++
// would keep each one local to this file.
const bs_func bs_func_tab[SG_NB] = LK_SLOTS(1bs);
const rp_func rp_func_tab[SG_NB] = LK_SLOTS(2rp);
const ip_func ip_func_tab[SG_NB] = LK_SLOTS(3ip);
const if_func if_func_tab[SG_NB] = LK_SLOTS(4if);
const task_func task_func_tab[SG_NB] = LK_SLOTS(5task);
// Written out by hand because the names don't fit the macro's pattern; keep the order equal to
// LK_SLOTS, e.g. slot 18 is org in both.
t_ce* const ga_CnfErrTable[SG_NB] = {
    ga_cal_cnf_err_tab, ga_net_cnf_err_tab, ga_sec_cnf_err_tab, ga_ss_cnf_err_tab, ga_acc_cnf_err_tab,
    ga_dir_cnf_err_tab, ga_pap_cnf_err_tab, ga_cb_cnf_err_tab,   ga_sms_cnf_err_tab, ga_ed_cnf_err_tab,
    ga_set_cnf_err_tab, ga_aoc_cnf_err_tab, ga_st_cnf_err_tab,   ga_int_cnf_err_tab, ga_at_cnf_err_tab,
    nullptr,            nullptr,            nullptr,             ga_org_cnf_err_tab, ga_smtp_cnf_err_tab,
    nullptr,            ga_mms_cnf_err_tab, nullptr,             nullptr};
