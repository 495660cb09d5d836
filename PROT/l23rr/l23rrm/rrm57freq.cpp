// Frequency lists: the decoder of every frequency-list format (bit map 0,
// range 1024/512/256/128, variable bit map), sorting, the PCS mark, the
// band filter, the idle and dedicated BA lists built from the stored
// system information, the band of an ARFCN and the band indicator per PLMN.
#include <cstring>
#include <utility>

#include "rrm0int.h"

// Decodes frequency lists and keeps the neighbour (BA) lists up to date. rrm57_22DecodeFreqList
// picks the format, decodes, sorts and adds the PCS mark; rrm57_28DecodeAndAddFreqList uses it to
// append to an existing list. DecodeBaList applies that to the stored main, bis and ter messages
// and then drops ARFCNs of unsupported bands. rrm57_33ProcessBaListInfo and rrm57_10StoreSysinfo2
// decide when those parts belong together, tracking each part's state in v_Header. A list ends at
// RRM_ARFCN_NONE or at its full size, and the helpers rely on that.
u8 v_rrm_BaLength;
T_rrm_PlmnBandIndList s_rrm_PlmnBandIndList;

namespace {

enum : u32 { GD_F0_NO_ROOM = 0x0C391A00, GD_BA_TYPE = 0x0C392101, GD_BA_TYPE_SAME = 0x0C392102, GD_BIS_BA_IND = 0x0C39210A };

enum : u8 { RANGE_1024 = 0, RANGE_512 = 1, RANGE_256 = 2, RANGE_128 = 3 };
struct t_Range {
  u16 v_Value;  // range value
  u8 v_Width;   // width of W(1)
  u8 v_Start;   // bit position of W(1)
};
// Indexed by the RANGE_ values, so both must keep the same order. ORIG-ARFCN occupies bits 7 to
// 16, which puts W(1) at bit 17; range 1024 has no origin and starts at bit 6.
const t_Range ka_Ranges[] = {{1023, 10, 6}, {511, 9, 17}, {255, 8, 17}, {127, 7, 17}};

// Reads bits most significant first from a byte string of vp_Size octets.
struct t_Bits {
  const u8* p_Data;
  u32 v_Size;  // bits
  u32 v_Pos;
  // Get does no bounds check of its own, so Has must be asked first for the same width.
  bool Has(u8 n) const { return v_Pos + n <= v_Size; }
  u16 Get(u8 n) {
    u16 v = 0;
    for (u8 i = 0; i < n; ++i, ++v_Pos) v = static_cast<u16>(v << 1 | (p_Data[v_Pos >> 3] >> (7 - (v_Pos & 7)) & 1));
    return v;
  }
};

u16 GreatestPowerOf2(u16 n) {
  // Starts at 1, so the result is at least 1 and can be divided by: 6 gives 4, and 4 gives 4.
  u16 p = 1;
  while (p * 2 <= n) p = static_cast<u16>(p * 2);
  return p;
}

// ORIG-ARFCN of the range 512/256/128 and variable bit map formats.
u16 OrigArfcn(const u8* pp_Source) {
  // Ten bits spread over three octets, which the caller must have. Octets 0x89 0x10 0x80 give 512
  // + 32 + 1 = 545.
  return static_cast<u16>((pp_Source[0] & 1) << 9 | pp_Source[1] << 1 | pp_Source[2] >> 7);
}

// Reads the W values into pp_W (ended by a 0); returns their number.
u8 rrm57_25DecodeFormatInWList(const u8* pp_Source, u8 vp_SourceSize, const t_Range& rp_Range, u16* pp_W) {
  t_Bits sl_Bits{pp_Source, 8u * vp_SourceSize, rp_Range.v_Start};
  u8 vl_Width = rp_Range.v_Width;
  u8 k = 0;
  while (k < RRM_W_MAX) {
    const u16 vl_K = static_cast<u16>(k + 1);
    // The width shrinks by one at each power of two. For range 1024, W(1) has 10 bits, W(2) and
    // W(3) have 9, and W(4) to W(7) have 8.
    if (vl_K > 1 && (vl_K & (vl_K - 1)) == 0) --vl_Width;
    if (vl_Width == 0 || !sl_Bits.Has(vl_Width)) break;
    const u16 w = sl_Bits.Get(vl_Width);
    // A zero W ends the list, so the values kept are at least 1 and rrm57_24BuildArfcnList can
    // subtract 1 from them.
    if (w == 0) break;
    pp_W[k++] = w;
  }
  pp_W[k] = 0;
  return k;
}

// The frequencies F(K) of the W values; returns their number.
u8 rrm57_24BuildArfcnList(const u16* pp_W, u8 vp_Count, u16 vp_Range, T_radio_freq_no* pp_List, u8 vp_Max) {
  u8 n = 0;
  for (u16 k = 1; k <= vp_Count && n < vp_Max; ++k) {
    u16 vl_Index = k;
    // Starts with the range of the value's own level in the tree; each step to the parent turns it
    // into 2 * range + 1, for example 511 into 1023.
    u16 vl_Range = static_cast<u16>(vp_Range / GreatestPowerOf2(vl_Index));
    u32 vl_N = pp_W[vl_Index - 1] - 1u;
    while (vl_Index > 1) {
      vl_Range = static_cast<u16>(2 * vl_Range + 1);
      const u16 j = GreatestPowerOf2(vl_Index);
      // Tells which half of its level the index lies in, and so which parent and offset apply. In
      // range 1024 with W(1) = 100 and W(2) = 50, index 2 gives (49 + 100 + 511) % 1023 = 660, so
      // F(2) = 661. With W(3) = 50, index 3 takes the other branch: 49 + 100 = 149, so F(3) = 150.
      if (2 * vl_Index < 3 * j) {
        vl_Index = static_cast<u16>(vl_Index - j / 2);
        vl_N = (vl_N + pp_W[vl_Index - 1] + (vl_Range - 1) / 2) % vl_Range;
      } else {
        vl_Index = static_cast<u16>(vl_Index - j);
        vl_N = (vl_N + pp_W[vl_Index - 1]) % vl_Range;
      }
    }
    pp_List[n++] = static_cast<T_radio_freq_no>(vl_N + 1);
  }
  return n;
}

// Turns F values into ARFCNs; returns the number of entries.
u8 rrm57_26CorrectArfcnList(T_radio_freq_no* pp_List, u8 n, u8 vp_Max, u8 vp_Format, const u8* pp_Source) {
  if (vp_Format == RANGE_1024) {
    // Range 1024 yields values from 1 up, so ARFCN 0 has a bit of its own. It is added only when
    // E-GSM is configured.
    if ((pp_Source[0] & 0x04) && (v_rrm_ConfigFreqBand & RRM_BAND_EGSM)) {
      if (n < vp_Max) {
        pp_List[n++] = 0;
      } else {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_F0_NO_ROOM);
      }
    }
    return n;
  }
  const u16 vl_Orig = OrigArfcn(pp_Source);
  // The values are offsets from the origin, wrapping at 1024: origin 1000 and value 30 give ARFCN
  // 6. The origin itself also belongs to the list and is added below if there is room.
  for (u8 i = 0; i < n; ++i) pp_List[i] = static_cast<T_radio_freq_no>((pp_List[i] + vl_Orig) % 1024);
  if (n < vp_Max) pp_List[n++] = vl_Orig;
  return n;
}

