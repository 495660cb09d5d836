// The module in the booted handset with the default card: a digit on the
// idle screen opens the dial editor, SEND ends it and the module's key
// condition hands the number to the call module (its set-up request to the
// call supervisor), END leaves without a call; the contrast code's
// activation opens the contrast page, whose keys change and save the stored
// contrast; an engineering code's activation brings MAT's page.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acc.h"
#include "din0state.h"
#include "dirint.h"
#include "ed0int.h"
#include "harness.h"
#include "hfda.h"
#include "hostsim.h"
#include "lint.h"
#include "net.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "lk5popup.h"
#include "lk8report.h"
#include "look.h"
#include "rapi.h"
#include "rtke.h"
#include "sec.h"
#include "settings.h"
#include "sms.h"
#include "spc.h"
#include "upvi.h"

namespace {

using harness::Key;
constexpr u64 kSecond = 1'000'000'000ull;
enum : u16 { APPI_EDP_ACTIVATION_INT_IND = 0x378B, APPI_EDP_ACTIVATION_DBG_STR_IND = 0x3773 };
constexpr size_t kCalledNumber = offsetof(t_spc_AppiMoSetupReq, s_CalledNumber.a_PhoneNumber);

std::vector<std::string> g_Dialled;
std::vector<u16> g_ToMat;
u32 g_FromMat;  // refreshed pages MAT sent the MMI

void Watch(t_MsgHeader* pp_Msg) {
  const u8 vl_To = rtk_IdentityProcess(pp_Msg->s_Receiver);
  if (pp_Msg->v_OperationType == APPI_CALL_MO_SETUP_REQ && vl_To == PROCESS_SPC &&
      pp_Msg->v_Length > kCalledNumber) {
    const char* s = reinterpret_cast<const char*>(pp_Msg) + kCalledNumber;
    g_Dialled.emplace_back(s, strnlen(s, pp_Msg->v_Length - kCalledNumber));
  }
  if (vl_To == PROCESS_MAT) g_ToMat.push_back(pp_Msg->v_OperationType);
  if (vl_To == PROCESS_MMI && pp_Msg->v_OperationType == 0x3D01) ++g_FromMat;
}

class EdHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::SimProfile p;
    hostsim::ProfileError err;
    ASSERT_TRUE(hostsim::DefaultProfileWith({}, p, err)) << err.line << ": " << err.text;
    card = std::make_unique<hostsim::SimCard>(p);
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_DISABLED; }, 60 * kSecond));
    handset->Inject([] {
      GreetingStartId = 1;
      lk2_12start_menu_edit_fsm(mcc_acc_pin_status_check, nullptr);
    });
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 30 * kSecond));
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.p_mcc == nullptr || gs_look.s_me.v_State == 0; },
                                  10 * kSecond));
    g_Dialled.clear();
    g_ToMat.clear();
    handset->Inject([] { p_RtkProcessTracePoint2 = Watch; });
  }
  void TearDown() override {
    p_RtkProcessTracePoint2 = nullptr;
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  bool AwaitWait(u8 vp_State, u64 vp_Max = 10 * kSecond) {
    return handset->RunUntil([vp_State] { return gs_look.s_me.v_State == vp_State; }, vp_Max);
  }
  void Type(const char* pp_Keys) {
    for (const char* p = pp_Keys; *p != 0; ++p) {
      Key k;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *p), &k));
      ASSERT_TRUE(handset->PressKey(k));
    }
  }
  // A message of the editor process to the MMI.
  void FromEditor(u16 vp_Op, std::vector<u8> vp_Body) {
    static u16 s_Op;
    static std::vector<u8> s_Body;
    s_Op = vp_Op, s_Body = std::move(vp_Body);
    handset->Inject([] {
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(12 + s_Body.size())));
      std::memset(m, 0, 12);
      m->v_Length = static_cast<u16>(12 + s_Body.size());
      std::memcpy(reinterpret_cast<u8*>(m) + 12, s_Body.data(), s_Body.size());
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_EDP), rtk_MakeIdentity(0, PROCESS_MMI), s_Op, m);
    });
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(EdHandset, ADigitOnTheIdleScreenOpensTheDialEditorAndSendDials) {
  Type("5");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_EQ(gs_look.s_me.p_mcc, mcc_ed_dial_prep);
  Type("55");
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([] { return !g_Dialled.empty(); }, 10 * kSecond));
  EXPECT_EQ(g_Dialled, std::vector<std::string>{"555"});
  EXPECT_STREQ(ga_EditedString, "555");
}

