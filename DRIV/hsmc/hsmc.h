// SIM card driver, process HSMC: activation, answer to reset, speed
// negotiation and T=0 command exchanges with the SIM card, for the SIM
// access process. What other modules may call, and the TDA_ messages.
#pragma once

#include "rtkproc.h"

enum : t_OperationType {
  TDA_INIT_REQ = 0x1200,
  TDA_CARD_PRESENCE_ACTIVE_IND = 0x120B,
  TDA_CARD_PRESENCE_PASSIVE_IND = 0x1213,
  TDA_RESET_CARD_REQ = 0x1218,
  TDA_RESET_CARD_CNF = 0x1219,
  TDA_DISCONNECT_CARD_REQ = 0x1220,
  TDA_DISCONNECT_CARD_CNF = 0x1221,
  TDA_REQ_DATA_FROM_CARD_REQ = 0x1228,
  TDA_SEND_DATA_TO_CARD_REQ = 0x1230,
  TDA_ANSWER_FROM_CARD_CNF = 0x1239,
  TDA_ERROR_IND = 0x1243,
  TDA_SET_CARD_CLOCK_REQ = 0x1248,
  TDA_SET_CARD_CLOCK_CNF = 0x1249,
  TDA_SET_CARD_SLEEP_MODE_REQ = 0x1260,
  TDA_SET_CARD_SLEEP_MODE_CNF = 0x1261,
  TDA_SET_CARD_POWER_DOWN_REQ = 0x1268,
  TDA_SET_CARD_POWER_DOWN_CNF = 0x1269,
};

// Timers of HSMC (operation part of the timer identity).
enum : t_OperationType {
  HSMC_TIMER_DISCONNECT = 0x126E, HSMC_TIMER_RESTART = 0x1276, HSMC_TIMER_SLEEP = 0x127E,
  HSMC_TIMER_RESTART_CMD = 0x1286, HSMC_TIMER_READY = 0x128E,
};

// TDA_RESET_CARD_REQ: bits 0-1 supply class (1 = 3 V, 2 = 1.8 V), bit 4 =
// do not negotiate the speed.
struct t_hsmc_TdaResetCardReq {
  t_MsgHeader s_Header;
  u8 v_TypeOfReset;
};
enum : u8 { HSMC_ATR_MAX = 33 };
struct t_hsmc_TdaResetCardCnf {
  t_MsgHeader s_Header;
  u8 v_VoltageValue;  // 1 = 3 V, 2 = 1.8 V
  u8 a_AnswerToReset[HSMC_ATR_MAX + 1];  // count, then the bytes
};
struct t_hsmc_TdaReqDataFromCardReq {
  t_MsgHeader s_Header;
  u8 v_Class, v_Instruction, v_P1, v_P2, v_P3;
};
// The data begin 8 bytes into the body; the message holds P3 of them.
struct t_hsmc_TdaSendDataToCardReq {
  t_MsgHeader s_Header;
  u8 v_Class, v_Instruction, v_P1, v_P2, v_P3;
  u8 a_Unused[3];
  u8 a_Data[255];
};
// Response data, then SW1 and SW2: v_Length = 8 + data + 2.
struct t_hsmc_TdaAnswerFromCardCnf {
  t_MsgHeader s_Header;
  u8 a_RData[256 + 2];
};
struct t_hsmc_TdaErrorInd {
  t_MsgHeader s_Header;
  u8 v_TypeOfError;
  u8 v_TypeOfSpeed;  // 1 at the default speed
};
struct t_hsmc_TdaSetCardClockReq {
  t_MsgHeader s_Header;
  u8 v_ClockStatus;
};
struct t_hsmc_TdaSetCardPowerDownReq {
  t_MsgHeader s_Header;
  u8 v_PowerDownState;
};

// TDA_ERROR_IND error types.
enum : u8 {
  HSMC_ERR_ATR = 1, HSMC_ERR_PPS = 2, HSMC_ERR_PROCEDURE = 3, HSMC_ERR_WAITING = 4, HSMC_ERR_NO_CARD = 5,
  HSMC_ERR_EARLY = 6, HSMC_ERR_INTERFACE = 7, HSMC_ERR_SUPPLY = 8, HSMC_ERR_ATR_WAITING = 9,
  HSMC_ERR_PARITY = 11, HSMC_ERR_LOW_BATTERY = 14,
};

extern const t_OperationDescriptor s_hsmc_Off[], s_hsmc_Start[], s_hsmc_Ready[], s_hsmc_Busy[];

void hsmc0_00Init();
void hsi1_50SendTDAInitReq();

// Card events of the power chip, called by the chip-interface process.
void hsmc2_20InterfaceMuteError();
void hsmc2_21InterfaceEarlyError();
void hsmc2_22InterfaceExtractError();
void hsmc2_23InterfaceInsertError();
void hsmc2_24InterfaceVccerrError();
void hsmc2_25InterfaceSimReadyInd();

// Byte-level callbacks, in interrupt context.
void hsmc3_10ATRHeader();
void hsmc3_11ATRBody();
void hsmc3_13EndATR();
void hsmc3_14StartPPSReception();
void hsmc3_15EndPPS0();
void hsmc3_16EndPCK();
void hsmc4_10HeaderSent();
void hsmc4_11ACKReceived();
void hsmc4_12DataProcessed();
void hsmc4_13SW1Received();
void hsmc4_14SW2Received();
void hsmc4_15OneDataProcessed();
void hsmc1_17SendDelayedData();

extern u8 v_hsmc_OwnTaskNbr;
// Instruction byte of the command being exchanged (0 when none).
u8 hsmc_CurrentInstruction();
