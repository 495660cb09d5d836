// The request dispatcher of a volume and its open files; opening, creating
// and closing files.
#include <cstdarg>
#include <cstring>

#include "tff0glob.h"

FILE_FFS FilesFFS[FFS_MAX_FILES + 1];

static FCOM_T& ffs_Comm(FILE_FFS* f) { return f->handle->entry.file.comm->entry.comm; }

static void set_file(FILE_FFS* f, FFSEnt* e, int vp_SetStream) {
  f->handle = e;
  ffs_BindPath(f);
  f->volume = Flash;
  f->read = FlashRead;
  f->write = FlashWrite;
  f->errcode = 0;
  f->hold_char = 0;
  f->cached = nullptr;
  f->flags = FFS_FCB_FILE;
  if (vp_SetStream) e->entry.file.file = f;
}

enum : u32 { FFS_FCB_APPEND = 0x800 };

static void set_fmode(FILE_FFS* f, u32 vp_Oflag) {
  FCOM_T& c = ffs_Comm(f);
  f->curr_ptr = {0, c.frst_sect, 0};
  if (vp_Oflag & O_APPEND_FFS) {
    FlashPoint2End(&f->curr_ptr, &c);
    f->flags |= FFS_FCB_APPEND;
  }
  f->old_ptr = f->curr_ptr;
  u32 vl_Acc = vp_Oflag & 3;
  if (vl_Acc == O_WRONLY_FFS) {
    c.open_mode |= vp_Oflag & O_APPEND_FFS ? OM_APPEND : OM_WRITE;
  } else if (vl_Acc == O_RDWR_FFS) {
    c.open_mode |= vp_Oflag & O_APPEND_FFS ? OM_APPEND | OM_READ : OM_WRITE | OM_READ;
  } else {
    c.open_mode |= OM_READ;
  }
}

