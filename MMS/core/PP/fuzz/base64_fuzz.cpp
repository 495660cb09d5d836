// The streaming Base64 decoder: any octets split into two chunks at a point
// the input chooses, the first decoded with the second as its continuation
// and the second from where the first stopped borrowing. When the second
// chunk holds enough Base64 characters, the two outputs together are the
// output of the whole; in place agrees with a separate buffer up to the
// input's end, past which it writes nothing. Then the
// encoder: its output is terminated within the buffer and decodes back.
#include <algorithm>
#include <cstring>

#include "fuzzkit.h"
#include "ppmime.h"

namespace {

bool IsB64(u8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'; }

std::vector<u8> Decode(std::vector<u8> in, const u8* ext, size_t extLen, MDword* borrowed, bool inPlace) {
  // Room for a group's three bytes past the end.
  const size_t room = in.size() / 4 * 3 + 3;
  std::vector<u8> out(room + 1, 0xEE);
  in.resize(in.size() + 3);
  MByte* end = in.data() + in.size() - 3;
  MByte* dst = inPlace ? in.data() : out.data();
  Q7_Base64Decode(in.data(), dst, &end, ext, static_cast<MDword>(extLen), borrowed);
  FUZZ_CHECK(end >= dst && static_cast<size_t>(end - dst) <= room, "output larger than its input allows");
  if (inPlace) FUZZ_CHECK(end <= in.data() + in.size() - 3, "in place, past the input");
  if (!inPlace) FUZZ_CHECK(out[room] == 0xEE, "wrote past the output");
  return std::vector<u8>(dst, end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  fuzzkit::Input in(data, size);
  const u16 split = in.Word();
  const std::vector<u8> all = in.Rest();
  const size_t k = all.empty() ? 0 : split % (all.size() + 1);
  const std::vector<u8> a(all.begin(), all.begin() + static_cast<long>(k));
  const std::vector<u8> b(all.begin() + static_cast<long>(k), all.end());
  MDword borrowed = 0;
  const std::vector<u8> whole = Decode(all, nullptr, 0, nullptr, false);
  const std::vector<u8> first = Decode(a, b.data(), b.size(), &borrowed, false);
  FUZZ_CHECK(borrowed <= b.size(), "borrowed past the continuation");
  // In place, the same bytes up to the input's end.
  const std::vector<u8> fits(first.begin(), first.begin() + static_cast<long>(std::min(first.size(), a.size())));
  FUZZ_CHECK(Decode(a, b.data(), b.size(), &borrowed, true) == fits, "in place differs");
  size_t chars = 0;
  for (u8 c : b) chars += IsB64(c);
  if (chars >= 4) {
    std::vector<u8> joined = first;
    const std::vector<u8> rest(b.begin() + borrowed, b.end());
    const std::vector<u8> second = Decode(rest, nullptr, 0, nullptr, false);
    joined.insert(joined.end(), second.begin(), second.end());
    FUZZ_CHECK(joined == whole, "chunks decode to another output");
  }
  // Encoder: the text up to its first zero byte.
  std::vector<u8> plain(all.begin(), std::find(all.begin(), all.end(), 0));
  plain.push_back(0);
  const int len = static_cast<int>(split % 64);
  std::vector<u8> buf(static_cast<size_t>(len) + 1, 0xEE);
  Q7_Base64Encode(plain.data(), buf.data(), len);
  FUZZ_CHECK(buf[static_cast<size_t>(len)] == 0xEE, "the encoder wrote past its buffer");
  if (len > 0) FUZZ_CHECK(std::memchr(buf.data(), 0, static_cast<size_t>(len)) != nullptr, "no terminator");
  const size_t need = (plain.size() - 1 + 2) / 3 * 4 + 3;
  std::vector<u8> enc(need, 0);
  Q7_Base64Encode(plain.data(), enc.data(), static_cast<int>(need));
  const size_t n = std::strlen(reinterpret_cast<char*>(enc.data()));
  FUZZ_CHECK(n == need - 3, "a sized buffer holds the whole encoding");
  enc.resize(n);
  const std::vector<u8> back = Decode(enc, nullptr, 0, nullptr, false);
  FUZZ_CHECK(back == std::vector<u8>(plain.begin(), plain.end() - 1), "the encoding does not decode back");
  return 0;
}
