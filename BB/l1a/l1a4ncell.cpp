// Neighbour synchronisation: frequency burst, frequency estimations,
// synchronisation burst, BCCH reading and re-confirmation, one order at a
// time through the neighbour FIFO.
#include "din3gd.h"
#include "l1aint.h"
#include "l1t.h"

namespace {

// Takes a neighbour cell through synchronisation as a state machine run by the sequencer. Without
// a report, l1a4_0SeqNcell acts on OrderList.activity and either plans an order through Plan or
// sends the planned one through Post. With a report, Report moves Sync.State on and plans what
// follows. The activity says what to do next, while Sync.State remembers how far the cell has
// come, so that an order that was too late can be planned again. v_l1a_Agc and
// v_l1a_FirstSynchronisation are shared by the cells.
constexpr s16 NO_GAIN = 4095, GAIN_MIN = -220, GAIN_MAX = 100;
// Count and flag travel in one field: 12 with the flag gives 0x800C.
enum : u16 { FCH_REPEAT = 12, FCH_NOT_FIRST = 0x8000 };
enum : u8 { MAP_NEAR = 0xF0, MAP_HPLMN = 0x32, TRAFFIC_FCH_TRIES = 11 };

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

bool OnTch() {
  return v_l1a_Mode == L1A_D && p_l1a_MainCtx && p_l1a_MainCtx->ChanType >= 1 && p_l1a_MainCtx->ChanType <= 3;
}

// Plans an order with the scheduler and notes what it will be.
void Plan(t_l1a_CtxCell* pp_Cell, u8 vp_Action, t_exec_time sp_Ref, u8 vp_Activity, u8 vp_Prio, u16 vp_Duration) {
  t_l1a_Order& o = pp_Cell->Near->OrderList;
  l1a6_0Schedule(&o.exec_time, vp_Action, pp_Cell, sp_Ref);
  // With no frame to be had the cell goes idle, and the marker is replaced by a real frame so that
  // later frame arithmetic does not work with it.
  if (o.exec_time.tdma_frame == L1A_NO_FRAME) {
    o.exec_time.tdma_frame = v_l1a_RefTime;
    o.activity = L1A_ACT_NONE;
    return;
  }
  o.activity = vp_Activity;
  o.Prio = vp_Prio;
  o.stop_time = static_cast<u16>((o.exec_time.tdma_frame + u32{vp_Duration}) % L1_FN_MOD);
}

// A BCCH order that found no block to read: the block counts as not read.
void PlanBcch(t_l1a_CtxCell* pp_Cell, u8 vp_Action) {
  t_l1a_Order& o = pp_Cell->Near->OrderList;
  Plan(pp_Cell, vp_Action, o.exec_time, L1A_ACT_BCCH, 2, 7);
  if (o.activity == L1A_ACT_NONE) l1a4_12SendCcchInd(nullptr, pp_Cell, 1);
}

// Starts a new round of blocks. The map holds a bit for each block still wanted, and Report clears
// them as the blocks arrive.
void ReadBcchAgain(t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.Sync.State = L1A_SYNC_BCCH;
  if (pp_Cell->CellAction == L1A_NEAR_SYSINFO) {
    n.SIToDecode.CurSysInfoMap = MAP_HPLMN;
    l1a4_13HPLMNBcchSearchOrder(pp_Cell);
  } else {
    n.SIToDecode.CurSysInfoMap = MAP_NEAR;
    l1a4_5BcchSearchOrder(pp_Cell);
  }
}

// Marks the cell without releasing it: NeighbourReport still reads the near record after this and
// gives it up when its walk is over.
void Failed(t_l1a_CtxCell* pp_Cell) {
  l1a4_10SendSyncErrorInd(pp_Cell);
  pp_Cell->Near->OrderList.activity = L1A_ACT_SYNC_FAILED;
}

s16 Clamp(s16 v) { return v < GAIN_MIN ? GAIN_MIN : v > GAIN_MAX ? GAIN_MAX : v; }

// Posts the planned order of activity 0 to 5 in the neighbour FIFO.
void Post(t_l1a_CtxCell* pp_Cell) {
  t_l1a_Order& o = pp_Cell->Near->OrderList;
  const t_agc_arfcn sl_Carrier = {pp_Cell->BcchFreq, v_l1a_Agc};
  t_req* pl_Order = nullptr;
  switch (o.activity) {
    case L1A_ACT_FCH: {
      pl_Order = l1a_NewOrder(MP_rx_FCH_req);
      // On a traffic channel an order makes one try and Report counts the repeats; elsewhere one
      // order asks for 12.
      u16 vl_Repeat = FCH_REPEAT;
      if (OnTch())
        vl_Repeat = 1;
      else if (!v_l1a_FirstSynchronisation)
        vl_Repeat |= FCH_NOT_FIRST;
      pl_Order->rx_FCH_req = {o.exec_time, sl_Carrier, vl_Repeat};
      break;
    }
    case L1A_ACT_FREQ_EST:
      pl_Order = l1a_NewOrder(MP_freq_est_req);
      pl_Order->freq_req = {o.exec_time, sl_Carrier};
      break;
    case L1A_ACT_SCH:
      pl_Order = l1a_NewOrder(MP_rx_SCH_req);
      pl_Order->rx_SCH_req = {o.exec_time, sl_Carrier, static_cast<u16>(v_l1a_Mode == L1A_D ? 1 : 2)};
      break;
    case L1A_ACT_SCH_RECNF:
      pl_Order = l1a_NewOrder(MP_rx_SCH_req);
      // Re-confirmation and BCCH orders leave v_l1a_Agc out, since it comes from the last
      // frequency burst found, perhaps on another cell.
      pl_Order->rx_SCH_req = {o.exec_time, {pp_Cell->BcchFreq, NO_GAIN}, 1};
      break;
    default:  // L1A_ACT_BCCH
      pl_Order = l1a_NewOrder(MP_rx_BCCH_req);
      pl_Order->BCCH_req = {o.exec_time, {pp_Cell->BcchFreq, NO_GAIN}, static_cast<u16>(pp_Cell->Near->BSIC & 7)};
      break;
  }
  // NeighbourReport compares this id with the one in the answer. SENT keeps a further run from
  // posting the same order twice.
  o.MsgId = pl_Order->s_Header.v_message_id;
  o.activity = L1A_ACT_SENT;
  l1a2_16FifoSend(pl_Order);
}

void Report(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  switch (pp_Report->s_Header.s_FsmHeader.v_OperationType) {
    case MP_rx_FCH_cnf: {
      const t_FCH_cnf& r = pp_Report->FCH_cnf;
      n.Time.Qb = static_cast<s16>(r.exec_time.qb);
      // A known level becomes the gain of the following orders; 4095 leaves the old gain in place.
      if (r.power != NO_GAIN) v_l1a_Agc = Clamp(r.power);
      // The first synchronisation makes two frequency estimations before the synchronisation
      // burst. Once a burst has been decoded the flag is cleared, and later cells go straight to
      // it.
      if (v_l1a_FirstSynchronisation) {
        v_l1a_RandomInit = static_cast<u8>(r.exec_time.qb);
        n.Sync.State = L1A_SYNC_FREQ_EST1;
        l1a4_3FreqEstOrder(r.exec_time, pp_Cell);
      } else {
        n.Sync.State = L1A_SYNC_SCH;
        l1a4_4SchSearchOrder(r.exec_time, pp_Cell);
      }
      break;
    }
    case MP_freq_est_cnf:
      if (n.Sync.State == L1A_SYNC_FREQ_EST1) {
        n.Sync.State = L1A_SYNC_FREQ_EST2;
        l1a4_3FreqEstOrder(n.OrderList.exec_time, pp_Cell);
      } else {
        n.Sync.State = L1A_SYNC_SCH;
        l1a4_4SchSearchOrder(n.OrderList.exec_time, pp_Cell);
      }
      break;
    case MP_rx_SCH_cnf: {
      const t_SCH_cnf& r = pp_Report->SCH_cnf;
      l1a6_4CalcOffset(&r, &n.Time);
      // A first synchronisation ends here, and SYNC_DONE makes the sequencer call l1a3_2CtrlSync.
      // A re-confirmation with the same BSIC ends idle; a changed BSIC, or the state RECNF_BCCH,
      // leads to a new read of the system information.
      if (n.Sync.State == L1A_SYNC_FCH || n.Sync.State == L1A_SYNC_SCH) {
        n.BSIC = r.data.bsic;
        v_l1a_FirstSynchronisation = 0;
        n.Sync.State = L1A_SYNC_DONE;
        n.OrderList.activity = L1A_ACT_SYNC_DONE;
      } else if (n.BSIC != r.data.bsic || n.Sync.State == L1A_SYNC_RECNF_BCCH) {
        n.BSIC = r.data.bsic;
        ReadBcchAgain(pp_Cell);
      } else {
        n.Sync.State = L1A_SYNC_DONE;
        n.OrderList.activity = L1A_ACT_NONE;
      }
      n.Time.CmptSleepTime1 = 60;
      l1a4_11SendBsicInd(pp_Cell, 0);
      break;
    }
    case MP_rx_BCCH_cnf: {
      l1a4_12SendCcchInd(pp_Report, pp_Cell, 0);
      u16& m = n.SIToDecode.CurSysInfoMap;
      // The exclusive or clears the bit of the block just read; that bit must still be set, as a
      // second toggle would bring it back. From 0xF0, block 0x40 leaves 0xB0 and reading goes on;
      // block 0x20 then leaves 0x90, where mask 0x60 finds nothing and the round ends.
      m ^= n.SIToDecode.SysInfo;
      if (pp_Cell->CellAction == L1A_NEAR_SYSINFO) {
        // Starting from 0x32, this round ends once 0x02 and either 0x10 or 0x20 have been read.
        if ((m & 0x12) && (m & 0x22)) return l1a4_13HPLMNBcchSearchOrder(pp_Cell);
      } else if ((m & 0x10) && (m & 0x60) && (m & 0xA0)) {
        return l1a4_5BcchSearchOrder(pp_Cell);
      }
      n.Sync.State = L1A_SYNC_DONE;
      n.Time.CmptSleepTime2 = 30;
      n.OrderList.activity = L1A_ACT_NONE;
      break;
    }
    case MP_error_ind:
      switch (pp_Report->error_ind.error) {
        case L1_ERR_FCH:
          // On a traffic channel Sync.State doubles as the count of tries and is raised up to 11
          // before the cell is given up.
          if (OnTch() && n.Sync.State < TRAFFIC_FCH_TRIES) {
            ++n.Sync.State;
            l1a4_2NextFchSearchOrder(n.OrderList.exec_time, pp_Cell);
          } else {
            Failed(pp_Cell);
          }
          break;
        case L1_ERR_SCH:
          // A burst missed in re-confirmation does not end the cell: RR is told and another try
          // planned. CmptSleepTime1 is not reset and sinks further, so later tries gain priority.
          if (n.Sync.State != L1A_SYNC_FCH && n.Sync.State != L1A_SYNC_SCH) {
            l1a4_11SendBsicInd(pp_Cell, 1);
            l1a4_6SchReCnfOrder(pp_Cell, 1);
          } else {
            Failed(pp_Cell);
          }
          break;
        case L1_ERR_INIT_SYNC: Failed(pp_Cell); break;
        // The order was not carried out, so its step is planned again without telling RR.
        case L1_ERR_LATE: case L1_ERR_NOT_EXECUTED: l1a4_9ReSched(pp_Cell); break;
        case L1_ERR_NCELL_BCCH:
          // After an unread block the synchronisation burst is checked first; this state makes its
          // confirmation start the blocks anew.
          n.Sync.State = L1A_SYNC_RECNF_BCCH;
          l1a4_6SchReCnfOrder(pp_Cell, 0);
          l1a4_12SendCcchInd(nullptr, pp_Cell, 1);
          break;
        default: break;
      }
      break;
    default:
      Blocking(0x1B040002);
      break;
  }
}

}  // namespace

