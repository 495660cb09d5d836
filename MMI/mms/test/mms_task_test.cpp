// The MMS module's actions as the scripts run them: the trace and the codes
// without an action, the editor's moves and pages, items and the text
// backup, recipients, the delete-all choice, lists and their positions,
// settings, result information with the delivery reports, test files.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hfda.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "look.h"
#include "mmsalert.h"
#include "mmsinfo.h"
#include "mmsamr.h"
#include "mmsvalid.h"
#include "mmsbox.h"
#include "mmscut.h"
#include "mmsdaltest.h"
#include "mmshook.h"
#include "mmstask.h"
#include "mmssm.h"
#include "sms.h"
#include "sms7media.h"
#include "tfsapp.h"

using namespace mmsdaltest;

namespace {
// Filled by the trace function below in order of arrival and emptied at the end of the fixture's
// SetUp, so entry 0 is the first trace of the test itself.
std::vector<std::string> g_Traces;
}  // namespace

// Stands outside the unnamed namespace so that the module's own calls reach it. The text is taken
// by its length, not by a closing zero, and copied, so the caller's buffer may change afterwards.
void mms18_208S2M_Trace(u16 vp_Length, const char* pp_Text) { g_Traces.emplace_back(pp_Text, vp_Length); }

namespace {

// Calls the module's dispatcher directly, the way a script step would reach it, with the action's
// code in attrib2 and its two arguments in attrib3 and attrib4. It runs in the place of the
// caller; Actions::Run wraps it for tests that look at what was sent.
void Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) {
  t_mcc m{};
  m.v_ctrl_code = MCC_TASK;
  m.v_attrib1 = 21;  // SG_MMS
  m.v_attrib2 = vp_Code;
  m.v_attrib3 = a3;
  m.v_attrib4 = a4;
  mms0_5task(&m);
}

// The engine events the actions posted, in order.
std::vector<u16> Posted() {
  // Messages of other operations are left out, so an insert by name does not show up here. Tests
  // that expect one count it separately with Of().
  std::vector<u16> v;
  for (const Msg& m : g_Got)
    if (m.op == MAPI_MMSCTR_DAL_POST_MSG) v.push_back(static_cast<u16>(m.As<t_mmsctr_DalPostMsg>().v_EventId));
  return v;
}

// Reads at the buffer's current position. A missing buffer gives the same empty string as an empty
// one, so a comparison with "" does not tell the two apart.
std::string Ebuf() {
  const char* p = lk3_3ReadEditBuffer();
  return p != nullptr ? p : "";
}
// The buffer is set up anew before each write, so a test may type several times in a row, a short
// text after a long one included.
void Type(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}

// The texts of the list now on display, from the top. No list gives no rows, and a row without a
// text counts as an empty one, so row numbers stay equal to list positions. The values beside the
// texts are not included; tests read pValue for those.
std::vector<std::string> Rows() {
  std::vector<std::string> v;
  for (u16 i = 0; DspList.pList != nullptr && i < DspList.NumberOfList; ++i)
    v.emplace_back(DspList.pList[i].pText != nullptr ? DspList.pList[i].pText : "");
  return v;
}

// Stands in for the controller's functions while a test runs. The entries are matched by position,
// so their order must follow the structure's. The last one reports 1 << 20 = 1048576 for both
// figures.
const t_mms_ControllerLink k_Controller = {
    [] {}, [](u8 f) { return f; }, [] { return u16{0}; }, [] { return true; },
    [](u32* l, u32* t) { *l = *t = 1u << 20; },
};

// Fixture for the actions. A test calls Task() when it only looks at the module's own data and
// Run() when it looks at g_Got, because Run goes through InTask and so lets the receiving tasks
// take what was sent.
class Actions : public MmsTask {
 protected:
  // The order matters: Record must be registered before the tasks that run it are spawned, and the
  // records are cleared last, so that whatever starting the module sends, traces or reports is not
  // taken for the result of an action.
  void SetUp() override {
    MmsTask::SetUp();
    rtktest_HostFunction(PROCESS_MMS, Record);
    // Gives tasks 15 and 27 the values 90 + 15 = 105 and 90 + 27 = 117. The number is captured by
    // value because the tasks go on running after the loop variable is gone.
    for (u8 t : {15, 27})
      ASSERT_EQ(rtktest_SpawnTask(t, static_cast<u8>(90 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); }),
                RTK_OK);
    mms0_0init();
    gp_mms_Controller = &k_Controller;
    lk3_0InitEditBuffer();
    g_Got.clear();
    g_Traces.clear();
    din3_GdClearReports();
  }
  // Gives back what an action may have left behind (list, queued reports, editor, edit buffer)
  // before the base class takes its surroundings down. The list is destroyed only if one was made,
  // since many tests show none.
  void TearDown() override {
    if (DspList.pList != nullptr) List_Destroy(&DspList);
    mms5_ClearDeliveryReports();
    mms3_2EditStop();
    gp_mms_Controller = nullptr;
    lk3_DestroyEditBuffer(&gs_look.s_me);
    MmsTask::TearDown();
  }
  // Runs the action in the MMI's place, then what it sent.
  static void Run(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) {
    InTask([=] { Task(vp_Code, a3, a4); });
  }
  // Starts a fresh editor and adds pages until there are vp_Pages. Each added page becomes the
  // current one, so Editor(3) ends on page 3 of 3. The reference holds only until the editor is
  // stopped; as every call here stops the old one, a test that calls it again must use the new
  // reference.
  static t_MmsEditBasePage& Editor(u8 vp_Pages) {
    mms3_2EditStop();
    EXPECT_TRUE(mms3_1EditStart());
    for (u8 i = 1; i < vp_Pages; ++i) Task(TASK_MMS_PAGE_ADD);
    return *gp_MmsEditPage;
  }
};

// ---------------------------------------------------------------- the hook

TEST_F(Actions, EachActionIsTracedAndCodesWithoutOneStopTheHandset) {
  // Attrib3 is the box and attrib4 has no effect on it, yet both appear in the trace. The line is
  // written by the dispatcher, so it holds the action's name and both arguments whatever the
  // action does with them.
  Task(TASK_MMS_MSGBOX_LOCATION, 4, 7);
  ASSERT_FALSE(g_Traces.empty());
  EXPECT_EQ(g_Traces[0], "mms0_5task TASK_MMS_MSGBOX_LOCATION : attrib3 = 4, attrib4 = 7");
  EXPECT_EQ(gv_MmsMsgBoxLocation, 4u);

  // The reports are cleared in each pass so that every code has to raise its own blocking report;
  // one left from the code before would otherwise satisfy the check.
  for (u16 c : {u16{TASK_MMS_VQX_SEND_TO_MEDIA_ALBUM}, u16{TASK_MMS_VQX_SEND_TO_MEDIA_ALBUM_RETURN}, u16{TASK_MMS_END}, u16{500}}) {
    SCOPED_TRACE(c);
    din3_GdClearReports();
    Task(c);
    EXPECT_TRUE(HasGd(MMS_GD_BAD_TASK, DIN_GD_BLOCKING));
  }
  din3_GdClearReports();
  // The counterpart of the loop above: a code that has an action, though it sends nothing, must
  // not raise the report.
  Run(TASK_MMS_DEBUGGING_MAKE_DEFAULT_FILE);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  EXPECT_TRUE(g_Got.empty());
  mms0_5task(nullptr);  // nothing to run
}

// ---------------------------------------------------------------- editor

TEST_F(Actions, ItemMovesWrapAndPageMovesStopAtTheEnds) {
  // Items are numbered 0 to 3, so one step up from 0 lands on 3 and one step down from there is 0
  // again.
  t_MmsEditBasePage& e = Editor(1);
  Task(TASK_MMS_EDIT_DISP_SCREEN_UP);
  EXPECT_EQ(e.v_CurrentItem, 3);  // from the first item to the last
  Task(TASK_MMS_EDIT_DISP_SCREEN_DOWN);
  EXPECT_EQ(e.v_CurrentItem, 0);
  Task(TASK_MMS_EDIT_DISP_SCREEN_DOWN);
  EXPECT_EQ(e.v_CurrentItem, 1);

  // This stops the first editor, so e must not be used from here on and the new one is fetched
  // through gp_MmsEditPage.
  Editor(3);  // on page 3 of 3
  t_MmsEditBasePage& m = *gp_MmsEditPage;
  ASSERT_EQ(m.v_CurrentPage, 3u);
  // Drops whatever building the three pages sent, so that Posted() below holds the page moves
  // alone.
  g_Got.clear();
  Run(TASK_MMS_EDIT_DISP_SCREEN_RIGHT);
  EXPECT_EQ(m.v_CurrentPage, 3u);
  EXPECT_TRUE(Posted().empty());
  Run(TASK_MMS_EDIT_DISP_SCREEN_LEFT);
  Run(TASK_MMS_EDIT_DISP_SCREEN_LEFT);
  Run(TASK_MMS_EDIT_DISP_SCREEN_LEFT);  // nothing before page 1
  EXPECT_EQ(m.v_CurrentPage, 1u);
  EXPECT_EQ(m.p_Page->p_PreviousPage, nullptr);
  Run(TASK_MMS_EDIT_DISP_SCREEN_RIGHT);
  // Five moves were made but only three changed the page: 3 to 2, 2 to 1 and 1 to 2. The moves
  // refused at either end must not reach the engine, or its slide would drift from the editor's
  // page.
  EXPECT_EQ(Posted(), (std::vector<u16>{V3_EBNX_PreviousSlide, V3_EBNX_PreviousSlide, V3_EBNX_NextSlide}));
}

