// The FAT-style file system on a volume the fixture builds (mounting and
// formatting are not part of the system): boot record, FAT with the
// reserved clusters, root directory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfl.h"
#include "hostbus.h"
#include "nandrig.h"
#include "rtkpool.h"
#include "rtktest.h"
#include "tfs0dir.h"
#include "tfs0ftl.h"

// The file-entry time stamp and the generic layer, as the tests set them.
u32 g_Now = 0x1234ABCD;
// Stands in for the clock. The time is whatever g_Now holds, so a stamped entry can be compared
// exactly, as Truncation does with ENT_DATE.
u32 RtcGetDateNTime32Bit() { return g_Now; }
std::vector<std::pair<std::string, u32>> g_Chmods;
s32 g_ChmodResult;
s16 g_Errno;
// Records the path and mode of the call, then returns g_ChmodResult. A test can thus check the
// translated mode bits, or set the result to -1 and pick g_Errno to drive the error path.
s32 gfl05_08Chmod(const t_gfl_Path* pp_Path, t_gfl_mode_t vp_Mode) {
  g_Chmods.emplace_back(pp_Path, vp_Mode);
  return g_ChmodResult;
}
s16 gfl11_01Errno() { return g_Errno; }
std::vector<std::string> g_Names;
size_t g_Next;
t_gfl_dirent g_Dirent;
// Plays back g_Names one name per call and ends with nullptr. The returned record is the single
// g_Dirent, so the next call overwrites it. A test that lists the names again has to put g_Next
// back to 0 first.
t_gfl_dirent* gfl04_03Readdir(t_gfl_DIR*) {
  if (g_Next >= g_Names.size()) return nullptr;
  std::snprintf(g_Dirent.v_gfl_d_name, sizeof g_Dirent.v_gfl_d_name, "%s", g_Names[g_Next++].c_str());
  return &g_Dirent;
}
std::vector<std::string> g_Stats;
std::string g_StatFails;
// Logs the path before deciding the result, so a failing call shows up in g_Stats too. The stat
// buffer is left untouched; only the return value carries information.
s32 gfl05_06Stat(const t_gfl_Path* pp_Path, t_gfl_Stat*) {
  g_Stats.emplace_back(pp_Path);
  return g_StatFails == pp_Path ? -1 : 0;
}

namespace {

constexpr u32 kClusters = NANDRIG_CLUSTERS;
constexpr u32 kRoot = NANDRIG_ROOT;
// This one is a sector number and is passed to ftl_read with the FAT sector added. kDcache is a
// cluster number and has to be multiplied by 32 before it can be used as a sector.
constexpr u32 kFatStart = NANDRIG_FAT_START;
constexpr u32 kDcache = NANDRIG_DCACHE;

std::string nameAt(u32 dir, u32 pos) {
  const u8* e = get_dir_entry_with_pos(dir, pos);
  return e == nullptr ? "<none>" : std::string(reinterpret_cast<const char*>(e + ENT_NAME));
}
// There is no null check here, unlike in nameAt, so the position must exist in the directory.
u32 field(u32 dir, u32 pos, u32 at) { return ent_get32(get_dir_entry_with_pos(dir, pos), at); }

class Ffs : public ::testing::Test {
 protected:
  // The order matters: the NAND and the RTK pools come up first, then the semaphore and the
  // translation layer, and the volume is written last through that layer. The globals are cleared
  // because they outlive a single test. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(nandrig_Fresh());
    rtktest_Setup();
    ASSERT_EQ(Rtk50_0StartPools(), RTK_OK);
    // One unit with a maximum of one, so the semaphore works as a lock. Seeking later checks that
    // the unit is back after the error returns.
    RtkInitSem(TFS_FSS_SEM, 1, 1);
    g_Chmods.clear();
    g_Names.clear();
    g_Stats.clear();
    g_Next = 0;
    g_ChmodResult = 0;
    g_Errno = 0;
    g_StatFails.clear();
    ASSERT_EQ(ftl_open(0), FTL_OK);
    BuildVolume();
  }
  void TearDown() override {
    hostnand_PowerOff();
    hostbus_Reset();
  }

  static void BuildVolume() { ASSERT_TRUE(nandrig_Volume()); }

