// POSIX-style entry points: argument checks, the file-system semaphore,
// path resolution to a volume and an entry, the volume lock, and the
// request to the volume's dispatcher. Also the start, the module list, the
// list of mounted volumes and the root record "/".
#include <cstring>

#include "tff0glob.h"

HeadEntry MountedListFFS;
const char* FSPathFFS;
t_ffs_Module ModuleListFFS[FFS_MAX_MODULES + 1];

namespace {
u32 v_ffs_Modules;  // modules in ModuleListFFS

s32 ffs_ModuleFfs(s32 vp_Req, t_ffs_ModArgs* pp_Args) {
  switch (vp_Req) {
    case kInitMod:
      return FfsModule(kInitMod);
    case kFormat:
      return FfsModule(kFormat, pp_Args->v_Name);
    case kMount: {
      FlashGlob* pl_Vol = nullptr;
      s32 r = FfsModule(kMount, pp_Args->v_Name, nullptr, 0, 1, &pl_Vol);
      if (r == 1) pp_Args->p_Mounted = &pl_Vol->sys;
      return r;
    }
    default:
      return 0;
  }
}
s32 ffs_ModuleNor(s32 vp_Req, t_ffs_ModArgs*) { return NorDriverModule(vp_Req); }

void noLock(FILE_FFS*, int) {}

s32 dir_file_read(FILE_FFS* f, u8*, u32) {
  f->errcode = FFS_EISDIR;
  ffs_Fail(FFS_EISDIR);
  return -1;
}
s32 dir_file_write(FILE_FFS* f, const u8*, u32) {
  f->errcode = FFS_EISDIR;
  ffs_Fail(FFS_EISDIR);
  return -1;
}

s32 fail(s32 vp_Error) {
  ffs_Fail(vp_Error);
  return -1;
}

// ---- Mounted list ---------------------------------------------------------------

FileSys* findMounted(const char* pp_Name, size_t vp_Len) {
  for (FileSys* s = MountedListFFS.head; s; s = s->next) {
    if (std::strncmp(s->name, pp_Name, vp_Len) == 0 && s->name[vp_Len] == '\0') return s;
  }
  return nullptr;
}
void appendMounted(FileSys* s) {
  s->next = nullptr;
  s->prev = MountedListFFS.tail;
  if (MountedListFFS.tail) {
    MountedListFFS.tail->next = s;
  } else {
    MountedListFFS.head = s;
  }
  MountedListFFS.tail = s;
}
void unlinkMounted(FileSys* s) {
  if (s->prev) {
    s->prev->next = s->next;
  } else {
    MountedListFFS.head = s->next;
  }
  if (s->next) {
    s->next->prev = s->prev;
  } else {
    MountedListFFS.tail = s->prev;
  }
  s->next = s->prev = nullptr;
}

// ---- The root record -------------------------------------------------------------

tffs::dirent s_ffs_RootDent;

s32 root_ioctl(FILE_FFS* stream, s32 code, ...) {
  va_list ap;
  va_start(ap, code);
  s32 r = -1;
  switch (code) {
    case FFS_OPENDIR:
      stream->ioctl = root_ioctl;
      stream->acquire = stream->release = noLock;
      stream->volume = nullptr;
      stream->handle = nullptr;
      stream->pos = nullptr;
      stream->flags = FFS_FCB_DIR;
      r = 0;
      break;
    case FFS_READDIR: {
      tffs::dirent** pl_Out = va_arg(ap, tffs::dirent**);
      FileSys* p = static_cast<FileSys*>(stream->pos);
      FileSys* n = p == nullptr ? MountedListFFS.head : p->next;
      *pl_Out = nullptr;
      if (n != nullptr) {
        std::strncpy(s_ffs_RootDent.d_name, n->name, 255);
        s_ffs_RootDent.d_name[255] = '\0';
        stream->pos = n;
        *pl_Out = &s_ffs_RootDent;
      }
      r = 0;
      break;
    }
    case FFS_CLOSEDIR:
      r = 0;
      break;
    case FFS_CHDIR:
      ffs_LeaveCwd();
      r = 0;
      break;
    default:
      ffs_Fail(FFS_EINVAL);
      break;
  }
  va_end(ap);
  return r;
}

// ---- Path resolution --------------------------------------------------------------

enum { k_Failed = -1, k_Entry = 1, k_Root = 2 };

// Resolves pp_Path to a volume and an entry on the path record f; the path
// pointer moves to the unresolved rest. k_Entry, k_Root (f then stands for
// "/"), or k_Failed with the error number set.
int FSearchFS(FILE_FFS* f, const char** pp_Path, int vp_Lookup, FFSEnt** pp_Entry) {
  FSPathFFS = *pp_Path;
  u32 vl_CwdVol, vl_CwdDir;
  FsReadCWD(&vl_CwdVol, &vl_CwdDir);
  bool vl_Names = **pp_Path == '/' || vl_CwdDir == 0;
  for (u32 vl_Pass = 0; vl_Pass < 256; ++vl_Pass) {
    const char* p = FSPathFFS;
    s32 r;
    if (vl_Names) {
      for (;;) {
        if (*p == '/') {
          ++p;
        } else if (p[0] == '.' && p[1] == '/') {
          p += 2;
        } else if (p[0] == '.' && p[1] == '\0') {
          ++p;
        } else {
          break;
        }
      }
      if (*p == '\0') {
        f->ioctl = root_ioctl;
        f->acquire = f->release = noLock;
        f->volume = nullptr;
        *pp_Path = p;
        return k_Root;
      }
      if (MountedListFFS.head == nullptr) return fail(FFS_EINVAL);
      u32 vl_Incr = 0;
      bool vl_Last = IsLastFFS(p, &vl_Incr) == 0;
      if (vl_Last && vp_Lookup != 3 && vp_Lookup != 4) return fail(FFS_ENOENT);
      size_t vl_Len = std::strcspn(p, "/");
      if (vl_Len > 255) return fail(FFS_ENAMETOOLONG);
      FileSys* s = findMounted(p, vl_Len);
      if (s == nullptr) return fail(FFS_ENXIO);
      f->volume = s->volume;
      FSPathFFS = p + vl_Incr;
      r = s->ioctl(f, FFS_FSEARCH, vp_Lookup, 0, pp_Entry);
    } else {
      f->volume = rtk_U32ToPtr<FlashGlob>(vl_CwdVol);
      r = f->volume->sys.ioctl(f, FFS_FSEARCH, vp_Lookup, 1, pp_Entry);
    }
    if (r == 0) {
      vl_Names = true;
      continue;
    }
    *pp_Path = FSPathFFS;
    return r < 0 ? k_Failed : k_Entry;
  }
  return fail(FFS_ENAMETOOLONG);
}

// A path call: resolve, check the rest, lock the volume, issue, unlock.
template <typename F>
int pathCall(const char* pp_Path, int vp_Lookup, F vp_Issue) {
  FILE_FFS sl_Rec;
  FsInitFCBFFS(&sl_Rec, FFS_FCB_DIR);
  semPend(FileSysSemFFS, 0);
  FFSEnt* e = nullptr;
  int r = -1;
  if (FSearchFS(&sl_Rec, &pp_Path, vp_Lookup, &e) != k_Failed) {
    if (std::strlen(pp_Path) >= 256) {
      ffs_Fail(FFS_ENAMETOOLONG);
    } else {
      sl_Rec.acquire(&sl_Rec, 3);
      r = vp_Issue(&sl_Rec, e, pp_Path);
      sl_Rec.release(&sl_Rec, 3);
    }
  }
  semPost(FileSysSemFFS);
  return r;
}

// Issues a request on a record and unlocks with what the record held
// before (a close clears the record).
template <typename... A>
s32 onRecord(FILE_FFS* f, s32 vp_Code, A... a) {
  FILE_FFS sl_Held = *f;
  f->acquire(f, 3);
  s32 r = f->ioctl(f, vp_Code, a...);
  sl_Held.release(&sl_Held, 3);
  return r;
}

FILE_FFS* record(int fid) {
  if (fid < 0 || fid >= static_cast<int>(FFS_MAX_FILES) || FilesFFS[fid].ioctl == nullptr) {
    return nullptr;
  }
  return &FilesFFS[fid];
}
FILE_FFS* stream(const FILE_FFS* f) {
  for (u32 i = 0; i < FFS_MAX_FILES; ++i) {
    if (&FilesFFS[i] == f) return FilesFFS[i].ioctl ? &FilesFFS[i] : nullptr;
  }
  return nullptr;
}
FILE_FFS* claim() {
  for (u32 i = 0; i < FFS_MAX_FILES; ++i) {
    if (FilesFFS[i].ioctl == nullptr) return &FilesFFS[i];
  }
  return nullptr;
}

// Volume names skip one leading '/' or '\'.
const char* volName(const char* pp_Name, bool vp_Skip) {
  if (vp_Skip && (*pp_Name == '/' || *pp_Name == '\\')) return pp_Name + 1;
  return pp_Name;
}

template <typename F>
int volumeCall(const char* pp_Name, bool vp_Skip, F vp_Issue) {
  if (pp_Name == nullptr) return fail(FFS_EFAULT);
  const char* n = volName(pp_Name, vp_Skip);
  if (std::strlen(n) >= 256) return fail(FFS_ENAMETOOLONG);
  semPend(FileSysSemFFS, 0);
  FileSys* s = findMounted(n, std::strlen(n));
  int r = s ? vp_Issue(s) : fail(FFS_ENOENT);
  semPost(FileSysSemFFS);
  return r;
}
}  // namespace

