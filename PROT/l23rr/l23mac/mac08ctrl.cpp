// Decoders of the downlink RLC/MAC control messages and the information
// element readers they share with the system information and CCCH decoders.
#include <cstring>

#include "mac08read.h"

namespace {

// A byte of 0xFF means "not received" in the decoded structures, so decoders fill first and then
// overwrite only what the message carries. Masks that are built by OR must be cleared again after
// the fill.
void FillFF(void* pp_Record, u32 vp_Size) { std::memset(pp_Record, 0xFF, vp_Size); }

// Non-negative remainder.
u32 Mod(s32 vp_Value, s32 vp_Modulo) { return static_cast<u32>((vp_Value % vp_Modulo + vp_Modulo) % vp_Modulo); }

}  // namespace

// Per timeslot a bit, and after a bit 1 the USF (and the gamma).
void mac08_ReadUsfList(const t_mac_Reader& r, t_mac_DynAllocUp* pp_Dyn, u8* pp_Alpha, u8* pp_Gamma) {
  // One flag governs both alpha and the per-timeslot gammas. Timeslots without a USF keep the
  // caller's values in a_Usf and pp_Gamma.
  const bool vl_WithGamma = r.Bit();
  if (vl_WithGamma) *pp_Alpha = r.Get8(4);
  for (u8 i = 0; i < 8; ++i) {
    if (!r.Bit()) continue;
    pp_Dyn->a_Usf[i] = r.Get8(3);
    if (vl_WithGamma) pp_Gamma[i] = r.Get8(5);
    // Bits are only added here, so the caller must set v_TimeslotAllocation to 0 beforehand. After
    // a fill with 0xFF the mask would otherwise show all eight timeslots as allocated.
    pp_Dyn->v_TimeslotAllocation |= ar_mac_TimeslotAlloc[i];
  }
}

// The allocation bitmap: cleared, then the bits from bit 7 of byte 0.
void mac08_ReadAllocBitmap(const t_mac_Reader& r, t_mac_FixedAllocUp* pp_Fixed) {
  std::memset(pp_Fixed->a_AllocBitmap, 0, sizeof pp_Fixed->a_AllocBitmap);
  // The second condition stops at the capacity of the array when the received length is larger.
  // Bit 10, for example, goes to byte 1 with mask 0x80 >> 2 = 0x20.
  for (u8 i = 0; i < pp_Fixed->v_BitmapLength && i < 8 * sizeof pp_Fixed->a_AllocBitmap; ++i) {
    if (r.Bit()) pp_Fixed->a_AllocBitmap[i / 8] |= static_cast<u8>(0x80 >> (i % 8));
  }
}

// Bitmap to the end of the message: its length modulo 256, at most vp_Max.
u8 mac08_RestLength(const t_mac_Reader& r, u8 vp_MessageLength, u8 vp_Max) {
  // The read position must already stand on the first bitmap bit, since what is left of the
  // message is taken as the length. With a 23-octet message and position 100, 184 - 100 = 84 bits
  // remain; a maximum of 64 cuts that to 64.
  const u8 vl_Length = static_cast<u8>((8u * vp_MessageLength - *r.p_Index) & 0xFF);
  return vl_Length > vp_Max ? vp_Max : vl_Length;
}

void mac08_ReadMeasMapping(const t_mac_Reader& r, t_mac_MeasMapping* pp_Map) {
  // The element reader gets the index pointer of r itself, so the reads below continue right
  // behind the starting time.
  pp_Map->v_MeasStartingTime = mac08_21GetStartingTime(r.p_Msg, r.v_Size, r.p_Index);
  pp_Map->v_MeasInterval = r.Get8(5);
  pp_Map->v_MeasBitmap = r.Get8(8);
}

// Band and band test of a decoded allocation: 35 when it cannot be used.
u8 mac08_CheckAllocation(t_mac_MobileAllocation* pp_MA) {
  // A count of 0xFF is how mac08_25DecodeGprsMAIe marks an allocation that came out empty, so it
  // is refused like 0. This must come before the band lookup, which uses the first frequency.
  if (pp_MA->v_NbFreq == 0 || pp_MA->v_NbFreq == 0xFF) return MAC_DEC_FREQ;
  pp_MA->v_FreqBand = mac05_18ArfcnInWhichBand(pp_MA->a_Freq[0]);
  if (mac05_08TestIfAllocIsCompliant(MAC_TEST_BAND, 0xFF, 0xFF, pp_MA, 0xFF, 0xFF, 0xFF, nullptr) != 0) {
    return MAC_DEC_FREQ;
  }
  return MAC_DEC_OK;
}

