// On-flash format: sector access, block signatures, and the control
// information (writing, finding the newest, reading it back).
#include <cstring>

#include "dfdbus.h"
#include "tff0glob.h"

// Used in two places: as the signature at the end of each block's header and as the version field
// inside the control information. FlashRdCtrl parses the last two characters as a number, here 12,
// and accepts 9 to 12.
const char kFfsVersion[4] = {'T', 'A', '1', '2'};
FFSEnt g_ffs_Removed;

FlashGlob FlashGlobals[FFS_NB_SLOTS];
FlashGlob* Flash;
SEM FlashSem = 9;
SEM FileSysSemFFS = 8;
u32 CurrFixedVolsFFS;

void ffs_Fail(s32 vp_Error) { tffsal_SetErrno(vp_Error); }

// Both outcomes set FFS_EIO, but a result of -1 leaves the volume usable, while any other value
// latches FL_DRIVER_FAILED.
void ffs_DriverFailed(s32 vp_Result) {
  ffs_Fail(FFS_EIO);
  if (vp_Result != -1) Flash->flags |= FL_DRIVER_FAILED;
}

// FlashWrCtrl and FlashRdCtrl copy this counter to v_ChangesAtCtrl, so a difference between the
// two means the volume changed since its control information was written or read.
void ffs_Changed() { ++Flash->v_Changes; }

void ffs_Watchdog() { dfd_ReloadWatchdog(); }

// ---- Driver calls, FlashSem released for their duration -------------------------

template <class F>
static int ffs_Drv(F f) {
  // Flash is a global that another task can point at a different volume while FlashSem is
  // released, so the volume is kept in a local, handed to the callback and restored once the
  // semaphore is held again. Callers must hold FlashSem, and must expect that other shared state
  // may have changed when the call returns.
  FlashGlob* pl_Vol = Flash;
  semPost(FlashSem);
  int vl_Result = f(pl_Vol);
  semPend(FlashSem, 0);
  Flash = pl_Vol;
  return vl_Result;
}

int ffs_DrvWriteByte(u32 a, u8 d) {
  return ffs_Drv([&](FlashGlob* v) { return v->driver.nor.write_byte(a, d, v->vol); });
}
int ffs_DrvWritePage(void* b, u32 a) {
  return ffs_Drv([&](FlashGlob* v) { return v->driver.nor.write_page(b, a, v->vol); });
}
int ffs_DrvReadPage(void* b, u32 a) {
  return ffs_Drv([&](FlashGlob* v) { return v->driver.nor.read_page(b, a, v->vol); });
}
int ffs_DrvPageErased(u32 a) {
  return ffs_Drv([&](FlashGlob* v) { return v->driver.nor.page_erased(a, v->vol); });
}
int ffs_DrvEraseBlock(u32 a) {
  return ffs_Drv([&](FlashGlob* v) { return v->driver.nor.erase_block(a, v->vol); });
}

static u32 ffs_SectAddr(u32 vp_Sect) { return Flash->mem_base + vp_Sect * Flash->sect_sz; }

// ---- Volume operations -------------------------------------------------------------

// Clears the exact marker of the control information: the next mount reads
// the free sectors instead of trusting the free list.
static s32 ffs_ClearExact() {
  if (!(Flash->flags & FL_EXACT)) return 0;
  // The marker is the last byte of the last control sector. Programming it to 0 only clears bits,
  // so the sector needs no erase.
  int r = ffs_DrvWriteByte(ffs_SectAddr(Flash->last_ctrl_sect) + Flash->sect_sz - 1, 0);
  if (r != 0) {
    ffs_DriverFailed(r);
    return -1;
  }
  // The flag is dropped only after the byte is on flash, so a failed write leaves it set and the
  // next call tries again.
  Flash->flags &= ~FL_EXACT;
  return 0;
}

// A free sector that the mount did not read may hold data (a volume left so
// by a fault or another writer): refuse it with FFS_EIO before the driver
// programs over it; until the next mount, no control information is left
// exact, so that mount reads the free sectors. The checking control writer
// programs over compatible bits on purpose and is not checked.
static s32 ffs_CheckUnverified(u32 vp_Sect) {
  if (!(Flash->flags & FL_UNVERIFIED)) return 0;
  int vl_Empty = 0;
  if (FsNorEmptySect(vp_Sect, &vl_Empty) != 0) return -1;
  if (vl_Empty) return 0;
  // FL_RESCAN is set before the marker is cleared because it also covers later control
  // information: FlashWrCtrl sees it and clears the marker of the copy it has just written.
  Flash->flags |= FL_RESCAN;
  if (ffs_ClearExact() != 0) return -1;
  ffs_Fail(FFS_EIO);
  return -1;
}

// With vp_Kind -1 the exact marker is cleared and the target sector checked before the first page
// is programmed. The control writers pass 0xFFFF to write_sector, a value that skips both steps
// here: FlashWrCtrl sets FL_EXACT before it streams, so clearing at that moment would zero the
// last byte of a control sector not yet written.
s32 FsNorSbcWriteSect(void* pp_Buffer, u32 vp_Sect, s32 vp_Kind) {
  if (vp_Kind == -1 && (ffs_ClearExact() != 0 || ffs_CheckUnverified(vp_Sect) != 0)) return -1;
  u8* pl_Buf = static_cast<u8*>(pp_Buffer);
  for (u32 p = 0; p < Flash->pages_per_sect; ++p) {
    // Pages go out in ascending order, and a failure stops the loop with the earlier pages already
    // programmed.
    if (ffs_DrvWritePage(pl_Buf + p * Flash->page_size,
                         ffs_SectAddr(vp_Sect) + p * Flash->page_size) != 0) {
      ffs_Fail(FFS_EIO);
      return -1;
    }
  }
  return 0;
}

s32 FsNorReadSect(void* pp_Buffer, u32 vp_Sect) {
  u8* pl_Buf = static_cast<u8*>(pp_Buffer);
  for (u32 p = 0; p < Flash->pages_per_sect; ++p) {
    if (ffs_DrvReadPage(pl_Buf + p * Flash->page_size,
                        ffs_SectAddr(vp_Sect) + p * Flash->page_size) != 0) {
      ffs_Fail(FFS_EIO);
      Flash->flags |= FL_DRIVER_FAILED;
      return -1;
    }
  }
  return 0;
}

