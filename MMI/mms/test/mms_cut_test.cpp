// Addresses, pictures and sounds collected from a received message: the
// collections' limits and duplicates, names made safe and given their
// extensions, sound types by their data, saves into their folders with the
// file helpers' results, the play toggle and the release of every block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mmscodecs.h"
#include "mmscut.h"
#include "mmsdal.h"
#include "mmshook.h"
#include "rtkmsgtest.h"
#include "rtkpool.h"
#include "tfsapp.h"

// Feeds addresses, pictures and sounds into the global collections gs_CutAddress and gs_CutMedia
// and checks what is kept, under which name, and what saving or playing does with it. The
// fixture's Text, Picture and Sound helpers widen plain strings and call the add functions; a test
// then picks an item through v_CurrentIndex and calls a save or play function. The file and melody
// functions are replaced by ones that record their calls, with g_CreateResult as the answer to a
// file creation. The fixture compares the free blocks of a kernel pool before and after a test.
extern std::vector<std::string> g_Traces;

namespace {
struct Created {
  u8 folder;
  std::u16string name;
  std::string data;
};
std::vector<Created> g_Created;
std::vector<std::pair<u8, u32>> g_Attr;
TFS_ERROR g_CreateResult = TFS_SUCCESS;
std::vector<u8> g_Played;
}  // namespace

// Copies name and data, so the record does not depend on the caller's buffers, and notes the call
// even when it returns a failure: a failed save still leaves an entry in g_Created.
TFS_ERROR mmscommon0_0TFSCreateFile(u8 vp_Id, const u16* pp_Name, const void* pp_Data, s32 vp_Size) {
  g_Created.push_back({vp_Id, reinterpret_cast<const char16_t*>(pp_Name),
                       std::string(static_cast<const char*>(pp_Data), static_cast<size_t>(vp_Size))});
  return g_CreateResult;
}
TFS_ERROR mmscommon0_50TFSSetFileAttr(u8 vp_Id, const u16*, u32 vp_Flags) {
  g_Attr.push_back({vp_Id, vp_Flags});
  return TFS_SUCCESS;
}
// Play notes its sender and stop notes 0 in the same list, so the order of the two can be checked.
void mmsmedia3_PlaySmafMelody(u8 vp_Sender, const u8*, u32, u8) { g_Played.push_back(vp_Sender); }
void hmel1_21SendStopMessage(u8, u8) { g_Played.push_back(0); }

namespace {

// Widens byte by byte, which is right for ASCII text only.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// The pointer lasts as long as the string. With a temporary, as in P(U(name)), that is until the
// end of the full expression, which covers the call it is passed to.
const UCS2* P(const std::u16string& s) { return reinterpret_cast<const UCS2*>(s.c_str()); }

class Cut : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    gs_CutAddress = {};
    gs_CutMedia = {};
    g_Traces.clear();
    g_Created.clear();
    g_Attr.clear();
    g_Played.clear();
    g_CreateResult = TFS_SUCCESS;
    // Taken before a test adds anything, as the figure TearDown compares with.
    v_Free = Rtk50_13AvailableDynPoolSize(26);
  }
  void TearDown() override {
    // Release comes first, then the count: a block the release forgets shows as a lower number of
    // free ones.
    mms3_66ExtractableMediaMemoryFree();
    EXPECT_EQ(Rtk50_13AvailableDynPoolSize(26), v_Free) << "blocks left";
  }
  static bool Text(u8 kind, const std::string& s) {
    const std::u16string u = U(s);
    return mms3_10_2ExtractTextObject(kind, P(u), static_cast<u16>(u.size()));
  }
  static bool Picture(const std::string& name, const std::string& data, Q7_E_OBJECT_TYPE t = EMtMimeJpeg) {
    return mms3_10_3AddCutPicture(t, P(U(name)), reinterpret_cast<const u8*>(data.data()),
                                  static_cast<u32>(data.size()), false);
  }
  static bool Sound(const std::string& name, const std::string& data, Q7_E_OBJECT_TYPE t, bool drm = false) {
    return mms3_10_4AddCutSound(t, P(U(name)), reinterpret_cast<const u8*>(data.data()), static_cast<u32>(data.size()),
                                drm);
  }
  u32 v_Free = 0;
};

