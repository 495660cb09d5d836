// The MMS module's hooks as the framework's interpreter calls them with
// script instructions, its conditions, the index backup and restore on the
// flash file system, the engine's restart and the user melody's header.
#include <cstring>
#include <tuple>

#include "calint.h"  // gv_PhoneNumber
#include "hfda.h"
#include "lk4ind.h"
#include "lk5menu.h"
#include "mmsbox.h"
#include "mmsedit.h"
#include "mmsdaltest.h"
#include "mmshook.h"
#include "mmssm.h"
#include "mmstask.h"
#include "mmsalert.h"
#include "mmsiconlist.h"
#include "mmsvalid.h"
#include "rtkpool.h"
#include "settings.h"
#include "spvdiri.h"

using namespace mmsdaltest;

// The editor model's saved mode, which the editor's start sets.
u8 g_SavedEditorMode;
// Returns whatever the test last stored. RecipientAndListConditions uses this to take condition 99
// through six editor modes without opening an editor for each one. The variable is a global, so
// the test that sets it puts it back to 0.
u8 mms3_79CheckReadReplyMessage() { return g_SavedEditorMode; }

namespace {

// A message id used by two tests. The header update must carry it, and the restart test marks it
// as being retrieved.
constexpr u32 k_Busy = 0x55;

// The instruction starts zeroed, so a field without a parameter here stays 0. A condition that
// also reads v_attrib4, such as 115, has it set by the caller afterwards.
t_mcc Instruction(u8 vp_Op, u16 vp_Code, u16 vp_Attrib3 = 0) {
  t_mcc m{};
  m.v_ctrl_code = vp_Op;
  m.v_attrib1 = 21;  // SG_MMS
  m.v_attrib2 = vp_Code;
  m.v_attrib3 = vp_Attrib3;
  return m;
}
// Runs one condition. For many codes the attribute is the answer asked about, so If(71, 1) and
// If(71, 0) are opposites. For others, such as 12 or 14, it is the value to compare with.
bool If(u16 vp_Code, u16 vp_Attrib3 = 0) {
  const t_mcc m = Instruction(MCC_IF, vp_Code, vp_Attrib3);
  return mms0_4if(0, &m);
}

// Fixture for the hook tests. Messages sent to the MMS and SPD processes are recorded in g_Got
// instead of being handled, so a test calls a hook inside a task and then reads what was sent. A
// reply or an engine event is played back by calling the reply hook or mms3_51ProcessOperation
// directly.
class Hooks : public MmsTask {
 protected:
  // The base fixture comes first, then the recording processes and the tasks, then the module's
  // own init. The recorded messages and reports are cleared last, so what a test counts comes from
  // its own calls and not from this preparation.
  void SetUp() override {
    MmsTask::SetUp();
    rtktest_HostFunction(PROCESS_MMS, Record);
    rtktest_HostFunction(PROCESS_SPD, Record);
    // The lambda takes t by value because the task body runs after the loop variable has moved on.
    // Each task must find the descriptor of its own place.
    for (u8 t : {14, 15, 27})  // the phonebook supervisor's, the MMI's and the controller's places
      ASSERT_EQ(rtktest_SpawnTask(t, static_cast<u8>(90 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); }),
                RTK_OK);
    mms0_0init();
    gp_mms_Scheduler = &gs_mmssm_Link;
    // The session list is global and may still hold an earlier test's sessions. Entries without
    // the free mark are closed, because the session conditions depend on how many there are.
    for (const t_MmsSmSessionList& s : gv_MmsSmSessionList)
      if (s.v_MessageId != MMSSM_FREE_ID) mmssm2_4SemClearSession(s.v_MessageId);
    g_Got.clear();
    din3_GdClearReports();
  }
  // The editor model goes before the base fixture is taken down. A test that nulls gp_MmsEditPage
  // must therefore put the pointer back, or the stop has no model to release.
  void TearDown() override {
    mms3_2EditStop();
    MmsTask::TearDown();
  }
  // A new editor model of vp_Pages pages.
  static t_MmsEditBasePage& Editor(u8 vp_Pages) {
    // Stops the current model first, because a start that finds one keeps it (see condition 1 in
    // EditorSizeConditions). Only the page count is set here, no further pages are built. The
    // reference is valid until the next mms3_2EditStop.
    mms3_2EditStop();
    EXPECT_TRUE(mms3_1EditStart());
    gp_MmsEditPage->v_TotalPage = vp_Pages;
    return *gp_MmsEditPage;
  }
};

// ---- Init, request, reply and indication hooks --------------------------------------------------------

TEST_F(Hooks, TheInitHookClearsTheWholeWorkingState) {
  // Each piece of state is first given a value that differs from what the init leaves, so the
  // checks below can't pass on memory that was already clear.
  Editor(2);
  gs_Recipients.v_IsStored[3] = true;
  std::strcpy(gs_Recipients.s_RecipientsAddress[3], "+331234");
  gs_CutAddress.v_NumberOfEMail = 2;
  gs_CutMedia.v_NumberOfSound = 4;
  gs_NumberInMsgBox.v_NumberInInbox = 7;
  gv_GeneralInformation = MMI_SENT;
  gv_SendingRetrievingCount = 2;
  gv_MmsWriteMMSReturn = 9;
  gv_MmsSentRetrievedCnfInformation = false;
  mms3_112SetSendingMmsStatus(5, MMS_SENDING);
  mms3_12SetRetrievingList(6, 2);
  // The init nulls the pointer but does not release the model. The address is kept here so that
  // the fixture can still free it.
  t_MmsEditBasePage* pl_Model = gp_MmsEditPage;
  mms0_0init();
  EXPECT_EQ(gp_MmsEditPage, nullptr);
  gp_MmsEditPage = pl_Model;  // released by the fixture
  EXPECT_FALSE(gs_Recipients.v_IsStored[3]);
  EXPECT_EQ(gs_Recipients.s_RecipientsAddress[3][0], 0);
  EXPECT_EQ(gs_CutAddress.v_NumberOfEMail, 0u);
  EXPECT_EQ(gs_CutMedia.v_NumberOfSound, 0u);
  EXPECT_EQ(gs_NumberInMsgBox.v_NumberInInbox, 0u);
  EXPECT_EQ(gv_GeneralInformation, 0u);
  EXPECT_EQ(gv_SendingRetrievingCount, 0u);
  // Not everything is cleared to zero: these three settings start at 1, 2 and true, so a plain
  // memset of the state would not be enough.
  EXPECT_EQ(gv_MmsWriteMMSReturn, 1u);
  EXPECT_EQ(gv_MMSBearerSelected, 2u);
  EXPECT_TRUE(gv_MmsSentRetrievedCnfInformation);
  // A free event record is marked with the id 0xFFFFFFFF. Zero would read as a message id.
  for (const t_MMIEventStruct& e : ga_MmsSendingRetrievingMMIEventHandle) EXPECT_EQ(e.v_MessageId, 0xFFFFFFFFu);
  EXPECT_FALSE(mms3_128CheckSendingListWithMessageId(5));
  EXPECT_FALSE(mms3_130CheckRetrievingListWithMessageId(6));
}

