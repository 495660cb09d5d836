// The predictive-text kit, as far as the firmware uses it. Pinyin field:
// the spelling of one Chinese character (event 0x41) from a small table,
// with the kit's answers 8 (field not allocated) and 7 (no Chinese
// database selected). Text fields (psTxtBuf set): ambiguous English words
// over keys 2-9 from a word list, candidates, multi-tap through the
// system's symbol request, explicit symbols, cursor and the user database.
// Install() hands the kit to the firmware (p_txt_T9Kit); Reset() forgets
// the allocation and the database.
#pragma once

#include "textentry.h"

namespace hostt9 {
void Install();
void Reset();

// The user database in its 1024 bytes: records {length u8, frequency u8,
// length 16-bit characters} in the data area after the header, as long as
// wAddDataAreaLen says. Malformed records end the list.
enum : u32 { UDB_SIZE = 1024, UDB_MAX_WORD = 32 };
// Words that the list holds (records up to the first malformed one).
u32 UdbWordCount(const T9UdbInfo* pp_Udb);
// Word i: its length, 0 when none; at most vp_Max characters copied.
u32 UdbWord(const T9UdbInfo* pp_Udb, u32 vp_Index, u16* pp_Out, u32 vp_Max);
bool UdbHas(const T9UdbInfo* pp_Udb, const u16* pp_Word, u32 vp_Len);
// Adds a word (1..32 characters) not yet there: false when it does not fit.
bool UdbAdd(T9UdbInfo* pp_Udb, const u16* pp_Word, u32 vp_Len);
bool UdbDelete(T9UdbInfo* pp_Udb, const u16* pp_Word, u32 vp_Len);
// The stand-in's version text.
extern const char k_Version[];
}  // namespace hostt9
