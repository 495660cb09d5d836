// The SIM card driver against the virtual card.
#include "hsmctest.h"

#include "din3gd.h"

namespace {

using namespace hsmctest;
using Bytes = std::vector<u8>;

const Bytes kChv1 = {'1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF};

class HsmcTest : public DriverTest {
 protected:
  Bytes Select(u16 id) { return Exchange(0xA0, 0xA4, 0, 0, Bytes{static_cast<u8>(id >> 8), static_cast<u8>(id)}); }
  Bytes Imsi() {
    EXPECT_EQ(Select(0x7F20), (Bytes{0x9F, 0x16}));
    EXPECT_EQ(Select(0x6F07), (Bytes{0x9F, 0x0F}));
    const Bytes response = Exchange(0xA0, 0xC0, 0, 0, 0x0F);
    EXPECT_EQ(response.size(), 17u);
    EXPECT_EQ(Sw(Last()), 0x9000);
    EXPECT_EQ(Exchange(0xA0, 0x20, 0, 1, kChv1), (Bytes{0x90, 0x00}));
    return Exchange(0xA0, 0xB0, 0, 0, 9);
  }
};

const Bytes kImsi = {0x08, 0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98, 0x90, 0x00};

TEST_F(HsmcTest, PowerUpNegotiatesAndReadsImsi) {
  Insert(Profile());
  ASSERT_TRUE(PowerUp());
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

}  // namespace