void l1a4_0SeqNcell(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  if (!pp_Cell || !pp_Cell->Near) return;
  t_l1a_CtxNear& n = *pp_Cell->Near;
  if (pp_Report) {
    if (!l1s_IsMp(pp_Report->s_Header.s_FsmHeader.v_OperationType)) return Blocking(0x1B040001);
    // The order is answered, so its id is freed before Report plans the next one.
    n.OrderList.MsgId = 255;
    return Report(pp_Report, pp_Cell);
  }
  switch (n.OrderList.activity) {
    case L1A_ACT_START:
      n.Sync.State = L1A_SYNC_FCH;
      // A gain left behind by another cell must not steer this search.
      v_l1a_Agc = NO_GAIN;
      l1a4_1FchSearchOrder(pp_Cell);
      break;
    case L1A_ACT_RECNF: case L1A_ACT_RECNF_BCCH:
      n.Sync.State = n.OrderList.activity == L1A_ACT_RECNF ? L1A_SYNC_RECNF : L1A_SYNC_RECNF_BCCH;
      l1a4_6SchReCnfOrder(pp_Cell, 0);
      break;
    case L1A_ACT_READ_BCCH: ReadBcchAgain(pp_Cell); break;
    case L1A_ACT_REPLAN: l1a4_9ReSched(pp_Cell); break;
    // Reached when an answer planned nothing further: the cell goes idle.
    case L1A_ACT_SENT: n.OrderList.activity = L1A_ACT_NONE; break;
    case L1A_ACT_FCH: case L1A_ACT_FREQ_EST: case L1A_ACT_SCH: case L1A_ACT_SCH_RECNF: case L1A_ACT_BCCH:
      Post(pp_Cell);
      break;
    default: Blocking(0x1B040000); break;
  }
}