// ---- Records, permissions, start ---------------------------------------------------

void FsInitFCBFFS(FILE_FFS* f, u32 vp_Type) {
  if (vp_Type == FFS_FCB_ONLY_FLAGS) {
    f->flags = vp_Type;
    return;
  }
  *f = {};
  f->acquire = f->release = noLock;
  f->flags = vp_Type;
  f->curr_ptr = f->old_ptr = {0, POS_END, 0};
  if (vp_Type == FFS_FCB_DIR) {
    f->read = dir_file_read;
    f->write = dir_file_write;
  }
}

void ffs_DirTransfers(FILE_FFS* f) {
  f->read = dir_file_read;
  f->write = dir_file_write;
}

int CheckPermFFS(const FCOM_T* c, int vp_Perms) {
  u16 vl_User, vl_Group;
  FsGetId(&vl_User, &vl_Group);
  struct {
    int v_Perm;
    u16 v_Other, v_Group, v_Owner;
  } const a_Bits[] = {{FFS_PERM_READ, 0x04, 0x20, 0x100},
                      {FFS_PERM_WRITE, 0x02, 0x10, 0x80},
                      {FFS_PERM_SEARCH, 0x01, 0x08, 0x40}};
  for (const auto& b : a_Bits) {
    if (!(vp_Perms & b.v_Perm)) continue;
    bool ok = (c->mode & b.v_Other) || ((c->mode & b.v_Group) && c->group_id == vl_Group) ||
              ((c->mode & b.v_Owner) && c->user_id == vl_User);
    if (!ok) return fail(FFS_EACCES);
  }
  return 0;
}

