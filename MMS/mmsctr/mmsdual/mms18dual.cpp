// The exchange's dispatcher (MMI task): imports into the store, sends,
// retrievals and their export to the master, cancels, file lists and the
// reporters of end results.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "mms.h"
#include "mmsdual.h"
#include "mmssm.h"
#include "rtkpool.h"
#include "tfsapp.h"
#include "trace.h"
#include "upvi.h"

namespace {

// With RTK_DYN_NO_TRAP a failed allocation comes back as null instead of trapping, so each
// allocation from this pool has to be checked before use.
constexpr u16 k_Pool = 27 | RTK_DYN_NO_TRAP;
constexpr u8 k_DirMms = 8, k_DirInbox = 9, k_DirOutbox = 10, k_DirDraft = 11;

// The record the controller answers an import step through.
t_MMIEventStruct s_ImportEvent;
// What the master's completed imports hand over (the link's buffers take
// the next import meanwhile), and the file list going out.
MSafeData s_Noti, s_Header, s_Body, s_ListIn, s_ListOut;
// The export under way: none, the header or the body.
enum : u8 { EXPORT_NONE, EXPORT_HEADER, EXPORT_BODY };
// Tells which answer of the master is due. ExportStep sets it, Expected tests it, and the end of a
// retrieval, good or bad, returns it to EXPORT_NONE.
u8 v_Export;
// Room in and bytes out of the export under way.
MDword v_ExportRoom;
// The controller receives this variable's address and works after ExportStep has returned, so it
// cannot be a local. The size itself is taken from the confirmation.
u32 v_ExportArgument;

// Single way from this dispatcher to the controller. It waits on the MMS task's pending state
// before it posts, so a caller can be held up here.
template <typename T>
void ToController(t_OperationType vp_Op, const T& rp_Body) {
  mms2_72WaitForMmsTaskPending();
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), vp_Op, rp_Body);
}

void Trace(const char* pp_Text, unsigned long vp_Value) { tra1_3trace(PROCESS_MMI, "%s %lu", pp_Text, vp_Value); }

void Import(u8 vp_Process, MSafeData* pp_Data, t_MMIEventType vp_Type) {
  // The record is static because the controller answers through it after this function has
  // returned. Each import resets and reuses it. Its event type decides in StoreExchangeReply which
  // save confirmation comes back.
  s_ImportEvent = {};
  s_ImportEvent.v_MMIEventType = vp_Type;
  // A body belongs to the message that an earlier import step created. Notifications and headers
  // have no message yet and pass 0xFFFFFFFF.
  s_ImportEvent.v_MessageId = vp_Type == MMI_MM_IMPORT_BODY ? gv_ImportMsgID : 0xFFFFFFFF;
  if (vp_Type == MMI_MM_IMPORT_BODY) {
    t_mms_mm_msg_import_body_req sl_Req{};
    sl_Req.v_MsgProcess = static_cast<t_MmsMMMsgProcess>(vp_Process);
    sl_Req.v_MessageId = gv_ImportMsgID;
    sl_Req.p_MSafeData = pp_Data;
    sl_Req.p_MMIEventHandle = &s_ImportEvent;
    ToController(MAPI_MMSCTR_MM_MSG_REQ, sl_Req);
    return;
  }
  t_mms_mm_msg_import_header_req sl_Req{};
  sl_Req.v_MsgProcess = static_cast<t_MmsMMMsgProcess>(vp_Process);
  sl_Req.p_MSafeData = pp_Data;
  sl_Req.p_MMIEventHandle = &s_ImportEvent;
  sl_Req.v_MessageId = 0xFFFFFFFF;
  ToController(MAPI_MMSCTR_MM_MSG_REQ, sl_Req);
}

