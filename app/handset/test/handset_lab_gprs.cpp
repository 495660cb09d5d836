// The whole booted handset on the test network's GPRS cell (virtual Um, real
// time), the default card, test processes in the MMI's, the data connection
// manager's and the IP stack's places: the GPRS attach from power-on asked
// for as a class switch, a PDP context through the GGSN, pings and UDP
// echoes through it, the switch-off detach; the SGSN's and GGSN's VTYs and
// the Gb and GTP capture read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "accessi.h"
#include "dmm.h"
#include "gmm0int.h"
#include "handsetlab.h"
#include "l1t.h"
#include "lint.h"
#include "llc.h"
#include "llcframe.h"
#include "sm.h"
#include "mac.h"
#include "mac1rows.h"
#include "mma0int.h"
#include "rlu.h"
#include "sndcp.h"
#include "spn.h"
#include "spvgcalli.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

// Below this downlink frame number the PCU's request references name the
// frame 256 before the burst; the tests power on from here.
constexpr u32 kFirstFn = 42688;
// From here on the request references name the burst's own frame.
constexpr u32 kRightFrom = 42432;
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

// LLC frames on Gb from that time on whose FCS tshark finds correct, and
// those it finds incorrect.
std::pair<int, int> LlcFcs(const std::string& pcap, double since) {
  char t[32];
  std::snprintf(t, sizeof t, "%.3f", since);
  const std::string text = rrmlab::Run("tshark -n -r " + pcap +
                                       " -d udp.port==23000,gprs-ns -d udp.port==23001,gprs-ns -Y 'frame.time_epoch >= " +
                                       t + " && llcgprs' -V 2>/dev/null | grep -o 'FCS: 0x[0-9a-f]* ([a-z]*'");
  std::pair<int, int> n{0, 0};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find("(correct") != std::string::npos) ++n.first;
    if (line.find("(incorrect") != std::string::npos) ++n.second;
  }
  return n;
}

double WallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The packets SNDCP hands to the IP stack's place, copied as they pass.
std::vector<Bytes>* g_Npdus = nullptr;
void TapNpdus(t_MsgHeader* m) {
  if (g_Npdus != nullptr && m->v_OperationType == SN_NPDU_IND && m->v_Length >= sizeof(t_sn_NpduInd)) {
    const auto* n = reinterpret_cast<const t_sn_NpduInd*>(m);
    if (n->p_NpduPtr != nullptr)
      g_Npdus->push_back(Bytes(n->p_NpduPtr + n->v_NpduOffset, n->p_NpduPtr + n->v_NpduOffset + n->v_NpduLength));
  }
  handsetlab::Record(m);
}

// What the RLC/MAC test reads as it passes: the frame number of each
// downlink TBF establishment MAC gives the RLC downlink, the RLC downlink's
// release causes, the uplink LLC frames given to the RLC uplink, and the
// states MAC was found in.
struct TbfTap {
  std::vector<u32> dw_established;                // FN of RAL_DW_TBF_ESTABLISH_IND
  std::vector<u32> up_asked, up_established;      // FN of RAL_UP_TBF_ESTABLISH_REQ, _CNF
  std::vector<u32> dw_ended;                      // FN of MAC's abort or release confirmation
  std::vector<std::pair<u8, u32>> dw_releases;    // cause, FN of RAL_DW_TBF_RELEASE_REQ
  std::vector<Bytes> up_frames;                   // LLC frames to the RLC uplink
  std::vector<const t_OperationDescriptor*> mac_states;
  std::string trail;  // MAC's and RR's messages with their frame numbers
  u32 fn = 0;         // the frame number at the latest message
};
TbfTap* g_Tbf = nullptr;
void TapTbfs(t_MsgHeader* m) {
  if (g_Tbf != nullptr) {
    const u8 f = rtk_IdentityProcess(m->s_Transmitter), t = rtk_IdentityProcess(m->s_Receiver);
    const u32 fn = static_cast<u32>(*p_l1t_FrameNumber);
    g_Tbf->fn = fn;
    if (f == PROCESS_MAC && t == PROCESS_RLD && m->v_OperationType == RAL_DW_TBF_ESTABLISH_IND)
      g_Tbf->dw_established.push_back(fn);
    if (t == PROCESS_MAC && m->v_OperationType == RAL_UP_TBF_ESTABLISH_REQ) g_Tbf->up_asked.push_back(fn);
    if (f == PROCESS_MAC && m->v_OperationType == RAL_UP_TBF_ESTABLISH_CNF) g_Tbf->up_established.push_back(fn);
    if (f == PROCESS_MAC && t == PROCESS_RLD &&
        (m->v_OperationType == RAL_DW_TBF_ABORT_IND || m->v_OperationType == RAL_DW_TBF_RELEASE_CNF))
      g_Tbf->dw_ended.push_back(fn);
    if (f == PROCESS_RLD && t == PROCESS_MAC && m->v_OperationType == RAL_DW_TBF_RELEASE_REQ &&
        m->v_Length > sizeof(t_MsgHeader))
      g_Tbf->dw_releases.push_back({*reinterpret_cast<const u8*>(m + 1), fn});
    if (t == PROCESS_RLU && (m->v_OperationType == GRR_DATA_REQ || m->v_OperationType == GRR_UNITDATA_REQ) &&
        m->v_Length >= sizeof(t_MsgHeader) + 6) {
      u32 ptr = 0;
      std::memcpy(&ptr, m + 1, sizeof ptr);
      if (ptr != 0) {
        const u8* b = rtk_U32ToPtr<u8>(ptr);
        t_rlu_LlcFrameHeader h;
        std::memcpy(&h, b, sizeof h);
        g_Tbf->up_frames.push_back(Bytes(b + h.v_Offset, b + h.v_Offset + h.v_Size));
      }
    }
    if (f == PROCESS_MAC || t == PROCESS_MAC || f == PROCESS_RR || t == PROCESS_RR || t == PROCESS_RLU) {
      char b[40];
      std::snprintf(b, sizeof b, " %u>%u:%04X@%u", f, t, m->v_OperationType, fn);
      g_Tbf->trail += b;
    }
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_MAC, 0, &s);
    if (g_Tbf->mac_states.empty() || g_Tbf->mac_states.back() != s) g_Tbf->mac_states.push_back(s);
  }
  TapNpdus(m);
}

// One RLC/MAC block of the handset's air capture; -1 where the field is
// absent.
struct AirBlock {
  bool up = false;
  u32 fn = 0;
  int dl_type = -1, ul_type = -1, sp = -1, rrbp = -1, cv = -1, bsn = -1, ti = -1;
  u32 tlli = 0;
  int octets = 0;  // the block's length: 23, 34, 40 or 54 by coding scheme
};
std::vector<AirBlock> AirBlocks(const std::string& pcap) {
  std::istringstream in(rrmlab::Run(
      "tshark -n -r " + pcap +
      " -Y 'gsm_rlcmac' -T fields -E separator=/t -E occurrence=f -e gsmtap.uplink -e gsmtap.frame_nr "
      "-e gsm_rlcmac.dl.message_type -e gsm_rlcmac.ul.message_type -e gsm_rlcmac.s_p -e gsm_rlcmac.rrbp "
      "-e gsm_rlcmac.ul.cv -e gsm_rlcmac.bsn -e gsm_rlcmac.ti -e gsm_rlcmac.tlli -e gsmtap.hdr_len -e frame.len "
      "2>/dev/null"));
  std::vector<AirBlock> out;
  auto num = [](const std::string& t) { return t.empty() ? -1 : static_cast<int>(std::stol(t, nullptr, 0)); };
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream l(line);
    for (std::string x; std::getline(l, x, '\t');) f.push_back(x);
    f.resize(12);
    AirBlock b;
    b.up = f[0] == "1";
    b.fn = static_cast<u32>(num(f[1]));
    b.dl_type = num(f[2]);
    b.ul_type = num(f[3]);
    b.sp = num(f[4]);
    b.rrbp = num(f[5]);
    b.cv = num(f[6]);
    b.bsn = num(f[7]);
    b.ti = num(f[8]);
    b.tlli = f[9].empty() ? 0 : static_cast<u32>(std::stoul(f[9], nullptr, 16));
    // The GSMTAP header (hdr_len octets) on Ethernet, IPv4 and UDP.
    b.octets = num(f[11]) - 42 - std::max(num(f[10]), 0);
    out.push_back(b);
  }
  return out;
}

