// The transaction manager against the project's test MMSC (tools/mmsc) on
// loopback: the test transport forwards each post and get to it over HTTP.
// A stored message is sent and confirmed; the MMSC's push for it is handed
// to the engine, which fetches the message at once or, deferred, when asked,
// answering the server as the decision says; tshark reads every exchange.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "mm1test.h"
#include "pptest.h"
#include "shell.h"
#include "tm5int.h"

namespace {

using mm1test::Bytes;

std::string Narrow(const UCS2* s) {
  std::string r;
  for (; s != nullptr && *s != 0; ++s) r += static_cast<char>(*s);
  return r;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[i])); i += 2)
    out.push_back(static_cast<u8>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The m-notification-ind of the pushes for one recipient, from the spool
// files written since `seen` (the SMS user data as hex): the segments'
// payloads joined in order, the WSP push header dropped.
Bytes TakePush(const std::string& dir, const std::string& msisdn, std::set<std::string>* seen) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.rfind(msisdn + "-", 0) == 0 && n.find(".ud") != std::string::npos && n.find(".tmp") == std::string::npos &&
          seen->insert(n).second)
        names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  Bytes wsp;
  for (const std::string& n : names) {
    const Bytes ud = FromHex(ReadFile(dir + "/" + n));
    if (ud.empty() || ud.size() < 1u + ud[0]) return {};
    wsp.insert(wsp.end(), ud.begin() + 1 + ud[0], ud.end());
  }
  // transaction id, PDU type push (0x06), header length, headers, the PDU.
  if (wsp.size() < 3 || wsp[1] != 0x06 || wsp.size() < 3u + wsp[2]) return {};
  return Bytes(wsp.begin() + 3 + wsp[2], wsp.end());
}

// The value octets of header `code` in an MMS PDU header (text up to its NUL).
std::string Field(const Bytes& pdu, u8 code) {
  for (size_t at = 0; at + 1 < pdu.size() && (pdu[at] & 0x80) != 0;) {
    const u8 c = pdu[at++];
    const u8 v = pdu[at];
    size_t end = v < 31 ? at + 1 + v : v < 128 ? std::find(pdu.begin() + at, pdu.end(), 0) - pdu.begin() + 1 : at + 1;
    if (v == 31 || end > pdu.size()) break;
    if (c == code) return std::string(pdu.begin() + at, pdu.begin() + end);
    if (c == 0x84) break;
    at = end;
  }
  return {};
}