// An import step's answer: the id, the master's answer, the buffer freed.
void Imported(MSafeData* pp_Data, u8 vp_Cnf, u8 vp_Err, u16 vp_Status, u32 vp_MessageId, bool vp_DeleteOnFail) {
  // vp_DeleteOnFail is true only for the body. A notification or header import sets the current
  // message: a header stored as message 57 makes 57 the target of the body that follows, and of a
  // later send or retrieve request.
  if (!vp_DeleteOnFail) gv_ImportMsgID = vp_MessageId;
  // The master learns only success or MMS_STATUS_STORE_FAIL; the engine's own status is not passed
  // on.
  mms18_101SendMmIpcMsgMmi2Tipc(vp_Status == 0 ? vp_Cnf : vp_Err, vp_Status == 0 ? 0 : MMS_STATUS_STORE_FAIL, 0,
                                nullptr);
  // A message whose body could not be stored is incomplete, so the one made by its header is
  // removed.
  if (vp_Status != 0 && vp_DeleteOnFail) mms18_105DeleteMessage(gv_ImportMsgID);
  // The buffer is freed only now because the controller was given a pointer to it, not a copy.
  mms18_103SafeDataFree(pp_Data);
}

// Asks the size of the header (field 31) or the body (32) of the export.
void ExportStep(t_MmsHeaderField vp_Field) {
  // The step is set before the request goes out, since mms18_230HeaderFieldCnf ignores answers
  // that arrive while no export is under way.
  v_Export = vp_Field == MMS_HEADER_ENCODED_MMS_HEADER_SIZE ? EXPORT_HEADER : EXPORT_BODY;
  t_mmsctr_GetHeaderFieldReq sl_Req{};
  sl_Req.v_HeaderField = vp_Field;
  sl_Req.v_MessageId = gv_ExportMsgID;
  sl_Req.p_Argument = &v_ExportArgument;
  ToController(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ, sl_Req);
}

// Common end of a failed export: the buffer goes back, and the step is cleared so that a late
// answer from the master is treated as stray.
void RetrievalFailed(MSafeData* pp_Data) {
  mms18_103SafeDataFree(pp_Data);
  v_Export = EXPORT_NONE;
  mms18_40S2M_RetrieveErr(MMS_STATUS_STORE_FAIL);
}

void Retrieved() {
  v_Export = EXPORT_NONE;
  mms18_39S2M_RetrieveCnf();
}

// The master's answer belongs to the export step under way; a stray one
// changes nothing (it would end, and delete, a message no longer exported).
bool Expected(u8 vp_Step, u8 vp_Process) {
  if (v_Export == vp_Step) return true;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_DUAL_STRAY | vp_Process);
  return false;
}

// Continues after the controller has filled an export buffer. The master gets the data under
// vp_Process, and the buffer stays allocated until the master answers.
void Exported(MSafeData* pp_Data, u8 vp_Process, u16 vp_Status) {
  if (vp_Status != 0 || pp_Data->pData == nullptr) {
    RetrievalFailed(pp_Data);
    return;
  }
  // The controller has replaced the room in v_ExportRoom with the bytes it wrote. With 3000
  // offered and 2875 written, 2875 are sent, not the whole block.
  pp_Data->size = v_ExportRoom;
  mms18_101SendMmIpcMsgMmi2Tipc(vp_Process, 0, pp_Data->size, pp_Data->pData);
}

// A completed import's block taken over by the record.
MSafeData* Adopt(MSafeData* pp_Data, const u8* pp_Block, u32 vp_Size) {
  // The previous block is released first, or it would leak when the pointer is replaced. With a
  // null block the record stays empty, and ImportStep starts no import for it.
  mms18_103SafeDataFree(pp_Data);
  if (pp_Block == nullptr) return pp_Data;
  pp_Data->memHeader.freeFunc = mms3_19FreeMSafeData;
  // The const is cast away because ownership passes to the record, which later frees the block.
  // The caller must not free it as well.
  pp_Data->pData = const_cast<MByte*>(pp_Block);
  pp_Data->size = vp_Size;
  return pp_Data;
}

void ImportStep(u8 vp_Process, MSafeData* pp_Data, t_MMIEventType vp_Type) {
  // An empty import never reaches the controller. Its record is still freed, since a block can
  // arrive with size 0.
  if (pp_Data->size != 0)
    Import(vp_Process, pp_Data, vp_Type);
  else
    mms18_103SafeDataFree(pp_Data);
}

