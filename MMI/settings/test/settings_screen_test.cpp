// The settings menus in the booted handset with the virtual card, driven by
// keys and compared with golden pictures: the display and sound menu and
// its ring-volume list; ring volume 3, key tones "Beep", backlight 30 s and
// the Chinese text language chosen by keys are in the parameter store and
// read back after a power cycle that keeps the flash image; the greeting
// at power-on, the time and date set by keys on the idle screen, the
// wallpaper browser, a media-box picture as wallpaper and the
// customer-service menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "din0state.h"
#include "handsetboot.h"
#include "harness.h"
#include "hfda.h"
#include "hostchip.h"
#include "hostdsp.h"
#include "hostpmic.h"
#include "hostsim.h"
#include "lk4idle.h"
#include "lk4ind.h"
#include "melody.h"
#include "lk9int.h"
#include "lk9scripts.h"
#include "orgint.h"
#include "acc.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk7anim.h"
#include "look.h"
#include "sec.h"
#include "pap.h"
#include "papint.h"
#include "setint.h"
#include "settings.h"
#include "shell.h"
#include "sms.h"
#include "sms7media.h"
#include "gfl.h"
#include "mbox.h"
#include "mboxpics.h"
#include "mboxems.h"
#include "tfsapp.h"
#include "mmscommon.h"

extern const t_mcc mcc_org_clock[], mcc_mbox_menu[];

namespace {

using harness::Key;
constexpr t_mcc k_Offline = {MCC_IF, SG_SET, 74, 1, 0, nullptr, 0};
using handsetboot::kSecond;

std::string Golden(const char* name) { return std::string(SET_GOLDEN_DIR) + "/" + name + ".png"; }

using mboxpics::PutPicture;
bool BoxFoldersExist() {
  for (const char* d : {TFS3FsDirs[FM_DN_USER_IMAGES], TFS3FsDirs[DIR_MMS], TFS3FsDirs[DIR_MMS_MMSIMAGE]}) {
    t_gfl_Stat st{};
    if (gfl05_06Stat(d, &st) != 0) return false;
  }
  return true;
}

class SettingsScreen : public handsetboot::Operational {
 protected:
  // Opens the menu, its item vp_Item and picks entry vp_Entry of the item's
  // list (whose cursor starts at vp_From), then leaves the menus.
  void Choose(const t_mcc* pp_Menu, int vp_Item, int vp_From, int vp_Entry) {
    Start(pp_Menu);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kDown, vp_Item);
    Press(Key::kSend);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    if (vp_Entry > vp_From) Press(Key::kDown, vp_Entry - vp_From);
    if (vp_Entry < vp_From) Press(Key::kUp, vp_From - vp_Entry);
    Press(Key::kLsk);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "back in the menu after the report";
    Press(Key::kEnd);
    handset->RunFor(kSecond);
  }
  void ExpectScreen(const char* name) { Operational::ExpectScreen(Golden(name)); }
  static u8 Item(u8 vp_Id) { return *set1_0read_eeprom(vp_Id); }
  // The stored key-tone volume (bits 7-5 of the sound block's first byte
  // but one; the item is write-only).
  static u8 KeyVolume() {
    const u8* p = hfd2_30ReadBlockNameInRamImage(0x0F01);
    return p == nullptr ? 0xFF : static_cast<u8>(p[3] >> 5 & 7);
  }
};

// The battery icon follows the reported level: below 10 two bars, below 15
// three, below 20 full.
TEST_F(SettingsScreen, TheBatteryIconFollowsTheReportedLevel) {
  const u8 l = gv_BatLevel;
  ASSERT_LT(l, 20) << "the battery model reports a level that changes no icon";
  EXPECT_EQ(ga_MainIndicator[LK_IND_BATTERY].v_State, LK_IND_STATE_ON);
  EXPECT_EQ(ga_MainIndicator[LK_IND_BATTERY].v_CurStep, l < 10 ? 2 : l < 15 ? 3 : 4);
}

