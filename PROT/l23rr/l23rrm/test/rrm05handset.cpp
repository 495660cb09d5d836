// Dedicated RR and LAPDm over the real layer 1, in the whole handset: the
// test plays MM, the virtual cell's network side answers the access,
// serves the SDCCH and records every uplink frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <unistd.h>

#include "hostcellnet.h"
#include "hostcpu.h"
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
  void Camp(const std::string& pcap = {}) {
    Start({hostair_DefaultCell()}, pcap);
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
  void Connect(const std::string& pcap = {}) {
    Camp(pcap);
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

// tshark's fields of each record of a capture, tab-separated, one line each.
std::vector<std::vector<std::string>> Tshark(const std::string& pcap, const std::string& fields) {
  std::vector<std::vector<std::string>> rows;
  const std::string cmd = "tshark -n -r '" + pcap + "' -T fields -E occurrence=f" + fields + " 2>/dev/null";
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) return rows;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    std::vector<std::string> row;
    std::string cell;
    for (const char* c = line; *c && *c != '\n'; ++c) {
      if (*c == '\t') {
        row.push_back(cell);
        cell.clear();
      } else {
        cell += *c;
      }
    }
    row.push_back(cell);
    rows.push_back(row);
  }
  pclose(f);
  return rows;
}

// A scripted call on the virtual cell, captured as GSMTAP and read by
// tshark: camping (BCCH, CCCH), the access (RACH, IMMEDIATE ASSIGNMENT),
// SDCCH/4, an assignment to SDCCH/8, another to TCH/F, the release; SACCH
// both ways throughout. No record is malformed, each is GSMTAP of a type
// its direction and timeslot carry, the RACH record has the RA and frame
// of PH_ALOHA_IND, and every SACCH L1 header the ordered power and TA.
TEST_F(RrDedicated, AScriptedCallReadsCleanlyInTshark) {
  if (std::system("command -v tshark >/dev/null") != 0) GTEST_SKIP() << "tshark not installed";
  const std::string pcap = ::testing::TempDir() + std::to_string(getpid()) + "-rrm05_call.pcap";
  const u8 power = 5, ta = 1;
  Start({hostair_DefaultCell()}, pcap);
  hs().Inject([] {
    hostair_Net(0)->s_Assign = {AIR_CH_SDCCH4, 0, 0, 7, ta, power};
  });
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));
  hs().RunFor(2 * kSecond);
  EstablishReq(kLuRequest);
  ASSERT_TRUE(RunUntilSeen(RR_ESTABLISH_CNF, 5 * kSecond));
  ASSERT_TRUE(NetworkSends(kAuthRequest, 0));
  DataReq(kAuthResponse);
  hs().RunFor(kSecond);
  const t_air_Chan sdcch8 = {AIR_CH_SDCCH8, 3, 1, 7, ta, power};
  const t_air_Chan tchf = {AIR_CH_TCHF, 0, 2, 7, ta, power};
  for (const t_air_Chan& to : {sdcch8, tchf}) {
    const size_t vl_Syncs = Of(RR_SYNC_IND).size();
    hs().Inject([to] {
      hostair_NetAddChannel(0, to);
      hostair_NetSend(0, 0, AssignmentCommand(to));
    });
    ASSERT_TRUE(hs().RunUntil([&] { return Of(RR_SYNC_IND).size() > vl_Syncs; }, 5 * kSecond));
    ASSERT_TRUE(NetworkSends(kAuthRequest, Of(RR_DATA_IND).size()));
    hs().RunFor(3 * kSecond);
  }
  hs().Inject([] { hostair_NetSend(0, 0, kChannelRelease); });
  ASSERT_TRUE(RunUntilSeen(RR_RELEASE_IND, 5 * kSecond));
  hs().RunFor(kSecond);
  hs().Inject([] { hostair_ClosePcap(); });
  hs().RunFor(1'000'000);
  const auto aloha = Of(PH_ALOHA_IND);
  ASSERT_EQ(aloha.size(), 1u);
  u32 vl_AlohaFn = 0;
  std::memcpy(&vl_AlohaFn, aloha[0].body.data(), 4);

  const auto rows = Tshark(pcap,
                           " -e frame.number -e frame.protocols -e gsmtap.uplink -e gsmtap.chan_type -e gsmtap.ts"
                           " -e gsmtap.frame_nr -e gsmtap.sacch_l1.power_lev -e gsmtap.sacch_l1.ta -e _ws.malformed"
                           " -e gsmtap.sub_slot");
  ASSERT_GT(rows.size(), 100u);
  std::set<std::pair<int, int>> kinds;  // (uplink, type)
  size_t vl_Rach = 0, vl_SacchUp = 0, vl_SacchDown = 0;
  std::map<int, std::vector<int>> uplink_power;  // by SACCH type
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 10u) << r[0];
    EXPECT_NE(r[1].find("gsmtap"), std::string::npos) << r[0];
    EXPECT_TRUE(r[8].empty()) << "malformed: record " << r[0];
    const int up = std::stoi(r[2]), type = std::stoi(r[3]), tn = std::stoi(r[4]);
    kinds.insert({up, type});
    // The type the timeslot carries: CCCH with SDCCH/4 on 0, SDCCH/8 on 1, TCH/F on 2.
    const std::set<int> on0 = up ? std::set<int>{3, 7, 0x87} : std::set<int>{1, 5, 7, 0x87};
    const std::set<int>& ok = tn == 0 ? on0 : tn == 1 ? std::set<int>{8, 0x88} : std::set<int>{9, 0x89};
    EXPECT_TRUE(ok.count(type)) << "record " << r[0] << " type " << type << " tn " << tn;
    if (type == 3) {
      ++vl_Rach;
      EXPECT_EQ(static_cast<u32>(std::stoul(r[5])), vl_AlohaFn);
    }
    if (type & 0x80) {
      ++(up ? vl_SacchUp : vl_SacchDown);
      if (up)
        uplink_power[type].push_back(std::stoi(r[6]));
      else
        EXPECT_EQ(r[6], std::to_string(power)) << "record " << r[0];
      EXPECT_EQ(r[7], std::to_string(ta)) << "record " << r[0];
    }
  }
  EXPECT_EQ(vl_Rach, 1u);
  for (const std::pair<int, int> k : std::initializer_list<std::pair<int, int>>{
           {0, 1}, {0, 5}, {0, 7}, {0, 8}, {0, 9}, {0, 0x87}, {0, 0x88}, {0, 0x89},
           {1, 3}, {1, 7}, {1, 8}, {1, 9}, {1, 0x87}, {1, 0x88}, {1, 0x89}})
    EXPECT_TRUE(kinds.count(k)) << "no record of type " << k.second << (k.first ? " up" : " down");
  EXPECT_GT(vl_SacchUp, 4u);
  EXPECT_GT(vl_SacchDown, 4u);
  // The uplink header has the power the handset used in the last period:
  // on each channel the one it started with (7), then stepping down to the
  // ordered one, which it keeps.
  EXPECT_EQ(uplink_power.size(), 3u);
  for (const auto& [type, v] : uplink_power) {
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.front(), 7) << type;
    EXPECT_EQ(v.back(), power) << type;
    EXPECT_TRUE(std::is_sorted(v.rbegin(), v.rend())) << type;
  }

  // The RA: the RACH record's one octet of data, as the handset sent it.
  const auto ra = Tshark(pcap, " -Y gsmtap.chan_type==3 -e data.data");
  ASSERT_EQ(ra.size(), 1u);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", aloha[0].body[4]);
  EXPECT_EQ(ra[0][0], hex);
  std::remove(pcap.c_str());
  EXPECT_TRUE(NoBlockingGd());
}

