// The IrMC process with the phonebook store, the area manager and the file
// service on the flash file system: start and the sync-info file, a PC's
// synchronisation of the phonebook through OBEX operations handed in as
// the session below would, abort and shut-down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imc.h"
#include "imcpush.h"
#include "imcrig.h"
#include "smbrig.h"
#include "vfp.h"

extern const t_OperationDescriptor a_imc_Init[];
extern const t_OperationDescriptor a_imc_Ready[];
extern const t_OperationDescriptor a_imc_Synchro[];
extern const t_OperationDescriptor a_imc_ShutDown[];

namespace {

using meatest::g_Got;
using meatest::Of;

struct Answer {
  u8 code;
  std::vector<std::pair<u8, std::string>> headers;
  std::string Body() const {
    std::string s;
    for (const auto& h : headers)
      if (h.first == OBX_HI_BODY || h.first == OBX_HI_END_OF_BODY) s += h.second;
    return s;
  }
};
std::vector<Answer> g_Answers;

void Sink(const t_obx_SendResponseReq& r) {
  Answer a{r.v_ResponseCode, {}};
  for (u8 i = 0; i < r.v_NbHeaders; ++i) {
    const t_obx_Header& h = r.a_HeadersList[i];
    a.headers.emplace_back(h.v_HeaderId, std::string(reinterpret_cast<const char*>(h.p_HeaderValue),
                                                     h.p_HeaderValue == nullptr ? 0 : h.v_HeaderValueLength));
  }
  g_Answers.push_back(a);
}

std::vector<u8> Header(u8 id, const std::string& v) {
  std::vector<u8> b = {id};
  const u16 n = static_cast<u16>(v.size() + 3);
  b.push_back(static_cast<u8>(n >> 8));
  b.push_back(static_cast<u8>(n));
  b.insert(b.end(), v.begin(), v.end());
  return b;
}
std::vector<u8> NameHeader(const std::string& s) {
  std::string u;
  for (char c : s) u += std::string{'\0', c};
  u += std::string(2, '\0');
  return Header(OBX_HI_NAME, u);
}

class SyncTest : public smbrig::StoreTest {
 protected:
  void SetUp() override {
    recorded_.erase(std::find(recorded_.begin(), recorded_.end(), PROCESS_IRMC));
    g_Answers.clear();
    imc1_45SetObexSink(Sink);
    smbrig::StoreTest::SetUp();
  }
  void TearDown() override {
    imc1_45SetObexSink(nullptr);
    smbrig::StoreTest::TearDown();
  }
  void HostReal() override {
    smbrig::StoreTest::HostReal();
    real_.push_back(PROCESS_IRMC);
    rtktest_HostProcess(PROCESS_IRMC, a_imc_Init);
    imcrig::HostSmo();
    imc1_10CreateInstance();
  }
  // The SIM card reported in to the store and to IRMC.
  static void Load() {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_IRMC), APPI_ACC_SIM_CARD_IN_IND);
    smbrig::StoreTest::Load();
  }
  static std::string SyncFile() { return GetFile(IMC_APPLICATION_ID, "chg.log"); }

  // One operation from the PC; IRMC's answer (code 0 when none came).
  static Answer Op(u8 op, const std::vector<u8>& headers = {}, u8 service = OBX_SERVICE_SYNC) {
    static std::vector<u8> kept;
    kept = headers;
    g_Answers.clear();
    t_obx_SendOperationInd i{};
    i.v_ServiceId = service;
    i.v_OperationCode = op;
    i.v_HeadersSeqLength = static_cast<u16>(kept.size());
    i.p_HeadersSeq = kept.data();
    Send(PROCESS_MMI, PROCESS_IRMC, OBX_SEND_OPERATION_IND, i);
    return g_Answers.empty() ? Answer{0, {}} : g_Answers.back();
  }
  // Transport and CONNECT, accepted by the MMI.
  static void Connect() {
    Send(PROCESS_MMI, PROCESS_IRMC, OBX_TRANSPORT_CONNECT_IND, t_obx_TransportConnectInd{});
    ASSERT_EQ(Op(OBX_OP_CONNECT).code, 0);
    ASSERT_EQ(Of(MAPI_IRMC_START_SYNCHRO_IND).size(), 1u);
    g_Answers.clear();
    Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_START_SYNCHRO_RSP, t_MsgHeader{});
    ASSERT_EQ(g_Answers.size(), 1u);
    ASSERT_EQ(g_Answers[0].code, OBX_RSP_SUCCESS);
  }
  // A whole GET as a PC does it: GET final until Success.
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
  // A PUT of a body in chunks of vp_Chunk bytes, the last with the final PUT.
  static Answer PutObject(const std::string& name, const std::string& body, size_t vp_Chunk = 4000) {
    std::vector<u8> h = NameHeader(name);
    size_t p = 0;
    for (;;) {
      const size_t n = std::min(vp_Chunk, body.size() - p);
      const bool last = p + n == body.size();
      std::vector<u8> s = h;
      if (n > 0 || !last) {
        const std::vector<u8> b = Header(last ? OBX_HI_END_OF_BODY : OBX_HI_BODY, body.substr(p, n));
        s.insert(s.end(), b.begin(), b.end());
      }
      const Answer a = Op(last ? OBX_OP_PUT_FINAL : OBX_OP_PUT, s);
      if (last || a.code != OBX_RSP_CONTINUE) return a;
      p += n;
      h.clear();
    }
  }
  static std::string Vcard(const std::string& n, const std::string& tel, const std::string& luid = "") {
    std::string s = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + n + "\r\nTEL;CELL:" + tel + "\r\n";
    if (!luid.empty()) s += "X-IRMC-LUID:" + luid + "\r\n";
    return s + "END:VCARD\r\n";
  }
  static std::string AppParam(const Answer& a, u8 tag) {
    for (const auto& h : a.headers) {
      if (h.first != OBX_HI_APP_PARAMETERS) continue;
      for (size_t p = 0; p + 2 <= h.second.size(); p += 2 + static_cast<u8>(h.second[p + 1]))
        if (static_cast<u8>(h.second[p]) == tag) return h.second.substr(p + 2, static_cast<u8>(h.second[p + 1]));
    }
    return "?";
  }
  static size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
  }
};

