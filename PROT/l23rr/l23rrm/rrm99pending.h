// Handlers of the fallback rows whose RR files are still to come; each is a
// placeholder in rrm99pending.cpp until its file replaces it.
#pragma once

#include "rrm0int.h"
#include "rrm40gprs.h"
#include "rrm61cbch.h"

#define RRM_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)

RRM_HANDLER(rr01_17All_RR_GPRS_STATE_REQ);
RRM_HANDLER(rr13_11Gap_PH_PACK_MEAS_IND);
RRM_HANDLER(rr22_09Wae_RR_GET_HPLMN_REQ);