TEST_F(Actions, PagesAddUpToTenAndTheLastPageIsNeverDeleted) {
  t_MmsEditBasePage& e = Editor(1);
  // With a single page the delete is refused altogether: the page stays and the engine hears
  // nothing, so p_Page can be relied on while an editor is open.
  Run(TASK_MMS_PAGE_DELETE);
  EXPECT_EQ(e.v_TotalPage, 1u);
  ASSERT_NE(e.p_Page, nullptr);
  EXPECT_TRUE(Posted().empty());

  // One page and twelve more would make 13; the last three requests are ignored and the count
  // stays at 10.
  for (int i = 0; i < 12; ++i) Task(TASK_MMS_PAGE_ADD);
  EXPECT_EQ(e.v_TotalPage, 10u);
  EXPECT_EQ(e.v_CurrentPage, 10u);
  int n = 0;
  // The current page is the last one, so walking back from it must pass every page. This checks
  // the links themselves and not just the counter.
  for (const t_MmsEditPage* p = e.p_Page; p != nullptr; p = p->p_PreviousPage) ++n;
  EXPECT_EQ(n, 10);

  // A page added in the middle goes after the current one.
  Editor(2);
  t_MmsEditBasePage& m = *gp_MmsEditPage;
  Task(TASK_MMS_EDIT_DISP_SCREEN_LEFT);
  // Remembered before the add, because p_Page moves on to the new page. The new page then has to
  // sit between the first and this one, with the links right in both directions.
  t_MmsEditPage* pl_Second = m.p_Page->p_NextPage;
  Task(TASK_MMS_PAGE_ADD);
  EXPECT_EQ(m.v_CurrentPage, 2u);
  EXPECT_EQ(m.p_Page->p_NextPage, pl_Second);
  EXPECT_EQ(pl_Second->p_PreviousPage, m.p_Page);

  // Deleting: the next page, the previous one at the end, or back on a4 = 2.
  struct Case {
    // Pages to build, the page to delete from, the action's attrib4, and the page expected to be
    // current afterwards.
    u8 pages, from, a4, page;
  };
  // In the first case page 2 of 3 goes and the old page 3 moves up to become page 2. In the second
  // the last page goes and page 2 is left current. In the third attrib4 = 2 steps back to page 1
  // although a next page exists.
  for (const Case c : {Case{3, 2, 0, 2}, Case{3, 3, 0, 2}, Case{3, 2, 2, 1}}) {
    SCOPED_TRACE(testing::Message() << int(c.from) << "/" << int(c.a4));
    // Editor leaves the last page current, so the loop below only has to step left to reach the
    // page to be deleted.
    t_MmsEditBasePage& d = Editor(c.pages);
    while (d.v_CurrentPage > c.from) Task(TASK_MMS_EDIT_DISP_SCREEN_LEFT);
    Task(TASK_MMS_PAGE_DELETE, 0, c.a4);
    EXPECT_EQ(d.v_TotalPage, 2u);
    EXPECT_EQ(d.v_CurrentPage, c.page);
    int k = 1;
    // Counts the pages from the current one back to the first. The result must equal
    // v_CurrentPage, which shows that the number and the chain were updated together.
    for (const t_MmsEditPage* p = d.p_Page; p->p_PreviousPage != nullptr; p = p->p_PreviousPage) ++k;
    EXPECT_EQ(k, c.page);
  }
}

TEST_F(Actions, ItemsStoreFromTheEditBufferWithinTheirFields) {
  t_MmsEditBasePage& e = Editor(1);
  // 45 characters are typed and 40 stay, so a subject that is too long is shortened rather than
  // refused.
  Type(std::string(45, 's').c_str());
  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_SUBJECT);
  EXPECT_TRUE(e.s_Subject.v_IsStored);
  EXPECT_EQ(std::string(e.s_Subject.a_Title), std::string(40, 's'));
  // A cut never splits a character: 39 bytes and a two-byte letter.
  Type((std::string(39, 'a') + "\xC3\xA9").c_str());
  // The text is 41 bytes long, and a plain cut at 40 would leave the first half of the letter at
  // the end. The whole letter goes, which is why 39 bytes remain.
  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_SUBJECT);
  EXPECT_EQ(std::string(e.s_Subject.a_Title), std::string(39, 'a'));
  Type("");
  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_SUBJECT);
  EXPECT_FALSE(e.s_Subject.v_IsStored);
  // Written straight into the field while v_IsStored is still false: reading a subject back gives
  // the title as it stands, whatever the flag says.
  std::strcpy(e.s_Subject.a_Title, "Hello");
  Task(TASK_MMS_ITEM_GET_DATA, MMS_ITEM_SUBJECT);
  EXPECT_EQ(Ebuf(), "Hello");

  // The page text; storing again replaces the engine's object.
  Type("first");
  Run(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT);
  Type("second");
  Run(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT);
  EXPECT_TRUE(e.p_Page->s_Message.v_IsStored);
  EXPECT_STREQ(e.p_Page->s_Message.a_Data, "second");
  // Covers everything posted since the test began. The first store sends one insert; the second
  // has to delete the old text before inserting the new one, or the slide would end up with both.
  EXPECT_EQ(Posted(), (std::vector<u16>{V3_EBNX_InsertString, V3_EBNX_DeleteObject, V3_EBNX_InsertString}));

  // The text options keep 250 characters and give the cursor at the end.
  Type(std::string(300, 't').c_str());
  // With 1 the backup is taken from the edit buffer and cut from 300 characters to 250; with 0,
  // further down, it is taken from the text stored on the page.
  Task(TASK_MMS_MESSAGE_BACKUP, 1);
  EXPECT_EQ(std::strlen(ga_MmsMessageBackup), 250u);
  Task(TASK_MMS_MESSAGE_BACKUP, 0);
  EXPECT_STREQ(ga_MmsMessageBackup, "second");
  Task(TASK_MMS_ITEM_GET_DATA, MMS_ITEM_TEXT);
  EXPECT_EQ(Ebuf(), "second");
  // The cursor is put behind the last character: "second" has 6.
  EXPECT_EQ(lk3_6ReadInteger(MMS_EBUF_CURSOR), 6);

  g_Got.clear();
  Run(TASK_MMS_ITEM_CLEAR, MMS_ITEM_TEXT);
  EXPECT_FALSE(e.p_Page->s_Message.v_IsStored);
  EXPECT_EQ(Posted(), (std::vector<u16>{V3_EBNX_DeleteObject}));
  // Without an editor nothing is stored and nothing breaks.
  mms3_2EditStop();
  // The editor is gone, so e may no longer be read here; only the global pointer is looked at. It
  // must still be null at the end, as none of these actions may start an editor by itself.
  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT);
  Task(TASK_MMS_PAGE_ADD);
  Task(TASK_MMS_EDIT_DISP_SCREEN_UP);
  EXPECT_EQ(gp_MmsEditPage, nullptr);
}

// The message counts as empty (no question on leaving) only while its
// pages hold nothing and it has no subject.
TEST_F(Actions, WhatThePagesHoldMakesTheMessageNotEmpty) {
  // The script's condition as the module receives it: 21 is the module's number as in Task(), and
  // 71 the condition's number, in the place where an action carries its code.
  const t_mcc k_Empty{MCC_IF, 21, 71, 1, 0, nullptr, 0};
  t_MmsEditBasePage& e = Editor(1);
  EXPECT_TRUE(mms0_4if(0, &k_Empty));
  Type("hello");
  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT);
  EXPECT_FALSE(mms0_4if(0, &k_Empty));
  Type("hi");
  // Were the new text counted on top of the old one, the single clear below would leave one over
  // and the message would never count as empty again. The added page without contents must not
  // count either.
  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_TEXT);  // replaced, counted once
  Task(TASK_MMS_PAGE_ADD);
  Task(TASK_MMS_EDIT_DISP_SCREEN_LEFT);
  Task(TASK_MMS_ITEM_CLEAR, MMS_ITEM_TEXT);
  EXPECT_TRUE(mms0_4if(0, &k_Empty));
  // Fills the slot of the chosen picture by hand, name and size, in place of choosing a file,
  // because storing the item takes its data from there.
  std::strcpy(ga_MmsDefaultPictureName[MMS_PICTURE_PAGE], "cat.png");
  gv_MmsDefaultPictureSize[MMS_PICTURE_PAGE] = 1200;
  Task(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_PICTURE);
  EXPECT_STREQ(e.p_Page->s_Picture.a_Title, "cat.png");
  EXPECT_FALSE(mms0_4if(0, &k_Empty));
  // The current page is page 1, the one that holds the picture. Deleting it must also take its
  // contents out of the count; the page left over is blank, so the message is empty again.
  Task(TASK_MMS_PAGE_DELETE);  // the page with the picture goes
  EXPECT_EQ(e.v_TotalPage, 1u);
  EXPECT_TRUE(mms0_4if(0, &k_Empty));
}

