// The whole handset: the engine starts on the request of the phonebook
// store's place, messages are stored through the controller, and a power
// cut during the index write leaves the old or the new index, its backup
// equal to one of them, and the stored messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfl.h"
#include "harness.h"
#include "mmsctr.h"
#include "mmscommon.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "mmstask.h"
#include "tfsapp.h"

namespace {

struct Seen {
  t_OperationType op;
  u8 from, to;
  std::vector<u8> bytes;
};
std::vector<Seen> g_Seen;

void Watch(t_MsgHeader* m) {
  const u8 to = rtk_IdentityProcess(m->s_Receiver);
  if (to != PROCESS_MMI && to != PROCESS_MMS) return;
  if (m->v_OperationType == MMSDAL_POST_RTOS_MSG) return;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Seen.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Transmitter), to, std::vector<u8>(b, b + m->v_Length)});
}

const Seen* Find(t_OperationType op, u8 to = PROCESS_MMI) {
  for (const Seen& s : g_Seen)
    if (s.op == op && s.to == to) return &s;
  return nullptr;
}

// What the engine task found, filled by the functions below (they run in
// task 27 through the controller's free-function request).
struct Store {
  MDword messages = 0;
  V3_ESTATUS status = V3_ELastErrorCode;
  std::string index, backup;
  bool first = false;
};
Store g_Store;
MM_MESSAGE_ID g_First = 0xFFFFFFFF;
t_MMIEventStruct g_Event;

std::string ReadFile(const char* path) {
  t_gfl_FILE* f = gfl02_02Fopen(path, "r");
  if (f == nullptr) return "<none>";
  std::string s;
  char buf[256];
  for (s32 n; (n = gfl02_03Fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, static_cast<size_t>(n));
  gfl02_01Fclose(f);
  return s;
}

void Look(void*) {
  g_Store.status = MM_GetNumberOfMessages(&g_Store.messages);
  g_Store.index = ReadFile("/app/mms/inbox/1");
  g_Store.backup = ReadFile("/app/mms/1.bak");
  MM_S_MESSAGE_HEADER* h = nullptr;
  g_Store.first = g_First != 0xFFFFFFFF && MM_RetrieveMessageHeader(g_First, &h) == V3_ENoError;
  if (h != nullptr) h->memHdr.freeFunc(h);
}

// A header of the engine's heap sent to the controller as the MMI would
// (a notification in the inbox: a message elsewhere without a body file is
// dropped by the store's repair at the next start).
void Create(void* pp_Subject) {
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlInbox;
  h->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2008, 2, 25, 10, 0, 0};
  h->messageTypeHeader.mms.pSubject = GetUcs2String(static_cast<const char*>(pp_Subject));
  g_Event = t_MMIEventStruct{};
  g_Event.v_MMIEventType = MMI_MM_CREATE_MSG;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ,
              t_mmsctr_HeaderHandleReq{{}, &g_Event, h});
}

using mmstask::InMmsTask;
using mmstask::MakeDirectories;

