// Screen contexts: the two stacks, snapshots, restore procedures and widget
// events, on the kernel fixture (drawing, indicators and script starts are
// recorded).
#include <cstring>
#include <string>
#include <vector>

#include "call.h"
#include "dscr.h"
#include "hfda.h"
#include "lk6ctx.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "st.h"

namespace {

// The spies append to this one log in call order, and the tests compare it whole, so a missing,
// extra or reordered call fails. A test that wants only the calls of one step clears it just
// before that step.
std::vector<std::string> g_Calls;
// Raw bytes of each message given to RecordSend. They are copies, because the receiver releases
// the pool block long before a test looks at it.
std::vector<std::vector<u8>> g_Sent;
int g_Invalidates, g_Indicators;

// Hooked in as p_RtkProcessTracePoint2 by SetUp. It copies v_Length bytes from the start of the
// header, so byte 0 of an entry is byte 0 of the header and the later offsets (12 for the body)
// count from there.
void RecordSend(t_MsgHeader* pp_Msg) {
  const u8* p = reinterpret_cast<const u8*>(pp_Msg);
  g_Sent.emplace_back(p, p + pp_Msg->v_Length);
}

// Adds up, over the pools, the clusters that are not in use. Ctx compares the sum of SetUp with
// that of TearDown, which is how a block that a stored context failed to release is noticed.
u32 FreeClusters() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
  return n;
}

}  // namespace

// ---- spies
void lk2_12start_menu_edit_fsm(const t_mcc* pp_Mcc, const char*) {
  // Just these two scripts are logged; the start of another one shows only in p_mcc and v_State.
  // The spy overwrites both on purpose: a test that finds its own state afterwards knows that the
  // caller put the running context back.
  if (pp_Mcc == mcc_st_session_terminated) g_Calls.push_back("stk end");
  if (pp_Mcc == mcc_call_restore_aoc) g_Calls.push_back("aoc");
  gs_look.s_me.p_mcc = pp_Mcc;
  gs_look.s_me.v_State = 1;
}
void lk_DisplayIndicator(u8, u8) { ++g_Indicators; }
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) { ++g_Invalidates; }
const u8* g_Graphic;  // the last picture drawn
void lk4_8GraphicWindow(u8, s16, s16, s16, s16, u32, u8, u8, const u8* pp_Graphic, u8, u8) { g_Graphic = pp_Graphic; }
void DrawTitle(const char* S_Title, u8, u8) { g_Calls.push_back(std::string("title ") + S_Title); }
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
u8 g_StoredInputMode;  // the settings' stored input mode
void set1_1write_eepromT9(const u8* pp_Mode) { g_StoredInputMode = *pp_Mode; }
// Logs source and destination as buffer/row and drops columns and sizes, so "copy 1/5 to 0/2" is
// row 5 of buffer 1 copied to row 2 of buffer 0.
void lk4_CopyScreen(u8 vp_Dst, u16, u16 vp_DstY, u16, u16, u8 vp_Src, u16, u16 vp_SrcY, u16, u16) {
  g_Calls.push_back("copy " + std::to_string(vp_Src) + "/" + std::to_string(vp_SrcY) + " to " +
                    std::to_string(vp_Dst) + "/" + std::to_string(vp_DstY));
}
void cal1_22DtmfReq(u8 vp_Tone) { g_Calls.push_back("dtmf " + std::to_string(vp_Tone)); }
// Image and text drawing, key scrolling and tones.
u16 lk9_image_display(void* p) {
  g_Calls.push_back("image " + std::to_string(static_cast<t_DspImage*>(p)->v_AniId) + "/" +
                    std::to_string(static_cast<t_DspImage*>(p)->v_CurFrame));
  return 0;
}
void DspText_Display(t_DspText* p) { g_Calls.push_back("text " + std::to_string(p->DspTextExtInfo.ExtType)); }
bool g_TextMoves;
// The answer stands for whether the text could scroll. The key handling picks its tone by it, so
// the test sets g_TextMoves before each key.
u16 lk_MoveText(t_DspText*, u8) { return g_TextMoves ? 1 : 0; }
void generate_key_tone(u8 vp_Id) { g_Calls.push_back("tone " + std::to_string(vp_Id)); }
// The SMS boxes' message counts and the long list's drawing.
u16 g_InboxCount;
u16 sms2_40GetTotalNumMsgInbox() { return g_InboxCount; }
void lk_DisplayLongList(LongList_t* L) { g_Calls.push_back("long list " + std::to_string(L->nbList)); }
u16 g_OutboxCount;
u16 sms2_40GetTotalNumMsgOutbox() { return g_OutboxCount; }
void mms3_104CallMmsctrDalPostMsg(u8 vp_Kind) { g_Calls.push_back("mms post " + std::to_string(vp_Kind)); }
void DisplayAlarm() { g_Calls.push_back("alarm"); }
void DisplayWorldTime() { g_Calls.push_back("world time"); }
// The menu's redraw and the dynamic menu's rebuild run the interpreter.
u32 lk1_run_mcc(u32 vp_Opcode, t_me*) {
  // Logs the opcode the redraw was asked for and does not run it, so a static menu that comes back
  // shows as one "navig" entry.
  g_Calls.push_back("navig " + std::to_string(vp_Opcode));
  return 1;
}
// Logs the state found on entry, which tells where the interpreter would have gone on; nothing is
// rebuilt, so menu strings stay as the test left them.
u8 lk1_2menu_edit_fsm() {
  g_Calls.push_back("run " + std::to_string(gs_look.s_me.v_State));
  return 1;
}

namespace {

// A widget that records what the context store does with it; its record
// (of an unlisted type: 248 bytes) holds a name.
struct Rec {
  // The name comes first and the rest pads the record to LK_RESTORE_DATA_SIZE, so a copy of the
  // full size for an unlisted type stays inside the object.
  char name[8];
  char rest[LK_RESTORE_DATA_SIZE - 8];
};
void WStore(void* p) { g_Calls.push_back(std::string("store ") + static_cast<Rec*>(p)->name); }
void WRestore(void* p) { g_Calls.push_back(std::string("restore ") + static_cast<Rec*>(p)->name); }
void WDestroy(void* p, u8 mode, u8 type) {
  // Mode and type are logged as passed. The tests see "0 3" when a store takes the widget from the
  // running context and "1 1" when a context copy is discarded.
  g_Calls.push_back(std::string("destroy ") + static_cast<Rec*>(p)->name + " " + std::to_string(mode) + " " +
                    std::to_string(type));
}
u16 WParse(void* p, u16 code, void*) {
  // Returns 1 so that the sum given back by lk6_context_event_parser equals the number of widgets
  // that got the event.
  g_Calls.push_back(std::string("event ") + static_cast<Rec*>(p)->name + " " + std::to_string(code));
  return 1;
}
// The default type lies outside the listed ones, so the four procedures given here are used with a
// full-size record. Names hold up to seven characters, since the zeroed record keeps its last byte
// as the end. Returns the slot, or LK_NO_RESTORE_PROC when the registry is full.
u8 Widget(const char* pp_Name, u16 vp_Type = RESTORE_DSPTEXT + 0x100) {
  Rec r{};
  std::strncpy(r.name, pp_Name, sizeof r.name - 1);
  return lk6_RegisterRestoreProcedure(vp_Type, &r, WStore, WRestore, WParse, WDestroy);
}

// Base fixture: each test starts with both stacks empty, free snapshot slots and a cleared running
// context, and must end with the slots and pool blocks given back. A test that leaves something in
// a stack is fine, as TearDown clears it; one that loses the only pointer to a block fails there.
class Ctx : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    rtktest_HostProcess(PROCESS_MMI, a_lk_StandbyLook);
    // Receives and releases whatever is sent to the MMI task. Without it such messages would stay
    // queued and their blocks would count as kept in TearDown.
    StartTask(LK_MMI_TASK, 200, [] {
      for (;;) {
        st_RtkObject o{};
        if (RtkReceive(LK_MMI_TASK, &o) == RTK_OK && o.v_TypeOfObj == RTK_OBJ_MESSAGE)
          RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
      }
    });
    // Taken only after the process and the task are set up, so what they use themselves is part of
    // the baseline.
    v_Free = FreeClusters();
    p_RtkProcessTracePoint2 = RecordSend;
    g_Calls.clear();
    g_Sent.clear();
    g_Invalidates = g_Indicators = 0;
    gs_look.s_me = {};
    gs_look.v_flag = 0;
    s_mes = {};
    s_mes.v_IsTimer = true;
    gv_IndexContextInCall = gv_IndexContextNoCall = 0;
    for (t_me& m : ga_ContextInCall) m = {};
    for (t_me& m : ga_ContextNoCall) m = {};
    // The slots are global and outlive a test; they are freed here before snapshotting is switched
    // on below.
    for (auto& s : ga_RestoreScrMem) s.v_FlagUse = 0;
    Vstate_of_SavedContext = 0;
    // Has to follow the zeroing of gs_look.s_me, because the snapshot setting is held in that
    // structure (s_RestoreScrMemProc) and would be wiped with it.
    lk6_RegisterRestoreScrMem();
    lk3_0InitEditBuffer();
  }
  void TearDown() override {
    // The order matters: first the stacks and the running context let go of what they own, then
    // the edit buffer, and only then are slots and pool counted.
    lk6_2ClearContext(CT_INCALL);
    lk6_2ClearContext(CT_NOCALL);
    lk6_ClearOneContext(CT_CURRENT, 0);
    lk3_DestroyEditBuffer(&gs_look.s_me);
    lk3_5RestoreEditBuffer();
    for (const auto& s : ga_RestoreScrMem) EXPECT_EQ(s.v_FlagUse, 0) << "snapshot slot kept";
    // Messages still queued hold pool blocks; the tasks must drain them before the count below
    // means anything.
    rtktest_RunUntilIdle();
    EXPECT_EQ(FreeClusters(), v_Free) << "pool blocks kept";
    p_RtkProcessTracePoint2 = nullptr;
  }
  // Stores a running context in state vp_State with vp_Text in its edit buffer.
  void Store(u8 vp_Type, u16 vp_State, const char* vp_Text = nullptr) {
    // The state is set first because the store copies the running context as it stands. The text
    // is written only if one is given, and the final 1 stores the context together with its
    // display (0 leaves the display out).
    gs_look.s_me.v_State = vp_State;
    if (vp_Text != nullptr) lk3_2WriteEditBuffer(vp_Text);
    lk6_0StoreContext(vp_Type, 1);
  }
  u32 v_Free = 0;
};

