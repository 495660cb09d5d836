// PC-connection screens application: follows the AT side's reports (a PC
// took or left the link, a data, fax or packet connection started, stopped
// or counted bytes, the PC dialled a speech call or asks for permission),
// answers it and ends a connection at the user's end key.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
void at0_0init();
void at0_1bs(const t_mcc* pp_Mcc);
void at0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void at0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool at0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void at0_5task(const t_mcc* pp_Mcc);
enum : u8 { AT_NB_CNF_ERR = 6 };
extern t_ce ga_at_cnf_err_tab[AT_NB_CNF_ERR];

// ---------------------------------------------------------------- state
// gv_AtState: the PC link and the data call.
enum : u8 {
  AT_STATE_INACTIVE = 0,      // no PC on the link
  AT_STATE_IDLE = 1,          // a PC holds the link, no data call
  AT_STATE_MT_NO_CABLE = 2,   // data or fax call alerting, no PC
  AT_STATE_MT_CABLE = 3,      // data or fax call alerting, a PC on the link
  AT_STATE_MO = 4,            // outgoing data or fax call being set up
  AT_STATE_CONNECTING = 5,
  AT_STATE_CONNECTED = 6,
};
// gv_ComType: 0 data, 1 fax, 2 packet data, 255 none.
enum : u8 { AT_COM_CSD = 0, AT_COM_FAX = 1, AT_COM_GPRS = 2, AT_COM_NONE = 255 };
// gv_CounterType: 1 counted in the call timers, 2 not.
enum : u8 { AT_COUNTER_TIMED = 1, AT_COUNTER_NONE = 2 };
// The connection text: 160 characters and the terminator.
enum : u16 { AT_COM_TEXT_SIZE = 161 };

typedef struct st_at_ByteCounter {
  u32 v_TxBytes;
  u32 v_RxBytes;
} t_at_ByteCounter;

extern u8 gv_AtState, gv_ComType, gv_ComId, gv_CounterType, gv_timer_start_state;
extern bool gv_DisturbDisplay;
extern t_at_ByteCounter gs_ByteCount;
extern char ga_PhoneNumber[AT_COM_TEXT_SIZE];

// Requests (a2), indications (a2), conditions (a2), actions (a2).
enum : u16 {
  AT_REQ_SWITCH_OFF = 0, AT_REQ_KILL_COM = 1, AT_REQ_DISCONNECT_RSP = 2, AT_REQ_CONNECT_RSP = 3,
  AT_REQ_CONNECT_RJT = 4, AT_REQ_PERMISSION_RSP = 5,
};
enum : u16 { AT_IP_COM_INFO = 0, AT_IP_BYTE_COUNT = 1, AT_IP_DISCONNECT = 2, AT_IP_SPEECH_CALL = 3 };
enum : u16 {
  AT_IF_STATE = 0, AT_IF_COUNTER_TYPE = 1, AT_IF_COM_TYPE = 2, AT_IF_DISTURB_DISPLAY = 3, AT_IF_TIMER_START = 4,
  AT_IF_AT_CALL_SCREEN = 5,
};
enum : u16 {
  AT_TASK_SET_STATE = 0, AT_TASK_CLEAR_COUNTERS = 1, AT_TASK_BUFFER_ONE = 3, AT_TASK_SHOW_COM_TEXT = 4,
  AT_TASK_RESET_COM = 5, AT_TASK_DISTURB_DISPLAY = 6, AT_TASK_MELODY = 8, AT_TASK_TIMER_START = 9,
};
// Kill types of the kill request: end the connection, reject the call.
enum : u8 { AT_KILL_END = 16, AT_KILL_REJECT = 17 };
// The error reply of the kill request (the AT side's records have none).
enum : u16 { MAPI_ATP_KILL_COM_ERR = 0x345A };
// General Defense reports of indications too short for their fields.
enum : u32 { AT_GD_SHORT_IND = 0x820E0001u };

// ---------------------------------------------------------------- scripts
// Started from the framework's indication tables and routing.
extern const t_mcc mcc_at_byte_count_ind[], mcc_at_com_info_ind[], mcc_at_com_noinfo_ind[], mcc_at_com_start_ind[],
    mcc_at_com_stop_ind[], mcc_at_connect_ind[], mcc_at_disconnect_ind[], mcc_at_get_permission_rsp[],
    mcc_at_kill_com_rsp[], mcc_at_speech_outcall_ind[];
// The root screen while the AT-call-screen flag is set.
extern const t_mcc mcc_at_back_to_at_screen[];
// Entered by the call module and the power module.
extern const t_mcc mcc_at_connecting_screen[], mcc_at_com_noinfo_ind_new[], mcc_at_reject_incoming[],
    mcc_at_finish_current_csd[], mcc_at_switch_off_req[], mcc_at_set_state_mt_no_cable[],
    mcc_at_set_state_mt_cable[], mcc_at_check_accept_mt_call[], mcc_at_kill_com_req[], mcc_at_outgoing_csd_getkey[],
    mcc_at_state_after_end[];
