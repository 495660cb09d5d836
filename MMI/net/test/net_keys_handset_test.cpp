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
#include "cyc.h"
#include "din0crash.h"
#include "hen.h"
#include "henmsg.h"
#include "lk4ind.h"
#include "lk5menu.h"
#include "lk8report.h"
#include "lk8nav.h"
#include "netint.h"
#include "rapi.h"
#include "rtke.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

std::string Golden(const char* name) { return std::string(NET_GOLDEN_DIR) + "/" + name + ".png"; }

using handsetcell::PlmnCell;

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
          {PlmnCell(871, 63, -60, {0x00, 0xF1, 0x10}), PlmnCell(875, 21, -70, {0x00, 0xF1, 0x20}, 11),
           PlmnCell(880, 22, -75, {0x62, 0xF2, 0x10})});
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
  // From the factory band (the list's first line), the band of this line
  // by keys: each question (the Americas warning, the restart) answered
  // yes; up again on the idle screen after the restart.
  void BandByKeys(u8 vp_Line) {
    ASSERT_NO_FATAL_FAILURE(OpenNetworkServices(1));
    ASSERT_TRUE(InMenu());
    for (int i = 0; i < vp_Line; ++i) ASSERT_TRUE(Press(Key::kDown));
    ASSERT_TRUE(Press(Key::kLsk));
    ASSERT_TRUE(Confirming()) << "the restart question";
    for (int i = 0; i < 2 && Confirming(); ++i) ASSERT_TRUE(Press(Key::kLsk));
    ASSERT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_ENV, HARI_ENV_INIT_RESTART_REQ, 30 * kSecond));
    ASSERT_TRUE(handset->RunUntil([] { return v_env_InitType == ENV_INIT_RESTART; }, 90 * kSecond));
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 90 * kSecond));
    ASSERT_TRUE(Idle());
    handset->RunFor(5 * kSecond);
  }
  bool Waiting() {
    return handset->RunUntil([] { return gs_look.s_me.v_State == MCC_USER_EVENT_WAIT_S; }, 10 * kSecond);
  }
  bool Reporting() {
    return handset->RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 60 * kSecond);
  }
  bool Confirming() {
    return handset->RunUntil([] { return gs_look.s_me.v_State == MCC_CONFIRM_S; }, 10 * kSecond);
  }
  // In the PLMN mode list, which opens on the marked mode: the line
  // naming pp_Mode chosen.
  void PickPlmnMode(const char* pp_Mode) {
    ASSERT_TRUE(InMenu());
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    int marked = -1, wanted = -1;
    for (int i = 0; i < 2; ++i) {
      if (lines[i].rfind("* ", 0) == 0) marked = i;
      if (lines[i].find(pp_Mode) != std::string::npos) wanted = i;
    }
    ASSERT_GE(marked, 0);
    ASSERT_GE(wanted, 0) << pp_Mode;
    if (wanted != marked) {
      ASSERT_TRUE(Press(Key::kDown));
    }
    ASSERT_TRUE(Press(Key::kLsk));
  }
  // Network services, Network selection, Manual: the list of the three
  // networks up.
  void ManualList() {
    ASSERT_NO_FATAL_FAILURE(OpenNetworkServices(0));
    ASSERT_NO_FATAL_FAILURE(PickPlmnMode("Manual"));
    ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIGSD_S; }, 120 * kSecond));
    ASSERT_EQ(MaxItemMenu, 3);
  }
  // The list line naming this network chosen.
  void Choose(const char* pp_Name) {
    u16 line = 0;
    for (u16 i = 0; i < MaxItemMenu; ++i)
      if (std::string(MenuString[i]).find(pp_Name) != std::string::npos) line = i;
    for (u16 i = 0; i < line; ++i) ASSERT_TRUE(Press(Key::kDown));
    ASSERT_TRUE(Press(Key::kLsk));
  }
  bool NoBlockingReport() {
    for (u32 i = 0; i < handset->GdCount(); ++i)
      if (handset->Gd(i).v_Level == DIN_GD_BLOCKING) return false;
    return true;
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
  // The list opens on the marked "Automatic"; down to "Manual".
  ExpectScreen("net-keys-plmn-mode");
  ASSERT_TRUE(Press(Key::kDown));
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
  ASSERT_NO_FATAL_FAILURE(PickPlmnMode("Automatic"));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 60 * kSecond));
  EXPECT_EQ(net_PlmnMode(), 0);
  EXPECT_TRUE(RegisteredOn(0x00F1, 0x10));
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

