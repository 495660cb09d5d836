// The editor and engineering module against the editor process's and MAT's
// messages on the kernel with pools: what it sends is recorded, the
// parameter blocks are the test's, the drawn pages are recorded as lines.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "acc.h"
#include "call.h"
#include "ed0int.h"
#include "ed2scr.h"
#include "ed2text.h"
#include "hbat.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk8edit.h"
#include "lk8input.h"
#include "lk8nav.h"
#include "look.h"
#include "rtkmsgtest.h"
#include "sms.h"
#include "spm0int.h"
#include "spvpapi.h"
#include "tatman.h"
#include "upvi.h"

namespace {

using Bytes = std::vector<u8>;
// One message as the module sent it. v_Raw is a copy of v_Length bytes from the start of the
// header, so an index into it is a byte offset in the message; v_To is just the low byte of the
// receiver's identity.
struct Sent {
  u8 v_To;
  u16 v_Op;
  Bytes v_Raw;
};
std::vector<Sent> g_Sent;
std::vector<u32> g_Reports;
// Block images by block name. The read spy hands out pointers into these vectors, so a vector must
// not be resized while such a pointer is in use.
std::map<u16, Bytes> g_Blocks;
std::map<u16, int> g_Saves;
std::vector<std::pair<u8, u8>> g_T9Rsp;
std::vector<u16> g_ResultTexts;
std::vector<u8> g_Mainlight, g_Contrast, g_Multislot;
// The page drawn last. Each draw replaces title and lines as a whole, so a check sees the state
// after the latest task, not a history.
struct Page {
  std::string v_Title;
  std::vector<std::string> v_Lines;
};
Page g_Page;

// Aligned because it is accessed through a t_MsgHeader pointer. There is one such buffer, so
// building a message wipes the one before; a body may have at most 1100 - 12 = 1088 bytes.
alignas(8) u8 ga_Msg[1100];

// A message in static memory: header, then the body from byte 12.
u32 Msg(const Bytes& vp_Body, u16 vp_Length = 0) {
  std::memset(ga_Msg, 0, sizeof ga_Msg);
  std::memcpy(ga_Msg + 12, vp_Body.data(), vp_Body.size());
  // A length of 0 stands for the true one. Any other value is written as given, so a test can
  // announce a message shorter than the bytes lying behind it and see whether the module stops at
  // the announced end.
  reinterpret_cast<t_MsgHeader*>(ga_Msg)->v_Length =
      vp_Length != 0 ? vp_Length : static_cast<u16>(12 + vp_Body.size());
  return rtk_PtrToU32(ga_Msg);
}

// The control record shared by the five entry wrappers below; a3 and a4 are the two parameters
// that select a variant of the code.
t_mcc Op(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) { return {MCC_TASK, SG_ED, vp_Code, a3, a4, nullptr, 0}; }
bool If(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(vp_Code, a3);
  return ed0_4if(0, &m);
}
void Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) {
  const t_mcc m = Op(vp_Code, a3, a4);
  ed0_5task(&m);
}
void Request(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(vp_Code, a3);
  ed0_1bs(&m);
}
void Reply(u16 vp_Code, u32 vp_Msg) {
  const t_mcc m = Op(vp_Code);
  ed0_2rp(vp_Msg, 1, &m);
}
void Ind(u16 vp_Code, u32 vp_Msg) {
  const t_mcc m = Op(vp_Code);
  ed0_3ip(vp_Msg, &m);
}
std::string Entry(u8 vp_Index) {
  lk3_1SetEditBufferPosition(1);
  for (u8 i = 1; i < vp_Index; ++i) lk3_1SetEditBufferPosition(2);
  const char* s = lk3_3ReadEditBuffer();
  lk3_1SetEditBufferPosition(1);
  return s != nullptr ? s : "<none>";
}
void SetEntry(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Text);
}
// Copied out with memcpy because the block is a plain byte vector with the structure behind a
// header. The result is a snapshot: a later task does not change it, so call again after storing.
t_hee_Audio Audio() {
  t_hee_Audio a;
  std::memcpy(&a, g_Blocks[ED_BLOCK_AUDIO].data() + ED_AUDIO_HEADER, sizeof a);
  return a;
}

// Error stack stand-in: entries by index, newest last.
std::vector<t_ed_ErrEntry> g_Errors;
bool g_ErrBusy;
// The count is written even when busy, so a caller has to go by the return value.
bool ReadCount(u32* pp_Count) {
  *pp_Count = static_cast<u32>(g_Errors.size());
  return !g_ErrBusy;
}
// Indexes start at 1, the oldest entry. Index 0 and indexes past the count fail and leave *e
// untouched.
bool ReadEntry(u32 i, t_ed_ErrEntry* e) {
  if (i == 0 || i > g_Errors.size()) return false;
  *e = g_Errors[i - 1];
  return true;
}
int g_Cleared;
void ClearCount() { ++g_Cleared; }

// The module's own readers of the crash-record area (constant-initialised).
bool (*const k_ReadCount)(u32*) = gp_ed_ReadErrCount;
bool (*const k_ReadEntry)(u32, t_ed_ErrEntry*) = gp_ed_ReadErrEntry;
void (*const k_Clear)() = gp_ed_ClearErrCount;
// The crash-record area as the stand-in holds it: its count word and records.
u32 g_AreaCount;
std::vector<std::array<u32, 3>> g_AreaRecords;
std::vector<std::pair<u32, Bytes>> g_FlashWrites;

// The sum over the pool descriptors has no meaning on its own here; it serves to compare the state
// before and after a test.
u32 FreeClusters() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

