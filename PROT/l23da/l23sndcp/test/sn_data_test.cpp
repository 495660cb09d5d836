// N-PDU transfer: segmentation, confirmation, reception and reassembly,
// bad SN-PDUs, the data volume.
#include <gtest/gtest.h>

#include <cstring>

#include "dmm.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "rtkgener.h"
#include "sntest.h"

namespace {

using sntest::Bytes;
using sntest::SnTest;

Bytes Cat(std::initializer_list<Bytes> parts) { return l3proctest::Cat(parts); }
Bytes Slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

TEST_F(SnTest, AcknowledgedSegmentationAndConfirmation) {
  Up(5, 3, 1, 500);
  const Bytes data = Pattern(1200);
  const u32 free24 = Rtk50_13AvailableDynPoolSize(24);
  NpduReq(5, data);
  const auto reqs = Of(LL_DATA_REQ);
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].pdu, Cat({{0x55, 0x00, 0x00}, Slice(data, 0, 497)}));
  EXPECT_EQ(reqs[1].pdu, Cat({{0x15}, Slice(data, 497, 499)}));
  EXPECT_EQ(reqs[2].pdu, Cat({{0x05}, Slice(data, 996, 204)}));
  for (u16 i = 0; i < 3; ++i) {
    EXPECT_EQ(reqs[i].ref, i << 12 | 0 << 4 | 5);
    EXPECT_FALSE(reqs[i].attached);
    EXPECT_EQ(reqs[i].instance, 0);
  }
  EXPECT_EQ(sn_Nsapi(5).v_TxNbBytes, 1200u);
  EXPECT_EQ(sn_Nsapi(5).v_SendNpduNumber, 1);
  // Kept until the third confirmation.
  DataCnf(3, {0x0005, 0x1005});
  EXPECT_NE(sn_Nsapi(5).p_TransmitQueue, nullptr);
  EXPECT_LT(Rtk50_13AvailableDynPoolSize(24), free24);
  DataCnf(3, {0x2005});
  EXPECT_EQ(sn_Nsapi(5).p_TransmitQueue, nullptr);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(24), pool24);
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, InconsistentConfirmationsAreBlocking) {
  struct Case {
    u16 ref;
    u8 error;
  };
  for (const Case& c : {Case{0x0009, 2}, Case{0x1005, 3}, Case{0x0015, 3}}) {
    Up(5, 3, 1, 500);
    NpduReq(5, Pattern(600));
    din3_GdClearReports();
    DataCnf(3, {c.ref});
    EXPECT_TRUE(HasGd(SN_GD(3, 2, c.error), DIN_GD_BLOCKING)) << std::hex << c.ref;
    ToSn(SNSM_REL_IND, {}, PROCESS_SMR);
    got.clear();
  }
  // The old SAPI's late confirmation after a move by modification: reported.
  Up(5, 3, 1, 500);
  NpduReq(5, Pattern(20));
  Up(6, 5, 1, 500);
  Act(5, 5, 1, SNSM_MOD_IND);
  din3_GdClearReports();
  DataCnf(3, {0x0005});
  EXPECT_TRUE(HasGd(SN_GD(3, 2, 4)));
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, UnacknowledgedSegmentationAttachesTheNpduToTheLastFrame) {
  Up(6, 9, 3, 500);
  const Bytes data = Pattern(600);
  NpduReq(6, data);
  const auto reqs = Of(LL_UNITDATA_REQ);
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].pdu, Cat({{0x76, 0x00, 0x00, 0x00}, Slice(data, 0, 496)}));
  EXPECT_EQ(reqs[1].pdu, Cat({{0x26, 0x10, 0x00}, Slice(data, 496, 104)}));
  EXPECT_FALSE(reqs[0].attached);
  EXPECT_TRUE(reqs[1].attached);
  EXPECT_EQ(reqs[0].instance, 2);
  const auto* r = reinterpret_cast<const t_ll_UnitDataReq*>(reqs[0].body.data());
  EXPECT_EQ(r->v_RLCMode, LL_RLC_ACK_MODE);
  EXPECT_EQ(r->v_ProtectedMode, LL_PROTECTED_UI);
  EXPECT_EQ(sn_Nsapi(6).p_TransmitQueue, nullptr);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(24), pool24);
}

