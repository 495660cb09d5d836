// The MMS controller in its task with the engine, the device layer and
// the flash file system: its two states, the requests it answers and the
// ones it drops, a message stored through it, header fields, cancels.
#include <cstdio>
#include <cstring>

#include "evextract.h"
#include "evmgr.h"
#include "mms.h"
#include "mmshook.h"
#include "mmsvalid.h"
#include "mmsbox.h"
#include "mmsdaltest.h"
#include "mmsglobals.h"
#include "mmssm.h"

using namespace mmsdaltest;

namespace {
// The scheduler's answer for the session of a message, and its cancels.
t_MmsSmSessionList g_Session{0xFFFFFFFF, false, 0, 0, 0, 0, 0, 0, 0, false};
// Each entry holds sender, receiver and message id, in the order of the calls. SetUp empties it,
// so a test sees its own cancels alone.
std::vector<std::tuple<u8, u8, u32>> g_Cancels;
}  // namespace

// Answers in the scheduler's place from the single record g_Session: 1 and a copy of the record
// when the id matches, 0 with the entry untouched otherwise. A null entry asks just whether the
// session exists.
u8 mmssm2_2GetSessionListStatus(u32 vp_MessageId, t_MmsSmSessionList* pp_Entry) {
  if (vp_MessageId != g_Session.v_MessageId) return 0;
  if (pp_Entry != nullptr) *pp_Entry = g_Session;
  return 1;
}
// Nothing is cancelled here. The arguments are kept so that a test can check who asked whom for
// which message.
void mmssm2_43SemCancelSessionReq(u8 vp_Sender, u8 vp_Receiver, u32 vp_MessageId) {
  g_Cancels.emplace_back(vp_Sender, vp_Receiver, vp_MessageId);
}

