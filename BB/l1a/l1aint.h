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
struct t_l1a_CtxMainPacket {
  u8 MultiframeConfig;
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
