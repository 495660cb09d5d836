// The exchange with the master in the MMS task rig: the controller with the
// engine and the file system in task 27, a recorder in the link's place
// (87), the MMI's place recorded and replayed into the exchange, the
// master's messages handed over as the link does.
#include "mmsdual.h"

#include <cstring>
#include <map>
#include <string>

#include "hfda.h"
#include "mms.h"
#include "mmscommon.h"
#include "mmsdaltest.h"
#include "mmsglobals.h"
#include "mmssm.h"

using namespace mmsdaltest;

namespace {
// Counts the calls of mmsctr2_23SetClearQueueMNotiInd. That function stands between the two
// unnamed namespaces because it needs external linkage for the module to link against it.
int g_NextNotiAsked;
}  // namespace
// The controller's answer to the request for the next notification.
void mmsctr2_23SetClearQueueMNotiInd() { ++g_NextNotiAsked; }

namespace {

// ToMaster fills this by position, so the order of the members must match its initialiser.
struct Frame {
  u16 process, status, current, total;
  u32 totalSize, size;
  // The address as the message carried it, for checks on whose memory was sent. It is good only as
  // long as that buffer lives, whereas bytes is a copy made when ToMaster ran.
  const u8* data;
  std::vector<u8> bytes;  // the data as the link would copy it
};

// Master puts a code into the module inside the task, and whatever the tasks send lands in g_Got.
// Mmi then feeds the MMI's messages back into the exchange until it falls quiet, and ToMaster
// takes out what went to the link. v_Seen and g_Got belong together: whoever clears the list must
// reset the index.
class Dual : public MmsTask {
 protected:
  void SetUp() override {
    MmsTask::SetUp();
    // The recorder takes the link's place before the controller starts, so nothing sent to the
    // link is missed.
    rtktest_HostFunction(PROCESS_TIPC, Record);
    ASSERT_EQ(rtktest_SpawnTask(33, 133, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(33)); }), RTK_OK);
    mmsnet3_7UtilSetTransportProtocol(0);
    StartController();
    Send(MAPI_MMSCTR_DAL_INIT_REQ, t_mmsctr_DummyReq{}, PROCESS_SMPB);
    // The tests need the controller idle; a fatal failure here keeps the test body from running.
    ASSERT_EQ(State(), a_mmsctr_Idle);
    // These are globals of the firmware that outlive a test in the same process, so a mode or id
    // left by one test would reach the next.
    gb_MmsDpram = false;
    gb_TraceToMaster = 0;
    gv_IsRetrieveBody = true;
    gv_ImportMsgID = gv_ExportMsgID = 0;
    std::memset(&gs_LargeDataTransferdMsg, 0, sizeof gs_LargeDataTransferdMsg);
    // Drops the traffic of the start together with the index into it.
    g_Got.clear();
    v_Seen = 0;
    g_NextNotiAsked = 0;
    din3_GdClearReports();
  }
  // A blocking report raised during a test fails it, even if its answers were right. Reports
  // cleared by the test itself are not seen here.
  void TearDown() override {
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code;
    // The blocks are freed in a task and before the base class's TearDown, while the rig still
    // runs. Tests may therefore end with an import or export half done.
    for (MSafeData* d : {&gs_ImportNotiSafeData, &gs_ImportHeaderSafeData, &gs_ImportBodySafeData, &gs_FileListSafeData,
                         &gs_ExportNotiSafeData, &gs_ExportHeaderSafeData, &gs_ExportBodySafeData})
      InTask([d] { mms18_103SafeDataFree(d); });
    MmsTask::TearDown();
  }

  // The MMI's part: every message for it goes to the exchange, in its task,
  // until nothing more comes.
  static void Mmi() {
    // The handler may append messages, so the size is read anew on each round. The limit of 50
    // ends an exchange that keeps answering itself.
    for (size_t n = 0; n < 50 && v_Seen < g_Got.size(); ++n) {
      // A copy, since g_Got can grow and move its elements while the handler runs. The index
      // advances first, so no message is replayed twice.
      const Msg m = g_Got[v_Seen++];
      if (m.to != PROCESS_MMI) continue;
      InTask([m] { mms18_240MmiMessage(reinterpret_cast<const t_MsgHeader*>(m.bytes.data())); }, 31);
    }
  }
  // The master's message as the link hands it over, then what follows.
  static u8 Master(u16 code, u16 status = 0, u16 cur = 1, u16 tot = 1, const u8* data = nullptr, u32 size = 0) {
    // Static, so the lambda writes this very variable; a local would be captured by [=] as a
    // constant copy.
    static u8 taken;
    InTask([=] { taken = mms18_73IpcMsgToModule(code, status, cur, tot, size, data); });
    Mmi();
    return taken;
  }
  static u8 Master(u16 code, const std::vector<u8>& data) {
    // The whole data as frame 1 of 1, whatever its size.
    return Master(code, 0, 1, 1, data.data(), static_cast<u32>(data.size()));
  }
  // The master's data in frames of 2048, each after the slave's request.
  static void MasterFrames(u16 code, const std::vector<u8>& data) {
    // Rounds up: 51,200 bytes give 25 frames and one byte more would give 26.
    const u16 total = static_cast<u16>((data.size() + MMS_IPC_FRAME - 1) / MMS_IPC_FRAME);
    // The frames go out whatever the slave answers, as Master has already let each answer happen.
    // Callers judge the answers afterwards with ToMaster.
    for (u16 f = 1; f <= total; ++f) {
      const size_t at = (f - 1u) * MMS_IPC_FRAME;
      Master(code, 0, f, total, data.data() + at, static_cast<u32>(std::min<size_t>(MMS_IPC_FRAME, data.size() - at)));
    }
  }
  // What went to the link, oldest first; taken.
  static std::vector<Frame> ToMaster() {
    std::vector<Frame> v;
    for (const Msg& m : g_Got) {
      if (m.to != PROCESS_TIPC || m.op != MAPI_MMSCTR_MM_IPC_MSG_IND) continue;
      const auto i = m.As<t_mms_mm_ipc_msg>();
      // Addresses travel as 32-bit numbers and zero stands for no data, which becomes a null
      // pointer and empty bytes.
      const u8* d = i.p_DataBuffer != 0 ? rtk_U32ToPtr<const u8>(i.p_DataBuffer) : nullptr;
      v.push_back({i.v_MsgProcess, i.v_EStatus, i.v_CurrentFrame, i.v_TotalFrame, i.v_TotalDataSize, i.v_DataSize, d,
                   d != nullptr ? std::vector<u8>(d, d + i.v_DataSize) : std::vector<u8>{}});
    }
    // Every message to the link is removed, those with another operation too, so the next call
    // reports new ones alone.
    std::erase_if(g_Got, [](const Msg& m) { return m.to == PROCESS_TIPC; });
    // The list has become shorter. After a finished Mmi the index stood at the old end, and the
    // clamp puts it at the new one, so no message is replayed and none skipped.
    v_Seen = std::min(v_Seen, g_Got.size());
    return v;
  }
  static std::vector<u16> Processes(const std::vector<Frame>& v) {
    std::vector<u16> p;
    for (const Frame& f : v) p.push_back(f.process);
    return p;
  }
  // From the slave as the master would: each frame answered with 9209.
  static std::vector<u8> Collect(u16 process) {
    // Gathers the data of one operation and asks for more until a frame is the last of its total.
    // A block, being 1 of 1, ends it at once. Frames of other operations are taken and dropped, so
    // look at those before calling.
    std::vector<u8> all;
    // The guard stops a slave that keeps announcing more frames.
    for (int guard = 0; guard < 100; ++guard) {
      std::vector<Frame> v = ToMaster();
      if (v.empty()) break;
      bool more = false;
      for (const Frame& f : v) {
        if (f.process != process) continue;
        all.insert(all.end(), f.bytes.begin(), f.bytes.end());
        more = f.current < f.total;
      }
      if (!more) break;
      Master(9209);
    }
    return all;
  }
  static std::vector<u8> Bytes(size_t n, u8 seed) {
    std::vector<u8> v(n);
    // i * 7 repeats every 256 bytes, so 2,048-byte frames would look alike. Adding i / 251 makes
    // neighbours differ, by 8 from the first frame to the second, and mixed-up frames show.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(seed + i * 7 + i / 251);
    return v;
  }
  // The engine's export record of a new header with this subject.
  static std::vector<u8> HeaderRecord(const std::string& subject) {
    // Static, so the lambda needs no capture and the addresses put in messages stay valid while
    // other tasks run.
    static MM_S_MESSAGE_HEADER* header;
    static std::string s;
    s = subject;
    InTask([] {
      header = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
      // The header carries its own free function, set before the block is handed on.
      header->memHdr.freeFunc = MM_FreeMessageHeader;
      header->type = EMtMms;
      header->location = EMlOutbox;
      header->messageTypeHeader.mms.pSubject = GetUcs2String(s.c_str());
    });
    static t_MMIEventStruct event{};
    event = {};
    event.v_MMIEventType = MMI_MM_CREATE_MSG;
    Send(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, t_mmsctr_HeaderHandleReq{{}, &event, header});
    const auto created = Of(mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ));
    EXPECT_EQ(created.size(), 1u);
    // An id of 0 keeps the helper going after a failed creation, which the expectation above has
    // already reported.
    const MM_MESSAGE_ID id = created.empty() ? 0 : created[0].As<t_mmsctr_EventCnf>().v_MessageParam;
    static u32 size;
    // The size is asked for first, because the export writes into a buffer that the caller
    // provides.
    Send(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ,
         t_mmsctr_GetHeaderFieldReq{
             {}, MMS_HEADER_ENCODED_MMS_HEADER_SIZE, id, nullptr, nullptr, nullptr, &size, nullptr});
    static std::vector<u8> record;
    static MDword room;
    record.assign(size, 0);
    // Goes in as the room of the buffer and comes back as the bytes written, to which the record
    // is then cut.
    room = size;
    Send(MAPI_MMSCTR_MM_MSG_REQ,
         t_mms_mm_msg_export_header_req{{}, MMS_MM_MSG_PROCESS_LOAD_HEADER_REQ, id, &room, record.data()});
    record.resize(room);
    // Hides the helper's own traffic, so a test sees only what follows.
    g_Got.clear();
    v_Seen = 0;
    return record;
  }
  static std::string Subject(u32 id) {
    static MSafeString subject{};
    static u32 argument;
    // Unread messages are lost here, so call ToMaster before asking for a subject.
    g_Got.clear();
    v_Seen = 0;
    Send(MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ,
         t_mmsctr_GetHeaderFieldReq{{}, MMS_HEADER_SUBJECT, id, nullptr, nullptr, &subject, &argument, nullptr});
    g_Got.clear();
    const std::string s = Narrow(subject.pString);
    // The string is released in the task by its own free function. The static is then cleared, or
    // the next call could free it again.
    if (subject.memHeader.freeFunc != nullptr) InTask([] { subject.memHeader.freeFunc(&subject); });
    subject = {};
    return s;
  }
  // A message the master saved: its slave-store id.
  static u32 Stored(const std::string& subject) {
    MasterFrames(9040, HeaderRecord(subject));
    ToMaster();
    // The module leaves the id of the latest import here; the answers of the import have been
    // dropped.
    return gv_ImportMsgID;
  }
  // A missing message gives an empty subject, so this works just for messages stored with a text
  // in it.
  static bool Exists(u32 id) { return Subject(id) != ""; }
  // A store confirmation from the controller's place.
  static void FromController(u8 process, u16 status, u32 id) {
    InTask([=] {
      mms18_104SendMmMsgCnfMms2Mmi(static_cast<t_MmsMMMsgProcess>(process), static_cast<V3_ESTATUS>(status), id);
    });
    Mmi();
  }
  // Index in g_Got of the next message Mmi will look at. Reset it whenever the list is cleared.
  static inline size_t v_Seen;
};

