// HTTP responses of 100,000 body bytes fed in blocks of 1360 bytes, as the socket
// delivers them: with a Content-Length and chunked in chunks of 1360.
#include <benchmark/benchmark.h>

#include <string>

#include "mmsnet.h"

namespace {
t_HttpResponse g_Resp;
u32 g_Sum;
// Reads the first byte of the block, so it must be called with at least one byte. The unsigned sum
// may wrap, as its value is not checked.
void Sink(void*, const MByte* d, u32 n) { g_Sum += n + d[0]; }

std::string Response(bool chunked) {
  const std::string body(100000, 'b');  // 100 KB, within the 100,352-byte limit
  if (!chunked) return "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.wap.mms-message\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body;
  std::string r = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Gives 73 full chunks and a last one of 720 bytes, size line "2d0". A full chunk takes 1367
  // bytes with its framing, so chunk borders drift by 7 bytes against the 1360-byte feed and fall
  // at changing places within a block.
  for (size_t at = 0; at < body.size(); at += 1360) {
    const size_t n = std::min<size_t>(1360, body.size() - at);
    char line[16];
    std::snprintf(line, sizeof line, "%zx\r\n", n);
    r += line + body.substr(at, n) + "\r\n";
  }
  return r + "0\r\n\r\n";
}

void BM_Response(benchmark::State& state) {
  const std::string bytes = Response(state.range(0) != 0);
  for (auto _ : state) {
    HTTP_ResponseInit(&g_Resp, Sink, nullptr);
    for (size_t at = 0; at < bytes.size(); at += 1360)
      HTTP_ResponseFeed(&g_Resp, (const MByte*)bytes.data() + at, (u32)std::min<size_t>(1360, bytes.size() - at));
    if (g_Resp.v_Status != V3_ENoError || !g_Resp.v_Done) state.SkipWithError("response not complete");
    benchmark::DoNotOptimize(g_Sum);
  }
  // Counts all the bytes fed, header and chunk framing included.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Response)->Arg(0)->Arg(1)->ArgName("chunked");
}  // namespace

BENCHMARK_MAIN();
