// MAC's packet transfer requests: transfers with their start times and
// before-frequencies, repeat allocations, PDCH releases, single blocks,
// and the update of the PBCCH description during a transfer.
#include <cstring>

#include "din3gd.h"
#include "l1a8pack.h"
#include "l1t.h"

namespace {

// All three are distances in time. GAP and ORDER_LEAD are counted in frames, while UL_SLOTS is in
// quarter bits, because a mobile's uplink slot follows the downlink slot of the same number by
// three slots.
constexpr u16 GAP = 3, ORDER_LEAD = 5, UL_SLOTS = 3 * L1_QB_PER_SLOT;
// Thresholds in frames. A transfer at most 9 frames away is ordered directly, and so is a single
// block at most 10 away. BLOCK_NOW is both the nearest start that is checked and the result that
// stands for a missed one.
constexpr u16 TRANSFER_AT_ONCE = 9, TRANSFER_OFFSET = 8, BLOCK_NOW = 6, BLOCK_AT_ONCE = 10;

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

bool Fixed(const t_l1a_TBF_Mode& m) { return m.MAC_Mode == PH_MAC_FIXED; }
bool UlNewOrNone(const t_l1a_TBF_Mode& m) { return m.UL_Action == PH_TBF_FROM_MSG || m.UL_Action == PH_TBF_NONE_1; }

// A request that had to wait comes back through the same entry function. It counts as a replay
// only if the timer context has fired, still holds a state and points to this very message, so a
// new request is never taken for the stored one.
bool Replaying(u8 vp_TimerId, const Msg_t* pp_Msg) {
  const t_l1a_TimerCtx* c = l1a_PackTimerCtx(vp_TimerId);
  return c->Event == 1 && c->State != 0 && c->p_In == pp_Msg;
}

// Maps hold timeslot 0 in their top bit (0x80) and timeslot 7 in the lowest. A low value of 255
// means the direction has no timeslot, and it compares higher than any real one.
struct t_Slots {
  u8 ul_low, ul_map, dl_low, dl_map, new_ts, old_ts;
};

// Timeslots of a transfer request by its actions (l1a9_22 and l1a9_23).
t_Slots ComputeSlots(const t_l1a_Macph_PackTransferReq& r) {
  // The context is read here but not changed, so the function can run once to compute the delay
  // and again when the order is built. PH_TBF_KEEP needs the old allocation, so callers must call
  // it before they overwrite the context.
  const t_l1a_CtxMainPacket* p = l1a_Packet();
  t_Slots s = {255, 0, 255, 0, 255, p_l1a_MainCtx ? p_l1a_MainCtx->TimeSlotNumber : u8{0}};
  const u8 vl_UlMap = r.UL_Allocation.UL_TimeslotAllocation;
  switch (r.TBF_Mode.UL_Action) {
    case PH_TBF_FROM_MSG: {
      s.ul_map = vl_UlMap;
      const u8 vl_Ctrl = r.UL_Allocation.UL_FixedAllocation.UL_DownlinkControlTimeslot;
      // In fixed mode the mobile also listens to the control timeslot, so that slot takes part in
      // the alignment. With uplink map 0x20 (slot 2) and control slot 1, the map becomes 0x60 and
      // the lowest slot 1. Values of 8 and above add nothing.
      if (Fixed(r.TBF_Mode) && vl_Ctrl < 8) s.ul_map = static_cast<u8>(s.ul_map | 0x80 >> vl_Ctrl);
      s.ul_low = l1a9_24LowestTimeSlot(s.ul_map);
      break;
    }
    case PH_TBF_SPECIAL:
      s.ul_map = vl_UlMap;
      s.ul_low = l1a9_24LowestTimeSlot(vl_UlMap);
      break;
    case PH_TBF_KEEP:
      // Without a packet context the defaults 255 and 0 stay, as if this direction had no
      // allocation.
      if (p) s.ul_low = p->UL_TimeSlotFrameAllign, s.ul_map = p->UL_TimeSlotAllocation;
      break;
    default:
      break;
  }
  switch (r.TBF_Mode.DL_Action) {
    case PH_TBF_FROM_MSG:
    case PH_TBF_SPECIAL:
      s.dl_map = r.DL_Allocation.DL_TimeslotAllocation;
      s.dl_low = l1a9_24LowestTimeSlot(s.dl_map);
      break;
    case PH_TBF_KEEP:
      if (p) s.dl_low = p->DL_TimeSlotFrameAllign, s.dl_map = p->DL_TimeSlotAllocation;
      break;
    default:
      break;
  }
  // The lower slot of both directions becomes the new frame alignment. Uplink 3 and downlink 255
  // give 3; two times 255 falls through to the next line.
  s.new_ts = s.ul_low < s.dl_low ? s.ul_low : s.dl_low;
  if (s.new_ts > 7) s.new_ts = s.old_ts;  // no timeslot in either direction: alignment kept
  return s;
}

void StopRandomAccess() {
  const t_l1a_CtxMainPacket* p = l1a_Packet();
  // The multiframe configuration last stored in the packet context selects which random access is
  // stopped. Without a context the RACH order is used, and only that order carries an execution
  // time, 5 frames ahead and wrapped at the frame modulus.
  const bool vl_Pbcch = p && p->MultiframeConfig == 1;
  t_req* pl_Order = l1a_NewOrder(vl_Pbcch ? MP_pack_stop_prach_req : MP_stop_rach_req);
  if (!vl_Pbcch) pl_Order->stop_rach_req.exec_time = {static_cast<u16>((v_l1a_RefTime + ORDER_LEAD) % L1_FN_MOD), 0};
  l1a2_16FifoSend(pl_Order);
}

void SendTransferRej(u8 vp_Cause) {
  Msg_t* pl_Rej = l1a_NewPrimitive(sizeof(t_l1a_Macph_PackTransferRej));
  // If no primitive can be had, the rejection is dropped without a message to MAC.
  if (!pl_Rej) return;
  pl_Rej->Body.Macph_PackTransferRej.Cause = vp_Cause;
  l1a9_43SendMACMsg(pl_Rej, MACPH_PACK_TRANSFER_REJ);
}

void PacketTa(t_packet_ta* pp_To, const t_l1a_Packet_TA& t) {
  *pp_To = {t.TA, t.UL_TA_Index, t.UL_TA_TN, t.DL_TA_Index, t.DL_TA_TN};
}

// Statistics only: nothing here steers the transfer. Allocations are recorded just for actions
// that bring a new one, so after PH_TBF_KEEP the earlier values stay visible.
void CountTransfer(const t_l1a_Macph_PackTransferReq& r) {
  const t_l1a_TBF_Mode& m = r.TBF_Mode;
  t_l1s_Dbg& d = s_l1s_Dbg;
  d.UlAction = m.UL_Action;
  if (m.UL_Action == PH_TBF_FROM_MSG || m.UL_Action == PH_TBF_SPECIAL) {
    d.MacMode = m.MAC_Mode;
    d.UlAllocatedTN = r.UL_Allocation.UL_TimeslotAllocation;
  }
  if (m.UL_Action == PH_TBF_FROM_MSG) {
    if (m.MAC_Mode == PH_MAC_FIXED) {
      ++d.NbUlFix;
      d.UlDlControlTN = r.UL_Allocation.UL_FixedAllocation.UL_DownlinkControlTimeslot;
    } else if (m.MAC_Mode == PH_MAC_DYNAMIC) {
      ++d.NbUlDyn;
    } else if (m.MAC_Mode == PH_MAC_EXT_DYNAMIC) {
      ++d.NbUlExtDyn;
    }
  }
  d.DlAction = m.DL_Action;
  if (m.DL_Action == PH_TBF_FROM_MSG || m.DL_Action == PH_TBF_SPECIAL) {
    ++d.NbDl;
    d.MacMode = m.MAC_Mode;
    d.DlAllocatedTN = r.DL_Allocation.DL_TimeslotAllocation;
  }
}

// Execution time of a single block at its start time on vp_Ts.
void SingleBlockTime(t_exec_time* pp_Exec, u8* pp_AddOneFrame, u16 vp_Start, u8 vp_Ts) {
  // The quarter-bit offset counts from the slot the frame is currently aligned to, not from slot
  // 0.
  const u8 vl_Aligned = p_l1a_MainCtx ? p_l1a_MainCtx->TimeSlotNumber : 0;
  *pp_Exec = {static_cast<u16>(vp_Start % L1_FN_MOD), 0};
  // The order is timed one frame before the block; start 0 wraps to the last frame of the modulus.
  l1a9_42SubFromExecTime(pp_Exec, 1);
  s32 q = L1_QB_PER_SLOT * (s32{vp_Ts} - s32{vl_Aligned});
  *pp_AddOneFrame = 0;
  // An offset can't be negative, so a slot below the aligned one borrows a frame. With start 1000,
  // slot 2 and alignment 5, the offset is -3 slots; it becomes frame 998 plus 5 slots, and the
  // flag tells layer 1 about the borrowed frame.
  if (q < 0) {
    l1a9_42SubFromExecTime(pp_Exec, 1);
    q += L1_QB_PER_FRAME;
    *pp_AddOneFrame = 1;
  }
  pp_Exec->qb = static_cast<u16>(q);
}

// Frames to a single block's start: 6 when it is missed.
u16 SingleBlockDelay(u16 vp_Start) {
  // The check runs against the time 6 frames from now, and those 6 are added back. A start 9
  // frames ahead gives 3 + 6 = 9. A start 5 frames ahead counts as past and gives 0 + 6 = 6, as
  // does one exactly 6 ahead.
  return static_cast<u16>(l1a9_41CheckStartTime(vp_Start, static_cast<u16>((v_l1a_RefTime + BLOCK_NOW) % L1_FN_MOD)) +
                          BLOCK_NOW);
}

}  // namespace

