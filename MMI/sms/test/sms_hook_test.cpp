// The indication hook as the script interpreter calls it: module code in
// the instruction, the received message by address.
#include <cstring>

#include "smstest.h"

using namespace smstest;

namespace {
// Builds the instruction the interpreter would pass: the code in v_attrib2 picks the handling, and
// the body goes in as a message of exactly its own size.
template <typename T>
void Ip(u8 code, const T& body) {
  t_mcc m{};
  m.v_attrib2 = code;
  sms0_3ip(Message(&body, sizeof body), &m);
}

// An unread 8-bit message of class 0 with its length in front of the text. The rest is zero:
// v_PosInSim 0 means no SIM record, and the zeros after the text end it.
t_spm_AppiReceiveMsgInd Class0(const char* text) {
  t_spm_AppiReceiveMsgInd m{};
  m.v_MessageStatus = 3;
  t_spm_DeliverMessageTPDU& d = m.u_MsgTPDU.s_Deliver;
  d.s_DCS = {1, 0};
  std::strcpy(d.s_OriAdd.a_PhoneNumber, "1002");
  d.a_UserData[0] = static_cast<char>(std::strlen(text));
  std::memcpy(d.a_UserData + 1, text, std::strlen(text));
  return m;
}
}  // namespace

class SmsHook : public SmsTest {};

// The record count comes from the indication, while the phone's own file must have its full size
// afterwards.
TEST_F(SmsHook, ListStatusLoadsTheStore) {
  t_spm_AppiStatusMsgListInd s{};
  s.v_NbRecords = 30;
  Ip(IP_SMS_STATUS_MSG, s);
  EXPECT_EQ(gv_NbSimRecords, 30);
  EXPECT_TRUE(gv_SmsServiceReadInitEnd);
  EXPECT_EQ(File().size(), SMS_FILE_SIZE);
}

TEST_F(SmsHook, ClassZeroOffTheSimIsKeptWholeAndShown) {
  const auto m = Class0("Hello");
  Ip(IP_SMS_MSG_RECEIVE_IND, m);
  EXPECT_EQ(gv_StoredMsgType, SMS_NOT_STORE_MSG_CLASS0);
  EXPECT_STREQ(ga_SmsClass_0_Text, "Hello");
  const size_t h = sizeof(t_upv_AppiMsgHeader);
  // Compares the attributes between the message header and the TPDU; the header itself is left
  // out.
  EXPECT_EQ(std::memcmp(g_ReceivedClass0MsgAttributes + h, reinterpret_cast<const u8*>(&m) + h, offsetof(t_spm_AppiReceiveMsgInd, u_MsgTPDU) - h), 0);
  EXPECT_EQ(gv_NbInboxList, 0);
}

// The class-0 text by the decoder's form: 7-bit with its length, UCS2 with
// 0x80 and its count, 8-bit to its end.
TEST_F(SmsHook, ClassZeroTextByAlphabet) {
  auto m = Class0("");
  t_spm_DeliverMessageTPDU& d = m.u_MsgTPDU.s_Deliver;
  d.s_DCS = {0, 0};
  // Two septets: 'H' is 0x48 and takes the low bit of 'i' (0x69) as its top bit, giving 0xC8; the
  // other six bits of 'i' give 0x34.
  const u8 packed[] = {2, 0xC8, 0x34};  // "Hi"
  std::memcpy(d.a_UserData, packed, sizeof packed);
  Ip(IP_SMS_MSG_RECEIVE_IND, m);
  EXPECT_STREQ(ga_SmsClass_0_Text, "Hi");
  d.s_DCS = {2, 0};
  // The length counts octets, 4, while the stored form counts characters, 2.
  const u8 ucs2[] = {4, 0x00, 0x41, 0x00, 0x42};
  // The same message is used again, so the packed text has to go first.
  std::memset(d.a_UserData, 0, sizeof d.a_UserData);
  std::memcpy(d.a_UserData, ucs2, sizeof ucs2);
  Ip(IP_SMS_MSG_RECEIVE_IND, m);
  const u8 want[] = {0x80, 2, 0x00, 0x41, 0x00, 0x42};
  EXPECT_EQ(std::memcmp(ga_SmsClass_0_Text, want, sizeof want), 0);
  // 140 octets of 8-bit text, no end: the 140 kept, nothing past them.
  d.s_DCS = {1, 0};
  d.a_UserData[0] = static_cast<char>(140);
  std::memset(d.a_UserData + 1, 'x', 140);
  Ip(IP_SMS_MSG_RECEIVE_IND, m);
  // The string is built up to the first zero, so equality also shows that a zero follows directly
  // after the 140th character.
  EXPECT_EQ(std::string(ga_SmsClass_0_Text), std::string(140, 'x'));
}

