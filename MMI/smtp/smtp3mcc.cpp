// Scripts of the infrared exchange module: sending one entry, sending the
// whole phonebook, receiving cards one by one or all at once, the PC's
// synchronisation, aborts and reports.
#include "look.h"
#include "imcpush.h"
#include "smtpint.h"

namespace {
// Builds one script step. The order follows the fields of t_mcc, in which the link stands before
// the fifth attribute, while here both may be left out.
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
constexpr t_mcc Task(u16 code, u16 a3 = 0) { return I(MCC_TASK, SG_SMTP, code, a3); }
// Goes on at link when smtp0_4if answers true, otherwise at the next step.
constexpr t_mcc If(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_SMTP, code, a3, 0, link); }
constexpr t_mcc Ip(u16 code) { return I(MCC_IP, SG_SMTP, code); }
// Sends the request and waits: a confirmation goes on at the next step, an error at vp_Err.
constexpr t_mcc Bsrp(u16 code, u16 a3, const t_mcc* vp_Err) { return I(MCC_BSRP, SG_SMTP, code, a3, 0, vp_Err); }
// Sends the request and goes straight on, for messages whose answer the script does not need.
constexpr t_mcc Bs(u16 code, u16 a3 = 0) { return I(MCC_BS, SG_SMTP, code, a3); }
// Runs another script and comes back at its Return; Transf below goes over for good, so the steps
// after it are reached only by a link with an offset.
constexpr t_mcc Call(const t_mcc* link) { return I(MCC_CALL, 0, 0, 0, 0, link); }
constexpr t_mcc Transf(const t_mcc* link) { return I(MCC_TRANSF, 0, 0, 0, 0, link); }
constexpr t_mcc Return() { return I(MCC_RETURN); }
constexpr t_mcc Exit() { return I(MCC_EXIT); }
// Besides setting the state this clears v_SendingFlag, so each phase starts unconnected on the
// screen.
constexpr t_mcc State(u16 vp_State) { return Task(TASK_SMTP_IRDA_STATE_SETTING, vp_State); }
// The phonebook module's actions and requests.
constexpr t_mcc DirTask(u16 code, u16 a3 = 0) { return I(MCC_TASK, SG_DIR, code, a3); }
constexpr t_mcc DirBsrp(u16 code, u16 a3, const t_mcc* vp_Err) { return I(MCC_BSRP, SG_DIR, code, a3, 0, vp_Err); }
constexpr t_mcc DirIf(u16 code, const t_mcc* link) { return I(MCC_IF, SG_DIR, code, 0, 0, link); }
// These numbers belong to the phonebook module and must agree with its own codes; a wrong one
// would run a different action there.
enum : u16 {
  DIR_TASK_COUNT = 142, DIR_TASK_RECEIVED = 141, DIR_TASK_HAND_SIM = 115, DIR_BS_SIM_READ = 0, DIR_READ_SEND_ALL = 9,
  DIR_BS_SIM_SAVE = 1, DIR_BS_SMPB_SAVE = 14, DIR_BS_SIM_STATUS = 3, DIR_BS_CARD_STATUS = 7, DIR_CARD_STATUS_LIST = 5,
  DIR_TASK_LIST_TYPE = 16, DIR_LIST_ADN = 1, DIR_TASK_FIRST_FREE_TO_EBUF = 134, DIR_TASK_LOCATION_FROM_EBUF = 136,
  DIR_IF_FDN_ON = 1, DIR_IF_PHONE_FULL = 54, DIR_IF_NO_SUCH_LOCATION = 55, DIR_IF_SIM_FULL = 57,
};
// The phonebook's location editor: the first free location proposed.
enum : u16 { ED_LOCATION = 30, EDIT_KEYS = 0x0001 | 0x0002 | 0x0008 | 0x0100 | 0x0200, K_END = 9, K_BACK_SOFT = 15 };
constexpr t_mcc LocationEdit(u16 title) { return I(MCC_EDIT, SG_DIR, ED_LOCATION, EDIT_KEYS, title); }
enum : u8 { REPORT_INFO = 1, REPORT_WARNING = 5, REPORT_ERROR = 6 };
// The text number travels in the fourth attribute; ReportBuffer leaves it 0, and the report then
// takes its text from the edit buffer.
constexpr t_mcc Report(u16 text, u8 type = REPORT_INFO) { return I(MCC_REPORT, type, 2, 0, text); }
constexpr t_mcc ReportBuffer(u8 type = REPORT_ERROR) { return I(MCC_REPORT, type, 2, 0, 0); }
// The exchange screens: the client's sends request code and waits for its
// answer (an error goes on at vp_Err); CLEAR, END and the right soft key
// end either wait at its next step.
constexpr u16 CANCEL_KEYS = 0x0002 | 0x0004 | 0x0200;
// A cancel key continues at the next step just as success does. Each use is therefore followed
// directly by an IF_SMTP_ENDED_BY_KEY test, without which a cancelled send would count as done.
constexpr t_mcc Client(u16 code, const t_mcc* vp_Err) {
  return I(MCC_DISP_IRDA_CLIENT, SG_SMTP, code, 0, CANCEL_KEYS, vp_Err);
}
constexpr t_mcc Server() { return I(MCC_DISP_IRDA_SERVER, SG_SMTP); }
// The key that ended a wait and a branch on it.
constexpr t_mcc TakeKey() { return I(MCC_IP, SG_ED, 3); }
constexpr t_mcc OnKey(u16 key, const t_mcc* link) { return I(MCC_IF, SG_ED, 1, key, 0, link); }
enum : u16 { K_SEND = 8, K_LSOFT = 14, K_RSOFT = 15 };
constexpr t_mcc SetConfirm(u16 keys) { return I(MCC_SET_CONFIRM, 0, keys); }
enum : u16 {
  TX_DATA_SENT = 1648, TX_SEND_ALL_DONE = 1649, TX_SENDING_FAILED = 1650,
  TX_RECEIVING_DONE = 1651, TX_CANCELLED = 1653, TX_FAILED = 1654, TX_TIMER_EXPIRED = 1655, TX_LIST_FULL = 3102, TX_SAVED = 1341,
  TX_TO_SIM = 2723, TX_OUT_OF_RANGE = 2724, TX_SIM_FULL = 2726, TX_PHONE_FULL = 2633,
};
}  // namespace

