// RR's service access point towards MM and GMM: the builders of RR's
// confirmations and indications, the PLMN lists in random order, RR's
// random numbers, the evaluation of RR_ACT_REQ and the tests on requests.
#include <cstring>
#include <utility>

#include "kidhw.h"
#include "lint.h"
#include "rrm0int.h"

namespace {

// Turns RR's state into messages for MM and GMM and takes their requests back into that state.
// Most builders fill a body from the camped cell and the v_rrm_ globals and then queue it with
// rrm51_04PutMessageBuffer, but the activation confirmation and indication stop before that step.
// Both activation messages share FillCell, NeighbourCells and NewCell, and NewCell consumes the
// flags it reports, so its callers depend on order. PLMN lists pass through RandomPlmnList, which
// also sorts the caller's list. An activation request is evaluated in rrm54_18NewPlmn, which
// stores the selected PLMN that the later tests compare against.
enum : u32 { GD_ACT_CNF_PLMN = 0x0C360300, GD_ACT_IND_PLMN = 0x0C360400 };
enum : u32 { TIMER_COUNTER = 0xFFFF890A };
enum : u8 { HIGH_QUALITY_LEVEL = 26, FTM_ABORT = 1, FTM_RELEASE = 2 };
// The random seed is kept below this value, which bounds the scaling in
// rrm54_30GenerateRandomNumber.
enum : u16 { RANDOM_MODULUS = 29282 };

template <typename T>
T* Build(t_OperationType vp_Op, u16 vp_Dest = RRM_DEST_MM) {
  return rrm_Build<T>(vp_Op, vp_Dest);
}

void SendEmpty(t_OperationType vp_Op) { rrm_SendEmpty(vp_Op, RRM_DEST_MM); }

bool Camped() {
  return v_rrm_CampedStatus == RRM_CAMPED_NORMAL || v_rrm_CampedStatus == RRM_CAMPED_ANY ||
         v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH || v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH;
}

bool ZeroPlmn(const u8* pp_Plmn) { return pp_Plmn[0] == 0 && pp_Plmn[1] == 0 && pp_Plmn[2] == 0; }

// With the camped cell lost there is no carrier: no band, and nothing to
// report about it.
void UpdateBandInUse() {
  // A null pointer leaves the band as it was; a cell marked RRM_ARFCN_NONE sets it to 0.
  if (p_rrm_CampedCellPtr == nullptr) return;
  const T_radio_freq_no vl_Arfcn = p_rrm_CampedCellPtr->bcch_arfcn;
  v_rrm_FreqBandInUse = vl_Arfcn == RRM_ARFCN_NONE ? 0 : rrm64_06ArfcnInWhichBand(vl_Arfcn);
}

// The camped cell belongs to the selected PLMN, directly or as home PLMN.
bool CampedOnSelectedPlmn() {
  // Two different PLMNs still match when both count as home PLMN.
  const T_plmn_selected* pl_Cell = rrm_LaiPlmn(p_rrm_CampedCellPtr->lai);
  return guf5_13CmpPlmn(pl_Cell, &s_rrm_SelectedPlmn) ||
         (guf5_4HomePlmn(pl_Cell) && guf5_4HomePlmn(&s_rrm_SelectedPlmn));
}

// The cell's SI2 neighbour description, with the camped carrier's bit in a
// bit map 0 list; kept, when asked, as the BA list to give back to the SIM.
void NeighbourCells(u8* pp_Out, bool vp_Keep) {
  const T_radio_freq_no vl_Arfcn = p_rrm_CampedCellPtr->bcch_arfcn;
  std::memcpy(pp_Out, a_rrm_CampedSysinfo[RRM_SLOT_SI2] + 3, 16);
  // Both top bits zero mark bit map 0, which covers carriers 1 to 124; other formats have no
  // single bit per carrier at these places and are copied unchanged.
  if ((pp_Out[0] & 0xC0) == 0 && vl_Arfcn >= 1 && vl_Arfcn <= 124) {
    // Carrier 1 is the lowest bit of the last octet and numbers grow towards the front. Carrier 10
    // gives octet 14, mask 0x02; carrier 124 gives octet 0, mask 0x08, which stays clear of the
    // format bits.
    pp_Out[15 - (vl_Arfcn - 1) / 8] = static_cast<u8>(pp_Out[15 - (vl_Arfcn - 1) / 8] | 1 << ((vl_Arfcn - 1) % 8));
  }
  if (!vp_Keep) return;
  std::memcpy(s_rrm_SaveBaList.BaList, pp_Out, 16);
  s_rrm_SaveBaList.LastCampedArfcn = vl_Arfcn;
}

// Cell and location fields common to RR_ACT_CNF, RR_ACT_IND and RR_GET_HPLMN_CNF.
void FillCell(T_rr_act_cnf* b, bool vp_PacketInfo) {
  const T_cell_info* pl_Cell = p_rrm_CampedCellPtr;
  std::memcpy(b->rai.lai, pl_Cell->lai, 5);
  // Without a PBCCH the packet fields come from the values for the common channel. With one, they
  // are filled on the caller's word that packet information is in; otherwise this function leaves
  // them unwritten.
  if (!pl_Cell->PbcchPresentFlag) {
    b->rai.rac = v_rrm_Rac;
    b->network_mode = v_rrm_NMO == 2 ? 1 : v_rrm_NMO;
    b->split_pg_cycle = v_rrm_SpgcCcchSup;
    // Comes after the mode was set because it overrides it: a threshold below 3 reports 0xFF
    // whatever the network mode is.
    if (v_rrm_PriorityAccessThr < 3) b->network_mode = 0xFF;
  } else if (vp_PacketInfo) {
    b->rai.rac = v_rrm_Rac;
    b->network_mode = v_rrm_NMO;
    b->split_pg_cycle = 1;
  }
  b->att = v_rrm_Attach;
  b->t3212 = v_rrm_T3212Value;
  std::memcpy(b->cell_identity, v_rrm_CellIdentity, 2);
}

// new_camped_cell 0 or 1: whether RR reports another cell than before.
u8 NewCell() {
  // The cell counts as the same only if the carrier is unchanged and no event flag asks for a new
  // report. A class restriction counts once access is allowed again.
  const bool vl_Same = p_rrm_CampedCellPtr->bcch_arfcn == v_rrm_LastCampedArfcn &&
                       !(rrm_Flag(RRM_MS_CLASS_NOT_ALLOWED) && v_rrm_AccessAllowed) &&
                       !rrm_Flag(RRM_T3122_HAS_EXPIRED) && !rrm_Flag(RRM_HANDOVER_OCCURED);
  if (vl_Same) return 0;
  // Reporting consumes the flags, so a second call for the same event returns 0 unless the carrier
  // differs. Callers that need a flag's value read it first.
  rrm_ClearFlag(RRM_MS_CLASS_NOT_ALLOWED);
  rrm_ClearFlag(RRM_T3122_HAS_EXPIRED);
  rrm_ClearFlag(RRM_HANDOVER_OCCURED);
  return 1;
}

void Reseed() {
  const T_cell_info* pl_Camped = p_rrm_CampedCellPtr;
  // Without a camped cell the counter alone makes the seed. The sum is cut to 16 bits and may
  // exceed the modulus; the generator reduces it on the next draw.
  const u32 vl_Base = pl_Camped != nullptr ? static_cast<u32>(pl_Camped->bcch_arfcn) * pl_Camped->rx_level : 0;
  v_rrm_RandomSeed = static_cast<u16>(vl_Base + rrm_FreeRunningCounter());
}

// Orders the list: high-quality PLMNs at random places in front, the rest
// by level. Writes vp_Octets octets per entry; returns the entries written.
u8 RandomPlmnList(T_rrm_PlmnList* pp_List, u8* pp_Out, u8 vp_Octets, u8 vp_MinLevel, u8 vp_Capacity) {
  // Works on the caller's list in place: the sorting, the clamped count and a possible added entry
  // remain after the call.
  T_rrm_PlmnList& l = *pp_List;
  if (l.Number > RR_PLMN_LIST_MAX) l.Number = RR_PLMN_LIST_MAX;
  // An empty list while camped would hide the PLMN in use, so the camped cell becomes its single
  // entry.
  if (l.Number == 0 && Camped() && p_rrm_CampedCellPtr != nullptr) {
    const T_cell_info* c = p_rrm_CampedCellPtr;
    std::memcpy(&l.Plmn[0], c->lai, 3);
    l.Plmn[0].CellInfo = 1;
    l.Rxlevel[0] = c->rx_level;
    l.arfcn[0] = c->bcch_arfcn;
    l.info[0] = c->cell_bar_qualify;
    l.lac[0] = rtk_GetBe16(c->lai + 3);
    l.Number = 1;
  }
  // Bubble sort by falling level: each pass settles the weakest remaining entry at the end. Five
  // parallel arrays describe one PLMN, so they are swapped together; equal levels keep their
  // order.
  for (u8 i = 0; i + 1 < l.Number; ++i) {
    for (u8 j = 0; j + 1 < l.Number - i; ++j) {
      if (l.Rxlevel[j] >= l.Rxlevel[j + 1]) continue;
      std::swap(l.Plmn[j], l.Plmn[j + 1]);
      std::swap(l.Rxlevel[j], l.Rxlevel[j + 1]);
      std::swap(l.arfcn[j], l.arfcn[j + 1]);
      std::swap(l.info[j], l.info[j + 1]);
      std::swap(l.lac[j], l.lac[j + 1]);
    }
  }
  u8 vl_High = 0;
  while (vl_High < l.Number && l.Rxlevel[vl_High] >= HIGH_QUALITY_LEVEL) ++vl_High;
  // The front part may not exceed the output, since its slots are drawn from exactly this many
  // places.
  if (vl_High > vp_Capacity) vl_High = vp_Capacity;
  // Three zero octets mark a free slot for the probing below, so the range has to be cleared
  // first.
  std::memset(pp_Out, 0, static_cast<size_t>(vl_High) * vp_Octets);
  if (vl_High > 0) Reseed();
  for (u8 i = 0; i < vl_High; ++i) {
    // A taken slot is resolved by stepping on with wrap-around: with three places and slot 2
    // occupied, slot 0 is tried next. Fewer than vl_High entries are placed at this point, so a
    // free slot remains.
    u8 vl_Slot = static_cast<u8>(rrm54_30GenerateRandomNumber(static_cast<u16>(vl_High - 1)));
    while (!ZeroPlmn(pp_Out + vl_Slot * vp_Octets)) vl_Slot = static_cast<u8>((vl_Slot + 1) % vl_High);
    // The entry size decides how much is copied: the PLMN alone, or the PLMN with its cell
    // information behind it.
    std::memcpy(pp_Out + vl_Slot * vp_Octets, &l.Plmn[i], vp_Octets);
  }
  u8 n = vl_High;
  for (u8 i = vl_High; i < l.Number && n < vp_Capacity; ++i) {
    // The minimum level filters this weaker part; the high-quality part has already passed a
    // stricter bound.
    if (l.Rxlevel[i] < vp_MinLevel) continue;
    std::memcpy(pp_Out + n * vp_Octets, &l.Plmn[i], vp_Octets);
    ++n;
  }
  // A zero PLMN ends a list that is not full; a full list has no end mark, so its reader needs the
  // capacity or the returned count.
  if (n < vp_Capacity) std::memset(pp_Out + n * vp_Octets, 0, 3);
  return n;
}

}  // namespace

