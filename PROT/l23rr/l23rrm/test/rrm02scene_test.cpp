// Camping end to end against a scripted layer 1 that answers from a table
// of cells; measurement reports are the test's.
#include <algorithm>
#include <cstring>
#include <set>

#include "hfda.h"
#include "lint.h"
#include "rrm02camp.h"
#include "rrmcells.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

using rrmcells::Ncd;
using rrmcells::Si3;
using rrmcells::VCell;

// Fixture that closes the loop between RR and a scripted layer 1. RR's outgoing messages collect
// in got, Serve hands those meant for layer 1 to l1.Answers, and each answer is injected back,
// which may make RR send more. Tests describe the radio through cells and noise, start RR with
// ActReq and then drive it with Measure or single injected messages. Since nothing answers RR by
// itself, an Inject that leads to layer 1 requests needs a Serve after it.
class Scene : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    // E-GSM and DCS 1800.
    rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);
  }

  VCell* Find(u16 arfcn) { return l1.Find(arfcn); }
  void Ccch(const VCell& c, const Bytes& block) { Inject(PH_CCCH_IND, rrmcells::ScriptedL1::Ccch(c, block)); }
  void Bsic(const VCell& c) { Inject(PH_BSIC_IND, Cat({Ph16(c.arfcn), {c.bsic, 0}})); }
  // Answers RR's requests to layer 1 until it asks nothing more.
  void Serve() {
    // got grows while the loop runs, because an injected answer can make RR send again; the loop
    // ends when seen has caught up. The limit of 500 messages stops an exchange that would never
    // settle.
    for (int guard = 0; seen < got.size() && guard < 500; ++guard) {
      // A copy, not a reference: the Inject below can add to got and move its elements.
      const rrmtest::Received r = got[seen++];
      // Messages to MM or layer 2 are stepped over but stay in got, where the tests look them up.
      if (r.to != rtk_MakeIdentity(0, PROCESS_L1A)) continue;
      for (const rrmcells::Answer& a : l1.Answers(r.op, r.body)) Inject(a.op, a.body);
    }
  }
  void ActReq() {
    T_rr_act_req r{};
    r.imsi.length = 8;
    // The low half of 0x09 holds the identity type and the odd-count flag, its high half the first
    // digit. Each later octet holds two digits, low half first, giving 001010000000001.
    const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
    std::memcpy(r.imsi.imsi_con, imsi, 8);
    // PLMN 001/01 in swapped half octets: 0x00 and the 1 of 0xF1 are the MCC, the F fills the
    // absent third MNC digit, 0x10 reads as 01.
    r.sel_plmn = {{0x00, 0xF1}, 0x10};
    r.ms_mode = 1;
    const u8* p = reinterpret_cast<const u8*>(&r);
    Inject(RR_ACT_REQ, Bytes(p, p + sizeof r), PROCESS_MM);
    Serve();
  }
  // One idle report: the serving cell's level and the others'.
  void Measure() {
    // The report opens with the serving carrier and its level, 0 if the table has no such cell;
    // then come the number of other cells and four octets for each.
    Bytes b = Cat({Ph16(idle), {Find(idle) ? Find(idle)->level : u8{0}, 0}});
    Bytes m;
    u8 n = 0;
    for (const VCell& c : cells) {
      // The serving cell is already in the head of the report, and a cell switched off is not
      // heard, so neither is counted in n.
      if (c.arfcn == idle || c.off) continue;
      m = Cat({m, Ph16(c.arfcn), {c.level, 0}});
      ++n;
    }
    Inject(PH_IDLE_MEASURE_IND, Cat({b, {n, 0}, m}));
    Serve();
  }

  rrmcells::ScriptedL1 l1;
  // These references name l1's own members, so a change made by a test is seen by the next answer.
  // l1 has to stay declared above them, as members are initialised in the order of declaration.
  std::vector<VCell>& cells = l1.cells;
  std::vector<std::pair<u16, u8>>& noise = l1.noise;
  std::set<u16>& read = l1.read;
  u16& idle = l1.idle;
  // Index of the first message in got that Serve has not looked at; it must go back to 0 whenever
  // got is cleared.
  size_t seen = 0;
};

