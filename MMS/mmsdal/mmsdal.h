// The messaging engine's device layer in the MMS task: the engine lock,
// delivery of engine events as kernel messages, the engine's private
// timers, its start on the static heap, clock values; the engine's files
// by file id and location, the platform file calls and the object manager.
// The engine's own entry points (mmsdevice.h) are defined here too.
#pragma once

#include "mmsdevice.h"
#include "mmstypes.h"
#include "rtke.h"

// ---- Kernel resources -------------------------------------------------------------

enum : u8 { MMS_SEM_DEVICE = 63, MMS_SEM_LIST = 64, MMS_SEM_WAP = 65, MMS_SEM_MMI = 66 };
enum : u8 { MMS_TASK_MMI = 15, MMS_TASK_WAP = 16, MMS_TASK_MMS = 27, MMS_TASK_MEDIA = 28, MMS_TASK_NET = 32 };

enum : t_OperationType {
  MMSDAL_TIMER_BASE = 0x4D06,  // + 8 x entry
  MMSDAL_POST_RTOS_MSG = 0x4D6B,
  MAPI_MMSCTR_DAL_INIT_REQ = 0x4D80,
  MMSDAL_DELETE_ALL_MSGBOX_REQ = 0x4DB0,
};

struct t_mms_post_rtos_msg {
  t_MsgHeader s_MsgHeader;
  s32 v_RTOSEventId;  // the engine queue's slot
  s32 v_EventId;      // unused
};

// ---- Shared flags (bytes; changed with interrupts masked) ------------------------

extern u8 v_TaskGetSem;      // task holding MMS_SEM_DEVICE, 0 none
extern u8 v_NumEntranceSem;  // its nesting depth
extern u8 gv_MmsWapMmsTaskPending;
extern u8 gv_MmsMmiSendPending;
extern u8 gv_MmsMmiSendPendingGeneral;
extern u8 gv_MmsMmiSendPendingWapGetSem;
extern u8 gv_MmsMmiSendPendingMediaGetSem;
extern u8 gv_MmsWapSessionError;
extern u8 v_MmsWapActivate;
extern u8 v_HandlingSession;

// ---- General Defense codes ------------------------------------------------------------

enum : u32 {
  MMSDAL_GD_WAP_ENTER = 0xE8000100,
  MMSDAL_GD_WAP_ENTER_SESSION = 0xE8000101,
  MMSDAL_GD_NESTING = 0xE8000102,
  MMSDAL_GD_LEAVE = 0xE8000200,
  MMSDAL_GD_TIMERS = 0xE8002600,
  MMSDAL_GD_KILL_UNKNOWN = 0xE8002700,
  MMSDAL_GD_ASSERT = 0xE8005C00,
  MMSDAL_GD_NOT_PROCESSED = 0xE8010300,
};

// ---- Private timers ----------------------------------------------------------------------

enum : u8 { MMS_NB_PRIVATE_TIMERS = 8 };
enum : u32 { MMS_TIMER_MIN_PERIOD = 150 };
struct t_MmsPrivateTimer {
  u32 v_Period;  // ms
  bool v_Periodic;
  u16 v_TimerID;  // kernel operation type of the entry
  bool v_IsRunning;
  EVT_HANDLE v_EventHandle;
  u32 v_TimerIdForBnx;
};
extern t_MmsPrivateTimer gs_MmsPrivateTimer[MMS_NB_PRIVATE_TIMERS];
extern u32 gs_RollingTimerId;
// The network process's one entry (its ids are its own; kept here until
// that process exists).
extern t_MmsPrivateTimer gs_MmsnetPrivateTimer;

// Kernel ticks of a period: (ms x 1000 / 4615) / 2 + 1.
u32 mmsdal1_15TimerTicks(u32 vp_Ms);
MDword DeviceMMSCreateTimer(MDword vp_Period, MBool vp_Periodic, EVT_HANDLE pp_Handle);
MBool DeviceMMSKillTimer(MDword vp_Id);

// ---- Engine heap and start -----------------------------------------------------------------

