// GPRS cell reselection: packet measurements smoothed into the cell list,
// the countdowns of each row, C1, C31 and C32, the decision for a cell
// change on PCCCH (C31, C32, priority class) and on CCCH (C2, confirmed over
// three periods), the GPRS ranking of the list, the engineering display and
// the near-cell BCCH read of a candidate.
#include <algorithm>

#include <cstring>

#include "lint.h"
#include "rrm02camp.h"
#include "trace.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

namespace {

// 255 marks a cell without HCS threshold, and code 7 of the temporary offset means infinite rather
// than 70.
enum : u8 { GMM_READY = 4, HCS_NONE = 255, LA_CHANGE_PENALTY = 5, TEMP_OFFSET_INFINITE = 7 };
constexpr s8 C31_NONE = -125;
constexpr s16 C32_INFINITE = -1000;
constexpr u32 GD_OFFSET_CODE = 0x0C511100, GD_NO_SERVING = 0x0C510700, GD_EXIT_ELSEWHERE = 0x0C012000;
enum : u8 { RRM_ABORT_EXIT_CAMPED_CELL = 16, RRM_MAC_ERR_NOT_NOW = 16 };

// The list ends at the first row without an ARFCN, so a gap would hide every row behind it.
u8 Rows() {
  u8 n = 0;
  while (n < RRM_MAX_NEIGHBORS && a_rrm_CellList[n].bcch_arfcn != RRM_ARFCN_NONE) ++n;
  return n;
}
bool IsCamped(const T_cell_info* c) { return c == p_rrm_CampedCellPtr; }
bool Ready() { return rrm80_01IsGmmState(GMM_READY); }
// C1 may fall to -5 before a cell counts as too weak; with a test SIM the limit is exactly 0.
s16 Tolerance() { return rrm51_15SimTestCard() ? 0 : -5; }
void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// C31 in its octet: a cell without HCS threshold (255) lies far below
// every other, never wrapped into a positive value.
s8 Sat8(int v) { return static_cast<s8>(std::clamp(v, -128, 127)); }

// The sum is formed in int and cannot overflow an octet. The half is cut off: 21 and 24 give 22.
u8 Average(u8 a, u8 b) { return static_cast<u8>((a + b) / 2); }
u8 LowerBy2(u8 v) { return v <= 2 ? 0 : static_cast<u8>(v - 2); }

// C1 with the power of control level vp_Pmax in the cell's band.
void C1(T_cell_info* c, u8 vp_Pmax) {
  // The same power control level means different powers in different bands, so the band is set
  // before the level is converted.
  if (v_rrm_ConfigFreqBand & RRM_BAND_MULTI) v_rrm_FreqBandInCell = rrm64_06ArfcnInWhichBand(c->bcch_arfcn);
  const int vl_Excess = rrm51_24PowerLevelToNominalPower(vp_Pmax) - rrm51_25MaxOutputRFPower();
  // Only power the phone cannot deliver lowers C1. Level 30, minimum 10 and an excess of 4 give
  // 16; a negative excess adds nothing.
  c->c1 = static_cast<s16>(c->rx_level - (c->rxlev_access_min & 0x3F) - std::max(vl_Excess, 0));
}

// Follows the sign of the camped cell's C1 alone, without the tolerance used for
// RRM_CELL_C1_NOT_OK.
void FirstCampedBelow0(const T_cell_info* c) {
  if (!IsCamped(c)) return;
  if (c->c1 < 0) rrm_SetFlag(RRM_FIRST_CAMPED_C1_BELOW_0); else rrm_ClearFlag(RRM_FIRST_CAMPED_C1_BELOW_0);
}

void SetC1Flag(T_cell_info* c, bool vp_NotOk) {
  if (vp_NotOk) c->flags |= RRM_CELL_C1_NOT_OK; else c->flags &= static_cast<u16>(~RRM_CELL_C1_NOT_OK);
}

// The countdowns of a row at an indication of time reference 1.
void CountDown(T_cell_info& c) {
  if (c.timer_counters != 0) {
    // Counters fall in steps of 2, so 1 and 2 both end here instead of wrapping. A long delay
    // level is cut to 2 at the moment the counter runs out, not on rows already at 0.
    if (c.timer_counters <= 2) {
      c.timer_counters = 0;
      if (rrm_DelayLevel(&c) >= 5) rrm_SetDelayLevel(&c, 2);
    } else {
      c.timer_counters = static_cast<u16>(c.timer_counters - 2);
    }
  }
  const u8 vl_Ctx = rrm_CtxStatus(&c);
  const u16 vl_Limit = vl_Ctx == RRM_CTX_NEAR ? static_cast<u16>(20 * c.penalty_time + 20)
                                              : static_cast<u16>(10 * c.penalty_time + 10);
  // This timer counts upwards and stops just past its limit: with penalty code 1 on PCCCH the
  // limit is 20 and the timer rests at 22. A value above the limit is what
  // rrm81_05CalculateC31AndC32 takes as a penalty that has run out.
  if ((vl_Ctx == RRM_CTX_NEAR || vl_Ctx == RRM_CTX_NEAR_PCCCH) && c.penalty_time_timer <= vl_Limit) {
    c.penalty_time_timer = static_cast<u16>(c.penalty_time_timer + 2);
  }
  c.t_resel = LowerBy2(c.t_resel);
  if (vl_Ctx == RRM_CTX_FAR) c.pcco_valid_timer = LowerBy2(c.pcco_valid_timer);
}

// The neighbour levels of the indication: far cells strong enough are
// marked by the context status the camped status leaves them.
void StoreNeighbour(T_cell_info* c, u8 vp_Level, const T_cell_info* s) {
  const u8 n = c->rx_level;
  if (rrm51_15SimTestCard()) {
    c->rx_level = vp_Level;
  } else {
    // A falling level is always averaged. A rising one is taken at once while the serving cell is
    // weak, so a better neighbour shows quickly: 20 followed by 30 gives 30 with a serving C1 of
    // 3, but 25 with a C1 of 8.
    const bool vl_Halve = vp_Level < n || (s != nullptr && s->c1 >= 5);
    c->rx_level = vl_Halve ? Average(n, vp_Level) : vp_Level;
  }
  const u8 vl_Ctx = rrm_CtxStatus(c);
  // Rows already in the near context of the current camping are skipped and keep their flag as it
  // is.
  const bool vl_Mark = (v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH && vl_Ctx != RRM_CTX_NEAR_PCCCH) ||
                       (v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH && vl_Ctx != RRM_CTX_NEAR);
  if (!vl_Mark) return;
  if (c->rx_level >= rrm_Threshold(c) + 4) {
    c->flags |= RRM_CELL_FAR_STRONG;
  } else {
    c->flags &= static_cast<u16>(~RRM_CELL_FAR_STRONG);
  }
}

// The serving level rises at once while C1 is below 5 or the camping is limited, but a drop is
// averaged: 30 followed by 10 gives 20. One bad measurement thus does not lose the cell. A test
// SIM gets the raw values.
void StoreServing(T_cell_info* s, u8 l) {
  const u8 r = s->rx_level;
  if (rrm51_15SimTestCard() || (l >= r && s->c1 < 5) || (l >= r && v_rrm_CampedStatus == RRM_CAMPED_ANY)) {
    s->rx_level = l;
  } else {
    s->rx_level = Average(r, l);
  }
}

// N beats the serving cell S by C32 (PCCCH decision).
bool BeatsByC32(const T_cell_info* n, const T_cell_info* s, s16 vp_Hi, s16 p) {
  const s16 vl_Gh = std::max<s16>(static_cast<s16>(2 * v_rrm_GprsCellReselectHysteresis), vp_Hi);
  const s16 vl_Rh = std::max<s16>(static_cast<s16>(2 * v_rrm_RaReselHysteresis), vp_Hi);
  const s16 vl_SameRa = Ready() ? vl_Gh : vp_Hi;
  return n->c32 > s->c32 + (n->same_ra_as_serving_cell ? vl_SameRa : vl_Rh) + p;
}

// N beats the serving cell S by C2 (CCCH decision).
bool BeatsByC2(const T_cell_info* n, const T_cell_info* s, s16 vp_Hi, s16 p, s16 vp_Crh) {
  if (!Ready() && rrm81_08CampedRai(n->ra_colour, s->ra_colour)) return n->c1 > s->c1 + vp_Hi + p;
  return n->c1 > s->c1 + vp_Hi + p && n->c1 > s->c1 + vp_Hi + vp_Crh;
}

bool Eligible(const T_cell_info* c) { return rrm81_10IsCellSuitable(c) && rrm80_14BsicAllowed(c); }

// Selection sort of rows first to last by a key, highest first; a later
// row replaces the maximum only when strictly higher.
template <typename Key>
void SelectionSort(u8 vp_First, u8 vp_Last, Key key) {
  for (u8 i = vp_First; i < vp_Last; ++i) {
    u8 m = i;
    for (u8 j = static_cast<u8>(i + 1); j <= vp_Last; ++j)
      if (key(a_rrm_CellList[j]) > key(a_rrm_CellList[m])) m = j;
    if (m == i) continue;
    T_cell_info sl_Row;
    rrm60_04CopyCellInfo(&sl_Row, &a_rrm_CellList[i]);
    rrm60_04CopyCellInfo(&a_rrm_CellList[i], &a_rrm_CellList[m]);
    rrm60_04CopyCellInfo(&a_rrm_CellList[m], &sl_Row);
  }
}

T_radio_freq_no ArfcnOf(const T_cell_info* c) { return c != nullptr ? c->bcch_arfcn : RRM_ARFCN_NONE; }

enum : u8 { TRACE_C1 = 14, TRACE_CELL_LIST = 30, TRACE_C31 = 89, TRACE_C32 = 90 };
// Differs from C31_NONE, so a trace distinguishes a criterion that is not known from a cell
// without HCS threshold.
constexpr s8 TRACE_C31_NONE = -128;
constexpr s16 TRACE_C32_NONE = -32768;

void Trace(u8 vp_Event, u8* pp_Data, u16 vp_Size) {
  tra1_2TraceApplOutput(PROCESS_RR, 0, vp_Event, nullptr, static_cast<s16>(vp_Size), pp_Data);
}

// The criteria traces of a measurement period, with C31 and C32 on PCCCH.
void TraceCriteria(bool vp_Gprs) {
  // One buffer serves all three traces, so RRM_C1_TRACE must cover the 16 octets that
  // rrm81_EncodeC32Trace writes.
  u8 al_Out[RRM_C1_TRACE];
  rrm58_EncodeC1Trace(al_Out);
  Trace(TRACE_C1, al_Out, RRM_C1_TRACE);
  if (!vp_Gprs) return;
  rrm81_EncodeC31Trace(al_Out);
  Trace(TRACE_C31, al_Out, RRM_C31_TRACE);
  rrm81_EncodeC32Trace(al_Out);
  Trace(TRACE_C32, al_Out, RRM_C32_TRACE);
}

void TraceCellList() {
  rrm63_71CellListTrace();
  Trace(TRACE_CELL_LIST, v_rrm_CellListTrace, RRM_CELL_LIST_TRACE);
}

// RR stays camped on a cell of packet idle (or of transfer) in state o.
bool PacketCamped(const t_OperationDescriptor* o) {
  return o == s_rrm_I51 || o == s_rrm_I52 || o == s_rrm_Ptr ||
         (o == s_rrm_Gap &&
          (v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH || v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH));
}
bool BetterCellCause(u8 r) { return r == RRM_CR_BETTER_CELL || r == RRM_CR_BETTER_C32; }

}  // namespace

