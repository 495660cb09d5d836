// Decoders of the packet assignments RR hands over from CCCH (IMMEDIATE
// ASSIGNMENT for a TBF) and from the dedicated channel (PDCH ASSIGNMENT
// COMMAND), into the records of the PACCH assignments.
#include <cstring>

#include "mac08read.h"

// Turns the two assignment messages into the uplink and downlink records that packet-channel
// assignments also use. Both decoders walk fixed octets first and then read bits through a
// t_mac_Reader, whose bit index is shared with the helper decoders, so the order of the reads is
// the layout of the message. Frequencies are resolved at once where the cell's list is at hand;
// some downlink ones are kept as raw octets with v_FIType naming their form. This variable is set
// by mac08_14DecodeCcchImmediateAssignment before its two rest-octet readers, which use it as the
// timeslot and as the index into a_Gamma.
u8 vl_mac_TimeslotNumber;

namespace {

// IA_PAGE to IA_MA are octet offsets in the IMMEDIATE ASSIGNMENT, and the three masks after them
// apply to the octet at IA_PAGE. The FI_ values are those stored in v_FIType. RAW_MA_KEPT is a
// length octet plus nine.
enum : u8 {
  IA_PAGE = 3, IA_PCD = 4, IA_TA = 10, IA_MA = 11, IA_TBF = 0x10, IA_DOWNLINK = 0x20, IA_FIRST_OF_TWO = 0x40,
  IEI_STARTING_TIME = 0x7C, PCD_HOPPING = 0x10,
  PA_CELL_CHANNEL = 0x62, PA_FREQ_LIST_AT = 0x05, PA_MA_AT = 0x72, PA_FREQ_LIST_BT = 0x19, PA_CHANNEL_BT = 0x1C,
  PA_FCS_BT = 0x1E, PA_MA_BT = 0x21, PA_UPLINK = 0x22, PA_DOWNLINK = 0x23,
  CELL_CHANNEL_SIZE = 16, FCS_SIZE = 9, RAW_MA_KEPT = 10, FI_IA = 1, FI_MA_AT = 3, FI_MA_BT = 4, FI_MA_BOTH = 5,
};

// Absolute starting time: T1' (5), T3 (6), T2 (5).
u16 AbsoluteTime(const t_mac_Reader& r) {
  // Each initializer is complete before the next begins, so the three reads follow the bit order
  // T1', T3, T2.
  const s32 t1 = static_cast<s32>(r.Get(5)), t3 = static_cast<s32>(r.Get(6)), t2 = static_cast<s32>(r.Get(5));
  // T3 - T2 can be as low as -31, which is still negative after adding 26; the second addition and
  // modulo bring it into 0..25. With T1' = 1, T3 = 10, T2 = 20 this gives 16, and the frame is 51
  // * 16 + 10 + 1326 = 2152, which is 10 modulo 51 and 20 modulo 26.
  const s32 vl_Mid = ((t3 - t2 + 26) % 26 + 26) % 26;
  // The modulo matters only for a T3 above 50, which six bits allow: the largest regular sum is
  // 1326 * 31 + 51 * 25 + 50 = 42431.
  return static_cast<u16>(static_cast<u32>(51 * vl_Mid + t3 + 1326 * t1) % MAC_FN_MODULO);
}

// A first frequency in no band: the allocation cannot be used.
bool NoBand(const t_mac_MobileAllocation& rp_Ma) {
  // The end mark is tested first, so the band lookup is not asked about an empty list.
  return rp_Ma.a_Freq[0] == MAC_FREQ_END || mac05_18ArfcnInWhichBand(rp_Ma.a_Freq[0]) == 0;
}

// Selection over vp_List by a 04.08 Mobile Allocation (length octet and
// bitmap), at most vp_Room bytes of it readable.
void SelectByMa(const u8* pp_Ma, u32 vp_Room, const u16* pp_List, t_mac_MobileAllocation* pp_Out) {
  // vp_Room counts the length octet too and must be at least 1, otherwise vp_Room - 1 wraps round.
  u32 vl_Bytes = pp_Ma[0] & 0x1Fu;
  if (vl_Bytes + 1 > vp_Room) vl_Bytes = vp_Room - 1;
  // Eight octets are 64 bits, one for each entry a list of MAC_NB_FREQ can hold.
  if (vl_Bytes > 8) vl_Bytes = 8;
  mac05_05DecodeBitmap(static_cast<u8>(8 * vl_Bytes), pp_Ma + 1, pp_List, pp_Out->a_Freq, 1);
  mac05_17InitializeNbFreq(pp_Out);
}

// A single channel: number 15, one ARFCN, no MAIO or HSN.
u8 SingleChannel(t_mac_MobileAllocation* pp_Ma, u16 vp_Arfcn) {
  // Filling with 0xFF makes each entry MAC_FREQ_END, so the list ends right after the one ARFCN
  // written below.
  std::memset(pp_Ma->a_Freq, 0xFF, sizeof pp_Ma->a_Freq);
  pp_Ma->v_MaNumber = MAC_MA_DIRECT;
  pp_Ma->v_NbFreq = 1;
  pp_Ma->v_Maio = pp_Ma->v_Hsn = 0xFF;
  pp_Ma->a_Freq[0] = mac05_StoredArfcn(vp_Arfcn);
  // The band is looked up from the stored form of the ARFCN, not from the number received. On band
  // 0 the record has already been overwritten, so a caller must not go on using it.
  pp_Ma->v_FreqBand = mac05_18ArfcnInWhichBand(pp_Ma->a_Freq[0]);
  return pp_Ma->v_FreqBand == 0 ? MAC_DEC_INVALID : MAC_DEC_OK;
}

// Final check of a decoded list. An empty list or one in no band gives MAC_DEC_INVALID, while a
// usable list that fails the band compliance test gives MAC_DEC_FREQ, so callers can tell a bad
// message from frequencies that cannot be served.
u8 ListResult(t_mac_MobileAllocation* pp_Ma) {
  if (NoBand(*pp_Ma)) return MAC_DEC_INVALID;
  pp_Ma->v_FreqBand = mac05_18ArfcnInWhichBand(pp_Ma->a_Freq[0]);
  // Only the band test is requested; the 0xFF and null arguments belong to tests not asked for.
  if (mac05_08TestIfAllocIsCompliant(MAC_TEST_BAND, 0xFF, 0xFF, pp_Ma, 0xFF, 0xFF, 0xFF, nullptr) != 0) {
    return MAC_DEC_FREQ;
  }
  return MAC_DEC_OK;
}

}  // namespace

