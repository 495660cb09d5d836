// Sector cache of a mounted volume, and the small-memory manager that keeps
// entry names.
#include <cstring>

#include "tff0glob.h"

// ---- Cache --------------------------------------------------------------------------

static s32 hash(s32 vp_Sector, s32 vp_Size) {
  // The 64-bit product avoids overflow for large sector numbers. Sector 10 in a pool of 8 gives
  // 519273 % 8 = slot 1.
  return static_cast<s32>((static_cast<s64>(vp_Sector) * 19823 + 321043) % vp_Size);
}

// The list holds unpinned entries, oldest at the head. Comparing with head and tail makes the call
// harmless for an entry that isn't linked.
static void remove_from_replacer(Cache* c, CacheEntry* e) {
  if (e->prev_lru) {
    e->prev_lru->next_lru = e->next_lru;
  } else if (c->lru_head == e) {
    c->lru_head = e->next_lru;
  }
  if (e->next_lru) {
    e->next_lru->prev_lru = e->prev_lru;
  } else if (c->lru_tail == e) {
    c->lru_tail = e->prev_lru;
  }
  e->next_lru = e->prev_lru = nullptr;
}

static void put_into_tail(Cache* c, CacheEntry* e) {
  e->next_lru = nullptr;
  e->prev_lru = c->lru_tail;
  if (c->lru_tail) {
    c->lru_tail->next_lru = e;
  } else {
    c->lru_head = e;
  }
  c->lru_tail = e;
}

static void unhash(CacheEntry* e) {
  // hash_loc is null exactly while the entry is in no chain, so a second call does nothing.
  if (e->hash_loc == nullptr) return;
  if (e->prev_hash) {
    e->prev_hash->next_hash = e->next_hash;
  } else {
    *e->hash_loc = e->next_hash;
  }
  if (e->next_hash) e->next_hash->prev_hash = e->prev_hash;
  e->next_hash = e->prev_hash = nullptr;
  e->hash_loc = nullptr;
}

static void rehash(Cache* c, CacheEntry* e, s32 vp_Sector) {
  // Leaves the old chain first; otherwise the links of that chain would run on into the new one.
  unhash(e);
  CacheEntry** pl_Slot = &c->hash_tbl[hash(vp_Sector, c->pool_size)];
  e->next_hash = *pl_Slot;
  e->prev_hash = nullptr;
  if (*pl_Slot) (*pl_Slot)->prev_hash = e;
  *pl_Slot = e;
  e->hash_loc = pl_Slot;
  e->sect_num = vp_Sector;
}

static CacheEntry* lookup(Cache* c, s32 vp_Sector) {
  for (CacheEntry* e = c->hash_tbl[hash(vp_Sector, c->pool_size)]; e; e = e->next_hash) {
    if (e->sect_num == vp_Sector) return e;
  }
  return nullptr;
}

void* InitCache(Cache* c, s32 vp_Size, MedWFunc w, MedRFunc r, u32 vp_SectSz, u32 vp_Extra,
                u32 vp_Unit) {
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  c->pool = static_cast<CacheEntry*>(callocAL(static_cast<u32>(vp_Size), sizeof(CacheEntry)));
  c->hash_tbl = static_cast<CacheEntry**>(callocAL(static_cast<u32>(vp_Size), sizeof(CacheEntry*)));
  // The vp_Extra sectors lie behind the pool's own buffers and belong to the caller. The total
  // should be a multiple of vp_Unit, since the division below rounds down.
  u32 vl_Bytes = (static_cast<u32>(vp_Size) + vp_Extra) * vp_SectSz;
  c->buffers = static_cast<u8*>(callocAL(vl_Bytes / vp_Unit, vp_Unit));
  if (!c->pool || !c->hash_tbl || !c->buffers) {
    DestroyCache(c);
    return nullptr;
  }
  c->pool_size = vp_Size;
  c->writeFFS = w;
  c->readFFS = r;
  ReinitCache(c, vp_SectSz);
  return c->buffers;
}

