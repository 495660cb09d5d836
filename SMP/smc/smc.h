// Card table shared by the phone-memory stores: one line per card file.
// Lines are handed out lowest first; a line's number is the handle the
// stores keep in their indexes.
#pragma once

#include "rtkgener.h"

enum : u16 { SMC_TABLE_ROWS = 302, SMC_FREE = 0xFFFF };

typedef struct st_smc_TableLine {
  u16 v_FileNumber;  // 0xFFFF: free
  u16 v_FileSize;
  u8 a_SmartData[46];
  u16 v_LUID;
  u8 v_GroupSetting;
  u16 v_MelodySetting;
  u16 v_GraphicSetting;
  u32 v_Email1Checksum;
} t_smc_TableLine;

// Results of the read, update and delete operations.
enum : u8 { SMC_OK = 0, SMC_NOT_FOUND = 2, SMC_LINE_FREE = 3, SMC_BAD_LINE = 4 };

extern t_smc_TableLine a_smc_SPCT[SMC_TABLE_ROWS];
extern u16 v_smc_NBFR;  // free lines
extern u16 v_smc_FFI;   // lowest free line, 0xFFFF when full

// Every byte 0xFF, 302 free lines.
void smc0_0Init();
// Copies the line into the lowest free line. False: added, its number in
// *pp_Line; true: the table is full.
bool smc0_1CreateSPCT(const t_smc_TableLine* pp_Line, u16* pp_LineNumber);
// The first used line with this LUID.
u8 smc0_2ReadSPCTbyLUID(u16 vp_LUID, t_smc_TableLine** pp_Line, u16* pp_LineNumber);
u8 smc0_3ReadSPCTbyIndex(u16 vp_LineNumber, t_smc_TableLine** pp_Line);
u8 smc0_4UpdateSPCT(u16 vp_LineNumber, const t_smc_TableLine* pp_Line);
u8 smc0_5DeleteSPCT(u16 vp_LineNumber);
u16 smc0_6GetNBFR();
