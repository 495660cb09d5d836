// TCP arrival on a connection brought into a chosen state: a script of
// segments with arbitrary flags, sequence and acknowledgement numbers,
// windows, header lengths, options and data, with time passing and the
// application reading, sending and shutting down in between. At the end
// every packet is back in its pool and the dynamic pools are whole again.
// Input: the state (0 SYN_SENT, 1 ESTABLISHED, 2 SYN_RECEIVED, 3 FIN_WAIT_1,
// 4 CLOSE_WAIT), then events: 0 a segment (flags, sequence choice, ack
// choice, window, data-offset byte, options as a chunk, 16-bit data
// length); 1 time passes (units of 50 ms); 2 the application reads; 3 it
// sends (16-bit length); 4 it shuts down (how); 5 it peeks.

#include <cstring>
#include <memory>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "ipdrvtest.h"
#include "ipstack.h"

namespace {

using ipdrvtest::Bytes;

constexpr u16 kPeerPort = 80;
std::unique_ptr<ipdrvtest::Peer> g_Peer;
IPSocket g_Socket;
u16 g_Port;

TIPSocket* Sock() { return gIP.itsSockets[g_Socket & 7]; }

Bytes Segment(u32 seq, u32 ack, u8 flags, u16 wnd, u8 offsetByte, const Bytes& options, const Bytes& data) {
  Bytes t(20 + options.size() + data.size());
  c_write_u16(t.data(), kPeerPort);
  c_write_u16(t.data() + 2, g_Port);
  c_write_u32(t.data() + 4, seq);
  c_write_u32(t.data() + 8, ack);
  t[12] = offsetByte;
  t[13] = flags;
  c_write_u16(t.data() + 14, wnd);
  if (!options.empty()) std::memcpy(t.data() + 20, options.data(), options.size());
  if (!data.empty()) std::memcpy(t.data() + 20 + options.size(), data.data(), data.size());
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

void Deliver(const Bytes& d) {
  g_Peer->Deliver(d);
  ipdrvtest::Pump();
}

// A well-formed segment from the peer at its next sequence number.
void PeerSegment(u8 flags, u32 seq) {
  TIPSocket* s = Sock();
  Deliver(Segment(seq, s->itsSND_NXT, flags, 8192, 5 << 4, {}, {}));
}

void Platform(u8 state) {
  fixture_PowerOn();
  ipdrvtest::StartStack();
  g_Peer = std::make_unique<ipdrvtest::Peer>(ipdrvtest::kLocal);
  const u16 inst = 0;
  enip_socket_create(SOCK_STREAM_TYPE, 0, &g_Socket, &inst);
  enip_socket_connect(g_Socket, ipdrvtest::kRemote, kPeerPort, 0);
  g_Port = Sock()->itsLocalPort;
  switch (state % 5) {
    case 1: PeerSegment(TCP_SYN | TCP_ACK, 1000); break;
    case 2: PeerSegment(TCP_SYN, 1000); break;
    case 3:
      PeerSegment(TCP_SYN | TCP_ACK, 1000);
      enip_socket_shutdown(g_Socket, 2, 0);
      break;
    case 4:
      PeerSegment(TCP_SYN | TCP_ACK, 1000);
      PeerSegment(TCP_FIN | TCP_ACK, 1001);
      break;
    default: break;
  }
}

u32 Pick(fuzzkit::Input& in, u32 base) {
  const u8 c = in.Byte();
  if (c & 0x80) return static_cast<u32>(in.Word()) << 16 | in.Word();
  return base + static_cast<u32>(static_cast<s32>(static_cast<s8>(in.Byte())) * (c & 0x7F));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u8 state = in.Byte();
  Platform(state);
  const u32 pool25 = Rtk50_13AvailableDynPoolSize(ENIP_POOL_GENERAL);
  const u32 pool23 = Rtk50_13AvailableDynPoolSize(ENIP_POOL_UPLINK);
  Bytes buf(4000);
  for (int events = 0; !in.Empty() && events < 64; ++events) {
    switch (in.Byte() % 6) {
      case 0: {
        TIPSocket* s = Sock();
        const u8 flags = in.Byte();
        const u32 seq = Pick(in, s->itsRCV_NXT);
        const u32 ack = Pick(in, s->itsSND_UNA);
        const u16 wnd = in.Word();
        const u8 off = in.Byte();
        const Bytes options = in.Chunk();
        const Bytes payload = in.Bytes(in.Word() % 1500);
        Deliver(Segment(seq, ack, flags, wnd, off, options, payload));
        break;
      }
      case 1:
        ipdrvtest::Advance(in.Byte() * 50u);
        ipdrvtest::g_Posted = true;
        ipdrvtest::Pump();
        break;
      case 2: {
        u32 n = 0;
        enip_socket_recv(g_Socket, buf.data(), in.Word() % 4000, &n, false);
        break;
      }
      case 3: {
        u32 n = 0;
        enip_socket_send(g_Socket, buf.data(), in.Word() % 4000, &n);
        break;
      }
      case 4: enip_socket_shutdown(g_Socket, in.Byte() % 4, 0); break;
      case 5: {
        u32 n = 0;
        enip_socket_recv(g_Socket, buf.data(), in.Word() % 4000, &n, true);
        enip_tcph_sock_available(g_Socket);
        break;
      }
    }
    FUZZ_CHECK(Sock()->itsRCV_WND <= 5 * 1369, "receive window beyond its size");
  }
  enip_socket_destroy(g_Socket);
  ipdrvtest::Advance(31000);
  ipdrvtest::g_Posted = true;
  ipdrvtest::Pump();
  FUZZ_CHECK(enip_packet_in_use() == 0, "a packet was not released");
  FUZZ_CHECK(Rtk50_13AvailableDynPoolSize(ENIP_POOL_GENERAL) == pool25, "pool 25 not whole");
  FUZZ_CHECK(Rtk50_13AvailableDynPoolSize(ENIP_POOL_UPLINK) == pool23, "pool 23 not whole");
  fuzzkit_CheckNoBlockingReport();
  g_Peer.reset();
  return 0;
}
