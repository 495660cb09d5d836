// The power-chip family through the factory-test process (task 17), the
// chip's interface process (task 22) and the power-chip stand-in on I2C:
// register reads, writes and bit changes with their range checks, the
// interrupt sources, and the ON-key and RECO tests ended by the chip's
// interrupt or by their time-out.
#include <gtest/gtest.h>

#include <vector>

#include "hecitest.h"
#include "l3proctest.h"
#include "tatmain.h"
#include "tatpmu.h"

namespace {

using namespace hecitest;
using Bytes = std::vector<u8>;

struct Rec {
  t_OperationType op;
  t_ProcessIdentity to;
  Bytes msg;
};
std::vector<Rec>* g_Got;

const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got->push_back({m->v_OperationType, m->s_Receiver, Bytes(b, b + m->v_Length)});
  return nullptr;
}
const t_ProcessDescriptor g_Peers[] = {{{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MIS}};
const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 1};

Bytes Be16(u16 v) { return {u8(v >> 8), u8(v)}; }
Bytes Be32(u32 v) { return {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)}; }
Bytes Cat(std::initializer_list<Bytes> parts) { return l3proctest::Cat(parts); }

enum : u8 { LINE_CHIP = 20 };

class TatPmu : public ChipTest {
 protected:
  void SetUp() override {
    ChipTest::SetUp();
    rtktest_SetInterrupt(LINE_CHIP, 4, heci0_29InterruptFct);
    hostpmic_SetIntListener([](bool on) {
      if (on) hostcpu_RaiseLine(LINE_CHIP);
    });
    v_heci_OwnTaskNbr = 22;
    tatmain_Reset();
    g_Got = &got;
    s_ProcessImplementationTable[PROCESS_MIS] = {&g_PeerTask, 0};
    rtktest_HostProcess(PROCESS_TAT, s_tat_INIT);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_TAT, &vl_Instance);
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
    Send({0x3C, 0x11, 1, 0}, TAT_INIT_REQ);
    got.clear();
  }
  void TearDown() override { g_Got = nullptr; }

  void Send(const Bytes& body, t_OperationType op = TAT_PMU_REQ, u64 ns = 50 * MS) {
    t_MsgHeader* m = l3proctest::NewMessage(op, body, PROCESS_MIS, PROCESS_TAT);
    Rtk05_10SendFilledMsgToProcess(m);
    rtktest_RunFor(ns);
  }
  static Bytes Access(u16 code, u8 length, u32 reg, const Bytes& data = {}) {
    return Cat({Be16(code), {length, 0}, Be32(reg), Be32(0x12), data});
  }
  // The only answer since the last call.
  Rec Answer() {
    EXPECT_EQ(got.size(), 1u);
    Rec r = got.empty() ? Rec{} : got.back();
    got.clear();
    return r;
  }
  u8 Error(u16 op) {
    const Rec r = Answer();
    EXPECT_EQ(r.op, op);
    return r.msg.size() >= TATTOP_ANSWER_LENGTH ? r.msg[TATTOP_ERROR] : 0xFF;
  }

  std::vector<Rec> got;
};

TEST_F(TatPmu, RegisterReadWriteAndBitChange) {
  Send(Access(TATPMU_WRITE, 3, 40, {0x11, 0x22, 0x33}));
  EXPECT_EQ(Error(TATPMU_WRITE), 0);
  EXPECT_EQ(hostpmic_Peek(40), 0x11);
  EXPECT_EQ(hostpmic_Peek(42), 0x33);

  Send(Access(TATPMU_READ, 3, 40));
  Rec r = Answer();
  EXPECT_EQ(r.op, TATPMU_READ);
  EXPECT_EQ(r.msg, Cat({Bytes(r.msg.begin(), r.msg.begin() + 8), {0, 0, 0, 0}, {0x11, 0x22, 0x33}}));

  Send(Access(TATPMU_WRITE_SILENT, 1, 255, {0x5A}));
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(hostpmic_Peek(255), 0x5A);

  // Bit 7 of register 40 set, bit 0 of register 42 cleared.
  Send(Cat({Be16(TATPMU_MODIFY_BIT), {7, 1}, Be32(40), Be32(0x12)}));
  EXPECT_EQ(Error(TATPMU_MODIFY_BIT), 0);
  Send(Cat({Be16(TATPMU_MODIFY_BIT), {0, 0}, Be32(42), Be32(0x12)}));
  EXPECT_EQ(Error(TATPMU_MODIFY_BIT), 0);
  EXPECT_EQ(hostpmic_Peek(40), 0x91);
  EXPECT_EQ(hostpmic_Peek(42), 0x32);
  EXPECT_EQ(s_tat7702x_ressources, 0u);
}