TEST_F(NetKeys, CallDivertingAndCallBarringOpenTheirMenus) {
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

  // Call barring: the five programs, cancel-all and the password change.
  ASSERT_TRUE(Press(Key::kEnd));
  ASSERT_TRUE(Idle());
  ASSERT_NO_FATAL_FAILURE(OpenNetworkServices(3));
  ASSERT_TRUE(InMenu());
  ASSERT_EQ(CurrentMenu, 2);
  const std::vector<std::string> barring = Lines();
  ASSERT_EQ(barring.size(), 7u);
  EXPECT_NE(barring[0].find("All Outgoing"), std::string::npos) << barring[0];
  EXPECT_NE(barring[4].find("Incoming While abroad"), std::string::npos) << barring[4];
  EXPECT_NE(barring[5].find("Cancel all"), std::string::npos) << barring[5];
  EXPECT_NE(barring[6].find("Change barring password"), std::string::npos) << barring[6];
}

// END or the right soft key while the search or the registration is
// awaited sends the supervisor its cancel and leaves for the menu.
TEST_F(NetKeys, KeysCancelTheSearchAndTheRegistration) {
  struct Case {
    bool register_stage;
    Key key;
    t_OperationType cancel;
  } cases[] = {
      {false, Key::kEnd, APPI_NET_CANCEL_MANUAL_SEARCH_REQ},
      {false, Key::kRsk, APPI_NET_CANCEL_MANUAL_SEARCH_REQ},
      {true, Key::kEnd, APPI_NET_CANCEL_MANUAL_REGISTER_REQ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.register_stage ? "registration" : "search");
    TearDown();
    seen.clear();
    ASSERT_NO_FATAL_FAILURE(BootOnThreeCells());
    handset->RunFor(2 * kSecond);
    if (c.register_stage) {
      ASSERT_NO_FATAL_FAILURE(ManualList());
      ASSERT_NO_FATAL_FAILURE(Choose("Telekom"));
    } else {
      ASSERT_NO_FATAL_FAILURE(OpenNetworkServices(0));
      ASSERT_NO_FATAL_FAILURE(PickPlmnMode("Manual"));
    }
    ASSERT_TRUE(Waiting());
    EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_SPN, c.cancel), nullptr);
    if (!c.register_stage) {
      // The light stays on while the search runs.
      const handsetcell::Seen* light = Sent(PROCESS_MMI, PROCESS_CYC, MOBI_CYC_ACTIVE_MAINLIGHT_REQ);
      ASSERT_NE(light, nullptr);
      t_hen_MobiCycActiveMainlightReq r{};
      std::memcpy(reinterpret_cast<u8*>(&r) + sizeof(t_MsgHeader), light->body.data(),
                  std::min(light->body.size(), sizeof r - sizeof(t_MsgHeader)));
      EXPECT_EQ(r.v_MainlightDimTime, 65535000u);
    }
    ASSERT_TRUE(Press(c.key));
    EXPECT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_SPN, c.cancel));
    EXPECT_TRUE(InMenu()) << "back in the menu";
    EXPECT_EQ(gv_ManualSelect_FromMenu, 0);
  }
}

