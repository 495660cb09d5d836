// TCP in host time: a full-sized segment received, read by the application
// and acknowledged; and a full-sized segment built, sent and acknowledged
// by the peer. Each iteration includes the driver's side of the received
// segment: an N-PDU buffer from pool 25 filled and wrapped, as SNDCP hands
// one over. The peer's segments are patched in place (sequence or
// acknowledgement number, checksum updated incrementally).
#include <benchmark/benchmark.h>

#include <memory>

#include "fixture.h"
#include "ipdrvtest.h"
#include "ipstack.h"

namespace {

using ipdrvtest::Bytes;

constexpr u16 kMss = 1360;
constexpr u16 kPeerPort = 80;
std::unique_ptr<ipdrvtest::Peer> g_Peer;
IPSocket g_Socket;

TIPSocket* Sock() { return gIP.itsSockets[g_Socket & 7]; }

Bytes Segment(u32 seq, u32 ack, u8 flags, const Bytes& options, size_t dataLen) {
  Bytes t(20 + options.size() + dataLen);
  c_write_u16(t.data(), kPeerPort);
  c_write_u16(t.data() + 2, Sock()->itsLocalPort);
  c_write_u32(t.data() + 4, seq);
  c_write_u32(t.data() + 8, ack);
  t[12] = static_cast<u8>((20 + options.size()) / 4 << 4);
  t[13] = flags;
  c_write_u16(t.data() + 14, 65535);
  for (size_t i = 0; i < options.size(); ++i) t[20 + i] = options[i];
  for (size_t i = 0; i < dataLen; ++i) t[20 + options.size() + i] = static_cast<u8>(i);
  Bytes ph(12);
  c_write_u32(ph.data(), ipdrvtest::kRemote);
  c_write_u32(ph.data() + 4, ipdrvtest::kLocal);
  ph[9] = 6;
  c_write_u16(ph.data() + 10, static_cast<u16>(t.size()));
  ph.insert(ph.end(), t.begin(), t.end());
  c_write_u16(t.data() + 16, ipdrvtest::Sum(ph.data(), ph.size()));
  ipdrvtest::Ip ip;
  ip.proto = 6;
  return ipdrvtest::Datagram(ip, t);
}

// A 32-bit field of the TCP header set to v, the checksum kept right.
void Patch(Bytes& d, size_t off, u32 v) {
  u8* t = d.data() + 20;
  u32 sum = static_cast<u16>(~c_read_u16(t + 16));
  for (size_t i = 0; i < 4; i += 2) {
    sum += static_cast<u16>(~c_read_u16(t + off + i));
    c_write_u16(t + off + i, static_cast<u16>(v >> (16 - 8 * i)));
    sum += c_read_u16(t + off + i);
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  c_write_u16(t + 16, static_cast<u16>(~sum));
}

void Deliver(const Bytes& d) {
  g_Peer->Deliver(d);
  ipdrvtest::Pump();
}

// An established connection with the peer's MSS 1,360.
bool Start() {
  fixture_PowerOn();
  if (!ipdrvtest::StartStack()) return false;
  g_Peer = std::make_unique<ipdrvtest::Peer>(ipdrvtest::kLocal);
  g_Peer->keep = false;
  const u16 inst = 0;
  enip_socket_create(SOCK_STREAM_TYPE, 0, &g_Socket, &inst);
  if (enip_socket_connect(g_Socket, ipdrvtest::kRemote, kPeerPort, 0) != ENIP_OK) return false;
  Deliver(Segment(1000, Sock()->itsISS + 1, TCP_SYN | TCP_ACK, {2, 4, kMss >> 8, kMss & 0xFF}, 0));
  return Sock()->itsState == TCPS_ESTABLISHED;
}

void BM_TcpSegmentInReadAcked(benchmark::State& state) {
  if (!Start()) return state.SkipWithError("no connection");
  Bytes seg = Segment(1001, Sock()->itsSND_NXT, TCP_ACK | TCP_PSH, {}, kMss);
  u32 seq = 1001;
  u8 buf[kMss];
  const u32 sent = g_Peer->Count();
  for (auto _ : state) {
    Patch(seg, 4, seq);
    Deliver(seg);
    u32 n = 0;
    if (enip_socket_recv(g_Socket, buf, sizeof buf, &n, false) != ENIP_OK || n != kMss) {
      state.SkipWithError("not delivered");
      break;
    }
    seq += kMss;
  }
  // Every second segment is acknowledged at once, the others 200 ms later.
  state.counters["acks"] = static_cast<double>(g_Peer->Count() - sent);
  state.SetBytesProcessed(static_cast<s64>(state.iterations()) * kMss);
}
BENCHMARK(BM_TcpSegmentInReadAcked);

void BM_TcpSegmentOutAcked(benchmark::State& state) {
  if (!Start()) return state.SkipWithError("no connection");
  Bytes ack = Segment(1001, Sock()->itsSND_NXT, TCP_ACK, {}, 0);
  Bytes data(kMss, 0x5A);
  const u32 sent = g_Peer->Count();
  for (auto _ : state) {
    u32 n = 0;
    if (enip_socket_send(g_Socket, data.data(), kMss, &n) != ENIP_OK || n != kMss) {
      state.SkipWithError("not sent");
      break;
    }
    Patch(ack, 8, Sock()->itsSND_NXT);
    Deliver(ack);
  }
  if (g_Peer->Count() - sent != state.iterations()) state.SkipWithError("a segment did not leave");
  state.SetBytesProcessed(static_cast<s64>(state.iterations()) * kMss);
}
BENCHMARK(BM_TcpSegmentOutAcked);

}  // namespace

BENCHMARK_MAIN();