TEST_F(EdHandset, EndLeavesTheDialEditorWithoutACall) {
  Type("7");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  ASSERT_TRUE(handset->PressKey(Key::kEnd));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State != MCC_EDIT_S; }, 5 * kSecond));
  handset->RunFor(kSecond);
  EXPECT_TRUE(g_Dialled.empty());
  EXPECT_NE(gs_look.s_me.v_State, MCC_EDIT_S);
}

TEST_F(EdHandset, TheContrastCodeOpensItsPageWhoseKeysSaveTheContrast) {
  handset->Inject([] { hfd2_30ReadBlockNameInRamImage(ED_BLOCK_LCD)[ED_LCD_CONTRAST] = 2; });
  FromEditor(APPI_EDP_ACTIVATION_INT_IND, {ED_ACT_LCD_CONTRAST, 0, 0, 0});
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  EXPECT_EQ(gv_Action, ED_ACT_LCD_CONTRAST);
  ASSERT_TRUE(handset->PressKey(Key::kUp));
  ASSERT_TRUE(handset->RunUntil([] { return hfd2_30ReadBlockNameInRamImage(ED_BLOCK_LCD)[ED_LCD_CONTRAST] == 3; },
                                5 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  ASSERT_TRUE(handset->PressKey(Key::kEnd));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State != MCC_GETKEY_S; }, 5 * kSecond));
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(ED_BLOCK_LCD)[ED_LCD_CONTRAST], 3);
}

TEST_F(EdHandset, AnEngineeringCodeBringsMatsPageAndEndStopsIt) {
  // Row 0 with its parameter "1": a page shown once.
  std::vector<u8> b(34, 0);
  b[2] = '1';
  FromEditor(APPI_EDP_ACTIVATION_DBG_STR_IND, b);
  ASSERT_TRUE(handset->RunUntil([] { return ga_DispParam[0] != 0; }, 5 * kSecond)) << "MAT's page";
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_EQ(g_ToMat.front(), 0x3D02);
  ASSERT_TRUE(handset->PressKey(Key::kEnd));
  ASSERT_TRUE(handset->RunUntil([] { return g_ToMat.back() == 0x3D05; }, 5 * kSecond));
}

// A refreshing row (25, every second): its pages keep coming into the page
// while it is shown; END stops the refresh.
TEST_F(EdHandset, ARefreshedEngineeringPageIsRedrawnUntilEnd) {
  std::vector<u8> b(34, 0);
  b[0] = 25;
  handset->Inject([] { g_FromMat = 0; });
  FromEditor(APPI_EDP_ACTIVATION_DBG_STR_IND, b);
  ASSERT_TRUE(handset->RunUntil([] { return g_FromMat >= 3; }, 10 * kSecond));
  EXPECT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S);
  EXPECT_NE(ga_DispParam[0], 0);
  ASSERT_TRUE(handset->PressKey(Key::kEnd));
  ASSERT_TRUE(handset->RunUntil([] { return g_ToMat.back() == 0x3D05; }, 5 * kSecond));
  const u32 vl_Pages = g_FromMat;
  handset->RunFor(3 * kSecond);
  EXPECT_EQ(g_FromMat, vl_Pages) << "no refresh after END";
}

TEST_F(EdHandset, TheInternalMenuLeadsToTheVersionPagesAndBack) {
  FromEditor(APPI_EDP_ACTIVATION_INT_IND, {ED_ACT_INTERNAL_MENU, 0, 0, 0});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(MaxItemMenu, 5);
  EXPECT_STREQ(lk_MenuItemText(0), "Version");
  EXPECT_STREQ(lk_MenuItemText(4), "Production");
  EXPECT_NE(GetLookFlag() & 0x4000u, 0u);
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 3; }, 5 * kSecond));
  EXPECT_STREQ(lk_MenuItemText(0), "H/W version");
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ASSERT_NE(ReportStr, nullptr);
  EXPECT_EQ(std::string(ReportStr).substr(0, 11), "H/W Version");
  // The report times out into the version menu again.
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 3; }, 10 * kSecond));
}

TEST_F(EdHandset, TheGprsToolSetsTheMultislotClass) {
  FromEditor(APPI_EDP_ACTIVATION_INT_IND, {ED_ACT_GPRS_TOOL, 0, 0, 0});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(MaxItemMenu, 7);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(ReportStr, "MultiSClass 8");
  EXPECT_EQ(lint02_01GetMultislotClass(), 8);
}