TEST_F(SyncTest, FirstStartWritesTheSyncFileAndTakesTheStoresLastLuid) {
  // A change the store reports before the start ends waits for it.
  Send(PROCESS_SMPB, PROCESS_IRMC, MAPI_SMPB_SYNCHRO_CHANGE_RECORD_IND,
       t_smb_MapiSynchroChangeRecordInd{{}, 8, SMPB_CHANGE_DELETED, 0});
  Load();
  EXPECT_EQ(a_imc_SyncInfo[IMC_DB_PHONEBOOK].v_ChangeCounter, 1u);
  EXPECT_EQ(a_imc_SyncInfo[IMC_DB_PHONEBOOK].a_DatabaseChanges[0].v_Change, 'D');
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Ready);
  const std::string f = SyncFile();
  ASSERT_EQ(f.size(), IMC_SYNC_FILE_BYTES);
  EXPECT_EQ(f.substr(0, 4), "IRMC");
  // Database ids start at 1; the phonebook's last LUID is the store's.
  EXPECT_EQ(static_cast<u8>(f[4 + 247]), 1);
  EXPECT_EQ(a_imc_SyncInfo[IMC_DB_PHONEBOOK].v_DatabaseId, 1);
  EXPECT_TRUE(Of(MAPI_SPA_CREATE_REQ).empty());  // recorded processes only
}

TEST_F(SyncTest, AStoredStateIsKeptWithTheStoresLastLuid) {
  // A state with one change and last LUID 2, while the store holds card 14;
  // the calendar's last LUID 9, while the organiser store reports 15.
  std::memset(a_imc_SyncInfo, 0, sizeof a_imc_SyncInfo);
  a_imc_SyncInfo[0].v_DatabaseId = 7;
  a_imc_SyncInfo[0].v_LastLUIDUsed = 2;
  a_imc_SyncInfo[1].v_LastLUIDUsed = 9;
  imcrig::g_SmoLastLuid = 15;
  imc5_03UpdateSyncInfo(IMC_DB_PHONEBOOK, 8, 'M');
  u8 f[IMC_SYNC_FILE_BYTES];
  imc5_10EncodeSyncFile(f);
  PutFile(IMC_APPLICATION_ID, "chg.log", std::string(reinterpret_cast<char*>(f), sizeof f));
  PutCard(smbtest::Card(u"Anna", "0611"), 14);
  imc1_11InitData();
  Load();
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Ready);
  const t_imc_SyncInfo& s = a_imc_SyncInfo[IMC_DB_PHONEBOOK];
  EXPECT_EQ(s.v_DatabaseId, 7);
  EXPECT_EQ(s.v_ChangeCounter, 1u);
  EXPECT_EQ(s.a_DatabaseChanges[0].v_LUID, 8);
  EXPECT_EQ(s.v_LastLUIDUsed, 14);
  EXPECT_EQ(static_cast<u8>(SyncFile()[4 + 245]), 14);  // rewritten
  EXPECT_EQ(a_imc_SyncInfo[IMC_DB_CALENDAR].v_LastLUIDUsed, 15);
  EXPECT_EQ(static_cast<u8>(SyncFile()[4 + 252 + 245]), 15);
  EXPECT_EQ(imc5_91GetDatabaseLuid(IMC_DB_CALENDAR, 0x01), 17);
}

