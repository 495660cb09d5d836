// Controller: parser sessions, the object manager, inserted objects and
// engine records freed in the engine's task.
#include "evmgr.h"
#include "mmsctr0int.h"

namespace {
// Records the status and then sends it in the confirmation that mmsctr_Cnf derives from the
// request's type. An engine call written as the argument has returned before either step, so this
// suits operations whose outcome is known on return. Operations that finish by event are answered
// from mmsctr8_50MMIEventHandler instead.
void Answer(t_OperationType vp_Req, V3_ESTATUS vp_Status) {
  mms3_117SetMmsApiErrStatus(vp_Status);
  mmsctr_Status(mmsctr_Cnf(vp_Req), vp_Status);
}
}  // namespace

// The parser opens the message asynchronously. The value returned by the call is only recorded as
// the API error status; no confirmation is sent from here.
const t_OperationDescriptor* mmsctr6_0SemPPOpenMessage(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_HandleReq>(pp_Object);
  // A message without a usable body ends here: no status is recorded and no confirmation goes out.
  // The handlers below start with the same check, so nothing may read the body before it.
  if (m == nullptr) return nullptr;
  t_MMIEventStruct* e = mmsctr_Handle(m->p_MMIEventHandle, mmsctr8_50MMIEventHandler);
  if (e != nullptr) mms3_117SetMmsApiErrStatus(PP_OpenMessageAsync(&e->s_EventHandle, e->v_MessageId));
  // The table rows of these handlers name no next state, and the handlers return none either, so a
  // request served here leaves the controller in its idle table.
  return nullptr;
}

const t_OperationDescriptor* mmsctr6_1SemPPListMessageObjects(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_PpListReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // A null array pointer never reaches the parser. It is turned into V3_EBadArgument, so the
  // requester still gets its confirmation instead of waiting for one.
  Answer(MAPI_MMSCTR_PP_LIST_MESSAGE_OBJECTS_REQ, m->pp_MimeObjectArray != nullptr
                                                      ? PP_ListMessageObjects(m->v_MessageHandle, m->pp_MimeObjectArray)
                                                      : V3_EBadArgument);
  return nullptr;
}

const t_OperationDescriptor* mmsctr6_2SemPPGetObjectById(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_PpObjectReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // pp_Out is untyped because the same request body also serves mmsctr6_3SemPPGetObjectAttributes.
  // The operation code alone decides the type it is cast to, PP_S_OBJECT_DATA** here and
  // PP_S_OBJECT_ATTRIB** there, so the sender must pair code and pointer correctly.
  Answer(MAPI_MMSCTR_PP_GET_OBJECT_BY_ID_REQ,
         m->pp_Out != nullptr
             ? PP_GetObjectByID(m->v_MessageHandle, m->v_ObjectId, static_cast<PP_S_OBJECT_DATA**>(m->pp_Out))
             : V3_EBadArgument);
  return nullptr;
}

const t_OperationDescriptor* mmsctr6_3SemPPGetObjectAttributes(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_PpObjectReq>(pp_Object);
  if (m == nullptr) return nullptr;
  Answer(MAPI_MMSCTR_PP_GET_OBJECT_ATTRIBUTES_REQ,
         m->pp_Out != nullptr
             ? PP_GetObjectAttributes(m->v_MessageHandle, m->v_ObjectId, static_cast<PP_S_OBJECT_ATTRIB**>(m->pp_Out))
             : V3_EBadArgument);
  return nullptr;
}

const t_OperationDescriptor* mmsctr6_4SemPPGetMessageDrmStatus(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_PpDrmReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // Despite its v_ prefix, v_HasDrm is a pointer, so it gets the same null check as the output
  // pointers above.
  Answer(MAPI_MMSCTR_PP_GET_MESSAGE_DRM_STATUS_REQ,
         m->v_HasDrm != nullptr ? PP_GetMessageDrmStatus(m->v_MessageHandle, m->v_HasDrm) : V3_EBadArgument);
  return nullptr;
}

const t_OperationDescriptor* mmsctr6_5SemPPCloseMessageSession(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_PpCloseReq>(pp_Object);
  if (m == nullptr) return nullptr;
  Answer(MAPI_MMSCTR_PP_CLOSE_MESSAGE_SESSION_REQ, PP_CloseMessageSession(m->v_MessageHandle));
  return nullptr;
}

