// A PC's call-log commands (LOXR, LOXD, LOXE, LOXT, LOXC) with any bodies,
// over call-log and timer blocks of any content. Input: a count of blocks,
// each a selector byte (modulo 145: the 140 call-log blocks and five timer
// and settings blocks) and its bytes; then up to 16 commands, each a code
// byte (modulo 6) and its body (a chunk, cut to the request record).
// Checks: no blocking report; the typed and combined counts stay within 20;
// a date written for the PC is ended within its field.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dirint.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "hfda.h"
#include "rtkmsgtest.h"

namespace {

struct Block {
  u16 name, size;
};

Block Which(u8 k) {
  if (k < 60) return {dir7_RecordBlock(k < 20 ? DIR_CL_MISSED : k < 40 ? DIR_CL_RECEIVED : DIR_CL_DIALLED,
                                       static_cast<u8>(k % 20)), 54};
  if (k < 120) return {static_cast<u16>(0x1B01 + (k - 60)), 52};
  if (k < 140) return {dir7_CombinedBlock(static_cast<u8>(k - 120)), 100};
  static constexpr u16 k_Words[5] = {0x0F05, 0x0F0C, 0x0F0E, 0x0F0F, 0x0F14};
  return {k_Words[k - 140], 4};
}

void WriteSeeds() {
  // A dialled record, then a read of it, a delete and an empty.
  std::vector<u8> s = {1, 40};
  for (int i = 0; i < 54; ++i) s.push_back(i < 4 ? '1' + i : i == 46 ? 0x7D : 0);
  for (u8 b : {1, 0, 2, 3, 1, 2, 0, 2, 3, 1, 3, 0, 1, 2}) s.push_back(b);
  fuzzkit::WriteSeed("dialled-read-delete-empty", s);
}

}  // namespace

// The save writes the RAM image only: no flash process runs here.
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return nullptr;
  u16 n = 0;
  for (u8 k = 0; k < 145 && n == 0; ++k)
    if (Which(k).name == vp_Block) n = Which(k).size;
  FUZZ_CHECK(n != 0, "a block the commands do not own saved");
  std::memmove(p, pp_Data, n);
  return p;
}

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  din3_GdClearReports();
  dir0_0init();
  for (u8 k = in.Byte() % 24; k > 0 && !in.Empty(); --k) {
    const Block b = Which(static_cast<u8>(in.Byte() % 145));
    const std::vector<u8> bytes = in.Bytes(b.size);
    u8* p = hfd2_30ReadBlockNameInRamImage(b.name);
    FUZZ_CHECK(p != nullptr, "block in the RAM image");
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  }
  for (int n = 0; n < 16 && !in.Empty(); ++n) {
    const u16 vl_Code = static_cast<u16>(187 + in.Byte() % 6);
    const std::vector<u8> b = in.Chunk();
    std::memset(ga_dir_LinkReq, 0, sizeof ga_dir_LinkReq);
    const size_t vl_Length = std::min<size_t>(b.size(), sizeof ga_dir_LinkReq);
    if (vl_Length != 0) std::memcpy(ga_dir_LinkReq, b.data(), vl_Length);
    gv_dir_LinkReqLength = static_cast<u16>(vl_Length);
    const t_mcc m = {MCC_TASK, 5, vl_Code, 0, 0, nullptr, 0};
    dir9_5Task(&m);
    for (u8 l : {DIR_CL_DIALLED, DIR_CL_RECEIVED, DIR_CL_MISSED})
      FUZZ_CHECK(dir7_CountTyped(l) <= DIR_CL_ENTRIES, "typed count");
    FUZZ_CHECK(dir7_CountCombined(0) <= DIR_CL_ENTRIES, "combined count");
    FUZZ_CHECK(std::memchr(ga_clDatation, 0, sizeof ga_clDatation) != nullptr, "date text");
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
