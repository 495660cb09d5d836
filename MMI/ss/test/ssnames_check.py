#!/usr/bin/python3
"""Checks that every script name of the supplementary services module is
defined: as a script array of the module's library (nm) or as an entry of
the framework's area in ssmmi.h. Names not built yet are listed in
NOT_BUILT and must be absent, so the list shrinks as they are built.
Usage: ssnames_check.py <libss.a> <ssmmi.h>. Exit 1 on a difference."""
import re
import subprocess
import sys

NAMES = {
    "typed string and requests": """
        mcc_ss_gsm_string mcc_ss_gsm_str_not_supported mcc_ss_gsm_str_long mcc_ss_no_number
        mcc_ss_display_error mcc_ss_register_password mcc_ss_need_cfu_init mcc_ss_deactivation
        mcc_ss_activation mcc_ss_registration mcc_ss_erasure mcc_ss_interrogation
        mcc_ss_sending_timeout
    """.split(),
    "replies and results": """
        mcc_ss_register_password_rsp mcc_ss_register_password_rsp_ss
        mcc_ss_register_password_rsp_stk mcc_ss_register_password_err mcc_ss_deactivation_rsp
        mcc_ss_deactivation_rsp_ss mcc_ss_deactivation_rsp_stk mcc_ss_deactivation_rsp_ss_for_call
        mcc_ss_deactivation_err mcc_ss_activation_rsp mcc_ss_activation_rsp_ss
        mcc_ss_activation_rsp_stk mcc_ss_activation_err mcc_ss_registration_rsp
        mcc_ss_registration_rsp_ss mcc_ss_registration_rsp_stk mcc_ss_registration_rsp_ss_for_call
        mcc_ss_registration_err mcc_ss_registration_err_ret_ml2 mcc_ss_erasure_rsp
        mcc_ss_erasure_rsp_ss mcc_ss_erasure_rsp_stk mcc_ss_erasure_err mcc_ss_interrogation_rsp
        mcc_ss_interrogation_rsp_ss mcc_ss_interrogation_rsp_stk
        mcc_ss_interrogation_rsp_ss_for_call mcc_ss_interrogation_err mcc_ss_cf_on_display_result
        mcc_ss_cf_off_display_result mcc_ss_display_result mcc_ss_cf_phonenumber
        mcc_ss_check_return_menu_or_exit mcc_ss_ebuf_display_err mcc_ss_stop_edit mcc_ss_display_err
        mcc_ss_cf_icon_on mcc_ss_cf_icon_off mcc_ss_feature_ind mcc_ss_services_ind
        mcc_ss_check_numof_popup_value mcc_ss_display_one_screen_for_interrogation
        mcc_ss_display_multi_screen_for_interrogation_sound
        mcc_ss_display_multi_screen_for_interrogation_first
        mcc_ss_display_multi_screen_for_interrogation_second
        mcc_ss_display_multi_screen_for_interrogation_third
        mcc_ss_display_multi_screen_for_interrogation_forth
    """.split(),
    "sim modification": """
        mcc_ss_stk_modified_check_op_type mcc_ss_stk_modified_ussd_req
        mcc_ss_stk_modified_deactivation_req mcc_ss_stk_modified_registration_req
        mcc_ss_stk_modified_erasure_req mcc_ss_stk_modified_interrogation_req
        mcc_ss_stk_modified_register_password_req
    """.split(),
    "ussd": """
        mcc_ss_unstructured_send_req mcc_ss_unstructured_send_err mcc_ss_unstructured_send_rsp
        mcc_ss_unstructured_send_err_for_jv mcc_ss_unstructured_ind mcc_ss_unstructured_rsp
        mcc_ss_unstructured_rjt mcc_ss_unstructured_rjt_test mcc_ss_unstructured_err
        mcc_ss_unstructured_sending_timeout mcc_ss_unstructured_notify_ind
        mcc_ss_unstructured_notify_display mcc_ss_unstructured_notify_end
        mcc_ss_unstructured_notify_rjt mcc_ss_mt_ussd_complete_report mcc_ss_mt_ussd_ip
        mcc_ss_clear_req mcc_ss_clear_req_keyrelease mcc_ss_clear_req_from_folder_off
    """.split(),
    "network password": """
        mcc_ss_get_password_ind mcc_ss_password_too_short_for_password_ind mcc_ss_user_abort
        mcc_ss_clear_context
    """.split(),
    "forwarding": """
        mcc_ss_cf_always_status_check mcc_ss_check_cf_always_voice_calls_status
        mcc_ss_cf_always_voice_calls_already_active mcc_ss_cf_always_voice_calls_already_inactive
        mcc_ss_cf_always_voice_calls_activate mcc_ss_cf_always_voice_calls_inactivate
        mcc_ss_cf_busy_status_check mcc_ss_check_cf_busy_voice_calls_status
        mcc_ss_cf_busy_voice_calls_already_active mcc_ss_cf_busy_voice_calls_already_inactive
        mcc_ss_cf_busy_voice_calls_activate mcc_ss_cf_busy_voice_calls_inactivate
        mcc_ss_cf_no_reply_status_check mcc_ss_check_cf_no_reply_voice_calls_status
        mcc_ss_cf_no_reply_voice_calls_already_active
        mcc_ss_cf_no_reply_voice_calls_already_inactive mcc_ss_cf_no_reply_voice_calls_activate
        mcc_ss_cf_no_reply_voice_calls_inactivate mcc_ss_cf_unreachable_status_check
        mcc_ss_check_cf_unreachable_voice_calls_status
        mcc_ss_cf_unreachable_voice_calls_already_active
        mcc_ss_cf_unreachable_voice_calls_already_inactive
        mcc_ss_cf_unreachable_voice_calls_activate mcc_ss_cf_unreachable_voice_calls_inactivate
        mcc_ss_cf_no_reply_voice_calls_time_set mcc_ss_cf_no_reply_voice_calls_time_set_5
        mcc_ss_cf_no_reply_voice_calls_time_set_10 mcc_ss_cf_no_reply_voice_calls_time_set_15
        mcc_ss_cf_no_reply_voice_calls_time_set_20 mcc_ss_cf_no_reply_voice_calls_time_set_25
        mcc_ss_cf_no_reply_voice_calls_time_set_30
        mcc_ss_cf_no_reply_voice_calls_time_set_then_activate
        mcc_ss_cf_unavailable_voice_calls_activate mcc_ss_cf_unavailable_voice_calls_time_set
        mcc_ss_cf_unavailable_voice_calls_time_set_5 mcc_ss_cf_unavailable_voice_calls_time_set_10
        mcc_ss_cf_unavailable_voice_calls_time_set_15 mcc_ss_cf_unavailable_voice_calls_time_set_20
        mcc_ss_cf_unavailable_voice_calls_time_set_25 mcc_ss_cf_unavailable_voice_calls_time_set_30
        mcc_ss_cf_unavailable_voice_calls_time_set_then_activate mcc_ss_cf_cancel_all
        mcc_ss_options_menu mcc_ss_check_return_from_options_menu
        mcc_ss_set_flag_then_call_phonebook mcc_ss_check_return_edit_screen
        mcc_ss_check_return_edit_screen_for_cfu mcc_ss_check_return_edit_screen_for_busy
        mcc_ss_check_return_edit_screen_for_no_reply
        mcc_ss_check_return_edit_screen_for_not_reachable
        mcc_ss_check_return_edit_screen_for_all_condition mcc_ss_check_return_edit_screen2
        mcc_ss_start_line3 mcc_ss_start_line4 mcc_ss_start_line5
    """.split(),
    "barring": """
        mcc_ss_bar_all_outgoing_status_check mcc_ss_check_baoc_voice_calls_status
        mcc_ss_baoc_voice_calls_already_active mcc_ss_baoc_voice_calls_already_inactive
        mcc_ss_baoc_voice_calls_activate mcc_ss_baoc_voice_calls_inactivate
        mcc_ss_bar_international_status_check mcc_ss_check_baoi_voice_calls_status
        mcc_ss_baoi_voice_calls_already_active mcc_ss_baoi_voice_calls_already_inactive
        mcc_ss_baoi_voice_calls_activate mcc_ss_baoi_voice_calls_inactivate
        mcc_ss_bar_international_except_home_status_check
        mcc_ss_check_baoic_except_home_voice_calls_status
        mcc_ss_baoic_except_home_voice_calls_already_active
        mcc_ss_baoic_except_home_voice_calls_already_inactive
        mcc_ss_baoic_except_home_voice_calls_activate
        mcc_ss_baoic_except_home_voice_calls_inactivate mcc_ss_bar_all_incoming_status_check
        mcc_ss_check_baic_voice_calls_status mcc_ss_baic_voice_calls_already_active
        mcc_ss_baic_voice_calls_already_inactive mcc_ss_baic_voice_calls_activate
        mcc_ss_baic_voice_calls_inactivate mcc_ss_bar_incoming_while_abroad_status_check
        mcc_ss_check_baic_roaming_voice_calls_status mcc_ss_baic_roaming_voice_calls_already_active
        mcc_ss_baic_roaming_voice_calls_already_inactive mcc_ss_baic_roaming_voice_calls_activate
        mcc_ss_baic_roaming_voice_calls_inactivate mcc_ss_barring_cancel_all
        mcc_ss_change_barring_password mcc_ss_new_barring_password mcc_ss_confirm_barring_password
        mcc_ss_input_barring_password mcc_ss_input_barring_password_ret1
        mcc_ss_input_new_barring_password_ret1 mcc_ss_input_confirm_barring_password_ret1
        mcc_ss_password_too_short mcc_ss_password_too_short_new mcc_ss_password_too_short_confirm
    """.split(),
    "call waiting": """
        mcc_ss_check_als_for_cw mcc_ss_cw_status_for_line2 mcc_ss_cw_line2_already_active
        mcc_ss_cw_line2_already_inactive mcc_ss_cw_line2_activate mcc_ss_cw_line2_inactivate
        mcc_ss_cw_status mcc_ss_check_cw_voice_calls_status mcc_ss_cw_voice_calls_already_active
        mcc_ss_cw_voice_calls_already_inactive mcc_ss_cw_voice_calls_activate
        mcc_ss_cw_voice_calls_inactivate
    """.split(),
    "line selection and the rest": """
        mcc_ss_active_line mcc_ss_active_line_not_supported mcc_ss_set_active_line_1
        mcc_ss_set_active_line_2 mcc_ss_exit mcc_ss_exit_edit mcc_ss_retmenu1 mcc_ss_retmenu1_edit
        mcc_ss_retmenu2 mcc_ss_retmenu2_edit mcc_ss_reset_clir_eeprom mcc_ss_new_sim_card_in
    """.split(),
}

