// Allocating and sending a message body with rtk_SendMsg: what the
// receiver's mailbox gets, and what happens when no block can be had or the
// receiver is not hosted.
#include <cstring>

#include "rtke.h"
#include "rtkmsgtest.h"

namespace {

using namespace rtkmsgtest;

struct t_Body {
  t_MsgHeader s_Header;
  u8 v_Code;
  u16 v_Value;
};

constexpr t_ProcessIdentity kFrom = rtk_MakeIdentity(0, PROCESS_ENV);
constexpr t_ProcessIdentity kTo = rtk_MakeIdentity(2, PROCESS_MM);

// The last message the kernel routed, byte for byte.
u8 ga_Sent[32];
u16 gv_SentLength;
void* gp_Sent;

class SendMsgTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    gp_Sent = nullptr;
    gv_SentLength = 0;
    p_RtkProcessTracePoint2 = [](t_MsgHeader* pp_Msg) {
      gp_Sent = pp_Msg;
      gv_SentLength = pp_Msg->v_Length;
      std::memcpy(ga_Sent, pp_Msg, pp_Msg->v_Length < sizeof ga_Sent ? pp_Msg->v_Length : sizeof ga_Sent);
    };
  }
  static t_MsgHeader Sent() {
    t_MsgHeader sl_Header;
    std::memcpy(&sl_Header, ga_Sent, sizeof sl_Header);
    return sl_Header;
  }
  static u16 MailboxOfMm() { return RtkNumberMsgInMailBox(Rtk06_3DetermineTaskNumber(PROCESS_MM), RTK_COUNT_NORMAL); }
};

TEST_F(SendMsgTest, SendsACopyOfTheBodyWithItsHeaderFilled) {
  t_Body sl_Body{};
  sl_Body.s_Header = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};  // overwritten
  sl_Body.v_Code = 0x5A;
  sl_Body.v_Value = 0x1234;
  ASSERT_TRUE(rtk_SendMsg(kFrom, kTo, 0x0A01, sl_Body));
  EXPECT_EQ(MailboxOfMm(), 1);
  const t_MsgHeader sl_Header = Sent();
  EXPECT_EQ(sl_Header.v_Length, sizeof(t_Body));
  EXPECT_EQ(sl_Header.s_Transmitter, kFrom);
  EXPECT_EQ(sl_Header.s_Receiver, kTo);
  EXPECT_EQ(sl_Header.v_OperationType, 0x0A01);
  t_Body sl_Got;
  std::memcpy(&sl_Got, ga_Sent, sizeof sl_Got);
  EXPECT_EQ(sl_Got.v_Code, 0x5A);
  EXPECT_EQ(sl_Got.v_Value, 0x1234);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SendMsgTest, ALongerMessageIsZeroPastTheBodyAndAHeaderOnlyOneIsEightBytes) {
  // The block that the send will reuse, left dirty.
  void* pl_Dirty = RtkGetMemory(20);
  std::memset(pl_Dirty, 0xAA, 20);
  RtkReleaseMemory(pl_Dirty);

  t_Body sl_Body{};
  sl_Body.v_Code = 1;
  ASSERT_TRUE(rtk_SendMsg(kFrom, kTo, 0x0A02, sl_Body, 20));
  EXPECT_EQ(gp_Sent, pl_Dirty);
  EXPECT_EQ(gv_SentLength, 20);
  for (u32 i = sizeof(t_Body); i < 20; ++i) EXPECT_EQ(ga_Sent[i], 0) << i;

  // A length below the record's size is the record's size.
  ASSERT_TRUE(rtk_SendMsg(kFrom, kTo, 0x0A03, sl_Body, 2));
  EXPECT_EQ(gv_SentLength, sizeof(t_Body));

  ASSERT_TRUE(rtk_SendMsg(kFrom, kTo, 0x0A04));
  EXPECT_EQ(gv_SentLength, sizeof(t_MsgHeader));
  EXPECT_EQ(Sent().v_OperationType, 0x0A04);
  EXPECT_EQ(MailboxOfMm(), 3);
}

TEST_F(SendMsgTest, NothingIsSentWithoutABlockOrAHostedReceiver) {
  const u16 vl_Needed = a_PoolDescTable[0].v_NeededClusters;
  // An unhosted receiver: reported by the kernel, the block goes back.
  EXPECT_FALSE(rtk_SendMsg(kFrom, rtk_MakeIdentity(0, RTK_NB_PROCESS_IN_SYS), 0x0A05));
  EXPECT_EQ(ErrorTriples(), std::vector<u32>{Triple(5, 2, 1)});
  EXPECT_EQ(a_PoolDescTable[0].v_NeededClusters, vl_Needed);

  // No pool serves: reported by the pools, nothing sent.
  rtktest_ClearReports();
  const u32 vl_Rights = v_Rtk_PoolDroit;
  v_Rtk_PoolDroit = 0;
  EXPECT_FALSE(rtk_SendMsg(kFrom, kTo, 0x0A06, t_Body{}));
  v_Rtk_PoolDroit = vl_Rights;
  EXPECT_EQ(ErrorTriples(), std::vector<u32>{Triple(RTK_FILE_POOL, 1, RTK_ERR_NO_MEMORY)});
  EXPECT_EQ(gp_Sent, nullptr);
  EXPECT_EQ(MailboxOfMm(), 0);
}

}  // namespace
