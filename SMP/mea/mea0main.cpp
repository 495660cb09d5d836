// The media area manager: start, requests, directory walks and shut-down.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "gfl.h"
#include "henmsg.h"
#include "mea.h"
#include "upvi.h"

// Mounts the flash volume, creates the directories of the application table, then answers requests
// about them until an ordered shut-down unmounts the volume. The process has four states, each a
// table of rows that bind an operation to a handler: start, idle, waiting for the directory
// owners, and shut down. A handler returns the next table, or nullptr to stay in the present one.
// The size requests share Walk, which adds up a directory tree, and their replies go to the sender
// of the message in hand. Shut-down spans several messages, so its requester and its two counters
// are kept in statics.
extern const t_OperationDescriptor ar_mea_Init[];
extern const t_OperationDescriptor a_mea_Idle[];
extern const t_OperationDescriptor a_mea_ShutDownAppli[];
extern const t_OperationDescriptor a_mea_ShutDown[];

namespace {
constexpr u8 kModule = 0xE5;
constexpr char kVolume[] = "app";
constexpr u8 kMaxDepth = 8;
// One identity is used for both start and stop, so AppliCnf cancels the very timer that
// ShutDownReq started.
constexpr t_TimerID kShutDownTimer = rtk_TimerIdentity(0, PROCESS_MEA, MEA_SHUT_DOWN_TIMER);

// Kept from ShutDownReq until Unmount, because the message in hand at that point can be an owner's
// confirmation or the timer.
t_ProcessIdentity s_ShutDownRequester;
// Owners asked and confirmations received; the wait ends when the second reaches the first.
u8 v_NbProcess, v_NbProcessRsp;

t_ProcessIdentity Me() { return rtk_MakeIdentity(0, PROCESS_MEA); }
const t_MsgHeader* Msg(t_RtkObject* o) { return o->u_ReceivedObj.p_MessageAddress; }

// The length includes the zero, so the block is a complete string. The result is nullptr when the
// pool gives no memory.
char* Copy(const char* s) {
  const size_t n = std::strlen(s) + 1;
  char* c = static_cast<char*>(RtkGetMemory(static_cast<u16>(n)));
  if (c != nullptr) std::memcpy(c, s, n);
  return c;
}

// Select 1 goes with file-layer failures (3, 5 and 6 from Walk, 8 for the volume status, 9 for the
// format), select 0 with the other refusals.
void Error(const t_MsgHeader* m, t_OperationType op, u8 sel, u8 cause) {
  t_mea_MapiErr e{};
  e.v_CauseSelect = sel;
  e.v_Cause = cause;
  rtk_SendMsg(Me(), m->s_Transmitter, op, e);
}

// ---- Directory walk ---------------------------------------------------------

struct WalkResult {
  // direct counts the files of the starting directory alone, total those of the whole walk; with a
  // nonzero mode the two come out equal.
  u32 direct = 0, total = 0;
  u16 files = 0;
};

// Walks a directory (and its sub-directories with mode 0); false with the
// cause of the first error.
bool Walk(const char* pp_Path, u8 vp_Mode, WalkResult* r, u8* pp_Cause) {
  struct Level {
    t_gfl_DIR* dir;
    char path[GFL_PATH_MAX];
  };
  // An explicit stack in static storage takes the place of recursion, so only one walk can run at
  // a time. Level 0 is the starting directory and s_Stack[n - 1] the one being read.
  static Level s_Stack[kMaxDepth];
  u8 n = 0;
  bool vl_Ok = true;
  std::snprintf(s_Stack[0].path, GFL_PATH_MAX, "%s", pp_Path);
  s_Stack[0].dir = gfl04_02Opendir(s_Stack[0].path);
  if (s_Stack[0].dir == nullptr) {
    *pp_Cause = 3;
    return false;
  }
  n = 1;
  while (n > 0) {
    Level& top = s_Stack[n - 1];
    // After an error nothing more is read: e stays null, so the remaining passes close the levels
    // still open, one by one, until n is 0.
    t_gfl_dirent* e = vl_Ok ? gfl04_03Readdir(top.dir) : nullptr;
    if (e == nullptr) {
      // A failed close sets the cause only when no error came before it, which keeps the first
      // cause.
      if (gfl04_01Closedir(top.dir) != 0 && vl_Ok) {
        vl_Ok = false;
        *pp_Cause = 5;
      }
      --n;
      continue;
    }
    // Following these two entries would walk the same directory again or climb out of it.
    if (std::strcmp(e->v_gfl_d_name, ".") == 0 || std::strcmp(e->v_gfl_d_name, "..") == 0) continue;
    char a_Path[GFL_PATH_MAX];
    if (std::snprintf(a_Path, sizeof a_Path, "%s/%s", top.path, e->v_gfl_d_name) >= static_cast<int>(sizeof a_Path)) {
      vl_Ok = false;
      *pp_Cause = 6;
      continue;
    }
    t_gfl_Stat st;
    if (gfl05_06Stat(a_Path, &st) != 0) {
      vl_Ok = false;
      *pp_Cause = 6;
      continue;
    }
    if ((st.s_gfl_st_mode & GFL_S_IFDIR) != 0) {
      if (vp_Mode != 0) continue;
      // Eight open levels fill the stack. A further sub-directory fails the walk, so the sum is
      // not silently short.
      if (n >= kMaxDepth) {
        vl_Ok = false;
        *pp_Cause = 3;
        continue;
      }
      // The slot is filled before n grows, so a failed open leaves no level that would have to be
      // closed.
      Level& sub = s_Stack[n];
      std::memcpy(sub.path, a_Path, sizeof a_Path);
      sub.dir = gfl04_02Opendir(sub.path);
      if (sub.dir == nullptr) {
        vl_Ok = false;
        *pp_Cause = 3;
        continue;
      }
      ++n;
      continue;
    }
    ++r->files;
    r->total += static_cast<u32>(st.v_gfl_st_size);
    // n is 1 only while the starting directory is being read. A 100-byte file there and a 40-byte
    // file one level down give direct 100 and total 140.
    if (n == 1) r->direct += static_cast<u32>(st.v_gfl_st_size);
  }
  return vl_Ok;
}

// ---- Start --------------------------------------------------------------------

const t_OperationDescriptor* InitInd(t_RtkObject* o) {
  // A volume that does not mount is formatted, which erases it, and mounted once more. The reports
  // are non-blocking, so the start goes on even when that fails.
  if (gfl06_02Mountflash(kVolume) != 0) {
    if (gfl06_01Formatvol(kVolume) != 0) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xE5000000u | (static_cast<u32>(gfl11_01Errno()) & 0xFFFF));
    }
    if (gfl06_02Mountflash(kVolume) != 0) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xE50001FFu);
  }
  // The directories are made in a second step, on a message to this same process; the start is
  // confirmed without waiting for them.
  rtk_SendMsg(Me(), Me(), MEA_INIT_REQ);
  rtk_SendMsg(Me(), Msg(o)->s_Transmitter, MOBI_ENV_MEA_INIT_RSP);
  return nullptr;
}

