// SMS supervisor: requests on stored messages (lists, read, delete, save,
// set to read) and on the service-centre parameters.
#include <algorithm>
#include <cstring>

#include "rapi.h"
#include "sms.h"
#include "spm0int.h"

namespace {

// NO_POSITION marks an empty or already used slot in the list of positions to set to read.
enum : u16 { BLOCK_QUICK_SETTINGS = 0x0F09, NO_POSITION = 0xFFFF };
enum : u32 { DEFAULT_SMSP_BIT = 1u << 18 };
enum : u8 { SMSR_RECORD_LENGTH = 30 };

// Kept between a request and its SIM answers.
u8 v_Request;              // the request's operation type, low byte
u8 v_DefaultParamId;       // of a parameter request
// Set by spm1_84ReadMsgReq for an unread message read by the AT process; Begin clears it for the
// next request.
bool v_Rewrite;            // a read record is written back as read
u8 v_StatusRead;           // its status when it was read: the answer's
// Chosen in SetPartToRead and used when the SIM answers, to fill the status byte and to tell
// whether the outbox needs its address updated.
u8 v_NewStatus;            // status written by the set-to-read sequence
t_upv_ShortPhoneNumber s_DestAdd;
u16 v_MenuIndex;
// The confirmation of the sequence names this position, because g_spm.v_PosInSim moves on with
// each part.
u8 v_FirstPos;
// Holds the record from the write request until its confirmation, when ImageFromRaw builds the
// image from it. It must not be changed in between.
u8 a_Raw[SPM_RECORD_LENGTH];

bool FromAt() { return s_spm_RecepContext.v_ProcessName == PROCESS_ATPCTM; }

// The error of the current action: {cause select, cause} in its layout.
void Err(u8 vp_CauseSelect, u8 vp_Cause) {
  // Used by the default branch: the error keeps the operation of the request and changes only its
  // kind.
  const t_OperationType vl_Op = upv_OpWithKind(s_spm_RecepContext.v_OperationType, UPV_ERR);
  switch (g_spm.v_CurrentAction) {
    case SPM_ACT_READ:
    case SPM_ACT_READ_PDU: {
      t_spm_AppiListErr e{};
      e = {{}, vp_CauseSelect, vp_Cause, g_spm.v_MsgId, g_spm.v_ListId, g_spm.v_ListStatus};
      const bool vl_Pdu = g_spm.v_CurrentAction == SPM_ACT_READ_PDU;
      spm_ReplyBody(vl_Pdu ? APPI_SMS_READ_MSG_PDU_ERR : APPI_SMS_READ_MSG_ERR, e);
      return;
    }
    case SPM_ACT_READ_PARAM:
    case SPM_ACT_SAVE_PARAM: {
      const bool vl_Read = g_spm.v_CurrentAction == SPM_ACT_READ_PARAM;
      // Reading the next or previous parameter record gets the shorter error, without the default
      // identifier. The low byte kept by Begin tells these requests from the plain read.
      if (vl_Read && v_Request != (APPI_SMS_READ_PARAM_REQ & 0xFF)) {
        t_spm_AppiPosInSimErr e{{}, vp_CauseSelect, vp_Cause, g_spm.v_PosInSim};
        spm_ReplyBody(APPI_SMS_READ_PARAM_ERR, e);
        return;
      }
      t_spm_AppiReadSaveParamErr e{{}, vp_CauseSelect, vp_Cause, g_spm.v_PosInSim, v_DefaultParamId};
      spm_ReplyBody(vl_Read ? APPI_SMS_READ_PARAM_ERR : APPI_SMS_SAVE_PARAM_ERR, e);
      return;
    }
    case SPM_ACT_SEARCH_PARAM: {
      t_spm_AppiErr e{{}, vp_CauseSelect, vp_Cause};
      spm_ReplyBody(APPI_SMS_SEARCH_RECORD_SMSP_ERR, e);
      return;
    }
    default: {
      t_spm_AppiPosInSimErr e{{}, vp_CauseSelect, vp_Cause, g_spm.v_PosInSim};
      spm_ReplyBody(vl_Op, e);
      return;
    }
  }
}

// The error is sent before going back, because Err still reads the current action and the
// reception context.
const t_OperationDescriptor* Refused(u8 vp_Cause) {
  Err(SPM_CAUSE_SELECT, vp_Cause);
  return spm2_120GetBack();
}

// A service's status as the cause of a refusal (0 when usable).
u8 Unusable(u8 vp_Service) {
  const u8 c = spm2_4GetServiceStatus(vp_Service);
  // A status of 0 that is not a grant is replaced by SPM_CAUSE_NOT_USABLE, as the callers take 0
  // to mean that the service may be used.
  return upv_AccessGranted(c) ? u8{0} : c == 0 ? u8{SPM_CAUSE_NOT_USABLE} : c;
}

// Opens a request that waits for the SIM. Requests answered at once from memory store the context
// without starting an action.
void Begin(t_RtkObject* pp_Object, u8 vp_Action) {
  spm2_51InitializeRecepContext(pp_Object);
  spm_StartAction(vp_Action);
  v_Request = static_cast<u8>(spm_Msg(pp_Object)->v_OperationType & 0xFF);
  v_Rewrite = false;
}

// ---------------------------------------------------------------- lists

bool spm2_62ListValid(u8 vp_ListId, u8 vp_ListStatus) {
  if (vp_ListId > 15 || vp_ListStatus >= 32) return false;
  // Lists with an even identifier may not ask for status 4 or 8 alone: list 2 with status 4 is
  // invalid, list 3 with status 4 is valid.
  return (vp_ListId & 1) || (vp_ListStatus != 4 && vp_ListStatus != 8);
}

// Only received messages carry this information; others, and a value of 0xFF, count as kind 0, the
// ordinary message.
u8 Kind(const t_spm_RecordImage& r) {
  const bool vl_Received = r.v_Status == SPM_READ || r.v_Status == SPM_TO_BE_READ;
  const u8 k = vl_Received ? r.u_Info.s_Received.v_SpecialInfo : u8{0};
  return k == 0xFF ? u8{0} : k;
}

// Tells whether a record belongs to a list. Its status is turned into one bit of the list status,
// then the kind is checked for the two plain received lists.
bool Member(u8 vp_Record, u8 vp_ListId, u8 vp_ListStatus) {
  const t_spm_RecordImage& r = a_spm_RecordImage[vp_Record - 1];
  u8 vl_Bit;
  switch (r.v_Status) {
    case SPM_FREE: vl_Bit = 0x10; break;
    case SPM_READ:
    case SPM_SR_READ: vl_Bit = 0x02; break;
    case SPM_TO_BE_READ:
    case SPM_SR_TO_BE_READ: vl_Bit = 0x01; break;
    case SPM_SENT: vl_Bit = 0x08; break;
    default: vl_Bit = 0x04; break;
  }
  if (!(vp_ListStatus & vl_Bit)) return false;
  // A combined status such as 3 takes messages of every kind, so the list identifier filters only
  // status 1 and 2.
  if (vp_ListStatus != 1 && vp_ListStatus != 2) return true;
  const u8 k = Kind(r);
  if (k == 0) return vp_ListId & 1;
  // Kind 1 is bit 1 of the list identifier, kind 2 is bit 2 and kind 4 is bit 3. List 5 (binary
  // 101) therefore holds ordinary messages and those of kind 2.
  return (k << 1) & vp_ListId;
}

u8 spm2_58GiveMaxNbInList(u8 vp_ListId, u8 vp_ListStatus) {
  // Status 0 stands for the whole file, so free records are counted as well.
  if (vp_ListStatus == 0) return g_spm.v_NbSmsRecords;
  u8 n = 0;
  for (u8 r = 1; r <= g_spm.v_NbSmsRecords; ++r) n = static_cast<u8>(n + Member(r, vp_ListId, vp_ListStatus));
  return n;
}

// Turns a message number within a list into a record position, or 0 if there is none. The number
// is relative to the list's present content, so it can shift when a status changes.
u8 spm2_60SearchRecordInList(u8 vp_MsgId, u8 vp_ListId, u8 vp_ListStatus) {
  // Without a status filter, the message number is the position itself.
  if (vp_ListStatus == 0) return vp_MsgId <= g_spm.v_NbSmsRecords ? vp_MsgId : u8{0};
  if (vp_MsgId == 0) return 0;
  u8 n = 0;
  for (u8 r = 1; r <= g_spm.v_NbSmsRecords; ++r)
    if (Member(r, vp_ListId, vp_ListStatus) && ++n == vp_MsgId) return r;
  return 0;
}

// ---------------------------------------------------------------- answers from the image or the SIM

void ReadCnfFromImage(u8 vp_Pos, u8 vp_Status = SPM_FREE) {
  const t_spm_RecordImage& r = a_spm_RecordImage[vp_Pos - 1];
  t_spm_AppiReadMsgCnf c{};
  c.v_MsgId = g_spm.v_MsgId;
  c.v_ListId = g_spm.v_ListId;
  c.v_ListStatus = g_spm.v_ListStatus;
  c.v_PosInSim = vp_Pos;
  // SPM_FREE as the argument means no override. Another value replaces the image's status, for a
  // message that was unread when it was asked for.
  c.v_MessageStatus = vp_Status != SPM_FREE ? vp_Status : r.v_Status;
  c.s_ServCentAdd = r.s_ServCentAdd;
  c.u_MsgTPDU = r.u_SmsTPDU;
  spm_ReplyBody(APPI_SMS_READ_MSG_CNF, c);
}

void ReadCnfFromRecord(u8 vp_Pos, const u8* pp_Record, u16 vp_Length) {
  if (g_spm.v_CurrentAction == SPM_ACT_READ_PDU) {
    t_spm_AppiReadMsgPduCnf c{};
    c.v_MsgId = g_spm.v_MsgId;
    c.v_ListId = g_spm.v_ListId;
    c.v_ListStatus = g_spm.v_ListStatus;
    c.v_PosInSim = vp_Pos;
    // A record shorter than the full length is padded, so the PDU field has no undefined end.
    std::memset(c.a_StatusAndMessagePdu, 0xFF, sizeof c.a_StatusAndMessagePdu);
    std::memcpy(c.a_StatusAndMessagePdu, pp_Record, std::min<u16>(vp_Length, SPM_RECORD_LENGTH));
    spm_ReplyBody(APPI_SMS_READ_MSG_PDU_CNF, c);
    return;
  }
  t_spm_Sms s;
  // The first byte is the status, of which the low three bits are passed on; the PDU starts after
  // it.
  spm2_5DecodeSms(pp_Record + 1, vp_Length > 0 ? static_cast<u16>(vp_Length - 1) : u16{0}, &s, pp_Record[0] & 7,
                  SPM_UD_RAW);
  t_spm_AppiReadMsgCnf c{};
  c.v_MsgId = g_spm.v_MsgId;
  c.v_ListId = g_spm.v_ListId;
  c.v_ListStatus = g_spm.v_ListStatus;
  c.v_PosInSim = vp_Pos;
  c.v_MessageStatus = s.v_Status;
  c.s_ServCentAdd = s.s_ServCentAdd;
  c.u_MsgTPDU = s.u_SmsTPDU;
  spm_ReplyBody(APPI_SMS_READ_MSG_CNF, c);
}

// Writes a whole record. True means only that the request went out; images and counts are changed
// once the SIM has confirmed.
bool WriteRaw(u8 vp_Pos, const u8* pp_Record) {
  return upv1_18SimAllowedRecordUpdReq(PROCESS_SPM, SPM_EF_SMS, vp_Pos, SPM_RECORD_LENGTH, pp_Record,
                                       SPM_RECORD_LENGTH);
}

void Refresh() {
  sms2_54UpdateLookFlag(0);
  sms2_57CtrlMsgIcon();
}

// A record read: the raw record of the answer, 0xFF after it.
u16 RawOf(const t_MsgHeader* m) {
  const u8* d = nullptr;
  const u16 n = std::min<u16>(spm_RecordData(m, &d), SPM_RECORD_LENGTH);
  std::memset(a_Raw, 0xFF, sizeof a_Raw);
  std::memcpy(a_Raw, d, n);
  return n;
}

// The image after the record at the position was written with a_Raw.
void ImageFromRaw(u8 vp_Pos) {
  t_spm_SpecialMsg al_Kept[SPM_NB_SPECIAL];
  // The table of special messages is put back after the image is built, so changes made to it by
  // spm3_10ImageFromRecord do not last. The update at the end then starts from the old table.
  std::memcpy(al_Kept, a_spm_SpecialMsg, sizeof al_Kept);
  spm3_10ImageFromRecord(vp_Pos, a_Raw, SPM_RECORD_LENGTH);
  std::memcpy(a_spm_SpecialMsg, al_Kept, sizeof al_Kept);
  spm3_11RecountStatus();
  spm2_69UpdateSpecialInfo();
}

// ---------------------------------------------------------------- delete

// The next SIM part of the message being deleted, written free; false when
// none is left (or it cannot be written).
bool DeleteNextSimPart() {
  const u16 vl_Next = sms3_43GetSimAbsPos(g_spm.v_DeleteEntry, g_spm.v_DeleteOutbox);
  // Position 0 means no part is left on the SIM; a position beyond the file is treated the same
  // way.
  if (vl_Next == 0 || vl_Next > g_spm.v_NbSmsRecords) return false;
  // Moved to the next part so that FinishDelete resets the right image when this write is
  // confirmed.
  g_spm.v_PosInSim = static_cast<u8>(vl_Next);
  std::memset(a_Raw, 0xFF, sizeof a_Raw);
  a_Raw[0] = SPM_FREE;
  return WriteRaw(g_spm.v_PosInSim, a_Raw);
}

// Runs after each confirmed part of a deletion. It either starts on the next part and returns the
// waiting state, or removes the menu entry and sends the single confirmation.
const t_OperationDescriptor* FinishDelete() {
  const u8 vl_Pos = g_spm.v_PosInSim;
  // Position 0 marks the first part. Its status decides between inbox and outbox and has to be
  // read before the image is reset; later parts reuse the values kept here.
  if (g_spm.v_DeleteAskedPos == 0) {
    const u8 vl_Status = a_spm_RecordImage[vl_Pos - 1].v_Status;
    g_spm.v_DeleteAskedPos = vl_Pos;
    g_spm.v_DeleteOutbox = vl_Status == SPM_SENT || vl_Status == SPM_TO_BE_SENT;
    g_spm.v_DeleteEntry = sms3_66GetMenuIndexByAbsPosLocationListType(vl_Pos, 0, g_spm.v_DeleteOutbox);
  }
  const u8 vl_Entry = g_spm.v_DeleteEntry;
  const bool vl_Outbox = g_spm.v_DeleteOutbox;
  spm3_12ResetImage(vl_Pos);
  // Entry 255 means the message is not in the menu table, so only its image and the counts need
  // changing.
  if (vl_Entry != 255) {
    const bool vl_Concat = sms3_70IsConcatenatedMsg(vl_Entry, vl_Outbox);
    sms3_73DeleteIndexListbyAbsPos(vl_Entry, vl_Outbox, vl_Pos, 0);
    // The AT process deletes a whole concatenated message, part by part.
    if (vl_Concat && FromAt() && !sms3_69CheckAllConcMsgDeleted(vl_Entry, vl_Outbox)) {
      // The confirmation of this write leads back here, so the parts are removed one at a time.
      if (DeleteNextSimPart()) return a_spm_WaitSapCnfForSms;
      // Reached when no SIM part is left or the write was not accepted, while the table still
      // lists parts of the message.
      sms3_45DeleteMeIndexList(vl_Entry, vl_Outbox);
    }
    // The menu entry goes once a single message or the last part is deleted. While other parts
    // remain, the entry stays for them.
    if (!vl_Concat || sms3_69CheckAllConcMsgDeleted(vl_Entry, vl_Outbox))
      sms3_02SmsDeleteMsgFromMenuTable(vl_Entry, vl_Outbox);
  }
  spm3_11RecountStatus();
  spm2_69UpdateSpecialInfo();
  // The confirmation uses the layout of an error body, with the position in its first field. It
  // names the part first asked for, not the last one deleted.
  t_spm_AppiPosInSimErr c{{}, g_spm.v_DeleteAskedPos, 0, 0};
  spm_ReplyBody(APPI_SMS_DELETE_MSG_CNF, c);
  spm2_150UpdateMemcapMe();
  Refresh();
  return spm2_120GetBack();
}

// ---------------------------------------------------------------- set to read

u8 spm2_152SearchStatusPosInList() {
  for (u16& p : g_spm.a_SmsStatusPosList)
    if (p != NO_POSITION) {
      const u16 v = p;
      p = NO_POSITION;
      return static_cast<u8>(v);
    }
  return 0;
}

// One part of the sequence: written with its new status, or read first.
const t_OperationDescriptor* SetPartToRead(u8 vp_Pos) {
  g_spm.v_PosInSim = vp_Pos;
  const t_spm_RecordImage& r = a_spm_RecordImage[vp_Pos - 1];
  // An unsent part is rebuilt from its image with the new destination address and written at once
  // as sent. Other parts are read first, as their record is written back with only the status
  // changed.
  if (r.v_Status == SPM_TO_BE_SENT) {
    t_spm_Sms s{};
    s.v_Status = SPM_TO_BE_SENT;
    s.s_ServCentAdd = r.s_ServCentAdd;
    s.u_SmsTPDU = r.u_SmsTPDU;
    s.u_SmsTPDU.s_Submit.s_DestAdd = s_DestAdd;
    u8 al_Pdu[SPM_PDU_MAX];
    if (spm2_35EncodeSms(&s, al_Pdu) == 0) return Refused(SPM_CAUSE_INVALID);
    std::memset(a_Raw, 0xFF, sizeof a_Raw);
    a_Raw[0] = SPM_SENT;
    // The encoder puts the PDU length in byte 0, so the PDU starts at byte 1 in both buffers:
    // a_Raw has the status there. The copy is cut to leave room for that status byte.
    std::memcpy(a_Raw + 1, al_Pdu + 1, std::min<u16>(al_Pdu[0], SPM_RECORD_LENGTH - 1));
    v_NewStatus = SPM_SENT;
    if (!WriteRaw(vp_Pos, a_Raw)) return Refused(SPM_CAUSE_NOT_USABLE);
    return a_spm_WaitSapCnfForSms;
  }
  v_NewStatus = SPM_READ;
  if (!upv1_17SimAllowedRecordReadReq(PROCESS_SPM, SPM_EF_SMS, vp_Pos)) return Refused(SPM_CAUSE_NOT_USABLE);
  return a_spm_WaitSapCnfForSms;
}

}  // namespace