// Returns the cache to its empty state without writing anything, so dirty contents must be flushed
// before. Each entry keeps a fixed buffer, and the hash table has as many slots as the pool has
// entries.
void ReinitCache(Cache* c, u32 vp_SectSz) {
  for (s32 i = 0; i < c->pool_size; ++i) {
    CacheEntry& e = c->pool[i];
    e = {};
    e.sect_num = -1;
    e.sector = c->buffers + static_cast<u32>(i) * vp_SectSz;
    e.prev_lru = i > 0 ? &c->pool[i - 1] : nullptr;
    e.next_lru = i + 1 < c->pool_size ? &c->pool[i + 1] : nullptr;
    c->hash_tbl[i] = nullptr;
  }
  c->lru_head = c->pool_size ? &c->pool[0] : nullptr;
  c->lru_tail = c->pool_size ? &c->pool[c->pool_size - 1] : nullptr;
  c->dirty_old = c->dirty_new = 0;
  c->sector_number = -1;
}

void DestroyCache(Cache* c) {
  freeAL(c->buffers);
  freeAL(c->pool);
  freeAL(c->hash_tbl);
  c->buffers = nullptr;
  c->pool = nullptr;
  c->hash_tbl = nullptr;
  c->pool_size = 0;
}

// Returns the entry pinned. Result 0 is success and 1 means no entry. With 2 the read failed but
// the entry is still handed out pinned, so the caller has to release it.
s32 GetSector(Cache* c, s32 vp_Sector, int vp_NoRead, FCOM_T* pp_File, CacheEntry** pp_Entry) {
  // Published so that UpdateCacheSectNum and RemoveFromCache can renumber the wanted sector if
  // writing the victim makes it move.
  c->sector_number = vp_Sector;
  if (CacheEntry* e = lookup(c, vp_Sector)) {
    // Only the first pin takes the entry off the replacement list; further pins just count.
    if (e->pin_cnt++ == 0) remove_from_replacer(c, e);
    *pp_Entry = e;
    return 0;
  }
  CacheEntry* v = c->lru_head;
  if (v == nullptr) {  // every entry pinned
    *pp_Entry = nullptr;
    ffs_Fail(FFS_ENOMEM);
    return 1;
  }
  remove_from_replacer(c, v);
  if (v->dirty) {
    v->pin_cnt = 1;  // not a victim for a fetch that runs meanwhile
    s32 r = c->writeFFS(v, 0);
    v->pin_cnt = 0;
    if (r != 0) {
      v->dirty = 0;
      put_into_tail(c, v);
      *pp_Entry = nullptr;
      return 1;
    }
    v->dirty = 0;
  }
  unhash(v);
  v->sect_num = -1;
  s32 vl_Result = 0;
  // With vp_NoRead the buffer keeps the victim's old bytes, and the caller must fill it.
  if (!vp_NoRead && c->readFFS(v->sector, static_cast<u32>(c->sector_number)) != 0) {
    ffs_Fail(FFS_EIO);
    vl_Result = 2;
  }
  // Uses sector_number instead of vp_Sector, as the sector may have been renumbered during the
  // write above.
  rehash(c, v, c->sector_number);
  v->dirty = 0;
  v->pin_cnt = 1;
  v->file_ptr = pp_File;
  c->sector_number = -1;
  *pp_Entry = v;
  return vl_Result;
}

void FreeSector(CacheEntry** pp_Entry, Cache* c) {
  CacheEntry* e = *pp_Entry;
  *pp_Entry = nullptr;
  // A pin count of 0 occurs when RemoveFromCache has already released the entry; linking it again
  // would corrupt the list.
  if (e == nullptr || e->pin_cnt == 0) return;
  if (--e->pin_cnt == 0) put_into_tail(c, e);
}

// Writes the dirty entries of one file, or of the whole pool with vp_All. Returns -1 if a write
// failed, otherwise 1 if something was written and 0 if nothing was dirty.
static s32 flushWhere(Cache* c, FCOM_T* pp_File, bool vp_All) {
  s32 vl_Result = 0;
  bool vl_Old = false, vl_New = false;
  for (s32 i = 0; i < c->pool_size; ++i) {
    CacheEntry& e = c->pool[i];
    if (!e.dirty) continue;
    if (!vp_All && e.file_ptr != pp_File) {
      // Entries left unwritten decide the new dirty_old and dirty_new flags, on which FlushSectors
      // bases its early return.
      vl_Old |= e.dirty == 2;
      vl_New |= e.dirty == 1;
      continue;
    }
    if (c->writeFFS(&e, 1) != 0) vl_Result = -1;
    e.dirty = 0;
    if (vl_Result == 0) vl_Result = 1;
  }
  c->dirty_old = vl_Old;
  c->dirty_new = vl_New;
  return vl_Result;
}