// Reads the description from its three training sequence bits on, so the index must stand after
// the octet with the timeslot. The next bits choose between hopping, a reference to a stored
// allocation, and a single ARFCN. For hopping, only MAIO and HSN are in the description: the
// caller must have put the frequency list into the record beforehand.
u8 mac08_28DecodePacketChannelDescriptionIe(const u8* pp_Csn1Msg, u32 vp_MsgSize,
                                            t_mac_MobileAllocation* pp_MobileAllocation, u32* pp_BitIndex) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  t_mac_MobileAllocation& m = *pp_MobileAllocation;
  r.Skip(3);
  if (r.Bit()) {
    // A count of 0 or 0xFF means that no list was filled in, and hopping over nothing is refused.
    if (m.v_NbFreq == 0 || m.v_NbFreq == 0xFF) return MAC_DEC_INVALID;
    m.v_Maio = r.Get8(6);
    m.v_Hsn = r.Get8(6);
    m.v_MaNumber = MAC_MA_DIRECT;
    return MAC_DEC_OK;
  }
  if (r.Bit()) {
    r.Skip(1);
    const u8 vl_Maio = r.Get8(6);
    const u8 vl_Number = r.Bit() ? MAC_MA_DIRECT : MAC_MA_SI13;
    // The lookup is handed the whole record, so the MAIO read above is stored only after it.
    if (mac05_12GetMobileAllocFromMaNumber(&m, vl_Number) == nullptr) return MAC_DEC_FREQ;
    m.v_Maio = vl_Maio;
    if (r.Bit()) {
      const u8 vl_Mark = r.Get8(2);
      // The change mark is compared only for the SI13 allocation; a difference means that the
      // stored allocation belongs to another version of the cell's information. For number 15 the
      // two bits are read and ignored.
      if (vl_Mark != s_mac_CellInfo.v_ChangeMark && vl_Number == MAC_MA_SI13) return MAC_DEC_FREQ;
    }
    return MAC_DEC_OK;
  }
  r.Skip(1);
  return SingleChannel(&m, static_cast<u16>(r.Get(10)));
}

// pp_FreqList starts at the length octet and vp_Size counts from there. A length reaching past the
// buffer is cut: 20 announced with 11 bytes available decodes 10.
u8 mac08_31DecodeMaFromFrequencyList(const u8* pp_FreqList, u32 vp_Size, t_mac_MobileAllocation* pp_Ma) {
  if (vp_Size == 0) return MAC_DEC_INVALID;
  u32 vl_Length = pp_FreqList[0];
  if (vl_Length + 1 > vp_Size) vl_Length = vp_Size - 1;
  mac05_DecodeFreqList(pp_FreqList + 1, static_cast<u8>(vl_Length > 255 ? 255 : vl_Length), pp_Ma->a_Freq);
  mac05_17InitializeNbFreq(pp_Ma);
  return ListResult(pp_Ma);
}

u8 mac08_32DecodeMaFromMaBitmapAndCellAlloc(const u8* pp_MaBitmap, u32 vp_Size, const u16* pp_CellAlloc,
                                            t_mac_MobileAllocation* pp_Ma) {
  // SelectByMa subtracts the length octet from the size, so it cannot be given zero.
  if (vp_Size == 0) return MAC_DEC_INVALID;
  SelectByMa(pp_MaBitmap, vp_Size, pp_CellAlloc, pp_Ma);
  return ListResult(pp_Ma);
}

