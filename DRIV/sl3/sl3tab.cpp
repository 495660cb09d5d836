// The serial link layer's queue parameters and state table.
#include "sl3.h"

// A row's position is its queue number, so rows must keep their order: object 6 (SL3_TYPE_TAT) is
// looked up as queue 3, the first of two rows alike but for the last column. The third and fourth
// columns are the overflow start and end counts: the trace row starts at 10 waiting frames and
// ends at 0.
const t_Sl3QueueParam a_sl3_Sl3QueueParam[SL3_QUEUES] = {
    {0xFF, 0xAA, 5, 2, 0},    // polling frames of the link object
    {SL3_TYPE_LINK, 0, 20, 10, 1},
    {SL3_TYPE_TRACE, 4, 10, 0, 2},
    {SL3_TYPE_TAT, 6, 20, 10, 3},
    {SL3_TYPE_TAT, 6, 20, 10, 4},
};

const t_OperationDescriptor* sl301_00SemAll_Default(t_RtkObject*);
const t_OperationDescriptor* sl301_01SemAll_OpenReq(t_RtkObject*);
const t_OperationDescriptor* sl301_02SemAll_CloseReq(t_RtkObject*);
const t_OperationDescriptor* sl301_03SemAll_DataReq(t_RtkObject*);
const t_OperationDescriptor* sl301_04SemAll_DataInd(t_RtkObject*);
const t_OperationDescriptor* sl301_06SemAll_PollYbusTim(t_RtkObject*);
const t_OperationDescriptor* sl301_07SemEnableSleepAfterTim(t_RtkObject*);
const t_OperationDescriptor* sl301_11SemAll_UserEvt(t_RtkObject*);

// The cast lets constants from different enums fill the one operation field.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}

// Both the poll-window and the access timer lead to the same handler.
const t_OperationDescriptor s_sl3_IDLE[] = {
    ROW(MOBI_DRV_CONNECT_REQ, sl301_01SemAll_OpenReq),
    ROW(MOBI_DRV_DISCONNECT_REQ, sl301_02SemAll_CloseReq),
    ROW(MOBI_DRV_DATA_REQ, sl301_03SemAll_DataReq),
    ROW(SL3_DATA_IND, sl301_04SemAll_DataInd),
    ROW(SL3_TIMER_POLL, sl301_06SemAll_PollYbusTim),
    ROW(SL3_TIMER_POLL_WINDOW, sl301_07SemEnableSleepAfterTim),
    ROW(SL3_TIMER_ACCESS, sl301_07SemEnableSleepAfterTim),
    ROW(RTK_OP_USER_EVENT, sl301_11SemAll_UserEvt),
    ROW(RTK_OP_DEFAULT, sl301_00SemAll_Default),
};