TEST_F(Actions, PageTimingIsANumberOfSeconds) {
  t_MmsEditBasePage& e = Editor(1);
  // Each pass first stores a valid 7, so the result shows what the bad input did. "300" is out of
  // range and "1x" is no number, so both leave the 7; an empty field is accepted and sets 0.
  for (const char* bad : {"300", "1x", ""}) {
    Type("7");
    Task(TASK_MMS_PAGE_EFFECT, 0, 4);
    Type(bad);
    Task(TASK_MMS_PAGE_EFFECT, 0, 4);
    EXPECT_EQ(e.p_Page->s_PageEffect.v_Timing, std::string(bad).empty() ? 0u : 7u) << bad;
  }
  e.p_Page->s_PageEffect.v_Timing = 12;
  // Attrib4 = 5 is the way back: the stored time is written to the edit buffer as text, where 4
  // took it from there.
  Task(TASK_MMS_PAGE_EFFECT, 0, 5);
  EXPECT_EQ(Ebuf(), "12");
}

// A received message's sound saved into the sounds' folder; the name used
// already refused, then saved under a new name with the sound's extension
// (a name too long for the field is not taken).
TEST_F(Actions, SavedMediaAreWrittenUnderTheirOrANewName) {
  static const u8 k_Midi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
  mms3_66ExtractableMediaMemoryFree();
  // The bytes are copied into a block from the system's memory because
  // mms3_66ExtractableMediaMemoryFree gives this pointer back at the end. The constant array
  // itself must never be put here.
  gs_CutMedia.p_SoundData[0] = static_cast<u8*>(RtkGetMemory(sizeof k_Midi));
  std::memcpy(gs_CutMedia.p_SoundData[0], k_Midi, sizeof k_Midi);
  gs_CutMedia.a_SoundSize[0] = sizeof k_Midi;
  gs_CutMedia.a_SoundObjectType[0] = EMtMimeMidi;
  std::strcpy(gs_CutMedia.a_SoundName[0], "tune.mid");
  gs_CutMedia.v_NumberOfSound = 1;
  Task(TASK_MMS_MEDIA_TYPE, 1, 0);
  // True only if the file is in the sounds' folder with its full length; a file that was created
  // but not filled does not count as saved.
  const auto saved = [](const char* n) {
    s32 vl_Size = 0;
    const std::vector<u16> name = U(n);
    return mmscommon0_7TFSGetFileSize(DIR_MMS_MMSSOUND, name.data(), &vl_Size) == TFS_SUCCESS &&
           vl_Size == static_cast<s32>(sizeof k_Midi);
  };
  // Set as wallpaper (0) or ring tone (1): traced only, nothing saved.
  g_Traces.clear();
  // Used as a mark. A save would replace it with its own result, so finding it unchanged below
  // shows that modes 0 and 1 never tried to save.
  gs_CutMedia.v_SavedResult = TFS_NOT_FOUND;
  Task(TASK_MMS_MEDIA_MODE, 0, 1);
  Task(TASK_MMS_MEDIA_MODE, 1, 1);
  EXPECT_FALSE(saved("tune.mid"));
  EXPECT_EQ(gs_CutMedia.v_SavedResult, TFS_NOT_FOUND);
  for (const char* t : {"mms3_67ExtractableMediaSetAsWallpaper", "mms3_68ExtractableMediaSetAsRingtone"})
    EXPECT_EQ(std::count(g_Traces.begin(), g_Traces.end(), t), 1) << t;
  Task(TASK_MMS_MEDIA_MODE, 2, 1);
  EXPECT_EQ(gs_CutMedia.v_SavedResult, TFS_SUCCESS);
  EXPECT_TRUE(saved("tune.mid"));
  // The same sound under the same name once more: the file already there is kept, and the result
  // tells the scripts that another name is needed.
  Task(TASK_MMS_MEDIA_MODE, 2, 1);
  EXPECT_EQ(gs_CutMedia.v_SavedResult, TFS_FILE_EXIST);
  Task(TASK_MMS_MEDIA_RENAME, 2);
  EXPECT_EQ(Ebuf(), "tune") << "the rename field opens on the name without its extension";
  // With ".mid" added, 42 characters become 46, more than the name field takes. The name is
  // refused as a whole instead of being cut, which could cost it the extension.
  Type(std::string(42, 'x').c_str());
  Task(TASK_MMS_MEDIA_RENAME, 1);
  EXPECT_FALSE(gs_CutMedia.v_IsChangedName) << "no room for it and its extension";
  Type("waltz");
  Task(TASK_MMS_MEDIA_RENAME, 1);
  EXPECT_TRUE(gs_CutMedia.v_IsChangedName);
  EXPECT_STREQ(gs_CutMedia.a_ChangedName, "waltz.mid");
  // The save now uses the changed name, so the conflict with "tune.mid" is gone. The user typed
  // only "waltz"; the extension came from the sound's original name.
  Task(TASK_MMS_MEDIA_MODE, 2, 1);
  EXPECT_EQ(gs_CutMedia.v_SavedResult, TFS_SUCCESS);
  EXPECT_TRUE(saved("waltz.mid"));
  mms3_66ExtractableMediaMemoryFree();
}

// A protected picture or sound is recognised as the scripts choose it
// (conditions 18 and 20), an unprotected one not.
TEST_F(Actions, ProtectedPicturesAndSoundsAreRecognised) {
  Editor(1);
  // The contents do not matter here, since protection is recognised by the file's attribute alone.
  // Both names exist in both folders, so one row number serves for the picture and the sound.
  const u8 k_Bytes[] = {1, 2, 3};
  for (const char* n : {"free.png", "lock.png"}) {
    const std::vector<u16> name = U(n);
    ASSERT_EQ(mmscommon0_0TFSCreateFile(MMS_FOLDER_IMAGE, name.data(), k_Bytes, sizeof k_Bytes), TFS_SUCCESS);
    ASSERT_EQ(mmscommon0_0TFSCreateFile(MMS_FOLDER_SOUND, name.data(), k_Bytes, sizeof k_Bytes), TFS_SUCCESS);
  }
  const std::vector<u16> lock = U("lock.png");
  // With this attribute set the file counts as protected. It is set before the file lists are read
  // below.
  ASSERT_EQ(mmscommon0_50TFSSetFileAttr(MMS_FOLDER_IMAGE, lock.data(), 0x1000), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_50TFSSetFileAttr(MMS_FOLDER_SOUND, lock.data(), 0x1000), TFS_SUCCESS);
  Task(TASK_MMS_READ_FILE_TABLE);
  Task(TASK_MMS_ICON_LIST_MENU, 2, 0);
  const t_mcc k_Picture{MCC_IF, 21, 18, 1, 0, nullptr, 0}, k_Sound{MCC_IF, 21, 20, 1, 0, nullptr, 0};
  for (u16 row : {0, 1}) {  // free.png, lock.png
    // The row is set directly in place of a choice from a list. The picture must then be opened
    // before its condition is asked, while the sound's condition needs nothing but the index.
    ga_MmsListReturn[MMS_LIST_IMAGES] = row;
    Task(TASK_MMS_PICTURE_FILE_OPEN, MMS_PICTURE_PAGE);
    EXPECT_EQ(mms0_4if(0, &k_Picture), row == 1) << row;
    gv_MmsMelodyFileIndex = row;
    EXPECT_EQ(mms0_4if(0, &k_Sound), row == 1) << row;
  }
}

// One of the media box's melodies as the page's sound: copied out of its
// slot file into the temporary folder as "name.imy".
TEST_F(Actions, AUserMelodyBecomesThePagesSound) {
  t_MmsEditBasePage& e = Editor(1);
  const char k_Tune[] = "BEGIN:IMELODY\r\nVERSION:1.2\r\nMELODY:c2d2\r\nEND:IMELODY\r\n";
  // Builds the slot file by hand: a header filled with zeros, the name and the length at their
  // places in it, then the melody itself.
  std::vector<u8> file(MMS_MELODY_HEADER, 0);
  std::memcpy(file.data() + MMS_MELODY_NAME_AT, "Tango", 5);
  const u32 n = sizeof k_Tune - 1;
  // The length is stored with its lowest byte first. The tune has 54 bytes without the closing
  // zero of the string, so the four bytes are 54, 0, 0, 0.
  for (int i = 0; i < 4; ++i) file[MMS_MELODY_LENGTH_AT + i] = static_cast<u8>(n >> (8 * i));
  file.insert(file.end(), k_Tune, k_Tune + n);
  // Slot 3's file, in its folder.
  const std::string path = TFS3FsFiles[FM_FN_USER_MELODY_START + 3];
  const size_t slash = path.rfind('/');
  // Looks for the folder number whose path equals the part before the last slash, since files are
  // created by folder number and name. It stays -1 if no folder matches, and the test stops there.
  int folder = -1;
  for (int d = 0; d < MAX_NUM_DIRS; ++d)
    if (path.compare(0, slash, TFS3FsDirs[d]) == 0 && std::strlen(TFS3FsDirs[d]) == slash) folder = d;
  ASSERT_GE(folder, 0);
  const std::vector<u16> name = U(path.substr(slash + 1).c_str());
  ASSERT_EQ(mmscommon0_0TFSCreateFile(static_cast<u8>(folder), name.data(), file.data(), static_cast<s32>(file.size())),
            TFS_SUCCESS);
  // Only one entry is filled, and its place in the list (6) differs on purpose from its slot (3)
  // and from its position among the filled entries (0). Mixing up any two of these would open the
  // wrong file or none.
  for (kreMelody_t& m : UserMelodyList) m = kreMelody_t{}, m.flash_index = MBOX_SLOT_EMPTY;
  UserMelodyList[6].Used = 1, UserMelodyList[6].flash_index = 3;
  std::strcpy(UserMelodyList[6].name, "Tango");
  Task(TASK_MMS_ICON_LIST_MENU, MMS_ICON_USER_SOUNDS, 0);
  EXPECT_EQ(gv_NbMMSMelody, 1u);
  gv_MmsMelodyFileIndex = 0;
  g_Got.clear();
  Run(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_USER_MELODY);
  const t_MmsEditSound& s = e.p_Page->s_Sound;
  EXPECT_TRUE(s.v_IsStored);
  EXPECT_STREQ(s.a_Title, "Tango.imy");
  EXPECT_EQ(s.v_ApplicationId, MMS_FOLDER_TEMP);
  // The size is that of the tune alone, so the slot file's header was left behind when the melody
  // was copied.
  EXPECT_EQ(s.v_Size, n);
  EXPECT_EQ(Of(MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ).size(), 1u);
  // A position past the filled entries changes nothing.
  gv_MmsMelodyFileIndex = 1;
  Run(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_USER_MELODY);
  EXPECT_STREQ(e.p_Page->s_Sound.a_Title, "Tango.imy");
  // The melody list is a global of another module, so it is emptied again for the tests that
  // follow.
  for (kreMelody_t& m : UserMelodyList) m = kreMelody_t{};
}

