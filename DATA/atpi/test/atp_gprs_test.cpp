// GPRS from the PC: context definition and QoS, the stored contexts,
// attach, activation lists and their failure, GPRS dials and +CGDATA with
// the PPP server's answers, the network's release, byte counting, +CGREG.
#include <cstring>
#include <string>
#include <vector>

#include "atp9int.h"
#include "atptest.h"
#include "hfda.h"
#include "ppps.h"
#include "rtktest.h"
#include "spn.h"

namespace {

using atptest::AtpTest;
using Bytes = std::vector<u8>;

const std::string OK = "\r\nOK\r\n";
std::string Cme(int n) { return "\r\n+CME ERROR: " + std::to_string(n) + "\r\n"; }

// Yields the octets of a message after its header, which is the part To53 is given. T must begin
// with t_MsgHeader, and fields the caller left at zero travel as zeros.
template <class T>
Bytes After8(const T& r) {
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p + sizeof(t_MsgHeader), p + sizeof(T));
}

// Payload of the attach answers that Attach plays; v_T3302 stays zero there.
struct Availability {
  t_upv_AppiMsgHeader s_Header;
  u8 v_GprsAvailability, v_T3302;
};

// Fixture in which the test plays the processes around the interpreter. Ask types a line as the
// PC; Reply and Ppp deliver another process's message; both return the text the PC then gets. An
// empty string therefore means the command still waits for some process, and the test goes on by
// sending that process's answer.
class AtpGprs : public AtpTest {
 protected:
  void SetUp() override {
    AtpTest::SetUp();
    Supervisors();
    SetClass(2);
    // Cme() builds the numeric form of the error, so this setting has to be in place before a test
    // checks a refusal.
    atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, 1);
    // Throws away what the set-up itself produced, so that it cannot turn up in the first answer
    // compared.
    Output();
  }
  // Replaces the low three bits of the big-endian word at octet 20 of the setup block and keeps
  // the rest: 0x35 with class 2 becomes 0x30 | 2 = 0x32. The class is not masked, so a value above
  // 7 would spill into the neighbouring bits.
  static void SetClass(u8 vp_Class) {
    u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_SETUP);
    rtk_PutBe32(p + 20, (rtk_GetBe32(p + 20) & ~7u) | vp_Class);
  }
  // Empties the output first, so the result holds just what this line caused. It adds the carriage
  // return itself.
  static std::string Ask(const std::string& vp_Line) {
    Output();
    Line(vp_Line + "\r");
    return Output();
  }
  // Unlike Ask it does not empty the output first: text left unread from an earlier step would
  // appear in this result.
  template <class T>
  static std::string Reply(u8 vp_From, t_OperationType vp_Op, const T& r) {
    To53(vp_From, vp_Op, After8(r));
    return Output();
  }
  // The PPP server's open and close messages are played with the cid in the first octet after the
  // header.
  static std::string Ppp(t_OperationType vp_Op, u8 vp_Cid) {
    To53(PROCESS_PPPS, vp_Op, {vp_Cid, 0, 0, 0});
    return Output();
  }
  // Gives the latest message of that kind. With none sent the result is all zeros, and a shorter
  // message leaves its missing tail zero, so an expected value of 0 does not prove that a message
  // was sent; pass pp_Count or use Count for that.
  template <class T>
  static T Last(u8 vp_To, t_OperationType vp_Op, size_t* pp_Count = nullptr) {
    const auto v = Sent(vp_To, vp_Op);
    if (pp_Count != nullptr) *pp_Count = v.size();
    T r{};
    if (!v.empty()) std::memcpy(&r, v.back().a_Msg.data(), std::min(sizeof(T), v.back().a_Msg.size()));
    return r;
  }
  // The count runs from the start of the test and is not reset by reading, so later checks in a
  // test expect totals: 2 after a second request, not 1.
  static size_t Count(u8 vp_To, t_OperationType vp_Op) { return Sent(vp_To, vp_Op).size(); }
  // The cid sits directly after the 8-octet header in messages to the PPP server, but four octets
  // further on in those to DCM. The result 0 means nothing was sent; it cannot be mistaken for a
  // context, as cid 0 is refused by +CGDCONT.
  static u8 LastCid(u8 vp_To, t_OperationType vp_Op) {
    const auto v = Sent(vp_To, vp_Op);
    return v.empty() ? 0 : v.back().a_Msg[vp_To == PROCESS_PPPS ? 8 : 12];
  }
  // Plays the answer to the class switch, or with APPI_NET_GPRS_AVAILABILITY_IND an unasked
  // change. The tests use 2 for attached; 0 makes a waiting dial fail, and 1 takes the +CGREG
  // status back to 0.
  static std::string Attach(u8 vp_Availability, t_OperationType vp_Op = APPI_NET_GPRS_SWITCH_CLASS_CNF) {
    Availability a{};
    a.v_GprsAvailability = vp_Availability;
    return Reply(PROCESS_SPN, vp_Op, a);
  }
  // Plays DCM's confirmation of an activation, with address 10.45.0.x and NSAPI 5. The QoS fields
  // stand in another order than in the AT commands: {4, 3, 5, 2, 31} is read back by +CGQREQ? as
  // 2,4,3,5,31, because precedence is the fourth field here and the first there.
  static std::string Started(u8 vp_Cid, u8 vp_LastOctet = 2) {
    t_dcm_MapiStartTransactionCnf c{};
    c.v_ApplicationId = vp_Cid;
    c.v_StackMode = 2;
    t_dcm_PdpInfo& i = c.u_TransactionInfo.s_PdpInfo;
    i.s_PdPAddressInfo.v_Length = 4;
    const u8 ka_Address[4] = {10, 45, 0, vp_LastOctet};
    std::memcpy(i.s_PdPAddressInfo.a_AddressInfo, ka_Address, 4);
    i.s_Qos = {4, 3, 5, 2, 31};
    i.v_NSapi = 5;
    return Reply(PROCESS_DCM, MAPI_DCM_START_TRANSACTION_CNF, c);
  }
  // The failed start and the network's own release carry the same structure, so the operation type
  // alone tells them apart.
  static std::string DcmErr(t_OperationType vp_Op, u8 vp_Cid, u8 vp_Select, u8 vp_Cause) {
    t_dcm_MapiTransactionErr e{};
    e.v_ApplicationId = vp_Cid;
    e.v_CauseSelect = vp_Select;
    e.v_Cause = vp_Cause;
    return Reply(PROCESS_DCM, vp_Op, e);
  }
  // vp_Length is the length of the whole message with its 8-octet header, so it must be at least
  // 8. A value of 12 leaves four octets of payload, which plays an answer too short to hold the
  // counters.
  static std::string Counts(u8 vp_AppId, u32 vp_Tx, u32 vp_Rx, u16 vp_Length = sizeof(t_dcm_MapiCounterTransactionInfo)) {
    t_dcm_MapiCounterTransactionInfo c{};
    c.v_ApplicationId = vp_AppId;
    c.v_TxNbBytes = vp_Tx;
    c.v_RxNbBytes = vp_Rx;
    auto b = After8(c);
    b.resize(vp_Length - 8);
    To53(PROCESS_DCM, MAPI_DCM_READ_COUNTER_CNF, b);
    return Output();
  }
  static std::string Stopped(u8 vp_Cid) {
    t_dcm_MapiTransactionInfo c{};
    c.v_ApplicationId = vp_Cid;
    return Reply(PROCESS_DCM, MAPI_DCM_STOP_TRANSACTION_CNF, c);
  }
  // ASSERT_EQ needs a function returning void, and a failure leaves Define alone: the calling test
  // runs on.
  static void Define(u8 vp_Cid, const char* pp_Apn) {
    ASSERT_EQ(Ask("AT+CGDCONT=" + std::to_string(vp_Cid) + ",\"IP\",\"" + pp_Apn + "\""), OK);
  }
};

