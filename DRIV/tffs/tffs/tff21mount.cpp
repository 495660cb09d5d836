// Adding, formatting and mounting volumes; the checks and repairs of a mount;
// making the RAM state durable.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tff0glob.h"

// Brings flash volumes from a description to a usable state and back. Adding fills a slot with
// geometry and driver functions, and formatting or mounting then builds the sector, block and
// entry tables in RAM. The functions that take no volume argument work on the global Flash, so a
// caller holds the volume's semaphore and FlashSem and has set Flash first. The mount checks
// compare the recorded free list with the flash, give up sectors found written and finish a
// recycle that was cut short. FlashSync then writes data before the control information that
// describes it.
static SEM a_ffs_SlotSem[FFS_NB_SLOTS];

// Takes the volume's semaphore before FlashSem and sets Flash only once both are held, because the
// code below finds its volume through that global. Two tasks taking the pair in different orders
// could block each other.
void FfsLockVolume(FlashGlob* pp_Vol) {
  semPend(pp_Vol->sem, 0);
  semPend(FlashSem, 0);
  Flash = pp_Vol;
}

// Releases in the reverse order of FfsLockVolume. Flash keeps its old value, so it must not be
// relied on after this call.
void FfsUnlockVolume(FlashGlob* pp_Vol) {
  semPost(FlashSem);
  semPost(pp_Vol->sem);
}

FFSEnt* FfsRootDir(FlashGlob* pp_Vol) { return &pp_Vol->files_tbl->tbl[0]; }

// Returns nullptr for a slot that is added but not mounted; ffs_FindSlot is the one that can look
// for either state.
FlashGlob* FfsFindMounted(const char* pp_Name) {
  for (FlashGlob& v : FlashGlobals) {
    if (v.num_sects && v.v_Mounted && std::strcmp(v.sys.name, pp_Name) == 0) return &v;
  }
  return nullptr;
}

// ---- Adding ----------------------------------------------------------------------

int FfsAddVol(const FfsVol* pp_Vol) {
  // Refuses flag bits above the lowest three and a block that is not a whole number of pages,
  // since the sector geometry below divides one by the other.
  if (pp_Vol == nullptr || pp_Vol->name == nullptr || InvalidNameFFS(pp_Vol->name, 0) ||
      pp_Vol->num_blocks < 4 || pp_Vol->page_size == 0 ||
      pp_Vol->block_size % pp_Vol->page_size != 0 || (pp_Vol->flags & ~7u) != 0) {
    ffs_Fail(FFS_EINVAL);
    return -1;
  }
  semPend(FileSysSemFFS, 0);
  semPend(FlashSem, 0);
  s32 vl_Error = 0;
  FlashGlob* v = nullptr;
  // Asked while FileSysSemFFS and FlashSem are held, so that two tasks cannot add the same name
  // between this check and the filling of the slot.
  if (FfsModule(kVolName, pp_Vol->name) != 0) {
    vl_Error = FFS_EEXIST;
  } else if (CurrFixedVolsFFS >= FFS_MAX_ADDED) {
    vl_Error = FFS_ENOMEM;
  } else {
    for (FlashGlob& g : FlashGlobals) {
      if (g.num_sects == 0) {
        v = &g;
        break;
      }
    }
    if (v == nullptr) vl_Error = FFS_ENOMEM;
  }
  if (vl_Error == 0 && std::strlen(pp_Vol->name) >= 255) vl_Error = FFS_ENAMETOOLONG;
  if (vl_Error == 0 && pp_Vol->type != 2) vl_Error = FFS_EINVAL;
  if (vl_Error == 0) {
    // The semaphore belongs to the slot and was created once by kInitMod, so it is carried across
    // the memset that clears everything else.
    SEM vl_Sem = a_ffs_SlotSem[v - FlashGlobals];
    std::memset(static_cast<void*>(v), 0, sizeof *v);
    v->sem = vl_Sem;
    v->driver = pp_Vol->driver;
    v->vol = pp_Vol->vol;
    v->block_size = pp_Vol->block_size;
    v->page_size = pp_Vol->page_size;
    v->num_blocks = pp_Vol->num_blocks;
    v->mem_base = pp_Vol->mem_base;
    u32 vl_Sects = pp_Vol->block_size / pp_Vol->page_size * pp_Vol->num_blocks;
    u32 vl_SectSz = pp_Vol->page_size;
    // Sector numbers are kept in 16 bits in sect_tbl, beside marks such as SECT_END, so pages are
    // paired until the count fits. With 65536-byte blocks, 512-byte pages and 1024 blocks, 131072
    // sectors become 65536 and then 32768, of 2048 bytes each. That makes 4 pages per sector and
    // 32 sectors per block.
    while (vl_Sects > 65531) {
      vl_Sects /= 2;
      vl_SectSz *= 2;
    }
    v->sect_sz = vl_SectSz;
    v->pages_per_sect = vl_SectSz / pp_Vol->page_size;
    v->block_sects = pp_Vol->block_size / vl_SectSz;
    // Rounds up the sectors needed for one bit per sector of the block plus 32 bits, the size of
    // the signature that ends the header. 32 sectors of 2048 bytes give (32 + 16384 + 31) / 16384
    // = 1.
    v->hdr_sects = (v->block_sects + 8 * vl_SectSz + 31) / (8 * vl_SectSz);
    // Four sectors' worth of blocks, rounded up: 1 for blocks of four sectors or more, 2 for
    // blocks of two or three.
    v->set_blocks = (v->block_sects + 3) / v->block_sects;
    // A tenth of the blocks but at least one, so 4 blocks give 1 and 64 give 6. It is also the
    // length of erase_set.
    v->max_set_blocks = pp_Vol->num_blocks / 10 ? pp_Vol->num_blocks / 10 : 1;
    v->max_bad_blocks = 0;
    v->sys.volume = v;
    v->sys.ioctl = FlashIoctl;
    std::strcpy(v->sys.name, pp_Vol->name);
    v->vid = CurrFixedVolsFFS++;
    v->quota_enabled = pp_Vol->flags & FFS_VOL_QUOTA ? 1 : 0;
    v->flags = pp_Vol->flags & FFS_VOL_RDONLY ? u32{FL_RDONLY} : 0u;
    v->type = 2;
    v->write_ctrl = FsNorSbcSibWriteCtrl;
    v->write_sector = FsNorSbcWriteSect;
    v->read_sector = FsNorReadSect;
    v->unformat_to_format = FsNorUnformatToFormat;
    v->find_last_ctrl = FsNorSbcSibFindLastCtrl;
    v->empty_sect = FsNorEmptySect;
    v->erase_block_wrapper = FsNorSbcEraseBlockWrapper;
    // Set last, because a nonzero num_sects is what marks the slot as taken for the searches in
    // this file.
    v->num_sects = vl_Sects;
  }
  semPost(FlashSem);
  semPost(FileSysSemFFS);
  if (vl_Error != 0) {
    ffs_Fail(vl_Error);
    return -1;
  }
  // Done after both semaphores are released, because the mount takes FlashSem itself through
  // FfsLockVolume. When the mount fails the call returns -1, yet the volume stays added and can be
  // mounted or formatted later.
  if (pp_Vol->flags & FFS_VOL_MOUNT) {
    return FfsModule(kMount, pp_Vol->name, nullptr, 0, 1) > 0 ? 0 : -1;
  }
  return 0;
}

