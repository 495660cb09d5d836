// Packet idle on the 51-multiframe: paging rules and their countdown, the
// system-information slots of the eight 51-multiframes, NC measurement
// reporting and the schedule that picks the next activity.
#include "l1s11idle.h"

#include "din3gd.h"
#include "dpwdata.h"
#include "l1s16filter.h"
#include "l1s1idle.h"
#include "l1s60int.h"
#include "l1t.h"

// Plans what the receiver does next in packet idle by keeping one countdown in frames per activity
// in Sleep. l1s11_3IdleInit loads a mode request and fills the countdowns;
// l1s11_0IdleBuildMinSleepTime takes off the elapsed frames, deals with countdowns that ran out,
// and makes the nearest one the sleep length and next action. Between two schedules the stored
// countdowns still include the elapsed frames, so code that plans a slot adds l1s1_Elapsed() to
// its distance. This object holds the split paging, reporting and system-information state that
// the functions share across calls.
t_l1s_PackIdle51 s_l1s_PackIdle51;

// Indexed by the frame in the multiframe, gives one plus the number of the next CCCH block to try,
// which is also the bit of that block in a split paging word. Frame 12 gives 3: block 2, bit 3.
// From frame 45 on no block is left, and the value 1 refers to the next multiframe.
const u8 a_l1s_NextBlockShift[51] = {
    1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6,
    6, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 1, 1, 1, 1, 1, 1,
};
// Indexed by PagingAction: the action to run and the result code to expect. Adding 2 selects the
// rows for a block flagged by bit 15 of its split paging word, adding 4 the rows for the extended
// block.
const u8 a_l1s_PackPagingState[6][2] = {{0, 93}, {4, 93}, {18, 95}, {22, 95}, {9, 97}, {13, 97}};

namespace {

// The schedule searches for the smallest countdown with plain comparisons, so this value has to be
// larger than a real countdown.
enum : s16 { OFF = L1S_NOTHING_PLANNED };
// 3264 is 64 multiframes of 51 frames, one full round of the split paging words.
enum : u16 { SPLIT_CYCLE_FRAMES = 3264, SHORT_PERIOD = 408, SI_LATER = 6120, NC_OFF = 0xFFFF };
// A set bit means the slot is not wanted; fifteen set bits mean there is nothing to read.
enum : u16 { SI_ALL_MARKED = 0x7FFF };
// Eleven slots cover eight multiframes because three multiframes carry a second, extended slot.
enum : u8 { SI_SLOTS = 11, SPLIT_MFRMS = 64, CCCH_BLOCKS = 9, EXT_SPLIT_SHIFT = 45 };
enum : u8 { ACT_SINGLE_END = 63, ACT_HIGH_END = 70, ACT_CAMPAIGN = 57, ACT_FCCH_CONT = 51, ACT_CBCH_LAST_BURST = 30 };
enum : u8 { ACT_NEIGH_LAST = 44, ACT_HIGH_WAIT = 65, ACT_SINGLE = 58, ACT_HIGH = 64, ACT_REPORT = 40 };
enum : u8 { ACT_BCCH = 27, ACT_CBCH = 32, ACT_EXT_MEAS = 74 };

t_seq_global& G() { return s_l1s_Gl; }
t_IDLE_local& I() { return s_l1s_Lo.idle; }
t_l1s_PackIdle51& P51() { return s_l1s_PackIdle51; }
void Defense(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }
bool Active(s16 v) { return v != OFF; }
bool Split(u8 vp_PagingAction) { return vp_PagingAction == 0 || vp_PagingAction == 2; }
u32 FrameInMf() { return static_cast<u32>(G().fn) % 51; }

// Bits 1, 5 and 10 lie in the same multiframe as the bit below them, four frames later.
bool IsExtendedSlot(u16 vp_Bit) { return vp_Bit == 1u << 1 || vp_Bit == 1u << 5 || vp_Bit == 1u << 10; }

// Frames of one own paging period of the split paging cycle.
u16 SplitPeriod(u16 vp_Cycle) { return vp_Cycle > 8 ? static_cast<u16>(SPLIT_CYCLE_FRAMES / vp_Cycle) : SHORT_PERIOD; }

}  // namespace

u16 l1s11_DscStart(u8 vp_PagingAction, u16 vp_SplitPgCycle, u8 vp_BsPaFrms) {
  switch (vp_PagingAction) {
    // 90 * cycle / 64, truncated: a cycle of 32 gives 45, a cycle of 64 gives 90. Below 8 the
    // value is held at 10.
    case 0: return vp_SplitPgCycle < 8 ? 10 : static_cast<u16>((90u * vp_SplitPgCycle) >> 6);
    case 2: return 360;
    // The zero test guards the division: without a paging period the full 91 is used.
    default: return vp_BsPaFrms ? static_cast<u16>(91 / vp_BsPaFrms) : 91;
  }
}

