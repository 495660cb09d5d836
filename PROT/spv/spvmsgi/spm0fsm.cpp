// SMS supervisor: process data, the reception context and action stacks,
// replies, services, and the state tables.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "guf.h"
#include "rapi.h"
#include "spm0int.h"

// Keeps the supervisor's working data and decides, state by state, which handler takes an incoming
// operation. A handler's return value names the next state's table. Two small stacks let one job
// interrupt another: one of reception contexts, which say who asked and in which state, and one of
// action codes. Replies are addressed from the newest context and SIM errors are sorted by the
// current action, so an answer has to go out before the stacks are popped. spm0_0InitProcess puts
// both stacks into their empty form and must run before the handlers do.
t_spm_RecordImage a_spm_RecordImage[SPM_NB_SMS];
t_spm_RecordSmspImage a_spm_RecordSmspImage[SPM_NB_SMSP];
u8 a_spm_StatusReportImage[SPM_NB_SMS];
t_spm_Data g_spm;
t_spm_AppiSendMsgReq s_spm_AppiSendMsgReq;
t_spm_AppiSendMsgPduReq s_spm_AppiSendMsgPduReq;
t_spm_Sms s_spm_SmsReceived;
u8 a_spm_ReceivedPdu[SPM_PDU_MAX];
u8 a_spm_StoreSmsToRetry[SPM_PDU_MAX];
u8 a_spm_RecordToWrite[SPM_RECORD_LENGTH];
t_spm_Smsp s_spm_RecordSmsp;
// Newest, middle and oldest level of the context stack. Only the newest is used to address a
// reply.
t_upv_RcvObject s_spm_RecepContext, s_spm_OldRecepContext, s_spm_VeryOldRecepContext;

namespace {

// The low byte is left clear so that the low byte of the operation type can be merged into the
// report code.
enum : u32 { GD_SIM_ERROR_ACTION = 0x63010800 };
enum : u16 { BLOCK_QUICK_SETTINGS = 0x0F09 };

// The filler of the oldest context: the MMI, broadcast, no state.
const t_upv_RcvObject sr_upv_RcvAppiMsg = {0xFFFF, PROCESS_MMI, 0, 1, nullptr};

}  // namespace

const t_MsgHeader* spm_Msg(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// v_Length counts the header too: with a length of 13, index 0 gives the byte at offset 12 and
// index 1 gives 0. A caller cannot tell a missing byte from a real zero.
u8 spm_Appi(const t_RtkObject* pp_Object, u16 vp_Index) {
  const t_MsgHeader* m = spm_Msg(pp_Object);
  return m->v_Length > 12u + vp_Index ? reinterpret_cast<const u8*>(m)[12 + vp_Index] : u8{0};
}

// ---------------------------------------------------------------- stacks

void spm2_51InitializeRecepContext(t_RtkObject* pp_Object) {
  // The copies run from oldest to newest, since the other order would spread the newest context
  // over all levels. A fourth push drops the oldest context without notice.
  s_spm_VeryOldRecepContext = s_spm_OldRecepContext;
  s_spm_OldRecepContext = s_spm_RecepContext;
  upv0_30StoreRcvMsg(pp_Object, &s_spm_RecepContext);
}

// Pops one level and returns the state stored in the context that is given up, which callers hand
// back to the kernel as the next state.
const t_OperationDescriptor* spm2_52GetBackRecepContext() {
  // Has to be read first, because the next statement overwrites the newest context.
  const t_OperationDescriptor* pl_State = s_spm_RecepContext.a_CurrentState;
  s_spm_RecepContext = s_spm_OldRecepContext;
  s_spm_OldRecepContext = s_spm_VeryOldRecepContext;
  // Refills the bottom level, so popping more often than pushing ends in a broadcast context to
  // the MMI with a null state, not in stale data.
  s_spm_VeryOldRecepContext = sr_upv_RcvAppiMsg;
  return pl_State;
}

// Only two actions are remembered, one level fewer than the contexts. If a reception starts during
// a read, the read moves to v_AbortedAction and comes back on the pop; a third nested start would
// lose it.
void spm_StartAction(u8 vp_Action) {
  g_spm.v_AbortedAction = g_spm.v_CurrentAction;
  g_spm.v_CurrentAction = vp_Action;
}

void spm2_54GetBackCurrentAction() {
  g_spm.v_CurrentAction = g_spm.v_AbortedAction;
  g_spm.v_AbortedAction = SPM_ACT_NONE;
}

// Ends an action on both stacks at once. Send the reply before calling this: afterwards spm_Reply
// would address the requester of the interrupted job.
const t_OperationDescriptor* spm2_120GetBack() {
  spm2_54GetBackCurrentAction();
  return spm2_52GetBackRecepContext();
}

// ---------------------------------------------------------------- messages

void spm_Reply(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length) {
  // The length covers the whole message, header included, as spm_ReplyBody passes the size of the
  // complete structure.
  pp_Msg->s_FsmHeader.v_Length = vp_Length;
  rap1_01SendAppiMessage(PROCESS_SPM, 0, s_spm_RecepContext.v_ProcessName, s_spm_RecepContext.v_ProcessInst, vp_Op,
                         &pp_Msg->s_FsmHeader);
}

void spm_ToMmi(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length) {
  pp_Msg->s_FsmHeader.v_Length = vp_Length;
  rap1_01SendAppiMessage(PROCESS_SPM, 0, PROCESS_MMI, 0, vp_Op, &pp_Msg->s_FsmHeader);
}

// vp_Length counts the parameters alone; the header is added for the allocation. When no message
// can be had, nothing is sent and the caller is not told.
void spm_SendCapi(t_OperationType vp_Op, const u8* pp_Params, u16 vp_Length) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Length));
  if (m == nullptr) return;
  std::memcpy(m + 1, pp_Params, vp_Length);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPM), rtk_MakeIdentity(0, PROCESS_CMR), vp_Op, m);
}

