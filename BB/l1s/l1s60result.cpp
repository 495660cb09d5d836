// GSM DSP result handling: each result takes the next expected code of its
// queue; packet codes go to the packet handlers, the GSM codes are treated
// here (serving blocks with early decoding, BA-list and campaign powers,
// FCCH, SCH and frequency results, the dedicated channels' results).
#include "din3gd.h"
#include "hostreg.h"
#include "l1s.h"
#include "l1s17pack.h"
#include "l1s60int.h"
#include "l1s11idle.h"
#include "l1t.h"
#include "trace.h"

// Routes a DSP result by the numeric range of its code, then treats the GSM codes in one switch
// whose handlers share the result slot, s_l1s_Lo.idle and s_l1s_Gl. A typical handler reads the
// slot first, then judges Bfi, updates gains and debug counts, sends its message up and takes the
// sleep step. Several blocks have an early and a final code: a good early decode cancels the codes
// still due, a bad one leaves the verdict to the final code. These two variables carry the first
// frequency reading (code 82) to the second (code 83), so the two must arrive in that order.
u16 v_l1s_freqOK;
s16 v_l1s_Foi;

namespace {

enum : u16 { CODE_TCH = 28, CODE_UPLINK = 40, FIRST_PACKET = 89, FIRST_PACKET_TRANSFER = 150,
             FIRST_PACKET_LATE = 178, LAST_PACKET_LATE = 182, FIRST_PACKET_HIGH = 272 };
enum : u32 { TICKS_PER_FRAME = 20000, GD_CODE = 0x133C0000 };
enum : u8 { TRACE_PROCESS = 89, TRACE_UPLINK = 72, TRACE_FOI = 2 };
enum : s16 { POWER_MIN = -220, GAIN_MAX = 101, GAIN_MARKER = -180, NOTHING = 0x7FFF };
enum : u8 { ACTION_PAGING_DRX = 8, ACTION_SECOND_PAGING_DRX = 26, ACTION_CCCH_DRX = 17, ACTION_BCCH_DRX = 31,
            ACTION_CBCH_DRX = 36, ACTION_FCCH_STOP = 52 };

t_IDLE_local& Idle() { return s_l1s_Lo.idle; }
t_DspResult& Slot() { return l1s10_Result(); }
t_dsp_Rx_NB_Decode& Decode() { return Slot().rxnbdecode; }

// Modes a code belongs to, and the serial of its report otherwise.
struct t_Modes {
  // Both bounds are included in the range; serial is put into the low byte of the defense code.
  u8 lo, hi, serial;
};
// The range 0 to 255 holds for whatever value a byte can carry, so a code without a rule passes
// CheckMode.
constexpr t_Modes kAny{0, 255, 0};
// Codes 19 to 22 share modes 2 to 4 but report by parity: 19 and 21 give serial 16, 20 and 22 give
// 14. Code 12 gives {3, 4, 9}, so meeting it in mode 2 reports GD_CODE | 9.
t_Modes ModesOf(u16 c) {
  if (c == 1 || c == 13 || (c >= 19 && c <= 22)) return {2, 4, static_cast<u8>(c == 1 ? 1 : c == 13 ? 10 : c % 2 ? 16 : 14)};
  if (c >= 2 && c <= 7) return {2, 2, static_cast<u8>(c)};
  if (c == 11 || c == 12) return {3, 4, static_cast<u8>(c - 3)};
  if (c == 14) return {2, 2, 11};
  if (c >= 15 && c <= 18) return {2, 2, static_cast<u8>(c <= 16 ? 12 : 13)};
  if (c == 23) return {9, 255, 27};
  if (c == 24 || c == 26) return {6, 255, static_cast<u8>(c == 24 ? 17 : 18)};
  if (c == 25 || c == 27) return {9, 255, static_cast<u8>(c == 25 ? 19 : 20)};
  if (c == 31 || c == 35 || c == 36) return {6, 6, static_cast<u8>(c == 31 ? 21 : c - 10)};
  if (c == 32) return {6, 255, 22};
  if (c == 33 || c == 34) return {9, 255, static_cast<u8>(c - 10)};
  if (c >= 41 && c <= 73) return {6, 255, 28};
  if (c == 75 || c == 76 || c == 77 || c == 79) return {0, 8, static_cast<u8>(c == 75 ? 30 : c == 76 ? 31 : c == 77 ? 32 : 33)};
  if (c == 78) return {9, 255, 29};
  if (c == 84) return {2, 2, 34};
  if (c == 86) return {1, 2, 35};
  return kAny;
}

// The mismatch is reported but not returned, so the caller goes on to the switch if the report
// comes back.
void CheckMode(u16 c) {
  const t_Modes m = ModesOf(c);
  const u8 vl_Mode = s_l1s_Gl.mode;
  if (vl_Mode < m.lo || vl_Mode > m.hi) l1t_GeneralDefense(DIN_GD_BLOCKING, GD_CODE | m.serial);
}

void Sleep() { l1s1_9DspReadSetSleepTime(); }

void ResetAfc() {
  if (s_dsp_Consumers.p_ResetAFC) s_dsp_Consumers.p_ResetAFC();
}

// A quarter of the value, rounded towards zero. The shift alone rounds negatives down: -5 >> 2 is
// -2, while (-5 + 3) >> 2 gives -1.
s16 HalfDb(s16 vp_Power) { return static_cast<s16>(vp_Power < 0 ? (vp_Power + 3) >> 2 : vp_Power >> 2); }

// An empty paging block first met under PagingAction vp_From moves it on.
void PagingEmpty(u8 vp_From) {
  t_IDLE_local& i = Idle();
  // The step is taken once: with vp_From 0 the action becomes 1, and a further empty block finds 1
  // and leaves it.
  if (i.PagingAction != vp_From) return;
  i.PagingAction = static_cast<u8>(vp_From + 1);
  if (s_l1s_Gl.SleepCounter > 0) l1s1_0IdleBuildMinSleepTime();
}

// Early decodes under the DSP's DRX scheme give the sequencer its next
// action; otherwise the sleep step follows.
void EarlyDone(u8 vp_Action, bool vp_UnlessBurst1 = false) {
  if (s_l1s_AllowDRX.DRX_Mode == 1) {
    // With vp_UnlessBurst1 set and Burst at 1 the action stays as it was, and the sleep step is
    // not taken either.
    if (!(vp_UnlessBurst1 && Idle().Burst == 1)) Idle().Action = vp_Action;
  } else {
    Sleep();
  }
}

// The system-information map as before the pass that found no SI 2ter.
void RestoreSysInfoMap() {
  t_IDLE_local& i = Idle();
  if (s_l1s_Gl.mode != L1S_MODE_IDLE) return;
  // Compared before the next line overwrites CurSysInfoMap. If the two were equal, the BCCH
  // setting and the minimum sleep time are rebuilt once the older map is back in place.
  const bool vl_Was = i.CurSysInfoMap == i.SysInfoMap;
  i.CurSysInfoMap = i.CurSysInfoMapOld;
  if (vl_Was) {
    l1s1_2IdleSetBcch(nullptr);
    l1s1_0IdleBuildMinSleepTime();
  }
}

// Idle mode has its own pair of counters; the other modes share the FullBcchS pair.
void CountBcch(bool vp_Ok) {
  t_l1s_Dbg& d = s_l1s_Dbg;
  if (s_l1s_Gl.mode == L1S_MODE_IDLE)
    (vp_Ok ? d.BcchS_OK : d.BcchS_KO) += 1;
  else
    (vp_Ok ? d.FullBcchS_OK : d.FullBcchS_KO) += 1;
}

// A bad decode leaves without counting a failure, since code 3 is still queued and will count the
// final outcome. After a good one codes 2 and 3 are cancelled, so the same block is not treated
// twice.
void PagingEarly() {  // code 2
  l1s10_2RxNbDecodeCcch();
  if (Decode().Bfi) return;
  // The handlers here that call l1s6_7DscHandling store the block's bfi first; keep that order.
  s_l1s_Gl.bfi = 0;
  l1s6_7DscHandling();
  if (l1s10_6FilterPaging()) PagingEmpty(0);
  l1s1_20SetNewPageMode();
  l1s10_3CancelDspRead(2, 3);
  EarlyDone(ACTION_PAGING_DRX);
  s_l1s_Dbg.Ccch_OK += 1;
}

void PagingFinal() {  // code 3
  l1s10_2RxNbDecodeCcch();
  s_l1s_Gl.bfi = Decode().Bfi;
  // Runs for a bad block too, unlike in PagingEarly, which has returned by then.
  l1s6_7DscHandling();
  if (!Decode().Bfi) {
    if (l1s10_6FilterPaging()) PagingEmpty(0);
    l1s1_20SetNewPageMode();
    s_l1s_Dbg.Ccch_OK += 1;
  } else {
    s_l1s_Dbg.Ccch_KO += 1;
  }
  Sleep();
}

// Differs from the first paging block in three ways: the empty test is l1s10_5DetectEmptyPaging,
// the action moves from 2 to 3, and the page mode is left alone.
void SecondPaging(bool vp_Early) {  // codes 4, 5
  l1s10_2RxNbDecodeCcch();
  const bool vl_Ok = !Decode().Bfi;
  if (vp_Early && !vl_Ok) return;
  s_l1s_Gl.bfi = Decode().Bfi;
  l1s6_7DscHandling();
  if (vl_Ok && l1s10_5DetectEmptyPaging()) PagingEmpty(2);
  if (vp_Early) {
    l1s10_3CancelDspRead(4, 5);
    EarlyDone(ACTION_SECOND_PAGING_DRX);
  } else {
    Sleep();
  }
  (vl_Ok ? s_l1s_Dbg.Ccch_OK : s_l1s_Dbg.Ccch_KO) += 1;
}

// These blocks skip the DSC handling and leave the global bfi as it was. The result of the paging
// filter is not used, so PagingAction does not move.
void OtherCcch(bool vp_Early) {  // codes 6, 7
  l1s10_2RxNbDecodeCcch();
  const bool vl_Ok = !Decode().Bfi;
  if (vp_Early) {
    if (!vl_Ok) return;
    l1s10_6FilterPaging();
    l1s10_3CancelDspRead(6, 7);
    EarlyDone(ACTION_CCCH_DRX);
    s_l1s_Dbg.Ccch_OK += 1;
    return;
  }
  if (vl_Ok) l1s10_6FilterPaging();
  (vl_Ok ? s_l1s_Dbg.Ccch_OK : s_l1s_Dbg.Ccch_KO) += 1;
  Sleep();
}

void BcchEarly() {  // code 8
  t_IDLE_local& i = Idle();
  l1s10_2RxNbDecodeCcch();
  if (Decode().Bfi) return;
  l1s9_7SendMpRxBcchInd();
  l1s10_3CancelDspRead(8, 9);
  // The third octet is the message type, where 3 is System Information type 2ter. A good block of
  // another type while the check is on means this pass did not find it.
  if (i.check_for_si2ter_tc4 && Decode().Data[2] != 3) i.si2ter_tc4_not_found = 1;
  if (s_l1s_AllowDRX.DRX_Mode == 1) {
    // Under DRX si2ter_tc4_not_found stays set past this point; otherwise the map is restored and
    // the flag cleared at once.
    if (i.Burst != 1) i.Action = ACTION_BCCH_DRX;
  } else {
    if (i.si2ter_tc4_not_found) RestoreSysInfoMap();
    i.si2ter_tc4_not_found = 0;
    Sleep();
  }
  CountBcch(true);
}

// A bad block sends error 6 and restores the map whether or not SI 2ter was looked for. A good
// block ends the check when it is type 3, and restores the map when the check was on and another
// type came.
void BcchFinal() {  // codes 9, 10
  t_IDLE_local& i = Idle();
  l1s10_2RxNbDecodeCcch();
  const bool vl_Ok = !Decode().Bfi;
  if (!vl_Ok) {
    l1s9_15SendErrorInd(6);
    RestoreSysInfoMap();
  } else {
    l1s9_7SendMpRxBcchInd();
    if (i.check_for_si2ter_tc4) {
      if (Decode().Data[2] == 3)
        i.check_for_si2ter_tc4 = 0;
      else
        RestoreSysInfoMap();
    }
  }
  CountBcch(vl_Ok);
  Sleep();
}

void FullCcch() {  // code 11
  l1s10_2RxNbDecodeCcch();
  const bool vl_Ok = !Decode().Bfi;
  (vl_Ok ? s_l1s_Dbg.FullCcch_OK : s_l1s_Dbg.FullCcch_KO) += 1;
  s_l1s_Gl.bfi = Decode().Bfi;
  l1s6_7DscHandling();
  if (!vl_Ok) return;
  l1s10_6FilterPaging();
  // The page mode is renewed in L1S_MODE_IDLE_ALL_CCCH; in other modes the block is filtered and
  // nothing more.
  if (s_l1s_Gl.mode == L1S_MODE_IDLE_ALL_CCCH) l1s1_20SetNewPageMode();
}

void FullCcchDecodeOnly() {  // code 12
  t_dsp_Rx_NB_Decode& r = Decode();
  dsp5_5ReadRx_NB_Decode(&r);
  // Frequency, timing and gain are taken before Bfi is looked at, so a badly decoded block still
  // contributes to them.
  l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, false);
  s_l1s_Gl.c0_agc = l1s55_0AdjustAgc(r.PowerMeasure, s_l1s_Gl.c0_agc, 8);
  (r.Bfi ? s_l1s_Dbg.FullCcch_KO : s_l1s_Dbg.FullCcch_OK) += 1;
  if (!r.Bfi) l1s10_6FilterPaging();
}