TEST_F(AtpGprs, ContextsAreDefinedReadAndStored) {
  Define(1, "internet");
  // The line brings its own CR and LF and Ask adds one more CR; the expected text shows that the
  // extra LF and the empty line give no second answer.
  EXPECT_EQ(Ask("AT+CGDCONT=2,\"ip\",\"web.example\",\"10.1.2.3\",0,0\r\n"), OK);
  EXPECT_EQ(Ask("AT+CGDCONT?"),
            "\r\n+CGDCONT: 1,\"IP\",\"internet\",\"0.0.0.0\",0,0\r\n+CGDCONT: 2,\"IP\",\"web.example\",\"10.1.2.3\",0,0\r\n"
            "\r\nOK\r\n");
  // An APN left out between commas stays; an empty one clears it.
  EXPECT_EQ(Ask("AT+CGDCONT=2,\"IP\",,\"10.1.2.4\""), OK);
  EXPECT_STREQ(atp_Ctx(2).a_Apn, "web.example");
  EXPECT_EQ(Ask("AT+CGDCONT=2,\"IP\",\"\""), OK);
  EXPECT_STREQ(atp_Ctx(2).a_Apn, "");
  const u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_CONTEXTS);
  EXPECT_EQ(p[0] & 0x10, 0x10);  // defined
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 4), "internet");
  // The records follow one another at a distance of ATP_CONTEXT_RECORD, cid 1 first, with the APN
  // as a zero-ended string at offset 4. A leading zero is thus the empty APN of cid 2.
  EXPECT_EQ(p[ATP_CONTEXT_RECORD + 4], 0);

  struct Case {
    const char* v_Line;
    int v_Error;
  };
  // Two kinds of refusal: 4 for the types PPP and X25 and for cid 4, 3 for the other rows. A cid
  // of two digits gives 3, not 4, and an address part of four digits is refused even when its
  // value is small, as in 0001.
  const Case ka_Cases[] = {
      {"AT+CGDCONT=1,\"PPP\"", 4},          {"AT+CGDCONT=1,\"X25\"", 4},
      {"AT+CGDCONT=1,\"IPV6\"", 3},         {"AT+CGDCONT=4,\"IP\"", 4},
      {"AT+CGDCONT=12,\"IP\"", 3},          {"AT+CGDCONT=0,\"IP\"", 3},
      {"AT+CGDCONT=,\"IP\"", 3},            {"AT+CGDCONT=1,\"IP\",\"a\",\"1.2.3\"", 3},
      {"AT+CGDCONT=1,\"IP\",\"a\",\"256.1.1.1\"", 3}, {"AT+CGDCONT=1,\"IP\",\"a\",\"1.2.3.4.5\"", 3},
      {"AT+CGDCONT=1,\"IP\",\"a\",\"1.2..4\"", 3},   {"AT+CGDCONT=1,\"IP\",\"a\",\"0001.2.3.4\"", 3},
      {"AT+CGDCONT=1,\"IP\",\"a\",,1", 3},  {"AT+CGDCONT=1,\"IP\",\"a\",,0,2", 3},
  };
  for (const Case& c : ka_Cases) EXPECT_EQ(Ask(c.v_Line), Cme(c.v_Error)) << c.v_Line;
  // An APN the stored record cannot hold whole is refused, not cut.
  EXPECT_EQ(Ask("AT+CGDCONT=1,\"IP\",\"" + std::string(64, 'a') + "\""), Cme(3));
  // 63 characters and the closing zero make 64 octets, the longest APN accepted; one character
  // more was refused just above.
  EXPECT_EQ(Ask("AT+CGDCONT=1,\"IP\",\"" + std::string(63, 'a') + "\""), OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 4)), std::string(63, 'a'));
  Define(1, "internet");
  EXPECT_EQ(Ask("AT+CGDCONT=?"), "\r\n+CGDCONT: (1-3),\"IP\",,,(0),(0)\r\n\r\nOK\r\n");

}

