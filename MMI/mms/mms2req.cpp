// MMS module: requests to the MMS controller and the wait rule that keeps
// the MMI task from posting while another task holds the engine.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "evmgr.h"
#include "mmsbox.h"
#include "mmscut.h"
#include "mmsvalid.h"
#include "mmsedit.h"
#include "mmsiconlist.h"
#include "mmsreply.h"
#include "rtke.h"
#include "rtkpool.h"
#include "mmshook.h"
#include "mmstask.h"
#include "tfsapp.h"

// Packs the operations the MMI wants from the MMS controller into messages and posts them to its
// process, after a wait that holds the MMI while another task has the engine. Requests carry
// handles, ids or the addresses of globals, so results land in shared state rather than in a
// return value. A header or list still held is freed before a new one is fetched. The last part
// works on the file system instead: it reads pictures and thumbnails into a fixed set of slots,
// each with a name, size, protection mark and buffer.
u8 v_TaskGetSem;
u8 gv_MmsWapMmsTaskPending;
u8 gv_MmsMmiSendPending;
u8 gv_MmsMmiSendPendingGeneral;
u8 gv_MmsMmiSendPendingWapGetSem;
u8 gv_MmsMmiSendPendingMediaGetSem;

namespace {
constexpr u8 k_SemMmi = 66;
constexpr u8 k_TaskWap = 16, k_TaskMms = 27, k_TaskMedia = 28, k_TaskNet = 32;

// With interrupts masked on entry: counts the wait, unmasks, blocks.
void Wait(u32 vp_Saved) {
  // The count goes up before interrupts come back, so a task that runs in between already sees
  // this waiter.
  ++gv_MmsMmiSendPending;
  mc_rtk_restore_int(vp_Saved);
  RtkSemConsume(k_SemMmi);
}

bool ControllerBlocked() {
  const t_RtkTaskDesc& t = a_TaskDescTable[k_TaskMms];
  // A controller waiting for something other than a semaphore does not count as blocked, so
  // requests are still posted to it.
  return (t.v_Task_State & RTK_TASK_SUSPENDED) != 0 ||
         ((t.v_Task_State & RTK_TASK_WAITING) != 0 && t.v_Waited_Event == RTK_EVENT_SEMAPHORE);
}

// The wait runs before the message is sent, so a caller can block here. The request bodies below
// live on the stack; results that must outlast the call are given as pointers to other storage.
template <typename T>
void Post(t_OperationType vp_Op, const T& rp_Body, bool vp_Wait = true) {
  if (vp_Wait) mms2_72WaitForMmsTaskPending();
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), vp_Op, rp_Body);
}

// A handle's engine fields cleared and its operation set.
t_MMIEventStruct* Prepare(t_MMIEventStruct* pp_Handle, t_MMIEventType vp_Type) {
  // A null handle passes through and is posted as null. The message id and type are left alone,
  // since callers set them before this.
  if (pp_Handle == nullptr) return nullptr;
  pp_Handle->s_EventHandle.handler = nullptr;
  pp_Handle->s_EventHandle.parentEvtHandle = nullptr;
  pp_Handle->s_EventHandle.pData = nullptr;
  pp_Handle->s_EventHandle.userFlag = 0;
  pp_Handle->v_MMIEventType = vp_Type;
  return pp_Handle;
}
void PostHandle(t_OperationType vp_Op, t_MMIEventStruct* pp_Handle) {
  t_mmsctr_HandleReq sl_Req{};
  sl_Req.p_MMIEventHandle = pp_Handle;
  Post(vp_Op, sl_Req);
}
void PostId(t_OperationType vp_Op, u32 vp_MessageId) {
  t_mmsctr_MessageIdReq sl_Req{};
  sl_Req.v_MessageId = vp_MessageId;
  Post(vp_Op, sl_Req);
}
}  // namespace

