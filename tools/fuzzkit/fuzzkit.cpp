/*
 * Support code for fuzz targets: it hands out input bytes, aborts on a failed check, converts
 * flash-like images to and from a compact record form, and writes seed files. SparseEncode
 * produces the records SparseDecode reads, so their layouts must change together.
 * WriteSeedsIfAsked sets the shared directory that WriteSeed uses, so seeds are written from
 * inside its callback.
 */
#include "fuzzkit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzzkit {

std::vector<u8> Input::Bytes(size_t vp_Count) {
  const size_t n = std::min(vp_Count, Left());
  std::vector<u8> v(p_, p_ + n);
  p_ += n;
  return v;
}

void Fail(const char* pp_File, int vp_Line, const char* pp_What) {
  std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", pp_File, vp_Line, pp_What);
  std::abort();
}

// A record is a sector byte, a two-byte offset, a length-minus-one byte and the data, hence at
// least 5 bytes. The remainders keep positions inside the image whatever the input holds.
void SparseDecode(const SparseImage& rp_Shape, Input& rp_In, std::vector<u8>& pp_Image) {
  pp_Image.assign(static_cast<size_t>(rp_Shape.sector_size) * rp_Shape.sectors, 0xFF);
  while (rp_In.Left() >= 5) {
    const u32 sector = rp_In.Byte() % rp_Shape.sectors;
    const u32 offset = rp_In.Word() % rp_Shape.sector_size;
    const std::vector<u8> bytes = rp_In.Bytes(rp_In.Byte() + 1u);
    // Cuts a run at the sector's end, and copes with input that ran out early.
    const size_t n = std::min<size_t>(bytes.size(), rp_Shape.sector_size - offset);
    std::copy_n(bytes.begin(), n, pp_Image.begin() + sector * rp_Shape.sector_size + offset);
  }
}

std::vector<u8> SparseEncode(const SparseImage& rp_Shape, const std::vector<u8>& rp_Image) {
  std::vector<u8> out;
  for (u32 s = 0; s < rp_Shape.sectors; ++s) {
    const u8* sector = rp_Image.data() + static_cast<size_t>(s) * rp_Shape.sector_size;
    u32 o = 0;
    while (o < rp_Shape.sector_size) {
      if (sector[o] == 0xFF) {
        ++o;
        continue;
      }
      // A run up to 256 bytes that ends before a stretch of erased bytes.
      u32 end = o, erased = 0;
      // Gaps of up to five erased bytes stay in the run, since a new record costs four header
      // bytes.
      while (end < rp_Shape.sector_size && end - o < 256 && erased < 6) {
        erased = sector[end] == 0xFF ? erased + 1 : 0;
        ++end;
      }
      // Drops trailing erased bytes. The first byte is not 0xFF, so at least one remains and the
      // stored length cannot wrap: 12 FF 34 followed by erased bytes stores length byte 2.
      end -= erased;
      out.insert(out.end(), {static_cast<u8>(s), static_cast<u8>(o >> 8), static_cast<u8>(o),
                             static_cast<u8>(end - o - 1)});
      out.insert(out.end(), sector + o, sector + end);
      o = end;
    }
  }
  return out;
}

namespace {
std::string g_SeedDir;
}

void WriteSeedsIfAsked(const std::function<void()>& pp_Write) {
  const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
  if (!dir || !*dir) return;
  g_SeedDir = dir;
  pp_Write();
  // Exits so that a seed-writing run does not go on to fuzz.
  std::exit(0);
}

void WriteSeed(const std::string& rp_Name, const std::vector<u8>& rp_Bytes) {
  const std::string path = g_SeedDir + "/" + rp_Name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(rp_Bytes.data(), 1, rp_Bytes.size(), f) != rp_Bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::fclose(f);
  std::printf("%s: %zu bytes\n", path.c_str(), rp_Bytes.size());
}

}  // namespace fuzzkit
