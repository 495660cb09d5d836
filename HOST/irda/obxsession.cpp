/*
 * Turns a peer's byte stream into whole OBEX packets and builds the response packets. Receive
 * buffers bytes and passes each complete packet to Packet, which either answers it directly or
 * appends an indication for the caller; the caller then answers through Respond, which reads the
 * operation code that Packet stored last. A response larger than the peer's packet size leaves its
 * remaining body in rest_, and later GETs drain it through NextPiece without reaching the caller.
 * Output is appended to the caller's buffer, so answers keep their order.
 */
#include "obxsession.h"

#include <algorithm>
#include <cstring>

namespace {

void Put16(std::vector<u8>* b, size_t at, u16 v) {
  (*b)[at] = static_cast<u8>(v >> 8);
  (*b)[at + 1] = static_cast<u8>(v);
}

// The top two bits of the id select the encoding: one value byte, four value bytes, or a two-byte
// big-endian length that counts the id and itself. Fixed-size values that are too short are padded
// with zeros, since the reader derives their size from the id alone.
void AddHeader(std::vector<u8>* b, u8 id, const std::vector<u8>& v) {
  b->push_back(id);
  switch (id & OBX_HI_KIND) {
    case OBX_HI_BYTE1: b->push_back(v.empty() ? 0 : v[0]); return;
    case OBX_HI_BYTE4:
      for (size_t i = 0; i < 4; ++i) b->push_back(i < v.size() ? v[i] : 0);
      return;
    default: {
      const u16 n = static_cast<u16>(v.size() + 3);
      b->push_back(static_cast<u8>(n >> 8));
      b->push_back(static_cast<u8>(n));
      b->insert(b->end(), v.begin(), v.end());
    }
  }
}

// Must agree with what AddHeader writes, because Respond decides from these sums whether a packet
// fits the peer.
size_t HeaderSize(u8 id, size_t len) {
  switch (id & OBX_HI_KIND) {
    case OBX_HI_BYTE1: return 2;
    case OBX_HI_BYTE4: return 5;
    default: return 3 + len;
  }
}

}  // namespace

// Appends to *out as it goes, so after a false return the headers before the broken one are still
// there.
bool ObxSplitHeaders(const std::vector<u8>& s, ObxHeaders* out) {
  size_t p = 0;
  while (p < s.size()) {
    const u8 id = s[p];
    size_t total;
    switch (id & OBX_HI_KIND) {
      case OBX_HI_BYTE1: total = 2; break;
      case OBX_HI_BYTE4: total = 5; break;
      default:
        if (s.size() - p < 3) return false;
        total = static_cast<size_t>(s[p + 1] << 8 | s[p + 2]);
        // The length counts its own three bytes; a smaller one would make the value range below
        // run backwards, and zero would never advance.
        if (total < 3) return false;
    }
    // Also catches a one-byte or four-byte header cut off at the end of the sequence.
    if (total > s.size() - p) return false;
    // Length-prefixed kinds have the lower id values, so one comparison separates three bytes of
    // prefix from a lone id byte.
    const size_t head = (id & OBX_HI_KIND) <= OBX_HI_BYTES ? 3 : 1;
    out->emplace_back(id, std::vector<u8>(s.begin() + static_cast<long>(p + head), s.begin() + static_cast<long>(p + total)));
    p += total;
  }
  return true;
}

bool ObxSession::Receive(const u8* data, size_t n, std::vector<ObxIndication>* ind, std::vector<u8>* out) {
  in_.insert(in_.end(), data, data + n);
  size_t p = 0;
  bool ok = true;
  // Three bytes are needed before the length can be read; anything less waits in in_ for the next
  // call.
  while (in_.size() - p >= 3) {
    const u16 len = static_cast<u16>(in_[p + 1] << 8 | in_[p + 2]);
    // Tested before the packet is complete, so a length of 0x2001 is refused from its first three
    // bytes rather than buffered.
    if (len < 3 || len > kOwnMaxPacket) {
      // Not a packet the session can take: Bad Request, and the link goes.
      const std::vector<u8> a = {static_cast<u8>(OBX_RSP_BAD_REQUEST | 0x80u), 0, 3};
      out->insert(out->end(), a.begin(), a.end());
      in_.clear();
      return false;
    }
    if (in_.size() - p < len) break;
    Packet(in_.data() + p, len, ind, out);
    p += len;
  }
  // Consumed packets are dropped in one go after the loop, as p indexes into in_ until then.
  in_.erase(in_.begin(), in_.begin() + static_cast<long>(p));
  return ok;
}

