// The idle modes' test fixture: the DSP orders of each frame with the
// fields that decide them, the codes expected on result queue 0, the sleep
// requests, and a camped or null-mode start.
//
//   class MyTest : public l1test::IdleTest {};
//   TEST_F(MyTest, X) {
//     Camp({.bs_pa_frms = 2});          // mode 2 at frame 0: paging at 6
//     const Order* o = RunUntil("rx", 10);
//     EXPECT_EQ(o->fn, 6);
//     EXPECT_EQ(o->codes, std::vector<t_expect_code>{1});
//   }
#pragma once

#include <string>
#include <vector>

#include "l1s.h"
#include "l1stest.h"

namespace l1test {

// One traced DSP order of the synchronous part.
struct Order {
  std::string name;
  s32 fn;  // frame it was given in
  t_dsp_RxParam rx;
  t_dsp_AllowDRX drx;
  t_dsp_TxRachParam ra;
  t_dsp_TxParam tx;
  std::vector<u8> data;  // an encoded block
  std::vector<t_expect_code> codes;  // what it registered on queue 0
};
extern std::vector<Order> g_Orders;
extern std::vector<u16> g_Sleeps;  // dpw0_1SetSleepTime arguments

struct CampParams {
  u8 bs_pa_frms = 2;
  u8 paging_mode = 0;
  u8 paging_index = 0;
  u8 paging_mfrm_index = 0;
  u8 comb = 0;
  u8 bs_ag_blk_res = 0;
  u8 decode_immediately = 1;
  u8 sysinfo_to_decode = 0;
  u16 arfcn = 871;
  s16 agc = -100;
};

class IdleTest : public L1sTest {
 protected:
  void SetUp() override;
  // The synchronous part and the records from their start again, for
  // one more case of a table.
  void Fresh();
  // Executes MP_mode_idle_req at absolute frame vp_Fn (mode 2 from the
  // mode vp_From).
  void Camp(const CampParams& p, s32 vp_Fn = 0, u8 vp_From = L1S_MODE_NULL);
  // Null mode at frame vp_Fn.
  void Null(s32 vp_Fn = 0);
  // Frames of the sequencer, one frame interrupt each.
  void Run(u32 vp_Frames);
  // The sequence Run calls each frame (after the frame counters), or the
  // whole control loop when null.
  void (*seq)() = l1s1_7IdleSeq;
  // Runs until an order named vp_Name is given (at most vp_Limit frames);
  // the order, or null.
  const Order* RunUntil(const char* vp_Name, u32 vp_Limit);
  // Orders since the last call.
  std::vector<Order> Take();
  // The neighbour FIFO holds vp_Req (exec frame vp_Frame) for the sequencer.
  void Neighbour(t_OperationType vp_Op, u16 vp_Frame, t_req& pp_Body);
  // The last report of type vp_Op received (a zero message if none); other
  // reports, such as temperature requests, may come after it.
  t_l1s_Msg Last(t_OperationType vp_Op) const;
  u32 seen = 0;
};

// Orders named vp_Name.
std::vector<Order> Named(const std::vector<Order>& v, const char* vp_Name);

}  // namespace l1test
