// The engineering-mode interpreter in task 17 on the kernel fixture, the
// MMI and the editor replaced by a recorder: the code table, parameters,
// echo and error pages, refresh and change of mode, the access level, and
// the page composer's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "din2ctl.h"
#include "l3proctest.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "tatmain.h"
#include "tatman.h"

namespace {

// One message as the recorder took it. The body excludes the message header, so body.at(0) is the
// first byte the sender put after it.
struct Rec {
  t_OperationType op;
  u8 to;
  std::vector<u8> body;
};
// Points at the running fixture's got vector, and is null when no Interpreter test is set up; the
// recorder then drops what it receives.
std::vector<Rec>* g_Got;

// Stands in for both the MMI and the editor: each message to either one lands in the same list, in
// order of arrival, and the receiver kept in the record tells them apart. Kernel objects that are
// not messages are passed over.
const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  // v_Length counts the header too, so its size is taken off to find where the body ends.
  g_Got->push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver),
                    std::vector<u8>(b, b + m->v_Length - sizeof(t_MsgHeader))});
  return nullptr;
}
const t_ProcessDescriptor g_Peers[] = {{{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MMI}};
const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 1};

// The lines of a page message (t_tatman_ActionOvr_Cnf body): a full page
// of fixed lines (14 characters and a NUL each, trailing blanks dropped
// here) or packed lines.
std::vector<std::string> Lines(const Rec& r) {
  // Zeroed first, because a packed page may arrive with a body shorter than the structure; the
  // bytes not copied then read as NULs. The copy starts behind the header, which the record does
  // not hold.
  t_tatman_ActionOvr_Cnf c{};
  std::memcpy(reinterpret_cast<u8*>(&c) + sizeof(t_MsgHeader), r.body.data(),
              std::min(r.body.size(), sizeof c - sizeof(t_MsgHeader)));
  std::vector<std::string> v;
  // A length of exactly MAT_PAGE_BYTES is what marks a page of fixed lines; a shorter length means
  // packed lines.
  if (c.v_BuffLength == MAT_PAGE_BYTES) {
    for (u16 l = 0; l < MAT_PAGE_LINES; ++l) {
      const char* pl_Line = c.a_DispParam + l * MAT_LINE_BYTES;
      EXPECT_EQ(pl_Line[MAT_LINE_CHARS], 0);
      std::string t(pl_Line, MAT_LINE_CHARS);
      EXPECT_EQ(t.find('\0'), std::string::npos) << t;
      // For an all-blank line the search gives npos, and npos + 1 wraps to 0, so the line comes
      // out as an empty string.
      v.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
    }
    return v;
  }
  u16 at = 0;
  // Packed lines follow each other with one NUL between them: after "Tx Level:" (9 characters) the
  // next line starts at offset 10. Trailing blanks are kept here, unlike in fixed lines. The limit
  // of 8 still lets a page with one line too many show in the size.
  while (at < c.v_BuffLength && v.size() < 8) {
    v.emplace_back(c.a_DispParam + at);
    at = static_cast<u16>(at + v.back().size() + 1);
  }
  EXPECT_LE(c.v_BuffLength, MAT_PAGE_BYTES);
  return v;
}
// Fills a page with three lines of text up to its seven lines.
const std::vector<std::string> kEmpty4 = {"", "", "", ""};