// Taken from each measurement indication. The value 1 marks the end of a period: only then do the
// countdowns run and the confirmation counters rise.
u8 v_rrm_PackMeasTimeReference;
s8 v_rrm_CampedCellC31;
s16 v_rrm_CampedCellC32;

// ---------------------------------------------------------------- criteria

s16 rrm81_17GetGprsReselectOffset(u8 vp_Code) {
  if (vp_Code <= 9) return static_cast<s16>(4 * vp_Code - 52);
  if (vp_Code <= 22) return static_cast<s16>(2 * vp_Code - 32);
  if (vp_Code <= 31) return static_cast<s16>(4 * vp_Code - 76);
  Gd(GD_OFFSET_CODE);
  return 48;
}

void rrm81_25C1Calculation(T_cell_info* c) { C1(c, c->ms_txpwr_max_cch & 0x1F); }

// Uses the GPRS power limit of the row instead of the one of the CCCH. The flag follows each
// result at once, without the counting that rrm81_06CalculateC1InI51 does for the serving cell.
void rrm81_04CalculateC1Only(T_cell_info* c) {
  C1(c, c->gprs_ms_txpwr_max_cch & 0x1F);
  FirstCampedBelow0(c);
  SetC1Flag(c, c->c1 < Tolerance());
}

void rrm81_06CalculateC1InI51(T_cell_info* c) {
  const bool vl_Camped = IsCamped(c);
  const t_OperationDescriptor* st = rrm_ActiveState();
  // Far cells take no part in the comparison in these states: C1 becomes 0 and the flag stays as
  // it was.
  if (rrm_CtxStatus(c) == RRM_CTX_FAR && !vl_Camped && (st == s_rrm_I51 || st == s_rrm_Idl || st == s_rrm_Ptr)) {
    c->c1 = 0;
    return;
  }
  rrm81_25C1Calculation(c);
  // Kept before the field is overwritten by C2 further down.
  c->FtmC1 = c->c1;
  FirstCampedBelow0(c);
  if (c->c1 >= Tolerance()) {
    SetC1Flag(c, false);
    if (vl_Camped) v_rrm_C1BelowThresholdCounter = 0;
  } else if (vl_Camped && v_rrm_CampedStatus != RRM_NOT_CAMPED) {
    // The serving cell is flagged only by a low result that finds the counter at 3 already. The
    // counter rises once per period, and one good result sets it back, so a short fade does not
    // cause a cell change. Neighbours are flagged at the first low result.
    if (v_rrm_C1BelowThresholdCounter >= 3) {
      SetC1Flag(c, true);
      v_rrm_C1BelowThresholdCounter = 0;
    } else if (v_rrm_PackMeasTimeReference == 1) {
      ++v_rrm_C1BelowThresholdCounter;
    }
  } else {
    SetC1Flag(c, true);
  }
  const u8 vl_Status = v_rrm_CampedStatus;
  if (vl_Status == RRM_CAMPED_NORMAL || vl_Status == RRM_CAMPED_ANY || vl_Status == RRM_PACKET_IDLE_CCCH) {
    // From here on c1 carries C2. This must follow the tests above, which judge the path loss by
    // the true C1.
    rrm58_36OverwriteC1ByC2(c);
    c->FtmC2 = c->c1;
  }
}