// ---- Transfer ------------------------------------------------------------------------------

void l1a8_14TransferReq(Msg_t* pp_Msg) {
  const bool vl_Replay = Replaying(4, pp_Msg);
  // A new request replaces a waiting transfer. On a replay the context must survive, since its
  // state selects the step to run below. Waiting single blocks are given up in both cases.
  if (!vl_Replay) l1a7_3StopPackTransferTimer();
  l1a7_4StopPackDlSingleBlockTimer();
  l1a7_5StopPackUlSingleBlockTimer();
  if (vl_Replay) {
    // State 2 means the transfer already ran on the before-frequencies and only the frequency
    // change is due. State 3 means the whole transfer was held back until now.
    const u8 vl_State = s_l1a_TimerListCtx.PackTransfer.State;
    if (vl_State == 2) l1a8_52TreatFreqRedefReq(pp_Msg);
    if (vl_State == 3) l1a8_51TreatTransferReq(pp_Msg, 1);
    // Clearing comes last, because l1a8_51TreatTransferReq looks at this context to recognise the
    // start phase.
    l1a7_Clear(4);
    return;
  }
  t_l1a_Macph_PackTransferReq& r = pp_Msg->Body.Macph_PackTransferReq;
  // This step may move the start time behind a running fixed allocation, and it records a new
  // fixed allocation. Both results are used by the tests that follow, so it has to come first.
  l1a9_12HandleConcatStartTime(&r);
  if (r.StartTime == PH_PACK_NO_TIME) return l1a8_51TreatTransferReq(pp_Msg, 1);
  // For a new fixed uplink the end of the allocation decides, not its start. Start 1000 with a
  // length of 52 ends at 1052, so at frame 1100 the request is rejected, while at 1030 it still
  // goes on.
  if (l1a9_14UlStartingTimeElapsed(&r)) return SendTransferRej(PH_REJ_ELAPSED);
  const t_Slots s = ComputeSlots(r);
  t_exec_time sl_Exec;
  t_gsm_time sl_Gsm;
  l1a9_21ComputeL1sMessageTimeSameCell(&sl_Exec, &sl_Gsm, p_l1a_MainCell, s.new_ts, s.old_ts);
  // The delay includes the minimum gap and the alignment to a block start, so it can be a little
  // longer than the plain distance to the start time.
  const u16 D = l1a9_31ComputeDelayStartTime(&sl_Gsm, r.StartTime, GAP);
  if (D <= TRANSFER_AT_ONCE) return l1a8_51TreatTransferReq(pp_Msg, 1);
  const u32 vl_Ticks = l1a7_Ticks(D, TRANSFER_OFFSET);
  // The count of before-frequencies doubles as a selector: two special values mean "none" and
  // "send a control acknowledgement first". Any other value is a real count, so the transfer
  // starts now on those frequencies.
  switch (r.FreqAllocBefore.NbFreq) {
    case PH_PACK_NB_FREQ_NONE:
      // Nothing can be transferred before the start time here, so the whole request is kept with
      // state 3. Meanwhile activities that would collide with it are stopped: random access in
      // L1A_PF, else a repeat allocation that a new or absent uplink ends.
      l1a7_Wait(4, pp_Msg, 3, vl_Ticks);
      if (v_l1a_Mode == L1A_PF)
        StopRandomAccess();
      else if (Fixed(r.TBF_Mode) && UlNewOrNone(r.TBF_Mode))
        l1a8_55TreatStopRepeatAllocReq(pp_Msg);
      break;
    case PH_PACK_NB_FREQ_CTRL_ACK:
      l1a7_Wait(4, pp_Msg, 3, vl_Ticks);
      l1a8_60PackCtrlAckReq(pp_Msg);
      break;
    default:
      l1a7_Wait(4, pp_Msg, 2, vl_Ticks);
      // The 0 selects the before-frequencies and ignores the start time. The state 2 stored above
      // later brings only l1a8_52TreatFreqRedefReq, not a second transfer.
      l1a8_51TreatTransferReq(pp_Msg, 0);
      break;
  }
}

