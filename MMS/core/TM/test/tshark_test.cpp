// Against tshark's MMSE dissector: a generated corpus of received headers
// (checked by tshark as it is made) decodes to the intended header, whole
// and cut anywhere; encoded headers show in tshark as their records, and
// none is marked malformed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tmtest.h"
#include "shell.h"

namespace {

using tmtest::Bytes;
using fixture::Have;
using fixture::Shell;

// Checks the MMS header decoder and encoder against tshark in both directions. The first test has
// a Python script print hex PDUs with their intended fields, decodes each PDU whole and in parts,
// and compares sorted field lists. The second fills one reused header record per message, encodes
// it, wraps the PDUs as HTTP posts in a capture file and compares tshark's rows with expected
// strings. The shared fixture skips both when a tool is missing.
std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> v;
  std::string t;
  // getline gives no piece after a final separator: "a||b" gives "a", "" and "b", but "a\n" just
  // "a", so a trailing newline adds no row.
  std::istringstream in(s);
  while (std::getline(in, t, c)) v.push_back(t);
  return v;
}

Bytes FromHex(const std::string& s) {
  Bytes b;
  for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(static_cast<u8>(std::stoul(s.substr(i, 2), nullptr, 16)));
  return b;
}

// The intended fields are sorted too, so the order of decoding does not matter.
std::vector<std::string> SortedLines(const std::string& s) {
  std::vector<std::string> v = Split(s, '\n');
  std::sort(v.begin(), v.end());
  return v;
}

class AgainstTshark : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and gtest then leaves out the test body.
    for (const char* p : {"python3", "tshark", "text2pcap"})
      if (!Have(p)) GTEST_SKIP() << p << " not installed";
    mmsdevtest::Reset();
    ASSERT_TRUE(MMS_MemMgr_Initialise(area_, sizeof area_));
  }
  alignas(16) u8 area_[1 << 17];
};

TEST_F(AgainstTshark, GeneratedCorpusDecodesToTheIntendedHeaderWholeAndCut) {
  int st = 0;
  const std::string out = Shell(std::string("python3 ") + TM_CORPUS_SCRIPT + " --count 120", &st);
  ASSERT_EQ(st, 0) << "the generator or tshark refused the corpus";
  const std::vector<std::string> lines = Split(out, '\n');
  ASSERT_EQ(lines.size(), 120u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> cols = Split(lines[i], '\t');
    ASSERT_EQ(cols.size(), 2u) << lines[i];
    const Bytes pdu = FromHex(cols[0]);
    std::vector<std::string> want = Split(cols[1], '|');
    std::sort(want.begin(), want.end());
    SCOPED_TRACE("PDU " + std::to_string(i) + ": " + cols[0]);
    const tmtest::Decoded whole = tmtest::Decode(pdu);
    EXPECT_EQ(whole.status, V3_ENoError);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(SortedLines(whole.header), want);
    // Tries each cut into two non-empty parts: 5 octets give cuts 1 to 4. Comparing with the uncut
    // decode shows a cut that changes the result even where the whole decode differs from the
    // intended fields.
    for (size_t k = 1; k < pdu.size(); ++k) {
      const tmtest::Decoded two = tmtest::Decode(pdu, {k});
      ASSERT_EQ(two.header, whole.header) << "cut at " << k;
      ASSERT_EQ(two.complete, whole.complete) << "cut at " << k;
      ASSERT_EQ(two.begin, whole.begin) << "cut at " << k;
    }
    EXPECT_EQ(tmtest::Decode(pdu, tmtest::EveryOctet(pdu.size())).header, whole.header);
  }
}

// One row per PDU: the malformed mark, then the fields, separated by "|".
std::vector<std::string> Tshark(const std::vector<Bytes>& pdus, const std::vector<std::string>& fields) {
  // mkdtemp overwrites the X's in place, so this must be a writable array. Without a directory the
  // result is empty and the caller's row count fails.
  char dir[] = "/tmp/tm_tshark_XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string txt = std::string(dir) + "/p.txt", pcap = std::string(dir) + "/p.pcap";
  FILE* f = std::fopen(txt.c_str(), "w");
  for (const Bytes& p : pdus) {
    const std::string h = "POST /mms HTTP/1.1\r\nHost: mmsc\r\nContent-Type: application/vnd.wap.mms-message\r\n"
                          "Content-Length: " + std::to_string(p.size()) + "\r\n\r\n";
    Bytes data(h.begin(), h.end());
    data.insert(data.end(), p.begin(), p.end());
    // Hex dump for text2pcap: 40 octets give lines at 000000, 000010 and 000020. An offset of zero
    // starts a new packet, so one PDU becomes one packet.
    for (size_t i = 0; i < data.size(); i += 16) {
      std::fprintf(f, "%06zx", i);
      for (size_t k = i; k < std::min(data.size(), i + 16); ++k) std::fprintf(f, " %02x", data[k]);
      std::fprintf(f, "\n");
    }
    std::fprintf(f, "\n");
  }
  // Closing flushes the dump before text2pcap reads it by name.
  std::fclose(f);
  // Port 80 makes tshark read the data as HTTP, and the content type leads it to the MMSE
  // dissector. The quotes keep the shell from taking "|" for a pipe. A packet not seen as MMSE is
  // filtered out and shows as a missing row.
  std::string cmd = "text2pcap -q -T 40000,80 " + txt + " " + pcap + " >/dev/null 2>&1 && TZ=UTC tshark -r " + pcap +
                    " -Y mmse -T fields -E occurrence=a -E aggregator=, -E 'separator=|' -e _ws.malformed";
  for (const std::string& n : fields) cmd += " -e mmse." + n;
  int st = 0;
  const std::string out = Shell(cmd + " 2>/dev/null", &st);
  std::system((std::string("rm -rf ") + dir).c_str());
  return Split(out, '\n');
}