// Needs C1 of the row beforehand, and the serving row's HCS threshold and priority class for a
// neighbour. C31 ranks cells by level above twice the threshold: level 40 and threshold 10 give
// 20. C32 is C1 plus the reselection offset.
void rrm81_05CalculateC31AndC32(T_cell_info* c) {
  const T_cell_info* s = p_rrm_CampedCellPtr;
  if (IsCamped(c)) {
    c->c31 = c->hcs_thr != HCS_NONE ? Sat8(c->rx_level - 2 * c->hcs_thr) : C31_NONE;
    c->c32 = c->c1;
    return;
  }
  const s16 o = rrm81_17GetGprsReselectOffset(c->cell_reselect_offset & 0x3F);
  c->c32 = static_cast<s16>(c->c1 + o);
  // With C32_QUAL set, a positive offset helps only the strongest suitable cell; the others fall
  // back to plain C1. Negative offsets stay for all.
  if (o > 0 && v_rrm_C32Qual == 1 && c != rrm81_11FindSuitablecellWithHighestLevel()) c->c32 = c->c1;
  const bool vl_Hcs = s != nullptr && s->hcs_thr != HCS_NONE;
  c->c31 = vl_Hcs ? Sat8(c->rx_level - 2 * c->hcs_thr) : C31_NONE;
  // The temporary offset holds back cells seen only for a short time. It ends with the penalty
  // time and is not applied to the cell last camped on.
  if (c->bcch_arfcn == v_rrm_LastCampedArfcn || c->penalty_time_timer > 10 * c->penalty_time + 10) return;
  const u8 to = c->temporary_offset;
  // Cells of the serving priority class are held back in C32, cells of another class in C31.
  // Offset code 2 takes 20 off, so a C31 of 20 drops to 0.
  if (s != nullptr && c->priority_class == s->priority_class) {
    c->c32 = to == TEMP_OFFSET_INFINITE ? C32_INFINITE : static_cast<s16>(c->c32 - 10 * to);
  } else if (c->c31 != C31_NONE) {
    c->c31 = to == TEMP_OFFSET_INFINITE ? C31_NONE : Sat8(c->c31 - 10 * to);
  }
}

bool rrm81_10IsCellSuitable(const T_cell_info* c) {
  return rrm80_12IsNormalNonBarredCellGprsPbcch(c) && !(c->flags & RRM_CELL_C1_NOT_OK);
}

// Row 0 is the starting choice without being tested, so the result is never null. A later row must
// be strictly stronger to replace it.
T_cell_info* rrm81_11FindSuitablecellWithHighestLevel() {
  T_cell_info* pl_Choice = &a_rrm_CellList[0];
  for (u8 i = 1; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (IsCamped(c)) break;
    if (rrm81_10IsCellSuitable(c) && c->rx_level > pl_Choice->rx_level) pl_Choice = c;
  }
  return pl_Choice;
}

// The hysteresis counts only when the network asks for it and GMM is READY. With code 3 it is 6,
// so a C31 of 6 fails and 7 passes. The subtraction is done in int and cannot wrap the octet.
bool rrm80_22IsC31Greaterthan0(s8 vp_C31) {
  const int h = v_rrm_C31Hyst == 1 && Ready() ? 2 * v_rrm_GprsCellReselectHysteresis : 0;
  return vp_C31 - h > 0;
}

bool rrm81_08CampedRai(u8 a, u8 b) { return a == b; }

// ---------------------------------------------------------------- measurements

void rrm81_02StoreI51Measure() {
  // The count and time reference follow the entries: a shorter indication
  // carries neither and is not read.
  if (p_rrm_InFsmMsgPtr->v_Length < sizeof(t_MsgHeader) + sizeof(t_l1a_Ph_PackMeasInd)) return;
  const auto* b = rrm_BodyAs<const t_l1a_Ph_PackMeasInd>(p_rrm_InFsmMsgPtr);
  v_rrm_PackMeasTimeReference = b->TimeReference;
  const bool vl_Period = b->TimeReference == 1;
  T_cell_info* s = p_rrm_CampedCellPtr;
  if (s != nullptr && b->Serving.RxLev != 0xFF) StoreServing(s, b->Serving.RxLev);
  // The count comes from the message and is held to the size of the array.
  const u32 vl_Count = std::min<u32>(b->NbMeas, PH_BA_MAX);
  for (u32 i = 0; i < vl_Count; ++i) {
    T_cell_info* c = rrm_FindCell(b->Meas[i].Arfcn);
    // Level 0xFF means no measurement. The serving cell is left out because its own entry has been
    // stored already.
    if (c == nullptr || c == s || b->Meas[i].RxLev == 0xFF) continue;
    StoreNeighbour(c, b->Meas[i].RxLev, s);
  }
  // While this counter runs, a cell change needs an extra lead of LA_CHANGE_PENALTY.
  if (vl_Period && v_rrm_LaChangeCounter != 0) v_rrm_LaChangeCounter = LowerBy2(v_rrm_LaChangeCounter);
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info& c = a_rrm_CellList[i];
    if (vl_Period) CountDown(c);
    // Rows whose network identity has not been decoded keep their old criteria.
    if (v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH && !rr62_05NoPlmnDecoded(c.lai)) rrm81_06CalculateC1InI51(&c);
  }
  // C32_QUAL's reference cell needs every C1 first.
  if (v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH) {
    for (u8 i = 0; i < Rows(); ++i) rrm81_04CalculateC1Only(&a_rrm_CellList[i]);
    for (u8 i = 0; i < Rows(); ++i) rrm81_05CalculateC31AndC32(&a_rrm_CellList[i]);
  }
  if (v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH) {
    rrm51_17DisplayIdleCells();
  } else {
    rrm81_21DisplayIdleCells();
  }
  if (v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH) {
    rrm58_05BuildC1Trace(1);
    TraceCriteria(false);
  } else if (v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH) {
    rrm81_20BuildC1C31C32Trace(1);
    TraceCriteria(true);
  }
}