// The network the card forbids refuses the registration: the reason on the
// screen, no network kept, the manual mode stored.
TEST_F(NetKeys, AForbiddenNetworkShowsTheRefusal) {
  ASSERT_NO_FATAL_FAILURE(BootOnThreeCells());
  handset->RunFor(2 * kSecond);
  ASSERT_NO_FATAL_FAILURE(ManualList());
  ASSERT_NO_FATAL_FAILURE(Choose("001 02"));
  ASSERT_TRUE(Reporting());
  lk3_1SetEditBufferPosition(1);
  const std::string reason = lk3_3ReadEditBuffer() != nullptr ? lk3_3ReadEditBuffer() : "";
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(reason, "Registered");
  EXPECT_EQ(ReportType, 6) << "an error report";
  EXPECT_EQ(gv_RegStart, 1);
  EXPECT_EQ(gv_MccValue, 0xFFFF);
  EXPECT_EQ(net_PlmnMode(), 1);
  EXPECT_EQ(gv_ManualSelect_FromMenu, 0);
  EXPECT_TRUE(InMenu()) << "back in the list for another choice";
}

// Offline, the network services that need the radio say so and send nothing.
TEST_F(NetKeys, OfflineModeWarnsBeforeTheNetworkMenus) {
  ASSERT_NO_FATAL_FAILURE(BootOnThreeCells());
  // Settings (the ninth item of the grid), Phone settings' third item,
  // Offline mode: the list opens on the stored "Off", one step up is "On".
  for (Key k : {Key::kLsk, Key::k9, Key::kDown, Key::kDown, Key::kLsk}) {
    ASSERT_TRUE(Press(k));
    handset->RunFor(kSecond / 2);
  }
  ASSERT_TRUE(InMenu()) << "the offline mode's list";
  ASSERT_TRUE(Press(Key::kUp));
  handset->RunFor(kSecond / 2);
  ASSERT_TRUE(Press(Key::kLsk));
  ASSERT_TRUE(handset->RunUntil([] { return gs_RFOffMode == 1; }, 5 * kSecond)) << "offline mode not set by its menu";
  handset->RunFor(3 * kSecond);  // "Saved", then the settings list
  for (int i = 0; i < 3 && !Idle(2 * kSecond); ++i) ASSERT_TRUE(Press(Key::kEnd));
  ASSERT_TRUE(Idle());
  for (int item : {0, 1, 2, 3}) {
    SCOPED_TRACE(item);
    ASSERT_NO_FATAL_FAILURE(OpenNetworkServices(item));
    ASSERT_TRUE(Reporting());
    ASSERT_NE(ReportStr, nullptr);
    EXPECT_STREQ(ReportStr, "Change from Offline mode to access network services");
    ASSERT_TRUE(InMenu()) << "back in network services";
    ASSERT_TRUE(Press(Key::kEnd));
    ASSERT_TRUE(Idle());
  }
  EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_SPN, APPI_NET_AVAILABLE_PLMN_REQ), nullptr);
}

