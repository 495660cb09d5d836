// Translation layer: format, open, reads and writes through alternate
// blocks, transactions, map pages and the shift of the ring.
#include <cstring>

#include "fdm.h"
#include "tfs0ftl.h"

// Keeps logical sectors on flash blocks that must be erased before they are rewritten, and makes
// groups of writes take effect together. A changed block gets an entry in commit_tbl and a second
// physical block; the commit fills in the untouched pages, then writes a new map page that makes
// the change permanent. Opening finds the configuration, then the newest map page, and rebuilds
// the in-memory hash from it. The data, alternate and map areas share one ring, which moves on by
// a block after enough erases. The state lives in ftl_struct and commit_tbl, and the calls do no
// locking.
FTL_T ftl_struct;
FTL_T* p_cur_ftl = &ftl_struct;
COMMIT_T commit_tbl[FTL_COMMITS];
Ftl_Vol_Init_Data ftl_vol_init_data[1] = {{0, commit_tbl}};
// Holds -1 while no drive is selected; format, close and a failed open put it back.
s32 ftl_cur_drv = -1;

namespace {

// Shared scratch for whole pages with spare bytes. Its contents do not survive a call that scans
// or writes map pages.
u8 s_Page[FTL_PAGE_BYTES];
u8 s_Copy[FTL_SECTOR_BYTES];

FTL_T& F() { return *p_cur_ftl; }
u32 altSize() { return F().config_tbl.AltSize; }
u32 ringSize() { return F().config_tbl.DataAltL2MapAreaSize; }
// Gives the ring position before wear-levelling swaps, unlike the L2P functions. leave_swap_pair
// needs this raw number.
u16 ringAt(u32 vp_Offset) { return static_cast<u16>(F().config_tbl.DataAltL2MapAreaStart + vp_Offset % ringSize()); }

bool driveOk(s32 vp_Drive) { return vp_Drive == 0; }

void _nftl_set_drv(s32 vp_Drive) {
  ftl_cur_drv = vp_Drive;
  p_cur_ftl = &ftl_struct;
}

bool opened(s32 vp_Drive) { return driveOk(vp_Drive) && ftl_vol_init_data[0].ftl_inited == 1; }

// ---- Alternate-slot hash ----

u8 hashHead(u16 vp_Block) { return static_cast<u8>(vp_Block % FTL_HASH_HEADS); }

// The slot number is also the bucket index, and the new bucket goes to the front of its list. The
// slot must not be linked already, or its old neighbours would keep stale links.
void register_hash(u8 vp_Slot, u16 vp_Block) {
  ALT_BLK_HASH_BUCKET_T& b = F().alt_bucket[vp_Slot];
  b.blkno = vp_Block;
  b.tbl_off = vp_Slot;
  b.prev = FTL_NONE;
  b.next = F().alt_hash_lists[hashHead(vp_Block)];
  if (b.next != FTL_NONE) F().alt_bucket[b.next].prev = vp_Slot;
  F().alt_hash_lists[hashHead(vp_Block)] = vp_Slot;
}

void unregister_hash(u8 vp_Slot) {
  ALT_BLK_HASH_BUCKET_T& b = F().alt_bucket[vp_Slot];
  // A bucket that is already free is left alone, so a repeated call does no harm.
  if (b.blkno == FTL_FREE) return;
  if (b.prev != FTL_NONE) {
    F().alt_bucket[b.prev].next = b.next;
  } else {
    // Finds the list through the bucket's own block number, which is why the bucket is reset only
    // after the unlinking.
    F().alt_hash_lists[hashHead(b.blkno)] = b.next;
  }
  if (b.next != FTL_NONE) F().alt_bucket[b.next].prev = b.prev;
  b = {FTL_FREE, vp_Slot, FTL_NONE, FTL_NONE};
}

// The alternate slot of a logical block, FTL_NONE when it has none.
u8 find_alt(u16 vp_Block) {
  for (u8 s = F().alt_hash_lists[hashHead(vp_Block)]; s != FTL_NONE; s = F().alt_bucket[s].next) {
    if (F().alt_bucket[s].blkno == vp_Block) return s;
  }
  return FTL_NONE;
}

// Derives the hash and the free count from alt_map_tbl alone, so it must run whenever that table
// is loaded or its slots are renumbered.
void rebuild_hash() {
  // A byte fill works here because the list heads are single-byte slot numbers.
  std::memset(F().alt_hash_lists, FTL_NONE, sizeof F().alt_hash_lists);
  F().free_alt_block = 0;
  for (u32 s = 0; s < altSize(); ++s) {
    // Registering slot s links it to lower slots only, so resetting the buckets one by one does
    // not break a link made earlier in the loop.
    F().alt_bucket[s] = {FTL_FREE, static_cast<u8>(s), FTL_NONE, FTL_NONE};
    const u16 b = F().map_page.alt_map_tbl[s];
    if (b == FTL_FREE) {
      ++F().free_alt_block;
    } else {
      register_hash(static_cast<u8>(s), b);
    }
  }
}

// ---- Transaction entries ----

COMMIT_T* find_commit(u16 vp_Block) {
  for (u32 i = 0; i < F().blocks_in_tr; ++i) {
    if (commit_tbl[i].blkno == vp_Block) return &commit_tbl[i];
  }
  return nullptr;
}

// Op 0 means the new copy is built in an alternate slot while the old one stays in the data block;
// op 1 is the reverse. A block that is committed in one transaction after another therefore
// changes sides each time.
COMMIT_T* new_commit(u8 vp_Op, u8 vp_Slot, u16 vp_Block, u16 vp_Old, u16 vp_New) {
  // Entries stop one short of the number of slots, so a block whose page is rewritten can still be
  // given a fresh slot.
  if (F().blocks_in_tr >= altSize() - 1) return nullptr;
  COMMIT_T& e = commit_tbl[F().blocks_in_tr++];
  e.op = vp_Op;
  Bitmap_clear_all(e.bitmap, FTL_BMAP_BYTES);
  e.alttbl_off = vp_Slot;
  e.org_alt = FTL_NONE;
  e.blkno = vp_Block;
  e.phy_old = vp_Old;
  e.phy_new = vp_New;
  return &e;
}

void clear_direct_write() {
  // FTL_FREE marks an unused entry, which lets find_direct(FTL_FREE) look up an empty one.
  for (COMMIT_T& d : F().direct_write_tbl) d.blkno = FTL_FREE;
  F().num_direct_write = 0;
}

COMMIT_T* find_direct(u16 vp_Block) {
  for (COMMIT_T& d : F().direct_write_tbl) {
    if (d.blkno == vp_Block) return &d;
  }
  return nullptr;
}

// ---- Copies ----

bool erased(const u8* pp_Page, u32 vp_Length) { return l_memcmp(pp_Page, 0xFF, vp_Length) == 1; }

// Copies the pages of a block whose bit in the map equals vp_Set (all
// pages without a map); erased pages are left erased.
bool copy_pages(u16 vp_From, u16 vp_To, const u8* pp_Map, bool vp_Set) {
  bool vl_Ok = true;
  for (u32 p = 0; p < FTL_PAGES; ++p) {
    // With a map, vp_Set chooses the written or the unwritten pages; without one it has no effect.
    if (pp_Map != nullptr && (Bitmap_test(pp_Map, p) != 0) != vp_Set) continue;
    FDM_Read_General(vp_From, p, s_Copy, FTL_SECTOR_BYTES);
    // Skipping erased pages keeps them writable later without another erase of the target.
    if (erased(s_Copy, FTL_SECTOR_BYTES)) continue;
    // A failed write is remembered, but the remaining pages are still copied.
    if (FDM_Write_General(vp_To, p, s_Copy, FTL_SECTOR_BYTES) != 0) vl_Ok = false;
  }
  return vl_Ok;
}

// ---- Map pages ----

// Writes the map page twice with the completion mark; only committed
// alternate assignments are saved.
void write_map_at(u16 vp_Block, u32 vp_Page) {
  MAP_PAGE_T& m = F().map_page;
  // The live number rises with each map page, and newest_map picks the page with the highest one.
  ++m.map_seq;
  // The filtering is done on a copy, so the live table keeps the uncommitted assignments that
  // reads and writes still need.
  MAP_PAGE_T vl_View = m;
  for (u32 i = 0; i < F().blocks_in_tr; ++i) {
    // Only op 0 slots are hidden. An op 1 slot, or one kept in org_alt, still holds the committed
    // copy and must stay in the saved table.
    if (commit_tbl[i].op == 0) vl_View.alt_map_tbl[commit_tbl[i].alttbl_off] = FTL_FREE;
  }
  vl_View.Flag = FTL_FLAG;
  vl_View.Flag2[0] = FTL_FLAG2_FIRST;
  vl_View.Flag2[1] = 0xFF;
  ftl_EncodeMap(vl_View, s_Page);
  FDM_Write_General(vp_Block, vp_Page, s_Page, FTL_PAGE_BYTES);
  // This is the byte CheckFlag2 tests. If power fails before the second write, the page is not
  // accepted and the previous map page stays in force.
  s_Page[515] = FTL_FLAG2_DONE;
  FDM_Write_General(vp_Block, vp_Page, s_Page, FTL_PAGE_BYTES);
}

// A logical block leaves its alternate slot: its pages go back to its data
// block and the slot is freed.
void send_back(u8 vp_Slot) {
  const u16 b = F().map_page.alt_map_tbl[vp_Slot];
  // The data block holds only an outdated copy while the slot is in use, so it can be erased. The
  // copy goes to the block number the erase returns. The map change stays in memory until the
  // caller writes a map page.
  const u16 vl_Dest = _ftl_erase_ecount(DATA_AREA_L2P(b), true);
  copy_pages(ALT_AREA_L2P(vp_Slot), vl_Dest, nullptr, true);
  unregister_hash(vp_Slot);
  F().map_page.alt_map_tbl[vp_Slot] = FTL_FREE;
  ++F().free_alt_block;
}

// The block of an entry that moved to a new slot gives its old slot up.
void give_up_org_alt(COMMIT_T& e) {
  const u8 vl_Slot = e.org_alt;
  const u16 vl_Dest = _ftl_erase_ecount(DATA_AREA_L2P(e.blkno), true);
  copy_pages(ALT_AREA_L2P(vl_Slot), vl_Dest, nullptr, true);
  // No hash removal is needed here, because move_to_fresh_slot unlinked this slot when it set
  // org_alt.
  F().map_page.alt_map_tbl[vl_Slot] = FTL_FREE;
  ++F().free_alt_block;
  e.org_alt = FTL_NONE;
  // The committed copy now lies in the data block, so reads and the commit must take the untouched
  // pages from there.
  e.phy_old = vl_Dest;
}

// Tries three sources in turn: a free slot, a slot outside the transaction whose block can be sent
// back, and an old slot held by an entry. The last only frees a slot, which the next round then
// finds. The slot is returned unassigned.
u8 find_empty_alt_tbl() {
  FTL_T& f = F();
  for (;;) {
    for (u32 i = 0; i < altSize(); ++i) {
      // The position is kept between calls, so slots are used in rotation. With 8 slots and the
      // position at 3, the search runs 4, 5, 6, 7, 0, 1, 2, 3.
      f.map_tbl_search = (f.map_tbl_search + 1) % altSize();
      if (f.map_page.alt_map_tbl[f.map_tbl_search] == FTL_FREE) return static_cast<u8>(f.map_tbl_search);
    }
    for (u32 i = 0; i < altSize(); ++i) {
      f.map_tbl_search = (f.map_tbl_search + 1) % altSize();
      const u16 b = f.map_page.alt_map_tbl[f.map_tbl_search];
      // A slot that belongs to an entry holds its old or new copy and cannot be sent back.
      bool vl_InTr = find_commit(b) != nullptr;
      for (u32 k = 0; k < f.blocks_in_tr && !vl_InTr; ++k) vl_InTr = commit_tbl[k].org_alt == f.map_tbl_search;
      if (!vl_InTr) {
        const u8 s = static_cast<u8>(f.map_tbl_search);
        send_back(s);
        // The caller erases the slot's block next. The map on flash must stop naming it first, or
        // a restart would look there for the block that was just sent back.
        write_L2_map_page();
        return s;
      }
    }
    COMMIT_T* vl_Org = nullptr;
    for (u32 k = 0; k < f.blocks_in_tr && vl_Org == nullptr; ++k) {
      if (commit_tbl[k].org_alt != FTL_NONE) vl_Org = &commit_tbl[k];
    }
    if (vl_Org == nullptr) {
      ftl_Trace("find_empty_alt_tbl");
      return FTL_NONE;
    }
    give_up_org_alt(*vl_Org);
    write_L2_map_page();
  }
}

// The transaction entry of a logical block, made when missing (its new
// copy's block erased first).
s32 attach(u16 vp_Block, COMMIT_T** pp_Entry) {
  COMMIT_T* e = find_commit(vp_Block);
  if (e != nullptr) {
    *pp_Entry = e;
    return FTL_OK;
  }
  // Tested before a slot is taken, so reaching the limit does not leave a slot assigned without an
  // entry.
  if (F().blocks_in_tr >= altSize() - 1) return FTL_NO_ENTRY;
  const u8 vl_Slot = find_alt(vp_Block);
  if (vl_Slot != FTL_NONE) {
    // The committed copy is in the slot, so the data block is free to take the new one.
    e = new_commit(1, vl_Slot, vp_Block, ALT_AREA_L2P(vl_Slot), DATA_AREA_L2P(vp_Block));
  } else {
    const u8 a = find_empty_alt_tbl();
    if (a == FTL_NONE) return FTL_NO_ENTRY;
    // The assignment is visible in memory at once, but write_map_at keeps it out of saved map
    // pages until the commit.
    F().map_page.alt_map_tbl[a] = vp_Block;
    register_hash(a, vp_Block);
    --F().free_alt_block;
    e = new_commit(0, a, vp_Block, DATA_AREA_L2P(vp_Block), ALT_AREA_L2P(a));
  }
  if (e == nullptr) {
    ftl_Trace("write_commit_tbl");
    return FTL_NO_ENTRY;
  }
  // The number returned by the erase replaces the one passed in, and later writes use it.
  e->phy_new = _ftl_erase_ecount(e->phy_new, true);
  *pp_Entry = e;
  return FTL_OK;
}

// A page written a second time in one transaction: the block moves to a
// fresh slot with the other pages written so far.
s32 move_to_fresh_slot(COMMIT_T& e, u32 vp_Page) {
  // With its bit cleared, the page is left out of the copy and stays erased in the fresh block,
  // ready for the new data. The caller sets the bit again.
  Bitmap_clear(e.bitmap, vp_Page);
  const u8 a = find_empty_alt_tbl();
  if (a == FTL_NONE) return FTL_NO_ENTRY;
  const u16 vl_New = _ftl_erase_ecount(ALT_AREA_L2P(a), true);
  copy_pages(e.phy_new, vl_New, e.bitmap, true);
  const u8 vl_Old = e.alttbl_off;
  unregister_hash(vl_Old);
  // In an op 1 entry the old slot is the committed copy, so it is kept through org_alt. In an op 0
  // entry it held only uncommitted pages and is freed right away.
  if (e.op == 1) {
    e.op = 0;
    e.org_alt = vl_Old;  // still holds the committed copy
  } else {
    F().map_page.alt_map_tbl[vl_Old] = FTL_FREE;
    ++F().free_alt_block;
  }
  e.alttbl_off = a;
  F().map_page.alt_map_tbl[a] = e.blkno;
  register_hash(a, e.blkno);
  --F().free_alt_block;
  e.phy_new = vl_New;
  return FTL_OK;
}

void try_data_alt_area_shift();

// Completes each new copy with the pages the transaction did not write, releases the slots no
// longer needed, then saves the map. Until that map page is on flash, a restart still finds the
// old copies.
void internal_map_write() {
  FTL_T& f = F();
  for (u32 i = 0; i < f.blocks_in_tr; ++i) {
    COMMIT_T& e = commit_tbl[i];
    // A clear bit means the page was not written in this transaction, so its current contents are
    // still in phy_old.
    copy_pages(e.phy_old, e.phy_new, e.bitmap, false);
    if (e.org_alt != FTL_NONE) {
      f.map_page.alt_map_tbl[e.org_alt] = FTL_FREE;
      ++f.free_alt_block;
      e.org_alt = FTL_NONE;
    }
    // The finished copy is in the data block, so the slot is dropped. An op 0 block simply stays
    // in its slot.
    if (e.op == 1) {
      unregister_hash(e.alttbl_off);
      f.map_page.alt_map_tbl[e.alttbl_off] = FTL_FREE;
      ++f.free_alt_block;
    }
  }
  // Must come before the map page is written, because write_map_at hides the op 0 slots of entries
  // that still count.
  f.blocks_in_tr = 0;
  f.map_page.fs_log[0] = f.fs_log[0];
  f.map_page.fs_log[1] = f.fs_log[1];
  write_L2_map_page();
  try_data_alt_area_shift();
}

// A block entering the map area leaves its swap pair: its partner takes
// back its contents.
bool leave_swap_pair(u16 vp_Block) {
  for (SWAP_PAIR_T& s : F().map_page.swap_table) {
    if (s.blkno1 != vp_Block && s.blkno2 != vp_Block) continue;
    const u16 vl_Partner = s.blkno1 == vp_Block ? s.blkno2 : s.blkno1;
    // Only the contents stored under the entering block's own number are lost here, and that block
    // is about to be erased for map use. With 40 entering and paired with 90, the data in 40
    // belongs to 90 and is copied there.
    _ftl_erase_ecount(vl_Partner, false);
    copy_block(vp_Block, vl_Partner);
    s = {FTL_FREE, FTL_FREE};
    return true;
  }
  return false;
}

// Moves the alternate and map areas on by one ring position, so that erases spread over the whole
// ring. It renumbers the slots, so no transaction entry may exist; internal_map_write has cleared
// them by then.
void try_data_alt_area_shift() {
  FTL_T& f = F();
  if (f.shift_erase_count < FTL_SHIFT_ERASES) return;
  MAP_PAGE_T& m = f.map_page;
  const FTL_CONFIG_T& c = f.config_tbl;
  // The block of slot 0 is about to become a data block, so its occupant has to leave first.
  if (m.alt_map_tbl[0] != FTL_FREE) {
    send_back(0);
    write_L2_map_page();
  }
  // Picks the data block just behind the map area. When the first half already covers all data, a
  // new lap starts with block 0.
  const u32 d = m.DataFirstHalfSize < c.DataSize ? m.DataFirstHalfSize : 0;
  const u16 vl_First = _ftl_erase_ecount(ALT_AREA_L2P(0), true);
  copy_block(DATA_AREA_L2P(d), vl_First);
  // AltStart rises by one below, so each assignment moves down a slot to keep naming the same
  // physical block. The last slot gains the former first map block.
  for (u32 s = 0; s + 1 < altSize(); ++s) m.alt_map_tbl[s] = m.alt_map_tbl[s + 1];
  m.alt_map_tbl[altSize() - 1] = FTL_FREE;
  rebuild_hash();
  // With 80 data blocks, 15 alternates and 5 map blocks from offset 0, the first shift copies
  // block 0 to offset 80 and sets DataStart to 80, with a first half of 1. The next one moves
  // block 1 to 81 and only lengthens the first half.
  if (d == 0) {
    m.DataStart = m.AltStart;
    m.DataFirstHalfSize = 1;
  } else {
    ++m.DataFirstHalfSize;
  }
  m.AltStart = static_cast<u16>((m.AltStart + 1u) % ringSize());
  m.L2_map_start = static_cast<u16>((m.L2_map_start + 1u) % ringSize());
  // Opening locates the map area through the L1 page, so the new L2_map_start has to be recorded
  // there.
  write_L1_map_page();
  // The index counts from L2_map_start, so it drops by one to stay on the same block. At 0 the
  // current block has just left the area, and writing restarts at the new first block.
  if (f.cur_L2_map_block == 0) {
    f.L2map_write_reset = 1;
  } else {
    --f.cur_L2_map_block;
  }
  f.shift_erase_count = 0;
  // The block that just joined at the far end has to be erased before map pages reach it.
  const u16 vl_Last = ringAt(m.L2_map_start + c.L2MapSize - 1);
  if (leave_swap_pair(vl_Last)) write_L2_map_page();
  _ftl_erase_ecount(vl_Last, false);
}

// ---- Open ----

bool configSound(const FTL_CONFIG_T& c, u32 vp_DeviceBlocks) {
  const u32 vl_Ring = u32{c.DataSize} + c.AltSize + c.L2MapSize;
  return c.MagicNumber == FTL_MAGIC && c.BlockSize == FTL_PAGES * FTL_SECTOR_BYTES && c.PagesInBlock == FTL_PAGES &&
         c.NumBlock <= vp_DeviceBlocks && c.L1MapAreaSize == FTL_L1_MAP_AREA_SIZE && c.L2MapSize == FTL_L2_MAP_SIZE &&
         c.AltSize >= 2 && c.DataSize > 0 && c.DataAltL2MapAreaSize == vl_Ring &&
         u32{c.L1MapAreaStart} + c.L1MapAreaSize <= c.DataAltL2MapAreaStart &&
         u32{c.DataAltL2MapAreaStart} + vl_Ring <= c.NumBlock && c.NumSector == u32{c.DataSize} * FTL_PAGES;
}

// Checks the ranges that the address functions rely on, using the loaded configuration. A block
// listed in two slots is refused, since lookups could find only one of them.
bool mapSound(const MAP_PAGE_T& m) {
  const FTL_CONFIG_T& c = F().config_tbl;
  const u32 r = ringSize();
  if (m.L2_map_start >= r || m.DataStart >= r || m.AltStart >= r || m.DataFirstHalfSize > c.DataSize) return false;
  for (u32 s = 0; s < altSize(); ++s) {
    const u16 b = m.alt_map_tbl[s];
    if (b == FTL_FREE) continue;
    if (b >= c.DataSize) return false;
    for (u32 t = 0; t < s; ++t) {
      if (m.alt_map_tbl[t] == b) return false;
    }
  }
  for (const SWAP_PAIR_T& p : m.swap_table) {
    const bool vl_Free = p.blkno1 == FTL_FREE && p.blkno2 == FTL_FREE;
    if (!vl_Free && (p.blkno1 >= c.NumBlock || p.blkno2 >= c.NumBlock || p.blkno1 == p.blkno2)) return false;
  }
  const bool vl_NoLog = m.swap_log1 == FTL_FREE && m.swap_log2 == FTL_FREE;
  return vl_NoLog || (m.swap_log1 < c.NumBlock && m.swap_log2 < c.NumBlock);
}

// The newest sound map page among the pages of some blocks.
bool newest_map(u16 (*pp_Area)(u32), u32 vp_Blocks, MAP_PAGE_T* pp_Map, u32* pp_Block, u32* pp_Page) {
  bool vl_Found = false;
  MAP_PAGE_T vl_Cand;
  for (u32 b = 0; b < vp_Blocks; ++b) {
    const u16 vl_Phys = pp_Area(b);
    for (u32 p = 0; p < FTL_PAGES; ++p) {
      if (FDM_Read_Data_Spare(s_Page, 0, vl_Phys, p) != FDM_OK) continue;
      // The marks and the checksum are tested on the raw page, before its fields are decoded and
      // compared.
      if (!CheckFlag2(s_Page) || !ftl_SeqSound(s_Page)) continue;
      ftl_DecodeMap(s_Page, &vl_Cand);
      if (!mapSound(vl_Cand) || (vl_Found && vl_Cand.map_seq <= pp_Map->map_seq)) continue;
      *pp_Map = vl_Cand;
      *pp_Block = b;
      *pp_Page = p;
      vl_Found = true;
    }
  }
  return vl_Found;
}

// The write position in a block: the last page that is not erased.
u32 last_written(u16 vp_Phys, u32 vp_From) {
  u32 vl_Last = vp_From;
  for (u32 p = vp_From + 1; p < FTL_PAGES; ++p) {
    // A page that cannot be read also counts as used, so the next write goes past it. If the
    // newest map is on page 10 and page 11 was left incomplete, the result is 11 and writing
    // continues at 12.
    if (FDM_Read_Data_Spare(s_Page, 0, vp_Phys, p) != FDM_OK || !erased(s_Page, FTL_PAGE_BYTES)) vl_Last = p;
  }
  return vl_Last;
}

// Loads the newest L1 page first, then looks for a newer page in the map area that it points to.
// It leaves the write positions of both areas set for the next map write.
s32 read_map_page() {
  FTL_T& f = F();
  MAP_PAGE_T vl_L1{}, vl_L2{};
  u32 b1 = 0, p1 = 0, b2 = 0, p2 = 0;
  for (SWAP_PAIR_T& s : f.map_page.swap_table) s = {FTL_FREE, FTL_FREE};
  if (!newest_map(L1MAP_AREA_L2P, f.config_tbl.L1MapAreaSize, &vl_L1, &b1, &p1)) return FTL_NO_MAP;
  // Must be in place before the next search, because L2MAP_AREA_L2P takes the area start and the
  // swap pairs from it.
  f.map_page = vl_L1;
  const bool vl_L2Found = newest_map(L2MAP_AREA_L2P, f.config_tbl.L2MapSize - 1, &vl_L2, &b2, &p2);
  f.cur_L1_map_block = b1;
  f.cur_L1_map_page = last_written(L1MAP_AREA_L2P(b1), p1);
  // Equal numbers favour the L2 page; format writes the same first map, numbered 1, to both areas.
  if (vl_L2Found && vl_L2.map_seq >= vl_L1.map_seq) {
    f.map_page = vl_L2;
    f.cur_L2_map_block = b2;
    f.cur_L2_map_page = last_written(L2MAP_AREA_L2P(b2), p2);
    f.L2map_write_reset = 0;
    // The other blocks in the rotation are erased, so that write_L2_map_page can move on to them.
    for (u32 b = 0; b + 1 < f.config_tbl.L2MapSize; ++b) {
      if (b != b2) _ftl_erase_ecount(L2MAP_AREA_L2P(b), false);
    }
    return FTL_OK;
  }
  // The newer L1 page: the map area starts again, its blocks unswapped.
  f.L2map_write_reset = 1;
  bool vl_Undone = false;
  // The |= runs leave_swap_pair for each block, even after one has already returned true.
  for (u32 b = 0; b < f.config_tbl.L2MapSize; ++b) vl_Undone |= leave_swap_pair(ringAt(f.map_page.L2_map_start + b));
  for (u32 b = 0; b < f.config_tbl.L2MapSize; ++b) _ftl_erase_ecount(L2MAP_AREA_L2P(b), false);
  // Comes after the erases, because with the reset flag set this page goes to the first page of
  // the first map block.
  if (vl_Undone) write_L2_map_page();
  return FTL_OK;
}

s32 find_config(FTL_CONFIG_T* pp_Config) {
  s32 vl_Master = -1, vl_Copy = -1;
  // Six blocks are enough: format puts the first master in blocks 0 to 2 and the second at most
  // three blocks later, so at 5 at the latest.
  for (u32 b = 0; b < 6 && vl_Copy < 0; ++b) {
    if (FDM_Read_Data_Spare(s_Page, 0, b, 0) != FDM_OK || !CheckFlag2(s_Page)) continue;
    FTL_CONFIG_T c;
    ftl_DecodeConfig(s_Page, &c);
    if (c.MagicNumber != FTL_MAGIC) continue;
    if (vl_Master < 0) {
      vl_Master = static_cast<s32>(b);
    } else {
      vl_Copy = static_cast<s32>(b);
    }
  }
  if (vl_Master < 0) return FTL_NO_MAP;
  if (vl_Copy < 0) vl_Copy = vl_Master;
  FM_STAT st{};
  FDM_Stat(0, &st);
  for (s32 b : {vl_Master, vl_Copy}) {
    // Searches from the last page down, so a configuration on a higher page takes precedence.
    for (s32 p = FTL_PAGES - 1; p >= 0; --p) {
      if (FDM_Read_Data_Spare(s_Page, 0, static_cast<u32>(b), static_cast<u32>(p)) != FDM_OK || !CheckFlag2(s_Page)) {
        continue;
      }
      ftl_DecodeConfig(s_Page, pp_Config);
      if (pp_Config->AltSize >= FTL_ALT_TBL + 1) return FTL_GEOMETRY;
      if (pp_Config->AltSize <= FTL_ALT_SIZE && configSound(*pp_Config, st.NumBlock)) return FTL_OK;
    }
  }
  return FTL_NO_MAP;
}

// A wear-levelling copy that was under way: the block named first goes
// back into the one named second.
void finish_swap_log() {
  MAP_PAGE_T& m = F().map_page;
  if (m.swap_log1 == FTL_FREE) return;
  _ftl_erase_ecount(m.swap_log2, false);
  copy_block(m.swap_log1, m.swap_log2);
  m.swap_log1 = m.swap_log2 = FTL_FREE;
  // Saves the cleared log. If power fails earlier, the log is still on flash and the copy is
  // simply repeated, as its source has not been changed.
  write_L2_map_page();
}

// ---- Format ----

s32 format(s32 vp_Drive, bool vp_Manufacture) {
  if (!driveOk(vp_Drive)) return FTL_DEVICE;
  if (FDM_Open(vp_Drive) != FDM_OK) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  FM_STAT st{};
  FDM_Stat(vp_Drive, &st);
  if (st.NumBlock < FTL_MIN_BLOCKS) {
    FDM_Close(vp_Drive);
    return FTL_GEOMETRY;
  }
  FTL_T& f = F();
  std::memset(&f.config_tbl, 0xFF, sizeof f.config_tbl);
  FTL_CONFIG_T& c = f.config_tbl;
  c.MagicNumber = FTL_MAGIC;
  c.BlockSize = st.BlockSize;
  c.NumBlock = static_cast<u16>(st.NumBlock);
  c.PagesInBlock = static_cast<u16>(st.NumPagesInBlock);
  // Testing a block also erases it, so a block chosen as master is ready to be written.
  auto good = [&](u32 b) { return FDM_isBadBlock(vp_Drive, b) == 0 && FDM_Erase(vp_Drive, b) == FDM_OK; };
  s32 vl_Master = -1, vl_Master2 = -1;
  for (u32 b = 0; b < 3 && vl_Master < 0; ++b) {
    if (good(b)) vl_Master = static_cast<s32>(b);
  }
  for (u32 b = static_cast<u32>(vl_Master + 1); vl_Master >= 0 && b < static_cast<u32>(vl_Master) + 4 && vl_Master2 < 0; ++b) {
    if (good(b)) vl_Master2 = static_cast<s32>(b);
  }
  if (vl_Master2 < 0) {
    FDM_Close(vp_Drive);
    return FTL_DEVICE;
  }
  c.MasterBlock = static_cast<u16>(vl_Master);
  c.MasterBlock2 = static_cast<u16>(vl_Master2);
  c.L1MapAreaStart = static_cast<u16>(vl_Master2 + 1);
  c.L1MapAreaSize = FTL_L1_MAP_AREA_SIZE;
  c.DataAltL2MapAreaStart = static_cast<u16>(c.L1MapAreaStart + c.L1MapAreaSize);
  c.AltSize = FTL_ALT_SIZE;
  c.L2MapSize = FTL_L2_MAP_SIZE;
  u32 vl_Bad = 0;
  for (u32 b = c.L1MapAreaStart; b < st.NumBlock; ++b) {
    const bool vl_MapArea = b < c.DataAltL2MapAreaStart;
    if (FDM_isBadBlock(vp_Drive, b) != 0) {
      ++vl_Bad;
      continue;
    }
    // A manufacture format erases only the L1 map area in this loop and leaves the good blocks
    // behind it as they are.
    if (!vp_Manufacture || vl_MapArea) FDM_Erase(vp_Drive, b);
  }
  if (vl_Bad > FTL_MAX_BAD) {
    FDM_Close(vp_Drive);
    return FTL_DEVICE;
  }
  // Data gets what remains after the bad blocks and fixed areas. With 1000 blocks, 4 of them bad,
  // and the L1 area starting at 2, 994 remain before the three area sizes come off.
  // ReservedAreaStart then works out as 1000 - 4 = 996.
  c.DataSize = static_cast<u16>(st.NumBlock - c.L1MapAreaStart - vl_Bad - c.L1MapAreaSize - c.AltSize - c.L2MapSize);
  c.DataAltL2MapAreaSize = static_cast<u16>(c.DataSize + c.AltSize + c.L2MapSize);
  c.ReservedAreaStart = static_cast<u16>(c.DataAltL2MapAreaStart + c.DataAltL2MapAreaSize);
  c.ReservedAreaSize = 0;
  c.NumSector = u32{c.DataSize} * c.PagesInBlock;
  c.Flag = FTL_FLAG;

  MAP_PAGE_T& m = f.map_page;
  // The fill also gives both log words 0xFFFFFFFF, the value ftl_clearlog stores.
  std::memset(&m, 0xFF, sizeof m);
  m.Flag = FTL_FLAG;
  m.L2_map_start = static_cast<u16>(c.DataSize + c.AltSize);
  m.map_seq = 1;
  m.DataStart = 0;
  m.DataFirstHalfSize = c.DataSize;
  m.AltStart = c.DataSize;
  m.Flag2[0] = FTL_FLAG2_DONE;
  m.Flag2[1] = 0xFF;
  ftl_EncodeMap(m, s_Page);
  FDM_Write_General(c.L1MapAreaStart, 0, s_Page, FTL_PAGE_BYTES);
  FDM_Write_General(static_cast<u32>(c.DataAltL2MapAreaStart + m.L2_map_start), 0, s_Page, FTL_PAGE_BYTES);
  // The configuration goes out last, first with the preliminary mark and then with the final one.
  // find_config therefore accepts the drive only after both first map pages have been written.
  for (u8 vl_Flag2 : {FTL_FLAG2_FIRST, FTL_FLAG2_DONE}) {
    c.Flag2[0] = vl_Flag2;
    c.Flag2[1] = 0xFF;
    ftl_EncodeConfig(c, s_Page);
    FDM_Write_General(c.MasterBlock, 0, s_Page, FTL_PAGE_BYTES);
    FDM_Write_General(c.MasterBlock2, 0, s_Page, FTL_PAGE_BYTES);
  }
  FDM_Close(vp_Drive);
  ftl_cur_drv = -1;
  return FTL_OK;
}

}  // namespace

