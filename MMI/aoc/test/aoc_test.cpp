// The advice-of-charge module: time and price texts, the SIM price coding,
// the timing of calls (counter, multiparty, release, emergency), the stored
// timers, the minute reminder, replies and indications.
#include <cstring>
#include <string>

#include "aocint.h"
#include "call.h"
#include "calint.h"
#include "dirint.h"
#include "look.h"
#include "lk8nav.h"
#include "net.h"
#include "settest.h"

using namespace settest;

namespace {

class AocTest : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    // The blocks exist before aoc0_0init runs, so an init that reads stored timers finds four zero
    // bytes in each. The globals are set after it, so that init cannot overwrite them.
    for (u16 b = 0x0F0C; b <= 0x0F1B; ++b) g_Blocks[b] = Bytes(4, 0);
    g_Blocks[0x0F07] = Bytes(4, 0);
    aoc0_0init();
    gv_AOCCallId = 0;
    gv_AlsLine_info = 1;
    gv_NewMptyBuilt = 0;
  }
};

// Runs one action directly, without a script: vp_Code picks it and a3 is its parameter, as in
// Task(38, 3). The record sits on the stack and lasts for this call alone.
void Task(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_AOC, vp_Code, a3);
  aoc0_5task(&m);
}
// The message argument is 0, so this helper suits conditions that judge the module's state or the
// edit buffer, not a message.
bool If(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_AOC, vp_Code, a3);
  return aoc0_4if(0, &m);
}
void Ind(u16 vp_Code, u32 vp_Msg) {
  const t_mcc m = Op(SG_AOC, vp_Code);
  aoc0_3ip(vp_Msg, &m);
}
void Reply(u16 vp_Code, u16 a3, u8 vp_Kind, u32 vp_Msg) {
  const t_mcc m = Op(SG_AOC, vp_Code, a3);
  aoc0_2rp(vp_Msg, vp_Kind, &m);
}
// Nine bytes hold the eight characters of "98:59:59" and the terminator exactly. The return copies
// the text into a string before the buffer goes out of scope.
std::string Time(u32 s) {
  char b[9];
  aoc1_12Int2TimeDisplayFormat(b, s);
  return b;
}
// A call answered (type 1) or placed (0) as record vp_Id.
void Start(u8 vp_Id, u8 vp_Type = 0) {
  // Action 9 is given the call type alone, so the global must name the record first. It stays set
  // afterwards and also steers later actions such as 25 (hold); a test that means another call
  // must change it.
  gv_AOCCallId = vp_Id;
  Task(9, vp_Type);
}
// n seconds of the counter.
void Count(u32 n) {
  // The counter jumps by n and action 17 runs once, so the seconds in between are not seen. Tests
  // that depend on particular seconds set the counter themselves.
  gv_AccumulatedTimeSec += n;
  Task(17);
}
void Release(u8 vp_Id) {
  gv_AOCCallId = vp_Id;
  Task(3);
}
// Body of the cost indication: call cost at 0, ACM at 4, record number at 12; bytes 8 to 11 stay
// zero. Cutting the body below 13 bytes therefore loses the record number first.
Bytes CostInd(u32 vp_Cost, u32 vp_Acm, u8 vp_Id) {
  Bytes b(13, 0);
  std::memcpy(b.data(), &vp_Cost, 4);
  std::memcpy(b.data() + 4, &vp_Acm, 4);
  b[12] = vp_Id;
  return b;
}
// Body of the price reply: four currency bytes padded with 0xFF ("EUR" gives 45 55 52 FF), the two
// coding bytes at 4 and 5, and the rate as a double at 8. The coding and the rate are independent
// here, so a caller must pass a matching pair, such as 00 35 with 0.5.
Bytes Puct(const char* vp_Cur, u8 o0, u8 o1, double vp_Rate) {
  Bytes b(16, 0);
  std::memcpy(b.data(), vp_Cur, std::strlen(vp_Cur) < 4 ? std::strlen(vp_Cur) : 4);
  for (size_t i = std::strlen(vp_Cur); i < 4; ++i) b[i] = 0xFF;
  b[4] = o0;
  b[5] = o1;
  std::memcpy(b.data() + 8, &vp_Rate, 8);
  return b;
}

