// The organiser's parsers over any bytes. The first byte picks (modulo 4):
//   0 a calculator expression (the rest as text): check, postfix,
//     evaluation, and the result's decimal text;
//   1 a stored world-time record (28 bytes, short input zero-filled);
//   2 a typed time, 3 a typed date (the rest as text, both formats).
// Checks: an error gives 0.0; a result's text ends inside its buffer;
// every decoded flag is 0 or 1 and the home city is a city; an accepted
// time or date is within its ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orgcalc.h"
#include "orgdate.h"

extern u8 Err;

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const u8 kind = data[0] % 4;
  ++data, --size;
  char text[96] = {};
  std::memcpy(text, data, size < sizeof text - 1 ? size : sizeof text - 1);
  switch (kind) {
    case 0: {
      double v = 1;
      const u8 e = org_Calculate(text, &v);
      Check(e == Err && (e == 0 || v == 0.0));
      if (e == 0) {
        char s[32];
        std::memset(s, 'x', sizeof s);
        double_to_string(double_to_struct(v, 6), s, sizeof s);
        Check(std::memchr(s, 0, sizeof s) != nullptr);
      }
      break;
    }
    case 1: {
      u8 rec[ORG_WT_RECORD] = {}, home = 0xFF, dst[ORG_NB_CITIES];
      std::memcpy(rec, data, size < sizeof rec ? size : sizeof rec);
      org_DecodeWorldTime(rec, &home, dst);
      Check(home < ORG_NB_CITIES);
      for (u8 f : dst) Check(f <= 1);
      u8 again[ORG_WT_RECORD], home2 = 0, dst2[ORG_NB_CITIES];
      org_EncodeWorldTime(home, dst, again);
      org_DecodeWorldTime(again, &home2, dst2);
      Check(home2 == home && std::memcmp(dst, dst2, sizeof dst) == 0);
      break;
    }
    case 2:
      for (u8 f = 0; f < 2; ++f) {
        u8 h = 0, m = 0;
        if (org_ParseTime(text, f, size & 1, &h, &m)) Check(h <= 23 && m <= 59);
      }
      break;
    default:
      for (u8 f = 0; f < 2; ++f) {
        Date_t d{};
        if (org_ParseDate(text, f, &d))
          Check(d.year >= 1990 && d.year <= 2029 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
                d.day <= org_GetDaysOneMonth(d.year, d.month) && d.weekday <= 6);
      }
      break;
  }
  return 0;
}