TEST_F(SettingsScreen, ChoicesByKeysAreStoredAndSurviveAPowerCycle) {
  ASSERT_EQ(Item(SET_ITEM_RING_VOLUME), 5) << "a fresh store's factory ring volume";
  Start(mcc_set_display_sound);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("set-display-sound");
  // The ring-volume pop-up starts at the factory level 5 of a fresh store;
  // down twice, the side keys up and down once, then saved.
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  Press(Key::kDown, 2);
  Press(Key::kVolUp);
  Press(Key::kVolDown);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  ExpectScreen("set-ring-volume");
  EXPECT_EQ(Item(SET_ITEM_RING_VOLUME), 5) << "not saved before soft key 1";
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ExpectScreen("set-saved");
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(Item(SET_ITEM_RING_VOLUME), 3);
  // The key volume: one step down, END leaves it as it was; one step up
  // and soft key 1 keeps it.
  Press(Key::kDown, 2);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  const u8 vl_KeyVolume = KeyVolume();
  Press(Key::kDown);
  Press(Key::kEnd);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(KeyVolume(), vl_KeyVolume);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  Press(Key::kUp);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  ExpectScreen("set-key-volume");
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(KeyVolume(), std::min(vl_KeyVolume + 1, 5));
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  Choose(mcc_set_display_sound, 1, 1, 2);  // key tones: from the factory 1 to beep
  EXPECT_EQ(Item(SET_ITEM_KEYTONE_ALERT), 2);
  EXPECT_EQ(gv_keytone_alert, 2);
  Choose(mcc_set_display_sound, 3, 0, 1);  // backlight: 30 s
  EXPECT_EQ(Item(SET_ITEM_BACKLIGHT), 1);
  EXPECT_EQ(gv_backlight, 1);
  Start(mcc_set_main_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("set-phone");
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  // The text language list opens on the stored English, the second entry;
  // up to the first, the second text language.
  Choose(mcc_set_main_menu, 0, 1, 0);
  EXPECT_EQ(gv_TextLanguage, 1);
  EXPECT_EQ(Item(SET_ITEM_TEXT_LANGUAGE), 1);
  Choose(mcc_set_main_menu, 5, 3, 2);  // input language: from English to Quick English
  EXPECT_EQ(Item(SET_ITEM_LANGUAGE), 2);
  // The parameter store writes behind; the power goes at the next flash
  // operation after that, and the handset starts again from its flash.
  handset->RunFor(5 * kSecond);
  handset->CutPowerAtFlashOp(0);
  handset->Inject([] {
    const u8 v = 1;
    set1_1write_eeprom(SET_ITEM_MINUTE_MINDER, &v);
  });
  handset->RunFor(kSecond);
  ASSERT_FALSE(handset->Powered());
  Boot();
  EXPECT_EQ(Item(SET_ITEM_RING_VOLUME), 3);
  EXPECT_EQ(Item(SET_ITEM_KEYTONE_ALERT), 2);
  EXPECT_EQ(Item(SET_ITEM_BACKLIGHT), 1);
  EXPECT_EQ(Item(SET_ITEM_TEXT_LANGUAGE), 1);
  EXPECT_EQ(Item(SET_ITEM_LANGUAGE), 2);
  // Read back on their screens, in the chosen text language (the host has
  // no Chinese glyphs: the texts stay blank): the ring volume pop-up at 3,
  // the key-tone and backlight lists on their choices.
  Start(mcc_set_display_sound);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("set-display-sound-chinese");
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  EXPECT_EQ(g_melody_level, 3) << "the pop-up's level";
  Press(Key::kClear);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("set-key-tones-stored");
  Press(Key::kClear);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 2);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("set-backlight-stored");
  Press(Key::kEnd);
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// The framework's offline-mode question: drawn by the settings, the left
// soft key switches the radio off and keeps the choice.
TEST_F(SettingsScreen, OfflineModeConfirmation) {
  Start(mcc_lk_confirm_offline_mode);
  handset->RunFor(kSecond);
  ExpectScreen("set-offline-confirm");
  Press(Key::kLsk);
  handset->RunFor(kSecond);
  EXPECT_EQ(gs_RFOffMode, 1);
  handset->Inject([] {});
  handset->RunFor(5 * kSecond);
  EXPECT_TRUE(set0_4if(0, &k_Offline)) << "condition 74 sees the stored flag";
}

// The charger plugged in reaches the power and status module as a
// connection indication through the parameter supervisor (its tone), and
// the status indications report the charge: the battery icon animates.
std::vector<u8> g_Melodies;  // melodies the MMI started
void WatchMelodies(t_MsgHeader* pp_Msg) {
  if (pp_Msg->v_OperationType == MOBI_MEL_MELODY_REQ && pp_Msg->v_Length >= sizeof(t_hm_StartMelodyReq))
    g_Melodies.push_back(reinterpret_cast<const t_hm_StartMelodyReq*>(pp_Msg)->v_MelodyId);
}

TEST_F(SettingsScreen, TheChargerReachesThePowerStatusModule) {
  g_Melodies.clear();
  handset->Inject([] {
    // The setup word's charger detection (bit 8 of block 0x0701): the
    // battery process refuses a charger without it.
    hfd2_30ReadBlockNameInRamImage(0x0701)[2] |= 1;
    p_RtkProcessTracePoint2 = WatchMelodies;
    hostpmic_PlugCharger(true);
  });
  ASSERT_TRUE(handset->RunUntil([] { return gv_Charger_Flag == CHARGER_PLUG_IN; }, 30 * kSecond));
  ASSERT_TRUE(handset->RunUntil([] { return gv_InCharge == 1; }, 60 * kSecond));
  handset->RunFor(2 * kSecond);
  EXPECT_NE(gv_BatLevel, PAP_NO_LEVEL);
  EXPECT_LE(gv_BatLevel, PAP_MAX_LEVEL);
  EXPECT_EQ(ga_MainIndicator[LK_IND_BATTERY].v_State, LK_IND_STATE_FLASH) << "the charging animation";
  ExpectScreen("pap-charging");
  EXPECT_TRUE(handset->Powered());
  // The plug-in tone (melody 71 at the level out of a call).
  p_RtkProcessTracePoint2 = nullptr;
  EXPECT_NE(std::find(g_Melodies.begin(), g_Melodies.end(), PAP_MEL_PLUG_IN), g_Melodies.end());
}

// The greeting typed by keys in the phone settings is stored (32 UCS-2
// characters in block 0x0F08) and is the greeting shown at the next
// power-on.
TEST_F(SettingsScreen, GreetingTypedByKeysIsStoredAndTakenByThePowerOnGreeting) {
  Start(mcc_set_main_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 6);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  // H-e-l-l-o by multi-tap; the second l waits for the first's time-out.
  for (const char* k : {"4433555", "555666"}) {
    for (const char* c = k; *c != 0; ++c) {
      Key key;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *c), &key));
      Press(key);
    }
    handset->RunFor(1500'000'000);
  }
  EXPECT_STREQ(gs_Editor.v_EditedString, "Hello");
  ExpectScreen("set-greeting-typed");
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_STREQ(gv_GreetMsg, "Hello");
  Press(Key::kEnd);
  handset->RunFor(5 * kSecond);  // the parameter store writes behind
  handset->CutPowerAtFlashOp(0);
  handset->Inject([] {
    const u8 v = 1;
    set1_1write_eeprom(SET_ITEM_MINUTE_MINDER, &v);
  });
  handset->RunFor(kSecond);
  ASSERT_FALSE(handset->Powered());
  ASSERT_TRUE(handset->PowerOn());
  handset->Inject([] {
    gv_GreetMsg[0] = 0;
  });
  // The greeting once the power-on animation has run to its end.
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == SEC_DISABLED && GreetingStartId == 1; },
                                60 * kSecond));
  handset->Inject([] { lk2_12start_menu_edit_fsm(mcc_acc_pin_status_check, nullptr); });
  ASSERT_TRUE(handset->RunUntil([] { return GreetingEndId == 1; }, 60 * kSecond));
  EXPECT_EQ(handset->ExpectScreen(Golden("set-greeting-power-on")), "") << "the stored greeting on the screen";
  EXPECT_STREQ(gv_GreetMsg, "Hello") << "the greeting of the start-up is the stored one";

}

