// MAC's library: frequency lists, reference lists and mobile allocations of
// the serving cell, timeslot bitmaps and the multislot compliance test.
#include <cstring>

#include "lint.h"
#include "mac0int.h"
#include "rrm.h"

namespace {

// Keeps the serving cell's frequency data and decides whether a proposed assignment can be used.
// Saving decodes the raw reference lists first, because the cell allocation is merged from them,
// and then adds the mobile allocations. Frequency lists have a fixed size and stop at
// MAC_FREQ_END, and a number of 0xFF marks a free entry; searching and adding depend on both. The
// compliance test weighs an assignment against the stored TBFs and the multislot tables and
// returns one bit per failed test, 0 meaning that none failed.
enum : u16 { UNION_MAX = MAC_NB_RFL * MAC_NB_FREQ };

void FillFreq(u16* pp_List, u32 vp_Count) {
  for (u32 i = 0; i < vp_Count; ++i) pp_List[i] = MAC_FREQ_END;
}

}  // namespace

// Stops at the end mark or at the size of the array, so a full list without an end mark counts as
// MAC_NB_FREQ.
u8 mac05_CountFreq(const u16* pp_List) {
  u8 n = 0;
  while (n < MAC_NB_FREQ && pp_List[n] != MAC_FREQ_END) ++n;
  return n;
}

void mac05_DecodeFreqList(const u8* pp_Source, u8 vp_SourceSize, u16* pp_List) {
  // Filling first makes entries that the decoder does not write read as the end of the list.
  FillFreq(pp_List, MAC_NB_FREQ);
  rrm57_47DecodeFreqListOnly(pp_Source, vp_SourceSize, pp_List, MAC_NB_FREQ, 0, v_rrm_FreqBandInUse);
}

void mac05_17InitializeNbFreq(t_mac_MobileAllocation* pp_Ma) { pp_Ma->v_NbFreq = mac05_CountFreq(pp_Ma->a_Freq); }

void mac05_04RemoveFreqFromFreqList(u16* pp_FreqList, u8 vp_FreqPosition) {
  if (vp_FreqPosition >= MAC_NB_FREQ) return;
  // Closes the gap and ends the list anew: removing position 1 from 10, 20, 30 leaves 10, 30.
  for (u8 i = vp_FreqPosition; i + 1 < MAC_NB_FREQ; ++i) pp_FreqList[i] = pp_FreqList[i + 1];
  pp_FreqList[MAC_NB_FREQ - 1] = MAC_FREQ_END;
}

// The last bit of the bitmap stands for the first entry of the reference
// list; the walk goes backwards through the bitmap.
void mac05_05DecodeBitmap(u8 vp_BitmapLength, const u8* ap_Bitmap, const u16* pp_InitialFreqList, u16* ap_FinalFreqList,
                          u8 vp_RecEtsi) {
  FillFreq(ap_FinalFreqList, MAC_NB_FREQ);
  if (vp_BitmapLength == 0) return;
  const u8 vl_NbRef = mac05_CountFreq(pp_InitialFreqList);
  s32 vl_Byte = (vp_BitmapLength + 7) / 8 - 1;
  u8 vl_Bit = 0;
  // The spare bits of the last byte lie at its low end unless vp_RecEtsi is 1. With length 10 the
  // walk starts at bit 6 of byte 1, takes bit 7 and goes on at bit 0 of byte 0; with vp_RecEtsi 1
  // it starts at bit 0 of byte 1.
  if (vp_RecEtsi != 1 && vp_BitmapLength % 8 != 0) vl_Bit = static_cast<u8>(8 - vp_BitmapLength % 8);
  u8 vl_Out = 0;
  for (u8 i = 0; i < vp_BitmapLength && i < vl_NbRef && vl_Byte >= 0; ++i) {
    if ((ap_Bitmap[vl_Byte] >> vl_Bit & 1) != 0) ap_FinalFreqList[vl_Out++] = pp_InitialFreqList[i];
    if (++vl_Bit == 8) {
      vl_Bit = 0;
      --vl_Byte;
    }
  }
}

