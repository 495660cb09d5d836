// Trace: records as frames on UART1, sequence numbers, losses and their
// report, batches, the PC's requests through the receive path, the hooks'
// records and the control table.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dpw.h"
#include "dsp.h"
#include "mms.h"
#include "tracetest.h"

namespace {

using namespace tracetest;

// A record of vp_Size data bytes (the trace message), closed at once.
bool Record(u16 vp_Size, u8 vp_Fill = 0x55) {
  // A refusal is passed on as false, which lets the tests provoke losses on purpose.
  void* e = kidTra01_AllocateBuffer(vp_Size);
  if (!e) return false;
  std::vector<u8> d(vp_Size, vp_Fill);
  // kidTra01_FillBuffer counts these two bytes but does not store them; closing writes the length
  // there. Bytes 4 and 5 are left for the sequence digits.
  rtk_PutBe16(d.data(), vp_Size);
  rtk_PutBe16(d.data() + 2, PROCESS_TD_SC);
  rtk_PutBe16(d.data() + 6, TRA_APPL_SEND_TO_PC_OP);
  kidTra01_FillBuffer(e, d.data(), vp_Size);
  kidTra01_ExecuteBuffer(e);
  return true;
}

class Transport : public TraceTest {};

TEST_F(Transport, ApplicationRecordsLeaveAsCheckedFramesWithTextAndCutData) {
  a_tra0_TCTList[5].v_Flags |= TRA_APPL_ON;
  // The 0x04 ends the text, so the 'z' behind it must not appear in the frame.
  u8 text[] = {'a', 'b', 'c', 0x04, 'z', 0};
  u8 data[] = {1, 2, 3, 4, 5, 6};
  tra1_2TraceApplOutput(5, 0, 255, text, sizeof data, data);
  a_tra0_TCTList[5].v_MaxOutputLengthAppl = 1;  // 4 bytes
  tra1_2TraceApplOutput(5, 0, 7, text, sizeof data, data);
  tra1_2TraceApplOutput(6, 0, 7, text, sizeof data, data);  // application traces off
  tra1_3trace(5, "n=%d", 42);
  const std::vector<Frame> f = Frames();
  ASSERT_EQ(f.size(), 3u);
  for (u16 i = 0; i < 3; ++i) {
    EXPECT_EQ(f[i].v_Type, 2);
    EXPECT_TRUE(f[i].v_ChecksumOk);
    EXPECT_EQ(f[i].Op(), TRA_APPL_SEND_TO_PC_OP);
    // The call for process 6 stands between the second and third record and uses up no number.
    EXPECT_EQ(f[i].SeqDigits(), i);
    EXPECT_EQ(rtk_GetBe16(f[i].a_Data.data()), f[i].a_Data.size());
    EXPECT_EQ(rtk_GetBe16(f[i].a_Data.data() + 2), PROCESS_TD_SC);
  }
  // Code 255: the text up to and with its 0x04, then the data.
  EXPECT_EQ(f[0].Body(), (std::vector<u8>{0, 0, 0, 0, 255, 0, 0, 0, 'a', 'b', 'c', 4, 1, 2, 3, 4, 5, 6}));
  // Code 7 carries no text, and the limit of 1 cuts the six data bytes to four.
  EXPECT_EQ(f[1].Body(), (std::vector<u8>{0, 0, 0, 0, 7, 0, 0, 0, 1, 2, 3, 4}));
  // The formatted text comes under code 255, with no terminator behind it.
  EXPECT_EQ(f[2].Body(), (std::vector<u8>{0, 0, 0, 0, 255, 0, 0, 0, 'n', '=', '4', '2'}));
}

TEST_F(Transport, SequenceNumbersAreTwoBase255Digits) {
  usKidTra02_MsgSeq = 300;
  ASSERT_TRUE(Record(12));
  usKidTra02_MsgSeq = TRA_SEQ_MODULUS - 1;  // the last the two digits hold
  ASSERT_TRUE(Record(12));
  ASSERT_TRUE(Record(12));
  const std::vector<Frame> f = Frames();
  ASSERT_EQ(f.size(), 3u);
  // 300 is 1 * 255 + 45, so the digits are 1 and 0x2D.
  EXPECT_EQ(f[0].a_Data[4], 0x01);
  EXPECT_EQ(f[0].a_Data[5], 0x2D);
  // 254 * 255 + 254 is 65024, after which the count returns to 0.
  EXPECT_EQ(f[1].a_Data[4], 254);
  EXPECT_EQ(f[1].a_Data[5], 254);
  EXPECT_EQ(f[2].SeqDigits(), 0);
}

TEST_F(Transport, RefusedRequestsAreNotCountedAsLost) {
  // These requests are turned away before the ring is looked at, so the loss counter is not
  // touched.
  EXPECT_EQ(kidTra01_AllocateBuffer(0), nullptr);
  kidTraceEnable = 0;
  EXPECT_EQ(kidTra01_AllocateBuffer(20), nullptr);
  EXPECT_EQ(tTraLostMsg.ulNrOfLostMsg, 0);
  v_E2pInitialised = 0;  // before the parameters: traced
  // kidTraceEnable is still 0; clearing v_E2pInitialised alone lets the request through.
  EXPECT_NE(kidTra01_AllocateBuffer(20), nullptr);
  pTraceBufferBase = nullptr;  // before the transport's initialisation: nothing
  EXPECT_EQ(kidTra01_AllocateBuffer(20), nullptr);
  EXPECT_EQ(tTraLostMsg.ulNrOfLostMsg, 0);
}

// The line is busy with the first record while the ring fills: two records
// are lost; after the drain the next record wraps to the start and the
// report goes out just before it, with the reserved number.
TEST_F(Transport, LossesAreReportedBeforeTheNextRecordAfterWrapping) {
  // Each record takes 1005 bytes, so eight end at 8040. Neither 1005 nor 305 bytes more fit before
  // the usable end, and a read index still at 0 leaves no room for a wrap.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(Record(1000, static_cast<u8>(i)));
  EXPECT_FALSE(Record(1000));
  EXPECT_FALSE(Record(300));
  EXPECT_EQ(tTraLostMsg.ulNrOfLostMsg, 2);
  EXPECT_EQ(tTraLostMsg.ulSizeLost, 1300);
  // The eight records used 0 to 7, so the first loss reserves 8.
  EXPECT_EQ(vLostMsgSeqNo, 8);
  // No report is among these frames, because no record has been closed since the losses.
  std::vector<Frame> f = Frames();
  ASSERT_EQ(f.size(), 8u);
  for (u16 i = 0; i < 8; ++i) {
    EXPECT_EQ(f[i].SeqDigits(), i);
    EXPECT_TRUE(f[i].v_ChecksumOk);
    EXPECT_EQ(f[i].a_Data[100], i);  // each record once, in order
  }
  ASSERT_EQ(TraceWriteIndex, 8040u);
  // 8040 + 1005 passes the usable end, while 1005 lies below the read index of 8040, so the record
  // goes to offset 0 and a marker is left behind.
  ASSERT_TRUE(Record(1000, 0x77));
  EXPECT_EQ(CIRCULAR_BUFFER_Base[8040], TRA_STATE_WRAP);
  EXPECT_EQ(TraceWriteIndex, 1005u);
  ASSERT_TRUE(Record(20, 0x78));
  f = Frames();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].Op(), TRA_SATURATION_IND);
  EXPECT_TRUE(f[0].v_ChecksumOk);
  ASSERT_EQ(f[0].a_Data.size(), 24u);
  EXPECT_EQ(rtk_GetBe16(f[0].a_Data.data() + 4), 8);  // plain, not in digits
  // Data offsets are four less than the frame offsets in BuildSaturationFrame: 16 is the number of
  // losses, 20 the bytes lost. The 1300 is 1000 + 300, without the five framing bytes of each
  // record.
  EXPECT_EQ(rtk_GetBe32(f[0].a_Data.data() + 16), 2u);
  EXPECT_EQ(rtk_GetBe32(f[0].a_Data.data() + 20), 1300u);
  EXPECT_EQ(f[1].SeqDigits(), 9);  // 8 went to the report
  EXPECT_EQ(f[1].a_Data[100], 0x77);
  EXPECT_EQ(f[2].SeqDigits(), 10);
  EXPECT_EQ(tTraLostMsg.ulNrOfLostMsg, 0);
}

