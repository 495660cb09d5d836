// The flash family through the factory-test process in task 17: the image
// checksum against a sum computed over the NOR stand-in's image, the chip's
// identity and its address-line read, the start-up RAM test on the external
// RAM stand-in (healthy, a stuck or shorted address line) and its result.
#include <gtest/gtest.h>

#include <vector>

#include "bustest.h"
#include "din3gd.h"
#include "hostnor.h"
#include "hostxram.h"
#include "l3proctest.h"
#include "rtkmsgtest.h"
#include "tatpeer.h"
#include "tatmain.h"

namespace {

using tatpeer::Be16;
using tatpeer::Bytes;

class TatFlash : public tatpeer::TatTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostnor_PowerOn(nullptr));
    ASSERT_TRUE(hostnor_AttachBus());
    ASSERT_TRUE(hostxram_AttachBus());
    hostxram_Reset();
    tatmain_Reset();
    StartTat();
    Send(TAT_INIT_REQ, {0x3C, 0x11, 1, 0});
    got.clear();
  }
  void TearDown() override {
    TatTest::TearDown();
    hostnor_PowerOff();
  }
  // One flash command and its only answer.
  Bytes Flash(u16 vp_Command, u16 vp_Op = 0) {
    got.clear();
    Send(TAT_FLASH_REQ, Be16(vp_Command));
    EXPECT_EQ(got.size(), 1u);
    if (got.size() != 1) return {};
    EXPECT_EQ(got[0].op, vp_Op ? vp_Op : vp_Command);
    return got[0].msg;
  }
  std::vector<u16> RamResult() {
    const Bytes a = Flash(TATFL_RAM_TEST);
    EXPECT_EQ(a.size(), TATFL_RAM_ANSWER_LENGTH);
    std::vector<u16> r;
    for (u16 i = 0; a.size() == TATFL_RAM_ANSWER_LENGTH && i < TATD_RAM_RESULTS; ++i)
      r.push_back(rtk_GetBe16(&a[TATFL_RAM_RESULT + 2 * i]));
    return r;
  }

};

const std::vector<u16> kPattern(v_tat_RamPattern, v_tat_RamPattern + TATD_RAM_RESULTS);

TEST_F(TatFlash, ChecksumIsTheByteSumOfTheImageInBothFields) {
  // A fresh image is all 0xFF; then a few bytes change, one of them the
  // image's last and one just past it.
  const u32 end = v_tatfl_ImageEnd;
  const u32 fresh = 0xFFu * end;
  Bytes a = Flash(TATFL_CHECKSUM);
  ASSERT_EQ(a.size(), TATFL_ANSWER_LENGTH);
  EXPECT_EQ(a[TATTOP_ERROR], 0);
  EXPECT_EQ(rtk_GetBe32(&a[TATFL_CHECKSUM_FIELD]), fresh);
  EXPECT_EQ(rtk_GetBe32(&a[TATFL_TRUE_CHECKSUM]), fresh);

  const u8 k_Bytes[] = {0x00, 0x12};
  ASSERT_TRUE(hostnor_Poke(0x1001, k_Bytes, 2));
  ASSERT_TRUE(hostnor_Poke(end - 1, k_Bytes, 1));
  ASSERT_TRUE(hostnor_Poke(end, k_Bytes, 1));
  a = Flash(TATFL_CHECKSUM);
  const u32 expected = fresh - 0xFF - (0xFF - 0x12) - 0xFF;
  EXPECT_EQ(rtk_GetBe32(&a[TATFL_CHECKSUM_FIELD]), expected);
  EXPECT_EQ(rtk_GetBe32(&a[TATFL_TRUE_CHECKSUM]), expected);
}

TEST_F(TatFlash, IdentityAndAddressLineRead) {
  // The 44 addresses: 2 << n and its complement within 23 bits, n = 0..21.
  std::vector<u32> addresses;
  for (u32 n = 0; n <= 21; ++n) addresses.insert(addresses.end(), {2u << n, (~(1u << n) << 1) & 0x7FFFFF});
  u32 expected = 0;
  for (size_t i = 0; i < addresses.size(); ++i) {
    const u8 w[2] = {u8(i), u8(0x10 + i)};
    ASSERT_TRUE(hostnor_Poke(addresses[i], w, 2));
    expected += rtk_GetBe16(w);
  }
  const Bytes a = Flash(TATFL_FLASH_TEST);
  ASSERT_EQ(a.size(), TATFL_ANSWER_LENGTH);
  EXPECT_EQ(a[TATTOP_ERROR], 0);
  EXPECT_EQ(rtk_GetBe16(&a[TATFL_MANUFACTURER]), 0x0001);
  EXPECT_EQ(rtk_GetBe16(&a[TATFL_DEVICE]), 0x227E);
  EXPECT_EQ(rtk_GetBe32(&a[TATFL_CHECKSUM_FIELD]), expected);
}