// ---- Volume memory ----------------------------------------------------------------

s32 assign_volume_mem() {
  // Allocates all or nothing: the results are checked together, and one failure sends everything
  // through free_vol. The geometry must already be set, as it gives each size.
  FlashGlob* v = Flash;
  v->sect_tbl = static_cast<Sectors*>(callocAL(v->num_sects, sizeof(Sectors)));
  v->blocks = static_cast<FFSBlock*>(callocAL(v->num_blocks, sizeof(FFSBlock)));
  v->erase_set = static_cast<s32*>(callocAL(v->max_set_blocks, sizeof(s32)));
  v->smm = smmCreate(1024);
  void* pl_Bufs = nullptr;
  if (v->sect_tbl && v->blocks && v->erase_set && v->smm) {
    pl_Bufs = InitCache(&v->cache, FFS_CACHE_ENTRIES, FlashWrprWr, v->read_sector, v->sect_sz, 1,
                        4);
  }
  if (pl_Bufs == nullptr) {
    free_vol();
    ffs_Fail(FFS_ENOSPC);
    return -1;
  }
  // The scratch sector lies right behind the buffers of the cache entries, so it is no allocation
  // of its own and free_vol merely clears the pointer. Many functions here read into it, so its
  // content does not outlive a call to one of them.
  v->tmp_sect = v->cache.buffers + FFS_CACHE_ENTRIES * v->sect_sz;
  // An entry of -1 means no block; the calloc would have left block number 0 in the set.
  for (u32 i = 0; i < v->max_set_blocks; ++i) v->erase_set[i] = -1;
  return 0;
}

// Clears each pointer it frees, so a second call finds nothing left. ffs_Format relies on this
// when init_volume has already cleaned up after its own failure.
void free_vol() {
  FlashGlob* v = Flash;
  smmDelete(&v->smm);
  DestroyCache(&v->cache);
  freeAL(v->sect_tbl);
  freeAL(v->blocks);
  freeAL(v->erase_set);
  v->sect_tbl = nullptr;
  v->blocks = nullptr;
  v->erase_set = nullptr;
  v->tmp_sect = nullptr;
  for (FFSEnts* t = v->files_tbl; t;) {
    FFSEnts* n = t->next_tbl;
    freeAL(t);
    t = n;
  }
  v->files_tbl = nullptr;
}

static void ffs_RootQuota(FDIR_T& d, u32 vp_NameLen) {
  FlashGlob* v = Flash;
  u32 s = v->sect_sz;
  // Takes off whole blocks held in reserve and an allowance of two bytes per sector, rounded up to
  // sectors. With 1024 sectors of 512 bytes, 128 per block and max_set_blocks 1, that is 1024 - 3
  // * 128 - 3 = 637 sectors, so max_q is 326144 bytes.
  u32 vl_Sects = v->num_sects - ((v->max_set_blocks + 1) / 2 + 2) * v->block_sects -
                 (2 * (v->num_sects - 2 * v->block_sects) + s - 1) / s;
  d.max_q = s * vl_Sects;
  d.min_q = d.free_below = d.res_below = 0;
  // Equals the tbls_size of an empty volume with quotas: name length + 57 + 24. A change to one
  // needs the same change to the other.
  d.used = vp_NameLen + 81;
  d.free = d.max_q - d.used;
}

// Builds the RAM state of an empty volume without touching the flash: entry 0 is the root and
// entry 1 its comm. The sector table is left to unformat_to_format, which must run next. On
// failure the memory is already released.
s32 init_volume() {
  FlashGlob* v = Flash;
  if (assign_volume_mem() != 0) return -1;
  v->frst_ctrl_sect = v->last_ctrl_sect = v->free_ctrl_sect = ALL_ONES;
  v->seq_num = 0;
  v->fileno_gen = 1;
  v->high_wear = 0;
  v->files_tbl = static_cast<FFSEnts*>(callocAL(1, sizeof(FFSEnts)));
  if (v->files_tbl == nullptr) {
    free_vol();
    ffs_Fail(FFS_ENOSPC);
    return -1;
  }
  // Two entries are gone from the start, the root and its comm; prepare_mounted_for_format keeps
  // the same two.
  v->files_tbl->free = FFS_ENTS_PER_TBL - 2;
  v->free_ent = FFS_ENTS_PER_TBL - 2;
  v->total_ent = FFS_ENTS_PER_TBL;
  FFSEnt* r = &v->files_tbl->tbl[0];
  FFSEnt* c = &v->files_tbl->tbl[1];
  u32 vl_Len = static_cast<u32>(std::strlen(v->sys.name));
  r->type = FT_DIR;
  r->entry.dir.comm = c;
  char* pl_Name = static_cast<char*>(smmAlloc(v->smm, &r->entry.dir.name, vl_Len + 1));
  if (pl_Name == nullptr) {
    free_vol();
    return -1;
  }
  std::memcpy(pl_Name, v->sys.name, vl_Len + 1);
  r->entry.dir.name = pl_Name;
  c->type = FT_COMM;
  FCOM_T& cc = c->entry.comm;
  cc.addr = c;
  cc.links = 1;
  // 0xFFFF in the sector fields stands for no sector, as the root's comm has no data.
  cc.frst_sect = cc.last_sect = 0xFFFF;
  cc.one_past_last = {0xFFFF, 0};
  cc.mod_time = cc.ac_time = timeAL(nullptr);
  FsGetId(&cc.user_id, &cc.group_id);
  cc.mode = 0x41C0;  // directory, owner read, write, search
  v->ctrl_sects = v->ctrl_size = 0;
  v->tbls_size = vl_Len + 57;
  if (v->quota_enabled) {
    ffs_RootQuota(r->entry.dir, vl_Len);
    v->tbls_size += 24;
  }
  return 0;
}

// Chains the data sectors of all blocks into one free list and then has FlashClean prepare the
// flash to match. Needs the tables that init_volume allocated.
s32 FsNorUnformatToFormat() {
  FlashGlob* v = Flash;
  v->free_sect = v->last_free_sect = v->hdr_sects;
  v->free_sects = v->num_sects - v->num_blocks * v->hdr_sects;
  u32 vl_Prev = ALL_ONES;
  for (u32 b = 0; b < v->num_blocks; ++b) {
    v->blocks[b] = {};
    for (u32 i = 0; i < v->block_sects; ++i) {
      u32 s = b * v->block_sects + i;
      if (i < v->hdr_sects) {
        v->sect_tbl[s] = {SECT_END, SECT_UNUSABLE};
        continue;
      }
      v->sect_tbl[s] = {SECT_END, SECT_FREE};
      // Linking from the previous data sector steps over the headers. With 128 sectors per block
      // and one header sector, sector 127 points to 129, as 128 is the header of block 1.
      if (vl_Prev != ALL_ONES) v->sect_tbl[vl_Prev].next = static_cast<u16>(s);
      vl_Prev = s;
    }
  }
  return FlashClean();
}

