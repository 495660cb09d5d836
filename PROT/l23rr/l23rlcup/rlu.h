// RLC uplink (process 6): the GRR primitives LLC sends it, and the calls
// LLC makes into it.
#pragma once

#include "rtkproc.h"

enum : t_OperationType {
  GRR_DATA_REQ = 0x0608, GRR_UNITDATA_REQ = 0x0610, GRR_FLUSH_BUFFER_REQ = 0x0618, GRR_STATUS_IND = 0x0623,
  GRR_RA_UPDATE_PROC_REQ = 0x0628,
};

// Establishment causes of an uplink frame.
enum : u8 { RLU_CAUSE_CELL_UPDATE = 0, RLU_CAUSE_PAGE_RESPONSE = 1, RLU_CAUSE_MM = 2, RLU_CAUSE_USER_DATA = 3 };
// Buffers of GRR_FLUSH_BUFFER_REQ.
enum : u8 { RLU_FLUSH_ALL = 0, RLU_FLUSH_ACK = 1, RLU_FLUSH_UNACK = 2 };

// The frame buffer's head (12 bytes) as RLC reads it; the LLC frame lies
// v_Offset bytes into the buffer.
typedef struct st_rlu_LlcFrameHeader {
  u32 v_NPduPtr;  // 32-bit address of a block released with the frame; 0 none
  u16 v_Size;     // octets of the LLC frame
  u16 v_Flags;    // written by RLC: cause 15-14, PDU type 13, SAPI 12-9, peak 8-5, priority 4-2
  u8 v_Offset;
  u8 v_TI, v_PD, v_MsgType;  // GMM's, returned on completion
} t_rlu_LlcFrameHeader;
static_assert(sizeof(t_rlu_LlcFrameHeader) == 12);

typedef struct st_rlu_GrrDataReq {
  t_MsgHeader s_Header;
  u32 p_LlcFramePtr;  // 32-bit address of the frame buffer
  u16 v_PduLength;
  u8 v_Sapi;
  u8 v_RadioPriority;
  u8 v_PeakThPut;
  u8 v_EstabCause;
  u8 v_LlPduType;
  u8 a_NonRlcParameter[5];
  u8 v_FrameTrace[4];
} t_rlu_GrrDataReq;
static_assert(sizeof(t_rlu_GrrDataReq) == 28);

typedef struct st_rlu_GrrUnitDataReq {
  t_MsgHeader s_Header;
  u32 p_LlcFramePtr;
  u16 v_PduLength;
  u8 v_Sapi;
  u8 v_RadioPriority;
  u8 v_PeakThPut;
  u8 a_NonRlcParameter[7];
  u8 v_FrameTrace[4];
} t_rlu_GrrUnitDataReq;
static_assert(sizeof(t_rlu_GrrUnitDataReq) == 28);

typedef struct st_rlu_GrrFlushBufferReq {
  t_MsgHeader s_Header;
  u8 v_FrameBufferToFlushed;
  u8 a_Pad[3];
} t_rlu_GrrFlushBufferReq;
static_assert(sizeof(t_rlu_GrrFlushBufferReq) == 12);

typedef struct st_rlu_GrrStatusInd {
  t_MsgHeader s_Header;
  u8 v_Status;  // 0 frames given up, 1 TBF request rejected
  u8 a_Pad[3];
} t_rlu_GrrStatusInd;
static_assert(sizeof(t_rlu_GrrStatusInd) == 12);

// True when no LLC frame waits in or is being sent from the uplink buffers.
bool rlu21_36IsBufferEmpty();

// Called by the RLC downlink in task 4 for each Packet Uplink Ack/Nack
// addressed to this mobile (the message, the frame of its block, its
// length), and with no message once the acknowledgement of a final one
// has been sent.
void rlu26_00AnalysePacketUplinkAckNack(const u8* pp_Message, u16 vp_Frame, u8 vp_Length);
