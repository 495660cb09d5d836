// Power campaigns: a pseudo-cell under the GSM sequencer that measures a
// list of carriers or whole bands in chunks of at most 185, first with a
// gain search, then in full passes, and reports the averages to RR.
#include <cstring>

#include "din3gd.h"
#include "l1aint.h"
#include "l1t.h"

// Keeps the activity at L1A_ACT_POWER and counts its progress in Sync.State. l1a5_1InitSeqPow
// fills the carrier tables; a run without a report sends a chunk through l1a5_2SeqPowSend, and
// l1a5_3SeqPowTreat takes the answer, updates levels and gains and plans the following chunk. When
// the carriers are covered, StepDone moves to the next step, starts over for bands still
// requested, or reports and ends. The tables and s_band_feature are static, so one campaign can
// run at a time. This pointer is null outside a campaign, which l1a3_10StopPlmnPowerReq tests.
power_campaign_t* p_l1a_PowCamp;
// Its table pointers lead into the two arrays below, shifted by NrPwrLastBand for a later group of
// bands.
power_campaign_t s_l1a_PowCamp;
t_agc_arfcn s_l1a_TabAgcArfcn[L1A_POWER_TABLE];
// During the gain search, zero marks a carrier whose gain is still open; afterwards the value is a
// running sum of levels.
s16 a_l1a_TabPower[L1A_POWER_TABLE];
band_feature_t s_band_feature;

