// SIM files in phone memory, process SMM (47): the conversion table of the
// seven SIM files kept in parameter blocks, and the questions that the SIM
// file table asks of it.
#pragma once

#include "rtkgener.h"

typedef struct st_smm_ConversionTable {
  u8 v_IndexId;        // 255 in the end row
  u8 v_MaxRecordNum;   // records of a linear fixed file; 255 = transparent
  u16 v_FirstBlockName;
  u8 v_SimFileLength;
  u8 v_EepromFileLength;
  u8 v_NeedSpecialReadingTreat : 1;
  u8 v_NeedSpecialWritingTreat : 1;
  u8 v_AssociateFunction : 2;  // 0 binary read answer, 2 record read answer
  u8 v_DefaultReadAccessCondition : 2;
  u8 v_DefaultWriteAccessCondition : 2;
} t_smm_ConversionTable;

enum : u8 { SMM_END_INDEX = 255 };
extern const t_smm_ConversionTable ar_smm_ConversionTable[];

// The file's row, or the end row.
const t_smm_ConversionTable* smm1_109GetIndexAddInConvTable(u8 vp_IndexId);
bool smm1_4ReadingSpecialTreatment(u8 vp_IndexId);
bool smm1_5WritingSpecialTreatment(u8 vp_IndexId);
