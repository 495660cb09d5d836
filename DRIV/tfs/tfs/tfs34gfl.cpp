// What the NAND stack asks of the file interface of the applications: its
// trace, and the two entry points that go to the generic file layer.
#include <cstdio>

#include "gfl.h"
#include "rtkpool.h"
#include "tfs0code.h"
#include "tfsapp.h"

void ftl_Trace(const char* pp_Text) { TFS_trace("%s", pp_Text); }

namespace {

constexpr u16 kPathBlock = 256;
constexpr s16 kGenericInvalid = 22;

s32 generic_failure() { return gfl11_01Errno() == kGenericInvalid ? FFS_INVALIDPATH : FFS_ERROR; }

// Generic modes by attribute.
struct t_AttrMode {
  u32 v_Flag;
  u32 v_Mode;
};
constexpr t_AttrMode a_AttrModes[] = {
    {0, 0x006}, {1, 0x004}, {3, 0x107}, {5, 0x407}, {8, 0x207}, {FM_DRM, 0x010},
};
constexpr u32 kOtherMode = 0x707;

}  // namespace

s32 ffsChangeFileAttr(const char* name, u32 flag) {
  u32 vl_Mode = kOtherMode;
  for (const t_AttrMode& a : a_AttrModes) {
    if (a.v_Flag == flag) vl_Mode = a.v_Mode;
  }
  return gfl05_08Chmod(name, vl_Mode) == 0 ? FFS_SUCCESS : generic_failure();
}

s32 ffsGetNumOfFiles(void* pp_DirPtr, u16* fileCount, u8 v_ApplicationId) {
  if (v_ApplicationId >= MAX_NUM_DIRS) return FFS_INVALIDPATH;
  t_gfl_DIR* vl_Dir = static_cast<t_gfl_DIR*>(pp_DirPtr);
  while (const t_gfl_dirent* e = gfl04_03Readdir(vl_Dir)) {
    char* vl_Path = static_cast<char*>(RtkGetMemory(kPathBlock));
    if (vl_Path == nullptr) return FFS_ERROR;
    const int n = std::snprintf(vl_Path, kPathBlock, "%s/%s", TFS3FsDirs[v_ApplicationId], e->v_gfl_d_name);
    t_gfl_Stat vl_Stat;
    // A path that does not fit is never handed on cut.
    const s32 r = n < 0 || n >= kPathBlock ? FFS_INVALIDPATH : gfl05_06Stat(vl_Path, &vl_Stat) == 0 ? FFS_SUCCESS
                                                                                                    : generic_failure();
    RtkReleaseMemory(vl_Path);
    if (r != FFS_SUCCESS) return r;
    ++*fileCount;
  }
  return FFS_SUCCESS;
}
