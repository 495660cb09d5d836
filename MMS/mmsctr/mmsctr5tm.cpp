// Controller: transaction requests (retrieve, send, forward, answer to a
// notification) and their cancels.
#include "mmsctr0int.h"
#include "mmssm.h"
#include "tmmanager.h"

namespace {

// The shape shared by the four engine calls that Transaction serves.
typedef V3_ESTATUS (*t_TmCall)(EVT_HANDLE, MM_MESSAGE_ID);

const t_OperationDescriptor* Transaction(t_RtkObject* pp_Object, t_OperationType vp_Req, t_TmCall fp_Call) {
  const auto* m = mmsctr_Body<t_mmsctr_HandleReq>(pp_Object);
  if (m == nullptr) return nullptr;
  t_MMIEventStruct* e = mmsctr_Handle(m->p_MMIEventHandle, mmsctr8_63TM_EventHandler);
  if (e == nullptr) return nullptr;
  // Copied before the call, so the replies below still name the right message if the engine
  // changes the record meanwhile.
  const MM_MESSAGE_ID vl_Id = e->v_MessageId;
  const V3_ESTATUS vl_Status = fp_Call(&e->s_EventHandle, vl_Id);
  mms3_117SetMmsApiErrStatus(vl_Status);
  // Once accepted, progress and result arrive through mmsctr8_63TM_EventHandler, so nothing is
  // sent here.
  if (vl_Status == V3_ENoError) return nullptr;
  // Failed at once: the MMI reads only the status and the message id.
  mmsctr_TmReply(mmsctr_Cnf(vp_Req), V3_EVENT_ID{}, 0, 0, nullptr, vl_Status, vl_Id);
  // The immediate failure is also reported as a result of the right kind: send gets a send result,
  // while get and acknowledge get the session end followed by a retrieve result. Forward gets only
  // the reply above.
  if (vp_Req == MAPI_MMSCTR_TM_SEND_MESSAGE_REQ) {
    mmsctr8_60SendResultInd(vl_Id, V3_EBNX_OpError, vl_Status);
  } else if (vp_Req != MAPI_MMSCTR_TM_FORWARD_MESSAGE_REQ) {
    mmsctr8_62SendMmsWapSessionEndReq(vl_Id, V3_EBNX_OpError, vl_Status);
    mmsctr8_61RetrieveResultInd(vl_Id, V3_EBNX_OpError, vl_Status);
  }
  // Done last and for all four requests, after the indications that still use the id.
  mms3_225ExchangeEventHandleMessageID(vl_Id, -1);
  return nullptr;
}

const t_OperationDescriptor* Cancel(t_RtkObject* pp_Object, t_OperationType vp_Req,
                                    V3_ESTATUS (*fp_Cancel)(MM_MESSAGE_ID)) {
  const auto* m = mmsctr_Body<t_mmsctr_MessageIdReq>(pp_Object);
  if (m == nullptr) return nullptr;
  const V3_ESTATUS vl_Status = fp_Cancel(m->v_MessageId);
  mms3_117SetMmsApiErrStatus(vl_Status);
  // Sent before the scheduler is looked at, so the MMI sees V3_EInvalidMsgId even if a waiting
  // session is then cancelled.
  mmsctr_Status(mmsctr_Cnf(vp_Req), vl_Status);
  if (vl_Status == V3_EInvalidMsgId) {
    // The engine knows no transaction: a session still waiting in the scheduler goes.
    t_MmsSmSessionList sl_Entry{};
    // The entry is read only after the lookup reported a hit. Sessions in other states than
    // waiting or pending are left alone.
    if (mmssm2_2GetSessionListStatus(m->v_MessageId, &sl_Entry) != 0 &&
        (sl_Entry.v_MmsSmStatusType == MMSSM_STATUS_WAITING || sl_Entry.v_MmsSmStatusType == MMSSM_STATUS_PENDING))
      mmssm2_43SemCancelSessionReq(PROCESS_MMS, PROCESS_MMSSM, m->v_MessageId);
  }
  return nullptr;
}

}  // namespace

const t_OperationDescriptor* mmsctr5_0SemTMGetMessage(t_RtkObject* pp_Object) {
  return Transaction(pp_Object, MAPI_MMSCTR_TM_GET_MESSAGE_REQ, TM_GetMessageAsync);
}
const t_OperationDescriptor* mmsctr5_1SemTMSendMessage(t_RtkObject* pp_Object) {
  return Transaction(pp_Object, MAPI_MMSCTR_TM_SEND_MESSAGE_REQ, TM_SendMessageAsync);
}
const t_OperationDescriptor* mmsctr5_2SemTMForwardMessage(t_RtkObject* pp_Object) {
  return Transaction(pp_Object, MAPI_MMSCTR_TM_FORWARD_MESSAGE_REQ, TM_ForwardMessageAsync);
}
const t_OperationDescriptor* mmsctr5_5SemTMProcessAckForMessage(t_RtkObject* pp_Object) {
  // An acknowledgement that fails at once follows the same path as a failed retrieve.
  return Transaction(pp_Object, MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ, TM_ProcessAckForMessage);
}
const t_OperationDescriptor* mmsctr5_3SemTMGetMessageCancel(t_RtkObject* pp_Object) {
  return Cancel(pp_Object, MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ, TM_GetMessageCancel);
}
const t_OperationDescriptor* mmsctr5_4SemTMSendMessageCancel(t_RtkObject* pp_Object) {
  return Cancel(pp_Object, MAPI_MMSCTR_TM_SEND_MESSAGE_CANCEL_REQ, TM_SendMessageCancel);
}
