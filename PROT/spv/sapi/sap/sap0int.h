// What the parts of SIM access share: its variables, flags and helpers.
#pragma once

#include <cstring>

#include "hsmc.h"
#include "sap.h"
#include "sapi.h"

// v_sap_Flags, from the most significant bit.
enum : u32 {
  SAP_CLOCK_STOP = 1u << 31,
  SAP_FILE_ENQUIRE = 1u << 30,
  SAP_HEADER_CAPI_CNF = 1u << 29,
  SAP_SEEK_SIM = 1u << 28,
  SAP_SIM_CARD_OK = 1u << 27,
  SAP_STATUS_INTERRUPT = 1u << 26,
  SAP_COMMUNICATION_SET = 1u << 25,
  SAP_PRES_DETECT_STATUS = 1u << 24,
  SAP_SIM_FIRST_VOLTAGE = 1u << 23,
  SAP_SIM_VOLTAGE_CHANGE_NEEDED = 1u << 22,
  SAP_READING_PHASE = 1u << 21,
  SAP_SIM_CARD_IN_SLEEP_MODE = 1u << 20,
  SAP_ACTIVATE_CARD = 1u << 19,
  SAP_MORE_INFO = 1u << 18,
  SAP_INVALIDATE_FILE = 1u << 17,
  SAP_REHABILITATE_FILE = 1u << 16,
  SAP_FILL_SERVICE_TABLE = 1u << 15,
  SAP_DIR_DCS = 1u << 14,
  SAP_POLLING_STK = 1u << 13,
  SAP_NOT_USABLE_2 = 1u << 12,
  SAP_LET_RUNNING_TIMER = 1u << 11,
  SAP_FREEZE = 1u << 10,
  SAP_FREEZE_ORG_STATE_IS_READY = 1u << 9,
  SAP_SMART_CARD_AVAILABLE = 1u << 8,
  // Reset by every new request.
  SAP_PER_REQUEST = SAP_FILE_ENQUIRE | SAP_HEADER_CAPI_CNF | SAP_SEEK_SIM | SAP_SIM_CARD_IN_SLEEP_MODE |
                    SAP_ACTIVATE_CARD | SAP_MORE_INFO | SAP_INVALIDATE_FILE | SAP_REHABILITATE_FILE |
                    SAP_FILL_SERVICE_TABLE | SAP_PRES_DETECT_STATUS | SAP_LET_RUNNING_TIMER,
};

// Timers (operation part of the identity, process SAP).
enum : t_OperationType { SAP_TIMER_DETECTED = 0x141C, SAP_TIMER_PRESENCE = 0x141D, SAP_TIMER_SLEEP = 0x141E };
enum : u32 {
  SAP_TICKS_DETECTED = 6481, SAP_TICKS_PRESENCE = 3142, SAP_TICKS_SLEEP = 2,
  SAP_PRECISION_PRESENCE = 109, SAP_PRECISION_POLLING = 131,
};

enum : u8 {
  SAP_NO_FILE = 70,       // no current directory or EF
  SAP_PHASE_UNKNOWN = 255, SAP_PHASE_1 = 1,
  SAP_SEEK_TYPE_0 = 0, SAP_SEEK_TYPE_1 = 1, SAP_SEEK_UNKNOWN = 2, SAP_SEEK_TRIAL = 3,
  SAP_MAX_ANSWERS = 6,
  SAP_DF_GSM = 3, SAP_DF_DCS = 6, SAP_EF_SMS = 13, SAP_EF_PLMNSEL = 27, SAP_EF_IMSI = 50, SAP_EF_PHASE = 59,
  SAP_SMS_TYPE1_RECORDS = 100,
  SAP_RESET_3V = 1, SAP_RESET_1V8 = 2, SAP_RESET_SLOW = 16,
  SAP_CLOCK_STOP_ALLOWED = 2, SAP_CLOCK_NO_STOP = 10, SAP_CLOCK_HIGH = 18,
  SAP_FILE_INFO_MAX = 34,
};