// Time 21:54 and date 05/03/2009 set by keys in the organiser's clock menu
// are on the idle screen and stay in the clock across a power cycle that
// keeps it (the power key); the editors show them after the next start.
TEST_F(SettingsScreen, TimeAndDateSetByKeysAreReadBackAfterAPowerCycle) {
  const auto type = [this](const char* pp_Keys) {
    for (const char* c = pp_Keys; *c != 0; ++c) {
      Key key;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *c), &key));
      Press(key);
    }
  };
  Start(mcc_org_clock);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kSend);  // set time
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  type("2154");
  ExpectScreen("set-time-typed");
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S, 10 * kSecond));
  Press(Key::kDown);
  Press(Key::kSend);  // set date
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond);
  type("05032009");
  ExpectScreen("set-date-typed");
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  handset->RunFor(3 * kSecond);
  // The idle screen with its texts at the top shows them (the minute has
  // not turned yet).
  handset->Inject([] { gv_idletext = 1; });
  Start(mcc_lk_idle_screen);
  EXPECT_TRUE(handset->RunUntil([] { return std::string(ga_TimeString) == "21:54"; }, 5 * kSecond));
  EXPECT_STREQ(ga_DateString, "Thu 05 Mar");
  EXPECT_STREQ(ga_TimeString, "21:54");
  ExpectScreen("set-time-idle");
  handset->PowerOffKeepingClock();
  Boot();
  // Read back on their screens: the editors start from the clock.
  Start(mcc_org_clock);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  const std::string vl_Time = ga_OrgTimeField;
  EXPECT_TRUE(vl_Time == "21:54" || vl_Time == "21:55") << vl_Time << " (the clock ran on for the boot)";
  Press(Key::kRsk);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_STREQ(ga_OrgDateField, "05/03/2009");
  Press(Key::kEnd);
}

