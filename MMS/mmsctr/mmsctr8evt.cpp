// Completion handlers stored into the MMI's event handles: the least of
// the engine callbacks, the event reply of each finished operation.
#include "mmsctr0int.h"

namespace {

struct t_mmsctr_Reply {
  t_MMIEventType v_Type;
  t_OperationType v_Answer;
};
constexpr t_mmsctr_Reply ka_MmiReplies[] = {
    {MMI_MM_CREATE_MSG, mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ)},
    {MMI_MM_EDIT_MSG, mmsctr_Cnf(MAPI_MMSCTR_MM_MODIFY_MESSAGE_PARAMS_REQ)},
    {MMI_MM_COMMIT_UPDATE_MSG, mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ)},
    {MMI_MM_DELETE_MSG, mmsctr_Cnf(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ)},
};
constexpr t_mmsctr_Reply ka_TmReplies[] = {
    {MMI_TM_GET_MSG, mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_REQ)},
    {MMI_TM_SEND_MSG, mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ)},
    {MMI_TM_FWD_MSG, mmsctr_Cnf(MAPI_MMSCTR_TM_FORWARD_MESSAGE_REQ)},
    {MMI_TM_PROCESS_ACK, mmsctr_Cnf(MAPI_MMSCTR_TM_PROCESS_ACK_FOR_MESSAGE_REQ)},
};

template <size_t N>
t_OperationType AnswerOf(const t_mmsctr_Reply (&ra_Table)[N], EVT_HANDLE pp_Handle) {
  if (pp_Handle == nullptr) return 0;
  // The handle is the first member of the MMI's record.
  const auto* pl_Event = reinterpret_cast<const t_MMIEventStruct*>(pp_Handle);
  for (const t_mmsctr_Reply& r : ra_Table)
    if (r.v_Type == pl_Event->v_MMIEventType) return r.v_Answer;
  return 0;
}

// The master exchange's imports answer with the store's confirmation.
constexpr t_mmsctr_Reply ka_ImportReplies[] = {
    {MMI_MM_IMPORT_NOTI, MMS_MM_MSG_PROCESS_SAVE_NOTI_CNF},
    {MMI_MM_IMPORT_HEADER, MMS_MM_MSG_PROCESS_SAVE_HEADER_CNF},
    {MMI_MM_IMPORT_BODY, MMS_MM_MSG_PROCESS_SAVE_BODY_CNF},
};
enum : u32 { MMSCTR_STATUS_BITS = 0x7FF };

}  // namespace

V3_ESTATUS mmsctr8_50MMIEventHandler(V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                                     EVT_HANDLE pp_Handle) {
  if (const t_OperationType vl_Import = AnswerOf(ka_ImportReplies, pp_Handle)) {
    const auto* pl_Event = reinterpret_cast<const t_MMIEventStruct*>(pp_Handle);
    const bool vl_Failed = vp_Id == V3_EBNX_OpError;
    mms18_104SendMmMsgCnfMms2Mmi(static_cast<t_MmsMMMsgProcess>(vl_Import),
                                 vl_Failed ? static_cast<V3_ESTATUS>(vp_Param & MMSCTR_STATUS_BITS) : V3_ENoError,
                                 vl_Failed ? pl_Event->v_MessageId : vp_Param);
    return V3_ENoError;
  }
  const t_OperationType vl_Answer = AnswerOf(ka_MmiReplies, pp_Handle);
  if (vl_Answer != 0) mmsctr_EventReply(vl_Answer, vp_Id, vp_Type, vp_Param, pp_Handle, V3_ENoError);
  return V3_ENoError;
}

V3_ESTATUS mmsctr8_63TM_EventHandler(V3_EVENT_ID vp_Id, V3_EVENT_TYPE vp_Type, MESSAGE_PARAM vp_Param,
                                     EVT_HANDLE pp_Handle) {
  const t_OperationType vl_Answer = AnswerOf(ka_TmReplies, pp_Handle);
  if (vl_Answer != 0)
    mmsctr_TmReply(vl_Answer, vp_Id, vp_Type, vp_Param, pp_Handle, V3_ENoError,
                   reinterpret_cast<const t_MMIEventStruct*>(pp_Handle)->v_MessageId);
  return V3_ENoError;
}