// Resolves the raw downlink form built by mac08_14DecodeCcchImmediateAssignment: two octets of
// channel description, the length octet of the mobile allocation, then its bitmap. The bitmap
// comes first because the hopping branch of the description decoder needs a filled list. With
// length 0 the record's earlier frequencies stay in place.
u8 mac08_30DecodeCcchFreqParamsForDw(const u8* a_FrequencyParams, t_mac_MobileAllocation* pp_MA) {
  if (a_FrequencyParams[2] != 0) {
    SelectByMa(a_FrequencyParams + 2, MAC_RAW_FREQ_SIZE - 2, s_mac_CellInfo.a_CellAllocation, pp_MA);
    if (NoBand(*pp_MA)) return MAC_DEC_INVALID;
  }
  // The index starts at 0 because the octet with the timeslot was not kept in the raw form.
  u32 vl_Index = 0;
  return mac08_28DecodePacketChannelDescriptionIe(a_FrequencyParams, MAC_RAW_FREQ_SIZE, pp_MA, &vl_Index);
}

// ---------------------------------------------------------------- IMMEDIATE ASSIGNMENT

namespace {

// Reads the downlink rest octets after the direction bit. A field whose presence bit is 0 keeps
// the value the caller had in the record, except where a branch writes a replacement.
void DecodeDownlinkRest(const t_mac_Reader& r, t_mac_PacketDownlinkAssignment* pp_Dw) {
  t_mac_PacketDownlinkAssignment& a = *pp_Dw;
  const u8 vl_Ts = vl_mac_TimeslotNumber;
  a.v_Tlli = r.Get(32);
  a.v_TimeslotAllocation = ar_mac_TimeslotAlloc[vl_Ts];
  a.v_PDAInIdle52 = 0;
  if (r.Bit()) {
    a.v_ImmDwSingleBlockAssign = 0;
    a.v_DwTfi = r.Get8(5);
    a.v_RlcMode = r.Get8(1);
    if (r.Bit()) a.v_Alpha = r.Get8(4);
    a.a_Gamma[vl_Ts] = r.Get8(5);
    mac_SetFlag(macflag::PollingCcch, r.Get(1));
    // The timing advance octet was stored before this call; a 0 here marks it as not valid, so it
    // is replaced by 0xFF.
    if (!r.Bit()) a.s_PacketTimingAdvance.v_Value = 0xFF;
  } else {
    a.v_ImmDwSingleBlockAssign = 1;
  }
  if (r.Bit()) {
    a.s_PacketTimingAdvance.v_Index = r.Get8(4);
    a.s_PacketTimingAdvance.v_TimeslotNumber = vl_Ts;
  }
  // A poll requested above survives only with a starting time; without one the flag is cleared
  // again.
  if (r.Bit()) {
    a.v_StartingTime = AbsoluteTime(r);
  } else {
    mac_SetFlag(macflag::PollingCcch, 0);
  }
  mac08_20GetBtsDownPowerControlStruct(r.p_Msg, r.v_Size, &a.s_BtsDownPowerControl, r.p_Index, true);
}

// Reads the uplink rest octets: the first bit separates a TBF, with dynamic or fixed allocation,
// from a single block. Only the member of u_UpAlloc that matches v_AllocType is filled, and absent
// optional fields keep their earlier values.
void DecodeUplinkRest(const t_mac_Reader& r, t_mac_PacketUplinkAssignment* pp_Up) {
  t_mac_PacketUplinkAssignment& a = *pp_Up;
  const u8 vl_Ts = vl_mac_TimeslotNumber;
  if (r.Bit()) {
    const u8 vl_Tfi = r.Get8(5);
    mac_SetFlag(macflag::PollingCcch, r.Get(1));
    if (!r.Bit()) {
      t_mac_DynAllocUp& d = a.u_UpAlloc.s_DynAlloc;
      d.v_Tfi = vl_Tfi;
      d.a_Usf[vl_Ts] = r.Get8(3);
      d.v_UsfGranularity = r.Get8(1);
      // The dynamic branch carries only P0 and the PR mode, so they are read here instead of
      // through the shared power control decoder, which is called with the BTS mode present.
      if (r.Bit()) {
        a.s_BtsDownPowerControl.v_P0 = r.Get8(4);
        a.s_BtsDownPowerControl.v_PrMode = r.Get8(1);
      }
      a.v_AllocType = MAC_ALLOC_DYNAMIC;
      d.v_TimeslotAllocation = ar_mac_TimeslotAlloc[vl_Ts];
      // 0 stands for an open-ended allocation.
      d.v_NbBlocksGranted = 0;
    } else {
      t_mac_FixedAllocUp& f = a.u_UpAlloc.s_FixedAlloc;
      f.v_Tfi = vl_Tfi;
      f.v_BitmapLength = r.Get8(5);
      // The bitmap length must be in the record before this call, as the reader gets nothing else
      // that tells how many bits follow.
      mac08_ReadAllocBitmap(r, &f);
      mac08_20GetBtsDownPowerControlStruct(r.p_Msg, r.v_Size, &a.s_BtsDownPowerControl, r.p_Index, true);
      a.v_AllocType = MAC_ALLOC_FIXED;
      f.v_TimeslotAllocation = ar_mac_TimeslotAlloc[vl_Ts];
      f.v_DwCtrlTimeslot = vl_Ts;
      f.v_BBP = 1;
    }
    a.v_DataCs = r.Get8(2);
    a.v_TlliCs = r.Get8(1);
    if (r.Bit()) a.v_Alpha = r.Get8(4);
    a.a_Gamma[vl_Ts] = r.Get8(5);
    if (r.Bit()) {
      a.s_PacketTimingAdvance.v_Index = r.Get8(4);
      a.s_PacketTimingAdvance.v_TimeslotNumber = vl_Ts;
    }
    if (r.Bit()) a.v_StartingTime = AbsoluteTime(r);
    return;
  }
  a.v_AllocType = MAC_ALLOC_SINGLE;
  a.u_UpAlloc.s_SingleAlloc.v_Timeslot = vl_Ts;
  if (r.Bit()) a.v_Alpha = r.Get8(4);
  a.a_Gamma[vl_Ts] = r.Get8(5);
  r.Skip(2);
  // A single block has no presence bit for its starting time: the field is mandatory here.
  a.v_StartingTime = AbsoluteTime(r);
  if (lint03_02InterperateLHvalue(r.p_Msg, r.v_Size, r.p_Index)) {
    a.s_BtsDownPowerControl.v_P0 = r.Get8(4);
    a.s_BtsDownPowerControl.v_BtsPwrCtrlMode = r.Get8(1);
    a.s_BtsDownPowerControl.v_PrMode = r.Get8(1);
  }
}

// Not an IMMEDIATE ASSIGNMENT for a TBF: refused, reported.
u8 NotForTbf() {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_IA);
  return MAC_DEC_INVALID;
}

}  // namespace

