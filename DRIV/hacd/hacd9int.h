// Inside accessory detection.
#pragma once

#include "hacd.h"

// The handlers that the two state tables call, and the 16-entry map that turns a plug reading into
// accessory bits.
extern const u8 ar_hacd_AccStateTab[16];

const t_OperationDescriptor* hacd0_00InitDetection(t_RtkObject* pp_Object);
const t_OperationDescriptor* hacd0_07ChargerDebounceTim(t_RtkObject* pp_Object);
const t_OperationDescriptor* hacd1_10AccFromReading(t_RtkObject* pp_Object);
const t_OperationDescriptor* hacd1_11AccFromStartReading(t_RtkObject* pp_Object);
const t_OperationDescriptor* hacd0_99Error(t_RtkObject* pp_Object);
