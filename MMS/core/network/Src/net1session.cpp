// Sessions of the network interface and the requests from MM1.
#include "net0int.h"

// Carries out MM1's post, get and cancel requests, which TKInterface_EvtHandler takes under the
// engine lock. A post or get creates a session in the arena under a provisional reference, asks
// the device layer for the request and then moves the session to the transport's handle, by which
// up-calls and cancels find it. Q7_InterfaceInitialise must have created the arena first, and
// Q7_InterfaceUninitialise destroys whatever sessions are left in it.
Q7_OBJECT_ARENA* ptkSessionObjects = nullptr;
EVT_STRUCT defaultHandle;

namespace {

template <typename T>
T* NewRecord() {
  return static_cast<T*>(MMS_MemMgr_Callocate(1, sizeof(T)));
}

void PostStatus(V3_EVENT_ID aId, EVT_HANDLE aTo, V3_ESTATUS aStatus) { TK_POST(aId, 1, aStatus, aTo); }

// The session keyed by the transport's handle once the request started.
MBool Start(TK_SESSION* s, MDword* apMsgHandle) {
  const Q7_OBJECT_REF vl_Temp = s->msgHandle;
  if (!Q7_SetObjectRef(ptkSessionObjects, vl_Temp, s, *apMsgHandle)) return MFalse;
  // Changed only once the arena has taken the new key, because TKSessionDestructor removes the
  // session by this field.
  s->msgHandle = *apMsgHandle;
  return MTrue;
}

void ProcessUPMmsPostStart(MM1_S_MMSPOSTSTART* r) {
  TK_SESSION* s = TKSessionConstructor();
  if (s == nullptr) {
    PostStatus(V3_EBNX_MM1UpMmsPostStartDone, r->requesterHandle, V3_EOutOfMemory);
    return;
  }
  s->requesterHandle = r->requesterHandle;
  // The size also marks the session as a post: Q7_MmsRequestPostData gives nothing when it is 0.
  s->messagePduSize = r->pduSize;
  const V3_ESTATUS st = DevicePostRequest(r->pMsgHandle, r->pServerURL, r->pContentType, r->pduSize);
  if (st != V3_ENoError) {
    // A refusal is queued, while the answer to a started post is dispatched directly. The session
    // still has its provisional key here, and the destructor removes it by that.
    PostStatus(V3_EBNX_MM1UpMmsPostStartDone, r->requesterHandle, st);
    TKSessionDestructor(s);
    return;
  }
  Start(s, r->pMsgHandle);
  // MM1 must have the answer before the transport asks for the first block.
  DAL_ClientProcessMessage(V3_EBNX_MM1UpMmsPostStartDone, 1, V3_ENoError, r->requesterHandle);
}

void ProcessUPMmsGet(MM1_S_MMSGET* r) {
  TK_SESSION* s = TKSessionConstructor();
  if (s == nullptr) {
    PostStatus(V3_EBNX_MM1UpMmsGetDone, r->requesterHandle, V3_EOutOfMemory);
    return;
  }
  s->requesterHandle = r->requesterHandle;
  const V3_ESTATUS st = DeviceGetRequest(r->pMsgHandle, r->pMessageURL);
  if (st != V3_ENoError) {
    PostStatus(V3_EBNX_MM1UpMmsGetDone, r->requesterHandle, st);
    TKSessionDestructor(s);
    return;
  }
  Start(s, r->pMsgHandle);
  // Queued, unlike the post's answer: a get has no PDU, so no block can be asked for ahead of it.
  PostStatus(V3_EBNX_MM1UpMmsGetDone, r->requesterHandle, V3_ENoError);
}

void ProcessUPMmsPostCancel(MM1_S_POSTCANCEL* r) {
  // Handle 0 is not looked up. It gets the same answer as a request that has already ended,
  // V3_ETransactionCancelled.
  TK_SESSION* s = r->msgHandle != 0 ? TKFindSession(r->msgHandle) : nullptr;
  if (s != nullptr) {
    DeviceCancelRequest(r->msgHandle);
    TKSessionDestructor(s);
    PostStatus(V3_EBNX_MM1MmsPostCancelDone, r->requesterHandle, V3_ENoError);
  } else {
    PostStatus(V3_EBNX_MM1MmsPostCancelDone, r->requesterHandle, V3_ETransactionCancelled);
  }
  MMS_MemMgr_Deallocate(r);
}

}  // namespace