TEST_F(TatFlash, HealthyRamGivesThePattern) {
  tatd1_00RamTest();
  EXPECT_FALSE(tatd1_03RamTestChecking());
  EXPECT_EQ(RamResult(), kPattern);
  EXPECT_EQ(rtk_GetBe16(a_tatd_RamTestArea + TATD_RAM_TEST_SECOND_MARKER), TATD_RAM_TEST_MARKER);
  // The data patterns went through the RAM: the last one is in its first word.
  EXPECT_EQ(hostxram_Peek(0), 0x0000);
  EXPECT_EQ(hostxram_Peek(1u << 16), 0xFFFF);
}

TEST_F(TatFlash, AddressLineFaultsShowInTheirSlots) {
  struct Case {
    const char* name;
    bool (*inject)();
    std::vector<std::pair<u8, u16>> slots;  // slots that differ from the pattern
  };
  // A stuck line folds each walking address onto the word that the test
  // writes last (base, or the top word): it shows in both walks.
  const Case k_Cases[] = {
      {"A5 stuck low", [] { return hostxram_StuckLine(5, false); }, {{5, 0x0000}, {25, 0xFFFF}}},
      {"A9 stuck high", [] { return hostxram_StuckLine(9, true); }, {{9, 0x0000}, {29, 0xFFFF}}},
      {"A16 stuck low", [] { return hostxram_StuckLine(16, false); }, {{16, 0x0000}, {36, 0xFFFF}}},
      {"A1 stuck high", [] { return hostxram_StuckLine(1, true); }, {{1, 0x0000}, {21, 0xFFFF}}},
      // Shorted lines read as their AND: a walking one lands on base; the
      // walking zeros of both lines share a word apart from the top one.
      {"A3 shorted to A7", [] { return hostxram_ShortLines(3, 7); }, {{3, 0x0000}, {7, 0x0000}}},
  };
  for (const Case& c : k_Cases) {
    hostxram_Reset();
    ASSERT_TRUE(c.inject()) << c.name;
    tatd1_00RamTest();
    EXPECT_TRUE(tatd1_03RamTestChecking()) << c.name;
    std::vector<u16> expected = kPattern;
    for (auto [slot, value] : c.slots) expected[slot] = value;
    EXPECT_EQ(RamResult(), expected) << c.name;
  }
}

TEST_F(TatFlash, UnknownCodesAndShortCommandsAreRefusedAtLevelTwo) {
  for (const Bytes& body : {Be16(0x7018), Be16(0x7004), Bytes{0x70}}) {
    got.clear();
    din3_GdClearReports();
    Send(TAT_FLASH_REQ, body);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].op, TAT_UNKNOWN_EVENT_IND);
    EXPECT_TRUE(l3proctest::HasGd(body.size() == 2 ? u32{TATFL_GD_HANDLER} : u32{TATTOP_GD_SHORT},
                                  DIN_GD_NON_BLOCKING));
    for (u32 i = 0; i < din3_GdReportCount(); ++i) EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING);
  }
}

// A command that names TAT as its transmitter, or an unknown-event answer,
// gets no unknown-event answer: TAT would answer itself without end.
TEST_F(TatFlash, NoUnknownEventAnswerToTatItselfOrToSuchAnAnswer) {
  got.clear();
  t_MsgHeader* m = l3proctest::NewMessage(0x380B, Be16(0x6908), PROCESS_TAT, PROCESS_TAT);
  Rtk05_10SendFilledMsgToProcess(m);
  Send(TAT_UNKNOWN_EVENT_IND, {});
  rtktest_RunFor(10'000'000);
  EXPECT_TRUE(got.empty());
  Send(0x380B, {});  // from the PC: answered
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, TAT_UNKNOWN_EVENT_IND);
}

}  // namespace
