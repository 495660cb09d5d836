// Card table shared by the phone-memory stores: one line per card file.
#pragma once

#include "rtkgener.h"

enum : u16 { SMC_TABLE_ROWS = 302 };

typedef struct st_smc_TableLine {
  u16 v_FileNumber;
  u16 v_FileSize;
  u8 a_SmartData[46];
  u16 v_LUID;
  u8 v_GroupSetting;
  u16 v_MelodySetting;
  u16 v_GraphicSetting;
  u32 v_Email1Checksum;
} t_smc_TableLine;

extern t_smc_TableLine a_smc_SPCT[SMC_TABLE_ROWS];
