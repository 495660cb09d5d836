// Routing of calls to their file system, per-process slots (current
// directory, last error) and absolute paths.
#include <cstring>

#include "din3gd.h"
#include "gfl.h"
#include "rtkcore.h"
#include "rtkpool.h"

// Decides which file system serves a call and keeps, for each calling process, a slot with its
// current directory, file system and last error. An absolute path is routed by its first
// component, a relative one by what the slot recorded at the last successful directory change, so
// a process must change to an absolute directory before it can use relative paths. Routing claims
// the slot; error storage, path building and directory recording look it up later by process
// identity. The routing calls that search the table hold one semaphore while they do so.
t_gfl_ProcessStruct a_gfl_ProcessStruct[GFL_NB_PROCESS_SLOTS];
s16 gv_TffsErrorCode;
char a_gfl_Root[GFL_PATH_MAX];
const char* p_gfl_PathAsFarAsRelativeRoot = "/";
u8 v_gfl_DebugFlag1;
t_ProcessIdentity v_gfl_SavedProcessIdentity;
t_ProcessIdentity a_gfl_SavedProcessStruct[GFL_NB_PROCESS_SLOTS];

namespace {
constexpr u8 kRoutingSem = 22;  // count 1 from start-up

t_ProcessIdentity caller() {
  t_ProcessIdentityFields s;
  Rtk05_12GetCurrentProcessIdentity(&s);
  return rtk_FieldsIdentity(s);
}

// From index 29 down: the caller's slot, or else the first free one. -1: none.
int findSlot(t_ProcessIdentity vp_Id, bool vp_FreeToo) {
  int vl_Free = -1;
  for (int i = GFL_NB_PROCESS_SLOTS - 1; i >= 0; --i) {
    t_ProcessIdentity v = a_gfl_ProcessStruct[i].v_ProcessIdentity;
    if (v == vp_Id) return i;
    // Remembered, not returned, because the caller's own slot may lie lower: with 29 taken by
    // another process, 28 free and 27 the caller's, the answer must be 27.
    if (v == GFL_FREE_SLOT && vl_Free < 0) vl_Free = i;
  }
  return vp_FreeToo ? vl_Free : -1;
}

// The caller's slot, taken when free; -1 with the blocking report vp_Code.
int takeSlot(t_ProcessIdentity vp_Id, u32 vp_Code) {
  int i = findSlot(vp_Id, true);
  if (i < 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code);
    return -1;
  }
  a_gfl_ProcessStruct[i].v_ProcessIdentity = vp_Id;
  return i;
}

u8 blocked(u32 vp_Code) {
  din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code);
  return GFL_NO_FS;
}

u8 volumeFS(const char* pp_Name, size_t vp_Len) {
  for (const t_gfl_VolCharacteristics& v : a_gfl_VolCharacteristics) {
    // The lengths must agree as well, so neither "ap" nor "app2" passes for "app".
    if (std::strlen(v.v_Name) == vp_Len && std::strncmp(v.v_Name, pp_Name, vp_Len) == 0) {
      return v.v_UsedFS;
    }
  }
  return GFL_NO_FS;
}
}  // namespace

void gfl00_01Initialisations() {
  // A slot counts as free only once it holds GFL_FREE_SLOT, so this has to run before the first
  // routed call.
  for (t_gfl_ProcessStruct& s : a_gfl_ProcessStruct) s = {GFL_FREE_SLOT, nullptr, GFL_NO_FS, GFL_NO_ERROR};
  gv_TffsErrorCode = 0;
}

s32 gfl00_02NotAvailable(t_gfl_FILE*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GFL_GD_NOT_AVAILABLE);
  return -1;
}

u8 gfl07_01RoutingWithPath(const t_gfl_Path* pp_Path) {
  // Every branch below runs on to the produce at the end. An early return would keep the single
  // count and block the next caller.
  RtkSemConsume(kRoutingSem);
  v_gfl_DebugFlag1 = 0;
  t_ProcessIdentity vl_Id = caller();
  v_gfl_SavedProcessIdentity = vl_Id;
  u8 vl_FS = GFL_NO_FS;
  int i = findSlot(vl_Id, true);
  if (i < 0) {
    vl_FS = blocked(GFL_GD_ROUTE_NO_SLOT);
  } else if (pp_Path == nullptr || pp_Path[0] != '/') {
    const t_gfl_ProcessStruct& s = a_gfl_ProcessStruct[i];
    // findSlot may have handed back a free slot, so ownership is checked here. The file system is
    // filled in by gfl15_02RecordCwd.
    if (s.v_ProcessIdentity != vl_Id || s.v_UsedFS != GFL_FS_TFFS) {
      vl_FS = blocked(GFL_GD_ROUTE_NO_CWD);
    } else {
      vl_FS = s.v_UsedFS;
      v_gfl_DebugFlag1 = 1;
      a_gfl_SavedProcessStruct[i] = vl_Id;
    }
  } else {
    // For "/app/dir/x" the name starts at "app" and ends at the next slash, length 3; "/app" has
    // no second slash and takes the rest of the text.
    const char* pl_Name = pp_Path + 1;
    const char* pl_End = std::strchr(pl_Name, '/');
    size_t vl_Len = pl_End ? static_cast<size_t>(pl_End - pl_Name) : std::strlen(pl_Name);
    vl_FS = volumeFS(pl_Name, vl_Len);
    if (vl_FS == GFL_NO_FS) {
      blocked(GFL_GD_ROUTE_VOLUME);
    } else {
      // Claimed only once the volume is known, so a wrong name uses up no slot.
      a_gfl_ProcessStruct[i].v_ProcessIdentity = vl_Id;
      a_gfl_SavedProcessStruct[i] = vl_Id;
    }
  }
  RtkSemProduce(kRoutingSem);
  return vl_FS;
}

