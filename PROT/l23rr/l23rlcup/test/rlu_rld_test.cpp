// The RLC uplink with the RLC downlink beside it in task 4: the Packet
// Uplink Ack/Nack arrives on the PDCH, passes the downlink's uplink-TFI
// filter and reaches the uplink's analysis; the final one is answered with
// a Packet Control Acknowledgement, and once layer 1 has sent it the uplink
// ends the TBF.
#include <gtest/gtest.h>

#include <cstring>

#include "rld0int.h"
#include "rlutest.h"

namespace rlutest {
namespace {

class RluWithRld : public RluTest {
 protected:
  RluWithRld() { real_rld = true; }
  void SetUp() override {
    RluTest::SetUp();
    t_rld_RlmDwUpdateConfigReq c{};
    for (int i = 0; i < 4; ++i) c.a_Tlli[i] = static_cast<u8>(kTlli >> (24 - 8 * i));
    const u8* p = reinterpret_cast<const u8*>(&c);
    Rtk05_10SendFilledMsgToProcess(
        l3proctest::NewMessage(RLM_DW_UPDATE_CONFIG_REQ, Bytes(p, p + sizeof c), PROCESS_RR, PROCESS_RLD));
    t_mac_RalRefToFilterInd f{};
    f.v_Paging = 2;
    f.v_FilterType = MAC_FILTER_UP_TFI;
    f.v_UpTfi = kTfi;
    f.v_TimeslotAllocUp = 0x80;
    f.v_RetryBit = 255;
    const u8* q = reinterpret_cast<const u8*>(&f) + sizeof(t_MsgHeader);
    Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(
        RAL_REF_TO_FILTER_IND, Bytes(q, q + sizeof f - sizeof(t_MsgHeader)), PROCESS_MAC, PROCESS_RLD));
    Inject(RLM_UP_UPDATE_CONFIG_REQ, {0xC1, 0x23, 0x45, 0x67}, PROCESS_RR);
  }
  // A control block with the message on the PDCH, as layer 1 reports it.
  void ControlBlock(const Bytes& message, u16 fn) {
    auto* b = static_cast<t_pdu_block*>(RtkGetMemory(sizeof(t_pdu_block)));
    std::memset(b, 0x2B, sizeof *b);
    b->cs = 0;
    b->data[0] = 0x40;  // control block, RRBP 0, not polled
    std::memcpy(b->data + 1, message.data(), std::min<size_t>(message.size(), 22));
    auto* m = static_cast<t_l1s_Msg*>(RtkGetMemory(sizeof(t_l1s_Msg)));
    std::memset(m, 0, sizeof *m);
    m->s_Header.s_FsmHeader.v_Length = sizeof(t_l1s_Header) + sizeof(t_pack_rx_PDCH_ind);
    t_pdu_received& r = m->pack_rx_PDCH_ind.pdu_received;
    r.length = 1;
    r.pdu_down_array[0].exec_time = {fn, 0};
    r.pdu_down_array[0].pdu_down = {0, 0, rtk_PtrToU32(b)};
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1S), rtk_MakeIdentity(0, PROCESS_RLD), MP_pack_rx_PDCH_ind,
                            &m->s_Header.s_FsmHeader);
    Run();
  }
  // Layer 1 has sent a block the downlink gave it.
  void CtrlSent(const t_pack_tx_PDCH_req& r) {
    auto* m = static_cast<t_l1s_Msg*>(RtkGetMemory(sizeof(t_l1s_Msg)));
    std::memset(m, 0, sizeof *m);
    m->s_Header.s_FsmHeader.v_Length = sizeof(t_l1s_Header) + sizeof(t_pack_tx_PDCH_cnf);
    m->s_Header.v_message_id = r.s_Header.v_message_id;
    m->pack_tx_PDCH_cnf.exec_time = r.exec_time;
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1S), rtk_MakeIdentity(0, PROCESS_RLD), MP_pack_tx_PDCH_cnf,
                            &m->s_Header.s_FsmHeader);
    Run();
  }
};

TEST_F(RluWithRld, AckNackThroughTheDownlinkResolvesContentionAndEndsTheTbf) {
  Data(30);
  EstablishCnf({});
  L1Cnf(6, 1000);
  const u8 vs = s_rlu_BlockBufferMngt.v_VsBsn;
  ControlBlock(AckNackMessage({.ssn = vs, .bitmap = (1ull << vs) - 1, .with_tlli = true}), 1020);
  EXPECT_TRUE(s_rlu_TbfMngt.v_TlliContentionResolved);
  EXPECT_EQ(s_rlu_BlockBufferMngt.v_VaBsn, vs);
  ASSERT_EQ(Of(RAL_UP_UPLINK_ACKNACK_REQ).size(), 1u);
  EXPECT_EQ(rtk_GetBe16(Of(RAL_UP_UPLINK_ACKNACK_REQ)[0].body.data()), 1020);
  EXPECT_STREQ(Name(), "s_rlu_ClearL1sBuffer");  // blocks with the TLLI were waiting
  L1Clear();
  // Another mobile's TFI: filtered out by the downlink.
  Bytes other = AckNackMessage({.ssn = vs, .final = true});
  other[1] = static_cast<u8>((kTfi + 1) << 1);
  ControlBlock(other, 1040);
  EXPECT_FALSE(s_rlu_TbfMngt.v_FinalAckReceived);
  // The final one: answered, and the TBF ends once the answer has gone.
  ControlBlock(AckNackMessage({.ssn = vs, .bitmap = ~0ull, .final = true}), 1060);
  EXPECT_TRUE(s_rlu_TbfMngt.v_FinalAckReceived);
  EXPECT_TRUE(Of(RAL_UP_TBF_RELEASE_REQ).empty());
  ASSERT_EQ(g_Ctrl.size(), 1u);
  EXPECT_EQ(g_Ctrl[0].s_Header.v_queue_id, L1S_Q_UL_CTRL_ACK);
  CtrlSent(g_Ctrl[0]);
  ASSERT_EQ(Of(RAL_UP_TBF_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(Of(RAL_UP_TBF_RELEASE_REQ)[0].body[0], 0);
  EXPECT_STREQ(Name(), "s_rlu_TbfForbidden");
  EXPECT_EQ(g_DataCnf.size(), 1u);
}

}  // namespace
}  // namespace rlutest
