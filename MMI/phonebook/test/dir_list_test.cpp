// The merged list: the lines a user sees while scrolling, checked against
// a reference merge of the two lists by name key (SIM first on equal keys).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "din3gd.h"
#include "dirtest.h"

namespace dirtest {
namespace {

// One line of the merged list. The store is kept beside the name because both stores may hold the
// same name, and a wrong order of such a pair would not show in the names alone.
struct Entry {
  std::string name;
  bool sim;
};

// Plays the script's part around the scroll actions: Lists() sets the two stores, Open() builds
// the window, and Down() and Up() move the cursor and then read the line it landed on. The window
// itself lives in globals indexed by line, so Lists() has to come before Open(), and Open() before
// a walk.
class DirList : public DirTest {
 protected:
  // Store contents in store order. The cursors in ga_SimIndex and ga_PhoneIndex count from 1, so
  // cursor 1 means element 0, and cursor 0 means no candidate.
  std::vector<std::string> sim, phone;

  void Lists(std::vector<std::string> vp_Sim, std::vector<std::string> vp_Phone) {
    sim = std::move(vp_Sim);
    phone = std::move(vp_Phone);
    // The totals must agree with the vectors, because Settle() uses the cursors the scroll actions
    // leave behind as subscripts without a range check.
    gv_NbFullRecords = static_cast<u16>(sim.size());
    SMPBTotalRecord = static_cast<u16>(phone.size());
  }
  // What the script does between the steps: read both candidates of a line
  // and choose.
  void Settle(u8 L) {
    // The selection takes no argument, so the line is handed over in this global.
    gv_NbTotalDspIndex = L;
    // A cursor of 0 leaves the name of that line as it was; otherwise the 1-based cursor is turned
    // into a subscript, so cursor 3 reads sim[2].
    if (ga_SimIndex[L].Index != 0)
      dir_Copy(ga_DirSIMName[L], sizeof ga_DirSIMName[L], sim[ga_SimIndex[L].Index - 1].c_str());
    if (ga_PhoneIndex[L].Index != 0)
      dir_Copy(ga_DirFLASHName[L], sizeof ga_DirFLASHName[L], phone[ga_PhoneIndex[L].Index - 1].c_str());
    // Comes last, so that both candidate names of the line are in place when one is chosen.
    CaseTASK_DIR_SIM_SMPB_SELECTION();
  }
  // The list opened at its first entry: line 0, then the lines below it.
  void Open() {
    ga_SimIndex[0] = {static_cast<u16>(sim.empty() ? 0 : 1), 0, 0};
    ga_PhoneIndex[0] = {static_cast<u16>(phone.empty() ? 0 : 1), 0, 0};
    // Clears the direction a previous walk left, since the tests open the list again after walking
    // it.
    CurrentDirection = 0;
    gv_NbTotalDspIndex = 0;
    Settle(0);
    // The window has three lines at most. Two entries give n = 2 and one step down; with no
    // entries or one, the loop does not run.
    const size_t n = std::min<size_t>(sim.size() + phone.size(), 3);
    for (size_t i = 1; i < n; ++i) {
      // The step moves the line number itself, so the line to settle is read back from
      // gv_NbTotalDspIndex and not taken from i.
      TotalNextDownScroll();
      Settle(gv_NbTotalDspIndex);
    }
    gv_NbTotalDspIndex = 0;
  }
  Entry Shown() const {
    const u8 L = gv_NbTotalDspIndex;
    // The low four bits tell the store: zero means the SIM's candidate is shown on this line,
    // another value the phone's. The upper bits are masked off.
    const bool s = (ga_SimPhoneId[L] & 0x0F) == 0;
    return {s ? ga_DirSIMName[L] : ga_DirFLASHName[L], s};
  }
  Entry Down() {
    CaseTASK_DIR_SMPB_SCROLL_DOWN_NEW();
    Settle(gv_NbTotalDspIndex);
    return Shown();
  }
  Entry Up() {
    CaseTASK_DIR_SMPB_SCROLL_UP_NEW();
    Settle(gv_NbTotalDspIndex);
    return Shown();
  }
  // The reference order.
  std::vector<Entry> Merged() const {
    std::vector<std::pair<std::vector<u8>, Entry>> v;
    // The key, not the spelling, decides the order, so names such as "Xu" and "xu" can be equal
    // here.
    auto Key = [](const std::string& n) {
      std::vector<u8> k(SMPB_KEY_SIZE);
      GetPhbCheckSum(n.c_str(), k.data(), static_cast<int>(n.size()));
      return k;
    };
    for (const std::string& n : sim) v.push_back({Key(n), {n, true}});
    for (const std::string& n : phone) v.push_back({Key(n), {n, false}});
    // On equal keys a SIM entry goes before a phone entry. Two equal entries of one store compare
    // as equivalent, and the stable sort then keeps their store order.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : (a.second.sim && !b.second.sim);
    });
    std::vector<Entry> r;
    for (auto& e : v) r.push_back(e.second);
    return r;
  }
  // The prefix is two characters long; the typed-search test cuts it off again with substr(2).
  static std::string Str(const Entry& e) { return (e.sim ? "S:" : "P:") + e.name; }
  static std::vector<std::string> Strs(const std::vector<Entry>& v) {
    std::vector<std::string> r;
    for (const Entry& e : v) r.push_back(Str(e));
    return r;
  }
  // The entry already shown counts as the first, so n entries take n - 1 steps. WalkUp() differs:
  // it leaves the starting entry out and takes n steps.
  std::vector<std::string> WalkDown(size_t n) {
    std::vector<Entry> r{Shown()};
    for (size_t i = 1; i < n; ++i) r.push_back(Down());
    return Strs(r);
  }
  std::vector<std::string> WalkUp(size_t n) {
    std::vector<Entry> r;
    for (size_t i = 0; i < n; ++i) r.push_back(Up());
    return Strs(r);
  }
};

