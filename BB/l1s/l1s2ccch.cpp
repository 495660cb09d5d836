// Modes 3 and 4: every CCCH block and the BCCH block of each 51-multiframe,
// and in mode 4 the random access on the RACH; the two 8-bit generators of
// every random-access delay.
#include "l1s.h"
#include "l1s11idle.h"
#include "l1t.h"

// Listens to the whole CCCH and BCCH without sleeping. l1s2_0FullCcchInit prepares the mode and
// the access parameters; after that l1s2_4IdleAllCchSeq chooses the reception from t3 in each call
// and then serves either the random access or, with none planned, the neighbour measurements. The
// idle countdowns are reused with other steps: paging falls by one per call, the report by 51 per
// multiframe, and the RACH by one per usable uplink frame. Burst is the position in the block and
// returns to 0 with the decoding burst.
u8 v_l1s_SeqRand;
u8 v_l1s_SeqRandExtra;
t_dsp_TxRachParam s_l1s_Ra;

namespace {

enum : s16 { NOTHING = L1S_NOTHING_PLANNED };
enum : s16 { RACH_START = 1875, BA_START_1 = 1875, BA_START_2 = 3437 };
enum : u8 { ACTION_FIRST = 254, XTAL_SLOPE = 44 };

t_IDLE_local& Idle() { return s_l1s_Lo.idle; }

// Steps a shift-register generator and scales its state to 0 up to vp_Max - 1: a state of 200 with
// a maximum of 8 gives 1600 / 256 = 6. A state of zero would stay zero for good, hence the
// seeding.
u8 Next(u8& vp_State, u8 vp_Max) {
  if (vp_State == 0) vp_State = v_l1s_RandInit;
  const u8 x = vp_State;
  vp_State = static_cast<u8>(x << 1);
  if (x & 0x80) vp_State ^= 0x1D;  // x^8 + x^4 + x^3 + x^2 + 1
  return static_cast<u8>((u32{vp_Max} * vp_State) >> 8);
}

// Uplink RACH frames of a combined CCCH.
bool CombinedRachFrame(u8 t3) { return t3 == 4 || t3 == 5 || (t3 >= 14 && t3 <= 36) || t3 == 45 || t3 == 46; }

void RxBurst(u8 vp_Decode, t_expect_code vp_Code) {
  s_l1s_Out.BurstNumber = Idle().Burst;
  s_l1s_Out.Agc = s_l1s_Gl.c0_agc;
  s_l1s_Out.CCH_decoder = vp_Decode != 0;
  dsp5_1CtrlRxNormalBurst(&s_l1s_Out);
  l1s56_17L1sExpect(vp_Code, &s_l1s_Out);
}

void Bcch(u8 t3) {
  t_IDLE_local& i = Idle();
  // Frames 2 to 5 carry the BCCH block, and its fourth burst is the one that starts decoding.
  if (t3 == 5) {
    RxBurst(1, 10);
    i.Burst = 0;
    return;
  }
  RxBurst(0, 1);
  i.Burst = static_cast<u8>(i.Burst + 1);
}

// Measurement period and BCCH of frame t3 = 2.
void MultiframeStart() {
  t_IDLE_local& i = Idle();
  i.TOI_count = static_cast<u16>(i.TOI_count + 51);
  // The sum passes 200 at the fourth multiframe, with 204.
  if (i.TOI_count > 200) {
    l1s6_3ToiHandling();
    i.TOI_count = 0;
  }
  l1s6_23TempMeasOrder();
  i.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(i.Sleep[L1S_SLOT_REPORT] - 51);
  if (i.Sleep[L1S_SLOT_REPORT] <= 0) {
    l1s9_11SendMpMeasInd();
    // Adding the period instead of setting it keeps the overshoot: 2 - 51 = -49 becomes 1022 with
    // a period of 1071, so the average spacing stays right.
    i.Sleep[L1S_SLOT_REPORT] = static_cast<s16>(i.Sleep[L1S_SLOT_REPORT] + i.Periode[L1S_SLOT_REPORT]);
  }
  Bcch(2);
}

// Fourth bursts of the CCCH blocks: 9, 15, 19, 25, 29, 35, 39, 45 and 49. Frame 5 ends the BCCH
// block and is left out.
bool LastCcchFrame(u8 t3) { return t3 == 9 || t3 == 15 || t3 == 19 || (t3 >= 25 && t3 % 10 == 5) || (t3 >= 29 && t3 % 10 == 9); }

// Reception of frame t3.
void Receive(u8 t3) {
  const bool vl_Comb = s_l1s_Gl.paging_param.comb != 0;
  if (t3 % 10 == 0 || t3 % 10 == 1 || t3 == 50) return;  // FCCH, SCH, idle
  if (t3 == 2) return MultiframeStart();
  if (t3 <= 5) return Bcch(t3);
  // In a combined multiframe the frames from 22 on belong to the SDCCH/4 and its SACCH, not to the
  // CCCH.
  if (t3 >= 22 && vl_Comb) return;
  if (t3 == 12) l1s6_4FoiHandling();
  if (LastCcchFrame(t3))
    l1s2_3RxDecCcchInFullCcch();
  else
    l1s2_2RxCcchInFullCcch();
}

void RandomAccess(u8 t3) {
  t_IDLE_local& i = Idle();
  s16& vl_Slots = i.Sleep[L1S_SLOT_RACH];
  // Delays count RACH frames, not all frames: a combined multiframe has only 27 of them.
  if (vl_Slots > 0 && (s_l1s_Gl.paging_param.comb == 0 || CombinedRachFrame(t3))) --vl_Slots;
  if (vl_Slots != 0) return;
  l1s2_1FullCcchAccessBurst();
  // l1s2_1FullCcchAccessBurst has just lowered the count, so below 1 means that this burst was the
  // last.
  if (i.max_retrans < 1) {
    i.MAX_retrans = 0;
    vl_Slots = NOTHING;
  } else {
    vl_Slots = static_cast<s16>(l1s2_8GenRandom(i.tx_integer) + i.s);
  }
}

// The next BA slot from vp_Index on (empty slots skipped, wrapping at
// ba_indexMax); vp_Wrapped tells whether it wrapped.
u8 NextBa(u8 vp_Index, bool& vp_Wrapped) {
  const t_seq_global& g = s_l1s_Gl;
  // A maximum of 0 is taken as the full table here.
  const u8 vl_End = g.ba_indexMax > L1_BA_MAX || g.ba_indexMax == 0 ? u8{L1_BA_MAX} : g.ba_indexMax;
  u8 b = vp_Index;
  for (u8 n = 0; n < L1_BA_MAX; ++n) {
    if (++b >= vl_End) {
      b = 0;
      vp_Wrapped = true;
    }
    if (g.BaFreq[b] != 0xFFFF) break;
  }
  return b;
}

}  // namespace