// The memory status: its record cleared on page 1 of 1 with the return
// kept, the figures of the flash, the memory-full return.
TEST_F(Actions, MemoryStatusRecordAndReturns) {
  // A mark to show that attrib3 = 3 really clears the record. Attrib4, here 2, is where to return
  // to and must survive the clearing.
  gs_MmsMemoryStatusScreen.v_FreeMemory = 77;
  Task(TASK_MMS_MEMORY_STATUS, 3, 2);
  EXPECT_EQ(gs_MmsMemoryStatusScreen.v_FreeMemory, 0u);
  EXPECT_EQ(gs_MmsMemoryStatusScreen.v_CurrentPage, 1);
  EXPECT_EQ(gs_MmsMemoryStatusScreen.v_TotalPage, 1);
  EXPECT_EQ(gv_MmsMemoryStatusReturn, 2);
  const u8 k_Bytes[2000] = {};
  const std::vector<u16> name = U("a.png");
  ASSERT_EQ(mmscommon0_0TFSCreateFile(MMS_FOLDER_IMAGE, name.data(), k_Bytes, sizeof k_Bytes), TFS_SUCCESS);
  Task(TASK_MMS_MEMORY_STATUS, 2);
  EXPECT_GT(gs_MmsMemoryStatusScreen.v_FreeMemory, 0u);
  // At least the bytes of the file just written; the used memory may be more, so no exact figure
  // is expected.
  EXPECT_GE(gs_MmsMemoryStatusScreen.s_DirUsedMemory.v_MmsImageUsedMemory, sizeof k_Bytes);
  // Attrib3 = 1 only notes where the status was called from. The call with 0 then uses that note
  // to choose the text, so the two must come in this order.
  Task(TASK_MMS_MEMORY_STATUS, 1, MMS_MEMORY_RETURN_CUT_MEDIA);
  Task(TASK_MMS_MEMORY_STATUS, 0);
  EXPECT_EQ(Ebuf(), "Memory full\nCannot save");
}

// The voice clips: the folder's files listed, the chosen one's name kept,
// the page's sound from it; a protected one recognised (condition 19).
TEST_F(Actions, AVoiceClipBecomesThePagesSound) {
  t_MmsEditBasePage& e = Editor(1);
  Task(TASK_MMS_MCC_CREATE_TEST_AMR_FILES);
  Task(TASK_MMS_ICON_LIST_MENU, MMS_ICON_VOICE, 0);
  EXPECT_EQ(gv_NbMMSVoice, 5u);
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, MMS_LIST_VOICE, KCP_LISTINDEX_NUMBER);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Voice1.amr", "Voice2.amr", "Voice3.amr", "Voice4.amr", "Voice5.amr"}));
  // Rows count from 0, so 2 is the third clip. With attrib4 = 1 the return action keeps the
  // choice, and for this list it also keeps the file's name, from which the page's sound is made
  // later.
  DspList.CurList = 2;
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, MMS_LIST_VOICE, 1);
  EXPECT_STREQ(gv_MMSSoundFileName, "Voice3.amr");
  // Choosing the folder is a separate step from choosing the clip: its third row sets
  // gv_ApplicationIdSound to the voice folder, the place the conditions and the store use.
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, MMS_LIST_SOUND_FOLDERS, KCP_LISTINDEX_NUMBER);
  DspList.CurList = 2;
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, MMS_LIST_SOUND_FOLDERS, 1);
  EXPECT_EQ(gv_ApplicationIdSound, MMS_FOLDER_VOICE);
  const t_mcc k_Drm{MCC_IF, 21, 19, 1, 0, nullptr, 0};
  EXPECT_FALSE(mms0_4if(0, &k_Drm));
  g_Got.clear();
  Run(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_VOICE);
  const t_MmsEditSound& s = e.p_Page->s_Sound;
  EXPECT_TRUE(s.v_IsStored);
  EXPECT_STREQ(s.a_Title, "Voice3.amr");
  EXPECT_EQ(s.v_ApplicationId, MMS_FOLDER_VOICE);
  EXPECT_EQ(s.v_Size, 6u);
  EXPECT_EQ(Of(MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ).size(), 1u);
  const std::vector<u16> name = U("Voice3.amr");
  // The attribute is changed after the clip was chosen and stored, and the condition's answer
  // changes with it. So the file is asked each time, not a copy of its state made when it was
  // chosen.
  ASSERT_EQ(mmscommon0_50TFSSetFileAttr(MMS_FOLDER_VOICE, name.data(), 0x1000), TFS_SUCCESS);
  EXPECT_TRUE(mms0_4if(0, &k_Drm));
}

