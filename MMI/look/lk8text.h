// The text and soft-key tables by language (lk8texttab.cpp, generated).
#pragma once

#include "look.h"

enum : u16 { LK_NB_ENGLISH_TEXTS = 4637, LK_NB_CHINESE_TEXTS = LK_NB_ENGLISH_TEXTS, LK_NB_SOFTKEYS = 188 };
extern const char* const English_Texts[LK_NB_ENGLISH_TEXTS];
extern const char* const Chinese_S_Texts[LK_NB_CHINESE_TEXTS];
extern const char* const EnglishSoftKeys[LK_NB_SOFTKEYS];
extern const char* const Soft_Chinese_S_Texts[LK_NB_SOFTKEYS];

// One row per language; a third row repeats the Chinese one.
struct t_lk_TextRow {
  const char* const* p_Texts;
  u16 v_Count;
};
enum : u8 { LK_NB_TEXT_ROWS = 3 };
extern const t_lk_TextRow lk_Text[LK_NB_TEXT_ROWS];
extern const char* const* const lk_SoftKey[LK_NB_TEXT_ROWS];
enum : u8 { LK_NB_LANG_NAMES = 36, LK_LANG_NAME_SIZE = 40 };
extern const char TextLang[LK_NB_LANG_NAMES][LK_LANG_NAME_SIZE];