void spm_ReceiveRsp(u8 vp_CauseSelect, u8 vp_Cause, const u8* pp_RpUserData, u8 vp_Length) {
  // Room for the three leading bytes and the longest length a u8 can hold, so the copy below
  // cannot overrun.
  u8 al_Params[3 + 255];
  al_Params[0] = vp_CauseSelect;
  al_Params[1] = vp_Cause;
  al_Params[2] = vp_Length;
  // The user data pointer is null by default, so it is touched only when there are bytes to copy.
  if (vp_Length > 0) std::memcpy(al_Params + 3, pp_RpUserData, vp_Length);
  spm_SendCapi(CAPI_SMS_RECEIVE_RSP, al_Params, static_cast<u16>(3 + vp_Length));
}

// Takes the smaller of the declared record length and the bytes that arrived: a record declared as
// 176 bytes in a message with 10 data bytes yields 10. The data pointer is set even when the
// result is 0 and must not be read through then.
u16 spm_RecordData(const t_MsgHeader* pp_Msg, const u8** pp_Data) {
  const u8* b = reinterpret_cast<const u8*>(pp_Msg);
  constexpr u16 k_Data = offsetof(t_sap_RecordReadCnf, a_RecordData);
  *pp_Data = b + k_Data;
  // Must come before the subtraction below, which would otherwise go negative and turn into a
  // large length in the u16 cast.
  if (pp_Msg->v_Length <= k_Data) return 0;
  return std::min<u16>(b[offsetof(t_sap_RecordReadCnf, v_LengthOfRecord)], static_cast<u16>(pp_Msg->v_Length - k_Data));
}

t_spm_SimCause spm_SimCause(const t_MsgHeader* pp_Error) {
  const auto e = upv_Body<t_sap_MobiErr>(pp_Error);
  return {e.v_CauseSelect, upv0_90DecodeSimErrorCause(pp_Error)};
}

// ---------------------------------------------------------------- services

namespace {
u8 Access(u16 vp_IndexId) { return upv1_13TestAllAccessFiles(vp_IndexId); }
// A failed step: the file's code when it is not usable, else 1.
u8 Failed(u8 vp_Code) { return upv_AccessGranted(vp_Code) ? u8{SPM_CAUSE_NOT_USABLE} : vp_Code; }
// Meant for a step that has not ended: 0 before it starts, 33 while it runs. Callers rule out done
// and failed steps first.
u8 Running(u8 vp_Step) { return vp_Step == SPM_STEP_NOT_STARTED ? u8{0} : u8{SPM_CAUSE_IN_PROGRESS}; }
}  // namespace