// MM's TMSI 0x11223344 and Kc 1..8 (CKSN 2).
Bytes NewLaParam() {
  T_rr_new_la_param_req r{};
  r.tmsi_valid = 1;
  const u8 tmsi[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(r.tmsi, tmsi, 4);
  r.enc_key_sequence = 2;
  for (u8 i = 0; i < 8; ++i) r.encr_key[i] = static_cast<u8>(i + 1);
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p, p + sizeof r);
}

// The network pages the handset's TMSI in every CCCH block of the next
// multiframes: the access answers the paging, the link comes up with
// PAGING RESPONSE (CKSN, classmark 2, the TMSI), MM gets RR_ESTABLISH_IND;
// then CIPHERING MODE COMMAND (A5/1) gives layer 1 MM's Kc, the network
// CIPHERING MODE COMPLETE and MM RR_CIPH_IND. tshark reads both messages
// on the tap without a malformed record.
TEST_F(RrDedicated, PagingForTheTmsiThenCiphering) {
  if (std::system("command -v tshark >/dev/null") != 0) GTEST_SKIP() << "tshark not installed";
  const std::string pcap = ::testing::TempDir() + std::to_string(getpid()) + "-rrm05_page.pcap";
  Camp(pcap);
  FromMm(RR_NEW_LA_PARAM_REQ, NewLaParam());
  hs().RunFor(kSecond);
  hs().Inject([] {
    const t_air_Cell& c = *hostair_Cell(0);
    const u32 now = hostair_CellFn(c, static_cast<s64>(hostcpu_Now() * 13 / 12000));
    const Bytes page = Pad({0x25, 0x06, 0x21, 0x00, 0x05, 0xF4, 0x11, 0x22, 0x33, 0x44});
    for (u32 m = now / 51 + 1; m < now / 51 + 9; ++m)
      for (u32 t3 : {12u, 16u}) hostair_Page(0, 51 * m + t3, page);
  });
  ASSERT_TRUE(RunUntilSeen(RR_ESTABLISH_IND, 10 * kSecond));
  const auto rach = Heard(AIR_SUB_RACH);
  ASSERT_FALSE(rach.empty());
  EXPECT_EQ(rach.back().v_Ra & 0xE0, 0x80);  // answer to paging, any channel
  Bytes vl_Response;
  for (const t_air_NetMsg& m : hostair_NetReceived(0))
    if (!m.v_Sacch && m.a_L3.size() > 2 && m.a_L3[0] == 0x06 && m.a_L3[1] == 0x27) vl_Response = m.a_L3;
  ASSERT_GE(vl_Response.size(), 8u);
  EXPECT_EQ(vl_Response[2] & 0x07, 2);  // CKSN
  EXPECT_EQ(Bytes(vl_Response.end() - 5, vl_Response.end()), (Bytes{0xF4, 0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(State(), s_rrm_Es0);

  hs().Inject([] { hostair_NetSend(0, 0, {0x06, 0x35, 0x01}); });
  ASSERT_TRUE(RunUntilSeen(RR_CIPH_IND, 5 * kSecond));
  const auto ciph = Of(PH_CIPHERING_REQ);
  ASSERT_FALSE(ciph.empty());
  bool vl_Kc = false;
  const Bytes kc = {1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes& b = ciph.back().body;
  vl_Kc = std::search(b.begin(), b.end(), kc.begin(), kc.end()) != b.end();
  EXPECT_TRUE(vl_Kc);
  ASSERT_TRUE(hs().RunUntil(
      [] {
        for (const t_air_NetMsg& m : hostair_NetReceived(0))
          if (m.a_L3 == Bytes{0x06, 0x32}) return true;
        return false;
      },
      2 * kSecond));
  hs().Inject([] { hostair_NetSend(0, 0, kChannelRelease); });
  ASSERT_TRUE(RunUntilSeen(RR_RELEASE_IND, 5 * kSecond));
  hs().Inject([] { hostair_ClosePcap(); });
  hs().RunFor(1'000'000);

  const auto rows = Tshark(pcap, " -e frame.number -e _ws.malformed -e _ws.col.Info");
  ASSERT_FALSE(rows.empty());
  size_t vl_Paging = 0, vl_PagingResponse = 0, vl_Complete = 0;
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[1].empty()) << "malformed: record " << r[0];
    vl_Paging += r[2].find("Paging Request Type 1") != std::string::npos;
    vl_PagingResponse += r[2].find("Paging Response") != std::string::npos;
    vl_Complete += r[2].find("Ciphering Mode Complete") != std::string::npos;
  }
  EXPECT_GE(vl_Paging, 1u);
  EXPECT_EQ(vl_PagingResponse, 2u);  // in the SABM and echoed in the UA
  EXPECT_EQ(vl_Complete, 1u);
  std::remove(pcap.c_str());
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

// ---------------------------------------------------------------- two cells

// A cell of 001/01 LAC 1 that allows call re-establishment, its SI2 (and
// so the SI5 of its dedicated channels) listing both carriers.
t_air_Cell NeighbourCell(u16 arfcn, u8 bsic, u16 cell_id, s16 dbm) {
  rrmcells::VCell v{arfcn, 0, bsic, 1, cell_id, {871, 875}};
  v.reest = true;
  t_air_Cell c = hostair_DefaultCell();
  c.v_Carrier = arfcn;
  c.v_Bsic = bsic;
  c.v_LevelDbm = dbm;
  for (auto& b : c.a_Bcch) b.clear();
  c.a_Bcch[0] = rrmcells::Si1(v);
  c.a_Bcch[1] = c.a_Bcch[4] = c.a_Bcch[5] = rrmcells::Si2(v);
  c.a_Bcch[2] = c.a_Bcch[6] = rrmcells::Si3(v);
  c.a_Bcch[3] = c.a_Bcch[7] = rrmcells::Si4(v);
  return c;
}

// HANDOVER COMMAND to a channel of the cell (carrier, BSIC), reference
// vp_Ref, power level 5, non-synchronised.
Bytes HandoverCommand(u16 arfcn, u8 bsic, const t_air_Chan& c, u8 vp_Ref) {
  const Bytes ia = hostair_ImmediateAssignment(c, arfcn, 0, 0);
  return {0x06, 0x2B, static_cast<u8>((arfcn >> 8) << 6 | (bsic & 0x3F)), static_cast<u8>(arfcn), ia[4], ia[5], ia[6],
          vp_Ref, 0x05};
}

const Bytes kHandoverComplete = {0x06, 0x2C, 0x00};
const Bytes kHandoverFailure = {0x06, 0x28, 111};

// Cell 0 (871, BSIC 63) serves the connection; cell 1 (875, BSIC 5) runs
// on its own frame clock: 1000 frames and 1900 qb ahead.
class TwoCells : public RrDedicated {
 protected:
  static constexpr u8 kRef = 0x42;
  t_air_Chan target = {AIR_CH_TCHF, 0, 1, 5, 1, 5};

  void ConnectOnTheFirst(const std::string& pcap = {}) {
    t_air_Cell other = NeighbourCell(875, 5, 0x0875, -70);
    other.v_FnOffset = 1000;
    other.v_QbOffset = 1900;
    Start({NeighbourCell(871, 63, 0x1B39, -60), other}, pcap);
    Activate();
    ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));
    hs().RunFor(2 * kSecond);
    EstablishReq(kLuRequest);
    ASSERT_TRUE(RunUntilSeen(RR_ESTABLISH_CNF, 5 * kSecond));
    // The neighbour is reported once layer 1 has its BSIC.
    ASSERT_TRUE(hs().RunUntil([] { return ReportedNeighbours(0) > 0; }, 20 * kSecond));
  }
  // The neighbours in the last MEASUREMENT REPORT a cell took.
  static int ReportedNeighbours(u16 cell) {
    int n = -1;
    for (const t_air_NetMsg& m : hostair_NetReceived(cell))
      if (m.v_Sacch && m.a_L3.size() >= 6 && m.a_L3[0] == 0x06 && m.a_L3[1] == 0x15)
        n = (m.a_L3[4] & 1) << 2 | m.a_L3[5] >> 6;
    return n == 7 ? -1 : n;
  }
  static bool Took(u16 cell, const Bytes& l3, bool sacch = false) {
    for (const t_air_NetMsg& m : hostair_NetReceived(cell))
      if (m.v_Sacch == sacch && m.a_L3 == l3) return true;
    return false;
  }
  static std::vector<t_air_Heard> HeardBy(u16 cell, u8 sub) {
    std::vector<t_air_Heard> v;
    for (const t_air_Heard& h : hostair_NetUplink())
      if (h.v_Cell == cell && h.v_Sub == sub) v.push_back(h);
    return v;
  }
  void OrderHandover() {
    const t_air_Chan to = target;
    hs().Inject([to] {
      hostair_NetHandover(1, to, kRef);
      hostair_NetSend(0, 0, HandoverCommand(875, 5, to, kRef));
    });
  }
  // The handover to the target, whose main channel and SACCH carry these
  // GSMTAP sub-types.
  void HandsOver(u8 vp_Main, u8 vp_Sacch);
};

// HANDOVER COMMAND on the SDCCH of the first cell: access bursts with the
// reference on the target channel, PHYSICAL INFORMATION, layer 1 given its
// TA, SABM and HANDOVER COMPLETE on the new channel, the connection goes on
// there with measurement reports at the ordered TA.

void TwoCells::HandsOver(u8 vp_Main, u8 vp_Sacch) {
  ConnectOnTheFirst();
  OrderHandover();
  ASSERT_TRUE(hs().RunUntil([] { return Took(1, kHandoverComplete); }, 5 * kSecond));
  ASSERT_TRUE(hs().RunUntil([this] { return State() == s_rrm_Es0; }, 2 * kSecond));
  EXPECT_TRUE(hostair_NetEstablished(1, 0));

  // The access bursts: on the target's timeslot, the reference as RA,
  // until PHYSICAL INFORMATION came.
  const auto access = HeardBy(1, AIR_SUB_RACH);
  ASSERT_FALSE(access.empty());
  for (const t_air_Heard& h : access) {
    EXPECT_EQ(h.v_Tn, target.v_Tn);
    EXPECT_EQ(h.v_Ra, kRef);
  }
  EXPECT_GE(hostair_NetPhysicalInfoSent(1), 1u);
  const auto end = Of(PH_HO_END_REQ);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].body[0], target.v_Ta);
  const auto facch = HeardBy(1, vp_Main);
  ASSERT_FALSE(facch.empty());
  EXPECT_EQ(Bytes(facch[0].a_Block, facch[0].a_Block + 3), (Bytes{0x01, 0x3F, 0x01}));  // SABM
  EXPECT_LT(access.back().v_AtNs, facch[0].v_AtNs);

  // The connection on the new cell: the network's message reaches MM,
  // the uplink SACCH has the TA of PHYSICAL INFORMATION and reports.
  hs().Inject([] { hostair_NetDrop(0); });
  const size_t vl_Data = Of(RR_DATA_IND).size();
  hs().Inject([] { hostair_NetSend(1, 0, kAuthRequest); });
  ASSERT_TRUE(hs().RunUntil([&] { return Of(RR_DATA_IND).size() > vl_Data; }, 5 * kSecond));
  EXPECT_EQ(L3Of(Of(RR_DATA_IND).back()), kAuthRequest);
  ASSERT_TRUE(hs().RunUntil([] { return ReportedNeighbours(1) >= 0; }, 5 * kSecond));
  const auto sacch = HeardBy(1, vp_Sacch);
  ASSERT_FALSE(sacch.empty());
  EXPECT_EQ(sacch.back().a_Block[1], target.v_Ta);
  EXPECT_EQ(State(), s_rrm_Es0);
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 875);
  EXPECT_EQ(access.size(), HeardBy(1, AIR_SUB_RACH).size());
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_TRUE(NoBlockingGd());
}

