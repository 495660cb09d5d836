// RR camping over the real layer 1 and the DSP stand-in's virtual cells,
// in the whole handset: the test sends MM's requests to RR and records
// every message RR sends or receives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "harness.h"
#include "hfda.h"
#include "rrm0int.h"
#include "rrmcells.h"
#include "rtke.h"
#include "rtkmsg.h"

namespace {

using Bytes = std::vector<u8>;

struct Seen {
  u8 from, to;
  t_OperationType op;
  Bytes body;
};
std::vector<Seen>* g_Seen = nullptr;
void (*g_Previous)(t_MsgHeader*);

void Capture(t_MsgHeader* m) {
  const u8 f = rtk_IdentityProcess(m->s_Transmitter), t = rtk_IdentityProcess(m->s_Receiver);
  if (g_Seen != nullptr && (f == PROCESS_RR || t == PROCESS_RR)) {
    const u8* b = reinterpret_cast<const u8*>(m + 1);
    const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
    g_Seen->push_back({f, t, m->v_OperationType, Bytes(b, b + n)});
  }
  if (g_Previous) g_Previous(m);
}

constexpr u64 kSecond = 1'000'000'000ull;

class RrHandset : public ::testing::Test {
 protected:
  // Powers the handset on with these cells on the air.
  void Start(std::vector<t_air_Cell> cells = {hostair_DefaultCell()}) {
    harness::Options o;
    o.cells = std::move(cells);
    handset = std::make_unique<harness::Handset>(o);
    g_Seen = &seen;
    ASSERT_TRUE(hs().PowerOn());
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
  }
  void TearDown() override {
    if (handset) p_RtkProcessTracePoint2 = g_Previous;
    g_Seen = nullptr;
  }
  harness::Handset& hs() { return *handset; }
  const harness::Handset& hs() const { return *handset; }

  // A message from MM to RR, sent on the firmware's processor.
  void FromMm(t_OperationType op, const Bytes& body) {
    hs().Inject([op, body] {
      const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
      m->v_Length = len;
      m->v_OperationType = op;
      m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MM);
      m->s_Receiver = rtk_MakeIdentity(0, PROCESS_RR);
      if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
      Rtk05_10SendFilledMsgToProcess(m);
    });
  }
  // RR_ACT_REQ for 001/01 with IMSI 001010000000001, GSM only; the bands
  // E-GSM and DCS 1800.
  void Activate() {
    hs().Inject([] { rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14); });
    T_rr_act_req r{};
    r.imsi.length = 8;
    const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
    std::memcpy(r.imsi.imsi_con, imsi, 8);
    r.sel_plmn = {{0x00, 0xF1}, 0x10};
    r.ms_mode = 1;
    const u8* p = reinterpret_cast<const u8*>(&r);
    FromMm(RR_ACT_REQ, Bytes(p, p + sizeof r));
  }
  std::vector<Seen> Of(t_OperationType op) const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.op == op) out.push_back(s);
    return out;
  }
  bool RunUntilSeen(t_OperationType op, u64 max_ns) {
    return hs().RunUntil([this, op] { return !Of(op).empty(); }, max_ns);
  }
  static u16 Field16(const Bytes& b, size_t at) {
    u16 v = 0;
    if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
    return v;
  }
  ::testing::AssertionResult NoBlockingGd() const {
    // RR's (0x0C) and layer 1's (0x13, 0x1B) reports.
    for (u32 i = 0; i < hs().GdCount(); ++i) {
      const t_din_GdReport r = hs().Gd(i);
      const u8 vl_Owner = static_cast<u8>(r.v_Code >> 24);
      if (r.v_Level == DIN_GD_BLOCKING && (vl_Owner == 0x0C || vl_Owner == 0x13 || vl_Owner == 0x1B)) {
        return ::testing::AssertionFailure() << std::hex << r.v_Code;
      }
    }
    return ::testing::AssertionSuccess();
  }
  const t_OperationDescriptor* State() const {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_RR, 0, &s);
    return s;
  }

  std::unique_ptr<harness::Handset> handset;
  std::vector<Seen> seen;
};