void mms2_72WaitForMmsTaskPending() {
  // Interrupts stay masked from the look at v_TaskGetSem until the wait is recorded; otherwise the
  // holder could change between the check and the count. Each path restores them once before it
  // blocks or returns.
  const u32 vl_Saved = mc_rtk_save_disable_int();
  if (mmsnet3_6UtilGetTransportProtocol() == 1) {
    // With protocol 1 the holders that matter are the net and media tasks, and the net task shares
    // its flag with the WAP task of the other branch.
    if (v_TaskGetSem == k_TaskNet || v_TaskGetSem == k_TaskMedia) {
      if (v_TaskGetSem == k_TaskNet)
        gv_MmsMmiSendPendingWapGetSem = 1;
      else
        gv_MmsMmiSendPendingMediaGetSem = 1;
      Wait(vl_Saved);
      return;
    }
    if (!ControllerBlocked()) {
      mc_rtk_restore_int(vl_Saved);
      return;
    }
    gv_MmsMmiSendPendingGeneral = 1;
    ++gv_MmsMmiSendPending;
    mc_rtk_restore_int(vl_Saved);
    for (u8 s = 0; s < RTK_NB_SEM; ++s)
      if (a_SemDescTable[s].p_FirstEnv != nullptr && a_SemDescTable[s].v_CurrentValue == -1)
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_SEM_DEADLOCK | s);
    // Sent directly, because Post would call this wait again. The indication has to go out before
    // the MMI blocks, since a blocked task cannot send it.
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_RELEASE_MMSTASK_IND,
                t_mmsctr_DummyReq{});
    RtkSemConsume(k_SemMmi);
    return;
  }
  // On other protocols a nonzero gv_MmsWapMmsTaskPending makes the MMI wait whoever holds the
  // engine. The WAP flag is set just when that task is the holder and nothing is pending yet.
  if (gv_MmsWapMmsTaskPending != 0 || v_TaskGetSem == k_TaskWap) {
    if (v_TaskGetSem == k_TaskWap && gv_MmsWapMmsTaskPending == 0) gv_MmsMmiSendPendingWapGetSem = 1;
    Wait(vl_Saved);
    return;
  }
  if (v_TaskGetSem == k_TaskMedia) {
    gv_MmsMmiSendPendingMediaGetSem = 1;
    Wait(vl_Saved);
    return;
  }
  mc_rtk_restore_int(vl_Saved);
}

void mms2_1MapiMmsEditSaveReq() { Post(MAPI_MMSCTR_EDIT_SAVE_REQ, t_MsgHeader{}); }
void mms2_2MapiMmsGetTemplatesReq() { Post(MAPI_MMSCTR_GET_TEMPLATES_REQ, t_mmsctr_DummyReq{}); }
void mms2_3MapiMmsSetTemplatesReq() { Post(MAPI_MMSCTR_SET_TEMPLATES_REQ, t_mmsctr_DummyReq{}); }
void mms2_4MapiMmsAddTemplatesReq() { Post(MAPI_MMSCTR_ADD_TEMPLATES_REQ, t_mmsctr_DummyReq{}); }
void mms2_5MapiMmsDeleteTemplatesReq() { Post(MAPI_MMSCTR_DELETE_TEMPLATES_REQ, t_mmsctr_DummyReq{}); }
void mms2_6MapiMmsctrTerminateReq() { Post(MAPI_MMSCTR_TERMINATE_REQ, t_mmsctr_DummyReq{}); }

void mms2_9MapiMmsctrDalPostMsg(u16 vp_Event, u16 vp_Param1, u32 vp_Param2, void* pp_Handle) {
  t_mmsctr_DalPostMsg sl_Msg{};
  sl_Msg.v_EventId = static_cast<V3_EVENT_ID>(vp_Event);
  sl_Msg.v_EventType = static_cast<V3_EVENT_TYPE>(vp_Param1);
  sl_Msg.v_MessageParam = static_cast<MESSAGE_PARAM>(vp_Param2);
  sl_Msg.p_EvtHandle = static_cast<EVT_HANDLE>(pp_Handle);
  Post(MAPI_MMSCTR_DAL_POST_MSG, sl_Msg);
}

