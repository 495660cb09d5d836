// MAC on the kernel, in task 3, with its neighbours replaced by one test
// process in a more urgent task that records every message sent to RR (3),
// the RLC uplink (6) and downlink (7), GMM (17) and layer 1 (0); kernel
// timers in virtual time.
//
//   class MyTest : public mactest::MacTest {};
//   TEST_F(MyTest, X) {
//     SetState(s_mac_PacketIdle);
//     Inject(RAL_UP_TBF_RELEASE_REQ, {0}, PROCESS_RLU);
//     EXPECT_TRUE(HasGd(0xD08A7570));
//   }
#pragma once

#include <vector>

#include "l3proctest.h"
#include "mac0int.h"
#include "rtkmsgtest.h"

namespace mactest {

using l3proctest::Bytes;

struct Received {
  t_OperationType op;
  t_ProcessIdentity to;
  Bytes body;
};

class MacTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void SetState(const t_OperationDescriptor* pp_State) { l3proctest::SetState(PROCESS_MAC, pp_State); }
  static const t_OperationDescriptor* State() { return l3proctest::StateOf(PROCESS_MAC); }
  // A message to MAC, handled before the call returns.
  static void Inject(t_OperationType op, const Bytes& body, u8 from);
  // A timer of MAC started for one tick, expired and handled.
  static void Expire(t_OperationType op);
  static void Run() { rtktest_RunFor(1'000'000); }
  static void Ticks(u32 n) {
    Tick(n);
    Run();
  }
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING) { return l3proctest::HasGd(code, level); }
  // Every General Defense report since the set-up, level in the top byte.
  static std::vector<u64> Reports();

  std::vector<Received> Of(t_OperationType op) const { return l3proctest::Of(got, op); }

 public:
  std::vector<Received> got;
};

}  // namespace mactest
