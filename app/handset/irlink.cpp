/*
 * Joins the IRMC process to two TCP streams: one accepted from a listening socket, whose peer
 * sends operations in, and one opened outwards for pushes. Poll reads bytes, lets the session or
 * client object turn them into indications, and injects these as messages. IRMC's answers come
 * back through Sink during a run and wait in g_Out for the next Poll. The messages carry bare
 * pointers to header bytes, so g_Held and the client's own queue must keep those bytes meanwhile.
 * The callbacks get no object, so their state is global and shared between links.
 */
#include "irlink.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "imc.h"
#include "imcpush.h"
#include "mis.h"
#include "obxtcp.h"
#include "rtke.h"

namespace runner {
namespace {

// IRMC answers inside the handset's run: into the session, bytes kept for
// the next poll. The header sequence of an operation stays with it until
// its answer.
ObxSession* p_Session;
std::vector<u8> g_Out;
std::deque<std::vector<u8>> g_Held;

// Each answer releases the oldest entry of g_Held, so operations must be answered in the order
// they were queued. A header with a null value goes out with an empty one.
void Sink(const t_obx_SendResponseReq& r) {
  if (p_Session == nullptr) return;
  ObxHeaders hs;
  for (u8 i = 0; i < r.v_NbHeaders && i < OBX_MAX_HEADERS; ++i) {
    const t_obx_Header& h = r.a_HeadersList[i];
    hs.emplace_back(h.v_HeaderId, h.p_HeaderValue == nullptr
                                      ? std::vector<u8>()
                                      : std::vector<u8>(h.p_HeaderValue, h.p_HeaderValue + h.v_HeaderValueLength));
  }
  p_Session->Respond(r.v_ResponseCode, hs, &g_Out);
  if (!g_Held.empty()) g_Held.pop_front();
}

// The lambda copies the body, but a pointer inside it is copied as a pointer: the bytes it names
// must live until the injected call has been handled.
template <typename T>
void ToIrmc(harness::Handset& rp_Handset, t_OperationType vp_Op, const T& rp_Body) {
  rp_Handset.Inject([vp_Op, rp_Body]() {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), vp_Op, rp_Body);
  });
}

