// The conversion table of the SIM files kept in parameter blocks, and its
// lookups.
#include "din3gd.h"
#include "smmi.h"

namespace {
enum : u32 { GD_NO_ROW_INDEX = 0x6D016600, GD_NO_ROW_RECORD = 0x6D016B00 };

// The row whose blocks hold the name, or the end row.
const t_smm_ConversionTable* RowOfBlock(u16 vp_BlockName) {
  const t_smm_ConversionTable* pl_Row = ar_smm_ConversionTable;
  for (; pl_Row->v_IndexId != SMM_END_INDEX; ++pl_Row) {
    // A transparent file counts as one block. Taken as 255 blocks, file 32 at 0x0F1F would also
    // claim 0x0F32, which belongs to file 23.
    const u16 vl_Count = pl_Row->v_MaxRecordNum == SMM_TRANSPARENT ? 1 : pl_Row->v_MaxRecordNum;
    if (vp_BlockName >= pl_Row->v_FirstBlockName && vp_BlockName < pl_Row->v_FirstBlockName + vl_Count) break;
  }
  return pl_Row;
}
}  // namespace

// The end row must stay last, as the lookups stop only there, and its zero flags answer for
// unknown indexes. Block ranges must not overlap, since the first matching row wins.
const t_smm_ConversionTable ar_smm_ConversionTable[] = {
    {39, SMM_TRANSPARENT, 0x0F4C, 15, 3, 0, 0, SMM_ANSWER_BINARY, 0, 3},
    {49, SMM_TRANSPARENT, 0x0F4F, 1, 1, 1, 1, SMM_ANSWER_BINARY, 0, 0},
    {32, SMM_TRANSPARENT, 0x0F1F, 30, 32, 0, 0, SMM_ANSWER_BINARY, 1, 1},
    {23, 2, 0x0F32, 28, 28, 0, 0, SMM_ANSWER_RECORD, 1, 1},
    {24, SMM_TRANSPARENT, 0x0F4D, 2, 1, 1, 0, SMM_ANSWER_BINARY, 1, 1},
    {35, SMM_TRANSPARENT, 0x1604, 9, 9, 1, 1, SMM_ANSWER_BINARY, 1, 1},
    {36, SMM_TRANSPARENT, 0x1605, 14, 14, 1, 1, SMM_ANSWER_BINARY, 1, 1},
    {SMM_END_INDEX, 0, 0xFFFF, 0, 0, 0, 0, 0, 0, 0},
};

// Never gives null: an unknown index, 255 included, yields the end row, so a caller must test
// v_IndexId before it uses the block name or the lengths.
const t_smm_ConversionTable* smm1_109GetIndexAddInConvTable(u8 vp_IndexId) {
  const t_smm_ConversionTable* pl_Row = ar_smm_ConversionTable;
  while (pl_Row->v_IndexId != SMM_END_INDEX && pl_Row->v_IndexId != vp_IndexId) ++pl_Row;
  return pl_Row;
}

bool smm1_4ReadingSpecialTreatment(u8 vp_IndexId) {
  return smm1_109GetIndexAddInConvTable(vp_IndexId)->v_NeedSpecialReadingTreat != 0;
}

bool smm1_5WritingSpecialTreatment(u8 vp_IndexId) {
  return smm1_109GetIndexAddInConvTable(vp_IndexId)->v_NeedSpecialWritingTreat != 0;
}

u16 smm1_101GetBlocknameNumber(u8 vp_IndexId, u8 vp_Record) {
  const t_smm_ConversionTable* pl_Row = smm1_109GetIndexAddInConvTable(vp_IndexId);
  if (pl_Row->v_IndexId == SMM_END_INDEX) return 0;
  // The record is not compared with v_MaxRecordNum here; that is up to the caller.
  return static_cast<u16>(pl_Row->v_FirstBlockName + vp_Record - 1);
}

u8 smm1_102GetSapIndexId(u16 vp_BlockName) {
  const t_smm_ConversionTable* pl_Row = RowOfBlock(vp_BlockName);
  if (pl_Row->v_IndexId == SMM_END_INDEX) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_NO_ROW_INDEX);
    // No row has index 0, so callers can tell this from a file.
    return 0;
  }
  return pl_Row->v_IndexId;
}

u8 smm1_107GetTheRecordNumber(u16 vp_BlockName) {
  const t_smm_ConversionTable* pl_Row = RowOfBlock(vp_BlockName);
  if (pl_Row->v_IndexId == SMM_END_INDEX) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_NO_ROW_RECORD);
    return 0;
  }
  // Block 0x0F33 of file 23 gives 0x0F33 - 0x0F32 + 1 = 2.
  return static_cast<u8>(vp_BlockName - pl_Row->v_FirstBlockName + 1);
}

// The values repeat the row of file 23, so a change there must be made here and in
// smm1_3NumberOfRecord too.
u8 smm1_2RecordLength(u8 vp_IndexId) { return vp_IndexId == 23 ? 28 : 0; }
u8 smm1_3NumberOfRecord(u8 vp_IndexId) { return vp_IndexId == 23 ? 2 : 0; }
