// Engine strings, the UTF-8 and UTF-16 converters (whole, cut into chunks,
// malformed, into destinations one unit short), the resumable WSP decoders
// and the date conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mmsdevtest.h"
#include "mmsglobals.h"

namespace {

typedef std::vector<UCS2> Units;
typedef std::vector<MByte> Bytes;

// Each test gets a fresh engine heap on its own area. free_ is read before anything is allocated,
// so a test that releases all it took can compare the free total with it to show that nothing
// leaked. TearDown checks that each engine lock taken was also given back.
class EngineText : public ::testing::Test {
 protected:
  void SetUp() override {
    mmsdevtest::Reset();
    ASSERT_TRUE(MMS_MemMgr_Initialise(area_, sizeof area_));
    free_ = MMS_MemMgr_TotalAvailableMemory();
  }
  void TearDown() override { EXPECT_EQ(mmsdevtest::Rec().lockDepth, 0); }

  // The terminator is not part of the result; a test that needs one adds it.
  static Units U(const char16_t* s) {
    Units u;
    for (; *s != 0; ++s) u.push_back(static_cast<UCS2>(*s));
    return u;
  }
  // Decodes each chunk in turn with one state.
  static V3_ESTATUS Utf8(const std::vector<Bytes>& chunks, Units& out) {
    // A zeroed state begins a new text. It has to outlive the loop, as it holds the bytes of a
    // character cut at a chunk's end.
    UTF_8_INFO st{};
    // The size must match the capacity of 64 passed below. The filler makes a unit that was
    // counted but not written show up in the comparison.
    out.assign(64, 0xDEAD);
    MDword n = 0;
    V3_ESTATUS r = V3_ENoError;
    for (const Bytes& c : chunks) {
      r = ConvertUTF8ToUCS2(c.data(), static_cast<MDword>(c.size()), out.data(), &n, 64, &st);
      if (r != V3_ENoError) break;
    }
    // After an error this keeps the units counted up to then.
    out.resize(n);
    return r;
  }

  alignas(16) u8 area_[16384];
  MDword free_ = 0;
};

TEST_F(EngineText, Ucs2Strings) {
  EXPECT_EQ(MMS_GetStringChars(nullptr), 0u);
  EXPECT_EQ(MMS_GetStringBytes(nullptr), 0u);
  const UCS2 kEmpty[] = {0};
  // Bytes include the terminator, so an empty string has 2 while a null one has 0. For "aBc" below
  // it is (3 + 1) * 2 = 8.
  EXPECT_EQ(MMS_GetStringBytes(kEmpty), 2u);
  const Units abc = U(u"aBc"), ABC = U(u"ABC");
  // Units built by U have no terminator, and the string functions need one to find the end.
  const Units abcz = {abc[0], abc[1], abc[2], 0}, ABCz = {ABC[0], ABC[1], ABC[2], 0};
  EXPECT_EQ(MMS_GetStringChars(abcz.data()), 3u);
  EXPECT_EQ(MMS_GetStringBytes(abcz.data()), 8u);
  EXPECT_EQ(MMS_FindChar(abcz.data(), 'c'), 2);
  EXPECT_EQ(MMS_FindChar(abcz.data(), 'x'), -1);
  EXPECT_FALSE(MMS_StringCompare(abcz.data(), ABCz.data()));
  EXPECT_TRUE(MMS_StringICompare(abcz.data(), ABCz.data()));
  EXPECT_FALSE(MMS_StringCompare(abcz.data(), nullptr));
  const Units aXc = {'a', 'X', 'c', 0}, a = {'a', 0};
  // Only the first n units count: 'a' equals 'a' for 1, but 'B' against 'X' decides for 2.
  EXPECT_EQ(StringNCompare(abcz.data(), aXc.data(), 1), V3_EMatchFound);
  EXPECT_EQ(StringNCompare(abcz.data(), aXc.data(), 2), V3_EMatchNotFound);
  EXPECT_EQ(StringNCompare(a.data(), a.data(), 5), V3_EMatchFound) << "both end earlier at the same place";
  EXPECT_EQ(CompareUCS2AndCharStr(abcz.data(), "aBc"), V3_EMatchFound);
  // A string that is merely the beginning of the other does not match.
  EXPECT_EQ(CompareUCS2AndCharStr(abcz.data(), "aBcd"), V3_EMatchNotFound);
  EXPECT_EQ(CompareCaseInSensitiveStr(ABCz.data(), "abc"), V3_EMatchFound);
  // The joined string is a new heap block that the test has to release.
  UCS2* both = MMS_AppendString(abcz.data(), ABCz.data());
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(MMS_GetStringChars(both), 6u);
  EXPECT_EQ(both[3], 'A');
  EXPECT_EQ(MMS_AppendString(nullptr, nullptr), nullptr);
  MSafeString* s = MakeSafeStringFromString(both);
  ASSERT_NE(s, nullptr);
  // The size is in bytes with the terminator: (6 + 1) * 2 = 14.
  EXPECT_EQ(s->size, 14u);
  EXPECT_TRUE(MMS_StringCompare(s->pString, both));
  ConvertUcs2StrLowCase(both);
  EXPECT_EQ(CompareUCS2AndCharStr(both, "abcabc"), V3_EMatchFound);
  MMS_MemMgr_Deallocate(both);
  // A safe string is released through the function in its own header, not with a plain heap call.
  s->memHeader.freeFunc(s);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), free_) << "a safe string releases its text with itself";
  MByte v = 0;
  const UCS2 kHex[] = {'f', 'G', '7'};
  // Only the one unit pointed at is read: 'f' gives 15, and 'G' is just past the last hex digit.
  EXPECT_EQ(ConvertUCS2HexToMByte(&kHex[0], &v), V3_ENoError);
  EXPECT_EQ(v, 15);
  EXPECT_EQ(ConvertUCS2HexToMByte(&kHex[1], &v), V3_EInvalidCharacters);
  EXPECT_EQ(MMS_DetermineHexCharacter(10), 'A');
  // A value above 15 gives the digit for 15 instead of running past the digits.
  EXPECT_EQ(MMS_DetermineHexCharacter(200), 'F');
  // The first text may go on after the second one ends, as ";charset" does, but it may not end
  // earlier. The order of the arguments therefore matters.
  EXPECT_TRUE(ByteStrCaseInSenComp("Text/Plain;charset", "text/plain"));
  EXPECT_FALSE(ByteStrCaseInSenComp("text/plai", "text/plain"));
}

