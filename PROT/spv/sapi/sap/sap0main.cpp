// SIM access: variables, commands to the card driver, the requests of the
// file family, file selection along the path, the card's answers and going
// idle.
#include <algorithm>

#include "din3gd.h"
#include "rapi.h"
#include "rtkpool.h"
#include "sap0int.h"
#include "sap0tab.h"
#include "upvi.h"

u32 v_sap_Flags;
// Index 0 is the MF, so an empty position needs its own value, SAP_NO_FILE, and not zero.
u16 v_sap_DirectoryIndexId = SAP_NO_FILE, v_sap_FileIndexId = SAP_NO_FILE;
u16 v_sap_DirIndexIdSelSaved = SAP_NO_FILE, v_sap_FileIndexIdSelSaved = SAP_NO_FILE;
// Room for the MF, two directories and an EF, the deepest path BuildPath accepts.
u16 a_sap_PathToMF[4];
u8 v_sap_FileDepth, v_sap_CurrentSelectDepth;
u16 v_sap_LengthData;
u8 v_sap_NTotalRecord, v_sap_CurrentEFType, v_sap_LengthStatus;
u8 v_sap_ClockStatus, v_sap_Phase = SAP_PHASE_UNKNOWN, v_sap_TypeSeekPhase0 = SAP_SEEK_UNKNOWN;
u8 v_sap_TotalNum, v_sap_NRecord, v_sap_NbAnswersSinceReset, v_sap_ToSap_Index, v_sap_ToSap_ACRefNumber;
u16 v_sap_DisconnectCause;
u8 v_sap_SIMVoltage;
// sap_ResetVariables leaves the three protected variables alone. The speed and hard failure marks
// must outlast the resets they influence.
DIN_PROTECTED_RAM u8 v_sap_EnhcdSpeedPb;
DIN_PROTECTED_RAM u8 v_sap_HardCauseFailure;
DIN_PROTECTED_RAM u8 v_sap_TermProfileSent;
u8 v_sap_ToolkitSW1, v_sap_ToolkitSW2;
u32 v_sap_TickTimePollInterval;
t_MsgHeader* p_sap_SaveBlockTermProfile;
t_MsgHeader* p_sap_CapiReturn;
u8* p_sap_CapiWrite;
u16 v_sap_CapiRoom;
t_hsmc_TdaSendDataToCardReq* p_sap_MainCdeSL;
t_hsmc_TdaSendDataToCardReq* p_sap_Select2Sim;
t_hsmc_TdaSendDataToCardReq* p_sap_SeekSim;
u8* p_sap_Pattern;
t_MsgHeader* p_sap_SaveCapiReceipt;
t_RtkQueue s_sap_PrivQueue;
t_ProcessIdentity s_sap_ReplyTo;
t_OperationType v_sap_ReplyOp, v_sap_RequestOp;
u8 v_sap_LastIns;
bool v_sap_StatusAfter92;

namespace {

constexpr t_ProcessIdentity Self() { return rtk_MakeIdentity(0, PROCESS_SAP); }
constexpr t_TimerID TimerId(t_OperationType vp_Op) { return rtk_TimerIdentity(0, PROCESS_SAP, vp_Op); }

// Clearing the pointer as well makes a repeated release do nothing, so sap_ReleasePending may be
// called at any stage of a request.
template <typename T>
void Free(T** pp_Block) {
  if (*pp_Block != nullptr) RtkReleaseMemory(*pp_Block);
  *pp_Block = nullptr;
}

// Directories take the lowest IndexIds, from the MF at 0 to SAP_LAST_DIRECTORY. EFs come after
// them.
bool IsDirectory(u16 vp_Index) { return vp_Index <= SAP_LAST_DIRECTORY; }

// Directory that holds EF vp_Index, parent of directory vp_Dir (-1: none).
s8 DirectoryOf(u16 vp_Index, const s16* pp_Table) {
  // Entry d is taken as the highest index that directory d holds, and the first entry not below
  // vp_Index wins. With entries 2, 5 and 9, index 4 would give directory 1. The comparison is
  // signed, so a negative entry matches no index.
  for (s8 d = 0; d <= SAP_LAST_DIRECTORY; ++d)
    if (pp_Table[d] >= static_cast<s16>(vp_Index)) return d;
  return -1;
}

// a_sap_PathToMF from the MF down to vp_Target; false for an IndexId that
// no path reaches.
bool BuildPath(u16 vp_Target) {
  // The path is collected from the target upwards and then reversed. If the tables put EF 27 in
  // directory 3 under the MF, al_Up becomes 27, 3, 0 and a_sap_PathToMF becomes 0, 3, 27 with
  // v_sap_FileDepth 2.
  u16 al_Up[4];
  u8 n = 0;
  s16 vl_At = static_cast<s16>(vp_Target);
  if (vp_Target > SAP_LAST_EF) return false;
  if (!IsDirectory(vp_Target)) {
    al_Up[n++] = vp_Target;
    vl_At = DirectoryOf(vp_Target, ka_sap_IndexFile);
    if (vl_At < 0) return false;
  }
  // The limit on n keeps the fourth place free for the MF. A chain that is longer, or that ends in
  // -1, fails the test after the loop.
  while (vl_At > 0 && n < 3) {
    al_Up[n++] = static_cast<u16>(vl_At);
    vl_At = DirectoryOf(static_cast<u16>(vl_At), ka_sap_IndexDir);
  }
  if (vl_At != 0) return false;
  al_Up[n++] = 0;
  for (u8 i = 0; i < n; ++i) {
    u16 vl_Index = al_Up[n - 1 - i];
    // Callers name SAP_DF_GSM whatever the card has. On a card started with SAP_DF_DCS the path is
    // redirected here.
    if (vl_Index == SAP_DF_GSM && sap_Flag(SAP_DIR_DCS)) vl_Index = SAP_DF_DCS;
    a_sap_PathToMF[i] = vl_Index;
  }
  // The depth is the index of the last element, not their number: 0 stands for the MF itself.
  v_sap_FileDepth = static_cast<u8>(n - 1);
  return true;
}

u16 FileId(u16 vp_Index) { return vp_Index < UPV_NB_FILES ? a_upv_StatusOfFile[vp_Index].v_FileId : 0; }

// SELECT of path element vp_Depth; the SELECT sent notes what it names.
void SelectElement(u8 vp_Depth) {
  v_sap_CurrentSelectDepth = vp_Depth;
  const u16 vl_Index = a_sap_PathToMF[vp_Depth];
  if (IsDirectory(vl_Index)) {
    // Selecting a directory leaves no EF selected, while selecting an EF keeps the directory.
    // sap2_16FileStatusUpdt reads this pair to find out which file the card did not have.
    v_sap_DirIndexIdSelSaved = vl_Index;
    v_sap_FileIndexIdSelSaved = SAP_NO_FILE;
  } else {
    v_sap_FileIndexIdSelSaved = vl_Index;
  }
  u8 al_Id[2];
  // The card expects the identifier with its high byte first, so 0x7F20 would go out as 7F 20.
  rtk_PutBe16(al_Id, FileId(vl_Index));
  p_sap_Select2Sim = sap_NewCommand(SAP_INS_SELECT, 0, 0, 2, al_Id);
  sap_SendCommand(&p_sap_Select2Sim);
}

// The main command completed from the selected file, then sent.
const t_OperationDescriptor* SendMainCommand() {
  t_hsmc_TdaSendDataToCardReq* c = p_sap_MainCdeSL;
  if (c == nullptr) return sap0_46IddleMode();
  switch (c->v_Instruction) {
    case SAP_INS_READ_BINARY:
    case SAP_INS_READ_RECORD:
      // The length is known only after the file has been selected, which is why the read commands
      // are built with P3 0. For a record file it is the record length.
      c->v_P3 = static_cast<u8>(v_sap_LengthData);  // 256 is P3 0
      break;
    case SAP_INS_UPDATE_RECORD:
      // A file of type 3, cyclic, is not updated by record number: P1 0 and P2 3 (previous record)
      // replace the number and the absolute mode 4 set by the request.
      if (v_sap_CurrentEFType == 3) {
        c->v_P1 = 0;
        c->v_P2 = 3;
      }
      break;
    default:
      break;
  }
  sap_SendCommand(&p_sap_MainCdeSL);
  return s_sap_Wait;
}

const t_OperationDescriptor* FinalSelect() {
  SelectElement(v_sap_FileDepth);
  // For an enquiry the response to this SELECT is itself the result, so Wait handles it. Otherwise
  // Select2 stores the file's data and then sends the main command.
  return sap_Flag(SAP_FILE_ENQUIRE) ? s_sap_Wait : s_sap_Select2;
}

const t_OperationDescriptor* NextPathElement() {
  const u8 vl_Next = static_cast<u8>(v_sap_CurrentSelectDepth + 1);
  // With the path 0, 3, 27 and depth 2, element 1 follows element 0 in Select1. After element 1
  // the next index is 2, so the EF is left to FinalSelect.
  if (vl_Next >= v_sap_FileDepth) return FinalSelect();
  SelectElement(vl_Next);
  return s_sap_Select1;
}

// A reply of the request that names no file the path can reach.
const t_OperationDescriptor* RefuseIndex(u8 vp_Index) {
  // An enquiry may ask for an index that does not exist, so that is not reported. For other
  // requests the index fills the low bits of the code: index 80 gives 0x05000E50.
  if (!sap_Flag(SAP_FILE_ENQUIRE)) sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_INDEX | vp_Index);
  sap_ReleasePending();
  sap_SendErr(s_sap_ReplyTo, sap_Err(v_sap_RequestOp), vp_Index, SAP_CAUSE_INVALID_REQUEST, 0, 0);
  return sap0_46IddleMode();
}

