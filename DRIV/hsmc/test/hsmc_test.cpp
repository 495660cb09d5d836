// The SIM card driver against the virtual card.
#include "hsmctest.h"

#include <cstdio>
#include <ostream>

#include "din3gd.h"
#include "dpw.h"
#include "hostcpu.h"

namespace {

using namespace hsmctest;
using Bytes = std::vector<u8>;

// CHV1 "1234" in the form a GSM card expects: ASCII digits filled up to eight bytes with 0xFF. It
// has to match the chv1 line that Profile() puts into the card.
const Bytes kChv1 = {'1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF};

// Adds the GSM exchanges that the tests share. Status 9F xx means that xx bytes wait to be fetched
// with GET RESPONSE (0xA0 0xC0), which is where the lengths in the expectations come from.
class HsmcTest : public DriverTest {
 protected:
  // The file identifier goes out high byte first, so 0x7F20 is sent as 7F 20. Passing a vector
  // picks the Exchange overload that sends data to the card.
  Bytes Select(u16 id) { return Exchange(0xA0, 0xA4, 0, 0, Bytes{static_cast<u8>(id >> 8), static_cast<u8>(id)}); }
  Bytes Imsi() {
    EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
    EXPECT_EQ(Select(0x6F07), (Bytes{0x9F, 0x0F}));
    // 9F 0F announced 15 bytes, so P3 is 0x0F and the answer is 15 + 2 status bytes = 17.
    const Bytes response = Exchange(0xA0, 0xC0, 0, 0, 0x0F);
    EXPECT_EQ(response.size(), 17u);
    EXPECT_EQ(Sw(Last()), 0x9000);
    // CHV1 is enabled in the test profile, so the PIN must be presented before the file can be
    // read.
    EXPECT_EQ(Exchange(0xA0, 0x20, 0, 1, kChv1), (Bytes{0x90, 0x00}));
    return Exchange(0xA0, 0xB0, 0, 0, 9);
  }
};

// What READ BINARY of nine bytes returns: the length byte 0x08, the eight bytes it counts, then
// status 90 00, eleven bytes in all.
const Bytes kImsi = {0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0x90, 0x00};

TEST_F(HsmcTest, PowerUpNegotiatesAndReadsImsi) {
  Insert(Profile());
  ASSERT_TRUE(PowerUp());
  // A reference into got: use it before the next exchange, because each new message is appended to
  // that vector and may move its elements. The confirmation holds the voltage in body[0], the
  // length of the answer to reset in body[1] and its bytes from body[2].
  const Received& cnf = Last();
  EXPECT_EQ(cnf.from, PROCESS_HSMC);
  EXPECT_EQ(cnf.body[0], 1);  // 3 V
  EXPECT_EQ(cnf.body[2], 0x3B);
  EXPECT_EQ(card->EtuCycles(), 64u);  // PPS agreed on 0x94
  EXPECT_EQ(State(), s_hsmc_Ready);
  EXPECT_EQ(Imsi(), kImsi);
  EXPECT_EQ(card->Stats().timingViolations, 0u);
  EXPECT_EQ(card->Stats().speedMismatches, 0u);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}


// ---- Speed ----------------------------------------------------------------------

struct SpeedCase {
  const char* name;
  const char* ta1;  // replaces the profile's TA1 line
  // Sent as the single body byte of the reset request: 1 gives 3 V, 2 gives 1.8 V, and 0x11 gives
  // 3 V without speed negotiation.
  u8 reset_type;
  u32 etu_cycles;   // what the card runs at afterwards
  u8 voltage;       // as confirmed
};

// GoogleTest calls this to describe the parameter in its messages; without it the struct would be
// printed as raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class SpeedTest : public HsmcTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTest, TheAnswerToResetChoosesTheSpeed) {
  const SpeedCase& c = GetParam();
  // The pattern includes the newline, so an empty replacement removes the whole TA1 line and
  // leaves no blank one behind.
  Insert(Profile({{"ta1 94\n", c.ta1}}));
  ASSERT_TRUE(PowerUp(c.reset_type));
  EXPECT_EQ(Last().body[0], c.voltage);
  EXPECT_EQ(card->EtuCycles(), c.etu_cycles);
  // A command after the reset is needed to show that both sides really use the chosen speed: the
  // counters below then cover an exchange at that speed and not just the answer to reset.
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  EXPECT_EQ(card->Stats().speedMismatches, 0u);
  EXPECT_EQ(card->Stats().timingViolations, 0u);
}

// The clock cycles per bit are F / D as coded in TA1: 0x94 gives 512 / 8 = 64, 0x93 gives 512 / 4
// = 128 and 0x11 gives 372 / 1 = 372. A card offering 0x96 could go down to 512 / 32 = 16, but the
// driver settles at 64. With 0x18 the F part is 372 and not 512, so the default speed stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedTest,
    ::testing::Values(SpeedCase{"Pps94", "ta1 94\n", 1, 64, 1},    // PPS to 0x94
                      SpeedCase{"Pps93", "ta1 93\n", 1, 128, 1},   // PPS to 0x93
                      SpeedCase{"Above94AsksFor94", "ta1 96\n", 1, 64, 1},    // above 0x94: asks for 0x94
                      SpeedCase{"Default11NoPps", "ta1 11\n", 1, 372, 1},   // default speed offered: no PPS
                      SpeedCase{"NoTa1NoPps", "", 1, 372, 1},           // no TA1: no PPS
                      SpeedCase{"OtherFGetsPps0Only", "ta1 18\n", 1, 372, 1},   // other F: PPS without PPS1
                      SpeedCase{"NegotiationNotWanted", "ta1 94\n", 0x11, 372, 1},  // negotiation not wanted
                      SpeedCase{"At1V8", "ta1 94\n", 2, 64, 2}),  // 1.8 V
    [](const auto& vp_Info) { return std::string(vp_Info.param.name); });

