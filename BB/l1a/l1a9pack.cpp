// Timing and list helpers of the packet requests: message times on the
// serving or a new cell, PSI1 and start-time delays, dummy paging blocks,
// the running fixed allocation, and checked copies of network counts.
#include <cstring>

#include "din3gd.h"
#include "l1a8pack.h"
#include "l1t.h"
#include "trace.h"

namespace {

// Frame numbers wrap, so past and future can be told apart only by distance. A start more than
// 31900 frames ahead is taken as already past; PAST_LIMIT does the same for repeat allocations.
constexpr u16 BLOCK_FRAMES = 4, MF52 = 52, START_LIMIT = 31900, PAST_LIMIT = 20000;
constexpr u16 DUMMY_PAGING = 0x8004;
enum : u8 { LLC_SEM = 53 };

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

// A cell without neighbour data counts as having no time offset, so the computations below treat
// it like the serving time base.
u16 CellMod(const t_l1a_CtxCell* pp_Cell) { return pp_Cell && pp_Cell->Near ? pp_Cell->Near->Time.fn_mod42432 : 0; }
s16 CellQb(const t_l1a_CtxCell* pp_Cell) { return pp_Cell && pp_Cell->Near ? pp_Cell->Near->Time.Qb : 0; }

u16 Mod(u32 vp_Frame) { return static_cast<u16>(vp_Frame % L1_FN_MOD); }
// t1 earlier than t2 (modulo 42432, within 20000 frames).
bool Earlier(u16 vp_T1, u16 vp_T2) { return vp_T1 != vp_T2 && l1a2_27T1LowerT2Mod42432(vp_T1, vp_T2); }

u8 Bits(u8 vp_Map) {
  u8 n = 0;
  // Each turn clears the lowest set bit, so 0x60 takes two turns and gives 2.
  for (; vp_Map; vp_Map &= static_cast<u8>(vp_Map - 1)) ++n;
  return n;
}

}  // namespace

u8 l1a_CellBsic(const t_l1a_CtxCell* pp_Cell) { return pp_Cell && pp_Cell->Near ? pp_Cell->Near->BSIC : 0; }
u16 l1a_CellDiv(const t_l1a_CtxCell* pp_Cell) { return pp_Cell && pp_Cell->Near ? pp_Cell->Near->Time.fn_div42432 : 0; }
// A null result covers both a missing main context and one without packet data, so callers need a
// single test.
t_l1a_CtxMainPacket* l1a_Packet() { return p_l1a_MainCtx ? p_l1a_MainCtx->p_Packet : nullptr; }

void l1a9_21ComputeL1sMessageTimeSameCell(t_exec_time* pp_Exec, t_gsm_time* pp_Gsm, const t_l1a_CtxCell* pp_Cell,
                                         u8 vp_NewTs, u8 vp_OldTs) {
  pp_Exec->tdma_frame = v_l1a_RefTime;
  *pp_Gsm = {v_l1a_RefTime, l1a_CellDiv(pp_Cell)};
  s32 q = L1_QB_PER_SLOT * (s32{vp_NewTs} - s32{vp_OldTs});
  // Moving to a lower slot reaches its next occurrence, which already belongs to the following
  // frame. From slot 4 to 1 the offset is -3 slots, becomes 5, and the GSM time advances by one.
  // The execution frame stays, as it counts in the old alignment.
  if (q < 0) {
    q += L1_QB_PER_FRAME;
    l1a2_24AddToGsmTime(pp_Gsm, 1);
  }
  pp_Exec->qb = static_cast<u16>(q);
}

