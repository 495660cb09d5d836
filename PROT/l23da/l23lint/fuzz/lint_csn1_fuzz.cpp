// The CSN.1 bit reader and writer over any message, offsets, lengths and
// sizes. The message is a buffer of exactly its size, so a byte read or
// written outside it is caught; every result is checked against a reading
// bit by bit.
//
// Input: a length byte and the message's bytes, then operations until the
// input ends: a code byte, then its arguments (big-endian words).
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "lint.h"

namespace {

using Bytes = std::vector<u8>;

u32 Bit(const u8* m, u32 size, u64 at) {
  const u8 b = at / 8 < size ? m[at / 8] : u8{LINT_PADDING};
  return (b >> (7 - at % 8)) & 1u;
}
u32 Bits(const u8* m, u32 size, u64 at, u32 n) {
  u32 v = 0;
  for (u32 i = 0; i < n; ++i) v = v << 1 | Bit(m, size, at + i);
  return v;
}
u32 Saturated(u64 v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(v); }
bool Same(const Bytes& before, const u8* m, u32 size) { return size == 0 || std::memcmp(before.data(), m, size) == 0; }

// A read offset: mostly inside or just past small messages, sometimes
// near the top of its range.
u32 ReadOffset(fuzzkit::Input& in) {
  const u16 low = in.Word();
  return (in.Byte() & 1) != 0 ? 0xFFFF0000u | low : low;
}

void Read(fuzzkit::Input& in, const u8* m, u32 size) {
  const u32 at = ReadOffset(in);
  const u32 n = in.Byte() % 41;
  u32 off = at;
  const u32 v = lint03_01Get1to32Bits(m, size, &off, n);
  const u32 kept = n > 32 ? 32 : n;
  const u64 end = u64{at} + n;
  FUZZ_CHECK(v == Bits(m, size, end - kept, kept), "field differs from its bits");
  FUZZ_CHECK(off == (n == 0 ? at : Saturated(end)), "offset not advanced by the length");
  FUZZ_CHECK(n == 0 || lint03_06Overrun(off, size) == (end > u64{size} * 8), "overrun mark");
}

void ReadLH(fuzzkit::Input& in, const u8* m, u32 size) {
  const u32 at = ReadOffset(in);
  u32 off = at;
  const bool h = lint03_02InterperateLHvalue(m, size, &off);
  FUZZ_CHECK(h == (Bit(m, size, at) != ((LINT_PADDING >> (7 - at % 8)) & 1u)), "L/H bit");
  FUZZ_CHECK(off == Saturated(u64{at} + 1), "L/H offset");
}

void ReadLong(fuzzkit::Input& in, const u8* m, u32 size) {
  const u32 at = ReadOffset(in);
  const u8 n = in.Byte();
  const u32 bytes = (n + 7u) / 8u;
  std::vector<u8> out(bytes == 0 ? 1 : bytes, 0xA5);
  u32 off = at;
  const bool ok = lint03_03GetMoreThan32Bits(m, size, &off, n, out.data());
  if (n < 32) {
    FUZZ_CHECK(!ok && off == at && out[0] == 0xA5, "short long read not refused");
    return;
  }
  FUZZ_CHECK(ok && off == Saturated(u64{at} + n), "long read offset");
  const u32 pad = 8 * bytes - n;
  for (u32 i = 0; i < 8 * bytes; ++i) {
    const u32 got = (out[i / 8] >> (7 - i % 8)) & 1u;
    FUZZ_CHECK(got == (i < pad ? 0u : Bit(m, size, u64{at} + i - pad)), "long field bit");
  }
}

void Write(fuzzkit::Input& in, u8* m, u32 size) {
  const u8 code = in.Byte();
  s32 at = static_cast<s32>(in.Word() % 2100);
  if ((code & 1) != 0) at = -at;
  const u32 n = in.Byte() % 35;
  const u32 value = static_cast<u32>(in.Word()) << 16 | in.Word();
  const Bytes before(m, m + size);
  const s32 r = lint03_04Put1to32Bits(m, at, value, n, size);
  const bool fits = at >= 0 && n <= 32 && size <= LINT_WRITE_MAX_SIZE && static_cast<u64>(at) + n <= u64{size} * 8;
  if (!fits) {
    FUZZ_CHECK(r == -1 && Same(before, m, size), "refused write changed the message");
    return;
  }
  FUZZ_CHECK(r == at + static_cast<s32>(n), "write offset");
  if (n == 0) {
    FUZZ_CHECK(Same(before, m, size), "empty write changed the message");
    return;
  }
  const u32 first = static_cast<u32>(at) / 8;
  for (u32 i = 0; i < size; ++i) {
    if (i < first || i > first + 4) FUZZ_CHECK(m[i] == before[i], "byte outside the write's reach");
  }
  // The first byte is ORed: its bits keep what they had and gain the
  // field's; the next bytes are overwritten: the field, then zeros.
  for (u32 i = 0; i < 8 * size; ++i) {
    const u32 got = Bit(m, size, i), had = Bit(before.data(), size, i);
    const bool ored = i < 8 * (first + 1);
    if (i < static_cast<u32>(at)) {
      FUZZ_CHECK(got == had, "bit before the field");
    } else if (i < static_cast<u32>(at) + n) {
      const u32 bit = (value >> (static_cast<u32>(at) + n - 1 - i)) & 1u;
      FUZZ_CHECK(got == (ored ? (bit | had) : bit), "field bit");
    } else if (i < 8 * (first + 5)) {
      FUZZ_CHECK(got == (ored ? had : 0u), "bit behind the field");
    }
  }
}

void Pad(fuzzkit::Input& in, u8* m, u32 size) {
  const u8 code = in.Byte();
  s32 at = static_cast<s32>(in.Word() % 2100);
  if ((code & 1) != 0) at = -at;
  const Bytes before(m, m + size);
  lint03_05PadRemainingBits(at, m, size);
  if (at < 0 || size > LINT_WRITE_MAX_SIZE) {
    FUZZ_CHECK(Same(before, m, size), "refused padding changed the message");
    return;
  }
  for (u32 i = 0; i < 8 * size; ++i) {
    const u32 want = i < static_cast<u32>(at) ? Bit(before.data(), size, i) : (LINT_PADDING >> (7 - i % 8)) & 1u;
    FUZZ_CHECK(Bit(m, size, i) == want, "padding bit");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const Bytes text = in.Chunk();
  // A message of exactly its size (sizes past the writer's bound too).
  const u32 extra = (in.Byte() & 3) == 3 ? 256u : 0u;
  Bytes m(text.size() + extra);
  if (!text.empty()) std::memcpy(m.data(), text.data(), text.size());
  u8* p = m.empty() ? nullptr : m.data();
  const u32 n = static_cast<u32>(m.size());
  while (!in.Empty()) {
    switch (in.Byte() % 5) {
      case 0: Read(in, p, n); break;
      case 1: ReadLH(in, p, n); break;
      case 2: ReadLong(in, p, n); break;
      case 3: Write(in, p, n); break;
      default: Pad(in, p, n); break;
    }
  }
  return 0;
}