TEST_F(EngineText, ByteOrderAndWidening) {
  // The last byte has bit 7 set, which shows a sign extension in the reads and tells the 7-bit
  // from the 8-bit conversion.
  const MByte kBytes[] = {0x01, 0x02, 0x03, 0xC4};
  u32 v = 0;
  ReadBigEndianDataToHostOrder(4, kBytes, &v);
  EXPECT_EQ(v, 0x010203C4u);
  ReadLittleEndianDataToHostOrder(4, kBytes, &v);
  EXPECT_EQ(v, 0xC4030201u);
  EXPECT_EQ(GetMsbByte(0x20AC), 0x20);
  EXPECT_EQ(GetLsbByte(0x20AC), 0xAC);
  EXPECT_EQ(GetAbsVal(kBytes, kBytes + 3), 3u);
  UCS2 out[8];
  // The count is also the position to write at. Starting at 1 shows that the 'x' already there
  // survives.
  MDword n = 1;
  out[0] = 'x';
  ASSERT_EQ(Convert7BitToUCS2AndAppend(kBytes + 3, 1, out, &n, 8), V3_ENoError);
  ASSERT_EQ(Convert8BitToUCS2AndAppend(kBytes + 3, 1, out, &n, 8), V3_ENoError);
  EXPECT_EQ(Units(out, out + n), Units({'x', 0x44, 0xC4})) << "appended at the position; bit 7 cleared in 7-bit";
  const MByte kZero[] = {'a', 0, 'b'};
  // The count was 3. 'a' and the zero go to positions 3 and 4, and 'b' is not copied, which leaves
  // 5.
  ASSERT_EQ(Convert8BitToUCS2AndAppend(kZero, 3, out, &n, 8), V3_ENoError);
  EXPECT_EQ(n, 5u) << "the zero byte is appended and ends the copy";
  // Each byte becomes the unit of the same value, so 0xE9 stays 0xE9 and is not read as UTF-8.
  UCS2* u = GetUcs2String("h\xE9");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(Units(u, u + 3), Units({'h', 0xE9, 0}));
  // With no destination given, the function returns a string of its own, which is released below
  // with the other two.
  char* c = ConvertUcs2ToSigned8BitString(u, 2, nullptr, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c, "h\xE9");
  char* d = MMS_CreateCopyCharString(c);
  EXPECT_STREQ(d, c);
  EXPECT_EQ(MMS_GetByteStringLength(d), 2u);
  for (void* p : {static_cast<void*>(u), static_cast<void*>(c), static_cast<void*>(d)}) MMS_MemMgr_Deallocate(p);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), free_);
}

