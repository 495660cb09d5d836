// The device layer as the SMS module uses it: its engine table builds the
// raw chain the module sends and saves, read back by the module's own TPDU
// walker.
#include <gtest/gtest.h>

#include "bnx.h"
#include "bnxview.h"
#include "rtkmsgtest.h"
#include "smsint.h"
#include "smssend.h"

namespace {

class BnxSms : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    bnxview::Install();
  }
  void TearDown() override { bnxview::Remove(); }
};

TEST_F(BnxSms, TheEngineTableBuildsTheModulesChain) {
  struct Case {
    unsigned parts;
    u8 total, announced;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{3, 3, 3}, Case{12, 12, 12}, Case{14, 12, 12}}) {
    bnxview::BuildParts(c.parts);
    BUILDMSG m{};
    ASSERT_TRUE(g_bnx_SmsEngine.BuildMessage(&m)) << c.parts;
    EXPECT_EQ(m.Total, c.total);
    u8 k = 0;
    for (const SMS_PACKET_LIST* p = m.pTpdu; p != nullptr; p = p->p_Next, ++k) {
      t_sms_Tpdu f;
      ASSERT_TRUE(sms_ParseTpdu(p->s_Packet.a_Tpdu, SMS_PACKET_TPDU, &f)) << int(k);
      ASSERT_TRUE(f.v_HasUdh);
      EXPECT_EQ(f.p_Ud[4], c.announced) << "part " << int(k) + 1 << " of " << c.parts;
      EXPECT_EQ(f.p_Ud[5], k + 1);
      EXPECT_EQ(p->s_Packet.a_Sca[0], 7);
    }
    EXPECT_EQ(k, c.total);
  }
  // No chain from the engine: nothing to send.
  bnxview::BuildParts(0);
  BUILDMSG m{};
  EXPECT_FALSE(g_bnx_SmsEngine.BuildMessage(&m));
}

}  // namespace
