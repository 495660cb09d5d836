// Idle criteria: C1 with its tolerance, C2 with offsets and penalty, cell
// barring, the handset's access classes against the cell's, emergency
// calls, the home country and the signal bars.
#include <cstring>

#include "rrm0int.h"

// The C2 calculation below tests this for exactly 1, while the start of a reselection takes any
// non-zero value as a sign for the GPRS type.
u8 v_rrm_GprsParamRecdInPmo;

namespace {

// Bar count last reported. It has no meaning while v_rrm_CampedFieldStrength is 255.
u8 v_rrm_PreviousRMI;

bool IsCamped(const T_cell_info* pp_Cell) { return pp_Cell != nullptr && pp_Cell == p_rrm_CampedCellPtr; }

// Three MCC digits of a LAI or PLMN.
void Mcc(const u8* p, u8* d) {
  // The digits lie low nibble first, so octets 0x62 0xF2 give 2, 6, 2. The high nibble of the
  // second octet is not part of the MCC and is dropped.
  d[0] = p[0] & 0x0F;
  d[1] = p[0] >> 4;
  d[2] = p[1] & 0x0F;
}

// The codes 310 to 316 count as one country.
bool Usa(const u8* d) { return d[0] == 3 && d[1] == 1 && d[2] < 7; }

s16 WithOffset(s16 vp_C1, s16 vp_Offset, bool vp_Subtract) {
  return static_cast<s16>(vp_Subtract ? vp_C1 - vp_Offset : vp_C1 + vp_Offset);
}

// The IMSI digit standing for an ordinary class abroad.
u8 ImsiClassDigit() {
  const T_ms_identity& id = v_rrm_MsIdentity;
  // The length is clamped to the buffer before it is used as an index.
  const u8 n = id.imsi_length > sizeof id.imsi ? sizeof id.imsi : id.imsi_length;
  // 0xFF lies outside 0 to 9, so rrm58_01AccessAllowed finds no class for it and refuses.
  if (n < 2) return 0xFF;
  // Picks the last digit but one. Bit 3 of the first octet marks an odd digit count: 15 digits
  // fill 8 octets and the 14th is the low nibble of the last, while with 14 digits the 13th is the
  // high nibble of the octet before.
  return (id.imsi[0] & 0x08) ? id.imsi[n - 1] & 0x0F : id.imsi[n - 2] >> 4;
}

u8 Bars(u8 vp_Level) {
  if (vp_Level < 8) return 0;
  if (vp_Level < 15) return 1;
  if (vp_Level >= 35) return 6;
  // From 15 on each bar covers five levels: 15 to 19 give 2, 30 to 34 give 5. The lower range 8 to
  // 14 is wider and gives 1.
  return static_cast<u8>((vp_Level - 5) / 5);
}

// The first RACH control octet of a system information block, or null.
const u8* RachOctet(const u8* d) {
  // The third octet is the message type. The RACH octet has a different place in each type because
  // the parts before it differ in length.
  switch (d[2]) {
    case RRM_MT_SI1: return d + 19;
    case RRM_MT_SI2: return d + 20;
    case RRM_MT_SI3: return d + 16;
    case RRM_MT_SI4: return d + 10;
    case RRM_MT_SI2BIS: return rrm60_53IsSysInfoBisSupported() ? d + 19 : nullptr;
    default: return nullptr;
  }
}

const Ph_CcchInd_t* CcchInd() {
  const T_FsmMsg* m = p_rrm_InFsmMsgPtr;
  // The message must hold both the header and the whole indication before it is read as one. The
  // result points into the current input message and is valid no longer than that message.
  if (m == nullptr || m->v_Length < sizeof(t_MsgHeader) + sizeof(Ph_CcchInd_t)) return nullptr;
  return reinterpret_cast<const Ph_CcchInd_t*>(reinterpret_cast<const u8*>(m) + sizeof(t_MsgHeader));
}

bool C1Acceptable(const T_cell_info* c) { return !(c->flags & RRM_CELL_C1_NOT_OK); }

}  // namespace

// ---------------------------------------------------------------- C1, C2