// Four entries are one more than the window holds, the smallest list that has to scroll. Both
// walks run past an end: down from P:D to S:A, up from S:A to P:D.
TEST_F(DirList, TwoAndTwoScrollBothWays) {
  Lists({"A", "C"}, {"B", "D"});
  Open();
  EXPECT_EQ(WalkDown(6), (std::vector<std::string>{"S:A", "P:B", "S:C", "P:D", "S:A", "P:B"}));
  Open();
  EXPECT_EQ(WalkUp(5), (std::vector<std::string>{"P:D", "S:C", "P:B", "S:A", "P:D"}));
}

TEST_F(DirList, EqualNamesSimFirstDownLastUp) {
  Lists({"Al", "Xu"}, {"xu", "Zed"});
  Open();
  EXPECT_EQ(WalkDown(5), (std::vector<std::string>{"S:Al", "S:Xu", "P:xu", "P:Zed", "S:Al"}));
  Open();
  EXPECT_EQ(WalkUp(4), (std::vector<std::string>{"P:Zed", "P:xu", "S:Xu", "S:Al"}));
}

// Three entries fill the window exactly, so only the cursor line moves and wraps.
TEST_F(DirList, ThreeEntriesNeverScroll) {
  Lists({"A", "C"}, {"B"});
  Open();
  EXPECT_STREQ(ga_DirPhoneNbTotal[0], ga_DirSIMNb[0]);
  std::vector<u8> lines;
  for (int i = 0; i < 4; ++i) {
    CaseTASK_DIR_SMPB_SCROLL_DOWN_NEW();
    lines.push_back(gv_NbTotalDspIndex);
    EXPECT_EQ(ga_SimIndex[0].Index, 1);
    EXPECT_EQ(ga_PhoneIndex[1].Index, 1);
  }
  EXPECT_EQ(lines, (std::vector<u8>{1, 2, 0, 1}));
  CaseTASK_DIR_SMPB_SCROLL_UP_NEW();
  CaseTASK_DIR_SMPB_SCROLL_UP_NEW();
  EXPECT_EQ(gv_NbTotalDspIndex, 2);
}

// With a single phone entry its place is given by OneFlashOrder, set before Open(). Four SIM
// entries come before A5, so the value is 4 + 1 = 5.
TEST_F(DirList, OneCardBetweenSimFourAndFive) {
  Lists({"A1", "A2", "A3", "A4", "A6", "A7"}, {"A5"});
  OneFlashOrder = 5;  // the card falls before SIM entry 5
  Open();
  const std::vector<std::string> down = {"S:A1", "S:A2", "S:A3", "S:A4", "P:A5", "S:A6", "S:A7", "S:A1"};
  EXPECT_EQ(WalkDown(8), down);
  Open();
  EXPECT_EQ(WalkUp(7), (std::vector<std::string>{"S:A7", "S:A6", "P:A5", "S:A4", "S:A3", "S:A2", "S:A1"}));
}

