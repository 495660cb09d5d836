// SIM toolkit process: its variables, the state tables, the start, the
// start-up step, switch-off and the serving cell's location.
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "rapi.h"
#include "rrm99.h"
#include "spc.h"
#include "spn.h"
#include "spvcbi.h"
#include "spvmsgi.h"
#include "spvssi.h"
#include "stk0int.h"

// Defines the variables shared by the SIM toolkit process and the tables that route each message
// to a handler according to the current state. The process begins in a_stk_Init, and the start-up
// step loads its settings, drops leftovers of an earlier run, confirms to ACC and returns
// a_stk_Idle. From Idle, a command, download, menu selection or control request leads into one of
// the wait tables, whose rows take the answers. The wait tables fall back on a_stk_Common, which
// holds other messages over. The handlers share single global pointers and one flag byte, so the
// tables must keep exchanges from overlapping.
t_stk_Flags s_stk_Flags;
// Until the first network indication arrives, the location reads as no PLMN, area code 0xFFFF,
// cell 0.
t_stk_LocalInfo s_stk_LocalInformation = {UPV_NO_PLMN, UPV_NO_PLMN, 0xFFFF, 0, 0};
u8 v_stk_SimCommandType;
t_upv_RcvObject s_stk_RcvObject;
const t_OperationDescriptor* p_stk_State;
// Set only while an exchange with the card runs: the fuzz harness checks that it is null in every
// state but a_stk_SIMWait.
t_upv_CheckRestrictionErr* p_stk_SimControl;
t_upv_CheckRestrictionErr* p_stk_SimControlRedial;
t_stk_EnvelopesToSend* p_stk_MessageSent;
u8 v_stk_CurrentEnvCommandTag;
bool v_stk_TrPending;

// The report is of the non-blocking kind, so callers must still handle the bad case themselves
// after calling this.
void stk_Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// With the comprehension bit configured, tag 0x02 becomes 0x82; otherwise it stays 0x02.
u8 stk_Tag(u8 vp_Tag) { return static_cast<u8>(stk_Flag(STK_CR_BIT) ? vp_Tag | STK_TAG_CR : vp_Tag); }

void stk0_0InitProcess() { upv0_4CreateInstance(PROCESS_STK); }

// ---------------------------------------------------------------- start-up step

void stk5_11ResetFlags() { s_stk_Flags.v_Byte0 &= static_cast<u8>(STK_CR_BIT | STK_EMPTY_WITH_DCS | STK_UCS2_ERROR); }

// Drops what an interrupted exchange left behind. The redial copy, the item chain and
// v_stk_TrPending are not touched here.
void stk5_10ResetPointersAndFlags() {
  // Clears STK_CMD_MODIF but keeps the CR and empty-string settings, which stk1_1StartInitReq
  // writes just before calling this.
  stk5_11ResetFlags();
  stk30_8FreeEnvelope(p_stk_MessageSent);
  upv0_22FreeBuffer(&p_stk_SimControl);
}

void stk1_5ActivateDefaultPolling() {
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(STK_BLOCK_POLLING);
  // A missing block counts as interval 0, which means no polling request is sent.
  const u8 vl_Interval = pl_Block != nullptr ? pl_Block[0] : 0;
  if (vl_Interval == 0 || upv1_8ActivationStatus(STK_ROW_PROACTIVE) != UPV_STATUS_YES) return;
  t_sap_ProactivePollingReq r{};
  // The product fits 32 bits even for 255 (2,550,000,000). The added 1 rounds up, as no interval
  // from 1 to 255 divides evenly: 30 gives 300,000,000 / 9230 = 32502, then 32503.
  r.v_TimeInTicks = vl_Interval * 10'000'000u / 9230 + 1;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_SAP), MOBI_SAP_PROACTIVE_POLLING_REQ,
              r);
}

