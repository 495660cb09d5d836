// MAC's library: timeslot bitmaps, frequency lists and the cell's mobile
// allocations, the multislot compliance test, the starting time and the
// storing of assignments into the TBF records.
#include "lint.h"
#include "macbits.h"
#include "mactest.h"

namespace {

using mactest::List;
using mactest::Ma;
using mactest::MacTest;
using mactest::SetList;

// Fixture for the library tests below. It runs the base fixture's set-up first and then fixes the
// multislot class, because the compliance test reads the class from a global and not from an
// argument.
class MacLib : public MacTest {
 protected:
  void SetUp() override {
    MacTest::SetUp();
    // Class 8 allows four downlink slots, one uplink slot and five in sum; a test that needs
    // another class overwrites this value itself.
    v_lint_MultiSlotClass = 8;
  }
};

// The top bit 0x80 stands for timeslot 0 and 0x01 for timeslot 7. With several bits set the lowest
// timeslot wins: 0x18 holds 3 and 4 and gives 3. An empty bitmap gives 0xFF, not 0, since 0 is a
// real timeslot.
TEST_F(MacLib, TimeslotBitmaps) {
  EXPECT_EQ(mac05_30TimeslotBitmapToTimeslotNumber(0x00), 0xFF);
  EXPECT_EQ(mac05_30TimeslotBitmapToTimeslotNumber(0x18), 3);
  EXPECT_EQ(mac05_30TimeslotBitmapToTimeslotNumber(0x01), 7);
  EXPECT_EQ(mac05_27ComputeNbOfTimeslot(0xB5), 5);
  EXPECT_EQ(mac05_27ComputeNbOfTimeslot(0x00), 0);
}

TEST_F(MacLib, BitmapSelectsFromTheLastBitOn) {
  u16 ref[64], out[64];
  SetList(ref, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const u8 ten[2] = {0x80, 0x40};  // first and last of ten bits
  // Only ten of the sixteen bits count. The two set bits are the two ends of those ten, so they
  // pick entries 1 and 10 of the reference list.
  mac05_05DecodeBitmap(10, ten, ref, out, 0);
  EXPECT_EQ(List(out), (std::vector<u16>{1, 10}));
  // 04.08 form: the last octet's least significant bit is the first entry.
  const u8 etsi[2] = {0x80, 0x03};
  // The 0x03 picks entries 1 and 2. The 0x80 in the first octet stands for entry 16, which lies
  // past the ten reference entries and so adds nothing.
  mac05_05DecodeBitmap(16, etsi, ref, out, 1);
  EXPECT_EQ(List(out), (std::vector<u16>{1, 2}));
  // Fewer reference entries than bits: stops at the list's end.
  SetList(ref, {7});
  const u8 all[1] = {0xFF};
  mac05_05DecodeBitmap(8, all, ref, out, 0);
  EXPECT_EQ(List(out), (std::vector<u16>{7}));
}

// The number list starts with its own count: {2, 4, 1} means two lists, numbers 4 and 1. Lists are
// found by v_RflNumber and not by index, which is why number 4 sits in entry 2 here.
TEST_F(MacLib, UnionOfReferenceListsIsSortedWithoutDuplicatesAndCut) {
  t_mac_RefFreqList* l = s_mac_CellInfo.a_RefFreqLists;
  l[0].v_RflNumber = 1;
  SetList(l[0].a_Freq, {10, 20, 30});
  l[2].v_RflNumber = 4;
  SetList(l[2].a_Freq, {15, 20, 40});
  u16 out[64];
  const u8 both[3] = {2, 4, 1};
  mac05_07GetFreqListFromRflNumbers(out, both);
  EXPECT_EQ(List(out), (std::vector<u16>{10, 15, 20, 30, 40}));
  const u8 unknown[2] = {1, 9};
  mac05_07GetFreqListFromRflNumbers(out, unknown);
  // No list carries number 9, so the result is empty: the end marker 0xFFFF stands in the first
  // entry.
  EXPECT_EQ(out[0], 0xFFFF);
  // Two full lists: the union keeps the 64 lowest.
  for (u16 i = 0; i < 64; ++i) {
    // Odd values 1 to 127 in one list and even values 0 to 126 in the other share nothing, so the
    // union would have 128 entries. The output has room for 64, and 0 to 63 remain.
    l[0].a_Freq[i] = static_cast<u16>(2 * i + 1);
    l[2].a_Freq[i] = static_cast<u16>(2 * i);
  }
  mac05_07GetFreqListFromRflNumbers(out, both);
  // A full result fills the whole array and leaves no room for an end marker, so the entries are
  // compared one by one.
  for (u16 i = 0; i < 64; ++i) ASSERT_EQ(out[i], i);
}

// Slots 0 to 6 take allocations in turn, and slot 7 is kept for number 15. The steps below depend
// on each other: the table must be full before number 9 arrives.
TEST_F(MacLib, CellTableOfMobileAllocations) {
  t_mac_MobileAllocation* slots = s_mac_CellInfo.a_MobileAllocations;
  for (u8 n = 0; n < 7; ++n) {
    const t_mac_MobileAllocation m = Ma(n, {u16(10 + n)});
    mac05_13AddNewMaInMaArray(&m);
  }
  // Number 3 is already in the table, so its slot is overwritten and no second entry appears.
  const t_mac_MobileAllocation again = Ma(3, {50, 60});
  mac05_13AddNewMaInMaArray(&again);
  EXPECT_EQ(slots[3].a_Freq[1], 60);
  const t_mac_MobileAllocation ninth = Ma(9, {70});
  mac05_13AddNewMaInMaArray(&ninth);
  // Number 9 finds slots 0 to 6 taken. All seven are emptied and it starts again in slot 0, so the
  // older allocations can no longer be looked up.
  EXPECT_EQ(slots[0].v_MaNumber, 9);
  for (u8 i = 1; i < 7; ++i) EXPECT_EQ(slots[i].v_MaNumber, 0xFF) << int(i);
  const t_mac_MobileAllocation direct = Ma(15, {80});
  mac05_13AddNewMaInMaArray(&direct);
  EXPECT_EQ(slots[7].v_MaNumber, 15);
  t_mac_MobileAllocation got;
  EXPECT_NE(mac05_12GetMobileAllocFromMaNumber(&got, 15), nullptr);
  EXPECT_EQ(got.a_Freq[0], 80);
  // Number 4 went when the table was emptied. The destination may be null when only the presence
  // of a number matters.
  EXPECT_EQ(mac05_12GetMobileAllocFromMaNumber(nullptr, 4), nullptr);
  // Mixed bands are refused and reported.
  const t_mac_MobileAllocation mixed = Ma(2, {10, 600});
  mac05_13AddNewMaInMaArray(&mixed);
  EXPECT_TRUE(HasGd(MAC_GD_ADD_MA));
  EXPECT_EQ(mac05_12GetMobileAllocFromMaNumber(nullptr, 2), nullptr);
  // The reset frees slots 0 to 6 only.
  mac05_15ResetFreqParam();
  EXPECT_EQ(slots[0].v_MaNumber, 0xFF);
  EXPECT_EQ(slots[7].v_MaNumber, 15);
}

TEST_F(MacLib, Psi2ContentRebuildsTheFrequencyParameters) {
  t_mac_RefFreqStruct rfl[4];
  // Filling with 0xFF marks the reference lists as unused, so only the entry set up below counts.
  std::memset(rfl, 0xFF, sizeof rfl);
  const std::vector<u8> list = mactest::VarBitmap(20, {22, 25, 30});
  rfl[0].v_RflNumber = 3;
  rfl[0].v_LengthRflContents = static_cast<u8>(list.size());
  std::memcpy(rfl[0].a_RflContents, list.data(), list.size());
  // The cell allocation names its reference lists by number and 0xFF fills the unused places. Here
  // it is made of list 3 alone.
  const u8 ca[4] = {3, 0xFF, 0xFF, 0xFF};
  t_mac_MaStruct mas[7];
  std::memset(mas, 0xFF, sizeof mas);
  // HSN 5, no RFL numbers (cell allocation), bitmap of 4 bits 1001.
  mactest::Bits w(20);
  // The length field holds one less than the number of bits, so 3 announces the four bits of 1001.
  w.Put(5, 6).Seq({0, 0}).Put(3, 6).Put(0x9, 4);
  mas[0].v_MaNumber = 6;
  std::memcpy(mas[0].a_GprsMobileAllocation, w.data(), 20);
  mac05_15ResetFreqParam();
  // The mobile allocation can only be resolved after the lists and the cell allocation, as its
  // bitmap indexes the latter: 1001 over {20, 22, 25, 30} leaves 20 and 30.
  mac05_16SaveFreqParam(rfl, ca, mas);
  EXPECT_EQ(List(s_mac_CellInfo.a_RefFreqLists[0].a_Freq), (std::vector<u16>{20, 22, 25, 30}));
  EXPECT_EQ(List(s_mac_CellInfo.a_CellAllocation), (std::vector<u16>{20, 22, 25, 30}));
  t_mac_MobileAllocation m;
  ASSERT_NE(mac05_12GetMobileAllocFromMaNumber(&m, 6), nullptr);
  EXPECT_EQ(List(m.a_Freq), (std::vector<u16>{20, 30}));
  EXPECT_EQ(m.v_Hsn, 5);
  EXPECT_EQ(m.v_FreqBand, MAC_BAND_GSM900);
}

// One row: the multislot class, the uplink and downlink bitmaps, and the expected set of failed
// tests, where 0 means compliant.
struct Compliance {
  u8 cls, tx, rx;
  u16 want;
};

TEST_F(MacLib, MultislotCombinations) {
  // Uplink slot n is sent three slot times after downlink slot n. With downlink 0-3, uplink 2
  // falls at time 5 and leaves slot 4 free, uplink 1 falls at 4 with no gap, and uplink 0 falls at
  // 3. In the last row one uplink slot is within class 1's limit, but one plus two exceeds its sum
  // of 2, and both direction bits come back.
  const Compliance cases[] = {
      {8, 0x20, 0xF0, 0},                                      // class 8: DL 0-3, UL 2
      {8, 0x40, 0xF0, MAC_TEST_TTB},                           // UL 1: no gap before it
      {8, 0x80, 0xF0, MAC_TEST_TTB | MAC_TEST_TRA},            // UL 0 falls on DL 3
      {8, 0x30, 0xF0, MAC_TEST_UPLINK | MAC_TEST_DOWNLINK | MAC_TEST_TRA},  // two UL slots, sum 6
      {8, 0x00, 0x80, MAC_TEST_UPLINK},                        // no UL slot
      {8, 0x20, 0x03, MAC_TEST_INCLUSION | MAC_TEST_TRA},      // DL 6-7 not around UL 2
      {12, 0x30, 0x30, 0},                                     // class 12: 2 + 2
      {13, 0x40, 0x40, 0},                                     // no Sum limit
      {10, 0x06, 0x06, 0},                                     // class 10: UL and DL 5-6
      // Class 10 sends on two at most: three or four UL slots are refused.
      {10, 0x07, 0x07, MAC_TEST_UPLINK | MAC_TEST_DOWNLINK | MAC_TEST_TTB},
      {10, 0x0F, 0x0F, MAC_TEST_UPLINK | MAC_TEST_DOWNLINK | MAC_TEST_TTB | MAC_TEST_TRA},
      {1, 0x20, 0x20, 0},                                      // class 1
      {1, 0x20, 0x60, MAC_TEST_UPLINK | MAC_TEST_DOWNLINK | MAC_TEST_TRA},  // class 1: 2 DL slots
  };
  for (const Compliance& c : cases) {
    v_lint_MultiSlotClass = c.cls;
    // 0xFF and null leave out the modes, the extra timeslot, the mobile allocation and the gammas,
    // which these two tests do not need.
    EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_UPLINK | MAC_TEST_DOWNLINK, c.tx, c.rx, nullptr, 0xFF, 0xFF, 0xFF,
                                             nullptr),
              c.want)
        << "class " << int(c.cls) << " tx " << std::hex << int(c.tx) << " rx " << int(c.rx);
  }
}

