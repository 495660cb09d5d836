// The MMS screens drawn into the LCD stand-in: the icon table's rows, the
// editor page (its rows, scroll bar, title and page keys; a page starting
// past its rows; a bad first item), the page keys' "Exit" and widths;
// golden pictures of the whole panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "din3gd.h"
#include "hostbus.h"
#include "hostlcd.h"
#include "lkdraw.h"
#include "look.h"
#include "lk6ctx.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lookgolden.h"
#include "mmsbox.h"
#include "mmscut.h"
#include "mmsdal.h"
#include "mmsedit.h"
#include "mmsglobals.h"
#include "pictools.h"
#include "mmsiconlist.h"
#include "mmssm.h"
#include "rtkmsgtest.h"

namespace {

// The buffer is row-major with 128 pixels to a row, so (2, 1) is element 130. Nothing checks the
// range: an x of 128 lands on the next row, not on an error.
u16& Px(int x, int y) { return dsc0_ScreenBuffer(0)[y * 128 + x]; }
void Fill(u16 c) { std::fill(dsc0_ScreenBuffer(0), dsc0_ScreenBuffer(0) + 128 * 128, c); }
// Used with SENTINEL, this tells how much of a rectangle was drawn. A result of w * h means that
// every pixel was painted, 0 that none was. For (0, 21, 124, 90) the rectangle is rows 21 to 110
// without the four columns at the right, 11,160 pixels.
int CountNot(int x, int y, int w, int h, u16 c) {
  int n = 0;
  for (int r = y; r < y + h; ++r)
    for (int k = x; k < x + w; ++k) n += Px(k, r) != c;
  return n;
}
// Searches the reports gathered since the last din3_GdClearReports, so a test that asks for the
// absence of a report has to clear them first. Code and level must match in the same report.
bool HasGd(u32 code, u8 level) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == code && din3_GdReport(i).v_Level == level) return true;
  return false;
}
// Copies the bottom 17 rows, 111 to 127, as one vector of 2,176 pixels. Two drawings can then be
// compared as a whole, including the places that neither of them painted.
std::vector<u16> Bar() {
  std::vector<u16> v;
  for (int y = 111; y < 128; ++y)
    for (int x = 0; x < 128; ++x) v.push_back(Px(x, y));
  return v;
}

// The colour that stands for "not drawn". The pixel counts rely on no screen painting with it: a
// pixel drawn in this value would count as untouched, and the checks for a fully covered area
// would fall short.
constexpr u16 SENTINEL = 0x1234;

class MmsScreen : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostlcd_Reset();
    ASSERT_TRUE(hostlcd_AttachBus());
    lcd_SetWorkingScreen(0);
    LcdPattern = 0;
    GetMenuColor();
    Fill(SENTINEL);
    // Cleared before the editor starts, so a report made by mms3_1EditStart is still there when
    // the test body begins. Tests that look for reports clear them again themselves.
    din3_GdClearReports();
    ASSERT_TRUE(mms3_1EditStart());
  }
  void TearDown() override {
    mms3_2EditStop();
    // A test may point this entry at pixels in a local vector. Those are gone by now, so the
    // pointer is dropped before another test can draw from it.
    ga_MmsDefaultPicture[MMS_PICTURE_PAGE] = nullptr;
    hostbus_Reset();
  }
};

TEST_F(MmsScreen, IconTableHasEveryRowAtItsSizeAndPlace) {
  struct Case {
    u8 first, last;
    s16 w, h, x, y;
  };
  // Each entry covers the icons first to last, both included, which share one size and place. The
  // ranges together have to reach all icons below ICON_MMS_END: a row added to the icon table
  // needs an entry here, or the count after the loop no longer agrees.
  const Case cases[] = {
      {ICON_MMS_DEFAULT_NO_IMAGE_THUMB, ICON_MMS_DEFAULT_NO_IMAGE_THUMB, 34, 34, 0, 0},
      {ICON_MMS_THUMBNAIL_CURSOR, ICON_MMS_THUMBNAIL_CURSOR, 40, 39, 0, 0},
      {ICON_MMS_EDIT_MESSAGE_OFF, ICON_MMS_EDIT_MESSAGE_ON, 30, 15, 0, 0},
      {ICON_MMS_EDIT_PICTURE_OFF, ICON_MMS_EDIT_SOUND_ON_NOT, 30, 24, 0, 0},
      {ICON_MMS_EDIT_SUBJECT_OFF, ICON_MMS_EDIT_SUBJECT_ON, 30, 15, 0, 0},
      {ICON_MMS_INBOX_NOTI_READ_HIGH, ICON_MMS_ETC_BROKEN_MSG, 21, 17, 0, 0},
      {ICON_MMS_MEMORY_STATUS_BAR_SUB, ICON_MMS_MEMORY_STATUS_BAR, 1, 17, 0, 0},
      {ICON_MMS_MEMORY_STATUS_TOTAL, ICON_MMS_MEMORY_STATUS_TOTAL, 100, 17, 8, 25},
      {ICON_MMS_RETRIEVING_PROGRESS_01, ICON_MMS_RETRIEVING_PROGRESS_02, 112, 6, 8, 88},
      {ICON_MMS_ARROW_LEFT_OFF, ICON_MMS_ARROW_LEFT_ON, 9, 15, 1, 2},
      {ICON_MMS_ARROW_RIGHT_OFF, ICON_MMS_ARROW_RIGHT_ON, 9, 15, 118, 2},
      {ICON_MMS_ATTACHMENT, ICON_MMS_ATTACHMENT, 13, 14, 12, 2},
      {ICON_MMS_RETRY, ICON_MMS_RETRY, 21, 17, 0, 0},
  };
  int rows = 0;
  std::vector<std::vector<u8>> seen;
  for (const Case& c : cases)
    for (u8 k = c.first; k <= c.last; ++k, ++rows) {
      SCOPED_TRACE(int(k));
      const IconTable_t* i = mms1_00MmsIcon(k);
      ASSERT_NE(i, nullptr);
      EXPECT_EQ(i->width, c.w);
      EXPECT_EQ(i->height, c.h);
      EXPECT_EQ(i->x, c.x);
      EXPECT_EQ(i->y, c.y);
      EXPECT_EQ(i->duration, 65535);
      ASSERT_NE(i->bitmap, nullptr);
      // These two rows are expected with a size of 1 instead of a full bitmap, so the checks of
      // byte size, version and uniqueness are skipped. They still count as rows, because the loop
      // header advances the counter even after continue.
      if (k == ICON_MMS_EDIT_PICTURE_ON_NOT || k == ICON_MMS_EDIT_SOUND_ON_NOT) {
        EXPECT_EQ(i->size, 1u);
        continue;
      }
      // Two bytes to a pixel: a 34 x 34 picture has 2,312 bytes.
      EXPECT_EQ(i->size, u32(2 * c.w * c.h));
      EXPECT_EQ(i->version, 6);
      // Each picture of its own.
      std::vector<u8> bits(i->bitmap, i->bitmap + i->size);
      // Whole byte vectors are compared, so pictures of different sizes cannot match. An icon
      // number wired to another icon's bitmap of the same size is found here, although its
      // geometry is right.
      EXPECT_EQ(std::count(seen.begin(), seen.end(), bits), 0);
      seen.push_back(bits);
    }
  EXPECT_EQ(rows, ICON_MMS_END);
  EXPECT_EQ(mms1_00MmsIcon(ICON_MMS_END), nullptr);
  // The decoding-error picture is the first row's.
  std::vector<u8> err(34 * 34 * 2);
  mms1_48GetMmsDecodingErrorImage(err.data());
  EXPECT_TRUE(std::equal(err.begin(), err.end(), mms1_00MmsIcon(0)->bitmap));
}

