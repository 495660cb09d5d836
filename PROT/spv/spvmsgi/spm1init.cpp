// SMS supervisor: the SIM start-up steps (EF SMSS, SMS, SMSR, SMSP, VMWI)
// and the file list that precedes them.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "sms.h"
#include "spm0int.h"

namespace {

// The low byte is left at zero so that the operation type of the message can be OR-ed into it when
// a list entry is unknown.
enum : u32 { GD_LIST_INFO = 0x63010100 };
enum : u8 { RECORD_IMAGE_MAX = 255 };

// The step request kept in the reception context, as a header for ACC's answers.
t_MsgHeader Requester() {
  // Fills in the transmitter alone, from the stored request, so BeginStep must have run before the
  // header is built; the rest stays zero.
  t_MsgHeader h{};
  h.s_Transmitter = rtk_MakeIdentity(s_spm_RecepContext.v_ProcessInst, s_spm_RecepContext.v_ProcessName);
  return h;
}
u8 Confirmation() { return g_spm.v_StartInitCnfAsked ? ACC_CONFIRMATION : ACC_NO_CONFIRMATION; }

// Sends nothing when the requester asked for no confirmation. Otherwise the error goes straight to
// the process that asked for the step, with no next step named.
void StepErr(u8 vp_CauseSelect, u8 vp_Cause, u8 vp_InitId) {
  if (!g_spm.v_StartInitCnfAsked) return;
  t_acc_SpvStartInitErr e{};
  e.v_CauseSelect = vp_CauseSelect;
  e.v_Cause = vp_Cause;
  e.v_InitId = vp_InitId;
  e.v_NextInitId = ACC_NO_NEXT_INIT;
  const t_MsgHeader h = Requester();
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPM), h.s_Transmitter, SPV_START_INIT_ERR, e);
}

// The default branch stands for EF VMWI, so an index without its own case would be reported as the
// VMWI step. StepOf has the same default, and the two must stay in line.
u8 InitIdOf(u8 vp_IndexId) {
  switch (vp_IndexId) {
    case SPM_EF_SMS: return SPM_INIT_SMS;
    case SPM_EF_SMSR: return SPM_INIT_SMSR;
    case SPM_EF_SMSP: return SPM_INIT_SMSP;
    case SPM_EF_SMSS: return SPM_INIT_SMSS;
    default: return SPM_INIT_VMWI;
  }
}

// Returns a pointer into g_spm.s_Init, so callers can both read and set the step's state through
// it.
u8* StepOf(u8 vp_IndexId) {
  t_spm_InitStatus& s = g_spm.s_Init;
  switch (vp_IndexId) {
    case SPM_EF_SMS: return &s.v_InitSms;
    case SPM_EF_SMSR: return &s.v_InitSmsr;
    case SPM_EF_SMSP: return &s.v_InitSmsp;
    case SPM_EF_SMSS: return &s.v_InitSmss;
    default: return &s.v_InitVmwi;
  }
}

// A step begins: the request in the reception context, its confirmation wish.
void BeginStep(t_RtkObject* pp_Object, u8 vp_Action) {
  // The context is stored first because Requester later takes the address for the answer from it.
  // A parameter other than ACC_NO_CONFIRMATION counts as a wish for an answer.
  spm2_51InitializeRecepContext(pp_Object);
  g_spm.v_StartInitCnfAsked = spm_Appi(pp_Object, 1) != ACC_NO_CONFIRMATION;
  spm_StartAction(vp_Action);
}

// The record data of a record-read answer, cut to what the message holds.
struct t_Record {
  u8 v_Record;
  u16 v_Length;
  const u8* p_Data;
};
t_Record RecordOf(const t_MsgHeader* m) {
  const u8* d = nullptr;
  const u16 n = spm_RecordData(m, &d);
  // The record number is read only if the message reaches that far; a shorter one gives 0.
  const u8 vl_Record = m->v_Length > offsetof(t_sap_RecordReadCnf, v_RecordNumber)
                           ? reinterpret_cast<const u8*>(m)[offsetof(t_sap_RecordReadCnf, v_RecordNumber)]
                           : u8{0};
  return {vl_Record, n, d};
}

