// Packed GSM: septets least significant bit first, 8 in 7 octets.
#include <cstring>

#include "uni0int.h"

namespace {

inline u32 uni_OctetsOf(u32 vp_Septets) { return (7 * vp_Septets + 7) / 8; }

// Puts septet k into the packed output (octets before it already hold
// their low bits; the ones it reaches are written whole).
inline void uni_PutSeptet(u8* o, u32 k, u8 s) {
  const u32 vl_Bit = 7 * k;
  const u32 j = vl_Bit / 8;
  const u32 r = vl_Bit % 8;
  if (r == 0) {
    o[j] = s;
  } else {
    o[j] = static_cast<u8>(o[j] | s << r);
    if (r > 1) o[j + 1] = static_cast<u8>(s >> (8 - r));
  }
}

// Packs septets from vp_Next() (false when there are none) into at most
// Outlength octets; the septets packed. On each boundary of 8 septets,
// vp_Group(octets, g) may pack up to g groups of 8 at once (the groups
// packed; 0 when the next is not for it).
template <typename Next, typename Group>
u32 uni_Pack(u8* StrOut, u16 Outlength, Next vp_Next, Group vp_Group) {
  u32 k = 0;
  u8 s = 0;
  for (;;) {
    const u32 vl_Groups = Outlength / 7 > k / 8 ? Outlength / 7 - k / 8 : 0;
    if (vl_Groups != 0) k += 8 * vp_Group(StrOut + k / 8 * 7, vl_Groups);
    do {
      if (!(uni_OctetsOf(k + 1) <= Outlength && vp_Next(&s))) return k;
      uni_PutSeptet(StrOut, k++, s);
    } while (k % 8 != 0);
  }
}
template <typename Next>
u32 uni_Pack(u8* StrOut, u16 Outlength, Next vp_Next) {
  return uni_Pack(StrOut, Outlength, vp_Next, [](u8*, u32) { return u32{0}; });
}

// The septet of each Latin-1 character, 0x80 and above where it has none
// or ends the text (U+0000).
struct t_uni_PackTab {
  u8 a_Code[256];
  t_uni_PackTab() {
    for (u16 c = 0; c < 256; ++c) a_Code[c] = c == 0 ? u8{0x80} : ui_UnicodeToGsmTab[c];
  }
};
const t_uni_PackTab s_uni_PackTab;

// 8 septets (each below 0x80, the first in the low bits) as 7 octets.
inline void uni_Put7(u8* o, u64 v) {
  #pragma GCC unroll 8
  for (u32 b = 0; b < 7; ++b) o[b] = static_cast<u8>(v >> (8 * b));
}
inline u64 uni_Get7(const u8* o) {
  u64 v = 0;
  #pragma GCC unroll 8
  for (u32 b = 0; b < 7; ++b) v |= u64{o[b]} << (8 * b);
  return v;
}
// True when none of the 7 octets of v is 0xFF.
inline bool uni_NoFF(u64 v) {
  const u64 x = ~v & 0x00FFFFFFFFFFFFFFull;
  return ((x - 0x0001010101010101ull) & ~x & 0x0080808080808080ull) == 0;
}

// Unpacks; vp_Put(septet) returns false when the output is full. The
// result: septets taken, or the units consumed up to an octet 0xFF. On each
// boundary of 8 septets, vp_Group(octets, g) may take up to g groups of 8
// whose 7 octets are all in the input (the groups taken).
template <typename Put, typename Group>
u16 uni_Unpack(const u8* StrIn, u16 Inlength, u8 mode, bool* pp_Stopped, Put vp_Put, Group vp_Group) {
  const u32 vl_Septets = mode == 1 ? Inlength : u32{Inlength} * 8 / 7;
  const u32 vl_Octets = mode == 1 ? uni_OctetsOf(Inlength) : Inlength;
  *pp_Stopped = false;
  for (u32 k = 0; k < vl_Septets; ++k) {
    if (k % 8 == 0) {
      const u32 a = (vl_Septets - k) / 8, b = vl_Octets / 7 > k / 8 ? vl_Octets / 7 - k / 8 : 0;
      if (a != 0 && b != 0) k += 8 * vp_Group(StrIn + k / 8 * 7, a < b ? a : b);
      if (k >= vl_Septets) break;
    }
    const u32 vl_Bit = 7 * k;
    const u32 j = vl_Bit / 8;
    const u32 r = vl_Bit % 8;
    const bool vl_Two = r > 1 && j + 1 < vl_Octets;
    if (StrIn[j] == 0xFF || (vl_Two && StrIn[j + 1] == 0xFF)) {
      *pp_Stopped = true;
      return static_cast<u16>(mode == 1 ? k : StrIn[j] == 0xFF ? j : j + 1);
    }
    u32 v = StrIn[j] >> r;
    if (vl_Two) v |= u32{StrIn[j + 1]} << (8 - r);
    if (!vp_Put(static_cast<u8>(v & 0x7F))) break;
  }
  return 0;
}
template <typename Put>
u16 uni_Unpack(const u8* StrIn, u16 Inlength, u8 mode, bool* pp_Stopped, Put vp_Put) {
  return uni_Unpack(StrIn, Inlength, mode, pp_Stopped, vp_Put, [](const u8*, u32) { return u32{0}; });
}

}  // namespace