// The short period of 204 frames is used where the own paging block comes round at least that
// often: a split cycle of 16 gives 3264 / 16 = 204, and four multiframes give 4 * 51 = 204.
// Sparser paging doubles it.
s16 l1s11_ReportPeriod(u8 vp_PagingAction, u16 vp_SplitPgCycle, u8 vp_BsPaFrms) {
  const bool vl_Long = Split(vp_PagingAction) ? vp_SplitPgCycle < 16 : vp_BsPaFrms > 4;
  return vl_Long ? 408 : 204;
}

// The two modes tested are those that l1s11_3IdleInit itself sets, so a restart within packet idle
// asks for no new calibration.
void l1s11_EnterFrom(u8 vp_PreviousMode) {
  if (vp_PreviousMode != L1S_MODE_PACK_IDLE_51 && vp_PreviousMode != L1S_MODE_PACK_CCCH_REORG)
    v_dpw_SleepBitField |= DPW_CALIBRATION_MUST_BE_DONE;
}

void l1s11_22GeneralIdleInit(const t_pack_mode_idle_51_req* pp_Req) {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  t_l1s_PackIdle51& p = P51();
  t_dsp_CipherInit sl_Cipher{};
  dsp7_8CtrlCipherInit(&sl_Cipher);
  i.Action = i.NeighAction = L1S_ACT_INIT;
  i.Burst = 0;
  // With both counters at zero, no elapsed frames are pending, so the countdowns written below run
  // from the present frame.
  i.OldSleepCounter = g.SleepCounter = 0;
  // Every slot from the CBCH on, the CCCH modes' uplink single block too
  // (packet access on CCCH continues from here with what it finds).
  for (u8 k = L1S_SLOT_CBCH; k < L1S_NB_SLEEP; ++k) {
    i.Sleep[k] = OFF;
    i.Periode[k] = static_cast<s16>(L1S_NO_PERIOD);
  }
  const t_paging_param& pp = pp_Req->paging_param;
  i.paging_action = pp_Req->paging_action;
  p.split_paging_param = pp_Req->split_paging_param;
  g.split_pg_cycle = pp_Req->split_paging_param.split_pg_cycle;
  g.paging_param.comb = pp.comb;
  if (Split(pp_Req->paging_action)) {
    i.PagingAction = 0;
    if (pp.paging_mode == 0) i.PagingMode = 0;
    p.fn51_for_ext_split_pg = static_cast<u8>(FrameInMf());
    // l1s11_23CheckNextSplitPaging adds its distance to this countdown, so it has to start at
    // zero, and it reads the start frame set just above.
    i.Sleep[L1S_SLOT_PAGING] = 0;
    g.paging_param.bs_ag_blk_res = pp.bs_ag_blk_res;
    l1s11_23CheckNextSplitPaging();
    i.Periode[L1S_SLOT_PAGING] = static_cast<s16>(SplitPeriod(g.split_pg_cycle));
  } else {
    if (pp.paging_mode == 0) i.PagingAction = i.PagingMode = 0;
    if (pp.paging_mode == 1) {
      i.PagingAction = 4;
      i.PagingMode = 1;
    }
    g.paging_param.bs_pa_frms = pp.bs_pa_frms;
    g.paging_param.bs_ag_blk_res = pp.bs_ag_blk_res;
    g.paging_param.paging_index = pp.paging_index;
    g.paging_param.paging_mfrm_index = pp.paging_mfrm_index;
    const u8 vl_Block = static_cast<u8>(pp.paging_index + pp.bs_ag_blk_res);
    // Tested before the arithmetic, as a zero period would divide by zero and a block of 9 or more
    // would read past the table.
    if (pp.bs_pa_frms == 0 || pp.paging_mfrm_index >= pp.bs_pa_frms || vl_Block >= CCCH_BLOCKS) {
      Defense(0x130B1600);  // nothing scheduled from values no cell sends
      i.Sleep[L1S_SLOT_PAGING] = OFF;
    } else {
      i.Periode[L1S_SLOT_PAGING] = static_cast<s16>(51 * pp.bs_pa_frms);
      // Same reckoning as in l1s0_0IdleInit. With fn = 60, a period of 2, multiframe 0 and a table
      // entry of 6: 51 * (0 - 1) + 6 - 9 = -54, plus 102 gives 48, which is frame 108 = 2 * 51 +
      // 6.
      s32 s = 51 * (s32{pp.paging_mfrm_index} - static_cast<s32>((g.fn / 51) % pp.bs_pa_frms)) +
              a_l1s_CcchIndex[vl_Block] - static_cast<s32>(FrameInMf());
      if (s <= 0) s += i.Periode[L1S_SLOT_PAGING];
      i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(s);
    }
  }
  g.dsc = g.dsc_act = l1s11_DscStart(pp_Req->paging_action, g.split_pg_cycle, pp.bs_pa_frms);
  g.global_power_control_param = pp_Req->global_power_control_param;
  // A filter index above 254 is replaced by 2.
  if (g.global_power_control_param.n_avg_i > 254) g.global_power_control_param.n_avg_i = 2;
  g.global_power_control_param.pb = 0;
}

