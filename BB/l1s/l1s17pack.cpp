// Result handling of the packet idle and access modes: the readers and
// sample windows the handlers share.
#include "l1s17pack.h"

#include "din3gd.h"
#include "l1s11idle.h"
#include "l1s12idle.h"
#include "l1s13access.h"
#include "l1s16filter.h"
#include "l1s16psi.h"
#include "l1s60int.h"
#include "l1t.h"

namespace {

// Turns the code of a finished DSP job into its consequences. l1s17_0HandleResults compares the
// code with the current mode and picks a handler, which typically reads the result into a shared
// slot, updates frequency, gain and level state, sends a message upwards and sets the sleep time
// again. Helpers called later take their data from that slot, so the read has to come first.
// l1s17_3HandleResults serves a second range of codes, where often just a cursor or the list of
// expected codes has to keep step.
enum : u8 { PD_RR = 6, PAGING_REQUEST_1 = 0x21, LR_WORDS = 4 };
enum : s16 { EXT_WINDOW = 56, EXT_GAIN_MOVE = 50, AGC_MARKER = -240, AGC_STEP = 48, AGC_END = 40 };
enum : s16 { AGC_MIN = -220, AGC_MAX = 101, AGC_BELOW = 60, AGC_ABOVE = 20, NO_POWER = 4095 };
enum : u16 { QB_PER_FRAME = 5000 };

void Defense(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

// Each request type keeps its carrier entry in a different member, so the operation type must be
// looked at first; types not listed are read as freq_req. Null when no neighbour request is open.
t_agc_arfcn* NeighCarrier() {
  t_req* r = s_l1s_Gl.ncell_msg;
  if (!r) return nullptr;
  switch (r->s_Header.s_FsmHeader.v_OperationType) {
    case MP_rx_FCH_req: return &r->rx_FCH_req.agc_arfcn;
    case MP_rx_SCH_req: return &r->rx_SCH_req.agc_arfcn;
    case MP_rx_BCCH_req: return &r->BCCH_req.agc_arfcn;
    case MP_pack_rx_AGC_req: return &r->pack_rx_AGC_req.agc_arfcn;
    default: return &r->freq_req.agc_arfcn;
  }
}
bool AgcRequest() {
  return s_l1s_Gl.ncell_msg && s_l1s_Gl.ncell_msg->s_Header.s_FsmHeader.v_OperationType == MP_pack_rx_AGC_req;
}

}  // namespace

bool l1s17_EmptyPagingBlock(const u8* d) {
  if (d[1] != PD_RR) return true;
  // Paging request type 1 is empty when its mobile identity has length 0, or length 1 with
  // identity type 0, which means no identity.
  if (d[2] == PAGING_REQUEST_1) return d[4] == 0 || (d[4] == 1 && (d[5] & 7) == 0);
  return d[0] == 1 && d[2] != 0;
}

bool l1s17_5DetectEmptyPaging() {
  // In this mode the content is not looked at: a block counts as empty as soon as the caller has
  // found it good.
  if (s_l1s_Gl.mode == L1S_MODE_PACK_IDLE_52) return true;
  return l1s17_EmptyPagingBlock(l1s10_Result().rxnbdecode.Data);
}

void l1s17_13FoiToiHandling() {
  const t_dsp_Rx_NB_Info& r = l1s10_Info();
  l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, true);
}

void l1s17_14DecodeFoiToiHandling() {
  const t_dsp_Rx_NB_Decode& r = l1s10_Result().rxnbdecode;
  t_l1s_Dbg& d = s_l1s_Dbg;
  // The shared bookkeeping may overwrite the serving value, so it is saved here and put back
  // afterwards; this block shows up in Foi alone.
  const s16 vl_Serving = d.Serv_Foi;
  l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, true);
  d.Serv_Foi = vl_Serving;
  d.Foi = r.Foi;
}

void l1s17_12MarkDecodedPsi() {
  t_seq_global& g = s_l1s_Gl;
  t_l1s_PsiRead& s = s_l1s_Psi;
  // l1s16_22IdlePbcchDist leaves the search counts one past the chosen instance, so one is taken
  // off here. This must run before the next distance is computed, which moves the counts on.
  const u8 h = g.search_hr_cnt ? static_cast<u8>(g.search_hr_cnt - 1) : u8{0};
  const u8 l = g.search_lr_cnt ? static_cast<u8>(g.search_lr_cnt - 1) : u8{0};
  switch (g.dsp_rate_group) {
    case 0:
      if (h < 16) s.decod_hr_lr[0] &= static_cast<u16>(~(1u << h));
      break;
    case 2:
      s.psi1_decoded = 1;
      // Restarts the count of periods after which l1s16_22IdlePbcchDist asks for PSI1 again.
      s.psi_30_sec_mfrm_cnt = 0;
      break;
    default:
      if (l / 16 >= LR_WORDS) return Defense(0x13110C01);
      // A search count of 21 means instance 20: bit 4 of decod_hr_lr[2].
      s.decod_hr_lr[1 + l / 16] &= static_cast<u16>(~(1u << (l % 16)));
      break;
  }
}

void l1s17_ExtMeasSample(s16 vp_Level) {
  t_seq_global& g = s_l1s_Gl;
  if (g.nb_ext_meas == 0) return;
  // j is a reference, so the range check and the step at the end both move the shared cursor.
  u8& j = g.dsp_read_ext_index;
  if (j >= g.nb_ext_meas || j >= L1_EXT_MAX) j = 0;
  const s16 G = g.ext_agc[j];
  // A level is counted only within 55 of the gain it was measured with. Outside, the sample is
  // dropped and the gain moves by 50 towards it: at gain -100 a level of -40 sets -50, and the
  // next turn of this entry tries again.
  if (G - EXT_WINDOW < vp_Level && vp_Level < G + EXT_WINDOW) {
    g.ext_rxlev[j] += vp_Level;
    ++g.nr_ext_rxlev[j];
    g.ext_agc[j] = l1s55_0AdjustAgc(vp_Level, G, 8);
  } else {
    // A level at the top edge is above the window, as any higher one.
    g.ext_agc[j] = static_cast<s16>(vp_Level >= G + EXT_WINDOW ? G + EXT_GAIN_MOVE : G - EXT_GAIN_MOVE);
  }
  j = static_cast<u8>(j + 1 >= g.nb_ext_meas ? 0 : j + 1);
  s_l1s_Dbg.MeasuredPower = vp_Level;
}

