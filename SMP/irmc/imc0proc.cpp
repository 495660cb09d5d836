// The IrMC process: instances and start (the sync-info file and the
// stores' last LUIDs), the OBEX operation dispatch and responses, abort and
// shut-down, and the synchronisation of the phonebook with a PC.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "accessi.h"
#include "charset.h"
#include "din3gd.h"
#include "gfl.h"
#include "imc.h"
#include "imccal.h"
#include "imcint.h"
#include "imcpush.h"
#include "mea.h"
#include "smc.h"
#include "smo.h"
#include "smpb.h"
#include "spa.h"
#include "upvi.h"
#include "vfp.h"

// Runs the handset's OBEX server as a message-driven state machine: each table pairs operation
// types with handlers, and a handler returns the next table or null to stay. At start a second
// instance loads the sync-info file, then both stores report their last LUIDs before a_imc_Ready
// is entered. An OBEX operation enters through OperationInd, fills s_imc_ObjectFields and ends in
// Respond, either at once or after a store request answered in a_imc_AccessDatabaseSync. Between
// messages the progress lives in shared variables, chiefly v_Job and v_imc_GetObjectStatus, so
// they must be set before a request goes out and reset when an exchange ends.
extern const t_OperationDescriptor a_imc_Init[];
extern const t_OperationDescriptor a_imc_Ready[];
extern const t_OperationDescriptor a_imc_SyncAuthorisation[];
extern const t_OperationDescriptor a_imc_Synchro[];
extern const t_OperationDescriptor a_imc_AccessDatabaseSync[];
extern const t_OperationDescriptor a_imc_InitInterface[];
extern const t_OperationDescriptor a_imc_InterfaceReady[];
extern const t_OperationDescriptor a_imc_InterfaceError[];
extern const t_OperationDescriptor a_imc_ShutDown[];
extern const t_OperationDescriptor a_imc_PushAuthorisation[];
extern const t_OperationDescriptor a_imc_PushObject[];

namespace {
constexpr u8 kModule = 0xC9;
constexpr u32 kGdService = 0x52012500u;
constexpr u32 kGdFile = 0x52036000u;
constexpr u32 kGdTransport = 0x52014000u;
constexpr u16 kAllPositions = 0xFFFF;

// ---- Process data -------------------------------------------------------------

t_imc_ObexSink p_Sink;
u8 v_Service;  // of the operation being answered
// The last operation is kept so that OperationInd can tell that the previous one was a GET and
// compact the body buffer before going on.
u8 v_imc_LastOperationReceived, v_imc_LastResponseSent, v_imc_IRMCMode;
// Two levels of connection: the transport comes up first, by TransportConnectInd, and the OBEX
// connection only once the user side has accepted the CONNECT. OperationInd drops operations while
// the first is false and answers FORBIDDEN while the second is.
bool v_imc_OBEXTransportConnection, v_imc_OBEXConnection;
// v_ShutDownPending means a request was noted but not yet confirmed; FileWritten and InitCnf look
// at it and send the confirmation late.
bool v_imc_ShutDown, v_imc_SaveIrmcFileRunning, v_ShutDownPending;
t_ProcessIdentity s_ShutDownRequester;
u8 a_Peer[7];  // address and medium
// 0xFFFF makes WriteFile send a create request, another value a modify request.
u16 v_imc_FileNumber = 0xFFFF;  // 0xFFFE once the file exists
// v_Changed forces a write at the end of the start, when a last LUID differs from the file or the
// file was unusable.
bool v_imc_FileIsNotValid, v_Changed;
t_obx_SendResponseReq s_Response;
// Static because Saved passes its address as a response header value, which must outlive the call
// that built it.
u8 a_AppParams[25];
// The save request points at this buffer instead of carrying the bytes, so it has to stay in place
// after WriteFile returns.
u8 a_File[IMC_SYNC_FILE_BYTES];
char a_DirPath[64];

// The synchronisation exchange in progress.
enum Job : u8 {
  kNone,
  kInfoCount,   // info.log: count, then memory
  kInfoMemory,
  kLogCount,    // change log: count
  kReadOne,     // one card by LUID
  kAllCount,    // whole phonebook: count, own card, positions
  kAllOwn,
  kAllRead,
  kSaveOne,
  kDeleteOne,
  kReplaceOwn,  // whole phonebook: empty own card, delete all, saves
  kReplaceDelete,
  kReplaceSave,
};
// Tells the confirmation handlers which step an answer belongs to, since the same store message
// serves several exchanges. It is set before the request is sent.
Job v_Job;
u8 v_imc_GetObjectStatus;  // 0 nothing pending, 1 part sent, 2 all sent
// The record number is a position counted from 1 in the whole-phonebook walk; the total excludes
// the own card.
u16 v_imc_RecordNumber, v_imc_SMPBTotalRecords;
u32 v_Number;          // LUID or counter of the name
// In a replacement the first card with LUID 0 becomes the own card; once this is set, a further
// card with LUID 0 is saved as an ordinary phonebook card.
bool v_OwnCardWritten;
bool v_PendingRecord;  // a formatted card did not fit: it starts the next GET
bool v_Final;          // the put in progress came with the final PUT
// Also the waiting place of a card that did not fit: while v_PendingRecord is set, its content
// must survive until the next GET.
t_PhoneBookExchange s_imc_VFPPhoneBookExchange;
t_smb_RecordSmartMapi s_Card;

t_ProcessIdentity Me(u8 vp_Instance = 0) { return rtk_MakeIdentity(vp_Instance, PROCESS_IRMC); }
const t_MsgHeader* Msg(t_RtkObject* o) { return o->u_ReceivedObj.p_MessageAddress; }
template <typename T>
const T& Body(t_RtkObject* o) {
  // No check is made here, so a handler may only ask for the type that belongs to the operation
  // type its table row names.
  return *reinterpret_cast<const T*>(Msg(o));
}
template <typename T>
void To(u8 vp_Process, t_OperationType op, const T& body) {
  rtk_SendMsg(Me(), rtk_MakeIdentity(0, vp_Process), op, body);
}
// Tells the MMI about a connection event together with the peer stored by TransportConnectInd: six
// address bytes, then the medium at index 6.
void PeerTo(t_OperationType op) {
  t_imc_PeerInd i{};
  std::memcpy(i.a_RemoteDeviceAddress, a_Peer, 6);
  i.v_SelectedMedium = a_Peer[6];
  To(PROCESS_MMI, op, i);
}

// ---- Responses ------------------------------------------------------------------

void Respond(u8 vp_Code, u8 vp_Id = 0, const u8* pp_Value = nullptr, u16 vp_Length = 0) {
  // An id of 0 means a response without headers. The header entry takes the pointer and length
  // given, so the value must stay valid while the sink uses it; an END_OF_BODY header is sent with
  // a null pointer and length 0.
  s_Response = {};
  s_Response.v_ServiceId = v_Service;
  s_Response.v_ResponseCode = vp_Code;
  if (vp_Id != 0) {
    s_Response.a_HeadersList[0] = {pp_Value, vp_Length, vp_Id};
    s_Response.v_NbHeaders = 1;
  }
  v_imc_LastResponseSent = vp_Code;
  // Without a registered sink the response is recorded but goes nowhere.
  if (p_Sink != nullptr) p_Sink(s_Response);
}

// ---- Sync-info file ---------------------------------------------------------------

void FileName(t_spa_Filename& f) {
  // Builds a counted name: element 0 holds the number of characters, 7 for chg.log, and the
  // characters follow from element 1.
  std::memset(f, 0, sizeof f);
  const char* n = "chg.log";
  f[0] = 7;
  for (u8 i = 0; i < 7; ++i) f[1 + i] = static_cast<u8>(n[i]);
}

// Writes the whole file (create when none exists yet).
void WriteFile() {
  // The whole file is encoded afresh from the sync info for each write. The write is asynchronous:
  // the file service's answer arrives in FileWritten, or in InitFileWritten during the start.
  imc5_10EncodeSyncFile(a_File);
  t_spa_MapiSaveReq r{};
  r.a_DataBlock[0] = {a_File, IMC_SYNC_FILE_BYTES};
  r.v_NumberOfDataBlock = 1;
  r.v_ApplicationID = IMC_APPLICATION_ID;
  FileName(r.a_Filename);
  // Raised until the answer arrives, so that ShutDownSync holds back its confirmation while a
  // write is under way.
  v_imc_SaveIrmcFileRunning = true;
  To(PROCESS_SPA, v_imc_FileNumber == 0xFFFF ? MAPI_SPA_CREATE_REQ : MAPI_SPA_MODIFY_REQ, r);
}

// Reads the file directly and synchronously, unlike the writes. A missing or unusable file leaves
// both databases with a reset log, and the two variables set at the end decide whether the start
// has to create, rewrite or leave the file.
void LoadFile() {
  char p[GFL_PATH_MAX];
  bool vl_Found = false;
  // The file service's name on the volume.
  t_spa_Filename n;
  FileName(n);
  u8* pn = nullptr;
  // Starts as a failure value: if the name cannot be converted, w stays at the buffer size and the
  // file counts as not found. A truncated path ends the same way, because snprintf returns the
  // length it would have needed.
  int w = sizeof p;
  if (strCF_CnvUcs2ToPosix(n, &pn) == 1 && pn != nullptr)
    w = std::snprintf(p, sizeof p, "%s/%s", a_DirPath, reinterpret_cast<char*>(pn));
  if (pn != nullptr) RtkReleaseMemory(pn);
  if (w < static_cast<int>(sizeof p)) {
    t_gfl_Stat st;
    if (gfl05_06Stat(p, &st) == 0 && (st.s_gfl_st_mode & GFL_S_IFDIR) == 0) {
      vl_Found = true;
      u8 b[IMC_SYNC_FILE_BYTES] = {};
      s32 got = 0;
      // Only a file of exactly the expected size is read. With another size got stays 0 and the
      // file is judged invalid below.
      if (st.v_gfl_st_size == IMC_SYNC_FILE_BYTES) {
        t_gfl_FILE* f = gfl02_02Fopen(p, "rb");
        if (f != nullptr) {
          got = gfl02_03Fread(b, 1, IMC_SYNC_FILE_BYTES, f);
          gfl02_01Fclose(f);
        }
      }
      v_imc_FileIsNotValid = got != IMC_SYNC_FILE_BYTES || !imc5_11DecodeSyncFile(b, static_cast<u32>(got));
    }
  }
  // Decoding may have failed, so both logs are put back to a known start instead of being used as
  // they are.
  if (!vl_Found || v_imc_FileIsNotValid) {
    imc5_00ResetSyncInfo(IMC_DB_PHONEBOOK);
    imc5_00ResetSyncInfo(IMC_DB_CALENDAR);
  }
  // An invalid file still exists, so it gets 0xFFFE and is replaced by a modify request; 0xFFFF is
  // left for the case where a create is needed.
  v_imc_FileNumber = vl_Found ? 0xFFFE : 0xFFFF;
  v_Changed = v_imc_FileIsNotValid;
}

// Common end of the shut-down paths that leave the running states: frees the object buffer,
// answers the stored requester and moves to a_imc_ShutDown, which has no handler for further work.
const t_OperationDescriptor* ConfirmShutDown() {
  v_imc_ShutDown = true;
  v_ShutDownPending = false;
  imc2_11DesallocateObjectMem();
  rtk_SendMsg(Me(), s_ShutDownRequester, MAPI_MEA_SHUT_DOWN_APPLI_CNF);
  return a_imc_ShutDown;
}

// ---- Start ------------------------------------------------------------------------

const t_OperationDescriptor* SimInd(t_RtkObject*) {
  // Instance 0 hands the loading to instance 1 and stays in a_imc_Init until the INIT_CNF comes
  // back. Card in and card out both start it.
  rtk_SendMsg(Me(), Me(1), MOBI_FMM_MGF_INIT_REQ);
  return nullptr;
}

// Runs in instance 1, which asks for the application's directory. The path must be known before
// LoadFile can build the file name.
const t_OperationDescriptor* LoaderStart(t_RtkObject*) {
  t_mea_ApplicationIdReq r{};
  r.v_ApplicationId = IMC_APPLICATION_ID;
  rtk_SendMsg(Me(1), rtk_MakeIdentity(0, PROCESS_MEA), MAPI_MEA_GET_APPLICATION_PATH_REQ, r);
  return a_imc_InitInterface;
}

// The path string arrives in a memory block that this handler owns: it is copied to a_DirPath and
// released. The confirmation goes to instance 0 after LoadFile, so the sync info is filled before
// InitCnf runs.
const t_OperationDescriptor* PathCnf(t_RtkObject* o) {
  const auto& c = Body<t_mea_GetApplicationPathCnf>(o);
  if (c.p_DirPath != nullptr) {
    std::snprintf(a_DirPath, sizeof a_DirPath, "%s", c.p_DirPath);
    RtkReleaseMemory(c.p_DirPath);
  }
  LoadFile();
  rtk_SendMsg(Me(1), Me(0), MOBI_FMM_MGF_INIT_CNF);
  return a_imc_InterfaceReady;
}

// Without a path the start still goes on: the logs are reset and the confirmation is sent, and
// since v_imc_FileNumber is still 0xFFFF the file is created later.
const t_OperationDescriptor* PathErr(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdFile);
  imc5_00ResetSyncInfo(IMC_DB_PHONEBOOK);
  imc5_00ResetSyncInfo(IMC_DB_CALENDAR);
  rtk_SendMsg(Me(1), Me(0), MOBI_FMM_MGF_INIT_CNF);
  return a_imc_InterfaceError;
}