TEST_F(SyncTest, AFileWithoutLabelIsReplacedByAFreshState) {
  PutFile(IMC_APPLICATION_ID, "chg.log", std::string(IMC_SYNC_FILE_BYTES, 'x'));
  Load();
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Ready);
  const std::string f = SyncFile();
  ASSERT_EQ(f.size(), IMC_SYNC_FILE_BYTES);
  EXPECT_EQ(f.substr(0, 4), "IRMC");
  EXPECT_EQ(a_imc_SyncInfo[IMC_DB_PHONEBOOK].v_ChangeCounter, 0u);
}

TEST_F(SyncTest, DeviceInformationAndChangeCounter) {
  Load();
  Connect();
  u8 last = 0;
  const std::string d = GetObject("telecom/devinfo.txt", &last);
  EXPECT_EQ(last, OBX_RSP_SUCCESS);
  EXPECT_EQ(d.find("MANU:"), 0u) << d;
  for (const char* l : {"\r\nIRMC-VERSION:1.1\r\n", "\r\nPB-TYPE-TX:VCARD2.1\r\n", "\r\nMSG-SENT-BOX:NO\r\n"})
    EXPECT_NE(d.find(l), std::string::npos) << l;
  const size_t sn = d.find("SN:");
  ASSERT_NE(sn, std::string::npos);
  EXPECT_EQ(d.substr(sn + 3 + 15, 2), "\r\n");  // 14 identity digits and "0"
  EXPECT_EQ(d[sn + 3 + 14], '0');
  EXPECT_EQ(GetObject("telecom/pb/luid/cc.log"), "0\r\n");
}

TEST_F(SyncTest, InformationLogCountsTheOwnCardAndFreeRecords) {
  Load();
  ASSERT_EQ(Save(smbtest::Card(u"Anna", "0611")).cause, 0);
  Connect();
  const std::string l = GetObject("telecom/pb/info.log");
  EXPECT_EQ(l.find("Total-Records:2\r\nMaximum-Records:*\r\nFree-Records:"), 0u) << l;
  EXPECT_NE(l.find("\r\nDID:1\r\nX-IRMC-FIELDS:\r\n<Begin>\r\nVERSION:2.1\r\n"), std::string::npos);
  EXPECT_NE(l.find("\r\n<End>\r\nICL:NO\r\nOCL:NO\r\nMCL:NO\r\n"), std::string::npos);
}

TEST_F(SyncTest, CardsCreatedModifiedAndDeletedByThePcAreLogged) {
  Load();
  Connect();
  const u16 vl_Last = a_imc_SyncInfo[IMC_DB_PHONEBOOK].v_LastLUIDUsed;
  Answer a = PutObject("telecom/pb/luid/.vcf", Vcard("Berg;Tom", "+3312"));
  ASSERT_EQ(a.code, OBX_RSP_SUCCESS);
  const std::string luid = AppParam(a, 1);
  EXPECT_EQ(luid, std::to_string(vl_Last + 2));
  EXPECT_EQ(AppParam(a, 2), "1");
  EXPECT_EQ(Read(10, static_cast<u16>(std::stoi(luid))).name, u"Berg");
  // Modified by LUID, read back as one vCard.
  a = PutObject("telecom/pb/luid/" + luid + ".vcf", Vcard("Berger;Tom", "+3312", luid));
  ASSERT_EQ(a.code, OBX_RSP_SUCCESS);
  EXPECT_EQ(AppParam(a, 2), "2");
  const std::string c = GetObject("telecom/pb/luid/" + luid + ".vcf");
  EXPECT_NE(c.find("N:Berger;Tom"), std::string::npos) << c;
  EXPECT_NE(c.find("+3312"), std::string::npos) << c;
  // A final PUT without body deletes it.
  a = PutObject("telecom/pb/luid/" + luid + ".vcf", "");
  ASSERT_EQ(a.code, OBX_RSP_SUCCESS);
  EXPECT_EQ(AppParam(a, 2), "3");
  EXPECT_EQ(Read(10, static_cast<u16>(std::stoi(luid))).cause, SMPB_CAUSE_NOT_FOUND);
  // One entry for the card, with the newer counter and kind.
  EXPECT_EQ(GetObject("telecom/pb/luid/1.log").substr(0, 3), "SN:");
  const std::string log = GetObject("telecom/pb/luid/1.log");
  EXPECT_NE(log.find("\r\nD:3::" + luid + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "::"), 1u);
  EXPECT_NE(GetObject("telecom/pb/luid/0.log").find("\r\n*\r\n"), std::string::npos);
  // Kept across a restart.
  EXPECT_EQ(static_cast<u8>(SyncFile()[4 + 243]), 3);
}