void write_L2_map_page() {
  FTL_T& f = F();
  bool vl_NewBlock = false;
  u32 vl_Prev = f.cur_L2_map_block;
  if (f.L2map_write_reset != 0) {
    f.L2map_write_reset = 0;
    f.cur_L2_map_block = 0;
    f.cur_L2_map_page = 0;
  } else if (++f.cur_L2_map_page == FTL_PAGES) {
    // The last block of the area stays out of the rotation: with L2MapSize 5, the order is 0, 1,
    // 2, 3, 0.
    f.cur_L2_map_block = (f.cur_L2_map_block + 1) % (f.config_tbl.L2MapSize - 1u);
    f.cur_L2_map_page = 0;
    vl_NewBlock = true;
  }
  write_map_at(L2MAP_AREA_L2P(f.cur_L2_map_block), f.cur_L2_map_page);
  // The full block is erased only after the new page is written, so the older map pages are there
  // until a newer one exists.
  if (vl_NewBlock) _ftl_erase_ecount(L2MAP_AREA_L2P(vl_Prev), false);
}

void write_L1_map_page() {
  FTL_T& f = F();
  if (++f.cur_L1_map_page == FTL_PAGES) {
    f.cur_L1_map_block = (f.cur_L1_map_block + 1) % f.config_tbl.L1MapAreaSize;
    f.cur_L1_map_page = 0;
    // The next block may hold pages from an earlier lap and is erased before use, while the block
    // just filled keeps its maps.
    _ftl_erase_ecount(L1MAP_AREA_L2P(f.cur_L1_map_block), false);
  }
  write_map_at(L1MAP_AREA_L2P(f.cur_L1_map_block), f.cur_L1_map_page);
}

