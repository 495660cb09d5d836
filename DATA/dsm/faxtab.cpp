// The fax adaptor's constant tables, its states and its start.
#include "fax0int.h"

// Holds the fax adaptor's state machine as tables of rows that pair an operation with a handler,
// together with a few constant tables. A row either names no next state or takes it from the
// handler's return value, and a table may pass the search on to another table. The seven open
// states all end in s_fax_Common, which picks up the requests they share and whatever no row
// matched, while s_fax_Close stands alone. fax0_01Init creates the process instance; opening comes
// later, as FAX_OPEN_REQ.
const u8 a_fax_DleEtx[2] = {DLE, ETX};
const u8 a_fax_SyncWord[8] = {0x7C, 0xEC, 0x0A, 0x69, 0x83, 0x13, 0xF5, 0x96};
// Each length is half the one before it, and the index must stay within 0 to 2.
const u8 a_fax_TxBufferLength[3] = {24, 12, 6};
// Entry n has bit n alone set, so a_fax_Mask[3] is 0x0008; the index must stay within 0 to 15.
const u16 a_fax_Mask[16] = {1u << 0, 1u << 1, 1u << 2,  1u << 3,  1u << 4,  1u << 5,  1u << 6,  1u << 7,
                            1u << 8, 1u << 9, 1u << 10, 1u << 11, 1u << 12, 1u << 13, 1u << 14, 1u << 15};
// Each index with its bit order reversed.
const u8 FAX_REVERSE[256] = {
    0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0, 0x10, 0x90, 0x50, 0xD0, 0x30, 0xB0, 0x70, 0xF0, 0x08, 0x88,
    0x48, 0xC8, 0x28, 0xA8, 0x68, 0xE8, 0x18, 0x98, 0x58, 0xD8, 0x38, 0xB8, 0x78, 0xF8, 0x04, 0x84, 0x44, 0xC4,
    0x24, 0xA4, 0x64, 0xE4, 0x14, 0x94, 0x54, 0xD4, 0x34, 0xB4, 0x74, 0xF4, 0x0C, 0x8C, 0x4C, 0xCC, 0x2C, 0xAC,
    0x6C, 0xEC, 0x1C, 0x9C, 0x5C, 0xDC, 0x3C, 0xBC, 0x7C, 0xFC, 0x02, 0x82, 0x42, 0xC2, 0x22, 0xA2, 0x62, 0xE2,
    0x12, 0x92, 0x52, 0xD2, 0x32, 0xB2, 0x72, 0xF2, 0x0A, 0x8A, 0x4A, 0xCA, 0x2A, 0xAA, 0x6A, 0xEA, 0x1A, 0x9A,
    0x5A, 0xDA, 0x3A, 0xBA, 0x7A, 0xFA, 0x06, 0x86, 0x46, 0xC6, 0x26, 0xA6, 0x66, 0xE6, 0x16, 0x96, 0x56, 0xD6,
    0x36, 0xB6, 0x76, 0xF6, 0x0E, 0x8E, 0x4E, 0xCE, 0x2E, 0xAE, 0x6E, 0xEE, 0x1E, 0x9E, 0x5E, 0xDE, 0x3E, 0xBE,
    0x7E, 0xFE, 0x01, 0x81, 0x41, 0xC1, 0x21, 0xA1, 0x61, 0xE1, 0x11, 0x91, 0x51, 0xD1, 0x31, 0xB1, 0x71, 0xF1,
    0x09, 0x89, 0x49, 0xC9, 0x29, 0xA9, 0x69, 0xE9, 0x19, 0x99, 0x59, 0xD9, 0x39, 0xB9, 0x79, 0xF9, 0x05, 0x85,
    0x45, 0xC5, 0x25, 0xA5, 0x65, 0xE5, 0x15, 0x95, 0x55, 0xD5, 0x35, 0xB5, 0x75, 0xF5, 0x0D, 0x8D, 0x4D, 0xCD,
    0x2D, 0xAD, 0x6D, 0xED, 0x1D, 0x9D, 0x5D, 0xDD, 0x3D, 0xBD, 0x7D, 0xFD, 0x03, 0x83, 0x43, 0xC3, 0x23, 0xA3,
    0x63, 0xE3, 0x13, 0x93, 0x53, 0xD3, 0x33, 0xB3, 0x73, 0xF3, 0x0B, 0x8B, 0x4B, 0xCB, 0x2B, 0xAB, 0x6B, 0xEB,
    0x1B, 0x9B, 0x5B, 0xDB, 0x3B, 0xBB, 0x7B, 0xFB, 0x07, 0x87, 0x47, 0xC7, 0x27, 0xA7, 0x67, 0xE7, 0x17, 0x97,
    0x57, 0xD7, 0x37, 0xB7, 0x77, 0xF7, 0x0F, 0x8F, 0x4F, 0xCF, 0x2F, 0xAF, 0x6F, 0xEF, 0x1F, 0x9F, 0x5F, 0xDF,
    0x3F, 0xBF, 0x7F, 0xFF
};

