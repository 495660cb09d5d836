// Messaging applications: the counters of voice clips, MMS pictures and
// melodies, cleared by the file helpers when their directory is empty.
#pragma once

#include "mcc.h"
#include "mmstypes.h"
#include "rtkgener.h"

extern u16 gv_NbMMSVoice, gv_NbMMSImage, gv_NbMelody;

// Rows of the framework's multimedia long lists: the file names (44
// characters at most) and size texts ("12 KB") of the current picture
// folder, the downloaded sounds and the voice clips, null past their counts
// or when the file cannot be read; the row icons (25 the current page's
// picture, 26 other, 24 voice). The texts stay until the next call.
const char* mms_GetImageListName(u16 i);
const char* mms_GetImageListSize(u16 i);
const char* mms_GetMelodyListName(u16 i);
const char* mms_GetMelodyListSize(u16 i);
const char* mms_GetVoiceListName(u16 i);
const char* mms_GetVoiceListSize(u16 i);
u8 mms_GetImageListIndex(u16 i);
u8 mms_GetMelodyListIndex();
u8 mms_GetVoiceListIndex();
// A page text (UTF-8, kept to 250 bytes of whole characters) handed to the
// MMS editor from outside: the next editor start the SMS module opens
// (mcc_mms_menu_write_message_into_mms_message) puts it on its first page;
// any start takes it away.
void mms3_SetEditorPageText(const char* pp_Text);
// The messages in box 0 inbox, 1 outbox, 2 draft, 3 my folder (0 for others).
u32 mms_GetNumberInMsgBox(u8 vp_Box);
// "%u KB" of a byte count, into 16 bytes.
void mms1_00SetFileSizeToSizeString(char* pp_Out, u32 vp_Bytes);

// Protocol trace filter of the trace process: switch and process list.
enum : u8 { MMS_PROCESS_FILTER = 23 };
extern bool gv_ProtoSysTraOn;
extern u8 a_Mms_ProcessFilter[MMS_PROCESS_FILTER];
extern u8 gv_ProcessFilterSize;

// 0 when MMS uses the WAP stack, else HTTP through the MMS network process.
u8 mmsnet3_6UtilGetTransportProtocol();
void mmsnet3_7UtilSetTransportProtocol(u8 vp_Protocol);

// The engine's last immediate status as the controller records it; 1
// (out of memory) also raises the module's out-of-memory flag.
extern u16 gv_MmsApiErrStatus;
extern u8 gv_MmsOutOfMemory;
void mms3_117SetMmsApiErrStatus(u16 vp_Status);
// The running transaction of vp_OldId takes vp_NewId (0xFFFFFFFF frees
// it); false when none runs for vp_OldId.
bool mms3_225ExchangeEventHandleMessageID(u32 vp_OldId, u32 vp_NewId);
// Checks the message index against its backup at the engine's start.
void mms3_210RecoverMmIdx();
// Index backup (6 set, 7 delete), the index copied beside itself, and the
// engine's restart after it ran out of memory (only with no transfer and
// nobody inside the engine).
enum : u8 { MMS_STATUS_MM_BACKUP_SET = 6, MMS_STATUS_MM_BACKUP_DEL = 7 };
void mms3_208HandleMmBackup(u8 vp_Op);
void mms3_245RecoverMmIdxForBackupFile();
void mms3_211RecoverMemoryLeak();
// The engine reported V3_EOutOfMemory.
extern bool gv_OutOfMemoryOccur;
void mms3_212SetOutOfMemoryOccur();
enum : u32 { MMS_GD_RESTART_INIT = 0x7E03D200, MMS_GD_RESTART_UNINIT = 0x7E03D201 };
// The user information of an engine status, and its indication to the
// module (for the message concerned, 0xFFFFFFFF for none).
u8 mms3_118GetMmsGeneralInformation(u16 vp_Status);
void mms3_119SendMmsGeneralInformation(u16 vp_Status, u32 vp_MessageId = 0xFFFFFFFF);

