// The SMS supervisor in its task: start-up steps over a card, received
// messages and their storing, status reports, message waiting, push and
// SIM data download, sending with retries, and the requests.
#include <gtest/gtest.h>

#include "guf.h"
#include "spmtest.h"

namespace {

using spmtest::Bytes;
using spmtest::Deliver;
using spmtest::Free;
using spmtest::Record;
using spmtest::Text;
using spmtest::WithSc;
using spmtest::g_Steer;

// Shared base for the supervisor's tests. It adds a default card, a start-up that leaves an empty
// message log, and two shortcuts over that log. The log `got` keeps everything since it was last
// cleared, so counts and last-message lookups cover that whole span.
class SpmTest : public spmtest::SpmTest {
 protected:
  // A card of n free records, SMSR as long, two parameter records.
  void Card(size_t n) {
    // Records here are numbered from 0 in the vectors but from 1 in messages: `card.sms[1]` is
    // record 2. EF SMSS starts with reference 0 and flag byte 0xFF; a message refused for lack of
    // room turns that byte into 0xFE.
    card.sms.assign(n, Free());
    card.smss = {0x00, 0xFF};
    card.smsr.assign(n, Bytes(30, 0x00));
    // A parameter record of 40 bytes has 40 - 28 = 12 bytes of name, the indicator byte at 12, the
    // destination at 13 to 24 and the service centre at 25 to 36. In the indicator a cleared bit
    // means present, so 0xFD announces only the centre. The second record stays all 0xFF, that is,
    // unused.
    Bytes p(40, 0xFF);
    p[12] = 0xFD;  // SC address present
    const Bytes sc = {0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
    std::copy(sc.begin(), sc.end(), p.begin() + 25);
    card.smsp = {p, Bytes(40, 0xFF)};
  }
  void Ready(size_t n = 10) {
    Card(n);
    // Start-up reads the card, so the card must be filled first. Clearing the log afterwards keeps
    // the start-up's own reads and indications out of what a test counts.
    StartUp();
    got.clear();
  }
  // Counts the update requests sent to SIM access for one file. A request is counted even when the
  // card refuses it, so a test that needs the content must look at the card as well.
  int Writes(u8 vp_Index) const {
    int n = 0;
    for (const auto& r : got)
      n += r.process() == PROCESS_SAP && (r.op & 0xFF) == SAP_PRIM_RECORD_UPDATE && r.body(0) == vp_Index;
    return n;
  }
  // Gives the latest text indication in the log, or null. Without a clear in between, a message
  // that is not indicated leaves the previous one's indication here.
  const spvtest::Received* Ind() const { return Last(PROCESS_MMI, APPI_SMS_RECEIVE_MSG_IND); }
};

// ---------------------------------------------------------------- start-up

TEST_F(SpmTest, StartUpReadsTheFilesAndAnswersEachStep) {
  Card(10);
  // Two of the ten records are used: record 3 holds an unread text and record 6 a sent SUBMIT with
  // reference 7. That gives the 8 free, 1 to be read and 1 sent expected in the list indication.
  card.sms[2] = Record(3, Deliver(0x00, 0x00, Text("hi")));
  card.sms[5] = Record(5, WithSc({0x01, 0x07, 0x04, 0x91, 0x33, 0x16, 0x00, 0x00, 0x02, 0xE8, 0x34}));
  // The first byte, 6, names the EF SMS record the report belongs to. The report's own reference,
  // 0x07 at byte 2, is that of the SUBMIT in record 6. The link shows up later as the status
  // report flag on image 5.
  card.smsr[0] = Bytes{6, 0x06, 0x07, 0x04, 0x91, 0x33, 0x16, 0x21, 0x30, 0x41, 0x51, 0x32, 0x04, 0x8A, 0x21, 0x30,
                       0x41, 0x51, 0x33, 0x04, 0x8A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Reference 5, and a flag byte with its lowest bit cleared: the supervisor must come up already
  // knowing that an earlier message was refused for lack of room.
  card.smss = {0x05, 0xFE};
  card.vmwi = {0x5A, 0x55};
  StartUp();
  EXPECT_EQ(StepAnswers(), (std::map<u8, bool>{{23, true}, {24, true}, {25, true}, {26, true}, {27, true}}));
  EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle);
  EXPECT_EQ(g_spm.v_MsgRef, 5);
  EXPECT_TRUE(g_spm.v_MemCapaExceeded);
  const auto* l = Last(PROCESS_MMI, APPI_SMS_STATUS_MSG_LIST_IND);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->appi(0), 8);  // free
  EXPECT_EQ(l->appi(1), 10);
  EXPECT_EQ(l->appi(3), 1);  // to be read
  EXPECT_EQ(l->appi(6), 1);  // sent
  EXPECT_EQ(a_spm_RecordImage[2].v_Status, SPM_TO_BE_READ);
  EXPECT_EQ(a_spm_StatusReportImage[0], 6);
  EXPECT_TRUE(a_spm_RecordImage[5].v_WhichInfo & SPM_WI_STATUS_REPORT);
  // EF SMS: two enquiries, then records 1 to 6 (the last used one); EF SMSR: one enquiry, record 1.
  int vl_SmsReads = 0;
  for (const auto& r : got) vl_SmsReads += r.op == MOBI_SAP_RECORD_READ_REQ && r.body(0) == SPM_EF_SMS;
  EXPECT_EQ(vl_SmsReads, 6);
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_FILE_ENQUIRE_REQ), 3u);
  // EF VMWI 0x5A: voice waiting, icon 0 without the alternate line.
  const auto* w = Last(PROCESS_MMI, APPI_SMS_WAITING_IND);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->appi(1), 0);
  EXPECT_EQ(w->appi(4), 0);
  // Services: read, write, send, send with report, read and write parameters.
  const auto* s = Last(PROCESS_MMI, APPI_SMS_SERVICES_IND);
  ASSERT_NE(s, nullptr);
  for (u8 i = 0; i < 6; ++i) EXPECT_TRUE(upv_AccessGranted(s->appi(1 + i))) << int(i);
}

