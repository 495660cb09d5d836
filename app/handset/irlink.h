// The running handset's infrared port: OBEX on a TCP socket in the port's
// place, one peer at a time. The peer's operations go to the IrMC process,
// its answers back to the peer.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "harness.h"
#include "obxclient.h"
#include "obxsession.h"

namespace runner {

class IrLink {
 public:
  ~IrLink();
  // Listens on 127.0.0.1:port; false (and why) when it cannot.
  bool Listen(u16 vp_Port, std::string* pp_Error);
  // Between runs of the handset: takes a waiting peer, hands its completed
  // operations to IRMC, writes IRMC's answers; a peer that closes or breaks
  // the framing ends its transport.
  void Poll(harness::Handset& rp_Handset);
  // The peer the handset pushes to (HOST:PORT, IPv4 or a name); the
  // infrared medium is there from then on. False (and why) on a bad
  // address.
  bool Peer(const std::string& vp_Host, u16 vp_Port, std::string* pp_Error);
  // The medium with no peer of its own to push to (a server only).
  void Medium();
  // Bytes wait on one of the sockets, or answers for the peer.
  bool Ready() const;
  bool Active() const { return listen_ >= 0 || client_; }

 private:
  void Drop(harness::Handset& rp_Handset);
  void PollClient(harness::Handset& rp_Handset);
  int listen_ = -1;
  int peer_ = -1;
  bool client_ = false;
  ObxSession session_;
};

}  // namespace runner