void l1a9_20ComputeL1sMessageTimeNewCell(t_exec_time* pp_Exec, t_gsm_time* pp_Gsm, const t_l1a_CtxCell* pp_Cell,
                                        u8 vp_NewTs) {
  // The sum may pass the modulus; the overflow is carried into the upper part of the frame number.
  const u32 vl_Frame = u32{v_l1a_RefTime} + CellMod(pp_Cell);
  *pp_Gsm = {Mod(vl_Frame), static_cast<u16>((l1a_CellDiv(pp_Cell) + vl_Frame / L1_FN_MOD) % L1_FN_DIV)};
  s32 q = L1_QB_PER_SLOT * s32{vp_NewTs} + CellQb(pp_Cell);
  // The offset must lie within one frame, and the GSM time makes up for each correction. Slot 6
  // plus a cell offset of 4 slots gives 10, which becomes 2 with the GSM time one frame back.
  if (q >= L1_QB_PER_FRAME) {
    q -= L1_QB_PER_FRAME;
    l1a2_23SubFromGsmTime(pp_Gsm, 1);
  } else if (q < 0) {
    q += L1_QB_PER_FRAME;
    l1a2_24AddToGsmTime(pp_Gsm, 1);
  }
  pp_Exec->qb = static_cast<u16>(q);
  pp_Exec->tdma_frame = v_l1a_RefTime;
}

void l1a9_40AddToExecTime(t_exec_time* pp_Exec, u16 vp_Frames) {
  pp_Exec->tdma_frame = Mod(u32{pp_Exec->tdma_frame} + vp_Frames);
}

void l1a9_42SubFromExecTime(t_exec_time* pp_Exec, u16 vp_Frames) {
  // Adding the modulus before subtracting keeps the unsigned value from going below zero: frame 0
  // minus 1 gives the last frame.
  pp_Exec->tdma_frame = Mod(u32{pp_Exec->tdma_frame} + L1_FN_MOD - vp_Frames % L1_FN_MOD);
}

u16 l1a9_30ComputeDelayStartPSI1(const t_gsm_time* pp_Gsm, u8 vp_Period, u8 vp_PccchTs, u8 vp_PbcchTs) {
  // An eight-bit period can't hold 256, so 0 stands for it.
  const u32 vl_Period = vp_Period ? vp_Period : 256u;
  const bool vl_Lower = vp_PbcchTs < vp_PccchTs;
  const u32 F = u32{L1_FN_MOD} * pp_Gsm->fn_div42432 + pp_Gsm->fn_mod42432;
  // Rounds up to the next 52-multiframe with room for preparation, then steps on to one whose
  // number divides by the period. With frame 100, period 4 and a PBCCH slot not below the PCCCH
  // slot, 156 is multiframe 3, so 208 is chosen.
  u32 vl_F2 = (F + (vl_Lower ? 7u : 6u) + MF52 - 1) / MF52 * MF52;
  while ((vl_F2 / MF52) % vl_Period != 0) vl_F2 += MF52;
  // The order goes one frame ahead of the block, or two for a lower PBCCH slot. In the example
  // this is frame 207, a delay of 107. Either way at least 5 frames remain.
  const u16 T = Mod(vl_F2 - (vl_Lower ? 2u : 1u));
  const u16 vl_Now = pp_Gsm->fn_mod42432;
  return static_cast<u16>(T >= vl_Now ? T - vl_Now : T + L1_FN_MOD - vl_Now);
}

void l1a9_11InsertDummyPaging(u16* pp_BitMap) {
  u32 vl_Run = 0;
  for (u32 i = 0; i < 64; ++i) {
    if (pp_BitMap[i] != 0) {
      // The ninth empty entry in a row gets a dummy, so at most eight stay empty together. An
      // empty map gets its first dummies at entries 8 and 17.
      vl_Run = 0;
    } else if (++vl_Run == 9) {
      pp_BitMap[i] = DUMMY_PAGING;
      vl_Run = 0;
    }
  }
  // The run at the end continues into the start of the cycle.
  for (u32 i = 0; i < 64 && pp_BitMap[i] == 0; ++i) {
    // The bitmap is cyclic, so the end and the start are counted as one run. The start holds at
    // most eight empty entries after the first pass; reaching 10 therefore means that entry 63
    // itself is empty and can take the dummy.
    if (++vl_Run >= 10) {
      pp_BitMap[63] = DUMMY_PAGING;
      break;
    }
  }
}

