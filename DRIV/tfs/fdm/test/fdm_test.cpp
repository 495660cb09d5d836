/*
 * Runs the flash layer against a simulated device and checks both what callers get back and what
 * ends up on the flash. The fixture powers the device and attaches the bus; a test then either
 * opens a prepared device or writes map pages by hand before opening. Faults are set up through
 * the hostnand calls, such as worn blocks, flipped bits and bad marks. Many tests close and open
 * again, to prove that the block map is read back from flash and not just kept in memory.
 */
#include "fdm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hostbus.h"
#include "hostnand.h"

namespace {

// The first block past the 2008 offered to callers. On a device without bad blocks, 2008 and 2009
// hold the map, 2010 is the transfer block and replacements start at 2011.
constexpr u32 kMap0 = 2008;

// Different small seeds differ in every byte, so a page that was swapped or left stale cannot pass
// a comparison.
std::vector<u8> pattern(u32 n, u32 seed) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = static_cast<u8>(i * 31 + seed * 17 + 3);
  return v;
}

// Takes a physical page number and bypasses the block map, so it shows what the flash really
// holds.
std::vector<u8> peek(u32 page, u32 col, u32 n) {
  std::vector<u8> v(n);
  EXPECT_TRUE(hostnand_Peek(page, col, v.data(), n));
  return v;
}

// The journal stores its numbers high byte first: the bytes 0xAF, 0x00 read as 0xAF00.
u16 be16(const std::vector<u8>& v, u32 at) { return static_cast<u16>(v[at] << 8 | v[at + 1]); }

// Gives each test a newly powered device but does not open it, because some tests must place map
// pages or bad marks first.
class Fdm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hostnand_PowerOn(nullptr));
    ASSERT_TRUE(hostnand_AttachBus());
  }
  void TearDown() override {
    hostnand_PowerOff();
    hostbus_Reset();
  }
  void open() {
    // Must come before the open, which refuses a device that has no map.
    hostnand_Prepare();
    ASSERT_EQ(FDM_Open(0), FDM_OK);
  }
  // Writes a map page of the journal by hand (age, marker, entries).
  static void mapPage(u32 page, u16 marker, u16 age, std::vector<std::pair<u16, u16>> entries, u8 spare3 = 0xFE) {
    std::vector<u8> a(528, 0xFF);
    a[0] = static_cast<u8>(marker >> 8);
    a[1] = static_cast<u8>(marker);
    a[2] = static_cast<u8>(age >> 8);
    a[3] = static_cast<u8>(age);
    // Each entry takes four bytes from byte 4 on, the block asked for and then its replacement.
    // {100, 2012} becomes 00 64 07 DC.
    for (size_t i = 0; i < entries.size(); ++i) {
      a[4 + 4 * i] = static_cast<u8>(entries[i].first >> 8);
      a[5 + 4 * i] = static_cast<u8>(entries[i].first);
      a[6 + 4 * i] = static_cast<u8>(entries[i].second >> 8);
      a[7 + 4 * i] = static_cast<u8>(entries[i].second);
    }
    u8 e[3];
    // Computed after the header and entries are in place, so the page matches its ECC. Byte 518 is
    // spare byte 6.
    hostnand_Ecc(a.data(), e);
    std::memcpy(&a[518], e, 3);
    a[515] = spare3;
    ASSERT_TRUE(hostnand_Poke(page, 0, a.data(), 528));
  }
};