void mms2_12MapiMmsctrEVCreateDocReq(t_MMIEventStruct* pp_Handle) {
  // The engine builds the editor the record's message type names: the
  // module's document is a SMIL message (a record left at 0 would get an
  // SMS editor, which drops every slide).
  if (pp_Handle != nullptr) pp_Handle->v_MessageType = EMtMmsSmil;
  PostHandle(MAPI_MMSCTR_EV_CREATE_DOC_REQ, Prepare(pp_Handle, MMI_EV_CREATE_MSG));
}
void mms2_14MapiMmsctrEVOpenDocReq(t_MMIEventStruct* pp_Handle) {
  PostHandle(MAPI_MMSCTR_EV_OPEN_DOC_REQ, Prepare(pp_Handle, MMI_EV_OPEN_MSG));
}
// Shared by the two extract requests: the range is read from here when the list is asked for, and
// the controller gets addresses inside it for the list, the item's description and its data
// pointer.
t_MmsExtractContext gs_MmsExtract;

void mms2_15MapiMmsctrEVReadExtractableItemReq() {
  t_mmsctr_ReadExtractableItemReq sl_Req{};
  sl_Req.p_ObjectInfo = &gs_MmsExtract.s_ObjectInfo;
  sl_Req.pp_ObjectData = &gs_MmsExtract.p_ObjectData;
  Post(MAPI_MMSCTR_EV_READ_EXTRACTABLE_ITEM_REQ, sl_Req);
}
void mms2_16MapiMmsctrEVGetExtractableListReq() {
  t_mmsctr_GetExtractableListReq sl_Req{};
  sl_Req.v_ExtractRange = gs_MmsExtract.v_ExtractRange;
  sl_Req.p_ExtractableInMessage = &gs_MmsExtract.s_ExtractableInMessage;
  Post(MAPI_MMSCTR_EV_GET_EXTRACTABLE_LIST_REQ, sl_Req);
}
void mms2_18MapiMmsctrEVPlayMessageReq(t_MMIEventStruct* pp_Handle) {
  PostHandle(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ, Prepare(pp_Handle, MMI_EV_PLAY_MSG));
}

// Unlike the one-argument overload, this one sends the handle as it is, so its engine fields and
// operation must already be set.
void mms2_20MapiMmsctrMMCreateMessageEntryReq(t_MMIEventStruct* pp_Handle, MM_S_MESSAGE_HEADER* pp_Header) {
  t_mmsctr_HeaderHandleReq sl_Req{};
  sl_Req.p_MMIEventHandle = pp_Handle;
  sl_Req.p_MessageHeader = pp_Header;
  Post(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, sl_Req);
}

void mms2_24MapiMmsctrMMDeleteMessageReq(t_MMIEventStruct* pp_Handle) {
  PostHandle(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ, Prepare(pp_Handle, MMI_MM_DELETE_MSG));
}
// The id travels inside the handle, so it is stored before the delete request is posted; with a
// null handle no id is sent.
void mms2_77MapiMmsctrMMDeleteNotiReq(t_MMIEventStruct* pp_Handle, u32 vp_MessageId) {
  if (pp_Handle != nullptr) pp_Handle->v_MessageId = vp_MessageId;
  mms2_24MapiMmsctrMMDeleteMessageReq(pp_Handle);
}
void mms2_25MapiMmsctrMMBeginUpdateHeaderReq(u32 vp_MessageId) {
  PostId(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ, vp_MessageId);
}
// Prepare gets the handle's own operation back, which clears the engine fields and keeps the type.
// The null test stands here because the type is read before Prepare can look at the pointer.
void mms2_26MapiMmsctrMMCommitUpdateHeaderReq(t_MMIEventStruct* pp_Handle) {
  // The caller has set the operation.
  PostHandle(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ,
             pp_Handle != nullptr ? Prepare(pp_Handle, pp_Handle->v_MMIEventType) : nullptr);
}
void mms2_38MapiMmsctrMMSendNotiReq() {
  t_mms_mm_msg_retrieve_result_req sl_Req{};
  sl_Req.v_MsgProcess = MMS_MM_MSG_PROCESS_SEND_NOTI;
  Post(MAPI_MMSCTR_MM_MSG_REQ, sl_Req);
}
void mms2_40MapiMmsctrTMGetMessageReq(t_MMIEventStruct* pp_Handle) {
  PostHandle(MAPI_MMSCTR_TM_GET_MESSAGE_REQ, Prepare(pp_Handle, MMI_TM_GET_MSG));
}
void mms2_41MapiMmsctrTMSendMessageReq(t_MMIEventStruct* pp_Handle) {
  PostHandle(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ, Prepare(pp_Handle, MMI_TM_SEND_MSG));
}
void mms2_43MapiMmsctrTMGetMessageCancelReq(u32 vp_MessageId) {
  PostId(MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ, vp_MessageId);
}
void mms2_44MapiMmsctrTMSendMessageCancelReq(u32 vp_MessageId) {
  PostId(MAPI_MMSCTR_TM_SEND_MESSAGE_CANCEL_REQ, vp_MessageId);
}
void mms2_45MapiMmsctrTMProcessAckForMessageReq(t_MMIEventStruct* pp_Handle) {
  PostHandle(MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ, Prepare(pp_Handle, MMI_TM_PROCESS_ACK));
}

