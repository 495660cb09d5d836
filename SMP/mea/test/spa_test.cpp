// The application file service: the opening checks, the path exchange,
// each operation and its errors.
#include "charset.h"
#include "meatest.h"

using namespace meatest;

namespace {

// Drives the application file service through its messages and checks both the answers and the
// files left on disk. Save, Read and File build requests; Ask sends one, lets the service answer
// and reduces the outcome to a single byte, while the full confirmation stays in g_Got for Of to
// pick up. Stored gives the on-disk name, so a test can place or inspect a file without going
// through the service. Indexes start at 1, and 0 means the file is chosen by name.
class Files : public AreaTest {
 protected:
  void SetUp() override {
    AreaTest::SetUp();
    Start();
    // Drops whatever arrived during start-up. Ask clears again by itself, but the test that sends
    // its messages directly relies on this.
    g_Got.clear();
  }
  // The request carries only a pointer to the data, so the bytes are kept in a ring of eight
  // static strings. A request stays usable until the eighth Save after it takes the same slot.
  static t_spa_MapiSaveReq Save(u16 app, const std::string& name, const std::string& data, u8 sub = 0) {
    static std::string s_Keep[8];
    static int s_Next = 0;
    std::string& k = s_Keep[s_Next++ % 8];
    k = data;
    t_spa_MapiSaveReq r{};
    r.v_ApplicationID = app;
    SetName(r.a_Filename, name);
    r.a_DataBlock[0] = {reinterpret_cast<u8*>(k.data()), static_cast<u32>(k.size())};
    r.v_NumberOfDataBlock = 1;
    r.v_SubDirectory = sub;
    return r;
  }
  // The data block stays null, which leaves the service to supply the buffer; the test then has to
  // release the block it receives.
  static t_spa_MapiReadReq Read(u16 app, const std::string& name, u16 index = 0) {
    t_spa_MapiReadReq r{};
    r.v_ApplicationID = app;
    SetName(r.a_Filename, name);
    r.v_Index = index;
    return r;
  }
  static t_spa_MapiFileReq File(u16 app, const std::string& name, u16 index = 0) {
    t_spa_MapiFileReq r{};
    r.v_ApplicationID = app;
    SetName(r.a_Filename, name);
    r.v_Index = index;
    return r;
  }
  // Returns 0xFF when a confirmation came, 0xFE when there was neither a confirmation nor exactly
  // one error, and otherwise the cause from the error.
  template <typename T>
  static u8 Ask(t_OperationType op, const T& body) {
    g_Got.clear();
    Send(PROCESS_SMPB, PROCESS_SPA, op, body);
    if (!Of(spa_Cnf(op)).empty()) return 0xFF;
    const std::vector<Msg> e = Of(spa_Err(op));
    if (e.size() != 1) return 0xFE;
    // The cause is the last byte of every error body.
    const Msg& m = e[0];
    // Save, read and the remaining operations have different error bodies, so the offset of the
    // cause depends on the operation. The cause select is expected in the byte just before it.
    const size_t at = op == MAPI_SPA_CREATE_REQ || op == MAPI_SPA_MODIFY_REQ ? offsetof(t_spa_MapiSaveErr, v_Cause)
                      : op == MAPI_SPA_READ_REQ                               ? offsetof(t_spa_MapiReadErr, v_Cause)
                                                                              : offsetof(t_spa_MapiErr, v_Cause);
    EXPECT_EQ(m.bytes[at - 1], SPA_CAUSE_SELECT);
    return m.bytes[at];
  }
  // The stored (portable) name of a UCS-2 name.
  static std::string Stored(const std::string& name) {
    const std::vector<u16> n = Name(name);
    u8* p = nullptr;
    // The conversion allocates the result, so it is copied into a string before the memory is
    // released.
    EXPECT_EQ(strCF_CnvUcs2ToPosix(n.data(), &p), 1);
    std::string s(reinterpret_cast<char*>(p));
    RtkReleaseMemory(p);
    return s;
  }
};

constexpr char kSo[] = "/app/so/";

TEST_F(Files, CreateReadModifyDeleteAndTheirErrors) {
  EXPECT_EQ(Ask(MAPI_SPA_CREATE_REQ, Save(0x0A01, "1.vcs", "first")), 0xFF);
  EXPECT_EQ(Get(kSo + Stored("1.vcs")), "first");
  // A second create must fail and leave the contents alone, whereas modify below both creates a
  // missing file and replaces an existing one.
  EXPECT_EQ(Ask(MAPI_SPA_CREATE_REQ, Save(0x0A01, "1.vcs", "second")), SPA_CAUSE_EXISTS);
  EXPECT_EQ(Get(kSo + Stored("1.vcs")), "first") << "unchanged";
  EXPECT_EQ(Ask(MAPI_SPA_MODIFY_REQ, Save(0x0A01, "2.vcs", "made")), 0xFF) << "modify creates";
  EXPECT_EQ(Get(kSo + Stored("2.vcs")), "made");
  EXPECT_EQ(Ask(MAPI_SPA_MODIFY_REQ, Save(0x0A01, "1.vcs", "new")), 0xFF);
  EXPECT_EQ(Get(kSo + Stored("1.vcs")), "new");

  EXPECT_EQ(Ask(MAPI_SPA_READ_REQ, Read(0x0A01, "1.vcs")), 0xFF);
  auto c = Of(MAPI_SPA_READ_REQ + 1)[0].As<t_spa_MapiReadCnf>();
  ASSERT_NE(c.s_DataBlock.p_Data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c.s_DataBlock.p_Data), c.s_DataBlock.v_DataLength), "new");
  RtkReleaseMemory(c.s_DataBlock.p_Data);

  // Each row is one refused request with its expected cause. The same missing name gives different
  // causes for delete and for the index look-up.
  struct Row {
    const char* what;
    t_OperationType op;
    t_spa_MapiFileReq req;
    u8 cause;
  } rows[] = {
      {"17 characters", MAPI_SPA_DELETE_REQ, File(0x0A01, "abcdefghijklmnopq"), SPA_CAUSE_NAME_TOO_LONG},
      {"no name, no index", MAPI_SPA_DELETE_REQ, File(0x0A01, ""), SPA_CAUSE_NO_NAME},
      {"missing file", MAPI_SPA_DELETE_REQ, File(0x0A01, "9.vcs"), 14},
      {"file index of a missing name", MAPI_SPA_GET_FILE_INDEX_REQ, File(0x0A01, "9.vcs"), SPA_CAUSE_NO_FILE},
      // The manager refuses it with cause 1, which is cause 0 here.
      {"application without a directory", MAPI_SPA_DELETE_REQ, File(0x1001, "x"), SPA_CAUSE_FS},
  };
  for (const Row& r : rows) EXPECT_EQ(Ask(r.op, r.req), r.cause) << r.what;
  // This request has two faults, a bad sub-directory and a name of 17 characters. Getting the
  // sub-directory cause shows which check comes first.
  t_spa_MapiFileReq sub2 = File(0x0A01, "abcdefghijklmnopq");
  sub2.v_SubDirectory = 2;
  EXPECT_EQ(Ask(MAPI_SPA_DELETE_REQ, sub2), SPA_CAUSE_SUBDIR) << "before every other check";

  EXPECT_EQ(Ask(MAPI_SPA_DELETE_REQ, File(0x0A01, "2.vcs")), 0xFF);
  EXPECT_EQ(Get(kSo + Stored("2.vcs")), "<none>");
}