// ---------------------------------------------------------------- traces

T_rrm_C31Trace v_rrm_C31Trace;
T_rrm_C32Trace v_rrm_C32Trace;

namespace {

// The traced near cell i when its criteria are known.
const T_cell_info* TracedNear(u8 i, u8 vp_Valid) {
  const u16 a = v_rrm_ArfcnTrace.nei_arfcn[i];
  if (!vp_Valid || a == RRM_ARFCN_NONE) return nullptr;
  const T_cell_info* c = rrm_FindCell(a);
  return c != nullptr && rrm_SyncStatus(c) == RRM_SYNC_OK ? c : nullptr;
}

}  // namespace

// Without a camped cell the serving entry keeps its last value, whereas the neighbour entries are
// always rewritten.
void rrm81_22BuildC31Trace(u8 vp_Valid) {
  if (p_rrm_CampedCellPtr != nullptr) v_rrm_C31Trace.serv_c31 = vp_Valid ? p_rrm_CampedCellPtr->c31 : TRACE_C31_NONE;
  for (u8 i = 0; i < RRM_TRACE_NEAR; ++i) {
    const T_cell_info* c = TracedNear(i, vp_Valid);
    v_rrm_C31Trace.nei_c31[i] = c != nullptr ? c->c31 : TRACE_C31_NONE;
  }
}

void rrm81_23BuildC32Trace(u8 vp_Valid) {
  if (p_rrm_CampedCellPtr != nullptr) v_rrm_C32Trace.serv_c32 = vp_Valid ? p_rrm_CampedCellPtr->c32 : TRACE_C32_NONE;
  for (u8 i = 0; i < RRM_TRACE_NEAR; ++i) {
    const T_cell_info* c = TracedNear(i, vp_Valid);
    v_rrm_C32Trace.nei_c32[i] = c != nullptr ? c->c32 : TRACE_C32_NONE;
  }
}

void rrm81_20BuildC1C31C32Trace(u8 vp_Valid) {
  rrm58_05BuildC1Trace(vp_Valid);
  rrm81_22BuildC31Trace(vp_Valid);
  rrm81_23BuildC32Trace(vp_Valid);
}

// Writes eight octets: the serving value, the neighbours and a closing zero at octet 7, which
// leaves room for six neighbours.
void rrm81_EncodeC31Trace(u8* o) {
  o[0] = static_cast<u8>(v_rrm_C31Trace.serv_c31);
  for (u8 i = 0; i < RRM_TRACE_NEAR; ++i) o[1 + i] = static_cast<u8>(v_rrm_C31Trace.nei_c31[i]);
  o[7] = 0;
}

// Writes sixteen octets, high octet first: the serving value at 0, neighbour i at 2 + 2 * i, zeros
// at 14 and 15. An unknown C32 of -32768 appears as 0x80 0x00.
void rrm81_EncodeC32Trace(u8* o) {
  rtk_PutBe16(o, static_cast<u16>(v_rrm_C32Trace.serv_c32));
  for (u8 i = 0; i < RRM_TRACE_NEAR; ++i) rtk_PutBe16(o + 2 + 2 * i, static_cast<u16>(v_rrm_C32Trace.nei_c32[i]));
  o[14] = o[15] = 0;
}

void rrm81_21DisplayIdleCells() {
  const T_cell_info* s = p_rrm_CampedCellPtr;
  if (s != nullptr) {
    v_rrm_CampedCellArfcn = s->bcch_arfcn;
    v_rrm_CampedCellRx = s->rx_level;
    v_rrm_CampedCellC31 = s->c31;
    v_rrm_CampedCellC32 = s->c32;
  }
  u8 n = 0;
  for (u8 i = 0; i < Rows() && n < RRM_NEAR_DISPLAY; ++i) {
    const T_cell_info& c = a_rrm_CellList[i];
    if (rrm_CtxStatus(&c) != RRM_CTX_NEAR) continue;
    a_rrm_NearCellList[n++] = {c.bcch_arfcn, c.rx_level, c.c1, c.c32, c.c31};
  }
  // Unused display rows are overwritten, so no cell of an earlier call stays visible.
  for (; n < RRM_NEAR_DISPLAY; ++n) a_rrm_NearCellList[n] = {RRM_ARFCN_NONE, 255, 0, C32_INFINITE, C31_NONE};
}

// ---------------------------------------------------------------- decisions

bool rrm81_01CellChangeNeededGprsPbcch() {
  const T_cell_info* s = p_rrm_CampedCellPtr;
  if (s == nullptr) return false;
  if (s->flags & RRM_CELL_C1_NOT_OK) {
    v_rrm_CellReselectReason = RRM_CR_PATH_LOSS;
    return true;
  }
  const s16 vl_Hi = rrm64_05GetIntroducedHysteresis();
  const s16 p = v_rrm_LaChangeCounter != 0 ? LA_CHANGE_PENALTY : 0;
  const u8 n = Rows();
  // Works in two ways. If some eligible neighbour has C31 above 0, only such cells count: a higher
  // priority class wins outright, an equal one must also win by C32, and a lower one is ignored.
  // If there is none, C32 alone decides among all eligible cells.
  auto better = [&](bool vp_Found) {
    for (u8 i = 0; i < n; ++i) {
      const T_cell_info* c = &a_rrm_CellList[i];
      if (c == s || !Eligible(c)) continue;
      if (!vp_Found) {
        if (BeatsByC32(c, s, vl_Hi, p)) return true;
        continue;
      }
      if (!rrm80_22IsC31Greaterthan0(c->c31)) continue;
      if (c->priority_class > s->priority_class) return true;
      if (c->priority_class == s->priority_class && BeatsByC32(c, s, vl_Hi, p)) return true;
    }
    return false;
  };
  bool vl_Found = false;
  for (u8 i = 0; i < n && !vl_Found; ++i) {
    const T_cell_info* c = &a_rrm_CellList[i];
    vl_Found = c != s && Eligible(c) && rrm80_22IsC31Greaterthan0(c->c31);
  }
  // A serving C31 below 0 gives way to any neighbour found above 0, without comparing class or
  // C32.
  const bool vl_Change = (vl_Found && s->c31 < 0) || better(vl_Found);
  if (vl_Change) v_rrm_CellReselectReason = RRM_CR_BETTER_C32;
  return vl_Change;
}