// The stored contexts are loaded at the first connection after a start.
class AtpGprsRestart : public AtpGprs {
 protected:
  // g_Image is set before the base set-up runs and borrows the string inside the image member.
  // TearDown clears it after the base has finished, so no later test is left with a pointer into a
  // destroyed fixture.
  void SetUp() override {
    g_Image = image.v_Path.c_str();
    AtpGprs::SetUp();
  }
  void TearDown() override {
    AtpGprs::TearDown();
    g_Image = nullptr;
  }
  t_hfdtest_Image image;
};

// Context 2 has an empty APN on purpose: it must come back as defined, since the flag in the
// record decides that and not the APN. Undefining cid 1 later also has to clear its flag and its
// QoS.
TEST_F(AtpGprsRestart, ContextsSurviveARestart) {
  Define(1, "internet");
  Define(2, "");
  ASSERT_EQ(Ask("AT+CGQREQ=1,1,2,3,4,5"), OK);
  Restart();
  const u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_CONTEXTS);
  EXPECT_EQ(Ask("AT+CGDCONT?"),
            "\r\n+CGDCONT: 1,\"IP\",\"internet\",\"0.0.0.0\",0,0\r\n+CGDCONT: 2,\"IP\",\"\",\"0.0.0.0\",0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CGQREQ?"), "\r\n+CGQREQ: 1,1,2,3,4,5\r\n+CGQREQ: 2,0,0,0,0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CGDCONT=1"), OK);
  EXPECT_EQ(Ask("AT+CGDCONT?"), "\r\n+CGDCONT: 2,\"IP\",\"\",\"0.0.0.0\",0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("ATD*99***1#"), Cme(3));
  EXPECT_EQ(p[0] & 0x10, 0);
  EXPECT_EQ(Ask("AT+CGQREQ?"), "\r\n+CGQREQ: 2,0,0,0,0,0\r\n\r\nOK\r\n");
}

// A context stored locked (flag 0x2000 of its record) and loaded so
// cannot be changed or undefined: +CME ERROR: 21; the others can.
TEST_F(AtpGprsRestart, ALockedContextCannotBeChanged) {
  Define(1, "internet");
  Define(2, "fixed");
  u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_CONTEXTS);
  ASSERT_NE(p, nullptr);
  // The flags are a big-endian 16-bit word, so 0x2000 is bit 0x20 of its first octet. The offset
  // of one record selects cid 2.
  p[ATP_CONTEXT_RECORD] |= 0x20;
  // The changed block is saved before Restart, because the lock has to be in the stored copy that
  // the contexts are loaded from.
  hfd2_31SaveBlockNameInRamImage(ATP_BLOCK_CONTEXTS, p);
  Restart();
  for (const char* vl_Line : {"AT+CGDCONT=2,\"IP\",\"other\"", "AT+CGDCONT=2", "AT+CGQREQ=2,1", "AT+CGQMIN=2"})
    EXPECT_EQ(Ask(vl_Line), Cme(21)) << vl_Line;
  EXPECT_NE(Ask("AT+CGDCONT?").find("+CGDCONT: 2,\"IP\",\"fixed\","), std::string::npos);
  EXPECT_EQ(Ask("AT+CGDCONT=1,\"IP\",\"other\""), OK);
}

