// Application file helpers, file lists, fixed-file helpers and the clean-up
// process over a mounted volume "app".
#include <algorithm>
#include <cstring>
#include <vector>

#include "din0state.h"
#include "gc.h"
#include "gfltest.h"
#include "look.h"
#include "mms.h"
#include "phonebook.h"
#include "rtktimer.h"
#include "tfsapp.h"
#include "trace.h"

// Spies: the MMI's screen and the trace's last application text.
bool g_IdleMenu = true;
bool CheckIdleMenu() { return g_IdleMenu; }
char a_LastApplText[400];
void tra1_2TraceApplOutput(u8, u8, u8, u8* pp_Text, s16 vp_Length, void*) {
  // A negative length counts as 0, and one byte is kept for the terminator, so at most 399
  // characters are stored.
  size_t n = std::min<size_t>(vp_Length < 0 ? 0 : static_cast<size_t>(vp_Length), sizeof a_LastApplText - 1);
  std::memcpy(a_LastApplText, pp_Text, n);
  a_LastApplText[n] = '\0';
}

namespace {

// Widens each byte to one 16-bit unit and adds the zero unit that ends the name.
std::vector<u16> U(const char* s) {
  std::vector<u16> v;
  while (*s) v.push_back(static_cast<u8>(*s++));
  v.push_back(0);
  return v;
}

class TfsApp : public GflTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, because the directory tree is created on the volume it
    // provides. The record count and the last trace text are globals and would otherwise carry
    // over from the test before.
    GflTest::SetUp();
    TFFS_100TFFSInitBaseDir();
    SMPBTotalRecord = 0;
    a_LastApplText[0] = '\0';
  }
  void TearDown() override {
    mmscommon0_63TFSFreeSetFileList();
    GflTest::TearDown();
  }
  // Contents of a file named by directory number and name. For a missing file the text is "<25>",
  // which the tests compare against.
  static std::string In(u8 id, const char* name) { return Get((std::string(TFS3FsDirs[id]) + "/" + name).c_str()); }
};

TEST_F(TfsApp, ErrorNumbersTranslateToResultCodes) {
  // 11, 16 and 29 reach the three cases with a result code of their own. -1, 25 and 50 lie inside
  // -1 to 50 and fall to the general code 21, while 51 and -2 lie outside and give 0.
  const std::pair<s32, TFS_ERROR> cases[] = {{0, 0},  {11, 14}, {16, 15}, {29, 7}, {-1, 21},
                                             {25, 21}, {50, 21}, {51, 0},  {-2, 0}};
  for (auto [e, t] : cases) EXPECT_EQ(TFFSErrorConvert2TFS(e), t) << e;
  EXPECT_STREQ(TFFSErrorString(11), "The file already exist");
  EXPECT_STREQ(TFFSErrorString(-1), "An error occured");
  EXPECT_STREQ(ga_TFSErrorCode[TFS_MEMORY_FULL], "Memory full");
}

TEST_F(TfsApp, BaseTreeIsCreatedWithItsModeAndRemovedEvenWhenFull) {
  for (u8 id = 1; id < MAX_NUM_DIRS; ++id) {
    t_gfl_Stat s{};
    ASSERT_EQ(gfl05_06Stat(TFS3FsDirs[id], &s), 0) << TFS3FsDirs[id];
    EXPECT_EQ(s.s_gfl_st_mode, 0xFF8u | GFL_S_IFDIR);
  }
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_INBOX, "m1", "x", 1), 0);
  // A subdirectory with a file of its own, placed between two plain files, so the removal has to
  // descend and then carry on in the parent.
  ASSERT_EQ(gfl05_03Mkdir("/app/mms/inbox/sub", 0xFF8), 0);
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_INBOX, "m2", "y", 1), 0);
  ASSERT_TRUE(Put("/app/mms/inbox/sub/deep", "z"));
  TFFS_103TFFSRemoveBaseTFFSDir();
  t_gfl_Stat s;
  EXPECT_EQ(gfl05_06Stat("/app/mms", &s), -1);
  EXPECT_EQ(gfl05_06Stat("/app/user", &s), -1);
}