u16 InternetChecksum(const u8* p, size_t n) {
  u32 sum = 0;
  for (size_t i = 0; i + 1 < n; i += 2) sum += static_cast<u32>(p[i] << 8 | p[i + 1]);
  if (n % 2 != 0) sum += static_cast<u32>(p[n - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<u16>(~sum);
}

// An IPv4 ICMP echo (type 8 request, 0 reply) with that payload.
Bytes IcmpEcho(u8 type, const Bytes& src, const Bytes& dst, u16 id, u16 seq, const Bytes& payload) {
  Bytes p(28 + payload.size());
  const size_t total = p.size();
  p[0] = 0x45;
  p[2] = static_cast<u8>(total >> 8);
  p[3] = static_cast<u8>(total);
  p[4] = static_cast<u8>(seq >> 8);
  p[5] = static_cast<u8>(seq);
  p[8] = 64;
  p[9] = 1;
  std::copy(src.begin(), src.end(), p.begin() + 12);
  std::copy(dst.begin(), dst.end(), p.begin() + 16);
  const u16 h = InternetChecksum(p.data(), 20);
  p[10] = static_cast<u8>(h >> 8);
  p[11] = static_cast<u8>(h);
  p[20] = type;
  p[24] = static_cast<u8>(id >> 8);
  p[25] = static_cast<u8>(id);
  p[26] = static_cast<u8>(seq >> 8);
  p[27] = static_cast<u8>(seq);
  std::copy(payload.begin(), payload.end(), p.begin() + 28);
  const u16 c = InternetChecksum(p.data() + 20, total - 20);
  p[22] = static_cast<u8>(c >> 8);
  p[23] = static_cast<u8>(c);
  return p;
}

// An IPv4 UDP datagram (no UDP checksum) with that payload.
Bytes Udp(const Bytes& src, const Bytes& dst, u16 sport, u16 dport, u16 id, const Bytes& payload) {
  Bytes p(28 + payload.size());
  const size_t total = p.size();
  p[0] = 0x45;
  p[2] = static_cast<u8>(total >> 8);
  p[3] = static_cast<u8>(total);
  p[4] = static_cast<u8>(id >> 8);
  p[5] = static_cast<u8>(id);
  p[8] = 64;
  p[9] = 17;
  std::copy(src.begin(), src.end(), p.begin() + 12);
  std::copy(dst.begin(), dst.end(), p.begin() + 16);
  const u16 h = InternetChecksum(p.data(), 20);
  p[10] = static_cast<u8>(h >> 8);
  p[11] = static_cast<u8>(h);
  const size_t udp = total - 20;
  p[20] = static_cast<u8>(sport >> 8);
  p[21] = static_cast<u8>(sport);
  p[22] = static_cast<u8>(dport >> 8);
  p[23] = static_cast<u8>(dport);
  p[24] = static_cast<u8>(udp >> 8);
  p[25] = static_cast<u8>(udp);
  std::copy(payload.begin(), payload.end(), p.begin() + 28);
  return p;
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
  // Powered on, registered, attached from the MMI's class switch.
  void AttachedFromPowerOn(const std::string& pcap) {
    ASSERT_TRUE(net.Ready()) << net.Error();
    ASSERT_EQ(net.mode, "gprs");
    ASSERT_TRUE(AwaitFrame()) << "no downlink frame at " << kFirstFn;
    // The SGSN keeps an MS's contexts across a new attach by IMSI: what an
    // earlier test left there goes first.
    rrmlab::Vty(net, "sgsn", "update-subscriber imsi " + std::string(kImsi) + " cancel update-procedure");
    powered = std::chrono::steady_clock::now();
    Start(pcap, {PROCESS_GMM, PROCESS_LLM, PROCESS_MAC, PROCESS_RLD, PROCESS_SM, PROCESS_SPG, PROCESS_SN});
    if (HasFatalFailure()) return;
    if (g_Tbf != nullptr) p_RtkProcessTracePoint2 = TapTbfs;
    if (multislot != 0) hs().Inject([c = multislot] { lint02_02SetMultislotClass(c); });
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
    at_switch = seen.size();
    since = WallNow();
    SwitchClass(1);
    ASSERT_TRUE(hs().RunUntil([this] { return Attached(); }, 120 * kSecond)) << GmmTrail();
    attached_at = {hs().Now(), std::chrono::duration<double>(std::chrono::steady_clock::now() - powered).count()};
    // MM's own location updating suspends GPRS; the test goes on once MM
    // has asked RR for its connection, is registered again and GPRS
    // resumed (MM is still in its updated state when GMM's answer is sent).
    ASSERT_TRUE(hs().RunUntil(
        [this] {
          bool lu = false;
          for (size_t i = at_switch; i < seen.size() && !lu; ++i)
            lu = seen[i].from == PROCESS_MM && seen[i].to == PROCESS_RR && seen[i].op == RR_ESTABLISH_REQ;
          return lu && !Sent(PROCESS_GMM, PROCESS_MM, MMGM_LAU_REJ).empty() && State(PROCESS_MM) == s_mm_IdleUpdated &&
                 v_gmm_LlcSuspended == 0;
        },
        90 * kSecond))
        << "MM " << mma99_02GetMMState() << MmGmmTrail(at_switch);
  }
  size_t at_switch = 0;  // the first message seen after the class switch
  u8 multislot = 0;      // the multislot class stored before the attach; 0 keeps the card's
  std::chrono::steady_clock::time_point powered;
  std::pair<u64, double> attached_at;  // virtual ns and wall s after power-on
  double since = 0;      // the switch's wall-clock time
  // The data connection manager's request for a context on APN internet
  // (IPv4, any address), its QoS with that reliability class.
  void ActivatePdp(u8 reliability) {
    t_spg_PdpActivateReq q{};
    t_spg_GprsBearerProfile& p = q.s_GprsBearerProfile;
    p.s_Qos = {0, reliability, 0, 0, 0};
    p.s_PdpType = {0x01, 0x21};
    p.s_Apn.v_Length = 8;
    std::memcpy(p.s_Apn.a_ApnValue, "internet", 8);
    q.v_Process = PROCESS_PPP;  // the IP stack's place
    q.v_Instance = 0;
    const u8* b = reinterpret_cast<const u8*>(&q) + sizeof(t_MsgHeader);
    Send(PROCESS_DCM, PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_REQ, Bytes(b, b + sizeof q - sizeof(t_MsgHeader)));
  }
  // The supervisor's answer to the data connection manager, with its body
  // (from the nth message seen on); null while none came.
  const handsetlab::Seen* ToDcm(t_OperationType op, size_t from) const {
    for (size_t i = from; i < seen.size(); ++i)
      if (seen[i].from == PROCESS_SPG && seen[i].to == PROCESS_DCM && seen[i].op == op) return &seen[i];
    return nullptr;
  }
  // The messages of these processes from the nth seen on, with their
  // virtual time.
  std::string TrailOf(std::initializer_list<u8> processes, size_t from) const {
    std::string t = "\nmessages:";
    char b[40];
    for (size_t i = from; i < seen.size(); ++i) {
      const handsetlab::Seen& s = seen[i];
      bool hit = false;
      for (u8 p : processes) hit = hit || s.from == p || s.to == p;
      if (!hit) continue;
      std::snprintf(b, sizeof b, " %u>%u:%04X@%.1f", s.from, s.to, s.op, s.at / 1e9);
      t += b;
    }
    return t;
  }
  // A context on APN internet active (reliability class 3): its address
  // and NSAPI.
  void ActiveContext(Bytes* address, u8* nsapi) {
    const size_t from = seen.size();
    ActivatePdp(3);
    ASSERT_TRUE(hs().RunUntil([&] { return ToDcm(APPI_GCALL_PDP_ACTIVATE_CNF, from) != nullptr; }, 60 * kSecond))
        << TrailOf({PROCESS_SM, PROCESS_SPG, PROCESS_SN, PROCESS_GMM}, from);
    const handsetlab::Seen* cnf = ToDcm(APPI_GCALL_PDP_ACTIVATE_CNF, from);
    t_spg_PdpActivateCnf c{};
    std::memcpy(reinterpret_cast<u8*>(&c) + sizeof(t_MsgHeader), cnf->body.data(),
                std::min(cnf->body.size(), sizeof c - sizeof(t_MsgHeader)));
    ASSERT_EQ(c.s_PdpAddressInfo.v_Length, 4);
    *address = Bytes(c.s_PdpAddressInfo.a_AddressInfo, c.s_PdpAddressInfo.a_AddressInfo + 4);
    *nsapi = c.v_Nsapi;
  }
  // The context released on the data connection manager's request: the
  // network keeps none for the next test on the shared cell.
  void ReleaseContext(u8 nsapi) {
    const size_t from = seen.size();
    Send(PROCESS_DCM, PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ, {nsapi});
    EXPECT_TRUE(hs().RunUntil([&] { return ToDcm(APPI_GCALL_PDP_DEACTIVATE_CNF, from) != nullptr; }, 60 * kSecond));
  }
  // An N-PDU from the IP stack's place to SNDCP, in a block of the
  // stack's uplink pool as the stack sends them.
  void SendNpdu(u8 nsapi, const Bytes& packet) {
    hs().Inject([nsapi, packet] {
      constexpr u8 kFront = 4;
      auto* block = static_cast<u8*>(dmm0_4GetMemoryNoTrap(23, 0, static_cast<u32>(packet.size() + kFront)));
      if (block == nullptr) return;
      std::memcpy(block + kFront, packet.data(), packet.size());
      auto* m = static_cast<t_sn_NpduReq*>(RtkGetMemory(sizeof(t_sn_NpduReq)));
      *m = t_sn_NpduReq{};
      m->s_Header.v_Length = sizeof(t_sn_NpduReq);
      m->s_Header.v_OperationType = SN_NPDU_REQ;
      m->s_Header.s_Transmitter = rtk_MakeIdentity(0, PROCESS_PPP);
      m->s_Header.s_Receiver = rtk_MakeIdentity(0, PROCESS_SN);
      m->p_NpduPtr = block;
      m->v_NpduLength = static_cast<u16>(packet.size());
      m->v_NpduOffset = kFront;
      m->v_Nsapi = nsapi;
      m->v_HeaderCompType = m->v_DataCompType = SN_NOT_COMPRESSED;
      Rtk05_10SendFilledMsgToProcess(&m->s_Header);
    });
  }
  void TapDownlink() {
    g_Npdus = &npdus;
    p_RtkProcessTracePoint2 = TapNpdus;
  }
  void TearDown() override {
    g_Npdus = nullptr;
    g_Tbf = nullptr;
    handsetlab::LabHandset::TearDown();
  }
  std::vector<Bytes> npdus;  // what SNDCP gave the IP stack's place
  void ContextActivatedAndReleased(u8 reliability, const std::string& pcap);
  void OutageEndsCleanly(const std::string& element, const std::string& pcap);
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
  // The one GMM gave LLC for the request (after the start's unassignment).
  std::string given;
  bool ours = false;
  for (const handsetlab::Seen& a : Sent(PROCESS_GMM, PROCESS_LLM, LLM_ASSIGN_REQ)) {
    t_llm_AssignReq r{};
    if (a.body.size() < sizeof r) continue;
    std::memcpy(&r, a.body.data(), sizeof r);
    ours = ours || r.v_TLLI == tlli;
    given += " " + std::to_string(r.v_TLLI);
  }
  EXPECT_TRUE(ours) << tlli << " not among" << given;
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
}

// From power-on, registered, the MMI's class switch: MM asks for the
// combined attach, the SGSN accepts GPRS only without a cause. GMM is
// attached (P-TMSI, RAI 001-01-1-0, LLC on the new local TLLI, ATTACH
// COMPLETE) and MM registers by its own location updating.
TEST_F(HandsetLabGprs, AttachesFromPowerOn) {
  AttachedFromPowerOn("handset_lab_gprs_attach.pcap");
  if (HasFatalFailure()) return;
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
  bool lu = false;
  for (size_t i = at_switch; i < seen.size(); ++i)
    lu = lu || (seen[i].from == PROCESS_MM && seen[i].to == PROCESS_RR && seen[i].op == RR_ESTABLISH_REQ);
  EXPECT_TRUE(lu) << Trail();
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  // The packet assignments name one carrier (HSN 0xFF): no HSN report.
  const std::string reports = GdAtLevel(DIN_GD_NON_BLOCKING);
  std::printf("[ figures ] non-blocking reports:%s\n", reports.c_str());
  EXPECT_EQ(reports.find("13080002"), std::string::npos) << reports;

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
  const std::pair<int, int> fcs = LlcFcs(net.dir + "/air.pcap", since);
  EXPECT_GE(fcs.first, 4);
  EXPECT_EQ(fcs.second, 0);
}

// Attached, the data connection manager's place asks the supervisor for a
// context on APN internet with that reliability class: the accept carries
// an address of the GGSN's pool, the GGSN lists the context; released
// again on request, nothing left in the pools.
void HandsetLabGprs::ContextActivatedAndReleased(u8 reliability, const std::string& pcap) {
  AttachedFromPowerOn(pcap);
  if (HasFatalFailure()) return;
  const u32 blocks = FewestBlocksInUse(2 * kSecond);
  const size_t from = seen.size();
  since = WallNow();
  ActivatePdp(reliability);
  ASSERT_TRUE(hs().RunUntil(
      [&] {
        return ToDcm(APPI_GCALL_PDP_ACTIVATE_CNF, from) != nullptr || ToDcm(APPI_GCALL_PDP_ACTIVATE_ERR, from) != nullptr;
      },
      60 * kSecond))
      << GmmTrail();
  const handsetlab::Seen* cnf = ToDcm(APPI_GCALL_PDP_ACTIVATE_CNF, from);
  // SM's request leaves at once: RLC asks MAC for the uplink TBF without
  // waiting for RR's next cell indication (RR used to stay in GSM idle
  // after MM's location updating, about 28 s here).
  {
    size_t data = seen.size(), tbf = seen.size(), cell = seen.size();
    for (size_t i = from; i < seen.size(); ++i) {
      const handsetlab::Seen& s = seen[i];
      if (data == seen.size() && s.from == PROCESS_LLM && s.to == PROCESS_RLU && s.op == GRR_DATA_REQ) data = i;
      if (data < i && tbf == seen.size() && s.to == PROCESS_MAC && s.op == RAL_UP_TBF_ESTABLISH_REQ) tbf = i;
      if (data < i && cell == seen.size() && s.from == PROCESS_RR && s.to == PROCESS_MM && s.op == RR_ACT_IND) cell = i;
    }
    ASSERT_LT(tbf, seen.size()) << GmmTrail();
    EXPECT_LT(tbf, cell) << "the uplink TBF waited for a cell indication" << MmGmmTrail(at_switch);
    std::printf("[ figures ] SM's first frame to the uplink TBF request: %.2f s\n",
                (seen[tbf].at - seen[data].at) / 1e9);
  }
  const std::string trail = TrailOf({PROCESS_SM, PROCESS_SMR, PROCESS_SPG, PROCESS_SN, PROCESS_GMM, PROCESS_LLM}, from);
  ASSERT_NE(cnf, nullptr) << trail;
  t_spg_PdpActivateCnf c{};
  std::memcpy(reinterpret_cast<u8*>(&c) + sizeof(t_MsgHeader), cnf->body.data(),
              std::min(cnf->body.size(), sizeof c - sizeof(t_MsgHeader)));
  EXPECT_EQ(c.v_Nsapi, 5);
  // A lower class is checked only where the SGSN grants it.
  if (reliability < 3 && c.s_Qos.v_ReliabilityClass != reliability) {
    ReleaseContext(c.v_Nsapi);
    GTEST_SKIP() << "the SGSN granted reliability class " << int{c.s_Qos.v_ReliabilityClass} << ", not "
                 << int{reliability};
  }
  ASSERT_EQ(c.s_PdpAddressInfo.v_Length, 4);
  const u8* a = c.s_PdpAddressInfo.a_AddressInfo;
  EXPECT_TRUE(a[0] == 10 && a[1] == 45) << int{a[0]} << "." << int{a[1]} << "." << int{a[2]} << "." << int{a[3]};
  char address[20];
  std::snprintf(address, sizeof address, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
  const std::string pdp = Vty("ggsn", "show pdp-context ggsn ggsn0");
  EXPECT_NE(pdp.find(kImsi), std::string::npos) << pdp;
  EXPECT_NE(pdp.find(address), std::string::npos) << pdp;

  // Released on request: the GGSN no longer lists it.
  const size_t at_release = seen.size();
  Send(PROCESS_DCM, PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ, {c.v_Nsapi});
  ASSERT_TRUE(hs().RunUntil([&] { return ToDcm(APPI_GCALL_PDP_DEACTIVATE_CNF, at_release) != nullptr; },
                            60 * kSecond))
      << GmmTrail();
  std::string after;
  for (int i = 0; i < 10; ++i) {
    after = Vty("ggsn", "show pdp-context ggsn ggsn0");
    if (after.find(address) == std::string::npos) break;
    hs().RunUntil([] { return false; }, kSecond);
  }
  EXPECT_EQ(after.find(address), std::string::npos) << after;
  // Nothing of the context is left in the pools.
  EXPECT_LE(FewestBlocksInUse(2 * kSecond), blocks);
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  // Gb: ACTIVATE PDP CONTEXT REQUEST, ACCEPT, then the deactivation.
  // The capture reaches its file late: read until the deactivation is there.
  std::string sm;
  for (int i = 0; i < 10 && sm.find("0x46 0x47") == std::string::npos; ++i) {
    if (i > 0) hs().RunUntil([] { return false; }, kSecond);
    sm.clear();
    for (const std::string& t :
         GbFields(net.dir + "/air.pcap", since, "gsm_a.dtap.msg_sm_type", "-e gsm_a.dtap.msg_sm_type"))
      sm += t + " ";
  }
  EXPECT_EQ(sm.substr(0, 5), "0x41 ") << sm;
  EXPECT_NE(sm.find("0x42 "), std::string::npos) << sm;
  EXPECT_NE(sm.find("0x46 0x47"), std::string::npos) << sm;
  EXPECT_EQ(GbFields(net.dir + "/air.pcap", since, "_ws.malformed", "-e frame.number"), std::vector<std::string>{});
  EXPECT_EQ(LlcFcs(net.dir + "/air.pcap", since).second, 0);
}

TEST_F(HandsetLabGprs, ActivatesAPdpContext) { ContextActivatedAndReleased(3, "handset_lab_gprs_pdp.pcap"); }

// The same with reliability class 2: LLC in acknowledged mode on the
// context's SAPI.
TEST_F(HandsetLabGprs, ActivatesAnAcknowledgedPdpContext) {
  ContextActivatedAndReleased(2, "handset_lab_gprs_pdp_ack.pcap");
}

// Attached with a context active, the switch-off from the MMI's place:
// GMM's power-off DETACH REQUEST reaches the SGSN, which forgets the MS,
// and the context is gone at the GGSN.
TEST_F(HandsetLabGprs, SwitchOffDetachesAndTheContextGoes) {
  AttachedFromPowerOn("handset_lab_gprs_detach.pcap");
  if (HasFatalFailure()) return;
  const size_t from = seen.size();
  ActivatePdp(3);
  ASSERT_TRUE(hs().RunUntil([&] { return ToDcm(APPI_GCALL_PDP_ACTIVATE_CNF, from) != nullptr; }, 60 * kSecond))
      << TrailOf({PROCESS_SM, PROCESS_SPG, PROCESS_SN, PROCESS_GMM}, from);
  ASSERT_NE(Vty("ggsn", "show pdp-context ggsn ggsn0").find(kImsi), std::string::npos);

  since = WallNow();
  const size_t mark = seen.size();
  FromMmi(PROCESS_ACC, APPI_ACC_SWITCH_OFF_REQ, {0, 0, 0, 0});
  ASSERT_TRUE(hs().RunUntil([&] { return !Of(APPI_ACC_SWITCH_OFF_CNF, mark).empty(); }, 60 * kSecond))
      << TrailOf({PROCESS_GMM, PROCESS_LLM, PROCESS_SM, PROCESS_SPG}, mark);
  std::string sgsn, ggsn;
  for (int i = 0; i < 15; ++i) {
    sgsn = Vty("sgsn", "show mm-context imsi " + std::string(kImsi));
    ggsn = Vty("ggsn", "show pdp-context ggsn ggsn0");
    if (sgsn.find("No MM context") != std::string::npos && ggsn.find(kImsi) == std::string::npos) break;
    if (hs().Powered()) {
      hs().RunUntil([] { return false; }, kSecond);
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
  std::printf("[ figures ] from the switch-off:%s\n", TrailOf({PROCESS_MM, PROCESS_GMM, PROCESS_MAC}, mark).c_str());
  EXPECT_NE(sgsn.find("No MM context"), std::string::npos)
      << sgsn << TrailOf({PROCESS_GMM, PROCESS_LLM, PROCESS_MAC, PROCESS_RLD}, mark);
  EXPECT_EQ(ggsn.find(kImsi), std::string::npos) << ggsn;
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  // Gb: the DETACH REQUEST, type "power switched off".
  std::vector<std::string> detach;
  for (int i = 0; i < 10 && detach.empty(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    detach = GbFields(net.dir + "/air.pcap", since, "gsm_a.dtap.msg_gmm_type == 0x05", "-e gsm_a.gm.gmm.power_off");
  }
  ASSERT_FALSE(detach.empty());
  EXPECT_TRUE(detach[0] == "1" || detach[0] == "True") << detach[0];
  EXPECT_EQ(GbFields(net.dir + "/air.pcap", since, "_ws.malformed", "-e frame.number"), std::vector<std::string>{});
}

// A context active, the IP stack's place sends ICMP echo requests of 56
// and 1,400 octets to the GGSN's address: the replies come back with the
// same identifier, sequence and data. Then the GGSN's side pings the
// handset's address ten times through apn0 and the test's responder
// answers each.
TEST_F(HandsetLabGprs, PingsThroughTheGgsn) {
  AttachedFromPowerOn("handset_lab_gprs_ping.pcap");
  if (HasFatalFailure()) return;
  Bytes address;
  u8 nsapi = 0;
  ActiveContext(&address, &nsapi);
  if (HasFatalFailure()) return;
  TapDownlink();
  const Bytes ggsn = {10, 45, 0, 1};
  u16 seq = 1;
  for (size_t size : {size_t{56}, size_t{1400}}) {
    SCOPED_TRACE(size);
    Bytes payload(size);
    for (size_t i = 0; i < size; ++i) payload[i] = static_cast<u8>(i * 7 + size);
    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered; ++attempt, ++seq) {
      const Bytes want = IcmpEcho(0, ggsn, address, 0x4242, seq, payload);
      SendNpdu(nsapi, IcmpEcho(8, address, ggsn, 0x4242, seq, payload));
      answered = hs().RunUntil(
          [&] {
            for (const Bytes& p : npdus)
              if (p.size() == want.size() && p[9] == 1 && std::equal(p.begin() + 12, p.begin() + 20, want.begin() + 12) &&
                  std::equal(p.begin() + 20, p.end(), want.begin() + 20))
                return true;
            return false;
          },
          20 * kSecond);
    }
    EXPECT_TRUE(answered) << npdus.size() << " packets came" << TrailOf({PROCESS_SN, PROCESS_SPG}, 0);
  }

  // From the GGSN's side: ten pings, each answered by the responder here.
  const std::string target = std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
                             std::to_string(address[2]) + "." + std::to_string(address[3]);
  std::future<std::string> ping = std::async(std::launch::async, [target] {
    return rrmlab::Run("ping -n -I apn0 -c 10 -i 0.5 -W 10 " + target + " 2>&1");
  });
  size_t answered_upto = npdus.size();
  hs().RunUntil(
      [&] {
        for (; answered_upto < npdus.size(); ++answered_upto) {
          const Bytes& p = npdus[answered_upto];
          if (p.size() < 28 || p[9] != 1 || p[20] != 8) continue;
          Bytes r = p;
          std::copy(p.begin() + 16, p.begin() + 20, r.begin() + 12);
          std::copy(p.begin() + 12, p.begin() + 16, r.begin() + 16);
          r[20] = 0;
          r[22] = r[23] = 0;
          const u16 c = InternetChecksum(r.data() + 20, r.size() - 20);
          r[22] = static_cast<u8>(c >> 8);
          r[23] = static_cast<u8>(c);
          SendNpdu(nsapi, r);
        }
        return ping.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      },
      120 * kSecond);
  ASSERT_EQ(ping.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const std::string out = ping.get();
  EXPECT_NE(out.find("10 packets transmitted, 10 received"), std::string::npos) << out;
  ReleaseContext(nsapi);
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  // GTP on the loopback carries the echoes inside.
  std::vector<std::string> gtp;
  for (int i = 0; i < 10 && gtp.size() < 24; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    gtp = GbFields(net.dir + "/air.pcap", since, "gtp && icmp", "-e icmp.type");
  }
  EXPECT_GE(gtp.size(), 24u);
  EXPECT_EQ(GbFields(net.dir + "/air.pcap", since, "_ws.malformed", "-e frame.number"), std::vector<std::string>{});
  EXPECT_EQ(LlcFcs(net.dir + "/air.pcap", since).second, 0);
}

// The SGSN configured to propose RFC 1144 header compression: with the
// activation's accept it sends its XID on SAPI 3 with the proposal for the
// context's NSAPI. SNDCP's own XID of the activation is then running, and
// the entity ignores a network XID command meanwhile (its rule), so the
// proposal is normally left unanswered; should it reach SNDCP, the answer
// refuses the entity and the SGSN logs the refusal. Either way the context
// stays up and an ICMP echo of 1,400 octets goes segmented at the
// network's N201-U each way. The SGSN's setting is put back however the
// test ends.
TEST_F(HandsetLabGprs, ContextStaysUpWhenTheSgsnProposesHeaderCompression) {
  AttachedFromPowerOn("handset_lab_gprs_rfc1144.pcap");
  if (HasFatalFailure()) return;
  struct Restore {
    const netlab::Network& n;
    ~Restore() {
      rrmlab::Vty(n, "sgsn", std::vector<std::string>{"configure terminal", "sgsn", "no compression rfc1144", "end"});
    }
  };
  rrmlab::Vty(net, "sgsn",
              std::vector<std::string>{"configure terminal", "sgsn", "compression rfc1144 active slots 8", "exit",
                                       "log stderr", "logging level sndcp debug", "end"});
  Restore restore{net};
  const size_t log_from = rrmlab::Log(net, "sgsn").size();
  const size_t from = seen.size();
  Bytes address;
  u8 nsapi = 0;
  ActiveContext(&address, &nsapi);
  if (HasFatalFailure()) return;
  TapDownlink();
  const Bytes ggsn = {10, 45, 0, 1};
  Bytes payload(1400);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<u8>(i * 13 + 5);
  bool answered = false;
  for (u16 seq = 1; seq <= 3 && !answered; ++seq) {
    const Bytes want = IcmpEcho(0, ggsn, address, 0x1144, seq, payload);
    SendNpdu(nsapi, IcmpEcho(8, address, ggsn, 0x1144, seq, payload));
    answered = hs().RunUntil(
        [&] {
          for (const Bytes& p : npdus)
            if (p.size() == want.size() && p[9] == 1 && std::equal(p.begin() + 20, p.end(), want.begin() + 20))
              return true;
          return false;
        },
        20 * kSecond);
  }
  EXPECT_TRUE(answered) << npdus.size() << " packets came" << TrailOf({PROCESS_SN, PROCESS_SPG}, from);
  // Still up at the GGSN after the exchange.
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
  const std::string pdp = Vty("ggsn", "show pdp-context ggsn ggsn0");
  EXPECT_NE(pdp.find(text), std::string::npos) << pdp;
  // Where the proposal reached SNDCP, its answer refused it.
  bool indicated = false;
  for (size_t i = from; i < seen.size(); ++i)
    indicated = indicated || (seen[i].to == PROCESS_SN && seen[i].op == LL_XID_IND && seen[i].body.size() > 5 &&
                              seen[i].body[offsetof(t_ll_XidInd, v_L3XIDLgth)] != LL_NO_L3XID);
  std::string log = rrmlab::Log(net, "sgsn");
  log = log.size() > log_from ? log.substr(log_from) : "";
  if (indicated) {
    EXPECT_NE(log.find("Rejecting RFC1144 header compression"), std::string::npos) << log;
  } else {
    std::printf("[ figures ] the SGSN's XID crossed SNDCP's own and was ignored by the entity\n");
  }
  EXPECT_EQ(log.find("Accepting RFC1144"), std::string::npos) << log;
  ReleaseContext(nsapi);
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  // On Gb: the SGSN's XID with the proposal on SAPI 3 for NSAPI 5, the
  // echoes' SN-PDUs on SAPI 3; nothing malformed, every FCS right.
  std::vector<std::string> xid;
  for (int i = 0; i < 10 && xid.empty(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    xid = GbFields(net.dir + "/air.pcap", since,
                   "bssgp.pdu_type == 0 && llcgprs.sapib == 3 && sndcpxid.rfc1144_s0 && sndcpxid.nsapi5 == 1",
                   "-e frame.number");
  }
  EXPECT_FALSE(xid.empty());
  EXPECT_FALSE(GbFields(net.dir + "/air.pcap", since, "sndcp && llcgprs.sapib == 3", "-e frame.number").empty());
  EXPECT_EQ(GbFields(net.dir + "/air.pcap", since, "_ws.malformed", "-e frame.number"), std::vector<std::string>{});
  EXPECT_EQ(LlcFcs(net.dir + "/air.pcap", since).second, 0);
}

// RLC/MAC on the air and at the packet control unit through an attach, a
// context, echoes of 56 and 1,400 octets and the release: the downlink
// TBFs assigned (PACKET DOWNLINK ASSIGNMENT on PACCH beside an uplink TBF,
// IMMEDIATE ASSIGNMENT on CCCH in idle) reach the RLC downlink, every
// polled downlink block is answered at its RRBP frame (Packet Downlink
// Ack/Nack or Packet Control Acknowledgement), the uplink data blocks count
// down to CV 0 with the TLLI while contention is open, the uplink LLC
// frames arrive unchanged on Gb, and the PCU's log shows no poll timeout,
// no N3101/N3103/N3105 expiry and both kinds of TBF ended normally.
TEST_F(HandsetLabGprs, TbfsOnTheAirAndAtThePcu) {
  // The PCU's TBF life cycle and polls at info level.
  rrmlab::Vty(net, "pcu", std::vector<std::string>{"configure terminal", "log stderr", "logging level tbf info",
                                                   "logging level tbfdl info", "logging level tbful info",
                                                   "logging level rlcmac info", "end"});
  const size_t pcu_from = rrmlab::Log(net, "pcu").size();
  const double started = WallNow();
  TbfTap tap;
  g_Tbf = &tap;
  AttachedFromPowerOn("mac_lab_transfer.pcap");
  if (HasFatalFailure()) return;
  g_Npdus = &npdus;
  Bytes address;
  u8 nsapi = 0;
  ActiveContext(&address, &nsapi);
  if (HasFatalFailure()) return;
  const Bytes ggsn = {10, 45, 0, 1};
  u16 seq = 1;
  for (size_t size : {size_t{56}, size_t{1400}, size_t{1400}}) {
    Bytes payload(size);
    for (size_t i = 0; i < size; ++i) payload[i] = static_cast<u8>(i * 5 + size);
    const size_t before = npdus.size();
    SendNpdu(nsapi, IcmpEcho(8, address, ggsn, 0x4343, seq++, payload));
    EXPECT_TRUE(hs().RunUntil([&] { return npdus.size() > before; }, 20 * kSecond)) << size;
  }
  ReleaseContext(nsapi);
  // The downlink TBF of the deactivation's accept ends with the final
  // acknowledgement (release cause 3) once the PCU has no more to send.
  const size_t releases = tap.dw_releases.size();
  const bool final_ack = hs().RunUntil(
      [&] {
        for (size_t i = releases; i < tap.dw_releases.size(); ++i)
          if (tap.dw_releases[i].first == 3) return true;
        return false;
      },
      30 * kSecond);
  EXPECT_TRUE(final_ack) << TrailOf({PROCESS_MAC, PROCESS_RLD}, at_switch);
  std::string pcu;
  for (int i = 0; i < 20; ++i) {
    if (i > 0) hs().RunUntil([] { return false; }, kSecond);
    pcu = rrmlab::Log(net, "pcu");
    pcu = pcu.size() > pcu_from ? pcu.substr(pcu_from) : "";
    if (pcu.find("DIR=DL STATE=WAIT_RELEASE) free") != std::string::npos) break;
  }
  g_Tbf = nullptr;
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  const u32 local_tlli = v_gmm_Tlli;

  // MAC ran a downlink TBF, alone or beside an uplink one.
  bool dw = false;
  for (const t_OperationDescriptor* st : tap.mac_states)
    dw = dw || st == s_mac_DwTbfEstablished || st == s_mac_UpAndDwTbfEstablished;
  EXPECT_TRUE(dw);
  ASSERT_FALSE(tap.dw_established.empty());
  // The capture is whole once the handset has stopped.
  p_RtkProcessTracePoint2 = handsetlab::g_Previous;
  handset.reset();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  const std::string air = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(air), "");
  const std::vector<AirBlock> blocks = AirBlocks(air);
  ASSERT_FALSE(blocks.empty());
  const u32 end_fn = blocks.back().fn;

  // The PCU, for this handset's TLLIs (an earlier handset's TBFs may
  // time out in the same lines): no poll left unanswered, no counter run
  // out; TBFs ended normally (the uplink's once its final Ack/Nack was
  // acknowledged, the downlink's after the final acknowledgement).
  std::vector<u32> tllis{local_tlli};
  for (const AirBlock& b : blocks)
    if (b.ti == 1 && std::find(tllis.begin(), tllis.end(), b.tlli) == tllis.end()) tllis.push_back(b.tlli);
  std::string faults;
  std::istringstream lines(pcu);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("poll timeout") == std::string::npos && line.find("exceeded") == std::string::npos) continue;
    const size_t at = line.find("TLLI=0x");
    if (at == std::string::npos) continue;
    const u32 t = static_cast<u32>(std::stoul(line.substr(at + 7, 8), nullptr, 16));
    if (std::find(tllis.begin(), tllis.end(), t) != tllis.end()) faults += line + "\n";
  }
  EXPECT_EQ(faults, "");
  EXPECT_NE(pcu.find("FINAL_UL_ACK_CONFIRMED"), std::string::npos);
  EXPECT_NE(pcu.find("DIR=UL STATE=FINISHED) free"), std::string::npos);
  EXPECT_NE(pcu.find("DIR=DL STATE=WAIT_RELEASE) free"), std::string::npos);

  // Downlink assignments: PACCH's, and CCCH's for a downlink TBF (with
  // the TLLI); from the latest before each establishment to it, in frames.
  std::vector<u32> assigned;
  for (const AirBlock& b : blocks)
    if (!b.up && b.dl_type == 0x02) assigned.push_back(b.fn);
  for (const std::string& f : handsetlab::Fields(air, "gsm_a.dtap.msg_rr_type == 0x3f && gsm_a.rr.tlli",
                                                 {"gsmtap.frame_nr", "gsm_a.rr.dedicated_mode_or_tbf"}))
    if (f.size() > 2 && (std::stoi(f.substr(f.find('\t') + 1)) & 2) != 0) assigned.push_back(std::stoul(f));
  std::sort(assigned.begin(), assigned.end());
  ASSERT_FALSE(assigned.empty());
  std::string frames;
  for (u32 e : tap.dw_established) {
    auto it = std::upper_bound(assigned.begin(), assigned.end(), e);
    if (it == assigned.begin()) continue;
    frames += " " + std::to_string(e - *(it - 1));
  }
  std::printf("[ figures ] downlink TBF establishment, the PCU's assignment block to RAL_DW_TBF_ESTABLISH_IND, "
              "frames:%s\n", frames.c_str());

  // Every polled downlink block answered at its RRBP frame.
  int polls = 0, acknacks = 0, ctrl_acks = 0;
  std::string unanswered;
  for (const AirBlock& b : blocks) {
    if (b.up) {
      acknacks += b.ul_type == 0x02;
      ctrl_acks += b.ul_type == 0x01;
    }
    if (b.up || b.sp != 1 || b.rrbp < 0 || b.fn + 30 > end_fn) continue;
    // A polled data block while the handset holds no downlink TBF is the
    // PCU's for a TBF the handset has left (RR took MAC's TBFs away for
    // MM's connection, class B): not the handset's to answer.
    if (b.dl_type < 0) {
      u32 held = 0, ended = 0;
      for (u32 e : tap.dw_established)
        if (e <= b.fn + 30) held = std::max(held, e);
      for (u32 e : tap.dw_ended)
        if (e <= b.fn) ended = std::max(ended, e);
      if (held == 0 || ended > held) continue;
    }
    ++polls;
    static constexpr u32 kEarly[] = {13, 17, 21, 26}, kLate[] = {13, 18, 22, 26};
    bool answered = false;
    for (const AirBlock& u : blocks)
      answered = answered || (u.up && u.ul_type >= 0 && (u.fn == b.fn + kEarly[b.rrbp] || u.fn == b.fn + kLate[b.rrbp]));
    if (!answered) unanswered += " " + std::to_string(b.fn) + "/" + std::to_string(b.rrbp);
  }
  EXPECT_GT(polls, 0);
  EXPECT_EQ(unanswered, "") << "polled blocks (FN/RRBP) without an answer\nMAC and RR:" << tap.trail;
  EXPECT_GT(acknacks, 0);
  EXPECT_GT(ctrl_acks, 0);
  EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const AirBlock& b) { return !b.up && b.dl_type == 0x09; }))
      << "no Packet Uplink Ack/Nack";

  // Uplink data blocks: each TBF counts down by one a block (one
  // timeslot) to CV 0, resent blocks keep their CV, the TLLI they carry is
  // the random one or the P-TMSI's local one.
  std::string countdown, other_tlli;
  int last_bsn = -1, last_cv = -1, tbfs = 0, with_tlli = 0;
  u32 last_fn = 0;
  std::vector<int> cv_of(128, -1);
  for (const AirBlock& b : blocks) {
    if (!b.up || b.ul_type >= 0 || b.cv < 0 || b.bsn < 0) continue;
    if (b.ti == 1) {
      ++with_tlli;
      if (b.tlli >> 27 != 0x0F && b.tlli != local_tlli) other_tlli += " " + std::to_string(b.tlli);
    }
    // A new TBF starts at BSN 0 after one that counted down to 0 (blocks
    // sent again follow at once; a new TBF needs an assignment first).
    if (b.bsn == 0 && (last_bsn < 0 || (last_cv == 0 && b.fn > last_fn + 13))) {
      ++tbfs;
      std::fill(cv_of.begin(), cv_of.end(), -1);
    } else if (cv_of[b.bsn] >= 0) {
      if (cv_of[b.bsn] != b.cv) countdown += " resent BSN " + std::to_string(b.bsn) + " at " + std::to_string(b.fn);
      last_fn = b.fn;
      continue;
    } else if (b.bsn != (last_bsn + 1) % 128) {
      countdown += " BSN " + std::to_string(b.bsn) + " after " + std::to_string(last_bsn) + " at " + std::to_string(b.fn);
    } else if (last_cv != 15 && b.cv != last_cv - 1) {
      countdown += " CV " + std::to_string(b.cv) + " after " + std::to_string(last_cv) + " at " + std::to_string(b.fn);
    }
    cv_of[b.bsn] = b.cv;
    last_bsn = b.bsn;
    last_cv = b.cv;
    last_fn = b.fn;
  }
  EXPECT_GE(tbfs, 3);
  EXPECT_EQ(last_cv, 0);
  EXPECT_EQ(countdown, "");
  EXPECT_GT(with_tlli, 0);
  EXPECT_EQ(other_tlli, "");

  // The uplink LLC frames as the handset built them reach Gb unchanged.
  std::vector<std::string> gb;
  for (int i = 0; i < 10; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    gb = GbFields(net.dir + "/air.pcap", started, "bssgp.pdu_type == 0x01", "-e bssgp.llc_data");
    if (gb.size() >= tap.up_frames.size()) break;
  }
  std::string missing;
  for (const Bytes& f : tap.up_frames)
    if (std::find(gb.begin(), gb.end(), handsetlab::Hex(f)) == gb.end()) missing += " " + handsetlab::Hex(f);
  EXPECT_FALSE(tap.up_frames.empty());
  EXPECT_EQ(missing, "") << gb.size() << " frames on Gb";
}

// On a network whose PCU is set to one coding scheme (`cs N` and `cs max
// N`, one network per scheme): with a context active, echoes of 1,400
// octets go up in data blocks of that scheme only (the RLC uplink builds
// the blocks the PCU commands) and come back in blocks of it (the RLC
// downlink reads them). The echoes leave while the context's downlink TBF
// still runs (the uplink TBF asked for on PACCH).
TEST_F(HandsetLabGprs, RlcFollowsThePcusCodingScheme) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::string config = rrmlab::Vty(net, "pcu", "show running-config");
  std::smatch m;
  int cs = 0;
  if (std::regex_search(config, m, std::regex("\n cs ([1-4])\\s*\n")) &&
      config.find("\n cs max " + m[1].str()) != std::string::npos)
    cs = std::stoi(m[1]);
  if (cs == 0) GTEST_SKIP() << "the network's PCU is not set to one coding scheme";
  TbfTap tap;
  g_Tbf = &tap;
  AttachedFromPowerOn("handset_lab_gprs_cs.pcap");
  if (HasFatalFailure()) return;
  g_Npdus = &npdus;
  Bytes address;
  u8 nsapi = 0;
  ActiveContext(&address, &nsapi);
  if (HasFatalFailure()) return;
  const u32 from = tap.fn;
  const Bytes ggsn = {10, 45, 0, 1};
  int answered = 0;
  for (u16 seq = 1; seq <= 3; ++seq) {
    Bytes payload(1400);
    for (size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<u8>(k * 3 + seq);
    const Bytes want = IcmpEcho(0, ggsn, address, 0x4444, seq, payload);
    const size_t before = npdus.size();
    SendNpdu(nsapi, IcmpEcho(8, address, ggsn, 0x4444, seq, payload));
    answered += hs().RunUntil(
        [&] {
          for (size_t k = before; k < npdus.size(); ++k)
            if (npdus[k].size() == want.size() && std::equal(npdus[k].begin() + 20, npdus[k].end(), want.begin() + 20))
              return true;
          return false;
        },
        30 * kSecond);
  }
  const u32 to = tap.fn;
  EXPECT_EQ(answered, 3);
  ReleaseContext(nsapi);
  g_Tbf = nullptr;
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  p_RtkProcessTracePoint2 = handsetlab::g_Previous;
  handset.reset();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: captures not read";
  const std::string air = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(air), "");
  // Data blocks of the echoes, both ways, by their length.
  static constexpr int kOctets[] = {23, 34, 40, 54};
  std::map<int, int> up, down;
  for (const AirBlock& b : AirBlocks(air)) {
    if (b.fn < from || b.fn > to || b.ul_type >= 0 || b.dl_type >= 0 || b.bsn < 0) continue;
    ++(b.up ? up : down)[b.octets];
  }
  std::string seen_up, seen_down;
  for (const auto& [octets, n] : up) seen_up += " " + std::to_string(octets) + "x" + std::to_string(n);
  for (const auto& [octets, n] : down) seen_down += " " + std::to_string(octets) + "x" + std::to_string(n);
  std::printf("[ figures ] CS-%d: uplink data blocks (octets x count)%s; downlink%s\n", cs, seen_up.c_str(),
              seen_down.c_str());
  EXPECT_EQ(up.size(), 1u) << seen_up;
  EXPECT_GT(up[kOctets[cs - 1]], 0) << seen_up;
  // The PCU may send some downlink blocks in a lower scheme (seen with
  // CS-4: a few CS-3); those of the set scheme are read.
  EXPECT_GT(down[kOctets[cs - 1]], 0) << seen_down;
}

