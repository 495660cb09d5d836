// Melodies the editor inserts: predefined sounds and the media box's
// melodies from their slot files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bnxdev.h"
#include "bnxmel.h"
#include "lk5menu.h"
#include "look.h"

namespace bnxinsert {
// Writes the list entry without checking vp_Index, so callers must keep it inside UserMelodyList.
void SetMelody(u8 vp_Index, u8 vp_Slot);
// vp_Size goes into the record as given and is not compared with rp_Data, which lets a test store
// a record that claims more than the file holds.
void PutSlot(u8 vp_Slot, u8 vp_Mode, u32 vp_Size, const std::vector<u8>& rp_Data);
// Each call sets the list counts to vp_Pos + 1, so entries must be put in rising order; putting
// position 0 last cuts the lists back to one. The image list is shared by pictures and animations.
void PutImage(u8 vp_Slot, u8 vp_Pos, bool vp_Anim, u16 w, u16 h, u32 vp_Size, u8 vp_Frames, u16 vp_Duration,
              u8 vp_Version, const std::vector<u8>& rp_Data);
// Removes only the image's slot file; the list entries and the record in UserImageList still point
// to the slot.
void DropFile(u8 vp_Slot);
}  // namespace bnxinsert

namespace {

// A predefined sound is two bytes, the first being its number. Slot melodies are found through the
// list entry, and the mode in their record decides the object's type and length.
TEST(BnxInsert, MelodiesFromTheTableAndTheMediaBox) {
  MEDIAOBJECT o{};
  ASSERT_TRUE(Bnx_MakeInsertMelodyObj(BNX_INSERT_PREDEFINED, 7, &o));
  EXPECT_EQ(o.type, MO_SOUND);
  EXPECT_EQ(o.u.sound.type, 3);
  EXPECT_EQ(o.u.sound.iMelodyLength, 2u);
  EXPECT_EQ(o.u.sound.iMelodyData[0], 7);
  EXPECT_FALSE(Bnx_MakeInsertMelodyObj(BNX_INSERT_PREDEFINED, 10, &o));

  const std::string imy = "BEGIN:IMELODY\r\nMELODY:c2\r\nEND:IMELODY\r\n";
  // List index 2 and slot 5 differ, so using the index directly as a slot number would miss the
  // file.
  bnxinsert::SetMelody(2, 5);
  bnxinsert::PutSlot(5, 2, static_cast<u32>(imy.size()), std::vector<u8>(imy.begin(), imy.end()));
  o = {};
  ASSERT_TRUE(Bnx_MakeInsertMelodyObj(BNX_INSERT_MBOX_MELODY, 2, &o));
  EXPECT_EQ(o.u.sound.type, 2);
  EXPECT_EQ(o.u.sound.iMelodyLength, imy.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.u.sound.iMelodyData), imy.size()), imy);
  // Another mode: type 3, four bytes after the record.
  bnxinsert::SetMelody(3, 6);
  // The record claims 900 bytes and the file has five, yet this is accepted: outside mode 2 the
  // length is fixed at four, so the size is not used and the fifth byte is left out.
  bnxinsert::PutSlot(6, 1, 900, {1, 2, 3, 4, 5});
  ASSERT_TRUE(Bnx_MakeInsertMelodyObj(BNX_INSERT_MBOX_MELODY, 3, &o));
  EXPECT_EQ(o.u.sound.type, 3);
  EXPECT_EQ(o.u.sound.iMelodyLength, 4u);
  EXPECT_EQ(o.u.sound.iMelodyData[3], 4);
}

