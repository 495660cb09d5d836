// The whole booted handset on the test network (virtual Um, real time),
// with the default card and a test process only in the MMI's place: USSD
// through the SS supervisor, calls through ACC and the call supervisor
// (the called party 1002 a second handset process), calls controlled by a
// card with call control.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "accessi.h"
#include "cmlab.h"
#include "guf.h"
#include "handsetlab.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "spc.h"
#include "spc0int.h"
#include "spvssi.h"
#include "stk0int.h"
#include "upvi.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;
using handsetlab::Seen;

// A record's bytes after the APPI header (the kernel header is not kept).
constexpr size_t kAppi = sizeof(t_upv_AppiMsgHeader) - sizeof(t_MsgHeader);

class HandsetLabCs : public handsetlab::LabHandset {
 protected:
  // Powered on with the card (the default one), registered and camped
  // again.
  void StartRegistered(const std::string& pcap, hostsim::SimProfile profile = hostsim::DefaultProfile()) {
    Start(pcap, {PROCESS_CMR, PROCESS_STK}, std::move(profile));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
    ASSERT_TRUE(hs().RunUntil([] { return State(PROCESS_RR) == s_rrm_Idl && State(PROCESS_MM) == s_mm_IdleUpdated; },
                              30 * kSecond))
        << Trail();
    seen.clear();
  }
  // The MMI dials a number for a voice call.
  void Dial(const char* number, u8 restriction = 0) {
    t_spc_AppiMoSetupReq r{};
    r.v_RestrictionCmd = restriction;
    r.v_CallType = SPC_CALL_TYPE_VOICE;
    r.s_CalledNumber.v_TonNpi = UPV_TONNPI_UNKNOWN;
    std::strncpy(r.s_CalledNumber.a_PhoneNumber, number, sizeof r.s_CalledNumber.a_PhoneNumber - 1);
    r.v_CugIndex = 0xFFFF;
    const u8* b = reinterpret_cast<const u8*>(&r);
    FromMmi(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ, Bytes(b + sizeof(t_MsgHeader), b + sizeof r));
  }
  bool Back(u64 max_ns) {
    return hs().RunUntil([] { return State(PROCESS_RR) == s_rrm_Idl && State(PROCESS_MM) == s_mm_IdleUpdated; },
                         max_ns);
  }
};

TEST_F(HandsetLabCs, UssdFromTheMmiGetsTheOwnNumber) {
  const std::string pcap = "handset_lab_ussd.pcap";
  StartRegistered(pcap);
  if (HasFatalFailure()) return;

  // "*#100#" in the GSM alphabet, as the MMI sends it.
  t_upv_AppiUnstructuredSendReq r{};
  r.v_UssdType = 1;
  std::strcpy(r.s_UssdString.a_UssdString, "*#100#");
  const u8* b = reinterpret_cast<const u8*>(&r);
  FromMmi(PROCESS_SPS, APPI_SS_UNSTRUCTURED_SEND_REQ, Bytes(b + sizeof(t_MsgHeader), b + sizeof r));
  ASSERT_TRUE(Await(PROCESS_SPS, PROCESS_MMI, sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ), 70 * kSecond)) << Trail();

  // SPS's request to the stack: DCS 0x0F, the string packed.
  const auto req = Sent(PROCESS_SPS, PROCESS_CMR, CAPI_SS_FACILITY_REQ);
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].body, (Bytes{0xA1, 59, 0, 0, 0, 0, 0, 1, 0x0F, 6, 0xAA, 0x51, 0x0C, 0x06, 0x1B, 0x01}));
  // The text of the HLR's result to the MMI.
  const Bytes cnf = Sent(PROCESS_SPS, PROCESS_MMI, sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ))[0].body;
  ASSERT_GT(cnf.size(), kAppi + 2);
  const std::string text(reinterpret_cast<const char*>(cnf.data() + kAppi + 2),
                         strnlen(reinterpret_cast<const char*>(cnf.data() + kAppi + 2), cnf.size() - kAppi - 2));
  EXPECT_EQ(text, "Your extension is 1001");
  EXPECT_TRUE(Sent(PROCESS_SPS, PROCESS_MMI, sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ)).empty());
  EXPECT_TRUE(Back(30 * kSecond)) << Trail();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"U CM Service Request", "D CM Service Accept",
                                                            "U Register", "D Release Complete", "D Channel Release"}),
            "");
  EXPECT_EQ(cmlab::Text(cmlab::Facilities(file)), "U 1 59 *#100#\nD 2 59 Your extension is 1001\n");
}

