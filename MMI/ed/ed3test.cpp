// Scripts of the internal test menu and the GPRS tool: versions, hardware
// tests, contrast, audio tuning, SIM information, production, GPRS attach,
// multislot class and attach mode.
#include "ed0int.h"
#include "ed2scr.h"
#include "ed2text.h"
#include "phonebook.h"

using namespace edscr;

namespace {
// Both entry scripts, mcc_ed_act_internal_menu and mcc_ed_act_gprs_tool, set this bit before
// calling their menu and clear it in the row after the call. A menu script therefore has to come
// back through MCC_RETURN or the menu's own return for the clearing row to run.
constexpr u16 FLAG_TEST_MENU = 0x4000;
// The keys that wake a page's key wait, more than the pages act on: SEND, the clear keys, the
// arrows and soft key 1 match none of the tests after the wait, so the script loops and waits
// again.
constexpr u16 PAGE_KEYS = K_END | K_CLEAR | K_CLEAR_HELD | K_UP | K_DOWN | K_LSOFT | K_RSOFT | K_SEND;
// The keys that end a numeric editor. TUNE tests four of them (both clear keys, soft key 2 and
// END) and leaves; the two it does not test, SEND and soft key 1, fall through to the store. A key
// added here without a test in TUNE would therefore store the value.
constexpr u16 EDIT_KEYS = K_SEND | K_END | K_CLEAR | K_CLEAR_HELD | K_LSOFT | K_RSOFT;
// The SIM menu's lists sit below the test menu (1) and the SIM menu (2).
constexpr u16 SIM_LIST_LEVEL = 3;
}  // namespace

// Scripts link to each other by address, often to one defined further down or to themselves, so
// they are declared ahead. The extern also matters for linkage: a const object at namespace scope
// is private to its source file unless an earlier declaration says otherwise.
extern const t_mcc mcc_version_menu[], mcc_hw_version[], mcc_sw_version[], mcc_imei[], mcc_test_hw_test_menu[],
    mcc_test_vib[], mcc_vib_test_stop[], mcc_test_vib_keys[], mcc_test_audio_settings[], mcc_test_lcd_settings[],
    mcc_test_batt_info[], mcc_test_batt_info_ret[], mcc_sim_info_menu[], mcc_sim_info_items[], mcc_ed_nosim_retmenu1[], mcc_ed_sst[],
    mcc_ed_free_mem_retmenu1[], mcc_ed_csp_free_mem_retmenu1[], mcc_ed_sst_line[], mcc_ed_csp_line[],
    mcc_net_band_selection_test[],
    mcc_ed_cphs[], mcc_ed_phonebook[], mcc_ed_ext[], mcc_ed_sms[], mcc_ed_language[], mcc_ed_imsi[],
    mcc_production_info[], mcc_test_band[], mcc_rx_path_settings[], mcc_tx_path_settings[],
    mcc_aurisel_settings[], mcc_test_tone_adjust_gain[], mcc_test_dsp_equalizer[], mcc_test_key_tone_volume[],
    mcc_idle_volume_normal[], mcc_idle_volume_headset[], mcc_idle_volume_loudspk[], mcc_test_speech_volume[],
    mcc_speech_volume_normal[], mcc_speech_volume_headset[], mcc_speech_volume_loudspk[],
    mcc_test_sidetone_gain[], mcc_test_spk_gain[], mcc_test_bai_equalizer[], mcc_analog_gain[],
    mcc_analog_gain_voice[], mcc_analog_gain_keytone[], mcc_test_mic_boost[], mcc_test_mic_gain[],
    mcc_test_burst_reduction_filter[], mcc_aurisel_switch[], mcc_ed_tune_leave[], mcc_ed_page_keys[],
    mcc_as_overall[], mcc_as_pre[], mcc_as_lec[], mcc_as_nlec[], mcc_as_ns[], mcc_as_post[], mcc_as_vc[],
    mcc_as_gain_max[], mcc_as_gain_max_normal[], mcc_as_gain_max_headset[],
    mcc_gprs_attach[], mcc_gprs_detach[], mcc_multi_s_class4[], mcc_multi_s_class8[], mcc_multi_s_class9[],
    mcc_multi_s_class10[], mcc_gprs_setting[], mcc_manual_attach[], mcc_auto_attach[], mcc_gprs_report[];