TEST_F(AtpGprs, QualityOfServiceRanges) {
  Define(1, "internet");
  EXPECT_EQ(Ask("AT+CGQREQ=1,3,4,5,9,31"), OK);
  EXPECT_EQ(Ask("AT+CGQMIN=1,1,2,3,4,18"), OK);
  EXPECT_EQ(Ask("AT+CGQREQ?"), "\r\n+CGQREQ: 1,3,4,5,9,31\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CGQMIN?"), "\r\n+CGQMIN: 1,1,2,3,4,18\r\n\r\nOK\r\n");
  // Each value lies just outside its range: precedence 0-3, delay 0-4, reliability 0-5, peak 0-9,
  // mean 0-18 or 31. 19 and 25 fall in the gap of the mean, 32 lies above it, and the last line
  // lacks the cid.
  for (const char* vl_Line : {"AT+CGQREQ=1,4", "AT+CGQREQ=1,0,5", "AT+CGQREQ=1,0,0,6", "AT+CGQREQ=1,0,0,0,10",
                              "AT+CGQREQ=1,0,0,0,0,19", "AT+CGQREQ=1,0,0,0,0,25", "AT+CGQMIN=1,0,0,0,0,32",
                              "AT+CGQREQ=,1"})
    EXPECT_EQ(Ask(vl_Line), Cme(3)) << vl_Line;
  EXPECT_EQ(Ask("AT+CGQREQ?"), "\r\n+CGQREQ: 1,3,4,5,9,31\r\n\r\nOK\r\n");  // unchanged
  // Stored: precedence 3, delay 4, reliability 5, peak 9 in the flags; mean apart.
  const u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_CONTEXTS);
  // 3 << 10 is 0xC00, 4 << 7 is 0x200, 5 << 4 is 0x50, and with 9 the word is 0xE59. The mask
  // drops the upper four bits, where the defined (0x1000) and locked (0x2000) flags live.
  EXPECT_EQ((p[0] << 8 | p[1]) & 0x0FFF, 3 << 10 | 4 << 7 | 5 << 4 | 9);
  EXPECT_EQ(p[2], 31);
  EXPECT_EQ(Ask("AT+CGQREQ=?"),
            "\r\n+CGQREQ: \"IP\",(0,1,2,3),(0,1,2,3,4),(0,1,2,3,4,5),(0,1,2,3,4,5,6,7,8,9),"
            "(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,31)\r\n\r\nOK\r\n");
  // The cid alone clears the set.
  EXPECT_EQ(Ask("AT+CGQMIN=1"), OK);
  // A cleared minimum set prints no line at all although the context is still defined, whereas
  // +CGQREQ? shows a context without a requested set as zeros.
  EXPECT_EQ(Ask("AT+CGQMIN?"), OK);
}

TEST_F(AtpGprs, DialAttachesThenOpensThePppSession) {
  Define(1, "internet");
  ASSERT_EQ(Ask("AT+CR=1"), OK);
  // No answer yet: the handset is not attached, so the dial is kept until SPN confirms the class
  // switch.
  EXPECT_EQ(Ask("ATD*99***1#"), "");
  const auto s = Last<t_atpctm_SwitchClassReq>(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ);
  EXPECT_EQ(s.v_RegGprsClass, 2);
  // 1 marks an attach made for a session; a plain +CGATT=1 sends 0 in this field.
  EXPECT_EQ(s.v_PdpActivation, 1);
  const auto info = Last<t_atp_MapiComInfoInd>(PROCESS_MMI, MAPI_ATP_COM_INFO_IND);
  // The MMI's number for a GPRS session is 15 plus the cid: 16 for cid 1, 17 for cid 2.
  EXPECT_EQ(info.v_ComId, 16);
  EXPECT_EQ(info.v_ComType, 2);
  EXPECT_STREQ(info.a_ComInfo, "internet");
  EXPECT_EQ(Attach(2), "\r\n+CR: GPRS\r\n\r\nCONNECT\r\n");
  EXPECT_EQ(State(), 5);
  // RTS stays on: the PPP server speaks only after the PC's first frame.
  EXPECT_EQ(ControlBytes().back() & (MIS_CTRL_DCD | MIS_CTRL_RTS), MIS_CTRL_DCD | MIS_CTRL_RTS);
  size_t n = 0;
  const auto o = Last<t_ppp_OpenReq>(PROCESS_PPPS, PPP_OPEN_REQ, &n);
  ASSERT_EQ(n, 1u);
  // Checked on the raw message, as Last would quietly fill up a message that was too short.
  EXPECT_GE(Sent(PROCESS_PPPS, PPP_OPEN_REQ).back().a_Msg.size(), 420u);
  EXPECT_EQ(o.v_OpenType, TYPE_IP);
  EXPECT_EQ(o.v_Cid, 1);
  // A dial opens the server before any context is active, so there is no NSAPI to hand over;
  // +CGDATA on an active context passes the real one.
  EXPECT_EQ(o.v_Nsapi, 0);
  EXPECT_EQ(o.v_ManTransactionId, 1);
  EXPECT_EQ(o.v_RemotePacketSize, 170);
  const t_dcm_GprsBearerProfile& g = o.s_GprsBearerProfile;
  // The address bit must be clear, because the context was defined without a fixed address.
  EXPECT_EQ(g.v_GprsBearerProfileMask & (DCM_GPRS_QOS | DCM_GPRS_TYPE | DCM_GPRS_APN | DCM_GPRS_ADDRESS),
            DCM_GPRS_QOS | DCM_GPRS_TYPE | DCM_GPRS_APN);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.s_Apn.a_ApnValue), g.s_Apn.v_Length), "internet");
  EXPECT_EQ(g.s_PdPType.v_PdpTypeOrg, 1);
  EXPECT_EQ(g.s_PdPType.v_PdpAddressType, 0x21);
  // The PPP server's confirmation: counting starts, in its name.
  EXPECT_EQ(Ppp(PPP_OPEN_CNF, 1), "");
  EXPECT_EQ(Last<t_atp_MapiComIdInd>(PROCESS_MMI, MAPI_ATP_COM_START_IND).v_ComId, 16);
  auto r = Sent(PROCESS_DCM, MAPI_DCM_READ_COUNTER_REQ);
  ASSERT_EQ(r.size(), 1u);
  // The request goes out under the PPP server's identity, and the counts played back below carry
  // the server's application id rather than the cid.
  EXPECT_EQ(r.back().v_From, PROCESS_PPPS);
  // One tick more than the period, so that the timer has surely expired and the second request is
  // out.
  Run(ATP_BYTE_COUNT_TICKS + 1);
  EXPECT_EQ(Count(PROCESS_DCM, MAPI_DCM_READ_COUNTER_REQ), 2u);
  // DCM answers the server's request here: the counts go to the MMI.
  EXPECT_EQ(Counts(PPP_APPLICATION_ID, 1200, 3400), "");
  const auto b = Last<t_atp_MapiByteCountInd>(PROCESS_MMI, MAPI_ATP_BYTE_COUNT_IND);
  EXPECT_EQ(b.v_TxByteCounter, 1200u);
  EXPECT_EQ(b.v_RxByteCounter, 3400u);
  // The PC's hang-up ends the session and the context.
  EXPECT_EQ(Ppp(PPP_CLOSE_IND, 1), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(ControlBytes().back() & MIS_CTRL_RTS, MIS_CTRL_RTS);
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(Ask("AT+CGACT?"), "\r\n+CGACT: 1,0\r\n\r\nOK\r\n");
  // Three periods without a new request show that the close stopped the counting timer.
  Run(3 * ATP_BYTE_COUNT_TICKS);
  EXPECT_EQ(Count(PROCESS_DCM, MAPI_DCM_READ_COUNTER_REQ), 2u);
  // Attached now: the next dial opens at once; ATH closes it.
  EXPECT_EQ(Ask("ATD*99#"), "\r\n+CR: GPRS\r\n\r\nCONNECT\r\n");
  EXPECT_EQ(Ppp(PPP_OPEN_CNF, 1), "");
  // The escape brings the line back from data to command state; ATH can be read as a command only
  // after that.
  t_mis_StatusInd d{};
  d.v_ManTransactionId = 1;
  d.v_StatusSelect = MIS_SELECT_ESCAPE;
  d.v_StatusValue = MIS_ESCAPE_PLUS;
  To53(PROCESS_MIS, MOBI_MIS_STATUS_IND, After8(d));
  EXPECT_EQ(Output(), OK);
  // ATH stays unanswered until the PPP server confirms the close; the OK comes with PPP_CLOSE_CNF.
  EXPECT_EQ(Ask("ATH"), "");
  EXPECT_EQ(LastCid(PROCESS_PPPS, PPP_CLOSE_REQ), 1);
  EXPECT_EQ(atp_Ctx(1).v_PDP_Active, ATP_CTX_PPP_CLOSING);
  EXPECT_EQ(Ppp(PPP_CLOSE_CNF, 1), OK);
  EXPECT_EQ(atp_Ctx(1).v_PDP_Active, ATP_CTX_INACTIVE);
}

