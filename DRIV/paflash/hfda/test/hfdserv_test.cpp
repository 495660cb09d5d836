// Service-tool programming on a booted parameter store: records stored in
// their blocks and checked, errors by index and option, short requests,
// passwords read as zeros, reset areas. The test plays MIS (task 8).
#include <cstring>
#include <vector>

#include "hfd12serv.h"
#include "hfdtest.h"
#include "rtke.h"
#include "rtktest.h"
#include "rtktestcore.h"

namespace {

// One message that task 8 received, its 8-byte header included. The answer's own fields fill it up
// to byte 16, where a record or a big-endian error code begins. A plain confirmation is 16 bytes
// long, so Error() on it throws from at() and fails the test instead of reading past the end.
struct Answer {
  t_OperationType v_Op;
  std::vector<u8> a_Msg;
  u16 Error() const { return static_cast<u16>(a_Msg.at(16) << 8 | a_Msg.at(17)); }
};
// Filled by the Mis task and read by the test thread between ticks. It outlives a test, so SetUp
// empties it.
std::vector<Answer> g_Mis;

[[noreturn]] void Mis() {
  for (;;) {
    t_RtkObject o;
    if (RtkReceive(8, &o) != RTK_OK || o.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    const t_MsgHeader* m = o.u_ReceivedObj.p_MessageAddress;
    const u8* p = reinterpret_cast<const u8*>(m);
    // The bytes are copied before the message goes back to the pool; after the release the pointer
    // must not be used.
    g_Mis.push_back({m->v_OperationType, std::vector<u8>(p, p + m->v_Length)});
    RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
  }
}

// The base SetUp has to come first because it brings up the kernel that the messages and the Mis
// task need. hfdtest_Start then loads the sections before a test reads or programs any block.
class ServiceTool : public PstoreTest {
 protected:
  void SetUp() override {
    PstoreTest::SetUp();
    hfdtest_Start();
    g_Mis.clear();
    ASSERT_EQ(rtktest_SpawnTask(8, 170, Mis), RTK_OK);
  }
  // A request: index, options, then the record (any length).
  static Answer Ask(t_OperationType op, u16 index, std::vector<u8> opts, const std::vector<u8>& rec = {}) {
    // Index 2 with option 0 gives the bytes 00 02 00 00 00 00 00 00. With the header in front, the
    // record starts at byte 16 of the message.
    std::vector<u8> body = {static_cast<u8>(index >> 8), static_cast<u8>(index), 0, 0};
    // Missing options become 0 and more than four are cut, so the record's place never shifts.
    opts.resize(4);
    body.insert(body.end(), opts.begin(), opts.end());
    body.insert(body.end(), rec.begin(), rec.end());
    const size_t n = g_Mis.size();
    hfdtest_Send(op, body.data(), static_cast<u16>(body.size()));
    hfdtest_Tick(3);
    // With no new message within the three ticks the result has operation 0 and no bytes, so a
    // check of the operation fails rather than seeing an older answer. If several came, the last
    // one counts.
    return g_Mis.size() > n ? g_Mis.back() : Answer{0, {}};
  }
  static Answer Modify(u16 index, std::vector<u8> opts, const std::vector<u8>& rec) {
    return Ask(MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_REQ, index, opts, rec);
  }
  static Answer Read(u16 index, std::vector<u8> opts) { return Ask(MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_REQ, index, opts); }
  // Returns a copy, so a block read before a request can be compared with the block after it.
  static std::vector<u8> Block(u16 b, u32 off, u32 n) {
    const u8* p = hfd2_30ReadBlockNameInRamImage(b);
    return std::vector<u8>(p + off, p + off + n);
  }
};

// The result is ten times the high digit plus the low one, with no check that they are decimal:
// 0x59 gives 59, 0xA0 gives 100 and 0xFF gives 15 * 10 + 15 = 165.
TEST(ServiceToolBcd, BCDHex) {
  const struct {
    u8 in, out;
  } k[] = {{0x00, 0}, {0x09, 9}, {0x10, 10}, {0x59, 59}, {0x99, 99}, {0xFF, 165}, {0xA0, 100}};
  for (const auto& c : k) EXPECT_EQ(BCDHex(c.in), c.out) << int(c.in);
}

TEST_F(ServiceTool, SettingsStoredCheckedAndReadBack) {
  std::vector<u8> rec(228, 0);
  rec[0] = 5;    // melody line 1, bits 31..26 of 0x0F01
  rec[2] = 3;    // ring volume, bits 19..17
  rec[84] = 7;   // language: byte 68 of 0x0F08
  rec[88] = 1;   // auto redial: bit 9 of 0x0F06
  std::memcpy(&rec[100], "0123456789", 10);  // mailbox number: 0x0F6B
  Answer a = Modify(2, {0}, rec);
  ASSERT_EQ(a.v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF);
  EXPECT_EQ(a.a_Msg.size(), 16u);
  // Bits 31..26 are the top six of the block's first byte, so a stored 5 sits there as 0x14 or
  // more and is shifted down by 2.
  EXPECT_EQ(Block(0x0F01, 0, 4)[0] >> 2, 5);
  EXPECT_EQ(Block(0x0F08, 68, 1)[0], 7);
  EXPECT_EQ(Block(0x0F6C, 0, 68), Block(0x0F6B, 0, 68));  // the copy
  // A value too large for its bits is stored truncated and answered with its code.
  rec[2] = 9;
  a = Modify(2, {0}, rec);
  ASSERT_EQ(a.v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR);
  EXPECT_EQ(a.Error(), 0x103);
  // An error answer is four bytes longer than a plain confirmation, with the code in the first two
  // of them.
  EXPECT_EQ(a.a_Msg.size(), 20u);
  a = Read(2, {0});
  ASSERT_EQ(a.v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_CNF);
  ASSERT_EQ(a.a_Msg.size(), 16u + 228);
  EXPECT_EQ(a.a_Msg[16 + 2], 1);  // 9 in three bits
  // The error didn't stop the rest of the record from being stored.
  EXPECT_EQ(a.a_Msg[16 + 0], 5);
  EXPECT_EQ(a.a_Msg[16 + 88], 1);
  EXPECT_EQ(std::memcmp(&a.a_Msg[16 + 100], "0123456789", 10), 0);
  // Index 2 beyond option 3: confirmed, nothing.
  EXPECT_EQ(Modify(2, {4}, rec).v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF);
  EXPECT_EQ(Read(2, {4}).a_Msg.size(), 16u);
}

TEST_F(ServiceTool, ErrorsByIndexAndOption) {
  // As long as the settings record, the longest one these tests send.
  const std::vector<u8> big(228, 0);
  // Profiles 0 and 6 lie just outside 1 to 5, bookmarks 0 and 11 just outside 1 to 10. An error of
  // 0 means that a confirmation is expected and no code is read.
  const struct {
    u16 index;
    std::vector<u8> opts;
    t_OperationType want;  // modify answer
    u16 error;
  } k[] = {
      {4, {1, 0}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, 2},  // WAP profile 0
      {4, {1, 6}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, 2},  // and 6
      {4, {3, 1}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, 1},
      {12, {2, 1, 2}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, 3},
      {12, {1, 1, 2}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF, 0},
      {5, {3, 0}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, 2},  // bookmark 0
      {5, {3, 11}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, 2},
      {5, {2, 1}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, 1},
      {11, {0, 11}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, 0xFF},
      {6, {}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, 0xAA},
      {99, {}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, 0xAA},
      {7, {}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF, 0},
      {8, {}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF, 0},
      {15, {}, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF, 0},
  };
  for (const auto& c : k) {
    const Answer a = Modify(c.index, c.opts, big);
    EXPECT_EQ(a.v_Op, c.want) << c.index;
    // A confirmation ends at byte 16, so asking it for a code would throw.
    if (c.error != 0) {
      EXPECT_EQ(a.Error(), c.error) << c.index;
    }
  }
  // Reads: the profile and bookmark numbers alike.
  EXPECT_EQ(Read(4, {1, 0}).Error(), 2);
  EXPECT_EQ(Read(4, {1, 6}).Error(), 2);
  EXPECT_EQ(Read(5, {3, 11}).Error(), 2);
  EXPECT_EQ(Read(5, {9, 1}).Error(), 0xAA);
  EXPECT_EQ(Read(13, {3}).Error(), 1);
  EXPECT_EQ(Read(100, {7}).Error(), 1);
  EXPECT_EQ(Read(99, {}).Error(), 0xAA);
}

TEST_F(ServiceTool, ShortRequestsStoreNothing) {
  const std::vector<u8> before = Block(0x0F01, 0, 4);
  // With 0xFF in each byte, a partly stored record would show in 0x0F01, which takes the record's
  // first fields.
  std::vector<u8> rec(227, 0xFF);  // one byte short of the settings record
  Answer a = Modify(2, {0}, rec);
  ASSERT_EQ(a.v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR);
  EXPECT_EQ(a.Error(), 0xAA);
  EXPECT_EQ(Block(0x0F01, 0, 4), before);
  // Shorter than the request's own 16 bytes.
  const size_t n = g_Mis.size();
  // These messages are 10 and 8 bytes long by their v_Length, although hfdtest_Send allocates at
  // least 16. FMM has to go by the length, and it answers both requests in the order they were
  // sent.
  hfdtest_Send(MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_REQ, "\x00\x02", 2);
  hfdtest_Send(MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_REQ, nullptr, 0);
  hfdtest_Tick(3);
  ASSERT_EQ(g_Mis.size(), n + 2);
  EXPECT_EQ(g_Mis[n].v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_ERR);
  EXPECT_EQ(g_Mis[n + 1].v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_ERR);
}

TEST_F(ServiceTool, PasswordsStoredButReadAsZeros) {
  std::vector<u8> rec(128, 0);
  std::memcpy(&rec[0], "Home", 4);
  std::memcpy(&rec[107], "s3cret", 6);
  ASSERT_EQ(Modify(4, {1, 2, 0}, rec).v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF);
  // Profile 2 is kept in block 0x1403, where the password lies four bytes further on than in the
  // record: 111 instead of 107. It is stored as sent; only the read blanks it.
  EXPECT_EQ(std::memcmp(Block(0x1403, 111, 6).data(), "s3cret", 6), 0);
  Answer a = Read(4, {1, 2, 0});
  ASSERT_EQ(a.a_Msg.size(), 16u + 128);
  EXPECT_EQ(std::memcmp(&a.a_Msg[16], "Home", 4), 0);
  // The password field runs from byte 107 to the record's end at 128, hence 21 zeros.
  EXPECT_EQ(std::vector<u8>(a.a_Msg.begin() + 16 + 107, a.a_Msg.end()), std::vector<u8>(21, 0));
  // GPRS and MMS passwords likewise.
  std::vector<u8> gprs(184, 0);
  std::memcpy(&gprs[140], "pw", 2);
  // This byte lies behind the password and must come back as 2, which shows that the blanking
  // stops at the end of the field.
  gprs[172] = 2;
  ASSERT_EQ(Modify(4, {2, 2}, gprs).v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF);
  a = Read(4, {2, 2});
  EXPECT_EQ(a.a_Msg.at(16 + 140), 0);
  EXPECT_EQ(a.a_Msg.at(16 + 172), 2);
  std::vector<u8> mms(176, 0);
  std::memcpy(&mms[36], "pw", 2);
  ASSERT_EQ(Modify(12, {2, 1, 1}, mms).v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF);
  EXPECT_EQ(Read(12, {2, 1, 1}).a_Msg.at(16 + 36), 0);
}

TEST_F(ServiceTool, ResetAreas) {
  const size_t n = g_Mis.size();
  const u8 other[] = {0x00, 0x63, 0, 0};
  hfdtest_Send(MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_REQ, other, 4);
  hfdtest_Tick(3);
  ASSERT_EQ(g_Mis.size(), n + 1);
  EXPECT_EQ(g_Mis[n].v_Op, MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_CNF);
  // The body starts at byte 8, so byte 9 is the low byte of the area number, sent back in the
  // confirmation.
  EXPECT_EQ(g_Mis[n].a_Msg[9], 0x63);
  const u8 off[] = {0x00, 0x07, 0, 0};
  hfdtest_Send(MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_REQ, off, 4);
  hfdtest_Tick(3);
  EXPECT_EQ(g_Mis.size(), n + 1);  // area 7: no answer
}

}  // namespace
