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

// The serial side of a data call, which the medium interface switch uses:
// data towards the terminal (DN) and from it (UP), and the V.24 status.
enum t_dsm_BufferType : u8 { DSM_BUFFER_TYPE_UP = 0, DSM_BUFFER_TYPE_DN = 1 };
struct t_dsm_StatusParam {
  u8 v_SA, v_SB, v_X, v_BreakLen;  // v_X set: the terminal must stop sending
};
// Copies up to vp_BytesToCopy bytes out of the buffer; the count copied
// (0 without a connection context).
u16 dsm3_01ReadData(u8* pp_Buffer, u16 vp_BytesToCopy, t_dsm_BufferType v_BufferType);
// Copies the bytes into the buffer; the count taken.
u16 dsm3_02WriteData(u8* pp_Buffer, u16 vp_BytesToCopy, t_dsm_BufferType v_BufferType);
// The status towards the terminal; none without a connection context.
t_dsm_StatusParam* dsm5_01ReadFlow();
// The terminal side's status.
void dsm5_02WriteFlow(t_dsm_StatusParam* pp_Status);

// The radio-link-protocol parameters of +CRLP (iws, mws, T1, N2), from the
// AT interpreter. Body after the kernel header.
enum : t_OperationType { MOBI_DSM_STATUS_REQ = 0x1D20 };
// The data link of a call is up, or lost (body: one byte, 0 = lost).
enum : t_OperationType { MOBI_DSM_CONNECT_IND = 0x1D3B, MOBI_DSM_DISCONNECT_IND = 0x1D43 };
struct t_dsm_StatusReq {
  u8 a_Header[8];
  u8 v_Iws, v_Mws, v_T1, v_N2;
};