// Runs the interpreter as a real process and talks to it only as the MMI would, by messages; the
// answers collect in got. Tests clear got themselves when they count messages or look at the first
// one.
class Interpreter : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    tatman_Reset();
    g_Got = &got;
    // Both peers get the same one-process task, so the editor's messages reach the recorder as
    // well, though the descriptor names PROCESS_MMI.
    for (u8 p : {PROCESS_MMI, PROCESS_EDP}) s_ProcessImplementationTable[p] = {&g_PeerTask, 0};
    rtktest_HostProcess(PROCESS_MAT, s_mat_INIT);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_MAT, &vl_Instance);
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
  }
  // The vector is a member of the fixture and goes away with it, so the global pointer must not
  // outlive the test.
  void TearDown() override { g_Got = nullptr; }

  // Sends a table row with its typed digits and lets the tasks run, so the answer is in got on
  // return. The request is zeroed and the copy leaves the last byte alone, which keeps the
  // parameter text terminated.
  void Run(u16 row, const char* params = "") {
    t_tatman_DoActionReq r{};
    r.v_TablIndex = row;
    std::strncpy(r.a_CommandParam, params, sizeof r.a_CommandParam - 1);
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MAT), MATMAN_DO_ACTION_REQ, r);
    rtktest_RunFor(1'000'000);
  }
  void Plain(t_OperationType op) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MAT), op);
    rtktest_RunFor(1'000'000);
  }
  // The tasks run after each single tick, so a page due on a tick is counted before the next one.
  void Ticks(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      Tick();
      rtktest_RunFor(10'000);
    }
  }
  // Reads the newest message only, whichever request caused it.
  std::vector<std::string> Page() {
    EXPECT_FALSE(got.empty());
    return got.empty() ? std::vector<std::string>{} : Lines(got.back());
  }
  std::vector<Rec> got;
};

TEST(CodeTable, RowsAsTabled) {
  u16 vl_Rows = 0;
  // A command length of 0 ends the table.
  while (a_MAT_ManFunc[vl_Rows].v_CommandLength != 0) {
    const t_MAT_ManFunc& f = a_MAT_ManFunc[vl_Rows];
    EXPECT_EQ(f.v_CommandLength, std::strlen(f.a_Command)) << vl_Rows;
    EXPECT_TRUE(f.v_AccessRestrictions == 2 || f.v_AccessRestrictions == 4) << vl_Rows;
    ++vl_Rows;
  }
  EXPECT_EQ(vl_Rows, MAT_END_ROW);  // the editor reaches every row, through the reserved ones
  // Two rows share one code; the change-mode request is what switches between them.
  EXPECT_STREQ(a_MAT_ManFunc[25].a_Command, a_MAT_ManFunc[26].a_Command);
  for (u16 r = MAT_FIRST_RESERVED; r <= MAT_LAST_RESERVED; ++r)
    EXPECT_EQ(std::strspn(a_MAT_ManFunc[r].a_Command, "0123456789*#"), 0u) << r;  // not typeable
  struct Row {
    u16 row;
    const char* code;
    u8 cls, digits;
    s32 min, max;
    u16 mode, ms;
  };
  const Row k_Rows[] = {
      {0, "#*0800", 4, 1, 0, 1, 0, 0},          {12, "#*4400", 4, 4, 0, 1023, 0, 0},
      {22, "#*7000", 4, 2, 0, 19, 0, 0},        {25, "*#3517*4", 2, 0, 0, 0, 1, 1000},
      {45, "#*6019", 2, 1, 1, 2, 1, 5000},      {124, "#*1954", 2, 1, 1, 10, 0, 0},
      {127, "*#5384*1950472", 2, 0, 0, 0, 0, 0}, {152, "*#6414*90571", 2, 0, 0, 0, 0, 0},
      {162, "#*5902", 2, 6, 0, 999999, 0, 0},   {164, "#*1725", 2, 2, 0, 99, 2, 0},
      {177, "*#7*", 2, 0, 0, 0, 0, 0},          {178, "#*8570", 2, 1, 0, 7, 0, 0},
  };
  for (const Row& w : k_Rows) {
    const t_MAT_ManFunc& f = a_MAT_ManFunc[w.row];
    EXPECT_STREQ(f.a_Command, w.code) << w.row;
    EXPECT_EQ(f.v_AccessRestrictions, w.cls) << w.row;
    EXPECT_EQ(f.v_ParameterLength[0], w.digits) << w.row;
    EXPECT_EQ(f.v_Min[0], w.min) << w.row;
    EXPECT_EQ(f.v_Max[0], w.max) << w.row;
    // These rows take at most one parameter: the second and third have no digits.
    EXPECT_EQ(f.v_ParameterLength[1] + f.v_ParameterLength[2], 0) << w.row;
    EXPECT_EQ(f.v_displayMode, w.mode) << w.row;
    EXPECT_EQ(f.v_refreshTime, w.ms) << w.row;
  }
  // The time is converted as a whole: 5 times 109 would be 545, not 542.
  EXPECT_EQ(tat70_RefreshTicks(1000), 109u);
  EXPECT_EQ(tat70_RefreshTicks(5000), 542u);
}