// Erases a block only when it holds something besides the current signature, which spares wear on
// blank ones. Control and bad blocks are left alone. It changes the flash and not sect_tbl, so the
// caller must bring the table into line.
s32 FlashClean() {
  FlashGlob* v = Flash;
  for (u32 b = 0; b < v->num_blocks; ++b) {
    if (v->blocks[b].ctrl_block || v->blocks[b].bad_block) continue;
    bool vl_Erase = false;
    for (u32 i = 0; i < v->block_sects && !vl_Erase; ++i) {
      u32 s = b * v->block_sects + i;
      int vl_Empty;
      if (v->empty_sect(s, &vl_Empty) != 0) return -1;
      if (vl_Empty) continue;
      // Only the last header sector may hold anything, so data found elsewhere settles the matter
      // without reading on.
      if (i != v->hdr_sects - 1) {
        vl_Erase = true;
        break;
      }
      if (v->read_sector(v->tmp_sect, s) != 0) return -1;
      // The rest of that sector must still be 0xFF and its last four bytes must be the current
      // version; an older version also leads to an erase.
      for (u32 k = 0; k < v->sect_sz - 4; ++k) vl_Erase |= v->tmp_sect[k] != 0xFF;
      vl_Erase |= std::memcmp(v->tmp_sect + v->sect_sz - 4, kFfsVersion, 4) != 0;
    }
    u32 vl_Addr = v->mem_base + b * v->block_size;
    if (vl_Erase) {
      if (v->erase_block_wrapper(vl_Addr) != 0) return -1;
    } else if (FsNorSbcWriteSig(vl_Addr, 1) != 0) {
      return -1;
    }
  }
  return 0;
}

// Picks the least worn block not yet taken and turns to the two given blocks only when no other is
// left. It borrows ctrl_block as the mark for taken, so the caller has to clear those marks
// afterwards. Wear counts 5, 3, 3 give blocks 1, 2, 0, as a tie goes to the lower number. ALL_ONES
// means none is left.
static u32 next_free_block(u32 vp_Old1, u32 vp_Old2) {
  FlashGlob* v = Flash;
  u32 vl_Best = ALL_ONES;
  for (int vl_Pass = 0; vl_Pass < 2 && vl_Best == ALL_ONES; ++vl_Pass) {
    for (u32 b = 0; b < v->num_blocks; ++b) {
      if (v->blocks[b].bad_block || v->blocks[b].ctrl_block) continue;
      bool vl_Old = b == vp_Old1 || b == vp_Old2;
      if (vl_Old != (vl_Pass == 1)) continue;
      if (vl_Best == ALL_ONES || v->blocks[b].wear_count < v->blocks[vl_Best].wear_count) {
        vl_Best = b;
      }
    }
  }
  if (vl_Best != ALL_ONES) v->blocks[vl_Best].ctrl_block = 1;
  return vl_Best;
}

// Rebuilds the free list in order of wear, least worn first, after the volume has been emptied.
// The new state is synced before the blocks with the previous control information are erased, so a
// cut in power in between still finds one of the two.
s32 set_first_free() {
  FlashGlob* v = Flash;
  u32 vl_First = ALL_ONES;
  for (u32 b = 0; b < v->num_blocks; ++b) {
    if (v->blocks[b].bad_block || v->blocks[b].ctrl_block) continue;
    if (vl_First == ALL_ONES || v->blocks[b].wear_count < v->blocks[vl_First].wear_count) {
      vl_First = b;
    }
  }
  u32 vl_Old1 = ALL_ONES, vl_Old2 = ALL_ONES;
  for (u32 b = 0; b < v->num_blocks; ++b) {
    FFSBlock& k = v->blocks[b];
    if (k.bad_block) continue;
    if (k.ctrl_block) {
      k.ctrl_block = 0;
      if (vl_Old1 == ALL_ONES) {
        vl_Old1 = b;
      } else {
        vl_Old2 = b;
      }
    }
    // The blocks are taken as erased once more by the format, so each count goes up by one and
    // high_wear follows the largest.
    if (++k.wear_count > v->high_wear) v->high_wear = k.wear_count;
    k.used_sects = 0;
    bool vl_Old = b == vl_Old1 || b == vl_Old2;
    for (u32 s = ffs_FirstData(b); s <= ffs_LastOf(b); ++s) {
      if (vl_Old) {
        // Still holds the old control information: freed only once erased.
        if (v->sect_tbl[s].prev == SECT_FREE) --v->free_sects;
        v->sect_tbl[s] = {SECT_END, SECT_DIRTY};
        continue;
      }
      if (v->sect_tbl[s].prev != SECT_FREE) ++v->free_sects;
      v->sect_tbl[s] = {static_cast<u16>(s == ffs_LastOf(b) ? u32{SECT_END} : s + 1), SECT_FREE};
    }
    // Set again so that next_free_block passes over this block while the list is linked.
    if (vl_Old) k.ctrl_block = 1;
  }
  if (vl_First == ALL_ONES) {
    ffs_Fail(FFS_ENOSPC);
    return -1;
  }
  v->used_sects = 0;
  v->frst_ctrl_sect = v->last_ctrl_sect = v->free_ctrl_sect = ALL_ONES;
  v->ctrl_size = v->ctrl_sects = 0;
  v->free_sect = ffs_FirstData(vl_First);
  v->last_free_sect = ffs_LastOf(vl_First);
  // The head is already in the list; without the mark next_free_block would return it again and
  // link the list into a loop.
  v->blocks[vl_First].ctrl_block = 1;
  for (u32 b = next_free_block(vl_Old1, vl_Old2); b != ALL_ONES;
       b = next_free_block(vl_Old1, vl_Old2)) {
    if (b == vl_Old1 || b == vl_Old2) continue;
    v->sect_tbl[v->last_free_sect].next = static_cast<u16>(ffs_FirstData(b));
    v->last_free_sect = ffs_LastOf(b);
  }
  v->set_blocks = 1;
  for (u32 i = 0; i < v->max_set_blocks; ++i) v->erase_set[i] = -1;
  // The marks served only the ordering above. They must be gone before FlashSync, since a set
  // ctrl_block also makes free_block leave a block alone.
  for (u32 b = 0; b < v->num_blocks; ++b) v->blocks[b].ctrl_block = 0;
  ffs_Changed();
  FlashChooseEraseSet(1);
  if (FlashSync(1) != 0) return -1;
  int vl_SetChanged = 0, vl_Erased = 0;
  // Possible only now that the new control information is written. free_block returns without
  // erasing if the sync has put a block to use again.
  for (u32 b : {vl_Old1, vl_Old2}) {
    if (b != ALL_ONES && free_block(b, nullptr, &vl_SetChanged, &vl_Erased) != 0) return -1;
  }
  return 0;
}

// ---- Mount repairs -----------------------------------------------------------------

// Block whose interrupted erase the mount repeated, or ALL_ONES.
static u32 s_ffs_ReErased = ALL_ONES;