class AgainstTheMmsc : public mm1test::Engine {
 protected:
  static void SetUpTestSuite() { Start({"--chunks", "1,1359,1360,1361"}); }
  // The MMSC with these options, its pushes in a spool folder.
  static void Start(const std::vector<std::string>& options) {
    char dir[] = "/tmp/tm_mmsc_XXXXXX";
    s_Dir = ::mkdtemp(dir) != nullptr ? dir : "";
    int out[2];
    if (s_Dir.empty() || ::pipe(out) != 0) return;
    s_Server = ::fork();
    if (s_Server == 0) {
      ::dup2(out[1], 1);
      std::vector<std::string> args = {"python3", MMSC_TOOL, "--listen", "127.0.0.1:0", "--spool", s_Dir, "--log",
                                       s_Dir + "/log"};
      args.insert(args.end(), options.begin(), options.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    char line[16] = {};
    for (size_t n = 0; n + 1 < sizeof line && ::read(out[0], line + n, 1) == 1 && line[n] != '\n'; ++n) {
    }
    ::close(out[0]);
    s_Port = std::atoi(line);
  }
  static void TearDownTestSuite() {
    if (s_Server > 0) {
      ::kill(s_Server, SIGTERM);
      ::waitpid(s_Server, nullptr, 0);
    }
    if (!s_Dir.empty()) std::system(("rm -rf " + s_Dir).c_str());
    s_Seen.clear();
  }
  void SetUp() override {
    if (!fixture::Have("python3")) GTEST_SKIP() << "python3 not installed";
    Engine::SetUp();
    ASSERT_NE(s_Port, 0) << "the MMSC did not start";
    Net().peer = "127.0.0.1:" + std::to_string(s_Port);
    Net().set.server = "http://" + Net().peer + "/mms";
    Net().reply.piece = 1360;
  }
  // A stored message to 1002 with one text part of `n` octets, sent; its id.
  MM_MESSAGE_ID SendText(const std::string& subject, size_t n, Bytes* body) {
    const std::string text = std::string(n, 'x').replace(0, subject.size(), subject);
    Bytes len = {static_cast<u8>(n & 0x7F)};
    for (size_t v = n >> 7; v != 0; v >>= 7) len.insert(len.begin(), static_cast<u8>(0x80 | (v & 0x7F)));
    *body = {0x84, 0xA3, 0x01, 0x01};
    body->insert(body->end(), len.begin(), len.end());
    body->push_back(0x83);
    body->insert(body->end(), text.begin(), text.end());
    const MM_MESSAGE_ID id = Store(EMlOutbox, "+1002", subject.c_str(), *body);
    spy_.got.clear();
    EXPECT_EQ(TM_SendMessageAsync(&spy_.evt, id), V3_ENoError);
    mmsdevtest::RunAll();
    return id;
  }
  // A stored message to 1002 whose body is `body` (the stored form), sent.
  MM_MESSAGE_ID SendBody(const Bytes& body) {
    const MM_MESSAGE_ID id = Store(EMlOutbox, "+1002", "Corpus", body);
    spy_.got.clear();
    EXPECT_EQ(TM_SendMessageAsync(&spy_.evt, id), V3_ENoError);
    mmsdevtest::RunAll();
    return id;
  }
  // Hands a push to the transaction manager.
  V3_ESTATUS Push(const Bytes& pdu) {
    auto* part = static_cast<MM_S_MESSAGE_PART_DATA*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_PART_DATA)));
    part->size = static_cast<u32>(pdu.size());
    part->pData = static_cast<MByte*>(MMS_MemMgr_Callocate(1, pdu.empty() ? 1 : pdu.size()));
    std::copy(pdu.begin(), pdu.end(), part->pData);
    const MM_S_TIME_STAMP ts{ETimestampAbsolute, 2006, 3, 5, 9, 7, 3};
    spy_.got.clear();
    const V3_ESTATUS st = TM_MMSHandlePushMessageAsync(&spy_.evt, part, &ts);
    if (st != V3_ENoError) {
      MMS_MemMgr_Deallocate(part->pData);
      MMS_MemMgr_Deallocate(part);
    }
    return st;
  }
  // The inbox entry that holds Content-Location `url`.
  static MM_MESSAGE_ID Entry(const std::string& url, MM_S_MMS_MSG_HDR* out) {
    MM_S_MESSAGE_HEADER_LIST* list = nullptr;
    if (MM_ListMessagesByParam(&list, 0x20441) != V3_ENoError || list == nullptr) return MM_ID_NOT_FOUND;
    MM_MESSAGE_ID id = MM_ID_NOT_FOUND;
    for (MDword i = 0; i < list->size; ++i)
      if (Narrow(list->ppList[i]->messageTypeHeader.mms.pUrl) == url) {
        id = list->ppList[i]->id;
        *out = list->ppList[i]->messageTypeHeader.mms;  // plain fields only
      }
    list->memHdr.freeFunc(list);
    return id;
  }
  static MM_S_MMS_MSG_HDR Header(MM_MESSAGE_ID id, std::string* serverId = nullptr) {
    MM_S_MESSAGE_HEADER* h = nullptr;
    EXPECT_EQ(MM_RetrieveMessageHeader(id, &h), V3_ENoError);
    if (h == nullptr) return {};
    MM_S_MMS_MSG_HDR m = h->messageTypeHeader.mms;
    if (serverId != nullptr) *serverId = Narrow(m.pServerMessageId);
    h->memHdr.freeFunc(h);
    return m;  // plain fields only
  }
  static Bytes Body(MM_MESSAGE_ID id) {
    Bytes b(300000);
    MDword size = static_cast<MDword>(b.size());
    if (MM_RetrieveMessageBody(id, b.data(), &size) != V3_ENoError) return {};
    b.resize(size);
    return b;
  }
  static std::string s_Dir;
  static pid_t s_Server;
  static int s_Port;
  static std::set<std::string> s_Seen;
};
std::string AgainstTheMmsc::s_Dir;
pid_t AgainstTheMmsc::s_Server;
int AgainstTheMmsc::s_Port;
std::set<std::string> AgainstTheMmsc::s_Seen;

