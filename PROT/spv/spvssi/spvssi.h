// Supplementary-services supervisor, process SPS: what other supervisors
// call.
#pragma once

#include "upvi.h"

// Parses a service string into the command record; 2 when it is a
// supplementary-service command.
enum : u8 { SPS_GSM_STRING_COMMAND = 2 };
u8 sps3_1CheckGsmString(const char* pp_String, t_upv_AppiSsRestriction* pp_Command);
