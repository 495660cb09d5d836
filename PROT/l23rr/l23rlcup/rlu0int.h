// RLC uplink: records, state tables and the functions its files share.
#pragma once

#include "l1s.h"
#include "l1smsg.h"
#include "lint.h"
#include "mac.h"
#include "rlu.h"
#include "rtke.h"

// RLM_UP_UPDATE_CONFIG_REQ (RR's) and RLL_UPDATE_TX_TLLI_REQ (the RLC
// downlink's) come with their owners' headers, in rlu1proc.cpp.
enum : t_OperationType {
  RLL_WAKE_UP_IND = 0x0603,
  RLU_T3164 = 0x0606, RLU_T3166 = 0x060E, RLU_T3182 = 0x061E, RLU_T3184 = 0x0626, RLU_T3188 = 0x062E,
};

// State numbers of the error codes.
enum : u8 {
  RLU_ST_IDLE = 1, RLU_ST_WAIT = 2, RLU_ST_FORBIDDEN = 3, RLU_ST_CONTENTION = 4, RLU_ST_TRANSFER = 5,
  RLU_ST_CLEAR = 6, RLU_ST_COUNTDOWN = 8,
};

// General Defense codes.
enum : u32 {
  RLU_GD_UNEXPECTED = 0xD1800000,
  RLU_GD_CUT_RESOLVED = 0xD1020202, RLU_GD_CUT_OPEN = 0xD1020201,
  RLU_GD_CD_DATA = 0xD1140401, RLU_GD_CD_UNITDATA = 0xD1140501,
  RLU_GD_FD_DATA = 0xD10C0201, RLU_GD_FD_UNITDATA = 0xD10C0301,
  RLU_GD_NEEDED_NEG = 0xD1120301, RLU_GD_ALLOWED_NEG = 0xD1150401, RLU_GD_COUNTDOWN_NEG = 0xD1152201,
  RLU_GD_CV_N = 0xD1120401, RLU_GD_CV_B = 0xD1120402, RLU_GD_CV_NTS = 0xD1120403,
  RLU_GD_HEADER_ZERO = 0xD1121701, RLU_GD_COPY_NEG = 0xD1121501, RLU_GD_LI_NEG = 0xD1121502,
  RLU_GD_BAD_FRAME = 0xD1010001,  // a frame request without a usable buffer
};

constexpr u8 RLU_MODE_ACK = 0, RLU_MODE_UNACK = 1, RLU_NO_PRIORITY = 5, RLU_NB_QUEUE = 5;
constexpr u8 RLU_RING = 80, RLU_SNS = 128, RLU_WS = 64, RLU_SEGM = 16, RLU_L1_QUEUE = 14, RLU_BSN_RING = 16;
constexpr u8 RLU_BATCH_NEW = 3, RLU_BATCH_RESEND = 6, RLU_UNACK_LAST_MAX = 4;
constexpr u8 RLU_VB_BUILT = 0, RLU_VB_PENDING = 1, RLU_VB_NACK = 2, RLU_VB_ACKED = 3;
constexpr u8 RLU_WAKE_PRIORITY = 0, RLU_WAKE_SEND = 1;
constexpr u32 RLU_TIMER_TICKS = 542;  // 5 s
constexpr u16 RLU_BLOCKS_OPEN = 32767;
constexpr s16 RLU_OCTETS_MAX = 32767;