TEST_F(Dual, OperationAndLinkCodes) {
  // Checked in both directions, so that the two conversions cannot drift apart.
  const std::map<u16, u16> pairs = {{1, 9020},  {3, 9022},  {4, 9030},  {12, 9052}, {13, 9060}, {18, 9072}, {19, 9080},
                                    {22, 9090}, {24, 9092}, {25, 9100}, {30, 9112}, {31, 9200}, {36, 9205}, {37, 9206},
                                    {38, 9207}, {39, 9208}, {40, 9209}, {41, 9210}, {56, 9211}, {57, 9212}, {59, 9214}};
  for (const auto& [process, code] : pairs) {
    EXPECT_EQ(mms18_71MsgProcessToIpcMsg(process), code) << process;
    EXPECT_EQ(mms18_72IpcMsgToMsgProcess(code), process) << code;
  }
  // Numbers without a code of their own give 9000, which converts back to 0, while 61 lies beyond
  // the table and gives 0 directly.
  for (u16 p : {0, 42, 53, 54, 55, 60}) EXPECT_EQ(mms18_71MsgProcessToIpcMsg(p), 9000) << p;
  EXPECT_EQ(mms18_71MsgProcessToIpcMsg(61), 0);
  for (u16 c : {9000, 9013, 9023, 9113, 9199, 9215}) EXPECT_EQ(mms18_72IpcMsgToMsgProcess(c), 0) << c;
  // Only the table's codes from 9020 to 9211 are taken.
  EXPECT_EQ(Master(9000), 0);
  // 9212 has an operation, as the pairs show, yet it is refused by this entry because it lies
  // above 9211. 9023 is inside the range but has no operation.
  EXPECT_EQ(Master(9212), 0);
  EXPECT_EQ(Master(9023), 0);
  EXPECT_EQ(Master(9206), 1);
}

