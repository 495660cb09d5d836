// The media box on a mounted volume "app": records and list files, saves,
// deletes with the wallpaper and ring-tone rules, renames, frames, the
// wallpaper file from a GIF, placement, and the SMS module's codes over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfltest.h"
#include "hfda.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "look.h"
#include "mbox.h"
#include "mboxems.h"
#include "mboxextract.h"
#include "mmsglobals.h"
#include "pictools.h"
#include "sms7media.h"
#include "tfsapp.h"

// Replaces the display, title, soft-key, melody and parameter-saving calls with functions that
// record their arguments in globals, then drives the box and compares those records with what it
// left in RAM and on the volume. The fixture mounts the volume, resets the shared globals and runs
// mbox0_0init, which reads the list files; tests call it again to play a restart. Some tests call
// the box's functions directly, others go through sms7_MediaTask and sms7_MediaIf by way of Task
// and If. The recorded globals are not reset by the fixture, so a test that counts entries has to
// clear them first.
extern u8 gv_ALS_ActiveLine;

// The drawing calls, recorded (no display process here).
struct Drawn {
  // Counts the fills since g_Drawn was last reset. The copy pushed into g_Graphics carries the
  // count reached at that moment.
  int fills = 0;
  s16 x = 0, y = 0, w = 0, h = 0;
  // Points at the caller's own pixels, not a copy, so a check on the bytes holds only while that
  // buffer is unchanged.
  const u8* graphic = nullptr;
} g_Drawn;
void lk4_20DrawFillBox(Position_t, u16, u16, u8) { ++g_Drawn.fills; }
// Every graphic drawn since the list was cleared (icons of the bars too).
std::vector<Drawn> g_Graphics;
// Keeps the latest call in g_Drawn and appends a copy to g_Graphics. A test of one picture reads
// the former; a test where soft-key icons are drawn as well searches the latter.
void lk4_8GraphicWindow(u8, s16 x, s16 y, s16 w, s16 h, u32, u8, u8, const u8* g, u8, u8) {
  g_Drawn.x = x, g_Drawn.y = y, g_Drawn.w = w, g_Drawn.h = h, g_Drawn.graphic = g;
  g_Graphics.push_back(g_Drawn);
}
// The graphic drawn from that data, or an empty record.
Drawn DrawnFrom(const u8* pp_Data, u32 vp_Len) {
  for (const Drawn& d : g_Graphics)
    if (d.graphic >= pp_Data && d.graphic < pp_Data + vp_Len) return d;
  return {};
}
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
// Parameter blocks saved (the RAM image is changed in place; no flash process here).
std::vector<u16> g_Saved;
// Notes the block number and hands back the pointer it was given, so the order of saves can be
// checked while the contents stay where the box wrote them in the RAM image.
u8* hfd2_31SaveBlockNameInRamImage(u16 b, const u8* p) {
  g_Saved.push_back(b);
  return const_cast<u8*>(p);
}
extern u16 gv_MboxFolderW, gv_MboxFolderH, gv_MboxFolderFrames;
// Titles, the text between the soft keys, reports and melodies started.
struct Shown {
  std::string title, counter, report;
} g_Shown;
void DrawTitle(const char* t, u8, u8) { g_Shown.title = t; }
// A null centre text is recorded as an empty string, because assigning a null pointer to
// std::string is undefined.
void Reg_Draw_Softkey(const char*, u8, const char*, u8, const char* c, u16, u8) { g_Shown.counter = c ? c : ""; }
void sms7_DrawText(u16, const char* b, u16, u16) { g_Shown.report = b; }
struct Started {
  u8 id, level;
};
// Both start calls below append here, so a test checks the melody's id and level whichever of the
// two the box uses.
std::vector<Started> g_Melodies;
void hmel1_20SendStartMessage(u8 id, u8 level, u8, u8, u32, u8) { g_Melodies.push_back({id, level}); }
void hmel1_20SendStartMessageExt(u8 id, u8 level, u8, u32, u8, u8, u8*) { g_Melodies.push_back({id, level}); }
void hmel1_21SendStopMessage(u8, u8) {}

namespace {

const char k_ImageList[] = "/app/mms/emslist.dat";
const char k_MelodyList[] = "/app/mms/melodylist.dat";

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// Declared ahead because tests above the definition use it. The default arguments stand here and
// may not be repeated at the definition.
void Task(u16 c, u16 v = 0, u16 v2 = 0);

// Builds a record with one frame when the duration is MBOX_STILL and four otherwise. The braces
// zero the fields not set here, which matters because the round-trip test compares the struct as a
// whole with memcmp.
kreImage_t Image(u16 w, u16 h, u32 size, const char* name, u16 duration = MBOX_STILL) {
  kreImage_t r{};
  r.x = 1, r.y = 2, r.width = w, r.height = h, r.size = size, r.bit_size = 1, r.version = 1;
  r.duration = duration, r.nFrames = duration == MBOX_STILL ? 1 : 4, r.flash_index = 0;
  std::strncpy(r.name, name, MBOX_NAME_MAX);
  return r;
}

// Lays the slots out as the box's list file does: each encoded record followed by four stars. With
// 64 bytes to a record, slot n starts at n x 68, so slot 5 begins at byte 340.
std::string ImageListFile(const std::vector<kreImage_t>& rp_Slots) {
  std::string f;
  for (const kreImage_t& r : rp_Slots) {
    u8 a[MBOX_IMAGE_RECORD];
    Mbox_EncodeImage(r, a);
    f += Bytes(a, sizeof a) + "****";
  }
  return f;
}

void SetRingtone(u8 vp_Line1, u8 vp_Line2, const char* pp_Name1 = "", const char* pp_Name2 = "") {
  u8* p = hfd2_30ReadBlockNameInRamImage(0x0F01);
  // A failed ASSERT returns from this helper only; the calling test goes on with the block unset.
  ASSERT_NE(p, nullptr);
  const u32 w = (u32{vp_Line1} << 26) | (u32{vp_Line2} << 20);
  p[0] = static_cast<u8>(w >> 24), p[1] = static_cast<u8>(w >> 16), p[2] = static_cast<u8>(w >> 8), p[3] = 0;
  std::memset(p + 4, 0, 88);
  std::strncpy(reinterpret_cast<char*>(p + 4), pp_Name1, 44);
  std::strncpy(reinterpret_cast<char*>(p + 48), pp_Name2, 44);
}

// Initialises the edit buffer before writing, so each name typed by a test starts afresh. The
// rename codes then take the new name from that buffer.
void Type(const char* pp_Name) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Name);
}

// malloc(0) may return null, which a caller would take for lack of memory, so a request for no
// bytes gets one byte. Memory from here is released with std::free, the matching deallocator set
// in SetUp.
void* Allocate(MDword n) { return std::malloc(n == 0 ? 1 : n); }

class Mbox : public GflTest {
 protected:
  void SetUp() override {
    // The base class goes first, since the directories made next and the list files read by
    // mbox0_0init live on the volume it provides.
    GflTest::SetUp();
    TFFS_101TFFSMakeBaseTFFSDir();
    // The parent directory is made before the idle directory inside it.
    gfl05_03Mkdir("/app/images", 0xFFF);
    gfl05_03Mkdir("/app/images/idle", 0xFFF);
    sms7_ResetMedia();
    // These globals outlive a test in the same process. A wallpaper or ring tone left from an
    // earlier test would change which items the delete rules keep, so they are put back before the
    // box starts.
    gv_wallpaper = 0;
    gv_selected_line = 0;
    gv_ALS_ActiveLine = 0;
    gv_MboxWallpaperMode = 0;
    SetRingtone(0, 0);
    // Runs after the directories and globals are ready, as it loads the lists from the volume.
    mbox0_0init();
    g_fpCodecAllocate = Allocate;
    g_fpCodecDeallocate = std::free;
    gp_MboxDecoder = &g_MboxCodecDecoder;
  }
  void TearDown() override {
    // The folder picture held by the player is given up before the base class finishes, so it does
    // not carry over into the next test.
    Mbox_ReleaseFolderImage();
    gp_MboxDecoder = nullptr;
    GflTest::TearDown();
  }
  // A still 8 x 8 picture (8 bytes) saved under a name: its slot.
  static u8 SaveStill(const char* pp_Name, u8 vp_Fill = 0xA5) {
    static u8 data[4096];
    std::memset(data, vp_Fill, sizeof data);
    // The fields start with x, y, width, height, bytes per frame and number of frames; the last
    // three are duration, data and data length. Eight by eight pixels at one bit take 8 bytes, so
    // the 4096-byte buffer is far larger than the frame needs.
    const t_MboxNewImage n{60, 51, 8, 8, 8, 1, 1, 1, MBOX_STILL, data, sizeof data};
    // MBOX_SLOT_EMPTY on entry asks for a free slot, and the call replaces it with the slot taken.
    // A slot number on entry means that slot is overwritten.
    u8 s = MBOX_SLOT_EMPTY;
    EXPECT_TRUE(mbox_SaveNewImage(n, pp_Name, &s)) << pp_Name;
    return s;
  }
  // vp_Size may not exceed 1200, the length of the static data; a larger value would claim bytes
  // past its end. Like SaveStill, it asks for a free slot and returns the one used.
  static u8 SaveMelody(const char* pp_Name, u32 vp_Size = 20) {
    static const u8 data[1200] = {'B', 'E', 'G', 'I', 'N'};
    u8 s = MBOX_SLOT_EMPTY;
    EXPECT_TRUE(mbox_SaveNewMelody({1, 2, 0, vp_Size, data}, pp_Name, false, &s)) << pp_Name;
    return s;
  }
  // Creates the file straight in the folder, behind the box's back. A test then has to read the
  // directory again, or set the folder count, before the box can find the file by position.
  static void FolderFile(u8 vp_Dir, const char* pp_Name, const std::vector<u8>& rp_Bytes) {
    ASSERT_EQ(TFFS_01CreateFile(vp_Dir, pp_Name, rp_Bytes.data(), static_cast<s32>(rp_Bytes.size())), 0) << pp_Name;
  }
};

// ---------------------------------------------------------------- records

