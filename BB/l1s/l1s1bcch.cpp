// The idle activities beside paging: the serving cell's system information
// in the slots asked for, the CBCH in the slots of its schedule, and the
// neighbour tasks (BCCH, gain acquisition, FCCH search, SCH, frequency
// estimation, power campaigns).
#include "din3gd.h"
#include "l1s1idle.h"
#include "l1s11idle.h"
#include "l1t.h"

// Runs these activities as step machines: idle.Action selects the step, and a step usually orders
// one frame of DSP work and registers the expected result through l1s56_17L1sExpect. When an
// activity finishes, it moves its countdown in idle.Sleep, held in frames, or switches it off, and
// then has the minimum sleep time rebuilt. idle.Burst numbers the burst within a block, but counts
// the remaining frames during an FCCH search. The parameter blocks s_l1s_Out, s_l1s_Cbch and
// s_l1s_Neigh persist between calls, so later steps depend on fields set by earlier ones and the
// steps must run in order.
t_dsp_RxParam s_l1s_Cbch;

namespace {

enum : s16 { OFF = L1S_NOTHING_PLANNED };
// In frames: 408 is 8 multiframes of 51, 6120 is 15 times 408, so the pause keeps the TC position,
// and 153 is the 3 * 51 frames from a message's first block to its fourth.
enum : s16 { SI_PAUSE = 6120, CBCH_PERIOD = 408, CBCH_MESSAGE = 153 };
enum : u16 { AGC_UNKNOWN = 4095, NO_POWER = 4095 };
enum : s16 { AGC_MARKER = -180, AGC_FIRST = -200, AGC_STEP = 48 };
enum : u16 { MEAS_STEP = 910, FCCH_START = 1875, FCCH_STEP = 120 };
enum : u16 { SI_SINGLE_PASS = 0xFFFF, SI_REFRESH = 0x7FFF };
enum : u8 { SI_SLOTS = 10, SI_TC4 = 5, CBCH_LAST_SLOT = 48, CBCH_EVERY_SLOT = 255 };
enum : u8 { FCCH_REPETITIONS = 12, CAMPAIGN_PER_FRAME = 5, SYNCH_AGC_MEASURES = 5 };
enum : u8 { AWAKE_AFTER_BLOCK = 2, AWAKE_AFTER_SEARCH = 3 };
enum : u16 { OVERLAP_QB = 3750 };

// Bits 4 and 9 share the 51-frame multiframe of bits 3 and 8, starting four frames later. The
// other eight bits stand for TC 0 to 7 in order.
bool IsExtendedSlot(u16 vp_Bit) { return vp_Bit == 1u << 4 || vp_Bit == 1u << 9; }

// Bits 2 and 7 (TC 2 and 6), and 3 and 8 (TC 3 and 7), count as the same content: reading one
// marks both as done.
u16 Partner(u16 vp_Bit) {
  switch (vp_Bit) {
    case 1u << 2: return 1u << 7;
    case 1u << 7: return 1u << 2;
    case 1u << 3: return 1u << 8;
    case 1u << 8: return 1u << 3;
    default: return 0;
  }
}

void Rebuild() { l1s1_0IdleBuildMinSleepTime(); }

// ---- System information -----------------------------------------------------------

void BcchBlockEnd() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  s16& S0 = i.Sleep[L1S_SLOT_BCCH];
  l1s1_15DspAllowDrx(0);
  i.AwakeCounter = AWAKE_AFTER_BLOCK;
  i.Burst = 0;
  i.CurSysInfoMapOld = i.CurSysInfoMap;
  // A set bit means read or not wanted. With map 0x7E71, reading slot 1 gives 0x7E73, slot 2 with
  // partner 7 gives 0x7EF7, and slot 3 with partner 8 gives 0x7FFF, which ends the pass. Bit 15 is
  // no slot; it only decides whether the full map means a refresh or a single pass.
  i.CurSysInfoMap |= static_cast<u16>(i.SysInfo | Partner(i.SysInfo));
  if (i.CurSysInfoMap == SI_REFRESH) {
    i.CurSysInfoMap = i.SysInfoMap;
    // The map is reopened first, so the distance may be 0 when the slot just read is wanted again;
    // the pause then brings it back at the same TC.
    S0 = static_cast<s16>(S0 + l1s1_1IdleBcchDist() + SI_PAUSE);
  } else if (i.CurSysInfoMap == SI_SINGLE_PASS) {
    i.CurSysInfoMap = i.SysInfoMap;
    S0 = OFF;
  } else {
    S0 = static_cast<s16>(S0 + l1s1_1IdleBcchDist());
  }
  l1s8_6CheckNcellQueue();
  Rebuild();
  if (i.check_for_si2ter_tc4 && i.si2ter_tc4_not_found) {
    // The TC 4 block was not the awaited SI 2ter: read that slot again.
    const bool vl_Restarted = i.CurSysInfoMap == i.SysInfoMap;
    i.CurSysInfoMap = i.CurSysInfoMapOld;
    // A finished pass has already paused or switched off the countdown, so it is computed afresh
    // from the current frame. In an unfinished pass the reopened slot is met again when the search
    // wraps round.
    if (vl_Restarted) {
      l1s1_2IdleSetBcch(nullptr);
      if (s_l1s_Gl.SleepCounter > 0) Rebuild();
    }
  }
  if (S0 != OFF) {
    // A block starts at frame 2, or at frame 6 for an extended slot. The sum is not reduced modulo
    // 51, so a start in the next multiframe shows as 53 or 57.
    const s32 vl_Frame = S0 % 51 + s_l1s_Gl.t3;
    if (vl_Frame != 53 && vl_Frame != 6 && vl_Frame != 57) l1s1_Defense(0x13010701);
  }
}