// The scripts link to each other in loops, so the names are needed before the definitions. The
// extern also gives these const arrays external linkage, which const alone would deny them.
extern const t_mcc mcc_smtp_return[], mcc_smtp_exit[], mcc_smtp_init_exit[], mcc_smtp_setting_err[],
    mcc_smtp_read_smpb_me[], mcc_smtp_get_sim_data[], mcc_smtp_send_one[], mcc_smtp_send_one_sim[],
    mcc_smtp_data_sent[], mcc_smtp_irmc_push_object_err[], mcc_smtp_rx_irmc_push_object_err[],
    mcc_smtp_abort_retmenu1[], mcc_smtp_abort_exit[], mcc_smtp_irda_cancelled_report[], mcc_smtp_irda_failed_report[],
    mcc_smtp_sending_failed_report[], mcc_smtp_tx_wait_state_fail[], mcc_smtp_pb_send_all_start[],
    mcc_smtp_pb_send_all_start2[], mcc_smtp_phonebook_send_all_start_cnf2[], mcc_smtp_pb_strcmp[],
    mcc_smtp_pb_send_all_sim_data[], mcc_smtp_pb_send_all_me_data[], mcc_smtp_pb_send_all_sim_continue[],
    mcc_smtp_pb_send_all_me_continue[], mcc_smtp_send_all_phonebook_end[], mcc_smtp_irmc_inbox_connect_rsp[],
    mcc_smtp_irmc_inbox_connect_rjt[], mcc_smtp_report_max_entry[], mcc_smtp_irmc_inbox_object_ind_rout[],
    mcc_smtp_irmc_inbox_object_rsp[], mcc_smtp_irmc_inbox_object_one_display[],
    mcc_smtp_irmc_inbox_object_ind_all_display[], mcc_smtp_inbox_object_saveto[], mcc_smtp_inbox_object_saveto_me[],
    mcc_smtp_inbox_object_saveto_sim[], mcc_smtp_inbox_object_save_err[], mcc_smtp_send_one_list_size_check_exit[],
    mcc_smtp_check_state_for_all_start_req[], mcc_smtp_check_state_for_all_fdn_mode[],
    mcc_smtp_check_state_for_all_start_cnf[], mcc_smtp_check_state_for_all_end_req[],
    mcc_smtp_check_state_for_all_end_cnf[], mcc_smtp_phonebook_send_all_start_req[],
    mcc_smtp_set_send_all_target_sim[], mcc_smtp_set_send_all_target_me[], mcc_smtp_phonebook_send_all_start_req2[],
    mcc_smtp_inbox_object_sendall_saveto_me[], mcc_smtp_inbox_object_sendall_saveto_sim[],
    mcc_smtp_disp_irda_server[], mcc_smtp_received_all_completely_report[], mcc_smtp_receiving_all_err_report[],
    mcc_smtp_send_end_cnf_msg_exit[], mcc_smtp_phonebook_send_all_client_fdn_mode[], mcc_smtp_irmc_start_synchro_rsp[],
    mcc_smtp_pb_send_all_total_sel_sim[], mcc_smtp_pb_send_all_total_sel_phone[], mcc_smtp_set_sim_location[],
    mcc_smtp_list_status_err_on_send_one[], mcc_smtp_set_sim_location_range_err[],
    mcc_smtp_inbox_object_saveto_sim_location[], mcc_smtp_sim_memory_full[], mcc_smtp_phone_memory_full[],
    mcc_smtp_list_status_err_on_send_all_target[], mcc_smtp_receive_all_target_sim_memory_full[],
    mcc_smtp_receive_all_target_phone_memory_full[], mcc_smtp_phonebook_send_all_server_fdn_mode[],
    mcc_smtp_flip_off_one_saveto_exit[], mcc_smtp_flip_off_all_saveto_exit[];

const t_mcc mcc_smtp_return[] = {Return()};
const t_mcc mcc_smtp_exit[] = {Exit()};
// The quiet way out: the exchange variables and the open-question mark are reset and nothing is
// shown.
const t_mcc mcc_smtp_init_exit[] = {Task(TASK_SMTP_SEND_ALL_INIT), Task(TASK_SMTP_SET_IRDA_CONFIRM_FLAG, NO_IRDA_CNF),
                                    Exit()};
// A request refused: its error text (in the edit buffer) reported, the
// exchange reset.
const t_mcc mcc_smtp_setting_err[] = {State(IRDA_NOACTION), Task(TASK_SMTP_SEND_ALL_INIT), ReportBuffer(), Exit()};

// ---------------------------------------------------------------- send one entry

