// IRMC's push with the phonebook store: one card (after a discovery), a
// list, the own card, the whole phonebook, a SIM entry, a file and a
// send-all command sent to a peer that records every operation and answers
// as told; refusals, a peer gone, a failed discovery and the MMI's abort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imc.h"
#include "imcrig.h"
#include "imcpush.h"
#include "smbrig.h"

extern const t_OperationDescriptor a_imc_Init[];
extern const t_OperationDescriptor a_imc_ShutDown[];

namespace {

using meatest::g_Got;
using meatest::Of;

struct Op {
  u8 code;
  std::vector<std::pair<u8, std::string>> headers;
  std::string Of(u8 id) const {
    for (const auto& h : headers)
      if (h.first == id) return h.second;
    return "";
  }
};
std::vector<Op> g_Ops;
int g_Connects, g_Disconnects;
bool g_PeerThere = true;
bool g_PeerSilent;  // the peer takes operations without answering
u8 g_RefuseCode;  // the operation code the peer refuses (0x43), 0: none

// The MMI's exchange state and the medium switch's discovery.
u16 g_IrdaState;
u8 g_Retries;
const t_imc_MmiState k_Mmi = {&g_IrdaState, &g_Retries, nullptr};
struct DiscoverCnf {
  t_MsgHeader s_Header;
  u8 v_RemoteDeviceNumber;
  u8 v_PoliceType;
};
struct PushProfileReq {
  t_MsgHeader s_Header;
  u8 v_DeviceId;
};
u8 g_Found;  // peers a discovery finds
bool g_HoldDiscovery;  // the discovery's answer left to the test
int g_Discoveries;
const t_OperationDescriptor* Mis(t_RtkObject* o) {
  meatest::Record(o);
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == IMC_MIS_DISCOVER_REQ) {
    ++g_Discoveries;
    if (g_HoldDiscovery) return nullptr;
    DiscoverCnf c{};
    c.v_RemoteDeviceNumber = g_Found;
    rtk_SendMsg(m->s_Receiver, m->s_Transmitter, IMC_MIS_DISCOVER_CNF, c);
  } else if (m->v_OperationType == IMC_MIS_SET_PUSH_PROFILE_REQ) {
    rtk_SendMsg(m->s_Receiver, m->s_Transmitter, IMC_MIS_SET_PUSH_PROFILE_CNF, t_MsgHeader{});
  }
  return nullptr;
}

bool PeerConnect() {
  ++g_Connects;
  return g_PeerThere;
}
void PeerOperation(const t_obx_SendOperationReq& r) {
  Op o{r.v_OperationCode, {}};
  for (u8 i = 0; i < r.v_NbHeaders; ++i) {
    const t_obx_Header& h = r.a_HeadersList[i];
    o.headers.emplace_back(h.v_HeaderId, std::string(reinterpret_cast<const char*>(h.p_HeaderValue),
                                                     h.p_HeaderValue == nullptr ? 0 : h.v_HeaderValueLength));
  }
  g_Ops.push_back(o);
  if (g_PeerSilent) return;
  t_obx_SendResponseInd a{};
  a.v_ServiceId = OBX_SERVICE_INBOX;
  a.v_ResponseCode = r.v_OperationCode == g_RefuseCode ? OBX_RSP_FORBIDDEN
                     : r.v_OperationCode == OBX_OP_PUT ? OBX_RSP_CONTINUE
                                                       : OBX_RSP_SUCCESS;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_SEND_RESPONSE_IND, a);
}
void PeerDisconnect() { ++g_Disconnects; }
const t_imc_PushPeer k_Peer = {PeerConnect, PeerOperation, PeerDisconnect};

std::string Ascii(const std::string& ucs2) {
  std::string s;
  for (size_t i = 1; i < ucs2.size(); i += 2)
    if (ucs2[i] != 0) s += ucs2[i];
  return s;
}

