// The whole handset: keys pressed on the keypad go through the keyboard
// driver to the editor process, whose echoes to the MMI are read here; the
// editor is opened as the MMI opens it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edp.h"
#include "harness.h"
#include "heci.h"
#include "hostcpu.h"
#include "hostkeypad.h"
#include "rtke.h"
#include "rtkpool.h"

namespace {

struct Echo {
  std::string text;
  u16 cursor;
  u32 tick;
};
std::vector<Echo> g_Echoes;
u32 g_InitCnf;

void Watch(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Receiver) != PROCESS_MMI) return;
  const auto* b = reinterpret_cast<const u8*>(pp_Msg);
  if (pp_Msg->v_OperationType == APPI_EDP_INIT_EDITOR_CNF) ++g_InitCnf;
  if (pp_Msg->v_OperationType != APPI_EDP_EDITOR_ECHO_IND) return;
  g_Echoes.push_back({std::string(reinterpret_cast<const char*>(b + 32)), static_cast<u16>(b[12] | b[13] << 8),
                      v_Rtk_TickCounter});
}

// The MMI's INIT of a sentence-mode text editor.
void OpenTextEditor() {
  auto* m = static_cast<t_edp_AppiInitEditorReq*>(RtkGetMemory(sizeof(t_edp_AppiInitEditorReq)));
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->s_Header.s_FsmHeader.v_Length = sizeof *m;
  m->v_EditorType = EDP_ALPHANUMERIC_EDIT;
  m->v_MaskType = 1;
  m->v_MaxLength = 160;
  m->v_MinLength = 0xFFFF;
  m->v_LeftEvt = 6;
  m->v_RightEvt = 7;
  m->v_ConvType = EDP_CONV_UTF8;
  m->v_EditorCtx = 1;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP),
                          APPI_EDP_INIT_EDITOR_REQ, &m->s_Header.s_FsmHeader);
}

TEST(EditorOnHandset, MultiTapKeysFromTheKeypad) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(100'000'000);
  h.Inject([] {
    p_RtkProcessTracePoint2 = Watch;
    v_din_LcdState = 1;  // main light on: every key is delivered
    OpenTextEditor();
    // Key 2 three times within a second (physical code 11).
    for (u64 at : {10'000'000ull, 300'000'000ull, 600'000'000ull})
      hostkeypad_KeyAt(hostcpu_Now() + at, 11, 100'000'000);
  });
  h.RunFor(3'000'000'000ull);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(10'000'000);
  EXPECT_EQ(g_InitCnf, 1u);
  ASSERT_EQ(g_Echoes.size(), 4u);
  const char* k_Want[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_Echoes[i].text, k_Want[i]);
    EXPECT_EQ(g_Echoes[i].cursor, 0xFFFF);
  }
  EXPECT_EQ(g_Echoes[3].text, "C");
  EXPECT_EQ(g_Echoes[3].cursor, 1);
  // The one-shot timer of 109 ticks expires in the tick after the 109th.
  const u32 vl_Ticks = g_Echoes[3].tick - g_Echoes[2].tick;
  EXPECT_GE(vl_Ticks, 109u);
  EXPECT_LE(vl_Ticks, 110u);
}

}  // namespace