// The SMS and MMS alert menus of the display and sound menu: the tone, the
// alert type and the repetition chosen by keys are what the message alerts
// read.
TEST_F(SettingsScreen, MessageAlertsChosenByKeys) {
  // Opens entry vp_Entry (cursor from vp_From) of item vp_Item of the
  // alert menu and picks it; back in the alert menu after the report.
  const auto pick = [this](int vp_Item, int vp_From, int vp_Entry) {
    Press(Key::kDown, vp_Item);
    Press(Key::kSend);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    if (vp_Entry > vp_From) Press(Key::kDown, vp_Entry - vp_From);
    if (vp_Entry < vp_From) Press(Key::kUp, vp_From - vp_Entry);
    Press(Key::kLsk);
    ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    if (vp_Item > 0) Press(Key::kUp, vp_Item);
  };
  Start(mcc_set_display_sound);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 8);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("set-sms-alert");
  // The lists open on the stored choice, the two-entry one too ("On"
  // first, so the stored 1 is its first entry).
  pick(0, sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TONE), 3);  // tone 4
  pick(1, sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TYPE), 2);  // vibration
  pick(2, 1 - sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_REPETITION), 0);  // on
  EXPECT_EQ(sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TONE), 3);
  EXPECT_EQ(sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TYPE), 2);
  EXPECT_EQ(sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_REPETITION), 1);
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  Start(mcc_set_display_sound);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 9);
  Press(Key::kSend);  // MMS alert
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  pick(0, mms4_0read_eeprom(MMS_EEPROM_TONE), 1);
  pick(1, mms4_0read_eeprom(MMS_EEPROM_ALERT_TYPE), 3);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_TONE), 1);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_ALERT_TYPE), 3);
  Press(Key::kEnd);
}