// The transfer's progress bar: each frame of the framework's retrieval
// animation draws the two stripe pictures by turns at (8, 88).
TEST_F(MmsScreen, RetrievalProgressAlternatesItsStripesWithTheAnimation) {
  // Compares the complete bitmap with the screen at the icon's own place and gives up at the first
  // pixel that differs. A half-drawn stripe therefore counts as not shown.
  const auto Shows = [](u8 vp_Icon) {
    const IconTable_t* i = mms1_00MmsIcon(vp_Icon);
    const auto* b = reinterpret_cast<const u16*>(i->bitmap);
    for (int y = 0; y < i->height; ++y)
      for (int x = 0; x < i->width; ++x)
        if (Px(i->x + x, i->y + y) != b[y * i->width + x]) return false;
    return true;
  };
  lk_StartAnimation(MMS_RETRIEVING_ANIMATION);
  std::vector<bool> first;
  for (int k = 0; k < 4; ++k) {
    // The display step is called directly, with no kernel run in between, so the test decides when
    // each of the four frames is drawn and does not depend on the timer's period.
    ani_timer_display(&gs_look.s_me, nullptr, 1);
    const bool a = Shows(ICON_MMS_RETRIEVING_PROGRESS_01), b = Shows(ICON_MMS_RETRIEVING_PROGRESS_02);
    // Fails when neither stripe is on the screen as well as when both seem to match.
    EXPECT_NE(a, b) << "one of the two at step " << k;
    first.push_back(a);
  }
  // Built from the first observation, so either stripe may begin. Only the strict change from step
  // to step is required: true, false, true, false or the reverse.
  EXPECT_EQ(first, (std::vector<bool>{first[0], !first[0], first[0], !first[0]}));
  // The timer started by lk_StartAnimation is still known to the kernel. It is stopped before its
  // id is cleared, since the id could not be used to find it afterwards.
  RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
  AnimationTimerId = 0;
}

// A page of three with subject, picture (its thumbnail framed), sound and
// text, the picture current.
TEST_F(MmsScreen, EditorPageDrawsItsRowsTitleAndPageKeys) {
  t_MmsEditBasePage& e = *gp_MmsEditPage;
  t_MmsEditPage& p = *e.p_Page;
  std::strcpy(e.s_Subject.a_Title, "Holiday at the sea side with friends");
  e.s_Subject.v_IsStored = true;
  p.s_Picture.v_IsStored = true;
  std::strcpy(p.s_Picture.a_Title, "beach\r\n.jpg");
  p.s_Picture.v_Size = 12000;
  p.s_Sound.v_IsStored = true;
  std::strcpy(p.s_Sound.a_Title, "tune.mid");
  p.s_Sound.v_Size = 1025;
  p.s_Message.v_IsStored = true;
  std::strcpy(p.s_Message.a_Data, "Hello\nfrom the beach");
  // Items count from 0 in the order subject, picture, sound, message, so 1 is the picture. Pages
  // count from 1: page 2 of 3 has a neighbour on both sides, which the arrow check below needs.
  e.v_CurrentItem = 1;
  e.v_CurrentPage = 2;
  e.v_TotalPage = 3;
  e.v_SizeOfMsg = 14400;
  std::vector<u8> thumb(30 * 24 * 2);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 30; ++x) {
      // A chequerboard of cells 5 wide and 4 high in two colours. At (5, 0) the sum is 1, odd, so
      // the pixel is 0x07E0; at (0, 0) it is 0x001F. The check of the thumbnail's middle accepts
      // either, so it does not depend on the exact cell.
      const u16 c = u16(((x / 5 + y / 4) % 2) != 0 ? 0x07E0 : 0x001F);
      // Pixels are stored low byte first: 0x07E0 becomes E0, 07.
      thumb[2 * (y * 30 + x)] = u8(c), thumb[2 * (y * 30 + x) + 1] = u8(c >> 8);
    }
  ga_MmsDefaultPicture[MMS_PICTURE_PAGE] = thumb.data();
  mms1_0EditScreen();

  // The rows fill the work area: subject 21-37, picture 38-65 (current),
  // sound 66-93, message 94-110, separators between them.
  EXPECT_EQ(CountNot(0, 21, 124, 90, SENTINEL), 124 * 90);
  // The dark skin shows the list's white background black.
  const u16 normal = ListNormalColor == 0xFFFF ? u16{0} : ListNormalColor;
  EXPECT_EQ(Px(120, 30), normal);
  EXPECT_EQ(Px(120, 50), ListActiveColor);
  EXPECT_EQ(Px(120, 80), normal);
  EXPECT_EQ(Px(120, 100), normal);
  // The separators lie inside the rows, not between them: 38 and 66 are the first lines of the
  // picture and sound rows, 93 is the last line of the sound row.
  for (int y : {38, 66, 93}) EXPECT_EQ(Px(120, y), ListOneLineColor) << y;
  // The thumbnail's middle shows, its edges are the row's colour.
  EXPECT_TRUE(Px(10, 48) == 0x07E0 || Px(10, 48) == 0x001F);
  EXPECT_EQ(Px(1, 40), ListActiveColor);
  EXPECT_NE(CountNot(124, 21, 4, 90, SENTINEL), 0) << "the scroll bar";
  EXPECT_NE(CountNot(0, 111, 128, 17, SENTINEL), 0) << "the page keys";
  EXPECT_EQ(Px(64, 20), TitleBottomLineColor);
  // Page 2 of 3: both arrows on.
  const IconTable_t* l = mms1_00MmsIcon(ICON_MMS_ARROW_LEFT_ON);
  // Pixel (1, 7) of a bitmap 9 pixels wide starts at byte 2 * (7 * 9 + 1) = 128, low byte first.
  // With the arrow placed at (1, 2) it has to appear at (2, 9) on the screen.
  const u16 tip = u16(l->bitmap[2 * (7 * 9 + 1)] | l->bitmap[2 * (7 * 9 + 1) + 1] << 8);
  EXPECT_EQ(Px(1 + 1, 2 + 7), tip);
  lookgolden::Expect("mms-edit-page");

  // Without a picture, sound or text: their names, the subject's name (on
  // a new screen).
  lk6_InitRestoreProc();
  Fill(SENTINEL);
  e.s_Subject = {};
  p.s_Picture = {};
  p.s_Sound = {};
  p.s_Message = {};
  e.v_CurrentItem = 0;
  e.v_CurrentPage = e.v_TotalPage = 1;
  e.v_SizeOfMsg = 424;
  mms1_0EditScreen();
  EXPECT_EQ(Px(120, 30), ListActiveColor);
  EXPECT_EQ(Px(120, 50), normal);
  lookgolden::Expect("mms-edit-empty");
}

