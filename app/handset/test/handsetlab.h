// The whole booted handset (every built process real, the default card:
// the lab subscriber 1001) on the test network's cell over virtual Um, in
// real time; the test sends as the processes it stands in for (the MMI's
// place) and reads what reaches the MMI's place and SIM access, what goes
// between MM and RR and every message of the processes it watches, the
// card's files, the network elements' VTYs and the run's capture (tshark).
//
//   class MyTest : public handsetlab::LabHandset {};
//   TEST_F(MyTest, X) {
//     Start("my_test.pcap", {PROCESS_SPM});
//     if (HasFatalFailure()) return;
//     ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
//     FromMmi(PROCESS_SPM, APPI_SMS_SEND_MSG_REQ, body);
//     EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
//   }
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "handsetgd.h"
#include "harness.h"
#include "hostcpu.h"
#include "hostsim.h"
#include "netlab.h"
#include "rrmlab.h"
#include "rtke.h"
#include "rrm0int.h"
#include "rtkpool.h"
#include "spn.h"

namespace handsetlab {

using Bytes = std::vector<u8>;
constexpr u64 kSecond = 1'000'000'000ull;

// A message that reached the MMI's place or SIM access, went between MM
// and RR, or came from or went to a watched process.
struct Seen {
  u8 from, to;
  t_OperationType op;
  Bytes body;
  u64 at;  // virtual time
};
inline std::vector<Seen>* g_Seen = nullptr;
inline void (*g_Previous)(t_MsgHeader*) = nullptr;
// Processes whose every message is recorded as well.
inline std::bitset<256> g_Watched;

inline void Record(t_MsgHeader* m) {
  const u8 f = rtk_IdentityProcess(m->s_Transmitter), t = rtk_IdentityProcess(m->s_Receiver);
  if (g_Seen != nullptr && (t == PROCESS_MMI || t == PROCESS_SAP || (f == PROCESS_MM && t == PROCESS_RR) ||
                            (f == PROCESS_RR && t == PROCESS_MM) || g_Watched[f] || g_Watched[t])) {
    const u8* b = reinterpret_cast<const u8*>(m + 1);
    const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
    g_Seen->push_back({f, t, m->v_OperationType, Bytes(b, b + n), hostcpu_Now()});
  }
  if (g_Previous) g_Previous(m);
}

inline bool ExpectedGd(u32 code) { return HandsetExpectedGd(code); }

// Fields of the capture's frames that match a display filter, one line a
// frame, fields apart by tabs.
inline std::vector<std::string> Fields(const std::string& pcap, const std::string& filter,
                                       const std::vector<std::string>& fields) {
  std::string cmd = "tshark -n -r " + pcap + " -Y '" + filter + "' -T fields -E separator=/t";
  for (const std::string& f : fields) cmd += " -e " + f;
  std::istringstream in(rrmlab::Run(cmd + " 2>/dev/null"));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// "0e:79:6d:40" or "0e796d40" as bytes.
inline Bytes HexBytes(const std::string& text) {
  Bytes out;
  int hi = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<u8>(hi << 4 | v));
      hi = -1;
    }
  }
  return out;
}

// A TMSI as tshark prints it (decimal) in its four octets; empty when the
// text is no number.
inline Bytes Tmsi(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const unsigned long long v = std::stoull(text);
  return {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)};
}

inline std::string Hex(const Bytes& b) {
  std::string s;
  char x[3];
  for (u8 v : b) {
    std::snprintf(x, sizeof x, "%02x", v);
    s += x;
  }
  return s;
}

// Blocks held from the kernel's static and dynamic pools.
inline u32 PoolBlocksInUse() {
  u32 n = 0;
  for (const t_RtkPoolDesc& p : a_PoolDescTable) n += p.v_NeededClusters;
  for (const t_RtkDynPoolDesc& p : a_DynPoolDescTable) n += p.s_PoolInfo.v_CurrBlocksNb;
  return n;
}

class LabHandset : public ::testing::Test {
 protected:
  static constexpr int kAny = -1;

  void TearDown() override {
    // A connection left open would stay with the network for the next test.
    if (handset && handset->Powered() && !outage) RunUntilIdle(30 * kSecond);
    if (handset) p_RtkProcessTracePoint2 = g_Previous;
    handset.reset();
    g_Seen = nullptr;
    g_Watched.reset();
    hostsim_InsertCard(nullptr);
  }

