// OBEX client of the infrared stand-in: IRMC's push operations become
// packets for the peer (CONNECT with version, flags and packet size; a Body
// too long for the peer's packet size goes as several PUTs, the Continue
// answers to all but the last kept inside), and the peer's byte stream is
// cut into responses, each with its raw header sequence.
#pragma once

#include <deque>
#include <vector>

#include "obx.h"
#include "obxsession.h"

struct ObxResponse {
  u8 code;                  // without the final bit
  std::vector<u8> headers;  // raw header sequence
};

class ObxClient {
 public:
  static constexpr u16 kOwnMaxPacket = ObxSession::kOwnMaxPacket;

  // One operation of IRMC: its packets; the first goes out now (bytes in
  // *out), the others as the peer asks for them.
  void Request(const t_obx_SendOperationReq& rp_Op, std::vector<u8>* out);
  // Bytes from the peer. Each completed response that ends an operation is
  // handed over (*resp); those that only ask for the next piece send it.
  // False on a framing error or a response nothing waited for: the
  // transport is to be closed.
  bool Receive(const u8* data, size_t n, std::vector<ObxResponse>* resp, std::vector<u8>* out);

  bool Waiting() const { return waiting_; }
  u16 PeerMaxPacket() const { return peer_max_; }

 private:
  std::vector<u8> in_;
  std::deque<std::vector<u8>> pending_;  // further pieces of the operation
  bool waiting_ = false;
  bool connect_ = false;
  u16 peer_max_ = ObxSession::kMinPacket;
};