u16 UI_UnicodeToPackedGsm(u8* StrOut, const ucs2* StrIn, u16 Outlength, u16 Inlength, u8 RetMode) {
  if (StrIn == nullptr) return 0;
  if (Inlength == 0) Inlength = uni_Ucs2Len(StrIn, 0xFFFF);
  u16 i = 0;
  bool vl_Bad = false;
  // 8 characters of Latin-1 at a time through the table; the rest (Greek,
  // the end, a character without form) one by one.
  auto group = [&](u8* o, u32 vp_Groups) {
    u16 vl_I = i;
    u32 g = 0;
    for (; g < vp_Groups && vl_I + 8 <= Inlength; ++g) {
      // 8 characters as two words: none above U+00FF, then each through
      // the table (the words' order that of the host).
      u64 a_W[2];
      std::memcpy(a_W, StrIn + vl_I, sizeof a_W);
      if (((a_W[0] | a_W[1]) & 0xFF00FF00FF00FF00ull) != 0) break;
      u16 a_C[8];
      std::memcpy(a_C, a_W, sizeof a_C);
      u64 v = 0;
      u8 vl_Or = 0;
      #pragma GCC unroll 8
      for (u32 m = 0; m < 8; ++m) {
        const u8 x = s_uni_PackTab.a_Code[a_C[m]];
        vl_Or = static_cast<u8>(vl_Or | x);
        v |= u64{x} << (7 * m);
      }
      if (vl_Or >= 0x80) break;
      uni_Put7(o + 7 * g, v);
      vl_I = static_cast<u16>(vl_I + 8);
    }
    i = vl_I;
    return g;
  };
  const u32 k = uni_Pack(
      StrOut, Outlength,
      [&](u8* s) {
        if (i >= Inlength || StrIn[i] == 0) return false;
        const u16 g = UI_IsGsmChar(StrIn[i++]);
        if (g == UI_NOT_GSM) {
          vl_Bad = true;
          return false;
        }
        *s = static_cast<u8>(g);
        return true;
      },
      group);
  if (vl_Bad) return UI_NOT_GSM;
  return static_cast<u16>(RetMode == 1 ? k : uni_OctetsOf(k));
}

u16 UI_AsciiToPackedGsm(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength, u8 RetMode) {
  if (StrIn != nullptr && Inlength == 0) {
    while (Inlength < 0xFFFF && StrIn[Inlength] != 0) ++Inlength;
  }
  if (StrIn == nullptr || Inlength == 0) {
    if (Outlength > 0) StrOut[0] = 0xFF;
    return 0;
  }
  // Widened one character at a time: no buffer needed.
  u16 i = 0;
  bool vl_Bad = false;
  const u32 k = uni_Pack(StrOut, Outlength, [&](u8* s) {
    if (i >= Inlength || StrIn[i] == 0) return false;
    const u16 g = UI_IsGsmChar(StrIn[i++]);
    if (g == UI_NOT_GSM) {
      vl_Bad = true;
      return false;
    }
    *s = static_cast<u8>(g);
    return true;
  });
  if (vl_Bad) return UI_NOT_GSM;
  return static_cast<u16>(RetMode == 1 ? k : uni_OctetsOf(k));
}