const t_mcc mcc_smtp_read_smpb_me[] = {Bsrp(BSRP_SMTP_READ_SMPB_ME, 0, mcc_smtp_setting_err), Return()};
// The SIM counterpart of the read above, done through the phonebook module. An error does not
// return to the caller: it ends the whole exchange, also from inside the merge.
const t_mcc mcc_smtp_get_sim_data[] = {
    DirBsrp(DIR_BS_SIM_READ, DIR_READ_SEND_ALL, mcc_smtp_setting_err),
    DirTask(DIR_TASK_HAND_SIM),
    Return(),
};
// The entry is read while no send-all state is set, so the index used is the chosen
// gv_IrdaPbIndex. The type has to be set before the transfer, since the common script branches on
// it.
const t_mcc mcc_smtp_irmc_me_phonebook_send_req[] = {
    Task(TASK_SMTP_SET_PB_SENDING_TYPE, PHONE_OBJECT),
    Call(mcc_smtp_read_smpb_me),
    Transf(mcc_smtp_send_one),
};
// Nothing is read here: unlike the phone's entry, the SIM's has to be in place already when this
// script starts.
const t_mcc mcc_smtp_irmc_sim_phonebook_send_req[] = {
    Task(TASK_SMTP_SET_PB_SENDING_TYPE, SIM_OBJECT),
    Transf(mcc_smtp_send_one),
};
// The medium comes first and the state only after the switch has confirmed, so a refusal never
// leaves a running state behind. Phone and SIM differ only in the request their screen sends.
const t_mcc mcc_smtp_send_one[] = {
    Bsrp(BSRP_SMTP_MIS_ACTIVATE_REQ, 0, mcc_smtp_setting_err),
    State(IRDA_ONE_CLIENT),
    If(IF_SMTP_SET_SENDING_PB_TYPE, SIM_OBJECT, mcc_smtp_send_one_sim),
    Client(BSRP_SMTP_IRMC_ME_PHONEBOOK_SEND_REQ, mcc_smtp_irmc_push_object_err),
    If(IF_SMTP_ENDED_BY_KEY, 1, mcc_smtp_abort_retmenu1),
    Transf(mcc_smtp_data_sent),
};
const t_mcc mcc_smtp_send_one_sim[] = {
    Client(BSRP_SMTP_IRMC_SIM_PHONEBOOK_SEND_REQ, mcc_smtp_irmc_push_object_err),
    If(IF_SMTP_ENDED_BY_KEY, 1, mcc_smtp_abort_retmenu1),
    Transf(mcc_smtp_data_sent),
};
// The state goes back to IRDA_NOACTION before the report; a receive-all or a synchronisation is
// accepted only in that state.
const t_mcc mcc_smtp_data_sent[] = {State(IRDA_NOACTION), Task(TASK_SMTP_SEND_ALL_INIT), Report(TX_DATA_SENT), Exit()};

// ---------------------------------------------------------------- send all (client)

const t_mcc mcc_smtp_pb_send_all_sim[] = {
    DirTask(DIR_TASK_COUNT),
    If(IF_SMTP_PB_RECORD_EMPTY, 1, mcc_smtp_init_exit),
    Task(TASK_SMTP_SET_PB_SEND_ALL_TYPE, ONLY_SIM_PB_TYPE),
    Task(TASK_SMTP_SET_PB_SENDING_TYPE, SIM_OBJECT),
    Transf(mcc_smtp_pb_send_all_start),
};
// With this type the index check reports the SIM as ended while phone entries remain, so the loop
// falls through to the phone's data script.
const t_mcc mcc_smtp_pb_send_all_phone[] = {
    DirTask(DIR_TASK_COUNT),
    If(IF_SMTP_PB_RECORD_EMPTY, 1, mcc_smtp_init_exit),
    Task(TASK_SMTP_SET_PB_SEND_ALL_TYPE, ONLY_ME_PB_TYPE),
    Task(TASK_SMTP_SET_PB_SENDING_TYPE, PHONE_OBJECT),
    Transf(mcc_smtp_pb_send_all_start),
};
// Both phonebooks merged by name; one of them empty sends the other.
const t_mcc mcc_smtp_pb_send_all_total[] = {
    DirTask(DIR_TASK_COUNT),
    If(IF_SMTP_PB_RECORD_EMPTY, 1, mcc_smtp_init_exit),
    If(IF_SMTP_ONLY_SIM_PB, 1, mcc_smtp_pb_send_all_sim),
    If(IF_SMTP_ONLY_ME_PB, 1, mcc_smtp_pb_send_all_phone),
    Task(TASK_SMTP_SET_PB_SEND_ALL_TYPE, TOTAL_PB_TYPE),
    Transf(mcc_smtp_pb_send_all_start),
};
// The medium, the start command, the server's start confirmation.
const t_mcc mcc_smtp_pb_send_all_start[] = {
    Bsrp(BSRP_SMTP_MIS_ACTIVATE_REQ, 0, mcc_smtp_setting_err),
    State(IRDA_ALL_TX_START),
    Client(BSRP_SMTP_PHONEBOOK_SEND_ALL_START_REQ, mcc_smtp_irmc_push_object_err),
    If(IF_SMTP_ENDED_BY_KEY, 1, mcc_smtp_abort_retmenu1),
    Transf(mcc_smtp_pb_send_all_start2),
};
// Waits for the server's command object instead of sending a request. The object is then deleted
// from the inbox, and only after that does the state change to IRDA_ALL_CLIENT and the first entry
// follow. A wait that fails aborts the operation.
const t_mcc mcc_smtp_pb_send_all_start2[] = {
    State(IRDA_ALL_TX_WAIT),
    Client(RP_SMTP_IRMC_INBOX_OBJECT_IND_FOR_COMMAND, mcc_smtp_tx_wait_state_fail),
    If(IF_SMTP_ENDED_BY_KEY, 1, mcc_smtp_abort_retmenu1),
    Bsrp(BSRP_SMTP_IRMC_INBOX_DELETE_REQ, 0, mcc_smtp_exit),
    State(IRDA_ALL_CLIENT),
    Transf(mcc_smtp_phonebook_send_all_start_cnf2),
};
// One step of the loop: the end, or the next entry read and sent.
const t_mcc mcc_smtp_phonebook_send_all_start_cnf2[] = {
    Task(TASK_SMTP_CHECK_PB_INDEX),
    If(IF_SMTP_CHECK_INDEX_END, TOTAL_INDEX_END, mcc_smtp_send_all_phonebook_end),
    If(IF_SMTP_SET_SEND_ALL_TYPE, TOTAL_PB_TYPE, mcc_smtp_pb_strcmp),
    If(IF_SMTP_CHECK_INDEX_END, ME_INDEX_END, mcc_smtp_pb_send_all_sim_data),
    Transf(mcc_smtp_pb_send_all_me_data),
};
// Merged: the side that is not at its end, or the name that sorts first.
const t_mcc mcc_smtp_pb_strcmp[] = {
    If(IF_SMTP_CHECK_INDEX_END, ME_INDEX_END, mcc_smtp_pb_send_all_total_sel_sim),
    If(IF_SMTP_CHECK_INDEX_END, SIM_INDEX_END, mcc_smtp_pb_send_all_total_sel_phone),
    Call(mcc_smtp_get_sim_data),
    Call(mcc_smtp_read_smpb_me),
    Task(TASK_SMTP_CHOICE_TOTAL_SEND_ALL),
    If(IF_SMTP_SET_SENDING_PB_TYPE, SIM_OBJECT, mcc_smtp_pb_send_all_sim_continue),
    Transf(mcc_smtp_pb_send_all_me_continue),
};
// The comparison is skipped because the exhausted side has no entry left to read. The same holds
// for the phone's twin below.
const t_mcc mcc_smtp_pb_send_all_total_sel_sim[] = {Task(TASK_SMTP_SET_PB_SENDING_TYPE, SIM_OBJECT),
                                                    Transf(mcc_smtp_pb_send_all_sim_data)};
