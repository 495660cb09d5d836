// Virtual Um: downlink datagrams as the network sends them become the
// bursts of their blocks; FCCH and SCH are made up; bad datagrams are
// dropped and counted.
#include <gtest/gtest.h>

#include <vector>

#include "hostair.h"

namespace {

// SI3 at FN 11120 and an empty paging block at FN 11130, as captured.
std::vector<u8> Datagram(u16 vp_Channel, u32 vp_Fn, u8 vp_Sub, u8 vp_First) {
  std::vector<u8> d = {0x02, 0x04, 0x01, 0x00, static_cast<u8>(vp_Channel >> 8), static_cast<u8>(vp_Channel), 0x3F,
                       0x3F, static_cast<u8>(vp_Fn >> 24), static_cast<u8>(vp_Fn >> 16), static_cast<u8>(vp_Fn >> 8),
                       static_cast<u8>(vp_Fn), vp_Sub, 0, 0, 0};
  for (u8 i = 0; i < AIR_BLOCK; ++i) d.push_back(static_cast<u8>(i == 0 ? vp_First : 0x2B));
  return d;
}

class Vum : public ::testing::Test {
 protected:
  void SetUp() override {
    um.Configure({{871, 63, -60}});
    um.SetFnOffset(11100);  // handset frame 0 is network frame 11100
  }
  t_air_Rx At(u32 vp_NetworkFn, u8 vp_Tn = 0) {
    return um.Receive(871, (s64{vp_NetworkFn} - 11100) * AIR_QB_FRAME + vp_Tn * AIR_QB_SLOT);
  }
  VirtualUm um;
};

TEST_F(Vum, ABlockIsReadInItsFourBurstsAndFcchAndSchAreMadeUp) {
  const std::vector<u8> d = Datagram(0x0367, 11120, AIR_SUB_BCCH, 0x49);
  ASSERT_EQ(um.Take(d.data(), d.size()), AIR_VUM_TAKEN);
  for (u8 b = 0; b < 4; ++b) {
    const t_air_Rx r = At(11120 + b);
    ASSERT_EQ(r.v_Kind, AIR_NORMAL) << int{b};
    EXPECT_EQ(r.v_Burst, b);
    EXPECT_EQ(r.v_BlockFn, 11120u);
    EXPECT_EQ(r.v_Sub, AIR_SUB_BCCH);
    EXPECT_EQ(r.a_Block[0], 0x49);
    EXPECT_EQ(r.v_LevelDbm, -60);
  }
  EXPECT_EQ(At(11124).v_Kind, AIR_NOTHING);     // nothing sent there
  EXPECT_EQ(At(11120, 1).v_Kind, AIR_NOTHING);  // nor on another timeslot
  const t_air_Rx f = At(11118 + 51 - 11118 % 51);  // FN mod 51 = 0
  EXPECT_EQ(f.v_Kind, AIR_FCCH);
  const t_air_Rx s = At(11118 + 51 - 11118 % 51 + 11);
  EXPECT_EQ(s.v_Kind, AIR_SCH);
  EXPECT_EQ(s.v_Bsic, 63);
  EXPECT_EQ(s.v_Fn, 11118u + 51 - 11118 % 51 + 11);
  EXPECT_EQ(At(11118 + 50 - 11118 % 51).v_Kind, AIR_NOTHING);  // the idle frame
  EXPECT_EQ(um.Receive(700, 0).v_Kind, AIR_NOTHING);           // not configured: noise
  EXPECT_EQ(um.Receive(700, 0).v_LevelDbm, AIR_NOISE_DBM);
}

TEST_F(Vum, BadDatagramsAreDroppedAndCounted) {
  std::vector<u8> ok = Datagram(0x0367, 11130, AIR_SUB_CCCH, 0x15);
  struct Case {
    std::vector<u8> d;
    t_air_VumDrop why;
  };
  std::vector<Case> cases = {{std::vector<u8>(ok.begin(), ok.begin() + 10), AIR_VUM_SHORT},
                             {std::vector<u8>(ok.begin(), ok.end() - 1), AIR_VUM_SHORT},
                             {Datagram(0x4367, 11130, 3, 0x0A), AIR_VUM_UPLINK},
                             {Datagram(0x0300, 11130, 5, 0x15), AIR_VUM_CARRIER}};
  Case v{ok, AIR_VUM_VERSION};
  v.d[0] = 3;
  cases.push_back(v);
  Case t{ok, AIR_VUM_TYPE};
  t.d[2] = 3;
  cases.push_back(t);
  Case h{ok, AIR_VUM_SHORT};
  h.d[1] = 3;  // a header shorter than GSMTAP's
  cases.push_back(h);
  Case n{ok, AIR_VUM_CARRIER};
  n.d[3] = 8;  // no such timeslot
  cases.push_back(n);
  u32 al_Want[AIR_VUM_DROPS] = {};
  for (const Case& c : cases) {
    EXPECT_EQ(um.Take(c.d.data(), c.d.size()), c.why);
    ++al_Want[c.why];
  }
  for (u8 w = 0; w < AIR_VUM_DROPS; ++w) EXPECT_EQ(um.Dropped(static_cast<t_air_VumDrop>(w)), al_Want[w]) << int{w};
  EXPECT_EQ(At(11130).v_Kind, AIR_NOTHING);  // nothing of them was kept
  EXPECT_EQ(um.Take(ok.data(), ok.size()), AIR_VUM_TAKEN);
  EXPECT_EQ(At(11133).v_Kind, AIR_NORMAL);
}

// PDCH on timeslot 7 as the network's packet side sends it: the block
// keeps its length and coding scheme; PTCCH/D (sub-type 13 in a PTCCH
// frame) is read over four PTCCH frames; a PDCH block of no coding
// scheme's length is dropped.
TEST_F(Vum, PdchBlocksKeepTheirLengthAndPtcchDTakesFourPtcchFrames) {
  auto pdch = [](u32 vp_Fn, std::vector<u8> vp_Block) {
    std::vector<u8> d = Datagram(0x0367, vp_Fn, AIR_SUB_PDCH, 0);
    d[3] = 7;
    d.resize(16);
    d.insert(d.end(), vp_Block.begin(), vp_Block.end());
    return d;
  };
  std::vector<u8> dummy(23, 0x2B), data(34, 0x00), ptcch(23, 0x2B);
  dummy[0] = 0x40, dummy[1] = 0x94;
  data[0] = 0x00, data[33] = 0xA5;
  for (u8 i = 0; i < 16; ++i) ptcch[i] = 0x7F;
  ptcch[3] = 0x05;
  const u32 m = 11180;  // FN mod 52 = 0, mod 104 = 52
  const u32 p = m + 64;  // FN mod 104 = 12
  for (const std::vector<u8>& d : {pdch(m, dummy), pdch(m + 4, data), pdch(p, ptcch)})
    ASSERT_EQ(um.Take(d.data(), d.size()), AIR_VUM_TAKEN);
  struct Case {
    u32 fn;
    u8 sub, burst, cs, length, first, last;
    u32 block_fn;
  };
  const Case cases[] = {{m, AIR_SUB_PDCH, 0, 1, 23, 0x40, 0x2B, m},    {m + 3, AIR_SUB_PDCH, 3, 1, 23, 0x40, 0x2B, m},
                        {m + 7, AIR_SUB_PDCH, 3, 2, 34, 0x00, 0xA5, m + 4}, {p, AIR_SUB_PTCCH, 0, 1, 23, 0x7F, 0x2B, p},
                        {p + 26, AIR_SUB_PTCCH, 1, 1, 23, 0x7F, 0x2B, p},   {p + 78, AIR_SUB_PTCCH, 3, 1, 23, 0x7F, 0x2B, p}};
  for (const Case& c : cases) {
    const t_air_Rx r = At(c.fn, 7);
    ASSERT_EQ(r.v_Kind, AIR_NORMAL) << c.fn;
    EXPECT_EQ(r.v_Sub, c.sub) << c.fn;
    EXPECT_EQ(r.v_Burst, c.burst) << c.fn;
    EXPECT_EQ(r.v_BlockFn, c.block_fn) << c.fn;
    EXPECT_EQ(r.v_Cs, c.cs) << c.fn;
    EXPECT_EQ(r.v_Length, c.length) << c.fn;
    EXPECT_EQ(r.a_Block[0], c.first) << c.fn;
    EXPECT_EQ(r.a_Block[c.length - 1], c.last) << c.fn;
  }
  EXPECT_EQ(At(p + 1, 7).v_Kind, AIR_NOTHING);   // PTCCH/D is not in the frames after its first
  EXPECT_EQ(At(p + 104, 7).v_Kind, AIR_NOTHING);  // nor past its fourth
  EXPECT_EQ(At(p + 78, 7).a_Block[3], 0x05);      // TAI 3's entry
  for (size_t n : {22u, 24u, 33u, 53u, 55u}) {
    const std::vector<u8> d = pdch(m + 8, std::vector<u8>(n, 0x2B));
    EXPECT_EQ(um.Take(d.data(), d.size()), n < 23 ? AIR_VUM_SHORT : AIR_VUM_LENGTH) << n;
  }
  EXPECT_EQ(um.Dropped(AIR_VUM_LENGTH), 4u);
  EXPECT_EQ(At(m + 8, 7).v_Kind, AIR_NOTHING);
  // Other channels stay 23 octets with no coding scheme.
  const std::vector<u8> b = Datagram(0x0367, 11120, AIR_SUB_BCCH, 0x49);
  ASSERT_EQ(um.Take(b.data(), b.size()), AIR_VUM_TAKEN);
  EXPECT_EQ(At(11120).v_Cs, 0);
  EXPECT_EQ(At(11120).v_Length, 0);
}

// The SACCH of a traffic channel as the network sends it (TCH/F on
// timeslot 2: its block from FN mod 104 = 38): its bursts are every 26th
// frame, and the frames between them are the traffic channel's.
TEST_F(Vum, TrafficChannelSacchTakesFourFrames26Apart) {
  const u32 s = 11128;  // FN mod 104 = 0
  std::vector<u8> sacch = Datagram(0x0367, s + 38, AIR_SUB_SACCHTF, 0x06), facch = Datagram(0x0367, s + 39, 9, 0x03);
  sacch[3] = facch[3] = 2;
  ASSERT_EQ(um.Take(sacch.data(), sacch.size()), AIR_VUM_TAKEN);
  ASSERT_EQ(um.Take(facch.data(), facch.size()), AIR_VUM_TAKEN);
  for (u8 b = 0; b < 4; ++b) {
    const t_air_Rx r = At(s + 38 + 26u * b, 2);
    ASSERT_EQ(r.v_Kind, AIR_NORMAL) << int{b};
    EXPECT_EQ(r.v_Sub, AIR_SUB_SACCHTF);
    EXPECT_EQ(r.v_Burst, b);
    EXPECT_EQ(r.v_BlockFn, s + 38);
    EXPECT_EQ(r.a_Block[0], 0x06);
  }
  for (u32 f = 39; f < 43; ++f) {  // the FACCH block after it, not the SACCH
    const t_air_Rx r = At(s + f, 2);
    ASSERT_EQ(r.v_Kind, AIR_NORMAL) << f;
    EXPECT_EQ(r.v_Sub, 9) << f;
    EXPECT_EQ(r.v_Burst, f - 39) << f;
  }
  EXPECT_EQ(At(s + 38 + 104, 2).v_Kind, AIR_NOTHING);
}

TEST_F(Vum, SpeechFramesWaitForTheirTimeslotOldestFirst) {
  auto voice = [](u8 tn, u32 fn, std::vector<u8> payload) {
    std::vector<u8> d = {0x02, 0x04, 0x01, tn, 0x03, 0x67, 0x3F, 0x3F, static_cast<u8>(fn >> 24),
                         static_cast<u8>(fn >> 16), static_cast<u8>(fn >> 8), static_cast<u8>(fn), AIR_SUB_VOICE_F, 0, 0, 0};
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
  };
  std::vector<u8> fr(34, 0x11);
  fr[0] = AIR_VOICE_FR;
  fr[1] = 0xD5;
  for (u32 k = 0; k < 3; ++k) {
    const std::vector<u8> d = voice(2, 11200 + 4 * k, fr);
    ASSERT_EQ(um.Take(d.data(), d.size()), AIR_VUM_TAKEN);
  }
  const std::vector<u8> other = voice(3, 11300, {AIR_VOICE_EFR});  // one octet: still a frame
  ASSERT_EQ(um.Take(other.data(), other.size()), AIR_VUM_TAKEN);
  const std::vector<u8> bare = voice(2, 11300, {});
  EXPECT_EQ(um.Take(bare.data(), bare.size()), AIR_VUM_SHORT);
  // They read as nothing on the bursts.
  EXPECT_EQ(At(11200, 2).v_Kind, AIR_NOTHING);
  t_air_Speech f;
  const s64 ts2 = 2 * AIR_QB_SLOT, ts3 = 3 * AIR_QB_SLOT;
  for (u32 k = 0; k < 3; ++k) {
    ASSERT_TRUE(um.TakeSpeech(871, ts2, &f)) << k;
    EXPECT_EQ(f.v_Fn, 11200 + 4 * k);
    EXPECT_EQ(f.v_Length, 34u);
    EXPECT_EQ(f.a_Data[1], 0xD5);
    EXPECT_EQ(f.v_Sub, AIR_SUB_VOICE_F);
  }
  EXPECT_FALSE(um.TakeSpeech(871, ts2, &f));
  EXPECT_FALSE(um.TakeSpeech(700, ts3, &f));  // another carrier
  ASSERT_TRUE(um.TakeSpeech(871, ts3, &f));
  EXPECT_EQ(f.v_Length, 1u);
  // A long frame keeps its length, and its first octets only.
  std::vector<u8> big(200, 0xAA);
  const std::vector<u8> d = voice(2, 11400, big);
  ASSERT_EQ(um.Take(d.data(), d.size()), AIR_VUM_TAKEN);
  ASSERT_TRUE(um.TakeSpeech(871, ts2, &f));
  EXPECT_EQ(f.v_Length, 200u);
  // More than wait: the oldest give way, counted.
  for (u32 k = 0; k < 20; ++k) {
    const std::vector<u8> e = voice(2, 12000 + 4 * k, fr);
    um.Take(e.data(), e.size());
  }
  EXPECT_EQ(um.SpeechOverruns(), 4u);
  ASSERT_TRUE(um.TakeSpeech(871, ts2, &f));
  EXPECT_EQ(f.v_Fn, 12000u + 16);
}

}  // namespace