// Searches the 64 split paging words from frame f onwards and adds the distance to the next marked
// block to the paging countdown. Bit k + 1 of a word stands for block k. From frame 20 with no
// further bit in this word, the way to the next multiframe is 31 frames; a block at 6 there makes
// 37. The caller sets fn51_for_ext_split_pg and leaves in Sleep the base to add to.
void l1s11_23CheckNextSplitPaging() {
  t_IDLE_local& i = I();
  t_l1s_PackIdle51& p = P51();
  const u16* b = p.split_paging_param.b;
  const u8 f = p.fn51_for_ext_split_pg < 51 ? p.fn51_for_ext_split_pg : 0;
  u32 m = (static_cast<u32>(G().fn) / 51) % SPLIT_MFRMS;
  const u8 vl_Shift = a_l1s_NextBlockShift[f];
  s32 vl_Entry = f, vl_Sum = 0;
  bool vl_Wrapped = false;
  // All blocks of this multiframe have begun, so the search starts at the top of the next one,
  // with the rest of this one already counted.
  if (f >= EXT_SPLIT_SHIFT) {
    m = (m + 1) % SPLIT_MFRMS;
    vl_Sum = 51 - f;
    vl_Wrapped = true;
    vl_Entry = 0;
  }
  u32 vl_Bits = b[m] >> vl_Shift;
  u8 k = static_cast<u8>(vl_Shift - 1);
  // Removes the mark that the previous block's word added, otherwise the 2 added below would pile
  // up.
  if (i.PagingAction == 2 || i.PagingAction == 3) i.PagingAction = static_cast<u8>(i.PagingAction - 2);
  for (u8 vl_Rounds = 0;; ++vl_Rounds) {
    for (; k < CCCH_BLOCKS; ++k, vl_Bits >>= 1) {
      if (!(vl_Bits & 1)) continue;
      const s32 d = s32{a_l1s_CcchIndex[k]} - vl_Entry;
      if (d < 0) Defense(0x130B1701);
      vl_Sum += d;
      if (b[m] & 0x8000) i.PagingAction = static_cast<u8>(i.PagingAction + 2);
      i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(i.Sleep[L1S_SLOT_PAGING] + vl_Sum);
      return;
    }
    // Round 0 covers the rest of the first word, rounds 1 to 64 all the words in full, including
    // the first one again. A single bit lying before the start frame is thus still found; reaching
    // this point means that no block is marked.
    if (vl_Rounds == SPLIT_MFRMS) {
      Defense(0x130B1700);
      i.Sleep[L1S_SLOT_PAGING] = OFF;
      return;
    }
    m = (m + 1) % SPLIT_MFRMS;
    // The first step is the remainder of the starting multiframe, later ones a full 51 frames.
    vl_Sum += vl_Wrapped ? 51 : 51 - f;
    vl_Wrapped = true;
    vl_Bits = b[m] >> 1;
    k = 0;
    vl_Entry = 0;
  }
}

// Plans the extended block, the second paging block after the own one, which started at frame f.
// Access grant blocks at the start of a multiframe are stepped over.
void l1s11_25CalcExtSplitPaging() {
  t_IDLE_local& i = I();
  const t_paging_param& pp = G().paging_param;
  const s32 f = P51().fn51_for_ext_split_pg, t3 = G().t3;
  s32 d;
  if (pp.comb && pp.bs_ag_blk_res == 2) {
    // Just one paging block per multiframe here, so the second one after lies 102 frames past the
    // own. With f = 10, t3 = 14 leaves 98; t3 = 2 means 43 frames have gone by and leaves 59.
    d = t3 <= f ? 102 - (t3 + 51 - f) : 102 - t3 + f;
    i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(d);
    return;
  }
  u8 k = 0;
  while (k < CCCH_BLOCKS && a_l1s_CcchIndex[k] != f) ++k;
  // When f is not the start of a block, the countdown stays unchanged.
  if (k == CCCH_BLOCKS) return Defense(0x130B1900);
  s32 vl_Target = k + 2;
  if (pp.comb) {
    // A combined multiframe has three CCCH blocks. From block 2 with one block reserved, 4 - 2 = 2
    // is the same block again, one multiframe later.
    if (k > 0) vl_Target -= 3 - pp.bs_ag_blk_res;
    if (vl_Target > 2 || vl_Target < 0) return Defense(0x130B1901);
  } else if (k >= 7) {
    // From block 7 with two blocks reserved, 9 - 7 = 2 is the first paging block of the next
    // multiframe.
    vl_Target -= 9 - pp.bs_ag_blk_res;
    if (vl_Target > 8 || vl_Target < 0) return Defense(0x130B1902);
  }
  d = s32{a_l1s_CcchIndex[vl_Target]} - a_l1s_CcchIndex[k];
  // A target at or before the own block lies in the next multiframe.
  if (d <= 0) d += 51;
  d -= t3 - f;
  if (d < 4) Defense(0x130B1903);
  // The schedule takes the elapsed frames off again, so they are added here.
  i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(l1s1_Elapsed() + d);
}

