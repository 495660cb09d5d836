// Compressed streams from the air: the counting pass and the expansion
// agree, and what expands compresses and expands back to itself.
#include <vector>

#include "emsui.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const int n = LZSSExpand(data, nullptr, (int)size, 0);
  if (n < 0) return 0;
  std::vector<u8> out(n + 1);
  FUZZ_CHECK(LZSSExpand(data, out.data(), (int)size, 1) == n, "the passes disagree");
  out.resize(n);
  const int c = LZSSCompress(out.data(), nullptr, n, 0);
  std::vector<u8> packed(c + 1);
  FUZZ_CHECK(LZSSCompress(out.data(), packed.data(), n, 1) == c, "the compressor's passes disagree");
  std::vector<u8> back(n + 1);
  FUZZ_CHECK(LZSSExpand(packed.data(), back.data(), c, 1) == n, "a compressed stream expands to another length");
  back.resize(n);
  FUZZ_CHECK(back == out, "a compressed stream expands to other bytes");
  return 0;
}