u8 DecodeRange(const u8* pp_Source, u8 vp_SourceSize, T_radio_freq_no* pp_List, u8 vp_Max, u8 vp_Format) {
  const t_Range& r = ka_Ranges[vp_Format];
  // Also guarantees the three octets OrigArfcn reads, since two octets are 16 bits and fall short
  // of 17.
  if (vp_SourceSize * 8u < r.v_Start) return 0;
  u16 a_W[RRM_W_MAX + 1];  // the 448-byte work area and its end
  const u8 vl_Count = rrm57_25DecodeFormatInWList(pp_Source, vp_SourceSize, r, a_W);
  const u8 n = rrm57_24BuildArfcnList(a_W, vl_Count, r.v_Value, pp_List, vp_Max);
  return rrm57_26CorrectArfcnList(pp_List, n, vp_Max, vp_Format, pp_Source);
}

u8 rrm57_27DecodeVariableBitMap(const u8* pp_Source, u8 vp_SourceSize, T_radio_freq_no* pp_List, u8 vp_Max) {
  if (vp_SourceSize < 3 || vp_Max == 0) return 0;
  const u16 vl_Orig = OrigArfcn(pp_Source);
  u8 n = 0;
  pp_List[n++] = vl_Orig;
  t_Bits sl_Bits{pp_Source, 8u * vp_SourceSize, 17};
  for (u16 i = 1; sl_Bits.Has(1) && n < vp_Max; ++i) {
    // The i-th bit after the origin stands for origin + i, so origin 1020 with the fifth bit set
    // gives ARFCN 1.
    if (sl_Bits.Get(1)) pp_List[n++] = static_cast<T_radio_freq_no>((vl_Orig + i) % 1024);
  }
  return n;
}

u8 Count(const T_radio_freq_no* pp_List, u8 vp_Max) {
  u8 n = 0;
  while (n < vp_Max && pp_List[n] != RRM_ARFCN_NONE) ++n;
  return n;
}

void Fill(T_radio_freq_no* pp_List, u8 vp_Max) {
  for (u8 i = 0; i < vp_Max; ++i) pp_List[i] = RRM_ARFCN_NONE;
}