// The response data into the reply, each field at most what it holds.
void CopyResponse(const u8* pp_Data, u16 vp_Length) {
  u8* b = reinterpret_cast<u8*>(p_sap_CapiReturn);
  if (b == nullptr) return;
  auto Copy = [&](u8* pp_To, u16 vp_Room, u16 vp_From) -> u16 {
    // Copies what is left of the response from vp_From, cut to the field: of 10 bytes, starting at
    // 4 with room for 8, 6 are copied. A start at or past the end copies nothing, and the
    // subtraction never goes below zero.
    const u16 n = vp_Length > vp_From ? std::min<u16>(static_cast<u16>(vp_Length - vp_From), vp_Room) : 0;
    std::memcpy(pp_To, pp_Data + vp_From, n);
    return n;
  };
  switch (v_sap_ReplyOp) {
    case MOBI_SAP_BINARY_READ_CNF: {
      auto* r = reinterpret_cast<t_sap_BinaryReadCnf*>(b);
      r->v_LengthData = Copy(r->a_BinaryData, sizeof r->a_BinaryData, 0);
      break;
    }
    case MOBI_SAP_RECORD_READ_CNF: {
      auto* r = reinterpret_cast<t_sap_RecordReadCnf*>(b);
      r->v_LengthOfRecord = static_cast<u8>(Copy(r->a_RecordData, sizeof r->a_RecordData, 0));
      break;
    }
    case MOBI_SAP_RUN_GSM_ALGO_CNF: {
      auto* r = reinterpret_cast<t_sap_RunGsmAlgoCnf*>(b);
      // RUN GSM ALGORITHM returns SRES directly followed by Kc, so the second copy starts where
      // a_SimSres ends.
      Copy(r->a_SimSres, sizeof r->a_SimSres, 0);
      Copy(r->a_SimKc, sizeof r->a_SimKc, sizeof r->a_SimSres);
      break;
    }
    case MOBI_SAP_RECORD_INCREASE_CNF: {
      auto* r = reinterpret_cast<t_sap_RecordIncreaseCnf*>(b);
      Copy(r->a_RecordIncreased, sizeof r->a_RecordIncreased, 0);
      // The record length comes from the selected file, since the answer to INCREASE also carries
      // the added value after the record.
      r->v_LengthOfRecord = static_cast<u8>(v_sap_LengthData);
      break;
    }
    case MOBI_SAP_ENVELOPE_CNF: {
      auto* r = reinterpret_cast<t_sap_EnvelopeCnf*>(b);
      r->v_LengthData = Copy(r->a_AckData, sizeof r->a_AckData, 0);
      break;
    }
    case MOBI_SAP_SIM_TOOLKIT_IND: {
      auto* r = reinterpret_cast<t_sap_SimToolkitInd*>(b);
      Copy(r->a_ToolkitCmd, sizeof r->a_ToolkitCmd, 0);
      break;
    }
    case MOBI_SAP_FILE_ENQUIRE_CNF: {
      auto* r = reinterpret_cast<t_sap_FileEnquireCnf*>(b);
      r->v_LengthInfo = static_cast<u8>(Copy(r->a_FileInfo, sizeof r->a_FileInfo, 0));
      if (vp_Length > 0 && a_sap_PathToMF[v_sap_FileDepth] == SAP_EF_SMS &&
          v_sap_TypeSeekPhase0 == SAP_SEEK_TYPE_1 && r->v_LengthInfo >= 15) {
        // The size counted by SEEK type 1: 100 records at most.
        const u16 vl_Size = static_cast<u16>(rtk_GetBe16(&r->a_FileInfo[2]));
        // With records of 176 bytes the limit is 100 * 176 = 17600, so a file of 150 records,
        // 26400 bytes, is announced as 17600. Byte 15 gives the record length, hence the test for
        // at least 15 bytes.
        const u16 vl_Max = static_cast<u16>(SAP_SMS_TYPE1_RECORDS * r->a_FileInfo[14]);
        if (vl_Size > vl_Max) rtk_PutBe16(&r->a_FileInfo[2], vl_Max);
      }
      break;
    }
    default:
      break;
  }
}

bool IsToolkitExchange() {
  return v_sap_RequestOp == MOBI_SAP_ENVELOPE_REQ || v_sap_RequestOp == MOBI_SAP_TERMINAL_RESPONSE_REQ;
}

// Passes SW1 to the requester, who can see from 0x91 that the card has a proactive command
// waiting.
void SetProactiveSession(u8 vp_Sw1) {
  if (p_sap_CapiReturn == nullptr) return;
  if (v_sap_ReplyOp == MOBI_SAP_ENVELOPE_CNF)
    reinterpret_cast<t_sap_EnvelopeCnf*>(p_sap_CapiReturn)->v_ProactiveSession = vp_Sw1;
  if (v_sap_ReplyOp == MOBI_SAP_TERMINAL_RESPONSE_CNF)
    reinterpret_cast<t_sap_TerminalResponseCnf*>(p_sap_CapiReturn)->v_ProactiveSession = vp_Sw1;
}