TEST(BnxInsert, SlotsThatDoNotHoldWhatTheirRecordSaysAreRefused) {
  // Each row breaks one condition. For the 1024 row the file does hold 1200 bytes, but a read of
  // 1024 less the 56-byte record leaves 968, short of the 1000 claimed.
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
    // Index 10 and slot 255 go only to the call being tested, because SetMelody would write
    // through a bad index. Files stay in the map across tests, so no melody test may put slot 4,
    // which has to be absent.
    if (c.index < 10) bnxinsert::SetMelody(c.index, c.slot);
    if (c.file && c.slot < 10) bnxinsert::PutSlot(c.slot, c.mode, c.size, std::vector<u8>(c.data, 'x'));
    MEDIAOBJECT o{};
    // A marker value: a refused call must leave the caller's object as it was, and a cleared or
    // half-filled one would lose the 77.
    o.index = 77;
    EXPECT_FALSE(Bnx_MakeInsertMelodyObj(BNX_INSERT_MBOX_MELODY, c.index, &o));
    EXPECT_EQ(o.index, 77) << "untouched";
  }
  EXPECT_FALSE(Bnx_MakeInsertMelodyObj(4, 0, nullptr));
}

// EMS-form data back to the display form, to compare with what was put.
std::vector<u8> Display(const MByte* pp_Ems, u16 w, u16 h) {
  // The display form keeps eight rows in a byte, w bytes to a band, with the height rounded up to
  // whole bands: 16 x 16 takes 16 * 2 = 32 bytes. The EMS length on the next line rounds the total
  // bit count instead.
  std::vector<u8> d(static_cast<size_t>(w) * ((h + 7) / 8));
  EXPECT_TRUE(kre_conv_bnw2lcd_bmp(w, h, pp_Ems, (w * h + 7u) / 8, d.data(), static_cast<u32>(d.size())));
  return d;
}
std::vector<u8> Table(const IconTable_t& p) { return std::vector<u8>(p.bitmap, p.bitmap + p.size); }

TEST(BnxInsert, PresetPicturesAndAnimationsInEmsForm) {
  MEDIAOBJECT o{};
  // For source 0 the picture is chosen by this global and not by an argument; 32 below is refused
  // as past the presets.
  gv_BnxImgIndex = 5;
  ASSERT_TRUE(Bnx_MakeInsertPictureObj(&o, 0));
  EXPECT_EQ(o.type, MO_PICTURE);
  EXPECT_EQ(o.u.picture.bitsPerPixel, 1);
  EXPECT_EQ(o.u.picture.HSizePixels, 16);
  EXPECT_EQ(o.u.picture.VSizePixels, 16);
  EXPECT_EQ(Display(o.u.picture.PictureData, 16, 16), Table(EmsPictureTable[5]));
  gv_BnxImgIndex = 32;
  EXPECT_FALSE(Bnx_MakeInsertPictureObj(&o, 0));

  ASSERT_TRUE(Bnx_MakeInsertAnimationObj(BNX_INSERT_ANIMATION, 3, &o, 0));
  EXPECT_EQ(o.type, MO_ANIMATION);
  EXPECT_EQ(o.u.anim.frames, 4);
  EXPECT_EQ(o.u.anim.Duration, 500);
  // The object only points into Bnx_AnimBuffer and owns no frames, so its data lasts as long as
  // that buffer entry is left alone.
  EXPECT_EQ(o.u.anim.AnimData, Bnx_AnimBuffer[3]);
  // A 16 x 16 frame takes 32 bytes, hence the step. In the table the small animations follow 15
  // others of four frames each, so number 3 has entries (15 + 3) * 4 = 72 to 75.
  for (int f = 0; f < 4; ++f)
    EXPECT_EQ(Display(o.u.anim.AnimData + 32 * f, 16, 16), Table(EmsAnimationTable[(15 + 3) * 4 + f])) << f;
  EXPECT_FALSE(Bnx_MakeInsertAnimationObj(BNX_INSERT_ANIMATION, 10, &o, 0));
  EXPECT_FALSE(Bnx_MakeInsertAnimationObj(2, 0, &o, 0)) << "only kind 5";
}