class EdTest : public rtkmsgtest::KernelTest {
 protected:
  // The base class comes first, as the kernel must be up before the module uses it. The records
  // are at file scope and outlive a test, so they are emptied here; the readers are set again too,
  // which lets a test swap them without restoring them.
  void SetUp() override {
    rtkmsgtest::KernelTest::SetUp();
    g_Sent.clear(), g_Reports.clear(), g_Saves.clear(), g_T9Rsp.clear(), g_ResultTexts.clear();
    g_Mainlight.clear(), g_Contrast.clear(), g_Multislot.clear();
    g_Page = {};
    g_Blocks = {{ED_BLOCK_AUDIO, Bytes(620)}, {ED_BLOCK_GPRS, Bytes(36)}, {ED_BLOCK_LCD, Bytes(12)},
                {ED_BLOCK_IMSI, Bytes(12)}};
    g_Errors.clear(), g_ErrBusy = false, g_Cleared = 0;
    gp_ed_ReadErrCount = ReadCount, gp_ed_ReadErrEntry = ReadEntry, gp_ed_ClearErrCount = ClearCount;
    gv_ActiveLine = 0;
    FolderCloseId = 0;
    lk_SetInputState(0);
    lk3_0InitEditBuffer();
    ed0_0init();
    // Taken last, after ed0_0init, so that blocks the start-up itself may keep do not count as
    // kept by the test.
    v_Free = FreeClusters();
  }
  void TearDown() override {
    // The edit buffer is emptied before the comparison, so that its contents do not count as kept
    // blocks.
    lk3_0InitEditBuffer();
    EXPECT_EQ(FreeClusters(), v_Free) << "pool blocks kept";
  }
  u32 v_Free = 0;
};

}  // namespace

// ---- spies

u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName vp_Rx, t_ProcessInstance,
                          t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  // The bytes must be copied before the release. The sender gives the message away, so this spy
  // has to release it in the receiver's place, or the pool check in TearDown would fail.
  const u8* b = reinterpret_cast<const u8*>(pp_Msg);
  g_Sent.push_back({vp_Rx, vp_Op, Bytes(b, b + pp_Msg->v_Length)});
  RtkReleaseMemory(pp_Msg);
  return 1;
}
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity vp_To, t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  const u8* b = reinterpret_cast<const u8*>(pp_Msg);
  // The identity is cut to its low byte so that tests can compare both send routes with the same
  // PROCESS_ constants.
  g_Sent.push_back({static_cast<u8>(vp_To & 0xFF), vp_Op, Bytes(b, b + pp_Msg->v_Length)});
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}
void din3_0GeneralDefense(u8, u32 vp_Code) { g_Reports.push_back(vp_Code); }
u8* hfd2_30ReadBlockNameInRamImage(u16 vp_Block) {
  auto i = g_Blocks.find(vp_Block);
  // A block the test has not set up reads as a null pointer, as if it did not exist.
  return i == g_Blocks.end() ? nullptr : i->second.data();
}
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p != nullptr) {
    // memmove, because the source may be the very pointer the read spy returned. The size is that
    // of the test's vector, so the source must hold at least that many bytes.
    std::memmove(p, pp_Data, g_Blocks[vp_Block].size());
    ++g_Saves[vp_Block];
  }
  return p;
}
void lk2_20_t9menu_rsp(u8 vp_Type, u8 vp_Selection) { g_T9Rsp.push_back({vp_Type, vp_Selection}); }
void tat71_88DisplayResultString(u16 vp_Index) { g_ResultTexts.push_back(vp_Index); }
void dpc_60MainlightOn(u8 vp_Level, u8, u8) { g_Mainlight.push_back(vp_Level); }
void lcd_Cont_Control(u8 vp_Level, u8) { g_Contrast.push_back(vp_Level); }
void lint02_02SetMultislotClass(u8 vp_Class) { g_Multislot.push_back(vp_Class); }
bool din0_ReadCrashRecord(u32 vp_Index, u32* pp_Words, u32* pp_Count) {
  *pp_Count = g_AreaCount;
  // The count has already been delivered when the read fails, so it can be had with an index that
  // has no record. Indexes start at 1.
  if (vp_Index == 0 || vp_Index > g_AreaRecords.size()) return false;
  for (u32 i = 0; i < 3; ++i) pp_Words[i] = g_AreaRecords[vp_Index - 1][i];
  return true;
}
u8 dfd0_1WriteDataFlash(u32 vp_Address, const u8* pp_Source, u32 vp_Count) {
  // The count is in halfwords, hence twice as many bytes: a count of 2 records 4 bytes.
  g_FlashWrites.push_back({vp_Address, Bytes(pp_Source, pp_Source + 2 * vp_Count)});
  return 1;
}
// Types 1 and 4 answer true; the battery page test relies on this pattern for its row of O and X.
bool hen2_30GetDeviceStatus(u8 vp_Type) { return vp_Type == 1 || vp_Type == 4; }
void ed1_DrawLines(const char* pp_Title, const char* const* pp_Lines, u8 vp_Count) {
  g_Page.v_Title = pp_Title != nullptr ? pp_Title : "";
  // The lines are copied into strings, so the page can be checked after the module's own line
  // buffers have changed or gone.
  g_Page.v_Lines.assign(pp_Lines, pp_Lines + vp_Count);
}

// ---------------------------------------------------------------- keys and echo

TEST_F(EdTest, KeyIndicationsFeedTheKeyConditions) {
  // The body holds the key, the type of press and the digit: key 14, long press, digit 7.
  Ind(ED_IP_KEY_INFO, Msg({14, 1, 7}));
  EXPECT_TRUE(If(ED_IF_LAST_KEY, 14));
  EXPECT_FALSE(If(ED_IF_LAST_KEY, 15));
  EXPECT_TRUE(If(ED_IF_NOT_KEY, 15));
  EXPECT_TRUE(If(ED_IF_LONG_KEY, 14));
  EXPECT_FALSE(If(ED_IF_SHORT_KEY, 14));
  EXPECT_TRUE(If(ED_IF_DIGIT, 7));
  // The folder as a released key: the key is forgotten, the folder state set.
  Ind(ED_IP_KEY_RELEASED, Msg({255, 240}));
  EXPECT_TRUE(If(ED_IF_LAST_KEY, 0));
  EXPECT_TRUE(If(ED_IF_DIGIT, 0));
  EXPECT_EQ(FolderCloseId, 1);
  // With key 255 the second byte tells the folder state: 240 sets FolderCloseId to 1 and 241 sets
  // it back to 0.
  Ind(ED_IP_KEY_RELEASED, Msg({255, 241}));
  EXPECT_EQ(FolderCloseId, 0);
  // Another released key is kept like a pressed one.
  Ind(ED_IP_KEY_RELEASED, Msg({9, 0}));
  EXPECT_TRUE(If(ED_IF_LAST_KEY, 9));
  // This message has no type of press; the digit follows the key directly.
  Ind(ED_IP_KEY_PRESSED, Msg({3, 5}));
  EXPECT_TRUE(If(ED_IF_LAST_KEY, 3));
  EXPECT_TRUE(If(ED_IF_DIGIT, 5));
  // Task 0 sets the last key from its parameter, without a message.
  Task(0, 15);
  EXPECT_TRUE(If(ED_IF_LAST_KEY, 15));
}

