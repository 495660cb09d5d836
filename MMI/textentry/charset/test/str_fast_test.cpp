// The string loop's fast quoted-printable runs against the loop that takes
// every character through the three functions: the decoders' fuzz corpus,
// its prefixes and one-byte changes, and the texts it decodes to, at every
// output room that matters, give the same status, length and bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "str0int.h"

namespace {

using Bytes = std::vector<u8>;

const t_str_UsedFunctions kDecode = {str17_DecCharFromUtf8QuoPrint, strA2_CnvCharUcs2ToUcs2, str31_EncCharToNone2};
const t_str_UsedFunctions kEncode = {str11_DecCharFromNone2, strA2_CnvCharUcs2ToUcs2, str37_EncCharToUtf8QuoPrint};

std::vector<Bytes> Corpus() {
  std::vector<Bytes> out;
  for (const auto& f : std::filesystem::directory_iterator(STR_FUZZ_CORPUS)) {
    std::ifstream in(f.path(), std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.push_back(b);
    if (!b.empty()) out.emplace_back(b.begin() + 1, b.end());  // without the decoder byte
  }
  return out;
}

// Every input once as it stands, each prefix, and each byte replaced by
// the bytes the decoder treats apart.
std::vector<Bytes> Variants(const std::vector<Bytes>& corpus) {
  static const u8 kBytes[] = {'=', '\r', '\n', 0x09, 0x7F, 0x80, 0xA0, 0xA1, 0xBF, 0xC3, 0xE2, 0xF0, 0xFF, 'A', 'f', '0', 'g', 0};
  std::vector<Bytes> out;
  for (const Bytes& b : corpus) {
    for (size_t n = 0; n <= b.size(); ++n) out.emplace_back(b.begin(), b.begin() + static_cast<long>(n));
    for (size_t i = 0; i < b.size(); ++i) {
      for (u8 x : kBytes) {
        Bytes v = b;
        v[i] = x;
        out.push_back(v);
      }
    }
  }
  return out;
}

struct Result {
  u8 v_Status;
  u16 v_Len;
  Bytes v_Out;
  bool operator==(const Result& o) const { return v_Status == o.v_Status && v_Len == o.v_Len && v_Out == o.v_Out; }
};

Result Convert(bool fast, const Bytes& in, u16 room, const t_str_UsedFunctions* f) {
  Bytes out(room + 16u, 0xA5);
  u16 n = 0xBEEF;
  const u8 r = fast ? strC0_CnvGenericString(in.data(), static_cast<u16>(in.size()), out.data(), &n, room, f)
                    : str_CnvGenericStringByChar(in.data(), static_cast<u16>(in.size()), out.data(), &n, room, f);
  return {r, n, out};
}

// Rooms from none to past the whole output, closer together near the
// fast runs' limit.
std::vector<u16> Rooms(size_t vp_Need) {
  std::vector<u16> r;
  for (u16 k = 0; k <= 2 * STR_MAX_CHAR_BYTES + 4; ++k) r.push_back(k);
  for (u16 k = 2 * STR_MAX_CHAR_BYTES + 5; k < vp_Need + 4; k = static_cast<u16>(k + 29)) r.push_back(k);
  r.push_back(static_cast<u16>(vp_Need + STR_MAX_CHAR_BYTES + 1));
  return r;
}

TEST(StrFast, DecodeMatchesTheCharacterLoopOnTheCorpus) {
  const std::vector<Bytes> corpus = Corpus();
  ASSERT_GE(corpus.size(), 8u);
  size_t runs = 0;
  for (const Bytes& in : Variants(corpus)) {
    for (u16 room : Rooms(2 * in.size())) {
      const Result a = Convert(true, in, room, &kDecode), b = Convert(false, in, room, &kDecode);
      ASSERT_EQ(a, b) << "input of " << in.size() << " bytes, room " << room;
      ++runs;
    }
  }
  EXPECT_GT(runs, 10000u);
}

TEST(StrFast, EncodeMatchesTheCharacterLoopOnTheCorpus) {
  // The corpus as UCS-2 (odd lengths included) and the texts it decodes to,
  // long ones repeated so that lines break.
  std::vector<Bytes> texts;
  for (const Bytes& in : Variants(Corpus())) {
    texts.push_back(in);
    Bytes dec(2 * in.size() + 16);
    u16 n = 0;
    str_CnvGenericStringByChar(in.data(), static_cast<u16>(in.size()), dec.data(), &n,
                               static_cast<u16>(dec.size()), &kDecode);
    dec.resize(n);
    Bytes four;
    for (int k = 0; k < 4; ++k) four.insert(four.end(), dec.begin(), dec.end());
    texts.push_back(four);
  }
  for (const Bytes& in : texts) {
    for (u16 room : Rooms(STR_MAX_CHAR_BYTES * in.size() / 2)) {
      const Result a = Convert(true, in, room, &kEncode), b = Convert(false, in, room, &kEncode);
      ASSERT_EQ(a, b) << "input of " << in.size() << " bytes, room " << room;
    }
  }
}

}  // namespace