// vp_BeforeAfter is 1 for a transfer on the final frequencies at the start time and 0 for one on
// the before-frequencies as soon as possible. The slot alignment and both allocations in the
// context change here, at the moment the order is built.
void l1a8_51TreatTransferReq(Msg_t* pp_Msg, u8 vp_BeforeAfter) {
  const t_l1a_Macph_PackTransferReq& r = pp_Msg->Body.Macph_PackTransferReq;
  const t_l1a_TimerCtx& sl_Ctx = s_l1a_TimerListCtx.PackTransfer;
  // True only when a waiting request of state 3 is being replayed. It decides below whether layer
  // 1 gets a second execution time.
  const bool vl_StartPhase = sl_Ctx.Event == 1 && sl_Ctx.State == 3 && sl_Ctx.p_In == pp_Msg;
  if (Fixed(r.TBF_Mode) && UlNewOrNone(r.TBF_Mode)) l1a8_34DeleteRepeatAllocCnf();
  l1a7_2StopPackIdle52Timer();
  l1a_ReleaseCtx(&s_Reestab.Ctx);
  s_Reestab.Cell = nullptr;
  v_l1a_CsCallPending = 0;
  if (v_l1a_Mode != L1A_PT) l1a9_44ProduceLLCSem();
  t_l1a_CtxMainPacket* p = l1a_Packet();
  // The clean-up above has already taken place when this returns; only the order is left out. A
  // non-null packet context also proves that p_l1a_MainCtx may be used below.
  if (!p) return;
  // Slots and message times must be computed before the context is overwritten, since both depend
  // on the old alignment and PH_TBF_KEEP copies the old maps.
  const t_Slots s = ComputeSlots(r);
  t_req* pl_Order = l1a_NewOrder(MP_pack_mode_transfer_req);
  t_pack_mode_transfer_req& o = pl_Order->pack_mode_transfer_req;
  l1a9_21ComputeL1sMessageTimeSameCell(&o.exec_time, &o.gsm_time, p_l1a_MainCell, s.new_ts, s.old_ts);
  p_l1a_MainCtx->TimeSlotNumber = s.new_ts;
  p->DL_TimeSlotFrameAllign = s.dl_low;
  p->DL_TimeSlotAllocation = s.dl_map;
  p->UL_TimeSlotFrameAllign = s.ul_low;
  p->UL_TimeSlotAllocation = s.ul_map;
  const u16 vl_First =
      l1a9_31ComputeDelayStartTime(&o.gsm_time, vp_BeforeAfter ? r.StartTime : u16{PH_PACK_NO_TIME}, GAP);
  // Execution time and GSM time are two views of the same moment, so both move by the same number
  // of frames.
  l1a9_40AddToExecTime(&o.exec_time, vl_First);
  l1a2_24AddToGsmTime(&o.gsm_time, vl_First);
  // A transfer held for its start time has one chance only, and both fields of the second time are
  // marked as absent.
  if (vl_StartPhase) {
    o.exec_time_2 = {PH_PACK_NO_TIME, PH_PACK_NO_TIME};
    o.gsm_time_2 = {PH_PACK_NO_TIME, PH_PACK_NO_TIME};
  } else {
    // The second time is the next block boundary after the first. The minimum gap of 3 frames is
    // aligned to 4, or to 5 when the idle frame of the 13-frame cycle lies between: positions 0, 4
    // and 8 lead to 4, 8 and 0.
    const u16 vl_Second = l1a9_31ComputeDelayStartTime(&o.gsm_time, PH_PACK_NO_TIME, GAP);
    o.exec_time_2 = o.exec_time;
    o.gsm_time_2 = o.gsm_time;
    l1a9_40AddToExecTime(&o.exec_time_2, vl_Second);
    l1a2_24AddToGsmTime(&o.gsm_time_2, vl_Second);
  }
  o.tbf_mode = {r.TBF_Mode.DL_Action, r.TBF_Mode.UL_Action, r.TBF_Mode.MAC_Mode};
  const t_l1a_DL_MeasMapping& m = r.DL_Allocation.DL_MeasMapping;
  o.dl_meas_param = {m.DL_MeasStartTime, m.DL_MeasBitmap, m.DL_MeasInterval};
  o.dl_ts_alloc = {r.DL_Allocation.DL_TFI, r.DL_Allocation.DL_TimeslotAllocation};
  const t_l1a_UL_FixedAllocation& f = r.UL_Allocation.UL_FixedAllocation;
  o.ul_fixed_alloc.dl_control_timeslot = f.UL_DownlinkControlTimeslot;
  o.ul_fixed_alloc.ul_blockperiod = f.UL_BlocksOrBlockPeriods;
  o.ul_fixed_alloc.ul_allocation_bitmap_length = f.UL_AllocationBitmapLength;
  std::memcpy(o.ul_fixed_alloc.a, f.UL_AllocationBitmap, sizeof o.ul_fixed_alloc.a);
  std::memcpy(o.ul_dynamic_alloc.usf_ts, r.UL_Allocation.UL_DynamicAllocation.UL_USF, sizeof o.ul_dynamic_alloc.usf_ts);
  o.ul_dynamic_alloc.uplink_granularity = r.UL_Allocation.UL_DynamicAllocation.UL_USF_Granularity;
  o.tlli = r.UL_Allocation.TLLI;
  o.ul_ts_alloc = {r.UL_Allocation.UL_TFI, r.UL_Allocation.UL_TimeslotAllocation};
  PacketTa(&o.packet_ta, r.Packet_TA);
  o.bts_down_pwr_control = {r.BTS_DownPwrControl.P0, r.BTS_DownPwrControl.PR_Mode,
                            r.BTS_DownPwrControl.BTS_PWR_CTRL_Mode};
  std::memcpy(o.gamma.gamma_ts, r.Gamma, sizeof o.gamma.gamma_ts);
  o.alpha = r.Alpha;
  o.pmax = r.PMAX;
  o.access_burst_type = r.AccessBurstType;
  o.tsc = r.Tsc;
  o.int_meas_index = r.IntChanId;
  // Layer 1 gets the requested start time in both phases, even when the execution time above was
  // computed without it.
  o.starting_time = r.StartTime;
  o.bsic = l1a_CellBsic(p_l1a_MainCell);
  l1a_CopyFreqAlloc(&o.freq_alloc, vp_BeforeAfter ? r.FreqAlloc : r.FreqAllocBefore);
  // The slot shift of the new alignment is kept for use outside this order; it is 0 when the
  // alignment stays the same.
  v_l1a_QbOffset = o.exec_time.qb;
  l1a2_16FifoSend(pl_Order);
  CountTransfer(r);
}

