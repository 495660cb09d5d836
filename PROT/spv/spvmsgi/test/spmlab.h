// The whole handset as the runner boots it (default parameters, the
// default card: the lab subscriber 1001), every built process real, on the
// test network's cell over virtual Um in real time; the test sends as the
// processes it names (the MMI) and reads every message of the processes it
// watches, the card's files and the network elements' VTYs.
//
//   class MyTest : public spmlab::LabHandset {};
//   TEST_F(MyTest, X) {
//     Start("my_test.pcap", {PROCESS_MMI, PROCESS_SPM});
//     if (HasFatalFailure()) return;
//     ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
//     Send(APPI_SMS_SEND_MSG_REQ, body, PROCESS_MMI, PROCESS_SPM);
//   }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "hostsim.h"
#include "l3proctest.h"
#include "netlab.h"
#include "rrm0int.h"
#include "rrmlab.h"
#include "spn.h"

namespace spmlab {

using Bytes = std::vector<u8>;
constexpr u64 kSecond = 1'000'000'000ull;

struct Seen {
  u8 from, to;
  t_OperationType op;
  Bytes body;
};

inline std::vector<Seen>* g_Seen = nullptr;
inline bool g_Watched[256] = {};
inline void (*g_Previous)(t_MsgHeader*);

inline void Capture(t_MsgHeader* m) {
  const u8 f = rtk_IdentityProcess(m->s_Transmitter), t = rtk_IdentityProcess(m->s_Receiver);
  if (g_Seen != nullptr && (g_Watched[f] || g_Watched[t])) {
    const u8* b = reinterpret_cast<const u8*>(m + 1);
    const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
    g_Seen->push_back({f, t, m->v_OperationType, Bytes(b, b + n)});
  }
  if (g_Previous) g_Previous(m);
}

class LabHandset : public ::testing::Test {
 protected:
  void TearDown() override {
    // A connection left open would stay with the network for the next test.
    if (handset && handset->Powered()) RunUntilIdle(30 * kSecond);
    if (handset) p_RtkProcessTracePoint2 = g_Previous;
    handset.reset();
    g_Seen = nullptr;
    std::fill(std::begin(g_Watched), std::end(g_Watched), false);
    hostsim_InsertCard(nullptr);
  }
  // Powers the handset on with the default card on the network's cell, its
  // capture under that name, the messages of these processes recorded; it
  // has the network's frame clock once this returns.
  void Start(const std::string& pcap, std::initializer_list<u8> watched) {
    ASSERT_TRUE(net.Ready()) << net.Error();
    pcap_name = pcap;
    card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
    harness::Options o = rrmlab::Options(net, pcap);
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(std::move(o));
    g_Seen = &seen;
    for (u8 p : watched) g_Watched[p] = true;
    g_Watched[PROCESS_MMI] = true;
    ASSERT_TRUE(handset->PowerOn());
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = spmlab::Capture;
    ASSERT_TRUE(handset->RunUntil([this] { return handset->Vum()->Lock().Locked(); }, 5 * kSecond))
        << "no downlink block";
  }
  // A message from a process the test plays (instance 0) to a process.
  void Send(t_OperationType op, const Bytes& body, u8 from, u8 to) {
    handset->Inject([op, body, from, to] {
      Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, to));
    });
  }
  std::vector<Seen> Of(u8 from, t_OperationType op) const {
    std::vector<Seen> v;
    for (const Seen& s : seen)
      if (s.from == from && s.op == op) v.push_back(s);
    return v;
  }
  std::vector<Seen> To(u8 to, t_OperationType op) const {
    std::vector<Seen> v;
    for (const Seen& s : seen)
      if (s.to == to && s.op == op) v.push_back(s);
    return v;
  }
  bool RunUntilSeen(u8 from, t_OperationType op, size_t n, u64 max_ns) {
    return handset->RunUntil([this, from, op, n] { return Of(from, op).size() >= n; }, max_ns);
  }
  static t_spn_AppiRegistrationInd Indication(const Seen& s) {
    t_spn_AppiRegistrationInd ind{};
    const size_t n = std::min(s.body.size(), sizeof ind - sizeof(t_MsgHeader));
    std::memcpy(reinterpret_cast<u8*>(&ind) + sizeof(t_MsgHeader), s.body.data(), n);
    return ind;
  }
  // The MMI's place told of normal service (APPI_NET_REGISTRATION_IND
  // state 2).
  bool Registered() const {
    for (const Seen& s : seen)
      if (s.to == PROCESS_MMI && s.op == APPI_NET_REGISTRATION_IND && Indication(s).v_RegState == 2) return true;
    return false;
  }
  bool RunUntilRegistered(u64 max_ns) {
    return handset->RunUntil([this] { return Registered(); }, max_ns);
  }
  // A file of the card as it is now (empty when there is none).
  Bytes File(u16 id) const {
    for (const hostsim::SimFile& f : card->Profile().files)
      if (f.id == id && f.type == hostsim::kTypeEF) return f.data;
    return {};
  }
  std::string Vty(const std::string& element, const std::string& cmd) const {
    return rrmlab::Vty(net, element, cmd);
  }
  // The texts the network's SMS centre holds: "source destination sent
  // text" a line, sent 0 while not delivered.
  std::string CentreTexts() const {
    return rrmlab::Run("python3 -c \"import sqlite3; c = sqlite3.connect('file:" + net.dir +
                       "/sms.db?mode=ro', uri=True); [print(r[0], r[1], 0 if r[2] is None else 1, r[3]) for r in "
                       "c.execute('select src_addr, dest_addr, sent, text from SMS order by id')]\"");
  }
  // RR idle again (its connection released).
  bool RunUntilIdle(u64 max_ns) {
    return handset->RunUntil(
        [] {
          const t_OperationDescriptor* s = nullptr;
          Rtk05_13GetCurrentInstanceState(PROCESS_RR, 0, &s);
          return s == s_rrm_Idl;
        },
        max_ns);
  }
  std::string CaptureFile() const { return rrmlab::Capture(net, pcap_name); }
  // The messages recorded and the reports made, for a failure's message.
  std::string Trail() const {
    std::string t = "\nmessages:";
    char b[48];
    for (const Seen& s : seen) {
      std::snprintf(b, sizeof b, " %u>%u:%04X", s.from, s.to, s.op);
      t += b;
    }
    t += "\nreports:";
    for (u32 i = 0; i < handset->GdCount(); ++i) {
      std::snprintf(b, sizeof b, " %08X/%u", handset->Gd(i).v_Code, handset->Gd(i).v_Level);
      t += b;
    }
    return t;
  }

  netlab::Network net;
  std::string pcap_name;
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
  std::vector<Seen> seen;
};

}  // namespace spmlab