EV_S_SLIDE_INFO gs_MmsCurrentSlideInfo;
u32 gv_MmsObjectStatus;

void mms2_13MapiMmsctrEVGetCurrentSlideInfoReq() {
  t_mmsctr_SlideInfoReq sl_Req{};
  sl_Req.p_SlideInfo = &gs_MmsCurrentSlideInfo;
  sl_Req.p_ObjectStatus = &gv_MmsObjectStatus;
  Post(MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ, sl_Req);
}

void mms2_20MapiMmsctrMMCreateMessageEntryReq(t_MMIEventStruct* pp_Handle) {
  // Cleared first so nothing of the previous message's header gets into the new entry. The SMIL
  // type then goes into both header and handle, while the operation stays the one the caller put
  // in the handle.
  gs_MmsContext.s_MM_MessageHeader = MM_S_MESSAGE_HEADER{};
  gs_MmsContext.s_MM_MessageHeader.type = EMtMmsSmil;
  if (pp_Handle != nullptr) pp_Handle->v_MessageType = EMtMmsSmil;
  t_mmsctr_HeaderHandleReq sl_Req{};
  sl_Req.p_MMIEventHandle = pp_Handle != nullptr ? Prepare(pp_Handle, pp_Handle->v_MMIEventType) : nullptr;
  sl_Req.p_MessageHeader = &gs_MmsContext.s_MM_MessageHeader;
  Post(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, sl_Req);
}

void mms3_18FreeMessageHeader() {
  // A reference, so the final assignment clears the pointer in the context. A header without a
  // free function is just dropped, and a second call in a row does nothing.
  MM_S_MESSAGE_HEADER*& rl_Header = gs_MmsContext.p_MM_MessageHeader;
  if (rl_Header != nullptr && rl_Header->memHdr.freeFunc != nullptr) rl_Header->memHdr.freeFunc(rl_Header);
  rl_Header = nullptr;
}

void mms2_21MapiMmsctrMMRetrieveMessageHeaderReq(u32 vp_MessageId) {
  // A header still held would be lost under the new one.
  mms3_18FreeMessageHeader();
  t_mmsctr_RetrieveHeaderReq sl_Req{};
  sl_Req.v_MessageId = vp_MessageId;
  // The address of the context pointer, not its value, gives the controller a place for the header
  // it finds.
  sl_Req.pp_MessageHeader = &gs_MmsContext.p_MM_MessageHeader;
  Post(MAPI_MMSCTR_MM_RETRIEVE_MESSAGE_HEADER_REQ, sl_Req);
}

void mms2_22MapiMmsctrMMModifyMessageParamsReq(t_MMIEventStruct* pp_Handle) {
  t_mmsctr_HeaderHandleReq sl_Req{};
  sl_Req.p_MMIEventHandle = Prepare(pp_Handle, MMI_MM_STORE_MSG_HDR);
  // The engine takes the header and releases it.
  sl_Req.p_MessageHeader = gs_MmsContext.p_MM_MessageHeader;
  // Forgotten here, so the next mms3_18FreeMessageHeader cannot free it a second time. Another
  // modify request needs a fresh retrieve first, or it would send a null header.
  gs_MmsContext.p_MM_MessageHeader = nullptr;
  Post(MAPI_MMSCTR_MM_MODIFY_MESSAGE_PARAMS_REQ, sl_Req);
}