TEST_F(TatPmu, AccessesOutsideTheChipOrTheMessageAreRefusedWithTwo) {
  for (u8 r = 40; r < 48; ++r) hostpmic_Poke(r, 0xA5);
  struct Case {
    const char* name;
    Bytes body;
    u16 answer;  // 0: no answer at all
  };
  const Case k_Cases[] = {
      {"read past the last register", Access(TATPMU_READ, 2, 255), TATPMU_READ},
      {"read of no byte", Access(TATPMU_READ, 0, 40), TATPMU_READ},
      {"read of register 0x128", Access(TATPMU_READ, 1, 0x128), TATPMU_READ},
      {"write with data cut short", Access(TATPMU_WRITE, 4, 40, {1, 2, 3}), TATPMU_WRITE},
      {"write past the last register", Access(TATPMU_WRITE, 2, 255, {1, 2}), TATPMU_WRITE},
      {"write of register 0x10028", Access(TATPMU_WRITE, 1, 0x10028, {1}), TATPMU_WRITE},
      {"silent write cut short", Access(TATPMU_WRITE_SILENT, 2, 44, {1}), 0},
      {"bit 8", Cat({Be16(TATPMU_MODIFY_BIT), {8, 1}, Be32(40), Be32(0x12)}), TATPMU_MODIFY_BIT},
      {"bit state 2", Cat({Be16(TATPMU_MODIFY_BIT), {1, 2}, Be32(40), Be32(0x12)}), TATPMU_MODIFY_BIT},
      {"source 24", Cat({Be16(TATPMU_ENABLE_INT), {0, 0}, Be32(1u << 24)}), TATPMU_ENABLE_INT},
      {"source 31", Cat({Be16(TATPMU_DISABLE_INT), {0, 0}, Be32(1u << 31)}), TATPMU_DISABLE_INT},
  };
  for (const Case& c : k_Cases) {
    Send(c.body);
    if (c.answer == 0) {
      EXPECT_TRUE(got.empty()) << c.name;
    } else {
      EXPECT_EQ(Error(c.answer), TAT_ERR_UNKNOWN) << c.name;
    }
    EXPECT_EQ(s_tat7702x_ressources, 0u) << c.name;
  }
  for (u8 r = 40; r < 48; ++r) EXPECT_EQ(hostpmic_Peek(r), 0xA5) << int(r);
  EXPECT_EQ(hostpmic_Masks(), 0xFFFFFFu);
  // A short command, a code of no command: the unknown event at level 2.
  for (const Bytes& body : {Cat({Be16(TATPMU_READ), {1, 0}, Be32(40)}), Be16(0x7130)}) {
    din3_GdClearReports();
    Send(body);
    EXPECT_EQ(Answer().op, TAT_UNKNOWN_EVENT_IND);
    EXPECT_TRUE(l3proctest::HasGd(body.size() == 2 ? u32{TATPMU_GD_HANDLER} : u32{TATTOP_GD_SHORT},
                                  DIN_GD_NON_BLOCKING));
  }
}

TEST_F(TatPmu, InterruptSourcesEnabledAndDisabled) {
  Send(Cat({Be16(TATPMU_ENABLE_INT), {0, 0}, Be32(0x00800301)}));
  EXPECT_EQ(Error(TATPMU_ENABLE_INT), 0);
  EXPECT_EQ(hostpmic_Masks(), 0xFFFFFFu & ~0x00800301u);
  Send(Cat({Be16(TATPMU_DISABLE_INT), {0, 0}, Be32(0x00000101)}));
  EXPECT_EQ(Error(TATPMU_DISABLE_INT), 0);
  EXPECT_EQ(hostpmic_Masks(), 0xFFFFFFu & ~0x00800200u);
}