// Keeps the first of each run of equal neighbours.
void RemoveAdjacentDuplicates(T_radio_freq_no* pp_List, u8 vp_Max) {
  const u8 n = Count(pp_List, vp_Max);
  if (n == 0) return;
  u8 w = 1;
  for (u8 r = 1; r < n; ++r) {
    // Compares with the last entry kept, so a run of any length shrinks to one: 5, 5, 7 becomes 5,
    // 7. Equal values that are not neighbours both stay, hence the sort beforehand.
    if (pp_List[r] != pp_List[w - 1]) pp_List[w++] = pp_List[r];
  }
  for (u8 i = w; i < n; ++i) pp_List[i] = RRM_ARFCN_NONE;
}

// ---------------------------------------------------------------- BA header

u8 StateBis(const T_neighbor_cell_data& b) { return (b.v_Header & RRM_BA_STATE_SIBIS) >> 3; }
u8 StateTer(const T_neighbor_cell_data& b) { return (b.v_Header & RRM_BA_STATE_SITER) >> 1; }
void SetStateBis(T_neighbor_cell_data& b, u8 v) {
  b.v_Header = static_cast<u8>((b.v_Header & ~RRM_BA_STATE_SIBIS) | (v & 3) << 3);
}
void SetStateTer(T_neighbor_cell_data& b, u8 v) {
  b.v_Header = static_cast<u8>((b.v_Header & ~RRM_BA_STATE_SITER) | (v & 3) << 1);
}
void Set(T_neighbor_cell_data& b, u8 vp_Bits, bool vp_On) {
  b.v_Header = static_cast<u8>(vp_On ? b.v_Header | vp_Bits : b.v_Header & ~vp_Bits);
}
bool Has(const T_neighbor_cell_data& b, u8 vp_Bits) { return (b.v_Header & vp_Bits) != 0; }

// Octet 3 of a slot: the first octet of its neighbour description.
u8 BaIndOf(const u8* pp_Slot) { return pp_Slot[3] & 0x10; }
u8 ExtIndOf(const u8* pp_Slot) { return pp_Slot[3] & 0x20; }
const u8* Slot(u8 i) { return a_rrm_CampedSysinfo[i]; }

// The stored main and bis (or ter) messages form a pair of one family.
bool Pair(u8 vp_MainType, u8 vp_OtherSlot, u8 vp_OtherType) {
  // The SI2 and SI5 families share the same slots, so the type octets are what shows that two
  // stored messages belong to one family.
  return Slot(RRM_SLOT_SI2)[2] == vp_MainType && Slot(vp_OtherSlot)[2] == vp_OtherType;
}

// The band and the band indicator of the camped cell.
void CampedBand(u8* pp_Band, u8* pp_Indicator) {
  *pp_Indicator = (v_rrm_ConfigFreqBand & RRM_BAND_PCS) ? 1 : 0;
  *pp_Band = 0;
  // Band 0 makes rrm57_51Handle1900Freqs leave the list unmarked.
  if (p_rrm_CampedCellPtr == nullptr || p_rrm_CampedCellPtr->bcch_arfcn == RRM_ARFCN_NONE) return;
  rrm64_10SearchPlmnInPlmnBandIndList(rrm_LaiPlmn(p_rrm_CampedCellPtr->lai), pp_Indicator);
  *pp_Band = rrm64_06ArfcnInWhichBand(p_rrm_CampedCellPtr->bcch_arfcn);
}

// Decodes the stored main, bis and ter descriptions into a BA list.
void DecodeBaList(T_neighbor_cell_data& rp_Ba, bool vp_Bis, bool vp_Ter) {
  Fill(rp_Ba.rf_nei_cell_channels, RRM_BA_SIZE);
  // The description is the 16 octets after the three header octets. The order main, bis, ter
  // matters, because ter entries may have to stay behind the others.
  rrm57_28DecodeAndAddFreqList(Slot(RRM_SLOT_SI2) + 3, 16, rp_Ba.rf_nei_cell_channels, RRM_BA_SIZE, 0);
  if (vp_Bis) rrm57_28DecodeAndAddFreqList(Slot(RRM_SLOT_SI2BIS) + 3, 16, rp_Ba.rf_nei_cell_channels, RRM_BA_SIZE, 0);
  if (vp_Ter) rrm57_28DecodeAndAddFreqList(Slot(RRM_SLOT_SI2TER) + 3, 16, rp_Ba.rf_nei_cell_channels, RRM_BA_SIZE, 1);
  v_rrm_BaLength = rrm57_53RemoveUnsupportedARFCNs(rp_Ba.rf_nei_cell_channels, RRM_BA_SIZE);
}

// Asks for the BCCH again after a change of the SI2 family's layout.
void ReadBcchAgain() {
  if (v_rrm_StateIdlReqSi13) {
    rrm40_85GetSI2ter2bisIfPresent(4);
    rrm80_20NMOChangeIndNeeded(2);
  } else {
    rrm52_31CreSysDecodeReq();
  }
}

