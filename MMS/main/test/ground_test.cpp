// The UI heap, byte and string library, resources, locale, timers and time
// stamps, and the hooks the layer answers itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "emshost.h"
#include "emsui.h"

namespace {

// Each byte goes through unsigned char first, so 0xE9 widens to 0x00E9 and is not sign-extended.
// The terminator is appended even for "", so data() can be dereferenced in that case too. A
// temporary U(...) lives to the end of the full expression, long enough for the call it is passed
// to.
std::vector<UCS2> U(const char* s) {
  std::vector<UCS2> v;
  while (*s) v.push_back((UCS2)(unsigned char)*s++);
  v.push_back(0);
  return v;
}
// Null gives an empty string, so a failed allocation shows up as a text mismatch instead of a
// crash. Each unit is cut to its low byte, which is enough for the ASCII texts compared here.
std::string Narrow(const UCS2* s) {
  std::string r;
  for (; s != nullptr && *s; s++) r += (char)*s;
  return r;
}

class UiHeap : public ::testing::Test {
 protected:
  void SetUp() override { emshost::Reset(); }
  MByte* area() { return emshost::HeapArea(); }
};

TEST_F(UiHeap, InitialiseTakesUpTo64KOnAlignedAreasOnly) {
  struct Case {
    size_t offset;
    u32 size;
    bool ok;
  };
  // The limits are tested from both sides: 65536 is accepted and 65537 refused, 8 accepted and 7
  // refused. Offsets 1 and 2 show that two-byte alignment is not enough.
  for (const Case& c : {Case{0, 65536, true}, Case{0, 65537, false}, Case{0, 7, false}, Case{0, 8, true},
                        Case{1, 1000, false}, Case{2, 1000, false}})
    EXPECT_EQ(MemMgr_Initialise(area() + c.offset, c.size), c.ok ? 1 : 0) << c.offset << " " << c.size;
  EXPECT_EQ(MemMgr_Initialise(nullptr, 1000), 0);
  ASSERT_TRUE(MemMgr_Initialise(area(), 65536));
  // The first 4 bytes are never handed out; one hole holds the rest.
  EXPECT_EQ(MemMgr_BytesInHoles(), 65532u);
  // The largest request is the hole less one 4-byte block header: 65532 - 4 = 65528.
  EXPECT_EQ(MemMgr_LargestAvailableMemory(), 65528u);
  ASSERT_TRUE(MemMgr_Initialise(area(), 1003));  // rounded down to 1000
  EXPECT_EQ(MemMgr_BytesInHoles(), 996u);
}

// A chunk is the request rounded up to a multiple of 8, plus a 4-byte header. So 9 becomes 16 + 4
// = 20 and 17 becomes 24 + 4 = 28, while a request of 0 still gets 8 + 4 = 12.
TEST_F(UiHeap, ChunksAreRoundedToEightPlusHeaderAndCutFromTheHoleEnd) {
  ASSERT_TRUE(MemMgr_Initialise(area(), 4096));
  struct Case {
    u32 n, chunk;
  };
  u32 blocks = 0;
  // Start of the chunk allocated before, header included; at first it is the end of the area. The
  // first 12-byte chunk starts at 4084 with its payload at 4088, so the second payload has to end
  // at 4084.
  MByte* last = area() + 4096;
  for (const Case& c : {Case{1, 12}, Case{8, 12}, Case{9, 20}, Case{0, 12}, Case{16, 20}, Case{17, 28}}) {
    MByte* p = static_cast<MByte*>(MemMgr_Allocate(c.n));
    ASSERT_NE(p, nullptr);
    blocks += c.chunk;
    EXPECT_EQ(MemMgr_BytesInBlocks(), blocks) << c.n;
    EXPECT_EQ(MemMgr_BlockSize(p), c.chunk - 4) << c.n;
    EXPECT_EQ(p + c.chunk - 4, last) << "taken from the end of the hole";
    last = p - 4;
  }
  // Whatever moves from hole to block, the sum stays at the area's 4096 bytes less the 4 that are
  // reserved.
  EXPECT_EQ(MemMgr_BytesInHoles() + MemMgr_BytesInBlocks(), 4092u);
}

TEST_F(UiHeap, AHoleThatWouldKeepLessThanAHeaderGoesWhole) {
  // A 16-byte hole and a 12-byte chunk: 4 bytes stay a hole.
  ASSERT_TRUE(MemMgr_Initialise(area(), 20));
  ASSERT_NE(MemMgr_Allocate(1), nullptr);
  EXPECT_EQ(MemMgr_HoleCount(), 1);
  EXPECT_EQ(MemMgr_BytesInHoles(), 4u);
  // The 4 bytes left over can hold a header but no payload, so they count as a hole with nothing
  // available. Even a request for 0 bytes needs a 12-byte chunk and fails.
  EXPECT_EQ(MemMgr_LargestAvailableMemory(), 0u);
  EXPECT_EQ(MemMgr_Allocate(0), nullptr);
  // A hole the chunk fills exactly leaves the list.
  ASSERT_TRUE(MemMgr_Initialise(area(), 16));
  // 16 bytes less the reserved 4 leave a 12-byte hole, exactly the chunk for 8 bytes. The free
  // further down then has to rebuild the hole list from empty.
  void* p = MemMgr_Allocate(8);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MemMgr_HoleCount(), 0);
  EXPECT_EQ(MemMgr_BytesInHoles(), 0u);
  EXPECT_EQ(MemMgr_Allocate(1), nullptr);
  MemMgr_Deallocate(p);
  EXPECT_EQ(MemMgr_BytesInHoles(), 12u);
}

