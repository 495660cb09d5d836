// The cells' network side: access bursts answered with an assignment, the
// assigned channel's LAPDm peer, SACCH and channel changes, driven burst by
// burst through the Air interface.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "hostair.h"
#include "hostcellnet.h"
#include "hostvumlink.h"
#include "l3dissect.h"

namespace {

using Bytes = std::vector<u8>;

Bytes Pad(Bytes v) {
  v.resize(AIR_BLOCK, 0x2B);
  return v;
}

class CellNet : public ::testing::Test {
 protected:
  void SetUp() override {
    hostair_ResetCells();
    hostair_AddCell(hostair_DefaultCell());
  }
  // The handset's burst in cell frame fn, timeslot tn (no offsets).
  static void Access(u32 fn, u8 ra) {
    t_air_Tx t{};
    t.v_Carrier = 871;
    t.v_StartQb = s64{fn} * AIR_QB_FRAME + 3 * AIR_QB_SLOT;
    t.v_Access = true;
    t.v_Length = 2;
    t.a_Data[1] = ra;
    hostair_Cells()->Transmit(t);
  }
  // A block sent in the four frames from fn on (the TCH's SACCH: every 26th).
  static void Up(u32 fn, u8 tn, const Bytes& block, u32 step = 1, u8 ta = 0) {
    for (u8 b = 0; b < 4; ++b) {
      t_air_Tx t{};
      t.v_Carrier = 871;
      t.v_StartQb = s64{fn + b * step} * AIR_QB_FRAME + (tn + 3) * AIR_QB_SLOT - 4 * ta;
      t.v_Burst = b;
      t.v_Length = AIR_BLOCK;
      const Bytes p = Pad(block);
      std::copy(p.begin(), p.end(), t.a_Data);
      hostair_Cells()->Transmit(t);
    }
  }
  static t_air_Rx Down(u32 fn, u8 tn = 0) { return hostair_Cells()->Receive(871, s64{fn} * AIR_QB_FRAME + tn * AIR_QB_SLOT); }
  static Bytes Block(const t_air_Rx& r) { return Bytes(r.a_Block, r.a_Block + AIR_BLOCK); }
  // The downlink block that starts at fn, read burst by burst as layer 1 does.
  static Bytes DownBlock(u32 fn, u8 tn = 0) {
    t_air_Rx r{};
    for (u8 b = 0; b < 4; ++b) r = Down(fn + b, tn);
    EXPECT_EQ(r.v_Kind, AIR_NORMAL) << fn;
    return Block(r);
  }
  // SDCCH/4 sub-channel 0 in multiframe m: downlink block, uplink block.
  static u32 Sd(u32 m) { return 51 * m + 22; }
  static u32 SdUp(u32 m) { return 51 * m + 37; }
  static void Establish(u32 m = 10) {
    Access(51 * m + 4, 0x0A);
    Up(SdUp(m), 0, {0x01, 0x3F, 0x0D, 0x05, 0x08, 0x72});
    EXPECT_EQ(DownBlock(Sd(m + 1)), Pad({0x01, 0x73, 0x0D, 0x05, 0x08, 0x72}));
  }
};

TEST_F(CellNet, AnAccessBurstOnARachFrameIsAnsweredWithItsReference) {
  // The live network's answer to RA 0x0A at frame 9796: SDCCH/4 sub 0, TSC 7, 871, TA 0.
  Access(9796, 0x0A);
  const u32 ia = 9796 - 4 + 6;  // the next CCCH block
  const t_air_Rx r = Down(ia + 3);
  EXPECT_EQ(r.v_Sub, AIR_SUB_CCCH);
  EXPECT_EQ(Block(r), Pad({0x2D, 0x06, 0x3F, 0x03, 0x20, 0xE3, 0x67, 0x0A, 0x38, 0x94, 0x00, 0x00}));
  ASSERT_EQ(hostair_NetUplink().size(), 1u);
  EXPECT_EQ(hostair_NetUplink()[0].v_Fn, 9796u);
  EXPECT_EQ(hostair_NetUplink()[0].v_Sub, AIR_SUB_RACH);
  EXPECT_EQ(hostair_NetUplink()[0].v_Ra, 0x0A);
  EXPECT_EQ(hostair_NetChannels(0), (std::vector<t_air_Chan>{hostair_Net(0)->s_Assign}));

  // Other channels and frames: SDCCH/8 sub 5 on TN 1 with TA 3, TCH/F on TN 2.
  struct Case {
    t_air_Chan chan;
    u32 fn;
    Bytes ia;  // channel description .. TA
  } const cases[] = {
      {{AIR_CH_SDCCH8, 5, 1, 3, 3, 5}, 51 * 2000 + 20, {0x69, 0x63, 0x67}},
      {{AIR_CH_TCHF, 0, 2, 5, 63, 5}, AIR_HYPERFRAME - 51 + 45, {0x0A, 0xA3, 0x67}},
  };
  for (const Case& k : cases) {
    hostair_Net(0)->s_Assign = k.chan;
    const Bytes b = hostair_ImmediateAssignment(k.chan, 871, 0x21, k.fn);
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 7), k.ia);
    u8 ref[2];
    hostair_RequestReference(k.fn, ref);
    const u32 t1 = ref[0] >> 3, t3 = (ref[0] & 7) << 3 | ref[1] >> 5, t2 = ref[1] & 0x1F;
    EXPECT_EQ(t1, (k.fn / 1326) % 32);
    EXPECT_EQ(t3, k.fn % 51);
    EXPECT_EQ(t2, k.fn % 26);
    EXPECT_EQ(b[10], k.chan.v_Ta);
  }
}

