// SIM start-up: the start cause, the card coming in, the file enquiries,
// CHV1, the start-up automaton (EF Phase, EF AD, the service files, IMSI
// and LOCI, the service blocks, the registration and every supervisor's
// steps) and the network orders.
#include <cstring>

#include "acc0int.h"
#include "din3gd.h"
#include "hfda.h"
#include "mateng.h"
#include "rapi.h"
#include "sapi.h"
#include "smmi.h"
#include "stki.h"
#include "tipc.h"

// Runs SIM start-up as a chain of message handlers, where a handler records an answer and returns
// the state table that awaits the next one. Most answers lead back to acc1_101Automa, which starts
// again from its top and sends a request for the first thing still open. Progress therefore lives
// in shared bit masks, one for file lists and one for supervisor steps; clearing a bit is enough
// to have that work repeated. Card insertion and CHV1 come before the automaton, and
// SendFileStatus and its answer handler share a cursor into the current list.
u8 v_acc_StartupCause, v_acc_SimCardType = ACC_SIM_STARTING, v_acc_CurrRegState;
// Bit n stands for list n of ar_acc_InvPrefList.
u32 a_acc_InvPrefListTaskComplete;
// Bits are positions in ar_acc_SpvInitList, not init ids. The first mask holds steps done, the
// second holds steps another step's answer asked to run next.
u64 a_acc_SpvPrefListTaskComplete, a_acc_SpvPrefListTaskToDo;
// Bit s is set once service block s has been announced, which stops later passes of the automaton
// from announcing it again.
u16 a_acc_ServicesReadySent;
u32 v_acc_CurrentFileList;
// The counter is the entry to look at next in v_acc_CurrentFileList. The last-file flag tells the
// answer handler to close the list. The IMSI flag means that list's enquiries are over although
// its complete bit stays clear until the IMSI is read.
u8 v_acc_FileIndexCounter, v_acc_LastFileInList, v_acc_ImsiLociFlag;
// Cause of the latest step failure, leaving out a file the SIM does not have.
u8 v_acc_CauseSelect, v_acc_Cause;
t_acc_IntValues s_acc_IntValues;
t_acc_PinStatusCnf s_acc_PinStatus;

namespace {

enum : u32 { GD_ACTIVATION_UNKNOWN = 0x60017901 };
enum : u16 {
  BLOCK_IMSI_WITH_LENGTH = 0x0F4E,  // the IMSI's length byte
  BLOCK_IMSI = 0x0F4B, BLOCK_KC_GPRS = 0x1604, BLOCK_LOCI_GPRS = 0x1605,
  BLOCK_SETUP = 0x0700, BLOCK_GPRS_SETTINGS = 0x1500,
};
enum : u8 { IMSI_BYTES = 9, FILE_NOT_FOUND = 2, TERMINAL_SUPPORT_LENGTH = 8, LOCIGPRS_SIZE = 14 };

// Takes the place of a card IMSI that is all 00 or all FF. Its first byte is the length, 8, which
// passes the 3 to 8 check in acc1_30ImsiReading.
constexpr u8 ka_TestImsi[IMSI_BYTES] = {0x08, 0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
constexpr u8 ka_TerminalSupport[TERMINAL_SUPPORT_LENGTH] = {1, 1, 1, 0, 0, 0, 0, 0};

// The lists walked by the running enquiries.
u8 v_EnqFirst, v_EnqLast;
// The availability of the files of the service file being read, before it.
u8 a_SstBefore[ACC_NB_SST_FILES];
// The terminal profile was refused once with cause select 1 since the card came in.
bool v_ProfileRetried;
// Rehabilitation of EF IMSI done; EF LOCI next.
bool v_ImsiRehabilitated;

// The index counts 32-bit words, so index 5 reads bytes 20 to 23. The copy avoids any need for
// alignment, and a null block reads as 0, which callers treat as a setting that is off.
u32 Word(const u8* pp_Block, u8 vp_Index) {
  u32 v = 0;
  if (pp_Block != nullptr) std::memcpy(&v, pp_Block + 4 * vp_Index, sizeof v);
  return v;
}

// A later file of the list still needs handling.
bool NeedsHandling(const t_acc_InvPrefSubList& f) {
  // Must come first: such an index has no row in a_upv_StatusOfFile, so the test below would read
  // past the table.
  if (f.v_IndexId >= UPV_NB_FILES) return true;
  // A file marked absent on the SIM still counts when the conversion table gives it a copy in the
  // phone.
  return a_upv_StatusOfFile[f.v_IndexId].v_Activation != UPV_STATUS_NO ||
         smm1_109GetIndexAddInConvTable(f.v_IndexId)->v_IndexId != SMM_END_INDEX;
}

// The receiver is the process and instance that own the list, taken from the list's own row.
void SendListInfo(u8 vp_List, u8 vp_IndexId, u8 vp_Records, u8 vp_Length) {
  t_acc_SpvListInfoInd sl_Ind{};
  sl_Ind.v_NbOfFileId = 1;
  sl_Ind.a_ListInfo[0] = {vp_IndexId, vp_Records, vp_Length};
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC),
              rtk_MakeIdentity(ar_acc_InvPrefList[vp_List].v_InstNumber, ar_acc_InvPrefList[vp_List].v_ProcessName),
              SPV_LIST_INFO_IND, sl_Ind);
}

// A phone-memory file: its record count and length from the conversion table.
void PhoneMemoryListInfo(u8 vp_List, u8 vp_IndexId) {
  const t_smm_ConversionTable* r = smm1_109GetIndexAddInConvTable(vp_IndexId);
  // An unknown or transparent file has no records to describe, so the owner is told 0 records of
  // length 0.
  const bool vl_Known = r->v_IndexId != SMM_END_INDEX && r->v_MaxRecordNum != SMM_TRANSPARENT;
  SendListInfo(vp_List, vp_IndexId, vl_Known ? r->v_MaxRecordNum : 0, vl_Known ? r->v_SimFileLength : 0);
}

bool EnquiryDone(u8 vp_List) {
  // The IMSI list needs the extra flag: without it, its files would be enquired again on every
  // pass until the IMSI itself is read.
  return acc_ListComplete(vp_List) || (vp_List == ACC_LIST_IMSI && v_acc_ImsiLociFlag != 0);
}

void ListHandled(u8 vp_List) {
  // The IMSI list is not completed here, because the automaton uses its clear bit to know that the
  // IMSI must still be read.
  if (vp_List == ACC_LIST_IMSI)
    v_acc_ImsiLociFlag = 1;
  else
    acc_SetListComplete(vp_List, true);
}

}  // namespace

// ---------------------------------------------------------------- helpers

t_MsgHeader* acc_Msg(t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

void acc_Send(u8 vp_Process, t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  // Lets a caller pass on the result of a failed allocation without testing it.
  if (pp_Msg == nullptr) return;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, vp_Process), vp_Op, pp_Msg);
}