TEST_F(SpmTest, FileSizesFromTheList) {
  // The EF SMS count is cut to 100, and the EF SMSR count to the smaller of its own and the
  // resulting EF SMS count: 10 and 20 give 10 and 10. Only an EF SMS above 100 turns on record by
  // record reading; exactly 100 does not, nor does a long EF SMSR on its own.
  struct {
    u8 sms, smsr;
    u8 want_sms, want_smsr;
    bool one_by_one;
  } const k_Cases[] = {
      {150, 150, 100, 100, true}, {10, 20, 10, 10, false}, {100, 100, 100, 100, false}, {10, 150, 10, 10, false}};
  for (const auto& c : k_Cases) {
    // The list starts with the number of files, then gives index, record count and record length
    // for each. EF SMSP's 60 records are cut to 50, and its length of 40 leaves 40 - 28 = 12 bytes
    // of name.
    AppiToProc(SPV_LIST_INFO_IND, {3, SPM_EF_SMS, c.sms, 176, SPM_EF_SMSR, c.smsr, 30, SPM_EF_SMSP, 60, 40},
               PROCESS_ACC);
    EXPECT_EQ(g_spm.v_NbSmsRecords, c.want_sms);
    EXPECT_EQ(g_spm.v_NbSmsrRecords, c.want_smsr);
    EXPECT_EQ(g_spm.v_SapDoNotManageNbMaxSms, c.one_by_one);
    EXPECT_EQ(g_spm.v_NbSmspRecords, 50);
    EXPECT_EQ(v_spm_SmspAlphaIdLength, 12);
  }
}

TEST_F(SpmTest, LargeStoreIsReadRecordByRecord) {
  Card(150);
  // Index 120 is record 121, past the 100 the supervisor manages. It is neither read nor counted,
  // so all 100 managed records are reported free although the card holds a message.
  card.sms[120] = Record(3, Deliver(0x00, 0x00, Text("beyond")));
  card.smsr.resize(5);
  StartUp();
  int n = 0;
  // With a store above 100 records, each managed record gets its own read even when it is free. In
  // the smaller store of the first test, reading stopped at the last used record.
  for (const auto& r : got) n += r.op == MOBI_SAP_RECORD_READ_REQ && r.body(0) == SPM_EF_SMS;
  EXPECT_EQ(n, 100);
  EXPECT_EQ(g_spm.v_NbFreeSmsRecords, 100);
}

TEST_F(SpmTest, ReceptionWaitsForTheMessageFiles) {
  Card(5);
  ListInfo();
  // The message arrives before any file has been read. It is kept unanswered, not refused, and the
  // single answer comes only once both the EF SMS and the EF SMSR steps are done; after the first
  // of them the count is still 0.
  Receive(Deliver(0x00, 0x00, Text("early")));
  EXPECT_EQ(Rsps(), 0u);
  Step(SPV_SMS_START_INIT_SMS_REQ, SPM_INIT_SMS);
  EXPECT_EQ(Rsps(), 0u);
  Step(SPV_SMS_START_INIT_SMSR_REQ, SPM_INIT_SMSR);
  EXPECT_EQ(Rsps(), 1u);
  EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle);
}

TEST_F(SpmTest, StepAskedAgainWhileReadingRestarts) {
  Card(5);
  card.sms[0] = Record(1, Deliver(0x00, 0x00, Text("a")));
  ListInfo();
  // SIM access answers only when the test says: hold its answers back.
  std::vector<t_MsgHeader*> held;
  // The handler collects requests to SIM access instead of answering them, which freezes the step
  // at its enquiries. It refers to a local vector, and it is replaced by an empty one as soon as
  // the count is checked.
  on_receive = [&](t_MsgHeader* m) {
    if (rtk_IdentityProcess(m->s_Receiver) == PROCESS_SAP) held.push_back(m);
  };
  Step(SPV_SMS_START_INIT_SMS_REQ, SPM_INIT_SMS);
  ASSERT_EQ(held.size(), 2u);  // the two enquiries
  on_receive = [](t_MsgHeader*) {};
  // From here the test plays SIM access itself. The two enquiry answers differ only in their last
  // byte, 4 and then 0; after both, the step has moved on to reading records.
  Bytes cnf(37, 0);
  cnf[0] = SPM_EF_SMS;
  cnf[36] = 4;
  ToProc(MOBI_SAP_FILE_ENQUIRE_CNF, cnf, PROCESS_SAP);
  cnf[36] = 0;
  ToProc(MOBI_SAP_FILE_ENQUIRE_CNF, cnf, PROCESS_SAP);
  EXPECT_EQ(State(), a_spm_InitSms);
  // A record read is still unanswered, so the repeated request cannot start at once. The
  // supervisor goes to the aborted state and waits for that answer, which then belongs to the old
  // run and not to the new one.
  Step(SPV_SMS_START_INIT_SMS_REQ, SPM_INIT_SMS);
  EXPECT_EQ(State(), a_spm_InitSmsAborted);
  // One more SIM answer: the first step fails with cause 7, the second starts.
  RecordCnf(SPM_EF_SMS, 1, card.sms[0]);
  const auto* e = Last(PROCESS_ACC, SPV_START_INIT_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->appi(0), 16);
  EXPECT_EQ(e->appi(1), 7);
  EXPECT_EQ(e->appi(2), SPM_INIT_SMS);
  EXPECT_EQ(State(), a_spm_PreInitSmsSmsr);
}

// ---------------------------------------------------------------- receiving