TEST(Parameters, ExtractedWithLeadingZerosAndCheckedInclusively) {
  struct Case {
    u16 row;
    const char* text;
    s32 value;
    u8 error;
  };
  // The digit count must match: row 22 wants two, so "1" does not exist while "07" is 7. A value
  // outside the range is still returned (20 against a maximum of 19), so callers have to look at
  // the error, not the value. A character that is no digit gives 0 with the range error, although
  // 0 lies within row 162's range.
  const Case k_Cases[] = {
      {22, "07", 7, MAT_NoError},          {22, "00", 0, MAT_NoError},
      {22, "19", 19, MAT_NoError},         {22, "20", 20, MAT_ParameterOutOfRange},
      {45, "0", 0, MAT_ParameterOutOfRange}, {45, "2", 2, MAT_NoError},
      {162, "999999", 999999, MAT_NoError}, {162, "99999*", 0, MAT_ParameterOutOfRange},
      {22, "1", 0, MAT_ParameterNotExists}, {4, "1", 0, MAT_ParameterNotExists},
  };
  for (const Case& c : k_Cases) {
    // Cleared before each case so that an error left by the previous one cannot be taken for this
    // one's.
    v_tat_ParamError = MAT_NoError;
    char al_Text[MAT_PARAM_BYTES] = {};
    std::strcpy(al_Text, c.text);
    const s32 v = tat70_02ExtractParam(al_Text, c.row, 1);
    EXPECT_EQ(v_tat_ParamError, c.error) << c.row << " " << c.text;
    if (c.error != MAT_ParameterNotExists) {
      EXPECT_EQ(v, c.value) << c.row << " " << c.text;
    }
  }
}

TEST_F(Interpreter, EchoRowsShowTheirCode) {
  for (u16 row : {4, 5, 6, 7, 8, 9, 10, 16, 17, 18, 19, 20, 51, 110}) {
    got.clear();
    Run(row);
    ASSERT_EQ(got.size(), 1u) << row;
    EXPECT_EQ(got[0].op, MATMAN_ACTION_OVR_RSP);
    EXPECT_EQ(got[0].to, PROCESS_MMI);
    const std::vector<std::string> l = Page();
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], "Command");
    EXPECT_EQ(l[1], std::string(a_MAT_ManFunc[row].a_Command, 6));
    EXPECT_EQ(l[2], "Executed");
  }
  // Fixed lines of 15 bytes, and only 6 characters of a longer code.
  v_MAT_LastCMD = 127;
  tat71_69DummyMMISend();
  // Row 127's code is "*#5384*1950472"; its first 6 characters are followed by 8 blanks to make
  // 14.
  EXPECT_STREQ(a_mat_DisplayScreen + MAT_LINE_BYTES, "*#5384        ");
  EXPECT_EQ(a_mat_DisplayScreen[MAT_LINE_BYTES * 4 - 1], 0);
}

TEST_F(Interpreter, RowsWithoutActionDoNotExist) {
  for (u16 row : {104, 113, 115, 116, 129, 179, 180, 0xFFFF}) {
    got.clear();
    Run(row);
    ASSERT_EQ(got.size(), 1u) << row;
    // An index beyond the table, such as 0xFFFF, is answered with the end row's code.
    const char* code = row < MAT_END_ROW ? a_MAT_ManFunc[row].a_Command : a_MAT_ManFunc[MAT_END_ROW].a_Command;
    std::vector<std::string> want = {std::string("Command ") + code, "Does not Exist"};
    want.insert(want.end(), {"", "", "", "", ""});
    EXPECT_EQ(Page(), want) << row;
  }
}