TEST_F(HandsetLabCs, CallFromTheMmiTo1002IsConnectedAndCleared) {
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=150", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  const std::string pcap = "handset_lab_call.pcap";
  StartRegistered(pcap);
  if (HasFatalFailure()) return;

  Dial("1002");
  ASSERT_TRUE(Await(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_CONNECT_IND, 60 * kSecond))
      << "the second handset: " << peer.Progress() << Trail();
  // Through ACC's check to call control; confirmed, the speech path, the
  // network's progress.
  EXPECT_FALSE(Sent(PROCESS_SPC, PROCESS_CMR, CAPI_CALL_SETUP_REQ).empty());
  const auto cnf = Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_SETUP_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  const u8 id = cnf[0].body.at(kAppi);
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_COM_START_IND).empty());
  EXPECT_FALSE(Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_PROCEED_IND).empty());
  EXPECT_FALSE(Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_ALERT_IND).empty());
  EXPECT_TRUE(peer.WaitFor("active", 10)) << peer.Progress();

  hs().RunFor(2 * kSecond);
  t_spc_AppiDisconnectReq d{};
  d.v_CallId = id;
  const u8* b = reinterpret_cast<const u8*>(&d);
  FromMmi(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ, Bytes(b + sizeof(t_MsgHeader), b + sizeof d));
  ASSERT_TRUE(Await(PROCESS_SPC, PROCESS_MMI, APPI_CALL_DISCONNECT_CNF, 30 * kSecond)) << Trail();
  EXPECT_TRUE(Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_ASYNC_DISCONNECT_IND).empty());
  EXPECT_TRUE(Back(30 * kSecond)) << Trail();
  EXPECT_TRUE(peer.WaitFor("idle", 90)) << peer.Progress();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file),
                                   {"U CM Service Request", "U Setup", "D Call Proceeding", "U Assignment Complete",
                                    "D Alerting", "D Connect", "U Connect Acknowledge", "U Disconnect", "D Release",
                                    "U Release Complete", "D Channel Release"}),
            "");
  EXPECT_EQ(cmlab::Field(file, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n");
}

// The network clears a call to a number it does not know with cause 18 (no
// user responding): the MMI learns it asynchronously, with the repeat
// pattern of that cause.
TEST_F(HandsetLabCs, CallFromTheMmiToAnUnknownNumberEndsAsynchronously) {
  const std::string pcap = "handset_lab_call_unknown.pcap";
  StartRegistered(pcap);
  if (HasFatalFailure()) return;

  Dial("1999");
  ASSERT_TRUE(Await(PROCESS_SPC, PROCESS_MMI, APPI_CALL_ASYNC_DISCONNECT_IND, 60 * kSecond)) << Trail();
  EXPECT_EQ(Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_SETUP_CNF).size(), 1u);
  const Bytes ind = Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_ASYNC_DISCONNECT_IND)[0].body;
  ASSERT_GE(ind.size(), kAppi + 2 + SPC_NB_CALLS + 3);
  EXPECT_EQ(ind[kAppi], SPC_SELECT_CC);
  EXPECT_EQ(ind[kAppi + 1], 18);
  EXPECT_EQ(ind[kAppi + 2 + SPC_NB_CALLS], 1) << "call identity";
  EXPECT_EQ(ind[kAppi + 3 + SPC_NB_CALLS], 10) << "repeat attempts";
  EXPECT_EQ(ind[kAppi + 4 + SPC_NB_CALLS], 5) << "first wait";
  EXPECT_TRUE(Back(30 * kSecond)) << Trail();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"U CM Service Request", "U Setup", "D Call Proceeding",
                                                            "D Release", "U Release Complete", "D Channel Release"}),
            "");
  EXPECT_EQ(cmlab::Field(file, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1999\n");
}

// The lab card with call control (service 28) and its answer to the
// call-control envelope.
hostsim::SimProfile ControllingCard(const Bytes& answer) {
  hostsim::SimProfile p = hostsim::DefaultProfile();
  EXPECT_TRUE(hostsim::SetSimService(p, 28, true));
  p.envelopeAnswers.push_back({static_cast<u16>(0x9F00 | answer.size()), answer, 0xD4});
  return p;
}

// The call-control envelope the card got: the terminal, the number (its
// two BCD octets), and the serving cell (001/01, LAC 1, cell 6969).
Bytes ControlEnvelope(u8 digits12, u8 digits34) {
  return {0xD4, 0x12, 0x02, 0x02, 0x82, 0x81, 0x06, 0x03, 0x81, digits12, digits34,
          0x13, 0x07, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x1B, 0x39};
}

// The card allows the call unchanged (00): it goes on to 1002, is
// connected and cleared.
TEST_F(HandsetLabCs, CallAllowedByTheCardIsConnected) {
  cmlab::Peer peer;
  ASSERT_TRUE(peer.Start(CM_LAB_PEER, {"CMLAB_PEER_SECONDS=150", "CMLAB_PEER_CONNECT_MS=2000"}));
  ASSERT_TRUE(peer.WaitFor("registered", 150)) << "the second handset did not register: " << peer.Progress();
  const std::string pcap = "handset_lab_call_control.pcap";
  StartRegistered(pcap, ControllingCard({0x00, 0x00}));
  if (HasFatalFailure()) return;

  Dial("1002", ACC_CMD_CTRL_BY_SIM);
  ASSERT_TRUE(Await(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_CONNECT_IND, 60 * kSecond))
      << "the second handset: " << peer.Progress() << Trail();
  ASSERT_EQ(card->Profile().envelopes.size(), 1u);
  EXPECT_EQ(card->Profile().envelopes[0], ControlEnvelope(0x01, 0x20));
  EXPECT_FALSE(Sent(PROCESS_STK, PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RSP).empty());
  const auto told = Sent(PROCESS_STK, PROCESS_MMI, APPI_STK_CONTROL_BY_SIM_IND);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told[0].body.at(kAppi), STK_CONTROL_CALL);
  EXPECT_TRUE(peer.WaitFor("active", 10)) << peer.Progress();

  const u8 id = Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_SETUP_CNF).at(0).body.at(kAppi);
  t_spc_AppiDisconnectReq d{};
  d.v_CallId = id;
  const u8* b = reinterpret_cast<const u8*>(&d);
  FromMmi(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ, Bytes(b + sizeof(t_MsgHeader), b + sizeof d));
  ASSERT_TRUE(Await(PROCESS_SPC, PROCESS_MMI, APPI_CALL_DISCONNECT_CNF, 30 * kSecond)) << Trail();
  EXPECT_TRUE(Back(30 * kSecond)) << Trail();
  EXPECT_TRUE(peer.WaitFor("idle", 90)) << peer.Progress();
  EXPECT_EQ(GdAtLevel(1), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"U CM Service Request", "U Setup", "D Alerting",
                                                            "D Connect", "U Disconnect", "D Channel Release"}),
            "");
  EXPECT_EQ(cmlab::Field(file, "gsm_a.dtap.msg_cc_type == 0x05", "gsm_a.dtap.cld_party_bcd_num"), "1002\n");
}

