// The runner's key scripts and terminal keys.
#include <gtest/gtest.h>

#include "keyscript.h"
#include "ttykeys.h"

namespace {

using harness::Key;
using runner::KeyEvent;

TEST(KeyScript, LinesGiveEventsInTime) {
  std::vector<KeyEvent> e;
  std::string error;
  ASSERT_TRUE(runner::ParseKeyScript("# dial and call\n\n5 0\n+0.25 9   # nine\n+0.25 SEND\n"
                                     "10 END hold 2.5\n+1 CLEAR long\n20 FOLDER close\n20 FOLDER open\n+0 ON\n"
                                     "+1 #  #hash key\n",
                                     &e, &error))
      << error;
  // The comment line and the blank line give no event. In the last line the first # stands where a
  // key is due and is the hash key; the second starts a comment.
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[8].key, Key::kHash);
  const struct {
    u64 at;
    Key key;
    u64 hold;
  } want[] = {{5'000'000'000, Key::k0, harness::kKeyPressNs},    {5'250'000'000, Key::k9, harness::kKeyPressNs},
              {5'500'000'000, Key::kSend, harness::kKeyPressNs}, {10'000'000'000, Key::kEnd, 2'500'000'000},
              {11'000'000'000, Key::kClear, harness::kKeyLongNs}};
  // Only the first five events are plain key events with a hold to compare; the two folder moves
  // and ON are checked below.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(e[i].at_ns, want[i].at) << i;
    EXPECT_FALSE(e[i].folder) << i;
    EXPECT_EQ(e[i].key, want[i].key) << i;
    EXPECT_EQ(e[i].hold_ns, want[i].hold) << i;
  }
  // Two events may share a time, here 20 s, and keep the order of the script: close, then open.
  EXPECT_TRUE(e[5].folder && e[5].closed);
  EXPECT_TRUE(e[6].folder && !e[6].closed);
  EXPECT_EQ(e[7].key, Key::kOn);
  // +0 counts from a folder move just as from a key, so ON is also at 20 s.
  EXPECT_EQ(e[7].at_ns, 20'000'000'000u);
}

// Plain presses end before the next event; written holds stay as written.
TEST(KeyScript, PlainPressesFitBeforeTheNextEvent) {
  std::vector<KeyEvent> e;
  std::string error;
  ASSERT_TRUE(runner::ParseKeyScript("1 1\n+0.05 2\n+0.05 FOLDER close\n+0.02 3 long\n+0.05 4 hold 0.5\n"
                                     "+0.1 5\n+0 6\n+0.3 7\n",
                                     &e, &error))
      << error;
  // Keys 1 and 2 each have 50 ms until the next event and get half of it, 25 ms; for key 2 that
  // event is the folder closing. Keys 5 and 6 share 1.27 s, and 5 still gets a full press instead
  // of one cut to nothing. The third entry only keeps the indexes in step with the folder event
  // and is not compared.
  const u64 want[] = {25'000'000, 25'000'000, harness::kKeyPressNs, harness::kKeyLongNs, 500'000'000,
                      harness::kKeyPressNs, harness::kKeyPressNs, harness::kKeyPressNs};
  ASSERT_EQ(e.size(), sizeof want / sizeof want[0]);
  for (size_t i = 0; i < e.size(); ++i) {
    if (!e[i].folder) {
      EXPECT_EQ(e[i].hold_ns, want[i]) << i;
    }
    // Events 3 and 4 carry written holds, which may run past the next event: key 4 goes down at
    // 1.17 s for 0.5 s, though key 5 follows at 1.27 s. Pairs at the same time have no gap to fit
    // into.
    if (i + 1 < e.size() && !e[i].folder && i != 3 && i != 4 && e[i + 1].at_ns > e[i].at_ns) {
      EXPECT_LT(e[i].at_ns + e[i].hold_ns, e[i + 1].at_ns) << i;
    }
  }
}

// OK and MENU are not on the keypad; the harness hands them over as the
// keyboard driver's (the keypad test console's page selection takes them).
TEST(KeyScript, KeysOffTheKeypadAreAccepted) {
  std::vector<KeyEvent> e;
  std::string error;
  ASSERT_TRUE(runner::ParseKeyScript("1 OK\n+1 MENU long\n", &e, &error)) << error;
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].key, Key::kOk);
  EXPECT_EQ(e[1].key, Key::kMenu);
  EXPECT_EQ(e[1].hold_ns, harness::kKeyLongNs);
}

// Messages are compared whole, so their wording is part of what is tested. Key names are
// case-sensitive (OK is a key, ok is not), and 1e300, though a number, lies far beyond what a u64
// of nanoseconds can hold.
TEST(KeyScript, BadLinesNameTheirLineAndKeepNothing) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 2\nx 3\n", "line 2: 'x' is not a time in seconds"},
      {"5 1\n4 2\n", "line 2: time goes back"},
      {"-1 2\n", "line 1: '-1' is not a time in seconds"},
      {"+ 2\n", "line 1: '+' is not a time in seconds"},
      {"1\n", "line 1: a key or FOLDER is missing"},
      {"1 FIVE\n", "line 1: unknown key 'FIVE'"},
      {"1 ok\n", "line 1: unknown key 'ok'"},
      {"1 2 hold 0\n", "line 1: '0' is not a hold time in seconds"},
      {"1 2 hold\n", "line 1: after the key only long or hold SECONDS"},
      {"1 2 long 3\n", "line 1: after the key only long or hold SECONDS"},
      {"1 FOLDER shut\n", "line 1: FOLDER takes open or close"},
      {"1e300 2\n", "line 1: '1e300' is not a time in seconds"},
  };
  for (const auto& c : cases) {
    // One event is put in beforehand, so a parser that cleared the list or appended the good first
    // line of "1 2, x 3" would change the size.
    std::vector<KeyEvent> e = {KeyEvent{}};
    std::string error;
    EXPECT_FALSE(runner::ParseKeyScript(c.text, &e, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(e.size(), 1u) << c.text;  // the caller's events untouched
  }
}

// Enter (OK) and m (menu) are the left soft key: the keypad has neither.
TEST(TtyKeys, BytesAndSequencesCutAnywhere) {
  // The l makes the 5 after it a long press and gives no key itself. The unknown sequence ending
  // in Z and the letter x at the end give nothing, which leaves 15 keys.
  const std::string typed = "12*#\x1b[A\x1b[D\x1bOP\x1b[12~l5\r\x7fsemo\x1b[Zx";
  const std::vector<runner::TtyKey> want = {
      {Key::k1, false},  {Key::k2, false},    {Key::kStar, false}, {Key::kHash, false}, {Key::kUp, false},
      {Key::kLeft, false}, {Key::kLsk, false}, {Key::kRsk, false},  {Key::k5, true},     {Key::kLsk, false},
      {Key::kClear, false}, {Key::kSend, false}, {Key::kEnd, false}, {Key::kLsk, false}, {Key::kOn, false},
  };
  // Each split needs a fresh decoder, as an unfinished sequence or a pending l is carried from one
  // Feed to the next. Cut after the bracket of the right soft key's sequence, a decoder without
  // that memory would read the rest as keys 1 and 2. The first and last cuts pass an empty piece.
  for (size_t cut = 0; cut <= typed.size(); ++cut) {
    runner::TtyKeyDecoder d;
    std::vector<runner::TtyKey> got;
    const auto* b = reinterpret_cast<const u8*>(typed.data());
    d.Feed(b, cut, &got);
    d.Feed(b + cut, typed.size() - cut, &got);
    ASSERT_EQ(got.size(), want.size()) << "cut at " << cut;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].key, want[i].key) << "cut at " << cut << ", key " << i;
      EXPECT_EQ(got[i].long_press, want[i].long_press) << "cut at " << cut << ", key " << i;
    }
  }
}

// E and O hold the power keys, f and F move the folder; l before them is
// dropped.
TEST(TtyKeys, PowerKeysAndFolder) {
  const std::string typed = "EOlfFe";
  runner::TtyKeyDecoder d;
  std::vector<runner::TtyKey> got;
  d.Feed(reinterpret_cast<const u8*>(typed.data()), typed.size(), &got);
  // Six characters give five events, since l yields none of its own.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].key, Key::kEnd);
  EXPECT_EQ(got[0].hold_ns, runner::kTtyPowerHoldNs);
  EXPECT_EQ(got[1].key, Key::kOn);
  EXPECT_EQ(got[1].hold_ns, runner::kTtyPowerHoldNs);
  EXPECT_TRUE(got[2].folder && got[2].closed);
  EXPECT_TRUE(got[3].folder && !got[3].closed);
  EXPECT_FALSE(got[0].folder || got[1].folder || got[4].folder);
  EXPECT_EQ(got[4].key, Key::kEnd);
  // The dropped l must not linger and turn this later e into a long press.
  EXPECT_FALSE(got[4].long_press);
  // A plain e leaves the hold at 0, unlike E, which names the same key with a hold of its own.
  EXPECT_EQ(got[4].hold_ns, 0u);
}

}  // namespace