TEST_F(TfsApp, CreateReadModifyRenameAndRemoveByDirectoryAndName) {
  EXPECT_EQ(TFFS_01CreateFile(DIR_MMS_DRAFT, "a", "hello", 5), 0);
  // The same collision seen from both interfaces: the TFFS_ call hands back the file layer's
  // number, the mmscommon0_ call the translated result code.
  EXPECT_EQ(TFFS_01CreateFile(DIR_MMS_DRAFT, "a", "again", 5), GFL_EEXIST);
  EXPECT_EQ(mmscommon0_0TFSCreateFile(DIR_MMS_DRAFT, U("a").data(), "again", 5), TFS_FILE_EXIST);
  EXPECT_EQ(In(DIR_MMS_DRAFT, "a"), "hello");
  // Eight zeroed bytes for a read of five, so the text is terminated without help from the call.
  char a_Buf[8] = {};
  EXPECT_EQ(TFFS_02ReadFile(DIR_MMS_DRAFT, "a", a_Buf, 5), 0);
  EXPECT_STREQ(a_Buf, "hello");
  s32 vl_Size = -1;
  EXPECT_EQ(mmscommon0_7TFSGetFileSize(DIR_MMS_DRAFT, U("a").data(), &vl_Size), TFS_SUCCESS);
  EXPECT_EQ(vl_Size, 5);

  // Replacing "hello" with the shorter "new" must leave no tail of the old text.
  EXPECT_EQ(TFFS_04ModifyFile(DIR_MMS_DRAFT, "a", "new", 3), 0);
  EXPECT_EQ(In(DIR_MMS_DRAFT, "a"), "new");
  // A missing file: the removal's error, nothing created.
  EXPECT_EQ(TFFS_04ModifyFile(DIR_MMS_DRAFT, "none", "x", 1), GFL_ENOENT);
  EXPECT_EQ(In(DIR_MMS_DRAFT, "none"), "<25>");
  // New contents that cannot be written leave the old ones.
  EXPECT_NE(TFFS_04ModifyFile(DIR_MMS_DRAFT, "a", nullptr, 4), 0);
  EXPECT_EQ(In(DIR_MMS_DRAFT, "a"), "new");
  // The failed change leaves no file called .tfsmod behind either.
  EXPECT_EQ(In(DIR_MMS_DRAFT, ".tfsmod"), "<25>");

  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_OUTBOX, "b", "bb", 2), 0);
  // "b" already exists in the outbox with "bb"; with 1 as the last argument the rename replaces
  // it.
  EXPECT_EQ(mmscommon0_4TFSRenameFile(DIR_MMS_DRAFT, DIR_MMS_OUTBOX, U("a").data(), U("b").data(), 1), 0);
  EXPECT_EQ(In(DIR_MMS_OUTBOX, "b"), "new");
  EXPECT_EQ(mmscommon0_4TFSRenameFile(DIR_MMS_OUTBOX, DIR_MMS_DRAFT, U("b").data(), U("c").data(), 1), 0);
  EXPECT_EQ(mmscommon0_3TFSDeleteFile(DIR_MMS_DRAFT, U("c").data()), TFS_SUCCESS);
  // The second removal finds nothing. TFFSErrorConvert2TFS has no case for a missing file, so the
  // general code is expected.
  EXPECT_EQ(mmscommon0_3TFSDeleteFile(DIR_MMS_DRAFT, U("c").data()), TFS_ERROR_ANY);
}

TEST_F(TfsApp, NamesThatLeaveTheirDirectoryAreInvalidPaths) {
  // Parent, current directory, empty name, a slash inside and a leading slash: each would name
  // something other than a file directly in the directory.
  for (const char* n : {"../escape", "..", ".", "", "sub/x", "/abs"}) {
    EXPECT_EQ(TFFS_01CreateFile(DIR_MMS_DRAFT, n, "x", 1), GFL_EINVAL) << n;
    EXPECT_EQ(mmscommon0_0TFSCreateFile(DIR_MMS_DRAFT, U(n).data(), "x", 1), TFS_INVALID_PATH) << n;
  }
  EXPECT_EQ(Get("/app/mms/escape"), "<25>");
  EXPECT_EQ(TFFS_01CreateFile(MAX_NUM_DIRS, "x", "x", 1), GFL_EINVAL);  // the version file is no directory
  char a_Path[GFL_PATH_MAX];
  // With directory and slash in front, 241 characters are too many; the answer is null and not a
  // shortened path.
  EXPECT_EQ(TFFSFullFilePath(DIR_MMS_DRAFT, std::string(241, 'n').c_str(), a_Path), nullptr);
  // The root's directory text ends in a slash already, hence the double slash.
  EXPECT_STREQ(TFFSFullFilePath(FM_DN_ROOT, "f", a_Path), "/app//f");
}