TEST_F(Fdm, PagesWriteAndReadBackThroughEveryAccess) {
  open();
  FM_STAT st{};
  EXPECT_EQ(FDM_Stat(0, &st), FDM_OK);
  // 32 pages of 512 data bytes each.
  EXPECT_EQ(st.BlockSize, 16384u);
  EXPECT_EQ(st.NumBlock, 2008u);
  EXPECT_EQ(st.NumPagesInBlock, 32u);
  EXPECT_EQ(FM_GetNumOfAvailableBlks(), 2008u);

  std::vector<u8> page = pattern(528, 1);
  EXPECT_EQ(FDM_Write_Data_Spare(page.data(), 0, 10, 3), FDM_OK);
  std::vector<u8> back(528);
  EXPECT_EQ(FDM_Read_Data_Spare(back.data(), 0, 10, 3), FDM_OK);
  EXPECT_TRUE(std::equal(page.begin(), page.begin() + 512, back.begin()));
  // Spare bytes 6..8 hold the controller's ECC; the others are the caller's.
  EXPECT_EQ(back[512], page[512]);
  EXPECT_EQ(back[527], page[527]);

  std::vector<u8> data = pattern(512, 2), spare = pattern(16, 3);
  // These bytes belong to the ECC. Left at 0xFF, they allow all 16 bytes to be compared below.
  spare[6] = spare[7] = spare[8] = 0xFF;
  EXPECT_EQ(FDM_Write_Data(data.data(), 0, 11, 0), FDM_OK);
  EXPECT_EQ(FDM_Write_Spare(spare.data(), 0, 11, 1), FDM_OK);
  std::vector<u8> d(512), s(16), part(5);
  EXPECT_EQ(FDM_Read_Data(d.data(), 0, 11, 0), FDM_OK);
  EXPECT_EQ(d, data);
  EXPECT_EQ(FDM_Read_Spare(s.data(), 0, 11, 1), FDM_OK);
  EXPECT_EQ(s, spare);
  // Five bytes go out as three words, the last one filled up with 0xFF.
  EXPECT_EQ(FDM_Write_Data_Partial(data.data(), 0, 12, 0, 5), FDM_OK);
  EXPECT_EQ(FDM_Read_Data_Partial(part.data(), 0, 12, 0, 5), FDM_OK);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));
  EXPECT_EQ(peek(12 * 32, 5, 1)[0], 0xFF);  // an odd length is padded, nothing more

  EXPECT_EQ(FDM_Erase(0, 11), FDM_OK);
  EXPECT_EQ(peek(11 * 32, 0, 1)[0], 0xFF);
  u8 maker = 0, device = 0;
  EXPECT_EQ(FDM_Read_ID(0, &maker, &device), FDM_OK);
  EXPECT_EQ(maker, 0xEC);
  EXPECT_EQ(device, 0x55);
}

