// MM and the layers above and below it over the real layer 1 on the test
// network's cell (virtual Um, real time), test processes in the places of
// SIM access (a lab subscriber's card: by default IMSI 001010000000001, Ki
// 00 01 .. 0F, answering RUN GSM ALGORITHM by the XOR fold), of the
// network supervisor and of any supervisor a test names.
//
//   class MyTest : public mmlab::MmLab {};
//   TEST_F(MyTest, X) {
//     netlab::Network net;
//     ASSERT_TRUE(net.Ready()) << net.Error();
//     StartOn(net, "my_test.pcap");
//     TakePlaces({PROCESS_SPS});
//     ASSERT_TRUE(Register()) << Trail();
//     Send(CAPI_SS_FACILITY_REQ, body, PROCESS_SPS, PROCESS_CMR);
//     ASSERT_TRUE(RunAnswering([&] { return !To(PROCESS_SPS, CAPI_SS_FACILITY_CNF).empty(); }, 30 * kSecond));
//   }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "l3proctest.h"
#include "rrmlab.h"
#include "sapi.h"
#include "upvi.h"

namespace mmlab {

using rrmhandset::Bytes;
using rrmhandset::kSecond;

struct Sent {
  t_OperationType op;
  u8 from, to;
  Bytes body;
};
inline std::vector<Sent>* g_Sent = nullptr;
inline std::deque<Sent>* g_ToSim = nullptr;
inline std::bitset<256> g_Watched;
inline void (*g_Next)(t_MsgHeader*);

// Every message from or to a watched process; SIM access's requests queued
// for the test.
inline void Record(t_MsgHeader* m) {
  const u8 f = rtk_IdentityProcess(m->s_Transmitter), t = rtk_IdentityProcess(m->s_Receiver);
  if (g_Sent != nullptr && (g_Watched[f] || g_Watched[t])) {
    const u8* b = reinterpret_cast<const u8*>(m + 1);
    const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
    g_Sent->push_back({m->v_OperationType, f, t, Bytes(b, b + n)});
    if (t == PROCESS_SAP && g_ToSim != nullptr) g_ToSim->push_back(g_Sent->back());
  }
  if (g_Next) g_Next(m);
}

inline constexpr u8 kMmFiles[] = {27, 51, 52, 54, 55, 56, 57, 69};
inline constexpr u8 kEfLoci = 57;
inline constexpr u8 kEfAcc = 55;

// A subscriber of the lab's HLR (tools/netlab/cfg/subscribers).
struct Subscriber {
  Bytes imsi;  // EF IMSI's 8 octets after the length
  u8 ki[16];
  u8 access_class;
};
inline const Subscriber kSubscriber1 = {{0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10},
                                        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                                         0x0C, 0x0D, 0x0E, 0x0F},
                                        1};
inline const Subscriber kSubscriber2 = {{0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x20},
                                        {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
                                         0x1C, 0x1D, 0x1E, 0x1F},
                                        2};