// Calls the free function carried in the request's omh header on p_Object, which travels beside it
// in the same body. No confirmation is sent, so the sender cannot learn when the object is gone
// and must not touch it after posting the request.
const t_OperationDescriptor* mmsctr6_6ProcessFreeFuncReq(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_FreeFuncReq>(pp_Object);
  if (m == nullptr) return nullptr;
  if (m->omh.freeFunc == nullptr) {
    // The low byte of the request code is merged into the defence code to show which request
    // lacked its function. A code ending in 0x2A would contribute 0x2A.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSCTR_GD_SHORT | (MAPI_MMSCTR_FREE_FUNC_REQ & 0xFF));
    return nullptr;
  }
  m->omh.freeFunc(m->p_Object);
  return nullptr;
}

// ---- Object manager ------------------------------------------------------------------------

const t_OperationDescriptor* mmsctr1_8SemEVInsertObjectByName(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_InsertObjectReq>(pp_Object);
  if (m == nullptr) return nullptr;
  UCS2 al_Name[MMS_FILE_NAME_CHARS];
  // The copy takes the whole fixed-size field and does not stop at a terminator. The u8 index
  // needs MMS_FILE_NAME_CHARS to be at most 255, or the loop would not end.
  for (u8 i = 0; i < MMS_FILE_NAME_CHARS; ++i) al_Name[i] = m->p_FileName[i];
  // Overwriting the last unit guarantees a terminated name even when the field arrives full; such
  // a name loses its final character.
  al_Name[MMS_FILE_NAME_CHARS - 1] = 0;
  Answer(MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ,
         EV_InsertObjectByName(static_cast<u8>(m->v_DirectoryId), al_Name));
  return nullptr;
}

// The viewer plays the message; its end and errors come back through the
// MMI handler. A call refused at once is answered at once as an error.
const t_OperationDescriptor* mmsctr1_3SemEVPlayMessage(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_HandleReq>(pp_Object);
  if (m == nullptr) return nullptr;
  t_MMIEventStruct* e = mmsctr_Handle(m->p_MMIEventHandle, mmsctr8_50MMIEventHandler);
  if (e == nullptr) return nullptr;
  const V3_ESTATUS r = EV_PlayMessage(&e->s_EventHandle, e->v_InMessageId);
  // Success sends nothing here, because the FileOpDone event later produces the same confirmation
  // in mmsctr8_50MMIEventHandler. Answering now as well would confirm one request twice.
  if (r != V3_ENoError)
    mmsctr_EventReply(mmsctr_Cnf(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), V3_EBNX_OpError, 0, r, &e->s_EventHandle,
                      V3_ENoError);
  return nullptr;
}

// ---- Editor and viewer documents -----------------------------------------------------------

namespace {
// The object manager stays open for the document until the editor's end.
void OpenObjectManager() {
  // The flag is shared with mmsctr8_50MMIEventHandler, which closes the manager and clears it at
  // V3_EBNX_End. Until then, further documents reuse the open manager.
  if (gv_MmsctrOmOpened) return;
  const V3_ESTATUS r = OM_Initialise();
  // V3_EInvalidState counts as open too, so the closing at the end event also runs in that case.
  // After other errors the flag stays false and the next create or open tries again.
  gv_MmsctrOmOpened = r == V3_ENoError || r == V3_EInvalidState;
}
}  // namespace

const t_OperationDescriptor* mmsctr2_0SemEVCreateDoc(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_HandleReq>(pp_Object);
  if (m == nullptr) return nullptr;
  t_MMIEventStruct* e = mmsctr_Handle(m->p_MMIEventHandle, mmsctr8_50MMIEventHandler);
  if (e == nullptr) {
    // Creation is confirmed directly, so a missing handle can be answered as a bad argument too.
    Answer(MAPI_MMSCTR_EV_CREATE_DOC_REQ, V3_EBadArgument);
    return nullptr;
  }
  // The manager is opened before the editor call so that it is up when the document comes into
  // being. A failure to open it does not stop the creation.
  OpenObjectManager();
  Answer(MAPI_MMSCTR_EV_CREATE_DOC_REQ,
         EV_CreateDocument(&e->s_EventHandle, static_cast<MESSAGE_TYPE>(e->v_MessageType), e->v_MessageId));
  return nullptr;
}

