// Expect lists: appends, the end-of-frame rewind, the reader with its
// cancelled entries and procedure-id check, ignoring; the AGC helpers.
#include <gtest/gtest.h>

#include "hostdsp.h"
#include "l1s.h"
#include "l1stest.h"

namespace {

// The rings of all queues lie one after the other in s_l1s_Gl.ret, L1S_RING entries each, with a
// write pointer (wret) and a read pointer (rret) per queue. WritePos and ReadPos turn these into
// positions from 0 within the queue's own ring.
class Expect : public l1test::L1sTest {
 protected:
  static void Add(u8 q, std::initializer_list<int> codes, u16 procid = 0) {
    t_dsp_RxParam p{};
    p.QueueType = q;
    p.ProcId = procid;
    for (int c : codes) l1s56_17L1sExpect(c, &p);
  }
  static u16 Read(u8 q) {
    s_l1s_Gl.QueueType = q;
    return l1s60_1GetExpectCode();
  }
  static long WritePos(u8 q) { return s_l1s_Gl.wret[q] - (s_l1s_Gl.ret + q * L1S_RING); }
  static long ReadPos(u8 q) { return s_l1s_Gl.rret[q] - (s_l1s_Gl.ret + q * L1S_RING); }
};

TEST_F(Expect, CodesAreReadInOrderPerQueueAndAResultWithNothingExpectedIsReported) {
  Add(3, {5, 6, 7});
  Add(4, {9});
  t_dsp_RxParam two{};
  // Each hex digit names a queue, the lowest first: index 0 goes to queue 4, behind the 9 already
  // there, and index 1 to queue 5.
  two.QueueType = 0x54;  // results on queues 4 and 5
  l1s66_14L1sExpect_N(11, &two, 0);
  l1s66_14L1sExpect_N(12, &two, 1);
  l1s58_10CheckWraparound();  // below entry 19: no rewind
  EXPECT_EQ(WritePos(3), 3);
  EXPECT_EQ(Read(3), 5);
  EXPECT_EQ(Read(4), 9);
  EXPECT_EQ(Read(4), 11);
  EXPECT_EQ(Read(5), 12);
  EXPECT_EQ(Read(3), 6);
  EXPECT_EQ(Read(3), 7);
  EXPECT_EQ(GdCount(), 0u);
  EXPECT_EQ(Read(3), 0);
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x133C0101));
}

TEST_F(Expect, NineteenEntriesOfOneFrameSurviveTheRewind) {
  for (int i = 1; i <= 19; ++i) Add(6, {i});
  l1s58_10CheckWraparound();  // nothing read yet: no rewind
  EXPECT_EQ(WritePos(6), 19);
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(Read(6), i);
  l1s58_10CheckWraparound();  // the reader has moved on: rewind
  // The writer is back at 0 while the reader still has entries 10 to 18 to take. Code 30 therefore
  // lands in front of them in memory, but must be read after them.
  EXPECT_EQ(WritePos(6), 0);
  Add(6, {30});
  for (int i = 11; i <= 19; ++i) ASSERT_EQ(Read(6), i);
  EXPECT_EQ(Read(6), 30);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Expect, ARingThatEndsAFrameAtEntry19RewindsAndItsReaderFollows) {
  for (int i = 1; i <= 10; ++i) Add(2, {i});  // a first frame
  l1s58_10CheckWraparound();
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(Read(2), i);
  for (int i = 11; i <= 19; ++i) Add(2, {i});  // the next ends at entry 19
  l1s58_10CheckWraparound();
  // The rewind leaves a 0 where the writer stood, as the mark at which the reader turns back to
  // entry 0.
  EXPECT_EQ(s_l1s_Gl.ret[2 * L1S_RING + 19], 0);
  EXPECT_EQ(WritePos(2), 0);
  for (int i = 11; i <= 18; ++i) ASSERT_EQ(Read(2), i);
  EXPECT_EQ(Read(2), 19);  // the 0 behind it sends the reader back
  // The reader turns back in the same call that returns the last code, not in the next one.
  EXPECT_EQ(ReadPos(2), 0);
  Add(2, {40, 41});
  EXPECT_EQ(Read(2), 40);
  EXPECT_EQ(Read(2), 41);
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Expect, AFullRingIsReportedAndNothingIsWrittenOutsideIt) {
  // 25 entries fit without a report; the 26th is refused and the writer stays at 25.
  for (int i = 1; i <= 25; ++i) Add(1, {i});
  EXPECT_EQ(GdCount(), 0u);
  Add(1, {26});
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x133A0A01));
  // This entry follows directly on ring 1, so a write past its end would show here.
  EXPECT_EQ(s_l1s_Gl.ret[2 * L1S_RING], 0xFFFF);  // ring 2 untouched
  EXPECT_EQ(s_l1s_Gl.debug[2 * L1S_RING], 0);
  din3_GdClearReports();
  l1s58_10CheckWraparound();
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x133A0A01));
  EXPECT_EQ(s_l1s_Gl.ret[2 * L1S_RING], 0xFFFF);
  EXPECT_EQ(WritePos(1), 25);  // nothing read yet: the entries are kept
}