// Serves both the first start and a restart, since the Idle and wait tables list it too. It must
// therefore cope with an envelope or control record still being held.
const t_OperationDescriptor* stk1_1StartInitReq(t_RtkObject* pp_Object) {
  const auto r = upv_Body<t_acc_SpvStartInitReq>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // The test profile overwrites s_stk_Profile, and nothing here puts the former one back when a
  // later start finds the bit clear.
  if ((upv0_BlockWord(STK_BLOCK_SETTINGS2, 0) & STK_TEST_STK) != 0) s_stk_Profile = s_stk_TestProfile;
  const u32 vl_Features = upv0_BlockWord(STK_BLOCK_SETUP, 3);
  stk_SetFlag(STK_CR_BIT, (vl_Features & STK_SETUP_CR_BIT) != 0);
  stk_SetFlag(STK_EMPTY_WITH_DCS, (vl_Features & STK_SETUP_EMPTY_STRING) != 0);
  // Keeps the sender's details; the confirmation below is addressed with the process instance
  // stored here.
  upv0_30StoreRcvMsg(pp_Object, &s_stk_RcvObject);
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_STK, &pl_State);
  // In a_stk_Init no earlier exchange has to be dropped, so the release is done only on a restart.
  if (pl_State != a_stk_Init) stk5_10ResetPointersAndFlags();
  // The requester chooses whether it wants a confirmation; the remaining steps run either way.
  if (r.v_Confirmation != 0) {
    t_acc_SpvStartInitCnf c{};
    c.v_InitId = STK_INIT_ID;
    c.v_NextInitId = ACC_NO_NEXT_INIT;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(s_stk_RcvObject.v_ProcessInst, PROCESS_ACC),
                SPV_START_INIT_CNF, c);
  }
  stk1_5ActivateDefaultPolling();
  return a_stk_Idle;
}

// ---------------------------------------------------------------- switch-off, location, defaults

const t_OperationDescriptor* stk1_2SwitchOff(t_RtkObject*) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_ACC), APPI_ACC_DEACTIVATE_CARD_RSP,
              t_upv_AppiMsgHeader{});
  return nullptr;
}

// Only the registration state comes from the message. PLMN, area and cell are read afresh from the
// radio resource side, so they are the values at handling time.
const t_OperationDescriptor* stk22_2LocalInfoInd(t_RtkObject* pp_Object) {
  struct t_Ind {
    t_upv_AppiMsgHeader s_Header;
    t_upv_LocalInfo s_Info;
  };
  const auto i = upv_Body<t_Ind>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // Seven bytes: three of PLMN, two of area code, two of cell identity, the last two fields high
  // byte first. Bytes 3 to 6 of 12 34 00 56 (hex) give area 0x1234 and cell 0x0056.
  u8 al_Lai[7] = {};
  rrm99_02SetLaiAndCellId(al_Lai);
  upv3_50GetPlmnElements(3, al_Lai, &s_stk_LocalInformation.v_Mcc, &s_stk_LocalInformation.v_Mnc);
  s_stk_LocalInformation.v_Lac = rtk_GetBe16(al_Lai + 3);
  s_stk_LocalInformation.v_CellIdentity = rtk_GetBe16(al_Lai + 5);
  s_stk_LocalInformation.v_RegistrationState = i.s_Info.v_RegistrationState;
  return nullptr;
}

// The MMI's word that the call is over ends the need for the redial copy, which
// stk5_10ResetPointersAndFlags leaves alone.
const t_OperationDescriptor* stk30_7SetUpCallTerminatedReq(t_RtkObject*) {
  stk32_7FreeRedial();
  return nullptr;
}

// Last row of a_stk_Idle. A stray STK_MMI_SETUP_CALL_RSP (0x361C) is reported as 0x6CFF361C;
// objects that are not messages pass without a report.
const t_OperationDescriptor* stk5_9SemEvtDefault(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE)
    stk_Gd(STK_GD_UNEXPECTED | pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType);
  return nullptr;
}

