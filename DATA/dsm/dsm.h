// Data services manager (process DSM, 29): what the protocol stack calls of
// it directly while a data call runs.
#pragma once

#include "rtkproc.h"

// 1 when the SIM is a test card: some channel modes are then refused.
extern u8 v_dsm_TestSimCard;

// Pauses the rate adaptation of a connected data call (none: no effect).
void dsm1_03PauseReq();
// Resumes what dsm1_03PauseReq paused.
void dsm1_04ResumeReq();
// Whether the data side accepts a channel (its channel-type octet) and a
// channel mode; non-zero is yes.
u8 dsm1_05ModifyReq(u8 vp_ChannelType, u8 vp_ChannelMode);