const t_mcc mcc_smtp_pb_send_all_total_sel_phone[] = {Task(TASK_SMTP_SET_PB_SENDING_TYPE, PHONE_OBJECT),
                                                      Transf(mcc_smtp_pb_send_all_me_data)};
// Serves the SIM-only loop as well as the rest of a merge; the read has to finish before the send,
// which the next script does.
const t_mcc mcc_smtp_pb_send_all_sim_data[] = {
    Task(TASK_SMTP_SET_PB_SENDING_TYPE, SIM_OBJECT),
    Call(mcc_smtp_get_sim_data),
    Transf(mcc_smtp_pb_send_all_sim_continue),
};
// The index read here is gv_TempMeIndex, as the state has been IRDA_ALL_CLIENT since the server's
// confirmation.
const t_mcc mcc_smtp_pb_send_all_me_data[] = {
    Task(TASK_SMTP_SET_PB_SENDING_TYPE, PHONE_OBJECT),
    Call(mcc_smtp_read_smpb_me),
    Transf(mcc_smtp_pb_send_all_me_continue),
};
// The merge enters here directly, its entry being already read. The index moves only after the
// entry has been sent, and v_PbSendingType must still name the SIM, since it decides which index
// moves.
const t_mcc mcc_smtp_pb_send_all_sim_continue[] = {
    Client(BSRP_SMTP_IRMC_SIM_PHONEBOOK_SEND_REQ, mcc_smtp_irmc_push_object_err),
    If(IF_SMTP_ENDED_BY_KEY, 1, mcc_smtp_abort_retmenu1),
    Task(TASK_SMTP_INCREASE_PB_INDEX),
    Transf(mcc_smtp_phonebook_send_all_start_cnf2),
};
// The phone's twin: it advances gv_TempMeIndex, which the next read takes through EntryIndex, and
// goes back to the end check.
const t_mcc mcc_smtp_pb_send_all_me_continue[] = {
    Client(BSRP_SMTP_IRMC_ME_PHONEBOOK_SEND_REQ, mcc_smtp_irmc_push_object_err),
    If(IF_SMTP_ENDED_BY_KEY, 1, mcc_smtp_abort_retmenu1),
    Task(TASK_SMTP_INCREASE_PB_INDEX),
    Transf(mcc_smtp_phonebook_send_all_start_cnf2),
};
// Tells the server that no more entries follow. The success report is given only after this
// command is confirmed; an error here is reported as a failed sending even though the entries have
// gone out.
const t_mcc mcc_smtp_send_all_phonebook_end[] = {
    State(IRDA_ALL_TX_END),
    Bsrp(BSRP_SMTP_PHONEBOOK_SEND_ALL_END_REQ, 0, mcc_smtp_irmc_push_object_err),
    Task(TASK_SMTP_SEND_ALL_INIT),
    Report(TX_SEND_ALL_DONE),
    Exit(),
};

// ---------------------------------------------------------------- failures and aborts

const t_mcc mcc_smtp_irmc_push_object_err[] = {Task(TASK_SMTP_SEND_ALL_INIT), Transf(mcc_smtp_sending_failed_report)};
// The receiving side's version, which ends in the general failure text instead of the sending one.
const t_mcc mcc_smtp_rx_irmc_push_object_err[] = {Task(TASK_SMTP_SEND_ALL_INIT), Transf(mcc_smtp_irda_failed_report)};
// The abort is sent without waiting for its answer, and the failure is reported at once.
const t_mcc mcc_smtp_tx_wait_state_fail[] = {Bs(BSRP_SMTP_IRMC_ABORT_OPERATION_REQ), Task(TASK_SMTP_SEND_ALL_INIT),
                                             Transf(mcc_smtp_irda_failed_report)};
// The user's cancel: the abort asked (an error is a report of its own),
// "IrDA cancelled".
const t_mcc mcc_smtp_abort_retmenu1[] = {
    Bsrp(BSRP_SMTP_IRMC_ABORT_OPERATION_REQ, 0, mcc_smtp_irda_cancelled_report),
    Transf(mcc_smtp_irda_cancelled_report),
};
// Aborts without a report; an error and a confirmation both leave through the common reset.
const t_mcc mcc_smtp_abort_exit[] = {Bsrp(BSRP_SMTP_IRMC_ABORT_OPERATION_REQ, 0, mcc_smtp_init_exit),
                                     Transf(mcc_smtp_init_exit)};
const t_mcc mcc_smtp_irda_cancelled_report[] = {Task(TASK_SMTP_SEND_ALL_INIT), Report(TX_CANCELLED), Exit()};
const t_mcc mcc_smtp_irda_failed_report[] = {Task(TASK_SMTP_SEND_ALL_INIT), Report(TX_FAILED, REPORT_ERROR), Exit()};
const t_mcc mcc_smtp_sending_failed_report[] = {Task(TASK_SMTP_SEND_ALL_INIT), Report(TX_SENDING_FAILED, REPORT_ERROR),
                                                Exit()};
