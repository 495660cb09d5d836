// Card files, summary lines, sort keys, the index, the searches and the
// melody and picture tables.
#include <gtest/gtest.h>

#include <vector>

#include "smbtest.h"

using smbtest::Card;
using smbtest::Text;
using smbtest::TextOf;

namespace {

// These tests call the coding, sorting and search functions directly, without messages or
// processes. The global tables are the shared state, and SetUp has to bring them back to empty
// before a test. Encode turns a card into file bytes for decoding; Add makes a card's summary
// line, enters it in the index and sorts, and Pos tells where the line ended up.
class Coding : public ::testing::Test {
 protected:
  void SetUp() override {
    upv5_11InitUCSHashTable();
    smc0_0Init();
    std::memset(a_smb_SMPBIT, 0xFF, sizeof a_smb_SMPBIT);
    a_smb_ListConfig[SMPB_LIST_PB] = {0, 0, 'P'};
    smb4_399InitSettingTable(SMPB_MELODY);
    smb4_399InitSettingTable(SMPB_GRAPHIC);
  }
  // Takes the card by value because the encoder gets a pointer it may write through. An empty
  // vector means the card was refused.
  static std::vector<u8> Encode(t_smb_RecordSmartMapi c, u8 mask = 3) {
    u8 b[SMPB_FILE_SIZE];
    u16 n = 0;
    if (smb2_14EncodingMapiToFmm(&c, &n, b, mask) != SMPB_DONE) return {};
    return std::vector<u8>(b, b + n);
  }
  // Adds a card to the table and the index, sorted; its line.
  static u16 Add(const t_smb_RecordSmartMapi& c, u16 luid) {
    t_smc_TableLine l;
    smb2_21ComputeSPCTLine(&c, luid, 60, &l);
    u16 n = 0;
    EXPECT_FALSE(smc0_1CreateSPCT(&l, &n));
    EXPECT_EQ(smb2_1AddSMPBITIndex(n), 255);
    // The count goes up after the add, which reads it to refuse a full index, and before the sort,
    // which has to cover the new entry as well.
    ++a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
    smb2_0SortSMPBIT();
    return n;
  }
  static u16 Pos(u16 line) {
    for (u16 i = 0; i < a_smb_ListConfig[SMPB_LIST_PB].v_NbFull; ++i)
      if (a_smb_SMPBIT[i] == line) return i;
    return 0xFFFF;
  }
};

TEST_F(Coding, CardRoundTripsThroughItsFile) {
  t_smb_RecordSmartMapi c = Card(u"Martin", "+33612345678", "m@x.fr");
  Text(c.a_FirstName, u"Anne");
  Text(c.a_Note, u"note");
  std::strcpy(c.a_Number[2].s_PhoneNum.a_PhoneNumber, "0147");
  c.a_Number[2].v_Type = 0x32;
  std::strcpy(c.a_EmailAdress2, "second@y");
  c.v_LUID = 0x1234;
  c.v_CallerGroupSetting = 3;
  c.v_MelodySetting = 7;
  const std::vector<u8> f = Encode(c);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "SMPB");
  EXPECT_EQ(f[4], 0x12);
  EXPECT_EQ(f[5], 0x34);
  EXPECT_EQ(f[7], 12) << "name length in bytes";
  t_smb_RecordSmartMapi d;
  ASSERT_EQ(smb2_13EncodingFmmToMapi(f.data(), static_cast<u16>(f.size()), &d), SMPB_DONE);
  EXPECT_EQ(TextOf(d.a_Name), u"Martin");
  EXPECT_EQ(TextOf(d.a_FirstName), u"Anne");
  EXPECT_EQ(TextOf(d.a_Note), u"note");
  EXPECT_STREQ(d.a_Number[0].s_PhoneNum.a_PhoneNumber, "+33612345678");
  EXPECT_EQ(d.a_Number[0].v_Type, 0x10);
  EXPECT_EQ(d.a_Number[1].s_PhoneNum.a_PhoneNumber[0], 0) << "empty slot";
  EXPECT_STREQ(d.a_Number[2].s_PhoneNum.a_PhoneNumber, "0147");
  EXPECT_EQ(d.a_Number[2].v_Type, 0x32);
  EXPECT_STREQ(d.a_EmailAdress, "m@x.fr");
  EXPECT_STREQ(d.a_EmailAdress2, "second@y");
  EXPECT_EQ(d.v_LUID, 0x1234);
  EXPECT_EQ(d.v_CallerGroupSetting, 3);
  EXPECT_EQ(d.v_MelodySetting, 7);
  EXPECT_EQ(d.v_MelodyApplicationId, 0xFFFF);
  EXPECT_EQ(d.v_GraphicSetting, 0xFF);
}