// Both stores are asked for their last LUID; the start ends after both.
u8 v_LuidAnswers;
// A shut-down request that arrived while the file was being loaded is confirmed here, before the
// stores are asked for anything. The two answers may come in either order, as TakeLastLuid merely
// counts them.
const t_OperationDescriptor* InitCnf(t_RtkObject*) {
  if (v_ShutDownPending) return ConfirmShutDown();
  v_LuidAnswers = 0;
  rtk_SendMsg(Me(), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_SMPB_LAST_LUID_USED_REQ, t_upv_AppiMsgHeader{});
  rtk_SendMsg(Me(), rtk_MakeIdentity(0, PROCESS_SMO), MAPI_SMO_LAST_LUID_USED_REQ, t_upv_AppiMsgHeader{});
  return nullptr;
}

// Brings the log's last LUID in line with the store. If the file says 12 and the store 14, 14 is
// taken and v_Changed is set. The first answer just waits; after the second the start ends at once
// when the file exists and nothing changed, otherwise it ends in InitFileWritten.
const t_OperationDescriptor* TakeLastLuid(u8 vp_Database, u16 vp_Luid) {
  if (vp_Luid != a_imc_SyncInfo[vp_Database].v_LastLUIDUsed) {
    a_imc_SyncInfo[vp_Database].v_LastLUIDUsed = vp_Luid;
    v_Changed = true;
  }
  if (++v_LuidAnswers < 2) return nullptr;
  if (v_imc_FileNumber != 0xFFFF && !v_Changed) return a_imc_Ready;
  WriteFile();
  return nullptr;
}

const t_OperationDescriptor* LastLuidCnf(t_RtkObject* o) {
  return TakeLastLuid(IMC_DB_PHONEBOOK, Body<t_smb_MapiLastLuidUsedCnf>(o).v_LastLuidUsed);
}

const t_OperationDescriptor* CalLastLuidCnf(t_RtkObject* o) {
  return TakeLastLuid(IMC_DB_CALENDAR, Body<t_smo_MapiLastLuidUsedCnf>(o).v_LastLuidUsed);
}

// Handles success and failure alike. After an error v_imc_FileNumber keeps its value, so a failed
// create is tried again as a create by the next write, and clearing the flags keeps a failed write
// from blocking the process.
const t_OperationDescriptor* FileWritten(t_RtkObject* o) {
  const t_OperationType op = Msg(o)->v_OperationType;
  if (op == spa_Err(MAPI_SPA_CREATE_REQ) || op == spa_Err(MAPI_SPA_MODIFY_REQ))
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdFile + 1);
  else
    v_imc_FileNumber = 0xFFFE;
  v_imc_SaveIrmcFileRunning = false;
  v_imc_FileIsNotValid = false;
  v_Changed = false;
  // The confirmation that ShutDownSync or NoteShutDown postponed is sent here.
  if (v_ShutDownPending) return ConfirmShutDown();
  return nullptr;
}

// Ends the start after the write, even a failed one, unless a pending shut-down has already chosen
// the next state.
const t_OperationDescriptor* InitFileWritten(t_RtkObject* o) {
  const t_OperationDescriptor* s = FileWritten(o);
  return s != nullptr ? s : a_imc_Ready;
}

// ---- Shut-down and abort ----------------------------------------------------------

const t_OperationDescriptor* NoteShutDown(t_RtkObject* o) {
  // The requester is stored because the confirmation may be sent from the handler of a later
  // message, whose transmitter is the file service.
  v_ShutDownPending = true;
  s_ShutDownRequester = Msg(o)->s_Transmitter;
  return nullptr;
}

const t_OperationDescriptor* ShutDownNow(t_RtkObject* o) {
  NoteShutDown(o);
  return ConfirmShutDown();
}

// In a synchronisation: when the file is being written, confirmed at its end.
const t_OperationDescriptor* ShutDownSync(t_RtkObject* o) {
  NoteShutDown(o);
  if (v_imc_SaveIrmcFileRunning) return nullptr;
  // Cleared because the confirmation goes out now; left set, the next FileWritten would confirm a
  // second time and end the process's work.
  v_ShutDownPending = false;
  rtk_SendMsg(Me(), s_ShutDownRequester, MAPI_MEA_SHUT_DOWN_APPLI_CNF);
  return nullptr;
}

// Returns the exchange to its idle values so that the next GET or PUT starts afresh: no job, the
// walk at position 1 and no card waiting. The OBEX connection and the body buffer stay, and the
// object fields are reset only while that buffer is allocated.
void ResetExchange() {
  v_Job = kNone;
  v_imc_GetObjectStatus = 0;
  v_imc_RecordNumber = 1;
  v_PendingRecord = false;
  v_Final = false;
  vfp4_08ClearAllPhoneBookExchangeRecord(&s_imc_VFPPhoneBookExchange);
  if (s_imc_ObjectFields.s_Body.v_MemAllocated) imc2_14ResetObjectFields();
}

void AbortErr() {
  t_imc_CauseErr e{};
  e.v_CauseSelect = IMC_CAUSE_SELECT;
  e.v_Cause = IMC_CAUSE_NO_EXCHANGE;
  To(PROCESS_MMI, MAPI_IRMC_ABORT_OPERATION_ERR, e);
}

// A client push takes its abort in its own states; in this one only a
// discovery or a server exchange can be aborted.
const t_OperationDescriptor* AbortReq(t_RtkObject*) {
  if (imc6_20ClientAbort()) return nullptr;  // a discovery for a push
  // In the other modes there is nothing here to abort, so the MMI gets an error and the state is
  // left alone.
  if (v_imc_IRMCMode != IMC_MODE_SERVER) {
    AbortErr();
    return nullptr;
  }
  // The transport flag falls too, so operations the peer still sends are dropped by OperationInd
  // until a new transport connection is reported.
  v_imc_OBEXTransportConnection = false;
  v_imc_OBEXConnection = false;
  v_imc_IRMCMode = IMC_MODE_IDLE;
  To(PROCESS_MMI, MAPI_IRMC_ABORT_OPERATION_CNF, t_MsgHeader{});
  ResetExchange();
  imc2_11DesallocateObjectMem();
  return a_imc_Ready;
}

// ---- Change indications and reset -------------------------------------------------

const t_OperationDescriptor* ChangeInd(t_RtkObject* o) {
  const auto& i = Body<t_smb_MapiSynchroChangeRecordInd>(o);
  // LUID 0 is the own card and 0xFFFF is no record, so neither is logged from a store indication.
  if (i.v_RecordLUID == 0 || i.v_RecordLUID == 0xFFFF) return nullptr;
  imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, i.v_RecordLUID, i.v_Change == SMPB_CHANGE_DELETED ? 'D' : 'M');
  WriteFile();
  return nullptr;
}

// Logs a list of changes with a single file write at the end. The two arrays belong to this
// handler, which releases them even when one is missing or no entry was usable.
const t_OperationDescriptor* ChangeListInd(t_RtkObject* o) {
  const auto& i = Body<t_smb_MapiSynchroChangeRecordListInd>(o);
  bool vl_Any = false;
  for (u16 k = 0; k < i.v_NumberOfRecords && i.p_RecordLUID != nullptr && i.p_Change != nullptr; ++k) {
    const u16 l = i.p_RecordLUID[k];
    if (l == 0 || l == 0xFFFF) continue;
    imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, l, i.p_Change[k] == SMPB_CHANGE_DELETED ? 'D' : 'M');
    vl_Any = true;
  }
  if (i.p_RecordLUID != nullptr) RtkReleaseMemory(i.p_RecordLUID);
  if (i.p_Change != nullptr) RtkReleaseMemory(i.p_Change);
  if (vl_Any) WriteFile();
  return nullptr;
}

// The organiser store's changes go to the calendar's log.
const t_OperationDescriptor* CalChangeInd(t_RtkObject* o) {
  const auto& i = Body<t_smo_MapiSynchroChangeRecordInd>(o);
  // Card id 0 is accepted here, unlike in the phonebook, where LUID 0 is set aside for the own
  // card.
  if (i.v_CardId == 0xFFFF) return nullptr;
  imc5_03UpdateSyncInfo(IMC_DB_CALENDAR, i.v_CardId, i.v_Change == SMO_CHANGE_DELETED ? 'D' : 'M');
  WriteFile();
  return nullptr;
}

