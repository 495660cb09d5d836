// The NAND file system's FAT and directories as read from flash: the FAT's
// home sectors and the first clusters of the volume (the root and two more)
// over a fresh volume; then path walks, lookups, an open, a truncation, a
// removal, a move and the checker, twice.
// Input: the FAT home sectors (8) and the sectors of clusters 2 to 4 (96)
// as sparse records of 512-byte sectors (fuzzkit.h), written over the
// volume.
#include <cstring>

#include "fixture.h"
#include "fuzzkit.h"
#include "../test/nandrig.h"
#include "rtkcore.h"
#include "rtkpool.h"
#include "rtktest.h"
#include "tfs0dir.h"

namespace {

constexpr fuzzkit::SparseImage kShape = {512, NANDRIG_FAT_SECTORS + 3 * 32};

u32 SectorOf(u32 i) { return i < NANDRIG_FAT_SECTORS ? NANDRIG_FAT_START + i : NANDRIG_ROOT * 32 + (i - NANDRIG_FAT_SECTORS); }

bool Boot() {
  if (!nandrig_Fresh() || ftl_open(0) != 0 || !nandrig_Volume()) return false;
  return true;
}

void Load(fuzzkit::Input& in) {
  // Sparse records land on the volume as it is.
  std::vector<u8> patch;
  fuzzkit::SparseDecode(kShape, in, patch);
  ftl_begin_tr(0, 8);
  for (u32 i = 0; i < kShape.sectors; ++i) {
    bool erased = true;
    for (u32 k = 0; k < 512 && erased; ++k) erased = patch[i * 512 + k] == 0xFF;
    if (!erased) ftl_write(0, SectorOf(i), &patch[i * 512]);
  }
  ftl_commit_tr(0);
  fat_cache_init();
  bcache_delete_all(0);
  init_bcache();
}

void Exercise() {
  u32 dir = 0;
  char* last = nullptr;
  for (const char* p : {"/a", "/a/b/c", "x", "/", "  /a/ b /c "}) {
    if (path_resolve(p, &dir, &last) == 1) find_file_dir(dir, last, ST_ANY);
  }
  const s32 n = get_num_files_in_dir(NANDRIG_ROOT);
  FUZZ_CHECK(n >= 0, "a negative number of positions");
  if (n > 3) {
    s32 fid = -1;
    if (open_file_internal(&fid, NANDRIG_ROOT, 3, 1) == FFS_SUCCESS) {
      u32 rest = 0;
      truncate_f_internal(fid, 1, &rest);
      free_chain(rest);
      u32 size = 0, ptr = 0;
      _ffsSeekFile(fid, 2, -1, &size, &ptr);
      free_ofile(fid);
    }
    free_chain(remove_f_internal(NANDRIG_ROOT, static_cast<u32>(n - 1)));
  }
  if (get_num_files_in_dir(NANDRIG_ROOT) > 4) move_to_dir(NANDRIG_ROOT, 3, NANDRIG_ROOT, "renamed");
  fs_check_internal();
  fs_check_internal();
  FUZZ_CHECK(p_fs->free_clusters >= 0, "a negative free-cluster count");
  FUZZ_CHECK(count_used_clusters() <= static_cast<s32>(NANDRIG_CLUSTERS), "more clusters used than exist");
}

void Seeds() {
  // A root with a file, a directory holding a file, and a long chain.
  if (!Boot()) return;
  std::vector<u8> image(kShape.sector_size * kShape.sectors, 0xFF);
  u8 root[512] = {}, sub[512] = {};
  init_dir_entry(root + 64, ST_DIR, NANDRIG_ROOT, 0, 0, 6, ".");
  init_dir_entry(root + 128, ST_DIR, NANDRIG_ROOT, 0, 0, 0, "..");
  init_dir_entry(root + 192, ST_FILE, 4, 0, 0, 20000, "a");
  init_dir_entry(root + 256, ST_DIR, 3, 0, 0, 0, "b");
  init_dir_entry(root + 320, ST_FILE, 0, 0, 0, 0, "a");
  for (u32 p = 1; p < 6; ++p) root[p - 1] = root[64 * p + 1];
  init_dir_entry(sub + 64, ST_DIR, 3, 0, 0, 4, ".");
  init_dir_entry(sub + 128, ST_DIR, NANDRIG_ROOT, 0, 0, 0, "..");
  init_dir_entry(sub + 192, ST_FILE, 0, 0, 0, 0, "c");
  for (u32 p = 1; p < 4; ++p) sub[p - 1] = sub[64 * p + 1];
  FAT_SECTOR_T f;
  f.fat_offset = 0;
  f.dummy = 0;
  for (u32 i = 0; i < FFS_FAT_PER_SECTOR; ++i) f.data[i] = FAT_FREE;
  f.data[0] = f.data[1] = f.data[2] = f.data[3] = FAT_END;
  f.data[4] = 5;
  f.data[5] = FAT_END;
  ffs_EncodeFat(f, &image[0]);
  std::memcpy(&image[NANDRIG_FAT_SECTORS * 512], root, 512);
  std::memcpy(&image[(NANDRIG_FAT_SECTORS + 32) * 512], sub, 512);
  fuzzkit::WriteSeed("tree", fuzzkit::SparseEncode(kShape, image));
}

}  // namespace

FUZZ_SEEDS(Seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  if (!Boot()) return 0;
  rtktest_Setup();
  if (Rtk50_0StartPools() != RTK_OK) return 0;
  RtkInitSem(TFS_FSS_SEM, 1, 1);
  Load(in);
  Exercise();
  ftl_close(0);
  hostnand_PowerOff();
  return 0;
}