// From item 4 no row is drawn; from 6 neither, and the bad page is reported.
TEST_F(MmsScreen, EditorPagePastItsRowsShowsOnlyBarTitleAndKeys) {
  for (u8 first : {4, 5, 6}) {
    SCOPED_TRACE(int(first));
    Fill(SENTINEL);
    din3_GdClearReports();
    gp_MmsEditPage->v_FirstItem = first;
    gp_MmsEditPage->v_CurrentItem = 4;
    mms1_0EditScreen();
    EXPECT_EQ(CountNot(0, 21, 124, 90, SENTINEL), 0);
    EXPECT_NE(CountNot(124, 21, 4, 90, SENTINEL), 0);
    EXPECT_NE(CountNot(0, 0, 128, 21, SENTINEL), 0);
    EXPECT_NE(CountNot(0, 111, 128, 17, SENTINEL), 0);
    // One line for both outcomes: for 4 and 5 the right side is false and the report must be
    // absent, for 6 it must be there at this very level. Clearing at the top of each pass keeps
    // the passes apart.
    EXPECT_EQ(HasGd(0x7E010000, DIN_GD_NON_BLOCKING), first >= 6);
  }
}

// "Exit" on the right shows "Back"; without a counter a key may take 55
// pixels, with one it is cut.
TEST_F(MmsScreen, PageKeysShowBackForExitAndWidenWithoutACounter) {
  // Every call starts from a fresh SENTINEL fill, so nothing of an earlier key text or counter can
  // remain in the bar that is returned.
  auto keys = [](u16 left, u16 right, u32 cur, u32 total) {
    Fill(SENTINEL);
    mms1_1DisplayPageSoftKey(left, right, cur, total, 1);
    return Bar();
  };
  EXPECT_EQ(keys(151, 146, 1, 2), keys(151, 148, 1, 2));
  // The counterpart of the line above: another text on the right does change the bar, so the
  // equality is not just a sign that the right key is never drawn.
  EXPECT_NE(keys(151, 146, 1, 2), keys(151, 149, 1, 2));
  // A long key text: 55 pixels and its dot after it when there is no counter.
  const u16 k_Long = 53;  // "Delete all"
  keys(k_Long, 0, 0, 0);
  // The bar's own background, read from its corner after drawing. The counts that follow look for
  // pixels of another colour, which are the text, the dot or the counter.
  const u16 soft = Px(0, 111);
  EXPECT_NE(CountNot(3 + 45, 113, 10, 15, soft), 0) << "text beyond 45 pixels";
  // The text starts at column 3, may take 55 pixels and is followed by 6 for the dot, so columns
  // 64 to 93 have to stay empty.
  EXPECT_EQ(CountNot(3 + 55 + 6, 113, 30, 15, soft), 0) << "nothing past 55 pixels and the dot";
  // With a counter the key ends before it.
  keys(0, 0, 10, 10);
  // With both key texts left out, the counter is the first thing found from the left, and cx
  // becomes its first column. 128 means "not found yet" and also ends the search once replaced, so
  // the assertion below fails too when no counter was drawn.
  int cx = 128;
  for (int x = 0; x < 128 && cx == 128; ++x)
    if (CountNot(x, 113, 1, 15, soft) != 0) cx = x;
  ASSERT_LT(cx, 64);
  keys(k_Long, 0, 10, 10);
  EXPECT_NE(CountNot(3 + 20, 113, 10, 15, soft), 0);
  // The long text is drawn again beside the same counter: columns 23 to 32 must hold text, while
  // the two columns just before the counter stay in the background colour.
  EXPECT_EQ(CountNot(cx - 2, 113, 2, 15, soft), 0) << "a gap before the counter at " << cx;
}

// The memory-status screen at the three edges of the system's reserve.
TEST_F(MmsScreen, MemoryStatusAtTheSystemReserve) {
  struct Case {
    const char* golden;
    u32 free, inbox;
  };
  for (const Case& c : {Case{"mms-memory-214-free", 214 * 1024, 0}, Case{"mms-memory-215-free-1-used", 215 * 1024, 1024},
                        Case{"mms-memory-0-free", 0, 5000}}) {
    SCOPED_TRACE(c.golden);
    lk6_InitRestoreProc();
    Fill(SENTINEL);
    // Everything else is zeroed, so the inbox is the only directory with used memory and nothing
    // from the previous case enters the picture.
    gs_MmsMemoryStatusScreen = {};
    gs_MmsMemoryStatusScreen.v_FreeMemory = c.free;
    gs_MmsMemoryStatusScreen.s_DirUsedMemory.v_InboxUsedMemory = c.inbox;
    mms1_2DisplayMsgMemoryStatus();
    // Here the full 128 columns are painted; the editor's rows leave the last four to the scroll
    // bar.
    EXPECT_EQ(CountNot(0, 21, 128, 90, SENTINEL), 128 * 90);
    EXPECT_EQ(Px(126, 60), ListActiveColor) << "the system's band";
    lookgolden::Expect(c.golden);
  }
}

