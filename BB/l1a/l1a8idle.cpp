// RR's and MAC's requests for packet idle, packet access and the packet
// measurements, and the synchronous part's packet indications to them.
#include <cstring>

#include "din3gd.h"
#include "l1a8pack.h"
#include "l1a9pending.h"
#include "l1t.h"
#include "upvi.h"

namespace {

// Gain value placed in agc_arfcn of the idle orders; the idle requests, the re-establishment and
// the paging-mode handler all pass it, so none of them supplies a measured gain.
constexpr s16 NO_GAIN = 4095;
// Marks for "no measurement", handed to l1a_PackRxLev as its absent value. NO_LEVEL_EM goes
// through an s16 cast at its uses, so the value compared there is -1.
constexpr u16 NO_LEVEL = 510, NO_LEVEL_EM = 0xFFFF, NO_CARRIER = 0xFFFF;
// Frames added to an order's time so that it starts ahead of the reference time. The 51-multiframe
// idle orders go out without it.
constexpr u16 ORDER_LEAD = 5;
// Values of MultiframeConfig: which control channel structure the serving context is on. They
// decide which idle order is built and which requests are refused.
enum : u8 { PBCCH = 1, CCCH51 = 0 };

// Returns void so that a void handler can report and leave in one statement, return
// Blocking(code). The code differs by the check that failed.
void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }
// Gives 0 without a serving cell, so orders and indications can be filled in without a null check
// at each use.
u16 Carrier(const t_l1a_CtxCell* pp_Cell) { return pp_Cell ? pp_Cell->BcchFreq : 0; }

void InsertInBa(u16 vp_Arfcn) {
  // 255 is the lookup's "not found" result, so a carrier already in the array is not entered
  // twice.
  if (l1a2_34FindCellInBaArray(vp_Arfcn) == 255) l1a2_35InsertInBaArray(vp_Arfcn);
}

void ForgetReestab() {
  // Releases the context but just clears the cell pointer; the cell itself belongs to the
  // neighbour lists and is not dropped here.
  l1a_ReleaseCtx(&s_Reestab.Ctx);
  s_Reestab.Cell = nullptr;
}

// Waiting packet requests cancelled; with vp_Idle52 also the idle-52 one.
void CancelWaits(bool vp_Idle52) {
  // The idle-52 wait is optional because l1a8_2Idle52Req can be running on the very message that
  // this timer context holds, and it decides for itself when to stop that wait.
  if (vp_Idle52) l1a7_2StopPackIdle52Timer();
  l1a7_3StopPackTransferTimer();
  l1a7_4StopPackDlSingleBlockTimer();
  l1a7_5StopPackUlSingleBlockTimer();
  l1a8_34DeleteRepeatAllocCnf();
}

// Common entry of the mode-setting requests.
void CommonEntry(bool vp_Idle52) {
  CancelWaits(vp_Idle52);
  ForgetReestab();
  if (p_l1a_MainCtx) p_l1a_MainCtx->CipheringFlag = 0;
}

// The LLC task waiting for a call set-up from a packet mode is released.
void ReleaseLlcOnLeave() {
  // Clears the flag that l1a8_29FullCcchReq sets, since a request for packet idle ends the call
  // attempt.
  v_l1a_CsCallPending = 0;
  // Tests the mode still in force while the request is handled, so call it before anything changes
  // v_l1a_Mode. The context is checked for null before ChanType is read.
  if (v_l1a_Mode == L1A_PF || (v_l1a_Mode == L1A_D && p_l1a_MainCtx && p_l1a_MainCtx->ChanType >= 4))
    l1a9_44ProduceLLCSem();
}

// A copy of the serving context and its packet part; null when a pool is
// exhausted.
t_l1a_CtxMain* CopyMainCtx() {
  // With no serving context the new, unfilled context is returned as it is; callers therefore get
  // null just for a failed allocation.
  t_l1a_CtxMain* pl_Copy = l1a_NewMainCtx();
  if (!pl_Copy || !p_l1a_MainCtx) return pl_Copy;
  // The copy's own packet part is remembered here because the structure assignment below
  // overwrites p_Packet with the serving context's pointer. Without putting it back, both contexts
  // would share one packet part, and releasing one would take it from the other.
  t_l1a_CtxMainPacket* pl_Packet = pl_Copy->p_Packet;
  *pl_Copy = *p_l1a_MainCtx;
  pl_Copy->p_Packet = pl_Packet;
  if (p_l1a_MainCtx->p_Packet) *pl_Packet = *p_l1a_MainCtx->p_Packet;
  return pl_Copy;
}

// Keeps the serving packet idle context for a return to it.
void SaveReturnContext(bool vp_PacketIdleSlot) {
  // The copy is made before the earlier saved context is released, so a failed allocation leaves
  // the previous return context usable.
  t_l1a_CtxMain* pl_Copy = CopyMainCtx();
  if (!pl_Copy) return;
  // TimeSlotNumber may have moved to a dedicated slot, as l1a8_60PackCtrlAckReq does. The slot
  // recorded at the last idle request is put back so that the return listens where paging was
  // read.
  if (vp_PacketIdleSlot) pl_Copy->TimeSlotNumber = pl_Copy->p_Packet->TimeSlotNumberPacketIdleReestab;
  l1a_ReleaseCtx(&s_ReestabPacketIdle.Ctx);
  // Cell and context are stored as a pair; l1a8_42ReestabReqPacketIdle refuses to run if either is
  // missing.
  s_ReestabPacketIdle = {p_l1a_MainCell, pl_Copy};
}

// A neighbour from the synchronised list, else from the deleted list
// (moved back); null when neither holds it.
t_l1a_CtxCell* FindSyncOrDeleted(u16 vp_Arfcn) {
  // A cell without its Near part counts as not found, so callers may use Near on the result
  // without checking it.
  t_l1a_CtxCell* pl_Cell = l1a2_42FindCellNear(&s_l1a_SyncCellList, vp_Arfcn);
  if (pl_Cell && pl_Cell->Near) return pl_Cell;
  pl_Cell = l1a2_42FindCellNear(&s_l1a_DeletedCellList, vp_Arfcn);
  if (!pl_Cell || !pl_Cell->Near) return nullptr;
  // Taken out of the deleted list before it is queued in the other one, so the cell is not linked
  // in two queues at once. If queueing fails it is in neither list, hence the drop.
  RtkDeleteQueueEnv(&s_l1a_DeletedCellList, pl_Cell);
  if (RtkQueueEnv(&s_l1a_SyncCellList, pl_Cell) != RTK_OK) {
    l1a_DropCell(pl_Cell);
    return nullptr;
  }
  return pl_Cell;
}

// Reselection to vp_Arfcn: the old serving cell is kept for the return
// and monitored; false (after the report) for an unknown cell.
bool Reselect(u16 vp_Arfcn, u32 vp_Unknown) {
  // Run this before the request's values are stored: the idle handlers overwrite the serving
  // context in place, and the copy saved here is what keeps the old cell's values for a return.
  t_l1a_CtxCell* pl_Old = p_l1a_MainCell;
  if (pl_Old) {
    pl_Old->CellAction = 0;
    // A context already saved for this same cell is left alone. It may date from before an access
    // or transfer changed the slot and frequencies, and a new copy would replace those idle
    // values.
    if (v_l1a_Mode >= L1A_PI && v_l1a_Mode <= L1A_PT && s_ReestabPacketIdle.Cell != pl_Old) SaveReturnContext(true);
    // Once in the BA array, the cell being left goes on being measured as a neighbour.
    InsertInBa(pl_Old->BcchFreq);
  }
  // The serving cell changes only if this lookup succeeds. The context save and the BA entry above
  // have already been done by then and stay in place on failure.
  t_l1a_CtxCell* pl_Cell = FindSyncOrDeleted(vp_Arfcn);
  if (!pl_Cell) {
    Blocking(vp_Unknown);
    return false;
  }
  p_l1a_MainCell = pl_Cell;
  return true;
}