u16 rrm_FreeRunningCounter() { return kid_HwRead16(TIMER_COUNTER); }

// ---------------------------------------------------------------- random numbers

u16 rrm54_30GenerateRandomNumber(u16 vp_N) {
  // The seed is widened first: 65535 * 1255 + 6173 is far beyond 16 bits but fits in 32.
  v_rrm_RandomSeed = static_cast<u16>((u32{v_rrm_RandomSeed} * 1255u + 6173u) % RANDOM_MODULUS);
  // Scales the seed to 0..vp_N, both ends possible. With vp_N = 3 and an old seed of 1 the new
  // seed is 7428, and 4 * 7428 / 29282 gives 1.
  return static_cast<u16>((u32{vp_N} + 1) * v_rrm_RandomSeed / RANDOM_MODULUS);
}

// Entries carry their cell information, and those below level 2 are dropped.
void rrm54_27RandomPlmnList(T_rrm_PlmnList* pp_List, T_plmn_cellinfo_selected* pp_Out) {
  RandomPlmnList(pp_List, reinterpret_cast<u8*>(pp_Out), sizeof *pp_Out, 2, RR_PLMN_LIST_MAX);
}

// Entries are bare PLMNs with no minimum level, and the capacity is RRM_PLMN_LIST instead of
// RR_PLMN_LIST_MAX.
void rrm54_32RandomPlmnList(T_rrm_PlmnList* pp_List, T_plmn_selected* pp_Out) {
  RandomPlmnList(pp_List, reinterpret_cast<u8*>(pp_Out), sizeof *pp_Out, 0, RRM_PLMN_LIST);
}