// The session scheduler's and the controller's services the module uses:
// both link this module, so their starts set these (null: not running).
struct t_mms_SchedulerLink {
  u8 (*p_InSession)(u32 vp_MessageId);
  u8 (*p_Sending)(u32 vp_MessageId);
  u8 (*p_Retrieving)(u32 vp_MessageId);
  s16 (*p_Field)(u32 vp_MessageId, u8 vp_Field);
  u8 (*p_NumActive)();
  u8 (*p_NumAll)();
  u8 (*p_NumPending)(u8 vp_Mask);
  u8 (*p_IdlePopUp)();
  u8 (*p_NumTransferring)();  // sending, retrieving or again
};
extern const t_mms_SchedulerLink* gp_mms_Scheduler;
struct t_mms_ControllerLink {
  void (*p_CheckOtherMNoti)();
  u8 (*p_DirIndex)(u8 vp_Folder);  // the engine's location of a folder
  u16 (*p_NumberOfMsg)();          // messages in the store
  bool (*p_Idle)();                // the controller is in its idle state
  void (*p_Heap)(u32* pp_Largest, u32* pp_Total);  // the engine's free memory
};
extern const t_mms_ControllerLink* gp_mms_Controller;

// A trace text of vp_Length bytes to the master processor.
void mms18_208S2M_Trace(u16 vp_Length, const char* pp_Text);

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// MMS module, and its reply rows (row k answers request k).
// The next step of the multimedia progress pictures.
void mms1_44RetrievingAnimation();
// The animated picture's next frame (its timer's expiry; nothing unless an
// animation runs).
void mms1_46DisplayAnimatedGif();

void mms0_0init();
void mms0_1bs(const t_mcc* pp_Mcc);
void mms0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void mms0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool mms0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void mms0_5task(const t_mcc* pp_Mcc);
enum : u8 { MMS_NB_CNF_ERR = 13 };
extern t_ce ga_mms_cnf_err_tab[MMS_NB_CNF_ERR];
// The module's scripts the framework starts.
extern const t_mcc mcc_mms_icon[], mcc_mms_look_flag[], mcc_mms_notification[], mcc_mms_notification_on[],
    mcc_mms_notification_view[], mcc_mms_general_information[], mcc_mms_terminate[],
    mcc_mms_notsupport_soundfile_display[];
// The box list's reload is not built yet: it ends at once.
extern const t_mcc ga_mms_mcc[2];
inline constexpr const t_mcc* mcc_mms_menu_msgbox_list_reload = &ga_mms_mcc[0];

struct st_mes;
// The running script awaits exactly this reply of the MMS processes.
bool mms3_50CheckBSRPMessage(const st_mes* pp_Mes);
// The MMS module's own handling of a message of its processes.
void mms3_51ProcessMessage(const st_mes* pp_Mes);

