// Device layer run time: the engine lock, event posts, private timers,
// memory hooks, assertions and the engine's trace lines.
#include <cstdio>
#include <cstring>

#include "dalrun.h"
#include "din5reg.h"
#include "din3gd.h"
#include "mms.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "rtkpool.h"
#include "trace.h"

// The engine holder and the MMI's pending flags live with the MMI's wait rule.
u8 v_NumEntranceSem;
// Read and cleared in mmsdal0_78WaitForEvents, which turns a nonzero value into V3_EWAPBusy for
// that one wait.
u8 gv_MmsWapSessionError;
u8 v_MmsWapActivate;
// Tested when the WAP task enters the engine lock while the MMS task holds it. Zero means the MMS
// task is woken through MMS_SEM_WAP, nonzero leads to the blocking defence.
u8 v_HandlingSession;

// Fixed slots, free while v_IsRunning is false. v_TimerID belongs to the slot and outlives each
// use, while v_TimerIdForBnx is the number handed to the engine.
t_MmsPrivateTimer gs_MmsPrivateTimer[MMS_NB_PRIVATE_TIMERS];
// Next engine timer id. Zero is skipped when the counter wraps, because DeviceMMSCreateTimer
// returns 0 for failure.
u32 gs_RollingTimerId;
// Kept apart from the slot array and run under PROCESS_MMSNET. DeviceMMSKillTimer matches it by
// v_TimerID, not by a rolling id.
t_MmsPrivateTimer gs_MmsnetPrivateTimer;

char al_MmsBnxAssertString[1024];
int gv_MmsBnxAssertLine;

namespace {

// The nesting limit stays below 255 because v_NumEntranceSem is a u8. Without a limit the count
// could wrap to 0 while the lock is still held.
enum : u8 { MMS_DYN_POOL_ENGINE = 26, MMS_MAX_NESTING = 250 };
enum : u16 { MMS_SIMLOG_TEXT = 200 };

u32 v_mmsdal_SimLogCount;

// With interrupts masked: one pending MMI wait released.
void ReleaseMmi(u8& rp_Flag) {
  // Masking makes the test and the decrement one step, so two releases can't both take the same
  // pending wait. Interrupts are restored before the semaphore call, and rp_Flag is cleared only
  // if a wait was pending.
  const u32 vl_Saved = mc_rtk_save_disable_int();
  if (gv_MmsMmiSendPending != 0) {
    --gv_MmsMmiSendPending;
    rp_Flag = 0;
    mc_rtk_restore_int(vl_Saved);
    RtkSemProduce(MMS_SEM_MMI);
    return;
  }
  mc_rtk_restore_int(vl_Saved);
}

// The sender identity of a post made in the running task.
u8 PostSender(u8 vp_Task, u8 vp_Receiver) {
  // The two network sides don't appear to each other under their own identity: a post from the net
  // task to PROCESS_WNET, or from the WAP task to PROCESS_MMSNET, carries PROCESS_MMS.
  switch (vp_Task) {
    case MMS_TASK_MMI: return PROCESS_MMI;
    case MMS_TASK_MEDIA: return PROCESS_MMSMEDIA;
    case MMS_TASK_NET: return vp_Receiver == PROCESS_WNET ? PROCESS_MMS : PROCESS_MMSNET;
    case MMS_TASK_WAP: return vp_Receiver == PROCESS_MMSNET ? PROCESS_MMS : PROCESS_WNET;
    default: return PROCESS_MMS;
  }
}

// Leaves v_TimerID alone, since it is the slot's fixed kernel number. With vp_KeepId the engine id
// stays too, so a later kill of an expired timer still finds its slot.
void ClearTimer(t_MmsPrivateTimer& rp_Timer, bool vp_KeepId) {
  rp_Timer.v_Period = 0;
  rp_Timer.v_Periodic = false;
  rp_Timer.v_IsRunning = false;
  rp_Timer.v_EventHandle = nullptr;
  if (!vp_KeepId) rp_Timer.v_TimerIdForBnx = 0;
}

void StartKernelTimer(u8 vp_Process, const t_MmsPrivateTimer& rp_Timer) {
  // The kernel timer is one-shot for periodic timers as well; mmsdal1_1ExpiryPrivateTimer starts
  // those again at each expiry.
  RtkStartTimer(rtk_TimerIdentity(0, vp_Process, rp_Timer.v_TimerID), Rtk06_3DetermineTaskNumber(vp_Process),
                mmsdal1_15TimerTicks(rp_Timer.v_Period), RTK_TIMER_ONE_SHOT, 0);
}

}  // namespace

// ---- Engine lock ---------------------------------------------------------------------