// False when there is no serving cell, which sends the idle requests down the reselection path.
bool IsServing(u16 vp_Arfcn) { return p_l1a_MainCell && p_l1a_MainCell->BcchFreq == vp_Arfcn; }

// Context values common to both packet idle requests.
void StoreIdleCommon(t_l1a_CtxMain* c, u8 vp_PagingAction, const t_l1a_CCCH_Desc& sp_Ccch,
                     const t_l1a_NormalPagingParam& sp_Normal, const t_l1a_SplitPagingParam& sp_Split,
                     const t_l1a_GlobalPowerControlParam& sp_Power, const t_l1a_NC_MeasParam& sp_Nc) {
  t_l1a_CtxMainPacket* p = c->p_Packet;
  // The low three bits of the BSIC are the base station colour code, which is also the training
  // sequence of the common channels: BSIC 43 (101 011) gives 3. It is read from p_l1a_MainCell, so
  // a reselection must already have switched the cell.
  p->Tsc = l1a_CellBsic(p_l1a_MainCell) & 7;
  p->PagingAction = vp_PagingAction;
  // Starts again from page mode 0, so a mode indicated earlier by the network does not carry over
  // into the new idle state.
  p->PageMode = 0;
  c->NbSlotSmscb = 0;
  p->CCCH_Desc = sp_Ccch;
  // The network codes 2 to 9 multiframes as 0 to 7, so a received 3 is stored as 5. From here on
  // the context holds the real number and nothing may add 2 again.
  p->CCCH_Desc.BsPaMfrms = static_cast<u8>(sp_Ccch.BsPaMfrms + 2);
  p->NormalPagingParam = sp_Normal;
  p->SplitPagingParam = sp_Split;
  p->GlobalPowerControlParam = sp_Power;
  p->NC_MeasParam = sp_Nc;
  // The top three bits of CchCnfGrp are the CCCH configuration, where 1 means combined with
  // SDCCH/4: 0x22 >> 5 is 1. The low two bits are the CCCH group used for the timeslot.
  c->SD4Combined = (sp_Ccch.CchCnfGrp >> 5) == 1;
  // Must follow the copy of SplitPagingParam, which would otherwise wipe the added marks. Only
  // action 0 gets them.
  if (vp_PagingAction == 0) l1a9_11InsertDummyPaging(p->SplitPagingParam.PagingBitMap);
  c->TimingAdvance = 0;
  c->CipheringFlag = 0;
}

// Copies the idle settings into the debug record; vp_Config is 0 for the 51-multiframe request and
// 1 for the 52-multiframe one.
void CountIdle(const t_l1a_CtxMainPacket* p, u16 vp_Config) {
  s_l1s_Dbg.PiConfig = vp_Config;
  s_l1s_Dbg.PagingAction = p->PagingAction;
  s_l1s_Dbg.SplitPgCycle = p->SplitPagingParam.Split_PG_Cycle;
  s_l1s_Dbg.NcMode = p->NC_MeasParam.NC_Mode;
}

// Reads the stored context rather than a request, so BsPaMfrms is already the real number of
// multiframes and SD4Combined already worked out.
void PagingParam(t_paging_param* pp_To, const t_l1a_CtxMain* c) {
  const t_l1a_CtxMainPacket* p = c->p_Packet;
  *pp_To = {p->CCCH_Desc.BsPaMfrms, p->PageMode, p->NormalPagingParam.IdxBlocPch,
            p->NormalPagingParam.NoMulti51Pch, static_cast<u8>(c->SD4Combined), p->CCCH_Desc.BsAgBlkRes};
}

void SplitPaging(t_split_paging_param* pp_To, const t_l1a_SplitPagingParam& sp_From) {
  // The size is that of the destination, so the stored bit map must be at least that large.
  std::memcpy(pp_To->b, sp_From.PagingBitMap, sizeof pp_To->b);
  pp_To->split_pg_cycle = sp_From.Split_PG_Cycle;
}

void PowerParam(t_global_power_control_param* pp_To, const t_l1a_GlobalPowerControlParam& s) {
  *pp_To = {s.Alpha, s.T_AVG_W, s.T_AVG_T, s.Pb, s.PC_MeasChan, s.N_AVG_I};
}

void NcParam(t_nc_meas_param* pp_To, const t_l1a_NC_MeasParam& s) {
  *pp_To = {s.NC_Mode, s.NC_ReportingPeriod_I, s.NC_ReportingPeriod_T};
}

void PsiToDecode(t_psi_to_decode* pp_To, const t_l1a_PSI_Decoding& s) {
  pp_To->period_start = s.PSI_DecodingMode;
  pp_To->psi_to_decode = s.PSI_ToDecode;
  // The HR map takes entry 0 and the four LR maps follow in entries 1 to 4; this order is what the
  // loop's i + 1 keeps.
  pp_To->hr_lr[0] = s.PSI_HR_BitMap;
  for (u32 i = 0; i < 4; ++i) pp_To->hr_lr[i + 1] = s.PSI_LR_BitMap[i];
}

// An order's start is held twice, as execution time and as the cell's GSM time. Moving both by the
// same number of frames keeps them naming the same instant.
void StepBoth(t_exec_time* pp_Exec, t_gsm_time* pp_Gsm, u16 vp_Frames) {
  l1a9_40AddToExecTime(pp_Exec, vp_Frames);
  l1a2_24AddToGsmTime(pp_Gsm, vp_Frames);
}

// The cell's GSM time now (serving counter + its offset).
t_gsm_time CellTime(const t_l1a_CtxCell* pp_Cell) {
  // The sum is taken in 32 bits since two frame counters can exceed 65535. With a modulus of
  // 42432, reference 42000 plus offset 1000 is 43000: the frame becomes 568 and the quotient 1 is
  // carried into the division. A missing cell counts as offset 0.
  const u32 f = u32{v_l1a_RefTime} + (pp_Cell && pp_Cell->Near ? pp_Cell->Near->Time.fn_mod42432 : 0);
  return {static_cast<u16>(f % L1_FN_MOD), static_cast<u16>((l1a_CellDiv(pp_Cell) + f / L1_FN_MOD) % L1_FN_DIV)};
}

u16 Psi1Delay(const t_l1a_CtxCell* pp_Cell, const t_l1a_Ph_PackIdle52Req& r) {
  const t_gsm_time sl_Time = CellTime(pp_Cell);
  // The period arrives coded one lower than its value. In 8 bits a received 255 becomes 0, which
  // the delay function takes as 256.
  return l1a9_30ComputeDelayStartPSI1(&sl_Time, static_cast<u8>(r.PSI_Param.PSI1_RepeatPeriod + 1), r.TimeSlot_PCCCH,
                                      r.TimeSlot_PBCCH);
}

void SendStopRach(bool vp_Pbcch) {
  t_req* pl_Order = l1a_NewOrder(vp_Pbcch ? MP_pack_stop_prach_req : MP_stop_rach_req);
  // The modulo keeps the start a valid frame number near the wrap: with 42432 frames, a reference
  // of 42430 gives frame 3.
  pl_Order->stop_rach_req.exec_time = {static_cast<u16>((v_l1a_RefTime + ORDER_LEAD) % L1_FN_MOD), 0};
  l1a2_16FifoSend(pl_Order);
}

}  // namespace