void acc_SendByte(u8 vp_Process, t_OperationType vp_Op, u8 vp_Value) {
  t_acc_OneByte sl_Msg{};
  sl_Msg.v_Value = vp_Value;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, vp_Process), vp_Op, sl_Msg);
}

void acc_SendEmpty(u8 vp_Process, t_OperationType vp_Op) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, vp_Process), vp_Op, t_upv_SpvMsgHeader{});
}

void acc_ToMmi(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length) {
  if (pp_Msg == nullptr) return;
  pp_Msg->s_FsmHeader.v_Length = vp_Length;
  rap1_01SendAppiMessage(PROCESS_ACC, 0, PROCESS_MMI, 0, vp_Op, &pp_Msg->s_FsmHeader);
}

void acc_ToMmiEmpty(t_OperationType vp_Op) { acc_AppiEmpty(PROCESS_MMI, 0, vp_Op); }

void acc_AppiEmpty(u8 vp_Process, u8 vp_Instance, t_OperationType vp_Op) {
  auto* pl_Msg = rtk_NewMsg<t_upv_AppiMsgHeader>();
  if (pl_Msg != nullptr) rap1_01SendAppiMessage(PROCESS_ACC, 0, vp_Process, vp_Instance, vp_Op, &pl_Msg->s_FsmHeader);
}

// Starts the step at this position in ar_acc_SpvInitList. With confirmation, the done bit waits
// for the answer in acc1_114InitSpv; without it no answer is awaited, so the bit is set at once.
void acc_StartStep(u8 vp_Pos, u8 vp_Confirmation) {
  const t_acc_SpvInit& s = ar_acc_SpvInitList[vp_Pos];
  t_acc_SpvStartInitReq sl_Req{};
  sl_Req.v_InitId = s.v_InitId;
  sl_Req.v_Confirmation = vp_Confirmation;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(s.v_InstNumber, s.v_ProcessName),
              acc_StepOp(s.v_InitId), sl_Req);
  if (vp_Confirmation == ACC_NO_CONFIRMATION) acc_SetStepDone(vp_Pos, true);
}

// The shift binds tighter than the mask, so this tests bit vp_List. The list number must stay
// below 32.
bool acc_ListComplete(u8 vp_List) { return (a_acc_InvPrefListTaskComplete >> vp_List & 1) != 0; }
void acc_SetListComplete(u8 vp_List, bool vp_Complete) {
  if (vp_Complete)
    a_acc_InvPrefListTaskComplete |= 1u << vp_List;
  else
    a_acc_InvPrefListTaskComplete &= ~(1u << vp_List);
}
bool acc_StepDone(u8 vp_Pos) { return (a_acc_SpvPrefListTaskComplete >> vp_Pos & 1) != 0; }
// Positions can go beyond 31, so the shifted 1 has to be 64 bits wide; a plain int would overflow.
void acc_SetStepDone(u8 vp_Pos, bool vp_Done) {
  if (vp_Done)
    a_acc_SpvPrefListTaskComplete |= u64{1} << vp_Pos;
  else
    a_acc_SpvPrefListTaskComplete &= ~(u64{1} << vp_Pos);
}

u8 acc3_21GetStartupCause() { return v_acc_StartupCause; }
u8 acc3_20GetSimConfig() { return v_acc_SimCardType; }

// ---------------------------------------------------------------- network orders

namespace {
// 0 nothing sent, 1 registration, 2 deregistration.
u8 NetworkOrder(u8 vp_State) {
  // Asking for the state already in force sends nothing. The automaton relies on this: it repeats
  // its order on each pass and moves on once the answer is 0.
  if ((v_acc_StartupCause & ACC_CAUSE_NO_NETWORK) != 0 || v_acc_SimCardType == ACC_SIM_FT_253 ||
      v_acc_SimCardType == ACC_SIM_FT_251 || vp_State == v_acc_CurrRegState)
    return 0;
  // Only a drop that ends at or below ACC_REG_LIMITED is a deregistration. A drop to a state above
  // it goes out as a registration carrying the lower state.
  const bool vl_Dereg = vp_State <= ACC_REG_LIMITED && vp_State < v_acc_CurrRegState;
  t_acc_SpvNetRegistrationReq sl_Req{};
  sl_Req.v_State = vp_State;
  sl_Req.v_SimCardConfig = v_acc_SimCardType;
  sl_Req.v_SimPhase = v_upv_SimPhase;
  sl_Req.v_StartInfo = v_acc_StartupCause;
  sl_Req.v_FileRefreshed = v_acc_FileRefreshed;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_SPN),
              vl_Dereg ? SPV_NET_DEREGISTRATION_REQ : SPV_NET_REGISTRATION_REQ, sl_Req);
  // Recorded as soon as the order is sent, without waiting for the network's reply.
  v_acc_CurrRegState = vp_State;
  return vl_Dereg ? 2 : 1;
}
}  // namespace

void acc1_111NetworkOperations(u8 vp_State) { NetworkOrder(vp_State); }
// Despite the name this is no mere query: the order is sent and the current state changes, and the
// result tells whether it was a deregistration.
bool acc1_111WouldDeregister(u8 vp_State) { return NetworkOrder(vp_State) == 2; }

// ---------------------------------------------------------------- start

const t_OperationDescriptor* acc1_1StartupCause(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = acc_Msg(pp_Object);
  const u8 vl_Cause = acc_Body<t_acc_EnvStartInd>(m).v_StartInfo;
  tipc_SecInitSharedMemory_t* pl_Shared = p_TipcSecInitSharedMemory;
  if (pl_Shared != nullptr) {
    pl_Shared->gv_Pin1Status_Slave = 0;
    pl_Shared->gv_Puk1Status_Slave = 0;
  }
  // Bit 0x20 is dropped before the cause is stored, so 0x25 would be kept as 0x05 and the
  // comparisons below never see it.
  v_acc_StartupCause = vl_Cause & static_cast<u8>(~0x20);
  tipc_19Set_SlaveIMSI_Read(0);
  acc_StartStep(ACC_STEP_NET_DATA, ACC_NO_CONFIRMATION);
  // Cleared before the security record is published below. Causes from ACC_CAUSE_RESTART up keep
  // the stored values.
  if (v_acc_StartupCause < ACC_CAUSE_RESTART && pl_Shared != nullptr)
    std::memset(pl_Shared->a_spe_ReconfValue, 0xFF, sizeof pl_Shared->a_spe_ReconfValue);
  if (pl_Shared != nullptr) Tipc10_PublishSecurityRecord();
  // The top bit is ignored for this choice but stays in v_acc_StartupCause, where later tests and
  // messages still see it.
  switch (v_acc_StartupCause & 0x7F) {
    case ACC_CAUSE_FACTORY_TEST:
      s_acc_IntValues.v_AutoHangOn = 1;
      return ar_acc_AutoTestWaitCard;
    case ACC_CAUSE_CARD_OUT_IND: {
      auto* pl_Ind = rtk_NewMsg<t_acc_AppiSimCardInd>();
      if (pl_Ind != nullptr) pl_Ind->v_StartupCause = v_acc_StartupCause, pl_Ind->v_Info = ACC_IMEI_VALID;
      acc_ToMmiMsg(APPI_ACC_SIM_CARD_OUT_IND, pl_Ind);
      return ar_acc_FirstState;
    }
    case ACC_CAUSE_CARD_OUT:
      acc4_201RestartProcess();
      return acc1_2SimCardOut();
    default:
      return ar_acc_FirstState;
  }
}