TEST_F(DirList, MatchesTheReferenceMergeBothWays) {
  // A fixed seed gives the same lists on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  auto Name = [&] {
    std::string n;
    // k is drawn once, giving one to four letters out of six; the small alphabet makes equal names
    // in and across the stores likely.
    for (int i = 0, k = 1 + static_cast<int>(rng() % 4); i < k; ++i) n += static_cast<char>('a' + rng() % 6);
    return n;
  };
  for (int round = 0; round < 40; ++round) {
    // Each store gets 2 to 10 entries, so no store needs a single-entry order and the merged list
    // is longer than the window.
    std::vector<std::string> s(2 + rng() % 9), p(2 + rng() % 9);
    for (auto& n : s) n = Name();
    for (auto& n : p) n = Name();
    // The scroll actions walk stores that are already in key order, so the random names are sorted
    // by the phonebook's own comparison first.
    auto ByKey = [](std::vector<std::string>& v) {
      std::stable_sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
        u8 ka[SMPB_KEY_SIZE], kb[SMPB_KEY_SIZE];
        GetPhbCheckSum(a.c_str(), ka, static_cast<int>(a.size()));
        GetPhbCheckSum(b.c_str(), kb, static_cast<int>(b.size()));
        return PhoneBookCheckSumCmp(ka, kb, SMPB_KEY_SIZE) < 0;
      });
    };
    ByKey(s);
    ByKey(p);
    Lists(s, p);
    const std::vector<std::string> ref = Strs(Merged());
    const size_t T = ref.size();
    Open();
    std::vector<std::string> want;
    // Twice the length of the list, so the walk crosses the end and goes round once more.
    for (size_t i = 0; i < 2 * T; ++i) want.push_back(ref[i % T]);
    ASSERT_EQ(WalkDown(2 * T), want) << "round " << round;
    Open();
    want.clear();
    // Going up starts at the last entry. With T = 5, i = 1 gives 9 % 5 = 4 and i = 5 gives 0.
    for (size_t i = 1; i <= 2 * T; ++i) want.push_back(ref[(2 * T - i) % T]);
    ASSERT_EQ(WalkUp(2 * T), want) << "round " << round;
    // The same walks in the single-entry view.
    Open();
    CaseTASK_DIR_SCROLL_TO_VIEW();
    want.clear();
    for (size_t i = 0; i < 2 * T; ++i) want.push_back(ref[i % T]);
    ASSERT_EQ(WalkDown(2 * T), want) << "view, round " << round;
    // Back to the scrolling list before Open(), which builds the three-line window.
    CaseTASK_DIR_VIEW_TO_SCROLL();
    Open();
    CaseTASK_DIR_SCROLL_TO_VIEW();
    want.clear();
    for (size_t i = 1; i <= 2 * T; ++i) want.push_back(ref[(2 * T - i) % T]);
    ASSERT_EQ(WalkUp(2 * T), want) << "view, round " << round;
    CaseTASK_DIR_VIEW_TO_SCROLL();
  }
}