// ---- CBCH -------------------------------------------------------------------------------

void CbchEverySlot() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  i.cbch_slot0_48[0] = i.cbch_slot0_48[1] = i.cbch_slot0_48[2] = 0xFFFF;
  i.cbch_slot0_48[3] = 1;
  // The slot index stays within 0 to 48, so 255 never matches it and the full map remains in
  // force.
  i.cbch_end_slot = CBCH_EVERY_SLOT;
}


void CbchBlockEnd() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  l1s1_15DspAllowDrx(0);
  i.AwakeCounter = AWAKE_AFTER_BLOCK;
  i.Burst = 0;
  l1s1_CbchNextBlock();
  l1s8_6CheckNcellQueue();
  Rebuild();
}

// ---- Neighbour tasks ------------------------------------------------------------------

t_OperationType NeighOp() { return s_l1s_Gl.ncell_msg->s_Header.s_FsmHeader.v_OperationType; }


void TaskEnd() {
  s_l1s_Lo.idle.Sleep[L1S_SLOT_NEIGH] = OFF;
  Rebuild();
}

void Next() {
  ++s_l1s_Lo.idle.Action;
  ++s_l1s_Lo.idle.Burst;
}

// A neighbour BCCH block must not reach into another activity.
bool NeighBcchOverlaps() {
  const s16* S = s_l1s_Lo.idle.Sleep;
  // With the neighbour block at 10, E is 15. A BCCH, CBCH or report at 14 conflicts, while paging
  // at 14 conflicts only if the block starts at quarter bit 3750 or later, since its last burst
  // can then run past the 5000 quarter bits of its frame.
  const s32 E = s32{S[L1S_SLOT_NEIGH]} + 5;
  const s32 vl_Paging = s32{S[L1S_SLOT_PAGING]} + 1;
  if (vl_Paging < E || S[L1S_SLOT_BCCH] < E || S[L1S_SLOT_CBCH] < E || S[L1S_SLOT_REPORT] < E) return true;
  return vl_Paging == E && s_l1s_Gl.ncell_msg->BCCH_req.exec_time.qb >= OVERLAP_QB;
}

void NeighBcchBurst(t_expect_code vp_Code) {
  s_l1s_Neigh.BurstNumber = s_l1s_Lo.idle.Burst;
  dsp5_1CtrlRxNormalBurst(&s_l1s_Neigh);
  s_l1s_Gl.ncell_BCCH_active = 1;
  l1s56_17L1sExpect(vp_Code, &s_l1s_Neigh);
}

