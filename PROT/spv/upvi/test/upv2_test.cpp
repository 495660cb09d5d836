// The supervisor trace: prefixes and counters per family, the MMS filter,
// the RAM ring with its wrap and guards, forwarding to the master, over-long
// texts and the buffer dump, with the trace output and the master link as
// spies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "din3gd.h"
#include "mms.h"
#include "spvtest.h"
#include "trace.h"
#include "upvi.h"

namespace {

// Answered by IsTraceEnable. Off silences the trace output, while some modules still write to the
// RAM ring.
u8 g_TraceOn = 1;
std::vector<std::string> g_Output;  // each record as the trace output got it
std::vector<std::string> g_Master;

// Each test traces through the upv2 functions and compares what arrives in three places: g_Output,
// g_Master and the ring in gv_UpvRamBuf. The spies at the end of the file fill the two lists.
class UpvTraceTest : public spvtest::SpvTest {
 protected:
  void SetUp() override {
    SpvTest::SetUp();
    g_TraceOn = 1;
    g_Output.clear();
    g_Master.clear();
    // Runs after the lists are emptied, so anything it sent would show in the tests that expect no
    // output.
    upv2_5InitUpvTrace();
  }
  static std::string Ram(u32 vp_At, u32 vp_Count) {
    // The records begin 16 bytes into the buffer, behind its header, and vp_At counts from there.
    return std::string(reinterpret_cast<const char*>(gv_UpvRamBuf) + 16 + vp_At, vp_Count);
  }
  // The header word at byte 4 holds the position behind the last record, high byte first.
  static u32 RamEnd() { return rtk_GetBe32(gv_UpvRamBuf + 4); }
};

TEST_F(UpvTraceTest, EachFamilyHasItsPrefixAndCounter) {
  struct Case {
    u16 module;
    const char* line;
  };
  const Case cases[] = {
      {57, "<57 WNET-0> dnr.c #12 x=1"},   {77, "<77 MMS-0> dnr.c #12 x=1"},  {78, "<78 PCI-0> dnr.c #12 x=1"},
      {79, "<79 MEDIA-0> dnr.c #12 x=1"},  {80, "<80 SM-0> dnr.c #12 x=1"},   {86, "<86 MNET-0> dnr.c #12 x=1"},
      {0x0131, "<49 0> dnr.c #12 x=1"},    {49, "<49 1> dnr.c #12 x=1"},
  };
  // Order matters for the last two cases: 0x0131 keeps its low byte 0x31, which is 49, and both
  // use the counter of the modules without a family name, so 0 is followed by 1.
  for (const Case& c : cases) {
    upv2_1SpvTrace(c.module, "dnr.c", 12, "x=%d", 1);
    ASSERT_FALSE(g_Output.empty());
    EXPECT_EQ(g_Output.back(), c.line);
  }
  // Three records of module 80 count 0, 1, 2 whatever others trace between.
  g_Output.clear();
  // Module 80 already counted one record in the cases above.
  MMSSMlogCount = 0;
  for (int i = 0; i < 3; ++i) {
    UPV_TRACE(80, "r%d", i);
    upv2_1SpvTrace(77, "m.c", 1, "other");
    upv2_1SpvTrace(5, "o.c", 1, "other");
  }
  ASSERT_EQ(g_Output.size(), 9u);
  // Tests the start of the record alone, since UPV_TRACE supplies its own file and line. Three
  // traces a round put the record of module 80 at 3 * i.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g_Output[3 * i].rfind("<80 SM-" + std::to_string(i) + "> ", 0), 0u);
  // The module and file name kept are those of the latest trace call.
  EXPECT_EQ(v_upv_ModuleId, 5);
  EXPECT_STREQ(a_upv_FileName, "o.c");
  EXPECT_TRUE(Gd().empty());
}

TEST_F(UpvTraceTest, FilteredModuleNeitherWritesNorCounts) {
  a_Mms_ModuleFilter[0] = 77;
  gv_ModuleFilterSize = 1;
  upv2_1SpvTrace(77, "m.c", 3, "dropped");
  EXPECT_TRUE(g_Output.empty());
  // The counter stands still for a dropped record, so the numbers that are written have no gaps.
  EXPECT_EQ(MMSlogCount, 0u);
  EXPECT_EQ(RamEnd(), 0u);
  upv2_1SpvTrace(78, "p.c", 4, "kept");
  EXPECT_EQ(g_Output.size(), 1u);
  EXPECT_EQ(MMSPCIlogCount, 1u);
}

TEST_F(UpvTraceTest, RamRingKeepsTheMmsRecordsAndWraps) {
  g_TraceOn = 0;
  upv2_1SpvTrace(86, "n.c", 7, "abc");
  EXPECT_TRUE(g_Output.empty());  // tracing off: the ring only
  const std::string first = "<86 MNET-0> n.c #7 abc";
  EXPECT_EQ(Ram(0, first.size() + 2), first + "\n\r");
  // The record has 22 characters, and LF CR bring the end to 24.
  EXPECT_EQ(RamEnd(), first.size() + 2);
  // Module 79 and the others are not kept; 57 only checks the guards.
  for (u16 m : {79, 57, 3}) upv2_1SpvTrace(m, "n.c", 7, "abc");
  EXPECT_EQ(RamEnd(), first.size() + 2);
  // A record that does not fit before the end continues at the start.
  const std::string line = "<77 MMS-0> w.c #1 0123456789";
  // Moving the write position by hand saves filling the ring. The record has 28 characters: 10 go
  // before the end and 18 to the start, with LF CR at 18 and 19.
  numberOfRamBuf = UPV_RAM_DATA - 10;
  upv2_1SpvTrace(77, "w.c", 1, "0123456789");
  EXPECT_EQ(Ram(UPV_RAM_DATA - 10, 10), line.substr(0, 10));
  EXPECT_EQ(Ram(0, line.size() - 10 + 2), line.substr(10) + "\n\r");
  EXPECT_EQ(gv_BufPointer[0], UPV_RAM_DATA - 10);
  // A line that ends at 245759: LF CR at 0 and 1.
  numberOfRamBuf = static_cast<u32>(UPV_RAM_DATA - 1 - (line.size()));
  // This record counts MMS-1 but is as long as line, so the position still fits. One byte is left
  // before the end, too little for LF and CR together, and the pair moves to the start.
  upv2_1SpvTrace(77, "w.c", 1, "0123456789");
  EXPECT_EQ(Ram(0, 2), "\n\r");
  EXPECT_EQ(numberOfRamBuf, 2u);
  EXPECT_EQ(RamEnd(), 2u);
  EXPECT_EQ(rtk_GetBe32(gv_UpvRamBuf), UPV_RAM_DATA);
  EXPECT_TRUE(Gd().empty());
}

TEST_F(UpvTraceTest, DamagedGuardsAreReported) {
  gv_UpvBuffer[UPV_TRACE_WORK - 1] = 0;
  upv2_1SpvTrace(5, "g.c", 1, "x");
  gv_UpvRamBuf[UPV_RAM_BUF - 8] = 0;
  // The first guard is still damaged and is reported again, followed by the ring's own: three
  // reports from two calls.
  upv2_1SpvTrace(57, "g.c", 1, "x");
  EXPECT_EQ(Gd(), (std::vector<u32>{0x66020600, 0x66020600, 0x66020700}));
  EXPECT_EQ(GdLevels(), (std::vector<u8>{DIN_GD_BLOCKING, DIN_GD_BLOCKING, DIN_GD_BLOCKING}));
}

TEST_F(UpvTraceTest, MmsRecordsGoToTheMasterWhenAsked) {
  upv2_1SpvTrace(77, "m.c", 9, "one");
  gb_TraceToMaster = 1;
  upv2_1SpvTrace(77, "m.c", 9, "two");
  upv2_1SpvTrace(57, "w.c", 9, "three");
  upv2_1SpvTrace(79, "w.c", 9, "four");
  // The master gets the text without family name and counter.
  EXPECT_EQ(g_Master, (std::vector<std::string>{"m.c #9 : two"}));
}

TEST_F(UpvTraceTest, OverLongTextIsCutWithALevelTwoReport) {
  const std::string text(2000, 'a');
  upv2_1SpvTrace(77, "l.c", 1, "%s", text.c_str());
  upv2_1SpvTrace(3, "l.c", 1, "%s", text.c_str());
  upv2_1SpvTrace2(0x4D, "%s", text.c_str());
  ASSERT_EQ(g_Output.size(), 3u);
  // The limit applies to the text and not to the record: 1278 characters remain behind prefixes of
  // different length.
  EXPECT_EQ(g_Output[0], "<77 MMS-0> l.c #1 " + std::string(1278, 'a'));
  EXPECT_EQ(g_Output[1], "<3 0> l.c #1 " + std::string(1278, 'a'));
  EXPECT_EQ(g_Output[2], "<0x4d> " + std::string(1278, 'a'));
  EXPECT_EQ(Gd(), (std::vector<u32>{0x66020200, 0x66020207, 0x66020101}));
  EXPECT_EQ(GdLevels(), (std::vector<u8>{DIN_GD_NON_BLOCKING, DIN_GD_NON_BLOCKING, DIN_GD_NON_BLOCKING}));
}

TEST_F(UpvTraceTest, ShortRecordsWithTracingOnOrOff) {
  upv2_1SpvTrace2(0x4D, "n=%u", 7u);
  EXPECT_EQ(g_Output, (std::vector<std::string>{"<0x4d> n=7"}));
  EXPECT_EQ(Ram(0, 12), "<0x4d> n=7\n\r");
  g_TraceOn = 0;
  upv2_1SpvTrace2(0x4D, "dropped");
  upv2_1SpvTrace2(78, "kept");
  EXPECT_EQ(g_Output.size(), 1u);
  // Offset 12 is right behind the first record, so the dropped one left nothing in the ring
  // either, while module 78 is kept with tracing off.
  EXPECT_EQ(Ram(12, 13), "<0x4e> kept\n\r");
}

TEST_F(UpvTraceTest, DumpingBufferSendsPiecesOf512) {
  std::vector<u8> b(1100, 'z');
  DumpingBuffer(77, b.data(), 1100);
  ASSERT_EQ(g_Output.size(), 3u);
  EXPECT_EQ(g_Output[0].size(), 512u);
  EXPECT_EQ(g_Output[1].size(), 512u);
  // 1100 bytes are 512 + 512 + 76.
  EXPECT_EQ(g_Output[2].size(), 76u);
  DumpingBuffer(77, nullptr, 10);
  DumpingBuffer(77, b.data(), 0);
  g_TraceOn = 0;
  DumpingBuffer(77, b.data(), 10);
  EXPECT_EQ(g_Output.size(), 3u);
}

}  // namespace

// The trace output and the master link, as spies.
u8 IsTraceEnable() { return g_TraceOn; }
// Stands outside the unnamed namespace so that the trace code links to it. The data is copied by
// its length, so it needs no terminating zero and later traces cannot alter a stored record.
void tra1_2TraceApplOutput(u8, u8, u8 vp_Code, u8* pp_String, s16 vp_Size, void* pp_Data) {
  EXPECT_EQ(vp_Code, 255);
  EXPECT_EQ(pp_String, nullptr);
  g_Output.emplace_back(static_cast<const char*>(pp_Data), static_cast<size_t>(vp_Size));
}
void mms18_208S2M_Trace(u16 vp_Length, const char* pp_Text) { g_Master.emplace_back(pp_Text, vp_Length); }