void l1s17_AgcAcquisition(s16 P) {
  t_seq_global& g = s_l1s_Gl;
  s_l1s_Dbg.MeasuredPower = P;
  t_agc_arfcn* a = NeighCarrier();
  // AGC_MARKER says that the gain is still being sought; once a level or NO_POWER is stored, later
  // samples of the sweep change nothing.
  if (!a || a->agc != AGC_MARKER) return;
  const s16 S = g.dsp_read_synch_agc;
  // At step -100 levels from -159 to -81 are accepted. The window is wider than the step of 48, so
  // neighbouring steps overlap and leave no gap.
  if (S - AGC_BELOW < P && P < S + AGC_ABOVE) {
    a->agc = P <= AGC_MIN ? AGC_MIN : P >= AGC_MAX ? AGC_MAX : P;
    g.neigh_power = static_cast<u16>(P);
    if (AgcRequest()) l1s9_31SendMpPackRxAgcCnf(P);
  }
  g.dsp_read_synch_agc = static_cast<s16>(S + AGC_STEP);
  // The sweep ends by equality, so the start value must be 40 less a multiple of 48, such as -200.
  // An AGC request without a match is then answered with NO_POWER.
  if (g.dsp_read_synch_agc == AGC_END && a->agc == AGC_MARKER && AgcRequest()) {
    g.neigh_power = NO_POWER;
    l1s9_31SendMpPackRxAgcCnf(NO_POWER);
    a->agc = NO_POWER;  // answered: a later measurement answers no more
  }
}

void l1s17_FchPosition(u16 vp_Code, s16 vp_Toi) {
  t_seq_global& g = s_l1s_Gl;
  if (vp_Code == 117) {
    // Positions are in quarter bits, 5000 to a frame. An offset of 2000 gives 5437, so the else
    // branch stores 437 (2000 - 1563) and moves to the next frame.
    const s32 x = s32{vp_Toi} + 3437;
    if (x < QB_PER_FRAME) {
      g.neigh_qb = static_cast<u16>(x);
    } else {
      g.neigh_qb = static_cast<u16>(vp_Toi - 1563);
      ++g.neigh_fn;
    }
    return;
  }
  const s32 x = s32{vp_Toi} + (vp_Code == 115 ? 3750 : 1875);
  // Several frames can be carried over: 9000 with code 115 gives 12750, that is 2 frames and 2750
  // quarter bits.
  g.neigh_fn = static_cast<u16>(g.neigh_fn + x / QB_PER_FRAME);
  g.neigh_qb = static_cast<u16>(x % QB_PER_FRAME);
}

void l1s17_BaCursorMove(bool vp_Wrap) {
  t_seq_global& g = s_l1s_Gl;
  u8 i = g.dsp_read_ba_index;
  // Neither walk leaves the list: with no valid entry ahead the index
  // stays at its end, which the next wrap reports.
  if (vp_Wrap) {
    // A new pass over the list writes into the next sample field of every carrier, so the field
    // index moves here and not per sample.
    g.GprsNeighPowerFieldIndex =
        static_cast<u8>(g.GprsNeighPowerFieldIndex + 1 >= L1S_NEIGH_POWERS ? 0 : g.GprsNeighPowerFieldIndex + 1);
    i = 0;
  } else if (i < L1_BA_MAX) {
    ++i;
  }
  while (i < L1_BA_MAX && g.BaFreq[i] == 0xFFFF) ++i;
  g.dsp_read_ba_index = i;
}

void l1s17_NeighSample(s16 P, bool vp_Wrap, bool vp_ServingStep, bool vp_NcSums) {
  t_seq_global& g = s_l1s_Gl;
  const u8 i = g.dsp_read_ba_index;
  if (i < L1_BA_MAX) {
    // The count stops at 255 instead of wrapping to 0, which would make the next samples overwrite
    // their sums.
    g.GprsNbNeighPower[i] = static_cast<u8>(g.GprsNbNeighPower[i] < 0xFF ? g.GprsNbNeighPower[i] + 1 : 0xFF);
    s32& vl_Sample = g.GprsNeighPower[L1S_NEIGH_POWERS * i + g.GprsNeighPowerFieldIndex % L1S_NEIGH_POWERS];
    // The first L1S_NEIGH_POWERS samples of a carrier replace whatever the field held; later ones
    // are added to it. Setting the count to zero is therefore enough to start afresh.
    vl_Sample = g.GprsNbNeighPower[i] <= L1S_NEIGH_POWERS ? P : vl_Sample + P;
    if (vp_NcSums) {
      g.NbNcPower[i] = static_cast<u16>(g.NbNcPower[i] + 1);
      g.NcPower[i] += P;
    }
    g.BaAgc[i] = l1s55_0AdjustAgc(P, g.BaAgc[i], 8);
    // The serving carrier can itself be in the neighbour list; its sample then also feeds the
    // serving window and the serving gain.
    if (vp_ServingStep && g.BaFreq[i] == g.c0_arfcn) {
      l1s17_PackBcchWindow(P);
      g.c0_agc = l1s55_0AdjustAgc(P, g.c0_agc, 8);
    }
  }
  s_l1s_Dbg.MeasuredPower = P;
  // The cursor moves even when it stood past the list and nothing was stored, so reading stays in
  // step with the measurements.
  l1s17_BaCursorMove(vp_Wrap);
}

void l1s17_BaCursorAfterUpdate() {
  t_seq_global& g = s_l1s_Gl;
  const u8 vl_Max = g.ba_indexMax > L1_BA_MAX ? u8{L1_BA_MAX} : g.ba_indexMax;
  u8 i = g.dsp_read_ba_index < vl_Max ? g.dsp_read_ba_index : 0;
  // The bound on n ends the search when the list holds nothing but 0xFFFF entries; an empty list
  // leaves the cursor at 0.
  for (u8 n = 0; n < vl_Max && g.BaFreq[i] == 0xFFFF; ++n) {
    if (++i >= vl_Max) {
      i = 0;
      g.GprsNeighPowerFieldIndex = static_cast<u8>((g.GprsNeighPowerFieldIndex + 1) % L1S_NEIGH_POWERS);
    }
  }
  // Both cursors are put on the same entry, so later samples are credited to the carrier that
  // ba_index names.
  g.dsp_read_ba_index = g.ba_index = i;
}

