// Inside the layer-1 task: its state, the cell records and lists, the
// FIFO hand-over to the synchronous part and the operations of the task's
// own files. A kept request (a pointer below that holds a message beyond
// its handling) owns one reference to the block; forgetting it releases it.
#pragma once

#include "l1a.h"
#include "l1s.h"

// ---- Task state -------------------------------------------------------------------

extern u8 v_l1a_OldMode;
extern u8 v_l1a_PreviousMode;        // 1 while the packet sequencer ran last
extern t_OperationType v_l1a_WaitMsg;  // awaited MP_ confirmation, 0 = none
extern u16 v_l1a_LastRRMsg;

enum : u8 { L1A_RING = 10 };
extern Msg_t* pl_l1a_SavedMsg[L1A_RING];
extern u8 vl_l1a_ReadRRMIdx;
extern u8 vl_l1a_WriteRRMIdx;

// Last radio event codes.
enum : u8 {
  L1A_EV_AS = 0, L1A_EV_NSH = 1, L1A_EV_PSH = 2, L1A_EV_SH = 3, L1A_EV_SSH = 4, L1A_EV_MSI = 5,
  L1A_EV_MCH = 6, L1A_EV_MA = 7, L1A_EV_REE = 8, L1A_EV_TST = 9, L1A_EV_PWC = 10,
};
struct t_l1a_Dbg {
  u8 LastEvent;
  u8 EventCounter;  // RR requests, 0 to 9
  u8 RxLev;
  u8 RxQual;
};
extern t_l1a_Dbg s_l1a_Dbg;

// Kernel timers of task 1: identity = the plain number.
enum : u8 { L1A_TIMER_FREQ_REDEF = 1, L1A_TIMER_HO = 2, L1A_TIMER_PACK_FIRST = 3, L1A_TIMER_PACK_LAST = 6 };
extern Msg_t* p_l1a_FreqRedef;
extern Msg_t* p_l1a_HoMsg;
extern bool v_l1a_HoStartTimeExpired;

struct t_l1a_TimerCtx {
  u8 State;
  u8 Event;
  Msg_t* p_In;
};
struct t_l1a_TimerListCtx {
  t_l1a_TimerCtx PackIdle52, PackTransfer, PackDlSingleBlock, PackUlSingleBlock, PackRepeatAlloc;
};
extern t_l1a_TimerListCtx s_l1a_TimerListCtx;
// Context of packet timer 3 to 6.
t_l1a_TimerCtx* l1a_PackTimerCtx(u8 vp_TimerId);

extern Msg_t* p_l1a_RRMessage;   // PH_POWER_REQ or PH_IS_BCCH_REQ kept over the null mode
extern Msg_t* p_l1a_PhPowerReq;  // request of the running campaign
extern u8 v_l1a_NbPowerReq;      // consecutive full campaigns
enum : u8 { L1A_AFC_RESET_CAMPAIGNS = 5 };

struct t_FastPwrReq {
  u16 CellArfcn;
  s8 CellPower;
};
extern t_FastPwrReq s_l1a_FastPwrReq;

extern u8 v_l1a_CsCallPending;
extern u16 v_l1a_QbOffset;
extern u8 v_l1a_FirstSynchronisation;
extern u16 v_l1a_FreqRedefAndReestab;
extern bool v_l1a_SecondChanDesc;

// Keeps / forgets a request (one reference each).
void l1a_Keep(Msg_t** pp_Field, Msg_t* pp_Msg);
void l1a_Forget(Msg_t** pp_Field);

// ---- Loop, check, dispatch --------------------------------------------------------

// Mode check; false (after its blocking report) when the message is not
// allowed in the current mode.
bool l1a0_0CheckMsg(Msg_t* pp_Msg);
void l1a0_1Protocol(Msg_t* pp_Msg);
u8 l1a0_3HandleSpecialMsg(Msg_t* pp_Msg);
void l1a0_4StopTimers();
void l1a0_5StopHoTimer();
void l1a3_0SeqCtrl(Msg_t* pp_Msg);
// Start of the task before its loop.
void l1a0_6Start();

// Mode-check table: operation type (0x8100 | error for MP_error_ind),
// report serial, allowed modes (bit n = mode n).
struct t_l1a_CheckRow {
  u16 v_Type;
  u8 v_Serial;
  u8 v_Modes;
};
extern const t_l1a_CheckRow a_l1a_CheckTable[];
extern const u32 v_l1a_CheckRows;