// A page that waits for the end key or soft key 2 to go back to the menu;
// other keys leave it as it is.
const t_mcc mcc_ed_page_keys[] = {
    I(MCC_GETKEY, 0, 0, PAGE_KEYS),
    I(MCC_IP, SG_ED, ED_IP_KEY_INFO),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_END, 0, mcc_ed_retmenu1),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_RSOFT, 0, mcc_ed_retmenu1),
    GOTO(mcc_ed_page_keys),
};

// ---------------------------------------------------------------- test menu

const t_mcc mcc_ed_act_internal_menu[] = {
    I(MCC_FLAG, 0, 1, 0, FLAG_TEST_MENU),
    I(MCC_CALL, 0, 0, 0, 0, mcc_test_main_menu),
    I(MCC_FLAG, 0, 0, 0, FLAG_TEST_MENU),
    I(MCC_EXIT),
};
// Task 12 runs first because the MENU_TEXTS bit in the level word (1 | 0x10 = 0x11) makes the menu
// take its strings from the module. The 5 must equal the number of item rows below, and a new item
// also needs its text in the module's menu table, which holds at most ED_MENU_MAX_ITEMS (8). The
// first row uses MCC_NAVIGSA, the last MCC_NAVIGEA and those between MCC_NAVIGA, so adding or
// moving an item at either end means changing the opcodes too.
const t_mcc mcc_test_main_menu[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_TEST),
    I(MCC_MENU, 0, 0, 5, 1 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_version_menu),
    Item(MCC_NAVIGA, mcc_test_hw_test_menu),
    Item(MCC_NAVIGA, mcc_sim_info_menu),
    Item(MCC_NAVIGA, mcc_test_band),
    Item(MCC_NAVIGEA, mcc_production_info),
    I(MCC_RETMENU, 1),
};

// Level 2, one below the test menu. Its pages all finish at mcc_ed_retmenu1, not at MCC_EXIT, so
// the user is back in this menu after each of them.
const t_mcc mcc_version_menu[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_VERSION),
    I(MCC_MENU, 0, 0, 3, 2 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_hw_version),
    Item(MCC_NAVIGA, mcc_sw_version),
    Item(MCC_NAVIGEA, mcc_imei),
    I(MCC_RETMENU, 1),
};
// The same task and report as the dialled mcc_ed_act_display_hw; only the ending differs, since
// this one must return to a menu.
const t_mcc mcc_hw_version[] = {I(MCC_TASK, SG_ED, 10), Report(EDIT_BUFFER_TEXT), GOTO(mcc_ed_retmenu1)};
const t_mcc mcc_sw_version[] = {I(MCC_TASK, SG_ED, 11), Report(EDIT_BUFFER_TEXT), GOTO(mcc_ed_retmenu1)};
// The settings task draws the page itself, so there is no report here. None of the keys waited for
// is told apart: whichever comes, the script goes back to the menu.
const t_mcc mcc_imei[] = {I(MCC_TASK, SG_SET, SET_TASK_INFO, SET_ITEM_IMEI, TEXT_IMEI),
                          I(MCC_GETKEY, 0, 0, K_SEND | K_END | K_CLEAR | K_LSOFT | K_RSOFT), GOTO(mcc_ed_retmenu1)};