TEST_F(SyncTest, BadCardsAndUnknownObjectsAreRefusedWithoutChange) {
  Load();
  Connect();
  const struct {
    const char* name;
    std::string body;
    u8 put;
  } kCases[] = {
      {"telecom/pb/luid/.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Half", OBX_RSP_BAD_REQUEST},  // cut off
      {"telecom/pb/luid/.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n", OBX_RSP_BAD_REQUEST},
      {"telecom/pb/luid/99999.vcf", "", OBX_RSP_BAD_REQUEST},
      {"telecom/pb/luid/40.vcf", "", OBX_RSP_NOT_FOUND},  // no such card
      {"telecom/devinfo.txt", "x", OBX_RSP_NOT_IMPLEMENTED},
      {"telecom/cal.vcs", "x", OBX_RSP_BAD_REQUEST},  // not a calendar
  };
  for (const auto& c : kCases) EXPECT_EQ(PutObject(c.name, c.body).code, c.put) << c.name;
  EXPECT_EQ(a_imc_SyncInfo[IMC_DB_PHONEBOOK].v_ChangeCounter, 0u);
  EXPECT_EQ(Op(OBX_OP_GET_FINAL, NameHeader("telecom/x.txt")).code, OBX_RSP_BAD_REQUEST);
  EXPECT_EQ(Op(0x84).code, OBX_RSP_NOT_IMPLEMENTED);
  EXPECT_EQ(Op(OBX_OP_CONNECT).code, OBX_RSP_UNAUTHORIZED);  // already connected
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Synchro);
}

TEST_F(SyncTest, WholePhonebookReadAndReplaced) {
  Load();
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(Save(smbtest::Card(u"Old" + std::u16string(1, static_cast<char16_t>('A' + i)), "0600")).cause, 0);
  Connect();
  u8 last = 0;
  std::string all = GetObject("telecom/pb.vcf", &last);
  EXPECT_EQ(last, OBX_RSP_SUCCESS);
  EXPECT_EQ(Count(all, "BEGIN:VCARD"), 4u) << all;  // the own card and three
  EXPECT_NE(all.find("N:OldB"), std::string::npos);
  const u16 vl_Did = a_imc_SyncInfo[IMC_DB_PHONEBOOK].v_DatabaseId;
  // A body with an unusable object changes nothing.
  std::string bad = Vcard("New;One", "1") + "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n";
  EXPECT_EQ(PutObject("telecom/pb.vcf", bad, 20).code, OBX_RSP_BAD_REQUEST);
  EXPECT_EQ(Count(GetObject("telecom/pb.vcf"), "BEGIN:VCARD"), 4u);
  // So does one larger than the body buffer.
  std::string big;
  while (big.size() < IMC_BODY_SIZE) big += Vcard("Big;One", "1");
  EXPECT_EQ(PutObject("telecom/pb.vcf", big).code, OBX_RSP_TOO_LARGE);
  EXPECT_EQ(Count(GetObject("telecom/pb.vcf"), "BEGIN:VCARD"), 4u);
  // Replaced in small chunks: the old cards go, the new ones are logged.
  std::string body;
  for (int i = 0; i < 5; ++i) body += Vcard("New" + std::to_string(i) + ";X", "07" + std::to_string(i));
  EXPECT_EQ(PutObject("telecom/pb.vcf", body, 50).code, OBX_RSP_SUCCESS);
  all = GetObject("telecom/pb.vcf");
  EXPECT_EQ(all.find("Old"), std::string::npos) << all;
  EXPECT_EQ(Count(all, "N:New"), 5u) << all;
  const t_imc_SyncInfo& s = a_imc_SyncInfo[IMC_DB_PHONEBOOK];
  EXPECT_EQ(s.v_DatabaseId, vl_Did + 1);
  EXPECT_EQ(s.v_ChangeCounter, 5u);
  EXPECT_EQ(s.v_DatabaseChangesNb, 5);
}

