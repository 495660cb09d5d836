// Texts and figures of the MMS screens: dates and times, memory-status
// percentages, sizes.
#pragma once

#include <cstddef>

#include "mmstypes.h"
#include "rtkgener.h"

enum : u8 { MMS_DATE_TIME_CHARS = 17 };
// The stamp as "DD.MM.YYYY HH:MM" (DateFormat 0; else "YYYY.MM.DD"), a
// 12-hour clock with 'A' or 'P' at character 16 when TimeFormat is 1; a
// relative stamp (type 1) counted from pp_Now. pp_Out holds at least 17
// cleared bytes; no terminator is written.
void mms1_20ComputeDateAndTimeToString(char* pp_Out, const MM_S_TIME_STAMP* pp_Stamp, const MM_S_TIME_STAMP* pp_Now);
// Percentages of the memory-status screen from the free and used
// kilobytes (214 KB of the free memory held back for the system).
void mms1_2_1MemoryStatusPercent(u32 vp_FreeKB, u16 vp_UsedKB, u8* pp_UserPercent, u8* pp_SystemPercent);
// "%lu KB" rounded up from 1,024 bytes on, else "%lu B"; the length.
u8 mms1_3_1SizeText(u32 vp_Bytes, char* pp_Out, u8 vp_Room);

// UCS-2 as UTF-8: whole characters within vp_Max bytes, terminated (pp_Out
// holds vp_Max + 1); line ends left out when asked.
void mms1_Ucs2ToUtf8(const UCS2* pp_Text, char* pp_Out, size_t vp_Max, bool vp_SkipLineEnds = false);
// At most vp_Max bytes of pp_Src (none when null), cut at a whole UTF-8
// character, terminated (pp_Dst holds vp_Max + 1).
void mms1_CopyCut(char* pp_Dst, const char* pp_Src, size_t vp_Max);