// The multimedia viewer's state the key waits read: message status (bits
// 1 and 2: a message is shown), display status (bit 1: the view scrolls),
// scroll position, page and view sizes, slide number and slide count.
extern u8 gv_MmsMsgStatus, gv_MmsDisplayStatus;
extern u16 gv_MmsScrollPosition, gv_MmsScrollPageSize, gv_MmsScrollViewSize, gv_NumSlide, gv_TotalSlide;
// The title of the message being played, drawn by the player's title bar.
enum : u16 { MMS_MSG_TITLE_SIZE = 56 };
extern char ga_MmsMsgTitle[MMS_MSG_TITLE_SIZE];
// The rows of the module's icon table (t_MmsIcon).
enum : u8 {
  ICON_MMS_DEFAULT_NO_IMAGE_THUMB = 0, ICON_MMS_THUMBNAIL_CURSOR, ICON_MMS_EDIT_MESSAGE_OFF, ICON_MMS_EDIT_MESSAGE_ON,
  ICON_MMS_EDIT_PICTURE_OFF, ICON_MMS_EDIT_PICTURE_ON, ICON_MMS_EDIT_PICTURE_ON_NOT, ICON_MMS_EDIT_PICTURE_FRAME,
  ICON_MMS_EDIT_SOUND_OFF, ICON_MMS_EDIT_SOUND_ON, ICON_MMS_EDIT_SOUND_ON_NOT, ICON_MMS_EDIT_SUBJECT_OFF,
  ICON_MMS_EDIT_SUBJECT_ON, ICON_MMS_INBOX_NOTI_READ_HIGH, ICON_MMS_INBOX_NOTI_READ_LOW,
  ICON_MMS_INBOX_NOTI_READ_NORMAL, ICON_MMS_INBOX_NOTI_UNREAD_HIGH, ICON_MMS_INBOX_NOTI_UNREAD_LOW,
  ICON_MMS_INBOX_NOTI_UNREAD_NORMAL, ICON_MMS_INBOX_RETRIVING, ICON_MMS_INBOX_READ_HIGH, ICON_MMS_INBOX_READ_LOW,
  ICON_MMS_INBOX_READ_NORMAL, ICON_MMS_INBOX_UNREAD_HIGH, ICON_MMS_INBOX_UNREAD_LOW, ICON_MMS_INBOX_UNREAD_NORMAL,
  ICON_MMS_INBOX_READ_REPLY_HIGH, ICON_MMS_INBOX_READ_REPLY_LOW, ICON_MMS_INBOX_READ_REPLY_NORMAL,
  ICON_MMS_OUTBOX_SENDING, ICON_MMS_OUTBOX_SENDING_FAIL, ICON_MMS_OUTBOX_SENT, ICON_MMS_OUTBOX_SENT_DELIVERED,
  ICON_MMS_DRAFTBOX_SENDING_HOLD, ICON_MMS_ETC_BROKEN_MSG, ICON_MMS_MEMORY_STATUS_BAR_SUB,
  ICON_MMS_MEMORY_STATUS_BAR, ICON_MMS_MEMORY_STATUS_TOTAL, ICON_MMS_RETRIEVING_PROGRESS_01,
  ICON_MMS_RETRIEVING_PROGRESS_02, ICON_MMS_ARROW_LEFT_OFF, ICON_MMS_ARROW_LEFT_ON, ICON_MMS_ARROW_RIGHT_OFF,
  ICON_MMS_ARROW_RIGHT_ON, ICON_MMS_ATTACHMENT, ICON_MMS_RETRY, ICON_MMS_END,
};
static_assert(ICON_MMS_ARROW_LEFT_OFF == 40 && ICON_MMS_RETRY == 45, "the icon table's rows");
struct IconTable_t;
// The row of an icon; null for a row not in the table.
const IconTable_t* mms1_00MmsIcon(u8 vp_Icon);
// Draws an icon at its own place with the raster mode (7: white is clear).
void mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTable(u8 vp_Icon, u8 vp_Mode);
// A non-empty title over the title background, the page arrows (both off
// for one page, both on with vp_Wrap, else off at the first and last page)
// and the title's bottom line.
void mms1_27LeftRightArrowTitle(const char* pp_Title, u32 vp_Current, u32 vp_Total, u8 vp_Wrap);
// The soft-key bar: two key texts (146 "Exit" shown as 148 "Back") cut to
// fit beside the page counter "current/total" (none for total 0);
// vp_Refresh 1 sends the bar to the display.
void mms1_1DisplayPageSoftKey(u16 vp_Left, u16 vp_Right, u32 vp_Current, u32 vp_Total, u8 vp_Refresh);
// The edited message's size in bytes; the play request's event type.
void mms3_65MmsSetMsgSize(u32 vp_Bytes);
u8 mms3_22CheckPlayEventType();
// Posts the engine's pending messages to the controller.
void mms3_104CallMmsctrDalPostMsg(u8 vp_Kind);
// Decodes frame vp_Frame (from 1) of a compressed picture of vp_Size bytes
// (object type 8, 9, 23 or 24) into RGB565 pixels at pp_Out (at least 34,816
// bytes); its width, height and duration through the pointers. 0 on
// success; else the error, with the 34 x 34 decoding-error picture in the
// buffer (22 and 0 x 0 for a null argument). vp_Release frees the codec's
// data afterwards.
s32 mmsdal1_17ConvertImageToLcd(const u8* pp_Data, u8* pp_Out, u16 vp_Frame, u8 vp_ImageType, u32 vp_Size,
                                u16* pp_Width, u16* pp_Height, u16* pp_Duration, u8 vp_ConvType, u8 vp_Release);

// The 34 x 34 picture shown for a picture that cannot be decoded, as
// RGB565 pixels low byte first (2312 bytes) into pp_Out.
enum : u16 { MMS_NO_IMAGE_SIDE = 34 };
void mms1_48GetMmsDecodingErrorImage(u8* pp_Out);
// The animated picture on screen: a private copy (one zero byte longer)
// decoded frame by frame.
struct t_MmsAnimatedGif {
  u32 v_ObjSize;
  u16 v_ImageType, v_NumOfFrames, v_Duration, v_FrameNo;
  u8* p_GifImageData;
  bool v_Started;
};
extern t_MmsAnimatedGif gv_MmsAnimatedGif;
// Converts frame 1 of a picture (object type 8, 9, 23, 24, 201) for the
// 128 x 90 work area into ga_GraphicBuffer2 and returns that buffer: its
// size through the pointers, 34 x 34 with the decoding-error picture after
// a failure (22 without data). A GIF of several frames is kept for its
// animation; any other picture's decoder data are freed at once.
u8* ConvertImageToBMP(const u8* pp_Data, u32 vp_Size, u8 vp_Type, u16* pp_Width, u16* pp_Height, s32* pp_Error);