TEST_F(MacLib, NonCompliantResultIsReportedTwice) {
  din3_GdClearReports();
  // These are the slots of the uplink 0 row above, so both gap tests fail. The result 0x600 has
  // the bytes 06 and 00, and the two reports below end in them.
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(3, 0x80, 0xF0, nullptr, 0xFF, 0xFF, 0xFF, nullptr), 0x600);
  EXPECT_TRUE(HasGd(0xD0050806));
  EXPECT_TRUE(HasGd(0xD0050800));
  din3_GdClearReports();
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(3, 0x20, 0xF0, nullptr, 0xFF, 0xFF, 0xFF, nullptr), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(MacLib, ClassOutsideTheTablesCountsAsClass1) {
  for (u8 cls : {0, 30, 31}) {
    v_lint_MultiSlotClass = cls;
    din3_GdClearReports();
    // With uplink 2 and downlink 1-2 a class 8 mobile would not exceed its slot counts, so the
    // failed bits show that the class 1 limits were applied.
    EXPECT_EQ(mac05_08TestIfAllocIsCompliant(3, 0x20, 0x60, nullptr, 0xFF, 0xFF, 0xFF, nullptr),
              MAC_TEST_UPLINK | MAC_TEST_DOWNLINK | MAC_TEST_TRA);
    EXPECT_TRUE(HasGd(MAC_GD_CLASS | cls));
  }
  // Tests without timeslots do not read the class.
  din3_GdClearReports();
  // The class global still holds 31 from the loop, so a lookup here would leave a report.
  const t_mac_MobileAllocation m = Ma(1, {10, 20});
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_BAND, 0, 0, &m, 0xFF, 0xFF, 0xFF, nullptr), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(MacLib, OtherCompliance) {
  // Only the direction tested comes from the arguments; the other from the TBF.
  s_mac_DownlinkTbf.v_TimeslotAllocDw = 0xF0;
  // The downlink argument 0xFF is ignored and the stored 0xF0 is used, which gives the same
  // missing gap as uplink 1 in the table above.
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_UPLINK, 0x40, 0xFF, nullptr, 0xFF, 0xFF, 0xFF, nullptr), MAC_TEST_TTB);
  // The seventh argument is a timeslot checked with the uplink: for uplink slot 2 alone, 3 fails
  // and 2 passes.
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_UPLINK, 0x20, 0xFF, nullptr, 0xFF, 0xFF, 3, nullptr), MAC_TEST_UPLINK);
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_UPLINK, 0x20, 0xFF, nullptr, 0xFF, 0xFF, 2, nullptr), 0);
  // Mobile allocation, RLC mode, MAC mode, band.
  s_mac_UpAndDwTbf.s_CurrentMa = Ma(1, {10, 20});
  // The first two share number 1 but not their frequencies, so the comparison has to look at the
  // contents and not only at the number.
  const t_mac_MobileAllocation same = Ma(1, {10, 20}), other = Ma(1, {10, 20, 30}), mixed = Ma(1, {10, 600});
  // ARFCNs 512 to 810 exist in both the 1800 and the 1900 band; the PCS flag tells them apart, and
  // both entries carry it.
  const t_mac_MobileAllocation pcs = Ma(1, {512 | MAC_ARFCN_PCS, 600 | MAC_ARFCN_PCS});
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_MA, 0, 0, &same, 0xFF, 0xFF, 0xFF, nullptr), 0);
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_MA, 0, 0, &other, 0xFF, 0xFF, 0xFF, nullptr), MAC_TEST_MA);
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_BAND, 0, 0, &mixed, 0xFF, 0xFF, 0xFF, nullptr), MAC_TEST_BAND);
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_BAND, 0, 0, &pcs, 0xFF, 0xFF, 0xFF, nullptr), 0);
  s_mac_DownlinkTbf.v_RlcMode = 0;
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_RLC_MODE, 0, 0, nullptr, 1, 0xFF, 0xFF, nullptr), MAC_TEST_RLC_MODE);
  // The same MAC mode passes here and fails two lines on, once a different mode has been stored in
  // the TBF record.
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_MAC_MODE, 0, 0, nullptr, 0xFF, 1, 0xFF, nullptr), 0);
  s_mac_UpAndDwTbf.v_MacMode = MAC_MODE_DYNAMIC;
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_MAC_MODE, 0, 0, nullptr, 0xFF, 1, 0xFF, nullptr), MAC_TEST_MAC_MODE);
  // Gammas: the uplink needs one known (new or stored: a slot without its
  // own takes it), the downlink at least one on its slots.
  std::memset(s_mac_UpAndDwTbf.a_Gamma, 0xFF, 8);
  u8 fresh[8];
  std::memset(fresh, 0xFF, 8);
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_UP_GAMMA, 0x30, 0, nullptr, 0xFF, 0xFF, 0xFF, fresh),
            MAC_TEST_UP_GAMMA);
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_UP_GAMMA, 0x30, 0, nullptr, 0xFF, 0xFF, 0xFF, nullptr),
            MAC_TEST_UP_GAMMA);
  // 0x30 is timeslots 2 and 3. A gamma for slot 3 alone is enough, as slot 2 takes it over.
  fresh[3] = 1;
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_UP_GAMMA, 0x30, 0, nullptr, 0xFF, 0xFF, 0xFF, fresh), 0);
  fresh[3] = 0xFF;
  s_mac_UpAndDwTbf.a_Gamma[7] = 4;  // the single block's timeslot, say
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_UP_GAMMA, 0x30, 0, nullptr, 0xFF, 0xFF, 0xFF, fresh), 0);
  s_mac_UpAndDwTbf.a_Gamma[7] = 0xFF;
  s_mac_UpAndDwTbf.a_Gamma[2] = 4;
  // 0x03 is timeslots 6 and 7, so the gamma stored for slot 2 does not help. 0x23 adds slot 2 and
  // passes.
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_DW_GAMMA, 0, 0x03, nullptr, 0xFF, 0xFF, 0xFF, nullptr),
            MAC_TEST_DW_GAMMA);
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_DW_GAMMA, 0, 0x23, nullptr, 0xFF, 0xFF, 0xFF, nullptr), 0);
}