void l1a9_44ProduceLLCSem() {
  // The semaphore is raised only when a task is waiting on it, so repeated calls don't pile up
  // units.
  if (RtkSemTest(LLC_SEM) != RTK_SEM_WAITERS) return;
  RtkSemProduce(LLC_SEM);
  u8 vl_Value = 27;
  tra1_2TraceApplOutput(PROCESS_L1A, 0, 103, nullptr, 1, &vl_Value);
}

u16 l1a9_41CheckStartTime(u16 vp_Start, u16 vp_Now) {
  if (vp_Start == PH_PACK_NO_TIME) return 0;
  // Both values are reduced first, so a start beyond the wrap works. Start 10 seen from 42430
  // gives 12, while start 990 seen from 1000 gives 42422, above the limit, and so 0.
  const u16 d = Mod(u32{vp_Start} % L1_FN_MOD + L1_FN_MOD - vp_Now % L1_FN_MOD);
  return d <= START_LIMIT ? d : 0;
}

u8 l1a9_32FirstBurstAlignment(u8 vp_FnMod13) {
  // Frames to add to reach a block start at position 0, 4 or 8 of the 13-frame cycle. Position 12
  // is the idle frame, so 9 needs 4 frames to reach the next 0.
  static constexpr u8 a_Align[13] = {0, 3, 2, 1, 0, 3, 2, 1, 0, 4, 3, 2, 1};
  return vp_FnMod13 < 13 ? a_Align[vp_FnMod13] : 0;
}

u16 l1a9_31ComputeDelayStartTime(const t_gsm_time* pp_Gsm, u16 vp_Start, u16 vp_Gap) {
  const u32 f = pp_Gsm->fn_mod42432;
  // The result lies one frame before a block start, hence the + 1 in both checks. From frame 100
  // with gap 3 and start 120: 103, plus 16 is 119, plus alignment 1 is 120, so the delay is 20.
  u32 v = f + vp_Gap;
  v += l1a9_41CheckStartTime(vp_Start, Mod(v + 1));
  v += l1a9_32FirstBurstAlignment(static_cast<u8>((v + 1) % 13));
  return static_cast<u16>(v - f);
}

u8 l1a9_24LowestTimeSlot(u8 vp_Map) {
  for (u8 t = 0; t < 8; ++t)
    if (vp_Map & (0x80 >> t)) return t;
  return 255;
}

void l1a9_12HandleConcatStartTime(t_l1a_Macph_PackTransferReq* pp_Req) {
  t_l1a_CtxMainPacket* p = l1a_Packet();
  if (!p) return;
  t_l1a_FixedConcatParam& sl_Fixed = p->FixedConcatParam;
  const t_l1a_TBF_Mode& sl_Mode = pp_Req->TBF_Mode;
  if (sl_Mode.DL_Action == PH_TBF_SPECIAL) {
    if (sl_Fixed.FixedUlStartTime == PH_PACK_NO_TIME) return Blocking(0x1B090C00);
    const u16 E = Mod(u32{sl_Fixed.FixedUlStartTime} + sl_Fixed.FixedUlAllocLength);
    // A downlink tied to a running fixed uplink must not begin before that uplink ends. With start
    // 1000 and length 52, at frame 1020 a missing or earlier start becomes 1055. Once the uplink
    // is over, the request stays unchanged.
    if (Earlier(v_l1a_RefTime, E) && (pp_Req->StartTime == PH_PACK_NO_TIME || Earlier(pp_Req->StartTime, E)))
      pp_Req->StartTime = Mod(u32{E} + 3);
    return;
  }
  if (sl_Mode.MAC_Mode == PH_MAC_FIXED && sl_Mode.UL_Action == PH_TBF_FROM_MSG) {
    const t_l1a_UL_FixedAllocation& sl_Alloc = pp_Req->UL_Allocation.UL_FixedAllocation;
    u32 n = 1;
    // With the value 1 each bitmap bit covers a whole block period. Otherwise the bits are shared
    // among the allocated slots, so an empty slot map would mean a division by zero.
    if (sl_Alloc.UL_BlocksOrBlockPeriods != 1) {
      n = Bits(pp_Req->UL_Allocation.UL_TimeslotAllocation);
      if (n == 0) return Blocking(0x1B090C01);
    }
    // Rounds up to whole block periods and adds one idle frame for every 12 block frames: 24 bits
    // on 2 slots give 12 periods, 48 + 4 = 52 frames.
    const u32 q = (sl_Alloc.UL_AllocationBitmapLength + n - 1) / n;
    sl_Fixed.FixedUlAllocLength = static_cast<u16>(BLOCK_FRAMES * q + BLOCK_FRAMES * q / 12);
    sl_Fixed.FixedUlStartTime = pp_Req->StartTime;
    return;
  }
  if (sl_Mode.MAC_Mode == PH_MAC_FIXED && sl_Mode.UL_Action == PH_TBF_KEEP) return;
  // Any other request ends the record of the fixed allocation; PH_PACK_NO_TIME is what the
  // functions below test for.
  sl_Fixed.FixedUlStartTime = PH_PACK_NO_TIME;
}