// The driver answers negative for failure, 0 for a page that is not erased and positive for an
// erased one. The first page that is not erased settles the result, and the flag is set only when
// 0 is returned.
s32 FsNorEmptySect(u32 vp_Sect, int* pp_Flag) {
  for (u32 p = 0; p < Flash->pages_per_sect; ++p) {
    int r = ffs_DrvPageErased(ffs_SectAddr(vp_Sect) + p * Flash->page_size);
    if (r < 0) {
      ffs_Fail(FFS_EIO);
      Flash->flags |= FL_DRIVER_FAILED;
      return -1;
    }
    if (r == 0) {
      *pp_Flag = 0;
      return 0;
    }
  }
  *pp_Flag = 1;
  return 0;
}

s32 FsNorSbcWriteSig(u32 vp_Addr, int vp_Valid) {
  // The signature takes the last four bytes of the header area. With one header sector of 512
  // bytes these are bytes 508 to 511 of the block. Invalidating writes zeros, which can be
  // programmed over whatever is there.
  u32 vl_At = vp_Addr + Flash->hdr_sects * Flash->sect_sz - 4;
  for (u32 i = 0; i < 4; ++i) {
    u8 vl_Byte = vp_Valid ? static_cast<u8>(kFfsVersion[i]) : 0;
    if (ffs_DrvWriteByte(vl_At + i, vl_Byte) != 0) {
      ffs_Fail(FFS_EIO);
      Flash->flags |= FL_DRIVER_FAILED;
      return -1;
    }
  }
  return 0;
}

// The order protects the block's validity: the signature is zeroed before the erase starts and
// written back only after the erase has succeeded, so an interrupted or failed erase does not
// leave a block that carries a good signature.
s32 FsNorSbcEraseBlockWrapper(u32 vp_Addr) {
  if (FsNorSbcWriteSig(vp_Addr, 0) != 0) return -1;
  if (ffs_DrvEraseBlock(vp_Addr) != 0 || FsNorSbcWriteSig(vp_Addr, 1) != 0) {
    ffs_Fail(FFS_EIO);
    Flash->flags |= FL_DRIVER_FAILED;
    return -1;
  }
  return 0;
}

// Each block's header starts with a bitmap, one bit per sector, highest bit first, where a cleared
// bit marks the start of a control information copy. Sector 10 of a block gives byte 1 and value
// 0xDF; the one bits in that value leave the marks already in the byte as they are.
// FsNorSbcSibFindLastCtrl reads the map back.
s32 mark_ctrl_info(u32 vp_Sect) {
  u32 vl_Block = ffs_BlockOf(vp_Sect);
  u32 r = vp_Sect - vl_Block * Flash->block_sects;
  u8 vl_Value = static_cast<u8>(~(0x80u >> (r % 8)));
  int vl_Result = ffs_DrvWriteByte(Flash->mem_base + vl_Block * Flash->block_size + r / 8, vl_Value);
  if (vl_Result != 0) {
    ffs_DriverFailed(vl_Result);
    return -1;
  }
  return 0;
}

// ---- Entry references ------------------------------------------------------------

u32 to_offst(const FFSEnt* pp_Ent) {
  if (pp_Ent == nullptr) return ALL_ONES;
  if (pp_Ent == FFS_REMOVED) return 0xFFFEFFFE;
  // Tables are numbered from 1, so FlashConvertToPtr can reject a reference whose upper half is 0.
  u32 vl_Tbl = 1;
  for (FFSEnts* t = Flash->files_tbl; t; t = t->next_tbl, ++vl_Tbl) {
    if (pp_Ent >= t->tbl && pp_Ent < t->tbl + FFS_ENTS_PER_TBL) {
      return vl_Tbl << 16 | static_cast<u32>(pp_Ent - t->tbl);
    }
  }
  return ALL_ONES;
}

// A null result from FlashConvertToPtr is also the proper answer for ALL_ONES, so a malformed
// reference is reported here instead. The flag stays set until FlashRdCtrl clears it before
// reading the entries.
static bool v_ffs_BadRef;

FFSEnt* FlashConvertToPtr(u32 vp_Ref) {
  if (vp_Ref == ALL_ONES) return nullptr;
  if (vp_Ref == 0xFFFEFFFE) return FFS_REMOVED;
  u32 vl_Tbl = vp_Ref >> 16;
  u32 vl_Idx = vp_Ref & 0xFFFF;
  FFSEnts* t = Flash->files_tbl;
  for (u32 i = 1; t && i < vl_Tbl; ++i) t = t->next_tbl;
  if (vl_Tbl == 0 || t == nullptr || vl_Idx >= FFS_ENTS_PER_TBL) {
    v_ffs_BadRef = true;
    return nullptr;
  }
  return &t->tbl[vl_Idx];
}

// ---- Control stream writing -------------------------------------------------------

static s32 FlashWriteCtrlSect() {
  // write_sector is called with 0xFFFF rather than -1, so the check for unread free sectors has to
  // be made here.
  if (ffs_CheckUnverified(Flash->ctrl_sect) != 0) return -1;
  return Flash->write_sector(Flash->tmp_sect, Flash->ctrl_sect, 0xFFFF);
}

// Control stream writer; vp_Put writes the completed sector in tmp_sect.
static s32 ffs_WriteCtrl(const void* pp_Bytes, u32 vp_Count, s32 (*vp_Put)()) {
  FlashGlob* v = Flash;
  // Passing the volume itself as the buffer rewinds the stream. ctrl_sect must already be the
  // first reserved sector and the reserved sectors must be linked in sect_tbl, as FlashWrCtrl
  // arranges.
  if (pp_Bytes == v) {
    v->offset = 0;
    return 0;
  }
  // A count of 0 flushes: the rest of the sector is filled with 0xFF and written. With nothing
  // pending the call does nothing.
  if (vp_Count == 0) {
    if (v->offset == 0) return 0;
    std::memset(v->tmp_sect + v->offset, 0xFF, v->sect_sz - v->offset);
    if (vp_Put() != 0) {
      ffs_Fail(FFS_EIO);
      return -1;
    }
    v->offset = 0;
    return 0;
  }
  const u8* pl = static_cast<const u8*>(pp_Bytes);
  for (u32 i = 0; i < vp_Count; ++i) {
    for (;;) {
      // A full sector is written only when another byte arrives. If the stream ends exactly on a
      // sector boundary, the full sector stays in tmp_sect and the closing flush writes it with no
      // padding.
      if (v->offset == v->sect_sz) {
        if (vp_Put() != 0) {
          ffs_Fail(FFS_EIO);
          return -1;
        }
        u32 vl_Next = v->sect_tbl[v->ctrl_sect].next;
        if (vl_Next >= v->num_sects) {  // more bytes than sectors reserved
          ffs_Fail(FFS_EIO);
          return -1;
        }
        v->ctrl_sect = vl_Next;
        v->offset = 0;
      }
      // In the last sector of a block the final two bytes are not data but the number of the block
      // where the stream goes on. With 512-byte sectors they sit at offset 510. read_ctrl applies
      // the same test, so both must change together.
      if (v->offset == v->sect_sz - 2 && (v->ctrl_sect + 1) % v->block_sects == 0) {
        u32 vl_Next = v->sect_tbl[v->ctrl_sect].next;
        rtk_PutBe16(v->tmp_sect + v->offset, static_cast<u16>(vl_Next / v->block_sects));
        v->offset = v->sect_sz;
        // The sector now counts as full, so the next pass writes it and moves on before the
        // pending byte is stored.
        continue;
      }
      break;
    }
    v->tmp_sect[v->offset++] = pl[i];
  }
  return 0;
}

