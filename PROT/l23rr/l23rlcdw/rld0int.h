// RLC downlink: records, state tables and the functions its files share.
#pragma once

#include "l1s.h"
#include "l1smsg.h"
#include "lint.h"
#include "mac.h"
#include "rld.h"
#include "rrm40gprs.h"
#include "rtke.h"

// Messages to RR and GMM that their headers leave to the sender.
enum : t_OperationType {
  RLM_DW_OLD_TLLI_INVALID_IND = 0x070A, RLM_DW_CELL_CHANGE_IND = 0x071B, RLM_DW_CIRCUIT_PAGING_IND = 0x0723,
  RLM_DW_MEASUREMENT_ORDER_IND = 0x0743, RR_PCCCH_PACKET_PAGING_IND = 0x075B,
};

// General Defense codes.
enum : u32 {
  RLD_GD_UNEXPECTED = 0xD2000000,
  RLD_GD_CONFIG = 0xD2010600,
  RLD_GD_BAD_BLOCK = 0xD2012100,   // length indicators that do not fit the block
  RLD_GD_DRX_ZERO = 0xD2012301,
  RLD_GD_BSCV_ZERO = 0xD2012300,
  RLD_GD_UNKNOWN_MSG = 0xD2011E00,
  RLD_GD_POLL_ADDRESS = 0xD2011F00,
  RLD_GD_SHORT_LIST = 0xD2011E01,  // an address list that runs past its message
  RLD_GD_DATA_IN_IDLE = 0xD2060100,
  RLD_GD_PAYLOAD_3 = 0xD2060101,
  RLD_GD_NO_BUFFER = 0xD2060E01,
  RLD_GD_TOO_LONG = 0xD2060E02,    // a frame beyond the maximum, dropped
};

enum : u8 { RLD_IDLE = 0, RLD_TRANSFER = 1 };
enum : u8 { RLD_MODE_ACK = 0, RLD_MODE_UNACK = 1 };
enum : u8 { RLD_WS = 64, RLD_SNS = 128, RLD_NB_T3200 = 8, RLD_SAVE_IDLE = 8, RLD_SAVE_TRANSFER = 2 };
enum : u8 { RLD_CH_PACCH = 1, RLD_CH_PCCCH = 2 };
enum : u8 { RLD_BURST_NORMAL = 0x80, RLD_BURST_ACCESS = 0x40 };
enum : u8 { RLD_TFI_OURS = 0, RLD_TFI_OTHER = 1, RLD_TFI_NONE = 2 };
enum : u8 { RLD_SEG_CONTINUE = 0, RLD_SEG_END = 1, RLD_SEG_START = 2 };
enum : u16 { RLD_FREE = 0xFFFF };
// Application trace records.
enum : u8 { RLD_TRACE_CS = 88, RLD_TRACE_LOOPED = 99, RLD_TRACE_PDCH = 101, RLD_TRACE_PCCCH = 102 };
enum : u8 { RLD_TRACE_BLOCK = 8 };  // octets per block in records 101 and 102

enum : u8 { RLD_CTRL_BLOCK = 22, RLD_CTRL_MAX = 2 * RLD_CTRL_BLOCK, RLD_TX_BLOCK = 23 };
enum : u8 { RLD_MAX_OUT = 16, RLD_T3190_TICKS_HI = 2 };
constexpr u32 RLD_T3190_TICKS = 542;