// Two of the items are pages of their own, while audio and LCD open further menus, which for that
// reason carry level 3.
const t_mcc mcc_test_hw_test_menu[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_HW_TEST),
    I(MCC_MENU, 0, 0, 4, 2 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_test_vib),
    Item(MCC_NAVIGA, mcc_test_audio_settings),
    Item(MCC_NAVIGA, mcc_test_lcd_settings),
    Item(MCC_NAVIGEA, mcc_test_batt_info),
    I(MCC_RETMENU, 1),
};
// "Vib test" / "On" while the vibrator runs; END or soft key 2 stops it.
const t_mcc mcc_test_vib[] = {I(MCC_TASK, SG_ED, 18), GOTO(mcc_test_vib_keys)};
// The loop comes back to this script and not to mcc_test_vib, so an unhandled key redraws the
// title and the text but does not run the starting task 18 again. The text must be in the edit
// buffer before ED_TASK_PAGE_LINES, which draws from there.
const t_mcc mcc_test_vib_keys[] = {
    I(MCC_TASK, SG_ED, 13, ED_TX_VIB_TEST, 1),
    I(MCC_TASK, SG_ED, 13, ED_TX_ON),
    I(MCC_TASK, SG_ED, ED_TASK_PAGE_LINES),
    I(MCC_GETKEY, 0, 0, PAGE_KEYS),
    I(MCC_IP, SG_ED, ED_IP_KEY_INFO),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_END, 0, mcc_vib_test_stop),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_RSOFT, 0, mcc_vib_test_stop),
    GOTO(mcc_test_vib_keys),
};
// The only way out of the vibrator page, so that task 19 follows every start by task 18. A new
// exit key has to lead here too, or the vibrator would go on running behind the menu.
const t_mcc mcc_vib_test_stop[] = {I(MCC_TASK, SG_ED, 19), GOTO(mcc_ed_retmenu1)};
// Both items are the contrast scripts that the dialled codes also open, so a change to those pages
// shows in both places.
const t_mcc mcc_test_lcd_settings[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_LCD),
    I(MCC_MENU, 0, 0, 2, 3 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_ed_act_lcd_contrast),
    Item(MCC_NAVIGEA, mcc_ed_act_sublcd_contrast),
    I(MCC_RETMENU, 1),
};
// The battery page, drawn again on every key until END or soft key 2.
const t_mcc mcc_test_batt_info[] = {
    I(MCC_TASK, SG_ED, 20),
    I(MCC_GETKEY, 0, 0, PAGE_KEYS),
    I(MCC_IP, SG_ED, ED_IP_KEY_INFO),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_END, 0, mcc_test_batt_info_ret),
    I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_RSOFT, 0, mcc_test_batt_info_ret),
    GOTO(mcc_test_batt_info),
};
// The single exit of the battery page. Task 20 may have run many times by then, once per key,
// while task 21 runs once, on leaving.
const t_mcc mcc_test_batt_info_ret[] = {I(MCC_TASK, SG_ED, 21), GOTO(mcc_ed_retmenu1)};
// The network-selection module's band test.
const t_mcc mcc_test_band[] = {GOTO(mcc_net_band_selection_test)};

// The card is tested on entry, before the menu is drawn, so the pages below do not test for it
// themselves. Only the "no SIM" text is reported when it is out.
const t_mcc mcc_sim_info_menu[] = {
    I(MCC_IF, SG_ED, ED_IF_SIM_OUT, 0, 0, mcc_ed_nosim_retmenu1),
    GOTO(mcc_sim_info_items),
};
// Seven items at level 2. The two list items open at SIM_LIST_LEVEL, which has to stay one above
// this level if the menu is ever moved.
const t_mcc mcc_sim_info_items[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_SIM),
    I(MCC_MENU, 0, 0, 7, 2 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_ed_sst),
    Item(MCC_NAVIGA, mcc_ed_cphs),
    Item(MCC_NAVIGA, mcc_ed_phonebook),
    Item(MCC_NAVIGA, mcc_ed_ext),
    Item(MCC_NAVIGA, mcc_ed_sms),
    Item(MCC_NAVIGA, mcc_ed_language),
    Item(MCC_NAVIGEA, mcc_ed_imsi),
    I(MCC_RETMENU, 1),
};
// The text goes into the edit buffer first because EDIT_BUFFER_TEXT tells the report to take it
// from there; mcc_ed_retmenu1 empties the buffer afterwards.
const t_mcc mcc_ed_nosim_retmenu1[] = {I(MCC_TASK, SG_ED, 13, ED_TX_NO_SIM), Report(EDIT_BUFFER_TEXT),
                                       GOTO(mcc_ed_retmenu1)};
