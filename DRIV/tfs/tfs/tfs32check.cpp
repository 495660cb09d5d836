// File system checker: chains against sizes, duplicate names, parent links
// and clusters that no entry reaches; each repair is written as it is made.
#include <cstring>

#include "fdm.h"
#include "tfs0dir.h"

namespace {
constexpr u32 kMaxDepth = 64;  // directories nest no deeper on a volume this size
// One bit per cluster, set once a chain has claimed it during the current pass. check_clusters
// sets the bits; the directory walk and the final sweep read them.
u8* bitmap() { return ffs_vol_init_data[0].fs_check_bitmap; }
u32 bitmapBits() { return static_cast<u32>(ffs_vol_init_data[0].fs_check_bitmapsize) * 8; }
bool marked(u32 c) { return c < bitmapBits() && Bitmap_test(bitmap(), c) != 0; }

void check_dir_at(u32 vp_Dir, u32 vp_Depth);
}  // namespace

// Returns -1 when the size in the entry can stand, 0 when the first cluster is unusable, and
// otherwise the bytes that the good part of the chain holds. With clusters of 16384 bytes, a size
// of 40000 expects 3 clusters; if the third is bad, the chain ends at the second and the result is
// 32768.
s32 check_clusters(u32 vp_StartClu, u32 vp_Size) {
  const u32 vl_Expected = vp_Size == 0 ? 0 : (vp_Size - 1) / br->cluster_size + 1;
  u32 c = vp_StartClu & 0xFFFF;
  u32 vl_Prev = 0;
  for (u32 k = 0; k < vl_Expected; ++k) {
    // A marked cluster belongs to a chain checked earlier, or to this one if it loops. The first
    // claim wins. The bitmap bound also protects the Bitmap_set below.
    if (!is_FAT_range_OK(c) || c >= bitmapBits() || marked(c)) {
      if (k == 0) return 0;
      FAT_write(vl_Prev, FAT_END);
      return static_cast<s32>(k * br->cluster_size);
    }
    Bitmap_set(bitmap(), c);
    const u16 vl_Next = FAT_read(c);
    if (k + 1 == vl_Expected) {
      // A chain longer than its size is cut here. Its tail stays unmarked, which is how the sweep
      // in fs_check_internal recognises lost clusters.
      if (vl_Next != FAT_END) FAT_write(c, FAT_END);
      return -1;
    }
    vl_Prev = c;
    c = vl_Next;
  }
  // Reached only for size 0, where no cluster is expected or marked.
  return -1;
}

void check_file(u32 vp_Dir, u32 vp_Off) {
  u32 s = 0, o = 0;
  if (!find_location(vp_Dir, vp_Off, &s, &o)) return;
  u8* e = get_dir_entry_with_sector(s, o);
  const s32 r = check_clusters(ent_get32(e, ENT_FIRST_CLUSTER), ent_get32(e, ENT_SIZE));
  if (r < 0) return;
  // The entry is fetched again because check_clusters has read and perhaps written the FAT since
  // the first fetch.
  e = get_dir_entry_with_sector(s, o);
  ent_put32(e, ENT_SIZE, static_cast<u32>(r));
  if (r == 0) ent_put32(e, ENT_FIRST_CLUSTER, 0);
  u8 vl_Sector[FFS_SECTOR];
  std::memcpy(vl_Sector, getblk(static_cast<s32>(s), 1), FFS_SECTOR);
  Sector_ECC_Write_Commit(fs_curdrv, s, vl_Sector);
  bcache_delete(static_cast<s32>(s), 0);
}

bool check_dup_files(u32 vp_Dir) {
  s32 n = get_num_files_in_dir(vp_Dir);
  // The last entry then sits at a multiple of NAME_SUM_SPAN, a place for name sums, with no entry
  // after it.
  if (n % static_cast<s32>(NAME_SUM_SPAN) == 1) {
    remove_f_internal(vp_Dir, static_cast<u32>(n - 1));
    n = get_num_files_in_dir(vp_Dir);
  }
  const u32 L = static_cast<u32>(n - 1);
  if (n <= 4 || L % NAME_SUM_SPAN == 0) return false;
  const u8* last = get_dir_entry_with_pos(vp_Dir, L);
  if (last == nullptr) return false;
  char vl_Name[ENT_NAME_MAX + 1] = {};
  std::memcpy(vl_Name, last + ENT_NAME, ENT_NAME_MAX);
  const u8 vl_Sum = read_name_sum(vp_Dir, L);
  for (u32 p = 3; p < L; ++p) {
    // The sums sort out most names cheaply; only entries with an equal sum have their names
    // compared.
    if (p % NAME_SUM_SPAN == 0 || read_name_sum(vp_Dir, p) != vl_Sum) continue;
    const u8* e = get_dir_entry_with_pos(vp_Dir, p);
    if (e != nullptr && std::strncmp(vl_Name, reinterpret_cast<const char*>(e + ENT_NAME), ENT_NAME_MAX) == 0) {
      remove_f_internal(vp_Dir, L);
      return true;
    }
  }
  return false;
}

namespace {
void check_dir_at(u32 vp_Dir, u32 vp_Depth) {
  const s32 r = check_clusters(vp_Dir, FFS_ENTRY * static_cast<u32>(get_num_files_in_dir(vp_Dir)));
  if (r == 0) return;  // broken at its first cluster: nothing of it can be read
  if (check_dup_files(vp_Dir)) return;
  // Counted again, since check_dup_files may have removed a trailing name sum entry.
  const s32 n = get_num_files_in_dir(vp_Dir);
  for (s32 p = 3; p < n; ++p) {
    if (p % NAME_SUM_SPAN == 0) continue;
    const u8* e = get_dir_entry_with_pos(vp_Dir, static_cast<u32>(p));
    if (e == nullptr) return;
    if (e[ENT_STATUS] != ST_DIR) {
      check_file(vp_Dir, static_cast<u32>(p));
      continue;
    }
    const u32 vl_Sub = ent_get32(e, ENT_FIRST_CLUSTER);
    const u8* vl_Parent = is_FAT_range_OK(vl_Sub) ? get_dir_entry_with_pos(vl_Sub, 2) : nullptr;
    // A subdirectory must name this directory as its parent in entry 2 and must not be claimed
    // yet. As each directory marks its own chain before its entries are visited, a loop back to an
    // ancestor ends here.
    if (vl_Parent == nullptr || ent_get32(vl_Parent, ENT_FIRST_CLUSTER) != vp_Dir || marked(vl_Sub) ||
        vp_Depth >= kMaxDepth) {
      const u32 vl_Chain = remove_f_internal(vp_Dir, static_cast<u32>(p));
      free_chain_no_log(vl_Chain);
      return;
    }
    check_dir_at(vl_Sub, vp_Depth + 1);
  }
}
}  // namespace

void check_dir(u32 vp_Dir) { check_dir_at(vp_Dir, 0); }

void fs_check_internal() {
  ffs_begin_tr(0, 0);
  ffs_end_tr();
  // Marks left from an earlier pass would make sound chains look claimed twice, and they would be
  // cut.
  Bitmap_clear_all(bitmap(), static_cast<u32>(ffs_vol_init_data[0].fs_check_bitmapsize));
  check_dir(br->root_start);
  for (u32 c = br->root_start; c < br->num_clusters; ++c) {
    if (marked(c) || FAT_read(c) == FAT_FREE) continue;
    FAT_write(c, FAT_FREE);
    ++p_fs->free_clusters;
    break;
  }
  FAT_sync();
}