TEST_F(EngineText, SignedWordToString) {
  struct Case {
    MInt32 value;
    const char16_t* text;
  };
  // INT32_MIN is the case where negating first would overflow, as 2147483648 does not fit a signed
  // 32-bit value. It is also the longest text: 11 characters and the terminator.
  for (const Case& c : {Case{-120, u"-120"}, Case{0, u"0"}, Case{INT32_MAX, u"2147483647"},
                        Case{INT32_MIN, u"-2147483648"}}) {
    UCS2 out[MMS_SIGNED_WORD_CHARS];
    ASSERT_EQ(MMS_SignedWordToString(c.value, out, MMS_SIGNED_WORD_CHARS), V3_ENoError);
    Units want = U(c.text);
    // The terminator is compared too.
    want.push_back(0);
    EXPECT_EQ(Units(out, out + want.size()), want) << c.value;
  }
  // The sevens show that a refusal comes before the first unit is written.
  UCS2 out[4] = {7, 7, 7, 7};
  EXPECT_EQ(MMS_SignedWordToString(-120, out, 4), V3_EOutOfMemory) << "\"-120\" and its terminator need 5";
  EXPECT_EQ(out[0], 7);
}

TEST_F(EngineText, Ucs2ToUtf8) {
  struct Case {
    UCS2 unit;
    Bytes utf8;
  };
  // The values sit at the edges between lengths: 0x07FF is the last with two bytes, 0x0800 the
  // first with three. 0x20AC splits into 0x2, 0x02 and 0x2C, which gives E2 82 AC. A lone
  // surrogate such as 0xD83D is encoded like any other unit, though the decoder does not join such
  // bytes again.
  for (const Case& c : {Case{0x41, {0x41}}, Case{0x00E9, {0xC3, 0xA9}}, Case{0x07FF, {0xDF, 0xBF}},
                        Case{0x0800, {0xE0, 0xA0, 0x80}}, Case{0x20AC, {0xE2, 0x82, 0xAC}},
                        Case{0xD83D, {0xED, 0xA0, 0xBD}}}) {
    MByte out[4] = {};
    MDword n = 0;
    ASSERT_EQ(ConvertUCS2ToUtf_8(&c.unit, 1, out, &n, 4), V3_ENoError);
    EXPECT_EQ(Bytes(out, out + n), c.utf8) << std::hex << c.unit;
  }
}

TEST_F(EngineText, Utf8ToUcs2WholeCutAndMalformed) {
  struct Case {
    const char* what;
    std::vector<Bytes> chunks;
    Units want;
  };
  // The rule behind these cases is that text is never refused: a byte that cannot be part of an
  // accepted character becomes a unit of its own value, and the status stays V3_ENoError. Bytes
  // held over from a cut are treated the same way once the next chunk breaks the character, so E2
  // 82 followed by 41 gives three units in the order they arrived. A leading byte-order mark and
  // the ending zero give no unit.
  const Case kCases[] = {
      {"euro cut after two bytes", {{0xE2, 0x82}, {0xAC}}, {0x20AC}},
      {"euro cut after one byte", {{0xE2}, {0x82, 0xAC, 0x41}}, {0x20AC, 0x41}},
      {"byte-order mark", {{0xEF, 0xBB, 0xBF, 0x41}}, {0x41}},
      {"zero ends the text", {{0x41, 0x00, 0x42}}, {0x41}},
      {"lead without continuation", {{0xC3, 0x41}}, {0xC3, 0x41}},
      {"cut lead broken by the next chunk", {{0xE2, 0x82}, {0x41}}, {0xE2, 0x82, 0x41}},
      {"overlong two bytes", {{0xC0, 0x80}}, {0xC0, 0x80}},
      {"overlong three bytes", {{0xE0, 0x80, 0x80}}, {0xE0, 0x80, 0x80}},
      {"encoded surrogate", {{0xED, 0xA0, 0x80}}, {0xED, 0xA0, 0x80}},
      {"beyond the BMP", {{0xF0, 0x9F, 0x98, 0x80}}, {0xF0, 0x9F, 0x98, 0x80}},
      {"stray continuation", {{0x80, 0x41}}, {0x80, 0x41}},
      {"empty chunks", {{}, {0xC3}, {}, {0xA9}}, {0xE9}},
  };
  for (const Case& c : kCases) {
    Units out;
    EXPECT_EQ(Utf8(c.chunks, out), V3_ENoError) << c.what;
    EXPECT_EQ(out, c.want) << c.what;
  }
}