s32 FsNorSbcSibWriteCtrl(const void* pp_Bytes, u32 vp_Count) {
  return ffs_WriteCtrl(pp_Bytes, vp_Count, FlashWriteCtrlSect);
}

// Scratch space for the old content of a sector, so it must hold at least sect_sz bytes. While it
// is null, write_over_ctrl fails.
u8* p_ffs_CheckSect;

// Programs tmp_sect over what ctrl_sect already holds, when no bit has to
// go from 0 back to 1.
static s32 write_over_ctrl() {
  FlashGlob* v = Flash;
  u8* pl_Old = p_ffs_CheckSect;
  if (pl_Old == nullptr || v->read_sector(pl_Old, v->ctrl_sect) != 0) return -1;
  for (u32 i = 0; i + 4 <= v->sect_sz; i += 4) {
    // Finds bits that are 1 in the new word but 0 on flash. New 0x30 over old 0xF0 gives 0 and may
    // be programmed; new 0x0F over old 0xF0 gives 0x0F and is refused.
    if ((rtk_GetBe32(v->tmp_sect + i) & ~rtk_GetBe32(pl_Old + i)) != 0) return -1;
  }
  return v->write_sector(v->tmp_sect, v->ctrl_sect, 0xFFFF);
}

s32 FsNorSbcCheckCtrl(const void* pp_Bytes, u32 vp_Count) {
  return ffs_WriteCtrl(pp_Bytes, vp_Count, write_over_ctrl);
}

// These helpers go through the volume's write_ctrl pointer, so the same serializing code works
// with either stream writer. Words are stored big-endian, as the read_ctrl helpers expect.
static s32 wr8(u8 b) { return Flash->write_ctrl(&b, 1); }
static s32 wr16(u16 w) {
  u8 a[2];
  rtk_PutBe16(a, w);
  return Flash->write_ctrl(a, 2);
}
static s32 wr32(u32 w) {
  u8 a[4];
  rtk_PutBe32(a, w);
  return Flash->write_ctrl(a, 4);
}
// The terminating zero is saved too, because read_entry_name has no length and stops on it.
static s32 wrName(const char* pp_Name) {
  return Flash->write_ctrl(pp_Name, static_cast<u32>(std::strlen(pp_Name)) + 1);
}

// The physically next data sector, a block header skipped; ALL_ONES at the end.
static u32 ffs_PhysNext(u32 s) {
  // With 128 sectors per block and one header sector, the sector after 127 is 129. Bad blocks are
  // not skipped here.
  u32 n = s + 1;
  if (n % Flash->block_sects == 0) n += Flash->hdr_sects;
  return n < Flash->num_sects ? n : ALL_ONES;
}

// Walks the free list and the chains as they are saved; counts words, or
// writes them when vp_Write is set. Result: words, or ALL_ONES on a write
// failure.
static u32 ffs_Lists(bool vp_Write) {
  // Counting and writing share this walk so that the size worked out beforehand fits what is later
  // written. Any new output must go through put, or the count goes wrong.
  FlashGlob* v = Flash;
  u32 vl_Words = 0;
  auto put = [&](u32 w) {
    vl_Words += 1;
    if (vp_Write && wr16(static_cast<u16>(w)) != 0) return false;
    return true;
  };
  // Free list pairs.
  u32 s = v->free_sect;
  // The guard ends the walk after at most num_blocks + 1 runs, even if the list loops back on
  // itself.
  for (u32 vl_Guard = 0; s < v->num_sects && vl_Guard <= v->num_blocks; ++vl_Guard) {
    u32 b = ffs_BlockOf(s);
    // Only the link leaving the block's last sector is looked at; within a block the free sectors
    // are taken to follow one another.
    u32 vl_Last = ffs_LastOf(b);
    u32 n = v->sect_tbl[vl_Last].next;
    if (n == SECT_END || n >= v->num_sects) {
      if (!put(vl_Last) || !put(SECT_END)) return ALL_ONES;
      break;
    }
    u32 vl_Expected = ALL_ONES;
    for (u32 nb = b + 1; nb < v->num_blocks; ++nb) {
      if (!v->blocks[nb].bad_block) {
        vl_Expected = ffs_FirstData(nb);
        break;
      }
    }
    // A pair is the last sector of a run and the first sector of the next. It is left out when the
    // list simply goes on into the next good block. For free blocks 3, 4, 5, 9 the output is one
    // pair for the jump from 5 to 9 and one that ends the list at block 9.
    if (n != vl_Expected && (!put(vl_Last) || !put(n))) return ALL_ONES;
    s = n;
  }
  // Chains.
  for (u32 f = 0; f < v->num_sects; ++f) {
    // Each chain is saved as its first sector followed by links up to SECT_END, with SECT_DIRTY
    // introducing the last sector of a contiguous run. The chain 10, 11, 12, 40 becomes 10,
    // SECT_DIRTY, 12, 40, SECT_END. The control chain is included, since its first sector is also
    // marked SECT_FIRST.
    if (v->sect_tbl[f].prev != SECT_FIRST) continue;
    if (!put(f)) return ALL_ONES;
    u32 c = f;
    for (u32 vl_Guard = 0; vl_Guard <= v->num_sects; ++vl_Guard) {
      u32 n = v->sect_tbl[c].next;
      if (n != SECT_END && n == ffs_PhysNext(c)) {
        u32 vl_Last = n;
        while (v->sect_tbl[vl_Last].next != SECT_END &&
               v->sect_tbl[vl_Last].next == ffs_PhysNext(vl_Last)) {
          vl_Last = v->sect_tbl[vl_Last].next;
        }
        if (!put(SECT_DIRTY) || !put(vl_Last)) return ALL_ONES;
        n = v->sect_tbl[vl_Last].next;
      }
      if (!put(n)) return ALL_ONES;
      if (n == SECT_END) break;
      c = n;
    }
  }
  // A SECT_END where a first sector would stand closes the whole list.
  if (!put(SECT_END)) return ALL_ONES;
  return vl_Words;
}