// The IndexId an error reply names.
u8 ErrorIndexId() {
  // The first group names the index exactly as requested. The second takes the end of the built
  // path, where SAP_DF_DCS may have replaced SAP_DF_GSM. Requests without a file fall back on the
  // last selection.
  switch (v_sap_RequestOp) {
    case MOBI_SAP_RUN_GSM_ALGO_REQ:
    case MOBI_SAP_BINARY_READ_REQ:
    case MOBI_SAP_BINARY_UPDATE_REQ:
      return v_sap_ToSap_Index;
    case MOBI_SAP_FILE_INVALIDATE_REQ:
    case MOBI_SAP_FILE_REHABILITATE_REQ:
    case MOBI_SAP_FILE_ENQUIRE_REQ:
    case MOBI_SAP_RECORD_INCREASE_REQ:
    case MOBI_SAP_RECORD_READ_REQ:
    case MOBI_SAP_RECORD_UPDATE_REQ:
      return static_cast<u8>(a_sap_PathToMF[v_sap_FileDepth]);
    default:
      return static_cast<u8>(v_sap_FileIndexIdSelSaved != SAP_NO_FILE ? v_sap_FileIndexIdSelSaved
                                                                       : v_sap_DirIndexIdSelSaved);
  }
}

const t_OperationDescriptor* StartSeek(u8 vp_Mode);

// After a counted match: authentication waiting at the head of the queue
// goes first, the enquiry back to the head of the queue.
bool LetAuthenticationOvertake() {
  void* pl_Env = nullptr;
  auto* pl_Top = static_cast<t_MsgHeader*>(RtkTopQueue(&s_sap_PrivQueue, &pl_Env));
  // The queue's head is only looked at until this test has passed. A request further back does not
  // interrupt the count.
  if (pl_Top == nullptr || pl_Top->v_OperationType != MOBI_SAP_RUN_GSM_ALGO_REQ || p_sap_SaveCapiReceipt == nullptr)
    return false;
  RtkDeQueue(&s_sap_PrivQueue);
  Rtk05_5SendMsgPrioToProcess(pl_Top->s_Transmitter, Self(), pl_Top->v_OperationType, pl_Top);
  // The enquiry goes back to the head so that it is the next one served. It then starts from the
  // beginning, since sap_StartRequest sets v_sap_TotalNum to 0.
  RtkQueueFirst(&s_sap_PrivQueue, p_sap_SaveCapiReceipt);
  // The queue holds the message now. Without this line sap_ReleasePending would free a block that
  // is still queued.
  p_sap_SaveCapiReceipt = nullptr;
  sap_ReleasePending();
  return true;
}

const t_OperationDescriptor* EndCount() {
  if (p_sap_CapiReturn != nullptr && v_sap_ReplyOp == MOBI_SAP_FILE_ENQUIRE_CNF)
    reinterpret_cast<t_sap_FileEnquireCnf*>(p_sap_CapiReturn)->v_SeekNumber = v_sap_TotalNum;
  sap_SendReply();
  sap_ReleasePending();
  return sap0_46IddleMode();
}

}  // namespace

// ---- Helpers -------------------------------------------------------------------

bool sap0_48Success(u8 vp_Sw1, u8 vp_Sw2) {
  // SW1 0x92 succeeds just with SW2 below 0x10, where the low digit counts the card's internal
  // retries: 92 05 is a success, 92 40 a memory problem.
  return (vp_Sw1 == 0x90 && vp_Sw2 == 0) || vp_Sw1 == 0x91 || (vp_Sw1 == 0x92 && vp_Sw2 < 0x10);
}

// An answer without its two status words reads as 00 00, which no rule
// takes for success.
t_sap_Answer sap0_47ReadAnswer(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = sap_Received(pp_Object);
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  t_sap_Answer a{b, 0, 0, 0};
  // The message must hold both status words and not exceed the largest answer. With 5 bytes after
  // the header, 3 are data and the status words are at b[3] and b[4]. A message outside the limits
  // is not counted as an answer.
  if (m->v_Length < sizeof(t_MsgHeader) + 2 || m->v_Length > sizeof(t_hsmc_TdaAnswerFromCardCnf)) return a;
  a.v_Length = static_cast<u16>(m->v_Length - sizeof(t_MsgHeader) - 2);
  a.v_Sw1 = b[a.v_Length];
  a.v_Sw2 = b[a.v_Length + 1];
  sap2_17IncrementNbReceivedAnswers();
  return a;
}

// The file becomes current; false (and a report) for a file identifier 0
// or an answer that names no known file.
bool sap0_41SaveVarNewFile(u16 vp_Index, const u8* pp_Data, u16 vp_Length) {
  // Positions count from 1, as in the GSM 11.11 response tables, and read as 0 past the end. A
  // short response therefore gives zeros and not whatever follows it in memory.
  auto Byte = [&](u8 n) -> u8 { return n <= vp_Length ? pp_Data[n - 1] : 0; };
  if (vp_Index >= SAP_NO_FILE || (Byte(5) == 0 && Byte(6) == 0)) {
    sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_FILE_ID);
    return false;
  }
  sap2_16FileStatusUpdt(pp_Data, vp_Length);
  if (IsDirectory(vp_Index)) {
    v_sap_DirectoryIndexId = vp_Index;
    // The card drops its current EF when a directory is selected, so the copy kept here must do
    // the same.
    v_sap_FileIndexId = SAP_NO_FILE;
    return true;
  }
  v_sap_FileIndexId = vp_Index;
  v_sap_CurrentEFType = Byte(14);
  const u16 vl_Size = static_cast<u16>(Byte(3) << 8 | Byte(4));
  const u8 vl_Record = Byte(15);
  // In a record file the length is one record and the size gives the count: 26400 / 176 = 150, or
  // 100 for EF SMS counted with SEEK type 1. A record length of 0 gives no records instead of a
  // division by zero. The count is cut to 255 to fit its byte.
  if (v_sap_CurrentEFType != 0) {
    v_sap_LengthData = vl_Record;
    u16 vl_Count = vl_Record != 0 ? vl_Size / vl_Record : 0;
    if (vp_Index == SAP_EF_SMS && v_sap_TypeSeekPhase0 == SAP_SEEK_TYPE_1)
      vl_Count = std::min<u16>(vl_Count, SAP_SMS_TYPE1_RECORDS);
    v_sap_NTotalRecord = static_cast<u8>(std::min<u16>(vl_Count, 255));
  } else {
    // One READ BINARY takes at most 256 bytes.
    v_sap_LengthData = std::min<u16>(vl_Size, 256);
    // EF PLMNSEL is kept to 255 bytes, so its P3 never becomes the 0 that stands for 256. The IMSI
    // is read as 9 bytes whatever size the card gives.
    if (vp_Index == SAP_EF_PLMNSEL) v_sap_LengthData = std::min<u16>(v_sap_LengthData, 255);
    if (vp_Index == SAP_EF_IMSI) v_sap_LengthData = 9;
  }
  return true;
}

void sap0_44SelectDirectory(u16 vp_Dir) {
  // The path is filled in by hand because a card has its MF selected after a reset, so only
  // element 1 needs a SELECT. The answer handling later finds the directory through this path.
  a_sap_PathToMF[0] = 0;
  a_sap_PathToMF[1] = vp_Dir;
  v_sap_FileDepth = 1;
  SelectElement(1);
}

void sap_Report(u8 vp_Level, u32 vp_Code) { din3_0GeneralDefense(vp_Level, vp_Code); }