// The SMS alert type list previews the highlighted type: "Vibration" pulses
// the vibrator (bit 3 of the GPIO register) six times, as a message alert
// does, and leaves it off.
TEST_F(SettingsScreen, TheVibrationPreviewOfTheSmsAlertPulsesSixTimes) {
  constexpr u16 k_Vibrator = 0x0008;
  // Rising edges of the vibrator over vp_Ns, sampled every 10 ms.
  const auto pulses = [this](u64 vp_Ns) {
    int n = 0;
    bool on = (hostchip_Read16(HOSTCHIP_GPIO) & k_Vibrator) != 0;
    for (u64 t = 0; t < vp_Ns; t += kSecond / 100) {
      handset->RunFor(kSecond / 100);
      const bool now = (hostchip_Read16(HOSTCHIP_GPIO) & k_Vibrator) != 0;
      n += now && !on;
      on = now;
    }
    return n;
  };
  Start(mcc_set_display_sound);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 8);
  Press(Key::kSend);  // SMS alert
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown);
  Press(Key::kSend);  // alert type, on the stored type
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  // To "Tone" (1), which does not vibrate, then down to "Vibration" (2).
  const u8 vl_From = sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TYPE);
  if (vl_From != 1) Press(vl_From > 1 ? Key::kUp : Key::kDown, vl_From > 1 ? vl_From - 1 : 1 - vl_From);
  EXPECT_EQ(pulses(kSecond), 0);
  EXPECT_EQ(hostchip_Read16(HOSTCHIP_GPIO) & k_Vibrator, 0);
  Press(Key::kDown);
  // The key presses take some of the first pulse; the train's five others
  // and the end follow.
  const int n = pulses(3 * kSecond);
  EXPECT_GE(n, 5);
  EXPECT_LE(n, 6);
  EXPECT_EQ(hostchip_Read16(HOSTCHIP_GPIO) & k_Vibrator, 0) << "off after the train";
  Press(Key::kEnd);
}

// The main display's contrast in its pop-up: a step down is applied at once
// and stored by soft key 1; a step taken back by the clear key restores the
// stored level.
TEST_F(SettingsScreen, ContrastChosenByKeys) {
  const auto stored = [] { return hfd2_30ReadBlockNameInRamImage(0x0F68)[3]; };
  Start(mcc_set_display_sound);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 4);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  const u8 vl_From = gv_MainContrastLevel;
  ASSERT_GE(vl_From, 2);
  ASSERT_LE(vl_From, 5);
  Press(Key::kDown);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  ExpectScreen("set-contrast");
  EXPECT_EQ(gv_MainContrastLevel, vl_From - 1);
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(stored(), vl_From - 1);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  Press(Key::kDown);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  EXPECT_EQ(gv_MainContrastLevel, vl_From - 2 < 1 ? 1 : vl_From - 2);
  Press(Key::kClear);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(gv_MainContrastLevel, vl_From - 1) << "the stored level back";
  EXPECT_EQ(stored(), vl_From - 1);
  Press(Key::kEnd);
}

