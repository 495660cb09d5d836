// The CM layer over MM, RR, LAPDm and the real layer 1 on the test
// network's cell (virtual Um, real time), test processes in the places of
// SIM access, the network supervisor and the SS or call supervisor: USSD
// transactions with the network's MSC and HLR, and calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmlab.h"
#include "cc.h"
#include "cmr.h"
#include "guf.h"
#include "mmlab.h"
#include "ss.h"

namespace {

using mmlab::Bytes;
using mmlab::kSecond;
using mmlab::Sent;
using cmlab::Facility;
using cmlab::Parameter;
using cmlab::Unpack7;

// "*#100#", "*#199#" and "*#102#" packed in 7 bits.
const Bytes kOwnNumber = {0xAA, 0x51, 0x0C, 0x06, 0x1B, 0x01};
const Bytes kUnrouted = {0xAA, 0x51, 0x2C, 0x97, 0x1B, 0x01};
const Bytes kIdle = {0xAA, 0x51, 0x0C, 0x26, 0x1B, 0x01};
constexpr char kIdlePrefix[] = "*#102#";

class CmLab : public mmlab::MmLab {
 protected:
  // Powered on the network's cell, SPS or SPC in the test's hands,
  // registered.
  void StartRegistered(const netlab::Network& net, const std::string& pcap, u8 supervisor = PROCESS_SPS) {
    StartOn(net, pcap);
    if (HasFatalFailure()) return;
    TakePlaces({supervisor});
    ASSERT_TRUE(Register()) << Trail();
  }
  // The SS supervisor's USSD request, until its confirmation.
  Bytes Ussd(const Bytes& packed, u64 max_ns) {
    Send(CAPI_SS_FACILITY_REQ, cmlab::UssdRequest(packed), PROCESS_SPS, PROCESS_CMR);
    if (!RunAnswering([this] { return !To(PROCESS_SPS, CAPI_SS_FACILITY_CNF).empty(); }, max_ns)) return {};
    return To(PROCESS_SPS, CAPI_SS_FACILITY_CNF)[0].body;
  }
  // The SS messages MM sent, N(SD) cleared.
  std::vector<Bytes> SsMessages() const {
    std::vector<Bytes> v;
    for (Bytes m : MmMessages()) {
      if (m.size() < 2 || (m[0] & 0x0F) != 0x0B) continue;
      m[1] &= 0x3F;
      v.push_back(m);
    }
    return v;
  }
  // A clean end: the MM connection released, RR idle again, the SS entity
  // idle and its transaction identifier free.
  void ExpectCleanEnd() {
    EXPECT_TRUE(RunAnswering([this] { return Released(2); }, 20 * kSecond)) << "channel not released" << Trail();
    const t_OperationDescriptor* st = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_SS, 0, &st);
    EXPECT_EQ(st, s_ss_Idle);
    EXPECT_EQ(v_cm_ss_send_ti, CM_TI_NONE);
  }
  // Call control idle again, its transaction identifier free.
  void ExpectCallIdle() {
    const t_OperationDescriptor* st = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_CC, 0, &st);
    EXPECT_EQ(st, s_cc_Null);
    EXPECT_EQ(a_cm_process_trans_id[0], CM_TI_NONE);
  }
  // The capture's messages in order, nothing malformed, the facilities
  // under gsm_map.
  void ExpectCapture(const netlab::Network& net, const std::string& pcap, const std::vector<std::string>& want,
                     const std::vector<Facility>& facilities) {
    if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
    const std::string file = rrmlab::Capture(net, pcap);
    EXPECT_EQ(rrmlab::Malformed(file), "");
    EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), want), "");
    EXPECT_EQ(cmlab::Text(cmlab::Facilities(file)), cmlab::Text(facilities));
  }
};

// REGISTER with the invoke of processUnstructuredSS-Request (id 1, DCS
// 0x0F, "*#100#") and the SS version indicator.
const Bytes kRegister = {0x1B, 0x3B, 0x1C, 0x15, 0xA1, 0x13, 0x02, 0x01, 0x01, 0x02, 0x01, 0x3B, 0x30, 0x0B,
                         0x04, 0x01, 0x0F, 0x04, 0x06, 0xAA, 0x51, 0x0C, 0x06, 0x1B, 0x01, 0x7F, 0x01, 0x00};

