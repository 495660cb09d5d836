// Engine files and objects over the flash file system: locations, names,
// the whole-file buffers and their modes, the index backup, the objects.
#include <cstring>

#include "dalrun.h"
#include "mmsdaltest.h"

using namespace mmsdaltest;

namespace {

// Fixture for the engine file tests. The helpers go through the NFS calls, so data passes through
// the engine's whole-file buffer and reaches flash only at close. A test therefore has to close a
// file before it checks the stored bytes with File.
class EngineFiles : public MmsTask {
 protected:
  // Counts open files before the base class tears down, so an open without its close fails in the
  // test that caused it.
  void TearDown() override {
    EXPECT_EQ(mmsdal2_1OpenFiles(), 0u) << "a test left a file open";
    MmsTask::TearDown();
  }
  static std::string ReadAll(FS_FILE_ID id, u8 location = MMS_LOCATION_INBOX) {
    EXPECT_EQ(NFS_OpenFile(id, location, nullptr, ReadOnly, nullptr, 0), V3_ENoError);
    std::string s(4096, '\0');
    MDword n = 0;
    // The status is ignored on purpose: asking for 4096 bytes of a shorter file answers
    // V3_EFSEndOfFile even though the data arrived. The count in n decides the length, and it
    // stays 0 if nothing was read.
    NFS_ReadFile(id, reinterpret_cast<MByte*>(s.data()), static_cast<MDword>(s.size()), &n);
    s.resize(n);
    EXPECT_EQ(NFS_CloseFile(id), V3_ENoError);
    return s;
  }
  // Static so that the captureless lambda given to InTask can call it, and void because the ASSERT
  // macros return from the function they stand in.
  static void ObjectsInTheEngineTask();
  // Hands the count back on failure too, so callers can check that a refused write took 0 bytes.
  static V3_ESTATUS Write(FS_FILE_ID id, const std::string& s, MDword* written = nullptr) {
    MDword n = 0;
    const V3_ESTATUS r = NFS_WriteFile(id, reinterpret_cast<const MByte*>(s.data()), static_cast<MDword>(s.size()), &n);
    if (written != nullptr) *written = n;
    return r;
  }
};

TEST_F(EngineFiles, LocationsMapBothWaysAndStopAtTheEnd) {
  const std::pair<u8, u8> cases[] = {{20, DIR_MMS},           {1, DIR_MMS_INBOX},   {6, DIR_MMS_TEMPLATE},
                                     {13, DIR_MMS_CAMERA},     {11, DIR_MMS_CAMERA_IMAGE},
                                     {19, DIR_MMS_CAMERA_MYALBUM2_THUMB}};
  for (auto [location, dir] : cases) {
    EXPECT_EQ(GetTfsFileDirIndex(location), dir) << int(location);
    EXPECT_EQ(GetMmsClientFileDirIndex(dir), location) << int(dir);
  }
  // Location 20 is mapped above, so 21 is the first value past the end.
  for (u8 outside : {0, 21, 22, 23, 200}) EXPECT_EQ(GetTfsFileDirIndex(outside), MMS_DIR_NONE) << int(outside);
  for (u8 outside : {0, 7, 28, 30, 31}) EXPECT_EQ(GetMmsClientFileDirIndex(outside), MMS_LOCATION_END) << int(outside);
  // The helpers refuse directory 30: nothing is created anywhere.
  MDword size = 0;
  EXPECT_NE(FFS_GetFileSize(21, U("x").data(), &size), V3_ENoError);
  EXPECT_NE(FFS_CreateFile(21, U("x").data(), reinterpret_cast<const MByte*>("ab"), 2), V3_ENoError);
}

TEST_F(EngineFiles, HelperResultsBecomeEngineStatus) {
  // Several helper results share one engine status, so the mapping cannot be reversed: 0 and 23
  // both count as success, and 10, 18 and 19 all mean full storage.
  const std::pair<s32, V3_ESTATUS> cases[] = {{0, V3_ENoError},      {23, V3_ENoError},      {7, V3_EOutOfMemory},
                                              {10, V3_EStorageFull}, {18, V3_EStorageFull}, {19, V3_EStorageFull},
                                              {11, V3_EFileNotFound}, {20, V3_EFSCorrupt},   {14, V3_EInvalidArgument},
                                              {21, V3_EInvalidArgument}, {-1, V3_EInvalidArgument}};
  for (auto [helper, status] : cases) EXPECT_EQ(CnvErrStatus(helper), status) << helper;
}

TEST_F(EngineFiles, NamesFromIdsOrGivenOrUntitled) {
  UCS2 name[MMS_FILE_NAME_CHARS];
  // A nonzero id wins over a given name: 12 with "ignored" gives "12". The id is printed as a
  // signed 32-bit number, so 4294967295 becomes "-1". With id 0 the given name is used, and an
  // empty or null one falls back to "Untitled".
  const struct {
    FS_FILE_ID id;
    const char* given;
    const char* expected;
  } cases[] = {{12, "ignored", "12"}, {static_cast<FS_FILE_ID>(-5), nullptr, "-5"}, {4294967295u, nullptr, "-1"},
               {0, "pic.jpg", "pic.jpg"}, {0, "", "Untitled"}, {0, nullptr, "Untitled"}};
  for (const auto& c : cases) {
    // Kept in a named vector because the next statement uses its data pointer; a temporary would
    // be gone by then.
    const std::vector<u16> given = c.given != nullptr ? U(c.given) : std::vector<u16>{};
    mmsdal2_0FileName(c.id, c.given != nullptr ? given.data() : nullptr, name);
    EXPECT_EQ(Narrow(name), c.expected);
  }
  // A given name longer than a file name is cut, never run past.
  const std::vector<u16> longer = U(std::string(60, 'n').c_str());
  mmsdal2_0FileName(0, longer.data(), name);
  EXPECT_EQ(Narrow(name), std::string(43, 'n'));

  // The same naming rule seen through an open: id 0 without a name lands in the file "Untitled".
  ASSERT_EQ(NFS_OpenFile(0, MMS_LOCATION_INBOX, nullptr, OverWrite, nullptr, 0), V3_ENoError);
  ASSERT_EQ(Write(0, "abc"), V3_ENoError);
  ASSERT_EQ(NFS_CloseFile(0), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_INBOX, "Untitled"), "abc");
}

