// Controller: process start, engine start and stop, the editor's save,
// the silent requests, engine event posts, the MMI's release, and the
// replies shared by the other handlers.
#include "dalrun.h"
#include "gfl.h"
#include "mmsctr0int.h"
#include "mmsglobals.h"
#include "mmssm.h"

// Follows the preview and exit events that pass through mmsctr1_10SemDalPostMsg; other events
// leave it as it is.
u8 gv_MmsPlayMessageConfirmed;

namespace {
const t_gfl_VolName ka_AppVolume[] = "app";
}

// ---- Replies -------------------------------------------------------------------------------

void mmsctr_Status(t_OperationType vp_Answer, V3_ESTATUS vp_Status) {
  // The braces zero the whole body, so a field that is not assigned below goes out as 0.
  t_mmsctr_StatusCnf sl_Cnf{};
  sl_Cnf.v_EStatus = vp_Status;
  mmsctr_ToMmi(vp_Answer, sl_Cnf);
}

void mmsctr_EventReply(t_OperationType vp_Answer, V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                       EVT_HANDLE pp_Handle, V3_ESTATUS vp_Status) {
  t_mmsctr_EventCnf sl_Cnf{};
  sl_Cnf.v_EventId = vp_Id;
  sl_Cnf.v_EventType = vp_Type;
  sl_Cnf.v_MessageParam = vp_Param;
  sl_Cnf.p_EvtHandle = pp_Handle;
  sl_Cnf.v_EStatus = vp_Status;
  mmsctr_ToMmi(vp_Answer, sl_Cnf);
}

void mmsctr_TmReply(t_OperationType vp_Answer, V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                    EVT_HANDLE pp_Handle, V3_ESTATUS vp_Status, MM_MESSAGE_ID vp_MessageId) {
  t_mmsctr_TmEventCnf sl_Cnf{};
  sl_Cnf.v_EventId = vp_Id;
  sl_Cnf.v_EventType = vp_Type;
  sl_Cnf.v_MessageParam = vp_Param;
  sl_Cnf.p_EvtHandle = pp_Handle;
  sl_Cnf.v_EStatus = vp_Status;
  sl_Cnf.v_MessageId = vp_MessageId;
  mmsctr_ToMmi(vp_Answer, sl_Cnf);
}

// The record stays the MMI's property: only its handler is overwritten, and the same pointer comes
// back for use in the engine call.
t_MMIEventStruct* mmsctr_Handle(t_MMIEventStruct* pp_Event, EVT_HANDLER pp_Handler) {
  if (pp_Event == nullptr) {
    // No message is at hand here, so the report has no operation byte and equals the one
    // mmsctr_Body gives for a null message.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSCTR_GD_SHORT);
    return nullptr;
  }
  pp_Event->s_EventHandle.handler = pp_Handler;
  return pp_Event;
}

// ---- Process start ----------------------------------------------------------------------------

namespace {
// States are told apart by the address of their table. The pointer starts as null, so a query that
// fills in nothing counts as not idle.
bool Idle() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_MMS, 0, &pl_State);
  return pl_State == a_mmsctr_Idle;
}
void Heap(u32* pp_Largest, u32* pp_Total) {
  *pp_Largest = MMS_MemMgr_LargestAvailableMemory();
  *pp_Total = MMS_MemMgr_TotalAvailableMemory();
}
// The entries are matched by position, so their order must follow the members of
// t_mms_ControllerLink. The table is static because gp_mms_Controller keeps its address for good.
const t_mms_ControllerLink ks_Link = {mmsctr2_21CheckOtherMNoti, GetMmsClientFileDirIndex, mms3_207GetNumberOfMsg,
                                      Idle, Heap};
}  // namespace

void mmsctr0_0Init() {
  // The link is set first, so that code run by the steps below can already call back into the
  // controller. The process instance is created last, when the engine set-up and the notification
  // queue are done.
  gp_mms_Controller = &ks_Link;
  mmsdal1_2InitAppilcation();
  mmsctr2_8InitMNotiQueue();
  mms18_0Init();
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_MMS, &vl_Instance);
}

void mmspci0_0Init() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_MMSPCI, &vl_Instance);
}

