#include "hostbus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every access and hook, as "<device> <what> <address>=<value>".
std::vector<std::string> g_Log;

std::string Hex(u32 v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}
void Note(const char* dev, const char* what, u32 a, u32 v) { g_Log.push_back(std::string(dev) + " " + what + " " + Hex(a) + "=" + Hex(v)); }

// A byte device: register n holds n's low byte plus what was written.
u8 g_Bytes[0x10000];
u8 ByteRead(u32 a) {
  Note("B", "r8", a, g_Bytes[a & 0xFFFF]);
  return g_Bytes[a & 0xFFFF];
}
void ByteWrite(u32 a, u8 v) {
  Note("B", "w8", a, v);
  g_Bytes[a & 0xFFFF] = v;
}
// A word device.
u16 g_Words[0x8000];
u16 WordRead(u32 a) {
  Note("W", "r16", a, g_Words[(a & 0xFFFF) >> 1]);
  return g_Words[(a & 0xFFFF) >> 1];
}
void WordWrite(u32 a, u16 v) {
  Note("W", "w16", a, v);
  g_Words[(a & 0xFFFF) >> 1] = v;
}

const t_hostbus_Device kBytes{"bytes", ByteRead, ByteWrite, nullptr, nullptr,
                              [] { g_Log.push_back("B on"); }, [] { g_Log.push_back("B pre"); },
                              [] { g_Log.push_back("B warm"); }};
const t_hostbus_Device kWords{"words", nullptr, nullptr, WordRead, WordWrite,
                              [] { g_Log.push_back("W on"); }, nullptr, [] { g_Log.push_back("W warm"); }};
const t_hostbus_Device kOther{"other", ByteRead, ByteWrite, nullptr, nullptr, nullptr, nullptr, nullptr};
const t_hostbus_Device kBehind{"behind", nullptr, nullptr, nullptr, nullptr,
                               [] { g_Log.push_back("J on"); }, [] { g_Log.push_back("J pre"); }, nullptr};

// A word device that takes blocks whole.
void BlockWrite(u32 a, const u16* p, u32 n) { Note("K", "block", a, n ? p[0] << 16 | n : 0); }
const t_hostbus_Device kBlocks{"blocks", nullptr, nullptr, WordRead, WordWrite, nullptr, nullptr, nullptr, BlockWrite};

class Bus : public ::testing::Test {
 protected:
  void SetUp() override {
    hostbus_Reset();
    g_Log.clear();
    for (u32 i = 0; i < sizeof g_Bytes; ++i) g_Bytes[i] = static_cast<u8>(i);
    for (u32 i = 0; i < 0x8000; ++i) g_Words[i] = static_cast<u16>(0xA000 + i);
  }
  void TearDown() override { hostbus_Reset(); }
};

TEST_F(Bus, OverlappingClaimsAreRefusedAndChangeNothing) {
  ASSERT_TRUE(hostbus_Attach(&kBytes, 0xFFFF8500, 0xFFFF850F));
  ASSERT_TRUE(hostbus_Attach(&kBytes, 0xFFFF8603, 0xFFFF8603));  // one byte of a page
  ASSERT_TRUE(hostbus_Attach(&kWords, 0x00000000, 0x007FFFFF));  // whole pages, 8 regions
  struct Case {
    u32 lo, hi;
    bool ok;
  };
  const Case cases[] = {
      {0xFFFF8500, 0xFFFF850F, false},  // the same range
      {0xFFFF84F0, 0xFFFF8500, false},  // its first byte
      {0xFFFF850F, 0xFFFF8510, false},  // its last byte
      {0xFFFF8400, 0xFFFF86FF, false},  // around both claims
      {0xFFFF8602, 0xFFFF8604, false},  // around the single byte
      {0x007FFFFF, 0x00800000, false},  // the word device's last byte
      {0xFFFF8600, 0xFFFF8602, true},   // beside the single byte, same page
      {0xFFFF8510, 0xFFFF851F, true},   // right after the range
      {0x00800000, 0x00800001, true},   // right after the word device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.lo) + ".." + Hex(c.hi));
    EXPECT_EQ(hostbus_Attach(&kOther, c.lo, c.hi), c.ok);
    // A refused claim leaves its free bytes unclaimed.
    if (!c.ok && c.lo == 0xFFFF8400) {
      EXPECT_EQ(hostbus_Owner(0xFFFF8400), nullptr);
    }
  }
  EXPECT_EQ(hostbus_Owner(0xFFFF8603), &kBytes);
  EXPECT_EQ(hostbus_Owner(0xFFFF8602), &kOther);
  EXPECT_EQ(hostbus_Owner(0xFFFF8604), nullptr);
  EXPECT_EQ(hostbus_Owner(0x007FFFFF), &kWords);
  EXPECT_EQ(hostbus_Owner(0x00800000), &kOther);
  EXPECT_FALSE(hostbus_Attach(&kOther, 0x10, 0x0F));
  // The same device over its own bytes again: accepted, and it may grow.
  EXPECT_TRUE(hostbus_Attach(&kBytes, 0xFFFF8500, 0xFFFF850F));
  EXPECT_TRUE(hostbus_Attach(&kBytes, 0xFFFF84F0, 0xFFFF850F));
  EXPECT_EQ(hostbus_Owner(0xFFFF84F0), &kBytes);
  EXPECT_EQ(hostbus_FaultCount(), 0u);
}