// Moves SysInfo, a single bit, to the next wanted slot and returns the frames in between. An
// extended slot is entered with 4 frames and left with 51 - 4 = 47, so bit 0 to bit 2 comes to 51
// whether or not bit 1 is looked at. A start slot that is wanted gives 0.
s16 l1s11_1IdleBcchDist() {
  t_IDLE_local& i = I();
  s16 d = 0;
  for (u8 n = 0; n < SI_SLOTS; ++n) {
    if (!(i.CurSysInfoMap & i.SysInfo)) return d;
    if (IsExtendedSlot(i.SysInfo)) d = static_cast<s16>(d - 4);
    i.SysInfo = i.SysInfo == 1u << 10 ? u16{1} : static_cast<u16>(i.SysInfo << 1);
    d = static_cast<s16>(d + (IsExtendedSlot(i.SysInfo) ? 4 : 51));
  }
  // Eleven steps without a wanted slot: SysInfo is back where it started and d is 408, one whole
  // round.
  Defense(0x130B0100);
  return d;
}

// With a null pointer the maps stay as they are and just the next slot is planned anew.
void l1s11_2IdleSetBcch(const t_si_to_decode* pp_SiToDecode) {
  t_IDLE_local& i = I();
  t_l1s_PackIdle51& p = P51();
  u8 vl_Tc = static_cast<u8>((G().fn / 51) % 8);
  // Slots are counted from frame 2 of a multiframe. At or after that frame, the next multiframe
  // and its number are used.
  s16 vl_Sleep = static_cast<s16>(2 - static_cast<s32>(FrameInMf()));
  if (vl_Sleep <= 0) {
    vl_Sleep = static_cast<s16>(vl_Sleep + 51);
    vl_Tc = (vl_Tc + 1) % 8;
  }
  if (pp_SiToDecode) {
    const u16 x = pp_SiToDecode->sys;
    u16 m = SI_ALL_MARKED;
    auto Want = [&](u8 vp_Slot) { m &= static_cast<u16>(~(1u << vp_Slot)); };
    if (x & 0x001) Want(0);
    p.si2ter_tc4_is_requested = 0;
    if (x & 0x004) {
      Want(7);
      // Both messages would otherwise fall into slot 7, so the second one is read from slot 6 and
      // the flag records that. Requested alone, it uses slot 7.
      if (x & 0x008) {
        Want(6);
        p.si2ter_tc4_is_requested = 1;
      }
    } else if (x & 0x008) {
      Want(7);
    }
    if (x & 0x002) Want(2);
    // These messages come in two multiframes of the eight, so either slot will do for the next
    // reading.
    if (x & 0x010) Want(3), Want(8);
    if (x & 0x020) Want(4), Want(9);
    if (x & 0x040) Want(10);
    if (x & 0x080) Want(5);
    if (x & 0x100) Want(6);
    p.si13_is_requested = 0;
    if (x & 0x200) {
      Want(6);
      p.si13_is_requested = 1;
    }
    if (x & 0x400) Want(1);
    i.SysInfoMap = i.CurSysInfoMap = m;
    // 6120 frames are 15 rounds of 408, so the delayed start meets the same slot in the round.
    if (pp_SiToDecode->start == 0) vl_Sleep = static_cast<s16>(vl_Sleep + SI_LATER);
  }
  // Without this exit the walk below would find no slot and report a fault.
  if ((i.CurSysInfoMap & SI_ALL_MARKED) == SI_ALL_MARKED) {  // no slot wanted
    i.Sleep[L1S_SLOT_BCCH] = OFF;
    return;
  }
  // Skips the bits of the extended slots: multiframe 3 is bit 4, multiframe 4 is bit 6.
  i.SysInfo = static_cast<u16>(1u << (vl_Tc == 0 ? 0 : vl_Tc <= 3 ? vl_Tc + 1 : vl_Tc + 2));
  // At frame 10 of multiframe 0, frame 2 of the next is 43 frames away and the start slot is bit
  // 2. If bit 3 is the first one wanted, 51 more make 94, plus the elapsed frames.
  i.Sleep[L1S_SLOT_BCCH] = static_cast<s16>(l1s1_Elapsed() + vl_Sleep + l1s11_1IdleBcchDist());
}

// Expresses the reporting period as a number of own paging blocks. With index 3 the period is 102
// * 8 = 816 frames; paging every 4 multiframes, 204 frames, makes a count of 4. The count is at
// least 1.
void l1s11_24StartNc12Idle51Meas(u8 vp_Init) {
  t_seq_global& g = G();
  t_l1s_PackIdle51& p = P51();
  if (p.nc_reporting_period_i > 7) return Defense(0x130B1800);
  if (vp_Init) {
    for (s32& v : g.NcPower) v = 0;
    for (u16& n : g.NbNcPower) n = 0;
  }
  const u32 R = 102u << p.nc_reporting_period_i;
  const u8 a = I().paging_action;
  u32 P;
  if (Split(a))
    P = g.split_pg_cycle ? SPLIT_CYCLE_FRAMES / g.split_pg_cycle : SHORT_PERIOD;
  else
    P = g.paging_param.bs_pa_frms ? 51u * g.paging_param.bs_pa_frms : 51u;
  const u16 vl_Count = static_cast<u16>(R > P ? R / P : 1);
  // A count already running goes on if it is below the new one, so a repeated start does not put
  // the report off.
  if (vp_Init || p.nc_reporting_cnt >= vl_Count || p.nc_reporting_cnt == NC_OFF) p.nc_reporting_cnt = vl_Count;
  p.nc_reporting_period_cnt = vl_Count;
}