// Looks for the signature at the end of each block header and repairs at most one block without
// it. "TA11" yields 11 and passes; "TA08" or blank bytes do not. Wear counts and control marks are
// cleared on the way, to be filled in later.
s32 FlashInvalidSignature() {
  s_ffs_ReErased = ALL_ONES;
  FlashGlob* v = Flash;
  u32 vl_Bad = ALL_ONES;
  for (u32 b = 0; b < v->num_blocks; ++b) {
    v->blocks[b].wear_count = 0;
    v->blocks[b].ctrl_block = 0;
    if (v->read_sector(v->tmp_sect, b * v->block_sects + v->hdr_sects - 1) != 0) {
      ffs_Fail(FFS_EIO);
      return -1;
    }
    const u8* pl = v->tmp_sect + v->sect_sz - 4;
    bool vl_Ok = pl[0] == 'T' && pl[1] == 'A' && pl[2] >= '0' && pl[2] <= '9' && pl[3] >= '0' &&
                 pl[3] <= '9';
    u32 vl_Ver = vl_Ok ? (pl[2] - '0') * 10u + (pl[3] - '0') : 0;
    if (vl_Ok && vl_Ver >= 9 && vl_Ver <= 12) continue;
    // An interrupted erase can account for one unsigned block. A second one means there is no
    // valid volume, and the mount fails before anything has been erased.
    if (vl_Bad != ALL_ONES) {
      ffs_Fail(FFS_EINVAL_STRUCT);
      return -1;
    }
    vl_Bad = b;
  }
  if (vl_Bad == ALL_ONES) return 0;
  if (v->erase_block_wrapper(v->mem_base + vl_Bad * v->block_size) != 0) return -1;
  s_ffs_ReErased = vl_Bad;  // its wear count is raised once the counts are read
  return 0;
}

// Removes file entries whose next and prev are both FFS_REMOVED, that is, files deleted while
// their entry was still kept. The comm and its data go only when no link is left, because another
// name may still use them.
void FlashCheckDelLinks() {
  FlashGlob* v = Flash;
  for (FFSEnts* t = v->files_tbl; t; t = t->next_tbl) {
    for (FFSEnt& e : t->tbl) {
      if (e.type != FT_FILE || e.entry.file.next != FFS_REMOVED ||
          e.entry.file.prev != FFS_REMOVED) {
        continue;
      }
      FFSEnt* c = e.entry.file.comm;
      if (c->entry.comm.links == 0) {
        FlashTruncZero(&e, 1);
        v->tbls_size -= 36;
        FlashRetEntry(c);
      }
      // The length must be taken before ffs_FreeName gives the name back. tbls_size shrinks by the
      // name plus 17 here and by 36 for a comm above.
      v->tbls_size -= static_cast<u32>(std::strlen(e.entry.file.name)) + 17;
      ffs_FreeName(&e);
      FlashRetEntry(&e);
      ffs_Changed();
    }
  }
  if (v->free_ent >= 33) FlashGarbageCollect();
}

// Gives names of 255 characters that end in '*' a numbered ending that is unique in their
// directory.
void FlashTruncateNames() {
  FlashGlob* v = Flash;
  for (FFSEnts* t = v->files_tbl; t; t = t->next_tbl) {
    for (FFSEnt& e : t->tbl) {
      if (e.type != FT_DIR && e.type != FT_FILE) continue;
      char* n = e.entry.dir.name;
      if (std::strlen(n) != 255 || n[254] != '*') continue;
      FFSEnt* d = e.type == FT_DIR ? e.entry.dir.parent_dir : e.entry.file.parent_dir;
      for (u32 k = 0; k < 10000; ++k) {
        // Overwrites characters 250 to 254 and the terminator, so the length stays 255. The first
        // try ends in _0000, the next in _0001, until the directory finds either no such name or
        // this very entry.
        std::snprintf(n + 250, 6, "_%04u", static_cast<unsigned>(k));
        if (d == nullptr || find_file(d, n) == &e || find_file(d, n) == nullptr) break;
      }
    }
  }
}

// Links the free list anew: head block tail first, then the other wholly
// free blocks in vp_Order (block numbers, vp_Count of them).
static void ffs_Relink(u32 vp_HeadFrom, const u32* pp_Order, u32 vp_Count) {
  FlashGlob* v = Flash;
  v->free_sect = v->last_free_sect = ALL_ONES;
  // Links the sectors from vp_From to the end of b in ascending order and hangs them on the tail.
  // The sectors must already be free, because only next is written.
  auto append = [&](u32 vp_From, u32 b) {
    for (u32 s = vp_From; s < ffs_LastOf(b); ++s) v->sect_tbl[s].next = static_cast<u16>(s + 1);
    if (v->free_sect == ALL_ONES) {
      v->free_sect = vp_From;
    } else {
      v->sect_tbl[v->last_free_sect].next = static_cast<u16>(vp_From);
    }
    v->last_free_sect = ffs_LastOf(b);
    v->sect_tbl[v->last_free_sect].next = SECT_END;
  };
  if (vp_HeadFrom != ALL_ONES) append(vp_HeadFrom, ffs_BlockOf(vp_HeadFrom));
  for (u32 i = 0; i < vp_Count; ++i) append(ffs_FirstData(pp_Order[i]), pp_Order[i]);
}

// Blocks of the free list in order, after its head block.
static u32 ffs_ListBlocks(u32* pp_Out) {
  FlashGlob* v = Flash;
  u32 n = 0;
  if (v->free_sect == ALL_ONES) return 0;
  // Relies on the list using up one block before it enters the next, so the last sector of a block
  // leads to the following block.
  u32 s = v->sect_tbl[ffs_LastOf(ffs_BlockOf(v->free_sect))].next;
  // The limit on n also ends the walk when a damaged chain runs in a circle.
  while (s < v->num_sects && n < v->num_blocks) {
    u32 b = ffs_BlockOf(s);
    pp_Out[n++] = b;
    s = v->sect_tbl[ffs_LastOf(b)].next;
  }
  return n;
}

// Erases a block and returns it to the free list, provided it holds dirty sectors and nothing in
// use. In the other cases it returns 0 and changes nothing, so callers may offer it every block.
// The two flags are only ever set, which lets a caller collect them over several calls.
s32 free_block(u32 b, u32*, int* pp_SetChanged, int* pp_Erased) {
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  FFSBlock& k = v->blocks[b];
  if (k.bad_block || k.ctrl_block || k.used_sects) return 0;
  u32 vl_Dirty = 0;
  for (u32 s = ffs_FirstData(b); s <= ffs_LastOf(b); ++s) vl_Dirty += v->sect_tbl[s].prev == SECT_DIRTY;
  if (vl_Dirty == 0) return 0;
  if (FlashEraseBlock(b) != 0) return -1;
  bool vl_Head = v->free_sect != ALL_ONES && ffs_BlockOf(v->free_sect) == b;
  u32 a_Order[64];
  u32 n = ffs_ListBlocks(a_Order);
  for (u32 s = ffs_FirstData(b); s <= ffs_LastOf(b); ++s) {
    // Sectors that were already free are in the count. A block with 100 dirty and 27 free sectors
    // adds 100.
    if (v->sect_tbl[s].prev == SECT_DIRTY) ++v->free_sects;
    v->sect_tbl[s].prev = SECT_FREE;
  }
  for (u32 i = 0; i < v->max_set_blocks; ++i) {
    if (v->erase_set[i] == static_cast<s32>(b)) {
      v->erase_set[i] = -1;
      *pp_SetChanged = 1;
    }
  }
  *pp_Erased = 1;
  // If the block held the head of the list, it stays in front and now starts at its first data
  // sector. Otherwise it goes to the end, so the partly used head is still used up first.
  if (vl_Head) {
    ffs_Relink(ffs_FirstData(b), a_Order, n);
  } else {
    a_Order[n++] = b;
    ffs_Relink(v->free_sect, a_Order, n);
  }
  return 0;
}