TEST_F(SnTest, NpduNumbersWrap) {
  struct Case {
    u8 rel;
    u16 start, next;
    Bytes header;
  };
  for (const Case& c : {Case{1, 255, 0, {0x45, 0x00, 0xFF}}, Case{5, 4095, 0, {0x65, 0x00, 0x0F, 0xFF}},
                        Case{3, 0x234, 0x235, {0x65, 0x00, 0x02, 0x34}}}) {
    Up(5, 3, c.rel, 500);
    sn_Nsapi(5).v_SendNpduNumber = c.start;
    NpduReq(5, Pattern(20));
    const auto reqs = c.rel <= 2 ? Of(LL_DATA_REQ) : Of(LL_UNITDATA_REQ);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(Slice(reqs[0].pdu, 0, c.header.size()), c.header);
    EXPECT_EQ(sn_Nsapi(5).v_SendNpduNumber, c.next);
    if (c.rel == 5) {
      const auto* r = reinterpret_cast<const t_ll_UnitDataReq*>(reqs[0].body.data());
      EXPECT_EQ(r->v_RLCMode, LL_RLC_UNACK_MODE);
      EXPECT_EQ(r->v_ProtectedMode, 1);
    }
    ToSn(SNSM_REL_IND, {}, PROCESS_SMR);
    got.clear();
  }
}

TEST_F(SnTest, RequestsByNsapiState) {
  // No record: released. Acknowledged while the link is being set up:
  // released (procedure pending).
  NpduReq(5, Pattern(10));
  Register(6);
  Act(6, 3, 1);
  NpduReq(6, Pattern(10));
  EXPECT_EQ(sn_Nsapi(6).p_TransmitQueue, nullptr);
  // Activated acknowledged NSAPI with the link released: queued, then sent
  // once the link is back.
  Xid(LL_ESTABLISH_CNF, 3, {}, true);
  Release(3, LL_NORMAL_RELEASE);
  got.clear();
  NpduReq(6, Pattern(10));
  EXPECT_TRUE(Of(LL_DATA_REQ).empty());
  EXPECT_NE(sn_Nsapi(6).p_TransmitQueue, nullptr);
  Xid(LL_ESTABLISH_IND, 3, {}, false, 500, 500);
  EXPECT_EQ(Of(LL_DATA_REQ).size(), 1u);
  // An empty N-PDU is refused.
  NpduReq(6, {});
  EXPECT_TRUE(HasGd(SN_GD(3, 1, 3)));
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, AcknowledgedReception) {
  Up(5, 3, 1, 500);
  sn_Nsapi(5).v_Recovery = NO_RECOVERY;
  DataInd(3, {0x45, 0x00, 0x07, 1, 2, 3});
  // F = 1, M = 1; F = 0, M = 1; F = 0, M = 0.
  DataInd(3, {0x55, 0x00, 0x08, 4, 5});
  DataInd(3, {0x15, 6});
  DataInd(3, {0x05, 7, 8});
  EXPECT_EQ(Indications(), (std::vector<Bytes>{{1, 2, 3}, {4, 5, 6, 7, 8}}));
  EXPECT_EQ(sn_Nsapi(5).v_ReceivedNpduNumber, 9);
  EXPECT_EQ(sn_Nsapi(5).v_RxNbBytes, 8u);
  const auto ind = Of(SN_NPDU_IND);
  EXPECT_EQ(ind[0].to, sntest::kUser);
  const auto* r = reinterpret_cast<const t_sn_NpduInd*>(ind[0].body.data() - sizeof(t_MsgHeader));
  EXPECT_EQ(r->v_Nsapi, 5);
  EXPECT_EQ(r->v_HeaderCompType, 255);
  EXPECT_EQ(r->v_DataCompType, 255);
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, AcknowledgedReceptionLosingSynchronisation) {
  Up(5, 3, 1, 500);
  // A later segment first: re-establishment, the segment dropped.
  DataInd(3, {0x05, 1});
  ASSERT_EQ(Of(LL_ESTABLISH_REQ).size(), 1u);
  EXPECT_EQ(Of(LL_ESTABLISH_REQ)[0].body, Bytes{0});
  EXPECT_EQ(a_sn_Sapi[0].v_XidReqFrom, SN_RE_ESTABLISH);
  Xid(LL_ESTABLISH_CNF, 3, {}, true);
  EXPECT_EQ(a_sn_Sapi[0].v_State, ABM);
  got.clear();
  // Another N-PDU's first segment during a reassembly: abandoned.
  DataInd(3, {0x55, 0x00, 0x00, 1});
  DataInd(3, {0x55, 0x00, 0x00, 1});
  EXPECT_TRUE(HasGd(SN_GD(3, 4, 5)));
  EXPECT_TRUE(Of(LL_ESTABLISH_REQ).empty());
  DataInd(3, {0x55, 0x00, 0x01, 1});
  EXPECT_EQ(Of(LL_ESTABLISH_REQ).size(), 1u);
  EXPECT_TRUE(Indications().empty());
}