// Zero and NC_OFF both mean that no report is running. The guard also keeps the decrement from
// wrapping below zero.
void l1s11_CountNcPaging() {
  t_l1s_PackIdle51& p = P51();
  if (p.nc_reporting_cnt == NC_OFF || p.nc_reporting_cnt == 0) return;
  if (--p.nc_reporting_cnt == 0) {
    l1s9_23SendMpPackNC12MeasInd();
    p.nc_reporting_cnt = p.nc_reporting_period_cnt;
  }
}

void l1s11_9DspReadSetSleepTime() {
  if (G().mode != L1S_MODE_PACK_IDLE_51) return;
  // A queued request or unfinished queue still needs its frames, so the sleep time is left unset
  // until all are empty.
  for (u8 q = 0; q < L1S_NB_FIFO; ++q)
    if (s_l1s_Fifo[q].count != 0 || G().queue_idx[q] != 0) return;
  l1s1_8SeqSetSleepTime();
}

void l1s11_20SetNewPageMode() {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  // The low two bits carry the page mode: normal, extended, reorganisation, same as before. They
  // come from the current result slot, so the paging block must still be in it.
  const u8 vl_PageMode = l1s10_Result().rxnbdecode.Data[3] & 3;
  // The paging countdown moves to the extended block after the own one.
  auto ToExtended = [&](bool vp_SetMode) {
    const u8 a = i.paging_action;
    // Actions 2 and 3 already listen to all CCCH blocks, so there is no extended block to move to.
    if (a == 2 || a == 3) return;
    if (a == 1 || a == 4) {
      // The extended block precedes the next own block by this distance; the schedule adds it back
      // if the extended block is missed.
      i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(i.Sleep[L1S_SLOT_PAGING] - i.dist_ext_to_normpag);
    } else {
      l1s11_25CalcExtSplitPaging();
      // The mark has to go before 4 is added: 2 + 4 = 6 would lie past the six rows of the paging
      // table.
      if (i.PagingAction == 2 || i.PagingAction == 3) i.PagingAction = static_cast<u8>(i.PagingAction - 2);
      P51().pagblock_already_calc = 1;
    }
    i.PagingAction = static_cast<u8>(i.PagingAction + 4);
    if (vp_SetMode) i.PagingMode = 1;
    // A sleep is already running on the old countdown, so the schedule is built again to wake in
    // time.
    if (g.SleepCounter > 0) l1s11_0IdleBuildMinSleepTime();
  };
  switch (vl_PageMode) {
    case 0:
      // The indication goes out just when reorganisation ends; repeated normal pages stay silent.
      if (i.PagingMode == 2) l1s9_13SendMpPagingModeInd(0);
      i.PagingMode = 0;
      break;
    case 1:
      if (i.PagingMode == 2) {
        i.PagingMode = 1;
        l1s9_13SendMpPagingModeInd(1);
      } else {
        ToExtended(true);
      }
      break;
    case 2:
      if (i.PagingMode != 2) {
        i.PagingMode = 2;
        l1s9_13SendMpPagingModeInd(2);
      }
      break;
    default:
      // Same as before: with extended paging in force, the next extended block is planned again.
      if (i.PagingMode == 1) ToExtended(!(i.paging_action == 1 || i.paging_action == 4));
      break;
  }
}