// ---------------------------------------------------------------- for the session scheduler
// Message box shown (1 inbox view, 2 outbox view) and its icon refresh.
extern u8 gv_MmsMsgBoxLocation, gv_MsgboxRealTimeUpdate;
void mms3_90UpdateMsgBoxIcon();
void mms3_95ControlIcon();
// Marks a message in the receiving list (2: retrieving again).
void mms3_12SetRetrievingList(u32 vp_MessageId, u8 vp_Status);
// The module's general information (62: none), its last slave error, the
// idle pop-up flag and the message shown.
extern u8 gv_GeneralInformation, gv_IdleMMSPopUp;
extern u16 gv_SlaveError;
extern u32 gv_CurrentID;
// Tells the master processor that a send failed.
void mms18_46S2M_SendErr(u16 vp_Error);
u8 mms3_75IsMemoryFull();
// Unread messages the idle screen counts: the unread inbox messages less the
// automatic retrievals still pending at the scheduler (0 at the least).
u16 mms3_19CheckUnreadMessageNumber();
// The receive settings' message reception: 0 manual, 1 automatic, 2 reject.
u8 mms3_20CheckMessageReception();
// Messages in the store (the engine's count; 0 when it cannot tell).
u16 mms3_207GetNumberOfMsg();
// The UCS-2 address as UTF-8 up to its "/TYPE" suffix, at most
// min(vp_Max - 1, 55) bytes and a terminator in vp_Max bytes; the length.
enum : u8 { MMS_ADDRESS_UTF8_MAX = 55 };
u16 mms3_14GetAddressExceptType(const UCS2* pp_Address, char* pp_Out, u16 vp_Max);
// The editor's saved mode (6: a read reply is being written).
u8 mms3_79CheckReadReplyMessage();
// The WAP browser runs; the index was rebuilt; the handset is switching off.
extern u8 gv_BrowserActivated, gv_MemoryRecovered, gv_MmsIsPowerOff;
// The voice recorder's low-battery mark (1: its recording stopped on a low battery).
extern u8 gv_voice_lowbat_check;
// The MMS network process's activation table and its last fail code.
void mmsnet3_25UtilSetCancelID(u32 vp_MessageId, void* pp_Handle, u8 vp_Reserve);
u8 mmsnet3_8UtilGetNetFailCode();

