// Keys, folder and panel of harness::Handset on the booted handset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "din0state.h"
#include "harness.h"
#include "hkbd.h"
#include "hostkeypad.h"
#include "hostlcd.h"
#include "hostsim.h"
#include "rtke.h"

namespace {

using harness::Key;

TEST(Keys, EveryNameHasItsOwnCode) {
  std::set<u8> codes;
  for (u8 i = 0; i <= static_cast<u8>(Key::kOn); ++i) {
    const Key k = static_cast<Key>(i);
    Key back;
    ASSERT_TRUE(harness::KeyByName(harness::KeyName(k), &back));
    EXPECT_EQ(back, k);
    u8 code;
    if (harness::KeyCode(k, &code)) {
      EXPECT_TRUE(codes.insert(code).second) << harness::KeyName(k);
    }
  }
  // The keypad has no OK and MENU keys (the soft keys serve); the rest is there.
  EXPECT_EQ(codes.size(), static_cast<size_t>(Key::kOn) + 1 - 2);
  u8 code;
  EXPECT_FALSE(harness::KeyCode(Key::kOk, &code));
  ASSERT_TRUE(harness::KeyCode(Key::k2, &code));
  EXPECT_EQ(code, 11);
  // The two it lacks are handed over as the driver's, by their codes used.
  for (u8 i = 0; i <= static_cast<u8>(Key::kOn); ++i) {
    const Key k = static_cast<Key>(i);
    u8 used = 0xEE;
    const bool off = harness::KeyOffKeypad(k, &used);
    EXPECT_EQ(off, k == Key::kOk || k == Key::kMenu) << harness::KeyName(k);
    if (k == Key::kOk) {
      EXPECT_EQ(used, HKBD_MMI_USED_OK);
    } else if (k == Key::kMenu) {
      EXPECT_EQ(used, HKBD_MMI_USED_MENU);
    }
  }
}

struct Seen {
  u8 info, type, digit;
};
std::vector<Seen> g_Keys;
std::vector<u8> g_Released;  // events of the releases to the editor
void Watch(t_MsgHeader* m) {
  if (m->v_OperationType == MOBI_HKBD_KEY_RELEASED_IND && rtk_IdentityProcess(m->s_Receiver) == PROCESS_EDP)
    g_Released.push_back(reinterpret_cast<const t_hkbd_KeyReleasedInd*>(m)->v_KeyInfo);
  if (m->v_OperationType != MOBI_HKBD_KEY_INFO_IND) return;
  const auto* k = reinterpret_cast<const t_hkbd_KeyInfoInd*>(m);
  g_Keys.push_back({k->v_KeyInfo, k->v_TypeOfPress, k->v_DigitValue});
}

// Presses reach the keyboard process as the keypad gives them; a long one
// is reported long; with the folder closed only the side keys pass.
TEST(Keys, PressesLongPressesAndTheFolder) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(1'000'000'000);
  h.Inject([] { p_RtkProcessTracePoint2 = Watch; });
  h.RunFor(1'000'000);
  ASSERT_TRUE(h.PressKey(Key::k2));
  ASSERT_TRUE(h.PressKey(Key::k7, harness::kKeyLongNs));
  ASSERT_TRUE(h.PressKey(Key::kMenu));  // not on the keypad: the driver's indications
  h.Folder(true);
  ASSERT_TRUE(h.PressKey(Key::k5));
  ASSERT_TRUE(h.PressKey(Key::kVolUp));
  h.Folder(false);
  ASSERT_TRUE(h.KeyAt(h.Now() + 500'000'000, Key::k9));
  h.RunFor(1'000'000'000);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(1'000'000);
  EXPECT_EQ(hostkeypad_PendingReports(), 0u);
  std::vector<std::pair<u8, u8>> got;  // (digit, type) of digits, (info, type) of others
  for (const Seen& s : g_Keys) got.push_back({s.info == HKBD_EV_DIGIT ? s.digit : s.info, s.type});
  const std::vector<std::pair<u8, u8>> want = {
      {2, HKBD_PRESS}, {7, HKBD_PRESS}, {7, HKBD_LONG}, {a_hkbd_phy_to_edp_tab1[HKBD_MMI_USED_MENU], HKBD_PRESS},
      {HKBD_EV_VOLUP, HKBD_PRESS}, {9, HKBD_PRESS}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(std::count(g_Released.begin(), g_Released.end(), a_hkbd_phy_to_edp_tab1[HKBD_MMI_USED_MENU]), 1);
}

// On the dark panel a key is swallowed and wakes it; the next key is
// delivered. PressAsPerson does both.
TEST(Keys, AKeyOnTheDarkPanelWakesItAndTheNextIsDelivered) {
  hostsim::SimCard card(hostsim::DefaultProfile());
  harness::Options o;
  o.sim_card = &card;
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(h.RunUntil([&h] { return h.PanelDark(); }, 120'000'000'000)) << "the light never went off";
  g_Keys.clear();
  h.Inject([] { p_RtkProcessTracePoint2 = Watch; });
  ASSERT_TRUE(h.PressKey(Key::kRight));
  EXPECT_FALSE(h.PanelDark()) << "the swallowed key lit the panel";
  EXPECT_TRUE(g_Keys.empty()) << "the waking key was delivered";
  ASSERT_TRUE(h.PressKey(Key::kRight));
  ASSERT_EQ(g_Keys.size(), 1u);
  EXPECT_EQ(g_Keys[0].info, a_hkbd_phy_to_edp_tab1[HKBD_MMI_USED_RIGHT]);
  // Dark again: one call wakes the panel and gives the key.
  ASSERT_TRUE(h.RunUntil([&h] { return h.PanelDark(); }, 120'000'000'000));
  g_Keys.clear();
  ASSERT_TRUE(h.PressAsPerson(Key::kDown));
  ASSERT_EQ(g_Keys.size(), 1u);
  EXPECT_EQ(g_Keys[0].info, a_hkbd_phy_to_edp_tab1[HKBD_MMI_USED_DOWN]);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(1'000'000);
}

// The panel against goldens: written on request, equal, then one pixel off.
TEST(Screen, GoldensMatchOrNameTheDifference) {
  char dir[] = "/tmp/screen-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string golden = std::string(dir) + "/idle.png";
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(5'000'000'000);
  const std::string missing = h.ExpectScreen(golden);
  EXPECT_NE(missing.find("cannot be read"), std::string::npos) << missing;
  EXPECT_NE(missing.find(std::string(dir) + "/idle.actual.png"), std::string::npos) << missing;
  setenv("FW_UPDATE_GOLDENS", "1", 1);
  EXPECT_EQ(h.ExpectScreen(golden), "");
  unsetenv("FW_UPDATE_GOLDENS");
  EXPECT_EQ(h.ExpectScreen(golden), "");
  // One pixel written at panel (5, 7) through the controller's ports.
  const u16 before = hostlcd_Pixel(5, 7);
  for (u16 b : {0x43, 7, 7, 0x42, 9, 9}) hostlcd_Write16(HOSTLCD_CMD_PORT, b);
  hostlcd_Write16(HOSTLCD_DATA_PORT, static_cast<u16>(~before));
  const std::string off = h.ExpectScreen(golden);
  EXPECT_NE(off.find("1 pixels differ"), std::string::npos) << off;
  // A band of rows left out: the pixel's row inside it, or on its edges,
  // compares equal; a band beside it does not hide it.
  EXPECT_EQ(h.ExpectScreen(golden, {{0, 3}, {7, 7}}), "");
  EXPECT_EQ(h.ExpectScreen(golden, {{5, 12}}), "");
  EXPECT_NE(h.ExpectScreen(golden, {{0, 6}, {8, 127}}).find("1 pixels differ"), std::string::npos);
  // What was written beside the golden reads back: the actual panel as a
  // golden matches, the difference picture does not.
  const std::string actual = std::string(dir) + "/idle.actual.png";
  EXPECT_EQ(h.ExpectScreen(actual), "");
  EXPECT_TRUE(std::ifstream(std::string(dir) + "/idle.diff.png").good());
  EXPECT_NE(h.ExpectScreen(std::string(dir) + "/idle.diff.png"), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