void rrm58_36OverwriteC1ByC2(T_cell_info* c) {
  // Needs a fresh C1 in c->c1 and replaces it, so a second run without a new C1 would apply the
  // offsets twice. A penalty time of 31 turns the offset into a deduction and switches the
  // temporary offset off.
  const bool vl_Camped = IsCamped(c);
  const bool vl_Subtract = c->penalty_time == 31;
  const bool vl_Gprs = v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH && c->GprsReselParamUpdatedI51Flag;
  s16 v = c->c1;
  if (vl_Gprs) {
    if (!vl_Camped) v = WithOffset(v, rrm81_17GetGprsReselectOffset(c->cell_reselect_offset), vl_Subtract);
  } else if (v_rrm_CampedStatus == RRM_PACKET_IDLE_CCCH && v_rrm_GprsParamRecdInPmo == 1 && !vl_Camped &&
             p_rrm_CampedCellPtr != nullptr) {
    const u8 vl_Cro = static_cast<u8>(c->cell_reselect_offset - p_rrm_CampedCellPtr->cell_reselect_offset);
    v = WithOffset(v, rrm81_17GetGprsReselectOffset(vl_Cro), vl_Subtract);
  } else {
    // The GSM offset counts in steps of 2 dB: C1 20 with offset 5 gives 30, or 10 when it is
    // subtracted.
    v = WithOffset(v, static_cast<s16>(2 * c->cell_reselect_offset), vl_Subtract);
  }
  // The temporary offset holds back cells that have just appeared. The camped cell and the one
  // camped on last are exempt, so a return to the latter is not delayed here.
  if (!vl_Subtract && !vl_Camped && c->bcch_arfcn != v_rrm_LastCampedArfcn) {
    const u16 vl_Duration = vl_Gprs ? static_cast<u16>(10 * c->penalty_time + 10) : static_cast<u16>(20 * c->penalty_time + 20);
    if (c->penalty_time_timer <= vl_Duration) {
      // Value 7 stands for an infinite offset, so the result is forced to -6 whatever the C1.
      // Otherwise each step costs 10 dB: 30 with a temporary offset of 2 becomes 10.
      v = c->temporary_offset == 7 ? static_cast<s16>(-6) : static_cast<s16>(v - 10 * c->temporary_offset);
    }
  }
  c->c1 = v;
}

void rrm58_07CalculateC1(T_cell_info* c) {
  const bool vl_Camped = IsCamped(c);
  const t_OperationDescriptor* s = rrm_ActiveState();
  // Far cells get zeros in these states and keep their C1_NOT_OK flag as it was, because the
  // return comes before the flag is touched.
  if (rrm_CtxStatus(c) == RRM_CTX_FAR && !vl_Camped && (s == s_rrm_Idl || s == s_rrm_I51 || s == s_rrm_Ptr)) {
    c->c1 = c->FtmC1 = c->FtmC2 = 0;
    return;
  }
  v_rrm_FreqBandInCell = rrm64_06ArfcnInWhichBand(c->bcch_arfcn);
  // The excess is what the cell permits above the handset's own maximum. With 33 permitted, 30
  // possible, level 30 and minimum 10, C1 is 30 - 10 - 3 = 17. A negative excess gives no bonus.
  const s16 vl_Excess = static_cast<s16>(rrm51_24PowerLevelToNominalPower(c->ms_txpwr_max_cch & 0x1F) -
                                         rrm51_25MaxOutputRFPower());
  const s16 vl_C1 = static_cast<s16>(c->rx_level - (c->rxlev_access_min & 0x3F) - (vl_Excess > 0 ? vl_Excess : 0));
  c->c1 = c->FtmC1 = vl_C1;
  if (vl_Camped) {
    if (vl_C1 < 0) rrm_SetFlag(RRM_FIRST_CAMPED_C1_BELOW_0); else rrm_ClearFlag(RRM_FIRST_CAMPED_C1_BELOW_0);
  }
  // A test SIM gets no tolerance. With other cards a C1 of -5 still passes and -6 fails.
  const s16 vl_Tolerance = rrm51_15SimTestCard() ? 0 : -5;
  if (vl_C1 >= vl_Tolerance) {
    c->flags &= static_cast<u16>(~RRM_CELL_C1_NOT_OK);
    if (vl_Camped) rrm_ClearFlag(RRM_FIRST_CAMPED_C1_BELOW_TOLERANCE);
  } else if (vl_Camped && v_rrm_CampedStatus != RRM_NOT_CAMPED) {
    if (!rrm_Flag(RRM_FIRST_CAMPED_C1_BELOW_TOLERANCE)) {
      rrm_SetFlag(RRM_FIRST_CAMPED_C1_BELOW_TOLERANCE);
    } else {
      c->flags |= RRM_CELL_C1_NOT_OK;
      rrm_ClearFlag(RRM_FIRST_CAMPED_C1_BELOW_TOLERANCE);
    }
  } else {
    c->flags |= RRM_CELL_C1_NOT_OK;
  }
  // The acceptance flag has been settled on the plain C1 by now. In these states c1 goes on to
  // hold C2, which is what sorting and comparison then use; FtmC1 keeps the plain value.
  const u8 st = v_rrm_CampedStatus;
  if (st == RRM_CAMPED_NORMAL || st == RRM_CAMPED_ANY || st == RRM_PACKET_IDLE_CCCH ||
      (st == RRM_NOT_CAMPED && s == s_rrm_Cch)) {
    rrm58_36OverwriteC1ByC2(c);
    c->FtmC2 = c->c1;
  } else {
    c->FtmC2 = vl_C1;
  }
}