void Cbch(u16 c) {  // codes 15 to 18
  t_dsp_Rx_NB_Decode& r = Decode();
  dsp5_5ReadRx_NB_Decode(&r);
  // Codes 15 and 17 belong to the c0 carrier and update c0_agc and the bookkeeping; 16 and 18
  // update cn_agc alone. Codes 15 and 16 are the early decodes, 17 and 18 the final ones.
  const bool vl_Bcch = c == 15 || c == 17, vl_Early = c <= 16;
  if (vl_Bcch) {
    l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, false);
    s_l1s_Gl.c0_agc = l1s55_0AdjustAgc(r.PowerMeasure, s_l1s_Gl.c0_agc, 8);
  } else {
    s_l1s_Gl.cn_agc = l1s55_0AdjustAgc(r.PowerMeasure, s_l1s_Gl.cn_agc, 8);
  }
  const bool vl_Ok = !r.Bfi;
  if (vl_Early) {
    if (!vl_Ok) return;
    l1s9_14SendMpRxCbchInd();
    // One call covers 15 to 18, so a good early decode drops the final code on either carrier.
    l1s10_3CancelDspRead(15, 18);
    EarlyDone(ACTION_CBCH_DRX, true);
    s_l1s_Dbg.Smscb_OK += 1;
    return;
  }
  // Sent for a bad block too; the early path above sends good blocks alone.
  l1s9_14SendMpRxCbchInd();
  (vl_Ok ? s_l1s_Dbg.Smscb_OK : s_l1s_Dbg.Smscb_KO) += 1;
  Sleep();
}