namespace {

// GAIN_TOP lies one above LEVEL_MAX because the search wants a gain greater than the level: at
// 101, a carrier clamped to 100 can still settle.
constexpr s16 FIRST_GAIN = -192, LEVEL_MIN = -220, LEVEL_MAX = 100, GAIN_TOP = 101, GAIN_STEP = 28, GAIN_WINDOW = 56;
// Step 0 becomes 1 when the first chunk is sent. Steps 2 to 6 are five passes, of which a short
// campaign makes just the last.
constexpr u8 STEP_FIRST = 0, STEP_AGC = 1, STEP_PASS1 = 2, STEP_LAST = 6, PRIO_POWER = 5, SHORT_CAMPAIGN = 2;
constexpr u8 ACTION_AGC = 7, ACTION_NEXT_CHUNK = 8, EXPLICIT_LIST = 255, LOCKED_LEVEL = 60;
constexpr u16 AGC_DURATION = 44;

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

band_feature_t& Bf() { return s_band_feature; }
// The cap also bounds what is copied into the carrier array of one order.
u16 Chunk(u32 vp_Carriers) { return static_cast<u16>(vp_Carriers < L1_POWER_MAX ? vp_Carriers : u32{L1_POWER_MAX}); }
s16 Level(s16 v) { return v < LEVEL_MIN ? LEVEL_MIN : v > LEVEL_MAX ? LEVEL_MAX : v; }
// Puts the next gain 28 above the level, held within -220 to 101: -100 gives -72, while 90 gives
// 118 and so 101.
s16 NextGain(s16 v) {
  const s32 g = s32{v} + GAIN_STEP;
  return static_cast<s16>(g < -219 ? LEVEL_MIN : g > GAIN_TOP ? GAIN_TOP : g);
}

Ph_PowerReq_t* Request() { return p_l1a_PhPowerReq ? &p_l1a_PhPowerReq->Body.Ph_PowerReq : nullptr; }

// An unlisted value yields the first range and no error, so callers must pass a single listed band
// bit.
const t_l1a_BandRange& Band(u8 vp_Bit) {
  for (const t_l1a_BandRange& r : a_l1a_BandRanges)
    if (r.v_Band == vp_Bit) return r;
  return a_l1a_BandRanges[0];
}

// Appends a band's carriers at the end of the table.
void AddBand(u8 vp_Bit) {
  const t_l1a_BandRange& r = Band(vp_Bit);
  power_campaign_t& c = s_l1a_PowCamp;
  // A reference to the shared count: the first range raises it, so the second lands right behind.
  // 0xFFFF marks a band with one range.
  u16& n = Bf().NbFreqAllBand;
  n = static_cast<u16>(n + l1a5_7CreateFreqTab(c.TabAgcArfcn + n, c.TabPower + n, r.v_First1, r.v_Last1, nullptr));
  if (r.v_First2 != 0xFFFF)
    n = static_cast<u16>(n + l1a5_7CreateFreqTab(c.TabAgcArfcn + n, c.TabPower + n, r.v_First2, r.v_Last2, nullptr));
}

// One group: its low band (5 gain rounds), then its high band (10 more).
void AddGroup(u8 vp_Low, u8 vp_High) {
  band_feature_t& bf = Bf();
  if (vp_Low) {
    AddBand(vp_Low);
    bf.FreqBand = vp_Low;
    bf.MaxAgcAttempts = 5;
  }
  if (vp_High) {
    AddBand(vp_High);
    bf.FreqBand |= vp_High;
    bf.MaxAgcAttempts = static_cast<u8>(bf.MaxAgcAttempts + 10);
  }
}

u16 Total(u8 b) {
  u16 n = 0;
  if (b & PH_BAND_850) n = static_cast<u16>(n + Band(PH_BAND_850).v_Count);
  if (b & PH_BAND_PCS) n = static_cast<u16>(n + Band(PH_BAND_PCS).v_Count);
  // E900 contains the P900 carriers, so with both bits set they are counted once.
  if (b & PH_BAND_E900)
    n = static_cast<u16>(n + Band(PH_BAND_E900).v_Count);
  else if (b & PH_BAND_P900)
    n = static_cast<u16>(n + Band(PH_BAND_P900).v_Count);
  if (b & PH_BAND_DCS) n = static_cast<u16>(n + Band(PH_BAND_DCS).v_Count);
  return n;
}

// Plans the next chunk of the campaign cell.
void PlanChunk(t_l1a_CtxCell* pp_Cell, u8 vp_Action) {
  t_l1a_Order& o = pp_Cell->Near->OrderList;
  l1a6_0Schedule(&o.exec_time, vp_Action, pp_Cell, o.exec_time);
  // With no frame to be had the chunk is not abandoned but set to the current frame, which counts
  // as overdue and can be planned again. Priority 5 ranks above the 0 to 4 of the neighbour
  // orders.
  if (o.exec_time.tdma_frame == L1A_NO_FRAME) o.exec_time.tdma_frame = v_l1a_RefTime;
  o.Prio = PRIO_POWER;
}

// Marks the cell without dropping it, since the caller still uses its near record; after a report,
// NeighbourReport drops it.
void Finish(t_l1a_CtxCell* pp_Cell) {
  l1a5_8EndPowCamp();
  pp_Cell->Near->OrderList.activity = L1A_ACT_POWER_DONE;
}

// A measuring step or the gain search has covered every carrier.
void StepDone(t_l1a_CtxCell* pp_Cell) {
  u8& vl_Step = pp_Cell->Near->Sync.State;
  Ph_PowerReq_t* pl_Req = Request();
  if (vl_Step == STEP_AGC) {
    // A short campaign jumps to the last step, so one pass follows the gain search.
    vl_Step = pl_Req && pl_Req->KeepSynchro == SHORT_CAMPAIGN ? STEP_LAST : STEP_PASS1;
    return;
  }
  if (vl_Step < STEP_LAST) {
    ++vl_Step;
    return;
  }
  // The bands just measured are struck off the stored request. If others remain, the tables are
  // filled for them from row PH_POWER_ENTRIES on and the gain search starts over; an explicit list
  // is done after one go.
  if (pl_Req) pl_Req->FreqBand = static_cast<u8>(pl_Req->FreqBand & ~Bf().FreqBand);
  if (pl_Req && Bf().FreqBand != EXPLICIT_LIST && (pl_Req->FreqBand & 0x1F)) {
    Bf().NrPwrLastBand = PH_POWER_ENTRIES;
    if (!l1a5_1InitSeqPow()) return Finish(pp_Cell);
    l1a5_11CreatePowerOrder(pp_Cell, ACTION_AGC);
    vl_Step = STEP_FIRST;
    return;
  }
  // Has to precede Finish: it reads KeepSynchro from the request, which Finish forgets.
  l1a5_6SendPowerInd();
  Finish(pp_Cell);
}

}  // namespace