  // Adds an entry as the engine does: a second position when the next one
  // is a name-sum block. Its position.
  static u32 add(u32 dir, u8 status, const char* name, u32 first = 0, u32 size = 0) {
    const s32 n = get_num_files_in_dir(dir);
    // Positions come in groups of 65, a name-sum block followed by 64 entries. With n = 65 the
    // block takes position 65, the new entry lands at 66 and the count becomes 67. With n = 66
    // only one position is taken.
    const bool two = n % 65 == 0;
    u32 s = 0, o = 0;
    EXPECT_EQ(two ? alloc_free_entry2(dir, &s, &o) : alloc_free_entry(dir, &s, &o), FFS_SUCCESS);
    u8* e = getblk(static_cast<s32>(s), 1) + o;
    init_dir_entry(e, status, first, 0, 0, size, name);
    // The entry was changed directly in the cached sector, so the sector has to be marked modified
    // or the change might not reach flash.
    buf_modified(static_cast<s32>(s));
    const u32 pos = static_cast<u32>(n) + (two ? 1 : 0);
    set_name_sum(dir, pos, e[ENT_NAME_SUM]);
    u32 s1 = 0, o1 = 0;
    // Position 1 is the directory's own entry, and its size field holds the number of positions in
    // use rather than bytes. It is raised last, by 2 when a name-sum block was added as well.
    find_location(dir, 1, &s1, &o1);
    u8* d = getblk(static_cast<s32>(s1), 1) + o1;
    ent_put32(d, ENT_SIZE, ent_get32(d, ENT_SIZE) + (two ? 2 : 1));
    buf_modified(static_cast<s32>(s1));
    return pos;
  }
  // A chain of n new clusters.
  static u32 chain(u32 n) {
    u32 first = 0;
    for (u32 i = 0; i < n; ++i) {
      const s32 c = alloc_cluster(0);
      EXPECT_GE(c, 0);
      // The head is passed each time, and 0 on the first round, which starts a new chain. The head
      // is kept in first once it is known.
      add_new_cluster(first, static_cast<u32>(c));
      if (first == 0) first = static_cast<u32>(c);
    }
    return first;
  }
  // Builds the directory's first sector by hand and then links it into the parent. Entries are 64
  // bytes, so offsets 64 and 128 are positions 1 and 2, while position 0 stays zeroed for the name
  // sums. The count starts at 3 to cover these positions, and ".." holds the parent's cluster.
  static u32 mkdir(u32 parent, const char* name) {
    const u32 c = chain(1);
    u8* s = getblk(static_cast<s32>(c * 32), 0);
    std::memset(s, 0, 512);
    init_dir_entry(s + 64, ST_DIR, c, 0, 0, 3, ".");
    init_dir_entry(s + 128, ST_DIR, parent, 0, 0, 0, "..");
    buf_modified(static_cast<s32>(c * 32));
    add(parent, ST_DIR, name, c);
    return c;
  }
  static u32 file(u32 dir, const char* name, u32 size) {
    // Rounds up to whole clusters of 16384 bytes: 16384 gives 1, 20000 gives 2 and 40000 gives 3.
    // Size 0 is handled apart because size - 1 would wrap around; such a file has first cluster 0
    // and no chain.
    const u32 first = size == 0 ? 0 : chain((size - 1) / 16384 + 1);
    return add(dir, ST_FILE, name, first, size);
  }
  static std::vector<u32> chainOf(u32 first) {
    std::vector<u32> v;
    // The limit of 100 clusters stops the walk on a looped chain. An entry outside the valid range
    // ends it too, without being added.
    for (u32 c = first; is_FAT_range_OK(c) && v.size() < 100; c = FAT_read(c)) {
      v.push_back(c);
      if (FAT_read(c) == FAT_END) break;
    }
    return v;
  }
};

// ---- FAT and its caches ----

TEST_F(Ffs, TheSameFatSectorTwiceInTheDiskCacheLeavesOnlyTheNewerSlot) {
  // A FAT sector holds 254 entries, so clusters 300 and 301 both belong to sector 1 (254 to 507).
  // Each sync puts that sector into the next slot. The second one clears bit 0 of the bitmap and
  // sets bit 1, since slot 0 is now out of date.
  FAT_write(300, 7);
  FAT_sync();
  EXPECT_EQ(p_fs->FAT_dcache_wptr, 1u);
  EXPECT_EQ(p_fs->FAT_dcache_bitmap, 1u);
  FAT_write(301, 8);
  FAT_sync();
  EXPECT_EQ(p_fs->FAT_dcache_wptr, 2u);
  EXPECT_EQ(p_fs->FAT_dcache_bitmap, 2u);
  EXPECT_EQ(p_fs->FAT_dcache_dirty, 1);
  EXPECT_EQ(fat_dcache_find(1), 1);
  // The slot on flash: the sector's number, then its entries, big-endian.
  u8 s[512];
  ASSERT_EQ(ftl_read(0, kDcache * 32 + 1, s), FTL_OK);
  EXPECT_EQ(s[0] << 8 | s[1], 1);
  // Cluster 300 is entry 46 of its sector, so its value sits at bytes 96 and 97, after the 4-byte
  // header.
  EXPECT_EQ(s[4 + 2 * (300 - 254)] << 8 | s[5 + 2 * (300 - 254)], 7);
  // A cold cache reads the slot, not the home sector.
  fat_cache_init();
  EXPECT_EQ(FAT_read(301), 8);
}

