// The exchanges of MM1 as an HTTP capture read by tshark's MMSE dissector:
// the posted m-send-req (header from the stored message and the settings,
// the stored multipart body behind it) with its m-send-conf, the
// m-notifyresp-ind, the m-acknowledge-ind and a GET's response, none marked
// malformed.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "mm1test.h"
#include "shell.h"

namespace {

using fixture::Have;
using fixture::Shell;
using mm1test::Bytes;

// One row per MMSE PDU: the malformed mark, then the fields, "|" between.
std::vector<std::string> Tshark(const std::string& capture, const std::vector<std::string>& fields) {
  char dir[] = "/tmp/mm1_tshark_XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string txt = std::string(dir) + "/p.txt", pcap = std::string(dir) + "/p.pcap";
  FILE* f = std::fopen(txt.c_str(), "w");
  std::fputs(capture.c_str(), f);
  std::fclose(f);
  std::string cmd = "text2pcap -q -T 40000,80 " + txt + " " + pcap + " >/dev/null 2>&1 && TZ=UTC tshark -r " + pcap +
                    " -Y mmse -T fields -E occurrence=a -E aggregator=, -E 'separator=|' -e _ws.malformed";
  for (const std::string& n : fields) cmd += " -e " + n;
  int st = 0;
  const std::string out = Shell(cmd + " 2>/dev/null", &st);
  std::system((std::string("rm -rf ") + dir).c_str());
  std::vector<std::string> rows;
  std::istringstream in(out);
  for (std::string t; std::getline(in, t);) rows.push_back(t);
  return rows;
}

class Mm1AgainstTshark : public mm1test::Engine {
 protected:
  void SetUp() override {
    for (const char* p : {"tshark", "text2pcap"})
      if (!Have(p)) GTEST_SKIP() << p << " not installed";
    Engine::SetUp();
  }
};

TEST_F(Mm1AgainstTshark, PostedPdusAndAResponseShowTheStoredMessageAndSettings) {
  // As the packer stores it: Content-Type application/vnd.wap.multipart.mixed
  // and one text/plain part.
  const std::string text = "Hello MMS world";
  Bytes body = {0x84, 0xA3, 0x01, 0x01, static_cast<u8>(text.size()), 0x83};
  body.insert(body.end(), text.begin(), text.end());
  Net().set.hideOrigin = EOptOn;
  Net().set.deliverReport = true;
  Net().set.expiry = MM_S_TIME_STAMP{ETimestampRelative, 0, 0, 7, 0, 0, 0};
  const MM_MESSAGE_ID sent = Store(EMlOutbox, "+4915100000,someone@example.org", "Holiday photos", body);
  const MM_MESSAGE_ID note = Store(EMlInbox, nullptr, nullptr, {}, [](MM_S_MESSAGE_HEADER* h) {
    h->messageTypeHeader.mms.pMmsTransactionId = GetUcs2String("N-17");
  });
  // m-send-conf answers the send; an m-retrieve-conf answers the GET.
  Net().reply.body = {0x8C, 0x81, 0x98, '4', '6', '6', '0', 0, 0x8D, 0x90, 0x92, 0x80};
  Connect(sent);
  ASSERT_EQ(MM1_SendMMSMessageAsync(&spy_.evt, sent), V3_ENoError);
  mmsdevtest::RunAll();
  Net().reply.body.clear();
  Connect(note);
  ASSERT_EQ(MM1_SendMMSNotificationRespAsync(&spy_.evt, note, 131), V3_ENoError);
  Connect(note);
  ASSERT_EQ(MM1_SendAcknowledgeIndAsync(&spy_.evt, note), V3_ENoError);
  mmsdevtest::RunAll();
  Bytes conf = {0x8C, 0x84, 0x98, 'N', '-', '1', '7', 0, 0x8D, 0x90, 0x89, 0x01, 0x81, 0x96};
  for (char c : std::string("Re: photos")) conf.push_back(static_cast<u8>(c));
  conf.push_back(0);
  conf.insert(conf.end(), body.begin(), body.end());
  Net().reply.body = conf;
  const std::vector<UCS2> url = mm1test::W("http://mmsc.test/m/17");
  Connect(note);
  ASSERT_EQ(MM1_RetrieveMMSMessageAsync(&spy_.evt, url.data(), note), V3_ENoError);
  mmsdevtest::RunAll();
  ASSERT_EQ(Net().requests.size(), 4u);
  EXPECT_EQ(spy_.body.size(), Net().reply.body.size() + 12);  // the m-send-conf, then the m-retrieve-conf
  const std::vector<std::string> rows =
      Tshark(mmsdevtest::Capture(), {"mmse.message_type", "mmse.transaction_id", "mmse.mms_version", "mmse.from", "mmse.to",
                       "mmse.subject", "mmse.sender_visibility", "mmse.delivery_report", "mmse.expiry.rel",
                       "mmse.status", "mmse.report_allowed", "wsp.multipart", "text"});
  // The fields, and what follows the HTTP lines in the text column: the
  // multipart body's part with its text.
  const std::vector<std::string> want = {
      "|0x80|4660|1.0|<insert address>|+4915100000/TYPE=PLMN,someone@example.org|Holiday photos|0x80|0x80|"
      "604800.000000000|||1|Content-Type,Multipart body,Content-Type,Hello MMS world",
      "|0x81|4660|1.0||||||||||",
      "|0x83|N-17|1.0|||||||0x83|0x80||",
      "|0x85|N-17|1.0||||||||0x80||",
      "|0x84|N-17|1.0|<insert address>||Re: photos||||||1|Content-Type,Multipart body,Content-Type,Hello MMS world",
  };
  std::vector<std::string> got;
  for (const std::string& r : rows) {
    const size_t bar = r.rfind('|');
    const size_t part = r.find("Content-Type", bar);
    got.push_back(r.substr(0, bar + 1) + (part == std::string::npos ? "" : r.substr(part)));
  }
  EXPECT_EQ(got, want);
}

}  // namespace
