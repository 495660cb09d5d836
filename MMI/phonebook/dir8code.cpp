// The dialling-code directory: the row texts by language, the window of
// lines over the city or country table, its scrolling and the search by a
// typed code, name or Chinese text.
#include "dir8code.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dirint.h"
#include "lk5popup.h"
#include "look.h"
#include "settings.h"

// Each pair here is indexed by Ctx(), 0 outside a call and 1 during one, so a call gets its own
// window and leaves the idle one as it was. A line count of 0 makes Lines() fall back on a
// default.
u8 gv_CodeMaxDspLine[2];
u16 gv_CurrPosiInArray[2], gv_CodeNbTotalDspIndex[2], gv_CodeSaveNbTotalDspIndex[2];
char ga_BrowseListCode[DIR_CODE_LINES][DIR_CODE_TEXT], ga_BrowseListName[DIR_CODE_LINES][DIR_CODE_TEXT],
    ga_BrowseProvince[DIR_CODE_LINES][DIR_CODE_TEXT], ga_BrowseListCodeIncall[DIR_CODE_LINES][DIR_CODE_TEXT],
    ga_BrowseListNameIncall[DIR_CODE_LINES][DIR_CODE_TEXT], ga_BrowseProvinceIncall[DIR_CODE_LINES][DIR_CODE_TEXT];

