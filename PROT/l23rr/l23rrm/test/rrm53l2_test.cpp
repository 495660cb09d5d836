// N(SD) of MM's messages on SAPI 0: 0 in the initial message, then
// alternating; SAPI 3 messages carry none and leave it.
#include "rrmtest.h"

namespace {

using namespace rrmtest;

class SendSequence : public RrTest {
 protected:
  // MM's RR_DATA_REQ as RR receives it; the result of its preparation.
  u16 Prepare(const Bytes& request) {
    Received(RR_DATA_REQ, request, PROCESS_MM);
    return rrm53_12PreDlDataReq();
  }
  static Bytes L3() {
    const auto* r = rrm_BodyAs<const T_rr_data_req>(p_rrm_InFsmMsgPtr);
    return Bytes(r->msg, r->msg + r->length);
  }
};

// The location update of the live network: LU REQUEST, AUTHENTICATION
// RESPONSE with 0x54, TMSI REALLOCATION COMPLETE with 0x1B.
TEST_F(SendSequence, AlternatesAfterTheInitialMessage) {
  v_rrm_SendStateVariable = 0;
  u8 lu[] = {0x05, 0x48, 0x72};  // N(SD) of a repeated message cleared
  rrm53_ClearSendState(lu, sizeof lu);
  EXPECT_EQ(lu[1], 0x08);
  EXPECT_EQ(Prepare({0, 6, 0x05, 0x14, 0x0E, 0x79, 0x6D, 0x40}), 0);
  EXPECT_EQ(L3(), (Bytes{0x05, 0x54, 0x0E, 0x79, 0x6D, 0x40}));
  EXPECT_EQ(Prepare({0, 2, 0x05, 0x5B}), 0);
  EXPECT_EQ(L3(), (Bytes{0x05, 0x1B}));
  EXPECT_EQ(Prepare({0, 3, 0x03, 0x25, 0x08}), 0);  // CC DISCONNECT, N(SD) 1 again
  EXPECT_EQ(L3(), (Bytes{0x03, 0x65, 0x08}));
}

TEST_F(SendSequence, SapiThreeAndShortRequestsKeepTheirOctets) {
  v_rrm_SendStateVariable = 1;
  EXPECT_EQ(Prepare({3, 2, 0x09, 0x01}), 256);
  EXPECT_EQ(L3(), (Bytes{0x09, 0x01}));
  EXPECT_EQ(v_rrm_SendStateVariable, 1);
  EXPECT_EQ(Prepare({0, 1, 0x05}), 0);  // no message-type octet to write
  EXPECT_EQ(L3(), (Bytes{0x05}));
  EXPECT_EQ(v_rrm_SendStateVariable, 0);
}

// MM's messages go to LAPDm's instance of their SAPI as DL_DATA_REQ.
TEST_F(SendSequence, DataRequestsGoToTheirSapi) {
  v_rrm_SendStateVariable = 1;
  Received(RR_DATA_REQ, {0, 2, 0x05, 0x14}, PROCESS_MM);
  rrm53_SendDlDataReq();
  Received(RR_DATA_REQ, {3, 2, 0x09, 0x01}, PROCESS_MM);
  rrm53_SendDlDataReq();
  Run();
  const auto sent = Of(DL_DATA_REQ);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].to, rtk_MakeIdentity(0, PROCESS_L2M));
  EXPECT_EQ(sent[0].body, (Bytes{0, 2, 0x05, 0x54}));
  EXPECT_EQ(sent[1].to, rtk_MakeIdentity(1, PROCESS_L2M));
  EXPECT_EQ(sent[1].body, (Bytes{3, 2, 0x09, 0x01}));
}

}  // namespace