TEST_F(SyncTest, ALongPhonebookGoesInParts) {
  // Cards with long notes fill the 50,000-byte buffer before the end.
  t_smb_RecordSmartMapi c = smbtest::Card(u"Note", "0611");
  smbtest::Text(c.a_Note, std::u16string(50, u'\u00e9'));
  smbtest::Text(c.a_FirstName, std::u16string(20, u'f'));
  std::strcpy(c.a_EmailAdress, "someone.with.a.long.address@example.org");
  for (int i = 0; i < 290; ++i) {
    smbtest::Text(c.a_Name, u"N" + std::u16string(1, static_cast<char16_t>('A' + i % 26)) +
                                std::u16string(1, static_cast<char16_t>('A' + i / 26)));
    PutCard(c, static_cast<u16>(2 * i + 2));
  }
  Load();
  Connect();
  Answer a = Op(OBX_OP_GET_FINAL, NameHeader("telecom/pb.vcf"));
  ASSERT_EQ(a.code, OBX_RSP_CONTINUE);
  size_t parts = 0;
  std::string all;
  while (a.code == OBX_RSP_CONTINUE && parts < 50) {
    ++parts;
    all += a.Body();
    a = Op(OBX_OP_GET_FINAL);
  }
  EXPECT_EQ(a.code, OBX_RSP_SUCCESS);
  EXPECT_GT(parts, 1u);
  EXPECT_EQ(Count(all, "BEGIN:VCARD"), 291u);
  EXPECT_EQ(Count(all, "END:VCARD"), 291u);
}

TEST_F(SyncTest, StoreChangesAreLoggedAndTheRejectAndDisconnectReturnToReady) {
  Load();
  ASSERT_EQ(Save(smbtest::Card(u"Anna", "0611")).cause, 0);  // from the MMI: reported
  Run();
  EXPECT_EQ(a_imc_SyncInfo[IMC_DB_PHONEBOOK].v_ChangeCounter, 1u);
  Send(PROCESS_MMI, PROCESS_IRMC, OBX_TRANSPORT_CONNECT_IND, t_obx_TransportConnectInd{});
  Op(OBX_OP_CONNECT);
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_START_SYNCHRO_RJT, t_MsgHeader{});
  ASSERT_EQ(g_Answers.size(), 1u);
  EXPECT_EQ(g_Answers[0].code, OBX_RSP_UNAUTHORIZED);
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Ready);
  Op(OBX_OP_CONNECT);
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_START_SYNCHRO_RSP, t_MsgHeader{});
  EXPECT_EQ(Op(OBX_OP_DISCONNECT).code, OBX_RSP_SUCCESS);
  EXPECT_EQ(Of(MAPI_IRMC_STOP_SYNCHRO_IND).size(), 1u);
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Ready);
  EXPECT_FALSE(s_imc_ObjectFields.s_Body.v_MemAllocated);
}

TEST_F(SyncTest, ATransportLostDuringAStoreRequestEndsTheSynchronisation) {
  Load();
  Connect();
  static std::vector<u8> h = NameHeader("telecom/pb/info.log");
  t_obx_SendOperationInd i{};
  i.v_ServiceId = OBX_SERVICE_SYNC;
  i.v_OperationCode = OBX_OP_GET_FINAL;
  i.v_HeadersSeqLength = static_cast<u16>(h.size());
  i.p_HeadersSeq = h.data();
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_SEND_OPERATION_IND, i);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_TRANSPORT_DISCONNECT_IND,
              t_obx_TransportDisconnectInd{});
  Run();
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Ready);
  EXPECT_EQ(Of(MAPI_IRMC_STOP_SYNCHRO_IND).size(), 1u);
  // The next PC is served.
  g_Got.clear();
  Connect();
  EXPECT_EQ(GetObject("telecom/pb/luid/cc.log"), "0\r\n");
}

TEST_F(SyncTest, AbortAndShutDown) {
  Load();
  // No exchange: the abort is refused with cause 3.
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_ABORT_OPERATION_REQ, t_MsgHeader{});
  ASSERT_EQ(Of(MAPI_IRMC_ABORT_OPERATION_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_IRMC_ABORT_OPERATION_ERR)[0].As<t_imc_CauseErr>().v_Cause, 3);
  // In a synchronisation the MMI's abort ends it.
  Connect();
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_ABORT_OPERATION_REQ, t_MsgHeader{});
  EXPECT_EQ(Of(MAPI_IRMC_ABORT_OPERATION_CNF).size(), 1u);
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Ready);
  EXPECT_FALSE(s_imc_ObjectFields.s_Body.v_MemAllocated);
  // Without a transport an operation gets no answer.
  EXPECT_EQ(Op(OBX_OP_GET_FINAL, NameHeader("telecom/devinfo.txt")).code, 0);
  g_Got.clear();
  Send(PROCESS_MEA, PROCESS_IRMC, MAPI_MEA_SHUT_DOWN_APPLI_REQ, t_MsgHeader{});
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_ShutDown);
}