const t_OperationDescriptor* CalChangeListInd(t_RtkObject* o) {
  const auto& i = Body<t_smo_MapiSynchroChangeRecordListInd>(o);
  bool vl_Any = false;
  // The list has a fixed size and unused places hold 0xFFFF. They are skipped rather than taken as
  // the end, so a gap does not hide later entries.
  for (u8 k = 0; k < SMO_CHANGE_LIST; ++k) {
    if (i.a_LuidList[k] == 0xFFFF) continue;
    imc5_03UpdateSyncInfo(IMC_DB_CALENDAR, i.a_LuidList[k], i.a_ChangeList[k] == SMO_CHANGE_DELETED ? 'D' : 'M');
    vl_Any = true;
  }
  if (vl_Any) WriteFile();
  return nullptr;
}

// Clears one database's log on request and saves the result. Types above 1 are ignored without an
// answer.
const t_OperationDescriptor* ResetSynchroReq(t_RtkObject* o) {
  const u8 t = Body<t_imc_ResetSynchroReq>(o).v_ObjectType;
  if (t > 1) return nullptr;
  imc5_00ResetSyncInfo(t);
  v_imc_RecordNumber = 1;
  WriteFile();
  return nullptr;
}

// ---- Store requests -----------------------------------------------------------------

void ReadReq(u16 vp_List, u16 vp_Record, u8 vp_Type) {
  // The record number is read according to vp_Type: callers here pass 2 with a position, as in the
  // whole-phonebook walk, and 10 with a LUID.
  t_smb_MapiReadReq r{};
  r.v_ListType = vp_List;
  r.v_RecordId = vp_Record;
  r.v_ResearchType = vp_Type;
  To(PROCESS_SMPB, MAPI_SMPB_READ_REQ, r);
}
void CountReq() {
  t_smb_MapiListStatusReq r{};
  r.v_ListType = SMPB_LT_PHONEBOOK;
  To(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_REQ, r);
}
// Sends a copy of the card whose LUID is replaced by vp_Record, so the number in the received card
// does not reach the store. A new card goes out with 0 and the store's confirmation reports the
// number it got.
void SaveReq(const t_smb_RecordSmartMapi& c, u16 vp_List, u16 vp_Record, u8 vp_Type) {
  t_smb_MapiSaveReq r{};
  r.v_ListType = vp_List;
  r.v_RecordId = vp_Record;
  r.v_ResearchType = vp_Type;
  r.s_Record = c;
  r.s_Record.v_LUID = vp_Record;
  To(PROCESS_SMPB, MAPI_SMPB_SAVE_REQ, r);
}
// Called with a LUID and type 10 for a single card, and with 0 and type 2 to empty the phonebook
// in a replacement.
void DeleteReq(u16 vp_Record, u8 vp_Type) {
  t_smb_MapiDeleteReq r{};
  r.v_ListType = SMPB_LT_PHONEBOOK;
  r.v_RecordId = vp_Record;
  r.v_ResearchType = vp_Type;
  To(PROCESS_SMPB, MAPI_SMPB_DELETE_REQ, r);
}

// Store errors answer the PC: not found, full, or an internal error.
const t_OperationDescriptor* StoreErr(u8 vp_Cause) {
  const u8 c = vp_Cause == SMPB_CAUSE_NOT_FOUND                                ? OBX_RSP_NOT_FOUND
               : vp_Cause == SMPB_CAUSE_FILE || vp_Cause == SMPB_CAUSE_NO_ROOM ? OBX_RSP_DATABASE_FULL
                                                                               : OBX_RSP_INTERNAL_ERROR;
  Respond(c);
  ResetExchange();
  return a_imc_Synchro;
}

// ---- GET ---------------------------------------------------------------------------

const t_OperationDescriptor* AnswerBody() {
  // Sends what the buffer holds as a BODY header with CONTINUE, even for the last part. The caller
  // sets v_imc_GetObjectStatus first: with 1 the next GET fetches more, with 2 SyncGet closes the
  // object with SUCCESS and an empty END_OF_BODY.
  const t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  Respond(OBX_RSP_CONTINUE, OBX_HI_BODY, b.p_Buffer, static_cast<u16>(b.v_DataLength));
  return a_imc_Synchro;
}

// The text has already been written into the body buffer through Text(), and only its length is
// passed. A length of 0 means that nothing could be built and becomes an internal error.
const t_OperationDescriptor* AnswerText(u16 vp_Length) {
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  if (vp_Length == 0) {
    Respond(OBX_RSP_INTERNAL_ERROR);
    ResetExchange();
    return a_imc_Synchro;
  }
  b.v_DataLength = vp_Length;
  v_imc_GetObjectStatus = 2;
  v_Job = kNone;
  return AnswerBody();
}

char* Text() { return reinterpret_cast<char*>(s_imc_ObjectFields.s_Body.p_Buffer); }
// The text builders take a 16-bit size, so a larger buffer is offered to them as 65535 bytes.
u16 TextRoom() { return static_cast<u16>(IMC_BODY_SIZE > 0xFFFF ? 0xFFFF : IMC_BODY_SIZE); }

// Appends the exchange record as a vCard: false when it does not fit.
bool AppendCard() {
  // Formats straight behind the data already collected. With a size of 1000 and 900 bytes used,
  // the card gets 100 bytes of room. v_DataLength grows only on success, so after a failure the
  // buffer still ends with a complete card.
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  const u32 vl_Room = b.v_Size - b.v_DataLength;
  u8* s = b.p_Buffer + b.v_DataLength;
  u8* e = vfp2_20FormatVcard(s, static_cast<u16>(vl_Room > 0xFFFF ? 0xFFFF : vl_Room), &s_imc_VFPPhoneBookExchange);
  if (e == nullptr || e == s) return false;
  b.v_DataLength += static_cast<u32>(e - s);
  return true;
}

// Next record of the whole-phonebook walk, or the answer when all are in.
const t_OperationDescriptor* NextOfAll() {
  // Positions run from 1 to the total inclusive. With a total of 3 it reads 1, 2 and 3, then
  // answers when the number is 4; with 0 it answers at once with what is already in the buffer.
  if (v_imc_RecordNumber <= v_imc_SMPBTotalRecords) {
    v_Job = kAllRead;
    ReadReq(SMPB_LT_PHONEBOOK, v_imc_RecordNumber, 2);
    return a_imc_AccessDatabaseSync;
  }
  v_imc_GetObjectStatus = 2;
  v_Job = kNone;
  return AnswerBody();
}

// Starts the answer for one object code. Device information and the change counter are answered
// from memory; the others first ask a store, and the confirmation handlers finish them according
// to v_Job. Codes that are not served end in BAD_REQUEST.
const t_OperationDescriptor* Get(u8 vp_Code) {
  switch (vp_Code) {
    case IMC_OBJ_DEVINFO: return AnswerText(imc5_95BuildDeviceInfo(Text(), TextRoom()));
    case IMC_OBJ_PB_CC: {
      // The object is the counter as decimal text with a line end: 42 gives four bytes.
      const int n = std::snprintf(Text(), TextRoom(), "%lu\r\n",
                                  static_cast<unsigned long>(a_imc_SyncInfo[IMC_DB_PHONEBOOK].v_ChangeCounter));
      return AnswerText(static_cast<u16>(n));
    }
    // Needs two answers in turn: CountCnf takes the number of cards and then asks for the free
    // memory, and MemoryCnf builds the text.
    case IMC_OBJ_PB_INFO: v_Job = kInfoCount; CountReq(); return a_imc_AccessDatabaseSync;
    case IMC_OBJ_PB_LOG: v_Job = kLogCount; CountReq(); return a_imc_AccessDatabaseSync;
    case IMC_OBJ_PB_CARD:
      // A LUID has 16 bits; a larger number leaves the switch and is refused as a bad request.
      if (v_Number > 0xFFFF) break;
      v_Job = kReadOne;
      // Number 0 names the own card, read at position 1 of its own list. Other numbers are read
      // from the phonebook as LUIDs.
      ReadReq(v_Number == 0 ? SMPB_LT_OWN : SMPB_LT_PHONEBOOK, v_Number == 0 ? 1 : static_cast<u16>(v_Number),
              v_Number == 0 ? 2 : 10);
      return a_imc_AccessDatabaseSync;
    case IMC_OBJ_PB_ALL:
      if (v_imc_GetObjectStatus == 1) {  // the next part
        imc2_14ResetObjectFields();
        // The object code is put back after the reset, so that the PC need not repeat the name
        // when it fetches the following parts.
        s_imc_ObjectFields.s_Type.v_Value = vp_Code;
        // The card left over from the previous part goes first, before the walk continues behind
        // it.
        if (v_PendingRecord) {
          v_PendingRecord = false;
          AppendCard();
        }
        return NextOfAll();
      }
      v_Job = kAllCount;
      CountReq();
      return a_imc_AccessDatabaseSync;
    default: break;
  }
  if (vp_Code >= IMC_OBJ_CAL_CC && vp_Code <= IMC_OBJ_CAL_ALL) return imc8_10CalGet(vp_Code);
  Respond(OBX_RSP_BAD_REQUEST);
  ResetExchange();
  return a_imc_Synchro;
}

// Serves one final GET. The name is resolved only while the type is unknown, so follow-up requests
// keep the object chosen by the first, and resolving it also sets v_Number. A fully sent object is
// merely closed here.
const t_OperationDescriptor* SyncGet() {
  t_imc_ObjectTypeValue& t = s_imc_ObjectFields.s_Type;
  if (v_imc_GetObjectStatus == 2) {
    Respond(OBX_RSP_SUCCESS, OBX_HI_END_OF_BODY, nullptr, 0);
    ResetExchange();
    return a_imc_Synchro;
  }
  if (t.v_Value == IMC_TYPE_UNKNOWN) {
    char n[IMC_NAME_BYTES / 2 + 1];
    t.v_Value = imc5_21NameAscii(n, sizeof n) ? imc5_20ObjectCode(n, &v_Number) : static_cast<u8>(IMC_TYPE_UNKNOWN);
  }
  // A new object starts with an empty buffer. For a continued one Get clears the fields itself.
  if (v_imc_GetObjectStatus == 0) s_imc_ObjectFields.s_Body.v_DataLength = 0;
  return Get(t.v_Value);
}