static FILE_FFS* open_file(const char* pp_Name, u32 vp_Oflag, u32 vp_Mode, FFSEnt* d,
                           FILE_FFS* f, int* pp_DoSync) {
  FlashGlob* v = Flash;
  if ((v->flags & FL_RDONLY) && vp_Oflag != 0) {
    ffs_Fail(FFS_EROFS);
    return nullptr;
  }
  size_t vl_Len = pp_Name ? std::strlen(pp_Name) : 0;
  if (vl_Len == 0 || pp_Name[vl_Len - 1] == '/' || std::strchr(pp_Name, '/') ||
      InvalidNameFFS(pp_Name, 0)) {
    ffs_Fail(FFS_EINVAL);
    return nullptr;
  }
  if (vl_Len > 255) {
    ffs_Fail(FFS_ENAMETOOLONG);
    return nullptr;
  }
  if (CheckPermFFS(&d->entry.dir.comm->entry.comm, FFS_PERM_SEARCH) != 0) return nullptr;
  FFSEnt* e = find_file(d, pp_Name);
  if (e == nullptr) {
    if (!(vp_Oflag & O_CREAT_FFS)) {
      ffs_Fail(FFS_ENOENT);
      return nullptr;
    }
    if (CheckPermFFS(&d->entry.dir.comm->entry.comm, FFS_PERM_WRITE) != 0) return nullptr;
    u32 vl_Need = static_cast<u32>(vl_Len) + 53;
    if (v->quota_enabled && ffs_DirFree(d) < vl_Need) {
      ffs_Fail(FFS_ENOMEM);
      return nullptr;
    }
    if (FlashRoom(vl_Need) == 0) return nullptr;
    FFSEnt* c = find_entry();
    if (c == nullptr) return nullptr;
    c->type = FT_COMM;
    FFSEnt* l = find_entry();
    if (l == nullptr) {
      FlashRetEntry(c);
      return nullptr;
    }
    l->type = FT_FILE;
    // Linked to its record at once: the file-number search below walks every
    // file entry, this one included (number 0 is never handed out).
    c->entry.comm.filenoFFS = 0;
    l->entry.file.comm = c;
    char* pl = static_cast<char*>(smmAlloc(v->smm, &l->entry.file.name, static_cast<u32>(vl_Len) + 1));
    if (pl == nullptr) {
      FlashRetEntry(l);
      FlashRetEntry(c);
      ffs_Fail(FFS_ENOMEM);
      return nullptr;
    }
    std::memcpy(pl, pp_Name, vl_Len + 1);
    l->entry.file.name = pl;
    FCOM_T& cc = c->entry.comm;
    cc.addr = c;
    cc.frst_sect = cc.last_sect = 0xFFFF;
    cc.one_past_last = {0xFFFF, 0};
    cc.links = 1;
    cc.open_links = 1;
    cc.mod_time = cc.ac_time = timeAL(nullptr);
    cc.filenoFFS = v->fileno_gen < (1u << 20) ? v->fileno_gen++ : unique_fileno();
    cc.mode = 0x8000;
    SetPermFFS(&cc, static_cast<u16>(vp_Mode));
    set_file(f, l, 1);
    set_fmode(f, vp_Oflag);
    ffs_LinkChild(d, l);
    v->tbls_size += vl_Need;
    ffs_Charge(d, vl_Need);
    *pp_DoSync = 1;
    ffs_Changed();
    return f;
  }
  if ((vp_Oflag & (O_CREAT_FFS | O_EXCL_FFS)) == (O_CREAT_FFS | O_EXCL_FFS)) {
    ffs_Fail(FFS_EEXIST);
    return nullptr;
  }
  bool vl_Write = (vp_Oflag & 3) != O_RDONLY_FFS;
  if (e->type == FT_DIR) {
    if (vl_Write) {
      ffs_Fail(FFS_EISDIR);
      return nullptr;
    }
    return ffs_OpenDir(e, f) == 0 ? f : nullptr;
  }
  FCOM_T& c = e->entry.file.comm->entry.comm;
  u32 vl_Acc = vp_Oflag & 3;
  int vl_Perm = vl_Acc == O_WRONLY_FFS ? FFS_PERM_WRITE
                : vl_Acc == O_RDWR_FFS ? FFS_PERM_READ | FFS_PERM_WRITE
                                       : FFS_PERM_READ;
  if (CheckPermFFS(&c, vl_Perm) != 0) return nullptr;
  if (c.open_links == 0) c.open_mode = 0;
  bool vl_Record = true;
  if (c.open_mode & (OM_WRITE | OM_APPEND)) {
    if (vl_Write) {
      ffs_Fail(FFS_EACCES);
      return nullptr;
    }
    vl_Record = e->entry.file.file == nullptr;
  } else if (vl_Write && c.open_links > 0 && (c.open_mode & ~OM_READ) != 0) {
    ffs_Fail(FFS_EACCES);
    return nullptr;
  }
  set_file(f, e, vl_Record);
  set_fmode(f, vp_Oflag);
  ++c.open_links;
  if ((vp_Oflag & O_TRUNC_FFS) && (c.open_mode & (OM_WRITE | OM_APPEND)) && c.size != 0) {
    FlashTruncZero(e, 0);
    f->curr_ptr = f->old_ptr = {0, POS_END, 0};
    *pp_DoSync = 1;
  }
  return f;
}