// Sent, confirmed with the MMSC's Message-ID, pushed and fetched at once
// (m-notifyresp-ind Retrieved); sent again, pushed, deferred (Deferred),
// fetched when asked (m-acknowledge-ind); both bodies stored as sent; tshark
// reads every PDU of the exchanges as the store and settings have them.
TEST_F(AgainstTheMmsc, SendPushAndRetrieveImmediateAndDeferred) {
  struct Case {
    u8 decision;
    const char* subject;
    size_t size;
  };
  const Case cases[] = {{EMmsImmediateDownload, "Holiday", 60000}, {EMmsDeferredDownload, "Later", 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    Bytes body;
    Net().set.deliverReport = c.decision == EMmsImmediateDownload;
    const MM_MESSAGE_ID sent = SendText(c.subject, c.size, &body);
    ASSERT_EQ(Ends().size(), 1u);
    EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
    EXPECT_EQ(Ends()[0].param, 1u);
    std::string serverId;
    EXPECT_EQ(Header(sent, &serverId).sentStatus, ESsSentOk);
    EXPECT_EQ(serverId.size(), 8u) << "the MMSC's Message-ID";

    const Bytes noti = TakePush(s_Dir, "1002", &s_Seen);
    ASSERT_GE(noti.size(), 2u) << "the MMSC pushed to 1002";
    ASSERT_EQ(noti[1], 0x82);
    std::string url = Field(noti, 0x83);
    ASSERT_FALSE(url.empty());
    url.pop_back();
    EXPECT_EQ(url, "http://" + Net().peer + "/m/" + serverId);
    std::string tid = Field(noti, 0x98);
    tid.pop_back();

    Net().decision = c.decision;
    const size_t before = Net().requests.size();
    ASSERT_EQ(Push(noti), V3_ENoError);
    mmsdevtest::RunAll();
    ASSERT_EQ(Ends().size(), 1u);
    EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
    MM_S_MMS_MSG_HDR m{};
    const MM_MESSAGE_ID got = Entry(url, &m);
    ASSERT_NE(got, MM_ID_NOT_FOUND);
    const bool now = c.decision == EMmsImmediateDownload;
    if (!now) {
      EXPECT_FALSE(m.retrieved);
      spy_.got.clear();
      ASSERT_EQ(TM_GetMessageAsync(&spy_.evt, got), V3_ENoError);
      mmsdevtest::RunAll();
      ASSERT_EQ(Ends().size(), 1u);
      EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
      EXPECT_EQ(Ends()[0].param, 0u);
    }
    EXPECT_TRUE(Header(got).retrieved);
    EXPECT_EQ(Body(got), body) << "stored as sent";
    // Deferred: notifyresp(131), GET, acknowledge; at once: GET, notifyresp(129).
    std::vector<std::string> asked;
    for (size_t i = before; i < Net().requests.size(); ++i) {
      const mmsdevtest::NetRequest& r = Net().requests[i];
      EXPECT_EQ(r.status, V3_ENoError) << r.url;
      asked.push_back(r.post ? "POST " + std::to_string(r.pdu.at(1)) + " " + std::to_string(r.pdu.back())
                             : "GET " + r.url);
    }
    const std::vector<std::string> want =
        now ? std::vector<std::string>{"GET " + url, "POST 131 129"}
            : std::vector<std::string>{"POST 131 131", "GET " + url, "POST 133 128"};
    EXPECT_EQ(asked, want);
    // The MMSC logs the answers by their transaction ids (as Python prints
    // bytes): the notification's for the m-notifyresp-ind, the
    // m-retrieve-conf's ("R" + id) for the m-acknowledge-ind.
    const std::string log = ReadFile(s_Dir + "/log");
    const std::string conf = "b'R" + serverId + "\\x00'";
    EXPECT_NE(log.find("m-notifyresp-ind for b'" + tid + "\\x00'"), std::string::npos) << log;
    if (!now) {
      EXPECT_NE(log.find("m-acknowledge-ind for " + conf), std::string::npos) << log;
    }
    // The report the MMSC then pushes to the sender (1000 for an
    // insert-address) marks the sent message delivered to 1002.
    const Bytes report = TakePush(s_Dir, "1000", &s_Seen);
    if (!Net().set.deliverReport) {
      EXPECT_TRUE(report.empty()) << "no report asked for";
      continue;
    }
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[1], 0x86);
    // The recipient is another handset: its copy (which holds the same
    // Message-ID here) goes first.
    spy_.got.clear();
    ASSERT_EQ(MM_DeleteMessageAsync(&spy_.evt, got), V3_ENoError);
    mmsdevtest::Pump();
    Net().device.clear();
    ASSERT_EQ(Push(report), V3_ENoError);
    mmsdevtest::RunAll();
    EXPECT_TRUE(Header(sent).delivered);
    EXPECT_EQ(Net().device, std::vector<std::string>{"Delivered " + std::to_string(sent) + " 129"});
  }
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);

  if (!fixture::Have("tshark") || !fixture::Have("text2pcap")) GTEST_SKIP() << "tshark not installed";
  char dir[] = "/tmp/tm_mmsc_pcap_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string txt = std::string(dir) + "/p.txt", pcap = std::string(dir) + "/p.pcap";
  std::ofstream(txt) << mmsdevtest::Capture();
  const std::string out = fixture::Shell(
      "text2pcap -q -T 40000,80 " + txt + " " + pcap + " >/dev/null 2>&1 && tshark -r " + pcap +
      " -Y mmse -T fields -E 'separator=|' -E occurrence=f -e _ws.malformed -e mmse.message_type -e mmse.mms_version"
      " -e mmse.from -e mmse.to -e mmse.subject -e mmse.response_status -e mmse.status 2>/dev/null");
  std::system((std::string("rm -rf ") + dir).c_str());
  std::vector<std::string> rows;
  for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) rows.push_back(out.substr(at, nl - at));
  const std::vector<std::string> want = {
      "|0x80|1.0|<insert address>|+1002/TYPE=PLMN|Holiday||",  // m-send-req, delivery report asked
      "|0x81|1.0||||0x80|",                                     // m-send-conf Ok
      "|0x84|1.0|+1000/TYPE=PLMN|+1002/TYPE=PLMN|Holiday||",   // m-retrieve-conf
      "|0x83|1.0|||||0x81",                                     // m-notifyresp-ind Retrieved
      "|0x80|1.0|<insert address>|+1002/TYPE=PLMN|Later||",
      "|0x81|1.0||||0x80|",
      "|0x83|1.0|||||0x83",                                     // Deferred
      "|0x84|1.0|+1000/TYPE=PLMN|+1002/TYPE=PLMN|Later||",
      "|0x85|1.0|||||",                                         // m-acknowledge-ind
  };
  EXPECT_EQ(rows, want);
}

}  // namespace

