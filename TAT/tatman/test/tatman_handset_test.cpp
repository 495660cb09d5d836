// Engineering codes typed on the idle screen of the booted handset (default
// card, default virtual cell): MAT's pages reach the page buffer of the
// MMI's engineering module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ed.h"
#include "ed2scr.h"
#include "handsetboot.h"
#include "hfda.h"
#include "rrm99.h"
#include "mateng.h"
#include "tatman.h"

namespace {

class EngineeringCodes : public handsetboot::Operational {
 protected:
  void SetUp() override {
    Operational::SetUp();
    // The engineering access level, as its code gives it (the page it shows
    // is left).
    handset->Inject([] { tat71_43EnterManualMode(); });
    handset->RunFor(handsetboot::kSecond);
    Leave();
  }
  void Code(const char* pp_Keys) {
    for (const char* p = pp_Keys; *p != 0; ++p) {
      harness::Key k;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *p), &k)) << *p;
      ASSERT_TRUE(handset->PressKey(k));
    }
  }
  void Leave() {
    Press(harness::Key::kEnd, 2);
    handset->RunFor(handsetboot::kSecond);
  }
};

// The lines of the page the MMI's engineering module took (its buffer).
std::vector<std::string> PageLines() {
  std::vector<std::string> v;
  size_t at = 0;
  for (int i = 0; i < MAT_PAGE_LINES && at < sizeof ga_DispParam; ++i) {
    const size_t n = strnlen(ga_DispParam + at, sizeof ga_DispParam - at);
    std::string l(ga_DispParam + at, n);
    v.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
    at += n + 1;
  }
  return v;
}

struct TypedCode {
  const char* keys;
  int line;
  const char* text;
};
class TypedCodes : public EngineeringCodes, public ::testing::WithParamInterface<TypedCode> {};

TEST_P(TypedCodes, BringTheirPage) {
  const TypedCode c = GetParam();
  handset->Inject([] { std::memset(ga_DispParam, 0, sizeof ga_DispParam); });
  Code(c.keys);
  ASSERT_TRUE(handset->RunUntil([] { return ga_DispParam[0] != 0; }, 5 * handsetboot::kSecond));
  const std::vector<std::string> l = PageLines();
  EXPECT_EQ(l[c.line].rfind(c.text, 0), 0u) << l[c.line];
}
INSTANTIATE_TEST_SUITE_P(EngineeringCodes, TypedCodes,
                         ::testing::Values(TypedCode{"#*1600#", 0, "IMEI:"}, TypedCode{"#*81097#", 1, "Calendar 0"},
                                           TypedCode{"#*04826#", 2, "Mbox 20: "}, TypedCode{"#*90512#", 0, "Sort DPWS(1)"},
                                           TypedCode{"#*85706#", 0, "Default Settin"},
                                           TypedCode{"#*81061#", 0, "Gen Defense"}));

// A typed code's page stays the running script's page: the dial editor's
// end confirmation, coming after the page, no longer leaves it.
TEST_F(EngineeringCodes, TypedCodeStaysOnItsPage) {
  handset->Inject([] { std::memset(ga_DispParam, 0, sizeof ga_DispParam); });
  Code("#*1600#");
  ASSERT_TRUE(handset->RunUntil([] { return ga_DispParam[0] != 0; }, 5 * handsetboot::kSecond));
  handset->RunFor(handsetboot::kSecond);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S);
  EXPECT_EQ(PageLines()[0], "IMEI:");
}

// The audio test mode without its DSP file: the page says on, then the
// flag goes back to clear and the data block keeps what it held.
TEST_F(EngineeringCodes, AudioTestModeWithoutItsFileClearsTheFlag) {
  handset->Inject([] {
    hfd2_30ReadBlockNameInRamImage(0x0F9B)[0] = 0;
    std::memset(hfd2_30ReadBlockNameInRamImage(0x0F9C), 0x5A, 16);
    std::memset(ga_DispParam, 0, sizeof ga_DispParam);
  });
  Code("*#6414*90571#");
  ASSERT_TRUE(handset->RunUntil([] { return ga_DispParam[0] != 0; }, 5 * handsetboot::kSecond));
  handset->RunFor(handsetboot::kSecond);
  EXPECT_EQ(PageLines()[0], "Audio TAT: On");
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F9B)[0], 0);
  EXPECT_EQ(v_din_TAT_AudioOn, 0);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F9C)[0], 0x5A);
}

// Band selection 7 sets the default bands and sends no page.
TEST_F(EngineeringCodes, DefaultBandsWithoutPage) {
  handset->Inject([] {
    u8* w = hfd2_30ReadBlockNameInRamImage(MATENG_BLOCK_BANDS);
    rtk_PutBe32(w, 1u << MATENG_BIT_GSM);
    std::memset(ga_DispParam, 0, sizeof ga_DispParam);
  });
  Code("#*85707#");
  handset->RunFor(2 * handsetboot::kSecond);
  EXPECT_EQ(ga_DispParam[0], 0);
  EXPECT_EQ(rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(MATENG_BLOCK_BANDS)),
            1u << MATENG_BIT_EGSM | 1u << MATENG_BIT_DCS);
}