void l1a8_52TreatFreqRedefReq(Msg_t* pp_Msg) {
  const t_l1a_Macph_PackTransferReq& r = pp_Msg->Body.Macph_PackTransferReq;
  t_req* pl_Order = l1a_NewOrder(MP_freq_redef_req);
  t_freq_redef_req& o = pl_Order->freq_redef_req;
  o.gsm_time = {v_l1a_RefTime, l1a_CellDiv(p_l1a_MainCell)};
  const u16 vl_Now = static_cast<u16>((v_l1a_RefTime + ORDER_LEAD) % L1_FN_MOD);
  // The change is timed at the start time but no nearer than 5 frames. At frame 1000 a start of
  // 1008 gives 3 + 5 = 8 frames, while a start already past gives 0 + 5 and so frame 1005.
  l1a2_24AddToGsmTime(&o.gsm_time, static_cast<u16>(l1a9_41CheckStartTime(r.StartTime, vl_Now) + ORDER_LEAD));
  // The count comes from the network, so it is limited before it sets the size of the copy below.
  const u8 vl_Nb = l1a_ClampCount(r.FreqAlloc.NbFreq, PH_MA_MAX, L1A_GD_NB_FREQ);
  o.ma.maio = r.FreqAlloc.Maio;
  o.ma.hsn = r.FreqAlloc.Hsn;
  o.ma.length = vl_Nb;
  std::memcpy(o.ma.ma, r.FreqAlloc.MA, vl_Nb * sizeof(u16));
  o.FreqBand = r.FreqAlloc.FreqBand;
  l1a2_16FifoSend(pl_Order);
}

