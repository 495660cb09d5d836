// Inside the layer-1 task, packet modes: the GPRS check and dispatch, the
// packet timers, the handlers of RR's and MAC's packet requests and of the
// synchronous part's packet reports, and their timing helpers.
#pragma once

#include "l1aint.h"

// ---- Check, dispatch, timers ---------------------------------------------------------

// Packet mode check: a blocking report for a listed message outside its
// modes; false then. Messages not listed pass.
bool l1a7_0CheckGPRSMsg(Msg_t* pp_Msg);
void l1a7_1Protocol(Msg_t* pp_Msg);
extern const t_l1a_CheckRow a_l1a_GprsCheckTable[];
extern const u32 v_l1a_GprsCheckRows;

// Cancel a waiting request (safe when none waits). The transfer's and the
// uplink block's tell MAC.
void l1a7_2StopPackIdle52Timer();
void l1a7_3StopPackTransferTimer();
void l1a7_4StopPackDlSingleBlockTimer();
void l1a7_5StopPackUlSingleBlockTimer();
void l1a8_34DeleteRepeatAllocCnf();
// Keeps pp_Msg in the context and starts its timer for vp_Ticks.
void l1a7_Wait(u8 vp_TimerId, Msg_t* pp_Msg, u8 vp_State, u32 vp_Ticks);
// Ends the replay or wait of a context.
void l1a7_Clear(u8 vp_TimerId);
// ceil((D - offset) / 2) ticks of two frames.
u32 l1a7_Ticks(u16 vp_Delay, u16 vp_Offset);
// Sends a primitive to MAC (process 2).
void l1a9_43SendMACMsg(Msg_t* pp_Msg, t_OperationType vp_Op);
// A packet confirmation (t_l1a_Ph_Cnf) to MAC.
void l1a_SendMacCnf(t_OperationType vp_Op);
// Mode change of a confirmation: old mode kept, wait cleared.
void l1a7_ChangeMode(u8 vp_Mode);

// ---- Requests and indications (idle, access, measurement) -----------------------------

void l1a8_1Idle51Req(Msg_t* pp_Msg);
void l1a8_2Idle52Req(Msg_t* pp_Msg);
void l1a8_50TreatIdle52Req(Msg_t* pp_Msg);
void l1a8_7ReestabReq(Msg_t* pp_Msg);
void l1a8_42ReestabReqPacketIdle();
void l1a8_11FullPccchReq(Msg_t* pp_Msg);
void l1a8_29FullCcchReq(Msg_t* pp_Msg);
void l1a8_60PackCtrlAckReq(Msg_t* pp_Msg);
void l1a8_16UpdateFullPccchReq(Msg_t* pp_Msg);
void l1a8_17UpdateTaTxReq(Msg_t* pp_Msg);
void l1a8_13StopPrachReq();
void l1a8_18PackStopRachReq(u8 vp_Cause);
void l1a8_58PackTestModeReq(Msg_t* pp_Msg);
void l1a8_0ExtMeasReq(Msg_t* pp_Msg);
void l1a8_3IntMeasReq(Msg_t* pp_Msg);
void l1a8_4NcMeasReq(Msg_t* pp_Msg);
void l1a8_5PsiDecodeReq(Msg_t* pp_Msg);
void l1a8_9SiDecodeReq(Msg_t* pp_Msg);
void l1a8_6ReadNearBcchReq(Msg_t* pp_Msg);
void l1a8_8SchReq(Msg_t* pp_Msg);

void l1a8_23PbcchInd(t_l1s_Msg* pp_Report);
void l1a8_24ExtMeasInd(t_l1s_Msg* pp_Report);
void l1a8_25MeasInd(t_l1s_Msg* pp_Report);
void l1a8_26Nc12MeasInd(t_l1s_Msg* pp_Report);
void l1a8_27PackErrorInd(t_l1s_Msg* pp_Report);
void l1a8_28PagingModeInd(Msg_t* pp_Msg);
void l1a8_32Aloha51Ind(t_l1s_Msg* pp_Report);
void l1a8_20Aloha52Ind(t_l1s_Msg* pp_Report);

void l1a8_30CreateModeIdle51Req(t_exec_time* pp_Exec, t_gsm_time* pp_Gsm, s16 vp_Agc);
void l1a8_31CreateModeIdle52Req(t_exec_time* pp_Exec, t_gsm_time* pp_Gsm, s16 vp_Agc);

// ---- Transfer requests -------------------------------------------------------------------