class PushTest : public smbrig::StoreTest {
 protected:
  void SetUp() override {
    recorded_.erase(std::find(recorded_.begin(), recorded_.end(), PROCESS_IRMC));
    g_Ops.clear();
    g_Connects = g_Disconnects = 0;
    g_PeerThere = true;
    g_PeerSilent = false;
    g_RefuseCode = 0;
    g_IrdaState = 0x0101;  // one entry, as the MMI sets it before a send
    g_Retries = IMC_DISCOVER_RETRIES;
    g_Found = 1;
    g_Discoveries = 0;
    g_HoldDiscovery = false;
    imc6_SetPushPeer(&k_Peer);
    imc6_SetMmiState(&k_Mmi);
    smbrig::StoreTest::SetUp();
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_IRMC), APPI_ACC_SIM_CARD_IN_IND);
    Load();
  }
  void TearDown() override {
    imc6_SetPushPeer(nullptr);
    imc6_SetMmiState(nullptr);
    smbrig::StoreTest::TearDown();
  }
  void HostReal() override {
    smbrig::StoreTest::HostReal();
    real_.push_back(PROCESS_IRMC);
    rtktest_HostProcess(PROCESS_IRMC, a_imc_Init);
    imcrig::HostSmo();
    rtktest_HostFunction(PROCESS_MIS, Mis);
    real_.push_back(PROCESS_MIS);
    imc1_10CreateInstance();
  }
  static void Cards(std::initializer_list<u16> ids) {
    t_imc_PushObjectReq r{};
    for (u16 id : ids) r.s_ObjectToSend.s_ObjectList.a_RecordId[r.s_ObjectToSend.s_ObjectList.v_NbObject++] = id;
    r.v_ObjectType = IMC_PUSH_VCARD;
    g_Got.clear();
    Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_ME_PHONEBOOK_SEND_REQ, r);
  }
  static std::vector<u8> Codes() {
    std::vector<u8> c;
    for (const Op& o : g_Ops) c.push_back(o.code);
    return c;
  }
  static u8 ErrCause() {
    return Of(MAPI_IRMC_PUSH_OBJECT_ERR).size() == 1 ? Of(MAPI_IRMC_PUSH_OBJECT_ERR)[0].As<t_imc_PushObjectErr>().v_Cause
                                                      : 0xEE;
  }
};

TEST_F(PushTest, OneCardGoesAsAVcardUnderItsName) {
  t_smb_RecordSmartMapi c = smbtest::Card(u"Smith", "+33612345678");
  c.a_FirstName[1] = 4;
  for (int i = 0; i < 4; ++i) c.a_FirstName[3 + 2 * i] = static_cast<u8>("Anna"[i]);
  ASSERT_EQ(Save(c).cause, 0);
  Cards({1});
  const std::vector<u8> want = {OBX_OP_CONNECT, OBX_OP_PUT, OBX_OP_PUT, OBX_OP_PUT_FINAL, OBX_OP_DISCONNECT};
  ASSERT_EQ(Codes(), want);
  EXPECT_EQ(Ascii(g_Ops[1].Of(OBX_HI_NAME)), "SmithAnna.vcf");
  EXPECT_EQ(g_Ops[1].Of(OBX_HI_TYPE), std::string("text/x-vCard", 13));
  const std::string body = g_Ops[2].Of(OBX_HI_BODY);
  const std::string len = g_Ops[1].Of(OBX_HI_LENGTH);
  ASSERT_EQ(len.size(), 4u);
  EXPECT_EQ(static_cast<size_t>(static_cast<u8>(len[2]) << 8 | static_cast<u8>(len[3])), body.size());
  EXPECT_NE(body.find("BEGIN:VCARD"), std::string::npos);
  EXPECT_NE(body.find("Smith"), std::string::npos);
  EXPECT_NE(body.find("+33612345678"), std::string::npos);
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_CNF).size(), 1u);
  EXPECT_EQ(g_Connects, 1);
  EXPECT_EQ(g_Disconnects, 1);
}

TEST_F(PushTest, AListGoesOneConnectionACard) {
  ASSERT_EQ(Save(smbtest::Card(u"Anna", "1")).cause, 0);
  ASSERT_EQ(Save(smbtest::Card(u"Bob", "2")).cause, 0);
  t_imc_PushObjectReq r{};
  r.s_ObjectToSend.s_ObjectList.a_RecordId[0] = 1;
  r.s_ObjectToSend.s_ObjectList.a_RecordId[1] = 2;
  r.s_ObjectToSend.s_ObjectList.v_NbObject = 2;
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, r);
  EXPECT_EQ(g_Connects, 2);
  ASSERT_EQ(g_Ops.size(), 10u);
  EXPECT_EQ(Ascii(g_Ops[1].Of(OBX_HI_NAME)), "Anna.vcf");
  EXPECT_EQ(Ascii(g_Ops[6].Of(OBX_HI_NAME)), "Bob.vcf");
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_CNF).size(), 1u);
}