// A sound of 245,760 bytes or more, or one that cannot be played, is fogged.
TEST_F(MmsScreen, LargeOrUnplayableSoundsAreFogged) {
  // The start of a standard MIDI file: the "MThd" mark and the header length 6. Only these eight
  // bytes stand behind the sizes the cases claim, so the test relies on the data being looked at
  // no further than this.
  static const u8 k_Midi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  struct Case {
    u16 type;
    u32 size;
    bool fogged;
  };
  // The limit is 240 * 1024 = 245,760: one byte less is still clear, the limit itself is fogged.
  // The AMR case is far below it, so there the type alone has to cause the fog.
  for (const Case& c : {Case{EMtMimeMidi, 245759, false}, Case{EMtMimeMidi, 245760, true},
                        Case{EMtMimeMidi, 1000000, true}, Case{EMtMimeAmr, 500, true}})
    EXPECT_EQ(mms1_9_1SoundShownFogged(c.type, k_Midi, c.size), c.fogged) << c.type << " " << c.size;
  gs_CutMedia = {};
  gv_MmsMediaType = 2;
  std::strcpy(gs_CutMedia.a_SoundName[0], "a-long-name-of-a-tune-cut-at-32-bytes.mid");
  gs_CutMedia.a_SoundObjectType[0] = EMtMimeMidi;
  gs_CutMedia.p_SoundData[0] = const_cast<u8*>(k_Midi);
  gs_CutMedia.a_SoundSize[0] = 245759;
  mms1_9MediaScreen();
  // A copy of the work area, rows 21 to 110, because the second drawing overwrites the screen that
  // it is compared with.
  std::vector<u16> clear(dsc0_ScreenBuffer(0) + 21 * 128, dsc0_ScreenBuffer(0) + 111 * 128);
  // The cleared area in the skin's background colour.
  const u16 bg = Px(2, 25);
  const auto vl_Clear = std::count(clear.begin(), clear.end(), bg);
  // Half of the 128 x 90 work area is 5,760 pixels; more than that must be plain background before
  // the fog is measured. Without this floor the next comparison could pass on a screen that was
  // hardly cleared.
  EXPECT_GT(vl_Clear, 128 * 45) << "a clear work area around the icon";
  lk6_InitRestoreProc();
  gs_CutMedia.a_SoundSize[0] = 245760;
  mms1_9MediaScreen();
  std::vector<u16> fog(dsc0_ScreenBuffer(0) + 21 * 128, dsc0_ScreenBuffer(0) + 111 * 128);
  // The fog has to take away more than a quarter of the background pixels: of 8,000 counted
  // before, fewer than 6,000 may be left. Both counts use the background colour read from the
  // clear drawing.
  EXPECT_LT(std::count(fog.begin(), fog.end(), bg), vl_Clear * 3 / 4) << "fogged";
  lookgolden::Expect("mms-media-sound-fogged");
  // The structure points at constant data through a cast, so it is emptied before other code can
  // find or write to it.
  gs_CutMedia = {};
}

// ---------------------------------------------------------------- message boxes