// GSM 11.11 instructions.
enum : u8 {
  SAP_INS_SELECT = 0xA4, SAP_INS_GET_RESPONSE = 0xC0, SAP_INS_STATUS = 0xF2, SAP_INS_READ_BINARY = 0xB0,
  SAP_INS_UPDATE_BINARY = 0xD6, SAP_INS_READ_RECORD = 0xB2, SAP_INS_UPDATE_RECORD = 0xDC, SAP_INS_SEEK = 0xA2,
  SAP_INS_INCREASE = 0x32, SAP_INS_INVALIDATE = 0x04, SAP_INS_REHABILITATE = 0x44, SAP_INS_RUN_GSM = 0x88,
  SAP_INS_VERIFY = 0x20, SAP_INS_CHANGE = 0x24, SAP_INS_DISABLE = 0x26, SAP_INS_ENABLE = 0x28,
  SAP_INS_UNBLOCK = 0x2C, SAP_INS_TERMINAL_PROFILE = 0x10, SAP_INS_ENVELOPE = 0xC2, SAP_INS_FETCH = 0x12,
  SAP_INS_TERMINAL_RESPONSE = 0x14, SAP_CLA = 0xA0,
};

// General Defense codes (module 0x05).
enum : u32 {
  SAP_GD_INDEX = 0x05000E00,
  SAP_GD_HARD_FAILURE = 0x05001600,
  SAP_GD_ATR_WAITING = 0x05001609,
  SAP_GD_DRIVER_UNKNOWN = 0x05001688,
  SAP_GD_ATR_WAITING_UP = 0x050016F0,
  SAP_GD_DRIVER_10 = 0x050016F1,
  SAP_GD_DRIVER_0 = 0x050016F2,
  SAP_GD_PARITY = 0x050016F3,
  SAP_GD_DRIVER_12 = 0x050016F4,
  SAP_GD_WAITING = 0x05001700,
  SAP_GD_FILE_ID = 0x05002900,
  SAP_GD_ANSWER_CARD_OFF = 0x05003300,
  SAP_GD_INIT_STATUS = 0x05003700,
  SAP_GD_INIT_9E = 0x0500379E,
  SAP_GD_VERIFY_DIGITS = 0x05004500,
  SAP_GD_VERIFY_PADDING = 0x05004501,
  SAP_GD_ANSWER_READY = 0x05004A00,
  SAP_GD_STATUS_92 = 0x05005200,
  SAP_GD_TIMER_PRESENCE = 0x05005B00,
  SAP_GD_TIMER_SLEEP = 0x05005B01,
  SAP_GD_TIMER_DETECTED = 0x05005B02,
};

// ---- State ---------------------------------------------------------------------

extern u32 v_sap_Flags;
extern u16 v_sap_DirectoryIndexId, v_sap_FileIndexId;
extern u16 v_sap_DirIndexIdSelSaved, v_sap_FileIndexIdSelSaved;
extern u16 a_sap_PathToMF[4];
extern u8 v_sap_FileDepth, v_sap_CurrentSelectDepth;
extern u16 v_sap_LengthData;
extern u8 v_sap_NTotalRecord, v_sap_CurrentEFType, v_sap_LengthStatus;
extern u8 v_sap_ClockStatus, v_sap_Phase, v_sap_TypeSeekPhase0, v_sap_TotalNum, v_sap_NRecord;
extern u8 v_sap_NbAnswersSinceReset, v_sap_ToSap_Index, v_sap_ToSap_ACRefNumber;
extern u16 v_sap_DisconnectCause;
extern u8 v_sap_SIMVoltage;
extern u8 v_sap_EnhcdSpeedPb, v_sap_HardCauseFailure, v_sap_TermProfileSent;  // protected RAM
extern u8 v_sap_ToolkitSW1, v_sap_ToolkitSW2;
extern u32 v_sap_TickTimePollInterval;
extern t_MsgHeader* p_sap_SaveBlockTermProfile;

// Pending messages: the reply under construction and where its data go,
// the main command, the final SELECT, the SEEK and its pattern, the request
// being served, and the queue of deferred requests.
extern t_MsgHeader* p_sap_CapiReturn;
extern u8* p_sap_CapiWrite;
extern u16 v_sap_CapiRoom;  // bytes p_sap_CapiWrite may take
extern t_hsmc_TdaSendDataToCardReq* p_sap_MainCdeSL;
extern t_hsmc_TdaSendDataToCardReq* p_sap_Select2Sim;
extern t_hsmc_TdaSendDataToCardReq* p_sap_SeekSim;
extern u8* p_sap_Pattern;
extern t_MsgHeader* p_sap_SaveCapiReceipt;
extern t_RtkQueue s_sap_PrivQueue;

// The reply's receiver and operation, the request's operation, the INS of
// the last command sent and whether the last command of an envelope or
// terminal response is the STATUS after SW1 0x92.
extern t_ProcessIdentity s_sap_ReplyTo;
extern t_OperationType v_sap_ReplyOp, v_sap_RequestOp;
extern u8 v_sap_LastIns;
extern bool v_sap_StatusAfter92;

