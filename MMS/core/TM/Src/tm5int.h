// What the transaction manager's files share.
#pragma once

#include <cstdint>

#include "dalrun.h"
#include "mmsdevice.h"
#include "tmmanager.h"

class tm_EngineLock {
 public:
  tm_EngineLock(int vp_Line, const char* pp_File) : line_(vp_Line), file_(pp_File) {
    TraceDeviceEnterCriticalSection(evtQueueSync, line_, file_);
  }
  ~tm_EngineLock() { TraceDeviceLeaveCriticalSection(evtQueueSync, line_, file_); }
  tm_EngineLock(const tm_EngineLock&) = delete;
  tm_EngineLock& operator=(const tm_EngineLock&) = delete;

 private:
  int line_;
  const char* file_;
};
#define TM_LOCK tm_EngineLock vl_Lock(__LINE__, __FILE__)
#define TM_POST(id, type, param, handle) DVT_TracePostMessage((id), (type), (param), (handle), __LINE__, __FILE__)

void tmDecoderDestructor(void* apDecoder);
TM_S_CONTEXT* tmContextOf(Q7_OBJECT_REF aRef);
// Drops the queue at close-down.
void tmNetworkQueueCloseDown();

// The result of a send confirmation's Response-Status.
V3_ESTATUS tmSendResult(MOctet aResponseStatus);
// Marks the message failed (cancelled for V3_ETransactionCancelled); the
// store's answer posts V3_EBNX_OpError with aStatus to aevtHandle. A status
// when the update could not be started.
V3_ESTATUS txnSetSendStatusToFailed(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMsgId, V3_ESTATUS aStatus);
V3_ESTATUS Txn_MM1SendHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
V3_ESTATUS Txn_MM1ReceiveHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                 EVT_HANDLE aevtHandle);
V3_ESTATUS Txn_NotifyRespCompleted(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE h);
// The stored header updated from a decoded m-retrieve-conf (its strings are taken over).
V3_ESTATUS tmSetValuesMsgMgr(TM_S_DECODER* pDecoder, MM_S_MESSAGE_HEADER* appMsgHdr);
