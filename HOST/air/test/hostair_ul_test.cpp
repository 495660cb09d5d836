// The uplink: which channel a burst meets at a network frame, and what
// virtual Um makes of the handset's bursts (one datagram per block at its
// first frame, access bursts on RACH frames only).
#include <gtest/gtest.h>

#include <vector>

#include "hostair.h"
#include "hostvumlink.h"

namespace {

TEST(UplinkChannel, EachTimeslotKindMapsFramesToItsBlocks) {
  struct Case {
    t_air_Ts ts;
    u32 fn;
    u8 tn;
    bool access;
    bool ok;
    u8 sub, sub_slot, burst;
    u32 block_fn;
  };
  const u32 m = 51 * 200;  // an even 51-multiframe
  const Case cases[] = {
      // CCCH with SDCCH/4: RACH frames, D0 at 37 (the downlink's 22 + 15),
      // D1 41, D2 47, D3 0 of the next; SACCH A0 6 of odd, A2 6 of even.
      {AIR_TS_COMBINED, m + 4, 0, true, true, AIR_SUB_RACH, 0, 0, m + 4},
      {AIR_TS_COMBINED, m + 36, 0, true, true, AIR_SUB_RACH, 0, 0, m + 36},
      {AIR_TS_COMBINED, m + 46, 0, true, true, AIR_SUB_RACH, 0, 0, m + 46},
      {AIR_TS_COMBINED, m + 37, 0, true, false, 0, 0, 0, 0},
      {AIR_TS_COMBINED, m + 6, 0, true, false, 0, 0, 0, 0},
      {AIR_TS_COMBINED, m + 37, 0, false, true, AIR_SUB_SDCCH4, 0, 0, m + 37},
      {AIR_TS_COMBINED, m + 40, 0, false, true, AIR_SUB_SDCCH4, 0, 3, m + 37},
      {AIR_TS_COMBINED, m + 42, 0, false, true, AIR_SUB_SDCCH4, 1, 1, m + 41},
      {AIR_TS_COMBINED, m + 50, 0, false, true, AIR_SUB_SDCCH4, 2, 3, m + 47},
      {AIR_TS_COMBINED, m + 51 + 1, 0, false, true, AIR_SUB_SDCCH4, 3, 1, m + 51},
      {AIR_TS_COMBINED, m + 51 + 6, 0, false, true, AIR_SUB_SACCH4, 0, 0, m + 57},
      {AIR_TS_COMBINED, m + 51 + 13, 0, false, true, AIR_SUB_SACCH4, 1, 3, m + 61},
      {AIR_TS_COMBINED, m + 8, 0, false, true, AIR_SUB_SACCH4, 2, 2, m + 6},
      {AIR_TS_COMBINED, m + 10, 0, false, true, AIR_SUB_SACCH4, 3, 0, m + 10},
      {AIR_TS_COMBINED, m + 20, 0, false, false, 0, 0, 0, 0},
      // CCCH alone: every frame is a RACH frame, no block.
      {AIR_TS_CCCH, m + 37, 0, true, true, AIR_SUB_RACH, 0, 0, m + 37},
      {AIR_TS_CCCH, m + 37, 0, false, false, 0, 0, 0, 0},
      // SDCCH/8: D0 15, D7 43; A0 47 of even, A4 47 of odd, A5 0 of even, A1 0 of odd.
      {AIR_TS_SDCCH8, m + 15, 1, false, true, AIR_SUB_SDCCH8, 0, 0, m + 15},
      {AIR_TS_SDCCH8, m + 46, 1, false, true, AIR_SUB_SDCCH8, 7, 3, m + 43},
      {AIR_TS_SDCCH8, m + 48, 1, false, true, 0x88, 0, 1, m + 47},
      {AIR_TS_SDCCH8, m + 51 + 47, 1, false, true, 0x88, 4, 0, m + 98},
      {AIR_TS_SDCCH8, m + 2, 1, false, true, 0x88, 5, 2, m},
      {AIR_TS_SDCCH8, m + 51 + 11, 1, false, true, 0x88, 3, 3, m + 59},
      {AIR_TS_SDCCH8, m + 13, 1, false, false, 0, 0, 0, 0},
      {AIR_TS_SDCCH8, m + 15, 1, true, false, 0, 0, 0, 0},
      // TCH/F: FACCH blocks from 0, 4, 8, 13, 17, 21; the SACCH block of
      // TN 2 starts at 38 of the 104 (the downlink's, as captured).
      {AIR_TS_TCHF, 104 * 50 + 13, 2, false, true, AIR_SUB_FACCH_F, 0, 0, 104 * 50 + 13},
      {AIR_TS_TCHF, 104 * 50 + 24, 2, false, true, AIR_SUB_FACCH_F, 0, 3, 104 * 50 + 21},
      {AIR_TS_TCHF, 104 * 50 + 38, 2, false, true, 0x89, 0, 0, 104 * 50 + 38},
      {AIR_TS_TCHF, 104 * 50 + 12, 2, false, true, 0x89, 0, 3, 104 * 49 + 38},
      {AIR_TS_TCHF, 104 * 50 + 12, 0, false, true, 0x89, 0, 0, 104 * 50 + 12},
      {AIR_TS_TCHF, 104 * 50 + 25, 2, false, false, 0, 0, 0, 0},
      // An odd timeslot has its SACCH in frame 25 (TN 3: from 51 of the
      // 104) and its idle frame in 12.
      {AIR_TS_TCHF, 104 * 50 + 51, 3, false, true, 0x89, 0, 0, 104 * 50 + 51},
      {AIR_TS_TCHF, 104 * 50 + 25, 3, false, true, 0x89, 0, 3, 104 * 49 + 51},
      {AIR_TS_TCHF, 104 * 50 + 12, 3, false, false, 0, 0, 0, 0},
      {AIR_TS_TCHF, 104 * 50 + 24, 3, false, true, AIR_SUB_FACCH_F, 0, 3, 104 * 50 + 21},
      // TCH/H on TN 3 (the pair's 26 frames on): sub-channel 0 even before
      // 12, odd after; FACCH/H blocks from its bursts 0, 4, 8; the DSP's
      // burst index 1 on odd bursts, 2 on the even ones where no block
      // starts; SACCH in 12 and 25 of the 26 after the pair's offset.
      {AIR_TS_TCHH, 104 * 50 + 26, 3, false, true, 0x0A, 0, 0, 104 * 50 + 26},
      {AIR_TS_TCHH, 104 * 50 + 27, 3, false, true, 0x0A, 1, 0, 104 * 50 + 27},
      {AIR_TS_TCHH, 104 * 50 + 28, 3, false, true, 0x0A, 0, 1, 104 * 50 + 28},
      {AIR_TS_TCHH, 104 * 50 + 30, 3, false, true, 0x0A, 0, 2, 104 * 50 + 30},
      {AIR_TS_TCHH, 104 * 50 + 26 + 17, 3, false, true, 0x0A, 0, 0, 104 * 50 + 26 + 17},
      {AIR_TS_TCHH, 104 * 50 + 26 + 18, 3, false, true, 0x0A, 1, 0, 104 * 50 + 26 + 18},
      {AIR_TS_TCHH, 104 * 50 + 26 + 14, 3, false, true, 0x0A, 1, 2, 104 * 50 + 26 + 14},
      {AIR_TS_TCHH, 104 * 50 + 26 + 12, 3, false, true, 0x8A, 0, 0, 104 * 50 + 26 + 12},
      {AIR_TS_TCHH, 104 * 50 + 26 * 3 + 25, 3, false, true, 0x8A, 1, 2, 104 * 50 + 26 + 25},
      {AIR_TS_TCHH, 104 * 50 + 26, 3, true, false, 0, 0, 0, 0},
      // PDCH: blocks from 0, 4, 8, 13, ... of the 52; access bursts PRACH
      // (RACH) but in the PTCCH frames 12 and 38 (PTCCH/U); no normal
      // burst in those or the idle frames.
      {AIR_TS_PDCH, 52 * 90 + 0, 7, false, true, 0x0D, 0, 0, 52 * 90 + 0},
      {AIR_TS_PDCH, 52 * 90 + 11, 7, false, true, 0x0D, 0, 3, 52 * 90 + 8},
      {AIR_TS_PDCH, 52 * 90 + 13, 7, false, true, 0x0D, 0, 0, 52 * 90 + 13},
      {AIR_TS_PDCH, 52 * 90 + 50, 7, false, true, 0x0D, 0, 3, 52 * 90 + 47},
      {AIR_TS_PDCH, 52 * 90 + 12, 7, false, false, 0, 0, 0, 0},
      {AIR_TS_PDCH, 52 * 90 + 25, 7, false, false, 0, 0, 0, 0},
      {AIR_TS_PDCH, 52 * 90 + 51, 7, false, false, 0, 0, 0, 0},
      {AIR_TS_PDCH, 52 * 90 + 38, 7, true, true, 0x0E, 0, 0, 52 * 90 + 38},
      {AIR_TS_PDCH, 52 * 90 + 5, 7, true, true, AIR_SUB_RACH, 0, 0, 52 * 90 + 5},
      {AIR_TS_NONE, m + 4, 0, true, false, 0, 0, 0, 0},
      // The hyperframe holds whole multiframes; a frame beyond it is none.
      {AIR_TS_COMBINED, 1, 0, false, true, AIR_SUB_SDCCH4, 3, 1, 0},
      {AIR_TS_COMBINED, AIR_HYPERFRAME + 4, 0, true, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    t_air_UlChannel ch{};
    const bool ok = hostair_UplinkChannel(c.ts, c.fn, c.tn, c.access, &ch);
    ASSERT_EQ(ok, c.ok) << c.ts << " " << c.fn;
    if (!ok) continue;
    EXPECT_EQ(ch.v_Sub, c.sub) << c.fn;
    EXPECT_EQ(ch.v_SubSlot, c.sub_slot) << c.fn;
    EXPECT_EQ(ch.v_Burst, c.burst) << c.fn;
    EXPECT_EQ(ch.v_BlockFn, c.block_fn) << c.fn;
  }
}

std::vector<t_air_Uplink> g_Sent;

class VumUp : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Sent.clear();
    um.Configure({{871, 63, -60}});
    um.SetFnOffset(9790);  // handset frame 0 is network frame 9790
    um.SetSink([](void*, const t_air_Uplink& u) { g_Sent.push_back(u); }, nullptr);
  }
  // A burst sent in the handset frame of network frame fn, on timeslot tn,
  // 3 timeslots after its downlink less a timing advance.
  static t_air_Tx Burst(u32 fn, u8 tn, bool access, u8 burst, u8 first, s32 ta_qb = 0) {
    t_air_Tx x{};
    x.v_Carrier = 871;
    x.v_StartQb = (s64{fn} - 9790) * AIR_QB_FRAME + (tn + 3) * AIR_QB_SLOT - ta_qb;
    x.v_Access = access;
    x.v_Burst = burst;
    x.v_Length = access ? 2 : 23;
    x.a_Data[0] = access ? 0 : first;
    x.a_Data[1] = access ? first : 0x3F;
    return x;
  }
  VirtualUm um;
};