bool mac08_CopyRaw(const u8* pp_Msg, u32 vp_Size, u32 vp_Start, u32 vp_End, u8* pp_Out, u32 vp_Room) {
  // The count is always one more than the whole octets in the range: 12 bits give 2 bytes and 16
  // bits give 3. The last byte therefore also holds bits that follow the element, and vp_Room must
  // allow for it.
  const u32 vl_Bytes = (vp_End - vp_Start) / 8 + 1;
  // If the end lies before the start, the unsigned subtraction above has wrapped. The order test
  // comes first, so that byte count is never used, and nothing is written to pp_Out on failure.
  if (vp_End < vp_Start || vl_Bytes > vp_Room) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_RAW_LONG);
    return false;
  }
  u32 vl_Index = vp_Start;
  for (u32 i = 0; i < vl_Bytes; ++i) pp_Out[i] = static_cast<u8>(lint03_01Get1to32Bits(pp_Msg, vp_Size, &vl_Index, 8));
  return true;
}

// ---------------------------------------------------------------- element readers

u16 mac08_21GetStartingTime(const u8* pp_Csn1Msg, u32 vp_MsgSize, u32* pp_BitIndex) {
  // Returns a frame number from either of two codings: a leading 1 announces a 13-bit offset
  // relative to the block just received, a leading 0 an absolute time as T1, T3, T2. Both results
  // are reduced by MAC_FN_MODULO.
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  if (r.Bit()) {
    const u32 k = r.Get(13);
    const u16 n = s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn;
    // The relative form needs the frame number of the received block. The offset has been read by
    // now, so the caller's position is right even when no time can be given.
    if (n == MAC_NO_TIME) return MAC_NO_TIME;
    u32 t;
    // Three blocks of four frames plus one extra frame make 13, hence the k / 3 term. From n = 0,
    // k = 0 gives 4, k = 2 gives 8 + 0 + 5 = 13 and k = 3 gives 12 + 1 + 4 = 17.
    if (k % 3 == 2) {
      t = n + 4 * k + k / 3 + 5;
    } else {
      t = n + 4 * k + k / 3 + 4;
      // A result on the last frame of a 13-frame cycle moves to the next one: n = 8 with k = 0
      // gives 12, which becomes 13.
      if (t % 13 == 12) ++t;
    }
    return static_cast<u16>(t % MAC_FN_MODULO);
  }
  // T3 is sent before T2, so these three reads must keep their order.
  const s32 vl_T1 = static_cast<s32>(r.Get(5));
  const s32 vl_T3 = static_cast<s32>(r.Get(6));
  const s32 vl_T2 = static_cast<s32>(r.Get(5));
  // Rebuilds the frame number from its remainders modulo 51 and 26. T1 = 1, T3 = 10, T2 = 20 gives
  // 51 * 16 + 10 + 1326 = 2152, and 2152 % 51 is 10 and 2152 % 26 is 20. Mod is needed because T2
  // can be up to 31, which makes the difference negative when T3 is small: -5 becomes 21.
  return static_cast<u16>((51 * Mod(vl_T3 - vl_T2 + 26, 26) + static_cast<u32>(vl_T3) + 1326u * static_cast<u32>(vl_T1)) %
                          MAC_FN_MODULO);
}

void mac08_19GetPacketTimingAdvanceIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketTimingAdvance* pp_PTA,
                                      u32* pp_BitIndex) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  // The value and the index with its timeslot are independent options. An absent one leaves its
  // fields untouched, so the caller presets them.
  if (r.Bit()) pp_PTA->v_Value = r.Get8(6);
  if (r.Bit()) {
    pp_PTA->v_Index = r.Get8(4);
    pp_PTA->v_TimeslotNumber = r.Get8(3);
  }
}

void mac08_17GetGlobalPacketTimingAdvanceIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_TA* pp_GPTA, u32* pp_BitIndex) {
  // Three independent options follow each other: the timing advance value, the uplink index with
  // timeslot, and the downlink index with timeslot. Absent ones leave the caller's presets in
  // place.
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  if (r.Bit()) pp_GPTA->v_TimingAdvValue = r.Get8(6);
  if (r.Bit()) {
    pp_GPTA->v_UplinkTAIndex = r.Get8(4);
    pp_GPTA->v_UplinkTATimeslotNumber = r.Get8(3);
  }
  if (r.Bit()) {
    pp_GPTA->v_DownlinkTAIndex = r.Get8(4);
    pp_GPTA->v_DownlinkTATimeslotNumber = r.Get8(3);
  }
}