// Recounts used sectors and tests the recorded free list against the flash. Returns 1 on failure,
// 3 when fewer sectors are free than recorded, meaning something was written after the control
// information, and 2 otherwise.
s32 check_flash(int* pp_Erased, int vp_ExactCapable) {
  FlashGlob* v = Flash;
  u32 vl_Saved = v->free_sects;
  v->used_sects = 0;
  for (u32 b = 0; b < v->num_blocks; ++b) v->blocks[b].used_sects = 0;
  for (u32 s = 0; s < v->num_sects; ++s) {
    if (v->sect_tbl[s].prev < SECT_UNUSABLE || v->sect_tbl[s].prev == SECT_FIRST) {
      ++v->used_sects;
      ++v->blocks[ffs_BlockOf(s)].used_sects;
    }
  }
  // Control sectors are linked like file data and were counted above; used_sects is meant to cover
  // data alone.
  for (u32 s = v->frst_ctrl_sect; s < v->num_sects; s = v->sect_tbl[s].next) {
    --v->used_sects;
    --v->blocks[ffs_BlockOf(s)].used_sects;
  }
  v->flags &= ~FL_EXACT;
  if (vp_ExactCapable) {
    if (v->read_sector(v->tmp_sect, v->last_ctrl_sect) != 0) return 1;
    // A last byte still at 0xFF lets the recorded list stand without probing its sectors, which
    // saves reading the whole free space; FL_UNVERIFIED records that this was skipped.
    if (v->tmp_sect[v->sect_sz - 1] == 0xFF) v->flags |= FL_EXACT;
  }
  FlashCountAndChoose(0);
  u32 vl_FirstWritten = ALL_ONES;
  if (v->flags & FL_EXACT) {
    v->flags |= FL_UNVERIFIED;
    v->free_sects = 0;
    for (u32 s = v->free_sect; s < v->num_sects; s = v->sect_tbl[s].next) {
      ++v->free_sects;
      v->last_free_sect = s;
    }
  } else {
    if (v->free_ctrl_sect != ALL_ONES) {
      u32 vl_LastWritten = ALL_ONES;
      u32 vl_End = ffs_LastOf(ffs_BlockOf(v->free_ctrl_sect));
      for (u32 s = v->free_ctrl_sect; s <= vl_End; ++s) {
        int vl_Empty;
        if (v->empty_sect(s, &vl_Empty) != 0) return 1;
        if (!vl_Empty) vl_LastWritten = s;
      }
      if (vl_LastWritten != ALL_ONES) {
        // Continues behind the last written sector, even if blank ones lie before it. With sectors
        // 10 and 12 written in a block ending at 31 the next is 13; with 31 written no room is
        // left.
        v->free_ctrl_sect = vl_LastWritten == vl_End ? ALL_ONES : vl_LastWritten + 1;
      }
    }
    v->free_sects = 0;
    for (u32 s = v->free_sect; s < v->num_sects; s = v->sect_tbl[s].next) {
      int vl_Empty;
      if (v->empty_sect(s, &vl_Empty) != 0) return 1;
      if (vl_Empty) {
        ++v->free_sects;
        v->last_free_sect = s;
      } else {
        v->sect_tbl[s].prev = SECT_DIRTY;
        if (vl_FirstWritten == ALL_ONES) vl_FirstWritten = s;
      }
    }
  }
  if (vl_FirstWritten != ALL_ONES) {
    u32 a_Order[64];
    u32 n = ffs_ListBlocks(a_Order);
    u32 vl_Head = ffs_BlockOf(v->free_sect);
    // The head block keeps the free sectors after its last written one.
    u32 vl_From = ffs_LastOf(vl_Head) + 1;
    while (vl_From > v->free_sect && v->sect_tbl[vl_From - 1].prev == SECT_FREE) --vl_From;
    // Free sectors in front of a written one are given up, so that the head is one unbroken run.
    // If the list starts at 40, the block ends at 63 and 41 is written, the list becomes 42 to 63
    // and 40 turns dirty.
    for (u32 s = v->free_sect; s < vl_From; ++s) {
      if (v->sect_tbl[s].prev == SECT_FREE) {
        v->sect_tbl[s].prev = SECT_DIRTY;
        --v->free_sects;
      }
    }
    u32 vl_Kept = 0;
    for (u32 i = 0; i < n; ++i) {
      u32 b = a_Order[i];
      bool vl_Whole = true;
      for (u32 s = ffs_FirstData(b); s <= ffs_LastOf(b); ++s) {
        vl_Whole &= v->sect_tbl[s].prev == SECT_FREE;
      }
      if (vl_Whole) {
        a_Order[vl_Kept++] = b;
        continue;
      }
      // A later block must be free as a whole to stay in the list. One written sector makes the
      // rest dirty, and the block returns through free_block after an erase.
      for (u32 s = ffs_FirstData(b); s <= ffs_LastOf(b); ++s) {
        if (v->sect_tbl[s].prev == SECT_FREE) {
          v->sect_tbl[s].prev = SECT_DIRTY;
          --v->free_sects;
        }
      }
    }
    ffs_Relink(vl_From <= ffs_LastOf(vl_Head) ? vl_From : ALL_ONES, a_Order, vl_Kept);
  }
  int vl_SetChanged = 0;
  if (v->free_sects < vl_Saved) {
    for (u32 b = 0; b < v->num_blocks; ++b) {
      if (free_block(b, nullptr, &vl_SetChanged, pp_Erased) != 0) return 1;
    }
    FlashCheckDelLinks();
    v->free_sects = 0;
    for (u32 s = v->free_sect; s < v->num_sects; s = v->sect_tbl[s].next) ++v->free_sects;
    if (vl_SetChanged) readjust_set();
    FlashCountAndChoose(1);
    return 3;
  }
  count_ctrl_size(1, 0);
  FlashChooseEraseSet(1);
  validate_erase_set();
  // With nothing lost, blocks are erased only until a recycle becomes possible, as the condition
  // is tested again before each one.
  for (u32 b = 0; recycle_not_possible() && b < v->num_blocks; ++b) {
    if (free_block(b, nullptr, &vl_SetChanged, pp_Erased) != 0) return 1;
  }
  if (vl_SetChanged) readjust_set();
  FlashCheckDelLinks();
  return 2;
}

// ---- Resuming an interrupted recycle ------------------------------------------------

