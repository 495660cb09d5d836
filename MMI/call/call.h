// Call application: the call table and its states, the queries that the
// framework, the drivers and the supervisors make of it, the flags of the
// call screens, and the module's plug-in entries.
#pragma once

#include "mcc.h"
#include "rtkgener.h"
#include "upvi.h"

// ---------------------------------------------------------------- call table

enum : u8 { CALL_NB_ENTRIES = 8, CALL_ID_UNASSIGNED = 0 };
enum : u8 { CALL_NUMBER_SIZE = 42, CALL_DTMF_SIZE = 43 };

// Call state (t_CallState): 0 free, 1 outgoing set-up, 2 incoming set-up,
// 3 incoming while another call exists, 4 ringing, 5 active, 6 held,
// 7 waiting call ringing, 8 active multiparty member, 9 held member.
typedef u8 t_CallState;
// Kind of call (v_CallInfo).
enum : u8 { CALL_INFO_NONE = 0, CALL_INFO_DATA = 1, CALL_INFO_FAX = 2, CALL_INFO_SPEECH = 3 };
// Application that asked for a data call (t_CallSetupAppx).
enum : u8 { CALL_TYPE_NONE = 0, CALL_TYPE_DATA = 1, CALL_TYPE_WAP = 2 };

typedef struct st_BCStore {
  u8 v_BCParse;  // 0 none given, 1 speech, 3 other
  u8 v_RepeatIndicator;
  t_upv_Bc v_Bc;
} t_BCStore;

// One call. The DTMF strings hold 42 characters and their end.
typedef struct st_CallTrackElement {
  t_BCStore s_BCStore;
  u8 v_CallInfo;
  t_CallState v_State;
  u8 v_AudioPathStatus;  // 1 in-band, 2 none, 3 own ring-back, 4 in-band over own ring-back
  u8 v_ClirSelect;       // 0, 0xA1 show, 0xA2 hide
  bool v_EmergStatus;
  u8 v_InitiatedBy;      // 0 here, 1 changed by the SIM, 2 another application
  bool v_EndAllCalls;
  bool v_MoAlertIndRx;
  char a_PhoneNumber[CALL_NUMBER_SIZE];
  char a_DTMFBuffer[CALL_DTMF_SIZE];
  char a_OriginePhoneNumber[CALL_NUMBER_SIZE];
  char a_CallerName[CALL_NUMBER_SIZE];
  u8 v_LineId;
  u8 v_Retry;
  u8 v_call_setup_appx;
  char a_DTMFBuffer_RealValue[CALL_DTMF_SIZE];
} t_CallTrackElement;

// The last call message that changed the table.
typedef struct st_LastMsg {
  u16 v_MsgType;
  u8 v_CallIdLastMsg;
  u8 v_InitiatedBy;
  t_CallState v_CallState;
  u8 v_CallInfo;
  u8 v_call_setup_appx;
} t_LastMsg;

extern t_CallTrackElement ga_CallTrack[CALL_NB_ENTRIES];
extern t_LastMsg gs_LastMsg;
extern u8 gv_OperCallId, gv_CurrentCallId, gv_AOCCallId;

void cal4_0InitCallInfo(u8 vp_CallId);
bool cal4_1IsValidCallId(u8 vp_CallId);
// First entry in the state, else 0.
u8 cal4_2GetCallId(u8 vp_State);
void cal4_5SetCallEntryState(u8 vp_CallId, u8 vp_State);
u8 cal4_12SetCallPresentCondition();
u8 cal4_19SetLEDState();
u8 cal4_24GetLineId();
bool cal4_26AlertIndReceived();
u8 cal4_29NbCallsPresent();
u8 cal4_42CheckEmergencyCall();