TEST_F(Transport, ReaderAheadOfTheWriterLosesTheRecord) {
  // Seven records of 1005 bytes, once drained, leave both indices at 7035.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(Record(1000));
  Frames();
  ASSERT_TRUE(Record(1000));   // at 7035, being sent
  ASSERT_TRUE(Record(1000));   // wraps to 0
  ASSERT_TRUE(Record(6000));   // ends at 7010, short of R
  // 7010 + 35 is 7045, beyond the read index at 7035, so the request fails although the usable end
  // is not reached.
  EXPECT_FALSE(Record(30));    // would reach R
  EXPECT_EQ(tTraLostMsg.ulNrOfLostMsg, 1);
  EXPECT_EQ(Frames().size(), 3u);
  ASSERT_TRUE(Record(20));
  const std::vector<Frame> f = Frames();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].Op(), TRA_SATURATION_IND);
  // Ten records took 0 to 9 and the report 10.
  EXPECT_EQ(f[1].SeqDigits(), 11);
}

// Losses that go on long with nothing closed after them (a producer that
// never yields) stop at the largest s32 the report carries.
TEST_F(Transport, LostCountsStopAtTheLargestTheReportCarries) {
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(Record(1000));
  // Opens the loss count in the ordinary way, so that a number is reserved before the totals are
  // raised by hand.
  EXPECT_FALSE(Record(1000));
  // Both totals are put just below the limit, since reaching it by real losses would take far too
  // many calls.
  tTraLostMsg.ulNrOfLostMsg = INT32_MAX - 1;
  tTraLostMsg.ulSizeLost = INT32_MAX - 1500;
  EXPECT_FALSE(Record(1000));
  // The room was 1500, so the 1000 bytes still fit and 500 remain; the loss count had room for
  // exactly one more.
  EXPECT_EQ(tTraLostMsg.ulSizeLost, INT32_MAX - 500);
  EXPECT_EQ(tTraLostMsg.ulNrOfLostMsg, INT32_MAX);
  // The first of these exceeds the remaining 500 and stops the size at the limit; the other two
  // must leave it there.
  for (u16 n : {1000, 65000, 200}) EXPECT_FALSE(Record(n));
  EXPECT_EQ(tTraLostMsg.ulSizeLost, INT32_MAX);
  EXPECT_EQ(tTraLostMsg.ulNrOfLostMsg, INT32_MAX);
  // Draining frees the ring, so the next record can be reserved and closed, which is what releases
  // the report.
  Frames();
  ASSERT_TRUE(Record(20));
  const std::vector<Frame> f = Frames();
  ASSERT_EQ(f.size(), 2u);
  ASSERT_EQ(f[0].Op(), TRA_SATURATION_IND);
  EXPECT_EQ(rtk_GetBe32(f[0].a_Data.data() + 16), 0x7FFFFFFFu);
  EXPECT_EQ(rtk_GetBe32(f[0].a_Data.data() + 20), 0x7FFFFFFFu);
}