// Runs the request hook once for each row. A row with op 0 expects that nothing is sent; the
// others expect exactly one message with the right operation and receiver, sent in the name of the
// MMI process.
TEST_F(Hooks, RequestCodesSendTheirRequest) {
  struct Case {
    u16 code;
    u8 to;
    t_OperationType op;  // 0: nothing sent
  };
  const Case cases[] = {
      {BSRP_MMS_CHECK_EDITOR_VIEWER, 0, 0},
      {BSRP_MMS_CHECK_PLAY_VIEWER, 0, 0},
      {BSRP_MMS_EDIT_SAVE, PROCESS_MMS, MAPI_MMSCTR_EDIT_SAVE_REQ},
      {BSRP_MMS_GET_TEMPLATES, PROCESS_MMS, MAPI_MMSCTR_GET_TEMPLATES_REQ},
      {BSRP_MMS_DELETE_TEMPLATES, PROCESS_MMS, MAPI_MMSCTR_DELETE_TEMPLATES_REQ},
      {BSRP_MMS_TERMINATE, PROCESS_MMS, MAPI_MMSCTR_TERMINATE_REQ},
      {BSRP_MMS_READ_OWNNUMBER_STATUS, PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ},
      {BSRP_MMS_READ_OWNNUMBER, PROCESS_SPD, APPI_DIR_READ_REQ},
      {BSRP_MMS_CHANGED_PARAMETER_ASER, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    g_Got.clear();
    const t_mcc m = Instruction(MCC_BSRP, c.code);
    // The hook runs inside a task, and the sender checked below is PROCESS_MMI.
    InTask([&m] { mms0_1bs(&m); });
    if (c.op == 0) {
      EXPECT_TRUE(g_Got.empty());
      continue;
    }
    ASSERT_EQ(g_Got.size(), 1u);
    EXPECT_EQ(g_Got[0].op, c.op);
    EXPECT_EQ(g_Got[0].to, c.to);
    EXPECT_EQ(g_Got[0].from, PROCESS_MMI);
  }
  // The reply rows follow the codes.
  EXPECT_EQ(ga_mms_cnf_err_tab[BSRP_MMS_GET_MESSAGE].v_cnf, MAPI_MMSCTR_GET_MESSAGE_CNF);
  // The table of confirmations and errors is indexed by the request code, so its rows must stay in
  // the order of the codes. The last code checked sends no request and therefore has 0 as its
  // confirmation.
  EXPECT_EQ(ga_mms_cnf_err_tab[BSRP_MMS_READ_OWNNUMBER].v_err, APPI_DIR_READ_ERR);
  EXPECT_EQ(ga_mms_cnf_err_tab[BSRP_MMS_CHANGED_PARAMETER_ASER].v_cnf, 0u);
}

// Follows a send and a box save step by step: the request hook starts the save, the engine's event
// for the context's record ends it, and only then is the header written. The second part checks
// what happens to the source of an edited message.
TEST_F(Hooks, SendAndSaveWriteTheEditedHeader) {
  // The fields' strings come from the engine's heap, which this rig does
  // not run: only the update around them is seen here.
  t_MmsEditBasePage& e = Editor(1);
  gs_MmsContextEvent.v_MessageId = k_Busy;
  const std::vector<t_OperationType> ka_Header = {MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ,
                                                  MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ};
  // Lists the recorded operations in the order they were sent. Comparing whole lists checks the
  // order and also that nothing extra went out.
  auto ops = [] {
    std::vector<t_OperationType> v;
    for (const Msg& m : g_Got) v.push_back(m.op);
    return v;
  };
  g_Got.clear();
  const t_mcc send = Instruction(MCC_BSRP, BSRP_MMS_EDIT_SEND);
  InTask([&send] { mms0_1bs(&send); });
  // The header must not be sent yet: the only message at this point is the one that starts the
  // save.
  EXPECT_EQ(ops(), std::vector<t_OperationType>{MAPI_MMSCTR_DAL_POST_MSG}) << "the save alone";
  EXPECT_EQ(gv_MmsEditorMode, MMS_EDITOR_SENDING);
  EXPECT_EQ(e.v_IsSendMsg, 1);
  EXPECT_EQ(gs_MmsContextEvent.v_MMIEventType, MMI_MM_COMMIT_UPDATE_MSG) << "the save's end comes as a commit's";
  // The save's end on the context's record: then the header.
  g_Got.clear();
  // Plays the engine's confirmation that the file operation is done. The event is tied to its
  // request by the handle pointer, so it must be the address inside gs_MmsContextEvent; that
  // record's event type decides that the header comes next.
  InTask([] {
    t_mmsctr_EventCnf c{};
    c.s_MsgHeader.v_Length = sizeof c;
    c.s_MsgHeader.v_OperationType = mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ);
    c.v_EventId = V3_EBNX_FileOpDone;
    c.p_EvtHandle = &gs_MmsContextEvent.s_EventHandle;
    mms3_51ProcessOperation(&c.s_MsgHeader);
  });
  // Begin must come before commit, and each is sent once.
  EXPECT_EQ(ops(), ka_Header);
  ASSERT_FALSE(Of(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ).empty());
  EXPECT_EQ(Of(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ)[0].As<t_mmsctr_MessageIdReq>().v_MessageId, k_Busy);
  // The box save: its reply writes nothing; the header follows the save's
  // end on the context's record, committed on a record of its own.
  g_Got.clear();
  // The same instruction serves both calls below: mms0_1bs reads it as the request and mms0_2rp as
  // the reply to it.
  const t_mcc save = Instruction(MCC_RSP, BSRP_MMS_EDIT_SAVE);
  InTask([&save] { mms0_1bs(&save); });
  EXPECT_EQ(ops(), std::vector<t_OperationType>{MAPI_MMSCTR_EDIT_SAVE_REQ});
  EXPECT_EQ(e.v_IsSaveMsg, 1);
  g_Got.clear();
  // The second argument is the outcome: 1 for a confirmation, 2 for an error, as the own number
  // test shows. The first would be the reply message; 0 means there is none.
  InTask([&save] { mms0_2rp(0, 1, &save); });
  EXPECT_TRUE(ops().empty());
  InTask([] {
    t_mmsctr_EventCnf c{};
    c.s_MsgHeader.v_Length = sizeof c;
    c.s_MsgHeader.v_OperationType = mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ);
    c.v_EventId = V3_EBNX_FileOpDone;
    c.p_EvtHandle = &gs_MmsContextEvent.s_EventHandle;
    mms3_51ProcessOperation(&c.s_MsgHeader);
  });
  EXPECT_EQ(ops(), ka_Header);
  ASSERT_FALSE(Of(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ).empty());
  // The commit after a box save must not use the sending's record, so that its end is not taken
  // for the end of a send.
  EXPECT_NE(Of(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ)[0].As<t_mmsctr_HandleReq>().p_MMIEventHandle,
            &gs_MmsCommitUpdateMMIEventHandleForSending);

  // An edited draft or outbox message is a copy: its source is deleted on
  // the send or the save and the context takes the copy; a message
  // forwarded from the inbox stays.
  struct Case {
    u8 box;
    bool deleted;
  };
  // Three boxes with two codes each give six cases. For the draft and the outbox one delete
  // request is expected, for the inbox none.
  for (const Case c : {Case{MMS_MSGBOX_DRAFT, true}, Case{MMS_MSGBOX_OUTBOX, true}, Case{MMS_MSGBOX_INBOX, false}})
    for (const u16 code : {BSRP_MMS_EDIT_SAVE, BSRP_MMS_EDIT_SEND}) {
      SCOPED_TRACE(testing::Message() << int{c.box} << " " << code);
      // Set again for each case, because a send changes the mode to MMS_EDITOR_SENDING.
      gv_MmsEditorMode = MMS_EDITOR_FORWARD;
      gv_MmsMsgBoxLocation = c.box;
      gs_MmsContextEvent = {};
      // The message opened is 7 and the edited copy is 9. Two different ids show which one is
      // deleted and which one the context holds afterwards.
      gs_MmsContextEvent.v_MessageId = gs_MmsContextEvent.v_InMessageId = 7;
      gs_MmsContextEvent.v_OutMessageId = 9;
      g_Got.clear();
      // Static, so that the lambda can use it without a capture.
      static t_mcc s_Bs;
      s_Bs = Instruction(MCC_BSRP, code);
      InTask([] { mms0_1bs(&s_Bs); });
      const std::vector<Msg> deletes = Of(MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ);
      ASSERT_EQ(deletes.size(), c.deleted ? 1u : 0u);
      if (!c.deleted) {
        EXPECT_EQ(gs_MmsContextEvent.v_InMessageId, 7u);
        continue;
      }
      EXPECT_EQ(ops()[0], MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ) << "before the save";
      // The delete has its own event record, which keeps id 7. The context's incoming id is then
      // set to the none mark, so the context no longer refers to the deleted message.
      EXPECT_EQ(gs_MmsDeleteMsgMMIEventHandle.v_MessageId, 7u);
      EXPECT_EQ(gs_MmsContextEvent.v_InMessageId, 0xFFFFFFFFu);
      EXPECT_EQ(gs_MmsContextEvent.v_MessageId, 9u) << "the copy";
    }
  // The box location is global and is put back for the tests that follow.
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INIT;
}

// The own number of the active line: record 2 only when line 2 is active
// (bits 10 to 12 of the first word of settings block 0x0F05).
TEST_F(Hooks, TheOwnNumberReadAsksTheRecordOfTheActiveLine) {
  // The settings block is changed in its RAM image, which outlives the test. The first word is
  // therefore kept and written back at the end.
  u8* image = hfd2_30ReadBlockNameInRamImage(0x0F05);
  ASSERT_NE(image, nullptr);
  const u32 kept = rtk_GetBe32(image);
  for (const auto& [line, record] : {std::pair<u32, u16>{0, 1}, {1, 1}, {2, 2}, {3, 1}, {6, 1}}) {
    SCOPED_TRACE(line);
    rtk_PutBe32(image, (kept & ~(7u << 10)) | line << 10);
    g_Got.clear();
    const t_mcc m = Instruction(MCC_BSRP, BSRP_MMS_READ_OWNNUMBER);
    InTask([&m] { mms0_1bs(&m); });
    ASSERT_EQ(g_Got.size(), 1u);
    const auto r = g_Got[0].As<t_spd_AppiReadReq>();
    EXPECT_EQ(r.v_ListTypeOnAppi, 4);
    EXPECT_EQ(r.v_ResearchType, 11);
    EXPECT_EQ(r.v_RecordId, record);
  }
  rtk_PutBe32(image, kept);
}