// ---------------------------------------------------------------- services and counts

const t_OperationDescriptor* spm1_80ServicesReq(t_RtkObject* pp_Object) {
  t_upv_RcvObject sl_Rcv;
  // The request is stored locally and not in the reception context, so an action that is waiting
  // for the SIM is not disturbed.
  upv0_30StoreRcvMsg(pp_Object, &sl_Rcv);
  t_spm_AppiSmsServicesInd c{};
  c.v_ServiceBloc = 1;
  for (u8 s = 0; s < 6; ++s) c.a_AccConditions[s] = spm2_4GetServiceStatus(s);
  auto* pl_Msg = rtk_NewMsg<t_spm_AppiSmsServicesInd>();
  if (pl_Msg == nullptr) return nullptr;
  *pl_Msg = c;
  // Set after the copy above, which has just overwritten the header with zeros.
  pl_Msg->s_Header.s_FsmHeader.v_Length = sizeof c;
  rap1_01SendAppiMessage(PROCESS_SPM, 0, sl_Rcv.v_ProcessName, sl_Rcv.v_ProcessInst, APPI_SMS_SERVICES_CNF,
                         &pl_Msg->s_Header.s_FsmHeader);
  return nullptr;
}

const t_OperationDescriptor* spm1_81NewStatusInd(t_RtkObject*) {
  spm_ServicesInd();
  return nullptr;
}