// The second argument carries the polled frame number in its upper half. A starting time after
// that frame is kept; one at or before it, or none (0xFFFF), becomes the polled frame plus 8.
// Without polling the time is returned as it came.
TEST_F(MacLib, StartingTimeAfterPolling) {
  EXPECT_EQ(mac05_26ComputeStartingTime(0xFFFF, MAC_NOT_POLLED, 0, 0), 0xFFFF);
  EXPECT_EQ(mac05_26ComputeStartingTime(500, MAC_NOT_POLLED, 0, 0), 500);
  EXPECT_EQ(mac05_26ComputeStartingTime(100, 200u << 16 | 1250, 0, 0), 208);
  EXPECT_EQ(mac05_26ComputeStartingTime(300, 200u << 16, 0, 0), 300);
  // Reduced frame numbers run modulo 42432: 42430 + 8 = 42438, which wraps to 6.
  EXPECT_EQ(mac05_26ComputeStartingTime(0xFFFF, 42430u << 16, 0, 0), 6);
  // Across the wrap of the reduced frame number: 5 comes after 42430, 42000
  // lies before 100.
  EXPECT_EQ(mac05_26ComputeStartingTime(5, 42430u << 16, 0, 0), 5);
  EXPECT_EQ(mac05_26ComputeStartingTime(42000, 100u << 16, 0, 0), 108);
  // A starting time equal to the polled frame counts as past, so it moves to 208.
  EXPECT_EQ(mac05_26ComputeStartingTime(200, 200u << 16, 0, 0), 208);
}