// ---------------------------------------------------------------- transfer lists
// Messages in a transfer: the retrieving list (40), the receiving list (40)
// and the sending list (20); an entry is free at id 0xFFFFFFFF. The
// receiving and sending lists are guarded by semaphore 64.
enum : u8 { MMS_NB_RETRIEVING = 40, MMS_NB_SENDING = 20 };
enum t_MmsStatusType : u8 {
  MMS_IDLE = 0,
  MMS_NOTI_IND_RECEIVED_IMMEDIATE = 10,
  MMS_NOTI_IND_RECEIVED_DEFERRED = 11,
  MMS_NOTI_IND_RECEIVED_REJECTED = 12,
  MMS_RETRIEVING_IMMEDIATE = 20,
  MMS_RETRIEVING_DEFERRED = 21,
  MMS_NOTI_RESP_IND_IMMEDIATE = 22,
  MMS_NOTI_RESP_IND_DEFERRED = 23,
  MMS_NOTI_RESP_IND_REJECTED = 24,
  MMS_ACK_IND = 25,
  MMS_SENDING = 40,
  MMS_SENDING_CANCELLING = 41,
  MMS_SENDING_ALL_FALSE = 100,  // a command: clear the sending list
};
struct t_mms_notify_save {
  u32 v_MessageId;
  u32 v_Size;
  u16 v_MessageClass;
  u16 v_Status;
  u8 v_MutlitaskingFake;
  u8 v_MmsMessageStatus;
};
struct t_MmsRetrievingList {
  u32 v_MessageId;
  bool v_Status;
  u8 v_MmsStatusType;
  t_mms_notify_save s_SavedNotifySave;
  u8 v_MmsMessageStatus;
  u8 v_MutlitaskingFake;
  s16 v_NetworkActivate;
};
struct t_MmsSendingList {
  u32 v_MessageId;
  bool v_Status;
  u8 v_MmsStatusType;
  u8 v_MmsMessageStatus;
};
extern t_MmsRetrievingList ga_RetrievingList[MMS_NB_RETRIEVING], ga_ReceivingList[MMS_NB_RETRIEVING];
extern t_MmsSendingList ga_SendingList[MMS_NB_SENDING];
// 2: marks the id retrieving; 0: frees its entry; 1: frees both the
// retrieving and the receiving list (declared above).
bool mms3_13GetRetrievingStatus();
bool mms3_128CheckSendingListWithMessageId(u32 vp_MessageId);
bool mms3_129CheckReceivingListWithMessageId(u32 vp_MessageId);
bool mms3_130CheckRetrievingListWithMessageId(u32 vp_MessageId);
// Setters answer false when the id could not be stored (list full); the
// overflow is traced and reported, and nothing already listed changes.
bool mms3_98SetReceivingMmsStatus(u32 vp_MessageId, u8 vp_Type);
u8 mms3_100GetReceivingMmsStatus(u32 vp_MessageId);
bool mms3_108SetMmsMessageStatus(u32 vp_MessageId, u8 vp_Status);
u8 mms3_109GetMmsMessageStatus(u32 vp_MessageId);
bool mms3_99SaveNotifyInfo(u32 vp_MessageId, const t_mms_notify_save* pp_Info);
bool mms3_101GetNotifyInfo(u32 vp_MessageId, t_mms_notify_save* pp_Info);
bool mms3_123SetReceivingMultitaskingFake(u32 vp_MessageId, u8 vp_Fake);
u8 mms3_124GetReceivingMultitaskingFake(u32 vp_MessageId);
bool mms3_126SetReceivingNetworkActivate(u32 vp_MessageId);
bool mms3_127SetReceivingNetworkDeActivate(u32 vp_MessageId);
bool mms3_219GetReceivingStatus();
bool mms3_112SetSendingMmsStatus(u32 vp_MessageId, u8 vp_Type);
u8 mms3_113GetSendingMmsStatus(u32 vp_MessageId);
bool mms3_220GetSendingStatus();
bool mms3_221GetSendingStatusByID(u32 vp_MessageId);
u32 mms3_119GetMmsCancellingId(u32 vp_MessageId);
u8 mms3_110GetNumRetrieveWapSessionUse();
u8 mms3_111GetNumSendWapSessionUse();
// General Defense codes of the lists.
enum : u32 {
  MMS_GD_RETRIEVING_OVERFLOW = 0x7E030C00,
  MMS_GD_RETRIEVING_UNKNOWN = 0x7E030C01,
  MMS_GD_RECEIVING_OVERFLOW = 0x7E036200,
  MMS_GD_RECEIVING_IDLE_TWICE = 0x7E036201,
  MMS_GD_MESSAGE_STATUS_OVERFLOW = 0x7E036C00,
  MMS_GD_SENDING_OVERFLOW = 0x7E037000,
  MMS_GD_SENDING_IDLE_TWICE = 0x7E037001,
  MMS_GD_SENDING_CANCEL_UNKNOWN = 0x7E037002,
};

// ---------------------------------------------------------------- requests to the controller
// The engine's holder (task number, 0 none) and the MMI's pending flags,
// changed with interrupts masked; the engine's exit releases one waiting
// request per leave.
extern u8 v_TaskGetSem;
extern u8 gv_MmsWapMmsTaskPending;
extern u8 gv_MmsMmiSendPending;
extern u8 gv_MmsMmiSendPendingGeneral;
extern u8 gv_MmsMmiSendPendingWapGetSem;
extern u8 gv_MmsMmiSendPendingMediaGetSem;
enum : u32 { MMS_GD_SEM_DEADLOCK = 0x7E024800 };
// Blocks the MMI task on semaphore 66 while another task holds the engine
// or the controller is blocked on it; returns at once otherwise.
void mms2_72WaitForMmsTaskPending();

