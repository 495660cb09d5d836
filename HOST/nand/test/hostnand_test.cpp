/*
 * Drives the NAND device through its bus registers, the way firmware would, and checks what comes
 * back. The fixture resets the virtual processor and powers on a fresh unnamed device for each
 * test. Its helpers send the command, address and data cycles in the order the device expects, and
 * let time pass by polling, since the clock is virtual. The tests arm faults and power cuts first
 * and then run ordinary programs and erases into them.
 */
#include "hostnand.h"

#include "hostcpu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

class HostNand : public ::testing::Test {
 protected:
  void SetUp() override {
    hostcpu_Reset();
    ASSERT_TRUE(hostnand_PowerOn(nullptr));
  }
  void TearDown() override { hostnand_PowerOff(); }

  static void cmd(u8 c) { hostnand_Write16(HOSTNAND_COMMAND, c); }
  static void addr(u8 a) { hostnand_Write16(HOSTNAND_ADDRESS, a); }
  static void pageAddr(u32 p) {
    addr(static_cast<u8>(p));
    addr(static_cast<u8>(p >> 8));
  }
  // While the device is busy, a status read moves the virtual clock by one poll, so the loop
  // itself makes the operation end. After a power cut the read gives 0x00C1, which has bit 6 set,
  // and the loop stops at once.
  static void waitReady() {
    cmd(0x70);
    for (int i = 0; i < 100000 && (hostnand_Read16(HOSTNAND_DATA) & 0x40) == 0; ++i) {
    }
  }
  static u8 status() {
    cmd(0x70);
    return static_cast<u8>(hostnand_Read16(HOSTNAND_DATA));
  }
  // Reads n bytes from a column (area command by column) once the page is ready.
  static std::vector<u8> read(u32 page, u32 col, u32 n) {
    // An address cycle carries only 8 bits, so the area command supplies the rest of the column.
    // Column 518 becomes 0x50 with cycle 0x06, which is spare byte 6.
    cmd(col < 256 ? 0x00 : col < 512 ? 0x01 : 0x50);
    addr(static_cast<u8>(col));
    pageAddr(page);
    // Lets the page load finish in virtual time; a data read before that would count as a protocol
    // fault.
    for (int i = 0; i < 60; ++i) hostcpu_BusyPoll();
    // Does not move the stream already set up, but ends a spare-area selection, which would
    // otherwise last into later accesses.
    cmd(0x00);
    std::vector<u8> v;
    while (v.size() < n) {
      u16 w = hostnand_Read16(HOSTNAND_DATA);
      v.push_back(static_cast<u8>(w >> 8));
      v.push_back(static_cast<u8>(w));
    }
    // The bus gives two bytes a word, so an odd n reads one byte too many, dropped here.
    v.resize(n);
    return v;
  }
  static void program(u32 page, u32 col, const std::vector<u8>& b) {
    cmd(col < 256 ? 0x00 : col < 512 ? 0x01 : 0x50);
    // The area command must come before 0x80, because it decides where the column cycle points.
    cmd(0x80);
    addr(static_cast<u8>(col));
    pageAddr(page);
    for (size_t i = 0; i < b.size(); i += 2) {
      // An odd last byte is paired with 0xFF, which clears no bits in the neighbouring column.
      hostnand_Write16(HOSTNAND_DATA, static_cast<u16>(b[i] << 8 | (i + 1 < b.size() ? b[i + 1] : 0xFF)));
    }
    cmd(0x10);
    waitReady();
  }
  static void erase(u32 block) {
    cmd(0x60);
    pageAddr(block * 32);
    cmd(0xD0);
    waitReady();
  }
};

TEST_F(HostNand, FreshDeviceIsErasedAndAPageReadsBackWithItsEcc) {
  std::vector<u8> page = read(100, 0, 528);
  for (u8 b : page) ASSERT_EQ(b, 0xFF);
  EXPECT_EQ(hostnand_Read16(HOSTNAND_ECC01), 0xFFFF);  // erased data checks as sound

  std::vector<u8> data(528, 0xFF);
  // The spare bytes stay 0xFF in the data sent, so other values found in spare 6 to 8 come from
  // the controller.
  for (u32 i = 0; i < 512; ++i) data[i] = static_cast<u8>(i * 7);
  program(100, 0, data);
  EXPECT_EQ(status() & 0x41, 0x40);
  u8 e[3];
  hostnand_Ecc(data.data(), e);
  std::vector<u8> back = read(100, 0, 528);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 512, back.begin()));
  EXPECT_EQ(back[518], e[0]);  // the controller put its ECC into spare 6..8
  EXPECT_EQ(back[519], e[1]);
  EXPECT_EQ(back[520], e[2]);
  EXPECT_EQ(hostnand_Read16(HOSTNAND_ECC01), e[0] << 8 | e[1]);
  EXPECT_EQ(hostnand_Read16(HOSTNAND_ECC2) >> 8, e[2]);
  EXPECT_EQ(hostnand_ProtocolFaults(), 0u);
}