// The byte forms: big-endian fields at their offsets; the wallpaper record
// is the one the framework's wallpaper reader parses.
TEST_F(Mbox, RecordsAreBigEndianAtTheirOffsets) {
  // Each byte of these numbers differs, so a swapped or shifted byte shows up. None is zero in the
  // values compared with literals, since a literal turned into a string ends at its first zero
  // byte.
  kreImage_t r = Image(0x0102, 0x0304, 0x05060708, "pic", 0x0A0B);
  r.flash_index = 7;
  u8 a[MBOX_IMAGE_RECORD];
  Mbox_EncodeImage(r, a);
  EXPECT_EQ(a[4], 0x01);
  EXPECT_EQ(a[5], 0x02);
  EXPECT_EQ(Bytes(a + 8, 4), "\x05\x06\x07\x08");
  EXPECT_EQ(Bytes(a + 20, 2), "\x0A\x0B");
  EXPECT_EQ(a[25], 7);
  EXPECT_STREQ(reinterpret_cast<const char*>(a + 26), "pic");
  const kreImage_t back = Mbox_DecodeImage(a);
  // Compares the decoded record with the source field for field, which also covers the fields not
  // looked up by offset above.
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);

  kreMelody_t m{};
  m.type = 1, m.mode = 2, m.size = 0x01020304, m.flash_index = 3;
  std::strcpy(m.name, "tune");
  u8 b[MBOX_MELODY_RECORD];
  Mbox_EncodeMelody(m, b);
  EXPECT_EQ(Bytes(b + 4, 4), "\x01\x02\x03\x04");
  EXPECT_EQ(b[14], 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 15), "tune");
  const kreMelody_t mb = Mbox_DecodeMelody(b);
  EXPECT_EQ(std::memcmp(&mb, &m, sizeof m), 0);

  kreAnim_t w{};
  w.width = 100, w.height = 97, w.size = 100 * 97 * 2, w.bit_size = 3, w.version = 6, w.duration = 300;
  w.NumOfFrame = 18, w.IsConverted = 1, w.ImageType = 9;
  u8 c[MBOX_ANIM_RECORD];
  Mbox_EncodeAnim(w, c);
  t_lk_WpHeader h{};
  // Reads the encoded record back with the framework's own parser, not a decoder of the box, so
  // writer and reader cannot drift apart unnoticed.
  ASSERT_EQ(lk_ParseWallpaperHeader(c, sizeof c, &h), LK_WP_OK);
  EXPECT_EQ(h.width, 100);
  EXPECT_EQ(h.height, 97);
  EXPECT_EQ(h.frames, 18);
  EXPECT_EQ(h.duration, 300);
  EXPECT_EQ(h.raw, 1);
  EXPECT_EQ(h.image_type, 9);
}

// Validity of list-file entries: a bad entry leaves its slot empty; a file
// cut short leaves the slots it does not hold empty; names are cut at 36.
TEST_F(Mbox, ListFileEntriesFollowTheValidityRules) {
  struct Case {
    u16 x, y, w;
    bool valid;
  };
  // 0xFFFF in x, y or width and a width of 0 make an entry invalid; a position of 0, 0 with width
  // 1 is still good. So of slots 0 to 5 just the first and the last survive.
  const Case k_Cases[] = {{1, 2, 8, true},      {0xFFFF, 2, 8, false}, {1, 0xFFFF, 8, false},
                          {1, 2, 0, false},     {1, 2, 0xFFFF, false}, {0, 0, 1, true}};
  std::vector<kreImage_t> slots;
  for (const Case& c : k_Cases) {
    kreImage_t r = Image(c.w, 8, 8, "n");
    // An index of 99 is written on purpose: after loading, a valid entry must carry its own slot
    // number and an invalid one MBOX_SLOT_EMPTY, whatever the file says.
    r.x = c.x, r.y = c.y, r.flash_index = 99;
    slots.push_back(r);
  }
  std::string f = ImageListFile(slots);
  // The name field starts at byte 26, and 37 letters fill bytes 26 to 62 without a terminator. The
  // loaded name must still end after 36 characters.
  std::memset(f.data() + 26, 'z', 37);  // slot 0's name without its end
  // Six entries take 6 x 68 = 408 bytes. The 40 bytes added hold slot 6's position, size and name
  // but not the full 64-byte record, so the slot has to stay empty.
  f += ImageListFile({Image(8, 8, 8, "cut")}).substr(0, 40);  // slot 6 cut short
  ASSERT_TRUE(Put(k_ImageList, f));
  mbox0_0init();
  ASSERT_EQ(gv_NbImage, 2);
  // The display list maps a list position to a slot: position 0 is slot 0 and position 1 is slot
  // 5, with the invalid ones skipped.
  EXPECT_EQ(gv_DspImageList[0], 0);
  EXPECT_EQ(gv_DspImageList[1], 5);
  for (u8 s = 0; s < MBOX_IMAGE_SLOTS; ++s)
    EXPECT_EQ(UserImageList[s].flash_index, s == 0 || s == 5 ? s : MBOX_SLOT_EMPTY) << int(s);
  EXPECT_EQ(std::strlen(UserImageList[0].name), 36u);

  struct MelCase {
    u8 type;
    u32 size;
    bool valid;
  };
  // 0xFFFF is refused as a value of its own, not as an upper limit: 0x10000, one more, is
  // accepted. Type 255 and size 0 are refused too, leaving slots 0 and 4.
  const MelCase k_Mel[] = {{1, 20, true}, {255, 20, false}, {1, 0, false}, {1, 0xFFFF, false}, {0, 0x10000, true}};
  std::string mf;
  for (const MelCase& c : k_Mel) {
    kreMelody_t m{};
    m.type = c.type, m.size = c.size;
    u8 a[MBOX_MELODY_RECORD];
    Mbox_EncodeMelody(m, a);
    mf += Bytes(a, sizeof a) + "****";
  }
  ASSERT_TRUE(Put(k_MelodyList, mf));
  mbox0_0init();
  ASSERT_EQ(gv_NbMelody, 2);
  EXPECT_EQ(gv_DspMelodyList[1], 4);
}

// The EMS subsets: pictures still, version 1, 1-649 bytes; animations
// with a duration (not 0, not still); melodies 1-999 bytes.
TEST_F(Mbox, EmsSubsetsByTheirBounds) {
  struct Pic {
    u32 size;
    u16 duration;
    u8 version;
    bool picture, animation;
  };
  // Entries sit just on each side of a bound: 649 bytes is still a picture and 650 is not, version
  // 2 is not, and a duration of 0 is neither picture nor animation.
  const Pic k_Pics[] = {{1, MBOX_STILL, 1, true, false},    {649, MBOX_STILL, 1, true, false},
                        {650, MBOX_STILL, 1, false, false}, {8, MBOX_STILL, 2, false, false},
                        {128, 100, 1, false, true},         {128, 0, 1, false, false}};
  std::vector<kreImage_t> slots;
  for (const Pic& p : k_Pics) {
    kreImage_t r = Image(8, 8, p.size, "p", p.duration);
    r.version = p.version, r.flash_index = 1;
    slots.push_back(r);
  }
  ASSERT_TRUE(Put(k_ImageList, ImageListFile(slots)));
  std::string mf;
  for (u32 size : {1u, 999u, 1000u}) {
    kreMelody_t m{};
    m.type = 1, m.size = size;
    u8 a[MBOX_MELODY_RECORD];
    Mbox_EncodeMelody(m, a);
    mf += Bytes(a, sizeof a) + "****";
  }
  ASSERT_TRUE(Put(k_MelodyList, mf));
  mbox0_0init();
  // All six remain in the box; failing the EMS bounds keeps an item out of the subsets without
  // making it invalid.
  ASSERT_EQ(gv_NbImage, 6);
  std::vector<u16> pictures(EmsPictureList, EmsPictureList + NbEmsPicture),
      animations(EmsAnimationList, EmsAnimationList + NbEmsAnimation), melodies(EmsMelodyList, EmsMelodyList + NbEmsMelody);
  EXPECT_EQ(pictures, (std::vector<u16>{0, 1}));
  EXPECT_EQ(animations, (std::vector<u16>{4}));
  EXPECT_EQ(melodies, (std::vector<u16>{0, 1}));
}

// ---------------------------------------------------------------- saving

TEST_F(Mbox, SavesWriteTheSlotFileAndTheListFileAndSurviveARestart) {
  const u8 s = SaveStill("sun");
  ASSERT_EQ(s, 0);
  const std::string slot = Get(TFS3FsFiles[FM_FN_USER_IMAGE_START]);
  // 64 bytes of record, 8 of bitmap and 1 extra make 73.
  ASSERT_EQ(slot.size(), 64u + 8 + 1) << "a still picture in a new slot carries one byte more";
  EXPECT_EQ(slot.substr(64, 8), std::string(8, '\xA5'));
  const std::string list = Get(k_ImageList);
  // Ten slots of 68 bytes. The file has its full length from the first save, with the stars after
  // the unused slots as well.
  ASSERT_EQ(list.size(), 680u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list.substr(i * 68 + 64, 4), "****");

  // An animation of two frames keeps room for four and shows two.
  static u8 frames[4096];
  for (u32 i = 0; i < sizeof frames; ++i) frames[i] = static_cast<u8>(i / 8);
  // Two frames of 8 bytes are stored in room for four: the record's size is 4 x 8 = 32 while
  // nFrames stays 2, and the slot file is 64 + 32 = 96 bytes. An animation gets no extra byte.
  const t_MboxNewImage anim{60, 61, 8, 8, 8, 2, 1, 1, 200, frames, sizeof frames};
  u8 a = MBOX_SLOT_EMPTY;
  ASSERT_TRUE(mbox_SaveNewImage(anim, "moon", &a));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(UserImageList[1].size, 32u);
  EXPECT_EQ(UserImageList[1].nFrames, 2);
  EXPECT_EQ(Get(TFS3FsFiles[FM_FN_USER_IMAGE_START + 1]).size(), 64u + 32);

  const u8 m = SaveMelody("tune", 20);
  EXPECT_EQ(Get(TFS3FsFiles[FM_FN_USER_MELODY_START + m]).size(), 56u + 20);
  // A melody record is 56 bytes and its stars 4, so ten slots give 600.
  EXPECT_EQ(Get(k_MelodyList).size(), 600u);

  // The restart reads the lists back.
  std::memset(UserImageList, 0, sizeof UserImageList);
  std::memset(UserMelodyList, 0, sizeof UserMelodyList);
  mbox0_0init();
  EXPECT_EQ(gv_NbImage, 2);
  EXPECT_STREQ(UserImageList[1].name, "moon");
  EXPECT_EQ(UserImageList[1].duration, 200);
  EXPECT_EQ(gv_NbMelody, 1);
  EXPECT_STREQ(UserMelodyList[m].name, "tune");
  EXPECT_EQ(NbEmsPicture, 1);
  EXPECT_EQ(NbEmsAnimation, 1);
  EXPECT_EQ(NbEmsMelody, 1);

  // Overwriting a used slot keeps it; a full box takes no more.
  u8 o = 0;
  const t_MboxNewImage still{1, 1, 8, 8, 8, 1, 1, 1, MBOX_STILL, frames, sizeof frames};
  ASSERT_TRUE(mbox_SaveNewImage(still, "again", &o));
  EXPECT_EQ(o, 0);
  EXPECT_STREQ(UserImageList[0].name, "again");
  EXPECT_EQ(gv_NbImage, 2);
  for (int i = 2; i < 10; ++i) SaveStill(("p" + std::to_string(i)).c_str());
  EXPECT_EQ(gv_NbImage, 10);
  u8 full = MBOX_SLOT_EMPTY;
  EXPECT_FALSE(mbox_SaveNewImage(still, "eleven", &full));
}