void l1a8_22TransferCnf(t_l1s_Msg* pp_Report) {
  // Result 0 confirms the transfer, and the two synchronisation causes reach MAC as the reason for
  // a rejection. Other results send nothing.
  const u16 vl_Result = pp_Report->pack_mode_transfer_cnf.result;
  if (vl_Result == 0)
    l1a_SendMacCnf(MACPH_PACK_TRANSFER_CNF);
  else if (vl_Result == PH_REJ_SYNC_1 || vl_Result == PH_REJ_SYNC_2)
    SendTransferRej(static_cast<u8>(vl_Result));
}

// ---- Repeat allocation ------------------------------------------------------------------------

void l1a8_12RepeatAllocReq(Msg_t* pp_Msg) {
  const t_l1a_Macph_PackRepeatAllocReq& r = pp_Msg->Body.Macph_PackRepeatAllocReq;
  // While a transfer is waiting for its start time, its message is held in the timer context and a
  // repeat request is refused.
  if (s_l1a_TimerListCtx.PackTransfer.p_In) return Blocking(0x1B080C00);
  ++s_l1s_Dbg.NbRepeatAllocReq;
  // No frame number means that repetition ends. The recorded start goes back to the value saved
  // before l1a9_13ComputeNextAllocStartTime moved it on, so the end of the running allocation is
  // computed correctly again.
  if (r.FN_Modulo42432 == PH_PACK_NO_TIME) {
    if (t_l1a_CtxMainPacket* p = l1a_Packet())
      p->FixedConcatParam.FixedUlStartTime = p->FixedConcatParam.OldFixedUlStartTime;
    return l1a8_55TreatStopRepeatAllocReq(pp_Msg);
  }
  l1a9_13ComputeNextAllocStartTime(r.FN_Modulo42432);
  // State 1 marks a repeat order whose start has not yet been reported. It lets a stop order
  // through and makes the later indication count.
  s_l1a_TimerListCtx.PackRepeatAlloc.State = 1;
  t_req* pl_Order = l1a_NewOrder(MP_pack_start_repeat_alloc_req);
  t_pack_start_repeat_alloc_req& o = pl_Order->pack_start_repeat_alloc_req;
  PacketTa(&o.packet_ta, r.Packet_TA);
  std::memcpy(o.gamma.gamma_ts, r.Gamma, sizeof o.gamma.gamma_ts);
  o.alpha = r.Alpha;
  o.ts_override = r.TsOverride;
  o.fn_modulo42432 = r.FN_Modulo42432;
  l1a2_16FifoSend(pl_Order);
}