enum : u32 { MMS_CLIENT_HEAP_SIZE = 532480 };
extern u8 ga_MmsClientHeap[MMS_CLIENT_HEAP_SIZE];
extern u8* vp_HeapBase;
extern char al_MmsBnxAssertString[1024];
extern int gv_MmsBnxAssertLine;

// Process start: timers cleared (each entry's operation type assigned).
void mmsdal1_0InitPrivateTimer();
void mmsdal1_2InitAppilcation();
// Engine start: index recovery, heap, engine, transport HTTP, the start
// request to the MMI. True when the engine is up.
bool mmsdal1_10StartEngine();

// Handlers of the MMS process.
const t_OperationDescriptor* mmsdal1_3PostRTOSMsg(t_RtkObject* pp_Object);
const t_OperationDescriptor* mmsdal1_1ExpiryPrivateTimer(t_RtkObject* pp_Object);
// Empties the six message folders; answers the sender request + 1, or + 2
// with the first failure.
const t_OperationDescriptor* mmsdal1_18DeleteAllMmsMsgbox(t_RtkObject* pp_Object);
s32 mmsdal1_18DeleteAllMmsMsgboxFiles();  // the first file-helper failure, 0 none
struct t_mms_delete_all_msgbox_cnf {
  t_MsgHeader s_MsgHeader;
  V3_ESTATUS v_EStatus;
};

// Wait of the MMS task for the WAP side: 0, or 900 after a failure.
V3_ESTATUS mmsdal0_78WaitForEvents();

// Free functions of engine records: nothing (records in static data); the
// text of a safe string (a kernel block), its pointer cleared; the text and
// the safe string itself (both kernel blocks).
void mmsdal1_6DummyNullFunction(void* pp_Record);
void mmsdal1_8FreeMmsSafeString(void* pp_Safe);
void mmsdal1_9FreeDefServerMSafeString(void* pp_Safe);
// Restarts the hardware watchdog.
void DeviceDontTimeOut();

// ---- Clock ---------------------------------------------------------------------------------------

MDword DeviceGetSystemTick();
void DeviceMMSGetTime(MM_S_TIME_STAMP* pp_Stamp);
s16 DeviceGetTimeZone();
void mmsdal1_14GetCurrentDateAndTime(MM_S_TIME_STAMP* pp_Stamp);
// Expiry of a message sent now with a validity period of the send
// settings (0 1 h, 1 6 h, 2 12 h, 3 1 day, 4 1 week, 5 none: type 0).
void mmsdal1_13ComputeExpiryTime(u8 vp_Validity, MM_S_TIME_STAMP* pp_Stamp);
// The same from a given time (absolute stamp).
void mmsdal1_11ComputeDateAndTime(const MM_S_TIME_STAMP* pp_Now, u8 vp_Validity, MM_S_TIME_STAMP* pp_Stamp);

// ---- Locations and platform file calls -----------------------------------------------------

enum : u8 { MMS_LOCATION_END = 23, MMS_DIR_NONE = 30, MMS_LOCATION_PAIRS = 21 };
enum : u8 { MMS_LOCATION_INBOX = 1, MMS_LOCATION_ROOT = 20 };
struct t_mms_DirIdMapping {
  u8 v_Location;
  u8 v_DirIndex;
};
extern const t_mms_DirIdMapping gv_CnvDirIdMappingTable[MMS_LOCATION_PAIRS];
u8 GetTfsFileDirIndex(u8 vp_Location);
u8 GetMmsClientFileDirIndex(u8 vp_DirIndex);
// File-helper result to engine status.
V3_ESTATUS CnvErrStatus(s32 vp_Result);
extern s32 gv_MmsFfsLastResult;  // raw helper result of the last call

V3_ESTATUS FFS_ReadFile(u8 vp_Location, const UCS2* pp_Name, MByte* pp_Buffer, MDword vp_Size);
V3_ESTATUS FFS_CreateFile(u8 vp_Location, const UCS2* pp_Name, const MByte* pp_Data, MDword vp_Size);
V3_ESTATUS FFS_ModifyFile(u8 vp_Location, const UCS2* pp_Name, const MByte* pp_Data, MDword vp_Size);
V3_ESTATUS FFS_DeleteFile(u8 vp_Location, const UCS2* pp_Name);
V3_ESTATUS FFS_GetFileSize(u8 vp_Location, const UCS2* pp_Name, MDword* pp_Size);
V3_ESTATUS FFS_GetFreeFileSpace(MDword* pp_Size);
V3_ESTATUS FFS_MoveFile(u8 vp_From, u8 vp_To, const UCS2* pp_Old, const UCS2* pp_New);

