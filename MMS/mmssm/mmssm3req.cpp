// Scheduler: the request senders others call, and its message to the
// controller.
#include "mmssm0int.h"

namespace {
// Builds the scheduler's request messages and posts them with rtk_SendMsg, so that callers need
// not know the body layouts. The add and cancel senders take both process numbers from the caller,
// while the list init and the retrieval result have fixed ends. Bodies start zeroed, so a field
// that is not assigned goes out as 0.
constexpr u8 MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND = 55;
constexpr t_OperationType MAPI_MMSCTR_MM_MSG_REQ = 0x7F00;
// The controller's MM message request of a retrieval result.
struct t_RetrieveResultReq {
  t_MsgHeader s_MsgHeader;
  u8 v_MsgProcess;
  u32 v_MessageId;
  u16 v_EStatus;
};
}  // namespace

// This must reach the scheduler before the first add: its Init table handles no other request and
// drops them, and this one moves it to ar_mmssm_Idle.
void mmssm2_40SemSendListInitReq() {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMSSM), MAPI_MMSSM_LIST_INIT_REQ);
}

// The sender matters beyond routing, because the scheduler addresses its refusal of an add to it.
void mmssm2_41SemAddSendSessionReq(u8 vp_Sender, u8 vp_Receiver, u32 vp_MessageId, u8 vp_Transmission,
                                   u8 vp_MMIEvent) {
  t_mmssm_AddSendReq sl_Req{};
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.v_MmsSmTrasmissionType = vp_Transmission;
  sl_Req.v_MMIEventType = vp_MMIEvent;
  rtk_SendMsg(rtk_MakeIdentity(0, vp_Sender), rtk_MakeIdentity(0, vp_Receiver), MAPI_MMSSM_ADD_SEND_SESSION_REQ,
              sl_Req);
}

void mmssm2_42SemAddRetrieveSessionReq(u8 vp_Sender, u8 vp_Receiver, u32 vp_MessageId, u8 vp_Transmission,
                                       u8 vp_MMIEvent, u8 vp_MessageStatus) {
  t_mmssm_AddRetrieveReq sl_Req{};
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.v_MmsSmTrasmissionType = vp_Transmission;
  sl_Req.v_MMIEventType = vp_MMIEvent;
  sl_Req.v_MmsMessageStatus = vp_MessageStatus;
  rtk_SendMsg(rtk_MakeIdentity(0, vp_Sender), rtk_MakeIdentity(0, vp_Receiver),
              MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ, sl_Req);
}

void mmssm2_43SemCancelSessionReq(u8 vp_Sender, u8 vp_Receiver, u32 vp_MessageId) {
  t_mmssm_MessageIdReq sl_Req{};
  sl_Req.v_MessageId = vp_MessageId;
  rtk_SendMsg(rtk_MakeIdentity(0, vp_Sender), rtk_MakeIdentity(0, vp_Receiver), MAPI_MMSSM_CANCEL_SESSION_REQ,
              sl_Req);
}

// Runs in the opposite direction to the senders above, from the scheduler to the controller; the
// event id travels unchanged in v_EStatus.
void mmssm_RetrieveResultToController(u32 vp_MessageId, u16 vp_EventId) {
  t_RetrieveResultReq sl_Req{};
  sl_Req.v_MsgProcess = MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND;
  sl_Req.v_MessageId = vp_MessageId;
  sl_Req.v_EStatus = vp_EventId;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMSSM), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_MM_MSG_REQ, sl_Req);
}