TEST_F(Files, IndexesCountFilesOnlyAndAreCheckedAfterAList) {
  // The directory sits beside the files a and b and must not be counted: the list below has to
  // report 2, not 3.
  gfl05_03Mkdir("/app/so/dt", 0xFF8);
  Ask(MAPI_SPA_CREATE_REQ, Save(0x0A01, "a", "1"));
  Ask(MAPI_SPA_CREATE_REQ, Save(0x0A01, "b", "22"));
  EXPECT_EQ(Ask(MAPI_SPA_CREATE_REQ, Save(0x0A01, "c", "333", 1)), 0xFF);
  EXPECT_EQ(Get("/app/so/dt/" + Stored("c")), "333") << "sub-directory 1";
  EXPECT_EQ(Ask(MAPI_SPA_GET_STATUS_LIST_REQ, t_spa_MapiDirReq{{}, 0x0A01, 0}), 0xFF);
  EXPECT_EQ(Of(MAPI_SPA_GET_STATUS_LIST_REQ + 1)[0].As<t_spa_MapiGetStatusListCnf>().v_NumberOfFile, 2);
  EXPECT_EQ(Ask(MAPI_SPA_GET_FILE_SIZE_REQ, File(0x0A01, "", 3)), SPA_CAUSE_NO_FILE) << "above the count";
  EXPECT_EQ(Ask(MAPI_SPA_GET_FILE_SIZE_REQ, File(0x0A01, "", 2)), 0xFF);
  const u32 s2 = Of(MAPI_SPA_GET_FILE_SIZE_REQ + 1)[0].As<t_spa_MapiSizeCnf>().v_Size;
  // The order of the directory walk is not assumed, so index 2 may be a with 1 byte or b with 2.
  EXPECT_TRUE(s2 == 1 || s2 == 2);
  EXPECT_EQ(Ask(MAPI_SPA_GET_FILE_INDEX_REQ, File(0x0A01, "b")), 0xFF);
  const u16 ib = Of(MAPI_SPA_GET_FILE_INDEX_REQ + 1)[0].As<t_spa_MapiGetFileIndexCnf>().v_IndexOfFile;
  EXPECT_TRUE(ib == 1 || ib == 2);
  // A file the count does not know: refused while the count holds, found
  // once another application has made the count unknown.
  Put("/app/so/" + Stored("d"), "4444");
  // Put wrote the file behind the service's back, so the count is still 2 and index 3 is refused.
  // The create for application 0x0B01 then makes the count unknown, and the same request finds the
  // third file.
  EXPECT_EQ(Ask(MAPI_SPA_GET_FILE_SIZE_REQ, File(0x0A01, "", 3)), SPA_CAUSE_NO_FILE);
  EXPECT_EQ(Ask(MAPI_SPA_CREATE_REQ, Save(0x0B01, "log", "x")), 0xFF);
  EXPECT_EQ(Ask(MAPI_SPA_GET_FILE_SIZE_REQ, File(0x0A01, "", 3)), 0xFF);
}