// ---------------------------------------------------------------- access

bool rrm58_46IsHPLMNCountry(const T_cell_info* c) {
  u8 a[3], b[3];
  Mcc(s_rrm_HomePlmn.mcc, a);
  Mcc(c->lai, b);
  if (std::memcmp(a, b, 3) == 0) return true;
  return Usa(a) && Usa(b);
}

bool rrm58_42Acc11To15Allowed(u8 vp_Kind) {
  const u8 vl_Classes = vp_Kind == 2 ? RRM_ACC_11 | RRM_ACC_15 : RRM_ACC_12 | RRM_ACC_13 | RRM_ACC_14;
  // A set bit in the cell's octet bars that class. One unbarred class is enough: with classes 11
  // and 15 held and 15 barred, class 11 still gives access.
  return (a_rrm_MsAccessControlClass[0] & vl_Classes & ~v_rrm_AccessControlClass[0]) != 0;
}

u8 rrm58_01AccessAllowed() {
  if (v_rrm_AccessAllowed == 0 || v_rrm_MsIdentity.imsi_length == 0 || p_rrm_CampedCellPtr == nullptr) return 0;
  const u8* own = a_rrm_MsAccessControlClass;
  const u8* cell = v_rrm_AccessControlClass;
  const bool vl_HomeCountry = rrm58_46IsHPLMNCountry(p_rrm_CampedCellPtr);
  const bool vl_HomePlmn = vl_HomeCountry && guf5_4HomePlmn(rrm_LaiPlmn(p_rrm_CampedCellPtr->lai));
  // Octet 1 holds classes 0 to 7 and octet 0 holds 8 to 15. The ordinary class is tried first, and
  // the special classes matter when it is barred.
  if (own[1] != 0) {
    if ((own[1] & cell[1]) == 0) return 1;
  } else if ((own[0] & RRM_ACC_8_9) != 0 && (own[0] & RRM_ACC_8_9 & cell[0]) == 0) {
    return 1;
  }
  // Classes 11 and 15 count in the home network alone, classes 12 to 14 in the whole home country.
  if (vl_HomePlmn && (own[0] & (RRM_ACC_11 | RRM_ACC_15)) && rrm58_42Acc11To15Allowed(2)) return 1;
  if (own[0] & (RRM_ACC_12 | RRM_ACC_13 | RRM_ACC_14)) {
    if (vl_HomeCountry) return rrm58_42Acc11To15Allowed(1) ? 1 : 0;
    // Abroad classes 12 to 14 lend no privilege, so an ordinary class is derived from the IMSI.
    // Digit 3 tests bit 3 of octet 1, digit 8 tests bit 0 of octet 0.
    const u8 d = ImsiClassDigit();
    if (d == 8 || d == 9) return (cell[0] & (1u << (d - 8))) == 0 ? 1 : 0;
    if (d < 8) return (cell[1] & (1u << d)) == 0 ? 1 : 0;
  }
  return 0;
}

bool rrm58_10EmergencyCallAllowed(const T_cell_info* c) {
  if (!rrm_Flag(RRM_EMERGENCY_CALL_ALLOWED) || c == nullptr) return false;
  // A cell that permits emergency calls needs no identity. The checks below serve the special
  // classes, which may call even where the cell forbids it.
  if (!(c->flags & RRM_CELL_EC_NOT_ALLOWED)) return true;
  const T_ms_identity& id = v_rrm_MsIdentity;
  if (id.imsi_length < 2 || (id.imsi[0] & 0x07) != 1) return false;
  u8 a[3], b[3];
  // The first digit shares its octet with the identity type: 0x29 0x26 is an IMSI beginning 2, 6,
  // 2. This country test is exact and does not merge 310 to 316 as rrm58_46IsHPLMNCountry does.
  a[0] = id.imsi[0] >> 4;
  a[1] = id.imsi[1] & 0x0F;
  a[2] = id.imsi[1] >> 4;
  Mcc(c->lai, b);
  if (std::memcmp(a, b, 3) != 0) return false;
  if (rrm58_42Acc11To15Allowed(1)) return true;
  return guf5_4HomePlmn(rrm_LaiPlmn(c->lai)) && rrm58_42Acc11To15Allowed(2);
}