// A context active, the UDP echo service on the GGSN's address
// (tools/netlab/udpecho.py in the namespace) returns 1,000 datagrams of 1
// to 1,400 octets sent from the IP stack's place, eight in flight at most:
// every one back unchanged and in order. Not in the default run (over ten
// minutes on one timeslot).
TEST_F(HandsetLabGprs, UdpEchoThroughTheGgsn) {
  AttachedFromPowerOn("handset_lab_gprs_echo.pcap");
  if (HasFatalFailure()) return;
  Bytes address;
  u8 nsapi = 0;
  ActiveContext(&address, &nsapi);
  if (HasFatalFailure()) return;
  TapDownlink();
  const std::string pid = rrmlab::Run("python3 " FW_SOURCE_DIR "/tools/netlab/udpecho.py --port 7 --lifetime 1500 "
                                      ">/dev/null 2>&1 & echo $!");
  ASSERT_FALSE(pid.empty());
  hs().RunUntil([] { return false; }, kSecond);  // the service binds
  const Bytes ggsn = {10, 45, 0, 1};
  constexpr int kCount = 1000;
  constexpr int kWindow = 8;
  auto payload = [](int i) {
    Bytes b(1 + static_cast<size_t>(i) * 1399 / (kCount - 1));
    for (size_t j = 0; j < b.size(); ++j) b[j] = static_cast<u8>(i * 31 + j);
    return b;
  };
  int sent = 0, back = 0;
  std::string fault;
  size_t read = npdus.size();
  const auto t0 = std::chrono::steady_clock::now();
  hs().RunUntil(
      [&] {
        for (; read < npdus.size() && fault.empty(); ++read) {
          const Bytes& p = npdus[read];
          if (p.size() < 28 || p[9] != 17) continue;
          const Bytes want = Udp(ggsn, address, 7, 40000, 0, payload(back));
          if (p.size() != want.size() || !std::equal(p.begin() + 20, p.begin() + 24, want.begin() + 20) ||
              !std::equal(p.begin() + 28, p.end(), want.begin() + 28)) {
            fault = "datagram " + std::to_string(back) + " came back as " + std::to_string(p.size()) + " octets";
          }
          ++back;
        }
        while (fault.empty() && sent < kCount && sent - back < kWindow) {
          SendNpdu(nsapi, Udp(address, ggsn, 40000, 7, static_cast<u16>(sent), payload(sent)));
          ++sent;
        }
        return !fault.empty() || back == kCount;
      },
      1200 * kSecond);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("[ figures ] UDP echo: %d of %d datagrams back in %.1f s\n", back, kCount, s);
  rrmlab::Run("kill " + pid);
  ReleaseContext(nsapi);
  EXPECT_EQ(fault, "");
  EXPECT_EQ(back, kCount);
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
}