// Blocks of the dynamic pool 27 for the device layer's records and
// buffers, aligned for host pointers; null when the pool has none.
void* mmsdal2_2Take(u32 vp_Bytes);
void mmsdal2_3Release(void* pp_Block);

// ---- Engine file interface ---------------------------------------------------------------------

enum : u8 { MMS_FILE_NAME_CHARS = 44 };
struct FILE_INFO {
  FS_FILE_ID fileId;
  u8 location;
  UCS2 filename[MMS_FILE_NAME_CHARS];
  MByte* pData;
  MByte* pDataPtr;
  FS_MODE_FLAGS mode;
  bool create;
  MDword size;
  MDword allocatedSize;
  bool modified;
  FILE_INFO* pNext;
  FILE_INFO* pPrev;
};
struct FS_INFO {
  FILE_INFO* pHead;
  FILE_INFO* pTail;
};
// The file's name: decimal digits of a non-zero id, else the name given,
// else "Untitled" (at most 43 characters and the terminator).
void mmsdal2_0FileName(FS_FILE_ID vp_Id, const UCS2* pp_Name, UCS2* pp_Out);
V3_ESTATUS NFS_CloseFileHandle(FS_FILE_ID vp_Handle);
V3_ESTATUS NFS_ReadFileByHandle(FS_FILE_ID vp_Handle, MByte* pp_Data, MDword vp_Count, MDword* pp_Read);
// Open records now (the lists have no lock: engine task only).
u32 mmsdal2_1OpenFiles();

// ---- Object manager ---------------------------------------------------------------------------------

struct OBJECT_INFO {
  u8 directoryId;
  UCS2 pFileName[MMS_FILE_NAME_CHARS];
  MDword objId;
  OBJECT_INFO* pNext;
  OBJECT_INFO* pPrev;
};
struct OM_INFO {
  MDword objId;  // next id, from 3
  OBJECT_INFO* pHead;
  OBJECT_INFO* pTail;
};
extern bool Is_OmInitialize;
V3_ESTATUS OM_Initialise();
V3_ESTATUS OM_Closedown();
V3_ESTATUS EV_InsertObjectByName(u8 vp_Location, const UCS2* pp_Name);
const OBJECT_INFO* OM_GetFileInfo(MDword vp_Id);
V3_ESTATUS OM_StoreObjectAsync(EVT_HANDLE pp_Handle, void* pp_Item, void* pp_Attrib);
V3_ESTATUS OM_ListObjectsByParam(u32 vp_Conditions, void* pp_List);
V3_ESTATUS OM_DeleteObjectAsync(EVT_HANDLE pp_Handle, MDword vp_Id);
V3_ESTATUS DeviceOM_GetAttribByName(u8 vp_Location, const UCS2* pp_Name, MDword vp_Id, Q7_S_OBJECT_ATTRIB** pp_Out);
V3_ESTATUS DeviceOM_RetrieveObjectByName(u8 vp_Location, const UCS2* pp_Name, Q7_S_OBJECT_ITEM** pp_Out);
// The engine's form of a media name: every character of the narrowed
// name that is not one UTF-8 byte becomes "_"; answers the characters.
u8 convertChineseMediaNameToUnderline(const UCS2* pp_Name, UCS2* pp_Out);
// Object type of a media file by its name's extension.
Q7_E_OBJECT_TYPE DeviceOM_GetObjectType(const UCS2* pp_Name);

// ---- Configuration, retrieval and notification indications -----------------------------------

