// The synchronous part as a script, for the layer-1 task in task 1: the
// test takes the task's orders out of the FIFOs and answers them with
// reports from process 89, at the frames it chooses.
//
//   class MyTest : public l1atest::ScriptTest {};
//   TEST_F(MyTest, X) {
//     SendBare(PH_INIT_REQ);
//     const t_req o = Take(L1S_Q_MODE);   // MP_mode_null_req
//     Confirm(o);                         // MP_mode_null_cnf
//     EXPECT_EQ(v_l1a_Mode, L1A_W);
//   }
#pragma once

#include <functional>

#include "l1atest.h"

namespace l1atest {

class ScriptTest : public TaskTest {
 protected:
  // Whether FIFO vp_Queue holds an order not taken yet.
  static bool Waiting(u8 vp_Queue) { return s_l1s_Fifo[vp_Queue].count != 0; }
  // Takes the order of FIFO vp_Queue (the test fails when there is none).
  static t_req Take(u8 vp_Queue);
  // The synchronous part's frame (what the task reads as current).
  static void At(u16 vp_Frame) { s_l1s_Gl.fn_mod42432 = vp_Frame; }
  // A report answering pp_Order: its message id, the current frame.
  static t_l1s_Msg* Report(t_OperationType vp_Op, const t_req& pp_Order);
  // Sends a report to the task, which handles it at once.
  static void Send(t_l1s_Msg* pp_Report) { l1s9_SendToL1a(pp_Report); }
  // The confirmation (operation type + 1) of a mode order.
  static void Confirm(const t_req& pp_Order);
  // Serves the neighbour FIFO: each order taken goes to pp_Answer, at its
  // execution frame, until none is left or vp_Max were served; returns how
  // many were served.
  static u32 Serve(const std::function<void(const t_req&)>& pp_Answer, u32 vp_Max);
  // Answers a frequency-burst search, frequency estimation or
  // synchronisation-burst order as a cell whose frame is the serving frame
  // + vp_Offset would: at the neighbour's next frequency or synchronisation
  // frame. False for any other order.
  static bool AnswerSync(const t_req& pp_Order, u16 vp_Offset, u8 vp_Bsic, u16 vp_Qb);
  // Camps on a synchronised cell: BCCH request, null mode, the scripted
  // synchronisation of the serving cell and idle mode on it.
  void Camp(u16 vp_Arfcn, u8 vp_Bsic, u16 vp_Offset, u16 vp_Qb);
};

}  // namespace l1atest
