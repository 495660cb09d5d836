// The CM router's own helpers between its files.
#pragma once

#include "cmr.h"
#include "gmm.h"

constexpr u8 CM_NONE = 255;

const u8* cmr_Body();
// TI value of a received message's PD/TI octet (flag inverted).
u8 cmr_TiValue(u8 vp_Octet);
void cmr_SendToMm(t_OperationType vp_Op, u8 vp_TiPd, u8 vp_Byte1);
void cmr_RelReq(u8 vp_TiValue, u8 vp_Pd);
// RELEASE COMPLETE in MMCM_DATA_REQ, with a Cause IE unless the cause is 0.
void cmr_RelComplete(u8 vp_TiValue, u8 vp_Pd, u8 vp_Cause);
u8 cmr06_22MsgHeaderCheck(const u8* pp_L3);
// Byte 1 of the L3 message; 255 shorter than 2 octets, 254 a short CP-DATA.
u8 cmr_SmsType();
u8 cmr06_16SSInstActive();
u8 cmr06_17SMSInstActive();
void cmr_Forward(u8 vp_Process, u8 vp_Instance);
