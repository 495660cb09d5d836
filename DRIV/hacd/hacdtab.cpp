// Accessory detection's state tables and its plug-reading map.
#include "hacd.h"
#include "hacd9int.h"

// Reading (port bit, -, chip bit, charger) to accessory bits.
const u8 ar_hacd_AccStateTab[16] = {0x20, 0, 0x22, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0x01, 0x01, 0, 0x03};

const t_OperationDescriptor s_hacd_NotInitialised[] = {
    {{hacd0_00InitDetection}, s_hacd_Idle, MOBI_HACD_INIT_REQ},
    {{hacd0_99Error}, nullptr, RTK_OP_DEFAULT},
};

const t_OperationDescriptor s_hacd_Idle[] = {
    {{hacd1_10AccFromReading}, nullptr, HARI_HACD_CHARGER_PLUG_IND},
    {{hacd1_10AccFromReading}, nullptr, HARI_HACD_CHARGER_UNPLUG_IND},
    {{hacd0_07ChargerDebounceTim}, nullptr, HACD_TIMER_DEBOUNCE},
    {{hacd1_11AccFromStartReading}, nullptr, HARI_HACD_ACC_DETECT_IND},
    {{hacd0_99Error}, nullptr, RTK_OP_DEFAULT},
};
