// A send through the real processes: the controller with the engine in
// task 27, the session scheduler in task 29 and the MMS module's reply
// processing in the MMI's task 15; a test process in the MMI's place
// queues the send. Without a data connection (the WAP transport has no
// side here) the engine ends the send at once: the failure comes back to
// the module, the user and the scheduler.
#include <cstring>
#include <vector>

#include "mmsbox.h"
#include "dscr.h"
#include "look.h"
#include "mcc.h"
#include "mmsedit.h"
#include "mmsiconlist.h"
#include "mmsdaltest.h"
#include "mmsglobals.h"
#include "mmshook.h"
#include "mmssm.h"
#include "mmstore.h"

using namespace mmsdaltest;

// This rig has no clock chip: 1 May 2026, noon.
void RtcGetTimeAndDate(t_ClkDateTime* pp_Time) {
  *pp_Time = t_ClkDateTime{};
  pp_Time->v_Year = 26, pp_Time->v_Month = 5, pp_Time->v_Date = 1, pp_Time->v_Hour = 12;
}

namespace {

MM_MESSAGE_ID g_Created = 0xFFFFFFFF;

// The MMI: records, then the module's processing as the framework does it.
const t_OperationDescriptor* Mmi(t_RtkObject* pp_Object) {
  Record(pp_Object);
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ))
    g_Created = reinterpret_cast<const t_mmsctr_EventCnf*>(m)->v_MessageParam;
  mms3_51ProcessOperation(m);
  return nullptr;
}

class Transfer : public MmsTask {
 public:
  void SetUp() override {
    MmsTask::SetUp();
    mms0_0init();
    rtktest_HostFunction(PROCESS_MMI, Mmi);
    rtktest_HostProcess(PROCESS_MMSSM, ar_mmssm_Init);
    InTask([] { mmssm_0InitInstance(); });
    mmsnet3_7UtilSetTransportProtocol(0);
    StartController();
    Send(MAPI_MMSCTR_DAL_INIT_REQ, t_mmsctr_DummyReq{}, PROCESS_SMPB);
  }
  void TearDown() override {
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code;
    MmsTask::TearDown();
  }
  // Runs fn in a task less urgent than the controller, as the MMI task is.
  static void InMmi(std::function<void()> fn) {
    ASSERT_EQ(rtktest_SpawnTask(31, 100, std::move(fn)), RTK_OK);
    rtktest_RunFor(100'000'000);
  }
  // A message in the outbox (or a notification in the inbox), through the
  // controller.
  static MM_MESSAGE_ID Outbox(bool vp_Notification = false) {
    g_Created = 0xFFFFFFFF;
    static t_MMIEventStruct s_Event;
    static bool s_Notification;
    s_Notification = vp_Notification;
    InTask([] {
      auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
      ASSERT_NE(h, nullptr);
      h->memHdr.freeFunc = MM_FreeMessageHeader;
      h->type = EMtMms;
      h->location = s_Notification ? EMlInbox : EMlOutbox;
      h->timestamp = {ETimestampAbsolute, 2024, 5, 1, 12, 0, 0};
      h->messageTypeHeader.mms.pToList = GetUcs2String("+449876543210/TYPE=PLMN");
      h->messageTypeHeader.mms.pFrom = GetUcs2String("+441234567890/TYPE=PLMN");
      h->messageTypeHeader.mms.pSubject = GetUcs2String("Hello");
      h->messageTypeHeader.mms.priority = 129;
      h->complete = s_Notification ? 0 : 1;
      s_Event = {};
      s_Event.v_MMIEventType = MMI_MM_CREATE_MSG;
      t_mmsctr_HeaderHandleReq sl_Req{};
      sl_Req.p_MMIEventHandle = &s_Event;
      sl_Req.p_MessageHeader = h;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS),
                  MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, sl_Req);
    });
    return g_Created;
  }
};

