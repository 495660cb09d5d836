// SMS entity, process SMS (24, task 9): what the CM router asks of it.
#pragma once

#include "rtkproc.h"

// 1 while the mobile-terminated entity only waits for the CP-ACK.
extern u8 v_sms_mtwtack_flag;
// Tests of the received CP message (kind 2 RP-ACK, 5 RP-ERROR, ...) and of
// the entity's flags (kind 26: v_sms_mtwtack_flag).
u8 sm03_04DataCheck(u8 vp_Kind);
u8 sm03_14Test(u8 vp_Kind);