  // Powers the handset on with that card (the default one) on the
  // network's cell, its capture under that name in the network's
  // directory, every message of these processes recorded; it has the
  // network's frame clock once this returns.
  void Start(const std::string& pcap, std::initializer_list<u8> watched = {},
             hostsim::SimProfile profile = hostsim::DefaultProfile()) {
    ASSERT_TRUE(net.Ready()) << net.Error();
    pcap_name = pcap;
    card = std::make_unique<hostsim::SimCard>(std::move(profile));
    harness::Options o = rrmlab::Options(net, pcap);
    o.sim_card = card.get();
    o.image_path = image_path;
    handset = std::make_unique<harness::Handset>(o);
    for (u8 p : watched) g_Watched.set(p);
    g_Seen = &seen;
    PowerOn();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(hs().RunUntil([this] { return hs().Vum()->Lock().Locked(); }, 5 * kSecond)) << "no downlink block";
  }
  // Power on (again, after a cut: the card and the flash stay).
  void PowerOn() {
    ASSERT_TRUE(hs().PowerOn());
    if (p_RtkProcessTracePoint2 != Record) {
      g_Previous = p_RtkProcessTracePoint2;
      p_RtkProcessTracePoint2 = Record;
    }
  }
  // Set before Start: the flash image, kept for the next handset made on
  // it (empty: a fresh image each time).
  std::string image_path;
  harness::Handset& hs() { return *handset; }
  const harness::Handset& hs() const { return *handset; }

  // A message from a process the test plays (instance 0), sent on the
  // firmware's processor.
  void Send(u8 from, u8 to, t_OperationType op, const Bytes& body = {}) {
    hs().Inject([from, to, op, body] {
      const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
      m->v_Length = len;
      m->v_OperationType = op;
      m->s_Transmitter = rtk_MakeIdentity(0, from);
      m->s_Receiver = rtk_MakeIdentity(0, to);
      if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
      Rtk05_10SendFilledMsgToProcess(m);
    });
  }
  void FromMmi(u8 to, t_OperationType op, const Bytes& body = {}) { Send(PROCESS_MMI, to, op, body); }