void l1a8_55TreatStopRepeatAllocReq(Msg_t* pp_Msg) {
  // A stop is sent only while the state is still 1; otherwise the call does nothing, so callers
  // need not check first.
  if (s_l1a_TimerListCtx.PackRepeatAlloc.State != 1) return;
  t_req* pl_Order = l1a_NewOrder(MP_pack_stop_repeat_alloc_req);
  // Both a transfer and a repeat request can arrive here, and their bodies differ. The operation
  // type tells which layout holds the frame number.
  pl_Order->pack_stop_repeat_alloc_req.fn_modulo42432 =
      pp_Msg->Header.v_OperationType == MACPH_PACK_TRANSFER_REQ ? pp_Msg->Body.Macph_PackTransferReq.FN_Modulo42432
                                                                 : pp_Msg->Body.Macph_PackRepeatAllocReq.FN_Modulo42432;
  l1a2_16FifoSend(pl_Order);
}

void l1a8_21StartRepeatAllocInd() {
  // Resetting the state with the first indication means that MAC gets one confirmation per repeat
  // request, even if layer 1 reports again.
  if (s_l1a_TimerListCtx.PackRepeatAlloc.State != 1) return;
  s_l1a_TimerListCtx.PackRepeatAlloc.State = 0;
  l1a_SendMacCnf(MACPH_PACK_REPEAT_ALLOC_CNF);
}

void l1a8_33StopRepeatAllocCnf() { l1a8_34DeleteRepeatAllocCnf(); }

// ---- PDCH release, single blocks, transfer update ----------------------------------------

