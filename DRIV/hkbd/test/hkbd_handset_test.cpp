// The whole handset: a key pressed on the keypad reaches the editor as its
// logical key event.
#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "heci.h"
#include "hkbd.h"
#include "hostcpu.h"
#include "hostkeypad.h"
#include "rtke.h"

namespace {

struct Sent {
  t_OperationType v_Op;
  u8 v_KeyInfo, v_Second;
};
std::vector<Sent> g_ToEditor;

void Watch(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Receiver) != PROCESS_EDP) return;
  if ((pp_Msg->v_OperationType & 0xFF00) != 0x1F00) return;  // keyboard messages only
  const u8* pl_Body = reinterpret_cast<const u8*>(pp_Msg) + sizeof(t_MsgHeader);
  g_ToEditor.push_back({pp_Msg->v_OperationType, pl_Body[0], pl_Body[1]});
}

TEST(KeyboardOnHandset, KeyPressReachesTheEditorAsLogicalEvent) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(100'000'000);
  h.Inject([] {
    p_RtkProcessTracePoint2 = Watch;
    v_din_LcdState = 1;  // main light on: every key is delivered
    hostkeypad_KeyAt(hostcpu_Now() + 10'000'000, 11, 300'000'000);  // DIGIT_2
    hostkeypad_KeyAt(hostcpu_Now() + 600'000'000, 16, 1'500'000'000);  // CLEAR, held
  });
  h.RunFor(3'000'000'000ull);
  ASSERT_GE(g_ToEditor.size(), 5u);
  EXPECT_EQ(g_ToEditor[0].v_Op, MOBI_HKBD_KEY_PRESSED_IND);
  EXPECT_EQ(g_ToEditor[0].v_KeyInfo, HKBD_EV_DIGIT);
  EXPECT_EQ(g_ToEditor[0].v_Second, 2);
  EXPECT_EQ(g_ToEditor[1].v_Op, MOBI_HKBD_KEY_INFO_IND);
  EXPECT_EQ(g_ToEditor[1].v_Second, HKBD_PRESS);
  EXPECT_EQ(g_ToEditor[2].v_Op, MOBI_HKBD_KEY_PRESSED_IND);
  EXPECT_EQ(g_ToEditor[2].v_KeyInfo, HKBD_EV_CLEAR);
  // Held past the long time: the long meaning of CLEAR.
  EXPECT_EQ(g_ToEditor[4].v_Op, MOBI_HKBD_KEY_INFO_IND);
  EXPECT_EQ(g_ToEditor[4].v_KeyInfo, HKBD_EV_CLEAR_LONG);
  EXPECT_EQ(g_ToEditor[4].v_Second, HKBD_LONG);
}

}  // namespace