u8 l1a9_14UlStartingTimeElapsed(const t_l1a_Macph_PackTransferReq* pp_Req) {
  const t_l1a_CtxMainPacket* p = l1a_Packet();
  if (!p || pp_Req->TBF_Mode.MAC_Mode != PH_MAC_FIXED || pp_Req->TBF_Mode.UL_Action != PH_TBF_FROM_MSG) return 0;
  const t_l1a_FixedConcatParam& f = p->FixedConcatParam;
  if (f.FixedUlStartTime == PH_PACK_NO_TIME) return 0;
  // An allocation that ends exactly at the current frame does not yet count as elapsed.
  return Earlier(Mod(u32{f.FixedUlStartTime} + f.FixedUlAllocLength), v_l1a_RefTime) ? 1 : 0;
}

void l1a9_13ComputeNextAllocStartTime(u16 vp_Fn) {
  t_l1a_CtxMainPacket* p = l1a_Packet();
  if (!p) return;
  t_l1a_FixedConcatParam& f = p->FixedConcatParam;
  // A zero length would break the division below, and without a recorded start there is nothing to
  // repeat.
  if (f.FixedUlStartTime == PH_PACK_NO_TIME || f.FixedUlAllocLength == 0) return Blocking(0x1B090D00);
  const u16 d = Mod(u32{vp_Fn} % L1_FN_MOD + L1_FN_MOD - f.FixedUlStartTime);
  // A large distance means that the frame lies before the recorded start, so the record already
  // points past it and stays unchanged.
  if (d > PAST_LIMIT) return;
  f.OldFixedUlStartTime = f.FixedUlStartTime;
  const u32 k = d / f.FixedUlAllocLength;
  // One step more than the whole allocations that fit puts the start beyond vp_Fn. With start
  // 1000, length 52 and frame 1060, two steps lead to 1104.
  for (u32 i = 0; i <= k; ++i) {
    f.FixedUlStartTime = Mod(u32{f.FixedUlStartTime} + f.FixedUlAllocLength);
    // Shifts a start that would run over the idle frame. With length 4, position 8 leads to 12,
    // and as 12 + 4 exceeds 12 the start moves to position 0.
    if (f.FixedUlStartTime % 13 + f.FixedUlAllocLength % 13 > 12) f.FixedUlStartTime = Mod(u32{f.FixedUlStartTime} + 1);
  }
}

u8 l1a_PackRxLev(s32 vp_HalfDb, s32 vp_Absent) {
  // The caller's absent marker is tested before the conversion, since it is no real level.
  if (vp_HalfDb == vp_Absent) return 255;
  return l1s9_RxLev(static_cast<s16>(vp_HalfDb));
}

u8 l1a_ClampCount(u8 vp_Count, u8 vp_Max, u32 vp_Code) {
  // Too large a count is reported and cut, not refused, so processing continues with a length that
  // fits the list.
  if (vp_Count <= vp_Max) return vp_Count;
  l1t_GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  return vp_Max;
}