TEST_F(Ffs, The33rdWriteAfterAnEraseGoesHome) {
  // Works on a copy, so the changes made in the loop do not alter the cached sector.
  FAT_SECTOR_T f = fat_cache_get(2)->fat_sector;
  ASSERT_EQ(ftl_begin_tr(0, 1), FTL_OK);
  for (u32 i = 0; i < 33; ++i) {
    f.data[0] = static_cast<u16>(i);
    write_to_fat_dcache(&f);
  }
  // The 32 slots take the values 0 to 31. The 33rd write finds no erased slot left and goes to the
  // home sector, so the write pointer stays at 32 and the home copy holds 32.
  EXPECT_EQ(p_fs->FAT_dcache_wptr, 32u);
  EXPECT_EQ(fat_dcache_find(2), -1);  // no slot stands for it any more
  EXPECT_EQ(p_fs->FAT_dcache_dirty, 0);
  ASSERT_EQ(ftl_commit_tr(0), FTL_OK);
  u8 s[512];
  ASSERT_EQ(ftl_read(0, kFatStart + 2, s), FTL_OK);
  EXPECT_EQ(s[4] << 8 | s[5], 32);
}

TEST_F(Ffs, FlushingTheDiskCachePrefersTheRamCopy) {
  // Cluster 10 lies in FAT sector 0 and cluster 600 in sector 2 (508 to 761), so the flush has two
  // home sectors to write. Only the first has a newer copy in RAM; the second shows that a slot
  // without later changes is carried home too.
  FAT_write(10, 0x0100);
  FAT_write(600, 0x0200);
  FAT_sync();
  FAT_write(10, 0x0111);  // newer in RAM than in its slot
  fat_disk_cache_flush();
  EXPECT_EQ(p_fs->FAT_dcache_wptr, 0u);
  EXPECT_EQ(p_fs->FAT_dcache_bitmap, 0u);
  EXPECT_EQ(p_fs->FAT_dcache_dirty, 0);
  EXPECT_EQ(ffs_getlog(1), 0u);
  u8 s[512];
  ASSERT_EQ(ftl_read(0, kFatStart + 0, s), FTL_OK);
  EXPECT_EQ(s[4 + 20] << 8 | s[5 + 20], 0x0111);
  ASSERT_EQ(ftl_read(0, kFatStart + 2, s), FTL_OK);
  EXPECT_EQ(s[4 + 2 * (600 - 508)] << 8 | s[5 + 2 * (600 - 508)], 0x0200);
}

TEST_F(Ffs, AllocationLeavesTheLastClusterToFileData) {
  // Everything in use but cluster 1,000.
  for (u32 c = kRoot + 1; c < kClusters; ++c) FAT_write(c, c == 1000 ? FAT_FREE : FAT_END);
  // The counter is set by hand to agree with the one free entry left in the FAT.
  p_fs->free_clusters = 1;
  // With a nonzero argument the last free cluster is refused and nothing is taken, so the next
  // call with 0 still gets cluster 1000.
  EXPECT_EQ(alloc_cluster(1), -1);
  EXPECT_EQ(alloc_cluster(0), 1000);
  EXPECT_EQ(p_fs->free_clusters, 0);
  EXPECT_EQ(alloc_cluster(0), -1);
}

TEST_F(Ffs, FreeingChains) {
  // The map sequence number serves as a witness: it must stay the same when there is nothing to
  // free and must have grown once a real chain has been freed.
  const u32 seq = p_cur_ftl->map_page.map_seq;
  free_chain(0);
  free_chain(0xFFFFFFFF);
  EXPECT_EQ(ftl_q_in_tr(0), 0);
  EXPECT_EQ(p_cur_ftl->map_page.map_seq, seq);  // no transaction was opened

  const u32 first = chain(3);
  const std::vector<u32> c = chainOf(first);
  ASSERT_EQ(c.size(), 3u);
  const s32 before = p_fs->free_clusters;
  free_chain(first);
  EXPECT_EQ(p_fs->free_clusters, before + 3);
  for (u32 x : c) EXPECT_EQ(FAT_read(x), FAT_FREE);
  EXPECT_EQ(ffs_getlog(0), 0xFFFFFFFFu);
  EXPECT_GT(p_cur_ftl->map_page.map_seq, seq);

  // A chain that loops or leaves the volume ends there.
  const u32 a = chain(2);
  // The second cluster now points back at the first. The walk has to stop when it meets a cluster
  // it has already freed instead of going round again.
  FAT_write(chainOf(a)[1], static_cast<u16>(a));
  free_chain(a);
  EXPECT_EQ(FAT_read(a), FAT_FREE);
  const u32 b = chain(1);
  FAT_write(b, 5000);
  free_chain(b);
  EXPECT_EQ(FAT_read(b), FAT_FREE);

  // Delayed frees wait for the next FAT sync.
  const u32 d = chain(1);
  // Queued by hand. The entry keeps FAT_END until the sync, so the cluster cannot be handed out
  // again before then.
  p_fs->delayed_cluster_free[p_fs->num_delayed_free++] = static_cast<u16>(d);
  EXPECT_EQ(FAT_read(d), FAT_END);
  FAT_sync();
  EXPECT_EQ(FAT_read(d), FAT_FREE);
  EXPECT_EQ(p_fs->num_delayed_free, 0);
}