enum : t_OperationType {
  MAPI_MMSCTR_GENERAL_INFORMATION_IND = 0x4D63,
  MAPI_MMSDAL_NOTIFY_IND = 0x4D73,
  MAPI_MMSDAL_NOTIFY_MSG_CHANGE_IND = 0x4D8B,
  MAPI_MMSDAL_BEGIN_RETRIEVAL_IND = 0x4D93,
  MAPI_MMSDAL_END_RETRIEVAL_IND = 0x4D9B,
  MAPI_MMSDAL_BEGIN_ACK_IND = 0x4DA3,
  MAPI_MMSDAL_END_ACK_IND = 0x4DAB,
  MAPI_MMSDAL_DELETENOTI_IND = 0x4DCB,
  MAPI_MMSDAL_NOTSUPPORT_SOUNDFILE_IND = 0x4DE3,
};
struct t_mms_notsupport_soundfile_ind {
  t_MsgHeader s_MsgHeader;
};
struct t_mms_notify_ind {
  t_MsgHeader s_MsgHeader;
  u32 v_MessageId;
  u32 v_Size;
  u8 v_MessageClass;
  V3_ESTATUS v_Status;
  u8 v_MutlitaskingFake;
  u8 v_MmsMessageStatus;
};
struct t_mms_id_ind {  // change, begin retrieval, begin ack, delete notification
  t_MsgHeader s_MsgHeader;
  u32 v_MessageId;
};
struct t_mms_id_status_ind {  // end retrieval, end ack
  t_MsgHeader s_MsgHeader;
  u32 v_MessageId;
  V3_ESTATUS v_EStatus;
};
enum t_MMIGerneralInformationType : u8 {
  MMI_AUTO_RETRIEVING_FAIL = 3,
  MMI_RETRIEVING_FAIL_MEM_FULL = 4,
  MMI_MAX_MSG_NUM_OVER = 5,
  MMI_DELIVERY_REPORT = 6,
};
struct t_mms_general_information_ind {
  t_MsgHeader s_MsgHeader;
  u32 v_MessageId;  // 0: no message
  u8 v_GeneralInformationType;
  V3_ESTATUS v_EStatus;
};

// Multitasking modes of a received message (its message statuses are in
// mmsbox.h, the retrieval conditions in tmmanager.h).
enum t_MmsMultitasking_fake : u8 {
  MMS_MULTITASKING_FAKE_NONE = 0,
  MMS_MULTITASKING_FAKE_AUTO_ON_AUTO = 1,
  MMS_MULTITASKING_FAKE_AUTO_ON_MANUAL = 2,
  MMS_MULTITASKING_FAKE_MANUAL_ON_AUTO = 3,
  MMS_MULTITASKING_FAKE_MANUAL_ON_MANUAL = 4,
};
enum : u8 { MMS_RECEPTION_MANUAL = 0, MMS_RECEPTION_AUTOMATIC = 1, MMS_RECEPTION_REJECT = 2 };

enum : u32 {
  MMSDAL_GD_SAVE_IMMEDIATE = 0xE8002E00,
  MMSDAL_GD_SAVE_DEFERRED = 0xE8002E01,
  MMSDAL_GD_SAVE_REJECTED = 0xE8002E02,
  MMSDAL_GD_ACTIVATE_COUNT = 0xE8003D01,
  MMSDAL_GD_BEGIN_ACK = 0xE8003F00,
  MMSDAL_GD_BEGIN_ACK_OTHER = 0xE8003F01,
  MMSDAL_GD_END_ACK = 0xE8004000,
  MMSDAL_GD_END_ACK_OTHER = 0xE8004001,
  MMSDAL_GD_END_ACK_FAIL = 0xE8004002,
  MMSDAL_GD_END_ACK_FAIL_OTHER = 0xE8004003,
  MMSDAL_GD_BEGIN_RETRIEVAL = 0xE8004100,
  MMSDAL_GD_BEGIN_RETRIEVAL_OTHER = 0xE8004101,
};