TEST_F(AtpGprs, DialStringsSelectTheContext) {
  Define(1, "internet");
  Define(2, "other");
  struct Case {
    const char* v_Line;
    std::string v_Answer;
  };
  const Case ka_Cases[] = {
      {"ATD*99*123#", Cme(4)},   {"ATD*99**2*1#", Cme(4)}, {"ATD*99***4#", Cme(4)},
      {"ATD*99***12#", Cme(3)},  {"ATD*99***3#", Cme(3)},  {"ATD*98*9#", Cme(4)},
  };
  for (const Case& c : ka_Cases) EXPECT_EQ(Ask(c.v_Line), c.v_Answer) << c.v_Line;
  // The refused dial strings must fail before anything is asked of the network.
  EXPECT_EQ(Count(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ), 0u);
  EXPECT_EQ(Ask("ATD*99**PPP*2#"), "");
  EXPECT_EQ(s_atp_SavedParams.v_Cid, 2);
  // One request at a time.
  EXPECT_EQ(Attach(0), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(Last<t_atp_MapiComIdInd>(PROCESS_MMI, MAPI_ATP_COM_NOINFO_IND).v_ComId, 17);
  EXPECT_EQ(s_atp_SavedParams.v_Used, 0);
  // Setting the state directly stands for an earlier attach, so the dial below connects without a
  // round through SPN.
  v_atp_GPRS_Attach_State = 1;
  EXPECT_EQ(Ask("ATD*98*2#"), "\r\nCONNECT\r\n");
  EXPECT_EQ(Last<t_ppp_OpenReq>(PROCESS_PPPS, PPP_OPEN_REQ).v_Cid, 2);
}

TEST_F(AtpGprs, ActivationListAndItsFailure) {
  Define(1, "internet");
  Define(2, "other");
  // One attach serves the whole list. The contexts are then started one at a time, the next after
  // DCM has confirmed the one before, and the PC gets a single result at the end.
  EXPECT_EQ(Ask("AT+CGACT=1,1,2"), "");
  EXPECT_EQ(Count(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ), 1u);
  EXPECT_EQ(Attach(2), "");
  // The first cid goes first.
  const auto r = Last<t_dcm_MapiStartTransactionReq>(PROCESS_DCM, MAPI_DCM_START_TRANSACTION_REQ);
  EXPECT_EQ(r.v_ApplicationId, 1);
  EXPECT_EQ(r.v_TransactionProfileNb, 1);
  EXPECT_EQ(r.a_ProfileList[0].v_BearerType, DCM_BEARER_GPRS);
  EXPECT_EQ(r.a_ProfileList[0].v_StackMode, DCM_STACK_PPP_SERVER);
  EXPECT_EQ(Started(1), "");
  EXPECT_EQ(LastCid(PROCESS_DCM, MAPI_DCM_START_TRANSACTION_REQ), 2);
  // Cid 2 fails: cid 1 is stopped, then the error of cid 2 answers.
  EXPECT_EQ(DcmErr(MAPI_DCM_START_TRANSACTION_ERR, 2, 25, 1), "");
  EXPECT_EQ(LastCid(PROCESS_DCM, MAPI_DCM_STOP_TRANSACTION_REQ), 1);
  EXPECT_EQ(atp_Ctx(1).v_PDP_Active, ATP_CTX_CLEANUP);
  // The failure of cid 2 is held back until the clean-up of cid 1 is confirmed; answering earlier
  // would let the PC send a new command while a context is still being stopped.
  const std::string vl_Error = Stopped(1);
  EXPECT_EQ(vl_Error.substr(0, 14), "\r\n+CME ERROR: ");
  // The expected number comes from the same conversion the interpreter has at hand, so this checks
  // that cause 25/1 is passed on, not which number it maps to.
  EXPECT_EQ(vl_Error, Cme(atp1_116ExtractCMEError(25, 1)));
  EXPECT_EQ(Ask("AT+CGACT?"), "\r\n+CGACT: 1,0\r\n+CGACT: 2,0\r\n\r\nOK\r\n");

  // Now both work; the negotiated values are shown.
  EXPECT_EQ(Ask("AT+CGACT=1,1"), "");
  EXPECT_EQ(Started(1, 7), OK);
  EXPECT_EQ(Ask("AT+CGACT?"), "\r\n+CGACT: 1,1\r\n+CGACT: 2,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CGPADDR=1"), "\r\n+CGPADDR: 1,\"10.45.0.7\"\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CGQREQ?"), "\r\n+CGQREQ: 1,2,4,3,5,31\r\n+CGQREQ: 2,0,0,0,0,0\r\n\r\nOK\r\n");
  // With 1 active, the same command activates the others.
  EXPECT_EQ(Ask("AT+CGACT=1,1"), "");
  EXPECT_EQ(LastCid(PROCESS_DCM, MAPI_DCM_START_TRANSACTION_REQ), 2);
  EXPECT_EQ(Started(2, 8), OK);
  EXPECT_EQ(Ask("AT+CGPADDR"), "\r\n+CGPADDR: 1,\"10.45.0.7\"\r\n+CGPADDR: 2,\"10.45.0.8\"\r\n\r\nOK\r\n");
  // An active context cannot change.
  EXPECT_EQ(Ask("AT+CGDCONT=1,\"IP\",\"x\""), Cme(3));
  // Deactivation of every active context.
  EXPECT_EQ(Ask("AT+CGACT=0"), "");
  // Echoes whichever cid was asked to stop, so the test does not depend on the order. The stops go
  // one by one, and OK follows the second.
  EXPECT_EQ(Stopped(LastCid(PROCESS_DCM, MAPI_DCM_STOP_TRANSACTION_REQ)), "");
  EXPECT_EQ(Stopped(LastCid(PROCESS_DCM, MAPI_DCM_STOP_TRANSACTION_REQ)), OK);
  EXPECT_EQ(Ask("AT+CGACT?"), "\r\n+CGACT: 1,0\r\n+CGACT: 2,0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CGACT=0"), OK);  // nothing to do
  EXPECT_EQ(Ask("AT+CGACT=2"), Cme(3));
  EXPECT_EQ(Ask("AT+CGACT=1,3"), Cme(3));  // not defined
}

