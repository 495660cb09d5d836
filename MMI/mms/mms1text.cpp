// Dates, memory-status percentages and sizes as the MMS screens show them.
#include <cstdio>
#include <cstring>

#include "gda.h"
#include "look.h"
#include "mmsalert.h"
#include "mmstext.h"

namespace {

// Turns time stamps, memory figures, byte counts and UCS-2 text into the short strings and numbers
// the MMS screens show, in places the caller provides. The stamp writer fills fixed columns
// through the two digit helpers and adds no terminator, while the size, conversion and copy
// functions end their text with a zero. The UTF-8 functions stop on a whole character, and their
// buffers need one byte beyond vp_Max.
void Two(char* o, u32 v) {
  o[0] = static_cast<char>('0' + v / 10 % 10);
  o[1] = static_cast<char>('0' + v % 10);
}
void Four(char* o, u32 v) {
  Two(o, v / 100);
  Two(o + 2, v);
}

// A relative stamp whose fields a period can hold.
bool Relative(const MM_S_TIME_STAMP& s) {
  // The lower bounds keep the caller's subtractions of 1970 and 1 from going below zero.
  return s.type == ETimestampRelative && s.year >= 1970 && s.year - 1970u < 4096 && s.month >= 1 && s.month <= 12 &&
         s.day >= 1 && s.day <= 31 && s.hour < 24 && s.min < 60;
}

}  // namespace

void mms1_20ComputeDateAndTimeToString(char* o, const MM_S_TIME_STAMP* pp_Stamp, const MM_S_TIME_STAMP* pp_Now) {
  if (o == nullptr || pp_Stamp == nullptr) return;
  MM_S_TIME_STAMP t = *pp_Stamp;
  if (pp_Now != nullptr && Relative(t)) {
    t_gda_DateBitField d = gda_MakeDate(pp_Now->year, pp_Now->month, pp_Now->day, pp_Now->hour, pp_Now->min);
    // Relative stamps count from 1970-01-01: 1970-01-03 05:00 becomes a period of 2 days and 5
    // hours, added to now.
    gda3_14DateAddPeriod(gda_MakeDate(t.year - 1970u, t.month - 1u, t.day - 1u, t.hour, t.min), &d);
    t = MM_S_TIME_STAMP{ETimestampAbsolute, d.Year(), d.Month(), d.Day(), d.Hour(), d.Minutes(), pp_Now->sec};
  }
  if (DateFormat == 0) {
    Two(o, t.day);
    o[2] = '.';
    Two(o + 3, t.month);
    o[5] = '.';
    Four(o + 6, t.year);
  } else {
    Four(o, t.year);
    o[4] = '.';
    Two(o + 5, t.month);
    o[7] = '.';
    Two(o + 8, t.day);
  }
  o[10] = ' ';
  if (TimeFormat > 1) return;
  u8 h = t.hour;
  if (TimeFormat == 1) {
    // Hour 0 shows as 12 A, 12 as 12 P and 15 as 03 P.
    o[16] = h >= 12 ? 'P' : 'A';
    if (h == 0) h = 12;
    else if (h > 12) h = static_cast<u8>(h - 12);
  }
  Two(o + 11, h);
  o[13] = ':';
  Two(o + 14, t.min);
}

void mms1_2_1MemoryStatusPercent(u32 vp_FreeKB, u16 vp_UsedKB, u8* pp_User, u8* pp_System) {
  constexpr u32 k_System = 214;
  // With 314 KB free and 100 KB used, the user share is 10000 / (314 + 100 - 214) = 50 percent;
  // 107 KB free gives user 100 and system 50.
  if (vp_FreeKB >= k_System + 1) {
    *pp_User = static_cast<u8>(100u * vp_UsedKB / (vp_FreeKB + vp_UsedKB - k_System));
    *pp_System = 0;
  } else if (vp_FreeKB == 0) {
    *pp_User = *pp_System = 100;
  } else {
    *pp_System = static_cast<u8>((k_System - vp_FreeKB) * 100 / k_System);
    *pp_User = 100;
  }
}

u8 mms1_3_1SizeText(u32 vp_Bytes, char* pp_Out, u8 vp_Room) {
  if (pp_Out == nullptr || vp_Room == 0) return 0;
  const int n = vp_Bytes >= 1024
                    ? std::snprintf(pp_Out, vp_Room, "%lu %s", static_cast<unsigned long>(mms3_62GetUsedSizeInKB(vp_Bytes)), "KB")
                    : std::snprintf(pp_Out, vp_Room, "%lu %s", static_cast<unsigned long>(vp_Bytes), "B");
  // snprintf returns the length it wanted, so a cut text has to report what was stored: "100 B" in
  // a room of 4 gives 3.
  return static_cast<u8>(n < 0 ? 0 : n >= vp_Room ? vp_Room - 1 : n);
}

void mms1_Ucs2ToUtf8(const UCS2* pp_Text, char* pp_Out, size_t vp_Max, bool vp_SkipLineEnds) {
  size_t n = 0;
  for (const UCS2* p = pp_Text; p != nullptr && *p != 0; ++p) {
    if (vp_SkipLineEnds && (*p == '\r' || *p == '\n')) continue;
    char b[3];
    size_t w = 0;
    if (*p < 0x80) {
      b[w++] = static_cast<char>(*p);
    } else if (*p < 0x800) {
      b[w++] = static_cast<char>(0xC0 | *p >> 6), b[w++] = static_cast<char>(0x80 | (*p & 0x3F));
    } else {
      b[w++] = static_cast<char>(0xE0 | *p >> 12), b[w++] = static_cast<char>(0x80 | (*p >> 6 & 0x3F));
      b[w++] = static_cast<char>(0x80 | (*p & 0x3F));
    }
    if (n + w > vp_Max) break;
    std::memcpy(pp_Out + n, b, w);
    n += w;
  }
  pp_Out[n] = 0;
}

void mms1_CopyCut(char* pp_Dst, const char* pp_Src, size_t vp_Max) {
  size_t n = pp_Src != nullptr ? strnlen(pp_Src, vp_Max + 1) : 0;
  if (n > vp_Max) {
    // Steps back over continuation bytes so the cut falls between characters: "a" plus a two-byte
    // character with vp_Max 2 leaves "a".
    n = vp_Max;
    while (n > 0 && (static_cast<u8>(pp_Src[n]) & 0xC0) == 0x80) --n;
  }
  if (n > 0) std::memcpy(pp_Dst, pp_Src, n);
  pp_Dst[n] = 0;
}