u32 g_Pending = 0, g_InSession = 0;
// Two callbacks answer from the globals above: whether a message is in a session, and whether it
// is pending when its status type is asked for. They are lambdas without captures because the
// table holds plain function pointers. An id of 0 stands for "no message", so the tests' messages
// must have other ids. All other entries are null, and the code under test must not need them.
const t_mms_SchedulerLink k_Scheduler = {
    [](u32 id) { return u8(id == g_InSession); }, nullptr, nullptr,
    [](u32 id, u8 f) { return s16(f == MMSSM_STATUS_TYPE && id == g_Pending ? MMSSM_STATUS_PENDING : 0); },
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

class MmsBox : public MmsScreen {
 protected:
  void SetUp() override {
    MmsScreen::SetUp();
    gp_mms_Scheduler = &k_Scheduler;
    g_Pending = g_InSession = 0;
    gs_Recipients = {};
  }
  // The sorted list belongs to this fixture and disappears with it, so the global pointer and its
  // count are reset together before the base class stops the editor.
  void TearDown() override {
    gp_mms_Scheduler = nullptr;
    gp_SortingMessageHeaderList = nullptr;
    gv_SortingMessageHeaderNumber = 0;
    gv_MmsMsgBoxLocation = 0;
    MmsScreen::TearDown();
  }
  // Messages of the given sizes, subjects "Message n", senders "+44700n".
  void Messages(u32 n) {
    // Text 2n is the subject and text 2n + 1 the address of message n. The headers keep raw
    // pointers into these strings and the sorted entries point at the headers, so all three
    // vectors get their full size before the loop and must not grow afterwards.
    v_Texts.assign(2 * n, u"");
    v_Headers.assign(n, MM_S_MESSAGE_HEADER{});
    v_Sorted.assign(n, t_MmsSortingMessageHeaderList{});
    for (u32 i = 0; i < n; ++i) {
      const std::string k = std::to_string(i + 1);
      v_Texts[2 * i] = u"Message " + std::u16string(k.begin(), k.end());
      v_Texts[2 * i + 1] = u"+44700" + std::u16string(k.begin(), k.end()) + u"/TYPE=PLMN";
      MM_S_MESSAGE_HEADER& h = v_Headers[i];
      // Ids run from 100 and sizes from 600 in steps of 1,000, so message 3 has id 102 and 2,600
      // bytes. Priority stays 0, which the inbox test expects to be shown with the "normal" icons.
      h.id = 100 + i;
      h.messageTypeHeader.mms.pSubject = reinterpret_cast<UCS2*>(v_Texts[2 * i].data());
      h.messageTypeHeader.mms.pFrom = reinterpret_cast<UCS2*>(v_Texts[2 * i + 1].data());
      h.messageTypeHeader.mms.pToList = reinterpret_cast<UCS2*>(v_Texts[2 * i + 1].data());
      h.messageTypeHeader.mms.retrieved = 1;
      h.messageTypeHeader.mms.size = 600 + 1000 * i;
      v_Sorted[i].p_Header = &h;
    }
    gp_SortingMessageHeaderList = v_Sorted.data();
    gv_SortingMessageHeaderNumber = n;
  }
  void Show(u8 vp_Box, u32 vp_Current) {
    // The calls after this one receive only the list, not the box, so the location has to be set
    // first. They then run in a fixed order: the window and cursor, the kind of list, its titles
    // and rows, and finally the drawing.
    gv_MmsMsgBoxLocation = vp_Box;
    lk6_InitRestoreProc();
    mms1_24IconListMenuInit(gp_MmsMsgBoxList, 0, gv_SortingMessageHeaderNumber, 5, 1, 0, 1, 1, vp_Current);
    mms1_25IconListMenuSetData(gp_MmsMsgBoxList, MMS_LIST_MSGBOX);
    mms1_35MsgBoxIconListMenuInitialize(gp_MmsMsgBoxList);
    mms1_26IconListMenuView(gp_MmsMsgBoxList, 7, 0);
  }
  std::vector<std::u16string> v_Texts;
  std::vector<MM_S_MESSAGE_HEADER> v_Headers;
  std::vector<t_MmsSortingMessageHeaderList> v_Sorted;
};

// Each box's status icon, first rule that matches.
TEST_F(MmsBox, RowIconsFollowTheHeaderAndTheScheduler) {
  MM_S_MESSAGE_HEADER h{};
  h.id = 7;
  MM_S_MMS_MSG_HDR& m = h.messageTypeHeader.mms;
  struct Case {
    u8 box, retrieved, read, priority, delivered, sent;
    u32 pending, session;
    u8 icon;
  };
  // The message's id is 7, so a 7 under pending or session applies to it and a 0 does not. Rows
  // with several conditions show the precedence: in box 1 pending wins over a session; in box 2
  // delivered wins over pending, pending over a session, and a session over the sent status. Boxes
  // 4 and 8 ignore the scheduler.
  const Case cases[] = {
      {1, 0, 0, 128, 0, 0, 0, 0, ICON_MMS_INBOX_NOTI_UNREAD_LOW},
      {1, 0, 0, 130, 0, 0, 0, 0, ICON_MMS_INBOX_NOTI_UNREAD_HIGH},
      {1, 0, 1, 129, 0, 0, 0, 0, ICON_MMS_INBOX_NOTI_READ_NORMAL},
      {1, 1, 0, 129, 0, 0, 0, 0, ICON_MMS_INBOX_UNREAD_NORMAL},
      {1, 1, 1, 130, 0, 0, 0, 0, ICON_MMS_INBOX_READ_HIGH},
      {1, 1, 1, 128, 0, 0, 0, 7, ICON_MMS_INBOX_RETRIVING},
      {1, 1, 1, 128, 0, 0, 7, 7, ICON_MMS_RETRY},
      {2, 0, 0, 0, 128, 0, 7, 7, ICON_MMS_OUTBOX_SENT_DELIVERED},
      {2, 0, 0, 0, 1, 2, 0, 0, ICON_MMS_OUTBOX_SENT_DELIVERED},
      {2, 0, 0, 0, 0, 2, 7, 0, ICON_MMS_RETRY},
      {2, 0, 0, 0, 0, 2, 0, 7, ICON_MMS_OUTBOX_SENDING},
      {2, 0, 0, 0, 0, 0, 0, 0, ICON_MMS_OUTBOX_SENDING_FAIL},
      {2, 0, 0, 0, 0, 3, 0, 0, ICON_MMS_OUTBOX_SENDING_FAIL},
      {2, 0, 0, 0, 0, 4, 0, 0, ICON_MMS_OUTBOX_SENDING_FAIL},
      {2, 0, 0, 0, 0, 1, 0, 0, ICON_MMS_OUTBOX_SENDING},
      {2, 0, 0, 0, 0, 2, 0, 0, ICON_MMS_OUTBOX_SENT},
      {4, 0, 0, 0, 0, 0, 7, 7, ICON_MMS_DRAFTBOX_SENDING_HOLD},
      {8, 0, 0, 0, 0, 0, 7, 7, ICON_MMS_INBOX_READ_NORMAL},
  };
  for (const Case& c : cases) {
    m.retrieved = c.retrieved, h.read = c.read, m.priority = c.priority, m.delivered = c.delivered;
    m.sentStatus = static_cast<MM_E_SENT_STATUS>(c.sent);
    g_Pending = c.pending, g_InSession = c.session;
    // c refers to an element of the array itself, so the difference of the addresses is the row
    // number shown on failure.
    EXPECT_EQ(mms1_35_1MsgBoxIcon(c.box, h), c.icon) << int(&c - cases);
  }
}

// The inbox: icons, subjects, the current row's size ("1KB" under 1,024
// bytes, rounded up above), the window at the end of 12 messages.
TEST_F(MmsBox, InboxRowsShowIconSubjectAndSize) {
  Messages(12);
  v_Headers[0].read = 1;                     // read
  v_Headers[1].messageTypeHeader.mms.retrieved = 0;  // a notification
  g_InSession = 102;                         // retrieving
  g_Pending = 103;                           // waiting to retry
  v_Headers[4].messageTypeHeader.mms.size = 1025;
  Show(MMS_MSGBOX_INBOX, 0);
  const t_MmsIconListMenu& l = *gp_MmsMsgBoxList;
  EXPECT_STREQ(l.v_Title, "Inbox [1/12]");
  const u8 k_Icons[] = {ICON_MMS_INBOX_READ_NORMAL, ICON_MMS_INBOX_NOTI_UNREAD_NORMAL, ICON_MMS_INBOX_RETRIVING,
                        ICON_MMS_RETRY, ICON_MMS_INBOX_UNREAD_NORMAL};
  for (u8 r = 0; r < 5; ++r) {
    EXPECT_EQ(l.v_IconRow[r], mms1_00MmsIcon(k_Icons[r])->bitmap) << int(r);
    EXPECT_EQ(std::string(l.v_StringRow1[r]), "Message " + std::to_string(r + 1));
  }
  EXPECT_STREQ(l.v_ValueRow[0], " 1KB ");
  EXPECT_STREQ(l.v_ValueRow[4], " 2KB ");
  EXPECT_EQ(Px(120, 30), ListActiveColor);
  lookgolden::Expect("mms-inbox");
  // The last of 12: the window shows 7 to 11, the cursor in the last row.
  Show(MMS_MSGBOX_INBOX, 11);
  // Five rows are visible, so the last window of 12 messages starts at 12 - 5 = 7, counted from 0.
  // The cursor in row 4 of it is entry 11, the twelfth message.
  EXPECT_EQ(l.v_MmsListScreenStartIndex, 7);
  EXPECT_EQ(l.v_MmsListScreenSelectedIndex, 4);
  EXPECT_STREQ(l.v_StringRow1[4], "Message 12");
  EXPECT_STREQ(l.v_Title, "Inbox [12/12]");
  // A redraw while the box is not on screen only clears the request.
  gv_MsgboxRealTimeUpdate = 1;
  Fill(SENTINEL);
  mms3_90UpdateMsgBoxIcon();
  EXPECT_EQ(gv_MsgboxRealTimeUpdate, 0);
  EXPECT_EQ(CountNot(0, 0, 128, 128, SENTINEL), 0);
}

// The viewer's title is the opened message's subject as its row shows it,
// line breaks skipped; without a subject outside the inbox "(No subject)".
TEST_F(MmsBox, ThePreviewTitleIsTheMessagesSubject) {
  Messages(2);
  v_Texts[0] = u"Two\r\nlines";
  v_Texts[2] = u"";
  // Assigning a new text can move its characters, so the headers' subject pointers are taken again
  // after both changes.
  for (u32 i : {0u, 1u}) v_Headers[i].messageTypeHeader.mms.pSubject = reinterpret_cast<UCS2*>(v_Texts[2 * i].data());
  gv_MmsMsgBoxLocation = MMS_MSGBOX_OUTBOX;
  for (const auto& c : {std::pair<u32, const char*>{0, "Twolines"}, {1, "(No subject)"}}) {
    gs_MmsContext.p_MM_SelectedMessageHeader = &v_Headers[c.first];
    mms1_36MsgBoxPreviewIconListMenuInitialize(gp_MmsMsgBoxList);
    EXPECT_STREQ(ga_MmsMsgTitle, c.second);
  }
  gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
}

// The picture chooser: held thumbnails with their names and sizes, empty
// slots as the no-image card; a preview without picture data shows the
// card centred.
TEST_F(MmsScreen, PictureChooserRowsAndPreview) {
  // Both bytes of a pixel are equal, so each pixel reads 0x3C3C whatever the byte order.
  std::vector<u8> thumb(30 * 24 * 2, 0x3C);
  ga_MmsDefaultPicture[0] = thumb.data();
  std::strcpy(ga_MmsDefaultPictureName[0], "harbour.view.jpg");
  // One byte over 2 KB, so the size must be rounded up to "3 KB". The name has two dots on
  // purpose: only the part after the last one is removed in the row, while the title keeps the
  // full name.
  gv_MmsDefaultPictureSize[0] = 2049;
  ga_MmsDefaultPicture[1] = nullptr;
  ga_MmsDefaultPictureName[1][0] = 0;
  t_MmsIconListMenu& l = *gp_MmsPictureList;
  mms1_24IconListMenuInit(&l, 0, 2, 3, 1, 1, 0, 1, 0);
  mms1_25IconListMenuSetData(&l, MMS_LIST_PICTURE);
  mms1_31PictureIconListMenuInitialize(&l);
  EXPECT_STREQ(l.v_Title, "harbour.view.jpg [1/2]");
  EXPECT_EQ(l.v_IconRow[0], thumb.data());
  EXPECT_EQ(l.v_IconRow[1], mms1_00MmsIcon(ICON_MMS_DEFAULT_NO_IMAGE_THUMB)->bitmap);
  EXPECT_STREQ(l.v_StringRow1[0], "harbour.view");
  EXPECT_STREQ(l.v_StringRow2[0], "3 KB");
  EXPECT_STREQ(l.v_StringRow1[1], "No image");
  EXPECT_EQ(l.v_IconRowW, 30);
  mms1_26IconListMenuView(&l, 7, 0);
  EXPECT_EQ(Px(10, 21 + 1 + 10), u16(0x3C3C)) << "the thumbnail";
  // A 44-byte name leaves room for the counter.
  std::memset(ga_MmsDefaultPictureName[0], 'n', 43);
  ga_MmsDefaultPictureName[0][43] = 0;
  mms1_31PictureIconListMenuInitialize(&l);
  EXPECT_EQ(std::string(l.v_Title).substr(std::strlen(l.v_Title) - 6), " [1/2]");
  // The vector is local to this test, so its pointer leaves the global table before the test ends.
  ga_MmsDefaultPicture[0] = nullptr;

  lk6_InitRestoreProc();
  Fill(SENTINEL);
  ga_MmsDefaultPicture[4] = nullptr;
  std::strcpy(ga_MmsDefaultPictureName[4], "missing.gif");
  mms1_25IconListMenuSetData(&l, MMS_LIST_PICTURE_PREVIEW);
  mms1_32PicturePreviewIconListMenuInitialize(&l);
  EXPECT_STREQ(l.v_Title, "missing.gif");
  EXPECT_EQ(l.v_IconRowW, 34);
  // The 34-pixel card is centred in the 128 x 90 work area: offsets 47 and 28. The pixel check
  // below adds the title's 21 rows and so finds the card's pixel (5, 10) at (52, 59).
  EXPECT_EQ(l.v_IconOffsetX, (128 - 34) / 2);
  EXPECT_EQ(l.v_IconOffsetY, (90 - 34) / 2);
  mms1_26IconListMenuView(&l, 7, 0);
  const IconTable_t* n = mms1_00MmsIcon(ICON_MMS_DEFAULT_NO_IMAGE_THUMB);
  EXPECT_EQ(Px(47 + 5, 21 + 28 + 10), u16(n->bitmap[2 * (10 * 34 + 5)] | n->bitmap[2 * (10 * 34 + 5) + 1] << 8));
  ga_MmsDefaultPictureName[4][0] = 0;
}

// An animated GIF: each step of its timer draws the next frame centred,
// wrapping after the last; its stop releases the copy and the codec.
TEST_F(MmsScreen, AnimatedPictureStepsThroughItsFramesAndStops) {
  ASSERT_TRUE(MMS_MemMgr_Initialise(ga_MmsClientHeap, MMS_CLIENT_HEAP_SIZE));
  g_fpCodecAllocate = MMS_MemMgr_Allocate;
  g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
  // Measured after the heap is set up and before the GIF is decoded. The comparison at the end
  // then covers the copy of the file as well as all the codec took, so anything not released shows
  // up.
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  // Three 20 x 20 frames: red, green, blue.
  std::vector<pictools::Image> frames(3);
  const u8 k_Rgb[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int f = 0; f < 3; ++f) {
    frames[f].w = frames[f].h = 20;
    for (int i = 0; i < 400; ++i) frames[f].px.insert(frames[f].px.end(), k_Rgb[f], k_Rgb[f] + 3);
  }
  const std::vector<u8> gif = pictools::EncodeGif(frames, 10);
  u16 w = 0, h = 0;
  // Starts as an error value, so a conversion that never writes its result fails the assertion
  // instead of passing as 0.
  s32 e = -1;
  ConvertImageToBMP(gif.data(), u32(gif.size()), EMtMimeGif, &w, &h, &e);
  ASSERT_EQ(e, 0);
  ASSERT_TRUE(gv_MmsAnimatedGif.v_Started);
  ASSERT_EQ(gv_MmsAnimatedGif.v_NumOfFrames, 3);
  // The first frame counts as shown, so the next step draws frame 2. Four steps over three frames
  // also cover the wrap: green, blue, red, green.
  gv_MmsAnimatedGif.v_FrameNo = 1;
  auto centre = [] { return Px(64, 21 + 45); };
  const u16 k_Expected[] = {0x07E0, 0x001F, 0xF800, 0x07E0};  // frames 2, 3, 1, 2
  for (u16 c : k_Expected) {
    Fill(SENTINEL);
    mms1_46DisplayAnimatedGif();
    EXPECT_EQ(centre(), c) << "frame " << gv_MmsAnimatedGif.v_FrameNo;
    // A 20-pixel picture centred on 128 covers columns 54 to 73. Column 53 is the first one
    // outside and must keep the fill colour.
    EXPECT_EQ(Px(64 - 11, 66), SENTINEL) << "20 pixels wide, centred";
  }
  mms1_47StopAnimatedGif();
  EXPECT_FALSE(gv_MmsAnimatedGif.v_Started);
  EXPECT_EQ(gv_MmsAnimatedGif.p_GifImageData, nullptr);
  Fill(SENTINEL);
  mms1_46DisplayAnimatedGif();
  EXPECT_EQ(CountNot(0, 0, 128, 128, SENTINEL), 0) << "no step after the stop";
  EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), vl_Free) << "codec memory left";
}