// Returns 1 when the serving cell has to be left. A better neighbour must have led in three
// earlier periods and still lead now. The counters are updated after the decision, so the current
// period does not count towards its own confirmation.
u8 rrm81_07CellChangeNeededGprs() {
  rrm60_37SortCellListByC1();
  // The upper three bits of the SI3 octet, in steps of 2: 0x60 gives 3 and thus a hysteresis of 6.
  v_rrm_CellReselectHysteresis = static_cast<s16>((a_rrm_CampedSysinfo[RRM_SLOT_SI3][14] >> 5) * 2);
  const s16 vl_Crh = v_rrm_CellReselectHysteresis;
  T_cell_info* s = p_rrm_CampedCellPtr;
  const bool vl_Wae = rrm_ActiveState() == s_rrm_Wae;
  u8 vl_Result = 0;
  if (s == nullptr) {
    Gd(GD_NO_SERVING);
    vl_Result = 1;
  } else {
    const bool vl_Limited = v_rrm_CampedStatus == RRM_CAMPED_ANY;
    const bool vl_LaChange = v_rrm_LaChangeCounter != 0 && !vl_Limited;
    // After a change of location area the fixed penalty takes the place of the introduced
    // hysteresis; limited camping uses no penalty.
    const s16 vl_Hi = vl_LaChange ? 0 : rrm64_05GetIntroducedHysteresis();
    const s16 p = vl_LaChange ? LA_CHANGE_PENALTY : 0;
    const u8 n = Rows();
    if (s->flags & RRM_CELL_C1_NOT_OK) {
      vl_Result = 1;
      if (!vl_Wae) v_rrm_CellReselectReason = RRM_CR_PATH_LOSS;
    } else {
      for (u8 i = 0; i < n; ++i) {
        T_cell_info* c = &a_rrm_CellList[i];
        if (c == s || !rrm64_04CrNormalPriorityCell(c) || (c->flags & RRM_CELL_C1_NOT_OK) || c->better_c2_counter < 3)
          continue;
        if (!BeatsByC2(c, s, vl_Hi, p, vl_Crh)) continue;
        // In limited camping any synchronised cell will do; otherwise the cell must belong to the
        // selected network.
        if (vl_Limited ? rrm_SyncStatus(c) != RRM_SYNC_OK : !rrm60_31SelectedPlmn(c->lai)) continue;
        vl_Result = 1;
        // In the s_rrm_Wae state the answer is given without touching the reason or the counter,
        // so a later call can still find the cell confirmed.
        if (!vl_Wae) {
          v_rrm_CellReselectReason = RRM_CR_BETTER_CELL;
          c->better_c2_counter = 0;
        }
        break;
      }
    }
    // Counting drops the penalty once LaChangeCounter is 5 or less, sooner than the decision does,
    // so the three periods can be gathered while the penalty runs out.
    const s16 p2 = v_rrm_LaChangeCounter > 5 && !vl_Limited ? LA_CHANGE_PENALTY : 0;
    for (u8 i = 0; i < n; ++i) {
      T_cell_info& c = a_rrm_CellList[i];
      if (&c != s && BeatsByC2(&c, s, vl_Hi, p2, vl_Crh)) {
        if (v_rrm_PackMeasTimeReference == 1 && c.better_c2_counter < 3) ++c.better_c2_counter;
      } else {
        // One period without the lead starts the confirmation over.
        c.better_c2_counter = 0;
      }
    }
  }
  if (vl_Result == 1) {
    a_rrm_CampedSysinfo[RRM_SLOT_SI1][0] = 0;
    v_rrm_ReceivedSysinfoFlags = 0;
  }
  p_rrm_SearchedCellPtr = &a_rrm_CellList[0];
  return vl_Result;
}

// ---------------------------------------------------------------- ranking

void rrm81_12SortByC32(u8 vp_First, u8 vp_Last) {
  // Also catches the empty range that arises when every row has C31 of at least 0 and the
  // remainder would start behind the last row.
  if (vp_First >= vp_Last) return;
  SelectionSort(vp_First, vp_Last, [](const T_cell_info& c) { return c.c32; });
}

// Orders the list for the choice of a target: rows with C31 of at least 0 come first, by priority
// class and by C32 within a class; the rest follow by C32. With C31 values 12, 3, 0, -5 and -125,
// rows 0 to 2 form the first part and rows 3 and 4 the second.
void rrm81_09SortCellListByPriorityClassC32andC31BetterThan0() {
  // The sorts move rows, so the four pointers are remembered by ARFCN and set again at the end.
  const T_radio_freq_no a0 = ArfcnOf(p_rrm_CampedCellPtr), a1 = ArfcnOf(p_rrm_SearchedCellPtr),
                        a2 = ArfcnOf(p_rrm_ActLevPtr), a3 = ArfcnOf(p_rrm_TargetCellPtr);
  const u8 n = Rows();
  if (n == 0) return;
  const u8 vl_Last = static_cast<u8>(n - 1);
  SelectionSort(0, vl_Last, [](const T_cell_info& c) { return c.c31; });
  u8 e = 0;
  for (u8 i = 0; i < n; ++i)
    if (a_rrm_CellList[i].c31 >= 0) e = i;
  if (e != 0) {
    SelectionSort(0, e, [](const T_cell_info& c) { return c.priority_class; });
    for (u8 i = 0; i <= e;) {
      u8 j = i;
      while (j < e && a_rrm_CellList[j + 1].priority_class == a_rrm_CellList[i].priority_class) ++j;
      rrm81_12SortByC32(i, j);
      i = static_cast<u8>(j + 1);
    }
  }
  // e is 0 both when only row 0 qualifies and when no row does; the C31 of row 0 tells the two
  // apart.
  rrm81_12SortByC32(a_rrm_CellList[0].c31 < 0 ? 0 : static_cast<u8>(e + 1), vl_Last);
  rrm51_21RestorePointer(a0, a1, a2, a3);
}

