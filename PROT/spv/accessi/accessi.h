// SIM start-up, process ACC (34): the library calls that other supervisors
// and SMM make of it.
#pragma once

#include "rtkproc.h"

// Passes a SIM access error to ACC as SPV_SIM_ERROR_IND; returns the
// cause for the caller's own answer. vp_Report 255: a start-up read.
u8 acc2_101ForwSimError(u8 vp_Process, t_MsgHeader* pp_SimError, u8 vp_Report);
// The owner of the first file list that names the file (255: none).
u8 acc3_100GetProcessName(u8 vp_IndexId);