bool CampedOutsideWae() {
  return (v_rrm_CampedStatus == RRM_CAMPED_NORMAL || v_rrm_CampedStatus == RRM_CAMPED_ANY) &&
         rrm_ActiveState() != s_rrm_Wae;
}

}  // namespace

// ---------------------------------------------------------------- decoding

u8 rrm57_02CnvFreqBitPattToFreqList(const u8* pp_Source, T_radio_freq_no* pp_List, u8 vp_Max) {
  return rrm60_06CreateRfList(pp_Source, pp_List, vp_Max);
}

void rrm57_34SortListByIncreasingArfcnOrder(T_radio_freq_no* pp_List, u8 vp_Max, u8 vp_Start) {
  const bool vl_Masked = (v_rrm_ConfigFreqBand & (RRM_BAND_MULTI | RRM_BAND_EGSM)) != 0;
  auto key = [vl_Masked](T_radio_freq_no a) -> u32 {
    // In these configurations the PCS mark is ignored and ARFCN 0 sorts last: 0, 975, 5 becomes 5,
    // 975, 0.
    if (!vl_Masked) return a;
    const u32 k = a & 0x7FFF;
    return k == 0 ? 0x10000 : k;
  };
  u8 vl_End = vp_Start;
  while (vl_End < vp_Max && pp_List[vl_End] != RRM_ARFCN_NONE) ++vl_End;
  // Each pass moves the largest remaining key to the end, and a pass without a swap ends the sort.
  // Entries before vp_Start are not touched.
  for (u8 vl_Last = vl_End; vl_Last > vp_Start + 1; --vl_Last) {
    bool vl_Swapped = false;
    for (u8 j = vp_Start; j + 1 < vl_Last; ++j) {
      if (key(pp_List[j]) > key(pp_List[j + 1])) {
        std::swap(pp_List[j], pp_List[j + 1]);
        vl_Swapped = true;
      }
    }
    if (!vl_Swapped) break;
  }
}

void rrm57_51Handle1900Freqs(T_radio_freq_no* pp_List, u8 vp_Max, u8 vp_FreqBand, u8 vp_BandIndicator) {
  if (vp_FreqBand == 0) return;
  // A DCS cell's list is left alone whatever the indicator says; a PCS cell's list is marked
  // without asking it. The other bands need an indicator of 1.
  if (!(vp_FreqBand == GUF_BAND_PCS || (vp_FreqBand != GUF_BAND_DCS && vp_BandIndicator == 1))) return;
  for (u8 i = 0; i < vp_Max && pp_List[i] != RRM_ARFCN_NONE; ++i) {
    if (pp_List[i] >= 512 && pp_List[i] <= 810) pp_List[i] = static_cast<T_radio_freq_no>(pp_List[i] | RRM_ARFCN_PCS);
  }
}

void rrm57_22DecodeFreqList(const u8* pp_Source, u8 vp_SourceSize, T_radio_freq_no* pp_List, u8 vp_Max, u8 vp_IeType,
                            u8 vp_FreqBand, u8 vp_BandIndicator) {
  if (vp_SourceSize == 0 || vp_Max == 0) return;
  // Type 1, used for the ter message, ignores bit 0x40. For other types that bit makes the format
  // unknown.
  const u8 m = static_cast<u8>(pp_Source[0] & (vp_IeType == 1 ? 0x8E : 0xCE));
  u8 n = 0;
  switch (m) {
    case 0x88: n = DecodeRange(pp_Source, vp_SourceSize, pp_List, vp_Max, RANGE_512); break;
    case 0x8A: n = DecodeRange(pp_Source, vp_SourceSize, pp_List, vp_Max, RANGE_256); break;
    case 0x8C: n = DecodeRange(pp_Source, vp_SourceSize, pp_List, vp_Max, RANGE_128); break;
    case 0x8E: n = rrm57_27DecodeVariableBitMap(pp_Source, vp_SourceSize, pp_List, vp_Max); break;
    default:
      // Range 1024 cannot be a case label, because bits 0x04 and 0x02 of its first octet are
      // already data: the flag for ARFCN 0 and the first bit of W(1).
      if ((m & 0xC0) == 0x80) {
        n = DecodeRange(pp_Source, vp_SourceSize, pp_List, vp_Max, RANGE_1024);
      } else if ((m & 0xC0) == 0 && vp_SourceSize >= 16 &&
                 (v_rrm_ConfigFreqBand & (RRM_BAND_EGSM | RRM_BAND_PGSM | RRM_BAND_DCS | RRM_BAND_PCS | RRM_BAND_850))) {
        n = rrm57_02CnvFreqBitPattToFreqList(pp_Source, pp_List, vp_Max);
      } else {
        // Nothing is written here, not even an end marker, so callers must pass a list that is
        // already terminated.
        return;
      }
      break;
  }
  // The marker has to be in place before the sort and the marking, which both look for it to find
  // the end.
  if (n < vp_Max) pp_List[n] = RRM_ARFCN_NONE;
  rrm57_34SortListByIncreasingArfcnOrder(pp_List, vp_Max, 0);
  rrm57_51Handle1900Freqs(pp_List, vp_Max, vp_FreqBand, vp_BandIndicator);
}

