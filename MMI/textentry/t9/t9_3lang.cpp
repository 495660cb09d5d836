// Language rows of the kit.
#include <cstring>

#include "hfda.h"
#include "t9glue.h"
#include "unicode.h"

T9Lang_t LangFile[5];

namespace {
const T9Lang_t k_English = {{'E', 'n', 'g', 'l', 'i', 's', 'h'}, {'E', 'n', 'g'}, 0x0109, 0, 0, nullptr};
const T9Lang_t k_Simplified = {{'S', 'i', 'm', 'p', 'l', 'i', 'f', 'i', 'e', 'd'}, {'S', 'i', 'm'}, 0x0204, 0, 0, nullptr};
// Row order matters: T9Res_GetLangCode picks English as row 0 and Simplified as row 1. The null
// ends the copy loop in T9ResInit.
const T9Lang_t* const T9Lan[] = {&k_English, &k_Simplified, nullptr};

u8 T9Res_NbLangs;
int T9Res_CurrIndex;
int T9Res_CurrLang;

constexpr u16 k_SettingsBlock = 0x0F08;
constexpr u32 k_LanguageByte = 68;

// vp_Max bounds the scan, so a name that fills its array needs no closing zero. pp_Utf8 may be
// null; otherwise it must have room for the converted name and a zero.
const u16* Name(int i, const u16* pp_Name, u32 vp_Max, u8* pp_Utf8) {
  if (i < 0 || i >= T9Res_NbLangs) return nullptr;
  if (pp_Utf8 != nullptr) {
    u16 n = 0;
    while (n < vp_Max && pp_Name[n] != 0) ++n;
    const u16 b = UCS2toUTF8(pp_Name, n, pp_Utf8);
    pp_Utf8[b] = 0;
  }
  return pp_Name;
}
}  // namespace

void T9ResInit() {
  auto* h = reinterpret_cast<T9UdbInfo*>(HostUdb);
  // The user database is wiped only when its header doesn't carry the expected size and symbol
  // class; otherwise its contents survive.
  if (h->wDataSize != T9_UDB_SIZE || h->wSymbolClass != T9_CLASS_UNICODE) {
    std::memset(HostUdb, 0, sizeof HostUdb);
    h->wDataSize = T9_UDB_SIZE;
    h->wSymbolClass = T9_CLASS_UNICODE;
  }
  u8 n = 0;
  while (n < 5 && T9Lan[n] != nullptr) {
    LangFile[n] = *T9Lan[n];
    ++n;
  }
  T9Res_NbLangs = n;
  T9Res_CurrIndex = 0;
  T9Res_CurrLang = static_cast<int>(LangFile[0].LangCode);
}
void T9ResExit() {}
u8 T9Res_GetNbLangs() { return T9Res_NbLangs; }
int T9Res_GetCurrIndex() { return T9Res_CurrIndex; }
int T9Res_GetCurrLang() { return T9Res_CurrLang; }
void T9Res_SetCurrIndex(int i) {
  if (i < 0 || i >= T9Res_NbLangs) return;
  T9Res_CurrIndex = i;
  T9Res_CurrLang = static_cast<int>(LangFile[i].LangCode);
}
const u16* T9Res_GetLangName(int i, u8* o) { return i < 0 || i >= 5 ? nullptr : Name(i, LangFile[i].LangName, 54, o); }
const u16* T9Res_GetShortName(int i, u8* o) { return i < 0 || i >= 5 ? nullptr : Name(i, LangFile[i].ShortName, 4, o); }

// 0 and 1 give 0x0204, 2 and 3 give 0x0109, and other values give 0.
u32 T9Res_GetLangCode(u32 s) {
  int row;
  if (s == 0 || s == 1)
    row = 1;
  else if (s == 2 || s == 3)
    row = 0;
  else
    return 0;
  return row < T9Res_NbLangs ? LangFile[row].LangCode : 0;
}

// Compares only the low byte, so 0x0209 finds the row of 0x0109. An unknown language also answers
// 0, the same as a match on the first row.
int T9Res_GetFileIndex(u32 vp_Lang) {
  for (int i = 0; i < T9Res_NbLangs; ++i)
    if ((LangFile[i].LangCode & 0xFF) == (vp_Lang & 0xFF)) return i;
  return 0;
}

u32 T9Res_ReadData(u32 vp_Code, u32 vp_Offset, u32 n, u8* o) {
  int row = 0;
  for (int i = 0; i < T9Res_NbLangs; ++i)
    if (LangFile[i].LangCode == vp_Code) row = i;
  const T9Lang_t& l = LangFile[row];
  if (vp_Offset >= l.DataSize || l.data == nullptr || o == nullptr) return 0;
  // The offset was checked to be below DataSize, so the subtraction can't wrap. Size 100, offset
  // 90 and n 20 copy 10 bytes.
  const u32 c = n < l.DataSize - vp_Offset ? n : l.DataSize - vp_Offset;
  std::memcpy(o, l.data + vp_Offset, c);
  return c;
}

u32 T9Res_GetT9DefaultLanguage() {
  const u8* b = hfd2_30ReadBlockNameInRamImage(k_SettingsBlock);
  // A missing settings block counts as setting 0, which selects the Simplified row.
  return T9Res_GetLangCode(b != nullptr ? b[k_LanguageByte] : 0);
}

bool IsPhoneticLanguage(u32 l) { return (l & 0xFF) == 30 || (l & 0xFF) == 42; }
