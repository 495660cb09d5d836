// The CM layer's side of tests on the test network (tools/netlab): the
// SS supervisor's USSD requests and confirmations as the router carries
// them, the facilities of a capture as tshark's MAP dissector reads them,
// and a second handset process on subscriber 1002 for calls.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "rrmlab.h"

extern "C" char** environ;

namespace cmlab {

using Bytes = std::vector<u8>;

// CAPI_SS_FACILITY_REQ: an invoke of processUnstructuredSS-Request (59),
// DCS 0x0F, the string packed in 7 bits.
inline Bytes UssdRequest(const Bytes& packed) {
  Bytes b = {0xA1, 59, 0, 0, 0, 0, 0, 1, 0x0F, static_cast<u8>(packed.size())};
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

// Parameter n of a CAPI_SS_FACILITY_CNF body: 0 and 1 are its first two
// octets, from 2 on the variable ones (length, octets); empty when absent
// or cut short.
inline Bytes Parameter(const Bytes& body, size_t n) {
  if (n < 2) return n < body.size() ? Bytes{body[n]} : Bytes{};
  size_t at = 2;
  for (size_t i = 2; at < body.size(); ++i) {
    const size_t len = body[at];
    if (at + 1 + len > body.size()) return {};
    if (i == n) return Bytes(body.begin() + at + 1, body.begin() + at + 1 + len);
    at += 1 + len;
  }
  return {};
}

// Characters packed in 7 bits, unpacked (a CR padding the last octet
// dropped); the default alphabet read as ASCII, which holds for letters,
// digits, blank and "*#".
inline std::string Unpack7(const Bytes& packed) {
  std::string s;
  const size_t n = packed.size() * 8 / 7;
  for (size_t i = 0; i < n; ++i) {
    const size_t bit = i * 7, at = bit / 8, shift = bit % 8;
    unsigned v = packed[at] >> shift;
    if (shift > 1 && at + 1 < packed.size()) v |= packed[at + 1] << (8 - shift);
    s.push_back(static_cast<char>(v & 0x7F));
  }
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

// A facility component of a capture's CC or SS message as tshark reads it
// under gsm_map: uplink or not, the component's kind (1 invoke, 2 return
// result, 3 return error, 4 reject), its operation or error code (-1
// without), the USSD text (empty without).
struct Facility {
  bool up;
  int component;
  int code;
  std::string text;
};
// As text, one a line: "U 1 59 *#100#".
inline std::string Text(const std::vector<Facility>& v) {
  std::string s;
  for (const Facility& f : v)
    s += std::string(f.up ? "U " : "D ") + std::to_string(f.component) + " " + std::to_string(f.code) + " " + f.text +
         "\n";
  return s;
}
inline std::vector<Facility> Facilities(const std::string& pcap) {
  const std::string out =
      rrmlab::Run("tshark -n -r " + pcap +
                  " -Y gsm_map -T fields -E separator=/t -E occurrence=f -e gsmtap.uplink -e gsm_map.old.Component "
                  "-e gsm_old.localValue -e gsm_map.ussd_string 2>/dev/null");
  std::vector<Facility> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream cols(line);
    std::string c;
    while (std::getline(cols, c, '\t')) f.push_back(c);
    f.resize(4);
    v.push_back({f[0] == "1", f[1].empty() ? 0 : std::stoi(f[1]), f[2].empty() ? -1 : std::stoi(f[2]), f[3]});
  }
  return v;
}

// The values of a field in the capture's packets that pass a display
// filter, one a line.
inline std::string Field(const std::string& pcap, const std::string& filter, const std::string& field) {
  return rrmlab::Run("tshark -n -r " + pcap + " -Y '" + filter + "' -T fields -e " + field + " 2>/dev/null");
}

// A second handset (cm_lab_peer: subscriber 1002, answering a call) as a
// process of its own in the network's namespace, its progress lines read
// as they come; ended by its id when the test is done.
class Peer {
 public:
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool Start(const std::string& program, const std::vector<std::string>& env) {
    int p[2];
    if (pipe(p) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    posix_spawn_file_actions_addclose(&fa, p[0]);
    std::vector<std::string> vars(env);
    for (char** e = environ; *e != nullptr; ++e) vars.push_back(*e);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string prog = program;
    char* argv[] = {prog.data(), nullptr};
    const int rc = posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(p[1]);
    fd_ = p[0];
    fcntl(fd_, F_SETFL, O_NONBLOCK);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }
  // Takes what the peer wrote; true once it said that word.
  bool Said(const std::string& word) {
    char buf[4096];
    ssize_t n;
    while (fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) > 0) out_.append(buf, static_cast<size_t>(n));
    return out_.find("peer: " + word + "\n") != std::string::npos;
  }
  // Waits (wall clock) for a word; false when the peer failed or ended.
  bool WaitFor(const std::string& word, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (Said(word)) return true;
      if (Said("failed") || Ended()) return false;
      usleep(100'000);
    }
    return false;
  }
  // Gone at once, as a handset whose battery is pulled (SIGKILL, by its id).
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool Ended() {
    if (pid_ <= 0) return true;
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) pid_ = -1;
    return pid_ <= 0;
  }
  // What it wrote, its progress lines only.
  std::string Progress() {
    Said("");
    std::string p;
    for (size_t at = 0; (at = out_.find("peer: ", at)) != std::string::npos; at += 6)
      p += out_.substr(at, out_.find('\n', at) - at) + "; ";
    return p;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string out_;
};

}  // namespace cmlab