const t_OperationDescriptor* InitReq(t_RtkObject*) {
  // This parent has no table row, yet the phone book directories lie below it, so it must exist
  // before the loop runs. Opening it is the test for existence.
  t_gfl_DIR* d = gfl04_02Opendir("/app/phonebookRecords");
  if (d != nullptr) {
    gfl04_01Closedir(d);
  } else if (gfl05_18MkdirMinMax("/app/phonebookRecords", 0xFF8, 142592, 147592) != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0xE5000BDDu);
  }
  // Creation follows the table order, which has /app/mms/camera before /app/mms/camera/image.
  // Results are ignored, since a directory may be there from an earlier start.
  for (const auto& r : a_mea_ApplicationContentTypeDefinition)
    if (r.p_DirPath != nullptr) gfl05_03Mkdir(r.p_DirPath, 0xFF8);
  return a_mea_Idle;
}

// ---- Requests -------------------------------------------------------------------

const t_OperationDescriptor* PathReq(t_RtkObject* o) {
  const auto* m = reinterpret_cast<const t_mea_ApplicationIdReq*>(Msg(o));
  // A message too short to hold the id is treated as id 0 and refused below.
  const u16 id = m->s_Header.v_Length >= sizeof *m ? m->v_ApplicationId : 0;
  // Rows without a directory carry id 0, so it cannot name a path. The upper bound still admits
  // the highest id of the table, 0x1901.
  if (id != 0 && id < 0x1A02) {
    for (const auto& r : a_mea_ApplicationContentTypeDefinition) {
      if (r.v_ApplicationId != id || r.p_DirPath == nullptr) continue;
      t_mea_GetApplicationPathCnf c{};
      c.p_DirPath = Copy(r.p_DirPath);
      // The receiver owns the path once the message is sent. If sending fails the block still
      // belongs here and is released.
      if (c.p_DirPath != nullptr && !rtk_SendMsg(Me(), m->s_Header.s_Transmitter, MAPI_MEA_GET_APPLICATION_PATH_CNF, c))
        RtkReleaseMemory(c.p_DirPath);
      if (c.p_DirPath != nullptr) return nullptr;
      break;
    }
  }
  Error(Msg(o), MAPI_MEA_GET_APPLICATION_PATH_ERR, 0, 1);
  return nullptr;
}