// The answer to the abort an incoming call sent: "Sending failed" once
// the call has gone.
const t_mcc mcc_smtp_abort_for_incoming_call[] = {
    If(IF_SMTP_SET_ABORT_BY_CALL_FLAG, 0, mcc_smtp_exit),
    Task(TASK_SMTP_SET_ABORT_BY_CALL_FLAG, 0),
    If(IF_SMTP_INCALL, 1, mcc_smtp_exit),
    Transf(mcc_smtp_sending_failed_report),
};
// With no exchange running there is nothing to report, and the script leaves quietly.
const t_mcc mcc_smtp_display_timer_expired[] = {
    If(IF_SMTP_IRDA_STATE, IRDA_NOACTION, mcc_smtp_exit),
    Task(TASK_SMTP_SEND_ALL_INIT),
    Report(TX_TIMER_EXPIRED, REPORT_ERROR),
    Exit(),
};
// The medium switched off during an exchange is shown as an expired timer; when idle it is ignored
// by the script entered here.
const t_mcc mcc_smtp_mis_desactivate_ind[] = {Transf(mcc_smtp_display_timer_expired)};
// Matters only while an exchange waits for a peer, and then ends it as a failed sending.
const t_mcc mcc_smtp_irmc_discovery_fail_ind[] = {
    If(IF_SMTP_IRDA_STATE, IRDA_NOACTION, mcc_smtp_exit),
    Transf(mcc_smtp_irmc_push_object_err),
};
// The peer aborted while this side receives: the saved-entry summary.
const t_mcc mcc_smtp_irmc_abort_operation_ind_server[] = {
    If(IF_SMTP_IRDA_MASK_TYPE, IRDA_ALL_MASK, mcc_smtp_receiving_all_err_report),
    Exit(),
};
// The links with + 3 jump over the Exit to the step that writes the heading; a step inserted
// before it has to change both offsets. Only the two states in which cards arrive give a summary.
// The heading must precede the summary, which reads it from the edit buffer.
const t_mcc mcc_smtp_receiving_all_err_report[] = {
    If(IF_SMTP_IRDA_STATE, IRDA_ALL_SERVER, mcc_smtp_receiving_all_err_report + 3),
    If(IF_SMTP_IRDA_STATE, IRDA_ALL_SERVER_NO_DISPLAY, mcc_smtp_receiving_all_err_report + 3),
    Exit(),
    Task(TASK_SMTP_TEXT_TO_EDIT_BUF, TX_FAILED),
    Task(TASK_SMTP_DISPLAY_NUM_OF_SAVED_ENTRY),
    Task(TASK_SMTP_SEND_ALL_INIT),
    ReportBuffer(),
    Exit(),
};
// The connected mark is set in every state, but only a single send has its screen redrawn here.
// The + 3 leads past the first Exit to that redraw.
const t_mcc mcc_smtp_mis_device_connect_ind[] = {
    Task(TASK_SMTP_DISP_DEVICE_CONNECT_IND),
    If(IF_SMTP_IRDA_STATE, IRDA_ONE_CLIENT, mcc_smtp_mis_device_connect_ind + 3),
    Exit(),
    Task(TASK_SMTP_DISP_PB_CLIENT),
    Exit(),
};

// ---------------------------------------------------------------- incoming connection

const t_mcc mcc_smtp_irmc_inbox_connect_ind[] = {
    If(IF_SMTP_SET_REC_ALL_RJT_FLAG, 1, mcc_smtp_irmc_inbox_connect_rjt),
    If(IF_SMTP_IS_FOLDER_CLOSED, 1, mcc_smtp_irmc_inbox_connect_rjt),
    If(IF_SMTP_MAX_NUM_OF_ONE_SERVER, 1, mcc_smtp_report_max_entry),
    Transf(mcc_smtp_irmc_inbox_connect_rsp),
};
const t_mcc mcc_smtp_irmc_inbox_connect_rsp[] = {Bs(BS_SMTP_IRMC_INBOX_CONNECT_RSP), Exit()};
const t_mcc mcc_smtp_irmc_inbox_connect_rjt[] = {Bs(BS_SMTP_IRMC_INBOX_CONNECT_RJT), Exit()};
// The peer gets its refusal before the report is put up for the user.
const t_mcc mcc_smtp_report_max_entry[] = {Bs(BS_SMTP_IRMC_INBOX_CONNECT_RJT), Report(TX_LIST_FULL, REPORT_ERROR),
                                           Exit()};
// The disconnection changes nothing here; the exchange scripts follow their own commands and
// waits.
const t_mcc mcc_smtp_irmc_inbox_disconnect_ind[] = {Exit()};

// ---------------------------------------------------------------- received objects

// The object taken (a card joins the received list); a command by its
// text, a card shown or, during a receive-all, saved at once.
const t_mcc mcc_smtp_irmc_inbox_object_ind[] = {
    Ip(0),
    If(IF_SMTP_INBOX_OBJECT_TYPE, SMTP_OBJ_COMMAND, mcc_smtp_irmc_inbox_object_ind_rout),
    If(IF_SMTP_INBOX_OBJECT_TYPE, SMTP_OBJ_CARD, mcc_smtp_irmc_inbox_object_ind + 4),
    Transf(mcc_smtp_irmc_inbox_object_rsp),
    If(IF_SMTP_IRDA_MASK_TYPE, IRDA_ALL_MASK, mcc_smtp_irmc_inbox_object_ind_all_display),
    Transf(mcc_smtp_irmc_inbox_object_one_display),
};
// The commands are told apart by their text in the received object. One that matches none of the
// five is simply deleted from the inbox.
const t_mcc mcc_smtp_irmc_inbox_object_ind_rout[] = {
    If(IF_SMTP_INBOX_OBJECT_CMD_NAME, IMC_CMD_SEND_ALL_START_REQ, mcc_smtp_check_state_for_all_start_req),
    If(IF_SMTP_INBOX_OBJECT_CMD_NAME, IMC_CMD_SEND_ALL_FDN_MODE, mcc_smtp_check_state_for_all_fdn_mode),
    If(IF_SMTP_INBOX_OBJECT_CMD_NAME, IMC_CMD_SEND_ALL_START_CNF, mcc_smtp_check_state_for_all_start_cnf),
    If(IF_SMTP_INBOX_OBJECT_CMD_NAME, IMC_CMD_SEND_ALL_END_REQ, mcc_smtp_check_state_for_all_end_req),
    If(IF_SMTP_INBOX_OBJECT_CMD_NAME, IMC_CMD_SEND_ALL_END_CNF, mcc_smtp_check_state_for_all_end_cnf),
    Transf(mcc_smtp_irmc_inbox_object_rsp),
};
// The object dropped from the IrMC inbox.
const t_mcc mcc_smtp_irmc_inbox_object_rsp[] = {Bsrp(BSRP_SMTP_IRMC_INBOX_DELETE_REQ, 0, mcc_smtp_exit), Exit()};