// Task 14 prepares several of the SIM pages, and its argument picks which: 4, 5 and 6 serve the
// ext, SMS and language pages, 7 this one. The language page alone needs a request before it, so
// that the data is there when task 14 runs.
const t_mcc mcc_ed_imsi[] = {I(MCC_TASK, SG_ED, 14, 7), Report(EDIT_BUFFER_TEXT), GOTO(mcc_ed_retmenu1)};
// The service table and the service profile as lists of marked services
// under their titles; leaving it or choosing a line releases the list and goes back to the SIM menu.
const t_mcc mcc_ed_sst[] = {
    I(MCC_TASK, SG_ED, 17, 0, SIM_LIST_LEVEL),
    I(MCC_DYNMENU, SG_ED, 0, 0, SIM_LIST_LEVEL | MENU_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_ED, 0, 0, 0, mcc_ed_sst_line),
    GOTO(mcc_ed_free_mem_retmenu1),
};
// Taken when the list is left without a choice. The argument of task 16 must be the one given to
// task 17 when the list was built: 0 here, 1 for the profile list.
const t_mcc mcc_ed_free_mem_retmenu1[] = {I(MCC_TASK, SG_ED, 16, 0), GOTO(mcc_ed_retmenu1)};
// A line chosen: past the list's own level to the SIM menu.
const t_mcc mcc_ed_sst_line[] = {I(MCC_TASK, SG_ED, 16, 0), I(MCC_EBUF, 0), I(MCC_RETMENU, 1)};
// Built like the service table's list but with argument 1. Task 17 has to come before MCC_DYNMENU,
// which shows what it built, and the release may come only once the list is no longer on screen;
// both ways out, choice and no choice, do it.
const t_mcc mcc_ed_cphs[] = {
    I(MCC_TASK, SG_ED, 17, 1, SIM_LIST_LEVEL),
    I(MCC_DYNMENU, SG_ED, 0, 0, SIM_LIST_LEVEL | MENU_TEXTS),
    I(MCC_DYNMENU_INDICATOR),
    I(MCC_NAVIGSD, SG_ED, 0, 0, 0, mcc_ed_csp_line),
    GOTO(mcc_ed_csp_free_mem_retmenu1),
};
const t_mcc mcc_ed_csp_free_mem_retmenu1[] = {I(MCC_TASK, SG_ED, 16, 1), GOTO(mcc_ed_retmenu1)};
// The counterpart of mcc_ed_sst_line for list 1. It returns with MCC_RETMENU 1 instead of going
// through mcc_ed_retmenu1, whose 0 would stop at the list that has just been released.
const t_mcc mcc_ed_csp_line[] = {I(MCC_TASK, SG_ED, 16, 1), I(MCC_EBUF, 0), I(MCC_RETMENU, 1)};
// The phonebook's list sizes; any key goes back to the menu.
const t_mcc mcc_ed_phonebook[] = {GOTO(mcc_dir_phonebook_info)};
const t_mcc mcc_ed_ext[] = {I(MCC_TASK, SG_ED, 14, 4), Report(EDIT_BUFFER_TEXT), GOTO(mcc_ed_retmenu1)};
// The card's message records in use and the service centre.
const t_mcc mcc_ed_sms[] = {I(MCC_TASK, SG_ED, 14, 5), Report(EDIT_BUFFER_TEXT), GOTO(mcc_ed_retmenu1)};
// The languages as the parameter supervisor reads them from the card.
const t_mcc mcc_ed_language[] = {I(MCC_BSRP, SG_ED, ED_REQ_LANGUAGE), I(MCC_TASK, SG_ED, 14, 6),
                                 Report(EDIT_BUFFER_TEXT), GOTO(mcc_ed_retmenu1)};

// Task 138 runs once and the shared key loop then holds the page, so keys other than END and soft
// key 2 do not draw it again.
const t_mcc mcc_production_info[] = {I(MCC_TASK, SG_ED, 138), GOTO(mcc_ed_page_keys)};

// ---------------------------------------------------------------- audio tuning

// One step of a tuning page: the value into a numeric editor titled by the
// path, level or value; clear, soft key 2 and END leave without storing;
// otherwise the editor's string is stored.
#define TUNE(show, title, path, level)                                                      \
  I(MCC_TASK, SG_ED, show, path, level), I(MCC_TASK, SG_ED, 13, title, 1),                 \
      I(MCC_EDIT, SG_ED, ED_EDITOR_NUMBER, EDIT_KEYS), I(MCC_IP, SG_ED, ED_IP_KEY_INFO),   \
      I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_CLEAR, 0, mcc_ed_tune_leave),                        \
      I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_CLEAR_HELD, 0, mcc_ed_tune_leave),                   \
      I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_RSOFT, 0, mcc_ed_tune_leave),                        \
      I(MCC_IF, SG_ED, ED_IF_LAST_KEY, KEY_END, 0, mcc_ed_tune_leave),                          \
      I(MCC_TASK, SG_ED, ED_TASK_TAKE_EDITED), I(MCC_TASK, SG_ED, 1),                         \
      I(MCC_TASK, SG_ED, static_cast<u16>((show) + 1), path, level), I(MCC_EDIT_END)
// Four editors in a row, for paths 0, 1, 4 and 7; the numbers are the path argument of the tasks
// and are not consecutive. Each step stores before the next opens, so leaving at the headset step
// keeps the normal value already stored. With show 34, for example, task 34 loads and task 35
// stores each path's value. The closing GOTO is reached after the last store.
#define TUNE_PATHS(show)                                                                         \
  TUNE(show, ED_TX_NORMAL, 0, 0), TUNE(show, ED_TX_HEADSET, 1, 0), TUNE(show, ED_TX_LOUD, 4, 0), \
      TUNE(show, ED_TX_MELODY_SPK, 7, 0), GOTO(mcc_ed_retmenu1)
