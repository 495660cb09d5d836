// Reading, writing, positioning, truncating and flushing files.
#include <cstring>

#include "tff0glob.h"

// Moves data between callers and files stored as chains of sectors in sect_tbl. A stream position
// holds a sector's ordinal, its number and an offset, where POS_END and POS_BEYOND stand in for
// the number when no sector is there. Reads and writes pin one sector at a time through ffs_Pin,
// copy, and step along the chain; seeking only changes the position, and FlashWrite later fills a
// gap past the end with zeros. Size and first and last sector lie in the FCOM_T that the streams
// of a file share, so growing or cutting a file also has to adjust other streams.
enum : u32 { FFS_FCB_APPEND = 0x800 };

static FCOM_T& ffs_Comm(FILE_FFS* f) { return f->handle->entry.file.comm->entry.comm; }

s32 ffs_Unpin(FILE_FFS* f) {
  FreeSector(&f->cached, &Flash->cache);
  return 0;
}

// Pins the sector of the position (reading it unless vp_NoRead). 0, or -1.
static s32 ffs_Pin(FILE_FFS* f, u32 vp_Sect, int vp_NoRead) {
  FlashGlob* v = Flash;
  // A stream holds at most one sector. Staying in the same one costs no further cache request,
  // which makes many small reads or writes cheap.
  if (f->cached && f->cached->sect_num == static_cast<s32>(vp_Sect)) return 0;
  FreeSector(&f->cached, &v->cache);
  s32 r = GetSector(&v->cache, static_cast<s32>(vp_Sect), vp_NoRead, &ffs_Comm(f), &f->cached);
  if (r == 1) return -1;
  if (r == 2) {
    FreeSector(&f->cached, &v->cache);
    return -1;
  }
  return 0;
}

// Byte offset of a position; a position without a sector keeps its offset
// in its ordinal and offset fields.
static u32 ffs_Offset(const fpos_tFFS& p, const FCOM_T&) {
  // Ordinal 2 and offset 100 with 512-byte sectors give 1124. Ordinal 1 with offset 512 equals
  // ordinal 2 with offset 0: a position may stand at the end of a full sector.
  return p.sect_off * Flash->sect_sz + p.offset;
}

static fpos_tFFS ffs_Locate(FCOM_T& c, u32 vp_Target);

// A position without a sector that the file has grown past again stands
// in its sector.
static void ffs_Normalize(FILE_FFS* f, FCOM_T& c) {
  fpos_tFFS& p = f->curr_ptr;
  if (p.sector < POS_BEYOND) return;
  u32 vl_Off = ffs_Offset(p, c);
  // With a size of 1000, a position at 1500 stays as it is. Once the file has 2000 bytes it
  // becomes ordinal 2, offset 476.
  if (vl_Off <= c.size) {
    ffs_Unpin(f);
    p = ffs_Locate(c, vl_Off);
  }
}

// Gives the end as a place in the last sector. A one_past_last sector of 0xFFFF means that the
// file is empty or ends on a sector boundary; 1024 bytes in 512-byte sectors then give ordinal 1
// with offset 512, not ordinal 2. For an empty file the callers here put POS_END in its place.
void FlashPoint2End(fpos_tFFS* p, FCOM_T* c) {
  u32 sz = Flash->sect_sz;
  if (c->one_past_last.sector != 0xFFFF) {
    *p = {(c->size - c->one_past_last.offset) / sz, c->one_past_last.sector, c->one_past_last.offset};
  } else if (c->size == 0) {
    *p = {0, c->last_sect, 0};
  } else {
    u32 k = (c->size - 1) / sz;
    *p = {k, c->last_sect, static_cast<u16>(c->size - sz * k)};
  }
}

