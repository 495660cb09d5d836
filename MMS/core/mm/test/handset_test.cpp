// The store in a booted handset, on the MMS application's device layer and
// the flash file system: 200 messages created, updated and deleted survive
// a power cycle; power cuts spread over the index rewrite that starts a
// send leave a store that opens repaired.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "hostnor.h"
#include "mm0int.h"
#include "mmsctr.h"
#include "mmstask.h"

namespace {

using mmstask::InMmsTask;

// A chain of store calls run in the MMS task: a step answers kWait when it
// queued an asynchronous change (the next step follows its completion),
// kGo when it is done; anything else stops the chain.
enum Step { kWait, kGo, kStop };
struct Chain {
  EVT_STRUCT evt;  // first: the handle is the chain
  std::vector<std::function<Step()>> steps;
  size_t next = 0;
  V3_ESTATUS status = V3_ENoError;  // of the last step
  V3_EVENT_ID lastId{};
  MESSAGE_PARAM last = 0;  // parameter of the last completion
  bool done = false, failed = false;
};
Chain g_Chain;

void Advance() {
  while (g_Chain.next < g_Chain.steps.size()) {
    const Step s = g_Chain.steps[g_Chain.next++]();
    if (s == kWait) return;
    if (s == kStop) {
      g_Chain.failed = true;
      break;
    }
  }
  g_Chain.done = true;
}

V3_ESTATUS Answer(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE) {
  g_Chain.lastId = id;
  g_Chain.last = p;
  if (id != V3_EBNX_FileOpDone) {
    g_Chain.failed = g_Chain.done = true;
    return V3_ENoError;
  }
  Advance();
  return V3_ENoError;
}

void Begin(void *) { Advance(); }

// Runs the steps; false when one failed or the handset stopped first.
bool RunChain(harness::Handset &h, std::vector<std::function<Step()>> steps) {
  g_Chain = Chain{};
  g_Chain.evt.handler = Answer;
  g_Chain.steps = std::move(steps);
  InMmsTask(h, Begin, nullptr);
  h.RunUntil([] { return g_Chain.done; }, 3600'000'000'000ull);
  return g_Chain.done && !g_Chain.failed;
}

Step Queued(V3_ESTATUS s) {
  g_Chain.status = s;
  return s == V3_ENoError ? kWait : kStop;
}
Step Sync(V3_ESTATUS s) {
  g_Chain.status = s;
  return s == V3_ENoError ? kGo : kStop;
}

MByte BodyByte(MM_MESSAGE_ID id, u32 k) { return static_cast<MByte>(id * 3 + k); }

Step CreateMms(u8 folder, u8 day, const char *subject) {
  auto *hd = static_cast<MM_S_MESSAGE_HEADER *>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  if (hd == nullptr) return Sync(V3_EOutOfMemory);
  hd->memHdr.freeFunc = MM_FreeMessageHeader;
  hd->type = EMtMms;
  hd->location = static_cast<MM_E_MESSAGE_LOCATION>(folder);
  hd->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2024, 3, day, 12, 0, 0};
  hd->messageTypeHeader.mms.pSubject = GetUcs2String(subject);
  return Queued(MM_CreateMessageEntryAsync(&g_Chain.evt, hd));
}

Step StoreBody(MM_MESSAGE_ID id, u32 size) {
  auto *d = static_cast<MSafeData *>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
  if (d == nullptr) return Sync(V3_EOutOfMemory);
  d->size = size;
  d->pData = static_cast<MByte *>(MMS_MemMgr_Allocate(size));
  if (d->pData == nullptr) return Sync(V3_EOutOfMemory);
  for (u32 k = 0; k < size; ++k) d->pData[k] = BodyByte(id, k);
  return Queued(MM_StoreMessageBodyAsync(id, d, &g_Chain.evt));
}

// The engine started as the phonebook store asks for it, the application
// directories made.
bool StartEngine(harness::Handset &h) {
  static bool s_Confirmed;
  s_Confirmed = false;
  h.Inject([] {
    p_RtkProcessTracePoint2 = [](t_MsgHeader *m) {
      // The controller tells the MMI with the request's own code.
      if (m->v_OperationType == MAPI_MMSCTR_DAL_INIT_REQ && rtk_IdentityProcess(m->s_Receiver) == PROCESS_MMI)
        s_Confirmed = true;
    };
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SMPB), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_DAL_INIT_REQ,
                t_mmsctr_DummyReq{});
  });
  const bool ok = h.RunUntil([] { return s_Confirmed; }, 20'000'000'000ull);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  InMmsTask(h, mmstask::MakeDirectories, nullptr);
  return ok;
}

