// Display character converters, number and string helpers, and the
// one-line text objects.
#include <climits>
#include <cstdio>
#include <cstring>

#include "kdxint.h"
#include "rtke.h"
#include "unicode.h"

namespace {
// Converts text between the GSM display form, UCS-2 and UTF-8, mostly in place, and supplies
// number, compare and trim helpers as well as one-line text objects. In the one-byte GSM form 0x80
// stands for code 0, which would otherwise end the string, and an escaped code x is stored as 0x80
// + x. The in-place converters can lengthen the text, so the caller's buffer needs room beyond the
// input. For a marquee, lk_MakeShiftTextObj builds the object and repeated ChangeTextShift calls
// then move it one step at a time.
constexpr u8 GSM_AT = 0x80;  // "@" in the one-byte GSM form

// Length cut back to the start of a UTF-8 character.
int WholeChars(const char* s, int n, int full) {
  // s[n] is the first byte dropped. While it is a continuation byte the cut moves back: with a
  // two-byte character at 28 and 29, a cut at 29 becomes 28.
  if (n >= full) return full;
  while (n > 0 && (static_cast<u8>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}
}  // namespace

// ---------------------------------------------------------------- converters

void GsmToLcd(char* InString, int length) {
  if (InString == nullptr) return;
  // InString needs up to 3 bytes a character plus the terminator: the single byte 0xE5 becomes the
  // three bytes of the euro sign.
  const int n = length < 0 ? 0 : length > KDX_GSM_MAX ? int{KDX_GSM_MAX} : length;
  // Big-endian UCS-2, encoded in place: room for 3 bytes a character.
  static u8 a_Buf[3 * KDX_GSM_MAX + 1];
  for (int i = 0; i < n; ++i) {
    const u8 b = static_cast<u8>(InString[i]);
    u16 u;
    if (b > 0x80) {
      // 0xE5 looks up escaped code 0x65. A code without an entry keeps its own value as the
      // character.
      u = ui_EXT_GsmToUnicodeTab[b - 0x80];
      if (u == 0) u = b;
    } else {
      u = ui_GsmToUnicodeTab[b & 0x7F];
      // Compares the low seven bits, so the currency sign U+00A4 becomes U+0024, the dollar sign.
      if ((u & 0x7F) == 0x24) u = static_cast<u16>((u & 0xFF00) | 0x24);
      else if ((u & 0x7F) == 0x40) u = static_cast<u16>((u & 0xFF00) | 0x40);
    }
    a_Buf[2 * i] = static_cast<u8>(u >> 8);
    a_Buf[2 * i + 1] = static_cast<u8>(u);
  }
  UTF8Encode(a_Buf, static_cast<u16>(2 * n));
  const size_t out = std::strlen(reinterpret_cast<char*>(a_Buf));
  std::memcpy(InString, a_Buf, out + 1);
}

void LcdToGsm(char* InString, int length) {
  if (InString == nullptr || length <= 0) return;
  // The cut avoids splitting a character, but the loop below maps byte by byte and does not decode
  // UTF-8.
  const int n = WholeChars(InString, length > KDX_LCD_MAX ? int{KDX_LCD_MAX} : length, length);
  for (int i = 0; i < n; ++i) {
    const u8 c = static_cast<u8>(InString[i]);
    InString[i] = static_cast<char>(c == '@' ? GSM_AT : ui_UnicodeToGsmTab[c]);
  }
  // Writes at index n, so a text of full length needs one byte more than length.
  InString[n] = 0;
}

void LcdToGsmUcs2(u16* InString, int length) {
  if (InString == nullptr) return;
  for (int i = 0; i < length; ++i) {
    const u16 c = InString[i];
    // Characters from 0x81 up stay as they are, and no terminator is looked for or written.
    if (c < 0x81) InString[i] = c == '@' ? u16{GSM_AT} : ui_UnicodeToGsmTab[c];
  }
}

void GsmToLcdUcs2(char* InString, int length) {
  if (InString == nullptr || length <= 0) return;
  // Made even so that no half character is read, and capped to fit the 16-bit count passed on
  // below.
  const int n = (length > 0xFFFE ? 0xFFFE : length) & ~1;
  u8* p = reinterpret_cast<u8*>(InString);
  for (int i = 0; i < n; i += 2) {
    const u16 v = static_cast<u16>(p[i] << 8 | p[i + 1]);
    // 0x80 and 0 both look up code 0 here. A zero character is therefore data, not the end.
    if (v < 0x81) {
      const u8 g = v & 0x7F;
      p[i] = 0;
      p[i + 1] = g == 0x24 ? u8{'$'} : g == 0x40 ? u8{'@'} : static_cast<u8>(ui_GsmToUnicodeTab[g]);
    } else if (v <= 0xFF && ui_EXT_GsmToUnicodeTab[v - 0x80] != 0) {
      const u16 u = ui_EXT_GsmToUnicodeTab[v - 0x80];
      p[i] = static_cast<u8>(u >> 8);
      p[i + 1] = static_cast<u8>(u);
    }
  }
  ConvUCS2UTF8(p, static_cast<u16>(n));
}

void ConvAsc2Ucs(const char* InStr, char* OutStr, u16 MaxLength) {
  if (InStr == nullptr || OutStr == nullptr) return;
  // MaxLength counts characters, so OutStr needs twice as many bytes. 0x00 or 0xFF ends the input,
  // and no terminator is written: the caller clears OutStr beforehand if it needs one.
  for (u16 i = 0; i < MaxLength; ++i) {
    const u8 c = static_cast<u8>(InStr[i]);
    if (c == 0x00 || c == 0xFF) break;
    OutStr[2 * i] = 0;
    OutStr[2 * i + 1] = static_cast<char>(c);
  }
}

void ConvUcs2Asc(const char* InStr, char* OutStr, u16 MaxLength) {
  if (InStr == nullptr || OutStr == nullptr) return;
  // Here MaxLength counts input bytes: 3 convert one character. The high byte is dropped and
  // OutStr gets no terminator.
  for (u32 i = 0; i + 1 < MaxLength; i += 2) {
    const u8 a = static_cast<u8>(InStr[i]), b = static_cast<u8>(InStr[i + 1]);
    if ((a == 0 && b == 0) || (a == 0xFF && b == 0xFF)) break;
    OutStr[i / 2] = static_cast<char>(b);
  }
}

void ConvT9(const u16* InStr, char* OutStr, u16 MaxLength) {
  if (InStr == nullptr || OutStr == nullptr) return;
  ConvUcs2AscT9(InStr, OutStr, MaxLength);
}

bool ChkAllASCII(const u16* Ptr) {
  if (Ptr == nullptr) return true;
  for (; *Ptr != 0; ++Ptr) {
    // The range test comes first because it guards the table index. A character such as "[" is
    // refused although it is ASCII.
    if (*Ptr > 0xFF || ui_UnicodeToGsmTab[*Ptr] >= UI_NO_GSM) return false;
  }
  return true;
}

// ---------------------------------------------------------------- numbers

const char* aquicker_skip_ws(const char* s) {
  while (*s == ' ' || *s == '\r' || *s == '\n' || *s == '\t' || *s == '\f') ++s;
  return s;
}

int lk_atoi(const char* s) {
  if (s == nullptr) return 0;
  s = aquicker_skip_ws(s);
  // Only a minus sign is taken; "+12" stops at the plus and gives 0.
  const bool neg = *s == '-';
  if (neg) ++s;
  long long v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    // Holding v at 2147483648 prevents overflow on long input and still lets the negative case
    // reach INT_MIN exactly.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (neg) return static_cast<int>(-v);
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

char* lk__itoa(int cible, char* Chaine, int radix) {
  if (Chaine == nullptr) return Chaine;
  if (radix < 2 || radix > 36) {
    Chaine[0] = 0;
    return Chaine;
  }
  // Magnitude without overflow for INT_MIN.
  unsigned m = cible < 0 ? 0u - static_cast<unsigned>(cible) : static_cast<unsigned>(cible);
  // 32 binary digits fit. Chaine needs up to 34 bytes in radix 2, counting sign and terminator.
  char tmp[33];
  int n = 0;
  // Runs at least once, so 0 gives "0". Digits come out lowest first and are reversed when copied.
  do {
    const unsigned d = m % static_cast<unsigned>(radix);
    tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    m /= static_cast<unsigned>(radix);
  } while (m != 0);
  int o = 0;
  if (cible < 0) Chaine[o++] = '-';
  while (n > 0) Chaine[o++] = tmp[--n];
  Chaine[o] = 0;
  return Chaine;
}

char* lk_itoa(int cible, char* Chaine) { return lk__itoa(cible, Chaine, 10); }

char* lk_dtoa(double cible, char* Chaine, int radix) {
  if (Chaine == nullptr) return Chaine;
  const double a = cible < 0 ? -cible : cible;
  // The negated comparison also catches NaN. Sign and fraction are dropped: -255.9 in radix 16
  // gives "ff".
  if (radix < 2 || radix > 36 || !(a < 4294967296.0)) {
    std::strcpy(Chaine, radix < 2 || radix > 36 ? "" : "?");
    return Chaine;
  }
  unsigned m = static_cast<unsigned>(a);
  char tmp[33];
  int n = 0;
  do {
    const unsigned d = m % static_cast<unsigned>(radix);
    tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    m /= static_cast<unsigned>(radix);
  } while (m != 0);
  int o = 0;
  while (n > 0) Chaine[o++] = tmp[--n];
  Chaine[o] = 0;
  return Chaine;
}

// ---------------------------------------------------------------- strings

int PhoneBookStrcmp(const char* s1, const char* s2) {
  // Null compares as an empty string. Unsigned bytes place 0xE9 after "z".
  const u8* a = reinterpret_cast<const u8*>(s1 != nullptr ? s1 : "");
  const u8* b = reinterpret_cast<const u8*>(s2 != nullptr ? s2 : "");
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

int sth_strcmp(const char* s1, const char* s2) { return PhoneBookStrcmp(s1, s2); }

void upcase(char* tgt, const char* src) {
  if (tgt == nullptr || src == nullptr) return;
  for (;; ++src, ++tgt) {
    const u8 c = static_cast<u8>(*src);
    const u8 u = UPPER[c];
    *tgt = static_cast<char>(u == 0xFF ? c : u);
    // Tested after the store, so the terminator is copied too; tgt may be src itself.
    if (c == 0) return;
  }
}

void TrimStringByMaxValue(char* str) {
  if (str == nullptr) return;
  const size_t len = std::strlen(str);
  if (len < 33) return;
  // A string of 33 bytes or more keeps at most 29, which with the three dots makes 32.
  const int n = WholeChars(str, 29, static_cast<int>(len));
  std::memcpy(str + n, "...", 4);
}

// ---------------------------------------------------------------- one-line objects

void ReleaseTextObj(kdxText_t* Text) {
  if (Text == nullptr) return;
  if (Text->textinfo.data != nullptr) RtkReleaseMemory(Text->textinfo.data);
  if (Text->textinfo.lines != nullptr) RtkReleaseMemory(Text->textinfo.lines);
  // Clearing the pointers means a second call releases nothing.
  std::memset(Text, 0, sizeof *Text);
}

bool LinkTextObj(kdxText_t* Text, char* src) { return kcp_LinkTextObj(Text, src) != 0; }

u16 MakeTextObj(Position_t pos, kdxText_t* Text, u8 FontStyle) {
  if (Text == nullptr) return 0;
  kdxTextInfo_t& t = Text->textinfo;
  if (t.data == nullptr || t.data[0] == 0) {
    Text->scrollinfo.dsp_line = 0;
    t.nb_lines = 0;
    return 0;
  }
  if (t.lines != nullptr) RtkReleaseMemory(t.lines);
  t.lines = nullptr;
  t.nb_lines = 1;
  Text->scrollinfo.lines_per_page = 1;
  const u16 len = kdx_Length(t.data);
  // FlagShift records only that the text is too wide; the return value is 0 either way.
  Text->scrollinfo.FlagShift = CountImagLength2(reinterpret_cast<const u8*>(t.data), len, FontStyle) > pos.w;
  return 0;
}

bool lk_MakeShiftTextObj(Position_t pos, kdxText_t* Text, u8 FontStyle) {
  if (Text == nullptr) return false;
  kdxTextInfo_t& t = Text->textinfo;
  kdxTextScrollInfo_t& s = Text->scrollinfo;
  if (t.data == nullptr || t.data[0] == 0) {
    s.dsp_line = 0;
    t.nb_lines = 0;
    return false;
  }
  t.nb_lines = 1;
  s.lines_per_page = 1;
  const u16 len = kdx_Length(t.data);
  if (CountImagLength2(reinterpret_cast<const u8*>(t.data), len, FontStyle) <= pos.w) {
    s.FlagShift = 0;
    return false;
  }
  // The copy is made before the old block is released, because it reads from it.
  // Text->textinfo.data must be a pool block.
  char* c = kdx_PoolCopy(t.data, len, 3);
  std::memcpy(c + len, " - ", 4);
  RtkReleaseMemory(t.data);
  t.data = c;
  if (t.lines != nullptr) RtkReleaseMemory(t.lines);
  t.lines = static_cast<kdxTextLineInfo_t*>(RtkGetMemory(sizeof(kdxTextLineInfo_t)));
  // Two more than the bytes stored: a 10-byte text becomes 13 bytes with a line length of 15.
  // ChangeTextShift turns the text only while it is shorter than its line.
  t.lines[0] = {0, static_cast<u16>(len + 3 + 2)};
  s.FlagShift = 1;
  return true;
}

void ChangeTextShift(u16 wrap, kdxText_t* Text) {
  if (Text == nullptr) return;
  kdxTextInfo_t& t = Text->textinfo;
  kdxTextScrollInfo_t& s = Text->scrollinfo;
  // wrap is compared whole, so pass one mode, not a combination of flags.
  if (wrap == KDX_TEXTWRAP_SHIFT) {
    if (t.data == nullptr || t.lines == nullptr || t.nb_lines == 0) return;
    const u16 len = kdx_Length(t.data);
    const u16 d = s.dsp_line < t.nb_lines ? s.dsp_line : 0;
    if (len == 0 || len >= t.lines[d].length) return;
    // Whole characters are moved, so UTF-8 stays valid: "abc - " becomes "bc - a".
    const u8 n = kdx_CharBytes(reinterpret_cast<const u8*>(t.data));
    char first[4];
    std::memcpy(first, t.data, n);
    std::memmove(t.data, t.data + n, len - n);
    std::memcpy(t.data + len - n, first, n);
  } else if (wrap == KDX_TEXTWRAP_TOGGLE) {
    s.dsp_line = static_cast<u16>(s.dsp_line + 1 >= t.nb_lines ? 0 : s.dsp_line + 1);
  } else if (wrap == KDX_TEXTWRAP_SLIDING) {
    // With a maximum of 3 the positions run -2, -1, 0, 1, 2, 3 and restart at -2; drawn by
    // magnitude, the text moves back and forth.
    s.slidingpos = s.slidingpos >= s.MaxSlidingWidth ? static_cast<s16>(1 - s.MaxSlidingWidth)
                                                      : static_cast<s16>(s.slidingpos + 1);
  }
}