const t_OperationDescriptor* acc1_5AutoHangOn(t_RtkObject*) { return ar_acc_FirstState; }

// ---------------------------------------------------------------- file enquiries

namespace {

// Sends the next enquiry of lists first..last (true), or finds nothing left.
bool SendFileStatus(u8 vp_First, u8 vp_Last) {
  // The last list number must be below 255, or the 8-bit counter would wrap and the loop would not
  // end.
  for (u8 l = vp_First; l <= vp_Last; ++l) {
    if (EnquiryDone(l)) continue;
    const t_acc_InvPrefList& rl_List = ar_acc_InvPrefList[l];
    // A new list starts at its first entry. For the same list the counter is kept, so the call
    // made after an answer resumes where the previous one stopped.
    if (v_acc_CurrentFileList != l) {
      v_acc_CurrentFileList = l;
      v_acc_FileIndexCounter = 0;
    }
    for (;;) {
      const u8 i = v_acc_FileIndexCounter;
      const t_acc_InvPrefSubList& f = rl_List.a_SubList[i];
      if (f.v_IndexId == 255) {  // an empty list
        ListHandled(l);
        break;
      }
      // Looks ahead for a later entry worth handling. With A, B and C, where B and C are absent
      // and have no phone copy, A is already the last one; if C has a copy, A is not last, and the
      // loop passes over B to reach C.
      bool vl_Last = true;
      for (u8 k = static_cast<u8>(i + 1); rl_List.a_SubList[k].v_IndexId != 255; ++k)
        if (NeedsHandling(rl_List.a_SubList[k])) vl_Last = false;
      // Moved on before the request goes out, because the answer comes back through a fresh call
      // that starts from this counter.
      v_acc_FileIndexCounter = vl_Last ? 0 : static_cast<u8>(i + 1);
      const bool vl_OnSim = f.v_IndexId < UPV_NB_FILES;
      const bool vl_Absent = vl_OnSim && a_upv_StatusOfFile[f.v_IndexId].v_Activation == UPV_STATUS_NO;
      const bool vl_PhoneCopy = smm1_109GetIndexAddInConvTable(f.v_IndexId)->v_IndexId != SMM_END_INDEX;
      if (vl_OnSim && !(vl_Absent && vl_PhoneCopy)) {
        // An absent file without a phone copy is skipped, unless it is the last entry. Then it is
        // still enquired, since its answer is what closes the list.
        if (!vl_Absent || vl_Last) {
          v_acc_LastFileInList = vl_Last ? 1 : 0;
          upv1_0SimFileEnquireReq(PROCESS_ACC, f.v_IndexId, 0, nullptr);
          return true;
        }
      } else if (f.v_TypeOfFile == ACC_LINEAR) {
        // Phone-memory files need no SIM exchange, so the owner is told at once and the loop goes
        // on to the next entry.
        PhoneMemoryListInfo(l, f.v_IndexId);
      }
      // Reached for the last entry when no enquiry was sent; with no answer to come, the list has
      // to be closed here.
      if (vl_Last) {
        ListHandled(l);
        break;
      }
    }
  }
  return false;
}

// An enquiry's answer: availability recorded (by SIM access), the owner told
// of a linear fixed file, an error reported.
void ExtractFileEnqData(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = acc_Msg(pp_Object);
  // The answer is matched to the list of the latest enquiry, so only one enquiry may be
  // outstanding at a time.
  const u8 l = static_cast<u8>(v_acc_CurrentFileList);
  u8 vl_Index = 255, vl_Records = 0, vl_Length = 0;
  if (m->v_OperationType == MOBI_SAP_FILE_ENQUIRE_CNF) {
    const auto c = acc_Body<t_sap_FileEnquireCnf>(m);
    vl_Index = c.v_IndexId;
    // The reported length is limited to the buffer, so the reads below stay inside a_FileInfo.
    const u16 vl_InfoLength = c.v_LengthInfo < sizeof c.a_FileInfo ? c.v_LengthInfo : sizeof c.a_FileInfo;
    const u16 vl_Count = upv0_101GetNumberOfRecords(c.a_FileInfo, vl_InfoLength);
    // The message field is one byte, so 300 records would be reported as 255 instead of wrapping
    // to 44.
    vl_Records = static_cast<u8>(vl_Count > 255 ? 255 : vl_Count);
    // In the SIM's answer for a record file, byte 15 is the record length. Shorter answers give 0.
    vl_Length = vl_InfoLength >= 15 ? c.a_FileInfo[14] : 0;
    if (vl_Index == ACC_EF_LOCIGPRS) {
      // The file size is high byte first: 0x00, 0x0E gives 14, the one size accepted. Any other
      // size, or an answer too short to hold one, marks the file as absent.
      const u16 vl_Size = vl_InfoLength >= 4 ? static_cast<u16>(c.a_FileInfo[2] << 8 | c.a_FileInfo[3]) : 0;
      if (vl_Size != LOCIGPRS_SIZE) a_upv_StatusOfFile[ACC_EF_LOCIGPRS].v_Activation = UPV_STATUS_NO;
    }
  } else {
    const auto e = acc_Body<t_sap_MobiErr>(m);
    vl_Index = e.v_IndexId;
    const u8 vl_Cause = upv0_90DecodeSimErrorCause(m);
    // A service row (no file id) has nothing to enquire: its refusal is no
    // card error, and would drop the PC's connection.
    const bool vl_NoFile = e.v_CauseSelect == SAP_CAUSE_INVALID_REQUEST && vl_Index < UPV_NB_FILES &&
                           a_upv_StatusOfFile[vl_Index].v_FileId == 0;
    if (vl_Cause != FILE_NOT_FOUND && !vl_NoFile)
      acc2_102SendErrorToMmi(ACC_REPORT_MMI, e.v_CauseSelect, vl_Cause, e.v_Sw1, e.v_Sw2);
  }
  if (l < ACC_NB_LISTS) {
    for (const t_acc_InvPrefSubList& f : ar_acc_InvPrefList[l].a_SubList) {
      if (f.v_IndexId == 255) break;
      // Also done after an error, where count and length are still 0, so the owner learns that
      // there is nothing to read.
      if (f.v_IndexId == vl_Index && f.v_TypeOfFile == ACC_LINEAR) SendListInfo(l, vl_Index, vl_Records, vl_Length);
    }
    // An error closes the list just as a good answer does, so a missing file cannot hold up the
    // start.
    if (v_acc_LastFileInList != 0) ListHandled(l);
  }
  // By now the SIM access should have settled the file's status. If it has not, this is logged as
  // a non-blocking defence and the start goes on.
  if (vl_Index < UPV_NB_FILES && a_upv_StatusOfFile[vl_Index].v_Activation == UPV_STATUS_UNKNOWN)
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_ACTIVATION_UNKNOWN);
}