TEST_F(Transport, RecordsGoInBatchesEachOnce) {
  // The first record starts alone on the idle line; the others collect behind it and are gathered
  // when it completes.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Record(200, static_cast<u8>(i)));
  const std::vector<u8> bytes = (Drain(), hostuart_TestTake(1));
  // Counting raw bytes before looking at frames catches a record sent twice or left out: 200 data
  // bytes and 5 framing bytes, twenty times.
  EXPECT_EQ(bytes.size(), 20u * 205);
  const std::vector<Frame> f = Split(bytes);
  ASSERT_EQ(f.size(), 20u);
  for (u16 i = 0; i < 20; ++i) {
    EXPECT_EQ(f[i].SeqDigits(), i);
    EXPECT_EQ(f[i].a_Data[50], i);
  }
  // After the last completion the line is idle, the ring empty and the sleep bits are given back,
  // so nothing keeps the device awake.
  EXPECT_EQ(vIorbBusy, 0);
  EXPECT_EQ(TraceReadIndex, TraceWriteIndex);
  EXPECT_EQ(v_dpw_SleepBitField & (DPW_UART1_RX | DPW_UART1_TX | DPW_UART1_USED), 0u);
}

TEST_F(Transport, EmergencyFlushSendsWhatIsLeftByPolling) {
  // Both records are reserved before either is closed, so one stays partly filled while the other
  // is complete.
  void* a = kidTra01_AllocateBuffer(30);
  void* b = kidTra01_AllocateBuffer(40);
  ASSERT_TRUE(a && b);
  // Four bytes of the 30 reserved: the record is closed short on purpose.
  const u8 head[] = {0, 30, 0, 0x3B};
  kidTra01_FillBuffer(a, head, sizeof head);
  std::vector<u8> full(40, 0x66);
  kidTra01_FillBuffer(b, full.data(), 40);
  // Cleared after the two reservations, which would otherwise be refused. Closing still works, but
  // Sending() is false and the line stays idle.
  kidTraceEnable = 0;  // closed, never started on the line
  kidTra01_ExecuteBuffer(a);
  kidTra01_ExecuteBuffer(b);
  v_din_FrameChecksum = 0;
  kidTra07_EmergencyFlush();
  const std::vector<u8> bytes = hostuart_TestTake(1);
  const std::vector<Frame> f = Split(bytes);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_TRUE(f[1].v_ChecksumOk);
  EXPECT_FALSE(f[0].v_ChecksumOk);  // not completely filled
  EXPECT_EQ(f[1].a_Data.size(), 40u);
  u8 sum = 0;
  // The flush subtracts each byte it sends from v_din_FrameChecksum, the leading 0xAA included;
  // the same is done here from 0.
  for (u8 x : bytes) sum = static_cast<u8>(sum - x);
  EXPECT_EQ(v_din_FrameChecksum, sum);
  EXPECT_EQ(TraceReadIndex, TraceWriteIndex);
}

