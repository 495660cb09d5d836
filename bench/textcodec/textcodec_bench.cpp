// Text codecs on 1024-character texts, in ns per character: UTF-8 to and
// from UCS-2, alpha-identifier encoding, GSM packing and quoted-printable,
// beside glibc's iconv (in this process) and Python's codecs (timed by
// Python itself on the same bytes, reported as counters); and the
// bidirectional class of every 16-bit value, in ns per value.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bidi.h"
#include "charset.h"
#include "unicode.h"

namespace {

constexpr u16 kChars = 1024;

// Latin, Greek, Cyrillic and CJK mixed, no 0.
std::vector<ucs2> MixedText() {
  const ucs2 pool[] = {'H', 'e', 'l', 'o', ' ', 0xE9, 0x03A9, 0x0416, 0x4E2D, 0x6587, '1', '='};
  std::vector<ucs2> t;
  for (u16 i = 0; i < kChars; ++i) t.push_back(pool[(i * 7 + i / 5) % (sizeof pool / sizeof pool[0])]);
  t.push_back(0);
  return t;
}
std::vector<ucs2> GsmText() {
  std::vector<ucs2> t;
  for (u16 i = 0; i < kChars; ++i) t.push_back(static_cast<ucs2>('a' + i % 26));
  t.push_back(0);
  return t;
}
std::vector<u8> Utf8Of(const std::vector<ucs2>& t) {
  std::vector<u8> b(3 * kChars);
  b.resize(UCS2toUTF8(t.data(), kChars, b.data()));
  return b;
}
std::vector<u8> WithLen(const std::vector<ucs2>& t) {
  std::vector<u8> b = {kChars >> 8, kChars & 0xFF};
  for (u16 i = 0; i < kChars; ++i) b.insert(b.end(), {static_cast<u8>(t[i] >> 8), static_cast<u8>(t[i])});
  return b;
}

void PerChar(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChars);
  state.counters["ns_per_char"] = benchmark::Counter(static_cast<double>(state.iterations()) * kChars,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ns per character of Python's codecs on the same texts, timed once.
std::map<std::string, double> PythonFigures() {
  static std::map<std::string, double> s_Figures = [] {
    std::map<std::string, double> m;
    const std::vector<ucs2> t = MixedText();
    std::string text;
    for (u16 i = 0; i < kChars; ++i) text += std::to_string(t[i]) + ",";
    const std::string script =
        "import timeit, binascii\n"
        "s = ''.join(map(chr, [" + text + "]))\n"
        "b = s.encode('utf-8'); q = binascii.b2a_qp(b); n = len(s)\n"
        "for name, f in [('utf8_encode', lambda: s.encode('utf-8')), ('utf8_decode', lambda: b.decode('utf-8')),"
        " ('qp_encode', lambda: binascii.b2a_qp(b)), ('qp_decode', lambda: binascii.a2b_qp(q))]:\n"
        "    r = min(timeit.repeat(f, number=2000, repeat=5)) / 2000\n"
        "    print(name, r * 1e9 / n)\n";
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

void AddPython(benchmark::State& state, const char* vp_Name) {
  const auto m = PythonFigures();
  if (m.count(vp_Name) != 0) state.counters["python_ns_per_char"] = m.at(vp_Name);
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
  std::vector<char> out(4 * in.size());
  for (auto _ : state) {
    char* ip = reinterpret_cast<char*>(const_cast<u8*>(in.data()));
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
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

void BM_GsmUnpack(benchmark::State& state) {
  const std::vector<ucs2> t = GsmText();
  u8 packed[kChars];
  const u16 n = UI_UnicodeToPackedGsm(packed, t.data(), sizeof packed, kChars, 1);
  ucs2 out[kChars + 1];
  for (auto _ : state) benchmark::DoNotOptimize(UI_PackedGsmToUnicode(out, packed, kChars, n, 1));
  PerChar(state);
}
BENCHMARK(BM_GsmUnpack);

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

void BM_QuotedPrintableDecode(benchmark::State& state) {
  const std::vector<u8> src = WithLen(MixedText());
  std::vector<u8> qp(STR_MAX_CHAR_BYTES * kChars);
  u16 n = 0;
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

void BM_BidiClassAll(benchmark::State& state) {
  for (auto _ : state) {
    u32 sum = 0;
    for (u32 c = 0; c < 0x10000; ++c) sum += GetBidiCharType(static_cast<unsigned short>(c), 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 0x10000);
  state.counters["ns_per_value"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0x10000,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BidiClassAll);

}  // namespace

BENCHMARK_MAIN();