TEST_F(Transfer, AQueuedSendIsStartedByTheModuleAndItsFailureComesBack) {
  ASSERT_TRUE(gv_MmsSmInitialize) << "the module's start set the scheduler up";
  const MM_MESSAGE_ID vl_Id = Outbox();
  ASSERT_NE(vl_Id, 0xFFFFFFFFu);
  g_Got.clear();
  InTask([vl_Id] { mms3_226AddSendSession(vl_Id); });

  std::vector<t_OperationType> mmi;
  for (const Msg& m : g_Got)
    if (m.to == PROCESS_MMI) mmi.push_back(m.op);
  ASSERT_GE(mmi.size(), 3u);
  EXPECT_EQ(mmi[0], MAPI_MMSSM_START_SEND_IND);
  const std::vector<Msg> cnf = Of(mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ));
  ASSERT_EQ(cnf.size(), 1u);
  const auto r = cnf[0].As<t_mmsctr_TmEventCnf>();
  EXPECT_EQ(r.v_MessageId, vl_Id);
  const bool vl_Failed = r.v_EStatus != 0 || r.v_EventId == V3_EBNX_OpError;
  EXPECT_TRUE(vl_Failed) << "no data connection";
  // The user is told, the module's lists and count are back at rest.
  const std::vector<Msg> info = Of(MAPI_MMSCTR_GENERAL_INFORMATION_IND);
  ASSERT_FALSE(info.empty());
  EXPECT_NE(info[0].As<t_mms_general_information_ind>().v_GeneralInformationType, 0u);
  EXPECT_EQ(mms3_113GetSendingMmsStatus(vl_Id), MMS_IDLE);
  EXPECT_EQ(gv_SendingRetrievingCount, 0u);
  EXPECT_EQ(mms3_224GetEventHandleIndexByMessageID(vl_Id), MMS_NB_BACKGROUND);
  // The scheduler heard the result: no session is sending.
  EXPECT_EQ(mmssm2_12IsSendingStatusByID(vl_Id), 0u);
}

// A read reply begun in the editor: the store's entry, its document (a
// SMIL one: a record left at message type 0 got an SMS editor, which
// dropped the slide and the text) and the reply's text through the
// controller and the engine; the current slide's information then comes
// from the engine, and follows the page timing the editor sets.
TEST_F(Transfer, TheCurrentSlidesInformationComesFromTheEngine) {
  g_Got.clear();
  gv_MmsEditorMode = MMS_EDITOR_READ_REPLY;
  static u8 s_Started;
  InMmi([] { s_Started = mms3_0EditScreenStart(); });
  ASSERT_EQ(s_Started, 1);
  ASSERT_EQ(Of(mmsctr_Cnf(MAPI_MMSCTR_EV_CREATE_DOC_REQ)).size(), 1u);
  EXPECT_EQ(Of(MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF).size(), 1u) << "the editor is ready";
  ASSERT_NE(gp_MmsEditPage, nullptr);
  EXPECT_TRUE(gp_MmsEditPage->p_Page->s_Message.v_IsStored);

  gs_MmsCurrentSlideInfo = {};
  gs_MmsCurrentSlideInfo.slideDuration = 1234;
  gv_MmsObjectStatus = 0xFF;
  g_Got.clear();
  InMmi([] { mms2_13MapiMmsctrEVGetCurrentSlideInfoReq(); });
  const std::vector<Msg> cnf = Of(mmsctr_Cnf(MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ));
  ASSERT_EQ(cnf.size(), 1u);
  EXPECT_EQ(cnf[0].As<t_mmsctr_StatusCnf>().v_EStatus, V3_ENoError);
  EXPECT_EQ(gv_MmsObjectStatus, 1u) << "the slide holds the text only";
  EXPECT_EQ(gs_MmsCurrentSlideInfo.slideDuration, 0u) << "a read reply's page is limitless";

  // Filled before the request returns: the controller's task is the more
  // urgent one.
  static u32 s_Duration;
  InMmi([] {
    gp_MmsEditPage->p_Page->s_PageEffect.v_Timing = 7;
    mms3_8SetCurrentSlideInfo(2);
    mms2_13MapiMmsctrEVGetCurrentSlideInfoReq();
    s_Duration = gs_MmsCurrentSlideInfo.slideDuration;
  });
  EXPECT_EQ(s_Duration, 7000u);
  EXPECT_EQ(gv_MmsObjectStatus, 1u);
  InMmi([] { mms3_1EditScreenStop(); });
  EXPECT_EQ(gp_MmsEditPage, nullptr);
}

