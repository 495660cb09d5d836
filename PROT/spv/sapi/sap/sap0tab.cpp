// SIM access: constant tables and state tables.
#include "sap0tab.h"
#include "upvi.h"

// Drives SIM access as a table of states: each row pairs an incoming operation with a handler and
// the state that follows it. A state's own rows come first and then continue into a shared table
// covering removal, errors, stray timers and late confirmations. That shared table ends in a
// default row, which defers the message in most states and reports it in Ready. Specific rows must
// therefore stay ahead of the continuation, or the shared row for the same operation would win.
const s16 ka_sap_IndexFile[8] = {10, 24, 25, 62, 67, 68, -1, 69};
// Directory 0 reaches up to IndexId 6 and directory 2 holds 7, which matches SAP_LAST_DIRECTORY.
// Test for -1 before using an entry as an index.
const s16 ka_sap_IndexDir[8] = {6, -1, 7, -1, -1, -1, -1, -1};

namespace {
// The middle field is a fixed next state, FROM when the handler's return value decides it, or
// nullptr when the row names no state.
#define ROW(handler, next, op) {{handler}, next, op}
#define FROM RTK_STATE_FROM_HANDLER
// What every state takes: removal, driver errors, timers out of place and
// late driver confirmations.
#define SAP_EVERY_ROWS                                                             \
  ROW(sap0_23SemPresencePassive, FROM, TDA_CARD_PRESENCE_PASSIVE_IND),             \
      ROW(sap0_22SemErrorInd, FROM, TDA_ERROR_IND),                                \
      ROW(sap0_31SemTimerDetected, nullptr, SAP_TIMER_DETECTED),                   \
      ROW(sap0_32SemUnexpectedTimer, nullptr, SAP_TIMER_PRESENCE),                 \
      ROW(sap0_32SemUnexpectedTimer, nullptr, SAP_TIMER_SLEEP),                    \
      ROW(sap0_92Drop, nullptr, TDA_DISCONNECT_CARD_CNF), ROW(sap0_92Drop, nullptr, TDA_RESET_CARD_CNF), \
      ROW(sap0_92Drop, nullptr, TDA_ANSWER_FROM_CARD_CNF), ROW(sap0_92Drop, nullptr, TDA_SET_CARD_CLOCK_CNF), \
      ROW(sap0_92Drop, nullptr, TDA_SET_CARD_SLEEP_MODE_CNF),                      \
      ROW(sap0_92Drop, nullptr, TDA_SET_CARD_POWER_DOWN_CNF),                      \
      ROW(sap0_92Drop, nullptr, TDA_CARD_PRESENCE_ACTIVE_IND)

// Other states keep every other message for Ready.
const t_OperationDescriptor s_sap_EveryDefer[] = {
    SAP_EVERY_ROWS,
    ROW(sap0_93SemDefer, nullptr, RTK_OP_DEFAULT),
};
// Ready takes nothing else.
const t_OperationDescriptor s_sap_ReadyEvery[] = {
    SAP_EVERY_ROWS,
    ROW(sap0_94SemUnexpected, nullptr, RTK_OP_DEFAULT),
};
// Here the middle field holds the table to go on with, not a state to enter, so this must be the
// last row.
#define CONTINUE(table) {{nullptr}, table, RTK_OP_CONTINUE}
}  // namespace

// A presence indication starts the card here, while the shared rows drop it elsewhere. Session
// requests are answered even without a card; file and PIN requests fall through to the deferring
// row.
const t_OperationDescriptor s_sap_CardOff[] = {
    ROW(sap0_56SemActivateCardReq, FROM, MOBI_SAP_ACTIVATE_CARD_REQ),
    ROW(sap0_57SemCardOffDeactivate, nullptr, MOBI_SAP_DEACTIVATE_CARD_REQ),
    ROW(sap0_50SemActivate, s_sap_Init, TDA_CARD_PRESENCE_ACTIVE_IND),
    ROW(sap0_91SemCardOffAnswerFromCardCnf, nullptr, TDA_ANSWER_FROM_CARD_CNF),
    ROW(sap2_74SemSession, nullptr, MOBI_SAP_SIM_SESSION_REQ),
    CONTINUE(s_sap_EveryDefer),
};

// The reset confirmation names no next state, so the card's answers that follow are still taken by
// the row below it.
const t_OperationDescriptor s_sap_Init[] = {
    ROW(sap0_54SemInitResetCardCnf, nullptr, TDA_RESET_CARD_CNF),
    ROW(sap0_55SemInitAnswerFromCardCnf, FROM, TDA_ANSWER_FROM_CARD_CNF),
    CONTINUE(s_sap_EveryDefer),
};

