// Engine event queue: 64 slots in two heap pages, a free list and a doubly
// linked list of queued events in posting order.
#include <cstring>

#include "dal0int.h"

// Keeps posted events in numbered slots until they are run. DVT_TracePostMessage stores an event
// through DAL_AddMessage, adds the poster's place and has the slot number announced;
// DAL_ProcessRTOSMessage later takes that number, unlinks the slot and dispatches the event. A
// slot is on the free list or in the queue list, both made of indexes where -1 ends the chain. The
// pages come from the engine heap, so that heap must be started before DAL_Initialise and outlive
// DAL_UnInitialise. Posting and running hold the engine lock, which nests on one thread.
DAL_EVENT_QUEUE_ITEM** queueBlockBase;
int queueBlockCount;
int firstFreeIdx = -1;
int newestEventIdx = -1;
int oldestEventIdx = -1;
int g_EventSlotsUsed;

namespace {

// Slot 37 is entry 5 of page 1. There is no range check, so callers test the number and
// queueBlockBase first.
DAL_EVENT_QUEUE_ITEM& Slot(int n) { return queueBlockBase[n >> 5][n & (DAL_QUEUE_PAGE_SLOTS - 1)]; }

// Whether slot n holds a queued event: only the oldest has no older one.
bool Queued(int n) {
  // The n >= 0 test must come before the comparison: in an empty queue oldestEventIdx is -1 and
  // would match n = -1.
  return queueBlockBase != nullptr && n >= 0 && n < DAL_QUEUE_SLOTS &&
         (n == oldestEventIdx || Slot(n).prevEventIdx >= 0);
}

// The result is still -1 when the queue is empty, so callers pass it through Queued.
int Chosen(RTOS_EVENT_ID vp_Id) { return vp_Id >= 0 ? vp_Id : oldestEventIdx; }

// Ids with bit 0x8000 clear belong to the handle; type 1 makes a command id the handle's as well.
// DAL_ClientProcessMessage applies the same test, and the two must agree.
bool IsHandleEvent(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType) { return (aeId & 0x8000) == 0 || aeType == 1; }

// Needs a queued slot. With 3, 7, 9 queued, removing 7 links 3 and 9 to each other. A sole event
// is both newest and oldest, so both ends become -1.
void Unlink(int n) {
  DAL_EVENT_QUEUE_ITEM& s = Slot(n);
  if (n == newestEventIdx) {
    newestEventIdx = s.prevEventIdx;
    if (n == oldestEventIdx)
      oldestEventIdx = -1;
    else
      Slot(s.prevEventIdx).nextEventIdx = -1;
  } else if (n == oldestEventIdx) {
    oldestEventIdx = s.nextEventIdx;
    Slot(s.nextEventIdx).prevEventIdx = -1;
  } else {
    Slot(s.prevEventIdx).nextEventIdx = s.nextEventIdx;
    Slot(s.nextEventIdx).prevEventIdx = s.prevEventIdx;
  }
  // Queued relies on this -1 to tell that the slot has left the queue.
  s.nextEventIdx = -1;
  s.prevEventIdx = -1;
}

}  // namespace

V3_ESTATUS InitQueue() {
  firstFreeIdx = 0;
  newestEventIdx = oldestEventIdx = -1;
  g_EventSlotsUsed = 0;
  queueBlockCount = DAL_QUEUE_PAGES;
  queueBlockBase = static_cast<DAL_EVENT_QUEUE_ITEM**>(
      MMS_MemMgr_Allocate(DAL_QUEUE_PAGES * static_cast<MDword>(sizeof(DAL_EVENT_QUEUE_ITEM*))));
  if (queueBlockBase == nullptr) {
    firstFreeIdx = -1;
    return V3_EOutOfMemory;
  }
  for (int p = 0; p < DAL_QUEUE_PAGES; ++p) queueBlockBase[p] = nullptr;
  for (int p = 0; p < DAL_QUEUE_PAGES; ++p) {
    queueBlockBase[p] = static_cast<DAL_EVENT_QUEUE_ITEM*>(
        MMS_MemMgr_Callocate(DAL_QUEUE_PAGE_SLOTS, static_cast<MDword>(sizeof(DAL_EVENT_QUEUE_ITEM))));
    if (queueBlockBase[p] == nullptr) {
      // The pages are not all there: nothing may be queued.
      queueBlockBase = nullptr;
      firstFreeIdx = -1;
      return V3_EOutOfMemory;
    }
  }
  for (int i = 0; i < DAL_QUEUE_SLOTS; ++i) {
    // Chains 0 to 1 and so on up to 63, which ends the free list with -1.
    Slot(i).nextFreeIdx = i + 1 < DAL_QUEUE_SLOTS ? i + 1 : -1;
    Slot(i).nextEventIdx = Slot(i).prevEventIdx = -1;
  }
  return V3_ENoError;
}

V3_ESTATUS DAL_Initialise() {
  const V3_ESTATUS r = InitQueue();
  if (r != V3_ENoError) return r;
  // The codec allocator and its matching free are set as a pair, so a block goes back to the
  // memory it came from.
  if (DeviceUseDeviceMemForCodecs()) {
    g_fpCodecAllocate = DeviceMmsMalloc;
    g_fpCodecDeallocate = DeviceMmsFree;
  } else {
    g_fpCodecAllocate = MMS_MemMgr_Allocate;
    g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
  }
  return V3_ENoError;
}

V3_ESTATUS DAL_UnInitialise() {
  if (queueBlockBase != nullptr) {
    for (int p = 0; p < queueBlockCount; ++p) MMS_MemMgr_Deallocate(queueBlockBase[p]);
    MMS_MemMgr_Deallocate(queueBlockBase);
  }
  // The null base makes DAL_AddMessage refuse posts and Queued answer false after the stop.
  queueBlockBase = nullptr;
  // Queued events are dropped unrun.
  firstFreeIdx = newestEventIdx = oldestEventIdx = -1;
  g_EventSlotsUsed = 0;
  return V3_ENoError;
}

