// SIM supervision: card removal, SIM errors, the network side, PIN events,
// switch-off, registration answers, the relayed messages and the
// restriction checks.
#include <cstdarg>
#include <cstring>

#include "acc0int.h"
#include "din3gd.h"
#include "mateng.h"
#include "rapi.h"
#include "sapi.h"
#include "smmi.h"
#include "spvneti.h"

// Handles the SIM after start-up: a handler takes one received message, updates the shared SIM
// state and returns the next state table, or nullptr to name none. Card loss, blocking SIM errors
// and network errors meet in acc2_5NetworkErrors. Switch-off is a chain over several messages:
// calls released, deregistration, card deactivation, then the confirmation to the requester kept
// in s_acc_ProcessId. A restriction check holds its request in p_acc_Restriction while the
// phonebook and then the toolkit may be asked, and Done ends it. Changes of access rights reach
// the supervisors through acc4_120SvcSendingReq.
t_upv_RcvObject s_acc_SetupCall, s_acc_ProcessId;
// Holds its own reference to the request under check, from acc4_10CheckRestrictions until Done
// releases it; null means no check is running.
t_MsgHeader* p_acc_Restriction;
u8 v_acc_RestrictionCmd, v_acc_LimitedLength;
u8 v_acc_FlagRefresh, v_acc_FileRefreshed, v_acc_TermProfReset, v_acc_ErrorInSpvInit;

namespace {
enum : u32 { GD_BLOCKING_SIM_ERROR = 0x60026600 };
enum : u8 { CALLS_SWITCH_OFF = 0, CALLS_SIM_LOST = 255, CAUSE_NO_NETWORK = 9, CAUSE_NOT_ALLOWED = 8,
            CAUSE_PIN1_BLOCKED = 65 };

// Switch-off: a deregistration awaits its confirmation.
bool v_DeregWaited;

bool InSpvInit(const t_OperationDescriptor* pp_State) {
  return pp_State == ar_acc_ImsiLociStatus || pp_State == ar_acc_InitSpvSec || pp_State == ar_acc_InitSpv ||
         pp_State == ar_acc_RehabilitateRpFiles || pp_State == ar_acc_ImsiReading;
}

const t_OperationDescriptor* CurrentState() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_ACC, &s);
  return s;
}
}  // namespace

// ---------------------------------------------------------------- library calls

u8 acc2_101ForwSimError(u8 vp_Process, t_MsgHeader* pp_SimError, u8 vp_Report) {
  const u8 vl_Cause = upv0_90DecodeSimErrorCause(pp_SimError);
  t_acc_SpvSimErrorInd sl_Ind{};
  if (pp_SimError != nullptr) {
    const auto e = acc_Body<t_sap_MobiErr>(pp_SimError);
    sl_Ind.v_CauseSelect = e.v_CauseSelect;
    sl_Ind.v_Sw1 = e.v_Sw1;
    sl_Ind.v_Sw2 = e.v_Sw2;
  }
  sl_Ind.v_Cause = vl_Cause;
  sl_Ind.v_Report = vp_Report;
  u8 vl_Instance = 0;
  Rtk05_7GetProcessInstance(vp_Process, &vl_Instance);
  rtk_SendMsg(rtk_MakeIdentity(vl_Instance, vp_Process), rtk_MakeIdentity(0, PROCESS_ACC), SPV_SIM_ERROR_IND, sl_Ind);
  return vl_Cause;
}

void acc2_102SendErrorToMmi(u8 vp_Flag, u8 vp_CauseSelect, u8 vp_Cause, u8 vp_Sw1, u8 vp_Sw2) {
  if (vp_Flag != ACC_REPORT_MMI) return;
  auto* pl_Ind = rtk_NewMsg<t_acc_AppiErrorInd>();
  if (pl_Ind == nullptr) return;
  pl_Ind->v_CauseSelect = vp_CauseSelect;
  pl_Ind->v_Cause = vp_Cause;
  pl_Ind->v_Sw1 = vp_Sw1;
  pl_Ind->v_Sw2 = vp_Sw2;
  acc_ToMmiMsg(APPI_ACC_ERROR_IND, pl_Ind);
}

// ---------------------------------------------------------------- CHV state