TEST_F(CellNet, PacketAccessIsAnsweredWithAPacketUplinkAssignmentAndNoChannel) {
  // As the live network's packet side answered RA 0x78 for frame 11988:
  // TS 7, TSC 7, 871, TFI 0, USF 0, CS-2.
  EXPECT_EQ(hostair_PacketUplinkAssignment(hostair_Net(0)->s_Packet, 871, 0x78, 11988),
            Pad({0x2D, 0x06, 0x3F, 0x10, 0x0F, 0xE3, 0x67, 0x78, 0x48, 0x62, 0x00, 0x00, 0xC8, 0x00, 0x30, 0x0B}));
  // TFI 21, USF 5, polled, CS-4, TA 9 on TS 3: the fields where the rest octets put them.
  const Bytes b = hostair_PacketUplinkAssignment({3, 21, 5, 3, 9, 2, true}, 871, 0x7B, 11988);
  EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 16),
            (Bytes{0x0B, 0x43, 0x67, 0x7B, 0x48, 0x62, 0x09, 0x00, 0xCD, 0x6A, 0x70, 0x0B}));
  Access(9796, 0x7C);
  EXPECT_EQ(Block(Down(9796 - 4 + 6 + 3)), hostair_PacketUplinkAssignment(hostair_Net(0)->s_Packet, 871, 0x7C, 9796));
  EXPECT_TRUE(hostair_NetChannels(0).empty());
}