TEST_F(Dual, LargeDataGoesInFramesAfterEachRequestOrAsOneBlock) {
  struct Case {
    bool framed;
    u32 size;
    std::vector<u32> frames;
  };
  // 5,000 splits into 2,048, 2,048 and 904. The exact multiples 4,096 and 2,048 must not be
  // followed by an empty frame.
  for (const Case& c : {Case{true, 5000, {2048, 2048, 904}}, Case{true, 4096, {2048, 2048}}, Case{true, 2048, {2048}},
                        Case{false, 5000, {5000}}}) {
    gb_MmsDpram = c.framed;
    // Kernel addresses travel as 32 bits: the data lives in firmware RAM.
    static u8 data[8192];
    const std::vector<u8> bytes = Bytes(c.size, 3);
    std::memcpy(data, bytes.data(), bytes.size());
    InTask([&] { mms18_101SendMmIpcMsgMmi2Tipc(MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_REQ, 0, c.size, data); });
    std::vector<u32> sizes;
    std::vector<u8> joined;
    // One round more than there are frames: its request comes after the last one, and anything
    // still sent would upset the comparison of sizes.
    for (size_t k = 0; k < c.frames.size() + 1; ++k) {
      for (const Frame& f : ToMaster()) {
        EXPECT_EQ(f.process, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_REQ);
        // One frame per request: two sent together would still be numbered rightly, but the data
        // address below is checked against the same count.
        EXPECT_EQ(f.current, sizes.size() + 1);
        EXPECT_EQ(f.total, c.frames.size());
        EXPECT_EQ(f.totalSize, c.size);
        // Each frame points into the caller's data: nothing copied on the way.
        EXPECT_EQ(f.data, data + sizes.size() * MMS_IPC_FRAME);
        sizes.push_back(f.size);
        joined.insert(joined.end(), f.bytes.begin(), f.bytes.end());
      }
      Master(9209);
    }
    EXPECT_EQ(sizes, c.frames) << c.size << (c.framed ? " framed" : " block");
    EXPECT_EQ(joined, bytes);
  }
  // A request with nothing framed under way sends nothing.
  Master(9209);
  EXPECT_TRUE(ToMaster().empty());
}