void mac08_20GetBtsDownPowerControlStruct(const u8* pp_Csn1Msg, u32 vp_MsgSize,
                                          t_mac_BtsDownPowerControl* pp_BtsDownPowerControl, u32* pp_BitIndex,
                                          bool vp_BtsPwrCtrlModePresent) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  // Without the element nothing is written, and the caller's 0xFF fill remains as the sign that no
  // power control was sent.
  if (!r.Bit()) return;
  pp_BtsDownPowerControl->v_P0 = r.Get8(4);
  // The mode bit exists only in some messages. When the caller says it is not there, no bit may be
  // consumed, or v_PrMode would be read one position too late.
  pp_BtsDownPowerControl->v_BtsPwrCtrlMode = vp_BtsPwrCtrlModePresent ? r.Get8(1) : 0;
  pp_BtsDownPowerControl->v_PrMode = r.Get8(1);
}

void mac08_18GetPowerControlParametersIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, u8* vp_Alpha, u8* pp_Gamma,
                                         u8* vp_Timeslot, u32* pp_BitIndex) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  *vp_Alpha = r.Get8(4);
  // The mask is collected locally and then assigned whole, so unlike with mac08_ReadUsfList the
  // caller need not clear it. A null vp_Timeslot is allowed for callers that want only alpha and
  // the gammas.
  u8 vl_Timeslots = 0;
  for (u8 i = 0; i < 8; ++i) {
    if (!r.Bit()) continue;
    pp_Gamma[i] = r.Get8(5);
    vl_Timeslots |= ar_mac_TimeslotAlloc[i];
  }
  if (vp_Timeslot != nullptr) *vp_Timeslot = vl_Timeslots;
}

void mac08_22GetGlobalPowerCtrlParametersIe(const u8* pp_Csn1Msg, u32 vp_MsgSize,
                                            t_mac_GlobalPowCtrlParam* pp_DecodedGlobalPowCtrlParam, u32* pp_BitIndex) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  t_mac_GlobalPowCtrlParam& p = *pp_DecodedGlobalPowCtrlParam;
  // Declarators are evaluated from left to right, so the three fields are read in message order.
  // Alpha is then limited to 10 and both averaging values to 25; a received 31 is stored as 25.
  const u8 vl_Alpha = r.Get8(4), vl_TAvgW = r.Get8(5), vl_TAvgT = r.Get8(5);
  p.v_Alpha = vl_Alpha > 10 ? 10 : vl_Alpha;
  p.v_TAvgW = vl_TAvgW > 25 ? 25 : vl_TAvgW;
  p.v_TAvgT = vl_TAvgT > 25 ? 25 : vl_TAvgT;
  p.v_Pb = r.Get8(4);
  p.v_PcMeas = r.Get8(1);
  r.Skip(1);
  p.v_NAvgI = r.Get8(4);
}

bool mac08_16GetFrequencyParametersIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, u32* pp_BitIndex, u8* pp_FreqParamsIe) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  // The element is walked only to find its end, and then its bits are copied undecoded from this
  // start. Each branch must consume exactly as many bits as mac08_27DecodeFrequencyParametersIe
  // does for the same form, or the fields after the element are misread.
  const u32 vl_Start = *pp_BitIndex;
  switch (r.Get(2)) {
    case 0:
      r.Skip(10);
      break;
    case 1:
      r.Skip(10);
      if (r.Bit()) {
        r.Skip(2);
        if (r.Bit()) r.Skip(2);
      }
      break;
    case 2:
      r.Skip(12);
      while (mac08_More(r)) r.Skip(4);
      if (r.Bit()) {
        while (mac08_More(r)) r.Skip(6);
      } else {
        // The 6-bit field holds the bitmap length minus one, so 0 still means one bit to skip.
        r.Skip(r.Get(6) + 1);
      }
      break;
    default:
      r.Skip(12);
      // The 4-bit field counts octets from 3, so 3 to 18 octets are skipped.
      r.Skip(8 * (r.Get(4) + 3));
      break;
  }
  return mac08_CopyRaw(pp_Csn1Msg, vp_MsgSize, vl_Start, *pp_BitIndex, pp_FreqParamsIe, MAC_RAW_FREQ_SIZE);
}

