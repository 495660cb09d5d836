// The settings tasks over the media box, the phonebook and the message
// alerts: the ring tone of a line from a box melody or a sound file, the
// sound-file, ringer, line and input-language lists, the wallpaper from the
// image list with the user wallpaper's memory, the media conditions and the
// SMS and MMS alert choices. The sounds folder is a list of names here.
#include <cstring>
#include <string>
#include <vector>

#include "dirint.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "look.h"
#include "mbox.h"
#include "mmscommon.h"
#include "setint.h"
#include "settest.h"
#include "settext.h"
#include "sms.h"
#include "sms7media.h"
#include "tfsapp.h"

using namespace settest;

extern u16 gv_MboxFolderFrames;

namespace {
std::vector<std::string> g_Sounds;
int g_WallpaperFreed;
bool g_MemoryFull;
}  // namespace

// ---- the sounds folder and the user wallpaper's file

TFS_ERROR mmscommon0_32TFSReadDir(u8, u8) { return TFS_SUCCESS; }
u32 mmscommon0_42TFSGetNumOfFiles(u8 vp_Id) { return vp_Id == DIR_MMS_MMSSOUND ? g_Sounds.size() : 0; }
TFS_ERROR mmscommon0_35TFSGetAsciiFileName(u8 vp_Id, u32 vp_Index, char* pp_Name) {
  if (vp_Id != DIR_MMS_MMSSOUND || vp_Index >= g_Sounds.size()) return TFS_NOT_FOUND;
  std::strcpy(pp_Name, g_Sounds[vp_Index].c_str());
  return TFS_SUCCESS;
}
bool mmscommon0_45TFSSearchIndex(u8, const char* pp_Name, u32* pp_Index) {
  for (u32 i = 0; i < g_Sounds.size(); ++i)
    if (g_Sounds[i] == pp_Name) return *pp_Index = i, true;
  return false;
}
bool Mbox_UserWallpaper_PwrOn_UsedMemoryFree(u8 vp_FileId) {
  EXPECT_EQ(vp_FileId, FM_FN_USER_WALLPAPER);
  ++g_WallpaperFreed;
  return true;
}
bool Mbox_IsUserWallpaper_PwrOn_AvailableMemoryFull(u8 vp_FileId) {
  EXPECT_EQ(vp_FileId, FM_FN_USER_WALLPAPER);
  return g_MemoryFull;
}

namespace {

class MediaTest : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    g_Blocks[MMS_BLOCK_ALERT] = Bytes(9, 0);  // the MMS settings copy 9 bytes
    g_Sounds.clear();
    g_WallpaperFreed = 0;
    g_MemoryFull = false;
    gv_NbMelody = gv_NbMMSMelody = gv_NbImage = 0;
    gv_MboxMelIndex = gv_ImageListIndex = 0;
    gv_selected_line = 1;
    gv_MMSSoundFileName[0] = 0;
  }
  static const st_LookList* List() { return static_cast<const st_LookList*>(lk3_8ReadPointer()); }
  static std::string Name(u8 vp_Line) {
    const Bytes& b = g_Blocks[0x0F01];
    const char* p = reinterpret_cast<const char*>(b.data() + (vp_Line == 2 ? 48 : 4));
    return std::string(p, strnlen(p, 44));
  }
  static u8 Ring(u8 vp_Line) { return static_cast<u8>(Word(0x0F01) >> (vp_Line == 2 ? 20 : 26) & 0x3F); }
  // The marked entries of the published list and its selection.
  static std::string Marks() {
    std::string s;
    const st_LookList* l = List();
    for (u16 i = 0; l != nullptr && i < l->v_NumberOfItems; ++i)
      s += std::string(l->v_ListItems[i].v_Marked ? "*" : "") + l->v_ListItems[i].v_ItemName + ";";
    return s;
  }
};

void Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) {
  const t_mcc m = Op(SG_SET, vp_Code, a3, a4);
  set0_5task(&m);
}
bool If(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = {MCC_IF, SG_SET, vp_Code, a3, 0, nullptr, 0};
  return set0_4if(0, &m);
}

