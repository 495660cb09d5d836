// The store on the flash file system through the file interface of the
// applications (volume "app", one directory per folder): 200 messages
// created, updated and deleted, then the chip's power cycled and the store
// started again on what the flash holds.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "gfltest.h"
#include "hostnor.h"
#include "storetest.h"

namespace storetest {
// Starts at 0, so no message with another id counts as being processed.
MM_MESSAGE_ID g_Busy;
}  // namespace storetest
MBool TM_IsProcessingMessage(u32 aId) { return aId == storetest::g_Busy ? MTrue : MFalse; }

namespace storetest {
namespace {

// How a whole file is written: over the old one, or as a new file renamed
// over it once complete.
bool g_Replace = false;

// Message file 12 of folder 3 is "/app/mms3/12".
std::string PathOf(u8 location, FS_FILE_ID id) {
  return "/app/mms" + std::to_string(location) + "/" + std::to_string(id);
}

// Declared early because Load has to call it before it opens a file.
void Adopt(u8 location, FS_FILE_ID id);

// out is cleared only once the file is open, so it keeps its old content when there is none. The
// file is read in blocks of 1024 bytes and success also needs a clean close.
bool Load(u8 location, FS_FILE_ID id, std::vector<u8>* out) {
  Adopt(location, id);
  t_gfl_FILE* f = gfl02_02Fopen(PathOf(location, id).c_str(), "r");
  if (f == nullptr) return false;
  out->clear();
  u8 buf[1024];
  for (s32 n; (n = gfl02_03Fread(buf, 1, sizeof buf, f)) > 0;) out->insert(out->end(), buf, buf + n);
  return gfl02_01Fclose(f) == 0;
}

// The close stands first in the last expression, so the file is closed even when the write failed.
// With n of 0 nothing is written and an empty file is left.
bool Write(const std::string& path, const u8* p, MDword n) {
  t_gfl_FILE* f = gfl02_02Fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = n == 0 || gfl02_04Fwrite(p, 1, static_cast<s32>(n), f) == static_cast<s32>(n);
  return gfl02_01Fclose(f) == 0 && ok;
}

// When replacing, file 7 is first written whole as "7n"; if that fails, the old file has not been
// touched. A power cut between the remove and the last rename leaves only "7n", which Adopt later
// gives its proper name.
bool Save(u8 location, FS_FILE_ID id, const u8* p, MDword n) {
  const std::string path = PathOf(location, id);
  if (!g_Replace) return Write(path, p, n);
  const std::string fresh = path + "n";
  if (!Write(fresh, p, n)) return false;
  if (gfl05_05Rename(fresh.c_str(), path.c_str()) == 0) return true;
  // No rename over a file here: the old one goes first, and a file found
  // only under its new name is taken at the next open.
  gfl05_04Remove(path.c_str());
  return gfl05_05Rename(fresh.c_str(), path.c_str()) == 0;
}

// The new file is taken only if the old one is missing. When both exist the new one may be
// incomplete, because the old one is removed only after the new one has been written and closed,
// so the old one stays in force.
void Adopt(u8 location, FS_FILE_ID id) {
  if (!g_Replace) return;
  const std::string path = PathOf(location, id);
  t_gfl_Stat st{};
  if (gfl05_06Stat(path.c_str(), &st) != 0 && gfl05_06Stat((path + "n").c_str(), &st) == 0)
    gfl05_05Rename((path + "n").c_str(), path.c_str());
}

bool Exists(u8 location, FS_FILE_ID id, MDword* size) {
  Adopt(location, id);
  t_gfl_Stat st{};
  if (gfl05_06Stat(PathOf(location, id).c_str(), &st) != 0) return false;
  *size = static_cast<MDword>(st.v_gfl_st_size);
  return true;
}

bool Remove(u8 location, FS_FILE_ID id) { return gfl05_04Remove(PathOf(location, id).c_str()) == 0; }

// The id is the file name in both folders, so moving a message's file is a rename from one
// directory to the other.
bool Move(FS_FILE_ID id, u8 from, u8 to) {
  return gfl05_05Rename(PathOf(from, id).c_str(), PathOf(to, id).c_str()) == 0;
}

// The functions are given by position, so their order has to match the members of FileBackend.
const mmsdevtest::FileBackend kFlash = {Load, Save, Exists, Remove, Move};

class StoreOnFlash : public GflTest {
 protected:
  // The order matters: the folders need the mounted volume, and the backend has to be in place
  // before the engine starts, so that its first look for an index goes to the flash.
  void SetUp() override {
    GflTest::SetUp();
    for (int folder = 1; folder <= 7; ++folder)
      ASSERT_EQ(gfl05_03Mkdir(("/app/mms" + std::to_string(folder)).c_str(), 0xFF8), 0);
    mmsdevtest::Reset();
    mmsdevtest::Rec().keepLog = false;
    mmsdevtest::Rec().files = &kFlash;
    spy_.evt.handler = SpyHandler;
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  }
  // Taken down in the opposite order: the engine stops while its files still go to the flash, then
  // the backend is removed and the volume closed.
  void TearDown() override {
    DAL_ApplicationUnInitialise();
    mmsdevtest::Rec().files = nullptr;
    GflTest::TearDown();
  }
  // Old events are dropped before pumping, so the result holds only those of the operation just
  // started.
  std::vector<Done> Run() {
    spy_.got.clear();
    mmsdevtest::Pump();
    return spy_.got;
  }
  Spy spy_{};
};

TEST_F(StoreOnFlash, TwoHundredMessagesSurviveAPowerCycle) {
  // What the store should hold: id -> (folder, body size, read).
  struct Want {
    u8 folder;
    u32 body;
    bool read;
  };
  // Kept up to date beside the store as the messages are changed, and compared with it after the
  // power cycle.
  std::map<MM_MESSAGE_ID, Want> want;
  for (u32 i = 0; i < 200; ++i) {
    const u8 folder = i % 3 == 0 ? EMlInbox : i % 3 == 1 ? EMlSentBox : EMlDraft;
    ASSERT_EQ(MM_CreateMessageEntryAsync(&spy_.evt, Mms(folder, Ts(2024, 1, 1 + i % 28), "flash")), V3_ENoError);
    std::vector<Done> got = Run();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].id, V3_EBNX_FileOpDone) << i;
    const MM_MESSAGE_ID id = got[0].param;
    // The product is taken modulo 3000 before 100 is added, so sizes stay between 100 and 3099;
    // for i = 100 it is 3700 % 3000 + 100 = 800.
    const u32 body = 100 + i * 37 % 3000;
    auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
    d->size = body;
    d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(body));
    // The bytes depend on the id as well as the position, so a body that came back under a
    // different message would normally show at its first byte.
    for (u32 k = 0; k < body; ++k) d->pData[k] = static_cast<MByte>(id + k);
    ASSERT_EQ(MM_StoreMessageBodyAsync(id, d, &spy_.evt), V3_ENoError);
    got = Run();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].id, V3_EBNX_FileOpDone) << i;
    want[id] = {folder, body, false};
  }
  // Every fourth read and moved to folder 1, every fifth deleted.
  for (auto it = want.begin(); it != want.end();) {
    const MM_MESSAGE_ID id = it->first;
    // Tested before the multiple of 4, so an id such as 20 is deleted and not moved. erase returns
    // the next entry, so the loop must continue without advancing the iterator again.
    if (id % 5 == 0) {
      ASSERT_EQ(MM_DeleteMessageAsync(&spy_.evt, id), V3_ENoError);
      ASSERT_EQ(Run().size(), 1u);
      it = want.erase(it);
      continue;
    }
    if (id % 4 == 0) {
      ASSERT_EQ(MM_BeginUpdateHeader(id), V3_ENoError);
      ASSERT_EQ(MM_UtilSetRead(id, MTrue), V3_ENoError);
      ASSERT_EQ(MM_UtilSetFolder(id, EMlMyFolder1), V3_ENoError);
      ASSERT_EQ(MM_CommitUpdateHeaderAsync(&spy_.evt, id), V3_ENoError);
      ASSERT_EQ(Run().size(), 1u);
      it->second.folder = EMlMyFolder1;
      it->second.read = true;
    }
    ++it;
  }
  // No stop of the engine: the power goes.
  ASSERT_EQ(ffsr_Remount(true), 1);
  ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  MDword n = 0;
  MM_GetNumberOfMessages(&n);
  EXPECT_EQ(n, want.size());
  std::map<FS_FILE_ID, int> bodies;
  for (const auto& [id, w] : want) {
    const MM_S_MESSAGE_NODE* node = mm_FindNode(id);
    ASSERT_NE(node, nullptr) << id;
    EXPECT_EQ(node->header.location, w.folder) << id;
    EXPECT_EQ(node->header.read, w.read ? MTrue : MFalse) << id;
    EXPECT_EQ(A(node->header.messageTypeHeader.mms.pSubject), "flash");
    // Counts how many messages use each body file; two headers sharing one would mean that a
    // change to one message could reach the other's body.
    ++bodies[node->fileHandle];
    std::vector<MByte> b(w.body);
    MDword size = w.body;
    ASSERT_EQ(MM_RetrieveMessageBody(id, b.data(), &size), V3_ENoError) << id;
    ASSERT_EQ(size, w.body);
    for (u32 k = 0; k < w.body; ++k) ASSERT_EQ(b[k], static_cast<MByte>(id + k)) << id << " byte " << k;
  }
  for (const auto& [file, uses] : bodies) EXPECT_EQ(uses, 1) << "body file " << file << " referenced twice";
}

