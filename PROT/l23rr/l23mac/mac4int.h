// MAC's requests to layer 1, its primitives with RR (RAM and RAA bodies),
// and the routines that the packet access and control-block handlers share.
// Included by mac0int.h.
#pragma once

// ---------------------------------------------------------------- RR's and MAC's own bodies

typedef struct st_mac_RamStartMacProcedureIndMsg {
  t_MsgHeader s_Header;
  u8 v_MacProcedureType, v_RadioPrio, v_RlcMode, v_LlPduType;
  u8 v_NbOctetCount[2];
  u8 v_PeakThroughput;
  u8 v_Fill;
} t_mac_RamStartMacProcedureIndMsg;
typedef struct st_mac_RamStartMacProcedureErrMsg {
  t_MsgHeader s_Header;
  u8 v_MacProcedureType, v_ErrCause;
  u8 a_Fill[2];
} t_mac_RamStartMacProcedureErrMsg;
typedef struct st_mac_RamOneByteMsg {  // RAM_STOP_MAC_PROCEDURE_IND, RAM_L1_CHANGE_STATE_IND
  t_MsgHeader s_Header;
  u8 v_Value;
  u8 a_Fill[3];
} t_mac_RamOneByteMsg;
typedef struct st_mac_RamMacProcedureAllowedReqMsg {
  t_MsgHeader s_Header;
  u8 v_BcchArfcn[2];
  u8 v_NextMacProcResult;
  u8 v_Fill;
} t_mac_RamMacProcedureAllowedReqMsg;
typedef struct st_mac_RamSendCtrlBlockReqMsg {
  t_MsgHeader s_Header;
  u8 a_CtrlBlock[23];
  u8 v_Fill;
} t_mac_RamSendCtrlBlockReqMsg;
typedef struct st_mac_RamUpdateSiReqMsg {
  t_MsgHeader s_Header;
  u8 a_CellChannelDesc[16];
  u8 v_Pmax, v_PmaxOrCellDesc;
  u8 a_Fill[2];
} t_mac_RamUpdateSiReqMsg;
typedef struct st_mac_GlobalPowCtrlParam8 {
  u8 v_Alpha, v_TAvgW, v_TAvgT, v_Pb, v_PcMeas, v_NAvgI;
  u8 a_Fill[2];
} t_mac_GlobalPowCtrlParam8;
typedef struct st_mac_MaStruct24 {
  u8 v_MaNumber;
  u8 a_GprsMobileAllocation[20];
  u8 a_Fill[3];
} t_mac_MaStruct24;
// Kernel blocks travel as 32-bit addresses, high octet first.
typedef struct st_mac_RaaStartMacProcedureRsp {
  t_MsgHeader s_Header;
  t_mac_PrachCtrlParam s_PrachCtrlParam;
  t_mac_GlobalPowCtrlParam8 s_GlobalPowCtrlParam;
  t_mac_RlcUpParam s_RlcUpParam;
  t_mac_RefFreqStruct a_RefFreqList[4];
  u8 a_CellAllocation[4];
  t_mac_MaStruct24 a_MaList[7];
  t_mac_MaStruct24 s_GprsMobileAllocation;
  u8 v_ChangeMark, v_Pmax, v_T3192Value, v_AccBurstType;
  u8 a_CellChannelDesc[16];
  u8 p_ImmediateAssignment1[4], p_ImmediateAssignment2[4], p_PdchAssignment[4];
  u8 v_Tlli[4];
  u8 v_T3168Value, v_MacProcedureType, v_RetryBit, v_NextMacProcResult, v_CtrlAckType;
  u8 a_Fill[3];
} t_mac_RaaStartMacProcedureRsp;
typedef struct st_mac_RaaUpdatePsi1Req {
  t_MsgHeader s_Header;
  t_mac_GlobalPowCtrlParam8 s_GlobalPowCtrlParam;
  t_mac_RlcUpParam s_RlcUpParam;
  u8 v_T3192Value, v_AccBurstType, v_T3168Value, v_CtrlAckType;
} t_mac_RaaUpdatePsi1Req;
typedef struct st_mac_RaaUpdatePsi2Req {
  t_MsgHeader s_Header;
  t_mac_RefFreqStruct a_RefFreqList[4];
  u8 a_CellAllocation[4];
  t_mac_MaStruct24 a_MaList[7];
  u8 v_ChangeMark;
  u8 a_Fill[3];
} t_mac_RaaUpdatePsi2Req;
typedef t_mac_RamOneByteMsg t_mac_RaaUpdatePsi3Req;
typedef struct st_mac_RaaUpdatePsi13Req {
  t_MsgHeader s_Header;
  t_mac_GlobalPowCtrlParam8 s_GlobalPowCtrlParam;
  t_mac_RlcUpParam s_RlcUpParam;
  t_mac_MobileAllocation s_GprsMobileAllocation;
  u8 a_MaFill[2];
  t_mac_MaStruct24 s_MaStruct;
  u8 v_ChangeMark, v_AccBurstType, v_T3168Value, v_T3192Value, v_CtrlAckType;
  u8 a_Fill[3];
} t_mac_RaaUpdatePsi13Req;

