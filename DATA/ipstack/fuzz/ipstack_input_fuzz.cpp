// What the network hands the IP stack: datagrams through a driver, raw or
// with a valid header around fuzzed contents, whole or cut into fragments
// in any order, ICMP messages and UDP datagrams for bound sockets, with
// time passing and the sockets reading in between. At the end every packet
// is back in its pool and the dynamic pools are whole again.
// Input: events: 0 raw bytes (16-bit length, bytes); 1 a header around a
// payload (protocol, flags and offset, identification, 16-bit length,
// bytes); 2 a UDP datagram to a socket's port cut into fragments (port
// choice, 16-bit length, bytes, fragment count, then per fragment its
// payload in 8-octet units and a flag "send now or later"); 3 an ICMP
// message (type, code, rest as a chunk); 4 time passes (units of 250 ms);
// 5 the sockets read.

#include <algorithm>
#include <cstring>
#include <memory>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "ipdrvtest.h"
#include "ipstack.h"

namespace {

using ipdrvtest::Bytes;

std::unique_ptr<ipdrvtest::Peer> g_Peer;
IPSocket g_Sockets[3];
const u16 ka_Ports[3] = {53, 7000, 7001};

void Platform() {
  fixture_PowerOn();
  ipdrvtest::StartStack();
  g_Peer = std::make_unique<ipdrvtest::Peer>(ipdrvtest::kLocal);
  const u16 inst = 0;
  for (int i = 0; i < 3; ++i) {
    enip_socket_create(SOCK_DGRAM_TYPE, 0, &g_Sockets[i], &inst);
    enip_socket_bind(g_Sockets[i], ipdrvtest::kLocal, ka_Ports[i]);
  }
  enip_socket_connect(g_Sockets[2], ipdrvtest::kRemote, 53, 0);
}

void ReadAll() {
  u8 buf[700];
  for (int i = 0; i < 3; ++i) {
    u32 len = 0;
    while (enip_socket_recvfrom(g_Sockets[i], nullptr, nullptr, buf, sizeof buf, &len) == ENIP_OK) {
    }
    TPacket* p = nullptr;
    if (enip_socket_recv_packet(g_Sockets[i], nullptr, nullptr, &p) == ENIP_OK) enip_packet_release(p);
  }
}

void Deliver(const Bytes& d) {
  g_Peer->Deliver(d);
  ipdrvtest::Pump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  Platform();
  const u32 pool25 = Rtk50_13AvailableDynPoolSize(ENIP_POOL_GENERAL);
  const u32 pool23 = Rtk50_13AvailableDynPoolSize(ENIP_POOL_UPLINK);
  std::vector<Bytes> later;
  for (int events = 0; !in.Empty() && events < 64; ++events) {
    switch (in.Byte() % 6) {
      case 0: Deliver(in.Bytes(in.Word() % 3200)); break;
      case 1: {
        ipdrvtest::Ip ip;
        ip.proto = in.Byte();
        ip.frag = in.Word();
        ip.id = in.Byte();
        Deliver(ipdrvtest::Datagram(ip, in.Bytes(in.Word() % 3200)));
        break;
      }
      case 2: {
        const u16 port = ka_Ports[in.Byte() % 3];
        const Bytes udp = ipdrvtest::Udp(ipdrvtest::kRemote, ipdrvtest::kLocal, 53, port, in.Bytes(in.Word() % 3100));
        const u8 count = static_cast<u8>(in.Byte() % 6 + 1);
        const u16 id = in.Word();
        size_t off = 0;
        for (u8 f = 0; f < count && off < udp.size(); ++f) {
          size_t n = (in.Byte() % 190 + 1) * 8u;
          const bool last = f + 1 == count || off + n >= udp.size();
          if (last) n = udp.size() - off;
          ipdrvtest::Ip ip;
          ip.id = id;
          ip.frag = static_cast<u16>((last ? 0 : 0x2000) | off / 8);
          Bytes frag = ipdrvtest::Datagram(ip, Bytes(udp.begin() + off, udp.begin() + off + n));
          if (in.Byte() & 1)
            later.push_back(frag);
          else
            Deliver(frag);
          off += n;
        }
        break;
      }
      case 3: {
        ipdrvtest::Ip ip;
        ip.proto = 1;
        const u8 type = in.Byte();
        const u8 code = in.Byte();
        Deliver(ipdrvtest::Datagram(ip, ipdrvtest::Icmp(type, code, in.Chunk())));
        break;
      }
      case 4:
        ipdrvtest::Advance(in.Byte() * 250u);
        ipdrvtest::g_Posted = true;
        ipdrvtest::Pump();
        break;
      case 5: ReadAll(); break;
    }
    if (!later.empty() && (in.Byte() & 3) == 0) {
      std::reverse(later.begin(), later.end());
      for (const Bytes& f : later) Deliver(f);
      later.clear();
    }
  }
  // Sockets closed and reassemblies timed out: every packet is back.
  for (IPSocket h : g_Sockets) enip_socket_destroy(h);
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
