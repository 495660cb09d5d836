// Camping end to end against a scripted layer 1 that answers from a table
// of cells: each has a carrier, a level, a BSIC and its system information;
// every other measured carrier is noise without a BCCH. Power campaigns,
// BCCH readings, idle requests and measurement contexts are answered as
// layer 1 would; measurement reports are the test's.
#include <algorithm>
#include <cstring>
#include <set>

#include "hfda.h"
#include "rrm02camp.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

struct VCell {
  u16 arfcn;
  u8 level, bsic, lac;
  u16 cell_id;
  std::vector<u16> neighbours;
  bool off = false;
};

// A variable bit map neighbour description of 16 octets.
Bytes Ncd(std::vector<u16> list) {
  Bytes o(16, 0);
  if (list.empty()) return o;
  std::sort(list.begin(), list.end());
  const u16 orig = list[0];
  o[0] = static_cast<u8>(0x8E | (orig >> 9 & 1));
  o[1] = static_cast<u8>(orig >> 1);
  o[2] = static_cast<u8>((orig & 1) << 7);
  for (size_t i = 1; i < list.size(); ++i) {
    const u16 k = static_cast<u16>(list[i] - orig);
    o[2 + k / 8] = static_cast<u8>(o[2 + k / 8] | 0x80 >> (k % 8));
  }
  return o;
}

Bytes Si1() { return Cat({{0x55, 0x06, 0x19}, Bytes(16, 0), {0xE5, 0x04, 0x00, 0x2B}}); }
Bytes Si2(const VCell& c) { return Cat({{0x59, 0x06, 0x1A}, Ncd(c.neighbours), {0xFF, 0xE5, 0x04, 0x00}}); }
Bytes Lai(const VCell& c) { return {0x00, 0xF1, 0x10, 0x00, c.lac}; }
Bytes Si3(const VCell& c) {
  return Cat({{0x49, 0x06, 0x1B}, Be16(c.cell_id), Lai(c), {0xC9, 0x03, 0x05, 0x27, 0x47, 0x40, 0xE5, 0x04, 0x00},
              {0x2B, 0x2B, 0x2B, 0x2B}});
}
Bytes Si4(const VCell& c) {
  return Cat({{0x31, 0x06, 0x1C}, Lai(c), {0x47, 0x40, 0xE5, 0x04, 0x00}, Bytes(10, 0x2B)});
}

class Scene : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    // E-GSM and DCS 1800.
    rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);
  }

  VCell* Find(u16 arfcn) {
    for (VCell& c : cells)
      if (c.arfcn == arfcn && !c.off) return &c;
    return nullptr;
  }
  void Ccch(const VCell& c, const Bytes& block) { Inject(PH_CCCH_IND, Cat({{2, 0}, block, {0}, Be16(c.arfcn)})); }
  void Bcch(const VCell& c, bool si12 = true) {
    if (si12) {
      Ccch(c, Si1());
      Ccch(c, Si2(c));
    }
    Ccch(c, Si3(c));
    Ccch(c, Si4(c));
  }
  void Bsic(const VCell& c) { Inject(PH_BSIC_IND, Cat({Be16(c.arfcn), {c.bsic, 0}})); }
  void PowerInd() {
    Bytes b;
    for (const VCell& c : cells)
      if (!c.off) b = Cat({b, Be16(c.arfcn), {c.level, 0}});
    for (auto [a, l] : noise) b = Cat({b, Be16(a), {l, 0}});
    b = Cat({b, Be16(0xFFFF), {0, 0}});
    Inject(PH_POWER_IND, b);
  }
  // Answers RR's requests to layer 1 until it asks nothing more.
  void Serve() {
    for (int guard = 0; seen < got.size() && guard < 500; ++guard) {
      const rrmtest::Received r = got[seen++];
      if (r.to != rtk_MakeIdentity(0, PROCESS_L1A)) continue;
      const u16 a = r.body.size() >= 2 ? rtk_GetBe16(r.body.data()) : 0;
      switch (r.op) {
        case PH_POWER_REQ: PowerInd(); break;
        case PH_IS_BCCH_REQ:
          if (VCell* c = Find(a)) {
            Bsic(*c);
            Bcch(*c);
          } else {
            Inject(PH_SYNC_ERROR_IND, Cat({Be16(a), {0, 0}}));
          }
          break;
        case PH_IDLE_REQ:
          idle = a;
          // A reselection's reading of the candidate's system information.
          if (r.body[7] == 1) {
            if (VCell* c = Find(a)) Bcch(*c);
          }
          break;
        case PH_MULTI_CTX_REQ: {
          const u8 n = r.body[0];
          for (u8 i = 0; i < n && 4u + 4u * i + 2 <= r.body.size(); ++i) {
            const u16 n_arfcn = rtk_GetBe16(r.body.data() + 4 + 4 * i);
            VCell* c = Find(n_arfcn);
            if (c == nullptr || c->arfcn == idle || read.count(c->arfcn)) continue;
            read.insert(c->arfcn);
            Bsic(*c);
            Bcch(*c, false);
          }
          break;
        }
        default: break;
      }
    }
  }
  void ActReq() {
    T_rr_act_req r{};
    r.imsi.length = 8;
    const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
    std::memcpy(r.imsi.imsi_con, imsi, 8);
    r.sel_plmn = {{0x00, 0xF1}, 0x10};
    r.ms_mode = 1;
    const u8* p = reinterpret_cast<const u8*>(&r);
    Inject(RR_ACT_REQ, Bytes(p, p + sizeof r), PROCESS_MM);
    Serve();
  }
  // One idle report: the serving cell's level and the others'.
  void Measure() {
    Bytes b = Cat({Be16(idle), {Find(idle) ? Find(idle)->level : u8{0}, 0}});
    Bytes m;
    u8 n = 0;
    for (const VCell& c : cells) {
      if (c.arfcn == idle || c.off) continue;
      m = Cat({m, Be16(c.arfcn), {c.level, 0}});
      ++n;
    }
    Inject(PH_IDLE_MEASURE_IND, Cat({b, {n, 0, 0, 0}, m}));
    Serve();
  }

  std::vector<VCell> cells;
  std::vector<std::pair<u16, u8>> noise;
  std::set<u16> read;
  size_t seen = 0;
  u16 idle = 0xFFFF;
};

TEST_F(Scene, OneSuitableCellAmongNoiseIsCampedOn) {
  cells = {{871, 40, 63, 1, 0x1B39, {871, 875}}};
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

}  // namespace