TEST_F(Expect, CancelledEntriesAreSkippedAndCountAsEmpty) {
  Add(6, {183, 183});
  EXPECT_TRUE(l1s6_18CheckExpectedCodeArray());
  Add(6, {17});
  EXPECT_FALSE(l1s6_18CheckExpectedCodeArray());
  // The reader passes both cancelled entries in one call and returns the first live code behind
  // them.
  EXPECT_EQ(Read(6), 17);
  EXPECT_TRUE(l1s6_18CheckExpectedCodeArray());
  Add(6, {183});
  EXPECT_EQ(Read(6), 0);  // only a cancelled entry: nothing expected
  EXPECT_TRUE(HasGd(DIN_GD_BLOCKING, 0x133C0101));
}

TEST_F(Expect, QueueZeroResetsTheDspOnAProcedureIdOfAnotherOrder) {
  struct Case {
    u16 expected, reported;
    bool reset;
  };
  // The tolerance runs one way only: 0x4044 accepts 0x4048 and 0x404C but not 0x4050, while 0x4048
  // does not accept 0x4044. For 0x4010 only the same id will do.
  const Case cases[] = {{0x4010, 0x4010, false}, {0x4010, 0x4011, true},  {0x4044, 0x4048, false},
                        {0x4044, 0x404C, false}, {0x4044, 0x4050, true},  {0x4048, 0x4044, true}};
  for (const Case& c : cases) {
    // A DSP reset shows as one more data write, so the counts before and after the read are
    // compared.
    const size_t before = hostdsp_DataWrites().size();
    Add(0, {33}, c.expected);
    a_Dsp_ProcId[0] = c.reported;
    EXPECT_EQ(Read(0), 33);  // the code is returned either way
    EXPECT_EQ(hostdsp_DataWrites().size(), before + (c.reset ? 1 : 0)) << std::hex << c.expected << " " << c.reported;
  }
  Add(5, {8}, 0x1111);  // other queues are not checked
  a_Dsp_ProcId[0] = 0x2222;
  const size_t before = hostdsp_DataWrites().size();
  EXPECT_EQ(Read(5), 8);
  EXPECT_EQ(hostdsp_DataWrites().size(), before);
}

TEST_F(Expect, IgnoringAddsTheOffsetToPendingCodesAcrossTheRewind) {
  for (int i = 0; i < 18; ++i) Add(7, {150});
  l1s58_10CheckWraparound();
  for (int i = 0; i < 18; ++i) Read(7);
  Add(7, {150, 150});
  l1s58_10CheckWraparound();  // the 0 at entry 20, the writer back at 0, the reader at 18
  Add(7, {5, 182, 183, 200, 1, 77});
  Add(8, {76, 80, 114, 118, 119});
  // The offset is 183: 76 becomes 259 and 114 becomes 297. The mode-wide call after these adds it
  // to the remaining codes below 183, such as 80 and 119. Codes from 183 up are left alone, so a
  // code that is already ignored is not moved twice.
  l1s8_13SelectIgnDspRead(76, 79);
  l1s8_13SelectIgnDspRead(114, 118);
  l1s8_2ModeIgnDspRead();
  const t_expect_code* r7 = s_l1s_Gl.ret + 7 * L1S_RING;
  EXPECT_EQ(std::vector<u16>(r7, r7 + 6), (std::vector<u16>{188, 365, 183, 200, 184, 260}));
  EXPECT_EQ(std::vector<u16>(r7 + 17, r7 + 21), (std::vector<u16>{150, 333, 333, 0}));  // read, pending, pending, end
  const t_expect_code* r8 = s_l1s_Gl.ret + 8 * L1S_RING;
  EXPECT_EQ(std::vector<u16>(r8, r8 + 5), (std::vector<u16>{259, 263, 297, 301, 302}));
  EXPECT_EQ(Read(7), 333);
  EXPECT_EQ(Read(7), 333);
  EXPECT_EQ(Read(7), 188);

  Add(9, {19, 22, 202, 205, 23, 201});
  // The range is also matched in its ignored form: 202 and 205 are 19 and 22 plus 183 and are
  // replaced too. 23 and 201, which is 18 plus 183, lie just outside and stay.
  l1s8_ReplaceDspRead(19, 22, L1S_CODE_REPLACED);
  const t_expect_code* r9 = s_l1s_Gl.ret + 9 * L1S_RING;
  EXPECT_EQ(std::vector<u16>(r9, r9 + 6), (std::vector<u16>{271, 271, 271, 271, 23, 201}));
}

TEST(Agc, AStepFollowsSmallChangesAndLimitsLargeOnes) {
  struct Case {
    s16 measured, current, result;
  };
  // With a step of 8, changes up to 8 are followed exactly. A rise of 9 to 16 gives one step and a
  // larger one two, while a fall never gives more than one. The limits come last: 100 + 16 is cut
  // to 101, and -215 - 8 to -220.
  const Case cases[] = {{5, 0, 5}, {12, 0, 8}, {50, 0, 16}, {-50, 0, -8}, {120, 100, 101}, {-300, -215, -220},
                        {-8, 0, -8}, {16, 0, 8}, {17, 0, 16}};
  for (const Case& c : cases)
    EXPECT_EQ(l1s55_0AdjustAgc(c.measured, c.current, 8), c.result) << c.measured << " " << c.current;
  EXPECT_EQ(l1s56_21RestrictHalfDbPower(101), 100);
  EXPECT_EQ(l1s56_21RestrictHalfDbPower(-221), -220);
  EXPECT_EQ(l1s56_21RestrictHalfDbPower(-5), -5);
}

}  // namespace
