// The media area manager: start, paths, content types, sizes, format and
// the shut-down of the directory owners.
#include "meatest.h"

using namespace meatest;

namespace {

// Drives the area manager from outside: each test sends it messages in the name of other processes
// and reads the replies that the rig collected in g_Got. The rig boots without giving the start,
// so most tests call Start() first; only then does the manager answer and do the directories
// exist. The content type helpers are called directly and need no start. Where one test sends
// several requests of a kind, g_Got is cleared in between so that a count of one means the latest
// request.
class Area : public AreaTest {};

TEST_F(Area, StartMountsCreatesTheDirectoriesAndAnswers) {
  // A request before the start waits for it.
  Send(PROCESS_SMPB, PROCESS_MEA, MAPI_MEA_GET_APPLICATION_PATH_REQ, t_mea_ApplicationIdReq{{}, 0x0901});
  EXPECT_TRUE(Of(MAPI_MEA_GET_APPLICATION_PATH_CNF).empty());
  Start();
  ASSERT_EQ(Of(MOBI_ENV_MEA_INIT_RSP).size(), 1u);
  EXPECT_EQ(Of(MOBI_ENV_MEA_INIT_RSP)[0].to, PROCESS_ENV);
  EXPECT_EQ(State(PROCESS_MEA), a_mea_Idle);
  // Rows without a directory path carry a content type definition only, so there is nothing to
  // look for on the volume.
  for (const auto& r : a_mea_ApplicationContentTypeDefinition) {
    if (r.p_DirPath != nullptr) {
      EXPECT_TRUE(Exists(r.p_DirPath)) << r.p_DirPath;
    }
  }
  // The request sent before the start was kept, not dropped: its one answer appears only now.
  ASSERT_EQ(Of(MAPI_MEA_GET_APPLICATION_PATH_CNF).size(), 1u);
}

TEST_F(Area, PathsOfApplicationIds) {
  Start();
  struct Row {
    u16 id;
    const char* path;  // none: error (0, 1)
  } rows[] = {{0x0901, "/app/phonebookRecords/sb"}, {0x1901, "/app/phonebookRecords/sb9"}, {0x0C2F, "/app/mms/updwload"},
              {0x1A01, nullptr}, {0x1A02, nullptr}, {0x0000, nullptr}, {0x1001, nullptr}};
  for (const Row& r : rows) {
    // Without this, the answers of earlier rows would still be counted and the size checks below
    // would fail from the second successful row on.
    g_Got.clear();
    Send(PROCESS_SMPB, PROCESS_MEA, MAPI_MEA_GET_APPLICATION_PATH_REQ, t_mea_ApplicationIdReq{{}, r.id});
    if (r.path != nullptr) {
      ASSERT_EQ(Of(MAPI_MEA_GET_APPLICATION_PATH_CNF).size(), 1u) << std::hex << r.id;
      char* p = Of(MAPI_MEA_GET_APPLICATION_PATH_CNF)[0].As<t_mea_GetApplicationPathCnf>().p_DirPath;
      EXPECT_STREQ(p, r.path);
      // The recorded message is a byte copy, but the path it points to is still the pool block,
      // which the receiver has to release.
      RtkReleaseMemory(p);
    } else {
      ASSERT_EQ(Of(MAPI_MEA_GET_APPLICATION_PATH_ERR).size(), 1u) << std::hex << r.id;
      const auto e = Of(MAPI_MEA_GET_APPLICATION_PATH_ERR)[0].As<t_mea_MapiErr>();
      EXPECT_EQ(e.v_CauseSelect, 0);
      EXPECT_EQ(e.v_Cause, 1);
    }
  }
}

TEST_F(Area, ContentTypesOfTypesNamesAndIds) {
  const std::vector<u16> vcf = Name("card.vcf"), log = Name("sync.log"), none = Name("card");
  // The parameter after the semicolon is cut off, so the result holds the bare type. The result
  // and its string are two pool blocks; the string goes first because its address is in the other.
  t_mea_ContentType* c = mea1_0CheckContentType("text/x-vCard; charset=UTF-8", nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->p_ContentType, "text/x-vCard");
  EXPECT_EQ(c->v_ApplicationId, 0x0901);
  RtkReleaseMemory(c->p_ContentType);
  RtkReleaseMemory(c);
  c = mea1_0CheckContentType(nullptr, vcf.data());
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->p_ContentType, "text/x-vCard");
  RtkReleaseMemory(c->p_ContentType);
  RtkReleaseMemory(c);
  // An extension can have an application id but no content type. The string pointer is then null
  // and only the result itself is released.
  c = mea1_0CheckContentType(nullptr, log.data());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->p_ContentType, nullptr);
  EXPECT_EQ(c->v_ApplicationId, 0x0B01);
  RtkReleaseMemory(c);
  // A name without a dot gives no extension to look up, hence no result at all.
  EXPECT_EQ(mea1_0CheckContentType(nullptr, none.data()), nullptr);
  // Name and type disagree here on purpose. With 1 as the last argument the name decides (vcf,
  // 0x0901); with 0 the type does (0x0A01), whatever its letter case.
  EXPECT_EQ(mea1_1GetApplicationId(vcf.data(), "text/x-vCalendar", 1), 0x0901);
  EXPECT_EQ(mea1_1GetApplicationId(vcf.data(), "TEXT/X-VCALENDAR", 0), 0x0A01);
  EXPECT_EQ(mea1_1GetApplicationId(nullptr, nullptr, 0), 0);
  char b[22];
  // The count goes in as the room in the buffer and comes back as the length used, with the
  // terminator: 16 characters and the zero make 17.
  u8 n = 22;
  mea1_2GetMimeType(0x0A01, b, &n);
  EXPECT_EQ(n, 17);
  EXPECT_STREQ(b, "text/x-vCalendar");
  // Four ways to get length 0: 10 bytes of room for a type that needs 17, an id without a type, id
  // zero and an unknown id. The count is set again each time because the call overwrites it.
  for (auto [id, room] : {std::pair<u16, u8>{0x0A01, 10}, {0x0B01, 22}, {0x0000, 22}, {0x7777, 22}}) {
    n = room;
    mea1_2GetMimeType(id, b, &n);
    EXPECT_EQ(n, 0) << std::hex << id;
  }
  // Unlike the names above, this array has no leading count; the length is passed separately. An
  // extension character beyond one byte yields no extension.
  const u16 wide[] = {'a', '.', 0x4E2D};
  EXPECT_EQ(mea1_4ExtractFileExtension(wide, 3), nullptr);
}