TEST_F(Files, ReadLimitsAndEmptyFiles) {
  Put("/app/so/" + Stored("big"), std::string(8000, 'x'));
  Put("/app/so/" + Stored("empty"), "");
  EXPECT_EQ(Ask(MAPI_SPA_READ_REQ, Read(0x0A01, "big")), SPA_CAUSE_TOO_LARGE);
  EXPECT_TRUE(HasGd(0xE601FD00u));
  // By index the file is read whole.
  Ask(MAPI_SPA_GET_STATUS_LIST_REQ, t_spa_MapiDirReq{{}, 0x0A01, 0});
  // The two files may come in either order, so each answer may hold 8000 bytes or none. The empty
  // file has a null block, hence the test before the release.
  for (u16 i : {1, 2}) {
    ASSERT_EQ(Ask(MAPI_SPA_READ_REQ, Read(0x0A01, "", i)), 0xFF);
    auto c = Of(MAPI_SPA_READ_REQ + 1)[0].As<t_spa_MapiReadCnf>();
    EXPECT_TRUE(c.s_DataBlock.v_DataLength == 8000 || c.s_DataBlock.v_DataLength == 0);
    if (c.s_DataBlock.p_Data != nullptr) RtkReleaseMemory(c.s_DataBlock.p_Data);
  }
  // By index, without a buffer, at most 65535 bytes.
  Put("/app/test/" + Stored("huge"), std::string(65536, 'h'));
  Ask(MAPI_SPA_GET_STATUS_LIST_REQ, t_spa_MapiDirReq{{}, 0x0C1A, 0});
  // The file has 65536 bytes, one more than the limit.
  EXPECT_EQ(Ask(MAPI_SPA_READ_REQ, Read(0x0C1A, "", 1)), SPA_CAUSE_TOO_LARGE);
  EXPECT_TRUE(HasGd(0xE601FD01u));
  ASSERT_EQ(Ask(MAPI_SPA_READ_REQ, Read(0x0A01, "empty")), 0xFF);
  auto c = Of(MAPI_SPA_READ_REQ + 1)[0].As<t_spa_MapiReadCnf>();
  EXPECT_EQ(c.s_DataBlock.p_Data, nullptr);
  EXPECT_EQ(c.s_DataBlock.v_DataLength, 0u);
  // With the requester's buffer: read into it, the block echoed.
  u8 buf[16] = {};
  // The same file was refused by name without a buffer. With 16 bytes supplied the read succeeds,
  // and the last byte of the buffer shows that it was filled to its end. The returned pointer is
  // the test's own array, so nothing is released.
  t_spa_MapiReadReq r = Read(0x0A01, "big");
  r.s_DataBlock = {buf, sizeof buf};
  ASSERT_EQ(Ask(MAPI_SPA_READ_REQ, r), 0xFF);
  EXPECT_EQ(buf[15], 'x');
  EXPECT_EQ(Of(MAPI_SPA_READ_REQ + 1)[0].As<t_spa_MapiReadCnf>().s_DataBlock.p_Data, buf);
}