TEST_F(Interpreter, ParameterOutOfRangeRunsNothing) {
  Run(0, "1");
  EXPECT_EQ(v_mat_StoredValue, 1);
  EXPECT_EQ(Page()[1], "#*0800");
  got.clear();
  Run(0, "2");
  // Still the 1 stored by the first request: the refused "2" never reached the row's action.
  EXPECT_EQ(v_mat_StoredValue, 1);
  std::vector<std::string> want = {"Command #*0800", "Parameter out", "of Range"};
  want.insert(want.end(), kEmpty4.begin(), kEmpty4.end());
  EXPECT_EQ(Page(), want);
  got.clear();
  Run(0, "");
  EXPECT_EQ(Page()[1], "Invalid Number");
}

// A row the stop row cannot stop: the error page, and the stop row
// becomes the last command.
TEST_F(Interpreter, StopRowAfterARowWithoutStop) {
  Run(5);
  got.clear();
  Run(MAT_STOP_ROW);
  EXPECT_EQ(v_MAT_LastCMD, MAT_STOP_ROW);
  EXPECT_EQ(Page()[0], "Command #*7100");
  // The trailing blank survives only because this page is packed; Lines() would have cut it from a
  // fixed page.
  EXPECT_EQ(Page()[1], "!!! ERROR !!! ");
}

// Row 25 refreshes every 109 ticks (1000 ms) until the stop request or a
// one-shot row; the change-mode request alternates rows 25 and 26.
TEST_F(Interpreter, RefreshedRows) {
  Run(MAT_RXLEV_ROW);
  EXPECT_EQ(l3proctest::StateOf(PROCESS_MAT), s_mat_REFRESH);
  EXPECT_EQ(v_tatman_refreshFkt, MAT_RXLEV_ROW);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, MATMAN_ACTION_REFRESH_IND);
  // One tick short of the period, so that the next tick alone must bring the page.
  Ticks(108);
  EXPECT_EQ(got.size(), 1u);
  Ticks(1);
  EXPECT_EQ(got.size(), 2u);
  Ticks(109);
  EXPECT_EQ(got.size(), 3u);
  // An explicit request brings a page at once, without waiting for the period to end.
  Plain(MATMAN_DSP_REFRESH_REQ);
  EXPECT_EQ(got.size(), 4u);

  Plain(MATMAN_CHANGE_MODE_REQ);
  EXPECT_EQ(v_tatman_refreshFkt, MAT_RXLEV_ROW_2);
  Plain(MATMAN_CHANGE_MODE_REQ);
  EXPECT_EQ(v_tatman_refreshFkt, MAT_RXLEV_ROW);

  Plain(MATMAN_STOP_REFRESH_REQ);
  EXPECT_EQ(l3proctest::StateOf(PROCESS_MAT), s_mat_INIT);
  // MAT_END_ROW in this variable means that no row is being refreshed.
  EXPECT_EQ(v_tatman_refreshFkt, MAT_END_ROW);
  const size_t n = got.size();
  // More than two periods of 109 ticks, so a timer left running would show. The three requests are
  // then ignored too, as nothing is refreshing.
  Ticks(300);
  for (t_OperationType op : {MATMAN_DSP_REFRESH_REQ, MATMAN_CHANGE_MODE_REQ, MATMAN_STOP_REFRESH_REQ}) Plain(op);
  EXPECT_EQ(got.size(), n);

  // A one-shot row ends a refresh too.
  Run(45, "2");
  EXPECT_EQ(l3proctest::StateOf(PROCESS_MAT), s_mat_REFRESH);
  Run(4);
  EXPECT_EQ(l3proctest::StateOf(PROCESS_MAT), s_mat_INIT);
  EXPECT_EQ(got.back().op, MATMAN_ACTION_OVR_RSP);
  const size_t m = got.size();
  // Longer than row 45's period of 542 ticks.
  Ticks(600);
  EXPECT_EQ(got.size(), m);
}

