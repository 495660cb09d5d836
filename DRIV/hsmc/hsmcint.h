// What the parts of the SIM card driver share.
#pragma once

#include "dsmc.h"
#include "hsmc.h"

// Declares the state, tables and functions shared by the process, card management, activation and
// command parts of the driver. Interrupt callbacks fill the buffers and lengths, and task code
// evaluates them once the exchange has ended. v_hsmc_CurrentPhase tells which buffers are in use
// and how an end cause is to be understood.
struct t_hsmc_ATRInfo {
  u8 FD, FDUsed, N, X, U;
};

extern t_ProcessIdentity v_hsmc_CurrentUser;
// The last two are attempts left, counted down on failure and tested for 0 first so that they
// don't wrap.
extern u8 v_hsmc_CurrentVoltage, v_hsmc_CurrentPhase, v_hsmc_NumberOfReset, v_hsmc_ReSendCMD;
extern u8 v_hsmc_PPSMode, v_hsmc_PPSControl, v_hsmc_SleepAvailable, v_hsmc_SleepModeState;
// Direction 0 reads data from the card, 1 sends data to it.
extern u8 v_hsmc_Direction, v_hsmc_DirectConvention;
extern t_hsmc_ATRInfo v_hsmc_ATRInfo;
extern u16 v_hsmc_AvailableProtocol;
extern u8 v_hsmc_TDi, v_hsmc_PresenceTCK, v_hsmc_ExpectedNbrOfByte;
extern u8 v_hsmc_P3Parameter;
// Needs 16 bits because a P3 of 0 means 256 bytes.
extern u16 v_hsmc_LengthToReceive;
extern u8 v_hsmc_LengthToTransmit;
extern u8 v_hsmc_FirstDataSent;
extern u8* p_hsmc_DataToTransmit;
extern u16 v_hsmc_6ETU_LengthInTimerSteps;
extern u16 v_hsmc_LengthToTransmitDelayed;
extern u8* p_hsmc_DataToTransmitDelayed;
extern t_dsmc_Callback p_FunctionPointer;
// Holds a length byte and the answer to reset during activation, but data and status words from
// index 0 during a command.
extern u8* p_hsmc_ReceptionBuffer;
// Moves between the answer buffer, the PPS block and the command bytes, so it is valid only for
// the current phase.
extern u8* p_hsmc_AuxiliaryPtr;
extern u8* p_hsmc_PPSBlock;
extern t_MsgHeader* p_hsmc_ReceivedMessage;
extern u8 v_hsmc_NbRunGsmAlgoReq;
extern t_MsgHeader* p_hsmc_PointerOnMessageRunGsmAlgoReq;
extern u8 v_hsmc_InterfaceEventCause;

// Constant tables.
extern const u8 a_hsmc_RetrieveLength[16];
extern const u8 a_hsmc_InvertConv[256];
extern const u16 a_hsmc_ETU_Length[7];
// Entries serve the speed bytes 0x93 to 0x96 in order.
extern const u8 a_hsmc_BaudRateConverter[4];
extern const u8 a_hsmc_ErrorConverter[11];

// These numbers enter the report codes built in hsmc2_13ActivationAttemptUsed, so renumbering them
// changes those codes.
enum : u8 { HSMC_PHASE_NONE = 0, HSMC_PHASE_ATR = 1, HSMC_PHASE_PPS = 2, HSMC_PHASE_COMMAND = 3 };
enum : u8 { HSMC_VOLT_3V = 2, HSMC_VOLT_1V8 = 0 };
// The extra byte of the answer buffer is its length at index 0.
enum : u8 { HSMC_ATR_BUFFER = HSMC_ATR_MAX + 1, HSMC_PPS_BLOCK = 6 };
// Where the data of a send request begin in the command bytes.
enum : u8 { HSMC_DATA_OFFSET = 8 };
enum : u8 { HSMC_ATR_ACCEPTED = 0, HSMC_ATR_REJECTED = 1, HSMC_ATR_NEGOTIATE = 2 };

// Process half.
const t_OperationDescriptor* hsmc_CurrentState();
void hsmc_SendToUser(t_OperationType vp_Op, t_MsgHeader* pp_Msg);
t_MsgHeader* hsmc_NewMsg(u16 vp_Length);
void hsmc_Report(u8 vp_Level, u32 vp_Code);
void hsmc_StartTimer(t_OperationType vp_Op, u32 vp_Ticks);
void hsmc_StopTimer(t_OperationType vp_Op);
void hsmc_Release(u8** pp_Block);
void hsmc_ReleaseMsg(t_MsgHeader** pp_Msg);
void hsmc_Convert(u8* pp_Bytes, u16 vp_Count);

const t_OperationDescriptor* hsmc2_03InternalEventManagement(u8 vp_Cause);
const t_OperationDescriptor* hsmc2_04InterfaceEventManagement(u8 vp_Cause);
const t_OperationDescriptor* hsmc2_06SendAnswerCnf();
void hsmc2_07SendResetCnf();
void hsmc2_08SendErrorInd(u8 vp_Type);
u8 hsmc2_09HsmcToSimErrorConverter(u8 vp_Cause);
u8 hsmc2_10BaudrateConverter(u8 vp_FD);
void hsmc2_11RestartCard();
const t_OperationDescriptor* hsmc2_12RestartCMD(u8 vp_Cause);
const t_OperationDescriptor* hsmc2_13ActivationAttemptUsed(u8 vp_Cause, u32 vp_Report, u8 vp_Type);
void hsmc2_14ReleasePhaseBuffers();
void hsmc2_15DeactivateCard();

bool hsmc3_01ActivateCard();
u8 hsmc3_02ATRParser();
void hsmc3_03SendPPSRequest();
bool hsmc3_04PPSParser();

void hsmc4_01SendHeaderCommand();
void hsmc4_02SendDelayed(u16 vp_Count, u8* pp_Data, t_dsmc_Callback pp_Next);

