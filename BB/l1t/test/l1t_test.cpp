// Play-back journal: record stream, wrap, mask, defence records, and the
// frame-interrupt mask.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "dpw.h"
#include "l1t.h"
#include "rtkproc.h"
#include "rtktest.h"

namespace {

// Writes records through the l1t calls and compares the raw bytes of the playback area with
// streams spelled out by hand. The fixture fills the area with a pattern and runs l1t0_4InitTrace,
// so a test begins with the start record in place. Stream and Since read up to p_l1t_playback,
// which stands on the end marker and moves on as records are added. The last test leaves the
// journal and checks how the interrupt level is raised and put back.
class Journal : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    bustest_AttachProcessor();
    din3_GdClearReports();
    // The fill is not zero, so an end marker of 0 found later must have been written by the
    // journal.
    std::memset(l1t_AreaStart(), 0xEE, L1T_AREA_BYTES);
    v_l1t_SetupTrace = 0xFFFF;
    v_l1t_FrameInterruptInSleep = 1;
    p_l1t_FrameNumber = &fn;
    l1t0_4InitTrace();
  }
  // The stream from the area start up to and including the end marker.
  static std::vector<u8> Stream() {
    u8* p = l1t_AreaStart();
    return std::vector<u8>(p, p_l1t_playback + 1);
  }
  // With L1T_START_RECORD as the offset the fixed start record is skipped. The write position must
  // not lie below the offset.
  static std::vector<u8> Since(u32 vp_Offset) {
    u8* p = l1t_AreaStart() + vp_Offset;
    return std::vector<u8>(p, p_l1t_playback + 1);
  }
  s32 fn = 0x0102A0B;
};

const std::vector<u8> kStart = {7, 0, 0, 0, 89, 0, 1, 0, 3, 0, 9, 0, 6, 0, 7, 0, 2};

TEST_F(Journal, RecordsFollowTheStartRecordBigEndianWithAnEndMarker) {
  std::vector<u8> want = kStart;
  want.push_back(0);
  EXPECT_EQ(Stream(), want);

  struct {
    t_MsgHeader h;
    u8 body[3];
  } msg = {{11, 0x0003, 0x0100, 0x0123}, {0xA1, 0xA2, 0xA3}};
  l1t_PlayBackMsg(L1T_BIT_SENT, &msg);
  l1t0_8PlayBackShort1(L1T_TIMER, 0x0102);
  l1t0_2PlayBackShort(L1T_DSP_RESULT, 7);
  l1t0_10Defense(0x1B, 0x00, 0x02, 0x02);
  l1t0_1PlayBackFi();
  // The count 0x0203 goes into one frame interrupt record: the next one has type 2 and ends in 02
  // 03, the one after it has type 3 again.
  v_dpw_FrameInterruptInSleep = 0x0203;
  l1t0_3PlaybackSaveNbSleepFrames();
  l1t0_1PlayBackFi();
  l1t0_1PlayBackFi();
  EXPECT_EQ(Since(L1T_START_RECORD),
            (std::vector<u8>{1, 0, 11, 0, 3, 1, 0, 1, 0x23, 0xA1, 0xA2, 0xA3,  // message, header big-endian
                             5, 0x02,                                       // timer 0x102: low byte
                             4, 7,                                          // DSP result queue
                             6, 0x1B, 0x00, 0x02, 0x02,                     // defence
                             3, 0x00, 0x10, 0x2A, 0x0B,                     // frame interrupt
                             2, 0x00, 0x10, 0x2A, 0x0B, 0x02, 0x03,         // after a sleep of 0x203 frames
                             3, 0x00, 0x10, 0x2A, 0x0B, 0}));
  v_dpw_FrameInterruptInSleep = 1;
}

TEST_F(Journal, ARecordWhoseEndMarkerWouldReachTheLastByteStartsBehindTheStartRecord) {
  struct Case {
    u32 gap;    // bytes between the record's end marker and the area end
    bool wraps;
  };
  // The record takes 4 bytes. With gap 1 its marker lands on end - 2 and it stays; with gap 0 the
  // marker would land on end - 1, the last byte, so the record moves.
  for (Case c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.gap);
    // A 3-byte data record: type, data, marker; marker at end - 1 - gap.
    p_l1t_playback = l1t_AreaEnd() - 1 - c.gap - 4;
    const u8 data[3] = {9, 8, 7};
    l1t0_0PlayBack(0x40, sizeof data, data);
    u8* want = c.wraps ? l1t_AreaStart() + L1T_START_RECORD : l1t_AreaEnd() - 1 - c.gap - 4;
    EXPECT_EQ(want[0], 0x40);
    EXPECT_EQ(want[3], 7);
    EXPECT_EQ(p_l1t_playback, want + 4);
    EXPECT_EQ(*p_l1t_playback, 0);
    EXPECT_EQ(std::vector<u8>(l1t_AreaStart(), l1t_AreaStart() + L1T_START_RECORD), kStart);
  }
}

TEST_F(Journal, WithTheMaskAtZeroOnlyDefenceAndStartRecordsAreWritten) {
  v_l1t_SetupTrace = 0;
  t_MsgHeader msg = {8, 0, 3, 10};
  l1t_PlayBackMsg(L1T_BIT_SENT, &msg);
  l1t0_1PlayBackFi();
  l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x13090600);
  EXPECT_EQ(Since(L1T_START_RECORD), (std::vector<u8>{6, 0x13, 0x09, 0x06, 0x00, 0}));
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x13090600u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_NON_BLOCKING);
}

TEST_F(Journal, FrameInterruptIsMaskedOnlyWhenTheLevelIsNotAboveIt) {
  din5_Wr16(0xFFFF8112, 0x0321);  // frame priority 3, DSP result 2
  ASSERT_EQ(din1_SourcePriority(DIN_SRC_FRAME), 3);
  struct Case {
    u8 level, raised;
  };
  // The frame priority is 3, so masking it takes level 4: levels 0 and 3 are raised to 4, while 4
  // and 6 mask it already and stay.
  for (Case c : {Case{0, 4}, Case{3, 4}, Case{4, 4}, Case{6, 6}}) {
    din5_Wr8(DIN_REG_ICU_LEVEL, c.level);
    const u8 saved = l1t_MaskFrameInt();
    EXPECT_EQ(saved, c.level);
    EXPECT_EQ(din5_Rd8(DIN_REG_ICU_LEVEL), c.raised) << int(c.level);
    l1t_RestoreFrameInt(saved);
    EXPECT_EQ(din5_Rd8(DIN_REG_ICU_LEVEL), c.level);
  }
}

}  // namespace