// The tables below store these addresses, so every handler keeps the one signature. Returning a
// pointer to a state table is what lets a handler choose the next state in a GO row.
const t_OperationDescriptor* fax12_01OpenReq(t_RtkObject*);
const t_OperationDescriptor* fax12_02CloseReq(t_RtkObject*);
const t_OperationDescriptor* fax0_FrsFts(t_RtkObject*);
const t_OperationDescriptor* fax0_Unexpected(t_RtkObject*);
const t_OperationDescriptor* fax0_Ignore(t_RtkObject*);
const t_OperationDescriptor* fax0_Error(t_RtkObject*);
const t_OperationDescriptor* fax1_Process(t_RtkObject*);
const t_OperationDescriptor* fax5_01StoreFrame(t_RtkObject*);
const t_OperationDescriptor* fax5_02Frh(t_RtkObject*);
const t_OperationDescriptor* fax5_03Fth(t_RtkObject*);
const t_OperationDescriptor* fax8_01FtmReq(t_RtkObject*);
const t_OperationDescriptor* fax6_01GiveNow(t_RtkObject*);
const t_OperationDescriptor* fax6_02Frh(t_RtkObject*);
const t_OperationDescriptor* fax6_03Fth(t_RtkObject*);
const t_OperationDescriptor* fax4_01T30(t_RtkObject*);
const t_OperationDescriptor* fax7_02Frh(t_RtkObject*);
const t_OperationDescriptor* fax7_03FthTimer(t_RtkObject*);
const t_OperationDescriptor* fax7_04MtcConnect(t_RtkObject*);
const t_OperationDescriptor* fax5_10DataStart(t_RtkObject*);
const t_OperationDescriptor* fax5_11DataEnd(t_RtkObject*);
const t_OperationDescriptor* fax5_12Frm(t_RtkObject*);
const t_OperationDescriptor* fax5_13Process(t_RtkObject*);
const t_OperationDescriptor* fax5_14Frh(t_RtkObject*);
const t_OperationDescriptor* fax5_15Fth(t_RtkObject*);
const t_OperationDescriptor* fax6_10Ftm(t_RtkObject*);
const t_OperationDescriptor* fax6_11Process(t_RtkObject*);
const t_OperationDescriptor* fax6_12TcfEnd(t_RtkObject*);
const t_OperationDescriptor* fax6_13FtmTimer(t_RtkObject*);
const t_OperationDescriptor* fax6_14FrhFth(t_RtkObject*);
const t_OperationDescriptor* fax7_10MsgRecReq(t_RtkObject*);
const t_OperationDescriptor* fax7_11Frm(t_RtkObject*);
const t_OperationDescriptor* fax7_12RndTrip(t_RtkObject*);
const t_OperationDescriptor* fax7_13DataStart(t_RtkObject*);
const t_OperationDescriptor* fax7_14DataEnd(t_RtkObject*);
const t_OperationDescriptor* fax7_15FrhFth(t_RtkObject*);
const t_OperationDescriptor* fax8_10SendData(t_RtkObject*);
const t_OperationDescriptor* fax8_11UpDataEnd(t_RtkObject*);
const t_OperationDescriptor* fax8_12Timeout(t_RtkObject*);
const t_OperationDescriptor* fax8_13FrhFth(t_RtkObject*);