class MacStore : public MacLib {
 protected:
  // Builds an assignment with every field at 0xFF, the mark for "not present", so a test sets only
  // what its message would carry. The type decides which member of u_UpAlloc is valid.
  static t_mac_PacketUplinkAssignment Pua(u8 type) {
    t_mac_PacketUplinkAssignment a;
    std::memset(&a, 0xFF, sizeof a);
    a.v_AllocType = type;
    return a;
  }
};

// Two-phase access: the single block's timeslot had a gamma; the assignment
// gives its timeslots without power control parameters, and they take it.
TEST_F(MacStore, TimeslotsAssignedWithoutGammaTakeTheKnownOne) {
  std::memset(s_mac_UpAndDwTbf.a_Gamma, 0xFF, 8);
  t_mac_PacketUplinkAssignment single = Pua(MAC_ALLOC_SINGLE);
  single.u_UpAlloc.s_SingleAlloc.v_Timeslot = 7;
  single.a_Gamma[7] = 9;
  single.s_MobileAllocationAT = Ma(15, {33});
  // This save leaves gamma 9 in the TBF record under timeslot 7. Both the check and the second
  // save below draw on it, so it has to come first.
  EXPECT_EQ(mac05_09SaveUplinkTbfInfo(&single), 1);
  t_mac_PacketUplinkAssignment a = Pua(MAC_ALLOC_DYNAMIC);
  a.u_UpAlloc.s_DynAlloc.v_Tfi = 0;
  a.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation = 0x30;  // timeslots 2 and 3
  a.u_UpAlloc.s_DynAlloc.a_Usf[2] = a.u_UpAlloc.s_DynAlloc.a_Usf[3] = 1;
  a.u_UpAlloc.s_DynAlloc.v_NbBlocksGranted = 0;
  a.s_MobileAllocationAT = Ma(15, {33});
  // The message's own gammas are all 0xFF, so only the stored one can satisfy the test. The mask
  // drops the result of the slot tests, which is not of interest here.
  EXPECT_EQ(mac05_08TestIfAllocIsCompliant(MAC_TEST_UPLINK | MAC_TEST_UP_GAMMA, 0x30, 0xFF, nullptr, 0xFF,
                                           MAC_ALLOC_DYNAMIC, 0xFF, a.a_Gamma) & MAC_TEST_UP_GAMMA,
            0);
  EXPECT_EQ(mac05_09SaveUplinkTbfInfo(&a), 1);
  EXPECT_EQ(s_mac_UpAndDwTbf.a_Gamma[2], 9);
  EXPECT_EQ(s_mac_UpAndDwTbf.a_Gamma[3], 9);
  EXPECT_EQ(s_mac_UpAndDwTbf.a_Gamma[0], 0xFF) << "no uplink there";
}