// MSG_NOSIGNAL makes a closed peer an error return, not a SIGPIPE that would end the process. The
// sockets are non-blocking, so a full send buffer also returns false, and callers then treat the
// peer as gone.
bool WriteAll(int fd, const std::vector<u8>& b) {
  size_t done = 0;
  while (done < b.size()) {
    const ssize_t n = send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The push side: IRMC's client operations to the configured peer, one
// connection an object. Its calls come inside the handset's run; the
// peer's answers are read between runs.
struct Client {
  sockaddr_storage addr{};
  // Zero until Peer() has stored an address; PeerConnect refuses while it is.
  socklen_t addr_len = 0;
  int fd = -1;
  ObxClient obex;
  bool lost = false;  // the peer went while an operation waited
  std::deque<std::vector<u8>> held;  // header sequences of the answers
};
Client g_Client;

bool PeerConnect() {
  Client& c = g_Client;
  if (c.addr_len == 0) return false;
  if (c.fd >= 0) close(c.fd);
  c.fd = socket(c.addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (c.fd < 0) return false;
  if (connect(c.fd, reinterpret_cast<const sockaddr*>(&c.addr), c.addr_len) != 0) {
    close(c.fd);
    c.fd = -1;
    return false;
  }
  // Set only after connect, which therefore blocks until it is settled; from here a read with
  // nothing waiting returns at once.
  fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
  c.obex = ObxClient();
  c.lost = false;
  c.held.clear();
  return true;
}

void PeerOperation(const t_obx_SendOperationReq& r) {
  Client& c = g_Client;
  if (c.fd < 0) return;
  std::vector<u8> out;
  c.obex.Request(r, &out);
  // A peer that cannot take the bytes is gone: told at the next poll.
  if (!WriteAll(c.fd, out)) c.lost = true;
}

// The held header sequences stay, since messages already injected may still point to them; the
// next PeerConnect clears them.
void PeerDisconnect() {
  Client& c = g_Client;
  if (c.fd >= 0) close(c.fd);
  c.fd = -1;
  c.obex = ObxClient();
}

const t_imc_PushPeer kPeer = {PeerConnect, PeerOperation, PeerDisconnect};

}  // namespace

IrLink::~IrLink() {
  if (peer_ >= 0) close(peer_);
  if (listen_ >= 0) close(listen_);
  // Another link may have accepted a peer since and own the sink now; then it is left in place.
  if (p_Session == &session_) {
    imc1_45SetObexSink(nullptr);
    p_Session = nullptr;
  }
  if (client_) {
    // Must come before the reset below, which would overwrite the descriptor without closing it.
    PeerDisconnect();
    g_Client = Client();
    imc6_SetPushPeer(nullptr);
  }
}

bool IrLink::Peer(const std::string& vp_Host, u16 vp_Port, std::string* pp_Error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  const int rc = getaddrinfo(vp_Host.c_str(), std::to_string(vp_Port).c_str(), &hints, &res);
  if (rc != 0 || res == nullptr) {
    *pp_Error = "--infrared-peer: " + vp_Host + ": " + gai_strerror(rc);
    return false;
  }
  // Only the first address found is used. No connection is made here; that waits until PeerConnect
  // is called.
  std::memcpy(&g_Client.addr, res->ai_addr, res->ai_addrlen);
  g_Client.addr_len = res->ai_addrlen;
  freeaddrinfo(res);
  client_ = true;
  imc6_SetPushPeer(&kPeer);
  Medium();
  return true;
}

void IrLink::Medium() { mis7_SetShortRangeDriver(true); }

bool IrLink::Ready() const {
  // Neither of these shows on a socket, so they are tested before poll.
  if (!g_Out.empty() || g_Client.lost) return true;
  pollfd f[2];
  nfds_t n = 0;
  // With a peer connected the listening socket is left out: a second caller waiting there would
  // report ready although Poll accepts nobody until the first has gone.
  for (int fd : {peer_ < 0 ? listen_ : peer_, g_Client.fd})
    if (fd >= 0) f[n++] = {fd, POLLIN, 0};
  return n > 0 && poll(f, n, 0) > 0;
}

void IrLink::PollClient(harness::Handset& rp_Handset) {
  Client& c = g_Client;
  if (c.fd < 0) return;
  bool gone = c.lost;
  std::vector<ObxResponse> resp;
  if (!gone) {
    u8 b[4096];
    const ssize_t n = read(c.fd, b, sizeof b);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) gone = true;
    std::vector<u8> out;
    if (n > 0 && !c.obex.Receive(b, static_cast<size_t>(n), &resp, &out)) gone = true;
    if (!out.empty() && !WriteAll(c.fd, out)) gone = true;
  }
  for (ObxResponse& r : resp) {
    c.held.push_back(std::move(r.headers));
    // A fifth answer frees the headers of the first.
    if (c.held.size() > 4) c.held.pop_front();
    t_obx_SendResponseInd m{};
    m.v_ServiceId = OBX_SERVICE_INBOX;
    m.v_ResponseCode = r.code;
    m.v_HeadersSeqLength = static_cast<u16>(c.held.back().size());
    m.p_HeadersSeq = c.held.back().data();
    ToIrmc(rp_Handset, OBX_SEND_RESPONSE_IND, m);
  }
  if (gone) {
    // The push waits for an answer that cannot come: its transport is lost.
    const bool waited = c.obex.Waiting() || c.lost;
    PeerDisconnect();
    c.lost = false;
    if (waited) ToIrmc(rp_Handset, OBX_TRANSPORT_DISCONNECT_IND, t_obx_TransportDisconnectInd{});
  }
}

bool IrLink::Listen(u16 vp_Port, std::string* pp_Error) {
  listen_ = ObxListen("127.0.0.1", vp_Port);
  if (listen_ < 0) {
    *pp_Error = "--infrared: cannot listen on 127.0.0.1:" + std::to_string(vp_Port) + ": " + std::strerror(errno);
    return false;
  }
  // Poll calls accept whenever it has no peer, and must not stop the handset when nobody is
  // waiting.
  fcntl(listen_, F_SETFL, fcntl(listen_, F_GETFL) | O_NONBLOCK);
  return true;
}

void IrLink::Drop(harness::Handset& rp_Handset) {
  close(peer_);
  peer_ = -1;
  ToIrmc(rp_Handset, OBX_TRANSPORT_DISCONNECT_IND, t_obx_TransportDisconnectInd{});
}

void IrLink::Poll(harness::Handset& rp_Handset) {
  PollClient(rp_Handset);
  if (listen_ < 0) return;
  // Answers from the last run go out before new bytes are read. They are cleared even when the
  // write fails, so they cannot reach the next peer.
  if (peer_ >= 0 && !g_Out.empty()) {
    if (!WriteAll(peer_, g_Out)) Drop(rp_Handset);
    g_Out.clear();
  }
  if (peer_ < 0) {
    peer_ = accept(listen_, nullptr, nullptr);
    if (peer_ < 0) return;
    fcntl(peer_, F_SETFL, fcntl(peer_, F_GETFL) | O_NONBLOCK);
    // A new peer starts with a fresh session and empty queues, so nothing half-received or
    // unanswered carries over.
    session_ = ObxSession();
    g_Held.clear();
    g_Out.clear();
    p_Session = &session_;
    imc1_45SetObexSink(Sink);
    ToIrmc(rp_Handset, OBX_TRANSPORT_CONNECT_IND, t_obx_TransportConnectInd{});
  }
  u8 b[4096];
  const ssize_t n = read(peer_, b, sizeof b);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    Drop(rp_Handset);
    return;
  }
  // Nothing to read yet, or the read was interrupted; the peer stays.
  if (n < 0) return;
  std::vector<ObxIndication> ind;
  std::vector<u8> out;
  // A false result is acted on only at the end: operations completed before the bad bytes are
  // still injected, and the session's own replies written, before the drop.
  const bool ok = session_.Receive(b, static_cast<size_t>(n), &ind, &out);
  for (ObxIndication& i : ind) {
    g_Held.push_back(std::move(i.headers));
    t_obx_SendOperationInd m{};
    m.v_ServiceId = i.service;
    m.v_OperationCode = i.code;
    m.v_HeadersSeqLength = static_cast<u16>(g_Held.back().size());
    m.p_HeadersSeq = g_Held.back().data();
    ToIrmc(rp_Handset, OBX_SEND_OPERATION_IND, m);
  }
  if (!out.empty() && !WriteAll(peer_, out)) {
    Drop(rp_Handset);
    return;
  }
  if (!ok) Drop(rp_Handset);
}

}  // namespace runner
