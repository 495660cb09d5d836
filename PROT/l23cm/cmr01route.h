// The CM router's handlers (its state table is cmr1tab).
#pragma once

#include "cmr.h"
#include "dsm.h"
#include "gmm.h"
#include "llc.h"

// Gives the router's handlers one signature: each takes the received kernel object, a message or a
// timer, and returns a pointer of the type that the state tables are arrays of.
#define MMA_HANDLER_CM(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)


MMA_HANDLER_CM(cmr01_01CapiCallListenReq);
MMA_HANDLER_CM(cmr01_02CapiCallSetupReq);
MMA_HANDLER_CM(cmr01_03CapiCallReq);
MMA_HANDLER_CM(cmr01_04MmCmEstInd);
MMA_HANDLER_CM(cmr01_06RouteCmMsg);
MMA_HANDLER_CM(cmr01_12CapiSsFacilityReq);
MMA_HANDLER_CM(cmr01_13CapiSmsTransmitReq);
MMA_HANDLER_CM(cmr01_14CapiSmsMemAvailReq);
MMA_HANDLER_CM(cmr01_16MmCmCsConnectionRelInd);
MMA_HANDLER_CM(cmr01_17LlmDataInd);
MMA_HANDLER_CM(cmr01_20OtherwiseEvent);
