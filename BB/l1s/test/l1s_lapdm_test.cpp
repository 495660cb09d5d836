// LAPDm's uplink frames as the synchronous part takes them.
#include <gtest/gtest.h>

#include <vector>

#include "l1s.h"
#include "l1stest.h"
#include "l1t.h"

namespace {

std::vector<u8> g_Started;  // first data byte of each frame whose T200 started

// Installed as p_l1s_StartTimer, so g_Started shows both which frames were handed to the hook and
// in what order.
void StartT200(Ph_DataReq_t* pp_Frame) { g_Started.push_back(pp_Frame->Data[0]); }

// The queues live in the fixture while the code under test reaches them through global pointers.
// SetUp connects the two and TearDown must disconnect them before the fixture is destroyed.
class Lapdm : public l1test::L1Test {
 protected:
  void SetUp() override {
    L1Test::SetUp();
    l1s7_0InitGlobal();
    RtkInitQueueEnv(&sapi0);
    RtkInitQueueEnv(&sapi3);
    l1_MainSapi0Queue = &sapi0;
    l1_Sapi3Queue = &sapi3;
    l1_AssocSapi0Buffer = nullptr;
    p_l1s_StartTimer = StartT200;
    g_Started.clear();
  }
  void TearDown() override {
    l1_MainSapi0Queue = l1_Sapi3Queue = nullptr;
    // Back to the default hook, so that no later test records into g_Started by accident.
    p_l1s_StartTimer = l1s6_20NullInit;
    L1Test::TearDown();
  }
  // The record comes from RtkGetMemory because the layer under test frees it after use. The body
  // is zeroed and only its first byte is set, which then identifies the frame in the checks.
  static t_l1_DataReqRecord* Frame(u8 tag) {
    auto* r = static_cast<t_l1_DataReqRecord*>(RtkGetMemory(sizeof(t_l1_DataReqRecord)));
    r->Body = {};
    r->Body.Data[0] = tag;
    return r;
  }
  // A null result maps to 0, so tags given to Frame must not be 0 if the two are to be told apart.
  static u8 Tag(const u8* data) { return data ? data[0] : 0; }
  t_RtkQueueEnv sapi0, sapi3;
};

TEST_F(Lapdm, OnAnSdcchSapi3GoesOnTheMainChannelOnlyWhenNoSapi0Waits) {
  s_l1s_Gl.mode = 5;
  RtkQueueEnv(&sapi3, Frame(3));
  RtkQueueEnv(&sapi0, Frame(1));
  RtkQueueEnv(&sapi0, Frame(2));
  std::vector<u8> sent;
  // The SAPI 3 frame was queued first but leaves third. The fourth call finds both queues empty
  // and contributes the 0.
  for (int i = 0; i < 4; ++i) sent.push_back(Tag(l1s9_16CheckServCellQueue()));
  EXPECT_EQ(sent, (std::vector<u8>{1, 2, 3, 0}));
  EXPECT_EQ(g_Started, (std::vector<u8>{1, 2, 3}));  // T200 runs from transmission

  // On a traffic channel the main channel carries no SAPI 3.
  s_l1s_Gl.mode = 9;
  RtkQueueEnv(&sapi3, Frame(4));
  EXPECT_EQ(l1s9_16CheckServCellQueue(), nullptr);
}

TEST_F(Lapdm, EachFrameIsFreedWhenTheNextIsTaken) {
  s_l1s_Gl.mode = 5;
  const u32 held = Held();
  RtkQueueEnv(&sapi0, Frame(1));
  RtkQueueEnv(&sapi0, Frame(2));
  EXPECT_EQ(Tag(l1s9_16CheckServCellQueue()), 1);
  // The frame just returned is still allocated, since its data is in use until the next call. The
  // third call, though it finds nothing to send, still releases frame 2.
  EXPECT_EQ(Held(), held + 2);
  EXPECT_EQ(Tag(l1s9_16CheckServCellQueue()), 2);
  EXPECT_EQ(Held(), held + 1);
  EXPECT_EQ(l1s9_16CheckServCellQueue(), nullptr);
  EXPECT_EQ(Held(), held);
}

TEST_F(Lapdm, OnATrafficChannelTheSacchAlternatesSapi0AndSapi3) {
  s_l1s_Gl.mode = 10;
  for (u8 t : {30, 31}) RtkQueueEnv(&sapi3, Frame(t));
  std::vector<u8> sent;
  for (u8 t : {10, 11, 12}) {
    // The buffer holds one SAPI 0 frame and is refilled only once it has been taken. The sixth
    // call comes after 30 and 31 are gone and therefore gives 0.
    if (!l1_AssocSapi0Buffer) l1_AssocSapi0Buffer = Frame(t);
    sent.push_back(Tag(l1s9_17CheckSacchQueue()));
    sent.push_back(Tag(l1s9_17CheckSacchQueue()));
  }
  EXPECT_EQ(sent, (std::vector<u8>{10, 30, 11, 31, 12, 0}));
}

TEST_F(Lapdm, OnAnSdcchTheSacchCarriesOnlySapi0) {
  s_l1s_Gl.mode = 6;
  RtkQueueEnv(&sapi3, Frame(30));
  l1_AssocSapi0Buffer = Frame(10);
  EXPECT_EQ(Tag(l1s9_17CheckSacchQueue()), 10);
  EXPECT_EQ(l1_AssocSapi0Buffer, nullptr);
  // Frame 30 is still queued here, yet in mode 6 the SACCH does not fall back to it.
  EXPECT_EQ(l1s9_17CheckSacchQueue(), nullptr);
}

TEST_F(Lapdm, TakenFramesAreJournalledWithTheirChannelUnderTheOtherMessagesBit) {
  s_l1s_Gl.mode = 5;
  for (u16 mask : {u16{0xFFFF}, u16(0xFFFF & ~L1T_BIT_OTHER_MSG)}) {
    SCOPED_TRACE(mask);
    l1t0_4InitTrace();
    v_l1t_SetupTrace = mask;
    RtkQueueEnv(&sapi0, Frame(7));
    l1_AssocSapi0Buffer = Frame(8);
    l1s9_16CheckServCellQueue();
    l1s9_17CheckSacchQueue();
    const auto got = l1test::Journal();
    if (!(mask & L1T_BIT_OTHER_MSG)) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].key, MP_tx_DCCH_req);
    EXPECT_EQ(got[1].key, MP_tx_SACCH_req);
    for (size_t i = 0; i < 2; ++i) {
      const auto& d = got[i].data;
      ASSERT_EQ(d.size(), sizeof(t_l1s_Header) + sizeof(t_tx_DCCH_req));
      // A record is the header followed by the frame. Index 0 is the main channel's tag 7 and
      // index 1 the SACCH's tag 8.
      EXPECT_EQ(d[sizeof(t_l1s_Header)], 7 + i);  // the frame's first byte
    }
  }
  // The last pass leaves the bit cleared in a global, which would silence the journal for tests
  // that run afterwards.
  v_l1t_SetupTrace = 0xFFFF;
}

TEST_F(Lapdm, AFrameSentBeforeLapdmRegisteredIsReported) {
  p_l1s_StartTimer = l1s6_20NullInit;
  s_l1s_Gl.mode = 5;
  RtkQueueEnv(&sapi0, Frame(1));
  l1s9_16CheckServCellQueue();
  EXPECT_TRUE(HasGd(1, 0x13061400));
}

}  // namespace