// Every known service first looks at its start-up step: below SPM_STEP_DONE the answer is 0 or 33
// and the file is not consulted. After that the file's access code decides. For a failed step,
// Failed turns a granted code into 1, so a readable file whose start-up failed is not reported as
// accessible. An unknown service gets 0, the same as a step not started.
u8 spm2_4GetServiceStatus(u8 vp_Service) {
  const t_spm_InitStatus& s = g_spm.s_Init;
  switch (vp_Service) {
    case 0:
      if (s.v_InitSms < SPM_STEP_DONE) return Running(s.v_InitSms);
      return s.v_InitSms == SPM_STEP_DONE ? Access(SPM_EF_SMS) : Failed(Access(SPM_EF_SMS));
    case 1:
      // For writing, access alone counts once the step has ended, whether it was done or failed.
      // Service 5 follows the same rule.
      if (s.v_InitSms < SPM_STEP_DONE) return Running(s.v_InitSms);
      return Access(u16{SPM_EF_SMS} | UPV_ACCESS_WRITE);
    case 2:
      if (s.v_InitSmss < SPM_STEP_DONE) return Running(s.v_InitSmss);
      return s.v_InitSmss == SPM_STEP_DONE ? Access(u16{SPM_EF_SMSS} | UPV_ACCESS_WRITE)
                                           : Failed(Access(u16{SPM_EF_SMSS} | UPV_ACCESS_WRITE));
    case 3: {
      if (s.v_InitSmsr < SPM_STEP_DONE) return Running(s.v_InitSmsr);
      const u8 vl_Smsr = Access(u16{SPM_EF_SMSR} | UPV_ACCESS_WRITE);
      if (s.v_InitSmsr == SPM_STEP_FAILED) return Failed(vl_Smsr);
      // Status reports also depend on the SMSS service, whose refusal is passed on unchanged. The
      // recursion is one level deep, as service 2 asks for no other service.
      const u8 vl_Send = spm2_4GetServiceStatus(2);
      if (!upv_AccessGranted(vl_Send)) return vl_Send;
      // With no SMSR file there is no access condition to check, so the service counts as allowed.
      return g_spm.v_StatusReport == SPM_SMSR_ABSENT ? u8{UPV_ACCESS_ALLOWED} : vl_Smsr;
    }
    case 4:
      if (s.v_InitSmsp < SPM_STEP_DONE) return Running(s.v_InitSmsp);
      return s.v_InitSmsp == SPM_STEP_DONE ? Access(SPM_EF_SMSP) : Failed(Access(SPM_EF_SMSP));
    case 5:
      if (s.v_InitSmsp < SPM_STEP_DONE) return Running(s.v_InitSmsp);
      return Access(u16{SPM_EF_SMSP} | UPV_ACCESS_WRITE);
    default: return 0;
  }
}

bool spm_Usable(u8 vp_Service) { return upv_AccessGranted(spm2_4GetServiceStatus(vp_Service)); }

// The six conditions are computed at the time of the call, so step results must be stored in
// g_spm.s_Init beforehand. Without a parameter record, s_Smsp goes out as zeros.
void spm_ServicesInd(const t_spm_Smsp* pp_Smsp) {
  t_spm_AppiSmsServicesInd i{};
  i.v_ServiceBloc = 1;
  for (u8 s = 0; s < 6; ++s) i.a_AccConditions[s] = spm2_4GetServiceStatus(s);
  if (pp_Smsp != nullptr) i.s_Smsp = *pp_Smsp;
  spm_ToMmiBody(APPI_SMS_SERVICES_IND, i);
}

void spm2_85UpdateSmssFileExt() {
  // A length of 0, the value set at process start, means there is no known file to write.
  if (g_spm.v_SmssFileLength == 0) return;
  // The second byte differs in its lowest bit: cleared when memory is exceeded, set otherwise.
  const u8 al_Smss[2] = {g_spm.v_MsgRef, g_spm.v_MemCapaExceeded ? u8{0xFE} : u8{0xFF}};
  // At most two bytes are written and never more than the file holds: a length of 1 sends just the
  // message reference, a length of 5 sends both bytes. The state does not change here, so the
  // answer arrives in whatever state is current; that is why the resting and transmit-waiting
  // tables list binary update answers.
  upv1_16SimAllowedBinaryUpdReq(PROCESS_SPM, SPM_EF_SMSS, std::min<u16>(g_spm.v_SmssFileLength, 2), al_Smss,
                                g_spm.v_SmssFileLength);
}