// The target must already be erased, as nothing is erased here.
bool copy_block(u16 vp_From, u16 vp_To) { return copy_pages(vp_From, vp_To, nullptr, true); }

bool in_commit_tbl(u16 vp_Physical) {
  for (u32 i = 0; i < F().blocks_in_tr; ++i) {
    if (commit_tbl[i].phy_old == vp_Physical || commit_tbl[i].phy_new == vp_Physical) return true;
  }
  return false;
}

// Exchanges the two block numbers in the entries. Each field changes at most once, so a number
// just turned into vp_B is not turned back.
void change_commit_table(u16 vp_A, u16 vp_B) {
  for (u32 i = 0; i < F().blocks_in_tr; ++i) {
    for (u16* p : {&commit_tbl[i].phy_old, &commit_tbl[i].phy_new}) {
      if (*p == vp_A) {
        *p = vp_B;
      } else if (*p == vp_B) {
        *p = vp_A;
      }
    }
  }
}

s32 ftl_format(s32 vp_Drive) { return format(vp_Drive, false); }
s32 ftl_format_manufacture(s32 vp_Drive) { return format(vp_Drive, true); }

s32 ftl_open(s32 vp_Drive) {
  if (opened(vp_Drive)) return FTL_ALREADY_OPEN;
  if (!driveOk(vp_Drive) || FDM_Open(vp_Drive) != FDM_OK) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  FTL_T& f = F();
  // Clears everything from an earlier session, including log words set before the open; they are
  // reloaded from the map page below.
  std::memset(&f, 0, sizeof f);
  s32 r = find_config(&f.config_tbl);
  if (r == FTL_OK) r = read_map_page();
  if (r != FTL_OK) {
    FDM_Close(vp_Drive);
    ftl_cur_drv = -1;
    return r;
  }
  // Needs the loaded map, and must precede any lookup of an alternate slot.
  rebuild_hash();
  f.blk_bitmap_size = FTL_BMAP_BYTES;
  f.blocks_in_tr = 0;
  f.in_transaction = 0;
  clear_direct_write();
  f.direct_write_tbl_replace_ptr = 0;
  ftl_vol_init_data[0].ftl_inited = 1;
  finish_swap_log();
  f.fs_log[0] = f.map_page.fs_log[0];
  f.fs_log[1] = f.map_page.fs_log[1];
  f.shift_erase_count = 0;
  wl_init();
  return FTL_OK;
}