// ---- Time and cells -------------------------------------------------------------------

extern u16 v_l1a_RefTime;  // serving frame counter modulo 42432

struct t_l1a_CtxTime {
  u16 fn_mod42432;  // cell FN = serving counter + this offset
  u16 fn_div42432;
  s16 Qb;           // cell frame start in the serving frame
  s16 CmptSleepTime1;
  s16 CmptSleepTime2;
};
struct t_l1a_Order {
  t_exec_time exec_time;
  u16 stop_time;
  u8 activity;
  u8 Prio;
  u8 MsgId;  // 255 = none
  u8 result;
  u8 NbCnfMsg;
};
struct t_l1a_CtxSync {
  u8 State;
  u8 OldState;
};
struct t_l1a_SysInfoRead {
  u16 SysInfo;
  u16 SysInfoMap;
  u16 CurSysInfoMap;
  u8 SysInfoMode;
};
struct t_l1a_CtxCell;
typedef void (*t_l1a_FctSeq)(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
struct t_l1a_CtxNear {
  t_l1a_FctSeq FctSeq;
  t_l1a_CtxTime Time;
  t_l1a_Order OrderList;
  t_l1a_CtxSync Sync;
  t_l1a_SysInfoRead SIToDecode;
  s16 Agc;
  u8 BSIC;
};
enum : u8 { L1A_NEAR = 0, L1A_NEAR_ACTION1 = 1, L1A_EXT_MEAS = 2, L1A_NEAR_SYSINFO = 3 };
enum : u16 { L1A_CAMPAIGN_CELL = 0xFFFE };
struct t_l1a_CtxCell {
  u16 BcchFreq;
  u8 CellAction;
  t_l1a_CtxNear* Near;
};
// Running fixed uplink allocation: its first frame (65535 = none) and
// length in frames.
struct t_l1a_FixedConcatParam {
  u16 FixedUlAllocLength;
  u16 FixedUlStartTime;
  u16 OldFixedUlStartTime;
};
// Packet part of the serving context.
struct t_l1a_CtxMainPacket {
  u8 PageMode;          // 0 normal, 2 paging reorganisation
  u8 MultiframeConfig;  // 0 CCCH on the 51-multiframe, 1 PBCCH and PCCCH on the 52
  u8 Tsc;
  u8 PagingAction;
  t_l1a_CCCH_Desc CCCH_Desc;  // BsPaMfrms + 2
  t_l1a_NormalPagingParam NormalPagingParam;
  t_l1a_SplitPagingParam SplitPagingParam;
  t_l1a_GlobalPowerControlParam GlobalPowerControlParam;
  t_l1a_SI_Decoding SI_Decoding;
  t_l1a_NC_MeasParam NC_MeasParam;
  t_l1a_PCCCH_Org PCCCH_Org;
  t_l1a_PSI_Param PSI_Param;  // PSI1_RepeatPeriod + 1
  t_l1a_PSI_Decoding PSI_Decoding;
  t_l1a_FixedConcatParam FixedConcatParam;
  u8 TimeSlot_PBCCH, Tsc_PBCCH, TimeSlot_PCCCH, Tsc_PCCCH;
  t_l1a_FreqAlloc FreqAlloc_PBCCH;
  t_l1a_FreqAlloc FreqAlloc_PCCCH;
  u8 DL_TimeSlotFrameAllign, UL_TimeSlotAllocation, UL_TimeSlotFrameAllign, DL_TimeSlotAllocation;
  u8 SendRach;
  u8 TimeSlotNumberPacketIdleReestab;
};
struct t_l1a_CtxMain {
  t_l1a_CtxMainPacket* p_Packet;
  u8 BsPaMfrms;
  u8 BsAgBlkRes;
  u8 NoMulti51PCH;
  u8 Scn;
  u16 Tsc;
  u8 TimeSlotNumber;
  u8 TxPower;
  u8 TimingAdvance;
  u8 ChanMode;
  u8 ChanType;
  bool SD4Combined;
  u8 Maio;
  u8 Hsn;
  u8 FreqBand;
  u8 NbAlloc;
  u16 Ma[PH_MA_MAX];
  s8 Rlt;
  u8 CipherKey[8];
  u8 CipheringFlag;  // 0 off, 1 A5/1, 2 A5/2
  u8 CiphMode;
  u8 CiphAlgo;
  u8 HandoRef;
  s16 Agc;
  u16 StartTime;  // 0xFFFF = none
  u8 ActMode;
  u8 PagingMode;
  u8 SysinfoToDecode;
  u8 MapConf;
  u8 MaioBefore;  // 255 = none
  u8 HsnBefore;
  u8 FreqBandBefore;
  u8 NbFreqBefore;
  u16 MaBefore[PH_MA_MAX];
  u8 GPRS_Access;
  u8 NbSlotSmscb;
  u16 AMRConf[3];
};
struct t_l1a_Reestab {
  t_l1a_CtxCell* Cell;
  t_l1a_CtxMain* Ctx;
};

extern u8 v_l1a_PoolCtxCell, v_l1a_PoolCtxNear, v_l1a_PoolCtxMain;
enum : u8 { L1A_POOL_CELL = 18, L1A_POOL_NEAR = 19, L1A_POOL_MAIN = 21, L1A_POOL_PACKET = 22 };

extern t_l1a_CtxCell* p_l1a_MainCell;
extern t_l1a_CtxCell* p_l1a_NewMainCell;
extern t_l1a_CtxMain* p_l1a_MainCtx;
extern t_l1a_CtxMain* p_l1a_NewMainCtx;
extern t_l1a_Reestab s_Reestab;
extern t_l1a_Reestab s_ReestabPacketIdle;
extern t_RtkQueueEnv s_l1a_SyncCellList, s_l1a_WaitSyncCellList, s_l1a_DeletedCellList, s_l1a_EMWaitSyncCellList;
extern u16 a_l1a_MonCellArray[L1_BA_MAX];  // 0xFFFF = free
extern bool v_l1a_NewBaList;

u16 l1a2_15CalcDelay(u16 vp_Start, u16 vp_Ref, t_l1a_CtxMain* pp_Ctx);
void l1a6_5NewServCellTime(u16 vp_Frame, u16 vp_Resync);
void l1a6_10DivTimeWraparound();
void l1a6_4CalcOffset(const t_SCH_cnf* pp_Sch, t_l1a_CtxTime* pp_Time);
void l1a1_31ChangeModeCnf(t_l1a_CtxMain* pp_Ctx, t_l1a_CtxCell* pp_Cell);
void l1a6_7UpdQbOffsets(s16 vp_Delta);
void l1a6_8UpdNcellOffsets(t_l1a_CtxCell* pp_Cell, s16 vp_Delta);
void l1a6_9UpdModOffsets(u16 vp_Mod);
void l1a6_20UpdModOffsetsMoreOne(u16 vp_Mod);

void l1a2_0Init();
void l1a2_1InitMainCell(Msg_t* pp_IsBcchReq);
void l1a2_2MainCtxSet(t_l1a_CtxMain* pp_Ctx, const Ph_DedicatedReq_t* pp_Req);
void l1a2_3SetChannel(t_l1a_CtxMain* pp_Ctx, u8 vp_MapConf, u8 vp_SubChannel, const u16* pp_AmrConf);
// Copies n channel numbers; false (after its blocking report) for a band
// that is not one band bit or n outside 1..64, nothing copied.
bool l1a2_12DecodeMobAlloc(u8 vp_Nb, const u16* pp_List, u8 vp_Band, u16* pp_Ma, u8* pp_NbOut);
u8 l1a2_34FindCellInBaArray(u16 vp_Arfcn);
void l1a2_35InsertInBaArray(u16 vp_Arfcn);
t_l1a_CtxCell* l1a2_42FindCellNear(t_RtkQueueEnv* pp_List, u16 vp_Arfcn);
void l1a2_5NearCreation(u16 vp_Arfcn, u8 vp_Action);
void l1a2_36FarCreation(u16 vp_Arfcn);
void l1a2_6FarToNear(u16 vp_Arfcn, u8 vp_Action);
void l1a2_7NearToFar(u16 vp_Arfcn);
void l1a2_8CellDeletion(u16 vp_Arfcn);
void l1a2_4DeleteNeighb();
t_l1a_CtxCell* l1a2_9NextSynchro();
void l1a2_28InitBestPoolNumbers();

// ---- Hand-over to the synchronous part and mail -------------------------------------

extern u8 vl_l1a_MsgId;
t_req* l1a2_17FifoAlloc(t_OperationType vp_Op);
void l1a2_16FifoSend(t_req* pp_Order);
void l1a2_19SendRRMsg(Msg_t* pp_Msg, t_OperationType vp_Op);
void l1a2_21SendL2Msg(Msg_t* pp_Msg, t_OperationType vp_Op);
// A Ph_Cnf_t primitive with Crt; null when the pools are exhausted.
Msg_t* l1a2_41BuildCnfMsg(u8 vp_Crt);
// A primitive of vp_Bytes body bytes, zeroed; null when the pools are exhausted.
Msg_t* l1a_NewPrimitive(u16 vp_Bytes);
// The order buffer of vp_Op's FIFO with its body zeroed (l1a2_17FifoAlloc).
t_req* l1a_NewOrder(t_OperationType vp_Op);

// ---- Records of the cell lists ------------------------------------------------------

// A cell record (with a zeroed near record when vp_Near), in no list; null
// when a pool is exhausted.
t_l1a_CtxCell* l1a_NewCell(u16 vp_Arfcn, u8 vp_Action, bool vp_Near);
// Takes a record out of every list and releases it with its near record.
void l1a_DropCell(t_l1a_CtxCell* pp_Cell);
void l1a_ReleaseNear(t_l1a_CtxCell* pp_Cell);
// A zeroed serving-channel context with its packet part; null when a pool
// is exhausted.
t_l1a_CtxMain* l1a_NewMainCtx();
void l1a_ReleaseCtx(t_l1a_CtxMain** pp_Ctx);
// Calls pp_Fn for every record of a list; pp_Fn may take its record out.
template <typename F>
void l1a_ForEachCell(t_RtkQueueEnv* pp_List, F pp_Fn) {
  void* pl_Env = nullptr;
  void* pl_Item = RtkTopQueueEnv(pp_List, &pl_Env);
  while (pl_Item) {
    void* pl_NextEnv = pl_Env;
    void* pl_Next = RtkNextQueueEnv(&pl_NextEnv);
    pp_Fn(static_cast<t_l1a_CtxCell*>(pl_Item));
    pl_Item = pl_Next;
    pl_Env = pl_NextEnv;
  }
}

// ---- Circuit-switched requests and indications -------------------------------------

extern s32 vl_l1a_MobileTimeDiff;

void l1a1_0InitReq();
void l1a1_1IdleReq(Msg_t* pp_Msg);
void l1a1_2MultiCtxReq(Msg_t* pp_Msg);
void l1a1_3SmscbReadReq(Msg_t* pp_Msg);
void l1a1_4SmscbSkipReq();
void l1a1_5SmscbStopReq();
void l1a1_6FullCcchReq(Msg_t* pp_Msg);
void l1a1_7StopRachReq();
void l1a1_8DedicatedReq(Msg_t* pp_Msg);
void l1a1_9ReestabReq();
void l1a1_10HoEndReq(Msg_t* pp_Msg);
void l1a1_11ModChannelReq(Msg_t* pp_Msg);
void l1a1_12ModAllocReq(Msg_t* pp_Msg);
void l1a1_13CipheringReq(Msg_t* pp_Msg);
void l1a1_14ModSysinfoReq(Msg_t* pp_Msg);
void l1a1_15TestModeReq(Msg_t* pp_Msg);
void l1a1_16SysDecodeReq(Msg_t* pp_Msg);
void l1a1_28ProdFastPowerReq();
void l1a1_46Ha2dReadReq();
void l1a1_47Ha2dReadCnf(Msg_t* pp_Msg);
void l1a1_24CreateModeIdleReq(t_exec_time* pp_ExecTime, t_gsm_time* pp_GsmTime, s16 vp_Agc, bool vp_DecodeImmediately);
void l1a1_25CreateModeTchReq(t_l1a_CtxMain* vp_NewMainCtxPtr, t_l1a_CtxCell* vp_NewMainCellPtr, u16 vp_Delay,
                             u16 vp_RrMessage);
void l1a1_26CreateFreqRedefReq(t_l1a_CtxMain* vp_NewMainCtxPtr, t_l1a_CtxCell* vp_NewMainCellPtr, u16 vp_StartTime);
void l1a1_29CreateNewBaReq();
void l1a1_30CreateChanModeReq();
void l1a1_18Aloha51Ind(t_l1s_Msg* pp_Msg);
void l1a1_19ModeTchCnf(t_l1s_Msg* pp_Msg);
void l1a1_20IdleMeasInd(t_l1s_Msg* pp_Msg);
void l1a1_21CcchInd(t_l1s_Msg* pp_Msg);
void l1a1_22RxSacchInd(t_l1s_Msg* pp_Msg);
void l1a1_23RxCbchInd(t_l1s_Msg* pp_Msg);
void l1a1_27PagingModeInd();
// PH_DEDICATED_CNF with Crt and, when given, the channel's first values.
void l1a1_SendDedicatedCnf(u8 vp_Crt, const t_mode_SDCCH_cnf* pp_Report);
// Releases a dedicated context that is neither serving nor kept.
void l1a_ForgetNewMainCtx();
// The engineering lock's carrier, 0 when it names no carrier of a
// supported band.
u16 l1a_LockedCarrier();
// RX level 0..63 of a level in half dB; 510 gives 255.
u8 l1a1_RxLev(s16 vp_HalfDb);

// Block shifts of the SDCCH sub-channels in the 51-multiframe.
extern const u8 a_l1a_Sdcch4Shift[4];
extern const u8 a_l1a_Sdcch8Shift[8];
// Frames a traffic start moves on, by position modulo 13 (full rate).
extern const u8 a_l1a_TchFullAdvance[13];

// ---- GSM control sequencer and neighbour synchronisation ----------------------------

enum : u8 {
  L1A_ACT_FCH = 0, L1A_ACT_FREQ_EST = 1, L1A_ACT_SCH = 2, L1A_ACT_POWER = 3, L1A_ACT_SCH_RECNF = 4,
  L1A_ACT_BCCH = 5, L1A_ACT_SENT = 6, L1A_ACT_START = 128, L1A_ACT_RECNF = 129, L1A_ACT_RECNF_BCCH = 130,
  L1A_ACT_READ_BCCH = 131, L1A_ACT_REPLAN = 132, L1A_ACT_NONE = 134, L1A_ACT_SYNC_DONE = 135,
  L1A_ACT_SYNC_FAILED = 136, L1A_ACT_POWER_DONE = 137,
};
enum : u8 {
  L1A_SYNC_FCH = 0, L1A_SYNC_FREQ_EST1 = 12, L1A_SYNC_FREQ_EST2 = 13, L1A_SYNC_SCH = 14, L1A_SYNC_BCCH = 15,
  L1A_SYNC_RECNF = 16, L1A_SYNC_RECNF_BCCH = 17, L1A_SYNC_DONE = 18,
};
enum : u8 { L1A_PRIO_MAX = 5, L1A_PRIO_SLOTS = 10 };

extern t_l1a_CtxCell* p_l1a_UserOfL1s;
extern t_l1a_CtxCell* p_l1a_PrioArray[L1A_PRIO_SLOTS];
extern u16 v_l1a_MinExecTime;
extern u16 v_l1a_OutOfDateExecTime;
extern t_l1a_CtxCell* p_l1a_PowerReady;
extern t_l1a_CtxCell* p_l1a_SyncFailed;
extern t_l1a_CtxCell* p_l1a_SyncFinished;
extern u8 v_l1a_SacchIndCnt;
extern s16 v_l1a_Agc;
extern u8 v_l1a_RandomInit;

void l1a3_1GSMCtrl(Msg_t* pp_Msg);
void l1a3_2CtrlSync(t_l1a_CtxCell* pp_Cell);
void l1a3_5InitPrioArray();
void l1a3_6UpdPrioArray(t_l1a_CtxCell* pp_Cell);
t_l1a_CtxCell* l1a3_7EvalPrioArray();
void l1a3_8CellInitialize(t_l1a_CtxCell* pp_Cell);
t_l1a_CtxCell* l1a3_9CreatePowerCell();
void l1a3_10StopPlmnPowerReq();
void l1a3_11InitMainCellSeq();

void l1a4_0SeqNcell(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a4_1FchSearchOrder(t_l1a_CtxCell* pp_Cell);
void l1a4_2NextFchSearchOrder(t_exec_time sp_ExecTime, t_l1a_CtxCell* pp_Cell);
void l1a4_3FreqEstOrder(t_exec_time sp_ExecTime, t_l1a_CtxCell* pp_Cell);
void l1a4_4SchSearchOrder(t_exec_time sp_ExecTime, t_l1a_CtxCell* pp_Cell);
void l1a4_5BcchSearchOrder(t_l1a_CtxCell* pp_Cell);
void l1a4_6SchReCnfOrder(t_l1a_CtxCell* pp_Cell, u8 vp_AfterFailure);
void l1a4_9ReSched(t_l1a_CtxCell* pp_Cell);
void l1a4_10SendSyncErrorInd(t_l1a_CtxCell* pp_Cell);
void l1a4_11SendBsicInd(t_l1a_CtxCell* pp_Cell, u8 vp_Bfi);
void l1a4_12SendCcchInd(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell, u8 vp_Bfi);
void l1a4_13HPLMNBcchSearchOrder(t_l1a_CtxCell* pp_Cell);

// ---- Power campaigns ------------------------------------------------------------------

struct power_campaign_t {
  Msg_t* PtrIndMsg;
  Ph_PowerInd_t* PtrPowerInd;
  t_agc_arfcn* TabAgcArfcn;
  s16* TabPower;
};
struct band_feature_t {
  u16 TabOffset;
  u16 NbFreqAllBand;
  u16 NbFreq;  // of the current chunk, at most 185
  u8 FreqBand;  // 255 for an explicit list
  u8 NbAgc;
  u8 Schedule;
  u8 MaxAgcAttempts;
  u16 NrPwrLastBand;
};
// Two band groups: the second starts PH_POWER_ENTRIES entries on.
enum : u16 { L1A_POWER_TABLE = 2 * PH_POWER_ENTRIES };
extern power_campaign_t* p_l1a_PowCamp;
extern power_campaign_t s_l1a_PowCamp;
extern t_agc_arfcn s_l1a_TabAgcArfcn[L1A_POWER_TABLE];
extern s16 a_l1a_TabPower[L1A_POWER_TABLE];
extern band_feature_t s_band_feature;

// Carrier ranges of a band (first, last; a second range or {0xFFFF, 0}).
struct t_l1a_BandRange {
  u8 v_Band;
  u16 v_Count;
  u16 v_First1, v_Last1, v_First2, v_Last2;
};
extern const t_l1a_BandRange a_l1a_BandRanges[5];

void l1a5_0SeqPower(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
// False (after its blocking report) when the kept request cannot be measured.
bool l1a5_1InitSeqPow();
u8 l1a5_2SeqPowSend(t_l1a_CtxCell* pp_Cell);
u8 l1a5_3SeqPowTreat(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell);
void l1a5_4ReSchedOrder(t_l1a_CtxCell* pp_Cell);
void l1a5_6SendPowerInd();
// Appends the carriers vp_ValMin..vp_ValMax (or, with pp_TabBaList, the
// vp_ValMax carriers of that list); returns how many.
u16 l1a5_7CreateFreqTab(t_agc_arfcn* pp_TabAgcArfcn, s16* pp_TabPower, u16 vp_ValMin, u16 vp_ValMax,
                        const u16* pp_TabBaList);
void l1a5_8EndPowCamp();
bool l1a5_9AgcSearchCnf(const s16* pp_Levels);
bool l1a5_10PwrMeasCnf(const s16* pp_Levels);
void l1a5_11CreatePowerOrder(t_l1a_CtxCell* pp_Cell, u8 vp_Action);

// ---- GSM order scheduler -----------------------------------------------------------------

enum : u16 { L1A_NO_FRAME = 0xFFFF };
extern const u16 va_l1a_NcOffsetTable[51];

void l1a6_0Schedule(t_exec_time* pp_O_exec_time, u8 vp_I_action, t_l1a_CtxCell* pp_I_ctx, t_exec_time sp_I_exec_time);
void l1a6_1SchedIdle(t_exec_time* pp_O_exec_time, u8 vp_I_action, t_l1a_CtxNear* pp_I_near,
                     t_exec_time sp_I_exec_time);
void l1a6_2SchedSdcch(t_exec_time* pp_O_exec_time, u8 vp_I_action, t_l1a_CtxNear* pp_I_near);
void l1a6_3SchedTch(t_exec_time* pp_O_exec_time, u8 vp_I_action, t_l1a_CtxNear* pp_I_near,
                    t_exec_time sp_I_exec_time);