// ---------------------------------------------------------------- details

std::vector<std::string> Lines(const t_MmsDetailScreen& d) {
  std::vector<std::string> v;
  for (u8 i = 0; i < d.v_MmsDetailTotalLine; ++i) v.emplace_back(d.a_MmsDetailScreenString[i]);
  return v;
}

// Keeps one message header and the five texts it points at: from, to, cc, bcc and subject, in that
// order. A test that assigns a text calls Point again before it builds a screen, because the
// header holds raw pointers to the old characters.
class MmsDetail : public MmsScreen {
 protected:
  void SetUp() override {
    MmsScreen::SetUp();
    s_Texts = {u"+4470001/TYPE=PLMN", u"", u"", u"", u"Hi"};
    s_Header = {};
    s_Header.timestamp = {static_cast<Q7_E_TIMESTAMP_VAR>(2), 2026, 12, 24, 9, 5, 0};
    MM_S_MMS_MSG_HDR& m = s_Header.messageTypeHeader.mms;
    m.size = 1025;
    m.priority = 130;
    m.mmsClass = 129;
    Point();
    gs_MmsContext.p_MM_SelectedMessageHeader = &s_Header;
  }
  void TearDown() override {
    gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
    gv_MmsMsgBoxLocation = 0;
    MmsScreen::TearDown();
  }
  static void Point() {
    MM_S_MMS_MSG_HDR& m = s_Header.messageTypeHeader.mms;
    m.pFrom = reinterpret_cast<UCS2*>(s_Texts[0].data());
    m.pToList = reinterpret_cast<UCS2*>(s_Texts[1].data());
    m.pCcList = reinterpret_cast<UCS2*>(s_Texts[2].data());
    m.pBccList = reinterpret_cast<UCS2*>(s_Texts[3].data());
    m.pSubject = reinterpret_cast<UCS2*>(s_Texts[4].data());
  }
  static inline MM_S_MESSAGE_HEADER s_Header{};
  static inline std::vector<std::u16string> s_Texts;
};