// Objects from a message that do not fit are refused, nothing written.
TEST_F(Mbox, ObjectsThatDoNotFitAreNotSaved) {
  static u8 data[4096];
  // Each entry breaks one rule. The third claims 4 x 2048 = 8192 bytes of frames from a 4096-byte
  // buffer; the last has an x of 0xFFFF, which the loader treats as an empty entry, so saving it
  // would lose the picture at the next start.
  const t_MboxNewImage k_Bad[] = {
      {0, 0, 0, 8, 8, 1, 1, 1, MBOX_STILL, data, sizeof data},     // no width
      {0, 0, 8, 8, 8, 5, 1, 1, 200, data, sizeof data},            // five frames
      {0, 0, 8, 8, 2048, 4, 1, 1, 200, data, sizeof data},         // frames past the data
      {0, 0, 8, 8, 8, 1, 1, 1, MBOX_STILL, nullptr, sizeof data},  // no data
      {0xFFFF, 0, 8, 8, 8, 1, 1, 1, MBOX_STILL, data, sizeof data},  // a record the list would not load back
  };
  for (const t_MboxNewImage& b : k_Bad) {
    u8 s = MBOX_SLOT_EMPTY;
    EXPECT_FALSE(mbox_SaveNewImage(b, "bad", &s));
  }
  EXPECT_EQ(gv_NbImage, 0);
  // The text "<25>" is what Get returns here for a file that does not exist, so no slot file was
  // begun.
  EXPECT_EQ(Get(TFS3FsFiles[FM_FN_USER_IMAGE_START]), "<25>");
}

// A full volume: the save fails and what was saved before stays, on
// flash as in the lists.
TEST_F(Mbox, AFailedSaveLosesNothing) {
  SaveStill("kept");
  SaveMelody("tune");
  s32 free = 0;
  ASSERT_EQ(TFFS_09GetVolumeFreeSize(&free), 0);
  // As much filler as the volume takes, less a little.
  s32 room = free;
  while (room > 0 && !Put("/app/filler", std::string(static_cast<size_t>(room), 'f'))) room -= 256;
  ASSERT_GT(room, 0);
  ASSERT_TRUE(Put("/app/filler", std::string(static_cast<size_t>(room - 1024), 'f')));
  // Slot 0 is in use, so this save would replace "kept". It is the risky case, because the old
  // picture must survive when the new one does not fit.
  u8 s = 0;
  static u8 data[4096];
  const t_MboxNewImage over{1, 1, 8, 8, 4000, 1, 1, 1, MBOX_STILL, data, sizeof data};
  EXPECT_FALSE(mbox_SaveNewImage(over, "over", &s)) << "overwriting slot 0";
  u8 m = MBOX_SLOT_EMPTY;
  EXPECT_FALSE(mbox_SaveNewMelody({1, 2, 0, 4000, data}, "big", false, &m));
  EXPECT_STREQ(UserImageList[0].name, "kept");
  ASSERT_EQ(gfl05_04Remove("/app/filler"), 0);
  // The RAM lists were checked before; loading again with the filler gone checks that the list
  // file and the slot files on flash kept the old items as well.
  mbox0_0init();
  ASSERT_EQ(gv_NbImage, 1);
  EXPECT_STREQ(UserImageList[0].name, "kept");
  EXPECT_EQ(Get(TFS3FsFiles[FM_FN_USER_IMAGE_START]).substr(64, 8), std::string(8, '\xA5'));
  ASSERT_EQ(gv_NbMelody, 1);
  EXPECT_STREQ(UserMelodyList[0].name, "tune");
  EXPECT_EQ(Get("/app/wap/images/image00.ani.new"), "<25>") << "no half-written file left";
}

// ---------------------------------------------------------------- deleting

TEST_F(Mbox, DeletingAllImagesKeepsTheWallpaperSlot) {
  for (const char* n : {"a", "b", "c"}) SaveStill(n);
  // Makes slot 1 the wallpaper, as box pictures are numbered from LK_WALLPAPER_MBOX.
  gv_wallpaper = LK_WALLPAPER_MBOX + 1;
  EXPECT_FALSE(Mbox_CheckDeletedAll(1));
  Mbox_DeleteAllImage();
  ASSERT_EQ(gv_NbImage, 1);
  // Slots do not move when others are deleted: the picture left is at list position 0 but still in
  // slot 1.
  EXPECT_EQ(gv_DspImageList[0], 1);
  EXPECT_STREQ(UserImageList[1].name, "b");
  EXPECT_EQ(Get(TFS3FsFiles[FM_FN_USER_IMAGE_START]), "<25>");
  EXPECT_NE(Get(TFS3FsFiles[FM_FN_USER_IMAGE_START + 1])[0], '<');
  // Only what is in use is left: nothing more happens.
  EXPECT_TRUE(Mbox_CheckDeletedAll(1));
  Mbox_DeleteAllImage();
  EXPECT_EQ(gv_NbImage, 1);

  // One image deleted whose file is already gone counts as done.
  ASSERT_EQ(gfl05_04Remove(TFS3FsFiles[FM_FN_USER_IMAGE_START + 1]), 0);
  // The argument is a list position, so 0 means slot 1 here. It is also the wallpaper: unlike
  // deleting all, deleting a single picture does not spare it.
  EXPECT_EQ(Mbox_DeleteImage(0), 0);
  EXPECT_EQ(gv_NbImage, 0);
  mbox0_0init();
  EXPECT_EQ(gv_NbImage, 0) << "the list file follows";
}

// Voice recordings are deleted all, none kept.
TEST_F(Mbox, DeletingAllVoiceRecordings) {
  for (const char* n : {"memo1.amr", "memo2.amr", "memo3.amr"}) FolderFile(DIR_MMS_VOICE, n, std::vector<u8>(300, 2));
  // Names one recording as a ring tone, to show that the rule sparing ring tones is not applied to
  // the voice folder.
  SetRingtone(0, 0, "memo1.amr");
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_VOICE, 1), TFS_SUCCESS);
  // Confirms a recording is there beforehand, so that its absence after the task proves something.
  ASSERT_EQ(TFFS_06GetFileStatus(DIR_MMS_VOICE, "memo2.amr"), 0);
  Task(TASK_MBOX_DELETE_ALL_VOICE);
  EXPECT_EQ(gv_NbMMSVoice, 0);
  for (const char* n : {"memo1.amr", "memo2.amr", "memo3.amr"})
    EXPECT_NE(TFFS_06GetFileStatus(DIR_MMS_VOICE, n), 0) << n;
}

TEST_F(Mbox, DeletingAllMelodiesKeepsTheRingTones) {
  for (const char* n : {"a", "b", "c"}) SaveMelody(n);
  FolderFile(DIR_MMS_MMSSOUND, "ring.mid", {1, 2, 3, 4, 5, 6});
  FolderFile(DIR_MMS_MMSSOUND, "other.mid", {1, 2, 3, 4, 5, 6});
  gv_ALS_ActiveLine = 1;
  // A box melody is stored as 6 plus its slot, so 8 means slot 2. A folder sound is stored as
  // index 0 with its file name. Both lines' ring tones must be spared, leaving one melody in the
  // box and one file in the folder.
  SetRingtone(6 + 2, 0, "", "ring.mid");  // line 1: slot 2; line 2: the folder file
  Mbox_DeleteAllMelody();
  ASSERT_EQ(gv_NbMelody, 1);
  EXPECT_STREQ(UserMelodyList[2].name, "c");
  EXPECT_EQ(gv_NbMMSMelody, 1);
  char name[64];
  ASSERT_EQ(mmscommon0_35TFSGetAsciiFileName(DIR_MMS_MMSSOUND, 0, name), TFS_SUCCESS);
  EXPECT_STREQ(name, "ring.mid");
  EXPECT_TRUE(Mbox_CheckDeletedAll(3));
}

// ---------------------------------------------------------------- renaming

TEST_F(Mbox, FolderImagesKeepTheirExtensionInItsCase) {
  struct Case {
    const char *old, *typed, *expect;
  };
  // An extension in capitals or in small letters is kept as it is, while a mixed one such as Jpeg
  // comes out in small letters. Leading blanks go, a line break ends the name, and an empty name
  // becomes "No name". An extension outside the known kinds, bmp here, is dropped: "a.bmp" typed
  // over with "b" gives just "b".
  const Case k_Cases[] = {
      {"photo.JPG", "beach", "beach.JPG"}, {"photo.jpg", "  beach", "beach.jpg"}, {"a.Jpeg", "", "No name.jpeg"},
      {"a.GIF", "b", "b.GIF"},             {"a.wbmp", "b", "b.wbmp"},            {"a.PNG", "b\nrest", "b.PNG"},
      {"a.toy", "b", "b.toy"},             {"a.bmp", "b", "b"},
  };
  for (const Case& c : k_Cases) {
    char out[64];
    Mbox_FolderImageNewName(c.old, c.typed, out, sizeof out);
    EXPECT_STREQ(out, c.expect) << c.old << " / " << c.typed;
  }
  FolderFile(DIR_MMS_MMSIMAGE, "photo.JPG", {1, 2, 3});
  // The directory has to be read before its files can be counted or found by position; if reading
  // fails the count is taken as 0.
  gv_NbMMSImage = static_cast<u16>(mmscommon0_32TFSReadDir(DIR_MMS_MMSIMAGE, 1) == TFS_SUCCESS
                                       ? mmscommon0_42TFSGetNumOfFiles(DIR_MMS_MMSIMAGE)
                                       : 0);
  Type("holiday");
  ASSERT_TRUE(Mbox_ChangeNameMMSImage(0));
  EXPECT_EQ(TFFS_06GetFileStatus(DIR_MMS_MMSIMAGE, "holiday.JPG"), 0);
  EXPECT_STREQ(ga_MboxChangeName, "holiday.JPG");
}