TEST(AocText, TimeTextWrapsAfter98Hours) {
  const std::pair<u32, const char*> k[] = {
      {0, "00:00:00"}, {59, "00:00:59"}, {3661, "01:01:01"}, {98 * 3600 + 3599, "98:59:59"}, {99 * 3600, "00:00:00"}};
  for (const auto& [s, t] : k) EXPECT_EQ(Time(s), t) << s;
}

// The coding is a 12-bit number (EPPU) with a power of ten of three bits and a sign. "12.5" is 125
// x 10^-1: 125 is 0x07D, which gives the bytes 07 3D. Digits that do not fit are cut: "4096"
// exceeds 4095 and becomes 409 x 10^1. "0.00000001" would need exponent 8, above the limit of 7,
// and is refused, as is a price of zero.
TEST(AocText, PriceTextToSimCoding) {
  struct Case {
    const char* text;
    u8 result;
    u16 eppu;
    u8 ex;
    bool neg;
  };
  const Case k[] = {
      {"12.5", 0, 125, 1, true},     {"12345", 0, 1234, 1, false}, {"4096", 0, 409, 1, false},
      {"1.2345678", 0, 1234, 3, true}, {"0.05", 0, 5, 2, true},      {"7", 0, 7, 0, false},
      {"0", 1, 0, 0, false},         {"", 1, 0, 0, false},         {"1,5", 1, 0, 0, false},
      {"1.2.3", 1, 0, 0, false},     {"12a", 1, 0, 0, false},      {"123456789012", 1, 0, 0, false},
      {"0.0000001", 0, 1, 7, true},  {"0.00000001", 1, 0, 0, false},
  };
  for (const Case& c : k) {
    // The 0xAA filler makes a write visible: after a refused text the first byte must still hold
    // it.
    u8 p[2] = {0xAA, 0xAA};
    ASSERT_EQ(aoc1_18AsciiToSimPpu(p, c.text), c.result) << c.text;
    if (c.result != 0) {
      EXPECT_EQ(p[0], 0xAA) << c.text;
      continue;
    }
    // The first byte carries the upper eight bits and the low nibble of the second the rest: 0x07
    // << 4 | 0x0D is 0x7D, 125. Bit 4 of the second byte is the exponent's sign and bits 5 to 7
    // its size.
    EXPECT_EQ(p[0] << 4 | (p[1] & 0x0F), c.eppu) << c.text;
    EXPECT_EQ(p[1] >> 5, c.ex) << c.text;
    EXPECT_EQ((p[1] & 0x10) != 0, c.neg) << c.text;
  }
}

TEST(AocText, SimCodingToPriceText) {
  struct Case {
    u8 o0, o1;
    const char* text;
  };
  // 12.5; 5 x 10^-2; 7 x 10^3; 1234; 0 (empty).
  const Case k[] = {{0x07, 0x3D, "12.5"}, {0x00, 0x55, "0.05"}, {0x00, 0x67, "7000"},
                    {0x4D, 0x02, "1234"},              {0x00, 0x30, ""}};
  // The reverse direction: 00 67 has EPPU 7, exponent 3 and no sign bit, hence "7000". An EPPU of
  // 0 gives an empty text rather than "0", so callers can tell that there is no price.
  for (const Case& c : k) {
    char s[AOC_PPU_TEXT];
    const u8 p[2] = {c.o0, c.o1};
    aoc1_17SimPpuToAscii(p, s);
    // The casts to int matter for the failure message, since a u8 would be printed as a character.
    EXPECT_STREQ(s, c.text) << int(c.o0) << " " << int(c.o1);
  }
}

// The argument counts down from 195018 ticks, about 108.3 to the second, and one tick is taken off
// the elapsed ones. With 110 elapsed, 109 count, just over a second; with 109 elapsed, 108 count,
// just under one. At 195018 nothing has elapsed, and taking off the tick must not wrap below zero.
TEST(AocText, ElapsedSecondsOfThePeriod) {
  const std::pair<u32, u32> k[] = {
      {195018, 0},     // just begun: no elapsed tick
      {195017, 0},     // one tick
      {195018 - 109, 0},  // 1.006 s less one tick
      {195018 - 110, 1},
      {1, 1799},
  };
  for (const auto& [left, s] : k) EXPECT_EQ(aoc1_ElapsedSeconds(left), s) << left;
}