// Type 0 goes on the in-call stack whatever the flags, type 2 picks its stack by the call flags (a
// voice or a data call), and types 1 and 7 go on the no-call stack even during a call.
TEST_F(Ctx, TypeTwoFollowsTheCallFlags) {
  struct Case {
    u8 type;
    u32 flag;
    u8 incall, nocall;
  };
  for (const Case c : {Case{0, 0, 1, 0}, {1, 0, 0, 1}, {2, 0, 0, 1}, {2, FL_INCALL, 1, 0},
                       {2, LK_FLAG_DATA_CALL, 1, 0}, {7, FL_INCALL, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " flag " << c.flag);
    gs_look.v_flag = c.flag;
    Store(c.type, 5);
    EXPECT_EQ(gv_IndexContextInCall, c.incall);
    EXPECT_EQ(gv_IndexContextNoCall, c.nocall);
    EXPECT_TRUE(lk6_3IsContextStored(c.type == 7 ? 1 : c.type));
    // A query with type 2 follows the flags just as a store does. For the case {0, 0, 1, 0} the
    // context lies on the in-call stack but no call flag is set, so the no-call stack is asked and
    // the answer is false.
    EXPECT_EQ(lk6_3IsContextStored(2), c.incall == 1 ? (c.flag != 0) : (c.flag == 0));
    lk6_2ClearContext(CT_INCALL);
    lk6_2ClearContext(CT_NOCALL);
  }
}

TEST_F(Ctx, StoreSavesFlagsResetsRunningContextAndCounts) {
  // An arbitrary pattern: it has to turn up unchanged in the stored copy, while the v_Flag of the
  // running context reads 0 afterwards.
  gs_look.v_flag = 0x1234;
  lk3_7WriteInteger(INTEGER1, 77);
  Widget("a");
  Store(CT_NOCALL, 9, "hello");
  ASSERT_EQ(gv_IndexContextNoCall, 1);
  const t_me& s = ga_ContextNoCall[0];
  EXPECT_EQ(s.v_Flag, 0x1234u);
  EXPECT_EQ(s.v_State, 9);
  EXPECT_EQ(s.a_RestoreProc[0].v_RestoreType, RESTORE_DSPTEXT + 0x100);
  EXPECT_EQ(s.s_InterfaceLookSg.v_int1, 77u);
  EXPECT_EQ(lk3_6ReadInteger(INTEGER1), 0);
  // The running context keeps its position but loses its widgets and variables.
  EXPECT_EQ(gs_look.s_me.v_State, 9);
  EXPECT_EQ(gs_look.s_me.a_RestoreProc[0].v_RestoreType, RESTORE_NONE);
  EXPECT_EQ(gs_look.s_me.s_InterfaceLookSg.v_int1, 0u);
  EXPECT_EQ(gs_look.s_me.v_Flag, 0u);
  EXPECT_EQ(gs_look.s_me.s_RestoreScrMemProc.v_FlagUse, USE_RESTORE_SCRMEM);
  // The store procedure runs before the destroy procedure, so the widget can still put its live
  // state into the record before the running copy is taken down.
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"store a", "destroy a 0 3"}));
  // Restore brings back the buffer, the variables and the widget.
  g_Calls.clear();
  // Level 0 means the newest context. Levels from 1 count from the oldest, so with one context
  // stored 0 and 1 would name the same one.
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_EQ(gv_IndexContextNoCall, 0);
  EXPECT_EQ(lk3_6ReadInteger(INTEGER1), 77);
  lk3_1SetEditBufferPosition(1);
  ASSERT_NE(lk3_3ReadEditBuffer(), nullptr);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "hello");
  EXPECT_EQ(g_Calls.back(), "restore a");
  EXPECT_EQ(g_Indicators, 1);
  EXPECT_EQ(g_Invalidates, 1);
}

TEST_F(Ctx, NinthStoreIsRefusedAndLeavesTheScreenAlone) {
  // Fills the in-call stack with states 1 to 8. The state left in the last entry shows later that
  // the refused store did not overwrite it.
  for (u16 i = 1; i <= 8; ++i) Store(CT_INCALL, i);
  EXPECT_EQ(gv_IndexContextInCall, 8);
  Widget("w");
  g_Calls.clear();
  // The text is written before the store is tried, so it must still be in the running edit buffer
  // after the refusal, and the widget must neither be stored nor destroyed.
  Store(CT_INCALL, 99, "keep");
  EXPECT_EQ(gv_IndexContextInCall, 8);
  EXPECT_TRUE(g_Calls.empty());
  EXPECT_EQ(gs_look.s_me.a_RestoreProc[0].v_RestoreType, RESTORE_DSPTEXT + 0x100);
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "keep");
  EXPECT_EQ(ga_ContextInCall[7].v_State, 8);
}

TEST_F(Ctx, RestoreAnyLevelMovesTheOthersDown) {
  Store(CT_NOCALL, 11);
  Store(CT_NOCALL, 12);
  Store(CT_NOCALL, 13);
  // Level 1 is the oldest, state 11. Taking it out from the bottom closes the gap: 12 moves to
  // index 0 and 13 to index 1, and the count falls from 3 to 2.
  lk6_1RestoreContext(CT_NOCALL, 1);
  EXPECT_EQ(gs_look.s_me.v_State, 11);
  ASSERT_EQ(gv_IndexContextNoCall, 2);
  EXPECT_EQ(ga_ContextNoCall[0].v_State, 12);
  EXPECT_EQ(ga_ContextNoCall[1].v_State, 13);
  // Out of range: nothing changes, nothing is drawn.
  g_Invalidates = g_Indicators = 0;
  // With two contexts left, 3 is the first level above the count; 9 and 200 lie further out. Both
  // restore and clear have to ignore them, without even a redraw.
  for (u8 bad : {3, 9, 200}) {
    lk6_1RestoreContext(CT_NOCALL, bad);
    lk6_ClearOneContext(CT_NOCALL, bad);
  }
  EXPECT_EQ(gv_IndexContextNoCall, 2);
  EXPECT_EQ(gs_look.s_me.v_State, 11);
  EXPECT_EQ(g_Invalidates + g_Indicators, 0);
  // Clear one picks the level the same way.
  lk6_ClearOneContext(CT_NOCALL, 1);
  ASSERT_EQ(gv_IndexContextNoCall, 1);
  EXPECT_EQ(ga_ContextNoCall[0].v_State, 13);
}

TEST_F(Ctx, EmptyStackStillRedrawsUnlessEditing) {
  gs_look.s_me.v_State = 20;
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_EQ(g_Indicators, 1);
  EXPECT_EQ(g_Invalidates, 1);
  EXPECT_EQ(gs_look.s_me.v_State, 20);
  // In the editor state the indicators are still drawn but the screen is not invalidated: the
  // first count goes from 1 to 2 and the second stays at 1.
  gs_look.s_me.v_State = MCC_EDIT_S;
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_EQ(g_Indicators, 2);
  EXPECT_EQ(g_Invalidates, 1);
  // A level of an empty stack is above its count: nothing is redrawn.
  lk6_1RestoreContext(CT_NOCALL, 1);
  EXPECT_EQ(g_Indicators, 2);
}

TEST_F(Ctx, SnapshotComesBackAndSixthStoreHasNone) {
  // Since 7 is odd, the 16384 pixels get different 16-bit values even after wrapping, so a
  // snapshot that comes back shifted or cut would not compare equal.
  for (int i = 0; i < 128 * 128; ++i) vScreenMem[i] = static_cast<u16>(i * 7);
  std::vector<u16> before(vScreenMem, vScreenMem + 128 * 128);
  Store(CT_NOCALL, 3);
  EXPECT_EQ(ga_ContextNoCall[0].s_RestoreScrMemProc.v_FlagUse, USE_RESTORE_SCRMEM);
  // Five more stores, each with its own fill value, make six contexts. The last finds no free
  // slot: lk6_GetRestoreScrMemId then answers NB_RESTORE_SCRMEM, and the context at index 5 is
  // marked as having no snapshot.
  for (int i = 2; i <= 6; ++i) {
    std::memset(vScreenMem, i, 128 * 128 * 2);
    Store(CT_NOCALL, 3);
  }
  EXPECT_EQ(lk6_GetRestoreScrMemId(), NB_RESTORE_SCRMEM);
  EXPECT_EQ(ga_ContextNoCall[5].s_RestoreScrMemProc.v_FlagUse, NOT_USE_RESTORE_SCRMEM);
  // Brings back the oldest context, whose pixels were overwritten five times on the screen since.
  // Its slot 0 is free again afterwards.
  lk6_1RestoreContext(CT_NOCALL, 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), vScreenMem));
  EXPECT_EQ(lk6_GetRestoreScrMemId(), 0);
  // The newest, without a snapshot, leaves the screen as it is.
  std::memset(vScreenMem, 0x55, 128 * 128 * 2);
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_EQ(vScreenMem[100], 0x5555);
  // Init one frees the snapshot (and the edit buffer, which nothing else
  // could release); clear all frees the rest (tear-down).
  lk3_2WriteEditBuffer("dropped");
  // Two of the six contexts are gone, so this is the fifth on the stack and takes the freed slot
  // 0. Dropping it must bring the count back to 4 and slot 0 back to free.
  Store(CT_NOCALL, 3);
  lk6_InitOneContext(CT_NOCALL);
  EXPECT_EQ(gv_IndexContextNoCall, 4);
  EXPECT_EQ(lk6_GetRestoreScrMemId(), 0);
}

