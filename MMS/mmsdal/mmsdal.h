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
const t_OperationDescriptor* mmsdal1_18DeleteAllMmsMsgbox(t_RtkObject* pp_Object);
void mmsdal1_18DeleteAllMmsMsgboxFiles();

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
