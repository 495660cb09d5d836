// The power-level list: one entry per carrier of every band with its search
// status and level, the next carrier to examine, the bands the handset
// works in, ARFCN validation and the PCS mark, and output powers for C1.
#include <cstring>

#include "rrm0int.h"

u8 v_rrm_FreqBandInCell;
u16 v_rrm_MaxNumberOfBaRfCh;

namespace {

// The last digits of each code are zero, so a caller can OR in a small case number, as in GD_SET |
// 3, and the report still names the routine.
enum : u32 {
  GD_NOMINAL = 0x0C331800, GD_MAX_POWER = 0x0C331900, GD_PUT = 0x0C332200, GD_GET = 0x0C332300,
  GD_SET = 0x0C332400, GD_IS_SEARCHED = 0x0C332500, GD_VALIDATE = 0x0C332600, GD_RESET = 0x0C332700,
  GD_KNOWN = 0x0C332A00, GD_NON_GSM = 0x0C332C00,
};

// Band of an entry as validation gives it.
enum : u8 { ENTRY_900 = 2, ENTRY_1800 = 4, ENTRY_1900 = 8, ENTRY_850 = 16 };

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// The rows are constant, but p_Table and p_Searched point at the shared list and counters, so
// routines change the real state through them. v_Limit is compared with *p_Searched.
struct t_Band {
  u8 v_Entry;       // band of the entry
  u8 v_Config;      // v_rrm_ConfigFreqBand bits that enable it
  u16 v_Size;
  u8* p_Table;
  u16* p_Searched;
  u16 v_Limit;      // examined carriers scanned in mode 0
};
// In the order of preference at equal levels.
const t_Band ka_Bands[] = {
    {ENTRY_900, RRM_BAND_EGSM | RRM_BAND_PGSM, sizeof a_rrm_PowerLevelList.rxlev_GSM900,
     a_rrm_PowerLevelList.rxlev_GSM900, &v_rrm_searched_cells_900, 40},
    {ENTRY_1800, RRM_BAND_DCS, sizeof a_rrm_PowerLevelList.rxlev_GSM1800, a_rrm_PowerLevelList.rxlev_GSM1800,
     &v_rrm_searched_cells_1800, 40},
    {ENTRY_1900, RRM_BAND_PCS, sizeof a_rrm_PowerLevelList.rxlev_GSM1900, a_rrm_PowerLevelList.rxlev_GSM1900,
     &v_rrm_searched_cells_1900, 40},
    {ENTRY_850, RRM_BAND_850, sizeof a_rrm_PowerLevelList.rxlev_GSM850, a_rrm_PowerLevelList.rxlev_GSM850,
     &v_rrm_searched_cells_850, 30},
};

// Validation answers 0 for a refused carrier and no row carries 0, so a refusal ends as a null
// pointer here.
const t_Band* BandOf(u8 vp_Entry) {
  for (const t_Band& b : ka_Bands)
    if (b.v_Entry == vp_Entry) return &b;
  return nullptr;
}

// The entry of a carrier, with its band; null (and vp_Gd reported) when
// refused.
u8* Entry(T_radio_freq_no vp_Arfcn, u32 vp_Gd, const t_Band** pp_Band = nullptr) {
  // Validation overwrites its argument with a table index, so it works on a copy and vp_Arfcn
  // keeps its RR coding.
  T_radio_freq_no vl_Index = vp_Arfcn;
  const t_Band* pl_Band = BandOf(rrm51_38ValidateArfcn(&vl_Index));
  if (pl_Band == nullptr || vl_Index >= pl_Band->v_Size) {
    Gd(vp_Gd);
    return nullptr;
  }
  if (pp_Band != nullptr) *pp_Band = pl_Band;
  return pl_Band->p_Table + vl_Index;
}

u8 Status(u8 vp_Entry) { return vp_Entry & RRM_PWR_STATUS_MASK; }
u8 Level(u8 vp_Entry) { return vp_Entry & RRM_PWR_LEVEL_MASK; }
// One octet holds both status and level. Masking the level keeps an oversized value from spilling
// into the status bits.
u8 Make(u8 vp_Status, u8 vp_Level) { return static_cast<u8>(vp_Status | (vp_Level & RRM_PWR_LEVEL_MASK)); }

// RR coding of entry i of a band.
T_radio_freq_no ArfcnOfEntry(const t_Band& rp_Band, u16 i) {
  // Reverses rrm51_38ValidateArfcn. In the 900 table, index 124 is ARFCN 124, index 125 is 975 and
  // index 173 is 1023. Change both routines together, or a carrier chosen from the list will not
  // find its own entry again.
  switch (rp_Band.v_Entry) {
    case ENTRY_900: return static_cast<T_radio_freq_no>(i <= 124 ? i : i + 850);
    case ENTRY_1800: return static_cast<T_radio_freq_no>(i + 512);
    case ENTRY_1900: return static_cast<T_radio_freq_no>((i + 512) | RRM_ARFCN_PCS);
    default: return static_cast<T_radio_freq_no>(i + 128);
  }
}

bool InIdleBa(T_radio_freq_no vp_Arfcn) {
  for (u8 i = 0; i < RRM_BA_SIZE && s_rrm_IdleBaCells.rf_nei_cell_channels[i] != RRM_ARFCN_NONE; ++i)
    if (s_rrm_IdleBaCells.rf_nei_cell_channels[i] == vp_Arfcn) return true;
  return false;
}

// Applies f to every entry of the configured bands.
template <typename F>
void ForEachEntry(F f) {
  // The callback receives a reference and may rewrite the entry in place. Tables of bands that are
  // not configured keep their old contents.
  for (const t_Band& b : ka_Bands) {
    if (!(v_rrm_ConfigFreqBand & b.v_Config)) continue;
    for (u16 i = 0; i < b.v_Size; ++i) f(b.p_Table[i]);
  }
}

}  // namespace