u8 mac08_25DecodeGprsMAIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_MobileAllocation* pp_MA, u32* pp_BitIndex) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  // This element carries no MAIO. The field is reset here, so a caller that knows the MAIO must
  // store it after this call.
  pp_MA->v_Maio = 0xFF;
  pp_MA->v_Hsn = r.Get8(6);
  u8 al_Rfl[1 + MAC_NB_RFL] = {0};
  while (mac08_More(r)) {
    const u8 vl_Rfl = r.Get8(4);
    // Element 0 holds the count and the numbers follow from element 1, the form handed to
    // mac05_07GetFreqListFromRflNumbers. Surplus numbers are still read but dropped, which keeps
    // the bit position right.
    if (al_Rfl[0] < MAC_NB_RFL) al_Rfl[1 + al_Rfl[0]++] = vl_Rfl;
  }
  u8 al_Index[MAC_NB_FREQ];
  u8 vl_NbIndex = 0;
  u8 al_Bitmap[8] = {0};
  u8 vl_BitmapLength = 0;
  const bool vl_IndexForm = r.Bit();
  if (vl_IndexForm) {
    while (mac08_More(r)) {
      const u8 vl_Index = r.Get8(6);
      if (vl_NbIndex < MAC_NB_FREQ) al_Index[vl_NbIndex++] = vl_Index;
    }
  } else {
    // The length runs from 1 to 64, which just fits the 8 bytes of al_Bitmap.
    vl_BitmapLength = static_cast<u8>(r.Get(6) + 1);
    for (u8 i = 0; i < vl_BitmapLength; ++i) {
      if (r.Bit()) al_Bitmap[i / 8] |= static_cast<u8>(0x80 >> (i % 8));
    }
  }
  u16 al_Ref[MAC_NB_FREQ];
  // The indices or the bitmap refer to a reference list: the one built from the received RFL
  // numbers or, when none were sent, the cell allocation. It is chosen only after the whole
  // element is read, so the position is past the element even when the list is empty.
  if (al_Rfl[0] != 0) {
    mac05_07GetFreqListFromRflNumbers(al_Ref, al_Rfl);
  } else {
    std::memcpy(al_Ref, s_mac_CellInfo.a_CellAllocation, sizeof al_Ref);
  }
  if (al_Ref[0] == MAC_FREQ_END) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_EMPTY_REF);
    return MAC_DEC_FREQ;
  }
  if (vl_IndexForm) {
    // In the index form the allocation is the reference list minus the listed positions. They are
    // removed from the last received to the first, so with indices sent in rising order, such as 2
    // and 5, taking out 5 does not disturb position 2.
    std::memcpy(pp_MA->a_Freq, al_Ref, sizeof al_Ref);
    while (vl_NbIndex > 0) mac05_04RemoveFreqFromFreqList(pp_MA->a_Freq, al_Index[--vl_NbIndex]);
  } else {
    mac05_05DecodeBitmap(vl_BitmapLength, al_Bitmap, al_Ref, pp_MA->a_Freq, 0);
  }
  mac05_17InitializeNbFreq(pp_MA);
  if (pp_MA->v_NbFreq == 0) {
    // An empty allocation still returns MAC_DEC_OK. A caller must look at v_NbFreq, as
    // mac08_CheckAllocation does.
    pp_MA->v_NbFreq = 0xFF;
  } else {
    pp_MA->v_FreqBand = mac05_18ArfcnInWhichBand(pp_MA->a_Freq[0]);
  }
  return MAC_DEC_OK;
}

// Decodes one of four forms into pp_MA: a single ARFCN, a reference to a stored allocation, a
// direct allocation, or a direct frequency list. What gets through is checked in common at the
// end; on any other result pp_MA may be partly written.
u8 mac08_27DecodeFrequencyParametersIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_MobileAllocation* pp_MA,
                                       u32* pp_BitIndex) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  switch (r.Get(2)) {
    case 0:
      std::memset(pp_MA->a_Freq, 0xFF, sizeof pp_MA->a_Freq);
      pp_MA->v_MaNumber = MAC_MA_DIRECT;
      pp_MA->v_NbFreq = 1;
      // A single frequency does not hop, so MAIO and HSN are marked as absent.
      pp_MA->v_Maio = pp_MA->v_Hsn = 0xFF;
      pp_MA->a_Freq[0] = mac05_StoredArfcn(static_cast<u16>(r.Get(10)));
      break;
    case 1: {
      const u8 vl_Maio = r.Get8(6), vl_Number = r.Get8(4);
      u8 vl_Cm1 = 0xFF, vl_Cm2 = 0xFF;
      if (r.Bit()) {
        vl_Cm1 = r.Get8(2);
        if (r.Bit()) vl_Cm2 = r.Get8(2);
      }
      // Change marks qualify a reference to a stored allocation, so they are refused together with
      // the number reserved for direct ones.
      if (vl_Cm1 != 0xFF && vl_Number == MAC_MA_DIRECT) return MAC_DEC_INVALID;
      const u8 vl_Mark = s_mac_CellInfo.v_ChangeMark;
      // With marks present, one of the two must match the current mark of the cell. Marks 1 and 2
      // are accepted when the cell has 2, but not when it has 3. Without marks no comparison is
      // made.
      if (vl_Cm1 != 0xFF && vl_Cm1 != vl_Mark && vl_Cm2 != vl_Mark) return MAC_DEC_FREQ;
      if (mac05_12GetMobileAllocFromMaNumber(pp_MA, vl_Number) == nullptr) return MAC_DEC_FREQ;
      pp_MA->v_Maio = vl_Maio;
      break;
    }
    case 2: {
      const u8 vl_Maio = r.Get8(6);
      pp_MA->v_MaNumber = MAC_MA_DIRECT;
      const u8 vl_Result = mac08_25DecodeGprsMAIe(pp_Csn1Msg, vp_MsgSize, pp_MA, pp_BitIndex);
      if (vl_Result != MAC_DEC_OK) return vl_Result;
      // Must follow the call above, which sets v_Maio to 0xFF.
      pp_MA->v_Maio = vl_Maio;
      break;
    }
    default: {
      pp_MA->v_MaNumber = MAC_MA_DIRECT;
      pp_MA->v_Maio = r.Get8(6);
      pp_MA->v_Hsn = r.Get8(6);
      const u8 vl_Length = static_cast<u8>(r.Get(4) + 3);
      // Room for the longest list, 15 + 3 octets.
      u8 al_List[18];
      for (u8 i = 0; i < vl_Length; ++i) al_List[i] = r.Get8(8);
      mac05_DecodeFreqList(al_List, vl_Length, pp_MA->a_Freq);
      mac05_17InitializeNbFreq(pp_MA);
      break;
    }
  }
  return mac08_CheckAllocation(pp_MA);
}