TEST_F(AocTest, CostTextFromUnits) {
  std::strcpy(gv_CurrencyType, "EUR");
  struct Case {
    u8 o0, o1;
    u32 units;
    u8 result;
    const char* text;
  };
  // The exponent decides the decimals: 125 x 10^-1 for 7 units is 87.5. More than two decimals are
  // cut, not rounded, so 0.125 shows as 0.12. A price that cannot be used returns 0 with an empty
  // text.
  const Case k[] = {
      {0x07, 0x3D, 7, 1, "EUR 87.5"},       // 125 x 10^-1
      {0x07, 0x7D, 1, 1, "EUR 0.12"},       // 125 x 10^-3
      {0x00, 0x55, 3, 1, "EUR 0.15"},       // 5 x 10^-2
      {0x00, 0x45, 2, 1, "EUR 1000"},       // 5 x 10^2
      {0x00, 0x45, 0, 1, "EUR 0.00"},       // nothing yet
      {0x00, 0x05, 0x1000000, 1, "EUR 83886075"},  // units capped at 0xFFFFFF
      {0xFF, 0xFF, 7, 0, ""},               // unusable
      {0x00, 0x30, 7, 0, ""},               // EPPU 0
  };
  for (const Case& c : k) {
    ga_SimPpu[0] = c.o0;
    ga_SimPpu[1] = c.o1;
    char s[AOC_COST_TEXT];
    EXPECT_EQ(aoc1_19ConvCostToStrWithUnit(c.units, s), c.result) << c.text;
    EXPECT_STREQ(s, c.text);
  }
  EXPECT_EQ(gv_LenCurrency, 3);
}

// One counter serves all the calls: a record keeps the counter's value at its start, and its time
// is the difference. At 130, call 1 (started at 0) has 130 seconds and call 2 (started at 100) has
// 30.
TEST_F(AocTest, SecondCallStartsAtTheCounter) {
  Start(1, 0);
  Count(100);
  Start(2, 1);
  EXPECT_EQ(ga_AocCallInfo[2].v_CallStartTime, 100u);
  Count(30);
  EXPECT_EQ(ga_AocCallInfo[1].v_CallTime, 130u);
  EXPECT_EQ(ga_AocCallInfo[2].v_CallTime, 30u);
  // Held calls keep counting.
  gv_AOCCallId = 1;
  Task(25);
  EXPECT_EQ(ga_AocCallInfo[1].v_CallStatus, AOC_HELD);
  Count(5);
  EXPECT_EQ(ga_AocCallInfo[1].v_CallTime, 135u);
  // The first call alone restarts the counter.
  aoc1_RestartState();
  // The left-over 500 makes the restart visible. Start(2) above had to leave the counter at 100,
  // because call 1 was still being timed from it.
  gv_AccumulatedTimeSec = 500;
  Start(3);
  EXPECT_EQ(gv_AccumulatedTimeSec, 0u);
}

// A release adds the call's time to the total for its direction and line, so 40 + 61 gives 101 in
// 0x0F0E. The last-call block is overwritten instead: it ends at 20, not 81.
TEST_F(AocTest, ReleasedCallsAddUpInTheStoredTimers) {
  SetWord(0x0F0E, 40);
  Start(1, 0);
  Count(61);
  Release(1);
  Start(2, 1);
  Count(20);
  Release(2);
  EXPECT_EQ(Word(0x0F0E), 101u) << "outgoing, line 1";
  EXPECT_EQ(Word(0x0F0C), 20u) << "incoming, line 1";
  EXPECT_EQ(Word(0x0F12), 20u) << "last call";
  // The record must become free again on release, so that its number can serve a later call.
  EXPECT_EQ(ga_AocCallInfo[1].v_CallStatus, AOC_FREE);
  EXPECT_STREQ(gs_DiscResultDisp.a_PhoneNumOrCalltime, "00:00:20");
  EXPECT_EQ(Entry(2), "00:00:20");
  // Line 2.
  gv_AlsLine_info = 2;
  Start(3, 0);
  Count(7);
  Release(3);
  EXPECT_EQ(Word(0x0F0F), 7u);
  EXPECT_EQ(Word(0x0F0E), 101u);
}

