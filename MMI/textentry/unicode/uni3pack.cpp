// Packed GSM: septets least significant bit first, 8 in 7 octets.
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
// Outlength octets; the septets packed.
template <typename Next>
u32 uni_Pack(u8* StrOut, u16 Outlength, Next vp_Next) {
  u32 k = 0;
  u8 s = 0;
  while (uni_OctetsOf(k + 1) <= Outlength && vp_Next(&s)) uni_PutSeptet(StrOut, k++, s);
  return k;
}

// Unpacks; vp_Put(septet) returns false when the output is full. The
// result: septets taken, or the units consumed up to an octet 0xFF.
template <typename Put>
u16 uni_Unpack(const u8* StrIn, u16 Inlength, u8 mode, bool* pp_Stopped, Put vp_Put) {
  const u32 vl_Septets = mode == 1 ? Inlength : u32{Inlength} * 8 / 7;
  const u32 vl_Octets = mode == 1 ? uni_OctetsOf(Inlength) : Inlength;
  *pp_Stopped = false;
  for (u32 k = 0; k < vl_Septets; ++k) {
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

}  // namespace

u16 UI_UnicodeToPackedGsm(u8* StrOut, const ucs2* StrIn, u16 Outlength, u16 Inlength, u8 RetMode) {
  if (StrIn == nullptr) return 0;
  if (Inlength == 0) Inlength = uni_Ucs2Len(StrIn, 0xFFFF);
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
    r = uni_Unpack(StrIn, Inlength, mode, &vl_Stopped, [&](u8 s) {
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
    });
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