static_assert(sizeof(t_mac_RaaStartMacProcedureRsp) == 344 && offsetof(t_mac_RaaStartMacProcedureRsp, a_MaList) == 108 &&
              offsetof(t_mac_RaaStartMacProcedureRsp, v_ChangeMark) == 300 &&
              offsetof(t_mac_RaaStartMacProcedureRsp, p_ImmediateAssignment1) == 320 &&
              offsetof(t_mac_RaaStartMacProcedureRsp, v_T3168Value) == 336 &&
              offsetof(t_mac_RaaStartMacProcedureRsp, v_CtrlAckType) == 340);
static_assert(sizeof(t_mac_RaaUpdatePsi1Req) == 24 && sizeof(t_mac_RaaUpdatePsi2Req) == 264 &&
              offsetof(t_mac_RaaUpdatePsi2Req, v_ChangeMark) == 260);
static_assert(sizeof(t_mac_RaaUpdatePsi13Req) == 188 && offsetof(t_mac_RaaUpdatePsi13Req, s_MaStruct) == 156 &&
              offsetof(t_mac_RaaUpdatePsi13Req, v_CtrlAckType) == 184);
static_assert(sizeof(t_mac_RamStartMacProcedureIndMsg) == 16 && sizeof(t_mac_RamMacProcedureAllowedReqMsg) == 12 &&
              sizeof(t_mac_RamSendCtrlBlockReqMsg) == 32 && sizeof(t_mac_RamUpdateSiReqMsg) == 28);

// ---------------------------------------------------------------- layer 1 (mac04outl1.cpp)

// Queues and block identifiers of uplink control blocks.
enum : u8 { MAC_BLOCK_PRR = 0, MAC_BLOCK_RRM = 1, MAC_BLOCK_CTRL_ACK = 2 };
// Packet channel request types of MACPH_PACK_FULL_PCCCH_REQ.
enum : u8 {
  MAC_PRACH_ONE_PHASE_11 = 0, MAC_PRACH_ONE_PHASE_8 = 1, MAC_PRACH_SHORT_11 = 2, MAC_PRACH_SHORT_8 = 3,
  MAC_PRACH_TWO_PHASE_11 = 4, MAC_PRACH_TWO_PHASE_8 = 5, MAC_PRACH_PAGE_11 = 6, MAC_PRACH_PAGE_8 = 7,
  MAC_PRACH_CELL_UPDATE_11 = 8, MAC_PRACH_CELL_UPDATE_8 = 9, MAC_PRACH_MM_11 = 10, MAC_PRACH_MM_8 = 11,
  MAC_PRACH_SINGLE_BLOCK_11 = 12, MAC_PRACH_SINGLE_BLOCK_8 = 13,
};
// Actions of MACPH_PACK_TRANSFER_REQ.
enum : u8 { MAC_TBF_SET = 0, MAC_TBF_RELEASE = 1, MAC_TBF_KEEP = 2, MAC_TBF_ABSENT = 3, MAC_TBF_SINGLE_BLOCK = 4 };
enum : u32 { MAC_GD_PRACH_TYPE = 0xD0040300 };

// The one FIFO record (an MP_pack_tx_PDCH_req); layer 1 copies it.
extern t_req s_mac_MpPackTxPdchReq;
void mac04_00SendNormalBurstCtrlBlock(u8 vp_RepeatPackResReq, u8 vp_ByteOffset, u8 vp_BitOffset, u8 vp_SignVarInsert,
                                      u8 vp_ILevelInsert, u8 vp_TypeOfQueue, u16 vp_qb, u16 vp_FrameNumber,
                                      u16 vp_BlockIdentifier, const u8* pp_CtrlBlock);