// ---------------------------------------------------------------- messages

u8 mac08_00DecodePacketAccessReject(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketAccessReject* pp_PAR) {
  // Decoding starts behind the first octet. The address is stepped over according to its prefix
  // and not stored: 0 has 32 bits, 10 has 27 and 11 has 6.
  u32 vl_Index = 8;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  if (!r.Bit()) {
    r.Skip(32);
  } else if (!r.Bit()) {
    r.Skip(27);
  } else {
    r.Skip(6);
  }
  pp_PAR->v_T3172Value = 0;
  if (r.Bit()) {
    const u32 vl_Wait = r.Get(8);
    // The unit bit comes after the count and selects steps of 20 ms or whole seconds, with the
    // result in milliseconds: a count of 5 gives 100 or 5000. Without the option the value stays
    // 0.
    pp_PAR->v_T3172Value = vl_Wait * (r.Bit() ? 20u : 1000u);
  }
  return MAC_DEC_OK;
}

u8 mac08_01DecodePacketDownlinkAssignment(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketDownlinkAssignment* pp_PDA) {
  u32 vl_Index = 8;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  t_mac_PacketDownlinkAssignment& a = *pp_PDA;
  FillFF(&a, sizeof a);
  a.v_PDAInIdle52 = 0;
  if (r.Bit()) r.Skip(16);
  if (!r.Bit()) {
    r.Skip(6);
    // An assignment addressed by the 6-bit form has no TLLI. The 0 replaces the 0xFF fill to show
    // that.
    a.v_Tlli = 0;
  } else if (!r.Bit()) {
    a.v_Tlli = r.Get(32);
  } else {
    return MAC_DEC_INVALID;
  }
  if (r.Bit()) return MAC_DEC_INVALID;
  a.v_MacMode = ar_mac_MacMode[r.Get(2)];
  a.v_RlcMode = r.Get8(1);
  a.v_ControlAck = r.Get8(1);
  a.v_TimeslotAllocation = r.Get8(8);
  mac08_19GetPacketTimingAdvanceIe(pp_Csn1Msg, vp_MsgSize, &a.s_PacketTimingAdvance, &vl_Index);
  mac08_20GetBtsDownPowerControlStruct(pp_Csn1Msg, vp_MsgSize, &a.s_BtsDownPowerControl, &vl_Index, true);
  if (r.Bit()) {
    a.v_FIType = 2;
    a.v_Tsc = r.Get8(3);
    // The frequency parameters are kept as raw bits here, whereas the uplink assignment and the
    // timeslot reconfigure decode them at once.
    if (!mac08_16GetFrequencyParametersIe(pp_Csn1Msg, vp_MsgSize, &vl_Index, a.a_FrequencyInfoAT)) {
      return MAC_DEC_INVALID;
    }
  }
  if (r.Bit()) a.v_DwTfi = r.Get8(5);
  if (r.Bit()) mac08_18GetPowerControlParametersIe(pp_Csn1Msg, vp_MsgSize, &a.v_Alpha, a.a_Gamma, nullptr, &vl_Index);
  if (r.Bit()) a.v_StartingTime = mac08_21GetStartingTime(pp_Csn1Msg, vp_MsgSize, &vl_Index);
  if (r.Bit()) mac08_ReadMeasMapping(r, &a.s_MeasurementMapping);
  return MAC_DEC_OK;
}

