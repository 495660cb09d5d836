// The DPRAM interrupt routine: the master's interrupt word and indices
// turned into events for the link process.
#include "din2ctl.h"
#include "din3gd.h"
#include "tipc1dpram.h"
#include "tipclink.h"

namespace {

// Turns master interrupts into event messages for the link task, which does the real work outside
// the interrupt. The two remembered indices let the routine notice ring movement that the
// interrupt word does not announce. They are cleared in dpram_int_init before the routine is
// installed, and afterwards belong to the routine.
u16 gv_LastRxIn, gv_LastTxOut;

void Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// The master wrote data when its producer moved and the ring is not empty.
void RxCompare(u32 vp_Code) {
  u16 vl_In = 0, vl_Out = 0;
  if (!dpram_get_rxqueue_ptr(RAW_Q, &vl_In, &vl_Out)) {
    Report(vp_Code);
    return;
  }
  // With 10 remembered, a producer at 12 and a consumer at 10 give an event; a producer still at
  // 10 gives none.
  if (vl_In != gv_LastRxIn && vl_In != vl_Out) dpram_send_event_to_driver(DPRAM_EV_NORMAL_DATA);
  gv_LastRxIn = vl_In;
}

// The master freed space when its consumer moved and the ring is not full.
void TxCompare(u32 vp_Code) {
  u16 vl_In = 0, vl_Out = 0;
  if (!dpram_get_txqueue_ptr(RAW_Q, &vl_In, &vl_Out)) {
    Report(vp_Code);
    return;
  }
  // The ring is full one slot early, since equal indices mean empty: producer 5 and consumer 6 is
  // full, so no event is sent.
  if (vl_Out != gv_LastTxOut && (vl_In + 1) % DPRAM_RAW_RING != vl_Out) dpram_send_event_to_driver(DPRAM_EV_NORMAL_ACK);
  gv_LastTxOut = vl_Out;
}

// Used when the word itself announced data: noting the index stops the next RxCompare from
// reporting the same movement again.
void RememberRx(u32 vp_Code) {
  u16 vl_In = 0, vl_Out = 0;
  if (dpram_get_rxqueue_ptr(RAW_Q, &vl_In, &vl_Out))
    gv_LastRxIn = vl_In;
  else
    Report(vp_Code);
}

void RememberTx(u32 vp_Code) {
  u16 vl_In = 0, vl_Out = 0;
  if (dpram_get_txqueue_ptr(RAW_Q, &vl_In, &vl_Out))
    gv_LastTxOut = vl_Out;
  else
    Report(vp_Code);
}

}  // namespace

void dpram_isr() {
  dpram_clear_isr();
  u16 w = 0;
  if (!dpram_get_intr(&w)) {
    Report(0xF40B140C);
  } else if (w & DPRAM_INT_COMMAND) {
    // The low four bits are the command number. Data and acknowledge flags are not tested in a
    // command word, so both rings are compared by index instead.
    dpram_send_event_to_driver(w & 0x0F);
    if (w & DPRAM_NORMAL_REQ_ACK) dpram_send_event_to_driver(DPRAM_EV_NORMAL_REQ_ACK);
    RxCompare(0xF40B1401);
    TxCompare(0xF40B1403);
  } else {
    if (w & DPRAM_NORMAL_REQ_ACK) dpram_send_event_to_driver(DPRAM_EV_NORMAL_REQ_ACK);
    if (w & (DPRAM_NORMAL_DATA | DPRAM_NORMAL_REQ_ACK)) {
      dpram_send_event_to_driver(DPRAM_EV_NORMAL_DATA);
      RememberRx(0xF40B1406);
    } else {
      RxCompare(0xF40B1407);
    }
    if (w & DPRAM_NORMAL_ACK) {
      dpram_send_event_to_driver(DPRAM_EV_NORMAL_ACK);
      RememberTx(0xF40B140A);
    } else {
      TxCompare(0xF40B140B);
    }
  }
  // Reached on each path, also after a failed read; otherwise the interrupt would stay disabled.
  dpram_set_isr();
}

void dpram_int_init() {
  gv_LastRxIn = gv_LastTxOut = 0;
  din2_52SetExt3Int(dpram_isr);
}
void dpram_set_isr() { din2_3EnableInterruptPending(1); }
void dpram_clear_isr() { din2_11DisableInterrupt(1); }

void dpram_send_event_to_driver(u32 vp_Event) {
  static const u16 k_CmdFlag[16] = {0, TIPC_CMD_INIT_REQ, TIPC_CMD_INIT_DONE, TIPC_CMD_ALIVE_REQ, TIPC_CMD_ALIVE_RES,
                                    TIPC_CMD_SIM_NO, 0, 0, 0, TIPC_CMD_BD_CAUSE, 0, 0, 0, 0, 0, 0};
  u16 vl_Bits = 0;
  switch (vp_Event) {
    case DPRAM_EV_NORMAL_DATA: vl_Bits = TIPC_EV_NORMAL_DATA; break;
    case DPRAM_EV_EMERG_DATA: vl_Bits = TIPC_EV_EMERG_DATA; break;
    case DPRAM_EV_NORMAL_ACK: vl_Bits = TIPC_EV_NORMAL_ACK; break;
    case DPRAM_EV_EMERG_ACK: vl_Bits = TIPC_EV_EMERG_ACK; break;
    case DPRAM_EV_NORMAL_REQ_ACK: vl_Bits = TIPC_EV_NORMAL_REQ_ACK; break;
    case DPRAM_EV_EMERG_REQ_ACK: vl_Bits = TIPC_EV_EMERG_REQ_ACK; break;
    default:
      if (vp_Event == 6 || vp_Event == 7) return;  // accepted, no effect
      if (vp_Event >= 16 || k_CmdFlag[vp_Event] == 0) {
        Report(vp_Event < 16 ? 0xF40B1300 : 0xF40B1301);
        return;
      }
      // The flag is set before the event is posted, so the task finds it. Commands that arrive
      // before the task runs collect in IntCmd.
      sTipc.IntCmd |= k_CmdFlag[vp_Event];
      if (sTipc.IntCmd == 0) return;
      vl_Bits = TIPC_EV_COMMAND;
  }
  Tipc1_05SetEventOverMsg(sTipc.TipcTaskNumber, vl_Bits);
}
