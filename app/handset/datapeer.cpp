#include "datapeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hostcelliwf.h"
#include "hostdspair.h"

namespace runner {

DataPeer::~DataPeer() {
  if (v_Fd >= 0) close(v_Fd);
  if (v_Listen >= 0) close(v_Listen);
}

bool DataPeer::Open(const DataPeerTarget& rp_Target, u16 vp_LossPerMille, std::string* pp_Where,
                    std::string* pp_Why) {
  hostair_IwfReset();
  hostair_IwfFaults().v_LossUpPerMille = hostair_IwfFaults().v_LossDownPerMille = vp_LossPerMille;
  hostdsp_SetDataPeer(hostair_IwfFrame);
  switch (rp_Target.kind) {
    case DataPeerTarget::kNone:
      return true;
    case DataPeerTarget::kLoop:
      hostair_IwfLoop(true);
      *pp_Where = "the far end echoes";
      return true;
    case DataPeerTarget::kPty: {
      const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname(fd) == nullptr) {
        *pp_Why = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
      }
      v_Fd = fd;
      *pp_Where = ptsname(fd);
      return true;
    }
    case DataPeerTarget::kTcp: {
      const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in sa{};
      sa.sin_family = AF_INET;
      sa.sin_port = htons(rp_Target.port);
      // Bound to loopback, so only programs on this host can connect.
      sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const int one = 1;
      if (s < 0 || setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
          bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(s, 1) != 0) {
        *pp_Why = "cannot listen on 127.0.0.1:" + std::to_string(rp_Target.port) + ": " + std::strerror(errno);
        if (s >= 0) close(s);
        return false;
      }
      v_Listen = s;
      *pp_Where = "tcp 127.0.0.1:" + std::to_string(rp_Target.port);
      return true;
    }
  }
  return false;
}

void DataPeer::Poll() {
  // Accepting only while v_Fd is free keeps it to one client; with nobody waiting accept4 gives
  // -1, which is also the value for no client.
  if (v_Listen >= 0 && v_Fd < 0) {
    v_Fd = accept4(v_Listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  }
  const std::vector<u8> got = hostair_IwfFarTake();
  if (v_Fd < 0) return;  // no client yet: the handset's octets go nowhere
  a_Out.insert(a_Out.end(), got.begin(), got.end());
  u8 buf[4096];
  for (;;) {
    const ssize_t n = read(v_Fd, buf, sizeof buf);
    if (n > 0) {
      hostair_IwfFarSend(std::vector<u8>(buf, buf + n));
      continue;
    }
    // A client gone (end of file or a reset): wait for the next one. A pty
    // without its slave open reads EIO and stays.
    if (v_Listen >= 0 && (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))) {
      // Octets still queued were meant for the client that left, so they are dropped with it and
      // the next one starts with an empty queue.
      close(v_Fd);
      v_Fd = -1;
      a_Out.clear();
      return;
    }
    break;
  }
  while (!a_Out.empty()) {
    const ssize_t n = write(v_Fd, a_Out.data(), a_Out.size());
    if (n <= 0) break;
    // A write may take only part: of 100 octets queued with 60 taken, 40 stay at the front for the
    // next try or the next Poll.
    a_Out.erase(a_Out.begin(), a_Out.begin() + n);
  }
}

}  // namespace runner
