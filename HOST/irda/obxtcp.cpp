/*
 * Carries an OBEX session over a TCP connection. ObxServeOne accepts one peer, feeds what it reads
 * to a fresh session, passes each indication to the handler and writes the collected answers back.
 * The listening socket from ObxListen stays open and remains the caller's to close.
 */
#include "obxtcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const std::vector<u8>& b) {
  size_t p = 0;
  while (p < b.size()) {
    // write may take only part of the buffer, so the loop continues from where it stopped.
    const ssize_t n = write(fd, b.data() + p, b.size() - p);
    if (n <= 0) return false;
    p += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int ObxListen(const std::string& vp_Address, u16 vp_Port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(vp_Port);
  // inet_pton accepts only a numeric IPv4 address here, not a host name.
  if (inet_pton(AF_INET, vp_Address.c_str(), &a.sin_addr) != 1 ||
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int ObxServeOne(int vp_ListenFd, const ObxHandler& vp_Handler) {
  const int fd = accept(vp_ListenFd, nullptr, nullptr);
  if (fd < 0) return 0;
  ObxSession s;
  int operations = 0;
  u8 b[4096];
  for (;;) {
    const ssize_t n = read(fd, b, sizeof b);
    if (n <= 0) break;
    std::vector<ObxIndication> ind;
    std::vector<u8> out;
    const bool ok = s.Receive(b, static_cast<size_t>(n), &ind, &out);
    for (const ObxIndication& i : ind) {
      ++operations;
      const ObxAnswer a = vp_Handler(i);
      s.Respond(a.code, a.headers, &out);
    }
    // Written before ok is looked at, so the Bad Request answer to a framing error still goes out
    // before the close.
    if (!WriteAll(fd, out) || !ok) break;
  }
  close(fd);
  return operations;
}
