// The far end of the network's interworking function on the runner: the
// octets of a data call's far end on a pseudo-terminal of their own, on a
// TCP port (one client at a time), or looped back.
//
//   runner::DataPeer peer;
//   std::string where, why;
//   if (!peer.Open({DataPeerTarget::kPty, 0}, 0, &where, &why)) ...;   // where: /dev/pts/N
//   while (running) { peer.Poll(); handset.RunFor(slice); }
#pragma once

#include <string>
#include <vector>

#include "runopts.h"

namespace runner {

class DataPeer {
 public:
  ~DataPeer();
  // Turns the interworking function on for the DSP stand-in and attaches
  // its far end; false with the reason when the pty or port cannot be had.
  // vp_LossPerMille of the frames are lost each way.
  bool Open(const DataPeerTarget& rp_Target, u16 vp_LossPerMille, std::string* pp_Where, std::string* pp_Why);
  // Moves what waits both ways (never blocks).
  void Poll();

 private:
  int v_Listen = -1;  // tcp: the listening socket
  int v_Fd = -1;      // pty master or the connected client
  std::vector<u8> a_Out;  // octets for the far end not written yet
};

}  // namespace runner