// Each service block of lists first..last not announced yet.
void AnnounceServices(u8 vp_First, u8 vp_Last) {
  for (u8 l = vp_First; l <= vp_Last; ++l) {
    const u8 s = ar_acc_InvPrefList[l].v_ServicesId;
    // Skips lists without a service, lists not finished and services already announced. Lists may
    // share a service id, and then the first complete one announces it.
    if (s == ACC_NONE || !acc_ListComplete(l) || (a_acc_ServicesReadySent >> s & 1) != 0) continue;
    a_acc_ServicesReadySent = static_cast<u16>(a_acc_ServicesReadySent | 1u << s);
    auto* pl_Ind = rtk_NewMsg<t_acc_AppiOneByte>();
    if (pl_Ind != nullptr) pl_Ind->v_Value = s;
    acc_ToMmiMsg(APPI_ACC_SERVICES_READY_IND, pl_Ind);
  }
}

// The next step among positions first..last: the first not done, or a
// later step of its process that was asked for next. Sent with a
// confirmation (true), or nothing left.
bool NextSpvInitList(u8 vp_First, u8 vp_Last) {
  for (u8 p = vp_First; p <= vp_Last; ++p) {
    if (acc_StepDone(p)) continue;
    u8 vl_Pos = p;
    // Suppose position 5 is open and its process asked for position 7: 7 is sent first, and 5 is
    // found again on a later pass.
    for (u8 q = static_cast<u8>(p + 1); q <= vp_Last; ++q) {
      if (ar_acc_SpvInitList[q].v_ProcessName == ar_acc_SpvInitList[p].v_ProcessName && !acc_StepDone(q) &&
          (a_acc_SpvPrefListTaskToDo >> q & 1) != 0) {
        vl_Pos = q;
        break;
      }
    }
    // The request is used up here. The done bit is left to the confirmation, so a second call
    // before the answer would choose among the same open steps.
    a_acc_SpvPrefListTaskToDo &= ~(u64{1} << vl_Pos);
    acc_StartStep(vl_Pos, ACC_CONFIRMATION);
    return true;
  }
  return false;
}

u8 GprsRegistrationState() {
  const u8* pl_Gprs = hfd2_30ReadBlockNameInRamImage(BLOCK_GPRS_SETTINGS);
  const u8* pl_Setup = hfd2_30ReadBlockNameInRamImage(BLOCK_SETUP);
  // Bit 0 of word 2 must be set for GPRS. A block that cannot be found reads as 0 and gives normal
  // registration.
  if ((Word(pl_Gprs, 2) & 1) == 0) return ACC_REG_NORMAL;
  // Only the low three bits count: 0x0A gives 2 and selects GPRS, while 0x0B gives 3 and stays
  // normal.
  const u32 vl_Setting = Word(pl_Setup, 5) & 7;
  return vl_Setting == 1 || vl_Setting == 2 ? ACC_REG_GPRS : ACC_REG_NORMAL;
}

// Only sends the request; the caller must return the state whose handler takes the answer.
void ReadFile(u8 vp_IndexId) {
  upv1_5SendBasicCommand(PROCESS_ACC, PROCESS_SAP, MOBI_SAP_BINARY_READ_REQ, vp_IndexId);
}

// Before a service file's read: the availability of the files it decides.
void FillSstRequest(u8 vp_Entry) {
  // Kept so that acc1_22SstFileUpdated knows which service file the answer belongs to.
  s_acc_IntValues.v_SstInfoIdx = vp_Entry & 3;
  const u8* pl_Files = a_acc_SstFileInfo[vp_Entry].a_SstFileList;
  // Taken before the read, because the answer rewrites these statuses and the handler compares old
  // with new to find what changed.
  for (u8 i = 0; i < ACC_NB_SST_FILES && pl_Files[i] != 255; ++i)
    a_SstBefore[i] = static_cast<u8>(a_upv_StatusOfFile[pl_Files[i]].v_Activation);
  ReadFile(a_acc_SstFileInfo[vp_Entry].v_SstFileIndex);
}

// Every list that names the file becomes incomplete and its step not done.
void RestartFile(u8 vp_IndexId, bool vp_Step) {
  for (u8 l = 0; l < ACC_NB_LISTS; ++l)
    for (const t_acc_InvPrefSubList& f : ar_acc_InvPrefList[l].a_SubList) {
      if (f.v_IndexId == 255) break;
      if (f.v_IndexId != vp_IndexId) continue;
      acc_SetListComplete(l, false);
      // Clearing the complete bit is not enough for this list: EnquiryDone would still skip it
      // while the flag is set.
      if (l == ACC_LIST_IMSI) v_acc_ImsiLociFlag = 0;
      // The bound skips entries with no step and keeps the shift within the 64-bit mask.
      if (vp_Step && f.v_InitIdxId < ACC_NB_STEPS) acc_SetStepDone(f.v_InitIdxId, false);
    }
}

const t_OperationDescriptor* ImsiLociStatus();

}  // namespace

// Shared with the refresh.
void acc1_130RestartFile(u8 vp_IndexId, bool vp_Step) { RestartFile(vp_IndexId, vp_Step); }

// ---------------------------------------------------------------- card in, CHV1

const t_OperationDescriptor* acc1_6EccFileStatus() {
  auto* pl_Ind = rtk_NewMsg<t_acc_AppiSimCardInd>();
  if (pl_Ind != nullptr) pl_Ind->v_StartupCause = v_acc_StartupCause, pl_Ind->v_Info = ACC_IMEI_VALID;
  acc_ToMmiMsg(APPI_ACC_SIM_CARD_IN_IND, pl_Ind);
  // These three are marked done as they are sent, so the automaton's later search for open steps
  // passes over them.
  acc_StartStep(ACC_STEP_FIELDLEV, ACC_NO_CONFIRMATION);
  acc_StartStep(ACC_STEP_LP, ACC_NO_CONFIRMATION);
  acc_StartStep(ACC_STEP_ECC, ACC_NO_CONFIRMATION);
  t_acc_PinStatusReq sl_Req{};
  // The order matters: the answer is read by position, CHV1 in slot 0 and its unblocking code in
  // slot 1.
  sl_Req.v_NbPin = 2;
  sl_Req.a_PinIdList[0] = ACC_CHV1;
  sl_Req.a_PinIdList[1] = ACC_UNBLOCK_CHV1;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_SPE), SPV_SEC_PIN_STATUS_REQ, sl_Req);
  return ar_acc_Chv1StatusVerification;
}