const t_OperationDescriptor* spm1_82StatusMsgListReq(t_RtkObject* pp_Object) {
  spm2_51InitializeRecepContext(pp_Object);
  const u8 vl_ListId = spm_Appi(pp_Object, 0), vl_ListStatus = spm_Appi(pp_Object, 1);
  // The service is checked before the list, so an unusable service is the cause reported when both
  // are wrong.
  u8 vl_Cause = Unusable(0);
  if (vl_Cause == 0 && !spm2_62ListValid(vl_ListId, vl_ListStatus)) vl_Cause = SPM_CAUSE_INVALID;
  if (vl_Cause != 0) {
    t_spm_AppiListErr e{{}, SPM_CAUSE_SELECT, vl_Cause, vl_ListId, vl_ListStatus, 0};
    spm_ReplyBody(APPI_SMS_STATUS_MSG_LIST_ERR, e);
  } else {
    // The answer borrows the layout of the error body: the list identifier, the status and the
    // count take the places of its first three fields.
    t_spm_AppiListErr c{{}, vl_ListId, vl_ListStatus, spm2_58GiveMaxNbInList(vl_ListId, vl_ListStatus), 0, 0};
    spm_ReplyBody(APPI_SMS_STATUS_MSG_LIST_CNF, c);
  }
  // No action was started, so only the reception context is given back here.
  return spm2_52GetBackRecepContext();
}