void acc4_120SvcSendingReq(int vp_Count, ...) {
  u8 al_Conditions[4] = {255, 255, 255, 255};
  va_list vl_Args;
  va_start(vl_Args, vp_Count);
  // Variadic arguments arrive promoted to int, hence the read as int and the cast back; beyond
  // four conditions the rest are ignored.
  for (int i = 0; i < vp_Count && i < 4; ++i) al_Conditions[i] = static_cast<u8>(va_arg(vl_Args, int));
  va_end(vl_Args);
  auto Matches = [&](u8 c) {
    for (u8 x : al_Conditions)
      if (x == c) return true;
    return false;
  };
  // Marked per process and not per list, since a process that owns several lists must get a single
  // SPV_NEW_STATUS_IND per call.
  bool al_Told[RTK_NB_PROCESS_IN_SYS] = {};
  for (u8 l = 0; l < ACC_NB_LISTS; ++l) {
    const u8 vl_Owner = ar_acc_InvPrefList[l].v_ProcessName;
    if (vl_Owner == PROCESS_ACC || vl_Owner >= RTK_NB_PROCESS_IN_SYS || al_Told[vl_Owner]) continue;
    for (const t_acc_InvPrefSubList& f : ar_acc_InvPrefList[l].a_SubList) {
      if (f.v_IndexId == 255) break;
      if (f.v_InitIdxId >= ACC_NB_STEPS || !acc_StepDone(f.v_InitIdxId)) continue;
      u8 vl_Read, vl_Write;
      if (f.v_IndexId >= UPV_NB_FILES) {
        continue;
      } else if (a_upv_StatusOfFile[f.v_IndexId].v_Activation == UPV_STATUS_NO &&
                 smm1_109GetIndexAddInConvTable(f.v_IndexId)->v_IndexId != SMM_END_INDEX) {
        // A file that is not activated but has an entry in the conversion table is judged by that
        // table's default conditions; otherwise the conditions held in a_upv_StatusOfFile count.
        const t_smm_ConversionTable* r = smm1_109GetIndexAddInConvTable(f.v_IndexId);
        vl_Read = r->v_DefaultReadAccessCondition;
        vl_Write = r->v_DefaultWriteAccessCondition;
      } else {
        vl_Read = static_cast<u8>(a_upv_StatusOfFile[f.v_IndexId].v_AccessRead);
        vl_Write = static_cast<u8>(a_upv_StatusOfFile[f.v_IndexId].v_AccessWrite);
      }
      if (Matches(vl_Read) || Matches(vl_Write)) {
        al_Told[vl_Owner] = true;
        acc_SendEmpty(vl_Owner, SPV_NEW_STATUS_IND);
        break;
      }
    }
  }
}

// The new status is stored before the notice goes out, and only a change sends one: verifying CHV1
// twice in a row notifies once.
void acc2_20SetChv1(bool vp_Verified) {
  const bool vl_Was = s_upv_SimAccessRights.v_Chv1Status;
  s_upv_SimAccessRights.v_Chv1Status = vp_Verified ? 1 : 0;
  if (vl_Was != vp_Verified) acc4_120SvcSendingReq(1, UPV_AC_CHV1);
}

void acc2_21SetChv2(bool vp_Verified) {
  const bool vl_Was = s_upv_SimAccessRights.v_Chv2Status;
  s_upv_SimAccessRights.v_Chv2Status = vp_Verified ? 1 : 0;
  if (vl_Was != vp_Verified) acc4_120SvcSendingReq(1, UPV_AC_CHV2);
}

// Keeps the two low bits, so 255 would be stored as 3, and notifies without comparing with the old
// value, unlike the two setters above.
void acc4_200ReinitProcess(u8 vp_Access) {
  s_upv_SimAccessRights.v_SimAccess = vp_Access & 3;
  acc4_120SvcSendingReq(2, UPV_AC_CHV1, UPV_AC_CHV2);
}

void acc4_201RestartProcess() {
  a_acc_InvPrefListTaskComplete = 0;
  a_acc_SpvPrefListTaskComplete &= 1;  // step 0 stays done
  a_acc_SpvPrefListTaskToDo = 0;
  a_acc_ServicesReadySent = 0;
  v_acc_ImsiLociFlag = 0;
  v_acc_CurrentFileList = 0xFF;
  v_acc_FileIndexCounter = 0;
  s_acc_IntValues.v_FdnMode = 0;
}

