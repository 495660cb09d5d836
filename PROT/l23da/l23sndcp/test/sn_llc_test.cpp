// SNDCP on the real LLC entities and LLC management (task 6), the test
// being the network's LLC and, through the entities' recording neighbour,
// SM's relay and the data user: activation by establishment and by XID,
// N-PDUs segmented into I and UI frames, I frames confirmed by the
// network's acknowledgement, and received I and UI frames passed up.
#include <gtest/gtest.h>

#include <cstring>

#include "lletest.h"
#include "sn0int.h"

namespace {

using namespace lletest;

enum : u8 { USER = PROCESS_DCM };

class SnLlc : public LleTest {
 protected:
  void SetUp() override {
    LleTest::SetUp();
    for (u8 p : {u8{PROCESS_SMR}, u8{USER}, u8{PROCESS_FMM}})
      s_ProcessImplementationTable[p] = s_ProcessImplementationTable[PROCESS_RLU];
    // SNDCP back in task 10, where the entities' fixture had recorded it.
    s_ProcessImplementationTable[PROCESS_SN] = {rtktest_TaskDescriptor(10), 0};
    rtktest_HostProcess(PROCESS_SN, s_sn_Idle);
    sn0_01Init();
    StartTask(10, 150, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(10)); });
    Run();
    Assign();
    base24 = Pool24Free();
  }
  void TearDown() override {
    for (const Sent& s : Of(SN_NPDU_IND)) {
      u8* p = nullptr;
      std::memcpy(&p, s.body.data(), sizeof p);
      dmm0_5ReleaseMemory(p);
    }
    LleTest::TearDown();
  }
  void ToSn(t_OperationType op, const Bytes& body, u8 from) {
    Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_SN));
    Run();
  }
  void Activate(u8 nsapi, u8 sapi, u8 rel) {
    t_sn_RegisterReq r{};
    r.s_NsapiCompDesc.v_Process = USER;
    r.v_Nsapi = nsapi;
    const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
    ToSn(SN_REGISTER_REQ, Bytes(p, p + sizeof r - sizeof(t_MsgHeader)), PROCESS_SPG);
    t_snsm_ActInd a{{1, rel, 4, 2, 31}, nsapi, sapi, 2};
    const u8* q = reinterpret_cast<const u8*>(&a);
    ToSn(SNSM_ACT_IND, Bytes(q, q + sizeof a), PROCESS_SM);
  }
  void NpduReq(u8 nsapi, const Bytes& data) {
    auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(24, 0, data.size()));
    ASSERT_NE(b, nullptr);
    std::memcpy(b, data.data(), data.size());
    t_sn_NpduReq r{};
    r.p_NpduPtr = b;
    r.v_NpduLength = static_cast<u16>(data.size());
    r.v_Nsapi = nsapi;
    const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
    ToSn(SN_NPDU_REQ, Bytes(p, p + sizeof r - sizeof(t_MsgHeader)), USER);
  }
  std::vector<Bytes> Npdus() const {
    std::vector<Bytes> v;
    for (const Sent& s : Of(SN_NPDU_IND)) {
      t_sn_NpduInd i;
      std::memcpy(reinterpret_cast<u8*>(&i) + sizeof(t_MsgHeader), s.body.data(), sizeof i - sizeof(t_MsgHeader));
      v.emplace_back(i.p_NpduPtr + i.v_NpduOffset, i.p_NpduPtr + i.v_NpduOffset + i.v_NpduLength);
    }
    return v;
  }
  static Bytes Fill(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(i * 13 + 1);
    return b;
  }
  static Bytes Part(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }
  static Bytes Cat(std::initializer_list<Bytes> parts) { return l3proctest::Cat(parts); }
  u32 base24 = 0;
};