namespace {

// Fixture that puts the controller into its task before each test and leaves it in its initial
// state. A test that needs the engine calls Start() itself; those that don't call it check what
// the initial state serves.
class Controller : public MmsTask {
 protected:
  void SetUp() override {
    MmsTask::SetUp();
    // The globals outlive a test, so the session is reset by hand. 0xFFFFFFFF serves as "no
    // session" here, so a test that wants a session has to set another id.
    g_Session.v_MessageId = 0xFFFFFFFF;
    g_Cancels.clear();
    // Starts from 0, so that the 1 read after the controller's start must have been set by that
    // start.
    mmsnet3_7UtilSetTransportProtocol(0);
    StartController();
  }
  void TearDown() override {
    // A blocking report raised anywhere in a test fails it, even if the test's own checks hold.
    // Non-blocking ones pass, since a dropped short request raises one on purpose. The reports are
    // read before the base class tears down.
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code;
    MmsTask::TearDown();
  }
  static void Start() {
    // Takes the controller from its initial state to idle, then forgets the messages this caused,
    // so later counts begin at zero. A failed ASSERT leaves just this helper; the calling test
    // runs on.
    Send(MAPI_MMSCTR_DAL_INIT_REQ, t_mmsctr_DummyReq{}, PROCESS_SMPB);
    ASSERT_EQ(State(), a_mmsctr_Idle);
    g_Got.clear();
  }
  // The engineering process, a recorder in its task.
  static void HostMat() {
    rtktest_HostFunction(PROCESS_MAT, Record);
    // The task number is captured by value because the spawned task still runs after this helper
    // has returned and its locals are gone.
    const u8 vl_Task = rtktest_TaskOf(PROCESS_MAT);
    ASSERT_EQ(rtktest_SpawnTask(vl_Task, 117, [vl_Task] { Rtk05_1RunProcess(rtktest_TaskDescriptor(vl_Task)); }),
              RTK_OK);
  }
  // Picks the recorded messages by receiver and not by operation, so an empty result means that
  // the MMI was told nothing at all, whatever went to other processes.
  static std::vector<Msg> ToMmi() {
    std::vector<Msg> v;
    for (const Msg& m : g_Got)
      if (m.to == PROCESS_MMI) v.push_back(m);
    return v;
  }
  // Expects exactly one message of this operation since g_Got was last cleared. With none it
  // returns V3_ELastErrorCode, so the caller's comparison has a value to work on and no empty
  // vector is read. Callers that repeat a request have to clear g_Got in between.
  static V3_ESTATUS StatusOf(t_OperationType op) {
    const std::vector<Msg> v = Of(op);
    EXPECT_EQ(v.size(), 1u) << std::hex << op;
    return v.empty() ? V3_ELastErrorCode : v.back().As<t_mmsctr_StatusCnf>().v_EStatus;
  }
};

// Start() is left out on purpose: everything here happens before the engine runs.
TEST_F(Controller, InitialStateServesOnlyStartDeleteTerminateAndRelease) {
  EXPECT_EQ(State(), a_mmsctr_Init);
  Send(MAPI_MMSCTR_EDIT_SAVE_REQ);
  // A request for the store, which needs the started engine. In the initial state it is dropped
  // without even an error answer.
  Send(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ, t_mmsctr_MessageIdReq{{}, 1});
  EXPECT_TRUE(g_Got.empty());
  // Terminate before the start: confirmed, nothing stopped, still initial.
  Send(MAPI_MMSCTR_TERMINATE_REQ);
  EXPECT_EQ(StatusOf(mmsctr_Cnf(MAPI_MMSCTR_TERMINATE_REQ)), V3_ENoError);
  // Terminate also tells the network process that the transaction has ended, even though no engine
  // was running.
  ASSERT_EQ(Of(MMSNET_TXN_ENDED_REQ).size(), 1u);
  EXPECT_EQ(Of(MMSNET_TXN_ENDED_REQ)[0].to, PROCESS_MMSNET);
  EXPECT_EQ(State(), a_mmsctr_Init);
  // The factory test's deletion of the message boxes works before the start.
  Put(DIR_MMS_INBOX, "4", "x");
  // Two message boxes and the image directory get a file each. The deletion has to empty the first
  // two and leave the image alone.
  Put(DIR_MMS_TEMPLATE, "5", "y");
  Put(DIR_MMS_MMSIMAGE, "keep.gif", "z");
  HostMat();
  // Sent in the name of the engineering process, because the answer goes back to the sender;
  // HostMat has to run first so that this answer is recorded.
  Send(MMSDAL_DELETE_ALL_MSGBOX_REQ, t_mmsctr_DummyReq{}, PROCESS_MAT);
  EXPECT_EQ(File(DIR_MMS_INBOX, "4"), "<none>");
  EXPECT_EQ(File(DIR_MMS_TEMPLATE, "5"), "<none>");
  EXPECT_EQ(File(DIR_MMS_MMSIMAGE, "keep.gif"), "z");
  // The sender learns the outcome.
  ASSERT_EQ(Of(MMSDAL_DELETE_ALL_MSGBOX_REQ + 1).size(), 1u);
  EXPECT_EQ(Of(MMSDAL_DELETE_ALL_MSGBOX_REQ + 1)[0].to, PROCESS_MAT);
  EXPECT_EQ(Of(MMSDAL_DELETE_ALL_MSGBOX_REQ + 1)[0].As<t_mms_delete_all_msgbox_cnf>().v_EStatus, V3_ENoError);
  // The outcome is told by the operation itself: request + 1 for success, request + 2 for failure,
  // both with the same body type. Just one of them may arrive.
  EXPECT_TRUE(Of(MMSDAL_DELETE_ALL_MSGBOX_REQ + 2).empty());
}

// The counterpart of the successful deletion: the same request with the volume shut down has to
// produce request + 2 and no request + 1.
TEST_F(Controller, MessageBoxDeletionReportsAFailure) {
  Put(DIR_MMS_INBOX, "4", "x");
  HostMat();
  ffsr_Shutdown();  // the volume is gone
  Send(MMSDAL_DELETE_ALL_MSGBOX_REQ, t_mmsctr_DummyReq{}, PROCESS_MAT);
  EXPECT_TRUE(Of(MMSDAL_DELETE_ALL_MSGBOX_REQ + 1).empty());
  ASSERT_EQ(Of(MMSDAL_DELETE_ALL_MSGBOX_REQ + 2).size(), 1u);
  EXPECT_EQ(Of(MMSDAL_DELETE_ALL_MSGBOX_REQ + 2)[0].to, PROCESS_MAT);
  EXPECT_NE(Of(MMSDAL_DELETE_ALL_MSGBOX_REQ + 2)[0].As<t_mms_delete_all_msgbox_cnf>().v_EStatus, V3_ENoError);
  // The volume was shut down above, so it is booted again before the test ends.
  ASSERT_TRUE(ffsr_Boot());
}

TEST_F(Controller, StartTellsTheMmiAndTerminateStopsTheEngine) {
  Send(MAPI_MMSCTR_DAL_INIT_REQ, t_mmsctr_DummyReq{}, PROCESS_SMPB);
  // The controller uses the operation of the start request again for its own message to the MMI.
  // Sender and receiver tell the two apart.
  ASSERT_EQ(Of(MAPI_MMSCTR_DAL_INIT_REQ).size(), 1u);
  EXPECT_EQ(Of(MAPI_MMSCTR_DAL_INIT_REQ)[0].from, PROCESS_MMS);
  EXPECT_EQ(Of(MAPI_MMSCTR_DAL_INIT_REQ)[0].to, PROCESS_MMI);
  EXPECT_EQ(State(), a_mmsctr_Idle);
  // SetUp had put 0 here, so the start itself selected this protocol.
  EXPECT_EQ(mmsnet3_6UtilGetTransportProtocol(), 1) << "HTTP";
  // The start also points the engine's heap at the client's array.
  EXPECT_EQ(vp_HeapBase, ga_MmsClientHeap);
  g_Got.clear();
  Send(MAPI_MMSCTR_TERMINATE_REQ);
  EXPECT_EQ(StatusOf(mmsctr_Cnf(MAPI_MMSCTR_TERMINATE_REQ)), V3_ENoError);
  EXPECT_EQ(Of(MMSNET_TXN_ENDED_REQ).size(), 1u);
  EXPECT_EQ(State(), a_mmsctr_Init);
  // The engine is stopped: a store request is no longer served.
  g_Got.clear();
  // The request has a proper body, so its silence comes from the state and not from a short
  // message.
  Send(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ, t_mmsctr_MessageIdReq{{}, 1});
  EXPECT_TRUE(g_Got.empty());
  // And it starts again.
  Start();
}

TEST_F(Controller, SilentRequestsAnswerNothing) {
  Start();
  // None of these is given a body, and none may produce an answer to the MMI in the idle state.
  for (t_OperationType op : {MAPI_MMSCTR_EDIT_SEND_REQ, MAPI_MMSCTR_GET_MESSAGE_REQ, MAPI_MMSCTR_GET_TEMPLATES_REQ,
                             MAPI_MMSCTR_SET_TEMPLATES_REQ, MAPI_MMSCTR_ADD_TEMPLATES_REQ,
                             MAPI_MMSCTR_DELETE_TEMPLATES_REQ, MAPI_MMSCTR_CHECK_EDITOR_VIEWER_REQ,
                             MAPI_MMSCTR_CHECK_PLAY_VIEWER_REQ})
    Send(op);
  // Static, because the message carries its address and not a copy: the controller reads it from
  // another task. The events and output records in the tests below are static for the same reason.
  static t_MMIEventStruct event{};
  // The object manager requests send no confirmation; their outcome shows in gv_MmsApiErrStatus
  // alone. It is cleared first so that an older error is not read as the result.
  mms3_117SetMmsApiErrStatus(0);
  Send(MAPI_MMSCTR_OM_STORE_OBJECT_REQ, t_mmsctr_OmStoreReq{{}, &event, nullptr, nullptr});
  EXPECT_EQ(gv_MmsApiErrStatus, V3_ENoError);
  // No object was stored, so there is no object 3 to delete.
  Send(MAPI_MMSCTR_OM_DELETE_OBJECT_REQ, t_mmsctr_OmDeleteReq{{}, &event, 3});
  EXPECT_EQ(gv_MmsApiErrStatus, V3_EObjectNotFound);
  EXPECT_TRUE(ToMmi().empty());
  // A body too short for its request is dropped with a report.
  Send(MAPI_MMSCTR_OM_DELETE_OBJECT_REQ, t_mmsctr_DummyReq{});
  EXPECT_TRUE(ToMmi().empty());
  // The low byte of the operation is ORed into the report code, so the report names the request
  // that was too short.
  EXPECT_TRUE(HasGd(MMSCTR_GD_SHORT | (MAPI_MMSCTR_OM_DELETE_OBJECT_REQ & 0xFF), DIN_GD_NON_BLOCKING));
  // The MMS process's twin drops everything.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMSPCI), MAPI_MMSCTR_EDIT_SAVE_REQ);
  // This message went straight to the kernel and not through Send, so the test lets the tasks run
  // itself before it checks for silence.
  rtktest_RunFor(10'000'000);
  EXPECT_TRUE(ToMmi().empty());
}

// A play is confirmed by the engine's answer to the play request (and a
// preview by its post): its first sound the melody driver cannot play is told
// to the MMI once; the engine's exit ends the play.
TEST_F(Controller, AConfirmedPlayTellsTheMmiOfItsFirstUnplayableSoundOnce) {
  Start();
  // The MIDI header contains zero bytes, so its length of 8 is given explicitly; without it the
  // string would end after "MThd".
  const std::string amr = "#!AMR\n-frames-", midi = std::string("MThd\0\0\0\6", 8);
  auto play = [](const std::string& data, Q7_E_OBJECT_TYPE type) {
    // Called directly, as the engine would call the device layer. The run that follows gives a
    // notice time to reach the recorder.
    DeviceMMSPlayMelody(type, reinterpret_cast<const MByte*>(data.data()), MDword(data.size()), nullptr);
    rtktest_RunFor(10'000'000);
  };
  // Counts since g_Got was last cleared, so the expected numbers are running totals over several
  // plays.
  auto told = [] { return Of(MAPI_MMSDAL_NOTSUPPORT_SOUNDFILE_IND).size(); };
  // Set by hand, so that the first play is certain to come without a confirmation.
  gv_MmsPlayMessageConfirmed = 0;
  play(amr, EMtMimeAmr);
  EXPECT_EQ(told(), 0u) << "no play confirmed";
  static t_MMIEventStruct request{};
  // The event type in the record decides which request the handler answers: with MMI_EV_PLAY_MSG a
  // finished operation becomes the play request's confirmation.
  request.v_MMIEventType = MMI_EV_PLAY_MSG;
  mmsctr8_50MMIEventHandler(V3_EBNX_FileOpDone, 0, 0, &request.s_EventHandle);
  rtktest_RunFor(10'000'000);
  EXPECT_EQ(Of(mmsctr_Cnf(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ)).size(), 1u);
  // From here one unplayable sound may be told. The AMR played before the confirmation was not
  // counted.
  EXPECT_EQ(gv_MmsPlayMessageConfirmed, 1);
  play(midi, EMtMimeMidi);
  // A playable sound must not use up the one notice: the AMR that follows is still told.
  EXPECT_EQ(told(), 0u) << "MIDI is played";
  play(amr, EMtMimeAmr);
  play(amr, EMtMimeAmr);
  // Two AMR sounds after one confirmation give one message: 0 before, 1 after the first, still 1
  // after the second.
  EXPECT_EQ(told(), 1u) << "once per play";
  // A failed play confirms nothing.
  g_Got.clear();
  mmsctr8_50MMIEventHandler(V3_EBNX_OpError, 0, 0, &request.s_EventHandle);
  // The handler is given the same record as for the successful play; the event id alone makes the
  // difference.
  EXPECT_EQ(gv_MmsPlayMessageConfirmed, 0);
  // A preview confirms; the exit clears.
  Send(MAPI_MMSCTR_DAL_POST_MSG, t_mmsctr_DalPostMsg{{}, V3_EBNX_Preview, 0, 0, nullptr});
  // The preview arrives as a posted message, unlike the play's answer above, which was a direct
  // call of the handler.
  EXPECT_EQ(gv_MmsPlayMessageConfirmed, 1);
  Send(MAPI_MMSCTR_DAL_POST_MSG, t_mmsctr_DalPostMsg{{}, V3_EBNX_Exit, 0, 0, nullptr});
  EXPECT_EQ(gv_MmsPlayMessageConfirmed, 0);
  play(amr, EMtMimeAmr);
  // g_Got was cleared before the failed play, so 0 means that the AMR after the exit produced no
  // notice.
  EXPECT_EQ(told(), 0u);
}

// The play request goes to the viewer: a refused call is answered at once as
// an error with the status as parameter; the end of a play or preview
// redraws the title bar for the end.
TEST_F(Controller, APlayRequestReachesTheViewerAndItsEndRedrawsTheTitle) {
  Start();
  static t_MMIEventStruct play{};
  play.v_MMIEventType = MMI_EV_PLAY_MSG;
  play.v_InMessageId = 4711;  // not in the store
  // Asked twice because a viewer left occupied by the first refusal would answer the second with
  // V3_EClientBusy.
  for (int attempt = 0; attempt < 2; ++attempt) {
    g_Got.clear();
    Send(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ, t_mmsctr_HandleReq{{}, &play});
    const std::vector<Msg> v = Of(mmsctr_Cnf(MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ));
    ASSERT_EQ(v.size(), 1u) << attempt;
    const auto cnf = v[0].As<t_mmsctr_EventCnf>();
    EXPECT_EQ(cnf.v_EventId, V3_EBNX_OpError);
    EXPECT_EQ(cnf.v_EventType, 0);
    // For V3_EBNX_OpError the parameter holds the status of the refused call. For a finished store
    // operation the same field holds a message id.
    EXPECT_NE(cnf.v_MessageParam, 0u);
    EXPECT_NE(cnf.v_MessageParam, u32(V3_EClientBusy)) << "a refused play leaves the viewer free";
    // The answer returns the address of the handle inside the caller's record, by which the MMI
    // can find the request it belongs to.
    EXPECT_EQ(cnf.p_EvtHandle, &play.s_EventHandle);
    EXPECT_EQ(v[0].to, PROCESS_MMI);
  }
  for (V3_EVENT_ID end : {V3_EBNX_PlayComplete, V3_EBNX_PreviewComplete}) {
    // Just the granted bit is set, so the full title bit checked below must have been added by the
    // handler.
    gv_MmsDisplayStatus = MMSDAL_DISPLAY_GRANTED;
    gv_MmsMelodyIsPlaying = true;
    mmsctr8_50MMIEventHandler(end, 0, 0, &play.s_EventHandle);
    // Tests the one bit, because the display status holds further bits, such as the granted one
    // set above.
    EXPECT_NE(gv_MmsDisplayStatus & MMSDAL_DISPLAY_FULL_TITLE, 0) << end;
    EXPECT_FALSE(gv_MmsMelodyIsPlaying) << end;
  }
  // The display status is a global, so the bits set here are taken back for the code that runs
  // next.
  gv_MmsDisplayStatus = 0;
}

// The editor's and viewer's document requests reach the engine: the
// editor is created once (a second is busy) with the object manager opened
// until the editor's end; a document to forward that cannot be opened is
// answered at once; the slide information needs both records; the
// engine's start and stop answer their status.
TEST_F(Controller, EditorAndViewerDocumentRequestsReachTheEngine) {
  Start();
  Send(MAPI_MMSCTR_EV_INITIALISE_REQ, t_mmsctr_DummyReq{});
  EXPECT_EQ(StatusOf(mmsctr_Cnf(MAPI_MMSCTR_EV_INITIALISE_REQ)), V3_ENoError);
  g_Got.clear();
  Send(MAPI_MMSCTR_EV_UNINITIALISE_REQ, t_mmsctr_DummyReq{});
  EXPECT_EQ(StatusOf(mmsctr_Cnf(MAPI_MMSCTR_EV_UNINITIALISE_REQ)), V3_ENoError);

  static t_MMIEventStruct create{};
  create.v_MMIEventType = MMI_EV_CREATE_MSG;
  create.v_MessageType = EMtMmsSmil;
  create.v_MessageId = 0xFFFFFFFF;
  // The same request is sent twice with one record: the first creates the editor, the second finds
  // it in use and is refused.
  for (V3_ESTATUS want : {V3_ENoError, V3_EClientBusy}) {
    g_Got.clear();
    Send(MAPI_MMSCTR_EV_CREATE_DOC_REQ, t_mmsctr_HandleReq{{}, &create});
    EXPECT_EQ(StatusOf(mmsctr_Cnf(MAPI_MMSCTR_EV_CREATE_DOC_REQ)), want);
  }
  // The refused second request must not have closed the object manager that the first one opened.
  EXPECT_TRUE(gv_MmsctrOmOpened);
  // The controller writes its own handler into the caller's record, so the engine's later events
  // for this document come back to the controller.
  EXPECT_EQ(create.s_EventHandle.handler, mmsctr8_50MMIEventHandler);
  // The slide information of the new document; without a record to fill, a
  // bad argument.
  static EV_S_SLIDE_INFO info{};
  static MDword objects = 0xFFFF;
  g_Got.clear();
  Send(MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ, t_mmsctr_SlideInfoReq{{}, &info, &objects});
  const V3_ESTATUS vl_Info = StatusOf(mmsctr_Cnf(MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ));
  // The exact status is left open. What counts is that the request got as far as the engine and
  // found an editor there.
  EXPECT_NE(vl_Info, V3_EEditorUninitialised) << "the editor exists";
  g_Got.clear();
  // The slide record is given but the object count is null; one missing pointer is enough for
  // V3_EBadArgument.
  Send(MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ, t_mmsctr_SlideInfoReq{{}, &info, nullptr});
  EXPECT_EQ(StatusOf(mmsctr_Cnf(MAPI_MMSCTR_EV_GET_CURRENT_SLIDE_INFO_REQ)), V3_EBadArgument);
  // The editor's exit ends it and closes the object manager.
  Send(MAPI_MMSCTR_DAL_POST_MSG, t_mmsctr_DalPostMsg{{}, V3_EBNX_Exit, 0, 0, nullptr});
  rtktest_RunFor(50'000'000);
  EXPECT_FALSE(gv_MmsctrOmOpened);

  // A message to forward that is not in the store.
  static t_MMIEventStruct open{};
  open.v_MMIEventType = MMI_EV_OPEN_MSG;
  open.v_InMessageId = 4711;
  open.v_OutMessageId = 0xFFFFFFFF;
  g_Got.clear();
  Send(MAPI_MMSCTR_EV_OPEN_DOC_REQ, t_mmsctr_HandleReq{{}, &open});
  // The engine's work goes on after Send, so the tasks get further time before the single answer
  // is counted.
  rtktest_RunFor(50'000'000);
  const std::vector<Msg> v = Of(mmsctr_Cnf(MAPI_MMSCTR_EV_OPEN_DOC_REQ));
  ASSERT_EQ(v.size(), 1u);
  const auto cnf = v[0].As<t_mmsctr_EventCnf>();
  // The failure comes as an event confirmation with the caller's handle, not as a plain status
  // confirmation like the one for creating a document.
  EXPECT_EQ(cnf.v_EventId, V3_EBNX_OpError);
  EXPECT_EQ(cnf.p_EvtHandle, &open.s_EventHandle);
  EXPECT_EQ(v[0].to, PROCESS_MMI);
}

TEST_F(Controller, AMessageStoredThroughTheControllerAndItsHeaderFields) {
  Start();
  static MM_S_MESSAGE_HEADER* header = nullptr;
  // The header is built inside a task with the MMS allocator and carries its own free function.
  // After the request it is no longer the test's: the test neither uses nor frees it again.
  InTask([] {
    header = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
    header->memHdr.freeFunc = MM_FreeMessageHeader;
    header->type = EMtMms;
    header->location = EMlDraft;
    header->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2008, 2, 25, 10, 0, 0};
    header->messageTypeHeader.mms.pSubject = GetUcs2String("hello");
  });
  ASSERT_NE(header, nullptr);
  static t_MMIEventStruct event{};
  // The handler chooses the confirmation by this type, so it has to match the request; further
  // down it is changed before the commit for the same reason.
  event.v_MMIEventType = MMI_MM_CREATE_MSG;
  Send(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, t_mmsctr_HeaderHandleReq{{}, &event, header});
  const std::vector<Msg> created = Of(mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ));
  ASSERT_EQ(created.size(), 1u);
  const auto cnf = created[0].As<t_mmsctr_EventCnf>();
  EXPECT_EQ(cnf.v_EventId, V3_EBNX_FileOpDone);
  EXPECT_EQ(cnf.p_EvtHandle, &event.s_EventHandle);
  EXPECT_EQ(cnf.v_EStatus, V3_ENoError);
  // After a finished store operation the parameter holds the id of the new message. All later
  // requests of this test use it.
  const MM_MESSAGE_ID id = cnf.v_MessageParam;
  // The index went to flash, its backup with it.
  const std::string index = File(DIR_MMS_INBOX, "1");
  EXPECT_NE(index, "<none>");
  // The backup must equal the index byte for byte, not merely exist.
  EXPECT_EQ(File(DIR_MMS, "1.bak"), index);

  g_Got.clear();
  static MSafeString subject{};
  static u32 argument = 0xAAAA;
  Send(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ,
       t_mmsctr_GetHeaderFieldReq{{}, MMS_HEADER_SUBJECT, id, nullptr, nullptr, &subject, &argument, nullptr});
  auto field = Of(mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ)).at(0).As<t_mmsctr_GetHeaderFieldCnf>();
  EXPECT_EQ(field.v_EStatus, V3_ENoError);
  EXPECT_EQ(field.v_HeaderField, MMS_HEADER_SUBJECT);
  EXPECT_EQ(field.v_MessageId, id);
  EXPECT_EQ(field.v_Argument, 0xAAAAu) << "the argument is copied whatever the field";
  EXPECT_EQ(Narrow(subject.pString), "hello");
  // The engine allocated the text, so it is released through the string's own free function,
  // inside a task.
  InTask([] { subject.memHeader.freeFunc(&subject); });

  // The expected status of a read and of a write for each field. The sent status cannot be read
  // before it was written but can be set; the end marker and 200, which lies outside the known
  // fields, are refused both ways.
  struct Case {
    t_MmsHeaderField field;
    V3_ESTATUS get, set;
  } const cases[] = {
      {MMS_HEADER_SENT_STATUS, V3_EHeaderNotFound, V3_ENoError},
      {MMS_HEADER_RETRIEVED, V3_ENoError, V3_ENoError},
      {MMS_HEADER_END, V3_EHeaderNotFound, V3_EHeaderNotFound},
      {static_cast<t_MmsHeaderField>(200), V3_EHeaderNotFound, V3_EHeaderNotFound},
  };
  for (const Case& c : cases) {
    g_Got.clear();
    Send(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ,
         t_mmsctr_GetHeaderFieldReq{{}, c.field, id, nullptr, nullptr, nullptr, &argument, nullptr});
    EXPECT_EQ(Of(mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ)).at(0).As<t_mmsctr_GetHeaderFieldCnf>().v_EStatus,
              c.get)
        << int(c.field);
    // A header field is set under an open update. The rounds do not commit; the update is still
    // open for the flag written after the loop.
    Send(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ, t_mmsctr_MessageIdReq{{}, id});
    Send(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ,
         t_mmsctr_SetHeaderFieldReq{{}, c.field, id, 0, 0, nullptr, 1, nullptr});
    EXPECT_EQ(StatusOf(mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ)), c.set) << int(c.field);
  }
  // A flag set under an update and committed reads back.
  g_Got.clear();
  Send(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ, t_mmsctr_SetHeaderFieldReq{{}, MMS_HEADER_READ, id, 0, 0, nullptr, 1, nullptr});
  EXPECT_EQ(StatusOf(mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ)), V3_ENoError);
  event.v_MMIEventType = MMI_MM_COMMIT_UPDATE_MSG;
  event.v_MessageId = id;
  Send(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ, t_mmsctr_HandleReq{{}, &event});
  ASSERT_EQ(Of(mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ)).size(), 1u);
  g_Got.clear();
  // Zeroed first, so the 1 checked below must have come from the store.
  argument = 0;
  Send(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ,
       t_mmsctr_GetHeaderFieldReq{{}, MMS_HEADER_READ, id, nullptr, nullptr, nullptr, &argument, nullptr});
  field = Of(mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ)).at(0).As<t_mmsctr_GetHeaderFieldCnf>();
  EXPECT_EQ(field.v_EStatus, V3_ENoError);
  EXPECT_EQ(field.v_Argument, 1u);
  // The commit writes the index again, and the backup has to follow it.
  EXPECT_EQ(File(DIR_MMS, "1.bak"), File(DIR_MMS_INBOX, "1"));
}

