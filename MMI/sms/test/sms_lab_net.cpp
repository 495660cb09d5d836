// The SMS module's send requests in the whole booted handset on the test
// network's cell (virtual Um, real time): its hooks driven as the scripts
// do (a test process in the MMI's place takes the supervisor's answers and
// hands them to the reply hook), a test engine building the parts. A
// second handset process registered as 1002 takes the texts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "guf.h"
#include "handsetlab.h"
#include "rtkpool.h"
#include "smsint.h"
#include "smslab.h"
#include "smssend.h"
#include "spm0int.h"
#include "upvi.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;
using handsetlab::Seen;

// n parts, 7-bit, an 8-bit concatenation element announcing n, the text
// "part k of n" after the fill bit.
std::vector<SMS_PACKET_LIST> g_Parts;
void MakeParts(u8 n, u8 ref = 77) {
  g_Parts.assign(n, {});
  for (u8 k = 0; k < n; ++k) {
    const std::string text = "part " + std::to_string(k + 1) + " of " + std::to_string(n);
    Bytes packed = smslab::Pack7(std::string(7, '\0') + text);
    const u8 h[] = {5, 0x00, 3, ref, n, static_cast<u8>(k + 1)};
    std::memcpy(packed.data(), h, sizeof h);
    SMS_PACKET& p = g_Parts[k].s_Packet;
    std::memset(&p, 0xFF, sizeof p);
    const u8 t[] = {0x41, 0, 4, 0x81, 0x01, 0x20, 0x00, 0x00, static_cast<u8>(7 + text.size())};
    std::memcpy(p.a_Tpdu, t, sizeof t);
    std::memcpy(p.a_Tpdu + sizeof t, packed.data(), packed.size());
    g_Parts[k].p_Next = k + 1 < n ? &g_Parts[k + 1] : nullptr;
  }
}
const t_sms_Engine k_Engine = {
    [](BUILDMSG* m) {
      m->pTpdu = g_Parts.data();
      m->Total = static_cast<u8>(g_Parts.size());
      return true;
    },
    [] {}, [] {}, [](u8, u8) {}, nullptr};

// The second handset on 1002, its PC port on TCP.
class SecondHandset : public smslab::SecondHandset {
 public:
  explicit SecondHandset(const std::string& dir) : smslab::SecondHandset(FW_HANDSET_BIN, dir, "sms", 47104) {}
};

// The texts of the messages an AT+CMGL answer in text mode lists, in order.
std::vector<std::string> ListedTexts(const std::string& vp_Answer) {
  std::vector<std::string> v;
  for (size_t at = vp_Answer.find("+CMGL: "); at != std::string::npos; at = vp_Answer.find("+CMGL: ", at + 1)) {
    const size_t text = vp_Answer.find("\r\n", at);
    if (text == std::string::npos) break;
    v.push_back(vp_Answer.substr(text + 2, vp_Answer.find("\r\n", text + 2) - text - 2));
  }
  return v;
}