// The picture chooser's slots: a thumbnail of the thumbnail folder into a
// reused buffer, a preview of the whole file into a buffer of its size + 1
// (0xFF past the file; a held buffer too small for the next is grown).
TEST_F(Hooks, PictureSlotsReadThumbnailsAndPreviews) {
  // The three sizes differ, so a size or a buffer taken from the wrong file shows at once. The
  // second preview needs 5001 bytes where the first had 11.
  const std::string thumb(3120, 'T'), small(10, 's'), large(5000, 'L');
  Put(DIR_MMS_MMSIMAGE, "a.jpg", small);
  Put(DIR_MMS_MMSIMAGE, "b.gif", large);
  Put(DIR_MMS_CAMERA_THUMB, "a.bmp", thumb);
  const u16 wide[] = {'a', '.', 'b', 'm', 'p', 0};
  // The protection mark is put on the thumbnail file and not on a.jpg. The thumbnail slot below
  // therefore reports DRM, while the preview slot, which reads a.jpg itself, does not.
  ASSERT_EQ(mmscommon0_50TFSSetFileAttr(DIR_MMS_CAMERA_THUMB, wide, FM_DRM), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSIMAGE, 1), TFS_SUCCESS);
  u32 a = 0, b = 0;
  // The indexes are looked up by name, as the order in which the folder lists its files is not
  // assumed.
  ASSERT_TRUE(mmscommon0_45TFSSearchIndex(DIR_MMS_MMSIMAGE, "a.jpg", &a));
  ASSERT_TRUE(mmscommon0_45TFSSearchIndex(DIR_MMS_MMSIMAGE, "b.gif", &b));
  TFS_ERROR e = -1;
  // The thumbnail is found by the picture's name with its extension replaced: a.jpg leads to
  // a.bmp. The slot still records the picture's own name and size, so 10 bytes are expected and
  // not 3120.
  InTask([&] { e = mms2_60MmsmediaReadPictureThumbnail(DIR_MMS_MMSIMAGE, DIR_MMS_CAMERA_THUMB, a, 0); });
  ASSERT_EQ(e, TFS_SUCCESS);
  u8* const held = ga_MmsDefaultPicture[0];
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(held), 3120), thumb);
  EXPECT_STREQ(ga_MmsDefaultPictureName[0], "a.jpg");
  EXPECT_EQ(gv_MmsDefaultPictureSize[0], 10u);
  EXPECT_TRUE(gv_MmsDefaultPictureDRM[0]);
  // b has no thumbnail: the helper's error, the held buffer kept.
  InTask([&] { e = mms2_60MmsmediaReadPictureThumbnail(DIR_MMS_MMSIMAGE, DIR_MMS_CAMERA_THUMB, b, 0); });
  // After this error the slot has the new name b.gif but still a.jpg's pixels. A caller must go by
  // the returned error and not by the buffer pointer.
  EXPECT_NE(e, TFS_SUCCESS);
  EXPECT_EQ(ga_MmsDefaultPicture[0], held);
  EXPECT_STREQ(ga_MmsDefaultPictureName[0], "b.gif");
  // No such file: nothing read, nothing allocated.
  InTask([&] { e = mms2_60MmsmediaReadPictureThumbnail(DIR_MMS_MMSIMAGE, DIR_MMS_CAMERA_THUMB, 7, 1); });
  EXPECT_NE(e, TFS_SUCCESS);
  EXPECT_EQ(ga_MmsDefaultPicture[1], nullptr);

  InTask([&] { e = mms2_61MmsmediaReadPicturePreview(DIR_MMS_MMSIMAGE, a, 4); });
  ASSERT_EQ(e, TFS_SUCCESS);
  ASSERT_NE(ga_MmsDefaultPicture[4], nullptr);
  // Eleven characters are compared: the ten of the file and the 0xFF placed after them.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ga_MmsDefaultPicture[4]), 11), small + "\xFF");
  EXPECT_FALSE(gv_MmsDefaultPictureDRM[4]);
  InTask([&] { e = mms2_61MmsmediaReadPicturePreview(DIR_MMS_MMSIMAGE, b, 4); });
  ASSERT_EQ(e, TFS_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ga_MmsDefaultPicture[4]), 5000), large);
  EXPECT_EQ(gv_MmsDefaultPictureSize[4], 5000u);
  // The buffers are released inside a task. Each pointer is nulled after its release, so that
  // later code can't use or free the buffer again.
  InTask([] {
    for (u8*& p : ga_MmsDefaultPicture) {
      if (p != nullptr) RtkReleaseMemory(p);
      p = nullptr;
    }
  });
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

// The chooser's slots read again by the action: the visible rows' thumbnails
// after the window is recomputed, the page picture's by its item, the
// current item's whole picture; a picture without a thumbnail file keeps
// its name and size; a file that is not there empties the slot; code 5
// only adopts the page picture's folder.
TEST_F(Hooks, TheChooserReadsTheSlotsOfItsRowsThePageAndThePreview) {
  const std::string thumb(3120, 'T');
  // Each file holds its own name as content. Its size is then the length of the name, 6, and a
  // preview's bytes tell which file was read.
  for (const char* n : {"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"}) Put(DIR_MMS_MMSIMAGE, n, n);
  Put(DIR_MMS_CAMERA_THUMB, "p2.bmp", thumb);
  Put(DIR_MMS_CAMERA_THUMB, "p4.bmp", thumb);
  // The only file of the second folder, so that adopting this folder changes the picture count to
  // 1.
  Put(DIR_MMS_VOICE, "other.jpg", "x");
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSIMAGE, 1), TFS_SUCCESS);
  gv_ApplicationIdImage = DIR_MMS_MMSIMAGE;
  gv_ApplicationIdThumb = DIR_MMS_CAMERA_THUMB;
  // Expected names come from the folder's own listing, so the test does not depend on the order in
  // which the five files are listed.
  const auto NameAt = [](u32 i) {
    char n[TFS_ENTRY_NAME] = {};
    EXPECT_EQ(mmscommon0_35TFSGetAsciiFileName(DIR_MMS_MMSIMAGE, i, n), TFS_SUCCESS);
    return std::string(n);
  };
  t_MmsEditBasePage& e = Editor(1);
  static TFS_ERROR s_Error;
  const auto Open = [](u8 slot) {
    // Set to a failure first, so a call that never ran can't look like a success.
    s_Error = -1;
    InTask([slot] { s_Error = mms2_PictureFileOpen(slot); });
    return s_Error;
  };
  // Five pictures, three rows, the current item the last: rows 2 to 4.
  t_MmsIconListMenu& l = *gp_MmsPictureList;
  mms1_24IconListMenuInit(&l, 0, 5, 3, 1, 1, 0, 0, 0);
  // The list opens at item 0, and item 4 of five is then made current with three rows on the
  // screen. The window has to start at 4 - 3 + 1 = 2, which puts items 2, 3 and 4 in slots 0 to 2.
  l.v_MmsListItemCurrentIndex = 4;
  l.v_MmsCursorUpNDown = MMS_LIST_DOWN;
  for (u8 r = 0; r < 3; ++r) {
    SCOPED_TRACE(int{r});
    ASSERT_EQ(Open(r), TFS_SUCCESS);
    const std::string n = NameAt(l.v_MmsListScreenStartIndex + r);
    EXPECT_EQ(ga_MmsDefaultPictureName[r], n);
    EXPECT_EQ(gv_MmsDefaultPictureSize[r], n.size());
    // Which rows have pixels depends on the listing order, so it is derived from the row's name.
    // Only p2 and p4 were given a thumbnail file.
    const bool vl_Thumb = n == "p2.jpg" || n == "p4.jpg";
    ASSERT_EQ(ga_MmsDefaultPicture[r] != nullptr, vl_Thumb) << "pixels only from a thumbnail file";
    if (vl_Thumb) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(ga_MmsDefaultPicture[r]), 3120), thumb);
    }
  }
  EXPECT_EQ(l.v_MmsListScreenStartIndex, 2) << "the window follows the current item";
  // The page's picture by its item, the preview by the current item.
  e.p_Page->s_Picture.v_ItemID = 1;
  ASSERT_EQ(Open(MMS_PICTURE_PAGE), TFS_SUCCESS);
  EXPECT_EQ(ga_MmsDefaultPictureName[MMS_PICTURE_PAGE], NameAt(1));
  ASSERT_EQ(Open(MMS_PICTURE_PREVIEW), TFS_SUCCESS);
  EXPECT_EQ(ga_MmsDefaultPictureName[MMS_PICTURE_PREVIEW], NameAt(4));
  ASSERT_NE(ga_MmsDefaultPicture[MMS_PICTURE_PREVIEW], nullptr);
  // Seven bytes: the six of the file's content, which is its name, and the 0xFF after it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ga_MmsDefaultPicture[MMS_PICTURE_PREVIEW]), 7),
            NameAt(4) + "\xFF");
  // No file at the item: the slot is emptied and the error kept.
  e.p_Page->s_Picture.v_ItemID = 9;
  // Item 9 doesn't exist in a folder of five. Beyond the returned error, gv_MmsLastStatus keeps
  // the failure for a later reader, and the slot no longer shows the former picture's name or
  // size.
  EXPECT_NE(Open(MMS_PICTURE_PAGE), TFS_SUCCESS);
  EXPECT_EQ(ga_MmsDefaultPictureName[MMS_PICTURE_PAGE][0], 0);
  EXPECT_EQ(gv_MmsDefaultPictureSize[MMS_PICTURE_PAGE], 0u);
  EXPECT_NE(gv_MmsLastStatus, TFS_SUCCESS);
  l.v_MmsListItemCurrentIndex = 7;
  EXPECT_NE(Open(MMS_PICTURE_PREVIEW), TFS_SUCCESS);
  // The buffer held by the earlier successful preview must be gone, so that the old picture can't
  // be drawn for a missing file.
  EXPECT_EQ(ga_MmsDefaultPicture[MMS_PICTURE_PREVIEW], nullptr);
  // The codes end with the folder adoption, 5. The next number is refused with an error.
  EXPECT_NE(Open(6), TFS_SUCCESS);

  // Code 5: the page picture's other folder adopted and counted; its own
  // folder, or no picture, changes nothing.
  gv_MmsPictureMaxData = 5;
  // The page has an item number but v_IsStored is still false, and that flag decides whether there
  // is a picture whose folder can be adopted.
  EXPECT_EQ(Open(MMS_PICTURE_ADOPT_FOLDER), TFS_SUCCESS);
  EXPECT_EQ(gv_ApplicationIdImage, DIR_MMS_MMSIMAGE) << "no picture on the page";
  e.p_Page->s_Picture.v_IsStored = true;
  e.p_Page->s_Picture.v_ApplicationId = DIR_MMS_VOICE;
  e.p_Page->s_Picture.v_ApplicationIdThumb = DIR_MMS_TEMP;
  EXPECT_EQ(Open(MMS_PICTURE_ADOPT_FOLDER), TFS_SUCCESS);
  EXPECT_EQ(gv_ApplicationIdImage, DIR_MMS_VOICE);
  EXPECT_EQ(gv_ApplicationIdThumb, DIR_MMS_TEMP);
  EXPECT_EQ(gv_MmsPictureMaxData, 1u);
  // Both bounds are included, so this frees slots 0 to MMS_PICTURE_SLOTS - 1.
  InTask([] { mms3_27PictureMemoryFree(0, MMS_PICTURE_SLOTS - 1); });
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