// One card: the server screen; SEND or the left soft key saves it.
const t_mcc mcc_smtp_irmc_inbox_object_one_display[] = {
    Bsrp(BSRP_SMTP_IRMC_INBOX_DELETE_REQ, 0, mcc_smtp_exit),
    State(IRDA_ONE_SERVER),
    Server(),
    TakeKey(),
    OnKey(K_SEND, mcc_smtp_inbox_object_saveto),
    OnKey(K_LSOFT, mcc_smtp_inbox_object_saveto),
    Transf(mcc_smtp_send_one_list_size_check_exit),
};
// Phone memory (left soft key) or SIM (right).
const t_mcc mcc_smtp_inbox_object_saveto[] = {
    Task(TASK_SMTP_GET_INBOX_OBJECT_DATA),
    Task(TASK_SMTP_SET_IRDA_CONFIRM_FLAG, ONE_SAVETO_CNF),
    Task(TASK_SMTP_RECEIVE_ALL_CONFIRM),
    SetConfirm(0x0100 | 0x0200 | 0x0004 | 0x0002),
    Task(TASK_SMTP_SET_IRDA_CONFIRM_FLAG, NO_IRDA_CNF),
    TakeKey(),
    OnKey(K_LSOFT, mcc_smtp_inbox_object_saveto_me),
    OnKey(K_RSOFT, mcc_smtp_inbox_object_saveto_sim),
    Transf(mcc_smtp_send_one_list_size_check_exit),
};
// The status request comes before the full test, which depends on it. The 1 given with the
// received card stands for phone memory and 2 for the SIM, the same numbers v_PbSaveTarget uses
// during a receive-all.
const t_mcc mcc_smtp_inbox_object_saveto_me[] = {
    DirBsrp(DIR_BS_CARD_STATUS, DIR_CARD_STATUS_LIST, mcc_smtp_list_status_err_on_send_one),
    DirIf(DIR_IF_PHONE_FULL, mcc_smtp_phone_memory_full),
    DirTask(DIR_TASK_RECEIVED, 1),
    DirBsrp(DIR_BS_SMPB_SAVE, 0, mcc_smtp_inbox_object_save_err),
    Report(TX_SAVED),
    Transf(mcc_smtp_send_one_list_size_check_exit),
};
// The SIM: refused when full, else a location asked (the first free one
// proposed) and checked against the SIM's size.
const t_mcc mcc_smtp_inbox_object_saveto_sim[] = {
    DirTask(DIR_TASK_LIST_TYPE, DIR_LIST_ADN),
    DirBsrp(DIR_BS_SIM_STATUS, 0, mcc_smtp_list_status_err_on_send_one),
    DirIf(DIR_IF_SIM_FULL, mcc_smtp_sim_memory_full),
    Transf(mcc_smtp_set_sim_location),
};
// The end key gives the card up, the right soft key goes back to the question of where to save.
// After a location out of range the script runs again from its first step, so the first free
// location replaces what was typed.
const t_mcc mcc_smtp_set_sim_location[] = {
    DirTask(DIR_TASK_FIRST_FREE_TO_EBUF),
    LocationEdit(TX_TO_SIM),
    TakeKey(),
    OnKey(K_END, mcc_smtp_send_one_list_size_check_exit),
    OnKey(K_BACK_SOFT, mcc_smtp_inbox_object_saveto),
    Transf(mcc_smtp_inbox_object_saveto_sim_location),
};
// The typed location is taken out of the edit buffer first, since the range test and the save both
// work on it.
const t_mcc mcc_smtp_inbox_object_saveto_sim_location[] = {
    DirTask(DIR_TASK_LOCATION_FROM_EBUF),
    DirIf(DIR_IF_NO_SUCH_LOCATION, mcc_smtp_set_sim_location_range_err),
    DirTask(DIR_TASK_RECEIVED, 2),
    DirBsrp(DIR_BS_SIM_SAVE, 0, mcc_smtp_inbox_object_save_err),
    Report(TX_SAVED),
    Transf(mcc_smtp_send_one_list_size_check_exit),
};
const t_mcc mcc_smtp_set_sim_location_range_err[] = {Report(TX_OUT_OF_RANGE, REPORT_WARNING),
                                                     Transf(mcc_smtp_set_sim_location)};
// Shows the text the failed status request left in the edit buffer. The card is then removed from
// the list, as after a successful save.
const t_mcc mcc_smtp_list_status_err_on_send_one[] = {ReportBuffer(), Transf(mcc_smtp_send_one_list_size_check_exit)};
const t_mcc mcc_smtp_sim_memory_full[] = {Report(TX_SIM_FULL, REPORT_WARNING),
                                          Transf(mcc_smtp_send_one_list_size_check_exit)};
const t_mcc mcc_smtp_phone_memory_full[] = {Report(TX_PHONE_FULL, REPORT_WARNING),
                                            Transf(mcc_smtp_send_one_list_size_check_exit)};
// A card that could not be saved is not offered again: it leaves the list and the next one is
// shown.
const t_mcc mcc_smtp_inbox_object_save_err[] = {ReportBuffer(), Transf(mcc_smtp_send_one_list_size_check_exit)};
// The shown card leaves the list; the next one is shown while any is left.
const t_mcc mcc_smtp_send_one_list_size_check_exit[] = {
    Task(TASK_SMTP_REMOVE_LIST_ELEM),
    If(IF_SMTP_INBOXLIST_EMPTY, 0, mcc_smtp_send_one_list_size_check_exit + 3),
    Transf(mcc_smtp_init_exit),
    State(IRDA_ONE_SERVER),
    Server(),
    TakeKey(),
    OnKey(K_SEND, mcc_smtp_inbox_object_saveto),
    OnKey(K_LSOFT, mcc_smtp_inbox_object_saveto),
    Transf(mcc_smtp_send_one_list_size_check_exit),
};

// ---------------------------------------------------------------- receive all (server)