// A typed search: the slot holds each list's first entry not below the
// text (the last entry when none is); condition 80 and the layout the
// list script then reads must show the first match on the cursor, the
// three lines consecutive entries of the merged list.
class DirTypedSearch : public DirList {
 protected:
  static void RunTask(u16 vp_Code) {
    const t_mcc m{MCC_TASK, SG_DIR, vp_Code, 0, 0, nullptr, 0};
    dir0_5task(&m);
  }
  // The sign of the result orders the texts by key: negative when a comes before b, zero on equal
  // keys.
  static int KeyCmpText(const std::string& a, const std::string& b) {
    u8 ka[SMPB_KEY_SIZE] = {}, kb[SMPB_KEY_SIZE] = {};
    GetPhbCheckSum(a.c_str(), ka, static_cast<int>(a.size()));
    GetPhbCheckSum(b.c_str(), kb, static_cast<int>(b.size()));
    return PhoneBookCheckSumCmp(ka, kb, SMPB_KEY_SIZE);
  }
  // Gives a 1-based cursor. For {a, c, e} the text "d" gives 3, and "z" gives 3 too, since the
  // last entry stands in when none qualifies.
  static u16 FirstNotBelow(const std::vector<std::string>& v, const std::string& t) {
    for (size_t i = 0; i < v.size(); ++i)
      if (KeyCmpText(v[i], t) >= 0) return static_cast<u16>(i + 1);
    return static_cast<u16>(v.size());
  }
  // The searches' replies in the slot.
  void Search(const std::string& t) {
    SetEntry1(t.c_str());
    const u16 s3 = sim.empty() ? 0 : FirstNotBelow(sim, t), p3 = phone.empty() ? 0 : FirstNotBelow(phone, t);
    ga_SimIndex[DIR_SLOT] = {s3, DIR_MODE_PENDING, 0};
    ga_PhoneIndex[DIR_SLOT] = {p3, DIR_MODE_PENDING, 0};
    // Both names are emptied first, so a store without entries does not leave the name of an
    // earlier search in the slot.
    ga_DirSIMName[DIR_SLOT][0] = ga_DirFLASHName[DIR_SLOT][0] = 0;
    if (s3 != 0) dir_Copy(ga_DirSIMName[DIR_SLOT], sizeof ga_DirSIMName[0], sim[s3 - 1].c_str());
    if (p3 != 0) dir_Copy(ga_DirFLASHName[DIR_SLOT], sizeof ga_DirFLASHName[0], phone[p3 - 1].c_str());
    gv_RecordId = s3;
    SMPBIndex = p3;
  }
  // The rows below line 0 read downward.
  void FillDown() {
    gv_NbTotalDspIndex = 0;
    const size_t n = std::min<size_t>(sim.size() + phone.size(), 3);
    for (size_t i = 1; i < n; ++i) {
      TotalNextDownScroll();
      Settle(gv_NbTotalDspIndex);
    }
  }
  // What the list script does after condition 80; returns the layout.
  int Place() {
    if (!CaseIF_SELECTION_BY_INPUT_EDIT_VALID()) {
      // The turned cursor read again, the slot's row picked, the window
      // placed by the read.
      const u16 s3 = ga_SimIndex[DIR_SLOT].Index, p3 = ga_PhoneIndex[DIR_SLOT].Index;
      // Only a store with a cursor is read; the names must match the cursors before the row is
      // picked.
      if (s3 != 0) dir_Copy(ga_DirSIMName[DIR_SLOT], sizeof ga_DirSIMName[0], sim[s3 - 1].c_str());
      if (p3 != 0) dir_Copy(ga_DirFLASHName[DIR_SLOT], sizeof ga_DirFLASHName[0], phone[p3 - 1].c_str());
      RunTask(184);
      CaseTASK_DIR_SIM_SMPB_SELECTION_BY_READ();
      if (gv_InputReadId != 1) FillDown();
      // FillDown() ends on the last line it filled, so the cursor line is put back from the saved
      // one.
      gv_NbTotalDspIndex = gv_SaveNbTotalDspIndex;
      return 4;
    }
    switch (gv_InputEditId) {
      // The window and the cursor line stay as the condition left them.
      case 1: break;
      case 2: Open(); gv_NbTotalDspIndex = gv_InputDspIndex; break;
      case 3: {
        RunTask(197);
        Settle(0);
        for (int i = 0; i < 2; ++i) {
          TotalNextUpScroll();
          Settle(gv_NbTotalDspIndex);
        }
        RunTask(DIR_TASK_WINDOW_IN_ORDER);
        gv_NbTotalDspIndex = gv_InputDspIndex;
        break;
      }
      default: FillDown(); gv_NbTotalDspIndex = 0; break;
    }
    return gv_InputEditId;
  }
  // A step down as the list script takes it: the moved cursors read and
  // the line chosen again, a cursor moving within the window reads nothing.
  Entry ScriptDown() {
    CaseTASK_DIR_SMPB_SCROLL_DOWN_NEW();
    // Down() settles after each step; here a line is settled only when one of the two cursors
    // moved, so stale names in the window would show.
    if (SimIncId != 0 || SMPBIncId != 0) Settle(gv_NbTotalDspIndex);
    return Shown();
  }
  std::vector<std::string> Window() const {
    std::vector<std::string> r;
    const size_t n = std::min<size_t>(sim.size() + phone.size(), 3);
    for (u8 L = 0; L < n; ++L) {
      const bool s = (ga_SimPhoneId[L] & 0x0F) == 0;
      r.push_back(Str({s ? ga_DirSIMName[L] : ga_DirFLASHName[L], s}));
    }
    return r;
  }
};