// Decodes one message into pp_IA, which is not cleared here, so the caller sets its initial
// values. An assignment spread over two messages needs the same record for both: the one with only
// the channel description stores it and returns MAC_DEC_OK without touching v_UpOrDw or u_IA, and
// the other then works from the stored octets.
u8 mac08_14DecodeCcchImmediateAssignment(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_ImmediateAssignment* pp_IA) {
  const u8* m = pp_Csn1Msg;
  if (vp_MsgSize <= IA_MA) return MAC_DEC_INVALID;
  const u8 vl_MaLength = m[IA_MA];
  // The length octet and bitmap must fit both a_MobileAllocation, hence at most 8 bitmap octets,
  // and the message.
  if (vl_MaLength + 1u > MAC_IA_MA_SIZE || IA_MA + 1u + vl_MaLength > vp_MsgSize) return MAC_DEC_INVALID;
  u32 vl_Rest = IA_MA + 1u + vl_MaLength;
  // The optional starting time is an identifier and two octets, skipped unread. With a mobile
  // allocation of 2 octets the rest octets begin at octet 14, or at 17 when this element is
  // present.
  if (vl_Rest < vp_MsgSize && m[vl_Rest] == IEI_STARTING_TIME) vl_Rest += 3;
  u32 vl_Index = 8 * vl_Rest;
  const t_mac_Reader r{m, vp_MsgSize, &vl_Index};
  if (!lint03_02InterperateLHvalue(m, vp_MsgSize, &vl_Index) || !lint03_02InterperateLHvalue(m, vp_MsgSize, &vl_Index)) {
    return NotForTbf();
  }
  const bool vl_ChannelOnly = r.Bit();
  // For the first of two messages, the channel fields of this message are not copied, and the
  // description already in pp_IA is used below.
  const bool vl_FirstOfTwo = !vl_ChannelOnly && (m[IA_PAGE] & IA_FIRST_OF_TWO) != 0;
  if (!vl_FirstOfTwo) {
    // This is the same hopping bit that the description decoder tests later; without a bitmap
    // there would be no list to hop over.
    if ((m[IA_PCD + 1] & PCD_HOPPING) != 0 && vl_MaLength == 0) return MAC_DEC_INVALID;
    std::memcpy(pp_IA->a_PacketChannelDescription, m + IA_PCD, 3);
    std::memcpy(pp_IA->a_MobileAllocation, m + IA_MA, vl_MaLength + 1u);
    if (vl_ChannelOnly) return MAC_DEC_OK;
  }
  const u8* pl_Pcd = pp_IA->a_PacketChannelDescription;
  // Must precede the calls to the rest-octet readers. The mask keeps it in 0..7, within a_Gamma
  // and the timeslot table.
  vl_mac_TimeslotNumber = pl_Pcd[0] & 7;
  if ((m[IA_PAGE] & IA_TBF) == 0) return NotForTbf();
  pp_IA->v_UpOrDw = (m[IA_PAGE] & IA_DOWNLINK) != 0 ? 1 : 0;
  const u8 vl_Tsc = static_cast<u8>(pl_Pcd[1] >> 5);
  // A record that never received an allocation may hold any length, such as 0xFF. Treating 9 and
  // above as 0 keeps the copy below within the stored octets.
  const u8 vl_StoredMaLength = pp_IA->a_MobileAllocation[0] < MAC_IA_MA_SIZE ? pp_IA->a_MobileAllocation[0] : 0;
  // The direction has been taken from the octet at IA_PAGE, so this bit is passed over without
  // comparing.
  vl_Index += 1;  // the direction bit
  if (pp_IA->v_UpOrDw == 1) {
    t_mac_PacketDownlinkAssignment& a = pp_IA->u_IA.s_DwIA;
    a.v_Tlli = 0;
    a.v_Tsc = vl_Tsc;
    a.v_FIType = FI_IA;
    a.a_FrequencyInfoAT[0] = pl_Pcd[1];
    a.a_FrequencyInfoAT[1] = pl_Pcd[2];
    std::memcpy(a.a_FrequencyInfoAT + 2, pp_IA->a_MobileAllocation, vl_StoredMaLength + 1u);
    // The copied length octet may be the out-of-range one, so it is replaced by the length
    // actually used.
    a.a_FrequencyInfoAT[2] = vl_StoredMaLength;
    a.s_PacketTimingAdvance.v_Value = m[IA_TA];
    DecodeDownlinkRest(r, &a);
    return MAC_DEC_OK;
  }
  t_mac_PacketUplinkAssignment& a = pp_IA->u_IA.s_UpIA;
  a.v_Tsc = vl_Tsc;
  // The list has to be in the record before the channel description is decoded, because the
  // hopping branch checks its count.
  if (vl_StoredMaLength != 0) {
    SelectByMa(pp_IA->a_MobileAllocation, MAC_IA_MA_SIZE, s_mac_CellInfo.a_CellAllocation, &a.s_MobileAllocationAT);
    if (NoBand(a.s_MobileAllocationAT)) return MAC_DEC_INVALID;
  }
  // Bit 8 is the start of the second octet, past the timeslot.
  u32 vl_PcdIndex = 8;
  const u8 vl_Result = mac08_28DecodePacketChannelDescriptionIe(pl_Pcd, 3, &a.s_MobileAllocationAT, &vl_PcdIndex);
  if (vl_Result != MAC_DEC_OK) return vl_Result;
  a.s_PacketTimingAdvance.v_Value = m[IA_TA];
  DecodeUplinkRest(r, &a);
  return MAC_DEC_OK;
}

