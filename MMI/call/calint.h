// Call module inside: its flags, tables and the functions its files share.
#pragma once

#include "call.h"
#include "look.h"
#include "spc.h"

enum : u8 {
  CALL_IDLE_STATE = 0, CALL_MO_SETUP_STATE = 1, CALL_MT_SETUP_STATE = 2, CALL_MT_WAITING_STATE = 3,
  CALL_MT_ALERT_STATE = 4, CALL_ACTIVE_STATE = 5, CALL_ONHOLD_STATE = 6, CALL_WAITING_STATE = 7,
  CALL_MPTYACTIVE_STATE = 8, CALL_MPTYONHOLD_STATE = 9,
};

// Request codes (t_CallBsrp).
enum : u8 {
  BSRP_CAL_MO_SETUP = 0, BSRP_CAL_ANSWER = 1, BSRP_CAL_DISCONNECT = 2, BSRP_CAL_HOLD = 3, BSRP_CAL_RETRIEVE = 4,
  BSRP_CAL_SWAP = 5, BSRP_CAL_CHECK_EMERGENCY = 6, BSRP_CAL_MPTY = 7, BSRP_CAL_ECT = 8, BS_CAL_SETUP = 9,
  BS_CAL_SETUP_RJT = 10, BS_CAL_SEND_DTMF_DIGIT = 11, BS_CAL_SEND_DTMF_CONNECTED = 12,
};
// Indication codes (t_CallIp).
enum : u8 {
  IP_CAL_BC_ACCEPT = 0, IP_CAL_BC_REJECT = 1, IP_CAL_COMPLETION = 2, IP_CAL_CUG_INFO = 3,
  IP_CAL_ASYNC_DISCONNECT = 4, IP_CAL_ECT = 5, IP_CAL_MO_ALERT = 6, IP_CAL_MO_CONNECT = 7, IP_CAL_MO_PROCEED = 8,
  IP_CAL_SERVICES = 9, IP_CAL_SETUP = 10, IP_CAL_TEXT_INFO = 11, IP_CAL_USER_ALERT = 12, IP_CAL_NOTIFICATION = 13,
  IP_CAL_CHANGE_ORGAN_IND = 14, IP_CAL_MO_STK = 15, IP_CAL_DISCONNECT = 16, IP_CAL_ANSWER = 17,
};
// Kinds of reply handed to cal0_2rp.
enum : u8 { CAL_RP_CNF = 1, CAL_RP_ERR = 2 };
// Multiparty operations.
enum : u8 { CAL_MPTY_SPLIT = 121, CAL_MPTY_RETRIEVE = 122, CAL_MPTY_HOLD = 123, CAL_MPTY_BUILD = 124 };
// Cause selectors and causes the module tells apart.
enum : u8 {
  CAL_SELECT_SPV = 0x10, CAL_SELECT_LOCAL = 0x41, CAL_SELECT_NETWORK = 0x43, CAL_SELECT_SIM = 0x47,
  CAL_SELECT_SS_ERROR = 0xA3, CAL_CAUSE_UNKNOWN_CALL = 25,
};
// Local causes of a call whose connection was lost and not re-established
// (the link lost or its re-establishment failed; with the SIM's
// configuration 128, or a network failure, the second).
enum : u8 { CAL_LOCAL_LOST = 0x2B, CAL_LOCAL_LOST_NET = 0x2C };
// Message to SPC and the reporting module byte.
enum : u8 { CAL_DISC_NORMAL = 16, CAL_DISC_USER_BUSY = 17 };
enum : u32 { CAL_GD = 0x82000000u };
constexpr u32 cal_Gd(u8 vp_File, u8 vp_Function, u8 vp_Site) {
  return CAL_GD | static_cast<u32>(vp_File) << 16 | static_cast<u32>(vp_Function) << 8 | vp_Site;
}
void cal_Report(u32 vp_Code);

// ---------------------------------------------------------------- module data

typedef struct st_DiscResultDisp {
  char a_PhoneNumOrCalltime[CALL_NUMBER_SIZE];
  char a_DiscResStr[32];
  bool v_DiscDisp;
} t_DiscResultDisp;

typedef struct st_CallHistLog {
  u8 v_CauseSelect;
  u8 v_Cause;
  u32 v_Time;  // RtcGetDateNTime32Bit
} t_CallHistLog;

