// The whole handset as the runner boots it (default parameters, the
// default card, the default cell), every built process real and nothing in
// the MMI's place: it camps, and registers with the network side that the
// cell plays and the test scripts as the MSC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "handsetcell.h"
#include "l1aprim.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "rtke.h"
#include "spn.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kLai;
using handsetcell::kRand;
using handsetcell::kSecond;
using handsetcell::kSres;
using handsetcell::kTmsi;
using handsetcell::Seen;

class HandsetRegister : public handsetcell::OnCell {
 protected:
  void SetUp() override {
    Start(hostsim::DefaultProfile(), [](u8 from, u8 to, t_OperationType) { return from == PROCESS_RR || to == PROCESS_MMI; },
          {}, true);
  }
  // The General Defense reports beyond the expected ones, as text.
  std::string UnexpectedGd() const {
    std::string out;
    char b[16];
    for (u32 i = 0; i < handset->GdCount(); ++i) {
      if (handsetcell::ExpectedGd(handset->Gd(i).v_Code)) continue;
      std::snprintf(b, sizeof b, " %08X", handset->Gd(i).v_Code);
      out += b;
    }
    return out;
  }
  // The downlink GSMTAP sub-types of the pcap's blocks delivered to layer 1.
  std::vector<u8> DownlinkSubTypes() const {
    std::ifstream f(pcap, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<u8> out;
    // Global header 24, then per record 16 + Ethernet 14 + IPv4 20 + UDP 8 + GSMTAP.
    for (size_t at = 24; at + 16 <= file.size();) {
      const u32 len = file[at + 8] | file[at + 9] << 8 | file[at + 10] << 16 | static_cast<u32>(file[at + 11]) << 24;
      const size_t g = at + 16 + 42;
      if (g + 16 <= file.size() && (file[g + 4] & 0x40) == 0) out.push_back(file[g + 12]);
      at += 16 + len;
    }
    return out;
  }
  static Bytes File(const hostsim::SimCard& card, u16 id) {
    for (const hostsim::SimFile& f : card.Profile().files)
      if (f.id == id && f.type == hostsim::kTypeEF) return f.data;
    return {};
  }

};

TEST_F(HandsetRegister, CampsOnTheDefaultCellWithoutGeneralDefense) {
  // The handset's own location update is not answered here: no RACH.
  hostair_Net(0)->v_AnswerRach = false;
  ASSERT_TRUE(handset->RunUntil([] { return State(PROCESS_RR) == s_rrm_Idl; }, 30 * kSecond))
      << "general defense:" << UnexpectedGd();
  const auto idle = Of(PH_IDLE_REQ);
  ASSERT_FALSE(idle.empty());
  EXPECT_EQ(idle[0].to, PROCESS_L1A);
  const u64 camped = handset->Now();
  handset->RunFor(3 * 60 * kSecond);
  EXPECT_EQ(UnexpectedGd(), "");
  // Layer 1 read paging blocks (and the cell's BCCH) in its idle mode.
  const std::vector<u8> subs = DownlinkSubTypes();
  size_t paging = 0, bcch = 0;
  for (u8 s : subs) {
    paging += s == 0x05;
    bcch += s == 0x01;
  }
  EXPECT_GE(paging, 60u) << "paging blocks read in 3 minutes";
  EXPECT_GE(bcch, 4u);
  EXPECT_GT(handset->Now(), camped);
}

TEST_F(HandsetRegister, RegistersWithTheScriptedNetwork) {
  // LOCATION UPDATING REQUEST in the SABM: normal updating, CKSN 7 (no
  // key), the card's LAI, classmark 1 for DCS 1800, the IMSI.
  Bytes lu;
  ASSERT_TRUE(Exchange({}, 0x05, 0x08, &lu)) << "general defense:" << UnexpectedGd();
  const u64 asked = handset->Now();
  EXPECT_EQ(lu, (Bytes{0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0xFF, 0xFE, 0x30, 0x08, 0x09, 0x10, 0x10, 0x00, 0x00,
                       0x00, 0x00, 0x10}));
  EXPECT_FALSE(Of(RR_ACT_CNF).empty());

  // AUTHENTICATION REQUEST (CKSN 0, the lab RAND): SRES from the card.
  Bytes auth = {0x05, 0x12, 0x00};
  auth.insert(auth.end(), kRand.begin(), kRand.end());
  Bytes resp;
  ASSERT_TRUE(Exchange(auth, 0x05, 0x14, &resp));
  Bytes sres = {0x05, 0x14};
  sres.insert(sres.end(), kSres.begin(), kSres.end());
  resp[1] &= 0x3F;
  EXPECT_EQ(resp, sres);

  // LOCATION UPDATING ACCEPT with a TMSI: TMSI REALLOCATION COMPLETE.
  Bytes accept = {0x05, 0x02};
  accept.insert(accept.end(), kLai.begin(), kLai.end());
  accept.insert(accept.end(), {0x17, 0x05, 0xF4});
  accept.insert(accept.end(), kTmsi.begin(), kTmsi.end());
  Bytes complete;
  ASSERT_TRUE(Exchange(accept, 0x05, 0x1B, &complete));
  EXPECT_EQ(complete.size(), 2u);
  const u64 accepted = handset->Now();

  // CHANNEL RELEASE: back to idle, registered.
  handset->Inject([] { hostair_NetSend(0, 0, {0x06, 0x0D, 0x00}); });
  ASSERT_TRUE(handset->RunUntil([this] { return Registered() != nullptr; }, 20 * kSecond))
      << "general defense:" << UnexpectedGd();
  ASSERT_TRUE(handset->RunUntil([] { return State(PROCESS_RR) == s_rrm_Idl && State(PROCESS_MM) == s_mm_IdleUpdated; },
                                10 * kSecond));
  const Seen reg = *Registered();
  const t_spn_AppiRegistrationInd ind = Indication(reg);
  EXPECT_EQ(reg.to, PROCESS_MMI);
  EXPECT_EQ(ind.v_MccValue, 0x00F1);
  EXPECT_EQ(ind.v_MncValue, 0x0010);
  EXPECT_EQ(ind.v_LacIdentity, 1);
  EXPECT_EQ(ind.v_CellIdentity, 6969);
  EXPECT_EQ(ind.v_RegState, 2);
  EXPECT_EQ(ind.v_RoamingValue, 0);

  // Let the SIM writes go out, then the card: EF LOCI {TMSI, LAI, the
  // T3212 remainder (the cell's 5 decihours), status 0}, EF Kc {Kc, CKSN 0}.
  handset->RunFor(5 * kSecond);
  Bytes loci = kTmsi;
  loci.insert(loci.end(), kLai.begin(), kLai.end());
  loci.insert(loci.end(), {0x05, 0x00});
  EXPECT_EQ(File(*card, 0x6F7E), loci);
  u8 ki[16], rnd[16], s[4], kc[8];
  std::memcpy(ki, card->Profile().ki, 16);
  std::memcpy(rnd, kRand.data(), 16);
  hostsim::RunTestAlgorithm(ki, rnd, s, kc);
  EXPECT_EQ(Bytes(s, s + 4), kSres);
  Bytes kcFile(kc, kc + 8);
  kcFile.push_back(0x00);
  EXPECT_EQ(File(*card, 0x6F20), kcFile);
  EXPECT_EQ(UnexpectedGd(), "");
  std::printf("LU request to accept %.1f ms, power-on to registration %.2f s (virtual)\n", (accepted - asked) / 1e6,
              reg.at / 1e9);
}

}  // namespace