// The start request in the phonebook store's place. The media area manager
// that makes the application directories is not built: the engine task
// makes them once it runs (they stay on flash).
bool StartEngine(harness::Handset& h) {
  h.Inject([] {
    g_Seen.clear();
    p_RtkProcessTracePoint2 = Watch;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SMPB), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_DAL_INIT_REQ,
                t_mmsctr_DummyReq{});
  });
  if (!h.RunUntil([] { return Find(MAPI_MMSCTR_DAL_INIT_REQ) != nullptr; }, 20'000'000'000ull)) return false;
  InMmsTask(h, MakeDirectories, nullptr);
  return true;
}

// Stores a message; its id, or 0xFFFFFFFF when no confirmation came.
MM_MESSAGE_ID StoreMessage(harness::Handset& h, const char* subject) {
  g_Seen.clear();
  InMmsTask(h, Create, const_cast<char*>(subject));
  const t_OperationType cnf = mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ);
  if (!h.RunUntil([cnf] { return Find(cnf) != nullptr; }, 20'000'000'000ull)) return 0xFFFFFFFF;
  t_mmsctr_EventCnf c{};
  std::memcpy(&c, Find(cnf)->bytes.data(), sizeof c);
  return c.v_EStatus == V3_ENoError && c.v_EventId == V3_EBNX_FileOpDone ? c.v_MessageParam : 0xFFFFFFFF;
}

void ExpectNoBlockingReport(const harness::Handset& h) {
  for (u32 i = 0; i < h.GdCount(); ++i) EXPECT_NE(h.Gd(i).v_Level, DIN_GD_BLOCKING) << std::hex << h.Gd(i).v_Code;
}

TEST(MmsControllerHandset, EngineStartsOnRequestAndAMessageIsStored) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3'000'000'000ull);
  ASSERT_TRUE(StartEngine(h));
  EXPECT_EQ(Find(MAPI_MMSCTR_DAL_INIT_REQ)->from, PROCESS_MMS);
  const t_OperationDescriptor* st = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_MMS, 0, &st);
  EXPECT_EQ(st, a_mmsctr_Idle);
  g_First = StoreMessage(h, "first");
  ASSERT_NE(g_First, 0xFFFFFFFFu);
  InMmsTask(h, Look, nullptr);
  EXPECT_EQ(g_Store.status, V3_ENoError);
  EXPECT_EQ(g_Store.messages, 1u);
  EXPECT_TRUE(g_Store.first);
  EXPECT_NE(g_Store.index, "<none>");
  // The media area manager made the inbox at start, so the engine wrote
  // an empty index when it started: the first message rewrites it.
  EXPECT_EQ(g_Store.backup, g_Store.index);
  ASSERT_NE(StoreMessage(h, "second"), 0xFFFFFFFFu);
  InMmsTask(h, Look, nullptr);
  EXPECT_EQ(g_Store.messages, 2u);
  EXPECT_EQ(g_Store.backup, g_Store.index);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(10'000'000);
  ExpectNoBlockingReport(h);
}

// The engine's lock taken from outside any task and given back by the
// first message handled from g_ReleaseAt on (the handset's own timers keep
// messages going); the instant it was given back.
u64 g_ReleaseAt, g_Released;
const harness::Handset* g_Clock;
void ReleaseLater(t_MsgHeader* m) {
  Watch(m);
  if (g_Released == 0 && g_Clock->Now() >= g_ReleaseAt) {
    g_Released = g_Clock->Now();
    RtkSemProduce(MMS_SEM_DEVICE);
  }
}

// What a function run in the MMS task found is there when the test reads
// it, also when the task was held longer than half a second (here the
// engine's lock is held for a second; on the test network the retrieved
// body read back empty so, its header already read).
TEST(MmsControllerHandset, AFunctionHeldPastHalfASecondIsWaitedFor) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3'000'000'000ull);
  ASSERT_TRUE(StartEngine(h));
  g_First = StoreMessage(h, "first");
  ASSERT_NE(g_First, 0xFFFFFFFFu);
  g_Store = Store{};
  g_Clock = &h;
  g_Released = 0;
  g_ReleaseAt = h.Now() + 1'000'000'000ull;
  bool held = false;
  h.Inject([&held] {
    held = RtkSemConsume(MMS_SEM_DEVICE) == RTK_OK;
    p_RtkProcessTracePoint2 = ReleaseLater;
  });
  InMmsTask(h, Look, nullptr);
  ASSERT_TRUE(held) << "the engine's lock was free";
  EXPECT_GE(g_Released, g_ReleaseAt) << "held for a second";
  EXPECT_EQ(g_Store.status, V3_ENoError);
  EXPECT_EQ(g_Store.messages, 1u);
  EXPECT_TRUE(g_Store.first);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(10'000'000);
  ExpectNoBlockingReport(h);
}

void WriteSettings(void*) {
  const u8 validity = 3;
  mms4_1write_eeprom(MMS_EEPROM_VALIDITY_PERIOD, &validity);
  wap1_1WriteEeprom(WAP_ID_HOME_URL, MMS_FIRST_PROFILE, reinterpret_cast<const u8*>("http://mmsc.example/"));
}