TEST_F(Ctx, RegistryFullTimeoutReplacedAndDataLookup) {
  // Six widgets fill the registry, so the seventh is turned away instead of pushing one out.
  for (const char* n : {"0", "1", "2", "3", "4", "5"}) EXPECT_LT(Widget(n), LK_NB_RESTORE);
  EXPECT_EQ(Widget("x"), LK_NO_RESTORE_PROC);
  // lk6_GetRestoreProc also answers with a free slot when the type is not registered. No slot is
  // free here, hence LK_NO_RESTORE_PROC; after the clear below the same question gives slot 0.
  EXPECT_EQ(lk6_GetRestoreProc(RESTORE_EDIT), LK_NO_RESTORE_PROC);
  lk6_ClearOneContext(CT_CURRENT, 0);
  EXPECT_EQ(lk6_GetRestoreProc(RESTORE_EDIT), 0);
  lk6_look_timeout_register(TIMER_DEFAULT, 1000);
  Widget("after");
  const u8 vl_Slot = lk6_GetRestoreProc(RESTORE_TIMEOUT);
  EXPECT_EQ(vl_Slot, 0);
  // A context has one time-out at most. The second registration reuses slot 0, although "after"
  // was registered in between, and stops the first timer, which would otherwise expire for a
  // record that is gone.
  lk6_look_timeout_register(TIMER_USER_DELAY, 500);
  EXPECT_EQ(lk6_GetRestoreProc(RESTORE_TIMEOUT), 0);
  const auto* t = static_cast<const t_TimeOut*>(lk6_GetRestoreData(RESTORE_TIMEOUT, 255));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->v_TimerId, lk_TimerId(TIMER_USER_DELAY));
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_DEFAULT)), 0u) << "old time-out stopped";
  // An index of 255 finds the record of a type without naming its place; a definite index finds it
  // only there, and the time-out is not at 1.
  EXPECT_EQ(lk6_GetRestoreData(RESTORE_TIMEOUT, 1), nullptr);
  EXPECT_EQ(lk6_GetRestoreData(RESTORE_TITLE, 255), nullptr);
  struct Size {
    u16 type, size;
  };
  // The record sizes by type. RESTORE_MENU and RESTORE_BRENIX keep no data in the slot, and an
  // unlisted type such as 0x4444 gets the full 248 bytes. A change to one of these structures has
  // to be followed here.
  for (const Size s : {Size{RESTORE_IMAGE, 64}, {RESTORE_DSPTEXT, 112}, {RESTORE_TITLE, 246}, {RESTORE_SOFTKEY, 150},
                       {RESTORE_EDIT, 24}, {RESTORE_LIST, 120}, {RESTORE_LONGLIST, 172}, {RESTORE_SKIN, 1},
                       {RESTORE_TIMEOUT, 8}, {RESTORE_MENU, 0}, {RESTORE_BRENIX, 0}, {0x4444, 248}})
    EXPECT_EQ(lk6_GetRestoreDataSize(s.type), s.size) << s.type;
}

TEST_F(Ctx, TimeoutKeepsItsTicksAcrossAStore) {
  lk6_look_timeout_register(TIMER_USER_DELAY, 1000);
  const u32 vl_Start = RtkTimerExtractValue(lk_TimerId(TIMER_USER_DELAY));
  // Makes sure the timer cannot expire during the ten ticks below.
  ASSERT_GT(vl_Start, 10u);
  Tick(10);
  const u32 vl_Left = RtkTimerExtractValue(lk_TimerId(TIMER_USER_DELAY));
  Store(CT_NOCALL, 3);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_USER_DELAY)), 0u);
  // Time that passes while the context is stored must not count against the time-out.
  Tick(50);
  lk6_1RestoreContext(CT_NOCALL, 0);
  // As a timer started now for the ticks that were left.
  RtkStartTimer(lk_TimerId(TIMER_TEST), LK_MMI_TASK, vl_Left, RTK_TIMER_ONE_SHOT, 0);
  // The reference timer is started in the same tick as the restore for the ticks left, so both
  // readings carry the same rounding of the kernel and can be compared directly.
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_USER_DELAY)), RtkTimerExtractValue(lk_TimerId(TIMER_TEST)));
  EXPECT_LT(vl_Left, vl_Start);
  RtkStopTimer(lk_TimerId(TIMER_TEST));
  lk6_ClearOneContext(CT_CURRENT, 0);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_USER_DELAY)), 0u);
}

TEST_F(Ctx, WidgetEventsReachEverySlot) {
  Widget("a");
  Widget("b");
  // A registered widget without procedures: events must pass it by, and it adds nothing to the sum
  // of 2.
  lk6_RegisterRestoreProc(RESTORE_SKIN, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    bool timer;
    u32 id;
    u16 sum;
    u16 code;
  };
  // Timer ids 0x33332E to 0x333334 give the codes 1 to 7, for example 0x333334 - 0x33332E + 1 = 7.
  // The ids just below and just above that range reach no widget. A key gives code 8 and an
  // internal event 9; other operations are ignored.
  for (const Case c : {Case{true, 0x33332E, 2, 1}, {true, 0x333334, 2, 7}, {true, 0x333335, 0, 0},
                       {true, 0x33332D, 0, 0}, {false, APPI_EDP_KEY_INFO_IND, 2, 8},
                       {false, APPI_MMI_INTERNAL_IND, 2, 9}, {false, 0x3719, 0, 0}}) {
    g_Calls.clear();
    t_mes m{};
    m.v_IsTimer = c.timer;
    if (c.timer)
      m.v_TimerID = c.id;
    else
      m.v_OperationType = static_cast<u16>(c.id);
    EXPECT_EQ(lk6_context_event_parser(&m), c.sum) << std::hex << c.id;
    if (c.sum != 0)
      EXPECT_EQ(g_Calls, (std::vector<std::string>{"event a " + std::to_string(c.code),
                                                   "event b " + std::to_string(c.code)}));
    else
      EXPECT_TRUE(g_Calls.empty());
  }
  for (u32 op = 1; op <= 7; ++op) EXPECT_EQ(lk6_msg_to_opcode(lk6_opcode_to_msg(op)), op);
  EXPECT_EQ(lk6_opcode_to_msg(8), 0u);
}

TEST_F(Ctx, StateQueriesAndToolkitContexts) {
  // The answer is a level counted from 1, so 0 is free to mean that nothing was found, as on this
  // empty stack.
  EXPECT_EQ(lk6_IsStateStored(CT_NOCALL, LK_STATE_NEWEST), 0);
  Store(CT_NOCALL, 40);
  gs_look.v_flag = LK_FLAG_STK_SESSION;
  Store(CT_NOCALL, 41);
  gs_look.v_flag = 0;
  Store(CT_NOCALL, 40);
  EXPECT_EQ(lk6_IsStateStored(CT_NOCALL, LK_STATE_NEWEST), 3);
  EXPECT_EQ(lk6_IsStateStored(CT_NOCALL, LK_STATE_NEWEST_STK), 2);
  // State 40 is stored at levels 1 and 3. The search starts from the newest, so it answers 3.
  EXPECT_EQ(lk6_IsStateStored(CT_NOCALL, 40), 3);
  EXPECT_EQ(lk6_IsStateStored(CT_NOCALL, 41), 2);
  EXPECT_EQ(lk6_IsStateStored(CT_NOCALL, 42), 0);
  EXPECT_EQ(lk6_IsStateStored(CT_INCALL, LK_STATE_NEWEST_STK), 0);
  // A second toolkit context is refused on the call messages.
  gs_look.v_flag = LK_FLAG_STK_SESSION;
  // The refusal depends on the message being handled, so s_mes is set up as a message and not as
  // the timer that SetUp leaves in it.
  s_mes.v_IsTimer = false;
  s_mes.v_OperationType = 0x2DF3;
  Store(CT_BY_CALL, 50);
  EXPECT_EQ(gv_IndexContextNoCall, 3);
  // Clearing it ends the session and leaves the running context as it was.
  gs_look.v_flag = 0;
  // The script start spy sets the state to 1. Finding 77 after the clear shows that ending the
  // session gave the running context back as it was.
  gs_look.s_me.v_State = 77;
  lk6_ClearOneContext(CT_NOCALL, 2);
  EXPECT_EQ(g_Calls, std::vector<std::string>{"stk end"});
  EXPECT_EQ(gs_look.s_me.v_State, 77);
  EXPECT_EQ(lk6_IsStateStored(CT_NOCALL, LK_STATE_NEWEST_STK), 0);
  // Now a toolkit context goes on the no-call stack, even for type 2 in a call.
  gs_look.v_flag = LK_FLAG_STK_SESSION | FL_INCALL;
  // The message is still 0x2DF3, but with no toolkit context left on the stack the store is
  // accepted. The session flag outweighs the call flag, which alone would have sent type 2 to the
  // in-call stack.
  Store(CT_BY_CALL, 51);
  EXPECT_EQ(gv_IndexContextNoCall, 3);
  EXPECT_EQ(gv_IndexContextInCall, 0);
  EXPECT_EQ(lk6_IsStateStored(CT_NOCALL, LK_STATE_NEWEST_STK), 3);
}

