// The infrared exchange in the booted handset: OBEX operations handed to
// the IrMC process as the infrared port hands them, the MMI answering:
// a pushed card accepted, shown, saved to phone memory by SEND and the
// left soft key; the PC's synchronisation accepted while no exchange
// runs and refused during one; connections refused while the received
// list is full or a receive-all was refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handsetboot.h"
#include "harness.h"
#include "imcpush.h"
#include "mis.h"
#include "obx.h"
#include "dirint.h"
#include "phonebook.h"
#include "smtpint.h"

extern u16 SMPBTotalRecord, gv_PbSimNb, gv_PbMeNb;  // the phonebook's counts
// IrMC's answer sink (its header and the framework's name one message
// alike: declared here).
void imc1_45SetObexSink(void (*pp_Sink)(const t_obx_SendResponseReq&));

namespace {

using handsetboot::kSecond;
using harness::Key;

std::vector<u8> g_Answers;  // response codes IRMC sent
std::vector<u8> g_Held;

void Sink(const t_obx_SendResponseReq& r) { g_Answers.push_back(r.v_ResponseCode); }

// The peer a push reaches: every operation answered at once (Continue to
// a PUT, Success to the rest); the bodies and operations kept.
std::vector<u8> g_PeerOps;
std::string g_PeerBody;
u32 g_Activations, g_ActivationAnswers;
bool PeerConnect() { return true; }
void PeerOperation(const t_obx_SendOperationReq& r) {
  g_PeerOps.push_back(r.v_OperationCode);
  for (u8 i = 0; i < r.v_NbHeaders; ++i)
    if (r.a_HeadersList[i].v_HeaderId == OBX_HI_BODY)
      g_PeerBody.append(reinterpret_cast<const char*>(r.a_HeadersList[i].p_HeaderValue),
                        r.a_HeadersList[i].v_HeaderValueLength);
  t_obx_SendResponseInd a{};
  a.v_ResponseCode = r.v_OperationCode == OBX_OP_PUT ? OBX_RSP_CONTINUE : OBX_RSP_SUCCESS;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_SEND_RESPONSE_IND, a);
}
void PeerDisconnect() {}
const t_imc_PushPeer kPeer = {PeerConnect, PeerOperation, PeerDisconnect};

// A second handset of this kind: the names of the objects pushed to it, in
// order (cards "Name.vcf", commands by their text).
std::vector<std::string> g_PeerNames;
void SecondHandsetOperation(const t_obx_SendOperationReq& r) {
  for (u8 i = 0; i < r.v_NbHeaders; ++i)
    if (r.a_HeadersList[i].v_HeaderId == OBX_HI_NAME) {
      std::string n;
      const t_obx_Header& h = r.a_HeadersList[i];
      for (u16 k = 0; k + 1 < h.v_HeaderValueLength && (h.p_HeaderValue[k] | h.p_HeaderValue[k + 1]) != 0; k += 2)
        n += static_cast<char>(h.p_HeaderValue[k + 1]);
      g_PeerNames.push_back(n);
    }
  PeerOperation(r);
}
const t_imc_PushPeer kSecondHandset = {PeerConnect, SecondHandsetOperation, PeerDisconnect};

// The medium switch's activations asked and answered.
void (*g_PreviousDispatch)(t_RtkObject*);
void CountActivations(t_RtkObject* o) {
  const t_MsgHeader* m = o->v_TypeOfObj == RTK_OBJ_MESSAGE ? o->u_ReceivedObj.p_MessageAddress : nullptr;
  if (m != nullptr && m->v_OperationType == MOBI_MIS_ACTIVATE_REQ) ++g_Activations;
  if (m != nullptr && (m->v_OperationType == MOBI_MIS_ACTIVATE_CNF || m->v_OperationType == MOBI_MIS_ACTIVATE_ERR))
    ++g_ActivationAnswers;
  if (g_PreviousDispatch != nullptr) g_PreviousDispatch(o);
}