// On a PDCH the cell keeps uplink blocks with their length and type, and
// the capture holds them as the dissector reads them: an RLC data block
// in CS-2, a control block (the uplink dummy), a PTCCH/U access burst.
TEST_F(CellNet, PdchUplinkBlocksAreHeardAndCapturedWithTheirLength) {
  hostair_ResetCells();
  t_air_Cell c = hostair_DefaultCell();
  c.v_PdchTs = 0x80;
  hostair_AddCell(c);
  char name[] = "/tmp/hostcellnet_pdch_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string error;
  ASSERT_TRUE(hostair_OpenPcap(name, &error)) << error;
  // CS-2, MAC header: data, CV 15; TFI 0; BSN 5, E 1; then 31 octets.
  Bytes data = {0x3C, 0x00, 0x0B};
  data.resize(34, 0x2B);
  Bytes control = {0x40, 0x0C, 0x00, 0x00, 0x00, 0x03};
  control.resize(AIR_BLOCK, 0x2B);
  const u32 m = 52 * 200;
  auto send = [](u32 fn, const Bytes& b) {
    for (u8 k = 0; k < 4; ++k) {
      t_air_Tx t{};
      t.v_Carrier = 871;
      t.v_StartQb = s64{fn + k} * AIR_QB_FRAME + (7 + 3) * AIR_QB_SLOT - 4 * 3;
      t.v_Burst = k;
      t.v_Length = static_cast<u8>(b.size());
      std::copy(b.begin(), b.end(), t.a_Data);
      hostair_TappedCells()->Transmit(t);
    }
  };
  send(m + 4, data);
  send(m + 8, control);
  t_air_Tx ab{};
  ab.v_Carrier = 871;
  ab.v_StartQb = s64{m + 12} * AIR_QB_FRAME + (7 + 3) * AIR_QB_SLOT;
  ab.v_Access = true;
  ab.v_Length = 2;
  ab.a_Data[1] = 0x7F;
  hostair_TappedCells()->Transmit(ab);
  hostair_ClosePcap();

  std::vector<t_air_Heard> blocks;
  for (const t_air_Heard& h : hostair_NetUplink())
    if (h.v_Tn == 7 && h.v_Sub != AIR_SUB_RACH) blocks.push_back(h);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].v_Fn, m + 4);
  EXPECT_EQ(blocks[0].v_Sub, AIR_SUB_PDCH);
  EXPECT_EQ(Bytes(blocks[0].a_Block, blocks[0].a_Block + blocks[0].v_Length), data);
  EXPECT_EQ(blocks[1].v_Fn, m + 8);
  EXPECT_EQ(blocks[1].v_Sub, AIR_SUB_PACCH);
  EXPECT_EQ(blocks[1].v_Length, AIR_BLOCK);

  if (!fixture_TsharkInstalled()) {
    unlink(name);
    GTEST_SKIP() << "tshark is not installed";
  }
  const std::vector<std::string> up =
      fixture_Tshark(name, "-Y 'gsmtap.uplink == 1' -T fields -e gsmtap.frame_nr -e gsmtap.chan_type -e frame.len");
  EXPECT_EQ(up, (std::vector<std::string>{std::to_string(m + 4) + "\t13\t" + std::to_string(42 + 16 + 34),
                                          std::to_string(m + 8) + "\t11\t" + std::to_string(42 + 16 + 23),
                                          std::to_string(m + 12) + "\t14\t" + std::to_string(42 + 16 + 1)}));
  std::string all;
  for (const std::string& l : fixture_Tshark(name, "-V")) all += l + "\n";
  EXPECT_NE(all.find("BSN: 5"), std::string::npos) << all;
  EXPECT_NE(all.find("PACKET_UPLINK_DUMMY_CONTROL_BLOCK"), std::string::npos) << all;
  EXPECT_EQ(fixture_Tshark(name, "-Y _ws.malformed"), std::vector<std::string>{});
  unlink(name);
}

TEST_F(CellNet, OnlyRachFramesOfTimeslotZeroAreAnswered) {
  Access(51 * 3 + 10, 0x01);  // t3 10: the combined cell's SACCH uplink
  hostair_Net(0)->v_AnswerRach = false;
  Access(51 * 4 + 4, 0x02);
  EXPECT_TRUE(hostair_NetChannels(0).empty());
  ASSERT_EQ(hostair_NetUplink().size(), 2u);
  EXPECT_EQ(hostair_NetUplink()[0].v_Fn, 51u * 3 + 10);
  EXPECT_FALSE(hostair_RachFrame(*hostair_Cell(0), 51 * 3 + 10));
  // On the test's request, on the block after the wait.
  hostair_Net(0)->v_IaDelay = 8;
  hostair_NetAssign(0, 0x02, 51 * 4 + 4);
  EXPECT_EQ(Block(Down(51 * 4 + 12)), Pad({0x2D, 0x06, 0x3F, 0x03, 0x20, 0xE3, 0x67, 0x02, 0x00, 0x80, 0x00, 0x00}));
}