TEST_F(Ctx, InCallChargeDisplayAndMenuDuringCall) {
  gs_look.v_flag = 0x10;
  Store(CT_INCALL, 40);
  // The running flags are cleared before the restore, so the charge script can only be started
  // because of the flags saved with the context.
  gs_look.v_flag = 0;
  lk6_1RestoreContext(CT_INCALL, 0);
  EXPECT_EQ(g_Calls, std::vector<std::string>{"aoc"});
  // The charge script ran through the spy, which sets state 1; reading 40 shows that the stored
  // state is put back after it.
  EXPECT_EQ(gs_look.s_me.v_State, 40);
  EXPECT_GT(RtkTimerExtractValue(lk_TimerId(TIMER_DISPLAY)), 0u);
  // A menu stored outside a call cannot come back during a voice call.
  Store(CT_NOCALL, MCC_NAVIG_S);
  gs_look.v_flag = FL_INCALL;
  lk6_1RestoreContext(CT_NOCALL, 0);
  // The menu is not shown. The state falls to 0 and v_MsgToBeRestored records that the screen is
  // still owed.
  EXPECT_EQ(gs_look.s_me.v_State, 0);
  EXPECT_EQ(gs_look.s_me.v_MsgToBeRestored, LK_RESTORE_ALL);
}

TEST_F(Ctx, TitleAndEditorComeBack) {
  lk6_look_title_register("Messages", 2);
  Title_SwingCount = 5;  // the title slides, at its fifth step
  Title_SwingPos = {0, 2, 128, 17};
  gs_Editor = {};
  gs_Editor.v_Editor = 20;
  gs_Editor.v_EditorId = 3;
  gs_Editor.v_Started = true;
  gs_Editor.v_InputLength = 12;
  gs_Editor.v_EditorMode = 18;  // predictive text, in input mode 3
  gs_Editor.s_InputBox.T9Mode = 3;
  gs_Editor.s_Softkey = {SG_LOOK, 5, 11, 77};
  lk6_look_editor_register();
  Store(CT_NOCALL, MCC_EDIT_S);
  EXPECT_FALSE(gs_Editor.v_Started);
  // With the editor record wiped, the values checked after the restore can only come from the
  // stored context.
  gs_Editor = {};
  g_StoredInputMode = 1;
  g_Invalidates = 0;
  Title_SwingCount = 17;  // as the redraw leaves it
  lk6_1RestoreContext(CT_NOCALL, 0);
  // The title is drawn first and then set to its sliding step: row 5 of buffer 1, the saved swing
  // count, goes to row 2 of the screen, the y of Title_SwingPos.
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"title Messages", "copy 1/5 to 0/2"}));
  EXPECT_EQ(Title_SwingCount, 5);
  EXPECT_EQ(gs_Editor.v_Editor, 20);
  EXPECT_EQ(gs_Editor.v_InputLength, 12);
  // The restore only asks the editor process to resume. The editor does not count as started from
  // that request alone.
  EXPECT_FALSE(gs_Editor.v_Started);
  // Its soft keys, its input mode and the stored input mode come back.
  EXPECT_EQ(gs_Editor.s_Softkey.v_sg, SG_LOOK);
  EXPECT_EQ(gs_Editor.s_Softkey.v_left, 5);
  EXPECT_EQ(gs_Editor.s_Softkey.v_right, 11);
  EXPECT_EQ(gs_Editor.s_Softkey.v_ext_left, 77);
  EXPECT_EQ(gs_Editor.s_InputBox.T9Mode, 3);
  // The input mode is also written to the settings, where mode 3 is held as 4; the 1 set before
  // the restore shows that a write took place.
  EXPECT_EQ(g_StoredInputMode, 4);
  EXPECT_EQ(g_Invalidates, 0) << "an editor screen is not invalidated";
  rtktest_RunUntilIdle();
  std::vector<std::vector<u8>> states;
  for (const auto& m : g_Sent)
    if (reinterpret_cast<const t_MsgHeader*>(m.data())->v_OperationType == APPI_EDP_CHANGE_EDITOR_STATE_REQ)
      states.push_back({m[12], m[13]});
  // Two state requests for editor 3: 0 suspends it at the store and 1 resumes it at the restore.
  EXPECT_EQ(states, (std::vector<std::vector<u8>>{{3, 0}, {3, 1}}));
}

// Requests to the editor process, as (operation, body bytes).
std::vector<std::vector<u8>> EdpRequests() {
  // Lets the tasks run out first, then keeps the messages whose operation has 0x37 as its high
  // byte. Each becomes its low byte followed by the body, so operation 0x3720 for editor 3 with
  // state 0 reads {0x20, 3, 0}. The list covers the whole test so far, as g_Sent is not cleared
  // here.
  rtktest_RunUntilIdle();
  std::vector<std::vector<u8>> v;
  for (const auto& m : g_Sent) {
    const auto* h = reinterpret_cast<const t_MsgHeader*>(m.data());
    if ((h->v_OperationType & 0xFF00) != 0x3700) continue;
    std::vector<u8> r{static_cast<u8>(h->v_OperationType & 0xFF)};
    EXPECT_EQ(m[8] | m[9] | m[10] | m[11], 0);
    r.insert(r.end(), m.begin() + 12, m.end());  // the body follows a 12-byte header
    v.push_back(r);
  }
  return v;
}

// An editor restored with its context is ended by an end (MCC_EDIT_END)
// while its resume is unconfirmed (a prompt's key left it open); stored
// again with its context before that, it is that context's, and an end run
// by another script meanwhile leaves it.
TEST_F(Ctx, AnEndLeavesAnEditorStoredWithItsContext) {
  gs_Editor = {};
  gs_Editor.v_Editor = 20;
  gs_Editor.v_EditorId = 3;
  gs_Editor.v_Started = true;
  lk6_look_editor_register();
  Store(CT_NOCALL, MCC_EDIT_S);
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_TRUE(gv_EditorResuming);
  Store(CT_NOCALL, MCC_EDIT_S);
  // Storing hands the half-resumed editor back to the stored context, so the abandon that follows
  // must find nothing to end.
  EXPECT_FALSE(gv_EditorResuming);
  lk2_AbandonEditor();
  lk6_1RestoreContext(CT_NOCALL, 0);
  ASSERT_TRUE(gv_EditorResuming);
  lk2_AbandonEditor();
  EXPECT_FALSE(gv_EditorResuming);
  // Suspend, resume, suspend, resume and a single end. The first abandon left no request between
  // the third and the fourth; only the second one, run while the resume was open, sends {0x10, 3}.
  EXPECT_EQ(EdpRequests(),
            (std::vector<std::vector<u8>>{{0x20, 3, 0}, {0x20, 3, 1}, {0x20, 3, 0}, {0x20, 3, 1}, {0x10, 3}}));
}

TEST_F(Ctx, MessagingEditorIsStoredOnceAndEndedWithItsContext) {
  gs_Editor = {};
  gs_Editor.v_Editor = ED_BNX;
  gs_Editor.v_EditorId = 2;
  gs_Editor.v_Started = true;
  gs_StoreInputBuf[LK_INPUT_BNX] = {};
  lk6_look_editor_register();
  // A call is on and the type is CT_BY_CALL, which would normally choose the in-call stack; the
  // messaging editor has to go on the no-call stack all the same.
  gs_look.v_flag = FL_INCALL;
  s_mes.v_IsTimer = false;
  s_mes.v_OperationType = 0x2DDB;
  Store(CT_BY_CALL, MCC_EDIT_S);
  EXPECT_EQ(gv_IndexContextNoCall, 1) << "on the no-call stack, even in a call";
  EXPECT_EQ(gv_IndexContextInCall, 0);
  EXPECT_EQ(gs_StoreInputBuf[LK_INPUT_BNX].v_InCtx, 1);
  EXPECT_EQ(gs_StoreInputBuf[LK_INPUT_BNX].v_EditorId, 2);
  // While it is stored, no message stores the editor again.
  gs_Editor.v_Started = true;
  for (u16 op : {0x2DDB, 0x3753, 0x1234}) {
    // v_Started is set again above, so these stores are turned away because v_InCtx is set and not
    // because the editor looks stopped.
    s_mes.v_OperationType = op;
    Store(CT_BY_CALL, MCC_EDIT_S);
  }
  EXPECT_EQ(gv_IndexContextNoCall, 1);
  EXPECT_EQ(gv_IndexContextInCall, 0);
  // Cleared unsaved: the instance is ended and the record cleared.
  gv_CheckBnxEditSaved = 0;
  lk6_2ClearContext(CT_NOCALL);
  EXPECT_EQ(gs_StoreInputBuf[LK_INPUT_BNX].v_InCtx, 0);
  EXPECT_EQ(gs_StoreInputBuf[LK_INPUT_BNX].v_Editor, 0);
  // One suspend from the first store and one end from the clear: the three refused stores sent
  // nothing to the editor process.
  EXPECT_EQ(EdpRequests(), (std::vector<std::vector<u8>>{{0x20, 2, 0}, {0x10, 2}}));
  EXPECT_NE(gs_look.v_flag & (1u << 24), 0u);
}

TEST_F(Ctx, EditorRequestsAndDtmfTones) {
  gs_Editor = {};
  gs_Editor.v_EdMode = 1;
  for (u8 m : {2, 3, 1}) {
    // The mode starts at 1 and steps 2, 3 and back to 1, and each step is reported to the editor
    // process as a 0x38 request.
    lk2_23_ed_change_caps_mode();
    EXPECT_EQ(gs_Editor.v_EdMode, m);
  }
  lk2_20_t9menu_rsp(1, 5);
  lk_stop_all_editor();
  EXPECT_EQ(EdpRequests(), (std::vector<std::vector<u8>>{{0x38, 2}, {0x38, 3}, {0x38, 1}, {0x94, 1, 5}, {0x10, 4}}));
  struct Tone {
    u8 digit, tone;
  };
  // Digits 1 and 9 give tones 13 and 21, twelve higher. Digit 10, the key 0, has tone 12, while 11
  // and 12 have 22 and 23. Values outside 1 to 12 give 0.
  for (const Tone t : {Tone{1, 13}, {9, 21}, {10, 12}, {11, 22}, {12, 23}, {0, 0}, {13, 0}})
    EXPECT_EQ(lk2_DtmfTone(t.digit), t.tone) << int(t.digit);
  // The in-call scratch pad sends its pending digit when it stops.
  gs_Editor.v_Editor = ED_SCRATCHPAD_1;
  gs_Editor.v_Started = true;
  gs_look.v_flag = FL_INCALL;
  lk2_MarkDtmf(10);
  lk2_21_stop_editor();
  // The stop above has already sent the tone for digit 10. If the pending digit were not cleared
  // with it, this call would add a second "dtmf 12" to the log.
  lk2_ChaeckStartDTMF();  // nothing pending any more
  EXPECT_EQ(g_Calls, std::vector<std::string>{"dtmf 12"});
  EXPECT_FALSE(gs_Editor.v_Started);
  // The number is kept in 16 bits, so 65537 wraps to 1. In the next line the conversion ends at
  // the first character that is not a digit.
  EXPECT_EQ(lk2_42StringToDigit("65537"), 1);
  EXPECT_EQ(lk2_42StringToDigit("12a"), 12);
  EXPECT_STREQ(lk2_40DigitToString(10), "0");
  EXPECT_STREQ(lk2_40DigitToString(12), "#");
}