// ---- Packet idle --------------------------------------------------------------------------

void l1a8_1Idle51Req(Msg_t* pp_Msg) {
  // Sequence: check, cancel what waits, fix the start time, store the request in the serving
  // context, then build the order from that context. The order reads nothing from the message
  // directly.
  const t_l1a_Ph_PackIdle51Req& r = pp_Msg->Body.Ph_PackIdle51Req;
  if (r.PagingAction > 4) return Blocking(0x1B080101);
  l1a0_4StopTimers();
  CommonEntry(true);
  ReleaseLlcOnLeave();
  // The waits are already cancelled when a missing context ends the request here.
  if (!p_l1a_MainCtx || !p_l1a_MainCtx->p_Packet) return;
  // The four CCCH groups lie on the even timeslots 0, 2, 4 and 6, so group 2 listens on slot 4.
  const u8 vl_Ts = static_cast<u8>(2 * (r.CCCH_Desc.CchCnfGrp & 3));
  t_exec_time sl_Exec;
  t_gsm_time sl_Gsm;
  if (IsServing(r.Arfcn)) {
    // The old timeslot is needed to work out the shift, so this has to come before TimeSlotNumber
    // is overwritten further down.
    l1a9_21ComputeL1sMessageTimeSameCell(&sl_Exec, &sl_Gsm, p_l1a_MainCell, vl_Ts, p_l1a_MainCtx->TimeSlotNumber);
  } else {
    if (!Reselect(r.Arfcn, 0x1B080100)) return;
    l1a9_20ComputeL1sMessageTimeNewCell(&sl_Exec, &sl_Gsm, p_l1a_MainCell, vl_Ts);
    ++s_l1s_Dbg.NbReselecPi51;
  }
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  t_l1a_CtxMainPacket* p = c->p_Packet;
  StoreIdleCommon(c, r.PagingAction, r.CCCH_Desc, r.NormalPagingParam, r.SplitPagingParam,
                  r.GlobalPowerControlParam, r.NC_MeasParam);
  p->SI_Decoding = r.SI_Decoding;
  // The second copy of the slot survives later changes of TimeSlotNumber and is what
  // SaveReturnContext puts back.
  c->TimeSlotNumber = p->TimeSlotNumberPacketIdleReestab = vl_Ts;
  // For action 4 the paging values of the request are replaced by fixed ones. This must come after
  // StoreIdleCommon, which would overwrite them; the 9 is already a real number of multiframes, so
  // no 2 is added.
  if (r.PagingAction == 4) {
    p->NormalPagingParam.NoMulti51Pch = 0;
    p->NormalPagingParam.IdxBlocPch = 0;
    p->CCCH_Desc.BsAgBlkRes = 1;
    p->CCCH_Desc.BsPaMfrms = 9;
  }
  l1a8_30CreateModeIdle51Req(&sl_Exec, &sl_Gsm, NO_GAIN);
  ++s_l1s_Dbg.NbPi51;
  CountIdle(p, 0);
}

// Entered twice for a reselection that waits for PSI1: first with the new message, which may be
// parked on a timer, then with the same message when that wait is over. The real work is in
// l1a8_50TreatIdle52Req.
void l1a8_2Idle52Req(Msg_t* pp_Msg) {
  t_l1a_Ph_PackIdle52Req& r = pp_Msg->Body.Ph_PackIdle52Req;
  const t_l1a_TimerCtx& sl_Ctx = s_l1a_TimerListCtx.PackIdle52;
  // It is a replay when the timer context is active and holds this very message; comparing the
  // pointer keeps a new request from being taken for the parked one.
  const bool vl_Replay = sl_Ctx.Event == 1 && sl_Ctx.State != 0 && sl_Ctx.p_In == pp_Msg;
  // A new request replaces an older waiting one. On a replay the context still holds the message
  // being read, so it must not be stopped here.
  if (!vl_Replay) l1a7_2StopPackIdle52Timer();
  CancelWaits(false);
  if (IsServing(r.Arfcn)) {
    // On the serving cell there is no wait for PSI1, and clearing the field in the message itself
    // makes later handling agree.
    r.Start_PSI1 = 0;
  } else {
    const t_l1a_CtxCell* pl_Cell = l1a2_42FindCellNear(&s_l1a_SyncCellList, r.Arfcn);
    if (!pl_Cell) pl_Cell = l1a2_42FindCellNear(&s_l1a_DeletedCellList, r.Arfcn);
    // An unknown cell is refused before anything is parked. This search does not move the cell
    // between lists; Reselect does that later.
    if (!pl_Cell || !pl_Cell->Near) return Blocking(0x1B080200);
    if (!vl_Replay && r.Start_PSI1 == 1) {
      const u16 D = Psi1Delay(pl_Cell, r);
      // The order needs about ten frames of lead, so a longer delay is waited out in ticks of two
      // frames. For D = 51 that is ceil(41 / 2) = 21 ticks, or 42 frames, which leaves 9; D = 10
      // goes straight on.
      if (D > 10) return l1a7_Wait(3, pp_Msg, 1, l1a7_Ticks(D, 10));
    }
  }
  l1a8_50TreatIdle52Req(pp_Msg);
  // Cleared after the handler has finished reading pp_Msg, including when it left early on a
  // refusal.
  if (vl_Replay) l1a7_Clear(3);
}

// Uses the same sequence as the 51-multiframe request, but accepts only actions 0, 2 and 4 and
// takes the timeslots, training sequences and frequencies from the message.
void l1a8_50TreatIdle52Req(Msg_t* pp_Msg) {
  const t_l1a_Ph_PackIdle52Req& r = pp_Msg->Body.Ph_PackIdle52Req;
  if (r.PagingAction != 0 && r.PagingAction != 2 && r.PagingAction != 4) return Blocking(0x1B083200);
  l1a0_4StopTimers();
  ForgetReestab();
  ReleaseLlcOnLeave();
  if (!p_l1a_MainCtx || !p_l1a_MainCtx->p_Packet) return;
  p_l1a_MainCtx->CipheringFlag = 0;
  t_exec_time sl_Exec;
  t_gsm_time sl_Gsm;
  if (IsServing(r.Arfcn)) {
    l1a9_21ComputeL1sMessageTimeSameCell(&sl_Exec, &sl_Gsm, p_l1a_MainCell, r.TimeSlot_PCCCH,
                                         p_l1a_MainCtx->TimeSlotNumber);
    StepBoth(&sl_Exec, &sl_Gsm, ORDER_LEAD);
  } else {
    if (!Reselect(r.Arfcn, 0x1B083200)) return;
    // The delay is worked out afresh because time has passed if the request was parked. It uses
    // p_l1a_MainCell, which Reselect has just set to the new cell. Without a PSI1 start the usual
    // five frames apply.
    const u16 D = r.Start_PSI1 == 1 ? Psi1Delay(p_l1a_MainCell, r) : ORDER_LEAD;
    l1a9_20ComputeL1sMessageTimeNewCell(&sl_Exec, &sl_Gsm, p_l1a_MainCell, r.TimeSlot_PCCCH);
    StepBoth(&sl_Exec, &sl_Gsm, D);
    ++s_l1s_Dbg.NbReselecPi52;
  }
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  t_l1a_CtxMainPacket* p = c->p_Packet;
  StoreIdleCommon(c, r.PagingAction, r.CCCH_Desc, r.NormalPagingParam, r.SplitPagingParam,
                  r.GlobalPowerControlParam, r.NC_MeasParam);
  p->PCCCH_Org = r.PCCCH_Org;
  p->PSI_Param = r.PSI_Param;
  // Stored as the real period, again with 0 standing for 256, since the order builder copies it
  // unchanged.
  p->PSI_Param.PSI1_RepeatPeriod = static_cast<u8>(r.PSI_Param.PSI1_RepeatPeriod + 1);
  p->PSI_Decoding = r.PSI_Decoding;
  p->TimeSlot_PBCCH = r.TimeSlot_PBCCH;
  p->Tsc_PBCCH = r.Tsc_PBCCH;
  p->TimeSlot_PCCCH = r.TimeSlot_PCCCH;
  p->Tsc_PCCCH = r.Tsc_PCCCH;
  p->FreqAlloc_PBCCH = r.FreqAlloc_PBCCH;
  p->FreqAlloc_PCCCH = r.FreqAlloc_PCCCH;
  // In this mode the PCCCH slot is the serving slot and also the one to return to.
  c->TimeSlotNumber = p->TimeSlotNumberPacketIdleReestab = r.TimeSlot_PCCCH;
  l1a8_31CreateModeIdle52Req(&sl_Exec, &sl_Gsm, NO_GAIN);
  ++s_l1s_Dbg.NbPi52;
  CountIdle(p, 1);
}

