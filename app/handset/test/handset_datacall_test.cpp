// The booted handset makes a non-transparent 9600 bit/s data call for a PC
// on UART 0 against the cell's small network, whose interworking function
// terminates RLP and L2R: the PC's octets reach the far end and the far
// end's come back to the PC, whole through lost, corrupted and repeated
// frames; the PC's hang-up clears the call.
#include <gtest/gtest.h>

#include <string>

#include "at.h"
#include "handsetkeys.h"
#include "hostcelliwf.h"
#include "hostdspair.h"
#include "hostuart.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;

class DataCall : public handsetkeys::OnIdle {
 protected:
  void TearDown() override {
    OnIdle::TearDown();
    hostdsp_SetDataPeer(nullptr);
  }
  // Registered with the cell's own network, the idle screen up, the PC on
  // the link and the network's interworking function on the traffic channel.
  void BootOnSmallNet() {
    t_air_Cell c = hostair_DefaultCell();
    c.s_Msc.v_On = true;
    Start(hostsim::DefaultProfile(), nullptr, {c});
    ASSERT_TRUE(handset->RunUntil([] { return hostair_MscState(0).v_Attached && v_spn_CurrRegState == 2; },
                                  30 * kSecond));
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * kSecond));
    ASSERT_TRUE(Idle());
    handset->Inject([] {
      hostair_IwfReset();
      hostdsp_SetDataPeer(hostair_IwfFrame);
      hostuart_SetDtr(0, true);
    });
    ASSERT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_IDLE; }, 5 * kSecond)) << "the PC's link";
  }
  std::string Ask(const std::string& line, u64 ns = kSecond) {
    handset->UartTake(0);
    handset->UartSend(0, Bytes(line.begin(), line.end()));
    handset->RunFor(ns);
    const Bytes v = handset->UartTake(0);
    return std::string(v.begin(), v.end());
  }
  // AT+CBST=7,0,1 and ATD: CONNECT within 30 s.
  void Dial() {
    ASSERT_NE(Ask("AT+CBST=7,0,1\r").find("OK"), std::string::npos);
    handset->UartSend(0, Bytes{'A', 'T', 'D', '1', '2', '3', '4', '\r'});
    std::string got;
    const bool vl_Result = handset->RunUntil(
        [&] {
          const Bytes v = handset->UartTake(0);
          got.append(v.begin(), v.end());
          const size_t c = got.find("CONNECT");
          return (c != std::string::npos && got.find("\r\n", c) != std::string::npos) ||
                 got.find("NO CARRIER") != std::string::npos;
        },
        30 * kSecond);
    if (got.find("CONNECT") == std::string::npos) Dump();
    ASSERT_TRUE(vl_Result) << "no result for ATD: " << got;
    ASSERT_NE(got.find("CONNECT"), std::string::npos) << got;
    const t_air_MscState& s = hostair_MscState(0);
    EXPECT_EQ(s.v_DataCalls, 1u);
    // 9600 bit/s, non-transparent in the network's bearer capability.
    ASSERT_GE(s.a_Bearer.size(), 8u);
    EXPECT_EQ(s.a_Bearer[5] & 0x0F, 5);
    EXPECT_EQ(s.a_Bearer[7] >> 5 & 3, 1);
    EXPECT_TRUE(hostair_MscCallActive(0));
    EXPECT_TRUE(hostair_IwfState().v_Abm);
  }
  // What the network heard, for a failed set-up.
  void Dump() {
    for (const t_air_NetMsg& m : hostair_NetReceived(0)) {
      std::printf("up sapi %u:", m.v_Sapi);
      for (u8 b : m.a_L3) std::printf(" %02X", b);
      std::printf("\n");
    }
    for (const t_air_Chan& c : hostair_NetChannels(0)) std::printf("channel type %u tn %u\n", c.v_Type, c.v_Tn);
    std::printf("iwf blocks %u sabm %u abm %d\n", hostair_IwfState().v_Blocks, hostair_IwfState().v_Sabm,
                hostair_IwfState().v_Abm);
  }
  // Octets through the PC's link until vp_Want came back (or 60 s ran).
  Bytes Through(const Bytes& vp_Out, size_t vp_Want) {
    Bytes back;
    size_t sent = 0;
    handset->RunUntil(
        [&] {
          if (sent < vp_Out.size()) {
            const size_t n = std::min<size_t>(64, vp_Out.size() - sent);
            handset->UartSend(0, Bytes(vp_Out.begin() + static_cast<long>(sent),
                                       vp_Out.begin() + static_cast<long>(sent + n)));
            sent += n;
          }
          const Bytes v = handset->UartTake(0);
          back.insert(back.end(), v.begin(), v.end());
          return sent == vp_Out.size() && back.size() >= vp_Want;
        },
        60 * kSecond);
    return back;
  }
};

Bytes Pattern(size_t n) {
  Bytes v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(i * 31 + i / 256);
  return v;
}

TEST_F(DataCall, CharactersBothWaysAndTheHangUpClears) {
  ASSERT_NO_FATAL_FAILURE(BootOnSmallNet());
  ASSERT_NO_FATAL_FAILURE(Dial());
  // Far end to PC.
  const Bytes down = Pattern(3000);
  handset->Inject([down] { hostair_IwfFarSend(down); });
  EXPECT_EQ(Through({}, down.size()), down);
  // PC to far end.
  const Bytes up = Pattern(2000);
  Through(up, 0);
  Bytes far;
  handset->RunUntil(
      [&] {
        const Bytes v = hostair_IwfFarTake();
        far.insert(far.end(), v.begin(), v.end());
        return far.size() >= up.size();
      },
      30 * kSecond);
  EXPECT_EQ(far, up);
  EXPECT_EQ(hostair_IwfState().v_BadAddress, 0u);
  // The PC drops DTR: the call is cleared and the channel released.
  handset->Inject([] { hostuart_SetDtr(0, false); });
  EXPECT_TRUE(handset->RunUntil([] { return hostair_MscState(0).v_Releases == 1; }, 30 * kSecond));
}

// The far end echoes; frames are lost both ways, one corrupted and one
// repeated at chosen blocks: the octets come back whole and in order, the
// network having sent REJs and resent frames.
TEST_F(DataCall, EchoIsWholeThroughLostCorruptedAndRepeatedFrames) {
  ASSERT_NO_FATAL_FAILURE(BootOnSmallNet());
  ASSERT_NO_FATAL_FAILURE(Dial());
  handset->Inject([] {
    t_air_IwfFaults& f = hostair_IwfFaults();
    const u32 now = hostair_IwfState().v_Blocks;
    f.v_LossUpPerMille = 20;
    f.v_LossDownPerMille = 20;
    f.a_Corrupt = {now + 40};
    f.a_Repeat = {now + 60, now + 61};
    hostair_IwfLoop(true);
  });
  const Bytes out = Pattern(4000);
  const Bytes back = Through(out, out.size());
  EXPECT_EQ(back, out);
  const t_air_IwfState& s = hostair_IwfState();
  EXPECT_GT(s.v_RejSent, 0u);
  EXPECT_GT(s.v_Resent, 0u);
  std::printf("echo of %zu octets: %u blocks, %u REJ sent, %u resent, %u polls\n", out.size(), s.v_Blocks,
              s.v_RejSent, s.v_Resent, s.v_Polls);
}

}  // namespace