V3_ESTATUS DeviceCreateSyncObject(DEV_SYNCOBJECTID* pSyncObjectId) {
  // Nothing is created: each caller gets the id of the one device semaphore, and the enter and
  // leave calls ignore the id passed to them. All engine locks are therefore the same lock.
  if (pSyncObjectId != nullptr) *pSyncObjectId = MMS_SEM_DEVICE;
  v_NumEntranceSem = 0;
  return V3_ENoError;
}

void TraceDeviceEnterCriticalSection(DEV_SYNCOBJECTID, int, const char*) {
  const u8 vl_Task = RtkCurrentTask();
  if (v_TaskGetSem == MMS_TASK_MMS && vl_Task == MMS_TASK_WAP) {
    // The WAP task never waits for the MMS task that waits for it.
    if (v_HandlingSession == 0) {
      // Releases the semaphore that mmsdal0_78WaitForEvents consumes, so the MMS task can run on
      // and leave the lock. The WAP task then waits for MMS_SEM_DEVICE below like any other task.
      RtkSemProduce(MMS_SEM_WAP);
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSDAL_GD_WAP_ENTER);
    } else {
      din3_0GeneralDefense(DIN_GD_BLOCKING, MMSDAL_GD_WAP_ENTER_SESSION);
    }
  }
  if (v_NumEntranceSem >= MMS_MAX_NESTING) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, MMSDAL_GD_NESTING);
    return;
  }
  // A task that already holds the lock skips the semaphore, since consuming it twice would block
  // the task on itself. Two nested enters give counts 1 and 2, and two leaves are needed to free
  // the lock.
  if (vl_Task != v_TaskGetSem) {
    RtkSemConsume(MMS_SEM_DEVICE);
    // Written only after the semaphore is obtained, so the field names the real holder and not a
    // task still waiting.
    v_TaskGetSem = vl_Task;
  }
  ++v_NumEntranceSem;
}

void TraceDeviceLeaveCriticalSection(DEV_SYNCOBJECTID, int, const char*) {
  const u8 vl_Task = RtkCurrentTask();
  if (vl_Task != v_TaskGetSem || v_NumEntranceSem == 0) {
    // Giving the semaphore here would let a second task in beside the holder.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSDAL_GD_LEAVE);
    return;
  }
  if (v_NumEntranceSem > 1) {
    --v_NumEntranceSem;
    return;
  }
  // With a transport protocol set, the network side is the net task, otherwise the WAP task. Only
  // the outermost leave of that task releases an MMI wait flagged for it.
  const u8 vl_NetTask = mmsnet3_6UtilGetTransportProtocol() != 0 ? MMS_TASK_NET : MMS_TASK_WAP;
  if (gv_MmsMmiSendPendingWapGetSem != 0 && vl_Task == vl_NetTask) ReleaseMmi(gv_MmsMmiSendPendingWapGetSem);
  // The melody task's leave lets the MMI's waiting request go on too: the
  // MMI task waits for it as for the network task (else it waited for good).
  if (gv_MmsMmiSendPendingMediaGetSem != 0 && vl_Task == MMS_TASK_MEDIA) ReleaseMmi(gv_MmsMmiSendPendingMediaGetSem);
  // Holder and count must be cleared before the semaphore is given. A waiting task may run at once
  // and enter itself as holder, and clearing afterwards would wipe out its entry.
  v_TaskGetSem = 0;
  v_NumEntranceSem = 0;
  RtkSemProduce(MMS_SEM_DEVICE);
}

// ---- Event posts -----------------------------------------------------------------------------

void DevicePostRTOSMessage(RTOS_EVENT_ID aevtId) {
  // Events for the network thread go to PROCESS_MMSNET or PROCESS_WNET by the same transport test
  // as in the leave call; the rest go to PROCESS_MMS.
  u8 vl_To = PROCESS_MMS;
  if (DAL_IsMMSEventForNetworkThread(aevtId)) vl_To = mmsnet3_6UtilGetTransportProtocol() != 0 ? PROCESS_MMSNET : PROCESS_WNET;
  t_mms_post_rtos_msg sl_Msg{};
  sl_Msg.v_RTOSEventId = aevtId;
  rtk_SendMsg(rtk_MakeIdentity(0, PostSender(RtkCurrentTask(), vl_To)), rtk_MakeIdentity(0, vl_To),
              MMSDAL_POST_RTOS_MSG, sl_Msg);
}