// Flags word of a frame's header.
inline u8 rlu_Priority(u16 f) { return static_cast<u8>(f >> 2 & 7); }
inline u8 rlu_Peak(u16 f) { return static_cast<u8>(f >> 5 & 15); }
inline u8 rlu_Sapi(u16 f) { return static_cast<u8>(f >> 9 & 15); }
inline u8 rlu_PduType(u16 f) { return static_cast<u8>(f >> 13 & 1); }
inline u8 rlu_Cause(u16 f) { return static_cast<u8>(f >> 14 & 3); }
inline u16 rlu_Flags(u8 cause, u8 type, u8 sapi, u8 peak, u8 prio) {
  return static_cast<u16>((cause & 3) << 14 | (type & 1) << 13 | (sapi & 15) << 9 | (peak & 15) << 5 | (prio & 7) << 2);
}
// Flags bit 0: LLM has been told the frame was sent (told once only).
constexpr u16 RLU_FLAG_CONFIRMED = 1;
inline t_rlu_LlcFrameHeader* rlu_Head(u8* pp_Frame) { return reinterpret_cast<t_rlu_LlcFrameHeader*>(pp_Frame); }

struct t_rlu_TbfMngt {
  u8 v_BsCvMax, v_PanDec, v_PanInc, v_PanMax;
  u32 v_Tlli;
  u16 v_VsAbsoluteBsn;
  u8 v_Tfi, v_RetryBit, v_CountdownValue, v_TbfMode;
  u8 v_Sapi, v_RadioPriority, v_PeakThPut, v_EstabCause, v_LlPduType;
  u8 v_DataCs, v_TlliCs;
  u8 v_NbEstabAttempt, v_NbEstabAttemptT3168;
  bool v_TlliContention, v_WindowStall, v_LastBlockSent, v_ResentLastBlockUnackMode, v_CellChange,
      v_TlliContentionResolved, v_FinalAckReceived, v_CsChange;
  u8 v_L1sBufferSize;
  u8 v_LastBlockBuilt, v_BsnOfLastBlock;
  u8 v_RalUpTbfReleaseIndReceived;
};

struct t_rlu_ResourceMngt {
  u16 v_StartingTime;
  u8 v_TimeslotAlloc;  // allocated uplink timeslots
  u8 v_UpEstabType;
  u16 v_NbBlockAllowed;
  s16 v_NbOctetAllowed, v_NbOctetNeeded, v_NbOctetRequested;
  u8 v_PriorityToRequest, v_PeakthputToRequest, v_TypeToRequest, v_BsnOfLastSendBlock;
  bool v_ResourcesToRequest, v_ResourcesRequested, v_RequestOfResourcesAllowed, v_DynamicAlloc, v_OpenEnded;
};

struct t_rlu_LlcFrameBuffer {
  u16 v_DataSize[RLU_NB_QUEUE];
  u8 v_NbLlcFrame[RLU_NB_QUEUE];
  u8 v_MaxPriority;
  t_RtkQueue p_QueuePtr[RLU_NB_QUEUE];
};
struct t_rlu_LlcCurrentFrame {
  u8* p_LlcFramePtr;
  u8 v_Mode, v_Priority;
  u16 v_DataIndex;
};
struct t_rlu_LlcSegmInfoBuffer {
  u8* p_LlcFramePtr;
  u16 v_Index;
  s16 v_NbOctetNeeded;
};

struct t_rlu_UplinkRlcDataBlock {
  u16 BlockCpt;
  u8 CodingScheme, MacHeader, RlcHeader1, RlcHeader2;
  u8 RlcData[51];
  u8 DspByte;
  u8 a_FillOctets[3];
  u32 p_LastBoundaryFrame;  // 32-bit address of the frame ending here, 0 none
};
static_assert(sizeof(t_rlu_UplinkRlcDataBlock) == 68);
struct t_rlu_BlockBuffer {
  u8 v_VsIndex, v_VaIndex, v_VsSendIndex, v_VsBuildIndex;
};
struct t_rlu_BlockBufferMngt {
  u16 v_DspDebugCounter;
  u8 v_VsBsn, v_VaBsn, v_PendingAckBsn;
};

struct t_rlu_TestMode {
  u16 v_NbPduToTransmit, v_NbPduStored;
  u8 v_TestModeARunning;
};