TEST_F(Cut, NumbersMailsAndUrlsFromTheText) {
  // The rows depend on their order, since a repeated entry is refused. The first URL is cut at the
  // space and its scheme put in small letters while the host keeps its capitals, which is why the
  // next row counts as the same.
  struct Case {
    u8 kind;
    const char* text;
    bool kept;
  } cases[] = {
      {MMS_TEXT_NUMBER, "12", false},          // two digits
      {MMS_TEXT_NUMBER, "+1", true},           // "+" always
      {MMS_TEXT_NUMBER, "1-2", false},         // three characters, two digits
      {MMS_TEXT_NUMBER, "0612345678", true},
      {MMS_TEXT_NUMBER, "0612345678", false},  // the same again
      {MMS_TEXT_EMAIL, "  a@b.example", true},
      {MMS_TEXT_EMAIL, "a@b.example", false},
      {MMS_TEXT_URL, "HTTP://Www.Example.com/x y", true},
      {MMS_TEXT_URL, "http://Www.Example.com/x", false},  // the same URL twice: once
      {MMS_TEXT_URL, "go to wap.example.org", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.kind, c.text), c.kept) << c.text;
  EXPECT_EQ(gs_CutAddress.v_NumberOfENumber, 2);
  EXPECT_STREQ(gs_CutAddress.a_ENumber[0], "+1");
  EXPECT_STREQ(gs_CutAddress.a_EMail[0], "a@b.example");
  EXPECT_EQ(gs_CutAddress.v_NumberOfEUrl, 2);
  EXPECT_STREQ(gs_CutAddress.a_EUrl[0], "http://Www.Example.com/x");
}

TEST_F(Cut, SendersByKindAndTenOfEach) {
  EXPECT_TRUE(mms3_10_6AddCutAddress("+33612345678"));
  EXPECT_TRUE(mms3_10_6AddCutAddress("x@y.zz"));
  EXPECT_TRUE(mms3_10_6AddCutAddress("Operator"));
  EXPECT_EQ(gs_CutAddress.v_NumberOfENumber, 1);
  EXPECT_EQ(gs_CutAddress.v_NumberOfEMail, 1);
  // A sender that is neither a number nor a mail address is kept with the URLs.
  EXPECT_EQ(gs_CutAddress.v_NumberOfEUrl, 1);
  // The sender above holds the first place, so +100 to +108 fill the other nine and the last three
  // of the twelve are refused.
  for (int i = 0; i < 12; ++i) Text(MMS_TEXT_NUMBER, "+" + std::to_string(100 + i));
  EXPECT_EQ(gs_CutAddress.v_NumberOfENumber, 10);
  EXPECT_STREQ(gs_CutAddress.a_ENumber[9], "+108");
  EXPECT_NE(std::find(g_Traces.begin(), g_Traces.end(), "Max address number is exceeded !!!"), g_Traces.end());
  // Long texts are cut to their entry.
  EXPECT_TRUE(Text(MMS_TEXT_EMAIL, std::string(80, 'm') + "@x.y"));
  // The text had 84 characters, of which 51 remain.
  EXPECT_EQ(std::strlen(gs_CutAddress.a_EMail[1]), 51u);
}

TEST_F(Cut, PicturesKeepTheFirstTenWithSafeNames) {
  for (int i = 0; i < 11; ++i) Picture("p" + std::to_string(i), std::string(100 + i, 'x'));
  EXPECT_EQ(gs_CutMedia.v_NumberOfPicture, 10);
  EXPECT_STREQ(gs_CutMedia.a_PictureName[0], "p0.jpg");
  mms3_66ExtractableMediaMemoryFree();

  // Separators and parent steps are taken out of a name and an empty one becomes file. The single
  // letter after the dot in x.y does not count as an extension, so the one of the type is added.
  struct Case {
    const char* name;
    const char* stored;
    Q7_E_OBJECT_TYPE type;
  } cases[] = {
      {"../../etc/passwd", "etcpasswd.jpg", EMtMimeJpeg},
      {"a\\b.gif", "ab.gif", EMtMimeGif},
      {"photo.png", "photo.png", EMtMimePng},
      {"", "file.png", EMtMimePng},
      {"x.y", "x.y.gif", EMtMimeGif},  // no extension of 3 to 5 characters
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Picture(c.name, std::string(c.name) + "-data", c.type)) << c.name;
    EXPECT_STREQ(gs_CutMedia.a_PictureName[gs_CutMedia.v_NumberOfPicture - 1], c.stored);
  }
  // A name too long for the field keeps its extension within 43 bytes.
  ASSERT_TRUE(Picture(std::string(60, 'n'), "long"));
  const char* n = gs_CutMedia.a_PictureName[gs_CutMedia.v_NumberOfPicture - 1];
  EXPECT_EQ(std::strlen(n), 43u);
  // 43 less the four characters of .jpg is 39: the name part is shortened and the extension stays
  // whole.
  EXPECT_STREQ(n + 39, ".jpg");
}