const t_OperationDescriptor* DirSizeReq(t_RtkObject* o) {
  const auto* m = reinterpret_cast<const t_mea_GetDirectorySizeReq*>(Msg(o));
  if (m->s_Header.v_Length < sizeof *m || m->p_DirPath == nullptr) {
    Error(Msg(o), MAPI_MEA_GET_DIRECTORY_SIZE_ERR, 0, 1);
    return nullptr;
  }
  WalkResult r;
  u8 vl_Cause = 0;
  if (!Walk(m->p_DirPath, m->v_Mode, &r, &vl_Cause)) {
    Error(Msg(o), MAPI_MEA_GET_DIRECTORY_SIZE_ERR, 1, vl_Cause);
    return nullptr;
  }
  t_mea_GetDirectorySizeCnf c{};
  c.v_MemoryUsed = r.direct;
  c.v_TotalMemoryUsed = r.total;
  rtk_SendMsg(Me(), m->s_Header.s_Transmitter, MAPI_MEA_GET_DIRECTORY_SIZE_CNF, c);
  return nullptr;
}

const t_OperationDescriptor* AppSizeReq(t_RtkObject* o) {
  const auto* m = reinterpret_cast<const t_mea_ApplicationIdReq*>(Msg(o));
  const u16 id = m->s_Header.v_Length >= sizeof *m ? m->v_ApplicationId : 0;
  u32 vl_Sum = 0;
  bool vl_Any = false;
  if (id != 0) {
    for (const auto& r : a_mea_ApplicationContentTypeDefinition) {
      // Only the high bytes are compared, so an id stands for its group: 0x0901 finds one row,
      // 0x0C11 takes in the rows 0x0C11 to 0x0C2F.
      if ((r.v_ApplicationId >> 8) != (id >> 8) || r.p_DirPath == nullptr) continue;
      vl_Any = true;
      WalkResult w;
      u8 vl_Cause = 0;
      if (!Walk(r.p_DirPath, 0, &w, &vl_Cause)) {
        Error(Msg(o), MAPI_MEA_GET_APPLICATION_SIZE_ERR, 1, vl_Cause);
        return nullptr;
      }
      vl_Sum += w.total;
    }
  }
  // Reached with id 0, with a message that is too short, or with a high byte that no row with a
  // directory has.
  if (!vl_Any) {
    Error(Msg(o), MAPI_MEA_GET_APPLICATION_SIZE_ERR, 0, 0);
    return nullptr;
  }
  t_mea_GetApplicationSizeCnf c{};
  c.v_MemoryUsed = vl_Sum;
  rtk_SendMsg(Me(), m->s_Header.s_Transmitter, MAPI_MEA_GET_APPLICATION_SIZE_CNF, c);
  return nullptr;
}

