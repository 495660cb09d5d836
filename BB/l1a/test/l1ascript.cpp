/*
 * Answers the layer-1 task's orders by hand. Take empties a FIFO, Report copies the order's
 * message id into the answer, and Send runs the task at once, so the next order may already wait
 * when it returns. Serve loops on that chain, and Camp runs it from the BCCH request to idle mode.
 */
#include "l1ascript.h"

#include <gtest/gtest.h>

namespace l1atest {

t_req ScriptTest::Take(u8 vp_Queue) {
  t_req o{};
  EXPECT_NE(s_l1s_Fifo[vp_Queue].count, 0) << "no order in FIFO " << int(vp_Queue);
  // EXPECT lets the test go on, so an empty FIFO gives a zeroed order.
  if (s_l1s_Fifo[vp_Queue].count == 0) return o;
  s_l1s_Fifo[vp_Queue].count = 0;
  o = *s_l1s_Fifo[vp_Queue].buf;
  return o;
}

t_l1s_Msg* ScriptTest::Report(t_OperationType vp_Op, const t_req& pp_Order) {
  t_l1s_Msg* m = l1s59_0MsgInit(vp_Op);
  m->s_Header.v_message_id = pp_Order.s_Header.v_message_id;
  return m;
}

void ScriptTest::Confirm(const t_req& pp_Order) {
  Send(Report(static_cast<t_OperationType>(pp_Order.s_Header.s_FsmHeader.v_OperationType + 1), pp_Order));
}

u32 ScriptTest::Serve(const std::function<void(const t_req&)>& pp_Answer, u32 vp_Max) {
  u32 n = 0;
  while (n < vp_Max && Waiting(L1S_Q_NCELL)) {
    const t_req o = Take(L1S_Q_NCELL);
    At(o.def.exec_time.tdma_frame);
    pp_Answer(o);
    ++n;
  }
  return n;
}

namespace {
// The first frame at or after vp_Frame whose neighbour position is
// vp_First, +10, +20, +30 or +40.
u16 NextFrame(u16 vp_Frame, u16 vp_Offset, u8 vp_First) {
  // Position 50 also ends in 0 but is passed over: from frame 45 with offset 0 and vp_First 0 the
  // result is 51, position 0 of the next multiframe.
  u32 f = vp_Frame;
  while (((f + vp_Offset) % 51) % 10 != vp_First || (f + vp_Offset) % 51 == 50) ++f;
  return static_cast<u16>(f % L1_FN_MOD);
}
}  // namespace

bool ScriptTest::AnswerSync(const t_req& pp_Order, u16 vp_Offset, u8 vp_Bsic, u16 vp_Qb) {
  const t_OperationType op = pp_Order.s_Header.s_FsmHeader.v_OperationType;
  const u16 f = pp_Order.def.exec_time.tdma_frame;
  t_l1s_Msg* r;
  switch (op) {
    case MP_rx_FCH_req:
      r = Report(MP_rx_FCH_cnf, pp_Order);
      r->FCH_cnf = {{NextFrame(f, vp_Offset, 0), vp_Qb}, -150};
      break;
    case MP_freq_est_req:
      r = Report(MP_freq_est_cnf, pp_Order);
      r->freq_cnf = {{f, vp_Qb}, 4095};
      break;
    case MP_rx_SCH_req: {
      r = Report(MP_rx_SCH_cnf, pp_Order);
      const u16 at = NextFrame(f, vp_Offset, 1);
      // at counts serving frames, fn the cell's own: fn 1357 is position 31 and reports 1, 5 and
      // 3.
      const u32 fn = (u32{at} + vp_Offset) % L1_FN_MOD;
      r->SCH_cnf.exec_time = {at, vp_Qb};
      r->SCH_cnf.data = {static_cast<u16>(fn / 1326), static_cast<u8>(fn % 26), static_cast<u8>((fn % 51) / 10),
                         vp_Bsic};
      r->SCH_cnf.power = 4095;
      break;
    }
    default:
      return false;
  }
  // The burst may lie after the order's frame, so the current frame moves there before the task
  // handles the report.
  At(r->def.exec_time.tdma_frame);
  Send(r);
  return true;
}

void ScriptTest::Camp(u16 vp_Arfcn, u8 vp_Bsic, u16 vp_Offset, u16 vp_Qb) {
  SendReq(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{vp_Arfcn});
  Confirm(Take(L1S_Q_MODE));  // null mode
  Serve([&](const t_req& o) { EXPECT_TRUE(AnswerSync(o, vp_Offset, vp_Bsic, vp_Qb)); }, 8);
  Confirm(Take(L1S_Q_MODE));  // idle mode
  At(v_l1a_RefTime);           // the serving cell's frames from now on
  // Drops what camping sent, so the test's next look starts after it.
  Sent();
}

}  // namespace l1atest
