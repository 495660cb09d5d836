// Short messages on the test network: TPDUs as the tests send and read
// them (text in the default alphabet, letters, digits and blanks only),
// the capture's SMS messages as tshark reads them. Test support only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostsim.h"
#include "rrmlab.h"

namespace smslab {

using Bytes = std::vector<u8>;

// A number as address digits: semi-octets, F-filled.
inline Bytes Digits(const std::string& number) {
  Bytes b((number.size() + 1) / 2, 0xFF);
  for (size_t i = 0; i < number.size(); ++i) {
    const u8 d = static_cast<u8>(number[i] - '0');
    b[i / 2] = i % 2 ? static_cast<u8>((b[i / 2] & 0x0F) | d << 4) : static_cast<u8>(0xF0 | d);
  }
  return b;
}

// Septets packed into octets, the first in the low bits.
inline Bytes Pack7(const std::string& text) {
  Bytes b((text.size() * 7 + 7) / 8, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t bit = i * 7;
    const unsigned v = static_cast<unsigned>(text[i] & 0x7F) << (bit % 8);
    b[bit / 8] |= static_cast<u8>(v);
    if (bit % 8 > 1) b[bit / 8 + 1] |= static_cast<u8>(v >> 8);
  }
  return b;
}

inline std::string Unpack7(const u8* p, size_t octets, size_t septets) {
  std::string s;
  for (size_t i = 0; i < septets && (i * 7) / 8 < octets; ++i) {
    const size_t bit = i * 7;
    unsigned v = p[bit / 8] >> (bit % 8);
    if (bit % 8 > 1 && bit / 8 + 1 < octets) v |= static_cast<unsigned>(p[bit / 8 + 1]) << (8 - bit % 8);
    s += static_cast<char>(v & 0x7F);
  }
  return s;
}

// SMS-SUBMIT: no validity period, reference 0, national number, the text.
inline Bytes Submit(const std::string& to, const std::string& text) {
  Bytes t = {0x01, 0x00, static_cast<u8>(to.size()), 0x81};
  const Bytes d = Digits(to), ud = Pack7(text);
  t.insert(t.end(), d.begin(), d.end());
  t.insert(t.end(), {0x00, 0x00, static_cast<u8>(text.size())});
  t.insert(t.end(), ud.begin(), ud.end());
  return t;
}

// The lab's service centre: +1234.
inline const Bytes kSc = {0x03, 0x91, 0x21, 0x43};

// CAPI_SMS_TRANSMIT_REQ over MM: bearer 0, L, the service centre, the TPDU.
inline Bytes TransmitReq(const Bytes& tpdu) {
  Bytes b = {0, static_cast<u8>(kSc.size() + tpdu.size())};
  b.insert(b.end(), kSc.begin(), kSc.end());
  b.insert(b.end(), tpdu.begin(), tpdu.end());
  return b;
}

// An SMS-DELIVER read: originator's digits and the text; ok false when the
// octets are not a whole DELIVER in the default alphabet without header.
struct Deliver {
  bool ok = false;
  std::string from, text;
};
inline Deliver ReadDeliver(const Bytes& t) {
  Deliver d;
  if (t.size() < 2 || (t[0] & 0x43) != 0x00) return d;
  const size_t n = t[1], at = 3 + (n + 1) / 2;
  if (at + 10 > t.size()) return d;
  for (size_t i = 0; i < n; ++i) d.from += static_cast<char>('0' + ((t[3 + i / 2] >> (i % 2 ? 4 : 0)) & 0x0F));
  if (t[at + 1] != 0x00) return d;  // DCS: default alphabet
  const size_t udl = t[at + 9], octets = (udl * 7 + 7) / 8;
  if (at + 10 + octets > t.size()) return d;
  d.text = Unpack7(&t[at + 10], octets, udl);
  d.ok = true;
  return d;
}

// The TPDU of CAPI_SMS_RECEIVE_IND {bearer, L, originator (SC) address,
// TPDU}; empty when the lengths do not hold.
inline Bytes ReceivedTpdu(const Bytes& ind) {
  if (ind.size() < 3 || ind[1] + 2u > ind.size() || ind[2] + 1u > ind[1]) return {};
  return Bytes(ind.begin() + 3 + ind[2], ind.begin() + 2 + ind[1]);
}

// The SMS messages of a capture as "U name" or "D name" (CP-DATA by the RP
// message it carries), in order.
inline std::vector<std::string> SmsMessages(const std::string& pcap) {
  std::vector<std::string> v;
  for (const rrmlab::Message& m : rrmlab::Messages(pcap)) v.push_back((m.up ? "U " : "D ") + m.name);
  return v;
}

// The causes of the network's RP-ERRORs in a capture, in order.
inline std::vector<int> NetworkRpCauses(const std::string& pcap) {
  std::vector<int> v;
  std::istringstream in(
      rrmlab::Run("tshark -n -r " + pcap + " -Y 'gsm_a.rp.msg_type == 5' -T fields -e gsm_a.rp.cause 2>/dev/null"));
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) v.push_back(std::atoi(line.c_str()));
  return v;
}