TEST_F(AtpGprs, CgdataKeepsTheContextActive) {
  Define(1, "internet");
  v_atp_GPRS_Attach_State = 1;
  EXPECT_EQ(Ask("AT+CGDATA"), Cme(3));  // no context active
  ASSERT_EQ(Ask("AT+CGACT=1,1"), "");
  ASSERT_EQ(Started(1), OK);
  EXPECT_EQ(Ask("AT+CGDATA=\"PPP\""), Cme(4));
  EXPECT_EQ(Ask("AT+CGDATA"), "\r\nCONNECT\r\n");
  const auto o = Last<t_ppp_OpenReq>(PROCESS_PPPS, PPP_OPEN_REQ);
  // The context is already active, so the server is opened with TYPE_FTA and NSAPI 5 from Started,
  // not with TYPE_IP as for a dial.
  EXPECT_EQ(o.v_OpenType, TYPE_FTA);
  EXPECT_EQ(o.v_Nsapi, 5);
  EXPECT_EQ(Ppp(PPP_OPEN_CNF, 1), "");
  auto r = Sent(PROCESS_DCM, MAPI_DCM_READ_COUNTER_REQ);
  ASSERT_EQ(r.size(), 1u);
  // Here the request is made in ATPCTM's own name, with the cid as application id at octet 12.
  EXPECT_EQ(r.back().v_From, PROCESS_ATPCTM);
  EXPECT_EQ(r.back().a_Msg[12], 1);
  // Counts of a +CGDATA session are not shown, a short answer is dropped.
  EXPECT_EQ(Counts(1, 10, 20), "");
  EXPECT_EQ(Counts(PPP_APPLICATION_ID, 10, 20, 12), "");
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_ATP_BYTE_COUNT_IND), 0u);
  EXPECT_EQ(Ppp(PPP_CLOSE_CNF, 1), "\r\nNO CARRIER\r\n");
  // Closing the PPP session leaves a context activated by +CGACT active; after a dial it would be
  // inactive.
  EXPECT_EQ(Ask("AT+CGACT?"), "\r\n+CGACT: 1,1\r\n\r\nOK\r\n");
}