s32 FlushSectors(Cache* c) {
  if (!c->dirty_old && !c->dirty_new) return 0;
  return flushWhere(c, nullptr, true);
}

s32 FlushFileSectors(Cache* c, FCOM_T* pp_File) {
  return flushWhere(c, pp_File, false) < 0 ? -1 : 0;
}

void UpdateCache(CacheEntry* e, s32 vp_New, Cache* c) { rehash(c, e, vp_New); }

// Follows a sector that has moved on the medium. Returns 1 when an entry planned for writing in
// place now needs a new sector, so that the caller can reserve it in free_sects.
s32 UpdateCacheSectNum(Cache* c, s32 vp_Old, s32 vp_New) {
  if (c->sector_number == vp_Old) c->sector_number = vp_New;
  CacheEntry* e = lookup(c, vp_Old);
  if (e == nullptr) return 0;
  rehash(c, e, vp_New);
  if (e->dirty == 1) {
    e->dirty = 2;
    c->dirty_old = 1;
    return 1;
  }
  return 0;
}

// With a replacement, a fetch in progress is just redirected. Otherwise the entry is forgotten
// along with unwritten data and pins, so holders must clear their own pointers.
void RemoveFromCache(Cache* c, s32 vp_Sector, s32 vp_Replacement) {
  if (vp_Replacement != -1 && c->sector_number == vp_Sector) {
    c->sector_number = vp_Replacement;
    return;
  }
  CacheEntry* e = lookup(c, vp_Sector);
  if (e == nullptr) return;
  if (e->pin_cnt) {
    e->pin_cnt = 0;
    put_into_tail(c, e);
  }
  unhash(e);
  // The emptied entry stays on the replacement list and can be reused for another sector.
  e->sect_num = -1;
  e->dirty = 0;
}

// ---- Small-memory manager -------------------------------------------------------------

namespace {
enum : u32 { kSmmHead = 12, kAllocHead = 8, kApart = 0xFFFF };

// Allocation header: owner (32-bit address of the owning pointer), size
// and offset in 4-byte words.
u8* blockBytes(SMMBlock* b) { return static_cast<u8*>(static_cast<void*>(b)); }
u32 hdrOwner(const u8* h) { return rtk_GetBe32(h); }
u16 hdrSize(const u8* h) { return rtk_GetBe16(h + 4); }
void setHdr(u8* h, u32 owner, u16 size, u16 off) {
  rtk_PutBe32(h, owner);
  rtk_PutBe16(h + 4, size);
  rtk_PutBe16(h + 6, off);
}
void setOwner(u32 vp_Owner, void* pp_Data) {
  *rtk_U32ToPtr<void*>(vp_Owner) = pp_Data;
}
// Allocations are packed from the block head upwards, so the free part is always one piece at the
// end. An empty block gives 12, the size of its head.
u32 usedEnd(SMM* m, SMMBlock* b) { return m->block_size - b->avail; }
SMMBlock* nextOf(SMMBlock* b) { return rtk_U32ToPtr<SMMBlock>(b->next_addr); }
SMMBlock* prevOf(SMMBlock* b) { return rtk_U32ToPtr<SMMBlock>(b->prev_addr); }
void setNext(SMMBlock* b, SMMBlock* n) { b->next_addr = rtk_PtrToU32(n); }
void setPrev(SMMBlock* b, SMMBlock* p) { b->prev_addr = rtk_PtrToU32(p); }
// Unlinks a block from the manager's list.
void unlinkBlock(SMM* m, SMMBlock* b) {
  if (prevOf(b)) {
    setNext(prevOf(b), nextOf(b));
  } else {
    m->head = nextOf(b);
  }
  if (nextOf(b)) {
    setPrev(nextOf(b), prevOf(b));
  } else {
    m->tail = prevOf(b);
  }
}
}  // namespace