namespace {

// The MMSC answers every send with Response-Status 0xC5 (transient, network
// problem): the send fails with the mapped status and stores nothing more.
class RefusingMmsc : public AgainstTheMmsc {
 protected:
  static void SetUpTestSuite() { Start({"--send-status", "0xc5"}); }
};

TEST_F(RefusingMmsc, ASendAnsweredTransientFailureFails) {
  Bytes body;
  const MM_MESSAGE_ID sent = SendText("No", 500, &body);
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_OpError);
  EXPECT_EQ(Ends()[0].param, static_cast<MESSAGE_PARAM>(V3_ESendMMSFailTransientFailure) + 0x1400000);
  std::string serverId;
  EXPECT_EQ(Header(sent, &serverId).sentStatus, ESsSendFailed);
  EXPECT_EQ(serverId, "");
  EXPECT_TRUE(TakePush(s_Dir, "1002", &s_Seen).empty()) << "nothing pushed";
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

}  // namespace

namespace {

std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> v;
  std::string t;
  std::istringstream in(s);
  while (std::getline(in, t, c)) v.push_back(t);
  return v;
}

std::string HexOf(const std::string& s) {
  static const char d[] = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) h += std::string{d[c >> 4], d[c & 15]};
  return h;
}

// A message of the MIME corpus (Python's email, tools/mimebin) sent through
// the MMSC, pushed and fetched at once: the stored body is the corpus body
// octet for octet and opens to the parts email gave (type and content).
TEST_F(AgainstTheMmsc, ACorpusMessageComesBackAndOpensToTheEmailParts) {
  char dir[] = "/tmp/tm_mmsc_corpus_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  int st = 0;
  fixture::Shell(std::string("python3 ") + MIMEBIN + " corpus --count 40 --budget 90000 --no-tshark --out " + dir + " >/dev/null", &st);
  ASSERT_EQ(st, 0) << "the corpus generator failed";
  // The largest message under the receive limit.
  std::string base;
  Bytes corpus;
  for (int i = 0; i < 40; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "%03d", i);
    const std::string b = ReadFile(std::string(dir) + "/" + name + ".bin");
    if (b.size() < 90000 && b.size() > corpus.size()) {
      corpus.assign(b.begin(), b.end());
      base = std::string(dir) + "/" + name;
    }
  }
  ASSERT_GT(corpus.size(), 60000u) << "a message with a large picture";
  const std::vector<std::string> want = Split(ReadFile(base + ".parts"), '\n');
  std::system((std::string("rm -rf ") + dir).c_str());

  const MM_MESSAGE_ID sent = SendBody(corpus);
  ASSERT_EQ(Ends().size(), 1u);
  EXPECT_EQ(Ends()[0].id, V3_EBNX_NetworkOpDone);
  const Bytes noti = TakePush(s_Dir, "1002", &s_Seen);
  ASSERT_GE(noti.size(), 2u);
  std::string url = Field(noti, 0x83);
  ASSERT_FALSE(url.empty());
  url.pop_back();
  Net().decision = EMmsImmediateDownload;
  ASSERT_EQ(Push(noti), V3_ENoError);
  mmsdevtest::RunAll();
  MM_S_MMS_MSG_HDR m{};
  const MM_MESSAGE_ID got = Entry(url, &m);
  ASSERT_NE(got, MM_ID_NOT_FOUND);
  ASSERT_NE(got, sent);
  const Bytes body = Body(got);
  ASSERT_EQ(body, corpus) << "stored as the corpus has it";

  Mime_Initialize();
  std::vector<size_t> cuts;
  for (size_t c = MM_BODY_PART_BYTES; c < body.size(); c += MM_BODY_PART_BYTES) cuts.push_back(c);
  PP_MESSAGE_HANDLE h = 0;
  ASSERT_EQ(Mime_OpenParserSession(pptest::Message(body, cuts), &h), V3_ENoError);
  const auto objs = pptest::Objects(h);
  ASSERT_EQ(objs.size(), want.size());
  for (size_t k = 0; k < objs.size(); ++k) {
    const std::vector<std::string> w = Split(want[k], '\t');
    ASSERT_EQ(w.size(), 7u) << want[k];
    EXPECT_EQ(objs[k]->contType.eContTypeEnum, GetEnumByContTypeString(w[0].c_str())) << "part " << k << " " << w[0];
    PP_S_OBJECT_DATA* d = nullptr;
    ASSERT_EQ(Mime_GetObjectByID(h, objs[k]->objId, &d), V3_ENoError);
    const std::string data = d->dataType == EPPText ? mmsdevtest::Utf8(d->objData.pUcsData)
                                                    : std::string(d->objData.pByteData, d->objData.pByteData + d->lObjectDataSize);
    d->oms.freeFunc(d);
    EXPECT_EQ(HexOf(data), w[6]) << "part " << k << " " << w[0];
  }
  Mime_CloseParseSession(h);
  Mime_UnInitialize();
  EXPECT_EQ(Q7_GetNextObject(ptmArena, nullptr), nullptr);
}

}  // namespace
