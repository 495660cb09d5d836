// Per-task state, semaphores, date and time, names.
#include <cstdarg>
#include <cstring>

#include "din3gd.h"
#include "rtkcore.h"
#include "rtke.h"
#include "tffsal.h"

// Indexed by task number. The accessors below touch only the calling task's entry, so tasks do not
// disturb each other.
t_tffsal_taskenv tffsenv[TFFSAL_NB_TASKENV];

u8 getTaskId() { return RtkCurrentTask(); }

void FsReadCWD(u32* pp_Word1, u32* pp_Word2) {
  const t_tffsal_taskenv& rl_Env = tffsenv[getTaskId()];
  *pp_Word1 = rl_Env.cwd[0];
  *pp_Word2 = rl_Env.cwd[1];
}

void FsSaveCWD(u32 vp_Word1, u32 vp_Word2) {
  t_tffsal_taskenv& rl_Env = tffsenv[getTaskId()];
  rl_Env.cwd[0] = vp_Word1;
  rl_Env.cwd[1] = vp_Word2;
}

void FsGetId(u16* pp_UserId, u16* pp_GroupId) {
  *pp_UserId = 1;
  *pp_GroupId = 1;
}

void tffsal_SetErrno(s32 vp_Error) { tffsenv[getTaskId()].error = vp_Error; }
s32 tffsal_Errno() { return tffsenv[getTaskId()].error; }

// Returns 1 for a refused name and 0 for an accepted one. Leading slashes are skipped and a single
// trailing slash passes, as in "a/"; an empty name or "/" has no component to refuse.
int InvalidNameFFS(const char* pp_Name, int vp_IgnoreLast) {
  if (pp_Name == nullptr) return 1;
  const char* pl_Part = pp_Name;
  while (*pl_Part == '/') ++pl_Part;
  while (*pl_Part != '\0') {
    const char* pl_End = std::strchr(pl_Part, '/');
    size_t vl_Len = pl_End ? static_cast<size_t>(pl_End - pl_Part) : std::strlen(pl_Part);
    bool vl_Last = pl_End == nullptr;
    // With vp_IgnoreLast the final component may be a dot name: "a/.." passes, while "../a" is
    // still refused for its first part.
    if (!(vl_Last && vp_IgnoreLast)) {
      if ((vl_Len == 1 && pl_Part[0] == '.') ||
          (vl_Len == 2 && pl_Part[0] == '.' && pl_Part[1] == '.')) {
        return 1;
      }
    }
    if (vl_Last) break;
    pl_Part = pl_End + 1;
    if (*pl_Part == '/') return 1;  // empty component
  }
  return 0;
}

// ---- Semaphores -----------------------------------------------------------------

const t_tffsal_SemName a_ListOfSems[] = {
    {"FSYS_SEM", 8},  {"FLASH_SEM", 9}, {"FFS_0000", 11}, {"FFS_0001", 12},
    {"FFS_0002", 13}, {"FFS_0003", 14}, {"FFS_0004", 15}, {"FFS_0005", 16},
    {"FFS_0006", 17}, {"FFS_0007", 18}, {"", 255},
};

// Looks the name up in the fixed table and initialises the kernel semaphore listed there. A
// negative count, a non-zero mode or an unknown name is reported as a blocking defense and gives
// 255.
SEM semCreate(const char* ap_Name, s32 vp_Count, s32 vp_Mode) {
  if (vp_Count < 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, TFFSAL_GD_SEM_COUNT);
    return 255;
  }
  if (vp_Mode != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, TFFSAL_GD_SEM_MODE);
    return 255;
  }
  for (u32 i = 0; a_ListOfSems[i].v_Sem != 255 && i < 10; ++i) {
    if (std::strcmp(a_ListOfSems[i].name, ap_Name) == 0) {
      u8 vl_Count = static_cast<u8>(vp_Count);
      // The maximum is at least 1, so a semaphore created with count 0 can still be posted.
      RtkInitSem(a_ListOfSems[i].v_Sem, vl_Count, vl_Count > 1 ? vl_Count : 1);
      return a_ListOfSems[i].v_Sem;
    }
  }
  din3_0GeneralDefense(DIN_GD_BLOCKING, TFFSAL_GD_SEM_NAME);
  return 255;
}

// While the kernel start runs nothing else does, and the kernel takes no
// blocking call: the file system's start (volumes added) runs unlocked.
int semPend(SEM vp_SemId, s32) {
  // The second argument is ignored, so a caller cannot limit the wait with it.
  if (v_RtkInitFlag == 0) RtkSemConsume(vp_SemId);
  return 0;
}

void semPost(SEM vp_SemId) {
  if (v_RtkInitFlag == 0) RtkSemProduce(vp_SemId);
}

// Nothing to give back: the semaphores are fixed kernel numbers.
void semDelete(SEM) {}

// ---- Time -------------------------------------------------------------------------

static t_tffsal_ClockRead p_tal_Clock;

// Null removes the clock, after which timeAL returns 0.
void tffsal_SetClock(t_tffsal_ClockRead pp_Read) { p_tal_Clock = pp_Read; }

// Packs date and time into one word, or returns 0 when a field is over its limit.
u32 tffsal_PackTime(const t_ClkDateTime& rp_Now) {
  // Two-digit years turn at 50: 49 is 2049 and 50 is 1950. The test below refuses years up to
  // 1980, so 50 to 80 give 0.
  u32 vl_Year = rp_Now.v_Year < 50 ? 2000u + rp_Now.v_Year : 1900u + rp_Now.v_Year;
  u32 vl_Seconds = rp_Now.v_dummy;
  if (rp_Now.v_Hour < 24 && rp_Now.v_Minute < 60 && vl_Seconds < 60 && vl_Year > 1980 &&
      vl_Year < 2179 && rp_Now.v_Month < 13 && rp_Now.v_Date < 32) {
    // Seconds are kept in steps of two, so 59 is stored as 29 and reads back as 58.
    return u32{rp_Now.v_Hour} | u32{rp_Now.v_Minute} << 5 | (vl_Seconds >> 1) << 11 |
           (vl_Year - 1980) << 16 | u32{rp_Now.v_Month} << 22 | u32{rp_Now.v_Date} << 27;
  }
  return 0;
}

u32 timeAL(void*) {
  if (p_tal_Clock == nullptr) return 0;
  t_ClkDateTime sl_Now{};
  p_tal_Clock(&sl_Now);
  return tffsal_PackTime(sl_Now);
}

void diagnostics(const char*, ...) {}
