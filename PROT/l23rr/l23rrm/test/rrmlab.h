// RR in the whole handset on the test network's cell over virtual Um, in
// real time: the handset's options, the network elements' VTYs and logs,
// and the capture of the run read back by tshark.
//
//   netlab::Network net;
//   Start(rrmlab::Options(net, "my_test.pcap"));   // an RrHandset
//   ...
//   EXPECT_EQ(rrmlab::Malformed(rrmlab::Capture(net, "my_test.pcap")), "");
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "netlab.h"

namespace rrmlab {

inline harness::Options Options(const netlab::Network& net, const std::string& pcap_name) {
  harness::Options o;
  o.real_time = true;
  o.virtual_um = true;
  o.vum.v_DownGroup = net.dl_group;
  o.vum.v_UpGroup = net.ul_group;
  o.vum.v_DownPort = o.vum.v_UpPort = net.port;
  o.vum.a_Carriers = {{net.arfcn, 63, -60}};
  o.gsmtap_pcap = net.dir + "/" + pcap_name;
  return o;
}

inline std::string Capture(const netlab::Network& net, const std::string& pcap_name) {
  return net.dir + "/" + pcap_name;
}

// What a command prints on its output (and its errors, unless it
// redirects them itself).
inline std::string Run(const std::string& cmd) {
  std::string out;
  FILE* f = popen((cmd.find("2>") == std::string::npos ? cmd + " 2>&1" : cmd).c_str(), "r");
  if (f == nullptr) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f)) out += buf;
  pclose(f);
  return out;
}

// VTY commands on a network element, with what it answered.
inline std::string Vty(const netlab::Network& net, const std::string& element, const std::string& cmd) {
  return Run("python3 " FW_SOURCE_DIR "/tools/netlab/netlab.py vty --dir " + net.dir + " " + element + " '" + cmd +
             "'");
}

// An element's log as written so far.
inline std::string Log(const netlab::Network& net, const std::string& element) {
  std::ifstream in(net.dir + "/log/" + element + ".log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool TsharkInstalled() { return Run("command -v tshark").find("tshark") != std::string::npos; }

// The frames tshark marks malformed, one a line: number and protocols
// (empty when there is none).
inline std::string Malformed(const std::string& pcap) {
  return Run("tshark -n -r " + pcap + " -Y _ws.malformed -T fields -e frame.number -e frame.protocols 2>/dev/null");
}

// A layer-3 message of the capture as tshark reads it: uplink or not, its
// name ("Location Updating Request"), the send sequence number of an MM,
// CC or SS message (-1 without).
struct Message {
  bool up;
  std::string name;
  int nsd;
};
inline std::vector<Message> Messages(const std::string& pcap) {
  const std::string out = Run("tshark -n -r " + pcap +
                              " -Y 'gsm_a.dtap.msg_rr_type or gsm_a.dtap.msg_mm_type or gsm_a.dtap.msg_cc_type or "
                              "gsm_a.dtap.msg_ss_type or gsm_a.dtap.msg_sms_type' -T fields -E separator=/t "
                              "-e gsmtap.uplink -e gsm_a.dtap.seq_no -e _ws.col.Info 2>/dev/null");
  std::vector<Message> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    Message m{line.substr(0, t1) == "1", line.substr(t2 + 1), -1};
    if (t2 > t1 + 1) m.nsd = std::atoi(line.substr(t1 + 1, t2 - t1 - 1).c_str());
    // The name after the protocol's mark, "(MM) ", trailing blanks off.
    const size_t p = m.name.rfind(") ");
    if (p != std::string::npos) m.name = m.name.substr(p + 2);
    while (!m.name.empty() && m.name.back() == ' ') m.name.pop_back();
    v.push_back(m);
  }
  return v;
}

// The messages wanted ("U name" or "D name") appear in this order among
// the others; the first missing one, or empty.
inline std::string MissingInOrder(const std::vector<Message>& got, const std::vector<std::string>& want) {
  size_t i = 0;
  for (const Message& m : got)
    if (i < want.size() && want[i] == std::string(m.up ? "U " : "D ") + m.name) ++i;
  return i < want.size() ? want[i] : "";
}

}  // namespace rrmlab