TEST_F(Dual, FrameModeAndTraceTogglesFromTheMaster) {
  Master(9208);
  // The same code switches the mode on and off again, so a repeated 9208 undoes the first.
  EXPECT_TRUE(gb_MmsDpram);
  Master(9208);
  EXPECT_FALSE(gb_MmsDpram);
  // With tracing off the text is dropped, not stored for later, as the check after the next 9206
  // finds a single trace.
  InTask([] { mms18_208S2M_Trace(5, "first"); });
  EXPECT_TRUE(ToMaster().empty());
  Master(9206);
  static char text[] = "trace";
  InTask([] { mms18_208S2M_Trace(5, text); });
  std::strcpy(text, "later");  // the caller's buffer is reused at once
  std::vector<Frame> v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_TRACE);
  // The overwriting text is just as long, so a message that pointed into the caller's buffer would
  // read "later" here.
  EXPECT_EQ(std::string(v[0].bytes.begin(), v[0].bytes.end()), "trace");
  Master(9206);
  InTask([] { mms18_208S2M_Trace(5, "third"); });
  EXPECT_TRUE(ToMaster().empty());
}

// The use is told by the status alone, 1 or 2, and the message has no data.
TEST_F(Dual, GprsUseIndications) {
  InTask([] {
    mms18_67S2MGPRSInd(MMS_GPRS_IN_USE);
    mms18_67S2MGPRSInd(MMS_GPRS_NOT_IN_USE);
  });
  const std::vector<Frame> v = ToMaster();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_GPRS_ICON_IND);
  EXPECT_EQ(v[0].status, 1);
  EXPECT_EQ(v[1].status, 2);
  EXPECT_EQ(v[1].size, 0u);
}

TEST_F(Dual, HeaderInThreeFramesIsImportedWholeAfterTwoRequests) {
  const std::vector<u8> record = HeaderRecord(std::string(4500, 'h') + " end");
  // Guards the setup: outside 4,097 to 6,144 bytes the record would not take the three frames that
  // the expected answers assume.
  ASSERT_GT(record.size(), 2u * MMS_IPC_FRAME);
  ASSERT_LE(record.size(), 3u * MMS_IPC_FRAME);
  MasterFrames(9040, record);
  const std::vector<Frame> v = ToMaster();
  // Frames 1 and 2 are each answered by a request for more, the third by the confirmation.
  EXPECT_EQ(Processes(v), (std::vector<u16>{MMS_MM_MSG_PROCESS_S2M_MORE_DATA_REQ, MMS_MM_MSG_PROCESS_S2M_MORE_DATA_REQ,
                                            MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_CNF}));
  EXPECT_EQ(v.back().status, 0);
  EXPECT_EQ(Subject(gv_ImportMsgID), std::string(4500, 'h') + " end");
  EXPECT_EQ(gs_ImportHeaderSafeData.pData, nullptr);  // freed by its step

  // A body in frames joins the message; its bytes come back whole.
  const std::vector<u8> body = Bytes(30 * 1024, 9);
  MasterFrames(9060, body);
  EXPECT_EQ(Processes(ToMaster()).back(), MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_CNF);
  static std::vector<u8> back;
  static MDword room;
  back.assign(body.size(), 0);
  // The room offered is exactly the body's size, so the comparison below covers each of its bytes.
  room = static_cast<MDword>(back.size());
  Send(MAPI_MMSCTR_MM_MSG_REQ,
       t_mms_mm_msg_export_body_req{{}, MMS_MM_MSG_PROCESS_LOAD_BODY_REQ, gv_ImportMsgID, &room, back.data()});
  EXPECT_EQ(back, body);
}

TEST_F(Dual, ACompletedImportIsTheMmisEvenWhenTheNextOneStartsAtOnce) {
  static std::vector<u8> first, next;
  first = HeaderRecord("first");
  next = Bytes(100, 7);
  // The whole first header, then the start of another before the MMI runs.
  InTask([] {
    mms18_73IpcMsgToModule(9040, 0, 1, 1, static_cast<u32>(first.size()), first.data());
    mms18_73IpcMsgToModule(9040, 0, 1, 3, static_cast<u32>(next.size()), next.data());
  });
  Mmi();
  const std::vector<Frame> v = ToMaster();
  // The request for the second import goes out at once, while the first one's confirmation has to
  // wait for the MMI, hence this order.
  ASSERT_EQ(Processes(v), (std::vector<u16>{MMS_MM_MSG_PROCESS_S2M_MORE_DATA_REQ,
                                            MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_CNF}));
  EXPECT_EQ(Subject(gv_ImportMsgID), "first");
  EXPECT_NE(gs_ImportHeaderSafeData.pData, nullptr);  // the second goes on
  // The size counts the bytes received so far, 100, and not the room for three frames.
  EXPECT_EQ(gs_ImportHeaderSafeData.size, next.size());
}