// ---- Helpers (sap0main.cpp) ----------------------------------------------------

inline bool sap_Flag(u32 vp_Bit) { return (v_sap_Flags & vp_Bit) != 0; }
inline void sap_Set(u32 vp_Bit) { v_sap_Flags |= vp_Bit; }
inline void sap_Clear(u32 vp_Bit) { v_sap_Flags &= ~vp_Bit; }

void sap_Report(u8 vp_Level, u32 vp_Code);
t_MsgHeader* sap_Received(t_RtkObject* pp_Object);
// The received message, zero-filled to at least vp_Size bytes: requests
// shorter than their record read as zeros past their end.
template <typename T>
const T* sap_Body(t_RtkObject* pp_Object, T* pp_Copy) {
  const t_MsgHeader* pl_Msg = sap_Received(pp_Object);
  *pp_Copy = T{};
  std::memcpy(static_cast<void*>(pp_Copy), pl_Msg, pl_Msg->v_Length < sizeof(T) ? pl_Msg->v_Length : sizeof(T));
  return pp_Copy;
}

void sap_SendToDriver(t_OperationType vp_Op, t_MsgHeader* pp_Msg);
void sap_SendToAcc(t_OperationType vp_Op, t_MsgHeader* pp_Msg);
void sap_SendEmpty(t_ProcessIdentity vp_To, t_OperationType vp_Op);
void sap_SendErr(t_ProcessIdentity vp_To, t_OperationType vp_Op, u8 vp_IndexId, u8 vp_Cause, u8 vp_Sw1,
                 u8 vp_Sw2);
// A TDA_ command: request data (no data) or send data (vp_Data of P3 bytes).
t_hsmc_TdaSendDataToCardReq* sap_NewCommand(u8 vp_Ins, u8 vp_P1, u8 vp_P2, u8 vp_P3, const u8* pp_Data);
void sap_SendCommand(t_hsmc_TdaSendDataToCardReq** pp_Command);
void sap_SendSimple(u8 vp_Ins, u8 vp_P3);  // GET RESPONSE, STATUS, FETCH
void sap_Reset(u8 vp_Type);
void sap_Disconnect(u16 vp_Cause);

// The reply: allocated for vp_To with vp_Op, vp_Length bytes zeroed.
t_MsgHeader* sap_PrepareReply(t_ProcessIdentity vp_To, t_OperationType vp_Op, u16 vp_Length);
void sap_SendReply();
void sap_ReleasePending();

// A new request: per-request flags, timers, the request kept.
void sap_StartRequest(t_RtkObject* pp_Object);
// Going idle; the next state.
const t_OperationDescriptor* sap0_46IddleMode();
// Presence-detection or polling timer, as the flags say.
void sap_ArmPresenceTimer();
void sap_StopTimer(t_OperationType vp_Op);
void sap_StartTimer(t_OperationType vp_Op, u32 vp_Ticks, u8 vp_Precision);
bool sap_TimerRunning(t_OperationType vp_Op);
// Variables back to what a new card finds (pending messages released).
void sap_ResetVariables();
// Card-answer failure: the ERR reply with the status words; the next state.
const t_OperationDescriptor* sap0_20TreatAnswerFromCardCnf(u8 vp_Sw1, u8 vp_Sw2);
// A SELECT's response data: the file becomes current (false: the answer
// names no file, reported).
bool sap0_41SaveVarNewFile(u16 vp_Index, const u8* pp_Data, u16 vp_Length);
// SELECT of a directory under the MF (the card's start).
void sap0_44SelectDirectory(u16 vp_Dir);
struct t_sap_Answer {
  const u8* p_Data;
  u16 v_Length;  // response data, SW1 and SW2 excluded
  u8 v_Sw1, v_Sw2;
};
t_sap_Answer sap0_47ReadAnswer(t_RtkObject* pp_Object);
bool sap0_48Success(u8 vp_Sw1, u8 vp_Sw2);
void sap2_16FileStatusUpdt(const u8* pp_Response, u16 vp_Length);
void sap2_17IncrementNbReceivedAnswers();

// Toolkit and presence (sap3stk.cpp).
const t_OperationDescriptor* sap3_10SendFetchCommand();
// The presence STATUS answer: idle, or the card is another one (CardOff).
const t_OperationDescriptor* sap2_73PresenceStatusAnswer(const u8* pp_Data, u16 vp_Length);