TEST_F(EngineText, Utf16ToUcs2) {
  struct Case {
    const char* what;
    std::vector<Bytes> chunks;
    Units want;
  };
  // The mark chooses the byte order and is not written out. In the case cut in two, the state has
  // to carry half a mark, then the byte order, then half a unit: FF | FE 41 | 00 AC | 20 gives 41
  // 00 as 0x41 and AC 20 as 0x20AC.
  const Case kCases[] = {
      {"little-endian mark", {{0xFF, 0xFE, 0x41, 0x00}}, {0x41}},
      {"no mark: big-endian", {{0x00, 0x41}}, {0x41}},
      {"big-endian mark", {{0xFE, 0xFF, 0x20, 0xAC}}, {0x20AC}},
      {"mark cut in two", {{0xFF}, {0xFE, 0x41}, {0x00, 0xAC}, {0x20}}, {0x41, 0x20AC}},
      {"surrogate pair kept", {{0xD8, 0x3D, 0xDE, 0x00}}, {0xD83D, 0xDE00}},
  };
  for (const Case& c : kCases) {
    UTF_16_INFO st{};
    UCS2 out[8];
    MDword n = 0;
    for (const Bytes& k : c.chunks)
      ASSERT_EQ(ConvertUtf_16ToUCS2_MultipleParts(k.data(), static_cast<MDword>(k.size()), out, &n, 8, &st),
                V3_ENoError)
          << c.what;
    EXPECT_EQ(Units(out, out + n), c.want) << c.what;
    // The whole stream at once gives the same.
    Bytes all;
    // The one-call form takes no state, so it must be given the chunks joined together.
    for (const Bytes& k : c.chunks) all.insert(all.end(), k.begin(), k.end());
    n = 0;
    ASSERT_EQ(ConvertUtf_16ToUCS2(all.data(), static_cast<MDword>(all.size()), out, &n, 8), V3_ENoError);
    EXPECT_EQ(Units(out, out + n), c.want) << c.what;
  }
  // Without a mark 00 41 is read as 0x41, and the single byte left over is the error. The unit
  // before it stays counted.
  const Bytes kOdd = {0x00, 0x41, 0x00};
  UCS2 out[4];
  MDword n = 0;
  EXPECT_EQ(ConvertUtf_16ToUCS2(kOdd.data(), 3, out, &n, 4), V3_EInvalidCharacters);
  EXPECT_EQ(n, 1u);
}