bool rrm58_26NormalOrECAllowed() {
  return rrm58_01AccessAllowed() != 0 || rrm58_10EmergencyCallAllowed(p_rrm_CampedCellPtr);
}

bool rrm58_34CellLowPriority() { return p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->cell_bar_qualify; }
bool rrm58_37CellTestMode() { return v_rrm_SimAdOpMode == 4; }
bool rrm58_38HomePlmn() { return guf5_4HomePlmn(&s_rrm_SelectedPlmn); }
bool rrm58_39Acc15Barred() { return (v_rrm_AccessControlClass[0] & RRM_ACC_15) != 0; }
// Five octets cover the PLMN and the location area code, so equal area codes in different networks
// do not match.
bool rrm58_08CampedLai(const u8* pp_A, const u8* pp_B) { return std::memcmp(pp_A, pp_B, 5) == 0; }

// ---------------------------------------------------------------- barring

u8 rrm58_20CellNotBarred() {
  const Ph_CcchInd_t* ind = CcchInd();
  // With no readable message, or a type without a RACH octet, there is no evidence of barring and
  // the cell counts as not barred.
  if (ind == nullptr) return 1;
  const u8* pl_Rach = RachOctet(ind->Data);
  if (pl_Rach == nullptr || !(pl_Rach[0] & 0x02)) return 1;
  const T_radio_freq_no vl_Arfcn = ind->Arfcn;
  // The message is tied to a cell by its ARFCN, the camped cell first. The result is 0 even when
  // neither cell matches and no flag could be set.
  for (T_cell_info* c : {p_rrm_CampedCellPtr, p_rrm_SearchedCellPtr}) {
    if (c != nullptr && c->bcch_arfcn == vl_Arfcn) {
      c->flags |= RRM_CELL_BAR_ACCESS;
      break;
    }
  }
  return 0;
}

bool rrm58_22CellSelecPlmnNotBarred() {
  const Ph_CcchInd_t* ind = CcchInd();
  if (ind == nullptr) return false;
  T_cell_info* c = rrm_FindCell(ind->Arfcn);
  // Must be set before rrm58_20CellNotBarred runs, which reaches the searched cell through this
  // pointer to mark it as barred. Every failure after that point sets it back to null.
  if (c != nullptr) p_rrm_SearchedCellPtr = c;
  const u8 t = ind->Data[2];
  const bool vl_Si = t == RRM_MT_SI1 || t == RRM_MT_SI2 || t == RRM_MT_SI3 || t == RRM_MT_SI4;
  if (c != nullptr && vl_Si && rrm58_20CellNotBarred() && C1Acceptable(c) && rrm60_31SelectedPlmn(c->lai)) return true;
  p_rrm_SearchedCellPtr = nullptr;
  return false;
}

bool rrm58_21CellSelecPlmnAvailable() {
  for (T_cell_info& c : a_rrm_CellList) {
    if (c.bcch_arfcn == RRM_ARFCN_NONE) break;
    if (rrm60_31SelectedPlmn(c.lai) && rrm64_04CrNormalPriorityCell(&c) && C1Acceptable(&c)) {
      p_rrm_SearchedCellPtr = &c;
      // The LAI is wiped after the PLMN test has used it, so it must be filled again before this
      // cell is compared by network or area.
      std::memset(c.lai, 0, sizeof c.lai);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- signal bars

bool rrm58_24FieldStrengthIndNeeded(u8) {
  const T_cell_info* c = p_rrm_CampedCellPtr;
  if (c == nullptr || c->bcch_arfcn == RRM_ARFCN_NONE) return false;
  const u8 vl_Bars = Bars(c->rx_level);
  // 255 means nothing has been reported yet and forces a report. After that just a change of bars
  // counts: from level 16, level 18 stays at 2 bars and is silent, while 20 gives 3 and is
  // reported.
  const bool vl_First = v_rrm_CampedFieldStrength == 255;
  v_rrm_CampedFieldStrength = c->rx_level;
  if (!vl_First && vl_Bars == v_rrm_PreviousRMI) return false;
  v_rrm_PreviousRMI = vl_Bars;
  return true;
}
