// Taking the task's orders out of the FIFOs at the start of a frame, and
// allocating reports.
#include "din3gd.h"
#include "l1s.h"
#include "l1s11idle.h"
#include "l1t.h"

// Takes the task's orders out of one-message buffers and builds the reports that go back. Each
// frame, l1s59_18CheckQueues empties the filled FIFOs, tests the start time in the way the
// operation type demands, and raises queue_idx for an accepted order, which stays in its buffer.
// The control loop calls l1s9_46CheckTempMeasQueue before that, so a temperature answer already
// waiting is consumed there. Reports are allocated by l1s59_0MsgInit and passed to l1s9_SendToL1a.
t_req a_l1s_BufMode, a_l1s_BufNcell, a_l1s_BufPreemptiveNcell, a_l1s_BufTempMeas;
t_msg_in_fifo s_l1s_Fifo[L1S_NB_FIFO] = {
    {&a_l1s_BufMode, 0}, {&a_l1s_BufNcell, 0}, {&a_l1s_BufPreemptiveNcell, 0}, {&a_l1s_BufTempMeas, 0}};

namespace {

// Selects the start-time test: none, a full frame number modulo the hyperframe, or an execution
// frame modulo 42432.
enum t_Check : u8 { AT_ONCE, ABSOLUTE, EXEC_TIME };

t_Check Classify(t_OperationType vp_Op) {
  switch (vp_Op) {
    case MP_CBCH_read_req: case MP_CBCH_skip_stop_req: case MP_stop_rach_req: case MP_chan_mode_req:
    case MP_ciphering_req: case MP_HO_end_req: case MP_mode_idle_req: case MP_mode_null_req:
    case MP_mod_sysinfo_req: case MP_new_BA_req: case MP_sysinfo_dec_req: case MP_test_req:
    case MP_tx_DCCH_req: case MP_tx_SACCH_req: case MP_pack_mode_idle_51_req:
    case MP_pack_start_repeat_alloc_req: case MP_pack_stop_repeat_alloc_req: case MP_pack_si_decode_req:
    case MP_pack_psi_decode_req: case MP_pack_update_TA_Tx_req: case MP_pack_nc12_meas_req:
    case MP_pack_int_meas_req: case MP_pack_ext_meas_req: case MP_pack_stop_prach_req: case MP_pack_test_req:
    case MP_pack_update_TLLI_req: case MP_temp_meas_cnf:
      return AT_ONCE;
    case MP_freq_redef_req: case MP_mode_CCCH_req: case MP_pack_mode_PCCCH_req: case MP_pack_update_PCCCH_req:
      return ABSOLUTE;
    // An unlisted operation is read as carrying an exec_time, so a new order without one has to be
    // added to a list above.
    default:
      return EXEC_TIME;
  }
}

// Frames from the current frame to vp_Frame, modulo 42432.
inline u32 Ahead(u16 vp_Frame) {
  // From frame 42430 to frame 5 this gives 7. A frame just passed gives nearly 42432, which is how
  // a late order shows up as outside the window.
  return (u32{vp_Frame} + L1_FN_MOD - s_l1s_Gl.fn_mod42432 % L1_FN_MOD) % L1_FN_MOD;
}

// A late order: answered, rewritten to its second start, or reported.
// True when the order is taken after all.
bool Late(t_req* pp_Order) {
  switch (pp_Order->s_Header.s_FsmHeader.v_OperationType) {
    case MP_pack_mode_transfer_req: {
      t_pack_mode_transfer_req& sl_Req = pp_Order->pack_mode_transfer_req;
      // 0xFFFF means there is no second start. Otherwise the second start replaces the first, so
      // later readers of exec_time see the one in force.
      if (sl_Req.exec_time_2.tdma_frame != 0xFFFF && Ahead(sl_Req.exec_time_2.tdma_frame) < L1S_TAKE_WINDOW) {
        sl_Req.exec_time = sl_Req.exec_time_2;
        sl_Req.gsm_time = sl_Req.gsm_time_2;
        return true;
      }
      break;
    }
    case MP_freq_est_req: case MP_power_req: case MP_rx_BCCH_req: case MP_rx_FCH_req: case MP_rx_SCH_req:
    case MP_pack_rx_AGC_req:
      // The order is stored first because the error call is given only the error code.
      s_l1s_Gl.ncell_msg = pp_Order;
      l1s9_15SendErrorInd(L1_ERR_LATE);
      return false;
    case MP_pack_power_req: case MP_pack_rx_BCCH_req:
      s_l1s_Gl.high_prio_ncell_msg = pp_Order;
      l1s9_26SendMpPackErrorInd(L1_ERR_LATE);
      return false;
    default:
      break;
  }
  // Also reached by a transfer order whose second start is absent or outside the window.
  l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133B1202);
  return false;
}

}  // namespace

