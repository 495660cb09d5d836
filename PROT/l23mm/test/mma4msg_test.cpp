// MM's messages: the check of received ones, the messages built with their
// identities, the requests to RR; and the messages built as a packet
// dissector reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "l3dissect.h"
#include "mmtest.h"

namespace {

using namespace mmtest;

// Here without a length octet. The low half of 0x09 gives the type, 1 for an IMSI, and the odd
// number of digits; its high half is the first digit, and the octets after it hold two digits
// each, low half first.
const Bytes kImsi = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};  // 001010000000001
const Bytes kLai = {0x00, 0xF1, 0x10, 0x00, 0x01};
const Bytes kTmsi = {0x12, 0x34, 0x56, 0x78};

// The fixture sets MM's variables by hand instead of registering, then calls the builders
// directly. A builder leaves its message in p_mma_OutFsmMsgPtr, and Built takes the L3 part out
// and frees it.
class MmMessages : public MmTest {
 protected:
  void SetUp() override {
    MmTest::SetUp();
    v_mma_ImsiLen = static_cast<u8>(kImsi.size());
    std::memcpy(a_mma_Imsi, kImsi.data(), kImsi.size());
    std::memcpy(a_mma_Tmsi, kTmsi.data(), 4);
    std::memcpy(a_mma_Lai, kLai.data(), 5);
    // The three LAIs start out equal. The choice of identity compares the PLMN of the current one
    // with that of the last accepted update, so by default the TMSI is sent.
    std::memcpy(a_mma_LaiLastLuAccepted, kLai.data(), 5);
    std::memcpy(a_mma_LaiForLu, kLai.data(), 5);
    // Shows up as the 0x30 in the third octet of the requests.
    v_mma_CiphKeySeq = 3;
    v_mma_UpdateStatus = MMA_UPDATED;
    v_mma_ServType = 4;
  }
  // The L3 message of the RR_DATA_REQ or RR_ESTABLISH_REQ built.
  Bytes Built(bool establish) {
    // at is the offset of the length octet: behind the SAPI in RR_DATA_REQ, one further in
    // RR_ESTABLISH_REQ, which has the call type in between. For the body 00 03 05 31 62 at is 1,
    // the length 3, and the copy takes octets 2 to 4.
    const u8* b = mma_Body(p_mma_OutFsmMsgPtr);
    const u8 at = establish ? 2 : 1;
    const Bytes l3(b + at + 1, b + at + 1 + b[at]);
    // After the copy, since b points into this message. The pointer is cleared so that nothing
    // uses the freed buffer.
    RtkReleaseMemory(p_mma_OutFsmMsgPtr);
    p_mma_OutFsmMsgPtr = nullptr;
    return l3;
  }
  Bytes DataMsg(u8 kind) {
    mma4_05CreateRrDataMsg(kind);
    return Built(false);
  }
  Bytes EstMsg(u8 kind) {
    mma4_09CreateRrEstMsg(kind);
    return Built(true);
  }
  static Bytes Cm1() {
    u8 c = 0;
    // The expected classmark comes from the reader function itself, so the tests check where it
    // stands in a message and not its value.
    guf5_2ReadClassmark1(&c, GUF_BAND_DCS);
    return {c};
  }
  static Bytes Cm2() {
    u8 c[4];
    guf5_3ReadClassmark2(c, GUF_BAND_DCS);
    return Bytes(c, c + 4);
  }
  u8 Check(const Bytes& l3) {
    // The body of RR_DATA_IND is the SAPI, a length of one octet, and the message. The check is
    // then called directly, without the state machine that would answer a refusal.
    Input(RR_DATA_IND, Cat({{0, static_cast<u8>(l3.size())}, l3}));
    return mma3_06MessageCheck();
  }
};