TEST_F(TfsApp, DirectoryFiguresSkipLongNamesAndStopAt1024) {
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_INBOX, "1", "123", 3), 0);
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_INBOX, "1.bak", "12", 2), 0);
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_INBOX, "m", "12345", 5), 0);
  std::string vl_Long = "/app/mms/inbox/" + std::string(44, 'L');
  ASSERT_TRUE(Put(vl_Long.c_str(), "long"));
  s32 n = 0;
  EXPECT_EQ(TFFS_10GetNumberOfFileInDir(DIR_MMS_INBOX, &n), 0);
  // The three are "1", "1.bak" and "m".
  EXPECT_EQ(n, 3);  // the 44-character name is never handed out
  EXPECT_EQ(TFFS_11GetSizeOfFileInDir(DIR_MMS_INBOX, &n), 0);
  EXPECT_EQ(n, 5);  // "1" and "1.bak" are not counted in the inbox
  EXPECT_EQ(TFFS_10GetNumberOfFileInDir(DIR_MMS_TEMP, &n), 0);
  EXPECT_EQ(n, 0);
  // An empty directory is a success with 0 files; once the directory is gone the call itself
  // fails.
  ASSERT_EQ(gfl05_055Rmdir("/app/mms/temp"), 0);
  EXPECT_EQ(TFFS_10GetNumberOfFileInDir(DIR_MMS_TEMP, &n), -1);

  std::vector<char> text(TFFS_LIST_TEXT, '\0');
  // Text already in the buffer is kept: the list is appended behind the "x", as the search below
  // shows.
  std::strcpy(text.data(), "x");
  EXPECT_EQ(TFFS_111GetFileListInDir(DIR_MMS_INBOX, text.data()), 0);
  EXPECT_NE(std::string(text.data()).find("x[/app/mms/inbox:"), std::string::npos);
  EXPECT_NE(std::string(text.data()).find("m(5);"), std::string::npos);
  EXPECT_EQ(std::string(text.data()).back(), ']');

  // Six files more than the limit of 1024, so the count has to stop before the directory ends.
  for (int i = 0; i < 1030; ++i) {
    t_gfl_filedes_t fd = gfl05_19Creat(("/app/mms/owtest/" + std::to_string(i)).c_str(), 0x1FF);
    ASSERT_GE(fd, 0) << i;
    // Closed at once, so the loop holds one descriptor at a time and not 1030.
    gfl03_01Close(fd);
  }
  EXPECT_EQ(TFFS_10GetNumberOfFileInDir(DIR_MMS_OWTEST, &n), 0);
  EXPECT_EQ(n, 1024);
  // Cleared first, since the list call appends to what the buffer holds.
  std::fill(text.begin(), text.end(), '\0');
  EXPECT_EQ(TFFS_111GetFileListInDir(DIR_MMS_OWTEST, text.data()), 0);
  EXPECT_LT(std::strlen(text.data()), TFFS_LIST_TEXT);
  // The closing bracket must be there even for a directory with more files than are counted.
  EXPECT_EQ(std::string(text.data()).back(), ']');
}

TEST_F(TfsApp, FreeSpaceForTheApplicationsKeepsTheReserve) {
  SMPBTotalRecord = 10;
  // The expected figures fit free + 256 * (records + 1) - 142592. With 10 records that is 300000 +
  // 2816 - 142592 = 160224.
  EXPECT_EQ(mmscommon0_81TFSAvailable(300000), 160224);
  // 100000 + 2816 - 142592 is negative, and the answer is then 0.
  EXPECT_EQ(mmscommon0_81TFSAvailable(100000), 0);
  SMPBTotalRecord = 300;
  // With 300 records the credit is 256 * 301 = 77056.
  EXPECT_EQ(mmscommon0_81TFSAvailable(300000), 300000 + 77056 - 142592);
  SMPBTotalRecord = 10;
  s32 vl_Free = 0;
  ASSERT_EQ(TFFS_09GetVolumeFreeSize(&vl_Free), 0);
  s32 vl_Available = -1;
  TFS_ERROR e = mmscommon0_8TFSGetFreeSize(&vl_Available);
  EXPECT_EQ(vl_Available, mmscommon0_81TFSAvailable(vl_Free));
  // Up to 219136 bytes the result is "memory full", yet the size is still delivered, so a caller
  // may read it after that code.
  EXPECT_EQ(e, vl_Available <= 219136 ? TFS_MEMORY_FULL : TFS_SUCCESS);
}