// The neighbour power window; vp_Wrap closes a cycle over the BA list.
void NeighWindow(bool vp_Wrap) {
  t_seq_global& g = s_l1s_Gl;
  t_IDLE_local& i = Idle();
  t_dsp_PwResult p{};
  dsp1_1ReadPowerMeasure(&p);
  const s16 P = l1s56_21RestrictHalfDbPower(HalfDb(p.PowerValue));
  u8 b = i.dsp_read_ba_index;
  // With the index at its end or no pointer set, the sample reaches the debug copy alone.
  if (b < L1_BA_MAX && i.PtrNeighPower) {
    // Counted before the comparison below: the first L1S_NEIGH_POWERS samples of a carrier replace
    // what the field holds, later ones are added to it.
    i.NbNeighPower[b] = static_cast<u8>(i.NbNeighPower[b] + 1);
    *i.PtrNeighPower = static_cast<s16>(i.NbNeighPower[b] > L1S_NEIGH_POWERS ? *i.PtrNeighPower + P : P);
    g.BaAgc[b] = l1s55_0AdjustAgc(P, g.BaAgc[b], 8);
  }
  s_l1s_Dbg.MeasuredPower = P;
  // Neither walk goes past the BA array: with no valid slot ahead the
  // index stays at its end.
  if (!vp_Wrap) {
    // Entries of 0xFFFF are empty and stepped over: with entry 3 empty, the index goes from 2 to
    // 4.
    if (b < L1_BA_MAX) ++b;
    while (b < L1_BA_MAX && g.BaFreq[b] == 0xFFFF) ++b;
  } else {
    // Closing a cycle moves on to the next sample column, or back to 0 after the last, so one
    // cycle fills one column across the carriers.
    i.NeighPowerFieldIndex = static_cast<u8>(i.NeighPowerFieldIndex + 1 >= L1S_NEIGH_POWERS ? 0 : i.NeighPowerFieldIndex + 1);
    b = 0;
    while (b < L1_BA_MAX && g.BaFreq[b] == 0xFFFF) ++b;
  }
  // A null pointer makes the next call skip its store. Code 20 or 22 arriving with such an index
  // is reported in Gsm instead.
  i.PtrNeighPower = b < L1_BA_MAX ? &i.NeighPower[b][i.NeighPowerFieldIndex % L1S_NEIGH_POWERS] : nullptr;
  i.dsp_read_ba_index = b;
}