// Builds the list of stored files and sends it to the master. From the moment s_ListOut takes the
// text, the record owns it and error paths must free it through the record.
void FileList() {
  auto* pl_Text = static_cast<char*>(Rtk50_11GetDynMemory(k_Pool, MMS_FILE_LIST_TEXT));
  if (pl_Text == nullptr) {
    mms18_101SendMmIpcMsgMmi2Tipc(MMS_MM_MSG_PROCESS_S2M_FILE_LIST_ERR, MMS_STATUS_STORE_FAIL, 0, nullptr);
    return;
  }
  std::memset(pl_Text, 0, MMS_FILE_LIST_TEXT);
  const s32 n = mms18_205MakeFileList(pl_Text);
  // The list lives in the file-list buffer until the master has it.
  mms18_103SafeDataFree(&s_ListOut);
  s_ListOut.memHeader.freeFunc = mms3_19FreeMSafeData;
  s_ListOut.pData = reinterpret_cast<MByte*>(pl_Text);
  if (n < 0) {
    s_ListOut.size = 0;
    // The error branch of the dispatcher sends the failure and also frees s_ListOut, so nothing is
    // released here.
    mms18_74MsgProcessToFunction(MMS_MM_MSG_PROCESS_S2M_FILE_LIST_ERR, MMS_STATUS_STORE_FAIL, 0, 0, nullptr);
    return;
  }
  // The length excludes the terminating zero, so the master receives the text alone.
  s_ListOut.size = static_cast<MDword>(n);
  if (n > 1024) Trace("MMS file list, bytes:", static_cast<unsigned long>(n));
  mms18_101SendMmIpcMsgMmi2Tipc(MMS_MM_MSG_PROCESS_S2M_FILE_LIST_CNF, 0, s_ListOut.size, s_ListOut.pData);
}

}  // namespace

// Joins the lists of inbox, outbox and drafts, in that order, into pp_Text, which must hold
// MMS_FILE_LIST_TEXT bytes. Returns the length without the terminator, or -1 if memory is short or
// a folder cannot be read. A list that is too long is cut, which does not count as a failure.
s32 mms18_205MakeFileList(char* pp_Text) {
  size_t vl_Len = 0;
  pp_Text[0] = 0;
  // One folder's list at a time, off the task's stack.
  auto* al_Dir = static_cast<char*>(Rtk50_11GetDynMemory(k_Pool, TFFS_LIST_TEXT));
  if (al_Dir == nullptr) return -1;
  s32 vl_Result = 0;
  for (u8 vl_Dir : {k_DirInbox, k_DirOutbox, k_DirDraft}) {
    std::memset(al_Dir, 0, TFFS_LIST_TEXT);
    if (mmscommon0_92TFSGetFileListInDir(vl_Dir, al_Dir) < 0) {
      vl_Result = -1;
      break;
    }
    const size_t n = std::strlen(al_Dir);
    // The comparison is strict to leave room for the terminator. With a limit of 100 and 60 bytes
    // used, a folder of 39 bytes still fits whole and one of 40 does not.
    if (vl_Len + n < MMS_FILE_LIST_TEXT) {
      // The terminator is copied along but not counted, so the next folder's text overwrites it
      // and the result stays one string.
      std::memcpy(pp_Text + vl_Len, al_Dir, n + 1);
      vl_Len += n;
      continue;
    }
    // What fits of this folder up to its last whole entry, then "]".
    size_t k = MMS_FILE_LIST_TEXT - 2 - vl_Len;
    while (k > 0 && al_Dir[k - 1] != ';' && al_Dir[k - 1] != ':') --k;
    if (k > 0) {
      std::memcpy(pp_Text + vl_Len, al_Dir, k);
      vl_Len += k;
      pp_Text[vl_Len++] = ']';
    }
    pp_Text[vl_Len] = 0;
    // A cut is logged with its folder and ends the loop, so folders after this one are left out.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_DUAL_LIST_CUT | vl_Dir);
    Trace("MMS file list cut, bytes:", static_cast<unsigned long>(vl_Len));
    break;
  }
  RtkReleaseMemory(al_Dir);
  return vl_Result < 0 ? -1 : static_cast<s32>(vl_Len);
}

// Deletes the backup file in the MMS folder and then the files of the message boxes. The name is
// spelled out in 16-bit units with its own zero at the end, as the file system call takes it.
void mms18_200CleanupMMS() {
  static const u16 ka_Backup[] = {'1', '.', 'b', 'a', 'k', 0};
  mmscommon0_3TFSDeleteFile(k_DirMms, ka_Backup);
  mmsdal1_18DeleteAllMmsMsgboxFiles();
}

