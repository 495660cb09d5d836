// The store on the flash file system through the file interface of the
// applications (volume "app", one directory per folder): 200 messages
// created, updated and deleted, then the chip's power cycled and the store
// started again on what the flash holds.
#include <map>
#include <string>

#include "gfltest.h"
#include "storetest.h"

namespace storetest {
MM_MESSAGE_ID g_Busy;
}  // namespace storetest
MBool TM_IsProcessingMessage(u32 aId) { return aId == storetest::g_Busy ? MTrue : MFalse; }

namespace storetest {
namespace {

std::string PathOf(u8 location, FS_FILE_ID id) {
  return "/app/mms" + std::to_string(location) + "/" + std::to_string(id);
}

bool Load(u8 location, FS_FILE_ID id, std::vector<u8>* out) {
  t_gfl_FILE* f = gfl02_02Fopen(PathOf(location, id).c_str(), "r");
  if (f == nullptr) return false;
  out->clear();
  u8 buf[1024];
  for (s32 n; (n = gfl02_03Fread(buf, 1, sizeof buf, f)) > 0;) out->insert(out->end(), buf, buf + n);
  return gfl02_01Fclose(f) == 0;
}

bool Save(u8 location, FS_FILE_ID id, const u8* p, MDword n) {
  t_gfl_FILE* f = gfl02_02Fopen(PathOf(location, id).c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = n == 0 || gfl02_04Fwrite(p, 1, static_cast<s32>(n), f) == static_cast<s32>(n);
  return gfl02_01Fclose(f) == 0 && ok;
}

bool Exists(u8 location, FS_FILE_ID id, MDword* size) {
  t_gfl_Stat st{};
  if (gfl05_06Stat(PathOf(location, id).c_str(), &st) != 0) return false;
  *size = static_cast<MDword>(st.v_gfl_st_size);
  return true;
}

bool Remove(u8 location, FS_FILE_ID id) { return gfl05_04Remove(PathOf(location, id).c_str()) == 0; }

bool Move(FS_FILE_ID id, u8 from, u8 to) {
  return gfl05_05Rename(PathOf(from, id).c_str(), PathOf(to, id).c_str()) == 0;
}

const mmsdevtest::FileBackend kFlash = {Load, Save, Exists, Remove, Move};

class StoreOnFlash : public GflTest {
 protected:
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
  void TearDown() override {
    DAL_ApplicationUnInitialise();
    mmsdevtest::Rec().files = nullptr;
    GflTest::TearDown();
  }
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
  std::map<MM_MESSAGE_ID, Want> want;
  for (u32 i = 0; i < 200; ++i) {
    const u8 folder = i % 3 == 0 ? EMlInbox : i % 3 == 1 ? EMlSentBox : EMlDraft;
    ASSERT_EQ(MM_CreateMessageEntryAsync(&spy_.evt, Mms(folder, Ts(2024, 1, 1 + i % 28), "flash")), V3_ENoError);
    std::vector<Done> got = Run();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].id, V3_EBNX_FileOpDone) << i;
    const MM_MESSAGE_ID id = got[0].param;
    const u32 body = 100 + i * 37 % 3000;
    auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
    d->size = body;
    d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(body));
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
    ++bodies[node->fileHandle];
    std::vector<MByte> b(w.body);
    MDword size = w.body;
    ASSERT_EQ(MM_RetrieveMessageBody(id, b.data(), &size), V3_ENoError) << id;
    ASSERT_EQ(size, w.body);
    for (u32 k = 0; k < w.body; ++k) ASSERT_EQ(b[k], static_cast<MByte>(id + k)) << id << " byte " << k;
  }
  for (const auto& [file, uses] : bodies) EXPECT_EQ(uses, 1) << "body file " << file << " referenced twice";
}

}  // namespace
}  // namespace storetest
