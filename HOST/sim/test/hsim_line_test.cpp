// The card at the contacts: conventions, answer to reset, PPS, character
// repetition, clock stop and supply.
#include "hsim_terminal.h"

namespace hostsim::test {
namespace {

// Plays the terminal against a simulated card, one character at a time, and checks the bytes on
// the line, the start times in card clock cycles and the counters in Stats(). A test that needs a
// card activates it through Terminal, then reads the answer to reset before it sends. Terminal
// spaces characters from `last`, the leading edge of the latest one, so a test that calls the card
// directly or wants a longer gap moves `last` itself. A protocol fault shows up as a counter, a
// missing answer or both.
const Bytes kDefaultAtr = {0x3B, 0x98, 0x94, 0x80, 0x1F, 0xC6, 0x80, 0x66,
                           0x48, 0x53, 0x49, 0x4D, 0x30, 0x31, 0xAD};

// EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. A text
// that fails is reported with its line, and the test goes on with whatever the profile then holds.
SimProfile Parse(const char* text) {
  SimProfile p;
  ProfileError err;
  EXPECT_TRUE(ParseProfile(text, p, err)) << err.line << ": " << err.text;
  return p;
}

TEST(SimLine, InverseConventionTable) {
  // The byte is mirrored and then complemented: 0x60 mirrored is 0x06, and its complement is 0xF9.
  EXPECT_EQ(InverseByte(0x00), 0xFF);
  EXPECT_EQ(InverseByte(0x01), 0x7F);
  EXPECT_EQ(InverseByte(0x60), 0xF9);
  EXPECT_EQ(InverseByte(0x3F), 0x03);
  for (unsigned v = 0; v < 256; ++v) {
    EXPECT_EQ(InverseByte(InverseByte(static_cast<u8>(v))), v);
    for (Convention c : {Convention::Direct, Convention::Inverse}) {
      SimChar ch = ToLine(static_cast<u8>(v), c);
      u8 back = 0;
      EXPECT_TRUE(FromLine(ch, c, back));
      EXPECT_EQ(back, v);
      // One flipped parity bit must be caught in both conventions.
      ch.parity ^= 1;
      EXPECT_FALSE(FromLine(ch, c, back));
    }
  }
  // An inverse TS read in direct convention: 0x03 with a parity error.
  const SimChar ts = ToLine(0x3F, Convention::Inverse);
  // 0x03 has an even number of ones, so direct convention expects parity 0, but the inverse line
  // carries 1.
  EXPECT_EQ(ts.data, 0x03);
  u8 v = 0;
  EXPECT_FALSE(FromLine(ts, Convention::Direct, v));
}

TEST(SimLine, AnswerToResetDirect) {
  SimCard card(DefaultProfile());
  Terminal t(card);
  t.Activate();
  EXPECT_EQ(t.ReadAll(), kDefaultAtr);
  ASSERT_EQ(t.starts.size(), kDefaultAtr.size());
  EXPECT_EQ(t.starts[0], 1000u + 2000u);  // reset release + the profile's delay
  // Start to start is 12 ETU of 372 cycles, which is 4464 cycles.
  for (size_t i = 1; i < t.starts.size(); ++i) EXPECT_EQ(t.starts[i] - t.starts[i - 1], 12u * 372);
  EXPECT_EQ(card.Stats().answersToReset, 1u);
}

TEST(SimLine, AnswerToResetInverseAndNullBytes) {
  SimCard card(Parse("convention inverse\nta1 94\nclockstop any\n"));
  Terminal t(card, Convention::Inverse);
  t.Activate();
  SimChar c;
  u64 at;
  // Transmitting only looks at the pending character. It stays until Sampled takes it, so ReadAll
  // below still begins with TS.
  ASSERT_TRUE(card.Transmitting(c, at));
  EXPECT_EQ(c.data, 0x03);
  Bytes atr = kDefaultAtr;
  // The check byte at the end stays 0xAD, because it covers the bytes from T0 on and leaves out
  // TS.
  atr[0] = 0x3F;
  EXPECT_EQ(t.ReadAll(), atr);

  // From here the card puts one NULL before the procedure byte and one before the status words.
  card.SetNullBytes(1);
  t.Send({0xA0, 0xA4, 0x00, 0x00, 0x02});
  ASSERT_TRUE(card.Transmitting(c, at));
  EXPECT_EQ(c.data, 0xF9);  // NULL as it appears on the line
  EXPECT_EQ(t.Read(1), Bytes{0x60});
  EXPECT_EQ(t.Read(1), Bytes{0xA4});  // ACK
  t.Send({0x3F, 0x00});
  EXPECT_EQ(t.ReadAll(), (Bytes{0x60, 0x9F, 0x16}));
  // Command skips the first NULL, finds the instruction byte and, having no data to send, takes
  // everything else in one read.
  const Bytes r = t.Command({0xA0, 0xC0, 0x00, 0x00, 0x02});
  EXPECT_EQ(r, (Bytes{0x60, 0xC0, 0x00, 0x00, 0x60, 0x90, 0x00}));  // NULL before SW1 too
}

TEST(SimLine, ExplicitAnswerToResetIsSentAsGiven) {
  SimCard card(Parse("atr 3B 02 14 50\n"));
  Terminal t(card);
  t.Activate();
  EXPECT_EQ(t.ReadAll(), (Bytes{0x3B, 0x02, 0x14, 0x50}));
}

TEST(SimLine, Pps) {
  // An empty answer means the card stays silent. The last byte of a request makes the XOR of all
  // its bytes zero, as in FF ^ 10 ^ 94 ^ 7B. Speed byte 0x94 stands for 512 / 8 = 64 cycles per
  // ETU, 0x93 for 512 / 4 = 128.
  struct Case {
    Bytes request, answer;
    u32 etu;
  } cases[] = {
      {{0xFF, 0x10, 0x94, 0x7B}, {0xFF, 0x10, 0x94, 0x7B}, 64},
      {{0xFF, 0x10, 0x93, 0x7C}, {0xFF, 0x10, 0x93, 0x7C}, 128},
      {{0xFF, 0x10, 0x96, 0x79}, {0xFF, 0x00, 0xFF}, 372},  // faster than TA1
      {{0xFF, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, 372},
      {{0xFF, 0x30, 0x94, 0x01, 0x5A}, {0xFF, 0x10, 0x94, 0x7B}, 64},  // PPS2 dropped
      {{0xFF, 0x10, 0x94, 0x00}, {}, 372},                              // bad PCK
      {{0xFF, 0x01, 0xFE}, {}, 372},                                    // T=1
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.request));
    // A fresh card for each case, since a PPS changes the speed for what follows.
    SimCard card(DefaultProfile());
    Terminal t(card);
    t.Activate();
    t.ReadAll();
    t.Send(k.request);
    EXPECT_EQ(t.ReadAll(), k.answer);
    EXPECT_EQ(card.EtuCycles(), k.etu);
    if (k.answer.empty()) continue;
    // Terminal does not follow the negotiated speed by itself. Without this line the command would
    // go out at 372 and be lost.
    t.etu = k.etu;
    EXPECT_EQ(t.Command({0xA0, 0xA4, 0x00, 0x00, 0x02}, {0x3F, 0x00}), (Bytes{0xA4, 0x9F, 0x16}));
    // The card's ETU is the negotiated one: a character at another is lost.
    t.etu = k.etu == 372 ? 64 : 372;
    t.SendOne(0xA0);
    EXPECT_EQ(card.Stats().speedMismatches, 1u);
  }
}

TEST(SimLine, RepetitionOnErrorSignal) {
  SimCard card(DefaultProfile());
  Terminal t(card);
  // Set before activation, so that the first two transmissions of TS are the bad ones.
  card.CorruptNextSent(2);
  t.Activate();
  u8 v = 0;
  SimChar c = t.ReadRaw(true);
  EXPECT_FALSE(FromLine(c, Convention::Direct, v));
  c = t.ReadRaw(true);
  EXPECT_FALSE(FromLine(c, Convention::Direct, v));
  c = t.ReadRaw();
  EXPECT_TRUE(FromLine(c, Convention::Direct, v));
  EXPECT_EQ(v, 0x3B);
  // A repeat starts 13 ETU after the refused character, one more than the normal spacing.
  EXPECT_EQ(t.starts[1] - t.starts[0], 13u * 372);
  EXPECT_EQ(t.ReadAll(), Bytes(kDefaultAtr.begin() + 1, kDefaultAtr.end()));
  EXPECT_EQ(card.Stats().repeats, 2u);

  // A character refused five times: the card gives up the exchange and
  // waits for the next command.
  t.Send({0xA0, 0xF2, 0x00, 0x00, 0x16});
  // The header is already in, so this hits the card's first procedure byte, at all five attempts.
  card.CorruptNextSent(5);
  for (int i = 0; i < 5; ++i) t.ReadRaw(true);
  EXPECT_FALSE(t.CardSending());
  // The wrong length 0x30 is answered with 0x67 and the right length 0x16, which shows that the
  // card read a complete new header and kept nothing of the old one.
  EXPECT_EQ(t.Command({0xA0, 0xF2, 0x00, 0x00, 0x30}), (Bytes{0x67, 0x16}));
}

TEST(SimLine, ErrorSignalOnReceivedCharacters) {
  SimCard card(DefaultProfile());
  Terminal t(card);
  t.Activate();
  t.ReadAll();
  card.RefuseNextReceived(2);
  // The same byte goes out until the card takes it: two refusals, then success on the third try.
  EXPECT_TRUE(t.SendOne(0xA0));
  EXPECT_TRUE(t.SendOne(0xA0));
  EXPECT_FALSE(t.SendOne(0xA0));
  SimChar bad = ToLine(0xA4, Convention::Direct);
  bad.parity ^= 1;
  // SendOne can only build good parity, so the bad character goes straight to the card and the
  // spacing is kept by hand.
  t.last += 13 * 372;
  EXPECT_TRUE(card.Receive(bad, t.last, 372));
  // Two forced refusals and one real parity error.
  EXPECT_EQ(card.Stats().parityErrors, 3u);
  // The class byte was accepted above, so the header goes on from the refused instruction byte.
  t.Send({0xA4, 0x00, 0x00, 0x02});
  EXPECT_EQ(t.Read(1), Bytes{0xA4});
  t.Send({0x7F, 0x20});
  EXPECT_EQ(t.ReadAll(), (Bytes{0x9F, 0x16}));
}

TEST(SimLine, SilentCards) {
  {
    SimCard card(DefaultProfile());
    card.SetMute(true);
    Terminal t(card);
    t.Activate();
    EXPECT_FALSE(t.CardSending());
    // A mute card gives no error signal either, so Send sees no refusal.
    t.Send({0xA0, 0xF2, 0x00, 0x00, 0x16});
    EXPECT_FALSE(t.CardSending());
    EXPECT_EQ(card.Stats().answersToReset, 0u);
  }
  {
    SimCard card(DefaultProfile());  // classes B and C
    Terminal t(card);
    t.Activate(kClassA);
    EXPECT_FALSE(t.CardSending());
    EXPECT_EQ(card.Stats().supplyViolations, 1u);
    card.PowerOff();
    t.Activate(kClassC);
    EXPECT_EQ(t.ReadAll(), kDefaultAtr);
  }
}

TEST(SimLine, WarmResetAndResetTiming) {
  SimCard card(DefaultProfile());
  Terminal t(card);
  t.Activate();
  t.ReadAll();
  card.AssertReset(t.last + 10000);
  card.ReleaseReset(t.last + 10100);  // RST low for only 100 cycles
  EXPECT_EQ(card.Stats().timingViolations, 1u);
  // The short reset is counted, yet the card still answers it.
  EXPECT_EQ(card.Stats().answersToReset, 2u);
  t.last += 10100;
  EXPECT_EQ(t.ReadAll(), kDefaultAtr);
}

TEST(SimLine, CharacterSpacing) {
  SimCard card(DefaultProfile());
  Terminal t(card);
  t.Activate();
  t.ReadAll();
  // 10 ETU after the card's last character: turnaround too short.
  EXPECT_FALSE(card.Receive(ToLine(0xA0, Convention::Direct), t.last + 10 * 372, 372));
  EXPECT_EQ(card.Stats().timingViolations, 1u);
  // A terminal character while the card is sending collides and is lost.
  t.last += 10 * 372;
  // The early 0xA0 was counted but kept, so these four bytes complete its header.
  t.Send({0xF2, 0x00, 0x00, 0x16});
  ASSERT_TRUE(t.CardSending());
  // False only means that no error signal came. The collision counter shows that the character was
  // lost.
  EXPECT_FALSE(t.SendOne(0xA0));
  EXPECT_EQ(card.Stats().collisions, 1u);
}

TEST(SimLine, ExtraGuardTimeOfTc1) {
  SimCard card(Parse("atr 3B 40 02\n"));  // N = 2: 14 ETU between the terminal's characters
  Terminal t(card);
  t.Activate();
  EXPECT_EQ(t.ReadAll(), (Bytes{0x3B, 0x40, 0x02}));
  // The second character comes 12 ETU after the first, two short of what this card asks.
  t.Send({0xA0, 0xF2});
  EXPECT_EQ(card.Stats().timingViolations, 1u);
  // Together with the 12 ETU that SendOne adds this makes 14, so the count stays at 1.
  t.last += 2 * 372;
  t.Send({0x00});
  EXPECT_EQ(card.Stats().timingViolations, 1u);
}

// One way of stopping the clock: the profile's clockstop word, the level the clock rests at, and
// whether a card with that word accepts it.
struct ClockCase {
  const char* mode;
  bool high;
  bool allowed;
};

class SimClockStop : public testing::TestWithParam<ClockCase> {};

TEST_P(SimClockStop, FollowsTheCardsRule) {
  const ClockCase& k = GetParam();
  SimCard card(Parse((std::string("clockstop ") + k.mode + "\ndf 7F20\n").c_str()));
  Terminal t(card);
  t.Activate();
  t.ReadAll();
  // The last character gets its 12 ETU and the clock then runs 1860 cycles more, so only the level
  // can break a rule here.
  const u64 stop = t.last + 12 * 372 + 1860;
  card.StopClock(k.high, stop);
  EXPECT_FALSE(card.ClockRunning());
  // Times count card clocks, which stand still during a stop, so the restart has the same time as
  // the stop.
  card.StartClock(stop);
  t.last = stop;
  // Makes SendOne use 12 ETU after the restart and not the 16 of a turnaround.
  t.lastFromCard = false;
  t.SendOne(0xA0);  // 12 ETU after the restart: more than 700 cycles
  t.Send({0xA4, 0x00, 0x00, 0x02});
  EXPECT_EQ(card.Stats().clockViolations, k.allowed ? 0u : 1u);
  EXPECT_EQ(t.CardSending(), k.allowed);  // a card that lost its session is silent
  EXPECT_EQ(card.Stats().timingViolations, 0u);
}

// A preference is not a ban: prefer-low also accepts a stop at high level.
INSTANTIATE_TEST_SUITE_P(Modes, SimClockStop,
                         testing::Values(ClockCase{"any", false, true}, ClockCase{"any", true, true},
                                         ClockCase{"prefer-low", true, true},
                                         ClockCase{"only-high", true, true},
                                         ClockCase{"only-high", false, false},
                                         ClockCase{"only-low", true, false},
                                         ClockCase{"no", false, false}),
                         [](const testing::TestParamInfo<ClockCase>& i) {
                           std::string n = i.param.mode;
                           // GoogleTest does not take a hyphen in a parameter name.
                           for (char& c : n) {
                             if (c == '-') c = '_';
                           }
                           // The level keeps names unique where a mode occurs twice, as in
                           // only_high_stopped_low.
                           return n + (i.param.high ? "_stopped_high" : "_stopped_low");
                         });

TEST(SimLine, ClockStopTimingRules) {
  SimCard card(Parse("clockstop any\n"));
  Terminal t(card);
  t.Activate();
  t.ReadAll();
  // Stopped in the middle of a command header: the card loses its session.
  t.Send({0xA0, 0xF2});
  // 20 ETU is 7440 cycles, 2976 beyond the character's 12 ETU. The wait is long enough, so the
  // violation comes from the unfinished header alone.
  card.StopClock(false, t.last + 20 * 372);
  EXPECT_EQ(card.Stats().clockViolations, 1u);
  card.StartClock(t.last + 20 * 372);
  t.Send({0x00, 0x00, 0x16});
  EXPECT_FALSE(t.CardSending());

  // After a warm reset: too soon after the last character, and a character
  // too soon after the restart.
  card.AssertReset(t.last + 100000);
  card.ReleaseReset(t.last + 100500);
  t.last += 100500;
  t.ReadAll();
  // Only 100 cycles after the character's 12 ETU, where 1860 are needed.
  card.StopClock(true, t.last + 12 * 372 + 100);
  EXPECT_EQ(card.Stats().clockViolations, 2u);
  card.AssertReset(t.last + 100000);
  card.ReleaseReset(t.last + 100500);
  t.last += 100500;
  t.ReadAll();
  const u64 stop = t.last + 20 * 372 + 1860;
  card.StopClock(true, stop);
  card.StartClock(stop);
  EXPECT_EQ(card.Stats().clockViolations, 2u);
  card.Receive(ToLine(0xA0, Convention::Direct), stop + 100, 372);
  // The first timing violation of this test, so the resets held low for 500 cycles counted none.
  EXPECT_EQ(card.Stats().timingViolations, 1u);
}

}  // namespace
}  // namespace hostsim::test