const t_OperationDescriptor* GlobalReq(t_RtkObject* o) {
  const auto* m = reinterpret_cast<const t_mea_GetGlobalMemoryStatusReq*>(Msg(o));
  t_gfl_Vstat v{};
  if (gfl06_04Vstat(kVolume, &v) != 0) {
    Error(Msg(o), MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_ERR, 1, 8);
    return nullptr;
  }
  t_mea_GetGlobalMemoryStatusCnf c{};
  c.v_VolumeId = 0xFF;
  c.v_GlobalFreeMemoryStatusBeforeGarbage = static_cast<u32>(v.v_FreeSize);
  c.v_GlobalFreeMemoryStatusAfterGarbage = static_cast<u32>(v.v_MaxFileSize);
  const u8 vl_Mode = m->s_Header.v_Length >= sizeof *m ? m->v_Mode : 0;
  // In this mode v_GlobalMemoryStatus carries the size of the whole volume; in mode 1 below it
  // carries the used part, total less free.
  if (vl_Mode != 1) {
    c.v_GlobalMemoryStatus = static_cast<u32>(v.v_TotalSize);
    rtk_SendMsg(Me(), m->s_Header.s_Transmitter, MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_CNF, c);
    return nullptr;
  }
  auto* d = static_cast<t_mea_DetailledMemoryStatus*>(RtkGetMemory(sizeof(t_mea_DetailledMemoryStatus) * MEA_NB_ROWS));
  if (d == nullptr) return nullptr;  // the pools have reported it
  u32 vl_Sum = 0;
  for (u8 i = 0; i < MEA_NB_ROWS; ++i) {
    const auto& r = a_mea_ApplicationContentTypeDefinition[i];
    // A row without a directory keeps its zero entry, so entry i of the detail matches row i of
    // the table.
    d[i] = {0, 0, 0};
    if (r.p_DirPath == nullptr) continue;
    WalkResult w;
    u8 vl_Cause = 0;
    if (!Walk(r.p_DirPath, 0, &w, &vl_Cause)) {
      // The block has not been handed over yet, so it is released before the error is sent.
      RtkReleaseMemory(d);
      Error(Msg(o), MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_ERR, 1, vl_Cause);
      return nullptr;
    }
    d[i] = {r.v_ApplicationId, w.files, w.total};
    vl_Sum += w.total;
  }
  c.v_NbApplicationId = MEA_NB_ROWS;
  c.v_GlobalMemoryStatus = static_cast<u32>(v.v_TotalSize - v.v_FreeSize);
  c.v_GlobalApplicationMemoryStatus = vl_Sum;
  c.s_DetailledMemoryStatus = d;
  if (!rtk_SendMsg(Me(), m->s_Header.s_Transmitter, MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_CNF, c)) RtkReleaseMemory(d);
  return nullptr;
}

const t_OperationDescriptor* ContentTypesReq(t_RtkObject* o) {
  t_mea_GetAllContentTypeCnf c{};
  u32 n = 0;
  for (const auto& r : a_mea_ApplicationContentTypeDefinition) {
    if (r.p_DirPath == nullptr || r.p_ContentType == nullptr) continue;
    const size_t l = std::strlen(r.p_ContentType) + 1;
    // Each record is the id, high byte first, then the zero-ended type. A record that does not fit
    // ends the list, so none is cut. The present table gives ten records of 15 bytes and one of
    // 19, 169 of the 256 bytes.
    if (n + 2 + l > sizeof c.v_Data) break;
    c.v_Data[n++] = static_cast<u8>(r.v_ApplicationId >> 8);
    c.v_Data[n++] = static_cast<u8>(r.v_ApplicationId);
    std::memcpy(c.v_Data + n, r.p_ContentType, l);
    n += static_cast<u32>(l);
  }
  c.v_Length = n;
  rtk_SendMsg(Me(), Msg(o)->s_Transmitter, MAPI_MEA_GET_ALL_CONTENT_TYPE_CNF, c);
  return nullptr;
}

const t_OperationDescriptor* FormatReq(t_RtkObject* o) {
  if (gfl06_01Formatvol(kVolume) != 0) {
    Error(Msg(o), MAPI_MEA_FORMAT_ALL_VOLUME_ERR, 1, 9);
  } else {
    rtk_SendMsg(Me(), Msg(o)->s_Transmitter, MAPI_MEA_FORMAT_ALL_VOLUME_CNF);
  }
  return nullptr;
}

// ---- Shut-down -------------------------------------------------------------------

const t_OperationDescriptor* Unmount() {
  // The confirmation goes out after the unmount has been tried. The state returned has no request
  // rows, so no later request reaches the volume.
  gfl06_03Unmountflash(kVolume);
  rtk_SendMsg(Me(), s_ShutDownRequester, MAPI_MEA_SHUT_DOWN_CNF);
  return a_mea_ShutDown;
}

