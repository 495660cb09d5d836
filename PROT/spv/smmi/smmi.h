// SIM files in phone memory, process SMM (47): the conversion table of the
// seven SIM files kept in parameter blocks, the questions that the SIM file
// table and the SIM start-up ask of it, and SMM's messages. The process
// itself is smm/.
#pragma once

#include "rtkproc.h"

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

enum : u8 { SMM_END_INDEX = 255, SMM_TRANSPARENT = 255, SMM_ANSWER_BINARY = 0, SMM_ANSWER_RECORD = 2 };
extern const t_smm_ConversionTable ar_smm_ConversionTable[];

enum : t_OperationType {
  MOBI_SMM_RECORD_READ_REQ = 0x2FB0,
  MOBI_SMM_RECORD_READ_CNF = 0x2FB1,
  MOBI_SMM_RECORD_UPDATE_REQ = 0x2FB8,
  MOBI_SMM_RECORD_UPDATE_CNF = 0x2FB9,
  MOBI_SMM_BINARY_READ_REQ = 0x2FC8,
  MOBI_SMM_BINARY_READ_CNF = 0x2FC9,
  MOBI_SMM_BINARY_UPDATE_REQ = 0x2FD0,
  MOBI_SMM_BINARY_UPDATE_CNF = 0x2FD1,
};

// The file's row, or the end row.
const t_smm_ConversionTable* smm1_109GetIndexAddInConvTable(u8 vp_IndexId);
bool smm1_4ReadingSpecialTreatment(u8 vp_IndexId);
bool smm1_5WritingSpecialTreatment(u8 vp_IndexId);
// v_FirstBlockName + record - 1; 0 without a row.
u16 smm1_101GetBlocknameNumber(u8 vp_IndexId, u8 vp_Record);
// The IndexId whose blocks hold the name, and the record number it holds
// (1 for a transparent file); a name in no row is a blocking report and 0.
u8 smm1_102GetSapIndexId(u16 vp_BlockName);
u8 smm1_107GetTheRecordNumber(u16 vp_BlockName);
// Record length and count of a record file kept in phone memory (EF SMSP:
// 28 and 2), 0 for the others.
u8 smm1_2RecordLength(u8 vp_IndexId);
u8 smm1_3NumberOfRecord(u8 vp_IndexId);