const t_OperationDescriptor* CountCnf(t_RtkObject* o) {
  v_imc_SMPBTotalRecords = Body<t_smb_MapiListStatusCnf>(o).v_NbRecord;
  // The logs count the own card as a record: 120 phonebook cards are reported as 121. The walk
  // over the cards uses the plain total.
  const u16 vl_Total = static_cast<u16>(v_imc_SMPBTotalRecords + 1);  // and the own card
  switch (v_Job) {
    case kInfoCount: {
      v_Job = kInfoMemory;
      t_mea_GetGlobalMemoryStatusReq r{};
      r.v_Mode = 0;
      To(PROCESS_MEA, MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_REQ, r);
      return nullptr;
    }
    case kLogCount:
      return AnswerText(imc5_98BuildChangeLog(IMC_DB_PHONEBOOK, v_Number, vl_Total, Text(), TextRoom()));
    case kAllCount:
      // The own card is read before position 1, so it comes first in the object sent to the PC.
      v_Job = kAllOwn;
      v_imc_RecordNumber = 1;
      ReadReq(SMPB_LT_OWN, 1, 2);
      return nullptr;
    default: return nullptr;
  }
}

// The calendar asks for the memory status as well, so an answer that the phonebook job is not
// waiting for is handed on. If the query fails, the information log is built with 0 bytes free.
const t_OperationDescriptor* MemoryCnf(t_RtkObject* o) {
  if (v_Job != kInfoMemory) return imc8_30MemoryCnf(o);
  u32 vl_Free = 0;
  if (Msg(o)->v_OperationType == MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_CNF)
    vl_Free = Body<t_mea_GetGlobalMemoryStatusCnf>(o).v_GlobalFreeMemoryStatusBeforeGarbage;
  return AnswerText(imc5_97BuildInformationLog(IMC_DB_PHONEBOOK, static_cast<u16>(v_imc_SMPBTotalRecords + 1),
                                               vl_Free, smc0_6GetNBFR(), Text(), TextRoom()));
}

const t_OperationDescriptor* ReadCnf(t_RtkObject* o) {
  const auto& c = Body<t_smb_MapiReadCnf>(o);
  // The exchange record is reused for each card, so the previous card's content must go before
  // this one is converted.
  vfp4_06ClearSaveContextPhoneBookExchangeRecord(&s_imc_VFPPhoneBookExchange);
  imc3_80SMPBToVFPRecord(c.s_Record, &s_imc_VFPPhoneBookExchange);
  if (v_Job == kReadOne) {
    s_imc_ObjectFields.s_Body.v_DataLength = 0;
    if (!AppendCard()) return StoreErr(0);
    v_imc_GetObjectStatus = 2;
    v_Job = kNone;
    return AnswerBody();
  }
  // Moves on before the card is appended, so a card that does not fit counts as read. If card 3 of
  // 3 overflows, the number is already 4: the next GET sends the kept card 3 and NextOfAll finds
  // nothing more to read. The own card has no position and does not move the number.
  if (v_Job == kAllRead) ++v_imc_RecordNumber;
  if (!AppendCard()) {  // the buffer is full: this part goes, the card starts the next
    v_PendingRecord = true;
    v_imc_GetObjectStatus = 1;
    return AnswerBody();
  }
  return NextOfAll();
}

const t_OperationDescriptor* ReadErr(t_RtkObject* o) {
  if (v_Job == kAllOwn) return NextOfAll();  // no own card: the phonebook's cards only
  return StoreErr(Body<t_smb_MapiRecordErr>(o).v_Cause);
}

const t_OperationDescriptor* CountErr(t_RtkObject* o) { return StoreErr(Body<t_smb_MapiListStatusErr>(o).v_Cause); }

// ---- PUT ---------------------------------------------------------------------------

const t_OperationDescriptor* Saved(u16 vp_LUID, u8 vp_Kind) {
  // Finishes a single save or delete: logs the change, saves the log and returns to the PC the
  // LUID together with the value the log update returned. The kind is 'M' for a saved card and 'D'
  // for a deleted one.
  const u32 n = imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, vp_LUID, vp_Kind);
  WriteFile();
  const u8 k = imc5_99BuildAppParams(vp_LUID, n, a_AppParams);
  Respond(OBX_RSP_SUCCESS, OBX_HI_APP_PARAMETERS, a_AppParams, k);
  ResetExchange();
  return a_imc_Synchro;
}

// The next object of a whole-phonebook replacement, or the end.
const t_OperationDescriptor* ReplaceNext() {
  // Saves one card per call and is entered again from SaveCnf after each one. The place reached in
  // the body is kept in p_VFPResult, since nothing local survives the wait for the store.
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  const u8* end = b.p_Buffer + b.v_DataLength;
  const u8* p = b.p_VFPResult;
  while (p < end) {
    vfp4_06ClearSaveContextPhoneBookExchangeRecord(&s_imc_VFPPhoneBookExchange);
    const u8* q = vfp4_14ParseVcardStream(p, static_cast<u16>(end - p > 0xFFFF ? 0xFFFF : end - p),
                                          &s_imc_VFPPhoneBookExchange);
    // Without progress the loop would not end, so a parser result that does not move forward
    // finishes the replacement.
    if (q == nullptr || q <= p) break;
    // Must be stored before the save request is sent; otherwise the next call would save the same
    // card again.
    b.p_VFPResult = const_cast<u8*>(q);
    p = q;
    const u8 st = s_imc_VFPPhoneBookExchange.s_ctxtInfo.v_status;
    if (st != VFP_ST_USABLE && st != VFP_ST_CORRECTED) continue;  // checked before: only the tail
    imc3_82VFPToSMPBRecord(s_imc_VFPPhoneBookExchange, &s_Card);
    v_Job = kReplaceSave;
    if (s_imc_VFPPhoneBookExchange.v_luid == 0 && !v_OwnCardWritten) {
      v_OwnCardWritten = true;
      SaveReq(s_Card, SMPB_LT_OWN, 0, 10);
    } else {
      SaveReq(s_Card, SMPB_LT_PHONEBOOK, 0, 2);
    }
    return a_imc_AccessDatabaseSync;
  }
  // SaveCnf only updates the log in memory for each card, and the file is written once here.
  WriteFile();
  Respond(OBX_RSP_SUCCESS);
  ResetExchange();
  return a_imc_Synchro;
}

// Checks the whole body before anything is deleted: every object complete
// and usable, and no more cards than the phonebook holds.
u8 CheckAll() {
  // Counts the cards while parsing and stores nothing. An empty body passes with a count of 0, so
  // the replacement then empties the phonebook and saves no card.
  const t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  const u8* p = b.p_Buffer;
  const u8* end = b.p_Buffer + b.v_DataLength;
  u16 n = 0;
  vfp4_08ClearAllPhoneBookExchangeRecord(&s_imc_VFPPhoneBookExchange);
  while (p < end) {
    // Looks ahead over white space so that line ends after the last card are not taken for a
    // broken object.
    const u8* q = p;
    while (q < end && (*q == '\r' || *q == '\n' || *q == ' ' || *q == '\t')) ++q;
    if (q == end) break;
    // The parser takes a 16-bit length, so a remainder above 65535 bytes is refused instead of
    // being cut in the middle of a card.
    if (end - p > 0xFFFF) return OBX_RSP_TOO_LARGE;
    vfp4_06ClearSaveContextPhoneBookExchangeRecord(&s_imc_VFPPhoneBookExchange);
    const u8* r = vfp4_14ParseVcardStream(p, static_cast<u16>(end - p), &s_imc_VFPPhoneBookExchange);
    const u8 st = s_imc_VFPPhoneBookExchange.s_ctxtInfo.v_status;
    if (r == nullptr || r <= p || (st != VFP_ST_USABLE && st != VFP_ST_CORRECTED)) return OBX_RSP_BAD_REQUEST;
    ++n;
    p = r;
  }
  // The own card and the phonebook's cards share the card table.
  if (n > SMPB_TABLE_ROWS) return OBX_RSP_DATABASE_FULL;
  // The check used the exchange record as scratch space; it is cleared so that the last card
  // checked does not leak into the real pass.
  vfp4_08ClearAllPhoneBookExchangeRecord(&s_imc_VFPPhoneBookExchange);
  return OBX_RSP_SUCCESS;
}

// Replaces the whole phonebook in a chain of store answers: save an empty own card, delete all
// cards, then save the received ones. CheckAll comes first because the old cards cannot be
// restored once the chain has begun.
const t_OperationDescriptor* PutAll() {
  const u8 c = CheckAll();
  if (c != OBX_RSP_SUCCESS) {
    Respond(c);
    ResetExchange();
    return a_imc_Synchro;
  }
  // ReplaceNext starts reading from here, so the body is parsed a second time from its beginning.
  s_imc_ObjectFields.s_Body.p_VFPResult = s_imc_ObjectFields.s_Body.p_Buffer;
  v_OwnCardWritten = false;
  v_Job = kReplaceOwn;
  t_smb_RecordSmartMapi e{};
  SaveReq(e, SMPB_LT_OWN, 0, 10);
  return a_imc_AccessDatabaseSync;
}

// Handles a single card. An empty body deletes the card named; a body without a number in the name
// creates a card, and with a number it saves under that LUID, 0 being the own card.
const t_OperationDescriptor* PutOne() {
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  if (b.v_DataLength == 0) {  // no body: delete the card named
    if (v_Number > 0xFFFF) {
      Respond(OBX_RSP_BAD_REQUEST);
      ResetExchange();
      return a_imc_Synchro;
    }
    v_Job = kDeleteOne;
    DeleteReq(static_cast<u16>(v_Number), 10);
    return a_imc_AccessDatabaseSync;
  }
  const bool vl_New = v_Number == IMC_NO_NUMBER;
  // Room is checked only for a new card, as an existing one already has its record.
  if (vl_New && smc0_6GetNBFR() == 0) {
    Respond(OBX_RSP_DATABASE_FULL);
    ResetExchange();
    return a_imc_Synchro;
  }
  vfp4_08ClearAllPhoneBookExchangeRecord(&s_imc_VFPPhoneBookExchange);
  vfp4_14ParseVcardStream(b.p_Buffer, static_cast<u16>(b.v_DataLength > 0xFFFF ? 0xFFFF : b.v_DataLength),
                          &s_imc_VFPPhoneBookExchange);
  const u8 st = s_imc_VFPPhoneBookExchange.s_ctxtInfo.v_status;
  if (st != VFP_ST_USABLE && st != VFP_ST_CORRECTED) {  // incomplete at the final PUT, or unusable
    Respond(OBX_RSP_BAD_REQUEST);
    ResetExchange();
    return a_imc_Synchro;
  }
  imc3_82VFPToSMPBRecord(s_imc_VFPPhoneBookExchange, &s_Card);
  v_Job = kSaveOne;
  // A new card is sent with record 0 and type 2, leaving the number to the store; the named cases
  // use type 10.
  if (vl_New)
    SaveReq(s_Card, SMPB_LT_PHONEBOOK, 0, 2);
  else if (v_Number == 0)
    SaveReq(s_Card, SMPB_LT_OWN, 0, 10);
  else
    SaveReq(s_Card, SMPB_LT_PHONEBOOK, static_cast<u16>(v_Number > 0xFFFF ? 0xFFFF : v_Number), 10);
  return a_imc_AccessDatabaseSync;
}