// The test answers once with its result: from the chip's interrupt, or 2
// from the time-out when no interrupt came; its flag is free afterwards
// and the test routines are gone from the interface's table.
TEST_F(TatPmu, OnKeyTest) {
  struct Case {
    const char* name;
    void (*act)();
    u8 response;
  };
  const Case k_Cases[] = {
      {"no press", [] {}, TATPMU_NO_EVENT},
      {"pressed (status bit 0)", [] { hostpmic_OnKey(true); }, TATPMU_ONKEY_DOWN},
      {"released (status bit 1)",
       [] {
         hostpmic_Poke(5, 0x01);
         hostpmic_Raise(HOSTPMIC_SRC_ONKEY_RELEASED);
       },
       TATPMU_ONKEY_UP},
      {"held", [] { hostpmic_Raise(HOSTPMIC_SRC_ONKEY_1S); }, TATPMU_ONKEY_HELD},
  };
  for (const Case& c : k_Cases) {
    hostpmic_Poke(5, 0x00);
    Send(Cat({Be16(TATPMU_ONKEY), Be16(500)}), TAT_PMU_REQ, 20 * MS);
    EXPECT_TRUE(got.empty()) << c.name;
    EXPECT_EQ(v_heci_InterruptTreatmentFunction[5], tatb1_00MainOnkey);
    c.act();
    rtktest_RunFor(600 * MS);
    const Rec r = Answer();
    EXPECT_EQ(r.op, TATPMU_ONKEY) << c.name;
    ASSERT_EQ(r.msg.size(), TATTOP_ANSWER_LENGTH);
    EXPECT_EQ(r.msg[TATTOP_ERROR], 0);
    EXPECT_EQ(r.msg[TATPMU_RESPONSE], c.response) << c.name;
    EXPECT_EQ(r.to, rtk_MakeIdentity(0, PROCESS_MIS));
    EXPECT_EQ(s_tat7702x_ressources, 0u) << c.name;
    for (u8 b : {4, 5, 6}) EXPECT_EQ(v_heci_InterruptTreatmentFunction[b], heci1_98NullProc) << c.name;
  }
  // The held key also set the reset bits in the control register.
  EXPECT_EQ(hostpmic_Peek(3) & 0x10, 0x10);
}

TEST_F(TatPmu, RecoTestsAndTheirBusyAnswer) {
  // RECO1: the charger's voltage fall raises source 9; status bit 1 reads 1.
  hostpmic_Poke(5, 0x02);
  Send(Cat({Be16(TATPMU_RECO1), Be16(1000)}), TAT_PMU_REQ, 20 * MS);
  Send(Cat({Be16(TATPMU_RECO1), Be16(1000)}), TAT_PMU_REQ, 20 * MS);
  EXPECT_EQ(Error(TATPMU_RECO1), TAT_ERR_BUSY);
  hostpmic_PlugCharger(true);
  rtktest_RunFor(50 * MS);
  Rec r = Answer();
  EXPECT_EQ(r.op, TATPMU_RECO1);
  EXPECT_EQ(r.msg[TATPMU_RESPONSE], 1);
  // The time-out that follows answers nothing more.
  rtktest_RunFor(1200 * MS);
  EXPECT_TRUE(got.empty());

  // RECO2: enabled in the control register first; a high-edge interrupt
  // with its status bit 0, then a low edge with its status bit 1.
  hostpmic_Poke(5, 0x04);
  hostpmic_Poke(3, 0x00);
  for (auto [source, response] : {std::pair<u8, u8>{12, 7}, {10, 6}}) {
    Send(Cat({Be16(TATPMU_RECO2), Be16(300)}), TAT_PMU_REQ, 20 * MS);
    EXPECT_EQ(hostpmic_Peek(3), 0x40);
    hostpmic_Raise(source);
    rtktest_RunFor(50 * MS);
    r = Answer();
    EXPECT_EQ(r.op, TATPMU_RECO2);
    EXPECT_EQ(r.msg[TATPMU_RESPONSE], response) << int(source);
  }
  Send(Cat({Be16(TATPMU_RECO2), Be16(300)}), TAT_PMU_REQ, 400 * MS);
  r = Answer();
  EXPECT_EQ(r.op, TATPMU_RECO2);
  EXPECT_EQ(r.msg[TATPMU_RESPONSE], TATPMU_NO_EVENT);
  EXPECT_EQ(s_tat7702x_ressources, 0u);
}

// A result after the test's time-out (or a second one) answers nothing.
TEST_F(TatPmu, ResultsWithoutARunningTestAnswerNothing) {
  Send(Cat({Be16(TATPMU_ONKEY), Be16(100)}), TAT_PMU_REQ, 20 * MS);
  Send(Cat({Be16(TATPMU_RECO1), Be16(100)}), TAT_PMU_REQ, 200 * MS);
  ASSERT_EQ(got.size(), 2u);
  got.clear();
  Send(Cat({Be16(TATPMU_ONKEY_RESULT), {1}}));
  Send(Cat({Be16(TATPMU_RECO_RESULT), Be16(TATPMU_RECO1), {1}}));
  EXPECT_TRUE(got.empty());
  Send(Cat({Be16(TATPMU_RECO_RESULT), Be16(0x7160), {1}}));
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(l3proctest::HasGd(TATPMU_GD_HANDLER, DIN_GD_NON_BLOCKING));
}

}  // namespace
