// The keypad test console on the booted handset: a card whose EF AD
// matches a test-SIM pattern of the parameter store starts the test pages
// instead of the MMI's use of the keys; keys from the keypad run the tests
// of page 0 and the screen shows their pages (golden pictures).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "din0state.h"
#include "hkbd.h"
#include "hostdsp.h"
#include "hostdspair.h"
#include "harness.h"
#include "hfda.h"
#include "hostsim.h"
#include "rtke.h"
#include "look.h"
#include "matkdt.h"
#include "tatlcd.h"

namespace {

constexpr u64 kSecond = 1'000'000'000ull;

std::string Golden(const char* name) { return std::string(KDT_GOLDEN_DIR) + "/" + name + ".png"; }

std::string Output(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 256> b;
  while (fgets(b.data(), b.size(), p)) out += b.data();
  pclose(p);
  return out;
}

// A value of sox's "stat" report, NaN when it is missing.
double Stat(const std::string& report, const std::string& name) {
  const size_t at = report.find(name + ":");
  return at == std::string::npos ? std::nan("") : std::stod(report.substr(at + name.size() + 1));
}

class KdtHandset : public ::testing::Test {
 protected:
  // The card's EF AD starts with 0x82, pattern 2 of the parameter store.
  void Boot(u32 vp_LowVersion = 0x120107A1) {
    hostsim::ProfileError err;
    hostsim::SimProfile profile;
    ASSERT_TRUE(hostsim::DefaultProfileWith({{"data 00 00 00 02", "data 82 00 00 02"}}, profile, err)) << err.text;
    card = std::make_unique<hostsim::SimCard>(profile);
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    // First start: the patterns into the parameter store, which writes
    // them to the flash; the second start reads the card against them.
    ASSERT_TRUE(handset->PowerOn());
    handset->RunFor(5 * kSecond);
    handset->Inject([] {
      u8* pl_Patterns = hfd2_30ReadBlockNameInRamImage(0x0702);
      if (pl_Patterns == nullptr) return;
      const u8 k_Patterns[12] = {0x81, 0, 0, 0x82, 0, 0, 0x83, 0, 0, 0x84, 0, 0};
      std::memcpy(pl_Patterns, k_Patterns, sizeof k_Patterns);
      hfd2_31SaveBlockNameInRamImage(0x0702, pl_Patterns);
    });
    handset->RunFor(3 * kSecond);
    static u32 s_Low;
    s_Low = vp_LowVersion;
    ASSERT_TRUE(handset->PowerOn());
    handset->Inject([] {
      v_din_LcdState = 1;
      v_tatman_LowProductSoftwareVersionId = s_Low;
    });
    ASSERT_TRUE(handset->RunUntil([] { return v_mateng_mode == MATENG_MODE_AUTOTEST; }, 60 * kSecond));
    // The MMI keeps its idle screen and its timers; the console's screen
    // initialisation took the panel, so the pictures show its pages alone.
    handset->RunFor(2 * kSecond);
  }
  void TearDown() override {
    if (HasFailure() && handset)
      for (u32 i = 0; i < handset->GdCount(); ++i)
        std::printf("report %08x level %u\n", static_cast<unsigned>(handset->Gd(i).v_Code), handset->Gd(i).v_Level);
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  // The panel's light goes off on the MMI's timers; the keypad driver gives
  // a dark panel no arrow keys, so the light is kept on.
  void Press(harness::Key k) {
    handset->Inject([] { v_din_LcdState = 1; });
    ASSERT_TRUE(handset->PressKey(k));
    handset->RunFor(kSecond / 2);
  }
  // The keypad has no OK key (its soft keys serve): the harness hands the
  // driver's indications of OK to the editor identity.
  void PressOk() { Press(harness::Key::kOk); }
  void ExpectScreen(const char* name) { EXPECT_EQ(handset->ExpectScreen(Golden(name)), "") << name; }

  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(KdtHandset, KeysRunThePageZeroTests) {
  Boot();
  Press(harness::Key::k8);  // the EEPROM status, then the first test again
  Press(harness::Key::kHash);
  handset->RunFor(2 * kSecond);
  ExpectScreen("kdt_memory");
  Press(harness::Key::kHash);  // the same key again: the idle page
  EXPECT_EQ(v_mateng_ActifTestNumber, MATENG_IDLE_TEST);
  ExpectScreen("kdt_idle");
  Press(harness::Key::kStar);
  ExpectScreen("kdt_imei");
  Press(harness::Key::kSend);
  ExpectScreen("kdt_good");
}

// Page 1 (chosen with OK, "1", OK): the TX burst with its channel and
// level keys puts a burst on the air every frame at the chosen channel
// until another key leaves it; then the power measurement and the General
// Defense list.
TEST_F(KdtHandset, PageOneTxBurstPowerAndDefences) {
  Boot();
  PressOk();  // the page selection
  Press(harness::Key::k1);  // page 1
  PressOk();  // installs it
  ASSERT_EQ(v_mateng_SelectedPage, 1);
  Press(harness::Key::k7);  // TX burst
  EXPECT_EQ(v_matman_TxInProgress, 1);
  const u8 b = v_matman_RadioBand;
  for (int i = 0; i < 10 && a_matman_Channel[b] != 62; ++i) Press(harness::Key::kEnd);  // channel up
  for (int i = 0; i < 10 && a_matman_TxLevel[b] > 5; ++i) Press(harness::Key::kDown);
  for (int i = 0; i < 10 && a_matman_TxLevel[b] < 5; ++i) Press(harness::Key::kUp);
  ASSERT_EQ(a_matman_Channel[b], 62);
  ASSERT_EQ(a_matman_TxLevel[b], 5);
  hostdsp_ClearRadioJobs();
  handset->RunFor(kSecond / 2);
  std::vector<u64> frames;
  for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs()) {
    EXPECT_FALSE(j.v_Tx && j.v_Carrier != 62) << j.v_Carrier;
    if (j.v_Tx && j.v_Carrier == 62) frames.push_back(j.v_Frame);
  }
  ASSERT_GE(frames.size(), 100u);  // 0.5 s of frames
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[i - 1] + 1);
  ExpectScreen("kdt_txburst");
  Press(harness::Key::k9);  // the power measurement leaves the TX burst first
  handset->RunFor(2 * kSecond);
  EXPECT_EQ(v_matman_TxInProgress, 0);
  hostdsp_ClearRadioJobs();
  handset->RunFor(kSecond / 2);
  size_t vl_Tx = 0;
  for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs()) vl_Tx += j.v_Tx ? 1 : 0;
  EXPECT_EQ(vl_Tx, 0u) << "no burst after the leave";
  EXPECT_LT(v_tatman_AverageRx, 0) << "a measured round";
  ExpectScreen("kdt_rxpower");
  Press(harness::Key::k1);  // a key without a test leaves the measurement ("#" steps its channel)
  handset->RunFor(kSecond);
  Press(harness::Key::kHash);  // the General Defense list
  handset->RunFor(2 * kSecond);
  ExpectScreen("kdt_defenses");
}