TEST_F(PushTest, SimEntryAndCommandObjects) {
  t_imc_SimPhonebookSendReq s{};
  std::strcpy(s.a_PhoneNumber, "0611");
  const u8 name[] = {0, 3, 0, 'Z', 0, 'o', 0, 'e'};
  std::memcpy(s.a_Name, name, sizeof name);
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_SIM_PHONEBOOK_SEND_REQ, s);
  ASSERT_EQ(g_Ops.size(), 5u);
  EXPECT_EQ(Ascii(g_Ops[1].Of(OBX_HI_NAME)), "Zoe.vcf");
  EXPECT_NE(g_Ops[2].Of(OBX_HI_BODY).find("0611"), std::string::npos);
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_CNF).size(), 1u);

  // A command object: its text as the name, no body.
  g_Ops.clear();
  t_imc_PushObjectReq c{};
  c.s_ObjectToSend.s_CommandToSend.v_CommandId = IMC_CMD_SEND_ALL_START_REQ;
  c.v_ObjectType = IMC_PUSH_COMMAND;
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PHONEBOOK_SEND_ALL_START_REQ, c);
  const std::vector<u8> want = {OBX_OP_CONNECT, OBX_OP_PUT, OBX_OP_PUT_FINAL, OBX_OP_DISCONNECT};
  ASSERT_EQ(Codes(), want);
  EXPECT_EQ(Ascii(g_Ops[1].Of(OBX_HI_NAME)), "phonebook_send_all_start_req");
  EXPECT_EQ(g_Ops[1].Of(OBX_HI_TYPE), "command/send-all");
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_CNF).size(), 1u);
}

TEST_F(PushTest, RefusalsAnswerTheirCause) {
  // 21 record ids: refused before any read.
  t_imc_PushObjectReq r{};
  r.s_ObjectToSend.s_ObjectList.v_NbObject = 21;
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, r);
  EXPECT_EQ(ErrCause(), IMC_PUSH_TOO_MANY);
  EXPECT_TRUE(Of(MAPI_SMPB_READ_REQ).empty());
  EXPECT_TRUE(g_Ops.empty());

  // A record the store does not have.
  Cards({7});
  EXPECT_EQ(ErrCause(), IMC_PUSH_UNREADABLE);

  // No peer.
  ASSERT_EQ(Save(smbtest::Card(u"Anna", "1")).cause, 0);
  g_PeerThere = false;
  Cards({1});
  EXPECT_EQ(ErrCause(), IMC_PUSH_PEER);
  EXPECT_TRUE(g_Ops.empty());

  // The peer refuses the object: one error, the connection closed.
  g_PeerThere = true;
  g_RefuseCode = OBX_OP_PUT_FINAL;
  Cards({1});
  EXPECT_EQ(ErrCause(), IMC_PUSH_PEER);
  EXPECT_TRUE(Of(MAPI_IRMC_PUSH_OBJECT_CNF).empty());
  EXPECT_EQ(g_Ops.back().code, OBX_OP_DISCONNECT);
  EXPECT_EQ(g_Disconnects, 1);

  // A cut request.
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_SIM_PHONEBOOK_SEND_REQ, t_MsgHeader{});
  EXPECT_EQ(ErrCause(), IMC_PUSH_UNREADABLE);
}