TEST_F(Fdm, RangeAndBufferChecks) {
  open();
  u8 b[528];
  // The calls run in list order while the array is built. The block, page and length cases use the
  // first value past the limit: block 2008, page 32 and 529 bytes.
  struct Case {
    s32 got, want;
  } cases[] = {
      {FDM_Read_Data(b, 0, 2008, 0), FDM_RANGE},
      {FDM_Read_Data(b, 0, 0, 32), FDM_RANGE},
      {FDM_Write_Data(b, 0, 2008, 0), FDM_RANGE},
      {FDM_Erase(0, 2008), FDM_RANGE},
      {FDM_Read_Data_Partial(b, 0, 0, 0, 529), FDM_RANGE},
      {FDM_Read_Data(nullptr, 0, 0, 0), FDM_NO_BUFFER},
      {FDM_Write_Data(nullptr, 0, 0, 0), FDM_NO_BUFFER},
      {FDM_Write_Data_Spare(nullptr, 0, 0, 0), FDM_WRITE_FAIL},
      {FDM_Stat(0, nullptr), FDM_NO_BUFFER},
      {FDM_isBadBlock(0, 5), 0},
      {FDM_Open(1), FDM_NO_BUFFER},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

// Ages 8, 9, 20 and 30 are all newer than 3, but each of those pages has its own reason to be
// passed over, so age 3 wins.
TEST_F(Fdm, OpenNeedsAMapAndTheNewestAcceptedPageWins) {
  EXPECT_EQ(FDM_Open(0), FDM_NO_BUFFER);  // a device without a map
  mapPage(kMap0 * 32 + 0, 0xFEFE, 1, {});
  mapPage(kMap0 * 32 + 1, 0xFDFE, 3, {{100, 2012}});
  mapPage(kMap0 * 32 + 2, 0xBF00, 9, {{100, 2013}});                // refused
  mapPage(kMap0 * 32 + 3, 0xAF00, 8, {{100, 2014}}, 0xFF);          // spare bit 0 set
  mapPage((kMap0 + 1) * 32 + 0, 0xFEFE, 3, {{100, 2015}});          // equal age: the first wins
  mapPage((kMap0 + 1) * 32 + 1, 0xFEFE, 20, {{100, 3000}});         // out of range: no map
  mapPage((kMap0 + 1) * 32 + 2, 0x1234, 30, {});                    // unknown marker
  ASSERT_EQ(FDM_Open(0), FDM_OK);
  EXPECT_EQ(gnCurAge, 3);
  EXPECT_EQ(gnCurBMP, kMap0 * 32 + 1);
  EXPECT_EQ(gnNumOfValidBMF, 1);
  // 2012 comes from the first page of age 3; 2015 would mean the second one had won. Block 101 has
  // no entry and maps to itself.
  EXPECT_EQ(GBBM_GetPhyBlkNum(0, 100), 2012);
  EXPECT_EQ(GBBM_GetPhyBlkNum(0, 101), 101);
  EXPECT_EQ(gnXferBlk, 2010);
}

TEST_F(Fdm, AWriteAcceptedWithAnAf00MarkerNeedsASoundEcc) {
  mapPage(kMap0 * 32 + 0, 0xFEFE, 1, {});
  mapPage(kMap0 * 32 + 1, 0xAF00, 2, {{7, 2011}});
  // Flipped after mapPage stored the ECC, so the open must fall back to the page of age 1.
  hostnand_FlipBit(kMap0 * 32 + 1, 100, 3);  // no longer matches its ECC
  ASSERT_EQ(FDM_Open(0), FDM_OK);
  EXPECT_EQ(gnCurAge, 1);
  FDM_Close(0);
  // The same entry and age with a matching ECC is now accepted, which shows that the flipped bit
  // alone caused the refusal.
  mapPage(kMap0 * 32 + 2, 0xAF00, 2, {{7, 2011}});
  ASSERT_EQ(FDM_Open(0), FDM_OK);
  EXPECT_EQ(gnCurAge, 2);
  EXPECT_EQ(GBBM_GetPhyBlkNum(0, 7), 2011);
}

TEST_F(Fdm, MapBlocksAndPoolSkipFactoryBadBlocks) {
  // Marked before the open, which chooses the blocks: the map takes 2009 and 2011, and the
  // transfer block moves to 2012.
  hostnand_MarkBad(2008);
  hostnand_MarkBad(2010);
  open();
  EXPECT_EQ(gaBlkNumOfBMPG[0], 2009);
  EXPECT_EQ(gaBlkNumOfBMPG[1], 2011);
  EXPECT_EQ(gnXferBlk, 2012);
}

TEST_F(Fdm, WriteFailureMovesTheBlockWithItsWrittenPages) {
  open();
  std::vector<u8> p0 = pattern(512, 5), p2 = pattern(512, 6), p3 = pattern(512, 7);
  ASSERT_EQ(FDM_Write_Data(p0.data(), 0, 50, 0), FDM_OK);
  ASSERT_EQ(FDM_Write_Data(p2.data(), 0, 50, 2), FDM_OK);
  // The block wears out only after pages 0 and 2 are written, so the write of page 3 fails with
  // data already there to be moved.
  hostnand_SetBlockWorn(50, true);
  ASSERT_EQ(FDM_Write_Data(p3.data(), 0, 50, 3), FDM_OK);
  const u16 rep = GBBM_GetPhyBlkNum(0, 50);
  EXPECT_EQ(rep, 2011);  // the first good block after the start of the pool
  std::vector<u8> d(512);
  // Pages 0 and 2 were copied; page 3 is the write that failed and was repeated on the new block.
  for (auto [page, want] : {std::pair{0u, &p0}, {2u, &p2}, {3u, &p3}}) {
    ASSERT_EQ(FDM_Read_Data(d.data(), 0, 50, page), FDM_OK);
    EXPECT_EQ(d, *want) << page;
  }
  EXPECT_EQ(peek(rep * 32 + 1, 0, 1)[0], 0xFF);  // the erased page was not copied
  // The journal's new page names it, with the marker and the next age.
  std::vector<u8> m = peek(kMap0 * 32 + 1, 0, 528);
  EXPECT_EQ(be16(m, 0), 0xAF00);
  EXPECT_EQ(be16(m, 2), 2);
  EXPECT_EQ(be16(m, 4), 50);
  EXPECT_EQ(be16(m, 6), rep);
  EXPECT_EQ(m[515], 0xFE);

  // Failing again, it is replaced from its current replacement.
  hostnand_SetBlockWorn(rep, true);
  std::vector<u8> p4 = pattern(512, 8);
  ASSERT_EQ(FDM_Write_Data(p4.data(), 0, 50, 4), FDM_OK);
  EXPECT_EQ(GBBM_GetPhyBlkNum(0, 50), 2012);
  // The entry of block 50 is updated in place, so repeated failures of one block use up pool
  // blocks but no further entries.
  EXPECT_EQ(gnNumOfValidBMF, 1);  // the same entry
  for (auto [page, want] : {std::pair{0u, &p0}, {3u, &p3}, {4u, &p4}}) {
    ASSERT_EQ(FDM_Read_Data(d.data(), 0, 50, page), FDM_OK);
    EXPECT_EQ(d, *want) << page;
  }
  // And the map is found again at the next open.
  FDM_Close(0);
  ASSERT_EQ(FDM_Open(0), FDM_OK);
  EXPECT_EQ(GBBM_GetPhyBlkNum(0, 50), 2012);
  // Age 1 from the prepared map plus one for each of the two replacements.
  EXPECT_EQ(gnCurAge, 3);
}

// An erase gives up the old contents, so the replacement must read as erased and the journal page
// carries 0xBF00 instead of 0xAF00.
TEST_F(Fdm, EraseFailureReplacesWithoutCopying) {
  open();
  std::vector<u8> p0 = pattern(512, 9);
  ASSERT_EQ(FDM_Write_Data(p0.data(), 0, 60, 0), FDM_OK);
  hostnand_SetBlockWorn(60, true);
  ASSERT_EQ(FDM_Erase(0, 60), FDM_OK);
  EXPECT_EQ(GBBM_GetPhyBlkNum(0, 60), 2011);
  EXPECT_EQ(be16(peek(kMap0 * 32 + 1, 0, 4), 0), 0xBF00);
  std::vector<u8> d(512);
  ASSERT_EQ(FDM_Read_Data(d.data(), 0, 60, 0), FDM_OK);
  EXPECT_EQ(d, std::vector<u8>(512, 0xFF));
}

TEST_F(Fdm, ReplacementsEndWithThePoolOrTheEntries) {
  open();
  u8 b[512] = {};
  // 37 entries, and the pool of 37 replacement blocks after the map and
  // transfer blocks: the 38th block fails for good.
  for (u32 blk = 0; blk < 37; ++blk) {
    // A different block each time, so each round uses one entry and one pool block. The pool runs
    // from 2011 to 2047, which is 37 blocks.
    hostnand_SetBlockWorn(100 + blk, true);
    ASSERT_EQ(FDM_Write_Data(b, 0, 100 + blk, 0), FDM_OK) << blk;
  }
  EXPECT_EQ(gnNumOfValidBMF, 37);
  hostnand_SetBlockWorn(200, true);
  // With nothing left to replace the block, the failure reaches the caller, for a write and for an
  // erase alike.
  EXPECT_EQ(FDM_Write_Data(b, 0, 200, 0), FDM_WRITE_FAIL);
  EXPECT_EQ(FDM_Erase(0, 200), FDM_ERASE_FAIL);
}

TEST_F(Fdm, AJournalAtItsLastAgeTakesNoFurtherReplacement) {
  // Age 0 never wins at a load: a page after age 0xFFFF would lose the map.
  mapPage(kMap0 * 32 + 0, 0xFEFE, 0xFFFF, {{9, 2011}});
  ASSERT_EQ(FDM_Open(0), FDM_OK);
  u8 b[512] = {};
  hostnand_SetBlockWorn(20, true);
  // The next age would wrap from 0xFFFF to 0. The write fails instead, and block 20 keeps its own
  // number.
  EXPECT_EQ(FDM_Write_Data(b, 0, 20, 0), FDM_WRITE_FAIL);
  EXPECT_EQ(GBBM_GetPhyBlkNum(0, 20), 20);
  FDM_Close(0);
  ASSERT_EQ(FDM_Open(0), FDM_OK);
  EXPECT_EQ(GBBM_GetPhyBlkNum(0, 9), 2011);  // the map is still there
}

TEST_F(Fdm, JournalWrapsToTheOtherMapBlockErasedFirst) {
  open();
  // Junk in the other map block must not survive.
  std::vector<u8> junk(528, 0x00);
  ASSERT_TRUE(hostnand_Poke((kMap0 + 1) * 32 + 5, 0, junk.data(), 528));
  u8 b[512] = {};
  for (u32 i = 0; i < 31; ++i) {
    // Looked up again in each round, because the block in use changes with every replacement.
    hostnand_SetBlockWorn(GBBM_GetPhyBlkNum(0, 300), true);
    ASSERT_EQ(FDM_Write_Data(b, 0, 300, 0), FDM_OK);
  }
  // The prepared map is in page 0, so 31 replacements fill pages 1 to 31 and the block is full.
  EXPECT_EQ(gnCurBMP, kMap0 * 32 + 31);
  hostnand_SetBlockWorn(GBBM_GetPhyBlkNum(0, 300), true);
  ASSERT_EQ(FDM_Write_Data(b, 0, 300, 1), FDM_OK);
  // The 32nd replacement starts the other map block at page 0. Its age is 1 + 32 = 33.
  EXPECT_EQ(gnCurBMP, (kMap0 + 1) * 32);
  EXPECT_EQ(peek((kMap0 + 1) * 32 + 5, 0, 1)[0], 0xFF);
  EXPECT_EQ(gnCurAge, 33);
  FDM_Close(0);
  ASSERT_EQ(FDM_Open(0), FDM_OK);
  EXPECT_EQ(gnCurBMP, (kMap0 + 1) * 32);
}

TEST_F(Fdm, EccErrorsAndUnalignedBuffers) {
  open();
  std::vector<u8> p = pattern(512, 11);
  ASSERT_EQ(FDM_Write_Data(p.data(), 0, 70, 1), FDM_OK);
  // The 8 extra bytes leave room for the shifted starts 0 to 3.
  alignas(8) u8 raw[528 + 8];
  for (u32 off = 0; off < 4; ++off) {
    ASSERT_EQ(FM_Read(70 * 32 + 1, 0, raw + off, 512), FM_OK);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), raw + off)) << off;
    // An odd column and an odd length together, so neither end of the read falls on a word
    // boundary.
    ASSERT_EQ(FM_Read(70 * 32 + 1, 3, raw + off, 7), FM_OK);
    EXPECT_TRUE(std::equal(p.begin() + 3, p.begin() + 10, raw + off)) << off;
  }
  // This flip affects one read only: FM_Read reports it, and the next read of the page succeeds.
  hostnand_FlipOnNextRead(70 * 32 + 1, 9, 0);
  EXPECT_EQ(FM_Read(70 * 32 + 1, 0, raw, 512), FM_READ_ECC);
  EXPECT_EQ(FDM_Read_Data(raw, 0, 70, 1), FDM_OK);  // the flip was passing
  // A lasting flip, by contrast, makes FDM_Read_Data fail as well.
  hostnand_FlipBit(70 * 32 + 1, 9, 0);
  EXPECT_EQ(FDM_Read_Data(raw, 0, 70, 1), FDM_READ_FAIL);
  FM_OEMECCDisable();
  // Without the comparison the same damaged page is returned as good.
  EXPECT_EQ(FDM_Read_Data(raw, 0, 70, 1), FDM_OK);
  EXPECT_EQ(FM_OEMIsECCEnable(), 0u);
}

