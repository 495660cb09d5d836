// Decoders of the IMMEDIATE ASSIGNMENT and the PDCH ASSIGNMENT COMMAND, and
// the uplink encoders.
#include "lint.h"
#include "macbits.h"
#include "mactest.h"

namespace {

using mactest::Bits;
using mactest::List;
using mactest::MacTest;
using mactest::SetList;

// Fixture for the common control channel decoders. The cell allocation 40, 41, 42 is what the
// mobile allocation bitmaps below select from, so changing it changes the expected frequency
// lists. The record starts as 0xFF throughout, so a field that a decode leaves alone is still 0xFF
// afterwards.
class MacCcch : public MacTest {
 protected:
  void SetUp() override {
    MacTest::SetUp();
    v_lint_MultiSlotClass = 8;
    SetList(s_mac_CellInfo.a_CellAllocation, {40, 41, 42});
    std::memset(&ia, 0xFF, sizeof ia);
  }
  // Octets 0 to 11 and the Mobile Allocation; the rest octets follow.
  static Bits Ia(u8 octet3, std::vector<u8> pcd, std::vector<u8> ma, bool startingTime) {
    // Octet 10 is the timing advance, 17, and octet 11 the length of the mobile allocation,
    // written even when it is 0. The optional starting time element holds 0xFFFF, so a decoder
    // that used it instead of the time in the rest octets would miss the expected value.
    Bits w(MAC_IA_SIZE);
    w.Put(0x2D, 8).Put(0x06, 8).Put(0x3F, 8).Put(octet3, 8);
    for (u8 b : pcd) w.Put(b, 8);
    w.Put(0x7A1234, 24).Put(17, 8).Put(static_cast<u32>(ma.size()), 8);
    for (u8 b : ma) w.Put(b, 8);
    if (startingTime) w.Put(0x7C, 8).Put(0xFFFF, 16);
    return w;
  }
  // Completes the message with padding. The first loop goes bit by bit to the octet boundary and
  // takes the padding bit of the same position: at bit 100 the first shift is 3, as 100 % 8 is 4.
  // After that whole octets fit, up to the full message size.
  static void Pad(Bits& w) {
    while (w.pos % 8 != 0) w.Put(LINT_PADDING >> (7 - w.pos % 8) & 1, 1);
    while (w.pos < 8 * w.size()) w.Put(LINT_PADDING, 8);
  }
  t_mac_ImmediateAssignment ia;
};

// Single channel ARFCN 30 on timeslot 3, TSC 5.
const std::vector<u8> kSingle = {0x0B, 0xA0, 30};
// Hopping on timeslot 2, TSC 1, MAIO 4, HSN 9.
const std::vector<u8> kHopping = {0x0A, 0x31, 0x09};

// With the starting time element the rest octets begin three octets later. Equal results on both
// passes show that the decoder finds their start from what precedes them.
TEST_F(MacCcch, UplinkImmediateAssignmentWithAndWithoutStartingTimeElement) {
  for (bool st : {false, true}) {
    Bits w = Ia(0x10, kSingle, {}, st);
    w.Seq({1, 1, 0, 0});                          // H H, TBF, (direction)
    w.Seq({1}).Put(7, 5).Put(1, 1).Seq({0});       // TFI 7, polling, dynamic
    w.Put(4, 3).Put(1, 1).Seq({0});                // USF 4, granularity 1
    w.Put(1, 2).Put(0, 1).Seq({1}).Put(6, 4).Put(11, 5).Seq({0});
    w.Seq({1}).Put(0, 5).Put(10, 6).Put(5, 5);     // starting time 255 + 10
    Pad(w);
    // Record and polling flag are reset on each pass, or the second pass could succeed on what the
    // first one left.
    std::memset(&ia, 0xFF, sizeof ia);
    mac_SetFlag(macflag::PollingCcch, 0);
    ASSERT_EQ(mac08_14DecodeCcchImmediateAssignment(w.data(), w.size(), &ia), 0) << st;
    const t_mac_PacketUplinkAssignment& a = ia.u_IA.s_UpIA;
    EXPECT_EQ(ia.v_UpOrDw, 0);
    EXPECT_EQ(a.v_AllocType, MAC_ALLOC_DYNAMIC);
    EXPECT_EQ(a.u_UpAlloc.s_DynAlloc.v_Tfi, 7);
    EXPECT_EQ(a.u_UpAlloc.s_DynAlloc.a_Usf[3], 4);
    // Timeslot 3 is the low three bits of 0x0B. Timeslot 0 is the top bit of the mask, so this is
    // 0x80 >> 3 = 0x10, and USF and GAMMA sit at index 3.
    EXPECT_EQ(a.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation, 0x10);
    EXPECT_EQ(a.u_UpAlloc.s_DynAlloc.v_NbBlocksGranted, 0);
    EXPECT_EQ(a.v_DataCs, 1);
    EXPECT_EQ(a.v_Alpha, 6);
    EXPECT_EQ(a.a_Gamma[3], 11);
    EXPECT_EQ(a.v_Tsc, 5);
    EXPECT_EQ(a.s_PacketTimingAdvance.v_Value, 17);
    EXPECT_EQ(a.s_MobileAllocationAT.v_MaNumber, 15);
    EXPECT_EQ(List(a.s_MobileAllocationAT.a_Freq), (std::vector<u16>{30}));
    // T1' 0, T3 10, T2 5: 51 * ((10 - 5) mod 26) + 10 + 1326 * 0 = 265.
    EXPECT_EQ(a.v_StartingTime, 265);
    EXPECT_EQ(mac_Flag(macflag::PollingCcch), 1u);
    EXPECT_EQ(vl_mac_TimeslotNumber, 3);
  }
}

// The first message brings only the channel, the second only the TBF. Both decode into the same
// record, so the order matters and the record must not be cleared between them. The second
// message's own channel, timeslot 3 with TSC 5, must not replace timeslot 2 and TSC 1 of the
// first.
TEST_F(MacCcch, TwoMessageDownlinkAssignment) {
  Bits channel = Ia(0x00, kHopping, {0x05}, false);
  channel.Seq({1, 1, 1});
  Pad(channel);
  Bits tbf = Ia(0x70, kSingle, {}, false);
  tbf.Seq({1, 1, 0, 1}).Put(0xC0000001, 32);
  tbf.Seq({1}).Put(12, 5).Put(1, 1).Seq({0}).Put(9, 5).Put(1, 1).Put(0, 1);  // polling, TA not valid
  tbf.Seq({0, 0, 0});                                                     // no index, time, P0
  Pad(tbf);
  // Set beforehand so that the 0 expected below can only come from the decode: the message asks
  // for polling but gives no starting time.
  mac_SetFlag(macflag::PollingCcch, 1);
  ASSERT_EQ(mac08_14DecodeCcchImmediateAssignment(channel.data(), channel.size(), &ia), 0);
  ASSERT_EQ(mac08_14DecodeCcchImmediateAssignment(tbf.data(), tbf.size(), &ia), 0);
  const t_mac_PacketDownlinkAssignment& a = ia.u_IA.s_DwIA;
  EXPECT_EQ(ia.v_UpOrDw, 1);
  EXPECT_EQ(a.v_Tlli, 0xC0000001u);
  EXPECT_EQ(a.v_DwTfi, 12);
  EXPECT_EQ(a.v_RlcMode, 1);
  EXPECT_EQ(a.v_ImmDwSingleBlockAssign, 0);
  EXPECT_EQ(a.v_TimeslotAllocation, 0x20);  // the channel message's timeslot 2
  EXPECT_EQ(a.a_Gamma[2], 9);
  // The timing advance octet still holds 17, but the validity bit is 0, so no value is taken over.
  EXPECT_EQ(a.s_PacketTimingAdvance.v_Value, 0xFF);
  EXPECT_EQ(mac_Flag(macflag::PollingCcch), 0u);  // no starting time
  EXPECT_EQ(a.v_Tsc, 1);
  EXPECT_EQ(a.v_FIType, 1);
  // The frequency information stays raw: two octets of hopping parameters, then the length and
  // contents of the mobile allocation. It is resolved against the cell allocation in a separate
  // step.
  EXPECT_EQ(a.a_FrequencyInfoAT[0], 0x31);
  EXPECT_EQ(a.a_FrequencyInfoAT[2], 1);
  EXPECT_EQ(a.a_FrequencyInfoAT[3], 0x05);
  t_mac_MobileAllocation m;
  std::memset(&m, 0xFF, sizeof m);
  ASSERT_EQ(mac08_30DecodeCcchFreqParamsForDw(a.a_FrequencyInfoAT, &m), 0);
  // The lowest bit of the bitmap stands for the lowest channel: 0x05 has bits 0 and 2 set, which
  // gives 40 and 42.
  EXPECT_EQ(List(m.a_Freq), (std::vector<u16>{40, 42}));
  EXPECT_EQ(m.v_Maio, 4);
  EXPECT_EQ(m.v_Hsn, 9);
}

TEST_F(MacCcch, ImmediateAssignmentRefusals) {
  Bits notHh = Ia(0x10, kSingle, {}, false);
  notHh.Seq({1, 0});  // H L
  Pad(notHh);
  EXPECT_EQ(mac08_14DecodeCcchImmediateAssignment(notHh.data(), notHh.size(), &ia), 67);
  EXPECT_TRUE(HasGd(MAC_GD_IA));
  EXPECT_FALSE(HasGd(MAC_GD_IA, DIN_GD_BLOCKING));
  // Without this the report of the first refusal would satisfy the next check too.
  din3_GdClearReports();
  Bits noTbf = Ia(0x00, kSingle, {}, false);
  noTbf.Seq({1, 1, 0, 0, 0});
  Pad(noTbf);
  EXPECT_EQ(mac08_14DecodeCcchImmediateAssignment(noTbf.data(), noTbf.size(), &ia), 67);
  EXPECT_TRUE(HasGd(MAC_GD_IA));
  // A hopping channel needs a mobile allocation to hop over; its length here is 0.
  Bits hopNoMa = Ia(0x10, kHopping, {}, false);
  hopNoMa.Seq({1, 1, 0, 0});
  Pad(hopNoMa);
  EXPECT_EQ(mac08_14DecodeCcchImmediateAssignment(hopNoMa.data(), hopNoMa.size(), &ia), 67);
  std::memset(&ia, 0xFF, sizeof ia);
  Bits longMa = Ia(0x10, kHopping, {1, 2, 3, 4, 5, 6, 7, 8, 9}, false);
  longMa.Seq({1, 1, 0, 0});
  Pad(longMa);
  EXPECT_EQ(mac08_14DecodeCcchImmediateAssignment(longMa.data(), longMa.size(), &ia), 67);
  // Nine octets are refused before any of them is copied, so the refill above is still visible
  // here.
  EXPECT_EQ(ia.a_MobileAllocation[0], 0xFF);
}

// PDCH ASSIGNMENT COMMAND: the channel after time, optional elements and
// the packet assignment element.
std::vector<u8> Pa(std::vector<u8> channel, std::vector<std::vector<u8>> elements, std::vector<u8> assignment) {
  // Two header octets, the channel, the elements in the order given, then the assignment. Zeros
  // fill the message to 335 octets, so a decoder given the full size has to cope with them after
  // the last element.
  std::vector<u8> m = {0x06, 0x23};
  m.insert(m.end(), channel.begin(), channel.end());
  for (const auto& e : elements) m.insert(m.end(), e.begin(), e.end());
  m.insert(m.end(), assignment.begin(), assignment.end());
  m.resize(335, 0);
  return m;
}

// Uplink dynamic: CS-2, TFI 3, USF 5 on timeslot 1.
std::vector<u8> UplinkElement() {
  Bits w(8);
  w.Put(1, 2).Put(0, 1).Seq({0, 0}).Put(1, 2).Put(0, 1).Seq({0}).Put(0, 1).Seq({1}).Put(3, 5).Seq({0});
  w.Seq({0}).Seq({0, 1}).Put(5, 3).Seq({0, 0, 0, 0, 0, 0});
  std::vector<u8> e = {0x22, 6};
  // Only 29 bits are written; the element declares six octets and the rest of them are zero.
  e.insert(e.end(), w.b.begin(), w.b.begin() + 6);
  return e;
}

const std::vector<u8> kPaSingle = {0x0C, 0xA0, 50};  // TSC 5, ARFCN 50
const std::vector<u8> kPaHopping = {0x0C, 0x31, 0x09};

TEST_F(MacCcch, PdchAssignmentUplink) {
  t_mac_PdchAssignment pa;
  // 0x08A5 splits into 5, 6 and 5 bits: 00001, 000101, 00101, so T1' is 1, T3 is 5 and T2 is 5.
  const std::vector<u8> m = Pa(kPaSingle, {{0x7C, 0x08, 0xA5}}, UplinkElement());
  ASSERT_EQ(mac08_15DecodeCcchPdchAssignment(m.data(), static_cast<u32>(m.size()), &pa), 0);
  const t_mac_PacketUplinkAssignment& a = pa.u_PA.s_UpIA;
  EXPECT_EQ(pa.v_UpOrDw, 0);
  EXPECT_EQ(a.v_Tsc, 5);
  EXPECT_EQ(List(a.s_MobileAllocationAT.a_Freq), (std::vector<u16>{50}));
  EXPECT_EQ(a.s_MobileAllocationAT.v_MaNumber, 15);
  EXPECT_EQ(a.s_MobileAllocationBT.v_MaNumber, 0xFF);  // no before-time element
  EXPECT_EQ(a.v_StartingTime, 1326 * 1 + 5);  // T1' 1, T3 5, T2 5
  EXPECT_EQ(a.v_AllocType, MAC_ALLOC_DYNAMIC);
  EXPECT_EQ(a.v_DataCs, 1);
  EXPECT_EQ(a.u_UpAlloc.s_DynAlloc.v_Tfi, 3);
  EXPECT_EQ(a.u_UpAlloc.s_DynAlloc.a_Usf[1], 5);
  EXPECT_EQ(a.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation, 0x40);
  // Hopping over the cell allocation by a mobile allocation after time.
  const std::vector<u8> hop = Pa(kPaHopping, {{0x72, 1, 0x06}}, UplinkElement());
  ASSERT_EQ(mac08_15DecodeCcchPdchAssignment(hop.data(), static_cast<u32>(hop.size()), &pa), 0);
  EXPECT_EQ(List(pa.u_PA.s_UpIA.s_MobileAllocationAT.a_Freq), (std::vector<u16>{41, 42}));
  EXPECT_EQ(pa.u_PA.s_UpIA.s_MobileAllocationAT.v_Maio, 4);
}

TEST_F(MacCcch, PdchAssignmentRefusals) {
  t_mac_PdchAssignment pa;
  // A frequency list and a mobile allocation together leave two answers to which channels are
  // hopped over, so the message is refused, just as it is with neither.
  const std::vector<u8> both = Pa(kPaHopping, {{0x05, 3, 0x8E, 0x14, 0x00}, {0x72, 1, 0x06}}, UplinkElement());
  EXPECT_EQ(mac08_15DecodeCcchPdchAssignment(both.data(), static_cast<u32>(both.size()), &pa), 67);
  const std::vector<u8> neither = Pa(kPaHopping, {}, UplinkElement());
  EXPECT_EQ(mac08_15DecodeCcchPdchAssignment(neither.data(), static_cast<u32>(neither.size()), &pa), 67);
  const std::vector<u8> empty = Pa(kPaHopping, {{0x72, 0}}, UplinkElement());
  EXPECT_EQ(mac08_15DecodeCcchPdchAssignment(empty.data(), static_cast<u32>(empty.size()), &pa), 67);
  // 0x24 is neither the uplink tag 0x22 nor the downlink tag 0x23.
  const std::vector<u8> noElement = Pa(kPaSingle, {}, {0x24, 1, 0});
  EXPECT_EQ(mac08_15DecodeCcchPdchAssignment(noElement.data(), static_cast<u32>(noElement.size()), &pa), 67);
  std::vector<u8> cut = Pa(kPaSingle, {}, UplinkElement());
  // Header and channel take five octets and the element another eight, so 13 are needed. With a
  // size of 8 the declared length runs past the end.
  EXPECT_EQ(mac08_15DecodeCcchPdchAssignment(cut.data(), 8, &pa), 67);  // element past the end
  // 0xA8 differs from 0xA0 in one spare bit of the non-hopping form, which is enough for a
  // refusal.
  const std::vector<u8> spare = Pa({0x0C, 0xA8, 50}, {}, UplinkElement());
  EXPECT_EQ(mac08_15DecodeCcchPdchAssignment(spare.data(), static_cast<u32>(spare.size()), &pa), 67);
}

TEST_F(MacCcch, PdchAssignmentDownlinkKeepsRawAllocationsAndReadsTheChannelSequence) {
  // Downlink: RLC mode 1, timeslots 0x0C, TFI 6.
  Bits w(8);
  w.Put(0, 2).Put(1, 1).Put(0x0C, 8).Seq({0, 0}).Seq({0}).Seq({0}).Seq({1}).Put(6, 5).Seq({0});
  std::vector<u8> dl = {0x23, 4};
  dl.insert(dl.end(), w.b.begin(), w.b.begin() + 4);
  // Channel sequence before time: lowest 10, increments 2, 0, 3, then none.
  const std::vector<u8> fcs = {0x1E, 0x0A, 0x20, 0x30, 0, 0, 0, 0, 0, 0};
  // The mobile allocation and the starting time belong to the channel after time; 0x1C and the
  // channel sequence describe the one before it.
  const std::vector<u8> m = Pa(kPaHopping, {{0x72, 1, 0x03}, {0x7C, 0, 0}, {0x1C, 0x0C, 0x31, 0x09}, fcs}, dl);
  t_mac_PdchAssignment pa;
  ASSERT_EQ(mac08_15DecodeCcchPdchAssignment(m.data(), static_cast<u32>(m.size()), &pa), 0);
  const t_mac_PacketDownlinkAssignment& a = pa.u_PA.s_DwIA;
  EXPECT_EQ(pa.v_UpOrDw, 1);
  EXPECT_EQ(a.v_FIType, 3);
  EXPECT_EQ(a.a_FrequencyInfoAT[0], 1);
  EXPECT_EQ(a.a_FrequencyInfoAT[1], 0x03);
  // Each nibble is added to the previous channel, and a 0 nibble adds 15 without naming a channel:
  // 10, 10 + 2 = 12, then 12 + 15 + 3 = 30.
  EXPECT_EQ(List(a.s_MobileAllocationBT.a_Freq), (std::vector<u16>{10, 12, 30}));
  EXPECT_EQ(a.s_MobileAllocationBT.v_NbFreq, 3);
  EXPECT_EQ(a.s_MobileAllocationBT.v_Maio, 4);
  EXPECT_EQ(a.v_RlcMode, 1);
  EXPECT_EQ(a.v_TimeslotAllocation, 0x0C);
  EXPECT_EQ(a.v_DwTfi, 6);
  EXPECT_EQ(a.v_ImmDwSingleBlockAssign, 0);
  EXPECT_EQ(a.v_PDAInIdle52, 0);
  // The kept bitmap selects over the cell allocation later.
  t_mac_MobileAllocation sel;
  std::memset(&sel, 0xFF, sizeof sel);
  ASSERT_EQ(mac08_32DecodeMaFromMaBitmapAndCellAlloc(a.a_FrequencyInfoAT, 10, s_mac_CellInfo.a_CellAllocation, &sel), 0);
  EXPECT_EQ(List(sel.a_Freq), (std::vector<u16>{40, 41}));
  // A bitmap that selects nothing has no band.
  const u8 none[2] = {1, 0};
  EXPECT_EQ(mac08_32DecodeMaFromMaBitmapAndCellAlloc(none, 2, s_mac_CellInfo.a_CellAllocation, &sel), 67);
}

// ---------------------------------------------------------------- encoders

class MacEnc : public MacCcch {
 protected:
  u8 block[MAC_CTRL_BLOCK_SIZE];
  void Fill() { std::memset(block, LINT_PADDING, sizeof block); }
  // Compares bit by bit, because the encoded part may end in the middle of an octet.
  bool PaddedFrom(u32 bit) const {
    for (u32 q = bit; q < 8 * MAC_CTRL_BLOCK_SIZE; ++q) {
      if ((block[q / 8] >> (7 - q % 8) & 1) != (LINT_PADDING >> (7 - q % 8) & 1)) return false;
    }
    return true;
  }
};

TEST_F(MacEnc, InTbfResourceRequest) {
  s_mac_UplinkTbf.v_UpTfi = 5;
  s_mac_UplinkTbf.s_ChannelReqDesc = {9, 1, 1, 0, 0x1234, 0};
  s_mac_CellInfo.v_ChangeMark = 2;
  for (u32 retry : {0u, 1u}) {
    mac_SetFlag(macflag::RetryBit, retry);
    Fill();
    const t_mac_PacketResourceRequest r{MAC_PRR_IN_TBF};
    EXPECT_EQ(mac09_00EncodePacketResourceRequest(&r, block, 0), 50);
    // The last octet holds the change mark 2 in its top two bits and padding in the other six.
    // That makes 6 * 8 + 2 = 50 bits, the length returned.
    const u8 want[7] = {static_cast<u8>(0x40 | retry), 0x14, 0x15, 0x2C, 0x24, 0x69, 0x8B};
    EXPECT_EQ(std::memcmp(block, want, 7), 0);
    for (u8 i = 7; i < MAC_CTRL_BLOCK_SIZE; ++i) EXPECT_EQ(block[i], LINT_PADDING);
  }
}

TEST_F(MacEnc, FullResourceRequestEndsAtTheChangeMark) {
  v_mac_Tlli = 0xC1234567;
  s_mac_UplinkTbf.s_ChannelReqDesc = {9, 1, 1, 0, 0x1234, 0};
  s_mac_CellInfo.v_ChangeMark = 3;
  // The block holds 0x77 and not padding, so the padding checked at the end must have been written
  // by the encoder.
  std::memset(block, 0x77, sizeof block);
  const t_mac_PacketResourceRequest r{2};
  const s32 end = mac09_00EncodePacketResourceRequest(&r, block, 1);
  u8 capa[LINT_MS_RA_CAPA_SIZE], bytes = 0, bits = 0;
  // The capability's length is not fixed, so the test builds it with the same routine and reads
  // back as many bits as that reports.
  lint01_02MsRaCapa(capa, &bytes, &bits);
  u32 i = 8;
  auto Get = [&](u32 n) { return lint03_01Get1to32Bits(block, MAC_CTRL_BLOCK_SIZE, &i, n); };
  EXPECT_EQ(block[0], 0x40);
  EXPECT_EQ(Get(6), 5u);
  EXPECT_EQ(Get(1), 1u);
  EXPECT_EQ(Get(2), 2u);
  EXPECT_EQ(Get(1), 1u);
  EXPECT_EQ(Get(32), 0xC1234567u);
  EXPECT_EQ(Get(1), 1u);
  for (u8 k = 0; k < bits / 8; ++k) EXPECT_EQ(Get(8), capa[k]);
  if (bits % 8 != 0) {
    // The leftover bits are left-aligned in the last octet: with 3 of them the shift is 5.
    EXPECT_EQ(Get(bits % 8), u32(capa[bits / 8] >> (8 - bits % 8)));
  }
  EXPECT_EQ(Get(4), 9u);
  EXPECT_EQ(Get(2), 1u);
  EXPECT_EQ(Get(1), 1u);
  EXPECT_EQ(Get(1), 0u);
  EXPECT_EQ(Get(16), 0x1234u);
  EXPECT_EQ(Get(1), 1u);
  EXPECT_EQ(Get(2), 3u);
  EXPECT_EQ(end, static_cast<s32>(i));
  EXPECT_TRUE(PaddedFrom(i));
}

TEST_F(MacEnc, ControlAcknowledgementForms) {
  v_mac_Tlli = 0xC0000001;
  mac_SetFlag(macflag::RetryBit, 1);
  s_mac_CellInfo.v_CtrlAckType = 1;
  std::memset(block, 0, sizeof block);
  mac09_01EncodePacketControlAck(block);
  // After the first octet come six bits of message type 1, the 32-bit TLLI and two bits of 1: 8 +
  // 6 + 32 + 2 = 48 bits. The TLLI therefore straddles octets, its leading 11 ending the second
  // one.
  const u8 normal[6] = {0x41, 0x07, 0x00, 0x00, 0x00, 0x07};
  EXPECT_EQ(std::memcmp(block, normal, 6), 0);
  EXPECT_TRUE(PaddedFrom(48));
  s_mac_CellInfo.v_CtrlAckType = 0;
  s_mac_CellInfo.v_AccessBurstType = 0;
  // The block still holds the previous form, so the encoder has to pad over it. The short burst
  // takes 8 bits and the long one 11, with zeros up to bit 16.
  mac09_01EncodePacketControlAck(block);
  EXPECT_EQ(block[0], 0x7F);
  EXPECT_TRUE(PaddedFrom(8));
  s_mac_CellInfo.v_AccessBurstType = 1;
  mac09_01EncodePacketControlAck(block);
  EXPECT_EQ(block[0], 0xFC);
  EXPECT_EQ(block[1], 0xE0);
  EXPECT_TRUE(PaddedFrom(16));
}

}  // namespace
