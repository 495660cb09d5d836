// Placeholder of SMM until its process is built: the conversion table and
// the lookups that the SIM file table needs.
#include "smmi.h"

const t_smm_ConversionTable ar_smm_ConversionTable[] = {
    {39, 255, 0x0F4C, 15, 3, 0, 0, 0, 0, 3},
    {49, 255, 0x0F4F, 1, 1, 1, 1, 0, 0, 0},
    {32, 255, 0x0F1F, 30, 32, 0, 0, 0, 1, 1},
    {23, 2, 0x0F32, 28, 28, 0, 0, 2, 1, 1},
    {24, 255, 0x0F4D, 2, 1, 1, 0, 0, 1, 1},
    {35, 255, 0x1604, 9, 9, 1, 1, 0, 1, 1},
    {36, 255, 0x1605, 14, 14, 1, 1, 0, 1, 1},
    {SMM_END_INDEX, 0, 0xFFFF, 0, 0, 0, 0, 0, 0, 0},
};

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