// ---- Receive path and the trace process ------------------------------------

void Reseal(std::vector<u8>* pp_Frame) {
  // Sums from the type byte up to the one before the checksum, leaving out byte 0 as the receive
  // path does. The frame must not be empty, because its last byte is overwritten.
  u8 s = 0;
  for (size_t k = 1; k + 1 < pp_Frame->size(); ++k) s = static_cast<u8>(s + (*pp_Frame)[k]);
  pp_Frame->back() = static_cast<u8>(-s);
}

// Starts the trace process and takes its opening frames into start_, so a test that calls Frames()
// later sees only what its own requests caused.
class Process : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    StartProcess();
    start_ = Frames();
  }
  std::vector<Frame> start_;
};

TEST_F(Process, StartSendsTheVersionAndTheConfiguration) {
  ASSERT_EQ(start_.size(), 2u);
  EXPECT_EQ(start_[0].Op(), TRA_VERSION_RSP);
  const std::vector<u8> text = start_[0].Body();
  ASSERT_GE(text.size(), 5u);
  EXPECT_EQ(text.back(), 0);
  char hex[5];
  std::snprintf(hex, sizeof hex, "%04X", v_dsp_fwm_version);
  // The text ends with four hex digits and a zero byte, so the digits lie from 5 to 1 before the
  // end.
  EXPECT_EQ(std::string(text.end() - 5, text.end() - 1), hex);
  EXPECT_EQ(start_[1].Op(), TRA_TARG_CONFIG);
  EXPECT_EQ(start_[1].Body().size(), 104u);
}

