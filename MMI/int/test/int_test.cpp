// The internal data-services test module against recorded messages: its
// requests to the data service, conditions and actions, the root screen's
// registration.
#include <cstring>
#include <string>

#include "dsm.h"
#include "int.h"
#include "look.h"
#include "lk4idle.h"

// Run by the last test to clear the root screen's flag bit.
extern const t_mcc mcc_call_no_calls[];
#include "settest.h"

using namespace settest;

namespace {

bool If(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_INT, vp_Code, a3);
  return int0_4if(0, &m);
}
void Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) {
  const t_mcc m = Op(SG_INT, vp_Code, a3, a4);
  int0_5task(&m);
}
void Req(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_INT, vp_Code, a3);
  int0_1bs(&m);
}
// Fills entry 1, the one the module's actions read; the init first drops what an earlier case
// left.
void Buffer(const std::string& s) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(s.c_str());
}
// Copies the raw bytes out, so their alignment doesn't matter. The smaller of the two sizes bounds
// the copy, and a short message leaves the rest of r zero.
template <typename T>
T Body(const Sent& s) {
  T r{};
  std::memcpy(&r, s.v_Raw.data(), s.v_Raw.size() < sizeof r ? s.v_Raw.size() : sizeof r);
  return r;
}

class IntTest : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    // One zero byte, so that the default-polling condition and action find a block to work on.
    g_Blocks[INT_BLOCK_DEFAULT_POLLING] = Bytes(1, 0);
    // The module's state is global and would otherwise carry over from the test before.
    int0_0init();
  }
};

TEST_F(IntTest, TheLoopBackIsRegisteredAsAFunction) {
  Req(INT_REQ_DSM_REGISTER);
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Sent[0].v_To, PROCESS_DSM);
  EXPECT_EQ(g_Sent[0].v_Op, MOBI_DSM_REGISTER_REQ);
  EXPECT_EQ(g_Sent[0].v_Length, sizeof(t_dsm_RegisterReq));
  const auto r = Body<t_dsm_RegisterReq>(g_Sent[0]);
  EXPECT_EQ(r.p_Function, &int1_0DsmRegister);
  EXPECT_EQ(r.v_TimeOut, 100);
  EXPECT_EQ(r.v_RegisterType, DSM_REGISTER_FUNCTION);
  EXPECT_EQ(r.v_TaskId, 1);
  // Not marked registered: the scripts' flag is theirs.
  EXPECT_TRUE(If(INT_IF_DSM_REGISTERED, 0));
}

TEST_F(IntTest, TheRlpParameterSetCarriesTheTypedRetransmissionCount) {
  struct Case {
    u16 a3;
    u32 n2;
    int sent_n2;  // -1: nothing sent
  };
  // With a3 at 0 the typed 300 is ignored and 6 is sent; with 1 the low byte goes out, 300 - 256 =
  // 44; with 2 the request is dropped.
  const Case k[] = {{0, 300, 6}, {1, 300, 44}, {1, 12, 12}, {2, 12, -1}};
  for (const Case& c : k) {
    g_Sent.clear();
    gv_Xid_N2 = c.n2;
    Req(INT_REQ_RLP_PARAMS, c.a3);
    if (c.sent_n2 < 0) {
      EXPECT_TRUE(g_Sent.empty());
      continue;
    }
    ASSERT_EQ(g_Sent.size(), 1u);
    EXPECT_EQ(g_Sent[0].v_Op, MOBI_DSM_STATUS_REQ);
    const auto r = Body<t_dsm_StatusReq>(g_Sent[0]);
    // Compares the whole parameter set at once, so a value landing in a neighbouring field fails
    // too.
    EXPECT_EQ((Bytes{r.s_Xid.v_Type, r.s_Xid.v_Version, r.s_Xid.v_IWFToMS, r.s_Xid.v_MSToIWF, r.s_Xid.v_T1,
                     r.s_Xid.v_N2, r.s_Xid.v_T2, r.v_StatusType}),
              (Bytes{0xFF, 0, 61, 61, 48, static_cast<u8>(c.sent_n2), 7, DSM_STATUS_CRLP}))
        << c.a3 << " " << c.n2;
  }
  g_Sent.clear();
  // 3 is no request code and ends in the default branch.
  Req(3);
  EXPECT_TRUE(g_Sent.empty());
}

TEST_F(IntTest, TheRetransmissionCountIsReadAsDecimal) {
  struct Case {
    const char* text;
    u32 value;
    bool valid;
  };
  // Covers skipped blanks, a stop at the first non-digit, no digits at all, both sides of the 6 to
  // 99 range, and a minus that wraps around u32. The value is expected in gv_Xid_N2 even where it
  // isn't valid.
  const Case k[] = {{"12", 12, true},   {"  7x", 7, true}, {"abc", 0, false}, {"", 0, false},
                    {"300", 300, false}, {"5", 5, false}, {"99", 99, true}, {"-3", 0u - 3, false}};
  for (const Case& c : k) {
    Buffer(c.text);
    Task(INT_TASK_N2_FROM_BUFFER);
    EXPECT_EQ(gv_Xid_N2, c.value) << c.text;
    EXPECT_EQ(If(INT_IF_N2_VALID), c.valid) << c.text;
  }
}