TEST_F(CellNet, ThePeerEchoesTheSabmAcknowledgesAndSegments) {
  Establish();
  EXPECT_TRUE(hostair_NetEstablished(0, 0));
  ASSERT_EQ(hostair_NetReceived(0).size(), 1u);
  EXPECT_EQ(hostair_NetReceived(0)[0].a_L3, (Bytes{0x05, 0x08, 0x72}));
  EXPECT_EQ(hostair_NetUplink().back().v_Sub, AIR_SUB_SDCCH4);
  EXPECT_EQ(hostair_NetUplink().back().v_Fn, SdUp(10));
  // Nothing to send: the fill frame.
  EXPECT_EQ(DownBlock(Sd(12)), Pad({0x03, 0x03, 0x01}));

  // 25 octets: I frames of 20 (M) and 5, the second after the first's acknowledgement.
  Bytes l3(25);
  for (u8 i = 0; i < 25; ++i) l3[i] = i;
  hostair_NetSend(0, 0, l3);
  Bytes first = {0x03, 0x00, 0x53};
  first.insert(first.end(), l3.begin(), l3.begin() + 20);
  EXPECT_EQ(DownBlock(Sd(13)), Pad(first));
  EXPECT_EQ(DownBlock(Sd(14)), Pad({0x03, 0x03, 0x01}));  // window 1
  Up(SdUp(14), 0, {0x03, 0x21, 0x01});                    // RR N(R) 1
  EXPECT_EQ(DownBlock(Sd(15)), Pad({0x03, 0x02, 0x15, 20, 21, 22, 23, 24}));
  // The handset's I frame N(S) 0, N(R) 2 is taken and answered with RR N(R) 1.
  Up(SdUp(15), 0, {0x01, 0x40, 0x09, 0x05, 0x1B});
  EXPECT_EQ(DownBlock(Sd(16)), Pad({0x01, 0x21, 0x01}));
  // Its repeat (N(S) 0 again, P 1) is not taken twice: RR with F.
  Up(SdUp(16), 0, {0x01, 0x50, 0x09, 0x05, 0x1B});
  EXPECT_EQ(DownBlock(Sd(17)), Pad({0x01, 0x31, 0x01}));
  ASSERT_EQ(hostair_NetReceived(0).size(), 2u);
  EXPECT_EQ(hostair_NetReceived(0)[1].a_L3, (Bytes{0x05, 0x1B}));
  // A two-segment message from the handset is one message.
  Up(SdUp(17), 0, {0x01, 0x42, 0x0B, 0xAA, 0xBB});
  Up(SdUp(18), 0, {0x01, 0x44, 0x05, 0xCC});
  ASSERT_EQ(hostair_NetReceived(0).size(), 3u);
  EXPECT_EQ(hostair_NetReceived(0)[2].a_L3, (Bytes{0xAA, 0xBB, 0xCC}));

  // A message longer than 251 octets is dropped whole; the next one is taken.
  u32 m = 19;
  for (u8 i = 0; i < 13; ++i, ++m) {
    Bytes seg = {0x01, static_cast<u8>(((3 + i) & 7) << 1), static_cast<u8>(20 << 2 | (i < 12 ? 2 : 0) | 1)};
    seg.resize(23, i);
    Up(SdUp(m), 0, seg);
  }
  Up(SdUp(m++), 0, {0x01, static_cast<u8>(((3 + 13) & 7) << 1), 0x05, 0xEE});
  ASSERT_EQ(hostair_NetReceived(0).size(), 4u);
  EXPECT_EQ(hostair_NetReceived(0)[3].a_L3, Bytes{0xEE});

  // DISC → UA; a DISC when released → DM.
  Up(SdUp(m), 0, {0x01, 0x53, 0x01});
  EXPECT_EQ(DownBlock(Sd(m + 1)), Pad({0x01, 0x73, 0x01}));
  EXPECT_FALSE(hostair_NetEstablished(0, 0));
  Up(SdUp(m + 1), 0, {0x01, 0x53, 0x01});
  EXPECT_EQ(DownBlock(Sd(m + 2)), Pad({0x01, 0x1F, 0x01}));
}