// Page 0's "3" closes the audio loop: a 440 Hz microphone input made by
// sox comes out at the page's receive volume 0x20 (unity), measured by
// sox; the same key again opens the loop for good and the output is silent.
TEST_F(KdtHandset, AudioLoopKeyRendersTheMicrophoneMeasuredBySox) {
  if (Output("command -v sox").find("sox") == std::string::npos) GTEST_SKIP() << "sox is not installed";
  Boot();
  const std::string base = "/tmp/matkdt_loop_" + std::to_string(getpid());
  Output("sox -n -r 8000 -c 1 -b 16 " + base + "-in.wav synth 4 sine 440 vol 0.5");
  ASSERT_TRUE(hostdsp_LoadMicWav(base + "-in.wav"));
  const u64 starts = hostdsp_LoopStarts();
  Press(harness::Key::k3);
  EXPECT_TRUE(hostdsp_LoopOn());
  EXPECT_EQ(v_matman_AudioType, 1);
  const size_t on = hostdsp_LoopAudio().size();
  handset->RunFor(kSecond);
  const size_t off = hostdsp_LoopAudio().size();
  Press(harness::Key::k3);  // the stop lands within the press
  EXPECT_FALSE(hostdsp_LoopOn());
  EXPECT_EQ(hostdsp_LoopStarts(), starts + 1);
  EXPECT_EQ(v_mateng_ActifTestNumber, MATENG_IDLE_TEST);
  EXPECT_EQ(v_matman_AudioType, 0);
  const size_t stopped = hostdsp_LoopAudio().size();
  handset->RunFor(kSecond);
  ASSERT_GT(hostdsp_LoopAudio().size(), stopped + 7000);
  ASSERT_TRUE(hostdsp_WriteLoopWav(base + "-out.wav", on));
  const std::string loud =
      Output("sox " + base + "-out.wav -n trim 0 " + std::to_string(double(off - on) / 8000) + " rate 48k stat");
  const std::string after =
      Output("sox " + base + "-out.wav -n trim " + std::to_string(double(stopped - on) / 8000) + " stat");
  for (const char* f : {"-in.wav", "-out.wav"}) std::remove((base + f).c_str());
  EXPECT_NEAR(Stat(loud, "Rough   frequency"), 440, 440 * 0.02) << loud;
  EXPECT_NEAR(Stat(loud, "RMS     amplitude"), 0.5 / M_SQRT2, 0.01) << loud;
  EXPECT_EQ(Stat(after, "Maximum amplitude"), 0.0) << after;
}

TEST_F(KdtHandset, AnotherVersionPairLeavesEveryKeyUnavailable) {
  Boot(0x120107A2);
  Press(harness::Key::k5);
  ExpectScreen("kdt_unavailable");
}

}  // namespace
