// The settings, customer-service and phonebook menus walked by keys from
// the idle screen: every item of every menu level (two below the grid)
// selected once, the screen it opens written as a PNG into the build tree.
// A static menu's labels are its first text plus the item's place, and the
// screens they open are titled the same way, so each label must be the
// text its row names; no opened screen shows a text the table lacks. Then
// every script the menus reach is read for the texts it names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "handsetkeys.h"
#include "harness.h"
#include "hostlcd.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk8text.h"
#include "lk9scripts.h"
#include "look.h"
#include "shell.h"

namespace {

using harness::Key;
using handsetcell::kSecond;

// "Text 0123" and "文本0123" are what the generator writes for a number
// that has no text.
bool Placeholder(const std::string& t) {
  for (const std::string prefix : {"Text ", "文本"})
    if (t.size() == prefix.size() + 4 && t.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}
bool IsItemOp(u8 op) {
  return (op >= MCC_NAVIGSA && op <= MCC_ENAVIGEA) || op == MCC_NAVIGSD || op == MCC_ENAVIGSD || op == MCC_INAVIGSD;
}

struct Opened {
  std::string path, label, title;
};

// The menu instruction of the menu waiting for keys, null for a menu
// whose item strings are built from its items' own texts or a list.
const t_mcc* MenuOf() {
  const t_mcc* p = gs_look.s_me.p_mcc;
  for (int i = 0; p != nullptr && i < LK_MENU_STRINGS + 2; ++i, --p)
    if (p->v_ctrl_code == MCC_MENU || p->v_ctrl_code == MCC_DYNMENU) return p;
  return nullptr;
}
const t_mcc* StaticMenu() {
  const t_mcc* p = MenuOf();
  return p != nullptr && p->v_ctrl_code == MCC_MENU && (p->v_attrib4 & (MENU_OWN_STRINGS | MENU_PICTURE)) == 0 ? p
                                                                                                               : nullptr;
}
// A line's text without the spaces and the setting lists' mark before it.
std::string Trimmed(const char* pp_Text) {
  std::string t = pp_Text != nullptr ? pp_Text : "";
  while (!t.empty() && (t.front() == ' ' || t.front() == '*')) t.erase(t.begin());
  return t;
}

class SettingsTour : public handsetkeys::OnIdle {
 protected:
  // A person's pace between keys.
  bool Key1(Key k) {
    const bool ok = Press(k);
    handset->RunFor(kSecond / 2);
    return ok;
  }
  static bool InMenu() { return gs_look.s_me.v_State == MCC_NAVIG_S || gs_look.s_me.v_State == MCC_NAVIGSD_S; }
  // Back on the idle screen, 35 s for the light to go off (Press lights it
  // as a first key does), then the menu key, the grid's digit and the
  // path's items (DOWN so often, then select).
  bool Reach(Key vp_Digit, const std::vector<int>& pp_Path) {
    for (int i = 0; i < 4 && !(gs_look.s_me.p_mcc == nullptr || gs_look.s_me.v_State == 0); ++i) Key1(Key::kEnd);
    handset->RunFor(35 * kSecond);
    Key1(Key::kLsk);
    if (!handset->RunUntil(InMenu, 5 * kSecond)) return false;
    Key1(vp_Digit);
    for (int p : pp_Path) {
      if (!handset->RunUntil(InMenu, 5 * kSecond)) return false;
      for (int i = 0; i < p; ++i) Key1(Key::kDown);
      Key1(Key::kLsk);
    }
    handset->RunFor(kSecond);
    return InMenu();
  }
  // Every item of the menu at the path; a menu level an item opens is
  // walked in turn (setting lists are not: their items store a choice).
  void Walk(const char* pp_Name, Key vp_Digit, std::vector<int> pp_Path) {
    ASSERT_TRUE(Reach(vp_Digit, pp_Path)) << pp_Name;
    const t_mcc* pl_Menu = MenuOf();
    const int n = MaxItemMenu;
    std::vector<std::string> labels;
    for (int i = 0; i < n; ++i) labels.emplace_back(Trimmed(MenuString[i]));
    // A static menu shows its first text plus the item's place, and titles
    // the screen an item opens the same way: the row's own text, which
    // names what it opens, must be that label.
    if (const t_mcc* m = StaticMenu()) {
      const t_mcc* item = m + 1;
      for (int i = 0; i < n && IsItemOp(item->v_ctrl_code); ++item) {
        if (*lk_get_text(item->v_attrib5) == 0) continue;  // hidden
        EXPECT_EQ(labels[i], Trimmed(lk_get_text(item->v_attrib5))) << pp_Name << " item " << i;
        ++i;
      }
    }
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        ASSERT_TRUE(Reach(vp_Digit, pp_Path)) << pp_Name << " item " << i;
      }
      for (int k = 0; k < i; ++k) Key1(Key::kDown);
      Key1(Key::kLsk);
      handset->RunFor(kSecond);
      std::string name = pp_Name;
      for (int p : pp_Path) name += "-" + std::to_string(p);
      name += "-" + std::to_string(i);
      const std::string png = std::string(SET_TOUR_DIR) + "/" + name + ".png";
      hostlcd_WritePng(png);
      opened.push_back({png, labels[i], Title()});
      EXPECT_FALSE(Placeholder(Title())) << png;
      for (int k = 0; InMenu() && k < MaxItemMenu && k < LK_MENU_STRINGS; ++k) {
        EXPECT_FALSE(Placeholder(Trimmed(MenuString[k]))) << png << " line " << k;
      }
      const bool vl_Deeper = InMenu() && MenuOf() != pl_Menu && StaticMenu() != nullptr;
      if (vl_Deeper && pp_Path.size() < 2) {
        std::vector<int> sub = pp_Path;
        sub.push_back(i);
        Walk(pp_Name, vp_Digit, sub);
      }
    }
  }
  std::vector<Opened> opened;
};