// Builds the order purely from the serving context and cell, which lets a new request, a
// re-establishment and a paging-mode change share it. The caller must have filled the context
// first; without one, nothing is sent.
void l1a8_30CreateModeIdle51Req(t_exec_time* pp_Exec, t_gsm_time* pp_Gsm, s16 vp_Agc) {
  const t_l1a_CtxMain* c = p_l1a_MainCtx;
  if (!c || !c->p_Packet) return;
  const t_l1a_CtxMainPacket* p = c->p_Packet;
  t_req* pl_Order = l1a_NewOrder(MP_pack_mode_idle_51_req);
  t_pack_mode_idle_51_req& o = pl_Order->pack_mode_idle_51_req;
  o.exec_time = *pp_Exec;
  o.gsm_time = *pp_Gsm;
  o.agc_arfcn = {Carrier(p_l1a_MainCell), vp_Agc};
  u8 vl_Action = p->PagingAction;
  // Page mode 2 overrides the action for this order: 0 and 2 become 2, the others become 3, so
  // action 1 is sent as 3. The context keeps its own action, and a later change of page mode can
  // go back to it.
  if (p->PageMode == 2) vl_Action = (vl_Action == 0 || vl_Action == 2) ? 2 : 3;
  o.paging_action = vl_Action;
  o.tsc = p->Tsc;
  PagingParam(&o.paging_param, c);
  SplitPaging(&o.split_paging_param, p->SplitPagingParam);
  PowerParam(&o.global_power_control_param, p->GlobalPowerControlParam);
  o.si_to_decode = {p->SI_Decoding.SI_ToDecode, p->SI_Decoding.SI_DecodingMode};
  NcParam(&o.nc_meas_param, p->NC_MeasParam);
  // Records the quarter-bit offset of the order being sent, as every handler here that sends a
  // mode order with such an offset does.
  v_l1a_QbOffset = pp_Exec->qb;
  l1a2_16FifoSend(pl_Order);
}

// Counterpart of the 51-multiframe builder, with the packet channels' own slots, training
// sequences and frequencies taken from the context.
void l1a8_31CreateModeIdle52Req(t_exec_time* pp_Exec, t_gsm_time* pp_Gsm, s16 vp_Agc) {
  const t_l1a_CtxMain* c = p_l1a_MainCtx;
  if (!c || !c->p_Packet) return;
  const t_l1a_CtxMainPacket* p = c->p_Packet;
  t_req* pl_Order = l1a_NewOrder(MP_pack_mode_idle_52_req);
  t_pack_mode_idle_52_req& o = pl_Order->pack_mode_idle_52_req;
  o.exec_time = *pp_Exec;
  o.gsm_time = *pp_Gsm;
  o.agc_arfcn = {Carrier(p_l1a_MainCell), vp_Agc};
  // In this structure page mode 2 turns any stored action into 2; there is no second case as for
  // the 51-multiframe order.
  o.paging_action = p->PageMode == 2 ? 2 : p->PagingAction;
  o.pccch_org = {p->PCCCH_Org.BS_PBCCH_BLKS, p->PCCCH_Org.BS_PAG_BLKS_RES, p->PCCCH_Org.BS_PRACH_BLKS};
  PagingParam(&o.paging_param, c);
  SplitPaging(&o.split_paging_param, p->SplitPagingParam);
  o.psi_param = {p->PSI_Param.PSI1_RepeatPeriod, p->PSI_Param.PSI_Count_HR, p->PSI_Param.PSI_Count_LR};
  PsiToDecode(&o.psi_to_decode, p->PSI_Decoding);
  o.pbcch_ts = p->TimeSlot_PBCCH;
  o.pbcch_tsc = p->Tsc_PBCCH;
  o.pccch_ts = p->TimeSlot_PCCCH;
  o.pccch_tsc = p->Tsc_PCCCH;
  l1a_CopyFreqAlloc(&o.pbcch_freq_alloc, p->FreqAlloc_PBCCH);
  l1a_CopyFreqAlloc(&o.pccch_freq_alloc, p->FreqAlloc_PCCCH);
  PowerParam(&o.global_power_control_param, p->GlobalPowerControlParam);
  NcParam(&o.nc_meas_param, p->NC_MeasParam);
  v_l1a_QbOffset = pp_Exec->qb;
  l1a2_16FifoSend(pl_Order);
}

// Nothing is read from the message: all that is needed was stored by SaveReturnContext.
void l1a8_7ReestabReq(Msg_t*) { l1a8_42ReestabReqPacketIdle(); }

void l1a8_42ReestabReqPacketIdle() {
  l1a7_2StopPackIdle52Timer();
  l1a7_4StopPackDlSingleBlockTimer();
  l1a7_5StopPackUlSingleBlockTimer();
  ForgetReestab();
  t_l1a_CtxMain* pl_Saved = s_ReestabPacketIdle.Ctx;
  t_l1a_CtxCell* pl_Cell = s_ReestabPacketIdle.Cell;
  // These three checks come before the serving context or cell is touched, so a refusal leaves the
  // current mode's data in place.
  if (!pl_Saved || !pl_Saved->p_Packet) return Blocking(0x1B082A00);
  if (!pl_Cell) return Blocking(0x1B082A01);
  t_l1a_CtxMainPacket* p = pl_Saved->p_Packet;
  if (p->PagingAction > 4) return Blocking(0x1B082A02);
  if (p_l1a_MainCtx) p_l1a_MainCtx->CipheringFlag = 0;
  pl_Saved->TimingAdvance = 0;
  pl_Saved->CipheringFlag = 0;
  pl_Saved->NbSlotSmscb = 0;
  // An action of 0 becomes 2 and 1 becomes 3; higher ones stay. As l1a8_28PagingModeInd ignores
  // page modes for 2 and 3, they have no effect after the return.
  if (p->PagingAction <= 1) p->PagingAction = static_cast<u8>(p->PagingAction + 2);  // every block read
  p->PageMode = 0;
  // The cell being left is entered for monitoring while p_l1a_MainCell still points to it.
  if (p_l1a_MainCell) InsertInBa(p_l1a_MainCell->BcchFreq);
  const bool vl_Pbcch = p->MultiframeConfig == PBCCH;
  t_exec_time sl_Exec;
  t_gsm_time sl_Gsm;
  // Timed as a new cell, even if the saved cell happens to be the serving one. The slot to listen
  // on comes from the saved context, not from the one being left.
  l1a9_20ComputeL1sMessageTimeNewCell(&sl_Exec, &sl_Gsm, pl_Cell, vl_Pbcch ? p->TimeSlot_PCCCH : pl_Saved->TimeSlotNumber);
  if (vl_Pbcch) StepBoth(&sl_Exec, &sl_Gsm, ORDER_LEAD);
  const t_l1a_CtxMainPacket* pl_Current = l1a_Packet();
  // Has to be read before the release below, after which the old packet part may no longer be
  // used.
  const u8 vl_Config = pl_Current ? pl_Current->MultiframeConfig : p->MultiframeConfig;
  l1a_ReleaseCtx(&p_l1a_MainCtx);
  p_l1a_MainCtx = pl_Saved;
  p_l1a_MainCell = pl_Cell;
  // Emptied without a release: the saved context has just become the serving one, so releasing it
  // would free the context in use.
  s_ReestabPacketIdle = {};
  if (vl_Pbcch)
    l1a8_31CreateModeIdle52Req(&sl_Exec, &sl_Gsm, NO_GAIN);
  else
    l1a8_30CreateModeIdle51Req(&sl_Exec, &sl_Gsm, NO_GAIN);
  // The saved context takes over the multiframe structure that was current before the return. It
  // is set last because vl_Pbcch had to be taken from the saved value; the order builders do not
  // read this field.
  p->MultiframeConfig = vl_Config;
  ++s_l1s_Dbg.NbPackReestabReq;
}