TEST_F(EngineFiles, MissingFilesByMode) {
  EXPECT_EQ(NFS_OpenFile(5, MMS_LOCATION_INBOX, nullptr, ReadOnly, nullptr, 0), V3_EFileNotFound);
  EXPECT_EQ(NFS_OpenFile(5, MMS_LOCATION_INBOX, nullptr, ReadWrite, nullptr, 0), V3_EFileNotFound);
  // A failed open leaves no entry behind, so no close is owed for it.
  EXPECT_EQ(mmsdal2_1OpenFiles(), 0u);
  // Append creates it at close; the buffer is as large as the first write.
  ASSERT_EQ(NFS_OpenFile(5, MMS_LOCATION_INBOX, nullptr, Append, nullptr, 0), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_INBOX, "5"), "<none>");
  // Starts at a value no write here returns, so a count left untouched would show.
  MDword n = 99;
  EXPECT_EQ(Write(5, "hello", &n), V3_ENoError);
  EXPECT_EQ(n, 5u);
  // "hello" fixed the buffer at 5 bytes and filled it, so even one more byte finds no room.
  EXPECT_EQ(Write(5, "x", &n), V3_EOutOfMemory);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(NFS_CloseFile(5), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_INBOX, "5"), "hello");
}

TEST_F(EngineFiles, ExistingFileBufferIsTheFileUnlessAnInitialSizeIsGiven) {
  Put(DIR_MMS_DRAFT, "9", "0123456789");
  // Without an initial size there is no room: every write answers 1.
  ASSERT_EQ(NFS_OpenFile(9, 3, nullptr, ReadWrite, nullptr, 0), V3_ENoError);
  MDword n = 7;
  EXPECT_EQ(Write(9, "A", &n), V3_EOutOfMemory);
  EXPECT_EQ(n, 0u);
  // Reads in ReadWrite: the whole, then the rest and 732 past the end.
  MByte buf[16] = {};
  EXPECT_EQ(NFS_ReadFile(9, buf, 4, &n), V3_ENoError);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "0123");
  // Only 6 of the 10 bytes are left, so a request for 16 delivers those 6 together with the
  // end-of-file status. Callers must go by the count, not take this status to mean no data.
  EXPECT_EQ(NFS_ReadFile(9, buf, 16, &n), V3_EFSEndOfFile);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "456789");
  EXPECT_EQ(NFS_ReadFile(9, buf, 1, &n), V3_EFSEndOfFile);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(NFS_CloseFile(9), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_DRAFT, "9"), "0123456789");

  // With room: a write before the end overwrites and keeps the size.
  ASSERT_EQ(NFS_OpenFile(9, 3, nullptr, ReadWrite, nullptr, 14), V3_ENoError);
  EXPECT_EQ(NFS_ReadFile(9, buf, 2, &n), V3_ENoError);
  // Reads and writes share one position: after reading 2 bytes, "ab" replaces bytes 2 and 3, which
  // gives "01ab456789" after the close.
  EXPECT_EQ(Write(9, "ab"), V3_ENoError);
  MDword size = 0;
  // While the file is open the size is that of its content, 10, not the 14 bytes of the buffer.
  EXPECT_EQ(NFS_GetFileSize(9, 3, nullptr, &size), V3_ENoError);
  EXPECT_EQ(size, 10u);
  // Room is counted from the size: 4 left, so 5 bytes write nothing even here.
  EXPECT_EQ(Write(9, "12345", &n), V3_EOutOfMemory);
  // Delete and move are refused while the id is open; both succeed below once it is closed.
  EXPECT_EQ(NFS_DeleteFile(9, 3, nullptr), V3_EFSAlreadyOpen);
  EXPECT_EQ(NFS_MoveFile(9, 3, 4), V3_EFSAlreadyOpen);
  ASSERT_EQ(NFS_CloseFile(9), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_DRAFT, "9"), "01ab456789");
  EXPECT_EQ(NFS_MoveFile(9, 3, 4), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_MYFOLDER, "9"), "01ab456789");
  EXPECT_EQ(NFS_DeleteFile(9, 4, nullptr), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_MYFOLDER, "9"), "<none>");
}