TEST_F(Coding, EmptyCardsAreRefusedAndLongFieldsCut) {
  struct Row {
    const char* what;
    t_smb_RecordSmartMapi card;
    bool empty;
  } rows[] = {
      {"name and number", Card(u"A", "123"), false},
      {"name only", Card(u"A"), true},
      {"number, no name", Card(u"", "123"), true},
      {"name and e-mail", Card(u"A", "", "a@b"), false},
  };
  Text(rows[3].card.a_Name, u"A");
  for (Row& r : rows) {
    u8 b[SMPB_FILE_SIZE];
    u16 n = 0;
    EXPECT_EQ(smb2_14EncodingMapiToFmm(&r.card, &n, b, 0) == SMPB_EMPTY, r.empty) << r.what;
  }
  t_smb_RecordSmartMapi c = Card(u"", "1");
  // Byte 1 holds the number of characters, which follow from byte 2 as two bytes each, high byte
  // first. The count says 25, the encoder keeps 20, and f[7] is 20 * 2 = 40.
  c.a_Name[1] = 25;  // only twenty fit the field
  for (int i = 0; i < 20; ++i) c.a_Name[3 + 2 * i] = static_cast<u8>('a' + i);
  const std::vector<u8> f = Encode(c);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f[7], 40);
  EXPECT_EQ(f[8 + 40], 0) << "first name";
  // The first number takes bytes 49 to 52, after the first name's length byte at 48, so the empty
  // second number is the single byte at 53.
  EXPECT_EQ(f[8 + 40 + 1 + 4], 0) << "numbers 2 and 3: one byte 0 each";
}

TEST_F(Coding, CorruptFilesAreRefused) {
  const std::vector<u8> good = Encode(Card(u"Bob", "123"));
  ASSERT_FALSE(good.empty());
  t_smb_RecordSmartMapi d;
  // Cuts the file at each length from 0 up, so a decoder that followed a length field past the
  // bytes it was given would be caught.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_EQ(smb2_13EncodingFmmToMapi(good.data(), static_cast<u16>(n), &d), SMPB_CORRUPT) << n;
  // Byte 7 is the name length in bytes: 42 would be 21 characters, and 3 cannot be split into
  // two-byte ones.
  struct Row {
    size_t at;
    u8 value;
  } rows[] = {{7, 42}, {7, 3}, {0, 'X'}};  // name over 20, odd length, magic
  for (const Row& r : rows) {
    std::vector<u8> f = good;
    f[r.at] = r.value;
    EXPECT_EQ(smb2_13EncodingFmmToMapi(f.data(), static_cast<u16>(f.size()), &d), SMPB_CORRUPT) << r.at;
  }
}

TEST_F(Coding, LastDigitsByte) {
  // The key packs the last two digits with the earlier one in the low half: 34 gives 0x43, and a
  // lone 7 gets F as its other half. A star or hash gives 0xEF, and digits from P on do not count,
  // so 12P99 gives 0x21.
  struct Row {
    const char* number;
    u8 key;
  } rows[] = {{"", 0xFF}, {"+331234", 0x43}, {"7", 0xF7}, {"12*34", 0xEF}, {"12#", 0xEF}, {"12P99", 0x21}};
  for (const Row& r : rows) EXPECT_EQ(smb2_32LastTwoDigitBCD(r.number), r.key) << r.number;
}

TEST_F(Coding, SortKeysFoldCaseAndKeepInsertionOrder) {
  u8 a[40], b[40];
  u8 f[42];
  Text(f, u"dupont");
  EXPECT_EQ(smb2_24ComputeChecksum(f, a), 0);
  Text(f, u"DUPONT");
  smb2_24ComputeChecksum(f, b);
  EXPECT_EQ(std::memcmp(a, b, 40), 0);
  Text(f, u"");
  EXPECT_EQ(smb2_24ComputeChecksum(f, a), 255);
  EXPECT_EQ(a[0], 0xFF);
  Text(f, u"\u4E2D\u6587");
  EXPECT_EQ(smb2_24ComputeChecksum(f, a), 255);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 0x4E);
  // Index order: Bernard, dupont (first), DUPONT, Zoe.
  const u16 z = Add(Card(u"Zoe", "1"), 2);
  // The two spellings have equal keys, so the one added earlier has to stay in front, whereas Zoe,
  // added first of all, must end up last.
  const u16 d1 = Add(Card(u"dupont", "2"), 4);
  const u16 d2 = Add(Card(u"DUPONT", "3"), 6);
  const u16 bn = Add(Card(u"Bernard", "4"), 8);
  EXPECT_EQ(Pos(bn), 0);
  EXPECT_EQ(Pos(d1), 1);
  EXPECT_EQ(Pos(d2), 2);
  EXPECT_EQ(Pos(z), 3);
  // Deleting position 0 moves the later entries up by one and leaves 0xFFFF in the last row.
  smb2_2DelSMPBITIndex(0);
  EXPECT_EQ(a_smb_SMPBIT[0], d1);
  EXPECT_EQ(a_smb_SMPBIT[SMPB_TABLE_ROWS - 1], 0xFFFF);
}