const t_OperationDescriptor* spm1_83StatusParamListReq(t_RtkObject* pp_Object) {
  spm2_51InitializeRecepContext(pp_Object);
  const u8 vl_Cause = Unusable(4);
  if (vl_Cause != 0) {
    t_spm_AppiErr e{{}, SPM_CAUSE_SELECT, vl_Cause};
    spm_ReplyBody(APPI_SMS_STATUS_PARAM_LIST_ERR, e);
  } else {
    // Again an error layout used for a confirmation, carrying the alpha identifier length, the
    // free records and the total.
    t_spm_AppiPosInSimErr c{{}, v_spm_SmspAlphaIdLength, g_spm.v_NbFreeSmspRecords, g_spm.v_NbSmspRecords};
    spm_ReplyBody(APPI_SMS_STATUS_PARAM_LIST_CNF, c);
  }
  return spm2_52GetBackRecepContext();
}

// ---------------------------------------------------------------- read

const t_OperationDescriptor* spm1_84ReadMsgReq(t_RtkObject* pp_Object) {
  const t_OperationType vl_Op = spm_Msg(pp_Object)->v_OperationType;
  const bool vl_Pdu = vl_Op == APPI_SMS_READ_MSG_PDU_REQ;
  Begin(pp_Object, vl_Pdu ? SPM_ACT_READ_PDU : SPM_ACT_READ);
  g_spm.v_MsgId = spm_Appi(pp_Object, 0);
  g_spm.v_ListId = spm_Appi(pp_Object, 1);
  g_spm.v_ListStatus = spm_Appi(pp_Object, 2);
  const bool vl_Move = vl_Op == APPI_SMS_READ_NEXT_MSG_REQ || vl_Op == APPI_SMS_READ_PREVIOUS_MSG_REQ;
  // For next and previous, a position in the request is ignored, as the move is made within the
  // list.
  const u8 vl_Given = vl_Move ? u8{0} : spm_Appi(pp_Object, 5);
  if (const u8 c = Unusable(0); c != 0) return Refused(c);
  if (!spm2_62ListValid(g_spm.v_ListId, g_spm.v_ListStatus)) return Refused(SPM_CAUSE_INVALID);
  if (vl_Move) {
    const u8 n = spm2_58GiveMaxNbInList(g_spm.v_ListId, g_spm.v_ListStatus);
    if (n == 0) return Refused(SPM_CAUSE_NO_MESSAGE);
    // Moves wrap round. In a list of 5, next after 5 is 1, and previous before 1, or from a number
    // beyond the list, is 5.
    if (vl_Op == APPI_SMS_READ_NEXT_MSG_REQ) g_spm.v_MsgId = g_spm.v_MsgId >= n ? u8{1} : static_cast<u8>(g_spm.v_MsgId + 1);
    else g_spm.v_MsgId = g_spm.v_MsgId <= 1 || g_spm.v_MsgId > n ? n : static_cast<u8>(g_spm.v_MsgId - 1);
  }
  // A given position takes precedence over the message number, though the list must still be
  // valid.
  const u8 vl_Pos = vl_Given != 0 ? vl_Given : spm2_60SearchRecordInList(g_spm.v_MsgId, g_spm.v_ListId, g_spm.v_ListStatus);
  if (vl_Pos == 0 || vl_Pos > g_spm.v_NbSmsRecords || a_spm_RecordImage[vl_Pos - 1].v_Status == SPM_FREE)
    return Refused(SPM_CAUSE_NO_MESSAGE);
  g_spm.v_PosInSim = vl_Pos;
  const u8 vl_Status = a_spm_RecordImage[vl_Pos - 1].v_Status;
  const bool vl_ToBeRead = vl_Status == SPM_TO_BE_READ || vl_Status == SPM_SR_TO_BE_READ;
  // The image is enough for the AT process when the message is already read. A PDU request needs
  // the raw record and goes to the SIM.
  if (FromAt() && !vl_Pdu && !vl_ToBeRead) {
    ReadCnfFromImage(vl_Pos);
    return spm2_120GetBack();
  }
  // Reading marks a message as read only for the AT process; for other requesters the record is
  // left unread.
  v_Rewrite = FromAt() && vl_ToBeRead;
  // Kept because the rewrite changes the image to read before the answer is built.
  v_StatusRead = vl_Status;
  if (!upv1_17SimAllowedRecordReadReq(PROCESS_SPM, SPM_EF_SMS, vl_Pos)) return Refused(SPM_CAUSE_NOT_USABLE);
  return a_spm_WaitSapCnfForSms;
}