// The start requests sent: type, max, min, context and text of each.
struct Start {
  // One start request reduced to the fields the test compares; the defaulted comparison lets whole
  // lists be checked in one step.
  u8 type;
  u16 max, min;
  u8 ctx;
  std::string text;
  bool operator==(const Start&) const = default;
};
std::vector<Start> Starts() {
  rtktest_RunUntilIdle();
  std::vector<Start> v;
  for (const auto& m : g_Sent) {
    if (reinterpret_cast<const t_MsgHeader*>(m.data())->v_OperationType != APPI_EDP_INIT_EDITOR_REQ) continue;
    EXPECT_EQ(m.size(), 1028u);
    // The sizes are read as little-endian pairs, at bytes 14 and 16 of the message, and the text
    // starts at byte 26. Its length is bounded by the end of the message, so a text sent without a
    // terminator would show up as too long and not be read past the block.
    v.push_back({m[12], static_cast<u16>(m[14] | m[15] << 8), static_cast<u16>(m[16] | m[17] << 8), m[24],
                 std::string(reinterpret_cast<const char*>(m.data() + 26), strnlen(reinterpret_cast<const char*>(m.data() + 26), m.size() - 26))});
  }
  return v;
}

TEST_F(Ctx, EditorStartTakesSizesFromTheTableAndTheScript) {
  gs_Editor = {};
  lk3_7WriteInteger(INTEGER1, 17);
  gs_Softkey = {SG_CALL, 43, 14, 77};  // the keys the script drew, an extra left key
  EXPECT_TRUE(lk2_20_init_editor(23, 0));  // maximum from integer 1, empty buffer
  EXPECT_EQ(gs_Editor.v_MaxSize, 17);
  EXPECT_FALSE(gs_Editor.v_Started);
  EXPECT_EQ(gs_Editor.v_EdMode, 1);
  EXPECT_EQ(gs_Editor.s_Softkey.v_sg, SG_CALL);
  EXPECT_EQ(gs_Editor.s_Softkey.v_left, 43);
  EXPECT_EQ(gs_Editor.s_Softkey.v_right, 14);
  EXPECT_EQ(gs_Editor.s_Softkey.v_ext_left, 77);
  // No editor process confirms the start here, so the flag is set by hand to make the stop treat
  // the editor as running.
  gs_Editor.v_Started = true;  // the stop lets the keys go with the editor
  lk2_21_stop_editor();
  // The three keys are joined with OR, so the result is 0 only if each of them was cleared.
  EXPECT_EQ(gs_Editor.s_Softkey.v_left | gs_Editor.s_Softkey.v_right | gs_Editor.s_Softkey.v_ext_left, 0);
  gs_Softkey = {};
  gs_look.v_flag = FL_INCALL;
  lk3_2WriteEditBuffer(std::string(1200, 'x').c_str());
  EXPECT_TRUE(lk2_20_init_editor(28, 1));  // a long text is cut at 1000 and terminated
  for (u8 bad : {4, 10, 70, 255}) EXPECT_FALSE(lk2_20_init_editor(bad, 0)) << int(bad);
  // Toolkit password: minimum and maximum from entries 1 and 2, entry 3 emptied.
  lk3_0InitEditBuffer();
  for (const char* t : {"2", "8", "secret"}) {
    lk3_2WriteEditBuffer(t);
    lk3_1SetEditBufferPosition(2);
  }
  EXPECT_TRUE(lk2_22_init_editor_stk(38));
  // Three starts only, so the four refused numbers sent nothing. The first takes its maximum 17
  // from integer 1. The 1200 characters of the second arrive as 1000. The third has maximum 8 and
  // minimum 2 from the buffer entries, and the text "secret" is not passed on.
  EXPECT_EQ(Starts(), (std::vector<Start>{{18, 17, 0xFFFF, 1, ""}, {3, 40, 0xFFFF, 0, std::string(1000, 'x')},
                                          {15, 8, 2, 0, ""}}));
}

TEST_F(Ctx, DiscardingARunningContextCopyKeepsOtherSnapshots) {
  Store(CT_NOCALL, 3);  // takes snapshot slot 0
  ASSERT_EQ(ga_RestoreScrMem[0].v_FlagUse, 1);
  Widget("p");
  t_me vl_Parked = gs_look.s_me;  // snapshotting on, slot number 0 left over
  // Leaves the parked copy as the only owner of widget "p", so the tear-down does not destroy it a
  // second time.
  gs_look.s_me.a_RestoreProc[0] = {};
  g_Calls.clear();
  lk6_ClearContextPtr(&vl_Parked);
  // Slot number 0 in the parked copy is a leftover and the slot belongs to the stored context.
  // Freeing it here would let the next store overwrite a snapshot that is still needed.
  EXPECT_EQ(ga_RestoreScrMem[0].v_FlagUse, 1);
  EXPECT_EQ(g_Calls, std::vector<std::string>{"destroy p 1 1"});
}

TEST_F(Ctx, AScreenWithItsOwnSkinShowsTheUsersWhileStored) {
  u8* pl_Block = hfd2_30ReadBlockNameInRamImage(LK_BLOCK_LCD_SETTINGS);
  ASSERT_NE(pl_Block, nullptr);
  // The block lies in the RAM image and outlives the test, so the old value is kept, written back
  // at the end and taken over again by lk_Restore_LcdPattern.
  const u8 vl_User = pl_Block[0];
  pl_Block[0] = 1;  // the user's: light
  LcdPattern = 0;   // the screen's: dark
  lk6_look_skin_register();
  Store(CT_NOCALL, 40);
  // While the screen is stored, others are drawn in the user's skin, 1; the restore brings back
  // the 0 this screen had set.
  EXPECT_EQ(LcdPattern, 1);
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_EQ(LcdPattern, 0);
  pl_Block[0] = vl_User;
  lk_Restore_LcdPattern();
}

// ---------------------------------------------------------------- menu state

constexpr t_mcc M(u8 op, u16 a5 = 0) { return {op, 0, 0, 0, 0, nullptr, a5}; }
// A small static menu. Open points the script at index 2, an MCC_NAVIGA entry, so that is the
// opcode the redraw is expected to run.
const t_mcc ka_Static[] = {M(MCC_MENU), M(MCC_NAVIGA, 1), M(MCC_NAVIGA, 2), M(MCC_NAVIGEA, 3), M(MCC_EXIT),
                           MCC_AREA_END};
// The dynamic menu waits at index 3, and its rebuild has to start at the marker at index 1; the
// restore must therefore find its way back from the waiting item.
const t_mcc ka_Dynamic[] = {M(MCC_DYNMENU), M(MCC_DYNMENU_INDICATOR), M(MCC_NAVIGSD), M(MCC_NAVIGSD),
                            M(MCC_EXIT), MCC_AREA_END};

class Menu : public Ctx {
 protected:
  void SetUp() override {
    Ctx::SetUp();
    // The menu arrays are globals indexed by menu level and are not part of the context, so the
    // base fixture does not clear them.
    std::memset(MenuId, 0, sizeof MenuId);
    std::memset(ScrollDspIndex, 0, sizeof ScrollDspIndex);
    std::memset(MenuStartId, 0, sizeof MenuStartId);
    gp_CurMenuList = nullptr;
    gv_ActiveMenu_WaitingEvent_StatusFlag = 0;
    gv_InactiveMenu_WaitingEvent_ArrivalFlag = 0;
  }
  void TearDown() override {
    gv_ActiveMenu_WaitingEvent_StatusFlag = 0;
    CurrentMenu = MaxItemMenu = PreviousMenu = OnPosition = 0;
    Ctx::TearDown();
  }
  // A level-2 menu of vp_Items items named by vp_Tag, highlight on (id, line).
  static void Open(char vp_Tag, u8 vp_Items, u8 vp_Id, u8 vp_Line, const t_mcc* pp_At = &ka_Static[2]) {
    // The highlighted item is the first visible item plus the line within the window: 2 and 3 give
    // OnPosition 5. The items are named by tag and number, "a0", "a1" and so on, so a test can
    // tell whose strings it finds.
    CurrentMenu = 2, PreviousMenu = 1, MaxItemMenu = vp_Items, OnPosition = static_cast<u8>(vp_Id + vp_Line);
    MenuId[0][2] = vp_Id, ScrollDspIndex[0][2] = vp_Line;
    for (u8 i = 0; i < vp_Items; ++i) std::snprintf(MenuString[i], LK_MENU_TEXT, "%c%u", vp_Tag, i);
    gs_look.s_me.p_mcc = pp_At;
  }
  static void Scramble() {
    // Spoils the menu globals with values that no test stores, so a right value after a restore
    // must have come from the record and a 9 or "other" means that it was left alone.
    CurrentMenu = 7, MaxItemMenu = PreviousMenu = OnPosition = 0;
    MenuId[0][2] = ScrollDspIndex[0][2] = 9;
    for (auto& t : MenuString) std::strcpy(t, "other");
  }
};