u16 UI_GsmToPackedGsm(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength, u8 mode) {
  if (StrIn == nullptr) return 0;
  const u32 vl_In = Inlength == 0 ? 65535 : Inlength;
  u32 i = 0;
  const u32 k = uni_Pack(StrOut, Outlength, [&](u8* s) {
    if (i >= vl_In || StrIn[i] > 0x7F) return false;
    *s = StrIn[i++];
    return true;
  });
  return static_cast<u16>(mode == 1 ? k : uni_OctetsOf(k));
}

u16 UI_PackedGsmToUnicode(ucs2* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength, u8 mode) {
  u16 n = 0;
  bool vl_Escape = false, vl_Stopped = false;
  u16 r = 0;
  if (StrIn != nullptr) {
    // 7 octets at a time through the table while they hold no escape and
    // no 0xFF; the rest septet by septet.
    auto group = [&](const u8* o, u32 vp_Groups) {
      if (vl_Escape) return u32{0};
      u16 vl_N = n;
      u32 g = 0;
      for (; g < vp_Groups && vl_N + 8 <= Outlength; ++g) {
        // One 8-octet load where the next group's octets follow in the
        // input (host order: little-endian).
        u64 v = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if (g + 1 < vp_Groups) {
          std::memcpy(&v, o + 7 * g, sizeof v);
          v &= 0x00FFFFFFFFFFFFFFull;
        } else {
          v = uni_Get7(o + 7 * g);
        }
#else
        v = uni_Get7(o + 7 * g);
#endif
        // The septets one to a byte; none may be the escape.
        u64 vl_S = 0;
        #pragma GCC unroll 8
        for (u32 m = 0; m < 8; ++m) vl_S |= (v >> (7 * m) & 0x7F) << (8 * m);
        const u64 x = vl_S ^ 0x1B1B1B1B1B1B1B1Bull;
        if (!uni_NoFF(v) || ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0) break;
        ucs2* const o16 = StrOut + vl_N;
        #pragma GCC unroll 8
        for (u32 m = 0; m < 8; ++m) o16[m] = ui_GsmToUnicodeTab[vl_S >> (8 * m) & 0x7F];
        vl_N = static_cast<u16>(vl_N + 8);
      }
      n = vl_N;
      return g;
    };
    r = uni_Unpack(
        StrIn, Inlength, mode, &vl_Stopped,
        [&](u8 s) {
          if (n >= Outlength) return false;
          if (vl_Escape) {
            StrOut[n++] = uni_ExtChar(s);
            vl_Escape = false;
          } else if (s == UI_GSM_ESCAPE) {
            vl_Escape = true;
          } else {
            StrOut[n++] = ui_GsmToUnicodeTab[s];
          }
          return true;
        },
        group);
  }
  StrOut[n] = 0;
  return vl_Stopped ? r : n;
}

u16 UI_PackedGsmToGsm(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength, u8 mode) {
  u16 n = 0;
  bool vl_Stopped = false;
  u16 r = 0;
  if (StrIn != nullptr) {
    r = uni_Unpack(StrIn, Inlength, mode, &vl_Stopped, [&](u8 s) {
      if (n >= Outlength) return false;
      StrOut[n++] = s;
      return true;
    });
  }
  StrOut[n] = 0xFF;
  return vl_Stopped ? r : n;
}

u16 UI_PackedGsmToAscii(u8* StrOut, const u8* StrIn, u16 Outlength, u16 Inlength, u8 mode) {
  u16 n = 0;
  bool vl_Escape = false, vl_Stopped = false;
  u16 r = 0;
  if (StrIn != nullptr) {
    r = uni_Unpack(StrIn, Inlength, mode, &vl_Stopped, [&](u8 s) {
      if (n >= Outlength) return false;
      ucs2 c = 0;
      if (vl_Escape) {
        c = uni_ExtChar(s);
        vl_Escape = false;
      } else if (s == UI_GSM_ESCAPE) {
        vl_Escape = true;
        return true;
      } else {
        c = ui_GsmToUnicodeTab[s];
      }
      StrOut[n++] = c > 0xFF ? u8{' '} : static_cast<u8>(c);
      return true;
    });
  }
  StrOut[n] = 0;
  return vl_Stopped ? r : n;
}