// Gives 1 or 2: a settings word of 0x00040000 has the bit set and selects record 2, a word of 0
// selects record 1.
u8 spm_DefaultSmsp() {
  // Bit 13 from the most significant bit of the quick settings.
  return static_cast<u8>((upv0_BlockWord(BLOCK_QUICK_SETTINGS, 0) >> 18 & 1) + 1);
}

// ---------------------------------------------------------------- SIM errors

const t_OperationDescriptor* spm1_08SimError(t_RtkObject* pp_Object) {
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const t_spm_SimCause c = spm_SimCause(m);
  // Many states share this handler for failed reads, updates and enquiries, so the action, not the
  // state, tells who is waiting and how the job has to end.
  switch (g_spm.v_CurrentAction) {
    case SPM_ACT_RECEIVE:
      g_spm.v_PosInSim = 0;
      g_spm.v_OperatorDownloadB = SPM_OPB_NONE;
      // The message could not be handled on the SIM, so the reception is still answered, with an
      // RP error, before its context is popped.
      spm_ReceiveRsp(SPM_RP_ERROR, SPM_RP_PROTOCOL_ERROR);
      if (g_spm.v_OperatorDownloadA) {
        // Cleared at once so that an error in a later reception takes the ordinary forwarding road
        // below.
        g_spm.v_OperatorDownloadA = false;
        const auto e = upv_Body<t_sap_MobiErr>(m);
        t_acc_SpvSimErrorInd i{};
        i.v_CauseSelect = e.v_CauseSelect;
        i.v_Cause = SPM_CAUSE_SELECT;
        i.v_Report = ACC_REPORT_MMI;
        i.v_Sw1 = e.v_Sw1;
        i.v_Sw2 = e.v_Sw2;
        rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPM), rtk_MakeIdentity(0, PROCESS_ACC), SPV_SIM_ERROR_IND, i);
      } else {
        acc2_101ForwSimError(PROCESS_SPM, m, ACC_REPORT_MMI);
      }
      return spm2_120GetBack();
    // Unlike a reception, this branch sends no receive response; it forwards the error and pops.
    case SPM_ACT_STATUS_REPORT:
      g_spm.v_PosInSim = 0;
      acc2_101ForwSimError(PROCESS_SPM, m, ACC_REPORT_MMI);
      return spm2_120GetBack();
    case SPM_ACT_INIT_SMSS:
    case SPM_ACT_INIT_SMS:
    case SPM_ACT_INIT_SMSR:
    case SPM_ACT_INIT_SMSP: {
      // Indexed by the action less SPM_ACT_INIT_SMSS, so the order must follow the action codes 2
      // to 5: action 4 gives index 2, SPM_EF_SMSR. Renumbering the actions means reordering this
      // list.
      static constexpr u8 ka_Files[] = {SPM_EF_SMSS, SPM_EF_SMS, SPM_EF_SMSR, SPM_EF_SMSP};
      acc2_101ForwSimError(PROCESS_SPM, m, ACC_REPORT_MMI);
      return spm2_121EndInit(SPM_STEP_FAILED, ka_Files[g_spm.v_CurrentAction - SPM_ACT_INIT_SMSS]);
    }
    case SPM_ACT_INIT_VMWI: {
      g_spm.s_Init.v_InitVmwi = SPM_STEP_FAILED;
      t_MsgHeader sl_Request{};
      sl_Request.s_Transmitter = rtk_MakeIdentity(s_spm_RecepContext.v_ProcessInst, s_spm_RecepContext.v_ProcessName);
      acc3_131IncorrectInitPhase(PROCESS_SPM, &sl_Request,
                                 g_spm.v_StartInitCnfAsked ? ACC_CONFIRMATION : ACC_NO_CONFIRMATION, SPM_INIT_VMWI, m);
      return spm2_120GetBack();
    }
    case SPM_ACT_SEND:
    // A SIM error does not end a send here: nothing is popped, and the called function chooses the
    // next state.
    case SPM_ACT_SEND_PDU: return spm1_65DefaultRecordForPdu(m, true);
    case SPM_ACT_READ:
    case SPM_ACT_READ_PDU:
    case SPM_ACT_DELETE:
    case SPM_ACT_SAVE:
    case SPM_ACT_SAVE_PDU:
    case SPM_ACT_READ_PARAM:
    case SPM_ACT_DELETE_PARAM:
    case SPM_ACT_SAVE_PARAM:
    case SPM_ACT_SET_READ:
    case SPM_ACT_SEARCH_PARAM:
      // The requester gets its error first, while its context is still the newest. The error is
      // then forwarded with 0 where the other branches pass ACC_REPORT_MMI.
      spm1_94RequestSimError(c);
      acc2_101ForwSimError(PROCESS_SPM, m, 0);
      return spm2_120GetBack();
    default:
      // Reached when no listed action is current, for instance SPM_ACT_NONE. An operation type
      // ending in 0x34 is reported as 0x63010834, and neither stack is touched.
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SIM_ERROR_ACTION | (m->v_OperationType & 0xFF));
      return nullptr;
  }
}

