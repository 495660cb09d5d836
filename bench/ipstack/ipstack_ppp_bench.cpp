// The PPP client's framing in host time: a 1,400-octet frame taken off the
// line (unescaping, check sequence, header, handed on and released), and a
// 1,400-octet datagram framed with the default map (header, check sequence,
// escapes) into the stream's buffer. Bytes per second are octets of the
// information field. Beside each, its peer in the same run: a plain C HDLC
// framer or deframer over the same octets (escapes by the same map, the
// check sequence by the RFC 1662 table, one pass), checked to give the same
// octets.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "ipdrvtest.h"
#include "ipstack.h"
#include "pppctest.h"

namespace {

TPPP g_Ppp;
TStream g_Stream;
u8 g_ReadBuf[PPP_STREAM_READ_BUF];
u8 g_WriteBuf[PPP_STREAM_WRITE_BUF];
pppctest::Bytes g_Line;
size_t g_LinePos;
u64 g_Written;
bool g_Posted;

u32 ReadLine(TStream*, u8* b, u32 n) {
  const size_t k = g_Line.size() - g_LinePos < n ? g_Line.size() - g_LinePos : n;
  if (k == 0) return 0;
  std::memcpy(b, g_Line.data() + g_LinePos, k);
  g_LinePos += k;
  return static_cast<u32>(k);
}
u32 WriteLine(TStream*, u8*, u32 n) {
  g_Written += n;
  return n;
}
void PostRun(TModule*) { g_Posted = true; }

void Run() {
  for (int i = 0; i < 64 && g_Posted; ++i) {
    g_Posted = false;
    u32 d = 0;
    enip_module_run(&g_Ppp.itsModule, &d);
    if (d == 0) g_Posted = true;
  }
}

void Start() {
  fixture_PowerOn();
  if (!ipdrvtest::StartStack()) std::abort();
  enip_ppp_init(&g_Ppp, "PPPCInst", nullptr, PostRun, nullptr);
  enip_ppp_set_client_config(&g_Ppp, nullptr, 0, 7, "user", "secret");
  enip_stream_init(&g_Stream, ReadLine, WriteLine);
  g_Stream.itsReadBuf = g_Stream.itsReadStart = g_Stream.itsReadEnd = g_ReadBuf;
  g_Stream.itsWriteBuf = g_Stream.itsWriteStart = g_Stream.itsWriteEnd = g_WriteBuf;
  g_Ppp.itsLink = &g_Stream;
  enip_module_connect_to_stream(&g_Ppp.itsModule, &g_Stream);
  enip_module_up(&g_Ppp.itsModule);
  Run();
}

pppctest::Bytes Payload(size_t n) {
  pppctest::Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(i * 7);  // control characters among them
  return b;
}


// The peers: one pass each, a byte at a time, the table of RFC 1662.
size_t PeerFrame(const u8* info, size_t n, u16 proto, u32 accm, u8* out) {
  size_t o = 0;
  u16 fcs = 0xFFFF;
  auto put = [&](u8 c) {
    fcs = static_cast<u16>(fcs >> 8 ^ ka_enip_Fcs16Tab[(fcs ^ c) & 0xFF]);
    if (c == 0x7E || c == 0x7D || (c < 0x20 && (accm >> c & 1u))) {
      out[o++] = 0x7D;
      out[o++] = static_cast<u8>(c ^ 0x20);
    } else {
      out[o++] = c;
    }
  };
  out[o++] = 0x7E;
  put(0xFF);
  put(0x03);
  put(static_cast<u8>(proto >> 8));
  put(static_cast<u8>(proto));
  for (size_t i = 0; i < n; ++i) put(info[i]);
  const u16 f = static_cast<u16>(~fcs);
  const u8 lo = static_cast<u8>(f), hi = static_cast<u8>(f >> 8);
  put(lo);
  put(hi);
  out[o++] = 0x7E;
  return o;
}
// Octets between the flags unescaped and checked: the frame's length
// without the check sequence, 0 when it is bad.
size_t PeerDeframe(const u8* in, size_t n, u32 accm, u8* out) {
  size_t o = 0;
  u16 fcs = 0xFFFF;
  bool esc = false;
  for (size_t i = 1; i < n; ++i) {
    u8 c = in[i];
    if (c == 0x7E) break;
    if (c < 0x20 && (accm >> c & 1u)) continue;
    if (c == 0x7D) {
      esc = true;
      continue;
    }
    if (esc) {
      c ^= 0x20;
      esc = false;
    }
    out[o++] = c;
    fcs = static_cast<u16>(fcs >> 8 ^ ka_enip_Fcs16Tab[(fcs ^ c) & 0xFF]);
  }
  return fcs == 0xF0B8 && o >= 2 ? o - 2 : 0;
}

// A frame of a protocol the link does not run while LCP negotiates: taken
// off the line, checked and dropped (its packet back in the pool).
void BM_PppDeframe1400(benchmark::State& state) {
  Start();
  g_Line = pppctest::Encode(0x0021, Payload(1400), 0x000A0000u);
  const u32 good = g_Ppp.itsStats.itsStats32[PPPS32_GOOD_FRAMES_IN];
  for (auto _ : state) {
    g_LinePos = 0;
    enip_stream_notify_read_available(&g_Stream);
    g_Posted = true;
    Run();
  }
  if (g_Ppp.itsStats.itsStats32[PPPS32_GOOD_FRAMES_IN] - good != state.iterations()) state.SkipWithError("frames lost");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1400);
}
BENCHMARK(BM_PppDeframe1400);