TEST_F(Interpreter, AccessLevels) {
  struct Case {
    void (*fn)();
    u8 level;
    const char* page;
  };
  for (Case c : {Case{tat70_21InitManualTATMode, MAT_ACCESS_FACTORY, nullptr},
                 Case{tat71_43EnterManualMode, MAT_ACCESS_ENGINEERING, "Mode 1 ON"},
                 Case{tat71_35ExitManualMode, MAT_ACCESS_NONE, "Mode 1 OFF"}}) {
    got.clear();
    c.fn();
    rtktest_RunFor(1'000'000);
    ASSERT_FALSE(got.empty());
    // The editor hears of the new level first; a page for the MMI, where there is one, comes after
    // it and is the last message.
    EXPECT_EQ(got[0].op, MATMAN_ACCESS_LEVEL_IND);
    EXPECT_EQ(got[0].to, PROCESS_EDP);
    EXPECT_EQ(got[0].body.at(0), c.level);
    if (c.page != nullptr) {
      EXPECT_EQ(Page().at(1), c.page);
    }
  }
  EXPECT_EQ(p_din_AddressFrameInt, tat1_06Idle);
}

TEST(Composer, NumbersAndPagesStayInTheirBuffers) {
  // Written as a subtraction because 2147483648 does not fit an int; the value has no positive
  // counterpart either, so it cannot simply be negated for printing.
  EXPECT_STREQ(tat71_81SignedNum2Text(-2147483647 - 1), "-2147483648");
  EXPECT_STREQ(tat71_81SignedNum2Text(0), "0");
  EXPECT_STREQ(tat71_82UnsignedNum2Text(4294967295u), "4294967295");
  const s16 k_Words[] = {-1, 20, 300};
  // Count, element size in bytes and signedness follow the array. The numbers are joined without a
  // separator: -1, 20, 300. A size of 3 or a count of 0 gives null.
  EXPECT_STREQ(tat71_83Array2Text(k_Words, 3, 2, 1), "-120300");
  EXPECT_EQ(tat71_83Array2Text(k_Words, 3, 3, 1), nullptr);
  EXPECT_EQ(tat71_83Array2Text(k_Words, 0, 2, 1), nullptr);
  // 100 ten-digit numbers do not fit: the text ends at a whole number.
  const std::vector<u32> k_Big(100, 4294967295u);
  const std::string t = tat71_83Array2Text(k_Big.data(), 100, 4, 0);
  // 25 numbers of 10 digits each.
  EXPECT_EQ(t.size(), 250u);

  // The digits go onto the last line; 7 lines in all.
  const char* p = tat71_85AddNumStringToResString(16, "19");
  EXPECT_STREQ(p, "Tx Level:");
  EXPECT_STREQ(p + 10, "19");
  // "Tx Level:" and "19" with their NULs take 10 and 3 bytes, and the five empty lines one NUL
  // each: 18.
  EXPECT_EQ(tat71_80GetResultStringLength(p, 7), 10 + 3 + 5);
  // Too many digits for the page: "#" in their place.
  p = tat71_85AddNumStringToResString(16, std::string(100, '9').c_str());
  EXPECT_STREQ(p + 10, "#");

  // A line longer than 14 characters is marked, not spilled.
  tat71_91ClrScreenBuffer(32);
  tat71_92WriteLine(0, 1, "123456789012345");
  EXPECT_STREQ(a_mat_DisplayScreen + MAT_LINE_BYTES, "#");
  // Called with 1 after the lines are written, it keeps their text and fills the rest of each with
  // blanks.
  tat71_91ClrScreenBuffer(1);
  EXPECT_EQ(std::string(a_mat_DisplayScreen + MAT_LINE_BYTES), "#             ");
}

}  // namespace