// Must run after size and last_sect are updated, since it derives the end from both. Preallocated
// files keep the end they have.
static void ffs_SetOpl(FCOM_T& c) {
  u32 sz = Flash->sect_sz;
  if (c.mode & FFS_MODE_PREALLOC) return;
  if (c.size == 0 || c.size % sz == 0) {
    c.one_past_last = {0xFFFF, 0};
  } else {
    c.one_past_last = {c.last_sect, static_cast<u16>(c.size % sz)};
  }
}

// Called when a file gets its first sector: other streams standing at the start of the empty file
// have no valid sector yet and are set to the new one. The stream that writes is skipped, as its
// position is already set.
static void FlashUpdateFCBs(FILE_FFS* pp_Skip, FCOM_T* c) {
  for (FILE_FFS& o : FilesFFS) {
    if (&o == pp_Skip || o.ioctl != FlashIoctl || o.volume != Flash || !(o.flags & FFS_FCB_FILE) ||
        o.handle == nullptr || &o.handle->entry.file.comm->entry.comm != c) {
      continue;
    }
    // Records positioned beyond the start keep their offset.
    if (o.curr_ptr.sector >= POS_BEYOND && ffs_Offset(o.curr_ptr, *c) != 0) continue;
    o.curr_ptr = o.old_ptr = {0, c->frst_sect, 0};
  }
}

// Returns the number of bytes read, which is smaller than asked for at the end of the file and 0
// when already there. A sector that cannot be read gives -1 only if nothing was copied before it;
// otherwise the count so far is returned.
s32 FlashRead(FILE_FFS* f, u8* pp_Buf, u32 vp_Len) {
  FlashGlob* v = Flash;
  if (v->flags & FL_DRIVER_FAILED) {
    ffs_Fail(FFS_EIO);
    return -1;
  }
  FCOM_T& c = ffs_Comm(f);
  if (!(c.open_mode & OM_READ)) {
    ffs_Fail(FFS_EACCES);
    return -1;
  }
  if (vp_Len == 0) return 0;
  u32 sz = v->sect_sz;
  ffs_Normalize(f, c);
  fpos_tFFS p = f->curr_ptr;
  u32 vl_Done = 0;
  bool vl_Failed = false;
  while (vl_Done < vp_Len && p.sector < POS_BEYOND) {
    u32 vl_At = ffs_Offset(p, c);
    if (vl_At >= c.size) break;
    // A position may rest behind the last byte of a full sector, so the step to the next one is
    // made only when more data is wanted.
    if (p.offset == sz) {
      u32 n = v->sect_tbl[p.sector].next;
      if (n >= v->num_sects) break;
      ffs_Unpin(f);
      p = {p.sect_off + 1, static_cast<u16>(n), 0};
      continue;
    }
    if (ffs_Pin(f, p.sector, 0) != 0) {
      vl_Failed = true;
      break;
    }
    // The smallest of three limits: rest of the sector, rest of the file, rest of the request.
    // Reading 600 bytes from 500 in a file of 1000 copies 12, then 488, and returns 500.
    u32 n = sz - p.offset;
    if (n > c.size - vl_At) n = c.size - vl_At;
    if (n > vp_Len - vl_Done) n = vp_Len - vl_Done;
    std::memcpy(pp_Buf + vl_Done, f->cached->sector + p.offset, n);
    vl_Done += n;
    p.offset = static_cast<u16>(p.offset + n);
  }
  c.ac_time = timeAL(nullptr);
  if (p.sector < POS_BEYOND && ffs_Offset(p, c) >= c.size) {
    ffs_Unpin(f);
    FlashPoint2End(&p, &c);
    // A file that ends on a sector boundary leaves the stream at POS_END, from which ffs_WriteAt
    // appends a new sector. 1024 bytes in 512-byte sectors give ordinal 2.
    if (c.one_past_last.sector == 0xFFFF && c.size) p = {c.size / sz, POS_END, 0};
  }
  f->curr_ptr = p;
  if (vl_Failed && vl_Done == 0) return -1;
  return static_cast<s32>(vl_Done);
}