t_MsgHeader* sap_Received(t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

void sap_SendToDriver(t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  // A null message, as left by a failed allocation, is dropped here, so callers need no test of
  // their own.
  if (pp_Msg != nullptr) Rtk05_2SendMsgToProcess(Self(), rtk_MakeIdentity(0, PROCESS_HSMC), vp_Op, pp_Msg);
}

void sap_SendToAcc(t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  if (pp_Msg != nullptr) Rtk05_2SendMsgToProcess(Self(), rtk_MakeIdentity(0, PROCESS_ACC), vp_Op, pp_Msg);
}

void sap_SendEmpty(t_ProcessIdentity vp_To, t_OperationType vp_Op) { rtk_SendMsg(Self(), vp_To, vp_Op); }

void sap_SendErr(t_ProcessIdentity vp_To, t_OperationType vp_Op, u8 vp_IndexId, u8 vp_Cause, u8 vp_Sw1,
                 u8 vp_Sw2) {
  t_sap_MobiErr sl_Err{};
  sl_Err.v_IndexId = vp_IndexId;
  sl_Err.v_CauseSelect = vp_Cause;
  sl_Err.v_Sw1 = vp_Sw1;
  sl_Err.v_Sw2 = vp_Sw2;
  rtk_SendMsg(Self(), vp_To, vp_Op, sl_Err);
}

t_hsmc_TdaSendDataToCardReq* sap_NewCommand(u8 vp_Ins, u8 vp_P1, u8 vp_P2, u8 vp_P3, const u8* pp_Data) {
  // A command without data ends after class, instruction, P1, P2 and P3, the 5 bytes added to the
  // header. sap_SendCommand tells the two kinds of TDA_ request apart by this length.
  const u16 vl_Length = pp_Data != nullptr ? static_cast<u16>(offsetof(t_hsmc_TdaSendDataToCardReq, a_Data) + vp_P3)
                                           : static_cast<u16>(sizeof(t_MsgHeader) + 5);
  auto* c = rtk_NewMsg<t_MsgHeader>(vl_Length);
  if (c == nullptr) return nullptr;
  auto* pl_Cmd = reinterpret_cast<t_hsmc_TdaSendDataToCardReq*>(c);
  pl_Cmd->v_Class = SAP_CLA;
  pl_Cmd->v_Instruction = vp_Ins;
  pl_Cmd->v_P1 = vp_P1;
  pl_Cmd->v_P2 = vp_P2;
  pl_Cmd->v_P3 = vp_P3;
  if (pp_Data != nullptr && vp_P3 != 0) std::memcpy(pl_Cmd->a_Data, pp_Data, vp_P3);
  return pl_Cmd;
}

// Takes the address of the pointer to clear it before sending: the message then belongs to the
// driver, and a later sap_ReleasePending must not free it.
void sap_SendCommand(t_hsmc_TdaSendDataToCardReq** pp_Command) {
  t_hsmc_TdaSendDataToCardReq* c = *pp_Command;
  *pp_Command = nullptr;
  if (c == nullptr) return;
  // The answer does not say which command it belongs to. The handlers compare this value to tell,
  // for instance, the 9F of a SELECT from the answer to GET RESPONSE.
  v_sap_LastIns = c->v_Instruction;
  const bool vl_Send = c->s_Header.v_Length > sizeof(t_MsgHeader) + 5;
  sap_SendToDriver(vl_Send ? TDA_SEND_DATA_TO_CARD_REQ : TDA_REQ_DATA_FROM_CARD_REQ, &c->s_Header);
}

void sap_SendSimple(u8 vp_Ins, u8 vp_P3) {
  t_hsmc_TdaSendDataToCardReq* c = sap_NewCommand(vp_Ins, 0, 0, vp_P3, nullptr);
  sap_SendCommand(&c);
}

void sap_Reset(u8 vp_Type) {
  // The count starts again with each reset, because sap0_22SemErrorInd uses it to recognise errors
  // shortly after one.
  v_sap_NbAnswersSinceReset = 0;
  t_hsmc_TdaResetCardReq sl_Req{};
  sl_Req.v_TypeOfReset = static_cast<u8>(vp_Type | (v_sap_EnhcdSpeedPb == 1 ? SAP_RESET_SLOW : 0));
  rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_HSMC), TDA_RESET_CARD_REQ, sl_Req);
}

void sap_Disconnect(u16 vp_Cause) {
  v_sap_DisconnectCause = vp_Cause;
  sap_SendEmpty(rtk_MakeIdentity(0, PROCESS_HSMC), TDA_DISCONNECT_CARD_REQ);
}

t_MsgHeader* sap_PrepareReply(t_ProcessIdentity vp_To, t_OperationType vp_Op, u16 vp_Length) {
  // A reply that was never sent is freed before its pointer is overwritten. Receiver and operation
  // are stored even if the allocation fails, so an error can still be addressed.
  Free(&p_sap_CapiReturn);
  p_sap_CapiReturn = rtk_NewMsg<t_MsgHeader>(vp_Length);
  s_sap_ReplyTo = vp_To;
  v_sap_ReplyOp = vp_Op;
  return p_sap_CapiReturn;
}

void sap_SendReply() {
  t_MsgHeader* m = p_sap_CapiReturn;
  // Cleared before sending, as the receiver owns the message from then on. With no reply prepared,
  // nothing is sent.
  p_sap_CapiReturn = nullptr;
  if (m != nullptr) Rtk05_2SendMsgToProcess(Self(), s_sap_ReplyTo, v_sap_ReplyOp, m);
}

// Receiver, reply operation, request operation and flags are left as they are. RefuseIndex relies
// on this when it sends its error after the release.
void sap_ReleasePending() {
  Free(&p_sap_CapiReturn);
  Free(&p_sap_MainCdeSL);
  Free(&p_sap_Select2Sim);
  Free(&p_sap_SeekSim);
  Free(&p_sap_Pattern);
  Free(&p_sap_SaveCapiReceipt);
  p_sap_CapiWrite = nullptr;
  v_sap_CapiRoom = 0;
  v_sap_StatusAfter92 = false;
}

void sap_StopTimer(t_OperationType vp_Op) { RtkStopTimer(TimerId(vp_Op)); }

void sap_StartTimer(t_OperationType vp_Op, u32 vp_Ticks, u8 vp_Precision) {
  // Stopping first turns a start into a restart, so the period counts from the latest call.
  RtkStopTimer(TimerId(vp_Op));
  RtkStartTimer(TimerId(vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_SAP), vp_Ticks, RTK_TIMER_ONE_SHOT, vp_Precision);
}

bool sap_TimerRunning(t_OperationType vp_Op) { return RtkTimerExtractValue(TimerId(vp_Op)) != 0; }

void sap_ArmPresenceTimer() {
  // Presence detection during a communication takes precedence over the toolkit's polling. With
  // neither active, or with a polling interval of 0, the timer is stopped.
  if (sap_Flag(SAP_COMMUNICATION_SET)) {
    sap_StartTimer(SAP_TIMER_PRESENCE, SAP_TICKS_PRESENCE, SAP_PRECISION_PRESENCE);
  } else if (sap_Flag(SAP_POLLING_STK) && v_sap_TickTimePollInterval != 0) {
    sap_StartTimer(SAP_TIMER_PRESENCE, v_sap_TickTimePollInterval, SAP_PRECISION_POLLING);
  } else {
    sap_StopTimer(SAP_TIMER_PRESENCE);
  }
}