TEST_F(EdTest, MessagesTooShortForTheirFieldsChangeNothing) {
  // Known values first: the checks at the end look for this 4, 93 and 1, which shows that none of
  // the short messages overwrote them.
  Ind(ED_IP_KEY_INFO, Msg({4, 0, 2}));
  Ind(ED_IP_ACTIVATION, Msg({93}));
  Ind(ED_IP_DBG_ERR, Msg({1}));
  const struct {
    u16 v_Code;
    u16 v_Length;
  } cases[] = {{ED_IP_KEY_INFO, 14}, {ED_IP_KEY_PRESSED, 13}, {ED_IP_KEY_RELEASED, 12}, {ED_IP_ACTIVATION, 12},
               {ED_IP_ECHO, 31},     {ED_IP_DBG_STR, 45},     {ED_IP_DBG_ERR, 12}};
  for (const auto& c : cases) {
    g_Reports.clear();
    // The bytes past the announced length are 0x55, not zero, so reading beyond it would leave
    // 0x55 in a field and fail a check below.
    Ind(c.v_Code, Msg(Bytes(60, 0x55), c.v_Length));
    EXPECT_EQ(g_Reports, std::vector<u32>{ED_GD_SHORT_MSG}) << c.v_Code;
  }
  EXPECT_TRUE(If(ED_IF_LAST_KEY, 4));
  EXPECT_TRUE(If(ED_IF_ACTION, 93));
  EXPECT_TRUE(If(ED_IF_CAUSE, 1));
  EXPECT_EQ(gs_ActivationDbgStr.v_Index, 0);
  EXPECT_STREQ(ga_EditedString, "");
}

TEST_F(EdTest, TheEchoIsKeptWithinItsMessageAndWithin1000Characters) {
  // String without its end: cut at 1000 characters.
  Bytes b(20, 0);
  b[7] = 1;  // type of press at byte 19
  // This fills ga_Msg to its last byte with no end of string. The text starts at body index 20,
  // message byte 32.
  b.resize(1100 - 12, 'x');
  // A length of 1034 leaves 1034 - 32 = 1002 characters inside the message, so it is the limit of
  // 1000 that cuts the string, not the message end.
  Ind(ED_IP_ECHO, Msg(b, 1034));
  EXPECT_EQ(std::strlen(ga_EditedString), 1000u);
  EXPECT_EQ(gv_EchoTypeOfPress, 1);
  // A message that ends inside the string: what lies in the message.
  Ind(ED_IP_ECHO, Msg(b, 32 + 3));
  EXPECT_STREQ(ga_EditedString, "xxx");
  Bytes s(20, 0);
  for (char c : std::string("*#06#")) s.push_back(static_cast<u8>(c));
  s.push_back(0);
  Ind(ED_IP_ECHO, Msg(s));
  EXPECT_STREQ(ga_EditedString, "*#06#");
  // Task 1 puts the kept echo into the edit buffer.
  Task(1);
  EXPECT_EQ(Entry(1), "*#06#");
}

// ---------------------------------------------------------------- requests

TEST_F(EdTest, EditorActionsOnLine2TakeTheirLine2TwinAndResetTheLine) {
  const struct {
    u16 v_Action;
    u8 v_Line;
    u8 v_Sent;
  } cases[] = {{27, 2, 30}, {32, 2, 35}, {72, 2, 75}, {76, 2, 77}, {26, 2, 26},
               {28, 2, 28}, {27, 0, 27}, {76, 1, 76}, {13, 2, 13}};
  for (const auto& c : cases) {
    g_Sent.clear();
    gv_ActiveLine = c.v_Line;
    Request(ED_REQ_EXT_ACTION, c.v_Action);
    ASSERT_EQ(g_Sent.size(), 1u);
    EXPECT_EQ(g_Sent[0].v_To, PROCESS_EDP);
    EXPECT_EQ(g_Sent[0].v_Op, 0x3783);
    EXPECT_EQ(g_Sent[0].v_Raw.size(), 16u);
    EXPECT_EQ(g_Sent[0].v_Raw[12], c.v_Sent) << c.v_Action << " line " << int(c.v_Line);
    EXPECT_EQ(gv_ActiveLine, c.v_Line == 2 ? 0 : c.v_Line);
  }
}

TEST_F(EdTest, EngineeringRequestsCarryTheStoredRowAndParameters) {
  // The row number is a halfword, low byte first: 57, 0. The 32 parameter bytes follow it.
  Bytes b = {57, 0};
  for (char c : std::string("12345")) b.push_back(static_cast<u8>(c));
  b.resize(34, 'z');  // no end within the 32 bytes
  Ind(ED_IP_DBG_STR, Msg(b));
  std::memset(ga_DispParam, 'p', sizeof ga_DispParam);
  Request(ED_REQ_MAT_ACTION);
  ASSERT_EQ(g_Sent.size(), 1u);
  const Bytes& r = g_Sent[0].v_Raw;
  EXPECT_EQ(g_Sent[0].v_To, PROCESS_MAT);
  EXPECT_EQ(g_Sent[0].v_Op, 0x3D02);
  ASSERT_EQ(r.size(), 42u);
  EXPECT_EQ(r[8] | r[9] << 8, 57);
  // Of the 32 bytes, 31 are kept and the last becomes the end: 5 digits and 26 z. The message is 8
  // bytes of header, 2 of row and 32 of parameter, 42 in total.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[10])), std::string("12345") + std::string(26, 'z'));
  // A request for a new page empties the old one, so no stale lines are shown while the answer is
  // awaited.
  EXPECT_EQ(ga_DispParam[0], 0);
  // The variant advances 0 -> 1 -> 2 -> 0 and keeps the page.
  std::memset(ga_DispParam, 'p', sizeof ga_DispParam);
  for (u8 want : {1, 2, 0}) {
    Request(ED_REQ_MAT_CHANGE);
    EXPECT_EQ(v_ChangeFlag, want);
  }
  EXPECT_EQ(ga_DispParam[0], 'p');
  Request(ED_REQ_MAT_ROW126);
  EXPECT_EQ(g_Sent.back().v_Raw[8], 126);
  EXPECT_EQ(ga_DispParam[0], 0);
  Request(ED_REQ_MAT_STOP);
  EXPECT_EQ(g_Sent.back().v_Op, 0x3D05);
  EXPECT_EQ(g_Sent.back().v_Raw.size(), 8u);
  Request(ED_REQ_STK_ACTIVITY);
  EXPECT_EQ(g_Sent.back().v_To, PROCESS_STK);
  EXPECT_EQ(g_Sent.back().v_Op, 0x33CB);
  Request(ED_REQ_LANGUAGE);
  EXPECT_EQ(g_Sent.back().v_To, PROCESS_SPP);
  EXPECT_EQ(g_Sent.back().v_Op, 0x2930);
  EXPECT_EQ(g_Sent.back().v_Raw.size(), 12u);
}