TEST_F(Menu, AStoredMenuComesBackWithItsPositionStringsAndARedraw) {
  Open('a', 7, 2, 3);
  Store(CT_NOCALL, MCC_NAVIG_S);
  // The record is a pool block with one owner at a time: the store links it to the saved context
  // and clears the pointer of the running one. If both kept it, it would be released twice.
  ASSERT_NE(ga_ContextNoCall[0].s_UserData.p_Menu, nullptr);
  EXPECT_EQ(gs_look.s_me.s_UserData.p_Menu, nullptr);  // the stored copy owns it
  Scramble();
  g_Calls.clear();
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_EQ(CurrentMenu, 2);
  EXPECT_EQ(PreviousMenu, 1);
  EXPECT_EQ(MaxItemMenu, 7);
  EXPECT_EQ(OnPosition, 5);
  EXPECT_EQ(MenuId[0][2], 2);
  EXPECT_EQ(ScrollDspIndex[0][2], 3);
  EXPECT_STREQ(MenuString[0], "a0");
  EXPECT_STREQ(MenuString[6], "a6");
  // Only the seven strings in use are saved, so the eighth keeps what Scramble wrote.
  EXPECT_STREQ(MenuString[7], "other");
  EXPECT_EQ(MenuStartId[0][2], 4);  // redrawn as a return
  EXPECT_EQ(gs_look.s_me.s_UserData.p_Menu, nullptr);  // released after the redraw
  EXPECT_EQ(g_Calls, std::vector<std::string>{"navig " + std::to_string(MCC_NAVIGA)});
}

TEST_F(Menu, FiveItemsOrFewerKeepNoPositionAndNoDisplayKeepsNoRecord) {
  // Five items need no scroll position. The record holds their count and strings, but the 9 from
  // Scramble stays in both position arrays.
  Open('b', 5, 0, 4);
  Store(CT_NOCALL, MCC_NAVIG_S);
  Scramble();
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_EQ(MaxItemMenu, 5);
  EXPECT_EQ(MenuId[0][2], 9);
  EXPECT_EQ(ScrollDspIndex[0][2], 9);
  EXPECT_STREQ(MenuString[4], "b4");
  // Stored without its display: nothing saved, the script waits on.
  Open('c', 7, 2, 3);
  gs_look.s_me.v_State = MCC_NAVIG_S;
  lk6_0StoreContext(CT_NOCALL, 0);
  EXPECT_EQ(ga_ContextNoCall[0].s_UserData.p_Menu, nullptr);
  Scramble();
  lk6_1RestoreContext(CT_NOCALL, 0);
  // The value from Scramble is still there, since no record was made and so none was applied.
  EXPECT_EQ(CurrentMenu, 7);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
}

TEST_F(Menu, TwoMenusStoredInOneCallStateKeepTheirOwnStrings) {
  Open('a', 6, 1, 4);
  Store(CT_NOCALL, MCC_NAVIG_S);
  Open('b', 8, 3, 2);
  // Each context needs a record of its own. With one record for the call state, this second store
  // would replace the strings of menu "a", which are expected below after "b" has come back.
  Store(CT_NOCALL, MCC_NAVIG_S);
  Scramble();
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_STREQ(MenuString[0], "b0");
  EXPECT_STREQ(MenuString[7], "b7");
  EXPECT_EQ(MenuId[0][2], 3);
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_STREQ(MenuString[0], "a0");
  EXPECT_STREQ(MenuString[5], "a5");
  EXPECT_STREQ(MenuString[6], "b6");  // past the first menu's items: untouched
  EXPECT_EQ(MaxItemMenu, 6);
  EXPECT_EQ(MenuId[0][2], 1);
  EXPECT_EQ(ScrollDspIndex[0][2], 4);
}

TEST_F(Menu, AWaitingDynamicMenuIsRebuiltThroughItsMarker) {
  for (u8 vl_Arrived : {0, 1}) {
    Open('d', 7, 0, 1, &ka_Dynamic[3]);
    gv_ActiveMenu_WaitingEvent_StatusFlag = 1;
    // The awaited event belongs to the menu on screen. The store moves it to the inactive table,
    // so that its arrival can still be noted while another screen runs, and the restore takes it
    // back.
    ga_ActvieMenu_WaitingEvent[1][2] = 0x2C0B;
    Store(CT_NOCALL, MCC_NAVIGSD_S);
    EXPECT_EQ(ga_InactiveMenu_WaitingEvent[1][2], 0x2C0B);
    EXPECT_EQ(ga_ActvieMenu_WaitingEvent[1][2], 0);
    gv_InactiveMenu_WaitingEvent_ArrivalFlag = vl_Arrived;
    Scramble();
    g_Calls.clear();
    lk6_1RestoreContext(CT_NOCALL, 0);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"run " + std::to_string(MCC_DYNMENU_INDICATOR)});
    EXPECT_EQ(gs_look.s_me.p_mcc, &ka_Dynamic[1]);
    // If the event came in the meantime, the content may have changed and the menu starts from 0;
    // otherwise it is built as a return, 4, which keeps its place.
    EXPECT_EQ(MenuStartId[0][2], vl_Arrived ? 0 : 4) << int(vl_Arrived);
    EXPECT_EQ(ga_InactiveMenu_WaitingEvent[1][2], 0);
    EXPECT_EQ(gv_ActiveMenu_WaitingEvent_StatusFlag, 1);
    EXPECT_NE(gs_look.s_me.s_UserData.p_Menu, nullptr);  // stays linked
    EXPECT_STREQ(MenuString[0], "other");  // rebuilt, not copied back
    // Stored again: the old record is let go (the pool check at the end).
    gs_look.s_me.v_State = MCC_NAVIGSD_S;
    lk6_0StoreContext(CT_NOCALL, 1);
    lk6_2ClearContext(CT_NOCALL);
    // The first pass leaves 4 behind. It is cleared so that the 0 expected in the second pass is
    // not judged against old contents.
    std::memset(MenuStartId, 0, sizeof MenuStartId);
  }
}

TEST_F(Menu, EndingAMenuReleasesItsRecordAndTheCallLogMark) {
  // A menu context dropped, cleared one by one, or ended as it runs.
  Open('e', 9, 4, 4);
  Store(CT_NOCALL, MCC_NAVIG_S);
  Store(CT_NOCALL, MCC_NAVIG_S);
  Store(CT_NOCALL, MCC_NAVIG_S);
  // Three contexts, three ways out: the newest is dropped here, the oldest is cleared by level,
  // and the one left is restored. Each must release its own record for the pool check to hold.
  lk6_InitOneContext(CT_NOCALL);
  lk6_ClearOneContext(CT_NOCALL, 1);
  EXPECT_EQ(gv_IndexContextNoCall, 1);
  lk6_1RestoreContext(CT_NOCALL, 0);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIGA);  // redrawn from its item
  gs_look.s_me.v_State = MCC_NAVIG_S;
  lk_SetMenuType(MENU_CALLLOG);
  MenuDisth_CallLog = 1;
  // The pointer is emptied first so that the non-null check below proves that this save made a new
  // record.
  gs_look.s_me.s_UserData.p_Menu = nullptr;
  lk_menu_api_SaveMenuData_NoCall(&gs_look.s_me, 1);
  ASSERT_NE(gs_look.s_me.s_UserData.p_Menu, nullptr);
  lk_menu_api_TerminateMenu(&gs_look.s_me);
  EXPECT_EQ(gs_look.s_me.s_UserData.p_Menu, nullptr);
  EXPECT_EQ(MenuDisth_CallLog, 0);
  lk_SetMenuType(MENU_NONE);
}

// ---------------------------------------------------------------- image and text widgets

class Widgets : public Ctx {
 protected:
  // Registers a bare image record with no procedures of its own, enough for the overlap relations
  // to be worked out. Returns the slot.
  static u8 Image(u16 vp_Id, Position_t vp_Pos, u8 vp_Target = 0) {
    t_DspImage r{};
    r.v_AniId = vp_Id, r.v_Target = vp_Target, r.s_Pos = vp_Pos;
    return lk6_RegisterRestoreProcedure(RESTORE_IMAGE, &r, nullptr, nullptr, nullptr, nullptr);
  }
  static u8 Text(u8 vp_Tag, Position_t vp_Pos, u8 vp_Target = 0) {
    t_DspText t{};
    t.DspTextExtInfo.ExtType = vp_Tag, t.DspTextExtInfo.TotalPos = vp_Pos, t.DspTextExtInfo.DspTarget = vp_Target;
    return lk6_RegisterRestoreProcedure(RESTORE_DSPTEXT, &t, nullptr, nullptr, nullptr, nullptr);
  }
  static std::vector<int> Rel(u8 vp_Slot, bool vp_Children) {
    t_RestoreProc& r = gs_look.s_me.a_RestoreProc[vp_Slot];
    // Image and text records keep their relation arrays at different places, so the type decides
    // the cast. The arrays hold slot numbers, with 255 for an unused entry.
    const u8* a = r.v_RestoreType == RESTORE_IMAGE
                      ? (vp_Children ? reinterpret_cast<t_DspImage*>(r.s_RestoreData)->nbChild
                                     : reinterpret_cast<t_DspImage*>(r.s_RestoreData)->nbParent)
                      : (vp_Children ? reinterpret_cast<t_DspText*>(r.s_RestoreData)->nbChild
                                     : reinterpret_cast<t_DspText*>(r.s_RestoreData)->nbParent);
    std::vector<int> v;
    for (int i = 0; i < 6; ++i)
      if (a[i] != 255) v.push_back(a[i]);
    return v;
  }
  static t_mes Timer(u8 vp_Code) {
    t_mes m{};
    m.v_IsTimer = true;
    // Widget timer codes count from 1, so code 1 is TIMER_00.
    m.v_TimerID = lk_TimerId(static_cast<u8>(TIMER_00 + vp_Code - 1));
    return m;
  }
  // Ticks widget timer vp_Code was last started for.
  static u32 Ticks(u8 vp_Code) {
    const u32 id = lk_TimerId(static_cast<u8>(TIMER_00 + vp_Code - 1));
    // Reads the start value from the kernel's table instead of the running count, so ticks that
    // pass meanwhile do not matter. The kernel holds one tick more than was asked for, hence the 1
    // taken off; 0 means that no such timer was started.
    for (const t_RtkTimer& t : a_TimDescTable)
      if (t.v_TimerID == id && t.v_CounterInitial != 0) return t.v_CounterInitial - 1;
    return 0;
  }
};