// The resets behind the phone password: "All settings" registers a first
// password and then sets the factory values; "Phone settings" refuses a
// wrong password and resets with the right one.
TEST_F(SettingsScreen, ResetsBehindThePhonePassword) {
  const auto type = [this](const char* pp_Keys) {
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << gs_look.s_me.v_State;
    handset->RunFor(kSecond / 2);
    for (const char* c = pp_Keys; *c != 0; ++c) {
      Key key;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *c), &key));
      Press(key);
    }
    Press(Key::kLsk);
  };
  const auto open = [this](int vp_Entry) {
    Start(mcc_set_main_menu);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kDown, 7);
    Press(Key::kSend);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kDown, vp_Entry);
    Press(Key::kSend);
    ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
    Press(Key::kLsk);
    handset->RunFor(kSecond);
  };
  ASSERT_FALSE(sec1_2PasswordRegistered());
  handset->Inject([] {
    for (const auto& [id, v] : {std::pair<u8, u8>{SET_ITEM_RING_VOLUME, 2}, {SET_ITEM_KEYTONE_ALERT, 0},
                                {SET_ITEM_MINUTE_MINDER, 1}, {SET_ITEM_BACKLIGHT, 3}, {SET_ITEM_AUTO_REDIAL, 0}})
      set1_1write_eeprom(id, &v);
  });
  open(2);  // all settings
  type("1234");  // a first password
  handset->RunFor(kSecond);
  type("1234");  // confirmed
  ASSERT_TRUE(handset->RunUntil([] { return sec1_2PasswordRegistered(); }, 10 * kSecond));
  ASSERT_TRUE(handset->RunUntil([] { return *set1_0read_eeprom(SET_ITEM_RING_VOLUME) == 5; }, 10 * kSecond));
  EXPECT_EQ(Item(SET_ITEM_LINE_MELODY), 1);
  EXPECT_EQ(Item(SET_ITEM_KEYTONE_ALERT), 1);
  EXPECT_EQ(Item(SET_ITEM_MINUTE_MINDER), 0);
  EXPECT_EQ(Item(SET_ITEM_BACKLIGHT), 0);
  EXPECT_EQ(Item(SET_ITEM_AUTO_REDIAL), 1);
  EXPECT_EQ(Item(SET_ITEM_ALERT_TYPE), 0);
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 20 * kSecond));
  Press(Key::kEnd);
  handset->RunFor(kSecond);

  handset->Inject([] {
    const u8 off = 0, on = 1;
    set1_1write_eeprom(SET_ITEM_AUTO_REDIAL, &off);
    set1_1write_eeprom(SET_ITEM_MINUTE_MINDER, &on);
  });
  open(1);  // phone settings
  type("9999");
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(DspReportStr, "Wrong password");
  EXPECT_EQ(Item(SET_ITEM_AUTO_REDIAL), 0) << "nothing reset";
  handset->RunFor(3 * kSecond);
  type("1234");
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(DspReportStr, "Changed");
  EXPECT_EQ(Item(SET_ITEM_AUTO_REDIAL), 1);
  EXPECT_EQ(Item(SET_ITEM_MINUTE_MINDER), 1) << "a sound setting, kept by the phone reset";
  Press(Key::kEnd);
}

