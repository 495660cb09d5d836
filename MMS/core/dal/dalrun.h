// Messaging engine run time: the event queue, dispatch of engine events,
// and the start and stop of the whole engine.
#pragma once

#include "mmsglobals.h"

enum : int { DAL_QUEUE_PAGE_SLOTS = 32, DAL_QUEUE_PAGES = 2, DAL_QUEUE_SLOTS = 64, DAL_FILE_NAME_SIZE = 128 };

struct DAL_EVENT_QUEUE_ITEM {
  int nextFreeIdx;   // free list, -1 = none
  int nextEventIdx;  // the next newer queued event, -1 = none
  int prevEventIdx;  // the next older queued event, -1 = none
  V3_EVENT_ID id;
  V3_EVENT_TYPE type;
  MESSAGE_PARAM mParam;
  EVT_HANDLE evtHandle;
  int lineNo;
  char fileName[DAL_FILE_NAME_SIZE];  // the poster's, cut to 127 characters
};

// Queue state: slot n is entry n & 31 of page n >> 5.
extern DAL_EVENT_QUEUE_ITEM** queueBlockBase;
extern int queueBlockCount;
extern int firstFreeIdx;
extern int newestEventIdx;
extern int oldestEventIdx;
extern int g_EventSlotsUsed;

// Posts one event and has the device layer announce its slot; the only
// posting entry of the engine and of the device layer.
V3_ESTATUS DVT_TracePostMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                EVT_HANDLE aevtHandle, int lineNo, const char* fileName);
// Takes a free slot and appends the event at the newest end; V3_EOutOfMemory
// when 64 are queued.
V3_ESTATUS DAL_AddMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle,
                          RTOS_EVENT_ID* aprtosEventId);
// Runs the queued event of a slot (the oldest for a negative number); false
// when that slot holds no queued event.
MBool DAL_ProcessRTOSMessage(RTOS_EVENT_ID rtosEventId);
// Dispatches one event: to the handle's handler for a handle event, else
// to the component that owns the command id.
V3_ESTATUS DAL_ClientProcessMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM ampParam,
                                    EVT_HANDLE evtHandle);
MBool DAL_IsMMSEventForNetworkThread(RTOS_EVENT_ID rtosEventId);
// The id of a queued event without the lock (0 and false when none).
MBool DAL_ReadMessageQueue(RTOS_EVENT_ID anRTOSEventId, V3_EVENT_ID* anEventID);
// The same under the lock; *pId untouched when none.
MBool ReadMessageQueue(RTOS_EVENT_ID rtosEventId, V3_EVENT_ID* pId);

V3_ESTATUS DAL_ApplicationInitialise(void* aHeap, MDword aSize);
V3_ESTATUS DAL_ApplicationUnInitialise();
V3_ESTATUS DAL_Initialise();
V3_ESTATUS DAL_UnInitialise();
V3_ESTATUS InitQueue();

void DeviceEventLog(const char* apFileName, int aLineNumber, V3_EVENT_ID aId, MESSAGE_PARAM amParam);
