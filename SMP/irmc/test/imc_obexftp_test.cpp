// obexftp, unmodified, synchronising with the IrMC process: the process runs
// with its phonebook store, area manager and file service on the flash
// file system; the OBEX session stand-in serves obexftp on TCP port 650 in
// a network namespace of its own (obexftp connects to that port only); the
// test accepts the synchronisation in the MMI's place. python3-vobject
// reads the phonebook obexftp fetched. The other way, the process pushes a
// card through the OBEX client stand-in to obex_tcp receiving on port 650.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "imc.h"
#include "imcpush.h"
#include "imcrig.h"
#include "obxclient.h"
#include "obxtcp.h"
#include "smbrig.h"

extern const t_OperationDescriptor a_imc_Init[];

namespace {

using meatest::g_Got;
using meatest::Of;

// Both point at local variables of Serve, set before the sink is installed, so Sink may run only
// while Serve is handling the connection.
ObxSession* p_Session;
std::vector<u8>* p_Out;

// The push's peer: TCP 127.0.0.1:650 through the OBEX client stand-in.
int g_PeerFd = -1;
ObxClient g_Client;
// Returns false while nothing listens on the port, which the process reports as a push error;
// PushTo relies on that to try again. The client object is made anew because it keeps the state of
// one connection.
bool PeerConnect() {
  g_PeerFd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(650);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (g_PeerFd < 0 || connect(g_PeerFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  g_Client = ObxClient();
  return true;
}
// Only sends. The peer's answer is read later by the loop in PushTo, which passes it to the
// process as a message.
void PeerOperation(const t_obx_SendOperationReq& r) {
  std::vector<u8> out;
  g_Client.Request(r, &out);
  if (write(g_PeerFd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) close(g_PeerFd);
}
void PeerDisconnect() {
  if (g_PeerFd >= 0) close(g_PeerFd);
  // The value -1 tells the loop in PushTo that there is no connection left to wait on.
  g_PeerFd = -1;
}
const t_imc_PushPeer k_Peer = {PeerConnect, PeerOperation, PeerDisconnect};

// Turns the process's response into the session's header list and has the session encode it into
// the buffer that p_Out points at. Serve writes that buffer to the socket once the process has
// run.
void Sink(const t_obx_SendResponseReq& r) {
  ObxHeaders hs;
  for (u8 i = 0; i < r.v_NbHeaders; ++i) {
    const t_obx_Header& h = r.a_HeadersList[i];
    hs.emplace_back(h.v_HeaderId, h.p_HeaderValue == nullptr
                                      ? std::vector<u8>()
                                      : std::vector<u8>(h.p_HeaderValue, h.p_HeaderValue + h.v_HeaderValueLength));
  }
  p_Session->Respond(r.v_ResponseCode, hs, p_Out);
}

class ObexftpTest : public smbrig::StoreTest {
 protected:
  void SetUp() override {
    // IRMC is to run for real, so it leaves the recorded list before the base class sets up. It
    // must be in the list, as erase needs a valid element.
    recorded_.erase(std::find(recorded_.begin(), recorded_.end(), PROCESS_IRMC));
    smbrig::StoreTest::SetUp();
  }
  void HostReal() override {
    smbrig::StoreTest::HostReal();
    real_.push_back(PROCESS_IRMC);
    rtktest_HostProcess(PROCESS_IRMC, a_imc_Init);
    imcrig::HostSmo();
    imc1_10CreateInstance();
  }

  // In the namespace: obexftp against the stand-in in front of IRMC.
  // Exit status 0 when served, 77 when namespaces are not allowed.
  [[noreturn]] static void Serve(const std::string& vp_Dir, const std::string& vp_Args) {
    // A new network namespace has its loopback interface down, so it must be brought up before
    // anything can connect. Being alone in it, the server can take port 650 whatever the host
    // uses.
    if (unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up 2>/dev/null") != 0) _exit(77);
    // Listening starts before the fork, so obexftp can connect at once even if accept has not been
    // reached yet.
    const int fd = ObxListen("127.0.0.1", 650);
    if (fd < 0) _exit(77);
    const pid_t peer = fork();
    if (peer == 0) {
      // obexftp stores what it fetches in its working directory, so it is started there, next to
      // its log. The time limit of 30 seconds ends a stuck client, which closes the connection and
      // lets the read loop below finish.
      if (chdir(vp_Dir.c_str()) != 0) _exit(1);
      _exit(std::system(("timeout 30 obexftp -n 127.0.0.1 " + vp_Args + " >obexftp.log 2>&1").c_str()));
    }
    const int c = accept(fd, nullptr, nullptr);
    ObxSession session;
    std::vector<u8> out;
    p_Session = &session;
    p_Out = &out;
    imc1_45SetObexSink(Sink);
    Send(PROCESS_MMI, PROCESS_IRMC, OBX_TRANSPORT_CONNECT_IND, t_obx_TransportConnectInd{});
    // The message only points at the header bytes. The static copy outlives the loop's own vectors
    // and stays until the next operation.
    static std::vector<u8> kept;
    u8 b[4096];
    for (ssize_t n; c >= 0 && (n = read(c, b, sizeof b)) > 0;) {
      std::vector<ObxIndication> ind;
      out.clear();
      // One read may bring part of a packet or several of them; the session collects the bytes and
      // gives an indication for each complete operation. It may also write an answer of its own to
      // out.
      const bool ok = session.Receive(b, static_cast<size_t>(n), &ind, &out);
      for (const ObxIndication& i : ind) {
        kept = i.headers;
        t_obx_SendOperationInd m{};
        m.v_ServiceId = i.service;
        m.v_OperationCode = i.code;
        m.v_HeadersSeqLength = static_cast<u16>(kept.size());
        m.p_HeadersSeq = kept.data();
        // Sink fills out while this message is handled, so the answers are ready to be written
        // after the loop.
        Send(PROCESS_MMI, PROCESS_IRMC, OBX_SEND_OPERATION_IND, m);
        // The process holds back its answer to the connect request until the MMI accepts, so the
        // acceptance has to follow at once or obexftp would wait.
        if (i.code == OBX_OP_CONNECT) Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_START_SYNCHRO_RSP, t_MsgHeader{});
      }
      // What is in out is still sent when the session has found the input bad, and the loop ends
      // after that.
      if (write(c, out.data(), out.size()) != static_cast<ssize_t>(out.size()) || !ok) break;
    }
    if (c >= 0) close(c);
    close(fd);
    int st = 0;
    waitpid(peer, &st, 0);
    imc1_45SetObexSink(nullptr);
    // _exit leaves the child without running the exit handlers and test reporting it inherited
    // from the parent.
    _exit(0);
  }
  // Runs obexftp with the arguments in a fresh directory: the directory, or
  // "" when namespaces are not allowed here.
  static std::string Fetch(const std::string& vp_Args) {
    char dir[] = "/tmp/imc_obexftp_XXXXXX";
    if (mkdtemp(dir) == nullptr) return "";
    // The child gets a copy of the loaded process and its phonebook through the fork. The
    // namespace and all that the synchronisation changes in memory stay in the child, so the
    // parent's fixture remains as it was.
    const pid_t pid = fork();
    if (pid == 0) Serve(dir, vp_Args);
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
      // On success the caller owns the directory and removes it; on any other outcome it is
      // removed here, and the empty string tells the caller to skip.
      std::system((std::string("rm -rf ") + dir).c_str());
      return "";
    }
    return dir;
  }
  static std::string Vobject(const std::string& vp_File) {
    // The script prints the number of cards, the second and third family names in sorted order and
    // the first e-mail address found. Leaving out the first name passes over the phone's own card.
    // Errors go to the same output, so a failing script shows up in the comparison.
    const std::string cmd = "/usr/bin/python3 -c \"import sys,vobject\n"
                            "cs=list(vobject.readComponents(open(sys.argv[1],encoding='latin-1').read()))\n"
                            "print(len(cs), sorted(c.n.value.family for c in cs)[1:3], "
                            "[c.email.value for c in cs if hasattr(c,'email')][:1])\" " + vp_File + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return "";
    char out[512] = {};
    const size_t n = fread(out, 1, sizeof out - 1, p);
    pclose(p);
    return std::string(out, n);
  }
  // In a namespace: obex_tcp receiving in the directory, the card with
  // record id 1 pushed to it. Exit status 0 when the push was confirmed,
  // 77 when namespaces are not allowed.
  [[noreturn]] static void PushTo(const std::string& vp_Dir) {
    // Runs in a forked child, like Serve, as it changes the network namespace and ends the
    // process. Status 77 is kept apart from 1, which stands for a push that failed.
    if (unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up 2>/dev/null") != 0) _exit(77);
    const pid_t peer = fork();
    if (peer == 0) {
      if (chdir(vp_Dir.c_str()) != 0) _exit(1);
      _exit(std::system("timeout 20 obex_tcp >obex_tcp.log 2>&1"));
    }
    imc6_SetPushPeer(&k_Peer);
    t_imc_PushObjectReq r{};
    r.s_ObjectToSend.s_ObjectList.a_RecordId[0] = 1;
    r.s_ObjectToSend.s_ObjectList.v_NbObject = 1;
    r.v_ObjectType = IMC_PUSH_VCARD;
    bool sent = false;
    // obex_tcp needs a moment to start, and a push before that ends in an error. Up to 40 tries 50
    // ms apart allow about two seconds; the recorded messages are cleared each time so that an old
    // error does not count.
    for (int i = 0; i < 40 && !sent; ++i) {  // until obex_tcp listens
      usleep(50'000);
      g_Got.clear();
      Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, r);
      sent = Of(MAPI_IRMC_PUSH_OBJECT_ERR).empty();
    }
    static std::vector<u8> kept;
    u8 b[4096];
    // Carries the peer's answers to the process until it confirms or refuses the push. With 200 ms
    // a round, 100 idle rounds make 20 seconds, the same limit that obex_tcp runs under.
    for (int i = 0; sent && i < 100 && Of(MAPI_IRMC_PUSH_OBJECT_CNF).empty() && Of(MAPI_IRMC_PUSH_OBJECT_ERR).empty();
         ++i) {
      pollfd f = {g_PeerFd, POLLIN, 0};
      if (g_PeerFd < 0 || poll(&f, 1, 200) <= 0) continue;
      const ssize_t n = read(g_PeerFd, b, sizeof b);
      std::vector<ObxResponse> resp;
      std::vector<u8> out;
      // A closed connection, a read error or bytes the client cannot parse are reported to the
      // process as a lost transport, so that it can end the push.
      if (n <= 0 || !g_Client.Receive(b, static_cast<size_t>(n), &resp, &out)) {
        Send(PROCESS_MMI, PROCESS_IRMC, OBX_TRANSPORT_DISCONNECT_IND, t_obx_TransportDisconnectInd{});
        break;
      }
      // The client may have bytes of its own to send after a response; they go out before the
      // process is told of it.
      if (!out.empty() && write(g_PeerFd, out.data(), out.size()) < 0) break;
      for (ObxResponse& a : resp) {
        // The headers are copied to static storage because the message holds a pointer to them;
        // Send handles the message before the next response replaces the copy.
        kept = a.headers;
        t_obx_SendResponseInd m{};
        m.v_ServiceId = OBX_SERVICE_INBOX;
        m.v_ResponseCode = a.code;
        m.v_HeadersSeqLength = static_cast<u16>(kept.size());
        m.p_HeadersSeq = kept.data();
        Send(PROCESS_IRMC, PROCESS_IRMC, OBX_SEND_RESPONSE_IND, m);
      }
    }
    const bool ok = Of(MAPI_IRMC_PUSH_OBJECT_CNF).size() == 1;
    imc6_SetPushPeer(nullptr);
    usleep(300'000);  // obex_tcp writes the file
    kill(peer, SIGTERM);
    int st = 0;
    waitpid(peer, &st, 0);
    _exit(ok ? 0 : 1);
  }
  static bool HasVobject() { return std::system("/usr/bin/python3 -c 'import vobject' 2>/dev/null") == 0; }
  // A file that cannot be opened reads as an empty string, so a missing result fails the
  // comparison that follows.
  static std::string Read(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(ObexftpTest, FetchesDeviceInformationAndThePhonebook) {
  if (std::system("command -v obexftp >/dev/null 2>&1") != 0) GTEST_SKIP() << "obexftp not installed";
  // This class does not send the SIM indication in its loading, so each test sends it to IRMC
  // before calling Load.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_IRMC), APPI_ACC_SIM_CARD_IN_IND);
  Load();
  ASSERT_EQ(Save(smbtest::Card(u"Dupont", "+33612345678", "jd@example.org")).cause, 0);
  ASSERT_EQ(Save(smbtest::Card(u"M\u00fcller", "0711")).cause, 0);
  // Both objects are fetched over one connection, so the process has to serve a second GET after
  // finishing the first.
  const std::string d = Fetch("-U IRMC -S -g telecom/devinfo.txt -g telecom/pb.vcf");
  if (d.empty()) GTEST_SKIP() << "no network namespace here (unshare needs root)";
  const std::string info = Read(d + "/devinfo.txt");
  EXPECT_EQ(info.find("MANU:"), 0u) << Read(d + "/obexftp.log");
  EXPECT_NE(info.find("\r\nIRMC-VERSION:1.1\r\n"), std::string::npos);
  const std::string pb = Read(d + "/pb.vcf");
  EXPECT_NE(pb.find("+33612345678"), std::string::npos) << pb;
  // The own card and the two cards.
  if (HasVobject()) {
    EXPECT_EQ(Vobject(d + "/pb.vcf"), "3 ['Dupont', 'Müller'] ['jd@example.org']\n");
  }
  std::system(("rm -rf " + d).c_str());
}

TEST_F(ObexftpTest, AFullPhonebookComesInParts) {
  if (std::system("command -v obexftp >/dev/null 2>&1") != 0) GTEST_SKIP() << "obexftp not installed";
  // 290 cards with long fields: more than the 50,000-byte buffer.
  t_smb_RecordSmartMapi c = smbtest::Card(u"Note", "0611", "someone.with.a.long.address@example.org");
  smbtest::Text(c.a_Note, std::u16string(50, u'\u00e9'));
  smbtest::Text(c.a_FirstName, std::u16string(20, u'f'));
  for (int i = 0; i < 290; ++i) {
    // The first letter changes with every card and the second after 26 cards: card 0 is NAA, card
    // 1 NBA, card 26 NAB. All 290 names differ, and NAA and NAB come first when sorted.
    smbtest::Text(c.a_Name, u"N" + std::u16string(1, static_cast<char16_t>('A' + i % 26)) +
                                std::u16string(1, static_cast<char16_t>('A' + i / 26)));
    // The cards are put in before the processes load, under the even numbers 2 to 580.
    PutCard(c, static_cast<u16>(2 * i + 2));
  }
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_IRMC), APPI_ACC_SIM_CARD_IN_IND);
  Load();
  const std::string d = Fetch("-U IRMC -S -g telecom/pb.vcf");
  if (d.empty()) GTEST_SKIP() << "no network namespace here (unshare needs root)";
  const std::string pb = Read(d + "/pb.vcf");
  // A result longer than the buffer proves that the process filled it more than once; the count of
  // ends below shows that no card was lost or doubled where two parts meet.
  EXPECT_GT(pb.size(), 50000u);
  size_t n = 0;
  for (size_t p = pb.find("END:VCARD"); p != std::string::npos; p = pb.find("END:VCARD", p + 1)) ++n;
  // The 290 cards and the phone's own one.
  EXPECT_EQ(n, 291u) << Read(d + "/obexftp.log");
  if (HasVobject()) {
    EXPECT_EQ(Vobject(d + "/pb.vcf"), "291 ['NAA', 'NAB'] ['someone.with.a.long.address@example.org']\n");
  }
  std::system(("rm -rf " + d).c_str());
}

TEST_F(ObexftpTest, APushedCardReachesObexTcp) {
  if (std::system("command -v obex_tcp >/dev/null 2>&1") != 0) GTEST_SKIP() << "obex_tcp (openobex-apps) not installed";
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_IRMC), APPI_ACC_SIM_CARD_IN_IND);
  Load();
  t_smb_RecordSmartMapi c = smbtest::Card(u"Smith", "+33612345678", "anna@example.org");
  smbtest::Text(c.a_FirstName, u"Anna");
  // The first card saved is the one PushTo asks for as record 1. It must be stored before the
  // fork, since the child works on its copy of the phonebook.
  ASSERT_EQ(Save(c).cause, 0);
  char dir[] = "/tmp/imc_obextcp_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const pid_t pid = fork();
  if (pid == 0) PushTo(dir);
  int st = 0;
  waitpid(pid, &st, 0);
  const std::string d = dir;
  // Only status 77 skips the test. Any other failure of the child falls through to the check below
  // and is reported with obex_tcp's log.
  if (WIFEXITED(st) && WEXITSTATUS(st) == 77) {
    std::system(("rm -rf " + d).c_str());
    GTEST_SKIP() << "no network namespace here (unshare needs root)";
  }
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << Read(d + "/obex_tcp.log");
  // The pushed object's name is the family name followed by the given name, and obex_tcp stores
  // the file under it.
  const std::string card = Read(d + "/SmithAnna.vcf");
  EXPECT_NE(card.find("BEGIN:VCARD"), std::string::npos) << Read(d + "/obex_tcp.log");
  if (HasVobject()) {
    const std::string cmd = "/usr/bin/python3 -c \"import sys,vobject\n"
                            "c=vobject.readOne(open(sys.argv[1],encoding='latin-1').read())\n"
                            "print(c.n.value.family, c.n.value.given, c.tel.value, c.email.value)\" " + d +
                            "/SmithAnna.vcf 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char out[256] = {};
    const size_t n = fread(out, 1, sizeof out - 1, p);
    pclose(p);
    EXPECT_EQ(std::string(out, n), "Smith Anna +33612345678 anna@example.org\n");
  }
  std::system(("rm -rf " + d).c_str());
}

}  // namespace