TEST(MmsControllerHandset, SettingsWrittenInTheRamImageSurviveARestart) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3'000'000'000ull);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_VALIDITY_PERIOD), 5) << "the default";
  ASSERT_TRUE(StartEngine(h));
  InMmsTask(h, WriteSettings, nullptr);
  h.RunFor(5'000'000'000ull);  // the parameter store writes behind
  h.CutPowerAtFlashOp(1);
  StoreMessage(h, "cut");
  h.RunFor(1'000'000'000ull);
  ASSERT_FALSE(h.Powered());
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3'000'000'000ull);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_VALIDITY_PERIOD), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(wap1_0ReadEeprom(WAP_ID_HOME_URL, MMS_FIRST_PROFILE)),
               "http://mmsc.example/");
  ExpectNoBlockingReport(h);
}

void WriteFile(const char* path, const std::string& data) {
  gfl05_04Remove(path);
  t_gfl_FILE* f = gfl02_02Fopen(path, "w");
  if (f == nullptr) return;
  gfl02_04Fwrite(data.data(), 1, static_cast<s32>(data.size()), f);
  gfl02_01Fclose(f);
}
void TruncateIndex(void*) { WriteFile("/app/mms/inbox/1", ReadFile("/app/mms/inbox/1").substr(0, 4)); }
void RemoveIndexAndBackup(void*) {
  gfl05_04Remove("/app/mms/inbox/1");
  gfl05_04Remove("/app/mms/1.bak");
}

