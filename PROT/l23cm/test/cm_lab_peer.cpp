// A second handset for calls on the test network, run by cm_lab_test as a
// process of its own inside the network's namespace: the stack on the
// card of subscriber 1002 (IMSI 001010000000002), the test in the call
// supervisor's place. It registers, then answers an incoming call (call
// confirmed, alerting, connect after CMLAB_PEER_CONNECT_MS) and stays until
// the call is cleared or CMLAB_PEER_SECONDS have passed; with
// CMLAB_PEER_DIAL it calls instead (below). Its progress goes to standard
// output, one "peer: WORD" line each: registered, setup, alerting,
// connecting, active, cleared, idle; or "peer: failed WHAT". Texts that
// the network's centre holds for 1002 come whenever it has a connection
// (with the registration, during or after a call): the test in the
// message supervisor's place takes each ("peer: text"), as a handset that
// stores it, so that the network gets its RP-ACK and releases the channel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmr.h"
#include "mmlab.h"

namespace {

using mmlab::Bytes;
using mmlab::kSecond;

void Say(const std::string& what) {
  std::printf("peer: %s\n", what.c_str());
  std::fflush(stdout);
}

u64 EnvMs(const char* name, u64 fallback) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::strtoull(v, nullptr, 10) : fallback;
}

class CmLabPeer : public mmlab::MmLab {
 protected:
  // RR in idle after the call's channel is released, lost when the
  // release was missed on the air (then "link lost" first), or aborted by
  // MM when the network kept it past T3240: "idle", or
  // "failed idle: ..." with RR's state and what it told MM, so that a run
  // that never gets there says why.
  // Texts still held for 1002 follow one another on the same channel: the
  // 30 s start again after each text taken (at most 8 times).
  void SayIdle() {
    bool idle = false;
    for (int round = 0; round < 8; ++round) {
      const size_t taken = texts_taken;
      if ((idle = RunAnswering([this] { return Released(); }, 30 * kSecond)) || texts_taken == taken) break;
    }
    if (idle) {
      if (!From(PROCESS_RR, RR_ABORT_IND).empty()) Say("link lost");
      return Say("idle");
    }
    static const struct {
      const t_OperationDescriptor* state;
      const char* name;
    } kStates[] = {{s_rrm_Sel, "Sel"}, {s_rrm_Syn, "Syn"}, {s_rrm_Idl, "Idl"}, {s_rrm_Emi, "Emi"},
                   {s_rrm_Cch, "Cch"}, {s_rrm_Es0, "Es0"}, {s_rrm_Wl3, "Wl3"}, {s_rrm_Es3, "Es3"},
                   {s_rrm_Ass, "Ass"}, {s_rrm_Lro, "Lro"}, {s_rrm_Lrt, "Lrt"}, {s_rrm_Nro, "Nro"},
                   {s_rrm_Nrt, "Nrt"}};
    std::string state = "other";
    for (const auto& k : kStates)
      if (State() == k.state) state = k.name;
    Say("failed idle: RR state " + state + ", " + std::to_string(From(PROCESS_RR, RR_RELEASE_IND).size()) +
        " releases, " + std::to_string(From(PROCESS_RR, RR_ABORT_IND).size()) + " aborts, " +
        std::to_string(From(PROCESS_RR, RR_ABORT_CNF).size()) + " aborts asked by MM, " +
        std::to_string(From(PROCESS_RR, RR_ESTABLISH_IND).size() + From(PROCESS_RR, RR_ESTABLISH_CNF).size()) +
        " connections, " + std::to_string(texts_taken) + " texts taken");
  }
  // A text received is taken (RP-ACK asked for), as the message supervisor
  // answers once it has stored it.
  void Answer() override {
    MmLab::Answer();
    for (const size_t n = To(PROCESS_SPM, CAPI_SMS_RECEIVE_IND).size(); texts_taken < n; ++texts_taken) {
      Send(CAPI_SMS_RECEIVE_RSP, {0, 0, 0}, PROCESS_SPM, PROCESS_CMR);
      Say("text");
    }
  }
  void SetUp() override {
    MmLab::SetUp();
    UseCard(mmlab::kSubscriber2);
  }
  // Started on the network with the call supervisor's place taken, and
  // registered; each step said.
  void StartRegistered(netlab::Network& net) {
    ASSERT_TRUE(net.Ready()) << net.Error();
    StartOn(net, "cm_lab_peer.pcap");
    if (HasFatalFailure()) return Say("failed start");
    TakePlaces({PROCESS_SPC, PROCESS_SPM});
    const auto registered = Register();
    if (!registered) Say("failed registration");
    ASSERT_TRUE(registered) << Trail();
    Say("registered");
  }

  size_t texts_taken = 0;
};