TEST_F(SpmTest, TextIsStoredThenAcknowledgedAndIndicated) {
  Ready();
  // Record 1 is filled after start-up, so the card and the supervisor's image must both be changed
  // by hand. The first free record is then 2, the position expected in the indications below.
  card.sms[0] = Record(1, Deliver(0x00, 0x00, Text("old")));
  a_spm_RecordImage[0].v_Status = SPM_READ;
  const Bytes m = Deliver(0x00, 0x00, Text("hello"));
  Receive(m, 0);
  ASSERT_EQ(Writes(SPM_EF_SMS), 1);
  EXPECT_EQ(card.sms[1], Record(3, m));
  const auto* stored = Last(PROCESS_ACC, SPV_SMS_STORED_IND);
  ASSERT_NE(stored, nullptr);
  // The first value counts the files that follow: 3, then 0x8B, 38 and 37. This is the list for an
  // ordinary text; the operator downloads further down replace it.
  EXPECT_EQ(stored->appi(1, 4), (Bytes{3, 0x8B, 38, 37}));
  // RP-ACK only after the write.
  size_t vl_Write = 0, vl_Ack = 0;
  // The log is in order of arrival, so comparing positions proves the order. Had neither message
  // been found, both positions would be 0 and the strict comparison would fail.
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].op == MOBI_SAP_RECORD_UPDATE_REQ) vl_Write = i;
    if (got[i].op == CAPI_SMS_RECEIVE_RSP) vl_Ack = i;
  }
  EXPECT_LT(vl_Write, vl_Ack);
  EXPECT_EQ(LastRsp().cause_select, 0);
  ASSERT_NE(Ind(), nullptr);
  EXPECT_EQ(Ind()->appi(2), 2);  // position
  EXPECT_EQ(Ind()->appi(3), SPM_TO_BE_READ);
  const auto* pdu = Last(PROCESS_ATPCTM, APPI_SMS_RECEIVE_MSG_PDU_IND);
  ASSERT_NE(pdu, nullptr);
  EXPECT_EQ(pdu->appi(1), 2);
  EXPECT_EQ(pdu->appi(3), m.size());
  EXPECT_EQ(a_spm_RecordImage[1].v_Status, SPM_TO_BE_READ);
  EXPECT_EQ(g_spm.v_NbToBeReadSmsRecords, 1);
  EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle);
}

TEST_F(SpmTest, MessagesThatAreNotStored) {
  // Each of these is acknowledged to the network but leaves the card untouched. Those shown to the
  // user carry position 0, since there is no record to name. The last push has a port header of 7
  // bytes and nothing behind it, so there is no notification to pass on.
  struct {
    const char* name;
    Bytes msg;
    bool indicated;
  } const k_Cases[] = {
      {"class 0", Deliver(0x00, 0xF0, Text("flash")), true},
      {"short message type 0", Deliver(0x40, 0x00, Text("ping")), false},
      {"discard group with text shown", Deliver(0x00, 0xC0, Text("vm")), true},
      {"discard group without text", Deliver(0x00, 0xC8, {0}), false},
      {"//WD", Deliver(0x00, 0x00, Text("//WD x")), false},
      {"//PP in 8-bit", Deliver(0x00, 0x04, {5, '/', '/', 'P', 'P', ' '}), false},
      {"WAP push without a notification", Deliver(0x00, 0x04, {7, 6, 5, 4, 0x0B, 0x84, 0x23, 0xF0}, 0x44), false},
  };
  for (const auto& c : k_Cases) {
    Ready();
    Receive(c.msg);
    EXPECT_EQ(Writes(SPM_EF_SMS), 0) << c.name;
    EXPECT_EQ(LastRsp().cause_select, 0) << c.name;
    EXPECT_EQ(Ind() != nullptr, c.indicated) << c.name;
    if (c.indicated) {
      EXPECT_EQ(Ind()->appi(2), 0) << c.name;
    }
  }
}

TEST_F(SpmTest, ReplaceMessageOverwritesItsRecord) {
  Ready();
  // Protocol identifier 0x41 is a replace type. A later message with the same identifier and the
  // same originator takes over the record: the first goes to 1, the plain text to 2, and the
  // second back into 1 with its status set to unread again.
  Receive(Deliver(0x41, 0x00, Text("first")));
  ASSERT_EQ(Ind()->appi(2), 1);
  EXPECT_EQ(Ind()->appi(4), 0);
  Receive(Deliver(0x00, 0x00, Text("other")));
  EXPECT_EQ(Ind()->appi(2), 2);
  const Bytes second = Deliver(0x41, 0x00, Text("second"));
  Receive(second);
  EXPECT_EQ(Ind()->appi(2), 1);
  EXPECT_EQ(Ind()->appi(4), 1);  // replaced
  EXPECT_EQ(card.sms[0], Record(3, second));
  // Another originator is not replaced.
  Receive(Deliver(0x41, 0x00, Text("third"), 0x04, {0x04, 0x91, 0x33, 0x17}));
  EXPECT_EQ(Ind()->appi(2), 3);
}

TEST_F(SpmTest, ConcatenatedPartsWithoutRoomGoToPhoneMemory) {
  Ready(3);
  // Phone memory is given room, so parts that do not fit on the card have somewhere to go instead
  // of being refused.
  g_Steer.me_full = false;
  Receive(Deliver(0x00, 0x00, Text("x")));  // one record left... two free
  ASSERT_EQ(g_spm.v_NbFreeSmsRecords, 2);
  for (u8 seq = 1; seq <= 3; ++seq) {
    // The header reads: 5 bytes follow, element 0 of length 3, reference 0x42, 3 parts in all, and
    // this part's number. Three parts cannot fit in two free records, so even the first goes to
    // phone memory, which keeps the message in one place.
    Receive(Deliver(0x00, 0x04, {6, 5, 0x00, 0x03, 0x42, 0x03, seq}, 0x44));
    ASSERT_NE(Ind(), nullptr);
    EXPECT_EQ(Ind()->appi(2), 0) << int(seq);
    EXPECT_EQ(Ind()->appi(1), SPM_IN_PHONE) << int(seq);
    EXPECT_EQ(Ind()->appi(52 + 64 - 12 + 3), seq);  // sequence in the TPDU's concatenation bytes
  }
  // The choice of phone memory must end with the last part. If it stayed set, the next plain text
  // would not go to record 2, which is still free.
  EXPECT_FALSE(g_spm.v_NoSaveInSimSlave);
  Receive(Deliver(0x00, 0x00, Text("after")));
  EXPECT_EQ(Ind()->appi(2), 2);
  // Part 13 is acknowledged and dropped.
  got.clear();
  // Part 13 of 14 under a new reference. The log was cleared just before, as the indication of the
  // previous text would otherwise be found here.
  Receive(Deliver(0x00, 0x04, {6, 5, 0x00, 0x03, 0x43, 0x0E, 13}, 0x44));
  EXPECT_EQ(LastRsp().cause_select, 0);
  EXPECT_EQ(Ind(), nullptr);
}

