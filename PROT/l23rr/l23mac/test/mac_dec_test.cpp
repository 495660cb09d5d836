// Decoders of the downlink control messages and the packet system
// information, on messages written field by field.
#include "lint.h"
#include "macbits.h"
#include "mactest.h"

namespace {

using mactest::Bits;
using mactest::List;
using mactest::Ma;
using mactest::MacTest;
using mactest::SetList;

// Fixture for the packet channel decoders. It sets the multislot class after the base set-up, so
// that the base cannot overwrite it; cell allocation, change mark and received block number are
// set by the tests that depend on them.
class MacDec : public MacTest {
 protected:
  void SetUp() override {
    MacTest::SetUp();
    v_lint_MultiSlotClass = 8;
  }
  static Bits Msg(u8 type) { return mactest::Msg(type); }
};

// One relative starting time: k is the offset coded in the message, n the frame number at which
// the message was received, and want the resulting frame.
struct Relative {
  u16 k, n, want;
};

TEST_F(MacDec, StartingTime) {
  // The result is n + 4 * (k + 1), plus one more frame in all but the first case: 100 + 12 + 1 =
  // 113, 0 + 16 + 1 = 17, 8 + 4 + 1 = 13. The last case gives 42433, which wraps at 42432 to 1.
  const Relative cases[] = {{0, 100, 104}, {2, 100, 113}, {3, 0, 17}, {0, 8, 13}, {2, 42420, 1}};
  for (const Relative& c : cases) {
    Bits w;
    w.Put(1, 1).Put(c.k, 13);
    s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn = c.n;
    u32 i = 0;
    EXPECT_EQ(mac08_21GetStartingTime(w.data(), w.size(), &i), c.want) << c.k << " " << c.n;
    // One bit selects the relative form and 13 carry the offset. The position must end exactly
    // behind them, as the callers read on from there.
    EXPECT_EQ(i, 14u);
  }
  Bits rel;
  rel.Put(1, 1).Put(5, 13);
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn = 0xFFFF;  // from CCCH
  u32 i = 0;
  // A relative time needs a received frame to count from. With 0xFFFF there is none, and the
  // result is 0xFFFF, the same value that stands for an absent starting time.
  EXPECT_EQ(mac08_21GetStartingTime(rel.data(), rel.size(), &i), 0xFFFF);
  Bits a1, a2, a3;
  a1.Put(0, 1).Put(1, 5).Put(10, 6).Put(5, 5);
  a2.Put(0, 1).Put(0, 5).Put(5, 6).Put(10, 5);
  a3.Put(0, 1).Put(31, 5).Put(0, 6).Put(31, 5);  // T3 - T2 + 26 below 0
  i = 0;
  // T1' 1, T3 10, T2 5: 51 * 5 + 10 + 1326 = 1591. The absolute form takes 1 + 5 + 6 + 5 = 17
  // bits.
  EXPECT_EQ(mac08_21GetStartingTime(a1.data(), a1.size(), &i), 1591);
  EXPECT_EQ(i, 17u);
  i = 0;
  EXPECT_EQ(mac08_21GetStartingTime(a2.data(), a2.size(), &i), 51 * 21 + 5);
  i = 0;
  // T3 0 and T2 31 give -31, and adding 26 once still leaves -5. A full modulo is needed to reach
  // 21; a negative remainder would put the time in the wrong place.
  EXPECT_EQ(mac08_21GetStartingTime(a3.data(), a3.size(), &i), (51 * 21 + 1326 * 31) % 42432);
}

TEST_F(MacDec, PacketAccessRejectWait) {
  struct Case {
    bool wait;
    u32 size, want;
  };
  // The size bit chooses the unit of the wait value: 5 is 5000 in units of 1000 and 100 in units
  // of 20. Without a wait the result is 0, not the 0xFFFF the record started with.
  for (const Case& c : {Case{false, 0, 0}, Case{true, 0, 5000}, Case{true, 1, 100}}) {
    Bits w = Msg(0x21);
    w.Put(0, 1).Put(0xC0000001, 32).Put(c.wait, 1);
    if (c.wait) w.Put(5, 8).Put(c.size, 1);
    t_mac_PacketAccessReject r{0xFFFF};
    EXPECT_EQ(mac08_00DecodePacketAccessReject(w.data(), w.size(), &r), 0);
    EXPECT_EQ(r.v_T3172Value, c.want);
  }
  Bits w = Msg(0x21);
  w.Seq({1, 1}).Put(0, 6).Put(1, 1).Put(2, 8).Put(1, 1);  // global TFI
  t_mac_PacketAccessReject r{};
  mac08_00DecodePacketAccessReject(w.data(), w.size(), &r);
  // The shorter address moves the wait fields forward; 2 in units of 20 is 40.
  EXPECT_EQ(r.v_T3172Value, 40u);
}

TEST_F(MacDec, GlobalPowerControlIsLimited) {
  Bits w;
  w.Put(15, 4).Put(31, 5).Put(20, 5).Put(3, 4).Put(1, 1).Put(1, 1).Put(9, 4);
  t_mac_GlobalPowCtrlParam p;
  u32 i = 0;
  mac08_22GetGlobalPowerCtrlParametersIe(w.data(), w.size(), &p, &i);
  // ALPHA 15 is limited to 10 and T_AVG_W 31 to 25, while T_AVG_T 20 is within range and stays.
  // Limiting changes only the stored values: all 24 bits are still consumed.
  EXPECT_EQ(p.v_Alpha, 10);
  EXPECT_EQ(p.v_TAvgW, 25);
  EXPECT_EQ(p.v_TAvgT, 20);
  EXPECT_EQ(p.v_Pb, 3);
  EXPECT_EQ(p.v_PcMeas, 1);
  EXPECT_EQ(p.v_NAvgI, 9);
  EXPECT_EQ(i, 24u);
}

// A Packet Uplink Assignment with a dynamic allocation on timeslots 2 and
// 3, addressed as given.
Bits PuaDynamic(const std::vector<u32>& address, u32 addressValue, u32 addressBits) {
  // The flags in address choose the kind of address and addressBits its length: {1, 0} with 32
  // bits for a TLLI, {1, 1, 0} with 16 for a TQI. The fields after it are the same but start at
  // another bit.
  Bits w;
  w.Put(0x0A, 6).Put(0, 2).Put(0, 1);
  for (u32 b : address) w.Put(b, 1);
  w.Put(addressValue, addressBits);
  w.Put(0, 1);                          // no escape
  w.Put(2, 2).Put(1, 1);                // CS-3, TLLI block CS
  w.Seq({1}).Put(7, 6).Seq({0});        // timing advance 7
  w.Seq({1}).Put(4, 3).Put(0, 2).Put(20, 10);  // TSC 4, ARFCN 20
  w.Put(1, 2).Put(0, 1);                // dynamic, not extended
  w.Seq({0}).Put(1, 1);                 // no P0, USF granularity 1
  w.Seq({1}).Put(9, 5);                 // TFI 9
  w.Seq({1}).Put(11, 8);                // 20 blocks
  w.Seq({0});                           // no starting time
  w.Seq({1}).Put(6, 4);                 // with gammas, ALPHA 6
  // One flag for each timeslot from 0 to 7, and a set flag is followed by three bits of USF and
  // five of GAMMA. The flags for 2 and 3 give the mask 0x20 | 0x10 = 0x30.
  w.Seq({0, 0, 1}).Put(5, 3).Put(17, 5).Seq({1}).Put(6, 3).Put(18, 5).Seq({0, 0, 0, 0});
  return w;
}

TEST_F(MacDec, PacketUplinkAssignmentDynamic) {
  const Bits tlli = PuaDynamic({1, 0}, 0xC0000001, 32);
  // Not initialised here, so the 0xFF expected for fields the message lacks has to come from the
  // decoder.
  t_mac_PacketUplinkAssignment a;
  ASSERT_EQ(mac08_12DecodePacketUplinkAssignment(tlli.data(), tlli.size(), &a, 23), 0);
  EXPECT_EQ(a.v_AllocType, MAC_ALLOC_DYNAMIC);
  EXPECT_EQ(a.v_DataCs, 2);
  EXPECT_EQ(a.v_TlliCs, 1);
  EXPECT_EQ(a.v_Tsc, 4);
  EXPECT_EQ(a.s_PacketTimingAdvance.v_Value, 7);
  EXPECT_EQ(a.s_PacketTimingAdvance.v_Index, 0xFF);
  EXPECT_EQ(a.s_MobileAllocationAT.v_MaNumber, 15);
  EXPECT_EQ(a.s_MobileAllocationAT.a_Freq[0], 20);
  EXPECT_EQ(a.s_MobileAllocationAT.v_FreqBand, MAC_BAND_GSM900);
  const t_mac_DynAllocUp& d = a.u_UpAlloc.s_DynAlloc;
  EXPECT_EQ(d.v_Tfi, 9);
  EXPECT_EQ(d.v_NbBlocksGranted, 20);
  EXPECT_EQ(d.v_UsfGranularity, 1);
  EXPECT_EQ(d.v_TimeslotAllocation, 0x30);
  EXPECT_EQ(d.a_Usf[2], 5);
  EXPECT_EQ(d.a_Usf[3], 6);
  EXPECT_EQ(d.a_Usf[0], 0xFF);
  EXPECT_EQ(a.a_Gamma[3], 18);
  EXPECT_EQ(a.v_Alpha, 6);
  EXPECT_EQ(a.v_StartingTime, 0xFFFF);
  // Addressed by TQI: the same record.
  const Bits tqi = PuaDynamic({1, 1, 0}, 0x1234, 16);
  t_mac_PacketUplinkAssignment b;
  ASSERT_EQ(mac08_12DecodePacketUplinkAssignment(tqi.data(), tqi.size(), &b, 23), 0);
  // This compares every byte, so it also requires that the decoder gives absent fields the same
  // value each time, whatever was in the record before.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST_F(MacDec, PacketUplinkAssignmentRefusals) {
  Bits ext = Msg(0x0A);
  // The message is well formed up to its last two bits, the allocation type. There 0 stands for
  // neither dynamic, 1, nor fixed, 3.
  ext.Seq({0, 0}).Put(1, 6).Seq({0}).Put(0, 3).Seq({0, 0}).Seq({0}).Put(0, 2);
  t_mac_PacketUplinkAssignment a;
  EXPECT_EQ(mac08_12DecodePacketUplinkAssignment(ext.data(), ext.size(), &a, 23), 67);
  Bits esc = Msg(0x0A);
  // The bit after the address is the escape; when it is set, decoding stops with a refusal.
  esc.Seq({0, 0}).Put(1, 6).Seq({1});
  EXPECT_EQ(mac08_12DecodePacketUplinkAssignment(esc.data(), esc.size(), &a, 23), 67);
}

// The fixed allocation's bitmap filling the rest of a 23-byte message.
TEST_F(MacDec, FixedBitmapToTheEndOfTheMessage) {
  Bits w = Msg(0x0A);
  w.Seq({0, 1, 1, 0}).Put(0x1234, 16).Seq({0}).Put(0, 3);  // addressed by TQI
  w.Seq({0, 1}).Put(3, 4).Put(2, 3).Seq({0});              // timing advance index
  w.Put(3, 2).Seq({1}).Put(4, 5).Put(1, 1).Put(2, 3).Seq({0}).Seq({0}).Put(0x30, 8).Put(0, 1);
  w.Put(0, 1).Put(0, 5).Put(0, 6).Put(0, 5);  // starting time
  w.Seq({0, 1});
  // The expected length rests on this position: the last argument of the decoder is the message
  // length, and 8 * 23 - 84 = 100. A field added above would shift it.
  ASSERT_EQ(w.pos, 84u);  // 100 bits left in 23 bytes
  w.Put(0xA5, 8);
  t_mac_PacketUplinkAssignment a;
  ASSERT_EQ(mac08_12DecodePacketUplinkAssignment(w.data(), w.size(), &a, 23), 0);
  const t_mac_FixedAllocUp& f = a.u_UpAlloc.s_FixedAlloc;
  EXPECT_EQ(a.v_AllocType, MAC_ALLOC_FIXED);
  EXPECT_EQ(f.v_Tfi, 4);
  EXPECT_EQ(f.v_DwCtrlTimeslot, 2);
  EXPECT_EQ(f.v_TimeslotAllocation, 0x30);
  EXPECT_EQ(f.v_BBP, 0);
  EXPECT_EQ(f.v_BitmapLength, 100);
  EXPECT_EQ(f.a_AllocBitmap[0], 0xA5);
  // The same bitmap in a timeslot reconfigure stops at 64.
  Bits t;
  t.Put(0x07, 6).Put(0, 2).Put(0, 7).Seq({0});
  t.Put(1, 2).Seq({0, 0, 0}).Put(0, 1).Put(0, 1).Seq({0, 0}).Put(0xC0, 8).Seq({0});
  t.Seq({1}).Seq({0}).Put(0x0C, 8).Put(1, 1).Put(4, 3).Seq({0}).Seq({0});
  t.Put(0, 1).Put(0, 5).Put(0, 6).Put(0, 5).Seq({0, 1});
  t.Put(0x5A, 8);
  t_mac_PacketTimeslotReconfigure r;
  ASSERT_EQ(mac08_11DecodePacketTimeslotReconfigure(t.data(), t.size(), &r, 23), 0);
  // Here 69 bits precede the bitmap and 115 would be left in 23 bytes, but the length is held to
  // 64.
  EXPECT_EQ(r.u_UpAlloc.s_FixedAlloc.v_BitmapLength, 64);
  EXPECT_EQ(r.u_UpAlloc.s_FixedAlloc.a_AllocBitmap[0], 0x5A);
  EXPECT_EQ(r.u_UpAlloc.s_FixedAlloc.v_TimeslotAllocation, 0x0C);
  EXPECT_EQ(r.v_TimeslotAllocDw, 0xC0);
  EXPECT_EQ(r.v_DataCs, 1);
}

// An indirect element names a stored mobile allocation by number and may add one or two change
// marks. The outcome depends on whether that number is stored and whether a mark agrees with the
// cell's.
TEST_F(MacDec, IndirectFrequencyParameters) {
  s_mac_CellInfo.v_ChangeMark = 1;
  const t_mac_MobileAllocation stored = Ma(3, {10, 20, 30});
  mac05_13AddNewMaInMaArray(&stored);
  struct Case {
    u8 number;
    int cm1, cm2;
    u8 want;
  };
  // The cell's mark is 1. No mark at all is accepted, and with two it is enough that one matches,
  // so {2, 1} passes and {2, 3} gives 35. An unknown number also gives 35. Number 15 is refused
  // with 67 even though its mark matches.
  const Case cases[] = {
      {3, -1, -1, 0}, {3, 1, -1, 0}, {3, 2, -1, 35}, {3, 2, 1, 0}, {3, 2, 3, 35}, {4, -1, -1, 35}, {15, 1, -1, 67},
  };
  for (const Case& c : cases) {
    Bits w;
    w.Put(1, 2).Put(9, 6).Put(c.number, 4);
    if (c.cm1 < 0) {
      w.Put(0, 1);
    } else {
      w.Put(1, 1).Put(u32(c.cm1), 2);
      if (c.cm2 < 0) {
        w.Put(0, 1);
      } else {
        w.Put(1, 1).Put(u32(c.cm2), 2);
      }
    }
    t_mac_MobileAllocation m;
    // Cleared on each pass, so that the frequencies found belong to this case and not to an
    // earlier one.
    std::memset(&m, 0xFF, sizeof m);
    u32 i = 0;
    EXPECT_EQ(mac08_27DecodeFrequencyParametersIe(w.data(), w.size(), &m, &i), c.want)
        << int(c.number) << " " << c.cm1 << " " << c.cm2;
    if (c.want == 0) {
      EXPECT_EQ(List(m.a_Freq), (std::vector<u16>{10, 20, 30}));
      EXPECT_EQ(m.v_Maio, 9);
    }
  }
}

TEST_F(MacDec, DirectFrequencyParameters) {
  SetList(s_mac_CellInfo.a_CellAllocation, {5, 6, 7, 8});
  // Direct 1: MAIO 3, HSN 12, no RFL, ARFCN indexes 1 and 2 removed.
  Bits w;
  // In the index form a 1 precedes each index and a 0 ends the list. Indexes count from 0 in the
  // cell allocation, so 1 and 2 remove 6 and 7 and leave 5 and 8.
  w.Put(2, 2).Put(3, 6).Put(12, 6).Seq({0, 1, 1}).Put(1, 6).Seq({1}).Put(2, 6).Seq({0});
  t_mac_MobileAllocation m;
  u32 i = 0;
  ASSERT_EQ(mac08_27DecodeFrequencyParametersIe(w.data(), w.size(), &m, &i), 0);
  EXPECT_EQ(List(m.a_Freq), (std::vector<u16>{5, 8}));
  EXPECT_EQ(m.v_Maio, 3);
  EXPECT_EQ(m.v_Hsn, 12);
  EXPECT_EQ(m.v_NbFreq, 2);
  EXPECT_EQ(i, w.pos);
  // Direct 2: a 04.08 frequency list.
  const std::vector<u8> list = mactest::VarBitmap(600, {610, 620});
  Bits d;
  // The length field holds the number of octets less 3, so a list of three octets is coded as 0.
  d.Put(3, 2).Put(1, 6).Put(2, 6).Put(static_cast<u32>(list.size() - 3), 4);
  for (u8 b : list) d.Put(b, 8);
  i = 0;
  ASSERT_EQ(mac08_27DecodeFrequencyParametersIe(d.data(), d.size(), &m, &i), 0);
  EXPECT_EQ(List(m.a_Freq), (std::vector<u16>{600, 610, 620}));
  EXPECT_EQ(m.v_FreqBand, MAC_BAND_DCS1800);
  // No reference frequencies at all: 35.
  SetList(s_mac_CellInfo.a_CellAllocation, {});
  i = 0;
  // The same element decoded correctly above. With the cell allocation emptied there is nothing to
  // remove indexes from, which gives 35 and a report instead of an empty allocation.
  EXPECT_EQ(mac08_27DecodeFrequencyParametersIe(w.data(), w.size(), &m, &i), 35);
  EXPECT_TRUE(HasGd(MAC_GD_EMPTY_REF));
}

TEST_F(MacDec, RawElementLongerThanItsFieldIsRefused) {
  Bits w = Msg(0x02);
  w.Seq({0}).Seq({1, 0}).Put(0x12345678, 32).Seq({0});
  w.Put(0, 2).Put(0, 1).Put(0, 1).Put(0x10, 8).Seq({0, 0}).Seq({0});
  w.Seq({1}).Put(2, 3).Put(2, 2).Put(0, 12).Seq({0, 1});
  // Each index takes 7 bits with its flag, 210 bits in all. The downlink assignment keeps this
  // element raw for later decoding, so a copy cut to the field would lose channels; the whole
  // message is refused instead.
  for (int k = 0; k < 30; ++k) w.Seq({1}).Put(u32(k), 6);  // 30 indexes: 27 bytes
  w.Seq({0});
  t_mac_PacketDownlinkAssignment a;
  EXPECT_EQ(mac08_01DecodePacketDownlinkAssignment(w.data(), w.size(), &a), 67);
  EXPECT_TRUE(HasGd(MAC_GD_RAW_LONG));
}

TEST_F(MacDec, PacketDownlinkAssignment) {
  Bits w = Msg(0x02);
  w.Seq({0}).Seq({1, 0}).Put(0x12345678, 32).Seq({0});
  w.Put(1, 2).Put(1, 1).Put(1, 1).Put(0x18, 8);
  w.Seq({1}).Put(33, 6).Seq({1}).Put(2, 4).Put(3, 3);  // timing advance
  w.Seq({1}).Put(6, 4).Put(1, 1).Put(0, 1);            // P0 6, mode 1
  w.Seq({1}).Put(5, 3).Put(0, 2).Put(700, 10);         // TSC 5, ARFCN 700
  w.Seq({1}).Put(12, 5);                               // TFI 12
  // The timeslot flags again, here with GAMMA only. Just timeslot 3 has one, although the
  // allocation 0x18 covers 3 and 4.
  w.Seq({1}).Put(4, 4).Seq({0, 0, 0, 1}).Put(22, 5).Seq({0, 0, 0, 0});
  w.Seq({1}).Put(0, 1).Put(1, 5).Put(10, 6).Put(5, 5);  // starting time 1591
  w.Seq({0});
  t_mac_PacketDownlinkAssignment a;
  ASSERT_EQ(mac08_01DecodePacketDownlinkAssignment(w.data(), w.size(), &a), 0);
  EXPECT_EQ(a.v_Tlli, 0x12345678u);
  EXPECT_EQ(a.v_MacMode, MAC_MODE_EXT_DYNAMIC);
  EXPECT_EQ(a.v_RlcMode, 1);
  EXPECT_EQ(a.v_ControlAck, 1);
  EXPECT_EQ(a.v_TimeslotAllocation, 0x18);
  EXPECT_EQ(a.s_PacketTimingAdvance.v_Value, 33);
  EXPECT_EQ(a.s_PacketTimingAdvance.v_TimeslotNumber, 3);
  EXPECT_EQ(a.s_BtsDownPowerControl.v_P0, 6);
  EXPECT_EQ(a.s_BtsDownPowerControl.v_BtsPwrCtrlMode, 1);
  EXPECT_EQ(a.v_FIType, 2);
  EXPECT_EQ(a.v_Tsc, 5);
  EXPECT_EQ(a.a_FrequencyInfoAT[0], 700 >> 4);  // choice 00 then the ARFCN
  // The raw copy is taken as whole octets: 2 + 10 bits fill one and a half, and the lower half
  // already belongs to the fields behind the element. Hence the mask. The low four bits of 700 are
  // 12, so the upper half is 0xC0.
  EXPECT_EQ(a.a_FrequencyInfoAT[1] & 0xF0, (700 & 0xF) << 4);  // then what follows
  EXPECT_EQ(a.v_DwTfi, 12);
  EXPECT_EQ(a.v_Alpha, 4);
  EXPECT_EQ(a.a_Gamma[3], 22);
  EXPECT_EQ(a.v_StartingTime, 1591);
  EXPECT_EQ(a.s_MeasurementMapping.v_MeasStartingTime, 0xFFFF);
  EXPECT_EQ(a.v_PDAInIdle52, 0);
  // The raw form decodes later to the same ARFCN.
  t_mac_MobileAllocation m;
  u32 i = 0;
  // The element shows by itself where it ends, so the surplus bits at the end of the raw copy do
  // no harm.
  EXPECT_EQ(mac08_27DecodeFrequencyParametersIe(a.a_FrequencyInfoAT, MAC_RAW_FREQ_SIZE, &m, &i), 0);
  EXPECT_EQ(m.a_Freq[0], 700);
  // Addressed by global TFI: TLLI 0; the third address form is refused.
  Bits g = Msg(0x02);
  g.Seq({0}).Seq({0}).Put(3, 6).Seq({0}).Put(0, 2).Put(0, 2).Put(0x80, 8);
  ASSERT_EQ(mac08_01DecodePacketDownlinkAssignment(g.data(), g.size(), &a), 0);
  EXPECT_EQ(a.v_Tlli, 0u);
  // The record still held TSC 5 from the message before. 0xFF shows that the decoder resets the
  // channel fields when the message has no frequency parameters.
  EXPECT_EQ(a.v_Tsc, 0xFF);
  Bits x = Msg(0x02);
  x.Seq({0}).Seq({1, 1});
  EXPECT_EQ(mac08_01DecodePacketDownlinkAssignment(x.data(), x.size(), &a), 67);
}

TEST_F(MacDec, TimeslotReconfigureEscapeWritesNothing) {
  Bits w;
  w.Put(0x07, 6).Put(0, 2).Put(0, 7).Seq({1});
  t_mac_PacketTimeslotReconfigure r;
  // A pattern other than 0xFF tells a record that was never touched from one that was reset and
  // then abandoned.
  std::memset(&r, 0x55, sizeof r);
  EXPECT_EQ(mac08_11DecodePacketTimeslotReconfigure(w.data(), w.size(), &r, 23), 67);
  EXPECT_EQ(r.v_DataCs, 0x55);
}

TEST_F(MacDec, ShortMessages) {
  // TBF release, by global TFI.
  Bits rel = Msg(0x08);
  rel.Seq({0}).Put(5, 6).Seq({1, 0}).Put(2, 4);
  t_mac_PacketTbfRelease t;
  std::memset(&t, 0xFF, sizeof t);
  EXPECT_EQ(mac08_10DecodePacketTbfRelease(rel.data(), rel.size(), &t), 0);
  EXPECT_EQ(t.v_UplinkRelease, 1);
  EXPECT_EQ(t.v_DownlinkRelease, 0);
  EXPECT_EQ(t.v_RelCause, 2);
  // The TFI in the address is not stored in the record.
  EXPECT_EQ(t.v_UpTfi, 0xFF);
  // Queuing notification: the TQI after the request reference.
  Bits q = Msg(0x06);
  q.Put(7, 3).Put(0x12345, 27).Put(0xBEEF, 16);
  t_mac_PacketQueuingNotification n{0};
  EXPECT_EQ(mac08_04DecodePacketQueuingNotification(q.data(), q.size(), &n), 0);
  EXPECT_EQ(n.v_Tqi, 0xBEEF);
  Bits q2 = Msg(0x06);
  // The prefix differs from the one above, 6 instead of 7. The TQI is then not taken, and the 1
  // set beforehand stays.
  q2.Put(6, 3).Put(0x12345, 27).Put(0xBEEF, 16);
  n.v_Tqi = 1;
  mac08_04DecodePacketQueuingNotification(q2.data(), q2.size(), &n);
  EXPECT_EQ(n.v_Tqi, 1);
  // PDCH release without TIMESLOTS_AVAILABLE on timeslot 2, then with it.
  Bits p = Msg(0x23);
  p.Seq({0});
  t_mac_PacketPdchRelease r{};
  s_mac_UpAndDwTbf.v_ReceivedCtrlBlockTn = 2;
  EXPECT_EQ(mac08_02DecodePacketPdchRelease(p.data(), p.size(), &r), 0);
  // Without a mask only the timeslot the message arrived on is released: 0xFF without 0x80 >> 2 is
  // 0xDF. This makes the result depend on the received block's timeslot, which has to be set
  // before the decode.
  EXPECT_EQ(r.v_TimeslotAvailable, 0xDF);
  Bits p2 = Msg(0x23);
  p2.Seq({1}).Put(0x3C, 8);
  mac08_02DecodePacketPdchRelease(p2.data(), p2.size(), &r);
  EXPECT_EQ(r.v_TimeslotAvailable, 0x3C);
}

TEST_F(MacDec, PowerControlTimingAdvance) {
  // ALPHA occurs twice in this message, once in the global parameters and once before the gammas.
  // The two arguments allow them to be set apart.
  auto Pcta = [](u8 globalAlpha, u8 alpha) {
    Bits w = Msg(0x05);
    w.Seq({0}).Put(1, 6).Seq({0});
    w.Seq({1}).Put(globalAlpha, 4).Put(10, 5).Put(10, 5).Put(0, 4).Put(0, 1).Put(0, 1).Put(4, 4);
    w.Seq({0});
    w.Seq({1}).Put(40, 6).Seq({0, 0});
    w.Put(alpha, 4).Seq({1}).Put(9, 5).Seq({0, 0, 0, 0, 0, 0, 0});
    return w;
  };
  t_mac_PacketPwrCtrlTimingAdv a;
  const Bits same = Pcta(5, 5);
  ASSERT_EQ(mac08_03DecodePacketPowerControlTimingAdvance(same.data(), same.size(), &a), 0);
  EXPECT_EQ(a.s_GlobalPacketTimingAdv.v_TimingAdvValue, 40);
  EXPECT_EQ(a.a_Gamma[0], 9);
  EXPECT_EQ(a.s_GlobalPowCtrlParam.v_NAvgI, 4);
  const Bits differ = Pcta(5, 6);
  // Two different values of ALPHA contradict each other, so the message is refused.
  EXPECT_EQ(mac08_03DecodePacketPowerControlTimingAdvance(differ.data(), differ.size(), &a), 67);
  Bits bad = Msg(0x05);
  bad.Seq({1, 0});
  EXPECT_EQ(mac08_03DecodePacketPowerControlTimingAdvance(bad.data(), bad.size(), &a), 67);
}

// ---------------------------------------------------------------- system information

TEST_F(MacDec, CellOptionsT3168) {
  for (u32 code : {0u, 7u}) {
    Bits w;
    // The last flag opens an extension whose length field is one less than its number of bits: 2
    // announces three. They must be skipped, since in the system information messages other fields
    // follow the cell options.
    w.Put(0, 2).Put(code, 3).Put(2, 3).Put(0, 3).Put(1, 1).Put(1, 1).Put(15, 4).Seq({0}).Seq({1}).Put(2, 6).Put(0, 3);
    u8 t3168, t3192, burst, ack;
    t_mac_RlcUpParam rlc;
    u32 i = 0;
    mac08_29DecodeGprsCellOptionsIe(w.data(), w.size(), &i, &t3168, &t3192, &burst, &ack, &rlc);
    // T3168 is stored as the code plus one, 1 to 8, while T3192 keeps its code.
    EXPECT_EQ(t3168, code + 1);
    EXPECT_EQ(t3192, 2);
    EXPECT_EQ(burst, 1);
    EXPECT_EQ(ack, 1);
    EXPECT_EQ(rlc.v_BsCvMax, 15);
    EXPECT_EQ(rlc.v_PanDec, 0xFF);
    EXPECT_EQ(i, w.pos);
  }
}

Bits Psi1(bool levels) {
  Bits w;
  w.Put(0x31, 6).Put(0, 2).Put(0, 17).Seq({0}).Put(0, 1);
  w.Put(0, 2).Put(3, 3).Put(1, 3).Put(0, 3).Put(0, 1).Put(1, 1).Put(6, 4).Seq({1}).Put(1, 3).Put(2, 3).Put(3, 3).Seq({0});
  w.Put(0, 32);
  if (levels) {
    // Four persistence levels of four bits each. When they are left out, the power control fields
    // move 17 - 1 = 16 bits forward.
    w.Seq({1}).Put(1, 4).Put(2, 4).Put(3, 4).Put(4, 4);
  } else {
    w.Seq({0});
  }
  w.Put(0, 11).Put(7, 4).Put(12, 5).Put(13, 5).Put(2, 4).Put(1, 1).Put(0, 1).Put(3, 4);
  return w;
}

TEST_F(MacDec, Psi1) {
  s_mac_UplinkTbf.s_ChannelReqDesc.v_RadioPrio = 2;
  t_mac_DecodedPsi1 p;
  const Bits with = Psi1(true);
  ASSERT_EQ(mac08_05DecodePacketSystemInformation1(with.data(), with.size(), &p), 0);
  // The radio priority is used as an index from 0, so 2 picks the third of the levels 1, 2, 3, 4.
  EXPECT_EQ(p.v_PersLevel, 3);
  EXPECT_EQ(p.v_T3168Value, 4);
  EXPECT_EQ(p.v_T3192Value, 1);
  EXPECT_EQ(p.v_CtrlAckType, 1);
  EXPECT_EQ(p.s_RlcUpParam.v_PanMax, 3);
  EXPECT_EQ(p.s_GlobalPowCtrlParam.v_Alpha, 7);
  EXPECT_EQ(p.s_GlobalPowCtrlParam.v_NAvgI, 3);
  const Bits without = Psi1(false);
  ASSERT_EQ(mac08_05DecodePacketSystemInformation1(without.data(), without.size(), &p), 0);
  EXPECT_EQ(p.v_PersLevel, 0xFF);
  // ALPHA is still 7 without the levels, which shows that the decoder followed the shift. The
  // persistence level itself becomes 0xFF.
  EXPECT_EQ(p.s_GlobalPowCtrlParam.v_Alpha, 7);
}

TEST_F(MacDec, Psi3AndPsi13AndSi13) {
  Bits p3;
  p3.Put(0x32, 6).Put(0, 2).Put(0, 14).Put(21, 5);
  t_mac_DecodedPsi3 d3;
  mac08_08DecodePacketSystemInformation3(p3.data(), p3.size(), &d3);
  EXPECT_EQ(d3.v_Pmax, 21);

  SetList(s_mac_CellInfo.a_CellAllocation, {40, 41, 42});
  auto Psi13 = [](bool pbcch) {
    Bits w;
    w.Put(0x07, 6).Put(0, 2).Put(0, 7);
    // The bitmap's length is also coded less one, so 2 stands for three bits. The value 101 keeps
    // the first and third channels of 40, 41, 42.
    w.Seq({1}).Put(2, 2).Put(7, 6).Seq({0, 0}).Put(2, 6).Put(5, 3);  // MA: bitmap 101
    w.Put(pbcch, 1);
    if (!pbcch) {
      w.Put(0, 14).Put(0, 2).Put(5, 3).Put(3, 3).Put(0, 3).Put(1, 1).Put(0, 1).Put(9, 4).Seq({0}).Seq({0});
      w.Put(8, 4).Put(3, 5).Put(4, 5).Put(1, 1).Put(6, 4);
    }
    return w;
  };
  t_mac_DecodedPsi13 d;
  const Bits with = Psi13(true);
  ASSERT_EQ(mac08_09DecodePacketSystemInformation13(with.data(), with.size(), &d), 0);
  EXPECT_EQ(d.v_ChangeMark, 2);
  // Number 14 marks the cell's GPRS mobile allocation, both in the raw copy and in the decoded
  // one.
  EXPECT_EQ(d.s_GprsMa.v_MaNumber, 14);
  EXPECT_EQ(d.s_GprsMobileAllocation.v_MaNumber, 14);
  EXPECT_EQ(d.s_GprsMobileAllocation.v_Hsn, 7);
  EXPECT_EQ(List(d.s_GprsMobileAllocation.a_Freq), (std::vector<u16>{40, 42}));
  // When the PBCCH flag is set, the message carries no cell options or power control, and those
  // fields read 0xFF.
  EXPECT_EQ(d.v_T3168Value, 0xFF);
  EXPECT_EQ(d.v_AccBurstType, 0xFF);
  EXPECT_EQ(d.s_GlobalPowCtrlParam.v_Alpha, 0xFF);
  // The raw copy decodes to the same allocation.
  t_mac_MobileAllocation m;
  u32 i = 0;
  ASSERT_EQ(mac08_25DecodeGprsMAIe(d.s_GprsMa.a_GprsMobileAllocation, 20, &m, &i), 0);
  EXPECT_EQ(List(m.a_Freq), (std::vector<u16>{40, 42}));
  const Bits without = Psi13(false);
  ASSERT_EQ(mac08_09DecodePacketSystemInformation13(without.data(), without.size(), &d), 0);
  EXPECT_EQ(d.v_T3168Value, 6);
  EXPECT_EQ(d.v_T3192Value, 3);
  EXPECT_EQ(d.s_RlcUpParam.v_BsCvMax, 9);
  EXPECT_EQ(d.s_GlobalPowCtrlParam.v_Alpha, 8);
  EXPECT_EQ(d.s_GlobalPowCtrlParam.v_NAvgI, 6);
  // This message has no field for P_B, unlike PSI1, so it stays 0xFF while its neighbours are
  // filled.
  EXPECT_EQ(d.s_GlobalPowCtrlParam.v_Pb, 0xFF);

  // SI13 rest octets starting with L: nothing.
  std::vector<u8> si13(23, LINT_PADDING);
  si13[0] = 0x01;
  si13[1] = 0x06;
  si13[2] = 0x00;
  t_mac_DecodedSi13 s;
  // Zeroed and not set to 0xFF, so the check on all bytes below proves that the decoder fills the
  // record itself when there is nothing to read.
  std::memset(&s, 0, sizeof s);
  ASSERT_EQ(mac08_13DecodeBcchSystemInformation13(si13.data(), 23, &s), 0);
  const u8* sb = reinterpret_cast<const u8*>(&s);
  EXPECT_TRUE(std::all_of(sb, sb + sizeof s, [](u8 b) { return b == 0xFF; }));
  // H: the change mark and the raw allocation, then the cell options.
  Bits h(23);
  // Three header octets, then the H bit and seven bits that are skipped. From there the change
  // mark and the allocation follow as in PSI13.
  h.Put(0x010600, 24).Put(1, 1).Put(0, 7).Seq({1}).Put(3, 2).Put(7, 6).Seq({0, 0}).Put(2, 6).Put(5, 3).Seq({0});
  h.Put(0, 14).Put(0, 2).Put(1, 3).Put(3, 3).Put(0, 3).Put(1, 1).Put(0, 1).Put(9, 4).Seq({0}).Seq({0});
  h.Put(8, 4).Put(3, 5).Put(4, 5).Put(1, 1).Put(6, 4);
  ASSERT_EQ(mac08_13DecodeBcchSystemInformation13(h.data(), h.size(), &s), 0);
  EXPECT_EQ(s.v_ChangeMark, 3);
  EXPECT_EQ(s.s_GprsMa.v_MaNumber, 14);
  EXPECT_EQ(s.v_T3168Value, 2);
  EXPECT_EQ(s.v_AccBurstType, 1);
  EXPECT_EQ(s.s_GlobalPowCtrlParam.v_TAvgT, 4);
}

// A PSI2 instance with the given reference lists (one octet each), cell
// allocation and mobile allocations (HSN = number).
Bits Psi2(u8 mark, std::vector<u8> rfls, std::vector<u8> ca, std::vector<u8> mas, size_t size = 23) {
  Bits w(size);
  w.Put(0x01, 6).Put(0, 2).Put(mark, 2).Put(0, 6).Seq({0, 0});
  // The length code 0 stands for three octets, here 0x8E, the list's own number and 0. A list
  // therefore takes 1 + 4 + 4 + 24 = 33 bits.
  for (u8 r : rfls) w.Seq({1}).Put(r, 4).Put(0, 4).Put(0x8E, 8).Put(r, 8).Put(0, 8);
  w.Seq({0});
  for (u8 c : ca) w.Seq({1}).Put(c, 4);
  w.Seq({0});
  // The HSN repeats the number, and the length code 0 gives a bitmap of a single bit.
  for (u8 m : mas) w.Seq({1}).Put(m, 4).Put(m, 6).Seq({0, 0}).Put(0, 6).Seq({1});
  w.Seq({0});
  return w;
}

TEST_F(MacDec, Psi2InstancesMerge) {
  const Bits i1 = Psi2(1, {1, 2}, {1}, {3}), i2 = Psi2(2, {3, 4}, {2, 3}, {4}), i3 = Psi2(3, {5}, {}, {5});
  t_mac_DecodedPsi2 one;
  ASSERT_EQ(mac08_07DecodePacketSystemInformation2(i1.data(), i1.size(), &one), 0);
  EXPECT_EQ(one.v_ChangeMark, 1);
  EXPECT_EQ(one.a_RefFreqList[1].v_RflNumber, 2);
  EXPECT_EQ(one.a_RefFreqList[1].v_LengthRflContents, 3);
  EXPECT_EQ(one.a_RefFreqList[1].a_RflContents[0], 0x8E);
  EXPECT_EQ(one.a_RefFreqList[2].v_RflNumber, 0xFF);
  EXPECT_EQ(one.a_CellAllocation[0], 1);
  EXPECT_EQ(one.a_MaList[0].v_MaNumber, 3);
  // Eight slots for the instances; the ones not received are null.
  const u8* all[8] = {i1.data(), i2.data(), i3.data(), nullptr, nullptr, nullptr, nullptr, nullptr};
  t_mac_DecodedPsi2 m;
  ASSERT_EQ(mac08_06DecodeSeveralInstancePsi2(all, 23, &m), 0);
  // The merged record keeps lists 1 to 4, from the first two instances. List 5 of the third finds
  // no place, but that does not make the merge fail.
  for (u8 k = 0; k < 4; ++k) EXPECT_EQ(m.a_RefFreqList[k].v_RflNumber, k + 1);
  EXPECT_EQ(m.a_CellAllocation[0], 1);
  // The cell allocation is that of the first instance: 2 and 3 from the second are not appended,
  // whereas mobile allocations are collected from all three.
  EXPECT_EQ(m.a_CellAllocation[1], 0xFF);
  EXPECT_EQ(m.a_MaList[0].v_MaNumber, 3);
  EXPECT_EQ(m.a_MaList[1].v_MaNumber, 4);
  EXPECT_EQ(m.a_MaList[2].v_MaNumber, 5);
  // The instances have different change marks here, and the one from the last is kept.
  EXPECT_EQ(m.v_ChangeMark, 3);
  // Five lists in one instance: four kept, the fifth read past.
  const Bits five = Psi2(0, {1, 2, 3, 4, 5}, {6}, {7}, 32);
  // Five lists take 165 bits after 18 bits of header, which with the closing 0 fills 23 octets
  // exactly; hence the size of 32. The fifth list has to be read although it is not stored, or the
  // cell allocation 6 and the mobile allocation 7 would be looked for at the wrong bit.
  ASSERT_EQ(mac08_07DecodePacketSystemInformation2(five.data(), five.size(), &one), 0);
  EXPECT_EQ(one.a_RefFreqList[3].v_RflNumber, 4);
  EXPECT_EQ(one.a_CellAllocation[0], 6);
  EXPECT_EQ(one.a_MaList[0].v_MaNumber, 7);
}

}  // namespace