void sap_StartRequest(t_RtkObject* pp_Object) {
  sap_Clear(SAP_PER_REQUEST);
  if (sap_Flag(SAP_COMMUNICATION_SET)) {
    sap_StartTimer(SAP_TIMER_PRESENCE, SAP_TICKS_PRESENCE, SAP_PRECISION_PRESENCE);
  } else {
    sap_StopTimer(SAP_TIMER_PRESENCE);
  }
  // The sleep timer armed on going idle must not expire during the request, where it would put the
  // card to sleep between two commands.
  sap_StopTimer(SAP_TIMER_SLEEP);
  // Must come before the new request is stored, since it also releases the previous
  // p_sap_SaveCapiReceipt.
  sap_ReleasePending();
  t_MsgHeader* m = sap_Received(pp_Object);
  // Takes a further hold on the message so that it outlasts this handler. It is needed again if
  // the enquiry has to be repeated or queued, and sap_ReleasePending gives it back.
  RtkLinkMemory(m);
  p_sap_SaveCapiReceipt = m;
  v_sap_RequestOp = m->v_OperationType;
  s_sap_ReplyTo = m->s_Transmitter;
  // Zero matches no reply, so a value left by the previous request cannot steer CopyResponse or
  // the error handling before a new reply is prepared.
  v_sap_ReplyOp = 0;
  v_sap_TotalNum = 0;
  v_sap_NRecord = 0;
}

void sap_ResetVariables() {
  sap_ReleasePending();
  // The terminal profile block is kept across requests, so sap_ReleasePending does not cover it
  // and it is freed separately here.
  Free(&p_sap_SaveBlockTermProfile);
  sap_StopTimer(SAP_TIMER_SLEEP);
  sap_StopTimer(SAP_TIMER_PRESENCE);
  // The voltage flags survive because activation reads them to choose between 1.8 V and 3 V. All
  // other flags are cleared.
  v_sap_Flags &= SAP_SIM_FIRST_VOLTAGE | SAP_SIM_VOLTAGE_CHANGE_NEEDED;
  v_sap_DirectoryIndexId = v_sap_FileIndexId = SAP_NO_FILE;
  v_sap_DirIndexIdSelSaved = v_sap_FileIndexIdSelSaved = SAP_NO_FILE;
  v_sap_Phase = SAP_PHASE_UNKNOWN;
  v_sap_TypeSeekPhase0 = SAP_SEEK_UNKNOWN;
  v_sap_ToolkitSW1 = v_sap_ToolkitSW2 = 0;
  v_sap_TickTimePollInterval = 0;
  v_sap_LengthData = v_sap_LengthStatus = 0;
  v_sap_NTotalRecord = v_sap_CurrentEFType = 0;
  v_sap_RequestOp = 0;
}

void sap2_16FileStatusUpdt(const u8* pp_Response, u16 vp_Length) {
  u16 vl_Index = a_sap_PathToMF[v_sap_CurrentSelectDepth];
  // A null response means that the card did not find the file. If the directory last selected is
  // the current one and an EF was asked for, the EF is the missing one; otherwise it is the
  // directory.
  if (pp_Response == nullptr) {
    vl_Index = (v_sap_DirIndexIdSelSaved == v_sap_DirectoryIndexId && v_sap_FileIndexIdSelSaved != SAP_NO_FILE)
                   ? v_sap_FileIndexIdSelSaved
                   : v_sap_DirIndexIdSelSaved;
  }
  if (vl_Index >= SAP_NO_FILE) return;
  // A known status is left alone. An enquiry updates it in any case, because it has just read the
  // file's data from the card.
  if (a_upv_StatusOfFile[vl_Index].v_Invalidation == UPV_STATUS_UNKNOWN || sap_Flag(SAP_FILE_ENQUIRE))
    upv1_20FileStatusUpdate(pp_Response, static_cast<u8>(vl_Index), vp_Length);
}

void sap2_17IncrementNbReceivedAnswers() {
  if (v_sap_NbAnswersSinceReset < SAP_MAX_ANSWERS) ++v_sap_NbAnswersSinceReset;
}

// ---- Going idle ----------------------------------------------------------------

const t_OperationDescriptor* sap0_45TreatSleepMode() {
  if (!sap_Flag(SAP_SIM_CARD_IN_SLEEP_MODE)) sap_StartTimer(SAP_TIMER_SLEEP, SAP_TICKS_SLEEP, 0);
  return s_sap_Ready;
}

const t_OperationDescriptor* sap0_46IddleMode() {
  // Deferred requests come first, then a proactive command announced by SW1 0x91, and sleep last.
  // Each request that finishes calls this again, which is how the queue empties one message at a
  // time.
  auto* pl_Next = static_cast<t_MsgHeader*>(RtkDeQueue(&s_sap_PrivQueue));
  if (pl_Next != nullptr) {
    // The original transmitter is passed on, so sap_StartRequest sends the reply to the requester
    // and not to this process.
    Rtk05_5SendMsgPrioToProcess(pl_Next->s_Transmitter, Self(), pl_Next->v_OperationType, pl_Next);
    return s_sap_Ready;
  }
  if (v_sap_ToolkitSW1 == 0x91) return sap3_10SendFetchCommand();
  return sap0_45TreatSleepMode();
}

// ---- Requests of the file family (Ready) ---------------------------------------

const t_OperationDescriptor* sap0_40TreatWay(u16 vp_Target) {
  if (!BuildPath(vp_Target)) return RefuseIndex(static_cast<u8>(vp_Target));
  const u8 vl_Depth = v_sap_FileDepth;
  const bool vl_Enquiry = sap_Flag(SAP_FILE_ENQUIRE);
  if (IsDirectory(vp_Target)) {
    // A directory that is already current needs no SELECT. An enquiry does, since the response to
    // the SELECT is what it returns.
    if (vp_Target == v_sap_DirectoryIndexId && !vl_Enquiry) return SendMainCommand();
  } else if (a_sap_PathToMF[vl_Depth - 1] == v_sap_DirectoryIndexId) {
    if (a_sap_PathToMF[vl_Depth] == v_sap_FileIndexId && !vl_Enquiry) return SendMainCommand();
    return FinalSelect();
  }
  // Selection starts below the deepest path element that is current. For the path 0, 3, 27,
  // current directory 0 gives start 1, while a directory outside the path gives 0, the MF.
  u8 vl_Start = 0;
  for (u8 k = 0; k < vl_Depth; ++k)
    if (a_sap_PathToMF[k] == v_sap_DirectoryIndexId) vl_Start = static_cast<u8>(k + 1);
  // Reached for a directory whose parent is current, and for the MF itself, where the depth is 0.
  if (vl_Start >= vl_Depth) return FinalSelect();
  SelectElement(vl_Start);
  return s_sap_Select1;
}