TEST_F(Area, ContentTypeListAndSizes) {
  Start();
  Send(PROCESS_IRMC, PROCESS_MEA, MAPI_MEA_GET_ALL_CONTENT_TYPE_REQ, t_MsgHeader{});
  ASSERT_EQ(Of(MAPI_MEA_GET_ALL_CONTENT_TYPE_CNF).size(), 1u);
  const auto l = Of(MAPI_MEA_GET_ALL_CONTENT_TYPE_CNF)[0].As<t_mea_GetAllContentTypeCnf>();
  EXPECT_EQ(l.v_Length, 169u);
  // An entry starts with the application id, high byte first, then the type text: 2 + 12 = 14
  // bytes. The explicit length keeps the comparison to exactly those.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.v_Data), 14), std::string("\x09\x01text/x-vCard", 14));

  Put("/app/user/a", std::string(100, 'a'));
  Put("/app/user/b", std::string(30, 'b'));
  Put("/app/user/sounds/c", std::string(7, 'c'));
  // Mode 1 stays in the directory itself, 100 + 30 = 130. Mode 0 adds the subdirectories to the
  // total, 130 + 7 = 137, while v_MemoryUsed remains 130.
  for (u8 mode : {1, 0}) {
    g_Got.clear();
    Send(PROCESS_SMO, PROCESS_MEA, MAPI_MEA_GET_DIRECTORY_SIZE_REQ, t_mea_GetDirectorySizeReq{{}, "/app/user", mode});
    ASSERT_EQ(Of(MAPI_MEA_GET_DIRECTORY_SIZE_CNF).size(), 1u);
    const auto c = Of(MAPI_MEA_GET_DIRECTORY_SIZE_CNF)[0].As<t_mea_GetDirectorySizeCnf>();
    EXPECT_EQ(c.v_MemoryUsed, 130u) << int(mode);
    EXPECT_EQ(c.v_TotalMemoryUsed, mode == 1 ? 130u : 137u);
  }
  g_Got.clear();
  Send(PROCESS_SMO, PROCESS_MEA, MAPI_MEA_GET_DIRECTORY_SIZE_REQ, t_mea_GetDirectorySizeReq{{}, "/app/nothere", 0});
  ASSERT_EQ(Of(MAPI_MEA_GET_DIRECTORY_SIZE_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_MEA_GET_DIRECTORY_SIZE_ERR)[0].As<t_mea_MapiErr>().v_Cause, 3);

  // 0x0C1B names the high byte 0x0C: every row 0x0C11 to 0x0C2F, nested
  // directories counted in each of their rows.
  Put("/app/mms/inbox/m", std::string(50, 'm'));
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_MEA, MAPI_MEA_GET_APPLICATION_SIZE_REQ, t_mea_ApplicationIdReq{{}, 0x0C1B});
  ASSERT_EQ(Of(MAPI_MEA_GET_APPLICATION_SIZE_CNF).size(), 1u);
  // The 137 bytes under user include the 7 in sounds, which count again for their own row; the 50
  // bytes in inbox also count twice. The sum is 244, more than the files really hold.
  EXPECT_EQ(Of(MAPI_MEA_GET_APPLICATION_SIZE_CNF)[0].As<t_mea_GetApplicationSizeCnf>().v_MemoryUsed,
            137u + 7u + 50u + 50u);
  g_Got.clear();
  Send(PROCESS_MMI, PROCESS_MEA, MAPI_MEA_GET_APPLICATION_SIZE_REQ, t_mea_ApplicationIdReq{{}, 0x0000});
  ASSERT_EQ(Of(MAPI_MEA_GET_APPLICATION_SIZE_ERR).size(), 1u);
  EXPECT_EQ(Of(MAPI_MEA_GET_APPLICATION_SIZE_ERR)[0].As<t_mea_MapiErr>().v_Cause, 0);

  g_Got.clear();
  Send(PROCESS_IRMC, PROCESS_MEA, MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_REQ, t_mea_GetGlobalMemoryStatusReq{{}, 1, 0});
  ASSERT_EQ(Of(MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_CNF).size(), 1u);
  const auto g = Of(MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_CNF)[0].As<t_mea_GetGlobalMemoryStatusCnf>();
  ASSERT_NE(g.s_DetailledMemoryStatus, nullptr);
  EXPECT_EQ(g.v_NbApplicationId, MEA_NB_ROWS);
  // The table is indexed by definition row, not by id. Row 14 counts files through its
  // subdirectories: a, b and sounds/c make 3.
  EXPECT_EQ(g.s_DetailledMemoryStatus[14].v_ApplicationId, 0x0C11);
  EXPECT_EQ(g.s_DetailledMemoryStatus[14].v_NbFile, 3);
  EXPECT_EQ(g.s_DetailledMemoryStatus[13].v_ApplicationId, 0) << "no directory";
  // Equal to the sum for 0x0C above, since no other directory holds a file; nested files are
  // counted repeatedly here too.
  EXPECT_EQ(g.v_GlobalApplicationMemoryStatus, 137u + 7u + 50u + 50u);
  RtkReleaseMemory(g.s_DetailledMemoryStatus);
}

