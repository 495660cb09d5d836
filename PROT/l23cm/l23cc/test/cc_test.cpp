// Call control's messages and its CAPI translation: the SETUP and EMERGENCY
// SETUP built from the call supervisor's requests and the codec
// preferences, DISCONNECT, STATUS and CALL CONFIRMED, the answers to
// facilities, bearer checks of incoming calls and modifications, the DTMF
// ring, and the MM release causes.
#include "cc0int.h"
#include "cctest.h"
#include "l3dissect.h"

// Compares the octets call control produces with literal expected messages, for requests and
// network messages fed in through the CcTest fixture. Most tests go through the whole path, from
// the injected message to what is recorded in got, and then look at the instance lists and
// per-call data behind it; a few set those shared tables directly to reach a state without the
// exchange that leads there. The TI ties the views together: network TI 0 arrives as 0x03, is 8
// towards the supervisor and is sent back as 0x83. The SIM type declared here is an input of the
// local cause mapping.
extern u8 v_acc_SimCardType;

namespace {

using namespace cctest;

class CcMessages : public CcTest {
 protected:
  // A network SETUP on network TI 0 (TI value 8), presented to the user.
  void MtCall(const Bytes& ies = {0x04, 0x01, 0xA0}) { Send(MMCM_EST_IND, Cat({{0x03, 0x05}, ies})); }
  // ... accepted (CALL CONFIRMED sent).
  void MtConfirmed() {
    MtCall();
    Capi(CAPI_CALL_SETUP_RSP, {8, 0, 0, 0, 0});
  }
};

TEST_F(CcMessages, SetupFromTheRequestAndTheCodecPreferences) {
  struct Case {
    const char* what;
    // Preference order, ended by 9. The last entry in the bearer carries the top bit, so {1, 0, 2,
    // 9} ends in 0x82 and {9} leaves the single octet 0xA0.
    std::initializer_list<u8> codecs;
    Bytes req, setup;
    u8 est;
  } cases[] = {
      {"FR, HR: dual rate, full rate preferred", {0, 1, 9}, SetupReq({}), {0x03, 0x05, 0x04, 0x03, 0x60, 0x00, 0x81}, 0},
      {"HR first", {1, 0, 2, 9}, SetupReq({}), {0x03, 0x05, 0x04, 0x04, 0x40, 0x01, 0x00, 0x82}, 0},
      {"no codec", {9}, SetupReq({}), {0x03, 0x05, 0x04, 0x01, 0xA0}, 0},
      {"list, CUG, called number, CLIR, line 2",
       {0, 9},
       SetupReq({{1, 3, 0x60, 0x00, 0x81}, {0x02, 0x05}, {}, {0x81, 0x10, 0x32}, {}, {}, {}, {}, {}, {0xA1}, {1}}),
       {0x03, 0x05, 0x04, 0x03, 0x66, 0x00, 0x81, 0x1C, 0x0F, 0xA1, 0x0D, 0x02, 0x01, 0x01, 0x02, 0x01, 0x78,
        0x30, 0x05, 0x80, 0x01, 0x05, 0x81, 0x00, 0x5E, 0x03, 0x81, 0x10, 0x32, 0x7F, 0x01, 0x00, 0xA1},
       0},
      {"two bearers with their repeat indicator, LLC",
       {9},
       SetupReq({{2, 1, 1, 0xA0, 1, 0xA2}, {}, {}, {}, {}, {1, 2, 0x88, 0x90}}),
       {0x03, 0x05, 0xD1, 0x04, 0x01, 0xA0, 0x04, 0x01, 0xA2, 0x7C, 0x02, 0x88, 0x90},
       1},
      {"data bearer, full rate", {9}, SetupReq({{1, 1, 0xA2}}), {0x03, 0x05, 0x04, 0x01, 0xA2}, 1},
      {"data bearer, dual rate", {9}, SetupReq({{1, 1, 0xC2}}), {0x03, 0x05, 0x04, 0x01, 0xC2}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    got.clear();
    Codecs(c.codecs);
    Capi(CAPI_CALL_SETUP_REQ, c.req);
    ASSERT_EQ(Of(CAPI_CALL_SETUP_CNF).size(), 1u);
    // Calls from earlier rows stay up, so each row gets a new TI; it is read from the
    // confirmation.
    const u8 ti = Of(CAPI_CALL_SETUP_CNF)[0].body[0];
    EXPECT_EQ(Of(CAPI_CALL_SETUP_CNF)[0].body, (Bytes{ti, 0, 0}));
    EXPECT_EQ(LastCapi(MMCM_EST_REQ), (Bytes{static_cast<u8>(ti << 4 | 3), c.est}));
    EXPECT_TRUE(L3().empty());  // the SETUP waits for the MM connection
    EXPECT_EQ(State(ti), s_cc_CnxPend);
    Send(MMCM_EST_CNF, {static_cast<u8>(ti << 4 | 3), 0xFF});
    Bytes want = c.setup;
    // The table is written for TI 0, so the first octet is replaced by the one for this row: TI 2
    // gives 0x23.
    want[0] = static_cast<u8>(ti << 4 | 3);
    EXPECT_EQ(LastL3(), want);
    EXPECT_EQ(State(ti), s_cc_Initiated);
  }
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(CcMessages, CodecThreeIsReportedAndTheSetupStillSent) {
  Codecs({3, 9});
  MoCall();
  // 0x83 is codec 3 with the top bit of a last entry; the report does not stop the set-up.
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x05, 0x04, 0x02, 0x20, 0x83}));
  EXPECT_TRUE(l3proctest::HasGd(0x08090101));
}