struct t_ExecTime {
  u16 v_TdmaFrame, v_Qb;
};
struct t_PacketReqRef {
  u16 v_RandomAccessInfo, v_FrameNumber;
  u8 v_ReqRefValid;
};
struct t_FilterFromMac {
  u8 v_Paging, v_FilterType;
  u16 v_Tqi;
  t_PacketReqRef s_PacketReqRef1, s_PacketReqRef2, s_PacketReqRef3;
  u8 v_DwTfi, v_TimeslotAllocDw, v_UpTfi, v_TimeslotAllocUp;
};
struct t_FilterFromRRM {
  u32 v_OldTlli, v_NewTlli, v_OldPtmsi, v_NewPtmsi, v_Tmsi;
  u8 a_Imsi[9];
  u8 v_BsCvMax, v_CtrlAck, v_DrxMode;
  u16 v_DrxPeriod;
};
struct t_ChannelRequest {
  u8 v_RlcMode, v_RadioPrio, v_PeakThroughput, v_LLCPDUType;
  u16 v_NbOctetCount;
};
struct t_rld_BlockInfo {
  u16 v_TdmaFrame, v_QB;
  u8 v_FullPccch, v_CS;
};
struct t_rld_DataBlockHeader {
  u8 v_PayloadType, v_RRBP, v_SP, v_USF, v_PR, v_TFI, v_FBI, v_BSN, v_E;
};
struct t_rld_DataBlock {
  t_rld_BlockInfo s_BlockInfo;
  t_rld_DataBlockHeader s_BlockHeader;
  t_pdu_block* p_PduBlock;
  const u8* p_Data;
  u8 v_BlockStatus;  // 0 free after the indication, 1 deliver now, 2 stored
  u8 v_CS;
  u8 v_DataLgth;
};
enum : u8 { RLD_BLOCK_FREE = 0, RLD_BLOCK_DELIVER = 1, RLD_BLOCK_STORED = 2 };
// A block received beyond V(Q), by BSN; p_PduBlock null: none.
struct t_rld_StoreDataBlock {
  t_pdu_block* p_PduBlock;
  const u8* p_Data;
  u8 v_FBI, v_E, v_DataLgth;
};
struct t_rld_ControlBlockHeader {
  u8 v_PayloadType, v_RRBP, v_SP, v_USF, v_RBSN, v_RTI, v_FS, v_AC, v_PR, v_TFI, v_D;
};
struct t_rld_ControlBlock {
  t_rld_BlockInfo s_BlockInfo;
  t_rld_ControlBlockHeader s_BlockHeader;
  const u8* p_Data;
  u8 v_DataLgth;
  u8 v_MessageType;  // 255: a segment
  u8 v_ReceptionChannel;
};
struct t_rld_SaveControlBlock {
  u8 p_Block[RLD_CTRL_BLOCK];
  t_OperationType v_TimerOperationType;
  u8 v_BlockIndex, v_RTI, v_BlockLgth;
};
struct t_rld_PacketUplinkAckNack {
  u8 a_Message[RLD_CTRL_MAX];
  u16 v_TdmaFrame;
  u8 v_CtrlMessageLength;
};

// ---- process records (rld1proc.cpp) ----
extern t_FilterFromMac s_rld_FilterFromMac;
extern t_FilterFromRRM s_rld_FilterFromRRM;
extern u8 v_rld_Mode;
extern u16 v_rld_T3192Value;
extern u32 v_rld_CurrentTlliForDwTBF, v_rld_TlliToSend;
extern u8 v_rld_RetryBit;
extern bool v_rld_SendEstablishRsp;
extern u8 v_rld_WaitReleaseCnf, v_rld_OneDataBlockReceived;
extern u16 v_rld_ExpNbT3190;
extern t_ExecTime s_rld_ExecTimeChannelDesc, s_rld_ExecTimeRelease, s_rld_ExecTimeFAI;
extern t_ExecTime s_rld_ExecTimePacketTbfRelease, s_rld_ExecTimePacketTbfRelease2;
extern t_MsgHeader *p_rld_SavedPacketTbfRelease, *p_rld_SavedPacketTbfRelease2;
extern t_ExecTime s_rld_ExecTimePacketCellChangeOrder;
extern t_MsgHeader* p_rld_SaveRlmDwCellChangeInd;
extern t_ChannelRequest s_rld_ChannelRequest;
extern u8 v_rld_ChannelDescriptionToBeSend;
extern u8 a_rld_SavedPacketDownlinkAckNack[RLD_TX_BLOCK];
extern t_pack_tx_PDCH_req s_rld_SendTxPdchReq;
extern u16 v_rld_PduLengthMax;
extern u8 v_rld_PduOffset;
extern const t_OperationDescriptor* p_rld_State;  // s_rld_Idle or s_rld_Transfer, for the handlers