void Header(std::vector<u8>& s, u8 id, const std::vector<u8>& v) {
  const size_t n = v.size() + 3;
  s.push_back(id);
  s.push_back(static_cast<u8>(n >> 8));
  s.push_back(static_cast<u8>(n));
  s.insert(s.end(), v.begin(), v.end());
}
std::vector<u8> Ucs2(const std::string& a) {
  std::vector<u8> v;
  for (char c : a) {
    v.push_back(0);
    v.push_back(static_cast<u8>(c));
  }
  v.push_back(0);
  v.push_back(0);
  return v;
}

class SmtpHandset : public handsetboot::Operational {
 protected:
  void SetUp() override {
    handsetboot::Operational::SetUp();
    g_Answers.clear();
    handset->Inject([] { imc1_45SetObexSink(Sink); });
  }
  void TearDown() override {
    imc1_45SetObexSink(nullptr);
    handsetboot::Operational::TearDown();
  }
  void Transport() {
    handset->Inject([] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_TRANSPORT_CONNECT_IND,
                  t_obx_TransportConnectInd{});
    });
  }
  // One operation; the answer IRMC gave within a second (0xFF: none).
  u8 Operation(u8 vp_Service, u8 vp_Code, std::vector<u8> vp_Headers = {}) {
    g_Held = std::move(vp_Headers);
    const size_t before = g_Answers.size();
    static u8 s_Service, s_Code;
    s_Service = vp_Service;
    s_Code = vp_Code;
    handset->Inject([] {
      t_obx_SendOperationInd m{};
      m.v_ServiceId = s_Service;
      m.v_OperationCode = s_Code;
      m.v_HeadersSeqLength = static_cast<u16>(g_Held.size());
      m.p_HeadersSeq = g_Held.data();
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_SEND_OPERATION_IND, m);
    });
    handset->RunFor(kSecond);
    return g_Answers.size() > before ? g_Answers.back() : 0xFF;
  }
  void PressLit(Key k, int n = 1) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(handset->PressAsPerson(k));
    }
  }
  // A card pushed in and saved to phone memory by keys.
  void ReceiveAndSave(const std::string& vp_Card) {
    Transport();
    ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_CONNECT), OBX_RSP_SUCCESS);
    std::vector<u8> h;
    Header(h, OBX_HI_NAME, Ucs2("card.vcf"));
    Header(h, OBX_HI_END_OF_BODY, std::vector<u8>(vp_Card.begin(), vp_Card.end()));
    ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_PUT_FINAL, h), OBX_RSP_SUCCESS);
    ASSERT_TRUE(AwaitWait(MCC_DISP_IRDA_SERVER_S));
    PressLit(Key::kSend);
    ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
    PressLit(Key::kLsk);
    handset->RunFor(5 * kSecond);
    ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_DISCONNECT), OBX_RSP_SUCCESS);
    handset->RunFor(5 * kSecond);
  }
};

TEST_F(SmtpHandset, PushedCardIsShownAndSavedToPhoneMemory) {
  Transport();
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_CONNECT), OBX_RSP_SUCCESS);
  std::vector<u8> h;
  Header(h, OBX_HI_NAME, Ucs2("anna.vcf"));
  const std::string type = "text/x-vCard";
  Header(h, OBX_HI_TYPE, std::vector<u8>(type.begin(), type.end() + 1));
  const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Anna\r\nTEL;CELL:+4915112345\r\nEND:VCARD\r\n";
  Header(h, OBX_HI_END_OF_BODY, std::vector<u8>(card.begin(), card.end()));
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_PUT_FINAL, h), OBX_RSP_SUCCESS);
  ASSERT_TRUE(AwaitWait(MCC_DISP_IRDA_SERVER_S));
  EXPECT_EQ(gv_IrdaState, IRDA_ONE_SERVER);
  EXPECT_STREQ(ga_InboxObjectName, "Smith Anna");
  EXPECT_STREQ(ga_InboxObjectNumber[0], "+4915112345");
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(std::string(SMTP_GOLDEN_DIR) + "/received.png"), "");

  // The PC is refused while the card is shown.
  ASSERT_EQ(Operation(OBX_SERVICE_SYNC, OBX_OP_CONNECT), OBX_RSP_UNAUTHORIZED);

  const u16 before = SMPBTotalRecord;
  PressLit(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  EXPECT_EQ(smtp0_IsIrdaInConfirmState(), ONE_SAVETO_CNF);
  PressLit(Key::kLsk);  // phone memory
  handset->RunFor(5 * kSecond);
  EXPECT_EQ(SMPBTotalRecord, before + 1);
  EXPECT_EQ(gv_IrdaState, IRDA_NOACTION);
  EXPECT_EQ(InboxList.size, 0);
  EXPECT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_DISCONNECT), OBX_RSP_SUCCESS);

  // No exchange: the PC's synchronisation is accepted.
  EXPECT_EQ(Operation(OBX_SERVICE_SYNC, OBX_OP_CONNECT), OBX_RSP_SUCCESS);
  EXPECT_EQ(Operation(OBX_SERVICE_SYNC, OBX_OP_DISCONNECT), OBX_RSP_SUCCESS);
}