// Reached with the final PUT, when the body is complete. The object is recognised from its name as
// in SyncGet, but only single cards and whole databases can be written; others get
// NOT_IMPLEMENTED.
const t_OperationDescriptor* SyncPut() {
  t_imc_ObjectTypeValue& t = s_imc_ObjectFields.s_Type;
  if (t.v_Value == IMC_TYPE_UNKNOWN) {
    char n[IMC_NAME_BYTES / 2 + 1];
    t.v_Value = imc5_21NameAscii(n, sizeof n) ? imc5_20ObjectCode(n, &v_Number) : static_cast<u8>(IMC_TYPE_UNKNOWN);
  }
  if (t.v_Value == IMC_OBJ_PB_CARD) return PutOne();
  if (t.v_Value == IMC_OBJ_PB_ALL) return PutAll();
  if (t.v_Value == IMC_OBJ_CAL_CARD || t.v_Value == IMC_OBJ_CAL_ALL) return imc8_11CalPut(t.v_Value);
  Respond(OBX_RSP_NOT_IMPLEMENTED);
  ResetExchange();
  return a_imc_Synchro;
}

const t_OperationDescriptor* SaveCnf(t_RtkObject* o) {
  const auto& c = Body<t_smb_MapiSaveCnf>(o);
  switch (v_Job) {
    // For a new card the LUID comes from the store's confirmation, otherwise it is the number in
    // the name the PC used.
    case kSaveOne: return Saved(v_Number == IMC_NO_NUMBER ? c.v_RecordId : static_cast<u16>(v_Number), 'M');
    case kReplaceOwn:
      v_OwnCardWritten = false;  // an empty own card is the phonebook's first card again
      v_Job = kReplaceDelete;
      DeleteReq(0, 2);
      return nullptr;
    case kReplaceSave:
      // The own card is logged under LUID 0, whatever record number the store reports for it.
      imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, c.v_ListType == SMPB_LT_OWN ? 0 : c.v_RecordId, 'M');
      return ReplaceNext();
    default: return nullptr;
  }
}

// Failing to empty the own card does not stop a replacement; it goes on to the deletion exactly as
// SaveCnf does. Other failures end the exchange with an error to the PC, and cards saved up to
// then remain.
const t_OperationDescriptor* SaveErr(t_RtkObject* o) {
  const auto& e = Body<t_smb_MapiRecordErr>(o);
  if (v_Job == kReplaceOwn) {  // the own card is not yet written
    v_OwnCardWritten = false;
    v_Job = kReplaceDelete;
    DeleteReq(0, 2);
    return nullptr;
  }
  if (v_Job == kReplaceSave) {
    WriteFile();  // what was saved stays logged
  }
  return StoreErr(e.v_Cause);
}

const t_OperationDescriptor* DeleteCnf(t_RtkObject*) {
  if (v_Job == kDeleteOne) return Saved(static_cast<u16>(v_Number), 'D');
  if (v_Job == kReplaceDelete) {
    // The reset has to come after the deletion and before the first save, because SaveCnf then
    // logs each new card in the emptied log.
    imc5_00ResetSyncInfo(IMC_DB_PHONEBOOK);
    vfp4_08ClearAllPhoneBookExchangeRecord(&s_imc_VFPPhoneBookExchange);
    return ReplaceNext();
  }
  return nullptr;
}

const t_OperationDescriptor* DeleteErr(t_RtkObject* o) { return StoreErr(Body<t_smb_MapiRecordErr>(o).v_Cause); }

// ---- Inbox ------------------------------------------------------------------------

struct InboxEntry {
  // An entry's index in a_Inbox is the object id the MMI uses to read and delete it, so entries
  // stay in their places and a freed one is reused. The type decides which of the content fields
  // counts.
  bool used;
  u8 type;
  t_imc_ObjectName name;
  t_smb_RecordSmartMapi record;
  t_smo_CardRecord card;
  u8* data;  // a file's copy (pool block)
  u32 length;
  u16 application;
};
InboxEntry a_Inbox[IMC_INBOX_OBJECTS];
// Files have a smaller limit of their own. InboxAdd raises this count and InboxDeleteReq lowers
// it; InboxClear does not touch it.
u8 v_InboxFiles;

void InboxClear(InboxEntry& e) {
  // The block belongs to the entry and must be released before the assignment below wipes the
  // pointer.
  if (e.data != nullptr) RtkReleaseMemory(e.data);
  e = {};
  e.type = IMC_TYPE_UNKNOWN;
}

// Fills the one body form that matches the type; a command takes the phone-book form with an empty
// record. For a file the pointer is the entry's own block, so it is valid only until the object is
// deleted.
void InboxFill(const InboxEntry& e, u8 vp_Id, t_imc_InboxObjectInd* pp_Out) {
  *pp_Out = {};
  if (e.type == IMC_TYPE_FILE)
    pp_Out->s_ObjectBody.s_File = {e.data, e.length, e.application};
  else if (e.type == IMC_TYPE_VCALENDAR)
    pp_Out->s_ObjectBody.s_OrganiserCard = e.card;
  else
    pp_Out->s_ObjectBody.s_PhoneBookRecord = e.record;
  std::memcpy(pp_Out->a_ObjectName, e.name.a_Buffer, IMC_NAME_BYTES);
  pp_Out->v_ObjectId = vp_Id;
  pp_Out->v_ObjectType = e.type;
}

// Stores the received object and tells the MMI: false when the inbox (or
// its file places) is full.
bool InboxAdd(u8 vp_Type, const t_smb_RecordSmartMapi* pp_Record, const u8* pp_Data, u32 vp_Length, u16 vp_App,
              const t_smo_CardRecord* pp_Card = nullptr) {
  // Besides enforcing the limits, this check guarantees that the search below finds a free entry
  // and stops inside the table.
  if (imc4_10InboxCount() >= IMC_INBOX_OBJECTS || (vp_Type == IMC_TYPE_FILE && v_InboxFiles >= IMC_INBOX_FILES))
    return false;
  u8 i = 0;
  while (a_Inbox[i].used) ++i;
  InboxEntry& e = a_Inbox[i];
  InboxClear(e);
  if (vp_Type == IMC_TYPE_FILE) {
    // An empty file still gets one byte, so that a null pointer means a failed allocation and
    // nothing else.
    e.data = static_cast<u8*>(RtkGetMemory(static_cast<u16>(vp_Length == 0 ? 1 : vp_Length)));
    // The entry is not yet marked as used, so a failure here leaves it free.
    if (e.data == nullptr) return false;
    if (vp_Length != 0) std::memcpy(e.data, pp_Data, vp_Length);
    e.length = vp_Length;
    e.application = vp_App;
    ++v_InboxFiles;
  } else if (vp_Type == IMC_TYPE_VCALENDAR) {
    e.card = *pp_Card;
  } else {
    e.record = *pp_Record;
  }
  e.used = true;
  e.type = vp_Type;
  const t_imc_ObjectName& n = s_imc_ObjectFields.s_Name;
  if (vp_Type == IMC_TYPE_COMMAND) {
    // A command's text is its name: kept whole (within the field), never shortened.
    std::memset(e.name.a_Buffer, 0, IMC_NAME_BYTES);
    u16 l = 0;
    // Copies two bytes at a time up to a zero character or the end, leaving room for the two-byte
    // terminator. Three characters give l = 6 and a stored length of 8.
    while (l + 1 < n.v_Length && l + 2 < IMC_NAME_BYTES && (n.a_Buffer[l] | n.a_Buffer[l + 1]) != 0) {
      e.name.a_Buffer[l] = n.a_Buffer[l];
      e.name.a_Buffer[l + 1] = n.a_Buffer[l + 1];
      l = static_cast<u16>(l + 2);
    }
    e.name.v_Length = static_cast<u16>(l + 2);
  } else {
    e.name.v_Length = imc4_20ShortenName(n.a_Buffer, n.v_Length, e.name.a_Buffer);
  }
  t_imc_InboxObjectInd ind;
  InboxFill(e, i, &ind);
  To(PROCESS_MMI, MAPI_IRMC_INBOX_OBJECT_IND, ind);
  return true;
}

// Compares the received type without regard to case and with an optional closing zero byte:
// text/x-vCard has 12 characters and matches with a received length of 12 or 13.
bool TypeIs(const char* pp_Mime) {
  const t_imc_ObjectTypeValue& t = s_imc_ObjectFields.s_Type;
  const size_t n = std::strlen(pp_Mime);
  u16 l = t.v_Length;
  if (l > 0 && t.a_Buffer[l - 1] == 0) --l;
  return l == n && strncasecmp(reinterpret_cast<const char*>(t.a_Buffer), pp_Mime, n) == 0;
}

// Compares the end of the name without regard to case: for A.VCF and .vcf the comparison starts at
// offset 5 - 4 = 1. A name that cannot be turned into ASCII matches nothing.
bool NameEnds(const char* pp_Ext) {
  char n[IMC_NAME_BYTES / 2 + 1];
  if (!imc5_21NameAscii(n, sizeof n)) return false;
  const size_t a = std::strlen(n), b = std::strlen(pp_Ext);
  return a >= b && strcasecmp(n + a - b, pp_Ext) == 0;
}