TEST_F(Process, PcRequestsConfigureTheTable) {
  Pc(PcFrame(PROCESS_TD_SC, TRA_SYS_ON_REQ, {3, 0x0B, 9, 2}));
  // The 0x0B of the request stands together with 0x80.
  EXPECT_EQ(a_tra0_TCTList[3].v_Flags, 0x8B);
  EXPECT_EQ(a_tra0_TCTList[3].v_MaxOutputLengthSys, 2);
  Pc(PcFrame(PROCESS_TD_SC, TRA_SELECT_EVENT_REQ, {3, 1, 0x3A, 0x00}));
  // Selecting an event replaces 0x80 by 0x40 and keeps the low bits 0x0B; the two bytes 0x3A, 0x00
  // become the first list entry.
  EXPECT_EQ(a_tra0_TCTList[3].v_Flags, 0x4B);
  EXPECT_EQ(a_tra0_TCTList[3].a_SystemEventList[0], 0x3A00);
  Pc(PcFrame(PROCESS_TD_SC, TRA_APPL_ON_REQ, {7, 5}));
  // Switching application traces on adds 0x10 to 0x80, and the second byte becomes the length
  // limit.
  EXPECT_EQ(a_tra0_TCTList[7].v_Flags, 0x90);
  EXPECT_EQ(a_tra0_TCTList[7].v_MaxOutputLengthAppl, 5);
  Pc(PcFrame(PROCESS_TD_SC, TRA_SYS_OFF_REQ, {3}));
  // Switching off drops the low bits and brings 0x80 back in place of 0x40.
  EXPECT_EQ(a_tra0_TCTList[3].v_Flags, 0x80);
  Pc(PcFrame(PROCESS_TD_SC, TRA_SYS_ON_REQ, {200, 0x0F, 1, 1}));  // no such entry: ignored
  Pc(PcFrame(PROCESS_TD_SC, TRA_SYS_APPL_ON_REQ, {0x13, 1, 2, 3, 0x04, 4, 5, 6}));  // two entries
  // The request holds four bytes for each entry from entry 0 on: 0x13 gives 0x93, 0x04 gives 0x84
  // and the last byte, 6, is entry 1's application limit. Entry 2 is not covered and keeps 0x80.
  EXPECT_EQ(a_tra0_TCTList[0].v_Flags, 0x93);
  EXPECT_EQ(a_tra0_TCTList[1].v_Flags, 0x84);
  EXPECT_EQ(a_tra0_TCTList[1].v_MaxOutputLengthAppl, 6);
  EXPECT_EQ(a_tra0_TCTList[2].v_Flags, 0x80);
  Pc(PcFrame(PROCESS_TD_SC, TRA_OFF_REQ, {}));
  EXPECT_EQ(a_tra0_TCTList[7].v_Flags, 0x80);
  std::vector<u16> ops;
  for (const Frame& f : Frames()) ops.push_back(f.Op());
  // Seven requests were sent and three configuration answers are expected.
  EXPECT_EQ(ops, (std::vector<u16>{TRA_TARG_CONFIG, TRA_TARG_CONFIG, TRA_TARG_CONFIG}));
  // The request for entry 200 is passed over without a report.
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Process, ReceiveDropsWhatItMustAndReadsOn) {
  const std::vector<u8> ok = PcFrame(PROCESS_TD_SC, TRA_APPL_ON_REQ, {9, 1});
  std::vector<u8> bad_sum = PcFrame(PROCESS_TD_SC, TRA_APPL_ON_REQ, {10, 1});
  bad_sum.back() ^= 1;
  std::vector<u8> bad_len = PcFrame(PROCESS_TD_SC, TRA_APPL_ON_REQ, {11, 1});
  bad_len[5] = 9;  // message length 9 in a 10-byte frame
  // With a valid checksum again, the frame can fail only on its length.
  Reseal(&bad_len);
  struct {
    const char* what;
    std::vector<u8> bytes;
    // Drops expected to be reported: a header whose length is out of range is passed over
    // silently, while a complete frame that fails a check is reported once.
    u32 reports;
  } const cases[] = {
      {"short header", {0xAA, 0x02, 0x00, 0x04}, 0},
      {"other process", PcFrame(PROCESS_MMI, 0x1234, {1, 2}), 1},
      {"process not hosted", PcFrame(PROCESS_L1S, 0x1234, {1, 2}), 1},
      {"bad checksum", bad_sum, 1},
      {"length disagrees", bad_len, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    din3_GdClearReports();
    // Reset for each case, so the 0x90 below proves that this case's good frame was acted on.
    a_tra0_TCTList[9].v_Flags = 0x80;
    std::vector<u8> bytes = c.bytes;
    // The good frame follows in the same stream, so a receiver that had lost its place would
    // misread it.
    bytes.insert(bytes.end(), ok.begin(), ok.end());
    Pc(bytes);
    EXPECT_EQ(Reports(TRA_ERR_RX_DROPPED), c.reports);
    EXPECT_EQ(a_tra0_TCTList[9].v_Flags, 0x90);  // the next frame is still read
    EXPECT_EQ(a_tra0_TCTList[10].v_Flags, 0x80);
    EXPECT_EQ(a_tra0_TCTList[11].v_Flags, 0x80);
  }
}

TEST_F(Process, OversizedHeaderIsSkippedLikeAShortOne) {
  // 0x0400 is one more than the longest message accepted, so no message bytes are awaited and the
  // next four bytes are read as a header.
  Pc({0xAA, 0x02, 0x04, 0x00});  // 1,024 bytes announced
  Pc(PcFrame(PROCESS_TD_SC, TRA_APPL_ON_REQ, {9, 1}));
  EXPECT_EQ(a_tra0_TCTList[9].v_Flags, 0x90);
}

TEST_F(Process, UnknownRequestIsDroppedWithANonBlockingReport) {
  // The frame is well formed and addressed to the trace process, so it passes the receive path;
  // the report concerns the operation, not the frame.
  Pc(PcFrame(PROCESS_TD_SC, 0x3BE0, {}));
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_NON_BLOCKING);
  EXPECT_EQ(din3_GdReport(0).v_Code, TRA_ERR_UNKNOWN_REQUEST);
}