u32 count_ctrl_size(int vp_A, int vp_B) {
  FlashGlob* v = Flash;
  // When FlashWrCtrl calls this, the new control chain is not linked yet and ffs_Lists cannot see
  // it, so the words it will take have to fit in the fixed addition and in the allowance for extra
  // blocks below.
  u32 vl_Words = ffs_Lists(false) + 1 + 10;
  u32 vl_Wear = (v->num_blocks + 1) / 2;
  // total_ent stands for the one type byte of each entry and tbls_size for the rest of the
  // entries. Wear takes half a byte per block, so 5 blocks need 3 bytes. The remaining fixed
  // fields come to 45 bytes and fit in the 56.
  u32 vl_Bytes = 2 * vl_Words + v->tbls_size + v->total_ent + vl_Wear + 56;
  u32 vl_Needed = (vl_Bytes + v->sect_sz - 1) / v->sect_sz;
  u32 vl_Room = v->free_ctrl_sect != ALL_ONES
                    ? v->block_sects - v->free_ctrl_sect % v->block_sects
                    : 0;
  if (vl_Needed > vl_Room) {
    // Each further block costs a link and more chain words, so 8 bytes are added per block, with
    // one block to spare. If 300 sectors are needed, 100 are left and a block has 128, k is 2 + 1
    // = 3, which adds 24 bytes and 12 words.
    u32 k = (vl_Needed - vl_Room + v->block_sects - 1) / v->block_sects + 1;
    vl_Bytes += 8 * k;
    vl_Words += 4 * k;
  }
  v->ctrl_size = vl_Bytes;
  v->ctrl_sects = (vl_Bytes + v->sect_sz - 1) / v->sect_sz;
  adjust_set_size(vp_A, vp_B);
  return vl_Words;
}

static u8 v_wr_LastWear;  // repeated as the filler of file common parts

static s32 ffs_WriteEntry(FFSEnt* e) {
  FlashGlob* v = Flash;
  // The type byte comes first because it tells the reader what follows. Types not handled below
  // take up this single byte.
  if (wr8(e->type) != 0) return -1;
  switch (e->type) {
    case FT_DIR: {
      FDIR_T& d = e->entry.dir;
      if (wr32(to_offst(d.next)) || wr32(to_offst(d.prev)) || wr32(to_offst(d.comm)) ||
          wr32(to_offst(d.parent_dir)) || wr32(to_offst(d.first))) {
        return -1;
      }
      // Nothing in the entry says whether these six fields are present. The reader goes by
      // quota_enabled, and FlashRdCtrl therefore refuses a volume whose saved setting differs.
      if (v->quota_enabled &&
          (wr32(d.max_q) || wr32(d.min_q) || wr32(d.used) || wr32(d.free) ||
           wr32(d.free_below) || wr32(d.res_below))) {
        return -1;
      }
      return wrName(d.name);
    }
    case FT_COMM: {
      FCOM_T& c = e->entry.comm;
      if (wr16(c.one_past_last.sector) || wr16(c.one_past_last.offset) || wr32(c.mod_time) ||
          wr32(c.ac_time) || wr32(c.filenoFFS) || wr32(c.size) || wr16(c.frst_sect) ||
          wr16(c.last_sect) || wr16(c.user_id) || wr16(c.group_id) || wr16(c.mode) ||
          wr8(c.links) || wr32(c.attrib) || wr8(v_wr_LastWear)) {
        return -1;
      }
      return 0;
    }
    case FT_FILE: {
      FFIL_T& f = e->entry.file;
      if (f.file) f.file->flags &= ~FFS_FCB_WROTE;
      if (wr32(to_offst(f.next)) || wr32(to_offst(f.prev)) || wr32(to_offst(f.comm)) ||
          wr32(to_offst(f.parent_dir))) {
        return -1;
      }
      return wrName(f.name);
    }
    default:
      return 0;
  }
}