// The caller picks the field in gs_MmsHeaderField.v_HeaderField before the call; location, class
// and argument have their places in the same record. pp_String goes out as an address, so it has
// to live until the controller is done with it.
void mms2_27MapiMmsctrMMUtilGetHeaderFieldReq(u32 vp_MessageId, MSafeString* pp_String) {
  t_mmsctr_GetHeaderFieldReq sl_Req{};
  sl_Req.v_HeaderField = static_cast<t_MmsHeaderField>(gs_MmsHeaderField.v_HeaderField);
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.p_MessageLocation = &gs_MmsHeaderField.v_MessageLocation;
  sl_Req.p_MessageClass = &gs_MmsHeaderField.v_MessageClass;
  sl_Req.p_SafeString = pp_String;
  sl_Req.p_Argument = &gs_MmsHeaderField.v_Argument;
  Post(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ, sl_Req);
}

void mms2_23MapiMmsctrMMListMessagesByParamReq(u8 vp_List, u8 vp_Location) {
  // The old list is freed before its pointer is offered for the new one. A vp_List other than the
  // local one selects the general list.
  mms3_17FreeMessageHeaderList(vp_List);
  t_mmsctr_ListMessagesReq sl_Req{};
  sl_Req.pp_MessageHeaderList = vp_List == MMS_LOCAL_MESSAGE_HEADER_LIST ? &gs_MmsContext.p_LocalMessageHeaderList
                                                                         : &gs_MmsContext.p_GeneralMessageHeaderList;
  sl_Req.v_ListParam = vp_Location;
  Post(MAPI_MMSCTR_MM_LIST_MESSAGES_BY_PARAM_REQ, sl_Req);
}

u32 gv_MmsHeaderArgument;
namespace {
// The argument get offers these as targets and the argument set sends them back, so a get for the
// same message belongs before a set. Until one is answered, both are zero.
u8 v_HeaderLocation, v_HeaderClass;
}
void mms2_29MapiMmsctrMMUtilGetHeaderArgumentFieldReq(u32 vp_MessageId, u8 vp_Field) {
  t_mmsctr_GetHeaderFieldReq sl_Req{};
  sl_Req.v_HeaderField = static_cast<t_MmsHeaderField>(vp_Field);
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.p_MessageLocation = &v_HeaderLocation;
  sl_Req.p_MessageClass = &v_HeaderClass;
  sl_Req.p_Argument = &gv_MmsHeaderArgument;
  Post(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ, sl_Req);
}
t_HeaderField gs_MmsHeaderField;

// Sends values where the get sends addresses. To change one item, do a get, alter
// gs_MmsHeaderField and then call this, so that the other members go back as they were read.
void mms2_28MapiMmsctrMMUtilSetHeaderFieldReq(u32 vp_MessageId, MSafeString* pp_String) {
  t_mmsctr_SetHeaderFieldReq sl_Req{};
  sl_Req.v_HeaderField = static_cast<t_MmsHeaderField>(gs_MmsHeaderField.v_HeaderField);
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.v_MessageLocation = gs_MmsHeaderField.v_MessageLocation;
  sl_Req.v_MessageClass = gs_MmsHeaderField.v_MessageClass;
  sl_Req.p_SafeString = pp_String;
  sl_Req.v_Argument = gs_MmsHeaderField.v_Argument;
  Post(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ, sl_Req);
}
void mms2_30MapiMmsctrMMUtilSetHeaderArgumentFieldReq(u32 vp_MessageId, u8 vp_Field, u32 vp_Argument) {
  t_mmsctr_SetHeaderFieldReq sl_Req{};
  sl_Req.v_HeaderField = static_cast<t_MmsHeaderField>(vp_Field);
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.v_MessageLocation = v_HeaderLocation;
  sl_Req.v_MessageClass = v_HeaderClass;
  sl_Req.v_Argument = vp_Argument;
  Post(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ, sl_Req);
}


// ---- Picture slots ------------------------------------------------------------------------------