TEST_F(TwoCells, NonSynchronisedHandoverToATchF) { HandsOver(AIR_SUB_FACCH_F, AIR_SUB_SACCHTF); }

TEST_F(TwoCells, NonSynchronisedHandoverToAnSdcch8) {
  target = {AIR_CH_SDCCH8, 3, 1, 5, 1, 5};
  HandsOver(AIR_SUB_SDCCH8, AIR_SUB_SACCH8);
}

// The target cell does not answer the access: T3124 runs out, the handset
// is back on its SDCCH of the first cell with HANDOVER FAILURE (111) and
// the connection goes on there.
TEST_F(TwoCells, T3124ExpiryBringsTheHandsetBackWithHandoverFailure) {
  ConnectOnTheFirst();
  hs().Inject([] { hostair_Net(1)->v_AnswerHandover = false; });
  OrderHandover();
  ASSERT_TRUE(hs().RunUntil([] { return Took(0, kHandoverFailure); }, 5 * kSecond));
  ASSERT_TRUE(hs().RunUntil([this] { return State() == s_rrm_Es0; }, 2 * kSecond));
  EXPECT_FALSE(HeardBy(1, AIR_SUB_RACH).empty());
  EXPECT_EQ(hostair_NetPhysicalInfoSent(1), 0u);
  EXPECT_TRUE(Of(PH_HO_END_REQ).empty());
  EXPECT_EQ(Of(PH_REESTAB_REQ).size(), 1u);
  EXPECT_TRUE(hostair_NetEstablished(0, 0));
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 871);
  const size_t vl_Data = Of(RR_DATA_IND).size();
  ASSERT_TRUE(NetworkSends(kAuthRequest, vl_Data));
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_TRUE(NoBlockingGd());
}