// ---------------------------------------------------------------- delete

const t_OperationDescriptor* spm1_85DeleteMsgReq(t_RtkObject* pp_Object) {
  Begin(pp_Object, SPM_ACT_DELETE);
  g_spm.v_PosInSim = spm_Appi(pp_Object, 0);
  // Tells FinishDelete that the next confirmation is for the first part.
  g_spm.v_DeleteAskedPos = 0;
  if (const u8 c = Unusable(1); c != 0) return Refused(c);
  // Positions count from 1, and the image tables are indexed with the position minus one, so 0
  // must be stopped here.
  if (g_spm.v_PosInSim == 0 || g_spm.v_PosInSim > g_spm.v_NbSmsRecords) return Refused(SPM_CAUSE_INVALID);
  std::memset(a_Raw, 0xFF, sizeof a_Raw);
  // A free record has the free status followed by 0xFF. The image is left alone until the SIM
  // confirms the write.
  a_Raw[0] = SPM_FREE;
  if (!WriteRaw(g_spm.v_PosInSim, a_Raw)) return Refused(SPM_CAUSE_NOT_USABLE);
  return a_spm_WaitSapCnfForSms;
}

const t_OperationDescriptor* spm1_42RecordUpdateCnfForDeleteSms(t_RtkObject*) { return FinishDelete(); }

// ---------------------------------------------------------------- save

const t_OperationDescriptor* spm1_86SaveMsgReq(t_RtkObject* pp_Object) {
  const bool vl_Pdu = spm_Msg(pp_Object)->v_OperationType == APPI_SMS_SAVE_MSG_PDU_REQ;
  Begin(pp_Object, vl_Pdu ? SPM_ACT_SAVE_PDU : SPM_ACT_SAVE);
  u8 vl_Pos = spm_Appi(pp_Object, 0);
  g_spm.v_PosInSim = vl_Pos;
  if (const u8 c = Unusable(1); c != 0) return Refused(c);
  // Position 0 asks for the first free record; the position found is stored so that the
  // confirmation can name it.
  if (vl_Pos == 0) {
    vl_Pos = spm2_27GetFirstFreeSmsRecord();
    if (vl_Pos == 0) return Refused(SPM_CAUSE_NO_FREE);
  }
  if (vl_Pos > g_spm.v_NbSmsRecords) return Refused(SPM_CAUSE_INVALID);
  g_spm.v_PosInSim = vl_Pos;
  std::memset(a_Raw, 0xFF, sizeof a_Raw);
  t_spm_Sms s{};
  if (vl_Pdu) {
    const auto r = upv_Body<t_spm_AppiSaveMsgPduReq>(spm_Msg(pp_Object));
    std::memcpy(a_Raw, r.a_StatusAndMessagePdu, SPM_RECORD_LENGTH);
    // A zero here means that the PDU has no service-centre address, so the one of the default
    // parameter record is inserted.
    if (a_Raw[1] == 0) {
      const t_spm_RecordSmspImage& d = a_spm_RecordSmspImage[spm_DefaultSmsp() - 1];
      // There is no address to insert if the default record is free, if its SPM_PI_SCA bit is set
      // (the bit marks the address as absent), or if the number is empty.
      if (d.v_ParamIndicator == 0xFF || (d.v_Smsp.s_ParamIndicators & SPM_PI_SCA) ||
          d.v_Smsp.s_ServCentAdd.a_PhoneNumber[0] == 0)
        return Refused(SPM_CAUSE_NO_SCA);
      spm2_110EncodeNewScaInStatusAndMsgPdu(a_Raw, &d.v_Smsp.s_ServCentAdd);
    }
    // Decoded only for the checks below; what is written remains the raw PDU.
    spm2_5DecodeSms(a_Raw + 1, SPM_RECORD_LENGTH - 1, &s, a_Raw[0] & 7, SPM_UD_RAW);
  } else {
    const auto r = upv_Body<t_spm_AppiSaveMsgReq>(spm_Msg(pp_Object));
    s.v_Status = r.v_MessageStatus;
    s.s_ServCentAdd = r.s_ServCentAdd;
    s.u_SmsTPDU = r.u_MsgTPDU;
  }
  // Status 1, 3, 5 or 7; alphabet 0-2; class 0-4.
  const bool vl_Deliver = s.v_Status == SPM_READ || s.v_Status == SPM_TO_BE_READ;
  // The message body is a union, so the status decides whether the coding scheme is read from the
  // deliver or the submit form.
  const t_spm_DataCodingScheme& d = vl_Deliver ? s.u_SmsTPDU.s_Deliver.s_DCS : s.u_SmsTPDU.s_Submit.s_DCS;
  const bool vl_Status = s.v_Status == SPM_READ || s.v_Status == SPM_TO_BE_READ || s.v_Status == SPM_SENT ||
                         s.v_Status == SPM_TO_BE_SENT;
  if (!vl_Status || d.v_Alphabet > UPV_ALPHABET_UCS2 || d.v_Class > UPV_NO_CLASS) return Refused(SPM_CAUSE_INVALID);
  if (!vl_Pdu) {
    u8 al_Pdu[SPM_PDU_MAX];
    // A result of 0 means the fields could not be encoded, and nothing is written.
    if (spm2_35EncodeSms(&s, al_Pdu) == 0) return Refused(SPM_CAUSE_INVALID);
    a_Raw[0] = s.v_Status;
    std::memcpy(a_Raw + 1, al_Pdu + 1, std::min<u16>(al_Pdu[0], SPM_RECORD_LENGTH - 1));
  }
  if (!WriteRaw(vl_Pos, a_Raw)) return Refused(SPM_CAUSE_NOT_USABLE);
  return a_spm_WaitSapCnfForSms;
}

// ---------------------------------------------------------------- set to read