// Resets the exchange's state. Body retrieval is on by default. The last line hooks
// mms18_240MmiMessage into the MMI; until then the controller's confirmations do not reach this
// dispatcher through that pointer.
void mms18_0Init() {
  gv_ImportMsgID = gv_ExportMsgID = 0;
  gv_IsRetrieveBody = true;
  gb_MmsDpram = false;
  gs_LargeDataTransferdMsg = {};
  v_Export = EXPORT_NONE;
  gp_mms18_MmiMessage = mms18_240MmiMessage;
}

void mms18_64ProcessSessionManager(u8 vp_Mode, u32 vp_MessageId) {
  // Only modes 8 and 9 export the message; other modes return without touching the export under
  // way.
  if (vp_Mode != 8 && vp_Mode != 9) return;
  gv_ExportMsgID = vp_MessageId;
  ExportStep(MMS_HEADER_ENCODED_MMS_HEADER_SIZE);
}

// Queues a retrieval with the scheduler, choosing between a download and a mere acknowledgement.
// Without a pending acknowledgement it is MMI_TM_GET_MSG with status 2. With one it is
// MMI_TM_PROCESS_ACK, with status 1 or 12 depending on mode and reception setting.
void mms18_62StartSessionManager(u8 vp_Mode, u32 vp_MessageId) {
  // The flag starts at 0, so a message counts as not pending unless the call sets it.
  MBool vl_Pending = 0;
  MM_UtilGetMmsPendingAck(vp_MessageId, &vl_Pending);
  gv_IsRetrieveBody = true;
  u8 vl_Event = MMI_TM_GET_MSG, vl_Status = 2;  // MMS_DEFERRED_DOWNLOAD_FAIL
  if (vl_Pending) {
    vl_Event = MMI_TM_PROCESS_ACK;
    if (mms3_20CheckMessageReception() == 1 || vp_Mode == 8) {
      vl_Status = 1;  // MMS_DEFERRED_NOTI_ACK_FAIL
    } else {
      // The body is not wanted in this case: the export ends once the master has confirmed the
      // header. Mode 12 with a pending acknowledgement comes here when
      // mms3_20CheckMessageReception does not return 1.
      gv_IsRetrieveBody = false;
      vl_Status = 12;  // MMS_MESSAGE_DOWNLOAD_DEFERRED
    }
  }
  mmssm2_42SemAddRetrieveSessionReq(PROCESS_MMI, PROCESS_MMSSM, vp_MessageId, MMSSM_TR_RETRIEVE_MANUAL, vl_Event,
                                    vl_Status);
}

// Status 1 from the master selects mode 12 and other values mode 8. Mode 8 forces the body to be
// fetched even if an acknowledgement is pending.
void mms18_38M2S_RetrieveReq(u16 vp_Status) { mms18_62StartSessionManager(vp_Status == 1 ? 12 : 8, gv_ImportMsgID); }

