/*
 * Runs the flash file system through its file calls and compares the results with the volume's own
 * tables: sizes, sector numbers, sequence number, quota and wear counts. Tests open files by name,
 * change them through the descriptor, and often remount before reading back, so that the contents
 * must come from the flash and not from the cache. The descriptor is also the index into FilesFFS,
 * which lets a test reach the file's common record behind an open file. Calls below the file layer
 * need the volume lock or the global Flash set first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ffsrig.h"
#include "tff0glob.h"

namespace {

// Each test boots its own volume, so file names and counters do not carry over. A failed boot
// skips the test body, but TearDown still runs.
class FfsFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ffsr_Boot()); }
  void TearDown() override { ffsr_Shutdown(); }
};

TEST_F(FfsFile, WriteReadBackAfterRemount) {
  int fd = ffsr_Open("a.txt", O_CREAT_FFS | O_RDWR_FFS);
  ASSERT_GE(fd, 0);
  std::string data(1000, 'x');
  // The pattern repeats every 26 bytes, which does not divide the 256 byte sector, so a sector
  // read back in the wrong place shows up as a difference.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(ffsr_Write(fd, data.data(), 1000), 1000);
  EXPECT_EQ(ffsr_Close(fd), 0);
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("a.txt", &got));
  EXPECT_EQ(got, data);
  ASSERT_EQ(ffsr_Remount(), 1);
  ASSERT_TRUE(ffsr_ReadAll("a.txt", &got));
  EXPECT_EQ(got, data);
}

}  // namespace

namespace {

// FlashIoctl is called here below the file calls, so the volume lock is taken around it by hand.
s32 ioctl(int fd, s32 code) {
  FfsLockVolume(ffsr_Volume());
  s32 r = FlashIoctl(&FilesFFS[fd], code);
  FfsUnlockVolume(ffsr_Volume());
  return r;
}

// The descriptor must be open, since the path goes through its handle. The record belongs to the
// file, so two descriptors on one file see the same size and sectors.
FCOM_T& comm(int fd) { return FilesFFS[fd].handle->entry.file.comm->entry.comm; }

TEST_F(FfsFile, OpenRules) {
  int w = ffsr_Open("f", O_CREAT_FFS | O_WRONLY_FFS);
  ASSERT_GE(w, 0);
  ASSERT_EQ(ffsr_Write(w, "abc", 3), 3);
  EXPECT_EQ(ffsr_Open("f", O_RDWR_FFS), -1);  // a second writer
  EXPECT_EQ(ffsr_Errno(), FFS_EACCES);
  // The file also has a writer at this point, yet the error is EEXIST and not EACCES: with O_EXCL
  // the existing name decides.
  EXPECT_EQ(ffsr_Open("f", O_CREAT_FFS | O_EXCL_FFS | O_WRONLY_FFS), -1);
  EXPECT_EQ(ffsr_Errno(), FFS_EEXIST);
  EXPECT_EQ(ioctl(w, FFS_GET_FL), 1);
  int r = ffsr_Open("f", O_RDONLY_FFS);  // a reader alongside the writer
  ASSERT_GE(r, 0);
  EXPECT_EQ(ioctl(r, FFS_GET_FL), 2);  // the file is open for reading and writing
  EXPECT_EQ(ffsr_Close(w), 0);
  EXPECT_EQ(ffsr_Close(r), 0);
  // O_TRUNC with a read-only open leaves the contents.
  r = ffsr_Open("f", O_RDONLY_FFS | O_TRUNC_FFS);
  ASSERT_GE(r, 0);
  EXPECT_EQ(ffsr_Close(r), 0);
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("f", &got));
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(ffsr_Open("missing", O_RDONLY_FFS), -1);
  EXPECT_EQ(ffsr_Errno(), FFS_ENOENT);
  // No directory "a" exists here, but the answer is EINVAL and not ENOENT.
  EXPECT_EQ(ffsr_Open("a/../b", O_CREAT_FFS | O_WRONLY_FFS), -1);
  EXPECT_EQ(ffsr_Errno(), FFS_EINVAL);
  EXPECT_EQ(ffsr_Open("..", O_CREAT_FFS | O_WRONLY_FFS), -1);
  EXPECT_EQ(ffsr_Errno(), FFS_EINVAL);
}

TEST_F(FfsFile, PositionsAtSectorEndsAndBeyond) {
  int fd = ffsr_Open("p", O_CREAT_FFS | O_RDWR_FFS);
  ASSERT_GE(fd, 0);
  std::string sect(256, 's');
  ASSERT_EQ(ffsr_Write(fd, sect.data(), 256), 256);
  // The write ended exactly on a sector end and no next sector has been taken, so there is no
  // sector to point to. 0xFFFF stands for that in the position and in the file's end.
  EXPECT_EQ(FilesFFS[fd].curr_ptr.sector, 0xFFFF);
  EXPECT_EQ(comm(fd).one_past_last.sector, 0xFFFF);
  u16 first = comm(fd).frst_sect;
  ASSERT_EQ(ffsr_Write(fd, "t", 1), 1);  // a new sector
  EXPECT_NE(comm(fd).last_sect, first);
  EXPECT_EQ(comm(fd).one_past_last.offset, 1);
  // The end is at 256 + 1 = 257, so 100 beyond it is 357. The seek alone does not grow the file;
  // the next write does, and the bytes 257 to 356 read as zeros.
  EXPECT_EQ(ffsr_Lseek(fd, 100, 2), 357);
  ASSERT_EQ(ffsr_Write(fd, "u", 1), 1);
  EXPECT_EQ(comm(fd).size, 358u);
  EXPECT_EQ(ffsr_Lseek(fd, -1, 0), -1);
  EXPECT_EQ(ffsr_Errno(), FFS_EINVAL);
  // 358 - 400 would be -42, before the start of the file, so the seek is refused.
  EXPECT_EQ(ffsr_Lseek(fd, -400, 2), -1);
  EXPECT_EQ(ffsr_Lseek(fd, 0, 2), 358);
  EXPECT_EQ(ioctl(fd, FFS_FTELL), 358);
  EXPECT_EQ(ioctl(fd, FFS_FEOF), 1);
  EXPECT_EQ(ffsr_Close(fd), 0);
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("p", &got));
  EXPECT_EQ(got, sect + "t" + std::string(100, '\0') + "u");
}

TEST_F(FfsFile, TruncateBelowReaderAndRemoveWhileOpen) {
  int w = ffsr_Open("t", O_CREAT_FFS | O_WRONLY_FFS);
  std::string d(1000, 'd');
  ASSERT_EQ(ffsr_Write(w, d.data(), 1000), 1000);
  ASSERT_EQ(ffsr_Close(w), 0);
  FlashGlob* v = ffsr_Volume();
  // Taken while the file exists: its 1000 bytes occupy four sectors of 256. The counts below are
  // relative to this.
  u32 used = v->used_sects, freeEnt = v->free_ent;
  int r = ffsr_Open("t", O_RDONLY_FFS);
  char buf[900];
  ASSERT_EQ(ffsr_Read(r, buf, 900), 900);
  w = ffsr_Open("t", O_WRONLY_FFS);
  ASSERT_EQ(ffsr_Ftruncate(w, 300), 0);
  // The reader's position stays at 900 although the file now ends at 300. That gives an empty
  // read, not an error.
  EXPECT_EQ(ffsr_Read(r, buf, 10), 0);  // beyond the end now
  EXPECT_EQ(ffsr_Lseek(r, 295, 0), 295);
  EXPECT_EQ(ffsr_Read(r, buf, 10), 5);
  ASSERT_EQ(ffsr_Close(w), 0);
  // Removed while open: the reader still reads; the last close frees it.
  ASSERT_EQ(ffsr_Unlink("t"), 0);
  EXPECT_EQ(ffsr_Open("t", O_RDONLY_FFS), -1);
  EXPECT_EQ(ffsr_Lseek(r, 0, 0), 0);
  EXPECT_EQ(ffsr_Read(r, buf, 900), 300);
  // 300 bytes need two of the four sectors, so the truncation gave back two. The unlink has freed
  // nothing yet, because the reader still holds the file.
  EXPECT_EQ(v->used_sects, used - 2);
  EXPECT_EQ(ffsr_Close(r), 0);
  EXPECT_EQ(v->used_sects, used - 4);
  // Two entries come back: the file's own and its common record.
  EXPECT_EQ(v->free_ent, freeEnt + 2);
  ASSERT_EQ(ffsr_Remount(), 1);
  EXPECT_EQ(ffsr_List(), "");
}

// Where two contents part: empty when equal.
std::string Difference(const std::string& got, const std::string& want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  // A content that is only the beginning of the other one is not equal. It is reported at the
  // shorter length with 00 for the missing byte: "ab" against "abc" differs at 2, 00 for 63.
  if (i == got.size() && i == want.size()) return "";
  char a_Buf[96];
  std::snprintf(a_Buf, sizeof a_Buf, "sizes %zu and %zu, first difference at %zu: %02X for %02X", got.size(),
                want.size(), i, i < got.size() ? u8(got[i]) : 0u, i < want.size() ? u8(want[i]) : 0u);
  return a_Buf;
}

// Growing a file by thousands of bytes pushes its old last sector out of
// the cache, which moves it; the extending record keeps its place.
TEST_F(FfsFile, ExtensionThroughAnOpenRecordKeepsTheRecordOnItsFile) {
  struct Case {
    u32 acc;
    u32 length;
  };
  // The lengths take 12 and 48 sectors. The last case extends through a read-only descriptor,
  // which ftruncate accepts.
  for (const Case& k : {Case{O_RDWR_FFS, 3000}, Case{O_RDWR_FFS, 12045}, Case{O_RDONLY_FFS, 12045}}) {
    SCOPED_TRACE(testing::Message() << "access " << k.acc << " length " << k.length);
    int fd = ffsr_Open("f", O_CREAT_FFS | O_TRUNC_FFS | O_WRONLY_FFS);
    ASSERT_EQ(ffsr_Write(fd, "A", 1), 1);
    ASSERT_EQ(ffsr_Close(fd), 0);
    fd = ffsr_Open("f", k.acc);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ffsr_Ftruncate(fd, k.length), 0);
    std::string want = "A" + std::string(k.length - 1, '\0');
    std::string got(171, 'x');
    ASSERT_EQ(ffsr_Read(fd, got.data(), 171), 171);
    EXPECT_EQ(Difference(got, want.substr(0, 171)), "");
    if (k.acc == O_RDWR_FFS) {
      ASSERT_EQ(ffsr_Write(fd, "BC", 2), 2);
      // The read left the position at 171, so the two bytes must land there and nowhere else, even
      // though the extension happened in between.
      want.replace(171, 2, "BC");
    }
    ASSERT_EQ(ffsr_Close(fd), 0);
    ASSERT_TRUE(ffsr_ReadAll("f", &got));
    EXPECT_EQ(Difference(got, want), "");
    ASSERT_EQ(ffsr_Remount(), 1);
    ASSERT_TRUE(ffsr_ReadAll("f", &got));
    EXPECT_EQ(Difference(got, want), "") << "after a remount";
  }
}

TEST_F(FfsFile, RenameOntoAnExistingNameIsRefused) {
  for (const char* n : {"a", "b"}) {
    int fd = ffsr_Open(n, O_CREAT_FFS | O_WRONLY_FFS);
    // Each file holds its own name, so the contents show later which file ended up under which
    // name.
    ASSERT_EQ(ffsr_Write(fd, n, 1), 1);
    ASSERT_EQ(ffsr_Close(fd), 0);
  }
  // The second round renames "a" onto itself, which is refused like any other existing name.
  for (const char* n : {"b", "a"}) {
    EXPECT_EQ(ffsr_Rename("a", n), -1) << n;
    EXPECT_EQ(ffsr_Errno(), FFS_EEXIST) << n;
  }
  // The new name exists too, but the missing old name decides the error.
  EXPECT_EQ(ffsr_Rename("missing", "b"), -1);
  EXPECT_EQ(ffsr_Errno(), FFS_ENOENT);
  EXPECT_EQ(ffsr_Rename("a", "c"), 0);
  ASSERT_EQ(ffsr_Remount(), 1);
  EXPECT_EQ(ffsr_List(), "b;c;");
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("b", &got));
  EXPECT_EQ(got, "b");
  ASSERT_TRUE(ffsr_ReadAll("c", &got));
  EXPECT_EQ(got, "a");
}

// The sectors a write or an extension adds must all fit into the free
// quota of the file's directory, or nothing is stored.
TEST_F(FfsFile, GrowthBeyondTheQuotaIsRefusedBeforeAnythingIsStored) {
  FlashGlob* v = ffsr_Volume();
  ASSERT_TRUE(v->quota_enabled);
  int fd = ffsr_Open("q", O_CREAT_FFS | O_RDWR_FFS);
  ASSERT_EQ(ffsr_Write(fd, "0123456789", 10), 10);  // one sector
  FDIR_T& root = FfsRootDir(v)->entry.dir;
  // The quota counts bytes in whole sectors, so the ten bytes already stored use 256 and there is
  // room for 512 more.
  root.max_q = root.used + 2 * 256;  // room for two more
  root.free = 2 * 256;
  std::string x(800, 'x');
  struct Step {
    bool truncate;
    u32 length;
    s32 result;
    u32 size;
  };
  // A refused write answers the bytes written so far: none.
  for (const Step& k : {Step{false, 800, 0, 10}, Step{true, 2000, -1, 10}, Step{false, 500, 500, 510}}) {
    SCOPED_TRACE(testing::Message() << (k.truncate ? "ftruncate " : "write ") << k.length);
    tffsal_SetErrno(0);
    s32 r = k.truncate ? ffsr_Ftruncate(fd, k.length) : ffsr_Write(fd, x.data(), k.length);
    EXPECT_EQ(r, k.result);
    EXPECT_EQ(ffsr_Errno(), k.size == 10 ? FFS_ENOMEM : 0);
    EXPECT_EQ(comm(fd).size, k.size);
  }
  EXPECT_EQ(ffs_DirFree(FfsRootDir(v)), 256u);
  ASSERT_EQ(ffsr_Close(fd), 0);
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("q", &got));
  EXPECT_EQ(got, "0123456789" + x.substr(0, 500));
}

TEST_F(FfsFile, CloseOfAWrittenFileCommits) {
  int fd = ffsr_Open("c", O_CREAT_FFS | O_WRONLY_FFS);
  // Read after the open, because creating the file commits by itself.
  u32 seq = ffsr_Volume()->seq_num;
  ASSERT_EQ(ffsr_Write(fd, "x", 1), 1);
  EXPECT_EQ(ffsr_Volume()->seq_num, seq);  // only the cache changed
  ASSERT_EQ(ffsr_Close(fd), 0);
  EXPECT_EQ(ffsr_Volume()->seq_num, seq + 1);
  fd = ffsr_Open("c", O_RDONLY_FFS);
  ASSERT_EQ(ffsr_Close(fd), 0);
  EXPECT_EQ(ffsr_Volume()->seq_num, seq + 1);  // nothing written, nothing owed
}

TEST_F(FfsFile, PreallocatedFileIsWrittenInPlace) {
  FILE_FFS* f = &FilesFFS[0];
  FlashGlob* v = ffsr_Volume();
  FfsLockVolume(v);
  // The file is created directly in record 0, so the calls below use descriptor 0. The 600 bytes
  // asked for are rounded up to three sectors, 768 bytes.
  ASSERT_EQ(FlashIoctl(f, FFS_CREATN, "pre", 0x1C0u, 600u, FfsRootDir(v)), 0);
  FfsUnlockVolume(v);
  FCOM_T& c = comm(0);
  EXPECT_EQ(c.size, 768u);
  EXPECT_TRUE(c.mode & FFS_MODE_PREALLOC);
  u16 first = c.frst_sect;
  u32 seq = v->seq_num;
  std::string d(768, 'p');
  ASSERT_EQ(ffsr_Write(0, d.data(), 768), 768);
  EXPECT_EQ(ffsr_Write(0, "q", 1), 0);  // it never grows
  EXPECT_EQ(ffsr_Errno(), FFS_ENOSPC);
  // Ten bytes beyond the end is refused here, while an ordinary file allows such a seek.
  EXPECT_EQ(ffsr_Lseek(0, 10, 2), -1);
  EXPECT_EQ(ffsr_Close(0), 0);
  EXPECT_EQ(v->seq_num, seq);  // its sectors alone were written
  ASSERT_EQ(ffsr_Remount(), 1);
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("pre", &got));
  EXPECT_EQ(got, d);
  int fd = ffsr_Open("pre", O_RDONLY_FFS);
  EXPECT_EQ(comm(fd).frst_sect, first);  // programmed where it was taken
  ffsr_Close(fd);
}

TEST_F(FfsFile, CacheRenumbersMovedSectors) {
  FlashGlob* v = ffsr_Volume();
  int fd = ffsr_Open("k", O_CREAT_FFS | O_RDWR_FFS);
  std::string d(256, 'a');
  ASSERT_EQ(ffsr_Write(fd, d.data(), 256), 256);
  ASSERT_EQ(ffsr_Fsync(fd), 0);
  u16 s = comm(fd).frst_sect;  // written in place: keeps its number
  ASSERT_EQ(ffsr_Lseek(fd, 0, 0), 0);
  ASSERT_EQ(ffsr_Write(fd, "b", 1), 1);
  ASSERT_EQ(ffsr_Fsync(fd), 0);
  u16 moved = comm(fd).frst_sect;
  EXPECT_NE(moved, s);  // a changed sector goes to a new one
  Flash = v;
  CacheEntry* e = nullptr;
  // The cache must know the sector by its new number. The entry obtained is handed back with
  // FreeSector below.
  EXPECT_EQ(GetSector(&v->cache, moved, 0, nullptr, &e), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->sector[0], 'b');
  FreeSector(&e, &v->cache);
  // The old copy is not free again: it stays dirty until its block is erased.
  EXPECT_EQ(v->sect_tbl[s].prev, SECT_DIRTY);
  ffsr_Close(fd);
}

TEST_F(FfsFile, WriteThatRunsOutOfRoomReturnsWhatItWrote) {
  int fd = ffsr_Open("full", O_CREAT_FFS | O_WRONLY_FFS);
  std::string d(64 * 1024, 'z');
  s32 total = 0;
  // Twenty rounds would be 1280 KB, more than the whole volume of 3584 sectors (896 KB), so a
  // short write must come before the loop ends.
  for (int i = 0; i < 20; ++i) {
    s32 r = ffsr_Write(fd, d.data(), static_cast<u32>(d.size()));
    ASSERT_GE(r, 0);
    total += r;
    if (r < static_cast<s32>(d.size())) break;
  }
  EXPECT_GT(total, 600 * 1024);
  EXPECT_LT(total, 20 * 64 * 1024);
  EXPECT_EQ(ffsr_Close(fd), 0);
  ASSERT_EQ(ffsr_Remount(), 1);
  std::string got;
  ASSERT_TRUE(ffsr_ReadAll("full", &got));
  EXPECT_EQ(got.size(), static_cast<size_t>(total));
  EXPECT_EQ(got, std::string(got.size(), 'z'));
}

TEST_F(FfsFile, EraseSetPrefersLaggingBlocks) {
  FlashGlob* v = ffsr_Volume();
  // FlashChooseEraseSet takes no volume argument and works on this one.
  Flash = v;
  // Give two full blocks dirty sectors; the less dirty one lags by 15.
  v->high_wear = 20;
  // With every block at the highest wear none lags, so at first only the number of dirty sectors
  // counts.
  for (u32 b = 0; b < v->num_blocks; ++b) v->blocks[b].wear_count = 20;
  auto full = [&](u32 b, u16 used) {
    // Starts at + 1 to leave out the header sector. Of the 255 others, 10 used leave 245 dirty,
    // and 200 used leave 55.
    for (u32 s = b * 256 + 1; s < (b + 1) * 256; ++s) v->sect_tbl[s].prev = SECT_DIRTY;
    v->blocks[b].used_sects = used;
  };
  u32 head = v->free_sect / 256;
  // Keeps both blocks away from the one where the free list begins.
  u32 x = head == 5 ? 7 : 5, y = head == 9 ? 11 : 9;
  for (u32 b = 0; b < v->num_blocks; ++b) {
    // The block chosen so far gets few dirty sectors, so that it cannot win again.
    if (v->erase_set[0] == static_cast<s32>(b)) v->blocks[b].used_sects = 250;
  }
  full(x, 10);
  full(y, 200);
  FlashChooseEraseSet(1);
  EXPECT_EQ(v->erase_set[0], static_cast<s32>(x));
  v->blocks[y].wear_count = 5;  // lags by exactly 15
  FlashChooseEraseSet(1);
  EXPECT_EQ(v->erase_set[0], static_cast<s32>(y));
  FlashChooseEraseSet(0);  // without wear levelling the dirtiest wins
  EXPECT_EQ(v->erase_set[0], static_cast<s32>(x));
  // The tables were changed by hand and no longer describe the flash.
  ffsr_Remount(false);
}

}  // namespace