void SetPermFFS(FCOM_T* c, u16 vp_Mode) {
  c->mode = static_cast<u16>((c->mode & 0xF000) | (vp_Mode & 0xFFF));
  FsGetId(&c->user_id, &c->group_id);
}

u32 IsLastFFS(const char* pp_Name, u32* pp_Incr) {
  u32 n = static_cast<u32>(std::strcspn(pp_Name, "/"));
  if (pp_Name[n] == '\0') {
    *pp_Incr = n;
    return 0;
  }
  u32 k = n;
  while (pp_Name[k] == '/') ++k;
  *pp_Incr = k;
  return pp_Name[k] == '\0' ? 0 : n;
}

const t_ffs_Module ModuleList_Stage1[] = {ffs_ModuleFfs, ffs_ModuleNor, nullptr};

int sw_mod_loop(const t_ffs_Module* pp_List, s32 vp_Req) {
  for (u32 i = 0; pp_List[i] != nullptr; ++i) {
    if (v_ffs_Modules < FFS_MAX_MODULES) {
      ModuleListFFS[v_ffs_Modules++] = pp_List[i];
      ModuleListFFS[v_ffs_Modules] = nullptr;
    }
    diagnostics(" add module %08x with req %d: ", i, vp_Req);
    t_ffs_ModArgs sl_Args{};
    if (pp_List[i](vp_Req, &sl_Args) != 0) {
      diagnostics(" failed\n\r");
      return -1;
    }
    diagnostics(" ok\n\r");
  }
  return 0;
}