// Task 15: MAT's receive-level page by its fixed 15-byte lines, in place
// of what the edit buffer held.
TEST_F(EdTest, TheReceiveLevelPageFillsSevenLines) {
  SetEntry("old");
  Task(15);
  const char* page = tat71_71DisplayRxLev1();
  for (u8 i = 0; i < MAT_PAGE_LINES; ++i) {
    const char* line = page + i * MAT_LINE_BYTES;
    // strnlen, because a line may fill its characters without an end.
    EXPECT_EQ(Entry(static_cast<u8>(i + 1)), std::string(line, strnlen(line, MAT_LINE_CHARS))) << int(i);
  }
  EXPECT_EQ(Entry(1), "waiting") << "no serving cell in this fixture";
}

TEST_F(EdTest, MatPagesAreReadWithinTheirMessageAndShownByLine) {
  // 116-byte page: lines from byte 10 (the body here starts at 12).
  Bytes page(104, 0);
  const char* lines = "Line one\0Two\0\0Four";
  std::memcpy(page.data(), lines, 18);
  std::memset(ga_Msg, 0, sizeof ga_Msg);
  auto* h = reinterpret_cast<t_MsgHeader*>(ga_Msg);
  h->v_Length = 116;
  std::memcpy(ga_Msg + 10, lines, 18);
  Reply(ED_REQ_MAT_ACTION, rtk_PtrToU32(ga_Msg));
  Task(3);
  EXPECT_EQ(Entry(1), "Line one");
  EXPECT_EQ(Entry(2), "Two");
  EXPECT_EQ(Entry(3), "");
  EXPECT_EQ(Entry(4), "Four");
  // A refresh that ends early: the rest of the page is cleared.
  h->v_Length = 14;
  // A length of 14 leaves bytes 10 to 13, "Line". The fifth character, a blank on the old page,
  // has to be zero now.
  Ind(ED_IP_MAT_PAGE, rtk_PtrToU32(ga_Msg));
  EXPECT_EQ(std::string(ga_DispParam, 5), std::string("Line\0", 5));
  // A page whose last line has no end stays within the 105 bytes.
  h->v_Length = 116;
  // 106 characters fill bytes 10 to 115, the whole message, so the end of the string has to come
  // from the module: 105 characters and a zero.
  std::memset(ga_Msg + 10, 'w', 106);
  Reply(ED_REQ_MAT_ACTION, rtk_PtrToU32(ga_Msg));
  Task(3);
  EXPECT_EQ(Entry(1), std::string(105, 'w'));
  // Drawn within its line.
  Task(edscr::ED_TASK_PAGE_LINES);
  ASSERT_EQ(g_Page.v_Lines.size(), 1u);
  EXPECT_EQ(g_Page.v_Lines[0], std::string(14, 'w'));
  // The page without refresh: its line count.
  h->v_Length = 10;
  // This answer is just 10 bytes long and carries the line count as a halfword at byte 8, low byte
  // first.
  ga_Msg[8] = 9, ga_Msg[9] = 0;
  Reply(5, rtk_PtrToU32(ga_Msg));
  EXPECT_EQ(gv_NoFreshLineNum, 9);
}

// ---------------------------------------------------------------- conditions

TEST_F(EdTest, TheSpeedDialConditionTakesOneDigit) {
  // Value 2 asks for a digit from 2 to 9, value 1 for the digit 1. "5" with value 1 is false and
  // still leaves its digit in Digit_Value, so the digit is kept apart from the result; for "1",
  // "0", "12" and an empty entry it stays 0.
  const struct {
    const char* v_Text;
    u16 v_Value;
    bool v_True;
    u16 v_Digit;
  } cases[] = {{"5", 2, true, 5}, {"9", 2, true, 9}, {"5", 1, false, 5}, {"1", 1, true, 0},
               {"1", 2, false, 0}, {"0", 2, false, 0}, {"12", 2, false, 0}, {"", 2, false, 0}};
  for (const auto& c : cases) {
    Digit_Value = 0;
    SetEntry(c.v_Text);
    EXPECT_EQ(If(ED_IF_SPEED_DIAL, c.v_Value), c.v_True) << c.v_Text << " " << c.v_Value;
    EXPECT_EQ(Digit_Value, c.v_Digit) << c.v_Text;
  }
}