TEST_F(IntTest, TheNumberMovesOnlyWithTwoAndIsAlwaysTerminated) {
  Buffer("0123456789");
  // Any a3 but 2 is ignored, so the number is still the empty one from init.
  Task(INT_TASK_BUFFER_TO_NUMBER, 1);
  EXPECT_STREQ(ga_int_PhoneNumber, "");
  Task(INT_TASK_BUFFER_TO_NUMBER, 2);
  EXPECT_STREQ(ga_int_PhoneNumber, "0123456789");
  // 42 characters and more: the first 41 and the terminator.
  Buffer(std::string(60, '8'));
  Task(INT_TASK_BUFFER_TO_NUMBER, 2);
  EXPECT_EQ(std::string(ga_int_PhoneNumber), std::string(41, '8'));
  // Overwrites the entry, so the two reads below show whether the action wrote to it.
  Buffer("x");
  Task(INT_TASK_NUMBER_TO_BUFFER, 0);
  EXPECT_EQ(Entry(1), "x");
  Task(INT_TASK_NUMBER_TO_BUFFER, 2);
  EXPECT_EQ(Entry(1), std::string(41, '8'));
}

TEST_F(IntTest, ConditionsActionsAndTheStoredPollingSetting) {
  EXPECT_TRUE(If(INT_IF_CALL_TYPE, 1));
  Task(INT_TASK_SET, 0, 4);
  EXPECT_TRUE(If(INT_IF_CALL_TYPE, 4));
  Task(INT_TASK_SET, 1, 1);
  EXPECT_TRUE(If(INT_IF_DSM_REGISTERED, 1));
  // a3 = 2 names no variable of INT_TASK_SET: the call type must stay 4, not become 9.
  Task(INT_TASK_SET, 2, 9);
  EXPECT_TRUE(If(INT_IF_CALL_TYPE, 4));
  // 2 is no condition code, and unknown codes are false.
  EXPECT_FALSE(If(2, 0));
  // The default polling: read and saved in its block.
  EXPECT_TRUE(If(INT_IF_DEFAULT_POLLING, 0));
  Task(INT_TASK_SET_DEFAULT_POLLING, 3);
  EXPECT_EQ(g_Blocks[INT_BLOCK_DEFAULT_POLLING][0], 3);
  // Exactly one save: reading the setting must not write the block.
  EXPECT_EQ(g_Saves, 1);
  EXPECT_TRUE(If(INT_IF_DEFAULT_POLLING, 3));
  // The division check reports 0 instead of dividing by it.
  Task(INT_TASK_DIVIDE, 5);
  EXPECT_TRUE(g_Reports.empty());
  Task(INT_TASK_DIVIDE, 0);
  EXPECT_EQ(g_Reports, std::vector<u32>{INT_GD_DIVIDE_BY_ZERO});
}

TEST_F(IntTest, TheRootScreenRegistersTheLoopBackEachTime) {
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  s_mes = {};
  for (int i = 0; i < 2; ++i) {
    lk2_12start_menu_edit_fsm(mcc_int_back_to_call, nullptr);
    EXPECT_NE(gs_look.s_me.v_State, MCC_ZERO_S) << "waits for a key";
    // Resets the menu machine, so the next start runs the script from its beginning.
    lk2_11init_menu_edit_fsm();
  }
  // Counts registrations only, since the screen may send other messages as well. Two starts with
  // the flag still false must give two.
  size_t n = 0;
  for (const Sent& s : g_Sent) n += s.v_Op == MOBI_DSM_REGISTER_REQ ? 1 : 0;
  EXPECT_EQ(n, 2u);
  // Registered by the scripts' flag: not again.
  g_Sent.clear();
  // With the flag true the script's first condition fails, and it goes straight on to the screen.
  Task(INT_TASK_SET, 1, 1);
  lk2_12start_menu_edit_fsm(mcc_int_back_to_call, nullptr);
  lk2_11init_menu_edit_fsm();
  for (const Sent& s : g_Sent) EXPECT_NE(s.v_Op, MOBI_DSM_REGISTER_REQ);
}

// The framework's root screen while flag bit 1 is set; the end of the last
// call clears it.
TEST_F(IntTest, TheRootScreenShowsUntilTheLastCallEnds) {
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  s_mes = {};
  // Bit 1 makes the idle screen choose this module's root screen.
  gs_look.v_flag = 0x2;
  lk1_4idle_screen();
  EXPECT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S) << "the key wait of the root screen";
  ASSERT_FALSE(g_Sent.empty());
  // Registration comes first because the script tests the flag before it draws anything.
  EXPECT_EQ(g_Sent[0].v_Op, MOBI_DSM_REGISTER_REQ);
  lk2_11init_menu_edit_fsm();
  lk2_12start_menu_edit_fsm(mcc_call_no_calls, nullptr);
  // Only bit 1 is checked; the script may treat the other flag bits as it likes.
  EXPECT_EQ(gs_look.v_flag & 0x2, 0u);
  lk2_11init_menu_edit_fsm();
}

}  // namespace