const t_OperationDescriptor* mmsdal1_3PostRTOSMsg(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The length in the header must cover the whole post structure before the cast, or the event id
  // would be read from beyond the message.
  if (pl_Msg->v_Length < sizeof(t_mms_post_rtos_msg)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSDAL_GD_NOT_PROCESSED);
    return nullptr;
  }
  const auto* pl_Post = reinterpret_cast<const t_mms_post_rtos_msg*>(pl_Msg);
  if (!DAL_ProcessRTOSMessage(pl_Post->v_RTOSEventId)) {
    tra1_3trace(PROCESS_MMS, "Error Not Processed");
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSDAL_GD_NOT_PROCESSED);
  }
  return nullptr;
}

// ---- Private timers -----------------------------------------------------------------------------

u32 mmsdal1_15TimerTicks(u32 vp_Ms) { return (vp_Ms * 1000u / 4615u) / 2u + 1u; }

void mmsdal1_0InitPrivateTimer() {
  for (u8 i = 0; i < MMS_NB_PRIVATE_TIMERS; ++i) {
    gs_MmsPrivateTimer[i] = t_MmsPrivateTimer{};
    // Slot numbers lie 8 apart, so slot 2 gets MMSDAL_TIMER_BASE + 16. The expiry handler finds
    // the slot again by this number.
    gs_MmsPrivateTimer[i].v_TimerID = static_cast<u16>(MMSDAL_TIMER_BASE + 8 * i);
  }
  gs_RollingTimerId = 1;
}

MDword DeviceMMSCreateTimer(MDword vp_Period, MBool vp_Periodic, EVT_HANDLE pp_Handle) {
  for (t_MmsPrivateTimer& t : gs_MmsPrivateTimer) {
    if (t.v_IsRunning) continue;
    // Shorter periods are raised to MMS_TIMER_MIN_PERIOD.
    t.v_Period = vp_Period < MMS_TIMER_MIN_PERIOD + 1 ? MMS_TIMER_MIN_PERIOD : vp_Period;
    t.v_Periodic = vp_Periodic != 0;
    t.v_EventHandle = pp_Handle;
    t.v_IsRunning = true;
    if (gs_RollingTimerId == 0) gs_RollingTimerId = 1;
    t.v_TimerIdForBnx = gs_RollingTimerId++;
    StartKernelTimer(PROCESS_MMS, t);
    return t.v_TimerIdForBnx;
  }
  din3_0GeneralDefense(DIN_GD_BLOCKING, MMSDAL_GD_TIMERS);
  return 0;
}

// Returns 1 for a running timer, which is stopped and loses its id, and 0 for a one-shot that has
// already expired, whose id is still in its slot.
MBool DeviceMMSKillTimer(MDword vp_Id) {
  for (t_MmsPrivateTimer& t : gs_MmsPrivateTimer) {
    if (t.v_TimerIdForBnx != vp_Id) continue;
    if (!t.v_IsRunning) {
      tra1_3trace(PROCESS_MMS, "***NONEXIST_TIMER return FALSE");
      return 0;
    }
    RtkStopTimer(rtk_TimerIdentity(0, PROCESS_MMS, t.v_TimerID));
    ClearTimer(t, false);
    return 1;
  }
  if (gs_MmsnetPrivateTimer.v_TimerID == vp_Id && vp_Id != 0) {
    if (!gs_MmsnetPrivateTimer.v_IsRunning) return 0;
    RtkStopTimer(rtk_TimerIdentity(0, PROCESS_MMSNET, gs_MmsnetPrivateTimer.v_TimerID));
    ClearTimer(gs_MmsnetPrivateTimer, false);
    return 1;
  }
  // The engine relies on true here; a kill of an id never handed out is worth a trace.
  tra1_3trace(PROCESS_MMS, "***NONEXIST_TIMER Forcefully return TRUE (This makes client happy always!)");
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSDAL_GD_KILL_UNKNOWN);
  return 1;
}

const t_OperationDescriptor* mmsdal1_1ExpiryPrivateTimer(t_RtkObject* pp_Object) {
  // The low 16 bits of the kernel's timer identity are compared with the slot's v_TimerID. A slot
  // no longer running is passed over, so an expiry that arrives after a kill posts nothing.
  const u16 vl_Op = static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF);
  for (t_MmsPrivateTimer& t : gs_MmsPrivateTimer) {
    if (t.v_TimerID != vl_Op || !t.v_IsRunning) continue;
    // Handle and id are copied first because ClearTimer sets the handle to null before the event
    // is posted.
    const EVT_HANDLE pl_Handle = t.v_EventHandle;
    const u32 vl_Id = t.v_TimerIdForBnx;
    if (t.v_Periodic)
      StartKernelTimer(PROCESS_MMS, t);
    else
      ClearTimer(t, true);
    DVT_TracePostMessage(V3_EBNX_Timer, 0, vl_Id, pl_Handle, __LINE__, __FILE__);
    break;
  }
  return nullptr;
}

