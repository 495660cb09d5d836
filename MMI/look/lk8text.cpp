// Texts and soft-key labels by language, the toolkit prompts and the
// language lists of the settings menu.
#include <cstring>

#include "lk8text.h"
#include "settings.h"
#include "st.h"

// Finds texts and soft-key labels by number for the language in gv_TextLanguage and converts
// between language and menu positions. CurrentRow picks the row for both lookups, and rows 1 and 2
// share the Chinese tables. The results point into the tables or prompt buffers themselves, so
// callers must not free them.
const t_lk_TextRow lk_Text[LK_NB_TEXT_ROWS] = {
    {English_Texts, LK_NB_ENGLISH_TEXTS},
    {Chinese_S_Texts, LK_NB_CHINESE_TEXTS},
    {Chinese_S_Texts, LK_NB_CHINESE_TEXTS},
};
const char* const* const lk_SoftKey[LK_NB_TEXT_ROWS] = {EnglishSoftKeys, Soft_Chinese_S_Texts,
                                                       Soft_Chinese_S_Texts};
// Positions in TextLang: 1 is English, 34 Chinese (Mainland). Inserting a name there shifts them.
const u8 kit_text_LangIndex[] = {1, 34};

const char TextLang[LK_NB_LANG_NAMES][LK_LANG_NAME_SIZE] = {
    "Deutsch", "English", "Italiano", "Français", "Español", "Nederlands", "Svenska", "Dansk",
    "Português", "Suomi", "Norsk", "Ελληνικα", "Türkçe", "Magyar", "Polski", "Česky",
    "Русский", "Eesti", "Latviešu", "Lietuvių", "Български", "Slovenščina", "Slovenčina",
    "Română", "Hrvatski", "Українська", "Vietnamese", "Indonesia", "Malay",
    "Tagalog (Philippines)", "Arabic", "Hebrew", "Hindi", "Thai", "Chinese (Mainland)",
    "Chinese (Kwangdong)",
};

namespace {
constexpr char k_ErrorText[] = "*ERROR*";
enum : u16 { TXT_ST_PROMPT_LABEL = 1922, TXT_ST_POPUP = 1924, TXT_ST_PROMPT_TEXT = 1925,
             TXT_ST_SUB_PROMPT_LABEL = 1927 };

// The row of the current language; an out-of-range setting reads English.
u8 CurrentRow() { return gv_TextLanguage < LK_NB_TEXT_ROWS ? gv_TextLanguage : 0; }
}  // namespace

char* lk_get_text(u16 Label) {
  // These four labels come from prompt buffers, whatever the language, and skip the range check.
  switch (Label) {
    case TXT_ST_PROMPT_LABEL: return ga_StPromptLabel;
    case TXT_ST_SUB_PROMPT_LABEL: return ga_StSubPromptLabel;
    case TXT_ST_PROMPT_TEXT: return ga_StPromptText;
    case TXT_ST_POPUP: return ga_StpopupText;
    default: break;
  }
  // Checked against the English count because English is also the fallback for shorter rows.
  if (Label >= LK_NB_ENGLISH_TEXTS) return const_cast<char*>(k_ErrorText);
  const t_lk_TextRow& sl_Row = lk_Text[CurrentRow()];
  // A row shorter than the English one reads English past its end.
  const char* pl_Text = Label < sl_Row.v_Count ? sl_Row.p_Texts[Label] : English_Texts[Label];
  return const_cast<char*>(pl_Text);
}

char* lk_get_sofk(u16 Label) {
  // Unlike a text, a missing label gives null, which callers must expect.
  if (Label >= LK_NB_SOFTKEYS) return nullptr;
  return const_cast<char*>(lk_SoftKey[CurrentRow()][Label]);
}

// Must match the entries of kit_text_LangIndex, as it guards the access in lk_GetTextLangName.
u8 lk_GetNbTextLang() { return 2; }

u8 lk_GetTextLangIndex() { return kit_text_LangIndex[gv_TextLanguage < 2 ? gv_TextLanguage : 0]; }

char* lk_GetTextLangName(u8 index, char* pStr) {
  if (index >= lk_GetNbTextLang()) return nullptr;
  const char* pl_Name = TextLang[kit_text_LangIndex[index]];
  // Copying is optional. The closing zero is not copied, so the buffer must already hold zeros.
  if (pStr != nullptr) std::memcpy(pStr, pl_Name, std::strlen(pl_Name));
  return const_cast<char*>(pl_Name);
}

// The menu lists the two languages in reverse: entry 0 is language 1, entry 1 language 0.
u8 lk_MenuIndex2LanguageIndex(u8 MenuIndex) { return MenuIndex == 1 ? 0 : 1; }

// Undoes the function above for 0 and 1; language 2 also lands on entry 0.
u8 lk_LanguageIndex2MenuIndex(u8 LanguageIndex) { return LanguageIndex == 0 ? 1 : 0; }