// ---------------------------------------------------------------- builders

void rrm54_29CreRrAbortCnf() { SendEmpty(RR_ABORT_CNF); }

void rrm54_02CreRrAbortInd(u8 vp_Cause) {
  Build<T_rr_abort_ind>(RR_ABORT_IND)->cause = vp_Cause;
  v_rrm_ftm_LastReleaseOrAbortType = FTM_ABORT;
  v_rrm_ftm_LastReleaseOrAbortCause = vp_Cause;
  rrm51_04PutMessageBuffer();
}

// Ends without putting the message, so that step is the caller's. The neighbour list is kept for
// the SIM unconditionally here, unlike in rrm54_04CreRrActInd.
void rrm54_03CreRrActCnf() {
  // The PLMN is checked by MM, which gets the message as built; another
  // PLMN here is what a network may broadcast, not a fault of RR.
  if (!CampedOnSelectedPlmn()) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_ACT_CNF_PLMN | rrm51_26GetDebugCurrentState());
  }
  auto* b = Build<T_rr_act_cnf>(RR_ACT_CNF);
  FillCell(b, true);
  NeighbourCells(b->neighbor_cell, true);
  rrm57_10StoreSysinfo2();
  lint02_04SetLastServingCell(p_rrm_CampedCellPtr->bcch_arfcn);
  u8 vl_New = NewCell();
  // A mere change of mobile mode is reported as the same cell, once. NewCell has run before, so
  // its flags are consumed all the same.
  if (v_rrm_ActOnlyMsModeChanged) {
    v_rrm_ActOnlyMsModeChanged = 0;
    vl_New = 0;
  }
  // Later tests win. With GPRS and an unknown network mode (0xFF), 1 becomes 5 and 0 becomes 3;
  // mode 2 without GPRS, or an expired wait for SI13, ends in 4.
  if (v_rrm_MsMode != 1) {
    const bool vl_Gprs = rrm40_09GprsSupported();
    if (vl_Gprs && v_rrm_NMO == 0xFF) vl_New = vl_New ? 5 : 3;
    if (v_rrm_MsMode == 2 && !vl_Gprs) vl_New = 4;
    if (v_rrm_TimeToWaitForSi13Expired) vl_New = 4;
  }
  b->new_camped_cell = vl_New;
  UpdateBandInUse();
  // NewCell leaves this flag set when it answers 0, so it is cleared here in either case.
  rrm_ClearFlag(RRM_MS_CLASS_NOT_ALLOWED);
  v_rrm_ActReqReceived = 0;
  if (rrm61_01SmscbReqToListen()) rrm_SetFlag(RRM_PLMN_FOUND);
}