u8 l1s2_8GenRandom(u8 vp_Max) { return Next(v_l1s_SeqRand, vp_Max); }
u8 l1s2_9GenRandomExtra(u8 vp_Max) { return Next(v_l1s_SeqRandExtra, vp_Max); }

void l1s2_0FullCcchInit() {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = Idle();
  const t_mode_CCCH_req& r = s_l1s_Fifo[L1S_Q_MODE].buf->mode_CCCH_req;
  const u8 vl_From = g.mode;
  i.Action = ACTION_FIRST;
  // The idle countdown is brought up to date and made relative to the multiframe's start, as
  // MultiframeStart needs it: 500 with 20 frames elapsed at t3 = 10 becomes 490.
  if (vl_From == L1S_MODE_IDLE)
    i.Sleep[L1S_SLOT_REPORT] =
        static_cast<s16>(i.Sleep[L1S_SLOT_REPORT] - (i.OldSleepCounter - g.SleepCounter) + g.t3);
  i.Burst = g.paging_param.comb && g.t3 >= 20 ? u8{0} : a_l1s_InitBurst[g.t3 % 10];
  s_l1s_Out.CmiBuffId = 1;
  s_l1s_Out.CCH_compare = s_l1s_Out.Copy_CCH_CMI_BUFF = false;
  // A repeated request within this mode keeps the counts, so bursts already sent are charged
  // against the new limit.
  if (vl_From != L1S_MODE_FULL_CCCH) i.max_retrans = i.MAX_retrans = 0;
  if (vl_From == L1S_MODE_IDLE) dsp5_9CtrlResetCchBuff();
  g.mode = L1S_MODE_FULL_CCCH;
  if (r.access_bursts.type == 0) {
    i.Sleep[L1S_SLOT_RACH] = NOTHING;
  } else {
    i.power = r.ta_power.power;
    l1s6_26CheckGmskTxPowerRange(&i.power, g.FreqBand);
    i.ab_bsic = r.access_bursts.bsic;
    const u8 vl_T = r.tx_integer & 15, vl_M = r.max_retrans & 3;
    i.tx_integer = tab_tx_integer_51[vl_T];
    // Code 12 on a non-combined CCCH gives a spread of 20 and 109 + 1 = 110, so later bursts
    // follow after 110 to 129 RACH frames.
    i.s = static_cast<u8>(tab_s_51[vl_T % 5 + 5 * (g.paging_param.comb ? 1 : 0)] + 1);
    // If 3 bursts were allowed and 1 is left, 2 were made; a new limit of 2 repetitions allows 3
    // in all and so leaves 1.
    const s32 vl_Made = s32{i.MAX_retrans} - i.max_retrans;
    const s32 vl_Left = s32{tab_max_retrans[vl_M]} + 1 - vl_Made;
    i.max_retrans = static_cast<s16>(vl_Left < 0 ? 0 : vl_Left);
    i.MAX_retrans = static_cast<u16>(tab_max_retrans[vl_M] + 1);
    i.estabcause = r.estabcause;
    i.rach_random_size = r.rach_random_size;
    // The first burst is spread over at least 8 RACH frames. The 1 is added because RandomAccess
    // counts down before it tests for zero.
    i.Sleep[L1S_SLOT_RACH] = static_cast<s16>(l1s2_8GenRandom(i.tx_integer > 8 ? i.tx_integer : 8) + 1);
    if (i.max_retrans == 0) i.Sleep[L1S_SLOT_RACH] = NOTHING;
  }
  s_l1s_Ra.ChannelMode = 0;
  s_l1s_Xtal.IntTarget = s_l1s_Xtal.IntPeriod = l1s6_46ComputeXtalIntPeriod(XTAL_SLOPE);
}