void CampaignSample(bool vp_Last) {  // codes 86, 87
  t_seq_global& g = s_l1s_Gl;
  t_dsp_PwResult p{};
  dsp1_1ReadPowerMeasure(&p);
  const s16 P = static_cast<s16>(p.PowerValue / 4);
  if (Idle().PtrCnfMeasures) {
    *Idle().PtrCnfMeasures = P;
    // The last sample leaves the pointer where it is, so it does not step past the final field.
    if (!vp_Last) ++Idle().PtrCnfMeasures;
  }
  s_l1s_Dbg.MeasuredPower = P;
  if (!vp_Last) return;
  // The frame number goes in before sending, and the pointer is dropped right after, so the
  // message is not touched again from here.
  if (g.PowerCnfMsg) {
    g.PowerCnfMsg->def.exec_time.tdma_frame = g.fn_mod42432;
    l1s9_SendToL1a(g.PowerCnfMsg);
    g.PowerCnfMsg = nullptr;
  }
  // Cleared even when there was no message to send.
  g.PowerCnfMsgUsed = 0;
  Sleep();
}

void GainAcquisition() {  // code 75
  t_seq_global& g = s_l1s_Gl;
  t_dsp_PwResult p{};
  dsp1_1ReadPowerMeasure(&p);
  const s16 P = static_cast<s16>(p.PowerValue / 4);
  s_l1s_Dbg.MeasuredPower = P;
  // GAIN_MARKER in the request stands for a gain still being looked for. Once another value is
  // stored, later samples leave here and the step below stops as well.
  if (!g.ncell_msg || g.ncell_msg->rx_SCH_req.agc_arfcn.agc != GAIN_MARKER) return;
  // The sample must lie strictly inside a window 80 wide around the tried gain. With -100 tried,
  // -159 to -81 is accepted; the next try is at -52 and accepts -111 to -33, so neighbouring
  // windows overlap.
  if (g.dsp_read_synch_agc - 60 < P && P < g.dsp_read_synch_agc + 20) {
    // The request gets the value clamped to -220..101, while neigh_power keeps the sample
    // unclamped.
    g.ncell_msg->rx_SCH_req.agc_arfcn.agc = P <= POWER_MIN ? s16{POWER_MIN} : P >= GAIN_MAX ? s16{GAIN_MAX} : P;
    g.neigh_power = static_cast<u16>(P);
  }
  g.dsp_read_synch_agc = static_cast<s16>(g.dsp_read_synch_agc + 48);
}