SMM* smmCreate(u32 vp_BlockSize) {
  // Headers store offsets as 16-bit counts of words; at 262144 bytes the highest offset still
  // stays below the kApart marker.
  if (vp_BlockSize < 64 || vp_BlockSize > 262144) {
    ffs_Fail(FFS_EINVAL);
    return nullptr;
  }
  SMM* m = static_cast<SMM*>(callocAL(1, sizeof(SMM)));
  if (m == nullptr) {
    ffs_Fail(FFS_ENOMEM);
    return nullptr;
  }
  m->block_size = vp_BlockSize;
  // A block loses 12 bytes to its own head and 8 to the allocation header, so a request of this
  // size fills it exactly.
  m->max_size = vp_BlockSize - 20;
  m->block_avail = vp_BlockSize - kSmmHead;
  return m;
}

static SMMBlock* smm_add_block(SMM* m) {
  SMMBlock* b = static_cast<SMMBlock*>(callocAL(1, m->block_size));
  if (b == nullptr) {
    ffs_Fail(FFS_ENOMEM);
    return nullptr;
  }
  b->avail = m->block_avail;
  setPrev(b, m->tail);
  if (m->tail) {
    setNext(m->tail, b);
  } else {
    m->head = b;
  }
  m->tail = b;
  ++m->num_blocks;
  m->total_avail += m->block_avail;
  return b;
}

// Best-fit allocation from the blocks, or a separate one for large requests. The caller stores the
// result in the owner pointer, which must keep its address while the memory lives, because packing
// rewrites it.
void* smmAlloc(SMM* m, void* pp_Owner, u32 vp_Size) {
  if (m == nullptr || pp_Owner == nullptr) {
    ffs_Fail(FFS_EINVAL);
    return nullptr;
  }
  // At least 8 bytes, rounded up to whole words: a request for 13 becomes 16, plus the header 24,
  // stored as 6 words.
  u32 r = vp_Size < 8 ? 8 : (vp_Size + 3) & ~3u;
  u32 n = r + kAllocHead;
  u32 vl_Owner = rtk_PtrToU32(pp_Owner);
  if (r <= m->max_size) {
    SMMBlock* pl_Best = nullptr;
    if (m->total_avail >= n) {
      for (SMMBlock* b = m->head; b; b = nextOf(b)) {
        if (b->avail >= n && (pl_Best == nullptr || b->avail < pl_Best->avail)) pl_Best = b;
      }
    }
    if (pl_Best == nullptr) pl_Best = smm_add_block(m);
    if (pl_Best == nullptr) return nullptr;
    u32 vl_Off = usedEnd(m, pl_Best);
    u8* h = blockBytes(pl_Best) + vl_Off;
    setHdr(h, vl_Owner, static_cast<u16>(n / 4), static_cast<u16>(vl_Off / 4));
    pl_Best->avail -= n;
    m->total_avail -= n;
    m->total_used += r;
    return h + kAllocHead;
  }
  u8* h = static_cast<u8*>(callocAL(1, n));
  if (h == nullptr) return nullptr;
  setHdr(h, vl_Owner, kApart, kApart);
  return h + kAllocHead;
}

// Moves the allocations of a block from vp_From onwards down to vp_To.
static void smm_Pack(SMM* m, SMMBlock* b, u32 vp_To, u32 vp_From) {
  u8* pl = blockBytes(b);
  // The end is derived from avail, so callers must not yet have counted the gap as available when
  // they call.
  u32 vl_End = usedEnd(m, b);
  while (vp_From < vl_End) {
    u32 vl_Size = hdrSize(pl + vp_From) * 4u;
    // The ranges overlap when the gap is smaller than the allocation, hence memmove.
    std::memmove(pl + vp_To, pl + vp_From, vl_Size);
    rtk_PutBe16(pl + vp_To + 6, static_cast<u16>(vp_To / 4));
    // Data moves under its users, so they must reach it through the owner pointer and not keep
    // copies of the address.
    setOwner(hdrOwner(pl + vp_To), pl + vp_To + kAllocHead);
    vp_To += vl_Size;
    vp_From += vl_Size;
  }
}