TEST_F(HostNand, ProgramOnlyClearsBitsAndAPartialProgramGetsNoEcc) {
  program(5, 512, {0x0F, 0xF0, 0x12});
  // 0x0F and 0xF3 share only bits 0 and 1, hence 0x03. The 0xFF in the second byte leaves 0xF0 as
  // it was.
  program(5, 512, {0xF3, 0xFF});
  std::vector<u8> s = read(5, 512, 16);
  EXPECT_EQ(s[0], 0x03);
  EXPECT_EQ(s[1], 0xF0);
  EXPECT_EQ(s[2], 0x12);
  EXPECT_EQ(s[6], 0xFF);
  // Area 1 and an odd column through the bus's word view.
  program(6, 256, {0xAB, 0xCD});
  EXPECT_EQ(read(6, 256, 2), (std::vector<u8>{0xAB, 0xCD}));
}

TEST_F(HostNand, EraseAndFailuresAndBadBlocks) {
  // Page 64 is the first page of block 2 (64 / 32).
  program(64, 0, std::vector<u8>(512, 0x00));
  erase(2);
  EXPECT_EQ(read(64, 0, 4), (std::vector<u8>(4, 0xFF)));
  EXPECT_EQ(hostnand_BlockEraseCount(2), 1u);

  hostnand_ArmFailure(0);
  program(65, 0, std::vector<u8>(512, 0x00));
  EXPECT_EQ(status() & 0x01, 0x01);
  hostnand_SetBlockWorn(3, true);
  erase(3);
  EXPECT_EQ(status() & 0x01, 0x01);
  erase(4);
  EXPECT_EQ(status() & 0x01, 0x00);

  hostnand_MarkBad(7);
  EXPECT_EQ(read(7 * 32, 517, 1)[0], 0x00);
}

TEST_F(HostNand, BusyTimesRunInVirtualTime) {
  const u64 t0 = hostcpu_Now();
  erase(9);
  // At least, not exactly: the last poll may carry the clock past the end of the erase.
  EXPECT_GE(hostcpu_Now() - t0, t_hostnand_Config{}.v_EraseNs);
  // Reading data while the page is still loading is a protocol fault.
  cmd(0x00);
  addr(0);
  pageAddr(9 * 32);
  EXPECT_EQ(hostnand_Read16(HOSTNAND_DATA), 0xFFFF);
  EXPECT_EQ(hostnand_ProtocolFaults(), 1u);
}

TEST_F(HostNand, PowerCutLeavesTheOperationPartlyDoneAndRefusesAccess) {
  int cuts = 0;
  // The hook is a plain function pointer, so its lambda cannot capture; it reaches the counter
  // through this static pointer.
  static int* s_Cuts;
  s_Cuts = &cuts;
  hostnand_SetPowerCutHook([] { ++*s_Cuts; });
  hostnand_ArmPowerCut(1, 3);
  program(32, 0, std::vector<u8>(512, 0x00));  // done
  program(33, 0, std::vector<u8>(512, 0x00));  // cut
  EXPECT_EQ(cuts, 1);
  EXPECT_FALSE(hostnand_IsPowered());
  EXPECT_EQ(hostnand_Read16(HOSTNAND_DATA), 0x00C1);
  EXPECT_GT(hostnand_RefusedAccessCount(), 0u);
  // The hook would otherwise keep writing through a pointer to a local that ends with the test.
  hostnand_SetPowerCutHook(nullptr);
}

TEST_F(HostNand, ImageFileKeepsTheDeviceAcrossPowerCycles) {
  char path[] = "/tmp/hostnandXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(hostnand_PowerOn(path));
  program(40, 0, {0x12, 0x34});
  hostnand_PowerOff();
  ASSERT_TRUE(hostnand_PowerOn(path));
  EXPECT_EQ(read(40, 0, 2), (std::vector<u8>{0x12, 0x34}));
  hostnand_PowerOff();
  unlink(path);
}

TEST_F(HostNand, IdentityAndUniqueIdentityArea) {
  cmd(0x90);
  addr(0);
  EXPECT_EQ(hostnand_Read16(HOSTNAND_DATA), 0xEC);
  EXPECT_EQ(hostnand_Read16(HOSTNAND_DATA), 0x55);
  const u8 uid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The marker offset counts from byte 256, after the 8 copies, so 2 puts 0x55 at 258 and 0xAA at
  // 259.
  hostnand_SetUid(uid, 2);
  cmd(0xFF);
  hostcpu_BusyPoll();
  // The reset keeps the device busy for 5 us, which these polls let pass.
  for (int i = 0; i < 10; ++i) hostcpu_BusyPoll();
  cmd(0x30);
  cmd(0x65);
  std::vector<u8> a = read(0, 0, 264);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[16], 0xFE);
  EXPECT_EQ(a[258], 0x55);
  EXPECT_EQ(a[259], 0xAA);
  cmd(0xFF);
  for (int i = 0; i < 10; ++i) hostcpu_BusyPoll();
  EXPECT_EQ(read(0, 0, 1)[0], 0xFF);  // the array again
}

}  // namespace