s32 ftl_close(s32 vp_Drive) {
  if (!opened(vp_Drive)) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  // Pending changes are committed, not discarded. Entries can also exist without ftl_begin_tr,
  // since ftl_write creates them on its own.
  if (F().in_transaction != 0 || F().blocks_in_tr != 0) internal_map_write();
  F().in_transaction = 0;
  ftl_vol_init_data[0].ftl_inited = 0;
  FDM_Close(vp_Drive);
  ftl_cur_drv = -1;
  return FTL_OK;
}

s32 ftl_read(s32 vp_Drive, u32 vp_Sector, u8* pp_Buffer) {
  if (!opened(vp_Drive)) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  if (vp_Sector >= F().config_tbl.NumSector) return FTL_RANGE;
  // If FTL_PAGES were 32, sector 100 would be block 3, page 4.
  const u16 b = static_cast<u16>(vp_Sector / FTL_PAGES);
  const u32 p = vp_Sector % FTL_PAGES;
  u16 vl_Phys;
  const u8 vl_Slot = find_alt(b);
  if (vl_Slot != FTL_NONE) {
    const COMMIT_T* e = find_commit(b);
    // Uncommitted writes are visible at once: pages with their bit set come from the new copy, the
    // others from the old one. Testing the slot first is enough, because a block with an entry
    // also has a slot in the hash.
    vl_Phys = e == nullptr ? ALT_AREA_L2P(vl_Slot) : Bitmap_test(e->bitmap, p) ? e->phy_new : e->phy_old;
  } else {
    vl_Phys = DATA_AREA_L2P(b);
  }
  FDM_Read_General(vl_Phys, p, pp_Buffer, FTL_SECTOR_BYTES);
  return FTL_OK;
}