inline std::string Lines(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& l : v) s += "\n  " + l;
  return s;
}

// The runner binary as a second handset on the lab's card of 1002 (IMSI
// 001010000000002, its Ki), on the same cell, with its own GSMTAP capture
// (`pcap`); stopped by its process id. `vp_Tag` names its files in `vp_Dir`.
// With `vp_PcPort` its PC port listens on that TCP port for At().
class SecondHandset {
 public:
  SecondHandset(const char* pp_Binary, const std::string& vp_Dir, const std::string& vp_Tag, u16 vp_PcPort = 0)
      : port_(vp_PcPort) {
    std::string card(hostsim::DefaultProfileText());
    Replace(card, "ki 000102030405060708090a0b0c0d0e0f", "ki 101112131415161718191a1b1c1d1e1f");
    Replace(card, "data 08 09 10 10 00 00 00 00 10", "data 08 09 10 10 00 00 00 00 20");
    const std::string vl_Card = vp_Dir + "/card1002.sim", vl_Image = vp_Dir + "/" + vp_Tag + "1002.img";
    std::ofstream(vl_Card) << card;
    pcap = vp_Dir + "/" + vp_Tag + "_lab_1002.pcap";
    const std::string vl_Pc = port_ != 0 ? "tcp:" + std::to_string(port_) : "none";
    pid_ = fork();
    if (pid_ == 0) {
      // A new card at every start, whatever earlier runs left on it.
      execl(pp_Binary, pp_Binary, "--virtual-um", "239.193.23.1:4729", "--sim", vl_Card.c_str(), "--new-sim", "--uart0",
            vl_Pc.c_str(), "--screen", "none", "--image", vl_Image.c_str(), "--gsmtap-pcap", pcap.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~SecondHandset() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
      kill(pid_, SIGINT);
      waitpid(pid_, nullptr, 0);
    }
  }
  SecondHandset(const SecondHandset&) = delete;
  SecondHandset& operator=(const SecondHandset&) = delete;
  bool Started() const { return pid_ > 0; }
  std::string pcap;

  // One command line on the PC port: what came back up to its final OK or
  // ERROR line, or what came within `vp_Seconds` (the port connected on the
  // first call).
  std::string At(const std::string& vp_Line, int vp_Seconds = 30) {
    return Exchange(vp_Line + "\r", vp_Seconds, [](const std::string& got) {
      return got.find("\r\nOK\r\n") != std::string::npos || got.find("ERROR") != std::string::npos;
    });
  }
  // A command that asks for text (AT+CMGS in text mode): what came up to the
  // prompt "> ".
  std::string AtPrompt(const std::string& vp_Line, int vp_Seconds = 10) {
    return Exchange(vp_Line + "\r", vp_Seconds,
                    [](const std::string& got) { return got.find("> ") != std::string::npos; });
  }
  // Text after the prompt, ended by ctrl-Z: the command's answer.
  std::string AtText(const std::string& vp_Text, int vp_Seconds = 60) {
    return Exchange(vp_Text + "\x1a", vp_Seconds, [](const std::string& got) {
      return got.find("\r\nOK\r\n") != std::string::npos || got.find("ERROR") != std::string::npos;
    });
  }

 private:
  // The handset takes the PC port for AT commands only once the connection
  // has raised DTR; what the PC sends before that goes to the port's
  // earlier user and is lost. Like a PC program, the first connection
  // repeats "AT" until the port answers it.
  bool Connect() {
    for (int i = 0; fd_ < 0 && port_ != 0 && i < 100; ++i) {
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port_);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd_);
        fd_ = -1;
        usleep(100000);
      }
    }
    if (fd_ < 0) return false;
    for (int i = 0; i < 20 && !synced_; ++i) {
      synced_ = Read("AT\r", 1, [](const std::string& got) { return got.find("\r\nOK\r\n") != std::string::npos; })
                    .find("OK") != std::string::npos;
    }
    if (synced_) Read("", 1, [](const std::string&) { return false; });  // a late answer to a repeat
    return synced_;
  }
  template <typename Done>
  std::string Exchange(const std::string& vp_Out, int vp_Seconds, Done done) {
    if (!Connect()) return "";
    return Read(vp_Out, vp_Seconds, done);
  }
  template <typename Done>
  std::string Read(const std::string& vp_Out, int vp_Seconds, Done done) {
    if (write(fd_, vp_Out.data(), vp_Out.size()) != static_cast<ssize_t>(vp_Out.size())) return "";
    std::string got;
    const time_t end = time(nullptr) + vp_Seconds;
    while (time(nullptr) < end && !done(got)) {
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char b[1024];
      const ssize_t n = read(fd_, b, sizeof b);
      if (n <= 0) break;
      got.append(b, static_cast<size_t>(n));
    }
    return got;
  }
  static void Replace(std::string& s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
  }
  u16 port_;
  int fd_ = -1;
  bool synced_ = false;
  pid_t pid_ = -1;
};

}  // namespace smslab