TEST_F(Mbox, RenamingAnItemRewritesItsRecordAndTheList) {
  SaveStill("old");
  const u8 m = SaveMelody("song");
  Type("new name");
  ASSERT_TRUE(Mbox_ChangeNameImage(0));
  Type("tune");
  ASSERT_TRUE(Mbox_ChangeNameMelody(0));
  const std::string slot = Get(TFS3FsFiles[FM_FN_USER_IMAGE_START]);
  // The name lies at byte 26 of the slot file's record and the bitmap begins at byte 64, so the
  // two checks show that the record was rewritten and the pixels after it were not.
  EXPECT_STREQ(slot.c_str() + 26, "new name");
  EXPECT_EQ(slot.substr(64, 8), std::string(8, '\xA5')) << "the picture kept";
  mbox0_0init();
  EXPECT_STREQ(UserImageList[0].name, "new name");
  EXPECT_STREQ(UserMelodyList[m].name, "tune");
}

// ---------------------------------------------------------------- frames and placement

TEST_F(Mbox, AnimationFramesComeFromTheirOffsetAndAShortFileGivesNone) {
  static u8 frames[4096];
  // Fills each 8-byte frame with its own value: 0x10, 0x20, 0x30 and, in the unused fourth place,
  // 0x40. A frame number past the end wraps by the three real frames, so frame 4 must give 0x20
  // and 0x40 may never appear.
  for (u32 i = 0; i < 32; ++i) frames[i] = static_cast<u8>(0x10 * (i / 8 + 1));
  const t_MboxNewImage anim{0, 0, 8, 8, 8, 3, 1, 1, 200, frames, sizeof frames};
  u8 s = MBOX_SLOT_EMPTY;
  ASSERT_TRUE(mbox_SaveNewImage(anim, "blink", &s));
  for (u16 f = 0; f < 7; ++f) {
    const u8* p = Mbox_GetImageFrame(s, 0, f);
    ASSERT_NE(p, nullptr) << f;
    EXPECT_EQ(p[0], 0x10 * (f % 3 + 1)) << "frame " << f;
  }
  const t_MboxImageInfo* i = Mbox_GetImageInfo(s);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->nb_frame, 3);
  EXPECT_EQ(Mbox_GetImageInfo(5), nullptr);
  // A slot file cut short: no frame past its end.
  const std::string file = Get(TFS3FsFiles[FM_FN_USER_IMAGE_START + s]);
  // Keeps 12 bytes of bitmap. Frame 0 uses bytes 0 to 7 and is still complete; frame 1 needs bytes
  // 8 to 15 and finds just four of them, so it has to be refused.
  ASSERT_TRUE(Put(TFS3FsFiles[FM_FN_USER_IMAGE_START + s], file.substr(0, 64 + 12)));
  EXPECT_NE(Mbox_GetImageFrame(s, 0, 0), nullptr);
  EXPECT_EQ(Mbox_GetImageFrame(s, 0, 1), nullptr);
  // A record whose frame size would wrap the offset gives no frame.
  UserImageList[s].size = 0xFFFFFFF0, UserImageList[s].nFrames = 255;
  for (u16 f = 0; f < 4; ++f) EXPECT_EQ(Mbox_GetImageFrame(s, 0, f), nullptr) << f;
}

// The framework's player asks by list position: with slot 0 deleted,
// position 1 is slot 2.
TEST_F(Mbox, ThePlayerTakesTheFrameOfTheListPosition) {
  const u8 a = SaveStill("a", 0x11), b = SaveStill("b", 0x22), c = SaveStill("c", 0x33);
  ASSERT_EQ(c, 2);
  (void)b;
  // SaveStill returns a slot but deleting takes a list position, so the slot is converted first.
  ASSERT_EQ(Mbox_DeleteImage(Mbox_SearchListIndex(a)), 0);
  ASSERT_EQ(gv_NbImage, 2);
  for (u16 pos : {0, 1}) {
    gv_ImageListIndex = pos;
    AnimationTimerId = MBOX_ANIMATION;
    DisplayAnimation(0);
    ASSERT_NE(aGraphic, nullptr) << pos;
    // With slot 0 gone, position 0 is slot 1, filled with 0x22, and position 1 is slot 2, filled
    // with 0x33. Using the position as a slot number would give the wrong picture.
    EXPECT_EQ(aGraphic[0], pos == 0 ? 0x22 : 0x33) << pos;
    EXPECT_EQ(ax_pos, 60);
    EXPECT_EQ(awidth, 8);
  }
  gv_ImageListIndex = 2;  // past the list
  AnimationTimerId = MBOX_ANIMATION;
  DisplayAnimation(0);
  EXPECT_EQ(aGraphic, nullptr);
}

TEST_F(Mbox, OneItemIsCentredAndCounted) {
  SaveStill("sun");
  SaveStill("");
  FolderFile(DIR_MMS_MMSIMAGE, "x.gif", {1});
  // Set by hand, as the box has not read the folder. The counter in the list view is taken over
  // both: two box pictures and one folder picture make "1/3".
  gv_NbMMSImage = 1;
  t_MboxView v{};
  g_Drawn = {};
  ASSERT_TRUE(Mbox_DisplayImage(0, MBOX_VIEW_LIST, 0, &v));
  // The picture is centred on column 64 and row 65. An 8-pixel side puts its corner at 60, 61,
  // replacing the row of 51 it was saved with.
  EXPECT_EQ(v.x, 64 - 4);
  EXPECT_EQ(v.y, 65 - 4);
  EXPECT_EQ(g_Drawn.fills, 1);
  EXPECT_EQ(g_Drawn.x, 60);
  EXPECT_EQ(g_Drawn.y, 61);
  ASSERT_NE(g_Drawn.graphic, nullptr);
  EXPECT_EQ(g_Drawn.graphic[0], 0xA5);
  EXPECT_STREQ(v.a_Title, "sun.bmp");
  EXPECT_STREQ(v.a_Counter, "1/3");
  ASSERT_TRUE(Mbox_DisplayImage(1, MBOX_VIEW_LIST, 0, &v));
  EXPECT_STREQ(v.a_Title, "No name");
  EXPECT_EQ(UserImageList[1].x, 60) << "the placement is kept in the record";
  ASSERT_TRUE(Mbox_DisplayImage(0, MBOX_VIEW_EMS_PICTURE, 0, &v));
  // The EMS view counts just the EMS pictures, so the folder file drops out and the total is 2.
  EXPECT_STREQ(v.a_Counter, "1/2");
  EXPECT_FALSE(Mbox_DisplayImage(2, MBOX_VIEW_LIST, 0, &v));
}

TEST_F(Mbox, PropertiesOfEachKind) {
  SaveStill("sun");
  SaveMelody("tune", 1100);
  FolderFile(DIR_MMS_MMSSOUND, "song.MID", std::vector<u8>(3000, 1));
  FolderFile(DIR_MMS_VOICE, "memo.amr", std::vector<u8>(500, 1));
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSSOUND, 1), TFS_SUCCESS);
  struct Case {
    u16 kind, index;
    std::vector<std::string> lines;
  };
  // Lines go in pairs, label then value. Sizes below 1 KB in the box are shown in bytes, larger
  // ones in whole kilobytes rounded down: 1100 gives 1 and 3000 gives 2. Box items get an
  // extension added to their name, while a folder file shows its own in the case it has.
  const Case k_Cases[] = {
      {MBOX_PROP_IMAGE, 0, {" Name :", "sun.bmp", " Size :", "8 B", " Resolution :", "8*8 Pixels"}},
      {MBOX_PROP_MELODY, 0, {" Name :", "tune.imy", " Size :", "1 KB", " Format :", "Imelody"}},
      {MBOX_PROP_SOUND, 0, {" Name :", "song.MID", " Size :", "2 KB", " Format :", "MIDI"}},
  };
  t_MboxPropertyScreen p{};
  for (const Case& c : k_Cases) {
    ASSERT_TRUE(Mbox_PropertyScreen_SetText(&p, c.kind, c.index)) << c.kind;
    ASSERT_EQ(p.v_TotalLine, c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(p.a_String[i], c.lines[i]) << c.kind << " line " << i;
    EXPECT_EQ(p.a_StringStatus[0], MBOX_PROPERTY_HIGHLIGHT);
    EXPECT_EQ(p.a_StringStatus[1], 0);
  }
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_VOICE, 1), TFS_SUCCESS);
  ASSERT_TRUE(Mbox_PropertyScreen_SetText(&p, MBOX_PROP_VOICE, 0));
  EXPECT_STREQ(p.a_String[3], "0 KB") << "folder files count in kilobytes";
  EXPECT_STREQ(p.a_String[5], "Amr");
  EXPECT_FALSE(Mbox_PropertyScreen_SetText(&p, MBOX_PROP_MELODY, 1));
  // One line at a time, within the page.
  ASSERT_TRUE(Mbox_PropertyScreen_SetText(&p, MBOX_PROP_IMAGE, 0));
  // Three steps each way move the page by one line at most, since there are six lines; the line
  // number stops at 1 and at 0 without wrapping.
  for (int i = 0; i < 3; ++i) Mbox_PropertyScreen_Scroll(&p, true);
  EXPECT_EQ(p.v_CurrentLine, 1);
  for (int i = 0; i < 3; ++i) Mbox_PropertyScreen_Scroll(&p, false);
  EXPECT_EQ(p.v_CurrentLine, 0);
  struct Fmt {
    const char *name, *format;
  };
  for (const Fmt f : {Fmt{"a.mmf", "SMAF"}, Fmt{"a.MEL", "Imelody"}, Fmt{"a.midi", "MIDI"}, Fmt{"a.3gp", "AAC"},
                      Fmt{"a.wav", "Wav"}, Fmt{"a.mp3", "MP3"}, Fmt{"a.xyz", ""}})
    EXPECT_STREQ(Mbox_SoundFormat(f.name), f.format) << f.name;
}

// ---------------------------------------------------------------- wallpaper