s32 close_file(FILE_FFS* f) {
  FlashGlob* v = Flash;
  if (f->flags & FFS_FCB_DIR) {
    if (f->handle) close_dir(f);
    return 0;
  }
  FreeSector(&f->cached, &v->cache);
  FFSEnt* e = f->handle;
  FFSEnt* ce = e->entry.file.comm;
  FCOM_T& c = ce->entry.comm;
  bool vl_Wrote = (f->flags & FFS_FCB_WROTE) != 0;
  f->ioctl = nullptr;
  f->volume = nullptr;
  f->read = nullptr;
  f->write = nullptr;
  f->handle = nullptr;
  f->curr_ptr = {0, POS_END, 0};
  bool vl_CommGone = false;
  bool vl_Prealloc = (c.mode & FFS_MODE_PREALLOC) != 0;
  if (c.open_links) --c.open_links;
  if (c.open_links == 0) {
    c.open_mode = 0;
    e->entry.file.file = nullptr;
    bool vl_Removed = e->entry.file.next == FFS_REMOVED && e->entry.file.prev == FFS_REMOVED;
    if (c.links == 0) {
      FlashTruncZero(e, 1);
      v->tbls_size -= 36;
      FlashRetEntry(ce);
      ffs_Charge(e->entry.file.parent_dir, -36);
      vl_CommGone = true;
    }
    if (vl_Removed) {
      u32 vl_Name = static_cast<u32>(std::strlen(e->entry.file.name)) + 17;
      v->tbls_size -= vl_Name;
      ffs_Charge(e->entry.file.parent_dir, -s64{vl_Name});
      ffs_FreeName(e);
      FlashRetEntry(e);
      ffs_Changed();
    }
  } else if (e->entry.file.file == f) {
    c.open_mode &= static_cast<u8>(~(OM_WRITE | OM_APPEND));
    e->entry.file.file = nullptr;
    for (u32 i = 0; i < FFS_MAX_FILES; ++i) {
      FILE_FFS& o = FilesFFS[i];
      if (o.ioctl == FlashIoctl && o.handle == e) {
        e->entry.file.file = &o;
        break;
      }
    }
  }
  f->flags = 0;
  if (!vl_CommGone && vl_Wrote && v->do_sync) return FlashSync(1);
  if (!vl_CommGone && vl_Prealloc) return FlushFileSectors(&v->cache, &c);
  return 0;
}

static u32 ffs_ModeFlags(const char* m) {
  struct {
    const char* s;
    u32 f;
  } const a_Modes[] = {{"r", 0},     {"rb", 0},     {"w", 0x29},   {"wb", 0x29},   {"a", 0x0D},
                       {"ab", 0x0D}, {"r+", 2},     {"rb+", 2},    {"r+b", 2},     {"w+", 0x2A},
                       {"wb+", 0x2A}, {"w+b", 0x2A}, {"a+", 0x0E}, {"ab+", 0x0E}, {"a+b", 0x0E}};
  for (const auto& x : a_Modes) {
    if (m && std::strcmp(m, x.s) == 0) return x.f;
  }
  return ALL_ONES;
}

// Preallocated file: all its sectors taken at once, written in place.
static s32 ffs_Creatn(FILE_FFS* f, const char* pp_Name, u32 vp_Mode, u32 vp_Size, FFSEnt* d) {
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  int vl_DoSync = 0;
  if (open_file(pp_Name, 0x2A, vp_Mode & 0xFFFF, d, f, &vl_DoSync) == nullptr) return -1;
  FCOM_T& c = ffs_Comm(f);
  c.mode |= FFS_MODE_PREALLOC;
  u32 n = (vp_Size + v->sect_sz - 1) / v->sect_sz;
  bool vl_Failed = v->quota_enabled && ffs_DirFree(d) < n * v->sect_sz;
  if (vl_Failed) ffs_Fail(FFS_ENOMEM);
  for (u32 i = 0; i < n && !vl_Failed; ++i) {
    if (FlashFrSect(&c) != 0 || v->free_sect == v->last_free_sect) {
      ffs_Fail(FFS_ENOSPC);
      vl_Failed = true;
      break;
    }
    u32 s = v->free_sect;
    v->free_sect = v->sect_tbl[s].next;
    --v->free_sects;
    ++v->used_sects;
    ++v->blocks[ffs_BlockOf(s)].used_sects;
    v->sect_tbl[s].next = SECT_END;
    if (c.frst_sect == 0xFFFF) {
      c.frst_sect = static_cast<u16>(s);
      v->sect_tbl[s].prev = SECT_FIRST;
    } else {
      v->sect_tbl[c.last_sect].next = static_cast<u16>(s);
      v->sect_tbl[s].prev = c.last_sect;
    }
    c.last_sect = static_cast<u16>(s);
    c.size += v->sect_sz;
  }
  if (vl_Failed) {
    s32 vl_Err = tffsal_Errno();
    FFSEnt* d0 = f->handle->entry.file.parent_dir;
    char a_Name[256];
    std::strncpy(a_Name, f->handle->entry.file.name, sizeof a_Name - 1);
    a_Name[255] = '\0';
    close_file(f);
    ffs_Remove(a_Name, d0);
    ffs_Fail(vl_Err);
    return -1;
  }
  c.one_past_last = {c.last_sect, static_cast<u16>(n ? v->sect_sz : 0)};
  if (n == 0) c.one_past_last = {0xFFFF, 0};
  f->curr_ptr = f->old_ptr = {0, c.frst_sect, 0};
  ffs_Charge(d, s64{n} * v->sect_sz);
  ffs_Changed();
  return FlashSync(v->do_sync);
}