TEST_F(SnLlc, AcknowledgedNsapiOverTheEntity) {
  Activate(5, 3, 1);
  // The entity's SABM with SNDCP's empty layer-3 block, answered by UA.
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0].d.v_Type, LL_SABM_FRAME);
  Deliver(U(3, false, LLC_U_UA | 0x10, {0x2C}));
  ASSERT_EQ(Of(SNSM_ACT_RSP).size(), 1u);
  EXPECT_EQ(State(3), s_ll_ABM);
  // The entity took the NSAPI's radio priority and peak throughput.
  EXPECT_EQ(Ctx(3).v_RadioPriority, 2);
  EXPECT_EQ(Ctx(3).v_PeakThPut, 4);
  got.clear();
  // 1600 octets at the entity's N201-I of 760: three I frames.
  ASSERT_EQ(a_sn_Sapi[0].v_N201I, 760);
  const Bytes data = Fill(1600);
  NpduReq(5, data);
  const std::vector<Frame> f = Frames();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].info, Cat({{0x55, 0x00, 0x00}, Part(data, 0, 757)}));
  EXPECT_EQ(f[1].info, Cat({{0x15}, Part(data, 757, 759)}));
  EXPECT_EQ(f[2].info, Cat({{0x05}, Part(data, 1516, 84)}));
  EXPECT_LT(Pool24Free(), base24);
  // The network acknowledges them: the N-PDU is released.
  Deliver(S(3, 3, 0, RR));
  EXPECT_EQ(sn_Nsapi(5).p_TransmitQueue, nullptr);
  EXPECT_EQ(Pool24Free(), base24);
  // The network's N-PDU 0 in two I frames.
  Deliver(I(3, 0, 3, 0, RR, {0x55, 0x00, 0x00, 1, 2}));
  Deliver(I(3, 1, 3, 0, RR, {0x05, 3}));
  EXPECT_EQ(Npdus(), (std::vector<Bytes>{{1, 2, 3}}));
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnLlc, UnacknowledgedNsapiOverTheEntity) {
  Activate(6, 9, 3);
  // The entity's XID command, answered with an empty layer-3 block.
  ASSERT_EQ(Frames().size(), 1u);
  Deliver(U(9, false, 0xFB, {0x2C}));
  ASSERT_EQ(Of(SNSM_ACT_RSP).size(), 1u);
  got.clear();
  // 1000 octets at the entity's N201-U of 760: two UI frames.
  const Bytes data = Fill(1000);
  NpduReq(6, data);
  const std::vector<Frame> f = Frames();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].d.v_Type, LL_UI_FRAME);
  EXPECT_EQ(f[0].info, Cat({{0x76, 0x00, 0x00, 0x00}, Part(data, 0, 756)}));
  EXPECT_EQ(f[1].info, Cat({{0x26, 0x10, 0x00}, Part(data, 756, 244)}));
  // Received UI frames: segments 0 and 1 of N-PDU 9.
  auto ui = [](u16 nu, const Bytes& pdu) {
    Bytes b = {0x09, 0, 0};
    llc01_WriteUIControl(&b[1], nu, 0, 1);
    b.insert(b.end(), pdu.begin(), pdu.end());
    return WithFcs(b);
  };
  Deliver(ui(0, {0x76, 0x00, 0x00, 0x09, 7, 8}));
  Deliver(ui(1, {0x26, 0x10, 0x09, 9}));
  EXPECT_EQ(Npdus(), (std::vector<Bytes>{{7, 8, 9}}));
  EXPECT_FALSE(AnyBlocking());
}


// The data user (the PPP server towards a backed-up serial line) holds the
// reassembled N-PDUs: pool 25 runs low and the entity drops UI frames.
// Once the user gives them back, later N-PDUs come through again and
// nothing stays held.
TEST_F(SnLlc, UnacknowledgedReceptionRecoversAfterThePoolRanLow) {
  Activate(6, 9, 3);
  Deliver(U(9, false, 0xFB, {0x2C}));
  ASSERT_EQ(Of(SNSM_ACT_RSP).size(), 1u);
  got.clear();
  const u32 base25 = Pool25Free();
  u16 nu = 0;
  // N-PDU k in four UI frames of 400 octets.
  auto npdu = [&](u16 k, int drop = -1) {
    for (u8 seg = 0; seg < 4; ++seg) {
      Bytes b = {0x09, 0, 0};
      llc01_WriteUIControl(&b[1], nu++, 0, 1);
      const u8 more = seg < 3 ? 0x10 : 0;
      if (seg == 0) {
        b.insert(b.end(), {static_cast<u8>(0x66 | more), 0x00, static_cast<u8>(k >> 8 & 0x0F), static_cast<u8>(k)});
      } else {
        b.insert(b.end(), {static_cast<u8>(0x26 | more), static_cast<u8>(seg << 4 | (k >> 8 & 0x0F)), static_cast<u8>(k)});
      }
      const Bytes d(400, static_cast<u8>(k + seg));
      b.insert(b.end(), d.begin(), d.end());
      if (seg != drop) Deliver(WithFcs(b), false);
    }
  };
  auto release = [&] {
    for (const Sent& s : Of(SN_NPDU_IND)) {
      u8* p = nullptr;
      std::memcpy(&p, s.body.data(), sizeof p);
      dmm0_5ReleaseMemory(p);
    }
    got.clear();
    Run();
  };
  u16 k = 0;
  while (Ctx(9).v_LocalReceiverReady && k < 40) npdu(k++);
  ASSERT_FALSE(Ctx(9).v_LocalReceiverReady) << "pool 25 never ran low";
  // Frames dropped while busy; one N-PDU cut in the middle.
  npdu(k++, 2);
  npdu(k++);
  release();
  EXPECT_TRUE(Ctx(9).v_LocalReceiverReady);
  // A segment of an N-PDU whose first segment was lost, then whole ones.
  npdu(k++, 0);
  for (int j = 0; j < 3; ++j) npdu(k++);
  ASSERT_EQ(Npdus().size(), 3u);
  EXPECT_EQ(Npdus()[2].size(), 1600u);
  release();
  EXPECT_EQ(sn_Nsapi(6).v_ReassemblyState, SN_RECEIVE_FIRST_SEGMENT);
  EXPECT_EQ(Pool25Free(), base25);
  EXPECT_FALSE(AnyBlocking());
}
}  // namespace
