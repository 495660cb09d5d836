// The module in the booted handset: the SIM's messages listed once the
// supervisor reports its list, a delivery report without a SIM record kept
// in phone memory and listed again after a restart on the same flash.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "accpin.h"
#include "harness.h"
#include "hostsim.h"
#include "rtke.h"
#include "smsint.h"
#include "tipc.h"

namespace {

std::string Used(int a, int b) {
  std::string s;
  for (int n = a; n <= b; ++n)
    s += "record " + std::to_string(n) + " 03 07914477581006 50 04 0A81103254769800006221318140000005E8329BFD06\n";
  return s;
}
const char k_SmsLine[] = "ef 7F10/6F3C linear 10x176 read=CHV1 update=CHV1\n";
const char k_FreeRecords[] = "record 2 00\nrecord 3 00\nrecord 4 00\nrecord 5 00\nrecord 6 00\nrecord 7 00\n"
                             "record 8 00\nrecord 9 00\nrecord 10 00\n";

class SmsHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile(
        {{k_SmsLine, "ef 7F10/6F3C linear 20x176 read=CHV1 update=CHV1\n"}, {k_FreeRecords, Used(2, 4)}}));
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
  }
  void TearDown() override {
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  void Boot() {
    ASSERT_TRUE(handset->PowerOn());
    ASSERT_TRUE(acctest_EnterChv1(*handset));
    ASSERT_TRUE(handset->RunUntil([] { return gv_SmsServiceReadInitEnd; }, 20'000'000'000ull));
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(SmsHandset, SimMessagesAndAPhoneReportAcrossARestart) {
  Boot();
  EXPECT_EQ(gv_NbSimRecords, 20);
  ASSERT_EQ(gv_NbInboxList, 4);  // record 1 of the default card and 2-4
  u16 unread = 0;
  for (u16 i = 0; i < gv_NbInboxList; ++i) {
    EXPECT_EQ(ga_sms_InboxMenuTable[i].v_Location, SMS_LOC_SIM);
    unread += sms3_53GetRecordStatus(ga_sms_InboxMenuTable[i].v_AbsPos, SMS_LOC_SIM) == 3;
  }
  EXPECT_EQ(unread, 3);
  EXPECT_EQ(sms3_53GetRecordStatus(ga_sms_InboxMenuTable[3].v_AbsPos, SMS_LOC_SIM), 1);  // read ones last
  EXPECT_STREQ(ga_sms_InboxMenuTable[0].a_OaDa, "0123456789");

  // The supervisor announces a report it could not keep on the SIM.
  handset->Inject([] {
    t_spm_AppiReceiveMsgInd m{};
    m.v_MessageStatus = SPM_SR_TO_BE_READ;
    t_spm_StatusReportTPDU& r = m.u_MsgTPDU.s_StatusReport;
    r.v_BitFieldByte1 = 0x26;
    r.v_MsgRef = 9;
    r.s_RecipAdd.v_TonNpi = 0x81;
    std::strcpy(r.s_RecipAdd.a_PhoneNumber, "1002");
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPM), rtk_MakeIdentity(0, PROCESS_MMI), APPI_SMS_RECEIVE_MSG_IND, m);
  });
  ASSERT_TRUE(handset->RunUntil([] { return gv_NbInboxList == 5; }, 5'000'000'000ull));
  EXPECT_EQ(Tipc5_04SMSGetNbMeUsedSlot_SharedMemory(), 1);

  Boot();
  ASSERT_EQ(gv_NbInboxList, 5);
  bool found = false;
  for (u16 i = 0; i < gv_NbInboxList; ++i)
    found |= ga_sms_InboxMenuTable[i].v_Location == SMS_LOC_ME && std::strcmp(ga_sms_InboxMenuTable[i].a_OaDa, "1002") == 0;
  EXPECT_TRUE(found);
  EXPECT_EQ(ga_sms_PhoneRecordImage[0].v_Status, SPM_SR_TO_BE_READ);
}

}  // namespace