// With the inverse convention both the level and the order of the bits are swapped on the line, so
// received and sent bytes need converting. The IMSI read covers both directions, since it sends
// commands with data and reads a file.
TEST_F(HsmcTest, InverseConventionCardIsConvertedBothWays) {
  Insert(Profile({{"convention direct", "convention inverse"}}));
  card->SetNullBytes(2);
  ASSERT_TRUE(PowerUp());
  const Bytes& cnf = Last().body;
  // The inverse TS is 3F by its own convention but reads as 03 when taken directly, and it is
  // passed on in that form. The bytes after it are already converted.
  EXPECT_EQ(cnf[2], 0x03);         // TS as read
  EXPECT_EQ(cnf[3], 0x98);  // T0 converted: TA1, TD1, 8 historical bytes
  EXPECT_EQ(card->EtuCycles(), 64u);
  EXPECT_EQ(Imsi(), kImsi);
  // Zero means that the pools hold no more blocks than when StartDriver took its count, so a
  // message that was not released would show here.
  EXPECT_EQ(HeldBlocks(), 0);
}

// ---- Answer to reset checks ----------------------------------------------------

struct AtrCase {
  const char* name;
  std::vector<u8> atr;
  bool accepted;
  // This and the report code are looked at only for refused answers; accepted cases leave both at
  // 0.
  u8 error_type;
  u32 report;
};

void PrintTo(const AtrCase& c, std::ostream* os) { *os << c.name; }

class AtrTest : public HsmcTest, public ::testing::WithParamInterface<AtrCase> {};