// ---- process (rlu1proc.cpp) ----
extern t_rlu_TbfMngt s_rlu_TbfMngt;
extern s16 v_N3102;
extern u16 v_N3104;
extern bool Flag_TransferInProgress, Flag_Send_RalUpTBFReleaseRsp, Flag_ClearL1sAlreadySent;
extern const t_OperationDescriptor* v_rlu_AckNackNextState;
extern const t_OperationDescriptor* v_rlu_ClearL1sPreviousState;
extern const u8 a_rlu_PanMaxConversion[8];
extern const u8 a_rlu_RadioPriorityConversion[5];
extern const u8 a_rlu_CodingSchemeBytes[4];

extern const t_OperationDescriptor s_rlu_UplinkIdle[], s_rlu_WaitEstablishment[], s_rlu_TbfForbidden[],
    s_rlu_ContentionResolution[], s_rlu_UplinkTransfer[], s_rlu_ClearL1sBuffer[], s_rlu_CountdownProcedure[];

void rlu00_00Init();
void rlu_StartTimer(t_OperationType vp_Op);
void rlu_StopTimer(t_OperationType vp_Op);
void rlu_SendWakeUp(u8 vp_Cause);
// Asks layer 1 to drop its pending blocks, unless a clear is outstanding.
void rlu_ClearL1s();
void rlu_SendModifyReq(u8 vp_Priority, u8 vp_Peak, s16 vp_Octets, u8 vp_Type);
void rlu_SendRelease(u8 vp_Cause);
void rlu_SendAckNackReq(const struct t_rlu_PacketUplinkAckNack& rp_Msg, u16 vp_Frame, u8 vp_Info, u8 vp_Purpose);

// ---- queues (rlu2queue.cpp) ----
extern t_rlu_LlcFrameBuffer s_rlu_AckLlcBuffer, s_rlu_UnackLlcBuffer;
extern t_RtkQueue s_rlu_SentLlcBuffer, s_rlu_LlcPointerToReleaseBuffer;
extern t_rlu_LlcCurrentFrame s_rlu_LlcCurrentFrame;
extern t_rlu_LlcSegmInfoBuffer a_rlu_LlcSegmInfoBuffer[RLU_SEGM];

void rlu21_00StoreLlcFrame(u8 vp_Mode, u8 vp_QueueNumber, u8* pp_NewLlc, u8 vp_Cause);
void rlu21_01FlushLlcFrameBuffer(u8 vp_Mode);
void rlu21_02ResetLlcFrameBuffer();
s16 rlu21_04NbOctetAllowed();
void rlu21_13ClearSentLlcBuffer();
void rlu21_18AcknowledgeLlcFrames(u8 vp_LastIndex, u8 vp_Nb);
void rlu21_32L1sBufferEmpty();
s16 rlu21_34UpdateNbOctetNeededDuringCountdown();
void rlu21_35ReleaseLlcPointer(u8 vp_Index);
void rlu21_37ClearLlcFrameSameQoS(u8 vp_Priority, u8 vp_PeakThPut);
s16 rlu18_03NbOctetNeeded();
void rlu18_15GoToNextLlcFrame();
// The next frame to send: false when both buffers are empty.
bool rlu18_17NextLlcFrame(u8** pp_Frame, u8* pp_Mode, u8* pp_Queue);
void rlu21_ResetQueues();
// Frees a frame and the block its header names.
void rlu21_FreeFrame(u8* pp_Frame);
// A frame given up: LLM told (unless it was told the frame was sent), freed.
void rlu21_GiveUpFrame(u8* pp_Frame);
void rlu21_SegmInfoClear();

// ---- blocks (rlu3block.cpp) ----
extern t_rlu_UplinkRlcDataBlock a_UplinkRlcDataBlock[RLU_RING];
extern t_rlu_BlockBuffer s_rlu_BlockBuffer;
extern t_rlu_BlockBufferMngt s_rlu_BlockBufferMngt;
extern u8 a_rlu_Vb[RLU_SNS];
extern u16 a_rlu_SendBlockBuffer[RLU_SNS];
extern u8 a_rlu_BsnInL1SBuffer[RLU_BSN_RING];
extern u8 v_rlu_BsnInL1sBufferIndex, v_rlu_NbBlocksInL1s, v_rlu_NbLastBlockSentUnackMode;