// The order of the phases matters: the old chain is retired, the size counted, new sectors
// reserved and linked, the stream written and flushed, and only then is the first sector marked in
// the block bitmap. Until that mark, a search does not find the new copy. The sector tables in
// memory are changed early, so a failure return leaves them describing the unfinished copy.
s32 FlashWrCtrl(int vp_Adjust) {
  FlashGlob* v = Flash;
  ffs_RootComm()->one_past_last.offset = FlashRoom(0) == 0 ? 1 : 0;
  if (v->bad_blocks > v->max_bad_blocks) {
    ffs_Fail(FFS_EIO);
    return -1;
  }
  if (v->frst_ctrl_sect != ALL_ONES) {
    // This must come before last_ctrl_sect is reset below, since that field locates the marker
    // byte.
    if (v->type == 2 && ffs_ClearExact() != 0) return -1;
    ffs_Changed();
    u32 s = v->frst_ctrl_sect;
    for (u32 vl_Guard = 0; s < v->num_sects && vl_Guard <= v->num_sects; ++vl_Guard) {
      u32 n = v->sect_tbl[s].next;
      v->sect_tbl[s].prev = SECT_DIRTY;
      // At the last old control sector in a block, the block stops being a control block, unless
      // free_ctrl_sect still lies in it and the new copy will continue there.
      if (n >= v->num_sects || ffs_BlockOf(n) != ffs_BlockOf(s)) {
        u32 b = ffs_BlockOf(s);
        if (v->free_ctrl_sect == ALL_ONES || ffs_BlockOf(v->free_ctrl_sect) != b) {
          v->blocks[b].ctrl_block = 0;
          if (vp_Adjust) FlashAdjustEraseSet(b);
        }
      }
      s = n;
    }
    v->frst_ctrl_sect = v->last_ctrl_sect = ALL_ONES;
  }
  // Called after the old control sectors have become dirty, so they are not counted as a chain,
  // and before the reservation loop, which needs the ctrl_sects it sets.
  count_ctrl_size(vp_Adjust, 1);
  u32 vl_Prev = ALL_ONES;
  for (u32 i = 0; i < v->ctrl_sects; ++i) {
    if (v->free_ctrl_sect == ALL_ONES) {
      u32 s = choose_free_block();
      if (s == ALL_ONES) {
        ffs_Fail(FFS_ENOSPC);
        return -1;
      }
      v->blocks[ffs_BlockOf(s)].ctrl_block = 1;
      v->free_ctrl_sect = s;
    }
    u32 c = v->free_ctrl_sect;
    if (vl_Prev == ALL_ONES) {
      v->frst_ctrl_sect = v->ctrl_sect = c;
      v->sect_tbl[c].prev = SECT_FIRST;
    } else {
      v->sect_tbl[vl_Prev].next = static_cast<u16>(c);
      v->sect_tbl[c].prev = static_cast<u16>(vl_Prev);
    }
    vl_Prev = c;
    ++v->free_ctrl_sect;
    // Control sectors are taken one after another within a block, which read_ctrl depends on. With
    // 128 sectors per block, taking sector 255 moves the position to 256, a block boundary, so the
    // next pass picks a new block.
    if (v->free_ctrl_sect % v->block_sects == 0) v->free_ctrl_sect = ALL_ONES;
  }
  v->sect_tbl[vl_Prev].next = SECT_END;
  v->last_ctrl_sect = vl_Prev;
  v->flags |= FL_EXACT;

  v->write_ctrl(v, 0);
  // The higher number is what lets the search prefer this copy over older ones still on flash.
  ++v->seq_num;
  // Counted again because the new control chain and any block just taken have changed the lists
  // since count_ctrl_size ran.
  u32 vl_Estimate = ffs_Lists(false) + 1 + 10;
  if (wr32(v->ctrl_size) || wr32(v->seq_num) || wr32(v->total_ent) || wr32(vl_Estimate) ||
      wr32(v->fileno_gen) || wr32(v->free_sect) || wr32(v->last_free_sect) ||
      wr32(v->free_sects) || wr32(v->high_wear)) {
    return -1;
  }
  for (u32 b = 0; b < v->num_blocks; b += 2) {
    u32 h = v->high_wear - v->blocks[b].wear_count;
    u32 l = b + 1 < v->num_blocks ? v->high_wear - v->blocks[b + 1].wear_count : 0;
    // Wear is saved as the distance below high_wear, capped at 15, the even block in the upper
    // half. With high_wear 100 and counts 97 and 60 the byte is 0x3F, which reads back as 97 and
    // 85, so large gaps are not preserved.
    v_wr_LastWear = static_cast<u8>((h > 15 ? 15 : h) << 4 | (l > 15 ? 15 : l));
    if (wr8(v_wr_LastWear) != 0) return -1;
  }
  if (v->write_ctrl(kFfsVersion, 4) || wr32(v->free_ctrl_sect) || wr8(v->quota_enabled)) {
    return -1;
  }
  // Has to run before the entries are written, because directories carry the quota figures.
  if (v->quota_stale) ffs_QuotaRecompute();
  for (FFSEnts* t = v->files_tbl; t; t = t->next_tbl) {
    for (FFSEnt& e : t->tbl) {
      if (ffs_WriteEntry(&e) != 0) return -1;
    }
  }
  if (ffs_Lists(true) == ALL_ONES) return -1;
  // The flush must succeed before the mark below, or the bitmap would point at a copy whose last
  // sector is not on flash.
  if (v->write_ctrl(nullptr, 0) != 0) return -1;
  if (mark_ctrl_info(v->frst_ctrl_sect) != 0) return -1;
  // Some free sector was found to hold data, so the copy just written loses its exact marker at
  // once.
  if ((v->flags & FL_RESCAN) && ffs_ClearExact() != 0) return -1;
  v->sync_deferred = 0;
  v->wr_ctrl = 1;
  // Reached only when every step succeeded, so a failed write does not make the volume look saved.
  v->v_ChangesAtCtrl = v->v_Changes;
  return 0;
}

// ---- Finding the newest control information -------------------------------------

s32 FsNorSbcSibFindLastCtrl(u32* pp_Sect) {
  FlashGlob* v = Flash;
  // The cache's buffer memory serves as scratch here, so what it held is overwritten.
  u8* pl_Buf = v->cache.buffers;
  *pp_Sect = ALL_ONES;
  u32 vl_KeptSeq = 0;
  for (u32 b = 0; b < v->num_blocks; ++b) {
    if (v->blocks[b].bad_block) continue;
    u32 vl_Found = ALL_ONES;
    // Marks within a block are set in ascending sector order, so the scan runs from the end of the
    // header backwards and stops at the last cleared bit.
    for (u32 h = v->hdr_sects; h-- > 0 && vl_Found == ALL_ONES;) {
      if (v->read_sector(pl_Buf, b * v->block_sects + h) != 0) return -1;
      // The last header sector ends with the four signature bytes, which must not be taken for
      // marks.
      u32 vl_End = h == v->hdr_sects - 1 ? v->sect_sz - 4 : v->sect_sz;
      for (u32 i = vl_End; i-- > 0;) {
        if (pl_Buf[i] == 0xFF) continue;
        for (u32 bit = 0; bit < 8; ++bit) {
          if ((pl_Buf[i] & (1u << bit)) == 0) {
            // Undoes the mapping of mark_ctrl_info: byte 1 holding 0xDF has bit 5 clear, which
            // gives 8 + 2 = sector 10.
            vl_Found = (h * v->sect_sz + i) * 8 + (7 - bit);
            break;
          }
        }
        break;
      }
    }
    // Blocks without a mark are passed over, as are marks that would point into the header or past
    // the end of the block.
    if (vl_Found == ALL_ONES || vl_Found < v->hdr_sects || vl_Found >= v->block_sects) continue;
    u32 s = b * v->block_sects + vl_Found;
    if (v->read_sector(pl_Buf, s) != 0) return -1;
    // The sequence number is the second word of the stream, after ctrl_size.
    u32 vl_Seq = rtk_GetBe32(pl_Buf + 4);
    // Comparing the signed difference keeps the order right when the counter wraps: 1 - 0xFFFFFFFF
    // is 2, so 1 counts as newer. On equal numbers the copy found first is kept.
    if (*pp_Sect == ALL_ONES || static_cast<s32>(vl_Seq - vl_KeptSeq) >= 1) {
      *pp_Sect = s;
      vl_KeptSeq = vl_Seq;
    }
  }
  return 0;
}