TEST_F(TfsApp, ListsAreSortedAndAnsweredByIndex) {
  for (const char* n : {"abc", "ABD", "Abc", "zz", "b"}) {
    // Each file holds its own name, so its size is the length of the name; the size checks below
    // rely on this.
    ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_TEMPLATE, n, n, static_cast<s32>(std::strlen(n))), 0);
  }
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_TEMPLATE, 0), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_42TFSGetNumOfFiles(DIR_MMS_TEMPLATE), 5u);
  std::vector<std::string> names;
  for (u32 i = 0; i < 5; ++i) {
    char a_Name[MMS_LIST_NAME];
    ASSERT_EQ(mmscommon0_35TFSGetAsciiFileName(DIR_MMS_TEMPLATE, i, a_Name), TFS_SUCCESS);
    names.push_back(a_Name);
  }
  // Order ignores case first: "abc" comes before "ABD". Names equal but for case are then ordered
  // by character code, which puts "Abc" before "abc".
  EXPECT_EQ(names, (std::vector<std::string>{"Abc", "abc", "ABD", "b", "zz"}));
  char a_Name[MMS_LIST_NAME];
  u32 vl_Size = 99;
  // Index 5 equals the count and is the first one out of range.
  EXPECT_EQ(mmscommon0_35TFSGetAsciiFileName(DIR_MMS_TEMPLATE, 5, a_Name), TFS_NOT_FOUND);
  EXPECT_EQ(mmscommon0_34TFSGetFileSize(DIR_MMS_TEMPLATE, 5, &vl_Size), TFS_NOT_FOUND);
  // The 99 put in beforehand is overwritten with 0 although the call fails.
  EXPECT_EQ(vl_Size, 0u);
  EXPECT_EQ(mmscommon0_34TFSGetFileSize(DIR_MMS_TEMPLATE, 4, &vl_Size), TFS_SUCCESS);
  EXPECT_EQ(vl_Size, 2u);
  u16 a_Wide[MMS_LIST_NAME];
  ASSERT_EQ(mmscommon0_36TFSGetUCS2FileName(DIR_MMS_TEMPLATE, 2, a_Wide), TFS_SUCCESS);
  // Four units: the three letters and the zero at the end.
  EXPECT_EQ(std::vector<u16>(a_Wide, a_Wide + 4), U("ABD"));
  u32 i = 0;
  EXPECT_EQ(mmscommon0_44TFSGetFileIndexByAsciiName(DIR_MMS_TEMPLATE, "b", &i), TFS_SUCCESS);
  EXPECT_EQ(i, 3u);
  // The search by name does respect case, unlike the sort: "B" does not find "b".
  EXPECT_EQ(mmscommon0_44TFSGetFileIndexByAsciiName(DIR_MMS_TEMPLATE, "B", &i), TFS_NOT_FOUND);

  // The buffer: count and sum big-endian, then 48-byte entries.
  const u8* b = gv_MmsDirInfo.p_DataBuffer;
  // Bytes 4 and 5 hold the count, bytes 6 to 9 the sum of the file sizes, here 12.
  EXPECT_EQ(b[4] << 8 | b[5], 5);
  EXPECT_EQ(b[6] << 24 | b[7] << 16 | b[8] << 8 | b[9], 3 + 3 + 3 + 2 + 1);
  // Entries start at byte 10, so entry 1 is at 10 + 48 = 58.
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 10 + 48), "abc");
  // An entry is 44 bytes of name and 4 of size. The size of entry 4 starts at 10 + 44 + 192 = 246,
  // and its lowest byte, at 249, holds the 2 of "zz".
  EXPECT_EQ(b[54 + 48 * 4 + 3], 2);

  // The picture record holds one directory at a time.
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_CAMERA_MYALBUM1_IMAGE, "p", "p", 1), 0);
  EXPECT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_CAMERA_MYALBUM1_IMAGE, 1), TFS_SUCCESS);
  EXPECT_EQ(mmscommon0_42TFSGetNumOfFiles(DIR_MMS_CAMERA_MYALBUM1_IMAGE), 1u);
  // Asking for a directory other than the one last read gives 0, not the count of the other.
  EXPECT_EQ(mmscommon0_42TFSGetNumOfFiles(DIR_MMS_CAMERA_IMAGE), 0u);
  EXPECT_EQ(mmscommon0_48TFSReadSoundDir(DIR_MMS_CAMERA_IMAGE, 0), TFS_NOT_FOUND);

  // Deleting every file of the list.
  EXPECT_EQ(mmscommon0_46TFSDeleteAllFilesInDirectory(DIR_MMS_TEMPLATE), TFS_SUCCESS);
  s32 n = -1;
  TFFS_10GetNumberOfFileInDir(DIR_MMS_TEMPLATE, &n);
  EXPECT_EQ(n, 0);
  // A stale count that reading the empty voice directory must reset to 0.
  gv_NbMMSVoice = 7;
  EXPECT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_VOICE, 1), TFS_SUCCESS);
  EXPECT_EQ(gv_NbMMSVoice, 0);
}