class MmLab : public rrmlab::LabHandset {
 protected:
  void SetUp() override {
    card[54] = Bytes(16, 0x00);
    UseCard(kSubscriber1);
    card[69] = {0xFF, 0xFF, 0xFF};
    card[kEfLoci] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10, 0xFF, 0xFE, 0x00, 0x01};
    card[51] = Bytes(9, 0xFF);
    card[56] = Bytes(12, 0xFF);
    card[27] = {0xFF, 0xFF, 0xFF};
    card[52] = {0x0A};
  }
  // The card of that subscriber (before TakePlaces).
  void UseCard(const Subscriber& s) {
    subscriber = s;
    const u16 acc = static_cast<u16>(1u << s.access_class);
    card[kEfAcc] = {static_cast<u8>(acc >> 8), static_cast<u8>(acc)};
  }
  void TearDown() override {
    // A connection left open would stay with the network for the next test.
    if (handset && hs().Powered() && g_Sent != nullptr) RunUntilReleased(30 * kSecond);
    if (handset) p_RtkProcessTracePoint2 = g_Next;
    g_Sent = nullptr;
    g_ToSim = nullptr;
    g_Watched.reset();
    LabHandset::TearDown();
  }
  // SIM access, the network supervisor and the named processes replaced
  // by processes that take nothing; the card's file statuses as SIM access
  // leaves them. Messages from and to MM, the CM router, call control, the
  // SS and SMS entities, SIM access, the network supervisor and the replaced
  // processes are recorded.
  void TakePlaces(std::initializer_list<u8> others = {}) {
    g_Sent = &sent;
    g_ToSim = &to_sim;
    g_Watched.reset();
    for (u8 p : {PROCESS_MM, PROCESS_CMR, PROCESS_CC, PROCESS_SS, PROCESS_SMS, PROCESS_SAP, PROCESS_SPN})
      g_Watched.set(p);
    for (u8 p : others) g_Watched.set(p);
    g_Next = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Record;
    const std::vector<u8> replaced(others);
    hs().Inject([replaced] {
      Rtk06_2ReplaceProcess(PROCESS_SAP, PROCESS_MIS);
      Rtk06_2ReplaceProcess(PROCESS_SPN, PROCESS_MIS);
      for (u8 p : replaced) Rtk06_2ReplaceProcess(p, PROCESS_MIS);
      s_upv_SimAccessRights = {UPV_SIM_ACCESS_NORMAL, 1, 0};
      for (u8 f : kMmFiles) {
        t_upv_FileStatus& r = a_upv_StatusOfFile[f];
        r.v_Activation = UPV_STATUS_YES;
        r.v_Invalidation = UPV_STATUS_YES;
        r.v_AccessRead = UPV_AC_ALWAYS;
        r.v_AccessWrite = UPV_AC_CHV1;
      }
      rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);  // E-GSM and DCS 1800
    });
    hs().RunFor(kSecond / 10);
  }
  // A message from a process in the test's hands, sent on the firmware's
  // processor.
  void Send(t_OperationType op, const Bytes& body, u8 from, u8 to) {
    hs().Inject([op, body, from, to] { Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, to)); });
  }
  void ToMm(t_OperationType op, const Bytes& body, u8 from) { Send(op, body, from, PROCESS_MM); }
  // SIM access answers what MM asked: reads from the card, the algorithm
  // by the fold; a write changes the card.
  void AnswerSim() {
    while (!to_sim.empty()) {
      const Sent r = to_sim.front();
      to_sim.pop_front();
      if (r.op == MOBI_SAP_BINARY_READ_REQ && !r.body.empty()) {
        const auto it = card.find(r.body[0]);
        if (it == card.end()) {
          ToMm(MOBI_SAP_BINARY_READ_ERR, {r.body[0], SAP_CAUSE_STATUS_WORDS, 0x94, 0x04}, PROCESS_SAP);
          continue;
        }
        Bytes b = {r.body[0], 0, 0, 0};
        const u16 n = static_cast<u16>(it->second.size());
        std::memcpy(&b[2], &n, 2);
        b.insert(b.end(), it->second.begin(), it->second.end());
        ToMm(MOBI_SAP_BINARY_READ_CNF, b, PROCESS_SAP);
      } else if (r.op == MOBI_SAP_RUN_GSM_ALGO_REQ && r.body.size() >= 17) {
        u8 sres[4], kc[8];
        l3proctest::XorFold(subscriber.ki, &r.body[1], sres, kc);
        Bytes b = {r.body[0]};
        b.insert(b.end(), sres, sres + 4);
        b.insert(b.end(), kc, kc + 8);
        for (size_t i = 0; i < 2; ++i) b.push_back(r.body.size() > 17 + i ? r.body[17 + i] : 0);
        ToMm(MOBI_SAP_RUN_GSM_ALGO_CNF, b, PROCESS_SAP);
      } else if (r.op == MOBI_SAP_BINARY_UPDATE_REQ && r.body.size() >= 4) {
        const size_t at = offsetof(t_sap_BinaryUpdReq, a_BinaryData) - sizeof(t_MsgHeader);
        u16 n = 0;
        std::memcpy(&n, &r.body[offsetof(t_sap_BinaryUpdReq, v_LengthData) - sizeof(t_MsgHeader)], 2);
        if (r.body.size() >= at + n) card[r.body[0]] = Bytes(r.body.begin() + at, r.body.begin() + at + n);
        ToMm(MOBI_SAP_BINARY_UPDATE_CNF, {r.body[0]}, PROCESS_SAP);
      }
    }
  }
  // What the test answers while it runs: SIM access; a test in another
  // process's place adds that process's answers.
  virtual void Answer() { AnswerSim(); }
  // Runs, answering, until the condition holds.
  bool RunAnswering(const std::function<bool()>& done, u64 max_ns) {
    return hs().RunUntil(
        [&] {
          Answer();
          return done();
        },
        max_ns);
  }
  std::vector<Sent> From(u8 process, t_OperationType op) const {
    std::vector<Sent> v;
    for (const Sent& s : sent)
      if (s.from == process && s.op == op) v.push_back(s);
    return v;
  }
  std::vector<Sent> To(u8 process, t_OperationType op) const {
    std::vector<Sent> v;
    for (const Sent& s : sent)
      if (s.to == process && s.op == op) v.push_back(s);
    return v;
  }
  // The L3 messages MM gave RR, in order (the establishment's and the data).
  std::vector<Bytes> MmMessages() const {
    std::vector<Bytes> v;
    for (const Sent& s : sent) {
      if (s.from != PROCESS_MM || s.to != PROCESS_RR) continue;
      if (s.op == RR_ESTABLISH_REQ && s.body.size() >= 3)
        v.push_back(Bytes(s.body.begin() + 3, s.body.begin() + 3 + std::min<size_t>(s.body[2], s.body.size() - 3)));
      if (s.op == RR_DATA_REQ && s.body.size() >= 2)
        v.push_back(Bytes(s.body.begin() + 2, s.body.begin() + 2 + std::min<size_t>(s.body[1], s.body.size() - 2)));
    }
    return v;
  }
  // MM's registered state (CAPI_REG_STATE_IND state 2) seen.
  bool Registered() const {
    for (const Sent& s : From(PROCESS_MM, CAPI_REG_STATE_IND))
      if (s.body.size() > 2 && s.body[2] == 2) return true;
    return false;
  }
  // The network supervisor's registration (GSM only, automatic, the
  // card's IMSI), until MM is registered and RR back in idle; false with
  // the step that did not come in failure.
  ::testing::AssertionResult Register() {
    Bytes req = {1, 0, 2, 0, 0, 8};
    req.insert(req.end(), subscriber.imsi.begin(), subscriber.imsi.end());
    req.push_back(0);
    ToMm(CAPI_REG_REGISTRATION_REQ, req, PROCESS_SPN);
    if (!RunAnswering([this] { return !From(PROCESS_RR, RR_ACT_CNF).empty(); }, 60 * kSecond))
      return ::testing::AssertionFailure() << "not camped";
    if (!RunAnswering([this] { return !From(PROCESS_RR, RR_ESTABLISH_CNF).empty(); }, 20 * kSecond))
      return ::testing::AssertionFailure() << "no connection";
    if (!RunAnswering([this] { return Registered(); }, 60 * kSecond))
      return ::testing::AssertionFailure() << "not registered";
    if (!RunAnswering([this] { return Released(1); }, 15 * kSecond))
      return ::testing::AssertionFailure() << "channel not released";
    return ::testing::AssertionSuccess();
  }
  // RR in idle after the n-th release of a channel.
  bool Released(size_t n) const { return State() == s_rrm_Idl && From(PROCESS_RR, RR_RELEASE_IND).size() >= n; }
  // RR idle, its last connection released, lost or aborted by MM (or none
  // opened): a channel release missed on the air ends in a radio-link
  // failure, which RR reports as an abort; MM aborts the connection itself
  // when the network has not released it within T3240, and RR confirms.
  bool Released() const {
    bool vl_Open = false;
    for (const Sent& s : sent) {
      if (s.from != PROCESS_RR || s.to != PROCESS_MM) continue;
      if (s.op == RR_ESTABLISH_CNF || s.op == RR_ESTABLISH_IND) vl_Open = true;
      if (s.op == RR_RELEASE_IND || s.op == RR_ABORT_IND || s.op == RR_ABORT_CNF) vl_Open = false;
    }
    return !vl_Open && State() == s_rrm_Idl;
  }
  bool RunUntilReleased(u64 max_ns) {
    return RunAnswering([this] { return Released(); }, max_ns);
  }

  std::vector<Sent> sent;
  std::deque<Sent> to_sim;
  std::map<u8, Bytes> card;
  Subscriber subscriber = kSubscriber1;
};

}  // namespace mmlab