s32 FlashIoctl(FILE_FFS* stream, s32 code, ...) {
  va_list ap;
  va_start(ap, code);
  s32 r = -1;
  if (stream == nullptr && ffs_VolumeIoctl(code, ap, &r)) {
    va_end(ap);
    return r;
  }
  if (code == FFS_FSEARCH) {
    r = ffs_Fsearch(stream, ap);
    va_end(ap);
    return r;
  }
  FlashGlob* v = stream && stream->volume ? stream->volume : Flash;
  Flash = v;
  bool vl_IsFile = stream && (stream->flags & FFS_FCB_FILE) && stream->handle;
  if (stream && stream->volume && code != FFS_FSEARCH && (v->flags & FL_DRIVER_FAILED)) {
    ffs_Fail(FFS_EIO);
    va_end(ap);
    return -1;
  }
  auto needFile = [&]() {
    if (vl_IsFile) return true;
    ffs_Fail(stream && (stream->flags & FFS_FCB_DIR) ? FFS_EISDIR : FFS_EINVAL);
    return false;
  };
  switch (code) {
    case FFS_OPEN: {
      const char* n = va_arg(ap, const char*);
      u32 fl = va_arg(ap, u32);
      u32 mode = va_arg(ap, u32);
      FFSEnt* d = va_arg(ap, FFSEnt*);
      int vl_DoSync = 0;
      if (open_file(n, fl, mode, d, stream, &vl_DoSync) == nullptr) break;
      r = vl_DoSync ? FlashSync(v->do_sync) : 0;
      break;
    }
    case FFS_FOPEN: {
      const char* n = va_arg(ap, const char*);
      const char* m = va_arg(ap, const char*);
      FFSEnt* d = va_arg(ap, FFSEnt*);
      u32 fl = ffs_ModeFlags(m);
      if (fl == ALL_ONES) {
        ffs_Fail(FFS_EINVAL);
        break;
      }
      int vl_DoSync = 0;
      if (open_file(n, fl, 0x1C0, d, stream, &vl_DoSync) == nullptr) break;
      r = vl_DoSync ? FlashSync(v->do_sync) : 0;
      break;
    }
    case FFS_CREATN: {
      const char* n = va_arg(ap, const char*);
      u32 mode = va_arg(ap, u32);
      u32 size = va_arg(ap, u32);
      FFSEnt* d = va_arg(ap, FFSEnt*);
      r = ffs_Creatn(stream, n, mode, size, d);
      break;
    }
    case FFS_DUP:
      if (!needFile()) break;
      ++ffs_Comm(stream).open_links;
      r = 0;
      break;
    case FFS_FCLOSE:
      r = close_file(stream);
      break;
    case FFS_FEOF: {
      if (!needFile()) break;
      FCOM_T& c = ffs_Comm(stream);
      fpos_tFFS p = stream->curr_ptr;
      bool vl_Before = p.sector < POS_BEYOND &&
                       !(p.sector == c.one_past_last.sector && p.offset == c.one_past_last.offset) &&
                       p.sect_off * v->sect_sz + p.offset < c.size;
      r = vl_Before ? 0 : 1;
      break;
    }
    case FFS_FFLUSH:
      r = stream && (stream->flags & FFS_FCB_DIR) ? 0 : ffs_Flush(stream);
      break;
    case FFS_FSEEK: {
      s32 off = va_arg(ap, s32);
      s32 wh = va_arg(ap, s32);
      if (needFile()) r = ffs_Seek(stream, off, wh);
      break;
    }
    case FFS_FSETPOS: {
      const fpos_tFFS* p = va_arg(ap, const fpos_tFFS*);
      if (needFile()) {
        r = ffs_Seek(stream, static_cast<s32>(p->sect_off * v->sect_sz + p->offset), 0) < 0 ? -1 : 0;
      }
      break;
    }
    case FFS_FTELL:
      if (!needFile()) break;
      r = ffs_Seek(stream, 0, 1);
      break;
    case FFS_FSTAT: {
      struct tffs::stat* st = va_arg(ap, struct tffs::stat*);
      if (stream == nullptr || stream->handle == nullptr) {
        ffs_Fail(FFS_EBADF);
        break;
      }
      statistics(st, stream->handle);
      r = 0;
      break;
    }
    case FFS_FTRUNCATE: {
      u32 len = va_arg(ap, u32);
      if (!needFile()) break;
      if (v->flags & FL_RDONLY) {
        ffs_Fail(FFS_EROFS);
        break;
      }
      r = truncatef(stream->handle, len) != 0 ? -1 : FlashSync(v->do_sync);
      break;
    }
    case FFS_TRUNCATE: {
      const char* n = va_arg(ap, const char*);
      u32 len = va_arg(ap, u32);
      FFSEnt* d = va_arg(ap, FFSEnt*);
      FFSEnt* e = n ? find_file(d, n) : nullptr;
      if (v->flags & FL_RDONLY) {
        ffs_Fail(FFS_EROFS);
      } else if (e == nullptr) {
        ffs_Fail(FFS_ENOENT);
      } else if (e->type != FT_FILE) {
        ffs_Fail(FFS_EISDIR);
      } else {
        r = truncatef(e, len) != 0 ? -1 : FlashSync(v->do_sync);
      }
      break;
    }
    case FFS_GET_FL: {
      if (!needFile()) break;
      u8 m = ffs_Comm(stream).open_mode;
      r = (m & 0x20 ? 0x80 : 0) | (m & 0x10 ? 0x40 : 0);
      if (m & OM_READ) {
        r |= m & OM_APPEND ? 6 : m & OM_WRITE ? 2 : 0;
      } else {
        r |= m & OM_APPEND ? 5 : m & OM_WRITE ? 1 : 0;
      }
      break;
    }
    case FFS_SET_FL: {
      u32 fl = va_arg(ap, u32);
      if (!needFile()) break;
      FCOM_T& c = ffs_Comm(stream);
      if ((fl & O_APPEND_FFS) && (c.open_mode & (OM_WRITE | OM_APPEND))) c.open_mode |= OM_APPEND;
      if (fl & 0x40) c.open_mode |= 0x10;
      if (fl & 0x80) c.open_mode |= 0x20;
      r = 0;
      break;
    }
    case FFS_REMOVE: {
      const char* n = va_arg(ap, const char*);
      FFSEnt* d = va_arg(ap, FFSEnt*);
      r = ffs_Remove(n, d);
      break;
    }
    case FFS_RENAME: {
      const char* o = va_arg(ap, const char*);
      const char* n = va_arg(ap, const char*);
      FFSEnt* od = va_arg(ap, FFSEnt*);
      FFSEnt* nd = va_arg(ap, FFSEnt*);
      r = ffs_Rename(o, n, od, nd);
      break;
    }
    case FFS_TMPFILE:
    default:
      if (!ffs_DirIoctl(stream, code, ap, &r)) ffs_Fail(FFS_EINVAL);
      break;
  }
  va_end(ap);
  return r;
}
