// The booted handset makes a non-transparent 9600 bit/s data call for a PC
// on UART 0 against the cell's small network, whose interworking function
// terminates RLP and L2R: the PC's octets reach the far end and the far
// end's come back to the PC, whole through lost, corrupted and repeated
// frames; the PC's hang-up clears the call.
#include <gtest/gtest.h>

#include <string>

#include "datacallnet.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;

class DataCall : public datacallnet::OnSmallNet {
 protected:
  std::string Ask(const std::string& line, u64 ns = kSecond) {
    handset->UartTake(0);
    handset->UartSend(0, Bytes(line.begin(), line.end()));
    handset->RunFor(ns);
    const Bytes v = handset->UartTake(0);
    return std::string(v.begin(), v.end());
  }
  // CONNECT (with its line end) or NO CARRIER within 30 s; CONNECT wanted.
  void AwaitConnect(const char* pp_Command) {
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
    ASSERT_TRUE(vl_Result) << "no result for " << pp_Command << ": " << got;
    ASSERT_NE(got.find("CONNECT"), std::string::npos) << got;
  }
  // AT+CBST=7,0,1 (or 7,0,0) and ATD: CONNECT within 30 s.
  void Dial(bool vp_Transparent = false) {
    Dial(vp_Transparent ? "AT+CBST=7,0,0\r" : "AT+CBST=7,0,1\r", 5, vp_Transparent);
  }
  // The bearer setting, then ATD: CONNECT within 30 s, the network's bearer
  // capability with this user rate (octet 6a).
  void Dial(const char* pp_Cbst, u8 vp_Rate, bool vp_Transparent) {
    ASSERT_NE(Ask(pp_Cbst).find("OK"), std::string::npos) << pp_Cbst;
    handset->UartSend(0, Bytes{'A', 'T', 'D', '1', '2', '3', '4', '\r'});
    ASSERT_NO_FATAL_FAILURE(AwaitConnect("ATD"));
    const t_air_MscState& s = hostair_MscState(0);
    EXPECT_EQ(s.v_DataCalls, 1u);
    // The rate, transparent or not in the network's bearer capability.
    ASSERT_GE(s.a_Bearer.size(), 8u);
    EXPECT_EQ(s.a_Bearer[5] & 0x0F, vp_Rate);
    EXPECT_EQ(s.a_Bearer[7] >> 5 & 3, vp_Transparent ? 0 : 1);
    EXPECT_TRUE(hostair_MscCallActive(0));
    if (!vp_Transparent) {
      EXPECT_TRUE(hostair_IwfState().v_Abm);
    }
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
  // The network calls with a bearer; the PC answers the RING with ATA:
  // CONNECT within 30 s.
  void Answer(const Bytes& vp_Bearer) {
    handset->Inject([vp_Bearer] { ASSERT_TRUE(hostair_MscCallIn(0, vp_Bearer)); });
    std::string got;
    ASSERT_TRUE(handset->RunUntil(
        [&] {
          const Bytes v = handset->UartTake(0);
          got.append(v.begin(), v.end());
          return got.find("RING") != std::string::npos;
        },
        30 * kSecond))
        << "no RING: " << got;
    handset->UartSend(0, Bytes{'A', 'T', 'A', '\r'});
    ASSERT_NO_FATAL_FAILURE(AwaitConnect("ATA"));
    EXPECT_TRUE(hostair_MscCallActive(0));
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

// Goodput of the non-transparent link, far end to PC, with a share of the
// network's frames lost: 12,000 octets arrive whole; octets a second
// against the 1,200 of 9,600 bit/s.
class DataCallLoss : public DataCall, public ::testing::WithParamInterface<u32> {};

TEST_P(DataCallLoss, GoodputFarEndToThePc) {
  ASSERT_NO_FATAL_FAILURE(BootOnSmallNet());
  ASSERT_NO_FATAL_FAILURE(Dial());
  const u32 vl_Loss = GetParam();
  const Bytes down = Pattern(12000);
  u32 start = 0;
  handset->Inject([&start, down, vl_Loss] {
    hostair_IwfFaults().v_LossDownPerMille = vl_Loss;
    start = hostair_IwfState().v_Blocks;
    hostair_IwfFarSend(down);
  });
  u32 end = 0;
  Bytes back;
  handset->RunUntil(
      [&] {
        const Bytes v = handset->UartTake(0);
        back.insert(back.end(), v.begin(), v.end());
        end = hostair_IwfState().v_Blocks;
        return back.size() >= down.size();
      },
      120 * kSecond);
  EXPECT_EQ(back, down);
  ASSERT_GT(end, start);
  const double vl_Share = down.size() / ((end - start) * 0.02) / 1200.0;
  std::printf("loss %u/1000: goodput %.1f%% of 9600 bit/s (%u frames)\n", vl_Loss, vl_Share * 100, end - start);
  RecordProperty("goodput_percent", static_cast<int>(vl_Share * 100));
  EXPECT_GE(vl_Share, vl_Loss == 0 ? 0.9 : 0.6);
}

INSTANTIATE_TEST_SUITE_P(Loss, DataCallLoss, ::testing::Values(0u, 10u, 50u));

// A transparent 9600 bit/s call from the network (RA0), answered by the
// PC: 10 KB through the far end's echo come back unchanged; while the PC
// streams, the handset's frames carry 20 characters in one frame of five
// and 19 in the others.
TEST_F(DataCall, TransparentEchoWithTheBitBudgetOfEachFrame) {
  ASSERT_NO_FATAL_FAILURE(BootOnSmallNet());
  // 3.1 kHz audio, 9600 bit/s 8N1, transparent.
  ASSERT_NO_FATAL_FAILURE(Answer({7, 0xA2, 0x88, 0x81, 0x21, 0x15, 0x63, 0x86}));
  EXPECT_EQ(hostair_MscState(0).a_Bearer[7] >> 5 & 3, 0);
  handset->Inject([] { hostair_IwfLoop(true); });
  const Bytes out = Pattern(10240);
  const Bytes back = Through(out, out.size());
  EXPECT_EQ(back, out);
  const t_air_IwfState& s = hostair_IwfState();
  u32 other = 0;
  for (u32 n = 1; n <= AIR_IWF_RA0_MAX; ++n)
    if (n != 19 && n != 20) other += s.a_UpChars[n];
  std::printf("uplink frames: %u with 20 characters, %u with 19, %u with others\n", s.a_UpChars[20], s.a_UpChars[19],
              other);
  EXPECT_EQ(s.a_UpChars[21] + s.a_UpChars[AIR_IWF_RA0_MAX], 0u) << "over the budget";
  ASSERT_GT(s.a_UpChars[20], 50u);
  // One in five, give or take the frames where the PC's octets ran short.
  EXPECT_NEAR(static_cast<double>(s.a_UpChars[19]) / s.a_UpChars[20], 4.0, 0.5);
}

// Transparent calls at each rate the handset takes, dialled from the PC
// (AT+CBST with connection element 0) or answered: the far end's echo
// comes back unchanged, and while the PC streams the handset's frames
// carry what the rate's bits per 20 ms frame allow of ten-bit characters
// (192: 20 and 19; 96: 10 and 9; 48: 5 and 4), the fuller frames as often
// as the fraction of a character says.
struct RateCase {
  const char* v_Name;
  const char* v_Cbst;  // dialled with this setting; null: the network calls
  Bytes a_Offer;       // the network's bearer when it calls
  u8 v_Rate;           // octet 6a's user rate
  u32 v_Full;          // characters in the fuller frames
  double v_FullShare;  // their share of the frames
};

class DataCallRate : public DataCall, public ::testing::WithParamInterface<RateCase> {};

TEST_P(DataCallRate, TransparentEchoWithTheRatesCharacters) {
  const RateCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(BootOnSmallNet());
  if (c.v_Cbst) {
    ASSERT_NO_FATAL_FAILURE(Dial(c.v_Cbst, c.v_Rate, true));
  } else {
    ASSERT_NO_FATAL_FAILURE(Answer(c.a_Offer));
  }
  ASSERT_GE(hostair_MscState(0).a_Bearer.size(), 8u);
  EXPECT_EQ(hostair_MscState(0).a_Bearer[5] & 0x0F, c.v_Rate);
  EXPECT_EQ(hostair_MscState(0).a_Bearer[7] >> 5 & 3, 0);
  handset->Inject([] { hostair_IwfLoop(true); });
  const Bytes out = Pattern(3000);
  EXPECT_EQ(Through(out, out.size()), out);
  const t_air_IwfState& s = hostair_IwfState();
  u32 other = 0;
  for (u32 n = 1; n <= AIR_IWF_RA0_MAX; ++n)
    if (n != c.v_Full && n != c.v_Full - 1) other += s.a_UpChars[n];
  std::printf("%s: %u frames with %u characters, %u with %u, %u with others\n", c.v_Name, s.a_UpChars[c.v_Full],
              c.v_Full, s.a_UpChars[c.v_Full - 1], c.v_Full - 1, other);
  for (u32 n = c.v_Full + 1; n <= AIR_IWF_RA0_MAX; ++n) EXPECT_EQ(s.a_UpChars[n], 0u) << n << " over the budget";
  const u32 full = s.a_UpChars[c.v_Full], less = s.a_UpChars[c.v_Full - 1];
  ASSERT_GT(full + less, 100u);
  // Give or take the frames where the PC's octets ran short.
  EXPECT_NEAR(static_cast<double>(full) / (full + less), c.v_FullShare, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, DataCallRate,
    ::testing::Values(RateCase{"Dialled9600", "AT+CBST=7,0,0\r", {}, 5, 20, 0.2},
                      RateCase{"Dialled2400", "AT+CBST=4,0,0\r", {}, 3, 5, 0.8},
                      // 3.1 kHz audio, 4800 bit/s 8N1, transparent.
                      RateCase{"Answered4800", nullptr, {7, 0xA2, 0x88, 0x81, 0x21, 0x14, 0x63, 0x86}, 4, 10, 0.6}),
    [](const ::testing::TestParamInfo<RateCase>& i) { return std::string(i.param.v_Name); });

}  // namespace