// ---- Packet access ----------------------------------------------------------------------

void l1a8_11FullPccchReq(Msg_t* pp_Msg) {
  const t_l1a_Macph_PackFullPccchReq& r = pp_Msg->Body.Macph_PackFullPccchReq;
  CommonEntry(true);
  if (!p_l1a_MainCtx || !p_l1a_MainCtx->p_Packet) return;
  p_l1a_MainCtx->TxPower = r.PMAX;
  // Action 2 also makes l1a8_28PagingModeInd leave the mode alone, so a page mode received during
  // the access does not trigger an idle order.
  p_l1a_MainCtx->p_Packet->PagingAction = 2;
  t_req* pl_Order = l1a_NewOrder(MP_pack_mode_PCCCH_req);
  t_pack_mode_PCCCH_req& o = pl_Order->pack_mode_PCCCH_req;
  const t_l1a_PRACH_ControlParam& c = r.PRACH_ControlParam;
  o.prach_param = {c.MaxRetrans,        c.S,          c.TxInteger, c.PersistenceLevel, r.AccessBurstType,
                   r.PRACH_RandomSize, r.PRACH_Data, r.PMAX};
  o.bsic = l1a_CellBsic(p_l1a_MainCell);
  // The start is given in the cell's GSM time alone, five frames after the reference; this order
  // gets no execution time.
  o.gsm_time = {v_l1a_RefTime, l1a_CellDiv(p_l1a_MainCell)};
  l1a2_24AddToGsmTime(&o.gsm_time, ORDER_LEAD);
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbFullPccchReq;
}

void l1a8_29FullCcchReq(Msg_t* pp_Msg) {
  const Ph_FullCcchReq_t& r = pp_Msg->Body.Ph_FullCcchReq;
  CommonEntry(true);
  if (!p_l1a_MainCtx || !p_l1a_MainCtx->p_Packet) return;
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  t_l1a_CtxMainPacket* p = c->p_Packet;
  // Marks a call set-up started from packet mode; ReleaseLlcOnLeave clears it at the next idle
  // request.
  v_l1a_CsCallPending = 1;
  c->TxPower = r.RachPw;
  // Action 0 becomes 2 and any other becomes 3, and with both l1a8_28PagingModeInd sends no idle
  // order.
  p->PagingAction = p->PagingAction != 0 ? 3 : 2;
  const u8 vl_Ts = static_cast<u8>(2 * (r.CchCnfGrp & 3));
  t_req* pl_Order = l1a_NewOrder(MP_pack_mode_CCCH_req);
  t_pack_mode_CCCH_req& o = pl_Order->pack_mode_CCCH_req;
  // Takes the slot in use so far from the context, so it must run before TimeSlotNumber is set to
  // the new one.
  l1a9_21ComputeL1sMessageTimeSameCell(&o.exec_time, &o.gsm_time, p_l1a_MainCell, vl_Ts, c->TimeSlotNumber);
  StepBoth(&o.exec_time, &o.gsm_time, ORDER_LEAD);
  c->TimeSlotNumber = vl_Ts;
  o.ta_power.ta = 0;
  o.access_bursts.bsic = l1a_CellBsic(p_l1a_MainCell);
  o.access_bursts.random_ref = 0;
  // Any value other than 1 means no access burst, and the burst type, power and retry fields are
  // then not filled in.
  p->SendRach = r.SendRach == 1 ? 1 : 0;
  if (p->SendRach) {
    o.access_bursts.type = 1;
    o.ta_power.power = c->TxPower;
    // RachParam packs the RACH control values: bits 7-6 are the retransmission code, bits 5-2 the
    // spreading code. For 0xB4 (10 1101 00) they are 2 and 13.
    o.max_retrans = static_cast<u8>(r.RachParam >> 6);
    o.tx_integer = static_cast<u8>((r.RachParam >> 2) & 0xF);
    o.estabcause = r.EstabCause;
    o.rach_random_size = r.RandSize;
  }
  v_l1a_QbOffset = o.exec_time.qb;
  l1a2_16FifoSend(pl_Order);
}