TEST_F(SnTest, RecoveryDropsUntilTheExpectedNumber) {
  Up(5, 3, 1, 500);
  sn_Nsapi(5).v_ReceivedNpduNumber = 3;
  ToSn(LL_RESET_IND, {3, 0, 0, 0, 0, 0}, PROCESS_LLM);
  Xid(LL_ESTABLISH_IND, 3, {}, false);
  DataInd(3, {0x45, 0x00, 0x01, 0xA});
  DataInd(3, {0x55, 0x00, 0x02, 0xB});
  DataInd(3, {0x05, 0xC});
  DataInd(3, {0x45, 0x00, 0x03, 0xD});
  DataInd(3, {0x45, 0x00, 0x04, 0xE});
  EXPECT_EQ(Indications(), (std::vector<Bytes>{{0xD}, {0xE}}));
  EXPECT_EQ(sn_Nsapi(5).v_Recovery, NO_RECOVERY);
}

TEST_F(SnTest, UnacknowledgedReassembly) {
  Up(6, 9, 3, 500);
  // N-PDU 0x123: segment 0 (first), 2 (last), then 1.
  UnitDataInd(9, {0x76, 0x00, 0x01, 0x23, 1, 2, 3});
  UnitDataInd(9, {0x26, 0x21, 0x23, 7});
  UnitDataInd(9, {0x36, 0x11, 0x23, 4, 5, 6});
  // N-PDU 0x124: segment 1 twice, kept once.
  UnitDataInd(9, {0x76, 0x00, 0x01, 0x24, 8});
  UnitDataInd(9, {0x36, 0x11, 0x24, 9});
  UnitDataInd(9, {0x36, 0x11, 0x24, 9});
  UnitDataInd(9, {0x26, 0x21, 0x24, 10});
  EXPECT_EQ(Indications(), (std::vector<Bytes>{{1, 2, 3, 4, 5, 6, 7}, {8, 9, 10}}));
  got.clear();
  // First segment with M = 1, then a later segment of N-PDU 0x124: discarded
  // to its last segment; the next complete N-PDU goes up.
  UnitDataInd(9, {0x76, 0x00, 0x01, 0x23, 1});
  UnitDataInd(9, {0x36, 0x11, 0x24, 2});
  UnitDataInd(9, {0x36, 0x21, 0x24, 3});
  UnitDataInd(9, {0x26, 0x31, 0x24, 4});
  UnitDataInd(9, {0x66, 0x00, 0x01, 0x25, 9});
  EXPECT_EQ(Indications(), (std::vector<Bytes>{{9}}));
  EXPECT_EQ(sn_Nsapi(6).v_ReceivedNpduNumber, 3);
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, UnacknowledgedFirstSegmentRules) {
  Up(6, 9, 3, 500);
  // Segments 1, 0, 2 (2 the last) of N-PDU 5, segment 1 twice: the later
  // one is held for its first, its copy dropped.
  UnitDataInd(9, {0x36, 0x10, 0x05, 2});
  UnitDataInd(9, {0x36, 0x10, 0x05, 9});
  UnitDataInd(9, {0x76, 0x00, 0x00, 0x05, 1});
  UnitDataInd(9, {0x26, 0x20, 0x05, 3});
  EXPECT_EQ(Indications(), (std::vector<Bytes>{{1, 2, 3}}));
  EXPECT_FALSE(HasGd(SN_GD(3, 5, 5)));
  got.clear();
  // Two later segments before any first: the first was lost, the N-PDU is
  // dropped to its last segment and nothing of it goes up.
  UnitDataInd(9, {0x36, 0x10, 0x08, 1});
  UnitDataInd(9, {0x36, 0x20, 0x08, 2});
  EXPECT_TRUE(HasGd(SN_GD(3, 5, 5)));
  UnitDataInd(9, {0x76, 0x00, 0x00, 0x08, 0});
  UnitDataInd(9, {0x26, 0x30, 0x08, 3});
  EXPECT_TRUE(Indications().empty());
  // A held later segment, then another N-PDU's: both dropped.
  UnitDataInd(9, {0x36, 0x10, 0x09, 1});
  UnitDataInd(9, {0x26, 0x20, 0x0A, 2});
  UnitDataInd(9, {0x76, 0x00, 0x00, 0x09, 0});
  UnitDataInd(9, {0x26, 0x20, 0x09, 2});
  EXPECT_TRUE(Indications().empty());
  // A later segment numbered 0 is never a first.
  UnitDataInd(9, {0x26, 0x00, 0x0B, 1});
  EXPECT_TRUE(HasGd(SN_GD(3, 5, 7)));
  // A whole first segment of the same N-PDU replaces the reassembly.
  UnitDataInd(9, {0x76, 0x00, 0x00, 0x05, 1});
  UnitDataInd(9, {0x66, 0x00, 0x00, 0x05, 2});
  // A first segment of another N-PDU starts anew.
  UnitDataInd(9, {0x76, 0x00, 0x00, 0x06, 3});
  UnitDataInd(9, {0x76, 0x00, 0x00, 0x07, 4});
  UnitDataInd(9, {0x26, 0x10, 0x07, 5});
  EXPECT_EQ(Indications(), (std::vector<Bytes>{{2}, {4, 5}}));
}

