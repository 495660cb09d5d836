// GPRS test mode B: the translation table, downlink data blocks looped back
// on the uplink, acknowledged without being delivered, and the end.
#include "rldtest.h"

using namespace rldtest;

namespace {

using Row = std::vector<u8>;
// A row ends at its first 0xFF, so nothing after that mark is compared, and a row that begins with
// it comes back empty.
Row RowOf(u8 ts) {
  Row r;
  for (u8 u : s_rld_TestModeParam.a_DwUpTranslation[ts]) {
    if (u == 0xFF) break;
    r.push_back(u);
  }
  return r;
}

// The allocation is a bit mask with timeslot 0 in the top bit, so 0x30 is timeslots 2 and 3. In
// the second case three uplink timeslots start at 2: downlink 2 gets uplink 2, and downlink 3, the
// last, gets the remaining 3 and 4. With 0x81 and offset 7 the walk begins at timeslot 7, which
// gets 0, and goes on to timeslot 0, which gets 1.
TEST(RldTestModeTable, DownlinkTimeslotsGetTheirUplinkOnes) {
  struct {
    u8 nb_up, alloc, offset, first;
    Row rows[8];
  } cases[] = {
      {2, 0x30, 2, 2, {{}, {}, {2}, {3}, {}, {}, {}, {}}},
      {3, 0x30, 2, 2, {{}, {}, {2}, {3, 4}, {}, {}, {}, {}}},
      {1, 0x30, 3, 5, {{}, {}, {}, {5}, {}, {}, {}, {}}},       // from the offset round the eight
      {2, 0x81, 7, 0, {{1}, {}, {}, {}, {}, {}, {}, {0}}},
      {2, 0x30, 2, 7, {{}, {}, {7}, {}, {}, {}, {}, {}}},       // no uplink timeslot beyond 7
  };
  for (const auto& c : cases) {
    rld5_FillTranslation(c.nb_up, c.alloc, c.offset, c.first);
    for (u8 ts = 0; ts < 8; ++ts) EXPECT_EQ(RowOf(ts), c.rows[ts]) << "alloc " << int(c.alloc) << " ts " << int(ts);
  }
}

class RldTestModeTest : public RldTest {
 protected:
  void SetUp() override {
    RldTest::SetUp();
    Config(kTlli);
    Filter(MAC_FILTER_DW_TFI);
    Establish();
    // These are the values of the table's first case: timeslots 2 and 3 loop onto themselves and
    // the others have no uplink. Establish comes first because the indication puts a running TBF
    // into test mode.
    Inject(RAL_DW_TEST_MODE_IND, {2, 0x30, 2, 2}, PROCESS_MAC);
  }
  static Blk On(u8 ts, Blk k) {
    // A GSM timeslot lasts 625 quarter bits, so timeslot 3 is 1875. RLD learns the receiving
    // timeslot from this value.
    k.qb = static_cast<u16>(625 * ts);
    return k;
  }
  static std::vector<t_pack_tx_PDCH_req> Looped() {
    std::vector<t_pack_tx_PDCH_req> v;
    // g_Tx also holds clear requests and acknowledgements, so both the operation and the queue
    // have to match.
    for (const t_pack_tx_PDCH_req& r : g_Tx)
      if (r.s_Header.s_FsmHeader.v_OperationType == MP_pack_tx_PDCH_req && r.s_Header.v_queue_id == L1S_Q_TBF_DATA)
        v.push_back(r);
    return v;
  }
};

TEST_F(RldTestModeTest, DataBlocksAreLoopedOnTheirUplinkTimeslot) {
  EXPECT_EQ(State(), s_rld_TestMode);
  ASSERT_FALSE(g_Tx.empty());
  EXPECT_EQ(g_Tx[0].s_Header.s_FsmHeader.v_OperationType, MP_pack_clr_PDCH_req);
  Bytes body(20);
  for (u8 i = 0; i < 20; ++i) body[i] = static_cast<u8>(0xA0 + i);
  Pdch({On(2, Data(0, body)), On(3, Data(1, body, 1))});
  const auto l = Looped();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].exec_time.qb, 625 * 2);
  EXPECT_EQ(l[1].exec_time.qb, 625 * 3);
  EXPECT_EQ(l[0].exec_time.tdma_frame, 0xFFFF);
  const auto* b = rtk_U32ToPtr<const t_rld_UplinkRlcDataBlock>(l[1].pdu_up.pdtch.p_data);
  EXPECT_EQ(b->MacHeader, 0x3C);
  EXPECT_EQ(b->BlockCpt, 1);
  EXPECT_EQ(b->CodingScheme, 1);
  // Data() puts the MAC header in octet 0, so RlcData starts at octet 1, the one with the TFI, and
  // RlcData[2] is body[0].
  EXPECT_EQ(b->RlcData[0], kDwTfi << 1);  // from the RLC header on
  EXPECT_EQ(b->RlcData[2], 0xA0);
  EXPECT_TRUE(g_Frames.empty());  // nothing goes to LLC
  EXPECT_EQ(v_rld_Vr, 2);
  EXPECT_EQ(Held(), held_at_start);
  // Each looped block's BSN is traced (record 99).
  std::vector<Bytes> bsns;
  for (const TraceRecord& t : g_Traces)
    if (t.process == PROCESS_RLD && t.code == RLD_TRACE_LOOPED) bsns.push_back(t.data);
  EXPECT_EQ(bsns, (std::vector<Bytes>{{0}, {1}}));
}

