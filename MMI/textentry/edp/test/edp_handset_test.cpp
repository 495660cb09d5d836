// The whole handset: keys pressed on the keypad go through the keyboard
// driver to the editor process, whose echoes to the MMI are read here; the
// editor is opened as the MMI opens it. A PIN change typed on a dial editor
// reaches the virtual card through the security supervisor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "accpin.h"
#include "edp.h"
#include "harness.h"
#include "heci.h"
#include "hostcpu.h"
#include "hostkeypad.h"
#include "hostsim.h"
#include "keys.h"
#include "l3dissect.h"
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

// ---------------------------------------------------------------- PIN change by keys

struct CardCommand {
  u8 ins, p2;
  u16 sw;
};
std::vector<CardCommand> g_Chv;  // CHV commands the card completed
std::vector<std::pair<u16, u8>> g_ToMmi;  // PIN answers and activations the MMI got

void WatchPin(t_MsgHeader* pp_Msg) {
  if (rtk_IdentityProcess(pp_Msg->s_Receiver) != PROCESS_MMI) return;
  const u16 op = pp_Msg->v_OperationType;
  if (op == APPI_EDP_ACTIVATION_INT_IND || (op >= 0x2610 && op <= 0x2632))
    g_ToMmi.push_back({op, reinterpret_cast<const u8*>(pp_Msg)[12]});
}

void OpenEditor(u8 vp_Type, const char* pp_Text) {
  auto* m = static_cast<t_edp_AppiInitEditorReq*>(RtkGetMemory(sizeof(t_edp_AppiInitEditorReq)));
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->s_Header.s_FsmHeader.v_Length = sizeof *m;
  m->v_EditorType = vp_Type;
  m->v_MaxLength = 40;
  m->v_MinLength = 0xFFFF;
  m->v_LeftEvt = 6;
  m->v_RightEvt = 7;
  m->v_ConvType = EDP_CONV_UTF8;
  m->v_EditorCtx = 1;
  std::strcpy(m->v_EditedString, pp_Text);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP),
                          APPI_EDP_INIT_EDITOR_REQ, &m->s_Header.s_FsmHeader);
}

void EndEditors() {
  auto* m = rtk_NewMsg<t_edp_AppiEditorIdReq>();
  m->v_EditorID = EDP_END_ALL;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP),
                          APPI_EDP_END_EDITOR_REQ, &m->s_Header.s_FsmHeader);
}

void TypeOnDialEditor(harness::Handset& h, const std::string& vp_Keys) {
  h.Inject([] { OpenEditor(EDP_DIAL_PREP_EDIT, ""); });
  h.RunFor(50'000'000);
  for (char c : vp_Keys) {
    harness::Key k{};
    ASSERT_TRUE(harness::KeyByName(std::string(1, c), &k)) << c;
    ASSERT_TRUE(h.PressKey(k));
  }
  h.RunFor(2'000'000'000ull);
  h.Inject(EndEditors);
  h.RunFor(50'000'000);
}

TEST(EditorOnHandset, PinChangeTypedOnTheDialScreenReachesTheCard) {
  hostsim::SimCard card(acctest_Chv1Profile());
  // The card's commands also go to a SIM capture read by tshark below; one
  // file per process, as ctest runs this binary under two entries at once.
  const std::string vl_Pcap = ::testing::TempDir() + "edp_pin_change." + std::to_string(::getpid()) + ".pcap";
  static hostsim::ApduPcap s_Pcap;
  std::string vl_Error;
  ASSERT_TRUE(s_Pcap.Open(vl_Pcap, vl_Error)) << vl_Error;
  static harness::Handset* s_Handset = nullptr;
  card.OnApdu([](const hostsim::SimCard::Apdu& a) {
    if (a.header[1] == 0x20 || a.header[1] == 0x24) g_Chv.push_back({a.header[1], a.header[3], a.sw});
    s_Pcap.Write(a, s_Handset != nullptr ? s_Handset->Now() : 0);
  });
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  s_Handset = &h;
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(acctest_EnterChv1(h));
  h.Inject([] {
    v_din_LcdState = 1;
    p_RtkProcessTracePoint2 = WatchPin;
  });
  g_Chv.clear();

  TypeOnDialEditor(h, "**04*1234*4321*4321#");
  ASSERT_EQ(g_Chv.size(), 1u);
  EXPECT_EQ(g_Chv[0].ins, 0x24);  // CHANGE CHV of CHV1
  EXPECT_EQ(g_Chv[0].p2, 1);
  EXPECT_EQ(g_Chv[0].sw, 0x9000);
  ASSERT_GE(g_ToMmi.size(), 2u);
  EXPECT_EQ(g_ToMmi[0], (std::pair<u16, u8>{APPI_EDP_ACTIVATION_INT_IND, EDP_CHANGE_PIN_1}));
  EXPECT_EQ(g_ToMmi.back().first, APPI_SEC_PIN_CHANGE_REQ + 1);

  // A wrong old code: the card refuses, the MMI gets the supervisor's error.
  g_Chv.clear();
  g_ToMmi.clear();
  TypeOnDialEditor(h, "**04*9999*1111*1111#");
  ASSERT_EQ(g_Chv.size(), 1u);
  EXPECT_EQ(g_Chv[0].sw, 0x9804);
  ASSERT_FALSE(g_ToMmi.empty());
  EXPECT_EQ(g_ToMmi.back().first, APPI_SEC_PIN_CHANGE_REQ + 2);

  // The new code verifies, asked for by the MMI with an editor's string.
  g_Chv.clear();
  h.Inject([] {
    OpenEditor(EDP_PASSWORD_EDIT, "4321");
    t_edp_AppiActivationInd a{};
    a.v_Action = EDP_VERIFY_PIN1;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP), APPI_EDP_ACTIVATION_EXT_IND, a);
  });
  h.RunFor(2'000'000'000ull);
  h.Inject([] {
    EndEditors();
    p_RtkProcessTracePoint2 = nullptr;
  });
  h.RunFor(50'000'000);
  ASSERT_EQ(g_Chv.size(), 1u);
  EXPECT_EQ(g_Chv[0].ins, 0x20);
  EXPECT_EQ(g_Chv[0].sw, 0x9000);
  s_Handset = nullptr;
  s_Pcap.Close();
  hostsim_InsertCard(nullptr);

  // tshark reads the two CHANGE CHV of CHV1 (P2 1, frame byte 61 after the
  // Ethernet, IP, UDP and GSMTAP headers; codes written as FF), the first
  // accepted, the second refused, and no malformed frame.
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  EXPECT_EQ(fixture_Tshark(vl_Pcap, "-Y 'gsm_sim.apdu.ins == 0x24' -T fields -e gsm_sim.apdu.sw"),
            (std::vector<std::string>{"0x9000", "0x9804"}));
  EXPECT_EQ(fixture_Tshark(vl_Pcap, "-Y 'gsm_sim.apdu.ins == 0x24 && frame[61:1] == 01' -T fields -e frame.number")
                .size(),
            2u);
  EXPECT_EQ(fixture_Tshark(vl_Pcap, "-Y _ws.malformed"), std::vector<std::string>{});
  std::remove(vl_Pcap.c_str());
}

}  // namespace