// The FCCH burst's position: x qb after the search's first frame.
void FchPosition(u32 x) {
  t_seq_global& g = s_l1s_Gl;
  // With 5000 qb per frame, an x of 12345 adds 2 frames here and leaves 2345 qb for the next line.
  g.neigh_fn = static_cast<u16>(g.neigh_fn + x / L1_QB_PER_FRAME);
  g.neigh_qb = static_cast<u16>(x % L1_QB_PER_FRAME);
}

void FchNotFound() {
  l1s9_15SendErrorInd(7);
  s_l1s_Dbg.Fch_KO += 1;
  // With more than one left, AwakeCounter stays as it is and the sleep step is not taken.
  if (Idle().AwakeCounter <= 1) {
    Idle().AwakeCounter = 0;
    Sleep();
  }
}

void FchIdleAction() {
  if (Idle().Sleep[3] != NOTHING) Idle().Action = ACTION_FCCH_STOP;
}

void Fch(u16 c) {  // codes 76 to 78
  t_seq_global& g = s_l1s_Gl;
  t_dsp_SearchFch& f = *reinterpret_cast<t_dsp_SearchFch*>(Slot().words);
  // The reader works in place on the slot and leaves the position in qb. Before this call the slot
  // still holds bits, which Ignored relies on for code 260.
  dsp2_3ReadSearchFch(&f);
  if (!f.fb_found) {
    if (c == 78) {
      l1s9_15SendErrorInd(7);
      s_l1s_Dbg.Fch_KO += 1;
      return;
    }
    FchNotFound();
    if (c == 77) l1s60_1GetExpectCode();  // the SCH read it was to be followed by
    return;
  }
  if (c == 78) {
    // As 3437 + 1563 makes one frame of 5000 qb, both branches agree modulo a frame. A fb_TDMA_toi
    // of 2000 gives 5437, hence 437 qb in the following frame.
    const u32 x = f.fb_TDMA_toi + 3437u;
    if (x < L1_QB_PER_FRAME) {
      g.neigh_qb = static_cast<u16>(x);
    } else {
      g.neigh_qb = static_cast<u16>(f.fb_TDMA_toi - 1563);
      g.neigh_fn = static_cast<u16>(g.neigh_fn + 1);
    }
    l1s9_4SendMpRxFchCnf();
    s_l1s_Dbg.Fch_OK += 1;
    return;
  }
  FchPosition(f.fb_TDMA_toi + 1875u);
  s_l1s_Dbg.Fch_OK += 1;
  s_l1s_Dbg.Toi = static_cast<s16>(f.fb_TDMA_toi);
  if (c == 76) {
    l1s9_4SendMpRxFchCnf();
    FchIdleAction();
    return;
  }
  if (g.mode == L1S_MODE_SDCCH && g.FCH_search_active)
    s_l1s_Lo.ded.fch_frame = 21;
  else
    FchIdleAction();
  // Beyond FcbToiMax the search is confirmed here and the code queued for the SCH read is taken
  // off, or a later result would be matched with it. Within the limit, SchAfterFch does the
  // confirming.
  if (f.fb_TDMA_toi > g.FcbToiMax) {
    l1s9_4SendMpRxFchCnf();
    l1s60_1GetExpectCode();
  }
}

void SchTrace(u8 vp_Level, u16 vp_Snr) {
  // High byte first, whatever the processor's own byte order.
  u8 al_Snr[2] = {static_cast<u8>(vp_Snr >> 8), static_cast<u8>(vp_Snr)};
  tra1_2TraceApplOutput(0, 0, vp_Level, nullptr, 2, al_Snr);
}

void SchAfterFch() {  // code 79
  if (!l1s10_NeighSch(true)) {
    const t_dsp_RxSchImmediate& r = Slot().schImm;
    // Bfi 0 at this point means the burst was decoded but its Snr was 2 or less. That case is
    // traced before the error goes up.
    if (r.Bfi == 0) SchTrace(209, r.Snr);
    l1s10_SchFailed();
  }
  Sleep();
}