void rrm54_04CreRrActInd() {
  if (!CampedOnSelectedPlmn()) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_ACT_IND_PLMN | rrm51_26GetDebugCurrentState());
  }
  auto* b = Build<T_rr_act_ind>(RR_ACT_IND);
  FillCell(b, s_rrm_PsiRcvFlags.Psi2 != 0);
  // The BA list for the SIM is replaced only after an accepted registration; before that, the list
  // is just copied into the message.
  NeighbourCells(b->neighbor_cell, v_rrm_RegistrationAccepted == 1);
  if (v_rrm_RegistrationAccepted == 1) rrm57_10StoreSysinfo2();
  const bool vl_Gprs = rrm40_09GprsSupported();
  const bool vl_PccoReturn = v_rrm_CauseOfPccoFailure == 10 || rrm51_11TimerRunning(T3174);
  // With no previous carrier this is false, so a first camping does not count as a change.
  const bool vl_ArfcnChanged =
      v_rrm_LastCampedArfcn != RRM_ARFCN_NONE && p_rrm_CampedCellPtr->bcch_arfcn != v_rrm_LastCampedArfcn;
  // This flag and the handover flag are read before NewCell, which may clear them; the choice of 3
  // or 5 below still needs them.
  const bool vl_WasBarred = rrm_Flag(RRM_MS_CLASS_NOT_ALLOWED) && v_rrm_AccessAllowed;
  const bool vl_Handover = rrm_Flag(RRM_HANDOVER_OCCURED);
  u8 vl_New = NewCell();
  if (vl_New == 1 && !v_rrm_CellChInProgress && !vl_PccoReturn) rrm80_ResetGprsReselParams();
  // A running cell change is reported as 2 and closed once the packet side is settled: a PBCCH, no
  // GPRS, or a known network mode. Until then it stays in progress.
  if (v_rrm_CellChInProgress && (p_rrm_CampedCellPtr->PbcchPresentFlag || !vl_Gprs || v_rrm_NMO != 0xFF)) {
    vl_New = 2;
    v_rrm_CellChInProgress = 0;
  } else if (!v_rrm_CellChInProgress && vl_PccoReturn) {
    vl_New = 1;
  }
  if (vl_Gprs && v_rrm_NMO == 0xFF && v_rrm_MsMode != 1) {
    // While the network mode is unknown, this replaces the earlier result: 5 after a carrier
    // change, a lifted restriction or a handover, otherwise 3. The same carrier with none of these
    // events gives 3.
    vl_New = vl_ArfcnChanged || vl_WasBarred ? 5 : !vl_Handover ? 3 : 5;
  }
  if (v_rrm_TimeToWaitForSi13Expired) vl_New = 4;
  b->new_camped_cell = vl_New;
  UpdateBandInUse();
  rrm_ClearFlag(RRM_HANDOVER_OCCURED);
  rrm_SetFlag(RRM_RR_ACT_RSP_AWAITED);
}