TEST_F(CellNet, AnUnacknowledgedFrameIsRepeatedWithPollAndDiscWaitsForUa) {
  Establish();
  hostair_NetSend(0, 0, {0x06, 0x0D, 0x00});
  EXPECT_EQ(DownBlock(Sd(12)), Pad({0x03, 0x00, 0x0D, 0x06, 0x0D, 0x00}));
  for (u32 m = 13; m < 17; ++m) EXPECT_EQ(DownBlock(Sd(m)), Pad({0x03, 0x03, 0x01}));
  EXPECT_EQ(DownBlock(Sd(17)), Pad({0x03, 0x10, 0x0D, 0x06, 0x0D, 0x00}));
  Up(SdUp(17), 0, {0x03, 0x31, 0x01});  // RR F 1, N(R) 1
  hostair_NetDisconnect(0);
  EXPECT_EQ(DownBlock(Sd(18)), Pad({0x03, 0x53, 0x01}));
  EXPECT_TRUE(hostair_NetEstablished(0, 0));
  Up(SdUp(18), 0, {0x03, 0x73, 0x01});
  EXPECT_FALSE(hostair_NetEstablished(0, 0));
  // A raw frame takes the block's place.
  hostair_NetRaw(0, Sd(19), {0x03, 0x00, 0x01});
  EXPECT_EQ(DownBlock(Sd(19)), Pad({0x03, 0x00, 0x01}));
  const auto& d = hostair_NetDownlink(0);
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d.back().v_Fn, Sd(19));
}

TEST_F(CellNet, TheSacchCarriesTheHeaderAndSi5Si6AndFailsOnDemand) {
  hostair_Net(0)->s_Assign.v_Ta = 2;
  Establish(20);
  // Sub 0's SACCH: t3 42 of the even multiframe; SI5 and SI6 in turn.
  const Bytes a = DownBlock(51 * 22 + 42), b = DownBlock(51 * 24 + 42);
  const Bytes si6 = Pad({0x07, 0x02, 0x03, 0x03, 0x2D, 0x06, 0x1E, 0x1B, 0x39, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x27, 0xFF});
  EXPECT_TRUE((a == si6) != (b == si6));
  const Bytes si5 = a == si6 ? b : a;
  EXPECT_EQ(Bytes(si5.begin(), si5.begin() + 7), (Bytes{0x07, 0x02, 0x03, 0x03, 0x49, 0x06, 0x1D}));
  EXPECT_FALSE(Down(51 * 24 + 45).v_BlockError);
  hostair_Net(0)->v_SacchBad = true;
  EXPECT_TRUE(Down(51 * 26 + 45).v_BlockError);
  EXPECT_FALSE(Down(51 * 27 + 25).v_BlockError);  // the SDCCH is not
  // The uplink SACCH (t3 6 of the odd multiframe): its fill frame is no
  // message, a measurement report is.
  const size_t n = hostair_NetReceived(0).size();
  Up(51 * 25 + 6, 0, {0x07, 0x02, 0x01, 0x03, 0x01}, 1, 2);
  EXPECT_EQ(hostair_NetReceived(0).size(), n);
  Up(51 * 27 + 6, 0, {0x07, 0x02, 0x01, 0x03, 0x49, 0x06, 0x15, 0x28}, 1, 2);
  EXPECT_EQ(hostair_NetUplink().back().v_Sub, AIR_SUB_SACCH4);
  EXPECT_EQ(hostair_NetUplink().back().v_Fn, 51u * 27 + 6);
  ASSERT_TRUE(hostair_NetReceived(0).back().v_Sacch);
  EXPECT_EQ(Bytes(hostair_NetReceived(0).back().a_L3.begin(), hostair_NetReceived(0).back().a_L3.begin() + 3),
            (Bytes{0x06, 0x15, 0x28}));
}

