// SMS family: IPC codes 3001-3081, their local operations, link lengths
// and field maps. The records cross as they stand; those that carry a
// message have the flag block after the local body.
#include <cstddef>

#include "sms.h"
#include "spvmsgi.h"
#include "tipc2fam.h"

namespace {

// Describes the SMS codes for tipc5sms.cpp. Each body is a single run rather than a list of
// fields, so a map needs just a local size and a link size. a_tipc_SmsRows ties code, operation,
// sizes and destination together, and a_tipc_SmsFlags adds, for the codes that carry a message
// octet, where the octet and its flag block lie. A code with flags needs an entry in both tables.
#define RUN(NAME, LOCAL, IPC) const t_tipc_Field NAME[] = {TIPC_BODY_RUN(LOCAL, IPC)}

// Records the supervisor does not define in a header: carried as they stand.
enum : u16 { k_Raw16 = 16, k_Raw20 = 20, k_Raw28 = 28, k_Raw64 = 64, k_Raw178 = 178 };
// Shared by all the 16-byte records without a struct, from the delete request to the
// save-parameter confirmation; a size change here reaches each of them.
RUN(k_Raw, k_Raw16, k_Raw16);
// Must stay longer than 13 bytes, because StartReplay takes the record count from byte 13.
RUN(k_ListInd, k_Raw20, k_Raw20);
RUN(k_ListReq, k_Raw28, k_Raw28);
RUN(k_StatusRead, k_Raw64, k_Raw64);
RUN(k_Services, k_Raw178, k_Raw178);

// The link size is larger than the struct where a message is carried: the flag block starts at
// sizeof the struct, so 288 has to hold both.
RUN(k_SendReq, sizeof(t_spm_AppiSendMsgReq), 288);
RUN(k_SendCnf, sizeof(t_spm_AppiSendMsgCnf), 288);
RUN(k_SendErr, sizeof(t_spm_AppiSendMsgErr), 532);
RUN(k_ReceiveInd, sizeof(t_spm_AppiReceiveMsgInd), 332);
RUN(k_WaitingInd, sizeof(t_spm_AppiWaitingInd), 20);
RUN(k_ReadReq, sizeof(t_spm_AppiReadMsgReq), 20);
RUN(k_ReadCnf, sizeof(t_spm_AppiReadMsgCnf), 288);
RUN(k_ListErr, sizeof(t_spm_AppiListErr), 20);
RUN(k_PosErr, sizeof(t_spm_AppiPosInSimErr), 16);
RUN(k_SaveReq, sizeof(t_spm_AppiSaveMsgReq), 288);
// The read confirmation and the save request use the same struct, hence one map for 3035 and 3039.
RUN(k_Param, sizeof(t_spm_AppiSaveParamReqReadParamCnf), 158);
RUN(k_ParamErr, sizeof(t_spm_AppiReadSaveParamErr), 16);
// The PDU records have no entry in a_tipc_SmsFlags, so their octet crosses inside the body without
// a flag block.
RUN(k_PduReq, sizeof(t_spm_AppiSendMsgPduReq), 192);
RUN(k_PduCnf, sizeof(t_spm_AppiSendMsgPduCnf), 192);
RUN(k_PduErr, sizeof(t_spm_AppiSendMsgPduErr), 436);
RUN(k_PduInd, sizeof(t_spm_AppiReceiveMsgPduInd), 192);
RUN(k_Blocklist, TIPC_SMS_BLOCKLIST_LOCAL, TIPC_SMS_BLOCKLIST_LOCAL);

// SIZE is passed as a number, not a type, because the raw records have no struct to measure.
#define ROW(CODE, OP, LINK, SIZE, TO, FIELDS) \
  {CODE, OP, LINK, SIZE, TO, TIPC_ID_NONE, 0, FIELDS, static_cast<u8>(sizeof(FIELDS) / sizeof(t_tipc_Field))}
#define SPM TIPC_TO_SPM
#define REQ TIPC_TO_REQUESTER
#define MMI TIPC_TO_MMI

}  // namespace