void l1s59_18CheckQueues() {
  for (u8 q = 0; q < L1S_NB_FIFO; ++q) {
    t_msg_in_fifo& sl_Fifo = s_l1s_Fifo[q];
    if (sl_Fifo.count == 0) continue;
    // Cleared before the checks, so a refused order is not examined again in the next frame.
    sl_Fifo.count = 0;
    t_req* pl_Order = sl_Fifo.buf;
    switch (Classify(pl_Order->s_Header.s_FsmHeader.v_OperationType)) {
      case AT_ONCE:
        break;
      case ABSOLUTE: {
        const t_gsm_time& t = pl_Order->def_gsm.gsm_time;
        const s64 vl_Order = s64{t.fn_div42432} * L1_FN_MOD + t.fn_mod42432;
        // The remainder can be negative, hence the second addition and modulo. Order 5 at frame
        // 2715640 gives -2715635, then 13 frames ahead.
        const s64 vl_Distance = ((vl_Order - s_l1s_Gl.fn) % L1_HYPERFRAME + L1_HYPERFRAME) % L1_HYPERFRAME;
        if (vl_Distance >= L1S_TAKE_WINDOW) {
          l1t_GeneralDefense(DIN_GD_BLOCKING, 0x133B1201);
          return;
        }
        break;
      }
      case EXEC_TIME:
        // Returning here ends the scan; FIFOs further on keep their count and are looked at in the
        // next frame.
        if (Ahead(pl_Order->def.exec_time.tdma_frame) >= L1S_TAKE_WINDOW && !Late(pl_Order)) return;
        break;
    }
    s_l1s_Gl.queue_idx[q] = 1;
  }
}

void l1s9_46CheckTempMeasQueue() {
  t_msg_in_fifo& sl_Fifo = s_l1s_Fifo[L1S_Q_TEMP];
  if (sl_Fifo.count == 0) return;
  sl_Fifo.count = 0;
  if (sl_Fifo.buf->s_Header.s_FsmHeader.v_OperationType != MP_temp_meas_cnf) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13092E00);
    return;
  }
  l1s6_24TempMeasResult(sl_Fifo.buf->temp_meas_cnf.temperature);
}

t_l1s_Msg* l1s59_0MsgInit(t_OperationType vp_Op) {
  const u16 vl_Length = l1s_MsgLength(vp_Op);
  if (vl_Length == 0) return nullptr;
  auto* pl_Msg = static_cast<t_l1s_Msg*>(RtkGetMemory(vl_Length));
  if (!pl_Msg) return nullptr;  // the kernel has reported it
  pl_Msg->s_Header.s_FsmHeader.v_Length = vl_Length;
  // The low seven bits of the operation type index the table: 0x5928 gives entry 0x28, whose queue
  // is 5.
  pl_Msg->s_Header.v_queue_id = static_cast<u8>(a_l1s_MsgConvert[vp_Op & 0x7F].queue);
  pl_Msg->s_Header.v_message_id = 0;
  pl_Msg->s_Header.s_FsmHeader.v_OperationType = vp_Op;
  pl_Msg->def.exec_time.tdma_frame = s_l1s_Gl.fn_mod42432;
  pl_Msg->def.exec_time.qb = 0;
  return pl_Msg;
}

void l1s9_SendToL1a(t_l1s_Msg* pp_Msg) {
  // A null from l1s59_0MsgInit may be passed straight in; no report is then sent.
  if (!pp_Msg) return;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1S), rtk_MakeIdentity(0, PROCESS_L1A),
                          pp_Msg->s_Header.s_FsmHeader.v_OperationType, &pp_Msg->s_Header.s_FsmHeader);
}
