// The link in the whole handset: the master's handshake at power-on, the
// SIM's MCC and MNC, this side's IMEI and versions in the shared record, and a blocking report of this
// side reaching the master as its fatal cause.
#include <gtest/gtest.h>

#include "din3gd.h"
#include "harness.h"
#include "hfda.h"
#include "tipc.h"
#include "hostdpram.h"
#include "hostsim.h"

namespace {

constexpr u64 S = 1'000'000'000ull;

class LinkHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(LinkHandset, HandshakeThenTheSimsNetworkInTheSharedRecord) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  ASSERT_FALSE(m.Words().empty());
  EXPECT_EQ(m.Words()[0], 0xC1);
  // IMSI 001 01...: MCC word 0x00F1, two-digit MNC 0x0010.
  ASSERT_TRUE(handset->RunUntil([&] { return m.Shared8(320 + 33) == 1; }, 60 * S));
  EXPECT_EQ(m.Shared16(320 + 22), 0x00F1);
  EXPECT_EQ(m.Shared16(320 + 20), 0x0010);
  EXPECT_EQ(m.SharedBytes(320 + 24, 3), (std::vector<u8>{0x09, 0x10, 0x10}));
  // The settings' start-up step wrote this side's IMEI record and versions.
  EXPECT_EQ(m.SharedBytes(100, 16), std::vector<u8>(s_hee_ImeiParam + 8, s_hee_ImeiParam + 24));
  EXPECT_EQ(m.SharedText(116, 20), a_MAT_Version[1]);
  EXPECT_EQ(m.SharedText(116 + 64, 16), a_MAT_Version[4]);
  // The security record: the FDN and SDN rows of the card, never the
  // remembered CHV1 (bytes 32 to 43 stay reserved).
  handset->RunFor(10 * S);
  EXPECT_EQ(m.SharedBytes(208 + 44, 2), (std::vector<u8>{0x6F, 0x3B}));
  EXPECT_EQ(m.SharedBytes(208 + 56, 2), (std::vector<u8>{0x6F, 0x49}));
  EXPECT_EQ(m.SharedBytes(208 + 32, 12), std::vector<u8>(12, 0));
  EXPECT_EQ(m.SharedBytes(208 + 28, 2),
            (std::vector<u8>{p_TipcSecInitSharedMemory->gv_Pin1Status_Slave, p_TipcSecInitSharedMemory->gv_Puk1Status_Slave}));
  // No command but the handshake (and the SIM number) while idle; of the
  // messages only the call supervisor's services indication.
  for (u16 w : m.Words()) EXPECT_TRUE(w == 0xC1 || w == 0xC5 || w < 0xC0) << std::hex << w;
  for (const auto& r : m.Received()) EXPECT_EQ(r.IpcCode(), 1074) << r.Len();
  for (u32 i = 0; i < handset->GdCount(); ++i) EXPECT_NE(handset->Gd(i).v_Code >> 24, 0xF4u) << std::hex << handset->Gd(i).v_Code;
}

TEST_F(LinkHandset, BlockingReportReachesTheMaster) {
  hostdpram::Master& m = handset->Master();
  ASSERT_TRUE(handset->RunUntil([&] { return m.Initialised(); }, 5 * S));
  handset->RunFor(S);
  handset->Inject([] { din3_0GeneralDefense(DIN_GD_BLOCKING, 0x12345678); });
  ASSERT_TRUE(handset->RunUntil([&] { return !m.Causes().empty(); }, 5 * S));
  EXPECT_EQ(m.Causes().front(), 0x12345678u);
  EXPECT_EQ(m.Shared32(308), 0x12345678u);
}

}  // namespace