// Forgets what was known of the previous card, then enquires lists 0 and 1 ahead of CHV1. Their
// answers go to acc1_7EccEnqAnswer; if nothing needs asking, the CHV1 status is requested
// directly.
const t_OperationDescriptor* acc1_4SimCardIn() {
  v_acc_SimCardType = ACC_SIM_STARTING;
  // 255 means not read yet. It also counts as 2 or more in acc1_102SimPhaseAutoma, so a card of
  // phase below 2 gets its CHV2 status cleared on the first read.
  v_upv_SimPhase = 255;
  v_ProfileRetried = false;
  acc_SetStepDone(ACC_STEP_STK, false);
  // Both processes get 0 for now; the real card type follows once the IMSI has been read.
  acc_SendByte(PROCESS_SPE, SPV_SEC_SIM_CONFIG_IND, 0);
  acc_SendByte(PROCESS_SPC, SPV_SEC_SIM_CONFIG_IND, 0);
  s_upv_SimAccessRights.v_SimAccess = UPV_SIM_ACCESS_NORMAL;
  v_EnqFirst = 0;
  v_EnqLast = 1;
  if (SendFileStatus(0, 1)) return ar_acc_EmergencyCodes;
  return acc1_6EccFileStatus();
}

const t_OperationDescriptor* acc1_4SemSimCardIn(t_RtkObject*) { return acc1_4SimCardIn(); }

// Every way past CHV1 ends here: disabled, already verified, reconfigured after a restart, or
// entered by the user.
const t_OperationDescriptor* acc1_17Chv1Verified() {
  if (!s_upv_SimAccessRights.v_Chv1Status) acc2_20SetChv1(true);
  // Remembered so that ImsiLociStatus can notice a later change and tell the directory process.
  s_acc_IntValues.v_FdnMode = upv1_11FdnRestrictedMode() ? 1 : 0;
  return acc1_101Automa();
}

namespace {
void PinStatusToMmi() {
  auto* pl_Ind = rtk_NewMsg<t_acc_PinStatusCnf>();
  if (pl_Ind == nullptr) return;
  // Copies only what follows the header, so the new message keeps the header its allocation gave
  // it.
  std::memcpy(reinterpret_cast<u8*>(pl_Ind) + sizeof(t_upv_AppiMsgHeader),
              reinterpret_cast<const u8*>(&s_acc_PinStatus) + sizeof(t_upv_AppiMsgHeader),
              sizeof s_acc_PinStatus - sizeof(t_upv_AppiMsgHeader));
  acc_ToMmiMsg(APPI_ACC_PIN_STATUS_IND, pl_Ind);
}

const t_OperationDescriptor* WaitOrBlock() {
  PinStatusToMmi();
  // Limited registration is requested while the code is awaited.
  acc1_111NetworkOperations(ACC_REG_LIMITED);
  // Slot 1 is the unblocking code. Once that is blocked, CHV1 can no longer be recovered, so there
  // is nothing to wait for.
  return s_acc_PinStatus.a_PinList[1].v_PinStatus == ACC_PIN_BLOCKED ? ar_acc_Blocked : ar_acc_WaitChv1Verification;
}
}  // namespace

const t_OperationDescriptor* acc1_12Chv1Status(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = acc_Msg(pp_Object);
  // Stored because the reconfiguration handlers and WaitOrBlock run on later messages and still
  // need it.
  s_acc_PinStatus = acc_Body<t_acc_PinStatusCnf>(m);
  const u8 vl_Chv1 = s_acc_PinStatus.a_PinList[0].v_PinStatus;
  if (vl_Chv1 == ACC_PIN_DISABLED || vl_Chv1 == ACC_PIN_NOT_SUPPORTED || s_upv_SimAccessRights.v_Chv1Status) {
    PinStatusToMmi();
    return acc1_17Chv1Verified();
  }
  // After a restart the user is not asked straight away: PROCESS_SPE is asked to reconfigure
  // first, and an error from it falls back to the normal entry.
  if (vl_Chv1 == ACC_PIN_ENABLED && (v_acc_StartupCause & ACC_CAUSE_RESTART) != 0) {
    acc_SendEmpty(PROCESS_SPE, SPV_SEC_RECONFIGURATION_REQ);
    return ar_acc_ReconfigurationStatus;
  }
  return WaitOrBlock();
}

const t_OperationDescriptor* acc1_13ReconfigurationCnf(t_RtkObject*) {
  // Both slots get the unblocking code's status with the top bit added, so 0x03 would become 0x83.
  // It is worked out first because slot 1 is then overwritten.
  const u8 vl_Status = static_cast<u8>(s_acc_PinStatus.a_PinList[1].v_PinStatus | 0x80);
  s_acc_PinStatus.a_PinList[0].v_PinStatus = vl_Status;
  s_acc_PinStatus.a_PinList[1].v_PinStatus = vl_Status;
  PinStatusToMmi();
  return acc1_17Chv1Verified();
}

const t_OperationDescriptor* acc1_14ReconfigurationErr(t_RtkObject*) { return WaitOrBlock(); }

const t_OperationDescriptor* acc1_16Chv1VerifyInd(t_RtkObject*) { return acc1_17Chv1Verified(); }

// ---------------------------------------------------------------- enquiry answers

const t_OperationDescriptor* acc1_7EccEnqAnswer(t_RtkObject* pp_Object) {
  // Has to come before the next enquiry, which depends on the file status and on the list being
  // closed here.
  ExtractFileEnqData(pp_Object);
  if (SendFileStatus(0, 1)) return ar_acc_EmergencyCodes;
  return acc1_6EccFileStatus();
}

const t_OperationDescriptor* acc1_121EnqAnswer(t_RtkObject* pp_Object) {
  ExtractFileEnqData(pp_Object);
  return acc1_101Automa();
}

// ---------------------------------------------------------------- EF Phase

namespace {
const t_OperationDescriptor* PhaseDone() {
  acc_SetListComplete(ACC_LIST_PHASE, true);
  return acc1_101Automa();
}
}  // namespace