// The default cell (DCS 871, BSIC 63, 001-01-1, cell 6969, combined CCCH,
// BS_AG_BLKS_RES 1, BS_PA_MFRMS 5) among noise on every other carrier.
TEST_F(RrHandset, OneSuitableCellAmongNoiseIsCampedOn) {
  Start();
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));

  const auto power = Of(PH_POWER_REQ);
  ASSERT_FALSE(power.empty());
  EXPECT_EQ(power[0].body.size(), sizeof(Ph_PowerReq_t));
  const auto ind = Of(PH_POWER_IND);
  ASSERT_FALSE(ind.empty());
  Ph_PowerInd_t pi;
  ASSERT_EQ(ind[0].body.size(), sizeof pi);
  std::memcpy(&pi, ind[0].body.data(), sizeof pi);
  u8 vl_Strong = 0;
  u16 vl_StrongArfcn = 0;
  for (const Measure_t& m : pi.Meas) {
    if (m.Arfcn == PH_ARFCN_NONE) break;
    if (m.RxLev > vl_Strong) vl_Strong = m.RxLev, vl_StrongArfcn = m.Arfcn;
  }
  EXPECT_EQ(vl_StrongArfcn, 871);
  EXPECT_EQ(vl_Strong, 50);  // -60 dBm

  const auto bcch = Of(PH_IS_BCCH_REQ);
  ASSERT_EQ(bcch.size(), 1u);
  EXPECT_EQ(Field16(bcch[0].body, offsetof(Ph_IsBcchReq_t, Arfcn)), 871);
  ASSERT_FALSE(Of(PH_BSIC_IND).empty());

  // The paging block of IMSI 001010000000001: multiframe 0, block 1.
  const auto idle = Of(PH_IDLE_REQ);
  ASSERT_EQ(idle.size(), 1u);
  Ph_IdleReq_t ir;
  ASSERT_EQ(idle[0].body.size(), sizeof ir);
  std::memcpy(&ir, idle[0].body.data(), sizeof ir);
  EXPECT_EQ(ir.Arfcn, 871);
  EXPECT_EQ(ir.NoMulti51Pch, 0);
  EXPECT_EQ(ir.IdxBlocPch, 1);
  EXPECT_EQ(ir.BsAgBlkRes, 1);
  EXPECT_EQ(ir.CchCnfGrp, 0x20);
  EXPECT_EQ(ir.BsPaMfrms, 3);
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
  // The neighbour cell description of the cell's SI2 (TC 1).
  const t_air_Cell c = hostair_DefaultCell();
  ASSERT_GE(c.a_Bcch[1].size(), 3u + 16u);
  EXPECT_EQ(Bytes(b.neighbor_cell, b.neighbor_cell + 16), Bytes(c.a_Bcch[1].begin() + 3, c.a_Bcch[1].begin() + 19));

  // Idle reports come from layer 1 and no blocking report is made.
  hs().RunFor(15 * kSecond);
  EXPECT_GE(Of(PH_IDLE_MEASURE_IND).size(), 2u);
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_TRUE(NoBlockingGd());
}

TEST_F(RrHandset, PlmnListAndDeactivation) {
  Start();
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));
  FromMm(RR_GET_PLMN_REQ, {});
  ASSERT_TRUE(RunUntilSeen(RR_GET_PLMN_CNF, 60 * kSecond));
  const auto cnf = Of(RR_GET_PLMN_CNF);
  T_rr_get_plmn_cnf b;
  ASSERT_EQ(cnf[0].body.size(), sizeof b);
  std::memcpy(&b, cnf[0].body.data(), sizeof b);
  EXPECT_EQ(Bytes(b.possible_plmn[0].mcc, b.possible_plmn[0].mcc + 3), (Bytes{0x00, 0xF1, 0x10}));
  EXPECT_EQ(rtk_GetBe16(b.possible_plmn[0].a_Lac), 1);
  hs().RunFor(2 * kSecond);
  EXPECT_EQ(State(), s_rrm_Idl);

  const size_t vl_Inits = Of(PH_INIT_REQ).size();
  FromMm(RR_DEACT_REQ, {});
  hs().RunFor(kSecond);
  EXPECT_EQ(State(), s_rrm_Null);
  EXPECT_EQ(Of(PH_INIT_REQ).size(), vl_Inits + 1);
  // Layer 1 is back in null mode: no more idle reports.
  const size_t vl_Reports = Of(PH_IDLE_MEASURE_IND).size();
  hs().RunFor(10 * kSecond);
  EXPECT_EQ(Of(PH_IDLE_MEASURE_IND).size(), vl_Reports);
  EXPECT_TRUE(NoBlockingGd());
}

}  // namespace