TEST_F(MmMessages, CheckOfReceivedMessages) {
  struct Case {
    const char* what;
    Bytes l3;
    // In the table 0 is a message to handle, 1 one to ignore and 2 one to refuse. With 2 the
    // status is the cause to report; with 0 and 1 it is 100.
    u8 result, status;
  };
  // Identities are told apart by the low three bits of their first octet: 0xF4 gives 4, a TMSI,
  // and 0x3A gives 2, an IMEI. The LU accept has the tag 0x17 in front of the length, the TMSI
  // reallocation has the length alone.
  const Case cases[] = {
      {"LU accept with TMSI",
       {0x05, 0x02, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x17, 0x05, 0xF4, 0xA4, 0xBE, 0xDC, 0x93}, 0, 100},
      {"LU accept with an IMEI",
       {0x05, 0x02, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x17, 0x08, 0x3A, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x03}, 2, 95},
      {"LU accept cut short", {0x05, 0x02, 0x00, 0xF1}, 2, 96},
      {"MM information", {0x05, 0x32, 0x45, 0x01, 0x00}, 2, 97},
      {"TMSI reallocation with an IMEI",
       {0x05, 0x1A, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x08, 0x3A, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x03}, 2, 95},
      {"TMSI reallocation with a TMSI",
       {0x05, 0x1A, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0xF4, 0x01, 0x02, 0x03, 0x04}, 0, 100},
      {"auth request with key sequence 7", {0x05, 0x12, 0x07}, 2, 96},
      {"CM service accept", {0x05, 0x21}, 0, 100},
      {"CC message", {0x83, 0x25, 0x7F}, 0, 100},
      {"SMS message", {0x89, 0x01, 0x02}, 0, 100},
      {"PD 6", {0x06, 0x35, 0x00}, 1, 100},
      {"MM with a skip indicator", {0x15, 0x21}, 1, 100},
      {"one octet", {0x05}, 1, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.l3), c.result) << c.what;
    // Check does not reset the status, so a row with 100 after one with 96 also shows that the
    // message check sets it anew.
    EXPECT_EQ(v_mma_MmStatus, c.status) << c.what;
  }
}

TEST_F(MmMessages, RejectCausesAreNormalised) {
  // Cause received, cause expected: 50 becomes 63, 200 and 40 become 34, and 11, 17 and 111 pass
  // unchanged.
  const u8 pairs[][2] = {{50, 63}, {200, 34}, {11, 11}, {17, 17}, {111, 111}, {40, 34}};
  for (const auto& p : pairs) {
    EXPECT_EQ(Check({0x05, 0x04, p[0]}), 0);
    // The check rewrites the cause inside the received message, and mma0_10StLuRejCause stores it
    // from there, so the check has to run first.
    EXPECT_EQ(mma_L3()[2], p[1]) << int(p[0]);
    mma0_10StLuRejCause();
    EXPECT_EQ(v_mma_LuRejCause, p[1]);
  }
}

TEST_F(MmMessages, RefusedMessageAnsweredWithStatus) {
  SetState(s_mm_MmConActive);
  // Well formed, but no update is running during a connection, so the answer is 98. The MM
  // information below gets 97, for its type.
  InjectL3({0x05, 0x02, 0x00, 0xF1, 0x10, 0x00, 0x01});
  ASSERT_EQ(Of(RR_DATA_REQ).size(), 1u);
  EXPECT_EQ(Of(RR_DATA_REQ)[0].body, (Bytes{0, 3, 0x05, 0x31, 98}));
  EXPECT_EQ(State(), s_mm_MmConActive);
  SetState(s_mm_WaitNetCmd);
  InjectL3({0x05, 0x32, 0x45});
  // The last one, as the answer to the first message is still in got.
  EXPECT_EQ(Of(RR_DATA_REQ).back().body, (Bytes{0, 3, 0x05, 0x31, 97}));
}

TEST_F(MmMessages, LocationUpdatingRequest) {
  // MM's own update type and the value sent: 0 goes out as 2, 1 as 0 and 3 as 1. With key sequence
  // 3 the first row gives the octet 0x32.
  const u8 types[][2] = {{0, 2}, {1, 0}, {3, 1}};
  for (const auto& t : types) {
    v_mma_LocUpdType = t[0];
    EXPECT_EQ(EstMsg(9), Cat({{0x05, 0x08, static_cast<u8>(0x30 | t[1])}, kLai, Cm1(), {0x05, 0xF4}, kTmsi}));
  }
  v_mma_LocUpdType = 2;
  mma4_09CreateRrEstMsg(9);
  // Type 2 has no counterpart in the message, so the builder raises a blocking diagnostic.
  EXPECT_TRUE(HasGd(0x0D040902, DIN_GD_BLOCKING));
}