// Consumes expected but unneeded messages, so that they are neither reported in Idle nor saved by
// a_stk_Common.
const t_OperationDescriptor* stk5_0Ignore(t_RtkObject*) { return nullptr; }

// ---------------------------------------------------------------- state tables

#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}
// Unlike ROW, this does not take the next state from the handler's return value.
#define STAY(handler, op) {{handler}, nullptr, op}
// Continues the lookup in another table, so a state's own rows must come before it.
#define PARENT(state) {{nullptr}, state, RTK_OP_CONTINUE}
// Call events that may arrive for calls the toolkit did not start. a_stk_CallWait has its own rows
// for all three ahead of its parent, so there they are acted on.
#define CALL_INDICATIONS                                                                              \
  STAY(stk5_0Ignore, upv_OpWithKind(APPI_CALL_DISCONNECT_CNF, UPV_IND)),                              \
      STAY(stk5_0Ignore, APPI_CALL_MO_CONNECT_IND), STAY(stk5_0Ignore, APPI_CALL_ASYNC_DISCONNECT_IND)

// Rows placed before RTK_OP_SAVE are served at once in every state using this parent; a message
// with no row is kept for later. A new message that must not wait needs its row above that one.
const t_OperationDescriptor a_stk_Common[] = {
    STAY(stk1_2SwitchOff, APPI_ACC_DEACTIVATE_CARD_IND),
    STAY(stk30_7SetUpCallTerminatedReq, APPI_STK_SETUP_CALL_TERMINATED_REQ),
    // The screens' acknowledgement of a service's outcome.
    STAY(stk5_0Ignore, STK_MMI_REPORT_RSP),
    CALL_INDICATIONS,
    {{nullptr}, nullptr, RTK_OP_SAVE},
    {{nullptr}, nullptr, RTK_OP_DEFAULT},
};

// Control requests and SMS downloads are taken even before the start-up step; proactive commands,
// menu selections and cell-broadcast downloads have no row and are saved.
const t_OperationDescriptor a_stk_Init[] = {
    ROW(stk1_1StartInitReq, STK_START_INIT_REQ),
    STAY(stk22_2LocalInfoInd, APPI_NET_LOCAL_INFO_IND),
    ROW(stk32_1SimControl, APPI_ACC_CTRL_BY_SIM_IND),
    ROW(stk31_1SmsPPDownload, APPI_SMS_PP_DATA_DOWNLOAD_IND),
    CALL_INDICATIONS,
    PARENT(a_stk_Common),
    {{nullptr}, nullptr, RTK_OP_DEFAULT},
};

