// Card files as the runner reads them beside a flash image. The input's
// length, profile digest and check sum are set to the default card's, so
// that the bytes reach the checks behind them; a card that loads answers
// reads of its files and is saved again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostsim.h"

using namespace hostsim;

namespace {

u32 Crc32(const u8* p, size_t n) {
  u32 c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SimProfile k_Default = DefaultProfile();
  static const u64 k_Digest = ProfileDigest(k_Default);
  std::vector<u8> b(data, data + size);
  if (b.size() >= 26) {
    for (int i = 0; i < 4; ++i) b[10 + i] = static_cast<u8>(b.size() >> (8 * i));
    for (int i = 0; i < 8; ++i) b[14 + i] = static_cast<u8>(k_Digest >> (8 * i));
    const u32 crc = Crc32(b.data(), b.size() - 4);
    for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<u8>(crc >> (8 * i));
  }
  SimProfile p = k_Default;
  std::string why;
  const CardLoad loaded = LoadCard(b.data(), b.size(), p, why);
  if (loaded == CardLoad::Bad && why.empty()) __builtin_trap();
  if (loaded != CardLoad::Loaded) return 0;
  SimCard card(p);
  for (const SimFile& f : p.files) {
    if (f.type != kTypeEF) continue;
    const u8 df[5] = {0xA0, 0xA4, 0, 0, 2}, read[5] = {0xA0, 0xB0, 0, 0, static_cast<u8>(f.size < 255 ? f.size : 255)},
             record[5] = {0xA0, 0xB2, 1, 4, f.recordLength};
    card.Exchange(df, {static_cast<u8>(p.files[static_cast<size_t>(f.parent)].id >> 8),
                       static_cast<u8>(p.files[static_cast<size_t>(f.parent)].id)});
    card.Exchange(df, {static_cast<u8>(f.id >> 8), static_cast<u8>(f.id)});
    card.Exchange(f.structure == kTransparent ? read : record);
  }
  if (SaveCard(card.Profile(), k_Digest) != b) __builtin_trap();
  return 0;
}