void rrm54_05CreRrActRej(bool vp_WithList) {
  rrm51_10StopTimer(T_RRM_TIME_TO_READ_BCCH);
  auto* b = Build<T_rr_act_rej>(RR_ACT_REJ);
  // Leaves an empty list in the message when the caller wants none.
  b->possible_plmn[0].mcc[0] = b->possible_plmn[0].mcc[1] = 0;
  if (vp_WithList) {
    T_rrm_PlmnList& l = s_rrm_PlmnList;
    for (u8 i = 0; i < RRM_MAX_NEIGHBORS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE; ++i) {
      const T_cell_info& c = a_rrm_CellList[i];
      // A barred cell is skipped unless cell_bar_qualify is set; a cell failing C1 or without a
      // decoded PLMN is skipped in any case.
      if (((c.flags & RRM_CELL_BAR_ACCESS) && !c.cell_bar_qualify) || (c.flags & RRM_CELL_C1_NOT_OK) ||
          rr62_05NoPlmnDecoded(c.lai)) {
        continue;
      }
      u8 k = 0;
      while (k < l.Number && std::memcmp(&l.Plmn[k], c.lai, 3) != 0) ++k;
      if (k == l.Number) {
        // A full list stops additions but not the loop, because later cells may still mark PLMNs
        // already listed.
        if (l.Number >= RR_PLMN_LIST_MAX) continue;
        rrm64_03AddPlmnInPlmnList(&c);
        // If nothing was added, index k lies behind the last entry and must not be written.
        if (k == l.Number) continue;
      }
      // A forbidden PLMN stays in the list, but this loop does not mark it through CellInfo.
      if (rr62_01LaiInForbidenList(c.lai)) continue;
      l.Plmn[k].CellInfo = 1;
    }
    rrm54_27RandomPlmnList(&l, b->possible_plmn);
    if (p_rrm_CampedCellPtr != nullptr) {
      std::memcpy(b->lai, p_rrm_CampedCellPtr->lai, 5);
      std::memcpy(b->cell_identity, v_rrm_CellIdentity, 2);
    }
  }
  b->previous_selected_plmn = s_rrm_SelectedPlmn;
  UpdateBandInUse();
  rrm51_04PutMessageBuffer();
}

