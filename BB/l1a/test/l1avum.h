// The handset's options for a run on the test network's virtual Um: real
// time, the network's groups, port and carrier, the GSMTAP capture in the
// network's folder under the given name; the wait for the frame lock.
#pragma once

#include <string>

#include "harness.h"
#include "netlab.h"

namespace l1avum {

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

// Runs until the frame clock is locked to the network's downlink, at most
// max_ns (a loaded machine's network may take more than the boot's second).
inline bool WaitLocked(harness::Handset& h, u64 max_ns = 5'000'000'000ull) {
  return h.RunUntil([&h] { return h.Vum()->Lock().Locked(); }, max_ns);
}

}  // namespace l1avum