TEST_F(SmsHook, ReceiveOutcomesByExtendedCode) {
  // No list status is sent in this test, so the phone store is set up by hand.
  sms1_3MeInit();
  auto m = Class0("x");
  m.v_PosInSim = 4;  // stored on the SIM: indexed like any other
  SimRecord(4, 3, "1002");
  Ip(IP_SMS_MSG_RECEIVE_IND, m);
  EXPECT_EQ(gv_StoredMsgType, SMS_STORE_MSG_NORMAL);
  EXPECT_EQ(gv_NbInboxList, 1);
  EXPECT_EQ(gv_SmsConcatEnded, 1);
  // Codes 2 and 3 report a message that was not stored: the outcome changes, and the inbox stays
  // at 1.
  m.v_ExtendedMsg = 2;
  Ip(IP_SMS_MSG_RECEIVE_IND, m);
  EXPECT_EQ(gv_StoredMsgType, SMS_NOT_STORE_MSG_SIM_EXCEED);
  m.v_ExtendedMsg = 3;
  Ip(IP_SMS_MSG_RECEIVE_IND, m);
  EXPECT_EQ(gv_StoredMsgType, SMS_NOT_STORE_MSG_MEM_EXCEED);
  EXPECT_EQ(gv_MeMemCapaExceeded, 1);
  EXPECT_EQ(gv_NbInboxList, 1);
  // Code 4 does both: the message is stored and indexed, and the out-of-memory flag is raised.
  // Position 5 gives it a SIM record of its own.
  m.v_ExtendedMsg = 4;
  m.v_PosInSim = 5;
  SimRecord(5, 3, "1003");
  Ip(IP_SMS_MSG_RECEIVE_IND, m);
  EXPECT_EQ(gv_StoredMsgType, SMS_STORE_MSG_NORMAL);
  EXPECT_EQ(gv_SmsFlagOutOfMemory, 1);
  EXPECT_EQ(gv_NbInboxList, 2);
}

TEST_F(SmsHook, WaitingIconOnlyForVoiceMail) {
  // Icons 0 to 3 are kept as 1 to 4, which leaves 0 for no icon; any other value tried here also
  // gives 0.
  const std::pair<u8, u8> icons[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {200, 0}};
  for (auto [in, out] : icons) {
    t_spm_AppiWaitingInd w{};
    w.v_IconStatus = in;
    w.v_NbMsgWaiting = 3;
    Ip(IP_SMS_WAITING_IND, w);
    EXPECT_EQ(gv_SmsVoiceMailIconStatus, out) << int(in);
  }
  t_spm_AppiWaitingInd w{};
  // Type 1 is not voice mail, so the count stays at the loop's 3 instead of 9, and the icon stays
  // 0 where voice mail would give 1. Line, step and mode are taken all the same.
  w.v_TypeMsgWaiting = 1, w.v_IconStatus = 0, w.v_NbMsgWaiting = 9, w.v_Line = 2, w.v_MsgSendStep = 5;
  w.v_ModeWaitingInd = 6;
  Ip(IP_SMS_WAITING_IND, w);
  EXPECT_EQ(gv_SmsNbMsgWaiting, 3);
  EXPECT_EQ(gv_SmsVoiceMailIconStatus, 0);
  EXPECT_EQ(gv_SmsVmWaitingIndLineInfo, 2);
  EXPECT_EQ(gv_SmsVMWaitingIndReceiveStep, 5);
  EXPECT_EQ(gv_SmsVmWaitingIndMode, 6);
}

TEST_F(SmsHook, StatusReportText) {
  // Two values for each word, so the word is seen to depend on a range: 0x00 and 0x10 are
  // delivered, 0x20 and 0x30 pending, 0x41 and 0x70 failed. The two-digit year gets "20" in front.
  const std::pair<u8, const char*> cases[] = {{0x00, "Delivered"}, {0x10, "Delivered"}, {0x20, "Pending"},
                                              {0x30, "Pending"}, {0x41, "Failed"}, {0x70, "Failed"}};
  for (auto [st, word] : cases) {
    t_spm_AppiReceiveMsgInd m{};
    t_spm_StatusReportTPDU& r = m.u_MsgTPDU.s_StatusReport;
    std::strcpy(r.s_RecipAdd.a_PhoneNumber, "+4912345");
    r.v_PreviousMsgStatus = st;
    t_spm_AbsoluteTime& t = r.u_DT.s_AbsTime;
    std::strcpy(t.a_Year, "26"), std::strcpy(t.a_Month, "12"), std::strcpy(t.a_Day, "16");
    std::strcpy(t.a_Hour, "03"), std::strcpy(t.a_Minute, "04"), std::strcpy(t.a_Second, "05");
    Ip(IP_SMS_STATUS_REPORT_RECEIVE_IND, m);
    EXPECT_EQ(std::string(ga_StatusReport), std::string("+4912345\n") + word + "\n2026/12/16\n03:04:05");
  }
}