const t_OperationDescriptor* mmsdal1_10InitDalApplication(t_RtkObject*) {
  // The start result decides the state: success leads to Idle, failure to Init.
  // mmsctr1_6SemTerminate depends on this, as it shuts the engine down only from Idle.
  return mmsdal1_10StartEngine() ? a_mmsctr_Idle : a_mmsctr_Init;
}

// ---- Requests without an answer ----------------------------------------------------------------

const t_OperationDescriptor* mmsctr1_0SemEditSend(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* mmsctr1_2SemGetTemplates(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* mmsctr1_3SemSetTemplates(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* mmsctr1_4SemAddTemplates(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* mmsctr1_5SemDeleteTemplates(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* mmsctr1_7SemGetMessage(t_RtkObject*) { return nullptr; }

// ---- Editor, terminate, posts, release ------------------------------------------------------------

const t_OperationDescriptor* mmsctr1_1SemEditSave(t_RtkObject*) {
  // The status is the result of the post itself, recorded as the last API status and then sent to
  // the MMI.
  const V3_ESTATUS vl_Status = DVT_TracePostMessage(V3_EBNX_SaveMsg, 0, 0, nullptr, __LINE__, __FILE__);
  mms3_117SetMmsApiErrStatus(vl_Status);
  // A failure has its own error operation here, unlike the message-store requests, which always
  // use the confirmation and show a failure only in the status.
  mmsctr_Status(vl_Status == V3_ENoError ? mmsctr_Cnf(MAPI_MMSCTR_EDIT_SAVE_REQ) : mmsctr_Err(MAPI_MMSCTR_EDIT_SAVE_REQ),
                vl_Status);
  return nullptr;
}

const t_OperationDescriptor* mmsctr1_6SemTerminate(t_RtkObject*) {
  // The network process is told in any state, before the engine is touched.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMSNET), MMSNET_TXN_ENDED_REQ);
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_MMS, &pl_State);
  // Outside Idle the engine is not taken as running, so the shutdown is skipped, yet the
  // confirmation below is still sent.
  if (pl_State == a_mmsctr_Idle) {
    // The two volume calls enclose the shutdown and belong together; a return placed between them
    // would leave out the second.
    gfl06_05DisSync(ka_AppVolume);
    DAL_ApplicationUnInitialise();
    gfl06_06EnSync(ka_AppVolume);
  }
  mmsctr_Status(mmsctr_Cnf(MAPI_MMSCTR_TERMINATE_REQ), V3_ENoError);
  return nullptr;
}

const t_OperationDescriptor* mmsctr1_10SemDalPostMsg(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_DalPostMsg>(pp_Object);
  if (m == nullptr) return nullptr;
  // A preview is a confirmed play until the engine's exit.
  if (m->v_EventId == V3_EBNX_Preview) gv_MmsPlayMessageConfirmed = 1;
  if (m->v_EventId == V3_EBNX_Exit) gv_MmsPlayMessageConfirmed = 0;
  // The flag is changed before the post, so whoever handles the event already finds the new value.
  DVT_TracePostMessage(m->v_EventId, m->v_EventType, m->v_MessageParam, m->p_EvtHandle, __LINE__, __FILE__);
  return nullptr;
}

const t_OperationDescriptor* mmsctr1_11SemReleaseMMSTask(t_RtkObject*) {
  const u32 vl_Saved = mc_rtk_save_disable_int();
  // Interrupts stay off while the flag and the counter are tested and changed as one step. Each
  // path out must restore them exactly once.
  if (gv_MmsMmiSendPendingGeneral == 1) {
    // One release is given per flag. With the flag at 1 and the counter at 2, the first call
    // leaves 0 and 1 and produces the semaphore once; a second call finds the flag at 0 and does
    // nothing. With the counter already at 0 the flag is cleared without a produce.
    gv_MmsMmiSendPendingGeneral = 0;
    if (gv_MmsMmiSendPending != 0) {
      --gv_MmsMmiSendPending;
      // Interrupts come back before the semaphore is produced, as that call may wake another task.
      mc_rtk_restore_int(vl_Saved);
      RtkSemProduce(MMS_SEM_MMI);
      return nullptr;
    }
  }
  mc_rtk_restore_int(vl_Saved);
  return nullptr;
}