// Every converter that writes into a caller's buffer, given one unit less
// than it needs: it reports V3_EOutOfMemory and writes nothing past the
// capacity.
TEST_F(EngineText, ConvertersStopAtTheDestinationsCapacity) {
  const Bytes kUtf8 = {0x41, 0xE2, 0x82, 0xAC, 0xC3, 0xA9};    // 3 units
  const Bytes kUtf16 = {0xFF, 0xFE, 0x41, 0x00, 0xAC, 0x20};  // 2 units
  const UCS2 kUnits[] = {0x41, 0x20AC, 0xE9};                 // 6 UTF-8 bytes
  const Bytes kLatin = {'a', 'b', 'c'};
  // Capacity and need are both in destination units, and unit is the size of one in bytes. Each
  // run starts with its own count and state, because it is called twice: once one short and once
  // with exactly enough.
  struct Case {
    const char* what;
    MDword need;  // units of the destination
    std::function<V3_ESTATUS(void* out, MDword cap)> run;
    size_t unit;
  };
  const Case kCases[] = {
      {"UCS-2 to UTF-8", 6,
       [&](void* o, MDword cap) {
         MDword n = 0;
         return ConvertUCS2ToUtf_8(kUnits, 3, static_cast<MByte*>(o), &n, cap);
       },
       1},
      {"UTF-8 to UCS-2", 3,
       [&](void* o, MDword cap) {
         UTF_8_INFO st{};
         MDword n = 0;
         return ConvertUTF8ToUCS2(kUtf8.data(), 6, static_cast<UCS2*>(o), &n, cap, &st);
       },
       2},
      {"UTF-16 to UCS-2", 2,
       [&](void* o, MDword cap) {
         MDword n = 0;
         return ConvertUtf_16ToUCS2(kUtf16.data(), 6, static_cast<UCS2*>(o), &n, cap);
       },
       2},
      {"UTF-16 chunks to UCS-2", 2,
       [&](void* o, MDword cap) {
         UTF_16_INFO st{};
         MDword n = 0;
         return ConvertUtf_16ToUCS2_MultipleParts(kUtf16.data(), 6, static_cast<UCS2*>(o), &n, cap, &st);
       },
       2},
      {"8-bit append", 3,
       [&](void* o, MDword cap) {
         MDword n = 0;
         return Convert8BitToUCS2AndAppend(kLatin.data(), 3, static_cast<UCS2*>(o), &n, cap);
       },
       2},
      {"7-bit append", 3,
       [&](void* o, MDword cap) {
         MDword n = 0;
         return Convert7BitToUCS2AndAppend(kLatin.data(), 3, static_cast<UCS2*>(o), &n, cap);
       },
       2},
      {"8-bit to UCS-2", 4,
       [&](void* o, MDword cap) {
         // This form reports by its pointer, so null is turned into the status the loop expects.
         // It needs 4 units for three letters because it writes a terminator, which the append
         // forms do not.
         return MMS_Convert8BitStringToUcs2(kLatin.data(), 3, static_cast<UCS2*>(o), cap) != nullptr
                    ? V3_ENoError
                    : V3_EOutOfMemory;
       },
       2},
      {"UCS-2 to 8-bit", 4,
       [&](void* o, MDword cap) {
         // 0x20AC does not fit a byte; only the space taken is checked here, not the bytes
         // written.
         return MMS_ConvertUcs2To8BitString(kUnits, 3, static_cast<MByte*>(o), cap) != nullptr ? V3_ENoError
                                                                                               : V3_EOutOfMemory;
       },
       1},
      {"byte string copy", 4,
       [&](void* o, MDword cap) { return STRING_CPY(static_cast<char*>(o), cap, "abc"); }, 1},
      {"signed word", 5,
       [&](void* o, MDword cap) { return MMS_SignedWordToString(-120, static_cast<UCS2*>(o), cap); }, 2},
  };
  for (const Case& c : kCases) {
    alignas(8) u8 buf[64];
    std::memset(buf, 0x5A, sizeof buf);
    // The short run has to come first, while the buffer still holds nothing but the filler.
    EXPECT_EQ(c.run(buf, c.need - 1), V3_EOutOfMemory) << c.what;
    // The check starts at the first byte past the capacity given. For UTF-8 to UCS-2 that is (3 -
    // 1) * 2 = 4; bytes before it may have been written.
    for (size_t i = (c.need - 1) * c.unit; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0x5A) << c.what << " byte " << i;
    EXPECT_EQ(c.run(buf, c.need), V3_ENoError) << c.what;
  }
}