// A store of 30 messages with bodies; then, as one message's send starts
// (its header committed as being sent) and another is marked read, the
// power is cut at flash operations spread over those two index rewrites.
// After each cut the store starts on what the flash holds. Files written
// over the old ones, or written new and renamed over them.
class StoreOnFlashCut : public StoreOnFlash, public ::testing::WithParamInterface<bool> {};

TEST_P(StoreOnFlashCut, PowerCutDuringTheIndexRewritesOfASend) {
  // Set after SetUp, so the first start still ran with files written over the old ones. The value
  // is global and has to be put back at the end.
  g_Replace = GetParam();
  constexpr u32 kVolStart = 0x6A0000, kVolBytes = 0x0E0000;
  const u32 kMessages = 30;
  std::map<MM_MESSAGE_ID, u32> bodies;  // id -> body size
  for (u32 i = 0; i < kMessages; ++i) {
    ASSERT_EQ(MM_CreateMessageEntryAsync(&spy_.evt, Mms(i % 2 ? EMlOutbox : EMlInbox, Ts(2024, 2, 1 + i), "cut")),
              V3_ENoError);
    std::vector<Done> got = Run();
    ASSERT_EQ(got.size(), 1u);
    const MM_MESSAGE_ID id = got[0].param;
    const u32 size = 200 + i * 11;
    auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
    d->size = size;
    d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(size));
    // A different pattern from the ids and positions, checked again after each cut.
    for (u32 k = 0; k < size; ++k) d->pData[k] = static_cast<MByte>(id * 3 + k);
    ASSERT_EQ(MM_StoreMessageBodyAsync(id, d, &spy_.evt), V3_ENoError);
    ASSERT_EQ(Run().size(), 1u);
    bodies[id] = size;
  }
  // The engine is stopped before the volume is copied, so that every cut begins from the same
  // settled store.
  DAL_ApplicationUnInitialise();
  std::vector<u8> image(kVolBytes);
  ASSERT_TRUE(hostnor_Peek(kVolStart, image.data(), kVolBytes));
  // This relies on ids counting up from 2: i = 0 is an inbox message and i = 1 an outbox one.
  const MM_MESSAGE_ID sent = 3, other = 2;  // an outbox and an inbox message

  // The second mount has to follow the copying, or the file system would work from what it knew of
  // the earlier flash content. A failed ASSERT leaves only the lambda.
  auto restore = [&] {
    ffsr_Remount(true);
    ASSERT_TRUE(hostnor_Poke(kVolStart, image.data(), kVolBytes));
    ASSERT_EQ(ffsr_Remount(true), 1);
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  };
  // The results are not checked, because with a cut armed any of these calls may fail.
  auto steps = [&] {
    MM_BeginUpdateHeader(sent);
    MM_UtilSetMmsSentStatus(sent, ESsBeingSent);
    MM_CommitUpdateHeaderAsync(&spy_.evt, sent);
    Run();
    MM_BeginUpdateHeader(other);
    MM_UtilSetRead(other, MTrue);
    MM_CommitUpdateHeaderAsync(&spy_.evt, other);
    Run();
  };
  restore();
  // A run without a cut measures how many flash operations the two updates take; restoring is left
  // out of the number.
  const u32 op0 = hostnor_OperationCount();
  steps();
  const u32 ops = hostnor_OperationCount() - op0;
  ASSERT_GT(ops, 0u);
  DAL_ApplicationUnInitialise();

  u32 leastKept = kMessages, cuts = 0;
  const u32 kCuts = 80;
  for (u32 c = 0; c < kCuts; ++c) {
    // Spreads 80 cuts over the run and shifts each by 0 to 6, so they do not all fall on an even
    // grid. With 8000 operations, c = 10 gives 1000 + 3 = 1003. The product is formed in 64 bits
    // so it cannot overflow.
    const u32 k = static_cast<u32>(u64{ops} * c / kCuts + c % 7);
    restore();
    // Armed only after the restore, so k is counted from the same point as in the dry run.
    hostnor_ArmPowerCut(k, k + 1);
    steps();
    if (hostnor_IsPowered()) continue;  // the operations differ from the dry run's
    ++cuts;
    // Stopped before the remount, so that stopping cannot complete on the flash what the cut
    // interrupted.
    DAL_ApplicationUnInitialise();
    const std::string where = "cut at operation " + std::to_string(k) + " of " + std::to_string(ops);
    ASSERT_EQ(ffsr_Remount(true), 1) << where;
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError) << where;
    MDword n = 0;
    MM_GetNumberOfMessages(&n);
    leastKept = std::min<u32>(leastKept, n);
    std::map<FS_FILE_ID, int> files;
    for (const MM_S_MESSAGE_NODE* node = mm_message_list.pHead; node != nullptr; node = node->pNext) {
      const MM_MESSAGE_ID id = node->header.id;
      // Checked before bodies[id] is used, as the map would otherwise add an unknown id with size
      // 0.
      ASSERT_EQ(bodies.count(id), 1u) << where;
      EXPECT_EQ(A(node->header.messageTypeHeader.mms.pSubject), "cut") << where;
      if (node->fileHandle != 0) {
        ++files[node->fileHandle];
        std::vector<MByte> b(bodies[id]);
        MDword size = bodies[id];
        ASSERT_EQ(MM_RetrieveMessageBody(id, b.data(), &size), V3_ENoError) << where << " id " << id;
        ASSERT_EQ(size, bodies[id]) << where;
        for (u32 j = 0; j < size; ++j) ASSERT_EQ(b[j], static_cast<MByte>(id * 3 + j)) << where;
      } else {
        EXPECT_EQ(node->header.location, EMlInbox) << where << ": only an inbox header lives without a body";
      }
      if (id == sent) {
        const MM_E_SENT_STATUS st = node->header.messageTypeHeader.mms.sentStatus;
        // Not sent if the cut came before the commit had taken effect, failed if the restart found
        // it as being sent; the being-sent state itself must not outlive the restart.
        EXPECT_TRUE(st == ESsNotSent || st == ESsSendFailed) << where;
        if (st == ESsSendFailed) {
          EXPECT_NE(node->header.messageFlags & MM_FLAG_SEND_FAILED, 0u) << where;
        }
      }
    }
    for (const auto& [file, uses] : files) EXPECT_EQ(uses, 1) << where << ": body file " << file;
    DAL_ApplicationUnInitialise();
    // Ends after the first cut with a failure, since its message already names the operation.
    if (HasFailure()) break;
  }
  // Without this the test would pass even if no cut had ever happened.
  EXPECT_GT(cuts, 0u);
  RecordProperty("flash operations", static_cast<int>(ops));
  RecordProperty("messages lost at most", static_cast<int>(kMessages - leastKept));
  std::printf("%s: %u cuts over %u flash operations; at most %u of %u messages lost\n",
              g_Replace ? "new file renamed" : "written over", cuts, ops, kMessages - leastKept, kMessages);
  // Only the renamed form is held to losing nothing; for files written over the old ones the loss
  // is just reported.
  if (g_Replace) {
    EXPECT_EQ(leastKept, kMessages) << "a renamed index loses no completed message";
  }
  g_Replace = false;
  mmsdevtest::StartEngine();  // TearDown stops it
}
// Runs the test once with files written over and once with files renamed.
INSTANTIATE_TEST_SUITE_P(Writes, StoreOnFlashCut, ::testing::Bool());

}  // namespace
}  // namespace storetest