// Whether the sectors that vp_Len bytes from the position add to the file
// all fit into the free quota of its directory.
static bool ffs_QuotaAdmits(FILE_FFS* f, FCOM_T& c, u32 vp_Len) {
  FlashGlob* v = Flash;
  FFSEnt* d = f->handle->entry.file.parent_dir;
  if (!v->quota_enabled || d == nullptr || d == FFS_REMOVED) return true;
  u64 sz = v->sect_sz;
  u64 vl_At = f->curr_ptr.sector == POS_END ? c.size : ffs_Offset(f->curr_ptr, c);
  // Only additional sectors count, so overwriting costs nothing. Appending 100 bytes to 1000 with
  // 512-byte sectors goes from 2 sectors to 3, and 512 bytes must be free.
  u64 vl_Have = (c.size + sz - 1) / sz;
  u64 vl_Need = (vl_At + vp_Len + sz - 1) / sz;
  return vl_Need <= vl_Have || (vl_Need - vl_Have) * sz <= ffs_DirFree(d);
}

static void ffs_ToEnd(FILE_FFS* f, FCOM_T& c) {
  ffs_Unpin(f);
  FlashPoint2End(&f->curr_ptr, &c);
  // An empty file has no sector to stand in, and POS_END makes ffs_WriteAt fetch the first one.
  if (c.size == 0) f->curr_ptr = {0, POS_END, 0};
}

