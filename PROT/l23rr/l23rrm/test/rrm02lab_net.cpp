// RR camping over the real layer 1 on the test network's cell (virtual Um,
// real time), the test in MM's place: the cell's values in RR_ACT_CNF as
// tshark reads them in the run's capture, the PLMN list, and camping for
// two minutes without a report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "l3dissect.h"
#include "rrmlab.h"

namespace {

using rrmhandset::Bytes;
using rrmhandset::kSecond;

class RrLabCamp : public rrmlab::LabHandset {
 protected:
  // Camped, with the confirmation's body.
  void Camp(const netlab::Network& net, const std::string& pcap) {
    StartOn(net, pcap);
    if (HasFatalFailure()) return;
    Activate();
    ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 60 * kSecond)) << "not camped on the cell" << Trail();
    const auto cnf = Of(RR_ACT_CNF);
    ASSERT_EQ(cnf[0].body.size(), sizeof act);
    std::memcpy(&act, cnf[0].body.data(), sizeof act);
  }
  // Fields of the first message of the capture that matches, as tshark
  // shows them (empty strings when none does).
  static std::vector<std::string> Fields(const std::string& pcap, const std::string& filter,
                                         const std::vector<std::string>& fields) {
    std::string args = "-n -Y '" + filter + "' -T fields -E separator=/t";
    for (const std::string& f : fields) args += " -e " + f;
    const std::vector<std::string> lines = fixture_Tshark(pcap, args);
    std::istringstream out(lines.empty() ? std::string() : lines[0]);
    std::vector<std::string> v;
    for (std::string f; v.size() < fields.size() && std::getline(out, f, '\t');) {
      while (!f.empty() && (f.back() == '\n' || f.back() == ' ')) f.pop_back();
      v.push_back(f);
    }
    v.resize(fields.size());
    return v;
  }
  // The carriers of a neighbour cell description in the bit map 0 format.
  static std::set<int> BitMap0(const u8 (&d)[16]) {
    std::set<int> s;
    for (int n = 1; n <= 124; ++n)
      if (d[15 - (n - 1) / 8] >> ((n - 1) % 8) & 1) s.insert(n);
    return s;
  }
  T_rr_act_cnf act{};
};

TEST_F(RrLabCamp, TheCellsValuesAreConfirmedAndItsPlmnListed) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::string pcap = "rrm02lab_net.pcap";
  Camp(net, pcap);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Bytes(act.rai.lai, act.rai.lai + 5), (Bytes{0x00, 0xF1, 0x10, 0x00, 0x01}));
  EXPECT_EQ(rtk_GetBe16(act.cell_identity), 0x1B39);
  EXPECT_EQ(act.att, 1);
  EXPECT_EQ(act.t3212, 5);
  const auto idle = Of(PH_IDLE_REQ);
  ASSERT_FALSE(idle.empty());
  EXPECT_EQ(Field16(idle[0].body, offsetof(Ph_IdleReq_t, Arfcn)), net.arfcn);

  std::printf("camped after %.1f s\n", hs().Now() / 1e9);
  FromMm(RR_GET_PLMN_REQ, {});
  ASSERT_TRUE(RunUntilSeen(RR_GET_PLMN_CNF, 90 * kSecond)) << Trail();
  std::printf("PLMN list after %.1f s\n", hs().Now() / 1e9);
  T_rr_get_plmn_cnf plmn;
  ASSERT_EQ(Of(RR_GET_PLMN_CNF)[0].body.size(), sizeof plmn);
  std::memcpy(&plmn, Of(RR_GET_PLMN_CNF)[0].body.data(), sizeof plmn);
  EXPECT_EQ(Bytes(plmn.possible_plmn[0].mcc, plmn.possible_plmn[0].mcc + 3), (Bytes{0x00, 0xF1, 0x10}));
  EXPECT_EQ(rtk_GetBe16(plmn.possible_plmn[0].a_Lac), 1);
  // One PLMN only: the other entries are empty.
  for (size_t i = 1; i < RR_PLMN_LIST_MAX; ++i) {
    const Bytes id(plmn.possible_plmn[i].mcc, plmn.possible_plmn[i].mcc + 3);
    EXPECT_TRUE(id == Bytes(3, 0x00) || id == Bytes(3, 0xFF)) << i;
  }
  hs().RunFor(3 * kSecond);
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_TRUE(NoBlockingGd());

  // The same values as tshark reads them from the cell's SI3 and SI2.
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = rrmlab::Capture(net, pcap);
  EXPECT_EQ(fixture_Tshark(file, rrmlab::kMalformed), std::vector<std::string>{});
  const auto si3 = Fields(file, "gsm_a.dtap.msg_rr_type == 0x1b",
                          {"e212.lai.mcc", "e212.lai.mnc", "gsm_a.lac", "gsm_a.bssmap.cell_ci", "gsm_a.rr.att",
                           "gsm_a.rr.t3212"});
  EXPECT_EQ(si3, (std::vector<std::string>{"1", "1", "0x0001", "0x1b39", std::to_string(act.att),
                                           std::to_string(act.t3212)}));
  const auto si2 = Fields(file, "gsm_a.dtap.msg_rr_type == 0x1a",
                          {"gsm_a.rr.format_id", "gsm_a.rr.ext_ind", "gsm_a.rr.ba_ind", "gsm_a.rr.arfcn"});
  ASSERT_NE(si2[0], "") << "no SI2 in the capture";
  EXPECT_EQ(si2[0], "0x00");
  EXPECT_EQ(act.neighbor_cell[0] & 0xCE, 0x00) << "bit map 0";
  EXPECT_EQ(si2[1], std::to_string(act.neighbor_cell[0] >> 5 & 1));
  EXPECT_EQ(si2[2], std::to_string(act.neighbor_cell[0] >> 4 & 1));
  std::set<int> shown;
  std::istringstream arfcns(si2[3]);
  for (std::string a; std::getline(arfcns, a, ',');)
    if (!a.empty()) shown.insert(std::stoi(a));
  EXPECT_EQ(BitMap0(act.neighbor_cell), shown);
}

// Two minutes camped on the live cell: idle reports all the while, no
// report of the radio stack, still on the cell.
TEST_F(RrLabCamp, TwoMinutesCampedWithoutAReport) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  Camp(net, "rrm02lab_camp.pcap");
  if (HasFatalFailure()) return;
  const u32 vl_Reports = hs().GdCount();
  const size_t vl_Measures = Of(PH_IDLE_MEASURE_IND).size();
  hs().RunFor(120 * kSecond);
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_EQ(Of(RR_ACT_IND).size(), 0u) << "a reselection on the only cell";
  EXPECT_GT(Of(PH_IDLE_MEASURE_IND).size(), vl_Measures + 20);
  // No report of RR (0x0C), LAPDm (0x0F), layer 1 (0x13, 0x1B) or the DSP
  // interface (0x19).
  for (u32 i = vl_Reports; i < hs().GdCount(); ++i) {
    const u8 vl_Owner = static_cast<u8>(hs().Gd(i).v_Code >> 24);
    EXPECT_TRUE(vl_Owner != 0x0C && vl_Owner != 0x0F && vl_Owner != 0x13 && vl_Owner != 0x1B && vl_Owner != 0x19)
        << std::hex << hs().Gd(i).v_Code << Trail();
  }
  EXPECT_TRUE(hs().Powered());
}

}  // namespace