void l1s17_PackBcchWindow(s16 vp_Power) {
  t_seq_global& g = s_l1s_Gl;
  g.NbBcchPower = static_cast<u8>(g.NbBcchPower < 0xFF ? g.NbBcchPower + 1 : 0xFF);
  s16& vl_Sample = g.BcchPower[g.IndexBcchPower % L1S_BCCH_POWERS];
  // As with the neighbour samples, the first round through the ring overwrites and later rounds
  // add, so a count set to zero discards the old sums.
  vl_Sample = static_cast<s16>(g.NbBcchPower > L1S_BCCH_POWERS ? vl_Sample + vp_Power : vp_Power);
  g.IndexBcchPower = static_cast<u8>(g.IndexBcchPower + 1 >= L1S_BCCH_POWERS ? 0 : g.IndexBcchPower + 1);
}

// ---- Result handlers -----------------------------------------------------------------


namespace {

enum : u32 { GD_HANDLER = 0x13110000, GD_DECODE = 0x13110200, GD_IGNORED = 0x13110300 };
enum : u8 { ACT_PAGING_END = 8, ACT_SECOND_END = 26, ACT_EXT_END = 17, ACT_FCCH_STOP = 52 };
enum : u8 { ERR_BCCH = 6, ERR_FCCH = 7, ERR_PBCCH = 32 };
enum : u8 { GAIN_C0 = 0, GAIN_CN = 1, GAIN_PBCCH = 2 };
enum : s16 { OFF = L1S_NOTHING_PLANNED };

t_DspResult& Slot() { return l1s10_Result(); }
t_dsp_Rx_NB_Decode& Decode() { return Slot().rxnbdecode; }
t_IDLE_local& Idle() { return s_l1s_Lo.idle; }
t_pack_idle_52_local& Idle52() { return s_l1s_Lo.pack_idle_52; }
u8 Mode() { return s_l1s_Gl.mode; }
bool Modes52(u8 m) {
  return m == L1S_MODE_PACK_IDLE_52 || m == L1S_MODE_PACK_IDLE_52_REORG || m == L1S_MODE_PACK_PCCCH;
}

// The modes a code is registered in; outside them the consistency report.
struct t_PackModes {
  u16 lo, hi;  // code range
  u8 m[4];     // modes (0 = none more); 255 any
  u8 serial;
};
// The first range holding the code decides. Code 96 is expected in modes 24 and 25; elsewhere
// 0x13110005 is reported, the handler base with the row's serial.
constexpr t_PackModes kModes[] = {
    {89, 89, {24}, 12},           {90, 91, {24}, 15},          {92, 92, {24, 28, 32}, 1},
    {93, 93, {24}, 2},            {94, 94, {24}, 3},           {95, 95, {24}, 4},
    {96, 96, {24, 25}, 5},        {97, 97, {24}, 6},           {98, 98, {24, 25}, 7},
    {101, 101, {28, 32}, 8},      {102, 102, {28, 32}, 9},     {103, 103, {24, 28, 32}, 10},
    {104, 104, {24}, 12},         {105, 106, {24}, 13},        {108, 108, {24, 28, 32}, 17},
    {110, 110, {24, 28, 32}, 17}, {114, 114, {24, 28, 32}, 25}, {115, 115, {25, 31, 33}, 44},
    {116, 116, {24, 28, 32}, 26}, {117, 117, {25, 31, 33, 34}, 23}, {118, 118, {24, 28, 32}, 27},
    {125, 125, {24}, 29},         {129, 130, {25}, 32},        {131, 132, {25}, 34},
    {133, 134, {25}, 36},         {135, 136, {25, 31, 33}, 14}, {137, 138, {25, 31, 33}, 16},
    {139, 139, {31, 33}, 37},     {181, 181, {31, 33}, 37},    {140, 140, {31, 33}, 38},
    {182, 182, {31, 33}, 38},     {142, 142, {25, 31, 33}, 39}, {144, 144, {25, 31, 33}, 39},
    {148, 148, {25, 31}, 46},
};

void Report(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

void CheckModes(u16 c) {
  const u8 m = Mode();
  for (const t_PackModes& e : kModes) {
    if (c < e.lo || c > e.hi) continue;
    // Unused places in a row are zero-filled, so zeros are passed over and mode 0 cannot match by
    // accident.
    for (u8 x : e.m)
      if (x != 0 && x == m) return;
    return Report(GD_HANDLER | e.serial);
  }
  if (c >= 122 && c <= 122 && (m < L1S_MODE_PACK_IDLE_51 || m > L1S_MODE_PACK_PCCCH)) Report(GD_HANDLER | 28);
  if ((c == 127 || c == 128) && (m < L1S_MODE_PACK_IDLE_52 || m > L1S_MODE_PACK_PCCCH)) Report(GD_HANDLER | 30);
  if ((c == 111 || c == 112) && m == L1S_MODE_TRANSFER) Report(GD_HANDLER | 19);
  if ((c == 145 || c == 146) && m == L1S_MODE_TRANSFER) Report(GD_HANDLER | 41);
}

void Sleep51() { l1s11_9DspReadSetSleepTime(); }
void Sleep52() { l1s12_9DspReadSetSleepTime(); }

// Integer division rounds towards zero, so -7 becomes -1 and not -2.
s16 Quarter(s16 vp_Value) { return static_cast<s16>(vp_Value / 4); }

void GainStep(u8 vp_Gain, s16 vp_Power) {
  t_seq_global& g = s_l1s_Gl;
  switch (vp_Gain) {
    case GAIN_C0: g.c0_agc = l1s55_0AdjustAgc(vp_Power, g.c0_agc, 8); return;
    case GAIN_CN: g.cn_agc = l1s55_0AdjustAgc(vp_Power, g.cn_agc, 8); return;
    case GAIN_PBCCH: g.pbcch_agc = l1s55_0AdjustAgc(vp_Power, g.pbcch_agc, 8); return;
    default: Report(GD_DECODE | 1); return;
  }
}

// A burst on the BCCH carrier feeds the C filter; elsewhere its Pb branch.
void CSample(s16 vp_Power, bool vp_OnC0) {
  const u16 c0 = s_l1s_Gl.c0_arfcn;
  l1s16_1AddPowerLevelForCFilter(vp_Power, vp_OnC0 ? c0 : static_cast<u16>(c0 + 2));
}

t_dsp_Rx_NB_Info& ReadInfo() {
  // The result lands in the storage that l1s17_13FoiToiHandling reads, so this call has to precede
  // it.
  t_dsp_Rx_NB_Info& r = l1s10_Info();
  dsp5_4ReadRx_NB_Info(&r);
  return r;
}

t_dsp_Rx_NB_Decode& ReadDecode() {
  // Fills the slot that the paging filter, the empty-block test and l1s17_14DecodeFoiToiHandling
  // look at later; none of them fetches the data itself.
  t_dsp_Rx_NB_Decode& r = Decode();
  dsp5_5ReadRx_NB_Decode(&r);
  return r;
}

void Count(bool vp_Ok, u32& pp_Ok, u32& pp_Ko) { (vp_Ok ? pp_Ok : pp_Ko) += 1; }

// ---- Paging on the CCCH ---------------------------------------------------------------

// An empty own block moves the next one to its comparing variant.
void EmptyPagingRule(u8 vp_Filter) {
  t_IDLE_local& i = Idle();
  if (vp_Filter == 1 && (i.PagingAction == 0 || i.PagingAction == 2)) {
    // A set skip flag lets one empty block pass without changing the variant and is used up by it.
    if (v_l1s_redpag_skip_first_frame == 0) {
      i.PagingAction = static_cast<u8>(i.PagingAction + 1);
      // The paging action has changed while a sleep is being counted, so the shortest sleep is
      // worked out anew.
      if (s_l1s_Gl.SleepCounter > 0) l1s11_0IdleBuildMinSleepTime();
    }
    v_l1s_redpag_skip_first_frame = 0;
  }
}

void EarlyPaging(u16 c) {  // 93, 95, 97
  l1s17_2RxNbDecodeCcch(GAIN_C0);
  const t_dsp_Rx_NB_Decode& r = Decode();
  if (c != 97) v_l1s_tmp_cval_cnt = static_cast<u8>(v_l1s_tmp_cval_cnt + 1);
  // A failed early attempt leaves everything to the read of code c + 1. The level sample is taken
  // further down for the same reason: the block feeds the C filter once, here or in LastPaging.
  if (r.Bfi) return;
  s_l1s_Gl.bfi = 0;
  l1s6_7DscHandling();
  const u8 f = l1s17_6FilterPaging();
  if (c != 97) {
    EmptyPagingRule(f);
    l1s11_20SetNewPageMode();
  }
  // The block is already decoded, so the read of its remaining part is withdrawn; otherwise
  // LastPaging would handle the same block again.
  l1s10_3CancelDspRead(c, static_cast<u16>(c + 1));
  if (c != 97) {
    CSample(r.PowerMeasure, true);
    l1s16_46ComputeCFilterEarDec();
  }
  const bool vl_Drx = s_l1s_AllowDRX.DRX_Mode == 1;
  if (c == 93 && (v_l1s_Nb_MonitoringLeft != 0 || v_l1s_Nb_Ext_MonitoringLeft != 0)) {
    // Measurements are still due in this block, so it is not ended here; ExtSample looks at this
    // flag once the last of them is done.
    v_l1s_pagdec_monitleft = 1;
  } else if (vl_Drx) {
    Idle().Action = c == 93 ? ACT_PAGING_END : c == 95 ? ACT_SECOND_END : ACT_EXT_END;
  } else {
    Sleep51();
  }
  s_l1s_Dbg.Ccch_OK += 1;
}

void LastPaging(u16 c) {  // 94, 96, 98
  t_seq_global& g = s_l1s_Gl;
  l1s17_2RxNbDecodeCcch(GAIN_C0);
  const t_dsp_Rx_NB_Decode& r = Decode();
  const bool vl_Ok = !r.Bfi;
  if (c == 98) {
    // Code 98 feeds no level to the C filter and clears the sums gathered so far.
    g.c_algo.level_sum = g.c_algo.level_sumpb = 0;
    g.c_algo.cn_calculation_preempt = 0;
    if (vl_Ok) l1s17_6FilterPaging();
  } else {
    CSample(r.PowerMeasure, true);
    v_l1s_tmp_cval_cnt = static_cast<u8>(v_l1s_tmp_cval_cnt + 1);
    l1s16_46ComputeCFilterEarDec();
    if (c == 94) {
      g.bfi = r.Bfi;
      // Runs for good and bad blocks alike and takes the outcome from g.bfi, so that must be set
      // just before.
      l1s6_7DscHandling();
    }
    if (vl_Ok) {
      EmptyPagingRule(l1s17_6FilterPaging());
      if (c == 94) l1s11_20SetNewPageMode();
    }
  }
  Count(vl_Ok, s_l1s_Dbg.Ccch_OK, s_l1s_Dbg.Ccch_KO);
  Sleep51();
}

// ---- System information ---------------------------------------------------------------

// The slot read again: the map as before the block.
void SlotRetry() {
  t_IDLE_local& i = Idle();
  if (Mode() != L1S_MODE_PACK_IDLE_51) return;
  // Compared before the map is put back, since the next line overwrites it. Only a map that had
  // just restarted needs the BCCH position planned again.
  const bool vl_Restarted = i.CurSysInfoMap == i.SysInfoMap;
  i.CurSysInfoMap = i.CurSysInfoMapOld;
  if (!vl_Restarted) return;
  l1s11_2IdleSetBcch(nullptr);
  if (s_l1s_Gl.SleepCounter > 0) l1s11_0IdleBuildMinSleepTime();
}

void Bcch() {  // 99, 100
  t_IDLE_local& i = Idle();
  t_l1s_PackIdle51& p = s_l1s_PackIdle51;
  l1s17_2RxNbDecodeCcch(GAIN_C0);
  const t_dsp_Rx_NB_Decode& r = Decode();
  CSample(r.PowerMeasure, true);
  l1s16_2ComputeCFilter();
  const bool vl_Ok = !r.Bfi;
  if (!vl_Ok) {
    l1s9_15SendErrorInd(ERR_BCCH);
    SlotRetry();
  } else {
    l1s9_7SendMpRxBcchInd();
    if (p.check_for_si13 || i.check_for_si2ter_tc4) {
      if (r.Data[2] == 0) p.si13_decoded = 1;
      if (r.Data[2] == 3) p.si2ter_tc4_decoded = 1;
      // Each message that was asked for must have arrived: one alone is enough when the other was
      // not requested. Until then the slot is read again.
      const bool vl_Complete = (p.si13_decoded && !p.si2ter_tc4_is_requested) ||
                               (p.si2ter_tc4_decoded && !p.si13_is_requested) ||
                               (p.si13_decoded && p.si2ter_tc4_decoded);
      if (vl_Complete) {
        p.si13_decoded = p.si2ter_tc4_decoded = 0;
        p.check_for_si13 = i.check_for_si2ter_tc4 = 0;
      } else {
        SlotRetry();
      }
    }
  }
  if (Mode() == L1S_MODE_PACK_IDLE_51)
    Count(vl_Ok, s_l1s_Dbg.BcchS_OK, s_l1s_Dbg.BcchS_KO);
  else
    Count(vl_Ok, s_l1s_Dbg.FullBcchS_OK, s_l1s_Dbg.FullBcchS_KO);
  Sleep51();
}

// ---- Packet access on CCCH ---------------------------------------------------------------

void AccessOwnCcch() {  // 101
  t_seq_global& g = s_l1s_Gl;
  l1s17_2RxNbDecodeCcch(GAIN_C0);
  const t_dsp_Rx_NB_Decode& r = Decode();
  CSample(r.PowerMeasure, true);
  l1s16_2ComputeCFilter();
  Count(!r.Bfi, s_l1s_Dbg.FullCcch_OK, s_l1s_Dbg.FullCcch_KO);
  g.bfi = r.Bfi;
  // The downlink signalling count has to see failed blocks too, hence the call before the return
  // on a bad block.
  l1s6_7DscHandling();
  if (r.Bfi) return;
  l1s17_6FilterPaging();
  if (Mode() == L1S_MODE_PACK_CCCH_REORG) l1s11_20SetNewPageMode();
}

void AccessOtherCcch() {  // 102
  const t_dsp_Rx_NB_Decode& r = ReadDecode();
  // This path keeps the serving debug value and leaves out the C filter and the signalling count,
  // which AccessOwnCcch serves.
  l1s17_14DecodeFoiToiHandling();
  GainStep(GAIN_C0, r.PowerMeasure);
  Count(!r.Bfi, s_l1s_Dbg.FullCcch_OK, s_l1s_Dbg.FullCcch_KO);
  if (!r.Bfi) l1s17_6FilterPaging();
}

// ---- CBCH and the downlink single block ----------------------------------------------------

void OtherCarrierInfo() {  // 89, 104
  const t_dsp_Rx_NB_Info& r = ReadInfo();
  GainStep(GAIN_CN, r.PowerMeasure);
  l1s10_DebugCopy(r);
}

void CbchLast(u16 c) {  // 105, 106
  const t_dsp_Rx_NB_Decode& r = ReadDecode();
  if (c == 105) {
    l1s17_14DecodeFoiToiHandling();
    GainStep(GAIN_C0, r.PowerMeasure);
  } else {
    GainStep(GAIN_CN, r.PowerMeasure);
  }
  // Sent for bad blocks as well; only the counters below tell the two apart.
  l1s9_14SendMpRxCbchInd();
  Count(!r.Bfi, s_l1s_Dbg.Smscb_OK, s_l1s_Dbg.Smscb_KO);
  Sleep51();
}

void SingleLast(u16 c) {  // 90, 91
  const t_dsp_Rx_NB_Decode& r = ReadDecode();
  if (c == 90) {
    l1s17_14DecodeFoiToiHandling();
    GainStep(GAIN_C0, r.PowerMeasure);
  } else {
    GainStep(GAIN_CN, r.PowerMeasure);
  }
  l1s19_16DLSingleMpPackRxPDCHInd(r.Bfi ? 1 : 0);
  Sleep51();
}

// ---- Power measurements --------------------------------------------------------------------

s16 ReadLevel() {
  t_dsp_PwResult p{};
  dsp1_1ReadPowerMeasure(&p);
  return Quarter(p.PowerValue);
}

void BaSample(u16 c) {  // 107 to 110, 141 to 144
  const bool vl_Wrap = c == 108 || c == 110 || c == 142 || c == 144;
  if (c == 109 || c == 110) Sleep51();
  if (c == 143 || c == 144) Sleep52();
  // A cursor at the end of the list means that no valid entry was left for this sample. It is
  // reported, then l1s17_NeighSample stores nothing and wraps the cursor.
  if (vl_Wrap && s_l1s_Gl.dsp_read_ba_index >= L1_BA_MAX) Report(GD_HANDLER | (c <= 110 ? 18 : 40));
  l1s17_NeighSample(l1s56_21RestrictHalfDbPower(ReadLevel()), vl_Wrap, c >= 141);
}

// The extended report once every entry has its five samples.
void ExtReportWhenComplete(bool vp_52) {
  t_seq_global& g = s_l1s_Gl;
  const u8 n = g.nb_ext_meas < L1_EXT_MAX ? g.nb_ext_meas : u8{L1_EXT_MAX};
  // One entry with fewer than five accepted samples holds back the whole report; samples outside
  // the gain window do not count.
  for (u8 k = 0; k < n; ++k)
    if (g.nr_ext_rxlev[k] < 5) return;
  const s16 vl_Countdown = vp_52 ? Idle52().Sleep[6] : Idle().Sleep[6];
  if (vl_Countdown != OFF) return;
  // When an interference carrier was ordered too, the report also waits until its averaging has
  // run n_avg_i times.
  if (vp_52 && g.ext_int_arfcn != 0xFFFF && g.int_meas.intf[2].iteration_index < g.int_meas.n_avg_i) return;
  l1s9_24SendMpPackExtMeasInd();
}

void ExtSample(u16 c) {  // 111, 112, 145, 146
  t_seq_global& g = s_l1s_Gl;
  const bool vl_52 = c >= 145;
  if (c == 112) Sleep51();
  if (c == 146) Sleep52();
  const s16 P = ReadLevel();
  if (g.nb_ext_meas == 0) return;
  l1s17_ExtMeasSample(l1s56_21RestrictHalfDbPower(P));
  ExtReportWhenComplete(vl_52);
  // The entry count was not zero above, so zero here means that the campaign was closed during the
  // calls in between.
  if (vl_52 || g.nb_ext_meas != 0) return;
  v_l1s_Nb_Ext_MonitoringLeft = 0;
  t_IDLE_local& i = Idle();
  if (Mode() == L1S_MODE_PACK_IDLE_51 && v_l1s_Nb_MonitoringLeft == 0 && v_l1s_pagdec_monitleft) {
    // The block freed by its early decoding ends now.
    if (i.PagingAction <= 1) i.Action = ACT_PAGING_END;
    else if (i.PagingAction <= 3) i.Action = ACT_SECOND_END;
  }
}

// The packet campaign's samples (148, 149): kept inside the answer, the
// last one sends it and ends a nested campaign.
void PackCampaignSample(s16 P, bool vp_Last) {
  t_seq_global& g = s_l1s_Gl;
  t_pack_idle_52_local& p = Idle52();
  s_l1s_Dbg.MeasuredPower = P;
  if (g.PowerCnfMsg && p.PtrCnfMeasures) {
    s16* const pl_End = g.PowerCnfMsg->pack_power_cnf.power + L1_POWER_MAX;
    if (p.PtrCnfMeasures >= g.PowerCnfMsg->pack_power_cnf.power && p.PtrCnfMeasures < pl_End) {
      *p.PtrCnfMeasures = P;
      if (!vp_Last) ++p.PtrCnfMeasures;
    }
  }
  if (!vp_Last) return;
  p.Burst = 0;
  if (g.PowerCnfMsg) {
    // The answer is stamped and handed to L1a, then the pointer is dropped at once, because the
    // message no longer belongs to this code.
    g.PowerCnfMsg->def.exec_time.tdma_frame = g.fn_mod42432;
    g.PowerCnfMsg->s_Header.s_FsmHeader.v_OperationType = MP_pack_power_cnf;
    l1s9_SendToL1a(g.PowerCnfMsg);
    g.PowerCnfMsg = nullptr;
  }
  g.PowerCnfMsgUsed = 0;
  p.PtrCnfMeasures = nullptr;
  Sleep52();
  // Comes last: leaving the nested mode changes the state that the lines above still work on.
  if (l1s16_37CheckModeNested()) l1s16_27PopMode(0);
}

void CampaignSample(bool vp_Last, bool vp_52) {  // 125, 126, 148, 149
  t_seq_global& g = s_l1s_Gl;
  const s16 P = ReadLevel();
  if (vp_52) return PackCampaignSample(P, vp_Last);
  s16*& pl_Cnf = Idle().PtrCnfMeasures;
  // Without an answer buffer the level only reaches the debug value. The pointer stays on the last
  // sample instead of stepping past it.
  if (pl_Cnf) {
    *pl_Cnf = P;
    if (!vp_Last) ++pl_Cnf;
  }
  s_l1s_Dbg.MeasuredPower = P;
  if (!vp_Last) return;
  if (g.PowerCnfMsg) {
    g.PowerCnfMsg->def.exec_time.tdma_frame = g.fn_mod42432;
    l1s9_SendToL1a(g.PowerCnfMsg);
    g.PowerCnfMsg = nullptr;
  }
  g.PowerCnfMsgUsed = 0;
  Sleep51();
}

// ---- Neighbour synchronisation ------------------------------------------------------------

void FchNotFound(bool vp_52) {
  l1s9_15SendErrorInd(ERR_FCCH);
  s_l1s_Dbg.Fch_KO += 1;
  if (!vp_52) {
    // This was the last frame of the search, so the sleep is set now; with more frames left the
    // search simply goes on.
    if (Idle().AwakeCounter <= 1) {
      Idle().AwakeCounter = 0;
      Sleep51();
    }
  } else if (Idle52().AwakeCounter <= 1) {
    Idle52().AwakeCounter = 0;
    Sleep52();
  }
}

void FchFoundAction(bool vp_52) {
  // The burst was found before the planned search ran out, so the rest of it is stopped.
  if (!vp_52 && Idle().Sleep[L1S_SLOT_NEIGH] != OFF) Idle().Action = ACT_FCCH_STOP;
  if (vp_52 && Idle52().Sleep[L1S_SLOT_NEIGH] != OFF) Idle52().Action = ACT_FCCH_STOP;
}

void Fch(u16 c) {  // 114 to 117
  t_seq_global& g = s_l1s_Gl;
  t_dsp_SearchFch& f = *reinterpret_cast<t_dsp_SearchFch*>(Slot().words);
  dsp2_3ReadSearchFch(&f);
  const bool vl_52 = Modes52(Mode());
  if (!f.fb_found) {
    if (c == 117) {
      l1s9_15SendErrorInd(ERR_FCCH);
      s_l1s_Dbg.Fch_KO += 1;
      return;
    }
    FchNotFound(c == 115);
    if (c == 116) l1s60_1GetExpectCode();  // the SCH read was to follow
    return;
  }
  // Turns the offset into neighbour frame and quarter bit, which must be settled before any
  // confirmation is sent.
  l1s17_FchPosition(c, static_cast<s16>(f.fb_TDMA_toi));
  s_l1s_Dbg.Fch_OK += 1;
  if (c == 117) {
    l1s9_4SendMpRxFchCnf();
    return;
  }
  s_l1s_Dbg.Toi = static_cast<s16>(f.fb_TDMA_toi);
  FchFoundAction(vl_52 || c == 115);
  if (c != 116) {
    l1s9_4SendMpRxFchCnf();
    return;
  }
  // Up to FcbToiMax the SCH read follows and nothing is confirmed yet. A later burst leaves no
  // room for it, so the FCH is confirmed here and the expected SCH code is taken off.
  if (f.fb_TDMA_toi > g.FcbToiMax) {
    l1s9_4SendMpRxFchCnf();
    l1s60_1GetExpectCode();
  }
}

void SchAfterFch() {  // 118
  if (!l1s10_NeighSch(true)) l1s10_SchFailed();
  Sleep51();
}

void Sch(u16 c) {  // 119, 120
  const bool vl_Ok = l1s10_NeighSch(false);
  if (c == 119) {
    // A failed first attempt leaves the answer to the second, a frame later.
    if (vl_Ok)
      l1s10_4IgnoreDspRead(120);
    else
      s_l1s_Gl.neigh_fn = static_cast<u16>(s_l1s_Gl.neigh_fn + 1);
    return;
  }
  // Only the second attempt reports failure, so one SCH search yields one answer.
  if (!vl_Ok) l1s10_SchFailed();
  if (Modes52(Mode()))
    Sleep52();
  else
    Sleep51();
}

void NeighBcch(bool vp_High) {  // 123, 124
  l1s10_NeighBcch(vp_High);
  s_l1s_Gl.ncell_BCCH_active = 0;
  Sleep51();
}

// ---- PCCCH and PBCCH (the 52-multiframe modes) ---------------------------------------------

void PccchInfo(u16 c) {  // 127, 128, 135, 136
  const t_dsp_Rx_NB_Info& r = ReadInfo();
  l1s17_13FoiToiHandling();
  const bool vl_OnC0 = c == 128 || c == 136;
  // Codes 135 and 136 belong to the PBCCH and stay out of the C filter.
  if (c <= 128) CSample(r.PowerMeasure, vl_OnC0);
  // Even codes were received on the serving carrier and use its gain; 127 uses the hopping gain
  // and 135 the PBCCH gain.
  GainStep(vl_OnC0 ? GAIN_C0 : c == 127 ? GAIN_CN : GAIN_PBCCH, r.PowerMeasure);
  l1s10_WakeUpFoi(r.Foi);
}

// An empty block flagged by bit 15 moves the next one to its comparing
// variant.
void EmptyFlaggedBlock() {
  t_pack_idle_52_local& p = Idle52();
  if (p.PagingAction != 2) return;
  p.PagingAction = 3;
  if (Mode() == L1S_MODE_PACK_IDLE_52 && s_l1s_Gl.SleepCounter > 0) l1s12_0IdleBuildMinSleepTime();
}

void PccchPaging(u16 c) {  // 129 to 134
  t_seq_global& g = s_l1s_Gl;
  const bool vl_OnC0 = c % 2 == 0;
  l1s17_2RxNbDecodeCcch(vl_OnC0 ? GAIN_C0 : GAIN_CN);
  const t_dsp_Rx_NB_Decode& r = Decode();
  // A block can pass the parity check and still not be a control block; CS_info must be 0 as well
  // before its content is used.
  const bool vl_Good = r.Bfi == 0 && r.CS_info == 0;
  if (c >= 133) {
    g.c_algo.level_sum = g.c_algo.level_sumpb = 0;
    g.c_algo.cn_calculation_preempt = 0;
    if (!r.Bfi) l1s17_6FilterPaging();
  } else {
    CSample(r.PowerMeasure, vl_OnC0);
    l1s16_2ComputeCFilter();
    g.bfi = r.Bfi;
    l1s6_7DscHandling();
    if (c <= 130) {
      if (vl_Good) {
        l1s17_6FilterPaging();
        l1s12_20SetNewPageMode();
      }
    } else if (vl_Good && l1s17_5DetectEmptyPaging()) {
      // Codes 131 and 132 pass nothing on: a good block just switches the next one to the
      // comparing variant.
      EmptyFlaggedBlock();
    }
  }
  Count(!r.Bfi, s_l1s_Dbg.Ccch_OK, s_l1s_Dbg.Ccch_KO);
  Sleep52();
}

void Pbcch(u16 c) {  // 137, 138
  t_seq_global& g = s_l1s_Gl;
  t_pack_idle_52_local& p = Idle52();
  l1s17_2RxNbDecodeCcch(c == 137 ? GAIN_PBCCH : GAIN_C0);
  const t_dsp_Rx_NB_Decode& r = Decode();
  if (r.Bfi) {
    // A bad block is not marked, so its instance stays wanted and is read again when it comes
    // round.
    l1s9_26SendMpPackErrorInd(ERR_PBCCH);
  } else {
    l1s9_30SendMpPackRxPbcchInd();
    l1s17_12MarkDecodedPsi();
  }
  // Needs the bits already updated: the block just read must no longer count as wanted, and the
  // last one must complete the pass.
  s16 d = l1s16_22IdlePbcchDist();
  if (d != OFF) {
    // The distance counts from this frame, the Sleep entries from the start of the current sleep.
    // With 40 frames to go, 10 at the start and 4 left, the entry becomes 46.
    d = static_cast<s16>(d + p.OldSleepCounter - g.SleepCounter);
    // A PBCCH on an earlier timeslot than the PCCCH needs its countdown to end one frame sooner.
    if (p.pbcch_ts < p.pccch_ts) --d;
  }
  p.Sleep[0] = d;
  if (g.mode == L1S_MODE_PACK_IDLE_52 && g.SleepCounter > 0) l1s12_0IdleBuildMinSleepTime();
  Count(!r.Bfi, s_l1s_Dbg.BcchS_OK, s_l1s_Dbg.BcchS_KO);
  Sleep52();
}

void AccessPccch(u16 c) {  // 139, 181, 140, 182
  t_seq_global& g = s_l1s_Gl;
  const bool vl_OnC0 = c >= 181;
  const bool vl_Own = c == 139 || c == 181;
  // Own blocks feed the C filter, the signalling count and the page mode. The others clear the
  // filter sums and leave the serving debug value alone, though their paging content is still
  // passed on.
  if (vl_Own) {
    l1s17_2RxNbDecodeCcch(vl_OnC0 ? GAIN_C0 : GAIN_CN);
  } else {
    ReadDecode();
  }
  const t_dsp_Rx_NB_Decode& r = Decode();
  if (vl_Own) {
    CSample(r.PowerMeasure, vl_OnC0);
    Count(!r.Bfi, s_l1s_Dbg.FullCcch_OK, s_l1s_Dbg.FullCcch_KO);
    g.bfi = r.Bfi;
    l1s6_7DscHandling();
    if (r.Bfi == 0 && r.CS_info == 0) {
      l1s17_6FilterPaging();
      if (g.mode == L1S_MODE_PACK_IDLE_52_REORG) l1s13_7SetNewPageMode();
    }
    return;
  }
  g.c_algo.level_sum = g.c_algo.level_sumpb = 0;
  g.c_algo.cn_calculation_preempt = 0;
  l1s17_14DecodeFoiToiHandling();
  GainStep(vl_OnC0 ? GAIN_C0 : GAIN_CN, r.PowerMeasure);
  Count(!r.Bfi, s_l1s_Dbg.FullCcch_OK, s_l1s_Dbg.FullCcch_KO);
  if (!r.Bfi) l1s17_6FilterPaging();
}

void Interference() {  // 178
  t_seq_global& g = s_l1s_Gl;
  t_interf_meas& m = g.int_meas;
  t_dsp_InterfResult r{};
  dsp1_5ReadInterferenceMeasure(&r);
  // The number of measured slots is capped at the eight that a frame has.
  const u8 n = s_l1s_Int.TS_Inter < 8 ? s_l1s_Int.TS_Inter : u8{8};
  for (u8 k = 0; k < n; ++k)
    l1s16_5AddPowerLevelForGammaFilter(Quarter(r.Interference_meas[k]), static_cast<u8>(Idle52().pccch_ts + k),
                                       m.idle_index);
  // The first averaging mode ends after n_avg_i rounds, but not before two, even if n_avg_i is
  // smaller.
  if (m.int_mode == 1 && m.intf[1].iteration_index >= m.n_avg_i && m.intf[1].iteration_index >= 2) {
    m.int_mode = 0;
    m.nr_int_meas = 0;
  }
  if (m.idle_index < L1S_NB_INTERF && m.intf[m.idle_index].first_meas_done == 0) l1s16_40SelectNextInterfCarrier();
  Sleep52();
}

}  // namespace

void l1s17_2RxNbDecodeCcch(u8 vp_Gain) {
  const u8 m = Mode();
  if (m == L1S_MODE_TRANSFER) Report(GD_DECODE);
  const t_dsp_Rx_NB_Decode& r = ReadDecode();
  l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, true);
  // In the 52-multiframe modes these blocks do not feed the BCCH level window.
  if (!Modes52(m)) l1s17_PackBcchWindow(r.PowerMeasure);
  GainStep(vp_Gain, r.PowerMeasure);
  l1s10_WakeUpFoi(r.Foi);
}