// ---------------------------------------------------------------- card out, network side

void acc2_10ReleaseCalls(u8 vp_CallStatus) {
  acc_SendByte(PROCESS_SPC, SPV_CALL_DISCONNECT_IND, vp_CallStatus);
  acc_SendByte(PROCESS_SPG, SPV_GCALL_DISCONNECT_IND, vp_CallStatus);
}

// With registration state 2 or above the calls are released first, and acc2_3Deregistration orders
// limited service once they are gone. With 0 or 1 it is ordered at once. Both ways end in the
// blocked state.
const t_OperationDescriptor* acc2_5NetworkErrors() {
  if (v_acc_CurrRegState >= ACC_REG_NORMAL)
    acc2_10ReleaseCalls(CALLS_SIM_LOST);
  else
    acc1_111NetworkOperations(ACC_REG_LIMITED);
  return ar_acc_Blocked;
}

const t_OperationDescriptor* acc1_2SimCardOut() {
  acc4_201RestartProcess();
  v_acc_SimCardType = ACC_SIM_NO_CARD;
  v_upv_SimPhase = 255;
  acc4_200ReinitProcess(1);
  // Started without confirmation: acc3_130EndOfSpvInit then sends no answer, so nothing here waits
  // for the step.
  acc_StartStep(ACC_STEP_ECC, ACC_NO_CONFIRMATION);
  auto* pl_Ind = rtk_NewMsg<t_acc_AppiSimCardInd>();
  if (pl_Ind != nullptr) pl_Ind->v_StartupCause = v_acc_StartupCause, pl_Ind->v_Info = ACC_IMEI_VALID;
  acc_ToMmiMsg(APPI_ACC_SIM_CARD_OUT_IND, pl_Ind);
  acc_StartStep(ACC_STEP_FIELDLEV, ACC_NO_CONFIRMATION);
  acc_StartStep(ACC_STEP_LP, ACC_NO_CONFIRMATION);
  acc_SendByte(PROCESS_SPE, SPV_SEC_SIM_CONFIG_IND, ACC_SIM_NO_CARD);
  acc_SendByte(PROCESS_SPC, SPV_SEC_SIM_CONFIG_IND, ACC_SIM_NO_CARD);
  mat73_05StartAutotestMode(ACC_SIM_NO_CARD);
  return acc2_5NetworkErrors();
}

const t_OperationDescriptor* acc2_1SemSimCardOut(t_RtkObject*) { return acc1_2SimCardOut(); }

// Sets bit 7 of the cause, the mark of a blocking error that acc2_2SemSimError tests: 0x05 is
// reported as 0x85. The MMI is told first, then the calls or the registration are taken down.
const t_OperationDescriptor* acc2_103BlockingError(u8 vp_CauseSelect, u8 vp_Cause, u8 vp_Sw1, u8 vp_Sw2) {
  acc2_102SendErrorToMmi(ACC_REPORT_MMI, vp_CauseSelect, static_cast<u8>(vp_Cause | 0x80), vp_Sw1, vp_Sw2);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BLOCKING_SIM_ERROR);
  return acc2_5NetworkErrors();
}

// SIM errors of SIM access and of the supervisors: reported; a mandatory
// file that failed blocks.
const t_OperationDescriptor* acc2_2SemSimError(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = acc_Msg(pp_Object);
  u8 vl_Select, vl_Cause, vl_Report, vl_Sw1, vl_Sw2;
  // Two layouts reach this handler: a SIM access error still has to be decoded and asks for a
  // report by itself, while a supervisor's indication carries the cause and report flag already
  // set by acc2_101ForwSimError.
  if (m->v_OperationType == MOBI_SAP_ERROR_IND) {
    const auto e = acc_Body<t_sap_MobiErr>(m);
    vl_Select = e.v_CauseSelect;
    vl_Cause = upv0_90DecodeSimErrorCause(m);
    vl_Report = ACC_REPORT_MMI;
    vl_Sw1 = e.v_Sw1;
    vl_Sw2 = e.v_Sw2;
  } else {
    const auto e = acc_Body<t_acc_SpvSimErrorInd>(m);
    vl_Select = e.v_CauseSelect;
    vl_Cause = e.v_Cause;
    vl_Report = e.v_Report;
    vl_Sw1 = e.v_Sw1;
    vl_Sw2 = e.v_Sw2;
  }
  acc2_102SendErrorToMmi(vl_Report, vl_Select, vl_Cause, vl_Sw1, vl_Sw2);
  // Bit 7 clear means the error is not blocking: 0x05 goes no further than the report, 0x85 goes
  // on to the blocked state.
  if ((vl_Cause & 0x80) == 0) return nullptr;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BLOCKING_SIM_ERROR);
  return acc2_5NetworkErrors();
}