// A voice clip's length from its AMR file: 20 ms a frame, rounded up to
// whole seconds, replaces a timed page's time; a file that is no whole AMR
// file (another magic, a reserved frame type, its last frame cut short)
// gives no length and the page keeps its time.
TEST_F(Actions, AVoiceClipsLengthIsCountedFromItsFrames) {
  // Builds an AMR file from pairs of frame type and count. Each frame is a header byte, the type
  // shifted left by 3 with bit 0x04 set (type 7 gives 0x3C), followed by as many filler bytes as
  // the table gives for that type. cut takes bytes off the end, to break the last frame.
  const auto Amr = [](std::initializer_list<std::pair<u8, u32>> frames, u32 cut = 0) {
    std::string f = "#!AMR\n";
    for (const auto& [type, count] : frames)
      for (u32 i = 0; i < count; ++i) {
        f += static_cast<char>(type << 3 | 0x04);
        f.append(ka_MmsAmrFrameOctets[type], '\x5A');
      }
    f.resize(f.size() - cut);
    return f;
  };
  struct Case {
    const char* name;
    std::string file;
    t_MmsAmrStatus status;
    u32 frames;
    u8 timing;  // the page's time after (5 before)
  };
  // At 20 ms a frame, 50 frames are exactly 1 second, 75 are 1.5 and become 2, and 4000 are 80.
  // The frames of the second case are 30 + 20 + 5 + 20, so frames of silence count in full. The
  // last six give no length, and the page keeps its 5.
  const Case cases[] = {
      {"50 frames of 12.2", Amr({{7, 50}}), MMS_AMR_OK, 50, 1},
      {"75 frames, modes and silence", Amr({{0, 30}, {7, 20}, {8, 5}, {15, 20}}), MMS_AMR_OK, 75, 2},
      {"4000 frames", Amr({{7, 4000}}), MMS_AMR_OK, 4000, 80},
      {"the magic alone", "#!AMR\n", MMS_AMR_OK, 0, 5},
      {"the test clip", "hell!", MMS_AMR_NO_MAGIC, 0, 5},
      {"wideband", "#!AMR-WB\n\x3C", MMS_AMR_NO_MAGIC, 0, 5},
      {"a reserved type", Amr({{7, 3}, {13, 1}}), MMS_AMR_BAD_FRAME_TYPE, 0, 5},
      {"the last frame cut", Amr({{7, 60}}, 1), MMS_AMR_TRUNCATED, 0, 5},
      {"a header without its bits", Amr({{7, 2}}) + "\x3C", MMS_AMR_TRUNCATED, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* d = reinterpret_cast<const u8*>(c.file.data());
    // Starts at a value no case expects, so the counter must write 0 itself when it fails, even if
    // it had already counted some whole frames.
    u32 n = 99;
    EXPECT_EQ(mms3_AmrCountFrames(d, static_cast<u32>(c.file.size()), &n), c.status);
    EXPECT_EQ(n, c.frames);
    t_MmsEditBasePage& e = Editor(1);
    e.p_Page->s_PageEffect.v_Timing = 5;
    const std::vector<u16> name = U("Clip.amr");
    // The clip of the pass before has the same name and would stop the create. In the first pass
    // there is nothing to delete, so the result is not looked at.
    mmscommon0_3TFSDeleteFile(MMS_FOLDER_VOICE, name.data());
    ASSERT_EQ(mmscommon0_0TFSCreateFile(MMS_FOLDER_VOICE, name.data(), c.file.data(), static_cast<s32>(c.file.size())),
              TFS_SUCCESS);
    std::snprintf(gv_MMSSoundFileName, sizeof gv_MMSSoundFileName, "Clip.amr");
    g_Traces.clear();
    Run(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_VOICE);
    EXPECT_EQ(e.p_Page->s_Sound.v_Size, c.file.size());
    // The 5 doubles as the sign for "no length": the sound's duration is then 0. A new case must
    // therefore not have a clip of 5 seconds.
    EXPECT_EQ(e.p_Page->s_Sound.v_Duration, c.timing == 5 ? 0 : c.timing);
    EXPECT_EQ(e.p_Page->s_PageEffect.v_Timing, c.timing);
    // The trace is expected exactly when the count failed. A file with the magic alone is whole
    // but has no frames, so it keeps the page's time without a trace.
    const bool traced = std::any_of(g_Traces.begin(), g_Traces.end(), [](const std::string& t) {
      return t.rfind("mms3_241GetSoundDuration : not a whole AMR file", 0) == 0;
    });
    EXPECT_EQ(traced, c.status != MMS_AMR_OK);
  }
  // No frames give 0; 51 frames are 1020 ms and round up to 2; 100000 frames would be 2000 seconds
  // and are held at 255, the most a byte can hold.
  EXPECT_EQ(mms3_AmrSeconds(0), 0u);
  EXPECT_EQ(mms3_AmrSeconds(51), 2u);
  EXPECT_EQ(mms3_AmrSeconds(100000), 255u);
}

// The picture folder's files listed by name; the chosen one onto the page.
TEST_F(Actions, PicturesOfTheMediaFolder) {
  t_MmsEditBasePage& e = Editor(1);
  Task(TASK_MMS_READ_FILE_TABLE);
  EXPECT_EQ(gv_MmsPictureMaxData, 0u);
  const u8 k_Png[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0};
  // Created in reverse order on purpose, so that the list below shows the files sorted by name and
  // not by creation.
  for (const char* n : {"dog.png", "cat.png"}) {
    const std::vector<u16> name = U(n);
    ASSERT_EQ(mmscommon0_0TFSCreateFile(MMS_FOLDER_IMAGE, name.data(), k_Png, sizeof k_Png), TFS_SUCCESS);
  }
  Task(TASK_MMS_READ_FILE_TABLE);
  EXPECT_EQ(gv_MmsPictureMaxData, 2u);
  EXPECT_EQ(gv_ApplicationIdImage, MMS_FOLDER_IMAGE);
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, MMS_LIST_IMAGES, KCP_LISTINDEX_NUMBER);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"cat.png", "dog.png"}));
  // Row 1 is "dog.png". Three steps bring it onto the page: the list's return keeps the row,
  // opening the file fills the slot of the chosen picture, and storing the item takes it from the
  // slot.
  DspList.CurList = 1;
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, MMS_LIST_IMAGES, 1);
  Task(TASK_MMS_PICTURE_FILE_OPEN, MMS_PICTURE_PAGE);
  g_Got.clear();
  Run(TASK_MMS_ITEM_SET_DATA, MMS_ITEM_PICTURE);
  const t_MmsEditPicture& p = e.p_Page->s_Picture;
  EXPECT_TRUE(p.v_IsStored);
  EXPECT_STREQ(p.a_Title, "dog.png");
  EXPECT_EQ(p.v_Size, sizeof k_Png);
  EXPECT_EQ(Of(MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ).size(), 1u);
  // A position past the files leaves the slot empty.
  ga_MmsListReturn[MMS_LIST_IMAGES] = 7;
  Task(TASK_MMS_PICTURE_FILE_OPEN, MMS_PICTURE_PAGE);
  EXPECT_EQ(ga_MmsDefaultPictureName[MMS_PICTURE_PAGE][0], 0);
}

// Downloaded sounds: compressed ones are refused (condition 109), others
// become the page's sound.
TEST_F(Actions, SoundsOfTheMediaFolder) {
  t_MmsEditBasePage& e = Editor(1);
  const t_mcc k_Refused{MCC_IF, 21, 109, 0, 0, nullptr, 0};
  const char k_Tune[] = "BEGIN:IMELODY\r\nVERSION:1.2\r\nEND:IMELODY\r\n";
  // Both files have the same contents, so the refusal can only come from the name. The extension
  // is in capitals to show that the case of its letters does not matter.
  for (const char* n : {"song.MP3", "tune.imy"}) {
    const std::vector<u16> name = U(n);
    ASSERT_EQ(mmscommon0_0TFSCreateFile(MMS_FOLDER_SOUND, name.data(), k_Tune, sizeof k_Tune - 1), TFS_SUCCESS);
  }
  Task(TASK_MMS_ICON_LIST_MENU, 2, 0);
  EXPECT_EQ(gv_NbMMSMelody, 2u);
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, MMS_LIST_SOUNDS, KCP_LISTINDEX_NUMBER);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"song.MP3", "tune.imy"}));
  DspList.CurList = 0;
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, MMS_LIST_SOUNDS, 1);
  EXPECT_TRUE(mms0_4if(0, &k_Refused));
  DspList.CurList = 1;
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, MMS_LIST_SOUNDS, 1);
  EXPECT_FALSE(mms0_4if(0, &k_Refused));
  g_Got.clear();
  Run(TASK_MMS_ITEM_SET_DATA, 8);
  const t_MmsEditSound& snd = e.p_Page->s_Sound;
  EXPECT_TRUE(snd.v_IsStored);
  EXPECT_STREQ(snd.a_Title, "tune.imy");
  EXPECT_EQ(snd.v_ApplicationId, MMS_FOLDER_SOUND);
  EXPECT_EQ(snd.v_Size, sizeof k_Tune - 1);
  EXPECT_EQ(Of(MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ).size(), 1u);
  // A second choice replaces the first in the engine too.
  Run(TASK_MMS_ITEM_SET_DATA, 8);
  // The inserts go by name and are not in Posted(), which leaves only the delete of the first
  // sound.
  EXPECT_EQ(Posted(), (std::vector<u16>{V3_EBNX_DeleteObject}));
  // The tune's 41 bytes are counted once although it was stored twice, so replacing an object
  // takes off the old size before adding the new one.
  EXPECT_EQ(e.v_SizeOfMsg, MMS_EMPTY_MSG_BASE + MMS_EMPTY_PAGE_SIZE + sizeof k_Tune - 1);
}

// ---------------------------------------------------------------- recipients

