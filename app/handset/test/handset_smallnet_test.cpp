// The whole handset as the runner boots it on the default cell whose
// network side plays a small network by itself: it registers, and the
// network's answers (rejects, identity, paging, detach) reach MM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "accessi.h"
#include "handsetcell.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "rtke.h"
#include "spn.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;

t_air_Cell SmallNetCell(u8 vp_Reject = 0) {
  t_air_Cell c = hostair_DefaultCell();
  c.s_Msc.v_On = true;
  c.s_Msc.v_Name = "Test Net";
  c.s_Msc.v_Reject = vp_Reject;
  return c;
}

class SmallNet : public handsetcell::OnCell {
 protected:
  void Boot(hostsim::SimProfile card, u8 reject = 0) { Start(std::move(card), nullptr, {SmallNetCell(reject)}); }
  static hostsim::SimProfile Card(const std::vector<std::pair<std::string, std::string>>& edits) {
    hostsim::SimProfile p;
    hostsim::ProfileError err;
    EXPECT_TRUE(hostsim::DefaultProfileWith(edits, p, err)) << err.line << ": " << err.text;
    return p;
  }
  static Bytes File(const hostsim::SimCard& card, u16 id) {
    for (const hostsim::SimFile& f : card.Profile().files)
      if (f.id == id && f.type == hostsim::kTypeEF) return f.data;
    return {};
  }
  // The network's downlink MM and RR messages on the dedicated channel, as
  // {PD, type} in order (I frames, their first segment).
  static std::vector<std::pair<u8, u8>> Downlink() {
    std::vector<std::pair<u8, u8>> out;
    for (const t_air_NetDown& d : hostair_NetDownlink(0))
      if ((d.a_Block[1] & 1) == 0 && (d.a_Block[2] >> 2) >= 2 && (d.a_Block[0] >> 2 & 7) == 0)
        out.push_back({static_cast<u8>(d.a_Block[3] & 0x0F), static_cast<u8>(d.a_Block[4] & 0x3F)});
    return out;
  }
  static bool Has(const std::vector<std::pair<u8, u8>>& v, u8 pd, u8 type) {
    for (const auto& x : v)
      if (x.first == pd && x.second == type) return true;
    return false;
  }
  bool Idle() { return State(PROCESS_RR) == s_rrm_Idl; }
  void Send(u8 from, u8 to, t_OperationType op, const Bytes& body) {
    handset->Inject([from, to, op, body] {
      const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
      m->v_Length = len;
      m->v_OperationType = op;
      m->s_Transmitter = rtk_MakeIdentity(0, from);
      m->s_Receiver = rtk_MakeIdentity(0, to);
      if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
      Rtk05_10SendFilledMsgToProcess(m);
    });
  }
};

// From power-on: the update authenticated with the card's Ki, a fresh TMSI
// on the card, MM INFORMATION with the name, the channel released, idle
// and registered on 001-01, LAC 1, cell 6969 within 10 virtual seconds.
TEST_F(SmallNet, RegistersFromPowerOnWithinTenSeconds) {
  Boot(hostsim::DefaultProfile());
  ASSERT_TRUE(handset->RunUntil([this] { return Registered() != nullptr; }, 10 * kSecond));
  const t_spn_AppiRegistrationInd ind = Indication(*Registered());
  EXPECT_EQ(ind.v_MccValue, 0x00F1);
  EXPECT_EQ(ind.v_MncValue, 0x0010);
  EXPECT_EQ(ind.v_LacIdentity, 1);
  EXPECT_EQ(ind.v_CellIdentity, 6969);
  ASSERT_TRUE(handset->RunUntil([this] { return Idle() && State(PROCESS_MM) == s_mm_IdleUpdated; }, 10 * kSecond));
  handset->RunFor(5 * kSecond);
  const t_air_MscState& s = hostair_MscState(0);
  EXPECT_EQ(s.v_Updates, 1u);
  EXPECT_EQ(s.v_Rejects, 0u);
  EXPECT_TRUE(s.v_Attached);
  const u32 t = s.v_Tmsi;
  const Bytes loci = File(*card, 0x6F7E);
  ASSERT_GE(loci.size(), 9u);
  EXPECT_EQ(Bytes(loci.begin(), loci.begin() + 9), (Bytes{static_cast<u8>(t >> 24), static_cast<u8>(t >> 16),
                                                           static_cast<u8>(t >> 8), static_cast<u8>(t), 0x00, 0xF1,
                                                           0x10, 0x00, 0x01}));
  const auto down = Downlink();
  const std::vector<std::pair<u8, u8>> order = {{5, 0x12}, {5, 0x02}, {5, 0x32}, {6, 0x0D}};
  std::vector<std::pair<u8, u8>> seen_order;
  for (const auto& d : down)
    if (std::find(order.begin(), order.end(), d) != order.end() &&
        (seen_order.empty() || seen_order.back() != d))
      seen_order.push_back(d);
  EXPECT_EQ(seen_order, order);
  // The name as GSM 7-bit text in the MM INFORMATION's full name.
  bool named = false;
  for (const t_air_NetDown& d : hostair_NetDownlink(0))
    named = named || (d.a_Block[3] == 0x05 && (d.a_Block[4] & 0x3F) == 0x32 && d.a_Block[5] == 0x43 &&
                      d.a_Block[6] == 8 && d.a_Block[7] == 0x80 && d.a_Block[8] == ('T' | ('e' << 7 & 0xFF)));
  EXPECT_TRUE(named);
}