// The SIM's ADN record holding a name (GSM letters, 0xFF-padded), with its
// number's digits; -1 when none does.
int AdnRecordOf(const hostsim::SimCard& c, const std::string& vp_Name, std::string* pp_Digits) {
  for (const hostsim::SimFile& f : c.Profile().files) {
    if (f.id != 0x6F3A || f.recordLength < 14) continue;
    const size_t alpha = f.recordLength - 14u;
    for (size_t r = 0; (r + 1) * f.recordLength <= f.data.size(); ++r) {
      const u8* rec = &f.data[r * f.recordLength];
      std::string n;
      for (size_t i = 0; i < alpha && rec[i] != 0xFF; ++i) n += static_cast<char>(rec[i]);
      if (n != vp_Name) continue;
      pp_Digits->clear();
      const u8 len = rec[alpha];
      for (u8 i = 1; i < len && i < 11; ++i)
        for (u8 d : {static_cast<u8>(rec[alpha + 1 + i] & 0x0F), static_cast<u8>(rec[alpha + 1 + i] >> 4)})
          if (d < 10) *pp_Digits += static_cast<char>('0' + d);
      return static_cast<int>(r + 1);
    }
  }
  return -1;
}

// A pushed card saved to the SIM by keys (SEND, the right soft key "SIM",
// a location typed over the first free one proposed): a location past the
// SIM's end is refused and asked again; the ADN record typed holds its name
// and number.
TEST_F(SmtpHandset, PushedCardIsSavedToTheSimAndFoundByName) {
  Transport();
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_CONNECT), OBX_RSP_SUCCESS);
  std::vector<u8> h;
  Header(h, OBX_HI_NAME, Ucs2("carl.vcf"));
  const std::string vcard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Carl\r\nTEL;CELL:0612345678\r\nEND:VCARD\r\n";
  Header(h, OBX_HI_END_OF_BODY, std::vector<u8>(vcard.begin(), vcard.end()));
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_PUT_FINAL, h), OBX_RSP_SUCCESS);
  ASSERT_TRUE(AwaitWait(MCC_DISP_IRDA_SERVER_S));
  std::string digits;
  EXPECT_EQ(AdnRecordOf(*card, "Berg Carl", &digits), -1);
  PressLit(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  PressLit(Key::kRsk);  // SIM
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the location asked";
  EXPECT_EQ(gv_FirstFreeInList, 4) << "proposed after Alice, Bob, Voicemail";
  ASSERT_LT(gv_NbTotalRecordInSim, 250);
  PressLit(Key::kClear);
  PressLit(Key::k2);
  PressLit(Key::k5);
  PressLit(Key::k0);
  PressLit(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_REPORT_S)) << "out of range";
  ASSERT_TRUE(AwaitWait(MCC_EDIT_S)) << "the location asked again";
  EXPECT_EQ(AdnRecordOf(*card, "Berg Carl", &digits), -1);
  PressLit(Key::kClear);
  PressLit(Key::k7);
  PressLit(Key::kSend);
  handset->RunFor(5 * kSecond);
  EXPECT_EQ(gv_IrdaState, IRDA_NOACTION);
  EXPECT_EQ(InboxList.size, 0);
  EXPECT_EQ(AdnRecordOf(*card, "Berg Carl", &digits), 7);
  EXPECT_EQ(digits, "0612345678");
  EXPECT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_DISCONNECT), OBX_RSP_SUCCESS);
}

