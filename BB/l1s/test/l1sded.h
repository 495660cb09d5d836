// The dedicated modes' test fixture: an SDCCH or TCH order executed through
// the mode queue, frames run by the control loop, LAPDm's queues at hand,
// and the orders of each frame (l1sidle.h).
//
//   class MyTest : public l1test::DedTest {};
//   TEST_F(MyTest, X) {
//     Start(MP_mode_SDCCH_req, {.channel_type = 0}, 1000);  // SDCCH/4 sub 0
//     Run(102);
//     EXPECT_EQ(Named(Take(), "tx").size(), 8u);
//   }
#pragma once

#include "l1sidle.h"

namespace l1test {

struct Channel {
  u8 channel_type = 0;
  u8 timeslot = 0;
  u8 mode = 0;
  u8 dtx = 0;
  t_access_bursts access{};
  u16 arfcn = 600;  // the channel's carrier
  u8 ta = 2, power = 5;
};

class DedTest : public IdleTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The order executed by the control loop in frame vp_Fn (camped in
  // mode 2 until then); the frames before it are not recorded.
  void Start(t_OperationType vp_Op, const Channel& c, s32 vp_Fn);
  // A LAPDm frame (first octets vp_Head, the rest 0x2B) on the main
  // channel's SAPI 0 queue, or as the SACCH frame.
  void QueueMain(std::initializer_list<u8> vp_Head);
  void QueueSacch(std::initializer_list<u8> vp_Head);
  // Reports of type vp_Op since SetUp.
  std::vector<t_l1s_Msg> Reports(t_OperationType vp_Op) const;
  t_RtkQueueEnv sapi0{}, sapi3{};

 public:
  static u32 s_T200Starts;  // T200 starts of the frames sent
};

// What the next TCH block and power results read.
extern t_dsp_DecodeTch g_TchResult;
extern t_dsp_PwResult g_PowerResult;

// The frame's position in the 51- or 102-multiframe.
inline int T3(const Order& o) { return o.fn % 51; }
inline int Mod102(const Order& o) { return o.fn % 102; }

}  // namespace l1test