// Has no parent and saves nothing: the common rows are repeated here, and whatever is not listed
// ends in stk5_9SemEvtDefault. A new call supervisor message needs a row here, or it is reported
// as unexpected.
const t_OperationDescriptor a_stk_Idle[] = {
    ROW(stk20_1SimToolkitInd, MOBI_SAP_SIM_TOOLKIT_IND),
    STAY(stk1_1StartInitReq, STK_START_INIT_REQ),
    STAY(stk22_2LocalInfoInd, APPI_NET_LOCAL_INFO_IND),
    STAY(stk1_2SwitchOff, APPI_ACC_DEACTIVATE_CARD_IND),
    STAY(stk30_7SetUpCallTerminatedReq, APPI_STK_SETUP_CALL_TERMINATED_REQ),
    STAY(stk5_0Ignore, STK_MMI_REPORT_RSP),
    ROW(stk32_1SimControl, APPI_ACC_CTRL_BY_SIM_IND),
    ROW(stk31_1SmsPPDownload, APPI_SMS_PP_DATA_DOWNLOAD_IND),
    ROW(stk31_2CBDownload, APPI_CB_DOWNLOAD_IND),
    ROW(stk33_1MenuSelectionReq, APPI_STK_MENU_SELECTION_REQ),
    ROW(stk30_9SmartCardAvailableInfoInd, MOBI_SAP_SMART_CARD_AVAILABLE_INFO_IND),
    CALL_INDICATIONS,
    STAY(stk5_0Ignore, APPI_CALL_DISCONNECT_CNF),
    STAY(stk5_0Ignore, APPI_CALL_DISCONNECT_ERR),
    STAY(stk5_0Ignore, APPI_CALL_MO_PROCEED_IND),
    STAY(stk5_0Ignore, APPI_CALL_NOTIFICATION_IND),
    STAY(stk5_0Ignore, APPI_CALL_HOLD_CNF),
    STAY(stk5_0Ignore, APPI_CALL_HOLD_ERR),
    STAY(stk5_0Ignore, APPI_CALL_COST_IND),
    STAY(stk5_0Ignore, APPI_CALL_CUG_INFO_IND),
    STAY(stk5_0Ignore, APPI_CALL_ECT_CNF),
    STAY(stk5_0Ignore, APPI_CALL_ECT_ERR),
    STAY(stk5_0Ignore, APPI_CALL_ECT_IND),
    STAY(stk5_0Ignore, APPI_CALL_RETRIEVE_CNF),
    STAY(stk5_0Ignore, APPI_CALL_RETRIEVE_ERR),
    STAY(stk5_0Ignore, APPI_CALL_READ_CNF),
    STAY(stk5_0Ignore, APPI_CALL_READ_ERR),
    STAY(stk5_0Ignore, APPI_CALL_SAVE_CNF),
    STAY(stk5_0Ignore, APPI_CALL_SAVE_ERR),
    STAY(stk5_0Ignore, APPI_CALL_SWAP_CNF),
    STAY(stk5_0Ignore, APPI_CALL_SWAP_ERR),
    STAY(stk5_9SemEvtDefault, RTK_OP_DEFAULT),
};

// A command is with the MMI: its answers; the rest waits.
const t_OperationDescriptor a_stk_MmiWait[] = {
    ROW(stk21_2MmiAnswer, STK_MMI_COMMAND_RJT),
    ROW(stk21_2MmiAnswer, STK_MMI_SETUP_MENU_RSP),
    ROW(stk21_2MmiAnswer, STK_MMI_REMOVE_MENU_RSP),
    ROW(stk21_2MmiAnswer, STK_MMI_SELECT_ITEM_RSP),
    ROW(stk21_2MmiAnswer, STK_MMI_DISPLAY_TEXT_RSP),
    ROW(stk21_2MmiAnswer, STK_MMI_GET_INKEY_RSP),
    ROW(stk21_2MmiAnswer, STK_MMI_GET_INPUT_RSP),
    ROW(stk21_2MmiAnswer, STK_MMI_PLAY_TONE_RSP),
    ROW(stk21_2MmiAnswer, STK_MMI_SETUP_CALL_RSP),
    ROW(stk21_2MmiAnswer, STK_MMI_NOTIFICATION_RSP),
    ROW(stk21_2MmiAnswer, STK_MMI_LAUNCH_BROWSER_RSP),
    STAY(stk1_1StartInitReq, STK_START_INIT_REQ),
    PARENT(a_stk_Common),
    {{nullptr}, nullptr, RTK_OP_DEFAULT},
};

// The call of a SET UP CALL is being set up.
const t_OperationDescriptor a_stk_CallWait[] = {
    ROW(stk21_10CallStarted, APPI_CALL_MO_SETUP_CNF),
    ROW(stk21_8CallFailed, APPI_CALL_MO_SETUP_ERR),
    ROW(stk21_7CallConnected, APPI_CALL_MO_CONNECT_IND),
    ROW(stk21_11CallCleared, APPI_CALL_ASYNC_DISCONNECT_IND),
    ROW(stk21_11CallCleared, upv_OpWithKind(APPI_CALL_DISCONNECT_CNF, UPV_IND)),
    STAY(stk1_1StartInitReq, STK_START_INIT_REQ),
    PARENT(a_stk_Common),
    {{nullptr}, nullptr, RTK_OP_DEFAULT},
};