// The extractable list and an item's data answer the engine's status: with
// no message shown, or without a record to fill, nothing is written.
TEST_F(Controller, ExtractableRequestsAnswerTheEnginesStatus) {
  Start();
  static EV_S_EXTRACTABLE_IN_MESSAGE list{};
  static EV_S_OBJECT_INFO info{};
  static PP_S_OBJECT_DATA* data = nullptr;
  // A marker value: if it is still 7 at the end, none of the refused requests wrote to the list.
  list.NumOfAttachments = 7;
  struct Case {
    u32 range;
    EV_S_EXTRACTABLE_IN_MESSAGE* out;
    V3_ESTATUS want;
  };
  // With no editor or viewer open, the two valid ranges report that state, while range 2 is a bad
  // argument. So the range is checked before the state.
  for (const Case& c : {Case{EAllMessage, &list, V3_EEditorUninitialised}, Case{ECurrentPage, &list, V3_EEditorUninitialised},
                        Case{2, &list, V3_EBadArgument}}) {
    g_Got.clear();
    Send(MAPI_MMSCTR_EV_GET_EXTRACTABLE_LIST_REQ, t_mmsctr_GetExtractableListReq{{}, c.range, c.out});
    EXPECT_EQ(StatusOf(mmsctr_Cnf(MAPI_MMSCTR_EV_GET_EXTRACTABLE_LIST_REQ)), c.want) << c.range;
  }
  EXPECT_EQ(list.NumOfAttachments, 7u);
  // Again the argument comes first: a null output gives V3_EBadArgument although there is no open
  // message either.
  for (PP_S_OBJECT_DATA** out : {&data, static_cast<PP_S_OBJECT_DATA**>(nullptr)}) {
    g_Got.clear();
    Send(MAPI_MMSCTR_EV_READ_EXTRACTABLE_ITEM_REQ, t_mmsctr_ReadExtractableItemReq{{}, &info, out});
    EXPECT_EQ(StatusOf(mmsctr_Cnf(MAPI_MMSCTR_EV_READ_EXTRACTABLE_ITEM_REQ)),
              out != nullptr ? V3_EEditorUninitialised : V3_EBadArgument);
  }
  EXPECT_EQ(data, nullptr);
}