TEST_F(MacStore, UplinkAssignmentsSetChangeFlagsAndTheCurrentAllocation) {
  t_mac_PacketUplinkAssignment a = Pua(MAC_ALLOC_DYNAMIC);
  a.u_UpAlloc.s_DynAlloc.v_Tfi = 5;
  a.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation = 0x20;
  a.u_UpAlloc.s_DynAlloc.a_Usf[2] = 3;
  a.u_UpAlloc.s_DynAlloc.v_NbBlocksGranted = 0;
  a.s_MobileAllocationAT = Ma(15, {33});
  a.a_Gamma[2] = 7;
  a.s_PacketTimingAdvance = {12, 3, 2};
  a.v_StartingTime = 900;
  EXPECT_EQ(mac05_09SaveUplinkTbfInfo(&a), 1);
  const t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  EXPECT_EQ(u.v_UpTfi, 5);
  EXPECT_EQ(u.v_Flags & MAC_UP_TFI_CHANGE, 0);  // no TFI before
  EXPECT_NE(u.v_Flags & MAC_UP_TIMESLOT_ALLOC_CHANGE, 0);
  EXPECT_EQ(u.a_Usf[2], 3);
  // The type follows the number of granted blocks: 0 gives type 0, and the 20 blocks of the second
  // assignment give type 1.
  EXPECT_EQ(u.v_TbfType, 0);
  EXPECT_EQ(s_mac_UpAndDwTbf.s_CurrentMa.a_Freq[0], 33);
  // Number 15 is stored twice, as the current allocation and in slot 7 of the cell's table.
  EXPECT_EQ(s_mac_CellInfo.a_MobileAllocations[7].a_Freq[0], 33);
  EXPECT_EQ(s_mac_UpAndDwTbf.a_Gamma[2], 7);
  EXPECT_EQ(s_mac_UpAndDwTbf.s_TimingAdvance.v_UplinkTAIndex, 3);
  EXPECT_EQ(s_mac_UpAndDwTbf.v_StartingTime, 900);
  EXPECT_EQ(s_mac_UpAndDwTbf.v_MacMode, MAC_ALLOC_DYNAMIC);
  // Cleared by hand so that the flags seen next come from the second save alone. It changes the
  // TFI from 5 to 6 but keeps bitmap 0x20, so just the TFI flag may appear.
  s_mac_UplinkTbf.v_Flags = 0;
  a.u_UpAlloc.s_DynAlloc.v_Tfi = 6;
  a.u_UpAlloc.s_DynAlloc.v_NbBlocksGranted = 20;
  a.s_MobileAllocationAT.v_MaNumber = 4;  // not in the cell's table
  a.s_MobileAllocationBT = Ma(15, {44});
  EXPECT_EQ(mac05_09SaveUplinkTbfInfo(&a), 1);  // the old allocation's frequencies stay
  EXPECT_NE(u.v_Flags & MAC_UP_TFI_CHANGE, 0);
  EXPECT_EQ(u.v_Flags & MAC_UP_TIMESLOT_ALLOC_CHANGE, 0);
  EXPECT_EQ(u.v_TbfType, 1);
  // The number is lost but the frequencies are still usable, which is why the save returned 1.
  EXPECT_EQ(s_mac_UpAndDwTbf.s_CurrentMa.v_MaNumber, 0xFF);
  EXPECT_EQ(s_mac_UpAndDwTbf.s_MaBeforeTime.a_Freq[0], 44);
  // An unusable current allocation gives 35.
  s_mac_UpAndDwTbf.s_CurrentMa.v_NbFreq = 0xFF;
  t_mac_PacketUplinkAssignment single = Pua(MAC_ALLOC_SINGLE);
  single.u_UpAlloc.s_SingleAlloc.v_Timeslot = 6;
  EXPECT_EQ(mac05_09SaveUplinkTbfInfo(&single), 35);
  // Timeslot 6 is bit 0x02. The timeslot is stored even though the save returned 35.
  EXPECT_EQ(u.v_TimeslotAllocUp, 0x02);
}