// Writes bytes (zeros when pp_Buf is null) at the stream position, which
// is a real sector, or POS_END; with vp_AtEnd at the end of the file, found
// once room is made (that may move sectors). Nothing is stored when the
// quota cannot take all new sectors. Result: bytes written (vp_Len when
// all).
static s32 ffs_WriteAt(FILE_FFS* f, const u8* pp_Buf, u32 vp_Len, bool vp_AtEnd) {
  FlashGlob* v = Flash;
  FCOM_T& c = ffs_Comm(f);
  u32 sz = v->sect_sz;
  bool vl_Prealloc = (c.mode & FFS_MODE_PREALLOC) != 0;
  if (!vl_Prealloc && vp_Len != 0) {
    ffs_Unpin(f);
    ffs_MakeRoomFor((vp_Len + sz - 1) / sz + 2);
  }
  if (vp_AtEnd) ffs_ToEnd(f, c);
  if (!vl_Prealloc && !ffs_QuotaAdmits(f, c, vp_Len)) {
    ffs_Fail(FFS_ENOMEM);
    return 0;
  }
  u32 vl_Done = 0;
  while (vl_Done < vp_Len) {
    fpos_tFFS p = f->curr_ptr;
    bool vl_Marked = false;
    // A new sector is needed at POS_END, or when the current sector is full and has no successor.
    bool vl_AtEnd = p.sector == POS_END ||
                    (p.offset == sz && v->sect_tbl[p.sector].next == SECT_END);
    if (vl_AtEnd) {
      if (vl_Prealloc) {
        ffs_Fail(FFS_ENOSPC);
        return static_cast<s32>(vl_Done);
      }
      if (FlashFrSect(&c) != 0) return static_cast<s32>(vl_Done);
      // The sector at last_free_sect is not handed out but stays as the tail of the free list, so
      // reaching it already means that the volume is full.
      if (v->free_sect == v->last_free_sect || v->free_sect == ALL_ONES) {
        ffs_Fail(FFS_ENOSPC);
        return vl_Done ? static_cast<s32>(vl_Done) : -1;
      }
      u32 s = v->free_sect;
      // The free list runs through the same next field that the file chain uses, so the new head
      // must be read before SECT_END overwrites it.
      v->free_sect = v->sect_tbl[s].next;
      --v->free_sects;
      ++v->used_sects;
      ++v->blocks[ffs_BlockOf(s)].used_sects;
      v->sect_tbl[s].next = SECT_END;
      u32 vl_Ord;
      if (c.frst_sect == 0xFFFF) {
        c.frst_sect = static_cast<u16>(s);
        v->sect_tbl[s].prev = SECT_FIRST;
        vl_Ord = 0;
      } else {
        v->sect_tbl[c.last_sect].next = static_cast<u16>(s);
        v->sect_tbl[s].prev = c.last_sect;
        // A sector is added only when the ones before it are full, so the size is a multiple of
        // the sector size and gives the ordinal: 1024 / 512 = 2.
        vl_Ord = c.size / sz;
      }
      c.last_sect = static_cast<u16>(s);
      c.one_past_last = {static_cast<u16>(s), 0};
      p = {vl_Ord, static_cast<u16>(s), 0};
      f->curr_ptr = p;
      if (vl_Ord == 0) FlashUpdateFCBs(f, &c);
      ffs_Charge(f->handle->entry.file.parent_dir, sz);
      // Pinned without reading, as a new sector has no contents yet. It is filled with 0xFF, the
      // erased state of flash, so the part after the data stays erased.
      if (ffs_Pin(f, s, 1) != 0) return static_cast<s32>(vl_Done);
      std::memset(f->cached->sector, 0xFF, sz);
      f->cached->dirty = 1;
      v->cache.dirty_new = 1;
      f->flags |= FFS_FCB_WROTE;
      ffs_Changed();
    } else if (p.offset == sz) {
      ffs_Unpin(f);
      f->curr_ptr = {p.sect_off + 1, v->sect_tbl[p.sector].next, 0};
      continue;
    } else {
      // A sector that is overwritten completely need not be read first. With 512-byte sectors, 700
      // bytes from offset 0 skip the read for the first sector but need it for the second if that
      // one already exists.
      bool vl_Whole = p.offset == 0 && vp_Len - vl_Done >= sz;
      if (ffs_Pin(f, p.sector, vl_Whole && !(f->cached && f->cached->sect_num == p.sector)) != 0) {
        return vl_Done ? static_cast<s32>(vl_Done) : -1;
      }
      CacheEntry* e = f->cached;
      if (e->dirty == 0) {
        if (vl_Prealloc) {
          e->dirty = 1;
          v->cache.dirty_new = 1;
        } else {
          // Changing an existing sector is marked 2, unlike the 1 of a new one, and takes one from
          // free_sects. This happens once, because later writes find the entry already dirty.
          // Preallocated files take no free sector.
          e->dirty = 2;
          v->cache.dirty_old = 1;
          --v->free_sects;
          f->flags |= FFS_FCB_WROTE;
          vl_Marked = true;
        }
      }
    }
    u32 n = sz - p.offset;
    if (n > vp_Len - vl_Done) n = vp_Len - vl_Done;
    if (pp_Buf) {
      std::memcpy(f->cached->sector + p.offset, pp_Buf + vl_Done, n);
    } else {
      std::memset(f->cached->sector + p.offset, 0, n);
    }
    vl_Done += n;
    p.offset = static_cast<u16>(p.offset + n);
    u32 vl_End = p.sect_off * sz + p.offset;
    // The size grows only when the write passes the old end; overwriting inside the file leaves it
    // and one_past_last alone.
    if (vl_End > c.size) {
      c.size = vl_End;
      ffs_SetOpl(c);
    }
    bool vl_Left = false;
    if (p.offset == sz) {
      u32 nx = v->sect_tbl[p.sector].next;
      p = nx == SECT_END ? fpos_tFFS{p.sect_off + 1, POS_END, 0}
                         : fpos_tFFS{p.sect_off + 1, static_cast<u16>(nx), 0};
      vl_Left = true;
    }
    f->curr_ptr = p;
    // The new position is stored and the pin released before FlashRecChck runs. If that fails, the
    // bytes copied so far are still reported.
    if (vl_Left || vl_Marked) {
      ffs_Unpin(f);
      if (FlashRecChck(0) == -1) return static_cast<s32>(vl_Done);
    }
  }
  return static_cast<s32>(vl_Done);
}