  // Whether the MSC has the subscriber on the test cell (LAC 1, cell 6969),
  // asked once a second for up to that many seconds (a second handset
  // process registering beside this one).
  bool OnTheCell(const std::string& msisdn, int seconds = 120) {
    for (int i = 0; i < seconds; ++i) {
      if (Vty("msc", "show subscriber msisdn " + msisdn).find("LAC / cell ID: 1 / 6969") != std::string::npos)
        return true;
      sleep(1);
    }
    return false;
  }
  // VTY commands on a network element, with what the element answered;
  // the handset keeps running meanwhile once it is powered.
  std::string Vty(const std::string& element, const std::string& cmd) {
    if (!handset || !hs().Powered()) return rrmlab::Vty(net, element, cmd);
    std::future<std::string> answer = std::async(std::launch::async, [&] { return rrmlab::Vty(net, element, cmd); });
    hs().RunUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                  60 * kSecond);
    return answer.get();
  }
  // The texts the network's SMS centre holds: "source destination sent
  // text" a line, sent 0 while not delivered. Texts that are not UTF-8
  // (another test's binary messages on a shared network) read with
  // replacement characters.
  std::string CentreTexts() const {
    return rrmlab::Run("python3 -c \"import sqlite3; c = sqlite3.connect('file:" + net.dir +
                       "/sms.db?mode=ro', uri=True); c.text_factory = lambda b: b.decode(errors='replace'); "
                       "[print(r[0], r[1], 0 if r[2] is None else 1, r[3]) for r in "
                       "c.execute('select src_addr, dest_addr, sent, text from SMS order by id')]\"");
  }
  // The run's air capture, once the network's capture has it.
  std::string CaptureFile() const { return rrmlab::Capture(net, pcap_name); }

  // One element of the network stopped at once (an outage, SIGKILL to its
  // process group as the network recorded it); false when it was not
  // running.
  bool StopNow(const std::string& element) {
    outage = true;
    DIR* d = opendir((net.dir + "/pid").c_str());
    if (d == nullptr) return false;
    std::string record;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > element.size() && name.compare(name.size() - element.size() - 1, std::string::npos,
                                                       "-" + element) == 0)
        record = net.dir + "/pid/" + name;
    }
    closedir(d);
    unsigned long pid = 0, start = 0;
    std::ifstream(record) >> pid >> start;
    // The group's leader must still be the process recorded (its start time).
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t paren = text.rfind(')');
    if (pid == 0 || paren == std::string::npos) return false;
    std::istringstream fields(text.substr(paren + 2));
    std::string f;
    for (int i = 0; i < 20 && fields >> f; ++i) {
    }
    if (std::to_string(start) != f) return false;
    return killpg(static_cast<pid_t>(pid), SIGKILL) == 0;
  }

  // The fewest pool blocks in use whenever the processor was idle while
  // the handset ran for that long: what is held, not what is in flight.
  u32 FewestBlocksInUse(u64 ns) {
    u32 fewest = ~0u;
    hs().RunUntil(
        [&fewest] {
          fewest = std::min(fewest, PoolBlocksInUse());
          return false;
        },
        ns);
    return fewest;
  }

  std::vector<Seen> Of(t_OperationType op, size_t from = 0) const {
    std::vector<Seen> out;
    for (size_t i = from; i < seen.size(); ++i)
      if (seen[i].op == op) out.push_back(seen[i]);
    return out;
  }
  // The messages with that operation from one process to another (either
  // may be kAny).
  std::vector<Seen> Sent(int from, int to, t_OperationType op) const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if ((from == kAny || s.from == from) && (to == kAny || s.to == to) && s.op == op) out.push_back(s);
    return out;
  }
  bool Await(int from, int to, t_OperationType op, u64 max_ns) {
    return hs().RunUntil([&] { return !Sent(from, to, op).empty(); }, max_ns);
  }

 public:
  static t_spn_AppiRegistrationInd Indication(const Seen& s) {
    t_spn_AppiRegistrationInd ind{};
    const size_t n = std::min(s.body.size(), sizeof ind - sizeof(t_MsgHeader));
    std::memcpy(reinterpret_cast<u8*>(&ind) + sizeof(t_MsgHeader), s.body.data(), n);
    return ind;
  }

 protected:
  // The registration indications to the MMI's place from the nth message
  // seen on, with that state.
  std::vector<Seen> Registrations(u8 state, size_t from = 0) const {
    std::vector<Seen> out;
    for (const Seen& s : Of(APPI_NET_REGISTRATION_IND, from))
      if (s.to == PROCESS_MMI && Indication(s).v_RegState == state) out.push_back(s);
    return out;
  }
  bool RunUntilRegistered(u64 max_ns, size_t from = 0) {
    return hs().RunUntil([this, from] { return !Registrations(2, from).empty(); }, max_ns);
  }
  // RR idle again (its connection released).
  bool RunUntilIdle(u64 max_ns) {
    return hs().RunUntil([] { return State(PROCESS_RR) == s_rrm_Idl; }, max_ns);
  }
  static const t_OperationDescriptor* State(u8 process) {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(process, 0, &s);
    return s;
  }
  Bytes File(u16 id) const {
    for (const hostsim::SimFile& f : card->Profile().files)
      if (f.id == id && f.type == hostsim::kTypeEF) return f.data;
    return {};
  }
  // The General Defense reports beyond the expected ones, as "code/level".
  std::string UnexpectedGd() const {
    std::string out;
    char b[24];
    for (u32 i = 0; i < hs().GdCount(); ++i) {
      if (ExpectedGd(hs().Gd(i).v_Code)) continue;
      std::snprintf(b, sizeof b, " %08X/%u", hs().Gd(i).v_Code, hs().Gd(i).v_Level);
      out += b;
    }
    return out;
  }
  // The reports at that level (1: the blocking ones), as "code" each.
  std::string GdAtLevel(u8 level) const {
    std::string out;
    char b[16];
    for (u32 i = 0; i < hs().GdCount(); ++i) {
      if (hs().Gd(i).v_Level != level) continue;
      std::snprintf(b, sizeof b, " %08X", hs().Gd(i).v_Code);
      out += b;
    }
    return out;
  }
  // What the MMI's place and SIM access got, and the reports, for a
  // failure's message.
  std::string Trail() const {
    std::string t = "\npowered " + std::to_string(hs().Powered()) + ", messages:";
    char b[48];
    for (const Seen& s : seen) {
      // Between MM and RR with the virtual time and the first body octets.
      if (s.from == PROCESS_MM || s.from == PROCESS_RR)
        std::snprintf(b, sizeof b, " %u>%u:%04X@%.1f[%02X %02X %02X]", s.from, s.to, s.op, s.at / 1e9,
                      s.body.size() > 0 ? s.body[0] : 0, s.body.size() > 1 ? s.body[1] : 0,
                      s.body.size() > 2 ? s.body[2] : 0);
      else
        std::snprintf(b, sizeof b, " %u>%u:%04X", s.from, s.to, s.op);
      t += b;
    }
    return t + "\nreports:" + UnexpectedGd();
  }

  netlab::Network net;
  std::string pcap_name;
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
  std::vector<Seen> seen;
  bool outage = false;  // an element stopped: no waiting for a release
};

}  // namespace handsetlab
