// The interpreter's SMS commands and answers: their settings, state and the
// conversions between the PC's texts and the supervisor's records.
#pragma once

#include "atp9int.h"
#include "spvcbi.h"
#include "spvdiri.h"
#include "sms.h"
#include "spvmsgi.h"

enum : u16 {
  ATP_BLOCK_CNMI = 0x1103,
  ATP_BLOCK_STORAGE = 0x110C,
  ATP_BLOCK_CSMP = 0x1119,
  ATP_BLOCK_SMS_PROFILE0 = 0x111A,  // profile 1 follows
};
enum : u8 {
  ATP_BIT_CSDH = 8,
  ATP_SHIFT_CNMI_MODE = 14,
  ATP_SHIFT_CNMI_MT = 12,
  ATP_SHIFT_CNMI_BM = 10,
  ATP_SHIFT_CNMI_DS = 8,
  ATP_BIT_CNMI_BFR = 7,
  ATP_BIT_CSMS = 2,
  ATP_CSMP_SIZE = 28,  // validity period record, fo, pid, dcs, spare
  ATP_SMS_PROFILE_SIZE = 40,
  ATP_TPDU_MAX = 164,
  ATP_SMS_RECORD = SPM_RECORD_LENGTH,  // status, SC address, TPDU
};
// Offsets in block 0x1119.
enum : u8 { ATP_CSMP_VP = 0, ATP_CSMP_FO = 24, ATP_CSMP_PID = 25, ATP_CSMP_DCS = 26 };

// Status names, index order; the masks of +CMGL by name index (0: refused).
enum : u8 { ATP_NB_STAT_MSG = 9, ATP_STAT_ALL = 8 };
extern const char* const a_atp_StatMsg[ATP_NB_STAT_MSG];
extern const u8 a_atp_StatMask[ATP_NB_STAT_MSG];
// Supervisor status of a written message by name index (0-3).
extern const u8 a_atp_StatToSpm[4];

// ---- Conversions (atp6sms.cpp): no kernel, no heap ---------------------------------

// Two hexadecimal digits (either case) per byte; false on any other
// character, an odd count, a length of 0 or more than vp_Room bytes.
bool atp1_145HexToBin(const char* pp_Hex, u16 vp_Length, u8* pp_Out, u16 vp_Room);
// "%02X" for each byte, NUL after the last pair.
void atp6_69BinaryToHexString(char* pp_Out, const u8* pp_In, u16 vp_Count);
// Big-endian UCS2 from pp_In, at most vp_Count characters and the room of
// pp_Out; stops at 0xFFFF. A 0 follows unless the room was filled.
u16 atp6_85ConvertUCS2ToUnicodeSms(u16* pp_Out, const u8* pp_In, u16 vp_Room, u16 vp_Count);
// Octets of a TPDU read from its own bytes (DELIVER, SUBMIT, STATUS-REPORT);
// 0 when the fields do not fit in vp_Avail or a length is out of range.
u16 atp6_TpduLength(const u8* pp_Tpdu, u16 vp_Avail);
// Octets of user data of TP-UDL vp_Udl under TP-DCS vp_Dcs.
u16 atp6_UdOctets(u8 vp_Dcs, u8 vp_Udl);
// Alphabet of a TP-DCS: 0 GSM, 1 8-bit, 2 UCS2.
u8 atp6_DcsAlphabet(u8 vp_Dcs);

// A PDU typed by the PC: the hex text, the length parameter (TPDU octets)
// and the stored SC address (block 0x1118, 12 bytes; null or empty none).
// Fills a length-prefixed PDU of SPM_PDU_MAX bytes: total, SC address,
// TPDU. Returns the TPDU's first octet's type (0 DELIVER, 1 SUBMIT, 2
// other) or 255 when the PDU is refused.
u8 atp6_BuildPduFromPc(const char* pp_Hex, u16 vp_HexLength, u32 vp_LengthParam, const u8* pp_StoredSca,
                       u8* pp_Pdu);

// User data of a PC text: UTF-8 to the 7-bit alphabet packed (at most 160
// characters) or, when one character has no 7-bit form, UCS2 (at most 70
// characters, cut). pp_Raw gets {TP-UDL, TP-UD} (SPM_UD_MAX bytes); returns
// the alphabet (0 or 2).
u8 atp6_TextToUserData(const char* pp_Text, u16 vp_Length, char* pp_Raw);

// The text of a message's user data as UTF-8 in pp_Out (vp_Room bytes with
// the NUL); with vp_Udhi the user data as hex. Raw {TP-UDL, TP-UD} of
// vp_Avail bytes. Returns the bytes written.
u16 atp6_UserDataToText(const u8* pp_Raw, u16 vp_Avail, u8 vp_Alphabet, bool vp_Udhi, char* pp_Out, u16 vp_Room);