// The band marked is the stored one; another is asked for (1900 with the
// Americas warning first), stored, and the handset restarts through the
// supervisor's restart and the environment's ordered restart: it comes up
// again with the band read back from the store, never switched off, with no
// blocking report and no crash record. The two 850 lines store the
// 900/1800/1900 setting.
TEST_F(NetKeys, BandsAreConfirmedStoredAndRestartTheHandset) {
  struct Case {
    u8 start;       // band stored before
    u8 line;        // list line chosen
    bool yes;       // the restart question answered
    u8 stored;      // band after
    bool restart;
  } cases[] = {
      {2, 0, true, 0, true},   // 900/1800
      {2, 1, false, 2, false}, // 1900 refused at the restart question
      {2, 1, true, 1, true},
      {0, 2, true, 2, true},   // 850
      {1, 3, true, 2, true},   // 850/1900
      {2, 4, true, 2, false},  // the band in use: "Selected"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.line) * 10 + c.yes);
    TearDown();
    seen.clear();
    ASSERT_NO_FATAL_FAILURE(BootOnThreeCells());
    ASSERT_EQ(net1_14CurrentBand(), 0) << "the factory 900/1800";
    // Another band before: chosen by keys, the handset restarted on it.
    if (c.start != 0) {
      // The restart starts the firmware's RAM anew: the record of its
      // messages is put back after it.
      void (*const record)(t_MsgHeader*) = p_RtkProcessTracePoint2;
      ASSERT_NO_FATAL_FAILURE(BandByKeys(c.start == 2 ? 4 : c.start));
      ASSERT_EQ(net1_14CurrentBand(), c.start);
      p_RtkProcessTracePoint2 = record;
      seen.clear();
    }
    const u8 init_before = v_env_InitType;
    if (c.start == 0) {
      ASSERT_NE(init_before, ENV_INIT_RESTART);
    }
    ASSERT_NO_FATAL_FAILURE(OpenNetworkServices(1));
    ASSERT_TRUE(InMenu());
    ASSERT_EQ(MaxItemMenu, 5);
    EXPECT_STREQ(MenuString[2] + 2, "850");
    EXPECT_STREQ(MenuString[3] + 2, "850/1900");
    // A setting list opens on its marked line.
    const int marked = c.start == 2 ? 4 : c.start;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(std::string(MenuString[i]).rfind("* ", 0) == 0, i == marked) << MenuString[i];
    for (int i = marked; i > c.line; --i) ASSERT_TRUE(Press(Key::kUp));
    for (int i = marked; i < c.line; ++i) ASSERT_TRUE(Press(Key::kDown));
    if (c.line == 2) ExpectScreen("net-keys-band-menu");
    ASSERT_TRUE(Press(Key::kLsk));
    if (c.line == 4) {
      ASSERT_TRUE(Reporting());
      EXPECT_STREQ(ReportStr, "Selected");
    } else {
      if (c.line == 1) {
        ASSERT_TRUE(Confirming()) << "the Americas warning";
        ASSERT_TRUE(Press(Key::kLsk));
      }
      ASSERT_TRUE(Confirming()) << "the restart question";
      ASSERT_TRUE(Press(c.yes ? Key::kLsk : Key::kRsk));
    }
    if (c.restart) {
      EXPECT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_SPN, APPI_NET_RESTART_REQ));
      ASSERT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_ENV, HARI_ENV_INIT_RESTART_REQ, 30 * kSecond));
      ASSERT_TRUE(handset->RunUntil(
          [] {
            const t_OperationDescriptor* state = nullptr;
            Rtk05_9GetActiveProcessState(PROCESS_ENV, &state);
            return v_env_InitType == ENV_INIT_RESTART && state == s_env_OnUnplugged;
          },
          90 * kSecond))
          << "not up again after the restart";
      // The cells are DCS 1800 ones: a handset on 1900 alone finds none.
      if (c.stored != 1) {
        EXPECT_TRUE(RegisteredOn(0x00F1, 0x10));
      }
      EXPECT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
      EXPECT_TRUE(Idle());
    } else {
      handset->RunFor(3 * kSecond);
      EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_ENV, HARI_ENV_INIT_RESTART_REQ), nullptr);
      EXPECT_EQ(v_env_InitType, init_before) << "no restart since the band's own";
    }
    EXPECT_EQ(net1_14CurrentBand(), c.stored);
    EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_ENV, MOBI_ENV_SWITCHOFF_REQ), nullptr);
    EXPECT_TRUE(handset->Powered());
    EXPECT_EQ(handset->SwitchOffs(), 0u);
    EXPECT_EQ(handset->Resets(), 0u);
    EXPECT_TRUE(NoBlockingReport());
    u32 record[DIN_CRASH_RECORD_WORDS], count = 0;
    EXPECT_FALSE(din0_ReadCrashRecord(1, record, &count)) << count << " crash records";
  }
}

