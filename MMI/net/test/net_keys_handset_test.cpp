// The network-services menu by keys in the booted handset on three virtual
// cells (001-01, 001-02 forbidden on the card, 262-01): Menu, Network
// services, Network selection, Manual lists the networks; one is chosen and
// registered; Automatic goes back; Call diverting opens the forwarding
// menu. The screens are compared with their golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "handsetkeys.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "netint.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

std::string Golden(const char* name) { return std::string(NET_GOLDEN_DIR) + "/" + name + ".png"; }

t_air_Cell Cell(u16 vp_Carrier, u8 vp_Bsic, s16 vp_Level, Bytes vp_Plmn, u8 vp_Reject = 0) {
  t_air_Cell c = hostair_DefaultCell();
  c.v_Carrier = vp_Carrier;
  c.v_Bsic = vp_Bsic;
  c.v_LevelDbm = vp_Level;
  c.s_Msc.v_On = true;
  c.s_Msc.v_Name = "Test Net";
  c.s_Msc.v_Reject = vp_Reject;
  const Bytes home = {0x00, 0xF1, 0x10};
  for (auto* blocks : {&c.a_Bcch, &c.a_BcchExt})
    for (std::vector<u8>& b : *blocks) {
      auto i = std::search(b.begin(), b.end(), home.begin(), home.end());
      if (i != b.end()) std::copy(vp_Plmn.begin(), vp_Plmn.end(), i);
    }
  return c;
}

class NetKeys : public handsetkeys::OnIdle {
 protected:
  void BootOnThreeCells() {
    hostsim::SimProfile p;
    hostsim::ProfileError err;
    ASSERT_TRUE(hostsim::DefaultProfileWith({{"ef 7F20/6F7B transparent 12 read=CHV1 update=CHV1",
                                              "ef 7F20/6F7B transparent 12 read=CHV1 update=CHV1\n"
                                              "data 00F120 FFFFFF FFFFFF FFFFFF"}},
                                             p, err))
        << err.line << ": " << err.text;
    Start(p, nullptr,
          {Cell(871, 63, -60, {0x00, 0xF1, 0x10}), Cell(875, 21, -70, {0x00, 0xF1, 0x20}, 11),
           Cell(880, 22, -75, {0x62, 0xF2, 0x10})});
    ASSERT_TRUE(RegisteredOn(0x00F1, 0x10));
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
    ASSERT_TRUE(Idle());
  }
  bool RegisteredOn(u16 vp_Mcc, u16 vp_Mnc) {
    return handset->RunUntil(
        [&] { return gv_RegState == 2 && gv_MccValue == vp_Mcc && gv_MncValue == vp_Mnc; }, 60 * kSecond);
  }
  void ExpectScreen(const char* name) {
    handset->RunFor(kSecond / 2);
    EXPECT_EQ(handset->ExpectScreen(Golden(name)), "") << name;
  }
  bool InMenu() {
    return handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S || gs_look.s_me.v_State == MCC_NAVIGSD_S; },
                             10 * kSecond);
  }
  // The item lines of the menu shown.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (u16 i = 0; i < MaxItemMenu && i < LK_MENU_STRINGS; ++i) out.push_back(MenuString[i]);
    return out;
  }
  // From idle: the main menu's "Network services", then its item vp_Item
  // (0-based) chosen.
  void OpenNetworkServices(int vp_Item) {
    ASSERT_TRUE(Press(Key::kLsk));
    ASSERT_TRUE(InMenu()) << "main menu";
    ASSERT_TRUE(Press(Key::k6));  // the sixth item of the grid
    ASSERT_TRUE(InMenu()) << "network services";
    ASSERT_EQ(CurrentMenu, 1);
    for (int i = 0; i < vp_Item; ++i) ASSERT_TRUE(Press(Key::kDown));
    ASSERT_TRUE(Press(Key::kLsk));
  }
  static bool Has(const std::vector<std::string>& lines, const char* text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

TEST_F(NetKeys, ManualSelectionListsTheCellsNetworksRegistersAndAutomaticReturns) {
  ASSERT_NO_FATAL_FAILURE(BootOnThreeCells());
  handset->RunFor(2 * kSecond);
  ASSERT_NO_FATAL_FAILURE(OpenNetworkServices(0));
  ASSERT_TRUE(InMenu()) << "PLMN Mode";
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("* Automatic"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Manual"), std::string::npos) << lines[1];
  // A two-item setting list opens on the item not chosen.
  ExpectScreen("net-keys-plmn-mode");
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIGSD_S; }, 120 * kSecond))
      << "no list; networks found: " << int(gs_AppiAvailablePlmnList.v_NbPlmn) << " state "
      << int(gs_look.s_me.v_State) << " ctrl " << int(gs_look.s_me.p_mcc ? gs_look.s_me.p_mcc->v_ctrl_code : 0);
  lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(Has(lines, "TEST"));
  EXPECT_TRUE(Has(lines, "001 02"));
  EXPECT_TRUE(Has(lines, "Telekom"));
  ExpectScreen("net-keys-manual-list");

  // The home network's line chosen: registered there, manual mode stored.
  u16 home = 0;
  for (u16 i = 0; i < lines.size(); ++i)
    if (lines[i].find("TEST") != std::string::npos) home = i;
  for (u16 i = 0; i < home; ++i) ASSERT_TRUE(Press(Key::kDown));
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 60 * kSecond));
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "Registered");
  ExpectScreen("net-keys-registered");
  EXPECT_EQ(net_PlmnMode(), 1);
  EXPECT_TRUE(RegisteredOn(0x00F1, 0x10));
  ASSERT_TRUE(Idle(30 * kSecond));

  // Back to automatic.
  ASSERT_NO_FATAL_FAILURE(OpenNetworkServices(0));
  ASSERT_TRUE(InMenu());
  lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("* Manual"), std::string::npos) << lines[1];
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 60 * kSecond));
  EXPECT_EQ(net_PlmnMode(), 0);
  EXPECT_TRUE(RegisteredOn(0x00F1, 0x10));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

TEST_F(NetKeys, CallDivertingOpensTheForwardingMenu) {
  ASSERT_NO_FATAL_FAILURE(BootOnThreeCells());
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(InMenu());
  ASSERT_TRUE(Press(Key::k6));
  ASSERT_TRUE(InMenu());
  const std::vector<std::string> services = Lines();
  ASSERT_EQ(services.size(), 6u);
  EXPECT_TRUE(Has(services, "Network selection"));
  EXPECT_TRUE(Has(services, "Call diverting"));
  EXPECT_TRUE(Has(services, "Caller ID"));
  ExpectScreen("net-keys-services");
  ASSERT_TRUE(Press(Key::kDown));
  ASSERT_TRUE(Press(Key::kDown));
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(InMenu());
  ASSERT_EQ(CurrentMenu, 2);
  const std::vector<std::string> divert = Lines();
  ASSERT_EQ(divert.size(), 5u);
  EXPECT_NE(divert[0].find("Divert always"), std::string::npos) << divert[0];
  EXPECT_NE(divert[4].find("Cancel all"), std::string::npos) << divert[4];
  ExpectScreen("net-keys-divert-menu");
}

}  // namespace
