// RR in the whole handset on the test network's cell over virtual Um, in
// real time, the test in MM's place: the handset's options, the network
// elements' VTYs and logs, and the capture of the run read back by tshark.
//
//   class MyTest : public rrmlab::LabHandset {};
//   TEST_F(MyTest, X) {
//     netlab::Network net;
//     ASSERT_TRUE(net.Ready()) << net.Error();
//     StartOn(net, "my_test.pcap");
//     Activate();
//     ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 60 * kSecond)) << Trail();
//     EXPECT_EQ(fixture_Tshark(rrmlab::Capture(net, "my_test.pcap"), rrmlab::kMalformed),
//               std::vector<std::string>{});  // fixture_Tshark: l3dissect.h
//   }
#pragma once

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "netlab.h"
#include "rrmhandset.h"

namespace rrmlab {

inline harness::Options Options(const netlab::Network& net, const std::string& pcap_name) {
  harness::Options o;
  o.real_time = true;
  o.virtual_um = true;
  o.vum.v_DownGroup = net.dl_group;
  o.vum.v_UpGroup = net.ul_group;
  o.vum.v_DownPort = o.vum.v_UpPort = net.port;
  o.vum.a_Carriers = {{net.arfcn, 63, -60}};
  // The network's PDCH timeslots (netlab.env): uplink blocks go there as
  // PDTCH and PACCH, not as TCH/F.
  for (u8 tn = 0; tn < 8; ++tn)
    if (net.pdch_ts >> tn & 1) o.vum.a_Carriers[0].a_Ts[tn] = AIR_TS_PDCH;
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

// VTY commands on a network element in one session (a configuration's
// nodes), with what it answered.
inline std::string Vty(const netlab::Network& net, const std::string& element, const std::vector<std::string>& cmds) {
  std::string line = "python3 " FW_SOURCE_DIR "/tools/netlab/netlab.py vty --dir " + net.dir + " " + element;
  for (const std::string& c : cmds) line += " '" + c + "'";
  return Run(line);
}

// An element's log as written so far.
inline std::string Log(const netlab::Network& net, const std::string& element) {
  std::ifstream in(net.dir + "/log/" + element + ".log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// tshark's arguments for the frames it marks malformed: number and
// protocols, one a line.
inline constexpr const char* kMalformed = "-n -Y _ws.malformed -T fields -e frame.number -e frame.protocols";

inline bool TsharkInstalled() { return Run("command -v tshark").find("tshark") != std::string::npos; }

// The frames tshark marks malformed, one a line: number and protocols
// (empty when there is none).
inline std::string Malformed(const std::string& pcap) {
  return Run("tshark -r " + pcap + " " + kMalformed + " 2>/dev/null");
}

// A layer-3 message of the capture as tshark reads it: uplink or not, its
// name ("Location Updating Request", "RP-DATA (MS to Network)"), the send sequence number of an MM,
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
    // The name after the last protocol's mark, "(MM) ", "(RP) " (an SMS's
    // CP-DATA by the RP message it carries): the facility's summary
    // (" (GSM MAP) invoke ...") and trailing blanks off first.
    const size_t map = m.name.find(" (GSM MAP)");
    if (map != std::string::npos) m.name.erase(map);
    while (!m.name.empty() && m.name.back() == ' ') m.name.pop_back();
    const size_t p = m.name.rfind(") ");
    if (p != std::string::npos) m.name = m.name.substr(p + 2);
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

class LabHandset : public rrmhandset::RrHandset {
 protected:
  using Bytes = rrmhandset::Bytes;
  using Seen = rrmhandset::Seen;
  static constexpr u64 kSecond = rrmhandset::kSecond;

  // Powers the handset on, on the network's cell, its capture under that
  // name; it has the network's frame clock once this returns.
  void StartOn(const netlab::Network& net, const std::string& pcap_name) {
    Start(Options(net, pcap_name));
    ASSERT_TRUE(hs().RunUntil([this] { return hs().Vum()->Lock().Locked(); }, 5 * kSecond)) << "no downlink block";
  }
  static Bytes L3Of(const Seen& s) {
    if (s.body.size() < 2) return {};
    return Bytes(s.body.begin() + 2, s.body.begin() + 2 + std::min<size_t>(s.body[1], s.body.size() - 2));
  }
  void EstablishReq(const Bytes& l3) {
    Bytes b = {0, 0, static_cast<u8>(l3.size())};
    b.insert(b.end(), l3.begin(), l3.end());
    FromMm(RR_ESTABLISH_REQ, b);
  }
  void DataReq(const Bytes& l3) {
    Bytes b = {0, static_cast<u8>(l3.size())};
    b.insert(b.end(), l3.begin(), l3.end());
    FromMm(RR_DATA_REQ, b);
  }
  // The frame lock, what RR exchanged and the reports made, for a
  // failure's message.
  std::string Trail() const {
    std::string t = "\npowered " + std::to_string(hs().Powered()) + ", RR's messages:";
    if (hs().Vum() != nullptr) {
      const t_air_LockStats& l = hs().Vum()->Lock().Stats();
      t = "\nlock: acquisitions " + std::to_string(l.v_Acquisitions) + ", samples " + std::to_string(l.v_Samples) +
          ", outliers " + std::to_string(l.v_Outliers) + ", max " + std::to_string(l.v_MaxAbsNs) + " ns; received " +
          std::to_string(hs().Vum()->Received()) + t;
    }
    char b[48];
    for (const Seen& s : seen) {
      std::snprintf(b, sizeof b, " %u>%u:%04X", s.from, s.to, s.op);
      t += b;
    }
    t += "\nreports:";
    for (u32 i = 0; i < hs().GdCount(); ++i) {
      std::snprintf(b, sizeof b, " %08X/%u", hs().Gd(i).v_Code, hs().Gd(i).v_Level);
      t += b;
    }
    return t;
  }
  // The next MM message of the network (RR_DATA_IND) after the n seen, or
  // an empty one after max_ns.
  Bytes NextFromNetwork(size_t n, u64 max_ns) {
    if (!hs().RunUntil([&] { return Of(RR_DATA_IND).size() > n; }, max_ns)) return {};
    return L3Of(Of(RR_DATA_IND)[n]);
  }
};

}  // namespace rrmlab
