// Session management: the SM router's functions that GMM and the network
// supervisor call in their own tasks, and SM's trace of its frames.
#pragma once

#include "rtkproc.h"

// An SM frame was sent, flushed or dropped: octets 9 to 11 of its buffer.
void smr2_12DataCnf(u8 vp_Ti, u8 vp_Pd, u8 vp_Mt);
// Holds an activation request during a routing-area update: true when held.
bool smr2_16StoreSmEntity(u8 vp_Ti, u8 vp_Pd, u8 vp_Mt);
void smr2_17SetPdpActReqRau();
bool smr2_18IsSetPdpActReqRau();
// The held request is sent again soon (end of the update).
void smr2_15RestartT3380(u8 vp_Ti);

// 1 when at least one PDP context is active, else 0.
u8 smr2_11IsPdpCtxActive();

// Trace octets to reserve in an MMSM_UNITDATA_REQ or _IND, and their copy.
u16 sm5_05GetTraceLength(t_OperationType vp_Op, u16 vp_Length);
void sm5_04TraceSm(t_OperationType vp_Op, void* pp_Block, u16 vp_Length);