TEST_F(MacStore, FixedAllocationAndTimeslotReconfigure) {
  t_mac_PacketUplinkAssignment a = Pua(MAC_ALLOC_FIXED);
  t_mac_FixedAllocUp& f = a.u_UpAlloc.s_FixedAlloc;
  f.v_Tfi = 2;
  f.v_DwCtrlTimeslot = 3;
  f.v_TimeslotAllocation = 0x30;
  f.v_BitmapLength = 12;
  f.a_AllocBitmap[0] = 0xA5;
  // The message brings no mobile allocation, so a usable one must already be current or the save
  // would not return 1.
  s_mac_UpAndDwTbf.s_CurrentMa = Ma(15, {10});
  EXPECT_EQ(mac05_09SaveUplinkTbfInfo(&a), 1);
  EXPECT_EQ(s_mac_UplinkTbf.v_Flags & MAC_UP_TIMESLOT_ALLOC_CHANGE, 0);
  EXPECT_EQ(s_mac_UplinkTbf.s_UplinkFixedAllocForRlc.v_BitmapLength, 12);
  EXPECT_EQ(s_mac_UplinkTbf.s_UplinkFixedAllocForRlc.a_AllocBitmap[0], 0xA5);
  // The slots stay 0x30 and only the downlink control timeslot moves from 3 to 2. For a fixed
  // allocation that alone raises the timeslot change flag.
  f.v_DwCtrlTimeslot = 2;
  mac05_09SaveUplinkTbfInfo(&a);
  EXPECT_NE(s_mac_UplinkTbf.v_Flags & MAC_UP_TIMESLOT_ALLOC_CHANGE, 0);

  t_mac_PacketTimeslotReconfigure t;
  std::memset(&t, 0xFF, sizeof t);
  t.v_DwTfi = 9;
  t.v_RlcModeDw = 1;
  t.v_TimeslotAllocDw = 0x60;
  t.v_AllocType = MAC_ALLOC_DYNAMIC;
  t.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation = 0x20;
  t.u_UpAlloc.s_DynAlloc.v_NbBlocksGranted = 0;
  t.s_TimingAdvance = {5, 1, 2, 3, 4, {}};
  // The old TFI 8 and bitmap 0x30 differ from the message's 9 and 0x60, so both change flags are
  // due.
  s_mac_DownlinkTbf.v_DwTfi = 8;
  s_mac_DownlinkTbf.v_TimeslotAllocDw = 0x30;
  s_mac_DownAssignment.v_PDAInIdle52 = 1;
  EXPECT_EQ(mac05_24SaveTimeslotReconfInfo(&t), 1);
  const u8 want = MAC_DW_TFI_CHANGE | MAC_DW_TIMESLOT_ALLOC_CHANGE | MAC_DW_INFO_CHANGE;
  EXPECT_EQ(s_mac_DownlinkTbf.v_Flags & want, want);
  EXPECT_EQ(s_mac_DownlinkTbf.v_Tlli, 0u);
  // The mark set before the call is cleared, so it does not outlive the downlink assignment it
  // belonged to.
  EXPECT_EQ(s_mac_DownAssignment.v_PDAInIdle52, 0);
  EXPECT_EQ(s_mac_UplinkTbf.v_TimeslotAllocUp, 0x20);
  EXPECT_EQ(s_mac_UpAndDwTbf.s_TimingAdvance.v_DownlinkTATimeslotNumber, 4);
}

