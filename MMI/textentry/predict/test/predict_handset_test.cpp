// The whole handset: a predictive editor opened as the MMI opens it, keys
// from the keyboard driver's place; the Chinese candidate page and the echo
// of the picked character.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "edp.h"
#include "harness.h"
#include "hfda.h"
#include "din0state.h"
#include "hkbd.h"
#include "keys.h"
#include "rtke.h"
#include "rtkpool.h"
#include "predict.h"
#include "t9glue.h"

// The MMI's strip and panel (their headers clash with the editor process's).
void DrawChineseCharacterMap();
void lk4_9LcdInvalidate(s16 x_pos, s16 y_pos, s16 width, s16 height, u8 v_back, u8 mainsub);

namespace {

std::vector<std::string> g_Echoes;
std::vector<s16> g_Remain;

u32 g_Forwarded;  // digits the editor did not take

void Watch(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Receiver) != PROCESS_MMI) return;
  const auto* b = reinterpret_cast<const u8*>(pp_Msg);
  if (pp_Msg->v_OperationType == APPI_EDP_KEY_INFO_IND && b[12] == 3 && b[15] == EDP_NOT_EDITOR_KEY) ++g_Forwarded;
  if (pp_Msg->v_OperationType != APPI_EDP_EDITOR_ECHO_IND) return;
  g_Echoes.emplace_back(reinterpret_cast<const char*>(b + 32));
  g_Remain.push_back(static_cast<s16>(b[22] | b[23] << 8));
}

void OpenPredictiveEditor(u8 vp_Type = EDP_T9_MODE, u16 vp_Max = 20, u8 vp_Conv = EDP_CONV_UTF8) {
  auto* m = static_cast<t_edp_AppiInitEditorReq*>(RtkGetMemory(sizeof(t_edp_AppiInitEditorReq)));
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->s_Header.s_FsmHeader.v_Length = sizeof *m;
  m->v_EditorType = vp_Type;
  m->v_MaxLength = vp_Max;
  m->v_MinLength = 0xFFFF;
  m->v_LeftEvt = 6;
  m->v_RightEvt = 7;
  m->v_ConvType = vp_Conv;
  m->v_EditorCtx = 1;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP),
                          APPI_EDP_INIT_EDITOR_REQ, &m->s_Header.s_FsmHeader);
}

// Python's strict UTF-8 codec on the bytes: the code points, or "error".
std::string PythonDecodes(const std::string& vp_Bytes) {
  char al_Path[] = "/tmp/predict_echo_XXXXXX";
  const int fd = mkstemp(al_Path);
  if (fd < 0) return "no file";
  const bool ok = write(fd, vp_Bytes.data(), vp_Bytes.size()) == static_cast<ssize_t>(vp_Bytes.size());
  close(fd);
  std::string out = ok ? "" : "no file";
  const std::string cmd = std::string("/usr/bin/python3 -c \"import sys; t = open(sys.argv[1], 'rb').read()"
                                      ".decode('utf-8', 'strict'); print(' '.join('%04X' % ord(c) for c in t))\" ") +
                          al_Path + " 2>/dev/null || echo error";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char b[256];
    while (fgets(b, sizeof b, p) != nullptr) out += b;
    pclose(p);
  }
  unlink(al_Path);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void EndEditors() {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(16));
  std::memset(static_cast<void*>(m), 0, 16);
  m->v_Length = 13;
  reinterpret_cast<u8*>(m)[12] = EDP_END_ALL;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP), APPI_EDP_END_EDITOR_REQ, m);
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
    hfd2_30ReadBlockNameInRamImage(0x0F08)[68] = 0;  // the editor language: Pinyin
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

  h.Inject([] { Key(11, 0); });  // star: character selection
  h.RunFor(50'000'000);
  // The MMI's candidate strip drawn from the same state: the spelling, the
  // pick labels and the page.
  h.Inject([] {
    DrawChineseCharacterMap();
    lk4_9LcdInvalidate(0, 65, 128, 46, 0, 0);
  });
  h.RunFor(100'000'000);
  EXPECT_EQ(h.ExpectScreen(std::string(PREDICT_GOLDEN_DIR) + "/pinyin-strip.png"), "");
  h.Inject([] { Key(3, 1); });  // the first candidate
  h.RunFor(50'000'000);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(10'000'000);
  ASSERT_FALSE(g_Echoes.empty());
  EXPECT_EQ(g_Echoes.back(), "\xe6\x88\x91");
  EXPECT_EQ(PythonDecodes(g_Echoes.back()), "6211");
  EXPECT_EQ(PythonDecodes("\xe6\x88"), "error") << "the check itself refuses a cut character";
  EXPECT_EQ(g_Remain.back(), (20 - 3) / 3);
}

// ---------------------------------------------------------------- English words

std::vector<std::string> g_Words;  // echoed texts
std::vector<u8> g_Menus;           // input menus asked of the MMI

void WatchWords(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Receiver) != PROCESS_MMI) return;
  const auto* b = reinterpret_cast<const u8*>(pp_Msg);
  if (pp_Msg->v_OperationType == APPI_EDP_EDITOR_ECHO_IND) g_Words.emplace_back(reinterpret_cast<const char*>(b + 32));
  if (pp_Msg->v_OperationType == APPI_EDP_T9_ENTERMENU_IND) g_Menus.push_back(b[12]);
}