TEST_F(AtpGprs, NetworkReleaseUnderASessionWaitsForThePppServer) {
  Define(1, "internet");
  v_atp_GPRS_Attach_State = 1;
  ASSERT_EQ(Ask("ATD*99#"), "\r\nCONNECT\r\n");
  ASSERT_EQ(Ppp(PPP_OPEN_CNF, 1), "");
  EXPECT_EQ(DcmErr(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, 1, 73, 36), "");
  EXPECT_EQ(LastCid(PROCESS_PPPS, PPP_CLOSE_REQ), 1);
  // The answer to DCM is held back while the PPP server still uses the context; it follows
  // PPP_CLOSE_CNF below.
  EXPECT_EQ(Count(PROCESS_DCM, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP), 0u);
  EXPECT_EQ(atp_Ctx(1).v_PDP_Active, ATP_CTX_RELEASED);
  EXPECT_EQ(Ppp(PPP_CLOSE_CNF, 1), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(LastCid(PROCESS_DCM, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP), 1);
  EXPECT_EQ(atp_Ctx(1).v_PDP_Active, ATP_CTX_INACTIVE);
  // Without a session the release is answered at once.
  ASSERT_EQ(Ask("AT+CGACT=1,1"), "");
  ASSERT_EQ(Started(1), OK);
  EXPECT_EQ(DcmErr(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, 1, 73, 36), "");
  // The total of two is one answer from the session above and one sent at once here.
  EXPECT_EQ(Count(PROCESS_DCM, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP), 2u);
  EXPECT_EQ(Ask("AT+CGACT?"), "\r\n+CGACT: 1,0\r\n\r\nOK\r\n");
}

TEST_F(AtpGprs, LateOpenConfirmationClosesAgain) {
  Define(1, "internet");
  v_atp_GPRS_Attach_State = 1;
  ASSERT_EQ(Ask("ATD*99#"), "\r\nCONNECT\r\n");
  // The network releases the context before the server confirms.
  EXPECT_EQ(DcmErr(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND, 1, 73, 36), "");
  // A close cannot go out while the open is unconfirmed. The release is remembered, and
  // PPP_OPEN_CNF then triggers the close instead of the start of the session, so the MMI gets no
  // start indication.
  EXPECT_EQ(Count(PROCESS_PPPS, PPP_CLOSE_REQ), 0u);
  EXPECT_EQ(Ppp(PPP_OPEN_CNF, 1), "");
  EXPECT_EQ(Count(PROCESS_PPPS, PPP_CLOSE_REQ), 1u);
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_ATP_COM_START_IND), 0u);
  EXPECT_EQ(atp_Ctx(1).v_PDP_Active, ATP_CTX_RELEASED);
  EXPECT_EQ(Ppp(PPP_CLOSE_CNF, 1), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(LastCid(PROCESS_DCM, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP), 1);

  // DTR drops while a session opens: it is closed with the line.
  ASSERT_EQ(Ask("ATD*99#"), "\r\nCONNECT\r\n");
  t_mis_StatusInd d{};
  d.v_ManTransactionId = 1;
  d.v_StatusSelect = MIS_SELECT_ESCAPE;
  d.v_StatusValue = MIS_ESCAPE_DTR;
  To53(PROCESS_MIS, MOBI_MIS_STATUS_IND, After8(d));
  // Unlike the network's release, a DTR drop sends the close at once, without waiting for
  // PPP_OPEN_CNF.
  EXPECT_EQ(Count(PROCESS_PPPS, PPP_CLOSE_REQ), 2u);
  EXPECT_EQ(v_atp_PDP_ClosingAction, 1);
  EXPECT_EQ(Ppp(PPP_CLOSE_CNF, 1), "");
  EXPECT_EQ(atp_Ctx(1).v_PDP_Active, ATP_CTX_INACTIVE);
  EXPECT_EQ(v_atp_PDP_ClosingAction, 0);
  // One for each of the two sessions, as neither was ever reported as started.
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_ATP_COM_NOINFO_IND), 2u);
}

TEST_F(AtpGprs, KillAndLinkLossCloseTheSession) {
  Define(1, "internet");
  v_atp_GPRS_Attach_State = 1;
  ASSERT_EQ(Ask("ATD*99#"), "\r\nCONNECT\r\n");
  ASSERT_EQ(Ppp(PPP_OPEN_CNF, 1), "");
  // The fifth octet is the session number 16, that is cid 1.
  To53(PROCESS_MMI, MAPI_ATP_KILL_COM_REQ, {0, 0, 0, 0, 16, 0});
  EXPECT_EQ(LastCid(PROCESS_PPPS, PPP_CLOSE_REQ), 1);
  // The MMI gets its confirmation after the PPP server has closed, not when the request is taken.
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_ATP_KILL_COM_CNF), 0u);
  EXPECT_EQ(Ppp(PPP_CLOSE_CNF, 1), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(Last<t_atp_MapiComIdInd>(PROCESS_MMI, MAPI_ATP_KILL_COM_CNF).v_ComId, 16);
  EXPECT_EQ(v_atp_PDP_ClosingAction, 0);
  // The PC's link goes: the session is closed too.
  ASSERT_EQ(Ask("ATD*99#"), "\r\nCONNECT\r\n");
  ASSERT_EQ(Ppp(PPP_OPEN_CNF, 1), "");
  t_mis_Port p{};
  p.v_ManTransactionId = 1;
  To53(PROCESS_MIS, MOBI_MIS_DISCONNECT_IND, After8(p));
  EXPECT_EQ(Count(PROCESS_PPPS, PPP_CLOSE_REQ), 2u);
  // The server's own close indication finishes a pending close just as a confirmation does. No NO
  // CARRIER is expected, since the PC's link is gone.
  EXPECT_EQ(Ppp(PPP_CLOSE_IND, 1), "");
  EXPECT_EQ(atp_Ctx(1).v_PDP_Active, ATP_CTX_INACTIVE);
  EXPECT_EQ(v_atp_PDP_ClosingAction, 0);
}