// The media box's menu: images behind the privacy password while the mask
// protects them (a wrong one asks again), sounds, not protected, without.
TEST_F(SettingsScreen, MediaBoxImagesBehindThePrivacyPassword) {
  const auto type = [this](const char* pp_Keys) {
    ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << gs_look.s_me.v_State;
    handset->RunFor(kSecond / 2);
    for (const char* c = pp_Keys; *c != 0; ++c) {
      Key key;
      ASSERT_TRUE(harness::KeyByName(std::string(1, *c), &key));
      Press(key);
    }
    Press(Key::kLsk);
  };
  handset->Inject([] {
    ASSERT_TRUE(sec1_4SavePassword("1234"));
    const u8 v = 8;
    set1_1write_eeprom(SET_ITEM_PRIVACY, &v);
  });
  Start(mcc_mbox_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kSend);  // images
  type("9999");
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(DspReportStr, "Wrong password");
  type("1234");
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(DspReportStr, "Empty") << "the media box's images (none here)";
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  // Sounds are not protected: no password.
  Start(mcc_mbox_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(DspReportStr, "Empty");
  Press(Key::kEnd);
}

// The wallpaper browser (the wallpaper menu's first entry) opens on the
// stored wallpaper; the arrows step round the four built-in ones; clear
// goes back without a change, soft key 1 and the confirmation store the
// shown one.
TEST_F(SettingsScreen, WallpaperChosenInTheBrowser) {
  const auto stored = [] { return hfd2_30ReadBlockNameInRamImage(0x0F68)[0]; };
  const auto open = [this] {
    Start(mcc_set_display_sound);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kDown, 13);  // wallpaper, the last item
    Press(Key::kSend);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kSend);  // the built-in images
    ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  };
  ASSERT_EQ(stored(), 0);
  open();
  EXPECT_EQ(gv_WallpaperIndex, 0);
  ExpectScreen("set-wallpaper-1");
  Press(Key::kRight, 2);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  EXPECT_EQ(gv_WallpaperIndex, 2);
  Press(Key::kLeft, 3);  // 1, 0, then round to 3
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  EXPECT_EQ(gv_WallpaperIndex, 3);
  ExpectScreen("set-wallpaper-4");
  Press(Key::kClear);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(gv_wallpaper, 0) << "nothing stored by going back";
  EXPECT_EQ(stored(), 0);
  Press(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  EXPECT_EQ(gv_WallpaperIndex, 0) << "the stored one again";
  Press(Key::kUp);  // round to 3
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  ExpectScreen("set-wallpaper-confirm");
  EXPECT_EQ(stored(), 0) << "not before the confirmation";
  Press(Key::kRsk);  // no: the browser again
  ASSERT_TRUE(AwaitWait(MCC_GETKEY_S));
  EXPECT_EQ(gv_WallpaperIndex, 3);
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  EXPECT_EQ(gv_wallpaper, 3);
  EXPECT_EQ(stored(), 3);
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  open();
  EXPECT_EQ(gv_WallpaperIndex, 3) << "opens on the stored wallpaper";
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  EXPECT_EQ(gs_look.s_me.v_State, 0) << "END leaves the menus";
}

// Two pictures of the media box offered by the wallpaper menu's second
// entry: the list, a picture on the whole screen, the next one, and the
// confirmed one stored as the idle wallpaper; with images protected the
// phone password comes first.
TEST_F(SettingsScreen, WallpaperFromAPictureOfTheMediaBox) {
  ASSERT_TRUE(handset->RunUntil(BoxFoldersExist, 20 * kSecond));
  handset->Inject([] {
    PutPicture(0, "frame");
    PutPicture(1, "cross", true);
    mbox0_0init();
  });
  handset->RunFor(kSecond / 10);
  ASSERT_EQ(gv_NbImage, 2);
  const auto open = [this] {
    Start(mcc_set_display_sound);
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    Press(Key::kUp);
    Press(Key::kSend);  // wallpaper
    ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
    handset->RunFor(kSecond / 2);
    ExpectScreen("set-wallpaper-menu");
    Press(Key::kDown);
    Press(Key::kSend);  // my pictures
  };
  open();
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_STREQ(gv_MboxScreenText, ">frame\n cross\n");
  ExpectScreen("set-user-images");
  Press(Key::kDown);
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_STREQ(gv_MboxScreenText, " frame\n>cross\n");
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_STREQ(gs_MboxView.a_Counter, "2/2");
  ExpectScreen("set-user-image");
  Press(Key::kRight);  // round to the first
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_STREQ(gs_MboxView.a_Counter, "1/2");
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  Press(Key::kRsk);  // no: the picture again, nothing stored
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_EQ(gv_wallpaper, 0);
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(DspReportStr, "Saved");
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S)) << "back in the wallpaper menu";
  EXPECT_EQ(gv_wallpaper, LK_WALLPAPER_MBOX + 0);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F68)[0], LK_WALLPAPER_MBOX + 0);
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  // The list opens on the wallpaper; with images protected only after the
  // password.
  handset->Inject([] {
    ASSERT_TRUE(sec1_4SavePassword("1234"));
    const u8 v = 8;
    set1_1write_eeprom(SET_ITEM_PRIVACY, &v);
  });
  open();
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond / 2);
  for (Key k : {Key::k1, Key::k2, Key::k3, Key::k4}) Press(k);
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_USER_EVENT_WAIT_S));
  EXPECT_STREQ(gv_MboxScreenText, ">frame\n cross\n");
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  EXPECT_EQ(gs_look.s_me.v_State, 0);
}