// The document of a message to forward; its end comes through the MMI
// handler. A call refused at once is answered at once, as a play is: the
// MMI waits for the answer.
const t_OperationDescriptor* mmsctr1_4SemEVOpenDoc(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_HandleReq>(pp_Object);
  if (m == nullptr) return nullptr;
  t_MMIEventStruct* e = mmsctr_Handle(m->p_MMIEventHandle, mmsctr8_50MMIEventHandler);
  if (e == nullptr) return nullptr;
  OpenObjectManager();
  const V3_ESTATUS r = EV_OpenDocument(&e->s_EventHandle, e->v_InMessageId, e->v_OutMessageId);
  // The status goes out twice in this reply: as the event's parameter, where the handler's error
  // events carry theirs, and as the status field.
  if (r != V3_ENoError)
    mmsctr_EventReply(mmsctr_Cnf(MAPI_MMSCTR_EV_OPEN_DOC_REQ), V3_EBNX_OpError, 0, r, &e->s_EventHandle, r);
  return nullptr;
}

const t_OperationDescriptor* mmsctr2_5SemEVInitialise(t_RtkObject* pp_Object) {
  // This request has no fields of its own, so only the message header is asked for.
  if (mmsctr_Body<t_MsgHeader>(pp_Object) == nullptr) return nullptr;
  Answer(MAPI_MMSCTR_EV_INITIALISE_REQ, EV_Initialize());
  return nullptr;
}

const t_OperationDescriptor* mmsctr2_6SemEVUnInitialise(t_RtkObject* pp_Object) {
  if (mmsctr_Body<t_MsgHeader>(pp_Object) == nullptr) return nullptr;
  Answer(MAPI_MMSCTR_EV_UNINITIALISE_REQ, EV_Uninitialize());
  return nullptr;
}

const t_OperationDescriptor* mmsctr1_7SemEVGetCurrentSlideInfo(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_SlideInfoReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // Both output pointers must be present; if one is missing the editor is not called.
  Answer(MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ, m->p_SlideInfo != nullptr && m->p_ObjectStatus != nullptr
                                                        ? EV_GetCurrentSlideInfo(m->p_SlideInfo, m->p_ObjectStatus)
                                                        : V3_EBadArgument);
  return nullptr;
}

const t_OperationDescriptor* mmsctr2_1SemEVReadExtractableItem(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_ReadExtractableItemReq>(pp_Object);
  if (m == nullptr) return nullptr;
  Answer(MAPI_MMSCTR_EV_READ_EXTRACTABLE_ITEM_REQ, m->pp_ObjectData != nullptr
                                                       ? EV_ReadExtractableItem(m->p_ObjectInfo, m->pp_ObjectData)
                                                       : V3_EBadArgument);
  return nullptr;
}

const t_OperationDescriptor* mmsctr2_2SemEVGetExtractableList(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_GetExtractableListReq>(pp_Object);
  if (m == nullptr) return nullptr;
  // The range is checked before the cast to the enum: ECurrentPage is the highest value let
  // through, and a larger one is answered as V3_EBadArgument.
  Answer(MAPI_MMSCTR_EV_GET_EXTRACTABLE_LIST_REQ,
         m->v_ExtractRange <= ECurrentPage
             ? EV_GetExtractableList(static_cast<EV_E_EXTRACT_RANGE>(m->v_ExtractRange), m->p_ExtractableInMessage)
             : V3_EBadArgument);
  return nullptr;
}

const t_OperationDescriptor* mmsctr4_0SemOMListObjectsByParam(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_OmListReq>(pp_Object);
  if (m == nullptr) return nullptr;
  Answer(MAPI_MMSCTR_OM_LIST_OBJECTS_BY_PARAM_REQ, OM_ListObjectsByParam(m->v_Conditions, m->pp_ObjectList));
  return nullptr;
}

const t_OperationDescriptor* mmsctr4_1SemOMStoreObject(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_OmStoreReq>(pp_Object);
  if (m == nullptr) return nullptr;
  t_MMIEventStruct* e = mmsctr_Handle(m->p_MMIEventHandle, mmsctr8_50MMIEventHandler);
  // Only the immediate result of the asynchronous call is recorded here. Its completion is an
  // event for the handler set on the handle.
  if (e != nullptr)
    mms3_117SetMmsApiErrStatus(OM_StoreObjectAsync(&e->s_EventHandle, m->p_ObjectItem, m->p_ObjectAttrib));
  return nullptr;
}

const t_OperationDescriptor* mmsctr4_2SemOMDeleteObject(t_RtkObject* pp_Object) {
  const auto* m = mmsctr_Body<t_mmsctr_OmDeleteReq>(pp_Object);
  if (m == nullptr) return nullptr;
  t_MMIEventStruct* e = mmsctr_Handle(m->p_MMIEventHandle, mmsctr8_50MMIEventHandler);
  if (e != nullptr) mms3_117SetMmsApiErrStatus(OM_DeleteObjectAsync(&e->s_EventHandle, m->v_ObjectId));
  return nullptr;
}