s32 ftl_write(s32 vp_Drive, u32 vp_Sector, const u8* pp_Buffer) {
  if (!opened(vp_Drive)) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  if (vp_Sector >= F().config_tbl.NumSector) return FTL_RANGE;
  const u16 b = static_cast<u16>(vp_Sector / FTL_PAGES);
  const u32 p = vp_Sector % FTL_PAGES;
  // A block prepared by ftl_write_inplace takes each page once, directly in its data block. A
  // second write to the same page ends that mode and goes through a transaction entry instead.
  if (COMMIT_T* d = find_direct(b)) {
    if (Bitmap_test(d->bitmap, p) == 0) {
      Bitmap_set(d->bitmap, p);
      return FDM_Write_General(DATA_AREA_L2P(b), p, pp_Buffer, FTL_SECTOR_BYTES);
    }
    d->blkno = FTL_FREE;
    --F().num_direct_write;
  }
  COMMIT_T* e = nullptr;
  s32 r = attach(b, &e);
  if (r != FTL_OK) return r;
  // The page is already programmed in the new copy and cannot be overwritten there.
  if (Bitmap_test(e->bitmap, p) != 0) {
    r = move_to_fresh_slot(*e, p);
    if (r != FTL_OK) return r;
  }
  Bitmap_set(e->bitmap, p);
  return FDM_Write_General(e->phy_new, p, pp_Buffer, FTL_SECTOR_BYTES);
}