TEST_F(Dual, GarbageHeaderOrNotificationAndFailedBodyAnswer802AndTheBodyDeletesTheMessage) {
  std::vector<Frame> v;
  for (const auto& [code, answer] : {std::pair{9040, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_ERR},
                                     std::pair{9020, MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_ERR}}) {
    SCOPED_TRACE(code);
    // The frame itself is in order; it is the content that cannot be read as a record. The error
    // therefore comes from the import step and not from the frame checks.
    Master(static_cast<u16>(code), Bytes(100, 1));
    v = ToMaster();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].process, answer);
    EXPECT_EQ(v[0].status, MMS_STATUS_STORE_FAIL);
  }
  // A failed body step: 9062 with 802 and the half-imported message goes.
  const u32 id = Stored("half");
  ASSERT_TRUE(Exists(id));
  // Only the confirmation is forged. The master hears 802 and not the engine's own status, and the
  // id names the message to delete.
  FromController(MMS_MM_MSG_PROCESS_SAVE_BODY_CNF, V3_EFileNotFound, id);
  v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_ERR);
  EXPECT_EQ(v[0].status, MMS_STATUS_STORE_FAIL);
  EXPECT_FALSE(Exists(id));
}

TEST_F(Dual, BadFramesEndTheImportWithItsErrorAndFreeTheBlock) {
  const std::vector<u8> frame = Bytes(MMS_IPC_FRAME, 5);
  struct Step {
    u16 cur, tot;
    u32 size;
  };
  struct Case {
    const char* what;
    u16 code;
    std::vector<Step> steps;
    u16 err, status;
  };
  // The size limits are judged on the first frame from the announced total: 26 * 2,048 = 53,248
  // exceeds 51,200, and 50 * 2,048 = 102,400 exceeds 100,352. With 25 and 49 frames the totals
  // would equal the limits.
  const std::vector<Case> cases = {
      {"frame 0", 9040, {{0, 3, 2048}}, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_ERR, 802},
      {"total 0", 9040, {{1, 0, 10}}, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_ERR, 802},
      {"skipped frame", 9040, {{1, 3, 2048}, {3, 3, 2048}}, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_ERR, 802},
      {"repeated frame",
       9020,
       {{1, 3, 2048}, {1, 3, 2048}, {1, 3, 2048}, {3, 3, 10}},
       MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_ERR,
       802},
      {"total changed", 9060, {{1, 3, 2048}, {2, 4, 2048}}, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_ERR, 802},
      {"continuation first", 9060, {{2, 3, 2048}}, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_ERR, 802},
      {"frame over 2048", 9040, {{1, 2, 2049}}, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_ERR, 802},
      {"composed body over 51,200", 9060, {{1, 26, 2048}}, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_ERR, 802},
      {"header over 100,352", 9040, {{1, 50, 2048}}, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_ERR, 802},
      {"one frame over 51,200", 9060, {{1, 1, 51201}}, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_ERR, 802},
      {"list frame after the end",
       9203,
       {{1, 2, 2048}, {2, 2, 2048}, {3, 2, 2048}},
       MMS_MM_MSG_PROCESS_S2M_FILE_LIST_DELETE_ERR,
       803},
  };
  // One byte over the composed limit. It also backs the steps larger than a frame, which would
  // otherwise read past the end of the 2,048-byte buffer.
  static std::vector<u8> big(51201, 1);
  for (const Case& c : cases) {
    // Cleared for each case, so a report from the case before cannot satisfy the check below.
    din3_GdClearReports();
    for (const Step& s : c.steps)
      Master(c.code, 0, s.cur, s.tot, s.size > frame.size() ? big.data() : frame.data(), s.size);
    const std::vector<Frame> v = ToMaster();
    ASSERT_FALSE(v.empty()) << c.what;
    // Just the last answer is compared, since good frames before the bad one have drawn their own
    // requests for more.
    EXPECT_EQ(v.back().process, c.err) << c.what;
    EXPECT_EQ(v.back().status, c.status) << c.what;
    // The report code carries the operation in its low part, which tells the imports apart.
    EXPECT_TRUE(HasGd(MMS_GD_DUAL_FRAME | mms18_72IpcMsgToMsgProcess(c.code), DIN_GD_NON_BLOCKING)) << c.what;
    for (const MSafeData* d : {&gs_ImportNotiSafeData, &gs_ImportHeaderSafeData, &gs_ImportBodySafeData})
      EXPECT_EQ(d->pData, nullptr) << c.what;
  }
  // The largest composed body is taken.
  MasterFrames(9060, Bytes(MMS_IMPORT_COMPOSED_MAX, 2));
  // 51,200 bytes are 25 frames: 24 requests for more and one confirmation.
  EXPECT_EQ(Processes(ToMaster()).size(), 25u);
}

