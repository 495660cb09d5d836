/*
 * Reads the description of a test network from the environment and receives its downlink blocks
 * from a UDP multicast group on loopback. Network keeps the first problem it finds as its error
 * text, and Downlink opens no socket unless the network is ready. Receive then waits for
 * datagrams, has ParseBlock decode them and passes over those that are malformed or uplink.
 */
#include "netlab.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace netlab {
namespace {

constexpr std::size_t kHeaderLen = 16;
constexpr std::uint8_t kVersion = 2;
constexpr std::uint8_t kTypeUm = 1;
constexpr std::uint16_t kUplinkFlag = 0x4000;
constexpr std::uint16_t kArfcnMask = 0x3fff;
constexpr int kIpMulticastAll = 49;
constexpr std::size_t kMaxDatagram = 2048;

std::string Var(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// 1..65535, or 0 when text is not such a number.
std::uint16_t Port(const std::string& text) {
  // Five digits at most keep v below 100000, so it cannot overflow; 65536 to 99999 are refused at
  // the end.
  if (text.empty() || text.size() > 5) return 0;
  unsigned long v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  return v <= 65535 ? static_cast<std::uint16_t>(v) : 0;
}

}  // namespace

Network::Network()
    : ns(Var("NETLAB_NS")), mode(Var("NETLAB_MODE")), dir(Var("NETLAB_DIR")),
      dl_group(Var("NETLAB_DL_GROUP")), ul_group(Var("NETLAB_UL_GROUP")),
      port(Port(Var("NETLAB_GSMTAP_PORT"))), arfcn(Port(Var("NETLAB_ARFCN"))),
      subscribers(Var("NETLAB_SUBSCRIBERS")) {
  in_addr a{};
  // The checks run in order and the first failure sets the text. Unset variables read as empty
  // strings, which fail here except for two: subscribers is not checked, and an empty timeslot
  // list means none.
  if (ns.empty() || dir.empty())
    error_ = "NETLAB_NS/NETLAB_DIR not set: run the test through its network fixture";
  else if (mode != "cs" && mode != "gprs")
    error_ = "NETLAB_MODE '" + mode + "' is neither cs nor gprs";
  else if (inet_pton(AF_INET, dl_group.c_str(), &a) != 1 || inet_pton(AF_INET, ul_group.c_str(), &a) != 1)
    error_ = "NETLAB_DL_GROUP/NETLAB_UL_GROUP are not IPv4 addresses";
  else if (port == 0 || arfcn == 0 || arfcn > kArfcnMask)
    error_ = "NETLAB_GSMTAP_PORT/NETLAB_ARFCN out of range";
  else if (!ParseTimeslots(Var("NETLAB_PDCH_TS"), pdch_ts))
    error_ = "NETLAB_PDCH_TS is not a list of timeslots 0 to 7";
}

bool ParseTimeslots(const std::string& text, std::uint8_t& mask) {
  std::uint8_t m = 0;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    // Digits stand at even places with commas between them; the last condition refuses a text of
    // even length, such as "4,". For "4,5" the bits 1 << 4 and 1 << 5 give 0x30. The caller's mask
    // is written only once the whole text has passed.
    if (text[i] < '0' || text[i] > '7' || (i + 1 < text.size() && text[i + 1] != ',') || i + 1 == text.size() - 1)
      return false;
    m = static_cast<std::uint8_t>(m | 1u << (text[i] - '0'));
  }
  mask = m;
  return true;
}

// The name is put in upper case, so "bsc" reads NETLAB_VTY_BSC; an unset variable ends as 0
// through Port.
std::uint16_t Network::Vty(const std::string& element) const {
  std::string name = "NETLAB_VTY_";
  for (char c : element) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Port(Var(name.c_str()));
}

bool ParseBlock(const std::uint8_t* data, std::size_t len, Block& out) {
  if (len < kHeaderLen || data[0] != kVersion || data[2] != kTypeUm) return false;
  // The header length counts 32-bit words, so 4 means 16 bytes. A longer header is accepted and
  // its extra bytes are skipped; one equal to len leaves an empty payload.
  std::size_t hdr = std::size_t{data[1]} * 4;
  if (hdr < kHeaderLen || hdr > len) return false;
  std::uint16_t arfcn = static_cast<std::uint16_t>(data[4] << 8 | data[5]);
  out.timeslot = data[3];
  // The field also carries the direction: 0x4367 is ARFCN 0x367 with the uplink flag set.
  out.arfcn = arfcn & kArfcnMask;
  out.uplink = (arfcn & kUplinkFlag) != 0;
  out.signal_dbm = static_cast<std::int8_t>(data[6]);
  out.snr_db = static_cast<std::int8_t>(data[7]);
  out.fn = std::uint32_t{data[8]} << 24 | std::uint32_t{data[9]} << 16 | std::uint32_t{data[10]} << 8 | data[11];
  out.sub_type = data[12];
  out.sub_slot = data[14];
  out.payload.assign(data + hdr, data + len);
  return true;
}

Downlink::Downlink(const Network& net) {
  if (!net.Ready()) {
    error_ = net.Error();
    return;
  }
  fd_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd_ < 0) {
    error_ = std::string("socket: ") + std::strerror(errno);
    return;
  }
  int one = 1, zero = 0;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(net.port);
  inet_pton(AF_INET, net.dl_group.c_str(), &sa.sin_addr);
  ip_mreq mreq{};
  mreq.imr_multiaddr = sa.sin_addr;
  mreq.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  const char* step = nullptr;
  // Address reuse must be set before bind to let several listeners share the group's port. Turning
  // IP_MULTICAST_ALL off limits delivery to groups this socket has joined itself, not those joined
  // by other sockets on the host.
  if (setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) < 0)
    step = "SO_REUSEADDR";
  else if (setsockopt(fd_, IPPROTO_IP, kIpMulticastAll, &zero, sizeof(zero)) < 0)
    step = "IP_MULTICAST_ALL";
  else if (bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) < 0)
    step = "bind";
  else if (setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) < 0)
    step = "IP_ADD_MEMBERSHIP";
  if (step) {
    // The text is built before close, which may change errno. Resetting fd_ makes Open report
    // false and keeps the destructor from closing it twice.
    error_ = std::string(step) + ": " + std::strerror(errno);
    close(fd_);
    fd_ = -1;
  }
}

Downlink::~Downlink() {
  if (fd_ >= 0) close(fd_);
}

bool Downlink::Receive(Block& out, int timeout_ms) {
  if (fd_ < 0) return false;
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::uint8_t buf[kMaxDatagram];
  for (;;) {
    // The wait is worked out anew each round, so signals and skipped datagrams do not extend the
    // deadline. A timeout of 0 returns false without polling.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    // MSG_TRUNC makes recv return the datagram's full length: one of 3000 bytes gives 3000,
    // exceeds the 2048-byte buffer and is dropped instead of being parsed cut short.
    ssize_t n = recv(fd_, buf, sizeof(buf), MSG_TRUNC);
    if (n < 0 || static_cast<std::size_t>(n) > sizeof(buf)) continue;  // error or oversized: not a block
    // A skipped uplink block has already overwritten out, so its contents count only when true is
    // returned.
    if (ParseBlock(buf, static_cast<std::size_t>(n), out) && !out.uplink) return true;
  }
}

}  // namespace netlab