TEST_F(VumUp, AnAccessBurstOnARachFrameAndABlockAtItsFirstFrameGoOutOnce) {
  um.Transmit(Burst(9796, 0, true, 0, 0x0A));  // FN 9796 mod 51 = 4, as captured
  for (u8 b = 0; b < 4; ++b) um.Transmit(Burst(9792 + 37 + b, 0, false, b, 0x01, 4 * 63));  // D0, TA 63
  for (u8 b = 0; b < 4; ++b) um.Transmit(Burst(9843 + 6 + b, 0, false, b, 0x07));  // A0 of an odd multiframe
  ASSERT_EQ(g_Sent.size(), 3u);
  EXPECT_EQ(g_Sent[0].v_Fn, 9796u);
  EXPECT_EQ(g_Sent[0].v_Sub, AIR_SUB_RACH);
  ASSERT_EQ(g_Sent[0].v_Length, 1);
  EXPECT_EQ(g_Sent[0].a_Data[0], 0x0A);
  EXPECT_EQ(g_Sent[0].v_SignalDbm, -60);  // the carrier's level
  EXPECT_EQ(g_Sent[1].v_Fn % 51, 37u);
  EXPECT_EQ(g_Sent[1].v_Sub, AIR_SUB_SDCCH4);
  EXPECT_EQ(g_Sent[1].v_SubSlot, 0);
  ASSERT_EQ(g_Sent[1].v_Length, 23);
  EXPECT_EQ(g_Sent[1].a_Data[0], 0x01);
  EXPECT_EQ(g_Sent[2].v_Fn, 9849u);
  EXPECT_EQ(g_Sent[2].v_Sub, AIR_SUB_SACCH4);
  EXPECT_EQ(g_Sent[2].a_Data[0], 0x07);  // the L1 header stays in front
  EXPECT_EQ(g_Sent[2].a_Data[1], 0x3F);
  u8 out[AIR_GSMTAP_MAX];
  ASSERT_EQ(hostair_EncodeUplink(g_Sent[0], out), 17u);
  EXPECT_EQ(std::vector<u8>(out, out + 17),
            (std::vector<u8>{0x02, 0x04, 0x01, 0x00, 0x43, 0x67, 0xC4, 0, 0x00, 0x00, 0x26, 0x44, 0x03, 0x00, 0x00, 0x00, 0x0A}));
  EXPECT_EQ(um.UplinkSent(), 3u);
}