TEST_F(TfsApp, CopiesAndAttributes) {
  std::string data(200, '\0');
  // The pattern repeats every 26 bytes, and the offset 50 is no multiple of 26, so a copy that
  // starts at the wrong place shows up.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('A' + i % 26);
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_TEMP, "src", data.data(), 200), 0);
  EXPECT_EQ(mmscommon0_49TFSOffsetCopyFile(DIR_MMS_TEMP, U("src").data(), DIR_MMS_DRAFT, U("part").data(), 50, 100),
            TFS_SUCCESS);
  EXPECT_EQ(In(DIR_MMS_DRAFT, "part"), data.substr(50, 100));
  // The target now holds 100 bytes; afterwards just the 10 new ones may be left, so this copy
  // replaces an existing file.
  EXPECT_EQ(mmscommon0_49TFSOffsetCopyFile(DIR_MMS_TEMP, U("src").data(), DIR_MMS_DRAFT, U("part").data(), 0, 10),
            TFS_SUCCESS);
  EXPECT_EQ(In(DIR_MMS_DRAFT, "part"), data.substr(0, 10));
  EXPECT_EQ(mmscommon0_49TFSOffsetCopyFile(DIR_MMS_TEMP, U("src").data(), DIR_MMS_DRAFT, U("p2").data(), -1, 10),
            TFS_POSITION_ERROR);
  EXPECT_EQ(mmscommon0_80TFSCopyFile(DIR_MMS_TEMP, DIR_MMS_OUTBOX, U("src").data(), U("whole").data()), TFS_SUCCESS);
  EXPECT_EQ(In(DIR_MMS_OUTBOX, "whole"), data);
  // The whole-file copy, in contrast, refuses a target that exists.
  EXPECT_EQ(mmscommon0_80TFSCopyFile(DIR_MMS_TEMP, DIR_MMS_OUTBOX, U("src").data(), U("whole").data()),
            TFS_FILE_EXIST);

  EXPECT_EQ(mmscommon0_50TFSSetFileAttr(DIR_MMS_OUTBOX, U("whole").data(), FM_DRM), TFS_SUCCESS);
  u32 a = 0;
  EXPECT_EQ(mmscommon0_51TFSGetFileAttr(DIR_MMS_OUTBOX, U("whole").data(), &a), TFS_SUCCESS);
  EXPECT_EQ(a, u32{FM_DRM});
  EXPECT_TRUE(mmscommon0_53TFSDRMCheck(DIR_MMS_OUTBOX, U("whole").data()));
  EXPECT_FALSE(mmscommon0_52TFSReadOnlyCheck(DIR_MMS_OUTBOX, U("whole").data()));
  // A missing file answers "no" and not with an error, so this check cannot be used to test for
  // existence.
  EXPECT_FALSE(mmscommon0_53TFSDRMCheck(DIR_MMS_OUTBOX, U("missing").data()));
  // The last argument names the attributes the caller accepts. 1 does not cover FM_DRM, so the
  // removal is refused; the rename with 0 fails the same way, and passing FM_DRM lets the removal
  // through.
  EXPECT_EQ(mmscommon0_60TFSDeleteFileWithAttrib(DIR_MMS_OUTBOX, U("whole").data(), 1), TFS_PERMISSION_ERROR);
  EXPECT_EQ(mmscommon0_61TFSRenameFileWithAttrib(DIR_MMS_OUTBOX, DIR_MMS_DRAFT, U("whole").data(), U("w").data(), 0, 0),
            TFS_PERMISSION_ERROR);
  EXPECT_EQ(mmscommon0_60TFSDeleteFileWithAttrib(DIR_MMS_OUTBOX, U("whole").data(), FM_DRM), TFS_SUCCESS);
  EXPECT_EQ(In(DIR_MMS_OUTBOX, "whole"), "<25>");
}