// A network error during the first start-up states is only noted in v_acc_ErrorInSpvInit, so it
// does not block the running initialisation; in other states it takes the common network error
// path.
const t_OperationDescriptor* acc2_6SemNetError(t_RtkObject*) {
  if (InSpvInit(CurrentState())) {
    v_acc_ErrorInSpvInit = 1;
    return nullptr;
  }
  return acc2_5NetworkErrors();
}

// The call supervisor has released the calls: limited service.
const t_OperationDescriptor* acc2_3Deregistration(t_RtkObject*) {
  acc1_111NetworkOperations(ACC_REG_LIMITED);
  return nullptr;
}

// Continues after acc2_32Pin1BlockedInd, which asked for the release and left ACC in
// ar_acc_SwitchOffRsp. Unlike acc2_3Deregistration it goes on to wait for CHV1 to be verified.
const t_OperationDescriptor* acc2_4SwitchOffRsp(t_RtkObject*) {
  acc1_111NetworkOperations(ACC_REG_LIMITED);
  return ar_acc_WaitChv1Verification;
}

// ---------------------------------------------------------------- PIN events

const t_OperationDescriptor* acc2_30PinVerifyInd(t_RtkObject* pp_Object) {
  if (acc_Body<t_acc_OneByte>(acc_Msg(pp_Object)).v_Value == ACC_CHV2) acc2_21SetChv2(true);
  return nullptr;
}

const t_OperationDescriptor* acc2_31PinBlockedInd(t_RtkObject* pp_Object) {
  if (acc_Body<t_acc_OneByte>(acc_Msg(pp_Object)).v_Value == ACC_CHV2) acc2_21SetChv2(false);
  return nullptr;
}

const t_OperationDescriptor* acc2_32Pin1BlockedInd(t_RtkObject*) {
  acc2_10ReleaseCalls(CALLS_SIM_LOST);
  acc2_20SetChv1(false);
  acc2_21SetChv2(false);
  // The cause must be set before acc5_100EndRefreshCommand reads it: select 16 differs from the
  // success value 2, so the toolkit gets a refresh error.
  if (s_acc_IntValues.v_ConfWaited) {
    v_acc_CauseSelect = ACC_CAUSE_SELECT_SPV;
    v_acc_Cause = CAUSE_PIN1_BLOCKED;
    acc5_100EndRefreshCommand();
  }
  return ar_acc_SwitchOffRsp;
}

// ---------------------------------------------------------------- switch-off

namespace {
// With a card the confirmation is held back until the toolkit has answered and SIM access has
// deactivated the card; without one there is nothing to deactivate and the requester is answered
// at once.
const t_OperationDescriptor* SwitchOffStep3() {
  acc4_200ReinitProcess(1);
  if (v_acc_SimCardType != ACC_SIM_NO_CARD) {
    acc_AppiEmpty(PROCESS_STK, 0, APPI_ACC_DEACTIVATE_CARD_IND);
    return ar_acc_SwitchOff;
  }
  acc_AppiEmpty(s_acc_ProcessId.v_ProcessName, s_acc_ProcessId.v_ProcessInst, APPI_ACC_SWITCH_OFF_CNF);
  return ar_acc_SwitchOff;
}

// acc1_111WouldDeregister decides whether a confirmation is awaited; if not, no message would come
// to continue the chain, so step 3 runs directly.
const t_OperationDescriptor* SwitchOffStep2() {
  v_DeregWaited = acc1_111WouldDeregister(ACC_REG_OFF);
  return v_DeregWaited ? ar_acc_SwitchOff : SwitchOffStep3();
}
}  // namespace