// A section reset typed on the keypad (WAP settings): after the reboot
// the section's block holds its defaults again.
TEST_F(EngineeringCodes, SectionResetThenRebootGivesTheDefaults) {
  static std::vector<u8> s_Defaults;  // the fresh image's first bytes
  handset->Inject([] {
    u8* p = hfd2_30ReadBlockNameInRamImage(0x1401);
    s_Defaults.assign(p, p + 4);
    for (u8 i = 0; i < 4; ++i) p[i] = static_cast<u8>(p[i] ^ 0x5A);
    hfd2_31SaveBlockNameInRamImage(0x1401, p);
    std::memset(ga_DispParam, 0, sizeof ga_DispParam);
  });
  handset->RunFor(handsetboot::kSecond);
  Code("*5081*350#");
  ASSERT_TRUE(handset->RunUntil(
      [] { return std::any_of(std::begin(ga_DispParam), std::end(ga_DispParam), [](char c) { return c != 0; }); },
      5 * handsetboot::kSecond));
  EXPECT_EQ(PageLines()[3], "      Wap Reset");
  handset->RunFor(3 * handsetboot::kSecond);
  Boot();
  const u8* p = hfd2_30ReadBlockNameInRamImage(0x1401);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<u8>(p, p + 4), s_Defaults);
}

// The page MAT sends is drawn on the screen (golden pictures).
struct ShownCode {
  const char* keys;
  const char* name;
};
class ShownCodes : public EngineeringCodes, public ::testing::WithParamInterface<ShownCode> {};

TEST_P(ShownCodes, DrawTheirPage) {
  const ShownCode c = GetParam();
  handset->Inject([] { std::memset(ga_DispParam, 0, sizeof ga_DispParam); });
  Code(c.keys);
  ASSERT_TRUE(handset->RunUntil([] { return ga_DispParam[0] != 0; }, 5 * handsetboot::kSecond));
  ExpectScreen(std::string(TATMAN_GOLDEN_DIR) + "/" + c.name + ".png");
}
INSTANTIATE_TEST_SUITE_P(EngineeringCodes, ShownCodes,
                         ::testing::Values(ShownCode{"#*1600#", "imei"}, ShownCode{"#*2300#", "imsi"},
                                           ShownCode{"#*81061#", "defenses"}, ShownCode{"#*81097#", "sections"},
                                           ShownCode{"#*04826#", "pools"}, ShownCode{"#*90512#", "sleep"},
                                           ShownCode{"#*85706#", "bands"}, ShownCode{"#*81064#", "out-of-range"}));

// The manual factory-test codes on a normal card: each page comes with
// TAT's answer (golden pictures): the side-tone loop, its stop, a second
// stop refused (the error page), the main oscillator on channel 62 and TX
// level 5.
TEST_F(EngineeringCodes, FactoryTestCodesShowTatsAnswers) {
  const struct {
    const char* keys;
    const char* name;
  } k_Steps[] = {{"#*4100#", "fact-loop"},         {"#*7100#", "fact-stopped"}, {"#*7100#", "fact-stop-again"},
                 {"#*44000062#", "fact-channel"}, {"#*700005#", "fact-txlevel"}};
  // TAT takes commands once in factory-test mode: MAT's manual autotest.
  handset->Inject([] { tat70_22StartManuelAutotest(); });
  handset->RunFor(handsetboot::kSecond);
  for (const auto& c : k_Steps) {
    handset->Inject([] { std::memset(ga_DispParam, 0, sizeof ga_DispParam); });
    Code(c.keys);
    ASSERT_TRUE(handset->RunUntil([] { return ga_DispParam[0] != 0; }, 5 * handsetboot::kSecond)) << c.keys;
    ExpectScreen(std::string(TATMAN_GOLDEN_DIR) + "/" + c.name + ".png");
    Leave();
  }
}

// Camped on the default cell, row 25 shows the serving cell's channel
// first and is refreshed each second.
TEST_F(EngineeringCodes, RxLevelPageOfTheCampedCell) {
  ASSERT_TRUE(handset->RunUntil([] { return rrm99_00ReturnUnsignedValue(10, 0) != 0xFFFF; }, 30 * handsetboot::kSecond));
  Code("*#3517*4#");
  char want[8];
  std::snprintf(want, sizeof want, "%04u", static_cast<unsigned>(rrm99_00ReturnUnsignedValue(10, 0) & 0x7FFF));
  EXPECT_EQ(std::string(tat71_71DisplayRxLev1()).substr(0, 4), want);
  ASSERT_TRUE(handset->RunUntil([] { return ga_DispParam[0] != 0; }, 5 * handsetboot::kSecond));
  ExpectScreen(std::string(TATMAN_GOLDEN_DIR) + "/rxlev.png");
  // Refreshed: the page comes again a second later, and again.
  for (int i = 0; i < 2; ++i) {
    handset->Inject([] { std::memset(ga_DispParam, 0, sizeof ga_DispParam); });
    EXPECT_TRUE(handset->RunUntil([] { return ga_DispParam[0] != 0; }, 2 * handsetboot::kSecond)) << i;
  }
  Leave();
}

}  // namespace