void l1s2_4IdleAllCchSeq() {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = Idle();
  // Keeps the elapsed count at zero, since the countdowns are lowered directly in this mode.
  i.OldSleepCounter = g.SleepCounter;
  const u8 t3 = g.t3;
  Receive(t3);
  // Measurements give way to a pending access; otherwise three frames with two measurements each
  // are used per multiframe.
  if (i.Sleep[L1S_SLOT_RACH] != NOTHING)
    RandomAccess(t3);
  else if (t3 >= 6 && t3 <= 8 && g.ba_length != 0)
    l1s2_6PowerMeasOnBaList();
  i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(i.Sleep[L1S_SLOT_PAGING] - 1);
}

void l1s2_1FullCcchAccessBurst() {
  t_IDLE_local& i = Idle();
  s_l1s_SetPwr.PwrInd[0] = i.power;
  s_l1s_SetPwr.TS_nb = 8;
  s_l1s_SetPwr.FreqBand = s_l1s_Gl.FreqBand;
  dsp7_2CtrlSetTxPower(&s_l1s_SetPwr);
  t_dsp_TxRachParam& a = s_l1s_Ra;
  a.Freq = s_l1s_Out.Freq;
  a.FreqBand = s_l1s_Out.FreqBand;
  a.BurstNumber = s_l1s_Out.BurstNumber;
  a.Start = RACH_START;
  // 2^size modulo 256: eight random bits or more leave the cause alone.
  const u8 vl_Range = i.rach_random_size >= 8 ? u8{0} : static_cast<u8>(1u << i.rach_random_size);
  // A size of 5 adds 0 to 31 to the cause, which must have its low five bits clear to stay
  // readable.
  a.RachData = static_cast<u16>(i.estabcause + l1s2_8GenRandom(vl_Range));
  a.Bsic = i.ab_bsic;
  a.AccessType = 0;
  dsp3_0CtrlTxRach(&a);
  l1s9_35SendMpAloha51Ind(static_cast<u8>(a.RachData));
  i.max_retrans = static_cast<s16>(i.max_retrans - 1);
  s_l1s_Dbg.Rach = static_cast<u16>(s_l1s_Dbg.Rach + 1);
}

void l1s2_2RxCcchInFullCcch() {
  t_IDLE_local& i = Idle();
  RxBurst(0, i.Sleep[L1S_SLOT_PAGING] > 0 ? 13 : 1);
  i.Burst = static_cast<u8>(i.Burst + 1);
}

void l1s2_3RxDecCcchInFullCcch() {
  t_IDLE_local& i = Idle();
  t_expect_code vl_Code = 12;
  if (i.Sleep[L1S_SLOT_PAGING] < 1) {
    // The block began 3 frames ago. With a period of 102 the countdown is set to 99 and reads 0 at
    // the first burst of the next own block.
    i.Sleep[L1S_SLOT_PAGING] = static_cast<s16>(i.Periode[L1S_SLOT_PAGING] - 3);
    vl_Code = 11;
  }
  RxBurst(1, vl_Code);
  i.Burst = 0;
}

void l1s2_5IdleFrameInAllCch() {}

void l1s2_6PowerMeasOnBaList() {
  t_seq_global& g = s_l1s_Gl;
  u8 b = g.ba_index < L1_BA_MAX ? g.ba_index : 0;
  for (s16 vl_Start : {s16{BA_START_1}, s16{BA_START_2}}) {
    s_l1s_Neigh.Start = vl_Start;
    s_l1s_Neigh.Freq = g.BaFreq[b];
    s_l1s_Neigh.FreqBand = l1s8_FreqBand(g.BaFreq[b]);
    s_l1s_Neigh.Agc = g.BaAgc[b];
    dsp1_0CtrlPowerMeasure(&s_l1s_Neigh);
    bool vl_Wrapped = false;
    b = NextBa(b, vl_Wrapped);
    l1s56_17L1sExpect(vl_Wrapped ? 20 : 19, &s_l1s_Neigh);
  }
  // The next frame goes on where this one stopped, so the whole list gets its turn.
  g.ba_index = b;
}

void l1s2_7OnStopRachReq() {
  t_IDLE_local& i = Idle();
  l1s9_1SendCnfMsg(MP_stop_rach_cnf);
  i.Sleep[L1S_SLOT_RACH] = NOTHING;
  i.max_retrans = 0;
  // Clearing both counts makes the next request start with no bursts counted as made.
  i.MAX_retrans = 0;
}