// Operation type last delivered to the hosted function; 0 means that nothing arrived.
t_OperationType g_TatOp;
const t_OperationDescriptor* TatStandIn(t_RtkObject* pp_Object) {
  g_TatOp = pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType;
  return nullptr;
}

TEST_F(Process, FactoryTestStartLetsFramesReachAnyHostedProcess) {
  rtktest_HostFunction(PROCESS_TAT, TatStandIn);
  g_TatOp = 0;
  // The process is hosted, but without a factory-test start that is not enough and the frame is
  // dropped with a report.
  Pc(PcFrame(PROCESS_TAT, 0x4242, {1, 2}));
  EXPECT_EQ(g_TatOp, 0);
  EXPECT_EQ(Reports(TRA_ERR_RX_DROPPED), 1u);
  s_din_InitStatus[0] |= DIN_FLAG_TAT;
  Pc(PcFrame(PROCESS_TAT, 0x4242, {1, 2}));
  EXPECT_EQ(g_TatOp, 0x4242);
  // Still the one report from the first attempt.
  EXPECT_EQ(Reports(TRA_ERR_RX_DROPPED), 1u);
}

// ---- Hooks -------------------------------------------------------------------

struct Msg {
  t_MsgHeader h;
  u8 body[10];
};

// Messages live in firmware RAM (static storage), as pool blocks do.
Msg g_Msgs[4];

Msg* MakeMsg(u8 vp_Slot, u8 vp_From, u8 vp_To, u16 vp_Op) {
  // The slot is overwritten, so two messages needed at the same time must use different slots.
  Msg& m = g_Msgs[vp_Slot];
  m = Msg{};
  // The identities differ in their first argument, so process 5 to process 4 shows as the bytes 0,
  // 5, 1, 4 in the records.
  m.h = {sizeof(Msg), rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(1, vp_To), vp_Op};
  for (u8 i = 0; i < 10; ++i) m.body[i] = static_cast<u8>(0xB0 + i);
  return &m;
}

// Wraps the message as a received object and hands it to the receive hook, as if a process had
// just been given it.
void Received(Msg* pp_Msg) {
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = &pp_Msg->h;
  tra0_7TraceSysP1(&o);
}

class Hooks : public TraceTest {};

TEST_F(Hooks, ReceivedAndSentMessagesAtTheirLevels) {
  a_tra0_TCTList[4].v_Flags = 0x83;  // received, cut
  a_tra0_TCTList[4].v_MaxOutputLengthSys = 1;
  a_tra0_TCTList[5].v_Flags = 0x88;  // sent, whole
  a_tra0_TCTList[6].v_Flags = 0x81;  // received, header only
  Msg* a = MakeMsg(0, 5, 4, 0x1111);
  Received(a);
  // The same message now passes the send hook, where the flags of its sender, process 5, count.
  tra0_6TraceSysP2(&a->h);
  Msg* b = MakeMsg(1, 1, 6, 0x2222);
  Received(b);
  tra0_6TraceSysP2(&b->h);  // process 1 sends untraced
  // The index points at the slot to be written next, so the newest entry is one before it; adding
  // TRA_HISTORY first keeps the step back from going below 0.
  const u8 idx = static_cast<u8>((v_HistoryMsgIdx + TRA_HISTORY - 1) % TRA_HISTORY);
  // The operation type is in the upper 16 bits and the length in the lower. The newest entry
  // belongs to b.
  EXPECT_EQ(v_HistoryTypeLen[idx], 0x2222u << 16 | sizeof(Msg));
  const std::vector<Frame> f = Frames();
  ASSERT_EQ(f.size(), 3u);
  // Level 3 with a limit of 1 gives the identities, the operation and the first four body bytes.
  EXPECT_EQ(f[0].Body(), (std::vector<u8>{0, 0, 0, 0, 3, 0, 0, 5, 1, 4, 0x11, 0x11, 0xB0, 0xB1, 0xB2, 0xB3}));
  std::vector<u8> whole = {0, 0, 0, 0, 8, 0, 0, 5, 1, 4, 0x11, 0x11};
  for (u8 i = 0; i < 10; ++i) whole.push_back(static_cast<u8>(0xB0 + i));
  EXPECT_EQ(f[1].Body(), whole);
  // Level 1 stops after the operation type.
  EXPECT_EQ(f[2].Body(), (std::vector<u8>{0, 0, 0, 0, 1, 0, 0, 1, 1, 6, 0x22, 0x22}));
  for (const Frame& x : f) EXPECT_EQ(x.Op(), TRA_SYS_SEND_TO_PC);
}