TEST_F(MmMessages, IdentityChoice) {
  // Same PLMN as the last update with a TMSI: the TMSI.
  EXPECT_EQ(EstMsg(4), Cat({{0x05, 0x24, 0x31}, Cm2(), {0x05, 0xF4}, kTmsi}));
  // After a change of PLMN: the IMSI though a TMSI is held.
  a_mma_Lai[2] = 0x20;
  // One octet of the PLMN now differs from the last accepted LAI. The length 8 is followed by the
  // IMSI.
  EXPECT_EQ(EstMsg(4), Cat({{0x05, 0x24, 0x31}, Cm2(), {8}, kImsi}));
  // No IMSI: nothing, but an emergency call gives the IMEI.
  v_mma_ImsiLen = 0;
  // The identity is still present as a field, with length 0.
  EXPECT_EQ(EstMsg(4), Cat({{0x05, 0x24, 0x31}, Cm2(), {0}}));
  v_mma_ServType = 0;
  const Bytes em = EstMsg(0);
  EXPECT_EQ(em[2], 0x32);
  // Two octets of header, one of key sequence and service, and four of classmark 2 make seven, so
  // the length of the identity is at 7 and its type at 8.
  EXPECT_EQ(em[7], 8);
  EXPECT_EQ(em[8] & 0x07, 2);
  // IMSI unusable: the IMEI whatever is held.
  v_mma_ImsiLen = 8;
  v_mma_UpdateStatus = MMA_IMSI_UNUSABLE;
  // The MM status carries no identity and keeps its three octets; the detach has one, whose first
  // octet is at 4, behind the header, classmark 1 and the length.
  EXPECT_EQ(DataMsg(11).size(), 3u);
  EXPECT_EQ(EstMsg(8)[4] & 0x07, 2);
}

TEST_F(MmMessages, ServiceRequestsAndEstablishment) {
  // Kind passed to the builder and service type expected in the low half of the third message
  // octet.
  const u8 services[][2] = {{0, 2}, {4, 1}, {5, 8}, {6, 4}};
  for (const auto& s : services) {
    v_mma_SendMmCmCsConnectionRelInd = 0;
    v_mma_SavedCallType = 7;
    mma4_09CreateRrEstMsg(s[0]);
    const u8* b = mma_Body(p_mma_OutFsmMsgPtr);
    EXPECT_EQ(b[0], 0);  // sapi
    // The saved call type goes to RR for kind 4; the other services send 255.
    EXPECT_EQ(b[1], s[0] == 4 ? 7 : 255);
    // Octet 5 of the body is the third of the message, as SAPI, call type and length come first.
    EXPECT_EQ(b[5], 0x30 | s[1]);
    EXPECT_EQ(v_mma_SendMmCmCsConnectionRelInd, 1);
    // Called for its release of the message; the copy is not used.
    Built(true);
  }
  v_mma_SendMmCmCsConnectionRelInd = 0;
  EstMsg(9);
  // A location updating request leaves the flag alone, unlike the service requests above.
  EXPECT_EQ(v_mma_SendMmCmCsConnectionRelInd, 0);
  // A CM message goes as it came; SMS on SAPI 3.
  Input(MMCM_DATA_REQ, {0x89, 0x01, 0x02, 0x03}, PROCESS_CMR);
  mma4_05CreateRrDataMsg(2);
  // Chosen by the discriminator in the low half of 0x89: 9 is SMS.
  EXPECT_EQ(mma_Body(p_mma_OutFsmMsgPtr)[0], 3);
  EXPECT_EQ(Built(false), (Bytes{0x89, 0x01, 0x02, 0x03}));
}

TEST_F(MmMessages, OtherMessages) {
  std::memcpy(a_mma_Sres, "\x0E\x79\x6D\x40", 4);
  EXPECT_EQ(DataMsg(1), (Bytes{0x05, 0x14, 0x0E, 0x79, 0x6D, 0x40}));
  EXPECT_EQ(DataMsg(10), (Bytes{0x05, 0x1B}));
  v_mma_MmStatus = 96;
  EXPECT_EQ(DataMsg(11), (Bytes{0x05, 0x31, 96}));
  EXPECT_EQ(EstMsg(3), Cat({{0x05, 0x28, 0x03}, Cm2(), {0x05, 0xF4}, kTmsi, {0x13}, kLai}));
  EXPECT_EQ(EstMsg(8), Cat({{0x05, 0x01}, Cm1(), {0x05, 0xF4}, kTmsi}));
  // Identity response of the type asked.
  const u8 types[][2] = {{1, 0x09}, {4, 0xF4}};
  for (const auto& t : types) {
    Input(RR_DATA_IND, {0, 3, 0x05, 0x18, t[0]});
    // The received identity request stays the current message, and the builder takes the type
    // asked for from it.
    ASSERT_EQ(mma3_06MessageCheck(), 0);
    const Bytes r = DataMsg(7);
    EXPECT_EQ(r[1], 0x19);
    // 0x09 is the first octet of the IMSI and 0xF4 that of a TMSI; the length stands before it at
    // 2.
    EXPECT_EQ(r[3], t[1]);
  }
}