// Writes to the data block without consulting slots or entries. The page must be erased
// beforehand, and ftl_read returns it only while the block has no alternate slot.
s32 ftl_write_bypass(s32 vp_Drive, u32 vp_Sector, const u8* pp_Buffer) {
  if (!opened(vp_Drive)) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  if (vp_Sector >= F().config_tbl.NumSector) return FTL_RANGE;
  return FDM_Write_General(DATA_AREA_L2P(vp_Sector / FTL_PAGES), vp_Sector % FTL_PAGES, pp_Buffer, FTL_SECTOR_BYTES);
}

s32 ftl_write_inplace(s32 vp_Drive, u32 vp_Sector) {
  if (!opened(vp_Drive)) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  if (vp_Sector >= F().config_tbl.NumSector) return FTL_RANGE;
  const u16 b = static_cast<u16>(vp_Sector / FTL_PAGES);
  COMMIT_T* d = find_direct(b);
  // Reuses the block's own entry first, then an empty one. If there is neither, entries are
  // replaced in rotation and the count stays the same.
  if (d == nullptr) d = find_direct(FTL_FREE);
  if (d == nullptr) {
    d = &F().direct_write_tbl[F().direct_write_tbl_replace_ptr];
    F().direct_write_tbl_replace_ptr = (F().direct_write_tbl_replace_ptr + 1) % FTL_DIRECT;
  } else if (d->blkno == FTL_FREE) {
    ++F().num_direct_write;
  }
  d->blkno = b;
  // The data block is erased next, so each of its pages may be written directly again.
  Bitmap_clear_all(d->bitmap, FTL_BMAP_BYTES);
  _ftl_erase_ecount(DATA_AREA_L2P(b), true);
  return FTL_OK;
}