TEST_F(Hooks, EventListSelectsOrExcludes) {
  // With neither upper bit set, the listed event is traced and the other is not; 0x40 turns that
  // round; 0x80 lets 0x3A01 through although it is not listed.
  struct {
    u8 flags;
    u16 op;
    bool traced;
  } const cases[] = {
      {0x01, 0x3A00, true}, {0x01, 0x3A01, false}, {0x41, 0x3A00, false}, {0x41, 0x3A01, true}, {0x81, 0x3A01, true},
  };
  for (const auto& c : cases) {
    // The whole entry is replaced, so no flag or list value carries over from the case before.
    a_tra0_TCTList[4] = t_TCTEntry{c.flags, 0, 0, 0, {0x3A00}};
    Received(MakeMsg(0, 5, 4, c.op));
    EXPECT_EQ(Frames().size(), c.traced ? 1u : 0u) << std::hex << int(c.flags) << " " << c.op;
  }
}

TEST_F(Hooks, TimerExpiryGivesATimeoutRecord) {
  a_tra0_TCTList[4].v_Flags = 0x84;  // any level traces the expiry
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  o.u_ReceivedObj.v_TimerID = rtk_TimerIdentity(0, 4, 0x0405);
  tra0_7TraceSysP1(&o);
  const std::vector<Frame> f = Frames();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].Op(), TRA_TIMEOUT_SEND_TO_PC);
  EXPECT_EQ(f[0].a_Data.size(), 16u);
  // The identity holds the process, 4, above the 16-bit timer number 0x0405.
  EXPECT_EQ(rtk_GetBe32(f[0].a_Data.data() + 12), 0x00040405u);
  const u8 idx = static_cast<u8>((v_HistoryMsgIdx + TRA_HISTORY - 1) % TRA_HISTORY);
  // The receiver is in the lower half; 0xFFFF fills the sender's half, since an expiry has no
  // sending process.
  EXPECT_EQ(v_HistoryTxRx[idx], 0xFFFF0004u);
}

TEST_F(Hooks, ProtocolFilterFollowsTheTransaction) {
  gv_ProtoSysTraOn = true;
  a_Mms_ProcessFilter[0] = PROCESS_MMS;
  gv_ProcessFilterSize = 1;
  // The filter keeps state between calls, so their order matters: 0x3105 is refused here, passes
  // once 0x3100 has been seen, and is refused again after 0x3101.
  EXPECT_FALSE(tra0_15ProtocolSystemTraceFilter(0x3105, PROCESS_MMS));
  EXPECT_TRUE(tra0_15ProtocolSystemTraceFilter(0x3100, PROCESS_MMS));
  EXPECT_TRUE(tra0_15ProtocolSystemTraceFilter(0x3105, PROCESS_MMS));
  EXPECT_TRUE(tra0_15ProtocolSystemTraceFilter(0x2000, PROCESS_RR));
  EXPECT_FALSE(tra0_15ProtocolSystemTraceFilter(0x3101, PROCESS_RR));
  EXPECT_FALSE(tra0_15ProtocolSystemTraceFilter(0x3105, PROCESS_MMS));
  // With the protocol filter off, even the 0x3101 refused above passes.
  gv_ProtoSysTraOn = false;
  EXPECT_TRUE(tra0_15ProtocolSystemTraceFilter(0x3101, PROCESS_RR));
}

TEST_F(Hooks, PackedTableHasTheEvenProcessInTheHighNibble) {
  a_tra0_TCTList[2].v_Flags = 0x81;
  a_tra0_TCTList[3].v_Flags = 0x90;
  a_tra0_TCTList[4].v_Flags = 0xA8;
  u8 packed[64] = {};
  tra6_2TCT2EEPROM(packed);
  // Entry 2 gives the nibble 1 from its level, entry 3 the nibble 4 from its 0x10 bit. Entries 2
  // and 3 share byte 1, entries 4 and 5 byte 2.
  EXPECT_EQ(packed[1], 0x14);
  EXPECT_EQ(packed[2], 0xA0);
  // Cleared so that the flags checked below can come only from the packed bytes.
  tra0_ClearTable();
  tra6_3EEPROM2TCT(packed);
  EXPECT_EQ(a_tra0_TCTList[2].v_Flags, 0x81);
  // The 0x80 this entry had before packing does not come back, whereas entry 2, which has a level,
  // gets it again.
  EXPECT_EQ(a_tra0_TCTList[3].v_Flags, 0x10);
  EXPECT_EQ(a_tra0_TCTList[4].v_Flags, 0xA2);  // the sent bit comes back as received level 2
  EXPECT_EQ(a_tra0_TCTList[5].v_Flags, 0x00);
}

}  // namespace