u8 mac08_12DecodePacketUplinkAssignment(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketUplinkAssignment* pp_PUA,
                                        u8 vp_MessageLength) {
  u32 vl_Index = 8;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  t_mac_PacketUplinkAssignment& a = *pp_PUA;
  FillFF(&a, sizeof a);
  if (r.Bit()) r.Skip(16);
  // The address is skipped by prefix: 0 has 6 bits, 10 has 32, 110 has 16 and 111 has 27.
  if (!r.Bit()) {
    r.Skip(6);
  } else if (!r.Bit()) {
    r.Skip(32);
  } else if (!r.Bit()) {
    r.Skip(16);
  } else {
    r.Skip(27);
  }
  if (r.Bit()) return MAC_DEC_INVALID;
  a.v_DataCs = r.Get8(2);
  a.v_TlliCs = r.Get8(1);
  mac08_19GetPacketTimingAdvanceIe(pp_Csn1Msg, vp_MsgSize, &a.s_PacketTimingAdvance, &vl_Index);
  if (r.Bit()) {
    a.v_Tsc = r.Get8(3);
    const u8 vl_Result = mac08_27DecodeFrequencyParametersIe(pp_Csn1Msg, vp_MsgSize, &a.s_MobileAllocationAT, &vl_Index);
    if (vl_Result != MAC_DEC_OK) return vl_Result;
  }
  switch (r.Get(2)) {
    case 1: {
      t_mac_DynAllocUp& d = a.u_UpAlloc.s_DynAlloc;
      // Clears the 0xFF fill, because mac08_ReadUsfList only adds bits.
      d.v_TimeslotAllocation = 0;
      a.v_AllocType = r.Bit() ? MAC_ALLOC_EXT_DYNAMIC : MAC_ALLOC_DYNAMIC;
      // No mode bit is sent with P0 here, so the fields are read directly and v_BtsPwrCtrlMode
      // keeps its 0xFF.
      if (r.Bit()) {
        a.s_BtsDownPowerControl.v_P0 = r.Get8(4);
        a.s_BtsDownPowerControl.v_PrMode = r.Get8(1);
      }
      d.v_UsfGranularity = r.Get8(1);
      if (r.Bit()) d.v_Tfi = r.Get8(5);
      // The field counts from 9, so the range is 9 to 264 and needs 16 bits. 0 means that no
      // number was sent.
      d.v_NbBlocksGranted = r.Bit() ? static_cast<u16>(r.Get(8) + 9) : 0;
      a.v_StartingTime = r.Bit() ? mac08_21GetStartingTime(pp_Csn1Msg, vp_MsgSize, &vl_Index) : u16{MAC_NO_TIME};
      mac08_ReadUsfList(r, &d, &a.v_Alpha, a.a_Gamma);
      break;
    }
    case 2: {
      a.v_AllocType = MAC_ALLOC_SINGLE;
      const u8 vl_Ts = r.Get8(3);
      a.u_UpAlloc.s_SingleAlloc.v_Timeslot = vl_Ts;
      if (r.Bit()) {
        a.v_Alpha = r.Get8(4);
        // Only the gamma of the assigned timeslot is set; three bits keep the index within 0 to 7.
        a.a_Gamma[vl_Ts] = r.Get8(5);
      }
      mac08_20GetBtsDownPowerControlStruct(pp_Csn1Msg, vp_MsgSize, &a.s_BtsDownPowerControl, &vl_Index, true);
      // No presence bit precedes the starting time in this form, nor in the fixed allocation
      // below.
      a.v_StartingTime = mac08_21GetStartingTime(pp_Csn1Msg, vp_MsgSize, &vl_Index);
      break;
    }
    case 3: {
      t_mac_FixedAllocUp& f = a.u_UpAlloc.s_FixedAlloc;
      a.v_AllocType = MAC_ALLOC_FIXED;
      f.v_TimeslotAllocation = 0;
      if (r.Bit()) f.v_Tfi = r.Get8(5);
      f.v_FinalAlloc = r.Get8(1);
      f.v_DwCtrlTimeslot = r.Get8(3);
      mac08_20GetBtsDownPowerControlStruct(pp_Csn1Msg, vp_MsgSize, &a.s_BtsDownPowerControl, &vl_Index, true);
      // A 0 announces a plain timeslot mask; a 1 announces power control parameters, whose
      // timeslot bits then form the mask. The timeslot reconfigure message uses these bits the
      // same way.
      if (!r.Bit()) {
        f.v_TimeslotAllocation = r.Get8(8);
      } else {
        mac08_18GetPowerControlParametersIe(pp_Csn1Msg, vp_MsgSize, &a.v_Alpha, a.a_Gamma, &f.v_TimeslotAllocation,
                                            &vl_Index);
      }
      r.Skip(1);
      a.v_StartingTime = mac08_21GetStartingTime(pp_Csn1Msg, vp_MsgSize, &vl_Index);
      if (r.Bit()) return MAC_DEC_INVALID;
      if (!r.Bit()) {
        f.v_BBP = r.Get8(1);
        f.v_BitmapLength = r.Get8(7);
      } else {
        f.v_BBP = 0;
        // Without an explicit length the bitmap fills the rest of the message. The limit of 127 is
        // also the largest value of the explicit 7-bit field.
        f.v_BitmapLength = mac08_RestLength(r, vp_MessageLength, 127);
      }
      mac08_ReadAllocBitmap(r, &f);
      break;
    }
    default:
      return MAC_DEC_INVALID;
  }
  return MAC_DEC_OK;
}