TEST_F(CcMessages, EmergencySetup) {
  Capi(CAPI_CALL_SETUP_EMERGENCY_REQ, {});
  EXPECT_EQ(LastCapi(MMCM_EST_EM_REQ)[0], 0x03);
  Send(MMCM_EST_CNF, {0x03, 0xFF});
  // The request brings no bearer, so the IE comes from the codec preferences, as in an ordinary
  // speech SETUP.
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x0E, 0x04, 0x03, 0x60, 0x00, 0x81}));
}

TEST_F(CcMessages, SetupThatWouldNotFitIsRefused) {
  // Two LLC of 120 octets each: more than a 251-octet message.
  Bytes llc{2, 1, 120};
  llc.insert(llc.end(), 120, 0x88);
  llc.push_back(120);
  llc.insert(llc.end(), 120, 0x88);
  Bytes req = SetupReq({});
  // Parameter 5 (LLC list) with the 16-bit length form.
  Bytes big;
  for (int i = 0; i < 11; ++i) {
    if (i == 5) {
      // 255 announces a 16-bit length, high octet first: 3 + 120 + 1 + 120 = 244 octets.
      big.insert(big.end(), {255, 0, static_cast<u8>(llc.size())});
      big.insert(big.end(), llc.begin(), llc.end());
    } else {
      big.push_back(0);
    }
  }
  Capi(CAPI_CALL_SETUP_REQ, big);
  // The refusal comes in the confirmation itself, before MM is asked for a connection, and the TI
  // is free again.
  EXPECT_EQ(LastCapi(CAPI_CALL_SETUP_CNF), (Bytes{0, 0x41, 2}));
  EXPECT_TRUE(Of(MMCM_EST_REQ).empty());
  EXPECT_EQ(State(0), s_cc_Null);
  EXPECT_EQ(a_cm_process_trans_id[0], CM_TI_NONE);
}

TEST_F(CcMessages, DisconnectStatusAndCallConfirmed) {
  MoCall();
  Capi(CAPI_CALL_DISCONNECT_REQ, {0, 0, 16, 0, 0, 0});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x25, 0x02, 0xE0, 0x90}));
  EXPECT_EQ(State(0), s_cc_DiscReq);
}

TEST_F(CcMessages, StatusAnswersStatusEnquiry) {
  ActiveMoCall();
  Net({0x83, 0x34});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x3D, 0x02, 0xE0, 0x9E, 0xCA}));
  // A held call in a multiparty call adds its auxiliary states.
  s_cm_inst_list.hold_aux_state[0] = 2;
  s_cm_inst_list.mpty_aux_state[0] = 2;
  Net({0x83, 0x34});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x3D, 0x02, 0xE0, 0x9E, 0xCA, 0x24, 0x01, 0x8A}));
  EXPECT_EQ(State(0), s_cc_Active);
}