struct t_MMIEventStruct;
void mms2_1MapiMmsEditSaveReq();
void mms2_2MapiMmsGetTemplatesReq();
void mms2_3MapiMmsSetTemplatesReq();
void mms2_4MapiMmsAddTemplatesReq();
void mms2_5MapiMmsDeleteTemplatesReq();
void mms2_6MapiMmsctrTerminateReq();
void mms2_9MapiMmsctrDalPostMsg(u16 vp_Event, u16 vp_Param1, u32 vp_Param2, void* pp_Handle);
// The editor and viewer's document requests: create, open, play.
void mms2_12MapiMmsctrEVCreateDocReq(t_MMIEventStruct* pp_Handle);
void mms2_14MapiMmsctrEVOpenDocReq(t_MMIEventStruct* pp_Handle);
void mms2_18MapiMmsctrEVPlayMessageReq(t_MMIEventStruct* pp_Handle);
void mms2_24MapiMmsctrMMDeleteMessageReq(t_MMIEventStruct* pp_Handle);
void mms2_77MapiMmsctrMMDeleteNotiReq(t_MMIEventStruct* pp_Handle, u32 vp_MessageId);
void mms2_25MapiMmsctrMMBeginUpdateHeaderReq(u32 vp_MessageId);
void mms2_26MapiMmsctrMMCommitUpdateHeaderReq(t_MMIEventStruct* pp_Handle);
void mms2_38MapiMmsctrMMSendNotiReq();
void mms2_40MapiMmsctrTMGetMessageReq(t_MMIEventStruct* pp_Handle);
void mms2_41MapiMmsctrTMSendMessageReq(t_MMIEventStruct* pp_Handle);
void mms2_43MapiMmsctrTMGetMessageCancelReq(u32 vp_MessageId);
void mms2_44MapiMmsctrTMSendMessageCancelReq(u32 vp_MessageId);
void mms2_45MapiMmsctrTMProcessAckForMessageReq(t_MMIEventStruct* pp_Handle);

// ---------------------------------------------------------------- background sends and retrievals
// At most two transactions run at once, each on its record (free at id
// 0xFFFFFFFF) that the controller completes.
enum : u8 { MMS_NB_BACKGROUND = 2 };
extern u8 gv_SendingRetrievingCount;
// Index of the record holding the id; MMS_NB_BACKGROUND when none does.
u8 mms3_224GetEventHandleIndexByMessageID(u32 vp_MessageId);
// Starts a granted send (event 9) or retrieval (events 10 and 12) on a free
// record; 0 / false when none is free or the event is another.
u8 mms3_222DoBackgroundSend(u32 vp_MessageId, u8 vp_EventType);
bool mms3_223DoBackgroundRetrieve(u32 vp_MessageId, u8 vp_EventType, u8 vp_Status);
void mms3_77RetrievingAllMessagesCancel();
void mms3_78SendingAllMessagesCancel();

// ---------------------------------------------------------------- the master's MMS messages
// When set, the MMS side cuts data above 2048 bytes into messages of at
// most 2048 bytes itself; when clear, the link moves it as one block.
extern bool gb_MmsDpram;
// IPC code (9xxx) of a message-process code.
u16 mms18_71MsgProcessToIpcMsg(u16 vp_Process);
// An MMS message or data from the master; the data is copied during the
// call. 0 for a code the MMS module does not know.
u8 mms18_73IpcMsgToModule(u16 vp_Code, u16 vp_Status, u16 vp_CurrentFrame, u16 vp_TotalFrame, u32 vp_Size,
                          const u8* pp_Data);
// The master's MMS settings.
void mms18_221SetMsgProfile(u16 vp_CsdDisconnect, u16 vp_GprsDisconnect, const char* pp_ProfileName,
                            const char* pp_HomePage, const u8* pp_Apn, const char* pp_Login, const char* pp_Password,
                            const u8* pp_GatewayAddress, u8 vp_PreferredSetting);
void mms18_223SetSendingOption(u8 vp_DeliveryReport, u8 vp_AddressHiding, u8 vp_ReadReply, u8 vp_Priority,
                               u8 vp_Validity, u8 vp_DeliveryTime);
void mms18_225SetRetrievingOption(u8 vp_AnonymousReject, u8 vp_AdvertiseReject, u8 vp_ReportAllowed,
                                  u8 vp_HomeReception, u8 vp_RoamingReception);