// A full received list, a refused receive-all or a closed folder refuse
// the connection; the full list says so.
TEST_F(SmtpHandset, ConnectionsRefusedWhileTheListIsFull) {
  Transport();
  handset->Inject([] { gv_IRServerMaxEntryF = 1; });
  EXPECT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_CONNECT), OBX_RSP_UNAUTHORIZED);
  EXPECT_TRUE(AwaitWait(MCC_REPORT_S));
  handset->Inject([] {
    gv_IRServerMaxEntryF = 0;
    v_RecAllRjt = true;
  });
  handset->RunFor(5 * kSecond);
  EXPECT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_CONNECT), OBX_RSP_UNAUTHORIZED);
  handset->Inject([] { v_RecAllRjt = false; });
  EXPECT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_CONNECT), OBX_RSP_SUCCESS);
}

// The folder closed while "Save to?" is open for a pushed card: the
// exchange ends, the card stays in the received list.
TEST_F(SmtpHandset, FolderClosedEndsTheOpenSaveQuestion) {
  Transport();
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_CONNECT), OBX_RSP_SUCCESS);
  std::vector<u8> h;
  Header(h, OBX_HI_NAME, Ucs2("eva.vcf"));
  const std::string vcard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lind;Eva\r\nTEL;CELL:0655\r\nEND:VCARD\r\n";
  Header(h, OBX_HI_END_OF_BODY, std::vector<u8>(vcard.begin(), vcard.end()));
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_PUT_FINAL, h), OBX_RSP_SUCCESS);
  ASSERT_TRUE(AwaitWait(MCC_DISP_IRDA_SERVER_S));
  PressLit(Key::kSend);
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  ASSERT_EQ(smtp0_IsIrdaInConfirmState(), ONE_SAVETO_CNF);
  handset->Folder(true);
  handset->RunFor(2 * kSecond);
  EXPECT_EQ(smtp0_IsIrdaInConfirmState(), NO_IRDA_CNF);
  EXPECT_EQ(gv_IrdaState, IRDA_NOACTION);
  EXPECT_NE(gs_look.s_me.v_State, MCC_CONFIRM_S);
  EXPECT_EQ(InboxList.size, 1);
  handset->Folder(false);
  handset->RunFor(kSecond);
  EXPECT_EQ(smtp0_IsIrdaInConfirmState(), NO_IRDA_CNF) << "the question does not come back";
}

class SmtpSend : public SmtpHandset {};

// A receive-all asked, "Save to?" open, the folder closed: the sender gets
// the end confirmation (refused), the exchange is at rest.
TEST_F(SmtpSend, FolderClosedRefusesAnAskedReceiveAll) {
  g_PeerNames.clear();
  handset->Inject([] {
    imc6_SetPushPeer(&kSecondHandset);
    mis7_SetShortRangeDriver(true);
  });
  Transport();
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_CONNECT), OBX_RSP_SUCCESS);
  std::vector<u8> h;
  Header(h, OBX_HI_NAME, Ucs2("phonebook_send_all_start_req"));
  const std::string type = "command/send-all";
  Header(h, OBX_HI_TYPE, std::vector<u8>(type.begin(), type.end() + 1));
  Header(h, OBX_HI_END_OF_BODY, {});
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_PUT_FINAL, h), OBX_RSP_SUCCESS);
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_DISCONNECT), OBX_RSP_SUCCESS);
  ASSERT_TRUE(AwaitWait(MCC_CONFIRM_S));
  ASSERT_EQ(smtp0_IsIrdaInConfirmState(), ALL_SAVETO_CNF);
  handset->Folder(true);
  ASSERT_TRUE(handset->RunUntil([] { return !g_PeerNames.empty(); }, 10 * kSecond)) << "nothing sent back";
  handset->RunFor(kSecond);
  EXPECT_EQ(g_PeerNames, std::vector<std::string>{"phonebook_send_all_end_cnf"});
  EXPECT_EQ(smtp0_IsIrdaInConfirmState(), NO_IRDA_CNF);
  EXPECT_EQ(gv_IrdaState, IRDA_NOACTION);
  handset->Inject([] {
    imc6_SetPushPeer(nullptr);
    mis7_SetShortRangeDriver(false);
  });
  handset->Folder(false);
  handset->RunFor(kSecond);
}