// First frames of the downlink and uplink blocks of each channel.
TEST_F(CellNet, ChannelsLieWhereTheMultiframesPutThem) {
  struct Case {
    t_air_Chan chan;
    u32 down, up;  // main channel: first frame of a block, and of its uplink
    u8 sub;
  } const cases[] = {
      {{AIR_CH_SDCCH4, 1, 0, 7, 0, 7}, 51 * 4 + 26, 51 * 4 + 41, AIR_SUB_SDCCH4},
      {{AIR_CH_SDCCH4, 3, 0, 7, 0, 7}, 51 * 4 + 36, 51 * 5 + 0, AIR_SUB_SDCCH4},
      {{AIR_CH_SDCCH4, 2, 0, 7, 0, 7}, 51 * 5 + 42, 51 * 6 + 6, AIR_SUB_SACCH4},  // odd multiframe
      {{AIR_CH_SDCCH8, 3, 1, 7, 0, 7}, 51 * 4 + 12, 51 * 4 + 27, AIR_SUB_SDCCH8},
      {{AIR_CH_SDCCH8, 3, 1, 7, 0, 7}, 51 * 4 + 44, 51 * 4 + 59, AIR_SUB_SACCH8},
      {{AIR_CH_SDCCH8, 6, 1, 7, 0, 7}, 51 * 5 + 40, 51 * 6 + 4, AIR_SUB_SACCH8},
      {{AIR_CH_TCHF, 0, 2, 7, 0, 7}, 104 * 3 + 13, 104 * 3 + 13, AIR_SUB_FACCH_F},
      {{AIR_CH_TCHF, 0, 2, 7, 0, 7}, 104 * 3 + 38, 104 * 3 + 38, AIR_SUB_SACCHTF},
      {{AIR_CH_TCHF, 0, 1, 7, 0, 7}, 104 * 3 + 25, 104 * 3 + 25, AIR_SUB_SACCHTF},
  };
  for (const Case& k : cases) {
    SetUp();
    hostair_Net(0)->s_Assign = k.chan;
    hostair_NetAssign(0, 0, 0);
    const bool sacch = k.sub & 0x80;
    const u32 step = k.chan.v_Type == AIR_CH_TCHF && sacch ? 26 : 1;
    t_air_Rx r{};
    for (u8 b = 0; b < 4; ++b) {
      r = Down(k.down + b * step, k.chan.v_Tn);
      if (k.chan.v_Type != AIR_CH_TCHF || sacch) {
        EXPECT_EQ(r.v_Kind, AIR_NORMAL) << k.down;
        EXPECT_EQ(r.v_Burst, b) << k.down;
        EXPECT_EQ(r.v_BlockFn, k.down) << k.down;
        EXPECT_EQ(r.v_Sub, k.sub) << k.down;
      } else {
        EXPECT_EQ(r.v_Kind, AIR_DUMMY) << k.down;  // traffic without FACCH
      }
    }
    Up(k.up, k.chan.v_Tn, {0x01, 0x03, 0x01}, step);
    ASSERT_FALSE(hostair_NetUplink().empty()) << k.up;
    EXPECT_EQ(hostair_NetUplink().back().v_Fn, k.up);
    EXPECT_EQ(hostair_NetUplink().back().v_Sub, k.sub);
    EXPECT_EQ(hostair_NetUplink().back().v_Tn, k.chan.v_Tn);
  }
}