TEST_F(UiHeap, ThreeAdjacentFreesInAnyOrderLeaveOneHole) {
  // It must start sorted: next_permutation returns false on wrapping back to sorted order, so the
  // loop runs all six orders of freeing, each on a fresh heap.
  std::array<int, 3> order = {0, 1, 2};
  do {
    ASSERT_TRUE(MemMgr_Initialise(area(), 1024));
    void* guard = MemMgr_Allocate(100);  // keeps the three off the area's edge
    void* b[3] = {MemMgr_Allocate(10), MemMgr_Allocate(30), MemMgr_Allocate(50)};
    for (void* p : b) ASSERT_NE(p, nullptr);
    // Taken with all four blocks allocated, so the check below sees just what the three frees give
    // back.
    u32 before = MemMgr_BytesInHoles();
    for (int i : order) MemMgr_Deallocate(b[i]);
    EXPECT_EQ(MemMgr_HoleCount(), 1) << order[0] << order[1] << order[2];
    // The chunks for 10, 30 and 50 bytes are 16 + 4, 32 + 4 and 56 + 4. They lie between the hole
    // and the guard, so each has to merge with its neighbours for a single hole to remain.
    EXPECT_EQ(MemMgr_BytesInHoles(), before + 20 + 36 + 60);
    EXPECT_EQ(MemMgr_BlockCount(), 1);
    MemMgr_Deallocate(guard);
    EXPECT_EQ(MemMgr_BytesInHoles(), 1020u);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(UiHeap, RefusalsLeaveBlocksIntact) {
  ASSERT_TRUE(MemMgr_Initialise(area(), 65536));
  // Space is not the reason for this refusal: 65001 would need a chunk of 65012 and the hole has
  // 65532. The limit is on the request itself, and 65000 is the largest that passes.
  EXPECT_EQ(MemMgr_Allocate(65001), nullptr);
  void* big = MemMgr_Allocate(65000);
  ASSERT_NE(big, nullptr);
  MemMgr_Deallocate(big);
  ASSERT_TRUE(MemMgr_Initialise(area(), 256));
  MByte* p = static_cast<MByte*>(MemMgr_Allocate(16));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "0123456789abcdef", 16);
  // 300 bytes cannot fit in a 256-byte area. A failed reallocation must leave the old block
  // allocated, with its contents and size, because the caller still holds p.
  EXPECT_EQ(MemMgr_Reallocate(p, 300), nullptr);
  EXPECT_EQ(std::memcmp(p, "0123456789abcdef", 16), 0);
  EXPECT_EQ(MemMgr_BlockSize(p), 16u);
  MByte* q = static_cast<MByte*>(MemMgr_Reallocate(p, 40));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::memcmp(q, "0123456789abcdef", 16), 0);
  // One block after the successful reallocation means the old one was not left behind. From here q
  // is the valid pointer and p must not be used.
  EXPECT_EQ(MemMgr_BlockCount(), 1);
  // Null, a pointer into a hole and one outside the area are ignored.
  u32 holes = MemMgr_BytesInHoles();
  MemMgr_Deallocate(nullptr);
  // Blocks are cut from the end of the area, so this low address is still inside the hole.
  MemMgr_Deallocate(area() + 8);
  MemMgr_Deallocate(&holes);
  EXPECT_EQ(MemMgr_BytesInHoles(), holes);
  EXPECT_EQ(MemMgr_BlockCount(), 1);
}