u8 rlu18_04ComputeCVvalue(s32 vp_NbOctetsInOneBlock, s32 vp_NbOctetLeftToBuild);
inline u8 rlu18_22NbBytesCodingScheme(u8 vp_CS) { return a_rlu_CodingSchemeBytes[vp_CS & 3]; }
// Payload of a block: resolved (no TLLI) or with the TLLI.
u8 rlu18_Payload(bool vp_Resolved);
u8 rlu18_20PrepareAndSendRlcDataBlocks(u8 vp_WithTlli);
void rlu18_10SendUplinkRlcDataBlock(u8 vp_Index);
void rlu21_30ConfirmedRlcDataBlock(u16 vp_TdmaFrame, u8 vp_NbBlocks, const u16* pp_BsnTransmitted);
u8 rlu18_BsnOfIndex(u8 vp_Index);
u8 rlu18_IndexOfBsn(u8 vp_Bsn);
void rlu18_ResetBlocks();
// Blocks that may wait in layer 1 for the allocated timeslots.
void rlu18_SetL1sBufferSize(u8 vp_Timeslots);
bool rlu18_L1sFull();

// ---- acknowledgement and resources (rlu4acknack.cpp) ----
struct t_rlu_FixedAllocParams {
  u8 v_FinalAllocation, v_TsOverride;
  u16 v_TbfStartingTime;
  t_mac_UplinkFixedAllocForL1 s_UplinkFixedAllocForL1;
  u8 v_TimeSlotAlloc;
  bool v_RepeatAllocPresent, v_TimeslotAllocPresent;
};
struct t_rlu_PacketUplinkAckNack {
  u8 v_UplinkTfi, v_ChannelCodingCommand, v_FinalAckIndication, v_StartingSequenceNumber;
  u8 a_ReceivedBlockBitmap[8];
  u32 v_ContentionResolutionTlli;
  t_mac_TA s_TimingAdvance;
  t_rlu_FixedAllocParams s_FixedAllocParams;
  u8 a_Gamma[8];
  u8 v_Alpha;
  bool v_ContResolPresent, v_TimingAdvPresent, v_FixedAllocParamPresent;
};
extern t_rlu_ResourceMngt s_rlu_ResourceMngt;

u8 rlu26_01DecodePacketUplinkAckNack(const u8* pp_Msg, u8 vp_Length, u16 vp_Frame, t_rlu_PacketUplinkAckNack* pp_Out);
u16 rlu26_06DecodeStartingTime(const u8* pp_Msg, u32 vp_Size, u32* pp_Offset, u16 vp_Frame);
u16 rlu26_RelativeStart(u16 vp_Frame, u16 vp_K);
u8 rlu26_08TlliContentionSolved(const u8* pp_Message, u8 vp_Length);
u8 rlu26_09BlockAckedInL1sBuffer();
u8 rlu21_31AcknowledgedRlcDataBlock(u16 vp_TdmaFrame, u8 vp_Ssn, const u8* ap_Bitmap);
void rlu24_01UpdateCurrentResources(u8 vp_Nb);
void rlu24_03SaveReceivedResources(const t_mac_RalUpTbfModifyCnfInd& rp_Body);
void rlu24_10ResourceActionOnTransfer(u8 vp_Bsn);
void rlu24_ResetResources();

// ---- test mode A (rlu5test.cpp) ----
extern t_rlu_TestMode s_rlu_TestMode;
extern u8 a_rlu_TestModePdu[150];
void rlu25_FillTestPdu();
// A test PDU filed in the unacknowledged buffer; false when no buffer.
bool rlu25_NewTestPdu();
// A sent test PDU: freed and replaced as the count allows.
void rlu25_TestPduSent(u8* pp_Frame);
void rlu25_StopTestModeA();