// Second half of ExportStep: the size has arrived, so a buffer of that size is allocated and the
// controller is asked to load the header or body into it.
void mms18_230HeaderFieldCnf(u8 vp_Field, u16 vp_Status, u32 vp_MessageId, u32 vp_Size) {
  // Answers for another message, or after the export has ended, are ignored; otherwise a late size
  // would restart a finished export.
  if (vp_MessageId != gv_ExportMsgID || v_Export == EXPORT_NONE) return;
  MSafeData* pl_Data;
  u8 vl_Load;
  if (vp_Field == MMS_HEADER_ENCODED_MMS_HEADER_SIZE) {
    pl_Data = &gs_ExportHeaderSafeData;
    vl_Load = MMS_MM_MSG_PROCESS_LOAD_HEADER_REQ;
  } else if (vp_Field == MMS_HEADER_ENCODED_MMS_MESSAGE_SIZE) {
    pl_Data = &gs_ExportBodySafeData;
    vl_Load = MMS_MM_MSG_PROCESS_LOAD_BODY_REQ;
  } else {
    return;
  }
  mms18_103SafeDataFree(pl_Data);
  // A failed query, a size of 0, a size above MMS_IMPORT_RECEIVED_MAX and a lack of memory all
  // give a null block, so the one check below ends the export for each of them.
  auto* pl_Block = vp_Status == 0 && vp_Size != 0 && vp_Size <= MMS_IMPORT_RECEIVED_MAX
                       ? static_cast<MByte*>(Rtk50_11GetDynMemory(k_Pool, vp_Size))
                       : nullptr;
  if (pl_Block == nullptr) {
    RetrievalFailed(pl_Data);
    return;
  }
  pl_Data->memHeader.freeFunc = mms3_19FreeMSafeData;
  pl_Data->pData = pl_Block;
  pl_Data->size = vp_Size;
  // The controller gets the address of v_ExportRoom and overwrites it with the bytes written, so
  // it has to be set afresh for each load.
  v_ExportRoom = vp_Size;
  t_mms_mm_msg_export_header_req sl_Req{};
  sl_Req.v_MsgProcess = static_cast<t_MmsMMMsgProcess>(vl_Load);
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.p_DataSize = &v_ExportRoom;
  sl_Req.p_DataBuffer = pl_Block;
  ToController(MAPI_MMSCTR_MM_MSG_REQ, sl_Req);
}

// A refusal for a message other than the one last imported did not come from the master's send, so
// the master is not told.
void mms18_231SendSessionRefused(u32 vp_MessageId) {
  // The session already listed goes on: nothing is deleted.
  if (vp_MessageId == gv_ImportMsgID)
    mms18_101SendMmIpcMsgMmi2Tipc(MMS_MM_MSG_PROCESS_S2M_SEND_ERR, MMS_STATUS_STORE_FAIL, 0, nullptr);
}

