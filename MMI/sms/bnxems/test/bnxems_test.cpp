// The messaging engine's start and the SMS application's hooks with the
// engine itself and the file system: the store's copy kept in its file
// across starts, a copy that does not fit blanked, erase, the engine's
// entry installed and removed, the clipboard.
#include <gtest/gtest.h>

#include <vector>

#include "bnxems.h"
#include "emsdevice.h"
#include "emsnav.h"
#include "gfltest.h"
#include "tfsapp.h"

// The device layer's entry and the SMS module's table (bnx.h and smssend.h
// name the module's packet as the engine's header does).
typedef s8 (*t_bnx_Client)(u16, u32, void*);
extern t_bnx_Client gp_bnx_ClientProcessMessage;
struct st_sms_Engine;
extern const st_sms_Engine* gp_sms_Engine;
extern const st_sms_Engine g_bnx_SmsEngine;

namespace {

class BnxEms : public GflTest {
 protected:
  void TearDown() override {
    Bnx_EngineStop();
    GflTest::TearDown();
  }
  // A DELIVER from +1234 handed to the engine's proxy: the inbox.
  static void Receive() {
    const std::vector<MByte> sca = {7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
    const std::vector<MByte> tpdu = {0x04, 4, 0x91, 0x21, 0x43, 0x00, 0x00, 0x62, 0x21,
                                     0x51, 0x32, 0x54, 0x00, 0x00, 2, 0xE8, 0x34};
    SMSReceived m{{sca.data(), tpdu.data()}, {(u32)sca.size(), (u32)tpdu.size()}};
    ASSERT_EQ(ClientProcessMessage(EBNX_SMSReceived, 0, reinterpret_cast<MPARAM>(&m)), ENoError);
  }
  static u16 Inbox() {
    u16 n = 0;
    FileInfo* list = nullptr;
    if (FS_ListSMS(1, &n, &list) != ENoError) return 0xFFFF;
    MemMgr_Deallocate(list);
    return n;
  }
  static s32 FileSize() {
    s32 n = -1;
    return TFFS_FGetSize(kBnxEmsStoreFile, &n) == 0 ? n : -1;
  }
};

TEST_F(BnxEms, TheStoreIsKeptInItsFileAcrossStarts) {
  ASSERT_EQ(FileSize(), -1);
  ASSERT_TRUE(Bnx_EngineStart()) << "no copy yet: the store starts blank";
  EXPECT_NE(gp_bnx_ClientProcessMessage, nullptr);
  EXPECT_EQ(gp_sms_Engine, &g_bnx_SmsEngine);
  EXPECT_EQ(Inbox(), 0);
  Receive();
  EXPECT_EQ(Inbox(), 1);
  Bnx_EngineStop();  // settings and the store written at exit
  EXPECT_EQ(gp_bnx_ClientProcessMessage, nullptr);
  EXPECT_EQ(gp_sms_Engine, nullptr);
  EXPECT_EQ(FileSize(), 65536);

  ASSERT_TRUE(Bnx_EngineStart());
  EXPECT_EQ(Inbox(), 1) << "the message read back from the file";
  Bnx_EngineStop();

  // A copy of another size is not taken: the store starts blank again.
  ASSERT_EQ(TFFS_FTruncate(kBnxEmsStoreFile, 1000), 0);
  ASSERT_TRUE(Bnx_EngineStart());
  EXPECT_EQ(Inbox(), 0);
}

TEST_F(BnxEms, TheEntryAnswersOnlyWhileTheEngineRuns) {
  u32 active = 7;
  EXPECT_EQ(BnxEms_Client(42 /* MU_ClientActive */, 0, &active), -1) << "not started";
  EXPECT_EQ(active, 7u);
  ASSERT_TRUE(Bnx_EngineStart());
  EXPECT_EQ(gp_bnx_ClientProcessMessage(42, 0, &active), 0);
  EXPECT_EQ(active, 0u) << "no viewer or editor in front of the proxy";
  EXPECT_EQ(gp_bnx_ClientProcessMessage(20 /* MU_PlayMessage */, 0, nullptr), -1) << "nothing to play";
  Bnx_EngineStop();
  EXPECT_EQ(BnxEms_Client(42, 0, &active), -1);
}

TEST_F(BnxEms, EraseRemovesTheCopyAndCompletesAfterTheCall) {
  ASSERT_TRUE(Bnx_EngineStart());
  Bnx_EngineStop();
  ASSERT_EQ(FileSize(), 65536);
  ASSERT_TRUE(Bnx_EngineStart());
  ASSERT_EQ(DeviceEraseMemoryAsync(), 0u);
  EXPECT_EQ(FileSize(), 65536) << "started, not done within the call";
  u32 active = 0;
  gp_bnx_ClientProcessMessage(42, 0, &active);  // the next call's return completes it
  EXPECT_EQ(FileSize(), -1);
}

TEST_F(BnxEms, TheClipboardGivesBackWhatWasCopiedAndRefusesMore) {
  const UCS2 abc[3] = {'a', 'b', 'c'};
  ASSERT_EQ(DeviceCopyToClipboard(abc, sizeof abc), 0u);
  EXPECT_EQ(DeviceQueryClipboard(), 6u);
  std::vector<UCS2> big(161, 'x');
  EXPECT_NE(DeviceCopyToClipboard(big.data(), 2u * 161u), 0u) << "refused rather than cut";
  UCS2 out[3] = {};
  ASSERT_EQ(DeviceCopyFromClipboard(out, sizeof out), 0u);
  EXPECT_EQ(std::vector<UCS2>(out, out + 3), std::vector<UCS2>(abc, abc + 3));
}

}  // namespace