void rrm54_06CreRrEstCnf(u8 vp_Sapi) {
  Build<T_rr_establish_cnf>(RR_ESTABLISH_CNF)->sapi = vp_Sapi;
  rrm51_04PutMessageBuffer();
}

void rrm54_07CreRrEstInd(u8 vp_Sapi, u8 vp_Cause) {
  auto* b = Build<T_rr_establish_ind>(RR_ESTABLISH_IND);
  b->sapi = vp_Sapi;
  b->estab_cause = vp_Cause;
  rrm51_04PutMessageBuffer();
}

void rrm54_25CreRrGetHplmnCnf() {
  auto* b = Build<T_rr_get_hplmn_cnf>(RR_GET_HPLMN_CNF, RRM_DEST_PRIORITY | RRM_DEST_MM);
  FillCell(b, true);
  // Passing false keeps this search from overwriting the BA list stored for the SIM.
  NeighbourCells(b->neighbor_cell, false);
  b->new_camped_cell = NewCell();
  UpdateBandInUse();
  rrm51_04PutMessageBuffer();
}

void rrm54_26CreRrGetHplmnRej() { SendEmpty(RR_GET_HPLMN_REJ); }

void rrm54_08CreRrGetPlmnCnf() {
  // The packet idle mode left for the measurement gap is requested again, and the remembered state
  // is cleared so that this happens once.
  if (v_rrm_Before_Gap_State == 1 && v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH) {
    rrm71_02CrePackIdle51Req(1);
    v_rrm_Before_Gap_State = 0;
  } else if (v_rrm_Before_Gap_State == 2 && v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH) {
    rrm71_03CrePackIdle52Req(2, 0);
    v_rrm_Before_Gap_State = 0;
  }
  auto* b = Build<T_rr_get_plmn_cnf>(RR_GET_PLMN_CNF, RRM_DEST_PRIORITY | RRM_DEST_MM);
  // Entries that are not filled stay zero, which marks the end of the list for the receiver.
  std::memset(b, 0, sizeof *b);
  T_plmn_selected al_Work[RRM_PLMN_LIST];
  // The work list holds bare PLMNs in their random order. Each is looked up again in the sorted
  // source list to recover its cell information and location area code.
  const u8 vl_Count = RandomPlmnList(&s_rrm_VisiblePlmnList, reinterpret_cast<u8*>(al_Work), sizeof al_Work[0], 0,
                                     RRM_PLMN_LIST);
  const T_rrm_PlmnList& v = s_rrm_VisiblePlmnList;
  u8 n = 0;
  for (u8 i = 0; i < vl_Count && n < RR_PLMN_LIST_MAX; ++i) {
    for (u8 k = 0; k < v.Number; ++k) {
      if (std::memcmp(&v.Plmn[k], &al_Work[i], 3) != 0) continue;
      T_plmn_cellinfo_selected_with_lac& e = b->possible_plmn[n++];
      std::memcpy(e.mcc, &v.Plmn[k], 3);
      e.CellInfo = v.Plmn[k].CellInfo;
      rtk_PutBe16(e.a_Lac, v.lac[k]);
      break;
    }
  }
  rrm51_04PutMessageBuffer();
  if (v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH || v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH) {
    rrm70_01CreMacProcedureAllowedReq(0);
  }
}

void rrm54_09CreRrGetPlmnRej() {
  SendEmpty(RR_GET_PLMN_REJ);
  // The extra test holds the MAC request back while s_rrm_Ptr is the active state; the
  // confirmation has no such condition.
  if ((v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH || v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH) &&
      rrm_ActiveState() != s_rrm_Ptr) {
    rrm70_01CreMacProcedureAllowedReq(0);
  }
}

void rrm54_10CreRrRelInd(u8 vp_Sapi, u8 vp_Reason) {
  auto* b = Build<T_rr_release_ind>(RR_RELEASE_IND);
  b->sapi = vp_Sapi;
  b->reason = vp_Reason;
  b->gprs_resumption = v_rrm_GprsResumptionStatus;
  // The resumption status is delivered once: after the copy it goes back to 0xFF, so a later
  // release does not repeat it.
  v_rrm_GprsResumptionStatus = 0xFF;
  v_rrm_ftm_LastReleaseOrAbortType = FTM_RELEASE;
  v_rrm_ftm_LastReleaseOrAbortCause = vp_Reason;
  v_rrm_Abort = 2;
  rrm51_04PutMessageBuffer();
}