// Leaves Action at 51, where l1s1_NeighState continues the search frame by frame. Needs a pending
// rx_FCH_req, whose low four repetition bits become the frame countdown.
void StartFchSearch(bool vp_SchImmediate) {
  t_seq_global& g = s_l1s_Gl;
  l1s1_NeighOrder(FCCH_START);
  s_l1s_Neigh.SchImmediate = vp_SchImmediate;
  // Every search counts its continuations from 0, so the count stays an
  // index of a_l1s_TabQbFcbToiMax.
  g.NbContSearchFch = 0;
  if (vp_SchImmediate) g.FcbToiMax = a_l1s_TabQbFcbToiMax[L1S_FCB_TOI_ENTRIES - 1];
  dsp2_1CtrlStartSearchFch(&s_l1s_Neigh);
  g.neigh_fn = g.fn_mod42432;
  s_l1s_Lo.idle.Burst = g.ncell_msg->rx_FCH_req.repetitions & 0xF;
  g.FCH_search_active = 1;
  l1s56_17L1sExpect(vp_SchImmediate ? 77 : 76, &s_l1s_Neigh);
  if (vp_SchImmediate) l1s56_17L1sExpect(79, &s_l1s_Neigh);
  s_l1s_Lo.idle.Action = 51;
}

void StopFchSearch() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  l1s1_StopFchSearch();
  i.AwakeCounter = AWAKE_AFTER_SEARCH;
  i.Burst = 0;
  TaskEnd();
}

// Null mode only: elsewhere the task is reported and dropped.
bool MeasureFreq(t_expect_code vp_Code, u32 vp_Defense) {
  if (s_l1s_Gl.mode != L1S_MODE_NULL) {
    l1s1_Defense(vp_Defense);
    TaskEnd();
    return false;
  }
  dsp2_4CtrlMeasureFreq(&s_l1s_Neigh);
  l1s56_17L1sExpect(vp_Code, &s_l1s_Neigh);
  return true;
}

void RxSch(t_expect_code vp_Code) {
  s_l1s_Gl.ncell_SCH_active = 1;
  dsp2_6CtrlRxSch(&s_l1s_Neigh);
  l1s56_17L1sExpect(vp_Code, &s_l1s_Neigh);
}

// Campaign measurements of one frame; the last expects 87 and leaves the
// pointer on its pair.
void MeasureCampaign(u32 vp_NbMeas, bool vp_Last) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  s_l1s_Neigh.Start = 0;
  for (u32 n = 0; n < vp_NbMeas; ++n) {
    const t_agc_arfcn& a = *i.PtrMeasuresLeft;
    l1s1_SetFreq(s_l1s_Neigh, a.arfcn);
    s_l1s_Neigh.Agc = l1s1_GainOf(a);
    dsp1_0CtrlPowerMeasure(&s_l1s_Neigh);
    const bool vl_Final = vp_Last && n + 1 == vp_NbMeas;
    l1s56_17L1sExpect(vl_Final ? 87 : 86, &s_l1s_Neigh);
    // Of the 2 last measurements, the first advances the pointer and lowers the count to 1; the
    // second changes neither.
    if (!vl_Final) {
      ++i.PtrMeasuresLeft;
      --i.NbMeasuresLeft;
    }
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + MEAS_STEP);
  }
}

}  // namespace

// Returns a reference into the pending request, so a write changes the message itself. ncell_msg
// must be set.
t_agc_arfcn& l1s1_NeighCarrier() {
  t_req* r = s_l1s_Gl.ncell_msg;
  switch (r->s_Header.s_FsmHeader.v_OperationType) {
    case MP_rx_FCH_req: return r->rx_FCH_req.agc_arfcn;
    case MP_rx_SCH_req: return r->rx_SCH_req.agc_arfcn;
    case MP_rx_BCCH_req: return r->BCCH_req.agc_arfcn;
    case MP_pack_rx_AGC_req: return r->pack_rx_AGC_req.agc_arfcn;
    default: return r->freq_req.agc_arfcn;
  }
}