TEST_F(Widgets, OverlapRelationsOnTheMainScreenOnly) {
  ASSERT_EQ(Image(1, {0, 0, 50, 50}), 0);
  ASSERT_EQ(Image(2, {0, 0, 50, 50}, 1), 1);     // another target: no relations
  ASSERT_EQ(Image(3, {50, 50, 30, 30}), 2);      // a shared corner overlaps
  ASSERT_EQ(Text(4, {40, 40, 20, 20}), 3);       // over images 1 and 3
  ASSERT_EQ(Image(5, {100, 100, 10, 10}), 4);    // over nothing
  // A later widget over an earlier one is its child. Text 4 covers 40 to 60 and so meets image 1,
  // up to 50, and image 3, from 50: slots 0 and 2 are its parents, and it is a child of both.
  EXPECT_EQ(Rel(0, true), (std::vector<int>{2, 3}));
  EXPECT_TRUE(Rel(1, true).empty());
  EXPECT_TRUE(Rel(1, false).empty());
  EXPECT_EQ(Rel(2, false), (std::vector<int>{0}));
  EXPECT_EQ(Rel(3, false), (std::vector<int>{0, 2}));
  EXPECT_TRUE(Rel(4, false).empty());
  // The edges count as part of a rectangle, so a shared coordinate overlaps; here the first ends
  // at 10 and the second begins at 11, which leaves them apart.
  const Position_t a{0, 0, 10, 10}, b{11, 0, 5, 5};
  EXPECT_EQ(IsOverrapRect(&a, &b), 0);
  // Drawn with relations: parents, then the widget, then its children.
  g_Calls.clear();
  t_RestoreProc& rp = gs_look.s_me.a_RestoreProc[2];
  lk6_common_parent_display(reinterpret_cast<t_DspImage*>(rp.s_RestoreData)->nbParent);
  lk6_common_display(RESTORE_IMAGE, rp.s_RestoreData);
  lk6_common_child_display(reinterpret_cast<t_DspImage*>(rp.s_RestoreData)->nbChild);
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"image 1/0", "image 3/0", "text 4"}));
}

TEST_F(Widgets, AnAnimatedImageStepsOnItsTimerAndKeepsItAcrossAStore) {
  // Animation 0 of the first table: 4 frames of 200 ms.
  const u16 slot = lk9_image_register(LK_STORE_OGM, 0, 0xFFFF, 0, 0x20);
  ASSERT_EQ(slot, 0);
  auto* r = static_cast<t_DspImage*>(lk6_GetRestoreData(RESTORE_IMAGE, 0));
  ASSERT_EQ(r->v_nbFrame, 4);
  const u8 code = static_cast<u8>(r->v_TimerId);
  ASSERT_NE(code, 0);
  // 200 ms at 9230 microseconds a tick is 21.7, taken as 21 + 1 = 22.
  EXPECT_EQ(Ticks(code), 22u);
  Text(9, {0, 0, 128, 128});  // over the image
  g_Calls.clear();
  g_Invalidates = 0;
  t_mes m = Timer(code);
  EXPECT_EQ(lk6_context_event_parser(&m), 1);
  EXPECT_EQ(r->v_CurFrame, 1);
  // The text lies over the image, so it has to be drawn again after each new frame or the frame
  // would cover it.
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"image 0/1", "text 9"}));
  EXPECT_EQ(g_Invalidates, 1);  // mode bit 5: the rectangle refreshed
  // Some other code from 1 to 7, wrapping from 7 to 1: a widget may only react to its own timer.
  m = Timer(static_cast<u8>(code == 7 ? 1 : code + 1));
  EXPECT_EQ(lk6_context_event_parser(&m), 0);  // not its timer
  // Stored: the timer goes back; restored: a new one, the image redrawn.
  Store(CT_NOCALL, 40);
  EXPECT_EQ(lk2_TimerList[code - 1], 0u);
  g_Calls.clear();
  lk6_1RestoreContext(CT_NOCALL, 0);
  r = static_cast<t_DspImage*>(lk6_GetRestoreData(RESTORE_IMAGE, 0));
  EXPECT_NE(r->v_TimerId, 0);
  // The picture comes back at frame 1, where it was stored, and does not start over at 0.
  EXPECT_EQ(g_Calls.front(), "image 0/1");
  // A still picture takes no timer.
  lk6_ClearOneContext(CT_CURRENT, 0);
  for (u32 t : lk2_TimerList) EXPECT_EQ(t, 0u);
  const t_DspImage still{};
  lk9_image_register_ext(&still, 0, 0, 0);
  EXPECT_EQ(static_cast<t_DspImage*>(lk6_GetRestoreData(RESTORE_IMAGE, 0))->v_TimerId, 0);
}

TEST_F(Widgets, TextEventsSlideStopRestartAndScroll) {
  t_DspText* t = lk6_look_dsptext_register();
  ASSERT_NE(t, nullptr);
  t->DspTextExtInfo.TextStyle.wrap = KDX_TEXTWRAP_SLIDING;
  t->DspTextExtInfo.ExtType = 3;
  t->Text.scrollinfo.FlagShift = 1;
  t->Text.scrollinfo.MaxSlidingWidth = 3;
  t->TxtTimerID = lk2_GetTimer();
  const u8 code = static_cast<u8>(t->TxtTimerID);
  // Sliding: 70 ms while short of the end, 1000 ms once there.
  for (auto [pos, ticks] : {std::pair<int, u32>{0, 8}, {1, 8}, {2, 109}}) {
    t_mes m = Timer(code);
    EXPECT_EQ(lk6_context_event_parser(&m), 1);
    // The width to slide is 3. Steps to 1 and 2 are short of it and wait 70 ms (7.6, so 8 ticks);
    // the step to 3 reaches it and waits 1000 ms (108.3, so 109).
    EXPECT_EQ(t->Text.scrollinfo.slidingpos, pos + 1);
    EXPECT_EQ(Ticks(code), ticks) << pos;
  }
  // Internal events stop and restart the move.
  auto Internal = [](u16 e) {
    auto* msg = static_cast<t_MmiInternalInd*>(RtkGetMemory(sizeof(t_MmiInternalInd)));
    *msg = {};
    msg->s_Header.v_Length = sizeof(t_MmiInternalInd);
    msg->s_Header.v_OperationType = APPI_MMI_INTERNAL_IND;
    msg->v_Event = e;
    t_mes m{};
    m.v_OperationType = APPI_MMI_INTERNAL_IND;
    // The parser gets the message as a 32-bit address in v_Inparam, so the block must live until
    // the call returns; it is released here afterwards.
    m.v_Inparam = rtk_PtrToU32(msg);
    const u16 r = lk6_context_event_parser(&m);
    RtkReleaseMemory(msg);
    return r;
  };
  EXPECT_EQ(Internal(EVT_INTER_STOP_MOVE), 1);
  EXPECT_EQ(t->State, DSPTEXT_STOPPED);
  t_mes m = Timer(code);
  // A stopped text still knows its timer, but an expiry that comes late must not move it.
  EXPECT_EQ(lk6_context_event_parser(&m), 0);
  EXPECT_EQ(Internal(EVT_INTER_RESTART_MOVE), 1);
  EXPECT_EQ(t->State, DSPTEXT_RUNNING);
  EXPECT_EQ(Ticks(code), 8u);
  EXPECT_EQ(Internal(7), 0);
  // Up and down scroll a text with a bar: tone 56 when it moves, 80 when not.
  t->Scrollbar.Type = 1;
  // Ten lines with four to a page leave something to scroll.
  t->Text.textinfo.nb_lines = 10, t->Text.scrollinfo.lines_per_page = 4;
  auto Key = [](u8 k) {
    t_mes km{};
    km.v_OperationType = APPI_EDP_KEY_INFO_IND;
    km.v_KeyInfo = k;
    return lk6_context_event_parser(&km);
  };
  g_Calls.clear();
  g_TextMoves = true;
  EXPECT_EQ(Key(5), 1);
  g_TextMoves = false;
  EXPECT_EQ(Key(4), 1);
  EXPECT_EQ(Key(6), 0);
  // The key that moves the text gives tone 56 and one redraw; the key at the limit gives tone 80
  // and no redraw. Key 6 is not a scroll key and leaves no entry.
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"tone 56", "text 3", "tone 80"}));
  t->DspTextExtInfo.ExtType = 11;
  // A text of type 11 leaves the scroll keys alone even with a scroll bar.
  EXPECT_EQ(Key(5), 0);
  // Stored: the timer goes back; a shifting text restored takes a new one
  // for 500 ms.
  t->DspTextExtInfo.TextStyle.wrap = KDX_TEXTWRAP_SHIFT;
  Store(CT_NOCALL, 40);
  EXPECT_EQ(lk2_TimerList[code - 1], 0u);
  g_Calls.clear();
  lk6_1RestoreContext(CT_NOCALL, 0);
  t = static_cast<t_DspText*>(lk6_GetRestoreData(RESTORE_DSPTEXT, 0));
  ASSERT_NE(t->TxtTimerID, 0u);
  EXPECT_EQ(Ticks(static_cast<u8>(t->TxtTimerID)), 55u);
  EXPECT_EQ(g_Calls.front(), "text 11");
}

// ---------------------------------------------------------------- lists