TEST_F(MediaTest, RingToneOfTheSelectedLineFromTheMediaBox) {
  g_Sounds = {"a.mid", "b.amr"};
  gv_NbMelody = 3;
  gv_NbMMSMelody = 2;
  gv_DspMelodyList[0] = 4, gv_DspMelodyList[1] = 7, gv_DspMelodyList[2] = 1;
  struct Case {
    u8 line;
    u16 index;
    u8 ring;
    const char* name;
  } cases[] = {
      {1, 1, 7 + 6, ""},       // a box melody rings by its slot
      {2, 0, 4 + 6, ""},
      {1, 4, 0, "b.amr"},      // a folder sound by its name
      {2, 3, 0, "a.mid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << int{c.line} << " index " << c.index);
    SetWord(0x0F01, 0x3Fu << 26 | 0x3Fu << 20 | 0x1234);
    std::memset(g_Blocks[0x0F01].data() + 4, 'x', 88);
    gv_selected_line = c.line;
    gv_MboxMelIndex = c.index;
    Task(14);
    EXPECT_EQ(Ring(c.line), c.ring);
    EXPECT_EQ(Name(c.line), c.name) << "the whole field replaced";
    EXPECT_EQ(Ring(c.line == 2 ? 1 : 2), 0x3F) << "the other line kept";
    EXPECT_EQ(Name(c.line == 2 ? 1 : 2), std::string(44, 'x'));
    EXPECT_EQ(Word(0x0F01) & 0xFFFFF, 0x1234u) << "the other sound settings kept";
  }
  // Past both lists: nothing changes.
  const Bytes vl_Before = g_Blocks[0x0F01];
  gv_MboxMelIndex = 5;
  Task(14);
  EXPECT_EQ(g_Blocks[0x0F01], vl_Before);
}

TEST_F(MediaTest, SoundFileListMarksTheLinesSoundAndItsChoiceRings) {
  g_Sounds = {"one.mid", "two.IMY", "three.amr"};
  std::strcpy(reinterpret_cast<char*>(g_Blocks[0x0F01].data() + 48), "three.amr");
  gv_selected_line = 2;
  Task(61);
  EXPECT_EQ(Marks(), "one.mid;two.IMY;*three.amr;");
  EXPECT_EQ(List()->v_SelectedItem, 2);
  EXPECT_FALSE(If(57)) << "three.amr";

  // The user moves to two.IMY and chooses it.
  const_cast<st_LookList*>(List())->v_SelectedItem = 1;
  EXPECT_TRUE(If(57)) << ".imy in any case";
  SetWord(0x0F01, 9u << 20);
  Task(108, 1, 0);
  EXPECT_EQ(Name(2), "two.IMY");
  EXPECT_EQ(Ring(2), 0) << "the line rings with its file";

  // A name handed over by another screen, at most 43 characters.
  std::memset(gv_MMSSoundFileName, 'n', sizeof gv_MMSSoundFileName);
  gv_selected_line = 1;
  Task(108, 1, 1);
  EXPECT_EQ(Name(1), std::string(43, 'n'));
  EXPECT_EQ(Name(2), "two.IMY");
}

TEST_F(MediaTest, BuiltInMelodyChosenFromTheList) {
  g_Sounds = {"a.mid", "b.mid", "c.mid"};
  Task(61);
  const_cast<st_LookList*>(List())->v_SelectedItem = 2;
  Task(108, 0, SET_ITEM_LINE_MELODY);
  EXPECT_EQ(g_eep_melody, 3);
  EXPECT_EQ(*set1_0read_eeprom(SET_ITEM_LINE_MELODY), 3);
}

TEST_F(MediaTest, ListsMarkTheCurrentChoice) {
  // Ringers: the line's melody, the caller group's, the entry's.
  SetWord(0x0F01, 5u << 26);
  Task(107, 0);
  EXPECT_EQ(Marks(), "Melody 1;Melody 2;Melody 3;Melody 4;*Melody 5;Melody 6;Melody 7;Melody 8;");
  g_Blocks[0x0911][0] = 2;
  gv_DirCGID = 1;
  Task(107, 1);
  EXPECT_EQ(List()->v_SelectedItem, 1);
  gv_DirCGID = 9;  // no such group: nothing marked
  Task(107, 1);
  EXPECT_EQ(Marks().find('*'), std::string::npos);
  gv_SMPBAlertMelId = 8;
  Task(107, 2);
  EXPECT_EQ(List()->v_SelectedItem, 7);

  // Active lines: the own number's name, else "Line n"; 110 titles the menu.
  std::memset(gs_dir_OwnListBuffer, 0, sizeof gs_dir_OwnListBuffer);
  std::strcpy(gs_dir_OwnListBuffer[1].a_Name, "Office");
  gv_selected_line = 2;
  Task(109);
  EXPECT_EQ(Marks(), "Line 1;*Office;");

  // Input languages: item 18 marked, the choice written back.
  u8 v = 2;
  set1_1write_eeprom(SET_ITEM_LANGUAGE, &v);
  Task(113);
  EXPECT_EQ(Marks(), "Pinyin;CHN S Stroke;*Quick English;English;");
  const_cast<st_LookList*>(List())->v_SelectedItem = 3;
  Task(114);
  EXPECT_EQ(*set1_0read_eeprom(SET_ITEM_LANGUAGE), 3);
  Task(114, 1);
  EXPECT_EQ(*set1_0read_eeprom(SET_ITEM_LANGUAGE), 0);
}

TEST_F(MediaTest, WallpaperFromTheImageListAndTheUserWallpapersMemory) {
  gv_NbImage = 2;
  gv_DspImageList[0] = 6, gv_DspImageList[1] = 3;
  gv_ImageListIndex = 1;
  Task(70, 5);
  EXPECT_EQ(gv_wallpaper, 3 + 5) << "a box picture by its slot";
  EXPECT_EQ(g_Blocks[0x0F68][0], 3 + 5);
  EXPECT_EQ(g_WallpaperFreed, 1) << "below 50: no user wallpaper file kept";

  gv_WallpaperIndex = 2;
  Task(70, 0);
  EXPECT_EQ(g_Blocks[0x0F68][0], 2);
  EXPECT_EQ(g_WallpaperFreed, 2);
  Task(101);
  EXPECT_EQ(gv_wallpaper, 0);
  EXPECT_EQ(g_WallpaperFreed, 3);
}

TEST_F(MediaTest, FramesAndMemoryOfTheUserWallpaper) {
  for (u16 n : {u16{1}, u16{18}, u16{19}}) {
    gv_MboxFolderFrames = n;
    EXPECT_EQ(If(79, 1), n <= 18) << n;
    EXPECT_EQ(If(79, 0), n > 18) << n;
  }
  for (bool full : {false, true}) {
    g_MemoryFull = full;
    EXPECT_EQ(If(80, 1), full);
    EXPECT_EQ(If(80, 0), !full);
  }
}

TEST_F(MediaTest, MessageAlertChoicesAreStored) {
  gv_SelectedMenu = 4;  // the menu entry chosen
  // SMS: tone, type, repetition in bytes 0 to 2 of its block.
  Task(63, 1);
  Task(64, 2);
  Task(65, 1);
  EXPECT_EQ(Word(SMS_BLOCK_ALERT), 0x04020100u);
  Task(63, 0);
  EXPECT_EQ(Word(SMS_BLOCK_ALERT), 0x00020100u);
  // MMS: tone, type, repetition.
  Task(66, 1);
  Task(67, 3);
  Task(68, 1);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_TONE), 4);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_ALERT_TYPE), 3);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_REPETITION), 1);
  EXPECT_TRUE(If(10, 4)) << "the settings' own MMS tone condition reads it back";
}

}  // namespace