void Sch(u16 c) {  // codes 80, 81
  t_seq_global& g = s_l1s_Gl;
  const bool vl_Ok = l1s10_NeighSch(false);
  const t_dsp_RxSch& r = Slot().sch;
  if (vl_Ok) {
    // The second try is already ordered when the first succeeds, so its code is marked ignored
    // instead of being treated as a new SCH.
    if (c == 80) l1s10_4IgnoreDspRead(81);
  } else if (r.Bfi == 0) {
    SchTrace(c == 80 ? 210 : 211, r.Snr);
  }
  if (c == 80) {
    if (!vl_Ok) {
      // The second try belongs to the next frame, so neigh_fn has to move along with it.
      g.neigh_fn = static_cast<u16>(g.neigh_fn + 1);
      // Marks an initial synchronisation, which decides on the AFC reset if code 81 fails too.
      if (g.mode == L1S_MODE_NULL) g.InitialSynchroFlag = 1;
    }
    return;
  }
  if (!vl_Ok) {
    l1s10_SchFailed();
    if (g.InitialSynchroFlag == 1) {
      ResetAfc();
      Idle().AwakeCounter = 3;
    }
  }
  Sleep();
  // Cleared after the test above, which needs the value left by code 80.
  g.InitialSynchroFlag = 0;
}

// The frequency measurement's reading: FbQual, then Foi (Hz).
struct t_Freq {
  u16 FbQual;
  s16 Foi;
};
t_Freq ReadFreq() {
  // The read must come first: the two words returned are taken from the slot it fills.
  dsp2_10ReadMeasureFreq(reinterpret_cast<t_dsp_MeasureFreq*>(Slot().words));
  return {Slot().words[0], static_cast<s16>(Slot().words[1])};
}

void FreqFirst() {  // code 82
  const t_Freq f = ReadFreq();
  // Cleared first, so a failed reading cannot hand an older Foi on to code 83.
  v_l1s_freqOK = 0;
  v_l1s_Foi = 0;
  if (f.FbQual) {
    v_l1s_Foi = f.Foi;
    v_l1s_freqOK = 1;
    s_l1s_Dbg.Freq_OK += 1;
  }
}

void FreqSecond() {  // code 83
  t_seq_global& g = s_l1s_Gl;
  const t_Freq f = ReadFreq();
  const bool vl_Now = f.FbQual != 0, vl_Before = v_l1s_freqOK != 0;
  if (vl_Now != vl_Before) {
    const s16 vl_Foi = vl_Before ? v_l1s_Foi : f.Foi;
    s_l1s_AfcTrace.DeltaF = s_l1s_AfcTrace.FoiCorrection = vl_Foi;
    if (vl_Before) {
      l1s6_TraceAfc();
    } else {
      u8 al_Foi[2] = {static_cast<u8>(static_cast<u16>(vl_Foi) >> 8), static_cast<u8>(vl_Foi)};
      tra1_2TraceApplOutput(TRACE_PROCESS, 0, TRACE_FOI, nullptr, 2, al_Foi);
    }
    s_l1s_Foi = {vl_Foi, g.FreqBand};
    dsp7_4CtrlAdjustFoi(&s_l1s_Foi);
    Idle().nb_freq_estim_ok = static_cast<u8>(Idle().nb_freq_estim_ok + 1);
    l1s9_5SendMpFreqEstCnf();
    s_l1s_Dbg.Freq_OK += 1;
  } else {
    l1s9_15SendErrorInd(9);
    // In null mode, a failure after earlier successful estimates resets the AFC and sets three
    // awake passes.
    if (g.mode == L1S_MODE_NULL && Idle().nb_freq_estim_ok) {
      ResetAfc();
      Idle().AwakeCounter = 3;
    }
    s_l1s_Dbg.Freq_KO += 1;
  }
  Sleep();
}

void NeighBcch() {  // code 85
  l1s10_DebugCopy(l1s10_NeighBcch(false));
  Sleep();
}

// Dedicated normal bursts (codes 24 to 27): info read and bookkeeping; the
// level sample is the measurement's.
void DedicatedBurst(u16 c) {
  t_dsp_Rx_NB_Info& r = l1s10_Info();
  dsp5_4ReadRx_NB_Info(&r);
  l1s10_7RxNbInfo();
  const bool vl_Bcch = c == 26 || c == 27;
  // With pwrc set, samples from the BCCH carrier (codes 26 and 27) are kept out of the serving
  // level. They can still adjust c0_agc below.
  if (!(vl_Bcch && s_l1s_Gl.chan_desc.pwrc)) l1s4_ServSample(static_cast<u8>(c), r.PowerMeasure);
  // Codes 24 and 26 adjust the gain in modes below L1S_MODE_FIRST_TCH; codes 25 and 27 do so in
  // whichever mode.
  const bool vl_Adjust = c == 25 || c == 27 || s_l1s_Gl.mode < L1S_MODE_FIRST_TCH;
  if (!vl_Adjust) return;
  // Taken by reference, so the new gain lands in the global of the burst's own carrier.
  s16& vl_Agc = vl_Bcch ? s_l1s_Gl.c0_agc : s_l1s_Gl.cn_agc;
  vl_Agc = l1s55_0AdjustAgc(r.PowerMeasure, vl_Agc, 8);
}