void l1a4_1FchSearchOrder(t_l1a_CtxCell* pp_Cell) {
  // The length depends on the mode: 17 frames outside dedicated mode, 4 on a traffic channel, 21
  // on other dedicated channels. l1a3_7EvalPrioArray relies on the resulting stop time when it
  // fits one cell in front of another.
  const u16 vl_Duration = v_l1a_Mode != L1A_D ? 17 : OnTch() ? 4 : 21;
  Plan(pp_Cell, 0, pp_Cell->Near->OrderList.exec_time, L1A_ACT_FCH, 1, vl_Duration);
}

// Follow-up try on a traffic channel, planned from the frame of the try that failed.
void l1a4_2NextFchSearchOrder(t_exec_time sp_ExecTime, t_l1a_CtxCell* pp_Cell) {
  Plan(pp_Cell, 1, sp_ExecTime, L1A_ACT_FCH, 1, 4);
}

void l1a4_3FreqEstOrder(t_exec_time sp_ExecTime, t_l1a_CtxCell* pp_Cell) {
  Plan(pp_Cell, 5, sp_ExecTime, L1A_ACT_FREQ_EST, 1, 3);
}

// Priority 4 is the highest planned in this file, so a cell whose frequency burst was just found
// ranks ahead of new searches and re-confirmations.
void l1a4_4SchSearchOrder(t_exec_time sp_ExecTime, t_l1a_CtxCell* pp_Cell) {
  Plan(pp_Cell, 2, sp_ExecTime, L1A_ACT_SCH, 4, 3);
}