TEST_F(EngineFiles, ModesRefuseTheOtherDirection) {
  Put(DIR_MMS_INBOX, "3", "abc");
  // The initial size of 10 leaves room beyond the 3 bytes of the file, so the write below is
  // refused for its mode and not for lack of space.
  ASSERT_EQ(NFS_OpenFile(3, MMS_LOCATION_INBOX, nullptr, ReadOnly, nullptr, 10), V3_ENoError);
  EXPECT_EQ(Write(3, "zz"), V3_EFSOpenModeDiffer);
  MByte buf[4];
  MDword n = 0;
  EXPECT_EQ(NFS_ReadFile(3, nullptr, 1, &n), V3_EBadArgument);
  EXPECT_EQ(NFS_ReadFile(3, buf, 1, nullptr), V3_EBadArgument);
  EXPECT_EQ(NFS_ReadFile(4, buf, 1, &n), V3_EIdNotFound);
  EXPECT_EQ(NFS_CloseFile(4), V3_EIdNotFound);
  // A second open of the same id only changes the mode; ReadOnly never writes.
  ASSERT_EQ(NFS_OpenFile(3, MMS_LOCATION_INBOX, nullptr, ReadOnly, nullptr, 0), V3_ENoError);
  // One close ends both opens, as a repeated open adds no second entry.
  ASSERT_EQ(NFS_CloseFile(3), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_INBOX, "3"), "abc");

  ASSERT_EQ(NFS_OpenFile(3, MMS_LOCATION_INBOX, nullptr, OverWrite, nullptr, 8), V3_ENoError);
  EXPECT_EQ(NFS_ReadFile(3, buf, 1, &n), V3_EFSOpenModeDiffer);
  // The reopen keeps the buffer and position of the OverWrite open, so "xy" starts at byte 0
  // instead of following "abc".
  ASSERT_EQ(NFS_OpenFile(3, MMS_LOCATION_INBOX, nullptr, Append, nullptr, 0), V3_ENoError);
  EXPECT_EQ(NFS_ReadFile(3, buf, 1, &n), V3_EFSOpenModeDiffer);
  EXPECT_EQ(Write(3, "xy"), V3_ENoError);
  ASSERT_EQ(NFS_CloseFile(3), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_INBOX, "3"), "xy");  // OverWrite counted the old bytes as 0
}

