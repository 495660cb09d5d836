// Inside the stand-in kit.
#pragma once

#include "hostt9.h"

namespace hostt9 {
struct WordRow {
  const char* word;
  u8 freq;
};
extern const WordRow k_Words[];
extern const u32 k_WordCount;

u8 LatinEvent(T9FieldInfo* pp_Field, T9Event* pp_Event);

// The authored Chinese characters.
struct ChnRow {
  u16 ch;
  const char* strokes;  // classes 1..5
  const char* pinyin;   // letters
  u8 tone;              // 1..5
  u16 zhuyin[4];        // bopomofo, ended by 0 when shorter
  u8 sets;              // 1 simplified, 2 traditional
};
extern const ChnRow k_Chinese[];
extern const u32 k_ChineseCount;
// Phrases: a first character and the rest (ended by 0 when shorter).
struct PhraseRow {
  u16 first;
  u16 rest[4];
};
extern const PhraseRow k_Phrases[];
extern const u32 k_PhraseCount;
// A text field with a Chinese record and a Chinese database.
u8 ChineseEvent(T9FieldInfo* pp_Field, T9Event* pp_Event);
// The spellings of a character (pinyin letters, or bopomofo as 0x80 + its
// offset from U+3100), separated by spaces, within vp_Max bytes with the 0;
// their count.
u32 ChineseSpelling(u16 vp_Char, bool vp_Bopomofo, u8 vp_Set, u8* pp_Out, u32 vp_Max);
}  // namespace hostt9