// Requests go to SPM, confirmations and errors to the requester, and indications to MMI, except
// 3057, which goes to TIPC_TO_ATPCTM, and 3081, which Tipc5_02 handles itself. No row is
// TIPC_TO_NONE, so each code listed is accepted from the link. The link length is four more than
// the link size of the map, as in 288 and 292 or 16 and 20; change the two together. Code 3080 is
// absent because SendRecordUpdate builds it without a row.
const t_tipc_FamilyRow a_tipc_SmsRows[] = {
    ROW(3001, APPI_SMS_SEND_MSG_REQ, 292, sizeof(t_spm_AppiSendMsgReq), SPM, k_SendReq),
    ROW(3002, APPI_SMS_SEND_MSG_CNF, 292, sizeof(t_spm_AppiSendMsgCnf), REQ, k_SendCnf),
    ROW(3003, APPI_SMS_SEND_MSG_ERR, 536, sizeof(t_spm_AppiSendMsgErr), REQ, k_SendErr),
    ROW(3007, APPI_SMS_RECEIVE_MSG_IND, 336, sizeof(t_spm_AppiReceiveMsgInd), MMI, k_ReceiveInd),
    ROW(3010, APPI_SMS_WAITING_IND, 24, sizeof(t_spm_AppiWaitingInd), MMI, k_WaitingInd),
    ROW(3015, APPI_SMS_SERVICES_IND, 182, k_Raw178, MMI, k_Services),
    ROW(3016, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ, 68, k_Raw64, SPM, k_StatusRead),
    ROW(3017, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, 68, k_Raw64, REQ, k_StatusRead),
    ROW(3018, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_ERR, 20, k_Raw16, REQ, k_Raw),
    ROW(3019, APPI_SMS_READ_MSG_REQ, 24, sizeof(t_spm_AppiReadMsgReq), SPM, k_ReadReq),
    ROW(3020, APPI_SMS_READ_MSG_CNF, 292, sizeof(t_spm_AppiReadMsgCnf), REQ, k_ReadCnf),
    ROW(3021, APPI_SMS_READ_MSG_ERR, 24, sizeof(t_spm_AppiListErr), REQ, k_ListErr),
    ROW(3024, APPI_SMS_DELETE_MSG_REQ, 20, k_Raw16, SPM, k_Raw),
    ROW(3025, APPI_SMS_DELETE_MSG_CNF, 20, k_Raw16, REQ, k_Raw),
    ROW(3026, APPI_SMS_DELETE_MSG_ERR, 20, sizeof(t_spm_AppiPosInSimErr), REQ, k_PosErr),
    ROW(3027, APPI_SMS_SAVE_MSG_REQ, 292, sizeof(t_spm_AppiSaveMsgReq), SPM, k_SaveReq),
    ROW(3028, APPI_SMS_SAVE_MSG_CNF, 20, k_Raw16, REQ, k_Raw),
    ROW(3029, APPI_SMS_SAVE_MSG_ERR, 20, sizeof(t_spm_AppiPosInSimErr), REQ, k_PosErr),
    ROW(3030, APPI_SMS_STATUS_MSG_LIST_REQ, 32, k_Raw28, SPM, k_ListReq),
    ROW(3031, APPI_SMS_STATUS_MSG_LIST_CNF, 20, k_Raw16, REQ, k_Raw),
    ROW(3032, APPI_SMS_STATUS_MSG_LIST_ERR, 20, k_Raw16, REQ, k_Raw),
    ROW(3033, APPI_SMS_STATUS_MSG_LIST_IND, 24, k_Raw20, MMI, k_ListInd),
    ROW(3034, APPI_SMS_READ_PARAM_REQ, 20, k_Raw16, SPM, k_Raw),
    ROW(3035, APPI_SMS_READ_PARAM_CNF, 162, sizeof(t_spm_AppiSaveParamReqReadParamCnf), REQ, k_Param),
    ROW(3036, APPI_SMS_READ_PARAM_ERR, 20, sizeof(t_spm_AppiReadSaveParamErr), REQ, k_ParamErr),
    ROW(3039, APPI_SMS_SAVE_PARAM_REQ, 162, sizeof(t_spm_AppiSaveParamReqReadParamCnf), SPM, k_Param),
    ROW(3040, APPI_SMS_SAVE_PARAM_CNF, 20, k_Raw16, REQ, k_Raw),
    ROW(3041, APPI_SMS_SAVE_PARAM_ERR, 20, sizeof(t_spm_AppiReadSaveParamErr), REQ, k_ParamErr),
    ROW(3054, APPI_SMS_SEND_MSG_PDU_REQ, 196, sizeof(t_spm_AppiSendMsgPduReq), SPM, k_PduReq),
    ROW(3055, APPI_SMS_SEND_MSG_PDU_CNF, 196, sizeof(t_spm_AppiSendMsgPduCnf), REQ, k_PduCnf),
    ROW(3056, APPI_SMS_SEND_MSG_PDU_ERR, 440, sizeof(t_spm_AppiSendMsgPduErr), REQ, k_PduErr),
    ROW(3057, APPI_SMS_RECEIVE_MSG_PDU_IND, 196, sizeof(t_spm_AppiReceiveMsgPduInd), TIPC_TO_ATPCTM, k_PduInd),
    ROW(3081, TIPC_SMS_BLOCKLIST_UPDATE_IND, 84, TIPC_SMS_BLOCKLIST_LOCAL, TIPC_TO_SELF, k_Blocklist),
};
// Taken from the array, so a new row is searched without another edit.
const u16 v_tipc_NbSmsRows = sizeof(a_tipc_SmsRows) / sizeof(a_tipc_SmsRows[0]);

// Records that carry a message: where its first octet is and how its kind
// is told.
const t_tipc_SmsFlags a_tipc_SmsFlags[] = {
    {3001, offsetof(t_spm_AppiSendMsgReq, u_MsgTPDU), sizeof(t_spm_AppiSendMsgReq), TIPC_SMS_TO_SEND, 0},
    {3002, offsetof(t_spm_AppiSendMsgCnf, u_MsgTPDU), sizeof(t_spm_AppiSendMsgCnf), TIPC_SMS_TO_SEND, 0},
    {3003, offsetof(t_spm_AppiSendMsgErr, u_MsgTPDU), sizeof(t_spm_AppiSendMsgErr), TIPC_SMS_TO_SEND, 0},
    {3007, offsetof(t_spm_AppiReceiveMsgInd, u_MsgTPDU), sizeof(t_spm_AppiReceiveMsgInd), TIPC_SMS_RECEIVED, 0},
    {3020, offsetof(t_spm_AppiReadMsgCnf, u_MsgTPDU), sizeof(t_spm_AppiReadMsgCnf), TIPC_SMS_BY_STATUS,
     offsetof(t_spm_AppiReadMsgCnf, v_MessageStatus)},
    {3027, offsetof(t_spm_AppiSaveMsgReq, u_MsgTPDU), sizeof(t_spm_AppiSaveMsgReq), TIPC_SMS_BY_STATUS,
     offsetof(t_spm_AppiSaveMsgReq, v_MessageStatus)},
};
// Counts the flag entries. Four of them have a fixed kind and a status offset of 0 that is not
// read; 3020 and 3027 can hold either direction, so their kind comes from v_MessageStatus.
const u8 v_tipc_NbSmsFlags = sizeof(a_tipc_SmsFlags) / sizeof(a_tipc_SmsFlags[0]);