// The emergency flag stays set from start to release. The 30 seconds still reach gs_LastCallInfo,
// so the duration can be shown although the stored timers keep their zeros.
TEST_F(AocTest, EmergencyCallTimeIsNotStored) {
  gv_CheckEmergNum = 1;
  Start(1, 0);
  Count(30);
  Release(1);
  gv_CheckEmergNum = 0;
  EXPECT_EQ(Word(0x0F0E), 0u);
  EXPECT_EQ(Word(0x0F12), 0u);
  EXPECT_EQ(gs_LastCallInfo.v_Time, 30u);
}

TEST_F(AocTest, MultipartyMemberReleaseKeepsTheOthersTiming) {
  Start(1);
  Count(10);
  Start(2);
  gv_NewMptyBuilt = 1;
  // The build flag is set for the first pass alone: that one founds the multiparty at counter 10,
  // and the second adds a member to it. Call 3 joins later in the same way, so at counter 60 the
  // multiparty's time is 60 - 10 = 50.
  for (u8 id : {1, 2}) {
    gv_AOCCallId = id;
    Task(13);
    gv_NewMptyBuilt = 0;
  }
  Start(3);
  gv_AOCCallId = 3;
  Task(13);
  Count(50);
  EXPECT_EQ(gs_AocMptyInfo.v_CallTime, 50u);
  // The cost is planted to follow it through the release: the member's 4 units must move to the
  // multiparty's completed cost, since its own record is given up.
  ga_AocCallInfo[1].v_CallCost = 4;
  Release(1);
  EXPECT_EQ(gs_AocMptyInfo.v_CompCallCost, 4u);
  Count(10);
  EXPECT_EQ(gs_AocMptyInfo.v_CallTime, 60u) << "the others keep the multiparty timing";
  Release(2);
  EXPECT_EQ(gs_AocMptyInfo.v_CallTime, 60u);
  Release(3);
  EXPECT_EQ(gs_AocMptyInfo.v_CallTime, 0u) << "the last member clears it";
  EXPECT_EQ(gs_AocMptyInfo.v_CompCallCost, 0u);
  EXPECT_TRUE(If(4)) << "no call left";
}

// The build's confirmation runs the add once: every call the build joined
// becomes a member, and the multiparty's time starts at the counter.
TEST_F(AocTest, BuildMakesEveryJoinedCallAMember) {
  Start(1);
  Count(20);
  Start(2);
  gv_AOCCallId = 2;
  Task(25);  // the second call held
  Start(4);  // a call outside the multiparty
  // Who belongs to the multiparty is read from the call module's states, not from the id handed to
  // action 13. Calls 1 and 2 are marked as joined; call 4 is on hold and must stay out.
  ga_CallTrack[1].v_State = ga_CallTrack[2].v_State = CALL_MPTYACTIVE_STATE;
  ga_CallTrack[4].v_State = CALL_ONHOLD_STATE;
  gv_NewMptyBuilt = 1;
  gv_AOCCallId = 1;
  Task(13);
  EXPECT_EQ(ga_AocCallInfo[1].v_CallStatus, AOC_MPTY_ACTIVE);
  // Call 2 was held before the build and was not the current id, yet it must become an active
  // member too.
  EXPECT_EQ(ga_AocCallInfo[2].v_CallStatus, AOC_MPTY_ACTIVE);
  EXPECT_EQ(ga_AocCallInfo[4].v_CallStatus, AOC_ACTIVE);
  EXPECT_EQ(gs_AocMptyInfo.v_callStartTime, 20u);
  Count(5);
  EXPECT_EQ(gs_AocMptyInfo.v_CallTime, 5u);
  // The states are global and return to idle here, so that later tests do not see joined calls.
  // The checks above are EXPECTs, which let a failing test still reach this line.
  for (u8 i : {1, 2, 4}) ga_CallTrack[i].v_State = CALL_IDLE_STATE;
}