namespace {
enum : u32 { MMS_THUMBNAIL_BYTES = 3120, MMS_GD_PREVIEW_MEMORY = 0x7E023D00 };
constexpr u16 k_PicturePool = 26;
// Each slot's buffer as allocated here and its room: a buffer put in a
// slot elsewhere has no known room.
struct t_mms_SlotRoom {
  const u8* p_Buffer;
  u32 v_Room;
};
t_mms_SlotRoom sa_PictureRoom[MMS_PICTURE_SLOTS];

// Name and size of file vp_Index of vp_Folder into the slot's entries.
TFS_ERROR SlotEntry(u8 vp_Folder, u32 vp_Index, u8 vp_Slot, u32* pp_Size) {
  char al_Name[TFS_ENTRY_NAME] = {};
  const TFS_ERROR vl_Error = mmscommon0_35TFSGetAsciiFileName(vp_Folder, vp_Index, al_Name);
  if (vl_Error != TFS_SUCCESS) return vl_Error;
  // The name is stored before the size is asked for: a name error leaves the slot's entries as
  // they were, a size error leaves the new name in place.
  std::snprintf(ga_MmsDefaultPictureName[vp_Slot], sizeof ga_MmsDefaultPictureName[0], "%s", al_Name);
  const TFS_ERROR vl_SizeError = mmscommon0_34TFSGetFileSize(vp_Folder, vp_Index, pp_Size);
  if (vl_SizeError != TFS_SUCCESS) return vl_SizeError;
  gv_MmsDefaultPictureSize[vp_Slot] = *pp_Size;
  return TFS_SUCCESS;
}

void Widen(const char* pp_Text, u16* pp_Out, size_t vp_Room) {
  size_t i = 0;
  // The cast through u8 keeps high bytes positive: 0xE9 becomes 0x00E9, where a signed char would
  // give 0xFFE9. vp_Room counts units, one of them for the terminator.
  for (; i + 1 < vp_Room && pp_Text[i] != 0; ++i) pp_Out[i] = static_cast<u8>(pp_Text[i]);
  pp_Out[i] = 0;
}

// A picture's thumbnail: its name without the extension, ".bmp".
constexpr size_t k_ThumbName = TFS_ENTRY_NAME + 8;
void ThumbnailName(const char* pp_Picture, u16* pp_Wide) {
  // A name of TFS_ENTRY_NAME - 1 characters without a dot grows by four for the extension and one
  // for the terminator, which the 8 extra places cover.
  char al_Thumb[k_ThumbName];
  std::snprintf(al_Thumb, sizeof al_Thumb, "%s", pp_Picture);
  // Cuts at the last dot, so "a.b.jpg" becomes "a.b.bmp".
  if (char* pl_Dot = std::strrchr(al_Thumb, '.')) *pl_Dot = 0;
  std::strcat(al_Thumb, ".bmp");
  Widen(al_Thumb, pp_Wide, sizeof al_Thumb);
}

// The slot's buffer with room for vp_Room bytes: a held one is kept, and
// grown when it is smaller than that.
u8* SlotBuffer(u8 vp_Slot, u32 vp_Room) {
  u8*& rp_Buffer = ga_MmsDefaultPicture[vp_Slot];
  t_mms_SlotRoom& rp_Room = sa_PictureRoom[vp_Slot];
  // Room recorded for another pointer says nothing about this buffer, so a mismatch leads to a
  // realloc even if the block might be large enough.
  if (rp_Buffer != nullptr && rp_Room.p_Buffer == rp_Buffer && rp_Room.v_Room >= vp_Room) return rp_Buffer;
  void* pl_New = rp_Buffer == nullptr ? Rtk50_11GetDynMemory(k_PicturePool | RTK_DYN_NO_TRAP, vp_Room)
                                      : Rtk50_12DynReallocBlock(rp_Buffer, vp_Room, 0);
  if (pl_New == nullptr) return nullptr;
  rp_Buffer = static_cast<u8*>(pl_New);
  rp_Room = {rp_Buffer, vp_Room};
  return rp_Buffer;
}
}  // namespace