// A binary-read answer's data, cut to what the message holds.
u16 BinaryOf(const t_MsgHeader* m, const u8** pp_Data) {
  // The length is the smaller of what the answer announces and what follows the data offset: 5
  // bytes announced with 2 held gives 2. The returned pointer goes into the message itself, so it
  // must be used while the message exists.
  const auto c = upv_Body<t_sap_BinaryReadCnf>(m);
  const u16 vl_Held = m->v_Length > offsetof(t_sap_BinaryReadCnf, a_BinaryData)
                          ? static_cast<u16>(m->v_Length - offsetof(t_sap_BinaryReadCnf, a_BinaryData))
                          : u16{0};
  *pp_Data = reinterpret_cast<const u8*>(m) + offsetof(t_sap_BinaryReadCnf, a_BinaryData);
  return std::min<u16>(c.v_LengthData, vl_Held);
}

bool ReadRecord(u8 vp_IndexId, u8 vp_Record) {
  return upv1_17SimAllowedRecordReadReq(PROCESS_SPM, vp_IndexId, vp_Record);
}

// The next record of EF SMS or SMSR, or the end of the step.
const t_OperationDescriptor* spm2_123ReadAgainSmsSmsrOrStop(u8 vp_IndexId) {
  const u8 vl_Last = vp_IndexId == SPM_EF_SMS ? g_spm.v_NbSmsRecords : g_spm.v_NbSmsrRecords;
  // With a known count of used records, v_NbRecordToInit falls as used ones are found and ends the
  // scan early: with used records 1, 2 and 5 out of 10, it stops after record 5. Without the
  // count, the scan runs to vl_Last.
  if (g_spm.v_NbRecordToInit == 0 || g_spm.v_CurrentRecordToInit >= vl_Last) {
    if (vp_IndexId == SPM_EF_SMS) {
      spm3_11RecountStatus();
      spm2_69UpdateSpecialInfo();
    } else {
      // The current record is numbered from 1 and the table from 0, so this starts at the first
      // record not read: after stopping at record 4, index 4 (record 5) is the first one cleared.
      for (u16 r = g_spm.v_CurrentRecordToInit; r < SPM_NB_SMS; ++r) a_spm_StatusReportImage[r] = 0;
    }
    return spm2_121EndInit(SPM_STEP_DONE, vp_IndexId);
  }
  // The counter starts at 0, so the first read is for record 1.
  ++g_spm.v_CurrentRecordToInit;
  if (!ReadRecord(vp_IndexId, g_spm.v_CurrentRecordToInit)) return spm2_121EndInit(SPM_STEP_FAILED, vp_IndexId);
  return nullptr;
}

// Reads records one by one (the count of used records is unknown) or asks
// SIM access to count the free ones.
const t_OperationDescriptor* spm2_122InitSmsSmsr(u8 vp_IndexId) {
  // Old images and counts are dropped before the access test, so a refused file leaves nothing
  // stale behind.
  spm2_81FreeInfoOnSimFiles(vp_IndexId);
  const bool vl_Sms = vp_IndexId == SPM_EF_SMS;
  const u8 vl_Code = upv1_13TestAllAccessFiles(vp_IndexId);
  // A refused access ends the step as done, not failed, so the requester gets a normal end of
  // step. For SMSR, the file is also noted as absent.
  if (vl_Code == UPV_ACCESS_REFUSED) {
    if (!vl_Sms) g_spm.v_StatusReport = SPM_SMSR_ABSENT;
    return spm2_121EndInit(SPM_STEP_DONE, vp_IndexId);
  }
  if (!vl_Sms) g_spm.v_StatusReport = SPM_SMSR_USABLE;
  // Codes that are neither a refusal nor a grant make the step fail, and the requester gets an
  // error if it asked for a confirmation.
  if (!upv_AccessGranted(vl_Code)) return spm2_121EndInit(SPM_STEP_FAILED, vp_IndexId);
  *StepOf(vp_IndexId) = SPM_STEP_RUNNING;
  g_spm.v_CurrentRecordToInit = 0;
  g_spm.v_NbFileEnquireCnfReceived = 0;
  // Set by spm1_01ListInfoInd when the file holds more records than are handled here. A free count
  // over the whole file could not then be subtracted from the capped record count.
  const bool vl_OneByOne = vl_Sms ? g_spm.v_SapDoNotManageNbMaxSms : g_spm.v_SapDoNotManageNbMaxSmsr;
  if (vl_OneByOne) {
    g_spm.v_NbRecordToInit = vl_Sms ? g_spm.v_NbSmsRecords : g_spm.v_NbSmsrRecords;
    const t_OperationDescriptor* pl_Next = spm2_123ReadAgainSmsSmsrOrStop(vp_IndexId);
    // A null result means the first read was sent, so the state that waits for its answer is
    // chosen here; otherwise the step is already over.
    return pl_Next != nullptr ? pl_Next : vl_Sms ? a_spm_InitSms : a_spm_InitSmsr;
  }
  // EF SMS is searched for both first-byte values that spm1_09SimRecordReadCnfInitSms takes as
  // unused, 0x00 and 0xFF. This gives two answers to wait for; SMSR has one.
  const u8 vl_Free = 0x00, vl_Empty = 0xFF;
  upv1_0SimFileEnquireReq(PROCESS_SPM, vp_IndexId, 1, &vl_Free);
  if (vl_Sms) upv1_0SimFileEnquireReq(PROCESS_SPM, vp_IndexId, 1, &vl_Empty);
  return a_spm_PreInitSmsSmsr;
}