// The card bars the call (01 with an alpha identifier): the MMI's place is
// refused and nothing goes to the network.
TEST_F(HandsetLabCs, CallBarredByTheCardNeverReachesTheNetwork) {
  const std::string pcap = "handset_lab_call_barred.pcap";
  StartRegistered(pcap, ControllingCard({0x01, 0x04, 0x05, 0x02, 'N', 'o'}));
  if (HasFatalFailure()) return;

  Dial("1999", ACC_CMD_CTRL_BY_SIM);
  ASSERT_TRUE(Await(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_SETUP_ERR, 30 * kSecond)) << Trail();
  ASSERT_EQ(card->Profile().envelopes.size(), 1u);
  EXPECT_EQ(card->Profile().envelopes[0], ControlEnvelope(0x91, 0x99));
  EXPECT_FALSE(Sent(PROCESS_STK, PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RJT).empty());
  hs().RunFor(5 * kSecond);
  EXPECT_TRUE(Sent(PROCESS_SPC, PROCESS_CMR, CAPI_CALL_SETUP_REQ).empty());
  EXPECT_TRUE(Of(RR_ESTABLISH_REQ).empty()) << "no connection for the call";
  EXPECT_EQ(State(PROCESS_RR), s_rrm_Idl);
  EXPECT_EQ(UnexpectedGd(), "");
}

}  // namespace