void rrm57_47DecodeFreqListOnly(const u8* pp_Source, u8 vp_SourceSize, T_radio_freq_no* pp_List, u8 vp_Max, u8 vp_IeType,
                                u8 vp_FreqBand) {
  rrm57_22DecodeFreqList(pp_Source, vp_SourceSize, pp_List, vp_Max, vp_IeType, vp_FreqBand, v_rrm_BandIndicator);
}

void rrm57_39RemoveDuplicatesFromBaList(T_radio_freq_no* pp_BaList) { RemoveAdjacentDuplicates(pp_BaList, RRM_BA_SIZE); }

void rrm57_28DecodeAndAddFreqList(const u8* pp_Source, u8 vp_SourceSize, T_radio_freq_no* pp_List, u8 vp_Max,
                                  u8 vp_IeType) {
  const u8 vl_Used = Count(pp_List, vp_Max);
  // One place is held back for the end marker. With 10 of 33 places used, 22 are free and the
  // marker goes to index 32.
  const int vl_Free = vp_Max - vl_Used - 1;
  if (vl_Free <= 0) return;
  u8 vl_Band = 0, vl_Indicator = 0;
  CampedBand(&vl_Band, &vl_Indicator);
  pp_List[vl_Used + vl_Free] = RRM_ARFCN_NONE;
  rrm57_22DecodeFreqList(pp_Source, vp_SourceSize, pp_List + vl_Used, static_cast<u8>(vl_Free), vp_IeType, vl_Band,
                         vl_Indicator);
  if ((v_rrm_ConfigFreqBand & RRM_BAND_MULTI) && vp_IeType == 1) {
    // Sorting just the added part keeps the positions of the earlier entries, which serve as
    // neighbour indexes. A frequency present in both parts can then remain twice, since the
    // duplicate removal looks at adjacent entries.
    rrm57_34SortListByIncreasingArfcnOrder(pp_List, vp_Max, vl_Used);
  } else {
    rrm57_34SortListByIncreasingArfcnOrder(pp_List, vp_Max, 0);
  }
  RemoveAdjacentDuplicates(pp_List, vp_Max);
}

u8 rrm57_53RemoveUnsupportedARFCNs(T_radio_freq_no* pp_List, u8 vp_Max) {
  // The two BA lists are recognised by address and copied to their unfiltered twin before anything
  // is removed. The measurement report takes its neighbour indexes from the dedicated twin, so the
  // copy must stay ahead of the filter.
  T_radio_freq_no* pl_Twin = nullptr;
  if (pp_List == s_rrm_IdleBaCells.rf_nei_cell_channels) pl_Twin = s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels;
  if (pp_List == s_rrm_DedicatedBaCells.rf_nei_cell_channels) {
    pl_Twin = s_rrm_UnfilteredDedicatedBaCells.rf_nei_cell_channels;
  }
  if (pl_Twin != nullptr && vp_Max <= RRM_BA_SIZE) std::memcpy(pl_Twin, pp_List, vp_Max * sizeof *pp_List);
  u8 w = 0;
  for (u8 r = 0; r < vp_Max && pp_List[r] != RRM_ARFCN_NONE; ++r) {
    if (rrm64_06ArfcnInWhichBand(pp_List[r]) != 0) pp_List[w++] = pp_List[r];
  }
  for (u8 i = w; i < vp_Max && pp_List[i] != RRM_ARFCN_NONE; ++i) pp_List[i] = RRM_ARFCN_NONE;
  return w;
}

// ---------------------------------------------------------------- bands

u8 rrm64_06ArfcnInWhichBand(T_radio_freq_no vp_Arfcn) {
  const u8 b = v_rrm_ConfigFreqBand;
  const u16 a = static_cast<u16>(vp_Arfcn & 0x7FFF);
  // The order of the tests decides where ranges overlap. ARFCN 600 is PCS with the mark and DCS
  // without it, so PCS comes first; 1 to 124 would match both E-GSM and P-GSM, and E-GSM wins.
  if (b & RRM_BAND_MULTI) {
    if ((b & RRM_BAND_PCS) && (vp_Arfcn & RRM_ARFCN_PCS) && a >= 512 && a <= 810) return GUF_BAND_PCS;
    if ((b & RRM_BAND_850) && a >= 128 && a <= 251) return GUF_BAND_850;
    if ((b & RRM_BAND_EGSM) && (a <= 124 || (a >= 975 && a <= 1023))) return GUF_BAND_EGSM;
    if ((b & RRM_BAND_DCS) && a >= 512 && a <= 885) return GUF_BAND_DCS;
    if ((b & RRM_BAND_PGSM) && a >= 1 && a <= 124) return GUF_BAND_PGSM;
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0C400603);
    return 0;
  }
  // Without RRM_BAND_MULTI the ARFCN is not examined, so with a band configured
  // rrm57_53RemoveUnsupportedARFCNs removes nothing.
  if (b & RRM_BAND_DCS) return GUF_BAND_DCS;
  if (b & RRM_BAND_PCS) return GUF_BAND_PCS;
  if (b & RRM_BAND_850) return GUF_BAND_850;
  if (b & RRM_BAND_PGSM) return GUF_BAND_PGSM;
  if (b & RRM_BAND_EGSM) return GUF_BAND_EGSM;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0C400602);
  return 0;
}

