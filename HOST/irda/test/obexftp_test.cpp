// obexftp, unmodified, against the stand-in: it connects only to TCP port
// 650, so the test runs in a network namespace of its own. The test answers
// in IRMC's place and checks what reached it and how obexftp ended.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "obxtcp.h"

namespace {

struct Seen {
  std::vector<std::pair<u8, u8>> ops;  // service, code
  bool who = false;
};

ObxAnswer Irmc(const ObxIndication& i, Seen* seen) {
  seen->ops.emplace_back(i.service, i.code);
  if ((i.code & 0x7F) == OBX_OP_GET) {
    const std::string info = "MANU:Test\r\nMOD:Handset\r\n";
    return {OBX_RSP_SUCCESS, {{OBX_HI_END_OF_BODY, std::vector<u8>(info.begin(), info.end())}}};
  }
  if (i.code == OBX_OP_CONNECT || i.code == OBX_OP_DISCONNECT) return {OBX_RSP_SUCCESS, {}};
  return {OBX_RSP_NOT_IMPLEMENTED, {}};  // as IRMC answers any other operation
}

// Runs obexftp with the arguments against a stand-in in a fresh namespace;
// the child's exit status: 0 = obexftp succeeded and the operations seen
// match, 77 = skipped, else the failure.
int RunInNamespace(const std::string& vp_Args, u8 vp_Service, const std::vector<u8>& vp_Ops, bool vp_File) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up 2>/dev/null") != 0) _exit(77);
    const int fd = ObxListen("127.0.0.1", 650);
    if (fd < 0) _exit(77);
    Seen seen;
    int served = 0;
    std::thread t([&] { served = ObxServeOne(fd, [&](const ObxIndication& i) { return Irmc(i, &seen); }); });
    std::system(("timeout 20 obexftp -n 127.0.0.1 " + vp_Args + " >/dev/null 2>&1").c_str());
    shutdown(fd, SHUT_RDWR);  // an accept still waiting returns
    t.join();
    close(fd);
    // obexftp's exit status says nothing here (255 after a clean run): what
    // reached IRMC's place, and the file fetched, tell.
    std::string ops;
    for (const auto& o : seen.ops) ops += std::to_string(o.first) + ":" + std::to_string(o.second) + " ";
    if (served != static_cast<int>(seen.ops.size())) _exit(10);
    std::vector<std::pair<u8, u8>> want;
    for (u8 o : vp_Ops) want.emplace_back(vp_Service, o);
    if (seen.ops != want) {
      std::fprintf(stderr, "operations seen: %s\n", ops.c_str());
      _exit(11);
    }
    std::FILE* f = std::fopen("devinfo.txt", "rb");
    if (!vp_File) _exit(f == nullptr ? 0 : 12);
    if (f == nullptr) _exit(12);
    char b[100] = {};
    const size_t n = std::fread(b, 1, sizeof b - 1, f);
    std::fclose(f);
    std::remove("devinfo.txt");
    if (std::string(b, n) != "MANU:Test\r\nMOD:Handset\r\n") _exit(13);
    _exit(0);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 99;
}

TEST(ObexftpAgainstStandIn, ServicesByTarget) {
  if (std::system("command -v obexftp >/dev/null 2>&1") != 0) GTEST_SKIP() << "obexftp not installed";
  const struct {
    const char* args;
    u8 service;
    std::vector<u8> ops;
    bool file;
  } kCases[] = {
      {"-U IRMC -S -g telecom/devinfo.txt", OBX_SERVICE_SYNC,
       {OBX_OP_CONNECT, OBX_OP_GET_FINAL, OBX_OP_DISCONNECT}, true},
      // Without a Target obexftp walks folders: IRMC refuses its SETPATH
      // (0x51) and obexftp leaves without the GET.
      {"-U none -g telecom/devinfo.txt", OBX_SERVICE_INBOX, {OBX_OP_CONNECT, 0x85, OBX_OP_DISCONNECT}, false},
  };
  char dir[] = "/tmp/obexftp_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ASSERT_EQ(chdir(dir), 0);  // obexftp -g writes the file here
  for (const auto& c : kCases) {
    const int r = RunInNamespace(c.args, c.service, c.ops, c.file);
    if (r == 77) GTEST_SKIP() << "no network namespace here (unshare needs root)";
    EXPECT_EQ(r, 0) << c.args;
  }
  std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