TEST_F(Ffs, ADirtyVictimOfTheSectorCacheIsWrittenFirst) {
  u8* b = getblk(100 * 32, 1);
  std::memset(b, 0x5C, 512);
  buf_modified(100 * 32);
  EXPECT_EQ(bcache_dirty_blk, 1);
  // Eviction writes the dirty block to flash, so a transaction with room for one sector has to be
  // open before other sectors are pulled in.
  ASSERT_EQ(ftl_begin_tr(0, 1), FTL_OK);
  for (s32 s = 1; s <= 4; ++s) getblk(200 * 32 + s, 1);
  EXPECT_EQ(bcache_dirty_blk, 0);
  ASSERT_EQ(ftl_commit_tr(0), FTL_OK);
  u8 r[512];
  ASSERT_EQ(ftl_read(0, 100 * 32, r), FTL_OK);
  EXPECT_EQ(r[0], 0x5C);
  EXPECT_EQ(r[511], 0x5C);
  // A locked block is never the victim.
  getblk(300 * 32, 1);
  buflock(300 * 32);
  for (s32 s = 1; s <= 8; ++s) getblk(400 * 32 + s, 1);
  u8 probe[512];
  getblk(300 * 32, 0)[0] = 0x77;  // still the cached buffer
  // The byte 0x77 was put into the buffer without buf_modified and is not on flash. Seeing it here
  // shows that the bypass read takes a cached block from the cache.
  getblk_bypass_cache(300 * 32, probe);
  EXPECT_EQ(probe[0], 0x77);
}

TEST_F(Ffs, UnusedAreaForWearLevelling) {
  // 99 is a marker that shows both outputs are written. While the volume is unmounted the answer
  // is sector 0 with the disk cache cluster; once mounted, the sector must be the first one of a
  // free cluster above the root.
  u32 sector = 99, fatCache = 99;
  ffs_vol_init_data[0].mounted = 0;
  EXPECT_EQ(ffsNotUsedArea(&sector, &fatCache), 0);
  EXPECT_EQ(sector, 0u);
  EXPECT_EQ(fatCache, kDcache);
  ffs_vol_init_data[0].mounted = 1;
  FAT_read(0);  // FAT sector 0 in RAM: clusters 3 on are free
  ffsNotUsedArea(&sector, &fatCache);
  EXPECT_EQ(sector % 32, 0u);
  EXPECT_EQ(FAT_read(sector / 32), FAT_FREE);
  EXPECT_GE(sector / 32, kRoot + 1);
}

// ---- Names and directories ----

TEST_F(Ffs, NamesResolveToComponents) {
  char* parts[512];
  // The leading slash counts as a component of its own, and blanks around each name are dropped,
  // which makes four parts.
  ASSERT_EQ(resolve_name("  /a/ b /c ", parts), 4);
  EXPECT_STREQ(parts[0], "/");
  EXPECT_STREQ(parts[1], "a");
  EXPECT_STREQ(parts[2], "b");
  EXPECT_STREQ(parts[3], "c");
  EXPECT_EQ(resolve_name(" \t ", parts), -1);
  EXPECT_EQ(resolve_name(std::string(600, 'x').c_str(), parts), 0);
  // The slashes and both names add up to 511 characters, which still resolves; the 600 characters
  // above give 0.
  EXPECT_EQ(resolve_name(("/" + std::string(255, 'a') + "/" + std::string(254, 'b')).c_str(), parts), 3);

  const u32 d = mkdir(kRoot, "d");
  file(d, "f", 10);
  u32 dir = 0;
  char* last = nullptr;
  ASSERT_EQ(path_resolve("/d/f", &dir, &last), 1);
  EXPECT_EQ(dir, d);
  EXPECT_STREQ(last, "f");
  ASSERT_EQ(path_resolve("/", &dir, &last), 1);
  EXPECT_EQ(dir, kRoot);
  EXPECT_STREQ(last, ".");
  EXPECT_EQ(path_resolve("/nope/f", &dir, &last), 0);
  EXPECT_EQ(path_resolve("/d/f/g", &dir, &last), 0);  // f is no directory
  EXPECT_STREQ(find_my_name_in_par_dir(kRoot, d), "d");

  char buf[600] = "ab";
  // The added text is reversed: "ab" plus "xyz" gives "abzyx".
  EXPECT_EQ(reverse_strcat(buf, "xyz"), FFS_SUCCESS);
  EXPECT_STREQ(buf, "abzyx");
  std::string big(506, 'q');
  // 5 + 506 makes 511 characters, which the 600-byte buffer could hold, so the limit is the
  // function's own. The refused call leaves the text as it was.
  EXPECT_EQ(reverse_strcat(buf, big.c_str()), FFS_MEMORYERR);
  EXPECT_STREQ(buf, "abzyx");
}