// Decoded SACCH and SDCCH blocks (codes 31 to 36).
void DedicatedBlock(u16 c) {
  t_dsp_Rx_NB_Decode& r = Decode();
  dsp5_5ReadRx_NB_Decode(&r);
  // Even codes belong to the BCCH carrier, odd ones to the other. The gain is adjusted for good
  // and bad blocks alike.
  const bool vl_Bcch = c % 2 == 0;
  if (!(vl_Bcch && s_l1s_Gl.chan_desc.pwrc)) l1s4_ServSample(static_cast<u8>(c), r.PowerMeasure);
  s16& vl_Agc = vl_Bcch ? s_l1s_Gl.c0_agc : s_l1s_Gl.cn_agc;
  vl_Agc = l1s55_0AdjustAgc(r.PowerMeasure, vl_Agc, 8);
  if (c <= 34)
    l1s10_8RxNbDecodeSacch();
  else
    l1s10_9RxNbDecodeSdcch();
}

void Gsm(u16 c) {
  t_seq_global& g = s_l1s_Gl;
  // Code 0 has no handler: it is reported and the slot is left unread.
  if (c == 0) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_CODE);
    return;
  }
  CheckMode(c);
  // These codes close a BA cycle. An index at its end has no carrier for the closing sample, so
  // the fault is reported with serial 15 and no new cycle is started.
  if (c == 20 || c == 22) {
    if (Idle().dsp_read_ba_index >= L1_BA_MAX) {
      l1t_GeneralDefense(DIN_GD_BLOCKING, GD_CODE | 15);
      return;
    }
  }
  switch (c) {
    case 1: {
      t_dsp_Rx_NB_Info& r = l1s10_Info();
      dsp5_4ReadRx_NB_Info(&r);
      l1s10_7RxNbInfo();
      l1s10_BcchPowerWindow(r.PowerMeasure);
      l1s10_WakeUpFoi(r.Foi);
      break;
    }
    case 2: PagingEarly(); break;
    case 3: PagingFinal(); break;
    case 4:
    case 5: SecondPaging(c == 4); break;
    case 6:
    case 7: OtherCcch(c == 6); break;
    case 8: BcchEarly(); break;
    case 9:
    case 10: BcchFinal(); break;
    case 11: FullCcch(); break;
    case 12: FullCcchDecodeOnly(); break;
    case 13: {
      t_dsp_Rx_NB_Info& r = l1s10_Info();
      dsp5_4ReadRx_NB_Info(&r);
      l1s10_Bookkeeping(r.Foi_Re, r.Foi_Im, r.Snr, r.Toi, r.Foi, false);
      g.c0_agc = l1s55_0AdjustAgc(r.PowerMeasure, g.c0_agc, 8);
      break;
    }
    case 14: {
      t_dsp_Rx_NB_Info& r = l1s10_Info();
      dsp5_4ReadRx_NB_Info(&r);
      g.cn_agc = l1s55_0AdjustAgc(r.PowerMeasure, g.cn_agc, 8);
      l1s10_DebugCopy(r);
      break;
    }
    case 15:
    case 16:
    case 17:
    case 18: Cbch(c); break;
    case 19:
    case 20: NeighWindow(c == 20); break;
    case 21:
    case 22:
      Sleep();
      NeighWindow(c == 22);
      break;
    case 23:
      // A zero reading leaves an earlier 1 standing.
      if (dsp5_6ReadDtxUsed()) s_l1s_Lo.ded.dtx_used = 1;
      break;
    case 24:
    case 25:
    case 26:
    case 27: DedicatedBurst(c); break;
    case CODE_TCH: l1s4_TchResult(); break;
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36: DedicatedBlock(c); break;
    case CODE_UPLINK:
      tra1_2TraceApplOutput(TRACE_PROCESS, 0, TRACE_UPLINK, nullptr, 8, Slot().words);
      break;
    case 74:
      // Serving and neighbour results are worked out before the SACCH indication goes up; keep
      // this order.
      l1s10_10ServCellMeas();
      l1s10_11NeighCellMeas();
      l1s9_6SendMpRxSacchInd();
      break;
    case 75: GainAcquisition(); break;
    case 76:
    case 77:
    case 78: Fch(c); break;
    case 79: SchAfterFch(); break;
    case 80:
    case 81: Sch(c); break;
    case 82: FreqFirst(); break;
    case 83: FreqSecond(); break;
    case 84: {
      t_dsp_Rx_NB_Info& r = l1s10_Info();
      dsp5_4ReadRx_NB_Info(&r);
      l1s10_DebugCopy(r);
      break;
    }
    case 85: NeighBcch(); break;
    case 86:
    case 87: CampaignSample(c == 87); break;
    default:
      // Codes 41 to 73 become neighbour indexes 0 to 32. Another code without a case, such as 29,
      // ends here with nothing done.
      if (c >= 41 && c <= 73) l1s4_NeighSample(static_cast<u8>(c - 41));
      break;
  }
}