// A code outside the tables must raise a blocking report in each of the hooks. In this rig the
// report is recorded and the hook returns, so the test can go on to the next one.
TEST_F(Hooks, UnknownCodesAndIndicationsStopTheHandset) {
  const t_mcc bs = Instruction(MCC_BS, BSRP_MMS_END);
  mms0_1bs(&bs);
  EXPECT_TRUE(HasGd(MMS_GD_BAD_REQUEST, DIN_GD_BLOCKING));
  const t_mcc rp = Instruction(MCC_RSP, BSRP_MMS_END);
  mms0_2rp(0, 1, &rp);
  EXPECT_TRUE(HasGd(MMS_GD_BAD_REPLY, DIN_GD_BLOCKING));
  const t_mcc ip = Instruction(MCC_IP, 0);
  mms0_3ip(0, &ip);
  EXPECT_TRUE(HasGd(MMS_GD_INDICATION, DIN_GD_BLOCKING));
  din3_GdClearReports();
  for (u16 code : {50, 72, 129, 132, 500}) {
    SCOPED_TRACE(code);
    // Cleared for each code, so that the report found below belongs to this code and not to the
    // one before.
    din3_GdClearReports();
    EXPECT_FALSE(If(code));
    EXPECT_TRUE(HasGd(MMS_GD_BAD_CONDITION, DIN_GD_BLOCKING));
  }
}

// Plays the two replies of the own number query. The status reply gives the allowed length and the
// availability, and the read reply gives the number, which must be cut to the field whatever
// length was announced.
TEST_F(Hooks, TheOwnNumberIsKeptWithinItsField) {
  static u8 al_Status[sizeof(t_spd_AppiListStatusCnf)] = {};
  auto* st = reinterpret_cast<t_spd_AppiListStatusCnf*>(al_Status);
  st->s_Header.s_FsmHeader.v_Length = sizeof al_Status;
  st->v_NbFullRecordInList = 1;
  st->v_PhoneNumberLengthAllowed = 60;  // more than the field holds
  const t_mcc status = Instruction(MCC_RSP, BSRP_MMS_READ_OWNNUMBER_STATUS);
  mms0_2rp(rtk_PtrToU32(al_Status), 1, &status);
  EXPECT_TRUE(gs_FromData.v_IsAvailable);
  // The announced length is stored as it came. The limit is applied when the number is copied.
  EXPECT_EQ(gs_FromData.v_Length, 60u);

  static t_spd_AppiReadCnf read{};
  read.s_Header.s_FsmHeader.v_Length = sizeof read;
  // The number fills its field without an end, the next string is full of X and the target is full
  // of Z. Reading too far would bring in an X, and a missing terminator would leave a Z.
  std::memset(read.s_Record.s_PhoneNum.a_PhoneNumber, '7', sizeof read.s_Record.s_PhoneNum.a_PhoneNumber);
  std::memset(read.a_SearchedString, 'X', sizeof read.a_SearchedString);
  std::memset(&gs_FromData.a_From, 'Z', sizeof gs_FromData.a_From);
  const t_mcc own = Instruction(MCC_RSP, BSRP_MMS_READ_OWNNUMBER);
  mms0_2rp(rtk_PtrToU32(&read), 1, &own);
  EXPECT_EQ(std::string(gs_FromData.a_From), std::string(42, '7')) << "60 reported, 42 fit";

  // An error clears the number and the availability.
  mms0_2rp(0, 2, &status);
  EXPECT_FALSE(gs_FromData.v_IsAvailable);
  // After a failed read the number must be an empty string, even with a length left from before.
  gs_FromData.v_Length = 5;
  mms0_2rp(0, 2, &own);
  EXPECT_EQ(gs_FromData.a_From[0], 0);
}

// ---- Conditions ------------------------------------------------------------------------------------------