// Powered on at once on a network of its own that has just started: while
// the cell's frame number is below 42432 no assignment is taken from the
// PCU's request references (neither TBF is established there); the attach
// succeeds after that frame by the retries of the RLC uplink and GMM.
TEST_F(HandsetLabGprs, TakesNoEarlyAssignment) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  u32 first = 0;
  {
    netlab::Downlink dl(net);
    netlab::Block b;
    ASSERT_TRUE(dl.Open()) << dl.Error();
    ASSERT_TRUE(dl.Receive(b, 2000)) << "no downlink block";
    first = b.fn;
  }
  if (first >= kRightFrom) GTEST_SKIP() << "the network is at frame " << first << ", not below " << kRightFrom;
  rrmlab::Vty(net, "sgsn", "update-subscriber imsi " + std::string(kImsi) + " cancel update-procedure");
  TbfTap tap;
  g_Tbf = &tap;
  Start("handset_lab_gprs_early.pcap", {PROCESS_GMM, PROCESS_LLM, PROCESS_MAC, PROCESS_RLD});
  if (HasFatalFailure()) return;
  p_RtkProcessTracePoint2 = TapTbfs;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  SwitchClass(1);
  const bool attached = hs().RunUntil([this] { return Attached(); }, 420 * kSecond);
  const u32 at = tap.fn;
  std::printf("[ figures ] powered on at FN %u, first TBF request at FN %u, %zu requests, attached at FN %u\n", first,
              tap.up_asked.empty() ? 0 : tap.up_asked.front(), tap.up_asked.size(), at);
  ASSERT_TRUE(attached) << GmmTrail();
  ASSERT_FALSE(tap.up_asked.empty());
  EXPECT_LT(tap.up_asked.front(), kRightFrom) << "no access before frame " << kRightFrom;
  EXPECT_GE(at, kRightFrom);
  for (u32 fn : tap.up_established) EXPECT_GE(fn, kRightFrom) << "uplink TBF" << tap.trail;
  for (u32 fn : tap.dw_established) EXPECT_GE(fn, kRightFrom) << "downlink TBF" << tap.trail;
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
}

