// Inside the converter process.
#pragma once

#include "ha2d.h"
#include "rtke.h"

// Handlers that the converter's state table calls for read requests, raw conversions, finished
// measurements and unexpected input.
const t_OperationDescriptor* ha2d1_1ReadReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ha2d1_4ConvertAdcReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ha2d1_21SsmeHa2dReadCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* ha2d1_99Error(t_RtkObject* pp_Object);