V3_ESTATUS DAL_AddMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle,
                          RTOS_EVENT_ID* aprtosEventId) {
  dal_EngineLock l(__LINE__, __FILE__);
  const int n = firstFreeIdx;
  if (n < 0 || queueBlockBase == nullptr) {
    DeviceDebugAssert(0, __FILE__, __LINE__);
    return V3_EOutOfMemory;
  }
  DAL_EVENT_QUEUE_ITEM& s = Slot(n);
  firstFreeIdx = s.nextFreeIdx;
  s.nextFreeIdx = -1;
  s.nextEventIdx = -1;
  if (newestEventIdx < 0) {
    s.prevEventIdx = -1;
    oldestEventIdx = n;
  } else {
    s.prevEventIdx = newestEventIdx;
    Slot(newestEventIdx).nextEventIdx = n;
  }
  newestEventIdx = n;
  s.id = aeId;
  s.type = aeType;
  s.mParam = amParam;
  s.evtHandle = aevtHandle;
  ++g_EventSlotsUsed;
  if (aprtosEventId != nullptr) *aprtosEventId = n;
  return V3_ENoError;
}

V3_ESTATUS DVT_TracePostMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                EVT_HANDLE aevtHandle, int lineNo, const char* fileName) {
  dal_EngineLock l(__LINE__, __FILE__);
  RTOS_EVENT_ID n = -1;
  const V3_ESTATUS r = DAL_AddMessage(aeId, aeType, amParam, aevtHandle, &n);
  // A handle event without a handler is reported here but stays queued; dispatch drops it.
  if (IsHandleEvent(aeId, aeType))
    DeviceDebugAssert(aevtHandle != nullptr && aevtHandle->handler != nullptr, __FILE__, __LINE__);
  if (r != V3_ENoError) return r;
  // DAL_AddMessage does not fill in the poster's place. The lock is still held, so no other thread
  // can run the slot before this is done.
  DAL_EVENT_QUEUE_ITEM& s = Slot(n);
  s.lineNo = lineNo;
  s.fileName[0] = 0;
  if (fileName != nullptr) {
    std::strncpy(s.fileName, fileName, DAL_FILE_NAME_SIZE - 1);
    // strncpy writes no terminator when the name fills the space.
    s.fileName[DAL_FILE_NAME_SIZE - 1] = 0;
  }
  char al_Text[160];
  const char* pl_Name = dal_EventName(evtTraceLookup, aeId);
  dal_Text t(al_Text, sizeof al_Text);
  t.Str("POSTING EVENT(").Int(g_EventSlotsUsed).Str("):").Str(pl_Name).Str("(").Int(aeId).Str(")");
  if (aeId == V3_EBNX_OpError || aeId == V3_EBNX_OpProgress)
    t.Str(" amParam=").Int(static_cast<MInt32>(amParam)).Str("(0x").Hex(amParam).Str(")");
  t.Str("\n");
  SimLog_AddEntry(al_Text, s.fileName, static_cast<u16>(s.lineNo), 0, MFalse);
  DevicePostRTOSMessage(n);
  return V3_ENoError;
}

MBool DAL_ProcessRTOSMessage(RTOS_EVENT_ID rtosEventId) {
  dal_EngineLock l(__LINE__, __FILE__);
  const int n = Chosen(rtosEventId);
  if (!Queued(n)) return MFalse;
  Unlink(n);
  DAL_EVENT_QUEUE_ITEM& s = Slot(n);
  // The slot is freed before the handler runs, so a handler can post even if 64 events were
  // queued.
  s.nextFreeIdx = firstFreeIdx;
  firstFreeIdx = n;
  // Copied out first, since a post made by the handler may reuse this very slot.
  const V3_EVENT_ID vl_Id = s.id;
  const V3_EVENT_TYPE vl_Type = s.type;
  const MESSAGE_PARAM vl_Param = s.mParam;
  EVT_HANDLE const pl_Handle = s.evtHandle;
  DeviceEventLog(s.fileName, s.lineNo, vl_Id, vl_Param);
  DAL_ClientProcessMessage(vl_Id, vl_Type, vl_Param, pl_Handle);
  // Counted down only after dispatch, so traces of posts made by the handler still include the
  // running event.
  --g_EventSlotsUsed;
  return MTrue;
}

MBool DAL_ReadMessageQueue(RTOS_EVENT_ID anRTOSEventId, V3_EVENT_ID* anEventID) {
  const int n = Chosen(anRTOSEventId);
  const bool vl_Queued = Queued(n);
  if (anEventID != nullptr) *anEventID = vl_Queued ? Slot(n).id : static_cast<V3_EVENT_ID>(0);
  return vl_Queued ? MTrue : MFalse;
}

MBool ReadMessageQueue(RTOS_EVENT_ID rtosEventId, V3_EVENT_ID* pId) {
  dal_EngineLock l(__LINE__, __FILE__);
  const int n = Chosen(rtosEventId);
  if (!Queued(n)) return MFalse;
  if (pId != nullptr) *pId = Slot(n).id;
  return MTrue;
}

MBool DAL_IsMMSEventForNetworkThread(RTOS_EVENT_ID rtosEventId) {
  dal_EngineLock l(__LINE__, __FILE__);
  V3_EVENT_ID vl_Id;
  if (!ReadMessageQueue(rtosEventId, &vl_Id)) return MFalse;
  for (V3_EVENT_ID e : kDalNetworkEvents)
    if (e == vl_Id) return MTrue;
  return MFalse;
}