namespace {
// The cell lost while camped: switched off (no synchronisation either) or
// every block in error. The handset searches in long deep sleeps, which
// must neither run out the watchdog nor report the band of a cell it no
// longer has.
class HandsetCellLoss : public HandsetRegister, public ::testing::WithParamInterface<bool> {};

TEST_P(HandsetCellLoss, EndsWithoutAResetOrAReport) {
  hostair_Net(0)->v_AnswerRach = false;
  ASSERT_TRUE(handset->RunUntil([] { return State(PROCESS_RR) == s_rrm_Idl; }, 30 * kSecond))
      << "general defense:" << UnexpectedGd();
  handset->RunFor(10 * kSecond);
  const bool off = GetParam();
  handset->Inject([off] {
    if (off)
      hostair_Cell(0)->v_On = false;
    else
      hostair_Cell(0)->v_ErrorsPer1000 = 1000;
  });
  handset->RunFor(5 * 60 * kSecond);
  EXPECT_TRUE(handset->Powered());
  EXPECT_EQ(handset->Resets(), 0u);
  EXPECT_NE(State(PROCESS_RR), s_rrm_Idl);
  EXPECT_EQ(UnexpectedGd(), "");
}
INSTANTIATE_TEST_SUITE_P(OffOrInError, HandsetCellLoss, ::testing::Bool());
}  // namespace