// With a list, vp_ValMax is its length and vp_ValMin is unused. Without one both ends count, so
// 128 to 251 gives 124 carriers.
u16 l1a5_7CreateFreqTab(t_agc_arfcn* pp_TabAgcArfcn, s16* pp_TabPower, u16 vp_ValMin, u16 vp_ValMax,
                        const u16* pp_TabBaList) {
  const u16 n = pp_TabBaList ? vp_ValMax : static_cast<u16>(vp_ValMax - vp_ValMin + 1);
  for (u16 i = 0; i < n; ++i) {
    pp_TabAgcArfcn[i] = {pp_TabBaList ? pp_TabBaList[i] : static_cast<u16>(vp_ValMin + i), FIRST_GAIN};
    pp_TabPower[i] = 0;
  }
  return n;
}

// Returns false without a request, with too many listed carriers, or with bands that exceed
// PH_POWER_ENTRIES. The caller must then end the campaign, since p_l1a_PowCamp is already set.
bool l1a5_1InitSeqPow() {
  const Ph_PowerReq_t* pl_Req = Request();
  band_feature_t& bf = Bf();
  const u16 vl_Offset = bf.NrPwrLastBand;
  p_l1a_PowCamp = &s_l1a_PowCamp;
  s_l1a_PowCamp.TabAgcArfcn = s_l1a_TabAgcArfcn + vl_Offset;
  s_l1a_PowCamp.TabPower = a_l1a_TabPower + vl_Offset;
  bf.FreqBand = 0;
  bf.TabOffset = 0;
  bf.NbAgc = 0;
  bf.NbFreqAllBand = 0;
  bf.MaxAgcAttempts = 0;
  if (!pl_Req) return false;
  if (pl_Req->NbPwrMeas != 0) {
    if (pl_Req->NbPwrMeas > PH_BA_MAX) {  // BaArfcn holds 33
      Blocking(0x1B050101);
      return false;
    }
    bf.NbFreqAllBand = l1a5_7CreateFreqTab(s_l1a_PowCamp.TabAgcArfcn, s_l1a_PowCamp.TabPower, 0, pl_Req->NbPwrMeas,
                                           pl_Req->BaArfcn);
    bf.FreqBand = EXPLICIT_LIST;
    bf.MaxAgcAttempts = 5;
    bf.Schedule = 13;
  } else {
    const u8 b = pl_Req->FreqBand;
    // The total takes in the bands left for a later group as well, not just those added below.
    if (Total(b) > PH_POWER_ENTRIES) {
      Blocking(0x1B050100);
      return false;
    }
    // 850 and PCS form the first group. E900, P900 and DCS get their turn when StepDone has struck
    // these bits and calls again.
    if (b & (PH_BAND_PCS | PH_BAND_850)) {
      AddGroup(b & PH_BAND_850, b & PH_BAND_PCS);
      const u8 g = bf.FreqBand;
      // Scheduler action used between passes: 13 for the low band alone, 12 for the high band
      // alone, 11 for both.
      bf.Schedule = g == PH_BAND_850 ? 13 : g == PH_BAND_PCS ? 12 : 11;
    } else {
      AddGroup((b & PH_BAND_E900) ? u8{PH_BAND_E900} : static_cast<u8>(b & PH_BAND_P900), b & PH_BAND_DCS);
      const u8 g = b & 7;
      bf.Schedule = (g >= 1 && g <= 3) ? 13 : g == 4 ? 12 : 11;
    }
  }
  bf.NbFreq = Chunk(bf.NbFreqAllBand);
  return true;
}