TEST_F(Hooks, EditorSizeConditions) {
  t_MmsEditBasePage& e = Editor(2);
  struct Case {
    u32 size;
    bool subject, empty, textOver, sizeOver;
  };
  // Size 451 without a subject is the one empty case: 450 and 452 are not, so the test is for
  // equality. Condition 81 holds from 50501 to 51200, and above that condition 80 takes over, so
  // the two are never true together.
  const Case cases[] = {
      {451, false, true, false, false},   {450, false, false, false, false}, {452, false, false, false, false},
      {451, true, false, false, false},   {50500, false, false, false, false}, {50501, false, false, true, false},
      {51200, false, false, true, false}, {51201, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    e.v_SizeOfMsg = c.size;
    e.s_Subject.v_IsStored = c.subject;
    EXPECT_EQ(If(71, 1), c.empty);
    EXPECT_EQ(If(71, 0), !c.empty);
    EXPECT_EQ(If(81), c.textOver);
    EXPECT_EQ(If(80), c.sizeOver);
  }
  EXPECT_TRUE(If(113));
  // Condition 2 asks about the model itself: attribute 0 is true while there is one, attribute 1
  // when there is none. Both are checked, before and after the stop.
  EXPECT_TRUE(If(2, 0));
  mms3_2EditStop();
  EXPECT_TRUE(If(71, 1)) << "no model is an empty message";
  EXPECT_TRUE(If(2, 1));
  EXPECT_TRUE(If(1, 1)) << "the start creates a model";
  EXPECT_TRUE(If(1, 0)) << "and finds it the second time";
  // Defaults of a model created by condition 1.
  EXPECT_EQ(gp_MmsEditPage->v_LastItem, 3);
  EXPECT_EQ(gp_MmsEditPage->p_Page->s_TextEffect.v_Align, 1);
}

TEST_F(Hooks, SessionConditionsFollowTheBearerAndTheScheduler) {
  struct Case {
    u8 bearer, sessions;
    bool full;
  };
  // Bearer 1 is full with one session and bearer 2 with twenty, so 19 still leaves room. Bearer 3
  // is not full with one.
  for (const Case c : {Case{1, 0, false}, Case{1, 1, true}, Case{2, 19, false}, Case{2, 20, true}, Case{3, 1, false}}) {
    SCOPED_TRACE(testing::Message() << int{c.bearer} << " " << int{c.sessions});
    // The sessions of the previous case are closed first, because the limit is a count over the
    // whole list.
    for (const t_MmsSmSessionList& s : gv_MmsSmSessionList)
      if (s.v_MessageId != MMSSM_FREE_ID) mmssm2_4SemClearSession(s.v_MessageId);
    for (u8 i = 0; i < c.sessions; ++i)
      ASSERT_TRUE(mmssm2_1SetSessionListStatus(100 + i, 1, MMSSM_TR_SEND, MMSSM_STATUS_WAITING, 9, 0, 0));
    gv_MmsCurrentBearer = c.bearer;
    EXPECT_EQ(If(57), c.full);
  }
  // The selected message's session.
  MM_S_MESSAGE_HEADER h{};
  // Session 100 is still in the list from the last case above, waiting, so condition 58 finds it
  // without a new entry.
  h.id = 100;
  gs_MmsContext.p_MM_SelectedMessageHeader = &h;
  EXPECT_TRUE(If(58, 1));
  // Setting a session with an id already in the list updates its status. Conditions 58, 60 and 59
  // answer for waiting, pending and sending in turn.
  mmssm2_1SetSessionListStatus(100, 1, MMSSM_TR_SEND, MMSSM_STATUS_PENDING, 9, 0, 0);
  EXPECT_TRUE(If(60, 1));
  EXPECT_TRUE(If(128, 1));
  mmssm2_1SetSessionListStatus(100, 1, MMSSM_TR_SEND, MMSSM_STATUS_SENDING, 9, 0, 0);
  EXPECT_TRUE(If(59, 1));
  EXPECT_TRUE(If(116));
  gv_MmsCurrentBearer = 3;
  EXPECT_TRUE(If(127));
  // The header is a local variable, so the global context must not keep its address after the test
  // returns.
  gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
}

// In a call is either of the two call flags the call module sets (a
// voice call; a data or fax call from the AT interface); the answer is kept.
// The voice recorder's low-battery mark is taken once.
TEST_F(Hooks, TheCallStateAndTheVoiceRecordersMark) {
  struct Case {
    u32 flags;
    u8 inCall;
  };
  for (const Case c : {Case{0, 0}, Case{FL_INCALL, 1}, Case{LK_FLAG_DATA_CALL, 1}, Case{FL_INCALL | LK_FLAG_DATA_CALL, 1},
                       Case{LK_FLAG_SWITCHING_OFF, 0}}) {
    SCOPED_TRACE(c.flags);
    // The flags are shared with other modules, so they are cleared before each case to leave just
    // the one under test.
    ResetLookFlag(MCC_FLAG, 0xFFFFFFFF);
    SetLookFlag(MCC_FLAG, c.flags);
    // The value 7 is neither answer, which shows that the condition writes the kept state in both
    // directions.
    gv_MmsIsInCallStatus = 7;
    EXPECT_EQ(If(32, 1), c.inCall == 1);
    EXPECT_EQ(gv_MmsIsInCallStatus, c.inCall);
    EXPECT_EQ(If(32, 0), c.inCall == 0);
  }
  ResetLookFlag(MCC_FLAG, 0xFFFFFFFF);
  // Only the value 1 counts as low battery. Asking resets the mark whatever it was, so a second
  // question gets false.
  for (const auto& [mark, low] : {std::pair{1, true}, std::pair{0, false}, std::pair{2, false}}) {
    gv_voice_lowbat_check = static_cast<u8>(mark);
    EXPECT_EQ(If(130), low) << mark;
    EXPECT_EQ(gv_voice_lowbat_check, 0u);
    EXPECT_FALSE(If(130)) << "taken";
  }
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Hooks, GeneralInformationAndRecipientWalk) {
  // The information is kept until the condition asks for the matching kind. A wrong question
  // leaves it in place, and a matching one takes it, so a repeat would not find it.
  gv_GeneralInformation = MMI_RETRIEVED;
  EXPECT_FALSE(If(65, MMI_SENT));
  EXPECT_EQ(gv_GeneralInformation, MMI_RETRIEVED);
  EXPECT_TRUE(If(65, MMI_RETRIEVED));
  EXPECT_EQ(gv_GeneralInformation, 0u);
  gv_GeneralInformation = MMI_NETWORK_FAIL;
  EXPECT_TRUE(If(65, 60)) << "any other attribute is always true";
  EXPECT_EQ(gv_GeneralInformation, 0u);

  gs_Recipients.v_RecipientsIndex = 0;
  // Each call moves to the next recipient slot. Starting from index 0, twenty calls are true; the
  // twenty-first is false and puts the index back to 0 for the next walk.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(If(123)) << i;
  EXPECT_FALSE(If(123));
  EXPECT_EQ(gs_Recipients.v_RecipientsIndex, 0u);

  // An error status other than 0 is reported once and cleared by the question.
  gv_EVPlayErrorStatus = 720;
  EXPECT_TRUE(If(66));
  EXPECT_EQ(gv_EVPlayErrorStatus, 0u);
  EXPECT_FALSE(If(66));

  gs_CutMedia.v_CurrentIndex = 2;
  gs_CutMedia.a_SoundObjectType[2] = 11;
  // The limit itself is already too large: 245760 bytes (240 * 1024) is refused and one byte less
  // passes.
  gs_CutMedia.a_SoundSize[2] = 245760;
  gv_MmsMediaType = 0;
  EXPECT_TRUE(If(96, 0)) << "too large to save";
  gs_CutMedia.a_SoundSize[2] = 245759;
  EXPECT_FALSE(If(96, 0));
  EXPECT_FALSE(If(53));
  gs_CutMedia.a_SoundObjectType[2] = 10;
  EXPECT_TRUE(If(53));

  // 0x0E has bits 1, 2 and 3 set. With a retrieval running the condition is true and removes bits
  // 1 and 2 (0x06), which leaves 0x08.
  gv_MessageDeleteAll = 0x0E;
  ga_RetrievingList[0].v_MessageId = 9;
  ga_RetrievingList[0].v_Status = true;
  EXPECT_TRUE(If(39));
  EXPECT_EQ(gv_MessageDeleteAll, 0x08u) << "both inbox choices go";
}

TEST_F(Hooks, RecipientAndListConditions) {
  struct Address {
    const char* text;
    bool dial;
  };
  // Digits, +, * and # make a dialling string, and so does an empty text. One space or an @ is
  // enough to make it something else. Condition 119 gives the opposite answer to condition 10.
  for (const Address a : {Address{"+331234", true}, Address{"*#21#", true}, Address{"", true},
                          Address{"a@b.fr", false}, Address{"12 34", false}}) {
    SCOPED_TRACE(a.text);
    std::strcpy(gs_Recipients.s_RecipientsAddressBuffer, a.text);
    // The text goes into both the edit buffer and the current slot, so either place gives the
    // conditions the same address.
    std::strcpy(gs_Recipients.s_RecipientsAddress[4], a.text);
    gs_Recipients.v_RecipientsIndex = 4;
    EXPECT_EQ(If(10, 1), a.dial);
    EXPECT_EQ(If(119, 1), !a.dial);
  }
  // The number handed to the phonebook.
  for (const auto& [number, isNumber] : {std::pair{"+33612", true}, std::pair{"", true}, std::pair{"*21#", false},
                                         std::pair{"Ann", false}}) {
    std::strcpy(gv_PhoneNumber, number);
    // Condition 11 is stricter than condition 10: a string with * or # can be dialled but is not a
    // phone number here. An empty one still passes.
    EXPECT_EQ(If(11, 1), isNumber) << number;
  }
  gv_PhoneNumber[0] = 0;
  // Every stored recipient must be a valid address; a free slot is not looked at.
  gs_Recipients = {};
  std::strcpy(gs_Recipients.s_RecipientsAddress[0], "+33612345678");
  // Two dots in a row make the address invalid. While slot 1 is free the text doesn't matter; once
  // the slot is stored, the whole list fails.
  std::strcpy(gs_Recipients.s_RecipientsAddress[1], "x..y@z.fr");
  gs_Recipients.v_IsStored[0] = true;
  EXPECT_TRUE(If(112, 1));
  gs_Recipients.v_IsStored[1] = true;
  EXPECT_TRUE(If(112, 0));
  // An editor opened on a cut address, an SMS's or the call log's number
  // sends to it.
  for (u8 mode : {MMS_EDITOR_CUT_NUMBER, MMS_EDITOR_CUT_EMAIL, MMS_EDITOR_CUT_EMAIL_SMS, MMS_EDITOR_CALL_LOG,
                  MMS_EDITOR_CREATE, MMS_EDITOR_REPLY}) {
    g_SavedEditorMode = mode;
    // Index 5 and type 0 are marks. The four cut and call log modes reset the index and set the
    // type to MMS_RECIPIENT_TO, while create and reply must leave both alone.
    gs_Recipients.v_RecipientsIndex = 5;
    gs_Recipients.v_RecipientsAddressType[0] = 0;
    const bool vl_Cut = mode != MMS_EDITOR_CREATE && mode != MMS_EDITOR_REPLY;
    EXPECT_EQ(If(99), vl_Cut) << int{mode};
    EXPECT_EQ(gs_Recipients.v_RecipientsIndex, vl_Cut ? 0 : 5);
    EXPECT_EQ(gs_Recipients.v_RecipientsAddressType[0], vl_Cut ? MMS_RECIPIENT_TO : 0);
  }
  g_SavedEditorMode = 0;
  // The pending reply type is taken once.
  for (u8 type : {3, 9, 1}) {
    // Types 3 and 9 answer true and type 1 false. In each case the type is cleared and the index
    // goes back to 0.
    gv_MmsSendType = type;
    gs_Recipients.v_RecipientsIndex = 7;
    EXPECT_EQ(If(122), type != 1) << int{type};
    EXPECT_EQ(gv_MmsSendType, 0);
    EXPECT_EQ(gs_Recipients.v_RecipientsIndex, 0);
  }
  // Condition 49 is false only for a phone address with some text in it. An e-mail address and an
  // empty phone number both give true.
  gs_Address = {MMS_ADDRESS_PHONE, "0612"};
  EXPECT_FALSE(If(49));
  gs_Address = {MMS_ADDRESS_EMAIL, "a@b.fr"};
  EXPECT_TRUE(If(49));
  gs_Address = {MMS_ADDRESS_PHONE, ""};
  EXPECT_TRUE(If(49));

  DspList.CurList = 0x0105;
  EXPECT_TRUE(If(12, 0x0105));
  EXPECT_TRUE(If(97, 5)) << "the position's low byte";
  DspList.CurList = 1;
  gv_MmsSettingLocation = 16;
  gs_MMSServerProfile_Index = 2;
  // This condition compares v_attrib4 with the stored profile index. With 2 stored, offering 2 is
  // false and offering 0 is true, as long as the list stands at position 1.
  t_mcc m = Instruction(MCC_IF, 115);
  m.v_attrib4 = 2;
  EXPECT_FALSE(mms0_4if(0, &m)) << "the stored value is the one offered";
  m.v_attrib4 = 0;
  EXPECT_TRUE(mms0_4if(0, &m));
  DspList.CurList = 0;
  EXPECT_FALSE(mms0_4if(0, &m)) << "only at position 1";

  // The picture list and the message box list get different positions, 11 and 3, so a condition
  // that read the wrong list would be noticed.
  gp_MmsPictureList->v_MmsListItemCurrentIndex = 11;
  gp_MmsPictureList->v_IsListScreenChanged = MMS_LIST_MOVED_DOWN;
  gp_MmsMsgBoxList->v_MmsListItemCurrentIndex = 3;
  EXPECT_TRUE(If(14, 11));
  EXPECT_TRUE(If(17, MMS_LIST_MOVED_DOWN));
  EXPECT_TRUE(If(15, 3));
  EXPECT_FALSE(If(15, 11));
  // The chosen picture's protection, only where the list keeps the marks.
  for (const auto& [keeps, flag, want1, want0] :
       {std::tuple{true, 1, true, false}, std::tuple{true, 0, false, true}, std::tuple{false, 1, false, false}}) {
    gp_MmsPictureList->v_IsDRM = keeps;
    gv_MmsImageDRMFlag = static_cast<u8>(flag);
    // When the list keeps no marks, both questions are false. If(18, 0) being false therefore does
    // not mean that the picture is protected.
    EXPECT_EQ(If(18, 1), want1) << keeps << flag;
    EXPECT_EQ(If(18, 0), want0) << keeps << flag;
  }
  gp_MmsPictureList->v_IsDRM = false;
  gv_MmsImageDRMFlag = 0;
  // A picture slot without a buffer is an open error.
  u8 vl_Pixel = 0;
  // The pointer is to a local variable and serves only as a value that isn't null. It is taken out
  // again before the test ends, so nothing tries to free it.
  ga_MmsDefaultPicture[2] = &vl_Pixel;
  EXPECT_FALSE(If(93, 2));
  ga_MmsDefaultPicture[2] = nullptr;
  EXPECT_TRUE(If(93, 2));
  // A slot number past the last one counts as an open error too.
  EXPECT_TRUE(If(93, MMS_PICTURE_SLOTS));
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

// Protection is read from the file's attribute, first through the folder index and then by file
// name. The second half checks the saved-media candidate and the typed sound name.
TEST_F(Hooks, MediaConditionsReadTheFilesAndTheSavedMedia) {
  Put(DIR_MMS_MMSSOUND, "free.mid", "MThd");
  Put(DIR_MMS_MMSSOUND, "locked.mid", "MThd");
  const u16 ka_Locked[] = {'l', 'o', 'c', 'k', 'e', 'd', '.', 'm', 'i', 'd', 0};
  // Only locked.mid gets the attribute. Both files have the same content, so the answers below can
  // only come from the attribute.
  ASSERT_EQ(mmscommon0_50TFSSetFileAttr(DIR_MMS_MMSSOUND, ka_Locked, 0x1000), TFS_SUCCESS);
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSSOUND, 1), TFS_SUCCESS);
  gv_ApplicationIdSound = DIR_MMS_MMSSOUND;
  for (const char* name : {"free.mid", "locked.mid"}) {
    u32 vl_Index = 0;
    ASSERT_TRUE(mmscommon0_45TFSSearchIndex(DIR_MMS_MMSSOUND, name, &vl_Index));
    gv_MmsMelodyFileIndex = static_cast<u16>(vl_Index);
    const bool vl_Locked = name[0] == 'l';
    EXPECT_EQ(If(20, 1), vl_Locked) << name;
    EXPECT_EQ(If(20, 0), !vl_Locked) << name;
  }
  // The folder has two files, so index 40 finds none.
  gv_MmsMelodyFileIndex = 40;
  EXPECT_TRUE(If(20, 0)) << "no file there: not protected";
  // The chosen sound by its name (the voice list's and the media box's).
  for (const char* name : {"free.mid", "locked.mid", "gone.mid"}) {
    std::strcpy(gv_MMSSoundFileName, name);
    const bool vl_Locked = name[0] == 'l';
    // Two codes, one for each list, must give the same answer for the same name. A name that isn't
    // in the folder counts as not protected.
    for (u16 code : {19, 22}) {
      EXPECT_EQ(If(code, 1), vl_Locked) << name << " " << code;
      EXPECT_EQ(If(code, 0), !vl_Locked) << name << " " << code;
    }
  }
  gv_ApplicationIdSound = DIR_MMS_VOICE;
  std::strcpy(gv_MMSSoundFileName, "locked.mid");
  EXPECT_TRUE(If(19, 0)) << "another folder's file of that name";

  // The saved-media candidate: MIDI passes, SP-MIDI does not; other kinds pass.
  gs_CutMedia = {};
  // The candidate is the entry at v_CurrentIndex, so types are written to entry 1. Type 11 passes
  // and 12 is refused, but only while the media type is 0: with type 2 the same entry passes.
  gs_CutMedia.v_CurrentIndex = 1;
  gv_MmsMediaType = 0;
  gs_CutMedia.a_SoundObjectType[1] = 11;
  EXPECT_FALSE(If(118));
  gs_CutMedia.a_SoundObjectType[1] = 12;
  EXPECT_TRUE(If(118));
  gv_MmsMediaType = 2;
  EXPECT_FALSE(If(118));

  // The typed sound name against the chosen one without its extension.
  std::strcpy(gv_MMSSoundFileName, "ring.amr");
  // The chosen name is compared as "ring". A text of spaces counts as unchanged; a shorter or a
  // longer name that merely starts alike is a different one.
  for (const auto& [typed, same] : {std::pair{"ring", true}, std::pair{"  ", true}, std::pair{"rin", false},
                                     std::pair{"ringo", false}}) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(typed);
    EXPECT_EQ(If(92), same) << typed;
  }
}

