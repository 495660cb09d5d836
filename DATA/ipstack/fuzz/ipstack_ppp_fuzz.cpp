// What a dial-up server sends the PPP client, in each phase of the link.
// Input: the first byte chooses where the scripted peer takes the link
// before the fuzzed part (0 establishing, 1 authenticating with PAP, 2 with
// CHAP MD5, 3 with MS-CHAP, 4 IPCP starting, 5 up); then events: 0 raw
// octets on the line (any flags and escapes; 16-bit length, bytes); 1 a
// well-framed packet (protocol choice, bytes); 2 time passes (units of
// 500 ms). At the end the link is taken down and every packet is back.
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "pppctest.h"

namespace {

using pppctest::Bytes;
using pppctest::Encode;
using pppctest::Packet;

const u16 ka_Protos[] = {PPP_LCP, PPP_PAP, PPP_CHAP, PPP_IPCP, PPP_IP, 0x80FD, 0x0057};

// The last frame of a protocol the client sent, if any.
bool Last(pppctest::Client& c, u16 proto, Bytes* info) {
  bool found = false;
  for (const pppctest::Frame& f : c.link.Take())
    if (f.proto == proto) {
      *info = f.info;
      found = true;
    }
  return found;
}

// Acknowledges the client's last request of the protocol.
void Ack(pppctest::Client& c, u16 proto) {
  Bytes r;
  if (!Last(c, proto, &r) || r.size() < 4) return;
  r[0] = 2;
  c.In(proto, r);
}

void Script(pppctest::Client& c, u8 phase) {
  c.Start();
  if (phase == 0) return;
  static const Bytes kAuth[] = {{}, {3, 4, 0xC0, 0x23}, {3, 5, 0xC2, 0x23, 5}, {3, 5, 0xC2, 0x23, 0x80}, {}, {}};
  Bytes opts = {2, 6, 0, 0x0A, 0, 0};
  opts.insert(opts.end(), kAuth[phase].begin(), kAuth[phase].end());
  Ack(c, PPP_LCP);
  c.In(PPP_LCP, Packet(1, 0x41, opts));
  if (phase <= 3) {
    if (phase >= 2) c.In(PPP_CHAP, Packet(1, 9, {8, 1, 2, 3, 4, 5, 6, 7, 8, 's'}));
    return;
  }
  Bytes r;
  if (!Last(c, PPP_IPCP, &r) || r.size() < 2) return;
  c.In(PPP_IPCP, Packet(3, r[1], {3, 6, 10, 1, 2, 3, 129, 6, 10, 0, 0, 1, 131, 6, 10, 0, 0, 2}));
  if (phase == 5) {
    Ack(c, PPP_IPCP);
    c.In(PPP_IPCP, Packet(1, 0x22, {3, 6, 10, 0, 0, 9}));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  {
    pppctest::Client c(7, "fuzz", "password");
    const u8 vl_Phase = static_cast<u8>(in.Byte() % 6);
    Script(c, vl_Phase);
    const AutoState vl_Lcp = pppctest::g_PPP.itsLCP.itsProtocol.itsAuto.itsState;
    FUZZ_CHECK(vl_Phase == 0 || vl_Lcp == AUTO_UP, "the script did not bring LCP up");
    FUZZ_CHECK(vl_Phase != 5 || c.Phase() == PPP_PHASE_UP, "the script did not bring the link up");
    for (int events = 0; !in.Empty() && events < 64; ++events) {
      switch (in.Byte() % 3) {
        case 0: c.link.Send(in.Bytes(in.Word() % 3000)); break;
        case 1: {
          const u16 proto = ka_Protos[in.Byte() % (sizeof ka_Protos / sizeof ka_Protos[0])];
          c.link.Send(Encode(proto, in.Bytes(in.Word() % 1500), in.Byte() & 1 ? 0xFFFFFFFFu : 0x000A0000u));
          break;
        }
        default: c.Wait(500u * (1 + in.Byte() % 8)); break;
      }
      c.Pump();
      c.link.Take();
      FUZZ_CHECK(c.link.bad == 0, "the client sent a bad frame");
      const PPPFailureCause k = c.Cause();
      FUZZ_CHECK(k == 0 || k == 1 || k == 2 || k == 3 || k == 5 || k == 6 || k == 8 || k == 10, "unknown cause");
      FUZZ_CHECK(pppctest::g_PPP.itsMTU <= 1400 && pppctest::g_PPP.itsMRU <= 1400, "sizes beyond the packets");
    }
  }
  FUZZ_CHECK(enip_packet_in_use() == 0, "a packet was not released");
  return 0;
}