// Takes the master's requests, the controller's confirmations and the reports to the master
// through one switch. Blocks for the M2S save requests and the delete list are taken over by a
// record; the data of SEND_NOTI is copied and remains the caller's.
void mms18_74MsgProcessToFunction(u8 vp_Process, u16 vp_Status, u32 vp_MessageId, u32 vp_Size, const u8* pp_Data) {
  switch (vp_Process) {
    case MMS_MM_MSG_PROCESS_M2S_SAVE_NOTI_REQ:
      ImportStep(MMS_MM_MSG_PROCESS_SAVE_NOTI_REQ, Adopt(&s_Noti, pp_Data, vp_Size), MMI_MM_IMPORT_NOTI);
      break;
    case MMS_MM_MSG_PROCESS_SAVE_NOTI_CNF:
      Imported(&s_Noti, MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_CNF, MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_ERR,
               vp_Status, vp_MessageId, false);
      break;
    case MMS_MM_MSG_PROCESS_M2S_SAVE_HEADER_REQ:
      ImportStep(MMS_MM_MSG_PROCESS_SAVE_HEADER_REQ, Adopt(&s_Header, pp_Data, vp_Size), MMI_MM_IMPORT_HEADER);
      break;
    case MMS_MM_MSG_PROCESS_SAVE_HEADER_CNF:
      Imported(&s_Header, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_CNF, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_ERR,
               vp_Status, vp_MessageId, false);
      break;
    case MMS_MM_MSG_PROCESS_M2S_SAVE_BODY_REQ:
      ImportStep(MMS_MM_MSG_PROCESS_SAVE_BODY_REQ, Adopt(&s_Body, pp_Data, vp_Size), MMI_MM_IMPORT_BODY);
      break;
    case MMS_MM_MSG_PROCESS_SAVE_BODY_CNF:
      Imported(&s_Body, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_CNF, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_ERR,
               vp_Status, vp_MessageId, true);
      break;
    case MMS_MM_MSG_PROCESS_M2S_SEND_REQ:
      // A send or retrieve request names no message; it applies to the one set by the last
      // notification or header import.
      mmssm2_41SemAddSendSessionReq(PROCESS_MMI, PROCESS_MMSSM, gv_ImportMsgID, MMSSM_TR_SEND, MMI_TM_SEND_MSG);
      break;
    case MMS_MM_MSG_PROCESS_M2S_RETRIEVE_REQ:
      mms18_38M2S_RetrieveReq(vp_Status);
      break;
    case MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND:
      // Set before the result is judged, because the retrieve reports further down use
      // gv_ExportMsgID on failure as well as on success. vp_Status carries an event id here, so
      // success is V3_EBNX_NetworkOpDone and not 0.
      gv_ExportMsgID = vp_MessageId;
      // A failed retrieval is reported once; its message is deleted, so
      // nothing is exported.
      if (vp_Status != V3_EBNX_NetworkOpDone) {
        v_Export = EXPORT_NONE;
        mms18_40S2M_RetrieveErr(vp_Status);
      } else {
        ExportStep(MMS_HEADER_ENCODED_MMS_HEADER_SIZE);
      }
      break;
    case MMS_MM_MSG_PROCESS_LOAD_HEADER_CNF:
      // The loaded header goes to the master as a save request; the export then rests until the
      // master's confirmation or error arrives.
      Exported(&gs_ExportHeaderSafeData, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_REQ, vp_Status);
      break;
    case MMS_MM_MSG_PROCESS_M2S_SAVE_HEADER_CNF:
      if (!Expected(EXPORT_HEADER, vp_Process)) break;
      mms18_103SafeDataFree(&gs_ExportHeaderSafeData);
      // After the header the export either asks for the body's size or ends, as
      // mms18_62StartSessionManager decided.
      if (gv_IsRetrieveBody)
        ExportStep(MMS_HEADER_ENCODED_MMS_MESSAGE_SIZE);
      else
        Retrieved();
      // Restored only after the test above, so that skipping the body applies to one retrieval and
      // not to the next.
      gv_IsRetrieveBody = true;
      break;
    case MMS_MM_MSG_PROCESS_M2S_SAVE_HEADER_ERR:
      if (Expected(EXPORT_HEADER, vp_Process)) RetrievalFailed(&gs_ExportHeaderSafeData);
      break;
    case MMS_MM_MSG_PROCESS_LOAD_BODY_CNF:
      Exported(&gs_ExportBodySafeData, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_REQ, vp_Status);
      break;
    case MMS_MM_MSG_PROCESS_M2S_SAVE_BODY_CNF:
      if (!Expected(EXPORT_BODY, vp_Process)) break;
      mms18_103SafeDataFree(&gs_ExportBodySafeData);
      Retrieved();
      break;
    case MMS_MM_MSG_PROCESS_M2S_SAVE_BODY_ERR:
      if (Expected(EXPORT_BODY, vp_Process)) RetrievalFailed(&gs_ExportBodySafeData);
      break;
    case MMS_MM_MSG_PROCESS_SEND_NOTI: {
      // The queue's entry may change once the MMI answers: the master gets a copy.
      mms18_103SafeDataFree(&gs_ExportNotiSafeData);
      // Empty or oversized notifications are dropped without a message to the master. The previous
      // copy has already been freed by then.
      if (pp_Data == nullptr || vp_Size == 0 || vp_Size > MMS_IMPORT_RECEIVED_MAX) break;
      auto* pl_Copy = static_cast<MByte*>(Rtk50_11GetDynMemory(k_Pool, vp_Size));
      if (pl_Copy == nullptr) break;
      std::memcpy(pl_Copy, pp_Data, vp_Size);
      gs_ExportNotiSafeData.memHeader.freeFunc = mms3_19FreeMSafeData;
      gs_ExportNotiSafeData.pData = pl_Copy;
      gs_ExportNotiSafeData.size = vp_Size;
      mms18_101SendMmIpcMsgMmi2Tipc(MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_REQ, 0, vp_Size, pl_Copy);
      break;
    }
    case MMS_MM_MSG_PROCESS_LOAD_NOTI_CNF:
      if (vp_Status == 0)
        mms18_101SendMmIpcMsgMmi2Tipc(MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_REQ, 0, gs_ExportNotiSafeData.size,
                                      gs_ExportNotiSafeData.pData);
      else
        mms18_103SafeDataFree(&gs_ExportNotiSafeData);
      break;
    case MMS_MM_MSG_PROCESS_M2S_SAVE_NOTI_CNF:
      mms18_103SafeDataFree(&gs_ExportNotiSafeData);
      // The next notification is asked for only after the master has confirmed this one. An error
      // frees the copy without asking.
      mms2_38MapiMmsctrMMSendNotiReq();
      break;
    case MMS_MM_MSG_PROCESS_M2S_SAVE_NOTI_ERR:
      mms18_103SafeDataFree(&gs_ExportNotiSafeData);
      break;
    case MMS_MM_MSG_PROCESS_M2S_RETRIEVE_CANCEL_REQ:
      // The scheduler's entry is cancelled before the controller is asked to stop the transfer,
      // and the message then leaves the retrieving list.
      mmssm2_49CancelValue(gv_ImportMsgID, 1, nullptr);
      mms2_43MapiMmsctrTMGetMessageCancelReq(gv_ImportMsgID);
      mms3_12SetRetrievingList(gv_ImportMsgID, 0);
      break;
    case MMS_MM_MSG_PROCESS_M2S_SEND_CANCEL_REQ:
      // The cancelling state is set before the cancel requests go out, so whatever they trigger
      // already finds the message marked.
      mms3_112SetSendingMmsStatus(gv_ImportMsgID, MMS_SENDING_CANCELLING);
      mmssm2_49CancelValue(gv_ImportMsgID, 1, nullptr);
      mms2_44MapiMmsctrTMSendMessageCancelReq(gv_ImportMsgID);
      break;
    case MMS_MM_MSG_PROCESS_S2M_SEND_CNF:
    case MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CANCEL_CNF:
    case MMS_MM_MSG_PROCESS_S2M_SEND_CANCEL_CNF:
      // Send and cancel results are reported under the imported message's id, while the retrieve
      // results below use the exported one. Confirmations pass status 0 whatever vp_Status holds.
      mms18_106Report(vp_Process, 0, gv_ImportMsgID);
      break;
    case MMS_MM_MSG_PROCESS_S2M_SEND_ERR:
    case MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CANCEL_ERR:
    case MMS_MM_MSG_PROCESS_S2M_SEND_CANCEL_ERR:
      mms18_106Report(vp_Process, vp_Status, gv_ImportMsgID);
      break;
    case MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CNF:
      mms18_106Report(vp_Process, 0, gv_ExportMsgID);
      break;
    case MMS_MM_MSG_PROCESS_S2M_RETRIEVE_ERR:
      mms18_106Report(vp_Process, vp_Status, gv_ExportMsgID);
      break;
    case MMS_MM_MSG_PROCESS_M2S_FILE_LIST_REQ:
      FileList();
      break;
    case MMS_MM_MSG_PROCESS_S2M_FILE_LIST_ERR:
      mms18_101SendMmIpcMsgMmi2Tipc(vp_Process, MMS_STATUS_STORE_FAIL, 0, nullptr);
      mms18_103SafeDataFree(&s_ListOut);
      break;
    case MMS_MM_MSG_PROCESS_M2S_FILE_LIST_DELETE_REQ:
      // The master's list is kept only until the confirmation below. The cleanup does not depend
      // on its entries.
      Adopt(&s_ListIn, pp_Data, vp_Size);
      if (s_ListIn.size > 1024) Trace("MMS file list to delete, bytes:", s_ListIn.size);
      mms18_200CleanupMMS();
      // Goes through the confirmation branch because that one answers the master and frees
      // s_ListIn.
      mms18_74MsgProcessToFunction(MMS_MM_MSG_PROCESS_S2M_FILE_LIST_DELETE_CNF, 0, 0, 0, nullptr);
      break;
    case MMS_MM_MSG_PROCESS_S2M_FILE_LIST_DELETE_CNF:
    case MMS_MM_MSG_PROCESS_S2M_FILE_LIST_DELETE_ERR:
      mms18_101SendMmIpcMsgMmi2Tipc(
          vp_Process, vp_Process == MMS_MM_MSG_PROCESS_S2M_FILE_LIST_DELETE_ERR ? MMS_STATUS_DELETE_FAIL : 0, 0,
          nullptr);
      mms18_103SafeDataFree(&s_ListIn);
      break;
    case MMS_MM_MSG_PROCESS_M2S_TRACE_REQ:
      // Each request toggles the trace: 1 becomes 0, and another value becomes 1.
      gb_TraceToMaster = gb_TraceToMaster == 1 ? 0 : 1;
      break;
    case MMS_MM_MSG_PROCESS_M2S_MMSDPRAM_REQ:
      gb_MmsDpram = !gb_MmsDpram;
      break;
    case MMS_MM_MSG_PROCESS_M2S_MORE_DATA_REQ:
      mms18_211M2S_MoreDataReq();
      break;
    case MMS_MM_MSG_PROCESS_S2M_MORE_DATA_REQ:
    case MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_CNF:
    case MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_ERR:
    case MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_CNF:
    case MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_ERR:
    case MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_CNF:
    case MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_ERR:
      mms18_101SendMmIpcMsgMmi2Tipc(vp_Process, vp_Status, 0, nullptr);
      break;
    case MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_REQ:
      // Sends the buffer as it stands, so these three requests repeat data already loaded and load
      // nothing themselves.
      mms18_101SendMmIpcMsgMmi2Tipc(vp_Process, 0, gs_ExportNotiSafeData.size, gs_ExportNotiSafeData.pData);
      break;
    case MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_REQ:
      mms18_101SendMmIpcMsgMmi2Tipc(vp_Process, 0, gs_ExportHeaderSafeData.size, gs_ExportHeaderSafeData.pData);
      break;
    case MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_REQ:
      mms18_101SendMmIpcMsgMmi2Tipc(vp_Process, 0, gs_ExportBodySafeData.size, gs_ExportBodySafeData.pData);
      break;
    default:
      break;
  }
}