TEST_F(MacStore, DownlinkAssignment) {
  t_mac_PacketDownlinkAssignment a;
  std::memset(&a, 0xFF, sizeof a);
  a.v_Tsc = 5;
  a.s_MobileAllocationAT = Ma(15, {70, 80});
  a.v_DwTfi = 3;
  a.v_RlcMode = 0;
  a.v_TimeslotAllocation = 0x18;
  a.v_Tlli = 0x12345678;
  a.s_MeasurementMapping = {1000, 4, 0x81};
  EXPECT_EQ(mac05_19SaveDownTbfInfo(&a), 1);
  const t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  // The comparison is exact, so no other flag may be set. Unlike the uplink case above, this first
  // assignment does raise the TFI change flag.
  EXPECT_EQ(d.v_Flags, MAC_DW_TFI_CHANGE | MAC_DW_TIMESLOT_ALLOC_CHANGE | MAC_DW_INFO_CHANGE);
  EXPECT_EQ(d.v_TimeslotAllocDw, 0x18);
  EXPECT_EQ(d.s_MeasMapping.v_MeasBitmap, 0x81);
  EXPECT_EQ(s_mac_UpAndDwTbf.v_Tsc, 5);
  EXPECT_EQ(List(s_mac_UpAndDwTbf.s_CurrentMa.a_Freq), (std::vector<u16>{70, 80}));
  // The same bitmap again clears the change flag.
  EXPECT_EQ(mac05_19SaveDownTbfInfo(&a), 1);
  // Nothing reset v_Flags between the two calls, so the save itself has to take the flag back when
  // the bitmap is still 0x18.
  EXPECT_EQ(d.v_Flags & MAC_DW_TIMESLOT_ALLOC_CHANGE, 0);
}