TEST_F(SpmTest, RefusalsOfAReceivedMessage) {
  struct {
    const char* name;
    size_t records;
    bool init_done;
    Bytes msg;
    u8 cause;
    bool memory_full;
  } const k_Cases[] = {
      {"both memories full", 1, true, Deliver(0x00, 0xF1, Text("c1")), 22, true},
      {"class 2 without room", 1, true, Deliver(0x00, 0xF2, Text("c2")), 22, true},
      {"index not ready", 5, false, Deliver(0x00, 0x00, Text("t")), 111, false},
      {"TPDU that does not decode", 5, true, WithSc({0x04, 0x04, 0x91}), 111, false},
      {"a SUBMIT", 5, true, WithSc({0x01, 0x00, 0x04, 0x91, 0x33, 0x16, 0x00, 0x00, 0x00}), 111, false},
  };
  for (const auto& c : k_Cases) {
    Ready(c.records);
    // With a single record, one text fills the card and sets up the cases without room. It must be
    // accepted, so the steering for the case is applied only afterwards.
    if (c.records == 1) Receive(Deliver(0x00, 0x00, Text("fill")));
    got.clear();
    g_spm.v_MsgRejectedBeforeInitDone = false;
    g_Steer.init_done = c.init_done;
    Receive(c.msg);
    EXPECT_EQ(LastRsp().cause_select, 69) << c.name;
    EXPECT_EQ(LastRsp().cause, c.cause) << c.name;
    EXPECT_EQ(Writes(SPM_EF_SMS), 0) << c.name;
    EXPECT_EQ(Ind(), nullptr) << c.name;
    // Only a refusal for lack of room, cause 22, is noted on the card: the flag byte goes from
    // 0xFF to 0xFE. The refusals with cause 111 leave it alone.
    EXPECT_EQ(card.smss[1], c.memory_full ? 0xFE : 0xFF) << c.name;
    EXPECT_EQ(g_spm.v_MsgRejectedBeforeInitDone, !c.init_done) << c.name;
    EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle) << c.name;
  }
  // Room again: the network is told, and EF SMSS is marked back.
  Ready(1);
  g_Steer.init_done = true;
  Receive(Deliver(0x00, 0x00, Text("fill")));
  Receive(Deliver(0x00, 0xF1, Text("c1")));
  ASSERT_EQ(card.smss[1], 0xFE);
  // Called directly, in place of an event that frees phone memory. It makes the supervisor ask for
  // the memory available message to be sent once, and after a confirmation without a cause the
  // card's flag byte is back at 0xFF.
  spm2_150UpdateMemcapMe();
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SMS_MEMORY_AVAIL_REQ), 1u);
  ToProc(CAPI_SMS_MEMORY_AVAIL_CNF, {0, 0, 0}, PROCESS_CMR);
  EXPECT_EQ(card.smss[1], 0xFF);
}

// The card's IMSI is of 001-01; operator A is 001-01 and B 001-02 unless
// a case moves them.
class SpmOperatorTest : public SpmTest {
 protected:
  void SetUp() override {
    SpmTest::SetUp();
    // Decoded with swapped digits, the IMSI begins 0, 01, 01, which is country 001 and network 01.
    // The operator entries below use the same swapping: 0x00F1 is 001, 0x10 is 01 and 0x20 is 02.
    Block(0x0F4B, {0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98});
    s_spm_OperatorDownloads = {0x00F1, 0x10, "+3361", 0x00F1, 0x10, "MBOXU"};
    Ready();
  }
  void TearDown() override {
    // The operator table is global, so it is emptied here; otherwise later tests with the same
    // originator and network could match it.
    s_spm_OperatorDownloads = {};
    SpmTest::TearDown();
  }
  // The files named in the latest stored indication: a count at 1 and the list from 2 on. It is
  // empty when nothing was indicated as stored.
  Bytes Refreshed() const {
    const auto* i = Last(PROCESS_ACC, SPV_SMS_STORED_IND);
    return i == nullptr ? Bytes{} : i->appi(2, i->appi(1));
  }
};

// Length 4 counts half bytes, and type 0xD0 marks an alphanumeric address. Unpacked to 7 bits,
// 0x41 gives A, and 0x21 shifted left by one gives 0x42, which is B.
const Bytes k_AlphaOa = {0x04, 0xD0, 0x41, 0x21};  // "AB"

TEST_F(SpmOperatorTest, DownloadsChangeTheRefreshList) {
  // Operator A is recognised by the network of the IMSI together with the originator. Operator B
  // needs its exact keyword and an alphanumeric sender. When one condition fails, the message is
  // an ordinary one with the ordinary list; in all cases it is stored, acknowledged and indicated.
  struct {
    const char* name;
    Bytes msg;
    u16 mnc_a, mnc_b;
    Bytes refreshed;
  } const k_Cases[] = {
      {"A", Deliver(0x41, 0xF6, {2, 0x01, 0x02}), 0x10, 0x10, {11, 12, 17}},
      {"A, SIM of another operator", Deliver(0x41, 0xF6, {2, 0x01, 0x02}), 0x20, 0x10, {0x8B, 38, 37}},
      {"A, other originator", Deliver(0x41, 0xF6, {2, 0x01, 0x02}, 0x04, {0x04, 0x91, 0x33, 0x17}), 0x10, 0x10,
       {0x8B, 38, 37}},
      {"B's keyword, not alphanumeric", Deliver(0x00, 0x00, Text("MBOXU")), 0x10, 0x10, {0x8B, 38, 37}},
      {"B's sender, other text", Deliver(0x00, 0x00, Text("MBOX"), 0x04, k_AlphaOa), 0x10, 0x10, {0x8B, 38, 37}},
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.name);
    // The networks are changed after start-up and still take effect, so they are compared when a
    // message arrives, not once at the start.
    s_spm_OperatorDownloads.v_MncA = c.mnc_a;
    s_spm_OperatorDownloads.v_MncB = c.mnc_b;
    got.clear();
    Receive(c.msg);
    EXPECT_EQ(Refreshed(), c.refreshed);
    EXPECT_EQ(LastRsp().cause_select, 0);
    EXPECT_NE(Ind(), nullptr);
  }
}

