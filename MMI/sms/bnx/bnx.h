// Messaging engine's device layer: what the SMS module, the messaging editor
// of the editor process and the framework call. No engine record appears
// here (the SMS module's packet shares the engine's packet name): the
// device functions the engine calls are in bnxdev.h, the TPDU conversion in
// bnxtpdu.h.
#pragma once

#include "rtkgener.h"

// Applies a text-entry result (vp_Type; 6 back from the add-word editor, 8
// close the multi-tap character) with the phone key, the type of press and
// the character before the cursor to the engine's text; the key tone to
// play (0 none).
u8 BnxInputParser(u16 vp_Type, int vp_Event, u8 vp_KeyPress, u16 vp_PreChar);
// Encoded size of the message being written: *pp_Blocked 1 when the text is
// full, *pp_LastTpdu 1 when the last part is in use; 1 while the text is
// within 12 parts, 0 past them or when the engine fails.
u8 bnx_CalculateMsgSize(u8* pp_Blocked, u8* pp_LastTpdu, u8 vp_Valid);
void Bnx_ContextActive();
void Bnx_ContextDeactive();
void Bnx_ContextDestroy();
// Packed-size record of the engine: parts, bytes used in the last part, DCS
// code (both first bytes 1: nothing written).
extern u8 gv_Bnx_CurPackedSize[3];
// A playing EMS melody is stopped.
void DeviceCancelMelody();

// ---------------------------------------------------------------- engine client

// The engine's events.
enum : u16 {
  EBNX_TimerComplete = 0,
  EBNX_StoreContext = 1,
  EBNX_RestoreContext = 2,
  MU_PageUp = 12,
  MU_PageDown = 13,
  MU_ExitMessage = 14,
  MU_Scrollbar = 16,
  MU_PlayMessage = 20,
  MU_ModifyMsg = 27,
  MU_Create = 28,
  MU_InsertObject = 29,  // data: the object (MEDIAOBJECT)
  MU_GetAllObjects = 34,  // data: t_BnxExtractedList (bnxdev.h)
  MU_DestroyAllObjects = 35,
  MU_BuildMessage = 38,
  MU_Redraw = 41,
  MU_ClientActive = 42,
  MU_PackedSize = 15,
  MU_DestroyMessage = 39,
};
// The engine's entry: an event, its parameter and data; 0 done, else failed.
// MU_ClientActive answers in *(u32*)data 0 (none), 1 (viewer), 2 (editor);
// MU_PackedSize in three bytes (parts, bytes used, DCS code); MU_Scrollbar
// in three u16 (first line, lines shown, total). Null: no engine in the
// program, every event fails and no client is active.
typedef s8 (*t_bnx_Client)(u16 vp_Event, u32 vp_Param, void* pp_Data);
extern t_bnx_Client gp_bnx_ClientProcessMessage;
// Every event passes here: the MMI watchdog is off while the engine runs.
s8 CLIENTPROCESSMESSAGE2(u16 vp_Event, u32 vp_Param, void* pp_Data);
// Engine modes of the SMS screens (0 none, 1 view, 2 edit); the engine's
// context in the foreground; drawing, sound and refresh controls.
extern u8 gv_SmsEditMode, gv_BnxCltActive, fBnx_Display, fBnx_Sound, gv_BnxInputMode, gv_SmsExtractAll;
// The editor's input: predictive on, current input module (7 and above
// Chinese); set by the editor.
extern u8 gv_BnxPredictive, gv_BnxInputModule;
// The Chinese input strip takes the bottom of the editor's client area.
bool IsT9EditStateChinese(bool p_ForDrawing);
extern u8 fBnx_Invalidate;
bool Brenix_Client_Active();
bool Brenix_EditClient_Active();
void Brenix_Client_Abort();
void Bnx_ScreenRefresh();
void Bnx_FuncStoreContext(void* pp_Data);
void Bnx_FuncRestoreContext(void* pp_Data);
// Timer 0x3319 expired (the framework's router).
void Bnx_DeviceTimerExpiry();
// The engine's one timer: period (ms) and periodic flag.
struct t_BnxTimer {
  u32 v_Period;
  u8 v_Periodic;
};
extern t_BnxTimer gv_BnxTimer;
enum : u32 { BNX_TIMER_HANDLE = 25 };

// Opens the read packets (the SMS module's ga_SmsReadBuf form: centre
// address, then the TPDU) in the viewer: the view frame, the packets
// converted for the engine, MU_PlayMessage. False: no engine, no readable
// packet, or the engine refused.
struct st_SMS_PACKET;
bool Bnx_PlayMessage(u8 vp_Event, st_SMS_PACKET* const* pp_Packets, u8 vp_Count);

// Converts packets (centre address 12 octets, TPDU 164 octets each) into
// the engine's records: pp_List gets the readable ones in order; their count.
u8 Bnx_ConvertForPlay(const u8* const* pp_Sca, const u8* const* pp_Tpdu, u8 vp_Count, void** pp_List);
// The time of the message being viewed (end-of-text), empty: none.
extern char gv_BnxTimeString[32];