void l1s11_3IdleInit() {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  t_l1s_PackIdle51& p = P51();
  const t_req* r = s_l1s_Fifo[L1S_Q_MODE].buf;
  const t_pack_mode_idle_51_req& m = r->pack_mode_idle_51_req;
  const u8 vl_Previous = g.mode;
  const bool vl_FromPacket = vl_Previous >= L1S_MODE_PACK_IDLE_51;
  const u16 vl_Arfcn = m.agc_arfcn.arfcn;

  // 1. Sleep clock, serving time, measurement context, general part.
  const bool vl_Same = vl_Previous == L1S_MODE_PACK_IDLE_51 || vl_Previous == L1S_MODE_PACK_CCCH_REORG;
  // Saved now because the general part below clears this countdown; it is put back further down.
  const s16 vl_Report = vl_Same ? i.Sleep[L1S_SLOT_REPORT] : OFF;
  l1s11_EnterFrom(vl_Previous);
  l1s6_16SetNewScellTime(r);
  l1s18_4ContMeasure(vl_Previous, L1S_MODE_PACK_IDLE_51);
  l1s11_22GeneralIdleInit(&m);

  // 2. Serving receive order.
  i.TOI_count = 0;
  i.Tsc = m.tsc;
  g.FreqBand = l1s8_FreqBand(vl_Arfcn);
  s_l1s_Out.Start = 0;
  s_l1s_Out.Freq = vl_Arfcn;
  s_l1s_Out.FreqBand = g.FreqBand;
  s_l1s_Out.Tsc = i.Tsc;
  s_l1s_Out.CmiBuffId = 1;
  s_l1s_Out.CCH_decoder = s_l1s_Out.CCH_compare = s_l1s_Out.Copy_CCH_CMI_BUFF = false;

  // 3. NC parameters; a pending extended interference measurement ends.
  g.nc_mode = m.nc_meas_param.nc_mode;
  p.nc_reporting_period_i = m.nc_meas_param.nc_reporting_period_i;
  g.nc_reporting_period_t = l1s8_NcPeriodT(m.nc_meas_param);
  if (g.ext_int_arfcn != 0xFFFF) {
    g.ext_int_arfcn = 0xFFFF;
    g.int_meas.idle_index = 1;
    g.int_meas.intf[1].first_meas_done = 0;
  }

  // 4., 5. Timing and gain.
  if (m.exec_time.qb != 0) {
    dsp7_3CtrlAdjustToi(static_cast<s16>(m.exec_time.qb));
    if (i.AwakeCounter < 2) i.AwakeCounter = 2;
  }
  // 4095 means that no gain was given: a new carrier then gets its gain from l1s6_11GetAgc, the
  // present one keeps what it has.
  if (m.agc_arfcn.agc != 4095)
    g.c0_agc = g.cn_agc = m.agc_arfcn.agc;
  else if (vl_Arfcn != g.c0_arfcn)
    g.c0_agc = g.cn_agc = l1s6_11GetAgc(vl_Arfcn);

  // 6., 7. Filters and sample windows.
  u8 vl_NcInit = 1;
  if (vl_FromPacket) {
    if (vl_Arfcn != g.c0_arfcn) {
      v_l1s_FoiStabilized = 0;
      l1s16_30ResetBcchPower51();
      l1s16_32ResetExtPower51();
    } else {
      // Same carrier within the packet modes: filters, power windows and a running NC count carry
      // on.
      vl_NcInit = 0;
    }
  } else {
    v_l1s_FoiStabilized = 0;
    l1s16_30ResetBcchPower51();
    l1s16_32ResetExtPower51();
    // Reset on entry from a non-packet mode; a change of carrier within the packet modes keeps the
    // neighbour powers.
    l1s16_31ResetNcellPower51();
    if (g.ba_index >= L1_BA_MAX) g.ba_index = 0;
    g.time_reference = 0;
  }
  g.ext_index = g.dsp_read_ext_index = 0;
  l1s16_35Update_N_AVG_I(m.global_power_control_param.n_avg_i);

  // 8. Measurement report period.
  const t_paging_param& pp = m.paging_param;
  i.Periode[L1S_SLOT_REPORT] = l1s11_ReportPeriod(m.paging_action, m.split_paging_param.split_pg_cycle, pp.bs_pa_frms);
  // The general part stops every countdown: a report countdown of this
  // mode runs on, any other starts as from a GSM mode.
  if (Active(vl_Report))
    i.Sleep[L1S_SLOT_REPORT] = vl_Report;
  else
    i.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(i.Periode[L1S_SLOT_REPORT] - static_cast<s32>(FrameInMf()) + 2);

  // 9. NC reporting.
  if (g.nc_mode != 0) {
    l1s11_24StartNc12Idle51Meas(vl_NcInit);
  } else {
    p.nc_reporting_cnt = p.nc_reporting_period_cnt = NC_OFF;
  }

  // 10. The mode and the serving carrier's filters.
  if (!vl_FromPacket) g.c0_arfcn = 0xFFFF;
  g.mode = L1S_MODE_PACK_IDLE_51;
  // Called while c0_arfcn still holds the old carrier, or 0xFFFF on entry from a non-packet mode;
  // the new one is stored afterwards.
  l1s16_4InitGammaFilter(vl_Arfcn);
  g.c0_arfcn = vl_Arfcn;

  const bool vl_AllCcch = m.paging_action == 2 || m.paging_action == 3 || pp.paging_mode == 2 || pp.paging_mode == 4;
  if (!vl_AllCcch) {
    // 11. Normal case.
    p.si2ter_tc4_decoded = p.si13_decoded = 0;
    l1s11_2IdleSetBcch(&m.si_to_decode);
    if (!Split(m.paging_action) && pp.bs_pa_frms != 0) l1s6_15CalcExtPag(&pp);
    if (i.PagingMode == 1 && (m.paging_action == 1 || m.paging_action == 3 || m.paging_action == 4)) {
      s16& vl_Paging = i.Sleep[L1S_SLOT_PAGING];
      // With a distance of 90, a countdown of 120 becomes 30. A countdown of 60 means the extended
      // block has passed, so the own block stays planned as a normal one.
      if (vl_Paging > i.dist_ext_to_normpag)
        vl_Paging = static_cast<s16>(vl_Paging - i.dist_ext_to_normpag);
      else
        i.PagingAction = 0;
    }
    l1s6_13FoiReset(0);
    l1s16_0InitCFilter(vl_Arfcn);
    v_l1s_Nb_MonitoringLeft = v_l1s_Nb_Ext_MonitoringLeft = 0;
    if (g.ba_length != 0) v_l1s_Nb_MonitoringTotal = v_l1s_Nb_MonitoringLeft = l1s16_41ComputeNbMonitoring();
    // Comes last because it needs the mode and the countdowns set above.
    l1s11_0IdleBuildMinSleepTime();
    return;
  }
  // 12. All CCCH blocks: packet access on CCCH continues from here.
  i.SysInfo = 0;
  // Leaves slots 0 to 4, 6, 8 and 9 wanted; bits 5, 7 and 10 are set.
  i.SysInfoMap = 0x7CA0;
  const u8 t3 = static_cast<u8>(FrameInMf());
  // On a combined channel the CCCH ends at frame 19, so the burst count starts at 0 from frame 20
  // on. Otherwise the position comes from the frame's place in a group of ten.
  i.Burst = (m.paging_action == 2 || m.paging_action == 3) && pp.comb && t3 >= 20 ? 0 : a_l1s_InitBurst[t3 % 10];
  g.mode = L1S_MODE_PACK_CCCH_REORG;
  dsp5_9CtrlResetCchBuff();
  l1s16_0InitCFilter(vl_Arfcn);
  g.c_algo.level_sum = g.c_algo.level_sumpb = 0;
  g.c_algo.cn_calculation_preempt = 0;
}