void l1a8_60PackCtrlAckReq(Msg_t* pp_Msg) {
  // Two different requests come here, and the operation type says which member of the message body
  // is valid. Reading the other one would misinterpret the data.
  const bool vl_Transfer = pp_Msg->Header.v_OperationType == MACPH_PACK_TRANSFER_REQ;
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  t_l1a_CtxMainPacket* p = l1a_Packet();
  if (!p) return;
  // Taken once at the start, so all branches below agree on the channel structure.
  const u8 vl_Pbcch = p->MultiframeConfig;
  if (vl_Transfer) {
    // A transfer request is accepted here only with a PBCCH, because its access burst uses the
    // PCCCH slot and training sequence stored in the context.
    if (vl_Pbcch != PBCCH) return Blocking(0x1B083C03);
  } else {
    const t_l1a_Macph_PackCtrlAckReq& r = pp_Msg->Body.Macph_PackCtrlAckReq;
    // With a PBCCH the request must carry the "no frequencies" marker. Otherwise the count must
    // stay within the limit and the burst type must be 0. All refusals come before any wait is
    // cancelled.
    if (vl_Pbcch == PBCCH && r.FreqAlloc.NbFreq != PH_PACK_NB_FREQ_NONE) return Blocking(0x1B083C02);
    if (vl_Pbcch != PBCCH && r.FreqAlloc.NbFreq > PH_PACK_NB_FREQ_CTRL_ACK) return Blocking(0x1B083C00);
    if (vl_Pbcch != PBCCH && r.AccessBurstType != 0) return Blocking(0x1B083C01);
  }
  l1a7_2StopPackIdle52Timer();
  l1a7_4StopPackDlSingleBlockTimer();
  l1a7_5StopPackUlSingleBlockTimer();
  // For a transfer request the transfer wait is left running, which is why CancelWaits is not used
  // here.
  if (!vl_Transfer) l1a7_3StopPackTransferTimer();
  l1a8_34DeleteRepeatAllocCnf();
  ForgetReestab();
  t_req* pl_Order = l1a_NewOrder(MP_pack_mode_ctrl_ack_req);
  t_pack_mode_ctrl_ack_req& o = pl_Order->pack_mode_ctrl_ack_req;
  o.exec_time = {v_l1a_RefTime, 0};
  o.gsm_time = {v_l1a_RefTime, l1a_CellDiv(p_l1a_MainCell)};
  o.bsic = l1a_CellBsic(p_l1a_MainCell);
  if (vl_Transfer) {
    const t_l1a_Macph_PackTransferReq& r = pp_Msg->Body.Macph_PackTransferReq;
    o.freq_alloc.nb_freq = PH_PACK_NB_FREQ_NONE;
    o.timeslot = p->TimeSlot_PCCCH;
    o.tsc = p->Tsc_PCCCH;
    o.access_burst_type = r.AccessBurstType;
    // Sets the order's power and the context's together, so later orders that use TxPower agree.
    o.pmax = c->TxPower = r.PMAX;
    o.ta = r.Packet_TA.TA;
  } else {
    const t_l1a_Macph_PackCtrlAckReq& r = pp_Msg->Body.Macph_PackCtrlAckReq;
    c->TxPower = r.PMAX;
    // Must come before the slot and frequencies below are overwritten, since the copy is what
    // packet idle returns to. The false keeps the slot as it stands.
    SaveReturnContext(false);
    if (vl_Pbcch == PBCCH) {
      o.timeslot = p->TimeSlot_PCCCH;
    } else {
      // The offset to the new slot is counted from the old one and must not be negative. At 625
      // quarter bits a slot and 5000 a frame, going from slot 6 to slot 1 gives -3125, which
      // becomes 1875; that slot lies in the next frame, so the GSM time moves on by one.
      s32 q = L1_QB_PER_SLOT * (s32{r.TimeSlot} - s32{c->TimeSlotNumber});
      if (q < 0) {
        q += L1_QB_PER_FRAME;
        l1a2_24AddToGsmTime(&o.gsm_time, 1);
      }
      o.exec_time.qb = static_cast<u16>(q);
      c->TimeSlotNumber = r.TimeSlot;
      // Both channels are set to the assigned slot, training sequence and frequencies, so later
      // users of either see the same physical channel.
      p->TimeSlot_PBCCH = p->TimeSlot_PCCCH = r.TimeSlot;
      p->Tsc_PBCCH = p->Tsc_PCCCH = r.Tsc;
      p->FreqAlloc_PBCCH = p->FreqAlloc_PCCCH = r.FreqAlloc;
      o.timeslot = r.TimeSlot;
    }
    o.access_burst_type = r.AccessBurstType;
    o.tsc = r.Tsc;
    o.pmax = r.PMAX;
    l1a_CopyFreqAlloc(&o.freq_alloc, r.FreqAlloc);
    o.ta = 255;
  }
  const u16 vl_Lead = vl_Transfer ? 3 : 4;
  // A transfer request starts three frames after the reference and an acknowledgement four, both
  // less than ORDER_LEAD.
  StepBoth(&o.exec_time, &o.gsm_time, vl_Lead);
  v_l1a_QbOffset = o.exec_time.qb;
  l1a2_16FifoSend(pl_Order);
}

// ---- Other requests -----------------------------------------------------------------------

void l1a8_16UpdateFullPccchReq(Msg_t* pp_Msg) {
  t_req* pl_Order = l1a_NewOrder(MP_pack_update_PCCCH_req);
  // Passes on just the new persistence level; the stored context is not changed.
  pl_Order->pack_update_PCCCH_req.persistence_level = pp_Msg->Body.Macph_PackUpdateFullPccchReq.PersistenceLevel;
  l1a2_22SetGsmTime(&pl_Order->pack_update_PCCCH_req.gsm_time);
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbUpdateFullPccchReq;
}

void l1a8_17UpdateTaTxReq(Msg_t* pp_Msg) {
  const t_l1a_Macph_PackUpdateTaTxReq& r = pp_Msg->Body.Macph_PackUpdateTaTxReq;
  // Kept so that a later idle order carries the new power control values. The update order is sent
  // even when there is no packet context to store them in.
  if (t_l1a_CtxMainPacket* p = l1a_Packet()) p->GlobalPowerControlParam = r.GlobalPowerControlParam;
  t_req* pl_Order = l1a_NewOrder(MP_pack_update_TA_Tx_req);
  t_pack_update_TA_Tx_req& o = pl_Order->pack_update_TA_Tx_req;
  const t_l1a_Packet_TA& t = r.Packet_TA;
  o.packet_ta = {t.TA, t.UL_TA_Index, t.UL_TA_TN, t.DL_TA_Index, t.DL_TA_TN};
  PowerParam(&o.global_power_control_param, r.GlobalPowerControlParam);
  std::memcpy(o.gamma.gamma_ts, r.Gamma, sizeof o.gamma.gamma_ts);
  o.pmax = r.PMAX;
  o.ta_tx_update = r.TA_TX_Update;
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbUpdateTaTxReq;
}

void l1a8_13StopPrachReq() {
  // Sent without an execution time, unlike the RACH stop order, which names a frame.
  l1a2_16FifoSend(l1a_NewOrder(MP_pack_stop_prach_req));
  ++s_l1s_Dbg.NbStopPrachReq;
}

void l1a8_18PackStopRachReq(u8) {
  // The cause passed in is ignored; the order starts five frames after the reference.
  SendStopRach(false);
  ++s_l1s_Dbg.NbPackStopRachReq;
}

void l1a8_58PackTestModeReq(Msg_t* pp_Msg) {
  t_req* pl_Order = l1a_NewOrder(MP_pack_test_req);
  pl_Order->pack_test_req.test_mode = pp_Msg->Body.Macph_PackTestModeReq.Mode;
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbPackTestModeReq;
}

void l1a8_0ExtMeasReq(Msg_t* pp_Msg) {
  const t_l1a_ExtMeasParam& r = pp_Msg->Body.Ph_PackExtMeasReq.ExtMeasParam;
  t_req* pl_Order = l1a_NewOrder(MP_pack_ext_meas_req);
  t_ext_meas_freq_list& o = pl_Order->pack_ext_meas_req.ext_meas_freq_list;
  o.int_arfcn = r.IntArfcn_EM;
  // The count comes from the network and sizes the copy below, so it is limited to the array
  // first. Three carriers then copy 6 bytes.
  o.nb_meas = l1a_ClampCount(r.NbMeas_EM, PH_PACK_EM_MAX, L1A_GD_NB_MEAS_EM);
  std::memcpy(o.arfcn, r.ArfcnList_EM, o.nb_meas * sizeof(u16));
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbExtMeasReq;
}

void l1a8_3IntMeasReq(Msg_t* pp_Msg) {
  const t_l1a_IntMeasParam& r = pp_Msg->Body.Ph_PackIntMeasReq.IntMeasParam;
  t_req* pl_Order = l1a_NewOrder(MP_pack_int_meas_req);
  t_pack_int_meas_req& o = pl_Order->pack_int_meas_req;
  o.int_meas_param = {r.IntMode, r.N_AVG_I};
  o.int_meas_index = r.IntChan.IntChanId;
  o.timeslot_allocation = r.IntChan.TimeslotAllocation;
  // The helper limits an oversized frequency count, which a plain structure copy would not do.
  l1a_CopyFreqAlloc(&o.freq_alloc, r.IntChan.FreqAlloc);
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbIntMeasReq;
}

