// The SMS and SS entities in the whole handset: a supervisor's request
// reaches the entity through the router, MM is asked for a connection,
// and the supervisor learns the end of the transaction, here without a
// network that answers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "accpin.h"
#include "cmr.h"
#include "harness.h"
#include "hostsim.h"
#include "mm.h"
#include "rtke.h"

namespace {

// Runs the whole handset on a simulated card and follows what the SMS and SS entities send. The
// fixture hooks Capture into the message trace after power-on, and Request injects a supervisor's
// message addressed to the router. The tests then run simulated time until the confirmation shows
// up among the captured messages and check the connection request that went before it.
struct Seen {
  t_OperationType op;
  u8 from, to;
  std::vector<u8> body;
};
std::vector<Seen> g_Seen;
// The hook found at set-up: Capture passes messages on to it and TearDown puts it back.
void (*g_Previous)(t_MsgHeader*);
void Capture(t_MsgHeader* pp_Msg) {
  const u8 vl_From = rtk_IdentityProcess(pp_Msg->s_Transmitter), vl_To = rtk_IdentityProcess(pp_Msg->s_Receiver);
  if (vl_From == PROCESS_SMS || vl_From == PROCESS_SS) {
    const u8* b = reinterpret_cast<const u8*>(pp_Msg + 1);
    // v_Length counts 8 octets beyond the body here; a smaller value gives an empty body instead
    // of a negative size.
    g_Seen.push_back({pp_Msg->v_OperationType, vl_From, vl_To,
                      std::vector<u8>(b, b + (pp_Msg->v_Length > 8 ? pp_Msg->v_Length - 8 : 0))});
  }
  if (g_Previous) g_Previous(pp_Msg);
}

// Gives the first match. The pointer leads into g_Seen, so it holds only until another message is
// captured.
const Seen* Find(t_OperationType op) {
  for (const Seen& s : g_Seen)
    if (s.op == op) return &s;
  return nullptr;
}

class CmHandsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Seen.clear();
    card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
    // Hooked after power-on, so the traffic of the start is not recorded.
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
    ASSERT_TRUE(acctest_EnterChv1(*handset));
  }
  void TearDown() override {
    p_RtkProcessTracePoint2 = g_Previous;
    // The handset goes before the card, to which its options hold a plain pointer.
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  // A supervisor's CAPI request to the router.
  void Request(u8 from, t_OperationType op, std::vector<u8> body) {
    // The values are captured by copy, so the request does not depend on the caller's variables
    // when it runs.
    handset->Inject([from, op, body] {
      auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + body.size()));
      std::memcpy(m + 1, body.data(), body.size());
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, from), rtk_MakeIdentity(0, PROCESS_CMR), op, m);
    });
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(CmHandsetTest, ShortMessageWithoutNetworkIsConfirmed) {
  // Bearer 0, then a parameter of 6 octets: address length 3, the address, and a TPDU of two
  // octets.
  Request(PROCESS_SPM, CAPI_SMS_TRANSMIT_REQ, {0, 6, 3, 0x91, 0x21, 0x43, 0x01, 0x00});
  ASSERT_TRUE(handset->RunUntil([] { return Find(CAPI_SMS_TRANSMIT_CNF) != nullptr; }, 50'000'000'000ull));
  const Seen* est = Find(MMCM_EST_REQ);
  ASSERT_NE(est, nullptr);
  EXPECT_EQ(est->to, PROCESS_MM);
  // TI 0 with the SMS discriminator, then the normal establishment type.
  EXPECT_EQ(est->body, (std::vector<u8>{0x09, 0}));
  const Seen* cnf = Find(CAPI_SMS_TRANSMIT_CNF);
  EXPECT_EQ(cnf->to, PROCESS_SPM);
  ASSERT_EQ(cnf->body.size(), 4u);
  EXPECT_EQ(cnf->body[1], CAPI_CAUSE_LOCAL);
  EXPECT_EQ(cnf->body[2], 0x20);  // the connection could not be had
  EXPECT_EQ(v_cm_sms_send_ti, CM_TI_NONE);
}

TEST_F(CmHandsetTest, UssdWithoutNetworkIsConfirmed) {
  Request(PROCESS_SPS, CAPI_SS_FACILITY_REQ, {0xA1, 59, 0, 0, 0, 0, 0, 1, 0x0F, 6, 0xAA, 0x51, 0x0C, 0x06, 0x1B, 0x01});
  ASSERT_TRUE(handset->RunUntil([] { return Find(CAPI_SS_FACILITY_CNF) != nullptr; }, 70'000'000'000ull));
  const Seen* est = Find(MMCM_EST_REQ);
  ASSERT_NE(est, nullptr);
  EXPECT_EQ(est->body, (std::vector<u8>{0x1B, 0}));
  const Seen* cnf = Find(CAPI_SS_FACILITY_CNF);
  EXPECT_EQ(cnf->to, PROCESS_SPS);
  ASSERT_EQ(cnf->body.size(), 15u);
  EXPECT_EQ(cnf->body[0], CAPI_CAUSE_LOCAL);
  EXPECT_EQ(v_cm_ss_send_ti, CM_TI_NONE);
}

}  // namespace