// Bit 9 of 0x0F01 switches the reminder on. Of the five times, 60 and 120 sound it, hence two
// melodies; 0 also divides by 60 but must stay silent.
TEST_F(AocTest, MinuteReminderAtEachFullMinuteNotAtZero) {
  SetWord(0x0F01, 1u << 9);
  SetWord(0x0F06, 3u << 15);
  Start(1);
  for (u32 t : {0u, 59u, 60u, 61u, 120u}) {
    // The counter is set rather than advanced, as the times are absolute. Action 17 must come
    // before action 10, so that the call's time is up to date when it is shown.
    gv_AccumulatedTimeSec = t;
    Task(17);
    Task(10);
  }
  ASSERT_EQ(g_Melodies.size(), 2u);
  EXPECT_EQ(g_Melodies[0].v_Id, 84);
  EXPECT_EQ(g_Melodies[0].v_Level, 4);
  EXPECT_EQ(g_Melodies[0].v_Priority, 2);
  SetWord(0x0F01, 0);
  // The counter still stands at 120, a full minute that rang in the loop; with the bit cleared the
  // number of melodies stays at two.
  Task(10);
  EXPECT_EQ(g_Melodies.size(), 2u) << "reminder off";
}

TEST_F(AocTest, DuringCallTextByMode) {
  Start(1);
  Count(75);
  ga_AocCallInfo[1].v_CallCost = 12;
  struct Case {
    u8 mode;
    double rate;
    const char* text;
  };
  // Mode 0 shows the time, 2 the cost and 3 both, with the shorter "Uts". A rate of zero leaves
  // the cost in units; otherwise 12 units at 0.5 give "6EUR". The currency is set for all rows, so
  // the rate makes the difference.
  const Case k[] = {{0, 0.0, "00:01:15"}, {2, 0.0, "12 Units"}, {2, 0.5, "6EUR"},
                    {3, 0.0, "00:01:15 12 Uts"}, {3, 2.0, "00:01:15 24EUR"}};
  std::strcpy(gv_CurrencyType, "EUR");
  for (const Case& c : k) {
    gv_AocDuringCall = c.mode;
    gv_ChargeRate = c.rate;
    Task(10);
    EXPECT_EQ(Entry(1), c.text);
  }
}

TEST_F(AocTest, CostIndicationAndPriceReplies) {
  Start(2);
  Ind(AOC_IP_COST, Msg(0x2D2B, CostInd(7, 90, 2)));
  EXPECT_EQ(ga_AocCallInfo[2].v_CallCost, 7u);
  EXPECT_EQ(gv_AcmTotalCost, 90u);
  EXPECT_TRUE(ga_AocCallInfo[2].v_CallCostInfoActive);
  // Outside the table or too short: nothing changes.
  Ind(AOC_IP_COST, Msg(0x2D2B, CostInd(9, 99, 8)));
  Bytes s = CostInd(9, 99, 2);
  // Eight bytes still hold the cost and the ACM but not the record number at 12. The indication
  // must be dropped whole, without taking the ACM from it.
  s.resize(8);
  Ind(AOC_IP_COST, Msg(0x2D2B, s));
  EXPECT_EQ(gv_AcmTotalCost, 90u);
  EXPECT_EQ(gv_AOCCallId, 2);

  Reply(AOC_BS_READ_PUCT, 0, AOC_RP_CNF, Msg(0x2949, Puct("EUR", 0x00, 0x35, 0.5)));
  EXPECT_STREQ(gv_CurrencyType, "EUR");
  EXPECT_EQ(gv_ChargeRate, 0.5);
  EXPECT_TRUE(aoc1_21PuctValid());
  // An error reply must wipe the price read before, or costs would go on being shown at the old
  // rate. The 7 units of the call itself survive, as the later "7 Units" shows.
  Reply(AOC_BS_READ_PUCT, 0, AOC_RP_ERR, Msg(0x294A, {2, 3}));
  EXPECT_EQ(gv_ChargeRate, 0.0);
  EXPECT_STREQ(gv_CurrencyType, "");
  EXPECT_FALSE(aoc1_21PuctValid());
  // Costs then show as units.
  gv_AocDuringCall = 2;
  Task(10);
  EXPECT_EQ(Entry(1), "7 Units");

  // Parameter 1 reads the limit and 0 the meter; the last body byte repeats that choice. The value
  // comes low byte first, so 100, 0, 0, 0 is 100.
  Reply(AOC_BS_CALL_READ, 1, AOC_RP_CNF, Msg(0x2D99, {100, 0, 0, 0, 1}));
  EXPECT_EQ(gv_AcmMaxCost, 100u);
  Reply(AOC_BS_CALL_READ, 0, AOC_RP_CNF, Msg(0x2D99, {10, 0, 0, 0, 0}));
  EXPECT_EQ(gv_AcmTotalCost, 10u);
  Reply(AOC_BS_CALL_READ, 0, AOC_RP_ERR, Msg(0x2D9A, {1, 2, 0}));
  EXPECT_EQ(gv_AcmTotalCost, 10u);
}