TEST(BnxInsert, MediaBoxPicturesAndAnimationsFromTheirSlotFiles) {
  // A 16 x 8 picture: column c holds the byte c (display form).
  std::vector<u8> pic(16);
  // The bytes run 0x00, 0x11 up to 0xFF, all different, so swapped or lost columns show in the
  // comparison.
  for (u8 c = 0; c < 16; ++c) pic[c] = static_cast<u8>(c * 17);
  std::vector<u8> file = pic;
  file.push_back(0);  // a still picture's slot keeps one byte more
  // The record's size of 17 is one more than the 16 bytes the pixels need, and that must not cause
  // a refusal.
  bnxinsert::PutImage(2, 0, false, 16, 8, 17, 1, 0xFFFF, 1, file);
  gv_BnxEmsPosition = 0;
  MEDIAOBJECT o{};
  // Source 1 looks up gv_BnxEmsPosition in the EMS list and source 2 gv_ImageListIndex in the
  // image list; PutImage entered slot 2 at position 0 of both.
  ASSERT_TRUE(Bnx_MakeInsertPictureObj(&o, 1));
  EXPECT_EQ(o.u.picture.HSizePixels, 16);
  EXPECT_EQ(o.u.picture.VSizePixels, 8);
  EXPECT_EQ(Display(o.u.picture.PictureData, 16, 8), pic);
  gv_ImageListIndex = 0;
  ASSERT_TRUE(Bnx_MakeInsertPictureObj(&o, 2)) << "the image list's entry";
  EXPECT_EQ(Display(o.u.picture.PictureData, 16, 8), pic);

  // An animation of two frames keeps room for four (a frame a quarter).
  std::vector<u8> anim(64, 0);
  // Frame 0 has only the lowest bit of each byte and frame 1 only the highest, so swapped frames
  // or a reversed bit order would show. Frames 2 and 3 stay blank.
  for (int i = 0; i < 16; ++i) anim[i] = 0x01, anim[16 + i] = 0x80;
  bnxinsert::PutImage(4, 0, true, 16, 8, 64, 2, 300, 1, anim);
  ASSERT_TRUE(Bnx_MakeInsertAnimationObj(BNX_INSERT_ANIMATION, 0, &o, 1));
  // The record says two frames but the object has four: the 64 bytes are split into quarters of
  // 16, which is just one 16 x 8 frame.
  EXPECT_EQ(o.u.anim.frames, 4);
  EXPECT_EQ(o.u.anim.Duration, 300);
  EXPECT_EQ(o.u.anim.HSizePixels, 16);
  for (int f = 0; f < 4; ++f)
    EXPECT_EQ(Display(o.u.anim.AnimData + 16 * f, 16, 8), std::vector<u8>(anim.begin() + 16 * f, anim.begin() + 16 * f + 16))
        << f;
}

TEST(BnxInsert, SlotFilesThatDoNotHoldTheirRecordAreRefused) {
  // A 16 x 8 frame needs 16 bytes, the measure for most rows. The animation of 60 bytes fails
  // because a quarter is 15, and the last row fails on its duration of 0xFFFF, which marks a still
  // picture, although its data would do.
  struct Case {
    const char* what;
    bool anim;
    u16 w, h;
    u32 size;
    size_t data;
    u16 duration;
    u8 version;
    bool file;
  } const cases[] = {
      {"size past the data", false, 16, 8, 16, 15, 0xFFFF, 1, true},
      {"size past the slot file's limit", false, 16, 8, 300000, 16, 0xFFFF, 1, true},
      {"size past an inserted object", false, 16, 8, 5000, 5000, 0xFFFF, 1, true},
      {"a frame smaller than its size", false, 16, 8, 8, 8, 0xFFFF, 1, true},
      {"a colour picture", false, 16, 8, 256, 256, 0xFFFF, 6, true},
      {"no width", false, 0, 8, 16, 16, 0xFFFF, 1, true},
      {"no slot file", false, 16, 8, 16, 16, 0xFFFF, 1, false},
      {"an animation's quarter short of a frame", true, 16, 8, 60, 60, 300, 1, true},
      {"a still picture as an animation", true, 16, 8, 64, 64, 0xFFFF, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bnxinsert::PutImage(3, 0, c.anim, c.w, c.h, c.size, c.anim ? 4 : 1, c.duration, c.version,
                        std::vector<u8>(c.data, 0x55));
    // Dropped after PutImage, so that the lists and the record are valid and the absent file is
    // the sole reason for refusal.
    if (!c.file) bnxinsert::DropFile(3);
    gv_BnxEmsPosition = 0;
    // Both ways to the slot are tried, the EMS list (1) and the image list (2), since PutImage
    // entered it in each.
    for (u8 source : {1, 2}) {
      MEDIAOBJECT o{};
      o.index = 77;
      EXPECT_FALSE(c.anim ? Bnx_MakeInsertAnimationObj(BNX_INSERT_ANIMATION, 0, &o, source)
                          : Bnx_MakeInsertPictureObj(&o, source))
          << int{source};
      EXPECT_EQ(o.index, 77) << "untouched";
    }
  }
  // Positions past the lists, a folder picture, an unknown source.
  bnxinsert::PutImage(3, 0, false, 16, 8, 16, 1, 0xFFFF, 1, std::vector<u8>(16, 1));
  MEDIAOBJECT o{};
  // PutImage above left one entry in the lists, so position 1 is the first one past the end.
  gv_BnxEmsPosition = 1;
  EXPECT_FALSE(Bnx_MakeInsertPictureObj(&o, 1));
  gv_ImageListIndex = 1;
  EXPECT_FALSE(Bnx_MakeInsertPictureObj(&o, 2));
  EXPECT_FALSE(Bnx_MakeInsertPictureObj(&o, 3));
  EXPECT_FALSE(Bnx_MakeInsertPictureObj(nullptr, 0));
}

}  // namespace