const t_OperationDescriptor* sap0_61SemReadyFileRequest(t_RtkObject* pp_Object) {
  // Has to come first: it clears the flags of the previous request and sets the receiver and the
  // operation read below.
  sap_StartRequest(pp_Object);
  const t_ProcessIdentity vl_To = s_sap_ReplyTo;
  const t_OperationType vl_Op = v_sap_RequestOp;
  u8 vl_Index = 0;
  switch (vl_Op) {
    case MOBI_SAP_BINARY_READ_REQ: {
      t_sap_IndexIdMsg r;
      vl_Index = sap_Body(pp_Object, &r)->v_IndexId;
      auto* c = reinterpret_cast<t_sap_BinaryReadCnf*>(sap_PrepareReply(vl_To, sap_Cnf(vl_Op), sizeof(t_sap_BinaryReadCnf)));
      if (c != nullptr) c->v_IndexId = vl_Index;
      // sap0_82SemWaitAnswerFromCardCnf takes the card's phase from the first byte read. If the
      // card has no such file, sap0_20TreatAnswerFromCardCnf sets phase 1.
      if (vl_Index == SAP_EF_PHASE) sap_Set(SAP_READING_PHASE);
      p_sap_MainCdeSL = sap_NewCommand(SAP_INS_READ_BINARY, 0, 0, 0, nullptr);
      break;
    }
    case MOBI_SAP_BINARY_UPDATE_REQ: {
      t_sap_BinaryUpdReq r;
      sap_Body(pp_Object, &r);
      vl_Index = r.v_IndexId;
      auto* c = reinterpret_cast<t_sap_IndexIdMsg*>(sap_PrepareReply(vl_To, sap_Cnf(vl_Op), sizeof(t_sap_IndexIdMsg)));
      if (c != nullptr) c->v_IndexId = vl_Index;
      // The length in the request is cut to the array it describes, so the command never reads
      // past a_BinaryData.
      const u8 vl_Length = static_cast<u8>(std::min<u16>(r.v_LengthData, sizeof r.a_BinaryData));
      p_sap_MainCdeSL = sap_NewCommand(SAP_INS_UPDATE_BINARY, 0, 0, vl_Length, r.a_BinaryData);
      break;
    }
    case MOBI_SAP_RECORD_READ_REQ: {
      t_sap_RecordReadReq r;
      sap_Body(pp_Object, &r);
      vl_Index = r.v_IndexId;
      auto* c = reinterpret_cast<t_sap_RecordReadCnf*>(sap_PrepareReply(vl_To, sap_Cnf(vl_Op), sizeof(t_sap_RecordReadCnf)));
      if (c != nullptr) {
        c->v_IndexId = vl_Index;
        c->v_RecordNumber = r.v_RecordNumber;
      }
      // P2 4 is the absolute mode, in which P1 is the record number.
      p_sap_MainCdeSL = sap_NewCommand(SAP_INS_READ_RECORD, r.v_RecordNumber, 4, 0, nullptr);
      break;
    }
    case MOBI_SAP_RECORD_UPDATE_REQ: {
      t_sap_RecordUpdReq r;
      sap_Body(pp_Object, &r);
      vl_Index = r.v_IndexId;
      auto* c = reinterpret_cast<t_sap_RecordUpdCnf*>(sap_PrepareReply(vl_To, sap_Cnf(vl_Op), sizeof(t_sap_RecordUpdCnf)));
      if (c != nullptr) {
        c->v_IndexId = vl_Index;
        c->v_RecordNumber = r.v_RecordNumber;
      }
      p_sap_MainCdeSL = sap_NewCommand(SAP_INS_UPDATE_RECORD, r.v_RecordNumber, 4, r.v_LengthOfRecord, r.a_RecordData);
      break;
    }
    case MOBI_SAP_RECORD_INCREASE_REQ: {
      t_sap_RecordIncreaseReq r;
      sap_Body(pp_Object, &r);
      vl_Index = r.v_IndexId;
      auto* c = reinterpret_cast<t_sap_RecordIncreaseCnf*>(
          sap_PrepareReply(vl_To, sap_Cnf(vl_Op), sizeof(t_sap_RecordIncreaseCnf)));
      if (c != nullptr) {
        c->v_IndexId = vl_Index;
        c->v_Length = r.v_Length;
        std::memcpy(c->a_ValueAdd, r.a_ValueAdd, sizeof c->a_ValueAdd);
      }
      const u8 vl_Length = std::min<u8>(r.v_Length, sizeof r.a_ValueAdd);
      p_sap_MainCdeSL = sap_NewCommand(SAP_INS_INCREASE, 0, 0, vl_Length, r.a_ValueAdd);
      break;
    }
    case MOBI_SAP_RUN_GSM_ALGO_REQ: {
      t_sap_RunGsmAlgoReq r;
      sap_Body(pp_Object, &r);
      vl_Index = r.v_IndexId;
      v_sap_ToSap_ACRefNumber = r.v_ACRefNumber;
      auto* c = reinterpret_cast<t_sap_RunGsmAlgoCnf*>(sap_PrepareReply(vl_To, sap_Cnf(vl_Op), sizeof(t_sap_RunGsmAlgoCnf)));
      if (c != nullptr) {
        c->v_IndexId = vl_Index;
        c->v_ACRefNumber = r.v_ACRefNumber;
        c->v_GprsCKSN = r.v_GprsCKSN;
      }
      p_sap_MainCdeSL = sap_NewCommand(SAP_INS_RUN_GSM, 0, 0, sizeof r.a_SimRand, r.a_SimRand);
      break;
    }
    default: {  // invalidate, rehabilitate
      t_sap_IndexIdMsg r;
      vl_Index = sap_Body(pp_Object, &r)->v_IndexId;
      const bool vl_Invalidate = vl_Op == MOBI_SAP_FILE_INVALIDATE_REQ;
      // Once the card has confirmed, the flag makes the Wait handler update a_upv_StatusOfFile.
      sap_Set(vl_Invalidate ? SAP_INVALIDATE_FILE : SAP_REHABILITATE_FILE);
      auto* c = reinterpret_cast<t_sap_IndexIdMsg*>(sap_PrepareReply(vl_To, sap_Cnf(vl_Op), sizeof(t_sap_IndexIdMsg)));
      if (c != nullptr) c->v_IndexId = vl_Index;
      const u8 vl_None = 0;
      p_sap_MainCdeSL = sap_NewCommand(vl_Invalidate ? SAP_INS_INVALIDATE : SAP_INS_REHABILITATE, 0, 0, 0, &vl_None);
      break;
    }
  }
  v_sap_ToSap_Index = vl_Index;
  return sap0_40TreatWay(vl_Index);
}

const t_OperationDescriptor* sap0_62SemReadyFileEnq(t_RtkObject* pp_Object) {
  sap_StartRequest(pp_Object);
  t_sap_FileEnquireReq r;
  sap_Body(pp_Object, &r);
  // Set after sap_StartRequest, which clears it, and before sap0_40TreatWay, which must send the
  // final SELECT even for the current file.
  sap_Set(SAP_FILE_ENQUIRE);
  v_sap_ToSap_Index = r.v_IndexId;
  auto* c = reinterpret_cast<t_sap_FileEnquireCnf*>(
      sap_PrepareReply(s_sap_ReplyTo, sap_Cnf(v_sap_RequestOp), sizeof(t_sap_FileEnquireCnf)));
  if (c != nullptr) c->v_IndexId = r.v_IndexId;
  const u8 vl_Length = std::min<u8>(r.v_LengthPattern, sizeof r.a_SeekPattern);
  if (vl_Length != 0) {
    sap_Set(SAP_SEEK_SIM);
    // The first byte holds the pattern's length and the pattern follows, as StartSeek expects. The
    // copy lives until the count ends, because each SEEK sends it again.
    p_sap_Pattern = static_cast<u8*>(RtkGetMemory(sizeof r.a_SeekPattern + 1));
    if (p_sap_Pattern != nullptr) {
      p_sap_Pattern[0] = vl_Length;
      std::memcpy(p_sap_Pattern + 1, r.a_SeekPattern, vl_Length);
    }
  }
  return sap0_40TreatWay(r.v_IndexId);
}

