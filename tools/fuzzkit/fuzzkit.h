// Support of the fuzz targets (fw_fuzz links it). A target is one file:
//
//   #include "fuzzkit.h"
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//     fuzzkit::Input in(data, size);
//     u8 mode = in.Byte();                 // 0 once the input is used up
//     std::vector<u8> frame = in.Chunk();  // a length byte, then that many
//     ... drive the module from its starting state ...
//     FUZZ_CHECK(result_is_sound, "what went wrong");
//     return 0;
//   }
//
// registered in its module's fuzz/CMakeLists.txt with
//   fw_fuzz(module_what_fuzz SOURCES what_fuzz.cpp DEPS module ...)
// beside a corpus/ folder of seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtkgener.h"

namespace fuzzkit {

// The input, read from the front; past its end every read gives zeros or
// nothing, so any input is a valid one.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  bool Empty() const { return p_ == end_; }
  u8 Byte() { return p_ < end_ ? *p_++ : 0; }
  u16 Word() {  // big-endian
    const u8 hi = Byte();
    return static_cast<u16>(hi << 8 | Byte());
  }
  // Up to vp_Count bytes.
  std::vector<u8> Bytes(size_t vp_Count);
  // A length byte, then up to that many bytes.
  std::vector<u8> Chunk() { return Bytes(Byte()); }
  std::vector<u8> Rest() { return Bytes(Left()); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// A check of the target: on failure, the text goes to stderr and the run
// stops as a crash (the fuzzer keeps the input).
[[noreturn]] void Fail(const char* pp_File, int vp_Line, const char* pp_What);
#define FUZZ_CHECK(cond, what)                                    \
  do {                                                            \
    if (!(cond)) ::fuzzkit::Fail(__FILE__, __LINE__, (what));     \
  } while (0)

// A flash area as a list of writes over erased (0xFF) sectors: records of
// sector (modulo the sector count), offset in the sector (big-endian),
// length - 1, then the bytes; a record that leaves its sector is cut at its
// end. Small inputs describe whole images, and mutations hit headers.
struct SparseImage {
  u32 sector_size;
  u32 sectors;
};
// Fills pp_Image (sector_size * sectors bytes) from the records.
void SparseDecode(const SparseImage& rp_Shape, Input& rp_In, std::vector<u8>& pp_Image);
// The records of an image: what a seed of a real image holds.
std::vector<u8> SparseEncode(const SparseImage& rp_Shape, const std::vector<u8>& rp_Image);

// Seeds written by a target itself: when FUZZ_WRITE_SEEDS names a folder,
// pp_Write is run (it calls WriteSeed for each seed) and the program ends.
// FUZZ_SEEDS(fn) at file level makes that the target's initialisation.
void WriteSeedsIfAsked(const std::function<void()>& pp_Write);
void WriteSeed(const std::string& rp_Name, const std::vector<u8>& rp_Bytes);
#define FUZZ_SEEDS(fn)                                  \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {  \
    ::fuzzkit::WriteSeedsIfAsked(fn);                   \
    return 0;                                           \
  }

}  // namespace fuzzkit