// In dedicated mode no block is planned. The cell goes idle with CmptSleepTime2 at 0, so the first
// re-confirmation that CountDown starts after that mode also reads the BCCH.
void l1a4_5BcchSearchOrder(t_l1a_CtxCell* pp_Cell) {
  if (v_l1a_Mode == L1A_D) {
    pp_Cell->Near->Time.CmptSleepTime2 = 0;
    pp_Cell->Near->OrderList.activity = L1A_ACT_NONE;
    return;
  }
  PlanBcch(pp_Cell, 4);
}

// Unlike the plain neighbour read, this one is planned in dedicated mode too.
void l1a4_13HPLMNBcchSearchOrder(t_l1a_CtxCell* pp_Cell) { PlanBcch(pp_Cell, 15); }

void l1a4_6SchReCnfOrder(t_l1a_CtxCell* pp_Cell, u8 vp_AfterFailure) {
  const bool vl_D = v_l1a_Mode == L1A_D;
  const u8 vl_Action = vp_AfterFailure == 1 && !vl_D ? 6 : 3;
  // An overdue cell rises from priority 0 to 3. Counting from 0, -10 is one measurement indication
  // later, and -30 in dedicated mode is ten SACCH indications later. The value is fixed at
  // planning, so a waiting order keeps its priority until it is planned again.
  const u8 vl_Prio = pp_Cell->Near->Time.CmptSleepTime1 <= (vl_D ? -30 : -10) ? 3 : 0;
  Plan(pp_Cell, vl_Action, pp_Cell->Near->OrderList.exec_time, L1A_ACT_SCH_RECNF, vl_Prio, 3);
}