TEST_F(Actions, RecipientsAreStoredAsToAndChangeType) {
  // The third recipient. All actions below work on the recipient of this index, without being told
  // which.
  gs_Recipients.v_RecipientsIndex = 2;
  Type(std::string(60, '1').c_str());
  Task(TASK_MMS_RECIPIENTS, 3);
  EXPECT_TRUE(gs_Recipients.v_IsStored[2]);
  // 60 characters are typed and 51 are kept: an address that is too long is cut, not refused.
  EXPECT_EQ(std::strlen(gs_Recipients.s_RecipientsAddress[2]), 51u);
  Type("1002");
  Task(TASK_MMS_RECIPIENTS, 3);
  EXPECT_STREQ(gs_Recipients.s_RecipientsAddress[2], "1002");
  EXPECT_EQ(gs_Recipients.v_RecipientsAddressType[2], MMS_RECIPIENT_TO) << "the type the header's To is written from";
  Task(TASK_MMS_RECIPIENTS, 0);
  Task(TASK_MMS_RECIPIENTS, 2);
  EXPECT_EQ(Ebuf(), "1002");
  Task(TASK_MMS_RECIPIENTS, 7);
  const auto* pl_Title = static_cast<const char*>(lk6_GetRestoreData(RESTORE_TITLE, 255));
  ASSERT_NE(pl_Title, nullptr);
  EXPECT_STREQ(pl_Title, "Recipient 3");

  // Cc is listed first for a Cc recipient; the third row makes it Bcc, then
  // (Bcc, To, Cc) the second To.
  gs_Recipients.v_RecipientsAddressType[2] = MMS_RECIPIENT_CC;
  Task(TASK_MMS_CHANGE_RECIPIENT, 2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Cc", "To", "Bcc"}));
  DspList.CurList = 2;
  Task(TASK_MMS_CHANGE_RECIPIENT, 1);
  EXPECT_EQ(gs_Recipients.v_RecipientsAddressType[2], MMS_RECIPIENT_BCC);
  DspList.CurList = 1;
  Task(TASK_MMS_CHANGE_RECIPIENT, 1);
  EXPECT_EQ(gs_Recipients.v_RecipientsAddressType[2], MMS_RECIPIENT_TO);

  // Clears both the flag and the address of the current recipient, so that no later reader finds
  // an old number behind a cleared flag.
  Task(TASK_MMS_SEND_OPTIONS_DELETE);
  EXPECT_FALSE(gs_Recipients.v_IsStored[2]);
  EXPECT_EQ(gs_Recipients.s_RecipientsAddress[2][0], 0);
  // Storing an empty field must not mark the recipient as stored, or the message would be given an
  // empty address.
  Type("");
  Task(TASK_MMS_RECIPIENTS, 3);
  EXPECT_FALSE(gs_Recipients.v_IsStored[2]);
}

// ---------------------------------------------------------------- delete all

TEST_F(Actions, DeleteAllChoiceKeepsAllInStepWithTheBoxes) {
  // One step of a walk: the row chosen and the whole choice expected after it. Row n stands for
  // bit n, with bit 0 for "All" and bits 1 to 5 for the boxes.
  struct Step {
    u16 item;
    u8 after;
  };
  // Choosing a row turns it over. Everything on is 63; taking off row 3 (8) also takes off "All"
  // (1), which leaves 54 or 0x36. In the third walk the boxes add up to 2, 6, 14 and 30; the fifth
  // makes 62 and brings "All" with it, hence 63.
  const std::vector<std::vector<Step>> walks = {
      {{0, 63}, {3, 0x36}},                          // All, then Outbox off: All goes too
      {{0, 63}, {0, 0}},                             // All off clears everything
      {{1, 2}, {2, 6}, {3, 14}, {4, 30}, {5, 63}},   // the last box sets All
      {{3, 8}, {3, 0}},
  };
  for (const auto& w : walks) {
    // Each walk starts from an empty choice; without this it would go on from where the one before
    // ended.
    Task(TASK_MMS_DELETE_ALL_MSG, 0);
    EXPECT_EQ(gv_MessageDeleteAll, 0u);
    for (const Step& s : w) {
      DspList.CurList = s.item;
      Task(TASK_MMS_DELETE_ALL_MSG, 1);
      EXPECT_EQ(gv_MessageDeleteAll, s.after) << "item " << s.item;
    }
  }
}

// ---------------------------------------------------------------- lists

TEST_F(Actions, ListsShowTheirItemsAndKeepTheirPositions) {
  t_MmsEditBasePage& e = Editor(1);
  e.v_CurrentItem = 2;
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, MMS_LIST_WRITE_OPTIONS, KCP_LISTINDEX_NUMBER);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Preview", "Send", "Add page", "Page timing", "Text effect",
                                              "Clear sound", "Delete page", "Save message"}));
  // Row 3 is "Page timing", and the list shows the page's present setting beside it. The list has
  // to be made again before a changed time is seen.
  EXPECT_STREQ(DspList.pList[3].pValue, "Limitless");
  e.p_Page->s_PageEffect.v_Timing = 5;
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, MMS_LIST_WRITE_OPTIONS, KCP_LISTINDEX_NUMBER);
  EXPECT_STREQ(DspList.pList[3].pValue, "5 Sec");

  struct Box {
    u8 box;
    size_t items;
    const char* first;
  };
  for (const Box b : {Box{MMS_MSGBOX_INBOX, 10, "Delete"}, Box{MMS_MSGBOX_OUTBOX, 5, "Delete"},
                      Box{MMS_MSGBOX_DRAFT, 4, "Send"}, Box{MMS_MSGBOX_MYFOLDER1, 6, "Delete"}}) {
    // The option list is one and the same for the scripts; its rows are chosen by the box the user
    // is in, so the location must be set before the list is made.
    gv_MmsMsgBoxLocation = b.box;
    Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, MMS_LIST_MSGBOX_OPTIONS, KCP_LISTINDEX_NUMBER);
    ASSERT_EQ(Rows().size(), b.items);
    EXPECT_EQ(Rows()[0], b.first);
  }

  gs_Recipients.v_IsStored[1] = true;
  std::strcpy(gs_Recipients.s_RecipientsAddress[1], "1002");
  gs_Recipients.v_RecipientsAddressType[1] = MMS_RECIPIENT_BCC;
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, MMS_LIST_RECIPIENTS, KCP_LISTINDEX_NUMBER);
  // All 20 places are listed, used or not, so that a row's number is also the recipient's index.
  // An unused place reads "Empty".
  ASSERT_EQ(Rows().size(), 20u);
  EXPECT_EQ(Rows()[0], "Empty");
  EXPECT_EQ(Rows()[1], "1002");
  EXPECT_STREQ(DspList.pList[1].pValue, "Bcc");

  // Positions are kept per list; the recipients' is the recipient index.
  DspList.CurList = 1;
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, MMS_LIST_RECIPIENTS, 1);
  EXPECT_EQ(gs_Recipients.v_RecipientsIndex, 1u);
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, MMS_LIST_WRITE_OPTIONS, KCP_LISTINDEX_NUMBER);
  DspList.CurList = 6;
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, MMS_LIST_WRITE_OPTIONS, 1);
  // Moves the cursor away first, so that finding row 6 again shows it was restored: attrib4 = 1
  // keeps the position and 2 brings it back.
  SetCurList(0);
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, MMS_LIST_WRITE_OPTIONS, 2);
  EXPECT_EQ(CurrentList, 6u);
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST, MMS_LIST_RECIPIENTS, KCP_LISTINDEX_NUMBER);
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, MMS_LIST_RECIPIENTS, 2);
  EXPECT_EQ(CurrentList, 1u);
  // The number of lists is the first number that is no list; the action must not write past the
  // table of positions.
  Task(TASK_MMS_MCC_CREATE_N_ADD_LIST_RETURN, MMS_NB_LISTS, 1);  // no such list: nothing
}

// ---------------------------------------------------------------- settings

TEST_F(Actions, ServerUrlGetsItsSchemeInLowerCase) {
  struct Case {
    std::string typed, stored;
  };
  const std::string k_Long(134, 'u');
  const Case cases[] = {
      {"mms.example.net/mms", "http://mms.example.net/mms"},
      {"HTTP://10.0.0.1:8002/", "http://10.0.0.1:8002/"},
      {"Http://a/b", "http://a/b"},
      {"", "http://"},  // the store's own default for an empty address
      {k_Long, k_Long},  // too long for a scheme in front: kept as typed
  };
  gv_MmsSettingLocation = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    gv_MmsNetChanged = false;
    Type(c.typed.c_str());
    Task(TASK_MMS_SETTINGS_PROPERTY, 19, 1);
    EXPECT_TRUE(gv_MmsNetChanged);
    // Overwrites the edit buffer, so that the address read next can only come from the store.
    // Attrib4 = 1 stores the setting and 2 reads it back.
    Type("x");
    Task(TASK_MMS_SETTINGS_PROPERTY, 19, 2);
    EXPECT_EQ(Ebuf(), c.stored);
  }
  // One the field cannot hold whole is refused.
  Type("http://a/b");
  Task(TASK_MMS_SETTINGS_PROPERTY, 19, 1);
  // An address of 141 characters is not cut, since a shortened address would point somewhere else.
  // The one stored before stays valid.
  Type(std::string(141, 'v').c_str());
  Task(TASK_MMS_SETTINGS_PROPERTY, 19, 1);
  Task(TASK_MMS_SETTINGS_PROPERTY, 19, 2);
  EXPECT_EQ(Ebuf(), "http://a/b");
}

// ---------------------------------------------------------------- information

TEST_F(Actions, ResultInformationAndQueuedDeliveryReports) {
  struct Case {
    u16 info;
    const char* title;
    const char* body;
  };
  const Case cases[] = {
      {MMS_INFO_RETRIEVED, "Information", "Retrieved"},
      {MMS_INFO_SENT, "Information", "Multimedia msg.\nsent"},
      {MMS_INFO_AUTO_FAIL, "Information", "Retrieving\nmessage\nFailed"},
      {MMS_INFO_MEM_FULL, "Information", "Memory full\nCannot retrieve"},
      {MMS_INFO_MSG_NUM_OVER, "Information", "Cannot receive.\nDelete Msg.\nMax: 30"},
      {MMS_INFO_CONGESTION, "Information", "Please wait"},
      {MMS_INFO_OUT_OF_RESOURCE, "Information", "Out of resource"},
  };
  for (const Case& c : cases) {
    Task(TASK_MMS_GENERAL_INFORMATION, c.info, 130);
    EXPECT_STREQ(ga_MmsInfoTitle, c.title);
    EXPECT_STREQ(ga_MmsInfoBody, c.body);
    EXPECT_EQ(Ebuf(), c.body);
  }

  // Pairs of report status and address, in order of arrival. The texts further down must come out
  // in the same order: 131 as deferred, 128 as expired and 7 as unrecognised.
  const std::pair<u16, const char*> reports[] = {{131, "1002"}, {128, "+4930111"}, {7, "x@y.z"}};
  for (const auto& r : reports) {
    gv_GeneralStatus = r.first;
    std::strcpy(ga_MmsGeneralInfoString, r.second);
    Task(TASK_MMS_STORE_DELIVERY_REPORT);
  }
  EXPECT_EQ(gs_MmsDeliveryReportList.v_Count, 3u);
  gs_Recipients.v_RecipientsIndex = 0;
  Task(TASK_MMS_DELIVERY_REPORT_RECEIPIENT);
  // Takes the address of the oldest report without removing it: the loop below still shows the
  // report from 1002 first.
  EXPECT_STREQ(gs_Recipients.s_RecipientsAddress[0], "1002");
  const char* ka_Bodies[] = {"Your message deferred. \n1002", "Your message expired. \n+4930111",
                             "Your message unrecognised. \nx@y.z", "" /* the queue is empty */};
  // Each showing takes one report off the queue. The fourth pass finds none and leaves an empty
  // body, so the text of the third is not shown twice.
  for (const char* b : ka_Bodies) {
    Task(TASK_MMS_GENERAL_INFORMATION, MMS_INFO_DELIVERY_REPORT, 129);
    EXPECT_STREQ(ga_MmsInfoTitle, "Delivery report");
    EXPECT_STREQ(ga_MmsInfoBody, b);
  }
  EXPECT_EQ(gs_MmsDeliveryReportList.v_Count, 0u);
  // The end pointer must be cleared together with the last report, or the next one stored would be
  // linked to a block already given back.
  EXPECT_EQ(gs_MmsDeliveryReportList.p_Last, nullptr);

  // The queue holds at most 20: a flood of reports cannot empty the pools.
  for (int i = 0; i < 25; ++i) Task(TASK_MMS_STORE_DELIVERY_REPORT);
  EXPECT_EQ(gs_MmsDeliveryReportList.v_Count, 20u);
  mms5_ClearDeliveryReports();
  EXPECT_EQ(gs_MmsDeliveryReportList.p_First, nullptr);

  // Delivery-report pop-ups are counted, never below zero.
  Task(TASK_MMS_POPUP, 1, 6);
  Task(TASK_MMS_POPUP, 1, 6);
  EXPECT_EQ(gv_GeneralInformationPopup_DeliveryReport, 2u);
  EXPECT_TRUE(gv_MmsPopupOnScreen);
  // One more close than there were pop-ups. The third must leave the count at 0, so that the next
  // pop-up starts again from 1.
  for (int i = 0; i < 3; ++i) Task(TASK_MMS_POPUP, 0, 6);
  EXPECT_EQ(gv_GeneralInformationPopup_DeliveryReport, 0u);
  EXPECT_FALSE(gv_MmsPopupOnScreen);

  // Two-line reports: the text, then an empty line.
  Task(TASK_MMS_SEND_AVAILIBLITY);
  // After the action the buffer stands at a position that reads empty; the text is found at
  // position 1, which is why the position is set before the second read.
  EXPECT_EQ(Ebuf(), "");
  lk3_1SetEditBufferPosition(1);
  EXPECT_EQ(Ebuf(), "Network Unavailable");
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INBOX;
  Task(TASK_MMS_REPORT_STRING, 0);
  lk3_1SetEditBufferPosition(1);
  EXPECT_EQ(Ebuf(), "Empty");
}