// ---------------------------------------------------------------- PDCH ASSIGNMENT COMMAND

namespace {

// Positions count from the start of the message and point at the identifier octet; -1 means
// absent.
struct t_Elements {
  s32 v_CellChannel = -1, v_FreqListAT = -1, v_MaAT = -1, v_StartingTime = -1, v_FreqListBT = -1, v_ChannelBT = -1,
      v_FcsBT = -1, v_MaBT = -1, v_Assignment = -1;
};

// Positions of the optional elements, each looked for where the previous
// one ended; false when one runs past the message.
bool Locate(const u8* m, u32 n, t_Elements* pp_E) {
  struct t_Opt {
    u8 v_Iei;
    u8 v_Fixed;  // contents octets, 0: a length octet follows
    s32 t_Elements::*p_Pos;
  };
  static const t_Opt ka_Opts[] = {
      {PA_CELL_CHANNEL, CELL_CHANNEL_SIZE, &t_Elements::v_CellChannel}, {PA_FREQ_LIST_AT, 0, &t_Elements::v_FreqListAT},
      {PA_MA_AT, 0, &t_Elements::v_MaAT}, {IEI_STARTING_TIME, 2, &t_Elements::v_StartingTime},
      {PA_FREQ_LIST_BT, 0, &t_Elements::v_FreqListBT}, {PA_CHANNEL_BT, 3, &t_Elements::v_ChannelBT},
      {PA_FCS_BT, FCS_SIZE, &t_Elements::v_FcsBT}, {PA_MA_BT, 0, &t_Elements::v_MaBT},
  };
  // Octets 2 to 4 hold the mandatory channel description, so the optional elements start at 5.
  u32 p = 5;
  for (const t_Opt& o : ka_Opts) {
    // A missing element leaves p where it is for the next candidate. One that is out of order or
    // unknown therefore stops the walk and fails the check of the assignment identifier after the
    // loop.
    if (p >= n || m[p] != o.v_Iei) continue;
    // A fixed element counts its identifier, so the 16-octet cell description at 5 puts the next
    // one at 22. When the length octet itself lies past the end, n + 1 forces the refusal below.
    const u32 vl_Size = o.v_Fixed != 0 ? 1u + o.v_Fixed : (p + 1 < n ? 2u + m[p + 1] : n + 1);
    if (p + vl_Size > n) return false;
    pp_E->*o.p_Pos = static_cast<s32>(p);
    p += vl_Size;
  }
  // The assignment element is mandatory and must lie wholly inside the message; later code indexes
  // it without checking again.
  if (p + 1 >= n || (m[p] != PA_UPLINK && m[p] != PA_DOWNLINK) || p + 2u + m[p + 1] > n) return false;
  pp_E->v_Assignment = static_cast<s32>(p);
  return true;
}

// Working data for one call. It points into the message without copying it, and a_CellList holds
// frequencies only when v_HasCellList is true.
struct t_PaContext {
  const u8* p_Msg;
  u32 v_Size;
  const t_Elements* p_E;
  bool v_Down;
  bool v_HasCellList;
  u16 a_CellList[MAC_NB_FREQ];  // decoded channel description of the cell
};

// Mobile allocation element at vp_Pos (IEI, length, bitmap): over the
// cell's channel description, kept raw (downlink) or over the stored cell
// allocation (uplink). 0xFF: kept raw.
u8 MaElement(const t_PaContext& c, s32 vp_Pos, t_mac_MobileAllocation* pp_Ma, u8* pp_Raw) {
  const u8* pl_Ma = c.p_Msg + vp_Pos + 1;
  const u32 vl_Room = c.v_Size - static_cast<u32>(vp_Pos) - 1;
  if (c.v_HasCellList) return mac08_32DecodeMaFromMaBitmapAndCellAlloc(pl_Ma, vl_Room, c.a_CellList, pp_Ma);
  if (c.v_Down) {
    // Length octet and bitmap must fit the ten octets kept, so at most 9 bitmap octets are
    // accepted.
    if (pl_Ma[0] + 1u > RAW_MA_KEPT) return MAC_DEC_INVALID;
    std::memset(pp_Raw, 0xFF, RAW_MA_KEPT);
    std::memcpy(pp_Raw, pl_Ma, pl_Ma[0] + 1u);
    // 0xFF is none of the decoder results, so the caller can recognize it, set v_FIType and turn
    // it into MAC_DEC_OK.
    return 0xFF;
  }
  return mac08_32DecodeMaFromMaBitmapAndCellAlloc(pl_Ma, vl_Room, s_mac_CellInfo.a_CellAllocation, pp_Ma);
}

// A channel description from its H bit: single channel or hopping (MAIO,
// HSN), number 15.
bool ChannelHops(const u8* pp_Desc, t_mac_MobileAllocation* pp_Ma, u8* pp_Result) {
  // Bit 11 is the hopping bit: one octet with the timeslot and three training sequence bits come
  // before it. Either form then ends exactly at bit 24.
  u32 vl_Index = 11;
  const t_mac_Reader r{pp_Desc, 3, &vl_Index};
  pp_Ma->v_MaNumber = MAC_MA_DIRECT;
  if (!r.Bit()) {
    *pp_Result = r.Get(2) != 0 ? u8{MAC_DEC_INVALID} : SingleChannel(pp_Ma, static_cast<u16>(r.Get(10)));
    return false;
  }
  pp_Ma->v_Maio = r.Get8(6);
  pp_Ma->v_Hsn = r.Get8(6);
  return true;
}

// Expands a first ARFCN of seven bits and sixteen increments of four bits, 72 bits with the
// leading one, which must be 0. At most 17 entries result.
u8 FrequencyChannelSequence(const u8* pp_Fcs, t_mac_MobileAllocation* pp_Ma) {
  u32 vl_Index = 0;
  const t_mac_Reader r{pp_Fcs, FCS_SIZE, &vl_Index};
  if (r.Bit()) return MAC_DEC_INVALID;
  std::memset(pp_Ma->a_Freq, 0xFF, sizeof pp_Ma->a_Freq);
  u16 f = static_cast<u16>(r.Get(7));
  pp_Ma->a_Freq[0] = f;
  u8 n = 1;
  u16 vl_Skip = 0;
  for (u8 i = 0; i < 16; ++i) {
    const u8 vl_Inc = r.Get8(4);
    if (vl_Inc == 0) {
      // An increment of 0 adds no frequency but moves the next one 15 further: from 5, the
      // increments 3, 0, 2 give 5, 8 and 25.
      vl_Skip = static_cast<u16>(vl_Skip + 15);
      continue;
    }
    f = static_cast<u16>(f + vl_Skip + vl_Inc);
    vl_Skip = 0;
    pp_Ma->a_Freq[n++] = f;
  }
  if (NoBand(*pp_Ma)) return MAC_DEC_INVALID;
  mac05_17InitializeNbFreq(pp_Ma);
  return MAC_DEC_OK;
}

u8 DecodeDownlinkElement(const t_mac_Reader& r, t_mac_PacketDownlinkAssignment* pp_Dw) {
  t_mac_PacketDownlinkAssignment& a = *pp_Dw;
  a.v_MacMode = ar_mac_MacMode[r.Get(2)];
  a.v_RlcMode = r.Get8(1);
  a.v_TimeslotAllocation = r.Get8(8);
  mac08_19GetPacketTimingAdvanceIe(r.p_Msg, r.v_Size, &a.s_PacketTimingAdvance, r.p_Index);
  mac08_20GetBtsDownPowerControlStruct(r.p_Msg, r.v_Size, &a.s_BtsDownPowerControl, r.p_Index, true);
  // The timeslots were read above, so a null pointer is passed in place of a timeslot result.
  if (r.Bit()) mac08_18GetPowerControlParametersIe(r.p_Msg, r.v_Size, &a.v_Alpha, a.a_Gamma, nullptr, r.p_Index);
  if (r.Bit()) {
    a.v_DwTfi = r.Get8(5);
    a.v_ImmDwSingleBlockAssign = 0;
  } else {
    // Without a TFI there is no TBF to address, and the assignment is marked as a single block.
    a.v_ImmDwSingleBlockAssign = 1;
  }
  if (r.Bit()) mac08_ReadMeasMapping(r, &a.s_MeasurementMapping);
  return MAC_DEC_OK;
}

// Decodes the contents of the uplink element. The two-bit code selects dynamic (1), single block
// (2) or fixed (3), which are not the numbers stored in v_AllocType; code 0 is refused.
u8 DecodeUplinkElement(const t_mac_Reader& r, u8 vp_LengthOctet, t_mac_PacketUplinkAssignment* pp_Up) {
  t_mac_PacketUplinkAssignment& a = *pp_Up;
  a.v_DataCs = r.Get8(2);
  a.v_TlliCs = r.Get8(1);
  mac08_19GetPacketTimingAdvanceIe(r.p_Msg, r.v_Size, &a.s_PacketTimingAdvance, r.p_Index);
  switch (r.Get(2)) {
    case 1: {
      t_mac_DynAllocUp& d = a.u_UpAlloc.s_DynAlloc;
      // The record was filled with 0xFF, which would stand for all eight timeslots, so it is
      // cleared before the USF list is read.
      d.v_TimeslotAllocation = 0;
      a.v_AllocType = r.Bit() ? MAC_ALLOC_EXT_DYNAMIC : MAC_ALLOC_DYNAMIC;
      if (r.Bit()) {
        a.s_BtsDownPowerControl.v_P0 = r.Get8(4);
        a.s_BtsDownPowerControl.v_PrMode = r.Get8(1);
      }
      d.v_UsfGranularity = r.Get8(1);
      if (r.Bit()) d.v_Tfi = r.Get8(5);
      // The field codes 9 to 264 blocks, more than a u8 can hold; 0 is left to mean open-ended.
      d.v_NbBlocksGranted = r.Bit() ? static_cast<u16>(r.Get(8) + 9) : 0;
      mac08_ReadUsfList(r, &d, &a.v_Alpha, a.a_Gamma);
      return MAC_DEC_OK;
    }
    case 2: {
      a.v_AllocType = MAC_ALLOC_SINGLE;
      const u8 vl_Ts = r.Get8(3);
      a.u_UpAlloc.s_SingleAlloc.v_Timeslot = vl_Ts;
      if (r.Bit()) {
        a.v_Alpha = r.Get8(4);
        a.a_Gamma[vl_Ts] = r.Get8(5);
      }
      mac08_20GetBtsDownPowerControlStruct(r.p_Msg, r.v_Size, &a.s_BtsDownPowerControl, r.p_Index, true);
      return MAC_DEC_OK;
    }
    case 3: {
      t_mac_FixedAllocUp& f = a.u_UpAlloc.s_FixedAlloc;
      a.v_AllocType = MAC_ALLOC_FIXED;
      if (r.Bit()) f.v_Tfi = r.Get8(5);
      f.v_FinalAlloc = r.Get8(1);
      f.v_DwCtrlTimeslot = r.Get8(3);
      mac08_20GetBtsDownPowerControlStruct(r.p_Msg, r.v_Size, &a.s_BtsDownPowerControl, r.p_Index, true);
      if (!r.Bit()) {
        f.v_TimeslotAllocation = r.Get8(8);
      } else {
        // In this form the timeslots come together with the power parameters, so the same call
        // fills both.
        mac08_18GetPowerControlParametersIe(r.p_Msg, r.v_Size, &a.v_Alpha, a.a_Gamma, &f.v_TimeslotAllocation, r.p_Index);
      }
      if (r.Get(2) != 0) return MAC_DEC_INVALID;
      if (!r.Bit()) {
        f.v_BBP = r.Get8(1);
        f.v_BitmapLength = r.Get8(7);
      } else {
        f.v_BBP = 0;
        // No length is sent in this form, so it is worked out from the rest of the element; 127 is
        // also the most the seven-bit field above can express.
        f.v_BitmapLength = mac08_RestLength(r, vp_LengthOctet & 0x1F, 127);
      }
      mac08_ReadAllocBitmap(r, &f);
      return MAC_DEC_OK;
    }
    default:
      return MAC_DEC_INVALID;
  }
}

}  // namespace