const t_mcc mcc_smtp_check_state_for_all_start_req[] = {
    Bsrp(BSRP_SMTP_IRMC_INBOX_DELETE_REQ, 0, mcc_smtp_exit),
    If(IF_SMTP_IRDA_STATE, IRDA_NOACTION, mcc_smtp_phonebook_send_all_start_req),
    Exit(),
};
// "Save to?": phone memory (left soft key) or SIM (right); anything else
// refuses.
const t_mcc mcc_smtp_phonebook_send_all_start_req[] = {
    DirIf(DIR_IF_FDN_ON, mcc_smtp_phonebook_send_all_server_fdn_mode),
    Task(TASK_SMTP_SET_IRDA_CONFIRM_FLAG, ALL_SAVETO_CNF),
    Task(TASK_SMTP_RECEIVE_ALL_CONFIRM),
    SetConfirm(0x0100 | 0x0200 | 0x0004 | 0x0002),
    Task(TASK_SMTP_SET_IRDA_CONFIRM_FLAG, NO_IRDA_CNF),
    TakeKey(),
    OnKey(K_LSOFT, mcc_smtp_set_send_all_target_me),
    OnKey(K_RSOFT, mcc_smtp_set_send_all_target_sim),
    Transf(mcc_smtp_send_end_cnf_msg_exit),
};
// The end confirmation serves as the refusal: a client that gets it during its send-all reports a
// failure.
const t_mcc mcc_smtp_send_end_cnf_msg_exit[] = {Bs(BSRP_SMTP_PHONEBOOK_SEND_ALL_END_CNF),
                                                Task(TASK_SMTP_SEND_ALL_INIT), Exit()};
// With FDN on the SIM's phonebook is closed: the sender is told so.
const t_mcc mcc_smtp_phonebook_send_all_server_fdn_mode[] = {
    Bs(BS_SMTP_PHONEBOOK_SEND_ALL_FDN_MODE),
    Task(TASK_SMTP_FDN_ENABLED_REPORT),
    Task(TASK_SMTP_SEND_ALL_INIT),
    ReportBuffer(),
    Exit(),
};
// The chosen memory full: the end confirmation refuses, "IrDA Failed".
const t_mcc mcc_smtp_set_send_all_target_sim[] = {
    DirTask(DIR_TASK_LIST_TYPE, DIR_LIST_ADN),
    DirBsrp(DIR_BS_SIM_STATUS, 0, mcc_smtp_list_status_err_on_send_all_target),
    DirIf(DIR_IF_SIM_FULL, mcc_smtp_receive_all_target_sim_memory_full),
    Task(TASK_SMTP_SET_PB_SEND_ALL_TARGET, 2),
    Transf(mcc_smtp_phonebook_send_all_start_req2),
};
// Target 1 stands for phone memory; cards go there whenever the target is not 2.
const t_mcc mcc_smtp_set_send_all_target_me[] = {
    DirBsrp(DIR_BS_CARD_STATUS, DIR_CARD_STATUS_LIST, mcc_smtp_list_status_err_on_send_all_target),
    DirIf(DIR_IF_PHONE_FULL, mcc_smtp_receive_all_target_phone_memory_full),
    Task(TASK_SMTP_SET_PB_SEND_ALL_TARGET, 1),
    Transf(mcc_smtp_phonebook_send_all_start_req2),
};
// The sender is released with the end confirmation before the error text of the status request is
// shown here.
const t_mcc mcc_smtp_list_status_err_on_send_all_target[] = {Bs(BSRP_SMTP_PHONEBOOK_SEND_ALL_END_CNF),
                                                             Task(TASK_SMTP_SEND_ALL_INIT), ReportBuffer(), Exit()};
// The sender is refused first, then the failure is shown; the phone memory's script below goes the
// same way.
const t_mcc mcc_smtp_receive_all_target_sim_memory_full[] = {
    Bs(BSRP_SMTP_PHONEBOOK_SEND_ALL_END_CNF), Task(TASK_SMTP_SEND_ALL_INIT), Report(TX_FAILED, REPORT_ERROR), Exit()};