// ---- Inbox -------------------------------------------------------------------

class InboxTest : public SyncTest {
 protected:
  static void InboxConnect() {
    Send(PROCESS_MMI, PROCESS_IRMC, OBX_TRANSPORT_CONNECT_IND, t_obx_TransportConnectInd{});
    g_Got.clear();
    ASSERT_EQ(Op(OBX_OP_CONNECT, {}, OBX_SERVICE_INBOX).code, 0);
    ASSERT_EQ(Of(MAPI_IRMC_INBOX_CONNECT_IND).size(), 1u);
    g_Answers.clear();
    Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_INBOX_CONNECT_RSP, t_MsgHeader{});
    ASSERT_EQ(g_Answers.size(), 1u);
    ASSERT_EQ(g_Answers[0].code, OBX_RSP_SUCCESS);
  }
  // A pushed object: Name, Type, then the body with the final PUT.
  static u8 Push(const std::string& name, const std::string& type, const std::string& body) {
    std::vector<u8> h = NameHeader(name);
    if (!type.empty()) {
      const std::vector<u8> t = Header(OBX_HI_TYPE, type + std::string(1, '\0'));
      h.insert(h.end(), t.begin(), t.end());
    }
    if (Op(OBX_OP_PUT, h, OBX_SERVICE_INBOX).code != OBX_RSP_CONTINUE) return 0xEE;
    return Op(OBX_OP_PUT_FINAL, Header(OBX_HI_END_OF_BODY, body), OBX_SERVICE_INBOX).code;
  }
  static std::string NameOf(const u8* b) {
    std::string s;
    for (int i = 0; i + 1 < IMC_NAME_BYTES && (b[i] | b[i + 1]) != 0; i += 2) s += static_cast<char>(b[i + 1]);
    return s;
  }
};

