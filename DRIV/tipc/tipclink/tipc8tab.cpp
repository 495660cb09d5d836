// Bulk-transfer family: IPC codes 7001-7009, their local operations, link
// lengths and field maps.
#include <cstddef>

#include "tipc2fam.h"

namespace {

#define RUN(NAME, LOCAL, IPC) const t_tipc_Field NAME[] = {TIPC_BODY_RUN(LOCAL, IPC)}

// Local size of 7001: its two body bytes follow a header counted at the IPC header's length.
constexpr u16 k_Report = TIPC_IPC_HEADER + 2;
RUN(k_ReportInd, k_Report, 16);
typedef struct st_StartReq {
  t_MsgHeader s_Header;
  u32 v_MsgId, v_DataSize, v_NumOfFrame;
} t_StartReq;
// Three words from IPC offset 12 end at 24, which with the four-byte link header gives link length
// 28.
const t_tipc_Field k_StartReq[] = {
    {12, offsetof(t_StartReq, v_MsgId), 4, 4, TIPC_F_U32},
    {16, offsetof(t_StartReq, v_DataSize), 4, 4, TIPC_F_U32},
    {20, offsetof(t_StartReq, v_NumOfFrame), 4, 4, TIPC_F_U32},
};
const t_tipc_Field k_MsgId[] = {{12, offsetof(t_tipc_BulkMsg, v_MsgId), 4, 4, TIPC_F_U32}};

#define ROW(CODE, OP, LINK, SIZE, TO, FIELDS) \
  {CODE, OP, LINK, SIZE, TO, TIPC_ID_NONE, 0, FIELDS, static_cast<u8>(sizeof(FIELDS) / sizeof(t_tipc_Field))}
// Takes the local size as an argument, because Post sends a whole t_tipc_BulkMsg even for codes
// whose body is not mapped to the link.
#define NOBODY(CODE, OP, LINK, SIZE, TO) {CODE, OP, LINK, SIZE, TO, TIPC_ID_NONE, 0, nullptr, 0}
#define SELF TIPC_TO_SELF
constexpr u16 k_Msg = sizeof(t_tipc_BulkMsg);

}  // namespace

// The rows also give NewByCode its link lengths: 7007 has no local operation and is filled by
// SendFrame. Tipc8_01 handles MOBI_TIPC_TRANSF_CNF before the table search, so row 7003 only
// supplies the length of that message.
const t_tipc_FamilyRow a_tipc_BulkRows[] = {
    ROW(7001, APPI_ACC_SLAVE_MMI_REPORT_IND, 20, k_Report, TIPC_TO_MMI, k_ReportInd),
    NOBODY(7002, MOBI_TIPC_TRANSF_REQ, 16, sizeof(t_MsgHeader), SELF),
    NOBODY(7003, MOBI_TIPC_TRANSF_CNF, 16, k_Msg, SELF),
    ROW(7004, MOBI_TIPC_TRANSF_START_REQ, 28, sizeof(t_StartReq), SELF, k_StartReq),
    ROW(7005, MOBI_TIPC_TRANSF_START_CNF, 20, k_Msg, SELF, k_MsgId),
    NOBODY(7006, MOBI_TIPC_TRANSF_START_ERR, 16, k_Msg, TIPC_TO_REQUESTER),
    NOBODY(7007, 0, TIPC_BULK_FRAME_LINK, sizeof(t_MsgHeader), SELF),
    NOBODY(7008, MOBI_TIPC_TRANSF_SEND_CNF, 16, k_Msg, SELF),
    NOBODY(7009, MOBI_TIPC_TRANSF_SEND_ERR, 20, k_Msg, SELF),
};
const u16 v_tipc_NbBulkRows = sizeof(a_tipc_BulkRows) / sizeof(a_tipc_BulkRows[0]);