TEST_F(Mbox, ScalingAndTheMemoryRule) {
  struct Case {
    u16 sw, sh, dw, dh;
    t_MboxRegion r;
  };
  // The region is the largest centred part of the source with the shape of the target. For 256 x
  // 128 onto a square it is 128 wide and starts at (256 - 128) / 2 = 64; for 100 x 300 it starts
  // at row (300 - 100) / 2 = 100. With equal shapes it is the full picture.
  const Case k_Cases[] = {
      {256, 128, 128, 128, {64, 0, 128, 128}},
      {100, 300, 128, 128, {0, 100, 100, 100}},
      {128, 97, 128, 97, {0, 0, 128, 97}},
      {200, 100, 128, 128, {50, 0, 100, 100}},
  };
  for (const Case& c : k_Cases) {
    const t_MboxRegion r = Mbox_GetImageScale(c.sw, c.sh, c.dw, c.dh);
    EXPECT_EQ(r.x, c.r.x);
    EXPECT_EQ(r.y, c.r.y);
    EXPECT_EQ(r.w, c.r.w);
    EXPECT_EQ(r.h, c.r.h);
  }
  // Nearest pixel: a 4 x 2 source halved to 2 x 1 takes columns 0 and 2.
  const u8 src[] = {1, 2, 3, 4, 5, 6, 7, 8};
  u8 dst[2] = {};
  Mbox_ResizeBMP(src, 4, 2, dst, 2, 1, 1);
  EXPECT_EQ(dst[0], 1);
  EXPECT_EQ(dst[1], 3);
  u16 w = 0, h = 0;
  // The width is the tighter limit: 128 / 320 scales the height to 240 x 128 / 320 = 96. A picture
  // that already fits keeps its size and is not enlarged.
  Mbox_FitSize(320, 240, 128, 97, &w, &h);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 96);
  Mbox_FitSize(50, 40, 128, 97, &w, &h);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 40);

  // One frame of 10 x 10 at two bytes a pixel is 200 bytes; with the 76-byte record that makes
  // 276, rounded up to the next multiple of 256.
  EXPECT_EQ(Mbox_WallpaperNeeded(1, 10, 10), 512u) << "76 + 200 rounded up to 256";
  EXPECT_EQ(Mbox_WallpaperNeeded(25, 10, 10), Mbox_WallpaperNeeded(18, 10, 10));
  // The delay goes from hundredths of a second to milliseconds and is held between 300 and 2000: 5
  // gives 50 and is raised, 50 gives 500 and stays, 20000 gives 200000 and is lowered.
  EXPECT_EQ(Mbox_WallpaperDuration(5), 300);
  EXPECT_EQ(Mbox_WallpaperDuration(50), 500);
  EXPECT_EQ(Mbox_WallpaperDuration(20000), 2000);
  EXPECT_EQ(Mbox_PlayerDuration(1), 30);

  gv_MboxFolderW = gv_MboxFolderH = 10, gv_MboxFolderFrames = 1;
  s32 free = 0;
  ASSERT_EQ(TFFS_09GetVolumeFreeSize(&free), 0);
  EXPECT_FALSE(Mbox_IsUserWallpaper_PwrOn_AvailableMemoryFull(FM_FN_USER_WALLPAPER));
  // Fill the volume to just below what 18 frames of 128 x 97 need; the
  // current wallpaper file counts as room.
  gv_MboxFolderW = 128, gv_MboxFolderH = 97, gv_MboxFolderFrames = 25;
  // Eighteen frames of 128 x 97 x 2 bytes are 446976; with the record and rounding this is 447232,
  // to which the reserve is added. The folder's 25 frames count as 18.
  const s32 need = static_cast<s32>(Mbox_WallpaperNeeded(18, 128, 97) + MBOX_WALLPAPER_RESERVE);
  ASSERT_GT(free, need + 40000);
  ASSERT_TRUE(Put(TFS3FsFiles[FM_FN_USER_WALLPAPER], std::string(30000, 'w')));
  ASSERT_EQ(TFFS_09GetVolumeFreeSize(&free), 0);
  if (free > need - 10000) {
    // Leaves about need - 10000 bytes free. That is too little alone, but enough once the old
    // 30000-byte wallpaper is counted as room, and the two ASSERTs below confirm the volume really
    // is in that range.
    ASSERT_TRUE(Put("/app/filler", std::string(static_cast<size_t>(free - need + 10000), 'f')));
  }
  ASSERT_EQ(TFFS_09GetVolumeFreeSize(&free), 0);
  ASSERT_LE(free, need);
  ASSERT_GT(free + 30000, need);
  EXPECT_FALSE(Mbox_IsUserWallpaper_PwrOn_AvailableMemoryFull(FM_FN_USER_WALLPAPER));
  // Passing MAX_NUM_FILES names no file to be replaced, so nothing is added to the free space and
  // the same volume counts as full.
  EXPECT_TRUE(Mbox_IsUserWallpaper_PwrOn_AvailableMemoryFull(MAX_NUM_FILES)) << "the old file not counted";
  EXPECT_TRUE(Mbox_UserWallpaper_PwrOn_UsedMemoryFree(FM_FN_USER_WALLPAPER));
  EXPECT_TRUE(Mbox_UserWallpaper_PwrOn_UsedMemoryFree(FM_FN_USER_WALLPAPER)) << "absent counts as freed";
}

TEST_F(Mbox, AGifOfTwentyFiveFramesBecomesAWallpaperOfEighteen) {
  // The record of saved blocks is shared by the tests, and this one compares the full sequence, so
  // it must start empty.
  g_Saved.clear();
  std::vector<pictools::Image> frames;
  for (int i = 0; i < 25; ++i) frames.push_back(pictools::Pattern(40, 30, i));
  const std::vector<u8> gif = pictools::EncodeGif(frames, 7);
  ASSERT_TRUE(Mbox_SetAsWallpaperSaveImage(gif.data(), static_cast<u32>(gif.size()), "anim.gif", DIR_MMS_MMSIMAGE));
  const std::string f = Get(TFS3FsFiles[FM_FN_USER_WALLPAPER]);
  ASSERT_GE(f.size(), 76u);
  t_lk_WpHeader h{};
  ASSERT_EQ(lk_ParseWallpaperHeader(reinterpret_cast<const u8*>(f.data()), static_cast<u32>(f.size()), &h),
            LK_WP_OK);
  EXPECT_EQ(h.frames, 18);
  EXPECT_EQ(h.width, 40);
  EXPECT_EQ(h.height, 30);
  EXPECT_EQ(h.duration, 300) << "7/100 s is below the floor";
  // The 76-byte record and 18 frames of 40 x 30 x 2 = 2400 bytes make 43276. A picture smaller
  // than the screen is stored at its own size.
  EXPECT_EQ(f.size(), 76u + 18 * 40 * 30 * 2);
  EXPECT_EQ(gv_wallpaper, 51);
  char name[64];
  u8 folder = 0;
  ASSERT_TRUE(Mbox_SetAsWallpaperGetFileName(name, &folder));
  EXPECT_STREQ(name, "anim.gif");
  EXPECT_EQ(folder, DIR_MMS_MMSIMAGE);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F68)[0], 51);
  EXPECT_EQ(g_Saved, (std::vector<u16>{0x0F68, 0x0F68, 0x0F7C, 0x0F7D})) << "kind cleared meanwhile, then set";
  EXPECT_TRUE(Mbox_SetAsWallpaperUsed("anim.gif", DIR_MMS_MMSIMAGE));
  EXPECT_FALSE(Mbox_SetAsWallpaperUsed("other.gif", DIR_MMS_MMSIMAGE));

  // A still picture too large for the screen is fitted; stretch mode fills it.
  const std::vector<u8> big = pictools::EncodeGif({pictools::Pattern(256, 194, 1)}, 0);
  ASSERT_TRUE(Mbox_SetAsWallpaperSaveImage(big.data(), static_cast<u32>(big.size()), "big.gif", DIR_MMS_MMSIMAGE));
  const std::string s = Get(TFS3FsFiles[FM_FN_USER_WALLPAPER]);
  ASSERT_EQ(lk_ParseWallpaperHeader(reinterpret_cast<const u8*>(s.data()), static_cast<u32>(s.size()), &h), LK_WP_OK);
  EXPECT_EQ(h.width, 128);
  EXPECT_EQ(h.height, 97);
  EXPECT_EQ(h.frames, 0);
  EXPECT_EQ(s.size(), 76u + 128 * 97 * 2);
  gv_MboxWallpaperMode = 1;
  ASSERT_TRUE(Mbox_SetAsWallpaperSaveImage(big.data(), static_cast<u32>(big.size()), "big.gif", DIR_MMS_MMSIMAGE));
  EXPECT_EQ(Get(TFS3FsFiles[FM_FN_USER_WALLPAPER]).size(), 76u + 128 * 128 * 2);

  // Not a picture, or no decoder yet: nothing is written.
  const u8 junk[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  EXPECT_FALSE(Mbox_SetAsWallpaperSaveImage(junk, sizeof junk, "j.gif", DIR_MMS_MMSIMAGE));
  gp_MboxDecoder = nullptr;
  EXPECT_FALSE(Mbox_SetAsWallpaperSaveImage(big.data(), static_cast<u32>(big.size()), "big.gif", DIR_MMS_MMSIMAGE));
}