u8 mac08_11DecodePacketTimeslotReconfigure(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketTimeslotReconfigure* pp_PTR,
                                           u8 vp_MessageLength) {
  // Starts seven bits later than the other decoders, which steps over a flag and a 6-bit address.
  u32 vl_Index = 15;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  if (r.Bit()) return MAC_DEC_INVALID;
  t_mac_PacketTimeslotReconfigure& a = *pp_PTR;
  FillFF(&a, sizeof a);
  a.v_DataCs = r.Get8(2);
  mac08_17GetGlobalPacketTimingAdvanceIe(pp_Csn1Msg, vp_MsgSize, &a.s_TimingAdvance, &vl_Index);
  a.v_RlcModeDw = r.Get8(1);
  // The bit is moved to the top with the rest set, giving 0xFF for 1 and 0x7F for 0. The downlink
  // assignment stores the plain bit instead.
  a.v_CtrlAck = static_cast<u8>(r.Get(1) << 7 | 0x7F);
  if (r.Bit()) a.v_DwTfi = r.Get8(5);
  // The uplink TFI arrives before the allocation type is known, so it is held here until the
  // matching member of u_UpAlloc can be filled.
  const u8 vl_UpTfi = r.Bit() ? r.Get8(5) : 0xFF;
  a.v_TimeslotAllocDw = r.Get8(8);
  if (r.Bit()) {
    a.v_Tsc = r.Get8(3);
    const u8 vl_Result = mac08_27DecodeFrequencyParametersIe(pp_Csn1Msg, vp_MsgSize, &a.s_MobileAllocation, &vl_Index);
    if (vl_Result != MAC_DEC_OK) return vl_Result;
  }
  if (r.Bit()) {
    t_mac_FixedAllocUp& f = a.u_UpAlloc.s_FixedAlloc;
    a.v_AllocType = MAC_ALLOC_FIXED;
    f.v_Tfi = vl_UpTfi;
    f.v_TimeslotAllocation = 0;
    if (r.Bit()) {
      mac08_18GetPowerControlParametersIe(pp_Csn1Msg, vp_MsgSize, &a.v_Alpha, a.a_Gamma, &f.v_TimeslotAllocation,
                                          &vl_Index);
    } else {
      f.v_TimeslotAllocation = r.Get8(8);
    }
    f.v_FinalAlloc = r.Get8(1);
    f.v_DwCtrlTimeslot = r.Get8(3);
    mac08_20GetBtsDownPowerControlStruct(pp_Csn1Msg, vp_MsgSize, &a.s_BtsDownPowerControl, &vl_Index, true);
    if (r.Bit()) mac08_ReadMeasMapping(r, &a.s_MeasurementMapping);
    a.v_StartingTime = mac08_21GetStartingTime(pp_Csn1Msg, vp_MsgSize, &vl_Index);
    if (r.Bit()) return MAC_DEC_INVALID;
    if (r.Bit()) {
      f.v_BBP = 0;
      f.v_BitmapLength = mac08_RestLength(r, vp_MessageLength, 64);
    } else {
      f.v_BBP = r.Get8(1);
      f.v_BitmapLength = r.Get8(7);
    }
    mac08_ReadAllocBitmap(r, &f);
  } else {
    t_mac_DynAllocUp& d = a.u_UpAlloc.s_DynAlloc;
    d.v_TimeslotAllocation = 0;
    d.v_Tfi = vl_UpTfi;
    a.v_AllocType = r.Bit() ? MAC_ALLOC_EXT_DYNAMIC : MAC_ALLOC_DYNAMIC;
    if (r.Bit()) {
      a.s_BtsDownPowerControl.v_P0 = r.Get8(4);
      a.s_BtsDownPowerControl.v_PrMode = r.Get8(1);
    }
    d.v_UsfGranularity = r.Get8(1);
    d.v_NbBlocksGranted = r.Bit() ? static_cast<u16>(r.Get(8) + 9) : 0;
    a.v_StartingTime = r.Bit() ? mac08_21GetStartingTime(pp_Csn1Msg, vp_MsgSize, &vl_Index) : u16{MAC_NO_TIME};
    mac08_ReadUsfList(r, &d, &a.v_Alpha, a.a_Gamma);
  }
  return MAC_DEC_OK;
}