TEST_F(AocTest, CostPopUpKindOutOfRangeIsReported) {
  // Kinds 0 to 2 exist, so 3 must end in a report instead of a pop-up.
  Task(38, 3);
  ASSERT_EQ(g_Reports.size(), 1u);
  EXPECT_EQ(g_Reports[0], 0x81000500u);
  gv_ChargeRate = 0.0;
  gv_AcmMaxCost = 55;
  Task(38, 2);
  EXPECT_EQ(Entry(1), "55");
}

TEST_F(AocTest, RemainingCreditAndConditions) {
  Ind(AOC_IP_SERVICES, Msg(0x2DB3, {2, 1}));
  Reply(AOC_BS_READ_PUCT, 0, AOC_RP_CNF, Msg(0x2949, Puct("EUR", 0x00, 0x35, 0.5)));
  gv_AcmMaxCost = 100;
  gv_AcmTotalCost = 10;
  EXPECT_EQ(aoc1_20AocAvailableInSim(), 1);
  // The credit left is 100 - 10 = 90 units, at 0.5 each 45.0. With the meter at 101, past the
  // limit, the unsigned difference would wrap to a huge credit, so the text has to be empty.
  Task(39);
  EXPECT_EQ(Entry(1), "EUR 45.0");
  gv_AcmTotalCost = 101;
  Task(39);
  EXPECT_EQ(Entry(1), "");
  // IF 11: the ACMmax editor's limit.
  lk3_0InitEditBuffer();
  // The limit must fit in three bytes: 16777215 is 0xFFFFFF and passes, one more is refused. The
  // condition is true for a refusal.
  lk3_2WriteEditBuffer("16777216");
  EXPECT_TRUE(If(11));
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("16777215");
  EXPECT_FALSE(If(11));
}

TEST_F(AocTest, ResetOfTheChosenLineOnly) {
  for (u16 b : {0x0F0C, 0x0F0D, 0x0F0E, 0x0F0F, 0x0F12, 0x0F13}) SetWord(b, 9);
  SetWord(0x0F05, 1u << 10);
  Task(26, 2);
  Task(2);
  EXPECT_EQ(Word(0x0F0D) + Word(0x0F0F) + Word(0x0F13), 0u);
  EXPECT_EQ(Word(0x0F0C) + Word(0x0F0E) + Word(0x0F12), 27u);
  SetWord(0x0F05, 0);
  Task(2);
  EXPECT_EQ(Word(0x0F0C) + Word(0x0F0E) + Word(0x0F12), 0u);
}

TEST_F(AocTest, IpTalkWhenNotRegistered) {
  gv_RegState = 0;
  EXPECT_TRUE(aoc_IPTalkAvailable());
  gv_RegState = 2;
  EXPECT_FALSE(aoc_IPTalkAvailable());
}

// ---------------------------------------------------------------- screens

