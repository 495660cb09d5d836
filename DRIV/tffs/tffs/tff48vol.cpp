// Requests on a whole volume, made with a null stream: synchronous mode,
// unmounting, clean-up and statistics.
#include <cstdarg>
#include <cstring>

#include "tff0glob.h"

namespace {

// Dirty sectors: neither free, used, in a header, in a bad block nor in
// the blocks that the newest control information spans.
u32 dirtySects() {
  FlashGlob* v = Flash;
  u32 vl_CtrlBlocks = 0;
  if (v->frst_ctrl_sect != ALL_ONES) {
    u32 vl_Block = v->block_sects * v->sect_sz;
    u32 vl_At = (v->frst_ctrl_sect % v->block_sects) * v->sect_sz;
    // Rounds up from the start of the block in which the control information begins. With 8
    // sectors of 512 bytes per block, a start at sector 10 and 4000 bytes reach 1024 + 4000 =
    // 5024, which spans 2 blocks.
    vl_CtrlBlocks = (vl_At + v->ctrl_size + vl_Block - 1) / vl_Block;
  }
  // Signed, so that counts which together exceed the volume give 0 instead of a huge number.
  s64 d = s64{v->num_sects} - s64{v->hdr_sects} * v->num_blocks - v->free_sects - v->used_sects -
          s64{v->block_sects} * (v->bad_blocks + vl_CtrlBlocks);
  return d > 0 ? static_cast<u32>(d) : 0;
}

// Returns 0 when no more than one set of blocks is dirty, 1 when more than that remains after this
// pass, and -1 on error. A caller can repeat the request while it gets 1.
s32 vclean() {
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  if (v->flags & FL_DRIVER_FAILED) {
    ffs_Fail(FFS_EIO);
    return -1;
  }
  u32 vl_Set = v->block_sects * v->set_blocks;
  if (dirtySects() <= vl_Set && !FlashRecNeeded()) return 0;
  if (FlushSectors(&v->cache) < 0) return -1;
  if (FlashRecycle(1) != 0) return -1;
  return dirtySects() > vl_Set ? 1 : 0;
}

void vstat(union tffs::vstat* pp_Buf) {
  FlashGlob* v = Flash;
  tffs::vstat_ffs& s = pp_Buf->ffs;
  s = {};
  s.vol_type = 1;
  s.sect_size = v->sect_sz;
  // The full allowance for bad blocks is taken off, not just those found so far, so the capacity
  // does not shrink as blocks fail.
  s.num_sects = v->num_sects - v->num_blocks * v->hdr_sects - v->max_bad_blocks * v->block_sects;
  s.used_sects = v->used_sects;
  s.avail_sects = FlashRoom(0);
  u32 a, b, c;
  FlashRecycleValues(&a, &b, &c);
  u64 vl_Reserve = u64{a} * c + b;
  s.sects_2recycle = v->free_sects > vl_Reserve ? static_cast<u32>(v->free_sects - vl_Reserve) : 0;
  s.flash_type = v->type;
  s.wear_count = v->blocks ? v->blocks[0].wear_count : 0;
  s.bad_blocks = v->bad_blocks;
  s.max_bad_blocks = v->max_bad_blocks;
  if (v->smm) {
    s.smm_block_size = v->smm->block_size;
    s.smm_total_mem = v->smm->block_size * v->smm->num_blocks;
    s.smm_used_mem = v->smm->total_used;
  }
}

// Flash must already point to v, because FlashSync and free_vol are not told the volume. A failed
// sync does not stop the unmount; its result is only returned.
s32 unmount(FlashGlob* v, int vp_Sync) {
  v->unmount_on = 1;
  bool vl_Full = v->sync_deferred || v->wr_ctrl == 0;
  for (u32 i = 0; i < FFS_MAX_FILES; ++i) {
    FILE_FFS& f = FilesFFS[i];
    if (f.ioctl != FlashIoctl || f.volume != v) continue;
    // Read before FsInitFCBFFS resets the stream. One stream that wrote is enough to ask for a
    // full sync.
    vl_Full = vl_Full || (f.flags & FFS_FCB_WROTE);
    if (f.flags & FFS_FCB_DIR) {
      if (f.handle) close_dir(&f);
    } else {
      close_file(&f);
    }
    FsInitFCBFFS(&f, FFS_FCB_FILE);
  }
  s32 r = 0;
  // Comes after the streams are closed, so that what closing them changes is included, and before
  // free_vol drops the tables.
  if (vp_Sync && !(v->flags & (FL_DRIVER_FAILED | FL_RDONLY))) r = FlashSync(vl_Full ? 1 : 0);
  v->unmount_on = 0;
  // No task keeps a current directory on the volume: its entries are gone.
  for (t_tffsal_taskenv& t : tffsenv) {
    if (t.cwd[1] != 0 && t.cwd[0] == rtk_PtrToU32(v)) t.cwd[0] = t.cwd[1] = 0;
  }
  free_vol();
  v->free_sect = v->free_ent = v->total_ent = v->free_sects = v->used_sects = 0;
  v->v_Mounted = 0;
  return r;
}
}  // namespace