// The outbox shows a check-box line only for a delivery state that is set,
// the first of deferred, rejected, expired, delivered; the inbox never.
TEST_F(MmsDetail, OutboxDeliveryStateIsOneTickedLine) {
  t_MmsDetailScreen& d = *gp_MmsDetailScreen;
  gv_MmsMsgBoxLocation = 2;
  s_Texts[1] = u"+4470002,bob@example.com";
  Point();
  mms1_3InitMultimediaDetail(&d);
  const std::vector<std::string> k_Lines = {"Date", "24.12.2026 09:05", "To", "+4470002,bob@example.com", "Cc", "",
                                            "Bcc", "", "Size", "2 KB", "Priority", "High", "Class", "Advertisement"};
  // The To list is cut into lines of 120 pixels: compare it joined.
  std::vector<std::string> got = Lines(d);
  std::string to;
  size_t i = 3;
  for (; i < got.size() && got[i] != "Cc"; ++i) to += got[i];
  EXPECT_EQ(to, "+4470002,bob@example.com");
  EXPECT_GT(i, 4u) << "cut into more than one line";
  got.erase(got.begin() + 3, got.begin() + static_cast<long>(i));
  got.insert(got.begin() + 3, to);
  EXPECT_EQ(got, k_Lines);
  EXPECT_EQ(d.v_MmsDetailOnlyTextLineEnd, d.v_MmsDetailTotalLine) << "no check-box line";
  EXPECT_EQ(d.a_MmsDetailScreenStringStatus[0], MMS_DETAIL_LABEL);
  EXPECT_EQ(d.a_MmsDetailScreenStringStatus[1], MMS_DETAIL_VALUE);

  s_Header.messageTypeHeader.mms.delivered = 128;
  mms1_3InitMultimediaDetail(&d);
  // The text lines end at v_MmsDetailOnlyTextLineEnd and the tick line follows at that very index,
  // so one delivery state makes the total exactly one larger.
  ASSERT_EQ(d.v_MmsDetailTotalLine, d.v_MmsDetailOnlyTextLineEnd + 1);
  EXPECT_STREQ(d.a_MmsDetailScreenString[d.v_MmsDetailOnlyTextLineEnd], "Delivered");
  EXPECT_EQ(d.a_MmsDetailScreenStringStatus[d.v_MmsDetailOnlyTextLineEnd], MMS_DETAIL_CHECK);
  EXPECT_EQ(d.a_MmsDetailScreenCheckBox[0], 1);
  // Delivered is still set from the step before. Both states are now present, and the single line
  // has to name the one that comes earlier in the order.
  s_Header.messageTypeHeader.mms.expired = 1;
  mms1_3InitMultimediaDetail(&d);
  EXPECT_STREQ(d.a_MmsDetailScreenString[d.v_MmsDetailOnlyTextLineEnd], "Expired") << "the first set";

  gv_MmsMsgBoxLocation = 1;
  mms1_3InitMultimediaDetail(&d);
  EXPECT_EQ(d.v_MmsDetailOnlyTextLineEnd, d.v_MmsDetailTotalLine);
  EXPECT_EQ(Lines(d)[2], "From");
  EXPECT_EQ(Lines(d)[3], "+4470001");
}