// ---------------------------------------------------------------- candidate

namespace {

enum : u8 { FIRST_ROWS = 8, GIVE_UP = 6, MIN_LEVEL = 2 };

bool Tried(const T_cell_info* c) { return (c->flags & RRM_CELL_TRIED) != 0; }
bool Delayed(const T_cell_info* c) { return !rrm_DelayRunOut(c); }
bool TReselRuns(const T_cell_info* c) { return c->t_resel != 0; }
bool Synchronised(const T_cell_info* c) { return rrm_SyncStatus(c) == RRM_SYNC_OK; }
bool LastCamped(const T_cell_info* c) { return c->bcch_arfcn == v_rrm_LastCampedArfcn; }
bool C1Ok(const T_cell_info* c) { return !(c->flags & RRM_CELL_C1_NOT_OK); }
void MarkTried(T_cell_info* c) { c->flags |= RRM_CELL_TRIED; }

u8 Choose(T_cell_info* c, bool vp_Tried) {
  p_rrm_SearchedCellPtr = c;
  if (vp_Tried) MarkTried(c);
  return 1;
}

// The chosen row becomes serving in the measurement context, unless it is
// read as a near cell while RR stays on the camped one.
u8 ChooseWithSwap(T_cell_info* c) {
  T_cell_info* s = p_rrm_CampedCellPtr;
  const bool vl_Near =
      !rrm80_02PbcchPresentInCell(c) && BetterCellCause(v_rrm_CellReselectReason) && PacketCamped(rrm_ActiveState());
  if (c != s && !vl_Near) {
    if (s != nullptr) rrm_SetCtxStatus(s, RRM_CTX_NEAR);
    rrm_SetCtxStatus(c, RRM_CTX_SERVING);
  }
  return Choose(c, true);
}

// Cause 4: the cell last camped on, then four passes over the list by level.
u8 BackToIdle() {
  T_cell_info* l = rrm_FindCell(v_rrm_LastCampedArfcn);
  if (l != nullptr && !Tried(l) && l->rx_level >= MIN_LEVEL) {
    if (!Delayed(l)) return Choose(l, true);
    MarkTried(l);
  }
  rrm60_38SortCellListByLevel();
  auto bsic = [](const T_cell_info* c) { return rrm80_14BsicAllowed(c); };
  auto unsync = [](const T_cell_info* c) { return !Synchronised(c); };
  // Even passes want a permitted BSIC, odd ones a cell not yet synchronised. The first two passes
  // accept only rows whose t_resel still runs, the last two drop that condition. A delayed row is
  // marked tried, so later passes skip it.
  for (u8 vl_Pass = 0; vl_Pass < 4; ++vl_Pass) {
    const bool vl_Resel = vl_Pass < 2;
    for (u8 i = 0; i < Rows(); ++i) {
      T_cell_info* c = &a_rrm_CellList[i];
      if (Tried(c) || c->rx_level < MIN_LEVEL || (vl_Resel && !TReselRuns(c))) continue;
      if (!(vl_Pass % 2 == 0 ? bsic(c) : unsync(c))) continue;
      if (!Delayed(c)) return Choose(c, true);
      MarkTried(c);
    }
  }
  return 0;
}

// Cause 10: gives up after six tried or delayed cells.
u8 Abnormal() {
  rrm60_38SortCellListByLevel();
  u8 n = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (Tried(c)) {
      ++n;
      continue;
    }
    if (n >= GIVE_UP) return 0;
    if (c->rx_level < MIN_LEVEL || !rrm80_14BsicAllowed(c)) continue;
    // A row held back only by t_resel is neither marked nor counted, which leaves it for the
    // second pass.
    if (!Delayed(c) && !TReselRuns(c)) return Choose(c, true);
    if (Delayed(c)) {
      MarkTried(c);
      ++n;
    }
  }
  // The second pass counts afresh, including the rows marked above. It ignores t_resel but leaves
  // out the cell last camped on.
  n = 0;
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    if (Tried(c) && ++n >= GIVE_UP) return 0;
    if (c->rx_level < MIN_LEVEL || !rrm80_14BsicAllowed(c) || LastCamped(c)) continue;
    if (!Delayed(c)) return Choose(c, true);
    MarkTried(c);
    if (++n >= GIVE_UP) return 0;
  }
  return 0;
}

bool Usable(const T_cell_info* c) {
  return !Tried(c) && C1Ok(c) && rrm80_12IsNormalNonBarredCellGprsPbcch(c) && c->GprsReselParamRecvFlag;
}

}  // namespace

// Picks the next candidate into p_rrm_SearchedCellPtr and returns 1, or 0 when none is left. Apart
// from the two special causes it sorts the list and then relaxes the conditions step by step.
u8 rrm81_15ReselectCellLeftGprs() {
  const u8 r = v_rrm_CellReselectReason;
  if (r == RRM_CR_BACK_TO_IDLE) return BackToIdle();
  if (r == RRM_CR_ABNORMAL_GPRS) return Abnormal();
  rrm81_09SortCellListByPriorityClassC32andC31BetterThan0();
  const u8 n = std::min<u8>(Rows(), FIRST_ROWS);
  const bool vl_CampAllowed = v_rrm_TimerCellResOnCampedAllowed == 0;
  for (u8 i = 0; i < n; ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    // Strictest step, over the first eight rows: a permitted BSIC and no running t_resel. The cell
    // last camped on must also be free of delay, and returning to it must be allowed.
    if (!Usable(c) || !rrm80_14BsicAllowed(c) || TReselRuns(c)) continue;
    if (!LastCamped(c) || (!Delayed(c) && vl_CampAllowed)) return ChooseWithSwap(c);
  }
  T_cell_info* l = rrm_FindCell(v_rrm_LastCampedArfcn);
  // The cell last camped on gets a chance even without a permitted BSIC if its synchronisation is
  // lost. It is not marked as tried.
  if (l != nullptr && Usable(l) && !Delayed(l) && !Synchronised(l) && !TReselRuns(l) && vl_CampAllowed) {
    return Choose(l, false);
  }
  for (u8 i = 0; i < n; ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    // The same eight rows again, now with a running t_resel accepted.
    if (Usable(c) && rrm80_14BsicAllowed(c) && !(LastCamped(c) && Delayed(c))) return ChooseWithSwap(c);
  }
  for (u8 i = 0; i < Rows(); ++i) {
    T_cell_info* c = &a_rrm_CellList[i];
    // Last resort over the whole list: neither BSIC nor t_resel is looked at, and the row is not
    // marked as tried.
    if (Usable(c) && !Delayed(c)) return Choose(c, false);
  }
  return 0;
}

