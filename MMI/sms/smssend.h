// Requests of the SMS module to the SMS supervisor and their replies; the
// composed message as the engine builds it.
#pragma once

#include "sms.h"
#include "spvmsgi.h"

// Request codes (first attribute of the request instruction).
enum t_SmsBsrp : u8 {
  BSRP_SMS_SEND_MSG = 0, BSRP_SMS_DELETE_MSG = 1, BSRP_SMS_READ_MSG = 2, BSRP_SMS_STATUS_MSG_LIST = 3,
  BSRP_SMS_SET_NEW_MSG_TO_STATUS_READ = 4, BSRP_SMS_READ_PARAM = 5, BSRP_SMS_SAVE_PARAM = 6, BSRP_SMS_SAVE_MSG = 7,
  BSRP_SMS_READ_PARAM_PROFILE_INFO = 8, BSRP_SMS_ABORT = 9, BSRP_SMS_NB = 10,
};
// Reply kinds of the reply hook.
enum : u8 { SMS_RP_CNF = 1, SMS_RP_ERR = 2 };
// Variants of the send and save requests.
enum : u8 { SMS_SEND_COMPOSED = 1, SMS_SEND_MODIFIED = 2 };
enum : u8 { SMS_SAVE_COMPOSED = 0, SMS_SAVE_TRANSFER = 1, SMS_SAVE_CLASS0 = 2 };
// The cause select of a call control by the SIM, and its causes.
enum : u8 { SMS_CAUSE_SELECT_CC = 71, SMS_CAUSE_CC_NOT_ALLOWED = 11, SMS_CAUSE_CC_MODIFIED = 12 };
// The type-of-number byte of the addresses this module writes: the
// supervisor then takes the type from the digits ("+" international).
enum : u8 { SMS_TONNPI_FROM_DIGITS = UPV_TONNPI_NONE };

// The composed message: a chain of packets and their number.
typedef struct st_SMS_PACKET_LIST {
  SMS_PACKET s_Packet;
  st_SMS_PACKET_LIST* p_Next;
} SMS_PACKET_LIST;
typedef struct st_BUILDMSG {
  SMS_PACKET_LIST* pTpdu;
  u8 Total;
  u8 strip;
} BUILDMSG;
extern BUILDMSG gs_BnxBuildMsg;

// The media objects the engine extracted from the message read (event
// 34): each object's data starts with its kind.
enum : u8 { SMS_MEDIA_MAX = 20 };
typedef struct st_sms_ExtractedObject {
  const u8* p_Data;
  u32 v_Length;
} t_sms_ExtractedObject;
typedef struct st_sms_ExtractedMedia {
  u8 v_Count;
  t_sms_ExtractedObject a_Object[SMS_MEDIA_MAX];
} t_sms_ExtractedMedia;

// The messaging engine as this module uses it; null until an engine is
// started (no composed message can then be sent or saved).
typedef struct st_sms_Engine {
  bool (*BuildMessage)(BUILDMSG* pp_Msg);  // event 38: the chain, in pp_Msg
  void (*DestroyMessage)();
  void (*ClientAbort)();
  void (*DisplaySendingNum)(u8 vp_Part, u8 vp_Total);
  void (*ExtractMedia)(t_sms_ExtractedMedia* pp_Media);  // event 34; may be null
} t_sms_Engine;
extern const t_sms_Engine* gp_sms_Engine;
// The messaging engine's start, which the module's start calls: set by a
// program that links the engine (it installs gp_sms_Engine); null without one.
extern bool (*gp_sms_EngineStart)();

enum : u8 { SMS_MAX_BUILD_PARTS = 12 };
extern u8 gv_SmsMsgIndexForSend, gv_SmsMsgIndexForSave;
extern bool gv_RequestedBySgSMS, gv_isSendRetryMsg, gv_SmsMU_BuildMessageActive;
// Bit 1: the write screen answers a received message.
enum : u16 { SMS_CASE_REPLY = 0x0002 };
extern u16 gv_SmsCaseinWrite;
extern u16 gv_SmsDeleteAllMenuIndex;
// The selected entry of the list being shown.
typedef struct st_SmsDynMenu {
  u16 v_SelectedIndex;
} t_SmsDynMenu;
extern t_SmsDynMenu gs_SmsDynMenu;

// The last send error, kept for a resend (a pool block with a reference).
extern t_spm_AppiSendMsgErr* gs_SendMsgErr;
typedef struct st_sms_cause {
  u8 v_CauseSelect;
  u8 v_Cause;
  char a_Text[243];
} t_sms_cause;
extern t_sms_cause gs_SmsSendMsgErrCause;

// Builders (each sends its request to the supervisor; false: nothing sent).
bool sms1_0SendMsg(const SMS_PACKET* pp_Packet, bool vp_Last, const char* pp_Destination);
// The send request of one part, without sending it; false when the packet
// is no TPDU.
bool sms1_BuildSendReq(const SMS_PACKET* pp_Packet, bool vp_Last, const char* pp_Destination,
                       t_spm_AppiSendMsgReq* pp_Req);
bool sms1_1SaveMsg(const SMS_PACKET* pp_Packet);
bool sms1_2SmsSendModified(const t_spm_AppiSendMsgErr* pp_Err);
bool sms1_10SaveClass0Msg();
// The kept class-0 message into phone memory, read (false: not stored).
bool sms1_12SaveClass0MsgToMe();
bool sms1_11TransferMsg(const SMS_PACKET* pp_Packet, u8 vp_Status);
bool sms1_16DeleteMsg(u16 vp_Position);
enum : u8 { SMS_MODE_SEND = 8, SMS_MODE_ERROR = 2 };
void sms1_17StatusMsgListReq(u8 vp_Mode, const t_MsgHeader* pp_Reply);
void sms1_18SetNewMsgToStatusRead(u8 vp_Mode, u8 vp_Status, const t_MsgHeader* pp_Reply, const char* pp_Number);
void sms1_19SaveParam(u8 vp_Mode, const t_MsgHeader* pp_Reply);
void sms1_20Abort();
// Releases the kept send error, if any.
void sms1_ReleaseSendErr();

// The sending screen's recipient (its phonebook name, else its number) in
// the band y 79 to 94; a text wider than the band turns one character per
// step of timer 0x3336.
enum : u8 { SMS_NAME_DSP = 52 };
extern char txt_name_dsp[SMS_NAME_DSP];
// The name look-up of the recipient being sent to: its number handed to the
// phonebook as the message number (the reading screen's number kept), then
// the name found taken for that recipient and the number given back.
void sms4_SendNameSearch();
void sms4_SendNamePut();
void sms2_65ShiftText();
void sms2_StopShiftText();