const t_OperationDescriptor* acc2_40SwitchOffReq(t_RtkObject* pp_Object) {
  // Kept because the confirmation can go out several messages later; acc5_10ResetReq stores its
  // requester in the same place.
  upv0_30StoreRcvMsg(pp_Object, &s_acc_ProcessId);
  if (v_acc_SimCardType != ACC_SIM_NO_CARD) {
    acc2_10ReleaseCalls(CALLS_SWITCH_OFF);
    return ar_acc_SwitchOff;
  }
  return SwitchOffStep2();
}

const t_OperationDescriptor* acc2_41SwitchOffCallRsp(t_RtkObject*) { return SwitchOffStep2(); }

const t_OperationDescriptor* acc2_42SwitchOffDeregCnf(t_RtkObject*) {
  // Drops a confirmation that switch-off did not wait for; clearing the flag first keeps a second
  // one from running step 3 again.
  if (!v_DeregWaited) return nullptr;
  v_DeregWaited = false;
  return SwitchOffStep3();
}

const t_OperationDescriptor* acc2_43DeactivateCardRsp(t_RtkObject*) {
  acc_SendEmpty(PROCESS_SAP, MOBI_SAP_DEACTIVATE_CARD_REQ);
  return nullptr;
}

const t_OperationDescriptor* acc2_44DeactivateCardCnf(t_RtkObject*) {
  acc_AppiEmpty(s_acc_ProcessId.v_ProcessName, s_acc_ProcessId.v_ProcessInst, APPI_ACC_SWITCH_OFF_CNF);
  return nullptr;
}

// ---------------------------------------------------------------- registration answers, relays

const t_OperationDescriptor* acc1_3ModeAutoTest(t_RtkObject* pp_Object) {
  const auto c = acc_Body<t_acc_CauseMsg>(acc_Msg(pp_Object));
  // The flag is cleared as the answer goes out, so one hang-on request gets one answer, whatever
  // the registration result.
  if (s_acc_IntValues.v_AutoHangOn) {
    s_acc_IntValues.v_AutoHangOn = 0;
    t_acc_CauseRsp sl_Rsp{};
    sl_Rsp.v_CauseSelect = c.v_CauseSelect;
    sl_Rsp.v_Cause = c.v_Cause;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_ENV), ACC_ENV_START_AUTO_HANG_ON_RSP,
                sl_Rsp);
  }
  if (!s_acc_IntValues.v_ConfWaited) return nullptr;
  const u8 s = c.v_CauseSelect, x = c.v_Cause;
  // These results end a waiting refresh early. The pair 0x10/0x33 counts only while the stored
  // select is still 2, that is while the refresh has met no error.
  const bool vl_Ends = (s == 0x41 && (x == 0x29 || x == 0x16 || x == 0x2A)) ||
                       (s == 0x10 && x == 0x33 && v_acc_CauseSelect == 2);
  if (!vl_Ends) return nullptr;
  v_acc_CauseSelect = s;
  v_acc_Cause = x;
  acc5_100EndRefreshCommand();
  if (s == 0x10) acc_ToMmiEmpty(APPI_ACC_FINISH_INIT_IND);
  return ar_acc_Idle;
}

const t_OperationDescriptor* acc2_50Relay(t_RtkObject* pp_Object) {
  t_MsgHeader* m = acc_Msg(pp_Object);
  for (const t_acc_MsgConversion& r : ar_acc_MsgConversion) {
    // No break after a match: a message listed in several rows is sent once for each.
    if (r.v_Received != m->v_OperationType) continue;
    // Each send uses up one reference to the shared buffer, so one is added per destination; the
    // body is passed on unchanged.
    RtkLinkMemory(m);
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(r.v_Instance, r.v_Process), r.v_Sent,
                            m);
  }
  return nullptr;
}

// ---------------------------------------------------------------- restriction checks