// The SGSN's GEA/1 (`encryption gea 1`) where its library offers it, else
// skipped with its answer: the attach is then ciphered and succeeds. The
// SGSN takes the setting even where it refuses it (its LLC then fails
// every UI frame): GEA/0 is set back before anything else.
TEST_F(HandsetLabGprs, AttachesWithGea1) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::vector<std::string> gea0 = {"configure terminal", "sgsn", "encryption gea 0", "end"};
  const std::string answer = rrmlab::Vty(
      net, "sgsn", std::vector<std::string>{"configure terminal", "sgsn", "encryption gea 1", "end"});
  const size_t refusal = answer.find('%');
  if (refusal != std::string::npos) {
    rrmlab::Vty(net, "sgsn", gea0);
    ASSERT_NE(rrmlab::Vty(net, "sgsn", "show running-config").find("encryption gea 0"), std::string::npos);
    GTEST_SKIP() << "the SGSN refuses GEA/1: " << answer.substr(refusal, answer.find('\n', refusal) - refusal);
  }
  AttachedFromPowerOn("handset_lab_gprs_gea1.pcap");
  rrmlab::Vty(net, "sgsn", gea0);
  if (HasFatalFailure()) return;
  EXPECT_EQ(a_llm_TLLIContext[1].v_CipheringAlgo, LL_GEA_1);
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
}