class SmsLab : public handsetlab::LabHandset {
 protected:
  void Ready(const std::string& pcap) {
    Start(pcap, {PROCESS_SPM, PROCESS_CMR});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << "not registered" << Trail();
    ASSERT_TRUE(handset->RunUntil([] { return State(PROCESS_SPM) == a_spm_InitWithSmsPpMtAndIdle; }, 30 * kSecond))
        << "SMS supervisor not ready" << Trail();
    ASSERT_TRUE(RunUntilIdle(30 * kSecond)) << "still connected" << Trail();
  }
  // The module's settings: the network's centre, 24 hours, reports on.
  void Settings(const char* pp_To) {
    const std::string to = pp_To;
    hs().Inject([to] {
      gp_sms_Engine = &k_Engine;
      std::memset(ga_ServiceCentreNumber, 0, sizeof ga_ServiceCentreNumber);
      std::strcpy(ga_ServiceCentreNumber, "+1234");
      gs_Sms_ProfileInfo = {};
      gs_Sms_ProfileInfo.v_SmsValidTimePeriod = 167;
      gs_MultiDest = {};
      std::strcpy(gs_MultiDest.User[0], to.c_str());
      gv_SmsMsgIndexForSend = 0;
      gv_SmsCaseinWrite = 0;
      upv0_SaveBlockBits(SMS_BLOCK_SETTINGS_3, 0, 1u << 29, 1u << 29);
    });
  }
  // Each part requested as the script does, its answer handed to the reply
  // hook; the answers, in order (the sending stops at an error).
  std::vector<t_OperationType> SendParts() {
    std::vector<t_OperationType> answers;
    for (u8 k = 1;; ++k) {
      const size_t before = Answers().size();
      hs().Inject([k] {
        if (k > 1) gv_SmsMsgIndexForSend = k;
        const t_mcc m = {MCC_BSRP, SG_SMS, BSRP_SMS_SEND_MSG, SMS_SEND_COMPOSED, 0, nullptr, 0};
        sms0_1bs(&m);
      });
      if (!hs().RunUntil([&] { return Answers().size() > before; }, 90 * kSecond)) break;
      const Seen a = Answers()[before];
      answers.push_back(a.op);
      alignas(8) static u8 s_Reply[1024];
      std::memset(s_Reply, 0, sizeof s_Reply);
      auto* h = reinterpret_cast<t_MsgHeader*>(s_Reply);
      h->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + std::min<size_t>(a.body.size(), 900));
      h->v_OperationType = a.op;
      std::memcpy(h + 1, a.body.data(), h->v_Length - sizeof(t_MsgHeader));
      const u8 kind = a.op == APPI_SMS_SEND_MSG_CNF ? SMS_RP_CNF : SMS_RP_ERR;
      // In a kernel block as the supervisor's own: a kept error links it.
      hs().Inject([kind, h] {
        auto* b = static_cast<t_MsgHeader*>(RtkGetMemory(h->v_Length));
        std::memcpy(static_cast<void*>(b), s_Reply, h->v_Length);
        const t_mcc m = {MCC_BSRP, SG_SMS, BSRP_SMS_SEND_MSG, 0, 0, nullptr, 0};
        sms0_2rp(rtk_PtrToU32(b), kind, &m);
        RtkReleaseMemory(b);
      });
      hs().RunFor(kSecond / 100);
      if (kind == SMS_RP_ERR || k >= g_BuiltTotal()) break;
    }
    hs().Inject([] { gp_sms_Engine = nullptr; });
    return answers;
  }
  static u8 g_BuiltTotal() { return gs_BnxBuildMsg.Total; }
  // An indication to the MMI handed to the indication hook as its script
  // does.
  void Hand(u8 vp_Code, const Seen& rp_Ind) {
    alignas(8) static u8 s_Ind[1024];
    std::memset(s_Ind, 0, sizeof s_Ind);
    auto* h = reinterpret_cast<t_MsgHeader*>(s_Ind);
    h->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + std::min<size_t>(rp_Ind.body.size(), 900));
    h->v_OperationType = rp_Ind.op;
    std::memcpy(h + 1, rp_Ind.body.data(), h->v_Length - sizeof(t_MsgHeader));
    hs().Inject([vp_Code] {
      t_mcc m{};
      m.v_attrib2 = vp_Code;
      sms0_3ip(rtk_PtrToU32(s_Ind), &m);
    });
    hs().RunFor(kSecond / 100);
  }
  std::vector<Seen> Answers() const {
    std::vector<Seen> v = Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_CNF);
    const std::vector<Seen> e = Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_SEND_MSG_ERR);
    v.insert(v.end(), e.begin(), e.end());
    std::sort(v.begin(), v.end(), [](const Seen& a, const Seen& b) { return a.at < b.at; });
    return v;
  }
  // One field of every SMS-SUBMIT in the capture, a line each.
  std::vector<std::string> Submits(const std::string& field) {
    const std::string out = rrmlab::Run("tshark -n -r " + CaptureFile() +
                                        " -Y 'gsm_sms.tp-mti == 1' -T fields -e " + field + " 2>/dev/null");
    std::vector<std::string> v;
    size_t at = 0;
    while (at < out.size()) {
      const size_t nl = out.find('\n', at);
      v.push_back(out.substr(at, nl - at));
      at = nl == std::string::npos ? out.size() : nl + 1;
    }
    return v;
  }
};