TEST_F(Hooks, TheStoreIsFullWhenTheSpaceLeftForMmsRunsOut) {
  lk_InitIndicator();
  gs_look.v_flag2 = 0;
  gv_UnreadMessageNumber = 1;
  s32 vl_Space = 0;
  ASSERT_EQ(mmscommon0_8TFSGetFreeSize(&vl_Space), TFS_SUCCESS);
  // Needed for the file size below: vl_Space - 200000 must be positive. The file then leaves
  // 200000 bytes at the most, which is under the limit of 219136.
  ASSERT_GT(vl_Space, 219136);
  EXPECT_EQ(mms3_75IsMemoryFull(), 0);
  EXPECT_EQ(gv_MmsAvailableSpace, vl_Space);
  EXPECT_FALSE(If(77, 1));
  // With room left, an unread message alone turns the indicator steadily on. Flashing is kept for
  // unread and full together.
  mms3_95ControlIcon();
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_MMS), LK_IND_STATE_ON) << "unread";
  // A file that leaves at most 219,136 bytes for MMS.
  Put(DIR_MMS_MMSSOUND, "big.amr", std::string(static_cast<size_t>(vl_Space - 200000), 'x'));
  EXPECT_EQ(mms3_63MmsMemoryCheck(), TFS_MEMORY_FULL);
  EXPECT_LE(gv_MmsAvailableSpace, 219136);
  EXPECT_TRUE(If(77, 1)) << "the indicator refreshed, then the test";
  EXPECT_EQ(mms3_97CheckMemoryStatus() & MMS_STATUS_FULL, MMS_STATUS_FULL);
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_MMS), LK_IND_STATE_FLASH) << "full and unread: state 2";
  EXPECT_NE(GetLookFlag2() & MMS_LOOK_FLAG_FULL, 0u);
  const u16 ka_Big[] = {'b', 'i', 'g', '.', 'a', 'm', 'r', 0};
  ASSERT_EQ(mmscommon0_3TFSDeleteFile(DIR_MMS_MMSSOUND, ka_Big), TFS_SUCCESS);
  // The space has been freed but the flag is still set until something checks again. This call
  // measures the store anew, drops the flag and returns the indicator to steady.
  mms3_116ControlMemoryFullIcon();
  EXPECT_EQ(GetLookFlag2() & MMS_LOOK_FLAG_FULL, 0u);
  EXPECT_EQ(lk_GetIndicatorState(LK_IND_MMS), LK_IND_STATE_ON);
}