// The wallpaper file against Pillow's own decoding of the same GIF: each
// stored frame is Pillow's frame scaled by nearest pixel (source index =
// destination index x source size / destination size) in RGB565, and the
// properties show Pillow's width and height.
TEST_F(Mbox, WallpaperFramesEqualPillowsFramesScaled) {
  // Without Python or Pillow the comparison cannot be made, so the test is skipped and not failed.
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) GTEST_SKIP() << "Pillow not installed";
  std::vector<pictools::Image> frames;
  for (int i = 0; i < 25; ++i) frames.push_back(pictools::Pattern(160, 120, i));
  const std::vector<u8> gif = pictools::EncodeGif(frames, 12);
  const std::string dir = testing::TempDir();
  const std::string base = dir + "mbox_wp_" + std::to_string(getpid());  // runs in parallel
  const std::string gifPath = base + ".gif", fitPath = base + "_fit.ani", strPath = base + "_str.ani";
  // Writes to the host's own file system, where the Python process can read it; the files of the
  // box are on the mounted volume and must be copied out.
  auto Save = [](const std::string& p, const void* d, size_t n) {
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    ASSERT_EQ(std::fwrite(d, 1, n, f), n);
    std::fclose(f);
  };
  Save(gifPath, gif.data(), gif.size());
  ASSERT_TRUE(Mbox_SetAsWallpaperSaveImage(gif.data(), static_cast<u32>(gif.size()), "pil.gif", DIR_MMS_MMSIMAGE));
  const std::string fit = Get(TFS3FsFiles[FM_FN_USER_WALLPAPER]);
  Save(fitPath, fit.data(), fit.size());
  gv_MboxWallpaperMode = 1;
  ASSERT_TRUE(Mbox_SetAsWallpaperSaveImage(gif.data(), static_cast<u32>(gif.size()), "pil.gif", DIR_MMS_MMSIMAGE));
  const std::string str = Get(TFS3FsFiles[FM_FN_USER_WALLPAPER]);
  Save(strPath, str.data(), str.size());

  // Fitted: 160 x 120 into 128 x 97 is 128 x 96 from the whole frame;
  // stretched: the centred 120 x 120 region to 128 x 128.
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "g = Image.open(sys.argv[1])\n"
      "def frames(path, w, h, rx, ry, rw, rh):\n"
      "    d = open(path, 'rb').read()\n"
      "    ok = True\n"
      "    for i in range(18):\n"
      "        g.seek(i); f = g.convert('RGB')\n"
      "        o = 76 + i * w * h * 2\n"
      "        for y in range(h):\n"
      "            for x in range(w):\n"
      "                r, gg, b = f.getpixel((rx + x * rw // w, ry + y * rh // h))\n"
      "                c = (r >> 3) << 11 | (gg >> 2) << 5 | b >> 3\n"
      "                if d[o] | d[o + 1] << 8 != c: ok = False\n"
      "                o += 2\n"
      "    return ok and len(d) == 76 + 18 * w * h * 2\n"
      "print(g.size, getattr(g, 'n_frames', 1), frames(sys.argv[2], 128, 96, 0, 0, 160, 120),"
      " frames(sys.argv[3], 128, 128, 20, 0, 120, 120))\n";
  const std::string py = base + ".py";
  Save(py, script.data(), script.size());
  // Error output is joined to the normal output, so a Python failure appears in the comparison
  // below in place of an empty string.
  FILE* p = popen(("/usr/bin/python3 " + py + " " + gifPath + " " + fitPath + " " + strPath + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  // Pillow sees the GIF's 25 frames; the script compares the first 18, the number the wallpaper
  // file holds.
  EXPECT_EQ(out, "(160, 120) 25 True True\n");

  // The properties of a folder picture (within the 64 KB the player reads)
  // give Pillow's size.
  const std::vector<u8> small = pictools::EncodeGif({pictools::Pattern(150, 110, 3)}, 0);
  Save(gifPath, small.data(), small.size());
  FolderFile(DIR_MMS_MMSIMAGE, "pil.gif", small);
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSIMAGE, 1), TFS_SUCCESS);
  gv_NbMMSImage = 1;
  t_MboxPropertyScreen s{};
  // Picture positions run through the box first and then the folder, so gv_NbImage is the first
  // folder picture.
  ASSERT_TRUE(Mbox_PropertyScreen_SetText(&s, MBOX_PROP_IMAGE, gv_NbImage));
  p = popen(("/usr/bin/python3 -c 'import sys; from PIL import Image; print(\"%d*%d Pixels\" % Image.open(sys.argv[1]).size)' " +
              gifPath).c_str(), "r");
  ASSERT_NE(p, nullptr);
  out.clear();
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  EXPECT_EQ(out, "150*110 Pixels\n");
  EXPECT_EQ(std::string(s.a_String[5]) + "\n", out);

  // A BMP (24 bits, bottom-up rows padded to 4 bytes) is measured for its
  // properties; no decoder shows it.
  const u32 bw = 70, bh = 45, row = (bw * 3 + 3) / 4 * 4, bytes = 54 + row * bh;
  std::vector<u8> bmp(bytes, 0x40);
  // Writes the low byte first, as BMP headers need, whatever the byte order of the machine running
  // the test.
  auto Le = [&](u32 at, u32 v, int len) {
    for (int k = 0; k < len; ++k) bmp[at + k] = static_cast<u8>(v >> (8 * k));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  // The pixel data starts at byte 54, after a 14-byte file header and a 40-byte info header. Width
  // is at 18, height at 22 and the bits per pixel at 28; a positive height means the rows run
  // bottom-up.
  Le(2, bytes, 4), Le(6, 0, 4), Le(10, 54, 4), Le(14, 40, 4), Le(18, bw, 4), Le(22, bh, 4), Le(26, 1, 2);
  Le(28, 24, 2), Le(30, 0, 4), Le(34, row * bh, 4), Le(38, 2835, 4), Le(42, 2835, 4), Le(46, 0, 4), Le(50, 0, 4);
  const std::string bmpPath = gifPath + ".bmp";
  Save(bmpPath, bmp.data(), bmp.size());
  FolderFile(DIR_MMS_MMSIMAGE, "pil.bmp", bmp);
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSIMAGE, 1), TFS_SUCCESS);
  gv_NbMMSImage = 2;
  u16 at = 0;
  char name[64];
  // The folder now holds two files, and the order of the directory is not assumed: the BMP's
  // position is looked up by name.
  for (u16 f = 0; f < 2; ++f)
    if (mmscommon0_35TFSGetAsciiFileName(DIR_MMS_MMSIMAGE, f, name) == TFS_SUCCESS && std::string(name) == "pil.bmp")
      at = f;
  t_MboxPropertyScreen b{};
  ASSERT_TRUE(Mbox_PropertyScreen_SetText(&b, MBOX_PROP_IMAGE, static_cast<u16>(gv_NbImage + at)));
  // Image.open reads just the header; load() makes Pillow decode the pixels too, which shows that
  // the BMP built above is complete.
  p = popen(("/usr/bin/python3 -c 'import sys; from PIL import Image; i = Image.open(sys.argv[1]); i.load(); "
             "print(\"%d*%d Pixels\" % i.size)' " + bmpPath).c_str(), "r");
  ASSERT_NE(p, nullptr);
  out.clear();
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  unlink(bmpPath.c_str());
  EXPECT_EQ(out, "70*45 Pixels\n");
  EXPECT_EQ(std::string(b.a_String[5]) + "\n", out);
  // Set as wallpaper, it is refused and the wallpaper file stays.
  ASSERT_TRUE(Put(TFS3FsFiles[FM_FN_USER_WALLPAPER], "old wallpaper"));
  EXPECT_FALSE(Mbox_SetAsWallpaperSaveImage(bmp.data(), static_cast<u32>(bmp.size()), "pil.bmp", DIR_MMS_MMSIMAGE));
  EXPECT_EQ(Get(TFS3FsFiles[FM_FN_USER_WALLPAPER]), "old wallpaper");
}

// A volume that fills after the first frames: the file ends there, its
// record telling the frames stored, and the wallpaper is set; with no
// room for one frame nothing is stored.
TEST_F(Mbox, AFullVolumeEndsTheWallpaperAfterItsFirstFrames) {
  std::vector<pictools::Image> frames;
  for (int i = 0; i < 25; ++i) frames.push_back(pictools::Pattern(40, 30, i));
  const std::vector<u8> gif = pictools::EncodeGif(frames, 20);
  s32 free = 0;
  ASSERT_EQ(TFFS_09GetVolumeFreeSize(&free), 0);
  const s32 frame = 40 * 30 * 2;
  // Leaves room for three frames at most, 7200 bytes, from which the record and the file system's
  // own needs are taken. One or two frames therefore fit, and the bounds below allow up to three.
  ASSERT_TRUE(Put("/app/filler", std::string(static_cast<size_t>(free - 3 * frame), 'f')));
  ASSERT_TRUE(Mbox_SetAsWallpaperSaveImage(gif.data(), static_cast<u32>(gif.size()), "big.gif", DIR_MMS_MMSIMAGE));
  const std::string f = Get(TFS3FsFiles[FM_FN_USER_WALLPAPER]);
  t_lk_WpHeader h{};
  ASSERT_EQ(lk_ParseWallpaperHeader(reinterpret_cast<const u8*>(f.data()), static_cast<u32>(f.size()), &h), LK_WP_OK);
  EXPECT_GE(h.frames, 1);
  EXPECT_LT(h.frames, 4);
  EXPECT_EQ(f.size(), 76u + h.frames * static_cast<u32>(frame)) << "whole frames only";
  EXPECT_EQ(gv_wallpaper, 51);

  // Put back to 0 so the last check can tell that the failed attempt did not set the wallpaper
  // again.
  gv_wallpaper = 0;
  ASSERT_EQ(gfl05_04Remove(TFS3FsFiles[FM_FN_USER_WALLPAPER]), 0);
  ASSERT_EQ(TFFS_09GetVolumeFreeSize(&free), 0);
  // Leaves under half a frame, so not even the first one fits. The size is held at 0 or more
  // because a negative number cast to size_t would become enormous.
  ASSERT_TRUE(Put("/app/filler2", std::string(static_cast<size_t>(std::max<s32>(free - frame / 2, 0)), 'f')));
  EXPECT_FALSE(Mbox_SetAsWallpaperSaveImage(gif.data(), static_cast<u32>(gif.size()), "big.gif", DIR_MMS_MMSIMAGE));
  EXPECT_EQ(Get(TFS3FsFiles[FM_FN_USER_WALLPAPER]).substr(0, 1), "<") << "no file left";
  EXPECT_EQ(gv_wallpaper, 0);
}

// The folder image player: fitted, centred, per-frame durations.
TEST_F(Mbox, FolderImagesPlayFrameByFrame) {
  std::vector<pictools::Image> frames{pictools::Pattern(20, 10, 1), pictools::Pattern(20, 10, 2)};
  FolderFile(DIR_MMS_MMSIMAGE, "two.gif", pictools::EncodeGif(frames, 50));
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSIMAGE, 1), TFS_SUCCESS);
  gv_NbMMSImage = 1;
  SaveStill("own");
  // The box holds one picture of its own at position 0, so position 1 is the folder's GIF and
  // position 2, tried at the end, is past both.
  ASSERT_NE(Mbox_GetAnimFrame(1, 0, 0), nullptr);
  EXPECT_EQ(awidth, 20);
  EXPECT_EQ(ax_pos, 54);
  // 20 pixels wide gives 64 - 10 = 54 across; the height is centred in the 91 rows starting at row
  // 21, so (91 - 10) / 2 + 21 = 61.
  EXPECT_EQ(ay_pos, (91 - 10) / 2 + 21);
  EXPECT_EQ(aduration, 50);
  EXPECT_EQ(gv_MboxFolderFrames, 2);
  // Frame 3 of a two-frame picture must still give a frame, not null, because the player's number
  // keeps counting up.
  ASSERT_NE(Mbox_GetAnimFrame(1, 0, 3), nullptr);
  const t_MboxImageInfo* i = Mbox_GetMMSImageInfo(0, 0);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->width, 20);
  EXPECT_EQ(i->nb_frame, 2);
  EXPECT_EQ(Mbox_GetAnimFrame(2, 0, 0), nullptr);
}

