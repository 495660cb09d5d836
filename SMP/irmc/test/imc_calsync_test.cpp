// A PC's synchronisation of the calendar: the IrMC process with the
// organiser store, the phonebook store, the area manager and the file
// service on the flash file system, a clock in the driver's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hcl.h"
#include "imc.h"
#include "imcpush.h"
#include "smbrig.h"
#include "smo.h"
#include "vfp.h"

extern const t_OperationDescriptor a_imc_Init[];
extern const t_OperationDescriptor a_imc_Synchro[];
extern const t_OperationDescriptor ar_smo_Init[];

namespace {

using meatest::g_Got;
using meatest::Of;

// One OBEX response, copied out of the message so that it can be examined after the process has
// moved on. Headers keep their order and may repeat.
struct Answer {
  u8 code;
  std::vector<std::pair<u8, std::string>> headers;
  // OBEX may spread an object over several BODY headers and closes it with END_OF_BODY; both kinds
  // are joined in order of arrival.
  std::string Body() const {
    std::string s;
    for (const auto& h : headers)
      if (h.first == OBX_HI_BODY || h.first == OBX_HI_END_OF_BODY) s += h.second;
    return s;
  }
  // Application parameters are a run of tag, length and value, the first two one byte each. With
  // the bytes 1, 1, '7', 2, 1, '3', tag 2 is found by stepping over 2 + 1 bytes and gives "3". A
  // tag not found gives "?", which no expected value equals.
  std::string Param(u8 tag) const {
    for (const auto& h : headers) {
      if (h.first != OBX_HI_APP_PARAMETERS) continue;
      for (size_t p = 0; p + 2 <= h.second.size(); p += 2 + static_cast<u8>(h.second[p + 1]))
        if (static_cast<u8>(h.second[p]) == tag) return h.second.substr(p + 2, static_cast<u8>(h.second[p + 1]));
    }
    return "?";
  }
};
std::vector<Answer> g_Answers;

// Takes the process's responses in place of an OBEX session. The headers only point at their
// values, so the bytes are copied here; a null pointer becomes an empty value.
void Sink(const t_obx_SendResponseReq& r) {
  Answer a{r.v_ResponseCode, {}};
  for (u8 i = 0; i < r.v_NbHeaders; ++i) {
    const t_obx_Header& h = r.a_HeadersList[i];
    a.headers.emplace_back(h.v_HeaderId, std::string(reinterpret_cast<const char*>(h.p_HeaderValue),
                                                     h.p_HeaderValue == nullptr ? 0 : h.v_HeaderValueLength));
  }
  g_Answers.push_back(a);
}

// Answers each time request with the same moment, 1 March 2005 at 8:00, by swapping the message's
// receiver and transmitter. Every object is recorded first, whether it is answered or not.
const t_OperationDescriptor* Clock(t_RtkObject* o) {
  meatest::Record(o);
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == MOBI_CLK_TIME_DATE_REQ) {
    t_clk_MobiTimeDateCnf c{};
    c.s_DateTime = gda_MakeDate(2005, 3, 1, 8);
    rtk_SendMsg(m->s_Receiver, m->s_Transmitter, MOBI_CLK_TIME_DATE_CNF, c);
  }
  return nullptr;
}

// Builds an OBEX header with a two-byte length, high byte first. The length counts the identifier
// and itself, hence the 3: a value of 5 bytes gives 00 08.
std::vector<u8> Header(u8 id, const std::string& v) {
  std::vector<u8> b = {id};
  const u16 n = static_cast<u16>(v.size() + 3);
  b.push_back(static_cast<u8>(n >> 8));
  b.push_back(static_cast<u8>(n));
  b.insert(b.end(), v.begin(), v.end());
  return b;
}
// OBEX names are big-endian UTF-16 ending in a zero character. The zero byte put before each
// character is enough for the ASCII names used here; a name of 5 characters makes a value of 12
// bytes.
std::vector<u8> NameHeader(const std::string& s) {
  std::string u;
  for (char c : s) u += std::string{'\0', c};
  u += std::string(2, '\0');
  return Header(OBX_HI_NAME, u);
}