// A card whose Ki the network does not hold answers with the wrong SRES:
// rejected with cause 3, released, never registered. A cell set to reject
// does so with its own cause after a good authentication.
struct RejectCase {
  const char* name;
  bool wrong_ki;
  u8 cell_cause;
  u8 cause;
};
class SmallNetReject : public SmallNet, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(SmallNetReject, RejectsAndReleases) {
  const RejectCase& c = GetParam();
  Boot(c.wrong_ki ? Card({{"ki 000102030405060708090a0b0c0d0e0f", "ki 000102030405060708090a0b0c0d0eff"}})
                  : hostsim::DefaultProfile(),
       c.cell_cause);
  ASSERT_TRUE(handset->RunUntil([] { return hostair_MscState(0).v_Rejects > 0; }, 20 * kSecond));
  handset->RunFor(10 * kSecond);
  EXPECT_NE(State(PROCESS_MM), s_mm_IdleUpdated);
  const t_air_MscState& s = hostair_MscState(0);
  EXPECT_EQ(s.v_LastCause, c.cause);
  EXPECT_EQ(s.v_Updates, 0u);
  EXPECT_FALSE(s.v_Attached);
  const auto down = Downlink();
  EXPECT_TRUE(Has(down, 5, 0x12));
  EXPECT_TRUE(Has(down, 5, 0x04));
  EXPECT_FALSE(Has(down, 5, 0x02));
  EXPECT_TRUE(Has(down, 6, 0x0D));
  EXPECT_EQ(Registered(), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Causes, SmallNetReject,
                         ::testing::Values(RejectCase{"WrongSres", true, 0, 3}, RejectCase{"CellRejects", false, 13, 13}),
                         [](const auto& i) { return std::string(i.param.name); });

// A card holding a TMSI this network never gave: IDENTITY REQUEST, then
// the update goes on by the IMSI and a new TMSI replaces the old.
TEST_F(SmallNet, UnknownTmsiIsIdentifiedByTheImsi) {
  Boot(Card({{"data FFFFFFFF 00F110FFFE 00 01", "data 8A5B0001 00F1100001 05 00"}}));
  ASSERT_TRUE(handset->RunUntil([this] { return Registered() != nullptr; }, 15 * kSecond));
  EXPECT_TRUE(Has(Downlink(), 5, 0x18));
  ASSERT_TRUE(handset->RunUntil([this] { return Idle(); }, 10 * kSecond));
  handset->RunFor(5 * kSecond);
  const Bytes loci = File(*card, 0x6F7E);
  ASSERT_GE(loci.size(), 4u);
  const u32 t = hostair_MscState(0).v_Tmsi;
  EXPECT_EQ(Bytes(loci.begin(), loci.begin() + 4),
            (Bytes{static_cast<u8>(t >> 24), static_cast<u8>(t >> 16), static_cast<u8>(t >> 8), static_cast<u8>(t)}));
  EXPECT_EQ(hostair_MscState(0).a_Imsi, (std::vector<u8>{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

// Registered: the network pages the TMSI, the handset answers, the
// network releases; then the switch-off detaches the IMSI.
TEST_F(SmallNet, PagingIsAnsweredAndTheSwitchOffDetaches) {
  Boot(hostsim::DefaultProfile());
  ASSERT_TRUE(handset->RunUntil([this] { return Registered() != nullptr; }, 10 * kSecond));
  ASSERT_TRUE(handset->RunUntil([this] { return Idle() && State(PROCESS_MM) == s_mm_IdleUpdated; }, 10 * kSecond));
  handset->RunFor(3 * kSecond);
  bool paged = false;
  handset->Inject([&paged] { paged = hostair_MscPage(0); });
  handset->RunFor(kSecond / 10);
  ASSERT_TRUE(paged);
  ASSERT_TRUE(handset->RunUntil([] { return hostair_MscState(0).v_Pagings == 1; }, 10 * kSecond));
  ASSERT_TRUE(handset->RunUntil([this] { return Idle(); }, 10 * kSecond));
  EXPECT_TRUE(hostair_MscState(0).v_Attached);

  Send(PROCESS_MMI, PROCESS_ACC, APPI_ACC_SWITCH_OFF_REQ, {0, 0, 0, 0});
  ASSERT_TRUE(handset->RunUntil([] { return hostair_MscState(0).v_Detaches == 1; }, 30 * kSecond));
  EXPECT_FALSE(hostair_MscState(0).v_Attached);
}

}  // namespace