TEST_F(Dual, SendAddsASessionAndARepeatIsRefusedWithoutDeleting) {
  const u32 id = Stored("to send");
  Master(9090);
  auto adds = Of(MAPI_MMSSM_ADD_SEND_SESSION_REQ);
  ASSERT_EQ(adds.size(), 1u);
  const auto add = adds[0].As<t_mmssm_AddSendReq>();
  EXPECT_EQ(add.v_MessageId, id);
  EXPECT_EQ(add.v_MmsSmTrasmissionType, MMSSM_TR_SEND);
  EXPECT_EQ(add.v_MMIEventType, MMI_TM_SEND_MSG);
  // The session is asked for in the MMI's name, so the scheduler's answer returns there and
  // reaches the exchange through Mmi.
  EXPECT_EQ(adds[0].from, PROCESS_MMI);
  // The scheduler refuses the repeat: the master hears 9092, the listed
  // session goes on and its message stays.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMSSM), rtk_MakeIdentity(0, PROCESS_MMI),
              mmssm_Err(MAPI_MMSSM_ADD_SEND_SESSION_REQ), t_mmssm_MessageIdReq{{}, id});
  // Lets the kernel deliver the refusal to the recorder, from which Mmi replays it.
  rtktest_RunFor(10'000'000);
  Mmi();
  const std::vector<Frame> v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_SEND_ERR);
  EXPECT_EQ(v[0].status, MMS_STATUS_STORE_FAIL);
  // The difference between the two errors: a refused repeat must leave the message for the session
  // still listed, while a failed send deletes it.
  EXPECT_TRUE(Exists(id));
  // The scheduler's report of a failed send: 9092 with its status, and the message goes.
  InTask([] { mms18_46S2M_SendErr(901); });
  Mmi();
  const std::vector<Frame> w = ToMaster();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].process, MMS_MM_MSG_PROCESS_S2M_SEND_ERR);
  // The scheduler's status goes through unchanged, whereas the refusal above was turned into 802.
  EXPECT_EQ(w[0].status, 901);
  EXPECT_FALSE(Exists(id));
}

TEST_F(Dual, RetrievalRequestAndAFailedResult) {
  // No message with this id is stored; the request merely lists a session for it.
  gv_ImportMsgID = 0x55;
  Master(9080, 1);  // no acknowledgement pending: a plain get
  auto adds = Of(MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ);
  ASSERT_EQ(adds.size(), 1u);
  const auto add = adds[0].As<t_mmssm_AddRetrieveReq>();
  EXPECT_EQ(add.v_MessageId, 0x55u);
  EXPECT_EQ(add.v_MmsSmTrasmissionType, MMSSM_TR_RETRIEVE_MANUAL);
  EXPECT_EQ(add.v_MMIEventType, MMI_TM_GET_MSG);
  EXPECT_EQ(add.v_MmsMessageStatus, 2);
  EXPECT_TRUE(gv_IsRetrieveBody);

  // The result of a failed retrieval: 9082 with the engine's status, the message deleted.
  const u32 id = Stored("failed");
  Send(MAPI_MMSCTR_MM_MSG_REQ,
       t_mms_mm_msg_retrieve_result_req{{}, MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND, id, V3_EWAPNetFail}, PROCESS_MMSSM);
  // The second pass would bring out an answer that the first one left behind, which the count
  // below would catch.
  Mmi();
  Mmi();
  const std::vector<Frame> v = ToMaster();
  ASSERT_EQ(v.size(), 1u);  // once, and nothing exported
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_RETRIEVE_ERR);
  EXPECT_EQ(v[0].status, V3_EWAPNetFail);
  EXPECT_EQ(gv_ExportMsgID, id);
  EXPECT_FALSE(Exists(id));

  // The master's answers to no export step change nothing.
  const u32 kept = Stored("kept");
  gv_ExportMsgID = kept;
  // Confirmations and errors for the header and the body, with no export under way. Each must
  // raise a report and send nothing.
  for (u16 code : {9051, 9052, 9071, 9072}) {
    din3_GdClearReports();
    Master(code);
    EXPECT_TRUE(ToMaster().empty()) << code;
    EXPECT_TRUE(HasGd(MMS_GD_DUAL_STRAY | mms18_72IpcMsgToMsgProcess(code), DIN_GD_NON_BLOCKING)) << code;
  }
  // The export id names this message, so a stray 9071 taken as genuine would have deleted it.
  EXPECT_TRUE(Exists(kept));
}

TEST_F(Dual, RetrievedMessageGoesBackAsHeaderThenBodyInFrames) {
  MasterFrames(9040, HeaderRecord("retrieved"));
  const std::vector<u8> body = Bytes(5000, 4);
  MasterFrames(9060, body);
  ToMaster();
  const u32 id = gv_ImportMsgID;
  // Set directly, not by 9208, which would flip whatever mode was there.
  gb_MmsDpram = true;
  Send(MAPI_MMSCTR_MM_MSG_REQ,
       t_mms_mm_msg_retrieve_result_req{
           {}, MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND, id, static_cast<V3_ESTATUS>(V3_EBNX_NetworkOpDone)},
       PROCESS_MMSSM);
  Mmi();
  const std::vector<u8> header = Collect(MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_REQ);
  ASSERT_FALSE(header.empty());
  // The header as the master got it imports again as the same subject.
  Master(9051);
  const std::vector<u8> got = Collect(MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_REQ);
  EXPECT_EQ(got, body);
  // Completes the export: the result goes to the master, both blocks are freed and the message is
  // deleted.
  Master(9071);
  const std::vector<Frame> v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CNF);
  EXPECT_EQ(gs_ExportHeaderSafeData.pData, nullptr);
  EXPECT_EQ(gs_ExportBodySafeData.pData, nullptr);
  // The master keeps the only copy.
  EXPECT_EQ(Subject(id), "");
  // Uses the bytes just exported, which shows that the export and import formats agree.
  Master(9040, header);
  EXPECT_EQ(ToMaster().back().process, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_CNF);
  EXPECT_EQ(Subject(gv_ImportMsgID), "retrieved");
}