// The SMS module's insertions (its own header names the SMS packet).
bool sms7_InsertImage(u8 vp_Kind, u8 vp_Source);
// Builds the object and holds it for sms7_InsertPendingObject. Kinds are 2 for a picture, 3 for an
// animation and 4 for a melody; pictures and animations come from gv_ImageListIndex.
bool sms7_PrepareBoxObject(u8 vp_Kind, u8 vp_MelodySlot);
bool sms7_InsertPendingObject();
extern u8 gv_SmsPresetObjectIndex;
extern u16 gv_MboxEmsIndex;

namespace {

// The structures are copied but their data pointers are not followed, so pixel data must be
// compared before a later insertion may reuse the buffer behind it.
std::vector<MEDIAOBJECT> g_Taken;
s8 Take(u16 vp_Event, u32, void* pp_Data) {
  // Only event 29 is taken to carry a MEDIAOBJECT; pp_Data of other events is not read.
  if (vp_Event == 29) g_Taken.push_back(*static_cast<const MEDIAOBJECT*>(pp_Data));
  return 0;
}
s8 Refuse(u16, u32, void*) { return -1; }

// What the module hands the editor for each source: the preset picture
// shown, a standard animation (0-14) by its number, a small one (15-24)
// converted, the user's EMS objects at the EMS position, the box's image
// list entry and melody slot for "Send" (held until the message's start).
TEST(BnxInsert, TheModulesInsertionsHandTheEngineTheChosenObject) {
  gp_bnx_ClientProcessMessage = Take;
  g_Taken.clear();
  gv_BnxImgIndex = 9;  // the preset picture last shown
  ASSERT_TRUE(sms7_InsertImage(2, 0));
  ASSERT_EQ(g_Taken.size(), 1u);
  EXPECT_EQ(g_Taken[0].type, MO_PICTURE);
  EXPECT_EQ(Display(g_Taken[0].u.picture.PictureData, 16, 16), Table(EmsPictureTable[9]));

  // Numbers below 15 are sent by reference, as a type and an index. From 15 on the frames
  // themselves are sent, with the index less 15: 17 becomes small animation 2, and 25 would be
  // number 10, which does not exist.
  gv_SmsPresetObjectIndex = 1;
  ASSERT_TRUE(sms7_InsertImage(3, 0));
  EXPECT_EQ(g_Taken.back().type, MO_PREDEFINED_ANIMATION) << "a standard animation";
  EXPECT_EQ(g_Taken.back().index, 1);
  EXPECT_EQ(g_Taken.back().u.anim.frames, 4);
  EXPECT_EQ(g_Taken.back().u.anim.HSizePixels, 48);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Taken.back().u.anim.AnimData), 3), "PRE");
  gv_SmsPresetObjectIndex = 17;
  ASSERT_TRUE(sms7_InsertImage(3, 0));
  EXPECT_EQ(g_Taken.back().type, MO_ANIMATION);
  EXPECT_EQ(g_Taken.back().u.anim.AnimData, Bnx_AnimBuffer[2]) << "small animation 2";
  gv_SmsPresetObjectIndex = 25;
  EXPECT_FALSE(sms7_InsertImage(3, 0));

  // The user's: the second EMS picture, the first animation.
  std::vector<u8> pic(16, 0x0F), other(16, 0xF0);
  // The two pictures are inverses of each other, so taking position 0 instead of 1 cannot pass
  // unnoticed.
  bnxinsert::PutImage(1, 0, false, 16, 8, 16, 1, 0xFFFF, 1, other);
  bnxinsert::PutImage(3, 1, false, 16, 8, 16, 1, 0xFFFF, 1, pic);
  gv_MboxEmsIndex = 1;
  ASSERT_TRUE(sms7_InsertImage(2, 1));
  EXPECT_EQ(Display(g_Taken.back().u.picture.PictureData, 16, 8), pic);
  std::vector<u8> anim(64, 0x3C);
  // This also makes slot 5 the image list's only entry, which the "Send" part below relies on when
  // it sets gv_ImageListIndex to 0.
  bnxinsert::PutImage(5, 0, true, 16, 8, 64, 4, 400, 1, anim);
  gv_MboxEmsIndex = 0;
  ASSERT_TRUE(sms7_InsertImage(3, 1));
  EXPECT_EQ(g_Taken.back().type, MO_ANIMATION);
  EXPECT_EQ(g_Taken.back().u.anim.Duration, 400);
  gv_MboxEmsIndex = 1;
  EXPECT_FALSE(sms7_InsertImage(3, 1)) << "past the animations";

  // The box's "Send": built now, handed at the new message's start, once.
  const size_t n = g_Taken.size();
  gv_ImageListIndex = 0;
  ASSERT_TRUE(sms7_PrepareBoxObject(3, 0));
  EXPECT_EQ(g_Taken.size(), n) << "nothing before the message starts";
  EXPECT_TRUE(sms7_InsertPendingObject());
  ASSERT_EQ(g_Taken.size(), n + 1);
  EXPECT_EQ(g_Taken.back().u.anim.Duration, 400);
  // With nothing held the call still returns true: an empty hold is no failure, and the unchanged
  // count shows that the object was released by the first call.
  EXPECT_TRUE(sms7_InsertPendingObject());
  EXPECT_EQ(g_Taken.size(), n + 1) << "taken once";
  const std::string imy = "BEGIN:IMELODY\r\nMELODY:e2\r\nEND:IMELODY\r\n";
  bnxinsert::PutSlot(7, 2, static_cast<u32>(imy.size()), std::vector<u8>(imy.begin(), imy.end()));
  bnxinsert::SetMelody(7, 7);
  ASSERT_TRUE(sms7_PrepareBoxObject(4, 7));
  EXPECT_TRUE(sms7_InsertPendingObject());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_Taken.back().u.sound.iMelodyData), imy.size()), imy);
  gv_ImageListIndex = 9;
  // After this refusal the next insertion must send nothing, which also shows that the melody
  // handed over before is no longer held.
  EXPECT_FALSE(sms7_PrepareBoxObject(2, 0)) << "no such entry: nothing held";
  EXPECT_TRUE(sms7_InsertPendingObject());
  EXPECT_EQ(g_Taken.size(), n + 2);

  // The engine refusing is a failure.
  gp_bnx_ClientProcessMessage = Refuse;
  // Preset 0 is a valid picture, so the failure can come only from the engine's -1.
  gv_BnxImgIndex = 0;
  EXPECT_FALSE(sms7_InsertImage(2, 0));
  // Preparing succeeds even with a refusing engine, because the object is not offered until the
  // pending insertion.
  ASSERT_TRUE(sms7_PrepareBoxObject(4, 7));
  EXPECT_FALSE(sms7_InsertPendingObject());
  gp_bnx_ClientProcessMessage = nullptr;
}

}  // namespace