// A receive-all asked while FDN is on: the sender gets the FDN-mode
// command, nothing is asked nor saved, the exchange is at rest.
TEST_F(SmtpSend, ReceiveAllRefusedWithFdnOn) {
  g_PeerNames.clear();
  handset->Inject([] {
    gv_FdnEnable = 1;
    imc6_SetPushPeer(&kSecondHandset);
    mis7_SetShortRangeDriver(true);
  });
  Transport();
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_CONNECT), OBX_RSP_SUCCESS);
  std::vector<u8> h;
  Header(h, OBX_HI_NAME, Ucs2("phonebook_send_all_start_req"));
  const std::string type = "command/send-all";
  Header(h, OBX_HI_TYPE, std::vector<u8>(type.begin(), type.end() + 1));
  Header(h, OBX_HI_END_OF_BODY, {});
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_PUT_FINAL, h), OBX_RSP_SUCCESS);
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_DISCONNECT), OBX_RSP_SUCCESS);
  ASSERT_TRUE(handset->RunUntil([] { return !g_PeerNames.empty(); }, 10 * kSecond)) << "nothing sent back";
  handset->RunFor(kSecond);
  EXPECT_EQ(g_PeerNames, std::vector<std::string>{"phonebook_send_all_fdn_mode"});
  EXPECT_EQ(gv_IrdaState, IRDA_NOACTION);
  EXPECT_EQ(smtp0_IsIrdaInConfirmState(), NO_IRDA_CNF);
  handset->Inject([] {
    gv_FdnEnable = 0;
    imc6_SetPushPeer(nullptr);
    mis7_SetShortRangeDriver(false);
  });
  handset->RunFor(kSecond);
}

// A phone card sent by keys: the phonebook's management menu, "Send by
// IrDA", the card picked in the name list; the medium asked once and
// granted, the card pushed as one vCard with its name and number, "Data
// Sent" and the exchange back at rest.
TEST_F(SmtpSend, PhonebookCardSentByKeys) {
  ReceiveAndSave("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Anna\r\nTEL;CELL:+4915112345\r\nEND:VCARD\r\n");
  ASSERT_GE(SMPBTotalRecord, 1);
  g_PeerOps.clear();
  g_PeerBody.clear();
  g_Activations = g_ActivationAnswers = 0;
  g_PreviousDispatch = p_RtkProcessTracePoint1;
  handset->Inject([] {
    imc6_SetPushPeer(&kPeer);
    mis7_SetShortRangeDriver(true);
    p_RtkProcessTracePoint1 = CountActivations;
  });
  PressLit(Key::kLsk);            // main menu
  PressLit(Key::k2);              // phonebook
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  PressLit(Key::kDown, 6);        // management
  PressLit(Key::kLsk);
  handset->RunFor(kSecond);
  PressLit(Key::kDown, 3);        // send by IrDA
  PressLit(Key::kLsk);
  handset->RunFor(3 * kSecond);
  EXPECT_TRUE(smtp0_IsIrdaState(IRDA_ONE_PB));
  PressLit(Key::kDown, 2);        // Alice, Bob, then the card received
  PressLit(Key::kLsk);            // the card picked
  handset->RunUntil([] { return !g_PeerOps.empty() && gv_IrdaState == IRDA_NOACTION; }, 10 * kSecond);
  handset->RunFor(kSecond);
  p_RtkProcessTracePoint1 = g_PreviousDispatch;
  imc6_SetPushPeer(nullptr);
  mis7_SetShortRangeDriver(false);
  EXPECT_EQ(g_Activations, 1u);
  EXPECT_EQ(g_ActivationAnswers, 1u);
  EXPECT_EQ(g_PeerOps, (std::vector<u8>{OBX_OP_CONNECT, OBX_OP_PUT, OBX_OP_PUT, OBX_OP_PUT_FINAL, OBX_OP_DISCONNECT}));
  // The phonebook keeps one name: it goes out as the family name.
  EXPECT_NE(g_PeerBody.find("N:Smith Anna;"), std::string::npos) << g_PeerBody;
  EXPECT_NE(g_PeerBody.find("+4915112345"), std::string::npos) << g_PeerBody;
  EXPECT_EQ(gv_IrdaState, IRDA_NOACTION);
}

