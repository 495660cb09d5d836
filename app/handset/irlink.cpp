#include "irlink.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "imc.h"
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

template <typename T>
void ToIrmc(harness::Handset& rp_Handset, t_OperationType vp_Op, const T& rp_Body) {
  rp_Handset.Inject([vp_Op, rp_Body]() {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), vp_Op, rp_Body);
  });
}

bool WriteAll(int fd, const std::vector<u8>& b) {
  size_t done = 0;
  while (done < b.size()) {
    const ssize_t n = write(fd, b.data() + done, b.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

IrLink::~IrLink() {
  if (peer_ >= 0) close(peer_);
  if (listen_ >= 0) close(listen_);
  if (p_Session == &session_) {
    imc1_45SetObexSink(nullptr);
    p_Session = nullptr;
  }
}

bool IrLink::Listen(u16 vp_Port, std::string* pp_Error) {
  listen_ = ObxListen("127.0.0.1", vp_Port);
  if (listen_ < 0) {
    *pp_Error = "--infrared: cannot listen on 127.0.0.1:" + std::to_string(vp_Port) + ": " + std::strerror(errno);
    return false;
  }
  fcntl(listen_, F_SETFL, fcntl(listen_, F_GETFL) | O_NONBLOCK);
  return true;
}

void IrLink::Drop(harness::Handset& rp_Handset) {
  close(peer_);
  peer_ = -1;
  ToIrmc(rp_Handset, OBX_TRANSPORT_DISCONNECT_IND, t_obx_TransportDisconnectInd{});
}

void IrLink::Poll(harness::Handset& rp_Handset) {
  if (listen_ < 0) return;
  if (peer_ >= 0 && !g_Out.empty()) {
    if (!WriteAll(peer_, g_Out)) Drop(rp_Handset);
    g_Out.clear();
  }
  if (peer_ < 0) {
    peer_ = accept(listen_, nullptr, nullptr);
    if (peer_ < 0) return;
    fcntl(peer_, F_SETFL, fcntl(peer_, F_GETFL) | O_NONBLOCK);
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
  if (n < 0) return;
  std::vector<ObxIndication> ind;
  std::vector<u8> out;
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
