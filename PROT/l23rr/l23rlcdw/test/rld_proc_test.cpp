// The RLC downlink process: configuration, the downlink TBF's life, its
// timers and the polled positions.
#include "rldtest.h"

using namespace rldtest;

namespace {

TEST(RldExecTime, PolledFrameIsTheRrbpOffsetOnTheNextBlockStart) {
  struct Case {
    u16 fn;
    u8 rrbp;
    u16 want;
  };
  const Case ka_Cases[] = {
      {42423, 1, 8},   // wraps to 8, a block start
      {8, 1, 26},      // 25 is no block start
      {8, 2, 30},      // 29 is no block start
      {0, 2, 21},      // 21 is one
      {8, 0, 21},      // RRBP 0: no test
      {12, 3, 38},     // RRBP 3: no test, though 38 is no block start
      {42420, 3, 14},  // and wraps
  };
  for (const Case& c : ka_Cases) {
    const t_ExecTime t = rld1_40ComputeExecTime(c.fn, 1234, c.rrbp);
    EXPECT_EQ(t.v_TdmaFrame, c.want) << c.fn << " RRBP " << int(c.rrbp);
    EXPECT_EQ(t.v_Qb, 1234);
  }
}

class RldProcTest : public RldTest {
 protected:
  // A whole LLC frame in one CS-1 block (19 octets after an LI octet).
  static Blk Whole(u8 bsn, u8 fill, bool fbi = false, bool sp = false, u16 fn = 0) {
    Bytes body = {static_cast<u8>(19 << 2 | 1)};
    body.resize(20, fill);
    Blk k = Data(bsn, body, 0, false, fbi, sp, 0);
    k.fn = fn;
    return k;
  }
};

TEST_F(RldProcTest, DownlinkTbfForAnUnknownTlliIsRefusedAndTheOldTlliIsAccepted) {
  Config(kOldTlli, kOldPtmsi);
  Config(kTlli, kPtmsi);
  Establish(0xC0DEC0DE);
  ASSERT_EQ(Of(RAL_DW_TBF_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(Of(RAL_DW_TBF_RELEASE_REQ)[0].body[0], 0);
  EXPECT_EQ(State(), s_rld_Idle);

  Establish(kOldTlli);
  EXPECT_EQ(State(), s_rld_Transfer);
  Pdch({Whole(0, 0xA5)});
  ASSERT_EQ(g_Frames.size(), 1u);
  EXPECT_EQ(g_Frames[0].tlli, kOldTlli);
  EXPECT_TRUE(g_Frames[0].ack);
  EXPECT_EQ(g_Frames[0].data, Bytes(19, 0xA5));
  EXPECT_EQ(g_Frames[0].offset, 53);
  EXPECT_EQ(Held(), held_at_start);
  EXPECT_FALSE(HasGd(RLD_GD_UNEXPECTED));
}

TEST_F(RldProcTest, EstablishmentResponseComesWithTheFirstDataBlock) {
  Config(kTlli);
  Establish(0, RLD_MODE_ACK, 0, kDwTfi, 1);
  EXPECT_TRUE(Of(RAL_DW_TBF_ESTABLISH_RSP).empty());
  Pdch({Whole(0, 1), Whole(1, 2)});
  EXPECT_EQ(Of(RAL_DW_TBF_ESTABLISH_RSP).size(), 1u);
  EXPECT_EQ(g_Frames.size(), 2u);
  EXPECT_EQ(g_Frames[0].tlli, kTlli);  // the TLLI given as 0 is the new one
}

TEST_F(RldProcTest, FinalAcknowledgementWithT3192OfZeroSendsCauses3And0BackToBack) {
  Config(kTlli);
  Establish(kTlli, RLD_MODE_ACK, 3);
  Pdch({Whole(0, 7, true, true, 100)});
  ASSERT_EQ(g_Tx.size(), 1u);
  EXPECT_EQ(g_Tx[0].pdu_up.pacch_nb.priority, 1);  // FAI
  TxCnf(g_Tx[0]);
  const auto rel = Of(RAL_DW_TBF_RELEASE_REQ);
  ASSERT_EQ(rel.size(), 2u);
  EXPECT_EQ(rel[0].body[0], 3);
  EXPECT_EQ(rel[1].body[0], 0);
  Inject(RAL_DW_TBF_RELEASE_CNF, {}, PROCESS_MAC);
  EXPECT_EQ(State(), s_rld_Idle);
  Tick(600);
  Run();
  EXPECT_EQ(Of(RAL_DW_TBF_RELEASE_REQ).size(), 2u);  // no T3190 or T3192 left behind
  EXPECT_FALSE(HasGd(RLD_GD_UNEXPECTED));
}

TEST_F(RldProcTest, RepeatedPollOfTheFinalBlockRestartsT3192WithoutASecondCause3) {
  Config(kTlli);
  Establish(kTlli, RLD_MODE_ACK, 0);  // 500 ms: 55 ticks
  Pdch({Whole(0, 7, true, true, 100)});
  TxCnf(g_Tx.at(0));
  Tick(40);
  Run();
  Pdch({Whole(0, 7, true, true, 126)});  // the network did not hear it
  ASSERT_EQ(g_Tx.size(), 2u);
  EXPECT_EQ(g_Tx[1].pdu_up.pacch_nb.data[2] & 0x10, 0x10);  // FAI again
  TxCnf(g_Tx[1]);
  Tick(40);  // 80 ticks since the first: the first T3192 would have run out
  Run();
  ASSERT_EQ(Of(RAL_DW_TBF_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(Of(RAL_DW_TBF_RELEASE_REQ)[0].body[0], 3);
  Tick(20);
  Run();
  const auto rel = Of(RAL_DW_TBF_RELEASE_REQ);
  ASSERT_EQ(rel.size(), 2u);
  EXPECT_EQ(rel[1].body[0], 0);
  EXPECT_EQ(g_Frames.size(), 1u);  // the repeated block is not delivered again
}

TEST_F(RldProcTest, T3190ExpiryReleasesWithCause1BeforeDataAnd2After) {
  for (bool data : {false, true}) {
    got.clear();
    Config(kTlli);
    Establish(kTlli);
    if (data) Pdch({Data(0, {}, 0, true)});  // the start of a frame
    Tick(541);
    Run();
    EXPECT_TRUE(Of(RAL_DW_TBF_RELEASE_REQ).empty());
    Tick(2);
    Run();
    const auto rel = Of(RAL_DW_TBF_RELEASE_REQ);
    ASSERT_EQ(rel.size(), 1u);
    EXPECT_EQ(rel[0].body[0], data ? 2 : 1);
    EXPECT_EQ(State(), s_rld_Idle);
    EXPECT_EQ(Held(), held_at_start) << "the partial frame is given back";
  }
  EXPECT_EQ(v_rld_ExpNbT3190, 2);
}

TEST_F(RldProcTest, AbortGivesBackStoredBlocksAndThePartialFrame) {
  Config(kTlli);
  Establish(kTlli);
  Pdch({Data(0, {}, 0, true), Data(5, {}, 0, true), Data(7, {}, 0, true)});
  EXPECT_GT(Held(), held_at_start);
  Inject(RAL_DW_TBF_ABORT_IND, {}, PROCESS_MAC);
  EXPECT_EQ(Of(RAL_DW_TBF_ABORT_RSP).size(), 1u);
  EXPECT_EQ(State(), s_rld_Idle);
  EXPECT_EQ(Held(), held_at_start);
  Inject(RAL_DW_TBF_ABORT_IND, {}, PROCESS_MAC);  // in idle: only the answer
  EXPECT_EQ(Of(RAL_DW_TBF_ABORT_RSP).size(), 2u);
}

TEST_F(RldProcTest, ConfigurationOfIdentitiesAndFrameSize) {
  Config(kOldTlli, kOldPtmsi);
  Config(kTlli, kPtmsi);
  EXPECT_EQ(s_rld_FilterFromRRM.v_OldTlli, kOldTlli);
  EXPECT_EQ(s_rld_FilterFromRRM.v_NewTlli, kTlli);
  EXPECT_EQ(s_rld_FilterFromRRM.v_OldPtmsi, kOldPtmsi);
  EXPECT_EQ(s_rld_FilterFromRRM.v_NewPtmsi, kPtmsi);
  EXPECT_EQ(s_rld_FilterFromRRM.v_DrxPeriod, 100);
  EXPECT_EQ(v_rld_CurrentTlliForDwTBF, kOldTlli);  // kept until a TBF or a match
  Config(0);
  EXPECT_EQ(s_rld_FilterFromRRM.v_NewTlli, 0u);
  EXPECT_EQ(s_rld_FilterFromRRM.v_OldPtmsi, 0u);
  EXPECT_EQ(v_rld_CurrentTlliForDwTBF, 0u);

  auto config = [&](u16 max, u8 offset) {
    t_rld_GrrConfigReq c{};
    c.v_PduLengthMax = max;
    c.v_PduOffset = offset;
    const u8* p = reinterpret_cast<const u8*>(&c) + sizeof(t_MsgHeader);
    Inject(GRR_CONFIG_REQ, Bytes(p, p + 4), PROCESS_LLM);
  };
  config(256, 20);
  EXPECT_EQ(v_rld_PduLengthMax, 256);
  EXPECT_EQ(v_rld_PduOffset, 20);
  config(1561, 20);
  EXPECT_TRUE(HasGd(RLD_GD_CONFIG, DIN_GD_BLOCKING));
  EXPECT_EQ(v_rld_PduLengthMax, 256);
}

TEST_F(RldProcTest, FilterReferencesFromMac) {
  for (u16 i = 1; i <= 4; ++i) Filter(MAC_FILTER_REQ_REF, 2, 0, 0, 0, i, static_cast<u16>(100 + i));
  EXPECT_EQ(s_rld_FilterFromMac.s_PacketReqRef1.v_RandomAccessInfo, 2);  // the first moved out
  EXPECT_EQ(s_rld_FilterFromMac.s_PacketReqRef3.v_RandomAccessInfo, 4);
  EXPECT_EQ(s_rld_FilterFromMac.s_PacketReqRef3.v_FrameNumber, 104);
  Filter(MAC_FILTER_T3172, 1);
  EXPECT_EQ(s_rld_FilterFromMac.v_Paging, 1);
  EXPECT_EQ(s_rld_FilterFromMac.v_FilterType, MAC_FILTER_REQ_REF);  // type 6 changes only the paging flag
  Filter(MAC_FILTER_UP_AND_DW_TFI, 2, 3, 4);
  EXPECT_EQ(s_rld_FilterFromMac.v_Paging, 1);
  EXPECT_EQ(s_rld_FilterFromMac.s_PacketReqRef3.v_ReqRefValid, 0);
  EXPECT_EQ(s_rld_FilterFromMac.v_DwTfi, 3);
  EXPECT_EQ(s_rld_FilterFromMac.v_UpTfi, 4);
}

}  // namespace
