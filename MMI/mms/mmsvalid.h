// Recipients of the message being written: address lists parsed into the
// table, the own number removed for a reply to all, subjects cut to fit,
// the address and media checks before sending, and UCS-2 string helpers.
#pragma once

#include "mmsctr.h"
#include "mmsglobals.h"

#include "mmstypes.h"
#include "rtkgener.h"

enum : u8 { MMS_RECIPIENT_TO = 1, MMS_RECIPIENT_CC = 2, MMS_RECIPIENT_BCC = 3 };
enum : u8 { MMS_ADDRESS_OTHER = 2, MMS_ADDRESS_EMAIL = 4, MMS_ADDRESS_PHONE = 8 };
enum : u16 { MMS_SUBJECT_LEN = 40, MMS_MEDIA_MAX_WIDTH = 320, MMS_MEDIA_MAX_HEIGHT = 240 };

struct t_MmsAddress {
  u8 v_Type;
  char a_Data[52];
};
// The sender of the message last opened, without its type suffix, and its kind.
extern t_MmsAddress gs_Address;

// Parses a UCS-2 address list ("a@b.c, +4412/TYPE=PLMN,0612") into the
// free slots of gs_Recipients with the type; an address longer than its
// slot is skipped. The slots filled.
u8 mms3_45GetToListInMessage(const UCS2* pp_List, u8 vp_Type);
// The name of recipient slot vp_Index from a comma-separated UCS-2 name
// list: its part vp_Index, else (no list, too few parts) its address.
void mms3_230CopyPhonebookNameToRecipientNameInRecptList(const UCS2* pp_Names, u8 vp_Index);
// The list's first name as the slot's name; false when there is none.
bool mms3_227CopyPhonebookNameToRecipientNameInMsgList(const UCS2* pp_Names, u8 vp_Index);
// 4 with an "@", 8 for digits and "+" only, else 2.
u8 mms3_47CheckAddressType(t_MmsAddress* pp_Address);
// Removes the recipients whose address ends as the own number's last seven
// characters, the others moved down in order.
void mms3_150CheckMmsReplyAllOwnNum();
// Shortens pp_Subject (a 41-byte field) to whole UTF-8 characters so that
// prefix and subject fit vp_Max bytes.
void mms3_213CutSubjectByLength(const char* pp_Prefix, char* pp_Subject, u16 vp_Max);

bool mms3_302ValidateMMSAddress(const char* pp_Address);
bool mms3_303ValidateEmailFormat(const char* pp_Address);
bool mms3_304ValidateDeviceAddressFormat(const char* pp_Address);
bool mms3_305ValidateAlphaNumShortCodeFormat(const char* pp_Address);
bool mms3_306ValidateNumShortCodeFormat(const char* pp_Address);
bool mms3_307ValidateGlobalPhoneNumber(const char* pp_Address);
bool mms3_308ValidateIPv4(const char* pp_Address);
bool mms3_309ValidateIPv6(const char* pp_Address);
bool mms3_310ValidateEscapeValue(const char* pp_Address);
// MIDI always; JPEG, GIF, WBMP, PNG, BMP when their header reads and the
// picture is at most 320 x 240; nothing else.
bool mms3_321ValidateMedia(u16 vp_Type, const u8* pp_Data, u32 vp_Size);

// ---- The header of the message being edited (the context's message id)
// The field record the header-field requests send.
struct t_HeaderField {
  u8 v_HeaderField;  // t_MmsHeaderField
  u8 v_MessageLocation, v_MessageClass;
  MSafeString s_SafeFrom, s_SafeTo, s_SafeBcc, s_SafeCc, s_SafeSubject, s_SafePBName;
  u32 v_Argument;
};
extern t_HeaderField gs_MmsHeaderField;
// Sends field v_HeaderField of message vp_Id with the string.
void mms2_28MapiMmsctrMMUtilSetHeaderFieldReq(u32 vp_MessageId, MSafeString* pp_String);
// The edit page's subject (at most 40 bytes), field 13, when it has one.
void mms3_41SetHeaderFieldSubject();
// The own number when known (the first v_Length bytes), field 9.
void mms3_42SetHeaderFieldFrom();
// The stored recipients of type 1, 2 or 3 joined by ",": fields 10, 12,
// 11; nothing when there is none.
void mms3_43SetHeaderFieldTo();
void mms3_44SetHeaderFieldCc();
void mms3_48SetHeaderFieldBcc();
// Bcc as the empty string.
void mms3_49ResetHeaderFieldBcc();
// The message's location (t_MessageLocation), field 1: its move to a box,
// in a header update begun (the store refuses a field outside one).
void mms3_SetHeaderFieldFolder(u32 vp_MessageId, u8 vp_Location);
// The same in an update of its own, committed with the folder record
// (event type 0: its reply asks nothing more).
void mms3_SetMessageFolder(u32 vp_MessageId, u8 vp_Location);
extern t_MMIEventStruct gs_MmsCommitUpdateMMIEventHandleForFolder;
// The stored recipients' names, To then Cc then Bcc, joined by ",": field 24.
void mms3_229FlashMsgRecipientNameToFS(u32 vp_MessageId);
// One update of the context's message: subject, To, Cc, Bcc and the
// names, committed with the sending record (MMI_MM_COMMIT_UPDATE_MSG),
// whose event type the context takes.
void mms3_40SetHeaderField();
// Its two halves: the update begun and the fields set, then the commit.
void mms3_40aSetHeaderFields(u32 vp_MessageId);
void mms3_40bCommitHeaderForSending(u32 vp_MessageId);
// The name of slot vp_Index alone as field 24 of the message, in its own
// update committed with the recipient record (event type 0).
void mms3_228FlashRecipientNameListToFS(u32 vp_MessageId, u8 vp_Index);
extern t_MMIEventStruct gs_MmsCommitUpdateMMIEventHandleForSending, gs_MmsCommitUpdateMMIEventHandleForRecipient;

u16 mms3_200StrlenUCS2(const UCS2* pp_S);
UCS2* mms3_202StrcpyUCS2(UCS2* pp_Dst, const UCS2* pp_Src);
UCS2* mms3_203StrcatUCS2(UCS2* pp_Dst, const UCS2* pp_Src);
s32 mms3_204StrCmpUcs2(const UCS2* pp_A, const UCS2* pp_B);
s32 mms3_201StriCmp(const char* pp_A, const char* pp_B);
s16 mms3_240StriNCmp(const char* pp_A, const char* pp_B, u16 vp_N);
