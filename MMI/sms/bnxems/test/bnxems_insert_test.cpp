// Objects the device layer builds reach the engine's own editor in the
// engine's form: each one adds its data to the message the engine packs.
#include <gtest/gtest.h>

#include <cstring>

#include "bnx.h"
#include "bnxdev.h"
#include "bnxems.h"
#include "bnxmel.h"
#include "gfltest.h"

// No kernel here: the editor's refresh requests to the panel go nowhere.
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}

namespace {

class BnxEmsInsert : public GflTest {
 protected:
  void SetUp() override {
    GflTest::SetUp();
    ASSERT_TRUE(Bnx_EngineStart());
    // The engine's editor for a new message, as Brenix_CreateMessage opens
    // it (without the MMI's watchdog: no kernel here).
    gv_SmsEditMode = 2;
    ASSERT_EQ(BnxEms_Client(MU_Create, 0, nullptr), 0);
  }
  void TearDown() override {
    Bnx_EngineStop();
    GflTest::TearDown();
  }
  // Octets the engine packs the one-part message into (parts must stay 1).
  static int Packed() {
    u8 z[3] = {};
    if (BnxEms_Client(MU_PackedSize, 0, z) != 0 || z[0] > 1) return -1;
    return z[1];
  }
  static s8 Insert(MEDIAOBJECT* pp_Object) { return BnxEms_Client(MU_InsertObject, 0, pp_Object); }
};

const char k_Melody[] =
    "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nMELODY:c2d2e2\r\nEND:IMELODY\r\n";

TEST_F(BnxEmsInsert, EachKindOfObjectAddsItsDataToThePackedMessage) {
  static u8 s_Bits[32];
  for (u8 i = 0; i < sizeof s_Bits; ++i) s_Bits[i] = static_cast<u8>(0x55 ^ i);
  int before = Packed();
  ASSERT_GE(before, 0);

  MEDIAOBJECT melody{};
  Bnx_SoundObject(&melody, BNX_MEL_FORMAT_IMELODY, sizeof k_Melody - 1, reinterpret_cast<const u8*>(k_Melody));
  ASSERT_EQ(Insert(&melody), 0);
  int after = Packed();
  EXPECT_GE(after - before, static_cast<int>(sizeof k_Melody - 1)) << "the user melody's text";
  before = after;

  MEDIAOBJECT picture{};
  picture.type = MO_PICTURE;
  picture.u.picture = {1, 16, 16, s_Bits};
  ASSERT_EQ(Insert(&picture), 0);
  after = Packed();
  EXPECT_GE(after - before, 32) << "a 16 x 16 picture's bits";
  before = after;

  MEDIAOBJECT sound{};
  ASSERT_TRUE(Bnx_PredefinedSoundObject(3, &sound));
  ASSERT_EQ(Insert(&sound), 0);
  after = Packed();
  EXPECT_GT(after, before) << "a predefined sound's element";
  EXPECT_LT(after - before, 8) << "a reference, not data";
}

TEST_F(BnxEmsInsert, ObjectsTheEngineHasNoFormForAreRefused) {
  static u8 s_Bits[8];
  const int before = Packed();
  MEDIAOBJECT wide{};
  wide.type = MO_PICTURE;
  wide.u.picture = {1, 300, 2, s_Bits};
  EXPECT_EQ(Insert(&wide), -1) << "wider than the engine's record";
  MEDIAOBJECT odd{};
  odd.type = 9;
  EXPECT_EQ(Insert(&odd), -1);
  MEDIAOBJECT noform{};
  Bnx_SoundObject(&noform, BNX_MEL_FORMAT_NONE, 0, nullptr);
  EXPECT_EQ(Insert(&noform), -1);
  EXPECT_EQ(BnxEms_Client(MU_InsertObject, 0, nullptr), -1);
  EXPECT_EQ(Packed(), before);
}

// The message's objects as the SMS module lists them (event 34): each
// once, its kind first; an entry taken fills the media box's extraction
// record, one of another size is not the layer's and changes nothing.
TEST_F(BnxEmsInsert, TheMessagesObjectsAreListedForTheMediaBox) {
  static u8 s_Bits[32];
  for (u8 i = 0; i < sizeof s_Bits; ++i) s_Bits[i] = static_cast<u8>(0x81 ^ (i * 29));
  MEDIAOBJECT melody{};
  Bnx_SoundObject(&melody, BNX_MEL_FORMAT_IMELODY, sizeof k_Melody - 1, reinterpret_cast<const u8*>(k_Melody));
  ASSERT_EQ(Insert(&melody), 0);
  MEDIAOBJECT picture{};
  picture.type = MO_PICTURE;
  picture.u.picture = {1, 16, 16, s_Bits};
  ASSERT_EQ(Insert(&picture), 0);
  ASSERT_EQ(Insert(&picture), 0);  // the same picture again
  const u8* al_Entry[20];
  u32 al_Length[20];
  ASSERT_EQ(Bnx_ExtractAll(al_Entry, al_Length, 20), 2) << "the second picture is the first's";
  EXPECT_EQ(al_Entry[0][0], 4) << "a melody";
  EXPECT_EQ(al_Entry[1][0], 2) << "a picture";
  ASSERT_TRUE(Bnx_TakeExtracted(al_Entry[1], al_Length[1]));
  EXPECT_EQ(ExtractImage.v_Width, 16);
  EXPECT_EQ(ExtractImage.v_Height, 16);
  EXPECT_EQ(ExtractImage.v_Duration, 0xFFFF);
  // Display form: bands of 8 rows, a byte a column, the top row lowest.
  int wrong = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      wrong += ((s_Bits[y * 2 + x / 8] >> (7 - x % 8)) & 1) != ((ExtractImage.a_Data[(y / 8) * 16 + x] >> (y % 8)) & 1);
  EXPECT_EQ(wrong, 0);
  ASSERT_TRUE(Bnx_TakeExtracted(al_Entry[0], al_Length[0]));
  EXPECT_EQ(ExtractMelody.v_Mode, 2) << "an iMelody";
  EXPECT_EQ(ExtractMelody.v_Size, sizeof k_Melody - 1);
  ASSERT_NE(ExtractMelody.p_Data, nullptr);
  EXPECT_EQ(std::memcmp(ExtractMelody.p_Data, k_Melody, sizeof k_Melody - 1), 0);
  EXPECT_EQ(ExtractImage.v_Width, 0) << "taking the melody emptied the picture record";
  static const u8 k_Kind = 2;
  EXPECT_FALSE(Bnx_TakeExtracted(&k_Kind, 1));
  EXPECT_EQ(ExtractMelody.v_Size, sizeof k_Melody - 1) << "another record changes nothing";
}

}  // namespace