TEST_F(TfsApp, FixedFilesAndDeletions) {
  tfsWriteOneFile(SMS_DATA, "sms!", 4);
  EXPECT_EQ(Get("/app/sms.dat"), "sms!");
  char a_Buf[5] = {};
  tfsReadOneFile(SMS_DATA, a_Buf, 4);
  EXPECT_STREQ(a_Buf, "sms!");
  // The file has 4 bytes, so asking for 5 must leave a trace that names its path.
  tfsReadOneFile(SMS_DATA, a_Buf, 5);  // short read
  EXPECT_NE(std::string(a_LastApplText).find("Open File(/app/sms.dat)"),
            std::string::npos);

  // A file that cannot be created: nothing is written, the SMS store stays.
  tfsWriteOneFile(FM_FN_USER_WALLPAPER, "wall", 4);
  EXPECT_EQ(Get("/app/sms.dat"), "sms!");
  // Found at position 0 means the trace starts with this text.
  EXPECT_EQ(std::string(a_LastApplText).rfind("Create File(", 0), 0u);

  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_INBOX, "i1", "1", 1), 0);
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_MYFOLDER2, "f1", "1", 1), 0);
  // Unlike the removal of the base tree, this deletion leaves subdirectories and their files
  // alone.
  ASSERT_EQ(gfl05_03Mkdir("/app/mms/inbox/sub", 0xFF8), 0);
  ASSERT_TRUE(Put("/app/mms/inbox/sub/keep", "k"));
  tfs_DeleteMmsFiles();
  EXPECT_EQ(In(DIR_MMS_INBOX, "i1"), "<25>");
  EXPECT_EQ(In(DIR_MMS_MYFOLDER2, "f1"), "<25>");
  EXPECT_EQ(Get("/app/mms/inbox/sub/keep"), "k");
  // A directory that does not exist is an error; one with nothing to delete is a success.
  EXPECT_EQ(delall("/app/none"), TFS_ERROR_ANY);
  EXPECT_EQ(delall("/app/mms/outbox"), 0);

  EXPECT_EQ(tfs_DeleteSMSFile(), 0);
  EXPECT_EQ(Get("/app/sms.dat"), "<25>");
  // Deleting the store a second time still succeeds, so callers need not check that it exists.
  EXPECT_EQ(tfs_DeleteSMSFile(), 0);

  TFS_trace("%s", std::string(500, 't').c_str());
  EXPECT_EQ(std::strlen(a_LastApplText), 399u);
  // The trace spy cuts at 399 itself, so it is this check on traceBuf that proves the trace
  // function's own limit.
  EXPECT_EQ(std::strlen(traceBuf), 399u);
}

// GC as the only process of task 0 (the test thread).
class Gc : public TfsApp {
 protected:
  void SetUp() override {
    TfsApp::SetUp();
    // Timers must be set up before a message is delivered, since the handlers start them.
    Rtk8_InitTimers(a_TimDescTable);
    s_Ctx = {ar_gc_Idle, ar_gc_Idle, nullptr, 0};
    s_Process = {{&s_Ctx}, ar_gc_Idle, RTK_PROCESS_FSM, PROCESS_GC};
    s_Task = {&s_Process, 0, 0, 1};
    // The process table is global; the real row is kept here and put back in TearDown for the
    // tests that follow.
    s_Saved = s_ProcessImplementationTable[PROCESS_GC];
    s_ProcessImplementationTable[PROCESS_GC] = {&s_Task, 0};
  }
  void TearDown() override {
    s_ProcessImplementationTable[PROCESS_GC] = s_Saved;
    TfsApp::TearDown();
  }
  // Static, because the process table and the descriptors keep pointers to these records.
  static inline t_FsmCtx s_Ctx;
  static inline t_ProcessDescriptor s_Process;
  static inline t_TaskDescriptor s_Task;
  static inline t_ProcessTaskSpecification s_Saved;
  // Stands in for the kernel's dispatch: it wraps the operation in a message and calls the first
  // row that matches. The default row accepts everything, so it must close the table; the loop has
  // no other end.
  static void Deliver(t_OperationType op) {
    t_MsgHeader m{8, 0, rtk_MakeIdentity(0, PROCESS_GC), op};
    t_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = &m;
    for (const t_OperationDescriptor* r = ar_gc_Idle;; ++r) {
      if (r->s_OperationType == op || r->s_OperationType == RTK_OP_DEFAULT) {
        r->u_FsmPtr.p_Function(&o);
        return;
      }
    }
  }
  // Ticks left on the recycle timer, 0 when it is stopped.
  static u32 Timer() { return RtkTimerExtractValue(rtk_TimerIdentity(0, PROCESS_GC, GC_RECYCLE_TIMER)); }
};