// The MMS module's header writes of the message being edited, through the
// controller into the store: subject cut at 40 bytes, the own number, the
// recipients of each type joined by ",", the names of all.
TEST_F(Controller, ModuleWritesTheEditedMessagesHeader) {
  Start();
  static MM_S_MESSAGE_HEADER* header = nullptr;
  InTask([] {
    header = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
    header->memHdr.freeFunc = MM_FreeMessageHeader;
    header->type = EMtMms;
    header->location = EMlDraft;
  });
  static t_MMIEventStruct event{};
  event.v_MMIEventType = MMI_MM_CREATE_MSG;
  Send(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, t_mmsctr_HeaderHandleReq{{}, &event, header});
  // at(0) throws when no confirmation came, so the test cannot go on with an invented id.
  const MM_MESSAGE_ID id = Of(mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ)).at(0).As<t_mmsctr_EventCnf>().v_MessageParam;

  static t_MmsEditBasePage page{};
  page.s_Subject.v_IsStored = true;
  // 3 letters, 2 bytes for the accented one, 1 space and 34 digits make 40 bytes but 39
  // characters. The text sits exactly on the limit and must arrive uncut.
  std::snprintf(page.s_Subject.a_Title, sizeof page.s_Subject.a_Title, "%s",
                "caf\xc3\xa9 0123456789012345678901234567890123");  // 40 bytes, whole
  // The module reads the edited message from these globals and takes no parameters for it, so
  // page, sender, recipients and message id are all set up before its functions run.
  gp_MmsEditPage = &page;
  gs_FromData = {true, 6, "+4477"};
  // The stored length stays 6 while the text now has 7 characters, so the header must receive
  // "+44771". This shows that the length counts and not the terminating zero.
  std::strcpy(gs_FromData.a_From, "+447712");
  gs_Recipients = {};
  // Type 1 is To and type 2 is Cc. The Cc entry stands between the two To entries, so a result in
  // slot order would differ from one grouped by type.
  const struct {
    u8 type;
    const char* address;
    const char* name;
  } recipients[] = {{1, "+4412345678", "Ann"}, {2, "x@y.org", ""}, {1, "a@b.org", "Bob"}};
  for (u8 k = 0; k < 3; ++k) {
    gs_Recipients.v_IsStored[k] = true;
    gs_Recipients.v_RecipientsAddressType[k] = recipients[k].type;
    std::strcpy(gs_Recipients.s_RecipientsAddress[k], recipients[k].address);
    std::strcpy(gs_Recipients.s_RecipientsName[k], recipients[k].name);
  }
  gs_MmsContextEvent.v_MessageId = id;
  Send(MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ, t_mmsctr_MessageIdReq{{}, id});
  g_Got.clear();
  // Less urgent than the controller, as the MMI is on the handset.
  ASSERT_EQ(rtktest_SpawnTask(30, 100, [id] {
              mms3_41SetHeaderFieldSubject();
              mms3_42SetHeaderFieldFrom();
              mms3_43SetHeaderFieldTo();
              mms3_44SetHeaderFieldCc();
              mms3_48SetHeaderFieldBcc();  // none stored: nothing sent
              mms3_229FlashMsgRecipientNameToFS(id);
            }),
            RTK_OK);
  rtktest_RunFor(100'000'000);
  const std::vector<Msg> set = Of(mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ));
  // Subject, sender, To, Cc and the names make five; the Bcc call finds no recipient and sends
  // nothing.
  ASSERT_EQ(set.size(), 5u);
  for (const Msg& m : set) EXPECT_EQ(m.As<t_mmsctr_StatusCnf>().v_EStatus, V3_ENoError);
  event.v_MMIEventType = MMI_MM_COMMIT_UPDATE_MSG;
  event.v_MessageId = id;
  Send(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ, t_mmsctr_HandleReq{{}, &event});

  // To takes slots 0 and 2, Cc slot 1. The names follow the same grouping: "Ann", "Bob" and an
  // empty one joined by commas give "Ann,Bob,", where slot order would give "Ann,,Bob".
  struct Want {
    t_MmsHeaderField field;
    std::string text;
  } const wants[] = {
      {MMS_HEADER_SUBJECT, "caf? 0123456789012345678901234567890123"},  // shown narrow
      {MMS_HEADER_FROM, "+44771"},
      {MMS_HEADER_TO, "+4412345678,a@b.org"},
      {MMS_HEADER_CC, "x@y.org"},
      {MMS_HEADER_PHONEBOOK_NAME, "Ann,Bob,"},  // To, then Cc (an empty name)
  };
  for (const Want& w : wants) {
    static MSafeString got{};
    g_Got.clear();
    Send(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ,
         t_mmsctr_GetHeaderFieldReq{{}, w.field, id, nullptr, nullptr, &got, nullptr, nullptr});
    // Stops the test here, because Narrow would otherwise be handed a null string.
    ASSERT_NE(got.pString, nullptr) << int(w.field);
    EXPECT_EQ(Narrow(got.pString), w.text) << int(w.field);
    if (w.field == MMS_HEADER_SUBJECT) {
      // The bytes C3 A9 carry the bits 00011 and 101001, together 0xE9. One 16-bit character at
      // index 3 proves that the subject was converted and not copied byte by byte.
      EXPECT_EQ(got.pString[3], 0xE9u);  // from two UTF-8 bytes
    }
    InTask([] { got.memHeader.freeFunc(&got); });
  }

  // The whole update in one call, committed with the sending record; then
  // one slot's name alone.
  page.s_Subject.a_Title[3] = 0;  // "caf"
  // Cleared so that the commit type found in it afterwards must have been set by
  // mms3_40SetHeaderField itself.
  gs_MmsContextEvent.v_MMIEventType = MMI_NO_MSG;
  g_Got.clear();
  ASSERT_EQ(rtktest_SpawnTask(30, 100, [] { mms3_40SetHeaderField(); }), RTK_OK);
  rtktest_RunFor(100'000'000);
  // One fewer than above: the whole update does not write the sender's number.
  EXPECT_EQ(Of(mmsctr_Cnf(MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ)).size(), 4u);  // subject, To, Cc, names
  const std::vector<Msg> commit = Of(mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ));
  ASSERT_EQ(commit.size(), 1u);
  // The commit is sent with a record of its own, so its confirmation carries that record's handle
  // and not the one of gs_MmsContextEvent.
  EXPECT_EQ(commit[0].As<t_mmsctr_EventCnf>().p_EvtHandle, &gs_MmsCommitUpdateMMIEventHandleForSending.s_EventHandle);
  EXPECT_EQ(gs_MmsContextEvent.v_MMIEventType, MMI_MM_COMMIT_UPDATE_MSG);
  // Slot 2 is the second To recipient, "Bob". His name replaces the whole list "Ann,Bob," stored
  // before.
  ASSERT_EQ(rtktest_SpawnTask(30, 100, [id] { mms3_228FlashRecipientNameListToFS(id, 2); }), RTK_OK);
  rtktest_RunFor(100'000'000);
  for (const Want& w : {Want{MMS_HEADER_SUBJECT, "caf"}, Want{MMS_HEADER_PHONEBOOK_NAME, "Bob"}}) {
    static MSafeString got{};
    g_Got.clear();
    Send(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ,
         t_mmsctr_GetHeaderFieldReq{{}, w.field, id, nullptr, nullptr, &got, nullptr, nullptr});
    ASSERT_NE(got.pString, nullptr) << int(w.field);
    EXPECT_EQ(Narrow(got.pString), w.text) << int(w.field);
    InTask([] { got.memHeader.freeFunc(&got); });
  }
  // The page and the recipients are globals that a later test would otherwise find still filled.
  gp_MmsEditPage = nullptr;
  gs_FromData = {};
  gs_Recipients = {};
}