// A result whose code was marked ignored: what must still follow from it.
void Ignored(u16 c) {
  const u8 m = s_l1s_Gl.mode;
  switch (c) {
    case 185:
    case 187:
    case 189:
    case 191:
      dsp5_5ReadRx_NB_Decode(&Decode());
      // One good decode makes the rest of its group needless, so 185 to 192 are dropped together;
      // after a bad one the group stays queued.
      if (!Decode().Bfi) l1s10_3CancelDspRead(185, 192);
      break;
    case 198:
    case 199:
      dsp5_5ReadRx_NB_Decode(&Decode());
      if (!Decode().Bfi) l1s10_3CancelDspRead(198, 201);
      break;
    case 202:
    case 203:
    case 204:
    case 205:
      // The BA walk has to advance although the code was ignored, otherwise later samples would be
      // booked on the wrong carrier. Codes 203 and 205 close the cycle.
      if (m >= L1S_MODE_IDLE && m <= L1S_MODE_FULL_CCCH) NeighWindow(c == 203 || c == 205);
      break;
    case 260: {
      // Not read: the position is still in bits.
      const t_dsp_SearchFch& f = *reinterpret_cast<const t_dsp_SearchFch*>(Slot().words);
      // One bit is 4 qb, so a position of 300 is compared with FcbToiMax as 1200. As in Fch, no
      // burst or a late one means the SCH code must come off the queue.
      if (!f.fb_found || s_l1s_Gl.FcbToiMax < 4u * f.fb_TDMA_toi) l1s60_1GetExpectCode();
      break;
    }
    case 264:
    case 266: Sleep(); break;
    default: break;
  }
}

}  // namespace

void l1s60_0HandleResults() {
  t_seq_global& g = s_l1s_Gl;
  t_l1s_Dbg& d = s_l1s_Dbg;
  const u8 q = v_dsp_QueueId;
  // Taken before the work starts, because the closing block measures the handling time from it.
  d.DSP_Result_L1_Entry = hostbus_Read16(DSP_TIMEBASE);
  g.QueueType = q;
  if (v_l1t_SetupTrace & L1T_BIT_DSP_RESULT) l1t0_2PlayBackShort(L1T_DSP_RESULT, q);
  u16 c;
  // Queue 6 has a fixed code and takes nothing from the expectations. Queue 3 does the same when
  // its read and write positions are equal, that is, when nothing is expected on it.
  if (q == 6)
    c = CODE_UPLINK;
  else if (q == 3 && g.rret[3] == g.wret[3])
    c = CODE_TCH;
  else
    c = l1s60_1GetExpectCode();
  // Two separate ranges share this handler, with the transfer codes 150 to 177 between them. What
  // no range below claims, 88 and 183 to 271, ends in Ignored.
  if ((c >= FIRST_PACKET && c < FIRST_PACKET_TRANSFER) || (c >= FIRST_PACKET_LATE && c <= LAST_PACKET_LATE))
    l1s17_0HandleResults(c);
  else if (c >= FIRST_PACKET_TRANSFER && c < FIRST_PACKET_LATE)
    l1s67_1HandleResults(c);
  else if (c >= FIRST_PACKET_HIGH)
    l1s17_3HandleResults(c);
  else if (c <= 87)
    Gsm(c);
  else
    Ignored(c);
  if (d.DSP_Result_L1_Entry <= TICKS_PER_FRAME) {
    d.DSP_Result_L1_Exit = hostbus_Read16(DSP_TIMEBASE);
    // The timebase wraps at a frame: entry 19900 and exit 100 become 20100 and a length of 200.
    // Equal readings count as a full frame.
    if (d.DSP_Result_L1_Exit <= d.DSP_Result_L1_Entry) d.DSP_Result_L1_Exit += TICKS_PER_FRAME;
    d.DSP_Result_L1_Length = d.DSP_Result_L1_Exit - d.DSP_Result_L1_Entry;
    if (d.DSP_Result_L1_Length > d.DSP_Result_L1_MaxLength) {
      d.DSP_Result_L1_MaxLength = d.DSP_Result_L1_Length;
      d.Dbg4 = static_cast<s32>(d.DSP_Result_L1_Length);
    }
  }
}