// Copies a status report into the image of the sent message it belongs to. The record number
// counts from 1, and the caller has checked it against the number of SMS records. A report that is
// too short leaves the image untouched.
void StatusReportIntoImage(u8 vp_SmsRecord, const u8* pp_Tpdu, u16 vp_Length) {
  // SMS-STATUS-REPORT: first octet, MR, recipient, SCTS, DT, status.
  if (vp_Length < 4) return;
  const u8 vl_Ra = spm2_47NbBytesForEncodedTPDUAdd(pp_Tpdu[2]);
  // After the two leading octets and the address come 7 + 7 + 1 bytes. With an 8-byte address,
  // SCTS starts at 10, DT at 17, and the status is at 24, so 25 bytes are needed.
  if (vl_Ra > SPM_ADDRESS_MAX || 2u + vl_Ra + 15 > vp_Length) return;
  t_spm_RecordImage& r = a_spm_RecordImage[vp_SmsRecord - 1];
  t_spm_SentInfo& s = r.u_Info.s_Sent;
  // Filled first so that a short address leaves no bytes of an earlier, longer one behind it.
  std::memset(s.a_StatusReportRA, 0xFF, sizeof s.a_StatusReportRA);
  std::memcpy(s.a_StatusReportRA, pp_Tpdu + 2, vl_Ra);
  std::memcpy(s.a_StatusReportSCTS, pp_Tpdu + 2 + vl_Ra, 7);
  std::memcpy(s.a_StatusReportDT, pp_Tpdu + 9 + vl_Ra, 7);
  s.v_StatusReportStatus = pp_Tpdu[16 + vl_Ra];
  // OR-ed in to keep the other information flags of the image.
  r.v_WhichInfo = static_cast<u8>(r.v_WhichInfo | SPM_WI_STATUS_REPORT);
}

}  // namespace

// Puts the held data of one file back to its empty state. It runs both before a file is read and
// after a failed step, so a failure leaves no half-read table.
void spm2_81FreeInfoOnSimFiles(u8 vp_IndexId) {
  switch (vp_IndexId) {
    case SPM_EF_SMS:
      for (u8 r = 1; r <= SPM_NB_SMS; ++r) spm3_12ResetImage(r);
      spm3_11RecountStatus();
      // Zeroed after the recount because the enquiry answers add their numbers to this counter.
      g_spm.v_NbFreeSmsRecords = 0;
      spm2_69UpdateSpecialInfo();
      break;
    case SPM_EF_SMSR: std::memset(a_spm_StatusReportImage, 0, sizeof a_spm_StatusReportImage); break;
    case SPM_EF_SMSP:
      for (t_spm_RecordSmspImage& r : a_spm_RecordSmspImage) {
        std::memset(&r, 0, sizeof r);
        // 0xFF marks the parameter record as free; the save and delete requests test the same
        // value.
        r.v_ParamIndicator = 0xFF;
        std::memset(r.a_DestAdd, 0xFF, sizeof r.a_DestAdd);
      }
      // Starts from zero because spm1_12SimRecordReadCnfInitSmsp adds one for each free record it
      // reads.
      g_spm.v_NbFreeSmspRecords = 0;
      break;
    default: break;
  }
}

