// What MM1's files share.
#pragma once

#include "dalrun.h"
#include "mm1.h"
#include "mmsdevice.h"

// Declares what the MM1 steps share: a scoped lock on evtQueueSync, macros that add the caller's
// line and file, and the functions working on a transaction context. A context is constructed,
// keyed by message id, carried through request and answer steps, and freed by the call that
// completes it. The lock object enters on construction and leaves on destruction, so each return
// path releases it; copying is barred because a copy would leave twice.
class mm1_EngineLock {
 public:
  mm1_EngineLock(int vp_Line, const char* pp_File) : line_(vp_Line), file_(pp_File) {
    TraceDeviceEnterCriticalSection(evtQueueSync, line_, file_);
  }
  ~mm1_EngineLock() { TraceDeviceLeaveCriticalSection(evtQueueSync, line_, file_); }
  mm1_EngineLock(const mm1_EngineLock&) = delete;
  mm1_EngineLock& operator=(const mm1_EngineLock&) = delete;

 private:
  int line_;
  const char* file_;
};
// Holds until the enclosing scope ends. Locks nest, as the context destructor takes this one while
// its callers hold it, so the section must admit its owner again.
#define MM1_LOCK mm1_EngineLock vl_Lock(__LINE__, __FILE__)
#define MM1_POST(id, type, param, handle) DVT_TracePostMessage((id), (type), (param), (handle), __LINE__, __FILE__)

inline MESSAGE_PARAM mm1_Param(const void* p) { return rtk_PtrToU32(p); }

// Context life.
MM1_S_TRANSACTION_CONTEXT* mm1ContextConstructor(MM1_T_TRAN_TYPE aType, EVT_HANDLE aRequester);
void mm1SetTransactionMessageId(MM1_S_TRANSACTION_CONTEXT* ctx, MM_MESSAGE_ID aId);
void mm1ContextDestructor(void* apCtx);
// Goes through the destructor the constructor installed; ctx is dangling afterwards.
inline void mm1FreeContext(MM1_S_TRANSACTION_CONTEXT* ctx) { ctx->memHdr.freeFunc(ctx); }
// The single completion of a transaction; the context is freed.
void mm1EndWithError(MM1_S_TRANSACTION_CONTEXT* ctx, V3_ESTATUS aStatus);
void mm1EndDone(MM1_S_TRANSACTION_CONTEXT* ctx);
// The kept cancel status, else aStatus.
V3_ESTATUS mm1CancelStatus(const MM1_S_TRANSACTION_CONTEXT* ctx, V3_ESTATUS aStatus);
// The MMS server's URL narrowed to 8 bits; V3_ESysBadConfig when none.
V3_ESTATUS mm1ServerUrl(char** appUrl);
// Asks for the transport's POST of the encoded header (and body).
V3_ESTATUS mm1RequestPost(MM1_S_TRANSACTION_CONTEXT* ctx, char* apUrl);
// May be called repeatedly, since the request pointer is cleared the first time.
void mm1FreeRequest(MM1_S_TRANSACTION_CONTEXT* ctx);

// Steps.
V3_ESTATUS mm1SendMMSMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
void mm1RetrieveMMSMessage(MM1_S_TRANSACTION_CONTEXT* ctx, MM1_S_GET_PARMS* apParms);
void mm1ProcessRequestPostData(MM1_S_TRANSACTION_CONTEXT* ctx, MM1_S_REQUESTPOSTDATA* r);
void mm1ProcessMessageStart(MM1_S_TRANSACTION_CONTEXT* ctx, MM1_S_HANDLEMSGSTART* r);
void mm1ProcessMessageData(MM1_S_TRANSACTION_CONTEXT* ctx, MM1_S_HANDLEMSGDATA* r);
void mm1ProcessMessageEnd(MM1_S_TRANSACTION_CONTEXT* ctx, MM1_S_HANDLEMSGEND* r);
void mm1ProcessPushMessage(MM1_S_HANDLEPUSHMSG* r, EVT_HANDLE aDefault);
void mm1UPMmsPostStartCompletion(MM1_S_TRANSACTION_CONTEXT* ctx, V3_ESTATUS aStatus);
void mm1UPMmsGetCompletion(MM1_S_TRANSACTION_CONTEXT* ctx, V3_ESTATUS aStatus);