TEST_F(EdTest, FlagsOfOtherModulesAndTheModule) {
  gv_FailureStatus = ACC_FAIL_SIM_OUT;
  EXPECT_TRUE(If(edscr::ED_IF_SIM_OUT));
  gv_FailureStatus = 0;
  EXPECT_FALSE(If(edscr::ED_IF_SIM_OUT));
  // The condition needs both the progress flag and key 15: with the flag still set, key 14 makes
  // it false.
  gv_CallProgress_Or_AlertIndReceived = 1;
  Task(0, 15);
  EXPECT_TRUE(If(ED_IF_ALERT_RSOFT));
  Task(0, 14);
  EXPECT_FALSE(If(ED_IF_ALERT_RSOFT));
  gv_CallProgress_Or_AlertIndReceived = 0;
  // Task 142 toggles the mode, so the first call gives 1 and the second 0.
  Task(142);
  EXPECT_TRUE(If(ED_IF_SOS_MSG_MODE, 1));
  Task(142);
  EXPECT_TRUE(If(ED_IF_SOS_MSG_MODE, 0));
  Task(131, 1);
  EXPECT_TRUE(If(ED_IF_ABORTED));
  Task(131, 0);
  EXPECT_FALSE(If(ED_IF_ABORTED));
  Task(2, 1);
  EXPECT_TRUE(If(ED_IF_HEADSET_KEY, 1));
  lk_SetInputState(3);
  EXPECT_TRUE(If(ED_IF_INPUT_ADDWORD));
  EXPECT_FALSE(If(ED_IF_INPUT_MENU));
}

// ---------------------------------------------------------------- tasks

TEST_F(EdTest, BacklightAndContrastStepWithinOneToFive) {
  u8* b = g_Blocks[ED_BLOCK_LCD].data();
  b[ED_LCD_CONTRAST] = 9;  // outside 1..5: taken as 3
  // Parameter 0 draws without stepping, 1 and 2 step the backlight up and down, 3 and 4 the
  // contrast.
  Task(6, 0);
  EXPECT_EQ(b[ED_LCD_CONTRAST], 3);
  ASSERT_EQ(g_Page.v_Lines.size(), 3u);
  EXPECT_EQ(g_Page.v_Lines[0], "LCD BRIGHTNESS");
  EXPECT_EQ(g_Page.v_Lines[1], "Level = 5");
  Task(6, 1);  // level 5 up -> 1
  EXPECT_EQ(g_Mainlight, std::vector<u8>{1});
  EXPECT_EQ(g_Page.v_Lines[1], "Level = 1");
  Task(6, 2);  // 1 down -> 5
  EXPECT_EQ(g_Mainlight.back(), 5);
  b[ED_LCD_CONTRAST] = 5;
  Task(6, 3);
  EXPECT_EQ(b[ED_LCD_CONTRAST], 1);
  Task(6, 4);
  EXPECT_EQ(b[ED_LCD_CONTRAST], 5);
  EXPECT_EQ(g_Contrast, (std::vector<u8>{1, 5}));
  Task(7);
  // The contrast steps above changed the block image directly without a save; the single save
  // counted here comes from task 7, which also stores the backlight level.
  EXPECT_EQ(g_Saves[ED_BLOCK_LCD], 1);
  EXPECT_EQ(b[ED_LCD_BACKLIGHT], 5);
  // Sub-display: volume 0..63, ratio 0..7, both wrapping.
  b[ED_LCD_VOLUME] = 63, b[ED_LCD_RATIO] = 0;
  Task(8, 0);
  EXPECT_EQ(g_Page.v_Lines[1], "Ratio = 0");
  // The two steps take the volume from 63 over the top to 0 and the ratio from 0 below the bottom
  // to 7. Task 9 then stores both in the block.
  Task(8, 1);
  Task(8, 4);
  EXPECT_EQ(g_Page.v_Lines[2], "Volume = 0");
  EXPECT_EQ(g_Page.v_Lines[1], "Ratio = 7");
  Task(9);
  EXPECT_EQ(b[ED_LCD_VOLUME], 0);
  EXPECT_EQ(b[ED_LCD_RATIO], 7);
}

TEST_F(EdTest, TheFirstCharacterOfTheEditedStringGetsAHash) {
  // Everything after the first character is dropped and a hash added; an empty string stays empty.
  // The last case has a two-byte character, which must not be split. Its literal is in two parts
  // because the hex escape would otherwise take in the 9.
  const struct {
    const char* v_In;
    const char* v_Out;
  } cases[] = {{"5", "5#"}, {"", ""}, {"123", "1#"}, {"\xC3\xA9" "9", "\xC3\xA9#"}};
  for (const auto& c : cases) {
    std::strcpy(ga_EditedString, c.v_In);
    Task(125);
    EXPECT_STREQ(ga_EditedString, c.v_Out) << c.v_In;
  }
}

TEST_F(EdTest, TheKeptEditedStringTakesAtMost327BytesOfWholeCharacters) {
  std::memset(ga_EditedString, 'a', 1000);
  ga_EditedString[1000] = 0;
  Task(140, 0);
  EXPECT_EQ(std::strlen(ga_Temp_EditedString), 327u);
  // A two-byte character across the limit is left out whole.
  std::memset(ga_EditedString, 'b', 326);
  // The character occupies bytes 326 and 327, counted from 0. A limit of 327 bytes would keep its
  // first byte alone, so the copy ends at 326.
  std::strcpy(ga_EditedString + 326, "\xC3\xA9tail");
  Task(140, 0);
  EXPECT_EQ(std::string(ga_Temp_EditedString), std::string(326, 'b'));
  // Emptied first, so that what is compared next can only have come from the kept copy.
  ga_EditedString[0] = 0;
  Task(140, 1);
  EXPECT_EQ(std::string(ga_EditedString), std::string(326, 'b'));
  // The in-call string from the edit buffer, the same way.
  SetEntry(std::string(400, '7').c_str());
  Task(137, 1, 1);
  EXPECT_TRUE(gv_EstablishDTMF);
  EXPECT_EQ(std::strlen(ga_DTMFEditedString), 327u);
}

