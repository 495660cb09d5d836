/*
 * Turns a request into length-prefixed packets and the peer's byte stream back into responses.
 * Request sends the first packet at once and queues the rest of a body too large for the peer's
 * packet size. Receive collects bytes until a packet is whole, then either releases the next
 * queued piece on a CONTINUE or hands the response over and ends the operation. A CONNECT answer
 * sets the packet size that later requests are cut to.
 */
#include "obxclient.h"

#include <algorithm>

namespace {

// High byte first, the order in which Receive reads lengths back.
void Put16(std::vector<u8>* b, size_t at, u16 v) {
  (*b)[at] = static_cast<u8>(v >> 8);
  (*b)[at + 1] = static_cast<u8>(v);
}

// The id's kind bits choose the layout: one or four bytes without a length, or a length that
// counts its own 3 header bytes, so a 5-byte value is sent with length 8.
void AddHeader(std::vector<u8>* b, u8 id, const u8* v, size_t n) {
  b->push_back(id);
  switch (id & OBX_HI_KIND) {
    case OBX_HI_BYTE1: b->push_back(n > 0 && v != nullptr ? v[0] : 0); return;
    case OBX_HI_BYTE4:
      for (size_t i = 0; i < 4; ++i) b->push_back(i < n && v != nullptr ? v[i] : 0);
      return;
    default:
      b->push_back(static_cast<u8>((n + 3) >> 8));
      b->push_back(static_cast<u8>(n + 3));
      if (n > 0 && v != nullptr) b->insert(b->end(), v, v + n);
  }
}

// The length bytes stay zero until Close, which must run after the last header is added.
std::vector<u8> Packet(u8 code, const std::vector<u8>& prefix) {
  std::vector<u8> p(3 + prefix.size());
  p[0] = code;
  std::copy(prefix.begin(), prefix.end(), p.begin() + 3);
  return p;
}

void Close(std::vector<u8>* p) { Put16(p, 1, static_cast<u16>(p->size())); }

}  // namespace

void ObxClient::Request(const t_obx_SendOperationReq& r, std::vector<u8>* out) {
  // A new request abandons the unsent pieces of the one before.
  pending_.clear();
  connect_ = r.v_OperationCode == OBX_OP_CONNECT;
  const std::vector<u8> prefix =
      connect_ ? std::vector<u8>{0x10, 0, static_cast<u8>(kOwnMaxPacket >> 8), static_cast<u8>(kOwnMaxPacket)}
               : std::vector<u8>{};
  // Headers other than the body first; the body in pieces that fit.
  std::vector<u8> first = Packet(r.v_OperationCode, prefix);
  const t_obx_Header* body = nullptr;
  for (u8 i = 0; i < r.v_NbHeaders && i < OBX_MAX_HEADERS; ++i) {
    const t_obx_Header& h = r.a_HeadersList[i];
    // Only the first body header is split; a further one is added whole like other headers.
    if ((h.v_HeaderId == OBX_HI_BODY || h.v_HeaderId == OBX_HI_END_OF_BODY) && body == nullptr) {
      body = &h;
      continue;
    }
    AddHeader(&first, h.v_HeaderId, h.p_HeaderValue, h.v_HeaderValueLength);
  }
  if (body == nullptr) {
    Close(&first);
    out->insert(out->end(), first.begin(), first.end());
    waiting_ = true;
    return;
  }
  // A piece of a body that does not fit goes in a PUT of its own (not
  // final); the last piece keeps the operation's code and header.
  const u8 cont = static_cast<u8>(r.v_OperationCode & ~OBX_FINAL_BIT);
  size_t done = 0;
  const size_t total = body->v_HeaderValueLength;
  std::vector<std::vector<u8>> pieces;
  std::vector<u8> p = first;
  while (true) {
    // The 3 bytes are the body header's own. With a peer limit of 255 and 20 bytes already in the
    // packet, 232 remain.
    const size_t room = peer_max_ > p.size() + 3 ? peer_max_ - p.size() - 3 : 0;
    // Headers that leave no room: the rest in one packet (the peer decides).
    const size_t take = room == 0 ? total - done : std::min(room, total - done);
    const bool last = done + take == total;
    if (last) {
      AddHeader(&p, body->v_HeaderId, body->p_HeaderValue == nullptr ? nullptr : body->p_HeaderValue + done, take);
      Close(&p);
      pieces.push_back(std::move(p));
      break;
    }
    p[0] = cont;
    AddHeader(&p, OBX_HI_BODY, body->p_HeaderValue + done, take);
    Close(&p);
    pieces.push_back(std::move(p));
    done += take;
    // Later pieces start from a bare packet, so the other headers travel only once, in the first.
    p = Packet(r.v_OperationCode, {});
  }
  out->insert(out->end(), pieces[0].begin(), pieces[0].end());
  for (size_t i = 1; i < pieces.size(); ++i) pending_.push_back(std::move(pieces[i]));
  waiting_ = true;
}

bool ObxClient::Receive(const u8* data, size_t n, std::vector<ObxResponse>* resp, std::vector<u8>* out) {
  in_.insert(in_.end(), data, data + n);
  size_t p = 0;
  bool ok = true;
  while (in_.size() - p >= 3) {
    const u16 len = static_cast<u16>(in_[p + 1] << 8 | in_[p + 2]);
    // A length outside these bounds, or bytes that form a packet when no request is open, fail the
    // whole call.
    if (len < 3 || len > kOwnMaxPacket || !waiting_) {
      ok = false;
      break;
    }
    // An incomplete packet stays in the buffer for the next call.
    if (in_.size() - p < len) break;
    const u8* pk = in_.data() + p;
    // A CONNECT answer carries version, flags and packet size first (a
    // refusal may come without them).
    const size_t fixed = connect_ && len >= 7 ? 7 : 3;
    const u8 code = static_cast<u8>(pk[0] & ~OBX_FINAL_BIT);
    // A very small size from the peer is raised to the minimum, so that later packets keep room
    // for body data.
    if (fixed == 7) peer_max_ = std::max<u16>(static_cast<u16>(pk[5] << 8 | pk[6]), ObxSession::kMinPacket);
    p += len;
    // Each CONTINUE releases one piece. Any other answer, or a CONTINUE with nothing queued, ends
    // the operation below.
    if (!pending_.empty() && code == OBX_RSP_CONTINUE) {
      out->insert(out->end(), pending_.front().begin(), pending_.front().end());
      pending_.pop_front();
      continue;
    }
    pending_.clear();
    waiting_ = false;
    resp->push_back({code, std::vector<u8>(pk + fixed, pk + len)});
    connect_ = false;
  }
  if (!ok) {
    // Unread bytes are dropped, but responses completed earlier in this call remain in resp.
    in_.clear();
    return false;
  }
  in_.erase(in_.begin(), in_.begin() + static_cast<long>(p));
  return true;
}