// ---------------------------------------------------------------- bands

void rrm60_55UpdateSupportedBands() {
  const u8 vl_Cap = guf5_7ReadBandCapability();
  u8 vl_Bands = 0, n = 0;
  // E-GSM takes precedence and the two 900 variants count as one band. With E-GSM and DCS, n is 2
  // and RRM_BAND_MULTI is added; with a single band it stays clear, which other routines use to
  // tell the two kinds of handset apart.
  if (vl_Cap & GUF_CAP_EGSM) {
    vl_Bands |= RRM_BAND_EGSM;
    ++n;
  } else if (vl_Cap & GUF_CAP_PGSM) {
    vl_Bands |= RRM_BAND_PGSM;
    ++n;
  }
  for (auto [cap, band] : {std::pair<u8, u8>{GUF_CAP_DCS, RRM_BAND_DCS}, {GUF_CAP_PCS, RRM_BAND_PCS},
                           {GUF_CAP_850, RRM_BAND_850}}) {
    if (vl_Cap & cap) {
      vl_Bands |= band;
      ++n;
    }
  }
  if (n > 1) vl_Bands |= RRM_BAND_MULTI;
  v_rrm_ConfigFreqBand = vl_Bands;
}

void rrm60_56InitPlmnBandIndList() {}

void rrm60_52InitSupportedFreqBand() {
  v_rrm_ConfigFreqBand = 0;
  // The bands must be known before the carriers are counted below.
  rrm60_55UpdateSupportedBands();
  v_rrm_MaxNumberSearchedArfcn = 120;
  v_rrm_MaxNumberOfNeighbors = RRM_MAX_NEIGHBORS;
  const u8 b = v_rrm_ConfigFreqBand;
  u16 n = 0;
  // Counts follow the ARFCN ranges: DCS 512 to 885 gives 374, PCS 512 to 810 gives 299, and E-GSM
  // 0 to 124 plus 975 to 1023 gives 174. E-GSM with DCS therefore yields 548.
  if (b & RRM_BAND_MULTI) {
    if (b & RRM_BAND_DCS) n += 374;
    if (b & RRM_BAND_PCS) n += 299;
    if (b & RRM_BAND_850) n += 124;
    if (b & RRM_BAND_EGSM) n += 174;
    if (b & RRM_BAND_PGSM) n += 124;
  } else {
    n = (b & RRM_BAND_DCS) ? 374 : (b & RRM_BAND_PCS) ? 299 : (b & RRM_BAND_EGSM) ? 174 : 124;
  }
  v_rrm_MaxNumberOfBaRfCh = n;
  rrm60_56InitPlmnBandIndList();
}

