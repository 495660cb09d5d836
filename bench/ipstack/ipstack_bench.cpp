// The IP stack's input paths in host time: an ICMP echo request delivered by
// the driver to its reply at the driver's port, a 1,400-octet UDP datagram
// to its socket's queue (and read off it as a packet), and a datagram in
// three fragments reassembled and queued. Each iteration includes the
// driver's side: an N-PDU buffer from pool 25 filled with the datagram and
// wrapped in a header-only packet, as SNDCP hands one over.
#include <benchmark/benchmark.h>

#include <memory>

#include "fixture.h"
#include "ipdrvtest.h"
#include "ipstack.h"

namespace {

using ipdrvtest::Bytes;

std::unique_ptr<ipdrvtest::Peer> g_Peer;
IPSocket g_Socket;

void Start() {
  fixture_PowerOn();
  if (!ipdrvtest::StartStack()) std::abort();
  g_Peer = std::make_unique<ipdrvtest::Peer>(ipdrvtest::kLocal);
  g_Peer->keep = false;
  const u16 inst = 0;
  enip_socket_create(SOCK_DGRAM_TYPE, 0, &g_Socket, &inst);
  enip_socket_bind(g_Socket, ipdrvtest::kLocal, 7000);
}

Bytes Payload(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(i);
  return b;
}

void Drain() {
  TPacket* p = nullptr;
  while (enip_socket_recv_packet(g_Socket, nullptr, nullptr, &p) == ENIP_OK) enip_packet_release(p);
}

void BM_IcmpEchoInReplyOut(benchmark::State& state) {
  Start();
  ipdrvtest::Ip ip;
  ip.proto = 1;
  const Bytes ping = ipdrvtest::Datagram(ip, ipdrvtest::Icmp(8, 0, [] {
    Bytes r = {0x12, 0x34, 0x00, 0x01};
    const Bytes d = Payload(56);
    r.insert(r.end(), d.begin(), d.end());
    return r;
  }()));
  const u32 before = g_Peer->Count();
  for (auto _ : state) {
    g_Peer->Deliver(ping);
    ipdrvtest::Pump();
  }
  if (g_Peer->Count() - before != state.iterations()) state.SkipWithError("a ping went unanswered");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IcmpEchoInReplyOut);

void BM_Udp1400InToSocket(benchmark::State& state) {
  Start();
  const Bytes d = ipdrvtest::Datagram(
      ipdrvtest::Ip{}, ipdrvtest::Udp(ipdrvtest::kRemote, ipdrvtest::kLocal, 53, 7000, Payload(1400 - 28)));
  for (auto _ : state) {
    g_Peer->Deliver(d);
    ipdrvtest::Pump();
    TPacket* p = nullptr;
    if (enip_socket_recv_packet(g_Socket, nullptr, nullptr, &p) != ENIP_OK) {
      state.SkipWithError("not delivered");
      break;
    }
    enip_packet_release(p);
  }
  state.SetBytesProcessed(state.iterations() * 1400);
}
BENCHMARK(BM_Udp1400InToSocket);

void BM_ThreeFragmentReassembly(benchmark::State& state) {
  Start();
  const Bytes udp = ipdrvtest::Udp(ipdrvtest::kRemote, ipdrvtest::kLocal, 53, 7000, Payload(2400));
  std::vector<Bytes> f;
  for (size_t off = 0; off < udp.size(); off += 1000) {
    ipdrvtest::Ip ip;
    ip.frag = static_cast<u16>((off + 1000 < udp.size() ? 0x2000 : 0) | off / 8);
    f.push_back(ipdrvtest::Datagram(ip, Bytes(udp.begin() + off, udp.begin() + std::min(udp.size(), off + 1000))));
  }
  for (auto _ : state) {
    g_Peer->Deliver(f[2]);
    g_Peer->Deliver(f[0]);
    g_Peer->Deliver(f[1]);
    ipdrvtest::Pump();
    u32 flag = 0;
    enip_socket_is_data_available(g_Socket, &flag);
    if (!flag) {
      state.SkipWithError("not reassembled");
      break;
    }
    Drain();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreeFragmentReassembly);

}  // namespace

BENCHMARK_MAIN();