// The first cell falls silent: layer 1 reports the radio link lost
// (PH_ERROR_IND 16), RR aborts the connection; MM's CM RE-ESTABLISHMENT
// REQUEST takes the other cell: RACH with the re-establishment cause, its
// IMMEDIATE ASSIGNMENT, SABM with the request, RR_ESTABLISH_CNF.
TEST_F(TwoCells, RadioLinkLossReestablishesOnTheOtherCell) {
  ConnectOnTheFirst();
  hs().Inject([] { hostair_Cell(0)->v_On = false; });
  ASSERT_TRUE(RunUntilSeen(RR_ABORT_IND, 60 * kSecond));
  const auto err = Of(PH_ERROR_IND);
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err[0].body[0], 16);
  EXPECT_EQ(Of(RR_ABORT_IND)[0].body[0], 0);
  EXPECT_EQ(State(), s_rrm_Lro);

  const Bytes reest = {0x05, 0x28, 0x70, 0x03, 0x33, 0x19, 0x81, 0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  EstablishReq(reest);
  ASSERT_TRUE(hs().RunUntil([this] { return Of(RR_ESTABLISH_CNF).size() > 1; }, 15 * kSecond));
  const auto rach = HeardBy(1, AIR_SUB_RACH);
  ASSERT_EQ(rach.size(), 1u);
  EXPECT_EQ(rach[0].v_Ra & 0xE0, 0xC0);
  EXPECT_EQ(rach[0].v_Tn, 0);
  EXPECT_TRUE(hostair_RachFrame(*hostair_Cell(1), rach[0].v_Fn));
  const auto ccch = Of(PH_FULL_CCCH_REQ);
  ASSERT_FALSE(ccch.empty());
  ASSERT_EQ(ccch.back().body.size(), sizeof(Ph_FullCcchReq_t));
  EXPECT_EQ(reinterpret_cast<const Ph_FullCcchReq_t*>(ccch.back().body.data())->EstabCause, 0xC0);
  EXPECT_TRUE(Took(1, reest));
  EXPECT_TRUE(hostair_NetEstablished(1, 0));
  EXPECT_EQ(hostair_NetChannels(1), std::vector<t_air_Chan>{hostair_Net(1)->s_Assign});
  EXPECT_EQ(State(), s_rrm_Es0);
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 875);
  EXPECT_EQ(Of(RR_ESTABLISH_CNF).back().body, Bytes{0});
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_TRUE(NoBlockingGd());
}