TEST_F(AgainstTshark, EncodedHeadersShowAsTheirRecords) {
  using tmtest::SetOctet;
  using tmtest::SetString;
  struct Case {
    MOctet type;
    std::string expect;  // the fields below as tshark shows them
  };
  // This order fixes the columns: an expected string holds 14 values, empty where the field is
  // absent.
  const std::vector<std::string> fields = {"message_type", "transaction_id", "mms_version", "from", "to", "cc",
                                           "subject", "expiry.rel", "delivery_report", "report_allowed",
                                           "status", "message_id", "read_status", "content_location"};
  std::vector<Bytes> pdus;
  std::vector<std::string> want;
  TM_S_WAP209_HEADER* h = WAP209HeaderCreate();
  // Type and version are set here because the clear at the end empties the slots for the next
  // message. 0x12 is major 1 and, in the low four bits, minor 2. The "|" put in front stands after
  // an empty malformed mark.
  auto add = [&](MOctet vp_Type, const std::string& rp_Expect) {
    SetOctet(h->msgtypeStruct, WAP209_MESSAGE_TYPE, vp_Type);
    SetOctet(h->verStruct, WAP209_MMS_VERSION, 0x12);
    Bytes b = tmtest::Encode(h);
    ASSERT_FALSE(b.empty()) << int{vp_Type};
    pdus.push_back(b);
    want.push_back("|" + rp_Expect);
    WAP209HeaderClear(h);
  };
  // The clear keeps the list record, so this reference stays good for the later messages.
  TM_S_HDRLIST& l = *h->pHdrLst;
  // m-send-req with three recipients, subject, expiry, reports.
  SetString(h->tranIdStruct, WAP209_TRANSACTION_ID, "tid-1");
  SetString(l.toLstStruct, WAP209_TO, "+4912345,someone@example.org,10.1.2.3");
  SetString(l.ccLstStruct, WAP209_CC, "2001:0db8:0000:0000:0000:ff00:0042:8329");
  SetString(l.subjectStruct, WAP209_SUBJECT, "Holiday photos");
  // Seven days: 7 * 86400 = 604800 seconds.
  l.expiryStruct = {MTrue, WAP209_EXPIRY, {ETimestampRelative, 0, 0, 7, 0, 0, 0}};
  SetOctet(l.dlvryRprtStruct, WAP209_DELIVERY_REPORT, 0x81);
  // The encoder adds the address types; the mail address stays bare. No From is set, yet the
  // insert-address token is expected here, in the read report and in the forward request, but not
  // in the two answers.
  add(ESendReq,
      "0x80|tid-1|1.2|<insert address>|+4912345/TYPE=PLMN,someone@example.org,10.1.2.3/TYPE=IPv4|"
      "2001:0db8:0000:0000:0000:ff00:0042:8329/TYPE=IPv6|Holiday photos|604800.000000000|0x81|||||");
  // m-send-req with a From address.
  SetString(h->tranIdStruct, WAP209_TRANSACTION_ID, "tid-2");
  SetString(l.toLstStruct, WAP209_TO, "a@b.c");
  SetString(l.frmLstStruct, WAP209_FROM, "+4900");
  add(ESendReq, "0x80|tid-2|1.2|+4900/TYPE=PLMN|a@b.c|||||||||");
  // m-notifyresp-ind echoing a 300-character Transaction-Id.
  SetString(h->tranIdStruct, WAP209_TRANSACTION_ID, std::string(300, 'n'));
  SetOctet(h->statusStruct, WAP209_STATUS, 0x81);
  SetOctet(h->rprtAllwdStruct, WAP209_REPORT_ALLOWED, 0x80);
  add(ENotifyRsp, "0x83|" + std::string(300, 'n') + "|1.2|||||||0x80|0x81|||");
  // m-acknowledge-ind.
  SetString(h->tranIdStruct, WAP209_TRANSACTION_ID, "tid-4");
  SetOctet(h->rprtAllwdStruct, WAP209_REPORT_ALLOWED, 0x81);
  add(EAcknowledge, "0x85|tid-4|1.2|||||||0x81||||");
  // m-read-rec-ind.
  SetString(h->svrMsgIdStruct, WAP209_MESSAGE_ID, "<id-5@mmsc>");
  SetString(l.toLstStruct, WAP209_TO, "+4977");
  SetOctet(l.readStatusStruct, WAP209_READ_STATUS, 0x80);
  add(EReadRec, "0x87||1.2|<insert address>|+4977/TYPE=PLMN|||||||<id-5@mmsc>|0x80|");
  // m-forward-req with a 300-character Content-Location.
  SetString(h->tranIdStruct, WAP209_TRANSACTION_ID, "tid-6");
  SetString(l.toLstStruct, WAP209_TO, "x@y.z");
  SetString(l.cntLocStruct, WAP209_CONTENT_LOCATION, "http://mmsc/" + std::string(288, 'c'));
  add(EForwardReq, "0x89|tid-6|1.2|<insert address>|x@y.z|||||||||http://mmsc/" + std::string(288, 'c'));
  WAP209HeaderDestroy(h);
  std::vector<std::string> rows = Tshark(pdus, fields);
  // Must stop on a lost or extra row, since the loop pairs rows and expectations by index.
  ASSERT_EQ(rows.size(), want.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], want[i]) << "PDU " << i;
}

}  // namespace