TEST_F(SnTest, BadSnPdusAreDroppedAndReported) {
  Up(5, 3, 1, 500);
  Up(6, 9, 3, 500);
  struct Case {
    bool ack;
    u8 sapi;
    Bytes pdu;
    u8 error;
  };
  for (const Case& c : {
           Case{false, 9, {0x76, 0x00, 0x01}, 3},      // header past the PDU
           Case{false, 9, {0x26, 0x10}, 3},            // later header past the PDU
           Case{true, 3, {0x45, 0x00}, 3},             // acknowledged header past the PDU
           Case{false, 9, {0x66, 0x01, 0, 0, 1}, 4},   // PCOMP of no entity
           Case{false, 9, {0x66, 0x10, 0, 0, 1}, 4},   // DCOMP of no entity
           Case{false, 3, {0x66, 0x00, 0, 0, 1}, 3},   // SAPI not the NSAPI's
           Case{false, 9, {0x67, 0x00, 0, 0, 1}, 3},   // NSAPI without record
           Case{true, 3, {0x66, 0x00, 0, 0, 1}, 3},    // unacknowledged NSAPI in I frame
           Case{false, 3, {0x45, 0x00, 0, 1}, 3},      // SN-DATA in a UI frame
           Case{false, 9, {}, 1},                      // empty
           Case{false, 9, {0x64, 0x00, 0, 0, 1}, 2},   // NSAPI 4
       }) {
    din3_GdClearReports();
    if (c.ack)
      DataInd(c.sapi, c.pdu);
    else
      UnitDataInd(c.sapi, c.pdu);
    EXPECT_TRUE(HasGd(SN_GD(3, c.ack ? 4 : 5, c.error))) << ::testing::PrintToString(c.pdu);
  }
  EXPECT_TRUE(Indications().empty());
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(25), pool25);
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, NoReassemblyBufferLosesTheNpdu) {
  Up(6, 9, 3, 500);
  UnitDataInd(9, {0x76, 0x00, 0x00, 0x01, 1});
  // Pool 25 taken whole.
  std::vector<void*> taken;
  while (void* p = dmm0_4GetMemoryNoTrap(25, 0xFF, LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET)) taken.push_back(p);
  void* small = nullptr;
  while ((small = dmm0_4GetMemoryNoTrap(25, 0xFF, 16)) != nullptr) taken.push_back(small);
  // The last segment's buffer is the one the test hands back.
  dmm0_5ReleaseMemory(taken.front());
  taken.erase(taken.begin());
  UnitDataInd(9, {0x26, 0x10, 0x01, 2});
  for (void* p : taken) dmm0_5ReleaseMemory(p);
  EXPECT_TRUE(HasGd(SN_GD(3, 7, 1)));
  EXPECT_TRUE(Indications().empty());
  EXPECT_EQ(sn_Nsapi(6).v_ReassemblyState, SN_RECEIVE_FIRST_SEGMENT);
}