// One connection captured as GSMTAP and read by tshark: a handover the
// target leaves unanswered (HANDOVER FAILURE on the old SDCCH), one that
// succeeds (access bursts carrying the command's reference, PHYSICAL
// INFORMATION, HANDOVER COMPLETE on the new FACCH), MM's answer there,
// then the new cell silent and the call re-established on the first
// (RACH with the re-establishment cause, CM RE-ESTABLISHMENT REQUEST).
// No record is malformed; measurement reports on both cells; N(SD) of
// MM's messages as sent.
TEST_F(TwoCells, HandoverAndReestablishmentReadCleanlyInTshark) {
  if (std::system("command -v tshark >/dev/null") != 0) GTEST_SKIP() << "tshark not installed";
  const std::string pcap = ::testing::TempDir() + std::to_string(getpid()) + "-rrm05_handover.pcap";
  ConnectOnTheFirst(pcap);
  hs().Inject([] { hostair_Net(1)->v_AnswerHandover = false; });
  OrderHandover();
  ASSERT_TRUE(hs().RunUntil([] { return Took(0, kHandoverFailure); }, 5 * kSecond));
  ASSERT_TRUE(hs().RunUntil([this] { return State() == s_rrm_Es0; }, 2 * kSecond));
  hs().RunFor(kSecond);
  hs().Inject([] {
    hostair_NetDrop(1);
    hostair_Net(1)->v_AnswerHandover = true;
  });
  OrderHandover();
  ASSERT_TRUE(hs().RunUntil([] { return Took(1, kHandoverComplete); }, 5 * kSecond));
  hs().Inject([] { hostair_NetDrop(0); });
  const size_t vl_Data = Of(RR_DATA_IND).size();
  hs().Inject([] { hostair_NetSend(1, 0, kAuthRequest); });
  ASSERT_TRUE(hs().RunUntil([&] { return Of(RR_DATA_IND).size() > vl_Data; }, 5 * kSecond));
  DataReq(kAuthResponse);
  ASSERT_TRUE(hs().RunUntil([] { return Took(1, {0x05, 0x54, 0xDE, 0xAD, 0xBE, 0xEF}); }, 5 * kSecond));
  ASSERT_TRUE(hs().RunUntil([] { return ReportedNeighbours(1) >= 0; }, 5 * kSecond));

  hs().Inject([] { hostair_Cell(1)->v_On = false; });
  ASSERT_TRUE(RunUntilSeen(RR_ABORT_IND, 60 * kSecond));
  const Bytes reest = {0x05, 0x28, 0x70, 0x03, 0x33, 0x19, 0x81, 0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  EstablishReq(reest);
  ASSERT_TRUE(hs().RunUntil([this] { return Of(RR_ESTABLISH_CNF).size() > 1; }, 15 * kSecond));
  ASSERT_TRUE(Took(0, reest));
  hs().RunFor(kSecond);
  hs().Inject([] { hostair_ClosePcap(); });
  hs().RunFor(1'000'000);

  // Each frame read on its own: the second command's N(S) 0 is not a repeat.
  const auto rows = Tshark(pcap,
                           " -o lapdm.reassemble:FALSE"
                           " -e frame.number -e _ws.malformed -e _ws.col.Info -e gsmtap.uplink -e gsmtap.chan_type"
                           " -e gsmtap.ts -e gsmtap.arfcn -e gsm_a.dtap.seq_no -e gsm_a.rr.ho_ref_val -e data.data");
  ASSERT_GT(rows.size(), 100u);
  std::map<std::string, std::vector<std::string>> info;  // message: "up/down arfcn" of each record
  std::vector<std::string> ho_access, ho_refs, rach871;
  std::map<std::string, std::vector<std::string>> seq;   // MM message: N(SD) of each uplink record
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 10u) << r[0];
    EXPECT_TRUE(r[1].empty()) << "malformed: record " << r[0] << " " << r[2];
    const bool up = r[3] == "1";
    for (const char* m : {"Handover Command", "Handover Failure", "Handover Complete", "Physical Information",
                          "Measurement Report", "CM Re-establishment Request", "Location Updating Request",
                          "Authentication Response"}) {
      if (r[2].find(m) == std::string::npos) continue;
      info[m].push_back(std::string(up ? "up " : "down ") + r[6]);
      if (up && !r[7].empty()) seq[m].push_back(r[7]);
    }
    if (!r[8].empty()) ho_refs.push_back(r[8]);
    if (up && r[4] == "3" && r[6] == "875") {
      EXPECT_EQ(r[5], std::to_string(target.v_Tn)) << r[0];
      ho_access.push_back(r[9]);
    }
    if (up && r[4] == "3" && r[6] == "871") rach871.push_back(r[9]);
  }
  // Both commands on the first cell, each read with its reference; the
  // access bursts on the target's timeslot carry it.
  EXPECT_EQ(info["Handover Command"], (std::vector<std::string>{"down 871", "down 871"}));
  ASSERT_EQ(ho_refs.size(), 2u);
  EXPECT_EQ(ho_refs[0], std::to_string(kRef));
  ASSERT_GE(ho_access.size(), 2u);
  for (const std::string& d : ho_access) EXPECT_EQ(d, "42");
  EXPECT_EQ(info["Handover Failure"], std::vector<std::string>{"up 871"});
  EXPECT_EQ(info["Handover Complete"], std::vector<std::string>{"up 875"});
  ASSERT_FALSE(info["Physical Information"].empty());
  for (const std::string& w : info["Physical Information"]) EXPECT_EQ(w, "down 875");
  std::set<std::string> reports(info["Measurement Report"].begin(), info["Measurement Report"].end());
  EXPECT_EQ(reports, (std::set<std::string>{"up 871", "up 875"}));
  // The re-establishment: the second access on 871 with cause 110, its
  // request in the SABM (and echoed in the UA).
  ASSERT_EQ(rach871.size(), 2u);
  EXPECT_EQ(std::stoi(rach871[1], nullptr, 16) & 0xE0, 0xC0);
  EXPECT_EQ(info["CM Re-establishment Request"], (std::vector<std::string>{"up 871", "down 871"}));
  // N(SD): 0 for each connection's first message, 1 for MM's next.
  EXPECT_EQ(seq["Location Updating Request"], std::vector<std::string>{"0"});
  EXPECT_EQ(seq["Authentication Response"], std::vector<std::string>{"1"});
  EXPECT_EQ(seq["CM Re-establishment Request"], std::vector<std::string>{"0"});
  std::remove(pcap.c_str());
  EXPECT_TRUE(NoBlockingGd());
}

