// Inside the layer-1 task, packet modes: the cell sequencers that the GPRS
// control sequencer calls (neighbours, extended measurement, high-priority
// and serving BCCH, power campaign), their order planners, senders and
// confirmation handlers, and the GPRS order scheduler.
#pragma once

#include "l1a10gprs.h"

// ---- Cell sequencers ---------------------------------------------------------------
// Without a report: post the order planned before. With one: evaluate it
// and plan the next order. The result for the FIFO is left in the order.

void l1a11_0NCellSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a11_1EMSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a11_2HighBCCHSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a11_3ServSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a12_0PwrCampSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);

// Codes of the action functions.
enum : u8 {
  L1A_ACTR_GOING = 0, L1A_ACTR_DONE = 1, L1A_ACTR_SECOND = 2, L1A_ACTR_FAILED = 3, L1A_ACTR_REPLANNED = 4,
  L1A_ACTR_NOTHING = 5,
};
typedef u8 (*t_l1a_ActFct)(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
typedef void (*t_l1a_CellFct)(t_l1a_CtxCell* pp_Cell);
typedef u8 (*t_l1a_CnfFct)(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);

u8 l1a11_4ActSync51(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_5ActSync52(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_6ActBcch(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_7ActBsic(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_8ActHighPrioBcch(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_30NoActivity(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);

// Mode tables: task mode (PI, PF, PT) by MultiframeConfig (51, 52);
// null where the mode never calls them.
extern const t_l1a_ActFct a_l1a_SeqSynchro[3][2];
extern const t_l1a_ActFct a_l1a_SeqBsic[3][2];
extern const t_l1a_ActFct a_l1a_SeqBcch[3][2];
extern const t_l1a_CellFct a_l1a_CreateBcchOrder[3][2];
extern const t_l1a_CellFct a_l1a_SendBcchOrder[3][2];
extern const t_l1a_CnfFct a_l1a_HandleBcchCnf[3][2];

void l1a11_19CreateFchOrder51(t_l1a_CtxCell* pp_Cell);
void l1a11_20CreateFchOrder52(t_l1a_CtxCell* pp_Cell);
void l1a11_21CreateNextFchOrder52(t_l1a_CtxCell* pp_Cell);
void l1a11_23CreateSchOrder(t_exec_time sp_Reference, t_l1a_CtxCell* pp_Cell);
void l1a11_24CreateBsicOrder(t_l1a_CtxCell* pp_Cell, u8 vp_AfterFailure);
void l1a11_17CreateAgcOrder(t_l1a_CtxCell* pp_Cell);
void l1a11_26CreateBcchOrder51(t_l1a_CtxCell* pp_Cell);
void l1a11_28CreateBcchOrder52(t_l1a_CtxCell* pp_Cell);

void l1a11_22SendFchOrder(t_l1a_CtxCell* pp_Cell, u16 vp_Repetitions);
void l1a11_25SendSchOrder(t_l1a_CtxCell* pp_Cell, u16 vp_Repetitions);
void l1a11_18SendAgcOrder(t_l1a_CtxCell* pp_Cell);
void l1a11_27SendBcchOrder51(t_l1a_CtxCell* pp_Cell);
void l1a11_29SendBcchOrder52(t_l1a_CtxCell* pp_Cell);

u8 l1a11_11FchCnf51(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_12FchCnf52(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_10AgcCnf(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_13SchCnf(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_16BsicCnf(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_14BcchCnf51(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a11_15BcchCnf52(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
// PH_CCCH_IND of a BCCH block read on the 52-multiframe.
void l1a11_31SendCcchInd52(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell, u8 vp_Bfi);

// ---- Packet power campaign -------------------------------------------------------------

u8 l1a12_1ActPower(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a12_4CreatePowerOrder51(t_l1a_CtxCell* pp_Cell, u8 vp_Action);
void l1a12_5CreatePowerOrder52(t_l1a_CtxCell* pp_Cell, u8 vp_Action);
void l1a12_6SendPowerOrder51(t_l1a_CtxCell* pp_Cell);
void l1a12_7SendPowerOrder52(t_l1a_CtxCell* pp_Cell);
u8 l1a12_2PowerCnf51(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
u8 l1a12_3PowerCnf52(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
// Fills the order's entries for step vp_Step; returns how many.
u8 l1a12_8FillAgcArfcn(t_agc_arfcn* pp_Dst, u8 vp_Step);
// By MultiframeConfig (51, 52).
typedef void (*t_l1a_CreatePowerFct)(t_l1a_CtxCell* pp_Cell, u8 vp_Action);
extern const t_l1a_CreatePowerFct a_l1a_CreatePowerOrder[2];
extern const t_l1a_CellFct a_l1a_SendPowerOrder[2];
extern const t_l1a_CnfFct a_l1a_HandlePowerCnf[2];

// ---- GPRS order scheduler --------------------------------------------------------------
// Execution time of a neighbour order or power chunk of action vp_Action;
// ref is the reference the action counts from.

void l1a13_0Schedule(t_exec_time* pp_Out, u8 vp_Action, t_l1a_CtxCell* pp_Cell, t_exec_time sp_Ref);
void l1a13_1SchedIdle_51(t_exec_time* pp_Out, u8 vp_Action, t_l1a_CtxNear* pp_Near, t_exec_time sp_Ref);
void l1a13_2SchedIdle_52(t_exec_time* pp_Out, u8 vp_Action, t_l1a_CtxNear* pp_Near, t_exec_time sp_Ref);
void l1a13_3SchedTrans(t_exec_time* pp_Out, u8 vp_Action, t_l1a_CtxNear* pp_Near, t_exec_time sp_Ref);