static bool ffs_Listed(const s32* pp_List, u32 vp_Count, u32 b) {
  for (u32 i = 0; i < vp_Count; ++i) {
    if (pp_List[i] == static_cast<s32>(b)) return true;
  }
  return false;
}

// Pairs of b's used sectors and the sectors from vp_First on that match
// (the copy may miss bits still to be cleared, never the reverse); 0 when
// one pair does not. *pp_Equal counts the words that are exactly equal.
static s32 ffs_MatchBlock(u32 b, u32 vp_First, u32 vp_LastWritten, u8* pp_Buf, u32* pp_Equal) {
  FlashGlob* v = Flash;
  s32 vl_Pairs = 0;
  *pp_Equal = 0;
  u32 c = vp_First;
  for (u32 s = ffs_FirstData(b); s <= ffs_LastOf(b) && c <= vp_LastWritten; ++s) {
    if (v->sect_tbl[s].prev >= SECT_UNUSABLE) continue;
    if (v->read_sector(v->tmp_sect, s) != 0 || v->read_sector(pp_Buf, c) != 0) return -1;
    for (u32 i = 0; i + 4 <= v->sect_sz; i += 4) {
      u32 vl_Src = rtk_GetBe32(v->tmp_sect + i);
      u32 vl_Copy = rtk_GetBe32(pp_Buf + i);
      // Programming flash only clears bits, so a half-written copy may have ones where the source
      // has zeros. Source 0xF0 over copy 0xFF can still be completed; over copy 0x0F it cannot,
      // and the whole block is ruled out.
      if ((vl_Src & ~vl_Copy) != 0) return 0;
      *pp_Equal += vl_Src == vl_Copy;
    }
    ++vl_Pairs;
    ++c;
  }
  return vl_Pairs;
}

// Chain of a control information that could not be completed: all of it
// dirty, its blocks no longer control blocks.
static void ffs_DropCtrlChain() {
  FlashGlob* v = Flash;
  u32 vl_Prev = ALL_ONES;
  for (u32 s = v->frst_ctrl_sect; s < v->num_sects;) {
    u16 p = v->sect_tbl[s].prev;
    // Follows the chain only while each back link names the sector just left, and the first one
    // SECT_FIRST. A half-built chain therefore cannot drag foreign sectors into the dirty state.
    if (vl_Prev == ALL_ONES ? p != SECT_FIRST : p != vl_Prev) break;
    u32 n = v->sect_tbl[s].next;
    v->blocks[ffs_BlockOf(s)].ctrl_block = 0;
    v->sect_tbl[s] = {SECT_END, SECT_DIRTY};
    vl_Prev = s;
    s = n;
  }
  v->frst_ctrl_sect = v->last_ctrl_sect = ALL_ONES;
}

// Number of sectors whose existing copy was taken over by the latest resume, which sets it to zero
// at its start.
u32 v_ffs_ResumeKept;

// Finds out from the flash which blocks the interrupted recycle was copying, keeps the copies
// already made, moves the remaining sectors and finishes. first is the first sector that was free
// before the recycle began.
static s32 ffs_Resume(u32 first, s32* pp_List, u8* pp_Buf) {
  FlashGlob* v = Flash;
  u32 n = v->set_blocks;
  u32 vl_Block = ffs_BlockOf(first);
  for (u32 i = 0; i < n; ++i) {
    if (v->erase_set[i] == static_cast<s32>(vl_Block)) return 0;  // the copies go with it
  }
  u32 vl_LastWritten = ALL_ONES;
  for (u32 s = first; s <= ffs_LastOf(vl_Block); ++s) {
    int vl_Empty;
    if (v->empty_sect(s, &vl_Empty) != 0) return -1;
    if (!vl_Empty) vl_LastWritten = s;
  }
  u32 vl_Listed = 0;
  while (vl_LastWritten != ALL_ONES && first <= vl_LastWritten && vl_Listed < n) {
    s32 vl_Best = -1, vl_BestScore = 0;
    u32 vl_BestEqual = 0;
    for (u32 b = 0; b < v->num_blocks; ++b) {
      const FFSBlock& k = v->blocks[b];
      if (k.bad_block || k.ctrl_block || v->sect_tbl[ffs_LastOf(b)].prev == SECT_FREE ||
          b == vl_Block || ffs_Listed(pp_List, vl_Listed, b)) {
        continue;
      }
      u32 vl_Equal;
      s32 vl_Score = ffs_MatchBlock(b, first, vl_LastWritten, pp_Buf, &vl_Equal);
      if (vl_Score < 0) return -1;
      // Most matching sectors wins. On a tie the number of equal words decides, because nearly
      // blank copies match almost any source.
      if (vl_Score > vl_BestScore ||
          (vl_Score > 0 && vl_Score == vl_BestScore && vl_Equal > vl_BestEqual)) {
        vl_Best = static_cast<s32>(b);
        vl_BestScore = vl_Score;
        vl_BestEqual = vl_Equal;
      }
    }
    // No block fits the sector at first, so it is passed over and the search starts again at the
    // next one.
    if (vl_Best < 0) {
      ++first;
      continue;
    }
    pp_List[vl_Listed++] = vl_Best;
    u32 b = static_cast<u32>(vl_Best);
    s32 vl_Moved = 0;
    for (u32 s = ffs_FirstData(b); s <= ffs_LastOf(b) && vl_Moved < vl_BestScore; ++s) {
      if (v->sect_tbl[s].prev >= SECT_UNUSABLE) continue;
      if (FlashRelocSect(s, first, nullptr) != 0) return -1;
      ++v_ffs_ResumeKept;
      ++first;
      ++vl_Moved;
    }
  }
  // Blocks recognised by their copies come first; the set chosen by the mount only fills the
  // places left.
  for (u32 i = 0; i < n && vl_Listed < n; ++i) {
    s32 b = v->erase_set[i];
    if (b >= 0 && !ffs_Listed(pp_List, vl_Listed, static_cast<u32>(b))) pp_List[vl_Listed++] = b;
  }
  for (u32 i = 0; i < n; ++i) v->erase_set[i] = i < vl_Listed ? pp_List[i] : -1;
  ffs_Watchdog();
  for (u32 i = 0; i < n; ++i) {
    s32 b = v->erase_set[i];
    if (b < 0) continue;
    for (u32 s = ffs_FirstData(static_cast<u32>(b)); s <= ffs_LastOf(static_cast<u32>(b)); ++s) {
      if (v->sect_tbl[s].prev >= SECT_UNUSABLE) continue;
      if (FlashRelocSect(s, v->free_sect, nullptr) != 0) return -1;
    }
  }
  // The old control information ends its block, so none can have been started right behind it, and
  // there is nothing to compare.
  if (v->last_ctrl_sect == ffs_LastOf(ffs_BlockOf(v->last_ctrl_sect))) return recycle_finish(0, 1);
  // The recycle may have begun its control information right after the
  // old one: the same one is programmed over it.
  u32 vl_FreeCtrl = v->free_ctrl_sect;
  v->free_ctrl_sect = v->last_ctrl_sect + 1;
  // write_ctrl is swapped for this one pass and p_ffs_CheckSect lends it the buffer. Both are put
  // back before the result is looked at, so no path leaves the volume with the checking function.
  v->write_ctrl = FsNorSbcCheckCtrl;
  p_ffs_CheckSect = pp_Buf;
  s32 r = FlashWrCtrl(0);
  v->write_ctrl = FsNorSbcSibWriteCtrl;
  p_ffs_CheckSect = nullptr;
  if (r == 0) return recycle_finish(0, 0);
  ffs_DropCtrlChain();
  v->free_ctrl_sect = vl_FreeCtrl;
  // ffs_DropCtrlChain may have cleared the mark of this very block, which still holds the next
  // free control sector.
  if (vl_FreeCtrl != ALL_ONES) v->blocks[ffs_BlockOf(vl_FreeCtrl)].ctrl_block = 1;
  return recycle_finish(0, 1);
}