void BM_PppDeframe1400Peer(benchmark::State& state) {
  const pppctest::Bytes line = pppctest::Encode(0x0021, Payload(1400), 0x000A0000u);
  const pppctest::Bytes want = pppctest::Contents(0x0021, Payload(1400));
  static u8 s_Out[4096];
  if (PeerDeframe(line.data(), line.size(), 0x000A0000u, s_Out) != want.size() ||
      std::memcmp(s_Out, want.data(), want.size()) != 0) {
    state.SkipWithError("not the same");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(PeerDeframe(line.data(), line.size(), 0x000A0000u, s_Out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1400);
}
BENCHMARK(BM_PppDeframe1400Peer);

void BM_PppFrame1400DefaultMap(benchmark::State& state) {
  Start();
  g_Ppp.itsSACCM = 0x000A0000u;
  const pppctest::Bytes d = Payload(1400);
  const u64 before = g_Written;
  for (auto _ : state) {
    TPacket* p = enip_ppph_allocate(&g_Ppp, 1400, false);
    if (!p) {
      state.SkipWithError("no packet");
      break;
    }
    std::memcpy(p->itsData, d.data(), d.size());
    enip_ppph_write(&g_Ppp, p, PPP_IP);
    g_Posted = true;
    Run();
  }
  if (g_Written - before < u64{1406} * state.iterations()) state.SkipWithError("frames not written");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1400);
}
BENCHMARK(BM_PppFrame1400DefaultMap);

void BM_PppFrame1400DefaultMapPeer(benchmark::State& state) {
  const pppctest::Bytes d = Payload(1400);
  const pppctest::Bytes want = pppctest::Encode(0x0021, d, 0x000A0000u);
  static u8 s_Out[4096];
  if (PeerFrame(d.data(), d.size(), 0x0021, 0x000A0000u, s_Out) != want.size() ||
      std::memcmp(s_Out, want.data(), want.size()) != 0) {
    state.SkipWithError("not the same");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(PeerFrame(d.data(), d.size(), 0x0021, 0x000A0000u, s_Out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1400);
}
BENCHMARK(BM_PppFrame1400DefaultMapPeer);

}  // namespace

BENCHMARK_MAIN();
