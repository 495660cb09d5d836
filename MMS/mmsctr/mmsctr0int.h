// The controller's own helpers and handlers (not for other modules).
#pragma once

#include "din3gd.h"
#include "mms.h"
#include "mmsctr.h"

// The received message as a body of type T; null (reported at level 2)
// when the message is shorter than the body.
template <typename T>
const T* mmsctr_Body(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The null test has to come first, since the length is read through the same pointer. v_Length
  // counts the header too, so T must begin with the message header and is compared at its full
  // size.
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(T)) {
    // The low byte of the report names the request: operation 0x1234 gives MMSCTR_GD_SHORT | 0x34.
    // With no message at all the byte is 0.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSCTR_GD_SHORT | (pl_Msg != nullptr ? pl_Msg->v_OperationType & 0xFF : 0));
    return nullptr;
  }
  // Nothing is copied: the result points into the received message, so a handler must take out
  // whatever it needs beyond its own run.
  return reinterpret_cast<const T*>(pl_Msg);
}

// Sends a body to the MMI from the controller.
template <typename T>
void mmsctr_ToMmi(t_OperationType vp_Op, const T& rp_Body) {
  // The handlers pass a body from their own stack, which is gone once they return, so nothing may
  // rely on its address after the send.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMI), vp_Op, rp_Body);
}
// The caller chooses between the confirmation and the error operation; the status travels in the
// body either way.
void mmsctr_Status(t_OperationType vp_Answer, V3_ESTATUS vp_Status);
void mmsctr_EventReply(t_OperationType vp_Answer, V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                       EVT_HANDLE pp_Handle, V3_ESTATUS vp_Status);
// As the event reply, with the message id added, so that the MMI can tell which transaction the
// status belongs to.
void mmsctr_TmReply(t_OperationType vp_Answer, V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                    EVT_HANDLE pp_Handle, V3_ESTATUS vp_Status, MM_MESSAGE_ID vp_MessageId);
// The MMI's record of an asynchronous request with the handler stored, or
// null for a request without one.
t_MMIEventStruct* mmsctr_Handle(t_MMIEventStruct* pp_Event, EVT_HANDLER pp_Handler);

// One signature for the handlers. The result is a state table: mmsdal1_10InitDalApplication uses
// it to choose between Idle and Init, while handlers that choose no state return null. The macro
// is removed after the list, so it does not reach the files that include this header.
#define MMSCTR_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)
MMSCTR_HANDLER(mmsctr1_0SemEditSend);
MMSCTR_HANDLER(mmsctr1_1SemEditSave);
MMSCTR_HANDLER(mmsctr1_2SemGetTemplates);
MMSCTR_HANDLER(mmsctr1_3SemSetTemplates);
MMSCTR_HANDLER(mmsctr1_4SemAddTemplates);
MMSCTR_HANDLER(mmsctr1_5SemDeleteTemplates);
MMSCTR_HANDLER(mmsctr1_6SemTerminate);
MMSCTR_HANDLER(mmsctr1_7SemGetMessage);
MMSCTR_HANDLER(mmsctr1_10SemDalPostMsg);
MMSCTR_HANDLER(mmsctr1_11SemReleaseMMSTask);
MMSCTR_HANDLER(mmsdal1_10InitDalApplication);
MMSCTR_HANDLER(mmsctr1_8SemEVInsertObjectByName);
MMSCTR_HANDLER(mmsctr1_3SemEVPlayMessage);
MMSCTR_HANDLER(mmsctr2_0SemEVCreateDoc);
MMSCTR_HANDLER(mmsctr1_4SemEVOpenDoc);
MMSCTR_HANDLER(mmsctr2_5SemEVInitialise);
MMSCTR_HANDLER(mmsctr2_6SemEVUnInitialise);
MMSCTR_HANDLER(mmsctr1_7SemEVGetCurrentSlideInfo);
MMSCTR_HANDLER(mmsctr2_1SemEVReadExtractableItem);
MMSCTR_HANDLER(mmsctr2_2SemEVGetExtractableList);
MMSCTR_HANDLER(mmsctr3_0SemMMRetrieveMessageHeader);
MMSCTR_HANDLER(mmsctr3_1SemMMCreateMessageEntry);
MMSCTR_HANDLER(mmsctr3_2SemMMModifyMessageParams);
MMSCTR_HANDLER(mmsctr1_3SemMMListMessagesByParam);
MMSCTR_HANDLER(mmsctr1_4SemMMDeleteMessage);
MMSCTR_HANDLER(mmsctr1_5SemMMBeginUpdateHeader);
MMSCTR_HANDLER(mmsctr1_6SemMMCommitUpdateHeader);
MMSCTR_HANDLER(mmsctr1_7SemMMUtilGetHeaderField);
MMSCTR_HANDLER(mmsctr1_8SemMMUtilSetHeaderField);
MMSCTR_HANDLER(mmsctr3_15SemMMMsg);
MMSCTR_HANDLER(mmsctr4_0SemOMListObjectsByParam);
MMSCTR_HANDLER(mmsctr4_1SemOMStoreObject);
MMSCTR_HANDLER(mmsctr4_2SemOMDeleteObject);
MMSCTR_HANDLER(mmsctr5_0SemTMGetMessage);
MMSCTR_HANDLER(mmsctr5_1SemTMSendMessage);
MMSCTR_HANDLER(mmsctr5_2SemTMForwardMessage);
MMSCTR_HANDLER(mmsctr5_3SemTMGetMessageCancel);
MMSCTR_HANDLER(mmsctr5_4SemTMSendMessageCancel);
MMSCTR_HANDLER(mmsctr5_5SemTMProcessAckForMessage);
MMSCTR_HANDLER(mmsctr6_0SemPPOpenMessage);
MMSCTR_HANDLER(mmsctr6_1SemPPListMessageObjects);
MMSCTR_HANDLER(mmsctr6_2SemPPGetObjectById);
MMSCTR_HANDLER(mmsctr6_3SemPPGetObjectAttributes);
MMSCTR_HANDLER(mmsctr6_4SemPPGetMessageDrmStatus);
MMSCTR_HANDLER(mmsctr6_5SemPPCloseMessageSession);
MMSCTR_HANDLER(mmsctr6_6ProcessFreeFuncReq);
#undef MMSCTR_HANDLER