TEST_F(AtpGprs, AttachClassSmsBearerAndRegistration) {
  EXPECT_EQ(Ask("AT+CGCLASS?"), "\r\n+CGCLASS: \"B\"\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CGCLASS=\"B\""), OK);
  EXPECT_EQ(Ask("AT+CGCLASS=\"CG\""), Cme(4));
  EXPECT_EQ(Ask("AT+CGCLASS=\"Z\""), Cme(150));
  EXPECT_EQ(Ask("AT+CGATT?"), "\r\n+CGATT: 0\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CGATT=0"), OK);
  ASSERT_EQ(Ask("AT+CGREG=2"), OK);
  // Location and registration are set by hand, as no network reports them here; +CGREG=2 prints
  // them as four hex digits each.
  v_atp_LacIdentity = 0x1234;
  v_atp_CellIdentity = 0x00AB;
  v_atp_CREGstat = 1;
  EXPECT_EQ(Ask("AT+CGATT=1"), "");
  EXPECT_EQ(Last<t_atpctm_SwitchClassReq>(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ).v_PdpActivation, 0);
  // For +CGATT=1 the OK comes before the +CGREG line; for an activation the +CGREG line comes
  // first and OK after the context has started.
  EXPECT_EQ(Attach(2), OK + "\r\n+CGREG: 1,\"1234\",\"00AB\"\r\n");
  EXPECT_EQ(Ask("AT+CGATT?"), "\r\n+CGATT: 1\r\n\r\nOK\r\n");
  EXPECT_EQ(Attach(1, APPI_NET_GPRS_AVAILABILITY_IND), "\r\n+CGREG: 0\r\n");
  EXPECT_EQ(Attach(1, APPI_NET_GPRS_AVAILABILITY_IND), "");  // unchanged
  EXPECT_EQ(Ask("AT+CGSMS=2"), OK);
  EXPECT_EQ(Ask("AT+CGSMS?"), "\r\n+CGSMS: 2\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CGSMS=0"), Cme(4));
  EXPECT_EQ(Ask("AT+CGSMS=4"), Cme(3));
  SetClass(0);
  EXPECT_EQ(Ask("AT+CGATT=1"), Cme(3));
  EXPECT_EQ(Ask("AT+CGATT?"), "\r\n+CGATT: 0\r\n\r\nOK\r\n");  // no GPRS: detached
  EXPECT_EQ(Ask("AT+CGSMS=1"), Cme(3));
}

// The attach that an activation or a dial waited for changes the +CGREG
// status: a line before the activation's result, none before CONNECT.
TEST_F(AtpGprs, AttachForAnActivationOrADialIsReported) {
  Define(1, "internet");
  ASSERT_EQ(Ask("AT+CGREG=2"), OK);
  v_atp_LacIdentity = 0x1234;
  v_atp_CellIdentity = 0x00AB;
  v_atp_CREGstat = 1;
  EXPECT_EQ(Ask("AT+CGACT=1,1"), "");
  EXPECT_EQ(Attach(2), "\r\n+CGREG: 1,\"1234\",\"00AB\"\r\n");
  EXPECT_EQ(Started(1), OK);
  EXPECT_EQ(Ask("AT+CGREG?"), "\r\n+CGREG: 2,1,\"1234\",\"00AB\"\r\n" + OK);
  EXPECT_EQ(Ask("AT+CGACT=0,1"), "");
  EXPECT_EQ(Stopped(1), OK);
  // Takes the attach away again, so that the following dial has to wait for a new one.
  EXPECT_EQ(Attach(1, APPI_NET_GPRS_AVAILABILITY_IND), "\r\n+CGREG: 0\r\n");
  EXPECT_EQ(Ask("ATD*99#"), "");
  EXPECT_EQ(Attach(2), "\r\nCONNECT\r\n");
  // The line is left out before CONNECT, but the status itself has to be updated.
  EXPECT_EQ(v_atp_CGREGstat, 1);
}

TEST_F(AtpGprs, AttachWithoutThePcIsUndone) {
  Define(1, "internet");
  EXPECT_EQ(Ask("ATD*99#"), "");
  const size_t vl_Before = Count(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ);
  t_mis_Port p{};
  p.v_ManTransactionId = 1;
  To53(PROCESS_MIS, MOBI_MIS_DISCONNECT_IND, After8(p));
  EXPECT_EQ(State(), 0);
  // The confirmation arrives after the PC has gone. Nobody needs the attach any more, so it is
  // answered with a second switch request for class 0.
  Attach(2);
  EXPECT_EQ(Count(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ), vl_Before + 1);
  const auto s = Last<t_atpctm_SwitchClassReq>(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ);
  EXPECT_EQ(s.v_RegGprsClass, 0);
  EXPECT_EQ(s.v_PdpActivation, 0);
  // The pending action stays set after the undo request has been sent.
  EXPECT_EQ(v_atp_ActionUponAttach, 3);
  EXPECT_EQ(Last<t_atp_MapiComIdInd>(PROCESS_MMI, MAPI_ATP_COM_NOINFO_IND).v_ComId, 16);
}

}  // namespace
