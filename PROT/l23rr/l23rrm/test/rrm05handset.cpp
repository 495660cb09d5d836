// Dedicated RR and LAPDm over the real layer 1, in the whole handset: the
// test plays MM, the virtual cell's network side answers the access,
// serves the SDCCH and records every uplink frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "hostcellnet.h"
#include "hostdsp.h"
#include "l1aprim.h"
#include "rrmcells.h"
#include "rrmhandset.h"

namespace {

using rrmhandset::Bytes;
using rrmhandset::kSecond;
using rrmhandset::Seen;

// LOCATION UPDATING REQUEST of IMSI 001010000000001, classmark 1 0x30.
const Bytes kLuRequest = {0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x30,
                          0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
// AUTHENTICATION REQUEST (CKSN 0, RAND 1..16) and MM's answer (N(SD) 0 as MM sends it).
const Bytes kAuthRequest = {0x05, 0x12, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const Bytes kAuthResponse = {0x05, 0x14, 0xDE, 0xAD, 0xBE, 0xEF};
const Bytes kChannelRelease = {0x06, 0x0D, 0x00};

Bytes Pad(Bytes v) {
  v.resize(AIR_BLOCK, 0x2B);
  return v;
}

class RrDedicated : public rrmhandset::RrHandset {
 protected:
  void Camp() {
    Start();
    Activate();
    ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));
    hs().RunFor(2 * kSecond);
  }
  // MM's request with its initial message, on SAPI 0.
  void EstablishReq(const Bytes& l3) {
    Bytes b = {0, 0, static_cast<u8>(l3.size())};
    b.insert(b.end(), l3.begin(), l3.end());
    FromMm(RR_ESTABLISH_REQ, b);
  }
  void DataReq(const Bytes& l3) {
    Bytes b = {0, static_cast<u8>(l3.size())};
    b.insert(b.end(), l3.begin(), l3.end());
    FromMm(RR_DATA_REQ, b);
  }
  // From idle to RR_ESTABLISH_CNF with the location update.
  void Connect() {
    Camp();
    EstablishReq(kLuRequest);
    ASSERT_TRUE(RunUntilSeen(RR_ESTABLISH_CNF, 5 * kSecond));
  }
  // The network's messages to the handset run until MM has them.
  bool NetworkSends(const Bytes& l3, size_t vp_Before) {
    hs().Inject([l3] { hostair_NetSend(0, 0, l3); });
    return hs().RunUntil([&] { return Of(RR_DATA_IND).size() > vp_Before; }, 5 * kSecond);
  }
  // The uplink blocks of one type the cell heard.
  static std::vector<t_air_Heard> Heard(u8 sub) {
    std::vector<t_air_Heard> v;
    for (const t_air_Heard& h : hostair_NetUplink())
      if (h.v_Sub == sub) v.push_back(h);
    return v;
  }
  // The SDCCH frames the handset sent, fill frames left out.
  static std::vector<Bytes> SdcchFrames() {
    std::vector<Bytes> v;
    for (const t_air_Heard& h : Heard(AIR_SUB_SDCCH4)) {
      const Bytes b(h.a_Block, h.a_Block + AIR_BLOCK);
      if (b != Pad({0x01, 0x03, 0x01})) v.push_back(b);
    }
    return v;
  }
  static Bytes L3Of(const Seen& s) {
    if (s.body.size() < 2) return {};
    return Bytes(s.body.begin() + 2, s.body.begin() + 2 + std::min<size_t>(s.body[1], s.body.size() - 2));
  }
};

TEST_F(RrDedicated, LocationUpdateFromAccessToReleaseOnTheAir) {
  Camp();
  const u64 vl_Asked = hs().Now();
  EstablishReq(kLuRequest);
  ASSERT_TRUE(RunUntilSeen(RR_ESTABLISH_CNF, 5 * kSecond));
  EXPECT_EQ(Of(RR_ESTABLISH_CNF)[0].body, Bytes{0});
  EXPECT_EQ(State(), s_rrm_Es0);
  // Establishment within a second.
  EXPECT_LT(hs().Now() - vl_Asked, kSecond);

  // The access burst: LU with NECI 1, 0x00 and four random bits; its frame
  // is the one PH_ALOHA_IND reported and a RACH frame of the cell.
  const auto rach = Heard(AIR_SUB_RACH);
  ASSERT_FALSE(rach.empty());
  EXPECT_EQ(rach[0].v_Ra & 0xF0, 0x00);
  EXPECT_EQ(rach[0].v_Tn, 0);
  EXPECT_TRUE(hostair_RachFrame(*hostair_Cell(0), rach[0].v_Fn));
  const auto aloha = Of(PH_ALOHA_IND);
  ASSERT_FALSE(aloha.empty());
  u32 vl_AlohaFn = 0;
  ASSERT_GE(aloha[0].body.size(), 5u);
  std::memcpy(&vl_AlohaFn, aloha[0].body.data(), 4);
  EXPECT_EQ(vl_AlohaFn, rach[0].v_Fn);
  EXPECT_EQ(aloha[0].body[4], rach[0].v_Ra);

  // SABM with the request, answered with its echo; the link on SDCCH/4 sub 0.
  Bytes sabm = {0x01, 0x3F, static_cast<u8>(kLuRequest.size() << 2 | 1)};
  sabm.insert(sabm.end(), kLuRequest.begin(), kLuRequest.end());
  ASSERT_FALSE(SdcchFrames().empty());
  EXPECT_EQ(SdcchFrames()[0], Pad(sabm));
  EXPECT_EQ(hostair_NetChannels(0), (std::vector<t_air_Chan>{hostair_Net(0)->s_Assign}));
  EXPECT_TRUE(hostair_NetEstablished(0, 0));
  ASSERT_FALSE(hostair_NetReceived(0).empty());
  EXPECT_EQ(hostair_NetReceived(0)[0].a_L3, kLuRequest);

  // Network to MM and back: MM's answer goes with N(SD) 1.
  ASSERT_TRUE(NetworkSends(kAuthRequest, 0));
  EXPECT_EQ(L3Of(Of(RR_DATA_IND)[0]), kAuthRequest);
  DataReq(kAuthResponse);
  ASSERT_TRUE(hs().RunUntil(
      [] {
        for (const t_air_NetMsg& m : hostair_NetReceived(0))
          if (!m.v_Sacch && m.a_L3.size() == 6) return true;
        return false;
      },
      5 * kSecond));
  Bytes vl_Answer;
  for (const t_air_NetMsg& m : hostair_NetReceived(0))
    if (!m.v_Sacch && m.a_L3.size() == 6) vl_Answer = m.a_L3;
  EXPECT_EQ(vl_Answer, (Bytes{0x05, 0x54, 0xDE, 0xAD, 0xBE, 0xEF}));
  // The I frame: N(S) 0, N(R) 1, L 6.
  const auto frames = SdcchFrames();
  bool vl_Found = false;
  for (const Bytes& f : frames)
    if (f == Pad({0x01, 0x20, 0x19, 0x05, 0x54, 0xDE, 0xAD, 0xBE, 0xEF})) vl_Found = true;
  EXPECT_TRUE(vl_Found);

  // Measurement reports on the uplink SACCH, the header's TA as ordered.
  hs().RunFor(2 * kSecond);
  const auto sacch = Heard(AIR_SUB_SACCH4);
  ASSERT_GE(sacch.size(), 2u);
  EXPECT_EQ(sacch.back().a_Block[1], 0);
  bool vl_Report = false;
  for (const t_air_NetMsg& m : hostair_NetReceived(0))
    if (m.v_Sacch && m.a_L3.size() >= 2 && m.a_L3[0] == 0x06 && m.a_L3[1] == 0x15) vl_Report = true;
  EXPECT_TRUE(vl_Report);

  // CHANNEL RELEASE: DISC, UA, RR_RELEASE_IND (0, 0), idle again.
  hs().Inject([] { hostair_NetSend(0, 0, kChannelRelease); });
  ASSERT_TRUE(RunUntilSeen(RR_RELEASE_IND, 5 * kSecond));
  const Bytes rel = Of(RR_RELEASE_IND)[0].body;
  ASSERT_GE(rel.size(), 2u);
  EXPECT_EQ(rel[0], 0);
  EXPECT_EQ(rel[1], 0);
  EXPECT_EQ(SdcchFrames().back(), Pad({0x01, 0x53, 0x01}));
  EXPECT_FALSE(hostair_NetEstablished(0, 0));
  ASSERT_TRUE(hs().RunUntil([this] { return State() == s_rrm_Idl; }, 10 * kSecond));
  EXPECT_TRUE(NoBlockingGd());
}

// ASSIGNMENT COMMAND to a channel (its description, power level 7), signalling only.
Bytes AssignmentCommand(const t_air_Chan& c) {
  const Bytes ia = hostair_ImmediateAssignment(c, 871, 0, 0);
  return {0x06, 0x2E, ia[4], ia[5], ia[6], 0x07, 0x63, 0x00};
}

TEST_F(RrDedicated, AssignmentToATchAndBack) {
  Connect();
  const t_air_Chan sdcch = hostair_NetChannels(0)[0];
  const t_air_Chan tch = {AIR_CH_TCHF, 0, 2, 7, 0, 7};
  const t_air_Chan back = {AIR_CH_SDCCH4, 1, 0, 7, 0, 7};
  for (const t_air_Chan& to : {tch, back}) {
    const size_t vl_Syncs = Of(RR_SYNC_IND).size();
    const size_t vl_Taken = hostair_NetReceived(0).size();
    hs().Inject([to] {
      hostair_NetAddChannel(0, to);
      hostair_NetSend(0, 0, AssignmentCommand(to));
    });
    ASSERT_TRUE(hs().RunUntil([&] { return Of(RR_SYNC_IND).size() > vl_Syncs; }, 5 * kSecond)) << int{to.v_Type};
    EXPECT_EQ(Of(RR_SYNC_IND).back().body[0], 0);
    EXPECT_EQ(State(), s_rrm_Es0);
    // The handset came with SABM on the new channel and sent ASSIGNMENT COMPLETE (cause 0) there.
    EXPECT_EQ(hostair_NetChannels(0), std::vector<t_air_Chan>{to});
    EXPECT_TRUE(hs().RunUntil(
        [&] {
          for (size_t i = vl_Taken; i < hostair_NetReceived(0).size(); ++i)
            if (hostair_NetReceived(0)[i].a_L3 == Bytes{0x06, 0x29, 0x00}) return true;
          return false;
        },
        2 * kSecond))
        << int{to.v_Type};
    const auto sabm = Heard(to.v_Type == AIR_CH_TCHF ? u8{AIR_SUB_FACCH_F} : u8{AIR_SUB_SDCCH4});
    bool vl_Sabm = false;
    for (const t_air_Heard& h : sabm)
      if (h.v_Tn == to.v_Tn && h.a_Block[0] == 0x01 && h.a_Block[1] == 0x3F && h.a_Block[2] == 0x01) vl_Sabm = true;
    EXPECT_TRUE(vl_Sabm) << int{to.v_Type};
  }
  // Data on the channel reached at last, then the release.
  ASSERT_TRUE(NetworkSends(kAuthRequest, Of(RR_DATA_IND).size()));
  hs().Inject([] { hostair_NetSend(0, 0, kChannelRelease); });
  ASSERT_TRUE(RunUntilSeen(RR_RELEASE_IND, 5 * kSecond));
  ASSERT_TRUE(hs().RunUntil([this] { return State() == s_rrm_Idl; }, 10 * kSecond));
  EXPECT_NE(sdcch, back);
  EXPECT_TRUE(NoBlockingGd());
}

// The main-channel types of the downlink blocks layer 1 gave LAPDm.
std::vector<u8> g_DataChanTypes;
void WatchLapdm(t_MsgHeader* m) {
  if (m->v_OperationType == PH_DATA_IND && rtk_IdentityProcess(m->s_Receiver) == PROCESS_L2M)
    g_DataChanTypes.push_back(reinterpret_cast<const Msg_t*>(m)->Body.Ph_DataInd.DataChanType);
  rrmhandset::Capture(m);
}

// Sub-channel 1 of a TCH/H on TN 3: the DSP runs the half-rate codec, the
// handset comes with SABM on the sub-channel's FACCH/H and completes the
// assignment; the network's FACCH/H blocks reach LAPDm as PH_DATA_IND 4
// and MM as RR_DATA_IND; the uplink SACCH/TH of the sub-channel carries
// the ordered power and TA.
TEST_F(RrDedicated, AssignmentToTheSecondSubChannelOfATchH) {
  Connect();
  const t_air_Chan tch = {AIR_CH_TCHH, 1, 3, 7, 0, 5};
  hs().Inject([tch] {
    rtk_PutBe32(s_hee_SetupParam + 12, rtk_GetBe32(s_hee_SetupParam + 12) | 1u << 25);  // half rate supported
    g_DataChanTypes.clear();
    p_RtkProcessTracePoint2 = WatchLapdm;
    hostair_NetAddChannel(0, tch);
    hostair_NetSend(0, 0, AssignmentCommand(tch));
  });
  ASSERT_TRUE(RunUntilSeen(RR_SYNC_IND, 5 * kSecond));
  EXPECT_EQ(hostair_NetChannels(0), std::vector<t_air_Chan>{tch});
  ASSERT_TRUE(hs().RunUntil(
      [] {
        for (const t_air_NetMsg& m : hostair_NetReceived(0))
          if (m.a_L3 == Bytes{0x06, 0x29, 0x00}) return true;
        return false;
      },
      2 * kSecond));
  bool vl_Sabm = false;
  for (const t_air_Heard& h : Heard(AIR_SUB_FACCH_H))
    if (h.v_Tn == 3 && h.v_SubSlot == 1 && h.a_Block[0] == 0x01 && h.a_Block[1] == 0x3F) vl_Sabm = true;
  EXPECT_TRUE(vl_Sabm);
  bool vl_Half = false;
  for (const std::vector<u16>& j : hostdsp_JobList())
    if (j.size() > 5 && j[0] == 0x410B && j[2] == 0xB440 && (j[5] & 0x1F) == 4) vl_Half = true;
  EXPECT_TRUE(vl_Half);

  const size_t vl_Before = Of(RR_DATA_IND).size();
  ASSERT_TRUE(NetworkSends(kAuthRequest, vl_Before));
  EXPECT_EQ(L3Of(Of(RR_DATA_IND).back()), kAuthRequest);
  EXPECT_NE(std::find(g_DataChanTypes.begin(), g_DataChanTypes.end(), PH_CHAN_FACCH_H), g_DataChanTypes.end());
  EXPECT_EQ(std::count(g_DataChanTypes.begin(), g_DataChanTypes.end(), PH_CHAN_FACCH_F), 0);

  hs().RunFor(2 * kSecond);
  const auto sacch = Heard(AIR_SUB_SACCHTH);
  ASSERT_GE(sacch.size(), 2u);
  EXPECT_EQ(sacch.back().v_Tn, 3);
  EXPECT_EQ(sacch.back().v_SubSlot, 1);
  EXPECT_EQ(sacch.back().a_Block[0], 5);  // ordered power
  EXPECT_EQ(sacch.back().a_Block[1], 0);  // TA
  bool vl_Report = false;
  for (const t_air_NetMsg& m : hostair_NetReceived(0))
    if (m.v_Sacch && m.a_L3.size() >= 2 && m.a_L3[0] == 0x06 && m.a_L3[1] == 0x15) vl_Report = true;
  EXPECT_TRUE(vl_Report);

  hs().Inject([] { hostair_NetSend(0, 0, kChannelRelease); });
  ASSERT_TRUE(RunUntilSeen(RR_RELEASE_IND, 5 * kSecond));
  ASSERT_TRUE(hs().RunUntil([this] { return State() == s_rrm_Idl; }, 10 * kSecond));
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_TRUE(NoBlockingGd());
}

// A cell of 001/01 LAC 1 that allows call re-establishment.
t_air_Cell ReestablishingCell() {
  rrmcells::VCell v{871, 0, 63, 1, 0x1B39, {871}};
  v.reest = true;
  t_air_Cell c = hostair_DefaultCell();
  for (auto& b : c.a_Bcch) b.clear();
  c.a_Bcch[0] = rrmcells::Si1(v);
  c.a_Bcch[1] = c.a_Bcch[4] = c.a_Bcch[5] = rrmcells::Si2(v);
  c.a_Bcch[2] = c.a_Bcch[6] = rrmcells::Si3(v);
  c.a_Bcch[3] = c.a_Bcch[7] = rrmcells::Si4(v);
  return c;
}

// Bad SACCH blocks run the radio-link counter down: layer 1's error, the
// link lost; MM's CM RE-ESTABLISHMENT REQUEST takes a new access with the
// re-establishment cause and a new link on the cell.
TEST_F(RrDedicated, RadioLinkFailureAndReestablishment) {
  Start({ReestablishingCell()});
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));
  hs().RunFor(2 * kSecond);
  EstablishReq(kLuRequest);
  ASSERT_TRUE(RunUntilSeen(RR_ESTABLISH_CNF, 5 * kSecond));
  hs().RunFor(2 * kSecond);
  ASSERT_TRUE(Of(PH_ERROR_IND).empty());

  const u64 vl_Bad = hs().Now();
  hs().Inject([] { hostair_Net(0)->v_SacchBad = true; });
  ASSERT_TRUE(RunUntilSeen(RR_ABORT_IND, 60 * kSecond));
  // Not before the counter ran out: more than a few SACCH periods.
  EXPECT_GT(hs().Now() - vl_Bad, 2 * kSecond);
  const auto err = Of(PH_ERROR_IND);
  ASSERT_FALSE(err.empty());
  hs().Inject([] {
    hostair_Net(0)->v_SacchBad = false;
    hostair_NetDrop(0);
  });

  const size_t vl_Rach = Heard(AIR_SUB_RACH).size();
  const Bytes reest = {0x05, 0x28, 0x70, 0x03, 0x33, 0x19, 0x81, 0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  EstablishReq(reest);
  ASSERT_TRUE(hs().RunUntil([this] { return Of(RR_ESTABLISH_CNF).size() > 1; }, 15 * kSecond));
  const auto rach = Heard(AIR_SUB_RACH);
  ASSERT_GT(rach.size(), vl_Rach);
  EXPECT_EQ(rach[vl_Rach].v_Ra & 0xE0, 0xC0);
  bool vl_Taken = false;
  for (const t_air_NetMsg& m : hostair_NetReceived(0))
    if (!m.v_Sacch && m.a_L3 == reest) vl_Taken = true;
  EXPECT_TRUE(vl_Taken);
  EXPECT_TRUE(hostair_NetEstablished(0, 0));
  EXPECT_EQ(State(), s_rrm_Es0);
  EXPECT_TRUE(NoBlockingGd());
}

}  // namespace