extern u8 gv_CallShiftFlag, gv_CheckEmergNum, gv_IndexMpty, gv_MptyOp, gv_MptyOpCnf;
extern u8 ga_tempIndexMpty[5];
extern u8 gv_Data, gv_Isdn, gv_AutoRedialInProgress, gv_CurrentCallAttempt, gv_StkModified;
extern t_spc_AppiMoSetupErr* gs_AppiMoSetupErr;
extern t_DiscResultDisp gs_DiscResultDisp;
extern t_CallHistLog ga_CallHist[3];
extern int gv_CallHistIndex, gv_CallHistMax;
extern char ga_MissedCallNumber[CALL_NUMBER_SIZE], ga_MissedCallName[CALL_NUMBER_SIZE];
extern bool gv_IsMissedCall;
// gv_AlsLine_info: defined by the framework, which draws it.
extern u8 gv_AlsLine_info, gv_NewMptyBuilt;
extern bool gv_IncomingCall;
extern u8 gv_NotificationUserDisplay;
extern char ga_NotificationString[151];
extern u8 gv_Organ, gv_MaxCurrentCallAttemt, gv_CurrentCallAttemptWaitingTime;
// A prefix of four and a number of 41 fit.
extern char ga_PhonenumForRedial[CALL_NUMBER_SIZE + 4];
extern u8 gv_DisconnectTone;
// gv_DisconnectTone: the tone after a release (4 none chosen yet).
enum : u8 { CAL_TONE_ERROR = 0, CAL_TONE_BUSY = 1, CAL_TONE_CONGESTION = 2, CAL_TONE_NORMAL = 3, CAL_TONE_NONE = 4 };
// Caller text shifting: the main display's name and number, the outer
// display's with the line mark and plain.
enum : u8 { CAL_SHIFT_MAIN = 44, CAL_SHIFT_SUB = 48 };
extern char ga_Call_ShiftName[CAL_SHIFT_MAIN], ga_Call_ShiftNumber[CAL_SHIFT_MAIN];
extern char ga_Call_SubShiftName[CAL_SHIFT_SUB], ga_Call_SubShiftNumber[CAL_SHIFT_SUB];
extern char ga_Call_SubName[CAL_SHIFT_SUB], ga_Call_SubNumber[CAL_SHIFT_SUB];
// Rotates s left by one UTF-8 character (same byte length); false when
// there is nothing to rotate.
bool cal_RotateText(char* s);
// pp_Text and the mark of the shown line into pp_Target (CAL_SHIFT_SUB bytes).
void cal0_8utilDspwithAlsLineInfo(char* pp_Target, const char* pp_Text);
// Action 45: the six buffers from the first call in the shifted state.
void cal_ShiftBackup();
// Action 47: one step; bit 0 of vp_Flag draws the main display's lines.
void cal0_7TaskCalShiftText(u8 vp_Flag);
// Action 99: the data connection's byte counts on the AT connected screen.
void cal11_AtCallDisplay();
// The caller's text of a call set up by the AT interpreter (actions 32, 33).
enum : u8 { CAL_DISP_AT = 43 };
extern char ga_call_disp_at[CAL_DISP_AT];
// s cut to the 128 pixels of a line (font 7) when wider than 120.
void cal_CutToLine(char* s);
// The number with its supplementary-service fields masked (CALL_NUMBER_SIZE).
void cal_MaskNumber(char* pp_Dst, const char* pp_Number);
// Actions 43 and 44: the shifted call's name or masked number in the edit
// buffer, with the line mark when vp_Mark is 1 and a line is shown.
void cal11_NameOrNumberTask(bool vp_Number, u16 vp_Mark);
// Action 32: the active call's name or number for the AT call screen;
// action 33 writes it on the name line.
void cal11_AtCli();
void cal11_AtCliDisplay();
// Action 68: the line to mark (the active line with a3 1, else the shifted
// call's) and its image.
void cal11_AlsLineInfo(u16 a3);
// Action 73: the caller block: the name and the masked number under it, or
// the number alone.
void cal11_CallerBlock();
// Action 84: voice clarity on the audio process (MOBI_HAU_CHANGE_AURISEL_REQ).
void cal_SetVoiceClarity(u32 vp_Request);
// A side key on the outgoing call: the speaker volume one step (1 to 5).
void cal_StepSpeakerVolume(bool vp_Up);
// The tone for a release with this cause (only network causes are looked at).
void cal4_18SetCauseTone(u8 vp_Select, u8 vp_Cause);

// Flags of the conditions and tasks.
extern u8 gv_CallPresentCondition, gv_CalParseVal, gv_NotificationDisplay, gv_MenuNavigation, gv_MoConnectRx,
    gv_CallLedState, gv_DisconnectReqWaitCall, gv_MptyDiscCounter, gv_WapState, gv_csd_wap_proceed_flag,
    gv_IndexInRedialBlackList, gv_IsinBlackList, gv_call_disconnecting_call, gv_Check_DispReport,
    gv_CallTextShiftTimerStarted, gv_Call_TextShiftCallState, gv_callMenuFunction, gv_check_3rdcall,
    gv_DtmfSting, gv_DtmfString_Index, gv_SendDtmfInCall, gv_SendDtmfDisp, gv_CallDtmfPb, gv_CallDtmfIndex,
    gv_loudspk_on_after_connect, gv_Whisper, gv_SOSEntryBySoftkey, AtSosCallId, gv_call_phonebook_route,
    gv_NoDispReport, gv_Loud_Spk_flag;