s16 l1s1_GainOf(const t_agc_arfcn& a) { return a.agc == AGC_UNKNOWN ? l1s6_11GetAgc(a.arfcn) : a.agc; }

void l1s1_StopFchSearch() {
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + FCCH_STEP);
  dsp2_0CtrlStopSearchFch(&s_l1s_Neigh);
  // The number of continuations selects the table entry, held to the last one so that the read
  // stays inside the table.
  const u8 vl_Index = g.NbContSearchFch < L1S_FCB_TOI_ENTRIES ? g.NbContSearchFch : L1S_FCB_TOI_ENTRIES - 1;
  g.FcbToiMax = a_l1s_TabQbFcbToiMax[vl_Index];
  g.FCH_search_active = 0;
}

bool l1s1_CbchSlotSet(u8 vp_Slot) { return (s_l1s_Lo.idle.cbch_slot0_48[vp_Slot / 16] >> (vp_Slot % 16)) & 1; }

// A message has four blocks 51 frames apart. After the fourth, the step goes back 153 frames to
// the first block's position and forward by whole periods: for the next slot, 408 - 153 = 255
// frames.
void l1s1_CbchNextBlock() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  s16& S2 = i.Sleep[L1S_SLOT_CBCH];
  if (i.cbch_block < 3) {
    ++i.cbch_block;
    S2 = static_cast<s16>(S2 + 51);
  } else {
    S2 = static_cast<s16>(S2 + CBCH_PERIOD * l1s1_4IdleSmscbSlotDist() - CBCH_MESSAGE);
    i.cbch_block = 0;
  }
}

void l1s1_CbchBurst(t_expect_code vp_OnC0, t_expect_code vp_Other) {
  t_seq_global& g = s_l1s_Gl;
  t_dsp_RxParam& o = s_l1s_Cbch;
  l1s1_SetFreq(o, g.calc_freq ? g.calc_freq() : g.c0_arfcn);
  o.BurstNumber = s_l1s_Lo.idle.Burst;
  // With hopping the carrier can change at each burst, so gain and expect code are chosen per
  // burst according to whether it falls on C0.
  const bool vl_OnC0 = o.Freq == g.c0_arfcn;
  o.Agc = vl_OnC0 ? g.c0_agc : g.cn_agc;
  dsp5_1CtrlRxNormalBurst(&o);
  l1s56_17L1sExpect(vl_OnC0 ? vp_OnC0 : vp_Other, &o);
}

void l1s1_NeighOrder(s16 vp_Start) {
  const t_agc_arfcn& a = l1s1_NeighCarrier();
  l1s1_SetFreq(s_l1s_Neigh, a.arfcn);
  s_l1s_Neigh.Agc = l1s1_GainOf(a);
  s_l1s_Neigh.Start = vp_Start;
}

// ---- System information -----------------------------------------------------------------

s16 l1s1_1IdleBcchDist() {
  // Moves SysInfo to the next wanted slot and returns the frames skipped, 0 if the current one is
  // wanted. From slot 3 to 4 is 4 frames and from 4 to 5 is 47, so 3 to 5 gives 51. Callers must
  // add the result, as SysInfo has already moved.
  t_IDLE_local& i = s_l1s_Lo.idle;
  s16 d = 0;
  for (u8 n = 0; n < SI_SLOTS; ++n) {
    if (!(i.CurSysInfoMap & i.SysInfo)) return d;
    if (IsExtendedSlot(i.SysInfo)) d = static_cast<s16>(d - 4);
    i.SysInfo = i.SysInfo == 1u << 9 ? u16{1} : static_cast<u16>(i.SysInfo << 1);
    d = static_cast<s16>(d + (IsExtendedSlot(i.SysInfo) ? 4 : 51));
  }
  l1s1_Defense(0x13010100);
  return 1;
}