int InitFFS() {
  FileSysSemFFS = semCreate("FSYS_SEM", 1, 0);
  MountedListFFS = {};
  v_ffs_Modules = 0;
  ModuleListFFS[0] = nullptr;
  for (u32 i = 0; i < FFS_MAX_FILES; ++i) FsInitFCBFFS(&FilesFFS[i], FFS_FCB_FILE);
  FILE_FFS& r = FilesFFS[FFS_ROOT_RECORD];
  FsInitFCBFFS(&r, FFS_FCB_DIR);
  r.ioctl = root_ioctl;
  return sw_mod_loop(ModuleList_Stage1, kInitMod);
}

// ---- POSIX-style calls -----------------------------------------------------------

namespace tffs {

s32 errnoFFS() { return tffsal_Errno(); }

int openFFS(const char* path, u32 oflag, u32 mode) {
  if (path == nullptr) return fail(FFS_EFAULT);
  u32 vl_Mode = (oflag & O_CREAT_FFS) ? (mode & 0xFFFF) : 0;
  semPend(FileSysSemFFS, 0);
  FILE_FFS* f = claim();
  int r = -1;
  if (f == nullptr) {
    ffs_Fail(FFS_EMFILE);
  } else {
    FsInitFCBFFS(f, FFS_FCB_DIR);
    FFSEnt* d = nullptr;
    int k = FSearchFS(f, &path, 2, &d);
    if (k != k_Failed && std::strlen(path) >= 256) {
      ffs_Fail(FFS_ENAMETOOLONG);
    } else if (k == k_Root) {
      ffs_Fail(FFS_EINVAL);
    } else if (k == k_Entry) {
      FILE_FFS sl_Held = *f;
      f->acquire(f, 3);
      s32 vl_Result = f->ioctl(f, FFS_OPEN, path, oflag, vl_Mode, d);
      // A file bound before a failed synchronisation is closed again.
      if (vl_Result != 0 && (f->flags & FFS_FCB_FILE) && f->handle) FlashIoctl(f, FFS_FCLOSE);
      sl_Held.release(&sl_Held, 3);
      if (vl_Result == 0) r = static_cast<int>(f - FilesFFS);
    }
    if (r < 0) FsInitFCBFFS(f, FFS_FCB_FILE);
  }
  semPost(FileSysSemFFS);
  return r;
}

int creatFFS(const char* path, u32 mode) {
  return openFFS(path, O_WRONLY_FFS | O_CREAT_FFS | O_TRUNC_FFS, mode);
}

int closeFFS(int fid) {
  semPend(FileSysSemFFS, 0);
  FILE_FFS* f = record(fid);
  s32 r;
  if (f == nullptr) {
    r = fail(FFS_EBADF);
  } else {
    r = onRecord(f, FFS_FCLOSE);
    FsInitFCBFFS(f, FFS_FCB_FILE);
  }
  semPost(FileSysSemFFS);
  return r;
}

s32 readFFS(int fid, void* buf, u32 nbytes) {
  if (nbytes == 0) return 0;
  FILE_FFS* f = record(fid);
  if (f == nullptr) return fail(FFS_EBADF);
  if (buf == nullptr) {
    f->errcode = FFS_EFAULT;
    return fail(FFS_EFAULT);
  }
  u8* p = static_cast<u8*>(buf);
  u32 vl_Held = 0;
  if (f->hold_char != 0) {
    *p++ = static_cast<u8>(f->hold_char);
    f->hold_char = 0;
    vl_Held = 1;
    if (--nbytes == 0) return 1;
  }
  FILE_FFS sl_Held = *f;
  f->acquire(f, 2);
  s32 r = f->read(f, p, nbytes);
  sl_Held.release(&sl_Held, 2);
  if (r < 0) {
    f->errcode = tffsal_Errno();
    return vl_Held ? 1 : -1;
  }
  return r + static_cast<s32>(vl_Held);
}

s32 writeFFS(int fid, const void* buf, u32 nbytes) {
  FILE_FFS* f = record(fid);
  if (f == nullptr) return fail(FFS_EBADF);
  if (buf == nullptr) {
    f->errcode = FFS_EFAULT;
    return fail(FFS_EFAULT);
  }
  FILE_FFS sl_Held = *f;
  f->acquire(f, 1);
  s32 r = f->write(f, static_cast<const u8*>(buf), nbytes);
  sl_Held.release(&sl_Held, 1);
  if (r < static_cast<s32>(nbytes)) {
    f->errcode = tffsal_Errno();
    if (r <= 0 && nbytes != 0) return -1;
  }
  return r;
}

s32 lseekFFS(int fid, s32 offset, int whence) {
  semPend(FileSysSemFFS, 0);
  FILE_FFS* f = record(fid);
  s32 r;
  if (f == nullptr) {
    r = fail(FFS_EBADF);
  } else if (f->flags & FFS_FCB_DIR) {
    r = fail(FFS_EISDIR);
  } else {
    r = onRecord(f, FFS_FSEEK, offset, static_cast<s32>(whence));
  }
  semPost(FileSysSemFFS);
  return r;
}

int fstat(int fid, struct stat* buf) {
  if (buf == nullptr) return fail(FFS_EFAULT);
  semPend(FileSysSemFFS, 0);
  FILE_FFS* f = record(fid);
  s32 r = f == nullptr ? fail(FFS_EBADF) : onRecord(f, FFS_FSTAT, buf);
  semPost(FileSysSemFFS);
  return r;
}

int ftruncate(int fid, s32 length) {
  FILE_FFS* f = record(fid);
  if (f == nullptr) return fail(FFS_EBADF);
  if (length < 0) {
    f->errcode = FFS_EINVAL;
    return fail(FFS_EINVAL);
  }
  semPend(FileSysSemFFS, 0);
  s32 r = onRecord(f, FFS_FTRUNCATE, static_cast<u32>(length));
  semPost(FileSysSemFFS);
  return r;
}

int sync(int fid) {
  semPend(FileSysSemFFS, 0);
  s32 r = 0;
  if (fid == -1) {
    for (u32 i = 0; i < FFS_MAX_FILES; ++i) {
      if (FilesFFS[i].ioctl != nullptr && onRecord(&FilesFFS[i], FFS_FFLUSH) != 0) r = -1;
    }
  } else {
    FILE_FFS* f = record(fid);
    r = f == nullptr ? fail(FFS_EBADF) : onRecord(f, FFS_FFLUSH);
  }
  semPost(FileSysSemFFS);
  return r;
}

int access(const char* path, int amode) {
  if (path == nullptr) return fail(FFS_EFAULT);
  return pathCall(path, 2, [&](FILE_FFS* f, FFSEnt* d, const char* n) {
    return f->ioctl(f, FFS_ACCESS, n, d, static_cast<s32>(amode));
  });
}

int chmod(const char* path, u32 mode) {
  if (path == nullptr) return fail(FFS_EFAULT);
  return pathCall(path, 2, [&](FILE_FFS* f, FFSEnt* d, const char* n) {
    return f->ioctl(f, FFS_CHMOD, n, d, mode);
  });
}

int stat(const char* path, struct stat* buf) {
  if (path == nullptr || buf == nullptr) return fail(FFS_EFAULT);
  return pathCall(path, 4, [&](FILE_FFS* f, FFSEnt* e, const char* n) {
    return f->ioctl(f, FFS_STAT, n, buf, e);
  });
}

int truncate(const char* path, s32 length) {
  if (path == nullptr) return fail(FFS_EFAULT);
  if (length < 0) return fail(FFS_EINVAL);
  return pathCall(path, 2, [&](FILE_FFS* f, FFSEnt* d, const char* n) {
    return f->ioctl(f, FFS_TRUNCATE, n, static_cast<u32>(length), d);
  });
}

int unlink(const char* path) {
  if (path == nullptr) return fail(FFS_EFAULT);
  return pathCall(path, 2, [&](FILE_FFS* f, FFSEnt* d, const char* n) {
    return f->ioctl(f, FFS_REMOVE, n, d);
  });
}

int removeFFS(const char* path) { return unlink(path); }

// Two paths resolved under one hold of the file-system semaphore.
template <typename F>
int twoPaths(const char* pp_A, const char* pp_B, F vp_Issue) {
  FILE_FFS sl_A, sl_B;
  FsInitFCBFFS(&sl_A, FFS_FCB_DIR);
  FsInitFCBFFS(&sl_B, FFS_FCB_DIR);
  semPend(FileSysSemFFS, 0);
  FFSEnt* da = nullptr;
  FFSEnt* db = nullptr;
  int r = -1;
  int ka = FSearchFS(&sl_A, &pp_A, 2, &da);
  int kb = ka == k_Failed ? k_Failed : FSearchFS(&sl_B, &pp_B, 2, &db);
  if (ka == k_Root || kb == k_Root) {
    ffs_Fail(FFS_EINVAL);
  } else if (ka == k_Entry && kb == k_Entry) {
    if (std::strlen(pp_A) >= 256 || std::strlen(pp_B) >= 256) {
      ffs_Fail(FFS_ENAMETOOLONG);
    } else if (sl_A.volume != sl_B.volume) {
      ffs_Fail(FFS_EXDEV);
    } else {
      sl_A.acquire(&sl_A, 3);
      r = vp_Issue(&sl_A, pp_A, pp_B, da, db);
      sl_A.release(&sl_A, 3);
    }
  }
  semPost(FileSysSemFFS);
  return r;
}

int renameFFS(const char* old_loc, const char* new_loc) {
  if (old_loc == nullptr || new_loc == nullptr) return fail(FFS_EFAULT);
  struct stat sl_Old;
  if (stat(old_loc, &sl_Old) != 0) return -1;
  if (std::strcmp(old_loc, new_loc) == 0) return 0;
  int vl_IsDir = (sl_Old.st_mode & 0x4000) != 0;
  return twoPaths(old_loc, new_loc, [&](FILE_FFS* f, const char* o, const char* n, FFSEnt* od,
                                         FFSEnt* nd) {
    return f->ioctl(f, FFS_RENAME, o, n, od, nd, vl_IsDir);
  });
}

int link(const char* existing, const char* new_link) {
  if (existing == nullptr || new_link == nullptr) return fail(FFS_EFAULT);
  return twoPaths(existing, new_link, [&](FILE_FFS* f, const char* o, const char* n, FFSEnt* od,
                                           FFSEnt* nd) {
    return f->ioctl(f, FFS_LINK, o, n, od, nd);
  });
}

int mkdir_min_max(const char* path, u32 mode, u32 reserved, u32 quota) {
  if (path == nullptr) return fail(FFS_EFAULT);
  if (quota != 0 && quota < reserved) return fail(FFS_EINVAL);
  return pathCall(path, 2, [&](FILE_FFS* f, FFSEnt* d, const char* n) {
    return f->ioctl(f, FFS_MKDIR, n, mode, d, reserved, quota);
  });
}

int mkdir(const char* path, u32 mode) {
  if (path == nullptr) return fail(FFS_EFAULT);
  return pathCall(path, 2, [&](FILE_FFS* f, FFSEnt* d, const char* n) {
    return f->ioctl(f, FFS_MKDIR, n, mode, d, 0u, 0u);
  });
}

int rmdir(const char* path) {
  if (path == nullptr) return fail(FFS_EFAULT);
  return pathCall(path, 3, [&](FILE_FFS* f, FFSEnt* e, const char*) {
    return f->ioctl(f, FFS_RMDIR, e);
  });
}

int chdir(const char* path) {
  if (path == nullptr) return fail(FFS_EFAULT);
  return pathCall(path, 3, [&](FILE_FFS* f, FFSEnt* e, const char*) {
    return f->ioctl(f, FFS_CHDIR, "", e);
  });
}

char* getcwd(char* buf, u32 size) {
  if (buf != nullptr && size == 0) {
    ffs_Fail(FFS_EINVAL);
    return nullptr;
  }
  semPend(FileSysSemFFS, 0);
  u32 vl_Vol, vl_Dir;
  FsReadCWD(&vl_Vol, &vl_Dir);
  char* pl_Out = nullptr;
  if (vl_Dir != 0) {
    FlashGlob* v = rtk_U32ToPtr<FlashGlob>(vl_Vol);
    v->sys.ioctl(nullptr, FFS_GETCWD, v, buf, size, &pl_Out);
  } else if (buf == nullptr) {
    pl_Out = static_cast<char*>(mallocAL(2));
    if (pl_Out == nullptr) ffs_Fail(FFS_ENOMEM);
  } else if (size < 2) {
    ffs_Fail(FFS_ERANGE);
  } else {
    pl_Out = buf;
  }
  if (vl_Dir == 0 && pl_Out != nullptr) std::memcpy(pl_Out, "/", 2);
  semPost(FileSysSemFFS);
  return pl_Out;
}

DIR* opendir(const char* dirname) {
  if (dirname == nullptr) {
    ffs_Fail(FFS_ENOTDIR);
    return nullptr;
  }
  semPend(FileSysSemFFS, 0);
  FILE_FFS* f = claim();
  FILE_FFS* r = nullptr;
  if (f == nullptr) {
    ffs_Fail(FFS_ENOMEM);
  } else {
    FsInitFCBFFS(f, FFS_FCB_DIR);
    FFSEnt* e = nullptr;
    if (FSearchFS(f, &dirname, 3, &e) != k_Failed) {
      FILE_FFS sl_Held = *f;
      f->acquire(f, 3);
      if (f->ioctl(f, FFS_OPENDIR, e) == 0) r = f;
      sl_Held.release(&sl_Held, 3);
    }
    if (r == nullptr) FsInitFCBFFS(f, FFS_FCB_FILE);
  }
  semPost(FileSysSemFFS);
  return r;
}

dirent* readdir(DIR* dir) {
  semPend(FileSysSemFFS, 0);
  FILE_FFS* f = stream(dir);
  dirent* pl_Out = nullptr;
  if (f == nullptr || !(f->flags & FFS_FCB_DIR)) {
    ffs_Fail(FFS_EBADF);
  } else {
    onRecord(f, FFS_READDIR, &pl_Out);
  }
  semPost(FileSysSemFFS);
  return pl_Out;
}

int rewinddir(DIR* dir) {
  semPend(FileSysSemFFS, 0);
  FILE_FFS* f = stream(dir);
  s32 r = 0;
  if (f == nullptr || !(f->flags & FFS_FCB_DIR)) {
    r = fail(FFS_EBADF);
  } else {
    f->pos = nullptr;
  }
  semPost(FileSysSemFFS);
  return r;
}

int closedir(DIR* dir) {
  semPend(FileSysSemFFS, 0);
  FILE_FFS* f = stream(dir);
  s32 r;
  if (f == nullptr || !(f->flags & FFS_FCB_DIR)) {
    r = fail(FFS_EBADF);
  } else {
    r = onRecord(f, FFS_CLOSEDIR);
    FsInitFCBFFS(f, FFS_FCB_FILE);
  }
  semPost(FileSysSemFFS);
  return r;
}

int sortdir(const char* path, t_SortCmp cmp) {
  if (path == nullptr) return fail(FFS_ENOTDIR);
  return pathCall(path, 3, [&](FILE_FFS* f, FFSEnt* e, const char*) {
    return f->ioctl(f, FFS_SORTDIR, e, cmp);
  });
}

int mount(const char* path) {
  if (path == nullptr) return fail(FFS_EFAULT);
  const char* n = volName(path, true);
  if (std::strlen(n) >= 256) return fail(FFS_ENAMETOOLONG);
  semPend(FileSysSemFFS, 0);
  s32 r = -1;
  if (findMounted(n, std::strlen(n)) != nullptr) {
    ffs_Fail(FFS_EEXIST);
  } else {
    bool vl_Known = false;
    for (u32 i = 0; ModuleListFFS[i] != nullptr && !vl_Known; ++i) {
      t_ffs_ModArgs sl_Args{n, nullptr};
      s32 a = ModuleListFFS[i](kMount, &sl_Args);
      if (a == 0) continue;
      vl_Known = true;
      if (a > 0 && sl_Args.p_Mounted != nullptr) {
        appendMounted(sl_Args.p_Mounted);
        r = 0;
      }
    }
    if (!vl_Known) ffs_Fail(FFS_ENOENT);
  }
  semPost(FileSysSemFFS);
  return r;
}

int unmount(const char* path) {
  return volumeCall(path, true, [](FileSys* s) {
    s32 r = s->ioctl(nullptr, FFS_UNMOUNT, s->volume, 1, 1);
    unlinkMounted(s);
    return r;
  });
}

int format(const char* name) {
  if (name == nullptr) return fail(FFS_EFAULT);
  const char* n = volName(name, true);
  if (std::strlen(n) >= 256) return fail(FFS_ENAMETOOLONG);
  semPend(FileSysSemFFS, 0);
  s32 r = -1;
  bool vl_Known = false;
  for (u32 i = 0; ModuleListFFS[i] != nullptr && !vl_Known; ++i) {
    t_ffs_ModArgs sl_Args{n, nullptr};
    s32 a = ModuleListFFS[i](kFormat, &sl_Args);
    if (a == 0) continue;
    vl_Known = true;
    r = a == 1 ? 0 : a;
  }
  if (!vl_Known) ffs_Fail(FFS_ENOENT);
  semPost(FileSysSemFFS);
  return r;
}

int vstat(const char* path, union vstat* buf) {
  if (buf == nullptr) return fail(FFS_EFAULT);
  return volumeCall(path, true, [&](FileSys* s) { return s->ioctl(nullptr, FFS_VSTAT, s->volume, buf); });
}

int vclean(const char* path) {
  return volumeCall(path, false, [](FileSys* s) { return s->ioctl(nullptr, FFS_VCLEAN, s->volume); });
}

int need_recycle(const char* path) {
  return volumeCall(path, false,
                    [](FileSys* s) { return s->ioctl(nullptr, FFS_NEEDRECYCLE, s->volume); });
}

int disable_sync(const char* path) {
  return volumeCall(path, false,
                    [](FileSys* s) { return s->ioctl(nullptr, FFS_DISABLE_SYNC, s->volume); });
}

int enable_sync(const char* path) {
  return volumeCall(path, false,
                    [](FileSys* s) { return s->ioctl(nullptr, FFS_ENABLE_SYNC, s->volume); });
}

FILE_FFS* fdopenFFS(int fid, const char*) { return record(fid); }

int filenoFFS(FILE_FFS* file) {
  FILE_FFS* f = stream(file);
  return f ? static_cast<int>(f - FilesFFS) : fail(FFS_EBADF);
}

int feofFFS(FILE_FFS* file) {
  FILE_FFS* f = stream(file);
  if (f == nullptr || (f->flags & FFS_FCB_DIR)) return fail(FFS_EBADF);
  return onRecord(f, FFS_FEOF);
}

int ferrorFFS(FILE_FFS* file) {
  FILE_FFS* f = stream(file);
  return f ? f->errcode : fail(FFS_EBADF);
}

int fflushFFS(FILE_FFS* file) {
  if (file == nullptr) return sync(-1);
  FILE_FFS* f = stream(file);
  return f ? sync(static_cast<int>(f - FilesFFS)) : fail(FFS_EBADF);
}

int setvbufFFS(FILE_FFS*, char*, int, u32) { return fail(FFS_EINVAL); }

void setbufFFS(FILE_FFS* file, char* buf) { setvbufFFS(file, buf, 0, 256); }

}  // namespace tffs