TEST_F(Files, NamesThatCannotBeTurnedBackAreRenamed) {
  for (int i = 1; i <= 12; ++i) Put("/app/so/" + Stored("f" + std::to_string(100 + i)), "x");
  // Index 12 of the walk: give it a stored name that is no portable name.
  Ask(MAPI_SPA_GET_STATUS_LIST_REQ, t_spa_MapiDirReq{{}, 0x0A01, 0});
  // Which of f101 to f112 is entry 12 depends on the walk, so the service is asked for its name
  // first.
  ASSERT_EQ(Ask(MAPI_SPA_GET_FILENAME_REQ, t_spa_MapiGetFilenameReq{{}, 0x0A01, 12, 0}), 0xFF);
  const auto n12 = Of(MAPI_SPA_GET_FILENAME_REQ + 1)[0].As<t_spa_MapiGetFilenameCnf>();
  std::string name;
  // Element 0 holds the count and the characters start at element 1.
  for (u16 i = 1; i <= n12.a_Filename[0]; ++i) name += static_cast<char>(n12.a_Filename[i]);
  // Renamed directly on disk, so the service first meets the unusable name in the next request.
  // The test counts on the file still being entry 12.
  ASSERT_EQ(gfl05_05Rename(("/app/so/" + Stored(name)).c_str(), "/app/so/ab"), 0);
  ASSERT_EQ(Ask(MAPI_SPA_GET_FILENAME_REQ, t_spa_MapiGetFilenameReq{{}, 0x0A01, 12, 0}), 0xFF);
  const auto g = Of(MAPI_SPA_GET_FILENAME_REQ + 1)[0].As<t_spa_MapiGetFilenameCnf>();
  std::string got;
  for (u16 i = 1; i <= g.a_Filename[0]; ++i) got += static_cast<char>(g.a_Filename[i]);
  // The new name is built from the index in three digits: entry 12 becomes 012-00. The checks
  // after it show that the file itself was renamed with its contents kept, not just reported under
  // another name.
  EXPECT_EQ(got, "012-00");
  EXPECT_EQ(Get("/app/so/" + Stored("012-00")), "x");
  EXPECT_FALSE(Exists("/app/so/ab"));
}