// ---- Answers -------------------------------------------------------------------

const t_OperationDescriptor* sap0_20TreatAnswerFromCardCnf(u8 vp_Sw1, u8 vp_Sw2) {
  // 94 04 says that the file does not exist, which is recorded for it. A card without the phase
  // file is a phase 1 card.
  if (vp_Sw1 == 0x94 && vp_Sw2 == 0x04) {
    sap2_16FileStatusUpdt(nullptr, 0);
    if (sap_Flag(SAP_READING_PHASE)) {
      sap_Clear(SAP_READING_PHASE);
      v_sap_Phase = SAP_PHASE_1;
    }
  }
  sap_Clear(SAP_READING_PHASE);
  const u8 vl_Index = ErrorIndexId();
  const bool vl_Fetch = v_sap_ReplyOp == MOBI_SAP_SIM_TOOLKIT_IND;
  // Read before sap_ReleasePending clears the pointer.
  const bool vl_Request = p_sap_SaveCapiReceipt != nullptr;
  const t_ProcessIdentity vl_To = s_sap_ReplyTo;
  const t_OperationType vl_Op = sap_Err(v_sap_RequestOp);
  sap_ReleasePending();
  // A failed FETCH has no requester and is told to the toolkit process. Without a kept request, as
  // after a failed presence check, no error is sent.
  if (vl_Fetch) {
    sap_SendErr(rtk_MakeIdentity(0, PROCESS_STK), MOBI_SAP_ERROR_IND, vl_Index, SAP_CAUSE_STATUS_WORDS, vp_Sw1, vp_Sw2);
  } else if (vl_Request) {
    sap_SendErr(vl_To, vl_Op, vl_Index, SAP_CAUSE_STATUS_WORDS, vp_Sw1, vp_Sw2);
  }
  return sap0_46IddleMode();
}

const t_OperationDescriptor* sap0_80SemSelect1AnswerFromCardCnf(t_RtkObject* pp_Object) {
  const t_sap_Answer a = sap0_47ReadAnswer(pp_Object);
  const u16 vl_Index = a_sap_PathToMF[v_sap_CurrentSelectDepth];
  if (a.v_Sw1 == 0x9F && v_sap_LastIns == SAP_INS_SELECT) {
    v_sap_LengthStatus = a.v_Sw2;
    // The data of this directory are already known, so GET RESPONSE is skipped and the next
    // element is selected at once.
    if (IsDirectory(vl_Index) && a_upv_StatusOfFile[vl_Index].v_Invalidation != UPV_STATUS_UNKNOWN) {
      v_sap_DirectoryIndexId = vl_Index;
      v_sap_FileIndexId = SAP_NO_FILE;
      return NextPathElement();
    }
    sap_SendSimple(SAP_INS_GET_RESPONSE, a.v_Sw2);
    return s_sap_Select1;
  }
  // sap0_48Success also accepts 92 0x, which tells of a write with retries and does not fit the
  // answer to a SELECT or GET RESPONSE, so it is treated as a failure here.
  if (sap0_48Success(a.v_Sw1, a.v_Sw2) && a.v_Sw1 != 0x92) {
    if (!sap0_41SaveVarNewFile(vl_Index, a.p_Data, a.v_Length)) return sap0_20TreatAnswerFromCardCnf(a.v_Sw1, a.v_Sw2);
    return NextPathElement();
  }
  return sap0_20TreatAnswerFromCardCnf(a.v_Sw1, a.v_Sw2);
}

const t_OperationDescriptor* sap0_81SemSelect2AnswerFromCardCnf(t_RtkObject* pp_Object) {
  const t_sap_Answer a = sap0_47ReadAnswer(pp_Object);
  const u16 vl_Index = a_sap_PathToMF[v_sap_FileDepth];
  if (a.v_Sw1 == 0x9F && v_sap_LastIns == SAP_INS_SELECT) {
    // STATUS returns the data of the current directory, so only a directory's length is kept for
    // it.
    if (IsDirectory(vl_Index)) v_sap_LengthStatus = a.v_Sw2;
    sap_SendSimple(SAP_INS_GET_RESPONSE, a.v_Sw2);
    return s_sap_Select2;
  }
  if (sap0_48Success(a.v_Sw1, a.v_Sw2) && a.v_Sw1 != 0x92) {
    if (!sap0_41SaveVarNewFile(vl_Index, a.p_Data, a.v_Length)) return sap0_20TreatAnswerFromCardCnf(a.v_Sw1, a.v_Sw2);
    return SendMainCommand();
  }
  return sap0_20TreatAnswerFromCardCnf(a.v_Sw1, a.v_Sw2);
}

const t_OperationDescriptor* sap0_82SemWaitAnswerFromCardCnf(t_RtkObject* pp_Object) {
  const t_sap_Answer a = sap0_47ReadAnswer(pp_Object);
  const u8 sw1 = a.v_Sw1, sw2 = a.v_Sw2;
  // The STATUS of a presence check has no request behind it, so it leaves before any reply or file
  // handling.
  if (sap_Flag(SAP_PRES_DETECT_STATUS) && v_sap_LastIns == SAP_INS_STATUS) {
    if (!sap0_48Success(sw1, sw2)) return sap0_20TreatAnswerFromCardCnf(sw1, sw2);
    v_sap_ToolkitSW1 = sw1;
    v_sap_ToolkitSW2 = sw2;
    return sap2_73PresenceStatusAnswer(a.p_Data, a.v_Length);
  }
  const bool vl_Toolkit = v_sap_RequestOp == MOBI_SAP_ENVELOPE_REQ;
  // For an envelope, 9E also announces response data and is marked in the reply. The test of
  // v_sap_LastIns prevents a second GET RESPONSE in a row.
  if ((sw1 == 0x9F || (sw1 == 0x9E && vl_Toolkit)) && v_sap_LastIns != SAP_INS_GET_RESPONSE) {
    if (sw1 == 0x9E) {
      sap_Set(SAP_MORE_INFO);
      if (p_sap_CapiReturn != nullptr) reinterpret_cast<t_sap_EnvelopeCnf*>(p_sap_CapiReturn)->v_MoreInfo = 0x9E;
    }
    if (v_sap_LastIns == SAP_INS_SELECT && IsDirectory(a_sap_PathToMF[v_sap_FileDepth])) v_sap_LengthStatus = sw2;
    sap_SendSimple(SAP_INS_GET_RESPONSE, sw2);
    return s_sap_Wait;
  }
  if (!sap0_48Success(sw1, sw2)) return sap0_20TreatAnswerFromCardCnf(sw1, sw2);
  v_sap_ToolkitSW1 = sw1;
  v_sap_ToolkitSW2 = sw2;
  if (sw1 == 0x92) sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_STATUS_92);
  // After 92 a toolkit command is followed by a STATUS, whose SW1 then reaches v_ProactiveSession
  // through SetProactiveSession. v_sap_StatusAfter92 limits this to one STATUS, and its data are
  // not copied into the reply.
  if (IsToolkitExchange() && sw1 == 0x92 && !v_sap_StatusAfter92) {
    v_sap_StatusAfter92 = true;
    sap_SendSimple(SAP_INS_STATUS, v_sap_LengthStatus);
    return s_sap_Wait;
  }
  const u16 vl_Target = a_sap_PathToMF[v_sap_FileDepth];
  if (sap_Flag(SAP_FILE_ENQUIRE)) {
    if (!sap0_41SaveVarNewFile(vl_Target, a.p_Data, a.v_Length)) return sap0_20TreatAnswerFromCardCnf(sw1, sw2);
  }
  if (!v_sap_StatusAfter92) CopyResponse(a.p_Data, a.v_Length);
  if (sap_Flag(SAP_INVALIDATE_FILE) && vl_Target < UPV_NB_FILES)
    a_upv_StatusOfFile[vl_Target].v_Invalidation = UPV_STATUS_NO;
  if (sap_Flag(SAP_REHABILITATE_FILE) && vl_Target < UPV_NB_FILES)
    a_upv_StatusOfFile[vl_Target].v_Invalidation = UPV_STATUS_YES;
  if (IsToolkitExchange()) SetProactiveSession(sw1);
  if (sap_Flag(SAP_READING_PHASE)) {
    if (a.v_Length >= 1) v_sap_Phase = a.p_Data[0];
    sap_Clear(SAP_READING_PHASE);
  }
  if (v_sap_RequestOp == MOBI_SAP_TERMINAL_PROFILE_REQ) {
    if (p_sap_SaveBlockTermProfile != nullptr) RtkReleaseMemory(p_sap_SaveBlockTermProfile);
    p_sap_SaveBlockTermProfile = nullptr;
  }
  // The information goes to the toolkit process once, with the first plain success after the flag
  // was set.
  if (sw1 == 0x90 && sap_Flag(SAP_SMART_CARD_AVAILABLE)) {
    sap_Clear(SAP_SMART_CARD_AVAILABLE);
    t_MsgHeader* m = rtk_NewMsg<t_MsgHeader>(12);
    if (m != nullptr)
      rap1_01SendAppiMessage(PROCESS_SAP, 0, PROCESS_STK, 0, MOBI_SAP_SMART_CARD_AVAILABLE_INFO_IND, m);
  }
  // The file data are already in the reply. It is held back until the records have been counted,
  // and EndCount sends it.
  if (sap_Flag(SAP_FILE_ENQUIRE) && sap_Flag(SAP_SEEK_SIM)) return StartSeek(0);
  sap_SendReply();
  sap_ReleasePending();
  return sap0_46IddleMode();
}