TEST_F(CmLab, UssdOwnNumberIsAnsweredByTheHlr) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::string pcap = "cm_lab_ussd.pcap";
  StartRegistered(net, pcap);
  if (HasFatalFailure()) return;

  const Bytes cnf = Ussd(kOwnNumber, 70 * kSecond);
  ASSERT_FALSE(cnf.empty()) << "no confirmation" << Trail();
  // A return result of operation 59: DCS and the text of the HLR.
  EXPECT_EQ(Parameter(cnf, 0), Bytes{0xA2});
  EXPECT_EQ(Parameter(cnf, 1), Bytes{59});
  EXPECT_EQ(Parameter(cnf, 5), Bytes{0x0F});
  EXPECT_EQ(Unpack7(Parameter(cnf, 6)), "Your extension is 1001");
  ExpectCleanEnd();

  // CM SERVICE REQUEST for SS, the REGISTER as built.
  const auto msgs = MmMessages();
  ASSERT_FALSE(msgs.empty());
  const auto ss = SsMessages();
  ASSERT_EQ(ss.size(), 1u);
  EXPECT_EQ(ss[0], kRegister);
  bool service = false;
  for (const Bytes& m : msgs) service |= m.size() > 2 && m[0] == 0x05 && (m[1] & 0x3F) == 0x24 && (m[2] & 0x0F) == 0x08;
  EXPECT_TRUE(service) << "no CM SERVICE REQUEST for SS";
  ExpectCapture(net, pcap,
                {"U CM Service Request", "D CM Service Accept", "U Register", "D Release Complete",
                 "D Channel Release"},
                {{true, 1, 59, "*#100#"}, {false, 2, 59, "Your extension is 1001"}});
}

TEST_F(CmLab, UnroutedUssdGetsReturnError18) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::string pcap = "cm_lab_ussd_unrouted.pcap";
  StartRegistered(net, pcap);
  if (HasFatalFailure()) return;

  const Bytes cnf = Ussd(kUnrouted, 70 * kSecond);
  ASSERT_FALSE(cnf.empty()) << "no confirmation" << Trail();
  // Return error ssNotAvailable.
  EXPECT_EQ(Parameter(cnf, 0), Bytes{0xA3});
  EXPECT_EQ(Parameter(cnf, 1), Bytes{18});
  ExpectCleanEnd();
  ExpectCapture(net, pcap, {"U CM Service Request", "U Register", "D Release Complete", "D Channel Release"},
                {{true, 1, 59, "*#199#"}, {false, 3, 18, ""}});
}