// The customer-service menu: an operator item without a number says so;
// the area code set in its settings menu is stored in the operator block.
TEST_F(SettingsScreen, CustomerServiceMenuByKeys) {
  Start(mcc_customer_service_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("cs-menu");
  Press(Key::kDown);
  Press(Key::kSend);  // customer manager, none stored: said, then its editor
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  EXPECT_STREQ(DspReportStr, "Customer Manager Number not entered");
  Press(Key::kEnd);
  handset->RunFor(kSecond);
  Start(mcc_customer_service_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 3);
  Press(Key::kSend);  // settings
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  ExpectScreen("cs-settings");
  Press(Key::kDown, 3);
  Press(Key::kSend);  // area code
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S));
  handset->RunFor(kSecond / 2);
  for (Key k : {Key::k0, Key::k1, Key::k0}) Press(k);
  Press(Key::kLsk);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S));
  EXPECT_STREQ(DspReportStr, "Saved");
  const u8* b = hfd2_30ReadBlockNameInRamImage(0x0F70);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(b), "010");
  Press(Key::kEnd);
}

// A battery that runs low (the converter's voltage down to the lowest
// level, above the switch-off): the alert "Battery low" over the idle
// screen, then the battery icon flashing between the empty and the one-bar
// picture; the handset stays on.
TEST_F(SettingsScreen, LowBatteryRaisesTheAlertAndFlashesTheBatteryIcon) {
  handset->Inject([] { hostdsp_SetBattery(3'420'000, 25'000'000); });
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 5 * 60 * kSecond));
  EXPECT_STREQ(DspReportStr, "Battery low");
  EXPECT_EQ(gv_BatLevel, 0);
  ExpectScreen("pap-battery-low");
  const auto& r = ga_MainIndicator[LK_IND_BATTERY];
  ASSERT_TRUE(handset->RunUntil([&r] { return gv_BatLevel == 0 && r.v_State == LK_IND_STATE_FLASH; },
                                5 * 60 * kSecond));
  EXPECT_NE(gv_LowBattery, 0);
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == 0; }, 10 * kSecond)) << "the alert ends";
  static bool s_Seen[2];
  s_Seen[0] = s_Seen[1] = false;
  handset->RunUntil([&r] {
    if (r.v_CurStep < 2) s_Seen[r.v_CurStep] = true;
    return false;
  }, 20 * kSecond);
  EXPECT_TRUE(s_Seen[0] && s_Seen[1]) << "the icon flashes";
  EXPECT_TRUE(handset->Powered());
  EXPECT_EQ(gv_Lowbattery_off, 0);
}

// The alert over an open menu: the menu comes back after it, on the same
// item (the greeting, whose editor then opens).
TEST_F(SettingsScreen, LowBatteryAlertOverAMenuGivesTheMenuBack) {
  Start(mcc_set_main_menu);
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  Press(Key::kDown, 6);
  handset->Inject([] { hostdsp_SetBattery(3'420'000, 25'000'000); });
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 5 * 60 * kSecond));
  EXPECT_STREQ(DspReportStr, "Battery low");
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_NAVIG_S; }, 10 * kSecond));
  EXPECT_EQ(MaxItemMenu, 10) << "the phone settings menu";
  Press(Key::kSend);
  EXPECT_TRUE(AwaitWait(MCC_EDIT_S)) << "the greeting's editor";
  Press(Key::kEnd);
}

}  // namespace