// ---------------------------------------------------------------- building and modifying

// What MU_BuildMessage answers: the engine's chain of built packets and
// their count.
struct t_BnxBuilt {
  void* p_Chain;
  u8 v_Total;
};
extern t_BnxBuilt gs_BnxBuilt;
// The engine's chain as raw packets (at most 12; past 12 each announces 12
// in octet 4 of its user data); a destination given replaces each
// packet's. The packets written.
u8 Bnx_ChainToRaw(const void* pp_Chain, u8 vp_Total, const char* pp_Dest, u8* const* pp_Sca, u8* const* pp_Tpdu);
// The message built into the write buffer; status 5 (sent) takes the
// selected recipient as each part's destination. False: the engine failed.
bool Brenix_BuildMeMessageSave(u8 vp_Status);
void Brenix_DestroyMessage();
// Parts of the stored message to modify; the editor opened on them (the
// engine's answer).
void sms_SetNbModifyTpdu(u8 vp_Count);
s8 Brenix_ModifyMessage();
// A new message in the engine's editor (edit mode 2); 0 done.
s8 Brenix_CreateMessage();
// The parts offered for modification: at most 12, 5 past 6 for 7-bit text
// when the character-support setting is 1.
u8 Bnx_ModifyLimit(u8 vp_Count, u8 vp_FirstDcs, u8 vp_Support);
// Each packet converted for modification: pp_List[i] null for one that
// cannot be read; the readable count; the first packet's DCS.
u8 Bnx_ConvertEach(const u8* const* pp_Sca, const u8* const* pp_Tpdu, u8 vp_Count, void** pp_List, u8* pp_FirstDcs);
// The engine as the SMS module's send and save use it (its build gives the
// raw chain of at most 12 parts), for the engine's start to install.
struct st_sms_Engine;
extern const st_sms_Engine g_bnx_SmsEngine;
// The character-support setting of messages: 0 GSM 7-bit, 1 Unicode,
// 2 automatic.
extern u8 gv_SmsMmsCharacterSupportIndex;

// ---------------------------------------------------------------- frames

// The sender and the date shown in the view header.
extern char gp_SmsSender[];
// status: bits 0-2 read 1 / unread 3 / sent 5 / unsent 7 (the store's
// codes), bit 7 locked; location 0 SIM, 1 phone, 2 both; incomplete: parts
// are missing.
void Bnx_Draw_SmsView(u8 vp_Status, u8 vp_Location, u8 vp_Incomplete);
void Bnx_Draw_ClientWindow();
void DrawScrollbar(bool p_Keep);
// The editor's frame: the size counter in the title, soft keys, the
// scroll-bar frame.
void Bnx_Draw_SmsWrite();
// The size counter in the title bar and a sample of the write style (the
// title area sent when asked).
void bnx_DisplayMsgSize(bool p_Refresh);
// The MMI's text style of an engine style word (size 0x0C, bold 0x10,
// italic 0x20, underline 0x40, strike-through 0x80, reverse 0x100).
struct KDX_TEXT_STYLE_T;
void Bnx_StyleOf(u16 vp_Style, KDX_TEXT_STYLE_T* pp_Out);
// A class-0 message's header: date at row 1, time at row 20.
void sms_DrawClass0View(const char* pp_Date, const char* pp_Clock);
// The sending screen: "Sending" and "n/m" below the recipient at (4, 79).
void Bnx_DisplaySendingNum(u8 vp_Part, u8 vp_Total);
void sms_make_send_num(u8 vp_Part, u8 vp_Total, char* pp_Out, u16 vp_Size);
// Soft keys of the recipient screen: (8, 83, 84) with a number typed, else
// (8, 89, 84).
void Brenix_Display_Softkey_in_SmsDestination();

// ---------------------------------------------------------------- size counter

u8 BnxWriteMaxChar(u8 vp_Parts, u8 vp_Bytes, u8 vp_Dcs);
extern u8 gv_BnxBlockInput, gv_isLastTpdu;
// The counter texts: characters left and "parts/12".
void bnx_MsgSizeTexts(char* pp_Left, u16 vp_LeftSize, char* pp_Parts, u16 vp_PartsSize);
// Submit message type 1..5 <-> PID.
u8 SmsSetSubmitMsgType(u8 vp_Index);
u8 SmsGetSubmitMsgType(u8 vp_Pid);

// The text-entry module's state for the input parser, as the predictive
// glue gives it (set by the glue when a messaging editor starts); false or
// null: no messaging field, the result is not replayed.
struct t_BnxInput;
extern bool (*gp_bnx_InputState)(t_BnxInput* pp_In);

// ---------------------------------------------------------------- object views