void MenuRsp(u8 vp_Type, u8 vp_Sel) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(16));
  std::memset(static_cast<void*>(m), 0, 16);
  m->v_Length = 14;
  reinterpret_cast<u8*>(m)[12] = vp_Type;
  reinterpret_cast<u8*>(m)[13] = vp_Sel;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP),
                          APPI_EDP_T9_ENTERMENU_RSP, m);
}

// A predictive editor switched to English words from the input menu.
void OpenEnglishEditor(harness::Handset& h) {
  h.Inject([] {
    p_RtkProcessTracePoint2 = WatchWords;
    v_din_LcdState = 1;  // main light on: every key is delivered
    OpenPredictiveEditor();
  });
  h.RunFor(50'000'000);
  h.Inject([] { MenuRsp(EDP_T9_MAINMENU_STATE, EDP_T9_MENU_QUICK_ENGLISH); });
  h.RunFor(50'000'000);
}

void Press(harness::Handset& h, std::initializer_list<harness::Key> vp_Keys) {
  for (harness::Key k : vp_Keys) h.PressKey(k);
  h.RunFor(10'000'000);
}

TEST(PredictiveEditorOnHandset, EnglishWordsAndAnAddedWordThatSurvivesAPowerCycle) {
  using harness::Key;
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(100'000'000);
  OpenEnglishEditor(h);
  Press(h, {Key::k4, Key::k6, Key::k6, Key::k3});
  ASSERT_FALSE(g_Words.empty());
  EXPECT_EQ(g_Words.back(), "good");
  Press(h, {Key::k0});  // next
  EXPECT_EQ(g_Words.back(), "home");
  // Next to the end of the list: status 7, then the soft key asks for add-word.
  int vl_Status = 0;
  for (int i = 0; i < 10 && vl_Status != 7; ++i) {
    Press(h, {Key::k0});
    h.Inject([&vl_Status] { vl_Status = GetT9InputState()->sLastT9Error; });
    h.RunFor(1'000'000);
  }
  ASSERT_EQ(vl_Status, 7);
  EXPECT_NE(g_Words.back(), "gond");
  Press(h, {Key::kSend});
  ASSERT_EQ(g_Menus, std::vector<u8>{EDP_T9_ADDWORD_STATE});
  // The MMI's add-word editor: star twice for lower case, then g-o-n-d by multi-tap.
  h.Inject([] { OpenPredictiveEditor(EDP_T9_ONLYABC_MODE, 50); });
  h.RunFor(100'000'000);
  Press(h, {Key::kStar, Key::kStar, Key::k4, Key::k6, Key::k6, Key::k6});
  h.RunFor(2'000'000'000);  // the letter's time-out
  Press(h, {Key::k6, Key::k6, Key::k3});
  h.RunFor(2'000'000'000);
  EXPECT_EQ(g_Words.back(), "gond");
  h.Inject([] { MenuRsp(EDP_T9_ADDWORD_STATE, 0); });
  h.RunFor(5'000'000'000ull);  // the parameter store writes behind
  EXPECT_EQ(g_Menus.size(), 1u) << "the word fits: no too-long menu";

  h.PowerOffKeepingClock();
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(100'000'000);
  g_Words.clear();
  OpenEnglishEditor(h);
  Press(h, {Key::k4, Key::k6, Key::k6, Key::k3});
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(1'000'000);
  ASSERT_FALSE(g_Words.empty());
  EXPECT_EQ(g_Words.back(), "gond") << "the user's word comes first";
}

// Number-module editors (one digit a key) in the three codings: the count
// of characters left reaches 0 exactly when the editor refuses a digit,
// which then goes on to the MMI as a key of its own.
TEST(PredictiveEditorOnHandset, RemainingCountReachesZeroWhenTheEditorRefuses) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(100'000'000);
  const struct {
    u8 conv;
    u16 max;
  } k_Cases[] = {{EDP_CONV_GSMCODE, 160}, {EDP_CONV_UNICODE, 70}, {EDP_CONV_UTF8, 20}};
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.max);
    static u8 s_Conv;
    static u16 s_Max;
    s_Conv = c.conv, s_Max = c.max;
    g_Echoes.clear(), g_Remain.clear(), g_Forwarded = 0;
    h.Inject([] {
      p_RtkProcessTracePoint2 = Watch;
      OpenPredictiveEditor(EDP_T9_MMS_NUM_MODE, s_Max, s_Conv);
    });
    h.RunFor(50'000'000);
    for (u16 i = 0; i <= c.max; i += 10) {
      static u16 s_From;
      s_From = i;
      h.Inject([] {
        for (u16 k = s_From; k < s_From + 10 && k <= s_Max; ++k) Key(3, static_cast<u8>(k % 9 + 1));
      });
      h.RunFor(50'000'000);
    }
    h.Inject([] {
      p_RtkProcessTracePoint2 = nullptr;
      EndEditors();
    });
    h.RunFor(50'000'000);
    ASSERT_EQ(g_Remain.size(), c.max) << "one echo a digit, none for the refused one";
    for (u16 i = 0; i < c.max; ++i) ASSERT_EQ(g_Remain[i], c.max - 1 - i) << i;
    EXPECT_EQ(g_Echoes.back().size(), c.max);
    EXPECT_EQ(g_Forwarded, 1u) << "the refused digit goes to the MMI";
  }
}

}  // namespace