const t_OperationDescriptor* spm1_92SetToReadReq(t_RtkObject* pp_Object) {
  Begin(pp_Object, SPM_ACT_SET_READ);
  const auto r = upv_Body<t_spm_AppiSetNewMsgToStatusReadReq>(spm_Msg(pp_Object));
  g_spm.v_PosInSim = r.v_PosInSim;
  // Kept for the final confirmation, before the position starts moving through the parts.
  v_FirstPos = r.v_PosInSim;
  // Both services are needed because the sequence reads records and writes them back.
  if (!spm_Usable(0) || !spm_Usable(1)) return Refused(SPM_CAUSE_NOT_USABLE);
  if (r.v_PosInSim == 0 || r.v_PosInSim > g_spm.v_NbSmsRecords) return Refused(SPM_CAUSE_INVALID);
  const u8 vl_Status = a_spm_RecordImage[r.v_PosInSim - 1].v_Status;
  // Only the first part is required to be unread; SetPartToRead handles later parts by their own
  // status.
  if (vl_Status != SPM_TO_BE_READ && vl_Status != SPM_SR_TO_BE_READ) return Refused(SPM_CAUSE_INVALID);
  // Copied out of the request because the list is used up over several SIM answers, after this
  // message has been handled.
  std::memcpy(g_spm.a_SmsStatusPosList, r.a_PosList, sizeof r.a_PosList);
  s_DestAdd = r.s_DestAdd;
  v_MenuIndex = r.v_MenuIndex;
  return SetPartToRead(r.v_PosInSim);
}

// ---------------------------------------------------------------- SIM answers on EF SMS

const t_OperationDescriptor* spm1_93SmsAnswerForRequest(const t_MsgHeader* pp_Msg, bool vp_Read) {
  const u8 vl_Pos = g_spm.v_PosInSim;
  switch (g_spm.v_CurrentAction) {
    case SPM_ACT_READ:
    case SPM_ACT_READ_PDU:
      if (vp_Read) {
        const u16 n = RawOf(pp_Msg);
        // Without a rewrite the answer can go out at once. Otherwise it waits until the record is
        // stored as read.
        if (!v_Rewrite) {
          ReadCnfFromRecord(vl_Pos, a_Raw, n);
          return spm2_120GetBack();
        }
        // Only the status byte changes; the rest of the record goes back as it was read.
        a_Raw[0] = SPM_READ;
        if (!WriteRaw(vl_Pos, a_Raw)) return Refused(SPM_CAUSE_NOT_USABLE);
        return nullptr;
      }
      // Written back as read; the PC is told the status it read (unread).
      ImageFromRaw(vl_Pos);
      // Restored after the image is built, so the image holds the read status while the answer
      // shows the earlier one.
      a_Raw[0] = v_StatusRead;
      if (g_spm.v_CurrentAction == SPM_ACT_READ_PDU) ReadCnfFromRecord(vl_Pos, a_Raw, SPM_RECORD_LENGTH);
      else ReadCnfFromImage(vl_Pos, v_StatusRead);
      Refresh();
      return spm2_120GetBack();
    case SPM_ACT_DELETE: {
      const t_spm_RecordImage& r = a_spm_RecordImage[vl_Pos - 1];
      // A sent message with a status report also has a record in EF SMSR, which is freed before
      // the deletion is finished.
      if ((r.v_WhichInfo & SPM_WI_STATUS_REPORT) && r.v_Status == SPM_SENT &&
          g_spm.v_StatusReport == SPM_SMSR_USABLE) {
        for (u8 n = 1; n <= g_spm.v_NbSmsrRecords; ++n) {
          if (a_spm_StatusReportImage[n - 1] != vl_Pos) continue;
          // Cleared before the request is sent, so the table no longer links this report to the
          // record, even if the SIM write is refused.
          a_spm_StatusReportImage[n - 1] = 0;
          u8 al_Empty[SMSR_RECORD_LENGTH];
          std::memset(al_Empty, 0xFF, sizeof al_Empty);
          // A first byte of 0 marks the report record as free, the same value the SMSR start-up
          // step tests for.
          al_Empty[0] = 0;
          if (upv1_18SimAllowedRecordUpdReq(PROCESS_SPM, SPM_EF_SMSR, n, sizeof al_Empty, al_Empty, sizeof al_Empty))
            return a_spm_WaitUnusedSapCnfOnSmsr;
          // Only the first matching report is handled. If its update cannot be sent, the deletion
          // is finished anyway.
          break;
        }
      }
      return FinishDelete();
    }
    case SPM_ACT_SAVE:
    case SPM_ACT_SAVE_PDU: {
      ImageFromRaw(vl_Pos);
      // Messages saved by other processes get an image and a confirmation but are not inserted
      // into the menu table here.
      if (s_spm_RecepContext.v_ProcessName == PROCESS_MMI)
        sms3_01SmsInsertMsgIntoMenuTable(&a_spm_RecordImage[vl_Pos - 1], vl_Pos, 0);
      t_spm_AppiPosInSimErr c{{}, vl_Pos, 0, 0};
      // The operation is derived from the request, so one call serves both the plain and the PDU
      // save.
      spm_ReplyBody(upv_OpWithKind(s_spm_RecepContext.v_OperationType, UPV_CNF), c);
      Refresh();
      return spm2_120GetBack();
    }
    case SPM_ACT_SET_READ: {
      if (vp_Read) {
        RawOf(pp_Msg);
        // The record just read is written back with the new status; its confirmation arrives here
        // again with vp_Read false.
        a_Raw[0] = v_NewStatus;
        if (!WriteRaw(vl_Pos, a_Raw)) return Refused(SPM_CAUSE_NOT_USABLE);
        return nullptr;
      }
      ImageFromRaw(vl_Pos);
      // Only unsent parts were given the new destination, so only they need the outbox entry
      // updated.
      if (v_NewStatus == SPM_SENT) sms3_65UpdateOutboxOaDa(v_MenuIndex, &s_DestAdd);
      const u8 vl_Next = spm2_152SearchStatusPosInList();
      // Position 0 ends the sequence, and so does one beyond the file.
      if (vl_Next != 0 && vl_Next <= g_spm.v_NbSmsRecords) {
        const t_OperationDescriptor* pl_State = SetPartToRead(vl_Next);
        // The waiting state is already the current one, so nullptr is returned; a refusal has its
        // own state to go to.
        return pl_State == a_spm_WaitSapCnfForSms ? nullptr : pl_State;
      }
      t_spm_AppiPosInSimErr c{{}, v_FirstPos, 0, 0};
      spm_ReplyBody(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, c);
      Refresh();
      return spm2_120GetBack();
    }
    default: return nullptr;
  }
}

// Only sends the error to the requester; the change of state is left to the caller.
void spm1_94RequestSimError(const t_spm_SimCause& rp_Cause) { Err(rp_Cause.v_CauseSelect, rp_Cause.v_Cause); }

// ---------------------------------------------------------------- parameters