TEST_F(CmLabPeer, AnswersACall) {
  if (std::getenv("CMLAB_PEER_DIAL") != nullptr) GTEST_SKIP() << "dialling instead";
  netlab::Network net;
  StartRegistered(net);
  if (HasFatalFailure()) return;

  const u64 limit = EnvMs("CMLAB_PEER_SECONDS", 180) * kSecond, connect_after = EnvMs("CMLAB_PEER_CONNECT_MS", 2000);
  const u64 end = hs().Now() + limit;
  auto left = [&] { return hs().Now() < end ? end - hs().Now() : 0; };
  if (!RunAnswering([this] { return !To(PROCESS_SPC, CAPI_CALL_SETUP_IND).empty(); }, left())) {
    Say("idle");
    return;
  }
  const u8 ti = To(PROCESS_SPC, CAPI_CALL_SETUP_IND)[0].body.at(0);
  Say("setup");
  Send(CAPI_CALL_SETUP_RSP, {ti, 0, 0, 0, 0}, PROCESS_SPC, PROCESS_CMR);
  Send(CAPI_CALL_ALERT_REQ, {ti}, PROCESS_SPC, PROCESS_CMR);
  Say("alerting");
  auto cleared = [this] {
    return !To(PROCESS_SPC, CAPI_CALL_DISCONNECT_IND).empty() || !To(PROCESS_SPC, CAPI_CALL_DISCONNECT_CNF).empty();
  };
  if (!RunAnswering(cleared, connect_after * 1'000'000ull)) {
    Send(CAPI_CALL_CONNECT_RSP, {ti, 0}, PROCESS_SPC, PROCESS_CMR);
    Say("connecting");
    if (RunAnswering([&] { return cleared() || !To(PROCESS_SPC, CAPI_CALL_CONNECT_ACTIVE_IND).empty(); }, left()) &&
        !cleared())
      Say("active");
    RunAnswering(cleared, left());
  }
  if (cleared()) Say("cleared");
  SayIdle();
}

// With CMLAB_PEER_DIAL set (BCD octets in hex, "0110" for 1001): calls
// that number once registered, and clears CMLAB_PEER_HANGUP_MS after the
// call is active; with CMLAB_PEER_RING_MS it clears that long after
// dialling when the call is still not answered ("unanswered"). Progress:
// registered, dialling, active or unanswered, cleared, idle.
TEST_F(CmLabPeer, DialsAndClearsACall) {
  const char* dial = std::getenv("CMLAB_PEER_DIAL");
  if (dial == nullptr) GTEST_SKIP() << "answering instead";
  Bytes bcd;
  for (const char* p = dial; p[0] != 0 && p[1] != 0; p += 2)
    bcd.push_back(static_cast<u8>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
  netlab::Network net;
  StartRegistered(net);
  if (HasFatalFailure()) return;

  const u64 limit = EnvMs("CMLAB_PEER_SECONDS", 180) * kSecond, hangup_after = EnvMs("CMLAB_PEER_HANGUP_MS", 3000);
  const u64 end = hs().Now() + limit;
  auto left = [&] { return hs().Now() < end ? end - hs().Now() : 0; };
  Bytes setup = {0, 0, 0, static_cast<u8>(bcd.size() + 1), 0x81};
  setup.insert(setup.end(), bcd.begin(), bcd.end());
  setup.insert(setup.end(), 7, 0);
  Send(CAPI_CALL_SETUP_REQ, setup, PROCESS_SPC, PROCESS_CMR);
  Say("dialling");
  auto ended = [this] { return !To(PROCESS_SPC, CAPI_CALL_DISCONNECT_IND).empty(); };
  auto connected = [this] { return !To(PROCESS_SPC, CAPI_CALL_CONNECT_ACTIVE_IND).empty(); };
  if (const u64 ring = EnvMs("CMLAB_PEER_RING_MS", 0); ring != 0) {
    RunAnswering([&] { return ended() || connected(); }, ring * 1'000'000ull);
    if (!ended() && !connected()) {
      const auto cnf = To(PROCESS_SPC, CAPI_CALL_SETUP_CNF);
      const u8 ti = cnf.empty() || cnf[0].body.empty() ? 0 : cnf[0].body[0];
      Say("unanswered");
      Send(CAPI_CALL_DISCONNECT_REQ, {ti, 0, 16, 0, 0, 0}, PROCESS_SPC, PROCESS_CMR);
      RunAnswering([&] { return ended() || !To(PROCESS_SPC, CAPI_CALL_DISCONNECT_CNF).empty(); }, 30 * kSecond);
      Say("cleared");
      SayIdle();
      return;
    }
  }
  if (!RunAnswering([&] { return ended() || connected(); }, left()) ||
      ended() || To(PROCESS_SPC, CAPI_CALL_SETUP_CNF).empty()) {
    Say(ended() ? "cleared" : "failed call");
    SayIdle();
    return;
  }
  const u8 ti = To(PROCESS_SPC, CAPI_CALL_SETUP_CNF)[0].body.at(0);
  Say("active");
  if (!RunAnswering(ended, hangup_after * 1'000'000ull)) {
    Send(CAPI_CALL_DISCONNECT_REQ, {ti, 0, 16, 0, 0, 0}, PROCESS_SPC, PROCESS_CMR);
    RunAnswering([&] { return ended() || !To(PROCESS_SPC, CAPI_CALL_DISCONNECT_CNF).empty(); }, 30 * kSecond);
  }
  Say("cleared");
  SayIdle();
}

}  // namespace