// Sorts a completed push by its type header, or by the name's extension, into card, command,
// calendar entry or file, and stores it through InboxAdd. The branches only choose the response
// code; the single Respond at the end sends it, and the connection stays open for the next object.
const t_OperationDescriptor* InboxPut() {
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  u8 c = OBX_RSP_SUCCESS;
  if (TypeIs("text/x-vCard") || (s_imc_ObjectFields.s_Type.v_Length == 0 && NameEnds(".vcf"))) {
    vfp4_08ClearAllPhoneBookExchangeRecord(&s_imc_VFPPhoneBookExchange);
    vfp4_14ParseVcardStream(b.p_Buffer, static_cast<u16>(b.v_DataLength > 0xFFFF ? 0xFFFF : b.v_DataLength),
                            &s_imc_VFPPhoneBookExchange);
    const u8 st = s_imc_VFPPhoneBookExchange.s_ctxtInfo.v_status;
    if (st != VFP_ST_USABLE && st != VFP_ST_CORRECTED) {
      c = OBX_RSP_BAD_REQUEST;
    } else {
      imc3_82VFPToSMPBRecord(s_imc_VFPPhoneBookExchange, &s_Card);
      s_Card.v_LUID = 0;  // a new card for the handset
      if (!InboxAdd(IMC_TYPE_VCARD, &s_Card, nullptr, 0, 0))
        c = OBX_RSP_DATABASE_FULL;
      else
        imc6_21VcardReceived();
    }
  } else if (TypeIs("command/send-all")) {
    // A send-all command of a handset of this kind: no body, its text is its name.
    static const t_smb_RecordSmartMapi s_NoCard{};
    if (!InboxAdd(IMC_TYPE_COMMAND, &s_NoCard, nullptr, 0, 0)) c = OBX_RSP_DATABASE_FULL;
  } else if (TypeIs("text/x-vCalendar") || NameEnds(".vcs")) {
    // An event or to-do: an organiser card for the handset, its dates fitted.
    static t_OrganiserExchange s_Cal;
    static t_smo_CardRecord s_CalCard;
    vfp4_09ClearAllOrganiserExchangeRecord(&s_Cal);
    vfp4_15ParseVcalendarStream(b.p_Buffer, static_cast<u16>(b.v_DataLength > 0xFFFF ? 0xFFFF : b.v_DataLength),
                                &s_Cal);
    const u8 st = s_Cal.s_ctxtInfo.v_status;
    if (st != VFP_ST_USABLE && st != VFP_ST_CORRECTED) {
      c = OBX_RSP_BAD_REQUEST;
    } else {
      s_CalCard = {};
      imc3_83VFPToSMORecord(s_Cal, &s_CalCard);
      s_CalCard.v_Luid = 0xFFFF;  // a new card for the handset
      if (!InboxAdd(IMC_TYPE_VCALENDAR, nullptr, nullptr, 0, 0, &s_CalCard)) c = OBX_RSP_DATABASE_FULL;
    }
  } else {
    // A file: the area manager's table knows its application.
    char mime[IMC_TYPE_BYTES + 1] = {};
    // The buffer is one byte longer than the header field and zeroed, so the type is terminated
    // even when it fills the field.
    std::memcpy(mime, s_imc_ObjectFields.s_Type.a_Buffer, IMC_TYPE_BYTES);
    t_spa_Filename f = {};
    const t_imc_ObjectName& n = s_imc_ObjectFields.s_Name;
    for (u16 i = 0; i + 1 < n.v_Length && f[0] < SPA_NAME_CHARS * 2 && i / 2 < 32; i += 2) {
      // The name arrives with the high byte first: 0x00 0x41 becomes 0x0041, the letter A.
      const u16 ch = static_cast<u16>(n.a_Buffer[i] << 8 | n.a_Buffer[i + 1]);
      if (ch == 0 || f[0] >= SPA_NAME_CHARS) break;
      // Element 0 is both the count and the index: the first character goes to element 1 and
      // leaves the count at 1.
      f[1 + f[0]++] = ch;
    }
    t_mea_ContentType* t = mea1_0CheckContentType(mime, f);
    u16 app = 0;
    if (t != nullptr) {
      app = t->v_ApplicationId;
      // The table lookup returns memory that is released here, the inner string first because its
      // pointer lives in the outer block.
      if (t->p_ContentType != nullptr) RtkReleaseMemory(t->p_ContentType);
      RtkReleaseMemory(t);
    }
    // An application id of 0 means that no application takes this content, so the file is refused
    // before its size matters.
    if (app == 0) {
      c = OBX_RSP_NOT_IMPLEMENTED;
    } else if (b.v_DataLength > IMC_INBOX_FILE_MAX) {
      c = OBX_RSP_FORBIDDEN;
      t_imc_PushObjectStatusInd i{};
      i.v_Status = 1;
      To(PROCESS_MMI, MAPI_IRMC_PUSH_OBJECT_STATUS_IND, i);
    } else if (!InboxAdd(IMC_TYPE_FILE, nullptr, b.p_Buffer, b.v_DataLength, app)) {
      c = OBX_RSP_DATABASE_FULL;
    }
  }
  Respond(c);
  imc2_14ResetObjectFields();
  return a_imc_PushObject;
}

// Reached from the OBEX DISCONNECT and from the loss of the transport. The flag makes sure that
// the MMI hears of the end once when both happen, and not at all when the CONNECT was not
// accepted.
const t_OperationDescriptor* InboxDisconnected() {
  if (v_imc_OBEXConnection) {
    v_imc_OBEXConnection = false;
    imc2_11DesallocateObjectMem();
    PeerTo(MAPI_IRMC_INBOX_DISCONNECT_IND);
  }
  v_imc_IRMCMode = IMC_MODE_IDLE;
  return a_imc_Ready;
}

// Handles the inbox service. CONNECT and DISCONNECT are taken before the connection check; the
// rest needs an accepted connection. Chunks of a PUT gather in the body buffer until the final one
// passes the object to InboxPut.
const t_OperationDescriptor* InboxOperation(u8 op, const t_obx_SendOperationInd& i) {
  if (op == OBX_OP_CONNECT) {
    // A full inbox already refuses the connection, so the peer does not send an object that could
    // not be stored.
    if (v_imc_OBEXConnection || imc4_10InboxCount() >= IMC_INBOX_OBJECTS) {
      Respond(OBX_RSP_UNAUTHORIZED);
      return nullptr;
    }
    v_imc_IRMCMode = IMC_MODE_SERVER;
    PeerTo(MAPI_IRMC_INBOX_CONNECT_IND);
    // No response yet: InboxAccepted or InboxRejected answers the CONNECT once the MMI has
    // decided.
    return a_imc_PushAuthorisation;
  }
  if (op == OBX_OP_DISCONNECT) {
    Respond(OBX_RSP_SUCCESS);
    return InboxDisconnected();
  }
  if (!v_imc_OBEXConnection) {
    Respond(OBX_RSP_FORBIDDEN);
    return nullptr;
  }
  // Drops the object received so far but keeps the connection, so the peer can start another one.
  if (op == OBX_OP_ABORT) {
    PeerTo(MAPI_IRMC_ABORT_OPERATION_IND);
    Respond(OBX_RSP_SUCCESS);
    imc2_14ResetObjectFields();
    v_imc_GetObjectStatus = 0;
    return nullptr;
  }
  if (op != OBX_OP_PUT && op != OBX_OP_PUT_FINAL && op != OBX_OP_GET && op != OBX_OP_GET_FINAL) {
    Respond(OBX_RSP_NOT_IMPLEMENTED);
    return nullptr;
  }
  if (imc1_83SearchHeaders(i.p_HeadersSeq, i.v_HeadersSeqLength) != OBX_RSP_CONTINUE) {
    Respond(OBX_RSP_BAD_REQUEST);
    imc2_14ResetObjectFields();
    return nullptr;
  }
  if (op == OBX_OP_GET) {
    Respond(OBX_RSP_CONTINUE);
    return nullptr;
  }
  if (op == OBX_OP_GET_FINAL) {  // only the device information
    char n[IMC_NAME_BYTES / 2 + 1];
    // Sending takes two requests: the first returns the text and sets the status to 2, the next
    // gets the end marker here and sets it back to 0.
    if (v_imc_GetObjectStatus == 2) {
      Respond(OBX_RSP_SUCCESS, OBX_HI_END_OF_BODY, nullptr, 0);
      v_imc_GetObjectStatus = 0;
    } else if (imc5_21NameAscii(n, sizeof n) && std::strcmp(n, "telecom/devinfo.txt") == 0) {
      const u16 l = imc5_95BuildDeviceInfo(Text(), TextRoom());
      v_imc_GetObjectStatus = 2;
      Respond(OBX_RSP_CONTINUE, OBX_HI_BODY, s_imc_ObjectFields.s_Body.p_Buffer, l);
    } else {
      Respond(OBX_RSP_BAD_REQUEST);
    }
    // Must follow Respond, whose header points into the body buffer that is reset here.
    imc2_14ResetObjectFields();
    return nullptr;
  }
  const u8 c = imc1_44StoreBodyForResponse(OBX_RSP_CONTINUE, op);
  if (c != OBX_RSP_CONTINUE) {
    Respond(c);
    imc2_14ResetObjectFields();
    return nullptr;
  }
  if (op == OBX_OP_PUT) {
    Respond(OBX_RSP_CONTINUE);
    return nullptr;
  }
  return InboxPut();
}

const t_OperationDescriptor* InboxAccepted(t_RtkObject*) {
  // A buffer that is already allocated is used again. If none can be had, the CONNECT is answered
  // with an error and the mode returns to idle.
  if (!s_imc_ObjectFields.s_Body.v_MemAllocated && !imc2_10AllocateObjectMem()) {
    v_Service = OBX_SERVICE_INBOX;
    Respond(OBX_RSP_INTERNAL_ERROR);
    v_imc_IRMCMode = IMC_MODE_IDLE;
    return a_imc_Ready;
  }
  imc2_14ResetObjectFields();
  v_imc_GetObjectStatus = 0;
  v_imc_OBEXConnection = true;
  v_Service = OBX_SERVICE_INBOX;
  Respond(OBX_RSP_SUCCESS);
  return a_imc_PushObject;
}

const t_OperationDescriptor* InboxRejected(t_RtkObject*) {
  v_imc_IRMCMode = IMC_MODE_IDLE;
  v_Service = OBX_SERVICE_INBOX;
  Respond(OBX_RSP_UNAUTHORIZED);
  return a_imc_Ready;
}

void InboxErr(t_OperationType op, u8 vp_Id) {
  t_imc_InboxErr e{};
  e.v_CauseSelect = IMC_CAUSE_SELECT;
  e.v_Cause = 0;
  e.v_ObjectId = vp_Id;
  To(PROCESS_MMI, op, e);
}

// Reading leaves the object in the inbox. The confirmation goes to whoever asked, while an unknown
// or free id is reported to the MMI.
const t_OperationDescriptor* InboxReadReq(t_RtkObject* o) {
  const u8 id = Body<t_imc_InboxReq>(o).v_ObjectId;
  if (id >= IMC_INBOX_OBJECTS || !a_Inbox[id].used) {
    InboxErr(MAPI_IRMC_INBOX_READ_ERR, id);
    return nullptr;
  }
  t_imc_InboxReadCnf c;
  InboxFill(a_Inbox[id], id, &c);
  rtk_SendMsg(Me(), Msg(o)->s_Transmitter, MAPI_IRMC_INBOX_READ_CNF, c);
  return nullptr;
}

const t_OperationDescriptor* InboxDeleteReq(t_RtkObject* o) {
  const u8 id = Body<t_imc_InboxReq>(o).v_ObjectId;
  if (id >= IMC_INBOX_OBJECTS || !a_Inbox[id].used) {
    InboxErr(MAPI_IRMC_INBOX_DELETE_ERR, id);
    return nullptr;
  }
  // Done before the entry is cleared, because clearing it also forgets that it was a file.
  if (a_Inbox[id].type == IMC_TYPE_FILE && v_InboxFiles > 0) --v_InboxFiles;
  InboxClear(a_Inbox[id]);
  t_imc_InboxReq c{};
  c.v_ObjectId = id;
  rtk_SendMsg(Me(), Msg(o)->s_Transmitter, MAPI_IRMC_INBOX_DELETE_CNF, c);
  return nullptr;
}

// ---- Operations ------------------------------------------------------------------

