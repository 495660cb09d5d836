// Operating-system interface of the flash file system: per-task state,
// memory, semaphores, packed date and time, name checks, and the NOR driver
// of volume "app" whose flash operations run in the parameter-store process
// FMM, one at a time.
#pragma once

#include "rtkgener.h"
#include "rtkproc.h"

// ---- Per-task state ---------------------------------------------------------

struct t_tffsal_taskenv {
  u32 cwd[2];  // (volume record, directory entry) as opaque words; 0 = none
  s32 error;   // error number of the task's last failed call
};
enum : u32 { TFFSAL_NB_TASKENV = 256 };
extern t_tffsal_taskenv tffsenv[TFFSAL_NB_TASKENV];

u8 getTaskId();
void FsReadCWD(u32* pp_Word1, u32* pp_Word2);
void FsSaveCWD(u32 vp_Word1, u32 vp_Word2);
void FsGetId(u16* pp_UserId, u16* pp_GroupId);
// Error number of the calling task.
void tffsal_SetErrno(s32 vp_Error);
s32 tffsal_Errno();

// Error numbers.
enum : s32 {
  FFS_EPERM = 1,
  FFS_ENOENT = 2,
  FFS_EIO = 5,
  FFS_EINVAL_STRUCT = 6,
  FFS_ENXIO = 6,
  FFS_EBADF = 9,
  FFS_ENOMEM = 12,
  FFS_EACCES = 13,
  FFS_EFAULT = 14,
  FFS_EBUSY = 16,
  FFS_EEXIST = 17,
  FFS_EXDEV = 18,
  FFS_ENOTDIR = 20,
  FFS_EISDIR = 21,
  FFS_EINVAL = 22,
  FFS_EMFILE = 24,
  FFS_ENOSPC = 28,
  FFS_EROFS = 30,
  FFS_ERANGE = 34,
  FFS_ENAMETOOLONG = 38,
};

// A name that would leave its directory ("." or ".." as a path component,
// or an empty component) is refused: 1 refused, 0 accepted. With
// vp_IgnoreLast the last component is not checked.
int InvalidNameFFS(const char* pp_Name, int vp_IgnoreLast);

// ---- Memory -------------------------------------------------------------------

void* mallocAL(u32 vp_Size);
void* callocAL(u32 vp_Nelem, u32 vp_Elsize);
void freeAL(void* pp_Ptr);
void* reallocAL(void* pp_Ptr, u32 vp_Size);
// Blocks of the kernel's dynamic pool 27 (the pools must be started); a
// pool that cannot serve raises the kernel's error report and gives null.
// Bytes of the pool in use now, block headers included.
u32 tffsal_MemInUse();

// ---- Semaphores ---------------------------------------------------------------

typedef u8 SEM;
typedef u32 TASK;
struct t_tffsal_SemName {
  char name[15];
  u8 v_Sem;
};
extern const t_tffsal_SemName a_ListOfSems[];
enum : u8 { TFFSAL_SEM_DONE = 10 };  // completion of a flash request

// General Defense codes (blocking).
enum : u32 {
  TFFSAL_GD_SEM_COUNT = 0x4D040000,
  TFFSAL_GD_SEM_MODE = 0x4D040001,
  TFFSAL_GD_SEM_NAME = 0x4D040002,
};

SEM semCreate(const char* ap_Name, s32 vp_Count, s32 vp_Mode);
int semPend(SEM vp_SemId, s32 vp_WaitOpt);
void semPost(SEM vp_SemId);
void semDelete(SEM vp_SemId);

// ---- Time ---------------------------------------------------------------------

struct t_ClkDateTime {
  u8 v_Year;  // two digits
  u8 v_Month;
  u8 v_Date;
  u8 v_Day;
  u8 v_Hour;
  u8 v_Minute;
  u16 v_dummy;  // seconds
};
// The clock read by timeAL (the real-time clock process installs it);
// without one every time is 0.
typedef void (*t_tffsal_ClockRead)(t_ClkDateTime* pp_Now);
void tffsal_SetClock(t_tffsal_ClockRead pp_Read);

// Packed date and time: bits 0-4 hour, 5-10 minute, 11-15 seconds/2,
// 16-21 year-1980, 22-26 month, 27-31 day; 0 when out of range.
u32 tffsal_PackTime(const t_ClkDateTime& rp_Now);
u32 timeAL(void* pp_Loc);
void diagnostics(const char* pp_Format, ...);

// ---- NOR flash requests -------------------------------------------------------

// Request body (after the 8-byte kernel header on the target).
struct t_TFFSData {
  void* buffer;
  void* vol;
  u32 addr;
  s32* result;
  u16 reserved1;
  u8 u8v;
  u8 reserved2;
};