// Schedules the first block from the current frame. A null sys_data keeps the maps and adds no
// pause, which is how BcchBlockEnd resumes a pass.
void l1s1_2IdleSetBcch(const t_sysinfo_data* sys_data) {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  u8 vl_Tc = static_cast<u8>((g.fn / 51) % 8);
  s16 vl_Sleep = static_cast<s16>(2 - g.t3);
  // Frame 2 itself is already too late. With t3 = 10 in TC 3, -8 becomes 43 and TC 4 is aimed at,
  // which is bit 5 of the map.
  if (vl_Sleep <= 0) {
    vl_Sleep = static_cast<s16>(vl_Sleep + 51);
    vl_Tc = (vl_Tc + 1) % 8;
  }
  if (sys_data) {
    const u8 x = sys_data->sysinfo_to_decode;
    // Slots 1, 2, 3, 7 and 8 are open in both values; the flags below open further ones by
    // clearing bits.
    u16 vl_Map = x & 0x80 ? 0xFE71 : 0x7E71;
    if (x & 0x01) vl_Map &= static_cast<u16>(~(1u << 0));
    // Either flag alone opens slot 6 (TC 5); both together open slot 5 (TC 4) as well.
    if (x & 0x02) {
      vl_Map &= static_cast<u16>(~(1u << 6));
      if (x & 0x04) vl_Map &= static_cast<u16>(~(1u << 5));
    } else if (x & 0x04) {
      vl_Map &= static_cast<u16>(~(1u << 6));
    }
    if (x & 0x08) vl_Map &= static_cast<u16>(~(1u << 9));
    if (x & 0x10) vl_Map &= static_cast<u16>(~(1u << 4));
    i.SysInfoMap = i.CurSysInfoMap = vl_Map;
    if (sys_data->decode_immediately == 0) vl_Sleep = static_cast<s16>(vl_Sleep + SI_PAUSE);
  }
  i.SysInfo = static_cast<u16>(1u << (vl_Tc + (vl_Tc >= 4 ? 1 : 0)));
  i.Sleep[L1S_SLOT_BCCH] = static_cast<s16>(l1s1_Elapsed() + vl_Sleep + l1s1_1IdleBcchDist());
}

void l1s1_BcchState() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  t_dsp_RxParam& o = s_l1s_Out;
  switch (i.Action) {
    case 27:
      // A report due in the same frame is sent here and moved on by its period.
      if (i.Sleep[L1S_SLOT_REPORT] == i.Sleep[L1S_SLOT_BCCH]) {
        l1s9_11SendMpMeasInd();
        i.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(i.Sleep[L1S_SLOT_REPORT] + i.Periode[L1S_SLOT_REPORT]);
      }
      l1s6_19ToiHandlingSleepMode();
      l1s6_4FoiHandling();
      l1s1_15DspAllowDrx(1);
      o.CCH_compare = o.CCH_decoder = o.Copy_CCH_CMI_BUFF = false;
      o.BurstNumber = 0;
      o.Agc = s_l1s_Gl.c0_agc;
      dsp5_1CtrlRxNormalBurst(&o);
      l1s56_17L1sExpect(1, &o);
      i.si2ter_tc4_not_found = 0;
      // Taken while SysInfo still names the slot being read; BcchBlockEnd moves it on before
      // testing this flag.
      i.check_for_si2ter_tc4 = i.SysInfo == 1u << SI_TC4 ? 1 : 0;
      return Next();
    case 28: case 29: case 30:
      if (i.Action == 28) o.CCH_decoder = true;
      o.BurstNumber = i.Burst;
      o.Agc = s_l1s_Gl.c0_agc;
      dsp5_1CtrlRxNormalBurst(&o);
      l1s56_17L1sExpect(i.Action == 30 ? 9 : 8, &o);
      if (i.Action != 30) return Next();
      return BcchBlockEnd();
    default:
      return BcchBlockEnd();
  }
}

// ---- CBCH --------------------------------------------------------------------------------