namespace {

void ParamCnf(t_OperationType vp_Op, u8 vp_Pos, const t_spm_Smsp& rp_Smsp) {
  t_spm_AppiSaveParamReqReadParamCnf c{};
  c.v_PosInSim = vp_Pos;
  c.v_DefaultParamId = vp_Pos == spm_DefaultSmsp() ? 1 : 0;
  c.s_Smsp = rp_Smsp;
  spm_ReplyBody(vp_Op, c);
}

bool ReadSmsp(u8 vp_Pos) { return upv1_17SimAllowedRecordReadReq(PROCESS_SPM, SPM_EF_SMSP, vp_Pos); }

// The parameter record from the write request until its confirmation, when
// spm1_28SimRecordUpdateCnfSmsp builds the image from it.
u8 a_SmspRecord[255];

}  // namespace

const t_OperationDescriptor* spm1_87ReadParamReq(t_RtkObject* pp_Object) {
  const t_OperationType vl_Op = spm_Msg(pp_Object)->v_OperationType;
  Begin(pp_Object, SPM_ACT_READ_PARAM);
  const u8 n = g_spm.v_NbSmspRecords;
  u8 vl_Pos = spm_Appi(pp_Object, 0);
  v_DefaultParamId = vl_Op == APPI_SMS_READ_PARAM_REQ ? spm_Appi(pp_Object, 1) : u8{0};
  // Bit 0 asks for the default record and overrides the position given.
  if (vl_Op == APPI_SMS_READ_PARAM_REQ && (v_DefaultParamId & 1)) vl_Pos = spm_DefaultSmsp();
  // Wraps round like the message reads: with 3 records, next after 3 is 1 and previous before 1 is
  // 3. In a file without records, both results fail the range check below.
  if (vl_Op == APPI_SMS_READ_NEXT_PARAM_REQ) vl_Pos = vl_Pos >= n ? u8{1} : static_cast<u8>(vl_Pos + 1);
  if (vl_Op == APPI_SMS_READ_PREVIOUS_PARAM_REQ) vl_Pos = vl_Pos <= 1 || vl_Pos > n ? n : static_cast<u8>(vl_Pos - 1);
  // Stored before the checks so that an error names the position that was worked out.
  g_spm.v_PosInSim = vl_Pos;
  if (const u8 c = Unusable(4); c != 0) return Refused(c);
  if (vl_Pos == 0 || vl_Pos > n) return Refused(SPM_CAUSE_INVALID);
  if (!ReadSmsp(vl_Pos)) return Refused(SPM_CAUSE_NOT_USABLE);
  return a_spm_WaitSapCnfForSmsp;
}

const t_OperationDescriptor* spm1_88ProfileInfoReq(t_RtkObject* pp_Object) {
  spm2_51InitializeRecepContext(pp_Object);
  const u8 vl_Index = spm_Appi(pp_Object, 0);
  u8 vl_Cause = Unusable(4);
  // The index counts from 0, unlike the record positions: index 0 is record 1, so an index equal
  // to the record count is already out of range.
  if (vl_Cause == 0 && vl_Index >= g_spm.v_NbSmspRecords) vl_Cause = SPM_CAUSE_NOT_FOUND;
  if (vl_Cause != 0) {
    t_spm_AppiErr e{{}, SPM_CAUSE_SELECT, vl_Cause};
    spm_ReplyBody(APPI_SMS_READ_PARAM_PROFILE_INFO_ERR, e);
  } else {
    struct {
      t_upv_AppiMsgHeader s_Header;
      t_spm_Smsp s_Smsp;
    } c{};
    c.s_Smsp = a_spm_RecordSmspImage[vl_Index].v_Smsp;
    // The answer goes to the MMI whichever process asked, while the error above goes back to the
    // requester.
    spm_Straight(PROCESS_MMI, APPI_SMS_READ_PARAM_PROFILE_INFO_CNF, c);
  }
  return spm2_52GetBackRecepContext();
}

const t_OperationDescriptor* spm1_89DeleteParamReq(t_RtkObject* pp_Object) {
  Begin(pp_Object, SPM_ACT_DELETE_PARAM);
  const u8 vl_Pos = spm_Appi(pp_Object, 0);
  g_spm.v_PosInSim = vl_Pos;
  if (const u8 c = Unusable(5); c != 0) return Refused(c);
  if (vl_Pos == 0 || vl_Pos > g_spm.v_NbSmspRecords) return Refused(SPM_CAUSE_INVALID);
  const u16 vl_Length = static_cast<u16>(v_spm_SmspAlphaIdLength + SPM_SMSP_FIXED);
  // A record full of 0xFF has an indicator of 0xFF too, which is what marks it as free.
  std::memset(a_SmspRecord, 0xFF, sizeof a_SmspRecord);
  if (!upv1_18SimAllowedRecordUpdReq(PROCESS_SPM, SPM_EF_SMSP, vl_Pos, vl_Length, a_SmspRecord,
                                     static_cast<u8>(vl_Length)))
    return Refused(SPM_CAUSE_NOT_USABLE);
  return a_spm_WaitSapCnfForSmsp;
}

const t_OperationDescriptor* spm1_90SaveParamReq(t_RtkObject* pp_Object) {
  Begin(pp_Object, SPM_ACT_SAVE_PARAM);
  const auto r = upv_Body<t_spm_AppiSaveParamReqReadParamCnf>(spm_Msg(pp_Object));
  u8 vl_Pos = r.v_PosInSim;
  v_DefaultParamId = r.v_DefaultParamId;
  g_spm.v_PosInSim = vl_Pos;
  // A new default has to name its record; the search for a free one below serves only saves that
  // do not set the default.
  if ((r.v_DefaultParamId & 1) && vl_Pos == 0) return Refused(SPM_CAUSE_INVALID);
  if (const u8 c = Unusable(5); c != 0) return Refused(c);
  // Position 0 takes the first record whose indicator is 0xFF; the loop stops as soon as one is
  // found.
  if (vl_Pos == 0) {
    for (u8 n = 1; n <= g_spm.v_NbSmspRecords && vl_Pos == 0; ++n)
      if (a_spm_RecordSmspImage[n - 1].v_ParamIndicator == 0xFF) vl_Pos = n;
    if (vl_Pos == 0) return Refused(SPM_CAUSE_NO_FREE);
  }
  if (vl_Pos > g_spm.v_NbSmspRecords) return Refused(SPM_CAUSE_INVALID);
  g_spm.v_PosInSim = vl_Pos;
  // The default record is kept as one bit: position 1 gives (1 + 1) & 1 = 0 and clears it,
  // position 2 gives 1 and sets it.
  if (r.v_DefaultParamId & 1)
    upv0_SaveBlockBits(BLOCK_QUICK_SETTINGS, 0, DEFAULT_SMSP_BIT, ((vl_Pos + 1) & 1) ? u32{DEFAULT_SMSP_BIT} : u32{0});
  s_spm_RecordSmsp = r.s_Smsp;
  // The record is the alpha identifier plus the fixed part, as sized from the file list at
  // start-up.
  const u16 vl_Length = static_cast<u16>(v_spm_SmspAlphaIdLength + SPM_SMSP_FIXED);
  spm2_79EncodeSmsp(&s_spm_RecordSmsp, a_SmspRecord);
  if (!upv1_18SimAllowedRecordUpdReq(PROCESS_SPM, SPM_EF_SMSP, vl_Pos, vl_Length, a_SmspRecord,
                                     static_cast<u8>(vl_Length)))
    return Refused(SPM_CAUSE_NOT_USABLE);
  return a_spm_WaitSapCnfForSmsp;
}