void l1a5_11CreatePowerOrder(t_l1a_CtxCell* pp_Cell, u8 vp_Action) {
  PlanChunk(pp_Cell, vp_Action);
  t_l1a_Order& o = pp_Cell->Near->OrderList;
  // A chunk of 185 carriers is given (185 + 6) / 3 = 63 frames, so NbFreq must already describe
  // the coming chunk. Gain search orders get a flat 44.
  const u16 vl_Duration = vp_Action == ACTION_AGC ? AGC_DURATION : static_cast<u16>((Bf().NbFreq + 6) / 3);
  o.stop_time = static_cast<u16>((o.exec_time.tdma_frame + u32{vl_Duration}) % L1_FN_MOD);
}

void l1a5_4ReSchedOrder(t_l1a_CtxCell* pp_Cell) {
  t_l1a_Order& o = pp_Cell->Near->OrderList;
  // Taken before PlanChunk overwrites exec_time; the modulo difference also holds when the order
  // spans the frame wrap.
  const u16 vl_Duration = l1a2_25T1MinusT2Mod42432(o.stop_time, o.exec_time.tdma_frame);
  PlanChunk(pp_Cell, ACTION_AGC);
  o.stop_time = static_cast<u16>((o.exec_time.tdma_frame + u32{vl_Duration}) % L1_FN_MOD);
}

void l1a5_0SeqPower(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  if (!pp_Cell || !pp_Cell->Near) return;
  t_l1a_CtxNear& n = *pp_Cell->Near;
  switch (n.OrderList.activity) {
    case L1A_ACT_START:
      Bf().NrPwrLastBand = 0;
      if (!l1a5_1InitSeqPow()) return Finish(pp_Cell);
      l1a5_11CreatePowerOrder(pp_Cell, ACTION_AGC);
      n.OrderList.activity = L1A_ACT_POWER;
      n.Sync.State = STEP_FIRST;
      break;
    case L1A_ACT_REPLAN:
      l1a5_4ReSchedOrder(pp_Cell);
      n.OrderList.activity = L1A_ACT_POWER;
      break;
    // The activity stays POWER after sending, so MsgId is what shows whether an order is out.
    case L1A_ACT_POWER:
      if (pp_Report)
        l1a5_3SeqPowTreat(pp_Report, pp_Cell);
      else
        l1a5_2SeqPowSend(pp_Cell);
      break;
    default:
      Blocking(0x1B050002);
      break;
  }
}

u8 l1a5_2SeqPowSend(t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  const band_feature_t& bf = Bf();
  const power_campaign_t& c = s_l1a_PowCamp;
  t_req* pl_Order = l1a_NewOrder(MP_power_req);
  t_power_req& r = pl_Order->power_req;
  r.exec_time = {n.OrderList.exec_time.tdma_frame, 0};
  r.NbFreq = static_cast<u8>(Chunk(bf.NbFreq));
  // Open carriers are picked in table order, and l1a5_9AgcSearchCnf matches the levels by the same
  // walk. The two loops have to stay alike, and TabPower must not change between order and answer.
  if (n.Sync.State == STEP_AGC) {
    u16 k = 0;
    for (u16 i = 0; i < bf.NbFreqAllBand && k < r.NbFreq; ++i)
      if (c.TabPower[i] == 0) r.agc_arfcn[k++] = c.TabAgcArfcn[i];
    r.NbFreq = static_cast<u8>(k);
  } else {
    if (n.Sync.State > STEP_LAST) Blocking(0x1B050201);
    // An offset beyond the table gives zero room where a plain subtraction would wrap, so the copy
    // stays inside the filled rows.
    const u16 vl_Room = static_cast<u16>(bf.NbFreqAllBand - (bf.TabOffset < bf.NbFreqAllBand ? bf.TabOffset : bf.NbFreqAllBand));
    if (r.NbFreq > vl_Room) r.NbFreq = static_cast<u8>(vl_Room);
    std::memcpy(r.agc_arfcn, c.TabAgcArfcn + bf.TabOffset, r.NbFreq * sizeof(t_agc_arfcn));
    // The first chunk already belongs to the gain search. As the levels are still zero, it equals
    // the first open carriers, so its answer and a resend can be handled as STEP_AGC.
    if (n.Sync.State == STEP_FIRST) n.Sync.State = STEP_AGC;
  }
  n.OrderList.MsgId = pl_Order->s_Header.v_message_id;
  l1a2_16FifoSend(pl_Order);
  return r.NbFreq;
}