// One path, five levels. The titles count from 1 and the level argument from 0, so TUNE_LEVELS(30,
// 4) edits "VOL3" with task 30, path 4, level 2, and stores it with task 31 and the same pair.
#define TUNE_LEVELS(show, path)                                                                       \
  TUNE(show, ED_TX_VOL1, path, 0), TUNE(show, ED_TX_VOL2, path, 1), TUNE(show, ED_TX_VOL3, path, 2), \
      TUNE(show, ED_TX_VOL4, path, 3), TUNE(show, ED_TX_VOL5, path, 4), GOTO(mcc_ed_retmenu1)

// The editor is still open when a leaving key is tested, so it must be ended here before the menu
// returns. No store task runs, but steps completed earlier in the same page stay stored.
const t_mcc mcc_ed_tune_leave[] = {I(MCC_EDIT_END), GOTO(mcc_ed_retmenu1)};

// Level 3, under the hardware tests; its three items are menus themselves and sit at level 4.
const t_mcc mcc_test_audio_settings[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_AUDIO),
    I(MCC_MENU, 0, 0, 3, 3 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_rx_path_settings),
    Item(MCC_NAVIGA, mcc_tx_path_settings),
    Item(MCC_NAVIGEA, mcc_aurisel_settings),
    I(MCC_RETMENU, 1),
};
// Eight items fill a t_ed_Menu completely: a ninth would need ED_MENU_MAX_ITEMS raised. Items that
// are split by path or kind open a level 5 menu, the others go straight into their editors.
const t_mcc mcc_rx_path_settings[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_RX),
    I(MCC_MENU, 0, 0, 8, 4 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_test_tone_adjust_gain),
    Item(MCC_NAVIGA, mcc_test_dsp_equalizer),
    Item(MCC_NAVIGA, mcc_test_key_tone_volume),
    Item(MCC_NAVIGA, mcc_test_speech_volume),
    Item(MCC_NAVIGA, mcc_test_sidetone_gain),
    Item(MCC_NAVIGA, mcc_test_spk_gain),
    Item(MCC_NAVIGA, mcc_test_bai_equalizer),
    Item(MCC_NAVIGEA, mcc_analog_gain),
    I(MCC_RETMENU, 1),
};
// The first two pages step through four paths; the filter is a single value, edited once with path
// 0 and level 0.
const t_mcc mcc_tx_path_settings[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_TX),
    I(MCC_MENU, 0, 0, 3, 4 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_test_mic_boost),
    Item(MCC_NAVIGA, mcc_test_mic_gain),
    Item(MCC_NAVIGEA, mcc_test_burst_reduction_filter),
    I(MCC_RETMENU, 1),
};
// Voice-clarity pages: one word of each path's set (0, 1, 4) per pair
// 58..110, the switch, clipping and sensitivity (0, 1), and the maximum
// gain by level.
#define TUNE_AS(show)                                                                         \
  TUNE(show, ED_TX_NORMAL, 0, 0), TUNE(show, ED_TX_HEADSET, 1, 0), TUNE(show, ED_TX_LOUD, 4, 0), \
      GOTO(mcc_ed_retmenu1)
// For values kept for paths 0 and 1 only: there is no loudspeaker step.
#define TUNE_AS2(show) TUNE(show, ED_TX_NORMAL, 0, 0), TUNE(show, ED_TX_HEADSET, 1, 0), GOTO(mcc_ed_retmenu1)
// Declares the script extern in front of its definition, so these pages need no entry in the list
// at the top, but they must stay above the menus that link to them.
#define AS_PAGE(name, show) extern const t_mcc name[]; const t_mcc name[] = {TUNE_AS(show)}
// Page numbers go up in twos because each takes a pair of tasks: this one loads with 58 and stores
// with 59, for paths 0, 1 and 4 in turn. An odd number here would swap a page's load with its
// neighbour's store.
AS_PAGE(mcc_as_nb_sample, 58);
AS_PAGE(mcc_as_mode, 60);
AS_PAGE(mcc_as_nlpp_gain, 62);
AS_PAGE(mcc_as_nlpp_limit, 64);
AS_PAGE(mcc_as_echo_path_delay, 66);
AS_PAGE(mcc_as_nlms_taps, 68);
AS_PAGE(mcc_as_nlms_mu, 70);
AS_PAGE(mcc_as_erl, 72);
AS_PAGE(mcc_as_preset, 74);
AS_PAGE(mcc_as_offset, 76);
AS_PAGE(mcc_as_sd_low, 78);
AS_PAGE(mcc_as_sd_high, 80);
AS_PAGE(mcc_as_tail_length, 82);
AS_PAGE(mcc_as_tail_decay, 84);
AS_PAGE(mcc_as_gamma_e, 86);
AS_PAGE(mcc_as_gamma_n, 88);
AS_PAGE(mcc_as_noise_est, 90);
AS_PAGE(mcc_as_atten_max, 92);
AS_PAGE(mcc_as_cng_level, 94);
AS_PAGE(mcc_as_pp_gain, 96);
AS_PAGE(mcc_as_pp_limit, 98);
AS_PAGE(mcc_as_agc_gain, 100);
AS_PAGE(mcc_as_agc_limit, 102);
AS_PAGE(mcc_as_vc_gain, 104);
// The last of the three-path pages: 106 loads and 107 stores, and the pairs from 108 on have other
// shapes.
AS_PAGE(mcc_as_vc_limit, 106);
// Written out by hand because AS_PAGE expands to three paths and these two pages have two.
extern const t_mcc mcc_as_clipping[], mcc_as_sensitivity[];
const t_mcc mcc_as_clipping[] = {TUNE_AS2(108)};
const t_mcc mcc_as_sensitivity[] = {TUNE_AS2(110)};