u8 mac08_15DecodeCcchPdchAssignment(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PdchAssignment* pp_PA) {
  const u8* m = pp_Csn1Msg;
  // Must come first: 0xFF makes absent fields recognizable, with lists empty, v_FIType none and
  // the starting time MAC_NO_TIME.
  std::memset(&pp_PA->u_PA, 0xFF, sizeof pp_PA->u_PA);
  mac_SetFlag(macflag::PollingCcch, 0);
  t_Elements sl_E;
  if (vp_MsgSize < 5 || !Locate(m, vp_MsgSize, &sl_E)) return MAC_DEC_INVALID;
  const s32 p = sl_E.v_Assignment;
  t_PaContext c{m, vp_MsgSize, &sl_E, m[p] == PA_DOWNLINK, sl_E.v_CellChannel >= 0, {}};
  pp_PA->v_UpOrDw = c.v_Down ? 1 : 0;
  t_mac_PacketDownlinkAssignment& dw = pp_PA->u_PA.s_DwIA;
  t_mac_PacketUplinkAssignment& up = pp_PA->u_PA.s_UpIA;
  // Uplink and downlink records share storage in the union, so the references pick the one that
  // applies; writing through the other would damage it.
  t_mac_MobileAllocation& at = c.v_Down ? dw.s_MobileAllocationAT : up.s_MobileAllocationAT;
  t_mac_MobileAllocation& bt = c.v_Down ? dw.s_MobileAllocationBT : up.s_MobileAllocationBT;
  if (c.v_Down) dw.v_PDAInIdle52 = 0;
  if (c.v_HasCellList) mac05_DecodeFreqList(m + sl_E.v_CellChannel + 1, CELL_CHANNEL_SIZE, c.a_CellList);
  // After the starting time.
  (c.v_Down ? dw.v_Tsc : up.v_Tsc) = static_cast<u8>(m[3] >> 5);
  u8 vl_Result = MAC_DEC_OK;
  if (ChannelHops(m + 2, &at, &vl_Result)) {
    // Hopping needs exactly one source of frequencies, a frequency list or a mobile allocation;
    // none or both is refused.
    if ((sl_E.v_FreqListAT >= 0) == (sl_E.v_MaAT >= 0)) return MAC_DEC_INVALID;
    const s32 q = sl_E.v_FreqListAT >= 0 ? sl_E.v_FreqListAT : sl_E.v_MaAT;
    if (m[q + 1] == 0) return MAC_DEC_INVALID;
    if (sl_E.v_FreqListAT >= 0) {
      vl_Result = mac08_31DecodeMaFromFrequencyList(m + q + 1, vp_MsgSize - static_cast<u32>(q) - 1, &at);
    } else {
      // The downlink raw buffer is passed in both directions but written only when the context
      // says downlink.
      vl_Result = MaElement(c, q, &at, dw.a_FrequencyInfoAT);
      if (vl_Result == 0xFF) {
        dw.v_FIType = FI_MA_AT;
        vl_Result = MAC_DEC_OK;
      }
    }
  }
  if (vl_Result != MAC_DEC_OK) return vl_Result;
  at.v_MaNumber = MAC_MA_DIRECT;
  if (sl_E.v_StartingTime >= 0) {
    // The contents start one octet after the identifier.
    u32 vl_Index = 8 * static_cast<u32>(sl_E.v_StartingTime + 1);
    const u16 vl_Time = AbsoluteTime(t_mac_Reader{m, vp_MsgSize, &vl_Index});
    (c.v_Down ? dw.v_StartingTime : up.v_StartingTime) = vl_Time;
    // Elements for the time before are looked at only when there is a starting time; with none of
    // them, the BT record stays at 0xFF.
    const bool vl_Before =
        sl_E.v_FreqListBT >= 0 || sl_E.v_ChannelBT >= 0 || sl_E.v_FcsBT >= 0 || sl_E.v_MaBT >= 0;
    if (vl_Before) {
      // Without its own description, the channel before the starting time uses the main one,
      // including its MAIO and HSN.
      const u8* pl_Desc = sl_E.v_ChannelBT >= 0 ? m + sl_E.v_ChannelBT + 1 : m + 2;
      if (ChannelHops(pl_Desc, &bt, &vl_Result)) {
        const int vl_Count = (sl_E.v_FreqListBT >= 0) + (sl_E.v_MaBT >= 0) + (sl_E.v_FcsBT >= 0);
        if (vl_Count != 1) return MAC_DEC_INVALID;
        if (sl_E.v_FreqListBT >= 0) {
          vl_Result = mac08_31DecodeMaFromFrequencyList(m + sl_E.v_FreqListBT + 1,
                                                        vp_MsgSize - static_cast<u32>(sl_E.v_FreqListBT) - 1, &bt);
        } else if (sl_E.v_MaBT >= 0) {
          vl_Result = MaElement(c, sl_E.v_MaBT, &bt, dw.a_FrequencyInfoBT);
          if (vl_Result == 0xFF) {
            // If the frequencies after the starting time were also kept raw, v_FIType goes from 3
            // to 5; otherwise it becomes 4.
            dw.v_FIType = dw.v_FIType == FI_MA_AT ? u8{FI_MA_BOTH} : u8{FI_MA_BT};
            vl_Result = MAC_DEC_OK;
          }
        } else {
          vl_Result = FrequencyChannelSequence(m + sl_E.v_FcsBT + 1, &bt);
        }
      }
      if (vl_Result != MAC_DEC_OK) return vl_Result;
      bt.v_MaNumber = MAC_MA_DIRECT;
    }
  }
  // The packet assignment element, from its contents after the length octet.
  const u8 vl_Length = m[p + 1];
  u32 vl_Index = 8;
  // The reader is limited to this element: its bytes are the length octet and the contents, and
  // index 8 steps over the former. With the element at 5 and length 10 it covers octets 6 to 16.
  const t_mac_Reader r{m + p + 1, 1u + vl_Length, &vl_Index};
  return c.v_Down ? DecodeDownlinkElement(r, &dw) : DecodeUplinkElement(r, vl_Length, &up);
}