TEST_F(CmLab, SilentNetworkEndsUssdAfterSixtySeconds) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  // A route to the HLR's handler that never answers, and neither the HLR's
  // nor the MSC's guard timer ending the session first.
  const std::string hlr = rrmlab::Vty(net, "hlr",
                                      {"configure terminal", "hlr",
                                       std::string("ussd route prefix ") + kIdlePrefix + " internal test-idle",
                                       "ncss-guard-timeout 0", "end"});
  const std::string msc = rrmlab::Vty(net, "msc", {"configure terminal", "msc", "ncss guard-timeout 0", "end"});
  struct Restore {
    const netlab::Network& net;
    ~Restore() {
      rrmlab::Vty(net, "hlr",
                  {"configure terminal", "hlr", std::string("no ussd route prefix ") + kIdlePrefix,
                   "ncss-guard-timeout 30", "end"});
      rrmlab::Vty(net, "msc", {"configure terminal", "msc", "ncss guard-timeout 30", "end"});
    }
  } restore{net};
  ASSERT_EQ(hlr.find('%'), std::string::npos) << hlr;
  ASSERT_EQ(msc.find('%'), std::string::npos) << msc;
  const std::string pcap = "cm_lab_ussd_idle.pcap";
  StartRegistered(net, pcap);
  if (HasFatalFailure()) return;

  // The HLR's handler answers at once and keeps the session: the result
  // confirmed, then the response timer, restarted, runs out: RELEASE
  // COMPLETE cause 127, "A" 0x26.
  const Bytes result = Ussd(kIdle, 70 * kSecond);
  ASSERT_FALSE(result.empty()) << "no confirmation" << Trail();
  EXPECT_EQ(Parameter(result, 0), Bytes{0xA2});
  EXPECT_EQ(Unpack7(Parameter(result, 6)).rfind("Keeping your session idle", 0), 0u) << Unpack7(Parameter(result, 6));
  const u64 confirmed = hs().Now();
  ASSERT_TRUE(RunAnswering([this] { return To(PROCESS_SPS, CAPI_SS_FACILITY_CNF).size() > 1; }, 90 * kSecond))
      << "no second confirmation" << Trail();
  EXPECT_GE(hs().Now() - confirmed, SS_USSD_RESPONSE_S * kSecond);
  EXPECT_EQ(To(PROCESS_SPS, CAPI_SS_FACILITY_CNF)[1].body, (Bytes{0x41, 0x26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const auto ss = SsMessages();
  ASSERT_EQ(ss.size(), 2u);
  EXPECT_EQ(ss[1], (Bytes{0x1B, 0x2A, 0x08, 0x02, 0xE0, 0xFF}));
  ExpectCleanEnd();
  ExpectCapture(net, pcap,
                {"U CM Service Request", "U Register", "D Facility", "U Release Complete", "D Channel Release"},
                {{true, 1, 59, "*#102#"},
                 {false, 2, 59, "Keeping your session idle, it will expire at most in 0 seconds.\\r"}});
}

// CAPI_CALL_SETUP_REQ for a speech call (no bearer list: the codec
// preferences give it) to a national number given in BCD octets.
Bytes CallSetupReq(const Bytes& bcd) {
  Bytes b = {0, 0, 0, static_cast<u8>(bcd.size() + 1), 0x81};
  b.insert(b.end(), bcd.begin(), bcd.end());
  for (int i = 0; i < 7; ++i) b.push_back(0);
  return b;
}

// The network clears a call to a number it does not know at once with
// RELEASE, cause 18 (no user responding); it has already asked for the
// traffic channel, whose ASSIGNMENT COMMAND then comes for a channel the
// BSC releases: the handset goes back with ASSIGNMENT FAILURE and the
// channel is released.
TEST_F(CmLab, CallToAnUnknownNumberIsClearedByTheNetwork) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::string pcap = "cm_lab_call_unknown.pcap";
  StartRegistered(net, pcap, PROCESS_SPC);
  if (HasFatalFailure()) return;

  Send(CAPI_CALL_SETUP_REQ, CallSetupReq({0x91, 0x99}), PROCESS_SPC, PROCESS_CMR);  // "1999"
  ASSERT_TRUE(RunAnswering([this] { return !To(PROCESS_SPC, CAPI_CALL_DISCONNECT_IND).empty(); }, 60 * kSecond))
      << "not cleared" << Trail();
  const auto cnf = To(PROCESS_SPC, CAPI_CALL_SETUP_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  const u8 ti = cnf[0].body.at(0);
  EXPECT_EQ(cnf[0].body, (Bytes{ti, 0, 0}));
  EXPECT_EQ(To(PROCESS_SPC, CAPI_CALL_DISCONNECT_IND)[0].body, (Bytes{ti, 'C', 18}));
  EXPECT_TRUE(RunAnswering([this] { return Released(2); }, 30 * kSecond)) << "channel not released" << Trail();
  ExpectCallIdle();
  ExpectCapture(net, pcap,
                {"U CM Service Request", "D CM Service Accept", "U Setup", "D Call Proceeding", "D Release",
                 "U Release Complete", "D Channel Release"},
                {});
  EXPECT_EQ(cmlab::Field(rrmlab::Capture(net, pcap), "gsm_a.dtap.msg_cc_type == 0x05",
                         "gsm_a.dtap.cld_party_bcd_num"),
            "1999\n");
}

// With subscriber 1002 on a second handset process: the MSC pages it, both
// calls get a TCH/F (FACCH from the assignment on), the second handset
// alerts and connects; the caller clears.
TEST_F(CmLab, CallTo1002IsAlertedConnectedAndCleared) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=150", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  const std::string pcap = "cm_lab_call_1002.pcap";
  StartRegistered(net, pcap, PROCESS_SPC);
  if (HasFatalFailure()) return;

  Send(CAPI_CALL_SETUP_REQ, CallSetupReq({0x01, 0x20}), PROCESS_SPC, PROCESS_CMR);  // "1002"
  auto ended = [this] { return !To(PROCESS_SPC, CAPI_CALL_DISCONNECT_IND).empty(); };
  ASSERT_TRUE(RunAnswering([&] { return ended() || !To(PROCESS_SPC, CAPI_CALL_CONNECT_ACTIVE_IND).empty(); },
                           60 * kSecond))
      << "neither connected nor cleared; the second handset: " << peer.Progress() << Trail();
  if (ended() && peer.Progress().find("setup") == std::string::npos)
    GTEST_SKIP() << "the BTS did not bring the call to the second handset: " << peer.Progress();
  ASSERT_FALSE(ended()) << "cleared; the second handset: " << peer.Progress();
  const u8 ti = To(PROCESS_SPC, CAPI_CALL_SETUP_CNF).at(0).body.at(0);
  EXPECT_EQ(To(PROCESS_SPC, CAPI_CALL_SETUP_CNF)[0].body, (Bytes{ti, 0, 0}));
  EXPECT_GE(To(PROCESS_SPC, CAPI_CALL_INFO_IND).size(), 2u) << "proceeding and alerting";
  // Active, the connected number 1002.
  const Bytes active = To(PROCESS_SPC, CAPI_CALL_CONNECT_ACTIVE_IND)[0].body;
  ASSERT_GE(active.size(), 5u);
  EXPECT_EQ(Bytes(active.begin(), active.begin() + 2), (Bytes{ti, 3}));
  EXPECT_EQ(Bytes(active.begin() + 3, active.begin() + 5), (Bytes{0x01, 0x20}));
  ASSERT_TRUE(peer.WaitFor("active", 10)) << peer.Progress();

  // Speech path time, then the caller clears: DISCONNECT 16, the network's
  // RELEASE, RELEASE COMPLETE; the second handset is cleared too.
  const char* hold = std::getenv("CMLAB_HOLD_S");
  hs().RunFor((hold != nullptr ? std::strtoull(hold, nullptr, 10) : 2) * kSecond);
  EXPECT_TRUE(To(PROCESS_SPC, CAPI_CALL_DISCONNECT_IND).empty()) << "the call was lost" << Trail();
  Send(CAPI_CALL_DISCONNECT_REQ, {ti, 0, 16, 0, 0, 0}, PROCESS_SPC, PROCESS_CMR);
  ASSERT_TRUE(RunAnswering([this] { return !To(PROCESS_SPC, CAPI_CALL_DISCONNECT_CNF).empty(); }, 30 * kSecond))
      << Trail();
  EXPECT_EQ(To(PROCESS_SPC, CAPI_CALL_DISCONNECT_CNF)[0].body, (Bytes{ti, 'C', 16}));
  EXPECT_TRUE(RunAnswering([this] { return Released(2); }, 30 * kSecond)) << "channel not released" << Trail();
  ExpectCallIdle();
  EXPECT_TRUE(peer.WaitFor("idle", 40)) << peer.Progress();
  EXPECT_NE(peer.Progress().find("cleared"), std::string::npos) << peer.Progress();

  ExpectCapture(net, pcap,
                {"U CM Service Request", "D CM Service Accept", "U Setup", "D Call Proceeding",
                 "D Assignment Command", "U Assignment Complete", "D Alerting", "D Connect",
                 "U Connect Acknowledge", "U Disconnect", "D Release", "U Release Complete", "D Channel Release"},
                {});
  EXPECT_EQ(cmlab::Field(rrmlab::Capture(net, pcap), "gsm_a.dtap.msg_cc_type == 0x05",
                         "gsm_a.dtap.cld_party_bcd_num"),
            "1002\n");
  ExpectCapture(net, "cm_lab_peer.pcap",
                {"U Paging Response", "D Setup", "U Call Confirmed", "U Alerting", "D Assignment Command",
                 "U Assignment Complete", "U Connect", "D Connect Acknowledge", "D Disconnect", "U Release",
                 "D Release Complete", "D Channel Release"},
                {});
}

// A text for 1002 while it is in the call goes on the call's connection:
// the second handset takes it (RP-ACK), and once the caller has cleared
// the network releases its channel at once, not after its wait for the
// acknowledgement.
TEST_F(CmLab, TextTo1002DuringACallIsTakenAndItsChannelReleased) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=150", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  StartRegistered(net, "cm_lab_call_text.pcap", PROCESS_SPC);
  if (HasFatalFailure()) return;

  Send(CAPI_CALL_SETUP_REQ, CallSetupReq({0x01, 0x20}), PROCESS_SPC, PROCESS_CMR);  // "1002"
  auto ended = [this] { return !To(PROCESS_SPC, CAPI_CALL_DISCONNECT_IND).empty(); };
  ASSERT_TRUE(RunAnswering([&] { return ended() || !To(PROCESS_SPC, CAPI_CALL_CONNECT_ACTIVE_IND).empty(); },
                           60 * kSecond))
      << "neither connected nor cleared; the second handset: " << peer.Progress() << Trail();
  if (ended() && peer.Progress().find("setup") == std::string::npos)
    GTEST_SKIP() << "the BTS did not bring the call to the second handset: " << peer.Progress();
  ASSERT_FALSE(ended()) << "cleared; the second handset: " << peer.Progress();
  const u8 ti = To(PROCESS_SPC, CAPI_CALL_SETUP_CNF).at(0).body.at(0);
  ASSERT_TRUE(RunAnswering([&] { return peer.Said("active"); }, 10 * kSecond)) << peer.Progress();

  const std::string out = rrmlab::Vty(net, "msc", "subscriber msisdn 1002 sms sender msisdn 1001 send During the call");
  ASSERT_EQ(out.find('%'), std::string::npos) << out;
  // Texts held for 1002 before may have come with its registration: this
  // one is the next "text". The caller clears a second after it was taken,
  // long before the network would give up waiting for its acknowledgement.
  auto taken = [&] {
    size_t n = 0;
    const std::string p = peer.Progress();
    for (size_t at = 0; (at = p.find("peer: text;", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  const size_t before = taken();
  EXPECT_TRUE(RunAnswering([&] { return taken() > before || ended(); }, 20 * kSecond)) << peer.Progress();
  hs().RunFor(kSecond);
  EXPECT_FALSE(ended()) << "the call was lost" << Trail();

  Send(CAPI_CALL_DISCONNECT_REQ, {ti, 0, 16, 0, 0, 0}, PROCESS_SPC, PROCESS_CMR);
  ASSERT_TRUE(RunAnswering([this] { return !To(PROCESS_SPC, CAPI_CALL_DISCONNECT_CNF).empty(); }, 30 * kSecond))
      << Trail();
  EXPECT_TRUE(RunAnswering([this] { return Released(2); }, 30 * kSecond)) << "channel not released" << Trail();
  // Idle within seconds of the last text taken: the network, acknowledged,
  // releases at once (it would wait some 40 s for an acknowledgement that
  // did not come); texts still held for 1002 may follow on the channel.
  bool idle = false;
  for (size_t seen = taken(), round = 0; round < 8; ++round, seen = taken())
    if ((idle = peer.WaitFor("idle", 20)) || taken() == seen) break;
  EXPECT_TRUE(idle) << peer.Progress();
  // The text's own CP-DATA comes in segments that the capture's reader
  // does not join; the handset's acknowledgements are whole.
  ExpectCapture(net, "cm_lab_peer.pcap",
                {"U Paging Response", "D Setup", "U Connect", "U CP-ACK", "U RP-ACK (MS to Network)",
                 "D Channel Release"},
                {});
}

}  // namespace