TEST_F(Files, StoredNamesTooLongForTheAnswerAreRenamed) {
  // A portable name of 20 characters: more than a_Filename holds.
  const std::string longName = "abcdefghijklmnopqrst";
  Put("/app/so/" + Stored(longName), "y");
  Ask(MAPI_SPA_GET_STATUS_LIST_REQ, t_spa_MapiDirReq{{}, 0x0A01, 0});
  ASSERT_EQ(Ask(MAPI_SPA_GET_FILENAME_REQ, t_spa_MapiGetFilenameReq{{}, 0x0A01, 1, 0}), 0xFF);
  const auto g = Of(MAPI_SPA_GET_FILENAME_REQ + 1)[0].As<t_spa_MapiGetFilenameCnf>();
  // Must stop the test on failure, because the loop below trusts this count when it indexes the
  // array.
  ASSERT_LE(g.a_Filename[0], u16{SPA_NAME_CHARS});
  std::string got;
  for (u16 i = 1; i <= g.a_Filename[0]; ++i) got += static_cast<char>(g.a_Filename[i]);
  EXPECT_EQ(got, "001-00");
  EXPECT_EQ(Get("/app/so/" + Stored("001-00")), "y");
  EXPECT_FALSE(Exists(("/app/so/" + Stored(longName)).c_str()));
}

TEST_F(Files, ShortWritesAreRefusedAndNoBlocksWriteNothing) {
  // The phonebook directory has a quota of 147592 bytes.
  EXPECT_EQ(Ask(MAPI_SPA_CREATE_REQ, Save(0x0901, "huge", std::string(200000, 'h'))), SPA_CAUSE_NO_SPACE);
  // The refused save must not leave a partly written file behind.
  EXPECT_FALSE(Exists(("/app/phonebookRecords/sb/" + Stored("huge")).c_str()));
  t_spa_MapiSaveReq z = Save(0x0A01, "zero", "data");
  z.v_NumberOfDataBlock = 0;
  EXPECT_EQ(Ask(MAPI_SPA_CREATE_REQ, z), 0xFF);
  EXPECT_EQ(Get(kSo + Stored("zero")), "");
  // Free size from the area manager's volume figures.
  EXPECT_EQ(Ask(MAPI_SPA_GET_FREE_SIZE_REQ, t_upv_AppiMsgHeader{}), 0xFF);
  const auto f = Of(MAPI_SPA_GET_FREE_SIZE_REQ + 1)[0].As<t_spa_MapiGetFreeSizeCnf>();
  EXPECT_GT(f.v_BlockFreeSizeMax, f.v_FreeSizeBeforeGarbage);
}

TEST_F(Files, LaterRequestsWaitForThePathAnswer) {
  // Both sent before the service runs: the second waits for the first's
  // path exchange and is then served.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SMPB), rtk_MakeIdentity(0, PROCESS_SPA), MAPI_SPA_CREATE_REQ,
              Save(0x0A01, "x", "1"));
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SMPB), rtk_MakeIdentity(0, PROCESS_SPA), MAPI_SPA_READ_REQ,
              Read(0x0A01, "x"));
  // Only now does the service run, with both requests queued. A length of 1 in the read answer
  // shows that the create was finished before the read was served.
  Run();
  ASSERT_EQ(Of(MAPI_SPA_CREATE_REQ + 1).size(), 1u);
  ASSERT_EQ(Of(MAPI_SPA_READ_REQ + 1).size(), 1u);
  auto c = Of(MAPI_SPA_READ_REQ + 1)[0].As<t_spa_MapiReadCnf>();
  EXPECT_EQ(c.s_DataBlock.v_DataLength, 1u);
  RtkReleaseMemory(c.s_DataBlock.p_Data);
}

}  // namespace