// Three parts to 1002 with delivery reports and 24 hours' validity.
TEST_F(SmsLab, ThreePartsToASecondHandsetWithReportsAndValidity) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  SecondHandset other(net.dir);
  ASSERT_TRUE(other.Started());
  if (!OnTheCell("1002")) GTEST_SKIP() << "the BTS took no second handset (1002 not registered)";
  Ready("sms_lab_three.pcap");
  if (HasFatalFailure()) return;
  MakeParts(3);
  Settings("1002");
  const auto answers = SendParts();
  ASSERT_EQ(answers, (std::vector<t_OperationType>(3, APPI_SMS_SEND_MSG_CNF))) << Trail();
  EXPECT_FALSE(gv_RequestedBySgSMS);
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  EXPECT_EQ(Submits("gsm_sms.udh.mm.msg_id"), (std::vector<std::string>(3, "77")));
  EXPECT_EQ(Submits("gsm_sms.udh.mm.msg_parts"), (std::vector<std::string>(3, "3")));
  EXPECT_EQ(Submits("gsm_sms.udh.mm.msg_part"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Submits("gsm_sms.tp-srr"), (std::vector<std::string>{"0", "0", "1"}));
  EXPECT_EQ(Submits("gsm_sms.tp-vpf"), (std::vector<std::string>(3, "2")));
  EXPECT_EQ(Submits("gsm_sms.vp.validity_period"), (std::vector<std::string>(3, "167")));  // 24 hours
  // The second handset takes the three parts of one message.
  std::string parts;
  for (int i = 0; i < 60 && parts != "1,2,3\n"; ++i) {
    handset->RunFor(kSecond);
    parts = rrmlab::Run("tshark -n -r " + other.pcap +
                        " -Y 'gsm_sms.tp-mti == 0 && gsm_sms.udh.mm.msg_id == 77' -T fields -e gsm_sms.udh.mm.msg_part"
                        " -E separator=, 2>/dev/null | paste -sd, -");
  }
  EXPECT_EQ(parts, "1,2,3\n");
  // It holds the three parts of reference 77, unread, on its card: its own
  // answer on its PC port (text mode shows a text with a header in hex).
  ASSERT_NE(other.At("AT+CMGF=1").find("OK"), std::string::npos);
  const std::string listed = other.At("AT+CMGL=\"REC UNREAD\"");
  std::vector<std::string> mine;
  for (const std::string& t : ListedTexts(listed))
    if (t.size() > 12 && t.compare(0, 10, "0500034D03") == 0) mine.push_back(t.substr(10, 2));
  std::sort(mine.begin(), mine.end());
  EXPECT_EQ(mine, (std::vector<std::string>{"01", "02", "03"})) << listed;
}

// Fourteen parts leave as twelve, each announcing twelve.
TEST_F(SmsLab, FourteenPartsLeaveAsTwelve) {
  Ready("sms_lab_fourteen.pcap");
  if (HasFatalFailure()) return;
  MakeParts(14, 78);
  Settings("1002");
  const auto answers = SendParts();
  ASSERT_EQ(answers.size(), 12u) << Trail();
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  EXPECT_EQ(Submits("gsm_sms.udh.mm.msg_parts"), (std::vector<std::string>(12, "12")));
  EXPECT_EQ(Submits("gsm_sms.udh.mm.msg_part").back(), "12");
}

// A text to a number the network does not serve ends in the error reply:
// the network's RP-ERROR cause (38: its route for unknown destinations is
// down, on the network of this test) kept with its text after the
// supervisor's last attempt.
TEST_F(SmsLab, ATextToAnUnknownNumberEndsInTheErrorReply) {
  Ready("sms_lab_unknown.pcap");
  if (HasFatalFailure()) return;
  MakeParts(1);
  Settings("99999");
  const auto answers = SendParts();
  ASSERT_EQ(answers, (std::vector<t_OperationType>{APPI_SMS_SEND_MSG_ERR})) << Trail();
  const t_sms_cause kept = gs_SmsSendMsgErrCause;
  EXPECT_EQ(kept.v_CauseSelect, 69);
  EXPECT_EQ(kept.v_Cause, 38);
  EXPECT_STREQ(kept.a_Text, "Network out of order");
  EXPECT_NE(gs_SendMsgErr, nullptr);
  EXPECT_FALSE(gv_RequestedBySgSMS);
  hs().Inject([] { sms1_ReleaseSendErr(); });
  hs().RunFor(kSecond);
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  const std::vector<int> causes = smslab::NetworkRpCauses(CaptureFile());
  ASSERT_FALSE(causes.empty());
  for (int c : causes) EXPECT_EQ(c, kept.v_Cause);
  EXPECT_EQ(Submits("gsm_sms.tp-da"), (std::vector<std::string>(causes.size(), "99999")));
  EXPECT_TRUE(RunUntilIdle(60 * kSecond)) << Trail();
}