void l1a_CopyFreqAlloc(t_freq_alloc* pp_To, const t_l1a_FreqAlloc& sp_From) {
  pp_To->maio = sp_From.Maio;
  pp_To->hsn = sp_From.Hsn;
  pp_To->freq_band = sp_From.FreqBand;
  u8 vl_Nb = sp_From.NbFreq;
  // The two special values are selectors and not counts. Clamping them would turn "none" or
  // "control acknowledgement" into a real list length.
  if (vl_Nb != PH_PACK_NB_FREQ_NONE && vl_Nb != PH_PACK_NB_FREQ_CTRL_ACK)
    vl_Nb = l1a_ClampCount(vl_Nb, PH_MA_MAX, L1A_GD_NB_FREQ);
  pp_To->nb_freq = vl_Nb;
  // The whole list is copied whatever the count, so entries past nb_freq carry no meaning.
  std::memcpy(pp_To->arfcn, sp_From.MA, sizeof pp_To->arfcn);
}

u16 l1a_LockedCarrier() {
  const u16 vl_Lock = v_l1a_LockedCell;
  if (vl_Lock == 0) return 0;
  // A locked carrier counts only if it lies in one of the two ranges of a known band; otherwise
  // the result is 0, the same as no lock.
  for (const t_l1a_BandRange& r : a_l1a_BandRanges) {
    if ((vl_Lock >= r.v_First1 && vl_Lock <= r.v_Last1) || (vl_Lock >= r.v_First2 && vl_Lock <= r.v_Last2))
      return vl_Lock;
  }
  return 0;
}

// ---- Extended-measurement cells ----------------------------------------------------------

void l1a9_10EMCreation(u16 vp_Arfcn) {
  t_l1a_CtxCell* pl_Cell = l1a_NewCell(vp_Arfcn, L1A_EXT_MEAS, false);
  // A cell that can't be queued would be reachable from no list, so it is dropped at once.
  if (pl_Cell && RtkQueueEnv(&s_l1a_EMWaitSyncCellList, pl_Cell) != RTK_OK) l1a_DropCell(pl_Cell);
}

t_l1a_CtxCell* l1a9_9FindCellSchEm(t_RtkQueueEnv* pp_List, u16 vp_Arfcn) {
  t_l1a_CtxCell* pl_Found = nullptr;
  l1a_ForEachCell(pp_List, [&](t_l1a_CtxCell* c) {
    // The walk covers the whole list, and the null test keeps the first match.
    if (!pl_Found && c->BcchFreq == vp_Arfcn && c->CellAction == L1A_EXT_MEAS) pl_Found = c;
  });
  return pl_Found;
}

t_l1a_CtxCell* l1a9_8FindCellNear(t_RtkQueueEnv* pp_List, u16 vp_Arfcn) { return l1a2_42FindCellNear(pp_List, vp_Arfcn); }

void l1a9_1DeleteSchEm() {
  l1a_ForEachCell(&s_l1a_SyncCellList, [](t_l1a_CtxCell* c) {
    if (c->CellAction != L1A_EXT_MEAS) return;
    RtkDeleteQueueEnv(&s_l1a_EMWaitSyncCellList, c);
    l1a_DropCell(c);
  });
  l1a_ForEachCell(&s_l1a_EMWaitSyncCellList, [](t_l1a_CtxCell* c) {
    RtkDeleteQueueEnv(&s_l1a_EMWaitSyncCellList, c);
    l1a_DropCell(c);
  });
}

void l1a9_2DeleteAllCell() {
  l1a9_1DeleteSchEm();
  l1a2_4DeleteNeighb();
}

void l1a9_7NearToNear(u16 vp_Arfcn, u8 vp_Action) {
  t_l1a_CtxCell* pl_Cell = l1a9_8FindCellNear(&s_l1a_SyncCellList, vp_Arfcn);
  // A synchronised cell takes precedence over one still waiting for synchronisation, and only the
  // action of the cell found changes, not its list.
  if (!pl_Cell) pl_Cell = l1a9_8FindCellNear(&s_l1a_WaitSyncCellList, vp_Arfcn);
  if (!pl_Cell) return Blocking(0x1B090700);
  pl_Cell->CellAction = vp_Action;
}