// Level 4, beside the RX and TX menus. Each of the seven items opens a level 5 menu that groups
// some of the pages defined above.
const t_mcc mcc_aurisel_settings[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_AURISEL),
    I(MCC_MENU, 0, 0, 7, 4 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_as_overall),
    Item(MCC_NAVIGA, mcc_as_pre),
    Item(MCC_NAVIGA, mcc_as_lec),
    Item(MCC_NAVIGA, mcc_as_nlec),
    Item(MCC_NAVIGA, mcc_as_ns),
    Item(MCC_NAVIGA, mcc_as_post),
    Item(MCC_NAVIGEA, mcc_as_vc),
    I(MCC_RETMENU, 1),
};
// Two pages with a value per path, and the switch, which is one value for all: it runs a single
// step on task pair 112 and 113.
const t_mcc mcc_as_overall[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_AS_OVERALL),
    I(MCC_MENU, 0, 0, 3, 5 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_as_nb_sample),
    Item(MCC_NAVIGA, mcc_as_mode),
    Item(MCC_NAVIGEA, mcc_aurisel_switch),
    I(MCC_RETMENU, 1),
};
const t_mcc mcc_as_pre[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_AS_PRE),
    I(MCC_MENU, 0, 0, 2, 5 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_as_nlpp_gain),
    Item(MCC_NAVIGEA, mcc_as_nlpp_limit),
    I(MCC_RETMENU, 1),
};
// Item order here follows the task numbers 66 to 72, but nothing depends on that: the link picks
// the page, while the text shown comes from the menu table, so the two orders must be changed
// together.
const t_mcc mcc_as_lec[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_AS_LEC),
    I(MCC_MENU, 0, 0, 4, 5 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_as_echo_path_delay),
    Item(MCC_NAVIGA, mcc_as_nlms_taps),
    Item(MCC_NAVIGA, mcc_as_nlms_mu),
    Item(MCC_NAVIGEA, mcc_as_erl),
    I(MCC_RETMENU, 1),
};
const t_mcc mcc_as_nlec[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_AS_NLEC),
    I(MCC_MENU, 0, 0, 6, 5 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_as_preset),
    Item(MCC_NAVIGA, mcc_as_offset),
    Item(MCC_NAVIGA, mcc_as_sd_low),
    Item(MCC_NAVIGA, mcc_as_sd_high),
    Item(MCC_NAVIGA, mcc_as_tail_length),
    Item(MCC_NAVIGEA, mcc_as_tail_decay),
    I(MCC_RETMENU, 1),
};
const t_mcc mcc_as_ns[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_AS_NS),
    I(MCC_MENU, 0, 0, 5, 5 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_as_gamma_e),
    Item(MCC_NAVIGA, mcc_as_gamma_n),
    Item(MCC_NAVIGA, mcc_as_noise_est),
    Item(MCC_NAVIGA, mcc_as_atten_max),
    Item(MCC_NAVIGEA, mcc_as_cng_level),
    I(MCC_RETMENU, 1),
};
const t_mcc mcc_as_post[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_AS_POST),
    I(MCC_MENU, 0, 0, 4, 5 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_as_pp_gain),
    Item(MCC_NAVIGA, mcc_as_pp_limit),
    Item(MCC_NAVIGA, mcc_as_agc_gain),
    Item(MCC_NAVIGEA, mcc_as_agc_limit),
    I(MCC_RETMENU, 1),
};
// Four pages and one more menu: the maximum gain depends on level as well as path, so it needs a
// choice of path before its editors.
const t_mcc mcc_as_vc[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_AS_VC),
    I(MCC_MENU, 0, 0, 5, 5 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_as_vc_gain),
    Item(MCC_NAVIGA, mcc_as_vc_limit),
    Item(MCC_NAVIGA, mcc_as_clipping),
    Item(MCC_NAVIGA, mcc_as_sensitivity),
    Item(MCC_NAVIGEA, mcc_as_gain_max),
    I(MCC_RETMENU, 1),
};
// Level 6 is the deepest of these menus: test, hardware, audio, aurisel, vc, then this one.
// Choosing the path here leaves TUNE_LEVELS to step through the levels.
const t_mcc mcc_as_gain_max[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_AS_GAIN_MAX),
    I(MCC_MENU, 0, 0, 2, 6 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_as_gain_max_normal),
    Item(MCC_NAVIGEA, mcc_as_gain_max_headset),
    I(MCC_RETMENU, 1),
};
// Path 0, levels 0 to 4, on tasks 114 and 115. The headset script differs only in its path
// argument, 1.
const t_mcc mcc_as_gain_max_normal[] = {TUNE_LEVELS(114, 0)};
const t_mcc mcc_as_gain_max_headset[] = {TUNE_LEVELS(114, 1)};
// The argument is the loading task and the storing task is always the next number, here 34 and 35.
// Both must exist with the same path and level arguments before a new page is added this way.
const t_mcc mcc_test_tone_adjust_gain[] = {TUNE_PATHS(34)};
const t_mcc mcc_test_dsp_equalizer[] = {TUNE_PATHS(38)};
const t_mcc mcc_test_spk_gain[] = {TUNE_PATHS(28)};
const t_mcc mcc_test_bai_equalizer[] = {TUNE_PATHS(36)};
const t_mcc mcc_test_mic_boost[] = {TUNE_PATHS(52)};
const t_mcc mcc_test_mic_gain[] = {TUNE_PATHS(54)};
const t_mcc mcc_analog_gain_voice[] = {TUNE_PATHS(46)};
const t_mcc mcc_analog_gain_keytone[] = {TUNE_PATHS(48)};
// One value with no path to choose, so the editor is titled by the setting itself and path and
// level are both 0.
const t_mcc mcc_test_sidetone_gain[] = {TUNE(50, ED_TX_SIDETONE, 0, 0), GOTO(mcc_ed_retmenu1)};
const t_mcc mcc_test_burst_reduction_filter[] = {TUNE(56, ED_TX_BR_FILTER, 0, 0), GOTO(mcc_ed_retmenu1)};
const t_mcc mcc_aurisel_switch[] = {TUNE(112, ED_TX_SWITCH, 0, 0), GOTO(mcc_ed_retmenu1)};
// Volumes use path numbers 0, 1 and 4, one script each, all on tasks 32 and 33; the speech volumes
// below do the same on 30 and 31.
const t_mcc mcc_idle_volume_normal[] = {TUNE_LEVELS(32, 0)};
const t_mcc mcc_idle_volume_headset[] = {TUNE_LEVELS(32, 1)};
const t_mcc mcc_idle_volume_loudspk[] = {TUNE_LEVELS(32, 4)};
const t_mcc mcc_speech_volume_normal[] = {TUNE_LEVELS(30, 0)};
const t_mcc mcc_speech_volume_headset[] = {TUNE_LEVELS(30, 1)};
const t_mcc mcc_speech_volume_loudspk[] = {TUNE_LEVELS(30, 4)};
// The path is chosen in this menu and the level inside the page, so a full pass over one path is
// five edits.
const t_mcc mcc_test_key_tone_volume[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_KEY_TONE),
    I(MCC_MENU, 0, 0, 3, 5 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_idle_volume_normal),
    Item(MCC_NAVIGA, mcc_idle_volume_headset),
    Item(MCC_NAVIGEA, mcc_idle_volume_loudspk),
    I(MCC_RETMENU, 1),
};
const t_mcc mcc_test_speech_volume[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_SPEECH),
    I(MCC_MENU, 0, 0, 3, 5 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_speech_volume_normal),
    Item(MCC_NAVIGA, mcc_speech_volume_headset),
    Item(MCC_NAVIGEA, mcc_speech_volume_loudspk),
    I(MCC_RETMENU, 1),
};
// Splits by voice and key tone instead of by path; each page then steps through the four paths, on
// pairs 46/47 and 48/49.
const t_mcc mcc_analog_gain[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_ANALOG),
    I(MCC_MENU, 0, 0, 2, 5 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_analog_gain_voice),
    Item(MCC_NAVIGEA, mcc_analog_gain_keytone),
    I(MCC_RETMENU, 1),
};