u8 l1a5_3SeqPowTreat(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.OrderList.MsgId = 255;
  const t_OperationType vl_Op = pp_Report->s_Header.s_FsmHeader.v_OperationType;
  if (vl_Op == MP_error_ind) {
    const u16 e = pp_Report->error_ind.error;
    // Step and tables are untouched, so the same chunk goes out at a new frame.
    if (e == L1_ERR_LATE || e == L1_ERR_NOT_EXECUTED) l1a5_4ReSchedOrder(pp_Cell);
    return 0;
  }
  if (vl_Op != MP_power_cnf) {
    Blocking(0x1B050300);
    return 0;
  }
  const s16* pl_Levels = pp_Report->power_cnf.rxlev;
  const u8 vl_Step = n.Sync.State;
  bool vl_Done = false;
  if (vl_Step == STEP_AGC) {
    vl_Done = l1a5_9AgcSearchCnf(pl_Levels);
    l1a5_11CreatePowerOrder(pp_Cell, ACTION_AGC);
  } else if (vl_Step >= STEP_PASS1 && vl_Step <= STEP_LAST) {
    // Comes before the planning because it sets NbFreq, from which the duration of the next order
    // is computed.
    vl_Done = l1a5_10PwrMeasCnf(pl_Levels);
    // Between passes the Schedule action is used, within a pass ACTION_NEXT_CHUNK. After the last
    // pass nothing is planned here, as StepDone starts another group or ends.
    if (!(vl_Done && vl_Step == STEP_LAST))
      l1a5_11CreatePowerOrder(pp_Cell, vl_Done ? Bf().Schedule : ACTION_NEXT_CHUNK);
  } else {
    Blocking(0x1B050303);
    return 0;
  }
  if (vl_Done) StepDone(pp_Cell);
  return vl_Done;
}

bool l1a5_9AgcSearchCnf(const s16* pp_Levels) {
  band_feature_t& bf = Bf();
  const power_campaign_t& c = s_l1a_PowCamp;
  const u16 vl_Sent = bf.NbFreq;
  u16 k = 0;
  u16 i = 0;
  for (; i < bf.NbFreqAllBand && k < vl_Sent; ++i) {
    if (c.TabPower[i] != 0) continue;
    const s16 v = pp_Levels[k++];
    const s16 g = c.TabAgcArfcn[i].agc;
    // Settles a carrier whose level is less than 56 below the gain and, once clamped, still below
    // it. One at -100 fails against the first gain of -192, is given -72, and settles in its next
    // round because -128 < -100 < -72.
    if (g - GAIN_WINDOW < v && g > Level(v)) {
      // The accepted level stays in the sum as the first sample, ahead of the passes.
      c.TabPower[i] = Level(v);
      --bf.NbFreq;
    }
    c.TabAgcArfcn[i].agc = NextGain(v);
  }
  // Settled carriers make room for open ones not sent yet: of 300 with 185 sent and 100 settled,
  // 85 stay and 100 of the other 115 join them.
  for (; i < bf.NbFreqAllBand && bf.NbFreq < L1_POWER_MAX; ++i)
    if (c.TabPower[i] == 0) ++bf.NbFreq;
  // Ends when no carrier is open or the rounds are used up; carriers still open then enter the
  // passes with a sum of 0.
  if (bf.NbFreq != 0 && ++bf.NbAgc < bf.MaxAgcAttempts) return false;
  bf.NbFreq = Chunk(bf.NbFreqAllBand);
  bf.TabOffset = 0;
  return true;
}