bool rrm60_53IsSysInfoBisSupported() {
  return (v_rrm_ConfigFreqBand & (RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS | RRM_BAND_PCS | RRM_BAND_850)) != 0;
}
bool rrm60_54IsSysInfoTerSupported() { return (v_rrm_ConfigFreqBand & RRM_BAND_MULTI) != 0; }

// ---------------------------------------------------------------- ARFCNs

u8 rrm51_38ValidateArfcn(T_radio_freq_no* pp_Arfcn) {
  // On success the caller's ARFCN is replaced by its index in the band's table; on refusal it is
  // left as it was and 0 is returned. For example, 600 with the PCS mark becomes index 88. Never
  // pass the same variable twice, since the index would be read as an ARFCN.
  const T_radio_freq_no a = *pp_Arfcn;
  const u8 b = v_rrm_ConfigFreqBand;
  if (a == RRM_ARFCN_NONE) {
    Gd(GD_VALIDATE | 3);
    return 0;
  }
  if (a & RRM_ARFCN_PCS) {
    const u16 vl_Ch = a & 0x7FFF;
    if (vl_Ch < 512 || vl_Ch - 512 >= 299) {
      Gd(GD_VALIDATE | 1);
      return 0;
    }
    // A well-formed carrier of a band that is not configured is refused without a report here;
    // only impossible numbers are reported. Entry still reports the refusal under its caller's
    // code.
    if (!(b & RRM_BAND_PCS)) return 0;
    *pp_Arfcn = static_cast<T_radio_freq_no>(vl_Ch - 512);
    return ENTRY_1900;
  }
  if (a <= 124 || (a >= 975 && a <= 1023)) {
    if (!(b & (RRM_BAND_EGSM | RRM_BAND_PGSM))) return 0;
    const u16 i = a <= 124 ? a : static_cast<u16>(a - 850);
    if (i >= 174) {
      Gd(GD_VALIDATE | 0);
      return 0;
    }
    *pp_Arfcn = i;
    return ENTRY_900;
  }
  if (a >= 512 && a <= 885) {
    if (!(b & RRM_BAND_DCS)) return 0;
    *pp_Arfcn = static_cast<T_radio_freq_no>(a - 512);
    return ENTRY_1800;
  }
  if (a >= 128 && a <= 251) {
    if (!(b & RRM_BAND_850)) return 0;
    *pp_Arfcn = static_cast<T_radio_freq_no>(a - 128);
    return ENTRY_850;
  }
  Gd(GD_VALIDATE | 2);
  return 0;
}

void rrm51_33SetPCS1900Bit(T_radio_freq_no* pp_Arfcn) {
  // Numbers 512 to 810 exist in both DCS and PCS, so the number alone cannot tell them apart. The
  // band in use decides, and the band indicator counts only when that band is neither of the two.
  // An ARFCN already marked lies above 810 and passes unchanged.
  if (!(v_rrm_ConfigFreqBand & RRM_BAND_PCS) || *pp_Arfcn < 512 || *pp_Arfcn > 810) return;
  if (v_rrm_FreqBandInUse == GUF_BAND_PCS || (v_rrm_FreqBandInUse != GUF_BAND_DCS && v_rrm_BandIndicator)) {
    *pp_Arfcn = static_cast<T_radio_freq_no>(*pp_Arfcn | RRM_ARFCN_PCS);
  }
}