// An assignment to a TCH/F the network does not serve: the handset's SABM
// there goes unanswered until LAPDm gives up; layer 1 is taken back to the
// SDCCH and ASSIGNMENT FAILURE (111) goes there; tshark reads it on the tap
// without a malformed record, and the connection goes on.
TEST_F(RrDedicated, AnAssignmentNobodyAnswersFailsBackOnTheOldChannel) {
  if (std::system("command -v tshark >/dev/null") != 0) GTEST_SKIP() << "tshark not installed";
  const std::string pcap = ::testing::TempDir() + std::to_string(getpid()) + "-rrm05_assfail.pcap";
  Connect(pcap);
  const t_air_Chan tch = {AIR_CH_TCHF, 0, 2, 7, 0, 7};
  hs().Inject([tch] { hostair_NetSend(0, 0, AssignmentCommand(tch)); });
  const Bytes failure = {0x06, 0x2F, 111};
  auto Failed = [&] {
    for (const t_air_NetMsg& m : hostair_NetReceived(0))
      if (!m.v_Sacch && m.a_L3 == failure) return true;
    return false;
  };
  ASSERT_TRUE(hs().RunUntil(Failed, 30 * kSecond));
  ASSERT_TRUE(hs().RunUntil([this] { return State() == s_rrm_Es0; }, 2 * kSecond));
  EXPECT_EQ(Of(PH_REESTAB_REQ).size(), 1u);
  EXPECT_TRUE(Of(RR_SYNC_IND).empty());
  // SABMs on the TCH's timeslot (a channel the cell does not serve), none answered.
  size_t vl_Sabm = 0;
  for (const t_air_Heard& h : Heard(0))
    if (h.v_Tn == tch.v_Tn && h.a_Block[1] == 0x3F) ++vl_Sabm;
  EXPECT_GT(vl_Sabm, 1u);
  ASSERT_TRUE(NetworkSends(kAuthRequest, Of(RR_DATA_IND).size()));
  hs().Inject([] { hostair_ClosePcap(); });
  hs().RunFor(1'000'000);
  const auto rows = Tshark(pcap, " -o lapdm.reassemble:FALSE -e frame.number -e _ws.malformed -e _ws.col.Info");
  size_t vl_Failures = 0;
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[1].empty()) << "malformed: record " << r[0];
    vl_Failures += r[2].find("Assignment Failure") != std::string::npos;
  }
  EXPECT_EQ(vl_Failures, 1u);
  std::remove(pcap.c_str());
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_TRUE(NoBlockingGd());
}

}  // namespace