// The end is built from the first nine characters of the start, the date and its "T", so the event
// ends at 23:59 on its own day. The start must therefore have the form 20050307T103000. Further
// properties go into extra, each with its own line end.
std::string Event(const std::string& summary, const std::string& start, const std::string& extra = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:" + summary + "\r\nDTSTART:" + start +
         "\r\nDTEND:" + start.substr(0, 9) + "235900\r\nCATEGORIES:MEETING\r\n" + extra +
         "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A peer taking IRMC's pushes: each object's name, type and body.
struct Pushed {
  std::string name, type, body;
};
std::vector<Pushed> g_Pushed;
bool PeerConnect() { return true; }
// A NAME header opens a new object, and later TYPE and BODY headers belong to the newest one, so a
// body sent in several packets is put together again. What comes before the first name is dropped.
void PeerOperation(const t_obx_SendOperationReq& r) {
  for (u8 i = 0; i < r.v_NbHeaders; ++i) {
    const t_obx_Header& h = r.a_HeadersList[i];
    const std::string v(reinterpret_cast<const char*>(h.p_HeaderValue), h.p_HeaderValue == nullptr ? 0 : h.v_HeaderValueLength);
    if (h.v_HeaderId == OBX_HI_NAME) {
      g_Pushed.push_back({});
      // Only the low byte of each two-byte character is taken, from offset 1 on, and the closing
      // zero is left out.
      for (size_t k = 1; k < v.size(); k += 2)
        if (v[k] != 0) g_Pushed.back().name += v[k];
    } else if (h.v_HeaderId == OBX_HI_TYPE && !g_Pushed.empty()) {
      g_Pushed.back().type = v;
    } else if (h.v_HeaderId == OBX_HI_BODY && !g_Pushed.empty()) {
      g_Pushed.back().body += v;
    }
  }
  t_obx_SendResponseInd a{};
  a.v_ServiceId = OBX_SERVICE_INBOX;
  // Each operation is answered at once. A PUT that is not the last asks for more with CONTINUE;
  // the other operations succeed, which lets the process go on to its next packet.
  a.v_ResponseCode = r.v_OperationCode == OBX_OP_PUT ? OBX_RSP_CONTINUE : OBX_RSP_SUCCESS;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_SEND_RESPONSE_IND, a);
}
void PeerDisconnect() {}
const t_imc_PushPeer k_Peer = {PeerConnect, PeerOperation, PeerDisconnect};