namespace {

bool Contains(const char* pp_Text, size_t vp_Size, const char* pp_Chars) {
  // Stops at the size for a text that fills its array, and at a zero byte because strchr would
  // find the terminator of pp_Chars and report a match.
  for (size_t i = 0; i < vp_Size && pp_Text[i] != 0; ++i)
    if (std::strchr(pp_Chars, pp_Text[i]) != nullptr) return true;
  return false;
}

// The request kept, zero-filled to its record.
t_upv_CheckRestrictionReq Request() {
  return p_acc_Restriction != nullptr ? acc_Body<t_upv_CheckRestrictionReq>(p_acc_Restriction)
                                      : t_upv_CheckRestrictionReq{};
}

void Answer(t_OperationType vp_Op, const t_MsgHeader* pp_Msg) {
  // Sends a copy, so the source may be a local record or a message that others still hold. Its
  // v_Length must be right beforehand, as it sets both the size allocated and the bytes copied.
  auto* pl_Copy = static_cast<t_MsgHeader*>(RtkGetMemory(pp_Msg->v_Length));
  if (pl_Copy == nullptr) return;
  std::memcpy(pl_Copy, pp_Msg, pp_Msg->v_Length);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ACC),
                          rtk_MakeIdentity(s_acc_SetupCall.v_ProcessInst, s_acc_SetupCall.v_ProcessName), vp_Op,
                          pl_Copy);
}

const t_OperationDescriptor* Done() {
  // Clearing the pointer after the release keeps the next acc4_10CheckRestrictions from releasing
  // the same message again. The state returned is the one kept in s_acc_SetupCall with the
  // request.
  if (p_acc_Restriction != nullptr) RtkReleaseMemory(p_acc_Restriction);
  p_acc_Restriction = nullptr;
  return s_acc_SetupCall.a_CurrentState;
}

const t_OperationDescriptor* Refuse(u8 vp_CauseSelect, u8 vp_Cause) {
  const t_upv_CheckRestrictionReq r = Request();
  t_upv_CheckRestrictionErr e{};
  e.s_Header = r.s_Header;
  e.s_Header.s_FsmHeader.v_Length = sizeof e;
  e.v_CauseSelect = vp_CauseSelect;
  e.v_Cause = vp_Cause;
  e.v_RestrictionType = r.v_RestrictionType;
  e.u_RestrictionData = r.u_RestrictionData;
  e.s_AlphaId.v_Presence = 0;
  e.s_AlphaId.v_Alphabet = UPV_ALPHABET_NONE;
  Answer(SPV_CHECK_RESTRICTION_ERR, &e.s_Header.s_FsmHeader);
  return Done();
}

// The request confirmed, byte 1 of its body the minimum number length.
const t_OperationDescriptor* Confirm() {
  t_upv_CheckRestrictionReq r = Request();
  r.s_Header.s_FsmHeader.v_Length = sizeof r;
  r.v_RestrictionCmd = v_acc_LimitedLength;
  Answer(SPV_CHECK_RESTRICTION_CNF, &r.s_Header.s_FsmHeader);
  return Done();
}

bool Offered(u8 vp_Row) { return a_upv_StatusOfFile[vp_Row].v_Activation == UPV_STATUS_YES; }

// Step 4: control by SIM, or confirmed.
const t_OperationDescriptor* ControlBySim() {
  t_upv_CheckRestrictionReq r = Request();
  const bool vl_Sms = r.v_RestrictionType == ACC_RESTRICT_SMS;
  // An SMS needs the SMS control row offered, any other type the call control row. Command 0x08
  // counts for calls alone: with call control offered, 0x08 sends a call to the toolkit but
  // confirms an SS request straight away.
  const bool vl_Ctrl = (v_acc_RestrictionCmd & ACC_CMD_CTRL_BY_SIM) != 0 &&
                       ((vl_Sms && Offered(ACC_ROW_MO_SMS_CONTROL)) || (!vl_Sms && Offered(ACC_ROW_CALL_CONTROL)));
  const bool vl_CallToStk = (v_acc_RestrictionCmd & ACC_CMD_CALL_TO_STK) != 0 && Offered(ACC_ROW_CALL_CONTROL) &&
                            r.v_RestrictionType == ACC_RESTRICT_CALL;
  if (!vl_Ctrl && !vl_CallToStk) return Confirm();
  r.v_RestrictionCmd = v_acc_RestrictionCmd;
  auto* pl_Ind = rtk_NewMsg<t_upv_CheckRestrictionReq>();
  if (pl_Ind == nullptr) return Refuse(ACC_CAUSE_SELECT_SPV, 1);
  std::memcpy(reinterpret_cast<u8*>(pl_Ind) + sizeof(t_MsgHeader), reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader),
              sizeof r - sizeof(t_MsgHeader));
  rap1_01SendAppiMessage(PROCESS_ACC, 0, PROCESS_STK, 0, APPI_ACC_CTRL_BY_SIM_IND, &pl_Ind->s_Header.s_FsmHeader);
  return ar_acc_CheckRestrictions;
}

}  // namespace