extern char ga_RedialBlackList[8][CALL_NUMBER_SIZE];
extern char gv_CallByName[51];
extern char gv_PhoneNumber[CALL_NUMBER_SIZE];
extern char ga_CallSSeditorBuff[43];
extern t_LookList gs_call_SelectItemMenu;

// ---------------------------------------------------------------- constant tables

typedef struct st_NotifyList {
  u8 v_NotifyId;
  const char* p_NotifyText;
} t_NotifyList;
extern const t_NotifyList gt_NotifyList[31];

typedef struct st_DtmfList {
  u8 v_DtmfOp;
  u8 v_TransmitType;
  char a_Digit;
} t_DtmfList;
extern const t_DtmfList gt_DtmfList[25];

enum : u8 { CAL_MENU_FUNCTIONS = 18 };
extern const u8 callMenuTable[16][CAL_MENU_FUNCTIONS];

// Texts of the module.
extern const char k_cal_Unknown[], k_cal_CallEnded[], k_cal_CallMissed[], k_cal_EmergencyOnly[],
    k_cal_CheckOperator[], k_cal_NotAvailable[], k_cal_CallLost[];

// ---------------------------------------------------------------- shared functions

// Edit buffer: cleared, then the texts as entries 1, 2...
void cal_EditBuffer(const char* pp_First, const char* pp_Second = nullptr);
// Bounded copy that always ends the string.
void cal_Copy(char* pp_To, size_t vp_Size, const char* pp_From);
// The string ends within vp_Size bytes.
bool cal_Ends(const char* pp_Text, size_t vp_Size);
// Name when one is known, else the number.
const char* cal_NameOrNumber(const t_CallTrackElement& rp_Call);
bool cal_IsSpeech(const t_CallTrackElement& rp_Call);
// A speech call in one of the states of the mask (bit n = state n).
bool cal_SpeechInStates(u16 vp_Mask);
bool cal_AnyInStates(u16 vp_Mask);
void cal_AppendHistory(u8 vp_Select, u8 vp_Cause);
void cal_MissedCall(const t_CallTrackElement& rp_Call);
void cal_AlsLine(const t_CallTrackElement& rp_Call);
void cal_DisconnectTone(u8 vp_Select, u8 vp_Cause);
// The error text of the cause lists.
const char* cal_ErrorText(u16 vp_Op, u8 vp_Select, u8 vp_Cause);

u8 cal4_16CheckBC(const t_upv_Bc* pp_Bc);
u8 cal4_17SetBCList(const t_upv_BcList* pp_List);
u8 cal4_CallInfoOf(u8 vp_Parse, const t_upv_BcList* pp_List);
// The bearer list is well formed (lengths within their fields).
bool cal_BcListValid(const t_upv_BcList& rp_List);
bool cal4_6IsCallXFound(const char* pp_String, u8 vp_State);
bool cal4_8MoCheckSetup(const char* pp_String);
bool cal4_9CheckSetupRjt();
bool cal4_10CheckWaitCallOnlyExist();
void cal4_11SetWaitCallToIncoming();
u8 cal4_13ParseInCallSS(const char* pp_String);
bool cal4_14DTMFDigitsStored();
bool cal4_15CheckAudioPathStatus(u8 vp_Status);
void cal4_20StoreRxMsgInfo(u16 vp_Op, u8 vp_CallId);
u8 cal4_21CallEndFlagCallsCount();
u8 cal4_25GetDtmfString(u8 vp_Index);
bool cal4_31CheckValidPhoneNumber(const char* pp_Number);
u8 cal5_1SetFirstCallInMpty();
u8 cal5_2NextCallInMpty();
u8 cal5_3PrevCallInMpty();
u8 cal5_4NumCallsInMpty();
void cal5_5MptyDisplayComponent();
bool cal5_6IsMptyOpValid(u8 vp_Op);
void cal5_7GetMptyInfo();
bool GetFindCallAppID(u8 vp_Appx);
u8 GetCurrentCallAppID();

void cal1_0MoSetupReq(u8 vp_Data, u8 vp_Isdn);
void cal1_1MoSetupCnf(const t_spc_AppiMoSetupCnf& rp_Cnf, bool vp_OtherApp);
u8 cal1_4MoSetupErr(const t_spc_AppiMoSetupErr& rp_Err, u32 vp_Message);
void cal1_6AnswerCnf(u8 vp_CallId);
void cal1_9DisconnectCnf(const t_spc_AppiDisconnectCnf& rp_Cnf);
void cal1_24MoSetupReqModified();
void cal2_1MptyCnf(const t_spc_AppiMptyCnf& rp_Cnf);
void cal2_2MptyErr(const t_spc_AppiMptyErr& rp_Err);
void cal2_3SwapCnf();
void cal3_Indication(u8 vp_Code, const t_MsgHeader* pp_Msg);
