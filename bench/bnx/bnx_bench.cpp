// The engine device layer: a DELIVER read into the engine's record and a
// SUBMIT written from one (10,000 different messages each, per message),
// and a 160-character message drawn by a test viewer through the device
// functions to its refreshed screen on the host panel.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bnxedit.h"
#include "bnxengine.h"
#include "bnxtpdu.h"
#include "hostlcd.h"
#include "hsc.h"
#include "rtkmsgtest.h"

// Turns a position and size into the two corners the LCD call is given, the far one as x + w, y +
// h: 10, 20, 30, 8 becomes 10, 20, 40, 28. The last two arguments are ignored. It stands outside
// the anonymous namespace so that other objects can link to it.
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) {
  lcd_InvalidateGraphicSub(x, y, static_cast<s16>(x + w), static_cast<s16>(y + h));
}

namespace {

constexpr size_t kCopies = 10000;
const char kWords[] = "The quick brown fox jumps over the lazy dog; 0123456789 ";
// Subtracting 1 leaves out the closing NUL, so the text repeats every 56 characters and Ch(56) is
// 'T' again.
char Ch(size_t k) { return kWords[k % (sizeof kWords - 1)]; }

// DELIVERs of 153 septets after a concatenation header, each its own
// reference and part.
std::vector<std::vector<u8>> Delivers() {
  std::vector<std::vector<u8>> v;
  for (size_t i = 0; i < kCopies; ++i) {
    // The last octet, the user data length, counts septets: 160 of them fill the 140 octets below.
    // The 6 header octets are 48 bits and use up 7 septets, which leaves 153 for text.
    std::vector<u8> t = {0x44, 0x0B, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0xF5, 0x00,
                         0x00, 0x62, 0x21, 0x61, 0x90, 0x32, 0x00, 0x00, 160};
    // Only the low byte of i fits the reference, so message 257 carries reference 1 and part 1 +
    // 257 % 3 = 3.
    u8 ud[141] = {0x05, 0x00, 0x03, static_cast<u8>(i), 3, static_cast<u8>(1 + i % 3)};
    for (size_t k = 6; k < 140; ++k) ud[k] = static_cast<u8>(Ch(k + i));
    t.insert(t.end(), ud, ud + 140);
    v.push_back(t);
  }
  return v;
}

void BM_DeliverDecode(benchmark::State& state) {
  const auto in = Delivers();
  SMS_PACKET p;
  size_t i = 0;
  for (auto _ : state) {
    const auto& t = in[i++ % kCopies];
    benchmark::DoNotOptimize(Bnx_RawToPacket(nullptr, 0, t.data(), static_cast<u32>(t.size()), &p));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeliverDecode);

void BM_SubmitEncode(benchmark::State& state) {
  std::vector<SMS_PACKET> in(kCopies);
  for (size_t i = 0; i < kCopies; ++i) {
    SMS_PACKET& p = in[i];
    p = {};
    p.TPDUData.iHeaderByte1 = 0x51;
    p.TPDUData.iMessRef = static_cast<u8>(i);
    // The address length counts digits, not octets. Each octet holds two, the first in its low
    // half, so 0x01, 0x20 reads 1002.
    p.TPDUData.iOrigAddrLen = 4, p.TPDUData.iOrigAddrType = 0x81;
    p.TPDUData.iOrigAddr[0] = 0x01, p.TPDUData.iOrigAddr[1] = 0x20;
    p.TPDUData.iSCTimeStamp[0] = 169;
    p.TPDUData.iUserDataLength = 160;
    for (size_t k = 0; k < 140; ++k) p.TPDUData.iUserData[k] = static_cast<u8>(Ch(k + i));
  }
  u8 out[200];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Bnx_PacketToRaw(&in[i++ % kCopies], out, sizeof out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubmitEncode);

void BM_View160Characters(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  bnxengine::Install();
  gv_SmsEditMode = 1;
  fBnx_Display = 1;
  std::string text;
  for (size_t k = 0; k < 160; ++k) text += Ch(k);
  for (auto _ : state) {
    // Emptied so that a round does not start with the lines of the one before.
    bnxengine::g_Engine.lines.clear();
    bnxengine::View(text);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_View160Characters)->Unit(benchmark::kMicrosecond);

// One multi-tap key (the cycling character replaced) through the input
// parser to the engine's text, drawn again and refreshed on the panel.
std::u16string g_EditText;
// Applies the parser's events to g_EditText. What data points to depends on the event:
// zero-terminated UTF-16 for an insert, a u32 to fill in for MU_ClientActive.
s8 EditEngine(u16 e, u32 param, void* data) {
  if (e == MU_InsertText)
    for (const u16* p = static_cast<const u16*>(data); *p != 0; ++p) g_EditText += static_cast<char16_t>(*p);
  // A count beyond the text is cut to its length: 5 on 3 characters leaves it empty, where a bare
  // subtraction would wrap round.
  if (e == MU_Backspace) g_EditText.resize(g_EditText.size() - std::min<size_t>(param, g_EditText.size()));
  if (e == MU_ClientActive) *static_cast<u32*>(data) = 2;
  return 0;
}
void BM_KeyToRefreshedText(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  bnxengine::Install();
  gp_bnx_ClientProcessMessage = EditEngine;
  gv_SmsEditMode = 2;
  fBnx_Display = 1;
  std::u16string buf;
  for (size_t k = 0; k < 100; ++k) buf += static_cast<char16_t>(Ch(k));
  g_EditText = buf;
  t_BnxInput in{};
  // This points into buf's own storage, so buf must not be resized while the input is in use; the
  // loop only overwrites its last character in place.
  in.p_Text = reinterpret_cast<const u16*>(buf.c_str());
  in.v_Length = in.v_Cursor = static_cast<u16>(buf.size());
  in.v_WordLen = 1, in.v_MaxLen = 200, in.v_Module = in.v_PrevModule = 1;
  std::string shown;
  size_t i = 0;
  for (auto _ : state) {
    buf.back() = static_cast<char16_t>('a' + i++ % 3);
    Bnx_ParseInput(in, 11, 0, 0, 0);
    // Narrowing to char loses nothing here, as the text is plain ASCII.
    shown.assign(g_EditText.begin(), g_EditText.end());
    bnxengine::g_Engine.lines.clear();
    bnxengine::View(shown);
    benchmark::ClobberMemory();
  }
  gp_bnx_ClientProcessMessage = nullptr;
}
BENCHMARK(BM_KeyToRefreshedText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