// ---- Formatting of answers (atp1sms.cpp) ------------------------------------------------

// The line and data of one message read for +CMGR (vp_Index 0) or +CMGL
// (its index), or of +CMT (vp_Unsolicited): PDU mode from a record
// {status, SC address, TPDU} of vp_Length bytes; written at pos in
// a_atp_Result; returns the end, 0 when the record cannot be shown.
u16 atp1_FillPduAnswer(u16 pos, const u8* pp_Record, u16 vp_Length, u8 vp_Index, bool vp_Unsolicited);
// Text mode from the supervisor's decoded message, with the phonebook's
// record of its address for the name (none: an empty name).
u16 atp1_137FillAnswerMsg(u16 pos, const t_spm_Sms& rp_Sms, u8 vp_Index, bool vp_Unsolicited,
                          const t_spd_RecordAppi* pp_Name = nullptr);
// The quoted name of a phonebook record, in the PC's character set.
u16 atp1_FillPhonebookName(u16 pos, const t_spd_RecordAppi& rp_Record);
// Status name index of a record status; 255 for a status without one.
u8 atp1_138GetMsgStatus(u8 vp_Status);

// ---- Commands and answers -----------------------------------------------------------------

// The SMS command waiting for the supervisor, and what its text step needs.
enum : u8 {
  ATP_SMS_NONE, ATP_SMS_CMGR, ATP_SMS_CMGL, ATP_SMS_CMGD, ATP_SMS_CMGS, ATP_SMS_CMGW, ATP_SMS_CMSS,
  ATP_SMS_CMSS_SAVE, ATP_SMS_CPMS_SET, ATP_SMS_CPMS_READ,
};
typedef struct st_atp_SmsPending {
  u8 v_Command;
  u8 v_Text;    // text mode when the command was given
  u8 v_Length;  // PDU mode: the length parameter
  u8 v_Status;  // +CMGW: status name index (0-7)
  u8 v_Type;    // type of address, 255 none
  u8 v_Index;   // +CMSS: the place read
  u8 v_Mr;
  char a_Address[23];
  t_spm_Sms s_Sms;  // +CMSS: the message sent again
  u8 v_Me;          // the phone memory's store, through the MMI
} t_atp_SmsPending;
extern t_atp_SmsPending s_atp_SmsPending;
enum : u32 { ATP_GD_SMS_RECORD = 0x74000300 };

bool atp5_120DecodeAbsoluteTime(const char* pp_Text, u16 vp_Length, t_spm_AbsoluteTime* pp_Time);
void atp1_SmsDiscardHeld();
void atp1_SmsDiscardPage();
void atp1_SmsSendHeldPage();
const t_OperationDescriptor* atp1_51SmsCbReceiveMsgInd(t_RtkObject* pp_Object);

extern u8 v_atp_ListStatus, v_atp_MsgId, v_atp_LastPos;
extern u8 v_atp_NbOfSmsInList[2];
u8 atp5_119ReturnCMSError(u16 vp_Error);
void atp1_CmsResult(u16 vp_Error);
// The phone memory's store count: {list id, mask} to the MMI.
void atp6_82SMS_ME_StatusReq(u8 vp_ListId, u8 vp_Mask);
// Read request of +CMGR, +CMGL and +CMSS.
u8 atp5_122SmsReadMsgReq(u8 vp_Index, u8 vp_Mask);
// "SM", "ME" or the phonebook's name held in block 0x110c.
bool atp5_SmsStorageIs(const char* pp_Name);
u8 atp5_SmsText(const char* pp_Text, u16 vp_Length);
// Held indications go out (after a call or data session).
void atp1_159SendSMSIndication();

u8 atp5_54CMGFSetCmd();
u8 atp5_55CSCASetCmd();
u8 atp5_57CSMPSetCmd();
u8 atp5_58SetCSDHParameter();
u8 atp5_59SettingsSetCmd();
u8 atp5_51CSMSSetCmd();
u8 atp5_61CNMISetCmd();
u8 atp5_52CPMSSetCmd();
u8 atp5_60CMGRSetCmd();
u8 atp5_62CMGLSetCmd();
u8 atp5_50CMGDSetCmd();
u8 atp5_63CMGSWSetCmd();
u8 atp5_64CMSSSetCmd();
u8 atp3_52CPMSReadCmd();
u8 atp3_57CSMPReadCmd();

const t_OperationDescriptor* atp1_49SmsReadMsgCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_52SmsReadMsgErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_54SmsSendMsgCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_55SmsSendMsgErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_56SmsSaveMsgCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_57SmsSaveMsgErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_SmsDeleteCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_44SmsStatusMsgListCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_95SmsReadParamCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* atp1_50SmsReceiveMsgInd(t_RtkObject* pp_Object);