TEST_F(MmMessages, RequestsToRr) {
  mma4_08CreateRrAbortMsg(1);
  mma7_01PmbP0(PROCESS_RR, RR_ABORT_REQ);
  mma4_08CreateRrAbortMsg(0);
  mma7_01PmbP0(PROCESS_RR, RR_ABORT_REQ);
  // The serving LAI is forbidden for national roaming after cause 13.
  SetState(s_mm_LocUpdRejected);
  v_mma_LuRejCause = 13;
  mma4_07CreateRrParaMsg(0);
  mma7_01PmbP0(PROCESS_RR, RR_NEW_LA_PARAM_REQ);
  v_mma_LuRejCause = 11;
  mma4_07CreateRrParaMsg(0);
  mma7_01PmbP0(PROCESS_RR, RR_NEW_LA_PARAM_REQ);
  Run();
  const auto abort = Of(RR_ABORT_REQ);
  ASSERT_EQ(abort.size(), 2u);
  // Kind 1 brings a CM SERVICE ABORT of two octets along; kind 0 has length 0 and no message.
  EXPECT_EQ(Bytes(abort[0].body.begin(), abort[0].body.begin() + 4), (Bytes{0, 2, 0x05, 0x23}));
  EXPECT_EQ(abort[1].body[1], 0);
  const auto la = Of(RR_NEW_LA_PARAM_REQ);
  ASSERT_EQ(la.size(), 2u);
  EXPECT_EQ(la[0].body[0], 1);
  // The forbidden LAI takes the last five octets, from 14 on. Cause 13 fills it with the serving
  // LAI, while cause 11 leaves five zeros.
  EXPECT_EQ(Bytes(la[0].body.begin() + 14, la[0].body.end()), kLai);
  EXPECT_EQ(Bytes(la[1].body.begin() + 14, la[1].body.end()), Bytes(5, 0));
}

TEST_F(MmMessages, ActivationKinds) {
  s_mma_HomePlmn = {{0x00, 0xF1}, 0x10};
  s_mma_ManualPlmn = {{0x02, 0xF6}, 0x01};
  s_mma_FirstPlmn_4LAURej = {{0x13, 0xF0}, 0x20};
  s_mma_Plmn = {{0x00, 0xF1}, 0x10};
  std::memset(a_mma_NeighbourCell, 0x11, 16);
  a_mma_AccessCtrl[0] = 0x02;
  v_mma_CurrentService = MMA_SRV_GSM;
  v_mma_NbOfElementsInPlmnList = 2;
  // Marked forbidden, so kind 7 has to pass over it and take the second entry.
  a_mma_PlmnList[0] = {{0x00, 0xF1}, 0x10, MMA_PREF | MMA_FORB << MMA_FORB_SHIFT};
  a_mma_PlmnList[1] = {{0x32, 0xF4}, 0x05, MMA_PREF};
  struct Case {
    u8 kind;
    T_plmn_selected sel;
  };
  // The order matters: a build makes its PLMN the current one, and kind 6 expects what kind 5 left
  // behind.
  const Case cases[] = {
      {0, {}},
      {1, {{0x00, 0xF1}, 0x10}},
      {3, {{0x02, 0xF6}, 0x01}},
      {4, {{0x00, 0xF1}, 0x10}},
      {5, {{0x62, 0xF2}, 0x10}},
      {6, {{0x62, 0xF2}, 0x10}},  // the current PLMN (after kind 5)
      {7, {{0x32, 0xF4}, 0x05}},
      {8, {{0x13, 0xF0}, 0x20}},
  };
  for (const Case& c : cases) {
    // Set just before its use, because a build also overwrites this variable with the PLMN it
    // selected, as checked below.
    if (c.kind == 5) a_mma_PlmnForReconf[0] = 0x62, a_mma_PlmnForReconf[1] = 0xF2, a_mma_PlmnForReconf[2] = 0x10;
    mma4_03CreateRrActMsg(c.kind);
    const auto* r = mma_BodyAs<T_rr_act_req>(p_mma_OutFsmMsgPtr);
    EXPECT_EQ(std::memcmp(&r->sel_plmn, &c.sel, 3), 0) << int(c.kind);
    EXPECT_EQ(std::memcmp(&s_mma_Plmn, &c.sel, 3), 0) << int(c.kind);
    EXPECT_EQ(r->ms_mode, 1);
    EXPECT_EQ(r->imsi.length, c.kind == 0 ? 0 : 8) << int(c.kind);
    // Neighbours only for the serving PLMN.
    const bool serving = c.kind == 1 || c.kind == 4;
    EXPECT_EQ(r->neighbor_cell[0], serving ? 0x11 : 0x00) << int(c.kind);
    EXPECT_EQ(a_mma_PlmnForReconf[2], c.sel.mnc);
    // Here the body is read in place, so the message is freed at the end of the pass and r must
    // not be used after it.
    RtkReleaseMemory(p_mma_OutFsmMsgPtr);
  }
  mma4_03CreateRrActMsg(9);
  EXPECT_TRUE(HasGd(0x0D040309, DIN_GD_BLOCKING));
}

