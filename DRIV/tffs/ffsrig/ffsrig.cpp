#include "ffsrig.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "din3gd.h"
#include "hostcpu.h"
#include "hostnor.h"
#include "rtke.h"
#include "rtkpool.h"
#include "rtktestcore.h"
#include "tff0glob.h"

namespace {
std::string g_Path;
t_hostnor_Config g_Nor;
FlashGlob* g_Vol;


void kernelUp() {
  rtktest_StartCore(ExcptHandler);
  Rtk50_0StartPools();
  hostcpu_SetStatus(0);
}

// Files are wiped without being closed, so old descriptors fail with FFS_EINVAL until their slot
// is reused.
void dropRam() {
  for (FILE_FFS& f : FilesFFS) f = {};
  for (FlashGlob& v : FlashGlobals) {
    if (!v.v_Mounted) continue;
    // free_vol takes no argument; Flash selects the volume it works on.
    Flash = &v;
    free_vol();
    v.v_Mounted = 0;
  }
  // Semaphores start again with a count of 1, so a lock held at the drop cannot block the next
  // mount.
  semCreate("FLASH_SEM", 1, 0);
  for (FlashGlob& v : FlashGlobals) {
    if (v.num_sects) RtkInitSem(v.sem, 1, 1);
  }
}

bool powerOn(const t_ffsr_Config& rp_Config) {
  if (g_Path.empty()) {
    char a_Tmp[] = "/tmp/ffsrigXXXXXX";
    int fd = mkstemp(a_Tmp);
    if (fd < 0) return false;
    close(fd);
    // Only the unique name is wanted, so the file mkstemp made is removed again.
    unlink(a_Tmp);
    g_Path = a_Tmp;
  }
  // The name is reused by later boots; removing the old image gives each one a blank start.
  unlink(g_Path.c_str());
  g_Nor = {};
  g_Nor.v_SectorEraseNs = rp_Config.v_EraseNs;
  return hostnor_PowerOn(g_Path.c_str(), g_Nor) && hostnor_AttachBus();
}

FFSEnt* root() { return FfsRootDir(g_Vol); }

FILE_FFS* rec(int fd) {
  if (fd < 0 || fd >= static_cast<int>(FFS_MAX_FILES) || FilesFFS[fd].ioctl == nullptr) {
    return nullptr;
  }
  return &FilesFFS[fd];
}
}  // namespace

bool ffsr_Boot(const t_ffsr_Config& rp_Config) {
  if (!rp_Config.v_Attach) {
    kernelUp();
    din3_GdClearReports();
    if (!powerOn(rp_Config)) return false;
  }
  // An attached caller's earlier reports are not cleared, so only an increase from here on counts
  // as failure.
  u32 vl_Reports = din3_GdReportCount();
  for (FILE_FFS& f : FilesFFS) f = {};
  std::memset(static_cast<void*>(FlashGlobals), 0, sizeof FlashGlobals);
  CurrFixedVolsFFS = 0;
  TAT_Mode = 0;
  RtkInitSem(TFFSAL_SEM_DONE, 0, 1);
  semCreate("FSYS_SEM", 1, 0);
  FfsModule(kInitMod);
  NorDriverModule(kInitMod);
  if (din3_GdReportCount() != vl_Reports) return false;
  g_Vol = nullptr;
  // Without formatting the volume stays unmounted and g_Vol null; call ffsr_Remount before any
  // file call.
  if (!rp_Config.v_Format) return true;
  if (FfsModule(kFormat, "app") != 1) return false;
  return ffsr_Remount(false) == 1;
}

s32 ffsr_Remount(bool vp_PowerCycle) {
  dropRam();
  if (vp_PowerCycle) {
    hostnor_PowerOff();
    if (!hostnor_PowerOn(g_Path.c_str(), g_Nor)) return -1;
  }
  g_Vol = nullptr;
  return FfsModule(kMount, "app", nullptr, 0, 1, &g_Vol) == 1 ? 1 : -1;
}

// File calls need ffsr_Remount after this.
bool ffsr_PowerCycle() {
  dropRam();
  hostnor_PowerOff();
  return hostnor_PowerOn(g_Path.c_str(), g_Nor);
}

void ffsr_Shutdown() {
  dropRam();
  hostnor_PowerOff();
  if (!g_Path.empty()) unlink(g_Path.c_str());
}

FlashGlob* ffsr_Volume() { return g_Vol; }
const std::string& ffsr_ImagePath() { return g_Path; }