// The framework's entries: the folder closed during a wait sends the
// matching cancel; the idle question after failed registrations searches
// on yes and clears the idle-search flag on no.
TEST_F(NetKeys, FolderCancelsAndTheIdleSearchQuestion) {
  ASSERT_NO_FATAL_FAILURE(BootOnThreeCells());
  handset->Inject([] { lk2_12start_menu_edit_fsm(mcc_net_cancel_manual_search_from_folder_off, nullptr); });
  EXPECT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_SPN, APPI_NET_CANCEL_MANUAL_SEARCH_REQ));
  handset->Inject([] { lk2_12start_menu_edit_fsm(mcc_net_cancel_manual_register_from_folder_off, nullptr); });
  EXPECT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_SPN, APPI_NET_CANCEL_MANUAL_REGISTER_REQ));
  ASSERT_TRUE(Idle());

  // The folder closed while the menu's search, then its registration,
  // waits: the cancel goes out.
  seen.clear();
  ASSERT_NO_FATAL_FAILURE(OpenNetworkServices(0));
  ASSERT_NO_FATAL_FAILURE(PickPlmnMode("Manual"));
  ASSERT_TRUE(Waiting());
  handset->Folder(true);
  EXPECT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_SPN, APPI_NET_CANCEL_MANUAL_SEARCH_REQ));
  EXPECT_EQ(gv_ManualSelect_FromMenu, 0);
  handset->Folder(false);
  handset->RunFor(5 * kSecond);
  ASSERT_NO_FATAL_FAILURE(ManualList());
  ASSERT_NO_FATAL_FAILURE(Choose("Telekom"));
  ASSERT_TRUE(Waiting());
  seen.clear();
  handset->Folder(true);
  EXPECT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_SPN, APPI_NET_CANCEL_MANUAL_REGISTER_REQ));
  handset->Folder(false);
  handset->RunFor(5 * kSecond);
  ASSERT_TRUE(Idle(30 * kSecond));

  handset->Inject([] { lk2_12start_menu_edit_fsm(mcc_net_confirm_scan_network, nullptr); });
  ASSERT_TRUE(Confirming());
  ASSERT_TRUE(Press(Key::kRsk));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(gv_NowIn_IdleManualSearch, 0);
  EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_SPN, APPI_NET_AVAILABLE_PLMN_REQ), nullptr);

  handset->Inject([] { lk2_12start_menu_edit_fsm(mcc_net_confirm_scan_network, nullptr); });
  ASSERT_TRUE(Confirming());
  ASSERT_TRUE(Press(Key::kLsk));
  EXPECT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_SPN, APPI_NET_AVAILABLE_PLMN_REQ));
  EXPECT_EQ(gv_NowIn_IdleManualSearch, 1);
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIGSD_S; }, 120 * kSecond));
  EXPECT_EQ(MaxItemMenu, 3);
  ASSERT_TRUE(Press(Key::kEnd));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(gv_NowIn_IdleManualSearch, 0);
}

// The supervisor's answer op: an error's select, cause and state, or an
// empty list.
void SendAnswer(u16 vp_Op, u8 vp_Select, u8 vp_Cause, u8 vp_State) {
  struct Answer {
    t_upv_AppiMsgHeader s_Header;
    u8 a_Body[8];
  };
  const u16 length = vp_Op == APPI_NET_AVAILABLE_PLMN_CNF ? sizeof(t_spn_AppiAvailPlmnCnf) : sizeof(Answer);
  auto* m = rtk_NewMsg<Answer>(length);
  std::memset(reinterpret_cast<u8*>(m) + sizeof(t_upv_AppiMsgHeader), 0, length - sizeof(t_upv_AppiMsgHeader));
  m->a_Body[0] = vp_Select, m->a_Body[1] = vp_Cause, m->a_Body[2] = vp_State;
  rap1_01SendAppiMessage(PROCESS_SPN, 0, PROCESS_MMI, 0, vp_Op, &m->s_Header.s_FsmHeader);
}