bool rrm51_40IsMobileInUSA() {
  if (p_rrm_CampedCellPtr == nullptr || p_rrm_CampedCellPtr->bcch_arfcn == RRM_ARFCN_NONE) return false;
  const u8* l = p_rrm_CampedCellPtr->lai;
  // The country code is stored as swapped BCD digits: l[0] = 0x13 with a low nibble of 0 in l[1]
  // gives 3, 1, 0, that is 310.
  const u16 vl_Mcc = static_cast<u16>((l[0] & 0x0F) * 100 + (l[0] >> 4) * 10 + (l[1] & 0x0F));
  return vl_Mcc >= 310 && vl_Mcc <= 316;
}

// ---------------------------------------------------------------- entries

void rrm51_34PutRxlevInLevelList(T_radio_freq_no vp_Arfcn, u8 vp_Level, u8 vp_Source) {
  u8* e = Entry(vp_Arfcn, GD_PUT);
  if (e == nullptr) return;
  const bool vl_Campaign = vp_Source == RRM_LEVEL_FROM_CAMPAIGN;
  const bool vl_Weak = vp_Level == 255 || vp_Level < 2;
  // A delayed entry keeps a retry count in its level bits, so a measured level must not be written
  // over it. In other entries a weak level sets the status to examined, which keeps the carrier
  // out of the search. Only a campaign can turn an entry into a new candidate, and only if it is
  // not a known PLMN cell and has no row in the cell list.
  if (Status(*e) != RRM_PWR_DELAYED) {
    if (vl_Weak) {
      *e = Make(RRM_PWR_EXAMINED, vp_Level);
    } else if (vl_Campaign && Status(*e) != RRM_PWR_KNOWN && rrm_FindCell(vp_Arfcn) == nullptr) {
      *e = Make(RRM_PWR_NEW, vp_Level);
    } else {
      *e = Make(Status(*e), vp_Level);
    }
    return;
  }
  if (!vl_Campaign) return;
  // For a delayed entry these bits are the remaining count. Not camped, a count of 1 drops to 0
  // and the entry becomes examined; while camped the count stays, and
  // rrm51_43UpdateNonGsmCellReattemptDelay lowers it instead.
  u8 vl_Count = Level(*e);
  if (v_rrm_CampedStatus == RRM_NOT_CAMPED && vl_Count > 0) --vl_Count;
  *e = (vl_Count == 0 || vl_Weak) ? Make(RRM_PWR_EXAMINED, 0) : Make(RRM_PWR_DELAYED, vl_Count);
}

u8 rrm51_35GetRxLevFromLevelList(T_radio_freq_no vp_Arfcn) {
  const u8* e = Entry(vp_Arfcn, GD_GET);
  if (e == nullptr) return 0;
  if (Status(*e) == RRM_PWR_DELAYED) Gd(GD_GET | 1);
  return Level(*e);
}

void rrm51_36SetPowerLevListSearchStatus(T_radio_freq_no vp_Arfcn, u8 vp_Status) {
  u8* e = Entry(vp_Arfcn, GD_SET);
  if (e == nullptr) return;
  const u8 vl_Old = Status(*e);
  switch (vp_Status) {
    case RRM_SEARCH_EXAMINED:
      // An unexpected old status is only reported; the change is still made. The same holds for
      // the other two statuses.
      if (vl_Old == RRM_PWR_DELAYED || vl_Old == RRM_PWR_KNOWN) Gd(GD_SET | 1);
      *e = Make(RRM_PWR_EXAMINED, Level(*e));
      break;
    case RRM_SEARCH_KNOWN:
      if (vl_Old == RRM_PWR_DELAYED && v_rrm_CampedStatus == RRM_CAMPED_ANY && !InIdleBa(vp_Arfcn)) Gd(GD_SET | 2);
      *e = Make(RRM_PWR_KNOWN, Level(*e));
      break;
    case RRM_SEARCH_DELAYED: {
      if (vl_Old == RRM_PWR_NEW || vl_Old == RRM_PWR_DELAYED) Gd(GD_SET | 3);
      // The level is read before the count replaces it. Stronger carriers wait longer: while
      // camped without the rrm54_19NoPlmnReq condition, level 16 gives 4, 13 gives 3, 9 gives 2
      // and 8 gives 1.
      const u8 l = Level(*e);
      u8 vl_Count;
      if (v_rrm_CampedStatus == RRM_NOT_CAMPED) {
        vl_Count = 1;
      } else if (rrm54_19NoPlmnReq()) {
        vl_Count = 4;
      } else {
        vl_Count = l > 15 ? 4 : l > 12 ? 3 : l > 8 ? 2 : 1;
      }
      *e = Make(RRM_PWR_DELAYED, vl_Count);
      if (vp_Arfcn == v_rrm_LastIdleCampedArfcn) v_rrm_LastIdleCampedArfcn = RRM_ARFCN_NONE;
      break;
    }
    default: Gd(GD_SET | 4); break;
  }
}