// Goes by Sync.State, since the activity is REPLAN or SENT by now. A cell not yet synchronised,
// including one counting tries, falls to the default and searches its frequency burst from the
// start.
void l1a4_9ReSched(t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  switch (n.Sync.State) {
    case L1A_SYNC_BCCH:
      if (v_l1a_Mode == L1A_D) {
        n.Sync.State = L1A_SYNC_RECNF;
        n.OrderList.activity = L1A_ACT_NONE;
      } else if (pp_Cell->CellAction == L1A_NEAR_SYSINFO) {
        l1a4_13HPLMNBcchSearchOrder(pp_Cell);
      } else {
        l1a4_5BcchSearchOrder(pp_Cell);
      }
      break;
    case L1A_SYNC_RECNF: case L1A_SYNC_RECNF_BCCH: l1a4_6SchReCnfOrder(pp_Cell, 0); break;
    case L1A_SYNC_DONE: n.OrderList.activity = L1A_ACT_NONE; break;
    default:
      n.Sync.State = L1A_SYNC_FCH;
      l1a4_1FchSearchOrder(pp_Cell);
      break;
  }
}

void l1a4_10SendSyncErrorInd(t_l1a_CtxCell* pp_Cell) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_SyncErrorInd_t));
  // When no primitive can be had the indication is dropped and the sequence carries on; the next
  // two functions do the same.
  if (!pl_Msg) return;
  pl_Msg->Body.Ph_SyncErrorInd.Arfcn = pp_Cell->BcchFreq;
  l1a2_19SendRRMsg(pl_Msg, PH_SYNC_ERROR_IND);
}

void l1a4_11SendBsicInd(t_l1a_CtxCell* pp_Cell, u8 vp_Bfi) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_BsicInd_t));
  if (!pl_Msg) return;
  pl_Msg->Body.Ph_BsicInd = {pp_Cell->BcchFreq, pp_Cell->Near->BSIC, vp_Bfi};
  l1a2_19SendRRMsg(pl_Msg, PH_BSIC_IND);
}

void l1a4_12SendCcchInd(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell, u8 vp_Bfi) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_CcchInd_t));
  if (!pl_Msg) return;
  Ph_CcchInd_t& sl_Ind = pl_Msg->Body.Ph_CcchInd;
  const t_l1a_CtxNear& n = *pp_Cell->Near;
  sl_Ind.ChanType = PH_CHAN_BCCH;
  // Number of the 51-frame multiframe, modulo 8, on the cell's own frame count: frame 1000 with
  // offset 50 gives 1050 / 51 = 20, and 20 % 8 = 4. A sum past 42432 does no harm, as that is 51 x
  // 832 and 832 is a multiple of 8.
  sl_Ind.Scn = static_cast<u8>(((n.OrderList.exec_time.tdma_frame + u32{n.Time.fn_mod42432}) / 51) % 8);
  sl_Ind.Arfcn = pp_Cell->BcchFreq;
  sl_Ind.Bfi = vp_Bfi;
  // With vp_Bfi set the data stays as l1a_NewPrimitive left it.
  if (vp_Bfi == 0 && pp_Report) l1_WordsToBytes(sl_Ind.Data, pp_Report->rx_BCCH_cnf.data, PH_L2_FRAME);
  l1a2_19SendRRMsg(pl_Msg, PH_CCCH_IND);
}