TEST_F(SpmOperatorTest, DownloadBIsErasedOnceStored) {
  for (const u8 dcs : {0x00, 0xF2}) {
    SCOPED_TRACE(int{dcs});
    got.clear();
    Receive(Deliver(0x00, dcs, Text("MBOXU"), 0x04, k_AlphaOa));
    EXPECT_EQ(Refreshed(), (Bytes{46}));
    // One write stores the message and a second one frees the record, so the second pass finds
    // record 1 free again. Class 2, 0xF2, must end the same way as no class.
    EXPECT_EQ(Writes(SPM_EF_SMS), 2);
    EXPECT_EQ(card.sms[0][0], SPM_FREE);
    EXPECT_EQ(LastRsp().cause_select, 0);
    EXPECT_EQ(Ind(), nullptr);
    EXPECT_EQ(a_spm_RecordImage[0].v_Status, SPM_FREE);
    EXPECT_EQ(g_spm.v_NbFreeSmsRecords, 10);
    EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle);
  }
}

TEST_F(SpmOperatorTest, WriteErrorOfDownloadAIsReportedToTheStartUp) {
  for (const bool a : {true, false}) {
    SCOPED_TRACE(a);
    // With 0x20 the entry no longer fits the card's IMSI, so the same message is an ordinary one.
    // The failed write is reported to ACC in both passes, but the form with 16 as second byte is
    // only for the download.
    s_spm_OperatorDownloads.v_MncA = a ? 0x10 : 0x20;
    card.refuse.insert({SAP_PRIM_RECORD_UPDATE, SPM_EF_SMS});
    got.clear();
    Receive(Deliver(0x41, 0xF6, {2, 0x01, 0x02}));
    EXPECT_EQ(LastRsp().cause_select, SPM_RP_ERROR);
    EXPECT_EQ(LastRsp().cause, SPM_RP_PROTOCOL_ERROR);
    const auto* e = Last(PROCESS_ACC, SPV_SIM_ERROR_IND);
    ASSERT_NE(e, nullptr);
    if (a) EXPECT_EQ(e->appi(0, 5), (Bytes{0x47, 16, 0xFF, 0x94, 0x04}));
    else EXPECT_NE(e->appi(1), 16);
    // The mark must be dropped after a failed write too, or it would carry over to the next
    // message.
    EXPECT_FALSE(g_spm.v_OperatorDownloadA);
  }
}

TEST_F(SpmTest, ClassTwoIsReadBackFromTheCard) {
  Ready();
  card.rewrite_class2 = true;
  Receive(Deliver(0x00, 0xF2, Text("secret")));
  ASSERT_NE(Ind(), nullptr);
  // The start-up reads were cleared from the log, so this one read is the supervisor fetching the
  // record back after its own write. A SIM may change a class 2 message while storing it.
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_RECORD_READ_REQ), 1u);
  // The image holds what the card kept, not what was received.
  EXPECT_EQ(static_cast<u8>(a_spm_RecordImage[0].u_SmsTPDU.s_Deliver.a_UserData[1]), 0x21);
}

TEST_F(SpmTest, StatusReportIsStored) {
  Ready();
  const Bytes sr = WithSc({0x06, 0x2A, 0x04, 0x91, 0x33, 0x16, 0x21, 0x30, 0x41, 0x51, 0x32, 0x04, 0x8A, 0x21, 0x30,
                           0x41, 0x51, 0x33, 0x04, 0x8A, 0x00});
  Receive(sr);
  // On the card the report has the ordinary unread status, 3, in EF SMS. Only the image and the
  // indication tell it apart as an unread report, and the AT process is sent no PDU for it.
  EXPECT_EQ(card.sms[0], Record(3, sr));
  EXPECT_EQ(a_spm_RecordImage[0].v_Status, SPM_SR_TO_BE_READ);
  ASSERT_NE(Ind(), nullptr);
  EXPECT_EQ(Ind()->appi(3), SPM_SR_TO_BE_READ);
  EXPECT_EQ(Count(PROCESS_ATPCTM, APPI_SMS_RECEIVE_MSG_PDU_IND), 0u);
  EXPECT_EQ(LastRsp().cause_select, 0);
}

TEST_F(SpmTest, CphsIndicationUpdatesVmwi) {
  Ready();
  ASSERT_EQ(card.vmwi[0], 0x55);
  Receive(Deliver(0x00, 0x00, Text("vm"), 0x04, {0x04, 0xD0, 0x91, 0x00}));
  EXPECT_EQ(card.vmwi[0], 0xA5);
  const auto* w = Last(PROCESS_MMI, APPI_SMS_WAITING_IND);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->appi(1), 0);  // voice
  EXPECT_EQ(w->appi(3), 2);  // line 2
  EXPECT_EQ(w->appi(4), 255);
  EXPECT_EQ(w->appi(5), 1);
  EXPECT_EQ(w->appi(6), 1);  // active
  EXPECT_EQ(LastRsp().cause_select, 0);
  EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle);
}

TEST_F(SpmTest, WapPushOfAnMmsNotification) {
  // Ports 2948, WSP push: TID, type 6, header length 3, {0xAF, 0x84, 0x80}, body "ABC".
  const Bytes ud = {16, 6, 5, 4, 0x0B, 0x84, 0x23, 0xF0, 0x01, 0x06, 0x03, 0xAF, 0x84, 0x80, 'A', 'B', 'C'};
  // The transport setting picks the receiver. The MMS process gets only the 3 bytes of body, with
  // the port and push headers removed; WNET gets all 17 bytes of user data, including the leading
  // length.
  for (u8 transport : {1, 0}) {
    Ready();
    g_Steer.mms_transport = transport;
    Receive(Deliver(0x00, 0x04, ud, 0x44));
    EXPECT_EQ(LastRsp().cause_select, 0);
    EXPECT_EQ(Ind(), nullptr);
    EXPECT_EQ(Writes(SPM_EF_SMS), 0);
    const auto* w = Last(transport ? PROCESS_MMS : PROCESS_WNET, APPI_SMS_RECEIVE_MSG_WAP_IND);
    ASSERT_NE(w, nullptr) << int(transport);
    if (transport) {
      EXPECT_EQ(w->appi(0), 3);
      EXPECT_EQ(w->appi(1, 3), (Bytes{'A', 'B', 'C'}));
    } else {
      EXPECT_EQ(w->appi(0), ud.size());
      EXPECT_EQ(w->appi(1, ud.size()), ud);
    }
  }
}