TEST_F(Coding, IndexRefusesThe303rdCard) {
  a_smb_ListConfig[SMPB_LIST_PB].v_NbFull = SMPB_TABLE_ROWS;
  EXPECT_EQ(smb2_1AddSMPBITIndex(0), 3);
}

TEST_F(Coding, NameSearches) {
  for (const auto& [n, l] : {std::pair{u"Adam", 2}, {u"Carl", 4}, {u"Carla", 6}, {u"Eve", 8}})
    Add(Card(n, "1"), static_cast<u16>(l));
  const u16 full = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  auto Find = [&](u8 type, const char* s) -> int {
    u16 p;
    return smb4_200ManageAlphaResearch(type, s, 0, 0, full, a_smb_SMPBIT, &p) ? p : -1;
  };
  // The sorted positions are Adam 0, Carl 1, Carla 2, Eve 3. Type 2 wants the whole name and 3 its
  // beginning. Types 4 and 5 take the first name after the text, 6 and 7 the last one before it.
  // Types 4 and 6 wrap round, so Zed gives 0 and Aa gives 3, while 5 and 7 fail there.
  struct Row {
    u8 type;
    const char* s;
    int pos;
  } rows[] = {{2, "Carl", 1},  {2, "carl", 1}, {2, "Bob", -1}, {3, "car", 1}, {3, "Carla", 2}, {3, "B", -1},
              {4, "Bob", 1},   {5, "Bob", 1},  {4, "Zed", 0},  {5, "Zed", -1}, {6, "Bob", 0},  {6, "Aa", 3},
              {7, "Aa", -1},   {7, "Zed", 3}};
  for (const Row& r : rows) EXPECT_EQ(Find(r.type, r.s), r.pos) << int(r.type) << " " << r.s;
  u16 p;
  // Keypad digits: C = 2, A = 2.
  EXPECT_TRUE(smb4_201ManageDigitResearch("22", 0, full, a_smb_SMPBIT, &p));
  EXPECT_EQ(p, 1);
  // The search starts at Carla, and Adam alone begins with 2 for A and 3 for D.
  EXPECT_TRUE(smb4_201ManageDigitResearch("23", 2, full, a_smb_SMPBIT, &p));
  EXPECT_EQ(p, 0) << "wraps to the start";
}

TEST_F(Coding, NumberAndEmailSearches) {
  Add(Card(u"Star", "12*34"), 2);
  Add(Card(u"Two", "0612345678", "two@x"), 4);
  const u16 full = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  u16 p;
  // The international form must find the card's national 0612345678. The list of matches ends with
  // 0xFF.
  EXPECT_TRUE(smb4_202ManagePhoneResearch("+33612345678", 0, full, a_smb_SMPBIT, &p));
  EXPECT_EQ(p, 1);
  EXPECT_EQ(a_smb_PhoneFound[0], 1);
  EXPECT_EQ(a_smb_PhoneFound[1], 0xFF);
  // Star holds this very number, yet this search does not find a number with a star in it.
  EXPECT_FALSE(smb4_202ManagePhoneResearch("12*34", 0, full, a_smb_SMPBIT, &p));
  u16 line;
  // The address starts with its length, five here. The answer is 0xFF for a match, 0 for none and
  // 1 for a request that cannot be searched, such as an empty address.
  EXPECT_EQ(smb4_210SearchByEmail(1, "\x05two@x", 1, &line), 0xFF);
  EXPECT_EQ(line, a_smb_SMPBIT[1]);
  EXPECT_EQ(smb4_210SearchByEmail(1, "\x05two@y", 1, &line), 0);
  EXPECT_EQ(smb4_210SearchByEmail(2, "\x05two@x", 1, &line), 1);
  EXPECT_EQ(smb4_210SearchByEmail(1, "\x00", 1, &line), 1);
  EXPECT_EQ(smb4_210SearchByEmail(1, "\x05two@x", 0, &line), 1);
}