void l1s11_0IdleBuildMinSleepTime() {
  t_seq_global& g = G();
  t_IDLE_local& i = I();
  // In the reorganisation mode all frames are in use, so a call there is reported as non-blocking
  // and the countdowns stay untouched.
  if (g.mode != L1S_MODE_PACK_IDLE_51) {
    l1t_GeneralDefense(g.mode == L1S_MODE_PACK_CCCH_REORG ? DIN_GD_NON_BLOCKING : DIN_GD_BLOCKING, 0x130B0000);
    return;
  }
  s16* S = i.Sleep;
  // Read once, before the branches below change the counters it depends on.
  const s16 E = l1s1_Elapsed();
  for (u8 k = 0; k < L1S_NB_SLEEP; ++k)
    if (Active(S[k])) S[k] = static_cast<s16>(S[k] - E);
  const u8 a = i.Action;

  // Countdowns that ran out while another activity held the frames.
  s16& S8 = S[L1S_SLOT_HIGH_NEIGH];
  if (Active(S8) && S8 <= 0) {
    // Up to two frames late, the activity can still be joined: 0, -1 and -2 give actions 65, 66
    // and 67, and the sleep is zero.
    if (S8 >= -2) {
      i.Action = static_cast<u8>(ACT_HIGH_WAIT - S8);
      S8 = static_cast<s16>(S8 + E);
      g.SleepCounter = i.OldSleepCounter = 0;
      return;
    }
    if (a == ACT_SINGLE_END) {
      S8 = OFF;
      l1s9_26SendMpPackErrorInd(L1_ERR_NOT_EXECUTED);
    } else {
      Defense(0x130B0001);
    }
  }
  if (Active(S[L1S_SLOT_SINGLE]) && S[L1S_SLOT_SINGLE] < 0) Defense(0x130B0002);
  if (Active(S[L1S_SLOT_BCCH]) && S[L1S_SLOT_BCCH] <= 0) {
    // These two actions may hold the frames past a slot, so the overdue slot is planned again;
    // after another action it is reported as a fault. The elapsed frames have already been taken
    // off, and l1s11_2IdleSetBcch would add them a second time if the counters were not made equal
    // first.
    if (a == ACT_SINGLE_END || a == ACT_HIGH_END) {
      i.CurSysInfoMap = i.CurSysInfoMapOld;
      i.OldSleepCounter = g.SleepCounter;  // the schedule restarts from now
      l1s11_2IdleSetBcch(nullptr);
    } else {
      Defense(0x130B0003);
    }
  }
  if (Active(S[L1S_SLOT_PAGING]) && S[L1S_SLOT_PAGING] <= 0) {
    if (a == ACT_SINGLE_END || a == ACT_HIGH_END || a == ACT_CAMPAIGN || a == ACT_FCCH_CONT) {
      l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x130B0009);
      // A missed normal block still counts towards the NC report, which keeps its period; an
      // extended one does not.
      if (i.PagingAction <= 1) l1s11_CountNcPaging();
      if (!Split(i.paging_action)) {
        // After a missed extended block the own block is next, dist_ext_to_normpag frames later. A
        // missed own block moves on by one period.
        if (i.PagingAction >= 4) {
          S[L1S_SLOT_PAGING] = static_cast<s16>(S[L1S_SLOT_PAGING] + i.dist_ext_to_normpag);
          i.PagingAction = static_cast<u8>(i.PagingAction - 4);
        } else {
          S[L1S_SLOT_PAGING] = static_cast<s16>(S[L1S_SLOT_PAGING] + i.Periode[L1S_SLOT_PAGING]);
        }
      } else {
        // Split paging has no fixed spacing, so the next block is searched for from the present
        // frame.
        P51().fn51_for_ext_split_pg = static_cast<u8>(FrameInMf());
        S[L1S_SLOT_PAGING] = 0;
        l1s11_23CheckNextSplitPaging();
      }
      g.c_algo.level_sum = g.c_algo.level_sumpb = 0;
    } else {
      Defense(0x130B0004);
    }
  }
  if (Active(S[L1S_SLOT_CBCH]) && S[L1S_SLOT_CBCH] <= 0) {
    if (a == ACT_SINGLE_END || a == ACT_CBCH_LAST_BURST || a == ACT_HIGH_END)
      l1s1_CbchLost();
    else
      Defense(0x130B0005);
  }
  if (Active(S[L1S_SLOT_NEIGH]) && S[L1S_SLOT_NEIGH] <= 0) {
    l1s9_15SendErrorInd(L1_ERR_NOT_EXECUTED);
    S[L1S_SLOT_NEIGH] = OFF;
  }
  if (Active(S[L1S_SLOT_REPORT]) && S[L1S_SLOT_REPORT] <= 0) {
    if (a == ACT_SINGLE_END || a == ACT_HIGH_END || a == ACT_NEIGH_LAST) {
      l1s9_25SendMpPackMeasInd();
      // Added to the overdue value and not set afresh, which keeps the phase: -3 becomes 201 with
      // a period of 204.
      S[L1S_SLOT_REPORT] = static_cast<s16>(S[L1S_SLOT_REPORT] + i.Periode[L1S_SLOT_REPORT]);
    } else {
      // A report period that ran out while packet access on CCCH held the
      // frames: reported, and the countdown taken up at its next period
      // (stopping the handset lost the access it was making).
      l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x130B0006);
      // A period of zero or less would keep the loop below from ending.
      if (i.Periode[L1S_SLOT_REPORT] <= 0) {
        S[L1S_SLOT_REPORT] = OFF;
      } else {
        // Several periods may have gone by: -500 needs three times 204 and ends at 112.
        while (S[L1S_SLOT_REPORT] <= 0)
          S[L1S_SLOT_REPORT] = static_cast<s16>(S[L1S_SLOT_REPORT] + i.Periode[L1S_SLOT_REPORT]);
      }
    }
  }
  if (Active(S[L1S_SLOT_EXT_MEAS]) && S[L1S_SLOT_EXT_MEAS] < 0) {
    if (g.nb_ext_meas != 0)
      S[L1S_SLOT_EXT_MEAS] = OFF;
    else
      Defense(0x130B0008);
  }

  // The nearest activity.
  s16 vl_Best = S8;
  u8 vl_State = ACT_HIGH;
  // The comparisons are strict, so on a tie the slot tested first wins, except that a
  // system-information or neighbour slot takes the place of a report due in the same frame. With
  // no slot planned, the sleep stays at L1S_NOTHING_PLANNED.
  if (S[L1S_SLOT_SINGLE] < vl_Best) vl_Best = S[L1S_SLOT_SINGLE], vl_State = ACT_SINGLE;
  if (S[L1S_SLOT_CBCH] < vl_Best) vl_Best = S[L1S_SLOT_CBCH], vl_State = ACT_CBCH;
  if (S[L1S_SLOT_PAGING] < vl_Best) {
    // Guards the table lookup, which has six rows.
    if (i.PagingAction >= 6) {
      Defense(0x130B0009);
    } else {
      vl_Best = S[L1S_SLOT_PAGING];
      vl_State = a_l1s_PackPagingState[i.PagingAction][0];
      i.PagingExpectCode = a_l1s_PackPagingState[i.PagingAction][1];
    }
  }
  if (S[L1S_SLOT_REPORT] < vl_Best) vl_Best = S[L1S_SLOT_REPORT], vl_State = ACT_REPORT;
  if (S[L1S_SLOT_BCCH] < vl_Best || (S[L1S_SLOT_BCCH] == vl_Best && vl_State == ACT_REPORT && Active(vl_Best)))
    vl_Best = S[L1S_SLOT_BCCH], vl_State = ACT_BCCH;
  // While an extended paging block is pending, the neighbour slot is left out of the choice.
  if (i.PagingAction != 4 && i.PagingAction != 5 &&
      (S[L1S_SLOT_NEIGH] < vl_Best || (S[L1S_SLOT_NEIGH] == vl_Best && vl_State == ACT_REPORT && Active(vl_Best))))
    vl_Best = S[L1S_SLOT_NEIGH], vl_State = i.NeighAction;
  if (S[L1S_SLOT_EXT_MEAS] < vl_Best) vl_Best = S[L1S_SLOT_EXT_MEAS], vl_State = ACT_EXT_MEAS;
  // Making both counters equal starts the elapsed count again from this schedule.
  g.SleepCounter = i.OldSleepCounter = vl_Best;
  i.Action = vl_State;
}