TEST_F(CcMessages, CallConfirmedForASecondCallCarriesUserBusy) {
  MtConfirmed();
  // The response had an empty bearer list, so the saved bearer is sent; it holds the mobile's own
  // codecs, not the 0xA0 the network offered.
  EXPECT_EQ(LastL3(), (Bytes{0x83, 0x08, 0x04, 0x03, 0x60, 0x00, 0x81}));
  got.clear();
  ActiveMoCall();
  // Network TI 1 arrives as 0x13, becomes 9 for the supervisor and is answered with 0x93.
  Send(MMCM_EST_IND, {0x13, 0x05, 0x04, 0x01, 0xA0});
  ASSERT_EQ(Of(CAPI_CALL_SETUP_IND).size(), 1u);
  EXPECT_EQ(Of(CAPI_CALL_SETUP_IND)[0].body[0], 9);
  Capi(CAPI_CALL_SETUP_RSP, {9, 0, 0, 0, 0});
  // With other calls present a Cause IE follows the bearer: 0x91 is 0x80 | 17, user busy.
  EXPECT_EQ(LastL3(), (Bytes{0x93, 0x08, 0x04, 0x03, 0x60, 0x00, 0x81, 0x08, 0x02, 0xE0, 0x91}));
}

TEST_F(CcMessages, CallDeflectionOnlyWhileConfirmed) {
  const Bytes deflect{0xA1, 0x75, 0, 3, 0x81, 0x21, 0xF3, 0};
  MoCall();
  Capi(CAPI_CALL_DISCONNECT_REQ, Cat({{0}, deflect}));
  // The mobile's own call cannot be deflected: the same request gives a plain DISCONNECT with
  // cause 16.
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x25, 0x02, 0xE0, 0x90}));
  MtConfirmed();
  Capi(CAPI_CALL_DISCONNECT_REQ, Cat({{8}, deflect}));
  // The component is 15 octets: A1 and its length 0x0D, then 13 more. The three octets 7F 01 00
  // close the message.
  EXPECT_EQ(LastL3(), (Bytes{0x83, 0x25, 0x02, 0xE0, 0x90, 0x1C, 0x0F, 0xA1, 0x0D, 0x02, 0x01, 0x01, 0x02, 0x01, 0x75,
                             0x30, 0x05, 0x80, 0x03, 0x81, 0x21, 0xF3, 0x7F, 0x01, 0x00}));
}

TEST_F(CcMessages, IncomingBearers) {
  // Another coding standard or transfer mode is refused.
  MtCall({0x04, 0x01, 0xA8});
  EXPECT_TRUE(Of(CAPI_CALL_SETUP_IND).empty());
  // 0xD8 is cause 88, incompatible destination. The call is refused before the supervisor hears of
  // it, and its entity is freed, so the next call uses instance 0 again.
  EXPECT_EQ(LastL3(), (Bytes{0x83, 0x2A, 0x08, 0x02, 0xE0, 0xD8}));
  EXPECT_EQ(LastCapi(MMCM_REL_REQ)[0], 0x83);
  EXPECT_EQ(a_cm_process_trans_id[0], CM_TI_NONE);
  // 3.1 kHz audio: a data call; octet 6c's connection element 2 is
  // reported as 3, the saved bearer keeps 2.
  const Bytes bc{0xA2, 0x88, 0x81, 0x20, 0x01, 0x05, 0xC0};
  MtCall(Cat({{0x04, 0x07}, bc, {0x34, 0x01}}));
  Bytes reported = bc;
  // Connection element in bits 6-7: 0xC0 holds 2, 0xE0 holds 3.
  reported[6] = 0xE0;
  // The 9 is the parameter length: one count octet, one length octet and the 7 octets of the
  // bearer.
  EXPECT_EQ(LastCapi(CAPI_CALL_SETUP_IND), Cat({{8, 9, 1, 7}, reported, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(Bytes(v_cc_based_data[0].cm_saved_bearer_capab_ie, v_cc_based_data[0].cm_saved_bearer_capab_ie + 8),
            Cat({{7}, bc}));
  EXPECT_EQ(s_cm_inst_list.bearer_type[0], 1);
  EXPECT_EQ(State(0), s_cc_Present);
}

// Facsimile group 3 (transparent, 9.6 kbit/s) is a data call whose saved
// bearer the data manager opens the fax adaptor with.
TEST_F(CcMessages, IncomingFaxIsADataCall) {
  // The last octet, 0x80, has connection element 0, so here the reported bearer equals the
  // received one.
  const Bytes bc{0xA3, 0xB8, 0x81, 0x20, 0x15, 0x63, 0x80};
  MtCall(Cat({{0x04, 0x07}, bc, {0x34, 0x01}}));
  EXPECT_EQ(LastCapi(CAPI_CALL_SETUP_IND), Cat({{8, 9, 1, 7}, bc, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(Bytes(v_cc_based_data[0].cm_saved_bearer_capab_ie, v_cc_based_data[0].cm_saved_bearer_capab_ie + 8),
            Cat({{7}, bc}));
  EXPECT_EQ(s_cm_inst_list.bearer_type[0], 1);
  EXPECT_EQ(State(0), s_cc_Present);
}

TEST_F(CcMessages, ModifyToANonSpeechBearerIsRejected) {
  ActiveMoCall();
  Net({0x83, 0x17, 0x01, 0xA2});
  // The reject repeats the bearer in force and adds cause 58 (0xBA). Diagnostic 4 is the
  // identifier of the refused bearer IE and makes the length 3.
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x13, 0x01, 0xA0, 0x03, 0xE0, 0xBA, 0x04}));
  Net({0x83, 0x17, 0x01, 0xA0});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x1F, 0x01, 0xA0}));
  EXPECT_EQ(State(0), s_cc_Active);
}

