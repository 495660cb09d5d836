// The POSIX-style calls: paths, records, directories, streams, the current
// directory, quotas and volume commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ffsrig.h"
#include "tff0glob.h"

namespace {

using tffs::errnoFFS;
using tffs::openFFS;
using tffs::closeFFS;
using tffs::readFFS;
using tffs::writeFFS;
using tffs::lseekFFS;
using tffs::fstat;
using tffs::ftruncate;
using tffs::sync;
using tffs::access;
using tffs::chmod;
using tffs::stat;
using tffs::unlink;
using tffs::renameFFS;
using tffs::link;
using tffs::mkdir;
using tffs::mkdir_min_max;
using tffs::rmdir;
using tffs::chdir;
using tffs::getcwd;
using tffs::opendir;
using tffs::readdir;
using tffs::rewinddir;
using tffs::closedir;
using tffs::sortdir;
using tffs::mount;
using tffs::unmount;
using tffs::format;
using tffs::vstat;
using tffs::vclean;
using tffs::need_recycle;
using tffs::disable_sync;
using tffs::enable_sync;
using tffs::fdopenFFS;
using tffs::filenoFFS;
using tffs::feofFFS;
using tffs::ferrorFFS;
using tffs::setvbufFFS;
using tffs::DIR;
using tffs::dirent;
using tffs::DirEntry;

// No truncation here: an open with these flags keeps what the file holds, and Put adds O_TRUNC_FFS
// where old contents have to go.
constexpr u32 kCreate = O_CREAT_FFS | O_RDWR_FFS;

// Each test runs on its own booted rig. A failed boot is a fatal failure in SetUp, so gtest skips
// the test body but still runs TearDown.
class FfsPosix : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ffsr_Boot()); }
  void TearDown() override { ffsr_Shutdown(); }

  // Replaces the file's contents. The close comes first in the final condition, so the record is
  // given back even after a short write; success needs both a full write and a clean close. Empty
  // data is fine: 0 bytes written equals size 0.
  static bool Put(const char* path, const std::string& data) {
    int fd = openFFS(path, kCreate | O_TRUNC_FFS, 0x1C0);
    if (fd < 0) return false;
    bool ok = writeFFS(fd, data.data(), static_cast<u32>(data.size())) ==
              static_cast<s32>(data.size());
    return closeFFS(fd) == 0 && ok;
  }
  // A failed open comes back as its error number in brackets, "<2>" for a missing file, so a
  // failed comparison shows the reason. A read error ends the loop just as the end of the file
  // does and leaves the string short.
  static std::string Get(const char* path) {
    int fd = openFFS(path, O_RDONLY_FFS);
    if (fd < 0) return "<" + std::to_string(errnoFFS()) + ">";
    std::string s;
    char buf[300];
    for (s32 n; (n = readFFS(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    closeFFS(fd);
    return s;
  }
  // Sorted, so expectations don't depend on the order in which the stream delivers entries; a test
  // of that order has to read the stream itself. A failed opendir yields one "<error>" name.
  static std::vector<std::string> List(const char* dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir);
    if (d == nullptr) return {"<" + std::to_string(errnoFFS()) + ">"};
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Result and error number of a call, with the error number cleared first.
  template <typename F>
  static std::pair<s64, s32> Call(F f) {
    // Without this, a number left by an earlier failure could satisfy an expected error, and R(0,
    // 0) could not show that a successful call set none.
    tffsal_SetErrno(0);
    s64 r = f();
    return {r, errnoFFS()};
  }
};

using R = std::pair<s64, s32>;

// The same name "f" exists at two levels with different contents, so a path resolved to the wrong
// level returns the wrong text instead of failing.
TEST_F(FfsPosix, PathsResolveThroughDotsDotDotsAndRepeatedSlashes) {
  ASSERT_EQ(mkdir("app/d", 0x1FF), 0);
  ASSERT_TRUE(Put("app/f", "top"));
  ASSERT_TRUE(Put("/app/d/f", "inner"));
  EXPECT_EQ(Get("app/./d/../f"), "top");
  EXPECT_EQ(Get("app//d///f"), "inner");
  // The ".." steps from the volume's root to the level of volume names, which is why "app" has to
  // follow it again.
  EXPECT_EQ(Get("/app/../app/d/./f"), "inner");
  EXPECT_EQ(Get("./app/f"), "top");
  std::string longName(256, 'n');
  struct Case {
    const char* what;
    std::function<s64()> call;
    R want;
  };
  // Every case has to fail, so none leaves a record open or changes app/f for the next. Calls that
  // return a pointer are mapped to 0 or -1 to fit the common result. Null is reported differently
  // by kind: 14 for a file path, 20 for a directory name.
  const Case cases[] = {
      {"open of a volume name", [] { return openFFS("app", O_RDONLY_FFS); }, R{-1, 2}},
      {"stat of /", [] { struct stat st; return tffs::stat("/", &st); }, R{-1, 22}},
      {"unknown volume", [] { return openFFS("/nothing/f", O_RDONLY_FFS); }, R{-1, 6}},
      {"missing file", [] { return openFFS("app/none", O_RDONLY_FFS); }, R{-1, 2}},
      {"file as a directory", [] { return openFFS("app/f/x", kCreate); }, R{-1, 20}},
      {"256 characters", [&] { return openFFS(("app/" + longName).c_str(), kCreate); }, R{-1, 38}},
      {"null path", [] { return openFFS(nullptr, O_RDONLY_FFS); }, R{-1, 14}},
      {"null directory name", [] { return opendir(nullptr) ? 0 : -1; }, R{-1, 20}},
      {"trailing / on a file", [] { return unlink("app/f/"); }, R{-1, 22}},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.call), c.want) << c.what;
  // Counterpart of the 256-character case above: 255 characters is the longest component accepted.
  std::string name255(255, 'm');
  EXPECT_TRUE(Put(("app/" + name255).c_str(), "x"));
}

TEST_F(FfsPosix, StatOfTheVolumeAndTheRootListing) {
  struct stat st {};
  ASSERT_EQ(tffs::stat("app", &st), 0);
  // Only the directory bit is tested for the volume, while the file's mode below is compared
  // whole: it is exactly the 0x1C0 given by Put, with no type bit.
  EXPECT_EQ(st.st_mode & 0x4000, 0x4000);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_TRUE(Put("app/f", "12345"));
  ASSERT_EQ(tffs::stat("/app/f", &st), 0);
  EXPECT_EQ(st.st_mode, 0x1C0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(List("/"), std::vector<std::string>{"app"});
  EXPECT_EQ(List("app"), std::vector<std::string>{"f"});
}

// 19 files and one directory stream use up all 20 records. The next request of either kind is then
// refused, but with different numbers: 24 from openFFS, 12 from opendir.
TEST_F(FfsPosix, TwentyRecordsAreSharedByFilesAndStreams) {
  std::vector<int> fds;
  for (int i = 0; i < 19; ++i) {
    fds.push_back(openFFS(("app/f" + std::to_string(i)).c_str(), kCreate, 0x1C0));
    ASSERT_GE(fds.back(), 0);
  }
  DIR* d = opendir("app");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Call([] { return openFFS("app/x", kCreate, 0x1C0); }), R(-1, 24));
  EXPECT_EQ(Call([] { return opendir("app") ? 0 : -1; }), R(-1, 12));
  ASSERT_EQ(closeFFS(fds[3]), 0);
  // Relies on records being handed out from 0 upwards, so that fds[3] is 3. Closing it again gives
  // 9, and the next open gets the same number back because it is the only free one.
  EXPECT_EQ(Call([] { return closeFFS(3); }), R(-1, 9));
  int fd = openFFS("app/x", kCreate, 0x1C0);
  EXPECT_EQ(fd, 3);
  EXPECT_EQ(closedir(d), 0);
  EXPECT_EQ(Call([&] { return closedir(d); }), R(-1, 9));
}

TEST_F(FfsPosix, TransfersAndPositions) {
  ASSERT_TRUE(Put("app/a", "abc"));
  int fd = openFFS("app/a", O_RDWR_FFS);
  ASSERT_GE(fd, 0);
  char buf[4] = {};
  // Plants a pushed-back byte directly in the record. Neither the empty read nor the one refused
  // for its null buffer may consume it.
  FilesFFS[fd].hold_char = 'Z';
  EXPECT_EQ(readFFS(fd, buf, 0), 0);
  EXPECT_EQ(FilesFFS[fd].hold_char, 'Z');  // untouched
  EXPECT_EQ(Call([&] { return readFFS(fd, nullptr, 2); }), R(-1, 14));
  // The failure is kept in the record as well as in the task's error number, and ferrorFFS reports
  // it from there.
  EXPECT_EQ(FilesFFS[fd].errcode, 14);
  EXPECT_EQ(ferrorFFS(fdopenFFS(fd, "r")), 14);
  EXPECT_EQ(readFFS(fd, buf, 4), 4);  // the held byte first, counted
  EXPECT_EQ(std::string(buf, 4), "Zabc");
  // The read got all 4 bytes it asked for, yet the end is already reported, because the position
  // has reached the file's length of 3.
  EXPECT_EQ(feofFFS(&FilesFFS[fd]), 1);
  // Whence 2 counts from the end, so this returns the size; whence 0 counts from the start, where
  // -1 would lie before the file.
  EXPECT_EQ(lseekFFS(fd, 0, 2), 3);
  EXPECT_EQ(Call([&] { return lseekFFS(fd, -1, 0); }), R(-1, 22));
  EXPECT_EQ(Call([&] { return ftruncate(fd, -1); }), R(-1, 22));
  EXPECT_EQ(filenoFFS(&FilesFFS[fd]), fd);
  EXPECT_EQ(Call([&] { return setvbufFFS(&FilesFFS[fd], nullptr, 0, 10); }), R(-1, 22));
  EXPECT_EQ(closeFFS(fd), 0);
  ASSERT_EQ(mkdir("app/d", 0x1FF), 0);
  // A directory can be opened for reading only. Its record serves fstat and closeFFS, while seeks
  // and reads give 21.
  int dfd = openFFS("app/d", O_RDONLY_FFS);
  ASSERT_GE(dfd, 0);
  EXPECT_EQ(Call([&] { return lseekFFS(dfd, 0, 0); }), R(-1, 21));
  EXPECT_EQ(Call([&] { return readFFS(dfd, buf, 1); }), R(-1, 21));
  EXPECT_EQ(Call([] { return openFFS("app/d", O_WRONLY_FFS); }), R(-1, 21));
  struct stat st {};
  EXPECT_EQ(fstat(dfd, &st), 0);
  // 0x4000 for a directory plus the 0x1FF passed to mkdir.
  EXPECT_EQ(st.st_mode, 0x41FF);
  EXPECT_EQ(closeFFS(dfd), 0);
  EXPECT_EQ(Call([] { return rmdir("app/d"); }), R(0, 0));  // the open record was let go
}

TEST_F(FfsPosix, RenameChecksTheOldNameFirstAndIdenticalNamesDoNothing) {
  // Identical names succeed only if the file exists: the same call gives 2 here and 0 once app/a
  // has been created.
  EXPECT_EQ(Call([] { return renameFFS("app/a", "app/a"); }), R(-1, 2));
  ASSERT_TRUE(Put("app/a", "1"));
  ASSERT_TRUE(Put("app/b", "2"));
  EXPECT_EQ(renameFFS("app/a", "app/a"), 0);
  // An existing target is refused with 17, not replaced as POSIX rename would do.
  EXPECT_EQ(Call([] { return renameFFS("app/a", "app/b"); }), R(-1, 17));
  ASSERT_EQ(mkdir("app/d", 0x1FF), 0);
  ASSERT_EQ(mkdir("app/d/e", 0x1FF), 0);
  // Moving a directory below itself would cut the subtree off from the root, so it is refused at
  // any depth: here two levels down, next directly inside.
  EXPECT_EQ(Call([] { return renameFFS("app/d", "app/d/e/x"); }), R(-1, 22));
  EXPECT_EQ(Call([] { return renameFFS("app/d", "app/d/y"); }), R(-1, 22));
  EXPECT_EQ(renameFFS("app/a", "app/d/e/a2"), 0);
  EXPECT_EQ(Get("app/d/e/a2"), "1");
  EXPECT_EQ(renameFFS("app/d", "app/dd"), 0);
  EXPECT_EQ(Get("app/dd/e/a2"), "1");
  EXPECT_EQ(List("app"), (std::vector<std::string>{"b", "dd"}));
  // Both moves must also hold after a remount, not just in the tables in RAM.
  ASSERT_EQ(ffsr_Remount(), 1);
  EXPECT_EQ(Get("/app/dd/e/a2"), "1");
}

TEST_F(FfsPosix, DirectoriesRemovedOnlyWhenEmptyClosedAndNobodysCurrent) {
  ASSERT_EQ(mkdir("app/d", 0x1FF), 0);
  EXPECT_EQ(Call([] { return mkdir("app/d", 0x1FF); }), R(-1, 17));
  EXPECT_EQ(Call([] { return mkdir("app/d/", 0x1FF); }), R(-1, 17));
  ASSERT_TRUE(Put("app/d/f", "x"));
  EXPECT_EQ(Call([] { return rmdir("app/d"); }), R(-1, 17));
  ASSERT_EQ(unlink("app/d/f"), 0);
  DIR* s = opendir("app/d");
  EXPECT_EQ(Call([] { return rmdir("app/d"); }), R(-1, 16));
  closedir(s);
  ASSERT_EQ(chdir("app/d"), 0);
  // The path is absolute because "app/d" would now be looked up from inside app/d.
  EXPECT_EQ(Call([] { return rmdir("/app/d"); }), R(-1, 16));
  ASSERT_EQ(chdir("/"), 0);
  // A volume name is no removable directory and gives 2, the same as a missing entry.
  EXPECT_EQ(Call([] { return rmdir("app"); }), R(-1, 2));
  EXPECT_EQ(Call([] { return rmdir("app/f"); }), R(-1, 2));
  EXPECT_EQ(rmdir("app/d/"), 0);
  EXPECT_EQ(List("app"), std::vector<std::string>{});
}

TEST_F(FfsPosix, CurrentDirectoryAndRelativePaths) {
  char buf[64];
  EXPECT_STREQ(getcwd(buf, sizeof buf), "/");
  ASSERT_EQ(mkdir("app/d", 0x1FF), 0);
  ASSERT_EQ(chdir("app/d"), 0);
  EXPECT_STREQ(getcwd(buf, sizeof buf), "/app/d/");
  // "/app/d/" has 7 characters and needs 8 bytes with its terminator, so 7 is one too few and
  // gives 34. Size 0 with a real buffer is a different error, 22.
  EXPECT_EQ(Call([&] { return getcwd(buf, 7) ? 0 : -1; }), R(-1, 34));
  EXPECT_EQ(Call([&] { return getcwd(buf, 0) ? 0 : -1; }), R(-1, 22));
  // With a null buffer getcwd allocates the string, and the caller has to release it with freeAL.
  char* pl = getcwd(nullptr, 0);
  ASSERT_NE(pl, nullptr);
  EXPECT_STREQ(pl, "/app/d/");
  freeAL(pl);
  ASSERT_TRUE(Put("f", "rel"));
  EXPECT_EQ(Get("/app/d/f"), "rel");
  EXPECT_EQ(Get("../d/f"), "rel");
  EXPECT_EQ(Get("../../app/d/f"), "rel");  // above the volume's root: volume names
  ASSERT_EQ(chdir(".."), 0);
  EXPECT_STREQ(getcwd(buf, sizeof buf), "/app/");
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_STREQ(getcwd(buf, sizeof buf), "/");
  // The first child of the root is d, its only entry. Every chdir into it has to be matched by a
  // decrement on leaving, or the count stays above 0.
  EXPECT_EQ(FfsRootDir(ffsr_Volume())->entry.dir.first->entry.dir.cwds, 0u);
}

TEST_F(FfsPosix, StreamsReadIndependentlyAndSurviveRemovals) {
  ASSERT_EQ(mkdir("app/d", 0x1FF), 0);
  for (const char* n : {"app/d/a", "app/d/b", "app/d/c"}) ASSERT_TRUE(Put(n, n));
  DIR* s1 = opendir("app/d");
  DIR* s2 = opendir("app/d");
  ASSERT_TRUE(s1 && s2);
  // Names are copied into strings at once, so later comparisons don't depend on the dirent a
  // following readdir may reuse.
  std::string first = readdir(s1)->d_name;
  std::string second = readdir(s1)->d_name;
  EXPECT_EQ(readdir(s2)->d_name, first);
  // Removing the entry a stream stands on steps it back: nothing skipped.
  ASSERT_EQ(unlink(("app/d/" + second).c_str()), 0);
  dirent* e = readdir(s1);
  ASSERT_NE(e, nullptr);
  std::string third = e->d_name;
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(readdir(s1), nullptr);
  EXPECT_EQ(readdir(s1), nullptr);
  EXPECT_EQ(rewinddir(s1), 0);
  EXPECT_EQ(readdir(s1)->d_name, first);
  EXPECT_EQ(closedir(s1), 0);
  EXPECT_EQ(closedir(s2), 0);
  EXPECT_EQ(Call([&] { return readdir(s1) ? 0 : -1; }), R(-1, 9));
}

// The arguments are swapped to give descending order, which neither creation nor an ordinary
// ascending sort would produce.
int ByNameDown(const DirEntry* a, const DirEntry* b) { return std::strcmp(b->st_name, a->st_name); }

TEST_F(FfsPosix, SortdirOrdersTheChildrenAndTheOrderIsKept) {
  ASSERT_EQ(mkdir("app/d", 0x1FF), 0);
  std::vector<std::string> want;
  for (int i = 0; i < 40; ++i) {
    // 17 and 40 share no factor, so the 40 names are distinct and arrive scrambled: n100, n117,
    // n134, n111 and so on. Adding 100 keeps three digits, so that strcmp order is numeric order.
    std::string n = "n" + std::to_string((i * 17) % 40 + 100);
    ASSERT_TRUE(Put(("app/d/" + n).c_str(), ""));
    want.push_back(n);
  }
  std::sort(want.rbegin(), want.rend());
  DIR* s = opendir("app/d");
  // An open stream on the directory blocks sorting with 16, so it is closed before the real call.
  EXPECT_EQ(Call([] { return sortdir("app/d", ByNameDown); }), R(-1, 16));
  closedir(s);
  EXPECT_EQ(Call([] { return sortdir(nullptr, ByNameDown); }), R(-1, 20));
  ASSERT_EQ(sortdir("app/d", ByNameDown), 0);
  // Unlike List, this keeps the order in which the stream delivers the names.
  auto inOrder = [] {
    std::vector<std::string> got;
    DIR* d = opendir("app/d");
    while (dirent* e = readdir(d)) got.push_back(e->d_name);
    closedir(d);
    return got;
  };
  EXPECT_EQ(inOrder(), want);
  ASSERT_EQ(ffsr_Remount(), 1);
  EXPECT_EQ(inOrder(), want);
}

TEST_F(FfsPosix, QuotasOfDirectories) {
  // A reserve larger than what the parent still reserves is refused.
  ASSERT_EQ(mkdir_min_max("app/q", 0x1FF, 4096, 8192), 0);
  // The parent reserves 4096, so 4097 is one byte too many. The next two calls exceed its maximum
  // of 8192 and ask for a reserve above their own maximum; a maximum of 0 is not held against the
  // reserve.
  EXPECT_EQ(Call([] { return mkdir_min_max("app/q/r", 0x1FF, 4097, 0); }), R(-1, 22));
  EXPECT_EQ(Call([] { return mkdir_min_max("app/q/r", 0x1FF, 0, 9000); }), R(-1, 22));
  EXPECT_EQ(Call([] { return mkdir_min_max("app/x", 0x1FF, 10, 5); }), R(-1, 22));
  EXPECT_EQ(mkdir_min_max("app/q/r", 0x1FF, 1024, 0), 0);
  // A write beyond the directory's free room stores nothing of it.
  int fd = openFFS("app/q/f", kCreate, 0x1C0);
  ASSERT_GE(fd, 0);
  std::string big(9000, 'b');
  EXPECT_EQ(Call([&] { return writeFFS(fd, big.data(), 9000); }), R(-1, 12));
  // The refused write left the position at 0 as well, so the size checked below is exactly 5000.
  EXPECT_EQ(writeFFS(fd, big.data(), 5000), 5000);
  EXPECT_EQ(closeFFS(fd), 0);
  struct stat st {};
  ASSERT_EQ(tffs::stat("app/q/f", &st), 0);
  EXPECT_EQ(st.st_size, 5000);
  FFSEnt* q = FfsRootDir(ffsr_Volume())->entry.dir.first;
  ASSERT_STREQ(q->entry.dir.name, "q");
  u32 quota = 0, free = 0;
  // The request goes straight to FlashIoctl instead of through a public call, so the test holds
  // the volume lock itself.
  FfsLockVolume(ffsr_Volume());
  FlashIoctl(nullptr, FFS_GET_QUOTA, q, &quota, &free);
  FfsUnlockVolume(ffsr_Volume());
  EXPECT_EQ(quota, 8192u);
  // The data alone would leave 3192; the strict bound demands that more than the file's bytes is
  // charged.
  EXPECT_LT(free, 8192u - 5000);
  // Moving it under a directory without quota is admitted.
  ASSERT_EQ(mkdir("app/plain", 0x1FF), 0);
  EXPECT_EQ(renameFFS("app/q", "app/plain/q"), 0);
  // link is not offered on a volume with quotas: -1, error number kept.
  tffsal_SetErrno(77);
  // 77 is an arbitrary marker. Call would clear it to 0, so the result and the number are checked
  // separately.
  EXPECT_EQ(link("app/plain/q/f", "app/g"), -1);
  EXPECT_EQ(errnoFFS(), 77);
}

TEST_F(FfsPosix, LinksOnAVolumeWithoutQuotas) {
  ASSERT_TRUE(ffsr_AddVolume("tmp", 0x780000, 4, 0));
  EXPECT_EQ(List("/"), (std::vector<std::string>{"app", "tmp"}));
  ASSERT_TRUE(Put("tmp/a", "shared"));
  // A link cannot cross volumes: 18.
  EXPECT_EQ(Call([] { return link("tmp/a", "app/a"); }), R(-1, 18));
  ASSERT_EQ(link("tmp/a", "tmp/b"), 0);
  EXPECT_EQ(Call([] { return link("tmp/a", "tmp/b"); }), R(-1, 17));
  struct stat st {};
  ASSERT_EQ(tffs::stat("tmp/b", &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
  ASSERT_EQ(unlink("tmp/a"), 0);
  EXPECT_EQ(Get("tmp/b"), "shared");
  // One volume failing its flush does not stop the others' flushes.
  int fa = openFFS("app/w", kCreate, 0x1C0);
  int fb = openFFS("tmp/w", kCreate, 0x1C0);
  ASSERT_EQ(writeFFS(fa, "1", 1), 1);
  ASSERT_EQ(writeFFS(fb, "2", 1), 1);
  FlashGlob* tmp = FfsFindMounted("tmp");
  // Taken after both writes, so that a higher number on app can come only from the sync.
  u32 seq = ffsr_Volume()->seq_num;
  // Makes the flush of tmp fail while both volumes have unsynced data. The flag is cleared again
  // before the files are closed and the volume is unmounted.
  tmp->flags |= FL_RDONLY;
  EXPECT_EQ(tffs::sync(-1), -1);
  EXPECT_GT(ffsr_Volume()->seq_num, seq);
  tmp->flags &= ~FL_RDONLY;
  EXPECT_EQ(tffs::sync(-1), 0);
  closeFFS(fa);
  closeFFS(fb);
  EXPECT_EQ(unmount("tmp"), 0);
  EXPECT_EQ(List("/"), std::vector<std::string>{"app"});
  EXPECT_EQ(mount("/tmp"), 0);
  EXPECT_EQ(Call([] { return mount("tmp"); }), R(-1, 17));
  EXPECT_EQ(Get("tmp/b"), "shared");
}

TEST_F(FfsPosix, VolumeCommands) {
  union vstat vs {};
  EXPECT_EQ(vstat("/app", &vs), 0);
  EXPECT_EQ(vs.ffs.vol_type, 1u);
  EXPECT_EQ(vs.ffs.sect_size, 256u);
  // 14 blocks of 256 sectors, less the header sectors at the start of each block.
  EXPECT_EQ(vs.ffs.num_sects, 14u * 256 - 14 * ffsr_Volume()->hdr_sects);
  EXPECT_GT(vs.ffs.avail_sects, 0u);
  EXPECT_EQ(Call([] { return vclean("/app"); }), R(-1, 2));  // only vstat skips a "/"
  EXPECT_EQ(Call([] { return vstat("app", nullptr); }), R(-1, 14));
  std::string longName(256, 'v');
  EXPECT_EQ(Call([&] { return vclean(longName.c_str()); }), R(-1, 38));
  EXPECT_EQ(Call([] { return format("none"); }), R(-1, 2));
  EXPECT_EQ(vclean("app"), 0);  // nothing dirty yet
  // Dirty sectors beyond one erase set are cleaned.
  std::string data(60000, 'd');
  // 60000 bytes take 235 sectors of 256, and every rewrite truncates the copy before it, so two
  // rewrites leave some 470 sectors dirty.
  for (int round = 0; round < 3; ++round) ASSERT_TRUE(Put("app/big", data));
  // Each call recycles one erase set: 1 while more than a set stays dirty.
  EXPECT_EQ(vclean("app"), 1);
  // Counts the vclean above as the first call; the limit of 20 turns recycling that never finishes
  // into a failure instead of a hang.
  int calls = 1;
  while (need_recycle("app") == 1 && calls < 20) ++calls;
  EXPECT_LT(calls, 20);
  EXPECT_EQ(vclean("app"), 0);
  // Recycling may have moved live sectors, so the contents are compared once more.
  EXPECT_EQ(Get("app/big"), data);
  ffsr_Volume()->flags |= FL_DRIVER_FAILED;
  EXPECT_EQ(Call([] { return vclean("app"); }), R(-1, 5));
  ffsr_Volume()->flags &= ~FL_DRIVER_FAILED;
  EXPECT_EQ(disable_sync("app"), 0);
  // Read after disable_sync, so a control write made by that call itself would not count against
  // Put.
  u32 seq = ffsr_Volume()->seq_num;
  ASSERT_TRUE(Put("app/async", "a"));
  EXPECT_EQ(ffsr_Volume()->seq_num, seq);  // no control write while asynchronous
  EXPECT_EQ(enable_sync("app"), 0);
  // Turning synchronous mode back on writes the control information that was held back.
  EXPECT_GT(ffsr_Volume()->seq_num, seq);
}

}  // namespace