// ---------------------------------------------------------------- the SMS module's codes

bool If(u16 c, u16 v = 0) {
  bool r = false;
  EXPECT_TRUE(sms7_MediaIf(c, v, &r)) << c;
  return r;
}
void Task(u16 c, u16 v, u16 v2) { EXPECT_TRUE(sms7_MediaTask(c, v, v2)) << c; }

TEST_F(Mbox, ImageCodesFollowTheWallpaper) {
  for (const char* n : {"a", "b", "c"}) SaveStill(n);
  Task(TASK_MBOX_INIT_MMS_IMAGE);
  gv_ImageListIndex = 1;
  Task(TASK_MBOX_PROPERTY_SCREEN, 0, MBOX_PROP_IMAGE);
  EXPECT_STREQ(gs_MboxProperty.a_String[1], "b.bmp");
  // Takes the picture at the current list position, 1, as wallpaper and stores the choice in the
  // parameter block as well as in the variable.
  Task(TASK_MBOX_OPTION_SAVED, 1);
  EXPECT_EQ(gv_wallpaper, LK_WALLPAPER_MBOX + 1);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F68)[0], LK_WALLPAPER_MBOX + 1);
  gv_ImageListIndex = 0;
  EXPECT_TRUE(If(IF_MBOX_GET_NB_IMAGE));
  EXPECT_EQ(gv_ImageListIndex, 1) << "the list opens on the wallpaper";
  EXPECT_TRUE(If(IF_MBOX_CHECK_IMAGE_USED));
  EXPECT_EQ(Mbox_GetImageListIndex(1), 25);
  EXPECT_EQ(Mbox_GetImageListIndex(0), 26);
  EXPECT_STREQ(MboxGetImageName(gv_wallpaper), "b");
  ga_MboxDynSelectedIndex = 1;
  EXPECT_FALSE(If(IF_MBOX_CHECK_OVERWRITE)) << "the wallpaper is not overwritten";
  // The viewer wraps both ways.
  Task(TASK_MBOX_DISP_OBJ_LIST, 2);
  EXPECT_EQ(gv_ImageListIndex, 0);
  Task(TASK_MBOX_DISP_OBJ_LIST, 2);
  EXPECT_EQ(gv_ImageListIndex, 2);
  Task(TASK_MBOX_DISP_OBJ_LIST, 1);
  EXPECT_EQ(gv_ImageListIndex, 0);
  // Rename through the edit buffer, then delete.
  Task(TASK_MBOX_INSERT_NAME, 2, 0);
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "a");
  Type("  a");
  EXPECT_TRUE(If(IF_MBOX_NOT_CHANGE)) << "leading blanks skipped";
  Type("z");
  EXPECT_FALSE(If(IF_MBOX_NOT_CHANGE));
  // The task renames the picture at the current position, 0, from the text typed last, and the
  // delete that follows removes that same picture.
  Task(TASK_MBOX_CHANGE_NAME, 2);
  EXPECT_STREQ(UserImageList[0].name, "z");
  Task(TASK_MBOX_DELETE_IMAGE);
  EXPECT_EQ(gv_NbImage, 2);
  EXPECT_EQ(gv_AvailFile, 0);
}

TEST_F(Mbox, SoundCodesFollowTheRingTone) {
  SaveMelody("ems", 20);
  SaveMelody("long", 1000);
  FolderFile(DIR_MMS_MMSSOUND, "song.mid", {1, 2, 3, 4, 5, 6});
  Task(TASK_MBOX_INIT_MMS_SOUND);
  EXPECT_EQ(gv_NbMMSMelody, 1);
  struct Case {
    u16 index;
    u8 cls;
  };
  // Class 1 is a box melody short enough for EMS, 20 bytes here; class 0 is one too long, 1000
  // bytes; class 2 is a folder sound. Exactly one of the three questions may be answered yes for
  // each position.
  for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 2}}) {
    gv_MboxMelIndex = c.index;
    for (u8 k = 0; k < 3; ++k) EXPECT_EQ(If(IF_MBOX_EMS_SOUND, k), k == c.cls) << c.index << " class " << int(k);
  }
  gv_MboxMelIndex = 2;
  Task(TASK_MBOX_PROPERTY_SCREEN, 0, MBOX_PROP_MELODY);
  EXPECT_STREQ(gs_MboxProperty.a_String[1], "song.mid") << "past the box's melodies: the folder's";
  EXPECT_FALSE(If(IF_MBOX_EMPTY_MEL));
  EXPECT_STREQ(gv_MMSSoundFileName, "song.mid");
  EXPECT_FALSE(If(IF_MBOX_CHECK_SOUND_USED));
  EXPECT_FALSE(If(IF_MBOX_DELETED_ALL_SOUND)) << "user melodies exist";
  gv_selected_line = 0;
  Task(TASK_MBOX_MMSSOUND_USED_AS_RINGTONE);
  // A folder sound has no melody number, so the index stays 0 and the file name identifies the
  // ring tone.
  EXPECT_EQ(Mbox_ReadRingtoneIndex(1), 0);
  EXPECT_TRUE(If(IF_MBOX_CHECK_SOUND_USED));
  EXPECT_EQ(gv_MelodyIndex, 1);
  EXPECT_EQ(Mbox_IsUseAsRingtone(), 2);
  gv_MboxMelIndex = 0;
  EXPECT_TRUE(If(IF_MBOX_GET_NB_MELODY));
  EXPECT_EQ(gv_MboxMelIndex, 2) << "the list opens on the ring tone";
  // A downloaded sound renamed keeps its extension; the check sees it.
  Type("tune");
  Task(TASK_MBOX_MMSSOUND_CHECK_FILE_EXIST);
  EXPECT_EQ(gv_flagCheckAmrFileExist, 0);
  Task(TASK_MBOX_MMSSOUND_RENAME_FILE);
  EXPECT_STREQ(gv_MMSSoundFileName, "tune.mid");
  Task(TASK_MBOX_MMSSOUND_CHECK_FILE_EXIST);
  EXPECT_EQ(gv_flagCheckAmrFileExist, 1);
  // The ring tone is set again after the rename, so that it refers to "tune.mid"; the delete that
  // follows then has to spare that file and remove the new "extra.mid".
  Task(TASK_MBOX_MMSSOUND_USED_AS_RINGTONE);
  FolderFile(DIR_MMS_MMSSOUND, "extra.mid", {1, 2, 3, 4, 5, 6});
  // Everything but the ring tone goes.
  Task(TASK_MBOX_DELETE_ALL_MYSOUND);
  EXPECT_EQ(gv_NbMelody, 0);
  EXPECT_EQ(gv_NbMMSMelody, 1);
  gv_MboxMelIndex = 0;
  // The question has to be asked before the name is compared, because asking it brings
  // gv_MMSSoundFileName up to date. The && guarantees that order.
  EXPECT_TRUE(If(IF_MBOX_EMPTY_MEL) == false && std::strcmp(gv_MMSSoundFileName, "tune.mid") == 0);
  EXPECT_FALSE(If(IF_MBOX_DELETED_ALL_SOUND)) << "the one left is the ring tone";
  Task(TASK_MBOX_DELETE_ALL_SOUND);
  EXPECT_EQ(gv_NbMMSMelody, 1);
  EXPECT_EQ(gv_MelodyDeleteAllFlag, 1);
}

// The media memory status from the multimedia side's record: twelve lines,
// the box's own slot files counted with the downloaded folder's, the free
// space taken by what is written; scrolled a line at a time.
TEST_F(Mbox, TheMemoryStatusCountsTheFoldersAndTheFreeSpace) {
  SaveStill("sun");  // a 73-byte slot file: record, bitmap and the new slot's byte
  FolderFile(DIR_MMS_MMSIMAGE, "photo.jpg", std::vector<u8>(3000, 1));
  Task(TASK_MBOX_MEM_STATUS);
  // A reference, so the checks after each later task see the refreshed lines without fetching them
  // again.
  const t_MboxPropertyScreen& p = gs_MboxProperty;
  ASSERT_EQ(p.v_TotalLine, 12);
  const char* const k_Labels[] = {" Free :", " Used :", " Downloaded images :", " Downloaded sounds :", " MMS :",
                                  " Used/Total :"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(p.a_String[2 * i], k_Labels[i]);
    EXPECT_EQ(p.a_StringStatus[2 * i], MBOX_PROPERTY_HIGHLIGHT);
  }
  // The slot file's extra byte decides this: 3000 + 72 would be exactly 3072, or 3 KB, while 3073
  // rounds up to 4.
  EXPECT_STREQ(p.a_String[5], "4 KB") << "3000 + 73 bytes, rounded up";
  EXPECT_STREQ(p.a_String[7], "0 KB");
  EXPECT_STREQ(p.a_String[11], "0/30");
  // atoi stops at the blank before "KB", leaving the number alone.
  const int vl_Free = std::atoi(p.a_String[1]);
  EXPECT_GT(vl_Free, 0);
  FolderFile(DIR_MMS_MMSSOUND, "song.mid", std::vector<u8>(10240, 2));
  Task(TASK_MBOX_MEM_STATUS);
  EXPECT_STREQ(p.a_String[7], "10 KB");
  EXPECT_LE(std::atoi(p.a_String[1]), vl_Free - 10) << "the sound's 10 KB come off the free space";
  // At least the 4 KB of pictures and the 10 KB of sounds.
  EXPECT_GE(std::atoi(p.a_String[3]), 14);
  Task(TASK_MBOX_MEM_STATUS, SMS_MEDIA_VOL_DOWN);
  EXPECT_EQ(p.v_CurrentLine, 1) << "a line down";
  EXPECT_STREQ(p.a_String[7], "10 KB") << "a scroll keeps the figures";
}