TEST_F(CcMessages, FacilitiesFromTheNetwork) {
  ActiveMoCall();
  got.clear();
  // Two components: two reports.
  Net({0x83, 0x3A, 0x0D, 0xA2, 0x03, 0x02, 0x01, 0x01, 0xA4, 0x06, 0x02, 0x01, 0x01, 0x81, 0x01, 0x01});
  ASSERT_EQ(Of(CAPI_CALL_INFO_IND).size(), 2u);
  for (const Rec& r : Of(CAPI_CALL_INFO_IND)) EXPECT_EQ(r.body[1], 0x20);
  EXPECT_TRUE(L3().empty());
  // A component portion whose length is not the IE length - 2: a reject
  // without invoke identifier, and the failure reported.
  got.clear();
  // The inner length is 4, but an IE of 7 octets would need 5. As no invoke identifier can be
  // trusted, the reject carries the null element 05 00 in its place.
  Net({0x83, 0x3A, 0x07, 0x6C, 0x04, 0xA2, 0x03, 0x02, 0x01, 0x01});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x3A, 0x07, 0xA4, 0x05, 0x05, 0x00, 0x80, 0x01, 0x02}));
  EXPECT_EQ(LastCapi(CAPI_CALL_INFO_IND), (Bytes{0, 0x20, 0, 8, 0x41, 0x26, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(State(0), s_cc_Active);
}

TEST_F(CcMessages, ThreePartySplit) {
  for (int i = 0; i < 3; ++i) ActiveMoCall();
  for (int i = 0; i < 3; ++i) s_cm_inst_list.mpty_aux_state[i] = 2;
  got.clear();
  Capi(CAPI_CALL_INFO_REQ, {0, 0x20, 0, 2, 0xA1, 121});
  EXPECT_EQ(LastL3(), (Bytes{0x03, 0x3A, 0x08, 0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 121, 0x7F, 0x01, 0x00}));
  // While the split is pending, the chosen call has multiparty state 3 and the two others hold
  // state 1, hold requested.
  EXPECT_EQ(s_cm_inst_list.mpty_aux_state[0], 3);
  EXPECT_EQ(s_cm_inst_list.hold_aux_state[1], 1);
  EXPECT_EQ(s_cm_inst_list.hold_aux_state[2], 1);
  Net({0x83, 0x3A, 0x05, 0xA2, 0x03, 0x02, 0x01, 0x01});
  EXPECT_EQ(Of(CAPI_CALL_INFO_IND).size(), 1u);
  // The network's return result settles it: the chosen call is a plain one again, and the rest of
  // the group is held.
  EXPECT_EQ((Bytes{s_cm_inst_list.mpty_aux_state[0], s_cm_inst_list.hold_aux_state[0]}), (Bytes{0, 0}));
  for (int i = 1; i < 3; ++i)
    EXPECT_EQ((Bytes{s_cm_inst_list.mpty_aux_state[i], s_cm_inst_list.hold_aux_state[i]}), (Bytes{2, 2})) << i;
}

TEST_F(CcMessages, DtmfRing) {
  ActiveMoCall();
  s_cm_inst_list.hold_aux_state[0] = 2;  // held: digits queue, nothing plays
  Capi(CAPI_CALL_DTMF_SEND_REQ, {0, 4, '1', '2', 'p', '3'});
  const u8* r = v_cc_based_data[0].p_dtmf_buffer;
  ASSERT_NE(r, nullptr);
  // A finished entry has the top bit set: '1' (0x31) becomes 0xB1 and 'p' (0x70) becomes 0xF0. The
  // 0 behind them is a free place.
  EXPECT_EQ(Bytes(r, r + 5), (Bytes{0xB1, 0xB2, 0xF0, 0xB3, 0}));
  EXPECT_TRUE(L3().size() == 2u);  // CONNECT ACKNOWLEDGE only after SETUP
  // A start request enters without mark; a stop request marks it.
  Capi(CAPI_CALL_DTMF_START_REQ, {0, '5'});
  EXPECT_EQ(r[4], '5');
  Capi(CAPI_CALL_DTMF_STOP_REQ, {0});
  EXPECT_EQ(r[4], 0xB5);
  // 42 entries at most: the 43rd digit is dropped.
  Bytes many{0, 50};
  many.insert(many.end(), 50, '7');
  Capi(CAPI_CALL_DTMF_SEND_REQ, many);
  // The check below calls the ring function directly, so the globals that select the call must be
  // set by hand.
  p_cc_LocalDataAddress = &v_cc_based_data[0];
  act_instance = 0;
  EXPECT_EQ(cmr08_20CheckDtmfBuf(), CC_RING_FULL);
  // In a full ring the two indices meet, so equal indices do not by themselves mean that it is
  // empty.
  EXPECT_EQ(v_cc_based_data[0].v_dtmf_buffer_first_index, v_cc_based_data[0].v_dtmf_buffer_last_index);
}

TEST_F(CcMessages, MmCauseToLocalCause) {
  struct Case {
    u8 mm, sim;
    // Changes the result for causes 0 and 17, which become 0x2D. SIM type 128 moves cause 0 from
    // 0x2B to 0x2C, and an unlisted cause such as 99 falls to 0x20.
    bool ss;
    u8 local;
  } cases[] = {
      {0, 0, false, 0x2B},   {14, 0, false, 0x2B}, {15, 0, false, 0x2B}, {0, 128, false, 0x2C},
      {0, 0, true, 0x2D},    {1, 0, false, 0x21},  {3, 0, true, 0x22},   {4, 0, false, 0x23},
      {6, 0, false, 0x24},   {13, 0, false, 0x25}, {16, 0, false, 0x27}, {17, 0, false, 0x2C},
      {17, 0, true, 0x2D},   {99, 0, false, 0x20},
  };
  for (const Case& c : cases) {
    v_acc_SimCardType = c.sim;
    u8 out[2] = {};
    // The function returns the number of octets written: the local marker 0x41 and the cause.
    EXPECT_EQ(cmr09_10FillWithLocalCause(c.ss, c.mm, out), 2);
    EXPECT_EQ((Bytes{out[0], out[1]}), (Bytes{0x41, c.local})) << int(c.mm) << " " << c.ss;
  }
  v_acc_SimCardType = 0;
  // A lost MM connection while it is being set up.
  Capi(CAPI_CALL_SETUP_REQ, SetupReq({}));
  Send(MMCM_REL_IND, {0x03, 0xFF, 16, 0xFF});
  // The whole path gives what the table gives for MM cause 16, here the third octet of the
  // indication.
  EXPECT_EQ(LastCapi(CAPI_CALL_DISCONNECT_IND), (Bytes{0, 0x41, 0x27}));
  EXPECT_EQ(State(0), s_cc_Null);
}

TEST_F(CcMessages, BuiltMessagesReadByTheDissector) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  ActiveMoCall();
  Net({0x83, 0x34});
  Capi(CAPI_CALL_DTMF_START_REQ, {0, '5'});
  Capi(CAPI_CALL_DISCONNECT_REQ, {0, 0, 16, 0, 0, 0});
  MtConfirmed();
  // Deflection needs the incoming call in its confirmed state, which MtConfirmed has just set up.
  Capi(CAPI_CALL_DISCONNECT_REQ, {8, 0xA1, 0x75, 0, 3, 0x81, 0x21, 0xF3, 0});
  const std::vector<Bytes> sent = L3();
  // SETUP, CONNECT ACKNOWLEDGE, STATUS, START DTMF, DISCONNECT, CALL CONFIRMED and the deflecting
  // DISCONNECT make seven.
  ASSERT_GE(sent.size(), 7u);
  const auto text = fixture_DissectDtap(sent);
  ASSERT_EQ(text.size(), sent.size());
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(text[i].find("Malformed"), std::string::npos) << text[i];
  const std::string all = [&] {
    std::string s;
    for (const std::string& t : text) s += t;
    return s;
  }();
  for (const char* want : {"Setup", "Connect Acknowledge", "Status", "Start DTMF", "Disconnect", "Call Confirmed",
                           "callDeflection"})
    EXPECT_NE(all.find(want), std::string::npos) << want;
}

}  // namespace