int ffsr_Open(const char* pp_Name, u32 vp_Flags, u32 vp_Mode) {
  int fd = -1;
  // The lowest free slot becomes the descriptor.
  for (u32 i = 0; i < FFS_MAX_FILES; ++i) {
    if (FilesFFS[i].ioctl == nullptr) {
      fd = static_cast<int>(i);
      break;
    }
  }
  if (fd < 0) {
    tffsal_SetErrno(FFS_ENOMEM);
    return -1;
  }
  FILE_FFS* f = &FilesFFS[fd];
  *f = {};
  FfsLockVolume(g_Vol);
  s32 r = FlashIoctl(f, FFS_OPEN, pp_Name, vp_Flags, vp_Mode, root());
  FfsUnlockVolume(g_Vol);
  if (r != 0) {
    // A set ioctl means the failed open had already filled the record, so it is closed before the
    // slot is freed.
    if (f->ioctl) {
      FfsLockVolume(g_Vol);
      FlashIoctl(f, FFS_FCLOSE);
      FfsUnlockVolume(g_Vol);
    }
    *f = {};
    return -1;
  }
  return fd;
}

// The slot is freed even when the close reports an error, so the descriptor must not be used
// again.
int ffsr_Close(int fd) {
  FILE_FFS* f = rec(fd);
  if (f == nullptr) {
    tffsal_SetErrno(FFS_EINVAL);
    return -1;
  }
  FfsLockVolume(g_Vol);
  s32 r = FlashIoctl(f, FFS_FCLOSE);
  FfsUnlockVolume(g_Vol);
  *f = {};
  return r;
}

// Checks the descriptor, then runs fn under the volume lock; an early return inside fn still comes
// back here to unlock.
template <class F>
static s32 onFile(int fd, F fn) {
  FILE_FFS* f = rec(fd);
  if (f == nullptr) {
    tffsal_SetErrno(FFS_EINVAL);
    return -1;
  }
  FfsLockVolume(g_Vol);
  s32 r = fn(f);
  FfsUnlockVolume(g_Vol);
  return r;
}

s32 ffsr_Read(int fd, void* pp_Buf, u32 vp_Len) {
  return onFile(fd, [&](FILE_FFS* f) {
    if (f->read == nullptr) {
      tffsal_SetErrno(FFS_EISDIR);
      return -1;
    }
    return f->read(f, static_cast<u8*>(pp_Buf), vp_Len);
  });
}
s32 ffsr_Write(int fd, const void* pp_Buf, u32 vp_Len) {
  return onFile(fd, [&](FILE_FFS* f) {
    if (f->write == nullptr) {
      tffsal_SetErrno(FFS_EISDIR);
      return -1;
    }
    return f->write(f, static_cast<const u8*>(pp_Buf), vp_Len);
  });
}
s32 ffsr_Lseek(int fd, s32 o, s32 w) {
  return onFile(fd, [&](FILE_FFS* f) { return FlashIoctl(f, FFS_FSEEK, o, w); });
}
s32 ffsr_Ftruncate(int fd, u32 n) {
  return onFile(fd, [&](FILE_FFS* f) { return FlashIoctl(f, FFS_FTRUNCATE, n); });
}
s32 ffsr_Fsync(int fd) {
  return onFile(fd, [&](FILE_FFS* f) { return FlashIoctl(f, FFS_FFLUSH); });
}
s32 ffsr_Unlink(const char* n) {
  FfsLockVolume(g_Vol);
  s32 r = FlashIoctl(nullptr, FFS_REMOVE, n, root());
  FfsUnlockVolume(g_Vol);
  return r;
}
s32 ffsr_Rename(const char* o, const char* n) {
  FfsLockVolume(g_Vol);
  s32 r = FlashIoctl(nullptr, FFS_RENAME, o, n, root(), root());
  FfsUnlockVolume(g_Vol);
  return r;
}
s32 ffsr_Errno() { return tffsal_Errno(); }

// Reads until a count of 0: a 1,500-byte file takes reads of 700, 700 and 100, then 0. After a
// read error pp_Out holds the part read so far.
bool ffsr_ReadAll(const char* pp_Name, std::string* pp_Out) {
  int fd = ffsr_Open(pp_Name, O_RDONLY_FFS);
  if (fd < 0) return false;
  pp_Out->clear();
  char a_Buf[700];
  for (;;) {
    s32 n = ffsr_Read(fd, a_Buf, sizeof a_Buf);
    if (n < 0) {
      ffsr_Close(fd);
      return false;
    }
    if (n == 0) break;
    pp_Out->append(a_Buf, static_cast<size_t>(n));
  }
  ffsr_Close(fd);
  return true;
}

std::string ffsr_List() {
  // The map sorts the names, so the result does not depend on directory order: b and a give
  // "a;b;".
  std::map<std::string, int> names;
  for (FFSEnt* e = root()->entry.dir.first; e; e = e->entry.dir.next) names[e->entry.dir.name] = 1;
  std::string s;
  for (auto& [n, x] : names) s += n + ";";
  return s;
}
