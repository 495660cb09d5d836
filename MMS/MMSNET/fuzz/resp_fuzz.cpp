// Responses from the server in block splits taken from the input: the
// result does not depend on the split, the body stays within the limit and
// within what was received, and a finished response takes nothing more.
#include <cstring>
#include <string>

#include "fuzzkit.h"
#include "mmsnet.h"

namespace {
t_HttpResponse g_Resp;
struct Result {
  u8 done;
  V3_ESTATUS status;
  std::string body;
};
void Collect(void* ctx, const MByte* d, u32 n) { static_cast<std::string*>(ctx)->append((const char*)d, n); }

Result Feed(const u8* d, size_t n, u8 seed) {
  Result out{};
  HTTP_ResponseInit(&g_Resp, Collect, &out.body);
  u32 step = seed == 0 ? (u32)n : seed;
  for (size_t at = 0; at < n && out.done == 0;) {
    const u32 k = (u32)(n - at < step ? n - at : step);
    out.done = HTTP_ResponseFeed(&g_Resp, d + at, k);
    at += k;
    step = step * 7 % 251 + 1;  // uneven blocks
  }
  const std::string before = out.body;
  if (out.done == 0) {
    HTTP_ResponseClosed(&g_Resp);
  } else {
    FUZZ_CHECK(HTTP_ResponseFeed(&g_Resp, d, (u32)n) == HTTP_RESP_DONE, "a finished response took more");
    FUZZ_CHECK(out.body == before, "a finished response delivered more");
  }
  out.status = g_Resp.v_Status;
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 300000) return 0;
  const u8 seed = data[0];
  ++data;
  --size;
  const Result whole = Feed(data, size, 0);
  const Result split = Feed(data, size, seed);
  FUZZ_CHECK(whole.body.size() <= HTTP_MAX_BODY && whole.body.size() <= size, "body over the limit or the input");
  FUZZ_CHECK(whole.status == split.status, "the status depends on the block split");
  FUZZ_CHECK(whole.body == split.body, "the body depends on the block split");
  return 0;
}