TEST_F(PushTest, ASendRequestDiscoversThePeerFirst) {
  ASSERT_EQ(Save(smbtest::Card(u"Anna", "1")).cause, 0);
  // One-entry state: a discovery, the push profile, then the push.
  Cards({1});
  EXPECT_EQ(g_Discoveries, 1);
  EXPECT_EQ(Of(IMC_MIS_SET_PUSH_PROFILE_REQ).size(), 1u);
  EXPECT_EQ(Of(IMC_MIS_SET_PUSH_PROFILE_REQ)[0].As<PushProfileReq>().v_DeviceId, 1);
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_CNF).size(), 1u);
  EXPECT_EQ(g_Connects, 1);
  // All-entries state: the peer is there, no discovery.
  g_IrdaState = 0x1004;
  Cards({1});
  EXPECT_EQ(g_Discoveries, 1);
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_CNF).size(), 1u);
  // No exchange state: nothing happens.
  EXPECT_EQ(g_Connects, 2);
  g_IrdaState = 0;
  Cards({1});
  EXPECT_EQ(g_Connects, 2);
  EXPECT_EQ(g_Discoveries, 1);
  EXPECT_TRUE(Of(MAPI_IRMC_PUSH_OBJECT_CNF).empty());

  // Nobody found: a new discovery while the counter lasts, then the failure.
  g_IrdaState = 0x0101;
  g_Found = 0;
  g_Discoveries = 0;
  g_Retries = 3;
  Cards({1});
  EXPECT_EQ(g_Discoveries, 4);
  EXPECT_EQ(Of(MAPI_IRMC_DISCOVERY_FAIL_IND).size(), 1u);
  EXPECT_EQ(g_Retries, IMC_DISCOVER_RETRIES);
  EXPECT_EQ(g_Connects, 2);

  // The MMI's abort during a discovery: confirmed at its answer, no push.
  g_Found = 1;
  g_HoldDiscovery = true;
  t_imc_SimPhonebookSendReq q{};
  std::strcpy(q.a_PhoneNumber, "0611");
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_SIM_PHONEBOOK_SEND_REQ, q);
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_ABORT_OPERATION_REQ, t_MsgHeader{});
  EXPECT_TRUE(Of(MAPI_IRMC_ABORT_OPERATION_CNF).empty());
  Send(PROCESS_MIS, PROCESS_IRMC, IMC_MIS_DISCOVER_CNF, DiscoverCnf{{}, 1, 0});
  EXPECT_EQ(Of(MAPI_IRMC_ABORT_OPERATION_CNF).size(), 1u);
  EXPECT_TRUE(Of(MAPI_IRMC_ABORT_OPERATION_ERR).empty());
  EXPECT_EQ(g_Connects, 2);
}

TEST_F(PushTest, WholePhonebookAndOwnCard) {
  for (const char16_t* n : {u"Anna", u"Bob", u"Carl"}) ASSERT_EQ(Save(smbtest::Card(n, "1")).cause, 0);
  t_imc_PushAllObjectReq r{};
  r.v_ObjectType = IMC_PUSH_VCARD;
  r.v_SelectedMedium = 2;
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_ALL_OBJECT_REQ, r);
  EXPECT_EQ(g_Connects, 3);
  std::vector<std::string> names;
  for (const Op& o : g_Ops)
    if (!o.Of(OBX_HI_NAME).empty()) names.push_back(Ascii(o.Of(OBX_HI_NAME)));
  EXPECT_EQ(names, (std::vector<std::string>{"Anna.vcf", "Bob.vcf", "Carl.vcf"}));
  ASSERT_EQ(Of(MAPI_IRMC_PUSH_ALL_OBJECT_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_ALL_OBJECT_CNF)[0].As<t_imc_PushAllObjectCnf>().v_SelectedMedium, 2);
  EXPECT_TRUE(Of(MAPI_IRMC_PUSH_OBJECT_CNF).empty());

  // A type that is no database: a fault trace and the error, nothing read.
  r.v_ObjectType = IMC_PUSH_FILE;
  g_Got.clear();
  din3_GdClearReports();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_ALL_OBJECT_REQ, r);
  ASSERT_EQ(Of(MAPI_IRMC_PUSH_ALL_OBJECT_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_ALL_OBJECT_ERR)[0].As<t_imc_PushAllObjectErr>().v_Cause, IMC_PUSH_NO_COUNT);
  EXPECT_TRUE(Of(MAPI_SMPB_LIST_STATUS_REQ).empty());

  // The own card.
  t_smb_MapiSaveReq own{};
  own.v_ListType = SMPB_LT_OWN;
  own.v_ResearchType = 10;
  own.s_Record = smbtest::Card(u"Me", "0600");
  Ask(MAPI_SMPB_SAVE_REQ, own);
  ASSERT_EQ(Of(MAPI_SMPB_SAVE_CNF).size(), 1u);
  g_Ops.clear();
  t_imc_PushObjectReq p{};
  p.v_ObjectType = IMC_PUSH_OWN;
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, p);
  ASSERT_EQ(g_Ops.size(), 5u);
  EXPECT_EQ(Ascii(g_Ops[1].Of(OBX_HI_NAME)), "Me.vcf");
  EXPECT_NE(g_Ops[2].Of(OBX_HI_BODY).find("0600"), std::string::npos);
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_CNF).size(), 1u);
}