TEST_F(VumUp, ElevenBitAccessAndPdchBlocksGoOutAsThePdchHasThem) {
  t_air_VumCarrier c{871, 63, -60};
  c.a_Ts[7] = AIR_TS_PDCH;
  um.Configure({c});
  t_air_Tx x = Burst(9790 + 52 * 10 + 5 - 9790 % 52, 7, true, 0, 0xA5);
  x.a_Data[0] = 0x07;  // RA 0x7A5
  x.v_Access11 = true;
  um.Transmit(x);
  um.Transmit(Burst(9790 + 52 * 10 + 12 - 9790 % 52, 7, true, 0, 0x7F));  // PTCCH/U
  // A data block (payload type 00) and a control block (01) at their first bursts.
  for (u8 b = 0; b < 4; ++b) um.Transmit(Burst(9790 + 52 * 11 + 4 + b - 9790 % 52, 7, false, b, 0x00));
  for (u8 b = 0; b < 4; ++b) um.Transmit(Burst(9790 + 52 * 11 + 8 + b - 9790 % 52, 7, false, b, 0x40));
  ASSERT_EQ(g_Sent.size(), 4u);
  EXPECT_EQ(g_Sent[0].v_Sub, AIR_SUB_RACH);
  EXPECT_EQ(g_Sent[0].v_Tn, 7);
  ASSERT_EQ(g_Sent[0].v_Length, 2);
  EXPECT_EQ(g_Sent[0].a_Data[0], 0xF4);  // RA bits 10-3
  EXPECT_EQ(g_Sent[0].a_Data[1], 0x05);  // and 2-0
  EXPECT_EQ(g_Sent[1].v_Sub, 0x0E);
  EXPECT_EQ(g_Sent[1].v_Fn % 52, 12u);
  ASSERT_EQ(g_Sent[1].v_Length, 1);
  EXPECT_EQ(g_Sent[1].a_Data[0], 0x7F);
  EXPECT_EQ(g_Sent[2].v_Sub, 0x0D);
  EXPECT_EQ(g_Sent[2].v_Fn % 52, 4u);
  EXPECT_EQ(g_Sent[3].v_Sub, 0x0B);
  EXPECT_EQ(g_Sent[3].v_Fn % 52, 8u);
}