void smmDealloc(SMM* m, void* pp_Owner) {
  void** pl_Owner = static_cast<void**>(pp_Owner);
  if (m == nullptr || pl_Owner == nullptr || *pl_Owner == nullptr) return;
  u8* h = static_cast<u8*>(*pl_Owner) - kAllocHead;
  *pl_Owner = nullptr;
  u16 vl_Off = rtk_GetBe16(h + 6);
  if (vl_Off == kApart) {
    freeAL(h);
    return;
  }
  // The offset in the header leads back to the start of the block, which is why each move has to
  // update it.
  SMMBlock* b = static_cast<SMMBlock*>(static_cast<void*>(h - vl_Off * 4u));
  u32 vl_Size = hdrSize(h) * 4u;
  b->avail += vl_Size;
  m->total_avail += vl_Size;
  m->total_used -= vl_Size - kAllocHead;
  // The last allocation is gone, so the block is given back and its space leaves total_avail.
  if (b->avail == m->block_avail) {
    unlinkBlock(m, b);
    --m->num_blocks;
    m->total_avail -= m->block_avail;
    freeAL(b);
    return;
  }
  u32 vl_At = vl_Off * 4u;
  // The allocations after the gap still end at the old used end.
  b->avail -= vl_Size;
  u32 vl_From = vl_At + vl_Size;
  // With allocations at 12 (24 bytes) and 36, freeing the first slides the second down to 12, and
  // its stored offset becomes 3 words.
  smm_Pack(m, b, vl_At, vl_From);
  b->avail += vl_Size;
}

void smmCompress(SMM* m) {
  // Unless the free space adds up to a whole block, no block can be emptied into the others.
  if (m == nullptr || m->total_avail < m->block_avail) return;
  for (SMMBlock* a = m->head; a; a = nextOf(a)) {
    if (a->avail < 8) continue;
    for (SMMBlock* b = nextOf(a); b && a->avail >= 8;) {
      // Fetched beforehand, as b may be freed below.
      SMMBlock* pl_Next = nextOf(b);
      u8* pb = blockBytes(b);
      u32 vl_Pos = kSmmHead;
      // Taken before the loop, because b->avail grows with each moved allocation and would shift
      // the computed end.
      u32 vl_End = usedEnd(m, b);
      bool vl_Moved = false;
      while (vl_Pos < vl_End) {
        u32 vl_Size = hdrSize(pb + vl_Pos) * 4u;
        // Stopping at the first one that doesn't fit keeps the moved allocations a single run at
        // the front, so one pack closes the gap.
        if (vl_Size > a->avail) break;
        u32 vl_To = usedEnd(m, a);
        std::memcpy(blockBytes(a) + vl_To, pb + vl_Pos, vl_Size);
        rtk_PutBe16(blockBytes(a) + vl_To + 6, static_cast<u16>(vl_To / 4));
        setOwner(hdrOwner(blockBytes(a) + vl_To), blockBytes(a) + vl_To + kAllocHead);
        rtk_PutBe16(pb + vl_Pos + 6, kApart);
        a->avail -= vl_Size;
        b->avail += vl_Size;
        vl_Pos += vl_Size;
        vl_Moved = true;
      }
      if (vl_Moved) {
        if (b->avail == m->block_avail) {
          unlinkBlock(m, b);
          --m->num_blocks;
          m->total_avail -= m->block_avail;
          freeAL(b);
        } else {
          // The moved bytes are taken off again for the moment so that smm_Pack finds the old used
          // end.
          b->avail -= vl_Pos - kSmmHead;
          smm_Pack(m, b, kSmmHead, vl_Pos);
          b->avail += vl_Pos - kSmmHead;
        }
      }
      b = pl_Next;
    }
  }
}

void smmDelete(SMM** pp_M) {
  SMM* m = *pp_M;
  if (m == nullptr) return;
  for (SMMBlock* b = m->head; b;) {
    SMMBlock* n = nextOf(b);
    u8* pb = blockBytes(b);
    for (u32 vl_Pos = kSmmHead; vl_Pos < usedEnd(m, b); vl_Pos += hdrSize(pb + vl_Pos) * 4u) {
      // Owners are set to null so that none keeps pointing into a freed block. The walk covers
      // allocations inside blocks; separate ones are released through smmDealloc.
      setOwner(hdrOwner(pb + vl_Pos), nullptr);
    }
    freeAL(b);
    b = n;
  }
  freeAL(m);
  *pp_M = nullptr;
}