// ---------------------------------------------------------------- GPRS tool

const t_mcc mcc_ed_act_gprs_tool[] = {
    I(MCC_FLAG, 0, 1, 0, FLAG_TEST_MENU),
    I(MCC_CALL, 0, 0, 0, 0, mcc_gprs_main_menu),
    I(MCC_FLAG, 0, 0, 0, FLAG_TEST_MENU),
    I(MCC_EXIT),
};
// With the SIM out, the script leaves by mcc_ed_exit_return. Its MCC_RETURN goes back to the
// calling script, which then clears the test-menu flag; a plain MCC_EXIT version would not go back
// to that row. Level 1 because this menu is a root of its own, not a child of the test menu.
const t_mcc mcc_gprs_main_menu[] = {
    I(MCC_IF, SG_ED, ED_IF_SIM_OUT, 0, 0, mcc_ed_exit_return),
    I(MCC_TASK, SG_ED, 12, ED_MENU_GPRS),
    I(MCC_MENU, 0, 0, 7, 1 | MENU_TEXTS),
    Item(MCC_NAVIGSA, mcc_gprs_attach),
    Item(MCC_NAVIGA, mcc_gprs_detach),
    Item(MCC_NAVIGA, mcc_multi_s_class4),
    Item(MCC_NAVIGA, mcc_multi_s_class8),
    Item(MCC_NAVIGA, mcc_multi_s_class9),
    Item(MCC_NAVIGA, mcc_multi_s_class10),
    Item(MCC_NAVIGEA, mcc_gprs_setting),
    I(MCC_RETMENU, 1),
};
// Carries out the choice, puts the text naming it into the edit buffer and shares one report. The
// slot is a parameter because attach and detach belong to the network-selection module while the
// rest are this module's tasks.
#define GPRS_CHOICE(name, slot, task, value, text) \
  const t_mcc name[] = {I(MCC_TASK, slot, task, value), I(MCC_TASK, SG_ED, 13, text), GOTO(mcc_gprs_report)}