u8 rrm64_01SearchArfcnInBa(T_radio_freq_no vp_Arfcn, const T_radio_freq_no* pp_BaNeiCellsPtr) {
  for (u8 i = 0; i < RRM_BA_SIZE - 1 && pp_BaNeiCellsPtr[i] != RRM_ARFCN_NONE; ++i)
    if (pp_BaNeiCellsPtr[i] == vp_Arfcn) return i;
  return 255;
}

bool rrm64_10SearchPlmnInPlmnBandIndList(const T_plmn_selected* pp_Plmn, u8* pp_BandIndicator) {
  *pp_BandIndicator = (v_rrm_ConfigFreqBand & RRM_BAND_PCS) ? 1 : 0;
  const T_rrm_PlmnBandIndList& l = s_rrm_PlmnBandIndList;
  for (u8 i = 0; i < RRM_PLMN_BAND_IND; ++i) {
    const u8* p = l.plmn[i];
    // Entries are filled from the front, so the first empty one ends the search and the configured
    // default stands.
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) return false;
    if (std::memcmp(p, pp_Plmn, 3) == 0) {
      *pp_BandIndicator = l.bandInd[i];
      return true;
    }
  }
  return false;
}

void rrm64_09UpdatePlmnBandIndList(const T_plmn_selected* pp_Plmn, u8 vp_BandIndicator) {
  T_rrm_PlmnBandIndList& l = s_rrm_PlmnBandIndList;
  for (u8 i = 0; i < RRM_PLMN_BAND_IND; ++i) {
    const u8* p = l.plmn[i];
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) break;
    if (std::memcmp(p, pp_Plmn, 3) == 0) {
      l.bandInd[i] = vp_BandIndicator;
      return;
    }
  }
  if (l.next >= RRM_PLMN_BAND_IND) l.next = 0;
  // Avoids overwriting the entry of the camped cell's PLMN, which CampedBand looks up, by moving
  // on one place. Otherwise the entries are replaced in turn.
  if (p_rrm_CampedCellPtr != nullptr && std::memcmp(l.plmn[l.next], p_rrm_CampedCellPtr->lai, 3) == 0 &&
      std::memcmp(pp_Plmn, p_rrm_CampedCellPtr->lai, 3) != 0) {
    l.next = static_cast<u8>((l.next + 1) % RRM_PLMN_BAND_IND);
  }
  std::memcpy(l.plmn[l.next], pp_Plmn, 3);
  l.plmn[l.next][3] = 0;
  l.bandInd[l.next] = vp_BandIndicator;
  l.next = static_cast<u8>((l.next + 1) % RRM_PLMN_BAND_IND);
}

// ---------------------------------------------------------------- BA lists