// Ascending union without duplicates, cut at 64 entries.
void mac05_07GetFreqListFromRflNumbers(u16* pp_SortedFreqList, const u8* ap_RflNumber) {
  u16 al_Work[UNION_MAX];
  const u8 vl_NbRfl = ap_RflNumber[0];
  const u16 vl_Size = static_cast<u16>(vl_NbRfl < MAC_NB_RFL ? vl_NbRfl * MAC_NB_FREQ : UNION_MAX);
  FillFreq(al_Work, UNION_MAX);
  for (u8 k = 1; k <= vl_NbRfl; ++k) {
    for (const t_mac_RefFreqList& rl_List : s_mac_CellInfo.a_RefFreqLists) {
      if (rl_List.v_RflNumber != ap_RflNumber[k]) continue;
      // The place is not set back between frequencies, so each reference list must itself be
      // ascending, and the end marks in al_Work must compare higher than any frequency. Merging
      // 10, 20 into 5, 20 inserts 10 at place 1 and skips the second 20.
      u16 p = 0;
      for (u8 i = 0; i < MAC_NB_FREQ && rl_List.a_Freq[i] != MAC_FREQ_END && p < vl_Size; ++i) {
        const u16 f = rl_List.a_Freq[i];
        while (p < vl_Size && f > al_Work[p]) ++p;
        if (p == vl_Size || f == al_Work[p]) continue;
        std::memmove(&al_Work[p + 1], &al_Work[p], (vl_Size - p - 1u) * sizeof(u16));
        al_Work[p] = f;
      }
    }
  }
  std::memcpy(pp_SortedFreqList, al_Work, MAC_NB_FREQ * sizeof(u16));
}

void mac05_01AddNewRefFreqList(t_mac_RefFreqStruct* pp_RefFreqLists, const t_mac_RefFreqStruct* pp_NewRefFreqList) {
  if (pp_NewRefFreqList->v_RflNumber == 0xFF) return;
  // The first free entry is taken; when none is free, the new list is dropped without a report.
  for (u8 i = 0; i < MAC_NB_RFL; ++i) {
    if (pp_RefFreqLists[i].v_RflNumber != 0xFF) continue;
    pp_RefFreqLists[i] = *pp_NewRefFreqList;
    return;
  }
}

void mac05_06AddNewGprsMa(t_mac_MaStruct* pp_MaList, const t_mac_MaStruct* pp_NewMa) {
  if (pp_NewMa->v_MaNumber == 0xFF) return;
  for (u8 i = 0; i < MAC_NB_PSI2_MA; ++i) {
    if (pp_MaList[i].v_MaNumber != 0xFF) continue;
    pp_MaList[i] = *pp_NewMa;
    return;
  }
}

const t_mac_MobileAllocation* mac05_12GetMobileAllocFromMaNumber(t_mac_MobileAllocation* pp_MobileAllocation,
                                                                 u8 vp_MaNumber) {
  // The result points into the cell record and not to the copy, so its content changes when the
  // table is next updated. Free slots carry 0xFF as their number and would match a search for
  // 0xFF.
  for (const t_mac_MobileAllocation& rl_Ma : s_mac_CellInfo.a_MobileAllocations) {
    if (rl_Ma.v_MaNumber != vp_MaNumber) continue;
    if (pp_MobileAllocation != nullptr) *pp_MobileAllocation = rl_Ma;
    return &rl_Ma;
  }
  return nullptr;
}

void mac05_13AddNewMaInMaArray(const t_mac_MobileAllocation* pp_MobileAllocation) {
  if (mac05_08TestIfAllocIsCompliant(MAC_TEST_BAND, 0xFF, 0xFF, pp_MobileAllocation, 0xFF, 0xFF, 0xFF, nullptr) != 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_ADD_MA);
    return;
  }
  t_mac_MobileAllocation* al_Slots = s_mac_CellInfo.a_MobileAllocations;
  // The last slot is set aside for the direct allocation, which replaces the one before it and
  // takes no room from the numbered ones.
  if (pp_MobileAllocation->v_MaNumber == MAC_MA_DIRECT) {
    al_Slots[MAC_NB_MA_SLOT - 1] = *pp_MobileAllocation;
    return;
  }
  for (u8 i = 0; i < MAC_NB_MA_SLOT - 1; ++i) {
    // Slots fill from the front, so taking the first that is free or has the same number keeps a
    // number from appearing twice.
    if (al_Slots[i].v_MaNumber == 0xFF || al_Slots[i].v_MaNumber == pp_MobileAllocation->v_MaNumber) {
      al_Slots[i] = *pp_MobileAllocation;
      return;
    }
  }
  // When other numbers hold all these slots, they are cleared together and the table starts again
  // with the new allocation; the direct one in the last slot is kept.
  for (u8 i = 0; i < MAC_NB_MA_SLOT - 1; ++i) std::memset(&al_Slots[i], 0xFF, sizeof al_Slots[i]);
  al_Slots[0] = *pp_MobileAllocation;
}