// GPRS tool > GPRS Setting ("Manual attach", "Auto attach"): the list
// opens with the cursor on the marked (stored) attach mode, so soft key 1
// at once reports and keeps it; one step down takes the other mode, which
// the list then marks and opens on.
TEST_F(EdHandset, TheGprsSettingOpensOnTheStoredAttachMode) {
  const char* const k_Modes[] = {"Manual attach", "Auto attach"};
  const auto open = [this] {
    FromEditor(APPI_EDP_ACTIVATION_INT_IND, {ED_ACT_GPRS_TOOL, 0, 0, 0});
    if (!AwaitWait(MCC_NAVIG_S)) return false;
    for (int i = 0; i < 6; ++i) handset->PressKey(Key::kDown);
    handset->PressKey(Key::kSend);
    return handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 2; }, 5 * kSecond);
  };
  // The line marked with the star, -1 unless exactly one.
  const auto marked = [] {
    int m = -1, n = 0;
    for (int i = 0; i < 2; ++i)
      if (MenuString[i][0] == '*') m = i, ++n;
    return n == 1 ? m : -1;
  };
  const auto choose = [this](int vp_Downs) {
    for (int i = 0; i < vp_Downs; ++i) handset->PressKey(Key::kDown);
    handset->PressKey(Key::kLsk);
    if (!AwaitWait(MCC_REPORT_S)) return std::string();
    const std::string r = ReportStr != nullptr ? ReportStr : "";
    handset->PressKey(Key::kEnd);
    handset->RunFor(2 * kSecond);
    return r;
  };
  ASSERT_TRUE(open());
  const int vl_Stored = marked();
  ASSERT_GE(vl_Stored, 0) << "[" << MenuString[0] << "] [" << MenuString[1] << "]";
  EXPECT_EQ(choose(0), k_Modes[vl_Stored]) << "soft key 1 without a move";
  ASSERT_TRUE(open());
  EXPECT_EQ(marked(), vl_Stored);
  EXPECT_EQ(choose(1), k_Modes[1 - vl_Stored]);
  ASSERT_TRUE(open());
  EXPECT_EQ(marked(), 1 - vl_Stored) << "the new mode marked";
  EXPECT_EQ(choose(0), k_Modes[1 - vl_Stored]) << "and highlighted";
}

// Test menu > H/W test > Audio Settings > Tx path > Mic gain: the normal
// path's value typed and stored, END on the headset's leaves it unchanged.
TEST_F(EdHandset, ATuningPageStoresEachPathUntilEnd) {
  FromEditor(APPI_EDP_ACTIVATION_INT_IND, {ED_ACT_INTERNAL_MENU, 0, 0, 0});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  const auto open = [this](int vp_Down, u8 vp_Items) {
    for (int i = 0; i < vp_Down; ++i) ASSERT_TRUE(handset->PressKey(Key::kDown));
    ASSERT_TRUE(handset->PressKey(Key::kSend));
    if (vp_Items != 0) {
      ASSERT_TRUE(handset->RunUntil(
          [vp_Items] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == vp_Items; }, 5 * kSecond));
    }
  };
  open(1, 4);  // H/W test
  open(1, 3);  // Audio Settings
  open(1, 3);  // Tx path
  open(1, 0);  // Mic gain
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("7");
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  const auto txpga = [](int p) {
    t_hee_Audio a;
    std::memcpy(&a, hfd2_30ReadBlockNameInRamImage(ED_BLOCK_AUDIO) + ED_AUDIO_HEADER, sizeof a);
    return a.v_bai_TXPGA[p];
  };
  ASSERT_TRUE(handset->RunUntil([&] { return txpga(0) == 7; }, 5 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));  // the headset's value
  Type("9");
  ASSERT_TRUE(handset->PressKey(Key::kEnd));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State != MCC_EDIT_S; }, 5 * kSecond));
  handset->RunFor(kSecond);
  EXPECT_EQ(txpga(0), 7);
  EXPECT_NE(txpga(1), 9) << "END stores nothing";
}

