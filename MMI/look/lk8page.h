// Paged and scrolled texts of the edit buffer, with the word layout they
// may ask for.
#pragma once

#include "look.h"

enum : u16 { LK_CONV_BUFFER = 1024, LK_WORD_ROW = 16 };
// The re-broken text of the current paged or scrolled text (a pool block
// taken on first use, released whenever the text ends); null when none.
extern char* p_ConvBuffer;
extern u32 v_Duration;  // ms the end of a scrolled text stays

// Lays text out as rows of 16 characters: a row ends at a line feed or
// carriage return (skipped with those that follow) or before the word that
// would cross its 16th character (filled with spaces; spaces at the start of
// the next row skipped); a longer word is cut at 16. At most vp_Size - 1
// bytes and the terminator; false when the text did not fit.
bool lk2_41ConvertToWordBuffer(const char* text, char* out, size_t vp_Size);
void lk8_ReleaseConvBuffer();

u16 lk8_MccNPresent(t_me* pp_Me);
u16 lk8_MccNPresentS(t_me* pp_Me);
u16 lk8_MccAstPresent(t_me* pp_Me);
u16 lk8_MccAstPresentS(t_me* pp_Me);
u16 lk8_MccAstPresentEndS(t_me* pp_Me);  // ENDTIMER_S, ENDKEY_S
