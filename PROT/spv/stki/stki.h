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

// ---------------------------------------------------------------- the MMI's toolkit messages

// What the toolkit sends the MMI for a proactive command and what the MMI
// answers. Texts are as the card gave them: alphabet 0 or 1 unpacked GSM
// (ending at the field's end, a 0 or 0xFF byte), 2 a SIM UCS2 form (0x80,
// 0x81 or 0x82 first), 0xFF none.
enum : u16 { STK_ALPHABET_NONE = 0xFF, STK_TEXT_SHORT = 161, STK_TEXT_LONG = 275, STK_URL_SIZE = 141 };

typedef struct st_stk_ShortText {
  u8 v_Alphabet;
  u8 a_Text[STK_TEXT_SHORT];
} t_stk_ShortText;

// Commands with a command number only (REMOVE MENU, PROCESSING, END CALL).
typedef struct st_stk_AppiCommandInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber;
  u8 a_Gap[3];
} t_stk_AppiCommandInd;

typedef struct st_stk_AppiDisplayTextInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_Priority, v_Clear, v_ImmediateResponse, v_IconId;
  u8 a_Gap[3];
  t_upv_LongTextString s_Text;
} t_stk_AppiDisplayTextInd;
static_assert(sizeof(t_stk_AppiDisplayTextInd) == 296);

// SET UP IDLE MODE TEXT.
typedef struct st_stk_AppiIdleTextInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_IconId;
  u8 a_Gap[6];
  t_upv_LongTextString s_Text;
} t_stk_AppiIdleTextInd;
static_assert(sizeof(t_stk_AppiIdleTextInd) == 296);

typedef struct st_stk_AppiGetInkeyInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_ResponseFormat, v_ResponseAlphabet, v_HelpInfo, v_IconId;
  u8 a_Gap[3];
  t_stk_ShortText s_Text;
  u8 a_Rfu[2];
} t_stk_AppiGetInkeyInd;
static_assert(sizeof(t_stk_AppiGetInkeyInd) == 184);

typedef struct st_stk_AppiGetInputInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_ResponseFormat, v_ResponseAlphabet, v_HelpInfo, v_IconId, v_HideEntry;
  u8 v_MinLength, v_MaxLength;
  t_stk_ShortText s_Text;
  t_stk_ShortText s_DefaultText;
  u8 a_Rfu[8];
} t_stk_AppiGetInputInd;
static_assert(sizeof(t_stk_AppiGetInputInd) == 352);

typedef struct st_stk_AppiPlayToneInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_Tone, v_IconId, v_Gap;
  u16 v_Duration;  // tenths of a second; 0 the terminal's default
  u8 a_Gap[2];
  t_upv_AlphaId s_AlphaId;
  u8 a_Rfu[4];
} t_stk_AppiPlayToneInd;
static_assert(sizeof(t_stk_AppiPlayToneInd) == 268);

// SELECT ITEM and SET UP MENU; the items are the chain below.
typedef struct st_stk_AppiSelectItemInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_NumberOfItem, v_DefaultItemId, v_HelpInfo, v_IconId;
  u8 a_Gap[3];
  t_upv_AlphaId s_AlphaId;
} t_stk_AppiSelectItemInd;
static_assert(sizeof(t_stk_AppiSelectItemInd) == 264);

typedef struct st_stk_AppiRefreshInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_RefreshType;
  u8 a_Gap[2];
} t_stk_AppiRefreshInd;

// SEND SMS, SEND SS, SEND USSD and SEND DTMF.
typedef struct st_stk_AppiNotificationInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_TypeOfCommand, v_IconId, v_Gap;
  t_upv_AlphaId s_AlphaId;
  u8 a_Rfu[4];
} t_stk_AppiNotificationInd;
static_assert(sizeof(t_stk_AppiNotificationInd) == 264);

typedef struct st_stk_AppiSetupCallInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_TypeOfCommand, v_Confirmation, v_SetupCallType, v_IconId;
  u8 a_Gap[3];
  t_upv_BcList s_BcList;
  u8 a_Gap2[2];
  t_upv_AlphaId s_AlphaId1;  // the confirmation text
  t_upv_AlphaId s_AlphaId2;  // the text while the call is set up
  u8 a_Rfu[8];
} t_stk_AppiSetupCallInd;
static_assert(sizeof(t_stk_AppiSetupCallInd) == 548);

// SEND SMS, SEND SS and SEND USSD carried out: the outcome for the screens
// (cause select and cause of a failure, 0 when sent).
typedef struct st_stk_AppiSendCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect, v_Cause;
  u8 a_Gap[2];
} t_stk_AppiSendCnf;

typedef struct st_stk_AppiReportInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Result;
  u8 a_Gap[3];
} t_stk_AppiReportInd;

typedef struct st_stk_AppiLaunchBrowserInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_LaunchCondition, v_IconId, v_Gap;
  u8 a_Bearer[4];
  t_upv_AlphaId s_AlphaId;
  u8 a_GatewayIdentity[STK_URL_SIZE];
  u8 a_Url[STK_URL_SIZE];
  u8 a_Rfu[274];
} t_stk_AppiLaunchBrowserInd;
static_assert(sizeof(t_stk_AppiLaunchBrowserInd) == 820);

// The MMI's answers: command number, icon shown (2) and help asked (1).
typedef struct st_stk_AppiRsp {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_IconDisplay, v_HelpRequest, v_ItemIdentifier;
} t_stk_AppiRsp;
static_assert(sizeof(t_stk_AppiRsp) == 16);

typedef struct st_stk_AppiCommandRjt {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_CauseSelect, v_Cause, v_Gap;
} t_stk_AppiCommandRjt;

typedef struct st_stk_AppiReportRsp {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Result, v_Cause;
  u8 a_Gap[2];
} t_stk_AppiReportRsp;

typedef struct st_stk_AppiBrowserDeactivatedInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_DeactivationCause;
  u8 a_Gap[3];
} t_stk_AppiBrowserDeactivatedInd;

typedef struct st_stk_AppiGetInkeyRsp {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_IconDisplay, v_HelpRequest, v_Gap;
  t_stk_ShortText s_Character;
  u8 a_Rfu[2];
} t_stk_AppiGetInkeyRsp;
static_assert(sizeof(t_stk_AppiGetInkeyRsp) == 180);

typedef struct st_stk_AppiGetInputRsp {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CommandNumber, v_IconDisplay, v_HelpRequest, v_Gap;
  t_upv_LongTextString s_Text;
} t_stk_AppiGetInputRsp;
static_assert(sizeof(t_stk_AppiGetInputRsp) == 292);

// The items of the last SELECT ITEM or SET UP MENU, as a chain: v_Info is
// the identifier (bits 24-31), the text's alphabet (16-23) and its length
// in bytes (0-15); v_Icon's high byte is the icon identifier.
typedef struct st_stk_ItemObject {
  u32 v_Info;
  const u8* p_Text;
  u32 v_Icon;
  st_stk_ItemObject* p_Next;
} t_stk_ItemObject;
extern t_stk_ItemObject* p_stk_ItemObjects;
extern t_stk_ItemObject* p_stk_TempItem;