TEST_F(Hooks, StoredPhonebookNamesOfTheBoxRows) {
  const UCS2 ka_From[] = {'+', '3', '3', '1', 0};
  const UCS2 ka_Names[] = {'A', 'n', 'n', ',', 'B', 'o', 'b', 0};
  MM_S_MESSAGE_HEADER a{}, b{}, c{};
  // Three messages: the first has a sender and stored names, the second a sender only, the third
  // neither. Condition 98 is true just for the second, which tells the script to ask the
  // phonebook.
  a.id = 1, b.id = 2, c.id = 3;
  a.read = b.read = c.read = 1;
  a.messageTypeHeader.mms.pFrom = b.messageTypeHeader.mms.pFrom = const_cast<UCS2*>(ka_From);
  a.pName = const_cast<UCS2*>(ka_Names);
  MM_S_MESSAGE_HEADER* al_Headers[] = {&a, &b, &c};
  MM_S_MESSAGE_HEADER_LIST list{};
  list.size = 3;
  list.ppList = al_Headers;
  gs_MmsContext.p_GeneralMessageHeaderList = &list;
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INBOX;
  // The rows are taken from the sorted list, so it has to be built after the context's list and
  // the box location are set.
  mms3_15SortingMessageHeaderList(MMS_MSGBOX_INBOX);
  gp_MmsMsgBoxList->v_MmsListScreenStartIndex = 0;
  EXPECT_FALSE(If(98, 0)) << "a stored name";
  // The stored names are separated by commas, and the row takes the first one, "Ann".
  EXPECT_STREQ(gs_Recipients.s_RecipientsName[0], "Ann");
  EXPECT_TRUE(If(98, 1)) << "an address without a name: look it up";
  EXPECT_FALSE(If(98, 2));
  EXPECT_STREQ(gs_Recipients.s_RecipientsName[2], "(No number)");
  EXPECT_FALSE(If(98, 3)) << "past the box";
  // The attribute is a row on the screen and not a message number. With the window starting at 2,
  // row 0 shows the third message.
  gp_MmsMsgBoxList->v_MmsListScreenStartIndex = 2;
  EXPECT_FALSE(If(98, 0));
  EXPECT_STREQ(gs_Recipients.s_RecipientsName[0], "(No number)");
  // The sorted list is freed and the context emptied, because the headers and their list are local
  // variables of this test.
  mms3_16FreeSortingMessageHeaderList();
  gs_MmsContext = {};
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INIT;

  // A slot's name from a name list, else its address.
  std::strcpy(gs_Recipients.s_RecipientsAddress[1], "0612");
  std::strcpy(gs_Recipients.s_RecipientsAddress[2], "0613");
  // The second argument picks both the recipient slot and the name in the list. Slot 1 gets the
  // second name, "Bob". The list has no name for slot 2, and a null list has none at all, so there
  // the address is used.
  mms3_230CopyPhonebookNameToRecipientNameInRecptList(ka_Names, 1);
  EXPECT_STREQ(gs_Recipients.s_RecipientsName[1], "Bob");
  mms3_230CopyPhonebookNameToRecipientNameInRecptList(ka_Names, 2);
  EXPECT_STREQ(gs_Recipients.s_RecipientsName[2], "0613");
  mms3_230CopyPhonebookNameToRecipientNameInRecptList(nullptr, 1);
  EXPECT_STREQ(gs_Recipients.s_RecipientsName[1], "0612");
}

TEST_F(Hooks, RecipientChecksUndoAnUnusableOrDuplicatedAddress) {
  struct Case {
    const char* typed;
    bool usable;
    const char* kept;  // the address afterwards
  };
  // The check accepts e-mail addresses only, so a plain number is refused. Text after a space is
  // cut off, and an address without a domain is unusable.
  for (const Case c : {Case{"ann@mail.fr", true, "ann@mail.fr"}, Case{"ann@mail.fr bob", true, "ann@mail.fr"},
                       Case{"ann@", false, "ann@"}, Case{"0612345678", false, "0612345678"}}) {
    SCOPED_TRACE(c.typed);
    gs_Recipients = {};
    gs_Recipients.v_RecipientsIndex = 3;
    std::strcpy(gs_Recipients.s_RecipientsAddress[3], c.typed);
    gs_Recipients.v_IsStored[3] = true;
    std::strcpy(ga_RecipientName, "Ann");
    EXPECT_EQ(If(120, 1), c.usable);
    EXPECT_STREQ(gs_Recipients.s_RecipientsAddress[3], c.kept);
    // Undoing means that the slot is marked free and the name is cleared. The text stays in the
    // slot and is also copied back to the address buffer, so the user can correct it.
    EXPECT_EQ(gs_Recipients.v_IsStored[3], c.usable);
    EXPECT_STREQ(ga_RecipientName, c.usable ? "Ann" : "");
    if (!c.usable) {
      EXPECT_STREQ(gs_Recipients.s_RecipientsAddressBuffer, c.typed) << "back in the address buffer";
    }
  }
  // A number already among the recipients (by the SMS module's comparison).
  gs_Recipients = {};
  std::strcpy(gs_Recipients.s_RecipientsAddress[0], "+33612345678");
  std::strcpy(gs_Recipients.s_RecipientsAddress[1], "0612345679");
  gs_Recipients.v_IsStored[0] = gs_Recipients.v_IsStored[1] = true;
  gs_Recipients.v_RecipientsIndex = 1;
  // The two numbers end in 8 and 9, so there is no duplicate and the recipient stays.
  EXPECT_TRUE(If(121, 0));
  EXPECT_TRUE(gs_Recipients.v_IsStored[1]);
  std::strcpy(gs_Recipients.s_RecipientsAddress[1], "+33612345678");
  std::strcpy(ga_RecipientName, "Bob");
  // Asking has an effect: when the current recipient repeats an earlier one, it is removed and its
  // name cleared.
  EXPECT_TRUE(If(121, 1));
  EXPECT_FALSE(gs_Recipients.v_IsStored[1]);
  EXPECT_STREQ(ga_RecipientName, "");
  // The phonebook's name: none given nor kept, or the address edited.
  gs_Recipients = {};
  gs_MmsPhonebook = {};
  ga_RecipientName[0] = 0;
  EXPECT_TRUE(If(100));
  std::strcpy(ga_RecipientName, "Bob");
  EXPECT_FALSE(If(100));
  std::strcpy(gs_Recipients.s_RecipientsAddressBuffer, "0613");
  // The buffer now holds an address that differs from the one kept with the name, so "Bob" no
  // longer applies and the name must be found again.
  EXPECT_TRUE(If(100));
}

TEST_F(Hooks, OnlyUncompressedSoundsMayBeAdded) {
  // The extensions are in mixed case on purpose, as the check must not depend on case. A name
  // without an extension is treated as uncompressed.
  for (const char* name : {"song.MP3", "clip.3GP", "talk.amr", "tune.aac", "x.Mp4", "plain"})
    Put(DIR_MMS_MMSSOUND, name, "data");
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSSOUND, 1), TFS_SUCCESS);
  gv_ApplicationIdSound = DIR_MMS_MMSSOUND;
  struct Case {
    const char* name;
    bool compressed;
  };
  for (const Case c : {Case{"song.MP3", true}, Case{"clip.3GP", true}, Case{"talk.amr", false}, Case{"tune.aac", true},
                       Case{"x.Mp4", true}, Case{"plain", false}}) {
    SCOPED_TRACE(c.name);
    u32 vl_Index = 0;
    ASSERT_TRUE(mmscommon0_45TFSSearchIndex(DIR_MMS_MMSSOUND, c.name, &vl_Index));
    gv_MmsMelodyFileIndex = static_cast<u16>(vl_Index);
    EXPECT_EQ(If(109), c.compressed);
  }
}

// ---- Index backup and restore --------------------------------------------------------------------------

const std::string k_None = "<none>";