bool rrm51_37IsAlreadySearched(T_radio_freq_no vp_Arfcn) {
  const u8* e = Entry(vp_Arfcn, GD_IS_SEARCHED);
  return e != nullptr && Status(*e) != RRM_PWR_NEW;
}

void rrm51_39ResetAlreadySearched(T_radio_freq_no vp_Arfcn) {
  const t_Band* pl_Band = nullptr;
  u8* e = Entry(vp_Arfcn, GD_RESET, &pl_Band);
  if (e == nullptr) return;
  *e = Make(RRM_PWR_NEW, Level(*e));
  // Giving the carrier back lowers the band's total, which can bring it under v_Limit again. The
  // test keeps the unsigned counter from wrapping below zero.
  if (*pl_Band->p_Searched > 0) --*pl_Band->p_Searched;
}

bool rrm51_42IsKnownPlmnCell(T_radio_freq_no vp_Arfcn) {
  const u8* e = Entry(vp_Arfcn, GD_KNOWN);
  return e != nullptr && Status(*e) == RRM_PWR_KNOWN;
}

bool rrm51_44IsNonGsmCell(T_radio_freq_no vp_Arfcn) {
  const u8* e = Entry(vp_Arfcn, GD_NON_GSM);
  return e != nullptr && Status(*e) == RRM_PWR_DELAYED;
}

void rrm51_41ResetAllPowerLevListSearchStatus(u8 vp_Mask) {
  if (rrm54_19NoPlmnReq()) return;
  ForEachEntry([vp_Mask](u8& e) {
    // The level bits of a delayed entry are a count, not a level, so they are cleared when it
    // becomes examined. A known entry holds a real level and keeps it.
    if ((vp_Mask & 0x04) && Status(e) == RRM_PWR_DELAYED) e = Make(RRM_PWR_EXAMINED, 0);
    if ((vp_Mask & 0x02) && Status(e) == RRM_PWR_KNOWN) e = Make(RRM_PWR_EXAMINED, Level(e));
  });
}

void rrm51_43UpdateNonGsmCellReattemptDelay() {
  ForEachEntry([](u8& e) {
    if (Status(e) != RRM_PWR_DELAYED) return;
    // A count of 4 passes through 3, 2 and 1 and becomes examined on the fourth call. A count
    // already at 0 ends at once instead of wrapping.
    const u8 vl_Count = Level(e) > 0 ? static_cast<u8>(Level(e) - 1) : 0;
    e = vl_Count == 0 ? Make(RRM_PWR_EXAMINED, 0) : Make(RRM_PWR_DELAYED, vl_Count);
  });
}