TEST_F(EngineFiles, AFailedWriteBackIsTheClosesStatusAndTheOtherFileStays) {
  ASSERT_EQ(NFS_OpenFile(7, MMS_LOCATION_INBOX, nullptr, Append, nullptr, 0), V3_ENoError);
  ASSERT_EQ(Write(7, "new"), V3_ENoError);
  // The file appears between open and close. The engine found none at open, so its close tries to
  // create one and must fail instead of replacing this content.
  Put(DIR_MMS_INBOX, "7", "someone else's");
  EXPECT_NE(NFS_CloseFile(7), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_INBOX, "7"), "someone else's");

  // The asynchronous close posts the status to the handle.
  Put(DIR_MMS_INBOX, "8", "x");
  ASSERT_EQ(NFS_OpenFile(8, MMS_LOCATION_INBOX, nullptr, Append, nullptr, 8), V3_ENoError);
  // The reverse case: the file existed at open and is gone at close, and the write-back fails
  // instead of creating it again.
  gfl05_04Remove("/app/mms/inbox/8");
  ASSERT_EQ(Write(8, "y"), V3_ENoError);
  InTask([] {
    StartEngine();
    EVT_STRUCT handle{};
    const int before = newestEventIdx;
    // The call itself succeeds although the write-back fails; the failure is only in the mParam of
    // the posted event.
    EXPECT_EQ(NFS_CloseFileAsync(&handle, 8), V3_ENoError);
    ASSERT_NE(newestEventIdx, before);
    // Queue items live in blocks of 32: the upper bits of an index pick the block and the low five
    // the slot, so index 37 is slot 5 of block 1.
    const DAL_EVENT_QUEUE_ITEM& e = queueBlockBase[newestEventIdx >> 5][newestEventIdx & 31];
    EXPECT_EQ(e.id, V3_EBNX_FileOpDone);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.mParam, V3_EInvalidArgument);  // the helper's "any error" for the vanished file
    EXPECT_EQ(e.evtHandle, &handle);
    DAL_ApplicationUnInitialise();
  });
}

TEST_F(EngineFiles, RewritingTheIndexRefreshesItsBackupOnly) {
  Put(DIR_MMS_INBOX, "1", "old index");
  Put(DIR_MMS_INBOX, "2", "body");
  ASSERT_EQ(NFS_OpenFile(1, MMS_LOCATION_INBOX, nullptr, OverWrite, nullptr, 32), V3_ENoError);
  ASSERT_EQ(Write(1, "new index"), V3_ENoError);
  ASSERT_EQ(NFS_CloseFile(1), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS_INBOX, "1"), "new index");
  EXPECT_EQ(File(DIR_MMS, "1.bak"), "new index");

  // The backup depends on both id and location. Id 2 of the inbox and id 1 of the drafts each miss
  // one of them, so "1.bak" keeps its content.
  ASSERT_EQ(NFS_OpenFile(2, MMS_LOCATION_INBOX, nullptr, OverWrite, nullptr, 32), V3_ENoError);
  ASSERT_EQ(Write(2, "other"), V3_ENoError);
  ASSERT_EQ(NFS_CloseFile(2), V3_ENoError);
  ASSERT_EQ(NFS_OpenFile(1, 3, nullptr, OverWrite, nullptr, 32), V3_ENoError);  // "1" of the drafts
  ASSERT_EQ(Write(1, "draft one"), V3_ENoError);
  ASSERT_EQ(NFS_CloseFile(1), V3_ENoError);
  EXPECT_EQ(File(DIR_MMS, "1.bak"), "new index");
}

TEST_F(EngineFiles, ObjectsKeepTheirIdsAndNamesAreOfferedAsAscii) {
  Put(DIR_MMS_MMSIMAGE, "pic.gif", "GIF89a-data");
  InTask([] { ObjectsInTheEngineTask(); });
  EXPECT_EQ(v_TaskGetSem, 0) << "the free functions leave the engine lock as they found it";
}