// ---------------------------------------------------------------- test files

TEST_F(Actions, TestMelodiesAndVoiceFilesAreWritten) {
  Run(TASK_MMS_MCC_CREATE_TEST_IMELODY_FILES);
  for (const t_MmsTestMelody& m : ka_MmsTestMelodies) {
    SCOPED_TRACE(m.p_Name);
    const std::vector<u16> name = U(m.p_Name);
    // Filled with zeros and read with one byte less than its size, so that the data end with a
    // zero and can be taken as a string.
    char al_Data[256] = {};
    ASSERT_EQ(mmscommon0_1TFSReadFile(MMS_FOLDER_SOUND, name.data(), al_Data, sizeof al_Data - 1,
                                      sizeof al_Data - 1),
              TFS_SUCCESS);
    const std::string t(al_Data);
    EXPECT_EQ(t.rfind("BEGIN:IMELODY\r\nVERSION:1.2\r\n", 0), 0u);
    EXPECT_NE(t.find("\r\nMELODY:"), std::string::npos);
    // The closing line with its line end is 13 characters long and must be the very end of the
    // file, so nothing may follow it, a string's closing zero included.
    EXPECT_EQ(t.substr(t.size() - 13), "END:IMELODY\r\n");
  }
  Run(TASK_MMS_MCC_CREATE_TEST_AMR_FILES);
  const std::vector<u16> voice = U("Voice5.amr");
  s32 vl_Size = 0;
  ASSERT_EQ(mmscommon0_7TFSGetFileSize(MMS_FOLDER_VOICE, voice.data(), &vl_Size), TFS_SUCCESS);
  EXPECT_EQ(vl_Size, 6);
}

}  // namespace

// ---------------------------------------------------------------- extraction

namespace {
// Set by the tests before they ask for the own number. The three digits are held one to a hex
// digit, so network 534 is 0x534; 0 is used for cases where the IMSI decides.
u32 g_Mcc = 0;
}  // namespace
// The camped network's country code, as RR reports it.
u32 rrm99_00ReturnUnsignedValue(u8, u8) { return g_Mcc; }

namespace {

using U16 = std::u16string;
// Gives a pointer into the string itself, so the string must live as long as the pointer is used;
// a temporary must not be passed.
const UCS2* P(const U16& s) { return reinterpret_cast<const UCS2*>(s.c_str()); }

// The controller in task 27 answering the extraction's requests from a
// message of three slides and three attachments; what it hands out is
// counted back in.
const U16 k_Text = u"call 12 or +4412345678, mail  a.b@example.com, see HTTP://www.example.com/a "
                   u"and HTTP://www.example.com/a";
// Object id n has the name at n - 1. Ids 1 to 3 belong to the slides and 4 to 6 are the
// attachments.
const U16 k_Names[] = {u"pic.jpg", u"tune.mid", u"lost.jpg", u"att.gif", u"doc.pdf", u"v.amr"};
// The length is given because the first part contains zero bytes; without it the string would end
// after "MMMD". These data are handed out for "tune.mid", so name and declared type disagree with
// the contents.
const std::string k_Smaf = std::string("MMMD\0\0\0\x10", 8) + "smafdata";
std::vector<u32> g_Read;
int g_DataReleased = 0, g_ListReleased = 0;

// Describes a piece of k_Text by its place in it, without copying, as a parser would. The piece
// must occur in the text; vp_From serves to find a later occurrence, as for the second of the two
// equal addresses.
EV_S_TEXT_OBJ_DESC Obj(const char16_t* pp_Part, EV_E_TEXT_OBJ_TYPE vp_Type, size_t vp_From = 0) {
  const size_t at = k_Text.find(pp_Part, vp_From);
  return {P(k_Text) + at, static_cast<u16>(std::char_traits<char16_t>::length(pp_Part)), vp_Type};
}
EV_S_OBJECT_INFO Info(u32 vp_Id, u16 vp_Type, u8 vp_Drm = 0) {
  EV_S_OBJECT_INFO i{};
  i.ObjectSource = EMessageParser;
  i.ObjectId.ppObjectId = vp_Id;
  i.ObjectType = vp_Type;
  i.DrmInfo = vp_Drm;
  i.pObjectName = const_cast<UCS2*>(P(k_Names[vp_Id - 1]));
  return i;
}
// Ids 3 and 5 have no data: 3 is asked for and gets none, 5 should not be asked for at all.
std::string DataOf(u32 vp_Id) {
  switch (vp_Id) {
    case 1: return "\xFF\xD8jpegdata";
    case 2: return k_Smaf;
    case 4: return "GIF89a-data";
    case 6: return "#!AMR\nvoice";
    default: return "";  // none
  }
}

// Plays the engine's part for both requests: the list of what the message holds, then the data of
// one item at a time. It writes its answers straight into the places the request points to and
// sends no reply of its own.
const t_OperationDescriptor* Engine(t_RtkObject* pp_Object) {
  Record(pp_Object);
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == MAPI_MMSCTR_EV_GET_EXTRACTABLE_LIST_REQ) {
    // Static because the requester reads these records through pointers after this function has
    // returned. They are filled again for each request.
    static EV_S_OBJECT_INFO sa_Info[6];
    static EV_S_TEXT_OBJ_DESC sa_Text[7];
    static EV_S_TEXT_INFO s_Text{};
    static EV_S_EXTRACTABLE_IN_SLIDE sa_Slides[3];
    for (u32 id = 1; id <= 6; ++id)
      sa_Info[id - 1] = Info(id, std::array<u16, 6>{EMtMimeJpeg, EMtMimeMidi, EMtMimeJpeg, EMtMimeGif, EMtUnknown,
                                                    EMtMimeAmr}[id - 1], id == 2);
    sa_Text[0] = {P(k_Text), static_cast<u16>(k_Text.size()), EFull};
    sa_Text[1] = Obj(u"12", ENumber);
    sa_Text[2] = Obj(u"+4412345678", ENumber);
    // The piece begins with a blank, which the text has twice before the address; the extraction
    // must strip it, as the collected address has none.
    sa_Text[3] = Obj(u" a.b@example.com", EMail);
    sa_Text[4] = Obj(u"HTTP://www.example.com/a", EUrl);
    sa_Text[5] = Obj(u"HTTP://www.example.com/a", EUrl, k_Text.rfind(u"HTTP"));
    sa_Text[6] = Obj(u"call", EIpAddress);  // a kind not collected
    s_Text = {{nullptr}, 7, sa_Text};
    // Slide 1 has a picture and text, slide 2 only a sound and slide 3 only a picture. A null
    // pointer means that the slide has none of that kind, so the extraction must be able to skip
    // each of them.
    sa_Slides[0] = {{nullptr}, 1, nullptr, &sa_Info[0], &s_Text};
    sa_Slides[1] = {{nullptr}, 2, &sa_Info[1], nullptr, nullptr};
    sa_Slides[2] = {{nullptr}, 3, nullptr, &sa_Info[2], nullptr};
    auto* r = reinterpret_cast<const t_mmsctr_GetExtractableListReq*>(m);
    if (r->v_ExtractRange != EAllMessage || r->p_ExtractableInMessage == nullptr) return nullptr;
    *r->p_ExtractableInMessage = {{[](void*) { ++g_ListReleased; }}, 3, 3, sa_Slides, 3, &sa_Info[3]};
  } else if (m->v_OperationType == MAPI_MMSCTR_EV_READ_EXTRACTABLE_ITEM_REQ) {
    auto* r = reinterpret_cast<const t_mmsctr_ReadExtractableItemReq*>(m);
    const u32 id = r->p_ObjectInfo->ObjectId.ppObjectId;
    g_Read.push_back(id);
    const std::string data = DataOf(id);
    // The place for the answer is left untouched. The requester must then drop the item and must
    // not release anything for it.
    if (data.empty()) return nullptr;
    auto* d = new PP_S_OBJECT_DATA{};
    // The record carries its own release function, which frees the data and then the record and
    // counts the call. The requester owns the record and has to release it this way, not with its
    // own memory functions.
    d->oms.freeFunc = [](void* p) {
      auto* o = static_cast<PP_S_OBJECT_DATA*>(p);
      delete[] o->objData.pByteData;
      delete o;
      ++g_DataReleased;
    };
    d->dataType = EPPBinary;
    d->objData.pByteData = new MByte[data.size()];
    std::memcpy(d->objData.pByteData, data.data(), data.size());
    d->lObjectDataSize = static_cast<u32>(data.size());
    *r->pp_ObjectData = d;
  }
  return nullptr;
}