TEST_F(EdTest, TheInputMenuAnswersTheSelection) {
  Task(116);
  for (u16 i = 0; i < 7; ++i) EXPECT_STREQ(lk_MenuItemText(i), lk_get_text(static_cast<u16>(561 + i))) << i;
  // State 1 is the main input menu. There the answer has type 1; selection 6 leads on to state 3,
  // while selection 2 ends in state 0. The same task in state 0 answers with type 2.
  lk_SetInputState(1);
  gv_SelectedMenu = 6;
  Task(120);
  EXPECT_EQ(g_T9Rsp.back(), (std::pair<u8, u8>{1, 6}));
  EXPECT_EQ(lk_GetInputState(), 3);
  lk_SetInputState(1);
  gv_SelectedMenu = 2;
  Task(120);
  EXPECT_EQ(g_T9Rsp.back(), (std::pair<u8, u8>{1, 2}));
  EXPECT_EQ(lk_GetInputState(), 0);
  gv_SelectedMenu = 4;
  Task(120);  // outside the main menu
  EXPECT_EQ(g_T9Rsp.back(), (std::pair<u8, u8>{2, 4}));
  lk_SetInputState(3);
  Task(121);
  EXPECT_EQ(g_T9Rsp.back(), (std::pair<u8, u8>{3, 1}));
  EXPECT_EQ(lk_GetInputState(), 0);
  Task(119);
  EXPECT_EQ(g_T9Rsp.back(), (std::pair<u8, u8>{0, 0}));
}

TEST_F(EdTest, AudioValuesAreShownStoredAndClamped) {
  // The code in each row stores the typed text for a path and level. Too large values are brought
  // into range: 7 becomes 3 in a two-bit field, 100 becomes 63.
  const struct {
    u16 v_Code, v_Path, v_Level;
    const char* v_Typed;
    const char* v_Shown;
  } cases[] = {
      {47, 1, 0, "7", "3"},      // voice analog gain: two bits
      {49, 1, 0, "2", "2"},      // key-tone nibble
      {51, 0, 0, "100", "63"},   // side tone below 64
      {51, 0, 0, "40", "40"},
      {29, 7, 0, "17", "17"},    // melody speaker gain
      {31, 4, 2, "12", "12"},    // loudspeaker speech level 2
      {33, 4, 4, "9", "9"},      // key-tone level 4 is table entry 9
      {113, 0, 0, "1", "1"},     // voice-clarity switch
      {115, 1, 6, "700", "700"}, // headset maximum gain, level 6
  };
  for (const auto& c : cases) {
    SetEntry(c.v_Typed);
    Task(c.v_Code, c.v_Path, c.v_Level);
    // The code that shows a value is one below the code that stores it: 47 stores, 46 shows. The
    // entry is thus read back from the block after the store.
    Task(static_cast<u16>(c.v_Code - 1), c.v_Path, c.v_Level);
    EXPECT_EQ(Entry(1), c.v_Shown) << c.v_Code;
  }
  const t_hee_Audio a = Audio();
  // Two cases share this byte: the key-tone gain 2 in the upper nibble and the voice gain 3 in the
  // lowest bits give 0x23. Storing one must keep the other.
  EXPECT_EQ(a.v_bai_Analog[1], 0x23);
  // Path 4 is row 2 of the table. Speech level 2 is column 2, but key-tone level 4 lies in column
  // 9 of the same row.
  EXPECT_EQ(a.a_bai_RXVOL_level[2][2], 12);
  EXPECT_EQ(a.a_bai_RXVOL_level[2][9], 9);
  EXPECT_EQ(a.v_bai_RXPGA[3], 17);
  EXPECT_EQ(a.a_bai_AS_ASVC_gain_lin_max[1][6], 700);
  // The filter is shown and stored in its own byte; the melody boost stays.
  SetEntry("2");
  Task(57);
  Task(56);
  EXPECT_EQ(Entry(1), "2");
  EXPECT_EQ(Audio().v_bai_BR_Filter, 2);
  EXPECT_EQ(Audio().v_bai_TxBoost[3], 0);
  // A path the block has not: an empty field, nothing stored.
  const int saves = g_Saves[ED_BLOCK_AUDIO];
  Task(28, 2);
  EXPECT_EQ(Entry(1), "");
  SetEntry("5");
  Task(29, 2);
  EXPECT_EQ(g_Saves[ED_BLOCK_AUDIO], saves);
}

TEST_F(EdTest, TheErrorStackPagesThreeEntriesFromTheNewest) {
  g_ErrBusy = true;
  Task(132);
  EXPECT_EQ(g_Page.v_Lines, (std::vector<std::string>{" Flash Busy!!!", " Try again ..."}));
  g_ErrBusy = false;
  // Entry i has code 0x12340000 + i and minute i, so a drawn line tells which entry it came from.
  for (u32 i = 1; i <= 7; ++i) g_Errors.push_back({0x12340000u + i, 26, 12, 16, 8, static_cast<u8>(i)});
  // Vector index 6 is entry 7, the newest. This code and the one set next are shown as words
  // instead of numbers.
  g_Errors[6].v_Code = 0xFFFFFFFFu;
  g_Errors[5].v_Code = HFD_GD_RESET_FULL;
  Ind(ED_IP_ACTIVATION, Msg({ED_ACT_ERROR_STACK}));
  Task(132);
  EXPECT_EQ(g_Page.v_Title, "Error (07/99)");
  EXPECT_EQ(g_Page.v_Lines, (std::vector<std::string>{"07: watchdog", "26/12/16 08:07", "06: full reset!",
                                                       "26/12/16 08:06", "05: 0x12340005", "26/12/16 08:05"}));
  // Task 134 goes to older entries, three at a time: 7 6 5, then 4 3 2, then 1 alone, which makes
  // a page of two lines. Task 135 goes back the same way and stays on the newest page when called
  // once more.
  Task(134);
  EXPECT_EQ(g_Page.v_Lines[0], "04: 0x12340004");
  Task(134);
  EXPECT_EQ(g_Page.v_Lines.size(), 2u);
  EXPECT_EQ(g_Page.v_Lines[0], "01: 0x12340001");
  Task(134);  // no older page
  EXPECT_EQ(g_Page.v_Lines[0], "01: 0x12340001");
  Task(135);
  EXPECT_EQ(g_Page.v_Lines[0], "04: 0x12340004");
  Task(135);
  Task(135);
  EXPECT_EQ(g_Page.v_Lines[0], "07: watchdog");
  Task(133);
  EXPECT_EQ(g_Cleared, 1);
}