// Allocates the start, end, post and buffer records together with the session, so the start and
// end events need no memory for their records later, when the heap may be full. Either all five
// blocks exist or none is kept. The arena's reference serves as msgHandle until the transport's
// handle is known.
TK_SESSION* TKSessionConstructor() {
  auto* start = NewRecord<MM1_S_HANDLEMSGSTART>();
  auto* end = NewRecord<MM1_S_HANDLEMSGEND>();
  auto* post = NewRecord<MM1_S_REQUESTPOSTDATA>();
  auto* buf = NewRecord<TK_S_DATABUFFER>();
  void* obj = nullptr;
  const Q7_OBJECT_REF ref = start != nullptr && end != nullptr && post != nullptr && buf != nullptr
                                ? Q7_CreateAndInsertObject(ptkSessionObjects, &obj, sizeof(TK_SESSION))
                                : Q7_NO_OBJECT_REF;
  if (ref == Q7_NO_OBJECT_REF) {
    MMS_MemMgr_Deallocate(start);
    MMS_MemMgr_Deallocate(end);
    MMS_MemMgr_Deallocate(post);
    MMS_MemMgr_Deallocate(buf);
    return nullptr;
  }
  auto* s = static_cast<TK_SESSION*>(obj);
  s->msgHandle = ref;
  s->pMsgStart = start;
  s->pMsgEnd = end;
  s->pPostData = post;
  s->pBufferData = buf;
  return s;
}

// Frees what the session still owns. Start and end records already posted to MM1 have their fields
// nulled by the up-calls, so they are not freed here. The arena entry goes first, as its key is in
// the session, and a gathered block goes before the record that points to it.
void TKSessionDestructor(TK_SESSION* s) {
  if (s == nullptr) return;
  Q7_RemoveObject(ptkSessionObjects, s->msgHandle);
  MMS_MemMgr_Deallocate(s->pMsgStart);
  MMS_MemMgr_Deallocate(s->pMsgEnd);
  MMS_MemMgr_Deallocate(s->pPostData);
  if (s->pBufferData != nullptr) MMS_MemMgr_Deallocate(s->pBufferData->pDataBuf);
  MMS_MemMgr_Deallocate(s->pBufferData);
  MMS_MemMgr_Deallocate(s);
}

TK_SESSION* TKFindSession(MDword aMsgHandle) {
  return static_cast<TK_SESSION*>(Q7_GetObject(ptkSessionObjects, aMsgHandle));
}

V3_ESTATUS Q7_InterfaceInitialise() {
  ptkSessionObjects = Q7_InitialiseObjectArena();
  if (ptkSessionObjects == nullptr) return static_cast<V3_ESTATUS>(1);
  // Events posted to this handle come back to TKInterface_EvtHandler, which is how a failed push
  // reaches the device layer.
  defaultHandle = EVT_STRUCT{TKInterface_EvtHandler, nullptr, nullptr, 0};
  return V3_ENoError;
}

// Each turn starts the search from null again, because the destructor has just removed and freed
// the object found before. Does nothing when there is no arena.
void Q7_InterfaceUninitialise() {
  if (ptkSessionObjects == nullptr) return;
  while (void* s = Q7_GetNextObject(ptkSessionObjects, nullptr)) TKSessionDestructor(static_cast<TK_SESSION*>(s));
  arenaDestructor(ptkSessionObjects);
  ptkSessionObjects = nullptr;
}

V3_ESTATUS TKInterface_EvtHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                  EVT_HANDLE aevtHandle) {
  TK_LOCK;
  if (aeType == 2) {
    switch (aeId) {
      case V3_EBNX_MM1UPMmsPostStart:
        ProcessUPMmsPostStart(rtk_U32ToPtr<MM1_S_MMSPOSTSTART>(amParam));
        return V3_ENoError;
      case V3_EBNX_MM1UPMmsGet:
        ProcessUPMmsGet(rtk_U32ToPtr<MM1_S_MMSGET>(amParam));
        return V3_ENoError;
      case V3_EBNX_MM1UPMmsPostCancel:
        ProcessUPMmsPostCancel(rtk_U32ToPtr<MM1_S_POSTCANCEL>(amParam));
        return V3_ENoError;
      default:
        break;
    }
  }
  if (aevtHandle == &defaultHandle && aeId == V3_EBNX_OpError) {
    // Only the low octet of the error word is passed on, so the reporter's base is dropped.
    DevicePostError(E_FunPack, static_cast<u8>(amParam & 0xFF));
    return V3_ENoError;
  }
  // defaultHandle is a static object, not a heap block, so it must not reach the deallocator.
  if (aevtHandle != nullptr && aevtHandle != &defaultHandle) MMS_MemMgr_Deallocate(aevtHandle);
  return V3_EInvalidArgument;
}