const t_OperationDescriptor* acc1_102SimPhaseAutoma(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = acc_Msg(pp_Object);
  // Stays 0 when the read fails or returns no data, and the card is then treated as having no
  // toolkit.
  u8 vl_Phase = 0;
  if (m->v_OperationType == MOBI_SAP_BINARY_READ_CNF) {
    const auto c = acc_Body<t_sap_BinaryReadCnf>(m);
    if (c.v_LengthData >= 1) vl_Phase = c.a_BinaryData[0];
  }
  if (vl_Phase < 2 && v_upv_SimPhase >= 2) acc2_21SetChv2(false);
  v_upv_SimPhase = vl_Phase;
  acc_SendByte(PROCESS_SPE, SPV_SEC_SIM_PHASE_IND, vl_Phase);
  tipc_20_SetSlaveImsiWriteFalse();
  // The terminal profile goes only to cards of phase 3 or more; for the others the phase list is
  // finished here.
  if (vl_Phase < 3) return PhaseDone();
  t_sap_TerminalProfileReq sl_Req{};
  sl_Req.v_Length = sizeof sl_Req.a_TerminalProfile;
  std::memcpy(sl_Req.a_TerminalProfile, s_stk_Profile.a_Profile, sizeof sl_Req.a_TerminalProfile);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_SAP), MOBI_SAP_TERMINAL_PROFILE_REQ, sl_Req);
  return ar_acc_SimPhase;
}

const t_OperationDescriptor* acc1_103TerminalProfileCnf(t_RtkObject*) {
  // Sent once the card has accepted the profile. The phase list stays open until this update is
  // answered, well or badly.
  upv1_2SimBinaryUpdReq(PROCESS_ACC, PROCESS_SAP, MOBI_SAP_BINARY_UPDATE_REQ, ACC_EF_TERMINAL_SUPPORT,
                        TERMINAL_SUPPORT_LENGTH, ka_TerminalSupport, TERMINAL_SUPPORT_LENGTH);
  return ar_acc_SimPhase;
}

const t_OperationDescriptor* acc1_104TerminalProfileErr(t_RtkObject* pp_Object) {
  // The first refusal with this cause resets the card for another try. A further one, or any other
  // cause, goes on without the toolkit.
  if (acc_Body<t_sap_MobiErr>(acc_Msg(pp_Object)).v_CauseSelect == SAP_CAUSE_TERMINAL_PROFILE && !v_ProfileRetried) {
    v_ProfileRetried = true;
    v_acc_TermProfReset = 1;
    acc_SendByte(PROCESS_SAP, MOBI_SAP_ACTIVATE_CARD_REQ, 0);
    return ar_acc_SimToolkit;
  }
  // The card is handled as phase 2 from here, and the toolkit step is marked done so that it is
  // not started.
  v_upv_SimPhase = 2;
  acc_SetStepDone(ACC_STEP_STK, true);
  return PhaseDone();
}

const t_OperationDescriptor* acc1_105TerminalSupportAnswer(t_RtkObject* pp_Object) {
  const u8 vl_Value =
      acc_Msg(pp_Object)->v_OperationType == MOBI_SAP_BINARY_UPDATE_CNF ? UPV_STATUS_YES : UPV_STATUS_NO;
  // The outcome of the update sets both rows alike, so a failed write makes both unavailable.
  a_upv_StatusOfFile[ACC_EF_TERMINAL_SUPPORT].v_Activation = vl_Value;
  a_upv_StatusOfFile[ACC_ROW_STK_69].v_Activation = vl_Value;
  return PhaseDone();
}

// ---------------------------------------------------------------- EF AD

namespace {
// A SIM error on a file the start-up cannot do without.
const t_OperationDescriptor* SimErrorBlocks(const t_MsgHeader* pp_Msg) {
  const auto e = acc_Body<t_sap_MobiErr>(pp_Msg);
  return acc2_103BlockingError(e.v_CauseSelect, upv0_90DecodeSimErrorCause(pp_Msg), e.v_Sw1, e.v_Sw2);
}
}  // namespace

const t_OperationDescriptor* acc1_20AdministrativeData(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = acc_Msg(pp_Object);
  if (m->v_OperationType != MOBI_SAP_BINARY_READ_CNF) {
    return SimErrorBlocks(m);
  }
  const auto c = acc_Body<t_sap_BinaryReadCnf>(m);
  // An empty file reads as mode 0, which is a normal card; a failed read has already blocked the
  // start above.
  const u8 vl_Mode = c.v_LengthData >= 1 ? c.a_BinaryData[0] : 0;
  switch (vl_Mode) {
    case 0:
    case 1:
    case 255: v_acc_SimCardType = ACC_SIM_NORMAL; break;
    case ACC_SIM_CELL_TEST: v_acc_SimCardType = ACC_SIM_CELL_TEST; break;
    default: {
      const u16 vl_Length = c.v_LengthData < sizeof c.a_BinaryData ? c.v_LengthData : sizeof c.a_BinaryData;
      const u8 vl_Type = mat73_05StartAutotestMode(68, c.a_BinaryData, vl_Length);
      // Result 0x33 becomes a type-approval card only with mode 0x80 or 0x81. In other modes 0x33
      // itself is stored, as is any other result.
      v_acc_SimCardType = vl_Type == 0x33 && (vl_Mode == 0x80 || vl_Mode == 0x81) ? u8{ACC_SIM_TYPE_APPROVAL} : vl_Type;
      break;
    }
  }
  acc_SetListComplete(ACC_LIST_AD, true);
  return acc1_101Automa();
}

// ---------------------------------------------------------------- EF SST and CPHS

const t_OperationDescriptor* acc1_22SstFileUpdated(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = acc_Msg(pp_Object);
  const u8 vl_Entry = s_acc_IntValues.v_SstInfoIdx & 1;
  const t_acc_SstFileInfo& rl_Info = a_acc_SstFileInfo[vl_Entry];
  if (m->v_OperationType == MOBI_SAP_BINARY_READ_CNF) {
    const auto c = acc_Body<t_sap_BinaryReadCnf>(m);
    const u16 vl_Length = c.v_LengthData < sizeof c.a_BinaryData ? c.v_LengthData : sizeof c.a_BinaryData;
    upv1_6SmcSvcSetup(rl_Info.v_SstFileIndex, c.a_BinaryData, vl_Length);
  } else {
    const auto e = acc_Body<t_sap_MobiErr>(m);
    const u8 vl_Cause = upv0_90DecodeSimErrorCause(m);
    if (vl_Cause != FILE_NOT_FOUND) acc2_102SendErrorToMmi(ACC_REPORT_MMI, e.v_CauseSelect, vl_Cause, e.v_Sw1, e.v_Sw2);
    // A failed read still runs the set-up, with no data, so the loop below can see which files
    // changed.
    upv1_6SmcSvcSetup(rl_Info.v_SstFileIndex, nullptr, 0);
  }
  for (u8 i = 0; i < ACC_NB_SST_FILES && rl_Info.a_SstFileList[i] != 255; ++i) {
    const u8 f = rl_Info.a_SstFileList[i];
    // Only files whose availability changed are reopened, together with their steps, so unaffected
    // work is not repeated.
    if (a_upv_StatusOfFile[f].v_Activation != a_SstBefore[i]) RestartFile(f, true);
  }
  // After the loop on purpose: had a restart cleared this list's bit, the same service file would
  // be read again.
  acc_SetListComplete(rl_Info.v_InvListIdx, true);
  acc_StartStep(ACC_STEP_CHV1, ACC_NO_CONFIRMATION);
  return acc1_101Automa();
}