# Names not built yet (none).
NOT_BUILT = []


def defined(lib, header):
    out = subprocess.run(["nm", "--defined-only", lib], check=True, capture_output=True, text=True).stdout
    names = {m.group(1) for m in re.finditer(r"^[0-9a-f]+ [RrDd] (mcc_ss_\w+)$", out, re.M)}
    text = open(header, encoding="utf-8").read()
    area = re.search(r"extern const t_mcc ga_ss_mcc\[(\d+)\];", text)
    size = int(area.group(1)) if area else 0
    for m in re.finditer(r"inline constexpr const t_mcc\* (mcc_ss_\w+) = &ga_ss_mcc\[(\d+)\];", text):
        # the last slot is the area's end
        if int(m.group(2)) < size - 1:
            names.add(m.group(1))
    return names


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    have = defined(sys.argv[1], sys.argv[2])
    wanted = [n for group in NAMES.values() for n in group]
    bad = 0
    if len(set(wanted)) != len(wanted):
        print("names listed twice:", sorted({n for n in wanted if wanted.count(n) > 1}))
        bad = 1
    for group, names in NAMES.items():
        for n in names:
            if n in NOT_BUILT:
                if n in have:
                    print(f"{n} ({group}) is built: drop it from NOT_BUILT")
                    bad = 1
            elif n not in have:
                print(f"{n} ({group}) missing")
                bad = 1
    for n in NOT_BUILT:
        if n not in wanted:
            print(f"{n} in NOT_BUILT is no name of the module")
            bad = 1
    print(f"{len(wanted)} names, {len(wanted) - len(NOT_BUILT)} defined, {len(NOT_BUILT)} not built")
    return bad


if __name__ == "__main__":
    sys.exit(main())