// The recipient of the last delivery report (UTF-8, without its type).
enum : u8 { MMS_GENERAL_INFO_CHARS = 64, MMS_DELIVERY_ADDRESS_MAX = 51 };
extern char ga_GeneralInformationString[MMS_GENERAL_INFO_CHARS];
// The server URL of an MMS profile as the engine gets it: at most 80
// characters of the home URL, "http://" when it is empty.
enum : u8 { MMS_SERVER_URL_MAX = 80 };
u8 mmsdal5_0ServerUrl(u8 vp_Profile, char* pp_Out);
// MCC and MNC of the stored IMSI (parameter block 0x0F4B) in the network
// code layout: MCC d2 d1 F d3; MNC d5 d4 F d6 for three-digit networks
// (MCC 302, 310 to 316, and 001 with MNC 01x), else the IMSI byte d5 d4.
enum : u16 { MMS_BLOCK_IMSI = 0x0F4B };
void DeviceGetMccAndMnc(u16* pp_Mcc, u16* pp_Mnc);

// ---- Data sessions -----------------------------------------------------------------------------

enum : u32 { MMS_SESSION_BASE_MEMORY = 71680, MMS_SESSION_MEMORY = 51200 };
enum : u8 { MMS_MAX_WAP_SESSIONS_IN_USE = 19, MMS_MAX_SCHEDULER_SESSIONS = 20 };
// v_NumWapActivate, gv_AllWapSessionReleased and gv_wntDcmError are the
// network utilities' (mmsnetutil.h).
extern u8 gv_MmsNumWapSession;
extern bool gv_MmsWapSessionClosePending;
extern EVT_HANDLE gv_NetworkActivateEvtHandle;
extern u16 v_LastRetrieveMsgID;

// ---- Notification queue (controller, task 27) ---------------------------------------------------

enum : t_OperationType { F_MNOTI_TIMER = 0x4D4E };
enum : u8 { MMS_NOTI_QUEUE = 50, MMS_NOTI_SECOND_MAX = 141, MMS_WAP_SEGMENT_MAX = 160 };
enum : u16 { MMS_NOTI_SIZE = 280 };
enum : u16 { MMS_NOTI_TICKS_SHORT = 109, MMS_NOTI_TICKS_LONG = 1084 };
enum : u8 { MMS_INIT_NOTI = 0, MMS_NOTI_SEND_MASTER = 1, MMS_NOTI_RECEIVE_CNF = 2 };
// Rounds of the short timer a handed-over head waits for the master's
// take-over before the handset's own engine gets it (about 10 s).
enum : u8 { MMS_NOTI_MASTER_ROUNDS = 10 };
struct t_MNotiQueue {
  u16 v_DatagramRefNo;
  bool v_ThisIsLastWAPPush;
  s32 v_DataOffset;
  u8 a_NotiQueue[MMS_NOTI_SIZE];  // free when byte 0 is 0
  u8 v_NotiSendCNF;
  u8 v_SegmentsIn;  // segments stored, in order from 1
  u8 v_Rounds;      // timer rounds since it was handed over
};
struct t_SecondNoti {
  char MNotiPDU[MMS_NOTI_SECOND_MAX];
  u8 PDULength;
  u16 DatagramRefNo;
  u8 TotalSegment;
  u8 SegmentCount;
};
extern t_MNotiQueue MNotiQueue[MMS_NOTI_QUEUE];
extern t_SecondNoti gv_SecondNoti;
extern bool gv_NotiReverse;
extern u8 gv_MNotiPostBuf[MMS_NOTI_SIZE];
extern u8* gv_NotiPointer;
enum : u32 {
  MMSDAL_GD_NOTI_SEGMENT = 0xE8010400,  // a segment with bad counts or length
  MMSDAL_GD_NOTI_OVERFLOW = 0xE8010401,  // first segment, all 50 entries in use
  MMSDAL_GD_NOTI_TOO_LONG = 0xE8010402,  // a notification beyond its buffer
};

