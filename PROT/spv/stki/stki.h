// SIM toolkit, process STK (54, task 15): the terminal profile that the SIM
// start-up process sends and the SMS and cell-broadcast supervisors read,
// the messages the toolkit takes and sends, and its start.
#pragma once

#include "rtkproc.h"
#include "upvi.h"

// ---------------------------------------------------------------- terminal profile

// The GSM 11.14 TERMINAL PROFILE, bytes 1 to 16.
typedef struct st_stk_Profile {
  u8 a_Profile[16];
} t_stk_Profile;
extern t_stk_Profile s_stk_Profile;

// One bit of the profile: byte index (0 = byte 1) and mask.
typedef struct st_stk_ProfileBit {
  u8 v_Byte;
  u8 v_Mask;
} t_stk_ProfileBit;
inline constexpr t_stk_ProfileBit k_stk_CallCtrlRedial{0, 0x80}, k_stk_AlphaUssdInCc{0, 0x40},
    k_stk_MenuSelection{0, 0x08}, k_stk_CbDownload{0, 0x04}, k_stk_PpDownload{0, 0x02},
    k_stk_ExtensionText{1, 0x80}, k_stk_Ucs2Display{1, 0x40}, k_stk_AlphaIdInCc{1, 0x10},
    k_stk_MoSmControl{1, 0x08}, k_stk_CellIdInCc{1, 0x04}, k_stk_CallControl{1, 0x02},
    k_stk_2ndCcpInCc{7, 0x80};
inline bool stk_Announces(t_stk_ProfileBit vp_Bit) {
  return (s_stk_Profile.a_Profile[vp_Bit.v_Byte] & vp_Bit.v_Mask) != 0;
}

// ---------------------------------------------------------------- messages

enum : t_OperationType {
  STK_START_INIT_REQ = 0x6260,  // the toolkit's start-up step (InitId 44)
  APPI_STK_CONTROL_BY_SIM_IND = 0x3623,
  APPI_STK_MENU_SELECTION_REQ = 0x3648,
  APPI_STK_MENU_SELECTION_CNF = 0x3649,
  APPI_STK_MENU_SELECTION_ERR = 0x364A,
  APPI_STK_END_SESSION_IND = 0x36A3,
  APPI_STK_SETUP_CALL_TERMINATED_REQ = 0x36B0,
};
enum : u8 { STK_INIT_ID = 44 };

// v_TypeOfCommand of APPI_STK_CONTROL_BY_SIM_IND: 16 + the restriction type.
enum : u8 { STK_CONTROL_CALL = 16, STK_CONTROL_SS = 17, STK_CONTROL_USSD = 18, STK_CONTROL_SMS = 19 };

typedef struct st_stk_AppiControlBySimInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_TypeOfCommand;
  u8 a_Gap[3];
  t_upv_AlphaId s_AlphaId;
} t_stk_AppiControlBySimInd;

typedef struct st_stk_AppiMenuSelectionReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ItemIdentifier;
  u8 v_HelpRequest;  // 1: help asked
} t_stk_AppiMenuSelectionReq;

typedef struct st_stk_AppiMenuSelectionCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ProactiveNext;  // 1: the card has a proactive command pending
} t_stk_AppiMenuSelectionCnf;

// ---------------------------------------------------------------- process

extern const t_OperationDescriptor a_stk_Init[];
void stk0_0InitProcess();