TEST_F(Controller, CancelOfAnUnknownTransactionStillCancelsAWaitingSession) {
  Start();
  // The status decides whether the scheduler is asked to cancel: a waiting or pending session is
  // cancelled once, one already being sent is left alone.
  const struct {
    t_OperationType op;
    u8 status;
    size_t cancels;
  } cases[] = {
      {MAPI_MMSCTR_TM_SEND_MESSAGE_CANCEL_REQ, MMSSM_STATUS_WAITING, 1},
      {MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ, MMSSM_STATUS_PENDING, 1},
      {MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ, 1 /* sending */, 0},
  };
  for (const auto& c : cases) {
    g_Got.clear();
    g_Cancels.clear();
    // The session is made known to the lookup under the id that is about to be cancelled, while
    // the engine has no transaction for it.
    g_Session.v_MessageId = 0x1234;
    g_Session.v_MmsSmStatusType = c.status;
    Send(c.op, t_mmsctr_MessageIdReq{{}, 0x1234});
    // The answer is the same in all three cases, so the sender of the request does not learn from
    // it whether a waiting session was cancelled.
    EXPECT_EQ(StatusOf(mmsctr_Cnf(c.op)), V3_EInvalidMsgId);
    ASSERT_EQ(g_Cancels.size(), c.cancels);
    if (c.cancels != 0) {
      EXPECT_EQ(g_Cancels[0], std::make_tuple(u8{PROCESS_MMS}, u8{PROCESS_MMSSM}, u32{0x1234}));
    }
  }
}