// Results of an enqueue (for tests and the fuzz target).
enum t_MNotiResult : u8 {
  MNOTI_APPENDED = 0,   // stored, not complete
  MNOTI_COMPLETE,       // the entry is complete
  MNOTI_PARKED,         // parked in gv_SecondNoti
  MNOTI_DROPPED,        // bad segment, queue full or overflow
};
// Clears the queue, the parked segment and the flags (process start).
void mmsctr2_8InitMNotiQueue();
// Enqueues one segment; starts the timer when an entry completes.
t_MNotiResult mmsctr2_10EnQueueMNoti(const u8* pp_Data, u8 vp_Length, u16 vp_Ref, u8 vp_Total, u8 vp_Number);
// Handlers of APPI_SMS_RECEIVE_MSG_WAP_IND (from the SMS supervisor) and of
// F_MNOTI_TIMER.
const t_OperationDescriptor* mmsctr2_9DeviceReceiveMNoti(t_RtkObject* pp_Object);
const t_OperationDescriptor* mmsctr2_14DevicePostMNoti(t_RtkObject* pp_Object);
// The MMI took the head over (its answer 54).
void mmsctr2_23SetClearQueueMNotiInd();
// A notification was processed: the 1 s timer when a complete one waits.
void mmsctr2_21CheckOtherMNoti();
bool mmsctr2_22CheckDeliveryReport(u8 vp_Index);
// Removes the head when it is taken over; restarts the timer.
void mmsctr2_20ClearQueueMNoti();

// A pushed notification to the engine (not with 30 stored messages, after
// an index rebuild, while the task waits for WAP, or while switching off).
void MmsHandlePushMsg(const MByte* pp_Buf, MInt32 vp_Size);
enum : u16 { MMS_MAX_STORED_MESSAGES = 30 };

// ---- Image types of the MMS screens ------------------------------------------------------------
enum t_MmsCompressedImageType : u8 {
  MMS_IMAGE_TYPE_JPG = 0,
  MMS_IMAGE_TYPE_GIF = 1,
  MMS_IMAGE_TYPE_WBMP = 2,
  MMS_IMAGE_TYPE_PNG = 3,
  MMS_IMAGE_TYPE_BMP = 4,
};
// The engine's object type of an image type (8, 9, 23, 24, 201; 0 for none).
Q7_E_OBJECT_TYPE mmsdal5_4ObjectTypeOfImage(u8 vp_Type);
// Measures a picture of vp_Size bytes by its header: true with its size.
bool mmsda5_0AnalyzeImageHeader(u8 vp_Type, const u8* pp_Data, u32 vp_Size, V3_MSize* pp_Size);
// The codec data of the last picture converted for the screen.
extern void* gp_ImageCodecInfo;
// Releases a picture's codec data and empties the holder. The type is an
// image type (0 to 4) or the engine's object type (8, 9, 23, 24, 201);
// others answer V3_ENotSupported and release nothing.
V3_ESTATUS mmsdal5_5ImageDeallocate(void** pp_CodecInfo, u16 vp_Type);

// ---- Display ---------------------------------------------------------------------------------
// Display status bits (gv_MmsDisplayStatus): granted, scroll bar shown,
// full title to be drawn.
enum : u8 { MMSDAL_DISPLAY_GRANTED = 0x1, MMSDAL_DISPLAY_SCROLL = 0x2, MMSDAL_DISPLAY_FULL_TITLE = 0x4 };
// The last slide's title showed the attachment clip.
extern bool gv_SlideHasAttatchment;
// The title at the end of a play: the melody stopped, "play ended" between
// the last slide's arrows; the next title is drawn in full.
void mmsdal1_26DisplayEndingTitle();
// The client area: rows 21 to 110, 128 pixels wide or 124 beside the bar.
enum : s16 { MMS_CLIENT_TOP = 21, MMS_CLIENT_BOTTOM = 110, MMS_CLIENT_ROWS = 90, MMS_CLIENT_W_SCROLL = 124 };
// Bit-structure flags: pixels low byte first, a transparency colour used.
enum : u8 { MMS_BITS_DISPLAY_ORDER = 0x1, MMS_BITS_TRANSPARENT = 0x2 };
enum : u16 { MMS_ERROR_PICTURE_SIDE = 34 };
extern u16 gv_MmsCurrentPenColour;
extern COLOR gv_MmsBackBroundColour;
COLOR DeviceMMSGetColour();
// Draws a line of text at x + 2 (DeviceMMSDrawText); the characters drawn.
MUint mmsdal5_1DrawText(const V3_MPoint* apPoint, const UCS2* apText, MUint aCount, u8 aStyle, const COLOR* apColour);
// A picture's size scaled into the maximum by the rule; 16 for a zero size.
V3_ESTATUS mmsdal5_2ScaleSize(V3_MSize* apOut, V3_MSize aImage, V3_MSize aMax, Q7_E_IMAGE_SCALE_RULE aRule);