TEST_F(EngineText, UintVarResumes) {
  struct Case {
    Bytes in;
    V3_ESTATUS status;
    MDword value, read;
  };
  // Each byte adds seven bits and its top bit says that more follow: 81 00 is 1 * 128 + 0 = 128.
  // Five bytes are the most accepted, with 8F FF FF FF 7F giving the largest 32-bit value. A value
  // too large is refused before the byte that would overflow it is taken: 90 80 80 80 makes 2^25,
  // and seven more bits would make 2^32, so 4 bytes are read.
  for (const Case& c : {Case{{0x81, 0x00}, V3_ENoError, 128, 2}, Case{{0x05, 0x77}, V3_ENoError, 5, 1},
                        Case{{0x81}, V3_EEndOfBuffer, 1, 1}, Case{{}, V3_EEndOfBuffer, 0, 0},
                        Case{{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, V3_ENoError, 0xFFFFFFFF, 5},
                        Case{{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, V3_EIntValNot, 0, 5},
                        Case{{0x90, 0x80, 0x80, 0x80, 0x00}, V3_EIntValNot, 0x01000000, 4}}) {
    // The count starts at 9 to show that it is set even when no byte is read.
    MDword v = 0, n = 9;
    EXPECT_EQ(DecodeUintVar(c.in.data(), static_cast<MDword>(c.in.size()), &v, &n), c.status) << c.in.size();
    // After a refusal the value means nothing, so it is not compared.
    if (c.status != V3_EIntValNot) {
      EXPECT_EQ(v, c.value);
    }
    EXPECT_EQ(n, c.read);
  }
  // The value itself is the state between calls, so it must be 0 before a new number. The first
  // byte leaves 1, and the second makes 1 * 128 + 0. The read count covers the last call alone.
  MDword v = 0, n = 0;
  const MByte k81 = 0x81, k00 = 0x00;
  ASSERT_EQ(DecodeUintVar(&k81, 1, &v, &n), V3_EEndOfBuffer);
  EXPECT_EQ(DecodeUintVar(&k00, 1, &v, &n), V3_ENoError);
  EXPECT_EQ(v, 128u);
  EXPECT_EQ(n, 1u);
}

TEST_F(EngineText, IntegersResume) {
  // The first byte is the length, and the value follows with its highest byte first: 01 F4 is 500.
  const Bytes kLong = {0x02, 0x01, 0xF4};
  // Null and a count of 0 mark a new item. The decoder supplies the block for the value, and the
  // test releases it.
  MByte* pl_Value = nullptr;
  MDword vl_Count = 0, vl_Len = 0, n = 0;
  ASSERT_EQ(DecodeLongInt(kLong.data(), 3, &pl_Value, &vl_Count, &vl_Len, &n), V3_ENoError);
  EXPECT_EQ(vl_Len, 2u);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(Bytes(pl_Value, pl_Value + 2), Bytes({0x01, 0xF4}));
  MMS_MemMgr_Deallocate(pl_Value);
  // The same cut after each byte.
  for (MDword cut = 0; cut <= 3; ++cut) {
    pl_Value = nullptr;
    vl_Count = vl_Len = 0;
    MDword n1 = 0, n2 = 0;
    const V3_ESTATUS r1 = DecodeLongInt(kLong.data(), cut, &pl_Value, &vl_Count, &vl_Len, &n1);
    EXPECT_EQ(r1, cut == 3 ? V3_ENoError : V3_EEndOfBuffer) << cut;
    // With the cut at 3 the first call has finished the item and n2 stays 0, so the sum below
    // holds for that case too.
    if (cut < 3) {
      EXPECT_EQ(DecodeLongInt(kLong.data() + n1, 3 - n1, &pl_Value, &vl_Count, &vl_Len, &n2), V3_ENoError);
    }
    EXPECT_EQ(n1 + n2, 3u);
    ASSERT_NE(pl_Value, nullptr);
    EXPECT_EQ(Bytes(pl_Value, pl_Value + 2), Bytes({0x01, 0xF4})) << cut;
    MMS_MemMgr_Deallocate(pl_Value);
  }
  // 0x1F is 31, one more than the longest length a WSP long integer may have. Such a first byte is
  // refused before any block is taken.
  for (MByte first : {0x1F, 0x20, 0x7F}) {
    pl_Value = nullptr;
    vl_Count = 0;
    EXPECT_EQ(DecodeLongInt(&first, 1, &pl_Value, &vl_Count, &vl_Len, &n), V3_EIntValNot) << int(first);
    EXPECT_EQ(pl_Value, nullptr);
  }
  // Integer-value: a short integer, and a long one of length 0.
  const MByte kShort = 0x85, kZero = 0x00;
  // The pointer and the count still describe the previous item, whose block has been released.
  // They are cleared so that the next call does not go on with it.
  pl_Value = nullptr;
  vl_Count = 0;
  ASSERT_EQ(DecodeIntValue(&kShort, 1, &pl_Value, &vl_Count, &vl_Len, &n), V3_ENoError);
  // A short integer is one byte with the top bit set, and the other seven bits are the value: 0x85
  // gives 5.
  EXPECT_EQ(vl_Len, 1u);
  EXPECT_EQ(pl_Value[0], 5);
  MMS_MemMgr_Deallocate(pl_Value);
  pl_Value = nullptr;
  vl_Count = 0;
  ASSERT_EQ(DecodeIntValue(&kZero, 1, &pl_Value, &vl_Count, &vl_Len, &n), V3_ENoError);
  EXPECT_EQ(vl_Len, 0u);
  // A value of length 0 still comes with a block holding a zero byte, and that block has to be
  // released as well.
  EXPECT_EQ(pl_Value[0], 0);
  MMS_MemMgr_Deallocate(pl_Value);
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), free_);
}