void mac05_15ResetFreqParam() {
  t_mac_CellInfo& c = s_mac_CellInfo;
  std::memset(c.a_RefFreqLists, 0xFF, sizeof c.a_RefFreqLists);
  std::memset(c.a_CellAllocation, 0xFF, sizeof c.a_CellAllocation);
  // The last slot is left out, so a direct allocation outlives the reset.
  std::memset(c.a_MobileAllocations, 0xFF, sizeof(t_mac_MobileAllocation) * (MAC_NB_MA_SLOT - 1));
}

void mac05_16SaveFreqParam(const t_mac_RefFreqStruct* ap_RefFreqList, const u8* ap_CellAllocation,
                           const t_mac_MaStruct* ap_MaList) {
  for (u8 i = 0; i < MAC_NB_RFL && ap_RefFreqList[i].v_RflNumber != 0xFF; ++i) {
    t_mac_RefFreqList& rl_List = s_mac_CellInfo.a_RefFreqLists[i];
    rl_List.v_RflNumber = ap_RefFreqList[i].v_RflNumber;
    const u8 vl_Length = ap_RefFreqList[i].v_LengthRflContents;
    mac05_DecodeFreqList(ap_RefFreqList[i].a_RflContents, vl_Length < MAC_RFL_CONTENTS ? vl_Length : u8{MAC_RFL_CONTENTS},
                         rl_List.a_Freq);
  }
  u8 al_Rfl[1 + MAC_NB_RFL] = {0};
  for (u8 i = 0; i < MAC_NB_RFL; ++i) {
    if (ap_CellAllocation[i] != 0xFF) al_Rfl[1 + al_Rfl[0]++] = ap_CellAllocation[i];
  }
  // Must follow the first loop, which stores the lists merged here. When no list is named, the
  // cell allocation stays as it is.
  if (al_Rfl[0] != 0) mac05_07GetFreqListFromRflNumbers(s_mac_CellInfo.a_CellAllocation, al_Rfl);
  for (u8 i = 0; i < MAC_NB_PSI2_MA && ap_MaList[i].v_MaNumber != 0xFF; ++i) {
    t_mac_MobileAllocation sl_Ma;
    std::memset(&sl_Ma, 0xFF, sizeof sl_Ma);
    u32 vl_Index = 0;
    // A decoding failure ends the loop, so the allocations after it are not stored either.
    if (mac08_25DecodeGprsMAIe(ap_MaList[i].a_GprsMobileAllocation, MAC_RAW_MA_SIZE, &sl_Ma, &vl_Index) != MAC_DEC_OK) {
      break;
    }
    sl_Ma.v_MaNumber = ap_MaList[i].v_MaNumber;
    mac05_13AddNewMaInMaArray(&sl_Ma);
  }
}

// ---------------------------------------------------------------- timeslots

u8 mac05_27ComputeNbOfTimeslot(u8 vp_TimeslotBitmap) {
  u8 n = 0;
  // Each pass clears the lowest set bit: 0x58, 0x50, 0x40, 0 makes three timeslots.
  for (u8 b = vp_TimeslotBitmap; b != 0; b = static_cast<u8>(b & (b - 1))) ++n;
  return n;
}

u8 mac05_30TimeslotBitmapToTimeslotNumber(u8 vp_Bitmap) {
  for (u8 i = 0; i < 8; ++i) {
    if ((vp_Bitmap & ar_mac_TimeslotAlloc[i]) != 0) return i;
  }
  return 0xFF;
}

// Reads the bitmaps from bit 15 down as time. It finds the first busy run of the first bitmap,
// then counts the timeslots free in both until one is busy. An empty first bitmap, or a run that
// lasts to bit 0, passes.
bool mac05_29TestIfEnoughtFreeTimeslot(u16 vp_FirstBitmap, u16 vp_SecondBitmap, u8 vp_NbFreeTimeslot) {
  s32 p = 15;
  while (p >= 0 && (vp_FirstBitmap >> p & 1) == 0) --p;
  if (p < 0) return true;
  while (p >= 0 && (vp_FirstBitmap >> p & 1) != 0) --p;
  if (p < 0) return true;
  u8 vl_Free = 0;
  while (p >= 0 && ((vp_FirstBitmap | vp_SecondBitmap) >> p & 1) == 0) {
    ++vl_Free;
    --p;
  }
  return vl_Free >= vp_NbFreeTimeslot;
}

