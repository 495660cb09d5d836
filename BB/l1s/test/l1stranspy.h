// Packet transfer tests: the DSP orders of the frame and result sides as
// records (name and a copy of the parameter record, with the procedure
// and queue the builder would give), hooks in place of the polling, the
// transmit limits and the block pool, and the fixture that enters a
// transfer.
//
//   class MyTest : public transpy::TranTest {};
//   TEST_F(MyTest, X) {
//     Enter(0x20, 0x60);  // uplink on timeslot 2, downlink on 1 and 2
//     l1s65_10TranSeq();
//     EXPECT_EQ(transpy::Names().front(), "alloc");
//   }
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "l1s.h"
#include "l1stest.h"

namespace transpy {

struct Order {
  std::string name;
  std::vector<u8> bytes;
  template <typename T>
  T As() const {
    T v{};
    std::memcpy(&v, bytes.data(), std::min(sizeof v, bytes.size()));
    return v;
  }
};
extern std::vector<Order> orders;
// The names of the orders (and of the tracking calls l1s6_4FoiHandling,
// l1s6_23TempMeasOrder, l1s16_16ToiHandling) in call order.
std::vector<std::string> Names();
std::vector<Order> Named(const char* pp_Name);

// Run at a block start in place of the polls and the transmit limits.
extern std::function<void()> polling;
extern std::function<void()> purge;
// Pool 20 requests that fail (counted down, 0: none).
extern int pool_failures;

void Reset();

// The frame at which a 416-frame cycle starts (fn_mod416_div26 0).
constexpr s32 kCycle = 4160;

// Layer 1 with the mode request of a transfer; RR, MAC, RLU and RLD
// recorded.
class TranTest : public l1test::L1sTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A transfer entered in the idle frame before kCycle from mode
  // vp_LastMode: uplink timeslots vp_Ul, downlink vp_Dl (bit 7 =
  // timeslot 0), MAC mode vp_Mac; every uplink position then sends a data
  // block.
  void Enter(u8 vp_Ul, u8 vp_Dl, u8 vp_Mac = 2, u8 vp_LastMode = L1S_MODE_PACK_IDLE_52);
  static t_tran_local& Tran() { return s_l1s_Lo.tran; }
  static t_ts_attribute& Line() { return s_l1s_Lo.tran.ts_attribute; }
};

}  // namespace transpy