TEST_F(InboxTest, APushedCardReachesTheMmiAndStaysUntilDeleted) {
  Load();
  InboxConnect();
  g_Got.clear();
  EXPECT_EQ(Push("abcdefghijklmnop.vcf", "text/x-vCard", Vcard("Berg;Tom", "0611")), OBX_RSP_SUCCESS);
  ASSERT_EQ(Of(MAPI_IRMC_INBOX_OBJECT_IND).size(), 1u);
  const auto ind = Of(MAPI_IRMC_INBOX_OBJECT_IND)[0].As<t_imc_InboxObjectInd>();
  EXPECT_EQ(ind.v_ObjectType, IMC_TYPE_VCARD);
  EXPECT_EQ(NameOf(ind.a_ObjectName), "abcdefghijkl.vcf");  // 16 characters, the extension kept
  EXPECT_EQ(smbtest::TextOf(ind.s_ObjectBody.s_PhoneBookRecord.a_Name), u"Berg");
  EXPECT_STREQ(ind.s_ObjectBody.s_PhoneBookRecord.a_Number[0].s_PhoneNum.a_PhoneNumber, "0611");
  // An event: an organiser card (dates fitted into the organiser's range).
  g_Got.clear();
  EXPECT_EQ(Push("Dentist.vcs", "text/x-vCalendar",
                 "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Dentist\r\nDTSTART:21000301T100000\r\n"
                 "DTEND:21000301T110000\r\nX-IRMC-LUID:9\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"),
            OBX_RSP_SUCCESS);
  ASSERT_EQ(Of(MAPI_IRMC_INBOX_OBJECT_IND).size(), 1u);
  const auto cal = Of(MAPI_IRMC_INBOX_OBJECT_IND)[0].As<t_imc_InboxObjectInd>();
  EXPECT_EQ(cal.v_ObjectType, IMC_TYPE_VCALENDAR);
  EXPECT_EQ(NameOf(cal.a_ObjectName), "Dentist.vcs");
  const t_smo_CardRecord& card = cal.s_ObjectBody.s_OrganiserCard;
  EXPECT_EQ(card.v_Luid, 0xFFFF);
  ASSERT_EQ(card.a_title[0], 7);
  EXPECT_EQ(card.a_title[1], u'D');
  // 2100-03-01 10:00 is beyond the organiser's range: 2098-12-31 00:00.
  EXPECT_EQ(card.s_StartDateTime.Year(), 2098);
  EXPECT_EQ(card.s_StartDateTime.Month(), 12);
  EXPECT_EQ(card.s_StartDateTime.Day(), 31);
  // Refused objects: unusable card and event, unknown type.
  EXPECT_EQ(Push("x.vcf", "", "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n"), OBX_RSP_BAD_REQUEST);
  EXPECT_EQ(Push("x.vcs", "text/x-vCalendar", "BEGIN:VCALENDAR\r\n"), OBX_RSP_BAD_REQUEST);
  EXPECT_EQ(Push("x.zzq", "", "data"), OBX_RSP_NOT_IMPLEMENTED);
  EXPECT_EQ(imc4_10InboxCount(), 2);
  EXPECT_EQ(Op(OBX_OP_DISCONNECT, {}, OBX_SERVICE_INBOX).code, OBX_RSP_SUCCESS);
  EXPECT_EQ(Of(MAPI_IRMC_INBOX_DISCONNECT_IND).size(), 1u);
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Ready);
  // Read while kept, deleted, then gone.
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_INBOX_READ_REQ, t_imc_InboxReq{{}, ind.v_ObjectId});
  ASSERT_EQ(Of(MAPI_IRMC_INBOX_READ_CNF).size(), 1u);
  EXPECT_EQ(smbtest::TextOf(Of(MAPI_IRMC_INBOX_READ_CNF)[0].As<t_imc_InboxReadCnf>().s_ObjectBody.s_PhoneBookRecord.a_Name),
            u"Berg");
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_INBOX_DELETE_REQ, t_imc_InboxReq{{}, ind.v_ObjectId});
  EXPECT_EQ(Of(MAPI_IRMC_INBOX_DELETE_CNF).size(), 1u);
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_INBOX_READ_REQ, t_imc_InboxReq{{}, ind.v_ObjectId});
  ASSERT_EQ(Of(MAPI_IRMC_INBOX_READ_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_IRMC_INBOX_READ_ERR)[0].As<t_imc_InboxErr>().v_CauseSelect, IMC_CAUSE_SELECT);
  EXPECT_EQ(imc4_10InboxCount(), 1);  // the event
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_INBOX_READ_REQ, t_imc_InboxReq{{}, cal.v_ObjectId});
  ASSERT_EQ(Of(MAPI_IRMC_INBOX_READ_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_IRMC_INBOX_READ_CNF)[0].As<t_imc_InboxReadCnf>().s_ObjectBody.s_OrganiserCard.a_title[0], 7);
}

// A send-all command from a handset of this kind: type 3, its long name kept
// whole (a card's name is shortened to 16 characters); a name longer than
// the field is refused at its header.
// A card received while the MMI receives all entries marks its flag.
TEST_F(InboxTest, ACardInAReceiveAllMarksTheMmisFlag) {
  u16 state = 0x1040;  // all entries, receiving
  u8 retries = IMC_DISCOVER_RETRIES, flag = 0;
  const t_imc_MmiState mmi = {&state, &retries, &flag};
  imc6_SetMmiState(&mmi);
  Load();
  InboxConnect();
  EXPECT_EQ(Push("c.vcf", "", "BEGIN:VCARD\r\nBEGIN:VCARD"), OBX_RSP_BAD_REQUEST);
  EXPECT_EQ(flag, 0) << "nothing taken";
  EXPECT_EQ(Push("c.vcf", "", Vcard("Berg;Tom", "0611")), OBX_RSP_SUCCESS);
  EXPECT_EQ(flag, 1);
  flag = 0;
  state = 0x0110;  // one entry
  EXPECT_EQ(Push("d.vcf", "", Vcard("Berg;Ann", "0612")), OBX_RSP_SUCCESS);
  EXPECT_EQ(flag, 0);
  imc6_SetMmiState(nullptr);
}

TEST_F(InboxTest, SendAllCommandsKeepTheirWholeName) {
  Load();
  InboxConnect();
  g_Got.clear();
  EXPECT_EQ(Push("phonebook_send_all_start_cnf", "command/send-all", ""), OBX_RSP_SUCCESS);
  EXPECT_EQ(Push(std::string(32, 'x'), "command/send-all", ""), OBX_RSP_SUCCESS);
  EXPECT_EQ(Push(std::string(40, 'y'), "command/send-all", ""), 0xEE);
  const auto inds = Of(MAPI_IRMC_INBOX_OBJECT_IND);
  ASSERT_EQ(inds.size(), 2u);
  const auto first = inds[0].As<t_imc_InboxObjectInd>();
  EXPECT_EQ(first.v_ObjectType, IMC_TYPE_COMMAND);
  EXPECT_EQ(NameOf(first.a_ObjectName), "phonebook_send_all_start_cnf");
  const auto second = inds[1].As<t_imc_InboxObjectInd>();
  EXPECT_EQ(NameOf(second.a_ObjectName), std::string(32, 'x'));
  EXPECT_EQ(imc4_10InboxCount(), 2);
}