// ---------------------------------------------------------------- IMSI and LOCI

namespace {

bool Accessible(u8 vp_IndexId) {
  return upv_AccessGranted(upv1_9TestSimAccessFile(static_cast<u16>(UPV_SIM_ONLY | vp_IndexId), nullptr));
}

const t_OperationDescriptor* ImsiLociStatus() {
  // A change of restricted mode is passed on only once the ADN step is done. Until then the old
  // mode is kept, so the change is still noticed later.
  if (upv1_11FdnRestrictedMode() != (s_acc_IntValues.v_FdnMode != 0) && acc_StepDone(ACC_STEP_ADN)) {
    s_acc_IntValues.v_FdnMode = upv1_11FdnRestrictedMode() ? 1 : 0;
    acc_SendEmpty(PROCESS_SPD, SPV_DIR_RESTRICT_MODE_CHG_IND);
  }
  if (Accessible(UPV_EF_IMSI) && Accessible(ACC_EF_LOCI)) {
    ReadFile(UPV_EF_IMSI);
    return ar_acc_ImsiReading;
  }
  // The flag works in reverse: UPV_STATUS_NO is the invalidated state. Both files must be in it
  // before rehabilitation is tried.
  const bool vl_Invalidated = a_upv_StatusOfFile[UPV_EF_IMSI].v_Invalidation == UPV_STATUS_NO &&
                              a_upv_StatusOfFile[ACC_EF_LOCI].v_Invalidation == UPV_STATUS_NO;
  if (vl_Invalidated && (upv1_11FdnRestrictedMode() || (s_stk_Profile.a_Profile[1] & 0x02) != 0)) {
    v_ImsiRehabilitated = false;
    upv1_5SendBasicCommand(PROCESS_ACC, PROCESS_SAP, MOBI_SAP_FILE_REHABILITATE_REQ, UPV_EF_IMSI);
    return ar_acc_RehabilitateRpFiles;
  }
  // Neither readable nor open to rehabilitation, the two files stop the start with cause 0x80.
  return acc2_103BlockingError(ACC_CAUSE_SELECT_STARTUP, 0x80, 0, 0);
}

}  // namespace

const t_OperationDescriptor* acc1_28RehabilitateCnf(t_RtkObject*) {
  // The same handler serves both confirmations: the first leads on to EF LOCI, the second to
  // reading the IMSI.
  if (!v_ImsiRehabilitated) {
    v_ImsiRehabilitated = true;
    upv1_5SendBasicCommand(PROCESS_ACC, PROCESS_SAP, MOBI_SAP_FILE_REHABILITATE_REQ, ACC_EF_LOCI);
    return ar_acc_RehabilitateRpFiles;
  }
  ReadFile(UPV_EF_IMSI);
  return ar_acc_ImsiReading;
}

const t_OperationDescriptor* acc1_29RehabilitateErr(t_RtkObject* pp_Object) {
  return SimErrorBlocks(acc_Msg(pp_Object));
}

namespace {

// The stored block differs from these bytes.
bool Differs(u16 vp_Block, const u8* pp_Data, u8 vp_Length) {
  const u8* pl_Stored = hfd2_30ReadBlockNameInRamImage(vp_Block);
  // A block that cannot be found counts as different, so the IMSI is then saved as new.
  return pl_Stored == nullptr || std::memcmp(pl_Stored, pp_Data, vp_Length) != 0;
}

void ResetBlockToDefault(u16 vp_Block) {
  // The high byte of the block name is the section: 0x1605 belongs to section 0x16. Sections out
  // of range or without defaults are left as they are.
  const u8 vl_Section = static_cast<u8>(vp_Block >> 8);
  if (vl_Section >= HEE_NB_SECTIONS) return;
  const u8* pl_Default = v_hee_SectionInformation[vl_Section].p_DefaultSectionAddress;
  if (pl_Default != nullptr) hfd2_31SaveBlockNameInRamImage(vp_Block, pl_Default + hfd2_29BlockNameOffset(vp_Block));
}

}  // namespace

const t_OperationDescriptor* acc1_30ImsiReading(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = acc_Msg(pp_Object);
  if (m->v_OperationType != MOBI_SAP_BINARY_READ_CNF) {
    return SimErrorBlocks(m);
  }
  acc_SetListComplete(ACC_LIST_IMSI, true);
  // The complete bit now speaks for this list, and clearing the flag lets a later restart enquire
  // its files again.
  v_acc_ImsiLociFlag = 0;
  const auto c = acc_Body<t_sap_BinaryReadCnf>(m);
  u8 al_Imsi[IMSI_BYTES];
  // A short read leaves the rest at FF, so the comparison and the save work on defined bytes.
  std::memset(al_Imsi, 0xFF, sizeof al_Imsi);
  const u16 vl_DataLength = c.v_LengthData;
  std::memcpy(al_Imsi, c.a_BinaryData, vl_DataLength < IMSI_BYTES ? vl_DataLength : u16{IMSI_BYTES});
  bool vl_Zero = true, vl_Ones = true;
  for (u16 i = 0; i < vl_DataLength && i < IMSI_BYTES; ++i) {
    vl_Zero = vl_Zero && al_Imsi[i] == 0;
    vl_Ones = vl_Ones && al_Imsi[i] == 0xFF;
  }
  u16 vl_Length = vl_DataLength;
  // An empty answer is left out because both tests are true when no byte is checked. It keeps
  // length 0 and is refused below.
  if (vl_DataLength != 0 && (vl_Zero || vl_Ones)) {
    std::memcpy(al_Imsi, ka_TestImsi, IMSI_BYTES);
    vl_Length = IMSI_BYTES;
  }
  // Only the length byte is missing here, not the digits, so the full length of 8 is assumed.
  if (al_Imsi[0] == 0xFF) al_Imsi[0] = 8;
  // Needs 4 to 9 bytes read and a length byte of 3 to 8. A 9-byte file starting with 8 passes; one
  // starting with 2 blocks with cause 0x81.
  if (vl_Length < 4 || vl_Length > IMSI_BYTES || al_Imsi[0] < 3 || al_Imsi[0] > 8)
    return acc2_103BlockingError(ACC_CAUSE_SELECT_STARTUP, 0x81, 0, 0);
  bool vl_New = false;
  if (Differs(BLOCK_IMSI_WITH_LENGTH, al_Imsi, 1) || Differs(BLOCK_IMSI, al_Imsi + 1, IMSI_BYTES - 1)) {
    hfd2_31SaveBlockNameInRamImage(BLOCK_IMSI_WITH_LENGTH, al_Imsi);
    hfd2_31SaveBlockNameInRamImage(BLOCK_IMSI, al_Imsi + 1);
    // The GPRS location and key belong to the previous subscriber, so they go back to defaults
    // along with the new IMSI.
    ResetBlockToDefault(BLOCK_LOCI_GPRS);
    ResetBlockToDefault(BLOCK_KC_GPRS);
    vl_New = true;
  }
  tipc_04GetSlaveImsiMccMnc();
  tipc_19Set_SlaveIMSI_Read(1);
  s_upv_SpvState.v_ImsiValid = true;
  // While the flag is set, a further IMSI change is saved but not announced again.
  if (vl_New && !s_acc_IntValues.v_NewSimCard) {
    s_acc_IntValues.v_NewSimCard = 1;
    s_upv_SpvState.v_NewSimCard = true;
    acc_ToMmiEmpty(APPI_ACC_NEW_SIM_CARD_IN_IND);
    acc_SendEmpty(PROCESS_SPD, SPV_NEW_SIM_CARD_IN_IND);
    acc_SendEmpty(PROCESS_SMM, SPV_NEW_SIM_CARD_IN_IND);
  }
  auto* pl_Config = rtk_NewMsg<t_acc_AppiOneByte>();
  if (pl_Config != nullptr) pl_Config->v_Value = v_acc_SimCardType;
  acc_ToMmiMsg(APPI_ACC_SIM_CONFIG_IND, pl_Config);
  acc_SendByte(PROCESS_SPE, SPV_SEC_SIM_CONFIG_IND, v_acc_SimCardType);
  acc_SendByte(PROCESS_SPC, SPV_SEC_SIM_CONFIG_IND, v_acc_SimCardType);
  // These card types go no further: the steps and the registration are not started for them.
  if (v_acc_SimCardType == ACC_SIM_FT_253 || v_acc_SimCardType == ACC_SIM_FT_249 ||
      v_acc_SimCardType == ACC_SIM_FT_251)
    return ar_acc_Blocked;
  return acc1_101Automa();
}