// The inbox's subjects as the controller lists them to a test process in
// the MMI's place (oldest first), or "<no answer>".
MM_S_MESSAGE_HEADER_LIST* g_List = nullptr;
std::vector<std::string> g_Subjects;
void TakeList(void*) {
  g_Subjects.clear();
  if (g_List == nullptr) return;
  for (MDword i = 0; i < g_List->size; ++i) {
    std::string subject;
    for (const UCS2* p = g_List->ppList[i]->messageTypeHeader.mms.pSubject; p != nullptr && *p != 0; ++p)
      subject += static_cast<char>(*p);
    g_Subjects.push_back(subject);
  }
  g_List->memHdr.freeFunc(g_List);
  g_List = nullptr;
}
std::vector<std::string> ListInbox(harness::Handset& h) {
  g_Seen.clear();
  g_List = nullptr;
  h.Inject([] {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS),
                MAPI_MMSCTR_MM_LIST_MESSAGES_BY_PARAM_REQ, t_mmsctr_ListMessagesReq{{}, &g_List, MM_FLAG_INBOX});
  });
  const t_OperationType cnf = mmsctr_Cnf(MAPI_MMSCTR_MM_LIST_MESSAGES_BY_PARAM_REQ);
  if (!h.RunUntil([cnf] { return Find(cnf) != nullptr; }, 5'000'000'000ull)) return {"<no answer>"};
  t_mmsctr_StatusCnf c{};
  std::memcpy(&c, Find(cnf)->bytes.data(), sizeof c);
  if (c.v_EStatus != V3_ENoError) return {"<status " + std::to_string(c.v_EStatus) + ">"};
  InMmsTask(h, TakeList, nullptr);
  std::sort(g_Subjects.begin(), g_Subjects.end());
  return g_Subjects;
}

// The index is cut to 4 bytes (then both files removed) between runs on one
// flash image: at the next start every message is there again (then the
// store starts empty and takes a message).
TEST(MmsControllerHandset, ADamagedIndexIsRestoredFromItsBackupAtTheNextStart) {
  char path[] = "/tmp/mmsidxXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  harness::Options o;
  o.image_path = path;
  std::string index;
  {
    harness::Handset h(o);
    ASSERT_TRUE(h.PowerOn());
    h.RunFor(3'000'000'000ull);
    ASSERT_TRUE(StartEngine(h));
    for (const char* subject : {"one", "two", "three"}) ASSERT_NE(StoreMessage(h, subject), 0xFFFFFFFFu);
    InMmsTask(h, Look, nullptr);
    ASSERT_EQ(g_Store.messages, 3u);
    index = g_Store.index;
    InMmsTask(h, TruncateIndex, nullptr);
    InMmsTask(h, Look, nullptr);
    ASSERT_EQ(g_Store.index.size(), 4u);
    ExpectNoBlockingReport(h);
  }
  {
    harness::Handset h(o);
    ASSERT_TRUE(h.PowerOn());
    h.RunFor(3'000'000'000ull);
    ASSERT_TRUE(StartEngine(h));
    g_Store = Store{};
    InMmsTask(h, Look, nullptr);
    EXPECT_EQ(g_Store.messages, 3u);
    EXPECT_EQ(g_Store.index, index);
    EXPECT_EQ(g_Store.backup, index);
    EXPECT_EQ(ListInbox(h), (std::vector<std::string>{"one", "three", "two"}));
    InMmsTask(h, RemoveIndexAndBackup, nullptr);
  }
  {
    harness::Handset h(o);
    ASSERT_TRUE(h.PowerOn());
    h.RunFor(3'000'000'000ull);
    ASSERT_TRUE(StartEngine(h));
    g_Store = Store{};
    InMmsTask(h, Look, nullptr);
    EXPECT_EQ(g_Store.status, V3_ENoError);
    EXPECT_EQ(g_Store.messages, 0u);
    EXPECT_TRUE(ListInbox(h).empty());
    ASSERT_NE(StoreMessage(h, "again"), 0xFFFFFFFFu);
    InMmsTask(h, Look, nullptr);
    EXPECT_EQ(g_Store.messages, 1u);
    EXPECT_EQ(ListInbox(h), std::vector<std::string>{"again"});
    h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
    h.RunFor(10'000'000);
    ExpectNoBlockingReport(h);
  }
  std::remove(path);
}

// The cut falls on the n-th flash operation after the second message is
// asked for: the old or the new index survives, never neither.
class PowerCut : public ::testing::TestWithParam<u32> {};

TEST_P(PowerCut, DuringTheIndexWriteLeavesOldOrNewIndex) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3'000'000'000ull);
  ASSERT_TRUE(StartEngine(h));
  g_First = StoreMessage(h, "first");
  ASSERT_NE(g_First, 0xFFFFFFFFu);
  ASSERT_NE(StoreMessage(h, "second"), 0xFFFFFFFFu);
  InMmsTask(h, Look, nullptr);
  const std::string oldIndex = g_Store.index;
  ASSERT_EQ(g_Store.backup, oldIndex);

  h.CutPowerAtFlashOp(GetParam());
  const MM_MESSAGE_ID third = StoreMessage(h, "third");
  h.RunFor(2'000'000'000ull);
  if (h.Powered()) {
    // The write ended before the cut: a second run of the same test is a later cut.
    GTEST_SKIP() << "no flash operation " << GetParam() << " in the write";
  }
  (void)third;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(3'000'000'000ull);
  ASSERT_TRUE(StartEngine(h));
  g_Store = Store{};
  InMmsTask(h, Look, nullptr);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(10'000'000);
  EXPECT_EQ(g_Store.status, V3_ENoError);
  EXPECT_TRUE(g_Store.first) << "the first message is kept";
  ASSERT_TRUE(g_Store.messages == 2 || g_Store.messages == 3) << g_Store.messages;
  if (g_Store.messages == 2) {
    EXPECT_EQ(g_Store.index, oldIndex);
  }
  EXPECT_TRUE(g_Store.backup == g_Store.index || g_Store.backup == oldIndex)
      << "backup " << g_Store.backup.size() << " index " << g_Store.index.size() << " old " << oldIndex.size();
  ExpectNoBlockingReport(h);
}

INSTANTIATE_TEST_SUITE_P(Cuts, PowerCut, ::testing::Values(1u, 2u, 4u, 8u, 16u, 32u, 64u));

}  // namespace
