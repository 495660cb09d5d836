// Data services manager (process DSM, 29): what the protocol stack calls of
// it directly while a data call runs, and the circuit-switched data path that
// layer 1's DSP-result interrupt drives with its exchange buffers.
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
// Configures the data path for a data call's bearer capability (length,
// contents) before the data service is opened.
void dsm1_21ConfigureDsp(const u8* pp_BearerCapability);

enum : u32 { DSM_DATA_BUFFER_BYTES = 50 };
extern u8 DSM_DATA_TX_BUFFER[DSM_DATA_BUFFER_BYTES];  // uplink data the DSP reads
extern u8 DSM_DATA_RX_BUFFER[DSM_DATA_BUFFER_BYTES];  // downlink data the DSP writes

// On the DSP's uplink event: the next uplink block of an active data call.
void dsm4_01UplinkData();
// On the DSP's downlink event: the received block to the data call.
void dsm4_02DownlinkData();