class CalSync : public smbrig::StoreTest {
 protected:
  void SetUp() override {
    // Both processes run for real here, so they leave the recorded list before the base class sets
    // up. Each must be in the list, since erase needs a valid element.
    for (u8 p : {PROCESS_IRMC, PROCESS_SMO}) recorded_.erase(std::find(recorded_.begin(), recorded_.end(), p));
    g_Answers.clear();
    imc1_45SetObexSink(Sink);
    smbrig::StoreTest::SetUp();
  }
  void TearDown() override {
    // The sink is global to the process code, so it is taken out again before the base class tears
    // down.
    imc1_45SetObexSink(nullptr);
    smbrig::StoreTest::TearDown();
  }
  void HostReal() override {
    smbrig::StoreTest::HostReal();
    real_.insert(real_.end(), {PROCESS_IRMC, PROCESS_SMO, PROCESS_CLK});
    rtktest_HostFunction(PROCESS_CLK, Clock);
    rtktest_HostProcess(PROCESS_IRMC, a_imc_Init);
    rtktest_HostProcess(PROCESS_SMO, ar_smo_Init);
    imc1_10CreateInstance();
    smo2_00InitInstance();
  }
  // Both processes need the SIM indication for their own start, so it is sent ahead of the base
  // class's loading, which this method hides.
  static void Load() {
    for (u8 p : {PROCESS_IRMC, PROCESS_SMO})
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, p), APPI_ACC_SIM_CARD_IN_IND);
    smbrig::StoreTest::Load();
  }
  static Answer Op(u8 op, const std::vector<u8>& headers = {}) {
    // The indication carries only a pointer to the headers. The static copy keeps the bytes in
    // place after the call returns, until the next operation replaces them.
    static std::vector<u8> kept;
    kept = headers;
    g_Answers.clear();
    t_obx_SendOperationInd i{};
    i.v_ServiceId = OBX_SERVICE_SYNC;
    i.v_OperationCode = op;
    i.v_HeadersSeqLength = static_cast<u16>(kept.size());
    i.p_HeadersSeq = kept.data();
    Send(PROCESS_MMI, PROCESS_IRMC, OBX_SEND_OPERATION_IND, i);
    // The last answer counts, as older ones were cleared above. Code 0 means that the process did
    // not answer at all.
    return g_Answers.empty() ? Answer{0, {}} : g_Answers.back();
  }
  static void Connect() {
    Send(PROCESS_MMI, PROCESS_IRMC, OBX_TRANSPORT_CONNECT_IND, t_obx_TransportConnectInd{});
    // The connect request stays unanswered, hence code 0, until the MMI accepts the
    // synchronisation. Only that response brings the single SUCCESS.
    ASSERT_EQ(Op(OBX_OP_CONNECT).code, 0);
    g_Answers.clear();
    Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_START_SYNCHRO_RSP, t_MsgHeader{});
    ASSERT_EQ(g_Answers.size(), 1u);
    ASSERT_EQ(g_Answers[0].code, OBX_RSP_SUCCESS);
  }
  // The first GET names the object; the following ones carry no header and fetch the next part as
  // long as the answer is CONTINUE. The limit of 20 rounds keeps a process that never finishes
  // from hanging the test. The final code goes to pp_Last.
  static std::string GetObject(const std::string& name, u8* pp_Last = nullptr) {
    std::string body;
    Answer a = Op(OBX_OP_GET_FINAL, NameHeader(name));
    for (int i = 0; i < 20 && a.code == OBX_RSP_CONTINUE; ++i) {
      body += a.Body();
      a = Op(OBX_OP_GET_FINAL);
    }
    body += a.Body();
    if (pp_Last != nullptr) *pp_Last = a.code;
    return body;
  }
  static Answer PutObject(const std::string& name, const std::string& body) {
    std::vector<u8> s = NameHeader(name);
    // With an empty text the body header is left out altogether, and the process takes such a PUT
    // as a deletion. The object otherwise travels in one final packet.
    if (!body.empty()) {
      const std::vector<u8> b = Header(OBX_HI_END_OF_BODY, body);
      s.insert(s.end(), b.begin(), b.end());
    }
    return Op(OBX_OP_PUT_FINAL, s);
  }
  static size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
  }
  // Asks the organiser store itself, so the count does not depend on what IRMC reports. 0xFFFF
  // marks a missing answer and cannot be mistaken for an empty store.
  static u16 Cards() {
    t_smo_MapiListStatusReq r{};
    r.v_CardType = SMO_TYPES_ALL;
    g_Got.clear();
    Send(PROCESS_ATPCTM, PROCESS_SMO, MAPI_SMO_LIST_STATUS_REQ, r);
    return Of(MAPI_SMO_LIST_STATUS_CNF).empty()
               ? 0xFFFF
               : Of(MAPI_SMO_LIST_STATUS_CNF)[0].As<t_smo_MapiListStatusCnf>().v_CardNb;
  }
};

