// Start and stop of the whole engine on the heap area the device layer lends.
#include "dal0int.h"

namespace {

// Brings the engine up one component at a time and takes it down again. The enum numbers the
// steps, and kUndo holds the matching undo at the same index, so a failed start can walk back
// through what was started. The heap comes first and goes last, because the queue lives in it.
V3_ESTATUS StartHeap(void* aHeap, MDword aSize) {
  return MMS_MemMgr_Initialise(aHeap, aSize) ? V3_ENoError : V3_EBadArgument;
}

// Gives a function without a result the signature kUndo needs.
V3_ESTATUS UndoInterface() {
  Q7_InterfaceUninitialise();
  return V3_ENoError;
}
V3_ESTATUS UndoMm1() {
  MM1_Uninitialize();
  return V3_ENoError;
}
V3_ESTATUS UndoHeap() {
  MMS_MemMgr_Terminate();
  return V3_ENoError;
}

// The components in start order; each undo runs newest first.
enum { HEAP, QUEUE, STORE, TRANSACTIONS, MM1, PARSER, INTERFACE, STEPS };
// Entries must follow the enum's order, since the undo loop indexes by step.
V3_ESTATUS (*const kUndo[STEPS])() = {UndoHeap,     DAL_UnInitialise, MM_Close,     TM_CloseDown,
                                     UndoMm1,      PP_UnInitialize,  UndoInterface};

}  // namespace

V3_ESTATUS DAL_ApplicationInitialise(void* aHeap, MDword aSize) {
  // Must precede the lock below, which enters this object.
  const V3_ESTATUS vl_Sync = DeviceCreateSyncObject(&evtQueueSync);
  if (vl_Sync != V3_ENoError) return vl_Sync;
  dal_EngineLock l(__LINE__, __FILE__);
  V3_ESTATUS r = V3_ENoError;
  int vl_Started = 0;
  // If PARSER (5) fails, the loop ends with 6 and the undo starts at 4, MM1. A failed HEAP leaves
  // 1, so nothing is undone.
  for (; vl_Started < STEPS && r == V3_ENoError; ++vl_Started) {
    switch (vl_Started) {
      case HEAP: r = StartHeap(aHeap, aSize); break;
      case QUEUE: r = DAL_Initialise(); break;
      case STORE: r = MM_Initialise(); break;
      case TRANSACTIONS: r = TM_Initialize(); break;
      case MM1: r = MM1_Initialize(); break;
      case PARSER: r = PP_Initialize(); break;
      case INTERFACE: r = Q7_InterfaceInitialise(); break;
    }
  }
  if (r != V3_ENoError) {
    // vl_Started counts the failed step too.
    for (int i = vl_Started - 2; i >= 0; --i) kUndo[i]();
  }
  return r;
}

V3_ESTATUS DAL_ApplicationUnInitialise() {
  dal_EngineLock l(__LINE__, __FILE__);
  // The queue goes first, which drops waiting events before their components close.
  DAL_UnInitialise();
  MM_Close();
  TM_CloseDown();
  MM1_Uninitialize();
  PP_UnInitialize();
  Q7_InterfaceUninitialise();
  MMS_MemMgr_Terminate();
  return V3_ENoError;
}