// Fixture for the extraction from a received message. It has its own answering engine in task 27
// and, in addition, checks after every test that the extraction has given back all the memory it
// took.
class Extraction : public MmsTask {
 protected:
  void SetUp() override {
    MmsTask::SetUp();
    // More urgent than the MMI's task: each request is answered before the
    // MMI goes on, as on the handset.
    rtktest_HostFunction(PROCESS_MMS, Engine);
    ASSERT_EQ(rtktest_SpawnTask(27, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(27)); }), RTK_OK);
    g_Read.clear();
    g_DataReleased = g_ListReleased = 0;
    g_Mcc = 0;
    gs_FromData = {};
    // Taken last, so that what the setup itself uses is not counted as left behind by the test.
    v_Free = Rtk50_13AvailableDynPoolSize(26);
  }
  void TearDown() override {
    // The collected media are memory still in use on purpose, so they are freed before the
    // comparison; any difference that remains is a block nobody gave back.
    mms3_66ExtractableMediaMemoryFree();
    EXPECT_EQ(Rtk50_13AvailableDynPoolSize(26), v_Free) << "blocks left";
    gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
    gs_FromData = {};
    MmsTask::TearDown();
  }
  // Sets the handset's own number. It must fit into a_From, since the length is taken from the
  // argument and not from the copy.
  static void Own(const char* pp_Number) {
    gs_FromData.v_IsAvailable = true;
    std::snprintf(gs_FromData.a_From, sizeof gs_FromData.a_From, "%s", pp_Number);
    gs_FromData.v_Length = static_cast<u8>(std::strlen(pp_Number));
  }
  // Writes the first two bytes of the stored IMSI, with one digit to each half byte. For 0x49,
  // 0x45 digit 1 is the high half of the first byte (4), digit 2 the low half of the second (5)
  // and digit 3 its high half (4): 454.
  static void Imsi(u8 vp_Byte0, u8 vp_Byte1) {
    u8* b = hfd2_30ReadBlockNameInRamImage(0x0F4B);
    ASSERT_NE(b, nullptr);
    b[0] = vp_Byte0;
    b[1] = vp_Byte1;
  }
  u32 v_Free = 0;
};

// The own number's last 7 characters are compared in the network of 534,
// 8 with an IMSI of 454 or 455, else 9; both numbers must be that long.
TEST_F(Extraction, OwnNumberDigitsFollowTheCountry) {
  struct Case {
    u32 mcc;
    u8 imsi0, imsi1;  // digit 1 high; digits 2 and 3
    const char* recipient;
    bool own;
  };
  // The own number ends in 1234567 for 7 digits, 91234567 for 8 and 291234567 for 9. So
  // "0091234567" is the own number under the rule of 8 but not under that of 9, where it ends in
  // 091234567, and "0291234567" is the own number under all three.
  const Case cases[] = {
      {0x534, 0x29, 0x62, "0001234567", true},   // the last 7
      {0x534, 0x29, 0x62, "1234567", true},
      {0, 0x49, 0x45, "0001234567", false},      // IMSI 454: the last 8
      {0, 0x49, 0x45, "0091234567", true},
      {0, 0x49, 0x55, "91234567", true},         // 455
      {0, 0x49, 0x65, "0091234567", false},      // 456: the last 9
      {0, 0x49, 0x65, "91234567", false},        // shorter than 9
      {0, 0x49, 0x65, "+85291234567", true},
      {0x262, 0x29, 0x62, "0291234567", true},
  };
  Own("+85291234567");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipient);
    g_Mcc = c.mcc;
    Imsi(c.imsi0, c.imsi1);
    EXPECT_EQ(mms3_10_5IsOwnNumber(c.recipient), c.own) << std::hex << c.mcc;
  }
  // Without a known own number nothing is the own number, not even the very same digits still
  // standing in the record.
  gs_FromData.v_IsAvailable = false;
  EXPECT_FALSE(mms3_10_5IsOwnNumber("+85291234567"));
  Own("1234");  // too short for any rule
  EXPECT_FALSE(mms3_10_5IsOwnNumber("1234"));
}

// Sender, recipients but the own number, each slide's picture, sound and
// text objects, then the attachments by class; every record handed out by
// the engine released, items without data dropped.
TEST_F(Extraction, SelectedMessageFillsBothCollections) {
  // Together with the country code 0 this selects the rule of 9 digits. The To number is then
  // recognised as the own one and left out, while the Cc number, which shares only its last 7
  // digits, is kept.
  Imsi(0x29, 0x62);
  Own("+85291234567");
  // Static because the context keeps a pointer to it until TearDown sets that pointer back to
  // null.
  static MM_S_MESSAGE_HEADER header{};
  static const U16 from = u"+4470000001/TYPE=PLMN", to = u"+85291234567/TYPE=PLMN, x@y.org",
                   cc = u"0001234567/TYPE=PLMN";
  header = {};
  header.type = EMtMms;
  header.messageTypeHeader.mms.pFrom = const_cast<UCS2*>(P(from));
  header.messageTypeHeader.mms.pToList = const_cast<UCS2*>(P(to));
  header.messageTypeHeader.mms.pCcList = const_cast<UCS2*>(P(cc));
  gs_MmsContext.p_MM_SelectedMessageHeader = &header;
  InTask([] { mms3_10ExtractObjectsInMessage(); });

  const auto list = [](const auto& a, u8 n) { return std::vector<std::string>(a, a + n); };
  // Order of collection: the sender, the recipients, then the slide's text. The "/TYPE=PLMN"
  // endings are removed, and the "12" of the text is missing because it is too short for a
  // telephone number.
  EXPECT_EQ(list(gs_CutAddress.a_ENumber, gs_CutAddress.v_NumberOfENumber),
            (std::vector<std::string>{"+4470000001", "0001234567", "+4412345678"}));
  EXPECT_EQ(list(gs_CutAddress.a_EMail, gs_CutAddress.v_NumberOfEMail),
            (std::vector<std::string>{"x@y.org", "a.b@example.com"}));
  // The text has the address twice, and it is kept once, with its scheme in lower case.
  EXPECT_EQ(list(gs_CutAddress.a_EUrl, gs_CutAddress.v_NumberOfEUrl),
            (std::vector<std::string>{"http://www.example.com/a"}));

  // Id 3 is read and found without data, so "lost.jpg" is missing from the pictures below. That
  // leaves ids 1 and 4 there, without a gap between them.
  EXPECT_EQ(g_Read, (std::vector<u32>{1, 2, 3, 4, 6}));  // the document is not read
  ASSERT_EQ(gs_CutMedia.v_NumberOfPicture, 2u);
  EXPECT_STREQ(gs_CutMedia.a_PictureName[0], "pic.jpg");
  EXPECT_STREQ(gs_CutMedia.a_PictureName[1], "att.gif");
  EXPECT_EQ(gs_CutMedia.a_PictureSize[1], DataOf(4).size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gs_CutMedia.p_PictureData[0]), gs_CutMedia.a_PictureSize[0]),
            DataOf(1));
  ASSERT_EQ(gs_CutMedia.v_NumberOfSound, 2u);
  // The data decide, not the name or the declared type: the contents are recognised as SMAF, and
  // both the extension and the kept type are changed to match.
  EXPECT_STREQ(gs_CutMedia.a_SoundName[0], "tune.mmf");  // SMAF in a .mid
  EXPECT_EQ(gs_CutMedia.a_SoundObjectType[0], EMtSMAF);
  EXPECT_TRUE(gs_CutMedia.v_SoundDRMFlag[0]);
  EXPECT_STREQ(gs_CutMedia.a_SoundName[1], "v.amr");
  EXPECT_EQ(gs_CutMedia.a_SoundObjectType[1], EMtMimeAmr);
  EXPECT_FALSE(gs_CutMedia.v_SoundDRMFlag[1]);
  // One release for each item that had data: ids 1, 2, 4 and 6. The list of the message is
  // released once as a whole.
  EXPECT_EQ(g_DataReleased, 4);
  EXPECT_EQ(g_ListReleased, 1);
  // No pointer to a released record may be left behind, or a later cleanup would release it a
  // second time.
  EXPECT_EQ(gs_MmsExtract.p_ObjectData, nullptr);
}

}  // namespace