// ---- Reading the control information ------------------------------------------------

static u32 v_rd_Pos;
// Holds the next block number between reading it and changing sectors. Together with v_rd_Pos,
// tmp_sect and ctrl_sect it is the whole reader state, so only one stream can be read at a time.
static u32 v_rd_Link;

static s32 read_ctrl(void* pp_Buf, u32 vp_Count) {
  FlashGlob* v = Flash;
  // A count of 0 starts the stream by loading the sector ctrl_sect points at; it must come before
  // any other read.
  if (vp_Count == 0) {
    v_rd_Pos = 0;
    return v->read_sector(v->tmp_sect, v->ctrl_sect);
  }
  u8* pl = static_cast<u8*>(pp_Buf);
  for (u32 i = 0; i < vp_Count; ++i) {
    for (;;) {
      if (v_rd_Pos == v->sect_sz - 2 && (v->ctrl_sect + 1) % v->block_sects == 0) {
        v_rd_Link = rtk_GetBe16(v->tmp_sect + v_rd_Pos);
        v_rd_Pos = v->sect_sz;
      }
      if (v_rd_Pos < v->sect_sz) break;
      ++v->ctrl_sect;
      if (v->ctrl_sect % v->block_sects == 0) {
        // The link names only a block, so reading resumes at that block's first data sector.
        v->ctrl_sect = v_rd_Link * v->block_sects + v->hdr_sects;
      }
      if (v->ctrl_sect >= v->num_sects) {
        ffs_Fail(FFS_EINVAL_STRUCT);
        return -1;
      }
      if (v->read_sector(v->tmp_sect, v->ctrl_sect) != 0) return -1;
      v_rd_Pos = 0;
    }
    pl[i] = v->tmp_sect[v_rd_Pos++];
  }
  return 0;
}

static s32 read_ctrl_ui16(u16* pp) {
  u8 a[2];
  if (read_ctrl(a, 2) != 0) return -1;
  *pp = rtk_GetBe16(a);
  return 0;
}
static s32 read_ctrl_ui32(u32* pp) {
  u8 a[4];
  if (read_ctrl(a, 4) != 0) return -1;
  *pp = rtk_GetBe32(a);
  return 0;
}
static s32 read_ref(FFSEnt** pp) {
  u32 r;
  if (read_ctrl_ui32(&r) != 0) return -1;
  *pp = FlashConvertToPtr(r);
  return v_ffs_BadRef ? -1 : 0;
}

static s32 read_entry_name(FFSEnt* e) {
  char a_Name[256];
  u32 n = 0;
  for (;;) {
    u8 c;
    if (read_ctrl(&c, 1) != 0) return -1;
    if (c == 0) break;
    // Characters beyond the buffer are still read and counted, so the stream stays in step with
    // the next entry. The 65536 limit ends the loop when no terminator turns up.
    if (n < 255) a_Name[n] = static_cast<char>(c);
    ++n;
    if (n > 65536) {
      ffs_Fail(FFS_EINVAL_STRUCT);
      return -1;
    }
  }
  if (n >= 256) {
    // A name of 255 characters is kept whole. One of 300 keeps its first 254 and gets '*' as the
    // last character.
    a_Name[254] = '*';
    n = 255;
  }
  a_Name[n] = '\0';
  // File entries come through here too, so the name field must lie at the same place in the
  // directory and file variants of the entry.
  void* pl = smmAlloc(Flash->smm, &e->entry.dir.name, n + 1);
  if (pl == nullptr) return -1;
  std::memcpy(pl, a_Name, n + 1);
  e->entry.dir.name = static_cast<char*>(pl);
  return 0;
}

// Fills a run of the sector table from vp_From to vp_To (physical order,
// header sectors skipped) with prev = vp_State for free runs, or linked as a
// chain. False when the run is not well formed.
static bool ffs_FillRun(u32 vp_From, u32 vp_To, bool vp_Free) {
  FlashGlob* v = Flash;
  if (vp_To >= v->num_sects || vp_To < vp_From) return false;
  u32 s = vp_From;
  while (s != vp_To) {
    u32 n = ffs_PhysNext(s);
    // n passes vp_To when vp_To is itself a header sector, which the walk steps over; without this
    // test the loop would miss its end.
    if (n == ALL_ONES || n > vp_To || v->sect_tbl[n].prev == SECT_UNUSABLE) return false;
    // Only links inside the run are set. The prev of vp_From and the next of vp_To are left to the
    // caller.
    v->sect_tbl[s].next = static_cast<u16>(n);
    v->sect_tbl[n].prev = vp_Free ? u16{SECT_FREE} : static_cast<u16>(s);
    s = n;
  }
  return true;
}

static bool ffs_SectOk(u32 s) {
  return s < Flash->num_sects && Flash->sect_tbl[s].prev != SECT_UNUSABLE;
}