TEST_F(Cut, PicturesWithoutDataOrSeenBeforeAreDropped) {
  EXPECT_TRUE(Picture("a.jpg", "data"));
  EXPECT_FALSE(Picture("a.jpg", "DATA"));  // same name and size
  EXPECT_FALSE(Picture("b.jpg", ""));
  EXPECT_TRUE(Picture("a.jpg", "longer data"));
  EXPECT_EQ(gs_CutMedia.v_NumberOfPicture, 2);
  // Refused pictures take no place, so the fourth call lands at index 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(gs_CutMedia.p_PictureData[1]), 11), "longer data");
}

TEST_F(Cut, SoundTypesFollowTheirDataAndSavesGoToTheirFolders) {
  // The data starts with MMMD, so the declared MIDI type and the .mid ending both give way to SMAF
  // and .mmf.
  ASSERT_TRUE(Sound("tune.mid", "MMMD-smaf-data", EMtMimeMidi));
  EXPECT_EQ(gs_CutMedia.a_SoundObjectType[0], EMtSMAF);
  EXPECT_STREQ(gs_CutMedia.a_SoundName[0], "tune.mmf");
  ASSERT_TRUE(Sound("voice", "#!AMR\nframes", EMtMimeAmr, true));
  EXPECT_STREQ(gs_CutMedia.a_SoundName[1], "voice.amr");
  ASSERT_TRUE(Sound("song.mid", "MThd-midi-data", EMtMimeMidi));
  ASSERT_TRUE(Sound("x.mid", "unknown bytes", EMtMimeAmr));  // unknown data: the name decides
  EXPECT_EQ(gs_CutMedia.a_SoundObjectType[3], EMtMimeMidi);

  gs_CutMedia.v_CurrentIndex = 1;
  mms3_70ExtractableMediaSaveSound();
  ASSERT_EQ(g_Created.size(), 1u);
  EXPECT_EQ(g_Created[0].folder, DIR_MMS_VOICE);
  EXPECT_EQ(g_Created[0].name, u"voice.amr");
  EXPECT_EQ(g_Created[0].data, "#!AMR\nframes");
  EXPECT_EQ(g_Attr, (std::vector<std::pair<u8, u32>>{{DIR_MMS_VOICE, 0x1000}}));  // DRM
  gs_CutMedia.v_CurrentIndex = 2;
  // The replacement name is stripped like a received one, so ../mine.mid is stored as mine.mid.
  // The flag is dropped after the save even though the creation fails here, and so cannot rename
  // the next item.
  gs_CutMedia.v_IsChangedName = true;
  std::strcpy(gs_CutMedia.a_ChangedName, "../mine.mid");
  g_CreateResult = TFS_MEMORY_FULL;
  mms3_70ExtractableMediaSaveSound();
  EXPECT_EQ(g_Created[1].folder, DIR_MMS_MMSSOUND);
  EXPECT_EQ(g_Created[1].name, u"mine.mid");
  EXPECT_EQ(gs_CutMedia.v_SavedResult, TFS_MEMORY_FULL);
  EXPECT_FALSE(gs_CutMedia.v_IsChangedName);
  // Still the one attribute call from the first save: this sound has no DRM mark and its file was
  // not created.
  EXPECT_EQ(g_Attr.size(), 1u);

  Picture("pic", "picture-bytes");
  gs_CutMedia.v_CurrentIndex = 0;
  g_CreateResult = TFS_SUCCESS;
  mms3_69ExtractableMediaSavePicture();
  EXPECT_EQ(g_Created.back().folder, DIR_MMS_MMSIMAGE);
  EXPECT_EQ(g_Created.back().name, u"pic.jpg");
  EXPECT_EQ(gs_CutMedia.v_SavedResult, TFS_SUCCESS);
  gs_CutMedia.v_CurrentIndex = 5;  // no such picture
  mms3_69ExtractableMediaSavePicture();
  EXPECT_EQ(gs_CutMedia.v_SavedResult, TFS_NOT_FOUND);
}

TEST_F(Cut, MidiPlaysAndStopsInTurn) {
  ASSERT_TRUE(Sound("song.mid", "MThd-midi-data", EMtMimeMidi));
  ASSERT_TRUE(Sound("v.amr", "#!AMR\nframes", EMtMimeAmr));
  gs_CutMedia.v_CurrentIndex = 0;
  mms3_71ExtractableMediaPlaySound();
  mms3_71ExtractableMediaPlaySound();
  EXPECT_EQ(g_Played, (std::vector<u8>{PROCESS_MMI, 0}));
  gs_CutMedia.v_CurrentIndex = 1;  // AMR is not played
  mms3_71ExtractableMediaPlaySound();
  EXPECT_EQ(g_Played.size(), 2u);
}