// The picture or animation extracted for the media box: size, place,
// frames in the display's one-bit form (frame f at f x v_FrameSize), their
// duration (0xFFFF for a picture); gv_MboxImageType 1 picture, 2 animation.
struct t_BnxExtractImage {
  u16 v_Width, v_Height, v_X, v_Y;
  u32 v_FrameSize;
  u8 v_Frames, v_Coding, v_Version;
  u16 v_Duration;
  u8 a_Data[4 * 32 * 32];
};
extern t_BnxExtractImage ExtractImage;
// The object of an SMS module's extracted entry (a t_BnxExtracted of
// bnxdev.h, vp_Length its size) taken into ExtractImage or ExtractMelody;
// false for another record (left as it stands) or an object that cannot
// be taken (both records emptied, so nothing stale is shown or saved).
bool Bnx_TakeExtracted(const u8* pp_Entry, u32 vp_Length);
// The engine's objects of the message viewed (MU_GetAllObjects), each
// entry a record whose first byte is its kind, kept until the next
// listing: the count (at most vp_Max), 0 without an engine.
u8 Bnx_ExtractAll(const u8** pp_Entries, u32* pp_Lengths, u8 vp_Max);
extern u8 gv_MboxImageType;
// The preset objects' preview below the title (the kind in
// gv_SmsObjectType: 2 pictures 0-31, 3 animations 0-24), with its name and
// "n/m" in the soft-key bar; an animation's frame vp_Frame, the next one
// after timer 0x3321 (55 ticks). An animation index of 25 and above shows
// the extracted animation (ExtractImage) under "Select content", its frames
// at their duration. Nothing for another kind or an index past the table.
void Bnx_DisplayPresetObject(u8 vp_Index, u8 vp_Frame);
// The extracted objects' views: a picture centred, an animation's frame at
// its place, a melody's icon, each under "Select content" with the shown
// object's position among the extractable ones.
void DisplayEmsPicture(u8 vp_Index);
void DisplayEmsAnimation(u8 vp_Frame);
void Bnx_DisplayMelodyIcon();
// Timer 0x3321 expired (the framework's router): the shown animation's
// next frame.
void Bnx_AnimTimerExpiry();
// The preset objects' names.
extern const char* const ka_BnxPictureNames[32];
extern const char* const ka_BnxAnimationNames[25];

// ---------------------------------------------------------------- insertion from the media box

// A media-box picture or animation slot as read for insertion: the slot
// file's record (size, frames, duration, coding) and its data (at least
// v_Size bytes).
struct t_BnxSlotImage {
  u16 v_Width, v_Height, v_Duration;
  u32 v_Size;
  u8 v_Frames, v_Version;
  const u8* p_Data;
};
enum : u32 { BNX_SLOT_FILE_MAX = 245760, BNX_INSERT_DATA_MAX = 4 * 32 * 32 };
// The chosen entry of the media box's EMS picture or animation list (set by
// the lists' screens).
extern u8 gv_BnxEmsPosition;
// Source 1 the EMS list's entry gv_BnxEmsPosition (vp_Anim: of the
// animation list), 2 the image list's current entry: its slot file read and
// checked against its record. False: no such entry, no file, a record whose
// size passes the file (at most BNX_SLOT_FILE_MAX) or BNX_INSERT_DATA_MAX.
bool Bnx_ReadInsertSlot(u8 vp_Source, bool vp_Anim, t_BnxSlotImage* pp_Out);
// The preset picture last shown, which a picture of source 0 inserts.
extern u8 gv_BnxImgIndex;

// ---------------------------------------------------------------- the supervisor's records

struct st_spm_DeliverMessageTPDU;
struct st_spm_AppiReceiveMsgInd;
// A DELIVER record of the supervisor (its user data as received: length
// octet, then the octets with any header) as a TPDU: MTI 0 with TP-MMS,
// TP-SRI, TP-UDHI and TP-RP of the record, MR none, originator, PID, DCS,
// time stamp, user data. Octets written; 0 when a field does not encode,
// the user data pass 160 septets or 140 octets or the header passes them,
// or the output is short.
u32 Brenix_EncodeDeliverTPDU(const st_spm_DeliverMessageTPDU* pp_Tpdu, u8* pp_Out, u32 vp_OutSize);
// The class-0 message of the indication as packet 0 of the write buffer:
// the centre's address (length octet first, 12 octets) and the DELIVER;
// false (the packet cleared) when it does not encode.
bool sms_ConvClass0MsgToBnxSmsPacket(const st_spm_AppiReceiveMsgInd* pp_Ind);
// The originator of packet 0 of the read buffer as text into pp_Number (at
// least 22 bytes): 42 for a number (an alphanumeric originator only when
// all its characters are digits), else 0 with the text empty.
u8 sms_ExtractOaFromBnxTPDU(char* pp_Number);
// All characters (the first 22 at most) are "0" to "9"; false when empty.
bool sms_IsDigit(const char* pp_Text);