void l1a8_57TreatPdchReleaseReq(Msg_t* pp_Msg) {
  const u8 vl_Available = pp_Msg->Body.Macph_PackPdchReleaseReq.TimeSlots_Available;
  t_l1a_CtxMainPacket* p = l1a_Packet();
  if (!p) return;
  const u8 vl_Ts = p_l1a_MainCtx->TimeSlotNumber;
  t_req* pl_Order = l1a_NewOrder(MP_pack_PDCH_release_req);
  t_pack_pdch_release_req& o = pl_Order->pack_pdch_release_req;
  t_gsm_time sl_Gsm;
  // Old and new slot are the same, so the offset is 0 and the release leaves the frame alignment
  // as it is.
  l1a9_21ComputeL1sMessageTimeSameCell(&o.exec_time, &sl_Gsm, p_l1a_MainCell, vl_Ts, vl_Ts);
  l1a9_40AddToExecTime(&o.exec_time, l1a9_31ComputeDelayStartTime(&sl_Gsm, PH_PACK_NO_TIME, GAP));
  // Slots can only be taken away here. Map 0x60 with 0x20 available becomes 0x20 and its lowest
  // slot moves from 1 to 2; an emptied map gives 255.
  p->DL_TimeSlotAllocation &= vl_Available;
  p->UL_TimeSlotAllocation &= vl_Available;
  p->DL_TimeSlotFrameAllign = l1a9_24LowestTimeSlot(p->DL_TimeSlotAllocation);
  p->UL_TimeSlotFrameAllign = l1a9_24LowestTimeSlot(p->UL_TimeSlotAllocation);
  o.ts_available = vl_Available;
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbPdchReleaseReq;
}

void l1a8_10DlSingleBlockReq(Msg_t* pp_Msg) {
  const t_l1a_Macph_PackDlSingleBlockReq& r = pp_Msg->Body.Macph_PackDlSingleBlockReq;
  if (r.StartTime == PH_PACK_NO_TIME) return Blocking(0x1B080A00);
  const bool vl_Replay = Replaying(5, pp_Msg);
  // On a replay this timer context is left alone until the order is sent and then cleared. The
  // other waiting packet requests are cancelled either way.
  if (!vl_Replay) l1a7_4StopPackDlSingleBlockTimer();
  l1a7_2StopPackIdle52Timer();
  l1a7_3StopPackTransferTimer();
  l1a7_5StopPackUlSingleBlockTimer();
  if (vl_Replay) {
    l1a8_53TreatDlSingleBlockReq(pp_Msg);
    l1a7_Clear(5);
    return;
  }
  const u16 T = SingleBlockDelay(r.StartTime);
  if (T == BLOCK_NOW) return;  // missed: MAC gets no answer
  // Only starts more than 10 frames away wait. Delays of 7 to 10 go straight to the order below,
  // which computes its time from the start time and not from this delay.
  if (T > BLOCK_AT_ONCE) return l1a7_Wait(5, pp_Msg, 1, l1a7_Ticks(T, BLOCK_AT_ONCE));
  l1a8_53TreatDlSingleBlockReq(pp_Msg);
}

void l1a8_53TreatDlSingleBlockReq(Msg_t* pp_Msg) {
  const t_l1a_Macph_PackDlSingleBlockReq& r = pp_Msg->Body.Macph_PackDlSingleBlockReq;
  t_req* pl_Order = l1a_NewOrder(MP_pack_mode_dl_single_block_req);
  t_pack_mode_dl_single_block_req& o = pl_Order->pack_mode_dl_single_block_req;
  SingleBlockTime(&o.exec_time, &o.add_one_frame, r.StartTime, r.TimeSlot);
  o.tsc = r.Tsc;
  l1a_CopyFreqAlloc(&o.freq_alloc, r.FreqAlloc);
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbDlSingleBlockReq;
}