TEST_F(DirTypedSearch, TheFirstMatchIsOnTheCursorInEveryLayout) {
  std::mt19937 rng(11);
  auto Name = [&] {
    std::string n;
    for (int i = 0, k = 1 + static_cast<int>(rng() % 3); i < k; ++i) n += static_cast<char>('a' + rng() % 8);
    return n;
  };
  std::map<int, int> layouts;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> s(rng() % 8), p(rng() % 8);
    // At least one entry is needed for a list; the empty name is filled in below.
    if (s.empty() && p.empty()) s.resize(1);
    for (auto& n : s) n = Name();
    for (auto& n : p) n = Name();
    std::sort(s.begin(), s.end());
    std::sort(p.begin(), p.end());
    // Names are unique within a store, so a prefixed name occurs once in the reference and
    // std::find gives its true place.
    s.erase(std::unique(s.begin(), s.end()), s.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    Lists(s, p);
    // A single entry's place among the other store's, as the list's opening
    // reads it.
    if (s.size() == 1)
      OneSimOrder = static_cast<u16>(1 + std::count_if(p.begin(), p.end(), [&](const std::string& n) {
                                       // Strictly below: on equal keys the SIM entry goes first.
                                       // SIM {b} among phone {a, b, c} gives 1 + 1 = 2.
                                       return KeyCmpText(n, s[0]) < 0;
                                     }));
    if (p.size() == 1)
      OneFlashOrder = static_cast<u16>(1 + std::count_if(s.begin(), s.end(), [&](const std::string& n) {
                                         // Not above: the phone entry goes after an equal SIM
                                         // entry. Phone {b} among SIM {a, b, c} gives 1 + 2 = 3.
                                         return KeyCmpText(n, p[0]) <= 0;
                                       }));
    const std::vector<std::string> ref = Strs(Merged());
    const size_t T = ref.size();
    Open();
    for (int k = rng() % 6; k > 0; --k) Down();  // the window somewhere
    const std::string t(1, static_cast<char>('a' + rng() % 8));
    // T stands for "no match"; the loop ends at the first entry whose key is not below the text.
    size_t want = T;
    for (size_t i = 0; i < T && want == T; ++i)
      if (KeyCmpText(ref[i].substr(2), t) >= 0) want = i;
    if (want == T) continue;  // nothing to find
    Search(t);
    const int layout = Place();
    ++layouts[layout];
    const std::vector<std::string> w = Window();
    std::string ctx = "round " + std::to_string(round) + " text " + t + " layout " + std::to_string(layout) + " ref";
    for (const auto& e : ref) ctx += " " + e;
    ctx += " window";
    for (const auto& e : w) ctx += " " + e;
    ctx += " line " + std::to_string(gv_NbTotalDspIndex);
    // at() throws if the cursor line lies outside the window, instead of reading past it.
    ASSERT_EQ(w.at(gv_NbTotalDspIndex), ref[want]) << ctx;
    // The lines are consecutive entries of the merged list.
    const size_t first = static_cast<size_t>(std::find(ref.begin(), ref.end(), w[0]) - ref.begin());
    // The window may run over the end of the list: with T = 5 and first = 4 the lines are entries
    // 4, 0 and 1.
    for (size_t L = 1; L < w.size(); ++L) ASSERT_EQ(w[L], ref[(first + L) % T]) << ctx << " line " << L;
    // Scrolling goes on from there.
    if (T >= 4) {
      // T steps lead once round the list and back to the match.
      const size_t at = want;
      for (size_t i = 1; i <= T; ++i) ASSERT_EQ(Str(ScriptDown()), ref[(at + i) % T]) << ctx << " down " << i;
    }
  }
  // Random data could miss a layout without any check failing, so each of the five must have come
  // up at least once.
  for (int l : {0, 1, 2, 3, 4}) EXPECT_GT(layouts[l], 0) << "layout " << l << " never taken";
}

TEST_F(DirList, WrapTests) {
  Lists({"A", "C"}, {"B", "D"});
  Open();
  // The window shows A, B, C with the cursor on A: one step up would wrap to the last entry, shown
  // on the bottom line, 2.
  EXPECT_TRUE(CaseIF_DIR_NEXT_IS_LAST());
  EXPECT_EQ(gv_InputDspIndex, 2);
  EXPECT_FALSE(CaseIF_DIR_NEXT_IS_FIRST());
  Down();
  Down();
  Down();  // D on line 2
  // D is the last entry, so the next step down wraps to A on the top line, 0.
  EXPECT_TRUE(CaseIF_DIR_NEXT_IS_FIRST());
  EXPECT_EQ(gv_InputDspIndex, 0);
}

// With both stores empty there is no line to move to; the step must leave exactly one diagnostic
// record, at blocking level.
TEST_F(DirList, NoLinesIsABrokenInvariant) {
  Lists({}, {});
  CaseTASK_DIR_SMPB_SCROLL_DOWN_NEW();
  EXPECT_EQ(Gd(), std::vector<u32>{0x84020402u});
  EXPECT_EQ(GdLevels(), std::vector<u8>{DIN_GD_BLOCKING});
}

}  // namespace
}  // namespace dirtest