TEST_F(EngineText, TextItemsResume) {
  // The text decoders share this signature, so one loop can drive them all. Pointer and count go
  // from call to call, while the last argument is what a single call has read.
  typedef V3_ESTATUS (*Decoder)(const MByte*, MDword, MByte**, MDword*, MDword*);
  struct Case {
    const char* what;
    Decoder decode;
    std::vector<Bytes> chunks;
    std::string text;
    MDword count, consumed;
  };
  // The count is not the same as the bytes read. DecodeTextString counts one place for a leading
  // quote whether or not it is there: "abc" gives 1 + 3 + 1 = 5 from 4 bytes. DecodeQuotedString
  // leaves its opening quote out and gives 4 from 5 bytes. An opening quote is dropped only once,
  // even if a chunk ends right after it, so a second quote belongs to the text. Bytes after the
  // end, such as the 'x' and 'z' here, are not read.
  const Case kCases[] = {
      {"text string with quote", DecodeTextString, {{0x7F, 'A', 0}}, "A", 3, 3},
      {"text string in pieces", DecodeTextString, {{'a', 'b'}, {}, {'c', 0, 'x'}}, "abc", 5, 4},
      {"text string: quote alone first", DecodeTextString, {{0x7F}, {0x7F, 0}}, "\x7F", 3, 3},
      {"quoted string cut after its third byte", DecodeQuotedString, {{'"', 'a', 'b'}, {'c', 0}}, "abc", 4, 5},
      {"quoted string: quote alone first", DecodeQuotedString, {{'"'}, {'"', 'q', 0}}, "\"q", 3, 4},
      {"token text", DecodeTokenText, {{'t', 'e'}, {'x', 't', 0}}, "text", 5, 5},
      {"extension media", DecodeExtensionMedia, {{'x', 0}}, "x", 2, 2},
      {"parameter text ends at ;", DecodeTextValue, {{'u', 't'}, {'f', ';', 'z'}}, "utf", 4, 4},
      {"parameter text ends at zero", DecodeTextValue, {{'a', 0}}, "a", 2, 2},
  };
  for (const Case& c : kCases) {
    MByte* t = nullptr;
    MDword vl_Count = 0, vl_Consumed = 0;
    V3_ESTATUS r = V3_EEndOfBuffer;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      MDword n = 0;
      r = c.decode(c.chunks[i].data(), static_cast<MDword>(c.chunks[i].size()), &t, &vl_Count, &n);
      vl_Consumed += n;
      // Each chunk but the last, an empty one included, has to ask for more.
      if (i + 1 < c.chunks.size()) {
        ASSERT_EQ(r, V3_EEndOfBuffer) << c.what << " chunk " << i;
      }
    }
    EXPECT_EQ(r, V3_ENoError) << c.what;
    ASSERT_NE(t, nullptr) << c.what;
    // The text ends with a zero even where the input ended it with ';'.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t)), c.text) << c.what;
    EXPECT_EQ(vl_Count, c.count) << c.what;
    EXPECT_EQ(vl_Consumed, c.consumed) << c.what;
    MMS_MemMgr_Deallocate(t);
  }
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), free_);
  V3_ESTATUS f;
  const MByte kAb[] = {'a', 'b', 0, 'c'};
  // The count includes the zero byte. When none lies within the given length, the count is that
  // length and the status says that the end was not found.
  EXPECT_EQ(GetCharCount(kAb, 4, &f), 3u);
  EXPECT_EQ(f, V3_EStringTerminatorFound);
  EXPECT_EQ(GetCharCount(kAb, 2, &f), 2u);
  EXPECT_EQ(f, V3_EMimeError);
}