// Returns true when the request was handled here, with the outcome in pp_Result. The first switch
// only sorts out the codes, before any argument is taken, so ffs_UnlockedIoctl gets the list
// untouched.
bool ffs_VolumeIoctl(s32 vp_Code, va_list ap, s32* pp_Result) {
  switch (vp_Code) {
    case FFS_DISABLE_SYNC:
    case FFS_ENABLE_SYNC:
    case FFS_GETCWD:
    case FFS_GET_NAME:
    case FFS_UNMOUNT:
    case FFS_VCLEAN:
    case FFS_NEEDRECYCLE:
    case FFS_VMEMGB:
    case FFS_VSTAT:
      break;
    default:
      return ffs_UnlockedIoctl(vp_Code, ap, pp_Result);
  }
  FlashGlob* v = va_arg(ap, FlashGlob*);
  if (v == nullptr || !v->v_Mounted) {
    ffs_Fail(FFS_ENOENT);
    *pp_Result = -1;
    return true;
  }
  // Handled apart because its caller decides through the second argument whether to lock; the
  // other requests below lock every time. The arguments must be taken in the order sync, lock.
  if (vp_Code == FFS_UNMOUNT) {
    int vl_Sync = va_arg(ap, int);
    int vl_Lock = va_arg(ap, int);
    if (vl_Lock) FfsLockVolume(v);
    Flash = v;
    *pp_Result = unmount(v, vl_Sync);
    if (vl_Lock) FfsUnlockVolume(v);
    return true;
  }
  FfsLockVolume(v);
  s32 r = -1;
  switch (vp_Code) {
    case FFS_DISABLE_SYNC:
    case FFS_ENABLE_SYNC:
      if (v->flags & FL_DRIVER_FAILED) {
        ffs_Fail(FFS_EIO);
      } else if (vp_Code == FFS_DISABLE_SYNC) {
        v->do_sync = 0;
        r = 0;
      } else {
        v->do_sync = 1;
        // Turning synchronous mode on makes up for a sync put off while it was disabled.
        r = v->sync_deferred && v->v_Mounted ? FlashSync(1) : 0;
        v->sync_deferred = 0;
      }
      break;
    case FFS_GETCWD:
      r = ffs_GetcwdRequest(v, ap);
      break;
    case FFS_GET_NAME:
      r = ffs_GetNameRequest(v, ap);
      break;
    case FFS_VCLEAN:
    case FFS_NEEDRECYCLE:
      r = vclean();
      break;
    case FFS_VMEMGB:
      if (v->flags & FL_RDONLY) {
        ffs_Fail(FFS_EROFS);
      } else if (v->flags & FL_DRIVER_FAILED) {
        ffs_Fail(FFS_EIO);
      } else {
        smmCompress(v->smm);
        r = 0;
      }
      break;
    case FFS_VSTAT:
      vstat(va_arg(ap, union tffs::vstat*));
      r = 0;
      break;
    default:
      break;
  }
  FfsUnlockVolume(v);
  *pp_Result = r;
  return true;
}