// 1 while a mobile-terminated call is in set-up, waiting or alerting.
u8 cal4_41IsMTCallInState();
// True when one of the tracked calls is a speech call in the given state.
bool cal4_28IsSpeechCallInState(u8 vp_State);
extern u16 gv_Mute;  // microphone muted
extern u8 gv_waitstate_flag;  // a call is waiting
// The current call is an emergency call.
bool cal4_7IsCurrentCallEmerg();
// Set when the loudspeaker mode changed the voice-clarity enhancement.
extern u8 VCChangerByLDFlag;
// A progress or alerting indication has been handled for the current call.
extern u8 gv_CallProgress_Or_AlertIndReceived;
extern u8 gv_call_setup_appx;  // the call set-up appearance

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// calls module, and its reply rows (row k answers request k).
void cal0_0init();
void cal0_1bs(const t_mcc* pp_Mcc);
void cal0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void cal0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool cal0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void cal0_5task(const t_mcc* pp_Mcc);
enum : u8 { CAL_NB_CNF_ERR = 9 };
extern t_ce ga_cal_cnf_err_tab[CAL_NB_CNF_ERR];
// The module's scripts that the framework names.
extern const t_mcc mcc_call_restore_aoc[], mcc_call_general_err_for_disconnect[], mcc_call_accept_incoming_screen[],
    mcc_call_answer_ind_at[], mcc_call_answer_rsp[], mcc_call_async_disconnect_ind[],
    mcc_call_async_disconnect_ind_switchoff[], mcc_call_bc_reject_ind[], mcc_call_change_organ_ind[],
    mcc_call_check_calls_present[], mcc_call_check_emergency_rsp[], mcc_call_clear_display[],
    mcc_call_disc_all_calls_by_folder[], mcc_call_disconnect_ind[], mcc_call_disconnect_rsp[], mcc_call_ect_ind[],
    mcc_call_ect_rsp[], mcc_call_exit_redialmode[], mcc_call_finish_send_dtmf[], mcc_call_hold_rsp[],
    mcc_call_redial_again[],
    mcc_call_mo_alert_ind[], mcc_call_mo_alert_ind_check[], mcc_call_mo_connect_ind[],
    mcc_call_mo_connect_ind_check[], mcc_call_mo_proceed_ind[], mcc_call_mo_setup_ind[],
    mcc_call_mo_setup_ind_pre_process[], mcc_call_mo_setup_rsp[], mcc_call_mpty_rsp[], mcc_call_notification_ind[],
    mcc_call_retrieve_rsp[], mcc_call_setup_ind[], mcc_call_show_notification[], mcc_call_swap_rsp[],
    mcc_call_user_alert_ind[], mcc_outgoing_call_dtmf[], mcc_call_start_dtmf[];
// The emergency call from the start-up code prompts.
extern const t_mcc mcc_call_mo_setup_sos[];
// The outgoing data/fax call screen (the AT prompt's state 4).
extern const t_mcc mcc_call_show_outgoing_data_fax[], mcc_call_draw_outgoing_data_fax[];
// The ringing data or fax call's screen (the AT prompt's state 3).
extern const t_mcc mcc_call_user_alert_ind_data[];
// The byte counts on the AT prompt's connected screen.
extern const t_mcc mcc_call_at_call_display[];
// One of the call records is in the state (CALL_MT_ALERT_STATE 4 ...).
bool cal4_3IsCallInState(u8 vp_State);
// A call is present; a call is in a state that keeps the light on (set-up,
// alerting, waiting).
bool cal4_4AreAnyCallsPresent();
bool cal4_43IsCallInStateLcdOn();
extern u8 gv_DtmfSet;           // DTMF tones on
extern u8 gv_CallStopRingtone;  // the alerting call's ring tone was silenced
// Sends a DTMF tone on the active call (tone codes 12 to 23).
void cal1_22DtmfReq(u8 vp_Tone);

// How the caller's identity is shown on the call screen.
void cal4_30CliShowMode(u8 vp_Mode);

// ---------------------------------------------------------------- for the master
// Loudspeaker mode and volume of the call.
void cal4_44SetLoudSpkMode(u8 vp_Mode);
void cal4_45SetVolumeControl(u8 vp_Level);
// Tones and melodies played for the master, each with its parameter byte.
void cal4_240SlaveSendDtmf(u8 vp_Key, u8 vp_Param);
void cal4_239SlaveCallWaitingToneStart(u8 vp_Param);
void cal4_240SlaveCallErrorToneStart(u8 vp_Param);
void cal4_241SlaveCallSubscriberBusyToneStart(u8 vp_Param);
void cal4_242SlaveCallcongestionStart(u8 vp_Param);
void cal4_243SlaveCallDisconnectionStart(u8 vp_Param);
void cal4_244SlaveCallDisconnectedToneStart(u8 vp_Param);
void cal4_244SlaveKeyToneStart(u8 vp_Param);
void cal4_246SlaveMelSmsIncall(u8 vp_Param);
void cal4_247SlaveMelSosIncall(u8 vp_Param);
void cal4_248SlaveMelMinReminder(u8 vp_Param);
void cal4_249SlaveMelMinReminderForCall(u8 vp_Param);
void cal4_241SlaveStopMelody(u8 vp_Melody);
void Set_SilentMOdeOnOff(u8 vp_On);