void l1a8_4NcMeasReq(Msg_t* pp_Msg) {
  const t_l1a_NC_MeasParam& r = pp_Msg->Body.Ph_PackNc12MeasReq.NC_MeasParam;
  // Stored as well as sent, because the idle orders rebuild their measurement settings from the
  // context.
  if (t_l1a_CtxMainPacket* p = l1a_Packet()) p->NC_MeasParam = r;
  t_req* pl_Order = l1a_NewOrder(MP_pack_nc12_meas_req);
  NcParam(&pl_Order->pack_nc12_meas_req.nc_meas_param, r);
  l1a2_16FifoSend(pl_Order);
  s_l1s_Dbg.NcMode = r.NC_Mode;
  ++s_l1s_Dbg.NbNc12MeasReq;
}

void l1a8_5PsiDecodeReq(Msg_t* pp_Msg) {
  t_l1a_CtxMainPacket* p = l1a_Packet();
  if (!p) return;
  // PSI messages are read from the PBCCH, so the request is refused on the 51-multiframe
  // structure. l1a8_9SiDecodeReq refuses the opposite case.
  if (p->MultiframeConfig == CCCH51) return Blocking(0x1B080500);
  const t_l1a_PSI_Decoding& r = pp_Msg->Body.Ph_PackPsiDecodeReq.PSI_Decoding;
  // Kept so that a 52-multiframe idle order built later repeats the same selection.
  p->PSI_Decoding = r;
  t_req* pl_Order = l1a_NewOrder(MP_pack_psi_decode_req);
  PsiToDecode(&pl_Order->pack_psi_decode_req.psi_to_decode, r);
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbPsiDecodeReq;
}

void l1a8_9SiDecodeReq(Msg_t* pp_Msg) {
  t_l1a_CtxMainPacket* p = l1a_Packet();
  if (!p) return;
  if (p->MultiframeConfig == PBCCH) return Blocking(0x1B080900);
  const t_l1a_SI_Decoding& r = pp_Msg->Body.Ph_PackSiDecodeReq.SI_Decoding;
  p->SI_Decoding = r;
  ++s_l1s_Dbg.NbSiDecodeReq;
  if (v_l1a_Mode == L1A_PT) {  // the GPRS control reads the blocks
    // In transfer mode the selection is left in the serving cell's Near part and no order is sent;
    // the copy in the context serves the next 51-multiframe idle order.
    if (p_l1a_MainCell && p_l1a_MainCell->Near) {
      p_l1a_MainCell->Near->SIToDecode.SysInfoMap = r.SI_ToDecode;
      p_l1a_MainCell->Near->SIToDecode.SysInfoMode = r.SI_DecodingMode;
    }
    return;
  }
  t_req* pl_Order = l1a_NewOrder(MP_pack_si_decode_req);
  pl_Order->pack_si_decode_req.si_to_decode = {r.SI_ToDecode, r.SI_DecodingMode};
  l1a2_16FifoSend(pl_Order);
}

void l1a8_6ReadNearBcchReq(Msg_t* pp_Msg) {
  const t_l1a_Ph_PackReadNearBcchReq& r = pp_Msg->Body.Ph_PackReadNearBcchReq;
  if (IsServing(r.Arfcn)) return Blocking(0x1B080601);
  // May bring the cell back from the deleted list. The request is just noted in the cell, and no
  // order is sent from here.
  t_l1a_CtxCell* pl_Cell = FindSyncOrDeleted(r.Arfcn);
  if (!pl_Cell) return Blocking(0x1B080600);
  pl_Cell->Near->SIToDecode.SysInfoMap = r.SI_ToDecode;
  ++s_l1s_Dbg.NbReadNearBcchReq;
}

void l1a8_8SchReq(Msg_t* pp_Msg) {
  const t_l1a_Ph_PackSchReq& r = pp_Msg->Body.Ph_PackSchReq;
  // Each request replaces the previous set, so the old cells go before the new ones are created.
  l1a9_1DeleteSchEm();
  const u8 n = l1a_ClampCount(r.NbMeas_SCH, PH_PACK_SCH_MAX, L1A_GD_NB_MEAS_SCH);
  for (u8 i = 0; i < n; ++i) l1a9_10EMCreation(r.ArfcnList_SCH[i]);
  ++s_l1s_Dbg.NbSchReq;
}

// ---- Indications --------------------------------------------------------------------------

void l1a8_23PbcchInd(t_l1s_Msg* pp_Report) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(t_l1a_Ph_PackPbcchInd));
  if (!pl_Msg) return;
  t_l1a_Ph_PackPbcchInd& i = pl_Msg->Body.Ph_PackPbcchInd;
  std::memcpy(i.Data, pp_Report->pack_rx_PBCCH_ind.data, sizeof i.Data);
  i.RateGroup = pp_Report->pack_rx_PBCCH_ind.rate_group_par.rate_group;
  i.RateGroupIndex = pp_Report->pack_rx_PBCCH_ind.rate_group_par.rate_group_index;
  // The report names no carrier, so the serving one is filled in.
  i.Arfcn = Carrier(p_l1a_MainCell);
  l1a2_19SendRRMsg(pl_Msg, PH_PACK_PBCCH_IND);
}

void l1a8_24ExtMeasInd(t_l1s_Msg* pp_Report) {
  const t_ext_meas& m = pp_Report->pack_ext_meas_ind.ext_meas;
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(t_l1a_Ph_PackExtMeasCnf));
  if (!pl_Msg) return;
  t_l1a_Ph_PackExtMeasCnf& c = pl_Msg->Body.Ph_PackExtMeasCnf;
  c.NbMeas_EM = l1a_ClampCount(m.nr_neighbour_cells_rxlev, PH_PACK_EM_MAX, L1A_GD_NB_NEIGHBOURS);
  // Converts half-dB levels to the 0..63 scale, with 255 for a carrier that was not measured.
  for (u8 i = 0; i < c.NbMeas_EM; ++i) c.RxLev_EM[i] = l1a_PackRxLev(m.rxlev[i], static_cast<s16>(NO_LEVEL_EM));
  for (u8 i = 0; i < 8; ++i) c.IntMeas_EM[i] = static_cast<u8>(m.int_meas[i]);
  l1a2_19SendRRMsg(pl_Msg, PH_PACK_EXT_MEAS_CNF);
}

void l1a8_25MeasInd(t_l1s_Msg* pp_Report) {
  const t_pack_meas_ind& m = pp_Report->pack_meas_ind;
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(t_l1a_Ph_PackMeasInd));
  if (!pl_Msg) return;
  t_l1a_Ph_PackMeasInd& i = pl_Msg->Body.Ph_PackMeasInd;
  // While a carrier is locked, the others are reported with level 0. With lock 60 and serving
  // carrier 45, a serving level of 30 becomes 0; an absent one stays 255. Neighbours get 0 even
  // when they were not measured.
  const u16 vl_Lock = l1a_LockedCarrier();
  const u16 vl_Serving = Carrier(p_l1a_MainCell);
  u8 vl_Level = l1a_PackRxLev(m.packet_meas.rxlev_serving_cell, NO_LEVEL);
  if (vl_Lock != 0 && vl_Serving != vl_Lock && vl_Level != 255) vl_Level = 0;
  i.Serving = {vl_Serving, vl_Level, 0};
  u16 n = m.packet_meas.nr_of_neighbour_cell;
  // Limited by hand because the count is 16 bits wide and l1a_ClampCount takes 8: a count of 300
  // would reach it as 44 and pass unnoticed.
  if (n > PH_BA_MAX) {
    l1t_GeneralDefense(DIN_GD_NON_BLOCKING, L1A_GD_NB_NEIGHBOURS);
    n = PH_BA_MAX;
  }
  for (u16 k = 0; k < n; ++k) {
    const u16 vl_Arfcn = m.packet_meas.arfcn[k];
    u8 vl_Rx = l1a_PackRxLev(m.packet_meas.rxlev[k], NO_LEVEL);
    if (vl_Lock != 0 && vl_Arfcn != vl_Lock) vl_Rx = 0;
    i.Meas[k] = {vl_Arfcn, vl_Rx, 0};
  }
  i.NbMeas = static_cast<u8>(n);
  i.TimeReference = m.time_reference;
  l1a2_19SendRRMsg(pl_Msg, PH_PACK_MEAS_IND);
}