// Common end of the SMSS, SMS, SMSR and SMSP steps: it stores the result, answers the requester,
// announces the services and returns the state to go to. The VMWI step ends by itself.
const t_OperationDescriptor* spm2_121EndInit(u8 vp_Result, u8 vp_IndexId) {
  *StepOf(vp_IndexId) = vp_Result;
  const t_MsgHeader h = Requester();
  if (vp_Result == SPM_STEP_DONE) {
    acc3_130EndOfSpvInit(PROCESS_SPM, &h, Confirmation(), InitIdOf(vp_IndexId));
  } else {
    // The access test is run again here to obtain the cause, as the callers pass on only the fact
    // of the failure.
    StepErr(SPM_CAUSE_SELECT, upv1_13TestAllAccessFiles(vp_IndexId), InitIdOf(vp_IndexId));
    spm2_81FreeInfoOnSimFiles(vp_IndexId);
  }
  spm_ServicesInd();
  // The counts go to the MMI after a failed step too; by then spm2_81FreeInfoOnSimFiles has
  // cleared the images.
  if (vp_IndexId == SPM_EF_SMS) {
    t_spm_AppiStatusMsgListInd i{};
    i.v_NbFreeRecords = g_spm.v_NbFreeSmsRecords;
    i.v_NbRecords = g_spm.v_NbSmsRecords;
    i.v_NbCompleteMsg = g_spm.v_NbMsg;
    i.v_NbToBeReadRecords = g_spm.v_NbToBeReadSmsRecords;
    i.v_NbReadRecords = g_spm.v_NbReadSmsRecords;
    i.v_NbToBeSentRecords = g_spm.v_NbToBeSentSmsRecords;
    i.v_NbSentRecords = g_spm.v_NbSentSmsRecords;
    spm_ToMmiBody(APPI_SMS_STATUS_MSG_LIST_IND, i);
  }
  const t_OperationDescriptor* pl_State = spm2_120GetBack();
  const bool vl_Ended = [] {
    const t_spm_InitStatus& s = g_spm.s_Init;
    return s.v_InitSms >= SPM_STEP_DONE && s.v_InitSmsr >= SPM_STEP_DONE;
  }();
  // The move to the state with SMS-PP MT waits until both the SMS and the SMSR step have ended, in
  // either order. The other steps do not cause it.
  if (pl_State == a_spm_InitWithoutSmsPpMt && (vp_IndexId == SPM_EF_SMS || vp_IndexId == SPM_EF_SMSR) && vl_Ended)
    return a_spm_InitWithSmsPpMtAndIdle;
  return pl_State;
}