TEST_F(SettingsTour, EveryItemOpensTheScreenItsLabelNames) {
  Boot();
  Walk("phone", Key::k9, {});
  Walk("display", Key::k8, {});
  Walk("service", Key::k7, {});
  Walk("phonebook", Key::k2, {});
  ASSERT_FALSE(opened.empty());
  std::string files;
  for (const Opened& o : opened) {
    std::printf("%-20s %-24s %s\n", o.path.substr(o.path.rfind('/') + 1).c_str(), o.label.c_str(), o.title.c_str());
    EXPECT_NE(o.label, "") << o.path;
    files += " " + o.path;
  }
  // A contact sheet of the screens, each under its file's name.
  if (!fixture::Have("montage")) return;
  const std::string sheet = std::string(SET_TOUR_DIR) + "/sheet.png";
  int status = -1;
  const std::string out = fixture::Shell(
      "montage -label '%t' -pointsize 9 -tile 8x -geometry 128x128+4+14" + files + " " + sheet + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  std::printf("contact sheet %s\n", sheet.c_str());
}

// A fresh handset by keys: the settings screens open on the factory values
// (ring volume 5, key tones on, backlight 10 s, alert type ring, connection
// tone on, any-key answer on, auto redial on).
TEST_F(SettingsTour, AFreshHandsetsScreensShowTheFactoryValues) {
  Boot();
  struct Screen {
    Key digit;
    int item;
    const char* golden;
  } screens[] = {
      {Key::k8, 0, "fresh-ring-volume"},     {Key::k8, 1, "fresh-key-tones"},
      {Key::k8, 3, "fresh-backlight"},       {Key::k8, 5, "fresh-alert-type"},
      {Key::k8, 7, "fresh-connection-tone"}, {Key::k9, 3, "fresh-anykey-answer"},
      {Key::k9, 4, "fresh-auto-redial"},
  };
  for (const Screen& sc : screens) {
    ASSERT_TRUE(Reach(sc.digit, {})) << sc.golden;
    for (int k = 0; k < sc.item; ++k) Key1(Key::kDown);
    Key1(Key::kLsk);
    handset->RunFor(kSecond);
    EXPECT_EQ(handset->ExpectScreen(std::string(SET_GOLDEN_DIR) + "/" + sc.golden + ".png"), "");
  }
}

// Setting lists by keys open with the cursor on the marked value: soft key
// 1 without a move keeps it (the list reopens as it was); one step down and
// soft key 1 take the next value, which the reopened list marks and
// highlights. Two-value lists from either row, longer ones from the first,
// a middle and the last row (down from the last wraps to the first).
TEST_F(SettingsTour, SettingListsOpenOnTheirValue) {
  Boot();
  struct List {
    const char* name;
    Key digit;
    int item;
  } lists[] = {
      {"auto-redial", Key::k9, 4},     // on, of on / off
      {"minute-minder", Key::k8, 6},   // off, of on / off
      {"backlight", Key::k8, 3},       // 10 s, the first of five
      {"idle-text", Key::k8, 11},      // top, the middle of three
      {"input-language", Key::k9, 5},  // English, the last of four
  };
  const auto Golden = [](const std::string& name) { return std::string(SET_GOLDEN_DIR) + "/" + name + ".png"; };
  for (const List& li : lists) {
    SCOPED_TRACE(li.name);
    const auto Open = [this, &li] {
      if (!Reach(li.digit, {})) return false;
      for (int k = 0; k < li.item; ++k) Key1(Key::kDown);
      Key1(Key::kLsk);
      handset->RunFor(kSecond);
      return InMenu();
    };
    const auto Choose = [this](int vp_Downs) {
      for (int k = 0; k < vp_Downs; ++k) Key1(Key::kDown);
      Key1(Key::kLsk);
      handset->RunFor(3 * kSecond);
    };
    ASSERT_TRUE(Open());
    const std::string open = std::string("onvalue-") + li.name + "-open";
    EXPECT_EQ(handset->ExpectScreen(Golden(open)), "") << "the marked value highlighted";
    const std::vector<u16> vl_Opened = handset->Screen();
    Choose(0);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(handset->Screen() == vl_Opened) << "soft key 1 without a move kept the value";
    Choose(1);
    ASSERT_TRUE(Open());
    EXPECT_FALSE(handset->Screen() == vl_Opened) << "one step down changed the value";
    EXPECT_EQ(handset->ExpectScreen(Golden(std::string("onvalue-") + li.name + "-changed")), "")
        << "the new value marked and highlighted";
  }
}

// The dim time by keys: the factory 5 s after the 10 s light, then "30
// seconds" chosen: the panel stays lit (dimmed) 40 s after a key; after a
// restart the list shows the choice and the light holds it.
TEST_F(SettingsTour, TheDimTimeSetByKeysHoldsAfterARestart) {
  Boot();
  handset->RunFor(35 * kSecond);
  ASSERT_TRUE(handset->PanelDark());
  Key1(Key::kEnd);  // wakes the panel
  ASSERT_FALSE(handset->PanelDark());
  handset->RunFor(20 * kSecond);
  EXPECT_TRUE(handset->PanelDark()) << "10 s lit and 5 s dimmed";
  const auto OpenDim = [this] {
    if (!Reach(Key::k8, {})) return false;
    for (int k = 0; k < 10; ++k) Key1(Key::kDown);  // Dim
    Key1(Key::kLsk);
    handset->RunFor(kSecond);
    return InMenu();
  };
  ASSERT_TRUE(OpenDim());
  Key1(Key::kDown);  // from the factory 5 s to 30 s
  Key1(Key::kLsk);
  handset->RunFor(3 * kSecond);
  for (int i = 0; i < 4 && !Idle(2 * kSecond); ++i) Key1(Key::kEnd);
  ASSERT_TRUE(Idle());
  handset->RunFor(25 * kSecond);
  EXPECT_FALSE(handset->PanelDark()) << "dimmed, not dark, 25 s after the last key";
  handset->RunFor(20 * kSecond);
  EXPECT_TRUE(handset->PanelDark());
  // Switched off and on again by the power key.
  Key1(Key::kEnd);  // wakes the panel
  handset->PressKey(Key::kEnd, harness::kPowerKeyNs + kSecond);
  ASSERT_TRUE(handset->RunUntil([this] { return !handset->Powered(); }, 30 * kSecond));
  handset->RunFor(5 * kSecond);
  ASSERT_TRUE(handset->PressKey(Key::kEnd, harness::kPowerKeyNs + kSecond));
  ASSERT_TRUE(handset->Powered());
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  ASSERT_TRUE(OpenDim());
  EXPECT_EQ(handset->ExpectScreen(std::string(SET_GOLDEN_DIR) + "/dim-stored.png"), "");
  for (int i = 0; i < 4 && !Idle(2 * kSecond); ++i) Key1(Key::kEnd);
  ASSERT_TRUE(Idle());
  handset->RunFor(25 * kSecond);
  EXPECT_FALSE(handset->PanelDark()) << "the stored dim time in effect";
}

// The date and time on the idle screen by keys: at the top from the
// factory, set to the bottom, shown there, and still so after the power
// key's switch-off and on.
TEST_F(SettingsTour, TheIdleDateAndTimeSetByKeysShowAndHoldAfterARestart) {
  Boot();
  const auto Golden = [](const char* name) { return std::string(SET_GOLDEN_DIR) + "/" + name + ".png"; };
  ASSERT_TRUE(Reach(Key::k8, {}));
  for (int k = 0; k < 11; ++k) Key1(Key::kDown);
  Key1(Key::kLsk);
  handset->RunFor(kSecond);
  ASSERT_TRUE(InMenu());
  EXPECT_EQ(handset->ExpectScreen(Golden("idle-text-list")), "");
  Key1(Key::kDown);  // Bottom
  Key1(Key::kLsk);
  handset->RunFor(3 * kSecond);
  for (int i = 0; i < 4 && !Idle(2 * kSecond); ++i) Key1(Key::kEnd);
  ASSERT_TRUE(Idle());
  handset->RunFor(2 * kSecond);
  EXPECT_EQ(handset->ExpectScreen(Golden("idle-text-bottom")), "");
  Key1(Key::kEnd);
  handset->PressKey(Key::kEnd, harness::kPowerKeyNs + kSecond);
  ASSERT_TRUE(handset->RunUntil([this] { return !handset->Powered(); }, 30 * kSecond));
  handset->RunFor(5 * kSecond);
  ASSERT_TRUE(handset->PressKey(Key::kEnd, harness::kPowerKeyNs + kSecond));
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  handset->RunFor(5 * kSecond);
  EXPECT_EQ(handset->ExpectScreen(Golden("idle-text-bottom-restarted")), "");
}

// The power on/off tone by keys: the power-on melody (123) at a factory
// power-on; "Off" chosen, the power key's switch-off and on: no switch-on
// melody.
TEST_F(SettingsTour, ThePowerToneSetOffByKeysSilencesTheNextPowerOn) {
  const auto SwitchOnMelodies = [this](size_t vp_From) {
    int n = 0;
    for (size_t i = vp_From; i < seen.size(); ++i)
      if ((seen[i].op == 0x0C00 || seen[i].op == 0x0C58) && seen[i].body.size() > 1 && seen[i].body[0] == 0 &&
          seen[i].body[1] == 123)
        ++n;
    return n;
  };
  Boot();
  EXPECT_GE(SwitchOnMelodies(0), 1) << "the factory tone on";
  ASSERT_TRUE(Reach(Key::k8, {}));
  for (int k = 0; k < 12; ++k) Key1(Key::kDown);  // the power on/off tone
  Key1(Key::kLsk);
  handset->RunFor(kSecond);
  ASSERT_TRUE(InMenu());
  // The list opens on the factory "On"; one step down is "Off".
  Key1(Key::kDown);
  Key1(Key::kLsk);  // Off
  handset->RunFor(3 * kSecond);
  for (int i = 0; i < 4 && !Idle(2 * kSecond); ++i) Key1(Key::kEnd);
  ASSERT_TRUE(Idle());
  Key1(Key::kEnd);
  handset->PressKey(Key::kEnd, harness::kPowerKeyNs + kSecond);
  ASSERT_TRUE(handset->RunUntil([this] { return !handset->Powered(); }, 30 * kSecond));
  handset->RunFor(5 * kSecond);
  const size_t from = seen.size();
  ASSERT_TRUE(handset->PressKey(Key::kEnd, harness::kPowerKeyNs + kSecond));
  ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
  handset->RunFor(5 * kSecond);
  EXPECT_EQ(SwitchOnMelodies(from), 0) << "no switch-on tone";
}

// ---------------------------------------------------------------- texts

// Where a script instruction names a text, by what it is for.
struct Use {
  u16 v_Text;
  std::string where;
};

bool Ends(u8 op) {
  return op == MCC_EXIT || op == MCC_RETURN || op == MCC_TRANSF || op == MCC_RETMENU || op == MCC_JUMPMAIN ||
         op == MCC_JUMPMENU;
}

// Every script the main menu and the idle screen reach (each link
// followed), with the texts its menus, items, reports, confirmations,
// editors and titles name.
std::vector<Use> TextsTheScriptsUse() {
  std::vector<Use> out;
  std::set<const t_mcc*> seen;
  std::vector<const t_mcc*> todo = {mcc_lk_main_menu, mcc_lk_idle_screen};
  char where[64];
  while (!todo.empty()) {
    const t_mcc* p = todo.back();
    todo.pop_back();
    if (p == nullptr || !seen.insert(p).second) continue;
    for (int i = 0; i < 400; ++i, ++p) {
      const u8 op = p->v_ctrl_code;
      std::snprintf(where, sizeof where, "script %p + %d, op %u", static_cast<const void*>(p - i), i, op);
      if (op == MCC_MENU && (p->v_attrib4 & (MENU_OWN_STRINGS | MENU_PICTURE)) == 0 && p->v_attrib2 != 0)
        for (u16 k = 0; k < p->v_attrib3; ++k) out.push_back({static_cast<u16>(p->v_attrib2 + k), where});
      if (IsItemOp(op)) out.push_back({p->v_attrib5, std::string(where) + " item"});
      if ((op == MCC_REPORT || op == MCC_CONFIRM || op == MCC_EDIT) && p->v_attrib4 != 0)
        out.push_back({p->v_attrib4, where});
      if ((op == MCC_TITLE || op == MCC_DISP_TITLE) && p->v_attrib2 != 0) out.push_back({p->v_attrib2, where});
      if (p->p_link != nullptr) todo.push_back(p->p_link);
      if (Ends(op) || op >= NB_MCC_CMD) break;
    }
  }
  return out;
}

// The digits a text ends with ("Alarm1": "1"), empty when none.
std::string TrailingDigits(const std::string& t) {
  size_t n = t.size();
  while (n > 0 && std::isdigit(static_cast<unsigned char>(t[n - 1]))) --n;
  return t.substr(n);
}
// A number at the end of one language's text is in the other's too.
bool DigitsAgree(const std::string& en, const std::string& zh) {
  const std::string a = TrailingDigits(en), b = TrailingDigits(zh);
  return (a.empty() || zh.find(a) != std::string::npos) && (b.empty() || en.find(b) != std::string::npos);
}

TEST(ScriptTexts, EveryTextTheMenusReachReadsInBothLanguages) {
  const std::vector<Use> uses = TextsTheScriptsUse();
  ASSERT_GT(uses.size(), 500u) << "the walk reached the menus";
  std::map<u16, std::string> bad;
  for (const Use& u : uses) {
    if (u.v_Text >= 1922 && u.v_Text <= 1927) continue;  // the toolkit's prompts
    if (u.v_Text == 0xFFFF) continue;  // the edit buffer's text
    if (u.v_Text >= LK_NB_ENGLISH_TEXTS) {
      bad.emplace(u.v_Text, "past the table at " + u.where);
      continue;
    }
    const std::string en = English_Texts[u.v_Text], zh = Chinese_S_Texts[u.v_Text];
    if (en.empty() && zh.empty()) continue;  // an item hidden in both
    std::string why;
    if (en.empty() || zh.empty()) why = "empty in one language";
    else if (Placeholder(en) || Placeholder(zh)) why = "no text";
    else if (!DigitsAgree(en, zh))
      why = "a number in one language only";
    if (!why.empty()) bad.emplace(u.v_Text, why + " (" + en + " / " + zh + ") at " + u.where);
  }
  for (const auto& [n, why] : bad) ADD_FAILURE() << "text " << n << ": " << why;
  std::printf("%zu uses of texts checked, %zu texts wrong\n", uses.size(), bad.size());
}

}  // namespace