// TCH/H sub-channel 1 on TN 3 (frames of the pair's 26 on): FACCH/H blocks
// of six of its bursts from its bursts 0, 4, 8, two shared with the block
// before; its SACCH in frame 25; sub-channel 0's frames and its own idle
// frame carry nothing of it. An uplink FACCH/H block counts at its first
// burst.
TEST_F(CellNet, TchHSubChannelsCarryFacchInBlocksOfSixBurstsAndTheirSacch) {
  const t_air_Chan tch = {AIR_CH_TCHH, 1, 3, 7, 0, 7};
  EXPECT_EQ(hostair_ImmediateAssignment(tch, 871, 0, 0)[4], 0x03 << 3 | 3);
  hostair_Net(0)->s_Assign = tch;
  hostair_NetAssign(0, 0, 0);
  const u32 f = 104 * 3 + 26 + 1;  // its burst 0
  hostair_NetRaw(0, f, {0x03, 0x03, 0x01, 0xAA});
  struct Burst {
    u32 at;
    u8 burst;
    u32 block;
  } const bursts[] = {{f, 0, f}, {f + 4, 2, f}, {f + 6, 3, f}, {f + 10, 5, f}};
  t_air_Rx r{};
  for (const Burst& b : bursts) {
    r = Down(b.at, 3);
    EXPECT_EQ(r.v_Sub, AIR_SUB_FACCH_H) << b.at;
    EXPECT_EQ(r.v_SubSlot, 1) << b.at;
    EXPECT_EQ(r.v_Burst, b.burst) << b.at;
    EXPECT_EQ(r.v_BlockFn, b.block) << b.at;
  }
  EXPECT_EQ(r.v_Kind, AIR_NORMAL);
  EXPECT_EQ(Block(r), Pad({0x03, 0x03, 0x01, 0xAA}));
  // Its bursts 1 and 4 belong to the blocks before and after (speech).
  EXPECT_EQ(Down(f + 2, 3).v_Kind, AIR_DUMMY);
  EXPECT_EQ(Down(f + 8, 3).v_Kind, AIR_DUMMY);
  // A block that runs into the next 26 frames ends in its burst 1.
  hostair_NetRaw(0, f + 104 - 9, {0x03, 0x03, 0x01, 0xBB});
  r = Down(f + 104 + 2, 3);
  EXPECT_EQ(r.v_Kind, AIR_NORMAL);
  EXPECT_EQ(r.v_Burst, 5);
  EXPECT_EQ(r.v_BlockFn, f + 104 - 9);
  EXPECT_EQ(Block(r), Pad({0x03, 0x03, 0x01, 0xBB}));
  EXPECT_EQ(Down(f + 1, 3).v_Kind, AIR_DUMMY);       // sub-channel 0
  EXPECT_EQ(Down(f - 1 + 12, 3).v_Kind, AIR_DUMMY);  // its idle frame
  const u32 s = 104 * 3 + 51;
  for (u8 b = 0; b < 4; ++b) {
    r = Down(s + 26 * b, 3);
    EXPECT_EQ(r.v_Sub, AIR_SUB_SACCHTH);
    EXPECT_EQ(r.v_Burst, b);
    EXPECT_EQ(r.v_BlockFn, s);
  }
  EXPECT_EQ(Block(r)[0], 7);  // ordered power

  // SABM from its burst 0 (bursts 0, 1, 0 of the DSP's count, 2 frames apart).
  const u32 g = f + 26;
  for (u8 i = 0; i < 3; ++i) {
    t_air_Tx t{};
    t.v_Carrier = 871;
    t.v_StartQb = s64{g + 2 * i} * AIR_QB_FRAME + 6 * AIR_QB_SLOT;
    t.v_Burst = i & 1;
    t.v_Length = AIR_BLOCK;
    const Bytes p = Pad({0x01, 0x3F, 0x01});
    std::copy(p.begin(), p.end(), t.a_Data);
    hostair_Cells()->Transmit(t);
  }
  ASSERT_EQ(hostair_NetUplink().size(), 1u);  // the block once
  const t_air_Heard& h = hostair_NetUplink().back();
  EXPECT_EQ(h.v_Sub, AIR_SUB_FACCH_H);
  EXPECT_EQ(h.v_SubSlot, 1);
  EXPECT_EQ(h.v_Tn, 3);
  EXPECT_EQ(h.v_Fn, g);
  EXPECT_TRUE(hostair_NetEstablished(0, 0));
}

TEST_F(CellNet, AChannelChangeKeepsTheOldChannelUntilTheHandsetArrives) {
  Establish();
  const t_air_Chan tch = {AIR_CH_TCHF, 0, 3, 7, 0, 7};
  hostair_NetAddChannel(0, tch);
  hostair_NetSend(0, 0, {0x06, 0x2E});
  EXPECT_EQ(DownBlock(Sd(12)), Pad({0x03, 0x00, 0x09, 0x06, 0x2E}));
  EXPECT_EQ(hostair_NetChannels(0).size(), 2u);
  // SABM on the FACCH/F of TN 3: blocks at shifted positions 0, 4, 8, 13 ...
  const u32 f = 104 * 20 + 39;  // (f - 39) % 26 == 0
  Up(f + 4, 3, {0x01, 0x3F, 0x01});
  EXPECT_EQ(hostair_NetChannels(0), (std::vector<t_air_Chan>{tch}));
  EXPECT_EQ(DownBlock(f + 8, 3), Pad({0x01, 0x73, 0x01}));
  EXPECT_EQ(hostair_NetUplink().back().v_Sub, AIR_SUB_FACCH_F);
  Up(f + 8, 3, {0x01, 0x00, 0x09, 0x06, 0x29});
  ASSERT_FALSE(hostair_NetReceived(0).empty());
  EXPECT_EQ(hostair_NetReceived(0).back().a_L3, (Bytes{0x06, 0x29}));
  // Nothing on the old channel any more.
  EXPECT_EQ(Down(Sd(40) + 3).v_Kind, AIR_DUMMY);
  hostair_NetDrop(0);
  EXPECT_TRUE(hostair_NetChannels(0).empty());
}

