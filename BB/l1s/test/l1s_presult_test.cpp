// Result handling of the packet idle modes: empty paging, the marking of
// decoded PBCCH blocks, the extended-list window, the neighbour gain
// acquisition and the position of a found frequency burst.
#include <gtest/gtest.h>

#include "l1s16psi.h"
#include "l1s17pack.h"
#include "l1stest.h"

namespace {

// got grows for the whole test and seen marks how far it has been read, so tests here take
// messages through Reports and must not clear got.
class PackResult : public l1test::L1Test {
 protected:
  void SetUp() override {
    L1Test::SetUp();
    Record({PROCESS_L1A});
    l1s7_0InitGlobal();
    s_l1s_Psi = {};
  }
  // Returns the messages recorded since the previous call and moves the mark to the end of got. A
  // call whose result is dropped discards what was pending, which keeps earlier reports out of the
  // next check.
  std::vector<l1test::Received> Reports() {
    std::vector<l1test::Received> v(got.begin() + static_cast<long>(seen), got.end());
    seen = got.size();
    return v;
  }
  size_t seen = 0;
};

TEST_F(PackResult, EmptyPagingBlocks) {
  struct Case {
    std::vector<u8> octets;
    bool empty;
  };
  const Case cases[] = {
      {{0x15, 0x06, 0x21, 0x00, 0x05, 0xF4}, false},  // paging request 1 with a TMSI
      {{0x15, 0x06, 0x21, 0x00, 0x00}, true},         // first identity of length 0
      {{0x15, 0x06, 0x21, 0x00, 0x01, 0xF0}, true},   // length 1, type 0: no identity
      {{0x15, 0x06, 0x21, 0x00, 0x01, 0xF1}, false},
      {{0x15, 0x05, 0x21, 0x00, 0x05}, true},         // not radio resource
      {{0x01, 0x06, 0x22}, true},                     // pseudo length 0, another message
      {{0x01, 0x06, 0x00}, false},                    // SI13's type 0 is no paging
      {{0x2D, 0x06, 0x3F}, false},                    // immediate assignment
  };
  for (const Case& k : cases) {
    // Octets a case leaves out read as zero, so the short rows of the table are still full blocks.
    u8 d[24] = {};
    std::copy(k.octets.begin(), k.octets.end(), d);
    EXPECT_EQ(l1s17_EmptyPagingBlock(d), k.empty) << std::hex << int(d[1]) << " " << int(d[2]);
  }
}

TEST_F(PackResult, DecodedPbcchBlocksLoseTheirMark) {
  t_l1s_PsiRead& s = s_l1s_Psi;
  struct Case {
    u8 rg, hr, lr;
    u8 word;
    u16 bit;
  };
  // The counters run one ahead of the instance. Word 0 holds the high rate, words 1 to 4 sixteen
  // low-rate instances each: count 40 is instance 39, which is 2 * 16 + 7, hence word 3 bit 7. A
  // high-rate count of 0 clears bit 0 too.
  for (Case k : {Case{1, 0, 40, 3, 1u << 7}, Case{0, 0, 0, 0, 1u << 0}, Case{0, 3, 0, 0, 1u << 2},
                 Case{1, 0, 1, 1, 1u << 0}, Case{1, 0, 64, 4, 1u << 15}}) {
    for (u16& w : s.decod_hr_lr) w = 0xFFFF;
    s_l1s_Gl.dsp_rate_group = k.rg;
    s_l1s_Gl.search_hr_cnt = k.hr;
    s_l1s_Gl.search_lr_cnt = k.lr;
    l1s17_12MarkDecodedPsi();
    for (u8 w = 0; w < 5; ++w)
      EXPECT_EQ(s.decod_hr_lr[w], w == k.word ? static_cast<u16>(0xFFFF & ~k.bit) : 0xFFFF) << int(k.lr) << " " << int(w);
  }
  s_l1s_Gl.dsp_rate_group = 2;
  s.psi_30_sec_mfrm_cnt = 9;
  l1s17_12MarkDecodedPsi();
  EXPECT_EQ(s.psi1_decoded, 1);
  EXPECT_EQ(s.psi_30_sec_mfrm_cnt, 0);
  EXPECT_EQ(GdCount(), 0u);
  s_l1s_Gl.dsp_rate_group = 1;
  // Count 65 would be instance 64 and so word 5, one past the last, and has to be reported.
  s_l1s_Gl.search_lr_cnt = 65;
  l1s17_12MarkDecodedPsi();
  EXPECT_TRUE(HasGd(1, 0x13110C01));
}

TEST_F(PackResult, ExtendedListSamplesInsideTheGainWindow) {
  struct Case {
    s16 level;
    bool kept;
    s16 gain;  // afterwards, when dropped
  };
  // Around gain 0 the limits are 55 on both sides, inclusive. Beyond them the sample is not
  // counted and the gain moves 50 towards the level, however far off it is: -200 gives -50 just as
  // -56 does.
  for (Case k : {Case{55, true, 0}, Case{-55, true, 0}, Case{56, false, 50}, Case{57, false, 50},
                 Case{-56, false, -50}, Case{-200, false, -50}}) {
    s_l1s_Gl.nb_ext_meas = 2;
    s_l1s_Gl.dsp_read_ext_index = 1;
    s_l1s_Gl.ext_agc[1] = 0;
    s_l1s_Gl.ext_rxlev[1] = 0;
    s_l1s_Gl.nr_ext_rxlev[1] = 0;
    l1s17_ExtMeasSample(k.level);
    EXPECT_EQ(s_l1s_Gl.nr_ext_rxlev[1], k.kept ? 1 : 0) << k.level;
    EXPECT_EQ(s_l1s_Gl.ext_rxlev[1], k.kept ? k.level : 0) << k.level;
    if (!k.kept) {
      EXPECT_EQ(s_l1s_Gl.ext_agc[1], k.gain) << k.level;
    }
    EXPECT_EQ(s_l1s_Gl.dsp_read_ext_index, 0);  // wraps after the last entry
    EXPECT_EQ(s_l1s_Dbg.MeasuredPower, k.level);
  }
}

TEST_F(PackResult, GainAcquisitionAnswersOncePerRequest) {
  static t_req req{};
  req.s_Header.s_FsmHeader.v_OperationType = MP_pack_rx_AGC_req;
  s_l1s_Gl.ncell_msg = &req;
  struct Case {
    s16 level;
    bool accepted;
  };
  // At gain -200 the window lies between -260 and -180, both ends refused. Taken or not, the next
  // window is 48 higher, at -152. The request keeps an accepted level but not below -220, so -230
  // and -259 both leave -220.
  for (Case k : {Case{-181, true}, Case{-180, false}, Case{-260, false}, Case{-230, true}, Case{-259, true}}) {
    // An accepted level overwrites this gain, so it is put back before each measurement.
    req.pack_rx_AGC_req.agc_arfcn.agc = -240;
    s_l1s_Gl.dsp_read_synch_agc = -200;
    Reports();
    l1s17_AgcAcquisition(k.level);
    const auto r = Reports();
    ASSERT_EQ(r.size(), k.accepted ? 1u : 0u) << k.level;
    EXPECT_EQ(s_l1s_Gl.dsp_read_synch_agc, -152);
    if (!k.accepted) continue;
    EXPECT_EQ(r[0].op, MP_pack_rx_AGC_cnf);
    EXPECT_EQ(r[0].As<t_l1s_Msg>().pack_rx_AGC_cnf.power, k.level);
    EXPECT_EQ(req.pack_rx_AGC_req.agc_arfcn.agc, k.level < -220 ? -220 : k.level);
  }
  // Nothing in five windows: 4095, and a sixth measurement answers no more.
  req.pack_rx_AGC_req.agc_arfcn.agc = -240;
  s_l1s_Gl.dsp_read_synch_agc = -200;
  Reports();
  // g just counts the calls and is not passed on: six measurements at level 100 must give one
  // answer between them.
  for (s16 g = -200; g <= 40; g = static_cast<s16>(g + 48)) l1s17_AgcAcquisition(100);
  auto r = Reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].As<t_l1s_Msg>().pack_rx_AGC_cnf.power, 4095);
  EXPECT_EQ(s_l1s_Gl.neigh_power, 4095);
  l1s17_AgcAcquisition(70);  // inside the sixth window
  EXPECT_TRUE(Reports().empty());
  s_l1s_Gl.ncell_msg = nullptr;
}

TEST_F(PackResult, AFoundFrequencyBurstIsPlacedInTheNeighboursFrame) {
  struct Case {
    u16 code;
    s16 toi;
    u16 fn, qb;  // neigh_fn from 100
  };
  // A frame has 5000 quarter bits. Code 114 adds 1875 to the reported offset, 115 adds 3750 and
  // 117 adds 3437, so for 114 an offset of 3124 ends at 4999 in frame 100 and 3125 at 0 in frame
  // 101.
  for (Case k : {Case{114, 3125, 101, 0}, Case{114, 3124, 100, 4999}, Case{115, 1250, 101, 0}, Case{115, 0, 100, 3750},
                 Case{117, 1563, 101, 0}, Case{117, 1562, 100, 4999}}) {
    s_l1s_Gl.neigh_fn = 100;
    // A leftover position, which has to be replaced and not added to.
    s_l1s_Gl.neigh_qb = 7;
    l1s17_FchPosition(k.code, k.toi);
    EXPECT_EQ(s_l1s_Gl.neigh_fn, k.fn) << k.code << " " << k.toi;
    EXPECT_EQ(s_l1s_Gl.neigh_qb, k.qb) << k.code << " " << k.toi;
  }
}

}  // namespace
