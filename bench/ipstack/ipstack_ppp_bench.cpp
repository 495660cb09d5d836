// The PPP client's framing in host time: a 1,400-octet frame taken off the
// line (unescaping, check sequence, header, handed on and released), and a
// 1,400-octet datagram framed with the default map (header, check sequence,
// escapes) into the stream's buffer. Bytes per second are octets of the
// information field.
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

}  // namespace

BENCHMARK_MAIN();