// vp_Offset is the number of zero bytes to add, not a target position. With vp_Adjust the stream
// ends up at the new end, without it at its former byte offset. If only part can be added the
// result is -1, but the zeros already written stay.
s32 FlashSeekPastEnd(u32 vp_Offset, FILE_FFS* f, int vp_Adjust) {
  FCOM_T& c = ffs_Comm(f);
  if (vp_Offset != 0 && !(c.open_mode & (OM_WRITE | OM_APPEND))) {
    ffs_Fail(FFS_EACCES);
    return -1;
  }
  ffs_Unpin(f);
  // Kept as a byte offset: the sector it names may move while the file grows.
  fpos_tFFS vl_Keep = f->curr_ptr;
  u32 vl_KeepAt = ffs_Offset(vl_Keep, c);
  s32 r = ffs_WriteAt(f, nullptr, vp_Offset, true);
  if (r != static_cast<s32>(vp_Offset)) {
    ffs_Unpin(f);
    return -1;
  }
  if (!vp_Adjust) {
    ffs_Unpin(f);
    f->curr_ptr = vl_Keep.sector < POS_BEYOND ? ffs_Locate(c, vl_KeepAt) : vl_Keep;
    ffs_Normalize(f, c);
    ffs_Unpin(f);
  }
  return 0;
}

s32 FlashWrite(FILE_FFS* f, const u8* pp_Buf, u32 vp_Len) {
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  FCOM_T& c = ffs_Comm(f);
  if (!(c.open_mode & (OM_WRITE | OM_APPEND))) {
    ffs_Fail(FFS_EACCES);
    return -1;
  }
  if (f->flags & FFS_FCB_APPEND) ffs_ToEnd(f, c);
  // Another stream may have grown the file since this one reached the end. Without this step a
  // stale POS_END would append a sector where existing data should be overwritten.
  ffs_Normalize(f, c);
  if (f->curr_ptr.sector == POS_BEYOND) {
    // Still POS_BEYOND after normalising means that the target lies past the size, so the
    // difference is positive. A position of 1500 in a file of 1000 first adds 500 zeros.
    u32 vl_Target = f->curr_ptr.sect_off * v->sect_sz + f->curr_ptr.offset;
    if (FlashSeekPastEnd(vl_Target - c.size, f, 1) != 0) return -1;
  }
  s32 r = ffs_WriteAt(f, pp_Buf, vp_Len, false);
  c.mod_time = c.ac_time = timeAL(nullptr);
  return r;
}

// ---- Positioning ------------------------------------------------------------------------

// Position of an offset inside the file (not after its end).
static fpos_tFFS ffs_Locate(FCOM_T& c, u32 vp_Target) {
  FlashGlob* v = Flash;
  u32 sz = v->sect_sz;
  if (vp_Target >= c.size) {
    fpos_tFFS p;
    FlashPoint2End(&p, &c);
    if (c.size == 0) p = {0, POS_END, 0};
    return p;
  }
  u32 k = vp_Target / sz;
  u32 s = c.frst_sect;
  // The chain has no index, so finding a sector takes one step per sector before it. Offset 1124
  // with 512-byte sectors takes two steps and ends at offset 100.
  for (u32 i = 0; i < k && s < v->num_sects; ++i) s = v->sect_tbl[s].next;
  return {k, static_cast<u16>(s), static_cast<u16>(vp_Target % sz)};
}