TEST_F(SpmTest, SimDataDownload) {
  // The service is offered before the start-up in the loop. The message then goes to the toolkit
  // instead of the card.
  Offer(SPM_SVC_PP_DOWNLOAD);
  const Bytes m = Deliver(0x7F, 0xF6, {3, 0xD0, 0x01, 0x02});
  // An answer with data becomes a positive report: 0x07 says that identifier, coding and length
  // follow. A rejection becomes an error report with 0xD4, toolkit busy, for cause 13 and 0xD5,
  // download error, for cause 1; without data its indicator is 0x03. An empty answer gives a plain
  // acknowledgement.
  struct {
    t_OperationType op;
    Bytes body;
    u8 cause_select;
    Bytes user_data;
  } const k_Cases[] = {
      {APPI_SMS_PP_DATA_DOWNLOAD_RSP, {2, 0xAB, 0xCD}, 0, {0x00, 0x07, 0x7F, 0xF6, 2, 0xAB, 0xCD}},
      {APPI_SMS_PP_DATA_DOWNLOAD_RSP, {0}, 0, {}},
      {APPI_SMS_PP_DATA_DOWNLOAD_RJT, {0x47, 13, 0, 0, 0}, 69, {0x00, 0xD4, 0x03, 0x7F, 0xF6}},
      {APPI_SMS_PP_DATA_DOWNLOAD_RJT, {0x47, 1, 0, 0, 1, 0x90}, 69, {0x00, 0xD5, 0x07, 0x7F, 0xF6, 1, 0x90}},
  };
  for (const auto& c : k_Cases) {
    Ready();
    Receive(m);
    const auto* i = Last(PROCESS_STK, APPI_SMS_PP_DATA_DOWNLOAD_IND);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->appi(0), m.size());
    EXPECT_EQ(i->appi(13, 4), Bytes(m.begin() + 8, m.begin() + 12));
    // The network's answer is held back until the toolkit replies, because the reply decides
    // between acknowledgement and error and supplies the report's content.
    EXPECT_EQ(State(), a_spm_WaitRsp);
    AppiToProc(c.op, c.body, PROCESS_STK);
    EXPECT_EQ(LastRsp().cause_select, c.cause_select);
    EXPECT_EQ(LastRsp().user_data, c.user_data);
    EXPECT_EQ(Writes(SPM_EF_SMS), 0);
    EXPECT_EQ(Ind(), nullptr);
    EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle);
  }
}

// ---------------------------------------------------------------- sending

namespace {
// APPI_SMS_SEND_MSG_REQ body after the 12-byte header: status 7, SC, a SUBMIT to +441234567890.
Bytes SendBody(u8 vp_Bearer, u8 vp_Byte1 = 0x01) {
  // Offsets are those of the message less 12. The SUBMIT begins at 32, the addresses are text
  // ending in a zero byte at 10 and 36, and the user data, led by its length, starts at 32 + 68 =
  // 100. The cases of the sending checks overwrite single bytes of this layout.
  Bytes b(276 - 12, 0);
  b[3] = vp_Bearer;
  b[4] = SPM_TO_BE_SENT;
  const char sc[] = "+447785016005";
  b[8] = 0x91;
  std::copy(sc, sc + sizeof sc, b.begin() + 10);
  b[32] = vp_Byte1;
  b[34] = 0x91;
  const char da[] = "+441234567890";
  std::copy(da, da + sizeof da, b.begin() + 36);
  b[32 + 26] = 255;  // PID: no message type
  b[32 + 27] = 255;
  b[32 + 28] = 0;  // GSM
  b[32 + 29] = 4;  // no class
  const Bytes t = Text("hi");
  std::copy(t.begin(), t.end(), b.begin() + 32 + 68);
  return b;
}
}  // namespace

TEST_F(SpmTest, SendingRetriesTwiceWithTheSameReference) {
  Ready();
  card.smss = {0x05, 0xFF};
  // Start-up has already read EF SMSS, so the reference is set both on the card and in the
  // supervisor. The next message takes 6, which is written to the card and kept by all its
  // repeats.
  g_spm.v_MsgRef = 5;
  AppiToProc(APPI_SMS_SEND_MSG_REQ, SendBody(1));
  ASSERT_EQ(Count(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ), 1u);
  const Bytes first = Last(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ)->bytes;
  EXPECT_EQ(first[8], 0);  // GPRS unavailable: GSM
  EXPECT_EQ(card.smss[0], 6);
  TransmitCnf(0x45, 41);
  // One tick short of the delay nothing may be sent; two more pass it and the same bytes go out
  // again.
  Tick(SPM_RETRY_TICKS - 1);
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ), 1u);
  Tick(2);
  ASSERT_EQ(Count(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ), 2u);
  EXPECT_EQ(Last(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ)->bytes, first);
  TransmitCnf(0x45, 41);
  Tick(SPM_RETRY_TICKS + 1);
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ), 3u);
  TransmitCnf(0);
  const auto* c = Last(PROCESS_MMI, APPI_SMS_SEND_MSG_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(4), 0);  // bearer
  EXPECT_EQ(c->appi(5), SPM_SENT);
  EXPECT_EQ(c->appi(32 + 1), 6);  // TP-MR
  EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle);
  // Three refusals: the network's cause.
  AppiToProc(APPI_SMS_SEND_MSG_REQ, SendBody(0));
  // The third refusal ends the attempts and the wait after it shows that no fourth follows: 3
  // requests for the first message and 3 for this one make 6.
  for (int i = 0; i < 3; ++i) {
    TransmitCnf(0x45, 38);
    Tick(SPM_RETRY_TICKS + 1);
  }
  const auto* e = Last(PROCESS_MMI, APPI_SMS_SEND_MSG_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->appi(0), 0x45);
  EXPECT_EQ(e->appi(1), 38);
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ), 6u);
}