TEST_F(EdTest, GprsAttachModeAndMultislotClass) {
  ed0_111SetGprsSetting(1);
  u32 w;
  // The attach mode is bit 0 of the word at byte 8 of the block.
  std::memcpy(&w, g_Blocks[ED_BLOCK_GPRS].data() + 8, 4);
  EXPECT_EQ(w & 1, 1u);
  EXPECT_EQ(g_Saves[ED_BLOCK_GPRS], 1);
  EXPECT_TRUE(If(ED_IF_GPRS_ATTACH, 1));
  Task(5, 0);
  EXPECT_TRUE(If(ED_IF_GPRS_ATTACH, 0));
  // Text 29 reports attach on, text 30 attach off.
  EXPECT_EQ(g_ResultTexts, (std::vector<u16>{29, 30}));
  // An even value clears the bit: the text says so.
  ed0_111SetGprsSetting(2);
  EXPECT_TRUE(If(ED_IF_GPRS_ATTACH, 0));
  EXPECT_EQ(g_ResultTexts.back(), 30);
  // Other bits of the word stay.
  g_Blocks[ED_BLOCK_GPRS][9] = 0x80;
  ed0_111SetAttachModeSetting(3);
  std::memcpy(&w, g_Blocks[ED_BLOCK_GPRS].data() + 8, 4);
  EXPECT_EQ(w, 0x8001u);
  Task(4, 10);
  EXPECT_EQ(g_Multislot, std::vector<u8>{10});
}

TEST_F(EdTest, SimAndProductionPages) {
  v_upv_PhaseCPHS = 2;
  Task(14, 2);
  EXPECT_EQ(Entry(1), "CPHS phase : 2");
  const Bytes imsi = {8, 0x29, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};  // 001 01
  // The first byte is the length. Digits then come from the upper nibble of 0x29 and, low nibble
  // first, from the following bytes: 2, 0 1 for the country and 0 1 for the network.
  std::copy(imsi.begin(), imsi.end(), g_Blocks[ED_BLOCK_IMSI].begin());
  Task(14, 7);
  EXPECT_EQ(Entry(1), "MCC: 2 0 1   MNC: 0 1 \n082910101032547698");
  const Bytes us = {8, 0x39, 0x01, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};  // 310 010
  // The same reading gives 3, 1 0 and then 0 1 0: this country code takes a network code of three
  // digits, not two.
  std::copy(us.begin(), us.end(), g_Blocks[ED_BLOCK_IMSI].begin());
  Task(14, 7);
  EXPECT_EQ(Entry(1).substr(0, 24), "MCC: 3 1 0   MNC: 0 1 0\n");
  // Extension files by their activation in the file table (EXT1 row 18).
  a_upv_StatusOfFile[18].v_Activation = 2;
  Task(14, 4);
  EXPECT_EQ(Entry(1), "EX1 : 2\nEX2 : 0\nEX3 : 0\nEX4 : 0");
  // The file table outlives the test, so the row is put back.
  a_upv_StatusOfFile[18].v_Activation = 0;
  // Languages: none read, then two; a long list stops at the report's end.
  gp_LPdata = nullptr, gv_LPsize = 0;
  Task(14, 6);
  EXPECT_EQ(Entry(1), "LP :  No LP");
  static const u8 k_Two[] = {0x01, 0x22};
  gp_LPdata = k_Two, gv_LPsize = 2;
  Task(14, 6);
  // Each language byte is shown in hex and in decimal: 0x22 is 34.
  EXPECT_EQ(Entry(1), "LP :  0x01(1) 0x22(34)");
  static u8 s_Many[255];
  std::memset(s_Many, 0x7F, sizeof s_Many);
  gp_LPdata = s_Many, gv_LPsize = 255;
  Task(14, 6);
  EXPECT_LT(Entry(1).size(), 280u);
  // At 10 characters an entry, 255 entries would need 2550. The report stops early, and its last
  // 10 characters must be one whole entry, not a piece.
  EXPECT_EQ(Entry(1).substr(Entry(1).size() - 10), " 0x7f(127)");
  gp_LPdata = nullptr, gv_LPsize = 0;
}

TEST_F(EdTest, TheSavedDialDigitsGoToTheEditBuffer) {
  std::snprintf(EditString, sizeof EditString, "0123");
  Task(122);
  EXPECT_EQ(Entry(1), "0123");
  // A string filling its array is taken within it.
  std::memset(EditString, '7', sizeof EditString);
  Task(122);
  // One byte of the array's size is given up for the end of the string.
  EXPECT_EQ(Entry(1), std::string(sizeof EditString - 1, '7'));
  std::memset(EditString, 0, sizeof EditString);
}

TEST_F(EdTest, TheEditorEndedFlagIsClearedAlone) {
  // Bit 24 is the flag that task 139 clears; bit 2 is there to show that its neighbours survive.
  gs_look.v_flag = 0x01000004u;
  Task(139);
  EXPECT_EQ(gs_look.v_flag, 0x00000004u);
  gs_look.v_flag = 0;
}

TEST_F(EdTest, TheSmsPageCountsTheCardsRecordsInUse) {
  const u8 vl_Records = gv_NbSimRecords;
  gv_NbSimRecords = 3;
  // Record 2 is free and records 1, 3 and 4 are in use. With a card of three records the count is
  // 2.
  for (u8 i = 0; i < 4; ++i) a_spm_RecordImage[i].v_Status = i == 1 ? SPM_FREE : SPM_READ;
  std::snprintf(ga_ServiceCentreNumber, sizeof ga_ServiceCentreNumber, "+447700900123");
  Task(14, 5);
  // Record 4 lies past the card's three.
  EXPECT_EQ(Entry(1), "SMS : 2/3\nSCA : +447700900123");
  // A centre number filling its field is shown within it.
  std::memset(ga_ServiceCentreNumber, '9', sizeof ga_ServiceCentreNumber);
  Task(14, 5);
  // Unlike the dial string, a full centre number loses no character: the field is shown to its
  // last byte without needing an end.
  EXPECT_EQ(Entry(1), "SMS : 2/3\nSCA : " + std::string(sizeof ga_ServiceCentreNumber, '9'));
  std::memset(ga_ServiceCentreNumber, 0, sizeof ga_ServiceCentreNumber);
  for (u8 i = 0; i < 4; ++i) a_spm_RecordImage[i].v_Status = SPM_FREE;
  gv_NbSimRecords = vl_Records;
}