bool l1a5_10PwrMeasCnf(const s16* pp_Levels) {
  band_feature_t& bf = Bf();
  const power_campaign_t& c = s_l1a_PowCamp;
  for (u16 j = 0; j < bf.NbFreq && bf.TabOffset + j < bf.NbFreqAllBand; ++j) {
    const u16 i = static_cast<u16>(bf.TabOffset + j);
    c.TabPower[i] = static_cast<s16>(c.TabPower[i] + Level(pp_Levels[j]));
    c.TabAgcArfcn[i].agc = NextGain(pp_Levels[j]);
  }
  // 300 carriers take two chunks. After the first 185 the rest is 115 and the offset becomes 185;
  // after the second the rest is 0, and offset and chunk return to the start for the next pass.
  const s32 vl_Rest = s32{bf.NbFreqAllBand} - (bf.TabOffset + bf.NbFreq);
  if (vl_Rest <= 0) {
    bf.TabOffset = 0;
    bf.NbFreq = Chunk(bf.NbFreqAllBand);
    return true;
  }
  bf.TabOffset = static_cast<u16>(bf.TabOffset + bf.NbFreq);
  bf.NbFreq = Chunk(static_cast<u32>(vl_Rest));
  return false;
}

void l1a5_6SendPowerInd() {
  const u16 n = Bf().NbFreqAllBand < PH_POWER_ENTRIES ? Bf().NbFreqAllBand : u16{PH_POWER_ENTRIES};
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_PowerInd_t));
  if (!pl_Msg) return;
  power_campaign_t& c = s_l1a_PowCamp;
  c.PtrIndMsg = pl_Msg;
  c.PtrPowerInd = &pl_Msg->Body.Ph_PowerInd;
  Measure_t* pl_Meas = c.PtrPowerInd->Meas;
  // A shorter list is closed by this end mark; a full one has none.
  if (n < PH_POWER_ENTRIES) pl_Meas[n].Arfcn = PH_ARFCN_NONE;
  const u16 vl_Lock = l1a_LockedCarrier();
  // With a locked carrier the measured levels are not reported: it comes first at level 60,
  // followed by entries at level 0. The entry whose index equals it gets carrier 0, so that it is
  // not listed twice.
  if (vl_Lock != 0) {
    if (n > 0) pl_Meas[0] = {vl_Lock, LOCKED_LEVEL};
    for (u16 i = 1; i < n; ++i) pl_Meas[i] = {static_cast<u16>(i == vl_Lock ? 0 : i), 0};
  } else {
    const Ph_PowerReq_t* pl_Req = Request();
    const bool vl_Short = pl_Req && pl_Req->KeepSynchro == SHORT_CAMPAIGN;
    // For a settled carrier the sum holds six samples, one from the search and five from the
    // passes, or two in a short campaign; d is twice that count. Subtracting half of d rounds a
    // negative sum to the nearest value: six times -160 is -960, and (-960 - 6) / 12 gives -80,
    // hence level 30.
    const s32 d = vl_Short ? 4 : 12, o = vl_Short ? 2 : 6;
    for (u16 i = 0; i < n; ++i) {
      const s32 vl_Dbm = (c.TabPower[i] - o) / d;
      const u8 vl_Lev = vl_Dbm == 255 ? 255 : vl_Dbm <= -110 ? 0 : vl_Dbm >= -47 ? 63 : static_cast<u8>(vl_Dbm + 110);
      pl_Meas[i] = {c.TabAgcArfcn[i].arfcn, vl_Lev};
    }
  }
  l1a2_19SendRRMsg(pl_Msg, PH_POWER_IND);
  // The message has been handed over, so the campaign must not keep pointers into it.
  c.PtrIndMsg = nullptr;
  c.PtrPowerInd = nullptr;
}

void l1a5_8EndPowCamp() {
  l1a_Forget(&p_l1a_PhPowerReq);
  p_l1a_PowCamp = nullptr;
}