TEST_F(MacStore, ResetOfOneDirectionKeepsTheOther) {
  s_mac_DownlinkTbf.v_DwTfi = 4;
  s_mac_UpAndDwTbf.s_CurrentMa = Ma(15, {10});
  s_mac_UpAndDwTbf.s_MaBeforeTime = Ma(15, {20});
  s_mac_UplinkTbf.v_UpTfi = 3;
  mac_SetFlag(macflag::L1State, 2);
  // The argument selects the direction: 1 is uplink, 2 is downlink and 3 is both. The downlink
  // still has its TFI, so the shared current allocation and the layer 1 state survive, while the
  // allocation before the starting time goes.
  mac05_25ResetTbfInfo(1);
  EXPECT_EQ(s_mac_UplinkTbf.v_UpTfi, 0xFF);
  EXPECT_EQ(s_mac_DownlinkTbf.v_DwTfi, 4);
  EXPECT_EQ(s_mac_UpAndDwTbf.s_CurrentMa.v_MaNumber, 15);
  EXPECT_EQ(s_mac_UpAndDwTbf.s_MaBeforeTime.v_MaNumber, 0xFF);
  EXPECT_EQ(mac_Flag(macflag::L1State), 2u);
  // Restores an uplink so that the downlink reset has another direction to leave alone.
  s_mac_UplinkTbf.v_UpTfi = 3;
  s_mac_DownlinkTbf.v_Flags = MAC_DW_TFI_CHANGE;
  mac05_25ResetTbfInfo(2);
  EXPECT_EQ(s_mac_DownlinkTbf.v_DwTfi, 0xFF);
  EXPECT_EQ(s_mac_DownlinkTbf.v_Flags, 0);
  EXPECT_EQ(s_mac_UplinkTbf.v_UpTfi, 3);
  EXPECT_EQ(mac_Flag(macflag::L1State), 2u);
  s_mac_UpAndDwTbf.v_StartingTime = 10;
  // With both directions gone nothing needs the shared data any more, so the starting time and the
  // layer 1 state are reset too.
  mac05_25ResetTbfInfo(3);
  EXPECT_EQ(s_mac_UplinkTbf.v_UpTfi, 0xFF);
  EXPECT_EQ(s_mac_UpAndDwTbf.v_StartingTime, 0xFFFF);
  EXPECT_EQ(mac_Flag(macflag::L1State), 0u);
}

}  // namespace