// Runs inside the engine task and follows one object session in order: initialise, insert, query,
// free, close down. Later checks rely on the ids handed out by the insertions, so adding or moving
// one shifts the expected numbers.
void EngineFiles::ObjectsInTheEngineTask() {
  StartEngine();
  const int before = newestEventIdx;
  EXPECT_EQ(OM_Closedown(), V3_ENotActive);
  ASSERT_EQ(OM_Initialise(), V3_ENoError);
  EXPECT_EQ(OM_Initialise(), V3_EInvalidState);
  // Four insertions make three objects. Ids start at 3, the same name in the same directory gets
  // its old id back, and the same name in directory 10 is a new object. "other.gif" has no file,
  // which only shows when its attributes are asked for.
  EXPECT_EQ(EV_InsertObjectByName(8, U("pic.gif").data()), V3_ENoError);
  EXPECT_EQ(EV_InsertObjectByName(8, U("other.gif").data()), V3_ENoError);
  EXPECT_EQ(EV_InsertObjectByName(8, U("pic.gif").data()), V3_ENoError);
  EXPECT_EQ(EV_InsertObjectByName(10, U("pic.gif").data()), V3_ENoError);
  ASSERT_NE(OM_GetFileInfo(3), nullptr);
  EXPECT_EQ(Narrow(OM_GetFileInfo(3)->pFileName), "pic.gif");
  EXPECT_EQ(OM_GetFileInfo(4)->directoryId, 8);
  EXPECT_EQ(OM_GetFileInfo(5)->directoryId, 10);
  EXPECT_EQ(OM_GetFileInfo(6), nullptr);
  // The editor is told each insertion with the object's id.
  std::vector<MESSAGE_PARAM> posted;
  // Walks the linked queue from the first event after the remembered one, or from the oldest if
  // the queue was empty before. A negative index ends the list.
  for (int i = before < 0 ? oldestEventIdx : queueBlockBase[before >> 5][before & 31].nextEventIdx; i >= 0;
       i = queueBlockBase[i >> 5][i & 31].nextEventIdx) {
    EXPECT_EQ(queueBlockBase[i >> 5][i & 31].id, V3_EBNX_InsertObject);
    posted.push_back(queueBlockBase[i >> 5][i & 31].mParam);
  }
  // The repeated insertion posts an event too, again with id 3.
  EXPECT_EQ(posted, (std::vector<MESSAGE_PARAM>{3, 4, 3, 5}));

  Q7_S_OBJECT_ATTRIB* attrib = nullptr;
  EXPECT_EQ(OM_GetAttrib(9, &attrib), V3_EIdNotFound);
  ASSERT_EQ(OM_GetAttrib(3, &attrib), V3_ENoError);
  EXPECT_EQ(attrib->objectId, 3u);
  EXPECT_EQ(attrib->objectSize, 11u);
  // Counts the characters of "pic.gif" without the terminator.
  EXPECT_EQ(attrib->objectFile.fileNameLen, 7);
  EXPECT_EQ(Narrow(attrib->objectFile.pFileName), "pic.gif");
  // The caller owns the returned structure and releases it through the function in its own header.
  attrib->memHdr.freeFunc(attrib);
  EXPECT_EQ(OM_GetAttrib(4, &attrib), V3_EFileNotFound);  // no such file
  // A failed query clears the pointer, which until then still held the address of the freed
  // structure.
  EXPECT_EQ(attrib, nullptr);

  Q7_S_OBJECT_ITEM* item = nullptr;
  ASSERT_EQ(OM_RetrieveObject(&item, 3), V3_ENoError);
  ASSERT_NE(item->pData, nullptr);
  // The length comes from objectSize, so the data needs no terminator.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(item->pData), item->objectSize), "GIF89a-data");
  item->memHdr.freeFunc(item);

  EXPECT_EQ(OM_StoreObjectAsync(nullptr, nullptr, nullptr), V3_ENoError);
  EXPECT_EQ(OM_ListObjectsByParam(0, nullptr), V3_EObjectNotFound);
  EXPECT_EQ(OM_DeleteObjectAsync(nullptr, 3), V3_EObjectNotFound);
  EXPECT_EQ(OM_Closedown(), V3_ENoError);
  // Closing down drops the object table, so an id from before no longer resolves.
  EXPECT_EQ(OM_GetFileInfo(3), nullptr);
  DAL_ApplicationUnInitialise();
}

TEST_F(EngineFiles, MediaNamesBeyondAsciiBecomeUnderscores) {
  // Brace-built names carry their own 0 terminator. The result can be shorter than the input, as a
  // two-byte sequence yields a single underscore: 4 units become "a_b".
  const struct {
    std::vector<u16> name;
    const char* offered;
  } cases[] = {
      {U("sound.amr"), "sound.amr"},
      {{0x00E9, 't', 'e', 0}, "_te"},                 // lone lead byte
      {{'a', 0x00C3, 0x00A9, 'b', 0}, "a_b"},         // a whole two-byte sequence: one character
      {{0x4E2D, 0x6587, '.', 'j', 'p', 'g', 0}, "-_.jpg"},  // narrowed to 0x2D 0x87: "-" and a stray byte
  };
  for (const auto& c : cases) {
    UCS2 out[MMS_FILE_NAME_CHARS];
    convertChineseMediaNameToUnderline(c.name.data(), out);
    EXPECT_EQ(Narrow(out), c.offered);
  }
}

}  // namespace