void rrm54_11CreRrSyncInd(u8 vp_SyncId) {
  auto* b = Build<T_rr_sync_ind>(RR_SYNC_IND);
  b->sync_id = vp_SyncId;
  b->chan_desc = s_rrm_Assign.channel_description.channel_type;
  b->chan_mode = s_rrm_Assign.channel_mode;
  rrm51_04PutMessageBuffer();
}

void rrm54_24CreRrCiphInd() {
  const T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
  // The length is tested before octet 4 is read: the header plus five octets must be there. A
  // missing or short message reports 2, the same as a clear start bit.
  const bool vl_Start = pl_In != nullptr && pl_In->v_Length >= sizeof(t_MsgHeader) + 5 &&
                        (rrm_Body(p_rrm_InFsmMsgPtr)[4] & 1);
  rrm55_04SendCiphIndToMMI(vl_Start ? 1 : 2);
  SendEmpty(RR_CIPH_IND);
}

void rrm54_31CrePacketPagingInd(u8 vp_Type) {
  Build<T_rr_packet_paging_ind>(RR_PACKET_PAGING_IND, RRM_DEST_GMM)->identity_type = vp_Type;
  rrm51_04PutMessageBuffer();
}

// ---------------------------------------------------------------- tests on requests

bool rrm54_13DataForSapi3() { return rrm_BodyAs<const T_rr_data_req>(p_rrm_InFsmMsgPtr)->sapi == 3; }
bool rrm54_16EstReqForSapi3() { return rrm_BodyAs<const T_rr_establish_req>(p_rrm_InFsmMsgPtr)->sapi == 3; }

bool rrm54_15EmergencyCall() {
  const auto* r = rrm_BodyAs<const T_rr_establish_req>(p_rrm_InFsmMsgPtr);
  if (r->sapi != 0 || r->length < 3) return false;
  // The mask removes the send sequence bit, so 0x24 and 0x64 both match a CM service request;
  // service type 2 in the low half octet is an emergency call.
  return (r->msg[1] & ~0x40) == 0x24 && (r->msg[2] & 0x0F) == 2;
}

void rrm54_20PreRrDataInd() {
  u8* pl_Sapi = rrm_Body(p_rrm_InFsmMsgPtr);
  // Rewrites the received body in place, so later readers see just 0 or 3.
  if (*pl_Sapi != 0) *pl_Sapi = 3;
}

void rrm54_21PreRrEstInd() { rrm54_20PreRrDataInd(); }

void rrm54_22StoreRrData() {
  RtkLinkMemory(p_rrm_InFsmMsgPtr);
  p_rrm_RrDataPtr = p_rrm_InFsmMsgPtr;
}

void rrm54_KeepEstablishReq() {
  // The message kept before is given back before its pointer is overwritten, otherwise its
  // reference would be lost.
  if (p_rrm_Layer3MessagePtr != nullptr) RtkReleaseMemory(p_rrm_Layer3MessagePtr);
  RtkLinkMemory(p_rrm_InFsmMsgPtr);
  p_rrm_Layer3MessagePtr = p_rrm_InFsmMsgPtr;
  rrm56_56SaveEstablishReasonFromMM();
}

void rrm54_14DallocEstMsg() {
  if (p_rrm_KeptEstabMessagePtr == nullptr) return;
  RtkReleaseMemory(p_rrm_KeptEstabMessagePtr);
  // Clearing the pointer turns a second call into a no-op instead of a second release.
  p_rrm_KeptEstabMessagePtr = nullptr;
}

bool rrm54_19NoPlmnReq() { return ZeroPlmn(s_rrm_SelectedPlmn.mcc); }

bool rrm54_23SyncIndNeeded(u8 vp_Type) {
  return (vp_Type == 0 && v_rrm_SyncIndType == 1) || (vp_Type == 2 && v_rrm_SyncIndType == 2);
}

bool rrm54_01BaListFound() {
  if (s_rrm_IdleBaCells.rf_nei_cell_channels[0] == RRM_ARFCN_NONE) return false;
  // A successful test also empties the dedicated list, so it is not a pure query.
  s_rrm_DedicatedBaCells.rf_nei_cell_channels[0] = RRM_ARFCN_NONE;
  return true;
}