void mac04_01SendAccessBurstCtrlBlock(u8 vp_TypeOfQueue, u16 vp_qb, u16 vp_FrameNumber, const u8* pp_CtrlBlock);
void mac04_02SendMacphPackDlSingleBlockReq();
void mac04_03SendMacphPackFullPccchReq(const t_mac_PrachCtrlParam* pp_PrachCtrlParam, u8 vp_PrachType);
void mac04_04SendMacphPackRepeatAllocReq(const t_mac_RalUpUplinkAckNackReq* pp_RalUpUplinkAckNackReq);
void mac04_06SendMacphPackTransferReq(u8 vp_DwAction, u8 vp_UpAction);
void mac04_07SendMacphPackUlSingleBlockReq();
void mac04_09SendMacphPackUpdateTaTxReq(u8 vp_TaTxUpdated);
void mac04_10SendMacphPackPdchReleaseReq(u8 vp_TimeslotAvailable);
void mac04_11SendMacphPackTestModeReq(u8 vp_Mode);
void mac04_12MoveArfcnZero(u16* pp_FreqList, u8 vp_Length);
void mac04_13SendMacphPackCtrlAckReq(u8 vp_MaxRetrans);
void mac04_14SendMacphPackUpdateFullPccchReq(u8 vp_PersistenceLevel);

// ---------------------------------------------------------------- RR (mac03outrr.cpp, mac06extproc.cpp)

enum : u8 { MAC_PROC_TWO_PHASE = 0, MAC_PROC_ONE_PHASE = 1, MAC_PROC_REESTAB = 2, MAC_PROC_DW = 3, MAC_PROC_CTRL_ACK = 4 };
enum : u8 { MAC_ERR_SI = 16 };
enum : u32 {
  MAC_GD_PSI1 = 0xD0060000, MAC_GD_PSI3 = 0xD0060001, MAC_GD_NO_SI13 = 0xD0060002, MAC_GD_UPD_PSI13 = 0xD0060200,
  MAC_GD_UPD_PSI1 = 0xD0060300, MAC_GD_UPD_PSI3 = 0xD0060500, MAC_GD_SI13_MA = 0xD0051400, MAC_GD_UPD_SI = 0xD0070800,
};
void mac03_00SendRamStartMacProcedureInd(u8 vp_MacProcedureType, u8 vp_RadioPrio, u8 vp_RlcMode, u8 vp_LlPduType,
                                         u16 vp_NbOctetCount, u8 vp_PeakThroughput);
void mac03_02SendRamStopMacProcedureInd();
void mac03_03SendRamL1ChangeStateInd(u8 vp_NewL1State);

// Start response stored; 0 failed, 1 no assignment (a cell with PBCCH), 2
// IMMEDIATE ASSIGNMENT, 3 PDCH ASSIGNMENT COMMAND, decoded into pp_PUA
// with its direction (0 uplink, 1 downlink) in pp_UpOrDw when given.
enum : u8 { MAC_RSP_FAILED = 0, MAC_RSP_NO_ASSIGN = 1, MAC_RSP_IA = 2, MAC_RSP_PDCH = 3 };
u8 mac05_20SaveRaaStartMacProcedureRspInfos(const t_mac_RaaStartMacProcedureRsp* pp_Rsp, t_mac_IA* pp_PUA,
                                            u8* pp_UpOrDw = nullptr);
// The current request's persistence level in a 4-entry array.
u8 mac06_PersistenceLevel(const u8* pp_Levels);

// ---------------------------------------------------------------- access and control blocks

const t_OperationDescriptor* mac40_01AbortUpTbfEstab(u8 vp_RejCause);
const t_OperationDescriptor* mac40_02UpAssignForUpTbfEstab(const t_mac_PacketUplinkAssignment* pp_PUA,
                                                           u8 vp_ChannelType);
// 0, or 67 when the reject cannot be decoded (nothing applied).
u8 mac41_02ProcessAccessReject(const t_MsgHeader* pp_RalPeerAccessRejectReq);
const t_OperationDescriptor* mac44_01EndUpEstabOk();
const t_OperationDescriptor* mac60_10AbortCtrlBlockSending(u8 vp_RejCause, u8 vp_SendFilterInd);
const t_OperationDescriptor* mac60_11UpAssignmentForCtrlBlockSending(const t_mac_PacketUplinkAssignment* pp_PUA,
                                                                     u8 vp_ChannelType);
void mac05_22SendCtrlAck(u8 vp_Timeslot, u16 vp_FrameNumber);
// The block identifier of MP_pack_tx_PDCH_cnf (vp_Cnf) or _rej; 0xFFFF
// when the message is too short.
u16 mac05_TxBlockId(const t_RtkObject* pp_Object, bool vp_Cnf);
// The first timeslot of a bitmap (bit 7 = timeslot 0), 0 when none.
u8 mac05_FirstTimeslot(u8 vp_Bitmap);
// Whether T3172 runs in the serving cell.
bool mac05_T3172Running();

// ---------------------------------------------------------------- transfer (mac30dw.cpp, mac47up.cpp, mac50both.cpp)