TEST_F(Gc, RecycleRunsOnlyOnTheIdleScreenWithTheLightOff) {
  As(PROCESS_GC);
  Deliver(GC_DO_RECYCLE_REQ);
  EXPECT_EQ(Timer(), GC_RECYCLE_TICKS + 1);  // a one-shot runs one tick more

  // Each condition is broken alone, then both are met: the idle screen and a light state of 0 are
  // needed together.
  g_IdleMenu = false;
  v_din_LcdState = 0;
  EXPECT_FALSE(Is_Right_Timing_For_GC());
  g_IdleMenu = true;
  v_din_LcdState = 1;
  EXPECT_FALSE(Is_Right_Timing_For_GC());
  v_din_LcdState = 0;
  EXPECT_TRUE(Is_Right_Timing_For_GC());

  // At the right moment the volume is cleaned; with nothing left the timer stays off.
  RtkStopTimer(rtk_TimerIdentity(0, PROCESS_GC, GC_RECYCLE_TIMER));
  Deliver(GC_RECYCLE_TIMER);
  // The timer was stopped before the delivery, so 0 shows that the handler did not start it again.
  EXPECT_EQ(Timer(), 0u);
  EXPECT_EQ(LastGd(), 0u);
  EXPECT_EQ(a_gfl_ProcessStruct[GFL_NB_PROCESS_SLOTS - 2].v_ProcessIdentity, PROCESS_GC);  // vclean ran

  // Dirty sectors beyond one erase set after a step: the timer runs again.
  std::string big(60000, 'b');
  // Eight files of 60000 bytes, written and removed at once, leave about 480000 bytes of dead data
  // to reclaim.
  for (int i = 0; i < 8; ++i) {
    std::string p = "/app/big" + std::to_string(i);
    ASSERT_TRUE(Put(p.c_str(), big));
    ASSERT_EQ(gfl05_04Remove(p.c_str()), 0);
  }
  // A result of 1 means that one step was not enough, which sets the scene for the handler's own
  // step.
  ASSERT_EQ(gfl06_05Vclean("app"), 1);
  Deliver(GC_RECYCLE_TIMER);
  EXPECT_EQ(Timer(), GC_RECYCLE_TICKS + 1);
  RtkStopTimer(rtk_TimerIdentity(0, PROCESS_GC, GC_RECYCLE_TIMER));
  // No report so far, so the one read below can come just from the clean-up after the unmount.
  ASSERT_EQ(LastGd(), 0u);

  // A failing clean-up is reported non-blocking with its error.
  ASSERT_EQ(tffs::unmount("app"), 0);
  Deliver(GC_RECYCLE_TIMER);
  ASSERT_GT(din3_GdReportCount(), 0u);
  t_din_GdReport g = din3_GdReport(din3_GdReportCount() - 1);
  EXPECT_EQ(g.v_Level, DIN_GD_NON_BLOCKING);
  // The low byte of the code carries the error number, the upper three bytes the fixed part.
  EXPECT_EQ(g.v_Code & 0xFFFFFF00u, GC_GD_VCLEAN);
  EXPECT_EQ(g.v_Code & 0xFFu, static_cast<u32>(gfl11_01Errno()));

  Deliver(0x1234);
  // An operation without a row reaches the default row, which reports the module in the top byte,
  // 0x80 below it and the operation in the low 16 bits.
  EXPECT_EQ(LastGd(), GC_MODULE << 24 | 0x80u << 16 | 0x1234u);
  // The flag is global and SetUp does not reset it, so this value stays for later tests.
  g_IdleMenu = false;
}

}  // namespace
