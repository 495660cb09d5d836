// The test-SIM check fed EF AD as the card returned it, of any length,
// against stored patterns of any content. Input: the 12 pattern bytes of
// the setup block, then EF AD. Only the card's bytes may be read, and the
// result is one of the start kinds.
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "hfda.h"
#include "matkdt.h"
#include "rtke.h"
#include "rtkmsgtest.h"

namespace {

void WriteSeeds() {
  const std::vector<u8> k_Patterns = {0x81, 0, 0, 0x82, 0, 0, 0x83, 0, 0, 0x84, 0, 0};
  for (const auto& [name, ad] : {std::pair<const char*, std::vector<u8>>{"service", {0x83, 0, 0}},
                                 {"autotest", {0x82, 0, 0, 2}},
                                 {"normal", {0x00, 0, 0, 2}},
                                 {"short", {0x84, 0}}}) {
    std::vector<u8> s = k_Patterns;
    s.insert(s.end(), ad.begin(), ad.end());
    fuzzkit::WriteSeed(name, s);
  }
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  matkdt_Reset();
  const std::vector<u8> vl_Patterns = in.Bytes(12);
  u8* pl_Block = hfd2_30ReadBlockNameInRamImage(0x0702);
  if (pl_Block != nullptr && vl_Patterns.size() == 12) {
    std::memcpy(pl_Block, vl_Patterns.data(), 12);
    hfd2_31SaveBlockNameInRamImage(0x0702, pl_Block);
  }
  // EF AD in a buffer of its exact length, so that a read past it is seen.
  const std::vector<u8> vl_Ad = in.Rest();
  u8* pl_Ad = vl_Ad.empty() ? nullptr : new u8[vl_Ad.size()];
  if (pl_Ad != nullptr) std::memcpy(pl_Ad, vl_Ad.data(), vl_Ad.size());
  const u8 r = mat73_05StartAutotestMode(68, pl_Ad, static_cast<u16>(vl_Ad.size()));
  delete[] pl_Ad;
  FUZZ_CHECK(r == 34 || r == 51 || r == 249 || r == 251 || r == 253, "a start kind of no pattern");
  FUZZ_CHECK(vl_Ad.size() >= 3 || r == 51, "a short EF AD matched a pattern");
  return 0;
}