const t_OperationDescriptor* spm1_91SearchSmspReq(t_RtkObject* pp_Object) {
  Begin(pp_Object, SPM_ACT_SEARCH_PARAM);
  const auto r = upv_Body<t_spm_AppiSmsp>(spm_Msg(pp_Object));
  t_upv_ShortPhoneNumber sl_Address{};
  // Copies no more than the message holds after byte 12; what is missing stays zero.
  std::memcpy(&sl_Address, reinterpret_cast<const u8*>(spm_Msg(pp_Object)) + 12,
              std::min<u16>(sizeof sl_Address, spm_Msg(pp_Object)->v_Length > 12 ? spm_Msg(pp_Object)->v_Length - 12 : 0));
  (void)r;
  if (const u8 c = Unusable(4); c != 0) return Refused(c);
  u8 al_Encoded[SPM_ADDRESS_MAX];
  const u8 vl_Length = spm2_38EncodeTPDUAddress(&sl_Address, al_Encoded);
  // An address that encodes to length 0 skips the loop, as comparing zero bytes would match the
  // first record.
  for (u8 n = 1; vl_Length > 0 && n <= g_spm.v_NbSmspRecords; ++n) {
    // Only the encoded bytes are compared, against the address kept in the image. The full
    // parameters are then read from the SIM.
    if (std::memcmp(a_spm_RecordSmspImage[n - 1].a_DestAdd, al_Encoded, vl_Length) != 0) continue;
    g_spm.v_PosInSim = n;
    if (!ReadSmsp(n)) return Refused(SPM_CAUSE_NOT_USABLE);
    return a_spm_WaitSapCnfForSmsp;
  }
  return Refused(SPM_CAUSE_NOT_FOUND);
}

const t_OperationDescriptor* spm1_27SimRecordReadCnfSmsp(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = spm_Msg(pp_Object);
  // Sending a message also reads a parameter record, so its answer arrives here and is handed on
  // before it is taken for a parameter request.
  if (g_spm.v_CurrentAction == SPM_ACT_SEND_PDU || g_spm.v_CurrentAction == SPM_ACT_SEND)
    return spm1_65DefaultRecordForPdu(m, false);
  const u8* d = nullptr;
  const u16 n = spm_RecordData(m, &d);
  t_spm_Smsp sl_Smsp;
  spm2_6DecodeSmsp(d, n, &sl_Smsp);
  // A search and a read end in the same answer from the SIM; the action decides which confirmation
  // goes out.
  if (g_spm.v_CurrentAction == SPM_ACT_SEARCH_PARAM) {
    t_spm_AppiSmsp a{};
    a.v_PosInSim = g_spm.v_PosInSim;
    a.s_Smsp = sl_Smsp;
    spm_ReplyBody(APPI_SMS_SEARCH_RECORD_SMSP_CNF, a);
  } else {
    ParamCnf(APPI_SMS_READ_PARAM_CNF, g_spm.v_PosInSim, sl_Smsp);
  }
  return spm2_120GetBack();
}

const t_OperationDescriptor* spm1_28SimRecordUpdateCnfSmsp(t_RtkObject*) {
  const u8 vl_Pos = g_spm.v_PosInSim;
  t_spm_RecordSmspImage& i = a_spm_RecordSmspImage[vl_Pos - 1];
  // Taken before the image changes, because the free count may move only when a record really
  // turns from free to used or back.
  const bool vl_WasFree = i.v_ParamIndicator == 0xFF;
  if (g_spm.v_CurrentAction == SPM_ACT_DELETE_PARAM) {
    // Deleting a record that was already free must not count it twice.
    if (!vl_WasFree) ++g_spm.v_NbFreeSmspRecords;
    std::memset(&i, 0, sizeof i);
    // The same empty form as spm2_81FreeInfoOnSimFiles gives, so later searches see the record as
    // free.
    i.v_ParamIndicator = 0xFF;
    std::memset(i.a_DestAdd, 0xFF, sizeof i.a_DestAdd);
    t_spm_AppiPosInSimErr c{{}, vl_Pos, 0, 0};
    spm_ReplyBody(APPI_SMS_DELETE_PARAM_CNF, c);
    return spm2_120GetBack();
  }
  const u8 Y = v_spm_SmspAlphaIdLength;
  // The image is built from the record that was sent, since the confirmation is not read. The
  // indicator and address sit after the alpha identifier.
  i.v_ParamIndicator = a_SmspRecord[Y];
  std::memcpy(i.a_DestAdd, a_SmspRecord + Y + 1, SPM_ADDRESS_MAX);
  spm2_6DecodeSmsp(a_SmspRecord, static_cast<u16>(Y + SPM_SMSP_FIXED), &i.v_Smsp);
  // Overwriting a used record leaves the count alone: with 1 free of 2, saving into the free one
  // gives 0, and saving into the other leaves 1.
  if (vl_WasFree && i.v_ParamIndicator != 0xFF && g_spm.v_NbFreeSmspRecords > 0) --g_spm.v_NbFreeSmspRecords;
  // The error layout serves as confirmation, with the position first and then a flag telling
  // whether this is the default record.
  t_spm_AppiReadSaveParamErr c{{}, vl_Pos, static_cast<u8>(vl_Pos == spm_DefaultSmsp() ? 1 : 0), 0, 0};
  spm_ReplyBody(APPI_SMS_SAVE_PARAM_CNF, c);
  return spm2_120GetBack();
}