u8 l1s1_4IdleSmscbSlotDist() {
  // Advances cbch_index to the next slot in the map, wrapping from 48 to 0, and returns the
  // periods to wait: with slots 3 and 7 set, index 3 gives 4. As it moves the index, call it once
  // per message.
  t_IDLE_local& i = s_l1s_Lo.idle;
  u8 d = 0;
  for (u8 n = 0; n < L1S_CBCH_SLOTS; ++n) {
    ++d;
    i.cbch_index = i.cbch_index >= CBCH_LAST_SLOT ? 0 : static_cast<u8>(i.cbch_index + 1);
    if (!l1s1_CbchSlotSet(i.cbch_index)) continue;
    // Once the schedule's last slot is reached, its map is used up and later messages are read in
    // every slot.
    if (i.cbch_index == i.cbch_end_slot) CbchEverySlot();
    return d;
  }
  l1s1_Defense(0x13010400);
  return 0;
}

void l1s1_5IdleCbchRead(const t_CBCH_read_req* pp_Req) {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  const t_CBCH_params& c = pp_Req->CBCH_params;
  // The slot and the timeslot index tables and positions: out of range,
  // the request is refused.
  if (c.index > CBCH_LAST_SLOT || c.timeslot > 7) return l1s1_Defense(0x13010500);
  i.cbch_slot0_48[0] = c.slot0_15;
  i.cbch_slot0_48[1] = c.slot16_31;
  i.cbch_slot0_48[2] = c.slot32_47;
  i.cbch_slot0_48[3] = c.slot48 & 1;
  // Starts one slot early because the distance search steps before it tests; if the requested slot
  // is set, the distance is 1.
  i.cbch_index = c.index == 0 ? u8{CBCH_LAST_SLOT} : static_cast<u8>(c.index - 1);
  if (c.slot0_15 == 0xFFFF && c.slot16_31 == 0xFFFF && c.slot32_47 == 0xFFFF && c.slot48 == 1) {
    i.cbch_end_slot = CBCH_EVERY_SLOT;
  } else {
    s16 vl_Highest = -1;
    for (u8 s = 0; s < L1S_CBCH_SLOTS; ++s)
      if (l1s1_CbchSlotSet(s)) vl_Highest = s;
    // With no slot set at or after the index, the schedule holds nothing left to read.
    if (vl_Highest < c.index) return l1s1_Defense(0x13010500);
    i.cbch_end_slot = static_cast<u8>(vl_Highest);
  }
  l1s8_0HoppingInit(&pp_Req->ma);
  i.cbch_block = 0;
  s_l1s_Cbch.Tsc = c.tsc;
  // A timeslot lasts 625 quarter bits.
  s_l1s_Cbch.Start = static_cast<s16>(625 * c.timeslot);
  const s32 vl_First = c.channel_type & 8 ? 8 : 32;
  // Counts from the start of the current 408-frame period; 42432 is a multiple of 408, so the
  // reduced frame number serves. At frame 400 of the period, distance 1 and first frame 8 give 408
  // - 400 + 8 = 16, plus the elapsed frames.
  const s32 vl_Sleep =
      s32{CBCH_PERIOD} * l1s1_4IdleSmscbSlotDist() - g.fn_mod42432 % CBCH_PERIOD + vl_First + l1s1_Elapsed();
  i.Sleep[L1S_SLOT_CBCH] = static_cast<s16>(vl_Sleep);
  if (vl_Sleep < 1) l1s1_Defense(0x13010501);
  // A running FCCH search has to be stopped at the DSP first, so its task survives until
  // StopFchSearch ends it; other neighbour tasks are dropped at once.
  if (i.Action == 51 || i.Action == L1S_ACT_FCCH_STOP) {
    i.Action = L1S_ACT_FCCH_STOP;
  } else {
    i.Sleep[L1S_SLOT_NEIGH] = OFF;
    if (g.SleepCounter > 0 || (i.Action >= L1S_ACT_NEIGH_FIRST && i.Action <= 56)) {
      i.Burst = 0;
      l1s1_16AbortDspDrxMode();
      Rebuild();
    }
  }
  l1s8_13SelectIgnDspRead(75, 87);
}