TEST_F(Scene, OneSuitableCellAmongNoiseIsCampedOn) {
  cells = {{871, 40, 63, 1, 0x1B39, {871, 875}}};
  // All three noise carriers are stronger than the cell (50, 45 and 44 against 40), so taking the
  // strongest carrier alone would not find it.
  noise = {{512, 50}, {600, 45}, {20, 44}};
  SetState(s_rrm_Null);
  ActReq();
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_FALSE(Of(PH_IS_BCCH_REQ).empty());
  ASSERT_EQ(Of(PH_IDLE_REQ).size(), 1u);
  EXPECT_EQ(idle, 871);
  EXPECT_FALSE(Of(PH_MULTI_CTX_REQ).empty());
  const auto cnf = Of(RR_ACT_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  T_rr_act_cnf b;
  ASSERT_EQ(cnf[0].body.size(), sizeof b);
  std::memcpy(&b, cnf[0].body.data(), sizeof b);
  EXPECT_EQ(Bytes(b.rai.lai, b.rai.lai + 5), (Bytes{0x00, 0xF1, 0x10, 0x00, 0x01}));
  EXPECT_EQ(rtk_GetBe16(b.cell_identity), 0x1B39);
  EXPECT_EQ(b.att, 1);
  EXPECT_EQ(b.t3212, 5);
  EXPECT_EQ(Bytes(b.neighbor_cell, b.neighbor_cell + 16), Ncd({871, 875}));
}

// A broadcast outside the bounds: SI2 lists 40 neighbours, all on the air,
// and SI4 names another LA than SI3. RR keeps to its 32 BA entries, with a
// cell row for each at most, and camps.
TEST_F(Scene, BroadcastPastTheBoundsIsHeldToThem) {
  // With 871 itself the list has 41 carriers, 9 more than the 32 entries RR keeps.
  std::vector<u16> ba = {871};
  for (u16 a = 800; a < 840; ++a) ba.push_back(a);
  cells = {{871, 60, 63, 1, 0x1B39, ba}};
  cells[0].si4_lac = 2;
  // Levels run from 10 to 49, all below the serving cell's 60, so no neighbour gives a reason to
  // leave 871.
  for (u16 a = 800; a < 840; ++a) cells.push_back({a, static_cast<u8>(a - 790), 10, 1, a, ba});
  SetState(s_rrm_Null);
  ActReq();
  for (int i = 0; i < 3; ++i) Measure();
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_EQ(idle, 871);
  u8 n = 0;
  while (n < RRM_BA_SIZE && s_rrm_IdleBaCells.rf_nei_cell_channels[n] != RRM_ARFCN_NONE) ++n;
  EXPECT_LE(n, 32);
  EXPECT_GT(n, 0);
  // The serving cell and rows for the BA list's carriers only.
  u8 rows = 0;
  while (rows < RRM_MAX_NEIGHBORS && a_rrm_CellList[rows].bcch_arfcn != RRM_ARFCN_NONE) ++rows;
  // One row for each BA entry kept, plus one for the serving cell in case it is not among them.
  EXPECT_LE(rows, n + 1);
  EXPECT_NE(rrm_FindCell(871), nullptr);
  for (u32 i = 0; i < GdCount(); ++i) EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING);
}

}  // namespace