s32 ftl_erase(s32 vp_Drive, u32 vp_Sector) {
  if (!opened(vp_Drive)) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  // Only the first sector of a block is accepted, because the erase covers the whole block.
  if (vp_Sector >= F().config_tbl.NumSector || vp_Sector % FTL_PAGES != 0) return FTL_RANGE;
  _ftl_erase_ecount(DATA_AREA_L2P(vp_Sector / FTL_PAGES), true);
  return FTL_OK;
}

s32 ftl_mapdestroy(s32 vp_Drive, u32 vp_Sector) {
  if (!opened(vp_Drive)) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  if (vp_Sector >= F().config_tbl.NumSector) return FTL_RANGE;
  COMMIT_T* e = nullptr;
  const s32 r = attach(static_cast<u16>(vp_Sector / FTL_PAGES), &e);
  if (r != FTL_OK) return r;
  // With all bits set, the commit copies nothing from the old block, so pages not written
  // afterwards end up erased. A later write in the same transaction finds its bit set and moves
  // the block to a fresh slot.
  Bitmap_set_all(e->bitmap, FTL_BMAP_BYTES);
  return FTL_OK;
}

s32 ftl_begin_tr(s32 vp_Drive, u32 vp_Blocks) {
  if (!opened(vp_Drive)) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  if (vp_Blocks > altSize() - 1) {
    ftl_Trace("Setting error in ftl_begin_tr");
    return FTL_TOO_MANY_BLOCKS;
  }
  F().in_transaction = 1;
  // If too few entries are left, the pending ones are committed first. With 15 slots the limit is
  // 14; with 5 in use 9 remain, so a request for 10 triggers the commit.
  if (static_cast<u32>(ftl_q_max_write(vp_Drive)) < vp_Blocks) {
    internal_map_write();
    clear_direct_write();
  }
  return FTL_OK;
}