// Only moves the position; the file keeps its size until something is written. Preallocated files
// cannot grow, so they are refused.
static s32 seek_past_end(u32 vp_Extra, FILE_FFS* f) {
  FlashGlob* v = Flash;
  FCOM_T& c = ffs_Comm(f);
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  if (c.mode & FFS_MODE_PREALLOC) {
    ffs_Fail(FFS_EINVAL);
    return -1;
  }
  ffs_Unpin(f);
  u32 t = c.size + vp_Extra;
  f->old_ptr = f->curr_ptr;
  if (vp_Extra == 0) {
    f->curr_ptr = ffs_Locate(c, c.size);
  } else {
    f->curr_ptr = {t / v->sect_sz, POS_BEYOND, static_cast<u16>(t % v->sect_sz)};
  }
  return static_cast<s32>(t);
}

// vp_Whence is 0 for the start, 1 for the current position and 2 for the end. Returns the new
// offset from the start, or -1 with the position unchanged.
s32 ffs_Seek(FILE_FFS* f, s32 vp_Off, s32 vp_Whence) {
  FCOM_T& c = ffs_Comm(f);
  u32 vl_Cur = ffs_Offset(f->curr_ptr, c);
  s64 t;
  if (vp_Off < 0) {
    if (c.size == 0 || vp_Whence == 0) {
      ffs_Fail(FFS_EINVAL);
      return -1;
    }
    if (vp_Whence == 1) {
      t = s64{vl_Cur} + vp_Off;
      if (t < 0) {
        ffs_Fail(FFS_EINVAL);
        return -1;
      }
      if (t > c.size) return seek_past_end(static_cast<u32>(t - c.size), f);
    } else if (vp_Whence == 2) {
      // Widened before negating, as the smallest s32 has no positive counterpart in 32 bits.
      if (-s64{vp_Off} > c.size) {
        ffs_Fail(FFS_EINVAL);
        return -1;
      }
      t = s64{c.size} + vp_Off;
    } else {
      ffs_Fail(FFS_EINVAL);
      return -1;
    }
  } else {
    if (vp_Whence < 0 || vp_Whence > 2) {
      ffs_Fail(FFS_EINVAL);
      return -1;
    }
    // In an empty file every non-negative offset counts from 0, even if the stream already stands
    // past the end: from 100, moving on by 50 gives 50.
    if (c.size == 0) vp_Whence = 0;
    t = vp_Whence == 0 ? vp_Off : vp_Whence == 1 ? s64{vl_Cur} + vp_Off : s64{c.size} + vp_Off;
    // The offset is returned as s32, so anything larger would look like an error.
    if (t > 0x7FFFFFFF) {
      ffs_Fail(FFS_EINVAL);
      return -1;
    }
    if (t > c.size) return seek_past_end(static_cast<u32>(t - c.size), f);
  }
  if (!(f->flags & FFS_FCB_KEEP_OLD)) f->old_ptr = f->curr_ptr;
  ffs_Unpin(f);
  f->curr_ptr = ffs_Locate(c, static_cast<u32>(t));
  return static_cast<s32>(t);
}

// ---- Truncation and flushing -------------------------------------------------------------

