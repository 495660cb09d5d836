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
#include "obx.h"
#include "smtpint.h"

extern u16 SMPBTotalRecord;
// IrMC's answer sink (its header and the framework's name one message
// alike: declared here).
void imc1_45SetObexSink(void (*pp_Sink)(const t_obx_SendResponseReq&));

namespace {

using handsetboot::kSecond;
using harness::Key;

std::vector<u8> g_Answers;  // response codes IRMC sent
std::vector<u8> g_Held;

void Sink(const t_obx_SendResponseReq& r) { g_Answers.push_back(r.v_ResponseCode); }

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
  void PressLit(Key k) {
    handset->Inject([] { v_din_LcdState = 1; });
    ASSERT_TRUE(handset->PressKey(k));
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

}  // namespace