TEST_F(Ctx, AListGoesWithItsContextAndIsLetGoWithIt) {
  auto Make = [](const char* pp_First) {
    // CreateList takes pool blocks for the items, so whichever copy holds pList has to release
    // them exactly once; the moves below are checked for that.
    ASSERT_TRUE(CreateList(&DspList, KCP_LISTINDEX_NUMBER, 3, 0));
    AddList(&DspList, 0, LK_ADD_TEXT, const_cast<char*>(pp_First), 0);
    AddList(&DspList, 1, LK_ADD_TEXT, const_cast<char*>("two"), 0);
    DspList.CurList = 1;
  };
  Make("one");
  lk6_look_list_register();
  lk6_look_list_register();  // shown again: still one slot
  EXPECT_NE(lk6_GetRestoreData(RESTORE_LIST, 0), nullptr);
  EXPECT_EQ(lk6_GetRestoreData(RESTORE_LIST, 1), nullptr);
  Store(CT_NOCALL, 127);
  EXPECT_EQ(DspList.pList, nullptr);  // moved into the stored context
  Make("other");  // the next screen's list, let go with its screen
  lk6_look_list_register();
  lk6_ClearOneContext(CT_CURRENT, 0);
  EXPECT_EQ(DspList.pList, nullptr);
  // Letting a list go releases the items only; the current entry is kept.
  EXPECT_EQ(DspList.CurList, 1);
  lk6_1RestoreContext(CT_NOCALL, 0);
  ASSERT_NE(DspList.pList, nullptr);
  EXPECT_STREQ(DspList.pList[0].pText, "one");
  EXPECT_EQ(DspList.CurList, 1);
  // The items moved back to DspList, and the slot's copy of the pointer is cleared. If both held
  // it, clearing the context would release the items twice.
  EXPECT_EQ(static_cast<List_t*>(lk6_GetRestoreData(RESTORE_LIST, 0))->pList, nullptr);
  // Stored again and cleared there: its items go back to the pool (checked
  // at the end), its current entry stays.
  Store(CT_NOCALL, 127);
  lk6_2ClearContext(CT_NOCALL);
  EXPECT_EQ(DspList.pList, nullptr);
}

TEST_F(Ctx, AnSmsBoxLongListIsRebuiltWhenItsCountChanged) {
  // First the count is the same as when the list was stored, then one message is gone.
  for (u16 vl_Now : {3, 2}) {
    DspLongList = {};
    DspLongList.LongListType = LONGLIST_SMS_INBOX;
    DspLongList.nbList = 3, DspLongList.CurList = 2;
    DspLongList.TotalPos = {0, 20, 128, 90};
    lk6_look_longlist_register();
    Store(CT_NOCALL, 216);
    EXPECT_EQ(DspLongList.nbList, 0);
    g_InboxCount = vl_Now;
    InboxCurrentList = 2;  // the box's own position, kept within its count
    g_Calls.clear();
    lk6_1RestoreContext(CT_NOCALL, 0);
    EXPECT_EQ(DspLongList.nbList, vl_Now);
    if (vl_Now == 3) {
      EXPECT_TRUE(g_Calls.empty());
      EXPECT_EQ(DspLongList.CurList, 2);
    } else {
      // Two messages instead of three: the list is drawn again, and the current entry 2 is no
      // longer valid and becomes 1, the last of two.
      EXPECT_EQ(g_Calls, std::vector<std::string>{"long list 2"});
      EXPECT_EQ(DspLongList.CurList, 1);  // within the new count
      EXPECT_EQ(DspLongList.stObj[3], 1);
    }
    lk6_ClearOneContext(CT_CURRENT, 0);
  }
  DspLongList = {};
  InboxCurrentList = 0;
}

TEST_F(Ctx, WaitStatesRedoTheirScreenOrEndOnRestore) {
  struct Case {
    u16 state;
    u16 inbox, outbox;
    bool ended;
    std::vector<std::string> calls;
  };
  const Case k_Cases[] = {
      {216, 0, 5, true, {}},  {216, 2, 0, false, {}},  {217, 2, 0, true, {}},
      {217, 0, 1, false, {}}, {219, 0, 0, false, {"mms post 1"}}, {122, 0, 0, false, {"alarm"}},
      {119, 0, 0, false, {"world time"}},
  };
  for (const Case& c : k_Cases) {
    // Set to 0 before each case, because a wait that ends on restore is recognised by state 0
    // together with this flag at 1.
    gv_idle_inout = 0;
    Store(CT_NOCALL, c.state);
    g_InboxCount = c.inbox, g_OutboxCount = c.outbox;
    g_Calls.clear();
    lk6_1RestoreContext(CT_NOCALL, 0);
    // State 216 depends on the inbox count and 217 on the outbox count. The cases fill the other
    // box, so {216, 0, 5} ends although five messages lie in the outbox.
    EXPECT_EQ(gs_look.s_me.v_State, c.ended ? 0 : c.state) << c.state;
    EXPECT_EQ(gv_idle_inout, c.ended ? 1 : 0) << c.state;
    EXPECT_EQ(g_Calls, c.calls) << c.state;
    lk6_ClearOneContext(CT_CURRENT, 0);
    gs_look.s_me = {};
  }
  g_InboxCount = g_OutboxCount = 0;
}

// Ending a context keeps only bit 1 of the call screen's text shift.
TEST_F(Ctx, EndingAContextKeepsTheCallShiftBitOne) {
  for (const u8 f : {u8{3}, u8{2}, u8{1}}) {
    gv_CallShiftFlag = f;
    lk6_ClearOneContext(CT_CURRENT, 0);
    // So 3 becomes 2, 2 stays 2 and 1 becomes 0.
    EXPECT_EQ(gv_CallShiftFlag, f & 2) << int{f};
  }
}

// The timed waits start their timer again for their whole time: 43 for
// attribute 3 seconds, 48 for attribute 2 seconds, 147 for 22 ticks (76 from
// the in-call stack).
TEST_F(Ctx, TimedWaitsStartTheirTimersAgainOnRestore) {
  // The two attributes differ, 3 and 2, so a state that read the wrong one would be off by a
  // second: 3 s is 326 ticks and 2 s is 217.
  static const t_mcc k_Wait = {0, 0, 3, 2, 0, nullptr, 0};
  struct Case {
    u8 type;
    u16 state;
    u8 timer;
    u32 ticks;
  };
  for (const Case c : {Case{CT_NOCALL, 43, TIMER_DISPLAY, 2 * 1000000u / 9230 + 1},
                       Case{CT_NOCALL, 48, TIMER_DISPLAY, 3 * 1000000u / 9230 + 1},
                       Case{CT_NOCALL, 147, TIMER_ALARM_OUT, 22}, Case{CT_INCALL, 147, TIMER_ALARM_OUT, 76}}) {
    SCOPED_TRACE(testing::Message() << int{c.type} << " " << c.state);
    gs_look.s_me.p_mcc = &k_Wait;
    Store(c.type, c.state);
    // A timer still running from before the store would hide a restore that starts none.
    RtkStopTimer(lk_TimerId(c.timer));
    lk6_1RestoreContext(c.type, 0);
    EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(c.timer)), c.ticks + 1);
    RtkStopTimer(lk_TimerId(c.timer));
    lk6_ClearOneContext(CT_CURRENT, 0);
    gs_look.s_me = {};
  }
}

// A stored animation comes back at its frame: drawn and timed again, except
// under a menu outside a call; one a screen ended (255) stays ended.
TEST_F(Ctx, AStoredAnimationIsDrawnAndTimedAgainOnRestore) {
  // The entry after the first of the sequence, matching the frame number 1 stored below.
  const IconTable_t& f = AnimationTable[MenuIndex[ON_ANIMATION] + 1];
  struct Case {
    u8 type;
    u16 state;
    u8 id;
    bool again;
  };
  for (const Case c : {Case{CT_NOCALL, 129, ON_ANIMATION, true}, Case{CT_NOCALL, MCC_NAVIG_S, ON_ANIMATION, false},
                       Case{CT_INCALL, MCC_NAVIG_S, ON_ANIMATION, true}, Case{CT_NOCALL, 129, 255, false}}) {
    SCOPED_TRACE(testing::Message() << int{c.type} << " " << c.state << " " << int{c.id});
    AnimationTimerId = c.id;
    AnimationTimerV = 1;
    Store(c.type, c.state);
    EXPECT_EQ(AnimationTimerId, 0);
    RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
    // Emptied so that the check can tell a redraw from a picture left over by an earlier case.
    g_Graphic = nullptr;
    lk6_1RestoreContext(c.type, 0);
    EXPECT_EQ(g_Graphic, c.again ? f.bitmap : nullptr);
    // When the animation is not taken up again its timer must not run either, hence 0; otherwise
    // the kernel's count is one above the ticks of the frame.
    EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_ANIMATION)), c.again ? lk_MsTicks(f.duration) + 1 : 0u);
    if (c.again) {
      EXPECT_EQ(AnimationTimerV, 1);
    }
    RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
    lk6_ClearOneContext(CT_CURRENT, 0);
    gs_look.s_me = {};
  }
}

TEST_F(Ctx, ADroppedLevelLetsItsTextObjectGo) {
  // A text object owns pool blocks; stored, it belongs to the stored copy.
  t_DspText* t = lk6_look_dsptext_register();
  ASSERT_NE(t, nullptr);
  // Gives the text object a block of its own, so that dropping the record without releasing what
  // it points to would be noticed.
  t->SrcData = static_cast<char*>(RtkGetMemory(40));
  ASSERT_NE(t->SrcData, nullptr);
  Store(CT_NOCALL, 40);
  ASSERT_EQ(gv_IndexContextNoCall, 1);
  EXPECT_NE(static_cast<t_DspText*>(static_cast<void*>(ga_ContextNoCall[0].a_RestoreProc[0].s_RestoreData))->SrcData,
            nullptr);
  lk6_InitOneContext(CT_NOCALL);  // the pool check at the end finds the block back
  EXPECT_EQ(gv_IndexContextNoCall, 0);
}

}  // namespace