TFS_ERROR mms2_60MmsmediaReadPictureThumbnail(u8 vp_Folder, u8 vp_ThumbFolder, u32 vp_Index, u8 vp_Slot) {
  if (vp_Slot >= MMS_PICTURE_SLOTS) return TFS_ERROR_ANY;
  u32 vl_Size = 0;
  const TFS_ERROR vl_Error = SlotEntry(vp_Folder, vp_Index, vp_Slot, &vl_Size);
  if (vl_Error != TFS_SUCCESS) return vl_Error;
  u16 al_Wide[k_ThumbName];
  ThumbnailName(ga_MmsDefaultPictureName[vp_Slot], al_Wide);
  u8* pl_Buffer = SlotBuffer(vp_Slot, MMS_THUMBNAIL_BYTES + 1);
  if (pl_Buffer == nullptr) return TFS_ERROR_ANY;
  // The result is held back until the protection mark is set, so the mark is taken even after a
  // failed read. It comes from the thumbnail file, not from the picture.
  const TFS_ERROR vl_Read = mmscommon0_1TFSReadFile(vp_ThumbFolder, al_Wide, pl_Buffer, MMS_THUMBNAIL_BYTES,
                                                    MMS_THUMBNAIL_BYTES);
  gv_MmsDefaultPictureDRM[vp_Slot] = mmscommon0_53TFSDRMCheck(vp_ThumbFolder, al_Wide);
  return vl_Read;
}

TFS_ERROR mms2_61MmsmediaReadPicturePreview(u8 vp_Folder, u32 vp_Index, u8 vp_Slot) {
  if (vp_Slot >= MMS_PICTURE_SLOTS) return TFS_ERROR_ANY;
  u32 vl_Size = 0;
  const TFS_ERROR vl_Error = SlotEntry(vp_Folder, vp_Index, vp_Slot, &vl_Size);
  if (vl_Error != TFS_SUCCESS) return vl_Error;
  u16 al_Wide[TFS_ENTRY_NAME];
  Widen(ga_MmsDefaultPictureName[vp_Slot], al_Wide, TFS_ENTRY_NAME);
  // Noted before SlotBuffer fills the slot. Afterwards a fresh buffer could not be told from a
  // kept one, and just the fresh one is preset to 0xFF.
  const bool vl_Empty = ga_MmsDefaultPicture[vp_Slot] == nullptr;
  u8* pl_Buffer = SlotBuffer(vp_Slot, vl_Size + 1);
  if (pl_Buffer == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, MMS_GD_PREVIEW_MEMORY);
    return TFS_ERROR_ANY;
  }
  if (vl_Empty) std::memset(pl_Buffer, 0xFF, vl_Size + 1);
  const TFS_ERROR vl_Read = mmscommon0_1TFSReadFile(vp_Folder, al_Wide, pl_Buffer, static_cast<s32>(vl_Size),
                                                    static_cast<s32>(vl_Size));
  gv_MmsDefaultPictureDRM[vp_Slot] = mmscommon0_53TFSDRMCheck(vp_Folder, al_Wide);
  return vl_Read;
}