// Takes record counts and lengths from the file list before the steps start. Later steps rely on
// these values for their loop ends and offsets.
const t_OperationDescriptor* spm1_01ListInfoInd(t_RtkObject* pp_Object) {
  const auto l = upv_Body<t_acc_SpvListInfoInd>(spm_Msg(pp_Object));
  // Entries begin at byte 13 and take 3 bytes: a length of 22 gives (22 - 13) / 3 = 3 entries. A
  // message of 13 bytes or less gives none.
  const u16 vl_Held = spm_Msg(pp_Object)->v_Length > 13 ? static_cast<u16>((spm_Msg(pp_Object)->v_Length - 13) / 3)
                                                        : u16{0};
  const u8 n = static_cast<u8>(std::min<u16>({l.v_NbOfFileId, ACC_LIST_INFO_MAX, vl_Held}));
  for (u8 i = 0; i < n; ++i) {
    const t_acc_ListInfo& f = l.a_ListInfo[i];
    switch (f.v_IndexId) {
      case SPM_EF_SMS:
        // The flag compares the uncapped count, since the next line cuts it to the size of the
        // image table.
        g_spm.v_SapDoNotManageNbMaxSms = f.v_NbRecords > SPM_NB_SMS;
        g_spm.v_NbSmsRecords = std::min<u8>(f.v_NbRecords, SPM_NB_SMS);
        // Marked as running as soon as the file is listed, so that spm2_121EndInit does not take
        // the pair SMS and SMSR as ended before this step has run.
        g_spm.s_Init.v_InitSms = SPM_STEP_RUNNING;
        break;
      case SPM_EF_SMSR: {
        // Never more than EF SMS (at most 100) holds.
        const u8 vl_Used = std::min(f.v_NbRecords, g_spm.v_NbSmsRecords);
        g_spm.v_SapDoNotManageNbMaxSmsr = vl_Used != f.v_NbRecords;
        g_spm.v_NbSmsrRecords = vl_Used;
        g_spm.s_Init.v_InitSmsr = SPM_STEP_RUNNING;
        break;
      }
      case SPM_EF_SMSP:
        g_spm.v_NbSmspRecords = std::min<u8>(f.v_NbRecords, SPM_NB_SMSP);
        // What exceeds the fixed part is the alpha identifier: a 40-byte record gives 12. A record
        // shorter than the fixed part gives 0 instead of wrapping round.
        v_spm_SmspAlphaIdLength = f.v_RecordLength >= SPM_SMSP_FIXED ? static_cast<u8>(f.v_RecordLength - 28) : u8{0};
        g_spm.s_Init.v_InitSmsp = SPM_STEP_RUNNING;
        break;
      default:
        // An unknown file is reported without blocking, and the loop goes on with the next entry.
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LIST_INFO | (spm_Msg(pp_Object)->v_OperationType & 0xFF));
        break;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- EF SMSS

const t_OperationDescriptor* spm1_43StartInitSmss(t_RtkObject* pp_Object) {
  BeginStep(pp_Object, SPM_ACT_INIT_SMSS);
  g_spm.v_SmssFileLength = 0;
  g_spm.s_Init.v_InitSmss = SPM_STEP_RUNNING;
  // If the read cannot be sent no answer will come, so the step has to end here.
  if (!upv1_15SimAllowedBinaryReadReq(PROCESS_SPM, SPM_EF_SMSS)) return spm2_121EndInit(SPM_STEP_FAILED, SPM_EF_SMSS);
  return a_spm_InitSmss;
}

const t_OperationDescriptor* spm1_07SimBinaryReadCnfInitSmss(t_RtkObject* pp_Object) {
  const u8* d = nullptr;
  const u16 n = BinaryOf(spm_Msg(pp_Object), &d);
  g_spm.v_SmssFileLength = n;
  // A file of 0 or 1 bytes leaves the missing values as they were, and the step still ends as
  // done.
  if (n >= 1) g_spm.v_MsgRef = d[0];
  // The flag is inverted in the file: bit 0 cleared means that the capacity was exceeded, so 0xFE
  // gives true and 0xFF gives false.
  if (n >= 2) g_spm.v_MemCapaExceeded = (d[1] & 1) == 0;
  return spm2_121EndInit(SPM_STEP_DONE, SPM_EF_SMSS);
}

// ---------------------------------------------------------------- EF SMS, SMSR

const t_OperationDescriptor* spm1_44StartInitSms(t_RtkObject* pp_Object) {
  // The argument is true while SMSR is neither listed nor started; spm1_01ListInfoInd changes that
  // state when the file is in the list.
  sms3_67InitMenuTable(g_spm.s_Init.v_InitSmsr == SPM_STEP_NOT_STARTED);
  BeginStep(pp_Object, SPM_ACT_INIT_SMS);
  return spm2_122InitSmsSmsr(SPM_EF_SMS);
}

const t_OperationDescriptor* spm1_45StartInitSmsr(t_RtkObject* pp_Object) {
  BeginStep(pp_Object, SPM_ACT_INIT_SMSR);
  return spm2_122InitSmsSmsr(SPM_EF_SMSR);
}

const t_OperationDescriptor* spm1_32SimFileEnquireCnfInitSmsSmsr(t_RtkObject* pp_Object) {
  const auto c = upv_Body<t_sap_FileEnquireCnf>(spm_Msg(pp_Object));
  // The answer is matched to its file by the current action, not by its content.
  const bool vl_Sms = g_spm.v_CurrentAction == SPM_ACT_INIT_SMS;
  const u8 vl_File = vl_Sms ? u8{SPM_EF_SMS} : u8{SPM_EF_SMSR};
  ++g_spm.v_NbFileEnquireCnfReceived;
  if (vl_Sms) {
    g_spm.v_NbFreeSmsRecords = static_cast<u8>(g_spm.v_NbFreeSmsRecords + c.v_SeekNumber);
    // The numbers of 0x00 and 0xFF records arrive separately, and reading may start only when both
    // are added.
    if (g_spm.v_NbFileEnquireCnfReceived < 2) return nullptr;
    // Capped so that the subtraction cannot go below zero. With 50 records, 30 free and 5 empty,
    // 15 used records are left to find.
    const u8 vl_Free = std::min(g_spm.v_NbFreeSmsRecords, g_spm.v_NbSmsRecords);
    g_spm.v_NbRecordToInit = static_cast<u8>(g_spm.v_NbSmsRecords - vl_Free);
  } else {
    const u8 vl_Free = std::min(c.v_SeekNumber, g_spm.v_NbSmsrRecords);
    g_spm.v_NbRecordToInit = static_cast<u8>(g_spm.v_NbSmsrRecords - vl_Free);
  }
  const t_OperationDescriptor* pl_Next = spm2_123ReadAgainSmsSmsrOrStop(vl_File);
  return pl_Next != nullptr ? pl_Next : vl_Sms ? a_spm_InitSms : a_spm_InitSmsr;
}

const t_OperationDescriptor* spm1_09SimRecordReadCnfInitSms(t_RtkObject* pp_Object) {
  const t_Record d = RecordOf(spm_Msg(pp_Object));
  // The record number comes from the scan counter, which still holds the record last asked for.
  const u8 r = g_spm.v_CurrentRecordToInit;
  const bool vl_Used = d.v_Length >= 1 && d.p_Data[0] != 0x00 && d.p_Data[0] != 0xFF;
  spm3_10ImageFromRecord(r, d.p_Data, d.v_Length);
  const t_spm_RecordImage& i = a_spm_RecordImage[r - 1];
  // Parts beyond SPM_MAX_PART keep their image but do not enter the menu table.
  const bool vl_Part13 = (i.v_WhichInfo & SPM_WI_CONCAT) && i.u_Info.s_Received.v_ConcatSequencePos > SPM_MAX_PART;
  if (i.v_Status != SPM_FREE && !vl_Part13) sms3_01SmsInsertMsgIntoMenuTable(&i, r, 0);
  // Counts down only when v_NbRecordToInit is the number of used records; in one-by-one mode the
  // end of the file stops the scan.
  if (vl_Used && g_spm.v_NbRecordToInit > 0 && !g_spm.v_SapDoNotManageNbMaxSms) --g_spm.v_NbRecordToInit;
  return spm2_123ReadAgainSmsSmsrOrStop(SPM_EF_SMS);
}

const t_OperationDescriptor* spm1_10SimRecordReadCnfInitSmsr(t_RtkObject* pp_Object) {
  const t_Record d = RecordOf(spm_Msg(pp_Object));
  const u8 r = g_spm.v_CurrentRecordToInit;
  // The first byte is the number of the SMS record the report belongs to, and 0 marks a free
  // record. An empty answer counts as free.
  const u8 vl_Sms = d.v_Length >= 1 ? d.p_Data[0] : u8{0};
  a_spm_StatusReportImage[r - 1] = vl_Sms;
  // The report follows the first byte. A number beyond the SMS records is kept in the table above,
  // but no image is changed.
  if (vl_Sms != 0 && vl_Sms <= g_spm.v_NbSmsRecords) StatusReportIntoImage(vl_Sms, d.p_Data + 1, d.v_Length - 1);
  if (vl_Sms != 0 && g_spm.v_NbRecordToInit > 0 && !g_spm.v_SapDoNotManageNbMaxSmsr) --g_spm.v_NbRecordToInit;
  return spm2_123ReadAgainSmsSmsrOrStop(SPM_EF_SMSR);
}

// ---------------------------------------------------------------- EF SMSP

const t_OperationDescriptor* spm1_46StartInitSmsp(t_RtkObject* pp_Object) {
  BeginStep(pp_Object, SPM_ACT_INIT_SMSP);
  spm2_81FreeInfoOnSimFiles(SPM_EF_SMSP);
  g_spm.v_CurrentRecordToInit = 1;
  // A file without records fails here before a read is tried.
  if (g_spm.v_NbSmspRecords == 0 || !ReadRecord(SPM_EF_SMSP, 1)) return spm2_121EndInit(SPM_STEP_FAILED, SPM_EF_SMSP);
  g_spm.s_Init.v_InitSmsp = SPM_STEP_RUNNING;
  return a_spm_InitSmsp;
}

const t_OperationDescriptor* spm1_12SimRecordReadCnfInitSmsp(t_RtkObject* pp_Object) {
  const t_Record d = RecordOf(spm_Msg(pp_Object));
  const u8 r = g_spm.v_CurrentRecordToInit;
  t_spm_RecordSmspImage& i = a_spm_RecordSmspImage[r - 1];
  const u8 Y = v_spm_SmspAlphaIdLength;
  u8 al_Record[RECORD_IMAGE_MAX];
  // Bytes the answer lacks read as 0xFF, so a record cut before its indicator counts as free.
  std::memset(al_Record, 0xFF, sizeof al_Record);
  std::memcpy(al_Record, d.p_Data, std::min<u16>(d.v_Length, sizeof al_Record));
  // The indicator follows the alpha identifier and the destination address follows the indicator:
  // with Y = 12 they start at 12 and 13.
  i.v_ParamIndicator = al_Record[Y];
  std::memcpy(i.a_DestAdd, al_Record + Y + 1, SPM_ADDRESS_MAX);
  if (i.v_ParamIndicator == 0xFF) ++g_spm.v_NbFreeSmspRecords;
  else spm2_6DecodeSmsp(al_Record, static_cast<u16>(Y + SPM_SMSP_FIXED), &i.v_Smsp);
  // The first record's parameters go out with the services indication as soon as they are read,
  // even if that record is free.
  if (r == 1) spm_ServicesInd(&i.v_Smsp);
  if (r >= g_spm.v_NbSmspRecords) return spm2_121EndInit(SPM_STEP_DONE, SPM_EF_SMSP);
  g_spm.v_CurrentRecordToInit = static_cast<u8>(r + 1);
  if (!ReadRecord(SPM_EF_SMSP, g_spm.v_CurrentRecordToInit)) return spm2_121EndInit(SPM_STEP_FAILED, SPM_EF_SMSP);
  return nullptr;
}

// ---------------------------------------------------------------- EF VMWI

const t_OperationDescriptor* spm1_02StartInitVmwi(t_RtkObject* pp_Object) {
  BeginStep(pp_Object, SPM_ACT_INIT_VMWI);
  const u8 vl_Code = upv1_13TestAllAccessFiles(SPM_EF_VMWI);
  const t_MsgHeader h = Requester();
  // The read request is sent inside this condition, and only if access is granted. A refused file
  // or a read that cannot be sent ends the step as done, unlike the SMSS step, which fails.
  if (vl_Code == UPV_ACCESS_REFUSED || (upv_AccessGranted(vl_Code) &&
                                        !upv1_15SimAllowedBinaryReadReq(PROCESS_SPM, SPM_EF_VMWI))) {
    g_spm.s_Init.v_InitVmwi = SPM_STEP_DONE;
    acc3_130EndOfSpvInit(PROCESS_SPM, &h, Confirmation(), SPM_INIT_VMWI);
    return spm2_120GetBack();
  }
  // What remains are codes that neither grant nor refuse; the code itself becomes the cause of the
  // error.
  if (!upv_AccessGranted(vl_Code)) {
    g_spm.s_Init.v_InitVmwi = SPM_STEP_FAILED;
    StepErr(SPM_CAUSE_SELECT, vl_Code, SPM_INIT_VMWI);
    return spm2_120GetBack();
  }
  g_spm.s_Init.v_InitVmwi = SPM_STEP_RUNNING;
  return a_spm_InitVmwi;
}

namespace {
void WaitingAtStart(u8 vp_Type, u8 vp_Icon) {
  t_spm_AppiWaitingInd i{};
  i.v_TypeMsgWaiting = vp_Type;
  i.v_IconStatus = vp_Icon;
  spm_ToMmiBody(APPI_SMS_WAITING_IND, i);
}
}  // namespace

const t_OperationDescriptor* spm1_38SimBinaryReadCnfInitVmwi(t_RtkObject* pp_Object) {
  const u8* d = nullptr;
  const u16 n = BinaryOf(spm_Msg(pp_Object), &d);
  g_spm.s_Init.v_InitVmwi = SPM_STEP_DONE;
  g_spm.v_VmwiFileLength = n;
  const bool vl_Als = s_upv_SpvState.v_Als;
  if (n >= 1) {
    // The raw byte is kept even when the switch below sends no indication for it.
    g_spm.v_VoiceWaitingIndicator = d[0];
    switch (d[0]) {
      case 0x0A:
      case 0x5A: WaitingAtStart(0, vl_Als ? 1 : 0); break;
      case 0xA5: WaitingAtStart(0, 2); break;
      case 0xAA: WaitingAtStart(0, vl_Als ? 3 : 1); break;
      default: break;
    }
  }
  if (n >= 2) {
    g_spm.v_DataFaxWaitingIndicator = d[1];
    // The two tests are independent: 0x5A announces type 1, 0xA5 type 2, and 0xAA both.
    if (d[1] == 0x5A || d[1] == 0xAA) WaitingAtStart(1, 1);
    if (d[1] == 0xA5 || d[1] == 0xAA) WaitingAtStart(2, 1);
  }
  const t_MsgHeader h = Requester();
  acc3_130EndOfSpvInit(PROCESS_SPM, &h, Confirmation(), SPM_INIT_VMWI);
  return spm2_120GetBack();
}

// ---------------------------------------------------------------- a step asked again while reading

const t_OperationDescriptor* spm1_47KeepStepRequest(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &g_spm.s_StepRestart);
  // Kept apart from v_StartInitCnfAsked, which still belongs to the first request and decides
  // whether that one gets its abort error.
  g_spm.v_StepRestartConfirmation = spm_Appi(pp_Object, 1);
  switch (g_spm.v_CurrentAction) {
    case SPM_ACT_INIT_SMS: return a_spm_InitSmsAborted;
    case SPM_ACT_INIT_SMSR: return a_spm_InitSmsrAborted;
    default: return a_spm_InitSmspAborted;
  }
}

const t_OperationDescriptor* spm1_48RestartInitSmsSmsrSmsp(t_RtkObject* pp_Object) {
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // An error answer is still forwarded before the restart; a good one is dropped, since the file
  // is read again from the start.
  if (upv_OpKind(m->v_OperationType) == UPV_ERR) acc2_101ForwSimError(PROCESS_SPM, m, ACC_REPORT_MMI);
  // Copied before spm2_120GetBack so that the same action can be started again whatever that call
  // leaves.
  const u8 vl_Action = g_spm.v_CurrentAction;
  const u8 vl_File = vl_Action == SPM_ACT_INIT_SMS ? u8{SPM_EF_SMS}
                     : vl_Action == SPM_ACT_INIT_SMSR ? u8{SPM_EF_SMSR}
                                                      : u8{SPM_EF_SMSP};
  // Must come before the contexts and the confirmation wish are replaced below, so that the error
  // reaches the first requester.
  StepErr(SPM_CAUSE_SELECT, SPM_CAUSE_ABORTED, InitIdOf(vl_File));
  *StepOf(vl_File) = SPM_STEP_FAILED;
  // The state to return to is stored in the kept request, as this becomes the reception context
  // when the step restarts.
  g_spm.s_StepRestart.a_CurrentState = spm2_120GetBack();
  // The kept request starts the step again, as if it had just arrived.
  s_spm_VeryOldRecepContext = s_spm_OldRecepContext;
  // The contexts move down one place, oldest first; in another order one of them would be
  // overwritten before it was copied.
  s_spm_OldRecepContext = s_spm_RecepContext;
  s_spm_RecepContext = g_spm.s_StepRestart;
  g_spm.v_StartInitCnfAsked = g_spm.v_StepRestartConfirmation != ACC_NO_CONFIRMATION;
  spm_StartAction(vl_Action);
  // The menu table is emptied again because the aborted scan may already have inserted messages.
  if (vl_File == SPM_EF_SMS) sms3_67InitMenuTable(g_spm.s_Init.v_InitSmsr == SPM_STEP_NOT_STARTED);
  if (vl_File != SPM_EF_SMSP) return spm2_122InitSmsSmsr(vl_File);
  spm2_81FreeInfoOnSimFiles(SPM_EF_SMSP);
  g_spm.v_CurrentRecordToInit = 1;
  if (g_spm.v_NbSmspRecords == 0 || !ReadRecord(SPM_EF_SMSP, 1)) return spm2_121EndInit(SPM_STEP_FAILED, SPM_EF_SMSP);
  g_spm.s_Init.v_InitSmsp = SPM_STEP_RUNNING;
  return a_spm_InitSmsp;
}