namespace {

using namespace rrmtest;

// Camped on 871 with 875 of the same LA as its near cell.
class Camped : public Scene {
 protected:
  // 871 at level 40 beats 875 at 20, so the first choice is fixed. The check on read makes sure
  // the neighbour's broadcast was already asked for, which the reselection tests build on.
  void SetUp() override {
    Scene::SetUp();
    cells = {{871, 40, 63, 1, 0x1B39, {871, 875}}, {875, 20, 21, 1, 0x0875, {871, 875}}};
    SetState(s_rrm_Null);
    ActReq();
    ASSERT_EQ(State(), s_rrm_Idl);
    ASSERT_EQ(idle, 871);
    ASSERT_TRUE(read.count(875));
    // The activation's messages are dropped so that a test counts only what it causes itself; seen
    // goes back with them.
    got.clear();
    seen = 0;
  }
  T_rr_act_ind LastActInd() {
    T_rr_act_ind b{};
    const auto ind = Of(RR_ACT_IND);
    // ADD_FAILURE with a zeroed result, because an ASSERT cannot be used in a function that
    // returns a value.
    if (ind.empty() || ind.back().body.size() != sizeof b) {
      ADD_FAILURE() << "no RR_ACT_IND";
      return b;
    }
    std::memcpy(&b, ind.back().body.data(), sizeof b);
    return b;
  }
};

TEST_F(Camped, BetterNeighbourIsTakenAtTheSecondReportThatShowsIt) {
  Find(875)->level = 63;
  int better = 0, changed = 0;
  // Notes the report that first sets RRM_CELL_BETTER and the one that brings RR_ACT_IND. They must
  // be neighbours: a change in the same report would give changed equal to better, no change at
  // all gives 0.
  for (int report = 1; report <= 6 && changed == 0; ++report) {
    Measure();
    const T_cell_info* n = rrm_FindCell(875);
    if (better == 0 && n != nullptr && (n->flags & RRM_CELL_BETTER)) better = report;
    if (!Of(RR_ACT_IND).empty()) changed = report;
  }
  ASSERT_NE(better, 0);
  EXPECT_EQ(changed, better + 1);
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_EQ(idle, 875);
  EXPECT_EQ(rtk_GetBe16(LastActInd().cell_identity), 0x0875);
}

TEST_F(Camped, ServingCellSwitchedOffIsLeftForItsNeighbour) {
  // Switched off before the error is injected, so that layer 1's answers to the search that
  // follows no longer include this cell.
  Find(871)->off = true;
  Inject(PH_ERROR_IND, {17, 0, 0, 0});
  Serve();
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_EQ(idle, 875);
  EXPECT_EQ(rtk_GetBe16(LastActInd().cell_identity), 0x0875);
}

TEST_F(Camped, PlmnListSearchAnswersWithTheCampedPlmn) {
  Inject(RR_GET_PLMN_REQ, {}, PROCESS_MM);
  Serve();
  // The search may wait for timers as well as for layer 1, so each round advances the time, runs
  // RR and serves its requests, ten rounds at most.
  for (int i = 0; i < 10 && Of(RR_GET_PLMN_CNF).empty(); ++i) {
    Ticks(500);
    Run();
    Serve();
  }
  const auto cnf = Of(RR_GET_PLMN_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  EXPECT_EQ(State(), s_rrm_Idl);
  T_rr_get_plmn_cnf b;
  std::memcpy(&b, cnf[0].body.data(), sizeof b);
  EXPECT_EQ(Bytes(b.possible_plmn[0].mcc, b.possible_plmn[0].mcc + 3), (Bytes{0x00, 0xF1, 0x10}));
  EXPECT_EQ(rtk_GetBe16(b.possible_plmn[0].a_Lac), 1);
}

TEST_F(Camped, DeactivationStopsLayer1) {
  Inject(RR_DEACT_REQ, {}, PROCESS_MM);
  EXPECT_EQ(State(), s_rrm_Null);
  EXPECT_EQ(Of(PH_INIT_REQ).size(), 1u);
  const auto fs = Of(CAPI_RMI_FIELD_STRENGTH_IND);
  ASSERT_FALSE(fs.empty());
  EXPECT_EQ(fs.back().body, Bytes{0});
}

}  // namespace

namespace {

using namespace rrmtest;

// Starts in the null state without activating, so that each test can lay out its cells first and
// see the selection from its first request.
class Selection : public Scene {
 protected:
  void SetUp() override {
    Scene::SetUp();
    SetState(s_rrm_Null);
  }
  // Operation types RR sent to layer 1, in order.
  std::vector<t_OperationType> ToL1() const {
    std::vector<t_OperationType> v;
    for (const rrmtest::Received& r : got)
      if (r.to == rtk_MakeIdentity(0, PROCESS_L1A)) v.push_back(r.op);
    return v;
  }
};

TEST_F(Selection, LastServingCellIsReadFirstAndItsFailureStartsACampaign) {
  cells = {{871, 40, 63, 1, 0x1B39, {871}}};
  cells[0].bad = true;
  lint02_04SetLastServingCell(871);
  // Built here instead of calling ActReq, which leaves reconf at 0 and serves at once; this test
  // needs reconf set and plays layer 1 step by step.
  T_rr_act_req r{};
  r.sel_plmn = {{0x00, 0xF1}, 0x10};
  r.ms_mode = 1;
  r.reconf = 1;
  const u8* p = reinterpret_cast<const u8*>(&r);
  Inject(RR_ACT_REQ, Bytes(p, p + sizeof r), PROCESS_MM);
  // The carrier remembered is read directly, with no power measurement before it.
  ASSERT_EQ(ToL1(), (std::vector<t_OperationType>{PH_IS_BCCH_REQ}));
  EXPECT_EQ(Ph16At(got[0].body.data()), 871);
  Bsic(cells[0]);
  for (int i = 0; i < 3; ++i) Ccch(cells[0], Si3(cells[0]));
  // The third bad block: a fresh campaign, the carrier not black-listed.
  EXPECT_EQ(ToL1().back(), PH_POWER_REQ);
  EXPECT_FALSE(rrm_Flag(RRM_RECONF));
  EXPECT_FALSE(rrm51_37IsAlreadySearched(871));
}

TEST_F(Selection, BarredLowPriorityCellIsTakenOnceTheOthersAreExamined) {
  // Expected order: 871 at 50 is examined and passed over, then the noise at 30, 28 and 25, then
  // 871 again, which makes the five requests asked for below.
  cells = {{871, 50, 63, 1, 0x1B39, {871}}};
  cells[0].barred = cells[0].cbq = true;
  noise = {{512, 30}, {600, 28}, {20, 25}};
  ActReq();
  const auto bcch = Of(PH_IS_BCCH_REQ);
  ASSERT_GE(bcch.size(), 5u);
  EXPECT_EQ(Ph16At(bcch[0].body.data()), 871);  // the strongest, skipped
  EXPECT_EQ(Ph16At(bcch.back().body.data()), 871);
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_EQ(Of(RR_ACT_CNF).size(), 1u);
}

TEST_F(Selection, OnlyOtherPlmnsGiveLimitedServiceWithTheirList) {
  cells = {{871, 40, 63, 1, 0x1B39, {871}}};
  // 0x20 reads as MNC 02, so the only cell belongs to 001/02 while MM selected 001/01.
  cells[0].mnc = 0x20;
  ActReq();
  EXPECT_EQ(State(), s_rrm_Emi);
  const auto rej = Of(RR_ACT_REJ);
  ASSERT_EQ(rej.size(), 1u);
  T_rr_act_rej b;
  std::memcpy(&b, rej[0].body.data(), sizeof b);
  EXPECT_EQ(Bytes(b.possible_plmn[0].mcc, b.possible_plmn[0].mcc + 3), (Bytes{0x00, 0xF1, 0x20}));
  EXPECT_EQ(v_rrm_CampedStatus, RRM_CAMPED_ANY);
}

TEST_F(Selection, NothingFoundRejectsWithoutListAndWaitsForTheNextCampaign) {
  noise = {{512, 30}, {600, 28}};
  ActReq();
  EXPECT_EQ(State(), s_rrm_Sel);
  const auto rej = Of(RR_ACT_REJ);
  ASSERT_EQ(rej.size(), 1u);
  EXPECT_EQ(rej[0].body[0], 0);  // no PLMN listed
  EXPECT_EQ(ToL1().back(), PH_INIT_REQ);
  EXPECT_TRUE(v_rrm_TimerPowerReqRunning);
  const size_t before = Of(PH_POWER_REQ).size();
  // Stops at the first new power request, so the check after it shows that the timer started one
  // campaign and not several.
  for (int i = 0; i < 40 && Of(PH_POWER_REQ).size() == before; ++i) Ticks(100);
  Run();
  EXPECT_EQ(Of(PH_POWER_REQ).size(), before + 1);
}

TEST_F(Selection, BcchNotReadInTimeBlackListsTheCarrier) {
  cells = {{871, 50, 63, 1, 0x1B39, {871}}, {880, 40, 62, 1, 0x0880, {880}}};
  // The stronger cell is found but never sends its broadcast, so RR stays in selection until its
  // wait runs out.
  cells[0].mute = true;
  ActReq();
  ASSERT_EQ(State(), s_rrm_Sel);
  for (int i = 0; i < 20 && !HasGd(0x0C040B00); ++i) Ticks(100);
  Run();
  Serve();
  EXPECT_TRUE(HasGd(0x0C040B00));
  EXPECT_EQ(rrm_FindCell(871), nullptr);
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_EQ(idle, 880);
}

TEST_F(Selection, UnexpectedRrMessageIsReported) {
  cells = {{871, 50, 63, 1, 0x1B39, {871}}};
  cells[0].mute = true;
  ActReq();
  // The message type becomes the low octet of the report's code: 0x0D gives 0x0C04030D. Type 0x21,
  // a paging request, is normal on this channel and must give no report.
  Ccch(cells[0], Cat({{0x01, 0x06, 0x0D}, Bytes(20, 0x2B)}));
  EXPECT_TRUE(HasGd(0x0C04030D));
  Ccch(cells[0], Cat({{0x01, 0x06, 0x21}, Bytes(20, 0x2B)}));
  EXPECT_FALSE(HasGd(0x0C040321));
}

}  // namespace