// A retrieval added to the scheduler while the inbox list is on screen
// redraws the list through the screens' drawing: the notification's row
// shows the retrieving icon. Off screen only the request is cleared.
TEST_F(Transfer, AnAddedRetrievalRedrawsTheInboxOnScreen) {
  const MM_MESSAGE_ID id = Outbox(true);
  ASSERT_NE(id, 0xFFFFFFFFu);
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INBOX;
  InMmi([] {
    mms2_23MapiMmsctrMMListMessagesByParamReq(MMS_GENERAL_MESSAGE_HEADER_LIST, MMS_MSGBOX_INBOX);
    mms3_15SortingMessageHeaderList(MMS_MSGBOX_INBOX);
    mms1_24IconListMenuInit(gp_MmsMsgBoxList, 0, gv_SortingMessageHeaderNumber, 5, 1, 0, 1, 1, 0);
    mms1_25IconListMenuSetData(gp_MmsMsgBoxList, MMS_LIST_MSGBOX);
    mms1_35MsgBoxIconListMenuInitialize(gp_MmsMsgBoxList);
    mms1_26IconListMenuView(gp_MmsMsgBoxList, 7, 0);
  });
  ASSERT_EQ(gv_SortingMessageHeaderNumber, 1u);
  const t_MmsIconListMenu& l = *gp_MmsMsgBoxList;
  EXPECT_EQ(l.v_IconRow[0], mms1_00MmsIcon(ICON_MMS_INBOX_NOTI_UNREAD_NORMAL)->bitmap);
  const u16* pl_Screen = dsc0_ScreenBuffer(0);
  const std::vector<u16> vl_Before(pl_Screen, pl_Screen + 128 * 128);
  // The viewer's mark holds the run: the session stays waiting.
  gv_MmsMsgStatus = 0x2;
  static const u8 ka_States[] = {MCC_GETKEY_IN_MMS_S, MCC_GETKEY_MSGBOX_IN_MMS_S};
  for (const u8 vl_State : ka_States) {
    SCOPED_TRACE(int{vl_State});
    gs_look.s_me.v_State = vl_State;
    static MM_MESSAGE_ID s_Id;
    s_Id = id;
    InMmi([] {
      t_mmssm_AddRetrieveReq sl_Req{};
      sl_Req.v_MessageId = s_Id;
      sl_Req.v_MmsSmTrasmissionType = MMSSM_TR_RETRIEVE_MANUAL;
      sl_Req.v_MMIEventType = MMI_TM_GET_MSG;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMSSM),
                  MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ, sl_Req);
    });
    ASSERT_NE(mmssm2_14CheckSessionListWithMessageId(id), 0u);
    EXPECT_EQ(gv_MsgboxRealTimeUpdate, 0u);
    const bool vl_Shown = vl_State == MCC_GETKEY_MSGBOX_IN_MMS_S;
    EXPECT_EQ(l.v_IconRow[0], mms1_00MmsIcon(vl_Shown ? ICON_MMS_INBOX_RETRIVING : ICON_MMS_INBOX_NOTI_UNREAD_NORMAL)->bitmap);
    EXPECT_EQ(std::vector<u16>(pl_Screen, pl_Screen + 128 * 128) != vl_Before, vl_Shown);
    mmssm2_4SemClearSession(id);
  }
  gs_look.s_me.v_State = 0;
  gv_MmsMsgStatus = 0;
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INIT;
  mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
}

bool If(u16 vp_Code, u16 vp_Attrib3 = 0) {
  t_mcc m{};
  m.v_ctrl_code = MCC_IF;
  m.v_attrib1 = 21;
  m.v_attrib2 = vp_Code;
  m.v_attrib3 = vp_Attrib3;
  bool r = false;
  Transfer::InMmi([&] { r = mms0_4if(0, &m); });
  return r;
}

TEST_F(Transfer, BoxConditionsCountTheStoredMessages) {
  ASSERT_NE(Outbox(), 0xFFFFFFFFu);
  ASSERT_NE(Outbox(), 0xFFFFFFFFu);
  gv_MmsMsgBoxLocation = MMS_MSGBOX_OUTBOX;
  EXPECT_TRUE(If(33, 2));
  EXPECT_EQ(gv_SortingMessageHeaderNumber, 2u);
  gv_MmsMsgBoxLocation = MMS_MSGBOX_DRAFT;
  EXPECT_TRUE(If(33, 0));
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INIT;
  EXPECT_FALSE(If(33, 0)) << "no box shown";
  gv_MessageDeleteAll = 0x10 | 0x20;  // draft and my folder
  EXPECT_TRUE(If(35));
  gv_MessageDeleteAll |= 0x8;  // and the outbox
  EXPECT_FALSE(If(35));
  EXPECT_EQ(gs_NumberInMsgBox.v_NumberInOutbox, 2u);
  gv_MessageDeleteAll = 0;
  mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
}

