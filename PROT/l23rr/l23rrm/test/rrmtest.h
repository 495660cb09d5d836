// RR on the kernel, in task 3, with its neighbours replaced by one
// recording test process: layer 1 (put in process 0's place), LAPDm, MM,
// GMM and the supervisors SPB (40), SPP (41) and SPN (44). Every message sent to them
// is kept with its operation type, its receiver and its body; indications
// are injected with big-endian bodies. RR's RAM starts as loaded.
//
//   class MyTest : public rrmtest::RrTest {};
//   TEST_F(MyTest, X) {
//     SetState(s_rrm_Sel);
//     Inject(RR_DATA_REQ, {0, 2, 0x05, 0x08}, PROCESS_MM);
//     EXPECT_TRUE(HasGd(0x0C817658));
//     EXPECT_EQ(State(), s_rrm_Sel);
//     rrm52_20CreStopRachReq();           // RR's functions run in task 0
//     Run();
//     EXPECT_EQ(Last().op, PH_STOP_RACH_REQ);
//   }
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "rrm0int.h"
#include "rrmbytes.h"
#include "rtkmsgtest.h"
#include "shell.h"

namespace rrmtest {

using Bytes = std::vector<u8>;

struct Received {
  t_OperationType op;
  t_ProcessIdentity from, to;
  Bytes body;
};

using rrmbytes::Be16;
using rrmbytes::Ph16;
using rrmbytes::Ph16At;
using rrmbytes::Ph32;

// The octets of a primitive's body record.
template <typename T>
Bytes Rec(const T& r) {
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p, p + sizeof r);
}
Bytes Cat(std::initializer_list<Bytes> parts);
// The output of a shell command; empty when it cannot run.
using fixture::Shell;

class RrTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // RR's active state.
  static void SetState(const t_OperationDescriptor* pp_State);
  static const t_OperationDescriptor* State();

  // A message from a neighbour to RR, handled before the call returns.
  void Inject(t_OperationType op, const Bytes& body, u8 from = PROCESS_L1A);
  // Makes a message RR's received message for a direct call of its
  // functions; it stays valid until the test ends.
  T_FsmMsg* Received(t_OperationType op, const Bytes& body, u8 from = PROCESS_L1A);
  // Lets the tasks run.
  static void Run() { rtktest_RunFor(1'000'000); }
  // Kernel ticks as the frame interrupt gives them.
  static void Ticks(u32 n) { Tick(n); }

  const rrmtest::Received& Last() const { return got.back(); }
  // Messages received with this operation type.
  std::vector<rrmtest::Received> Of(t_OperationType op) const;
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING);
  static u32 GdCount();

  // Rows of the cell list: ARFCN, level, C1; the rest as initialised.
  static T_cell_info* AddCell(T_radio_freq_no arfcn, u8 level = 30, s16 c1 = 10);
  static void ClearCells();

  std::vector<rrmtest::Received> got;

 private:
  std::vector<T_FsmMsg*> kept_;
};

}  // namespace rrmtest