TEST_F(SpmTest, SendingChecks) {
  struct {
    const char* name;
    Bytes body;
    u8 gprs;
    u8 cause;
    u8 bearer;
  } k_Cases[] = {
      {"GPRS available", SendBody(1), 2, 0, 1},
      {"bad status", [] { Bytes b = SendBody(0); b[4] = 3; return b; }(), 0, 6, 0},
      {"no destination", [] { Bytes b = SendBody(0); b[36] = 0; return b; }(), 0, 6, 0},
      {"no SC", [] { Bytes b = SendBody(0); b[10] = 0; return b; }(), 0, 94, 0},
      {"alphabet 3", [] { Bytes b = SendBody(0); b[32 + 28] = 3; return b; }(), 0, 6, 0},
      {"user data beyond the message", [] { Bytes b = SendBody(0); b[32 + 28] = 1; b[32 + 68] = 200; return b; }(), 0, 6, 0},
  };
  for (const auto& c : k_Cases) {
    Ready();
    g_Steer.gprs = c.gprs;
    AppiToProc(APPI_SMS_SEND_MSG_REQ, c.body);
    if (c.cause == 0) {
      ASSERT_EQ(Count(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ), 1u) << c.name;
      EXPECT_EQ(Last(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ)->body(0), c.bearer) << c.name;
      // Confirms the transmission so that the supervisor is idle again before the next case starts
      // up.
      TransmitCnf(0);
      continue;
    }
    const auto* e = Last(PROCESS_MMI, APPI_SMS_SEND_MSG_ERR);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->appi(0), 16) << c.name;
    EXPECT_EQ(e->appi(1), c.cause) << c.name;
    EXPECT_EQ(Count(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ), 0u) << c.name;
    EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle) << c.name;
  }
}

TEST_F(SpmTest, AbortStopsTheRetries) {
  Ready();
  AppiToProc(APPI_SMS_SEND_MSG_REQ, SendBody(0));
  TransmitCnf(0x45, 41);
  AppiToProc(APPI_SMS_ABORT_REQ);
  EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle);
  // The abort came while the supervisor waited to repeat. Twice the delay passes without another
  // transmission, and the requester gets no error either.
  Tick(2 * SPM_RETRY_TICKS);
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ), 1u);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SMS_SEND_MSG_ERR), nullptr);
  EXPECT_TRUE(Gd().empty());
}

TEST_F(SpmTest, PduWithoutScTakesTheDefaultRecord) {
  // PDU: no SC, SUBMIT to +3361 "hi".
  const Bytes pdu = {0x0C, 0x00, 0x01, 0x00, 0x04, 0x91, 0x33, 0x16, 0x00, 0x00, 0x02, 0xE8, 0x34};
  Bytes body{0, 0};
  body.insert(body.end(), pdu.begin(), pdu.end());
  Ready();
  AppiToProc(APPI_SMS_SEND_MSG_PDU_REQ, body);
  const auto* q = Last(PROCESS_ACC, SPV_CHECK_RESTRICTION_REQ);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->appi(0), ACC_RESTRICT_SMS);
  // Sending waits for ACC's answer on restrictions; the request to CMR follows only after it.
  ToProc(SPV_CHECK_RESTRICTION_CNF, {0, 0, 0, 0, ACC_RESTRICT_SMS}, PROCESS_ACC);
  const auto* t = Last(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ);
  ASSERT_NE(t, nullptr);
  const Bytes sent(t->bytes.begin() + 9, t->bytes.end());
  EXPECT_EQ(Bytes(sent.begin() + 1, sent.begin() + 9), (Bytes{0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50}));
  EXPECT_EQ(sent[10], g_spm.v_MsgRef);
  TransmitCnf(0x45, 41);  // no retry for a PDU
  ASSERT_NE(Last(PROCESS_MMI, APPI_SMS_SEND_MSG_PDU_ERR), nullptr);
  EXPECT_EQ(Count(PROCESS_CMR, CAPI_SMS_TRANSMIT_REQ), 1u);
  // A default record without SC address: cause 93.
  card.smsp[0] = Bytes(40, 0xFF);
  // 0xFE marks a destination but no service centre. The record is read again for each request, so
  // the change counts without a new start-up, and the error comes without any answer on
  // restrictions.
  card.smsp[0][12] = 0xFE;
  got.clear();
  AppiToProc(APPI_SMS_SEND_MSG_PDU_REQ, body);
  const auto* e = Last(PROCESS_MMI, APPI_SMS_SEND_MSG_PDU_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->appi(1), 93);
  // A SIM error reading it: the SIM's cause.
  card.refuse.insert({SAP_PRIM_RECORD_READ, SPM_EF_SMSP});
  got.clear();
  AppiToProc(APPI_SMS_SEND_MSG_PDU_REQ, body);
  e = Last(PROCESS_MMI, APPI_SMS_SEND_MSG_PDU_ERR);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->appi(0), 0x47);
  EXPECT_EQ(State(), a_spm_InitWithSmsPpMtAndIdle);
}

// ---------------------------------------------------------------- requests