TEST_F(Hooks, TheIndexIsRestoredFromItsBackupAtStart) {
  struct Case {
    const char* name;
    std::string index, backup;
    std::string wantIndex, wantBackup;
  };
  // An index of 4 bytes or less counts as damaged and is replaced by the backup; with 5 bytes it
  // is good and overwrites the backup. When no backup exists, a damaged index is left as it is and
  // nothing is created.
  const Case cases[] = {
      {"truncated to 4 bytes", "1234", "backup-index", "backup-index", "backup-index"},
      {"missing", k_None, "backup-index", "backup-index", "backup-index"},
      {"neither", k_None, k_None, k_None, k_None},
      {"good index refreshes the backup", "12345", "old", "12345", "12345"},
      {"damaged without backup", "12", k_None, "12", k_None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the index and its backup left by the previous case. They are in different folders
    // and have different names, hence the choice inside the path.
    for (u8 d : {DIR_MMS_INBOX, DIR_MMS}) gfl05_04Remove((std::string(TFS3FsDirs[d]) + (d == DIR_MMS ? "/1.bak" : "/1")).c_str());
    if (c.index != k_None) Put(DIR_MMS_INBOX, "1", c.index);
    if (c.backup != k_None) Put(DIR_MMS, "1.bak", c.backup);
    Put(DIR_MMS_OUTBOX, "7", "a stored message");
    mms3_210RecoverMmIdx();
    EXPECT_EQ(File(DIR_MMS_INBOX, "1"), c.wantIndex);
    EXPECT_EQ(File(DIR_MMS, "1.bak"), c.wantBackup);
    EXPECT_EQ(File(DIR_MMS_OUTBOX, "7"), "a stored message") << "the start-up check deletes no message";
  }
}

TEST_F(Hooks, BackupSetAndDelete) {
  Put(DIR_MMS_INBOX, "1", "the current index");
  Put(DIR_MMS, "1.bak", "an older one");
  // Setting the backup replaces an older one, so the copy is always that of the index at this
  // moment.
  mms3_208HandleMmBackup(MMS_STATUS_MM_BACKUP_SET);
  EXPECT_EQ(File(DIR_MMS, "1.bak"), "the current index");
  mms3_208HandleMmBackup(MMS_STATUS_MM_BACKUP_DEL);
  EXPECT_EQ(File(DIR_MMS, "1.bak"), k_None);
  // The backup in DIR_MMS has just been deleted, so the 1.bak expected in the inbox folder can
  // only be a copy of the index itself.
  mms3_245RecoverMmIdxForBackupFile();
  EXPECT_EQ(File(DIR_MMS_INBOX, "1.bak"), "the current index");
}

TEST_F(Hooks, TheEngineRestartsOnlyWhenNothingUsesIt) {
  StartEngine();
  // This flag asks for the restart. It stays set while something still uses the engine, so the
  // restart is put off and not lost; it is cleared once the restart is done.
  gv_OutOfMemoryOccur = true;
  mms3_98SetReceivingMmsStatus(k_Busy, MMS_RETRIEVING_IMMEDIATE);
  mms3_211RecoverMemoryLeak();
  EXPECT_TRUE(gv_OutOfMemoryOccur) << "a retrieval is running";
  mms3_98SetReceivingMmsStatus(k_Busy, MMS_IDLE);
  // Any owner other than 0 means that a task holds the engine, and restarting would pull it away
  // from under that task.
  v_TaskGetSem = 27;
  mms3_211RecoverMemoryLeak();
  EXPECT_TRUE(gv_OutOfMemoryOccur) << "a task is inside the engine";
  v_TaskGetSem = 0;
  ga_MmsClientHeap[1000] = 0x5A;
  mms3_211RecoverMemoryLeak();
  EXPECT_FALSE(gv_OutOfMemoryOccur);
  EXPECT_EQ(gv_MemoryRecovered, 0u);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  // The test started the engine itself and so shuts it down again.
  DAL_ApplicationUnInitialise();
}

// ---- The user melody's header ----------------------------------------------------------------------------

std::vector<u8> Header(const char* pp_Name, u32 vp_Length) {
  std::vector<u8> h(MMS_MELODY_HEADER, 0);
  h[1] = 2;
  // The rest of the header is zero, so a shorter name ends by itself. A name that fills the field
  // gets no terminator, which is how the 40-character case below is made.
  std::memcpy(h.data() + MMS_MELODY_NAME_AT, pp_Name, std::min<size_t>(std::strlen(pp_Name), MMS_MELODY_NAME_MAX));
  // The length is stored with its lowest byte first: 100 becomes 64 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) h[MMS_MELODY_LENGTH_AT + i] = static_cast<u8>(vp_Length >> (8 * i));
  return h;
}

// A plain test without the fixture, as the parser works on a buffer and needs no task or file
// system.
TEST(MelodyHeader, NameAndLengthAreChecked) {
  struct Case {
    const char* name;
    u32 length;
    s32 fileSize;
    bool ok;
  };
  // A length of 100 fits a 156-byte file and 101 does not, so the header takes 56 bytes. Names
  // with a path separator or "..", empty names and a length of 0 are refused.
  const Case cases[] = {
      {"Tune", 100, 156, true},
      {"Tune", 101, 156, false},  // past the file
      {"Tune", 0, 156, false},
      {"", 10, 156, false},
      {"../../etc", 10, 156, false},
      {"a/b", 10, 156, false},
      {"..", 10, 156, false},
      {"Tune", 10, 40, false},  // shorter than its header
      {"0123456789012345678901234567890123456789", 10, 156, false},  // fills the field without an end
      {"01234567890123456789012345678901234", 10, 156, true},        // 35 characters and ".imy" fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<u8> h = Header(c.name, c.length);
    // The longest name accepted needs 35 + 4 + 1 = 40 characters. The fill with Q makes a missing
    // terminator visible in the comparison below.
    char al_Name[44];
    std::memset(al_Name, 'Q', sizeof al_Name);
    u32 vl_Length = 0;
    EXPECT_EQ(mms0_20ParseMelodyHeader(h.data(), static_cast<u32>(h.size()), c.fileSize, al_Name, &vl_Length), c.ok);
    // The name and the length are defined only after a success, so they are not looked at for a
    // refused header.
    if (!c.ok) continue;
    EXPECT_EQ(std::string(al_Name), std::string(c.name) + ".imy");
    EXPECT_EQ(vl_Length, c.length);
  }
}

TEST_F(Hooks, AMelodyIsCopiedIntoTheTemporaryFolderUnderItsHeaderName) {
  // The header says 6 bytes but 10 follow it. Only "MELODY" may be copied, without the "TAIL"
  // after it.
  std::vector<u8> h = Header("Birthday", 6);
  std::string file(h.begin(), h.end());
  file += "MELODYTAIL";
  Put(DIR_MMS_MMSSOUND, "m1", file);
  char al_New[44] = {};
  u32 vl_Length = 0;
  ASSERT_TRUE(mms0_21CopyMelodyToTemp(DIR_MMS_MMSSOUND, "m1", al_New, &vl_Length));
  EXPECT_STREQ(al_New, "Birthday.imy");
  EXPECT_EQ(vl_Length, 6u);
  EXPECT_EQ(File(DIR_MMS_TEMP, "Birthday.imy"), "MELODY");
  // A bad header inserts nothing.
  h = Header("../x", 5);
  Put(DIR_MMS_MMSSOUND, "m2", std::string(h.begin(), h.end()) + "MELODY");
  EXPECT_FALSE(mms0_21CopyMelodyToTemp(DIR_MMS_MMSSOUND, "m2", al_New, &vl_Length));
  EXPECT_EQ(File(DIR_MMS, "x.imy"), k_None);
}

}  // namespace

namespace {

// Adds 100 so that a directory id in a request shows that it went through the controller's mapping
// and is not the plain folder number.
u8 DirIndex(u8 vp_Folder) { return static_cast<u8>(vp_Folder + 100); }
void NoNoti() {}
u16 NoMessages() { return 0; }
bool NotIdle() { return false; }
void NoHeap(u32* pp_Largest, u32* pp_Total) { *pp_Largest = *pp_Total = 0; }
// The smallest controller that the editor can work with: no notification, no messages, never idle
// and no heap to report.
const t_mms_ControllerLink ks_Controller = {NoNoti, DirIndex, NoMessages, NotIdle, NoHeap};

// Takes the editor's path on returning from the media box. The reply hook copies the melody to the
// temporary folder, points the page's sound and the global folder and name there, and asks the
// engine to insert the object by name.
TEST_F(Hooks, TheEditorTakesTheMediaBoxMelodyFromTheTemporaryFolder) {
  gp_mms_Controller = &ks_Controller;
  Editor(1);
  std::vector<u8> h = Header("Birthday", 6);
  Put(DIR_MMS_MMSSOUND, "m1", std::string(h.begin(), h.end()) + "MELODY");
  ASSERT_EQ(mmscommon0_32TFSReadDir(DIR_MMS_MMSSOUND, 1), TFS_SUCCESS);
  u32 vl_Index = 0;
  ASSERT_TRUE(mmscommon0_45TFSSearchIndex(DIR_MMS_MMSSOUND, "m1", &vl_Index));
  gv_MmsMelodyFileIndex = static_cast<u16>(vl_Index);
  gv_ApplicationIdSound = DIR_MMS_MMSSOUND;
  // Tells the reply hook why the editor is entered again, so that it fetches the melody chosen by
  // gv_MmsMelodyFileIndex.
  gv_MmsWriteMMSReturn = MMS_WRITE_MMS_RETURN_MBOX_MELODY;
  const t_mcc m = Instruction(MCC_RSP, BSRP_MMS_CHECK_EDITOR_VIEWER);
  InTask([&m] { mms0_2rp(0, 1, &m); });
  const t_MmsEditSound& s = gp_MmsEditPage->p_Page->s_Sound;
  EXPECT_TRUE(s.v_IsStored);
  EXPECT_EQ(s.v_ApplicationId, MMS_FOLDER_TEMP);
  EXPECT_STREQ(s.a_Title, "Birthday.imy");
  // The size is the melody's 6 bytes, without the header of the file in the media box.
  EXPECT_EQ(s.v_Size, 6u);
  EXPECT_EQ(gv_ApplicationIdSound, MMS_FOLDER_TEMP);
  EXPECT_STREQ(gv_MMSSoundFileName, "Birthday.imy");
  const std::vector<Msg> ins = Of(MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ);
  ASSERT_EQ(ins.size(), 1u);
  const auto r = ins[0].As<t_mmsctr_InsertObjectReq>();
  // The engine gets the mapped id and not the folder number that the page keeps.
  EXPECT_EQ(r.v_DirectoryId, MMS_FOLDER_TEMP + 100);
  EXPECT_EQ(Narrow(r.p_FileName), "Birthday.imy");

  // A header that names a path inserts nothing and changes nothing.
  g_Got.clear();
  h = Header("../../1", 6);
  Put(DIR_MMS_MMSSOUND, "m1", std::string(h.begin(), h.end()) + "MELODY");
  // The first pass moved the folder to the temporary one. It is set back so that the hook finds m1
  // again, and so that an unwanted change would show.
  gv_ApplicationIdSound = DIR_MMS_MMSSOUND;
  gp_MmsEditPage->p_Page->s_Sound = {};
  InTask([&m] { mms0_2rp(0, 1, &m); });
  EXPECT_FALSE(gp_MmsEditPage->p_Page->s_Sound.v_IsStored);
  EXPECT_EQ(gv_ApplicationIdSound, DIR_MMS_MMSSOUND);
  EXPECT_TRUE(Of(MAPI_MMSCTR_EV_INSERT_OBJECT_BY_NAME_REQ).empty());
  // The pointer is global and the fixture does not reset it, so it is cleared here.
  gp_mms_Controller = nullptr;
}

}  // namespace