// ---------------------------------------------------------------- reading the candidate

namespace {

enum : u8 {
  ACT_GSM = 1, ACT_SI13 = 2, ACT_PBCCH = 3, ACT_SYNC_FIRST = 4, ACT_NEAR = 5, ACT_IN_TRANSFER = 6, ACT_NONE = 7,
};
enum : u8 { ABORT_FOR_RESELECTION = 3, BCCH_STRONGEST = 1, BCCH_SYNC_FIRST = 6, IDLE_READ = 2, MS_GSM_ONLY = 1 };

void Forget() { lint02_04SetLastServingCell(RRM_ARFCN_NONE); }
bool PlmnSearch() { return rrm_Flag(RRM_HPLMN_SEARCH) || rrm_Flag(RRM_ALL_PLMNS_SEARCH); }
void StopExitTimer() {
  if (v_rrm_ExitCampedCellTimerRunning) rrm51_10StopTimer(T_RRM_EXIT_CAMPED_CELL);
}

// How the next candidate is read from state o (step 2).
u8 CandidateAction(const t_OperationDescriptor* o, bool vp_Near) {
  const bool vl_Ptr = o == s_rrm_Ptr;
  if (rrm58_29ReselectCellLeft() != 1) {
    if (vl_Ptr) {
      p_rrm_TargetCellPtr = nullptr;
      return ACT_IN_TRANSFER;
    }
    if (v_rrm_CampedStatus == RRM_NOT_CAMPED && o != s_rrm_Psa) {
      std::memset(&a_rrm_PowerLevelList, 0, sizeof a_rrm_PowerLevelList);
    }
    return ACT_NONE;
  }
  if (!rrm58_23CellSynchronised(4)) {
    if (PlmnSearch()) rr02_11RejectPlmnSearch(0);
    return vl_Ptr ? ACT_IN_TRANSFER : ACT_SYNC_FIRST;
  }
  const T_cell_info* f = p_rrm_SearchedCellPtr;
  // The cell last camped on is not read as a near cell; choosing it means going back.
  const bool vl_NearRead = vp_Near && f->bcch_arfcn != v_rrm_LastCampedArfcn;
  if (rrm80_05GprsSupportedIncell(f) && v_rrm_MsMode != MS_GSM_ONLY) {
    // A PBCCH at a known position comes before every other way of reading the cell, even before
    // the near-cell read.
    if (f->PbcchPresentFlag && f->pbcch_location != 255) return vl_Ptr ? ACT_IN_TRANSFER : ACT_PBCCH;
    if (vl_NearRead) return ACT_NEAR;
    if (vl_Ptr) return ACT_IN_TRANSFER;
    if (rrm80_03Psi13LocationKnown(f) && v_rrm_CampedStatus != RRM_CAMPED_ANY) {
      v_rrm_AcqInProgress = RRM_ACQ_NONE;
      return ACT_SI13;
    }
    return ACT_GSM;
  }
  if (vl_NearRead) return ACT_NEAR;
  return vl_Ptr ? ACT_IN_TRANSFER : ACT_GSM;
}

}  // namespace

// Chooses the candidate, sends the layer-1 request that reads it and returns the state to enter,
// or null to stay. For a better cell RR keeps its camped cell and reads the candidate beside it;
// the other ways leave the camped cell at once or abort the transfer first.
const t_OperationDescriptor* rrm81_24SelectCellAndStartSiOrPsiAcq() {
  const t_OperationDescriptor* st = rrm_ActiveState();
  const t_OperationDescriptor* o = st;
  // After an aborted transfer the decision is made as if RR were already in the packet idle state
  // that follows it. That state is then also the one returned when RR stays.
  if (v_rrm_CellChAfterMacAbort == 2) o = v_rrm_ReselectionType == 3 ? s_rrm_I52 : s_rrm_I51;
  // Staying in o: no state change when RR is there already.
  const t_OperationDescriptor* vl_Stay = o == st ? nullptr : o;
  const u8 r = v_rrm_CellReselectReason;
  const bool vl_Camped = PacketCamped(o);
  const bool vl_Near =
      vl_Camped && (BetterCellCause(r) || (r == RRM_CR_NETWORK_ORDER && !rrm_PccoImmediateRelease()));
  if (rrm_Flag(RRM_DECODE_FULL_BCCH)) rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
  const u8 vl_Action = CandidateAction(o, vl_Near);
  // Evaluated after CandidateAction because it looks at the candidate settled there. It is true
  // when the choice falls on the cell last camped on, so that the reselection can simply end.
  const bool vl_Back = BetterCellCause(r) && vl_Camped && p_rrm_SearchedCellPtr != nullptr &&
                       p_rrm_SearchedCellPtr->bcch_arfcn == v_rrm_LastCampedArfcn;
  if (!v_rrm_TimerCellReselectRunning) {
    rr09_06StartReSelection();
  } else {
    v_rrm_CellChAfterMacAbort = 0;
  }
  switch (vl_Action) {
    case ACT_GSM:
      if (v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH || v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH) {
        v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
      }
      rrm52_11CreIdleReq(IDLE_READ);
      rrm80_20NMOChangeIndNeeded(3);
      Forget();
      return s_rrm_Cch;
    case ACT_SI13:
      if (vl_Back) {
        if (v_rrm_ExitCampedCellTimerRunning) rrm71_02CrePackIdle51Req(1);
        rrm81_19StopCellReselection();
        return vl_Stay;
      }
      StopExitTimer();
      rrm71_02CrePackIdle51Req(3);
      rrm80_20NMOChangeIndNeeded(2);
      Forget();
      return s_rrm_Cch;
    case ACT_PBCCH: {
      const T_cell_info* c = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr : p_rrm_SearchedCellPtr;
      // The training sequence code is the base station colour code, the low three BSIC bits: BSIC
      // 0x2B gives 3.
      v_rrm_Tsc = c->bsic & 7;
      v_rrm_ArfcnFlag = 0;
      if (vl_Back) {
        if (v_rrm_ExitCampedCellTimerRunning) rrm71_03CrePackIdle52Req(2, 1);
        rrm81_19StopCellReselection();
        return vl_Stay;
      }
      StopExitTimer();
      rrm71_03CrePackIdle52Req(3, 1);
      rrm80_20NMOChangeIndNeeded(2);
      return s_rrm_Psa;
    }
    case ACT_SYNC_FIRST:
      if (BetterCellCause(r) && vl_Camped) StopExitTimer();
      rrm52_13CreIsBcchReq(BCCH_SYNC_FIRST);
      rrm80_20NMOChangeIndNeeded(3);
      Forget();
      return s_rrm_Cch;
    case ACT_NEAR:
      // While layer 1 has not yet entered the transfer, the read is not sent, but the exit timer
      // below starts all the same and limits the stay on the old cell.
      if (!(st == s_rrm_Ptr && v_rrm_L1aNotYetInPtr == 1)) rrm81_26SendReadNearBcchReq();
      if (!v_rrm_ExitCampedCellTimerRunning) rrm51_09StartTimer(T_RRM_EXIT_CAMPED_CELL);
      TraceCellList();
      return vl_Stay;
    case ACT_IN_TRANSFER:
      if (vl_Back) {
        rrm81_19StopCellReselection();
        return vl_Stay;
      }
      StopExitTimer();
      // No state change yet: the MAC procedure is ended first.
      rrm70_05CreAbortMacProcedureReq(ABORT_FOR_RESELECTION);
      TraceCellList();
      return vl_Stay;
    default:
      // With no cell left in the list a full selection starts; otherwise the strongest BCCH is
      // searched for.
      if (!rrm58_19CellLeft(0)) return rrm41_06StartSelection();
      if (v_rrm_TimerPowerReqRunning) rrm51_10StopTimer(T_RRM_POWER_REQ);
      rrm52_13CreIsBcchReq(BCCH_STRONGEST);
      rrm81_19StopCellReselection();
      rrm80_20NMOChangeIndNeeded(3);
      Forget();
      return s_rrm_Sel;
  }
}