TEST_F(SmsHook, ServicesSetReadinessCentreAndValidity) {
  t_spm_AppiSmsServicesInd s{};
  s.a_AccConditions[5] = 0x21;
  Ip(IP_SMS_SERVICE_IND, s);
  EXPECT_FALSE(gv_SmsInitEnd);
  EXPECT_EQ(gv_SmsValidTimePeriodIndex, 0);
  s.a_AccConditions[5] = 0x82;
  std::strcpy(s.s_Smsp.s_ServCentAdd.a_PhoneNumber, "+491710760000");
  // A set indicator means the parameter is absent: without a validity the index goes to 4, and
  // without a protocol identifier the message type goes to 0. The 9 set below makes that reset
  // visible.
  s.s_Smsp.s_ParamIndicators = SPM_PI_VP | SPM_PI_PID;
  gvSmsSubmitMessageType = 9;
  Ip(IP_SMS_SERVICE_IND, s);
  EXPECT_TRUE(gv_SmsInitEnd);
  EXPECT_STREQ(ga_ServiceCentreNumber, "+491710760000");
  EXPECT_EQ(gv_SmsValidTimePeriodIndex, 4);
  EXPECT_EQ(gvSmsSubmitMessageType, 0);
  // One day (167) and one week (173) encode to their menu entries.
  const std::pair<t_spm_RelativeTime, u8> periods[] = {{{0, 0, 1, 0}, 2}, {{0, 0, 0, 1}, 3}, {{0, 0, 3, 0}, 4}};
  for (auto [rel, index] : periods) {
    s.s_Smsp.s_ParamIndicators = 0;
    s.s_Smsp.u_VP.s_RelTime = rel;
    Ip(IP_SMS_SERVICE_IND, s);
    EXPECT_EQ(gv_SmsValidTimePeriodIndex, index) << int(gv_SmsValidTimePeriod);
  }
}

TEST_F(SmsHook, ServicesWithoutParametersKeepTheSettings) {
  // Values other than the defaults, so that a reset by the zeroed indication would show.
  gv_SmsValidTimePeriodIndex = 2, gvSmsSubmitMessageType = 3;
  std::strcpy(ga_ServiceCentreNumber, "+1234");
  t_spm_AppiSmsServicesInd s{};
  Ip(IP_SMS_SERVICE_IND, s);
  EXPECT_EQ(gv_SmsValidTimePeriodIndex, 2);
  EXPECT_EQ(gvSmsSubmitMessageType, 3);
  EXPECT_STREQ(ga_ServiceCentreNumber, "+1234");
  // One hour (11) and six hours (71).
  const std::pair<t_spm_RelativeTime, u8> periods[] = {{{0, 1, 0, 0}, 0}, {{0, 6, 0, 0}, 1}};
  for (auto [rel, index] : periods) {
    s.s_Smsp.u_VP.s_RelTime = rel;
    Ip(IP_SMS_SERVICE_IND, s);
    EXPECT_EQ(gv_SmsValidTimePeriodIndex, index) << int(gv_SmsValidTimePeriod);
  }
}

TEST_F(SmsHook, UnknownCodeAndShortMessageChangeNothing) {
  t_spm_AppiWaitingInd w{};
  w.v_IconStatus = 2;
  Ip(9, w);
  EXPECT_EQ(gv_SmsVoiceMailIconStatus, 0);
  // A message cut after its header reads as zeros.
  t_mcc m{};
  m.v_attrib2 = IP_SMS_WAITING_IND;
  // Zeros mean voice mail with icon 0, which is kept as 1. Had the 2 in w been read beyond the
  // cut, the result would be 3.
  sms0_3ip(Message(&w, sizeof(t_upv_AppiMsgHeader)), &m);
  EXPECT_EQ(gv_SmsVoiceMailIconStatus, 1);
}