s32 truncatef(FFSEnt* e, u32 vp_Len) {
  FlashGlob* v = Flash;
  FCOM_T& c = e->entry.file.comm->entry.comm;
  u32 sz = v->sect_sz;
  if (vp_Len == c.size) return 0;
  if (c.mode & FFS_MODE_PREALLOC) {
    ffs_Fail(FFS_EINVAL);
    return -1;
  }
  if (vp_Len == 0) {
    FlashTruncZero(e, 0);
  } else if (vp_Len > c.size) {
    FILE_FFS* f = e->entry.file.file;
    // Growing needs a stream. If the file has none, a temporary one serves, and its pin must be
    // released before it goes out of scope.
    FILE_FFS sl_Tmp{};
    if (f == nullptr) {
      f = &sl_Tmp;
      f->handle = e;
      f->ioctl = FlashIoctl;
      f->volume = v;
      f->flags = FFS_FCB_FILE;
      f->curr_ptr = f->old_ptr = {0, c.frst_sect, 0};
    }
    u8 vl_Mode = c.open_mode;
    // FlashSeekPastEnd refuses a file not opened for writing, so append mode is lent for the call
    // and the old mode restored even when the call fails.
    if (!(vl_Mode & (OM_WRITE | OM_APPEND))) c.open_mode |= OM_APPEND;
    s32 r = FlashSeekPastEnd(vp_Len - c.size, f, 0);
    c.open_mode = vl_Mode;
    if (f == &sl_Tmp) FreeSector(&f->cached, &v->cache);
    if (r != 0) return -1;
  } else {
    // Sectors that stay: 600 bytes in 512-byte sectors keep 2. s becomes the last of them and d
    // the first to be dropped.
    u32 n = (vp_Len + sz - 1) / sz;
    u32 s = c.frst_sect;
    for (u32 i = 1; i < n; ++i) s = v->sect_tbl[s].next;
    u32 d = v->sect_tbl[s].next;
    v->sect_tbl[s].next = SECT_END;
    c.last_sect = static_cast<u16>(s);
    while (d < v->num_sects) {
      u32 nx = v->sect_tbl[d].next;
      RemoveFromCache(&v->cache, static_cast<s32>(d), -1);
      for (FILE_FFS& o : FilesFFS) {
        // A stream that had the dropped sector pinned now finds sect_num -1 in its entry and must
        // forget it.
        if (o.cached && o.cached->sect_num == -1) o.cached = nullptr;
      }
      v->sect_tbl[d].prev = SECT_DIRTY;
      --v->used_sects;
      --v->blocks[ffs_BlockOf(d)].used_sects;
      // Done once for each run of dropped sectors in the same block, at its last sector, when the
      // block's used count includes the whole run.
      if (nx >= v->num_sects || ffs_BlockOf(nx) != ffs_BlockOf(d)) FlashAdjustEraseSet(ffs_BlockOf(d));
      ffs_Charge(e->entry.file.parent_dir, -s64{sz});
      d = nx;
    }
    c.size = vp_Len;
    // Bytes in the last sector: 600 leaves 88. A full last sector is recorded as 0xFFFF, the same
    // form ffs_SetOpl uses.
    u32 vl_Used = vp_Len - (n - 1) * sz;
    c.one_past_last = vl_Used == sz ? OffLoc{0xFFFF, 0} : OffLoc{static_cast<u16>(s), static_cast<u16>(vl_Used)};
    for (FILE_FFS& o : FilesFFS) {
      if (o.ioctl != FlashIoctl || o.handle != e) continue;
      if (ffs_Offset(o.curr_ptr, c) > vp_Len) {
        // Ordinal and offset are kept, so the stream retains its byte offset. One at 700 in a file
        // cut to 600 writes 100 zeros before its next data.
        o.curr_ptr.sector = POS_BEYOND;
        FreeSector(&o.cached, &v->cache);
      }
      if (o.old_ptr.sector < POS_BEYOND && ffs_Offset(o.old_ptr, c) > vp_Len) {
        o.old_ptr.sector = POS_BEYOND;
      }
    }
  }
  c.mod_time = c.ac_time = timeAL(nullptr);
  ffs_Changed();
  return 0;
}

// f may be null; it only serves to recognise a preallocated file, for which no control information
// is written. Otherwise that is written when FlushSectors returns 1 or v_Changes has moved on from
// v_ChangesAtCtrl.
s32 ffs_Flush(FILE_FFS* f) {
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  s32 r = FlashRecChck(0);
  if (r == 0) return 0;
  if (r == -1) return -1;
  s32 w = FlushSectors(&v->cache);
  if (w < 0) return -1;
  bool vl_Prealloc = f && f->handle && (ffs_Comm(f).mode & FFS_MODE_PREALLOC);
  if ((w == 1 || v->v_Changes != v->v_ChangesAtCtrl) && !vl_Prealloc) {
    if (FlashWrCtrl(1) != 0) return -1;
    if (FlashRecChck(0) == -1) return -1;
  }
  return 0;
}
