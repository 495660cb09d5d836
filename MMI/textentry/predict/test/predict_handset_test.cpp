// The whole handset: a predictive editor opened as the MMI opens it, keys
// from the keyboard driver's place; the Chinese candidate page and the echo
// of the picked character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edp.h"
#include "harness.h"
#include "hkbd.h"
#include "rtke.h"
#include "rtkpool.h"
#include "t9glue.h"

namespace {

std::vector<std::string> g_Echoes;
std::vector<s16> g_Remain;

void Watch(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Receiver) != PROCESS_MMI) return;
  const auto* b = reinterpret_cast<const u8*>(pp_Msg);
  if (pp_Msg->v_OperationType != APPI_EDP_EDITOR_ECHO_IND) return;
  g_Echoes.emplace_back(reinterpret_cast<const char*>(b + 32));
  g_Remain.push_back(static_cast<s16>(b[22] | b[23] << 8));
}

void OpenPredictiveEditor() {
  auto* m = static_cast<t_edp_AppiInitEditorReq*>(RtkGetMemory(sizeof(t_edp_AppiInitEditorReq)));
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->s_Header.s_FsmHeader.v_Length = sizeof *m;
  m->v_EditorType = EDP_T9_MODE;
  m->v_MaxLength = 20;
  m->v_MinLength = 0xFFFF;
  m->v_LeftEvt = 6;
  m->v_RightEvt = 7;
  m->v_ConvType = EDP_CONV_UTF8;
  m->v_EditorCtx = 1;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP),
                          APPI_EDP_INIT_EDITOR_REQ, &m->s_Header.s_FsmHeader);
}

void Key(u8 vp_Info, u8 vp_Digit) {
  t_hkbd_KeyInfoInd k{};
  k.v_KeyInfo = vp_Info;
  k.v_DigitValue = vp_Digit;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HKBD), rtk_MakeIdentity(0, PROCESS_EDP), MOBI_HKBD_KEY_INFO_IND, k);
}

std::vector<u16> g_Page;
u16 g_Module;

TEST(PredictiveEditorOnHandset, PinyinKeysPickAnAuthoredCharacter) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(100'000'000);
  h.Inject([] {
    p_RtkProcessTracePoint2 = Watch;
    OpenPredictiveEditor();
  });
  h.RunFor(50'000'000);
  h.Inject([] {
    Key(3, 9);
    Key(3, 6);
  });
  h.RunFor(50'000'000);
  h.Inject([] {
    g_Module = static_cast<u16>(GetCurModuleNumber());
    const u16* p = T9GetSelectionBuffer();
    if (p != nullptr) g_Page.assign(p, p + T9GetSelectPageLen());
  });
  h.RunFor(10'000'000);
  EXPECT_EQ(g_Module, PINYIN_T9_MODULE);
  EXPECT_EQ(g_Page, (std::vector<u16>{0x6211, 0x6C83}));
  h.Inject([] {
    Key(11, 0);  // star: character selection
    Key(3, 1);   // the first candidate
  });
  h.RunFor(50'000'000);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(10'000'000);
  ASSERT_FALSE(g_Echoes.empty());
  EXPECT_EQ(g_Echoes.back(), "\xe6\x88\x91");
  EXPECT_EQ(g_Remain.back(), (20 - 3) / 3);
}

}  // namespace
