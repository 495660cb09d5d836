// The indication tables by MMI state and the scripts for confirmations and
// errors nobody awaited: {operation type, script}, ended by a zero row.
#include "lk9int.h"
#include "lk9scripts.h"

// Pairs operation types with scripts, so the same indication can run a different script, or find
// no row, depending on the table searched. The low three bits that lk2_34GetMsgType decodes agree
// with the table: 3 in the indication tables, 1 in ga_cnf_mmi and 2 in ga_err_mmi, as in 0x2D3B,
// 0x2D39 and 0x2D3A for a call disconnect. New rows must go above the zero row, since it marks the
// end. In ga_ind_init itself, 0x2203 has its only row, and the clock alarm 0x213B runs
// mcc_org_alarm_by_autopower, not the operational script.
const t_ind ga_ind_init[] = {
    {0x220B, mcc_acc_sim_card_in_ind},  // APPI_ACC_SIM_CARD_IN_IND
    {0x221B, mcc_acc_sim_card_out_ind},  // APPI_ACC_SIM_CARD_OUT_IND
    {0x2223, mcc_acc_pin_status_ind},  // APPI_ACC_PIN_STATUS_IND
    {0x2D2B, mcc_aoc_call_cost_ind},  // APPI_CALL_COST_IND
    {0x2DF3, mcc_call_async_disconnect_ind},  // APPI_CALL_ASYNC_DISCONNECT_IND
    {0x2D3B, mcc_call_disconnect_ind},  // APPI_CALL_DISCONNECT_IND
    {0x2D73, mcc_call_mo_connect_ind},  // APPI_CALL_MO_CONNECT_IND
    {0x2D7B, mcc_call_mo_proceed_ind},  // APPI_CALL_MO_PROCEED_IND
    {0x2D93, mcc_call_show_notification},  // APPI_CALL_NOTIFICATION_IND
    {0x2D4B, mcc_call_ect_ind},  // APPI_CALL_ECT_IND
    {0x378B, mcc_ed_activation_int_ind},  // APPI_EDP_ACTIVATION_INT_IND
    {0x3773, mcc_ed_activation_dbg_str_ind},  // APPI_EDP_ACTIVATION_DBG_STR_IND
    {0x2C13, mcc_net_no_registration_ind},  // APPI_NET_NO_REGISTRATION_IND
    {0x211B, mcc_pap_show_bat_low},  // MOBI_CLK_EVENT_IND
    {0x290B, mcc_pap_bat_low_check},  // APPI_PAP_BAT_FIELD_STATUS_IND
    {0x213B, mcc_org_alarm_by_autopower},  // MOBI_CLK_ALARM_EVENT_IND
    {0x2DB3, mcc_aoc_call_services_ind},  // APPI_CALL_SERVICES_IND
    {0x2943, mcc_pap_services_ind},  // APPI_PAP_SERVICES_IND
    {0x2C6B, mcc_net_services_ind},  // APPI_NET_SERVICES_IND
    {0x273B, mcc_sms_waiting_ind},  // APPI_SMS_WAITING_IND
    {0x3403, mcc_at_connect_ind},  // MAPI_ATP_CONNECT_IND
    {0x340B, mcc_at_disconnect_ind},  // MAPI_ATP_DISCONNECT_IND
    {0x2203, mcc_acc_error_ind},  // APPI_ACC_ERROR_IND
    {0x362B, mcc_st_display_text_ind_wait_state},  // APPI_STK_DISPLAY_TEXT_IND
    {0x3643, mcc_st_get_input_ind_wait_state},  // APPI_STK_GET_INPUT_IND
    {0, nullptr},
};
// Every row here also stands in ga_ind_init with the same script, so check both tables when
// changing one. Four types from ga_ind_init have no row: 0x220B, 0x213B, 0x2943 and 0x2203, so a
// SIM insertion or a clock alarm finds no script through this table. The toolkit rows 0x362B and
// 0x3643 name the _wait_state scripts, whereas ga_ind_operational gives the same types to
// mcc_st_display_text_ind and mcc_st_get_input_ind. The rows are ordered differently from
// ga_ind_init, but no type occurs twice, so the order does not change which script a type finds.
const t_ind ga_ind_wait[] = {
    {0x2223, mcc_acc_pin_status_ind},  // APPI_ACC_PIN_STATUS_IND
    {0x221B, mcc_acc_sim_card_out_ind},  // APPI_ACC_SIM_CARD_OUT_IND
    {0x2D2B, mcc_aoc_call_cost_ind},  // APPI_CALL_COST_IND
    {0x2DF3, mcc_call_async_disconnect_ind},  // APPI_CALL_ASYNC_DISCONNECT_IND
    {0x2D3B, mcc_call_disconnect_ind},  // APPI_CALL_DISCONNECT_IND
    {0x2D73, mcc_call_mo_connect_ind},  // APPI_CALL_MO_CONNECT_IND
    {0x2D7B, mcc_call_mo_proceed_ind},  // APPI_CALL_MO_PROCEED_IND
    {0x2D93, mcc_call_show_notification},  // APPI_CALL_NOTIFICATION_IND
    {0x2D4B, mcc_call_ect_ind},  // APPI_CALL_ECT_IND
    {0x378B, mcc_ed_activation_int_ind},  // APPI_EDP_ACTIVATION_INT_IND
    {0x3773, mcc_ed_activation_dbg_str_ind},  // APPI_EDP_ACTIVATION_DBG_STR_IND
    {0x2C13, mcc_net_no_registration_ind},  // APPI_NET_NO_REGISTRATION_IND
    {0x211B, mcc_pap_show_bat_low},  // MOBI_CLK_EVENT_IND
    {0x290B, mcc_pap_bat_low_check},  // APPI_PAP_BAT_FIELD_STATUS_IND
    {0x2C6B, mcc_net_services_ind},  // APPI_NET_SERVICES_IND
    {0x2DB3, mcc_aoc_call_services_ind},  // APPI_CALL_SERVICES_IND
    {0x3403, mcc_at_connect_ind},  // MAPI_ATP_CONNECT_IND
    {0x340B, mcc_at_disconnect_ind},  // MAPI_ATP_DISCONNECT_IND
    {0x273B, mcc_sms_waiting_ind},  // APPI_SMS_WAITING_IND
    {0x362B, mcc_st_display_text_ind_wait_state},  // APPI_STK_DISPLAY_TEXT_IND
    {0x3643, mcc_st_get_input_ind_wait_state},  // APPI_STK_GET_INPUT_IND
    {0, nullptr},
};
// The largest table, and the only one with rows for call setup (0x2DBB), received short messages
// (0x2723) and cell broadcast (0x2813). Clock messages change their meaning here: 0x211B goes to
// mcc_set_clock_event_ind where the init, wait and failure tables use mcc_pap_show_bat_low, and
// 0x213B goes to mcc_org_alarm_event_ind. 0x3403 has two rows with the same script, so either
// match gives the same result; a change to one must be made to the other as well. 0x2C6B has no
// row here and is found in ga_ind_operational_no_disp instead.
const t_ind ga_ind_operational[] = {
    {0x221B, mcc_acc_sim_card_out_ind},  // APPI_ACC_SIM_CARD_OUT_IND
    {0x2D2B, mcc_aoc_call_cost_ind},  // APPI_CALL_COST_IND
    {0x2DF3, mcc_call_async_disconnect_ind},  // APPI_CALL_ASYNC_DISCONNECT_IND
    {0x2D3B, mcc_call_disconnect_ind},  // APPI_CALL_DISCONNECT_IND
    {0x2D73, mcc_call_mo_connect_ind},  // APPI_CALL_MO_CONNECT_IND
    {0x2D7B, mcc_call_mo_proceed_ind},  // APPI_CALL_MO_PROCEED_IND
    {0x2D83, mcc_call_mo_setup_ind},  // APPI_CALL_MO_SETUP_IND
    {0x2D93, mcc_call_show_notification},  // APPI_CALL_NOTIFICATION_IND
    {0x2D4B, mcc_call_ect_ind},  // APPI_CALL_ECT_IND
    {0x2DBB, mcc_call_setup_ind},  // APPI_CALL_SETUP_IND
    {0x2DDB, mcc_call_user_alert_ind},  // APPI_CALL_USER_ALERT_IND
    {0x2813, mcc_cb_receive_msg_ind},  // APPI_CB_RECEIVE_MSG_IND
    {0x378B, mcc_ed_activation_int_ind},  // APPI_EDP_ACTIVATION_INT_IND
    {0x3773, mcc_ed_activation_dbg_str_ind},  // APPI_EDP_ACTIVATION_DBG_STR_IND
    {0x2C13, mcc_net_no_registration_ind},  // APPI_NET_NO_REGISTRATION_IND
    {0x290B, mcc_pap_bat_low_check},  // APPI_PAP_BAT_FIELD_STATUS_IND
    {0x2723, mcc_sms_search_name_for_receive_msg},  // APPI_SMS_RECEIVE_MSG_IND
    {0x2B53, mcc_ss_get_password_ind},  // APPI_SS_GET_PASSWORD_IND
    {0x2B43, mcc_ss_unstructured_ind},  // APPI_SS_UNSTRUCTURED_IND
    {0x2B4B, mcc_ss_unstructured_notify_display},  // APPI_SS_UNSTRUCTURED_NOTIFY_IND
    {0x3613, mcc_st_notification_ind},  // APPI_STK_NOTIFICATION_IND
    {0x362B, mcc_st_display_text_ind},  // APPI_STK_DISPLAY_TEXT_IND
    {0x3633, mcc_st_get_inkey_ind},  // APPI_STK_GET_INKEY_IND
    {0x363B, mcc_st_processing_ind},  // APPI_STK_PROCESSING_IND
    {0x3643, mcc_st_get_input_ind},  // APPI_STK_GET_INPUT_IND
    {0x3653, mcc_st_play_tone_ind},  // APPI_STK_PLAY_TONE_IND
    {0x365B, mcc_st_select_item_ind},  // APPI_STK_SELECT_ITEM_IND
    {0x3623, mcc_st_control_by_sim_ind},  // APPI_STK_CONTROL_BY_SIM_IND
    {0x361B, mcc_st_setup_call_ind},  // APPI_STK_SETUP_CALL_IND
    {0x367B, mcc_st_end_call_ind},  // APPI_STK_END_CALL_IND
    {0x36C3, mcc_st_set_up_idle_mode_text_ind},  // APPI_STK_SET_UP_IDLE_MODE_TEXT_IND
    {0x369B, mcc_st_refresh_ind},  // APPI_STK_REFRESH_IND
    {0x36A3, mcc_st_end_session_ind},  // APPI_STK_END_SESSION_IND
    {0x36D3, mcc_st_popup_report_ind},  // APPI_STK_REPORT_IND
    {0x3403, mcc_at_connect_ind},  // MAPI_ATP_CONNECT_IND
    {0x2B7B, mcc_ss_feature_ind},  // APPI_SS_FEATURE_SS_IND
    {0x5243, mcc_smtp_irmc_inbox_connect_ind},  // MAPI_IRMC_INBOX_CONNECT_IND
    {0x5213, mcc_smtp_irmc_inbox_object_ind},  // MAPI_IRMC_INBOX_OBJECT_IND
    {0x524B, mcc_smtp_irmc_inbox_disconnect_ind},  // MAPI_IRMC_INBOX_DISCONNECT_IND
    {0x5253, mcc_smtp_irmc_discovery_fail_ind},  // MAPI_IRMC_DISCOVERY_FAIL_IND
    {0x523B, mcc_smtp_irmc_abort_operation_ind_server},  // MAPI_IRMC_ABORT_OPERATION_IND
    {0x133B, mcc_smtp_display_timer_expired},  // MOBI_MIS_DESACTIVATE_IND
    {0x1313, mcc_smtp_mis_device_connect_ind},  // MOBI_MIS_DEVICE_CONNECTED_IND
    {0x213B, mcc_org_alarm_event_ind},  // MOBI_CLK_ALARM_EVENT_IND
    {0x211B, mcc_set_clock_event_ind},  // MOBI_CLK_EVENT_IND
    {0x3793, mcc_ed_IndParser},  // APPI_EDP_T9_ENTERMENU_IND
    {0x2DB3, mcc_aoc_call_services_ind},  // APPI_CALL_SERVICES_IND
    {0x2943, mcc_pap_services_ind},  // APPI_PAP_SERVICES_IND
    {0x346B, mcc_at_byte_count_ind},  // MAPI_ATP_BYTE_COUNT_IND
    {0x343B, mcc_at_com_info_ind},  // MAPI_ATP_COM_INFO_IND
    {0x3443, mcc_at_com_noinfo_ind},  // MAPI_ATP_COM_NOINFO_IND
    {0x344B, mcc_at_com_start_ind},  // MAPI_ATP_COM_START_IND
    {0x3453, mcc_at_com_stop_ind},  // MAPI_ATP_COM_STOP_IND
    {0x3403, mcc_at_connect_ind},  // MAPI_ATP_CONNECT_IND
    {0x340B, mcc_at_disconnect_ind},  // MAPI_ATP_DISCONNECT_IND
    {0x3413, mcc_at_speech_outcall_ind},  // MAPI_ATP_EXTERN_SPEECH_OUTGOING_CALL_IND
    {0x2D03, mcc_call_answer_ind_at},  // APPI_CALL_ANSWER_IND
    {0x273B, mcc_sms_waiting_ind},  // APPI_SMS_WAITING_IND
    {0x7CF3, mcc_lk_kvrpl_sync_ind},  // APPI_KVRPL_SYNC_IND
    {0x7323, mcc_st_launch_browser_ind},  // APPI_STK_LAUNCH_BROWSER_IND
    {0x2223, mcc_acc_pin_status_ind},  // APPI_ACC_PIN_STATUS_IND
    {0x2B83, mcc_ss_mt_ussd_complete_report},  // APPI_SS_SESSION_COMPLETE_IND
    {0x5273, mcc_smtp_irmc_start_synchro_ind},  // MAPI_IRMC_START_SYNCHRO_IND
    {0x527B, mcc_smtp_irmc_stop_synchro_ind},  // MAPI_IRMC_STOP_SYNCHRO_IND
    {0, nullptr},
};
// 0x2783 has a row with a null script, so a null script does not end the table; only a zero type
// does. A walk that stopped at the null script would miss the six rows after it, from 0x36BB to
// 0x2D13, and code that finds the 0x2783 row gets a null pointer for its script. 0x346B is listed
// in ga_ind_operational too, with the same script, so keep the two rows alike. 0x2C6B runs the
// same script here as in ga_ind_init and ga_ind_wait.
const t_ind ga_ind_operational_no_disp[] = {
    {0x3013, mcc_int_pdp_deactivate_complete_ind},  // APPI_GCALL_PDP_DEACTIVATE_COMPLETE_IND
    {0x3023, mcc_int_pdp_modification_complete_ind},  // APPI_GCALL_PDP_MODIFICATION_COMPLETE_IND
    {0x2783, nullptr},  // APPI_SMS_STATUS_MSG_LIST_IND
    {0x36BB, mcc_st_language_notification_ind},  // APPI_STK_LANGUAGE_NOTIFICATION_IND
    {0x36AB, mcc_st_abort_session_ind},  // APPI_STK_ABORT_SESSION_IND
    {0x2C6B, mcc_net_services_ind},  // APPI_NET_SERVICES_IND
    {0x2703, mcc_sms_services_ind},  // APPI_SMS_SERVICES_IND
    {0x346B, mcc_at_byte_count_ind},  // MAPI_ATP_BYTE_COUNT_IND
    {0x2D13, mcc_call_bc_reject_ind},  // APPI_CALL_BC_REJECT_IND
    {0, nullptr},
};
// Sixteen of the seventeen rows repeat a row of ga_ind_init, type and script alike; the exception
// is 0x2D63 with mcc_call_mo_alert_ind, which no other table here lists. SIM insertion and
// removal, call disconnects and battery status therefore still have scripts, while call setup
// (0x2DBB) and received short messages (0x2723) find none. Compared with ga_ind_init, the rows for
// PIN status (0x2223), the clock alarm (0x213B) and the toolkit messages 0x362B and 0x3643 are
// among those left out.
const t_ind ga_ind_failure[] = {
    {0x220B, mcc_acc_sim_card_in_ind},  // APPI_ACC_SIM_CARD_IN_IND
    {0x221B, mcc_acc_sim_card_out_ind},  // APPI_ACC_SIM_CARD_OUT_IND
    {0x2D2B, mcc_aoc_call_cost_ind},  // APPI_CALL_COST_IND
    {0x2DF3, mcc_call_async_disconnect_ind},  // APPI_CALL_ASYNC_DISCONNECT_IND
    {0x2D3B, mcc_call_disconnect_ind},  // APPI_CALL_DISCONNECT_IND
    {0x2D63, mcc_call_mo_alert_ind},  // APPI_CALL_MO_ALERT_IND
    {0x2D73, mcc_call_mo_connect_ind},  // APPI_CALL_MO_CONNECT_IND
    {0x2D7B, mcc_call_mo_proceed_ind},  // APPI_CALL_MO_PROCEED_IND
    {0x2D93, mcc_call_show_notification},  // APPI_CALL_NOTIFICATION_IND
    {0x2D4B, mcc_call_ect_ind},  // APPI_CALL_ECT_IND
    {0x378B, mcc_ed_activation_int_ind},  // APPI_EDP_ACTIVATION_INT_IND
    {0x3773, mcc_ed_activation_dbg_str_ind},  // APPI_EDP_ACTIVATION_DBG_STR_IND
    {0x2C13, mcc_net_no_registration_ind},  // APPI_NET_NO_REGISTRATION_IND
    {0x290B, mcc_pap_bat_low_check},  // APPI_PAP_BAT_FIELD_STATUS_IND
    {0x211B, mcc_pap_show_bat_low},  // MOBI_CLK_EVENT_IND
    {0x3403, mcc_at_connect_ind},  // MAPI_ATP_CONNECT_IND
    {0x340B, mcc_at_disconnect_ind},  // MAPI_ATP_DISCONNECT_IND
    {0, nullptr},
};
// Seventeen of these confirmations share their script with the matching row of ga_err_mmi, whose
// type is one higher: 0x2D39 and 0x2D3A both run mcc_call_disconnect_rsp. Such a script is reached
// on success and failure alike, and v_MessageType in the current message differs between the two,
// LK_MSG_CNF or LK_MSG_ERR. Four confirmations have no error row: 0x2B31, 0x7301, 0x3699 and
// 0x3649. The last reuses mcc_st_end_session_ind, which ga_ind_operational also gives to the
// indication 0x36A3, so a change to that script affects both messages.
const t_ind ga_cnf_mmi[] = {
    {0x2B11, mcc_ss_activation_rsp},  // APPI_SS_ACTIVATION_CNF
    {0x2B19, mcc_ss_deactivation_rsp},  // APPI_SS_DEACTIVATION_CNF
    {0x2B09, mcc_ss_erasure_rsp},  // APPI_SS_ERASURE_CNF
    {0x2B21, mcc_ss_interrogation_rsp},  // APPI_SS_INTERROGATION_CNF
    {0x2B29, mcc_ss_register_password_rsp},  // APPI_SS_REGISTER_PASSWORD_CNF
    {0x2B01, mcc_ss_registration_rsp},  // APPI_SS_REGISTRATION_CNF
    {0x2B31, mcc_ss_unstructured_send_rsp},  // APPI_SS_UNSTRUCTURED_SEND_CNF
    {0x2709, mcc_sms_send_rp_cnf},  // APPI_SMS_SEND_MSG_CNF
    {0x2C09, mcc_net_registration_rsp},  // APPI_NET_REGISTRATION_CNF
    {0x2D01, mcc_call_answer_rsp},  // APPI_CALL_ANSWER_CNF
    {0x2D39, mcc_call_disconnect_rsp},  // APPI_CALL_DISCONNECT_CNF
    {0x2D59, mcc_call_hold_rsp},  // APPI_CALL_HOLD_CNF
    {0x2D89, mcc_call_mpty_rsp},  // APPI_CALL_MPTY_CNF
    {0x2DA1, mcc_call_retrieve_rsp},  // APPI_CALL_RETRIEVE_CNF
    {0x2DC9, mcc_call_swap_rsp},  // APPI_CALL_SWAP_CNF
    {0x2D49, mcc_call_ect_rsp},  // APPI_CALL_ECT_CNF
    {0x7301, mcc_call_check_emergency_rsp},  // APPI_CALL_CHECK_EMERGENCY_CNF
    {0x2D81, mcc_call_mo_setup_rsp},  // APPI_CALL_MO_SETUP_CNF
    {0x36D9, mcc_st_send_sm_cnf},  // APPI_STK_SEND_SM_CNF
    {0x36E1, mcc_st_report_send_ss_sent},  // APPI_STK_SEND_SS_CNF
    {0x3699, mcc_st_check_stk_for_refresh},  // APPI_STK_REFRESH_CNF
    {0x3649, mcc_st_end_session_ind},  // APPI_STK_MENU_SELECTION_CNF
    {0x5239, mcc_smtp_abort_for_incoming_call},  // MAPI_IRMC_ABORT_OPERATION_CNF
    {0x3459, mcc_at_kill_com_rsp},  // MAPI_ATP_KILL_COM_CNF
    {0, nullptr},
};
// Three errors have a script of their own where the confirmation runs another: 0x270A, 0x36DA and
// 0x36E2, all for sending. 0x377A is the one row with no matching confirmation in ga_cnf_mmi. A
// confirmation row does not cover its error, because 0x2D81 and 0x2D82 are different keys, so a
// request that can fail needs a row in each table. 0x523A runs the same script as 0x5239, so an
// abort request leads to mcc_smtp_abort_for_incoming_call whether it succeeds or fails.
const t_ind ga_err_mmi[] = {
    {0x2B12, mcc_ss_activation_rsp},  // APPI_SS_ACTIVATION_ERR
    {0x2B1A, mcc_ss_deactivation_rsp},  // APPI_SS_DEACTIVATION_ERR
    {0x2B0A, mcc_ss_erasure_rsp},  // APPI_SS_ERASURE_ERR
    {0x2B22, mcc_ss_interrogation_rsp},  // APPI_SS_INTERROGATION_ERR
    {0x2B2A, mcc_ss_register_password_rsp},  // APPI_SS_REGISTER_PASSWORD_ERR
    {0x2B02, mcc_ss_registration_rsp},  // APPI_SS_REGISTRATION_ERR
    {0x270A, mcc_sms_send_rp_err},  // APPI_SMS_SEND_MSG_ERR
    {0x2C0A, mcc_net_registration_rsp},  // APPI_NET_REGISTRATION_ERR
    {0x2D02, mcc_call_answer_rsp},  // APPI_CALL_ANSWER_ERR
    {0x2D3A, mcc_call_disconnect_rsp},  // APPI_CALL_DISCONNECT_ERR
    {0x2D5A, mcc_call_hold_rsp},  // APPI_CALL_HOLD_ERR
    {0x2D8A, mcc_call_mpty_rsp},  // APPI_CALL_MPTY_ERR
    {0x2DA2, mcc_call_retrieve_rsp},  // APPI_CALL_RETRIEVE_ERR
    {0x2DCA, mcc_call_swap_rsp},  // APPI_CALL_SWAP_ERR
    {0x2D4A, mcc_call_ect_rsp},  // APPI_CALL_ECT_ERR
    {0x2D82, mcc_call_mo_setup_rsp},  // APPI_CALL_MO_SETUP_ERR
    {0x377A, mcc_ed_dbg_str_err},  // APPI_EDP_DBG_STR_ERR
    {0x36DA, mcc_st_send_sm_err},  // APPI_STK_SEND_SM_ERR
    {0x36E2, mcc_st_report_send_ss_error},  // APPI_STK_SEND_SS_ERR
    {0x523A, mcc_smtp_abort_for_incoming_call},  // MAPI_IRMC_ABORT_OPERATION_ERR
    {0x345A, mcc_at_kill_com_rsp},  // MAPI_ATP_KILL_COM_ERR
    {0, nullptr},
};
