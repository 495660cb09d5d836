// Melodies the editor inserts: predefined sounds and the media box's
// melodies from their slot files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bnxdev.h"
#include "bnxmel.h"

namespace bnxinsert {
void SetMelody(u8 vp_Index, u8 vp_Slot);
void PutSlot(u8 vp_Slot, u8 vp_Mode, u32 vp_Size, const std::vector<u8>& rp_Data);
}  // namespace bnxinsert

namespace {

TEST(BnxInsert, MelodiesFromTheTableAndTheMediaBox) {
  MEDIAOBJECT o{};
  ASSERT_TRUE(Bnx_MakeInsertMelodyObj(BNX_INSERT_PREDEFINED, 7, &o));
  EXPECT_EQ(o.type, MO_SOUND);
  EXPECT_EQ(o.u.sound.type, 3);
  EXPECT_EQ(o.u.sound.iMelodyLength, 2u);
  EXPECT_EQ(o.u.sound.iMelodyData[0], 7);
  EXPECT_FALSE(Bnx_MakeInsertMelodyObj(BNX_INSERT_PREDEFINED, 10, &o));

  const std::string imy = "BEGIN:IMELODY\r\nMELODY:c2\r\nEND:IMELODY\r\n";
  bnxinsert::SetMelody(2, 5);
  bnxinsert::PutSlot(5, 2, static_cast<u32>(imy.size()), std::vector<u8>(imy.begin(), imy.end()));
  o = {};
  ASSERT_TRUE(Bnx_MakeInsertMelodyObj(BNX_INSERT_MBOX_MELODY, 2, &o));
  EXPECT_EQ(o.u.sound.type, 2);
  EXPECT_EQ(o.u.sound.iMelodyLength, imy.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.u.sound.iMelodyData), imy.size()), imy);
  // Another mode: type 3, four bytes after the record.
  bnxinsert::SetMelody(3, 6);
  bnxinsert::PutSlot(6, 1, 900, {1, 2, 3, 4, 5});
  ASSERT_TRUE(Bnx_MakeInsertMelodyObj(BNX_INSERT_MBOX_MELODY, 3, &o));
  EXPECT_EQ(o.u.sound.type, 3);
  EXPECT_EQ(o.u.sound.iMelodyLength, 4u);
  EXPECT_EQ(o.u.sound.iMelodyData[3], 4);
}

TEST(BnxInsert, SlotsThatDoNotHoldWhatTheirRecordSaysAreRefused) {
  struct Case {
    const char* what;
    u8 index, slot, mode;
    u32 size;
    size_t data;
    bool file;
  } const cases[] = {
      {"size past the data", 1, 1, 2, 200, 100, true},
      {"size past the 1024 read", 1, 1, 2, 1000, 1200, true},
      {"fewer than four bytes", 1, 1, 1, 4, 3, true},
      {"no slot file", 1, 4, 2, 10, 10, false},
      {"no slot", 1, 255, 2, 10, 10, true},
      {"index past the list", 10, 1, 2, 10, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.index < 10) bnxinsert::SetMelody(c.index, c.slot);
    if (c.file && c.slot < 10) bnxinsert::PutSlot(c.slot, c.mode, c.size, std::vector<u8>(c.data, 'x'));
    MEDIAOBJECT o{};
    o.index = 77;
    EXPECT_FALSE(Bnx_MakeInsertMelodyObj(BNX_INSERT_MBOX_MELODY, c.index, &o));
    EXPECT_EQ(o.index, 77) << "untouched";
  }
  EXPECT_FALSE(Bnx_MakeInsertMelodyObj(4, 0, nullptr));
}

}  // namespace