namespace {

// A cell of 001/01 LAC 1 sending the SI 1 to 4 of the scripted cells, its
// SI2 listing both carriers.
t_air_Cell Cell(u16 arfcn, u8 bsic, u16 cell_id, s16 dbm) {
  rrmcells::VCell v{arfcn, 0, bsic, 1, cell_id, {871, 875}};
  t_air_Cell c = hostair_DefaultCell();
  c.v_Carrier = arfcn;
  c.v_Bsic = bsic;
  c.v_LevelDbm = dbm;
  for (auto& b : c.a_Bcch) b.clear();
  c.a_Bcch[0] = rrmcells::Si1(v);
  c.a_Bcch[1] = rrmcells::Si2(v);
  c.a_Bcch[2] = c.a_Bcch[6] = rrmcells::Si3(v);
  c.a_Bcch[3] = c.a_Bcch[7] = rrmcells::Si4(v);
  return c;
}

u16 CellIdentity(const Bytes& act_ind) {
  T_rr_act_ind b;
  if (act_ind.size() != sizeof b) return 0;
  std::memcpy(&b, act_ind.data(), sizeof b);
  return rtk_GetBe16(b.cell_identity);
}

TEST_F(RrHandset, ABetterNeighbourIsTakenAfterItsSecondReport) {
  Start({Cell(871, 63, 0x1B39, -60), Cell(875, 21, 0x0875, -95)});
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));
  hs().RunFor(10 * kSecond);
  ASSERT_TRUE(Of(RR_ACT_IND).empty());
  const size_t vl_Before = Of(PH_IDLE_MEASURE_IND).size();
  hs().Inject([] { hostair_Cell(1)->v_LevelDbm = -40; });
  ASSERT_TRUE(RunUntilSeen(RR_ACT_IND, 60 * kSecond));
  // Not at the first report that shows the neighbour better.
  size_t vl_Reports = 0;
  for (const Seen& x : seen) {
    if (x.op == RR_ACT_IND) break;
    if (x.op == PH_IDLE_MEASURE_IND) ++vl_Reports;
  }
  EXPECT_GE(vl_Reports, vl_Before + 2);
  EXPECT_EQ(CellIdentity(Of(RR_ACT_IND).back().body), 0x0875);
  EXPECT_EQ(Field16(Of(PH_IDLE_REQ).back().body, offsetof(Ph_IdleReq_t, Arfcn)), 875);
  EXPECT_TRUE(NoBlockingGd());
}

TEST_F(RrHandset, TheServingCellSwitchedOffIsLeftForTheOther) {
  Start({Cell(871, 63, 0x1B39, -60), Cell(875, 21, 0x0875, -75)});
  Activate();
  ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond));
  hs().RunFor(10 * kSecond);
  hs().Inject([] { hostair_Cell(0)->v_On = false; });
  ASSERT_TRUE(RunUntilSeen(RR_ACT_IND, 60 * kSecond));
  EXPECT_EQ(CellIdentity(Of(RR_ACT_IND).back().body), 0x0875);
  EXPECT_EQ(Field16(Of(PH_IDLE_REQ).back().body, offsetof(Ph_IdleReq_t, Arfcn)), 875);
  EXPECT_TRUE(NoBlockingGd());
}

}  // namespace