TEST_F(Dual, CancelsGoThroughTheControllerAndAreReported) {
  gv_ImportMsgID = 0x99;
  InTask([] {
    mms3_112SetSendingMmsStatus(0, MMS_SENDING_ALL_FALSE);  // as the module's start leaves it
    mms3_112SetSendingMmsStatus(0x99, MMS_SENDING);
  });
  Master(9100);
  // The cancel passes through the controller, whose confirmation then makes the exchange answer
  // the master.
  ASSERT_EQ(Of(mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ)).size(), 1u);
  std::vector<Frame> v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_RETRIEVE_CANCEL_ERR);  // no transaction for it
  EXPECT_NE(v[0].status, 0);
  Master(9110);
  static u8 status;
  InTask([] { status = mms3_113GetSendingMmsStatus(0x99); });
  // The state moves to cancelling even though the answer to the master is the error.
  EXPECT_EQ(status, MMS_SENDING_CANCELLING);
  v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_SEND_CANCEL_ERR);
}

TEST_F(Dual, FileListOfTheThreeFoldersAndItsLimit) {
  Put(DIR_MMS_INBOX, "1", "abc");
  Put(DIR_MMS_OUTBOX, "2", "defgh");
  Master(9200);
  std::vector<Frame> v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_FILE_LIST_CNF);
  const std::string list(v[0].bytes.begin(), v[0].bytes.end());
  // Each entry is a name, its size in brackets and a semicolon: "abc" in file 1 gives 1(3); and
  // the empty draft folder has nothing after the colon.
  EXPECT_EQ(list, std::string("[") + TFS3FsDirs[DIR_MMS_INBOX] + ":1(3);][" + TFS3FsDirs[DIR_MMS_OUTBOX] + ":2(5);][" +
                      TFS3FsDirs[DIR_MMS_DRAFT] + ":]");

  // Longer than 5120 bytes: cut after the last whole entry, closed, reported.
  for (u8 d : {DIR_MMS_INBOX, DIR_MMS_OUTBOX, DIR_MMS_DRAFT})
    for (int i = 0; i < 80; ++i) Put(d, (std::string(20, 'a' + d % 26) + std::to_string(i)).c_str(), "x");
  // An added entry takes 25 or 26 bytes, 2,070 for the 80 of a folder. Two folders fit in 5,120
  // bytes and the third does not, so the cut falls in the draft folder, which the report must
  // name.
  din3_GdClearReports();
  Master(9200);
  v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  const std::string cut(v[0].bytes.begin(), v[0].bytes.end());
  EXPECT_LT(cut.size(), MMS_FILE_LIST_TEXT);
  // The slack of 40 covers one entry that no longer fitted and the closing bracket; a larger gap
  // would mean entries dropped needlessly.
  EXPECT_GT(cut.size(), MMS_FILE_LIST_TEXT - 40);
  EXPECT_EQ(cut.substr(cut.size() - 3), ");]");
  EXPECT_TRUE(HasGd(MMS_GD_DUAL_LIST_CUT | DIR_MMS_DRAFT, DIN_GD_NON_BLOCKING));

  // A folder that cannot be read: 9202 with 802.
  for (int i = 0; i < 80; ++i)
    gfl05_04Remove(
        (std::string(TFS3FsDirs[DIR_MMS_DRAFT]) + "/" + std::string(20, 'a' + DIR_MMS_DRAFT % 26) + std::to_string(i))
            .c_str());
  // A folder must be empty to be removed, hence the loop before.
  ASSERT_EQ(gfl05_055Rmdir(TFS3FsDirs[DIR_MMS_DRAFT]), 0);
  Master(9200);
  v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_FILE_LIST_ERR);
  EXPECT_EQ(v[0].status, MMS_STATUS_STORE_FAIL);
}

TEST_F(Dual, FileListDeleteRemovesTheBackupAndTheBoxes) {
  Put(DIR_MMS, "1.bak", "index");
  Put(DIR_MMS, "keep", "other");
  Put(DIR_MMS_INBOX, "3", "m");
  Put(DIR_MMS_TEMPLATE, "4", "t");
  // The list names no file, yet the boxes are emptied all the same: its content does not limit
  // what is deleted.
  Master(9203, std::vector<u8>{'[', ']'});
  const std::vector<Frame> v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_FILE_LIST_DELETE_CNF);
  EXPECT_EQ(File(DIR_MMS, "1.bak"), "<none>");
  // In the top folder the backup goes while other files stay.
  EXPECT_EQ(File(DIR_MMS, "keep"), "other");
  EXPECT_EQ(File(DIR_MMS_INBOX, "3"), "<none>");
  EXPECT_EQ(File(DIR_MMS_TEMPLATE, "4"), "<none>");
  EXPECT_EQ(gs_FileListSafeData.pData, nullptr);
}

