// Text codecs on 1024-character texts, in ns per character: UTF-8 to and
// from UCS-2, alpha-identifier encoding, GSM packing and quoted-printable,
// beside glibc's iconv (in this process), Python's codecs (timed by Python
// itself on the same bytes, reported as counters) and, for the alpha
// identifier, GSM packing and quoted-printable, a plain C loop over the same
// bytes (the *Peer benches, checked to give the same output); and the
// bidirectional class of every 16-bit value, in ns per value.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bidi.h"
#include "charset.h"
#include "unicode.h"

namespace {

// Characters in each sample text, without the closing 0. It sizes the buffers and divides the
// times; UTF-8 takes at most three bytes for a 16-bit value, hence the 3 * kChars buffers.
constexpr u16 kChars = 1024;

// Latin, Greek, Cyrillic and CJK mixed, no 0.
std::vector<ucs2> MixedText() {
  const ucs2 pool[] = {'H', 'e', 'l', 'o', ' ', 0xE9, 0x03A9, 0x0416, 0x4E2D, 0x6587, '1', '='};
  std::vector<ucs2> t;
  // The step of 7 shares no factor with the 12 pool entries, so all of them come up, and i / 5
  // shifts the pattern. Index 1 gives entry 7 (0x0416); index 5 gives 36 % 12 = 0, 'H'.
  for (u16 i = 0; i < kChars; ++i) t.push_back(pool[(i * 7 + i / 5) % (sizeof pool / sizeof pool[0])]);
  t.push_back(0);
  return t;
}
// Only the letters a to z, each a single septet in the GSM alphabet, because the plain packing
// loop has no escape sequences.
std::vector<ucs2> GsmText() {
  std::vector<ucs2> t;
  for (u16 i = 0; i < kChars; ++i) t.push_back(static_cast<ucs2>('a' + i % 26));
  t.push_back(0);
  return t;
}
// Allocates for the worst case, then cuts the vector to the length the converter returns. The
// closing 0 of the text is not converted.
std::vector<u8> Utf8Of(const std::vector<ucs2>& t) {
  std::vector<u8> b(3 * kChars);
  b.resize(UCS2toUTF8(t.data(), kChars, b.data()));
  return b;
}
// Puts a big-endian character count before big-endian characters: 1024 gives the bytes 04 00, then
// 2048 bytes of text. The peer loops take no count, so their callers skip these two bytes.
std::vector<u8> WithLen(const std::vector<ucs2>& t) {
  std::vector<u8> b = {kChars >> 8, kChars & 0xFF};
  for (u16 i = 0; i < kChars; ++i) b.insert(b.end(), {static_cast<u8>(t[i] >> 8), static_cast<u8>(t[i])});
  return b;
}

// A rate divided by time and then inverted is seconds per character, which the console shows with
// an SI prefix, such as 2n for 2 ns. The python_ns_per_char counter is a plain number of
// nanoseconds instead.
void PerChar(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChars);
  state.counters["ns_per_char"] = benchmark::Counter(static_cast<double>(state.iterations()) * kChars,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ns per character of Python's codecs on the same texts, timed once.
std::map<std::string, double> PythonFigures() {
  // The static's initialiser runs Python on the first call only; later calls return a copy of the
  // same figures, even if the map stayed empty.
  static std::map<std::string, double> s_Figures = [] {
    std::map<std::string, double> m;
    const std::vector<ucs2> t = MixedText();
    std::string text;
    // Characters are passed as decimal code points, which keeps the command line ASCII; Python
    // accepts the trailing comma in the list.
    for (u16 i = 0; i < kChars; ++i) text += std::to_string(t[i]) + ",";
    // The script uses single quotes only, as the shell command wraps it in double quotes. Each
    // figure is the fastest of five runs of 2000 calls, divided by the calls and the characters.
    const std::string script =
        "import timeit, binascii\n"
        "s = ''.join(map(chr, [" + text + "]))\n"
        "b = s.encode('utf-8'); q = binascii.b2a_qp(b); n = len(s)\n"
        "for name, f in [('utf8_encode', lambda: s.encode('utf-8')), ('utf8_decode', lambda: b.decode('utf-8')),"
        " ('qp_encode', lambda: binascii.b2a_qp(b)), ('qp_decode', lambda: binascii.a2b_qp(q))]:\n"
        "    r = min(timeit.repeat(f, number=2000, repeat=5)) / 2000\n"
        "    print(name, r * 1e9 / n)\n";
    // Without python3 the shell still starts, so popen succeeds but nothing can be read and the
    // map stays empty.
    FILE* p = popen(("python3 -c \"" + script + "\" 2>/dev/null").c_str(), "r");
    if (p == nullptr) return m;
    char name[32];
    double ns = 0;
    while (fscanf(p, "%31s %lf", name, &ns) == 2) m[name] = ns;
    pclose(p);
    return m;
  }();
  return s_Figures;
}

// Called after the timed loop, so Python's run is not part of the measurement. A figure that is
// absent just leaves the counter out.
void AddPython(benchmark::State& state, const char* vp_Name) {
  const auto m = PythonFigures();
  if (m.count(vp_Name) != 0) state.counters["python_ns_per_char"] = m.at(vp_Name);
}


// The plain C loops: each what a programmer writes for one job, no tables
// beyond the alphabet's.
u16 PeerUtf16Be(u8* out, const ucs2* s, u16 n) {
  // The leading 0x80 marks an alpha identifier coded as plain UCS-2, so 1024 characters take 1 +
  // 2048 bytes.
  out[0] = 0x80;
  for (u16 i = 0; i < n; ++i) {
    out[1 + 2 * i] = static_cast<u8>(s[i] >> 8);
    out[2 + 2 * i] = static_cast<u8>(s[i]);
  }
  return static_cast<u16>(1 + 2 * n);
}
// Packs septets with the lowest bits first. At most 7 bits are left over before a character is
// added, so 14 is the most held and one byte out per step is enough. For "ab" the accumulator is
// 0x61 | 0x62 << 7 = 0x3161: 0x61 goes out and 0x31 waits. The 1024 letters fill 896 bytes. A
// character with no single-septet code gives 0.
u16 PeerGsmPack(u8* out, const ucs2* s, u16 n) {
  u32 acc = 0, bits = 0;
  u16 o = 0;
  for (u16 i = 0; i < n; ++i) {
    if (s[i] > 0xFF || ui_UnicodeToGsmTab[s[i]] >= 0x80) return 0;
    acc |= u32{ui_UnicodeToGsmTab[s[i]]} << bits;
    bits += 7;
    if (bits >= 8) {
      out[o++] = static_cast<u8>(acc);
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out[o++] = static_cast<u8>(acc);
  return o;
}
// Fetches a byte only when fewer than 7 bits are left; each byte leaves one more bit over, so
// every eighth septet needs no new byte. The output needs room for one entry more than the
// septets, for the closing 0.
u16 PeerGsmUnpack(ucs2* out, const u8* p, u16 septets) {
  u32 acc = 0, bits = 0;
  u16 j = 0;
  for (u16 k = 0; k < septets; ++k) {
    if (bits < 7) {
      acc |= u32{p[j++]} << bits;
      bits += 8;
    }
    out[k] = ui_GsmToUnicodeTab[acc & 0x7F];
    acc >>= 7;
    bits -= 7;
  }
  out[septets] = 0;
  return septets;
}
// Takes big-endian UCS-2, with n in bytes, and turns each character into UTF-8 before escaping its
// bytes one by one. An odd last byte is ignored, and a surrogate is encoded alone as three bytes.
u16 PeerQpEncode(const u8* in, u16 n, u8* out) {
  static const char hex[] = "0123456789ABCDEF";
  u16 o = 0, col = 0;
  for (u16 i = 0; i + 1 < n; i += 2) {
    const u16 c = static_cast<u16>(in[i] << 8 | in[i + 1]);
    u8 u[3];
    u16 m = 1;
    if (c < 0x80) {
      u[0] = static_cast<u8>(c);
    } else if (c < 0x800) {
      u[0] = static_cast<u8>(0xC0 | c >> 6);
      u[1] = static_cast<u8>(0x80 | (c & 0x3F));
      m = 2;
    } else {
      // For example 0x4E2D becomes E4 B8 AD.
      u[0] = static_cast<u8>(0xE0 | c >> 12);
      u[1] = static_cast<u8>(0x80 | (c >> 6 & 0x3F));
      u[2] = static_cast<u8>(0x80 | (c & 0x3F));
      m = 3;
    }
    for (u16 j = 0; j < m; ++j) {
      const u8 b = u[j];
      // Bytes above 0xA0 go out raw, so 0x0416 (D0 96) becomes the raw byte D0 followed by "=96".
      // CR and LF count as controls and are escaped too.
      const bool esc = (b < 0x20 && b != 0x09) || (b >= 0x7F && b <= 0xA0) || b == '=';
      const u16 k = esc ? 3 : 1;
      // Stopping at 75 leaves room for the '=' of the soft break within the 76-character line
      // limit. An escape is counted whole and never split: at column 73 a plain byte still fits,
      // but an escape moves to the next line. The bytes of one character may be separated.
      if (col + k > 75) {
        out[o++] = '=';
        out[o++] = '\r';
        out[o++] = '\n';
        col = 0;
      }
      if (esc) {
        out[o++] = '=';
        out[o++] = static_cast<u8>(hex[b >> 4]);
        out[o++] = static_cast<u8>(hex[b & 0x0F]);
      } else {
        out[o++] = b;
      }
      col = static_cast<u16>(col + k);
    }
  }
  return o;
}
// Takes both letter cases; -1 lets the decoder tell a real escape from a stray '='.
int PeerHex(u8 b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  return -1;
}
// Quoted-printable to bytes, then UTF-8 to UCS-2 big-endian.
u16 PeerQpDecode(const u8* in, u16 n, u8* out) {
  // Holds the decoded UTF-8 of one sample text, at most 3 * 1024 = 3072 bytes.
  u8 bytes[3 * kChars + 16];
  u16 m = 0;
  for (u16 i = 0; i < n;) {
    // A soft line break yields no byte: "=\r\n" skips three input bytes, and '=' with a lone CR or
    // LF skips two.
    if (in[i] == '=' && i + 1 < n && (in[i + 1] == '\r' || in[i + 1] == '\n')) {
      i = static_cast<u16>(i + (i + 2 < n && in[i + 2] == '\n' ? 3 : 2));
    } else if (in[i] == '=' && i + 2 < n && PeerHex(in[i + 1]) >= 0 && PeerHex(in[i + 2]) >= 0) {
      bytes[m++] = static_cast<u8>(PeerHex(in[i + 1]) << 4 | PeerHex(in[i + 2]));
      i = static_cast<u16>(i + 3);
    } else {
      // An '=' that starts neither a soft break nor a valid escape is kept as an ordinary byte.
      bytes[m++] = in[i++];
    }
  }
  u16 o = 0;
  // The second pass picks the length from the lead byte: CE A9 gives 0x0E << 6 | 0x29 = 0x03A9.
  // What is neither ASCII nor a two-byte form is read as three bytes, and input that ends too
  // early gives 0.
  for (u16 i = 0; i < m;) {
    u16 c = bytes[i];
    if (c < 0x80) {
      i += 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < m) {
      c = static_cast<u16>((c & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
      i += 2;
    } else if (i + 2 < m) {
      c = static_cast<u16>((c & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F));
      i += 3;
    } else {
      return 0;
    }
    out[o++] = static_cast<u8>(c >> 8);
    out[o++] = static_cast<u8>(c);
  }
  return o;
}

void BM_Ucs2ToUtf8(benchmark::State& state) {
  const std::vector<ucs2> t = MixedText();
  u8 out[3 * kChars];
  for (auto _ : state) benchmark::DoNotOptimize(UCS2toUTF8(t.data(), kChars, out));
  PerChar(state);
  AddPython(state, "utf8_encode");
}
BENCHMARK(BM_Ucs2ToUtf8);

void BM_Utf8ToUcs2(benchmark::State& state) {
  const std::vector<u8> b = Utf8Of(MixedText());
  ucs2 out[3 * kChars + 1];
  for (auto _ : state) benchmark::DoNotOptimize(UTF8toUCS2(b.data(), static_cast<u16>(b.size()), out));
  PerChar(state);
  AddPython(state, "utf8_decode");
}
BENCHMARK(BM_Utf8ToUcs2);

// glibc's iconv on the same bytes.
void Iconv(benchmark::State& state, const char* to, const char* from, const std::vector<u8>& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  // Four times the input is ample: UCS-2 to UTF-8 grows by half at most, and ASCII to UCS-2
  // doubles.
  std::vector<char> out(4 * in.size());
  for (auto _ : state) {
    // iconv moves the pointers and counts as it converts, so they are set anew for each pass. The
    // cast is needed because its interface takes a non-const input pointer.
    char* ip = reinterpret_cast<char*>(const_cast<u8*>(in.data()));
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    // A call with null buffers puts the descriptor back in its initial state before each pass.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(iconv(cd, &ip, &il, &op, &ol));
  }
  iconv_close(cd);
  PerChar(state);
}
void BM_IconvUcs2ToUtf8(benchmark::State& state) {
  const std::vector<ucs2> t = MixedText();
  std::vector<u8> be;
  for (u16 i = 0; i < kChars; ++i) be.insert(be.end(), {static_cast<u8>(t[i] >> 8), static_cast<u8>(t[i])});
  // Naming the byte order matches the bytes built above, with no byte order mark.
  Iconv(state, "UTF-8", "UCS-2BE", be);
}
BENCHMARK(BM_IconvUcs2ToUtf8);
void BM_IconvUtf8ToUcs2(benchmark::State& state) { Iconv(state, "UCS-2BE", "UTF-8", Utf8Of(MixedText())); }
BENCHMARK(BM_IconvUtf8ToUcs2);

void BM_AlphaIdEncode(benchmark::State& state) {
  const std::vector<ucs2> t = MixedText();
  u8 out[2 * kChars + 4];
  for (auto _ : state) benchmark::DoNotOptimize(UI_ConvertUnicodeToAlphaID(out, t.data(), sizeof out, kChars));
  PerChar(state);
}
BENCHMARK(BM_AlphaIdEncode);

void BM_AlphaIdEncodePeer(benchmark::State& state) {
  const std::vector<ucs2> t = MixedText();
  u8 out[2 * kChars + 4], ref[2 * kChars + 4];
  const u16 n = UI_ConvertUnicodeToAlphaID(ref, t.data(), sizeof ref, kChars);
  // The output is compared once before timing; after SkipWithError the loop does not run, so a
  // peer that differs gives an error and no figure.
  if (PeerUtf16Be(out, t.data(), kChars) != n || std::memcmp(out, ref, n) != 0) state.SkipWithError("not the same");
  for (auto _ : state) {
    benchmark::DoNotOptimize(PeerUtf16Be(out, t.data(), kChars));
    // Makes the bytes written to the buffer count as used, so the compiler cannot drop the stores
    // of a loop it can see into.
    benchmark::ClobberMemory();
  }
  PerChar(state);
}
BENCHMARK(BM_AlphaIdEncodePeer);

void BM_AlphaIdDecode(benchmark::State& state) {
  const std::vector<ucs2> t = MixedText();
  u8 alpha[2 * kChars + 4];
  const u16 n = UI_ConvertUnicodeToAlphaID(alpha, t.data(), sizeof alpha, kChars);
  ucs2 out[kChars + 1];
  for (auto _ : state) benchmark::DoNotOptimize(UI_ConvertAlphaIDToUnicode(out, alpha, kChars, n));
  PerChar(state);
}
BENCHMARK(BM_AlphaIdDecode);

void BM_GsmPack(benchmark::State& state) {
  const std::vector<ucs2> t = GsmText();
  u8 out[kChars];
  for (auto _ : state) benchmark::DoNotOptimize(UI_UnicodeToPackedGsm(out, t.data(), sizeof out, kChars, 0));
  PerChar(state);
}
BENCHMARK(BM_GsmPack);

void BM_GsmPackPeer(benchmark::State& state) {
  const std::vector<ucs2> t = GsmText();
  u8 out[kChars], ref[kChars];
  const u16 n = UI_UnicodeToPackedGsm(ref, t.data(), sizeof ref, kChars, 0);
  if (PeerGsmPack(out, t.data(), kChars) != n || std::memcmp(out, ref, n) != 0) state.SkipWithError("not the same");
  for (auto _ : state) {
    benchmark::DoNotOptimize(PeerGsmPack(out, t.data(), kChars));
    benchmark::ClobberMemory();
  }
  PerChar(state);
}
BENCHMARK(BM_GsmPackPeer);

void BM_GsmUnpack(benchmark::State& state) {
  const std::vector<ucs2> t = GsmText();
  u8 packed[kChars];
  // With 1 as the last argument the return value serves as a septet count, as PeerGsmUnpack's use
  // of it shows; with 0 it is compared with a byte count in BM_GsmPackPeer.
  const u16 n = UI_UnicodeToPackedGsm(packed, t.data(), sizeof packed, kChars, 1);
  ucs2 out[kChars + 1];
  for (auto _ : state) benchmark::DoNotOptimize(UI_PackedGsmToUnicode(out, packed, kChars, n, 1));
  PerChar(state);
}
BENCHMARK(BM_GsmUnpack);

void BM_GsmUnpackPeer(benchmark::State& state) {
  const std::vector<ucs2> t = GsmText();
  u8 packed[kChars];
  const u16 n = UI_UnicodeToPackedGsm(packed, t.data(), sizeof packed, kChars, 1);
  ucs2 out[kChars + 1], ref[kChars + 1];
  UI_PackedGsmToUnicode(ref, packed, kChars, n, 1);
  // Compares all 1025 entries, so the closing 0 has to match as well.
  if (PeerGsmUnpack(out, packed, n) != n || std::memcmp(out, ref, sizeof ref) != 0) state.SkipWithError("not the same");
  for (auto _ : state) {
    benchmark::DoNotOptimize(PeerGsmUnpack(out, packed, n));
    benchmark::ClobberMemory();
  }
  PerChar(state);
}
BENCHMARK(BM_GsmUnpackPeer);

void BM_QuotedPrintableEncode(benchmark::State& state) {
  const std::vector<u8> src = WithLen(MixedText());
  std::vector<u8> out(STR_MAX_CHAR_BYTES * kChars);
  u16 n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strC7_CnvFromUcs2WithLen(src.data(), STR_CHARSET_UTF8, STR_ENC_QUOPRINT,
                                                      static_cast<u16>(out.size()), out.data(), &n));
  }
  PerChar(state);
  AddPython(state, "qp_encode");
}
BENCHMARK(BM_QuotedPrintableEncode);

void BM_QuotedPrintableEncodePeer(benchmark::State& state) {
  const std::vector<u8> src = WithLen(MixedText());
  std::vector<u8> out(STR_MAX_CHAR_BYTES * kChars), ref(out.size());
  u16 n = 0;
  strC7_CnvFromUcs2WithLen(src.data(), STR_CHARSET_UTF8, STR_ENC_QUOPRINT, static_cast<u16>(ref.size()), ref.data(), &n);
  // Skips the two count bytes and passes the text's length in bytes, not characters.
  if (PeerQpEncode(src.data() + 2, 2 * kChars, out.data()) != n || std::memcmp(out.data(), ref.data(), n) != 0) {
    state.SkipWithError("not the same");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(PeerQpEncode(src.data() + 2, 2 * kChars, out.data()));
    benchmark::ClobberMemory();
  }
  PerChar(state);
}
BENCHMARK(BM_QuotedPrintableEncodePeer);

void BM_QuotedPrintableDecode(benchmark::State& state) {
  const std::vector<u8> src = WithLen(MixedText());
  std::vector<u8> qp(STR_MAX_CHAR_BYTES * kChars);
  u16 n = 0;
  // The input is encoded once before the loop, so only decoding is timed.
  strC7_CnvFromUcs2WithLen(src.data(), STR_CHARSET_UTF8, STR_ENC_QUOPRINT, static_cast<u16>(qp.size()), qp.data(), &n);
  std::vector<u8> out(2 * kChars + 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(strC6_CnvToUcs2WithLen(qp.data(), n, STR_CHARSET_UTF8, STR_ENC_QUOPRINT,
                                                    static_cast<u16>(out.size()), out.data()));
  }
  PerChar(state);
  AddPython(state, "qp_decode");
}
BENCHMARK(BM_QuotedPrintableDecode);

void BM_QuotedPrintableDecodePeer(benchmark::State& state) {
  const std::vector<u8> src = WithLen(MixedText());
  std::vector<u8> qp(STR_MAX_CHAR_BYTES * kChars);
  u16 n = 0;
  strC7_CnvFromUcs2WithLen(src.data(), STR_CHARSET_UTF8, STR_ENC_QUOPRINT, static_cast<u16>(qp.size()), qp.data(), &n);
  std::vector<u8> out(2 * kChars + 2);
  // Unlike the other peers, this one is checked against the original text rather than the library
  // decoder's output, so it proves the round trip.
  if (PeerQpDecode(qp.data(), n, out.data()) != 2 * kChars || std::memcmp(out.data(), src.data() + 2, 2 * kChars) != 0) {
    state.SkipWithError("not the same");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(PeerQpDecode(qp.data(), n, out.data()));
    benchmark::ClobberMemory();
  }
  PerChar(state);
}
BENCHMARK(BM_QuotedPrintableDecodePeer);

void BM_BidiClassAll(benchmark::State& state) {
  for (auto _ : state) {
    u32 sum = 0;
    // The counter is 32 bits wide because a 16-bit one would wrap to 0 and never reach 0x10000.
    // Adding up the classes gives each call a used result.
    for (u32 c = 0; c < 0x10000; ++c) sum += GetBidiCharType(static_cast<unsigned short>(c), 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 0x10000);
  // Each iteration covers 65,536 values, so the time is divided by that number rather than by
  // kChars.
  state.counters["ns_per_value"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0x10000,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BidiClassAll);

}  // namespace

BENCHMARK_MAIN();
