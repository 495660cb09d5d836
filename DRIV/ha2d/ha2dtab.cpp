// The converter process's state table and its temperature curve.
#include "ha2d.h"
#include "ha2d9int.h"

// Nine calibration points pair raw readings with degrees by index, raw falling as degrees rise,
// and one state serves every request, even while a conversion runs.
const u16 a_TempAdcTable[9] = {815, 759, 681, 580, 491, 371, 267, 190, 127};
const s8 a_TempDegreeTable[9] = {-20, -10, 0, 10, 20, 30, 40, 50, 60};

const t_OperationDescriptor s_ha2d_Idle[] = {
    {{ha2d1_1ReadReq}, nullptr, MOBI_HA2D_READ_REQ},
    {{ha2d1_4ConvertAdcReq}, nullptr, MOBI_HA2D_CONVERT_TO_ADC_REQ},
    {{ha2d1_21SsmeHa2dReadCnf}, nullptr, MOBI_HA2D_ADC_MEAS_IND},
    {{ha2d1_99Error}, nullptr, RTK_OP_DEFAULT},
};
