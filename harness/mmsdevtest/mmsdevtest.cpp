// Every device-layer function the engine calls lives in this one file, so
// that a test linking any of it gets all of them.
#include "mmsdevscreen.h"
#include "mmsdevtest.h"

#include <cstdlib>
#include <cstring>

#include "dalrun.h"
#include "mmsdevice.h"
#include "mmsglobals.h"

namespace mmsdevtest {
namespace {

Record g_Record;
alignas(16) u8 g_HeapArea[HEAP_AREA_SIZE];

}  // namespace

// The record is assigned in place: a reference from Rec() stays good, but pointers into its
// vectors do not. The heap area is left alone; StartEngine clears that.
void Reset() {
  g_Record = Record{};
  Network() = Net{};
  ForgetFiles();
}
Record& Rec() { return g_Record; }

u8* ClearedHeapArea() {
  std::memset(g_HeapArea, 0, sizeof g_HeapArea);
  return g_HeapArea;
}

V3_ESTATUS StartEngine() { return DAL_ApplicationInitialise(ClearedHeapArea(), HEAP_AREA_SIZE); }

int Pump(int vp_Max) {
  int vl_Ran = 0;
  while (vl_Ran < vp_Max && !g_Record.announced.empty()) {
    // Copied and removed before it runs, because the handler may post more events and so
    // reallocate the vector.
    const Announced a = g_Record.announced.front();
    g_Record.announced.erase(g_Record.announced.begin());
    g_Record.running = a.process;
    const bool vl_Ran1 = DAL_ProcessRTOSMessage(a.slot);
    g_Record.running = 0;
    // An event answered with false is used up but not counted: of three events with one such, the
    // result is 2.
    if (vl_Ran1) {
      g_Record.ran.push_back(a);
      ++vl_Ran;
    }
  }
  return vl_Ran;
}

}  // namespace mmsdevtest

using mmsdevtest::g_Record;

V3_ESTATUS DeviceCreateSyncObject(DEV_SYNCOBJECTID* pSyncObjectId) {
  *pSyncObjectId = mmsdevtest::SYNC_OBJECT;
  g_Record.lockDepth = 0;
  // The free state is -1 because 0 already stands for code running outside the pump.
  g_Record.lockOwner = -1;
  ++g_Record.syncObjects;
  return V3_ENoError;
}

// The lock of semaphore 63, recursive: its owner is the process the pump
// runs (0 outside the pump). One thread runs here, so a take by another
// process cannot wait: it is counted as contended.
void TraceDeviceEnterCriticalSection(DEV_SYNCOBJECTID, int, const char*) {
  // Compared before the owner is overwritten. A contended take still moves ownership, so a later
  // leave by the former owner counts as a bad one.
  if (g_Record.lockDepth != 0 && g_Record.lockOwner != g_Record.running) ++g_Record.contended;
  g_Record.lockOwner = g_Record.running;
  if (++g_Record.lockDepth > g_Record.maxLockDepth) g_Record.maxLockDepth = g_Record.lockDepth;
}

void TraceDeviceLeaveCriticalSection(DEV_SYNCOBJECTID, int, const char*) {
  // A bad leave changes neither depth nor owner. Nested takes need as many leaves before the lock
  // is free.
  if (g_Record.lockDepth == 0 || g_Record.lockOwner != g_Record.running) {
    ++g_Record.badLeaves;
    return;
  }
  if (--g_Record.lockDepth == 0) g_Record.lockOwner = -1;
}

void DeviceDebugAssert(int cond, const char* fileName, int lineNumber) {
  // Execution goes on after a failed assertion; the count covers all failures, the file and line
  // only the latest.
  if (cond != 0) return;
  ++g_Record.asserts;
  g_Record.assertFile = fileName != nullptr ? fileName : "";
  g_Record.assertLine = lineNumber;
}

void DevicePostRTOSMessage(RTOS_EVENT_ID aevtId) {
  // The process is settled when the event is posted; Pump later makes it the running one, and
  // thereby the lock's owner.
  const u8 vl_Process =
      DAL_IsMMSEventForNetworkThread(aevtId) ? mmsdevtest::PROCESS_MMSNET_ID : mmsdevtest::PROCESS_MMS_ID;
  g_Record.announced.push_back({aevtId, vl_Process});
}

void DeviceMemoryBlock(void* apBlock, MDword aBlockSize) {
  g_Record.leaked.push_back({apBlock, aBlockSize});
  // Called after the block is recorded, so the hook finds it last in leaked.
  if (g_Record.onLeak) g_Record.onLeak();
}
void DeviceMemoryManagerReentered() { ++g_Record.reentered; }
MBool DeviceUseDeviceMemForCodecs() { return g_Record.useDeviceMemForCodecs ? MTrue : MFalse; }

void DeviceDrawMMSBitStruct(const V3_MPoint* apPoint, const V3_M_MMS_BitStruct* apBits) {
  // Recorded whether or not painting is on. The copied structure still points at the caller's
  // pixel bytes.
  g_Record.drawn.push_back({*apPoint, *apBits});
  if (g_Record.paint) mmsdevtest::PaintBits(*apPoint, *apBits);
}

void DeviceGetImageScalingRules(Q7_E_IMAGE_SCALE_RULE* apRule) {
  if (apRule != nullptr) *apRule = EScaleFitWidth;
}

void* DeviceMmsMalloc(MDword adwBytes) {
  ++g_Record.deviceMallocs;
  return std::malloc(adwBytes);
}

void DeviceMmsFree(void* apBytes) {
  // A null free is not counted, which keeps deviceFrees comparable with deviceMallocs.
  if (apBytes == nullptr) return;
  ++g_Record.deviceFrees;
  std::free(apBytes);
}

int SimLog_AddEntry(const char* message, const char*, u16, int, MBool) {
  if (g_Record.keepLog) g_Record.log.emplace_back(message != nullptr ? message : "");
  return 1;
}