// Owns the two work buffers, so ffs_Resume may return from anywhere. Lack of memory is reported as
// FFS_ENOSPC, which ffs_MountChecks does not treat as a failed mount.
s32 resume(u32 vp_First) {
  FlashGlob* v = Flash;
  ffs_Watchdog();
  v_ffs_ResumeKept = 0;
  s32* pl_List = static_cast<s32*>(callocAL(v->set_blocks, sizeof(s32)));
  u8* pl_Buf = static_cast<u8*>(callocAL(1, v->sect_sz));
  s32 r = -1;
  if (pl_List == nullptr || pl_Buf == nullptr) {
    ffs_Fail(FFS_ENOSPC);
  } else {
    r = ffs_Resume(vp_First, pl_List, pl_Buf);
  }
  freeAL(pl_List);
  freeAL(pl_Buf);
  return r;
}

s32 ffs_MountChecks(int vp_Quiet, int vp_ExactCapable) {
  FlashGlob* v = Flash;
  int vl_Erased = 0;
  if (s_ffs_ReErased != ALL_ONES) {
    // FlashInvalidSignature could not count its erase, because the stored counts had not been read
    // and would have replaced it.
    FFSBlock& k = v->blocks[s_ffs_ReErased];
    if (++k.wear_count > v->high_wear) v->high_wear = k.wear_count;
    s_ffs_ReErased = ALL_ONES;
    vl_Erased = 1;
  }
  u32 vl_First = v->free_sect;
  s32 r = check_flash(&vl_Erased, vp_ExactCapable);
  if (r == 1) return -1;
  // check_flash may move the head of the list, so the old one was saved. If that sector is still
  // free, nothing was copied there and there is no recycle to resume.
  if (vl_First < v->num_sects && v->sect_tbl[vl_First].prev == SECT_FREE) vl_First = ALL_ONES;
  if (vp_Quiet) return 0;
  ffs_Watchdog();
  if (!FlashRecNeeded()) {
    // Makes the new wear counts and the freed sectors durable; without an erase the mount writes
    // nothing here.
    if (vl_Erased && FlashSync(1) != 0) return -1;
    return 0;
  }
  if (r == 3 && vl_First < v->num_sects && resume(vl_First) != 0 &&
      tffsal_Errno() != FFS_ENOSPC) {
    return -1;
  }
  // Runs a recycle only if one is needed and room is short. Running out of space is accepted in
  // both steps, so that a full volume can still be mounted.
  if (FlashRoom(0) != 0 && FlashRecNeeded()) {
    if (recycle_not_possible()) FlashChooseEraseSet(0);
    if (FlashRecycle(1) != 0 && tffsal_Errno() != FFS_ENOSPC) return -1;
  }
  return 0;
}

// Set by a recycle pass that wrote the control information.
extern u8 v_ffs_RecycleWroteCtrl;

// Makes the current state durable, or with vp_Now zero merely notes that it is owed. A recycle may
// be run before or after.
s32 FlashSync(int vp_Now) {
  FlashGlob* v = Flash;
  v_ffs_RecycleWroteCtrl = 0;
  s32 r = FlashRecChck(0);
  if (r == -1) return -1;
  // The recycle has just written control information and nothing has changed since, so a second
  // copy would only cost space and wear.
  if (r == 0 && v_ffs_RecycleWroteCtrl && v->v_Changes == v->v_ChangesAtCtrl) return 0;
  if (!vp_Now) {
    v->sync_deferred = 1;
    count_ctrl_size(1, 1);
  } else {
    // Cached sectors go out first; otherwise the control information could describe data that is
    // not on the flash yet.
    if (FlushSectors(&v->cache) < 0) return -1;
    if (FlashWrCtrl(1) != 0) return -1;
  }
  if (FlashRecNeeded()) {
    validate_erase_set();
    if (FlashRecycle(0) != 0) return -1;
  }
  return 0;
}

// ---- Module requests ----------------------------------------------------------------

static FlashGlob* ffs_FindSlot(const char* pp_Name, bool vp_Mounted) {
  for (FlashGlob& v : FlashGlobals) {
    if (v.num_sects == 0 || (v.v_Mounted != 0) != vp_Mounted) continue;
    // A null name accepts the first slot in the wanted state.
    if (pp_Name == nullptr || std::strcmp(v.sys.name, pp_Name) == 0) return &v;
  }
  return nullptr;
}

// Rebuilds the RAM state from the flash. The caller must hold the locks, and v must not be
// mounted, as its table pointers are overwritten. A failure releases the memory and leaves
// v_Mounted unset.
static FlashGlob* ffs_Mount(FlashGlob* v, int vp_Quiet) {
  Flash = v;
  if (assign_volume_mem() != 0) return nullptr;
  for (u32 b = 0; b < v->num_blocks; ++b) v->blocks[b] = {};
  v->used_sects = v->opendirs = v->ctrl_sects = v->ctrl_size = 0;
  v->set_blocks = 1;
  v->do_sync = 1;
  v->sync_deferred = v->unmount_on = 0;
  // Clears what an earlier mount left behind; FL_RDONLY comes from adding the volume and stays.
  v->flags &= ~(FL_DRIVER_FAILED | FL_EXACT | FL_UNVERIFIED | FL_RESCAN);
  v->files_tbl = nullptr;
  if (FlashRdCtrl(vp_Quiet) != 0) {
    free_vol();
    return nullptr;
  }
  FFSEnt* r = ffs_Root();
  // The root carries the name stored on the flash, which can differ from the name the volume was
  // added under. The latter wins.
  if (std::strcmp(r->entry.dir.name, v->sys.name) != 0) {
    u32 vl_Len = static_cast<u32>(std::strlen(v->sys.name));
    smmDealloc(v->smm, &r->entry.dir.name);
    char* pl = static_cast<char*>(smmAlloc(v->smm, &r->entry.dir.name, vl_Len + 1));
    if (pl == nullptr) {
      free_vol();
      return nullptr;
    }
    std::memcpy(pl, v->sys.name, vl_Len + 1);
    r->entry.dir.name = pl;
  }
  v->wr_ctrl = 1;
  v->v_Mounted = 1;
  return v;
}