const t_OperationDescriptor* acc4_10CheckRestrictions(t_RtkObject* pp_Object) {
  if (p_acc_Restriction != nullptr) RtkReleaseMemory(p_acc_Restriction);
  t_MsgHeader* m = upv0_30StoreRcvMsg(pp_Object, &s_acc_SetupCall);
  RtkLinkMemory(m);
  p_acc_Restriction = m;
  v_acc_LimitedLength = 0;
  const t_upv_CheckRestrictionReq r = Request();
  v_acc_RestrictionCmd = r.v_RestrictionCmd;
  const t_upv_RestrictionData& d = r.u_RestrictionData;
  bool vl_Bad = false;
  // A text with one of these characters is refused: 12?4 fails in each type searched, while P or W
  // fails only in SMS addresses. USSD requests are not searched.
  switch (r.v_RestrictionType) {
    case ACC_RESTRICT_SMS:
      vl_Bad = Contains(d.s_SmsRestriction.s_ServCentAdd.a_PhoneNumber, sizeof d.s_SmsRestriction.s_ServCentAdd.a_PhoneNumber, "?PW") ||
               Contains(d.s_SmsRestriction.s_DestAdd.a_PhoneNumber, sizeof d.s_SmsRestriction.s_DestAdd.a_PhoneNumber, "?PW");
      break;
    case ACC_RESTRICT_CALL:
      vl_Bad = Contains(d.s_CallRestriction.s_PhoneNumAndDtmf.a_PhoneNumAndDtmf,
                        sizeof d.s_CallRestriction.s_PhoneNumAndDtmf.a_PhoneNumAndDtmf, "?");
      break;
    case ACC_RESTRICT_SS:
      vl_Bad = Contains(d.s_SsRestriction.s_SsString.a_SsString, sizeof d.s_SsRestriction.s_SsString.a_SsString, "?");
      break;
    default: break;
  }
  if (vl_Bad) return Refuse(ACC_CAUSE_SELECT_SPV, CAUSE_NOT_ALLOWED);
  // Requests from PROCESS_SPG pass whatever the registration state; others need state 2 or 3.
  if (v_spn_CurrRegState != 2 && v_spn_CurrRegState != 3 && s_acc_SetupCall.v_ProcessName != PROCESS_SPG)
    return Refuse(ACC_CAUSE_SELECT_SPV, CAUSE_NO_NETWORK);
  if ((v_acc_RestrictionCmd & ACC_CMD_FDN) != 0) {
    RtkLinkMemory(m);
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_SPD),
                            SPV_DIR_CHECK_PHONE_NUMBER_REQ, m);
    return ar_acc_CheckRestrictions;
  }
  return ControlBySim();
}

const t_OperationDescriptor* acc4_11PhoneNumberCnf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = acc_Msg(pp_Object);
  // The byte read is the second of the body; a shorter answer leaves the minimum length at 0.
  if (m->v_Length > sizeof(t_upv_SpvMsgHeader) + 1)
    v_acc_LimitedLength = reinterpret_cast<const u8*>(m)[sizeof(t_upv_SpvMsgHeader) + 1];
  return ControlBySim();
}

// An ERR of the phonebook or a rejection of the toolkit: passed on as the ERR.
const t_OperationDescriptor* acc4_12CheckRefused(t_RtkObject* pp_Object) {
  Answer(SPV_CHECK_RESTRICTION_ERR, acc_Msg(pp_Object));
  return Done();
}

const t_OperationDescriptor* acc4_13CtrlBySimRsp(t_RtkObject* pp_Object) {
  t_MsgHeader* m = acc_Msg(pp_Object);
  auto c = acc_Body<t_upv_CheckRestrictionCnf>(m);
  // Answer copies as many bytes as the length says from the local record c, so a longer message is
  // cut to its size; a shorter one keeps its own length.
  c.s_Header.s_FsmHeader.v_Length = m->v_Length > sizeof c ? static_cast<u16>(sizeof c) : m->v_Length;
  c.v_PhoneNumLenMin = v_acc_LimitedLength;
  Answer(SPV_CHECK_RESTRICTION_CNF, &c.s_Header.s_FsmHeader);
  return Done();
}