// Addresses are shown without their type suffix ("/TYPE=PLMN" is not for
// the user), in every list of either box; a notification without an expiry
// shows no validity, one with an expiry its date.
TEST_F(MmsDetail, AddressesShowNoTypeAndNoExpiryShowsNoValidity) {
  t_MmsDetailScreen& d = *gp_MmsDetailScreen;
  // Returns the line after the first one equal to the label, or "(none)" when the label is missing
  // or last. Only one line is read, so a value that is wrapped would come back cut; the addresses
  // here are short enough to stay whole.
  const auto value = [&d](const char* label) {
    const std::vector<std::string> l = Lines(d);
    const auto at = std::find(l.begin(), l.end(), label);
    return at != l.end() && at + 1 != l.end() ? *(at + 1) : std::string("(none)");
  };
  s_Texts[1] = u"+4470002/TYPE=PLMN,a@b.c";
  s_Texts[2] = u"+4470003/TYPE=PLMN";
  s_Texts[3] = u"10.0.0.1/TYPE=IPv4,+447/TYPE=PLMN";
  Point();
  for (u8 box : {1, 2}) {
    SCOPED_TRACE(static_cast<int>(box));
    gv_MmsMsgBoxLocation = box;
    mms1_3InitMultimediaDetail(&d);
    EXPECT_EQ(value("To"), "+4470002,a@b.c");
    EXPECT_EQ(value("Cc"), "+4470003");
    EXPECT_EQ(value(box == 1 ? "From" : "Bcc"), box == 1 ? "+4470001" : "10.0.0.1,+447");
  }

  mms1_7InitMsgNotification(&d);
  EXPECT_EQ(value("Date"), "24.12.2026 09:05");
  EXPECT_EQ(value("Validity period"), "(none)") << "no expiry";
  // Without an expiry the date's value is the final line, so neither the label nor an empty value
  // follows it.
  EXPECT_EQ(Lines(d).back(), "24.12.2026 09:05");
  s_Header.messageTypeHeader.mms.expiryTime = {ETimestampAbsolute, 2026, 12, 31, 23, 0, 0};
  mms1_7InitMsgNotification(&d);
  EXPECT_EQ(value("Validity period"), "31.12.2026 23:00");
  EXPECT_EQ(d.v_MmsDetailOnlyTextLineEnd, d.v_MmsDetailTotalLine);
}

// Scrolling stops with the last line in the bottom row; the drawn screen.
TEST_F(MmsDetail, LongDetailsScrollUntilTheLastLineIsAtTheBottom) {
  t_MmsDetailScreen& d = *gp_MmsDetailScreen;
  gv_MmsMsgBoxLocation = 2;
  s_Header.messageTypeHeader.mms.delivered = 1;
  mms1_3InitMultimediaDetail(&d);
  const u8 n = d.v_MmsDetailTotalLine;
  ASSERT_GT(n, 5);
  // More steps than needed, so the further calls have to be without effect. Five rows are visible:
  // with 15 lines the top line stops at 10. The same number of steps back must stop at 0 and not
  // wrap the unsigned line number.
  for (int k = 0; k < 40; ++k) mms1_4_1ScrollDetail(&d, true);
  EXPECT_EQ(d.v_MmsDetailCurrentLine, n - 5) << "the last line in the bottom row";
  for (int k = 0; k < 40; ++k) mms1_4_1ScrollDetail(&d, false);
  EXPECT_EQ(d.v_MmsDetailCurrentLine, 0);
  mms1_4DisplayMultimediaDetail(&d);
  EXPECT_EQ(CountNot(0, 21, 124, 90, SENTINEL), 124 * 90);
  EXPECT_EQ(Px(120, 30), ListActiveColor) << "a label's band";
  lookgolden::Expect("mms-detail-top");
  d.v_MmsDetailCurrentLine = static_cast<u8>(n - 5);
  Fill(SENTINEL);
  mms1_4DisplayMultimediaDetail(&d);
  lookgolden::Expect("mms-detail-end");
}

// Texts from a received message stay in their fields: a long subject or
// address is cut into whole characters of at most 32 bytes a line and the
// 100 lines are never passed.
TEST_F(MmsDetail, ReceivedTextsStayInTheirFields) {
  t_MmsDetailScreen& d = *gp_MmsDetailScreen;
  // Each of these characters takes two bytes in UTF-8. A line of 32 bytes holds 16 of them, and an
  // odd length would mean that one was split between two lines.
  s_Texts[4] = std::u16string(200, u'\u00E4');
  s_Texts[0] = std::u16string(300, u'7');
  Point();
  mms1_7InitMsgNotification(&d);
  ASSERT_GE(d.v_MmsDetailTotalLine, 10);
  EXPECT_EQ(Lines(d)[0], "Subject");
  std::string subject;
  size_t i = 1;
  for (; Lines(d)[i] != "Size"; ++i) {
    EXPECT_LE(Lines(d)[i].size(), 32u);
    EXPECT_EQ(Lines(d)[i].size() % 2, 0u) << "whole characters";
    subject += Lines(d)[i];
  }
  // The 200 characters would need 400 bytes; the field keeps 64, which is 32 whole characters.
  EXPECT_EQ(subject.size(), 64u) << "the subject's 64 bytes";
  EXPECT_EQ(d.v_MmsDetailOnlyTextLineEnd, d.v_MmsDetailTotalLine);
  // Many correspondents: at most 100 lines.
  gv_MmsMsgBoxLocation = 2;
  s_Texts[1] = std::u16string(2000, u'1');
  Point();
  mms1_3InitMultimediaDetail(&d);
  EXPECT_LE(d.v_MmsDetailTotalLine, MMS_DETAIL_LINES);
  // At most 32 bytes and the terminator in each line, also in the last one before the limit of
  // lines is reached.
  for (u8 k = 0; k < d.v_MmsDetailTotalLine; ++k) EXPECT_LT(std::strlen(d.a_MmsDetailScreenString[k]), 33u);
}

}  // namespace