// Empties a mounted volume in RAM and on flash: no open file, only the
// root, every sector not free dirty; the empty state is made durable
// before the blocks are cleaned.
static s32 prepare_mounted_for_format(FlashGlob* v) {
  Flash = v;
  for (FILE_FFS& f : FilesFFS) {
    if (f.volume == v) f = {};
  }
  ReinitCache(&v->cache, v->sect_sz);
  for (FFSEnts* t = v->files_tbl; t; t = t->next_tbl) {
    // Entries 0 and 1 of the first table are the root and its comm, which survive the format.
    for (u32 i = t == v->files_tbl ? 2 : 0; i < FFS_ENTS_PER_TBL; ++i) {
      FFSEnt& e = t->tbl[i];
      if (e.type == FT_DIR || e.type == FT_FILE) smmDealloc(v->smm, &e.entry.dir.name);
      e = {};
    }
  }
  for (FFSEnts* t = v->files_tbl->next_tbl; t;) {
    FFSEnts* n = t->next_tbl;
    freeAL(t);
    t = n;
  }
  v->files_tbl->next_tbl = nullptr;
  v->files_tbl->free = static_cast<s32>(FFS_ENTS_PER_TBL) - 2;
  v->free_ent = FFS_ENTS_PER_TBL - 2;
  v->total_ent = FFS_ENTS_PER_TBL;
  FFSEnt* r = ffs_Root();
  r->entry.dir.first = nullptr;
  u32 vl_Len = static_cast<u32>(std::strlen(v->sys.name));
  v->tbls_size = vl_Len + 57 + (v->quota_enabled ? 24 : 0);
  if (v->quota_enabled) ffs_RootQuota(r->entry.dir, vl_Len);
  for (u32 b = 0; b < v->num_blocks; ++b) {
    v->blocks[b].used_sects = 0;
    v->blocks[b].ctrl_block = 0;
  }
  for (u32 sct = 0; sct < v->num_sects; ++sct) {
    if (v->sect_tbl[sct].prev != SECT_FREE && v->sect_tbl[sct].prev != SECT_UNUSABLE) {
      v->sect_tbl[sct].prev = SECT_DIRTY;
    }
  }
  v->used_sects = 0;
  v->frst_ctrl_sect = v->last_ctrl_sect = v->free_ctrl_sect = ALL_ONES;
  v->ctrl_size = v->ctrl_sects = 0;
  v->flags &= ~FL_EXACT;
  ffs_Changed();
  if (FlashSync(1) != 0) return -1;
  // The control blocks just written are passed over. sect_tbl still calls the erased sectors
  // dirty, which set_first_free puts right when ffs_Format calls it next.
  return FlashClean();
}

// Returns 1 when done, 0 when no slot fits and -1 on failure. A mounted volume is preferred over
// one that is only added.
static s32 ffs_Format(const char* pp_Name) {
  FlashGlob* v = ffs_FindSlot(pp_Name, true);
  if (v == nullptr) v = ffs_FindSlot(pp_Name, false);
  if (v == nullptr) return 0;
  FfsLockVolume(v);
  s32 vl_Result = 1;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    vl_Result = -1;
  } else if (v->v_Mounted || ffs_Mount(v, 1) != nullptr) {
    bool vl_WasMounted = v->v_Mounted != 0;
    if (prepare_mounted_for_format(v) != 0 || set_first_free() != 0) vl_Result = -1;
    if (!vl_WasMounted) {
      v->v_Mounted = 0;
      free_vol();
    }
  } else {
    Flash = v;
    for (u32 b = 0; b < v->num_blocks && vl_Result == 1; ++b) {
      for (u32 i = 0; i < v->block_sects; ++i) {
        int vl_Empty;
        if (v->empty_sect(b * v->block_sects + i, &vl_Empty) != 0) {
          diagnostics("empty_sect returned error\r\n");
          vl_Result = -1;
          break;
        }
        if (vl_Empty) continue;
        u32 vl_Addr = v->mem_base + b * v->block_size;
        if (v->erase_block_wrapper(vl_Addr) != 0) {
          diagnostics("erase of block @ %x failed --> abort\r\n", vl_Addr);
          vl_Result = -1;
        } else {
          diagnostics("block @ %x erased\r\n", vl_Addr);
        }
        // One written sector is enough to have the block erased, so the rest of it need not be
        // probed.
        break;
      }
    }
    if (vl_Result == 1 && (init_volume() != 0 || v->unformat_to_format() != 0)) {
      free_vol();
      vl_Result = -1;
    }
    if (vl_Result == 1) {
      if (set_first_free() != 0) vl_Result = -1;
      // The tables served only to write the first control information; the volume remains
      // unmounted and a later mount reads them back.
      free_vol();
    }
  }
  FfsUnlockVolume(v);
  return vl_Result;
}

s32 FfsModule(s32 vp_Req, const char* pp_Name, const char** pp_NameOut, s32 vp_Quiet,
              s32 vp_Lock, FlashGlob** pp_Mounted) {
  switch (vp_Req) {
    // Has to run before any other request, since the locks and FfsAddVol use the semaphores made
    // here.
    case kInitMod:
      FlashSem = semCreate("FLASH_SEM", 1, 0);
      for (u32 i = 0; i < FFS_NB_SLOTS; ++i) {
        char a_Name[16];
        std::snprintf(a_Name, sizeof a_Name, "FFS_%04u", static_cast<unsigned>(i));
        a_ffs_SlotSem[i] = semCreate(a_Name, 1, 0);
        FlashGlobals[i].sem = a_ffs_SlotSem[i];
      }
      return 0;
    case kFormat:
      return ffs_Format(pp_Name);
    case kUnformat: {
      FlashGlob* v = ffs_FindSlot(pp_Name, false);
      if (v == nullptr) return 0;
      FfsLockVolume(v);
      s32 vl_Result = 1;
      if (v->flags & FL_RDONLY) {
        ffs_Fail(FFS_EROFS);
        vl_Result = -1;
      } else {
        for (u32 b = 0; b < v->num_blocks; ++b) {
          v->erase_block_wrapper(v->mem_base + b * v->block_size);
        }
      }
      FfsUnlockVolume(v);
      return vl_Result;
    }
    case kMount: {
      FlashGlob* v = ffs_FindSlot(pp_Name, false);
      if (v == nullptr) return 0;
      // A caller that already holds the volume passes 0, as taking the same semaphores again would
      // block it.
      if (vp_Lock) FfsLockVolume(v);
      FlashGlob* pl = ffs_Mount(v, vp_Quiet);
      if (vp_Lock) FfsUnlockVolume(v);
      if (pl == nullptr) return -1;
      if (pp_NameOut) *pp_NameOut = v->sys.name;
      if (pp_Mounted) *pp_Mounted = v;
      return 1;
    }
    // Returns 0 when the name is free and -1 when a slot has it, mounted or not.
    case kVolName:
      for (FlashGlob& v : FlashGlobals) {
        if (v.num_sects && pp_Name && std::strcmp(v.sys.name, pp_Name) == 0) {
          ffs_Fail(FFS_EEXIST);
          return -1;
        }
      }
      return 0;
    default:
      return 0;
  }
}