// Attached with a context active on a network of its own, an element is
// stopped (netlab.py kill) while echoes go up: the context's release on
// the data connection manager's request ends by SM's timer where no answer
// comes, the class switch to detached ends by GMM's; no blocking report,
// nothing left in the pools.
void HandsetLabGprs::OutageEndsCleanly(const std::string& element, const std::string& pcap) {
  AttachedFromPowerOn(pcap);
  if (HasFatalFailure()) return;
  const u32 blocks = FewestBlocksInUse(2 * kSecond);
  Bytes address;
  u8 nsapi = 0;
  ActiveContext(&address, &nsapi);
  if (HasFatalFailure()) return;
  TapDownlink();
  const Bytes ggsn = {10, 45, 0, 1};
  size_t at_kill = 0;
  for (u16 seq = 1; seq <= 6; ++seq) {
    Bytes payload(1400);
    for (size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<u8>(k + seq);
    SendNpdu(nsapi, IcmpEcho(8, address, ggsn, 0x4545, seq, payload));
    if (seq == 3) {
      hs().RunUntil([] { return false; }, kSecond);
      at_kill = seen.size();
      const std::string out = rrmlab::Run("python3 " FW_SOURCE_DIR "/tools/netlab/netlab.py kill --dir " + net.dir +
                                          " " + element + "; echo rc=$?");
      ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
    }
  }
  // 20 s for the echoes to end or fail and the network to react.
  hs().RunUntil([] { return false; }, 20 * kSecond);
  const size_t at_release = seen.size();
  const size_t reported = Sent(PROCESS_SM, PROCESS_SPG, CAPI_SM_PDP_DEACT_CNF).size();
  const u64 t0 = hs().Now();
  // The network may have released the context itself (the SGSN on the
  // GGSN's loss): the supervisor reported it. Else the data connection
  // manager asks; the supervisor confirms at once and SM reports the
  // release to it once the network answered or its timer ran out.
  const bool by_network = ToDcm(APPI_GCALL_PDP_RELEASE_IND, at_kill) != nullptr ||
                          ToDcm(APPI_GCALL_PDP_DEACTIVATE_COMPLETE_IND, at_kill) != nullptr;
  if (!by_network) {
    Send(PROCESS_DCM, PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_REQ, {nsapi});
    ASSERT_TRUE(hs().RunUntil(
        [&] {
          return ToDcm(APPI_GCALL_PDP_DEACTIVATE_CNF, at_release) != nullptr &&
                 Sent(PROCESS_SM, PROCESS_SPG, CAPI_SM_PDP_DEACT_CNF).size() > reported;
        },
        120 * kSecond))
        << TrailOf({PROCESS_SM, PROCESS_SPG, PROCESS_SN, PROCESS_GMM, PROCESS_LLM}, at_kill);
  }
  const double released = (hs().Now() - t0) / 1e9;
  SwitchClass(0);
  // Detached: none of GMM's registered states, nor the detach running.
  ASSERT_TRUE(hs().RunUntil(
      [this] {
        const t_OperationDescriptor* g = State(PROCESS_GMM);
        for (const t_OperationDescriptor* r :
             {s_gmm_DeregInitiated, s_gmm_RegAttachInitiated, s_gmm_RegNormalService, s_gmm_RegImsiDetachInitiated,
              s_gmm_RegAttemptingToUpdateMm, s_gmm_RegNoCellAvailable, s_gmm_RegLimitedService,
              s_gmm_RegAttemptingToUpdate, s_gmm_RegUpdateNeeded, s_gmm_RegSuspended,
              s_gmm_RoutingAreaUpdatingInitiated})
          if (g == r) return false;
        return true;
      },
      150 * kSecond))
      << GmmTrail();
  std::printf("[ figures ] %s stopped: context released %s in %.1f s, detached in %.1f s (virtual)%s\n",
              element.c_str(), by_network ? "by the network" : "on request", released, (hs().Now() - t0) / 1e9 - released,
              TrailOf({PROCESS_SM, PROCESS_SPG, PROCESS_GMM}, at_kill).c_str());
  EXPECT_LE(FewestBlocksInUse(3 * kSecond), blocks);
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
}

TEST_F(HandsetLabGprs, SgsnOutageEndsCleanly) { OutageEndsCleanly("sgsn", "handset_lab_gprs_sgsn_outage.pcap"); }

TEST_F(HandsetLabGprs, GgsnOutageEndsCleanly) { OutageEndsCleanly("ggsn", "handset_lab_gprs_ggsn_outage.pcap"); }

// What tools/figures/gprs.py measures, one kind a run (FW_GPRS_FIGURES
// "ping", "down" or "up"; skipped without it): power-on to the attach and
// to the context, then 100 pings of 56 octets to the GGSN's address, or UDP
// at FW_GPRS_OFFER (1.25) times the cell's rate from tools/netlab/udprate.py
// towards the handset, or from the handset to its counter, over
// FW_GPRS_SECONDS (60). FW_GPRS_MULTISLOT is the multislot class stored
// before the attach, FW_GPRS_TIMESLOTS the downlink timeslots the rate is
// figured for.
// Prints the figures; checks only that data came.
TEST_F(HandsetLabGprs, GprsFigures) {
  const char* kind = std::getenv("FW_GPRS_FIGURES");
  if (kind == nullptr) GTEST_SKIP() << "FW_GPRS_FIGURES not set: run by tools/figures/gprs.py";
  auto number = [](const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
  };
  multislot = static_cast<u8>(number("FW_GPRS_MULTISLOT", 0));
  const int seconds = number("FW_GPRS_SECONDS", 60);
  const int timeslots = number("FW_GPRS_TIMESLOTS", 1);
  const char* offer_text = std::getenv("FW_GPRS_OFFER");
  const double offer = offer_text != nullptr && std::atof(offer_text) > 0 ? std::atof(offer_text) : 1.25;
  AttachedFromPowerOn("handset_lab_gprs_figures.pcap");
  if (HasFatalFailure()) return;
  Bytes address;
  u8 nsapi = 0;
  ActiveContext(&address, &nsapi);
  if (HasFatalFailure()) return;
  const double active_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - powered).count();
  std::printf("[ figures ] power-on to ATTACH ACCEPT %.1f s virtual, %.1f s wall; to PDP context active %.1f s "
              "virtual, %.1f s wall\n",
              attached_at.first / 1e9, attached_at.second, hs().Now() / 1e9, active_wall);
  TapDownlink();
  const Bytes ggsn = {10, 45, 0, 1};
  char addr[20];
  std::snprintf(addr, sizeof addr, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
  // The PCU's coding scheme where it is fixed (`cs N`, `cs max N`).
  const std::string cs = rrmlab::Vty(net, "pcu", "show running-config");
  std::smatch m;
  int scheme = 0;
  if (std::regex_search(cs, m, std::regex("\n cs ([1-4])\\s*\n")) &&
      cs.find("\n cs max " + m[1].str()) != std::string::npos)
    scheme = std::stoi(m[1]);
  static constexpr double kRate[] = {8.0, 12.0, 14.4, 20.0};  // RLC payload, kbit/s per timeslot
  const std::string what = kind;
  if (what == "ping") {
    std::vector<double> rtt;
    for (u16 seq = 1; seq <= 100; ++seq) {
      const Bytes payload(56, static_cast<u8>(seq));
      const size_t before = npdus.size();
      const u64 t0 = hs().Now();
      SendNpdu(nsapi, IcmpEcho(8, address, ggsn, 0x4646, seq, payload));
      if (hs().RunUntil(
              [&] {
                for (size_t k = before; k < npdus.size(); ++k)
                  if (npdus[k].size() == 84 && npdus[k][20] == 0 && npdus[k][26] == (seq >> 8) &&
                      npdus[k][27] == (seq & 0xFF))
                    return true;
                return false;
              },
              10 * kSecond))
        rtt.push_back((hs().Now() - t0) / 1e6);
    }
    ASSERT_FALSE(rtt.empty());
    double sum = 0;
    for (double r : rtt) sum += r;
    std::printf("[ figures ] ping 56 octets: %zu of 100 answered, round trip min %.0f ms, mean %.0f ms, max %.0f ms\n",
                rtt.size(), *std::min_element(rtt.begin(), rtt.end()), sum / rtt.size(),
                *std::max_element(rtt.begin(), rtt.end()));
  } else if (scheme == 0) {
    ReleaseContext(nsapi);
    GTEST_SKIP() << "the PCU's coding scheme is not fixed: no rate to compare with";
  } else if (what == "down") {
    const double offered = offer * kRate[scheme - 1] * timeslots;
    const std::string pid = rrmlab::Run("python3 " FW_SOURCE_DIR "/tools/netlab/udprate.py send --to " +
                                        std::string(addr) + " --port 40001 --kbit " + std::to_string(offered) +
                                        " --seconds " + std::to_string(seconds + 20) + " >/dev/null 2>&1 & echo $!");
    size_t read = npdus.size();
    u64 first = 0, last = 0, octets = 0;
    hs().RunUntil(
        [&] {
          for (; read < npdus.size(); ++read) {
            const Bytes& p = npdus[read];
            if (p.size() < 28 || p[9] != 17 || p[22] != 40001 >> 8 || p[23] != (40001 & 0xFF)) continue;
            if (first == 0) first = hs().Now();
            else if (hs().Now() - first <= static_cast<u64>(seconds) * kSecond) {
              octets += p.size();
              last = hs().Now();
            }
          }
          return first != 0 && hs().Now() - first > static_cast<u64>(seconds) * kSecond;
        },
        static_cast<u64>(seconds + 60) * kSecond);
    rrmlab::Run("kill " + pid);
    ASSERT_GT(last, first) << "fewer than two datagrams came";
    // The octets after the first datagram's, over the time from its arrival.
    const double kbit = octets * 8.0 / ((last - first) / 1e9) / 1000.0, rate = kRate[scheme - 1] * timeslots;
    std::printf("[ figures ] downlink CS-%d, %d timeslots (class %u): %.2f kbit/s of IP over %d s, payload rate "
                "%.1f kbit/s, ratio %.2f\n",
                scheme, timeslots, multislot, kbit, seconds, rate, kbit / rate);
    EXPECT_GT(octets, 0u);
  } else if (what == "up") {
    const std::string out = "/tmp/fw_gprs_up_" + std::to_string(getpid());
    const std::string pid = rrmlab::Run("python3 " FW_SOURCE_DIR "/tools/netlab/udprate.py count --port 9 --seconds " +
                                        std::to_string(seconds) + " >" + out + " 2>&1 & echo $!");
    hs().RunUntil([] { return false; }, kSecond);  // the counter binds
    const double offered = offer * kRate[scheme - 1];
    const u64 gap = static_cast<u64>(1428 * 8 / offered * 1e6);  // ns a datagram
    const u64 t0 = hs().Now();
    u16 n = 0;
    hs().RunUntil(
        [&] {
          while (t0 + n * gap <= hs().Now()) SendNpdu(nsapi, Udp(address, ggsn, 40002, 9, n++, Bytes(1400, 0x55)));
          return false;
        },
        static_cast<u64>(seconds + 5) * kSecond);
    std::string counted;
    for (int i = 0; i < 30 && counted.empty(); ++i) {
      hs().RunUntil([] { return false; }, kSecond);
      counted = rrmlab::Run("cat " + out);
    }
    rrmlab::Run("kill " + pid + " 2>/dev/null; rm -f " + out);
    unsigned long datagrams = 0, octets = 0;
    double span = 0;
    ASSERT_EQ(std::sscanf(counted.c_str(), "%lu %lu %lf", &datagrams, &octets, &span), 3) << counted;
    ASSERT_GT(span, 0) << counted;
    const double kbit = octets * 8.0 / span / 1000.0;
    std::printf("[ figures ] uplink CS-%d, 1 timeslot: %.2f kbit/s of IP over %.1f s (%lu datagrams), payload rate "
                "%.1f kbit/s, ratio %.2f\n",
                scheme, kbit, span, datagrams, kRate[scheme - 1], kbit / kRate[scheme - 1]);
    EXPECT_GT(datagrams, 0u);
  }
  ReleaseContext(nsapi);
}

}  // namespace