TEST_F(InboxTest, TwentyObjectsFillTheInboxAndFilesAreRefused) {
  Load();
  InboxConnect();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Push("c.vcf", "", Vcard("N" + std::to_string(i), "1")), OBX_RSP_SUCCESS) << i;
  EXPECT_EQ(Push("c.vcf", "", Vcard("Full", "1")), OBX_RSP_DATABASE_FULL);
  Op(OBX_OP_DISCONNECT, {}, OBX_SERVICE_INBOX);
  EXPECT_EQ(Op(OBX_OP_CONNECT, {}, OBX_SERVICE_INBOX).code, OBX_RSP_UNAUTHORIZED);  // the 21st
  for (u8 id = 0; id < 20; ++id) Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_INBOX_DELETE_REQ, t_imc_InboxReq{{}, id});
  // A file: the area manager's table names no application that takes one.
  InboxConnect();
  g_Got.clear();
  EXPECT_EQ(Push("p.jpg", "image/jpeg", std::string(700, 'j')), OBX_RSP_NOT_IMPLEMENTED);
  EXPECT_EQ(imc4_10InboxCount(), 0);
  // The MMI's abort ends the inbox connection.
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_ABORT_OPERATION_REQ, t_MsgHeader{});
  EXPECT_EQ(Of(MAPI_IRMC_ABORT_OPERATION_CNF).size(), 1u);
  EXPECT_EQ(State(PROCESS_IRMC), a_imc_Ready);
}

// A file of an application the area manager's table knows by its extension
// (".sms": the messages' application): kept whole up to 7,168 bytes, its
// data valid until deleted; a longer one refused with the status to the
// MMI; two files at most.
TEST_F(InboxTest, FilesKeptWithinTheirLimits) {
  Load();
  InboxConnect();
  g_Got.clear();
  EXPECT_EQ(Push("big.sms", "", std::string(8000, 'b')), OBX_RSP_FORBIDDEN);
  ASSERT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_STATUS_IND).size(), 1u);
  EXPECT_EQ(Of(MAPI_IRMC_PUSH_OBJECT_STATUS_IND)[0].As<t_imc_PushObjectStatusInd>().v_Status, 1);
  EXPECT_EQ(imc4_10InboxCount(), 0);
  const std::string data(IMC_INBOX_FILE_MAX, 'm');
  EXPECT_EQ(Push("m.sms", "", data), OBX_RSP_SUCCESS);
  ASSERT_EQ(Of(MAPI_IRMC_INBOX_OBJECT_IND).size(), 1u);
  const auto ind = Of(MAPI_IRMC_INBOX_OBJECT_IND)[0].As<t_imc_InboxObjectInd>();
  EXPECT_EQ(ind.v_ObjectType, IMC_TYPE_FILE);
  EXPECT_EQ(ind.s_ObjectBody.s_File.v_ApplicationId, 0x0501);
  EXPECT_EQ(NameOf(ind.a_ObjectName), "m.sms");
  EXPECT_EQ(Push("n.sms", "", "n"), OBX_RSP_SUCCESS);
  EXPECT_EQ(Push("o.sms", "", "o"), OBX_RSP_DATABASE_FULL) << "two files at most";
  Op(OBX_OP_DISCONNECT, {}, OBX_SERVICE_INBOX);
  // The data stays valid for a later read, until the object is deleted.
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_INBOX_READ_REQ, t_imc_InboxReq{{}, ind.v_ObjectId});
  ASSERT_EQ(Of(MAPI_IRMC_INBOX_READ_CNF).size(), 1u);
  const t_imc_FileObject f = Of(MAPI_IRMC_INBOX_READ_CNF)[0].As<t_imc_InboxReadCnf>().s_ObjectBody.s_File;
  ASSERT_EQ(f.v_Length, data.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.p_Data), f.v_Length), data);
  Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_INBOX_DELETE_REQ, t_imc_InboxReq{{}, ind.v_ObjectId});
  EXPECT_EQ(imc4_10InboxCount(), 1);
}

}  // namespace