// ---- Pictures for the MMS screens ----------------------------------------------------------
// Screen kinds of a conversion and their boxes: thumbnails 30 x 24 (1) and
// 40 x 36 (5), saving and wallpaper 128 x 97 (3, 4), preview beside the
// scroll bar 124 x 90 (6), else 128 x 90.
enum t_MmsImageConvertToLcd : u8 {
  MMS_CONVERT_TO_THUMB_32X32 = 0,
  MMS_CONVERT_TO_THUMB_40X39 = 1,
  MMS_CONVERT_TO_PREVIEW = 2,
  WAP_CONVERT_FOR_SAVING = 3,
  MMI_CONVERT_TO_WALLPAPER = 4,
  MMS_CONVERT_TO_THUMB_40X36 = 5,
  MMS_CONVERT_TO_PREVIEW_WITH_SCROLLBAR = 6,
};
enum : u32 { MMS_CONVERT_BUFFER = 34816 };
// The size of the last picture measured for a conversion.
extern u16 gv_RealWidth, gv_RealHeight;
// The picture fitted into the box in proportion (a zero size takes the box;
// a smaller picture keeps its size).
void mmsdal1_23MmsImageScaledSize(V3_MSize vp_Image, V3_MSize vp_Box, V3_MSize* pp_Out);
// Decodes frame vp_Frame of a JPEG, GIF, WBMP or PNG picture fitted into the
// box of vp_ConvType into pp_Out (cleared first; MMS_CONVERT_BUFFER bytes,
// RGB565 low byte first, transparent pixels white): 0 with its size; 22 for
// a picture over 320 x 240 or of a zero size; else the codec's result, the
// buffer cleared. The codec's data stay in gp_ImageCodecInfo.
s32 mmsdal1_25ImageConvertUseSoftwareDecoder(const u8* pp_Data, u8* pp_Out, u16 vp_Frame, Q7_E_OBJECT_TYPE vp_Type,
                                             u32 vp_Size, u16* pp_Width, u16* pp_Height, u16* pp_Duration,
                                             u8 vp_ConvType);
// mmsdal1_17ConvertImageToLcd (declared in mms.h for the MMI's callers)
// wraps it with the object type as a byte and the decoding-error picture.

// ---- Media types -------------------------------------------------------------------------------
// The class of a type (1 image, 2 video, 3 sound, 4 text, 5 multipart, 0 none).
u8 DeviceGetObjectClass(Q7_E_OBJECT_TYPE aeType);
// The type of a file name by its extension after the last "." (any case);
// 0 without a dot or a known extension.
// The content-type table that DeviceDecodeMimeType answers from; its last
// row is the default {0xFF, 0, ""}.
extern const MIME_S_CONT_TYPE_TABLE q7_ContentTypes[];
extern const unsigned q7_ContentTypesCount;
Q7_E_OBJECT_TYPE mmsdal1_36GetObjectFileType(const char* pp_Name);
Q7_E_OBJECT_TYPE GetObjectFileType(const char* pp_Name);
// The type's extension with its dot into pp_Out (7 bytes); its length, 0 for none.
u8 mmsdal1_37GetFileExtension(Q7_E_OBJECT_TYPE vp_Type, char* pp_Out);
u8 GetFileExtName(Q7_E_OBJECT_TYPE vp_Type, char* pp_Out);

// ---- Melodies ----------------------------------------------------------------------------------
// A melody is being played for the engine.
extern bool gv_MmsMelodyIsPlaying;
// Hands the sound to the MMS media process (the format found in the data
// replaces the engine's for iMelody, AMR, MIDI and SMAF); a sound other
// than MIDI in a confirmed play tells the MMI once. The melody id: 1 to
// 255 in turn. The data stay the engine's until the termination event.
u8 DeviceMMSPlayMelody(Q7_E_OBJECT_TYPE aeType, const MByte* apData, MDword adwSize, EVT_HANDLE ahEvt);
void DeviceMMSCancelMelody(u8 vp_Id);
MBool DeviceStopMelody();