const t_OperationDescriptor* ShutDownReq(t_RtkObject* o) {
  s_ShutDownRequester = Msg(o)->s_Transmitter;
  v_NbProcess = v_NbProcessRsp = 0;
  for (u8 i = 0; i < MEA_NB_ROWS; ++i) {
    const u32 p = a_mea_ApplicationContentTypeDefinition[i].v_ProcessNumber;
    if (p == 0) continue;
    bool vl_Seen = false;
    // A process that owns several directories is asked once, at its first row. The present table
    // yields 51, 84, 83, 82, 56 and 79, so v_NbProcess becomes 6.
    for (u8 j = 0; j < i && !vl_Seen; ++j) vl_Seen = a_mea_ApplicationContentTypeDefinition[j].v_ProcessNumber == p;
    if (vl_Seen) continue;
    rtk_SendMsg(Me(), rtk_MakeIdentity(0, static_cast<u8>(p)), MAPI_MEA_SHUT_DOWN_APPLI_REQ);
    ++v_NbProcess;
  }
  // With no owner to ask, no confirmation would come to end the wait.
  if (v_NbProcess == 0) return Unmount();
  RtkStartTimer(kShutDownTimer, Rtk06_3DetermineTaskNumber(PROCESS_MEA), MEA_SHUT_DOWN_TICKS, RTK_TIMER_ONE_SHOT, 0);
  return a_mea_ShutDownAppli;
}

const t_OperationDescriptor* AppliCnf(t_RtkObject*) {
  // Earlier confirmations return nullptr and keep the state; with six owners the sixth stops the
  // timer and unmounts.
  if (++v_NbProcessRsp < v_NbProcess) return nullptr;
  RtkStopTimer(kShutDownTimer);
  return Unmount();
}

const t_OperationDescriptor* ShutDownTimer(t_RtkObject*) {
  // A missing confirmation is reported but does not hold up the shut-down.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xE5030103u);
  return Unmount();
}

// Declared ahead because of a circle: the state tables name Unexpected, which passes on
// ar_mea_FsmTable, which lists the state tables.
const t_OperationDescriptor* Unexpected(t_RtkObject* o);
}  // namespace

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}

const t_OperationDescriptor ar_mea_Init[] = {
    ROW(MOBI_ENV_MEA_INIT_IND, InitInd),
    ROW_TO(MEA_INIT_REQ, InitReq, RTK_STATE_FROM_HANDLER),
    {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE},
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_mea_Idle[] = {
    ROW(MAPI_MEA_GET_APPLICATION_PATH_REQ, PathReq),
    ROW(MAPI_MEA_GET_DIRECTORY_SIZE_REQ, DirSizeReq),
    ROW(MAPI_MEA_GET_APPLICATION_SIZE_REQ, AppSizeReq),
    ROW(MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_REQ, GlobalReq),
    ROW_TO(MAPI_MEA_SHUT_DOWN_REQ, ShutDownReq, RTK_STATE_FROM_HANDLER),
    ROW(MAPI_MEA_GET_ALL_CONTENT_TYPE_REQ, ContentTypesReq),
    ROW(MAPI_MEA_FORMAT_ALL_VOLUME_REQ, FormatReq),
    ROW(RTK_OP_DEFAULT, Unexpected),
};

// Path requests are still answered while the owners finish, as they need only the table and not
// the volume.
const t_OperationDescriptor a_mea_ShutDownAppli[] = {
    ROW(MAPI_MEA_GET_APPLICATION_PATH_REQ, PathReq),
    ROW_TO(MAPI_MEA_SHUT_DOWN_APPLI_CNF, AppliCnf, RTK_STATE_FROM_HANDLER),
    ROW_TO(MEA_SHUT_DOWN_TIMER, ShutDownTimer, RTK_STATE_FROM_HANDLER),
    ROW(RTK_OP_DEFAULT, Unexpected),
};

const t_OperationDescriptor a_mea_ShutDown[] = {
    ROW(RTK_OP_DEFAULT, Unexpected),
};

namespace {
const t_upv_FsmTable ar_mea_FsmTable[] = {{ar_mea_Init}, {a_mea_Idle}, {a_mea_ShutDownAppli}, {a_mea_ShutDown},
                                          {nullptr}};
const t_OperationDescriptor* Unexpected(t_RtkObject* o) {
  upv0_70UnexpectedEvent(kModule, PROCESS_MEA, ar_mea_FsmTable, o);
  return nullptr;
}
}  // namespace

void mea0_0InitInstance() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_MEA, &vl_Instance);
}