// Attach and detach are the same task with 1 and 0.
GPRS_CHOICE(mcc_gprs_attach, SG_NET, NET_TASK_GPRS_CLASS, 1, ED_TX_ATTACH);
GPRS_CHOICE(mcc_gprs_detach, SG_NET, NET_TASK_GPRS_CLASS, 0, ED_TX_DETACH);
// Task 4 takes the class number itself as its argument, so the value and the text must be changed
// together.
GPRS_CHOICE(mcc_multi_s_class4, SG_ED, 4, 4, ED_TX_MS4);
GPRS_CHOICE(mcc_multi_s_class8, SG_ED, 4, 8, ED_TX_MS8);
GPRS_CHOICE(mcc_multi_s_class9, SG_ED, 4, 9, ED_TX_MS9);
GPRS_CHOICE(mcc_multi_s_class10, SG_ED, 4, 10, ED_TX_MS10);
// The value, 0 manual and 1 automatic, is the one mcc_gprs_setting compares with ED_IF_GPRS_ATTACH
// to mark the current item. Both places have to use the same coding, or the mark would sit on the
// wrong mode.
GPRS_CHOICE(mcc_manual_attach, SG_ED, 5, 0, ED_TX_MANUAL_ATTACH);
GPRS_CHOICE(mcc_auto_attach, SG_ED, 5, 1, ED_TX_AUTO_ATTACH);
// The report reads the edit buffer, so it has to come before mcc_ed_retmenu1, which empties it.
const t_mcc mcc_gprs_report[] = {Report(EDIT_BUFFER_TEXT), GOTO(mcc_ed_retmenu1)};
// The current mode marked and preselected (the attach bit set: automatic).
const t_mcc mcc_gprs_setting[] = {
    I(MCC_TASK, SG_ED, 12, ED_MENU_GPRS_SETTING),
    I(MCC_MENU, 0, 0, 2, 2 | MENU_TEXTS),
    SetItem(MCC_ENAVIGSA, SG_ED, ED_IF_GPRS_ATTACH, 0, mcc_manual_attach),
    SetItem(MCC_ENAVIGEA, SG_ED, ED_IF_GPRS_ATTACH, 1, mcc_auto_attach),
    I(MCC_RETMENU, 1),
};