TEST_F(VumUp, WhatTheNetworkCannotTakeIsDroppedAndCounted) {
  um.Transmit(Burst(9795, 0, true, 0, 0x0A));   // FN mod 51 = 3: no RACH frame
  um.Transmit(Burst(9792 + 37, 0, false, 1, 1));  // burst 0 of D0 sent as the DSP's burst 1
  um.Transmit(Burst(9796, 1, true, 0, 0x0A));   // no access on SDCCH/8
  t_air_Tx x = Burst(9796, 0, true, 0, 0x0A);
  x.v_Carrier = 870;
  um.Transmit(x);
  EXPECT_TRUE(g_Sent.empty());
  EXPECT_EQ(um.UplinkDropped(AIR_UL_CHANNEL), 2u);
  EXPECT_EQ(um.UplinkDropped(AIR_UL_BURST), 1u);
  EXPECT_EQ(um.UplinkDropped(AIR_UL_CARRIER), 1u);
  um.SetHeard(false);  // not locked yet
  um.Transmit(Burst(9796, 0, true, 0, 0x0A));
  EXPECT_EQ(um.UplinkDropped(AIR_UL_DEAF), 1u);
  EXPECT_TRUE(g_Sent.empty());
}

TEST_F(VumUp, ASpeechFrameGoesOutOnTheVoiceChannelOfItsTrafficChannel) {
  // A TCH/F on timeslot 2 (the default carrier's); block from frame 13 of the 26.
  const u32 fn = 104 * 100 + 13;
  t_air_Tx x = Burst(fn, 2, false, 0, 0);
  x.v_Speech = true;
  x.v_Length = 34;
  x.a_Data[0] = AIR_VOICE_FR;
  for (u8 i = 1; i < 34; ++i) x.a_Data[i] = static_cast<u8>(0xD0 + i);
  um.Transmit(x);
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(g_Sent[0].v_Sub, AIR_SUB_VOICE_F);
  EXPECT_EQ(g_Sent[0].v_Tn, 2);
  EXPECT_EQ(g_Sent[0].v_Fn, fn);
  ASSERT_EQ(g_Sent[0].v_Length, 34);
  EXPECT_EQ(g_Sent[0].a_Data[0], AIR_VOICE_FR);
  EXPECT_EQ(g_Sent[0].a_Data[33], 0xD0 + 33);
  u8 o[AIR_GSMTAP_MAX];
  ASSERT_EQ(hostair_EncodeUplink(g_Sent[0], o), 16u + 34u);
  EXPECT_EQ(o[12], 0x10);  // GSMTAP's full-rate voice
  // Not on a channel without speech: an SDCCH/8 block of timeslot 1.
  t_air_Tx y = x;
  y.v_StartQb = (s64{9792 + 15 + 51 * 10} - 9790) * AIR_QB_FRAME + 4 * AIR_QB_SLOT;
  um.Transmit(y);
  EXPECT_EQ(g_Sent.size(), 1u);
}

}  // namespace
