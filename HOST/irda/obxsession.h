// OBEX session of the infrared stand-in: cuts the peer's byte stream into
// OBEX packets, answers what the session owns (CONNECT's Target, packets
// too long, the rest of a split body) and hands every other operation to
// IRMC as an indication with its raw header sequence; IRMC's responses go
// out with the final bit, a directed CONNECT's with Who and Connection Id,
// bodies split to the peer's packet size.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "obx.h"

struct ObxIndication {
  u8 service;
  u8 code;
  std::vector<u8> headers;  // raw header sequence
};

using ObxHeaders = std::vector<std::pair<u8, std::vector<u8>>>;

class ObxSession {
 public:
  static constexpr u16 kOwnMaxPacket = 0x2000;
  static constexpr u16 kMinPacket = 255;
  static constexpr const char* kSyncTarget = "IRMC-SYNC";
  static constexpr u32 kConnectionId = 1;

  // Bytes from the peer. Completed packets become indications or are
  // answered at once (bytes in *out). False on a framing error: the
  // transport is to be closed (an answer may be in *out).
  bool Receive(const u8* data, size_t n, std::vector<ObxIndication>* ind, std::vector<u8>* out);
  // IRMC's response (code without the final bit) to the last indication.
  void Respond(u8 code, const ObxHeaders& headers, std::vector<u8>* out);

  bool Connected() const { return connected_; }
  u8 Service() const { return service_; }
  u16 PeerMaxPacket() const { return peer_max_; }

 private:
  void Packet(const u8* p, u16 n, std::vector<ObxIndication>* ind, std::vector<u8>* out);
  void Send(u8 code, const std::vector<u8>& prefix, const ObxHeaders& headers, std::vector<u8>* out);
  void NextPiece(std::vector<u8>* out);

  std::vector<u8> in_;
  bool connected_ = false;
  bool directed_ = false;
  u8 service_ = OBX_SERVICE_INBOX;
  u8 last_op_ = 0;
  u16 peer_max_ = kMinPacket;
  // The rest of a body too long for one packet, and the answer it ends with.
  std::vector<u8> rest_;
  u8 rest_id_ = 0;
  u8 rest_code_ = 0;
};

// OBEX headers of a sequence; false when one runs past it.
bool ObxSplitHeaders(const std::vector<u8>& seq, ObxHeaders* out);