// ---------------------------------------------------------------- state tables

namespace {

// Built from SPM_STATES, which also declares the tables, so a state added there appears here by
// itself but still needs its definition below. The null entry ends the list.
const t_upv_FsmTable ka_States[] = {
#define SPM_ROW(name) {a_spm_##name},
    SPM_STATES(SPM_ROW)
#undef SPM_ROW
        {nullptr}};

// Passes the list of states along with the event to the report and names no new state.
const t_OperationDescriptor* Unexpected(t_RtkObject* pp_Object) {
  upv0_70UnexpectedEvent(SPM_MODULE, PROCESS_SPM, ka_States, pp_Object);
  return nullptr;
}

const t_OperationDescriptor* Forward(t_RtkObject* pp_Object) {
  acc2_101ForwSimError(PROCESS_SPM, pp_Object->u_ReceivedObj.p_MessageAddress, ACC_REPORT_MMI);
  return nullptr;
}

// The handler's return value selects the next state.
#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}
#define IGNORE(op) {{nullptr}, nullptr, op}
// Stands last in its table: an operation that no earlier row takes is saved for a later state
// instead of being lost.
#define DEFER {{nullptr}, nullptr, RTK_OP_SAVE}
// Carries the search on in another table, so rows placed before it take precedence over that
// table's rows.
#define CONTINUE(table) {{nullptr}, table, RTK_OP_CONTINUE}

// What the two resting states take.
constexpr t_OperationType ka_WaitForReception[] = {CAPI_SMS_RECEIVE_IND, RTK_OP_LIST_END};

// Shared by both resting states. The list brings its own final comma, so it is used without one,
// whereas INIT_COMMON needs a comma after it.
#define REQUESTS \
    ROW(spm1_01ListInfoInd, SPV_LIST_INFO_IND), \
    ROW(spm1_81NewStatusInd, SPV_NEW_STATUS_IND), \
    ROW(spm1_43StartInitSmss, SPV_SMS_START_INIT_SMSS_REQ), \
    ROW(spm1_44StartInitSms, SPV_SMS_START_INIT_SMS_REQ), \
    ROW(spm1_45StartInitSmsr, SPV_SMS_START_INIT_SMSR_REQ), \
    ROW(spm1_46StartInitSmsp, SPV_SMS_START_INIT_SMSP_REQ), \
    ROW(spm1_02StartInitVmwi, SPV_SMS_START_INIT_VMWI_REQ), \
    ROW(spm1_60SendMsgReq, APPI_SMS_SEND_MSG_REQ), \
    ROW(spm1_61SendMsgPduReq, APPI_SMS_SEND_MSG_PDU_REQ), \
    ROW(spm1_80ServicesReq, APPI_SMS_SERVICES_REQ), \
    ROW(spm1_92SetToReadReq, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ), \
    ROW(spm1_84ReadMsgReq, APPI_SMS_READ_MSG_REQ), \
    ROW(spm1_84ReadMsgReq, APPI_SMS_READ_NEXT_MSG_REQ), \
    ROW(spm1_84ReadMsgReq, APPI_SMS_READ_PREVIOUS_MSG_REQ), \
    ROW(spm1_84ReadMsgReq, APPI_SMS_READ_MSG_PDU_REQ), \
    ROW(spm1_85DeleteMsgReq, APPI_SMS_DELETE_MSG_REQ), \
    ROW(spm1_86SaveMsgReq, APPI_SMS_SAVE_MSG_REQ), \
    ROW(spm1_86SaveMsgReq, APPI_SMS_SAVE_MSG_PDU_REQ), \
    ROW(spm1_82StatusMsgListReq, APPI_SMS_STATUS_MSG_LIST_REQ), \
    ROW(spm1_87ReadParamReq, APPI_SMS_READ_PARAM_REQ), \
    ROW(spm1_87ReadParamReq, APPI_SMS_READ_NEXT_PARAM_REQ), \
    ROW(spm1_87ReadParamReq, APPI_SMS_READ_PREVIOUS_PARAM_REQ), \
    ROW(spm1_88ProfileInfoReq, APPI_SMS_READ_PARAM_PROFILE_INFO_REQ), \
    ROW(spm1_89DeleteParamReq, APPI_SMS_DELETE_PARAM_REQ), \
    ROW(spm1_90SaveParamReq, APPI_SMS_SAVE_PARAM_REQ), \
    ROW(spm1_83StatusParamListReq, APPI_SMS_STATUS_PARAM_LIST_REQ), \
    ROW(spm1_91SearchSmspReq, APPI_SMS_SEARCH_RECORD_SMSP_REQ), \
    ROW(spm1_22MemoryAvailCnf, CAPI_SMS_MEMORY_AVAIL_CNF), \
    IGNORE(MOBI_SAP_BINARY_UPDATE_CNF), \
    IGNORE(MOBI_SMM_BINARY_UPDATE_CNF), \
    ROW(Forward, MOBI_SAP_BINARY_UPDATE_ERR),

}  // namespace

