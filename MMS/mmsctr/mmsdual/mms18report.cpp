// Reporters of end results to the master: each tells the master, then
// deletes the message (the master keeps the only copy).
#include "mms.h"
#include "mmsdual.h"

namespace {
// The controller answers through these records: a few deletions may run.
constexpr u8 k_Deletes = 4;
t_MMIEventStruct a_DeleteEvents[k_Deletes];
u8 v_NextDelete;
}  // namespace

void mms18_105DeleteMessage(u32 vp_MessageId) {
  t_MMIEventStruct& e = a_DeleteEvents[v_NextDelete];
  v_NextDelete = static_cast<u8>((v_NextDelete + 1) % k_Deletes);
  e = {};
  e.v_MessageId = vp_MessageId;
  mms2_24MapiMmsctrMMDeleteMessageReq(&e);
}

void mms18_106Report(u8 vp_Process, u16 vp_Status, u32 vp_MessageId) {
  mms18_101SendMmIpcMsgMmi2Tipc(vp_Process, vp_Status, 0, nullptr);
  mms18_63StopSessionManager(vp_MessageId);
  mms18_105DeleteMessage(vp_MessageId);
}

void mms18_63StopSessionManager(u32) {}

void mms18_39S2M_RetrieveCnf() { mms18_106Report(MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CNF, 0, gv_ExportMsgID); }
void mms18_40S2M_RetrieveErr(u16 vp_Status) {
  mms18_106Report(MMS_MM_MSG_PROCESS_S2M_RETRIEVE_ERR, vp_Status, gv_ExportMsgID);
}
void mms18_45S2M_SendCnf() { mms18_106Report(MMS_MM_MSG_PROCESS_S2M_SEND_CNF, 0, gv_ImportMsgID); }
void mms18_46S2M_SendErr(u16 vp_Status) { mms18_106Report(MMS_MM_MSG_PROCESS_S2M_SEND_ERR, vp_Status, gv_ImportMsgID); }
void mms18_51S2M_RetrieveCancelCnf() { mms18_106Report(MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CANCEL_CNF, 0, gv_ImportMsgID); }
void mms18_52S2M_RetrieveCancelErr(u16 vp_Status) {
  mms18_106Report(MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CANCEL_ERR, vp_Status, gv_ImportMsgID);
}
void mms18_57S2M_SendCancelCnf() { mms18_106Report(MMS_MM_MSG_PROCESS_S2M_SEND_CANCEL_CNF, 0, gv_ImportMsgID); }
void mms18_58S2M_SendCancelErr(u16 vp_Status) {
  mms18_106Report(MMS_MM_MSG_PROCESS_S2M_SEND_CANCEL_ERR, vp_Status, gv_ImportMsgID);
}