static s32 ffs_ReadLists() {
  FlashGlob* v = Flash;
  // Data sectors start out as SECT_DIRTY, which during loading means not yet claimed. Each list
  // claims its sectors by changing prev, so a sector that appears twice is caught, and those never
  // claimed stay dirty.
  for (u32 b = 0; b < v->num_blocks; ++b) {
    for (u32 i = 0; i < v->block_sects; ++i) {
      u32 s = b * v->block_sects + i;
      v->sect_tbl[s].prev =
          (v->blocks[b].bad_block || i < v->hdr_sects) ? SECT_UNUSABLE : SECT_DIRTY;
      v->sect_tbl[s].next = SECT_END;
    }
  }
  // Free list.
  u32 c = v->free_sect;
  if (!ffs_SectOk(c)) return -1;
  for (u32 vl_Guard = 0;; ++vl_Guard) {
    u16 vl_End, vl_Next;
    if (vl_Guard > v->num_sects || read_ctrl_ui16(&vl_End) || read_ctrl_ui16(&vl_Next)) return -1;
    v->sect_tbl[c].prev = SECT_FREE;
    if (!ffs_FillRun(c, vl_End, true)) return -1;
    v->sect_tbl[vl_End].next = vl_Next;
    if (vl_Next == SECT_END) break;
    // Rejecting a sector already marked free stops a list that returns to an earlier run.
    if (!ffs_SectOk(vl_Next) || v->sect_tbl[vl_Next].prev == SECT_FREE) return -1;
    c = vl_Next;
  }
  // Chains.
  for (u32 vl_Guard = 0;; ++vl_Guard) {
    u16 f;
    if (vl_Guard > v->num_sects || read_ctrl_ui16(&f) != 0) return -1;
    if (f == SECT_END) break;
    if (!ffs_SectOk(f) || v->sect_tbl[f].prev != SECT_DIRTY) return -1;
    v->sect_tbl[f].prev = SECT_FIRST;
    u32 cur = f;
    for (u32 vl_Items = 0;; ++vl_Items) {
      u16 item;
      if (vl_Items > v->num_sects || read_ctrl_ui16(&item) != 0) return -1;
      if (item == SECT_DIRTY) {
        u16 vl_Last;
        if (read_ctrl_ui16(&vl_Last) != 0) return -1;
        // The run is checked in full before ffs_FillRun, which would overwrite the prev of sectors
        // that belong to another chain.
        for (u32 s = ffs_PhysNext(cur); s != ALL_ONES && s <= vl_Last; s = ffs_PhysNext(s)) {
          if (v->sect_tbl[s].prev != SECT_DIRTY) return -1;
        }
        if (!ffs_FillRun(cur, vl_Last, false)) return -1;
        cur = vl_Last;
        // The word after a run is the link leaving it, either a sector or SECT_END.
        if (read_ctrl_ui16(&item) != 0) return -1;
      }
      if (item == SECT_END) {
        v->sect_tbl[cur].next = SECT_END;
        break;
      }
      if (!ffs_SectOk(item) || v->sect_tbl[item].prev != SECT_DIRTY) return -1;
      v->sect_tbl[cur].next = item;
      v->sect_tbl[item].prev = static_cast<u16>(cur);
      cur = item;
    }
  }
  return 0;
}

static s32 ffs_ReadEntry(FFSEnt* e, u32 vp_Version) {
  FlashGlob* v = Flash;
  if (read_ctrl(&e->type, 1) != 0) return -1;
  switch (e->type) {
    case FT_FREE:
      return 0;
    case FT_DIR: {
      FDIR_T& d = e->entry.dir;
      if (read_ref(&d.next) || read_ref(&d.prev) || read_ref(&d.comm) ||
          read_ref(&d.parent_dir) || read_ref(&d.first)) {
        return -1;
      }
      if (v->quota_enabled &&
          (read_ctrl_ui32(&d.max_q) || read_ctrl_ui32(&d.min_q) || read_ctrl_ui32(&d.used) ||
           read_ctrl_ui32(&d.free) || read_ctrl_ui32(&d.free_below) ||
           read_ctrl_ui32(&d.res_below))) {
        return -1;
      }
      if (read_entry_name(e) != 0) return -1;
      // tbls_size is the space the entry will need when written again: 21 is five 4-byte
      // references and the name's terminator, 24 the six quota fields. The type byte is counted
      // through total_ent.
      v->tbls_size += static_cast<u32>(std::strlen(d.name)) + 21 + (v->quota_enabled ? 24 : 0);
      return 0;
    }
    case FT_COMM: {
      FCOM_T& c = e->entry.comm;
      u8 vl_Filler;
      if (read_ctrl_ui16(&c.one_past_last.sector) || read_ctrl_ui16(&c.one_past_last.offset) ||
          read_ctrl_ui32(&c.mod_time) || read_ctrl_ui32(&c.ac_time) ||
          read_ctrl_ui32(&c.filenoFFS) || read_ctrl_ui32(&c.size) ||
          read_ctrl_ui16(&c.frst_sect) || read_ctrl_ui16(&c.last_sect) ||
          read_ctrl_ui16(&c.user_id) || read_ctrl_ui16(&c.group_id) || read_ctrl_ui16(&c.mode) ||
          read_ctrl(&c.links, 1)) {
        return -1;
      }
      c.attrib = 0;
      // The attribute word exists only from version 11 on. The 36 added below includes it
      // regardless, since FlashWrCtrl writes the current layout.
      if (vp_Version >= 11 && read_ctrl_ui32(&c.attrib) != 0) return -1;
      if (read_ctrl(&vl_Filler, 1) != 0) return -1;
      // Set from the entry's address in memory, as the stream does not carry it.
      c.addr = e;
      v->tbls_size += 36;
      return 0;
    }
    case FT_FILE: {
      FFIL_T& f = e->entry.file;
      if (read_ref(&f.next) || read_ref(&f.prev) || read_ref(&f.comm)) return -1;
      // Before version 11 the stream has no parent reference for files, so it stays null, which
      // ffs_EntriesSane allows.
      f.parent_dir = nullptr;
      if (vp_Version >= 11 && read_ref(&f.parent_dir) != 0) return -1;
      if (read_entry_name(e) != 0) return -1;
      v->tbls_size += static_cast<u32>(std::strlen(f.name)) + 17;
      return 0;
    }
    default:
      ffs_Fail(FFS_EINVAL_STRUCT);
      return -1;
  }
}

// Entries must point at entries of the right kind.
static bool ffs_EntriesSane() {
  auto isType = [](FFSEnt* e, u8 t, bool nullOk) {
    if (e == nullptr) return nullOk;
    return e != FFS_REMOVED && e->type == t;
  };
  auto isName = [](FFSEnt* e) {
    return e == nullptr || e == FFS_REMOVED || e->type == FT_DIR || e->type == FT_FILE;
  };
  for (FFSEnts* t = Flash->files_tbl; t; t = t->next_tbl) {
    for (FFSEnt& e : t->tbl) {
      if (e.type == FT_DIR) {
        FDIR_T& d = e.entry.dir;
        if (!isType(d.comm, FT_COMM, false) || !isType(d.parent_dir, FT_DIR, true) ||
            !isName(d.next) || !isName(d.prev) || !isName(d.first)) {
          return false;
        }
      } else if (e.type == FT_FILE) {
        FFIL_T& f = e.entry.file;
        if (!isType(f.comm, FT_COMM, false) || !isType(f.parent_dir, FT_DIR, true) ||
            !isName(f.next) || !isName(f.prev)) {
          return false;
        }
      }
    }
  }
  // The first entry of the first table must be a directory and the second a common part.
  FFSEnt* r = &Flash->files_tbl->tbl[0];
  return r->type == FT_DIR && Flash->files_tbl->tbl[1].type == FT_COMM;
}