// The reset is requested step by step and not through PowerUp, because PowerUp waits for the
// confirmation alone, while a refused answer ends in TDA_ERROR_IND.
TEST_P(AtrTest, AnswerToResetIsCheckedAndBounded) {
  const AtrCase& c = GetParam();
  hostsim::SimProfile p = Profile();
  p.atr = c.atr;
  Insert(std::move(p));
  StartDriver();
  Init();
  ASSERT_TRUE(Await(TDA_CARD_PRESENCE_ACTIVE_IND));
  Reset();
  if (c.accepted) {
    ASSERT_TRUE(Await(TDA_RESET_CARD_CNF, 10'000'000'000ull));
    // The confirmation carries the length in body[1] and the unchanged answer from body[2] on.
    EXPECT_EQ(Last().body[1], static_cast<u8>(c.atr.size()));
    EXPECT_TRUE(std::equal(c.atr.begin(), c.atr.end(), Last().body.begin() + 2));
    EXPECT_EQ(State(), s_hsmc_Ready);
    EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  } else {
    ASSERT_TRUE(Await(TDA_ERROR_IND, 10'000'000'000ull));
    EXPECT_EQ(Last().body[0], c.error_type);
    EXPECT_TRUE(HasGd(c.report));
    EXPECT_EQ(State(), s_hsmc_Off);
    // A bad answer is not final at once: the card is reset three times in all before the driver
    // reports the error and switches it off.
    EXPECT_EQ(card->Stats().answersToReset, 3u);
    EXPECT_FALSE(hostsim_Active());
    EXPECT_EQ(HeldBlocks(), 0);
  }
}

// Builds 2 + 38 + 1 = 41 bytes, more than the 33 that ISO 7816-3 allows. T0 = 0x80 announces only
// TD1, and each following 0x80 announces one more TD, so a reader that trusted the chain would run
// past a buffer of the regular size.
std::vector<u8> LongAtr() {
  std::vector<u8> atr = {0x3B, 0x80};
  for (int i = 0; i < 38; ++i) atr.push_back(0x80);  // a chain of TD bytes that does not end
  atr.push_back(0x00);
  return atr;
}

// The high half of T0 tells which interface bytes follow: 0x20 is TB1, 0x40 is TC1, 0x80 is TD1.
// The low half counts historical bytes, so T0 = 0x05 with one byte after it is too short. TCK must
// bring the XOR from T0 onwards to zero: 80 ^ 01 ^ 81 = 0, whereas a TCK of 00 leaves 81.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtrTest,
    ::testing::Values(AtrCase{"OnlyT0", {0x3B, 0x00}, true, 0, 0},                          // T=0 only, no TCK
                      AtrCase{"Tc1Is255", {0x3B, 0x40, 0xFF}, true, 0, 0},                    // TC1 = 255
                      AtrCase{"Tb1Is0", {0x3B, 0x20, 0x00}, true, 0, 0},                    // TB1 = 0
                      AtrCase{"T1WithTck", {0x3B, 0x80, 0x01, 0x81}, true, 0, 0},              // T=1 with its TCK
                      AtrCase{"Tc1Is1", {0x3B, 0x40, 0x01}, false, 1, 0x390203FF},          // TC1 = 1
                      AtrCase{"Tb1Not0", {0x3B, 0x20, 0x25}, false, 1, 0x390203FF},          // TB1 not 0
                      AtrCase{"WrongTck", {0x3B, 0x80, 0x01, 0x00}, false, 1, 0x390203FF},    // wrong TCK
                      AtrCase{"NoTs", {0x3F, 0x00}, false, 1, 0x39020390},                // no TS
                      AtrCase{"TooShort", {0x3B, 0x05, 0x01}, false, 9, 0x39020384},          // too short
                      AtrCase{"TooLong", LongAtr(), false, 1, 0x39020390}),                 // too long
    [](const auto& vp_Info) { return std::string(vp_Info.param.name); });

// The simulated chip counts an activation each time the supply goes from off to on with a card
// present, so 3 means that the driver switched the card off between its attempts.
TEST_F(HsmcTest, MuteCardIsActivatedThreeTimesThenReported) {
  Insert(Profile());
  card->SetMute(true);
  StartDriver();
  Init();
  ASSERT_TRUE(Await(TDA_CARD_PRESENCE_ACTIVE_IND));
  Reset();
  ASSERT_TRUE(Await(TDA_ERROR_IND));
  // A card that is there but never answers is reported with the same error type as a missing one.
  EXPECT_EQ(Last().body[0], HSMC_ERR_NO_CARD);
  EXPECT_TRUE(HasGd(0x39020480));
  EXPECT_EQ(g_Chip.activations, 3u);
  EXPECT_EQ(State(), s_hsmc_Off);
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(HsmcTest, NoCardGivesErrorTypeFiveAndStaysStarting) {
  Insert(Profile());
  // Clears the presence bit in the chip's status register and also keeps ChipWrite from activating
  // the card.
  g_Chip.present = false;
  StartDriver();
  Init();
  // The presence indication comes after Init even with no card; the absence is only reported once
  // a reset is requested.
  ASSERT_TRUE(Await(TDA_CARD_PRESENCE_ACTIVE_IND));
  Reset();
  ASSERT_TRUE(Await(TDA_ERROR_IND));
  EXPECT_EQ(Last().body[0], HSMC_ERR_NO_CARD);
  EXPECT_EQ(State(), s_hsmc_Start);
  // The driver gives up before switching on the supply, which is why it stays in the start state
  // and does not go to Off.
  EXPECT_EQ(g_Chip.activations, 0u);
}

// ---- Commands -------------------------------------------------------------------

class CommandTest : public HsmcTest {
 protected:
  // Puts each test of this group behind a completed reset: the driver is ready, and got already
  // holds two messages, the presence indication and the reset confirmation. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override {
    HsmcTest::SetUp();
    Insert(Profile({{"df 7F20\n", "df 7F20\n" + BigFile()}}));
    ASSERT_TRUE(PowerUp());
  }
  // A 300-byte transparent EF 6F99 under DF GSM: bytes 0, 1, 2 ...
  static std::string BigFile() {
    std::string s = "ef 7F20/6F99 transparent 300 read=ALW update=ALW\ndata";
    // Room for a space, two hex digits and the terminating zero.
    char hex[4];
    for (int i = 0; i < 300; ++i) {
      // The pattern wraps after 256 bytes: byte 256 is 00 again and the last one, byte 299, is 2B.
      snprintf(hex, sizeof hex, " %02X", i & 0xFF);
      s += hex;
    }
    return s + "\n";
  }
};

TEST_F(CommandTest, P3ZeroReadsTwoHundredFiftySixBytesAndLongWritesArrive) {
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  EXPECT_EQ(Select(0x6F99), (Bytes{0x9F, 0x0F}));
  // In a read, P3 = 0 stands for 256 bytes, so the answer is 256 + 2 = 258 bytes long.
  Bytes all = Exchange(0xA0, 0xB0, 0, 0, 0);
  ASSERT_EQ(all.size(), 258u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(all[i], i) << i;
  EXPECT_EQ(Sw(Last()), 0x9000);

  // 255 is the most that P3 can express for data sent to the card. The values fall from FF to 01,
  // so each differs from what the file held at first, except where both happen to meet.
  Bytes data(255);
  for (int i = 0; i < 255; ++i) data[i] = static_cast<u8>(0xFF - i);
  card->SetAckEachByte(true);  // the first bytes one by one
  EXPECT_EQ(Exchange(0xA0, 0xD6, 0, 0, data), (Bytes{0x90, 0x00}));
  card->SetAckEachByte(false);
  // Offset 255 goes in P2 and writes the one byte that the long write left out, so reading 256
  // bytes back covers both writes.
  EXPECT_EQ(Exchange(0xA0, 0xD6, 0, 255, Bytes{0x55}), (Bytes{0x90, 0x00}));
  Bytes back = Exchange(0xA0, 0xB0, 0, 0, 0);
  ASSERT_EQ(back.size(), 258u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  EXPECT_EQ(back[255], 0x55);
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(CommandTest, ParityErrorsAreRepeatedUntilTheThirdOnOneCharacter) {
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  card->CorruptNextSent(2);     // the card repeats: no failure
  card->RefuseNextReceived(2);  // the interface repeats: no failure
  // Two errors on a character are settled by repeating just that character. The limit of 100 ms
  // proves it, as sending the whole command again would take at least 1.5 s.
  const u64 start = hostcpu_Now();
  EXPECT_EQ(Select(0x6F07), (Bytes{0x9F, 0x0F}));
  EXPECT_LT(hostcpu_Now() - start, 100'000'000u);
  // The third error on one character ends the attempt; the command is
  // sent again after the repeat delay. (The card answers the first
  // attempt with status words only, so that it is done with it.)
  card->FailNextCommands(1, 0x6F00);
  card->CorruptNextSent(3);
  u64 at = hostcpu_Now();
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  EXPECT_GE(hostcpu_Now() - at, 1'500'000'000u);
  card->RefuseNextReceived(3);
  at = hostcpu_Now();
  EXPECT_EQ(Select(0x6F07), (Bytes{0x9F, 0x0F}));
  EXPECT_GE(hostcpu_Now() - at, 1'500'000'000u);
  // Errors that were overcome by repeating leave no defense report.
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(CommandTest, ACommandWhileARepetitionWaitsReplacesIt) {
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  card->FailNextCommands(1, 0x1234);  // bad procedure byte: repeated in 1.5 s
  Command(0xA0, 0xA4, 0, 0, Bytes{0x6F, 0x07});
  // Half a second lies inside the 1.5 s pause before the repetition, and the driver is already
  // back in the ready state during it, so it can accept a new command.
  Run(500'000'000);
  ASSERT_EQ(State(), s_hsmc_Ready);
  const u32 before = card->Stats().commands;
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  // Twice the repeat delay: a repetition that was still pending would reach the card within this
  // time and raise the command count to 2.
  Run(3'000'000'000ull);
  EXPECT_EQ(card->Stats().commands - before, 1u);  // the first one is not sent again
  // Await left mark just behind the answer to the second command, so equality means that nothing
  // arrived after it.
  EXPECT_EQ(got.size(), mark);
  EXPECT_EQ(State(), s_hsmc_Ready);
  EXPECT_EQ(HeldBlocks(), 0);
}

struct FailureCase {
  const char* name;
  u32 fail;       // commands answered with the status words below, or mute
  u16 sw;
  // Becomes the value CheckInCallState returns to the driver. During a call the first failure is
  // final, as the InACall case shows.
  bool in_call;
  u8 error_type;
  u32 report;
  // Commands the card has to have counted; compared only when fail is not zero.
  u32 attempts;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTest : public CommandTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, FailedCommandsAreRepeatedThenReported) {
  const FailureCase& c = GetParam();
  g_InCall = c.in_call;
  const u32 before = card->Stats().commands;
  if (c.fail) {
    card->FailNextCommands(c.fail, c.sw);
  } else {
    card->SetMute(true);
  }
  Command(0xA0, 0xA4, 0, 0, Bytes{0x7F, 0x20});
  // The default limit of five seconds is raised because the repetitions take time: with three
  // attempts, the two pauses of 1.5 s alone need 3 s.
  ASSERT_TRUE(Await(TDA_ERROR_IND, 10'000'000'000ull));
  EXPECT_EQ(Last().body[0], c.error_type);
  EXPECT_EQ(Last().body[1], 0);  // not at the default speed
  EXPECT_TRUE(HasGd(c.report));
  if (c.fail) {
    EXPECT_EQ(card->Stats().commands - before, c.attempts);
  }
  EXPECT_EQ(State(), s_hsmc_Off);
  EXPECT_FALSE(hostsim_Active());
  EXPECT_EQ(HeldBlocks(), 0);
  // The client gets either an answer or an error for a command; this makes sure that no answer
  // slipped out along the way.
  for (const Received& r : got) EXPECT_NE(r.op, TDA_ANSWER_FROM_CARD_CNF);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTest,
    ::testing::Values(FailureCase{"BadProcedureByte", 3, 0x1234, false, 3, 0x390203CE, 3},
                      FailureCase{"InACall", 1, 0x1234, true, 3, 0x390203CE, 1},
                      FailureCase{"Mute", 0, 0, false, 4, 0x390203C4, 3}),
    [](const auto& vp_Info) { return std::string(vp_Info.param.name); });

// Status 6F 00 to RUN GSM ALGORITHM (0x88) makes the driver send the command again by itself, up
// to three times. After that the status goes to the client as an ordinary answer.
TEST_F(CommandTest, RunGsmAlgorithmIsRepeatedOnTechnicalProblem) {
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  // The algorithm may only be run in DF GSM and with CHV1 presented, so both steps come first.
  EXPECT_EQ(Exchange(0xA0, 0x20, 0, 1, kChv1), (Bytes{0x90, 0x00}));
  const Bytes rand(16, 0x5A);
  const u32 before = card->Stats().commands;
  card->FailNextCommands(3, 0x6F00);
  EXPECT_EQ(Exchange(0xA0, 0x88, 0, 0, rand), (Bytes{0x9F, 0x0C}));  // the fourth answer
  EXPECT_EQ(card->Stats().commands - before, 4u);
  EXPECT_TRUE(HasGd(0x39020604));
  // 9F 0C announced twelve bytes: four of SRES, then eight of Kc. With the status bytes that makes
  // 14.
  Bytes out = Exchange(0xA0, 0xC0, 0, 0, 12);
  ASSERT_EQ(out.size(), 14u);
  // The key 00, 01 ... 0F must equal the one in the card's profile, otherwise the SRES computed
  // here would differ from the card's.
  u8 ki[16], sres[4], kc[8];
  for (int i = 0; i < 16; ++i) ki[i] = static_cast<u8>(i);
  hostsim::RunTestAlgorithm(ki, rand.data(), sres, kc);
  EXPECT_TRUE(std::equal(sres, sres + 4, out.begin()));

  card->FailNextCommands(4, 0x6F00);  // four problems: the fourth reaches the client
  const size_t answers = got.size();
  EXPECT_EQ(Exchange(0xA0, 0x88, 0, 0, rand), (Bytes{0x6F, 0x00}));
  // Just one new message: the three earlier failures were not passed on.
  EXPECT_EQ(got.size(), answers + 1);
  EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(CommandTest, RequestsWhileBusyOrFromAnotherProcessAreNotExecuted) {
  Command(0xA0, 0xA4, 0, 0, Bytes{0x7F, 0x20});
  // Command only posts the message and does not run the kernel, so both requests are queued before
  // the driver sees the first.
  Command(0xA0, 0xF2, 0, 0, 0x16);  // arrives while the first runs
  ASSERT_TRUE(Await(TDA_ANSWER_FROM_CARD_CNF));
  Run(100'000'000);
  EXPECT_TRUE(HasGd(0x39FF1228));
  EXPECT_TRUE(HasGd(0x39010104));
  EXPECT_EQ(got.size(), 3u);  // presence, reset, one answer

  // A well-formed request, refused only because its transmitter is not SIM access.
  Send(TDA_REQ_DATA_FROM_CARD_REQ, {0xA0, 0xF2, 0, 0, 0x16}, PROCESS_MIS);
  Run(100'000'000);
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(State(), s_hsmc_Ready);
  EXPECT_EQ(Select(0x6F07), (Bytes{0x9F, 0x0F}));
  // A send request shorter than its P3 says is not executed either.
  Send(TDA_SEND_DATA_TO_CARD_REQ, {0xA0, 0xA4, 0, 0, 2, 0, 0, 0, 0x7F});
  Run(100'000'000);
  EXPECT_EQ(State(), s_hsmc_Ready);
  EXPECT_EQ(HeldBlocks(), 0);
}

// ---- Clock stop, power down, disconnection ----------------------------------------

TEST_F(CommandTest, ClockStopsWhenIdleAndRunsAgainForTheNextCommand) {
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  // The clock still runs after 1.9 s and has stopped after 2.2 s, which puts the idle limit of the
  // driver between the two.
  Run(1'900'000'000);
  EXPECT_TRUE(card->ClockRunning());
  Run(300'000'000);
  EXPECT_FALSE(card->ClockRunning());
  EXPECT_EQ(v_dpw_SleepBitField & DSMC_SLEEP_VETO, 0u);
  EXPECT_EQ(Select(0x6F07), (Bytes{0x9F, 0x0F}));
  EXPECT_TRUE(card->ClockRunning());
  EXPECT_EQ(card->Stats().clockViolations, 0u);
}

TEST_F(CommandTest, WithoutPowerDownTheClockKeepsRunning) {
  // A body of 0 turns the stopping of the clock off; the 3 s below are well beyond the idle time
  // after which it would otherwise stop.
  Send(TDA_SET_CARD_POWER_DOWN_REQ, {0});
  ASSERT_TRUE(Await(TDA_SET_CARD_POWER_DOWN_CNF));
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  Run(3'000'000'000);
  EXPECT_TRUE(card->ClockRunning());
  EXPECT_EQ(Select(0x6F07), (Bytes{0x9F, 0x0F}));
}

TEST_F(CommandTest, DisconnectionDeactivatesTheCard) {
  Send(TDA_DISCONNECT_CARD_REQ);
  ASSERT_TRUE(Await(TDA_DISCONNECT_CARD_CNF));
  EXPECT_FALSE(hostsim_Active());
  EXPECT_EQ(State(), s_hsmc_Off);
  EXPECT_EQ(v_dpw_SleepBitField & DSMC_SLEEP_VETO, 0u);
  // After a disconnection a reset request is enough to start again; Init is not repeated.
  Reset();
  ASSERT_TRUE(Await(TDA_RESET_CARD_CNF));
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
}


TEST_F(CommandTest, ParityErrorsOnDifferentCharactersOfOneTransferAreCountedApart) {
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  EXPECT_EQ(Select(0x6F99), (Bytes{0x9F, 0x0F}));
  // The scheduled callbacks are lambdas without captures, as a plain function pointer requires, so
  // they reach the card through this static.
  static hostsim::SimCard* s_Card;
  s_Card = card.get();
  const u32 repeats = card->Stats().repeats;
  const u64 start = hostcpu_Now();
  // Posted with Command and not Exchange, so that the two disturbances can be scheduled before the
  // kernel runs and the transfer begins.
  Command(0xA0, 0xB0, 0, 0, 0);
  // Two refused repetitions of one character early in the 256 bytes and
  // two of another one later: each character is repeated correctly.
  hostcpu_ScheduleIn(10'000'000, [](void*) { s_Card->CorruptNextSent(2); }, nullptr);
  hostcpu_ScheduleIn(30'000'000, [](void*) { s_Card->CorruptNextSent(2); }, nullptr);
  ASSERT_TRUE(Await(TDA_ANSWER_FROM_CARD_CNF));
  // Four errors in one transfer would exceed the limit of three if they were added up, and the
  // command would be sent again after 1.5 s. Staying under 1 s shows that each character has its
  // own count.
  EXPECT_LT(hostcpu_Now() - start, 1'000'000'000u);
  EXPECT_EQ(card->Stats().repeats - repeats, 4u);
  ASSERT_EQ(Last().body.size(), 258u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(Last().body[i], i) << i;
}

struct EventCase {
  const char* name;
  // The driver's interrupt entry, called directly and without the chip's flags being set.
  void (*raise)();
  u32 report;
  u8 error_type;  // 0: none sent
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class CardEventTest : public CommandTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(CardEventTest, CardEventsWhileReadyDeactivateTheCard) {
  const EventCase& c = GetParam();
  c.raise();
  Run(50'000'000);
  EXPECT_TRUE(HasGd(c.report));
  EXPECT_EQ(State(), s_hsmc_Off);
  EXPECT_FALSE(hostsim_Active());
  // Needs only a short limit, because an error sent during the 50 ms above is already in got and
  // mark has not moved since the reset.
  const bool sent = Await(TDA_ERROR_IND, 1'000'000);
  EXPECT_EQ(sent, c.error_type != 0);
  if (sent) {
    EXPECT_EQ(Last().body[0], c.error_type);
  }
}

// Extraction and insertion leave a report and switch the card off without a message to the client;
// the other three also send an error indication.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardEventTest,
    ::testing::Values(EventCase{"Extracted", hsmc2_22InterfaceExtractError, 0x39020406, 0},
                      EventCase{"Inserted", hsmc2_23InterfaceInsertError, 0x39020407, 0},
                      EventCase{"SupplyError", hsmc2_24InterfaceVccerrError, 0x39020404, HSMC_ERR_SUPPLY},
                      EventCase{"MuteOutsideReset", hsmc2_20InterfaceMuteError, 0x39020401, HSMC_ERR_NO_CARD},
                      EventCase{"EarlyOutsideReset", hsmc2_21InterfaceEarlyError, 0x39020403, HSMC_ERR_EARLY}),
    [](const auto& vp_Info) { return std::string(vp_Info.param.name); });

// One technical problem forces the command out a second time. If the repeat converted bytes that
// were already converted, the card would receive something else and not answer 9F 0C.
TEST_F(HsmcTest, InverseConventionRunGsmAlgorithmRepeatIsSentAsTheFirst) {
  Insert(Profile({{"convention direct", "convention inverse"}}));
  ASSERT_TRUE(PowerUp());
  EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
  EXPECT_EQ(Exchange(0xA0, 0x20, 0, 1, kChv1), (Bytes{0x90, 0x00}));
  card->FailNextCommands(1, 0x6F00);
  EXPECT_EQ(Exchange(0xA0, 0x88, 0, 0, Bytes(16, 0x11)), (Bytes{0x9F, 0x0C}));
  EXPECT_EQ(HeldBlocks(), 0);
}

}  // namespace