// ---- Counting records with SEEK ------------------------------------------------

namespace {

const t_OperationDescriptor* StartSeek(u8 vp_Mode) {
  if (p_sap_Pattern == nullptr) return EndCount();
  u8 vl_Type = SAP_SEEK_TYPE_1;
  // As long as the card's abilities are unknown, type 1 is tried, because its answer carries the
  // record number. The trial ends with the first success or with SW1 0x6B.
  if (v_sap_TypeSeekPhase0 == SAP_SEEK_UNKNOWN || v_sap_TypeSeekPhase0 == SAP_SEEK_TRIAL) {
    v_sap_TypeSeekPhase0 = SAP_SEEK_TRIAL;
  } else if (v_sap_TypeSeekPhase0 == SAP_SEEK_TYPE_0) {
    vl_Type = 0;
  }
  // P2 has the type in its high digit and the mode in its low one: type 1 from the beginning is
  // 0x10, type 1 from the next record 0x12, type 0 from the next record 0x02.
  p_sap_SeekSim = sap_NewCommand(SAP_INS_SEEK, 0, static_cast<u8>(vl_Type << 4 | vp_Mode), p_sap_Pattern[0],
                                 p_sap_Pattern + 1);
  sap_SendCommand(&p_sap_SeekSim);
  return s_sap_Seek;
}

// The record count of the file: its last record, 100 for EF SMS with type 1.
u8 LastRecord() { return v_sap_NTotalRecord; }

}  // namespace

const t_OperationDescriptor* sap0_85SemSeekAnswerFromCardCnf(t_RtkObject* pp_Object) {
  const t_sap_Answer a = sap0_47ReadAnswer(pp_Object);
  u8 sw1 = a.v_Sw1, sw2 = a.v_Sw2;
  if (sw1 == 0x9F && v_sap_LastIns == SAP_INS_SEEK) {
    sap_SendSimple(SAP_INS_GET_RESPONSE, sw2);
    return s_sap_Seek;
  }
  // Record number 0 in a successful answer means that nothing was found, so it is rewritten as 94
  // 04 and ends the count below.
  if (sw1 == 0x90 && sw2 == 0 && a.v_Length == 1 && a.p_Data[0] == 0) {
    sw1 = 0x94;
    sw2 = 0x04;
  }
  if (v_sap_TypeSeekPhase0 == SAP_SEEK_TRIAL && sw1 == 0x6B) {
    // The card takes no type 1: the whole request again, with type 0.
    v_sap_TypeSeekPhase0 = SAP_SEEK_TYPE_0;
    t_MsgHeader* m = p_sap_SaveCapiReceipt;
    // The message is sent to this process again, so the pointer is cleared first to keep
    // sap_ReleasePending from freeing it.
    p_sap_SaveCapiReceipt = nullptr;
    sap_ReleasePending();
    if (m != nullptr) Rtk05_5SendMsgPrioToProcess(m->s_Transmitter, Self(), m->v_OperationType, m);
    return s_sap_Ready;
  }
  if (sap0_48Success(sw1, sw2)) {
    if (v_sap_TypeSeekPhase0 == SAP_SEEK_TRIAL) v_sap_TypeSeekPhase0 = SAP_SEEK_TYPE_1;
    // Type 0 returns no data, so the number stays 0 and the count runs until the card answers 94
    // 04. With type 1 a match in the last record, such as 100 of 100, ends it without a further
    // SEEK.
    v_sap_NRecord = a.v_Length >= 1 ? a.p_Data[0] : 0;
    if (v_sap_TotalNum < 255) ++v_sap_TotalNum;
    if (LetAuthenticationOvertake()) return s_sap_Ready;
    if (v_sap_NRecord != 0 && v_sap_NRecord >= LastRecord()) return EndCount();
    return StartSeek(2);
  }
  const bool vl_Phase1 = v_sap_Phase == SAP_PHASE_1;
  // Not finding another match is the normal end of the count. On a phase 1 card 6B and 94 02 are
  // taken for the same, while on others they are errors.
  if ((sw1 == 0x94 && sw2 == 0x04) || (vl_Phase1 && (sw1 == 0x6B || (sw1 == 0x94 && sw2 == 0x02)))) return EndCount();
  return sap0_20TreatAnswerFromCardCnf(sw1, sw2);
}

// ---- Unexpected answers ----------------------------------------------------------

const t_OperationDescriptor* sap0_90SemReadyAnswerFromCardCnf(t_RtkObject*) {
  sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_ANSWER_READY);
  return nullptr;
}

const t_OperationDescriptor* sap0_91SemCardOffAnswerFromCardCnf(t_RtkObject*) {
  sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_ANSWER_CARD_OFF);
  return nullptr;
}

const t_OperationDescriptor* sap0_92Drop(t_RtkObject*) { return nullptr; }

const t_OperationDescriptor* sap0_93SemDefer(t_RtkObject* pp_Object) {
  // Other objects, such as an expired timer, carry no message and cannot be queued.
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_MsgHeader* m = sap_Received(pp_Object);
  // The queue needs its own hold on the message, which has to outlast this handler.
  // sap0_46IddleMode later sends it on.
  RtkLinkMemory(m);
  RtkQueue(&s_sap_PrivQueue, m);
  return nullptr;
}