const t_OperationDescriptor* SyncDisconnect() {
  // Answers even when no OBEX connection exists; the clean-up and the indication to the MMI are
  // for an open one.
  Respond(OBX_RSP_SUCCESS);
  if (v_imc_OBEXConnection) {
    v_imc_OBEXConnection = false;
    ResetExchange();
    imc2_11DesallocateObjectMem();
    PeerTo(MAPI_IRMC_STOP_SYNCHRO_IND);
  }
  return a_imc_Ready;
}

// Entry for OBEX operations of both services. The order of the checks matters: service, transport,
// CONNECT and DISCONNECT, then the open connection, and only after that are headers parsed and a
// GET or PUT served.
const t_OperationDescriptor* OperationInd(t_RtkObject* o) {
  const auto& i = Body<t_obx_SendOperationInd>(o);
  const u8 op = i.v_OperationCode;
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  if (i.v_ServiceId > OBX_SERVICE_SYNC) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdService);
    return nullptr;
  }
  // The mask removes OBEX's final bit, so GET as 0x03 and as 0x83 both count. It has to be tested
  // before the last operation is overwritten below.
  if ((v_imc_LastOperationReceived & 0x7F) == OBX_OP_GET && b.v_Status) imc2_13CompactBuffer();
  v_imc_LastOperationReceived = op;
  v_Service = i.v_ServiceId;
  if (!v_imc_OBEXTransportConnection) return a_imc_Ready;  // no response without a transport
  if (i.v_ServiceId == OBX_SERVICE_INBOX) return InboxOperation(op, i);
  const bool vl_Connected = v_imc_OBEXConnection;
  if (op == OBX_OP_CONNECT) {
    // A second CONNECT is refused and the running synchronisation continues untouched.
    if (vl_Connected) {
      Respond(OBX_RSP_UNAUTHORIZED);
      return nullptr;
    }
    v_imc_IRMCMode = IMC_MODE_SERVER;
    PeerTo(MAPI_IRMC_START_SYNCHRO_IND);
    // The response is held back until the user has decided; SyncAccepted or SyncRejected sends it.
    return a_imc_SyncAuthorisation;
  }
  if (op == OBX_OP_DISCONNECT) {
    v_imc_IRMCMode = IMC_MODE_IDLE;
    return SyncDisconnect();
  }
  if (!vl_Connected) {  // an operation before CONNECT
    Respond(OBX_RSP_FORBIDDEN);
    return nullptr;
  }
  if (op == OBX_OP_ABORT) {
    PeerTo(MAPI_IRMC_ABORT_OPERATION_IND);
    Respond(OBX_RSP_SUCCESS);
    // Forgets the exchange but not the connection, so the PC can go on with another object.
    ResetExchange();
    return a_imc_Synchro;
  }
  if (op != OBX_OP_PUT && op != OBX_OP_PUT_FINAL && op != OBX_OP_GET && op != OBX_OP_GET_FINAL) {
    Respond(OBX_RSP_NOT_IMPLEMENTED);
    return nullptr;
  }
  // Results other than CONTINUE mean that the headers could not be used, and the exchange is given
  // up as a whole.
  if (imc1_83SearchHeaders(i.p_HeadersSeq, i.v_HeadersSeqLength) != OBX_RSP_CONTINUE) {
    Respond(OBX_RSP_BAD_REQUEST);
    ResetExchange();
    return a_imc_Synchro;
  }
  if (op == OBX_OP_GET) {
    Respond(OBX_RSP_CONTINUE);
    return a_imc_Synchro;
  }
  if (op == OBX_OP_GET_FINAL) return SyncGet();
  // PUT: the body chunk joins the buffer; the final PUT hands the object
  // to the synchronisation.
  const u8 c = imc1_44StoreBodyForResponse(OBX_RSP_CONTINUE, op);
  if (c != OBX_RSP_CONTINUE) {
    Respond(c);
    ResetExchange();
    return a_imc_Synchro;
  }
  if (op == OBX_OP_PUT) {
    Respond(OBX_RSP_CONTINUE);
    return a_imc_Synchro;
  }
  v_Final = true;
  return SyncPut();
}

const t_OperationDescriptor* SyncAccepted(t_RtkObject*) {
  v_Service = OBX_SERVICE_SYNC;
  // The buffer must exist before ResetExchange, which resets the object fields only when it is
  // allocated, and before the success response invites the PC to send operations.
  if (!imc2_10AllocateObjectMem()) {
    Respond(OBX_RSP_INTERNAL_ERROR);
    v_imc_IRMCMode = IMC_MODE_IDLE;
    return a_imc_Ready;
  }
  ResetExchange();
  v_imc_OBEXConnection = true;
  Respond(OBX_RSP_SUCCESS);
  return a_imc_Synchro;
}

const t_OperationDescriptor* SyncRejected(t_RtkObject*) {
  v_Service = OBX_SERVICE_SYNC;
  v_imc_IRMCMode = IMC_MODE_IDLE;
  Respond(OBX_RSP_UNAUTHORIZED);
  return a_imc_Ready;
}

const t_OperationDescriptor* TransportConnectInd(t_RtkObject* o) {
  // A second connect indication must not overwrite the peer of the running connection; it is
  // reported and ignored.
  if (v_imc_OBEXTransportConnection) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdTransport);
    return nullptr;
  }
  const auto& i = Body<t_obx_TransportConnectInd>(o);
  std::memcpy(a_Peer, i.a_RemoteDeviceAddress, 6);
  a_Peer[6] = i.v_SelectedMedium;
  v_imc_OBEXTransportConnection = true;
  return nullptr;
}

const t_OperationDescriptor* TransportDisconnectInd(t_RtkObject*) {
  v_imc_OBEXTransportConnection = false;
  // The service of the last operation tells which kind of connection was lost and thus which
  // indication the MMI gets.
  if (v_Service == OBX_SERVICE_INBOX) return InboxDisconnected();
  v_imc_IRMCMode = IMC_MODE_IDLE;
  if (v_imc_OBEXConnection) {
    v_imc_OBEXConnection = false;
    ResetExchange();
    imc2_11DesallocateObjectMem();
    PeerTo(MAPI_IRMC_STOP_SYNCHRO_IND);
  }
  return a_imc_Ready;
}

// Declared ahead because of a circle: the state tables name this handler, and its body needs the
// list of those tables.
const t_OperationDescriptor* Unexpected(t_RtkObject* o);
// Takes the expired abort timers in COMMON_ROWS, so that they count as neither unexpected nor
// deferred.
const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }
}  // namespace

// Has no next state, so it suits handlers that return null; a handler that returns a table needs
// ROW_TO, or its result would not move the machine.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// A save row without a list of types, unlike the one in a_imc_Init, which names what to keep. It
// stands after the rows that are handled in the state.
#define DEFER_ALL {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE}

namespace {
// Kept until the start ends: the store's changes.
constexpr t_OperationType ka_KeptInInit[] = {MAPI_SMPB_SYNCHRO_CHANGE_RECORD_IND,
                                             MAPI_SMPB_SYNCHRO_CHANGE_RECORD_LIST_IND,
                                             MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND,
                                             MAPI_SMO_SYNCHRO_CHANGE_RECORD_LIST_IND, RTK_OP_LIST_END};
}  // namespace

// Serves both instances: instance 1 takes the INIT_REQ and leaves for a_imc_InitInterface, while
// instance 0 stays for the INIT_CNF, the LUID answers and the first write. A shut-down is only
// noted here and confirmed at the next suitable answer.
const t_OperationDescriptor a_imc_Init[] = {
    ROW(APPI_ACC_SIM_CARD_IN_IND, SimInd),
    ROW(APPI_ACC_SIM_CARD_OUT_IND, SimInd),
    ROW_TO(MOBI_FMM_MGF_INIT_REQ, LoaderStart),
    ROW_TO(MOBI_FMM_MGF_INIT_CNF, InitCnf),
    ROW_TO(MAPI_SMPB_LAST_LUID_USED_CNF, LastLuidCnf),
    ROW_TO(MAPI_SMO_LAST_LUID_USED_CNF, CalLastLuidCnf),
    ROW_TO(spa_Cnf(MAPI_SPA_CREATE_REQ), InitFileWritten),
    ROW_TO(spa_Err(MAPI_SPA_CREATE_REQ), InitFileWritten),
    ROW_TO(spa_Cnf(MAPI_SPA_MODIFY_REQ), InitFileWritten),
    ROW_TO(spa_Err(MAPI_SPA_MODIFY_REQ), InitFileWritten),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    {{.p_OpTypeToMemorize = ka_KeptInInit}, nullptr, RTK_OP_SAVE},
    ROW(RTK_OP_DEFAULT, Unexpected),
};