TEST_F(MmMessages, DissectorReadsWhatIsBuilt) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark and text2pcap are not installed";
  struct Row {
    Bytes l3;
    std::vector<std::string> wanted;
  };
  std::vector<Row> rows;
  const char* lu[] = {"Location Updating Type - IMSI attach", "Location Updating Type - Normal",
                      "Location Updating Type - Periodic"};
  // Runs parallel to lu. Type 2 is left out, as no request can be built for it.
  const u8 types[] = {0, 1, 3};
  a_mma_Lai[2] = 0x20;  // the IMSI goes
  for (u8 i = 0; i < 3; ++i) {
    v_mma_LocUpdType = types[i];
    rows.push_back({EstMsg(9), {"Location Updating Request", lu[i], "Ciphering Key Sequence Number: 3",
                                "LAC 1", "IMSI (001010000000001)"}});
  }
  // Back to the PLMN of the last update, so that the rows below carry the TMSI.
  a_mma_Lai[2] = 0x10;
  const char* services[] = {"Emergency call establishment (2)", "Mobile originating call establishment",
                            "Supplementary service activation (8)", "Short message service (4)"};
  const u8 kinds[] = {0, 4, 5, 6};
  for (u8 i = 0; i < 4; ++i) {
    rows.push_back({EstMsg(kinds[i]), {"CM Service Request", services[i], "0x12345678", "Mobile Station Classmark 2"}});
  }
  std::memcpy(a_mma_Sres, "\x0E\x79\x6D\x40", 4);
  rows.push_back({DataMsg(1), {"Authentication Response", "SRES value: 0e796d40"}});
  rows.push_back({EstMsg(8), {"IMSI Detach Indication", "Mobile Station Classmark 1", "0x12345678"}});
  rows.push_back({DataMsg(10), {"TMSI Reallocation Complete"}});
  v_mma_MmStatus = 98;
  rows.push_back({DataMsg(11), {"MM Status", "Message type not compatible with the protocol state (98)"}});
  rows.push_back({EstMsg(3), {"CM Re-establishment Request", "LAC 1", "0x12345678"}});
  mma4_08CreateRrAbortMsg(1);
  const auto* abort = reinterpret_cast<const T_rr_abort_req*>(mma_Body(p_mma_OutFsmMsgPtr));
  // The abort has its own body layout, which Built does not know, so message and length are taken
  // from the structure and copied before the release.
  rows.push_back({Bytes(abort->msg, abort->msg + abort->length), {"CM Service Abort"}});
  RtkReleaseMemory(p_mma_OutFsmMsgPtr);
  p_mma_OutFsmMsgPtr = nullptr;
  Input(RR_DATA_IND, {0, 3, 0x05, 0x18, 0x01});
  ASSERT_EQ(mma3_06MessageCheck(), 0);
  rows.push_back({DataMsg(7), {"Identity Response", "IMSI (001010000000001)"}});
  std::vector<Bytes> messages;
  for (const Row& r : rows) messages.push_back(r.l3);
  const std::vector<std::string> frames = fixture_DissectUplink(messages);
  // Frames are matched to rows by position, so a lost or extra frame must stop the test before the
  // loop.
  ASSERT_EQ(frames.size(), rows.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    // Finding the wanted texts is not enough: a dissector can print them and still report the rest
    // of the message as malformed.
    EXPECT_EQ(frames[i].find("Malformed"), std::string::npos) << frames[i];
    EXPECT_EQ(frames[i].find("Expert Info (Error"), std::string::npos) << frames[i];
    for (const std::string& w : rows[i].wanted) EXPECT_NE(frames[i].find(w), std::string::npos) << w << "\n" << frames[i];
  }
}

}  // namespace