// Differs from the idle table in keeping received messages back, and in saving operations it does
// not list where idle reports them as unexpected.
const t_OperationDescriptor a_spm_InitWithoutSmsPpMt[] = {
    // Received messages wait for the end of EF SMS and SMSR.
    {{.p_OpTypeToMemorize = ka_WaitForReception}, nullptr, RTK_OP_SAVE},
    REQUESTS
    DEFER,
};

// No send is awaited in this state, so a transmit confirmation that still turns up is dropped
// rather than reported.
const t_OperationDescriptor a_spm_InitWithSmsPpMtAndIdle[] = {
    ROW(spm1_20CapiSmsReceiveInd, CAPI_SMS_RECEIVE_IND),
    IGNORE(CAPI_SMS_TRANSMIT_CNF),
    REQUESTS
    ROW(Unexpected, RTK_OP_DEFAULT),
};

const t_OperationDescriptor a_spm_InitSmss[] = {
    ROW(spm1_07SimBinaryReadCnfInitSmss, MOBI_SAP_BINARY_READ_CNF),
    ROW(spm1_07SimBinaryReadCnfInitSmss, MOBI_SMM_BINARY_READ_CNF),
    ROW(spm1_08SimError, MOBI_SAP_BINARY_READ_ERR),
    DEFER,
};