TEST_F(RldTestModeTest, BlockOnATimeslotWithoutTranslationIsAcknowledgedNotLooped) {
  Pdch({On(5, Data(0, Bytes(20, 1), 0, true, false, true))});  // polled
  EXPECT_TRUE(Looped().empty());
  EXPECT_EQ(v_rld_Vr, 1);
  bool acked = false;
  for (const t_pack_tx_PDCH_req& r : g_Tx) acked = acked || r.s_Header.v_queue_id == L1S_Q_DL_ACK_NACK;
  EXPECT_TRUE(acked);
}

TEST_F(RldTestModeTest, ControlBlockSendsTheLastLoopedBlockAgain) {
  Pdch({On(2, Data(0, Bytes(20, 1)))});
  Pdch({On(3, Ctrl({0x24, 0, 0}))});  // a message not for this mobile
  const auto l = Looped();
  ASSERT_EQ(l.size(), 2u);
  // The same buffer goes out again, but on timeslot 3, where the control block came, and not on
  // timeslot 2.
  EXPECT_EQ(l[1].pdu_up.pdtch.p_data, l[0].pdu_up.pdtch.p_data);
  EXPECT_EQ(l[1].exec_time.qb, 625 * 3);
}

TEST_F(RldTestModeTest, FinalBlockEndsTheTestAndT3190ReleasesWithCause2) {
  Pdch({On(2, Data(0, Bytes(20, 1), 0, true, true)), On(2, Data(1, Bytes(20, 1)))});
  EXPECT_TRUE(Looped().empty());
  const auto rel = Of(RAL_DW_TBF_RELEASE_REQ);
  // SetUp gives T3192 as 0, which in an ordinary TBF keeps causes 3 and 0 55 ticks apart; here
  // both come without a tick.
  ASSERT_EQ(rel.size(), 2u);
  EXPECT_EQ(rel[0].body[0], 3);
  EXPECT_EQ(rel[1].body[0], 0);
  EXPECT_EQ(g_Tx.back().s_Header.s_FsmHeader.v_OperationType, MP_pack_clr_PDCH_req);
  Inject(RAL_DW_TBF_RELEASE_CNF, {}, PROCESS_MAC);
  EXPECT_EQ(State(), s_rld_Idle);
  EXPECT_EQ(Held(), held_at_start);
}

TEST_F(RldTestModeTest, T3190InTestModeReleasesWithCause2) {
  Tick(RLD_T3190_TICKS + 1);  // stopped on entry: restarted by data blocks
  Run();
  EXPECT_TRUE(Of(RAL_DW_TBF_RELEASE_REQ).empty());
  Pdch({On(2, Data(0, Bytes(20, 1)))});
  Tick(RLD_T3190_TICKS + 1);
  Run();
  ASSERT_EQ(Of(RAL_DW_TBF_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(Of(RAL_DW_TBF_RELEASE_REQ)[0].body[0], 2);
  EXPECT_EQ(State(), s_rld_Idle);
}

}  // namespace