void l1s1_6IdleCbchSkipStop(const t_CBCH_skip_stop_req* pp_Req) {
  t_IDLE_local& i = s_l1s_Lo.idle;
  s16& S2 = i.Sleep[L1S_SLOT_CBCH];
  // A skip goes back to the first block of the current message, then on to the next slot: at block
  // 2 with distance 1, 408 - 102 = 306 frames.
  if (pp_Req->stop != 0)
    S2 = OFF;
  else if (S2 != OFF)
    S2 = static_cast<s16>(S2 + CBCH_PERIOD * l1s1_4IdleSmscbSlotDist() - 51 * i.cbch_block);
  i.cbch_block = 0;
  if (i.Action >= L1S_ACT_CBCH_FIRST && i.Action <= L1S_ACT_CBCH_LAST) {
    i.Burst = 0;
    l1s1_16AbortDspDrxMode();
    l1s8_6CheckNcellQueue();
    Rebuild();
    l1s8_13SelectIgnDspRead(15, 18);
  }
}

void l1s1_CbchState() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  switch (i.Action) {
    case 32:
      l1s3_2UpdCycHopIdx();
      l1s1_15DspAllowDrx(1);
      s_l1s_Cbch.CCH_decoder = false;
      l1s1_CbchBurst(13, 14);
      // Saved before CbchBlockEnd, which may move cbch_index to the next message's slot.
      i.cbch_last_slot = i.cbch_index;
      return Next();
    case 33: case 34:
      if (i.Action == 33) s_l1s_Cbch.CCH_decoder = true;
      l1s1_CbchBurst(15, 16);
      return Next();
    case 35:
      l1s1_CbchBurst(17, 18);
      return CbchBlockEnd();
    default:
      return CbchBlockEnd();
  }
}

// Handles a block that was not received: it is reported with Bfi set, and the schedule advances as
// after a normal read, so later blocks keep their places.
void l1s1_CbchLost() {
  t_IDLE_local& i = s_l1s_Lo.idle;
  a_Dsp_JobResult[s_l1s_Gl.QueueType % DSP_NB_QUEUES].rxnbdecode.Bfi = 1;
  i.cbch_last_slot = i.cbch_index;
  l1s9_14SendMpRxCbchInd();
  i.Burst = 0;
  l1s1_CbchNextBlock();
}

// ---- Neighbour tasks and campaigns -------------------------------------------------------