// Answers the cells cannot give, sent in the supervisor's place while the
// menu waits: a refused search (shown at once), a failed search (searched
// twice more, then shown), a search that found nothing, a registration
// error that keeps the previous network, no answer in time.
TEST_F(NetKeys, SupervisorAnswersTheCellsCannotGive) {
  struct Case {
    const char* name;
    bool register_stage;
    u16 op;
    u8 select, cause, state;  // an error's; the count of a confirmation
    const char* report;       // the text shown, or null for the error text
    u8 report_type;
    int answers = 1;  // answers before the report
  } cases[] = {
      {"search refused", false, APPI_NET_AVAILABLE_PLMN_ERR, 0x41, 0x20, 0, nullptr, 6},
      {"search failed", false, APPI_NET_AVAILABLE_PLMN_ERR, 0x41, 0x21, 0, nullptr, 6, 3},
      {"nothing found", false, APPI_NET_AVAILABLE_PLMN_CNF, 0, 0, 0, "No network found", 5},
      {"previous kept", true, APPI_NET_REGISTRATION_ERR, 0, 0, 2, nullptr, 6},
      // No answer in time (the wait's timer sent at once): the cancel, "Error".
      {"search timed out", false, 0, 0, 0, 0, "Error", 6},
      {"registration timed out", true, 0, 0, 0, 0, "Error", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    seen.clear();
    ASSERT_NO_FATAL_FAILURE(BootOnThreeCells());
    handset->RunFor(2 * kSecond);
    if (c.register_stage) {
      ASSERT_NO_FATAL_FAILURE(ManualList());
      ASSERT_NO_FATAL_FAILURE(Choose("Telekom"));
    } else {
      ASSERT_NO_FATAL_FAILURE(OpenNetworkServices(0));
      ASSERT_NO_FATAL_FAILURE(PickPlmnMode("Manual"));
    }
    ASSERT_TRUE(Waiting());
    if (c.op == 0) {
      handset->Inject([] {
        st_RtkObject o{};
        o.v_TypeOfObj = RTK_OBJ_TIMER;
        o.u_ReceivedObj.v_TimerID = lk_TimerId(TIMER_USER_WAIT);
        lk1_0dispatch(&o);
      });
      EXPECT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_SPN,
                            c.register_stage ? APPI_NET_CANCEL_MANUAL_REGISTER_REQ : APPI_NET_CANCEL_MANUAL_SEARCH_REQ));
    } else {
      for (int k = 1; k < c.answers; ++k) {
        const size_t searches = Of(APPI_NET_AVAILABLE_PLMN_REQ).size();
        handset->Inject([&c] { SendAnswer(c.op, c.select, c.cause, c.state); });
        ASSERT_TRUE(handset->RunUntil([&] { return Of(APPI_NET_AVAILABLE_PLMN_REQ).size() > searches; },
                                      10 * kSecond))
            << "no search again after answer " << k;
        ASSERT_TRUE(Waiting());
      }
      handset->Inject([&c] { SendAnswer(c.op, c.select, c.cause, c.state); });
    }
    ASSERT_TRUE(Reporting());
    EXPECT_EQ(ReportType, c.report_type);
    ASSERT_NE(ReportStr, nullptr);
    if (c.report != nullptr) {
      EXPECT_STREQ(ReportStr, c.report);
    } else {
      lk3_1SetEditBufferPosition(1);
      EXPECT_STREQ(ReportStr, lk3_3ReadEditBuffer());
      EXPECT_NE(std::string(ReportStr), "");
    }
    if (c.op == APPI_NET_AVAILABLE_PLMN_ERR) {
      EXPECT_EQ(Of(APPI_NET_AVAILABLE_PLMN_REQ).size(), static_cast<size_t>(c.answers));
    }
    if (c.op == APPI_NET_REGISTRATION_ERR) {
      EXPECT_EQ(gv_MccValue, 0x00F1) << "the network before the attempt";
      EXPECT_EQ(gv_RegState, 2);
    }
    EXPECT_TRUE(InMenu());
    EXPECT_EQ(gv_ManualSelect_FromMenu, 0);
  }
}

}  // namespace