TEST_F(Fdm, IdentityRecord) {
  const u8 uid[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0x01};
  struct Case {
    const char* what;
    u32 marker;
    bool damageFirst, damageAll;
    t_hostnand_Config cfg;
    s32 result;
    bool hasUid;
  } cases[] = {
      {"sound", 4, false, false, {}, 0, true},
      {"first copy damaged", 0, true, false, {}, 0, true},
      {"no marker", 9, false, false, {}, FM_OEM_NO_UID, false},
      {"every copy damaged", 6, false, true, {}, FM_OEM_NO_UID, false},
      {"other device", 0, false, false, {.a_Id = {0xEC, 0x73, 0, 0}}, FM_OEM_NO_UID, false},
  };
  for (const Case& c : cases) {
    // Powers the device again with the identifier of the case, replacing the one from SetUp.
    ASSERT_TRUE(hostnand_PowerOn(nullptr, c.cfg));
    hostnand_SetUid(uid, c.marker);
    for (u32 k = 0; k < 8; ++k) {
      if (c.damageAll || (c.damageFirst && k == 0)) {
        const u8 z = 0;
        // Byte 20 of a copy is byte 4 of its complement. There 0x50 + 0 is not 255, so the copy is
        // rejected although its first half is intact.
        hostnand_PokeUid(32 * k + 20, &z, 1);
      }
    }
    u8 rec[20];
    EXPECT_EQ(FM_OEMReadXID(0, rec), c.result) << c.what;
    EXPECT_EQ(rec[0], 0xEC) << c.what;
    EXPECT_EQ(rec[1], c.cfg.a_Id[1]) << c.what;
    // Without a valid copy the 16 identity bytes stay 0xFF, while the maker and device codes are
    // still filled in.
    for (u32 i = 0; i < 16; ++i) ASSERT_EQ(rec[4 + i], c.hasUid ? uid[i] : 0xFF) << c.what << i;
  }
}