TEST_F(Coding, MelodyEntriesAreSharedFreedAndReused) {
  t_smb_RecordSmartMapi a = Card(u"A", "1"), b = Card(u"B", "2");
  for (t_smb_RecordSmartMapi* c : {&a, &b}) {
    std::strcpy(c->a_MelodySetting, "ring.mid");
    c->v_MelodyApplicationId = 0x0C12;
  }
  std::vector<u8> fa = Encode(a, 1), fb = Encode(b, 1);
  EXPECT_EQ(a_smb_Assoc[SMPB_MELODY].v_Max, 1);
  EXPECT_EQ(a_smb_Assoc[SMPB_MELODY].a_Entry[0].v_CountUsed, 2);
  // The melody reference starts four bytes from the end, high byte first; 0xF000 is entry 0 of the
  // table.
  EXPECT_EQ(fa[fa.size() - 4], 0xF0);
  EXPECT_EQ(fa[fa.size() - 3], 0x00);
  t_smb_RecordSmartMapi d;
  smb2_13EncodingFmmToMapi(fa.data(), static_cast<u16>(fa.size()), &d);
  EXPECT_STREQ(d.a_MelodySetting, "ring.mid");
  EXPECT_EQ(d.v_MelodyApplicationId, 0x0C12);
  EXPECT_EQ(d.v_MelodySetting, 0xFF);
  EXPECT_TRUE(smb4_406SettingIdentical(SMPB_MELODY, 0xF000, &a));
  // Two cards share the entry with a use count of 2, so it takes two deletes to free it.
  smb4_405DeleteSettingInRam(SMPB_MELODY, 0xF000);
  smb4_405DeleteSettingInRam(SMPB_MELODY, 0xF000);
  EXPECT_EQ(a_smb_Assoc[SMPB_MELODY].v_Max, 0) << "last use freed the entry";
  smb4_423ResetMarkers(SMPB_MELODY);
  fa = Encode(a, 1);
  EXPECT_EQ(a_smb_Assoc[SMPB_MELODY].v_Max, 1) << "entry reused";
  // The table file: six name bytes and 52 per entry; three entries load.
  u8 file[6 + 3 * 52];
  std::strcpy(b.a_MelodySetting, "b.mid");
  Encode(b, 1);
  std::strcpy(b.a_MelodySetting, "c.mid");
  Encode(b, 1);
  ASSERT_EQ(smb4_420EncodeTable(SMPB_MELODY, file, sizeof file), sizeof file);
  EXPECT_EQ(smb4_250TestData(file, sizeof file, "SMPBMT"), SMPB_FILE_MELODY);
  ASSERT_TRUE(smb4_421DecodeTable(SMPB_MELODY, file, sizeof file));
  EXPECT_EQ(a_smb_Assoc[SMPB_MELODY].v_Max, 3);
  EXPECT_STREQ(a_smb_Assoc[SMPB_MELODY].a_Entry[2].a_Filename, "c.mid");
}

TEST_F(Coding, FilesAreToldApartByNameAndFirstBytes) {
  // Bytes 4 and 5 of a card file are its LUID, and 19796 is 0x4D54, the letters MT. The first
  // bytes alone would make that card a melody table, so the name has to decide.
  struct Row {
    const char* data;
    const char* name;
    u8 kind;
  } rows[] = {{"SMPBMT..", "SMPBMT", SMPB_FILE_MELODY}, {"SMPBGT..", "SMPBGT", SMPB_FILE_GRAPHIC},
              {"SMPBMT..", "19796.vcf", SMPB_FILE_CARD},  // a card whose LUID reads "MT"
              {"SMPB....", "12.vcf", SMPB_FILE_CARD},     {"SMPB....", "x.txt", SMPB_FILE_UNKNOWN},
              {"XXXX....", "12.vcf", SMPB_FILE_UNKNOWN}};
  for (const Row& r : rows)
    EXPECT_EQ(smb4_250TestData(reinterpret_cast<const u8*>(r.data), 8, r.name), r.kind) << r.name;
  char n[12];
  smb2_40FileName(0, n);
  EXPECT_STREQ(n, "0.vcf");
  EXPECT_EQ(smb2_41DirectoryIndex(0), 0);
  // LUID 198 still falls in the first directory and 200 opens the second.
  EXPECT_EQ(smb2_41DirectoryIndex(198), 0);
  EXPECT_EQ(smb2_41DirectoryIndex(200), 1);
  EXPECT_EQ(a_smb_ApplicationId[smb2_41DirectoryIndex(200)], 0x1101);
}

}  // namespace
