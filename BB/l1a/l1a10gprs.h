// Inside the layer-1 task: the GPRS control sequencer, which chooses after
// every message of the packet modes the cell that may use the neighbour
// FIFO and the pre-emptive FIFO next.
#pragma once

#include "l1a8pack.h"

// Packet activities of a cell's order.
enum : u8 {
  L1A_PACT_SYNC = 0, L1A_PACT_BCCH = 1, L1A_PACT_RECNF = 2, L1A_PACT_RECNF_BCCH = 3, L1A_PACT_EM = 4,
  L1A_PACT_HIGH_BCCH = 5, L1A_PACT_SERV_BCCH = 6, L1A_PACT_POWER = 7, L1A_PACT_NONE = 8,
};
// Results a cell sequencer leaves for the FIFO that served it.
enum : u8 {
  L1A_RES_NONE = 0, L1A_RES_KEEP = 1, L1A_RES_SYNC_FAILED = 2, L1A_RES_SYNC_DONE = 3, L1A_RES_HIGH_DONE = 4,
  L1A_RES_POWER_DONE = 5, L1A_RES_EM_FAILED = 6, L1A_RES_EM_DONE = 7,
};
enum : u8 { L1A_PRIO_GPRS_SLOTS = 10, L1A_PRIO_NCELL_LAST = 5, L1A_PRIO_PREEMPT_FIRST = 6, L1A_SYNC_REPLAN = 15 };
enum : u16 { L1A_PLAN_WINDOW = 501 };

// The current user of a FIFO (p_Cell null: free).
struct t_l1a_NCellQueueUser {
  t_l1a_CtxCell* p_Cell;
  u16 exec_time;
  u16 stop_time;
  u16 prio;
  u8 v_NbWaitMsg;  // further confirmations expected (pre-emptive FIFO)
};
extern t_l1a_NCellQueueUser s_l1a_NCellQueue, s_l1a_PreEmpQueue;

// Order rules: 1 = the activity may be planned.
extern const u8 ar_l1a_PackIdleOrder[9][2][3];  // activity, multiframe, paging column
extern const u8 ar_l1a_PackPagingAction[5];
extern const u8 ar_l1a_PackFullOrder[9][2];
extern const u8 ar_l1a_TransferOrder[9][2];
extern const u8 ar_l1a_ConvActGprsToGsm[9];
extern const u8 ar_l1a_ConvActGsmToGprs[19];

void l1a10_0GPRSCtrl(Msg_t* pp_Msg);
void l1a10_20InitGprsToGsmMode();
void l1a10_21InitGsmToGprsMode();
bool l1a10_1RREMsgHandle(Msg_t* pp_Msg);
u8 l1a10_2L1SMsgHandle(t_l1s_Msg* pp_Report);
void l1a10_3NCellQueueResult(t_l1a_CtxCell* pp_Cell);
void l1a10_4PreEmpQueueResult(t_l1a_CtxCell* pp_Cell);
void l1a10_5InitPrioArray();
void l1a10_6UpdPrioArray(t_l1a_CtxCell* pp_Cell);
t_l1a_CtxCell* l1a10_7EvalPreNCellQueuePrioArray();
t_l1a_CtxCell* l1a10_8EvalNCellQueuePrioArray();
u8 l1a10_9OrderAllowed(t_l1a_CtxCell* pp_Cell);
void l1a10_10CellInitialize(t_l1a_CtxCell* pp_Cell);
void l1a10_11EMCellInitialize(t_l1a_CtxCell* pp_Cell);
void l1a10_12SynchroNextCell();
t_l1a_CtxCell* l1a10_13EMNextSynchro();
t_l1a_CtxCell* l1a10_14CreatePowerCell();
void l1a10_15StopPlmnPowerReq(t_l1a_CtxCell* pp_Cell);
t_l1a_CtxCell* l1a10_16FindCellSeq(t_l1a_FctSeq pp_Fct);
void l1a10_17StopReadNearBcch();
void l1a10_18ReschedOutOfDateOrder(t_l1a_CtxCell* pp_Cell);
bool l1a10_19OrderConflictHandle(t_l1a_CtxCell* pp_Cell, const t_l1a_NCellQueueUser* pp_User);
void l1a10_22InitMainCellSeq();