bool Boot(harness::Handset &h) { return h.PowerOn() && (h.RunFor(3'000'000'000ull), StartEngine(h)); }

// What a restarted store holds, looked at in the MMS task against what it
// should hold: id -> body size.
struct Look {
  std::map<MM_MESSAGE_ID, u32> bodies;
  MM_MESSAGE_ID sending = 0;
  // Results.
  u32 count = 0, listed = 0;
  std::vector<std::string> faults;
  std::map<MM_MESSAGE_ID, MM_S_MESSAGE_HEADER> headers;  // shallow: ids, folders, flags
};
Look g_Look;

void Fault(const std::string &s) { g_Look.faults.push_back(s); }

void LookAtStore(void *) {
  MDword n = 0;
  MM_GetNumberOfMessages(&n);
  g_Look.count = n;
  MM_S_MESSAGE_HEADER_LIST *list = nullptr;
  if (MM_ListMessagesByParam(&list, MM_FLAG_COMPLETE | MM_FLAG_INCOMPLETE) != V3_ENoError || list == nullptr) {
    Fault("no listing");
    return;
  }
  g_Look.listed = list->size;
  std::map<FS_FILE_ID, int> files;
  for (MDword i = 0; i < list->size; ++i) {
    const MM_S_MESSAGE_HEADER *hd = list->ppList[i];
    const std::string at = "id " + std::to_string(hd->id);
    g_Look.headers[hd->id] = *hd;
    auto want = g_Look.bodies.find(hd->id);
    if (want == g_Look.bodies.end()) {
      Fault(at + " not stored by the test");
      continue;
    }
    const MM_S_MESSAGE_NODE *node = mm_FindNode(hd->id);
    if (node == nullptr) {
      Fault(at + " listed without a node");
      continue;
    }
    if (node->fileHandle == 0) {
      if (hd->location != EMlInbox) Fault(at + " outside the inbox without a body");
      continue;
    }
    ++files[node->fileHandle];
    std::vector<MByte> b(want->second);
    MDword size = want->second;
    if (MM_RetrieveMessageBody(hd->id, b.data(), &size) != V3_ENoError || size != want->second) {
      Fault(at + " body not read whole");
      continue;
    }
    for (u32 k = 0; k < size; ++k)
      if (b[k] != BodyByte(hd->id, k)) {
        Fault(at + " body byte " + std::to_string(k));
        break;
      }
  }
  for (const auto &[file, uses] : files)
    if (uses != 1) Fault("body file " + std::to_string(file) + " referenced twice");
  list->memHdr.freeFunc(list);
}

std::string Faults() {
  std::string s;
  for (const std::string &f : g_Look.faults) s += f + "\n";
  return s;
}

std::string ReadImage(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteImage(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(StoreInHandset, TwoHundredMessagesSurviveAPowerCycle) {
  harness::ScratchImage image("mmstore");
  harness::Options o;
  o.image_path = image.path();
  struct Want {
    u8 folder;
    u32 body;
    bool read;
  };
  std::map<MM_MESSAGE_ID, Want> want;
  {
    harness::Handset h(o);
    ASSERT_TRUE(Boot(h));
    std::vector<std::function<Step()>> steps;
    for (u32 i = 0; i < 200; ++i) {
      const u8 folder = i % 3 == 0 ? EMlInbox : i % 3 == 1 ? EMlSentBox : EMlDraft;
      const u32 body = 100 + i * 37 % 3000;
      steps.push_back([=] { return CreateMms(folder, static_cast<u8>(1 + i % 28), "flash"); });
      steps.push_back([=, &want] {
        want[g_Chain.last] = {folder, body, false};
        return StoreBody(g_Chain.last, body);
      });
    }
    ASSERT_TRUE(RunChain(h, std::move(steps)))
        << "done " << g_Chain.done << " step " << g_Chain.next << " answer 0x" << std::hex << g_Chain.lastId << " 0x"
        << g_Chain.last << " status " << std::dec << g_Chain.status;
    ASSERT_EQ(want.size(), 200u);
    // Every fifth deleted, every fourth read and moved to folder 1.
    steps.clear();
    for (auto it = want.begin(); it != want.end();) {
      const MM_MESSAGE_ID id = it->first;
      if (id % 5 == 0) {
        steps.push_back([id] { return Queued(MM_DeleteMessageAsync(&g_Chain.evt, id)); });
        it = want.erase(it);
        continue;
      }
      if (id % 4 == 0) {
        steps.push_back([id] { return Sync(MM_BeginUpdateHeader(id)); });
        steps.push_back([id] { return Sync(MM_UtilSetRead(id, MTrue)); });
        steps.push_back([id] { return Sync(MM_UtilSetFolder(id, EMlMyFolder1)); });
        steps.push_back([id] { return Queued(MM_CommitUpdateHeaderAsync(&g_Chain.evt, id)); });
        it->second = {EMlMyFolder1, it->second.body, true};
      }
      ++it;
    }
    ASSERT_TRUE(RunChain(h, std::move(steps)))
        << "done " << g_Chain.done << " step " << g_Chain.next << " answer 0x" << std::hex << g_Chain.lastId << " 0x"
        << g_Chain.last << " status " << std::dec << g_Chain.status;
    // No stop of the engine: the power goes with the handset.
  }
  harness::Handset h(o);
  ASSERT_TRUE(Boot(h));
  g_Look = Look{};
  for (const auto &[id, w] : want) g_Look.bodies[id] = w.body;
  InMmsTask(h, LookAtStore, nullptr);
  EXPECT_EQ(Faults(), "");
  EXPECT_EQ(g_Look.count, want.size());
  EXPECT_EQ(g_Look.listed, want.size());
  for (const auto &[id, w] : want) {
    auto got = g_Look.headers.find(id);
    ASSERT_NE(got, g_Look.headers.end()) << id;
    EXPECT_EQ(got->second.location, w.folder) << id;
    EXPECT_EQ(got->second.read, w.read ? MTrue : MFalse) << id;
    EXPECT_EQ(got->second.complete, MTrue) << id;
  }
}

// Twelve messages with bodies; the send of an outbox message starts (its
// header committed as being sent) and the power is cut at flash operations
// spread over that index rewrite. At the next boot the store opens: every
// message listed has its header and body whole, the one being sent is
// failed or not yet sent, no body file is referenced twice.
TEST(StoreInHandset, PowerCutsDuringTheIndexRewriteOfASend) {
  harness::ScratchImage image("mmscut");
  harness::Options o;
  o.image_path = image.path();
  std::map<MM_MESSAGE_ID, u32> bodies;
  const u32 kMessages = 12;
  {
    harness::Handset h(o);
    ASSERT_TRUE(Boot(h));
    std::vector<std::function<Step()>> steps;
    for (u32 i = 0; i < kMessages; ++i) {
      const u32 size = 200 + i * 11;
      steps.push_back([=] { return CreateMms(i % 2 ? EMlOutbox : EMlInbox, static_cast<u8>(1 + i), "cut"); });
      steps.push_back([=, &bodies] {
        bodies[g_Chain.last] = size;
        return StoreBody(g_Chain.last, size);
      });
    }
    ASSERT_TRUE(RunChain(h, std::move(steps)));
    h.RunFor(2'000'000'000ull);
  }
  const std::string base = ReadImage(image.path());
  const MM_MESSAGE_ID sent = 3;  // the first outbox message
  ASSERT_EQ(bodies.count(sent), 1u);
  auto send = [&] {
    return std::vector<std::function<Step()>>{
        [] { return Sync(MM_BeginUpdateHeader(sent)); },
        [] { return Sync(MM_UtilSetMmsSentStatus(sent, ESsBeingSent)); },
        [] { return Queued(MM_CommitUpdateHeaderAsync(&g_Chain.evt, sent)); },
    };
  };
  // A dry run counts the flash operations of the rewrite.
  u32 ops = 0;
  {
    harness::Handset h(o);
    ASSERT_TRUE(Boot(h));
    h.RunFor(2'000'000'000ull);
    const u32 before = hostnor_OperationCount();
    ASSERT_TRUE(RunChain(h, send()));
    ops = hostnor_OperationCount() - before;
    ASSERT_GT(ops, 0u);
  }
  const u32 kCuts = 40;
  u32 cuts = 0, leastKept = kMessages;
  for (u32 c = 0; c < kCuts; ++c) {
    WriteImage(image.path(), base);
    const u32 at = static_cast<u32>(u64{ops} * c / kCuts);
    const std::string where = "cut at operation " + std::to_string(at) + " of " + std::to_string(ops);
    harness::Handset h(o);
    ASSERT_TRUE(Boot(h)) << where;
    h.RunFor(2'000'000'000ull);
    h.CutPowerAtFlashOp(at);
    RunChain(h, send());
    h.RunFor(1'000'000'000ull);
    if (h.Powered()) continue;  // the rewrite ended before the cut
    ++cuts;
    ASSERT_TRUE(Boot(h)) << where;
    g_Look = Look{};
    g_Look.bodies = bodies;
    InMmsTask(h, LookAtStore, nullptr);
    EXPECT_EQ(Faults(), "") << where;
    EXPECT_EQ(g_Look.listed, g_Look.count) << where;
    leastKept = std::min(leastKept, g_Look.count);
    auto it = g_Look.headers.find(sent);
    if (it != g_Look.headers.end()) {
      const MM_E_SENT_STATUS st = it->second.messageTypeHeader.mms.sentStatus;
      EXPECT_TRUE(st == ESsNotSent || st == ESsSendFailed) << where;
      if (st == ESsSendFailed) {
        EXPECT_NE(it->second.messageFlags & MM_FLAG_SEND_FAILED, 0u) << where;
      }
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(cuts, kCuts / 2);
  RecordProperty("flash operations", static_cast<int>(ops));
  RecordProperty("messages lost at most", static_cast<int>(kMessages - leastKept));
  std::printf("%u cuts over %u flash operations; at most %u of %u messages lost\n", cuts, ops, kMessages - leastKept,
              kMessages);
}

}  // namespace