// RR's CCCH and DCCH assignments for a downlink TBF: kernel blocks as
// 32-bit addresses, high octet first; MAC releases them.
typedef struct st_mac_RamImmediateAssignForDwReqMsg {
  t_MsgHeader s_Header;
  u8 p_ImmediateAssignment1[4], p_ImmediateAssignment2[4];
} t_mac_RamImmediateAssignForDwReqMsg;
typedef struct st_mac_RamPdchAssignForDwReqMsg {
  t_MsgHeader s_Header;
  u8 p_PdchAssignment[4];
} t_mac_RamPdchAssignForDwReqMsg;
// GMM's test mode order.
typedef struct st_mac_RagTestModeReqMsg {
  t_MsgHeader s_Header;
  u16 v_NbPdu;
  u8 v_DwTimeslotOffset, v_TestModeType;
} t_mac_RagTestModeReqMsg;

// A kernel block named by a 32-bit address field (none for 0 or all ones),
// and its release.
const u8* mac06_BlockOf(const u8* pp_Field);
void mac06_ReleaseBlock(const u8* pp_Field);
enum : u16 { MAC_PDCH_ASSIGN_SIZE = MAC_PDCH_ASSIGN_BLOCK };

// Signalling types of a pending MACPH_PACK_TRANSFER_REQ.
enum : u8 {
  MAC_SIG_CHANGE = 0, MAC_SIG_MS_CHANGE = 1, MAC_SIG_REMOVED = 2, MAC_SIG_NONE = 4, MAC_SIG_UP_CREATED = 5,
  MAC_SIG_DW_CREATED = 6, MAC_SIG_TEST_MODE = 8,
};
void mac_SetSignalTypes(u8 vp_Up, u8 vp_Dw);
// The repeat-flag shift: whenever a new allocation goes to layer 1.
void mac_RepeatFlagShift();
const t_OperationDescriptor* mac_NextAfterFailure();
// RAL_REF_TO_FILTER_IND of types 0, 3, 4 and 5 from the TBF records.
void mac_FilterInd(u8 vp_FilterType);
void mac_AbortDw();
void mac_AbortUp(u8 vp_Cause);
void mac_StopT3168();
// Frame number and polling time of a PACCH block.
void mac_StoreBlockTiming(const u8* pp_FrameNumber, const u8* pp_PollingExecTime);
// A Packet Downlink Assignment from RAL_PEER_DW_ASSIGN_REQ with its
// Frequency Parameters IE; 0, 35, or 67 (also for a short message).
u8 mac_DecodePeerDwAssign(const t_RtkObject* pp_Object, t_mac_PacketDownlinkAssignment* pp_Pda);
// A Packet Uplink Assignment (or Timeslot Reconfigure) body; frame number
// and polling time stored first. 67 for a short message.
u8 mac_DecodePeerUpAssign(const t_RtkObject* pp_Object, t_mac_PacketUplinkAssignment* pp_Pua);
u8 mac_DecodePeerTimeslotReconf(const t_RtkObject* pp_Object, t_mac_PacketTimeslotReconfigure* pp_Ptr);
u8 mac_DecodePeerTbfRelease(const t_RtkObject* pp_Object, t_mac_PacketTbfRelease* pp_Ptr);
// The available timeslots of a Packet PDCH Release (its timeslot stored
// first); false when undecodable.
bool mac_DecodePeerPdchRelease(const t_RtkObject* pp_Object, u8* pp_Available);
u8 mac_UpTimeslotsOf(const t_mac_PacketUplinkAssignment& rp_Pua);
// The test mode's downlink timeslot offset moved forward, wrapping from 7
// to 0, to a timeslot of vp_Dw (unchanged when there is none).
u8 mac_NextDwTimeslot(u8 vp_Offset, u8 vp_Dw);
// Test mode: the first uplink timeslot stored, RAL_DW_TEST_MODE_IND sent.
void mac56_09ConfigureRld();

const t_OperationDescriptor* mac33_20AbnormalDwRelease();
const t_OperationDescriptor* mac33_21NormalDwRelease(u8 vp_RelCause);
const t_OperationDescriptor* mac33_22AbortDwTbf();
const t_OperationDescriptor* mac47_02AbnormalUpRel();
const t_OperationDescriptor* mac47_04NormalUpRel(u8 vp_RelCause);
const t_OperationDescriptor* mac50_20AbnormalUpAndDwRel();
const t_OperationDescriptor* mac50_24AbortUpAndDwTbf();
const t_OperationDescriptor* mac50_25AbnormalUpRelDuringDw();
const t_OperationDescriptor* mac50_28AbnormalDwRelDuringUp();
