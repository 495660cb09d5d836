// The translation layer's pages as read from the device: configuration
// pages in blocks 0 to 5, map pages in the L1 map blocks (2 to 4) and the
// L2 map blocks (ring positions 2,000 to 2,002), over a formatted device.
// The open, reads of sectors, a transaction and a second open that must
// hold it.
// Input: a byte of options (bit 0: every written page gets its controller
// ECC), then the pages of those 9 blocks as sparse records of 528-byte
// pages (fuzzkit.h), written over the formatted device.
#include <cstring>

#include "fdm.h"
#include "fuzzkit.h"
#include "../test/nandrig.h"
#include "tfs0ftl.h"

namespace {

constexpr u32 kBlocks[] = {0, 1, 2, 3, 4, 5, 2005, 2006, 2007};
constexpr fuzzkit::SparseImage kShape = {528, 9 * 32};

bool Boot() { return nandrig_Fresh(); }

void Load(fuzzkit::Input& in) {
  const u8 options = in.Byte();
  if (in.Empty()) return;  // the formatted device as it is
  std::vector<u8> image;
  fuzzkit::SparseDecode(kShape, in, image);
  for (u32 i = 0; i < kShape.sectors; ++i) {
    u8* page = &image[i * 528];
    bool erased = true;
    for (u32 k = 0; k < 528 && erased; ++k) erased = page[k] == 0xFF;
    if (erased) continue;
    if (options & 1) {
      u8 e[3];
      hostnand_Ecc(page, e);
      std::memcpy(page + 518, e, 3);
    }
    hostnand_Poke(kBlocks[i / 32] * 32 + i % 32, 0, page, 528);
  }
}

void Seeds() {
  // The format's own pages, and a map journal with several commits.
  std::vector<u8> image(kShape.sector_size * kShape.sectors, 0xFF);
  if (!Boot()) return;
  auto capture = [&] {
    std::vector<u8> a(528);
    for (u32 i = 0; i < kShape.sectors; ++i) {
      hostnand_Peek(kBlocks[i / 32] * 32 + i % 32, 0, a.data(), 528);
      std::memcpy(&image[i * 528], a.data(), 528);
    }
    std::vector<u8> s = {0};
    std::vector<u8> r = fuzzkit::SparseEncode(kShape, image);
    s.insert(s.end(), r.begin(), r.end());
    return s;
  };
  fuzzkit::WriteSeed("formatted", capture());
  ftl_open(0);
  u8 b[512] = {1, 2, 3};
  for (u32 i = 0; i < 5; ++i) {
    ftl_begin_tr(0, 2);
    ftl_write(0, i * 32, b);
    ftl_write(0, 7, b);
    ftl_commit_tr(0);
  }
  ftl_close(0);
  fuzzkit::WriteSeed("journal", capture());
}

}  // namespace

FUZZ_SEEDS(Seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  if (!Boot()) return 0;
  Load(in);
  if (ftl_open(0) != FTL_OK) return 0;
  u8 b[512];
  for (u32 s : {0u, 7u, 32u * 100, 62975u}) FUZZ_CHECK(ftl_read(0, s, b) == FTL_OK, "a sector in range does not read");
  u8 w[512];
  for (u32 i = 0; i < 512; ++i) w[i] = static_cast<u8>(i ^ 0x5A);
  FUZZ_CHECK(ftl_begin_tr(0, 1) == FTL_OK, "no transaction");
  const s32 r = ftl_write(0, 33, w);
  FUZZ_CHECK(ftl_commit_tr(0) == FTL_OK, "the commit fails");
  ftl_close(0);
  FUZZ_CHECK(ftl_open(0) == FTL_OK, "the layer does not open again after a commit");
  if (r == FTL_OK) {
    ftl_read(0, 33, b);
    FUZZ_CHECK(std::memcmp(b, w, 512) == 0, "a committed sector is lost at the next open");
  }
  ftl_close(0);
  hostnand_PowerOff();
  return 0;
}