namespace {

enum : u16 { TX_CITY_CODE = 3915, TX_COUNTRY_CODE = 3916, TX_NO_NAME = 342, SK_BACK = 14 };
// UCS2_MAX leaves two bytes of a line free, so the longest name still ends in a whole zero pair.
enum : u8 { LANG_ENGLISH = 0, LANG_TRADITIONAL = 2, UCS2_MAX = (DIR_CODE_TEXT - 2) / 2 };

// Names whose UCS-2 holds a zero byte, by language (1 simplified, 2
// traditional), table (0 city, 1 country) and row.
struct t_Special {
  u8 v_Lang, v_Country;
  u16 v_Row;
  const char16_t* p_Name;
};
// The rows are positions in the tables, counted from 0. Inserting or reordering table rows means
// renumbering them here too, or the wrong line gets the name.
constexpr t_Special k_Special[] = {
    {1, 0, 227, u"\u5F00\u5C01"}, {1, 0, 281, u"\u6000\u5316"}, {1, 0, 322, u"\u6500\u679D\u82B1"},
    {1, 0, 355, u"\u5F00\u8FDC"}, {1, 1, 42, u"\u4E1C\u8428\u6469\u4E9A\u0028\u7F8E\u0029"},
    {1, 1, 77, u"\u5F00\u66FC\u7FA4\u5C9B"}, {2, 0, 116, u"\u5100\u5F81"}, {2, 0, 322, u"\u6500\u679D\u82B1"},
};

u8 Ctx() { return dir_InCall() != 0 ? 1 : 0; }
bool Country(u8 c) { return gv_CodeType[c] != 0; }
u16 Rows(u8 c) { return Country(c) ? DIR_CODE_COUNTRY_ROWS : DIR_CODE_CITY_ROWS; }
// The cap at DIR_CODE_LINES keeps every loop over the lines inside the browse arrays, whatever
// count was stored.
u8 Lines(u8 c) {
  const u8 n = gv_CodeMaxDspLine[c];
  if (n == 0) return Country(c) ? 4 : 3;
  return std::min<u8>(n, DIR_CODE_LINES);
}
bool Chinese() { return gv_TextLanguage != LANG_ENGLISH; }

using Line = char[DIR_CODE_TEXT];
Line* CodeRows(u8 c) { return c != 0 ? ga_BrowseListCodeIncall : ga_BrowseListCode; }
Line* NameRows(u8 c) { return c != 0 ? ga_BrowseListNameIncall : ga_BrowseListName; }
Line* ProvinceRows(u8 c) { return c != 0 ? ga_BrowseProvinceIncall : ga_BrowseProvince; }

// UCS-2 text: big-endian pairs up to a zero pair.
size_t Ucs2Len(const char* p, size_t vp_Max) {
  // Both bytes must be zero to end the text, because one zero byte can be half of a character, as
  // in 5F 00. vp_Max bounds the read when no zero pair turns up.
  size_t n = 0;
  while (n < vp_Max && (p[2 * n] != 0 || p[2 * n + 1] != 0)) ++n;
  return n;
}
u16 Ucs2At(const char* p, size_t i) {
  // The bytes go through u8 first: where char is signed, a byte from 0x80 up would otherwise
  // spread its sign bits over the result.
  return static_cast<u16>(static_cast<u8>(p[2 * i]) << 8 | static_cast<u8>(p[2 * i + 1]));
}

// A table text into a line: ASCII cut after 29 bytes, UCS-2 after 14
// characters, both zero-ended.
void PutText(char* pp_To, const char* pp_From, bool vp_Ucs2) {
  // Clearing the whole line supplies the ending zeros. Neither copy below is sure to write one,
  // and no rest of a longer earlier text stays behind.
  std::memset(pp_To, 0, DIR_CODE_TEXT);
  if (pp_From == nullptr) return;
  if (vp_Ucs2)
    std::memcpy(pp_To, pp_From, 2 * Ucs2Len(pp_From, UCS2_MAX));
  else
    std::strncpy(pp_To, pp_From, DIR_CODE_TEXT - 1);
}
void PutUcs2(char* pp_To, const char16_t* pp_From) {
  std::memset(pp_To, 0, DIR_CODE_TEXT);
  for (size_t i = 0; i < UCS2_MAX && pp_From[i] != 0; ++i) {
    pp_To[2 * i] = static_cast<char>(pp_From[i] >> 8);
    pp_To[2 * i + 1] = static_cast<char>(pp_From[i] & 0xFF);
  }
}

const char16_t* Special(u8 c, u16 vp_Row) {
  // A language other than English or traditional counts as simplified. English gives 0, which no
  // entry has, so the function then returns null.
  const u8 lang = gv_TextLanguage == LANG_TRADITIONAL ? 2 : gv_TextLanguage == LANG_ENGLISH ? 0 : 1;
  for (const t_Special& s : k_Special)
    if (s.v_Lang == lang && s.v_Country == (Country(c) ? 1 : 0) && s.v_Row == vp_Row) return s.p_Name;
  return nullptr;
}

// Line L from row r: the code, the name (a special one whole) and, for
// city codes, the province.
void FillLine(u8 c, u8 L, u16 r) {
  // The Get_ functions work out the context themselves through Ctx(), so c must be the current
  // context; otherwise the text of one table lands in the lines of the other.
  PutText(CodeRows(c)[L], Get_Code_String(r), false);
  if (const char16_t* s = Special(c, r))
    PutUcs2(NameRows(c)[L], s);
  else
    PutText(NameRows(c)[L], Get_Name_String(r), Chinese());
  if (Country(c))
    std::memset(ProvinceRows(c)[L], 0, DIR_CODE_TEXT);
  else
    PutText(ProvinceRows(c)[L], Get_Province_String(r), Chinese());
}
void FillWindow(u8 c) {
  // The modulo lets a window that starts near the end of the table go on with row 0.
  for (u8 L = 0; L < Lines(c); ++L) FillLine(c, L, static_cast<u16>((gv_CurrPosiInArray[c] + L) % Rows(c)));
}

// Line text for the screen: UCS-2 as UTF-8.
void ToUtf8(char* pp_To, size_t vp_Size, const char* pp_From, bool vp_Ucs2) {
  if (!vp_Ucs2) {
    std::snprintf(pp_To, vp_Size, "%s", pp_From);
    return;
  }
  size_t o = 0;
  const size_t n = Ucs2Len(pp_From, UCS2_MAX);
  for (size_t i = 0; i < n; ++i) {
    const u16 u = Ucs2At(pp_From, i);
    const size_t w = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    // The test keeps one byte for the ending zero and stops before a character that doesn't fit
    // whole, so the output never ends in half a sequence.
    if (o + w >= vp_Size) break;
    if (w == 1) {
      pp_To[o++] = static_cast<char>(u);
    } else if (w == 2) {
      pp_To[o++] = static_cast<char>(0xC0 | u >> 6);
      pp_To[o++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Example: 0x5F00 becomes E5 BC 80, from its top four, middle six and low six bits.
      pp_To[o++] = static_cast<char>(0xE0 | u >> 12);
      pp_To[o++] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
      pp_To[o++] = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  pp_To[o] = 0;
}

// The typed text as UCS-2 (at most 14 characters); 0 on a malformed byte.
size_t Utf8ToUcs2(const char* pp_From, u16* pp_To) {
  size_t n = 0;
  const u8* p = reinterpret_cast<const u8*>(pp_From);
  // A sequence cut short by the end of the string is caught, since the ending zero fails the
  // continuation test before any later byte is read. Four-byte sequences count as malformed; what
  // follows the last character that fits isn't looked at.
  while (*p != 0 && n < UCS2_MAX) {
    if (*p < 0x80) {
      pp_To[n++] = *p++;
    } else if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      pp_To[n++] = static_cast<u16>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
      p += 2;
    } else if ((*p & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      pp_To[n++] = static_cast<u16>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
      p += 3;
    } else {
      return 0;
    }
  }
  return n;
}

// The Chinese name of row r for the search (the special rows whole).
bool ChineseStartsWith(u8 c, u16 r, const u16* pp_Text, size_t vp_Len) {
  u16 name[UCS2_MAX];
  size_t n = 0;
  if (const char16_t* s = Special(c, r)) {
    while (n < UCS2_MAX && s[n] != 0) name[n] = s[n], ++n;
  } else {
    const bool trad = gv_TextLanguage == LANG_TRADITIONAL;
    const char* t = Country(c) ? (trad ? Chinese_Country_Code[r].a_Traditional : Chinese_Country_Code[r].a_Simplified)
                               : (trad ? EnglAndChin_City_Name[r].a_Traditional : EnglAndChin_City_Name[r].a_Simplified);
    n = Ucs2Len(t, UCS2_MAX);
    for (size_t i = 0; i < n; ++i) name[i] = Ucs2At(t, i);
  }
  // This also keeps the comparison within the part of name that was filled.
  if (vp_Len > n) return false;
  return std::equal(pp_Text, pp_Text + vp_Len, name);
}

// The Latin name the search compares: pinyin in a Chinese language for
// countries; for cities the English (pinyin) name, rows 4 and 5 by their
// pinyin in a Chinese language.
const char* LatinName(u8 c, u16 r) {
  if (Country(c)) return Chinese() ? Chinese_Country_Code[r].a_Pinyin : English_Country_Code[r].a_English;
  if (Chinese() && r == 4) return "Xianggang";
  if (Chinese() && r == 5) return "Aomen";
  return EnglAndChin_City_Name[r].a_English;
}

// Shows row r: at the top of the window, or on its line when it is among
// the last rows.
void ShowFound(u8 c, u16 r) {
  const u16 N = Rows(c), L = Lines(c);
  if (r >= N - L) {
    gv_CurrPosiInArray[c] = static_cast<u16>(N - L);
    gv_CodeNbTotalDspIndex[c] = static_cast<u16>(r - (N - L));
  } else {
    gv_CurrPosiInArray[c] = r;
    gv_CodeNbTotalDspIndex[c] = 0;
  }
  gv_CodeSaveNbTotalDspIndex[c] = gv_CodeNbTotalDspIndex[c];
  FillWindow(c);
}

// Tests each row once, starting at vp_From and wrapping: with 5 rows and start 3 the order is 3,
// 4, 0, 1, 2. pp_Row is written only on a match.
template <typename F>
bool Scan(u8 c, u16 vp_From, F vp_Match, u16* pp_Row) {
  const u16 N = Rows(c);
  for (u16 k = 0; k < N; ++k) {
    const u16 r = static_cast<u16>((vp_From + k) % N);
    if (vp_Match(r)) {
      *pp_Row = r;
      return true;
    }
  }
  return false;
}

// The first byte picks the way to search: from 0x80 up Chinese text, a digit a code, the rest a
// Latin name. A failed search leaves window and cursor untouched.
bool SearchNameAndCode(u8 c) {
  const char* text = dir_Line1();
  if (text == nullptr || text[0] == 0) return false;
  // Scans from here include the cursor's own row, so repeating a search that already matches there
  // stays on it.
  const u16 cursorRow = static_cast<u16>((gv_CurrPosiInArray[c] + gv_CodeNbTotalDspIndex[c]) % Rows(c));
  u16 r = 0;
  const bool chineseText = static_cast<u8>(text[0]) >= 0x80;
  if (chineseText && (!Country(c) || Chinese())) {
    u16 t[UCS2_MAX];
    const size_t n = Utf8ToUcs2(text, t);
    if (n == 0) return false;
    // The whole text is tried first from the cursor on; failing that, its first character alone
    // from the top of the table.
    if (!Scan(c, cursorRow, [&](u16 i) { return ChineseStartsWith(c, i, t, n); }, &r) &&
        !Scan(c, 0, [&](u16 i) { return ChineseStartsWith(c, i, t, 1); }, &r))
      return false;
    ShowFound(c, r);
    return true;
  }
  if (text[0] >= '0' && text[0] <= '9') {
    const size_t n = std::strlen(text);
    // For countries an exact code goes first: typed "1" finds the row with code "1" even if a
    // longer code starting with 1 is nearer the cursor. City codes match by prefix only.
    const bool found =
        (Country(c) && Scan(c, cursorRow, [&](u16 i) { return std::strcmp(Get_Code_String(i), text) == 0; }, &r)) ||
        Scan(c, cursorRow, [&](u16 i) { return std::strncmp(Get_Code_String(i), text, n) == 0; }, &r);
    if (!found) return false;
    ShowFound(c, r);
    return true;
  }
  if (chineseText) return false;  // Chinese text on the English country table
  char cap[DIR_CODE_TEXT];
  std::snprintf(cap, sizeof cap, "%s", text);
  const size_t n = std::strlen(cap);
  // The comparison is case-sensitive, so the text takes the form of a name with one leading
  // capital: "bEI" becomes "Bei".
  if (cap[0] >= 'a' && cap[0] <= 'z') cap[0] = static_cast<char>(cap[0] - 'a' + 'A');
  for (size_t i = 1; i < n; ++i)
    if (cap[i] >= 'A' && cap[i] <= 'Z') cap[i] = static_cast<char>(cap[i] - 'A' + 'a');
  for (;;) {
    if (Scan(c, 0, [&](u16 i) { return std::strncmp(LatinName(c, i), cap, n) == 0; }, &r)) {
      ShowFound(c, r);
      return true;
    }
    // Only a single letter moves on, and Z is the last one tried. Longer text or another character
    // fails after one pass.
    if (n != 1 || cap[0] < 'A' || cap[0] >= 'Z') return false;
    ++cap[0];  // a letter no name starts with: the next one
  }
}

// The window one line down: the cursor moves; past the last line the
// window moves one row and its last line is filled.
void ScrollDown(u8 c) {
  const u16 L = Lines(c), last = static_cast<u16>(Rows(c) - L);
  u16& cur = gv_CodeNbTotalDspIndex[c];
  if (gv_CurrPosiInArray[c] < last) {
    if (cur + 1 < L) {
      ++cur;
    } else {
      ++gv_CurrPosiInArray[c];
      // The texts still visible move up one line, so only the last line has to be fetched from the
      // table.
      for (u16 i = 0; i + 1 < L; ++i) {
        std::memcpy(CodeRows(c)[i], CodeRows(c)[i + 1], DIR_CODE_TEXT);
        std::memcpy(NameRows(c)[i], NameRows(c)[i + 1], DIR_CODE_TEXT);
        std::memcpy(ProvinceRows(c)[i], ProvinceRows(c)[i + 1], DIR_CODE_TEXT);
      }
      cur = static_cast<u16>(L - 1);
      // No modulo is needed: the top row is at most Rows - L here, so the sum stays within the
      // table.
      FillLine(c, static_cast<u8>(cur), static_cast<u16>(gv_CurrPosiInArray[c] + cur));
      especial_character_process();
    }
  } else if (cur + 1 < L) {
    ++cur;
  }
  gv_CodeSaveNbTotalDspIndex[c] = cur;
}

// The window one row up; from the first row the script wraps (condition
// 162) and refills.
void ScrollUp(u8 c) {
  u16& cur = gv_CodeNbTotalDspIndex[c];
  if (cur > 0) {
    --cur;
  } else if (gv_CurrPosiInArray[c] > 0) {
    --gv_CurrPosiInArray[c];
    FillWindow(c);
  }
  gv_CodeSaveNbTotalDspIndex[c] = cur;
}

void Background() {
  gv_DirScreenText[0] = 0;
  Reg_Draw_Confirm(4, "", lk_get_sofk(0), 0, lk_get_sofk(SK_BACK), 0, gv_DirScreenText, 1);
}

// The title, for city codes the cursor row's province, then the lines
// (name and code, ">" on the cursor line, "No name" for a line without
// a name).
void NameListDsp(u8 c) {
  const u8 L = Lines(c);
  // Tasks 260 and 262 move the cursor while they fill lines; the saved index puts it back where
  // the user had it. A saved value outside the window is ignored.
  if (gv_CodeSaveNbTotalDspIndex[c] < L) gv_CodeNbTotalDspIndex[c] = gv_CodeSaveNbTotalDspIndex[c];
  const u16 cur = gv_CodeNbTotalDspIndex[c] < L ? gv_CodeNbTotalDspIndex[c] : 0;
  const bool ucs2 = Chinese();
  // A UCS-2 character takes up to three bytes in UTF-8, plus one for the ending zero.
  char name[3 * UCS2_MAX + 1];
  size_t at = 0;
  gv_DirScreenText[0] = 0;
  auto put = [&](const char* pp_Fmt, const char* a, const char* b, const char* d) {
    if (at + 1 >= sizeof gv_DirScreenText) return;
    const int w = std::snprintf(gv_DirScreenText + at, sizeof gv_DirScreenText - at, pp_Fmt, a, b, d);
    // snprintf returns the length the text would have had, so the position is held at the buffer's
    // last byte when a line is cut; later calls then add nothing.
    if (w > 0) at = std::min(sizeof gv_DirScreenText - 1, at + static_cast<size_t>(w));
  };
  if (!Country(c)) {
    // The province comes from the cursor's line, so it changes as the cursor moves.
    ToUtf8(name, sizeof name, ProvinceRows(c)[cur], ucs2);
    put("%s%s%s\n", name, "", "");
  }
  for (u8 i = 0; i < L; ++i) {
    ToUtf8(name, sizeof name, NameRows(c)[i], ucs2);
    put("%s%s %s\n", i == cur ? ">" : " ", name[0] != 0 ? name : lk_get_text(TX_NO_NAME), CodeRows(c)[i]);
  }
  Reg_Draw_Confirm(4, lk_get_text(Country(c) ? TX_COUNTRY_CODE : TX_CITY_CODE), lk_get_sofk(0), 0,
                   lk_get_sofk(SK_BACK), 0, gv_DirScreenText, 1);
}

}  // namespace

const char* Get_Code_String(u16 vp_Index) {
  const u8 c = Ctx();
  if (vp_Index >= Rows(c)) return "";
  if (!Country(c)) return EnglAndChin_City_Name[vp_Index].a_Code;
  return Chinese() ? Chinese_Country_Code[vp_Index].a_Code : English_Country_Code[vp_Index].a_Code;
}

const char* Get_Name_String(u16 vp_Index) {
  const u8 c = Ctx();
  if (vp_Index >= Rows(c)) return "";
  const bool trad = gv_TextLanguage == LANG_TRADITIONAL;
  if (!Country(c)) {
    const t_CityCode& r = EnglAndChin_City_Name[vp_Index];
    return !Chinese() ? r.a_English : trad ? r.a_Traditional : r.a_Simplified;
  }
  if (!Chinese()) return English_Country_Code[vp_Index].a_English;
  return trad ? Chinese_Country_Code[vp_Index].a_Traditional : Chinese_Country_Code[vp_Index].a_Simplified;
}

const char* Get_Province_String(u16 vp_Index) {
  const u8 c = Ctx();
  if (Country(c) || vp_Index >= DIR_CODE_CITY_ROWS) return "";
  const u8 p = EnglAndChin_City_Name[vp_Index].v_Province;
  if (p >= DIR_CODE_PROVINCES) return "";
  const t_ProvinceName& n = Province_Name_table[p];
  return !Chinese() ? n.a_English : gv_TextLanguage == LANG_TRADITIONAL ? n.a_Traditional : n.a_Simplified;
}

// Works on the cursor line only, so top row and cursor must be set before the call. Returns true
// when a name was replaced.
bool especial_character_process() {
  const u8 c = Ctx();
  const u16 L = gv_CodeNbTotalDspIndex[c];
  if (L >= Lines(c)) return false;
  const char16_t* s = Special(c, static_cast<u16>(gv_CurrPosiInArray[c] + L));
  if (s == nullptr) return false;
  PutUcs2(NameRows(c)[L], s);
  return true;
}

// The return value tells whether the condition code is known here; the answer itself goes to
// pp_Result.
bool dir8_CodeIf(u16 vp_Code, u16 vp_A3, bool* pp_Result) {
  const u8 c = Ctx();
  const u16 last = static_cast<u16>(Rows(c) - Lines(c)), lastLine = static_cast<u16>(Lines(c) - 1);
  switch (vp_Code) {
    // vp_A3 chooses the expected outcome: nonzero asks for found, 0 for not found. The search
    // moves the window on a hit in both cases.
    case 160: *pp_Result = SearchNameAndCode(c) ? vp_A3 != 0 : vp_A3 == 0; return true;
    // On the first row this jumps to the end of the table. Only the saved cursor is set, and the
    // line texts are still the old ones until the window is filled again.
    case 162:  // caseIF_CODE_NEXT_IS_LAST
      *pp_Result = gv_CurrPosiInArray[c] == 0 && gv_CodeNbTotalDspIndex[c] == 0;
      if (*pp_Result) {
        gv_CurrPosiInArray[c] = last;
        gv_CodeSaveNbTotalDspIndex[c] = lastLine;
      }
      return true;
    // The counterpart at the table's end: top row and both cursor indexes go to 0, again without
    // refilling the lines.
    case 163:  // caseIF_CODE_NEXT_IS_FIRST
      *pp_Result = gv_CurrPosiInArray[c] == last && gv_CodeNbTotalDspIndex[c] == lastLine;
      if (*pp_Result) gv_CurrPosiInArray[c] = gv_CodeNbTotalDspIndex[c] = gv_CodeSaveNbTotalDspIndex[c] = 0;
      return true;
    default: return false;
  }
}

bool dir8_CodeTask(u16 vp_Code) {
  const u8 c = Ctx();
  switch (vp_Code) {
    case 257: gv_CodeMaxDspLine[c] = Country(c) ? 4 : 3; break;
    case 258:
      // The row functions return pointers, so the size is taken from the arrays outside a call;
      // those for a call have the same dimensions.
      std::memset(CodeRows(c), 0, sizeof ga_BrowseListCode);
      std::memset(NameRows(c), 0, sizeof ga_BrowseListName);
      std::memset(ProvinceRows(c), 0, sizeof ga_BrowseProvince);
      gv_CurrPosiInArray[c] = gv_CodeNbTotalDspIndex[c] = 0;
      gv_CodeSaveNbTotalDspIndex[c] = 0;  // the drawing restores the cursor from it
      gv_CodeSearchStart[c] = gv_CodeMaxListIndex[c] = 0;
      break;
    case 259: Background(); break;
    case 260:
      gv_CodeNbTotalDspIndex[c] = 0;
      FillLine(c, 0, gv_CurrPosiInArray[c] % Rows(c));
      break;
    case 261: gv_CodeMaxListIndex[c] = static_cast<u8>(Lines(c) - 1); break;
    case 262: {  // the next line filled, the cursor on it
      const u16 L = static_cast<u16>((gv_CodeNbTotalDspIndex[c] + 1) % Lines(c));
      gv_CodeNbTotalDspIndex[c] = L;
      FillLine(c, static_cast<u8>(L), static_cast<u16>((gv_CurrPosiInArray[c] + L) % Rows(c)));
      break;
    }
    case 263: NameListDsp(c); break;
    case 264: ScrollUp(c); break;
    case 265: ScrollDown(c); break;
    default: return false;
  }
  return true;
}