TEST_F(EngineText, TextItemWithoutMemoryEnds) {
  // Fill the heap but for 16 bytes.
  ASSERT_NE(MMS_MemMgr_Allocate(MMS_MemMgr_TotalAvailableMemory() - 32), nullptr);
  Bytes big(100, 'x');
  MByte* t = nullptr;
  MDword vl_Count = 0, n = 0;
  // The input has no terminator, so with enough memory the answer would be V3_EEndOfBuffer. After
  // the failure the pointer is null and the count is 0, which leaves nothing to release or resume.
  EXPECT_EQ(DecodeTokenText(big.data(), 100, &t, &vl_Count, &n), V3_EOutOfMemory);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(vl_Count, 0u);
}

TEST_F(EngineText, Dates) {
  struct Case {
    u16 year;
    u8 month, day, hour, min, sec;
    TIMESTAMP seconds;
  };
  // The two cases in 2000 are one second apart across the end of February in a leap year. 1971
  // begins after 365 * 86,400 = 31,536,000 seconds, and the last case is the largest second an
  // unsigned 32-bit value can hold.
  for (const Case& c : {Case{2000, 3, 1, 0, 0, 0, 951868800}, Case{1971, 1, 1, 0, 0, 0, 31536000},
                        Case{1970, 1, 1, 0, 0, 0, 0}, Case{2000, 2, 29, 23, 59, 59, 951868799},
                        Case{2037, 12, 31, 12, 30, 15, 2145875415}, Case{2106, 2, 7, 6, 28, 15, 0xFFFFFFFF}}) {
    MM_S_TIME_STAMP ts{ETimestampAbsolute, c.year, c.month, c.day, c.hour, c.min, c.sec};
    // The start value differs from 0 so that the 1970 case shows the result was really written.
    TIMESTAMP s = 1;
    ASSERT_EQ(TIM_ConvertDateToSeconds(&s, &ts), V3_ENoError);
    EXPECT_EQ(s, c.seconds) << c.year << "-" << int(c.month) << "-" << int(c.day);
    // The type differs from the one converted above, so a change to it would be seen.
    MM_S_TIME_STAMP back{ETimestampRelative, 0, 0, 0, 0, 0, 0};
    TIM_ConvertTimeStamp(&back, c.seconds);
    EXPECT_EQ(back.type, ETimestampRelative) << "the type is not touched";
    EXPECT_EQ(std::vector<int>({back.year, back.month, back.day, back.hour, back.min, back.sec}),
              std::vector<int>({c.year, c.month, c.day, c.hour, c.min, c.sec}))
        << c.seconds;
  }
  // Month 0 (a null time stamp's) is refused; a null stamp leaves the value.
  MM_S_TIME_STAMP kNull{ETimestampNull, 0, 0, 0, 0, 0, 0};
  // 77 stands for a value that was not touched: the refusal and the null stamp both have to leave
  // it.
  TIMESTAMP s = 77;
  EXPECT_EQ(TIM_ConvertDateToSeconds(&s, &kNull), V3_EBadArgument);
  EXPECT_EQ(s, 77u);
  EXPECT_EQ(TIM_ConvertDateToSeconds(&s, nullptr), V3_ENoError);
  EXPECT_EQ(s, 77u);
  // A month past 12 counts the whole year.
  MM_S_TIME_STAMP m13{ETimestampAbsolute, 1970, 13, 1, 0, 0, 0};
  ASSERT_EQ(TIM_ConvertDateToSeconds(&s, &m13), V3_ENoError);
  // 365 days of 86,400 seconds, the same second as 1 January 1971.
  EXPECT_EQ(s, 31536000u);
  // A null destination is accepted and the call simply returns.
  TIM_ConvertTimeStamp(nullptr, 5);
  // 2000 is divisible by 400 and so is a leap year, 1900 only by 100 and is not, and 2024 is the
  // plain case of every fourth year.
  EXPECT_TRUE(isLeapYear(2000));
  EXPECT_FALSE(isLeapYear(1900));
  EXPECT_TRUE(isLeapYear(2024));
}

}  // namespace