// ---- The developers' decoder reads what the transport sends ------------------

namespace {

std::string Decode(const std::vector<u8>& vp_Bytes, int* pp_Exit) {
  // One file per process: the suite and the shuffled run may decode at once.
  const std::string file = ::testing::TempDir() + "trace_decoder_input." + std::to_string(getpid()) + ".bin";
  FILE* f = std::fopen(file.c_str(), "wb");
  std::fwrite(vp_Bytes.data(), 1, vp_Bytes.size(), f);
  std::fclose(f);
  const std::string cmd = std::string("python3 ") + TRACE_DECODER + " " + file;
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  *pp_Exit = WEXITSTATUS(pclose(p));
  // Removed after pclose has waited for the decoder to finish reading.
  std::remove(file.c_str());
  return out;
}

TEST_F(Hooks, DecoderShowsRecordsLossesAndFaults) {
  a_tra0_TCTList[PROCESS_RR].v_Flags = 0x83;
  // One unit of four bytes, which is why the decoded line stops at b3.
  a_tra0_TCTList[PROCESS_RR].v_MaxOutputLengthSys = 1;
  a_tra0_TCTList[PROCESS_MMI].v_Flags |= TRA_APPL_ON;
  Received(MakeMsg(0, PROCESS_MM, PROCESS_RR, 0x1111));
  tra1_3trace(PROCESS_MMI, "hello %d", 7);
  {  // a non-blocking report as the start-up's writes it: a record of the ring, numbered
    const u8 gd[20] = {0, 20, 0, 0x3B, 0, 0, 0x3B, 0x60, 0, 0, 0, 0, 0x0A, 0, DIN_GD_NON_BLOCKING, 0, 1, 2, 3, 4};
    void* e = kidTra01_AllocateBuffer(sizeof gd);
    ASSERT_NE(e, nullptr);
    kidTra01_FillBuffer(e, gd, sizeof gd);
    kidTra01_ExecuteBuffer(e);
  }
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(Record(1000));
  EXPECT_FALSE(Record(1000));
  Drain();
  // Closing this record is what lets the loss report out, just ahead of it.
  ASSERT_TRUE(Record(20));
  Drain();
  std::vector<u8> bytes = hostuart_TestTake(1);
  int exit_code = 0;
  std::string out = Decode(bytes, &exit_code);
  EXPECT_EQ(exit_code, 0) << out;
  EXPECT_NE(out.find("received L3 MM -> RR/1 0x1111 b0 b1 b2 b3"), std::string::npos) << out;
  EXPECT_NE(out.find("TRA_APPL_SEND_TO_PC: fn 0 code 255 \"hello 7\""), std::string::npos) << out;
  EXPECT_NE(out.find("LOST 1 records (1000 bytes)"), std::string::npos) << out;
  EXPECT_NE(out.find("GENERAL DEFENSE fn 0 non-blocking 0x01020304"), std::string::npos) << out;
  // Three small records, eight of 1000 bytes, the report and the last record make 13. The report
  // carries the reserved number, so the loss shows up as no gap.
  EXPECT_NE(out.find("13 frames, 0 checksum errors, 0 sequence gaps, 1 records lost"), std::string::npos) << out;
  // A frame dropped on the way and a byte hit: a gap and a checksum error.
  const std::vector<Frame> f = Split(bytes);
  // A frame is its data and five bytes more. Erasing the second frame makes the numbers jump from
  // 0 to 2.
  const size_t first = 5 + f[0].a_Data.size(), second = 5 + f[1].a_Data.size();
  bytes.erase(bytes.begin() + static_cast<long>(first), bytes.begin() + static_cast<long>(first + second));
  // Byte 6 is the third data byte of the first frame, so that frame's checksum no longer holds
  // while its length stays intact.
  bytes[6] ^= 0x40;
  out = Decode(bytes, &exit_code);
  EXPECT_EQ(exit_code, 1);
  EXPECT_NE(out.find("CHECKSUM ERROR"), std::string::npos) << out;
  EXPECT_NE(out.find("GAP: expected 1"), std::string::npos) << out;
}

}  // namespace