extern const u16 a_rld_T3192Table[8];
extern const u8 a_rld_TabRrbp[4];
extern const u8 a_rld_TabCs[4];

extern const t_OperationDescriptor s_rld_Idle[];
extern const t_OperationDescriptor s_rld_Transfer[];

void rld1_24InitRLCDown();
void rld1_34InitDataTransfer();
t_ExecTime rld1_40ComputeExecTime(u16 vp_Frame, u16 vp_Qb, u8 vp_Rrbp);
void rld3_17ReleaseDwTBF();
void rld1_SendToMac(t_OperationType vp_Op, t_MsgHeader* pp_Msg);
void rld1_SendRelease(u8 vp_Cause);
inline bool rld_Same(t_ExecTime a, t_ExecTime b) { return a.v_TdmaFrame == b.v_TdmaFrame && a.v_Qb == b.v_Qb; }
inline bool rld_Used(t_ExecTime a) { return a.v_TdmaFrame != RLD_FREE || a.v_Qb != RLD_FREE; }
inline constexpr t_ExecTime RLD_UNUSED{RLD_FREE, RLD_FREE};
// A message from the pools with its header filled (sender RLD), zeroed.
t_MsgHeader* rld1_NewMsg(u16 vp_Length, t_OperationType vp_Op, u8 vp_To);

// ---- data blocks (rld3data.cpp) ----
extern u8 v_rld_Vr, v_rld_Vq;
extern u8 a_rld_Vn[RLD_SNS];
extern t_rld_StoreDataBlock p_rld_DataBuffer[RLD_SNS];
extern bool v_rld_FBIReceived;
extern t_rld_DataBlock a_rld_DataBlockTab[4];
extern u8 v_rld_DataBlockNb;
extern u8 *p_rld_StartPdu, *p_rld_OnPdu;
extern u16 v_rld_CurrentLengthPdu;
extern bool v_rld_LLCPDUCurrentlyBuilt;
extern u8 v_rld_WaitBeginPDU;

void rld6_01TreatPdchInd(const t_l1s_Msg* pp_PackRxPdchInd, u8 vp_RldState);
bool rld1_22CheckBSNModeAck(u8 vp_Bsn);
void rld3_06AckDataBlock(const t_rld_DataBlock& rp_Block);
void rld3_20BuildPduForLLC();
void rld3_14BuildPdu(const u8* pp_Data, u16 vp_Length, u8 vp_Flag);
void rld3_FreeStore();
// The data length of a CS (0 to 3), or 0 for another value.
inline u8 rld_DataSize(u8 vp_Cs) { return vp_Cs < 4 ? a_rld_TabCs[vp_Cs] : 0; }
// Checks the length-indicator chain at pp_Data (vp_Size octets of data):
// the number of LI octets, or -1 when it is invalid.
s32 rld3_CheckLiChain(const u8* pp_Data, u8 vp_Size);

// ---- control blocks (rld2ctrl.cpp) ----
extern t_rld_ControlBlock s_rld_ControlBlock;
extern t_rld_SaveControlBlock a_rld_SaveControlBlock[RLD_SAVE_IDLE];
extern u8 v_rld_SaveCount;
extern u8 v_rld_AckQueue, v_rld_CtrlAck, v_rld_BurstType, v_rld_TFIInMACHeader;
extern bool v_rld_AckBlock;
extern u32 v_rld_PollingExecTime;
extern u8 v_rld_LastCtrlCs;