bool rrm54_28MaxRetransAndBetterLevel() {
  if (rrm51_15SimTestCard() || v_rrm_MaxRetransLevel == 255 || p_rrm_CampedCellPtr == nullptr) return false;
  // Asks for at least 6 above the recorded level: after a record of 20 the cell has to reach 26.
  // The value 255 was ruled out above as no record.
  return p_rrm_CampedCellPtr->rx_level >= v_rrm_MaxRetransLevel + 6;
}

// ---------------------------------------------------------------- activation

u8 rrm54_18NewPlmn() {
  const auto* r = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr);
  T_ms_identity& rl_Ms = v_rrm_MsIdentity;
  // An IMSI longer than the identity holds is not taken.
  rl_Ms.imsi_length = r->imsi.length <= sizeof(rl_Ms.imsi) ? r->imsi.length : 0;
  std::memcpy(rl_Ms.imsi, r->imsi.imsi_con, rl_Ms.imsi_length);
  // The home PLMN is taken from the new IMSI before the home tests below.
  guf5_5StHomePlmn(r->imsi.imsi_con, &s_rrm_HomePlmn);
  // This is a reference to the stored selection, so the comparisons have to finish before the new
  // PLMN overwrites it further down.
  const T_plmn_selected& o = s_rrm_SelectedPlmn;
  const T_plmn_selected& s = r->sel_plmn;
  const bool vl_BothHome = guf5_4HomePlmn(&o) && guf5_4HomePlmn(&s);
  const bool vl_Equal = o.mcc[0] == s.mcc[0] && o.mnc == s.mnc &&
                        (o.mcc[1] == s.mcc[1] || (o.mcc[1] | 0xF0) == s.mcc[1]);
  const u8 vl_New = !(vl_BothHome || vl_Equal);
  if (vl_New) {
    v_rrm_LastIdleCampedArfcn = RRM_ARFCN_NONE;
    v_rrm_RegistrationAccepted = 0;
  }
  s_rrm_SelectedPlmn = s;
  v_rrm_ActReqReceived = 1;
  std::memcpy(a_rrm_MsAccessControlClass, r->ms_access_control_class, 2);
  // Tests the selection stored just above; with no PLMN requested the operation mode of the SIM is
  // replaced by 0xFF.
  v_rrm_SimAdOpMode = rrm54_19NoPlmnReq() ? 0xFF : r->sim_ad_op_mode;
  // The requested neighbour list replaces the idle list for a new PLMN or when the mobile is not
  // normally camped; otherwise the list in use survives.
  if (vl_New || !(v_rrm_CampedStatus == RRM_CAMPED_NORMAL || v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH ||
                  v_rrm_CampedStatus == RRM_PACKET_IDLE_PCCCH)) {
    T_radio_freq_no* pl_Ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
    // The whole list is emptied first, so no carrier of the old list remains behind a shorter new
    // one.
    for (u8 i = 0; i < RRM_BA_SIZE; ++i) pl_Ba[i] = RRM_ARFCN_NONE;
    const u8 c = v_rrm_ConfigFreqBand;
    // The first match decides: bit 0x08 goes before 0x10, and the other bits of 0x3B lead to the
    // EGSM case. A value of 0x04 lies outside the mask and takes the first branch.
    if ((c & 0x3B) == 0) {
      rrm60_06CreateRfList(r->neighbor_cell, pl_Ba, RRM_BA_SIZE);
    } else if (c & 0x08) {
      rrm57_22DecodeFreqList(r->neighbor_cell, 16, pl_Ba, RRM_BA_SIZE, 0, GUF_BAND_DCS, 0);
    } else if (c & 0x10) {
      rrm57_22DecodeFreqList(r->neighbor_cell, 16, pl_Ba, RRM_BA_SIZE, 0, GUF_BAND_PCS, 1);
    } else {
      rrm57_22DecodeFreqList(r->neighbor_cell, 16, pl_Ba, RRM_BA_SIZE, 0, GUF_BAND_EGSM, 0);
    }
  }
  v_rrm_EncryptKeyLength = 0;
  return vl_New;
}