// Returns 1 only when an empty block was held back. In the 52-multiframe modes every block is
// passed on and the result is 0, so callers cannot learn there that a block was empty.
u8 l1s17_6FilterPaging() {
  if (Modes52(Mode())) {
    l1s19_7SendMpPackRxPCCCHInd(0);
    return 0;
  }
  if (l1s17_5DetectEmptyPaging()) return 1;
  l1s9_9SendMpRxPagchInd();
  return 0;
}

void l1s17_0HandleResults(u16 c) {
  // A mismatch is reported but gives nothing back to this function, so the choice of handler
  // depends on the code alone.
  CheckModes(c);
  switch (c) {
    case 89: case 104: return OtherCarrierInfo();
    case 90: case 91: return SingleLast(c);
    case 92: {
      const t_dsp_Rx_NB_Info& r = ReadInfo();
      l1s17_13FoiToiHandling();
      l1s17_PackBcchWindow(r.PowerMeasure);
      CSample(r.PowerMeasure, true);
      GainStep(GAIN_C0, r.PowerMeasure);
      l1s10_WakeUpFoi(r.Foi);
      return;
    }
    case 93: case 95: case 97: return EarlyPaging(c);
    case 94: case 96: case 98: return LastPaging(c);
    case 99: case 100: return Bcch();
    case 101: return AccessOwnCcch();
    case 102: return AccessOtherCcch();
    case 103: {
      const t_dsp_Rx_NB_Info& r = ReadInfo();
      l1s17_13FoiToiHandling();
      GainStep(GAIN_C0, r.PowerMeasure);
      return;
    }
    case 105: case 106: return CbchLast(c);
    case 107: case 108: case 109: case 110: case 141: case 142: case 143: case 144: return BaSample(c);
    case 111: case 112: case 145: case 146: return ExtSample(c);
    case 113: {
      t_dsp_PwResult p{};
      dsp1_1ReadPowerMeasure(&p);
      return l1s17_AgcAcquisition(Quarter(p.PowerValue));
    }
    case 114: case 115: case 116: case 117: return Fch(c);
    case 118: return SchAfterFch();
    case 119: case 120: return Sch(c);
    case 122: return l1s10_DebugCopy(ReadInfo());
    case 123: case 124: return NeighBcch(c == 124);
    case 125: case 126: return CampaignSample(c == 126, false);
    case 127: case 128: case 135: case 136: return PccchInfo(c);
    case 129: case 130: case 131: case 132: case 133: case 134: return PccchPaging(c);
    case 137: case 138: return Pbcch(c);
    case 139: case 140: case 181: case 182: return AccessPccch(c);
    case 148: case 149: return CampaignSample(c == 149, true);
    case 178: return Interference();
    case 179: return l1s13_2OnReadUpdateAllocation();
    case 147:
      return Report(GD_HANDLER | 45);
    default:
      return Report(GD_HANDLER | 2);
  }
}