s32 ftl_commit_tr(s32 vp_Drive) {
  if (!opened(vp_Drive)) return FTL_DEVICE;
  _nftl_set_drv(vp_Drive);
  if (F().in_transaction == 0) return FTL_NO_TRANSACTION;
  internal_map_write();
  clear_direct_write();
  F().in_transaction = 0;
  // This changes the map in memory only and reaches flash with the next map page.
  F().map_page.swap_log1 = F().map_page.swap_log2 = FTL_FREE;
  return FTL_OK;
}

s32 ftl_q_in_tr(s32 vp_Drive) { return opened(vp_Drive) ? F().in_transaction : 0; }

s32 ftl_q_max_write(s32 vp_Drive) {
  if (!opened(vp_Drive)) return 0;
  return static_cast<s32>(altSize() - 1 - F().blocks_in_tr);
}

// Sets the working copy only; internal_map_write moves it into the map page. The drive need not be
// open, but a later open replaces the value.
void ftl_setlog(s32 vp_Drive, u32 vp_Index, u32 vp_Value) {
  if (driveOk(vp_Drive) && vp_Index < FTL_LOG_WORDS) ftl_struct.fs_log[vp_Index] = vp_Value;
}
void ftl_clearlog(s32 vp_Drive, u32 vp_Index) { ftl_setlog(vp_Drive, vp_Index, 0xFFFFFFFF); }
u32 ftl_getlog(s32 vp_Drive, u32 vp_Index) {
  return driveOk(vp_Drive) && vp_Index < FTL_LOG_WORDS ? ftl_struct.fs_log[vp_Index] : 0xFFFFFFFF;
}

s32 ftl_stat(s32 vp_Drive, FTL_STAT* pp_Stat) {
  if (!opened(vp_Drive) || pp_Stat == nullptr) return FTL_DEVICE;
  pp_Stat->Blocksize = F().config_tbl.BlockSize;
  pp_Stat->Pagesize = FTL_SECTOR_BYTES;
  pp_Stat->NumSector = F().config_tbl.NumSector;
  return FTL_OK;
}

s32 ftl_query_phyblockno(s32 vp_Drive, u32 vp_Block, u32* pp_Physical) {
  if (!opened(vp_Drive) || pp_Physical == nullptr) return FTL_DEVICE;
  if (vp_Block >= F().config_tbl.DataSize) return FTL_RANGE;
  const MAP_PAGE_T& m = F().map_page;
  const FTL_CONFIG_T& c = F().config_tbl;
  // Uses the same split as DATA_AREA_L2P but applies no swap pair, and ignores alternate slots.
  // The result is the block's home position, offset by BASE_BLOCK.
  const u32 j = vp_Block < m.DataFirstHalfSize ? vp_Block : vp_Block + c.AltSize + c.L2MapSize;
  *pp_Physical = ringAt(m.DataStart + j) + FM_DEFINE[0].BASE_BLOCK;
  return FTL_OK;
}
