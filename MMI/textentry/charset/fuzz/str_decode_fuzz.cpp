// The library's decoders fed PC objects and file names: quoted-printable,
// UTF-8 inside quoted-printable, versit escaping (alone and on
// quoted-printable), UTF-8, and portable file names. Each reads only its
// input and round-trips what it accepts: encoded again with the same set
// and encoding, the text decodes to the same characters.
// Input: a decoder byte, then the bytes handed to it.
#include <algorithm>
#include <string>
#include <vector>

#include "charset.h"
#include "fuzzkit.h"
#include "rtkpool.h"
#include "rtktest.h"

namespace {

using Chars = std::vector<u16>;

struct Way {
  u8 set, enc;
};
constexpr Way kWays[] = {{STR_CHARSET_ISO88591, STR_ENC_QUOPRINT},
                         {STR_CHARSET_UCS2, STR_ENC_UTF8 | STR_ENC_QUOPRINT},
                         {STR_CHARSET_ISO88591, STR_ENC_VERSIT},
                         {STR_CHARSET_ISO88591, STR_ENC_QUOPRINT | STR_ENC_VERSIT},
                         {STR_CHARSET_UTF8, STR_ENC_NONE},
                         {STR_CHARSET_UCS2, STR_ENC_UTF8 | STR_ENC_QUOPRINT | STR_ENC_VERSIT}};

bool Decode(const std::vector<u8>& in, Way w, Chars* out) {
  std::vector<u8> buf(2 * in.size() + 4);
  const u8 r = strC6_CnvToUcs2WithLen(in.data(), static_cast<u16>(in.size()), w.set, w.enc,
                                      static_cast<u16>(buf.size()), buf.data());
  const u16 n = static_cast<u16>(buf[0] << 8 | buf[1]);
  FUZZ_CHECK(2u + 2u * n <= buf.size(), "length prefix past the output");
  out->clear();
  for (u16 i = 0; i < n; ++i) out->push_back(static_cast<u16>(buf[2 + 2 * i] << 8 | buf[3 + 2 * i]));
  FUZZ_CHECK(r == STR_OK || r == STR_CHAR_REPLACED || r == STR_NOTHING_CONVERTED || n == 0,
             "an error with characters written");
  return r == STR_OK;
}

void Text(const std::vector<u8>& in, Way w) {
  Chars a;
  if (in.empty() || !Decode(in, w, &a) || a.empty()) return;
  std::vector<u8> src = {static_cast<u8>(a.size() >> 8), static_cast<u8>(a.size())};
  for (u16 c : a) src.insert(src.end(), {static_cast<u8>(c >> 8), static_cast<u8>(c)});
  std::vector<u8> enc(STR_MAX_CHAR_BYTES * a.size() + 1);
  u16 m = 0;
  const u8 r = strC7_CnvFromUcs2WithLen(src.data(), w.set, w.enc, static_cast<u16>(enc.size()), enc.data(), &m);
  FUZZ_CHECK(r == STR_OK && m <= enc.size(), "decoded text does not encode");
  enc.resize(m);
  // The encoder leaves TAB literal and the quoted-printable decoder drops it.
  Chars expected = a;
  if (w.enc & STR_ENC_QUOPRINT) expected.erase(std::remove(expected.begin(), expected.end(), 0x09), expected.end());
  Chars back;
  if (enc.empty()) {
    FUZZ_CHECK(expected.empty(), "characters lost in encoding");
    return;
  }
  FUZZ_CHECK(Decode(enc, w, &back), "encoded text does not decode");
  FUZZ_CHECK(back == expected, "text does not round-trip");
}

void Posix(const std::vector<u8>& in) {
  static const bool s_Pools = [] {
    rtktest_Setup();
    return Rtk50_0StartPools() == 10;
  }();
  FUZZ_CHECK(s_Pools, "no pools");
  std::string name(in.begin(), in.end());
  name = name.substr(0, name.find('\0'));
  u16* ucs2 = nullptr;
  if (strD0_CnvPosixToUcs2(reinterpret_cast<const u8*>(name.c_str()), &ucs2) != 1) {
    FUZZ_CHECK(ucs2 == nullptr, "refused name with a result");
    return;
  }
  u8* again = nullptr;
  FUZZ_CHECK(strCF_CnvUcs2ToPosix(ucs2, &again) == 1, "decoded name does not encode");
  FUZZ_CHECK(name == reinterpret_cast<char*>(again), "portable name does not round-trip");
  RtkReleaseMemory(again);
  RtkReleaseMemory(ucs2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u8 kind = in.Byte();
  const std::vector<u8> bytes = in.Bytes(1000);
  constexpr u8 kNbWays = sizeof kWays / sizeof kWays[0];
  if (kind % (kNbWays + 1) == kNbWays) {
    Posix(bytes);
  } else {
    Text(bytes, kWays[kind % (kNbWays + 1)]);
  }
  return 0;
}