TEST_F(CalSync, EventsCreatedReadModifiedAndDeletedByThePc) {
  Load();
  Connect();
  u8 last = 0;
  EXPECT_EQ(GetObject("telecom/cal.vcs", &last), "");
  EXPECT_EQ(last, OBX_RSP_SUCCESS) << "an empty calendar";
  Answer a = PutObject("telecom/cal/luid/.vcs", Event("Team", "20050307T103000", "AALARM:20050307T093000\r\n"));
  ASSERT_EQ(a.code, OBX_RSP_SUCCESS);
  const std::string luid = a.Param(1);
  // The LUIDs given to new cards are odd; four cards put into an empty calendar get 1, 3, 5 and 7.
  EXPECT_EQ(std::stoi(luid) % 2, 1) << luid;
  // Parameter 1 is the card's LUID, parameter 2 the change counter after the operation. The
  // counter goes 1 and 2 for the two creations, 3 for the change and 4 for the deletion.
  EXPECT_EQ(a.Param(2), "1");
  EXPECT_EQ(Cards(), 1);
  // Read back one and all.
  const std::string one = GetObject("telecom/cal/luid/" + luid + ".vcs");
  EXPECT_NE(one.find("SUMMARY:Team"), std::string::npos) << one;
  EXPECT_NE(one.find("DTSTART:20050307T103000"), std::string::npos) << one;
  EXPECT_NE(one.find("AALARM:20050307T093000"), std::string::npos) << one;
  ASSERT_EQ(PutObject("telecom/cal/luid/.vcs", Event("Lunch", "20050308T120000")).code, OBX_RSP_SUCCESS);
  const std::string all = GetObject("telecom/cal.vcs", &last);
  EXPECT_EQ(last, OBX_RSP_SUCCESS);
  EXPECT_EQ(Count(all, "BEGIN:VEVENT"), 2u) << all;
  // Modified by LUID, then deleted by a PUT without body.
  a = PutObject("telecom/cal/luid/" + luid + ".vcs", Event("Team moved", "20050309T103000"));
  ASSERT_EQ(a.code, OBX_RSP_SUCCESS);
  EXPECT_EQ(a.Param(2), "3");
  EXPECT_NE(GetObject("telecom/cal/luid/" + luid + ".vcs").find("SUMMARY:Team moved"), std::string::npos);
  a = PutObject("telecom/cal/luid/" + luid + ".vcs", "");
  ASSERT_EQ(a.code, OBX_RSP_SUCCESS);
  EXPECT_EQ(Cards(), 1);
  EXPECT_EQ(Op(OBX_OP_GET_FINAL, NameHeader("telecom/cal/luid/" + luid + ".vcs")).code, OBX_RSP_NOT_FOUND);
  // The log, the counter and the information.
  const std::string log = GetObject("telecom/cal/luid/1.log");
  // A log line holds the kind of change, the counter's value at that change and the LUID, so the
  // deletion is found under 4.
  EXPECT_NE(log.find("\r\nD:4::" + luid + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(GetObject("telecom/cal/luid/cc.log"), "4\r\n");
  const std::string info = GetObject("telecom/cal/info.log");
  EXPECT_NE(info.find("Total-Records:1\r\n"), std::string::npos) << info;
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Synchro);
}

TEST_F(CalSync, WholeCalendarReplacedOnlyWhenEveryObjectIsSound) {
  Load();
  Connect();
  ASSERT_EQ(PutObject("telecom/cal/luid/.vcs", Event("Old", "20050307T103000")).code, OBX_RSP_SUCCESS);
  // A cut object refuses the whole upload: the old card stays.
  EXPECT_EQ(PutObject("telecom/cal.vcs", Event("A", "20050401T090000") + "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n").code,
            OBX_RSP_BAD_REQUEST);
  // The first object of that upload was sound, yet it is not stored either: the upload is judged
  // whole before the old cards are touched.
  EXPECT_EQ(Cards(), 1);
  const std::string two = Event("A", "20050401T090000") +
                          "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nSUMMARY:B\r\nDUE:20050402T100000\r\n"
                          "DTSTART:20050402T100000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  EXPECT_EQ(PutObject("telecom/cal.vcs", two).code, OBX_RSP_SUCCESS);
  EXPECT_EQ(Cards(), 2);
  const std::string all = GetObject("telecom/cal.vcs");
  EXPECT_EQ(Count(all, "SUMMARY:Old"), 0u) << all;
  EXPECT_EQ(Count(all, "BEGIN:VTODO"), 1u) << all;
  EXPECT_EQ(Count(all, "BEGIN:VEVENT"), 1u) << all;
  // The log holds two changes after the replacement, although three cards have been created by
  // then.
  EXPECT_EQ(a_imc_SyncInfo[IMC_DB_CALENDAR].v_DatabaseChangesNb, 2);
  // What the PC read, one vCalendar around both objects, goes back as it is.
  EXPECT_EQ(Count(all, "BEGIN:VCALENDAR"), 1u) << all;
  // Uploading the calendar just read must replace the cards and not add to them: the count stays
  // at two and each summary appears once.
  EXPECT_EQ(PutObject("telecom/cal.vcs", all).code, OBX_RSP_SUCCESS);
  EXPECT_EQ(Cards(), 2);
  const std::string again = GetObject("telecom/cal.vcs");
  EXPECT_EQ(Count(again, "SUMMARY:A\r\n"), 1u) << again;
  EXPECT_EQ(Count(again, "SUMMARY:B\r\n"), 1u) << again;
}

TEST_F(CalSync, OrganiserCardsPushedOneByOneAndWhole) {
  Load();
  Connect();
  // LUIDs 1, 3, 5 and 7; the second with a description.
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(PutObject("telecom/cal/luid/.vcs", Event("E" + std::to_string(i), "2005030" + std::to_string(i + 1) + "T103000",
                                                       i == 1 ? "DESCRIPTION:Dentist\r\n" : ""))
                  .code,
              OBX_RSP_SUCCESS);
  Op(OBX_OP_DISCONNECT);
  imc6_SetPushPeer(&k_Peer);
  g_Pushed.clear();
  t_imc_PushObjectReq r{};
  r.v_ObjectType = IMC_PUSH_VCAL;
  // The list is deliberately not in LUID order; the objects must arrive in the order asked for, 7
  // before 3.
  r.s_ObjectToSend.s_ObjectList.a_RecordId[0] = 7;
  r.s_ObjectToSend.s_ObjectList.a_RecordId[1] = 3;
  r.s_ObjectToSend.s_ObjectList.v_NbObject = 2;
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, r);
  ASSERT_EQ(g_Pushed.size(), 2u);
  // The file name comes from the card's description. Card 7 has none, so its name is made of
  // "Calendar" and the LUID.
  EXPECT_EQ(g_Pushed[0].name, "Calendar7.vcs");
  EXPECT_EQ(g_Pushed[1].name, "Dentist.vcs");
  // The text has 16 characters; the length 17 takes in the closing zero, which is part of the type
  // header's value.
  EXPECT_EQ(g_Pushed[0].type, std::string("text/x-vCalendar", 17));
  const std::string& b = g_Pushed[0].body;
  EXPECT_EQ(b.rfind("BEGIN:VCALENDAR\r\n", 0), 0u) << b;
  EXPECT_NE(b.find("SUMMARY:E3\r\n"), std::string::npos) << b;
  // LUID 7 belongs to the fourth card made, E3, whose date is 4 March.
  EXPECT_NE(b.find("DTSTART:20050304T103000"), std::string::npos) << b;
  EXPECT_NE(b.find("X-IRMC-LUID:7\r\n"), std::string::npos) << b;
  EXPECT_NE(b.find("END:VCALENDAR\r\n"), std::string::npos) << b;
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_CNF).size(), 1u);

  // The whole calendar: one object a card.
  g_Pushed.clear();
  t_imc_PushAllObjectReq all{};
  all.v_ObjectType = IMC_PUSH_VCAL;
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_ALL_OBJECT_REQ, all);
  ASSERT_EQ(g_Pushed.size(), 4u);
  std::string summaries;
  for (const Pushed& p : g_Pushed) {
    const size_t at = p.body.find("SUMMARY:");
    // The text after "SUMMARY:", 8 characters long, starts with the two characters that tell the
    // cards apart. Joined, they show that each card came once and in which order.
    summaries += at == std::string::npos ? "?" : p.body.substr(at + 8, 2);
  }
  EXPECT_EQ(summaries, "E0E1E2E3");
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_ALL_OBJECT_CNF).size(), 1u);
  // The peer is global to the push code and would otherwise still be set for the next test.
  imc6_SetPushPeer(nullptr);
}

}  // namespace