namespace {
// The names are copied, so a list stays usable after the module has released its block. A missing
// list and an empty one both give an empty vector.
std::vector<std::string> ListItems() {
  const auto* l = static_cast<const t_LookList*>(lk3_8ReadPointer());
  std::vector<std::string> v;
  if (l == nullptr || l->v_ListItems == nullptr) return v;
  for (u16 i = 0; i < l->v_NumberOfItems; ++i) v.push_back(l->v_ListItems[i].v_ItemName);
  return v;
}
}  // namespace

TEST_F(EdTest, TheServiceListsMarkOfferedServicesAndReleaseTheirBlock) {
  // EF SST: service 1 allocated and activated, 2 allocated only, 4 both,
  // 38 (GPRS) both; 8 has no name.
  std::memset(a_upv_SstBytes, 0, sizeof a_upv_SstBytes);
  // Two bits per service, the lower for allocated and the upper for activated. Service 1 is 0x03,
  // service 2 has just 0x04, service 4 is 0xC0. Service 38 has index 37: 37 / 4 is byte 9,
  // remainder 1 is bits 2 and 3, so 0x0C.
  a_upv_SstBytes[0] = 0x03 | 0x04 | 0xC0;
  a_upv_SstBytes[9] = 0x0C;
  Task(17, 0, 3);
  std::vector<std::string> v = ListItems();
  ASSERT_EQ(v.size(), 50u);
  // The star needs both bits: service 2 is allocated but not activated and gets the underscore. A
  // service without a name gets the question mark, whatever its bits.
  EXPECT_EQ(v[0], "[*] CHV1 disable");
  EXPECT_EQ(v[1], "[_] ADN");
  EXPECT_EQ(v[2], "[_] FDN");
  EXPECT_EQ(v[3], "[*] SMS");
  EXPECT_EQ(v[7], "[?] ");
  EXPECT_EQ(v[37], "[*] GPRS");
  EXPECT_EQ(v[49], "[?] ");
  for (const std::string& e : v) EXPECT_LE(e.size(), 4u + ED_SST_NAME);
  EXPECT_STREQ(TitleText[lk_MenuSet()][3], "SST");
  // Built again: the first block goes back to its pool (the fixture checks).
  a_upv_SstBytes[0] = 0;
  Task(17, 0, 3);
  EXPECT_EQ(ListItems()[0], "[_] CHV1 disable");
  Task(16, 0);
  EXPECT_TRUE(ListItems().empty());

  // The profile: every service offered while the card's profile is not used.
  v_upv_PhaseCPHS = 2;
  Task(17, 1, 3);
  v = ListItems();
  ASSERT_EQ(v.size(), 40u);
  EXPECT_EQ(v[0], "[*] CFU");
  EXPECT_EQ(v[24], "[*] Validity Period");
  EXPECT_EQ(v[39], "[*] Info Number");
  EXPECT_STREQ(TitleText[lk_MenuSet()][3], "CPHS phase : 2");
  // Both lists at once, each released on its own.
  Task(17, 0, 0);
  Task(16, 1);
  Task(16, 0);
  // A second release of the same list must find nothing to give back; the cluster count in
  // TearDown would show a difference.
  Task(16, 0);
}

TEST_F(EdTest, TheCrashRecordAreaReadAndItsWholeCountCleared) {
  // Back to the module's own readers, which get their data through the din0_ReadCrashRecord spy
  // and so from g_AreaCount and g_AreaRecords.
  gp_ed_ReadErrCount = k_ReadCount, gp_ed_ReadErrEntry = k_ReadEntry, gp_ed_ClearErrCount = k_Clear;
  // Minute in the top byte of word 0; year, month, day, hour in word 1; the code in word 2.
  g_AreaRecords = {{7u << 24, 26u << 24 | 1u << 16 | 2u << 8 | 3u, 0x41000201u}};
  g_AreaCount = 1;
  Task(132);
  EXPECT_EQ(g_Page.v_Title, "Error (01/99)");
  // Word 1 gives 26, 1, 2 and hour 3, the top byte of word 0 gives minute 7: "26/01/02 03:07".
  EXPECT_EQ(g_Page.v_Lines, (std::vector<std::string>{"01: 0x41000201", "26/01/02 03:07"}));
  // A count no area can hold is an area not readable now.
  g_AreaCount = 50;
  Task(132);
  EXPECT_EQ(g_Page.v_Lines[0], " Flash Busy!!!");
  // The count word is cleared whole: two halfwords of zeros at the base.
  g_FlashWrites.clear();
  Task(133);
  ASSERT_EQ(g_FlashWrites.size(), 1u);
  EXPECT_EQ(g_FlashWrites[0].first, 0x7F8000u);
  EXPECT_EQ(g_FlashWrites[0].second, Bytes(4, 0));
}

TEST_F(EdTest, TheBatteryPageAndItsTestFlag) {
  // 3856000 is shown as 3856 millivolts and as 3.85 volts, cut off and not rounded.
  v_hbat_Voltage1Average = 3856000;  // µV
  v_hbat_TemperatureAverage = 25, v_hbat_CurrentTemperature = 26;
  v_hbat_BatteryType = 800;
  v_hbat_StateOfChargeStatus.v_InCharge = 2;
  Task(20);
  // The last line shows device types 1 to 5 in order; the spy answers true for 1 and 4, hence O X
  // X O X.
  EXPECT_EQ(g_Page.v_Lines, (std::vector<std::string>{" Volt   : 3.85(3856)", "Temp:25C(26)", " Type  : 800 mAh",
                                                       " Stat :Suspended", "   O   X   X   O   X"}));
  EXPECT_EQ(v_hbat_BatteryDebugScreen, 1);
  v_hbat_BatteryType = 900;
  v_hbat_StateOfChargeStatus.v_InCharge = 7;
  Task(20);
  EXPECT_EQ(g_Page.v_Lines[2], " Unknown Battery");
  EXPECT_EQ(g_Page.v_Lines[3], " Stat :Unknown");
  // Task 20 sets the debug screen flag when it draws the page, and task 21 clears it on leaving.
  Task(21);
  EXPECT_EQ(v_hbat_BatteryDebugScreen, 0);
}