void rld2_ClearLists();
void rld2_SendLists();
// The queued Packet Uplink Ack/Nack copies, dropped untreated (test mode B).
void rld2_DropUplinkAckNacks();
void rld2_TreatPdu(const t_pdu_down_array& rp_Entry, u8 vp_ReceptionChannel);
// Trace records: the received blocks (101 PDCH, 102 PCCCH: per block the
// quarter bit (big-endian), tfi_bfi, full_pccch, coding scheme and the three
// header octets), a coding-scheme change (88: previous, new) and a looped
// block's BSN (99).
void rld0_TraceBlocks(u8 vp_Code, const t_pdu_down_array* pp_Blocks, u32 vp_Nb);
void rld0_TraceCsChange(u8 vp_Previous, u8 vp_Cs);
void rld0_Trace(u8 vp_Code, u8* pp_Data, u16 vp_Size);
void rld1_36DiscardControlBlock(t_OperationType vp_TimerOperationType);
void rld1_30AnalyseCtrlMessage(u8 vp_Length, const u8* pp_Message);
void rld1_31AckControlOrDataBlock(u8 vp_BlockType, t_ExecTime sp_Polled = RLD_UNUSED);
void rld2_ResetSaved();
// Output of the filters, queued in this order after the message.
void rld2_QueueMessage(t_MsgHeader* pp_Msg);
void rld2_QueueUplinkAckNack(const u8* pp_Message, u8 vp_Length, u16 vp_Frame);

// ---- data blocks of test mode B (rld3data.cpp) ----
// Reads the data block's header, keeps the window and acknowledges it as
// in transfer; nothing is stored or delivered. False for a block whose
// length indicators do not fit (acknowledged, not to be looped).
bool rld3_30TestModeDataBlock(const t_pdu_down_array& rp_Entry, t_pdu_block* pp_Block, t_rld_DataBlockHeader* pp_Header);

// ---- GPRS test mode B (rld5test.cpp) ----
struct t_rld_TestModeParam {
  u8 v_NbDwTimeslot;
  u8 a_DwUpTranslation[8][8];  // per downlink timeslot the uplink timeslots, ended by 0xFF
};
struct t_rld_UplinkRlcDataBlock {
  u16 BlockCpt;
  u8 CodingScheme, MacHeader;
  u8 RlcData[52];
  u8 DspByte;
  u8 a_FillOctets[3];
};
static_assert(sizeof(t_rld_UplinkRlcDataBlock) == 60);
enum : u8 { RLD_LOOP_RING = 14 };
extern t_rld_TestModeParam s_rld_TestModeParam;
extern t_rld_UplinkRlcDataBlock a_rld_UplinkRlcDataBlock[RLD_LOOP_RING];
extern u8 v_rld_LoopWriteIndex, v_rld_LastDataBlockIndex;
extern bool v_rld_DataBlockReceived;
extern const t_OperationDescriptor s_rld_TestMode[];

void rld5_FillTranslation(u8 vp_NbUplinkTimeslot, u8 vp_TimeslotAllocDw, u8 vp_DwTimeslotOffset, u8 vp_FirstUplinkTimeslot);
const t_OperationDescriptor* rld1_45GprsTestModeInd(t_RtkObject* pp_Object);
void rld5_02TransmitUplinkRLCDataBlock(u8 vp_Index, u16 vp_Qb);
void rld5_19PackRxPdchIndTestMode(const t_l1s_Msg* pp_Msg);

// ---- filters (rld4filter.cpp) ----
// The outputs of one filter run.
struct t_rld_FilterOut {
  t_MsgHeader* p_Persistence;
  t_MsgHeader* p_Main;
  t_MsgHeader* p_Paging;  // GMM
  bool v_UplinkAckNack;
  bool v_StartCtrlAck;
};
// 1 when the message concerns this mobile.
u8 rld4_Filter(u8 vp_Type, u8 vp_Length, const u8* pp_Message, t_rld_FilterOut* pp_Out);
u8 rld4_22CompareTlli(u32 vp_Tlli);
u8 rld4_CompareDwTfi(u8 vp_Tfi);
u8 rld4_CompareUpTfi(u8 vp_Tfi);
