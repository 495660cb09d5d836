// The whole booted handset on the test network's GPRS cell (virtual Um, real
// time), the default card, test processes only in the MMI's place: the
// GPRS attach from power-on asked for as a class switch, with the SGSN's
// subscriber cache and the air capture read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gmm0int.h"
#include "llc.h"
#include "mma0int.h"
#include "handsetlab.h"
#include "spn.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

// Below this downlink frame number the PCU's request references name the
// frame 256 before the burst; the tests power on from here.
constexpr u32 kFirstFn = 42688;
const char kImsi[] = "001010000000001";

// Fields of the Gb frames (NS over UDP on the network's loopback) from
// that wall-clock time on which match the filter, one line a frame.
std::vector<std::string> GbFields(const std::string& pcap, double since, const std::string& filter,
                                  const std::string& fields) {
  char t[32];
  std::snprintf(t, sizeof t, "%.3f", since);
  std::istringstream in(rrmlab::Run("tshark -n -r " + pcap +
                                    " -d udp.port==23000,gprs-ns -d udp.port==23001,gprs-ns -Y 'frame.time_epoch >= " +
                                    t + " && (" + filter + ")' -T fields -E separator=/s " + fields + " 2>/dev/null"));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

double WallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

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
  // What went between MM and GMM, and from MM to RR, from the nth message
  // seen on.
  std::string MmGmmTrail(size_t from) const {
    std::string t = "\nMM and GMM:";
    char b[48];
    for (size_t i = from; i < seen.size(); ++i) {
      const handsetlab::Seen& s = seen[i];
      if (!((s.from == PROCESS_MM && (s.to == PROCESS_GMM || s.to == PROCESS_RR)) ||
            (s.from == PROCESS_GMM && s.to == PROCESS_MM)))
        continue;
      std::snprintf(b, sizeof b, " %u>%u:%04X@%.1f[%02X %02X]", s.from, s.to, s.op, s.at / 1e9,
                    s.body.size() > 0 ? s.body[0] : 0, s.body.size() > 1 ? s.body[1] : 0);
      t += b;
    }
    return t;
  }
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

// From power-on, registered, the MMI's class switch: MM asks for the
// combined attach, the SGSN accepts GPRS only without a cause. GMM is
// attached (P-TMSI, RAI 001-01-1-0, LLC on the new local TLLI, ATTACH
// COMPLETE) and MM registers by its own location updating.
TEST_F(HandsetLabGprs, AttachesFromPowerOn) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  ASSERT_TRUE(AwaitFrame()) << "no downlink frame at " << kFirstFn;
  Start("handset_lab_gprs_attach.pcap", {PROCESS_GMM, PROCESS_LLM, PROCESS_MAC, PROCESS_RLD});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  const size_t at_switch = seen.size();
  const double since = WallNow();
  SwitchClass(1);
  ASSERT_TRUE(hs().RunUntil([this] { return Attached(); }, 120 * kSecond)) << GmmTrail();
  // The P-TMSI's local TLLI, given to LLC.
  EXPECT_EQ(v_gmm_Tlli >> 30, 3u) << std::hex << v_gmm_Tlli;
  EXPECT_EQ(v_gmm_Tlli & 0x3FFFFFFF, static_cast<u32>(s_gmm_Ptmsi.a_Ptmsi[1] << 24 | s_gmm_Ptmsi.a_Ptmsi[2] << 16 |
                                                        s_gmm_Ptmsi.a_Ptmsi[3] << 8 | s_gmm_Ptmsi.a_Ptmsi[4]) &
                                         0x3FFFFFFF);
  const std::vector<handsetlab::Seen> assigns = Sent(PROCESS_GMM, PROCESS_LLM, LLM_ASSIGN_REQ);
  ASSERT_FALSE(assigns.empty());
  t_llm_AssignReq last{};
  ASSERT_GE(assigns.back().body.size(), sizeof last);
  std::memcpy(&last, assigns.back().body.data(), sizeof last);
  EXPECT_EQ(last.v_TLLI, v_gmm_Tlli);
  // RAI 001-01, LAC 1, RAC 0.
  EXPECT_EQ(Bytes(reinterpret_cast<const u8*>(&s_gmm_Rai), reinterpret_cast<const u8*>(&s_gmm_Rai) + 6),
            (Bytes{0x00, 0xF1, 0x10, 0x00, 0x01, 0x00}));
  // The SGSN registers the MS once the ATTACH COMPLETE has crossed.
  std::string ctx;
  for (int i = 0; i < 30 && ctx.find("GMM State: Registered.NORMAL") == std::string::npos; ++i) {
    if (i > 0) hs().RunUntil([] { return false; }, kSecond);
    ctx = Vty("sgsn", "show mm-context imsi " + std::string(kImsi));
  }
  EXPECT_NE(ctx.find("GMM State: Registered.NORMAL"), std::string::npos) << ctx << GmmTrail() << MmGmmTrail(at_switch);
  EXPECT_NE(ctx.find("Routeing Area: 001-01-1-0"), std::string::npos) << ctx;
  char tlli[16];
  std::snprintf(tlli, sizeof tlli, "TLLI: %08x", v_gmm_Tlli);
  EXPECT_NE(ctx.find(tlli), std::string::npos) << ctx;
  const std::string cache = Vty("sgsn", "show subscriber cache");
  EXPECT_NE(cache.find(kImsi), std::string::npos) << cache;

  // MM's own location updating, after the accept.
  ASSERT_TRUE(hs().RunUntil([this] { return State(PROCESS_MM) == s_mm_IdleUpdated; }, 60 * kSecond))
      << "MM " << mma99_02GetMMState() << " GMM nmo " << int{v_gmm_Nmo} << " lau pending " << int{v_gmm_MmLauPendingReq}
      << " cause " << int{v_gmm_CauseSelect} << "/" << int{v_gmm_Cause} << " service " << int{v_gmm_ReqService}
      << MmGmmTrail(at_switch);
  bool lu = false;
  for (size_t i = at_switch; i < seen.size(); ++i)
    lu = lu || (seen[i].from == PROCESS_MM && seen[i].to == PROCESS_RR && seen[i].op == RR_ESTABLISH_REQ);
  EXPECT_TRUE(lu) << Trail();
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  // Gb on the network's loopback: the attach's messages in order, the
  // complete last; no malformed frame.
  std::string gmm;
  for (const std::string& t : GbFields(net.dir + "/air.pcap", since, "gsm_a.dtap.msg_gmm_type",
                                       "-e gsm_a.dtap.msg_gmm_type"))
    gmm += t + " ";
  EXPECT_EQ(gmm.substr(0, 5), "0x01 ") << gmm;
  EXPECT_NE(gmm.find("0x02 0x03 "), std::string::npos) << gmm;
  EXPECT_EQ(GbFields(net.dir + "/air.pcap", since, "_ws.malformed", "-e frame.number"), std::vector<std::string>{});
}

}  // namespace