u8 rrm57_33ProcessBaListInfo(u8* pp_OldSysInfo, const u8* pp_NewSysInfo, u8 vp_SysInfoLength,
                             T_neighbor_cell_data* sp_BaList, u8 vp_SysInfoType) {
  T_neighbor_cell_data& ba = *sp_BaList;
  T_neighbor_cell_data& idle = s_rrm_IdleBaCells;
  const bool vl_Dedicated = vp_SysInfoType == RRM_MT_SI5 || vp_SysInfoType == RRM_MT_SI5BIS ||
                            vp_SysInfoType == RRM_MT_SI5TER;
  const u8 vl_Main = vl_Dedicated ? RRM_MT_SI5 : RRM_MT_SI2;
  const u8 vl_BisType = vl_Dedicated ? RRM_MT_SI5BIS : RRM_MT_SI2BIS;
  const u8 vl_TerType = vl_Dedicated ? RRM_MT_SI5TER : RRM_MT_SI2TER;
  const bool vl_BisOn = rrm60_53IsSysInfoBisSupported(), vl_TerOn = rrm60_54IsSysInfoTerSupported();
  const u8* pl_Main = Slot(RRM_SLOT_SI2);
  const u8* pl_Bis = Slot(RRM_SLOT_SI2BIS);
  const u8* pl_Ter = Slot(RRM_SLOT_SI2TER);
  const bool vl_Changed = std::memcmp(pp_OldSysInfo, pp_NewSysInfo, vp_SysInfoLength) != 0;

  auto bis_update = [&] {
    // A stored bis message contradicts the main one when the main message announces it, both are
    // of one family and their BA-IND bits differ. It is then awaited again.
    const bool vl_Bad = Has(ba, RRM_BA_STATE_SI) && ExtIndOf(pl_Main) && Pair(vl_Main, RRM_SLOT_SI2BIS, vl_BisType) &&
                        BaIndOf(pl_Bis) != (ba.v_Header & RRM_BA_IND ? 0x10 : 0);
    SetStateBis(ba, vl_Bad ? RRM_PART_ANNOUNCED : RRM_PART_RECEIVED);
  };
  auto ter_update = [&] {
    // A ter message that does not match is treated as absent, not awaited, so it does not hold up
    // the list.
    const bool vl_Bad = Has(ba, RRM_BA_STATE_SI) && Pair(vl_Main, RRM_SLOT_SI2TER, vl_TerType) &&
                        BaIndOf(pl_Ter) != (ba.v_Header & RRM_BA_IND ? 0x10 : 0);
    SetStateTer(ba, vl_Bad ? RRM_PART_ABSENT : RRM_PART_RECEIVED);
  };

  if (vl_Changed) {
    // Taken before the copy below, which may overwrite the slot pl_Main points to.
    const bool vl_OldExt = ExtIndOf(pl_Main) != 0;
    const bool vl_HadMain = Has(idle, RRM_BA_STATE_SI);
    std::memcpy(pp_OldSysInfo, pp_NewSysInfo, vp_SysInfoLength);
    if (vp_SysInfoType == vl_BisType) {
      if (vl_BisOn) {
        bis_update();
        // The SI5 family is kept in the slots of the SI2 family, so the idle list can no longer be
        // confirmed from them and loses its validity.
        if (vl_Dedicated) Set(idle, RRM_BA_VALIDITY | RRM_BA_STATE_SIBIS, false);
      }
    } else if (vp_SysInfoType == vl_TerType) {
      if (vl_TerOn) {
        ter_update();
        if (vl_Dedicated) Set(idle, RRM_BA_VALIDITY | RRM_BA_STATE_SITER, false);
      }
    } else if (vp_SysInfoType == vl_Main) {
      Set(ba, RRM_BA_IND, BaIndOf(pl_Main) != 0);
      if (vl_BisOn) {
        if (vl_Dedicated && StateBis(ba) != RRM_PART_RECEIVED) {
          if (ExtIndOf(pl_Main)) {
            SetStateBis(ba, RRM_PART_ANNOUNCED);
            v_rrm_SysInfo5RecCounter = 1;
          } else {
            SetStateBis(ba, RRM_PART_ABSENT);
          }
        } else if (!ExtIndOf(pl_Main)) {
          SetStateBis(ba, RRM_PART_ABSENT);
        } else if (StateBis(ba) == RRM_PART_RECEIVED && BaIndOf(pl_Bis) != BaIndOf(pl_Main)) {
          SetStateBis(ba, RRM_PART_ANNOUNCED);
        }
        if (StateBis(ba) == RRM_PART_RECEIVED && BaIndOf(pl_Bis) != BaIndOf(pl_Main)) {
          din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BIS_BA_IND);
        }
      }
      if (vl_TerOn) {
        if (StateTer(ba) != RRM_PART_RECEIVED) {
          // The main message does not say here whether a ter message exists. In idle mode it
          // counts as absent until it arrives; in dedicated mode it is awaited at first.
          SetStateTer(ba, vl_Dedicated ? RRM_PART_ANNOUNCED : RRM_PART_ABSENT);
          if (vl_Dedicated) v_rrm_SysInfo5RecCounter = 1;
        } else if (BaIndOf(pl_Ter) != BaIndOf(pl_Main)) {
          SetStateTer(ba, RRM_PART_ABSENT);
        }
      }
      // In idle mode a change of the extension bit means the bis message has appeared or gone, so
      // the BCCH is read again. The first main message does not count as a change.
      if (!vl_Dedicated && vl_HadMain && vl_OldExt != (ExtIndOf(pl_Main) != 0) && CampedOutsideWae()) ReadBcchAgain();
      if (vl_Dedicated) Set(idle, RRM_BA_VALIDITY | RRM_BA_STATE_SI, false);
      Set(ba, RRM_BA_STATE_SI, true);
    } else {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BA_TYPE);
    }
  } else if (vp_SysInfoType == vl_BisType) {
    if (vl_BisOn && (!vl_Dedicated || StateBis(ba) == RRM_PART_RECEIVED)) bis_update();
  } else if (vp_SysInfoType == vl_TerType) {
    if (vl_TerOn) ter_update();
  } else if (vp_SysInfoType == vl_Main) {
    // Ends the wait for ter. The first SI5 marks it announced; when the same SI5 comes again and
    // ter has still not arrived, it is taken as absent and the list can be completed, provided no
    // bis is awaited.
    if (vl_TerOn && StateTer(ba) != RRM_PART_RECEIVED) SetStateTer(ba, RRM_PART_ABSENT);
    Set(ba, RRM_BA_STATE_SI, true);
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BA_TYPE_SAME);
  }

  const bool vl_Waiting = (vl_BisOn && StateBis(ba) == RRM_PART_ANNOUNCED) ||
                          (vl_TerOn && StateTer(ba) == RRM_PART_ANNOUNCED);
  if (Has(ba, RRM_BA_STATE_SI) && !vl_Waiting) {
    // The usual case of a repeated message: the valid list stays and no decoding is done.
    if (!vl_Changed && Has(ba, RRM_BA_VALIDITY)) return RRM_BA_UNCHANGED;
    DecodeBaList(ba, vl_BisOn && StateBis(ba) == RRM_PART_RECEIVED, vl_TerOn && StateTer(ba) == RRM_PART_RECEIVED);
    Set(ba, RRM_BA_VALIDITY, true);
    return RRM_BA_NEW_LIST;
  }
  // Until the parts awaited have arrived, the list is not valid, even if its old entries are still
  // there.
  Set(ba, RRM_BA_VALIDITY, false);
  return vl_Changed ? RRM_BA_INCOMPLETE : RRM_BA_UNCHANGED;
}