TEST_F(Dual, ProfileAndOptionsFromTheMaster) {
  u8* block = hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_MMS_PROFILE0);
  ASSERT_NE(block, nullptr);
  // A fill that is neither zero nor a value under test, so bytes the call leaves alone can be told
  // from those it clears.
  std::memset(block, 0xEE, WAP_PROFILE_SIZE);
  const u8 apn[] = "apn.example";
  const u8 gateway[6] = {10, 1, 2, 3, 0x1F, 0x90};
  const std::string url(200, 'u');  // longer than its field
  InTask([&] { mms18_221SetMsgProfile(120, 180, "Operator", url.c_str(), apn, "user", "secret", gateway, 0xFE); });
  block = hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_MMS_PROFILE0);
  EXPECT_EQ(block[0] << 8 | block[1], 120);
  EXPECT_EQ(block[2] << 8 | block[3], 180);
  EXPECT_STREQ(reinterpret_cast<const char*>(block + WAP_PROFILE_NAME), "Operator");
  // 200 characters are cut to 140 and ended by a zero, which stops the string read here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + WAP_HOME_URL)), std::string(140, 'u'));
  EXPECT_EQ(block[WAP_ISP_NUMBER], 0);  // the cleared run
  EXPECT_EQ(block[WAP_CSD_LINK + 5], 0);
  // The clearing ends exactly at the sixth byte of this field; the fill behind it is intact.
  EXPECT_EQ(block[WAP_CSD_LINK + 6], 0xEE);  // beyond it
  EXPECT_STREQ(reinterpret_cast<const char*>(block + WAP_GPRS_APN), "apn.example");
  EXPECT_STREQ(reinterpret_cast<const char*>(block + WAP_GPRS_LOGIN), "user");
  EXPECT_STREQ(reinterpret_cast<const char*>(block + WAP_GPRS_PASSWORD), "secret");
  EXPECT_EQ(std::vector<u8>(block + WAP_GPRS_LINK, block + WAP_GPRS_LINK + 6), std::vector<u8>(gateway, gateway + 6));
  EXPECT_EQ(block[WAP_GPRS_LINK + 6], 0xEE);
  // Only the low two bits of 0xFE count, giving 2. They replace bits 2 and 3 and leave the others:
  // 0xEE becomes 0xE2, then 0xEA.
  EXPECT_EQ(block[WAP_FEATURES_BIS + 3], (0xEE & ~0x0C) | (2 << 2));
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_CURRENT_SERVER), 0);

  InTask([] {
    mms18_223SetSendingOption(1, 0, 1, 2, 3, 4);
    mms18_225SetRetrievingOption(1, 1, 0, 2, 1);
  });
  // The expected values follow the order of the arguments in the two calls, so a swapped pair of
  // unequal options is noticed.
  const std::map<u8, u8> expected = {
      {MMS_EEPROM_DELIVERY_REPORT, 1},   {MMS_EEPROM_ADDRESS_HIDING, 0},           {MMS_EEPROM_READ_REPLY, 1},
      {MMS_EEPROM_PRIORITY, 2},          {MMS_EEPROM_VALIDITY_PERIOD, 3},          {MMS_EEPROM_DELIVERY_AFTER, 4},
      {MMS_EEPROM_ANONYMOUS_REJECT, 1},  {MMS_EEPROM_ADVERTISE_REJECT, 1},         {MMS_EEPROM_REPORT_ALLOWED, 0},
      {MMS_EEPROM_MESSAGE_RECEPTION, 2}, {MMS_EEPROM_MESSAGE_RECEPTION_ROAMING, 1}};
  for (const auto& [id, value] : expected) EXPECT_EQ(mms4_0read_eeprom(id), value) << int(id);
}

TEST_F(Dual, NotificationForTheMasterIsCopiedAndTheNextAskedAfterItsAnswer) {
  // Static, because the lambda that uses it captures nothing.
  static std::vector<u8> noti = Bytes(300, 8);
  InTask([] {
    mms18_104SendMmMsgCnfMms2Mmi(MMS_MM_MSG_PROCESS_SEND_NOTI, V3_ENoError, 0, static_cast<MDword>(noti.size()),
                                 noti.data());
  });
  Mmi();
  const std::vector<u8> sent = noti;
  std::fill(noti.begin(), noti.end(), 0);  // the queue's entry moves on
  const std::vector<Frame> v = ToMaster();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].process, MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_REQ);
  // Read through the address in the message and after the source was wiped, so it proves that the
  // module sent its own copy and still holds it.
  EXPECT_EQ(std::vector<u8>(v[0].data, v[0].data + v[0].size), sent);
  g_Got.clear();
  v_Seen = 0;
  // The copy must live until this answer, as the link may still be reading it. The answer frees it
  // and asks for the next notification.
  Master(9031);
  EXPECT_EQ(gs_ExportNotiSafeData.pData, nullptr);
  EXPECT_EQ(g_NextNotiAsked, 1);
}

}  // namespace