// ---------------------------------------------------------------- steps

const t_OperationDescriptor* acc1_114InitSpv(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = acc_Msg(pp_Object);
  u8 vl_InitId, vl_Next;
  if (m->v_OperationType == SPV_START_INIT_CNF) {
    const auto c = acc_Body<t_acc_SpvStartInitCnf>(m);
    vl_InitId = c.v_InitId;
    vl_Next = c.v_NextInitId;
  } else {
    const auto e = acc_Body<t_acc_SpvStartInitErr>(m);
    vl_InitId = e.v_InitId;
    vl_Next = e.v_NextInitId;
    // A file the SIM does not have is an expected result, so it does not replace the recorded
    // cause.
    if (!(e.v_CauseSelect == ACC_CAUSE_SELECT_SIM && e.v_Cause == FILE_NOT_FOUND)) {
      v_acc_CauseSelect = e.v_CauseSelect;
      v_acc_Cause = e.v_Cause;
    }
  }
  const u8 vl_Process = rtk_IdentityProcess(m->s_Transmitter);
  for (u8 p = 0; p < ACC_NB_STEPS; ++p) {
    const t_acc_SpvInit& s = ar_acc_SpvInitList[p];
    // Init ids are matched within the sender's process only, so two processes may use the same id.
    if (s.v_ProcessName != vl_Process) continue;
    // Set for an error as well as a confirmation; otherwise a failing step would be sent again on
    // every pass.
    if (s.v_InitId == vl_InitId) acc_SetStepDone(p, true);
    if (vl_Next != ACC_NO_NEXT_INIT && s.v_InitId == vl_Next) a_acc_SpvPrefListTaskToDo |= u64{1} << p;
  }
  return acc1_101Automa();
}

const t_OperationDescriptor* acc1_115RegistrationStartInd(t_RtkObject*) { return acc1_101Automa(); }

// ---------------------------------------------------------------- the automaton

const t_OperationDescriptor* acc1_101Automa() {
  // Phase comes first because the toolkit exchange depends on it. This branch and those below send
  // a request and leave; the answer brings control back to the top.
  if (!acc_ListComplete(ACC_LIST_PHASE)) {
    ReadFile(ACC_EF_PHASE);
    return ar_acc_SimPhase;
  }
  if (!acc_ListComplete(ACC_LIST_AD)) {
    ReadFile(UPV_EF_AD);
    return ar_acc_AdministrativeData;
  }
  // The service files are read before the other lists because they decide which files are
  // available to enquire.
  for (u8 e = 0; e < 2; ++e) {
    if (acc_ListComplete(a_acc_SstFileInfo[e].v_InvListIdx)) continue;
    FillSstRequest(e);
    return ar_acc_SstFileStatus;
  }
  if (SendFileStatus(6, 13)) return ar_acc_ImsiLociStatus;
  // The enquiries above set only the flag for this list, so its bit is still clear and the IMSI
  // gets read here.
  if (!acc_ListComplete(ACC_LIST_IMSI)) return ImsiLociStatus();
  AnnounceServices(6, 13);
  // Steps 5 to 11 run before registration; the remaining ones wait for the full pass below.
  if (NextSpvInitList(5, 11)) return ar_acc_ImsiLociStatus;
  if (SendFileStatus(ACC_LIST_CHV1, ACC_LIST_CHV1)) return ar_acc_InitSpvSec;
  AnnounceServices(ACC_LIST_CHV1, ACC_LIST_CHV1);
  // The first pass leaves here after sending the order. The next finds the state unchanged, gets 0
  // and carries on.
  if (NetworkOrder(GprsRegistrationState()) != 0) return ar_acc_InitSpv;
  // The full range picks up lists not covered above. Finished ones cost nothing, since they are
  // skipped by their bits.
  if (SendFileStatus(0, ACC_NB_LISTS - 1)) return ar_acc_InitSpv;
  AnnounceServices(0, ACC_NB_LISTS - 1);
  if (NextSpvInitList(0, ACC_NB_STEPS - 1)) return ar_acc_InitSpv;
  // Reached only when no list, step or order is left. A pending refresh is ended before the MMI is
  // told that start-up is complete.
  acc5_100EndRefreshCommand();
  acc_ToMmiEmpty(APPI_ACC_SPV_INIT_INFO_IND);
  return ar_acc_Idle;
}

// ---------------------------------------------------------------- the process

void acc1_100InitInstance() {
  upv0_4CreateInstance(PROCESS_ACC);
  acc4_201RestartProcess();
  // Left open here; acc1_1StartupCause starts this step and marks it done when the start cause
  // arrives.
  acc_SetStepDone(ACC_STEP_NET_DATA, false);
}