TEST_F(AocTest, CostPopUpTextByPrice) {
  std::strcpy(gv_CurrencyType, "EUR");
  gv_AcmTotalCost = 10;
  gv_AcmMaxCost = 100;
  SetWord(0x0F14, 7);
  struct Case {
    double rate;
    u8 o0, o1;
    u16 a3;
    u16 title;
    const char* text;
  };
  // The rate decides whether a price applies at all, but the amount comes from the coding: 10
  // units at 5 x 10^-1 give "5.0". A rate without a usable coding yields the invalid text.
  const Case k[] = {
      {0.0, 0x00, 0x35, 1, AOC_TX_TOTAL_COST, "10"},                    // no price: bare units
      {0.5, 0x00, 0x35, 1, AOC_TX_TOTAL_COST, "EUR 5.0"},               // 5 x 10^-1
      {0.5, 0x00, 0x35, 2, AOC_TX_MAX_COST, "EUR 50.0"},
      {0.5, 0x00, 0x35, 0, AOC_TX_LAST_CALL_COST, "EUR 3.5"},           // the stored last cost
      {0.5, 0xFF, 0xFF, 1, AOC_TX_TOTAL_COST, "Invalid entry Value"},  // unusable coding
      {0.5, 0x00, 0x30, 1, AOC_TX_TOTAL_COST, "Invalid entry Value"},  // EPPU 0
  };
  for (const Case& c : k) {
    gv_ChargeRate = c.rate;
    ga_SimPpu[0] = c.o0;
    ga_SimPpu[1] = c.o1;
    u16 title = 0;
    char out[AOC_POPUP_TEXT];
    ASSERT_TRUE(aoc1_CostPopupText(c.a3, &title, out)) << c.text;
    EXPECT_EQ(title, c.title) << c.text;
    EXPECT_STREQ(out, c.text);
    Task(38, c.a3);
    EXPECT_EQ(Entry(1), c.text) << "the pop-up's text";
  }
  u16 title = 0;
  char out[AOC_POPUP_TEXT];
  EXPECT_FALSE(aoc1_CostPopupText(3, &title, out));
}

// A kilobyte is 1000 bytes here, and the remainder is padded to three digits: 1234 gives 1 and
// 234.
TEST(AocText, DataVolumeInKilobytes) {
  const std::pair<u32, const char*> k[] = {
      {1234, "1.234 KB"}, {0, "0.000 KB"}, {999, "0.999 KB"}, {1000000, "1000.000 KB"}};
  for (const auto& [bytes, text] : k) {
    char s[AOC_VOLUME_TEXT];
    aoc1_DataVolumeText(bytes, s);
    EXPECT_STREQ(s, text) << bytes;
  }
}

// The typed price is kept with the value the card will hold, and the
// price condition refuses what the card cannot code.
TEST_F(AocTest, TypedPriceAndItsValue) {
  struct Case {
    const char* text;
    bool refused;
    double value;
  };
  const Case k[] = {
      {"0.5", false, 0.5}, {"12.5", false, 12.5}, {"4096", false, 4090.0}, {"1.2345678", false, 1.234},
      {"2", false, 2.0},   {"0", true, 0.0},      {"", true, 0.0},         {"1.2.3", true, 0.0},
      {"abc", true, 0.0},  {"0.000", true, 0.0},
  };
  for (const Case& c : k) {
    lk3_0InitEditBuffer();
    lk3_1SetEditBufferPosition(1);
    lk3_2WriteEditBuffer(c.text);
    // Action 33 keeps the typed text as it is, even when refused, while the value follows the
    // coding: "4096" is kept beside 4090, and "1.2345678" beside 1.234.
    Task(33);
    EXPECT_STREQ(ga_AocTempChargeRate, c.text);
    EXPECT_EQ(If(1), c.refused) << c.text;
    EXPECT_DOUBLE_EQ(mv_AocTempChargeRate, c.value) << c.text;
  }
  // The editor is filled from the card (cause 0) or with the typed text.
  ga_SimPpu[0] = 0x00;
  ga_SimPpu[1] = 0x35;
  Task(34, 0);
  Task(32);
  EXPECT_EQ(Entry(1), "0.5");
  // Cause 1 brings back the last row's "0.000": a refused text returns to the editor for
  // correction.
  Task(34, 1);
  Task(32);
  EXPECT_EQ(Entry(1), "0.000");
}

TEST_F(AocTest, TypedCurrencyAsFourGsmCharacters) {
  // A fifth character is dropped, and "$" becomes 0x02, its code in the GSM alphabet.
  const std::pair<const char*, const char*> k[] = {{"EUR", "EUR"}, {"ABCDE", "ABCD"}, {"", ""}, {"$", "\x02"}};
  for (const auto& [typed, gsm] : k) {
    lk3_0InitEditBuffer();
    lk3_1SetEditBufferPosition(1);
    lk3_2WriteEditBuffer(typed);
    Task(30);
    EXPECT_STREQ(mv_AocTempCurrencyType, gsm) << typed;
  }
}