TEST_F(Cut, SoundsTheDriverCannotPlayAreMarked) {
  // The length 14 is given because the header contains zero bytes, at which a plain string would
  // end. After MThd come a 4-byte length of 6, then format, track count and division in two bytes
  // each, high byte first; the first three strings have the formats 0, 1 and 2.
  const std::string k_Smf0 = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
  const std::string k_Smf1 = std::string("MThd\0\0\0\6\0\1\0\2\0\x60", 14);
  const std::string k_Smf2 = std::string("MThd\0\0\0\6\0\2\0\1\0\x60", 14);
  // Declares 64 header bytes where 6 follow.
  const std::string k_Long = std::string("MThd\0\0\0\x40\0\0\0\1\0\x60", 14);  // header past the data
  // Formats 0 and 1 can be played, format 2 and damaged MIDI headers cannot. AMR, iMelody and
  // unrecognised bytes get 1, so in this table the answer 0 is limited to data starting with MThd
  // or MMMD.
  const struct {
    std::string data;
    u8 can;
  } k_Cases[] = {{k_Smf0, 1},       {k_Smf1, 1},           {k_Smf2, 0}, {k_Long, 0}, {"MThd-cut", 0},
                 {"MMMD-smaf", 0},  {"#!AMR\nframes", 1}, {"BEGIN:IMELODY\n", 1}, {"plain bytes", 1}};
  for (const auto& c : k_Cases)
    EXPECT_EQ(mms3_215CheckSoundCanPlay(reinterpret_cast<const u8*>(c.data.data()), static_cast<u32>(c.data.size())),
              c.can)
        << c.data;
  // Adding a sound records the answer for its screen.
  ASSERT_TRUE(Sound("a.mid", k_Smf2, EMtMimeMidi));
  EXPECT_EQ(gv_MmsSoundPolyCheck, 0);
  ASSERT_TRUE(Sound("b.mid", k_Smf1, EMtMimeMidi));
  EXPECT_EQ(gv_MmsSoundPolyCheck, 1);
}

// Each codec refuses another type's release, so a wrong dispatch shows.
TEST(MmsCutHelpers, CodecDataReleasedByImageOrObjectType) {
  // Nothing held is no error for these types, while the unlisted type 77 below is refused even
  // with a null pointer.
  for (u16 t : {0, 1, 2, 3, 4, 8, 9, 23, 24, 201}) {
    void* pl_Held = nullptr;
    EXPECT_EQ(mmsdal5_5ImageDeallocate(&pl_Held, t), V3_ENoError) << t;
  }
  void* pl_Held = nullptr;
  EXPECT_EQ(mmsdal5_5ImageDeallocate(&pl_Held, 77), V3_ENotSupported);
  pl_Held = CODEC_PROGRESSIVE_MARKER;  // the held progressive JPEG (none decoded)
  EXPECT_EQ(mmsdal5_5ImageDeallocate(&pl_Held, MMS_IMAGE_TYPE_JPG), V3_ENoError);
  EXPECT_EQ(pl_Held, nullptr);
  gp_ImageCodecInfo = CODEC_PROGRESSIVE_MARKER;
  // Set beforehand, so the call has to clear the animation flag although the type it is given is
  // JPEG.
  AniGifPlay = true;
  mms3_121ImageCodecDealloc(EMtMimeJpeg);
  EXPECT_EQ(gp_ImageCodecInfo, nullptr);
  EXPECT_FALSE(AniGifPlay);
}

TEST(MmsCutHelpers, ClassesFoldersAndTexts) {
  struct Case {
    u16 type;
    u8 cls;
  } cases[] = {{8, 0}, {9, 0}, {23, 0}, {24, 0}, {201, 0}, {11, 1}, {6, 3}, {10, 3}, {12, 3}, {21, 3}, {400, 3},
               {401, 3}, {17, 4}, {0, 4}};
  for (const Case& c : cases) EXPECT_EQ(mms3_206MmsGetCutMediaType(c.type), c.cls) << c.type;
  // A selection without an id of its own, here 7, gives 15 like selection 0.
  for (auto [sel, id] : {std::pair{0, 15}, {1, 18}, {2, 5}, {7, 15}}) {
    mms3_102gv_ApplicationId_Sound(static_cast<u8>(sel));
    EXPECT_EQ(gv_ApplicationIdSound, id);
  }
  char t[64] = " \r\n abc ";
  mms3_214CutSpaceInString(t);
  // Blanks and line ends go from the front only; the space after abc stays.
  EXPECT_STREQ(t, "abc ");
  // The text is replaced in place by its link, which ends before the bar. Without a link, as in
  // the next text, it stays unchanged.
  char u[64] = "see www.example.com/a|b";
  mms3_10_1ExtractUrl(u);
  EXPECT_STREQ(u, "see www.example.com/a");
  char v[64] = "no link here";
  mms3_10_1ExtractUrl(v);
  EXPECT_STREQ(v, "no link here");
}

}  // namespace
