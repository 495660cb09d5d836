// Text objects: line tables, scroll state, the one-line forms, scrolling
// to an index, and the password forms.
#include <cstring>

#include "kdxint.h"
#include "rtke.h"
#include "unicode.h"

namespace {
// Builds text objects and keeps their data, line table and scroll state in step. kcp_MakeTextObj
// wraps the data into the shared pLines, copies the records into a pool block and may then swap
// the data for a one-line form. kdxGetDisplayStartLine works from that table, so it belongs after
// the build. The object holds a reference to its data block: replacing or releasing the data gives
// it back, and linking takes a further one. The password forms replace the data only.
constexpr u16 SLIDE_WHOLE = 256, SLIDE_CUT = 241;
constexpr u16 DIAL_MARK_LEN = 33;

// Replaces Text's data by a new block.
void SetData(kdxText_t* Text, char* pp_New) {
  // The new block has to be complete before this call, because it is often copied from the block
  // released here.
  if (Text->textinfo.data != nullptr) RtkReleaseMemory(Text->textinfo.data);
  Text->textinfo.data = pp_New;
}

// One line covering the whole data.
void OneLine(kdxText_t* Text, u16 vp_Length) {
  Text->textinfo.nb_lines = 1;
  // Writes into the existing table, so the object must already have at least one record.
  Text->textinfo.lines[0] = {0, vp_Length};
}

// Back to the start of the character that holds byte n of s.
u32 CharStart(const char* s, u32 n) {
  while (n > 0 && (static_cast<u8>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}
}  // namespace

u16 kdx_Length(const char* str) {
  if (str == nullptr) return 0;
  const void* z = std::memchr(str, 0, 0xFFF0);
  return static_cast<u16>(z != nullptr ? static_cast<const char*>(z) - str : 0xFFF0);
}

char* kdx_PoolCopy(const char* src, u32 n, u32 extra) {
  // The zero goes at n; callers that append use the extra bytes and write their own zero. n +
  // extra + 1 must fit 16 bits, which the 0xFFF0 limit of kdx_Length allows for.
  char* p = static_cast<char*>(RtkGetMemory(static_cast<u16>(n + extra + 1)));
  if (n > 0) std::memcpy(p, src, n);
  p[n] = 0;
  return p;
}

// Unlike kreGetEnableNbChar, this does not stop at line breaks, and it returns 0 for an empty
// string.
u16 kdx_FitBytes(const char* str, u32 width, u8 size, u8 style) {
  const u8* p = reinterpret_cast<const u8*>(str);
  const u16 len = kdx_Length(str);
  u32 pos = 0, sum = 0;
  while (pos < len) {
    u16 code;
    const u8 n = kdx_DecodeChar(p + pos, len - pos, &code);
    sum += kdx_CharWidth(size, style, code);
    if (sum > width) break;
    pos += n;
  }
  return static_cast<u16>(pos);
}

u16 kcp_MakeTextObj(Position_t pos, const kdxTextStyle_t* TextStyle, kdxText_t* Text) {
  if (Text == nullptr || TextStyle == nullptr) return 0;
  kdxTextInfo_t& t = Text->textinfo;
  kdxTextScrollInfo_t& s = Text->scrollinfo;
  // An empty text or area only sets the line counts to 0; data and any old table stay with the
  // object until it is released.
  if (t.data == nullptr || t.data[0] == 0 || pos.w == 0 || pos.h == 0) {
    s.dsp_line = 0;
    t.nb_lines = 0;
    return 0;
  }
  const u16 nb = kcp_Wrap(pos.w, TextStyle, t.data, pLines);
  // An earlier table is given back first, so the same object can be built again after its data
  // changes.
  if (t.lines != nullptr) RtkReleaseMemory(t.lines);
  t.lines = nullptr;
  t.nb_lines = nb;
  if (nb > 0) {
    // At most 4096 records of 4 bytes, 16384 in all, so the size fits the 16-bit argument.
    t.lines = static_cast<kdxTextLineInfo_t*>(RtkGetMemory(static_cast<u16>(nb * sizeof(kdxTextLineInfo_t))));
    std::memcpy(t.lines, pLines, nb * sizeof(kdxTextLineInfo_t));
  }
  const u16 h = kreGetFontHeight(TextStyle->fontsize);
  if (TextStyle->wrap == KDX_TEXTWRAP_NONE) {
    s.lines_per_page = 1;
    s.FlagScroll = 0;
  } else {
    // An unknown font size has height 0 and gives 0 lines per page instead of a division by zero.
    // An area 64 high with a font 15 high holds 4 lines, so a fifth turns scrolling on.
    s.lines_per_page = h != 0 ? static_cast<u16>(pos.h / h) : 0;
    s.FlagScroll = nb > s.lines_per_page;
  }

  u16 vl_Result = 0;
  // The whole high byte is compared, so two form bits set together match no form and the text
  // stays wrapped.
  const u16 vl_Form = TextStyle->wrap & 0xFF00;
  // A text that fits one line needs no form, so the result stays 0.
  if (nb < 2) {
    s.FlagShift = 0;
    if (vl_Form == KDX_TEXTWRAP_SLIDING) s.slidingpos = s.MaxSlidingWidth = 0;
  } else if (vl_Form == KDX_TEXTWRAP_ABBREV) {
    const u32 end = static_cast<u32>(t.lines[0].offset) + t.lines[0].length;
    // Makes room for the dot by giving up three bytes, or more when that would split a character.
    // A first line of 20 ASCII bytes is cut to 17 and becomes 18 with the dot.
    const u32 cut = end >= 3 ? CharStart(t.data, end - 3) : 0;
    char* c = kdx_PoolCopy(t.data, cut, 1);
    c[cut] = '.';
    c[cut + 1] = 0;
    SetData(Text, c);
    OneLine(Text, static_cast<u16>(cut + 1));
    s.FlagShift = 0;
    s.FlagScroll = 0;
    vl_Result = KDX_TEXTWRAP_ABBREV;
  } else if (vl_Form == KDX_TEXTWRAP_SHIFT) {
    const u16 len = kdx_Length(t.data);
    char* c = kdx_PoolCopy(t.data, len, 3);
    // Copies the three spaces together with their terminator.
    std::memcpy(c + len, "   ", 4);
    SetData(Text, c);
    OneLine(Text, static_cast<u16>(len + 3 + 2));
    s.FlagShift = 1;
    s.FlagScroll = 0;
    vl_Result = KDX_TEXTWRAP_SHIFT;
  } else if (vl_Form == KDX_TEXTWRAP_TOGGLE) {
    // Data and table stay as wrapped here; only the page shrinks to a single line.
    s.lines_per_page = 1;
    s.FlagShift = 1;
    vl_Result = KDX_TEXTWRAP_TOGGLE;
  } else if (vl_Form == KDX_TEXTWRAP_SLIDING) {
    const u8 fs = TextStyle->fontsize, st = TextStyle->fontstyle;
    const u8* p = reinterpret_cast<const u8*>(t.data);
    const u16 len = kdx_Length(t.data);
    char* c;
    // A text up to 256 wide is kept whole; a wider one is cut to what fits in 241 and gets "...".
    if (kreGetTextWidth(fs, st, p, 0, 0) <= SLIDE_WHOLE) {
      c = kdx_PoolCopy(t.data, len, 0);
    } else {
      const u16 n = kdx_FitBytes(t.data, SLIDE_CUT, fs, st);
      c = kdx_PoolCopy(t.data, n, 3);
      std::memcpy(c + n, "...", 4);
    }
    SetData(Text, c);
    OneLine(Text, kdx_Length(c));
    s.FlagScroll = 0;
    const u32 tw = kreGetTextWidth(fs, st, reinterpret_cast<const u8*>(c), 0, 0);
    if (tw > pos.w) {
      s.FlagShift = 1;
      // The distance the text can travel: 200 wide in an area of 124 gives 76. slidingpos is left
      // alone, so a rebuilt object keeps its position.
      s.MaxSlidingWidth = static_cast<s16>(tw - pos.w);
      vl_Result = KDX_TEXTWRAP_SLIDING;
    } else {
      // The result is 0 here although data and table have already been replaced by the one-line
      // version.
      s.FlagShift = 0;
      s.slidingpos = s.MaxSlidingWidth = 0;
    }
  }
  const bool vl_Bottom = (TextStyle->align & KDX_ALIGN_VMASK) == KDX_ALIGN_BOTTOM;
  s.dsp_line = vl_Bottom && t.nb_lines > s.lines_per_page ? static_cast<u16>(t.nb_lines - s.lines_per_page) : 0;
  return vl_Result;
}

void kcp_ReleaseTextObj(kdxText_t* Text) {
  if (Text == nullptr) return;
  if (Text->textinfo.data != nullptr) RtkReleaseMemory(Text->textinfo.data);
  if (Text->textinfo.lines != nullptr) RtkReleaseMemory(Text->textinfo.lines);
  // With both pointers cleared, a second call finds nothing to release.
  Text->textinfo = {};
  Text->scrollinfo = {};
}

u8 kcp_LinkTextObj(kdxText_t* Text, char* src) {
  if (Text == nullptr || src == nullptr) return 0;
  RtkLinkMemory(src);
  // The old pointer is overwritten, so the object must not still hold data of its own when it is
  // linked.
  Text->textinfo.data = src;
  return 1;
}

void kcp_SetScrollbarWithText(const kdxText_t* Text, kdxScrollbar_t* Scroll) {
  if (Text == nullptr || Scroll == nullptr || Scroll->Type == KDX_SCROLLBAR_NONE) return;
  const kdxTextScrollInfo_t& s = Text->scrollinfo;
  Scroll->Cur = s.cur_line;
  Scroll->FirstDsp = s.dsp_line;
  Scroll->Total = Text->textinfo.nb_lines;
  Scroll->nbDsp = s.lines_per_page < Text->textinfo.nb_lines ? s.lines_per_page : Text->textinfo.nb_lines;
}

namespace {
bool DialFormat() { return (gv_kdxEditorFormat >> 4) == 1; }
}  // namespace

u16 kdxGetDisplayStartLine(kdxText_t* Text, u16 index) {
  if (Text == nullptr || Text->textinfo.lines == nullptr || Text->textinfo.nb_lines == 0) return 0;
  kdxTextInfo_t& t = Text->textinfo;
  kdxTextScrollInfo_t& s = Text->scrollinfo;
  if (t.nb_lines == 1) {
    kdxTextLineInfo_t& l = t.lines[0];
    if (l.offset == 0 && l.length >= kdx_Length(t.data)) {
      s.dsp_line = 0;
    } else if (index < l.offset) {
      l.offset = index;
    } else if (index >= static_cast<u32>(l.offset) + l.length) {
      // Moves the window just far enough for index to be its last byte: length 10 and index 14
      // give offset 5, covering 5 to 14.
      l.offset = static_cast<u16>(index - l.length + 1);
    }
    s.cur_line = s.dsp_line = 0;
    return 0;
  }
  const bool vl_Dial = DialFormat();
  u16 cur = 0;
  for (u16 i = 1; i < t.nb_lines; ++i) {
    const u16 start = t.lines[i].offset;
    if (start < index || (start == index && !vl_Dial)) cur = i;
    else break;
  }
  s.cur_line = cur;
  if (cur < s.dsp_line) s.dsp_line = cur;
  if (s.lines_per_page > 0 && cur > s.dsp_line + s.lines_per_page - 1)
    s.dsp_line = static_cast<u16>(cur - (s.lines_per_page - 1));
  // Has to follow the scrolling, since the mark is placed by the final dsp_line.
  if (vl_Dial) lk_ChangeVariousDialFontString(Text);
  return cur;
}

void lk_ChangeVariousDialFontString(kdxText_t* Text) {
  if (Text == nullptr || Text->textinfo.data == nullptr || Text->textinfo.lines == nullptr) return;
  const u16 d = Text->scrollinfo.dsp_line;
  if (d == 0 || d >= Text->textinfo.nb_lines || kdx_Length(Text->textinfo.data) <= DIAL_MARK_LEN) return;
  const u16 off = Text->textinfo.lines[d].offset;
  // Overwrites the text itself: the byte at that line's start is lost until the data is set again,
  // and other holders of a linked block see the dot too.
  if (off < kdx_Length(Text->textinfo.data)) Text->textinfo.data[off] = '.';
}

// ---------------------------------------------------------------- passwords

namespace {
// Stars for the characters of src[0, length), the one holding byte
// vp_Shown (-1 for none) as typed; then " " and 0. dst holds length + 2.
void Mask(char* dst, const char* src, u16 length, s32 vp_Shown) {
  const u8* p = reinterpret_cast<const u8*>(src);
  u32 o = 0;
  // length is tested first, so a null src with length 0 is not read.
  for (u32 i = 0; i < length && p[i] != 0;) {
    u16 code;
    const u8 n = kdx_DecodeChar(p + i, length - i, &code);
    // Any byte of the character will do, not just its first. "abc" with vp_Shown 1 gives "*b* ".
    if (vp_Shown >= static_cast<s32>(i) && vp_Shown < static_cast<s32>(i + n)) {
      std::memcpy(dst + o, src + i, n);
      o += n;
    } else {
      // One star replaces one or more bytes, so the result never outgrows the source and the two
      // spare bytes remain for the space and the zero.
      dst[o++] = '*';
    }
    i += n;
  }
  dst[o++] = ' ';
  dst[o] = 0;
}
}  // namespace

void kcp_ChangeDisplayDataPassword(char* dst, const char* src, u16 length) {
  if (dst == nullptr) return;
  Mask(dst, src != nullptr ? src : "", src != nullptr ? length : 0, -1);
}

bool kcp_ChangeDisplayData(char** dst, const char* src, u16 length, u8 DspType) {
  if (dst == nullptr) return false;
  if (src == nullptr) length = 0;
  // Keeps length + 2 within 16 bits; 0xFFFF would wrap to a block of 1 byte.
  if (length > 0xFFF0) length = 0xFFF0;
  char* p = static_cast<char*>(RtkGetMemory(static_cast<u16>(length + 2)));
  if (DspType == KDX_DSP_PASSWORD) {
    Mask(p, src, length, -1);
  } else {
    if (DspType == KDX_DSP_SS_STRING && length > 0) {
      ui_AnalyseEntry(reinterpret_cast<u8*>(p), reinterpret_cast<const u8*>(src), length);
    } else if (length > 0) {
      std::memcpy(p, src, length);
    }
    // Only the bytes written are looked at: the rest of the block is not set.
    const u16 n = static_cast<u16>(length > 0 ? strnlen(p, length) : 0);
    // n is at most length, so the space and the zero still fit in the last two bytes of the block.
    p[n] = ' ';
    p[n + 1] = 0;
  }
  *dst = p;
  return true;
}

void kcp_MakePasswordFormat(kdxText_t* Text, const char* src, u16 length) {
  if (Text == nullptr) return;
  char* p = nullptr;
  // The copy is made before SetData releases the old block, so src may be the object's own data.
  // The line table still describes the old text and has to be rebuilt by kcp_MakeTextObj.
  kcp_ChangeDisplayData(&p, src, length, KDX_DSP_PASSWORD);
  SetData(Text, p);
}

void kcp_MakeAbcPasswordFormat(kdxText_t* Text, const char* src, u16 length, u16 CurPos) {
  if (Text == nullptr) return;
  if (src == nullptr) length = 0;
  if (length > 0xFFF0) length = 0xFFF0;
  char* p = static_cast<char*>(RtkGetMemory(static_cast<u16>(length + 2)));
  // The byte just before the cursor selects the visible character: "abc" with CurPos 3 gives "**c
  // ", and CurPos 0 masks them all.
  Mask(p, src != nullptr ? src : "", length, CurPos > 0 ? static_cast<s32>(CurPos) - 1 : -1);
  SetData(Text, p);
}