// A text from the network's centre: listed as one unread inbox entry from
// 1002 whose date and time are the time stamp of the DELIVER on the air.
TEST_F(SmsLab, NetworkTextIsListedWithTheCentresTimeStamp) {
  Ready("sms_lab_mt.pcap");
  if (HasFatalFailure()) return;
  const auto lists = Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_STATUS_MSG_LIST_IND);
  ASSERT_FALSE(lists.empty()) << Trail();
  Hand(IP_SMS_STATUS_MSG, lists.back());
  const size_t before = Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_RECEIVE_MSG_IND).size();
  const std::string out = Vty("msc", "subscriber msisdn 1001 sms sender msisdn 1002 send Listed by the index");
  EXPECT_EQ(out.find('%'), std::string::npos) << out;
  ASSERT_TRUE(hs().RunUntil([&] { return Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_RECEIVE_MSG_IND).size() > before; },
                            90 * kSecond))
      << Trail();
  // Texts the centre held for 1001 (an earlier run's) may come first: each
  // is indexed, as the script would.
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  const auto inds = Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_RECEIVE_MSG_IND);
  for (size_t i = before; i < inds.size(); ++i) Hand(IP_SMS_MSG_RECEIVE_IND, inds[i]);
  struct Entry {
    std::string number, date, time;
    bool unread;
  };
  static std::vector<Entry> s_Entries;
  s_Entries.clear();
  hs().Inject([] {
    gv_SmsDateFormat = 1, gv_SmsTimeFormat = 0;  // yy/mm/dd, 24 hours
    for (u16 i = 0; i < gv_NbInboxList; ++i) {
      const t_sms_MenuTable& e = ga_sms_InboxMenuTable[i];
      sms3_15ConvertTimeString(e.v_AbsPos, e.v_Location);
      s_Entries.push_back({e.a_OaDa, ga_SmsDateString, ga_SmsTimeString, sms3_87GetListIndex(SMS_LIST_INBOX, i) == 106});
    }
  });
  hs().RunFor(kSecond / 100);
  ASSERT_FALSE(s_Entries.empty());
  const Entry e = s_Entries[0];  // the newest on top
  EXPECT_EQ(e.number, "1002");
  EXPECT_TRUE(e.unread);

  // Copied into phone memory, it is listed from there again after a power
  // cut on the same flash.
  static bool s_Saved;
  hs().Inject([] {
    gv_SmsListType = SMS_LIST_INBOX;
    sms3_51CopyMsgToSaveBuffer(SMS_LIST_INBOX, 0);
    s_Saved = sms3_52TransferMsgToMe();
  });
  hs().RunFor(kSecond / 100);
  ASSERT_TRUE(s_Saved);
  const size_t mark = seen.size();
  PowerOn();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond, mark)) << Trail();
  ASSERT_TRUE(hs().RunUntil([&] { return Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_STATUS_MSG_LIST_IND).size() > lists.size(); },
                            60 * kSecond))
      << Trail();
  Hand(IP_SMS_STATUS_MSG, Sent(PROCESS_SPM, PROCESS_MMI, APPI_SMS_STATUS_MSG_LIST_IND).back());
  static bool s_Listed;
  s_Listed = false;
  hs().Inject([] {
    for (u16 i = 0; i < gv_NbInboxList; ++i)
      s_Listed |= ga_sms_InboxMenuTable[i].v_Location == SMS_LOC_ME && std::strcmp(ga_sms_InboxMenuTable[i].a_OaDa, "1002") == 0;
  });
  hs().RunFor(kSecond / 100);
  EXPECT_TRUE(s_Listed);
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  const std::string scts = rrmlab::Run(
      "tshark -n -r " + CaptureFile() +
      " -Y 'gsm_sms.tp-mti == 0 && gsm_sms.sms_text contains \"Listed by the index\"' -T fields -E separator=,"
      " -e gsm_sms.scts.year -e gsm_sms.scts.month -e gsm_sms.scts.day -e gsm_sms.scts.hour"
      " -e gsm_sms.scts.minutes -e gsm_sms.scts.seconds 2>/dev/null | tail -1");
  ASSERT_FALSE(scts.empty());
  unsigned y, mo, d, h, mi, se;
  ASSERT_EQ(std::sscanf(scts.c_str(), "%u,%u,%u,%u,%u,%u", &y, &mo, &d, &h, &mi, &se), 6) << scts;
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%02u/%02u/%02u", y % 100, mo, d);
  std::snprintf(time, sizeof time, "%02u:%02u:%02u", h, mi, se);
  EXPECT_EQ(e.date, date) << scts;
  EXPECT_EQ(e.time, time) << scts;
}

}  // namespace