// A handover target: access bursts on its timeslot are heard; the one
// with the reference starts PHYSICAL INFORMATION (the channel's TA) in
// every FACCH block until the SABM, which is answered as any.
TEST_F(CellNet, AHandoverTargetAnswersItsReferenceWithPhysicalInformation) {
  const t_air_Chan tch = {AIR_CH_TCHF, 0, 2, 7, 3, 7};
  hostair_NetHandover(0, tch, 0x42);
  const u32 f = 104 * 20;  // position 0 of TN 2's shifted 26 frames
  auto Access2 = [](u32 fn, u8 ra) {
    t_air_Tx t{};
    t.v_Carrier = 871;
    t.v_StartQb = s64{fn} * AIR_QB_FRAME + 5 * AIR_QB_SLOT;
    t.v_Access = true;
    t.v_Length = 2;
    t.a_Data[1] = ra;
    hostair_Cells()->Transmit(t);
  };
  Access2(f - 4, 0x41);
  EXPECT_EQ(Down(f - 1, 2).v_Kind, AIR_DUMMY);  // another reference: traffic
  Access2(f - 3, 0x42);
  EXPECT_EQ(DownBlock(f, 2), Pad({0x03, 0x03, 0x0D, 0x06, 0x2D, 3}));
  EXPECT_EQ(hostair_NetPhysicalInfoSent(0), 1u);
  ASSERT_EQ(hostair_NetUplink().size(), 2u);
  for (const t_air_Heard& h : hostair_NetUplink()) {
    EXPECT_EQ(h.v_Sub, AIR_SUB_RACH);
    EXPECT_EQ(h.v_Tn, 2);
  }
  EXPECT_EQ(hostair_NetUplink()[1].v_Ra, 0x42);
  EXPECT_EQ(hostair_NetChannels(0), std::vector<t_air_Chan>{tch});
  EXPECT_FALSE(hostair_NetEstablished(0, 0));
  Up(f + 4, 2, {0x01, 0x3F, 0x01}, 1, 3);
  EXPECT_TRUE(hostair_NetEstablished(0, 0));
  EXPECT_EQ(DownBlock(f + 8, 2), Pad({0x01, 0x73, 0x01}));
  EXPECT_EQ(Down(f + 13 + 3, 2).v_Kind, AIR_DUMMY);
  EXPECT_EQ(hostair_NetPhysicalInfoSent(0), 1u);
  // Not answered on request: the bursts are heard only.
  SetUp();
  hostair_Net(0)->v_AnswerHandover = false;
  hostair_NetHandover(0, tch, 0x42);
  Access2(f - 3, 0x42);
  EXPECT_EQ(Down(f + 3, 2).v_Kind, AIR_DUMMY);
  EXPECT_EQ(hostair_NetUplink().size(), 1u);
}

// The handset back with a new SABM (a handover or assignment that failed):
// the command it left on is not sent again.
TEST_F(CellNet, ASabmOnAnEstablishedLinkDiscardsTheFramesNotAcknowledged) {
  Establish();
  hostair_NetSend(0, 0, {0x06, 0x2B});
  hostair_NetSend(0, 0, {0x06, 0x2E});
  EXPECT_EQ(DownBlock(Sd(12)), Pad({0x03, 0x00, 0x09, 0x06, 0x2B}));
  Up(SdUp(12), 0, {0x01, 0x3F, 0x01});
  EXPECT_EQ(DownBlock(Sd(13)), Pad({0x01, 0x73, 0x01}));
  for (u32 m = 14; m < 20; ++m) EXPECT_EQ(DownBlock(Sd(m)), Pad({0x03, 0x03, 0x01})) << m;
  // Messages queued afterwards go with N(S) 0.
  hostair_NetSend(0, 0, {0x05, 0x12});
  EXPECT_EQ(DownBlock(Sd(20)), Pad({0x03, 0x00, 0x09, 0x05, 0x12}));
}

}  // namespace