// Test menu > H/W test > Audio Settings > Aurisel > Voiceclarity >
// clipping: one value for the normal and one for the headset set, then
// the menu again; the loudspeaker's set is not stepped.
TEST_F(EdHandset, TheClippingPageStoresTheNormalAndHeadsetSetsOnly) {
  const auto word = [](int p) -> u16& {
    return reinterpret_cast<t_hee_Audio*>(hfd2_30ReadBlockNameInRamImage(ED_BLOCK_AUDIO) + ED_AUDIO_HEADER)
        ->a_bai_AuriSel[p][(108 - 58) / 2];
  };
  for (int p = 0; p < 3; ++p) word(p) = 0;
  FromEditor(APPI_EDP_ACTIVATION_INT_IND, {ED_ACT_INTERNAL_MENU, 0, 0, 0});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  const auto open = [this](int vp_Down, u8 vp_Items) {
    for (int i = 0; i < vp_Down; ++i) ASSERT_TRUE(handset->PressKey(Key::kDown));
    ASSERT_TRUE(handset->PressKey(Key::kSend));
    if (vp_Items != 0) {
      ASSERT_TRUE(handset->RunUntil(
          [vp_Items] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == vp_Items; }, 5 * kSecond));
    }
  };
  open(1, 4);  // H/W test
  open(1, 3);  // Audio Settings
  open(2, 7);  // Aurisel
  EXPECT_STREQ(lk_MenuItemText(6), "Voiceclarity");
  open(6, 5);  // Voiceclarity
  EXPECT_STREQ(lk_MenuItemText(2), "clipping");
  open(2, 0);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("7");
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([&] { return word(0) == 7; }, 5 * kSecond));
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("9");
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([&] { return word(1) == 9; }, 5 * kSecond));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 5; }, 5 * kSecond));
  EXPECT_EQ(word(2), 0);
}

// Test menu > SIM Info. > Phonebook: the phonebook's list sizes of the
// default card, ADN first; a key goes back to the SIM menu, not further.
TEST_F(EdHandset, TheSimPhonebookPageShowsTheListSizes) {
  FromEditor(APPI_EDP_ACTIVATION_INT_IND, {ED_ACT_INTERNAL_MENU, 0, 0, 0});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 7; }, 5 * kSecond));
  EXPECT_STREQ(lk_MenuItemText(2), "Phonebook");
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  lk3_1SetEditBufferPosition(1);
  const char* l = lk3_3ReadEditBuffer();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(std::string(l).rfind(" ADN:", 0), 0u) << l;
  ASSERT_TRUE(handset->PressKey(Key::kRsk));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 7; }, 5 * kSecond));
}

// In the failure state a digit opens the emergency dial editor: another
// number than an emergency number is refused, 112 goes to the emergency
// confirmation.
TEST_F(EdHandset, TheEmergencyDialEditorRefusesOtherNumbers) {
  handset->Inject([] { gs_look.v_State = MMI_STATE_FAILURE; });
  handset->RunFor(kSecond / 10);
  Type("123");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_EQ(gs_look.s_me.p_mcc, mcc_ed_sos_dial_prep);
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(ReportStr, "Emergency calls only");
  EXPECT_TRUE(g_Dialled.empty());
}

TEST_F(EdHandset, TheEmergencyDialEditorOffersAnEmergencyNumber) {
  handset->Inject([] { gs_look.v_State = MMI_STATE_FAILURE; });
  handset->RunFor(kSecond / 10);
  Type("112");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  EXPECT_STREQ(ga_EmergencyNumber, "112");
}

// "*#06#" typed on the idle screen: the editor process's service code and
// the IMEI page as the settings module writes it, until a key.
TEST_F(EdHandset, StarHashZeroSixHashShowsTheImeiUntilAKey) {
  handset->Inject([] {
    static const u8 k_Imei[8] = {0x35, 0x20, 0x93, 0x10, 0x12, 0x34, 0x56, 0x07};
    std::memcpy(hfd2_30ReadBlockNameInRamImage(0x0100) + 8, k_Imei, 8);
  });
  Type("*#06#");
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  EXPECT_EQ(gv_Action, ED_ACT_DISPLAY_IMEI);
  const std::string vl_Page = DspReportStr;
  EXPECT_EQ(vl_Page.substr(0, 26), "IMEI:\n352093 10 123456 /7\n") << vl_Page;
  EXPECT_EQ(handset->ExpectScreen(std::string(ED_GOLDEN_DIR) + "/imei.png"), "");
  ASSERT_TRUE(handset->PressKey(Key::kEnd));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State != MCC_GETKEY_S; }, 5 * kSecond));
  EXPECT_TRUE(g_Dialled.empty()) << "a code, not a number";
}

// "2#" typed on the idle screen: the default card's second entry, then
// its neighbour by the down key; SEND calls the entry shown.
TEST_F(EdHandset, ATypedLocationShowsThatEntryAndItsNeighbours) {
  Type("2");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("#");
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_GETKEY_S && std::strcmp(ga_DirName, "Bob") == 0; },
                                10 * kSecond));
  EXPECT_EQ(gv_Action, ED_ACT_DIRECT_PHONEBOOK);
  EXPECT_STREQ(ga_DirPhoneNb, "+447900112233");
  ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->RunUntil(
      [] { return gs_look.s_me.v_State == MCC_GETKEY_S && std::strcmp(ga_DirName, "Voicemail") == 0; }, 10 * kSecond));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([] { return !g_Dialled.empty(); }, 10 * kSecond));
  EXPECT_EQ(g_Dialled, std::vector<std::string>{"123"});
}