// MEM_CMP returns the length of the common prefix, not an ordering: equal buffers give the full
// length 5, and 0 means the first bytes already differ. Code used to memcmp would read it the
// wrong way round.
TEST(UiBytes, CompareCountsEqualLeadingBytesAndMovesOverlap) {
  const MByte a[5] = {1, 2, 3, 4, 5}, b[5] = {1, 2, 3, 4, 5}, c[5] = {9, 2, 3, 4, 5}, d[5] = {1, 2, 7, 4, 5};
  EXPECT_EQ(MEM_CMP(a, b, 5), 5u);
  EXPECT_EQ(MEM_CMP(a, c, 5), 0u);
  EXPECT_EQ(MEM_CMP(a, d, 5), 2u);
  MByte m[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Source and destination overlap, with the destination higher. A plain forward copy would read
  // bytes it had already overwritten and repeat 1, 2; the move back down tests the opposite
  // direction.
  MEM_MOV(m + 2, m, 5);
  EXPECT_EQ(std::vector<MByte>(m, m + 8), (std::vector<MByte>{1, 2, 1, 2, 3, 4, 5, 8}));
  MEM_MOV(m, m + 2, 5);
  EXPECT_EQ(std::vector<MByte>(m, m + 8), (std::vector<MByte>{1, 2, 3, 4, 5, 4, 5, 8}));
}

// The string functions allocate from the UI heap, so it has to be initialised first. The tests can
// leave their strings allocated, because the next SetUp initialises the area again.
class UiStrings : public UiHeap {
 protected:
  void SetUp() override {
    UiHeap::SetUp();
    ASSERT_TRUE(MemMgr_Initialise(area(), 4096));
  }
};

TEST_F(UiStrings, BuildsCopiesAndCompares) {
  auto hello = U("hello"), lo = U("lo"), empty = U("");
  EXPECT_EQ(GetStringChars(hello.data()), 5);
  EXPECT_EQ(GetStringChars(nullptr), 0);
  // The count stops at whichever comes first, the given limit or the terminator: limit 3 gives 3,
  // limit 6 gives 5.
  EXPECT_EQ(DetermineStringLength(hello.data(), 3), 3);
  EXPECT_EQ(DetermineStringLength(hello.data(), 6), 5);
  UCS2* copy = CreateCopyString(hello.data());
  EXPECT_EQ(Narrow(copy), "hello");
  EXPECT_TRUE(StringCompare(copy, hello.data()));
  EXPECT_FALSE(StringCompare(copy, lo.data()));
  UCS2* both = AppendString(copy, lo.data());
  EXPECT_EQ(Narrow(both), "hellolo");
  EXPECT_EQ(Narrow(AppendString(nullptr, lo.data())), "lo");
  EXPECT_EQ(AppendString(nullptr, nullptr), nullptr);
  EXPECT_EQ(Narrow(AppendNumberInBrackets(hello.data(), 7)), "hello(7)");
  EXPECT_EQ(Narrow(AppendNumberInBrackets(nullptr, 42)), "(42)");
  UCS2* part = nullptr;
  ASSERT_TRUE(CreateNullTerminatedString(&part, hello.data(), 2));
  EXPECT_EQ(Narrow(part), "he");
  EXPECT_EQ(FindChar(hello.data(), 'l'), 2u);
  // "Not found" is 0xFFFFFFFF, since 0 is a valid position. An empty string gives the same answer.
  EXPECT_EQ(FindChar(hello.data(), 'z'), 0xFFFFFFFFu);
  EXPECT_EQ(FindChar(empty.data(), 'z'), 0xFFFFFFFFu);
  // Out of memory: null, and failure reported.
  ASSERT_TRUE(MemMgr_Initialise(area(), 16));
  // The 16-byte area can give a block of 8 bytes at most, while "hello" with its terminator takes
  // 6 * 2 = 12.
  EXPECT_EQ(CreateCopyString(hello.data()), nullptr);
  EXPECT_FALSE(CreateNullTerminatedString(&part, hello.data(), 5));
  // The pointer still held the earlier "he", so this shows that a failure resets it to null.
  EXPECT_EQ(part, nullptr);
  UCS2 out[12];
  // The result goes to the caller's array, yet failure is expected here as well: the conversion
  // also depends on the heap.
  EXPECT_FALSE(SignedWordToString(5, out));
}

TEST_F(UiStrings, NumbersToAndFromText) {
  UCS2 out[12];
  // The minimum is written as a subtraction because 2147483648 does not fit an int literal. Its 11
  // characters and the terminator fill out[12] exactly.
  for (s32 v : {0, 7, -7, 12345, -2147483647 - 1}) {
    ASSERT_TRUE(SignedWordToString(v, out));
    EXPECT_EQ(Narrow(out), std::to_string(v));
  }
  u16 u = 99;
  EXPECT_TRUE(StringToUnsignedInteger(U("0042").data(), 4, &u));
  EXPECT_EQ(u, 42);
  EXPECT_FALSE(StringToUnsignedInteger(U("4a2").data(), 3, &u));
  // On a bad character the output becomes 0; it keeps neither the 42 from before nor the leading
  // 4.
  EXPECT_EQ(u, 0);
  u32 w = 0;
  EXPECT_TRUE(StringToSignedWord(U("-120").data(), 4, &w));
  EXPECT_EQ((s32)w, -120);
  EXPECT_TRUE(StringToSignedWord(U("+35").data(), 9, &w));  // the terminator ends it
  EXPECT_EQ(w, 35u);
  EXPECT_FALSE(StringToSignedWord(U("3x").data(), 2, &w));
  double d = 0;
  EXPECT_TRUE(StringToFloatingPoint(U("-2.25").data(), 5, &d));
  EXPECT_DOUBLE_EQ(d, -2.25);
  EXPECT_FALSE(StringToFloatingPoint(U("2.2x").data(), 4, &d));
  EXPECT_FALSE(StringToFloatingPoint(U("-").data(), 1, &d));
  const MByte raw[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  // When more bytes are given than fit, the last ones win: 12 34 56 leaves 0x3456, and five bytes
  // leave the final four in the dword.
  EXPECT_EQ(BinaryToUnsignedInteger(raw, 3), 0x3456);
  EXPECT_EQ(BinaryToUnsignedDword(raw, 5), 0x3456789Au);
  EXPECT_EQ(DetermineHexCharacter(10), 'A');
  // Values above 15 are clamped to 'F' instead of indexing past the hex digits.
  EXPECT_EQ(DetermineHexCharacter(200), 'F');
  UCS2 f[64];
  FormatOutputString2(f, U("%d of %d").data(), 3, -12);
  EXPECT_EQ(Narrow(f), "3 of -12");
}

TEST_F(UiStrings, EightBitAndSemiOctetConversions) {
  u16 len = 0;
  MByte bcd[4] = {};
  EXPECT_EQ(Convert8BitPhoneStrToSemiOctet((const MByte*)"12345", bcd, &len), bcd);
  EXPECT_EQ(len, 3);
  // Each byte holds two digits with the first in the low half, so "12" becomes 0x21. An odd last
  // digit is paired with a filler F: "5" becomes 0xF5.
  EXPECT_EQ(std::vector<MByte>(bcd, bcd + 3), (std::vector<MByte>{0x21, 0x43, 0xF5}));
  // With a null destination the function allocates the result itself.
  MByte* fresh = Convert8BitPhoneStrToSemiOctet((const MByte*)"0044", nullptr, &len);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(std::vector<MByte>(fresh, fresh + 2), (std::vector<MByte>{0x00, 0x44}));
  UCS2* wide = nullptr;
  // The return value counts bytes, not characters: 3 * 2 = 6, without the terminator that is
  // checked at wide[3].
  EXPECT_EQ(ConvertStringTo16Bit((const MByte*)"\xE9t\xE9", 3, &wide), 6u);
  EXPECT_EQ(wide[0], 0xE9);
  EXPECT_EQ(wide[3], 0);
  MByte* narrow = ConvertUcs2To8BitString(wide, 3, nullptr);
  EXPECT_EQ(std::string((char*)narrow), "\xE9t\xE9");
  EXPECT_EQ(GetByteStringLength(narrow), 3);
}

TEST(UiTime, TimeStampsFromSeconds) {
  struct Case {
    u32 seconds;
    u16 year;
    MByte month, day, hour, minute, second;
  };
  // The cases sit on edges: the epoch, the first and last second of a leap day and the second
  // after it, and the largest 32-bit value, which falls in 2106.
  for (const Case& c : {Case{0, 1970, 1, 1, 0, 0, 0}, Case{951782400, 2000, 2, 29, 0, 0, 0},
                        Case{951868799, 2000, 2, 29, 23, 59, 59}, Case{951868800, 2000, 3, 1, 0, 0, 0}, Case{1700000000, 2023, 11, 14, 22, 13, 20},
                        Case{4102444799u, 2099, 12, 31, 23, 59, 59}, Case{0xFFFFFFFFu, 2106, 2, 7, 6, 28, 15}}) {
    TIME_STAMP t{};
    TM_ConvertTimeStamp(&t, c.seconds);
    EXPECT_EQ(t.year, c.year) << c.seconds;
    EXPECT_EQ(t.month, c.month) << c.seconds;
    EXPECT_EQ(t.day, c.day) << c.seconds;
    EXPECT_EQ(t.hour, c.hour) << c.seconds;
    EXPECT_EQ(t.minute, c.minute) << c.seconds;
    EXPECT_EQ(t.second, c.second) << c.seconds;
  }
  EXPECT_TRUE(isLeapYear(2000));
  EXPECT_FALSE(isLeapYear(1900));
  EXPECT_TRUE(isLeapYear(2024));
  EXPECT_FALSE(isLeapYear(2023));
}

TEST(UiTimers, OneReportPerTickInSlotOrder) {
  // Both ids are checked, so all slots must be free when this test starts. Each TM_CheckTimers
  // call counts as a tick of 10, which makes both timers due at the first call, though one call
  // reports one timer.
  u16 a = TM_CreateTimer(10, 0), b = TM_CreateTimer(10, 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(TM_CheckTimers(), 1);
  EXPECT_EQ(TM_CheckTimers(), 2);
  EXPECT_EQ(TM_CheckTimers(), 0);
  // A periodic timer keeps what it ran over while another was reported.
  u16 p = TM_CreateTimer(20, 1);
  u16 o = TM_CreateTimer(20, 0);
  // The two one-shots freed their slots when they were reported, so the new timer gets id 1 again.
  EXPECT_EQ(p, 1);
  EXPECT_EQ(TM_CheckTimers(), 0);
  EXPECT_EQ(TM_CheckTimers(), p);  // both due; p first
  EXPECT_EQ(TM_CheckTimers(), o);  // p at 10 of 20
  EXPECT_EQ(TM_CheckTimers(), p);
  TM_KillTimer(p);
  // Ids run from 1 to 10, so 0 and 11 name no slot and must be ignored.
  TM_KillTimer(0);
  TM_KillTimer(11);
  for (int i = 0; i < 5; i++) EXPECT_EQ(TM_CheckTimers(), 0);
  for (u16 i = 1; i <= 10; i++) EXPECT_EQ(TM_CreateTimer(100, 0), i);
  // With all ten slots taken, creation returns 0, which is not a valid id.
  EXPECT_EQ(TM_CreateTimer(100, 0), 0);
}

// A periodic timer due at every tick and one-shots due at the same ticks:
// each is served as soon as it is the one longest past its time (the
// periodic one keeps its backlog), and the periodic one goes on.
TEST(UiTimers, PeriodicDueEveryTickDoesNotStarveAOneShot) {
  // The previous timer test ends with all ten slots running; without this the ids and the order
  // below would be different.
  for (u16 i = 1; i <= TM_TIMERS; i++) TM_KillTimer(i);
  const u16 p = TM_CreateTimer(10, 1);
  const u16 o = TM_CreateTimer(30, 0);
  const u16 late = TM_CreateTimer(50, 0);
  std::vector<u16> got;
  for (int tick = 1; tick <= 8; tick++) got.push_back(TM_CheckTimers());
  // At tick 3 p and o are both exactly due and the lower slot wins. At tick 4 o is 10 late and p
  // is not, so o goes first and p carries 10 over. At tick 6 p and late are both 10 late, so p
  // wins again; at tick 7 late is 20 late against 10.
  EXPECT_EQ(got, (std::vector<u16>{p, p, p, o, p, p, late, p}));
  for (u16 i = 1; i <= TM_TIMERS; i++) TM_KillTimer(i);
}

TEST(UiResources, LocalesGlyphsAndBuiltInAnswers) {
  EXPECT_EQ(Locale_CurrentIndex(), 255);
  EXPECT_EQ(Locale_GetCode(0), 250);
  EXPECT_EQ(Locale_GetCode(1), 826);
  EXPECT_EQ(Locale_GetCode(2), 0xFFFF);
  EXPECT_EQ(std::string((const char*)Locale_GetMnemonic(1)), "EN");
  EXPECT_EQ(Locale_GetMnemonic(2), nullptr);
  // A glyph pointer starts 3 bytes into its resource row, not at the row's beginning.
  EXPECT_EQ(GetGlyph(0), &GlyphResources[0][3]);
  EXPECT_EQ(GetGlyph(16), nullptr);
  EXPECT_EQ(Narrow(GetErrorString(15)), "Message format not supported");  // the layer's own text
  EXPECT_EQ(GetErrorString(200), nullptr);
  EXPECT_EQ(SLUT[72], 2);
  EXPECT_EQ(SLUT[59], 22);
  EXPECT_EQ(SLUT[61], 21);
  // Built-in icons: bitmap sizes follow the picture size rule.
  for (const ANIM* a : {&MusicNote, &InvalidMusicNote, &vCard, &vCal, &blobAnim})
    EXPECT_EQ(a->DataLength, a->frames * (a->HSizePixels * a->VSizePixels * a->bitsPerPixel + 7u) / 8);
  EXPECT_EQ(DeviceGetResourceString(3), nullptr);
  EXPECT_EQ(DeviceQueryClipboard(), 0u);
  EXPECT_EQ(DeviceCopyToClipboard(nullptr, 0), 0u);
  EXPECT_EQ(DevicePhoneBookFindNext(nullptr, 0), 0);
  EXPECT_EQ(DeviceLaunchPhoneBook(), 1);
  EXPECT_EQ(DeviceReadMemory(nullptr, 0), 1);
  EXPECT_EQ(DeviceGetNextChar('2', 1), 0);
}

}  // namespace