TEST_F(Controller, TheReleaseIndicationFreesOnlyAGeneralWait) {
  // With a general wait and 2 pending, one unit is produced and 1 stays pending. Without a general
  // wait, count and semaphore stay as they are. With a general wait but 0 pending, nothing is
  // produced and the count does not fall below zero.
  const struct {
    u8 general, pending;
    s16 produced;
    u8 pendingAfter;
  } cases[] = {{1, 2, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 0}};
  for (const auto& c : cases) {
    // Set up anew with 0 for each case, so a unit produced in the case before is not counted
    // again.
    RtkInitSem(MMS_SEM_MMI, 0, 1);
    gv_MmsMmiSendPendingGeneral = c.general;
    gv_MmsMmiSendPending = c.pending;
    Send(MAPI_MMSCTR_RELEASE_MMSTASK_IND);
    EXPECT_EQ(a_SemDescTable[MMS_SEM_MMI].v_CurrentValue, c.produced);
    EXPECT_EQ(gv_MmsMmiSendPending, c.pendingAfter);
    // The flag is cleared even when nothing was pending.
    EXPECT_EQ(gv_MmsMmiSendPendingGeneral, c.general == 1 ? 0 : c.general);
  }
}

TEST_F(Controller, ATransactionThatFailsAtOnceIsAnsweredWithItsStatusAndItsResult) {
  Start();
  // Ties each request to the event type that its record needs and to the operation by which the
  // scheduler gets the result.
  struct Case {
    t_OperationType req;
    t_MMIEventType type;
    t_OperationType result;
  };
  for (const Case c : {Case{MAPI_MMSCTR_TM_SEND_MESSAGE_REQ, MMI_TM_SEND_MSG, MMSCTR_SEND_RESULT_IND},
                       Case{MAPI_MMSCTR_TM_GET_MESSAGE_REQ, MMI_TM_GET_MSG, MMSCTR_RETRIEVE_RESULT_IND}}) {
    SCOPED_TRACE(c.req);
    g_Got.clear();
    static t_MMIEventStruct event{};
    // A static is initialised once, so the second round would otherwise start with what the first
    // left in it, including the handler.
    event = {};
    event.v_MMIEventType = c.type;
    event.v_MessageId = 0x777;  // no such message
    Send(c.req, t_mmsctr_HandleReq{{}, &event});
    const std::vector<Msg> v = Of(mmsctr_Cnf(c.req));
    ASSERT_EQ(v.size(), 1u);
    const auto cnf = v[0].As<t_mmsctr_TmEventCnf>();
    EXPECT_NE(cnf.v_EStatus, V3_ENoError);
    EXPECT_EQ(cnf.v_MessageId, 0x777u);
    // The status is also left in the global error status, not just in the confirmation.
    EXPECT_EQ(gv_MmsApiErrStatus, cnf.v_EStatus);
    // Transactions get a handler of their own, different from the one used for documents and store
    // operations.
    EXPECT_EQ(event.s_EventHandle.handler, mmsctr8_63TM_EventHandler);
    // The scheduler hears the failure with its status.
    const std::vector<Msg> r = Of(c.result);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].to, PROCESS_MMSSM);
    const auto res = r[0].As<t_mmsctr_send_result_ind>();
    EXPECT_EQ(res.v_MessageId, 0x777u);
    EXPECT_EQ(res.v_EventId, 0x7C02);
    // The MMI and the scheduler must be given the same reason for the failure.
    EXPECT_EQ(res.v_EStatus, cnf.v_EStatus);
  }
}

}  // namespace