// Send-all by keys to a second handset of this kind: the start command,
// the second handset's start confirmation pushed back into the inbox, then
// every SIM entry and card merged by name (the counts read first), one
// connection each, and the end command; the exchange back at rest.
TEST_F(SmtpSend, SendAllReachesASecondHandset) {
  ReceiveAndSave("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Tom\r\nTEL;CELL:0611\r\nEND:VCARD\r\n");
  ReceiveAndSave("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Zorn;Ida\r\nTEL;CELL:0622\r\nEND:VCARD\r\n");
  const u16 cards = SMPBTotalRecord;
  ASSERT_EQ(cards, 2);
  g_PeerOps.clear();
  g_PeerNames.clear();
  handset->Inject([] {
    imc6_SetPushPeer(&kSecondHandset);
    mis7_SetShortRangeDriver(true);
  });
  PressLit(Key::kLsk);            // main menu
  PressLit(Key::k2);              // phonebook
  ASSERT_TRUE(AwaitWait(MCC_NAVIG_S));
  PressLit(Key::kDown, 6);        // management
  PressLit(Key::kLsk);
  handset->RunFor(kSecond);
  PressLit(Key::kDown, 4);        // send all by IrDA
  PressLit(Key::kLsk);
  ASSERT_TRUE(handset->RunUntil([] { return gv_IrdaState == IRDA_ALL_TX_WAIT; }, 10 * kSecond));
  ASSERT_EQ(g_PeerNames, std::vector<std::string>{"phonebook_send_all_start_req"});
  const u16 simEntries = gv_PbSimNb;
  EXPECT_EQ(simEntries, 3);  // Alice, Bob, Voicemail
  EXPECT_EQ(gv_PbMeNb, cards);

  // The second handset confirms by a command object of its own.
  Transport();
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_CONNECT), OBX_RSP_SUCCESS);
  std::vector<u8> h;
  Header(h, OBX_HI_NAME, Ucs2("phonebook_send_all_start_cnf"));
  const std::string type = "command/send-all";
  Header(h, OBX_HI_TYPE, std::vector<u8>(type.begin(), type.end() + 1));
  Header(h, OBX_HI_END_OF_BODY, {});
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_PUT_FINAL, h), OBX_RSP_SUCCESS);
  ASSERT_EQ(Operation(OBX_SERVICE_INBOX, OBX_OP_DISCONNECT), OBX_RSP_SUCCESS);
  ASSERT_TRUE(handset->RunUntil([] { return gv_IrdaState == IRDA_NOACTION; }, 60 * kSecond));
  handset->RunFor(kSecond);
  imc6_SetPushPeer(nullptr);
  mis7_SetShortRangeDriver(false);

  ASSERT_GE(g_PeerNames.size(), 4u);
  EXPECT_EQ(g_PeerNames.back(), "phonebook_send_all_end_req");
  const std::vector<std::string> sent(g_PeerNames.begin() + 1, g_PeerNames.end() - 1);
  EXPECT_EQ(sent.size(), cards + simEntries) << ::testing::PrintToString(sent);
  EXPECT_EQ(sent, (std::vector<std::string>{"Alice.vcf", "Berg Tom.vcf", "Bob.vcf", "Voicemail.vcf", "Zorn Ida.vcf"}));
  EXPECT_EQ(InboxList.size, 0);
}

}  // namespace