enum : u16 {
  MOBI_TFFS_READ_PAGE_REQ = 0x7283,
  MOBI_TFFS_WRITE_BYTE_REQ = 0x728B,
  MOBI_TFFS_WRITE_PAGE_REQ = 0x7293,
  MOBI_TFFS_ERASE_BLOCK_REQ = 0x729B,
  MOBI_TFFS_PAGE_ERASE_CHK_REQ = 0x72A3,
  MOBI_TFFS_ERASE_TIMER = 0x7226,
};
enum : u16 { TFFSAL_FMM_PROCESS = 35 };

// 1 while FMM's own task uses the file system: requests then run at once.
extern u32 TAT_Mode;

// Delivers a request to FMM's task (the kernel message to process 35);
// FMM runs the matching htf0_ handler, which produces semaphore 10. Without
// a delivery installed the request runs at once in the caller's task.
typedef void (*t_tffsal_FmmPost)(u16 vp_Operation, t_TFFSData* pp_Request);
void tffsal_SetFmmPost(t_tffsal_FmmPost pp_Post);

int write_byte(u32 vp_Addr, u8 vp_Data, void* pp_Vol);
int write_page(void* pp_Buffer, u32 vp_Addr, void* pp_Vol);
int read_page(void* pp_Buffer, u32 vp_Addr, void* pp_Vol);
int page_erased(u32 vp_Addr, void* pp_Vol);
int erase_block(u32 vp_Addr, void* pp_Vol);

// ---- FMM side: NOR callbacks and request handlers -------------------------

enum : u32 {
  DTF_GD_WRITE_PAGE = 0x41000101,
  DTF_GD_MOUNT = 0x41000501,
  DTF_ERASE_FIRST_TICKS = 131,
  DTF_ERASE_RETRY_TICKS = 11,
  DTF_ERASE_RETRIES = 50,
};
enum : u32 { DTF_PAGE = 256 };

s32 dtf0_0write_byte(u32 vp_Addr, u8 vp_Value, void* pp_Vol);
s32 dtf0_1write_page(void* pp_Source, u32 vp_Addr, void* pp_Vol);
s32 dtf0_2read_page(void* pp_Dest, u32 vp_Addr, void* pp_Vol);
s32 dtf0_3erase_block(u32 vp_Addr, void* pp_Vol);
s32 dtf0_4page_erased(u32 vp_Addr, void* pp_Vol);

// Handlers that FMM runs for the requests in its idle and TAT states.
void htf0_1ReadPageReq(const t_TFFSData* pp_Req);
void htf0_2WriteByteReq(const t_TFFSData* pp_Req);
void htf0_3WritePageReq(const t_TFFSData* pp_Req);
void htf0_5EraseCheckReq(const t_TFFSData* pp_Req);
// Starts the erase and remembers the request (one at a time). FMM then
// starts timer MOBI_TFFS_ERASE_TIMER with DTF_ERASE_FIRST_TICKS and waits in
// its erase-timer state.
void htf0_4EraseBlockReq(const t_TFFSData* pp_Req);
// On the timer: 0 when the request is answered (FMM goes back to the state
// it left), else the ticks to restart the timer with.
u32 htf0_6EraseTimerHandler();

// ---- The requests as FMM's messages -------------------------------------------

// Message of a request: kernel header, then the request body.
struct t_tffsal_FmmReq {
  t_MsgHeader s_Header;
  t_TFFSData s_Data;
};
// Delivery through FMM's mailbox (install with tffsal_SetFmmPost once FMM
// runs): the message goes to process 35 with FMM as sender.
void tffsal_SendToFmm(u16 vp_Operation, t_TFFSData* pp_Request);

// Rows for FMM's idle and TAT states, each {{handler}, RTK_STATE_FROM_HANDLER,
// operation}: the page requests answer at once and stay; the erase request
// enters s_EraseTimer, which handles only the erase timer, defers every
// other message and returns to the state the erase was asked in.
const st_OperationDescriptor* htf0_1ReadPageReqFsm(t_RtkObject* pp_Object);
const st_OperationDescriptor* htf0_2WriteByteReqFsm(t_RtkObject* pp_Object);
const st_OperationDescriptor* htf0_3WritePageReqFsm(t_RtkObject* pp_Object);
const st_OperationDescriptor* htf0_4EraseBlockReqFsm(t_RtkObject* pp_Object);
const st_OperationDescriptor* htf0_5EraseCheckReqFsm(t_RtkObject* pp_Object);
const st_OperationDescriptor* htf0_6EraseTimerHandlerFsm(t_RtkObject* pp_Object);
extern const t_OperationDescriptor s_EraseTimer[];