TEST_F(Ffs, NameSumBlocksEveryEntriesAndTheirRemoval) {
  // The root starts with 3 positions in use, so file fN lands at position N and the 62 files fill
  // the first group up to 64.
  for (u32 i = 3; i < 65; ++i) file(kRoot, ("f" + std::to_string(i)).c_str(), 0);
  EXPECT_EQ(get_num_files_in_dir(kRoot), 65);
  const u32 pos = file(kRoot, "next", 0);
  EXPECT_EQ(pos, 66u);
  EXPECT_EQ(get_num_files_in_dir(kRoot), 67);
  EXPECT_EQ(find_file_dir(kRoot, "next", ST_ANY), 66);
  EXPECT_EQ(find_file_dir(kRoot, "f40", ST_FILE), 40);
  EXPECT_EQ(find_file_dir(kRoot, "f40", ST_DIR), -1);
  EXPECT_EQ(read_name_sum(kRoot, 66), compute_name_sum("next"));
  remove_f_internal(kRoot, 66);
  EXPECT_EQ(get_num_files_in_dir(kRoot), 65);  // the bare name-sum block went too
}

TEST_F(Ffs, RemovalMovesTheLastEntryIntoTheHoleAndItsOpenRecordFollows) {
  // The files take positions 3, 4 and 5. Removing position 3 moves "c" there from 5, and the open
  // record has to follow, or later updates through it would hit the wrong entry.
  const u32 a = file(kRoot, "a", 100);
  file(kRoot, "b", 0);
  const u32 c = file(kRoot, "c", 20000);
  s32 fid = -1;
  ASSERT_EQ(open_file_internal(&fid, kRoot, c, 0), FFS_SUCCESS);
  const u32 first = field(kRoot, a, ENT_FIRST_CLUSTER);
  EXPECT_EQ(remove_f_internal(kRoot, a), first);
  EXPECT_EQ(nameAt(kRoot, a), "c");
  EXPECT_EQ(ofile[fid].fh->entry_off, a);
  EXPECT_EQ(find_file_dir(kRoot, "c", ST_FILE), static_cast<s32>(a));
  EXPECT_EQ(get_num_files_in_dir(kRoot), 5);
  EXPECT_EQ(remove_f_internal(kRoot, 4), 0xFFFFFFFFu);  // "b" had no cluster
}

TEST_F(Ffs, ADirectoryClusterGoesBackWithItsFirstPosition) {
  // Position 256 opens the directory's second cluster.
  for (u32 i = 0; get_num_files_in_dir(kRoot) < 257; ++i) file(kRoot, ("n" + std::to_string(i)).c_str(), 0);
  // A cluster holds 16384 / 64 = 256 entries, so position 256 is alone in the second cluster.
  // Removing position 100 moves that last entry down and leaves the cluster empty.
  EXPECT_EQ(get_num_files_in_dir(kRoot), 257);
  const std::vector<u32> c = chainOf(kRoot);
  ASSERT_EQ(c.size(), 2u);
  const s32 before = p_fs->free_clusters;
  remove_f_internal(kRoot, 100);
  EXPECT_EQ(chainOf(kRoot).size(), 1u);
  EXPECT_EQ(FAT_read(c[1]), FAT_FREE);
  EXPECT_EQ(p_fs->free_clusters, before + 1);
}