TEST_F(Transfer, AHeaderIsFetchedAndWrittenBackThroughTheController) {
  const MM_MESSAGE_ID id = Outbox();
  ASSERT_NE(id, 0xFFFFFFFFu);
  InMmi([id] { mms2_21MapiMmsctrMMRetrieveMessageHeaderReq(id); });
  MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_MessageHeader;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->id, id);
  EXPECT_EQ(h->location, EMlOutbox);
  h->messageTypeHeader.mms.priority = 130;
  gs_MmsModifyMsgMMIEventHandle = {};
  gs_MmsModifyMsgMMIEventHandle.v_MessageId = id;
  g_Got.clear();
  InMmi([] { mms2_22MapiMmsctrMMModifyMessageParamsReq(&gs_MmsModifyMsgMMIEventHandle); });
  EXPECT_EQ(Of(mmsctr_Cnf(MAPI_MMSCTR_MM_MODIFY_MESSAGE_PARAMS_REQ)).size(), 1u) << "the completion came back";
  // Fetched again (the held header released first): the stored priority.
  InMmi([id] { mms2_21MapiMmsctrMMRetrieveMessageHeaderReq(id); });
  ASSERT_NE(gs_MmsContext.p_MM_MessageHeader, nullptr);
  EXPECT_EQ(gs_MmsContext.p_MM_MessageHeader->messageTypeHeader.mms.priority, 130);
  mms3_18FreeMessageHeader();
  EXPECT_EQ(gs_MmsContext.p_MM_MessageHeader, nullptr);
  // One field of the context's message, the header released after.
  gs_MmsContextEvent.v_MessageId = id;
  static u32 s_Value;
  static char s_Subject[41];
  InMmi([] { mms3_82GetChangedFieldOfMessage(MMS_HEADER_PRIORITY, &s_Value, s_Subject); });
  EXPECT_EQ(s_Value, 130u);
  InMmi([] { mms3_82GetChangedFieldOfMessage(MMS_HEADER_SUBJECT, &s_Value, s_Subject); });
  EXPECT_STREQ(s_Subject, "Hello");
  EXPECT_EQ(gs_MmsContext.p_MM_MessageHeader, nullptr);
}

TEST_F(Transfer, AFieldChangeIsWrittenBackOnlyWhenItChangesAValue) {
  const MM_MESSAGE_ID id = Outbox();
  ASSERT_NE(id, 0xFFFFFFFFu);
  gs_MmsContextEvent = {};
  gs_MmsContextEvent.v_MessageId = id;
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INBOX;
  gv_UnreadMessageNumber = 2;
  struct Step {
    u8 field;
    u32 value;
    bool written;
  };
  for (const Step st : {Step{MMS_HEADER_READ, 1, true}, Step{MMS_HEADER_READ, 1, false},
                        Step{MMS_HEADER_READ_REPORT, 1, true}, Step{MMS_HEADER_SENT_STATUS, ESsSentOk, true},
                        Step{MMS_HEADER_SENT_STATUS, ESsSendFailed, false}, Step{MMS_HEADER_SUBJECT, 1, false}}) {
    SCOPED_TRACE(testing::Message() << int{st.field} << "=" << st.value);
    g_Got.clear();
    static Step s_Step;
    s_Step = st;
    InMmi([] { mms3_24ChangeFieldOfMessage(s_Step.field, s_Step.value); });
    EXPECT_EQ(Of(mmsctr_Cnf(MAPI_MMSCTR_MM_MODIFY_MESSAGE_PARAMS_REQ)).size(), st.written ? 1u : 0u);
    if (st.written) {
      EXPECT_EQ(gs_MmsContextEvent.v_MMIEventType, MMI_MM_STORE_MSG_HDR);
    }
  }
  EXPECT_EQ(gv_UnreadMessageNumber, 1u) << "one message made read";
  InMmi([id] { mms2_21MapiMmsctrMMRetrieveMessageHeaderReq(id); });
  const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_MessageHeader;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->read, 1);
  EXPECT_EQ(h->messageTypeHeader.mms.readReport, 1);
  EXPECT_EQ(h->messageTypeHeader.mms.sentStatus, ESsSentOk);
  mms3_18FreeMessageHeader();
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INIT;
}

TEST_F(Transfer, HeapConditionsCountTheActiveSessionsAndTheControllerIsIdle) {
  EXPECT_TRUE(If(110, 1));
  EXPECT_TRUE(If(30, 0)) << "the engine's heap holds a transfer";
  EXPECT_GT(gv_TotalAvailableMemory, 71680u);
  EXPECT_GE(gv_TotalAvailableMemory, gv_LargestAvailableMemory);
  // Enough sessions for a preview of an empty message (20,480 bytes) too.
  const u32 vl_Sessions = (gv_TotalAvailableMemory - 20480) / 51200 + 1;
  for (u32 i = 0; i < vl_Sessions; ++i)
    ASSERT_TRUE(mmssm2_1SetSessionListStatus(500 + i, 1, MMSSM_TR_SEND, MMSSM_STATUS_SENDING, 9, 0, 0));
  EXPECT_TRUE(If(30, 1)) << vl_Sessions << " active sessions";
  EXPECT_TRUE(If(28, 1));
  for (u32 i = 0; i < vl_Sessions; ++i) mmssm2_4SemClearSession(500 + i);
  EXPECT_TRUE(If(28, 0));
}

}  // namespace