// ---- Memory, assertions and trace ------------------------------------------------------------

void* DeviceMmsMalloc(MDword adwBytes) { return Rtk50_11GetDynMemory(MMS_DYN_POOL_ENGINE, adwBytes); }
void DeviceMmsFree(void* apBytes) {
  if (apBytes != nullptr) RtkReleaseMemory(apBytes);
}
MBool DeviceUseDeviceMemForCodecs() { return 0; }
void DeviceMemoryBlock(void* apBlock, MDword aBlockSize) {
  tra1_3trace(PROCESS_MMS, "DeviceMemoryBlock %p %lu", apBlock, static_cast<unsigned long>(aBlockSize));
}
void DeviceMemoryManagerReentered() { tra1_3trace(PROCESS_MMS, "DeviceMemoryManagerReentered"); }

void DeviceDebugAssert(int cond, const char* fileName, int lineNumber) {
  if (cond != 0) return;
  // File and line are stored before the blocking defence call, so both globals already describe
  // the failed assertion when it runs.
  std::snprintf(al_MmsBnxAssertString, sizeof al_MmsBnxAssertString, "%s", fileName != nullptr ? fileName : "");
  gv_MmsBnxAssertLine = lineNumber;
  tra1_3trace(PROCESS_MMS, "DeviceDebugAssert (%s #%d)", al_MmsBnxAssertString, lineNumber);
  din3_0GeneralDefense(DIN_GD_BLOCKING, MMSDAL_GD_ASSERT);
}

int SimLog_AddEntry(const char* message, const char* fileName, u16 lineNumber, int logType, MBool) {
  // With trace off the entry is dropped, 0 is returned and the counter stays where it is.
  if (!IsTraceEnable()) return 0;
  char al_Message[MMS_SIMLOG_TEXT];
  char al_File[MMS_SIMLOG_TEXT];
  std::snprintf(al_Message, sizeof al_Message, "%s", message != nullptr ? message : "");
  std::snprintf(al_File, sizeof al_File, "%s", fileName != nullptr ? fileName : "");
  // Each entry uses two counter values, one for the file line and one for the text: the first
  // entry prints as 0 and 1. Both strings were cut to 199 characters and a terminator.
  tra1_3trace(PROCESS_MMSPCI, "[%lu]BRENIX: %s #%d", static_cast<unsigned long>(v_mmsdal_SimLogCount++), al_File,
              lineNumber);
  tra1_3trace(PROCESS_MMSPCI, "[%lu]BRENIX: (%d) %s", static_cast<unsigned long>(v_mmsdal_SimLogCount++), logType,
              al_Message);
  return 1;
}

void mmsdal1_6DummyNullFunction(void*) {}

// Frees the string but not the structure. The pointer is set to null, so a second call does
// nothing.
void mmsdal1_8FreeMmsSafeString(void* pp_Safe) {
  auto* pl_Safe = static_cast<MSafeString*>(pp_Safe);
  if (pl_Safe == nullptr) return;
  if (pl_Safe->pString != nullptr) RtkReleaseMemory(pl_Safe->pString);
  pl_Safe->pString = nullptr;
}

// For a structure that itself came from the pool: the string has to go first, as its pointer lies
// in the block released next.
void mmsdal1_9FreeDefServerMSafeString(void* pp_Safe) {
  if (pp_Safe == nullptr) return;
  mmsdal1_8FreeMmsSafeString(pp_Safe);
  RtkReleaseMemory(pp_Safe);
}

void DeviceDontTimeOut() { din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF); }

// ---- Wait for the WAP side ------------------------------------------------------------------------

V3_ESTATUS mmsdal0_78WaitForEvents() {
  // The flag is up exactly while this task waits for MMS_SEM_WAP.
  gv_MmsWapMmsTaskPending = 1;
  RtkSemConsume(MMS_SEM_WAP);
  gv_MmsWapMmsTaskPending = 0;
  bool vl_Failed = false;
  if (gv_MmsWapSessionError != 0) {
    gv_MmsWapSessionError = 0;
    vl_Failed = true;
  }
  // The MMI is released whether or not the session failed. Test and reset run with interrupts
  // masked, as in ReleaseMmi, but here the pending counter goes straight to zero.
  const u32 vl_Saved = mc_rtk_save_disable_int();
  if (gv_MmsMmiSendPending != 0) {
    gv_MmsMmiSendPending = 0;
    mc_rtk_restore_int(vl_Saved);
    RtkSemProduce(MMS_SEM_MMI);
  } else {
    mc_rtk_restore_int(vl_Saved);
  }
  return vl_Failed ? V3_EWAPBusy : V3_ENoError;
}