TEST_F(Ffs, MovesAndRenames) {
  const u32 d = mkdir(kRoot, "d");
  const u32 e = mkdir(kRoot, "e");
  const u32 x = file(kRoot, "x", 5);
  file(kRoot, "y", 5);
  file(d, "x", 1);
  const u32 dpos = static_cast<u32>(find_file_dir(kRoot, "d", ST_DIR));
  // The calls run while the array is being built, in the order listed. None of them changes the
  // directories, so x and dpos stay valid for the next case.
  struct Case {
    const char* what;
    s32 got, want;
  } cases[] = {
      {"rename onto an existing name", move_to_dir(kRoot, x, kRoot, "y"), FFS_FILEEXIST},
      {"rename without a name", move_to_dir(kRoot, x, kRoot, nullptr), FFS_INVALIDPATH},
      {"move onto an existing name", move_to_dir(kRoot, x, d, nullptr), FFS_FILEEXIST},
      {"directory into itself", move_to_dir(kRoot, dpos, d, nullptr), FFS_INVALIDPATH},
      {"rename to its own name", move_to_dir(kRoot, x, kRoot, "x"), FFS_SUCCESS},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(find_file_dir(kRoot, "y", ST_ANY), static_cast<s32>(x) + 1);  // still one "y"

  EXPECT_EQ(move_to_dir(kRoot, x, kRoot, "z"), FFS_SUCCESS);
  EXPECT_EQ(nameAt(kRoot, x), "z");
  EXPECT_EQ(read_name_sum(kRoot, x), compute_name_sum("z"));
  // A directory moved into another gets its parent link there.
  EXPECT_EQ(move_to_dir(kRoot, static_cast<u32>(find_file_dir(kRoot, "d", ST_DIR)), e, "dd"), FFS_SUCCESS);
  EXPECT_EQ(find_file_dir(kRoot, "d", ST_ANY), -1);
  const s32 dd = find_file_dir(e, "dd", ST_DIR);
  ASSERT_GE(dd, 3);
  EXPECT_EQ(field(e, static_cast<u32>(dd), ENT_FIRST_CLUSTER), d);
  // Position 2 is "..", which must now hold the new parent's cluster; the entry "dd" itself still
  // points at the cluster of the moved directory.
  EXPECT_EQ(field(d, 2, ENT_FIRST_CLUSTER), e);
  EXPECT_EQ(get_num_files_in_dir(e), 4);
}

// ---- Open records, truncation, seeking ----

TEST_F(Ffs, OpenRecordsShareOneHeaderAndRemovalWaitsForTheLastClose) {
  const u32 f = file(kRoot, "f", 40000);
  const u32 first = field(kRoot, f, ENT_FIRST_CLUSTER);
  s32 a = -1, b = -1;
  ASSERT_EQ(open_file_internal(&a, kRoot, f, 1), FFS_SUCCESS);
  ASSERT_EQ(open_file_internal(&b, kRoot, f, 2), FFS_SUCCESS);
  EXPECT_EQ(ofile[a].fh, ofile[b].fh);
  EXPECT_EQ(ofile[a].fh->opencnt, 2);
  EXPECT_EQ(ofile[a].fh->size, 40000u);
  EXPECT_EQ(count_ofile(), 2);
  // Marked by hand as a removal would do. The first close leaves the entry in place because the
  // header is still in use; the last one removes the entry and frees its 3 clusters.
  ofile[a].fh->deleted = 1;
  free_ofile(a);
  EXPECT_EQ(find_file_dir(kRoot, "f", ST_FILE), static_cast<s32>(f));
  const s32 before = p_fs->free_clusters;
  free_ofile(b);
  EXPECT_EQ(find_file_dir(kRoot, "f", ST_FILE), -1);
  EXPECT_EQ(p_fs->free_clusters, before + 3);
  EXPECT_EQ(FAT_read(first), FAT_FREE);
  EXPECT_EQ(count_ofile(), 0);

  // Position 1 of the root is opened over and over to fill the table of 32 records. The 33rd open
  // fails and sets the id to -1.
  for (u32 i = 0; i < 32; ++i) {
    s32 id = -1;
    ASSERT_EQ(open_file_internal(&id, kRoot, 1, 0), FFS_SUCCESS);
  }
  s32 id = 0;
  EXPECT_EQ(open_file_internal(&id, kRoot, 1, 0), FFS_MAXOPEN);
  EXPECT_EQ(id, -1);
}

TEST_F(Ffs, Truncation) {
  const u32 f = file(kRoot, "f", 3 * 16384 + 5);
  const std::vector<u32> c = chainOf(field(kRoot, f, ENT_FIRST_CLUSTER));
  ASSERT_EQ(c.size(), 4u);
  s32 a = -1, b = -1;
  ASSERT_EQ(open_file_internal(&a, kRoot, f, 1), FFS_SUCCESS);
  ASSERT_EQ(open_file_internal(&b, kRoot, f, 1), FFS_SUCCESS);
  u32 rest = 0;
  // Shortening is refused while a second record has the file open. The output is still set, to
  // 0xFFFFFFFF, which means there is no cut-off chain.
  EXPECT_EQ(truncate_f_internal(a, 10, &rest), FFS_PERMISSIONERR);
  EXPECT_EQ(rest, 0xFFFFFFFFu);
  free_ofile(b);
  EXPECT_EQ(truncate_f_internal(a, 99999, &rest), FFS_SUCCESS);  // not shorter: nothing
  EXPECT_EQ(rest, 0xFFFFFFFFu);
  // 16385 bytes need 2 clusters, so the chain now ends at c[1], and the head of the cut-off part,
  // c[2], is handed back to the caller.
  EXPECT_EQ(truncate_f_internal(a, 16385, &rest), FFS_SUCCESS);
  EXPECT_EQ(rest, c[2]);
  EXPECT_EQ(FAT_read(c[1]), FAT_END);
  EXPECT_EQ(field(kRoot, f, ENT_SIZE), 16385u);
  EXPECT_EQ(field(kRoot, f, ENT_DATE), g_Now);
  EXPECT_EQ(truncate_f_internal(a, 0, &rest), FFS_SUCCESS);
  EXPECT_EQ(rest, c[0]);  // the whole chain
  EXPECT_EQ(field(kRoot, f, ENT_FIRST_CLUSTER), 0u);
  EXPECT_EQ(ofile[a].fh->first_cluster, 0u);
  EXPECT_EQ(ofile[a].fh->size, 0u);
}

TEST_F(Ffs, Seeking) {
  const u32 empty = file(kRoot, "e", 0);
  const u32 ten = file(kRoot, "t", 10);
  s32 e = -1, t = -1, d = -1;
  ASSERT_EQ(open_file_internal(&e, kRoot, empty, 0), FFS_SUCCESS);
  ASSERT_EQ(open_file_internal(&t, kRoot, ten, 0), FFS_SUCCESS);
  ASSERT_EQ(open_file_internal(&d, kRoot, 1, 0), FFS_SUCCESS);  // the root's own entry
  u32 size = 0, ptr = 0;
  // Seeking to one byte before the end of an empty file is not an error; the position stays at 0.
  EXPECT_EQ(_ffsSeekFile(e, 2, -1, &size, &ptr), FFS_SUCCESS);
  EXPECT_EQ(ptr, 0u);
  EXPECT_EQ(ofile[e].rwoffset, 0u);
  // The reported pointer is the requested 100, but the stored offset is held at the file size, 10.
  // The relative seek that follows starts from the stored value: 10 - 4 = 6.
  EXPECT_EQ(_ffsSeekFile(t, 0, 100, &size, &ptr), FFS_SUCCESS);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(ptr, 100u);
  EXPECT_EQ(ofile[t].rwoffset, 10u);
  EXPECT_EQ(_ffsSeekFile(t, 1, -4, nullptr, &ptr), FFS_SUCCESS);
  EXPECT_EQ(ptr, 6u);
  // In turn: an unknown origin, an id just past the 32 records, a record that was never opened,
  // and an open record that belongs to a directory.
  struct Case {
    s32 got, want;
  } cases[] = {
      {_ffsSeekFile(t, 3, 0, nullptr, nullptr), FFS_POSITIONERR},
      {_ffsSeekFile(32, 0, 0, nullptr, nullptr), FFS_INVALIDFID},
      {_ffsSeekFile(20, 0, 0, nullptr, nullptr), FFS_NOTOPENED},
      {_ffsSeekFile(d, 0, 0, nullptr, nullptr), FFS_NOTOPENED},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
  EXPECT_EQ(RtkSemConsume(TFS_FSS_SEM), RTK_OK);  // every way out gave it back
  RtkSemProduce(TFS_FSS_SEM);
  // Done last, because from here on the test has no drive selected.
  fs_set_drv(-1);
  EXPECT_EQ(_ffsSeekFile(t, 0, 0, nullptr, nullptr), FFS_MEDIAERR);
}

// ---- Checker ----

TEST_F(Ffs, CheckerRepairsWhatItFinds) {
  const u32 good = file(kRoot, "good", 20000);
  const u32 bad = file(kRoot, "bad", 100);
  const u32 badFirst = field(kRoot, bad, ENT_FIRST_CLUSTER);
  // First cluster out of range: size 0, no cluster; the check goes on.
  u32 s = 0, o = 0;
  find_location(kRoot, bad, &s, &o);
  ent_put32(getblk(static_cast<s32>(s), 1) + o, ENT_FIRST_CLUSTER, 4000);
  buf_modified(static_cast<s32>(s));
  // A chain longer than its size is cut at the size.
  const u32 long1 = file(kRoot, "long", 5);
  const u32 longFirst = field(kRoot, long1, ENT_FIRST_CLUSTER);
  // Five bytes need one cluster. Linking a second by hand makes the chain longer than the size
  // allows.
  const s32 extra = alloc_cluster(0);
  FAT_write(longFirst, static_cast<u16>(extra));
  FAT_write(static_cast<u32>(extra), FAT_END);
  fs_check_internal();
  EXPECT_EQ(field(kRoot, bad, ENT_SIZE), 0u);
  EXPECT_EQ(field(kRoot, bad, ENT_FIRST_CLUSTER), 0u);
  EXPECT_EQ(field(kRoot, good, ENT_SIZE), 20000u);
  EXPECT_EQ(FAT_read(longFirst), FAT_END);
  // The cluster no entry reaches any more is freed (the first one found).
  EXPECT_EQ(FAT_read(badFirst), FAT_FREE);
  // A second run is needed because the first one used its single free on the cluster of "bad"; the
  // cluster cut from "long" is picked up now.
  fs_check_internal();
  EXPECT_EQ(FAT_read(static_cast<u32>(extra)), FAT_FREE);
}

TEST_F(Ffs, CheckerRemovesADuplicateLastEntryAndABrokenDirectory) {
  file(kRoot, "same", 0);
  file(kRoot, "other", 0);
  file(kRoot, "same", 0);
  // The files sit at positions 3, 4 and 5. The later "same" goes, and the one at position 3 stays.
  fs_check_internal();
  EXPECT_EQ(get_num_files_in_dir(kRoot), 5);
  EXPECT_EQ(find_file_dir(kRoot, "same", ST_ANY), 3);

  const u32 d = mkdir(kRoot, "d");
  u32 s = 0, o = 0;
  find_location(d, 2, &s, &o);
  // The parent link should hold kRoot. With another cluster there the checker treats the directory
  // as broken, removes its entry and frees its cluster.
  ent_put32(getblk(static_cast<s32>(s), 1) + o, ENT_FIRST_CLUSTER, 1500);  // parent link elsewhere
  buf_modified(static_cast<s32>(s));
  fs_check_internal();
  EXPECT_EQ(find_file_dir(kRoot, "d", ST_ANY), -1);
  EXPECT_EQ(FAT_read(d), FAT_FREE);
}

// ---- Public entry points ----

TEST_F(Ffs, PublicEntryPointsAnswerTheirFixedCodes) {
  VOL_INFO v;
  DIR_ENTRY de;
  u32 u = 0;
  // 77 is a marker: ffsGetDrv fails and must leave the output alone.
  s32 drv = 77;
  char path[64];
  // These calls touch neither the volume nor the records. ffsSeekFile is the odd one, as it gives
  // back the id it was passed, 17.
  struct Case {
    s32 got, want;
  } cases[] = {
      {ffsFormatVol(0), FFS_MEDIAERR},   {ffsMountVol(0), FFS_MEDIAERR},      {ffsSetDrv(0), FFS_MEDIAERR},
      {ffsCheck(0), FFS_MEDIAERR},       {ffsUmountVol(0), FFS_SUCCESS},      {ffsSyncVol(), FFS_SUCCESS},
      {ffsGetDrv(&drv), FFS_ERROR},      {ffsGetVolInfo(0, &v), FFS_MEDIAERR}, {ffsGetFileSize("a", &u), FFS_MEDIAERR},
      {ffsCreateDir("a", 0), FFS_MEDIAERR}, {ffsOpenDir(&u, "a"), FFS_MEDIAERR}, {ffsReadDir(0, &de), FFS_MEDIAERR},
      {ffsRewindDir(0), FFS_MEDIAERR},   {ffsCloseDir(0), FFS_MEDIAERR},      {ffsRemoveDir("a"), FFS_MEDIAERR},
      {ffsChangeDir("a"), FFS_MEDIAERR}, {ffsPwd(path), FFS_MEDIAERR},        {ffsSeekFile(17, 0, 5, &u), 17},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
  EXPECT_EQ(drv, 77);
}

TEST_F(Ffs, AttributesAndFileCountsGoThroughTheGenericLayer) {
  const std::pair<u32, u32> modes[] = {{FM_NORMAL, 0x006}, {FM_READONLY, 0x004}, {FM_HIDDEN, 0x107},
                                       {FM_SYSTEM, 0x407}, {FM_ARCHIVE, 0x207},  {FM_DRM, 0x010},
                                       {2, 0x707}};
  // The log is cleared on each round, so the size check proves exactly one chmod per call.
  for (auto [flag, mode] : modes) {
    g_Chmods.clear();
    EXPECT_EQ(ffsChangeFileAttr("/app/x", flag), FFS_SUCCESS);
    ASSERT_EQ(g_Chmods.size(), 1u);
    EXPECT_EQ(g_Chmods[0].second, mode) << flag;
  }
  // The result depends on the error number: 22 becomes FFS_INVALIDPATH, while 25 falls through to
  // FFS_ERROR.
  g_ChmodResult = -1;
  g_Errno = 22;
  EXPECT_EQ(ffsChangeFileAttr("/app/x", FM_DRM), FFS_INVALIDPATH);
  g_Errno = 25;
  EXPECT_EQ(ffsChangeFileAttr("/app/x", FM_DRM), FFS_ERROR);

  g_Names = {"a", "b", "c"};
  // The function adds to the caller's counter, so 5 plus three names gives 8. A caller has to zero
  // it first to get a plain count.
  u16 count = 5;  // not cleared first
  EXPECT_EQ(ffsGetNumOfFiles(nullptr, &count, 1), FFS_SUCCESS);
  EXPECT_EQ(count, 8);
  ASSERT_EQ(g_Stats.size(), 3u);
  EXPECT_EQ(g_Stats[0].substr(g_Stats[0].size() - 2), "/a");
  g_Next = 0;
  // The second path fails this time. The count stops at 1, since "a" was counted before the error
  // and is not taken back.
  g_StatFails = g_Stats[1];
  g_Errno = 22;
  count = 0;
  EXPECT_EQ(ffsGetNumOfFiles(nullptr, &count, 1), FFS_INVALIDPATH);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ffsGetNumOfFiles(nullptr, &count, 200), FFS_INVALIDPATH);
}

}  // namespace