void rr81_16StartAbnormalReselection() {
  v_rrm_CellChAfterMacAbort = 0;
  rrm51_09StartTimer(T_RRM_ABNORMAL_RESEL);
}

// ---------------------------------------------------------------- moving to the target

const t_OperationDescriptor* rr81_18HandleEXIT_CAMPED_CELL_TIMER_EXPIRY() {
  T_cell_info* t = p_rrm_TargetCellPtr;
  if (t == nullptr) return nullptr;
  p_rrm_SearchedCellPtr = t;
  if (t != p_rrm_CampedCellPtr) {
    // The old cell is reached through p_rrm_CampedCellPtr, so its context must change before that
    // pointer is moved to the target.
    if (p_rrm_CampedCellPtr != nullptr) rrm_SetCtxStatus(p_rrm_CampedCellPtr, RRM_CTX_NEAR);
    rrm_SetCtxStatus(t, RRM_CTX_SERVING);
    // These values belong to the old cell; 0xFF marks them as unknown until the new one has been
    // read.
    v_rrm_Rac = v_rrm_NMO = v_rrm_SpgcCcchSup = 0xFF;
    if (rrm_ActiveState() == s_rrm_Wae && v_rrm_T3142Running) rrm51_10StopTimer(T3142);
  }
  rrm57_48UpdateCampedSysinfo();
  p_rrm_CampedCellPtr = t;
  if (rrm80_05GprsSupportedIncell(t) && v_rrm_MsMode != 1) {
    if (t->PbcchPresentFlag && t->pbcch_location != 255) {
      v_rrm_Tsc = t->bsic & 7;
      v_rrm_ArfcnFlag = 0;
      rrm71_03CrePackIdle52Req(3, 0);
      rrm80_20NMOChangeIndNeeded(2);
      return s_rrm_Psa;
    }
    if (rrm80_03Psi13LocationKnown(t)) {
      rrm71_02CrePackIdle51Req(3);
      rrm80_20NMOChangeIndNeeded(2);
    } else {
      rrm52_11CreIdleReq(2);
      rrm80_20NMOChangeIndNeeded(3);
    }
  } else {
    rrm52_11CreIdleReq(2);
    rrm80_20NMOChangeIndNeeded(3);
  }
  lint02_04SetLastServingCell(RRM_ARFCN_NONE);
  return s_rrm_Cch;
}

// The time allowed for leaving the camped cell is over. Idle states move to the target at once, a
// transfer is aborted first, and a pending start request is answered with an error before the
// move. In any other state the reselection is dropped and the event reported.
RRM_HANDLER(rr01_32All_T_RRM_EXIT_CAMPED_CELL) {
  rrm_Take(pp_Object);
  // Cleared before anything else, since StopExitTimer and the near-cell read rely on this flag to
  // know whether the timer runs.
  v_rrm_ExitCampedCellTimerRunning = 0;
  if (p_rrm_TargetCellPtr == nullptr || p_rrm_TargetCellPtr == p_rrm_CampedCellPtr) return nullptr;
  const t_OperationDescriptor* st = rrm_ActiveState();
  if (st == s_rrm_I51 || st == s_rrm_I52 || st == s_rrm_Idl || st == s_rrm_Gap) {
    return rr81_18HandleEXIT_CAMPED_CELL_TIMER_EXPIRY();
  }
  if (st == s_rrm_Ptr) {
    rrm70_05CreAbortMacProcedureReq(RRM_ABORT_EXIT_CAMPED_CELL);
    return nullptr;
  }
  if (st == s_rrm_Wae) {
    rrm70_04CreStartMacProcedureErr(RRM_MAC_ERR_NOT_NOW);
    return rr81_18HandleEXIT_CAMPED_CELL_TIMER_EXPIRY();
  }
  if (v_rrm_CellReselectReason != RRM_CR_NONE) rrm81_19StopCellReselection();
  Gd(GD_EXIT_ELSEWHERE);
  return nullptr;
}

// ---------------------------------------------------------------- near-cell read

void rrm81_26SendReadNearBcchReq() {
  const T_cell_info* f = p_rrm_SearchedCellPtr;
  if (f == nullptr) return;
  // Cleared first, so that the value of an earlier candidate does not survive when this one has no
  // known SI13 position.
  v_rrm_NearCellSI13e = 0;
  u16 vl_Mask = 0x0033;
  if (rrm80_05GprsSupportedIncell(f) && rrm80_03Psi13LocationKnown(f)) {
    if (f->si13_location) {
      vl_Mask = 0x0433;
      v_rrm_NearCellSI13e = 1;
    } else {
      vl_Mask = 0x0233;
    }
  }
  if (rrm60_53IsSysInfoBisSupported()) vl_Mask |= 0x0004;
  if (rrm60_54IsSysInfoTerSupported()) vl_Mask |= 0x0008;
  rrm71_07CrePackReadNearBcchReq(vl_Mask);
}
