// Texts and figures of the MMS screens: dates and times, memory-status
// percentages, sizes.
#pragma once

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