// Delete all's sound check reads the mark of the shown check-box list's
// current row.
TEST_F(Mbox, TheSoundCheckReadsTheCurrentRowsMark) {
  u8 al_Marks[2] = {0, 1};
  // The list is a global and is about to point at marks on this function's stack, so the saved
  // copy must be put back before returning or the pointer would be left dangling.
  const LongList_t vl_Saved = DspLongList;
  DspLongList.LongListType = LONGLIST_MBOX_MELODY;
  DspLongList.LongListForm = LONGLIST_FORM_CHECKBOX;
  DspLongList.checkState = al_Marks;
  DspLongList.nbList = 2;
  struct Case {
    u8 form;
    u16 row;
    u8 flag;
  };
  // Row 1 is marked and gives 2, row 0 is not and gives 0. In a list without check boxes the mark
  // is ignored, so the same row 1 gives 0.
  for (const Case c : {Case{LONGLIST_FORM_CHECKBOX, 1, 2}, Case{LONGLIST_FORM_CHECKBOX, 0, 0},
                       Case{LONGLIST_FORM_NORMAL, 1, 0}}) {
    // Starts from 3, a value none of the cases expects, so a task that failed to write the flag
    // would be noticed.
    Flag_DeleteAll = 3;
    DspLongList.LongListForm = c.form;
    DspLongList.CurList = c.row;
    Task(TASK_MBOX_DELETE_SOUND_CHECK);
    EXPECT_EQ(Flag_DeleteAll, c.flag) << "row " << c.row << " form " << int(c.form);
    EXPECT_EQ(If(IF_MBOX_DELETEALL_NOCHECK), c.flag == 0);
  }
  DspLongList = vl_Saved;
}

// The objects taken out of the message read: stepping passes over kinds
// 8 and 9, a picture is shown centred with "Select content" and its place
// among the extractable objects, a melody refuses to be shown and plays
// (again at each level change, not past the bounds), an animation gives
// each frame and a record whose frames exceed its data shows nothing.
TEST_F(Mbox, ExtractedObjectsAreShownAndTheirMelodyPlayed) {
  // Static, because the objects hold pointers to these bytes and the global list outlives the
  // test.
  static const u8 k_Kinds[] = {SMS_MEDIA_PICTURE, SMS_MEDIA_SKIP_1, SMS_MEDIA_MELODY, SMS_MEDIA_NONE};
  gv_ExtractAllMedia.v_Count = 4;
  for (u8 i = 0; i < 4; ++i) gv_ExtractAllMedia.a_Object[i] = {&k_Kinds[i], 1};
  // Starting from the last object, stepping on wraps round to object 0, the picture.
  gv_ExtractedObjectCurrentIndex = 3;
  Task(TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX);
  ASSERT_EQ(ObjectType, SMS_MEDIA_PICTURE);
  // A 16 x 16 picture at one bit a pixel is 32 bytes. Just the leftmost pixel is set, 0x80 in the
  // message and 0x01 for the display, so the bits within a byte are reversed.
  u8 pic[32] = {0x80};
  ASSERT_TRUE(TestExtractPicture(16, 16, pic, sizeof pic));
  g_Graphics.clear(), g_Shown = {};
  Task(TASK_MBOX_DISP_IMAGE);
  const Drawn d = DrawnFrom(TestExtractedData(), 4 * 32 * 32);
  EXPECT_EQ(d.x, 64 - 8);
  EXPECT_EQ(d.y, 63 - 8);
  ASSERT_EQ(d.graphic, TestExtractedData());
  EXPECT_EQ(d.graphic[0], 0x01) << "the display's one-bit form";
  EXPECT_EQ(g_Shown.title, "Select content");
  EXPECT_EQ(g_Shown.counter, "1/2") << "kinds 0, 8 and 9 are not counted";
  EXPECT_EQ(g_Shown.report, "");

  Task(TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX);
  ASSERT_EQ(ObjectType, SMS_MEDIA_MELODY);
  // Stepping passed over the object at index 1 and reached index 2, but the real index counts
  // extractable objects and is 1.
  EXPECT_EQ(gv_ExtractedObjectRealIndex, 1);
  Task(TASK_MBOX_DISP_IMAGE);
  EXPECT_EQ(g_Shown.report, "Not supported content");
  static const u8 k_Tune[] = "BEGIN:IMELODY\r\nBEAT:120\r\nMELODY:c2d2e2\r\nEND:IMELODY\r\n";
  // The size leaves out the literal's closing zero, which is not part of the melody.
  ASSERT_TRUE(TestExtractMelody(2, k_Tune, sizeof k_Tune - 1));
  gv_ExtractedMelodyLevel = 4;
  g_Melodies.clear();
  Task(TASK_SMS_EXTRACT_PLAY_MELODY);
  Task(TASK_SMS_EXTRACT_MEDIA_VOL, SMS_MEDIA_VOL_UP);
  Task(TASK_SMS_EXTRACT_MEDIA_VOL, SMS_MEDIA_VOL_UP);  // at 5 already: no new start
  Task(TASK_SMS_EXTRACT_MEDIA_VOL, SMS_MEDIA_VOL_DOWN);
  // Started at 4, raised to 5, not started again at the upper bound, then lowered to 4: three
  // starts from four tasks.
  ASSERT_EQ(g_Melodies.size(), 3u);
  const u8 k_Levels[] = {4, 5, 4};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_Melodies[i].id, 106);
    EXPECT_EQ(g_Melodies[i].level, k_Levels[i]) << i;
  }
  Task(TASK_MBOX_PLAY_MELODY);
  EXPECT_EQ(g_Melodies.size(), 4u) << "the extracted melody at the ring level";
  // A predefined sound's reference is not an iMelody: nothing played.
  static const u8 k_Ref[] = {3, 0};
  ASSERT_TRUE(TestExtractMelody(3, k_Ref, sizeof k_Ref));
  Task(TASK_SMS_EXTRACT_PLAY_MELODY);
  Task(TASK_MBOX_PLAY_MELODY);
  EXPECT_EQ(g_Melodies.size(), 4u);

  u8 ani[4 * 32];
  for (u8 f = 0; f < 4; ++f) std::memset(ani + 32 * f, 0x11 * (f + 1), 32);
  ASSERT_TRUE(TestExtractAnimation(16, 16, 4, 300, ani, sizeof ani));
  t_MboxView v{};
  ASSERT_TRUE(Mbox_DisplayExtractImage(6, 0, 1, &v));
  EXPECT_EQ(v.x, 64 - 8);
  EXPECT_EQ(v.y, 65 - 8) << "an animation at its own place";
  // Frame 6 wraps to 6 % 4 = 2, which begins 2 x 32 = 64 bytes into the data.
  EXPECT_EQ(g_Drawn.graphic, TestExtractedData() + 2 * 32) << "frame 6 of 4 is frame 2";
  // The record now claims 200 frames of 32 bytes, 6400 in all, against the 128 bytes extracted, so
  // even frame 0 must be refused.
  TestSetExtractedFrames(200);
  g_Drawn = {}, g_Graphics.clear();
  EXPECT_FALSE(Mbox_DisplayExtractImage(0, 0, 1, &v));
  EXPECT_EQ(DrawnFrom(TestExtractedData(), 4 * 32 * 32).graphic, nullptr);
  EXPECT_EQ(g_Drawn.fills, 1) << "the area is cleared all the same";
}

// The user's EMS pictures and animations stepped through the box's viewer,
// the melodies listed and the current one played at the ring volume, and
// the list of the box's items to overwrite with their names.
TEST_F(Mbox, TheUsersEmsObjectsAreShownListedAndOffered) {
  SaveStill("sun");
  SaveStill("");
  static u8 anim[4 * 8];
  const t_MboxNewImage a{60, 61, 8, 8, 8, 4, 1, 1, 200, anim, sizeof anim};
  u8 s = MBOX_SLOT_EMPTY;
  ASSERT_TRUE(mbox_SaveNewImage(a, "run", &s));
  const u8 m1 = SaveMelody("bell");
  const u8 m2 = SaveMelody("");
  SaveMelody("long", 1000);  // too long for a message
  // Rebuilds the three subsets from the current box contents; the 1000-byte melody stays in the
  // box but not in the EMS list.
  Mbox_SortEmsPicture(), Mbox_SortEmsAnimation(), Mbox_SortEmsMelody();
  ASSERT_EQ(NbEmsPicture, 2);
  ASSERT_EQ(NbEmsAnimation, 1);
  ASSERT_EQ(NbEmsMelody, 2);
  struct Step {
    u16 code, way;
    const char *title, *counter;
  };
  // Way 0 shows the current picture, 2 and 1 move and wrap. The animation has a list and position
  // of its own, so a step in a list of one stays at "1/1".
  const Step k_Steps[] = {{TASK_SMS_DISP_MY_PICTURE, 0, "sun.bmp", "1/2"},
                          {TASK_SMS_DISP_MY_PICTURE, 2, "No name", "2/2"},
                          {TASK_SMS_DISP_MY_PICTURE, 1, "sun.bmp", "1/2"},
                          {TASK_SMS_DISP_MY_ANIMATION, 1, "run.bmp", "1/1"}};
  for (const Step& k : k_Steps) {
    g_Shown = {};
    Task(k.code, k.way);
    EXPECT_EQ(g_Shown.title, k.title) << k.code << " " << k.way;
    EXPECT_EQ(g_Shown.counter, k.counter) << k.code << " " << k.way;
  }
  SetRingtone(0, 0);
  u8* p = hfd2_30ReadBlockNameInRamImage(0x0F01);
  p[1] = static_cast<u8>(3 << 1);  // ring volume 3 (bits 17-19)
  g_Melodies.clear();
  Task(TASK_SMS_PLAY_MY_MELODY, 0);
  // The sign > marks the current melody, and the step moves it to the next line. Each task also
  // starts the marked melody, by its slot plus 6.
  EXPECT_STREQ(gv_MboxScreenText, ">bell\n No name\n");
  Task(TASK_SMS_PLAY_MY_MELODY, 2);
  EXPECT_STREQ(gv_MboxScreenText, " bell\n>No name\n");
  ASSERT_EQ(g_Melodies.size(), 2u);
  EXPECT_EQ(g_Melodies[0].id, m1 + 6);
  EXPECT_EQ(g_Melodies[1].id, m2 + 6);
  EXPECT_EQ(g_Melodies[1].level, 3);

  ObjectType = SMS_MEDIA_MELODY;
  Task(TASK_SMS_CRETE_LIST, KCP_LISTINDEX_NUMBER);
  // The list to overwrite offers each melody in the box, the one too long for EMS included, so it
  // has three entries and not two.
  ASSERT_EQ(DspList.NumberOfList, 3);
  EXPECT_STREQ(DspList.pList[1].pText, "No name");
  EXPECT_STREQ(DspList.pList[2].pText, "long");
  // The entries are released before the same DspList is filled again for the pictures.
  List_Destroy(&DspList);
  ObjectType = SMS_MEDIA_PICTURE;
  Task(TASK_SMS_CRETE_LIST, KCP_LISTINDEX_NUMBER);
  ASSERT_EQ(DspList.NumberOfList, 3);
  EXPECT_STREQ(DspList.pList[0].pText, "sun");
  EXPECT_STREQ(DspList.pList[2].pText, "run");
  List_Destroy(&DspList);
}

}  // namespace