void l1a8_14TransferReq(Msg_t* pp_Msg);
void l1a8_51TreatTransferReq(Msg_t* pp_Msg, u8 vp_BeforeAfter);
void l1a8_52TreatFreqRedefReq(Msg_t* pp_Msg);
void l1a8_22TransferCnf(t_l1s_Msg* pp_Report);
void l1a8_12RepeatAllocReq(Msg_t* pp_Msg);
void l1a8_55TreatStopRepeatAllocReq(Msg_t* pp_Msg);
void l1a8_21StartRepeatAllocInd();
void l1a8_33StopRepeatAllocCnf();
void l1a8_57TreatPdchReleaseReq(Msg_t* pp_Msg);
void l1a8_10DlSingleBlockReq(Msg_t* pp_Msg);
void l1a8_53TreatDlSingleBlockReq(Msg_t* pp_Msg);
void l1a8_15UlSingleBlockReq(Msg_t* pp_Msg);
void l1a8_54TreatUlSingleBlockReq(Msg_t* pp_Msg);
void l1a8_59UlSingleBlockCnf();
void l1a8_56TreatUpdateTransferReq(Msg_t* pp_Msg);

// ---- Helpers -------------------------------------------------------------------------------

void l1a9_21ComputeL1sMessageTimeSameCell(t_exec_time* pp_Exec, t_gsm_time* pp_Gsm, const t_l1a_CtxCell* pp_Cell,
                                         u8 vp_NewTs, u8 vp_OldTs);
void l1a9_20ComputeL1sMessageTimeNewCell(t_exec_time* pp_Exec, t_gsm_time* pp_Gsm, const t_l1a_CtxCell* pp_Cell,
                                        u8 vp_NewTs);
void l1a9_40AddToExecTime(t_exec_time* pp_Exec, u16 vp_Frames);
void l1a9_42SubFromExecTime(t_exec_time* pp_Exec, u16 vp_Frames);
// Frames to the next PSI1 (vp_Period in 52-multiframes; 0 stands for 256).
u16 l1a9_30ComputeDelayStartPSI1(const t_gsm_time* pp_Gsm, u8 vp_Period, u8 vp_PccchTs, u8 vp_PbcchTs);
// Marks dummy paging blocks so no more than nine multiframes pass unread.
void l1a9_11InsertDummyPaging(u16* pp_BitMap);
void l1a9_44ProduceLLCSem();
u16 l1a9_41CheckStartTime(u16 vp_Start, u16 vp_Now);
u8 l1a9_32FirstBurstAlignment(u8 vp_FnMod13);
u16 l1a9_31ComputeDelayStartTime(const t_gsm_time* pp_Gsm, u16 vp_Start, u16 vp_Gap);
u8 l1a9_24LowestTimeSlot(u8 vp_Map);
void l1a9_12HandleConcatStartTime(t_l1a_Macph_PackTransferReq* pp_Req);
u8 l1a9_14UlStartingTimeElapsed(const t_l1a_Macph_PackTransferReq* pp_Req);
void l1a9_13ComputeNextAllocStartTime(u16 vp_Fn);

// Extended-measurement cells (CellAction 2): created waiting for
// synchronisation; found in a list; all dropped.
void l1a9_10EMCreation(u16 vp_Arfcn);
t_l1a_CtxCell* l1a9_9FindCellSchEm(t_RtkQueueEnv* pp_List, u16 vp_Arfcn);
t_l1a_CtxCell* l1a9_8FindCellNear(t_RtkQueueEnv* pp_List, u16 vp_Arfcn);
void l1a9_1DeleteSchEm();
// Every extended-measurement cell and every neighbour forgotten.
void l1a9_2DeleteAllCell();
// The near cell on vp_Arfcn (synchronised, else waiting) gets vp_Action.
void l1a9_7NearToNear(u16 vp_Arfcn, u8 vp_Action);

// RX level 0..63 of a level in half dB; vp_Absent (510 or 65535) and 255
// give 255.
u8 l1a_PackRxLev(s32 vp_HalfDb, s32 vp_Absent);
// Copies a frequency allocation into an order; an NbFreq above 64 that is
// no marker (254, 255) is reported (level 2) and clamped.
void l1a_CopyFreqAlloc(t_freq_alloc* pp_To, const t_l1a_FreqAlloc& sp_From);
// Level-2 reports of counts from the network that overran their arrays.
enum : u32 {
  L1A_GD_NB_FREQ = 0x1B095000, L1A_GD_NB_MEAS_EM = 0x1B095001, L1A_GD_NB_MEAS_SCH = 0x1B095002,
  L1A_GD_NB_NEIGHBOURS = 0x1B095003,
};
// Clamps a count taken from the network to vp_Max, reporting (level 2,
// vp_Code) when it was larger.
u8 l1a_ClampCount(u8 vp_Count, u8 vp_Max, u32 vp_Code);
// Serving cell's BSIC, frame offset, division and quarter-bit offset.
u8 l1a_CellBsic(const t_l1a_CtxCell* pp_Cell);
u16 l1a_CellDiv(const t_l1a_CtxCell* pp_Cell);
t_l1a_CtxMainPacket* l1a_Packet();