// The service of a notification or REFRESH is at work.
const t_OperationDescriptor a_stk_ServiceWait[] = {
    ROW(stk23_10SmsSent, APPI_SMS_SEND_MSG_PDU_CNF),
    ROW(stk23_10SmsSent, APPI_SMS_SEND_MSG_PDU_ERR),
    ROW(stk23_11SsAnswer, sps_Cnf(APPI_SS_REGISTRATION_REQ)),
    ROW(stk23_11SsAnswer, sps_Err(APPI_SS_REGISTRATION_REQ)),
    ROW(stk23_11SsAnswer, sps_Cnf(APPI_SS_ERASURE_REQ)),
    ROW(stk23_11SsAnswer, sps_Err(APPI_SS_ERASURE_REQ)),
    ROW(stk23_11SsAnswer, sps_Cnf(APPI_SS_ACTIVATION_REQ)),
    ROW(stk23_11SsAnswer, sps_Err(APPI_SS_ACTIVATION_REQ)),
    ROW(stk23_11SsAnswer, sps_Cnf(APPI_SS_DEACTIVATION_REQ)),
    ROW(stk23_11SsAnswer, sps_Err(APPI_SS_DEACTIVATION_REQ)),
    ROW(stk23_11SsAnswer, sps_Cnf(APPI_SS_INTERROGATION_REQ)),
    ROW(stk23_11SsAnswer, sps_Err(APPI_SS_INTERROGATION_REQ)),
    ROW(stk23_11SsAnswer, sps_Cnf(APPI_SS_REGISTER_PASSWORD_REQ)),
    ROW(stk23_11SsAnswer, sps_Err(APPI_SS_REGISTER_PASSWORD_REQ)),
    ROW(stk23_16SsResult, APPI_SS_ASN1_NOTIFY_IND),
    ROW(stk23_12UssdAnswer, sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ)),
    ROW(stk23_12UssdAnswer, sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ)),
    ROW(stk23_13DtmfSent, APPI_CALL_DTMF_SEND_FINISH_IND),
    ROW(stk23_15CallEnded, APPI_CALL_ASYNC_DISCONNECT_IND),
    ROW(stk23_15CallEnded, upv_OpWithKind(APPI_CALL_DISCONNECT_CNF, UPV_IND)),
    ROW(stk23_14RefreshAnswer, APPI_ACC_REFRESH_CNF),
    ROW(stk23_14RefreshAnswer, APPI_ACC_REFRESH_ERR),
    ROW(stk23_14RefreshAnswer, APPI_ACC_RESET_CNF),
    ROW(stk23_14RefreshAnswer, APPI_ACC_RESET_ERR),
    STAY(stk1_1StartInitReq, STK_START_INIT_REQ),
    PARENT(a_stk_Common),
    {{nullptr}, nullptr, RTK_OP_DEFAULT},
};

// An answer from the card is awaited. Fresh commands, downloads and control requests have no row
// and are saved, which is what lets one p_stk_MessageSent and one p_stk_SimControl suffice.
const t_OperationDescriptor a_stk_SIMWait[] = {
    ROW(stk20_2TerminalResponseCnf, MOBI_SAP_TERMINAL_RESPONSE_CNF),
    ROW(stk20_3TerminalResponseErr, sap_Err(MOBI_SAP_TERMINAL_RESPONSE_REQ)),
    ROW(stk30_2SimEnvelopeCnf, MOBI_SAP_ENVELOPE_CNF),
    ROW(stk30_1SimEnvelopeErr, sap_Err(MOBI_SAP_ENVELOPE_REQ)),
    ROW(stk30_10SmartCardAvailableInfoCnf, MOBI_SAP_SMART_CARD_AVAILABLE_INFO_CNF),
    STAY(stk1_1StartInitReq, STK_START_INIT_REQ),
    PARENT(a_stk_Common),
    {{nullptr}, nullptr, RTK_OP_DEFAULT},
};