// The caller's gammas win over the stored ones; 0xFF means that neither holds one.
u8 mac05_KnownGamma(const u8* ap_Gamma) {
  for (u8 i = 0; ap_Gamma != nullptr && i < 8; ++i)
    if (ap_Gamma[i] != 0xFF) return ap_Gamma[i];
  for (u8 g : s_mac_UpAndDwTbf.a_Gamma)
    if (g != 0xFF) return g;
  return 0xFF;
}

u16 mac05_08TestIfAllocIsCompliant(u16 vp_ListOfTest, u8 vp_TxTimeslot, u8 vp_RxTimeslot,
                                   const t_mac_MobileAllocation* pp_Ma, u8 vp_DwRlcMode, u8 vp_MacMode,
                                   u8 vp_DwCtrlTimeslot, const u8* ap_Gamma) {
  const t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  u16 vl_Result = 0;
  const bool vl_Up = (vp_ListOfTest & MAC_TEST_UPLINK) != 0;
  const bool vl_Dw = (vp_ListOfTest & MAC_TEST_DOWNLINK) != 0;
  // The multislot class, for the timeslot tests only; one outside the
  // tables counts as class 1.
  u8 c = 0;
  if (vl_Up || vl_Dw) {
    const u8 vl_Class = lint02_01GetMultislotClass();
    if (vl_Class == 0 || vl_Class > MAC_NB_MULTISLOT_CLASS) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_CLASS | vl_Class);
    } else {
      c = static_cast<u8>(vl_Class - 1);
    }
  }
  if (vl_Up) {
    const u8 n = mac05_27ComputeNbOfTimeslot(vp_TxTimeslot);
    if (n == 0 || n > ar_mac_NbMaxTxTimeslot[c]) vl_Result |= MAC_TEST_UPLINK;
    if (vp_DwCtrlTimeslot != 0xFF &&
        (vp_DwCtrlTimeslot > 7 || (vp_TxTimeslot & ar_mac_TimeslotAlloc[vp_DwCtrlTimeslot]) == 0)) {
      vl_Result |= MAC_TEST_UPLINK;
    }
  }
  if (vl_Dw) {
    const u8 n = mac05_27ComputeNbOfTimeslot(vp_RxTimeslot);
    if (n == 0 || n > ar_mac_NbMaxRxTimeslot[c]) vl_Result |= MAC_TEST_DOWNLINK;
  }
  if ((vp_ListOfTest & MAC_TEST_MA) != 0 && pp_Ma != nullptr) {
    const u8 a = pp_Ma->v_NbFreq, b = r.s_CurrentMa.v_NbFreq;
    // The longer count is used so that a list does not match one that merely begins the same way.
    u8 n = a > b ? a : b;
    if (n > MAC_NB_FREQ) n = MAC_NB_FREQ;
    if (std::memcmp(pp_Ma->a_Freq, r.s_CurrentMa.a_Freq, n * sizeof(u16)) != 0) vl_Result |= MAC_TEST_MA;
  }
  if ((vp_ListOfTest & MAC_TEST_RLC_MODE) != 0 && vp_DwRlcMode != s_mac_DownlinkTbf.v_RlcMode) {
    vl_Result |= MAC_TEST_RLC_MODE;
  }
  // A stored mode of 0xFF means that none is in force, so any mode passes.
  if ((vp_ListOfTest & MAC_TEST_MAC_MODE) != 0 && r.v_MacMode != 0xFF && r.v_MacMode != vp_MacMode) {
    vl_Result |= MAC_TEST_MAC_MODE;
  }
  // An empty list skips this test and so passes. Otherwise the first frequency sets the band and
  // the others must share it; band 0 fails at once.
  if ((vp_ListOfTest & MAC_TEST_BAND) != 0 && pp_Ma != nullptr && pp_Ma->a_Freq[0] != MAC_FREQ_END) {
    const u8 vl_Band = mac05_18ArfcnInWhichBand(pp_Ma->a_Freq[0]);
    bool vl_Fail = vl_Band == 0;
    const u8 n = pp_Ma->v_NbFreq < MAC_NB_FREQ ? pp_Ma->v_NbFreq : u8{MAC_NB_FREQ};
    for (u8 i = 1; i < n && !vl_Fail; ++i) {
      if (pp_Ma->a_Freq[i] == MAC_FREQ_END || mac05_18ArfcnInWhichBand(pp_Ma->a_Freq[i]) != vl_Band) vl_Fail = true;
    }
    if (vl_Fail) vl_Result |= MAC_TEST_BAND;
  }
  // A timeslot without a gamma of its own takes a known one at storing
  // (the network may assign timeslots without power control parameters):
  // only with no gamma known at all does the test fail.
  if ((vp_ListOfTest & MAC_TEST_UP_GAMMA) != 0 && mac05_KnownGamma(ap_Gamma) == 0xFF) {
    for (u8 i = 0; i < 8; ++i) {
      if ((vp_TxTimeslot & ar_mac_TimeslotAlloc[i]) == 0 || r.a_Gamma[i] != 0xFF) continue;
      if (ap_Gamma == nullptr || ap_Gamma[i] == 0xFF) vl_Result |= MAC_TEST_UP_GAMMA;
    }
  }
  if ((vp_ListOfTest & MAC_TEST_DW_GAMMA) != 0) {
    // One receive timeslot with a gamma, stored or newly given, is enough to pass.
    bool vl_Any = false;
    for (u8 i = 0; i < 8; ++i) {
      if ((vp_RxTimeslot & ar_mac_TimeslotAlloc[i]) == 0) continue;
      if (r.a_Gamma[i] != 0xFF || (ap_Gamma != nullptr && ap_Gamma[i] != 0xFF)) vl_Any = true;
    }
    if (!vl_Any) vl_Result |= MAC_TEST_DW_GAMMA;
  }
  if (vl_Up || vl_Dw) {
    // A direction not under test is taken from its stored TBF, so a new uplink is checked together
    // with the present downlink.
    const u8 vl_UpTs = vl_Up ? vp_TxTimeslot : s_mac_UplinkTbf.v_TimeslotAllocUp;
    const u8 vl_DwTs = vl_Dw ? vp_RxTimeslot : s_mac_DownlinkTbf.v_TimeslotAllocDw;
    const u8 nu = mac05_27ComputeNbOfTimeslot(vl_UpTs), nd = mac05_27ComputeNbOfTimeslot(vl_DwTs);
    // Classes 13 and above have no Sum limit (0 in the table).
    if (ar_mac_SumTimeslot[c] != 0 && nu + nd > ar_mac_SumTimeslot[c]) {
      if (vl_Up) vl_Result |= MAC_TEST_UPLINK;
      if (vl_Dw) vl_Result |= MAC_TEST_DOWNLINK;
    }
    // The smaller set must lie wholly inside the larger. Up 0x0C and down 0x18 share one timeslot
    // where two are needed, so the bit is set, even if the caller did not ask for this test.
    if (mac05_27ComputeNbOfTimeslot(static_cast<u8>(vl_UpTs & vl_DwTs)) < (nu < nd ? nu : nd)) {
      vl_Result |= MAC_TEST_INCLUSION;
    }
    // Lays two frames of downlink over 16 bits, the earliest timeslot at bit 15. The uplink runs
    // three timeslots later, hence a shift of 5 and not 8. Timeslot 0 both ways gives 0x8080 and
    // 0x1000: two free timeslots before sending and four after it.
    const u16 vl_DwMask = static_cast<u16>(vl_DwTs << 8 | vl_DwTs);
    const u16 vl_UpMask = static_cast<u16>(vl_UpTs << 5);
    if ((vl_DwMask & vl_UpMask) != 0) {
      vl_Result |= MAC_TEST_TTB | MAC_TEST_TRA;
    } else {
      if (!mac05_29TestIfEnoughtFreeTimeslot(vl_DwMask, vl_UpMask, ar_mac_TtbValueBitmap[c])) vl_Result |= MAC_TEST_TTB;
      if (!mac05_29TestIfEnoughtFreeTimeslot(vl_UpMask, vl_DwMask, ar_mac_TraValueBitmap[c])) vl_Result |= MAC_TEST_TRA;
    }
  }
  if (vl_Result != 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_COMPLIANCE | vl_Result >> 8);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_COMPLIANCE + (vl_Result & 0xFFu));
  }
  return vl_Result;
}