namespace {
void PictureTrace(const char* pp_Text) { mms18_208S2M_Trace(static_cast<u16>(std::strlen(pp_Text)), pp_Text); }

// The page picture's folder adopted when it is not the chooser's, and
// that folder's file table read.
TFS_ERROR AdoptPagePictureFolder() {
  const t_MmsEditPage* p = gp_MmsEditPage != nullptr ? gp_MmsEditPage->p_Page : nullptr;
  if (p == nullptr || !p->s_Picture.v_IsStored || p->s_Picture.v_ApplicationId == gv_ApplicationIdImage)
    return TFS_SUCCESS;
  gv_ApplicationIdImage = p->s_Picture.v_ApplicationId;
  gv_ApplicationIdThumb = p->s_Picture.v_ApplicationIdThumb;
  const TFS_ERROR vl_Error = mmscommon0_32TFSReadDir(static_cast<u8>(gv_ApplicationIdImage), 1);
  if (vl_Error != TFS_SUCCESS) {
    PictureTrace("mmscommon0_32TFSReadDir() : Error");
    return vl_Error;
  }
  gv_MmsPictureMaxData = mmscommon0_42TFSGetNumOfFiles(static_cast<u8>(gv_ApplicationIdImage));
  return TFS_SUCCESS;
}

// The file index a slot shows: a visible row of the chooser (its window
// recomputed first), the page's picture, or the chooser's current item.
u32 SlotIndex(u8 vp_Slot) {
  t_MmsIconListMenu* l = gp_MmsPictureList;
  if (vp_Slot < MMS_PICTURE_PAGE) {
    // The start index is read after this call, which may move it; with a start of 4, slot 2 shows
    // file 6.
    mms1_21IconListMenuRoundMenu(l);
    return u32{l->v_MmsListScreenStartIndex} + vp_Slot;
  }
  // This slot does not use the chooser, whereas the others need gp_MmsPictureList to be set.
  if (vp_Slot == MMS_PICTURE_PAGE) {
    const t_MmsEditPage* p = gp_MmsEditPage != nullptr ? gp_MmsEditPage->p_Page : nullptr;
    return p != nullptr ? p->s_Picture.v_ItemID : 0;
  }
  return l->v_MmsListItemCurrentIndex;
}
}  // namespace

TFS_ERROR mms2_PictureFileOpen(u8 vp_Slot) {
  // This value is an order, not a slot, so it is handled before the range check.
  if (vp_Slot == MMS_PICTURE_ADOPT_FOLDER) return AdoptPagePictureFolder();
  if (vp_Slot > MMS_PICTURE_PREVIEW) return TFS_ERROR_ANY;
  const u8 vl_Folder = static_cast<u8>(gv_ApplicationIdImage);
  const u32 vl_Index = SlotIndex(vp_Slot);
  mms3_27PictureMemoryFree(vp_Slot, vp_Slot);
  u32 vl_Size = 0;
  TFS_ERROR vl_Error = SlotEntry(vl_Folder, vl_Index, vp_Slot, &vl_Size);
  if (vl_Error == TFS_SUCCESS)
    vl_Error = vp_Slot == MMS_PICTURE_PREVIEW
                   ? mms2_61MmsmediaReadPicturePreview(vl_Folder, vl_Index, vp_Slot)
                   : mms2_60MmsmediaReadPictureThumbnail(vl_Folder, static_cast<u8>(gv_ApplicationIdThumb), vl_Index,
                                                         vp_Slot);
  if (vl_Error == TFS_SUCCESS) return TFS_SUCCESS;
  u16 al_Thumb[k_ThumbName];
  ThumbnailName(ga_MmsDefaultPictureName[vp_Slot], al_Thumb);
  // This way out is for a thumbnail that cannot be found; if its file is there, the error counts
  // as real. A preview does not qualify, because it shows the picture's own data.
  if (vp_Slot != MMS_PICTURE_PREVIEW && ga_MmsDefaultPictureName[vp_Slot][0] != 0 &&
      mmscommon0_5TFSGetFileStat(static_cast<u8>(gv_ApplicationIdThumb), al_Thumb) != TFS_SUCCESS) {
    // The picture is there, its thumbnail is not (nothing here writes
    // thumbnails): the slot keeps the name, size and the picture's own
    // protection mark, without pixels.
    if (ga_MmsDefaultPicture[vp_Slot] != nullptr) RtkReleaseMemory(ga_MmsDefaultPicture[vp_Slot]);
    // A released pointer left here could later reach the realloc in SlotBuffer or a second
    // release.
    ga_MmsDefaultPicture[vp_Slot] = nullptr;
    u16 al_Picture[TFS_ENTRY_NAME];
    Widen(ga_MmsDefaultPictureName[vp_Slot], al_Picture, TFS_ENTRY_NAME);
    gv_MmsDefaultPictureDRM[vp_Slot] = mmscommon0_53TFSDRMCheck(vl_Folder, al_Picture);
    return TFS_SUCCESS;
  }
  // Other errors empty the slot before they are reported, so no half-read picture stays in it.
  mms3_27PictureMemoryFree(vp_Slot, vp_Slot);
  mmscommon0_20TFSErrManagement(vl_Error);
  return vl_Error;
}