// Takes the file enquiry answer that precedes record reading for the SMS and SMSR steps.
const t_OperationDescriptor a_spm_PreInitSmsSmsr[] = {
    ROW(spm1_32SimFileEnquireCnfInitSmsSmsr, MOBI_SAP_FILE_ENQUIRE_CNF),
    ROW(spm1_08SimError, sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    DEFER,
};

// Handled even while records are being read, so an application asking for services then is
// answered at once instead of waiting for the step to finish.
#define INIT_COMMON                                                                            \
  ROW(spm1_80ServicesReq, APPI_SMS_SERVICES_REQ), ROW(spm1_01ListInfoInd, SPV_LIST_INFO_IND), \
      ROW(spm1_81NewStatusInd, SPV_NEW_STATUS_IND)

// Only a repeated request for this same step is taken here; requests for the other steps are
// saved. The SMSR and SMSP tables do likewise with their own request.
const t_OperationDescriptor a_spm_InitSms[] = {
    ROW(spm1_09SimRecordReadCnfInitSms, MOBI_SAP_RECORD_READ_CNF),
    ROW(spm1_08SimError, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    INIT_COMMON,
    ROW(spm1_47KeepStepRequest, SPV_SMS_START_INIT_SMS_REQ),
    DEFER,
};

const t_OperationDescriptor a_spm_InitSmsr[] = {
    ROW(spm1_10SimRecordReadCnfInitSmsr, MOBI_SAP_RECORD_READ_CNF),
    ROW(spm1_08SimError, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    INIT_COMMON,
    ROW(spm1_47KeepStepRequest, SPV_SMS_START_INIT_SMSR_REQ),
    DEFER,
};

const t_OperationDescriptor a_spm_InitSmsp[] = {
    ROW(spm1_12SimRecordReadCnfInitSmsp, MOBI_SAP_RECORD_READ_CNF),
    ROW(spm1_12SimRecordReadCnfInitSmsp, MOBI_SMM_RECORD_READ_CNF),
    ROW(spm1_08SimError, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    INIT_COMMON,
    ROW(spm1_47KeepStepRequest, SPV_SMS_START_INIT_SMSP_REQ),
    DEFER,
};

// One SIM answer is still outstanding when a step is aborted. Success and error lead to the same
// handler, since its arrival is what counts; using it up here keeps it from being mistaken for an
// answer to the restarted step.
const t_OperationDescriptor a_spm_InitSmsAborted[] = {
    ROW(spm1_48RestartInitSmsSmsrSmsp, MOBI_SAP_FILE_ENQUIRE_CNF),
    ROW(spm1_48RestartInitSmsSmsrSmsp, sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    ROW(spm1_48RestartInitSmsSmsrSmsp, MOBI_SAP_RECORD_READ_CNF),
    ROW(spm1_48RestartInitSmsSmsrSmsp, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    DEFER,
};
const t_OperationDescriptor a_spm_InitSmsrAborted[] = {CONTINUE(a_spm_InitSmsAborted)};

// Has its own rows because the parameter read can also be confirmed by the SMM operation, and this
// step has no file enquiry to wait for.
const t_OperationDescriptor a_spm_InitSmspAborted[] = {
    ROW(spm1_48RestartInitSmsSmsrSmsp, MOBI_SAP_RECORD_READ_CNF),
    ROW(spm1_48RestartInitSmsSmsrSmsp, MOBI_SMM_RECORD_READ_CNF),
    ROW(spm1_48RestartInitSmsSmsrSmsp, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    DEFER,
};

const t_OperationDescriptor a_spm_InitVmwi[] = {
    ROW(spm1_38SimBinaryReadCnfInitVmwi, MOBI_SAP_BINARY_READ_CNF),
    ROW(spm1_38SimBinaryReadCnfInitVmwi, MOBI_SMM_BINARY_READ_CNF),
    ROW(spm1_08SimError, MOBI_SAP_BINARY_READ_ERR),
    DEFER,
};

// Confirmation and error share one handler, so a failed update also ends the wait.
const t_OperationDescriptor a_spm_WaitUnusedSapCnfOnVmwi[] = {
    ROW(spm1_23VmwiUpdateAnswer, MOBI_SAP_BINARY_UPDATE_CNF),
    ROW(spm1_23VmwiUpdateAnswer, MOBI_SMM_BINARY_UPDATE_CNF),
    ROW(spm1_23VmwiUpdateAnswer, MOBI_SAP_BINARY_UPDATE_ERR),
    DEFER,
};

const t_OperationDescriptor a_spm_WaitSapCnfForSms[] = {
    ROW(spm1_13SimRecordUpdateCnfSms, MOBI_SAP_RECORD_UPDATE_CNF),
    ROW(spm1_18SimRecordReadCnfSms, MOBI_SAP_RECORD_READ_CNF),
    ROW(spm1_08SimError, sap_Err(MOBI_SAP_RECORD_UPDATE_REQ)),
    ROW(spm1_08SimError, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    DEFER,
};

const t_OperationDescriptor a_spm_WaitSapCnfForSmsp[] = {
    ROW(spm1_28SimRecordUpdateCnfSmsp, MOBI_SAP_RECORD_UPDATE_CNF),
    ROW(spm1_28SimRecordUpdateCnfSmsp, MOBI_SMM_RECORD_UPDATE_CNF),
    ROW(spm1_27SimRecordReadCnfSmsp, MOBI_SAP_RECORD_READ_CNF),
    ROW(spm1_27SimRecordReadCnfSmsp, MOBI_SMM_RECORD_READ_CNF),
    ROW(spm1_08SimError, sap_Err(MOBI_SAP_RECORD_UPDATE_REQ)),
    ROW(spm1_08SimError, sap_Err(MOBI_SAP_RECORD_READ_REQ)),
    DEFER,
};

// The wait ends with the confirmation or the sending timer. A message received meanwhile falls to
// the last row and is saved.
const t_OperationDescriptor a_spm_WaitCmrCnfForInit[] = {
    ROW(spm1_74WaitForSmsSendingTimerExpired, APPI_SMS_SENDING_TIMER),
    ROW(spm1_11CapiSmsTransmitCnf, CAPI_SMS_TRANSMIT_CNF),
    IGNORE(MOBI_SAP_BINARY_UPDATE_CNF),
    IGNORE(MOBI_SMM_BINARY_UPDATE_CNF),
    ROW(Forward, MOBI_SAP_BINARY_UPDATE_ERR),
    DEFER,
};

// Adds reception and abort to the start-up variant. Both rows must precede the continuation, whose
// table ends by saving whatever is left.
const t_OperationDescriptor a_spm_WaitCmrCnfForIdle[] = {
    ROW(spm1_20CapiSmsReceiveInd, CAPI_SMS_RECEIVE_IND),
    ROW(spm1_64AbortReq, APPI_SMS_ABORT_REQ),
    CONTINUE(a_spm_WaitCmrCnfForInit),
};

// Serves two waits, for the toolkit's download answer and for the restriction check; other
// operations are saved until one of them is answered.
const t_OperationDescriptor a_spm_WaitRsp[] = {
    ROW(spm1_21PpDownloadRsp, APPI_SMS_PP_DATA_DOWNLOAD_RSP),
    ROW(spm1_21PpDownloadRsp, APPI_SMS_PP_DATA_DOWNLOAD_RJT),
    ROW(spm1_62CheckRestrictionCnf, SPV_CHECK_RESTRICTION_CNF),
    ROW(spm1_63CheckRestrictionErr, SPV_CHECK_RESTRICTION_ERR),
    DEFER,
};

const t_OperationDescriptor a_spm_WaitUnusedSapCnfOnSmsr[] = {
    ROW(spm1_42RecordUpdateCnfForDeleteSms, MOBI_SAP_RECORD_UPDATE_CNF),
    ROW(spm1_42RecordUpdateCnfForDeleteSms, sap_Err(MOBI_SAP_RECORD_UPDATE_REQ)),
    DEFER,
};

void spm0_0InitProcess() {
  upv0_4CreateInstance(PROCESS_SPM);
  std::memset(&g_spm, 0, sizeof g_spm);
  // Must follow the clearing: a zeroed action would read as SPM_ACT_RECEIVE, and a stray SIM error
  // would then answer a reception that never took place.
  g_spm.v_CurrentAction = SPM_ACT_NONE;
  g_spm.v_AbortedAction = SPM_ACT_NONE;
  // All levels get the filler, so a pop before the first push still finds defined contents.
  s_spm_RecepContext = s_spm_OldRecepContext = s_spm_VeryOldRecepContext = sr_upv_RcvAppiMsg;
  // Record numbers start at 1, hence the inclusive upper bound.
  for (u8 r = 1; r <= SPM_NB_SMS; ++r) spm3_12ResetImage(r);
  std::memset(a_spm_StatusReportImage, 0, sizeof a_spm_StatusReportImage);
  spm2_81FreeInfoOnSimFiles(SPM_EF_SMSP);
  spm2_2ResetSpecialMsg();
  v_spm_SmspAlphaIdLength = 0;
}