TEST_F(Area, ShutDownWaitsForTheOwnersAtMost651Ticks) {
  Start();
  Send(PROCESS_MMI, PROCESS_MEA, MAPI_MEA_SHUT_DOWN_REQ, t_MsgHeader{});
  std::vector<u8> asked;
  for (const Msg& m : Of(MAPI_MEA_SHUT_DOWN_APPLI_REQ)) asked.push_back(m.to);
  // Only the set of owners asked matters, so the order of the requests is taken out before
  // comparing.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<u8>{51, 56, 79, 82, 83, 84}));
  EXPECT_EQ(State(PROCESS_MEA), a_mea_ShutDownAppli);
  // A path request is still served meanwhile.
  Send(PROCESS_SMPB, PROCESS_MEA, MAPI_MEA_GET_APPLICATION_PATH_REQ, t_mea_ApplicationIdReq{{}, 0x0901});
  ASSERT_EQ(Of(MAPI_MEA_GET_APPLICATION_PATH_CNF).size(), 1u);
  RtkReleaseMemory(Of(MAPI_MEA_GET_APPLICATION_PATH_CNF)[0].As<t_mea_GetApplicationPathCnf>().p_DirPath);
  // Three of the six owners confirm; 51, 56 and 79 stay silent, so only the timer can end the
  // wait.
  for (u8 p : {84, 83, 82}) Send(p, PROCESS_MEA, MAPI_MEA_SHUT_DOWN_APPLI_CNF, t_MsgHeader{});
  Tick(650);
  EXPECT_TRUE(Of(MAPI_MEA_SHUT_DOWN_CNF).empty());
  // 650 ticks have brought no answer; these two carry the count past 651, and the shut-down is
  // confirmed with a report of the missing owners.
  Tick(2);
  ASSERT_EQ(Of(MAPI_MEA_SHUT_DOWN_CNF).size(), 1u);
  EXPECT_EQ(Of(MAPI_MEA_SHUT_DOWN_CNF)[0].to, PROCESS_MMI);
  EXPECT_TRUE(HasGd(0xE5030103u));
  EXPECT_EQ(State(PROCESS_MEA), a_mea_ShutDown);
  // Neither a timer left running nor a repeated expiry may produce a second confirmation.
  Tick(1000);
  EXPECT_EQ(Of(MAPI_MEA_SHUT_DOWN_CNF).size(), 1u);
  EXPECT_FALSE(Exists("/app/phonebookRecords")) << "unmounted";
}