u8 mac08_10DecodePacketTbfRelease(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketTbfRelease* pp_PacketTbfRelease) {
  u32 vl_Index = 8;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  if (!r.Bit()) r.Skip(6);
  // All three fields are written on each call, so no 0xFF fill is needed beforehand.
  pp_PacketTbfRelease->v_UplinkRelease = r.Get8(1);
  pp_PacketTbfRelease->v_DownlinkRelease = r.Get8(1);
  pp_PacketTbfRelease->v_RelCause = r.Get8(4);
  return MAC_DEC_OK;
}

u8 mac08_03DecodePacketPowerControlTimingAdvance(const u8* pp_Csn1Msg, u32 vp_MsgSize,
                                                 t_mac_PacketPwrCtrlTimingAdv* pp_PacketPwrCtrlTimingAdv) {
  u32 vl_Index = 8;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  t_mac_PacketPwrCtrlTimingAdv& a = *pp_PacketPwrCtrlTimingAdv;
  FillFF(&a, sizeof a);
  if (!r.Bit()) {
    r.Skip(6);
  } else if (!r.Bit()) {
    return MAC_DEC_INVALID;
  } else {
    // The long address prefixes are the reverse of the uplink assignment: here 110 has 27 bits and
    // 111 has 16.
    r.Skip(r.Bit() ? 16 : 27);
  }
  if (r.Bit()) return MAC_DEC_INVALID;
  if (r.Bit()) mac08_22GetGlobalPowerCtrlParametersIe(pp_Csn1Msg, vp_MsgSize, &a.s_GlobalPowCtrlParam, &vl_Index);
  // A 0 means that both parts follow, timing advance first. 10 leaves only the timing advance and
  // 11 only the power control parameters.
  bool vl_Ta = true, vl_Pc = true;
  if (r.Bit()) {
    if (r.Bit()) {
      vl_Ta = false;
    } else {
      vl_Pc = false;
    }
  }
  if (vl_Ta) mac08_17GetGlobalPacketTimingAdvanceIe(pp_Csn1Msg, vp_MsgSize, &a.s_GlobalPacketTimingAdv, &vl_Index);
  if (vl_Pc) mac08_18GetPowerControlParametersIe(pp_Csn1Msg, vp_MsgSize, &a.v_Alpha, a.a_Gamma, nullptr, &vl_Index);
  const u8 vl_Global = a.s_GlobalPowCtrlParam.v_Alpha;
  // Alpha can arrive both in the global parameters and per timeslot. Two different values make the
  // message invalid; if one is missing it is still 0xFF from the fill and there is no conflict.
  if (a.v_Alpha != 0xFF && vl_Global != 0xFF && a.v_Alpha != vl_Global) return MAC_DEC_INVALID;
  return MAC_DEC_OK;
}

u8 mac08_04DecodePacketQueuingNotification(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketQueuingNotification* pp_PQN) {
  u32 vl_Index = 8;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  // Only the address form with prefix 111 is evaluated. For others the result is still MAC_DEC_OK
  // and v_Tqi is unchanged, so the caller must preset it.
  if (r.Get(3) != 7) return MAC_DEC_OK;
  r.Skip(27);
  pp_PQN->v_Tqi = static_cast<u16>(r.Get(16));
  return MAC_DEC_OK;
}

u8 mac08_02DecodePacketPdchRelease(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketPdchRelease* pp_PacketPdchRelease) {
  u32 vl_Index = 8;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  // With a 1 the message lists the timeslots that stay available. Otherwise only the timeslot the
  // block was received on is withdrawn.
  if (r.Bit()) {
    pp_PacketPdchRelease->v_TimeslotAvailable = r.Get8(8);
    return MAC_DEC_OK;
  }
  // An unknown receiving timeslot withdraws none.
  const u8 vl_Tn = s_mac_UpAndDwTbf.v_ReceivedCtrlBlockTn;
  // The complement is computed as int, so the cast cuts it back to eight timeslot bits. The range
  // test also protects the table access.
  pp_PacketPdchRelease->v_TimeslotAvailable = vl_Tn < 8 ? static_cast<u8>(~ar_mac_TimeslotAlloc[vl_Tn]) : 0xFF;
  return MAC_DEC_OK;
}