void rrm57_10StoreSysinfo2() {
  T_neighbor_cell_data& ba = s_rrm_IdleBaCells;
  const u8* pl_Si2 = Slot(RRM_SLOT_SI2);
  bool vl_Bis = false, vl_Ter = false;
  if (rrm60_53IsSysInfoBisSupported()) {
    Set(ba, RRM_BA_STATE_SI, true);
    if (ExtIndOf(pl_Si2)) {
      // A stored bis message counts only if it is of the SI2 family, has the same BA-IND and is
      // flagged as received; otherwise it is awaited.
      if (Pair(RRM_MT_SI2, RRM_SLOT_SI2BIS, RRM_MT_SI2BIS) && BaIndOf(pl_Si2) == BaIndOf(Slot(RRM_SLOT_SI2BIS))) {
        vl_Bis = (v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI2BIS) != 0;
        SetStateBis(ba, vl_Bis ? RRM_PART_RECEIVED : RRM_PART_ANNOUNCED);
      } else {
        SetStateBis(ba, RRM_PART_ANNOUNCED);
      }
    } else {
      SetStateBis(ba, RRM_PART_ABSENT);
      // Wiping the slot keeps an old bis message from being paired with a later main message.
      std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI2BIS], 0, RRM_SI_SIZE);
    }
    if (rrm60_54IsSysInfoTerSupported()) {
      vl_Ter = Pair(RRM_MT_SI2, RRM_SLOT_SI2TER, RRM_MT_SI2TER) &&
               BaIndOf(pl_Si2) == BaIndOf(Slot(RRM_SLOT_SI2TER)) &&
               (v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI2TER) != 0;
      if (vl_Ter) {
        SetStateTer(ba, RRM_PART_RECEIVED);
      } else {
        SetStateTer(ba, RRM_PART_ABSENT);
        std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI2TER], 0, RRM_SI_SIZE);
      }
    }
    DecodeBaList(ba, vl_Bis, vl_Ter);
  } else {
    Set(ba, RRM_BA_STATE_SI, true);
    Fill(ba.rf_nei_cell_channels, RRM_BA_SIZE);
    // Without bis support the description is read directly as a bit map, with no look at its
    // format bits.
    rrm57_02CnvFreqBitPattToFreqList(pl_Si2 + 3, ba.rf_nei_cell_channels, RRM_BA_SIZE);
    v_rrm_BaLength = rrm57_53RemoveUnsupportedARFCNs(ba.rf_nei_cell_channels, RRM_BA_SIZE);
  }
  const bool vl_Waiting = (rrm60_53IsSysInfoBisSupported() && StateBis(ba) == RRM_PART_ANNOUNCED) ||
                          (rrm60_54IsSysInfoTerSupported() && StateTer(ba) == RRM_PART_ANNOUNCED);
  Set(ba, RRM_BA_VALIDITY, !vl_Waiting);
  Set(ba, RRM_BA_IND, BaIndOf(pl_Si2) != 0);
  // Follows the 3 header and 16 description octets. The measurement report uses this mask to leave
  // out cells whose BSIC is not permitted.
  v_rrm_PlmnsPermitted = pl_Si2[19];
  rrm59_11RachData(pl_Si2 + 20);
}