TEST_F(SpmTest, ListsAndReadingByTheAtProcess) {
  Card(6);
  card.sms[0] = Record(1, Deliver(0x00, 0x00, Text("r")));
  card.sms[1] = Record(3, Deliver(0x00, 0x00, Text("t1")));
  card.sms[2] = Record(3, Deliver(0x00, 0xC8, Text("vm")));  // voice
  card.sms[3] = Record(3, Deliver(0x00, 0x00, Text("t2")));
  StartUp();
  got.clear();
  // (ListId 1, ListStatus 1): to-be-read texts; the second one is record 4.
  AppiToProc(APPI_SMS_STATUS_MSG_LIST_REQ, {1, 1});
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SMS_STATUS_MSG_LIST_CNF)->appi(2), 2);
  // Asks for the second entry of the list. Record 3 is a voice waiting message and does not count
  // among the texts, so the entries are records 2 and 4.
  AppiToProc(APPI_SMS_READ_MSG_REQ, {2, 1, 1, 0, 0, 0}, PROCESS_ATPCTM);
  const auto* c = Last(PROCESS_ATPCTM, APPI_SMS_READ_MSG_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(3), 4);
  EXPECT_EQ(c->appi(4), SPM_TO_BE_READ);  // as it was read; written back read
  EXPECT_EQ(card.sms[3][0], SPM_READ);
  EXPECT_EQ(a_spm_RecordImage[3].v_Status, SPM_READ);
  // A read record comes from the image, without the card.
  const int vl_Before = card.requests;
  // Here the last byte names the record itself instead of a place in a list.
  AppiToProc(APPI_SMS_READ_MSG_REQ, {0, 0, 0, 0, 0, 1}, PROCESS_ATPCTM);
  EXPECT_EQ(card.requests, vl_Before);
  EXPECT_EQ(Last(PROCESS_ATPCTM, APPI_SMS_READ_MSG_CNF)->appi(3), 1);
  // Invalid list, empty place.
  AppiToProc(APPI_SMS_READ_MSG_REQ, {1, 0, 4, 0, 0, 0}, PROCESS_ATPCTM);
  EXPECT_EQ(Last(PROCESS_ATPCTM, APPI_SMS_READ_MSG_ERR)->appi(1), 6);
  AppiToProc(APPI_SMS_READ_MSG_REQ, {0, 0, 0, 0, 0, 6}, PROCESS_ATPCTM);
  EXPECT_EQ(Last(PROCESS_ATPCTM, APPI_SMS_READ_MSG_ERR)->appi(1), 90);
}

TEST_F(SpmTest, DeleteAndSave) {
  Ready(4);
  Receive(Deliver(0x00, 0x00, Text("bye")));
  AppiToProc(APPI_SMS_DELETE_MSG_REQ, {1});
  EXPECT_EQ(card.sms[0][0], 0x00);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SMS_DELETE_MSG_CNF)->appi(0), 1);
  EXPECT_EQ(a_spm_RecordImage[0].v_Status, SPM_FREE);
  EXPECT_EQ(g_spm.v_NbFreeSmsRecords, 4);
  AppiToProc(APPI_SMS_DELETE_MSG_REQ, {5});
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SMS_DELETE_MSG_ERR)->appi(1), 6);
  // Save a PDU record without SC address: the default record's.
  Bytes body{0, SPM_TO_BE_SENT, 0x00, 0x01, 0x00, 0x04, 0x91, 0x33, 0x16, 0x00, 0x00, 0x02, 0xE8, 0x34};
  body.resize(1 + 176, 0xFF);
  AppiToProc(APPI_SMS_SAVE_MSG_PDU_REQ, body);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SMS_SAVE_MSG_PDU_CNF)->appi(0), 1);
  EXPECT_EQ(Bytes(card.sms[0].begin(), card.sms[0].begin() + 9), (Bytes{7, 0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50}));
  EXPECT_EQ(a_spm_RecordImage[0].v_Status, SPM_TO_BE_SENT);
}

// Records 1, 3 and 4 (and a part in phone memory) make one message; record
// 2 is another. The AT process deletes every part of the message; others
// delete the part they name.
class SpmDeleteTest : public SpmTest, public ::testing::WithParamInterface<u8> {};

TEST_P(SpmDeleteTest, DeletingAPartOfAConcatenatedMessage) {
  const u8 from = GetParam();
  const bool at = from == PROCESS_ATPCTM;
  Ready(8);
  for (int i = 0; i < 4; ++i) Receive(Deliver(0x00, 0x00, Text("part")));
  // The parts are listed out of order, and the request names record 3, neither the lowest nor the
  // highest. The confirmation must still come once and name that record.
  g_Steer.concat_sim = {3, 1, 4};
  g_Steer.concat_in_phone = true;
  AppiToProc(APPI_SMS_DELETE_MSG_REQ, {3}, from);
  EXPECT_EQ(Count(from, APPI_SMS_DELETE_MSG_CNF), 1u);
  EXPECT_EQ(Last(from, APPI_SMS_DELETE_MSG_CNF)->appi(0), 3);
  for (const u8 n : {1, 3, 4}) EXPECT_EQ(card.sms[n - 1][0] == SPM_FREE, at || n == 3) << "record " << int{n};
  EXPECT_EQ(card.sms[1][0], 3);
  EXPECT_EQ(g_Steer.phone_parts_deleted, at);
  EXPECT_EQ(g_Steer.entry_deleted, at);
  // Four of eight records were free. Deleting all three parts gives 4 + 3 = 7, deleting only the
  // named one 5.
  EXPECT_EQ(g_spm.v_NbFreeSmsRecords, at ? 7 : 5);
  EXPECT_EQ(a_spm_RecordImage[0].v_Status, at ? SPM_FREE : SPM_TO_BE_READ);
}
INSTANTIATE_TEST_SUITE_P(Requesters, SpmDeleteTest, ::testing::Values(PROCESS_ATPCTM, PROCESS_MMI));

TEST_F(SpmTest, Parameters) {
  Ready();
  // The record after the last wraps round: with two records, asking for the one after 2 gives 1.
  AppiToProc(APPI_SMS_READ_NEXT_PARAM_REQ, {2});
  const auto* c = Last(PROCESS_MMI, APPI_SMS_READ_PARAM_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0), 1);
  EXPECT_EQ(c->appi(1), 1);  // the default
  AppiToProc(APPI_SMS_STATUS_PARAM_LIST_REQ);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SMS_STATUS_PARAM_LIST_CNF)->appi(0, 3), (Bytes{12, 1, 2}));
  Bytes addr(24, 0);
  addr[0] = 0x81;
  addr[2] = '5';
  AppiToProc(APPI_SMS_SEARCH_RECORD_SMSP_REQ, addr);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SMS_SEARCH_RECORD_SMSP_ERR)->appi(1), 77);
  // Record 2 is all 0xFF, so it is treated as not found, with the same cause as the search for an
  // address that no record holds.
  AppiToProc(APPI_SMS_READ_PARAM_PROFILE_INFO_REQ, {2});
  EXPECT_EQ(Last(PROCESS_MMI, APPI_SMS_READ_PARAM_PROFILE_INFO_ERR)->appi(1), 77);
}

}  // namespace