// With the phonebook private the password comes first; the typed location
// survives the prompt and its entry is shown after it.
TEST_F(EdHandset, APrivatePhonebookAsksThePasswordBeforeTheLocation) {
  handset->Inject([] {
    sec1_4SavePassword("1234");
    const u8 vl_Mask = 32;
    set1_1write_eeprom(SET_ITEM_PRIVACY, &vl_Mask);
  });
  Type("3");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("#");
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_EDIT_S && gv_Action == ED_ACT_DIRECT_PHONEBOOK; },
                                10 * kSecond));
  handset->RunFor(kSecond / 2);
  EXPECT_STRNE(ga_DirName, "Voicemail") << "nothing shown before the password";
  Type("1234");
  ASSERT_TRUE(handset->PressKey(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil(
      [] { return gs_look.s_me.v_State == MCC_GETKEY_S && std::strcmp(ga_DirName, "Voicemail") == 0; }, 10 * kSecond));
}

// An empty location of the card reports so and leaves.
TEST_F(EdHandset, AnEmptyLocationReportsNoEntry) {
  Type("7");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("#");
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_EQ(gv_Action, ED_ACT_DIRECT_PHONEBOOK);
  EXPECT_STREQ(ReportStr, "Empty entry");
  EXPECT_TRUE(g_Dialled.empty());
}

// A location past the card's ten is no code: SEND dials it as a number.
TEST_F(EdHandset, ALocationPastTheCardIsDialledAsANumber) {
  Type("1");
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  Type("1#");
  handset->RunFor(kSecond);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_S);
  EXPECT_NE(gv_Action, ED_ACT_DIRECT_PHONEBOOK);
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([] { return !g_Dialled.empty(); }, 10 * kSecond));
  EXPECT_EQ(g_Dialled, std::vector<std::string>{"11#"});
}

// Test menu > SIM Info.: the service table of the default card as a marked
// list, back to the SIM menu; the profile's list under the CPHS entry; the
// messages page.
TEST_F(EdHandset, TheSimMenuListsServicesAndTheMessageRecords) {
  ASSERT_TRUE(handset->RunUntil([] { return gv_SmsServiceReadInitEnd; }, 30 * kSecond));
  FromEditor(APPI_EDP_ACTIVATION_INT_IND, {ED_ACT_INTERNAL_MENU, 0, 0, 0});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  const auto sim_menu = [] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 7; };
  ASSERT_TRUE(handset->RunUntil(sim_menu, 5 * kSecond));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIGSD_S && MaxItemMenu == 50; }, 5 * kSecond));
  EXPECT_STREQ(lk_MenuItemText(0), "  [*] CHV1 disable");
  EXPECT_STREQ(lk_MenuItemText(1), "  [*] ADN");
  EXPECT_STREQ(lk_MenuItemText(2), "  [_] FDN");
  ASSERT_TRUE(handset->PressKey(Key::kRsk));
  ASSERT_TRUE(handset->RunUntil(sim_menu, 5 * kSecond));
  ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIGSD_S && MaxItemMenu == 40; }, 5 * kSecond));
  EXPECT_STREQ(lk_MenuItemText(0), "  [*] CFU");
  // Choosing a line leaves the list as the back key does.
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil(sim_menu, 5 * kSecond));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ASSERT_NE(ReportStr, nullptr);
  EXPECT_EQ(std::string(ReportStr).rfind("SMS : 1/10\nSCA : ", 0), 0u) << ReportStr;
}

// Test menu > Band Selection: the network module's five bands.
TEST_F(EdHandset, TheBandEntryOpensTheNetworkModulesBands) {
  FromEditor(APPI_EDP_ACTIVATION_INT_IND, {ED_ACT_INTERNAL_MENU, 0, 0, 0});
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(handset->PressKey(Key::kDown));
  ASSERT_TRUE(handset->PressKey(Key::kSend));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S && MaxItemMenu == 5; }, 5 * kSecond));
  EXPECT_GE(gs_look.s_me.p_mcc, mcc_net_band_selection_test);
  EXPECT_LT(gs_look.s_me.p_mcc, mcc_net_band_selection_test + 7);
}

}  // namespace
