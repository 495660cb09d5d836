// The whole booted handset on the test network's GPRS cell (virtual Um, real
// time), the default card, test processes only in the MMI's place: the
// GPRS attach from power-on asked for as a class switch, with the SGSN's
// subscriber cache and the air capture read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gmm0int.h"
#include "handsetlab.h"
#include "spn.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

// Below this downlink frame number the PCU's request references name the
// frame 256 before the burst; the tests power on from here.
constexpr u32 kFirstFn = 42688;
const char kImsi[] = "001010000000001";

class HandsetLabGprs : public handsetlab::LabHandset {
 protected:
  // Waits (real time, printed) until the network's downlink frame number
  // is at kFirstFn or above; false when no downlink block came.
  bool AwaitFrame() {
    netlab::Downlink dl(net);
    if (!dl.Open()) return false;
    const auto t0 = std::chrono::steady_clock::now();
    const auto end = t0 + std::chrono::seconds(240);
    netlab::Block b;
    u32 first = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (!dl.Receive(b, 1000)) return false;
      if (first == 0) first = b.fn + 1;
      if (b.fn >= kFirstFn) {
        std::printf("[ figures ] waited %.1f s for FN %u (first seen %u)\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), b.fn, first - 1);
        return true;
      }
    }
    return false;
  }
  // The MMI's class switch: 1 class B, 0 detached.
  void SwitchClass(u8 klass) { FromMmi(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ, {0, 0, 0, 0, klass, 0}); }
  bool Attached() const { return State(PROCESS_GMM) == s_gmm_RegNormalService; }
  std::string GmmTrail() const {
    std::string t = "\nGMM state " + std::string(gmm99_02GetGMMState()) + ", GMM's, MAC's and RLC downlink's messages:";
    char b[32];
    for (const handsetlab::Seen& s : seen) {
      if (s.from != PROCESS_GMM && s.to != PROCESS_GMM && s.from != PROCESS_MAC && s.to != PROCESS_MAC &&
          s.from != PROCESS_RLD && s.to != PROCESS_RLD)
        continue;
      std::snprintf(b, sizeof b, " %u>%u:%04X@%.1f", s.from, s.to, s.op, s.at / 1e9);
      t += b;
    }
    return t + "\nreports:" + UnexpectedGd();
  }
};

// From power-on on a fresh phone memory and the default card (no GPRS
// files), registered, the MMI's class switch: GMM's ATTACH REQUEST by IMSI
// from a random TLLI crosses RR, MAC, RLC and layer 1 to the SGSN (its log
// at debug level shows the request with the IMSI).
TEST_F(HandsetLabGprs, AttachRequestReachesTheSgsn) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  ASSERT_TRUE(AwaitFrame()) << "no downlink frame at " << kFirstFn;
  // The SGSN logs the requests' identities and its answers at debug level.
  rrmlab::Vty(net, "sgsn", std::vector<std::string>{"configure terminal", "log stderr", "logging level mm debug",
                                                    "logging level llc debug", "end"});
  const size_t from = rrmlab::Log(net, "sgsn").size();
  Start("handset_lab_gprs_request.pcap", {PROCESS_GMM, PROCESS_LLM, PROCESS_MAC, PROCESS_RLD});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  SwitchClass(1);
  std::string log;
  u64 next = 0;
  bool seen = false;
  const bool answered = hs().RunUntil(
      [&] {
        // The log is read every half second; RunUntil asks once more after
        // the run, which must not be held back by that pace.
        if (seen || hs().Now() < next) return seen;
        next = hs().Now() + kSecond / 2;
        log = rrmlab::Log(net, "sgsn");
        log = log.size() > from ? log.substr(from) : "";
        // The SGSN's answers reach its log file late (buffered): the
        // request's own line is what is waited for.
        seen = log.find("-> GMM ATTACH REQUEST MI(IMSI-" + std::string(kImsi) + ")") != std::string::npos;
        return seen;
      },
      90 * kSecond);
  ASSERT_TRUE(answered) << log << GmmTrail();
  // The request's TLLI is a random one (01111 in its top bits).
  const size_t at = log.find("unknown TLLI 0x");
  ASSERT_NE(at, std::string::npos) << log;
  const u32 tlli = static_cast<u32>(std::stoul(log.substr(at + 15, 8), nullptr, 16));
  EXPECT_EQ(tlli >> 27, 0x0Fu) << std::hex << tlli;
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
}

// Not yet: the SGSN takes the request (type "GPRS attach while IMSI
// attached") as a GPRS attach and accepts it as GPRS only without a GMM
// cause, an answer GMM ignores after a request of that type, so T3310
// repeats the request (see docs/gprslive.md).
TEST_F(HandsetLabGprs, DISABLED_AttachesFromPowerOn) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  ASSERT_TRUE(AwaitFrame()) << "no downlink frame at " << kFirstFn;
  Start("handset_lab_gprs_attach.pcap", {PROCESS_GMM, PROCESS_LLM, PROCESS_MAC, PROCESS_RLD});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  SwitchClass(1);
  ASSERT_TRUE(hs().RunUntil([this] { return Attached(); }, 120 * kSecond)) << GmmTrail();
  const std::string cache = Vty("sgsn", "show subscriber cache");
  EXPECT_NE(cache.find(kImsi), std::string::npos) << cache;
  EXPECT_EQ(UnexpectedGd(), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
}

}  // namespace