// Fields must be read in exactly the order FlashWrCtrl writes them. A failure return leaves the
// volume partly filled in, with the tables allocated so far linked from files_tbl.
s32 FlashRdCtrl(int vp_Quiet) {
  FlashGlob* v = Flash;
  if (v->type == 2 && FlashInvalidSignature() != 0) return -1;
  u32 vl_First;
  if (v->find_last_ctrl(&vl_First) != 0) return -1;
  if (vl_First == ALL_ONES) {
    ffs_Fail(FFS_EINVAL_STRUCT);
    return -1;
  }
  v->frst_ctrl_sect = v->ctrl_sect = vl_First;
  if (read_ctrl(nullptr, 0) != 0) return -1;
  u32 vl_Estimate;
  if (read_ctrl_ui32(&v->ctrl_size) || read_ctrl_ui32(&v->seq_num) ||
      read_ctrl_ui32(&v->total_ent) || read_ctrl_ui32(&vl_Estimate) ||
      read_ctrl_ui32(&v->fileno_gen) || read_ctrl_ui32(&v->free_sect) ||
      read_ctrl_ui32(&v->last_free_sect) || read_ctrl_ui32(&v->free_sects) ||
      read_ctrl_ui32(&v->high_wear)) {
    return -1;
  }
  for (u32 b = 0; b < v->num_blocks; b += 2) {
    u8 w;
    if (read_ctrl(&w, 1) != 0) return -1;
    v->blocks[b].wear_count = v->high_wear - (w >> 4);
    if (b + 1 < v->num_blocks) v->blocks[b + 1].wear_count = v->high_wear - (w & 0x0F);
  }
  // Cleared before ffs_ReadLists, which marks every sector of a bad block as unusable.
  for (u32 b = 0; b < v->num_blocks; ++b) v->blocks[b].ctrl_block = v->blocks[b].bad_block = 0;
  v->bad_blocks = 0;
  u8 a_Version[4];
  if (read_ctrl(a_Version, 4) != 0) return -1;
  u32 vl_Version = 0;
  bool vl_Digits = a_Version[2] >= '0' && a_Version[2] <= '9' && a_Version[3] >= '0' &&
                   a_Version[3] <= '9';
  if (vl_Digits) vl_Version = (a_Version[2] - '0') * 10u + (a_Version[3] - '0');
  if (a_Version[0] != 'T' || a_Version[1] != 'A' || !vl_Digits || vl_Version < 9 ||
      vl_Version > 12) {
    ffs_Fail(FFS_EINVAL_STRUCT);
    return -1;
  }
  if (read_ctrl_ui32(&v->free_ctrl_sect) != 0) return -1;
  if (v->quota_enabled && vl_Version < 12) return -1;
  u8 vl_Quota;
  if (read_ctrl(&vl_Quota, 1) != 0 || vl_Quota != v->quota_enabled) return -1;
  // Checked before anything is allocated. The count must be whole tables, and at most 65535 of
  // them, because a reference has 16 bits for the table number.
  if (v->total_ent == 0 || v->total_ent % FFS_ENTS_PER_TBL != 0 ||
      v->total_ent > 65535 * FFS_ENTS_PER_TBL || v->free_sect >= v->num_sects ||
      (v->free_ctrl_sect != ALL_ONES && v->free_ctrl_sect >= v->num_sects)) {
    ffs_Fail(FFS_EINVAL_STRUCT);
    return -1;
  }
  u32 vl_Tables = v->total_ent / FFS_ENTS_PER_TBL;
  FFSEnts* pl_Prev = nullptr;
  // All tables are allocated and linked before the first entry is read, because FlashConvertToPtr
  // walks this list and an entry may refer to a later table.
  for (u32 i = 0; i < vl_Tables; ++i) {
    void* pl_Mem = callocAL(1, sizeof(FFSEnts));
    if (pl_Mem == nullptr) return -1;
    FFSEnts* t = static_cast<FFSEnts*>(pl_Mem);
    t->prev_tbl = pl_Prev;
    if (pl_Prev) {
      pl_Prev->next_tbl = t;
    } else {
      v->files_tbl = t;
    }
    pl_Prev = t;
  }
  v->free_ent = 0;
  v->tbls_size = 0;
  v_ffs_BadRef = false;
  for (FFSEnts* t = v->files_tbl; t; t = t->next_tbl) {
    t->free = 0;
    for (FFSEnt& e : t->tbl) {
      if (ffs_ReadEntry(&e, vl_Version) != 0) return -1;
      if (e.type == FT_FREE) {
        ++t->free;
        ++v->free_ent;
      }
    }
  }
  if (!ffs_EntriesSane()) {
    ffs_Fail(FFS_EINVAL_STRUCT);
    return -1;
  }
  ffs_Watchdog();
  FlashTruncateNames();
  if (ffs_ReadLists() != 0) {
    ffs_Fail(FFS_EINVAL_STRUCT);
    return -1;
  }
  // The control chain.
  u32 s = v->frst_ctrl_sect;
  // Follows the control chain through the sector table just rebuilt, to recover its length, its
  // last sector and the blocks it occupies. The step count stops a chain that loops.
  u32 vl_Steps = 0;
  v->ctrl_sects = 0;
  while (s != SECT_END) {
    if (s >= v->num_sects || ++vl_Steps > v->num_sects) {
      ffs_Fail(FFS_EINVAL_STRUCT);
      return -1;
    }
    v->blocks[ffs_BlockOf(s)].ctrl_block = 1;
    v->last_ctrl_sect = s;
    ++v->ctrl_sects;
    s = v->sect_tbl[s].next;
  }
  // The block that will take the next control sectors is kept as a control block even if the chain
  // does not reach it.
  if (v->free_ctrl_sect != ALL_ONES) v->blocks[ffs_BlockOf(v->free_ctrl_sect)].ctrl_block = 1;
  v->v_ChangesAtCtrl = v->v_Changes;
  return ffs_MountChecks(vp_Quiet, vl_Version > 9);
}