TEST_F(PushTest, AFileGoesWithItsNameAndMimeType) {
  const u16 kApp = 0x0901;
  const std::string data = "BEGIN:VCARD\r\nN:File\r\nEND:VCARD\r\n";
  PutFile(kApp, "f.vcf", data);
  t_imc_PushObjectReq r{};
  r.v_ObjectType = IMC_PUSH_FILE;
  r.s_ObjectToSend.s_FileToSend.v_ApplicationId = kApp;
  r.s_ObjectToSend.s_FileToSend.v_IndexOfFile = 1;  // the first file
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, r);
  ASSERT_EQ(Codes(), (std::vector<u8>{OBX_OP_CONNECT, OBX_OP_PUT, OBX_OP_PUT, OBX_OP_PUT_FINAL, OBX_OP_DISCONNECT}));
  EXPECT_EQ(Ascii(g_Ops[1].Of(OBX_HI_NAME)), "f.vcf");
  EXPECT_EQ(g_Ops[1].Of(OBX_HI_TYPE), "text/x-vCard");
  EXPECT_EQ(g_Ops[2].Of(OBX_HI_BODY), data);
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_CNF).size(), 1u);

  // A file too long to push whole, and an index with no file: unreadable.
  PutFile(0x1101, "big.vcf", std::string(IMC_INBOX_FILE_MAX + 1, 'x'));
  for (auto [app, index] : {std::pair<u16, u16>{0x1101, 1}, {kApp, 9}}) {
    SCOPED_TRACE(index);
    r.s_ObjectToSend.s_FileToSend.v_ApplicationId = app;
    r.s_ObjectToSend.s_FileToSend.v_IndexOfFile = index;
    g_Ops.clear();
    g_Got.clear();
    Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, r);
    EXPECT_EQ(ErrCause(), IMC_PUSH_UNREADABLE);
    EXPECT_TRUE(g_Ops.empty());
  }
}

TEST_F(PushTest, AnAbortWithASilentPeerEndsAtTheTimer) {
  ASSERT_EQ(Save(smbtest::Card(u"Anna", "1")).cause, 0);
  g_PeerSilent = true;
  Cards({1});
  ASSERT_EQ(Codes(), (std::vector<u8>{OBX_OP_CONNECT}));
  EXPECT_EQ(imc0_IrmcMode(), IMC_MODE_CLIENT);
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_ABORT_OPERATION_REQ, t_MsgHeader{});
  EXPECT_TRUE(Of(MAPI_IRMC_ABORT_OPERATION_CNF).empty());
  Tick(IMC_CLIENT_ABORT_TICKS + 2);
  EXPECT_EQ(Of(MAPI_IRMC_ABORT_OPERATION_CNF).size(), 1u);
  EXPECT_TRUE(Of(MAPI_IRMC_PUSH_OBJECT_ERR).empty());
  EXPECT_EQ(g_Disconnects, 1);
  EXPECT_EQ(imc0_IrmcMode(), IMC_MODE_IDLE);
  // A peer that answers: the push goes through.
  g_PeerSilent = false;
  g_Ops.clear();
  g_Got.clear();
  Cards({1});
  ASSERT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_CNF).size(), 1u);
  // A shut-down while the peer is silent: confirmed at once, connection closed.
  g_PeerSilent = true;
  Cards({1});
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_MEA_SHUT_DOWN_APPLI_REQ, t_MsgHeader{});  // as the area manager asks
  EXPECT_EQ(Of(MAPI_MEA_SHUT_DOWN_APPLI_CNF).size(), 1u);
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_ShutDown);
  EXPECT_EQ(g_Disconnects, 3);
}

}  // namespace