// A save of the ACM or of its limit changes the shown value only once the
// card confirms it.
TEST_F(AocTest, SavedMetersTakenOnConfirmationOnly) {
  gv_AcmTotalCost = 10;
  gv_AcmMaxCost = 100;
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer("200");
  // Parameter 0 saves the meter and 1 its limit. Sending the requests must leave both shown values
  // alone, because the card may still refuse.
  const t_mcc save_acm = Op(SG_AOC, AOC_BS_CALL_SAVE, 0), save_max = Op(SG_AOC, AOC_BS_CALL_SAVE, 1);
  aoc0_1bs(&save_acm);
  aoc0_1bs(&save_max);
  EXPECT_EQ(gv_AcmTotalCost, 10u);
  EXPECT_EQ(gv_AcmMaxCost, 100u);
  Reply(AOC_BS_CALL_SAVE, 0, AOC_RP_ERR, Msg(0x2DAA, {1, 2, 0}));
  Reply(AOC_BS_CALL_SAVE, 1, AOC_RP_ERR, Msg(0x2DAA, {1, 2, 1}));
  EXPECT_EQ(gv_AcmTotalCost, 10u) << "an error changes nothing";
  EXPECT_EQ(gv_AcmMaxCost, 100u);
  Reply(AOC_BS_CALL_SAVE, 0, AOC_RP_CNF, Msg(0x2DA9, {0, 0, 0, 0, 0}));
  Reply(AOC_BS_CALL_SAVE, 1, AOC_RP_CNF, Msg(0x2DA9, {200, 0, 0, 0, 1}));
  // The meter takes 0, as its confirmation says, and not the 200 still in the editor.
  EXPECT_EQ(gv_AcmTotalCost, 0u);
  EXPECT_EQ(gv_AcmMaxCost, 200u);
}

// The card's values are read once per card, before a call shows them; the
// call-cost item is offered with advice of charge only.
TEST_F(AocTest, CardValuesReadOncePerCardAndTheCostItem) {
  EXPECT_FALSE(If(AOC_IF_SIM_UNREAD)) << "no advice of charge";
  EXPECT_EQ(get_aoc_number_of_menu(), 0);
  Ind(AOC_IP_SERVICES, Msg(0x2DB3, {2, 1}));
  EXPECT_TRUE(If(AOC_IF_SIM_UNREAD));
  EXPECT_EQ(get_aoc_number_of_menu(), 1);
  // Even a failed read settles the question, so a card that refuses is not asked again before each
  // call. A new services indication asks for the values afresh.
  Reply(AOC_BS_READ_PUCT, 0, AOC_RP_ERR, Msg(0x294A, {2, 3}));
  EXPECT_FALSE(If(AOC_IF_SIM_UNREAD)) << "an error counts as read";
  Ind(AOC_IP_SERVICES, Msg(0x2DB3, {2, 1}));
  EXPECT_TRUE(If(AOC_IF_SIM_UNREAD)) << "a new card";
}

TEST_F(AocTest, LineListNamesAndTitle) {
  std::memset(gs_dir_OwnListBuffer, 0, sizeof gs_dir_OwnListBuffer[0] * 2);
  std::strcpy(gs_dir_OwnListBuffer[1].a_Name, "Office");
  Task(29);
  Task(29);  // the rows of the list before are let go
  const t_LookList* l = aoc3_LineListOf();
  ASSERT_EQ(l->v_NumberOfItems, 2);
  EXPECT_STREQ(l->v_ListItems[0].v_ItemName, "Line 1");
  EXPECT_STREQ(l->v_ListItems[1].v_ItemName, "Office");
  mv_AocSelectedLine = 2;
  // Parameter 4 is the title's place in the current menu set; the name comes from the line
  // selected just before.
  Task(28, 4);
  EXPECT_STREQ(TitleText[lk_MenuSet()][4], "Office");
  // The second action 29 freed the first list's rows, but its own are still held and must be
  // released here.
  aoc3_ReleaseLineList();
}

}  // namespace
