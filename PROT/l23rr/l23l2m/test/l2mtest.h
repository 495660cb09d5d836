// LAPDm on the kernel, in task 2, with RR replaced by a recording process
// and the test playing layer 1: downlink frames go through the instance
// hook as PH_DATA_IND, uplink frames are taken from LAPDm's places the way
// layer 1 takes them (T200 starts at that moment), ticks run the timers.
//
//   class MyTest : public l2mtest::L2mTest {};
//   TEST_F(MyTest, X) {
//     Connect();                                      // DL_CONNECT_REQ, IDLE
//     Request(DL_ESTABLISH_REQ, {0x20, 2, 0x05, 0x24});
//     EXPECT_EQ(Transmit(), (Bytes{0x01, 0x3F, 0x09, 0x05, 0x24, 0x2B}));
//     Downlink({0x01, 0x73, 0x09, 0x05, 0x24});       // UA with the same field
//     EXPECT_EQ(Last().op, DL_ESTABLISH_CNF);
//   }
#pragma once

#include <initializer_list>
#include <vector>

#include "l2m0int.h"
#include "rtkmsgtest.h"

namespace l2mtest {

using Bytes = std::vector<u8>;

struct Received {
  t_OperationType op;
  u8 instance;  // of LAPDm
  Bytes body;
};

class L2mTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // DL_CONNECT_REQ to an instance (0 SAPI 0, 1 SAPI 3).
  void Connect(u8 instance = 0) { Request(DL_CONNECT_REQ, {}, instance); }
  // A request of RR to an instance, handled before the call returns.
  void Request(t_OperationType op, const Bytes& body, u8 instance = 0);
  // Establishes instance 0 on a channel, with SABM and UA exchanged; the
  // queue is left empty.
  void Establish(u8 channel = L2M_SDCCH);
  // A downlink frame on a channel (SACCH: after two layer-1 octets), padded
  // with 0x2B; false when the instance hook drops it.
  bool Downlink(const Bytes& frame, u8 channel = L2M_SDCCH);
  // The next frame layer 1 takes on the main channel (SAPI 0 first, then
  // SAPI 3) or on the SACCH, from its address octet; empty when none.
  Bytes Transmit();
  Bytes TransmitSacch();
  // The uplink frames waiting on the main channel.
  static u32 Queued();
  // Kernel ticks (two TDMA frames each), then the tasks run.
  void Ticks(u32 n);
  static void Run() { rtktest_RunFor(1'000'000); }

  static const t_OperationDescriptor* State(u8 instance = 0);
  static T_l2m_based_data& Inst(u8 instance = 0) { return v_l2m_based_data[instance]; }
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING);

  const Received& Last() const { return got.back(); }
  std::vector<t_OperationType> Ops() const;
  std::vector<Received> got;
};

Bytes Cat(std::initializer_list<Bytes> parts);
// The first octets of a frame, the rest being fill.
Bytes Head(const Bytes& frame, size_t n);

}  // namespace l2mtest