void l1a8_26Nc12MeasInd(t_l1s_Msg* pp_Report) {
  const t_nc_meas& m = pp_Report->pack_nc12_meas_ind.nc_meas;
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(t_l1a_Ph_PackNc12MeasInd));
  if (!pl_Msg) return;
  t_l1a_Ph_PackNc12MeasInd& i = pl_Msg->Body.Ph_PackNc12MeasInd;
  const u16 vl_Serving = Carrier(p_l1a_MainCell);
  i.Serving = {vl_Serving, l1a_PackRxLev(m.rxlev_serving_cell, NO_LEVEL), 0};
  const u16 vl_Valid = m.nr_of_neighbour_cell_rxlev;
  u16 vl_Seen = 0;
  // Valid entries may be scattered through the array, so the loop runs until as many as were
  // announced have been seen. With 2 announced and entries {none, 20, 31}, it looks at all three.
  // NbMeasNear is not set beforehand, so the count relies on the new primitive being zero-filled.
  for (u16 k = 0; k < PH_BA_MAX && vl_Seen < vl_Valid && i.NbMeasNear < PH_PACK_NEAR_MAX; ++k) {
    const u16 vl_Arfcn = m.arfcn[k];
    if (vl_Arfcn == NO_CARRIER) continue;
    ++vl_Seen;
    const t_l1a_CtxCell* pl_Cell = l1a2_42FindCellNear(&s_l1a_SyncCellList, vl_Arfcn);
    // Leaves out the serving cell and carriers that are no longer synchronised. They have already
    // been counted as seen, so the loop still ends at the right entry.
    if (!pl_Cell || pl_Cell == p_l1a_MainCell || vl_Arfcn == vl_Serving) continue;
    i.MeasNear[i.NbMeasNear++] = {vl_Arfcn, l1a_PackRxLev(m.rxlev[k], static_cast<s16>(NO_LEVEL_EM)), 0};
  }
  i.IntMeas_NC = static_cast<u8>(m.int_level_serving_cell);
  l1a2_19SendRRMsg(pl_Msg, PH_PACK_NC12_MEAS_IND);
}

void l1a8_27PackErrorInd(t_l1s_Msg* pp_Report) {
  switch (pp_Report->pack_error_ind.gprs_error_code) {
    case 2:
      if (Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(t_l1a_Ph_PackErrorInd))) {
        pl_Msg->Body.Ph_PackErrorInd.PacketError = 2;
        l1a2_19SendRRMsg(pl_Msg, PH_PACK_ERROR_IND);
      }
      break;
    case 6:
      if (Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_CcchInd_t))) {
        pl_Msg->Body.Ph_CcchInd.ChanType = PH_CHAN_BCCH;
        // Codes 6 and 32 reach RR as an ordinary BCCH or PBCCH indication with the bad-frame flag
        // set and no data, so a lost block takes the same path as a received one.
        pl_Msg->Body.Ph_CcchInd.Bfi = 1;
        pl_Msg->Body.Ph_CcchInd.Arfcn = Carrier(p_l1a_MainCell);
        l1a2_19SendRRMsg(pl_Msg, PH_CCCH_IND);
      }
      break;
    case 32:
      if (Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(t_l1a_Ph_PackPbcchInd))) {
        pl_Msg->Body.Ph_PackPbcchInd.Bfi = 1;
        pl_Msg->Body.Ph_PackPbcchInd.Arfcn = Carrier(p_l1a_MainCell);
        l1a2_19SendRRMsg(pl_Msg, PH_PACK_PBCCH_IND);
      }
      break;
    default:
      break;  // the GPRS control acts on 10, 11 and 13
  }
}

void l1a8_28PagingModeInd(Msg_t* pp_Msg) {
  // The report arrives typed as a queue message although its content is a layer-1 report, hence
  // the cast.
  const t_paging_mode_ind& m = reinterpret_cast<t_l1s_Msg*>(pp_Msg)->paging_mode_ind;
  const u8 vl_Mode = static_cast<u8>(m.mode);
  // RR is told in every case, before it is decided whether the idle order changes; a failed
  // allocation here does not stop the mode change.
  if (Msg_t* pl_Ind = l1a_NewPrimitive(sizeof(t_l1a_Ph_PackPageModeInd))) {
    pl_Ind->Body.Ph_PackPageModeInd.PageMode = vl_Mode;
    l1a2_19SendRRMsg(pl_Ind, PH_PACK_PAGE_MODE_IND);
  }
  t_l1a_CtxMainPacket* p = l1a_Packet();
  // With actions 2 and 3 the page mode would not change what is read, so neither the context nor
  // the order is touched.
  if (!p || p->PagingAction == 2 || p->PagingAction == 3) return;
  // Must be stored before the order is built, because the builders derive the paging action from
  // it.
  p->PageMode = vl_Mode;
  // The new order is timed from the frame named in the report, not from the reference time, with
  // no quarter-bit shift.
  t_exec_time sl_Exec = {m.exec_time.tdma_frame, 0};
  t_gsm_time sl_Gsm = {m.exec_time.tdma_frame, l1a_CellDiv(p_l1a_MainCell)};
  if (p->MultiframeConfig == PBCCH) {
    StepBoth(&sl_Exec, &sl_Gsm, ORDER_LEAD);
    l1a8_31CreateModeIdle52Req(&sl_Exec, &sl_Gsm, NO_GAIN);
  } else {
    l1a8_30CreateModeIdle51Req(&sl_Exec, &sl_Gsm, NO_GAIN);
  }
}

void l1a8_32Aloha51Ind(t_l1s_Msg* pp_Report) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_AlohaInd_t));
  if (!pl_Msg) return;
  pl_Msg->Body.Ph_AlohaInd.FrameNumber = pp_Report->pack_aloha_51_ind.fn;
  pl_Msg->Body.Ph_AlohaInd.AlohaRef = pp_Report->pack_aloha_51_ind.random_reference;
  // Access references from the 51-multiframe structure go to RR; those from the 52-multiframe one,
  // below, go to MAC. Both carry the frame number of the burst, so the receiver can match an
  // assignment to it.
  l1a2_19SendRRMsg(pl_Msg, PH_ALOHA_IND);
}

void l1a8_20Aloha52Ind(t_l1s_Msg* pp_Report) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(t_l1a_Macph_PackAloha52Ind));
  if (!pl_Msg) return;
  pl_Msg->Body.Macph_PackAloha52Ind.FN_Modulo42432 = pp_Report->pack_aloha_52_ind.exec_time.tdma_frame;
  pl_Msg->Body.Macph_PackAloha52Ind.PRACH_RandomReference = pp_Report->pack_aloha_52_ind.prach_random_reference;
  l1a9_43SendMACMsg(pl_Msg, MACPH_PACK_ALOHA_52_IND);
}