const t_mcc mcc_smtp_receive_all_target_phone_memory_full[] = {Transf(mcc_smtp_receive_all_target_sim_memory_full)};
// The counter is cleared before the first card can be counted. Cards are accepted only from
// IRDA_ALL_RX_WAIT on, which is set once the start confirmation has gone out; one arriving in the
// start state would be dropped.
const t_mcc mcc_smtp_phonebook_send_all_start_req2[] = {
    Bsrp(BSRP_SMTP_MIS_ACTIVATE_REQ, 0, mcc_smtp_setting_err),
    Task(TASK_SMTP_INIT_NUM_OF_SAVED_ENTRY),
    State(IRDA_ALL_RX_SATRT),
    Bsrp(BSRP_SMTP_PHONEBOOK_SEND_ALL_START_CNF, 0, mcc_smtp_rx_irmc_push_object_err),
    State(IRDA_ALL_RX_WAIT),
    Transf(mcc_smtp_disp_irda_server),
};
// The script ends with the screen up. Each further card or command starts the object script anew,
// which comes back here after a save.
const t_mcc mcc_smtp_disp_irda_server[] = {Server(), Exit()};
// A card during a receive-all: saved to the chosen memory and counted.
const t_mcc mcc_smtp_irmc_inbox_object_ind_all_display[] = {
    If(IF_SMTP_IRDA_STATE, IRDA_ALL_RX_WAIT, mcc_smtp_irmc_inbox_object_ind_all_display + 4),
    If(IF_SMTP_IRDA_STATE, IRDA_ALL_SERVER, mcc_smtp_irmc_inbox_object_ind_all_display + 5),
    If(IF_SMTP_IRDA_STATE, IRDA_ALL_SERVER_NO_DISPLAY, mcc_smtp_irmc_inbox_object_ind_all_display + 5),
    Transf(mcc_smtp_irmc_inbox_object_rsp),
    State(IRDA_ALL_SERVER),
    Task(TASK_SMTP_GET_INBOX_OBJECT_DATA),
    Bsrp(BSRP_SMTP_IRMC_INBOX_DELETE_REQ, 0, mcc_smtp_exit),
    If(IF_SMTP_SEND_ALL_TARGET, 2, mcc_smtp_inbox_object_sendall_saveto_sim),
    Transf(mcc_smtp_inbox_object_sendall_saveto_me),
};
// A card that cannot be saved is passed over: it is not counted and no report interrupts the
// exchange, which goes on with the next card.
const t_mcc mcc_smtp_inbox_object_sendall_saveto_me[] = {
    DirTask(DIR_TASK_RECEIVED, 1),
    DirBsrp(DIR_BS_SMPB_SAVE, 0, mcc_smtp_disp_irda_server),
    Task(TASK_SMTP_INCREASE_NUM_OF_SAVED_ENTRY),
    Transf(mcc_smtp_disp_irda_server),
};
// Unlike a single card, no location is asked of the user; a failed save again leaves the count as
// it was.
const t_mcc mcc_smtp_inbox_object_sendall_saveto_sim[] = {
    DirTask(DIR_TASK_RECEIVED, 2),
    DirBsrp(DIR_BS_SIM_SAVE, 0, mcc_smtp_disp_irda_server),
    Task(TASK_SMTP_INCREASE_NUM_OF_SAVED_ENTRY),
    Transf(mcc_smtp_disp_irda_server),
};
// The end is confirmed only during a receive-all; at any other time the command is just removed
// from the inbox.
const t_mcc mcc_smtp_check_state_for_all_end_req[] = {
    Bsrp(BSRP_SMTP_IRMC_INBOX_DELETE_REQ, 0, mcc_smtp_exit),
    If(IF_SMTP_IRDA_MASK_TYPE, IRDA_ALL_MASK, mcc_smtp_received_all_completely_report),
    Exit(),
};
// The heading goes into the edit buffer before the summary step, which adds the count and the last
// name to it and then clears the count. The sender gets its confirmation ahead of all this.
const t_mcc mcc_smtp_received_all_completely_report[] = {
    Bs(BSRP_SMTP_PHONEBOOK_SEND_ALL_END_CNF),
    Task(TASK_SMTP_TEXT_TO_EDIT_BUF, TX_RECEIVING_DONE),
    Task(TASK_SMTP_DISPLAY_NUM_OF_SAVED_ENTRY),
    Task(TASK_SMTP_SEND_ALL_INIT),
    ReportBuffer(REPORT_INFO),
    Exit(),
};
// Commands the client side meets outside its wait: dropped. The start
// confirmation is taken by the client's wait itself.
const t_mcc mcc_smtp_check_state_for_all_start_cnf[] = {Transf(mcc_smtp_irmc_inbox_object_rsp)};
// An end confirmation met while a send-all state is set is the server's refusal. The + 1 skips the
// FDN text, which does not apply to it, and goes on to the abort.
const t_mcc mcc_smtp_check_state_for_all_end_cnf[] = {
    Bsrp(BSRP_SMTP_IRMC_INBOX_DELETE_REQ, 0, mcc_smtp_exit),
    If(IF_SMTP_IRDA_MASK_TYPE, IRDA_ALL_MASK, mcc_smtp_phonebook_send_all_client_fdn_mode + 1),
    Exit(),
};
// The server refused (FDN on, or its memory): the exchange ends.
const t_mcc mcc_smtp_check_state_for_all_fdn_mode[] = {
    Bsrp(BSRP_SMTP_IRMC_INBOX_DELETE_REQ, 0, mcc_smtp_exit),
    If(IF_SMTP_IRDA_MASK_TYPE, IRDA_ALL_MASK, mcc_smtp_phonebook_send_all_client_fdn_mode),
    Exit(),
};
// The end confirmation enters at the second step, the FDN command at the first. The abort is sent
// without waiting for its answer, and then the exchange is reset.
const t_mcc mcc_smtp_phonebook_send_all_client_fdn_mode[] = {
    Task(TASK_SMTP_FDN_ENABLED_REPORT),
    Bs(BSRP_SMTP_IRMC_ABORT_OPERATION_REQ),
    Task(TASK_SMTP_SEND_ALL_INIT),
    Report(TX_FAILED, REPORT_ERROR),
    Exit(),
};

// ---------------------------------------------------------------- folder closed

// Run by the framework when the folder closes during an exchange (its
// screen is given up): "Save to?" open for one card leaves the card in the
// list, for a receive-all refuses it; any other exchange is aborted.
const t_mcc mcc_smtp_flip_off_abort[] = {
    If(IF_SMTP_IRDA_CNF_STATE, ONE_SAVETO_CNF, mcc_smtp_flip_off_one_saveto_exit),
    If(IF_SMTP_IRDA_CNF_STATE, ALL_SAVETO_CNF, mcc_smtp_flip_off_all_saveto_exit),
    If(IF_SMTP_IRDA_STATE, IRDA_NOACTION, mcc_smtp_exit),
    Bs(BSRP_SMTP_IRMC_ABORT_OPERATION_REQ),
    Transf(mcc_smtp_init_exit),
};
// The common reset also clears the question mark, and no step here removes the card from the list.
const t_mcc mcc_smtp_flip_off_one_saveto_exit[] = {Transf(mcc_smtp_init_exit)};
// The mark is cleared here because the refusal script, also used after the question is answered,
// does not do it.
const t_mcc mcc_smtp_flip_off_all_saveto_exit[] = {Task(TASK_SMTP_SET_IRDA_CONFIRM_FLAG, NO_IRDA_CNF),
                                                   Transf(mcc_smtp_send_end_cnf_msg_exit)};

// ---------------------------------------------------------------- PC synchronisation

// Taken while no exchange of this module runs; refused during one.
const t_mcc mcc_smtp_irmc_start_synchro_ind[] = {
    If(IF_SMTP_IRDA_STATE, IRDA_NOACTION, mcc_smtp_irmc_start_synchro_rsp),
    Bs(BS_SMTP_IRMC_START_SYNCHRO_RJT),
    Exit(),
};
const t_mcc mcc_smtp_irmc_start_synchro_rsp[] = {Bs(BS_SMTP_IRMC_START_SYNCHRO_RSP), Exit()};
// Starting a synchronisation sets no state in these scripts, so its end has nothing to reset.
const t_mcc mcc_smtp_irmc_stop_synchro_ind[] = {Exit()};