u8 gfl07_02RoutingWithStream(const t_gfl_FILE* pp_Stream) {
  return pp_Stream ? pp_Stream->v_UsedFS : u8{GFL_NO_FS};
}

u8 gfl07_03RoutingWithVolName(const t_gfl_VolName* pp_VolName) {
  RtkSemConsume(kRoutingSem);
  t_ProcessIdentity vl_Id = caller();
  v_gfl_SavedProcessIdentity = vl_Id;
  u8 vl_FS = pp_VolName ? volumeFS(pp_VolName, std::strlen(pp_VolName)) : u8{GFL_NO_FS};
  if (vl_FS == GFL_NO_FS) {
    blocked(GFL_GD_VOLNAME_UNKNOWN);
  } else if (takeSlot(vl_Id, GFL_GD_VOLNAME_NO_SLOT) < 0) {
    vl_FS = GFL_NO_FS;
  }
  RtkSemProduce(kRoutingSem);
  return vl_FS;
}

void gfl10_01ErrnoStorage(u8 vp_UsedFS) {
  int i = findSlot(caller(), false);
  if (i < 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GFL_GD_ERRNO_NO_SLOT);
    return;
  }
  const t_gfl_FSCommands* c = a_gfl_FSCommands[vp_UsedFS < GFL_NB_FS ? vp_UsedFS : 0];
  s16 e = c->p_ErrnoTranslation(c->p_Errno() & 0xFF);
  a_gfl_ProcessStruct[i].v_Errno = e;
  gv_TffsErrorCode = e;
}

s16 gfl11_01Errno() {
  int i = findSlot(caller(), false);
  // Reading does not clear the value, and 0 is also the answer for a process without a slot.
  return i < 0 ? 0 : a_gfl_ProcessStruct[i].v_Errno;
}

// Built into the caller's buffer, never a shared one: two tasks making
// relative paths at once keep their own texts.
const char* gfl15_01ChdirIfNecessary(const t_gfl_Path* pp_Path, u8 vp_UsedFS, char* pp_Out) {
  int i = findSlot(caller(), false);
  if (i < 0 || pp_Path == nullptr) return nullptr;
  const t_gfl_ProcessStruct& s = a_gfl_ProcessStruct[i];
  size_t vl_Len = std::strlen(pp_Path);
  if (pp_Path[0] == '/') {
    if (a_gfl_Root[0] == '\0') {
      if (vl_Len >= GFL_PATH_MAX) goto tooLong;
      std::memcpy(pp_Out, pp_Path, vl_Len + 1);
      return pp_Out;
    }
    a_gfl_FSCommands[vp_UsedFS]->p_Chdir(p_gfl_PathAsFarAsRelativeRoot);
    // Dropping the leading slash leaves vl_Len bytes including the terminator, hence > here and >=
    // in the other two checks.
    if (vl_Len > GFL_PATH_MAX) goto tooLong;
    std::memcpy(pp_Out, pp_Path + 1, vl_Len);
    return pp_Out;
  }
  {
    if (s.p_CWD == nullptr) return nullptr;
    size_t vl_Cwd = std::strlen(s.p_CWD);
    // Directory, slash, path and terminator must fit: "/app" with "dir/x" needs 4 + 1 + 5 + 1 = 11
    // bytes.
    if (vl_Cwd + 1 + vl_Len >= GFL_PATH_MAX) goto tooLong;
    std::memcpy(pp_Out, s.p_CWD, vl_Cwd);
    pp_Out[vl_Cwd] = '/';
    std::memcpy(pp_Out + vl_Cwd + 1, pp_Path, vl_Len + 1);
    return pp_Out;
  }
tooLong:
  a_gfl_ProcessStruct[i].v_Errno = GFL_ENAMETOOLONG;
  gv_TffsErrorCode = GFL_ENAMETOOLONG;
  return nullptr;
}

// The caller's slot after a successful change of directory: the file
// system and the text (relative: appended after "/", absolute: replaces).
void gfl15_02RecordCwd(const t_gfl_Path* pp_Path, u8 vp_UsedFS) {
  int i = findSlot(caller(), false);
  if (i < 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GFL_GD_CHDIR_NO_SLOT);
    return;
  }
  t_gfl_ProcessStruct& s = a_gfl_ProcessStruct[i];
  if (s.p_CWD == nullptr) {
    s.p_CWD = static_cast<char*>(RtkGetMemory(GFL_PATH_MAX));
    if (s.p_CWD == nullptr) return;
    s.p_CWD[0] = '\0';
  }
  // Built aside because a relative path reads s.p_CWD while the new text is made; a failure then
  // leaves the old directory intact.
  char a_New[GFL_PATH_MAX];
  if (gfl15_01ChdirIfNecessary(pp_Path, vp_UsedFS, a_New) == nullptr) return;
  std::memcpy(s.p_CWD, a_New, std::strlen(a_New) + 1);
  s.v_UsedFS = vp_UsedFS;
}