void ObxSession::Packet(const u8* p, u16 n, std::vector<ObxIndication>* ind, std::vector<u8>* out) {
  const u8 op = p[0];
  if (op == OBX_OP_CONNECT) {
    // Three bytes of packet header plus version, flags and the two-byte packet size make 7.
    if (n < 7) {
      Send(OBX_RSP_BAD_REQUEST, {}, {}, out);
      return;
    }
    const u16 mx = static_cast<u16>(p[5] << 8 | p[6]);
    std::vector<u8> seq(p + 7, p + n);
    ObxHeaders hs;
    if (!ObxSplitHeaders(seq, &hs)) {
      Send(OBX_RSP_BAD_REQUEST, {}, {}, out);
      return;
    }
    bool target = false, sync = false;
    for (const auto& h : hs) {
      if (h.first != OBX_HI_TARGET) continue;
      target = true;
      // Sizes are compared first, so a Target that is merely a prefix of the name, or longer than
      // it, does not match.
      sync = h.second.size() == std::strlen(kSyncTarget) &&
             std::memcmp(h.second.data(), kSyncTarget, h.second.size()) == 0;
    }
    if (target && !sync) {
      Send(OBX_RSP_FORBIDDEN, {0x10, 0, static_cast<u8>(kOwnMaxPacket >> 8), static_cast<u8>(kOwnMaxPacket)}, {},
           out);
      return;
    }
    // The floor of 255 keeps the subtraction of 6 in NextPiece positive: a peer announcing 100 is
    // treated as 255.
    peer_max_ = std::max<u16>(mx, kMinPacket);
    directed_ = sync;
    service_ = sync ? OBX_SERVICE_SYNC : OBX_SERVICE_INBOX;
    last_op_ = op;
    ind->push_back({service_, op, std::move(seq)});
    return;
  }
  // A GET while a split body is pending takes its next piece.
  if ((op & 0x7F) == OBX_OP_GET && !rest_.empty()) {
    NextPiece(out);
    return;
  }
  if (op == OBX_OP_ABORT) rest_.clear();
  last_op_ = op;
  ind->push_back({service_, op, std::vector<u8>(p + 3, p + n)});
}

void ObxSession::Respond(u8 code, const ObxHeaders& headers, std::vector<u8>* out) {
  if (last_op_ == OBX_OP_CONNECT) {
    const std::vector<u8> prefix = {0x10, 0, static_cast<u8>(kOwnMaxPacket >> 8), static_cast<u8>(kOwnMaxPacket)};
    ObxHeaders hs = headers;
    if (code == OBX_RSP_SUCCESS) {
      connected_ = true;
      if (directed_) {
        hs.emplace_back(OBX_HI_WHO, std::vector<u8>(kSyncTarget, kSyncTarget + std::strlen(kSyncTarget)));
        hs.emplace_back(OBX_HI_CONNECTION_ID, std::vector<u8>{0, 0, 0, kConnectionId});
      }
    }
    size_t size = 3 + prefix.size();
    for (const auto& h : hs) size += HeaderSize(h.first, h.second.size());
    // With Who (12 bytes) and Connection Id (5), a directed success without other headers takes 7
    // + 12 + 5 = 24 bytes.
    if (size > peer_max_) {  // no split of a CONNECT answer
      connected_ = false;
      Send(OBX_RSP_INTERNAL_ERROR, prefix, {}, out);
      return;
    }
    Send(code, prefix, hs, out);
    return;
  }
  if (last_op_ == OBX_OP_DISCONNECT) connected_ = false;
  // A body that does not fit goes in pieces, each answering the peer's GET.
  size_t size = 3;
  for (const auto& h : headers) size += HeaderSize(h.first, h.second.size());
  if (size <= peer_max_) {
    Send(code, {}, headers, out);
    return;
  }
  ObxHeaders first;
  // Three bytes for the packet header and three for the Body header that will carry the first
  // piece.
  size_t fixed = 3 + 3;
  for (const auto& h : headers) {
    if (h.first == OBX_HI_BODY || h.first == OBX_HI_END_OF_BODY) {
      rest_ = h.second;
      rest_id_ = h.first;
    } else {
      first.push_back(h);
      fixed += HeaderSize(h.first, h.second.size());
    }
  }
  if (rest_.empty() || fixed >= peer_max_) {  // nothing to split: too long as it is
    rest_.clear();
    Send(OBX_RSP_INTERNAL_ERROR, {}, {}, out);
    return;
  }
  rest_code_ = code;
  // With a 255-byte limit and a four-byte Length header, fixed is 11 and the first piece takes 244
  // bytes; a 600-byte body leaves 356 for NextPiece.
  const size_t take = peer_max_ - fixed;
  first.emplace_back(OBX_HI_BODY, std::vector<u8>(rest_.begin(), rest_.begin() + static_cast<long>(take)));
  rest_.erase(rest_.begin(), rest_.begin() + static_cast<long>(take));
  Send(OBX_RSP_CONTINUE, {}, first, out);
}

// Later pieces carry no other header, so up to 255 - 6 = 249 bytes fit at the smallest limit. Only
// the piece that empties rest_ gets the original header id and response code; earlier ones go as
// Body with Continue.
void ObxSession::NextPiece(std::vector<u8>* out) {
  const size_t take = std::min<size_t>(rest_.size(), peer_max_ - 6u);
  const bool last = take == rest_.size();
  ObxHeaders hs = {{last ? rest_id_ : static_cast<u8>(OBX_HI_BODY),
                    std::vector<u8>(rest_.begin(), rest_.begin() + static_cast<long>(take))}};
  rest_.erase(rest_.begin(), rest_.begin() + static_cast<long>(take));
  Send(last ? rest_code_ : static_cast<u8>(OBX_RSP_CONTINUE), {}, hs, out);
}

void ObxSession::Send(u8 code, const std::vector<u8>& prefix, const ObxHeaders& headers, std::vector<u8>* out) {
  std::vector<u8> b = {static_cast<u8>(code | OBX_FINAL_BIT), 0, 0};
  b.insert(b.end(), prefix.begin(), prefix.end());
  for (const auto& h : headers) AddHeader(&b, h.first, h.second);
  // The length covers the prefix and all headers, so it is patched in once they have been added.
  Put16(&b, 1, static_cast<u16>(b.size()));
  out->insert(out->end(), b.begin(), b.end());
}