TEST_F(Bus, UnclaimedAccessesAreFaultsThatReadOpen) {
  ASSERT_TRUE(hostbus_Attach(&kBytes, 0xFFFF8500, 0xFFFF850F));
  EXPECT_EQ(hostbus_Read8(0xFFFF8510), HOSTBUS_OPEN);
  hostbus_Write16(0xFFFF9000, 0x1234);
  EXPECT_EQ(hostbus_Read16(0x02000000), HOSTBUS_OPEN);
  // A word access at an odd address reaches nobody, even a claimed one.
  EXPECT_EQ(hostbus_Read16(0xFFFF8501), HOSTBUS_OPEN);
  hostbus_Write8(0xFFFF84FF, 0x5A);
  EXPECT_TRUE(g_Log.empty());
  ASSERT_EQ(hostbus_FaultCount(), 5u);
  const t_hostbus_Fault want[] = {{0xFFFF8510, 0, 8, false},
                                  {0xFFFF9000, 0x1234, 16, true},
                                  {0x02000000, 0, 16, false},
                                  {0xFFFF8501, 0, 16, false},
                                  {0xFFFF84FF, 0x5A, 8, true}};
  for (u32 i = 0; i < 5; ++i) {
    const t_hostbus_Fault f = hostbus_Fault(i);
    EXPECT_EQ(f.v_Address, want[i].v_Address) << i;
    EXPECT_EQ(f.v_Value, want[i].v_Value) << i;
    EXPECT_EQ(f.v_Width, want[i].v_Width) << i;
    EXPECT_EQ(f.v_Write, want[i].v_Write) << i;
  }
  // The log keeps the latest; the count goes on.
  for (u32 i = 0; i < HOSTBUS_FAULT_LOG; ++i) hostbus_Read8(0x100 + i);
  EXPECT_EQ(hostbus_FaultCount(), 5u + HOSTBUS_FAULT_LOG);
  EXPECT_EQ(hostbus_Fault(0).v_Address, 0x100u);
  EXPECT_EQ(hostbus_Fault(HOSTBUS_FAULT_LOG).v_Address, 0u);
  hostbus_ClearFaults();
  EXPECT_EQ(hostbus_FaultCount(), 0u);
}

TEST_F(Bus, WordsAndBytesAreSplitBigEndian) {
  ASSERT_TRUE(hostbus_Attach(&kBytes, 0xFFFF8000, 0xFFFF80FF));
  ASSERT_TRUE(hostbus_Attach(&kWords, 0x02000000, 0x020000FF));
  // A byte device sees a word as two bytes, high byte (even address) first.
  hostbus_Write16(0xFFFF8010, 0xBEEF);
  EXPECT_EQ(g_Bytes[0x8010], 0xBE);
  EXPECT_EQ(g_Bytes[0x8011], 0xEF);
  EXPECT_EQ(hostbus_Read16(0xFFFF8020), 0x2021);
  // A word device sees a byte read as a word read, and a byte write as a
  // read of the word, then the word with that half replaced.
  EXPECT_EQ(hostbus_Read8(0x02000004), 0xA0);  // high half of word 2 (0xA002)
  EXPECT_EQ(hostbus_Read8(0x02000005), 0x02);
  hostbus_Write8(0x02000007, 0x77);
  EXPECT_EQ(g_Words[3], 0xA077);
  hostbus_Write8(0x02000006, 0x66);
  EXPECT_EQ(g_Words[3], 0x6677);
  const std::vector<std::string> want = {
      "B w8 FFFF8010=BE", "B w8 FFFF8011=EF", "B r8 FFFF8020=20", "B r8 FFFF8021=21",
      "W r16 2000004=A002", "W r16 2000004=A002", "W r16 2000006=A003", "W w16 2000006=A077",
      "W r16 2000006=A077", "W w16 2000006=6677"};
  EXPECT_EQ(g_Log, want);
  EXPECT_EQ(hostbus_FaultCount(), 0u);
}