// A slow uplink holds every frame buffer: the N-PDU waits and goes once
// LLC gives buffers back, without another N-PDU from the user (a PPP user
// flow-controls its PC and would send none).
TEST_F(SnTest, NpduWaitingForFrameBuffersGoesWhenTheyComeBack) {
  struct Case {
    u8 rel;
    t_OperationType op;
  };
  for (const Case& c : {Case{3, LL_UNITDATA_REQ}, Case{1, LL_DATA_REQ}}) {
    SCOPED_TRACE(c.rel);
    const u8 sapi = c.rel <= 2 ? 3 : 9;
    Up(6, sapi, c.rel, 500);
    const Bytes data = Pattern(700, c.rel);
    auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(23, 0, data.size()));
    ASSERT_NE(b, nullptr);
    std::memcpy(b, data.data(), data.size());
    std::vector<void*> taken;
    while (void* p = dmm0_4GetMemoryNoTrap(24, 0xFF, 256)) taken.push_back(p);
    while (void* p = dmm0_4GetMemoryNoTrap(24, 0xFF, 16)) taken.push_back(p);
    din3_GdClearReports();
    t_sn_NpduReq r{};
    r.p_NpduPtr = b;
    r.v_NpduLength = static_cast<u16>(data.size());
    r.v_Nsapi = 6;
    r.v_HeaderCompType = r.v_DataCompType = SN_NOT_COMPRESSED;
    const u8* q = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
    ToSn(SN_NPDU_REQ, Bytes(q, q + sizeof r - sizeof(t_MsgHeader)), sntest::kUser);
    EXPECT_TRUE(HasGd(SN_GD(4, 1, 2)));
    EXPECT_TRUE(Of(c.op).empty());
    EXPECT_EQ(sn_Nsapi(6).p_WaitingNpdu, sn_Nsapi(6).p_TransmitQueue);
    // Still none: the retries find the pool as full.
    for (u32 i = 0; i < 4 * SN_RETRY_TICKS; ++i) {
      Tick();
      Run();
    }
    EXPECT_TRUE(Of(c.op).empty());
    for (void* p : taken) dmm0_5ReleaseMemory(p);
    for (u32 i = 0; i < SN_RETRY_TICKS; ++i) {
      Tick();
      Run();
    }
    const auto reqs = Of(c.op);
    ASSERT_EQ(reqs.size(), 2u);
    Bytes sent;
    for (size_t i = 0; i < reqs.size(); ++i) {
      const u8 h = c.rel <= 2 ? (i == 0 ? 3 : 1) : (i == 0 ? 4 : 3);
      sent.insert(sent.end(), reqs[i].pdu.begin() + h, reqs[i].pdu.end());
    }
    EXPECT_EQ(sent, data);
    EXPECT_EQ(sn_Nsapi(6).p_WaitingNpdu, nullptr);
    if (c.rel <= 2) DataCnf(sapi, {reqs[0].ref, reqs[1].ref});
    EXPECT_EQ(sn_Nsapi(6).p_TransmitQueue, nullptr);
    Deact(6);
    Run();
    got.clear();
  }
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, DataVolumeBlocks) {
  for (u16 b : {SN_BLOCK_RECENT_SENT, SN_BLOCK_RECENT_RECEIVED, SN_BLOCK_TOTAL_SENT, SN_BLOCK_TOTAL_RECEIVED})
    rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(b), 1000);
  Up(5, 3, 3);
  EXPECT_EQ(rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(SN_BLOCK_RECENT_SENT)), 0u);
  EXPECT_EQ(rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(SN_BLOCK_RECENT_RECEIVED)), 0u);
  EXPECT_EQ(rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(SN_BLOCK_TOTAL_SENT)), 1000u);
  sn5_62SaveDataVolume(0, true, 300);
  sn5_62SaveDataVolume(0, false, 20);
  Run();
  EXPECT_EQ(rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(SN_BLOCK_RECENT_SENT)), 300u);
  EXPECT_EQ(rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(SN_BLOCK_TOTAL_SENT)), 1300u);
  EXPECT_EQ(rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(SN_BLOCK_RECENT_RECEIVED)), 20u);
  EXPECT_EQ(rtk_GetBe32(hfd2_30ReadBlockNameInRamImage(SN_BLOCK_TOTAL_RECEIVED)), 1020u);
  EXPECT_GE(Of(MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ).size(), 4u);
  u32 rx = 0, tx = 0;
  sn3_03GetNbBytes(5, &rx, &tx);
  EXPECT_EQ(rx, 0u);
  sn3_03GetNbBytes(6, &rx, &tx);
  EXPECT_EQ(rx, 0xFFFFFFFFu);
  EXPECT_EQ(tx, 0xFFFFFFFFu);
}

}  // namespace
