// The generic file layer over the flash file system: streams, descriptors,
// directory streams, current directories and errors per process, routing.
#include <cstring>
#include <vector>

#include "gfltest.h"

namespace {

// Exercises the generic file calls end to end on the mounted volume "app", checking results,
// translated error codes and General Defense reports. The fixture's As() sets which process the
// next calls belong to, and several tests switch it to show that the current directory and the
// last error are kept per process. LastGd() tells ordinary failures, which only set the error
// code, from misuse, which leaves a report. Steps inside a test build on each other: files, slots
// and error codes left by one call are what the next expectation relies on.
class Gfl : public GflTest {};

TEST_F(Gfl, StreamWrittenWithModeWIsCreatedReadableAndReadsCountBytes) {
  t_gfl_FILE* f = gfl02_02Fopen("/app/a.txt", "w");
  ASSERT_NE(f, nullptr);
  // The result counts bytes, not items: 4 items of 4 bytes give 16, and the position moves by the
  // same amount.
  EXPECT_EQ(gfl02_04Fwrite("0123456789abcdef", 4, 4, f), 16);
  EXPECT_EQ(gfl02_038Ftell(f), 16);
  ASSERT_EQ(gfl02_01Fclose(f), 0);

  t_gfl_Stat s{};
  ASSERT_EQ(gfl05_06Stat("/app/a.txt", &s), 0);
  EXPECT_EQ(s.s_gfl_st_mode, 0xFF8u);  // created with 0x1FF: every permission, no set-id bits
  EXPECT_EQ(s.v_gfl_st_size, 16);

  f = gfl02_02Fopen("/app/a.txt", "r");
  ASSERT_NE(f, nullptr);
  char a_Buf[16] = {};
  EXPECT_EQ(gfl02_03Fread(a_Buf, 4, 3, f), 12);  // a byte count
  EXPECT_EQ(std::string(a_Buf, 12), "0123456789ab");
  EXPECT_EQ(gfl02_035Fseek(f, 2, 0), 0);
  EXPECT_EQ(gfl02_03Fread(a_Buf, 1, 2, f), 2);
  EXPECT_EQ(std::string(a_Buf, 2), "23");
  EXPECT_EQ(gfl02_04Fwrite("x", 1, 1, f), -1);  // read only
  EXPECT_EQ(gfl02_01Fclose(f), 0);
  // The refused write on the read-only stream was an ordinary error and left no report.
  EXPECT_EQ(LastGd(), 0u);
}

TEST_F(Gfl, ModeStringsGiveTheirOpenFlags) {
  ASSERT_TRUE(Put("/app/f", "abc"));
  struct Case {
    const char* mode;
    const char* write;
    std::string after;
  };
  // The cases run in order on one file, each starting from what the last one left: "abc" becomes
  // "Xbc", then "X", "YZ", "YZ1" and "YZ12". Reordering them changes the expected contents.
  const Case cases[] = {
      {"r+", "X", "Xbc"},  // read and write, no truncation
      {"w", "X", "X"},     // truncates
      {"w+", "YZ", "YZ"},
      {"a", "1", "YZ1"},   // appends
      {"a+", "2", "YZ12"},
  };
  for (const Case& c : cases) {
    t_gfl_FILE* f = gfl02_02Fopen("/app/f", c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    EXPECT_EQ(gfl02_04Fwrite(c.write, 1, static_cast<s32>(std::strlen(c.write)), f),
              static_cast<s32>(std::strlen(c.write)));
    gfl02_01Fclose(f);
    EXPECT_EQ(Get("/app/f"), c.after) << c.mode;
  }
  EXPECT_EQ(gfl02_02Fopen("/app/missing", "r"), nullptr);
  EXPECT_EQ(gfl11_01Errno(), GFL_ENOENT);
  EXPECT_NE(gfl02_02Fopen("/app/new", "a"), nullptr);  // "a" creates

  // A mode string that is not known is treated as misuse: besides the null result there is a
  // report, which the missing file above did not cause.
  EXPECT_EQ(gfl02_02Fopen("/app/f", "x"), nullptr);
  EXPECT_EQ(LastGd(), GFL_GD_FOPEN_MODE);
}

TEST_F(Gfl, RelativePathsFollowTheCurrentDirectoryOfEachProcess) {
  ASSERT_EQ(gfl05_03Mkdir("/app/d", 0xFF8), 0);
  ASSERT_TRUE(Put("/app/d/f", "inner"));
  ASSERT_EQ(gfl05_01Chdir("/app/d"), 0);
  EXPECT_EQ(Get("f"), "inner");
  char a_Cwd[64] = {};
  ASSERT_NE(gfl05_02Getcwd(a_Cwd, sizeof a_Cwd), nullptr);
  // Getcwd hands out the directory with a closing slash, while the stored p_CWD has none, as the
  // next comparisons with "/app/d/e" and "/app" show.
  EXPECT_STREQ(a_Cwd, "/app/d/");

  ASSERT_EQ(gfl05_03Mkdir("e", 0xFF8), 0);
  ASSERT_EQ(gfl05_01Chdir("e"), 0);
  // The fixture's process made the first calls, so it holds the last slot of the array.
  EXPECT_STREQ(a_gfl_ProcessStruct[GFL_NB_PROCESS_SLOTS - 1].p_CWD, "/app/d/e");
  ASSERT_TRUE(Put("g", "deep"));
  EXPECT_EQ(Get("/app/d/e/g"), "deep");
  ASSERT_EQ(gfl05_05Rename("g", "/app/g2"), 0);  // both made absolute
  EXPECT_EQ(Get("/app/g2"), "deep");
  ASSERT_EQ(gfl05_01Chdir(".."), 0);
  EXPECT_EQ(Get("f"), "inner");

  // Another process has no current directory: relative paths stop the system.
  As(PROCESS_SMS);
  EXPECT_EQ(gfl02_02Fopen("f", "r"), nullptr);
  EXPECT_EQ(LastGd(), GFL_GD_ROUTE_NO_CWD);
  EXPECT_EQ(gfl05_02Getcwd(a_Cwd, sizeof a_Cwd), nullptr);
  // An absolute path needs no current directory, so this process can still read the file.
  EXPECT_EQ(Get("/app/d/f"), "inner");
}

TEST_F(Gfl, RelativePathBeyond255CharactersIsNameTooLongAndCwdStays) {
  ASSERT_EQ(gfl05_01Chdir("/app"), 0);
  std::string name(251, 'n');
  EXPECT_EQ(gfl02_02Fopen(name.c_str(), "w"), nullptr);  // "/app/" + 251 > 255
  EXPECT_EQ(gfl11_01Errno(), GFL_ENAMETOOLONG);
  // Chdir builds the same overlong path and must fail before it touches the stored directory.
  EXPECT_EQ(gfl05_01Chdir(name.c_str()), -1);
  EXPECT_STREQ(a_gfl_ProcessStruct[GFL_NB_PROCESS_SLOTS - 1].p_CWD, "/app");
  std::string fits(250, 'a');  // "/app/" + 250 = 255
  EXPECT_TRUE(Put(fits.c_str(), "ok"));
  EXPECT_EQ(Get(("/app/" + fits).c_str()), "ok");
}

TEST_F(Gfl, ErrorsAreTranslatedKeptPerProcessAndSurviveASuccess) {
  ASSERT_EQ(gfl05_03Mkdir("/app/d", 0xFF8), 0);
  EXPECT_EQ(gfl05_03Mkdir("/app/d", 0xFF8), -1);
  EXPECT_EQ(gfl11_01Errno(), GFL_EEXIST);
  t_gfl_Stat s{};
  ASSERT_EQ(gfl05_06Stat("/app/d", &s), 0);
  EXPECT_EQ(gfl11_01Errno(), GFL_EEXIST);  // a success leaves it

  As(PROCESS_SMS);
  // This process has made no file call so far, and asking for the error does not claim a slot; it
  // reads as 0.
  EXPECT_EQ(gfl11_01Errno(), 0);  // no slot yet
  EXPECT_EQ(gfl05_055Rmdir("/app/none"), -1);
  EXPECT_EQ(gfl11_01Errno(), GFL_ENOENT);
  // The translated code is also left in this global, which is not kept per process.
  EXPECT_EQ(gv_TffsErrorCode, GFL_ENOENT);
  As(PROCESS_MMI);
  // The failure of the other process has not overwritten this one's code.
  EXPECT_EQ(gfl11_01Errno(), GFL_EEXIST);

  struct Case {
    s32 tffs;
    s16 gfl;
  };
  // Pairs of file system code and generic code. -2 lies below the table and gives -1; 30 and 44
  // give -1 as well, while 0 stays 0 so that success is not turned into an error.
  const Case cases[] = {{0, 0},   {2, 25}, {28, 29}, {17, 11}, {22, 16}, {30, -1},
                        {41, 32}, {43, 44}, {44, -1}, {-2, -1}, {38, 22}};
  for (const Case& c : cases) EXPECT_EQ(s_gfl_TffsCommands.p_ErrnoTranslation(c.tffs), c.gfl) << c.tffs;
}

TEST_F(Gfl, DirectoriesStatAndStreams) {
  ASSERT_EQ(gfl05_03Mkdir("/app/d", 0xFF8), 0);
  ASSERT_TRUE(Put("/app/d/x", "1"));
  ASSERT_TRUE(Put("/app/d/y", "22"));
  EXPECT_EQ(gfl01_01IsDirWithStat("/app/d"), 1);
  EXPECT_EQ(gfl01_02IsRegWithStat("/app/d"), 0);
  EXPECT_EQ(gfl01_01IsDirWithStat("/app/d/y"), 0);
  EXPECT_EQ(gfl01_01IsDirWithStat("/app/none"), -1);

  t_gfl_DIR* d = gfl04_02Opendir("/app/d");
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  while (t_gfl_dirent* e = gfl04_03Readdir(d)) names.push_back(e->v_gfl_d_name);
  // Only x and y are listed; there are no entries for the directory itself or its parent.
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(gfl04_03Readdir(d), nullptr);
  // Rewinding works after the end was reached, and the next read delivers an entry again.
  EXPECT_EQ(gfl02_51RewindDir(d), 0);
  EXPECT_NE(gfl04_03Readdir(d), nullptr);
  EXPECT_EQ(gfl04_01Closedir(d), 0);

  EXPECT_EQ(gfl05_055Rmdir("/app/d"), -1);
  EXPECT_EQ(gfl11_01Errno(), GFL_EEXIST);  // not empty: the file system's 17
  EXPECT_EQ(gfl05_04Remove("/app/d/x"), 0);
  EXPECT_EQ(gfl05_20UnLink("/app/d/y"), 0);
  EXPECT_EQ(gfl05_055Rmdir("/app/d"), 0);
  EXPECT_EQ(gfl04_02Opendir("/app/d"), nullptr);
  EXPECT_EQ(gfl11_01Errno(), GFL_ENOENT);
}

TEST_F(Gfl, DescriptorsCarryTheFileSystemInTheirTopByte) {
  t_gfl_filedes_t fd = gfl03_02Open("/app/b", GFL_O_CREAT | GFL_O_RDWR, nullptr);
  ASSERT_GE(fd, 0);
  // The flash file system's identity is 0, so its descriptors look like the plain numbers
  // underneath.
  EXPECT_EQ(static_cast<u32>(fd) >> 24, 0u);
  EXPECT_EQ(gfl03_04Write(fd, "hello", 5), 5);
  // From offset 1 of "hello" the next three bytes are "ell".
  EXPECT_EQ(gfl03_035Lseek(fd, 1, 0), 1);
  char a_Buf[4] = {};
  EXPECT_EQ(gfl03_03Read(fd, a_Buf, 3), 3);
  EXPECT_EQ(std::string(a_Buf, 3), "ell");
  t_gfl_Stat s{};
  EXPECT_EQ(gfl03_06Fstat(fd, &s), 0);
  EXPECT_EQ(s.v_gfl_st_size, 5);
  EXPECT_EQ(s.s_gfl_st_mode & GFL_S_IFDIR, 0u);
  EXPECT_EQ(gfl03_05Ftruncate(fd, 2), 0);
  EXPECT_EQ(gfl03_041Sync(fd), 0);
  // 3 is outside the whence values 0 to 2, so the command table reports it and returns -1; the
  // descriptor stays usable.
  EXPECT_EQ(gfl03_035Lseek(fd, 0, 3), -1);
  EXPECT_EQ(LastGd(), GFL_GD_TFFS_WHENCE);
  EXPECT_EQ(gfl03_01Close(fd), 0);
  EXPECT_EQ(Get("/app/b"), "he");
  EXPECT_EQ(gfl03_01Close(fd), -1);
  EXPECT_EQ(gfl11_01Errno(), GFL_EBADF);
  // Descriptors of a file system that does not exist are refused.
  EXPECT_EQ(gfl03_03Read(0x05000001, a_Buf, 1), -1);
}

TEST_F(Gfl, VolumeRequestsAndRoutingFaults) {
  t_gfl_Vstat v{};
  ASSERT_EQ(gfl06_04Vstat("app", &v), 0);
  EXPECT_EQ(v.s_Info & 1, 1);
  EXPECT_GT(v.v_TotalSize, v.v_FreeSize);
  EXPECT_EQ(v.v_FreeSize, v.v_MaxFileSize);
  t_gfl_VstatX x{};
  ASSERT_EQ(gfl06_05VstatX("app", &x), 0);
  // Both calls read the same volume data, one giving bytes and the other sector counts, so the
  // product must match.
  EXPECT_EQ(static_cast<s32>(x.v_SectSize * x.v_NumSects), v.v_TotalSize);
  EXPECT_GE(gfl06_05Vclean("app"), 0);
  EXPECT_EQ(LastGd(), 0u);

  // Volume requests take the bare name; with a leading slash it is unknown. File paths do need the
  // slash.
  EXPECT_EQ(gfl06_04Vstat("/app", &v), -1);
  EXPECT_EQ(LastGd(), GFL_GD_VOLNAME_UNKNOWN);
  EXPECT_EQ(gfl02_02Fopen("/other/f", "r"), nullptr);
  EXPECT_EQ(LastGd(), GFL_GD_ROUTE_VOLUME);
  EXPECT_EQ(gfl00_02NotAvailable(nullptr), -1);
  EXPECT_EQ(LastGd(), GFL_GD_NOT_AVAILABLE);
  EXPECT_EQ(din3_GdReport(din3_GdReportCount() - 1).v_Level, DIN_GD_NON_BLOCKING);
}

TEST_F(Gfl, ThirtySlotsAreTakenFromTheTopAndNeverGivenBack) {
  for (u8 p = 0; p < GFL_NB_PROCESS_SLOTS; ++p) {
    As(p);
    t_gfl_Stat s;
    // Called only to make the process claim a slot, hence the unchecked result.
    gfl05_06Stat("/app", &s);
    // Process 0 gets the last slot, process 1 the one below it, and so on down to index 0.
    EXPECT_EQ(a_gfl_ProcessStruct[GFL_NB_PROCESS_SLOTS - 1 - p].v_ProcessIdentity, p);
  }
  EXPECT_EQ(LastGd(), 0u);
  // All slots are held by now, so a process outside the loop's range is refused with a report.
  As(40);
  EXPECT_EQ(gfl05_03Mkdir("/app/z", 0xFF8), -1);
  EXPECT_EQ(LastGd(), GFL_GD_ROUTE_NO_SLOT);
  // Process 3 still owns its slot from the loop, so its call goes through although the array is
  // full.
  As(3);
  EXPECT_EQ(gfl05_03Mkdir("/app/z", 0xFF8), 0);
}

}  // namespace