// A block write is the words one by one to the same address, whatever the
// device serves; a block handler takes it whole; nobody's address faults
// once a word.
TEST_F(Bus, BlockWritesAreTheirWordsInTurn) {
  ASSERT_TRUE(hostbus_Attach(&kBytes, 0xFFFF8000, 0xFFFF80FF));
  ASSERT_TRUE(hostbus_Attach(&kWords, 0x02000000, 0x020000FF));
  ASSERT_TRUE(hostbus_Attach(&kBlocks, 0x03000000, 0x030000FF));
  const u16 words[] = {0x1234, 0xBEEF};
  hostbus_Write16Block(0x02000002, words, 2);
  hostbus_Write16Block(0xFFFF8010, words, 2);
  hostbus_Write16Block(0x03000002, words, 2);
  hostbus_Write16Block(0x02000004, words, 0);
  EXPECT_EQ(g_Words[1], 0xBEEF);
  const std::vector<std::string> want = {"W w16 2000002=1234", "W w16 2000002=BEEF", "B w8 FFFF8010=12",
                                         "B w8 FFFF8011=34",   "B w8 FFFF8010=BE",   "B w8 FFFF8011=EF",
                                         "K block 3000002=12340002"};
  EXPECT_EQ(g_Log, want);
  EXPECT_EQ(hostbus_FaultCount(), 0u);
  hostbus_Write16Block(0x04000000, words, 2);
  hostbus_Write16Block(0x02000003, words, 1);
  ASSERT_EQ(hostbus_FaultCount(), 3u);
  EXPECT_EQ(hostbus_Fault(1).v_Value, 0xBEEF);
  EXPECT_EQ(hostbus_Fault(2).v_Address, 0x02000003u);
  EXPECT_EQ(g_Log.size(), want.size());
}

TEST_F(Bus, PowerOnAndWarmResetReachEveryDeviceInAttachOrder) {
  ASSERT_TRUE(hostbus_Attach(&kWords, 0x0, 0xFF));
  ASSERT_TRUE(hostbus_Join(&kBehind));
  ASSERT_TRUE(hostbus_Attach(&kBytes, 0x100, 0x1FF));
  ASSERT_TRUE(hostbus_Attach(&kWords, 0x200, 0x2FF));  // a second range: still one device
  EXPECT_TRUE(hostbus_Has(&kBehind));
  EXPECT_FALSE(hostbus_Has(&kOther));
  hostbus_PowerOn();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"W on", "J on", "B on"}));
  g_Log.clear();
  hostbus_WarmReset([] { g_Log.push_back("cpu"); });
  EXPECT_EQ(g_Log, (std::vector<std::string>{"J pre", "B pre", "cpu", "W warm", "B warm"}));
}

TEST_F(Bus, FullTablesRefuseWithoutClaiming) {
  // One region per device: the region table runs out first.
  static t_hostbus_Device devices[HOSTBUS_MAX_DEVICES + 1];
  u32 attached = 0;
  for (u32 i = 0; i <= HOSTBUS_MAX_DEVICES; ++i) {
    devices[i] = kOther;
    if (hostbus_Attach(&devices[i], i << 20, (i << 20) + 0x10)) ++attached;
  }
  EXPECT_LT(attached, HOSTBUS_MAX_DEVICES + 1);
  EXPECT_EQ(hostbus_Owner(attached << 20), nullptr);
  // A refused device is not in the power-on list either.
  EXPECT_FALSE(hostbus_Has(&devices[attached]));
}

}  // namespace