void l1s17_3HandleResults(u16 c) {
  const u8 m = Mode();
  switch (c) {
    case 290: case 291: case 292: case 293: case 324: case 325: case 326: case 327: {
      // Outside the packet modes the sample is neither fetched nor stored, and the cursor stays
      // where it is.
      if (m < L1S_MODE_PACK_IDLE_51) return;
      t_dsp_PwResult p{};
      dsp1_1ReadPowerMeasure(&p);
      const bool vl_Wrap = c == 291 || c == 293 || c == 325 || c == 327;
      return l1s17_NeighSample(l1s56_21RestrictHalfDbPower(Quarter(p.PowerValue)), vl_Wrap, false);
    }
    case 299: {
      // Not read: the position is still in bits.
      const t_dsp_SearchFch& f = *reinterpret_cast<const t_dsp_SearchFch*>(Slot().words);
      // Times four turns bits into the quarter bits of FcbToiMax: 500 bits compare as 2000.
      // Without a burst in time the expected SCH code is taken off the list.
      if (!f.fb_found || u32{4} * f.fb_TDMA_toi > s_l1s_Gl.FcbToiMax) l1s60_1GetExpectCode();
      return;
    }
    case 303: return Sleep51();
    // The sample is given up, but the cursor still moves on, so the next level goes to the right
    // carrier; code 343 does the same at the end of a pass.
    case 340: return l1s17_BaCursorMove(false);
    case 343: return l1s17_BaCursorMove(true);
    case 333: case 334: case 335: case 336: case 344: case 345: case 346: case 353:
      return l1s67_IgnoredResult(c);
    default:
      // Codes below 366 without a case are dropped silently; from 366 on they are reported.
      if (c >= 366) Report(GD_IGNORED | 2);
      return;
  }
}