const t_OperationDescriptor a_imc_InitInterface[] = {
    ROW_TO(MAPI_MEA_GET_APPLICATION_PATH_CNF, PathCnf),
    ROW_TO(MAPI_MEA_GET_APPLICATION_PATH_ERR, PathErr),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// Resting state of the loading instance, which has no more work once it has sent its confirmation.
const t_OperationDescriptor a_imc_InterfaceReady[] = {
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_imc_InterfaceError[] = {
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// Rows shared by the four running states, so that store changes, write results and an abort are
// handled even in the middle of a synchronisation.
#define COMMON_ROWS                                                      \
  ROW(MAPI_SMPB_SYNCHRO_CHANGE_RECORD_IND, ChangeInd),                   \
      ROW(MAPI_SMPB_SYNCHRO_CHANGE_RECORD_LIST_IND, ChangeListInd),      \
      ROW(MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND, CalChangeInd),             \
      ROW(MAPI_SMO_SYNCHRO_CHANGE_RECORD_LIST_IND, CalChangeListInd),    \
      ROW_TO(spa_Cnf(MAPI_SPA_CREATE_REQ), FileWritten),                 \
      ROW_TO(spa_Err(MAPI_SPA_CREATE_REQ), FileWritten),                 \
      ROW_TO(spa_Cnf(MAPI_SPA_MODIFY_REQ), FileWritten),                 \
      ROW_TO(spa_Err(MAPI_SPA_MODIFY_REQ), FileWritten),                 \
      ROW_TO(MAPI_IRMC_ABORT_OPERATION_REQ, AbortReq),                   \
      ROW(IMC_STANDBY_ABORT_TIMER, Drop), ROW(IMC_CLIENT_ABORT_TIMER, Drop), \
      ROW(IMC_SERVER_ABORT_TIMER, Drop)

#define INBOX_ROWS ROW(MAPI_IRMC_INBOX_READ_REQ, InboxReadReq), ROW(MAPI_IRMC_INBOX_DELETE_REQ, InboxDeleteReq)

// The one running state with rows for a new transport connection and for the push operations, and
// the one that confirms a shut-down at once and closes the process's work.
const t_OperationDescriptor a_imc_Ready[] = {
    COMMON_ROWS,
    INBOX_ROWS,
    IMC_PUSH_ROWS,
    ROW_TO(OBX_SEND_OPERATION_IND, OperationInd),
    ROW(OBX_TRANSPORT_CONNECT_IND, TransportConnectInd),
    ROW_TO(OBX_TRANSPORT_DISCONNECT_IND, TransportDisconnectInd),
    ROW(MAPI_IRMC_RESET_SYNCHRO_REQ, ResetSynchroReq),
    ROW(APPI_ACC_SIM_CARD_IN_IND, nullptr),
    ROW(APPI_ACC_SIM_CARD_OUT_IND, nullptr),
    ROW_TO(MAPI_MEA_SHUT_DOWN_APPLI_REQ, ShutDownNow),
    ROW(RTK_OP_DEFAULT, Unexpected),
};

// Waits for the MMI's answer to an inbox CONNECT. Apart from a lost transport or a shut-down,
// messages are left to the save row, store changes included.
const t_OperationDescriptor a_imc_PushAuthorisation[] = {
    ROW_TO(MAPI_IRMC_INBOX_CONNECT_RSP, InboxAccepted),
    ROW_TO(MAPI_IRMC_INBOX_CONNECT_RJT, InboxRejected),
    ROW_TO(OBX_TRANSPORT_DISCONNECT_IND, TransportDisconnectInd),
    ROW_TO(MAPI_MEA_SHUT_DOWN_APPLI_REQ, ShutDownNow),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_imc_PushObject[] = {
    COMMON_ROWS,
    INBOX_ROWS,
    ROW_TO(OBX_SEND_OPERATION_IND, OperationInd),
    ROW_TO(OBX_TRANSPORT_DISCONNECT_IND, TransportDisconnectInd),
    ROW(MAPI_IRMC_RESET_SYNCHRO_REQ, ResetSynchroReq),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, ShutDownSync),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_imc_SyncAuthorisation[] = {
    ROW_TO(MAPI_IRMC_START_SYNCHRO_RSP, SyncAccepted),
    ROW_TO(MAPI_IRMC_START_SYNCHRO_RJT, SyncRejected),
    ROW_TO(OBX_TRANSPORT_DISCONNECT_IND, TransportDisconnectInd),
    ROW_TO(MAPI_MEA_SHUT_DOWN_APPLI_REQ, ShutDownNow),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_imc_Synchro[] = {
    COMMON_ROWS,
    INBOX_ROWS,
    ROW_TO(OBX_SEND_OPERATION_IND, OperationInd),
    ROW_TO(OBX_TRANSPORT_DISCONNECT_IND, TransportDisconnectInd),
    ROW(MAPI_IRMC_RESET_SYNCHRO_REQ, ResetSynchroReq),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, ShutDownSync),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// Entered while a store request is open. It has no rows for OBEX operations or the transport's
// end, which are left to the save row; the answer to the request is thus processed before the
// exchange's shared data can be changed by them.
const t_OperationDescriptor a_imc_AccessDatabaseSync[] = {
    COMMON_ROWS,
    ROW_TO(MAPI_SMPB_READ_CNF, ReadCnf),
    ROW_TO(MAPI_SMPB_READ_ERR, ReadErr),
    ROW_TO(MAPI_SMPB_LIST_STATUS_CNF, CountCnf),
    ROW_TO(MAPI_SMPB_LIST_STATUS_ERR, CountErr),
    ROW_TO(MAPI_SMPB_SAVE_CNF, SaveCnf),
    ROW_TO(MAPI_SMPB_SAVE_ERR, SaveErr),
    ROW_TO(MAPI_SMPB_DELETE_CNF, DeleteCnf),
    ROW_TO(MAPI_SMPB_DELETE_ERR, DeleteErr),
    ROW_TO(MAPI_SMO_READ_CNF, imc8_20ReadCnf),
    ROW_TO(MAPI_SMO_READ_ERR, imc8_21ReadErr),
    ROW_TO(MAPI_SMO_LIST_STATUS_CNF, imc8_22CountCnf),
    ROW_TO(MAPI_SMO_LIST_STATUS_ERR, imc8_23CountErr),
    ROW_TO(MAPI_SMO_SAVE_CNF, imc8_24SaveCnf),
    ROW_TO(MAPI_SMO_SAVE_ERR, imc8_25SaveErr),
    ROW_TO(MAPI_SMO_DELETE_CNF, imc8_26DeleteCnf),
    ROW_TO(MAPI_SMO_DELETE_ERR, imc8_27DeleteErr),
    ROW_TO(MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_CNF, MemoryCnf),
    ROW_TO(MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_ERR, MemoryCnf),
    ROW(MAPI_SMPB_LIST_STATUS_IND, nullptr),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, ShutDownSync),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_imc_ShutDown[] = {
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

namespace {
// Gives Unexpected the set of states for its report; the null entry marks the end.
const t_upv_FsmTable a_imc_FsmTable[] = {{a_imc_Init},          {a_imc_Ready},         {a_imc_SyncAuthorisation},
                                         {a_imc_Synchro},       {a_imc_AccessDatabaseSync}, {a_imc_InitInterface},
                                         {a_imc_InterfaceReady}, {a_imc_InterfaceError}, {a_imc_ShutDown},
                                         {a_imc_PushAuthorisation}, {a_imc_PushObject}, {nullptr}};
const t_OperationDescriptor* Unexpected(t_RtkObject* o) {
  upv0_70UnexpectedEvent(kModule, PROCESS_IRMC, a_imc_FsmTable, o);
  return nullptr;
}
}  // namespace

void imc1_45SetObexSink(t_imc_ObexSink pp_Sink) { p_Sink = pp_Sink; }

// The handlers above are local to this file; these functions open the few that the calendar and
// push code need, so that responses, the exchange state and the file write go through one place.
void imc0_80Respond(u8 vp_Code, u8 vp_Id, const u8* pp_Value, u16 vp_Length) {
  Respond(vp_Code, vp_Id, pp_Value, vp_Length);
}
void imc0_81ResetExchange() { ResetExchange(); }
void imc0_82WriteFile() { WriteFile(); }
const t_OperationDescriptor* imc0_83AnswerText(u16 vp_Length) { return AnswerText(vp_Length); }
const t_OperationDescriptor* imc0_84AnswerBody() { return AnswerBody(); }
u32 imc0_85Number() { return v_Number; }
// Returns the variable's address, so a caller can set the status as well as read it. The values
// must keep the meaning SyncGet gives them: 2 makes the next GET close the object.
u8* imc0_86GetObjectStatus() { return &v_imc_GetObjectStatus; }
const t_OperationDescriptor* imc0_87ShutDownNow(t_RtkObject* o) { return ShutDownNow(o); }
void imc0_88SetMode(u8 vp_Mode) { v_imc_IRMCMode = vp_Mode; }

// Creates two instances of the process: 0 does the work and 1 loads the file at the start. They
// share the data set up here.
void imc1_10CreateInstance() {
  for (int i = 0; i < 2; ++i) {
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_IRMC, &vl_Instance);
  }
  imc1_11InitData();
}

void imc1_11InitData() {
  // The buffer is released before the fields are wiped, as its pointer is part of them.
  imc2_11DesallocateObjectMem();
  s_imc_ObjectFields = {};
  // Set apart from the zeroing because the unknown type is what makes SyncGet and SyncPut look at
  // the name.
  s_imc_ObjectFields.s_Type.v_Value = IMC_TYPE_UNKNOWN;
  s_imc_HeaderSearched = {};
  v_imc_LastOperationReceived = v_imc_LastResponseSent = 0;
  v_imc_IRMCMode = IMC_MODE_IDLE;
  v_imc_OBEXTransportConnection = v_imc_OBEXConnection = false;
  v_imc_ShutDown = v_imc_SaveIrmcFileRunning = v_ShutDownPending = false;
  v_imc_FileNumber = 0xFFFF;
  v_imc_FileIsNotValid = v_Changed = false;
  std::memset(a_imc_SyncInfo, 0, sizeof a_imc_SyncInfo);
  a_DirPath[0] = 0;
  v_Job = kNone;
  v_imc_GetObjectStatus = 0;
  v_imc_RecordNumber = 1;
  v_PendingRecord = v_Final = v_OwnCardWritten = false;
  vfp4_08ClearAllPhoneBookExchangeRecord(&s_imc_VFPPhoneBookExchange);
  // Uses the same clearing as a deletion, so file blocks of stored objects are released rather
  // than lost.
  for (InboxEntry& e : a_Inbox) InboxClear(e);
  v_InboxFiles = 0;
  v_Service = OBX_SERVICE_SYNC;
}

u8 imc4_10InboxCount() {
  u8 n = 0;
  for (const InboxEntry& e : a_Inbox) n = static_cast<u8>(n + (e.used ? 1 : 0));
  return n;
}

// Cuts a long name to IMC_INBOX_NAME_CHARS but keeps its extension by moving it over the end of
// the shortened name. If the limit were 10, holidaypicture.jpg would become holida.jpg. The output
// must have IMC_NAME_BYTES bytes, and the length returned is in bytes with the terminator: 22 for
// 10 characters.
u16 imc4_20ShortenName(const u8* pp_Name, u16 vp_Length, u8* pp_Out) {
  u16 c[IMC_NAME_BYTES / 2];
  u16 n = 0;
  // Stops one character short of the field's capacity, which leaves room for the terminating zero.
  for (u16 i = 0; i + 1 < vp_Length && n < IMC_NAME_BYTES / 2 - 1; i += 2) {
    const u16 ch = static_cast<u16>(pp_Name[i] << 8 | pp_Name[i + 1]);
    if (ch == 0) break;
    c[n++] = ch;
  }
  if (n > IMC_INBOX_NAME_CHARS) {
    u16 dot = n;
    while (dot > 0 && c[dot - 1] != '.') --dot;
    // In holidaypicture.jpg the dot is the 15th of 18 characters, so this gives 18 - 15 + 1 = 4.
    // Without a dot it is 0 and the name is simply cut.
    const u16 ext = dot == 0 ? 0 : static_cast<u16>(n - dot + 1);  // with the dot
    // An extension as long as the limit would leave nothing of the name itself, so it is not kept.
    if (ext > 0 && ext < IMC_INBOX_NAME_CHARS) {
      std::memmove(&c[IMC_INBOX_NAME_CHARS - ext], &c[n - ext], ext * sizeof(u16));
    }
    n = IMC_INBOX_NAME_CHARS;
  }
  // Clearing the whole field supplies the terminator and leaves no old bytes behind a short name.
  std::memset(pp_Out, 0, IMC_NAME_BYTES);
  for (u16 i = 0; i < n; ++i) {
    pp_Out[2 * i] = static_cast<u8>(c[i] >> 8);
    pp_Out[2 * i + 1] = static_cast<u8>(c[i]);
  }
  return static_cast<u16>(2 * n + 2);
}

u8 imc0_IrmcMode() { return v_imc_IRMCMode; }
