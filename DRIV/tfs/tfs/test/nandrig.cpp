/*
 * Gives tests a simulated NAND device, backed by a temporary image file, with a formatted
 * translation layer and, on request, an empty file system volume. nandrig_Fresh formats the first
 * device and keeps the pages that are not blank in memory, then writes them into later blank
 * devices instead of formatting again. nandrig_Reboot powers up the same image, so it needs an
 * earlier nandrig_Fresh. nandrig_Volume needs an open translation layer; it writes the FAT and
 * root directory in one transaction and then sets the matching RAM state by hand.
 */
#include "nandrig.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "hostbus.h"
#include "tfs0dir.h"

namespace {
// Page number and full page bytes, spare area included. Empty means that the format has not run
// yet in this process.
std::vector<std::pair<u32, std::array<u8, HOSTNAND_PAGE_BYTES>>> g_Formatted;
std::string g_Path;

bool erased(const std::array<u8, HOSTNAND_PAGE_BYTES>& a) {
  for (u8 b : a) {
    if (b != 0xFF) return false;
  }
  return true;
}

bool powerOnFresh() {
  if (g_Path.empty()) {
    char name[] = "/tmp/nandrigXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    close(fd);
    g_Path = name;
  }
  // The path is reused, so the previous device's image has to go first or its contents would carry
  // over.
  unlink(g_Path.c_str());
  return hostnand_PowerOn(g_Path.c_str(), nandrig_Config()) && hostnand_AttachBus();
}
}  // namespace

t_hostnand_Config nandrig_Config() {
  t_hostnand_Config c;
  c.v_ReadNs = 1'000;
  c.v_ProgramNs = 3'000;
  c.v_EraseNs = 10'000;
  return c;
}

bool nandrig_Fresh() {
  fixture_PowerOn();
  if (!powerOnFresh()) return false;
  if (g_Formatted.empty()) {
    hostnand_Prepare();
    if (ftl_format(0) != 0) return false;
    std::array<u8, HOSTNAND_PAGE_BYTES> a;
    for (u32 p = 0; p < HOSTNAND_PAGES; ++p) {
      hostnand_Peek(p, 0, a.data(), HOSTNAND_PAGE_BYTES);
      if (!erased(a)) g_Formatted.emplace_back(p, a);
    }
    // The format changed firmware RAM. Resetting it here gives the first caller the same state as
    // later ones.
    fixture_PowerOn();
    return true;
  }
  for (const auto& [page, bytes] : g_Formatted) hostnand_Poke(page, 0, bytes.data(), HOSTNAND_PAGE_BYTES);
  return true;
}

bool nandrig_Reboot() {
  fixture_PowerOn();
  hostnand_PowerOff();
  return hostnand_PowerOn(g_Path.c_str(), nandrig_Config());
}

bool nandrig_Volume() {
  // Two blocks are touched: FAT sectors 1 to 8 lie in block 0, and the root at sector 2 * 32 = 64
  // starts block 2.
  if (ftl_begin_tr(0, 2) != 0) return false;
  u8 s[512];
  for (u32 k = 0; k < NANDRIG_FAT_SECTORS; ++k) {
    FAT_SECTOR_T f;
    f.fat_offset = static_cast<u16>(k);
    f.dummy = 0;
    for (u32 i = 0; i < FFS_FAT_PER_SECTOR; ++i) f.data[i] = k == 0 && i <= NANDRIG_ROOT ? FAT_END : FAT_FREE;
    ffs_EncodeFat(f, s);
    if (ftl_write(0, NANDRIG_FAT_START + k, s) != 0) return false;
  }
  std::memset(s, 0, sizeof s);
  init_dir_entry(s + 64, ST_DIR, NANDRIG_ROOT, 0, 0, 3, ".");
  init_dir_entry(s + 128, ST_DIR, NANDRIG_ROOT, 0, 0, 0, "..");
  // The first 64 bytes of the directory hold one name sum per entry: byte 0 for the entry at 64,
  // byte 1 for the one at 128.
  s[0] = s[64 + ENT_NAME_SUM];
  s[1] = s[128 + ENT_NAME_SUM];
  if (ftl_write(0, NANDRIG_ROOT * 32, s) != 0 || ftl_commit_tr(0) != 0) return false;

  fs_set_drv(0);
  BOOTRECORD_T& b = fs_struct[0].bootrecord;
  b.cluster_size = 16384;
  b.num_clusters = NANDRIG_CLUSTERS;
  b.sectors_in_cluster = 32;
  b.dir_entry_size = FFS_ENTRY;
  b.FAT_start_sector = NANDRIG_FAT_START;
  b.num_FAT_sectors = NANDRIG_FAT_SECTORS;
  b.fat_disk_cache_start = NANDRIG_DCACHE;
  b.root_start = NANDRIG_ROOT;
  init_bcache();
  fat_cache_init();
  p_fs->free_clusters = static_cast<s32>(NANDRIG_CLUSTERS - 3);
  p_fs->cur_dir = NANDRIG_ROOT;
  p_fs->clu_srch_ptr = NANDRIG_ROOT + 1;
  for (u16& t : p_fs->FAT_dcache_tbl) t = FAT_FREE;
  ffs_vol_init_data[0].mounted = 1;
  init_ofile();
  return true;
}