T_radio_freq_no rrm51_32GetNextHighestCell(u8 vp_Mode, u8 vp_MinLevel, u8* pp_Level, bool vp_Peek) {
  *pp_Level = 255;
  const u32 vl_Total = static_cast<u32>(v_rrm_searched_cells_850) + v_rrm_searched_cells_900 +
                       v_rrm_searched_cells_1800 + v_rrm_searched_cells_1900;
  // Mode 1 has one limit over all bands together; the other modes apply each band's own v_Limit in
  // the loop below.
  if (vp_Mode == 1 && vl_Total >= 81) return RRM_ARFCN_NONE;
  if (rrm_Flag(RRM_HPLMN_SEARCH) || rrm_Flag(RRM_ALL_PLMNS_SEARCH)) vp_MinLevel = 4;
  const t_Band* pl_Best = nullptr;
  u16 vl_BestIndex = 0;
  u8 vl_BestLevel = 0;
  for (const t_Band& b : ka_Bands) {
    if (!(v_rrm_ConfigFreqBand & b.v_Config)) continue;
    if (vp_Mode != 1 && *b.p_Searched >= b.v_Limit) continue;
    for (u16 i = 0; i < b.v_Size; ++i) {
      const u8 e = b.p_Table[i];
      if (Status(e) != RRM_PWR_NEW || Level(e) < vp_MinLevel) continue;
      // The comparison is strict, so the first entry found wins a tie: the earlier band in
      // ka_Bands, then the lower index. The null test lets a carrier of level 0 be chosen when
      // vp_MinLevel allows it.
      if (pl_Best == nullptr || Level(e) > vl_BestLevel) {
        pl_Best = &b;
        vl_BestIndex = i;
        vl_BestLevel = Level(e);
      }
    }
  }
  if (pl_Best == nullptr) return RRM_ARFCN_NONE;
  *pp_Level = vl_BestLevel;
  // Taking a carrier marks it examined and counts it, so the next call moves on to another. A peek
  // changes nothing, and repeating it gives the same answer.
  if (!vp_Peek) {
    pl_Best->p_Table[vl_BestIndex] = Make(RRM_PWR_EXAMINED, vl_BestLevel);
    ++*pl_Best->p_Searched;
  }
  return ArfcnOfEntry(*pl_Best, vl_BestIndex);
}

// ---------------------------------------------------------------- output power

u8 rrm51_24PowerLevelToNominalPower(u8 vp_Level) {
  // In the 900 and 850 bands level 5 gives 43 - 10 = 33 dBm, and levels from 19 up stay at 5. In
  // PCS, level 15 gives 0 and levels 30 and 31 return to high powers; 16 to 29 are reported. The
  // remaining case does the same from level 29.
  switch (v_rrm_FreqBandInCell) {
    case GUF_BAND_PGSM: case GUF_BAND_EGSM: case GUF_BAND_850:
      return vp_Level <= 2 ? 39 : vp_Level <= 18 ? static_cast<u8>(43 - 2 * vp_Level) : 5;
    case GUF_BAND_PCS:
      if (vp_Level <= 15) return static_cast<u8>(30 - 2 * vp_Level);
      if (vp_Level == 30) return 33;
      if (vp_Level == 31) return 32;
      Gd(GD_NOMINAL);
      return 0;
    default:
      if (vp_Level <= 14) return static_cast<u8>(30 - 2 * vp_Level);
      if (vp_Level <= 28) return 0;
      return vp_Level == 29 ? 36 : vp_Level == 30 ? 34 : 32;
  }
}

u8 rrm51_25MaxOutputRFPower() {
  // A multiband handset needs the band of the cell to choose a table. With one band the
  // configuration settles it, and v_rrm_FreqBandInCell is not consulted.
  if (v_rrm_ConfigFreqBand & RRM_BAND_MULTI) {
    switch (v_rrm_FreqBandInCell) {
      case GUF_BAND_PGSM: case GUF_BAND_EGSM: case GUF_BAND_850: return a_rrm_NomMaxOutputPower_900_850_400[3];
      case GUF_BAND_DCS: return a_rrm_NomMaxOutputPower_1800[0];
      case GUF_BAND_PCS: return a_rrm_NomMaxOutputPower_1900[0];
      default: Gd(GD_MAX_POWER); return 33;
    }
  }
  const u8 b = v_rrm_ConfigFreqBand;
  if (b & (RRM_BAND_EGSM | RRM_BAND_PGSM | RRM_BAND_850)) return a_rrm_NomMaxOutputPower_900_850_400[3];
  if (b & RRM_BAND_DCS) return a_rrm_NomMaxOutputPower_1800[0];
  if (b & RRM_BAND_PCS) return a_rrm_NomMaxOutputPower_1900[0];
  Gd(GD_MAX_POWER | 1);
  return 33;
}