namespace {

TEST_F(Controller, StoreExchangeOfTheMasterLink) {
  Start();
  static MM_S_MESSAGE_HEADER* header = nullptr;
  InTask([] {
    header = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
    header->memHdr.freeFunc = MM_FreeMessageHeader;
    header->type = EMtMms;
    header->location = EMlInbox;
    header->messageTypeHeader.mms.pSubject = GetUcs2String("exported");
  });
  static t_MMIEventStruct event{};
  event.v_MMIEventType = MMI_MM_CREATE_MSG;
  Send(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, t_mmsctr_HeaderHandleReq{{}, &event, header});
  const MM_MESSAGE_ID id =
      Of(mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ)).at(0).As<t_mmsctr_EventCnf>().v_MessageParam;
  // Returns the one answer to the last exchange and clears the record, so the next exchange again
  // expects exactly one. Without an answer it returns an empty confirmation, and the checks that
  // follow can still run.
  const auto Cnf = [] {
    const std::vector<Msg> v = Of(mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ));
    EXPECT_EQ(v.size(), 1u);
    g_Got.clear();
    return v.empty() ? t_mms_mm_msg_cnf{} : v.back().As<t_mms_mm_msg_cnf>();
  };

  // The header goes out into the caller's buffer.
  static MByte buffer[1024];
  // Passed by address, and set to the whole buffer before the export.
  static MDword room = sizeof buffer;
  g_Got.clear();
  Send(MAPI_MMSCTR_MM_MSG_REQ,
       t_mms_mm_msg_export_header_req{{}, MMS_MM_MSG_PROCESS_LOAD_HEADER_REQ, id, &room, buffer});
  t_mms_mm_msg_cnf c = Cnf();
  EXPECT_EQ(c.v_MsgProcess, MMS_MM_MSG_PROCESS_LOAD_HEADER_CNF);
  EXPECT_EQ(c.v_EStatus, V3_ENoError);
  // An export does not repeat the message id in its answer; it is 0.
  EXPECT_EQ(c.v_MessageId, 0u);
  // The size of the encoded header is read as a header field of the stored message, through the
  // argument pointer.
  static u32 exported = 0;
  Send(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ, t_mmsctr_GetHeaderFieldReq{{}, MMS_HEADER_ENCODED_MMS_HEADER_SIZE,
                                                                            id, nullptr, nullptr, nullptr, &exported, nullptr});
  g_Got.clear();
  ASSERT_GT(exported, 0u);
  ASSERT_LT(exported, sizeof buffer);
  // From here room is the real length of the exported header; the import below allocates and
  // copies exactly that many bytes.
  room = exported;
  // The size pointer is null, so the export is refused. The answer still carries the process code
  // that belongs to this kind of load.
  Send(MAPI_MMSCTR_MM_MSG_REQ,
       t_mms_mm_msg_export_header_req{{}, MMS_MM_MSG_PROCESS_LOAD_NOTI_REQ, id, nullptr, buffer});
  c = Cnf();
  EXPECT_EQ(c.v_MsgProcess, MMS_MM_MSG_PROCESS_LOAD_NOTI_CNF);
  EXPECT_EQ(c.v_EStatus, V3_EBadArgument);

  // And comes back in as a new message; the answer follows the store's completion.
  static MSafeData* data = nullptr;
  // The record and its bytes are allocated separately from the MMS heap and handed over with the
  // request; the test does not free them.
  InTask([] {
    data = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
    data->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(room));
    std::memcpy(data->pData, buffer, room);
    data->size = room;
  });
  event = t_MMIEventStruct{};
  // The record is used again, so its type is set to the import before the store's completion comes
  // through it.
  event.v_MMIEventType = MMI_MM_IMPORT_HEADER;
  Send(MAPI_MMSCTR_MM_MSG_REQ, t_mms_mm_msg_import_header_req{{}, MMS_MM_MSG_PROCESS_SAVE_HEADER_REQ, data, &event, 0});
  c = Cnf();
  EXPECT_EQ(c.v_MsgProcess, MMS_MM_MSG_PROCESS_SAVE_HEADER_CNF);
  EXPECT_EQ(c.v_EStatus, V3_ENoError);
  // The import makes a second message next to the exported one, and the answer names the new id,
  // not the 0 that was sent along.
  EXPECT_NE(c.v_MessageId, id);
  static MSafeString subject{};
  static u32 argument = 0;
  Send(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ,
       t_mmsctr_GetHeaderFieldReq{{}, MMS_HEADER_SUBJECT, c.v_MessageId, nullptr, nullptr, &subject, &argument, nullptr});
  // The subject has passed through encoding, the caller's buffer and decoding, so this one text
  // checks the whole round trip.
  EXPECT_EQ(Narrow(subject.pString), "exported");
  InTask([] { subject.memHeader.freeFunc(&subject); });

  // Garbage as a header: refused at once with the store's status.
  InTask([] {
    data = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
    data->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(3));
    data->size = 3;
  });
  g_Got.clear();
  Send(MAPI_MMSCTR_MM_MSG_REQ, t_mms_mm_msg_import_header_req{{}, MMS_MM_MSG_PROCESS_SAVE_HEADER_REQ, data, &event, 77});
  c = Cnf();
  EXPECT_NE(c.v_EStatus, V3_ENoError);
  // On a refusal no new message exists, so the id given with the request comes back: 77 in, 77
  // out.
  EXPECT_EQ(c.v_MessageId, 77u);

  // The retrieval result is echoed; other process codes are ignored.
  Send(MAPI_MMSCTR_MM_MSG_REQ,
       t_mms_mm_msg_retrieve_result_req{{}, MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND, 0x42, V3_EWAPNetFail});
  c = Cnf();
  // The answer repeats the request's own process code, where the loads and the save above have a
  // separate code for their answer.
  EXPECT_EQ(c.v_MsgProcess, MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND);
  EXPECT_EQ(c.v_EStatus, V3_EWAPNetFail);
  EXPECT_EQ(c.v_MessageId, 0x42u);
  // Unserved codes, small ones as well as one far above the others. The body is valid, so the code
  // alone is the reason for the silence.
  for (u8 process : {41, 43, 54, 56, 200}) {
    Send(MAPI_MMSCTR_MM_MSG_REQ, t_mms_mm_msg_retrieve_result_req{{}, static_cast<t_MmsMMMsgProcess>(process), 1,
                                                                 V3_ENoError});
  }
  // The last call of Cnf cleared the record, so any message to the MMI found here would come from
  // the ignored codes.
  EXPECT_TRUE(ToMmi().empty());
}

}  // namespace