// Both the presence and sleep timers are legitimate here, so their rows must precede the shared
// ones that treat them as unexpected. Deactivation goes Ready, Wait, then CardOff once
// TDA_DISCONNECT_CARD_CNF arrives.
const t_OperationDescriptor s_sap_Ready[] = {
    ROW(sap0_61SemReadyFileRequest, FROM, MOBI_SAP_BINARY_READ_REQ),
    ROW(sap0_61SemReadyFileRequest, FROM, MOBI_SAP_BINARY_UPDATE_REQ),
    ROW(sap0_61SemReadyFileRequest, FROM, MOBI_SAP_RECORD_READ_REQ),
    ROW(sap0_61SemReadyFileRequest, FROM, MOBI_SAP_RECORD_UPDATE_REQ),
    ROW(sap0_61SemReadyFileRequest, FROM, MOBI_SAP_RECORD_INCREASE_REQ),
    ROW(sap0_61SemReadyFileRequest, FROM, MOBI_SAP_RUN_GSM_ALGO_REQ),
    ROW(sap0_61SemReadyFileRequest, FROM, MOBI_SAP_FILE_INVALIDATE_REQ),
    ROW(sap0_61SemReadyFileRequest, FROM, MOBI_SAP_FILE_REHABILITATE_REQ),
    ROW(sap0_62SemReadyFileEnq, FROM, MOBI_SAP_FILE_ENQUIRE_REQ),
    ROW(sap0_63SemReadyPinRequest, FROM, MOBI_SAP_PIN_VERIFY_REQ),
    ROW(sap0_63SemReadyPinRequest, FROM, MOBI_SAP_PIN_UNBLOCK_REQ),
    ROW(sap0_63SemReadyPinRequest, FROM, MOBI_SAP_PIN_CHANGE_REQ),
    ROW(sap0_63SemReadyPinRequest, FROM, MOBI_SAP_PIN_ENABLE_REQ),
    ROW(sap0_63SemReadyPinRequest, FROM, MOBI_SAP_PIN_DISABLE_REQ),
    ROW(sap0_64SemReadyDeactivate, s_sap_Wait, MOBI_SAP_DEACTIVATE_CARD_REQ),
    ROW(sap3_60SemReadyTerminalProfile, FROM, MOBI_SAP_TERMINAL_PROFILE_REQ),
    ROW(sap3_61SemReadyEnvelope, FROM, MOBI_SAP_ENVELOPE_REQ),
    ROW(sap3_62SemReadyTerminalResponse, FROM, MOBI_SAP_TERMINAL_RESPONSE_REQ),
    ROW(sap0_56SemActivateCardReq, FROM, MOBI_SAP_ACTIVATE_CARD_REQ),
    ROW(sap2_69SemPresenceDetection, FROM, MOBI_SAP_SIM_PRESENCE_DETECTION_REQ),
    ROW(sap3_70SemReadyPollingSTK, FROM, MOBI_SAP_PROACTIVE_POLLING_REQ),
    ROW(sap2_74SemSession, nullptr, MOBI_SAP_SIM_SESSION_REQ),
    ROW(sap3_80SemReadySmartCard, nullptr, MOBI_SAP_SMART_CARD_AVAILABLE_INFO_REQ),
    ROW(sap2_72SemReadyTimerPresDetect, FROM, SAP_TIMER_PRESENCE),
    ROW(sap0_30SemReadyTimerSleep, FROM, SAP_TIMER_SLEEP),
    ROW(sap0_31SemTimerDetected, nullptr, SAP_TIMER_DETECTED),
    ROW(sap0_90SemReadyAnswerFromCardCnf, nullptr, TDA_ANSWER_FROM_CARD_CNF),
    CONTINUE(s_sap_ReadyEvery),
};

// The card's answer carries the same operation at each step of an exchange, so the current state
// alone decides which handler interprets it.
const t_OperationDescriptor s_sap_Select1[] = {
    ROW(sap0_80SemSelect1AnswerFromCardCnf, FROM, TDA_ANSWER_FROM_CARD_CNF),
    CONTINUE(s_sap_EveryDefer),
};

const t_OperationDescriptor s_sap_Select2[] = {
    ROW(sap0_81SemSelect2AnswerFromCardCnf, FROM, TDA_ANSWER_FROM_CARD_CNF),
    CONTINUE(s_sap_EveryDefer),
};

// Commands sent from Ready get their answer here. The disconnect row must come before the
// continuation, since the shared row would drop the confirmation and CardOff would not be entered.
const t_OperationDescriptor s_sap_Wait[] = {
    ROW(sap0_82SemWaitAnswerFromCardCnf, FROM, TDA_ANSWER_FROM_CARD_CNF),
    ROW(sap0_24SemWaitDisconnectCnf, s_sap_CardOff, TDA_DISCONNECT_CARD_CNF),
    CONTINUE(s_sap_EveryDefer),
};

const t_OperationDescriptor s_sap_Seek[] = {
    ROW(sap0_85SemSeekAnswerFromCardCnf, FROM, TDA_ANSWER_FROM_CARD_CNF),
    CONTINUE(s_sap_EveryDefer),
};

// Only the sleep confirmation matters here; requests arriving meanwhile are deferred.
const t_OperationDescriptor s_sap_Sleep[] = {
    ROW(sap0_25SemSleepCnf, FROM, TDA_SET_CARD_SLEEP_MODE_CNF),
    CONTINUE(s_sap_EveryDefer),
};

namespace {
// The table is passed on without a count, so the nullptr entry has to stay last when a state is
// added.
const t_upv_FsmTable ka_sap_States[] = {{s_sap_CardOff}, {s_sap_Init},  {s_sap_Ready}, {s_sap_Select1},
                                        {s_sap_Select2}, {s_sap_Wait},  {s_sap_Seek},  {s_sap_Sleep},
                                        {nullptr}};
}  // namespace

// Reached through Ready's default row; it reports the message together with the state tables and
// requests no state change.
const t_OperationDescriptor* sap0_94SemUnexpected(t_RtkObject* pp_Object) {
  upv0_70UnexpectedEvent(0x05, PROCESS_SAP, ka_sap_States, pp_Object);
  return nullptr;
}