void l1a8_15UlSingleBlockReq(Msg_t* pp_Msg) {
  const t_l1a_Macph_PackUlSingleBlockReq& r = pp_Msg->Body.Macph_PackUlSingleBlockReq;
  if (r.StartTime == PH_PACK_NO_TIME) return Blocking(0x1B080F00);
  const bool vl_Replay = Replaying(6, pp_Msg);
  if (!vl_Replay) l1a7_5StopPackUlSingleBlockTimer();
  l1a7_3StopPackTransferTimer();
  l1a7_4StopPackDlSingleBlockTimer();
  if (vl_Replay) {
    l1a8_54TreatUlSingleBlockReq(pp_Msg);
    l1a7_Clear(6);
    return;
  }
  const u16 T = SingleBlockDelay(r.StartTime);
  // Unlike a missed downlink block, a missed uplink block is reported to MAC as a rejection.
  if (T == BLOCK_NOW) return l1a_SendMacCnf(MACPH_PACK_UL_SINGLE_BLOCK_REJ);
  if (T > BLOCK_AT_ONCE) {
    l1a7_Wait(6, pp_Msg, 1, l1a7_Ticks(T, BLOCK_AT_ONCE));
    // Random access is stopped as soon as the block is scheduled, not when it is sent.
    StopRandomAccess();
    return;
  }
  l1a8_54TreatUlSingleBlockReq(pp_Msg);
}

void l1a8_54TreatUlSingleBlockReq(Msg_t* pp_Msg) {
  const t_l1a_Macph_PackUlSingleBlockReq& r = pp_Msg->Body.Macph_PackUlSingleBlockReq;
  v_l1a_CsCallPending = 0;
  l1a9_44ProduceLLCSem();
  t_req* pl_Order = l1a_NewOrder(MP_pack_mode_ul_single_block_req);
  t_pack_mode_ul_single_block_req& o = pl_Order->pack_mode_ul_single_block_req;
  SingleBlockTime(&o.exec_time, &o.add_one_frame, r.StartTime, r.TimeSlot);
  // The three slots are added after the frame borrow, so the offset may exceed one frame: slot
  // offset 7 becomes 10 slots. It is not carried into the frame number.
  o.exec_time.qb = static_cast<u16>(o.exec_time.qb + UL_SLOTS);
  o.gamma_ts = r.Gamma_TN;
  o.alpha = r.Alpha;
  o.pmax = r.PMAX;
  o.bsic = r.Tsc;
  std::memcpy(o.data, r.Data, sizeof o.data);
  PacketTa(&o.packet_ta, r.Packet_TA);
  l1a_CopyFreqAlloc(&o.freq_alloc, r.FreqAlloc);
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbUlSingleBlockReq;
}

void l1a8_59UlSingleBlockCnf() { l1a_SendMacCnf(MACPH_PACK_UL_SINGLE_BLOCK_CNF); }

void l1a8_56TreatUpdateTransferReq(Msg_t* pp_Msg) {
  const t_l1a_Ph_PackUpdateTransferReq& r = pp_Msg->Body.Ph_PackUpdateTransferReq;
  t_l1a_CtxMainPacket* p = l1a_Packet();
  if (!p) return;
  // Later requests work with the stored description; StopRandomAccess, for one, chooses its order
  // by this configuration.
  p->MultiframeConfig = r.Config51Or52;
  p->PSI_Param = r.PSI_Param;
  // The period is coded one lower than its value. In eight bits 255 + 1 becomes 0, which
  // l1a9_30ComputeDelayStartPSI1 reads as 256; the order below carries the same stored value.
  p->PSI_Param.PSI1_RepeatPeriod = static_cast<u8>(r.PSI_Param.PSI1_RepeatPeriod + 1);
  p->PCCCH_Org = r.PCCCH_Org;
  p->TimeSlot_PBCCH = r.TimeSlot_PBCCH;
  p->Tsc_PBCCH = r.Tsc_PBCCH;
  p->FreqAlloc_PBCCH = r.FreqAlloc_PBCCH;
  t_req* pl_Order = l1a_NewOrder(MP_pack_update_transfer_req);
  t_pack_update_transfer_req& o = pl_Order->pack_update_transfer_req;
  o.exec_time = {static_cast<u16>((v_l1a_RefTime + ORDER_LEAD) % L1_FN_MOD), 0};
  o.pccch_org = {r.PCCCH_Org.BS_PBCCH_BLKS, r.PCCCH_Org.BS_PAG_BLKS_RES, r.PCCCH_Org.BS_PRACH_BLKS};
  o.psi_param = {p->PSI_Param.PSI1_RepeatPeriod, r.PSI_Param.PSI_Count_HR, r.PSI_Param.PSI_Count_LR};
  o.pbcch_ts = r.TimeSlot_PBCCH;
  o.pbcch_tsc = r.Tsc_PBCCH;
  l1a_CopyFreqAlloc(&o.pbcch_freq_alloc, r.FreqAlloc_PBCCH);
  l1a2_16FifoSend(pl_Order);
  ++s_l1s_Dbg.NbUpdateTransferReq;
}