TEST_F(Area, ShutDownEndsWithTheLastConfirmation) {
  Start();
  Send(PROCESS_MMI, PROCESS_MEA, MAPI_MEA_SHUT_DOWN_REQ, t_MsgHeader{});
  // The confirmations come in a different order than the process numbers; the answer follows the
  // sixth without a single tick.
  for (u8 p : {51, 84, 83, 82, 56, 79}) Send(p, PROCESS_MEA, MAPI_MEA_SHUT_DOWN_APPLI_CNF, t_MsgHeader{});
  ASSERT_EQ(Of(MAPI_MEA_SHUT_DOWN_CNF).size(), 1u);
  EXPECT_FALSE(HasGd(0xE5030103u));
  // Runs beyond the 651 ticks to show that the wait timer no longer has any effect once all owners
  // have confirmed.
  Tick(700);
  EXPECT_EQ(Of(MAPI_MEA_SHUT_DOWN_CNF).size(), 1u);
}

TEST_F(Area, FormatLeavesNoDirectoriesUntilTheNextStart) {
  Start();
  Put("/app/so/1.vcs", "x");
  Send(PROCESS_TAT, PROCESS_MEA, MAPI_MEA_FORMAT_ALL_VOLUME_REQ, t_MsgHeader{});
  ASSERT_EQ(Of(MAPI_MEA_FORMAT_ALL_VOLUME_CNF).size(), 1u);
  // Paths on an unmounted volume are also reported as absent, so without this mount the two checks
  // below would prove nothing.
  gfl06_02Mountflash("app");
  EXPECT_FALSE(Exists("/app/so"));
  EXPECT_FALSE(Exists("/app/phonebookRecords"));
}

}  // namespace