void l1s1_NeighState() {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  switch (i.Action) {
    case 41:
      if (NeighBcchOverlaps()) {
        l1s9_15SendErrorInd(L1_ERR_NOT_EXECUTED);
        TaskEnd();
        return l1s1_8SeqSetSleepTime();
      }
      s_l1s_Neigh.CCH_decoder = false;
      s_l1s_Neigh.Tsc = static_cast<u8>(g.ncell_msg->BCCH_req.tsc);
      l1s1_NeighOrder(static_cast<s16>(g.ncell_msg->BCCH_req.exec_time.qb));
      NeighBcchBurst(84);
      return Next();
    case 42: case 43:
      NeighBcchBurst(84);
      return Next();
    case 44:
      s_l1s_Neigh.CCH_decoder = true;
      i.Burst = 3;
      NeighBcchBurst(85);
      i.Burst = 0;
      l1s8_6CheckNcellQueue();
      return TaskEnd();
    case 45: {
      t_agc_arfcn& a = l1s1_NeighCarrier();
      // Written into the request through the reference, replacing the gain it carried.
      a.agc = AGC_MARKER;
      g.neigh_power = NO_POWER;
      g.dsp_read_synch_agc = AGC_FIRST;
      l1s1_SetFreq(s_l1s_Neigh, a.arfcn);
      s_l1s_Neigh.Agc = AGC_FIRST;
      s_l1s_Neigh.Start = 0;
      l1s1_14SynchMeasAgc();
      ++i.Action;
      return;
    }
    case 46: case 47:
      ++i.Action;
      return;
    case 48: {
      // Both tasks share the gain acquisition of steps 45 to 47. Frequency estimation goes on in
      // this same frame by calling the function again with step 53.
      if (NeighOp() == MP_freq_est_req) {
        i.Action = 53;
        return l1s1_NeighState();
      }
      const u16 vl_Repetitions = g.ncell_msg->rx_FCH_req.repetitions;
      if ((vl_Repetitions & 0xF) != FCCH_REPETITIONS) {
        l1s1_Defense(0x13010703);
        return TaskEnd();
      }
      return StartFchSearch((vl_Repetitions & 0x8000) != 0);
    }
    case 49: case 50:
      return StartFchSearch(i.Action == 50);
    case 51:
      // From 12, eleven calls continue the search and the twelfth stops it.
      if (i.Burst > 0) --i.Burst;
      if (i.Burst == 0) return StopFchSearch();
      s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + FCCH_STEP);
      dsp2_2CtrlContSearchFch(&s_l1s_Neigh);
      ++g.NbContSearchFch;
      return;
    case 52:
      return StopFchSearch();
    case 53:
      l1s1_NeighOrder(static_cast<s16>(g.ncell_msg->freq_req.exec_time.qb));
      if (MeasureFreq(82, 0x13010704)) ++i.Action;
      return;
    case 54:
      if (MeasureFreq(83, 0x13010705)) TaskEnd();
      return;
    case 55: {
      const t_rx_SCH_req& r = g.ncell_msg->rx_SCH_req;
      g.neigh_qb = r.exec_time.qb;
      l1s1_NeighOrder(static_cast<s16>(g.neigh_qb));
      g.neigh_fn = g.fn_mod42432;
      // A single attempt goes straight to the final code 81; otherwise 80 is expected in this
      // frame and 81 in the next.
      if (r.repetitions == 1) {
        RxSch(81);
        return TaskEnd();
      }
      RxSch(80);
      ++i.Action;
      return;
    }
    case 56:
      RxSch(81);
      return TaskEnd();
    default:  // 57
      // Action stays at 57 until the rest fits in one frame: 12 carriers are measured as 5, 5 and
      // 2.
      if (i.NbMeasuresLeft <= CAMPAIGN_PER_FRAME) {
        l1s1_13LastMeasPowerCampaign(i.NbMeasuresLeft);
        return TaskEnd();
      }
      return l1s1_12MeasPowerCampaign(CAMPAIGN_PER_FRAME);
  }
}

void l1s1_12MeasPowerCampaign(u32 vp_NbMeas) { MeasureCampaign(vp_NbMeas, false); }
void l1s1_13LastMeasPowerCampaign(u32 vp_NbMeas) { MeasureCampaign(vp_NbMeas, true); }

// Five measurements of one carrier in one frame, at gains -200, -152, -104, -56 and -8 and starts
// 0 to 3640. The caller must preset Agc and Start.
void l1s1_14SynchMeasAgc() {
  for (u8 n = 0; n < SYNCH_AGC_MEASURES; ++n) {
    dsp1_0CtrlPowerMeasure(&s_l1s_Neigh);
    l1s56_17L1sExpect(75, &s_l1s_Neigh);
    s_l1s_Neigh.Agc = static_cast<s16>(s_l1s_Neigh.Agc + AGC_STEP);
    s_l1s_Neigh.Start = static_cast<s16>(s_l1s_Neigh.Start + MEAS_STEP);
  }
}

void l1s1_21StopPlmnPowerReq() {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = s_l1s_Lo.idle;
  if (g.PowerCnfMsgUsed != 1) return;
  g.PowerCnfMsgUsed = 0;
  if (g.PowerCnfMsg) RtkReleaseMemory(g.PowerCnfMsg);
  g.PowerCnfMsg = nullptr;
  i.Sleep[L1S_SLOT_NEIGH] = OFF;
  // Only a campaign in progress needs the sleep time rebuilt here, by the builder that belongs to
  // the current mode.
  if (i.Action != L1S_ACT_CAMPAIGN) return;
  if (g.mode < L1S_MODE_PACK_IDLE_51)
    l1s1_0IdleBuildMinSleepTime();
  else
    l1s11_0IdleBuildMinSleepTime();
}
