// The layer-1 task in task 1 on the kernel, with test processes in the
// places of RR (3), LAPDm (1), the environment (10) and the ADC driver (8)
// that record what the task sends them. The test body plays RR and the
// synchronous part: it mails requests and calls the report senders; every
// send runs the task at once, since it is more urgent than the test.
//
//   class MyTest : public l1atest::TaskTest {};
//   TEST_F(MyTest, X) {
//     SendReq(PH_SYS_DECODE_REQ, Ph_SysDecodeReq_t{4});
//     EXPECT_EQ(Calls(), (std::vector<std::string>{"l1a1_16SysDecodeReq", "l1a3_1GSMCtrl"}));
//   }
#pragma once

#include <string>
#include <vector>

#include "l1a9pending.h"
#include "l1aint.h"
#include "l1stest.h"

// What the task asked of power saving and trace (the test's own
// definitions of dpw0_1SetSleepTime and tra1_2TraceApplOutput).
struct t_l1a_NeedLog {
  u32 v_SleepCalls;
  u16 v_LastSleep;
  u32 v_TraceCalls;
  u8 v_LastTraceCode;
  s16 v_LastTraceSize;
  u8 a_LastTrace[32];
};
extern t_l1a_NeedLog s_l1a_NeedLog;

namespace l1atest {

// Kernel and recording processes, the task not started.
class L1aTest : public l1test::L1Test {
 protected:
  void SetUp() override;
  // Names of the pending operations called since the last look.
  std::vector<std::string> Calls();
  // A primitive of vp_Op with body T, as its sender allocates it.
  template <typename T>
  static Msg_t* NewReq(t_OperationType vp_Op, const T& pp_Body) {
    auto* m = static_cast<Msg_t*>(RtkGetMemory(ph_MsgSize<T>()));
    std::memcpy(&m->Body, &pp_Body, sizeof pp_Body);
    m->Header.v_OperationType = vp_Op;
    return m;
  }
  u32 calls_seen = 0;
};

// The same with the task running in task 1.
class TaskTest : public L1aTest {
 protected:
  void SetUp() override;
  // RR (or another sender) mails a request with a body / without one.
  template <typename T>
  void SendReq(t_OperationType vp_Op, const T& pp_Body, u8 vp_From = PROCESS_RR) {
    Mail(NewReq(vp_Op, pp_Body), vp_From);
  }
  void SendBare(t_OperationType vp_Op, u8 vp_From = PROCESS_RR);
  void Mail(Msg_t* pp_Msg, u8 vp_From);
  // Posts a mode order as the handlers do: the task then waits for its
  // confirmation.
  static void PostModeOrder(t_OperationType vp_Op);
  // Received by RR / LAPDm / the environment since the last look.
  std::vector<l1test::Received> Sent();
  size_t got_seen = 0;
};

}  // namespace l1atest