TEST_F(Fdm, ByteAndBitMapRoutines) {
  u8 b[8];
  l_memset(b, 0x5A, 8);
  EXPECT_EQ(l_memcmp(b, 0x5A, 8), 1);
  b[7] = 0;
  EXPECT_EQ(l_memcmp(b, 0x5A, 8), 0);
  // Length 7 stops just before the changed byte.
  EXPECT_EQ(l_memcmp(b, 0x5A, 7), 1);
  Bitmap_clear_all(b, 8);
  Bitmap_set(b, 0);
  Bitmap_set(b, 9);
  // The last bit of an 8-byte map: byte 7, mask 0x80.
  Bitmap_set(b, 63);
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0x02);
  EXPECT_EQ(b[7], 0x80);
  EXPECT_EQ(Bitmap_test(b, 9), 1);
  Bitmap_clear(b, 9);
  EXPECT_EQ(Bitmap_test(b, 9), 0);
  Bitmap_set_all(b, 8);
  EXPECT_EQ(b[3], 0xFF);
  char t[12];
  // 0 must still give one digit, and the largest value uses 11 of the 12 bytes.
  for (auto [v, s] : {std::pair{0u, "0"}, {7u, "7"}, {4096u, "4096"}, {4294967295u, "4294967295"}}) {
    itoa_custom(t, v);
    EXPECT_STREQ(t, s);
  }
}

}  // namespace
