// MMS module: requests to the MMS controller and the wait rule that keeps
// the MMI task from posting while another task holds the engine.
#include "din3gd.h"
#include "mmsbox.h"
#include "mmsreply.h"
#include "rtke.h"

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
  ++gv_MmsMmiSendPending;
  mc_rtk_restore_int(vp_Saved);
  RtkSemConsume(k_SemMmi);
}

bool ControllerBlocked() {
  const t_RtkTaskDesc& t = a_TaskDescTable[k_TaskMms];
  return (t.v_Task_State & RTK_TASK_SUSPENDED) != 0 ||
         ((t.v_Task_State & RTK_TASK_WAITING) != 0 && t.v_Waited_Event == RTK_EVENT_SEMAPHORE);
}

template <typename T>
void Post(t_OperationType vp_Op, const T& rp_Body, bool vp_Wait = true) {
  if (vp_Wait) mms2_72WaitForMmsTaskPending();
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), vp_Op, rp_Body);
}

// A handle's engine fields cleared and its operation set.
t_MMIEventStruct* Prepare(t_MMIEventStruct* pp_Handle, t_MMIEventType vp_Type) {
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
  const u32 vl_Saved = mc_rtk_save_disable_int();
  if (mmsnet3_6UtilGetTransportProtocol() == 1) {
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
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_RELEASE_MMSTASK_IND,
                t_mmsctr_DummyReq{});
    RtkSemConsume(k_SemMmi);
    return;
  }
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

void mms2_24MapiMmsctrMMDeleteMessageReq(t_MMIEventStruct* pp_Handle) {
  PostHandle(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ, Prepare(pp_Handle, MMI_MM_DELETE_MSG));
}
void mms2_77MapiMmsctrMMDeleteNotiReq(t_MMIEventStruct* pp_Handle, u32 vp_MessageId) {
  if (pp_Handle != nullptr) pp_Handle->v_MessageId = vp_MessageId;
  mms2_24MapiMmsctrMMDeleteMessageReq(pp_Handle);
}
void mms2_25MapiMmsctrMMBeginUpdateHeaderReq(u32 vp_MessageId) {
  PostId(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ, vp_MessageId);
}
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

void mms2_23MapiMmsctrMMListMessagesByParamReq(u8 vp_List, u8 vp_Location) {
  mms3_17FreeMessageHeaderList(vp_List);
  t_mmsctr_ListMessagesReq sl_Req{};
  sl_Req.pp_MessageHeaderList = vp_List == MMS_LOCAL_MESSAGE_HEADER_LIST ? &gs_MmsContext.p_LocalMessageHeaderList
                                                                         : &gs_MmsContext.p_GeneralMessageHeaderList;
  sl_Req.v_ListParam = vp_Location;
  Post(MAPI_MMSCTR_MM_LIST_MESSAGES_BY_PARAM_REQ, sl_Req);
}

u32 gv_MmsHeaderArgument;
namespace {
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
void mms2_30MapiMmsctrMMUtilSetHeaderArgumentFieldReq(u32 vp_MessageId, u8 vp_Field, u32 vp_Argument) {
  t_mmsctr_SetHeaderFieldReq sl_Req{};
  sl_Req.v_HeaderField = static_cast<t_MmsHeaderField>(vp_Field);
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.v_MessageLocation = v_HeaderLocation;
  sl_Req.v_MessageClass = v_HeaderClass;
  sl_Req.v_Argument = vp_Argument;
  Post(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ, sl_Req);
}