// The second field is null, so the row names no next state.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// The next state is the table the handler returns, so one operation can lead to different states.
#define GO(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
// Carries no handler, only the table where the search goes on. It has to be the last row, as rows
// after it would not be reached.
#define MORE(table) {{nullptr}, table, RTK_OP_CONTINUE}

// A close request while closed has its own row to fax0_Ignore. Operations without a row reach the
// default one, whose null handler means nothing runs.
const t_OperationDescriptor s_fax_Close[] = {
    GO(FAX_OPEN_REQ, fax12_01OpenReq),
    ROW(FAX_CLOSE_REQ, fax0_Ignore),
    ROW(RTK_OP_DEFAULT, nullptr),
};
// Its default row ends the search for the open states: FAX_FRS_REQ in s_fax_Idle matches no row
// there, continues here and runs fax0_FrsFts, while an unlisted operation ends at fax0_Unexpected.
// The close row makes closing possible from each of them.
const t_OperationDescriptor s_fax_Common[] = {
    ROW(FAX_FRS_REQ, fax0_FrsFts),
    ROW(FAX_FTS_REQ, fax0_FrsFts),
    GO(FAX_CLOSE_REQ, fax12_02CloseReq),
    ROW(RTK_OP_DEFAULT, fax0_Unexpected),
};
// fax7_10MsgRecReq sits in a GO row here but in a plain row in s_fax_MsgTra, so its return value
// chooses the state when it is called from this table.
const t_OperationDescriptor s_fax_Idle[] = {
    ROW(FAX_DN_STATUS_REQ, fax5_01StoreFrame),
    GO(FAX_FRH_REQ, fax5_02Frh),
    GO(FAX_FTH_REQ, fax5_03Fth),
    GO(FAX_MSG_REC_REQ, fax7_10MsgRecReq),
    GO(FAX_FRM_REQ, fax7_11Frm),
    GO(FAX_FTM_REQ, fax8_01FtmReq),
    ROW(FAX_T30_DATA_REQ, fax0_Error),
    ROW(FAX_PROCESS_REQ, fax1_Process),
    MORE(s_fax_Common),
};
// A status request is a GO row here, unlike in s_fax_Idle, so it can end the state.
const t_OperationDescriptor s_fax_BcsTra[] = {
    GO(FAX_DN_STATUS_REQ, fax6_01GiveNow),
    GO(FAX_FRH_REQ, fax6_02Frh),
    GO(FAX_FTH_REQ, fax6_03Fth),
    ROW(FAX_FRM_REQ, fax0_Error),
    ROW(FAX_FTM_REQ, fax0_Error),
    ROW(FAX_T30_DATA_REQ, fax0_Error),
    ROW(FAX_PROCESS_REQ, fax1_Process),
    MORE(s_fax_Common),
};
// The only state that handles FAX_T30_DATA_REQ; the six other open states send it to fax0_Error.
// FAX_FTH_TIMER has a row only here too, so an expiry that arrives in another open state ends at
// fax0_Unexpected.
const t_OperationDescriptor s_fax_BcsRec[] = {
    GO(FAX_T30_DATA_REQ, fax4_01T30),
    GO(FAX_FRH_REQ, fax7_02Frh),
    GO(FAX_FTH_REQ, fax5_03Fth),
    GO(FAX_FTH_TIMER, fax7_03FthTimer),
    ROW(FAX_MTC_CONNECT_TIMER, fax7_04MtcConnect),
    ROW(FAX_FRM_REQ, fax0_Error),
    ROW(FAX_FTM_REQ, fax0_Error),
    ROW(FAX_PROCESS_REQ, fax1_Process),
    ROW(FAX_DN_STATUS_REQ, fax0_Ignore),
    ROW(FAX_UP_TCF_END, fax0_Ignore),
    MORE(s_fax_Common),
};
// FAX_DN_DATA_START keeps the state and FAX_DN_DATA_END may change it. Processing requests go to
// this state's own handler instead of fax1_Process.
const t_OperationDescriptor s_fax_TcfTra[] = {
    ROW(FAX_DN_DATA_START, fax5_10DataStart),
    GO(FAX_DN_DATA_END, fax5_11DataEnd),
    GO(FAX_FRM_REQ, fax5_12Frm),
    ROW(FAX_PROCESS_REQ, fax5_13Process),
    GO(FAX_FRH_REQ, fax5_14Frh),
    GO(FAX_FTH_REQ, fax5_15Fth),
    ROW(FAX_FTM_REQ, fax0_Error),
    ROW(FAX_T30_DATA_REQ, fax0_Error),
    ROW(FAX_DN_STATUS_REQ, fax0_Ignore),
    MORE(s_fax_Common),
};
// Besides s_fax_Idle this is the one state that does not send FAX_FTM_REQ to fax0_Error, and the
// plain row keeps the state.
const t_OperationDescriptor s_fax_TcfRec[] = {
    ROW(FAX_FTM_REQ, fax6_10Ftm),
    GO(FAX_PROCESS_REQ, fax6_11Process),
    GO(FAX_UP_TCF_END, fax6_12TcfEnd),
    GO(FAX_FTM_TIMER, fax6_13FtmTimer),
    GO(FAX_FRH_REQ, fax6_14FrhFth),
    GO(FAX_FTH_REQ, fax6_14FrhFth),
    ROW(FAX_FRM_REQ, fax0_Error),
    ROW(FAX_T30_DATA_REQ, fax0_Error),
    ROW(FAX_DN_STATUS_REQ, fax0_Ignore),
    MORE(s_fax_Common),
};
const t_OperationDescriptor s_fax_MsgTra[] = {
    ROW(FAX_MSG_REC_REQ, fax7_10MsgRecReq),
    GO(FAX_FRM_REQ, fax7_11Frm),
    ROW(FAX_RND_TRIP_TIMER, fax7_12RndTrip),
    ROW(FAX_DN_DATA_START, fax7_13DataStart),
    GO(FAX_DN_DATA_END, fax7_14DataEnd),
    GO(FAX_FRH_REQ, fax7_15FrhFth),
    GO(FAX_FTH_REQ, fax7_15FrhFth),
    ROW(FAX_FTM_REQ, fax0_Error),
    ROW(FAX_T30_DATA_REQ, fax0_Error),
    ROW(FAX_PROCESS_REQ, fax1_Process),
    ROW(FAX_DN_STATUS_REQ, fax0_Ignore),
    MORE(s_fax_Common),
};
// Both timers share fax8_12Timeout, so either expiry can end the state in the same way.
const t_OperationDescriptor s_fax_MsgRec[] = {
    ROW(FAX_SEND_DATA_REQ, fax8_10SendData),
    GO(FAX_UP_DATA_END, fax8_11UpDataEnd),
    GO(FAX_FTM_TIMER, fax8_12Timeout),
    GO(FAX_MSG_TRA_TIMER, fax8_12Timeout),
    GO(FAX_FRH_REQ, fax8_13FrhFth),
    GO(FAX_FTH_REQ, fax8_13FrhFth),
    ROW(FAX_FRM_REQ, fax0_Error),
    ROW(FAX_FTM_REQ, fax0_Error),
    ROW(FAX_T30_DATA_REQ, fax0_Error),
    ROW(FAX_PROCESS_REQ, fax0_Ignore),
    ROW(FAX_DN_STATUS_REQ, fax0_Ignore),
    MORE(s_fax_Common),
};

// The instance number written to vl_Instance is not kept.
void fax0_01Init() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_FAX, &vl_Instance);
}
