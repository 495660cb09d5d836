// The whole booted handset (every built process real, the default card) on
// the test network's cell over virtual Um, in real time; the test stands in
// the MMI's place only. Records what reaches the MMI's place and what the
// handset asks of SIM access, reads the card, the network's VTYs and the
// run's capture (tshark).
//
//   class MyTest : public handsetlab::LabHandset {};
//   TEST_F(MyTest, X) {
//     netlab::Network net;
//     ASSERT_TRUE(net.Ready()) << net.Error();
//     StartOn(net, "my_test.pcap");
//     ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
//     EXPECT_EQ(rrmlab::Malformed(rrmlab::Capture(net, "my_test.pcap")), "");
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "hostcpu.h"
#include "hostsim.h"
#include "netlab.h"
#include "rrmlab.h"
#include "rtke.h"
#include "rtkpool.h"
#include "spn.h"

namespace handsetlab {

using Bytes = std::vector<u8>;
constexpr u64 kSecond = 1'000'000'000ull;

// A message that reached the MMI's place or SIM access, or left MM for RR.
struct Seen {
  u8 from, to;
  t_OperationType op;
  Bytes body;
  u64 at;  // virtual time
};
inline std::vector<Seen>* g_Seen = nullptr;
inline void (*g_Previous)(t_MsgHeader*) = nullptr;

inline void Record(t_MsgHeader* m) {
  const u8 f = rtk_IdentityProcess(m->s_Transmitter), t = rtk_IdentityProcess(m->s_Receiver);
  if (g_Seen != nullptr && (t == PROCESS_MMI || t == PROCESS_SAP || (f == PROCESS_MM && t == PROCESS_RR))) {
    const u8* b = reinterpret_cast<const u8*>(m + 1);
    const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
    g_Seen->push_back({f, t, m->v_OperationType, Bytes(b, b + n), hostcpu_Now()});
  }
  if (g_Previous) g_Previous(m);
}

// Start-up reports the Parts name as such: the on-key and low-battery slots
// already filled, each examined-carrier check of cell selection, the power
// amplifier of the first source that the cyclic process identifies.
inline bool ExpectedGd(u32 code) { return code == 0x2E001E00 || code == 0x0C3A0B02 || code == 0x3C071B00; }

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
  void TearDown() override {
    if (handset) p_RtkProcessTracePoint2 = g_Previous;
    handset.reset();
    g_Seen = nullptr;
    hostsim_InsertCard(nullptr);
  }

  // Powers the handset on with the default card on the network's cell, its
  // capture under that name in the network's directory.
  void StartOn(const netlab::Network& net, const std::string& pcap_name) {
    card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
    harness::Options o = rrmlab::Options(net, pcap_name);
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    g_Seen = &seen;
    PowerOn();
  }
  void PowerOn() {
    ASSERT_TRUE(hs().PowerOn());
    if (p_RtkProcessTracePoint2 != Record) {
      g_Previous = p_RtkProcessTracePoint2;
      p_RtkProcessTracePoint2 = Record;
    }
  }
  harness::Handset& hs() { return *handset; }
  const harness::Handset& hs() const { return *handset; }

  // A message from the MMI's place, sent on the firmware's processor.
  void FromMmi(u8 to, t_OperationType op, const Bytes& body = {}) {
    hs().Inject([to, op, body] {
      const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
      m->v_Length = len;
      m->v_OperationType = op;
      m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MMI);
      m->s_Receiver = rtk_MakeIdentity(0, to);
      if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
      Rtk05_10SendFilledMsgToProcess(m);
    });
  }

  std::vector<Seen> Of(t_OperationType op, size_t from = 0) const {
    std::vector<Seen> out;
    for (size_t i = from; i < seen.size(); ++i)
      if (seen[i].op == op) out.push_back(seen[i]);
    return out;
  }
  static t_spn_AppiRegistrationInd Indication(const Seen& s) {
    t_spn_AppiRegistrationInd ind{};
    const size_t n = std::min(s.body.size(), sizeof ind - sizeof(t_MsgHeader));
    std::memcpy(reinterpret_cast<u8*>(&ind) + sizeof(t_MsgHeader), s.body.data(), n);
    return ind;
  }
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
  // What the MMI's place and SIM access got, and the reports, for a
  // failure's message.
  std::string Trail() const {
    std::string t = "\npowered " + std::to_string(hs().Powered()) + ", messages:";
    char b[32];
    for (const Seen& s : seen) {
      std::snprintf(b, sizeof b, " %u>%u:%04X", s.from, s.to, s.op);
      t += b;
    }
    return t + "\nreports:" + UnexpectedGd();
  }

  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
  std::vector<Seen> seen;
};

}  // namespace handsetlab