// Sorts the MMI's messages by operation code and hands the known ones on. The length is checked
// against the structure before each cast, so a message that is too short is ignored.
void mms18_240MmiMessage(const t_MsgHeader* pp_Msg) {
  if (pp_Msg == nullptr) return;
  const t_OperationType vl_Op = pp_Msg->v_OperationType;
  const u32 vl_Len = pp_Msg->v_Length;
  if (vl_Op == mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ) && vl_Len >= sizeof(t_mms_mm_msg_cnf)) {
    // The confirmation can carry a block in p_DataBuffer. The dispatcher takes it over for the
    // import requests, so the message's pointer must not be used for freeing afterwards.
    const auto* m = reinterpret_cast<const t_mms_mm_msg_cnf*>(pp_Msg);
    mms18_74MsgProcessToFunction(m->v_MsgProcess, static_cast<u16>(m->v_EStatus), m->v_MessageId, m->v_DataSize,
                                 m->p_DataBuffer);
  } else if (vl_Op == mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ) &&
             vl_Len >= sizeof(t_mmsctr_GetHeaderFieldCnf)) {
    const auto* m = reinterpret_cast<const t_mmsctr_GetHeaderFieldCnf*>(pp_Msg);
    mms18_230HeaderFieldCnf(m->v_HeaderField, static_cast<u16>(m->v_EStatus), m->v_MessageId, m->v_Argument);
  } else if (vl_Op == mmssm_Err(MAPI_MMSSM_ADD_SEND_SESSION_REQ) && vl_Len >= sizeof(t_mmssm_MessageIdReq)) {
    // The scheduler's error message repeats the request's layout, so the refused message id can be
    // read from it.
    mms18_231SendSessionRefused(reinterpret_cast<const t_mmssm_MessageIdReq*>(pp_Msg)->v_MessageId);
  } else if ((vl_Op == mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ) ||
              vl_Op == mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_CANCEL_REQ)) &&
             vl_Len >= sizeof(t_mmsctr_StatusCnf)) {
    // Both cancel confirmations share one layout; the operation code tells a retrieval's cancel
    // from a send's, and status 0 tells success from failure.
    const auto vl_Status = static_cast<u16>(reinterpret_cast<const t_mmsctr_StatusCnf*>(pp_Msg)->v_EStatus);
    if (vl_Op == mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ)) {
      if (vl_Status == 0)
        mms18_51S2M_RetrieveCancelCnf();
      else
        mms18_52S2M_RetrieveCancelErr(vl_Status);
    } else {
      if (vl_Status == 0)
        mms18_57S2M_SendCancelCnf();
      else
        mms18_58S2M_SendCancelErr(vl_Status);
    }
  }
}
