// The GPRS control sequencer: after every message handled in the packet
// modes, which cell may use the neighbour FIFO and which the pre-emptive
// FIFO next, chosen by priority and planned start; the hand-over of the
// cells to and from the GSM sequencer, and their ageing.
#include "l1a10gprs.h"

#include "din3gd.h"
#include "l1a11ncell.h"
#include "l1t.h"

// The cell whose order each FIFO currently carries, with the frames it occupies. A null p_Cell
// means the FIFO is free, and only then does l1a10_0GPRSCtrl look for a new candidate.
t_l1a_NCellQueueUser s_l1a_NCellQueue, s_l1a_PreEmpQueue;

namespace {

// CLEAR is the gap in frames kept between the end of one order and the start of another; LEAD is
// how far ahead of the serving time an order must start to be still usable.
constexpr u16 CLEAR = 5, LEAD = 5;
constexpr s16 NO_GAIN = 4095;

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

t_l1a_Order& Order(t_l1a_CtxCell* pp_Cell) { return pp_Cell->Near->OrderList; }
u16 Planned(const t_l1a_CtxCell* pp_Cell) { return pp_Cell->Near->OrderList.exec_time.tdma_frame; }
// Wraps with the frame count: 42430 + 5 gives 3.
u16 Plus5(u16 vp_Frame) { return static_cast<u16>((u32{vp_Frame} + CLEAR) % L1_FN_MOD); }
bool Before(u16 vp_T1, u16 vp_T2) { return l1a2_27T1LowerT2Mod42432(vp_T1, vp_T2) != 0; }

// A null report asks the cell's sequence function to plan or post its order; a non-null one hands
// it the answer. The call may take the near record away, so callers test Near again before using
// it.
void Run(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  if (pp_Cell->Near && pp_Cell->Near->FctSeq) pp_Cell->Near->FctSeq(pp_Report, pp_Cell);
}

// Skips cells without a near record, so the callbacks use c->Near untested.
template <typename F>
void ForEachSync(F pp_Fn) {
  l1a_ForEachCell(&s_l1a_SyncCellList, [&](t_l1a_CtxCell* c) {
    if (c->Near) pp_Fn(c);
  });
}

bool IsUser(const t_l1a_CtxCell* pp_Cell) {
  return pp_Cell == s_l1a_NCellQueue.p_Cell || pp_Cell == s_l1a_PreEmpQueue.p_Cell;
}

void FreeBoth() {
  s_l1a_NCellQueue.p_Cell = nullptr;
  s_l1a_PreEmpQueue.p_Cell = nullptr;
}

// A cell about to lose its near record leaves the priority array.
void ForgetCandidate(const t_l1a_CtxCell* pp_Cell) {
  // Evaluate reads the slots after the results have been treated, so a slot must not go on
  // pointing to a cell that is being released.
  for (t_l1a_CtxCell*& pl_Slot : p_l1a_PrioArray)
    if (pl_Slot == pp_Cell) pl_Slot = nullptr;
}

// Back to the neighbour sequencer with nothing to do.
void ToIdleNCell(t_l1a_CtxCell* pp_Cell) {
  // Activity NONE keeps the cell out of the priority array and MsgId 255 means that no report is
  // expected. The FIFO users are not touched; callers that need them free call FreeBoth.
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.FctSeq = l1a11_0NCellSeq;
  n.OrderList.activity = L1A_PACT_NONE;
  n.OrderList.MsgId = 255;
  n.OrderList.result = L1A_RES_NONE;
  n.Sync.State = 0;
}

void Replan(t_l1a_CtxCell* pp_Cell) {
  pp_Cell->Near->Sync.State = L1A_SYNC_REPLAN;
  Run(nullptr, pp_Cell);
}

// Gives a report of the neighbour FIFO to the cell that uses it, and brings the plans of the
// others up to date in the same pass. Each cell is then offered to the priority array, so the
// array reflects the new plans.
void NeighbourReport(t_l1s_Msg* pp_Report) {
  t_l1a_CtxCell* pl_Served = nullptr;
  ForEachSync([&](t_l1a_CtxCell* c) {
    const t_l1a_Order& o = Order(c);
    if (c == s_l1a_NCellQueue.p_Cell && o.MsgId < 255) {
      // A report of an unexpected type is reported as an error but still delivered, which lets the
      // cell's sequence go on.
      if (pp_Report->s_Header.v_message_id != o.MsgId) Blocking(0x1B0A0201);
      // Released before Run, because l1a10_6UpdPrioArray below ignores a FIFO's user and the cell
      // could not compete again with its next order.
      s_l1a_NCellQueue.p_Cell = nullptr;
      Run(pp_Report, c);
      pl_Served = c;
    } else {
      if (c == s_l1a_NCellQueue.p_Cell) s_l1a_NCellQueue.p_Cell = nullptr;
      l1a10_18ReschedOutOfDateOrder(c);
    }
    l1a10_6UpdPrioArray(c);
  });
  // The result is treated after the walk because it can move, add or drop cells of the list being
  // walked.
  if (pl_Served)
    l1a10_3NCellQueueResult(pl_Served);
  else
    s_l1a_NCellQueue.p_Cell = nullptr;
}

// As NeighbourReport, but one pre-emptive order may bring several reports, counted in v_NbWaitMsg
// from the order's NbCnfMsg.
void PreEmpReport(t_l1s_Msg* pp_Report) {
  t_l1a_CtxCell* pl_Served = nullptr;
  t_l1a_NCellQueueUser& u = s_l1a_PreEmpQueue;
  ForEachSync([&](t_l1a_CtxCell* c) {
    t_l1a_Order& o = Order(c);
    if (c != u.p_Cell) {
      l1a10_18ReschedOutOfDateOrder(c);
    } else if (o.MsgId == 255 && u.v_NbWaitMsg != 0) {
      --u.v_NbWaitMsg;
      o.result = L1A_RES_KEEP;
      pl_Served = c;
    } else if (o.MsgId == 255) {
      u.p_Cell = nullptr;
      l1a10_18ReschedOutOfDateOrder(c);
    } else {
      if (pp_Report->s_Header.v_message_id != o.MsgId) Blocking(0x1B0A0200);
      u.p_Cell = nullptr;
      // The FIFO is free at this point unless the sequence function answers L1A_RES_KEEP, on which
      // l1a10_4PreEmpQueueResult makes the cell the user again.
      if (u.v_NbWaitMsg != 0) --u.v_NbWaitMsg;
      Run(pp_Report, c);
      pl_Served = c;
    }
    l1a10_6UpdPrioArray(c);
  });
  if (pl_Served)
    l1a10_4PreEmpQueueResult(pl_Served);
  else
    u.p_Cell = nullptr;
}

// One tick, driven by MP_pack_meas_ind with time reference 1. It counts the cells' sleep times
// down and starts the next activity of those that are due and idle.
void Ageing() {
  l1a_ForEachCell(&s_l1a_DeletedCellList, [](t_l1a_CtxCell* c) {
    // Deleted cells lose 1 per tick and are dropped at 0, or at once without a near record.
    if (c->Near) c->Near->Time.CmptSleepTime1 = static_cast<s16>(c->Near->Time.CmptSleepTime1 - 1);
    if (!c->Near || c->Near->Time.CmptSleepTime1 <= 0) l1a_DropCell(c);
  });
  ForEachSync([](t_l1a_CtxCell* c) {
    t_l1a_CtxNear& n = *c->Near;
    t_l1a_CtxTime& t = n.Time;
    u8& a = n.OrderList.activity;
    if (n.FctSeq == l1a11_3ServSeq) {
      // Starting from 30, a BCCH read falls due after 15 ticks. If another activity is running,
      // the count goes on falling and the read starts on the first tick that finds the cell idle.
      t.CmptSleepTime2 = static_cast<s16>(t.CmptSleepTime2 - 2);
      if (t.CmptSleepTime2 <= 0 && a == L1A_PACT_NONE) {
        n.SIToDecode.CurSysInfoMap = n.SIToDecode.SysInfoMap;
        a = L1A_PACT_SERV_BCCH;
        l1a11_3ServSeq(nullptr, c);
      }
    } else if (n.FctSeq == l1a11_0NCellSeq && c != p_l1a_MainCell) {
      // Starting from 60, the cell is due after 5 ticks. The main cell is left out.
      t.CmptSleepTime1 = static_cast<s16>(t.CmptSleepTime1 - 12);
      if (t.CmptSleepTime1 <= 0 && a == L1A_PACT_NONE) {
        a = L1A_PACT_RECNF;
        if (c->CellAction == L1A_NEAR || c->CellAction == L1A_NEAR_SYSINFO) {
          // Counts due reconfirmations, not ticks: from 30, the thirtieth decrement turns the
          // order into L1A_PACT_RECNF_BCCH.
          t.CmptSleepTime2 = static_cast<s16>(t.CmptSleepTime2 - 1);
          if (t.CmptSleepTime2 <= 0) a = L1A_PACT_RECNF_BCCH;
        }
        l1a11_0NCellSeq(nullptr, c);
      }
    } else if (n.FctSeq == l1a11_2HighBCCHSeq) {
      t.CmptSleepTime1 = static_cast<s16>(t.CmptSleepTime1 - 12);
      if (t.CmptSleepTime1 <= 0 && c->CellAction == L1A_NEAR) t.CmptSleepTime2 = static_cast<s16>(t.CmptSleepTime2 - 1);
    }
    l1a10_6UpdPrioArray(c);
  });
}

// Posts the candidate's order and makes it the FIFO's user.
void Engage(t_l1a_CtxCell* pp_Cell, t_l1a_NCellQueueUser* pp_User, bool vp_Preempt) {
  // The times are copied after Run, so they are those of the order just posted. If the near record
  // went away meanwhile, the FIFO stays free.
  Run(nullptr, pp_Cell);
  if (!pp_Cell->Near) return;
  const t_l1a_Order& o = Order(pp_Cell);
  *pp_User = {pp_Cell, o.exec_time.tdma_frame, o.stop_time, o.Prio, vp_Preempt ? o.NbCnfMsg : u8{0}};
}

// Walks the slots from high priority to low and returns the order to post next, or null. sp_Other
// is the user of the other FIFO, with which the candidate must not collide.
t_l1a_CtxCell* Evaluate(s32 vp_High, s32 vp_Low, const t_l1a_NCellQueueUser& sp_Other, bool vp_Preempt) {
  t_l1a_CtxCell* pl_Candidate = nullptr;
  for (s32 p = vp_High; p >= vp_Low; --p) {
    t_l1a_CtxCell* pl_Cell = p_l1a_PrioArray[p];
    if (!pl_Cell || !pl_Cell->Near) continue;
    // An order at L1A_PRIO_PREEMPT_FIRST on the pre-emptive side needs no check against the
    // neighbour side: that is the candidate itself in one call and the other FIFO's user in the
    // other.
    const bool vl_Free = vp_Preempt ? Order(pl_Cell).Prio == L1A_PRIO_PREEMPT_FIRST
                                    : sp_Other.prio == L1A_PRIO_PREEMPT_FIRST;
    if (sp_Other.p_Cell && !vl_Free && !l1a10_19OrderConflictHandle(pl_Cell, &sp_Other)) continue;
    // A lower priority displaces the candidate only if it ends with the gap to spare before the
    // candidate starts. Against a start at frame 100, an order stopping at 90 is taken (95 is
    // before 100), one stopping at 96 is not (101).
    if (!pl_Candidate || Before(Plus5(Order(pl_Cell).stop_time), Planned(pl_Candidate))) pl_Candidate = pl_Cell;
  }
  return pl_Candidate;
}

}  // namespace

void l1a10_0GPRSCtrl(Msg_t* pp_Msg) {
  v_l1a_MinExecTime = static_cast<u16>((v_l1a_RefTime + LEAD) % L1_FN_MOD);
  if (l1s_IsMp(pp_Msg->Header.v_OperationType)) {
    // Cleared before the report is handled, since the handlers below already enter cells into the
    // array.
    l1a10_5InitPrioArray();
    const u8 r = l1a10_2L1SMsgHandle(reinterpret_cast<t_l1s_Msg*>(pp_Msg));
    // 1 plans every active cell anew, 2 only those whose start has become too early; 0 means the
    // handler has done its own updates.
    if (r == 1 || r == 2) {
      ForEachSync([r](t_l1a_CtxCell* c) {
        if (Order(c).activity != L1A_PACT_NONE) {
          if (r == 1)
            Replan(c);
          else
            l1a10_18ReschedOutOfDateOrder(c);
        }
        l1a10_6UpdPrioArray(c);
      });
    }
  } else {
    // False means that no cell order changed, so the FIFOs are not evaluated.
    if (!l1a10_1RREMsgHandle(pp_Msg)) return;
    l1a10_5InitPrioArray();
    ForEachSync([](t_l1a_CtxCell* c) { l1a10_6UpdPrioArray(c); });
  }
  // The pre-emptive FIFO is filled first, so the neighbour evaluation already sees its new user
  // and plans around it.
  if (!s_l1a_PreEmpQueue.p_Cell) {
    if (t_l1a_CtxCell* pl_Cell = l1a10_7EvalPreNCellQueuePrioArray()) Engage(pl_Cell, &s_l1a_PreEmpQueue, true);
  }
  if (!s_l1a_NCellQueue.p_Cell) {
    if (t_l1a_CtxCell* pl_Cell = l1a10_8EvalNCellQueuePrioArray()) Engage(pl_Cell, &s_l1a_NCellQueue, false);
  }
}

// Returns what the caller must do with the planned orders: 0 nothing more, 1 replan all, 2 replan
// the outdated. The users are freed where their orders are not to be continued.
u8 l1a10_2L1SMsgHandle(t_l1s_Msg* pp_Report) {
  switch (pp_Report->s_Header.s_FsmHeader.v_OperationType) {
    case MP_pack_mode_CCCH_cnf:
    case MP_pack_mode_PCCCH_cnf:
      l1a9_1DeleteSchEm();
      [[fallthrough]];
    case MP_pack_mode_idle_51_cnf:
    case MP_pack_mode_idle_52_cnf:
      l1a10_15StopPlmnPowerReq(nullptr);
      l1a10_17StopReadNearBcch();
      l1a10_22InitMainCellSeq();
      FreeBoth();
      return 1;
    case MP_pack_mode_transfer_cnf:
      l1a9_1DeleteSchEm();
      l1a10_15StopPlmnPowerReq(nullptr);
      // Entering transfer from another mode invalidates the running orders; a confirmation within
      // transfer keeps them unless v_l1a_QbOffset is non-zero.
      if (v_l1a_OldMode != L1A_PT) {
        l1a10_17StopReadNearBcch();
        FreeBoth();
        return 1;
      }
      if (v_l1a_QbOffset == 0) return 2;  // same alignment: the users stay
      FreeBoth();
      return 1;
    case MP_pack_mode_ul_single_block_cnf: case MP_pack_mode_ctrl_ack_cnf: case MP_pack_mode_dl_single_block_cnf:
    case MP_CBCH_read_cnf:
      FreeBoth();
      return 1;
    case MP_CBCH_skip_stop_cnf: case MP_stop_rach_cnf: case MP_freq_redef_cnf: case MP_new_BA_cnf:
    case MP_pack_update_PCCCH_cnf: case MP_pack_update_transfer_cnf: case MP_pack_stop_prach_cnf: case MP_pack_test_cnf:
    case MP_pack_start_repeat_alloc_cnf: case MP_pack_stop_repeat_alloc_cnf: case MP_pack_PDCH_release_cnf:
    case MP_pack_si_decode_cnf: case MP_pack_psi_decode_cnf: case MP_pack_update_TA_Tx_cnf:
    case MP_pack_nc12_meas_cnf: case MP_pack_int_meas_cnf: case MP_pack_ext_meas_cnf:
      return 2;
    case MP_rx_FCH_cnf: case MP_rx_SCH_cnf: case MP_rx_BCCH_cnf: case MP_power_cnf: case MP_pack_rx_AGC_cnf:
      NeighbourReport(pp_Report);
      return 0;
    case MP_error_ind: {
      const u16 e = pp_Report->error_ind.error;
      // Only these errors count as the answer to a neighbour order; the others leave the FIFO's
      // user waiting.
      if (e == 7 || e == 8 || e == 10 || e == 11 || e == 13) NeighbourReport(pp_Report);
      return 0;
    }
    case MP_pack_power_cnf: case MP_pack_rx_BCCH_cnf:
      PreEmpReport(pp_Report);
      return 0;
    case MP_pack_error_ind: {
      const u8 e = pp_Report->pack_error_ind.gprs_error_code;
      if (e == 10 || e == 11 || e == 13) PreEmpReport(pp_Report);
      return 0;
    }
    case MP_pack_meas_ind:
      if (pp_Report->pack_meas_ind.time_reference == 1) Ageing();
      return 0;
    case MP_paging_mode_ind: case MP_rx_BCCH_ind: case MP_rx_CBCH_ind: case MP_rx_PAGCH_ind:
    case MP_pack_start_repeat_alloc_ind: case MP_pack_aloha_51_ind: case MP_pack_aloha_52_ind:
    case MP_pack_rx_PBCCH_ind: case MP_pack_nc12_meas_ind: case MP_pack_ext_meas_ind: case MP_temp_meas_req:
      return 0;
    default:
      Blocking(0x1B0A0203);
      return 0;
  }
}

// Returns true when the request changed a cell's order, so that the caller rebuilds the priority
// array and evaluates the FIFOs.
bool l1a10_1RREMsgHandle(Msg_t* pp_Msg) {
  switch (pp_Msg->Header.v_OperationType) {
    case PH_POWER_REQ:
      if (pp_Msg->Body.Ph_PowerReq.KeepSynchro == 0) return false;
      l1a10_14CreatePowerCell();
      return true;
    case PH_MULTI_CTX_REQ: {
      void* pl_Env = nullptr;
      auto* pl_First = static_cast<t_l1a_CtxCell*>(RtkTopQueueEnv(&s_l1a_WaitSyncCellList, &pl_Env));
      // A near record on the first waiting cell shows that its synchronisation is already under
      // way; a second one is not started.
      if (!pl_First || pl_First->Near) return false;
      t_l1a_CtxCell* pl_Cell = l1a2_9NextSynchro();
      if (!pl_Cell) return false;
      l1a10_10CellInitialize(pl_Cell);
      l1a11_0NCellSeq(nullptr, pl_Cell);
      return true;
    }
    case PH_PACK_READ_NEAR_BCCH_REQ: {
      t_l1a_CtxCell* pl_Cell = l1a9_8FindCellNear(&s_l1a_SyncCellList, pp_Msg->Body.Ph_PackReadNearBcchReq.Arfcn);
      if (!pl_Cell || !pl_Cell->Near) return false;
      t_l1a_CtxNear& n = *pl_Cell->Near;
      n.SIToDecode.CurSysInfoMap = n.SIToDecode.SysInfoMap;
      // Must come before this cell takes the sequence function, or the search would find it and
      // set it idle.
      l1a10_17StopReadNearBcch();
      n.FctSeq = l1a11_2HighBCCHSeq;
      n.OrderList.activity = L1A_PACT_HIGH_BCCH;
      n.OrderList.MsgId = 255;
      n.Sync.State = 0;
      l1a11_2HighBCCHSeq(nullptr, pl_Cell);
      return true;
    }
    case PH_PACK_SCH_REQ: {
      t_l1a_CtxCell* pl_Cell = l1a10_13EMNextSynchro();
      if (!pl_Cell) return false;
      l1a10_11EMCellInitialize(pl_Cell);
      l1a11_1EMSeq(nullptr, pl_Cell);
      return true;
    }
    case PH_PACK_SI_DECODE_REQ: {
      if (v_l1a_Mode != L1A_PT) return false;
      t_l1a_CtxCell* pl_Cell = p_l1a_MainCell;
      if (!pl_Cell || !pl_Cell->Near) return false;
      t_l1a_CtxNear& n = *pl_Cell->Near;
      // An empty map ends the serving-cell reads and returns the cell to the neighbour sequence.
      if (n.SIToDecode.SysInfoMap == 0) {
        l1a10_22InitMainCellSeq();
        return true;
      }
      n.FctSeq = l1a11_3ServSeq;
      n.OrderList.activity = L1A_PACT_NONE;
      n.OrderList.MsgId = 255;
      n.Sync.State = 0;
      if (n.SIToDecode.SysInfoMode == 1) {
        n.OrderList.activity = L1A_PACT_SERV_BCCH;
        n.Time.CmptSleepTime2 = 0;
        n.SIToDecode.CurSysInfoMap = n.SIToDecode.SysInfoMap;
        l1a11_3ServSeq(nullptr, pl_Cell);
      } else {
        // The first read is left to Ageing, which takes 2 per tick and so starts it after 15
        // ticks.
        n.Time.CmptSleepTime2 = 30;
      }
      return true;
    }
    default:
      return false;
  }
}

void l1a10_3NCellQueueResult(t_l1a_CtxCell* pp_Cell) {
  switch (Order(pp_Cell).result) {
    case L1A_RES_NONE:
      break;
    case L1A_RES_SYNC_FAILED:
      // The cell leaves the array and both lists, loses its near record and joins the waiting list
      // again for a later attempt. Removing it from the waiting list first avoids a double entry.
      // If it cannot be queued no list would hold it, so it is dropped.
      ForgetCandidate(pp_Cell);
      RtkDeleteQueueEnv(&s_l1a_WaitSyncCellList, pp_Cell);
      RtkDeleteQueueEnv(&s_l1a_SyncCellList, pp_Cell);
      l1a_ReleaseNear(pp_Cell);
      if (RtkQueueEnv(&s_l1a_WaitSyncCellList, pp_Cell) != RTK_OK) l1a_DropCell(pp_Cell);
      l1a10_12SynchroNextCell();
      break;
    case L1A_RES_SYNC_DONE:
      RtkDeleteQueueEnv(&s_l1a_WaitSyncCellList, pp_Cell);
      l1a10_12SynchroNextCell();
      break;
    case L1A_RES_POWER_DONE:
      ForgetCandidate(pp_Cell);
      l1a10_15StopPlmnPowerReq(pp_Cell);
      break;
    case L1A_RES_EM_FAILED:
    case L1A_RES_EM_DONE: {
      // Failed or done, an engineering cell is used once; the next waiting one then takes its
      // place.
      ForgetCandidate(pp_Cell);
      RtkDeleteQueueEnv(&s_l1a_EMWaitSyncCellList, pp_Cell);
      l1a_DropCell(pp_Cell);
      t_l1a_CtxCell* pl_Next = l1a10_13EMNextSynchro();
      if (!pl_Next) break;
      l1a10_11EMCellInitialize(pl_Next);
      l1a11_1EMSeq(nullptr, pl_Next);
      l1a10_6UpdPrioArray(pl_Next);
      break;
    }
    default:
      Blocking(0x1B0A0300);
      break;
  }
}

void l1a10_4PreEmpQueueResult(t_l1a_CtxCell* pp_Cell) {
  switch (Order(pp_Cell).result) {
    case L1A_RES_NONE:
      break;
    case L1A_RES_KEEP:
      // PreEmpReport may have cleared the user before running the sequence, so it is put back
      // here.
      s_l1a_PreEmpQueue.p_Cell = pp_Cell;
      break;
    case L1A_RES_HIGH_DONE:
      pp_Cell->Near->FctSeq = l1a11_0NCellSeq;
      break;
    case L1A_RES_POWER_DONE:
      ForgetCandidate(pp_Cell);
      l1a10_15StopPlmnPowerReq(pp_Cell);
      break;
    default:
      Blocking(0x1B0A0400);
      break;
  }
}

void l1a10_5InitPrioArray() {
  for (t_l1a_CtxCell*& pl_Slot : p_l1a_PrioArray) pl_Slot = nullptr;
}

// Enters the cell under its priority if its order may be posted now. Of two cells with the same
// priority the one that starts earlier holds the slot. Cells already using a FIFO stay out, as
// does every cell while a confirmation is awaited.
void l1a10_6UpdPrioArray(t_l1a_CtxCell* pp_Cell) {
  if (!pp_Cell || !pp_Cell->Near) return;
  const t_l1a_Order& o = Order(pp_Cell);
  if (o.activity == L1A_PACT_NONE || IsUser(pp_Cell) || v_l1a_WaitMsg != 0 || !l1a10_9OrderAllowed(pp_Cell)) return;
  if (o.Prio >= L1A_PRIO_GPRS_SLOTS) return Blocking(0x1B0A0600);
  // The difference is modulo 42432, so a start one frame in the past comes out as 42431 and counts
  // as far ahead.
  if (l1a2_25T1MinusT2Mod42432(o.exec_time.tdma_frame, v_l1a_RefTime) >= L1A_PLAN_WINDOW) return;
  t_l1a_CtxCell*& pl_Slot = p_l1a_PrioArray[o.Prio];
  if (!pl_Slot || Before(o.exec_time.tdma_frame, Planned(pl_Slot))) pl_Slot = pp_Cell;
}

t_l1a_CtxCell* l1a10_7EvalPreNCellQueuePrioArray() {
  // Only the slots from L1A_PRIO_PREEMPT_FIRST up feed the pre-emptive FIFO, checked against the
  // neighbour FIFO's user.
  return Evaluate(L1A_PRIO_GPRS_SLOTS - 1, L1A_PRIO_PREEMPT_FIRST, s_l1a_NCellQueue, true);
}

t_l1a_CtxCell* l1a10_8EvalNCellQueuePrioArray() {
  return Evaluate(L1A_PRIO_NCELL_LAST, 0, s_l1a_PreEmpQueue, false);
}

u8 l1a10_9OrderAllowed(t_l1a_CtxCell* pp_Cell) {
  const u8 a = Order(pp_Cell).activity;
  // L1A_PACT_NONE is the highest known activity; the test keeps the table index below within the
  // rows for known values.
  if (a > L1A_PACT_NONE) {
    Blocking(0x1B0A0900);
    return 0;
  }
  const t_l1a_CtxMainPacket* p = l1a_Packet();
  const u8 vl_Config = p && p->MultiframeConfig ? 1 : 0;
  switch (v_l1a_Mode) {
    case L1A_PI: {
      // The column follows the paging work in packet idle: page mode 2 takes column 2, otherwise
      // the paging action selects it. An action outside the table, or no packet context, leaves
      // column 0.
      u8 c = 0;
      if (p && p->PageMode == 2)
        c = 2;
      else if (p && p->PagingAction < sizeof ar_l1a_PackPagingAction)
        c = ar_l1a_PackPagingAction[p->PagingAction];
      return ar_l1a_PackIdleOrder[a][vl_Config][c];
    }
    case L1A_PF: return ar_l1a_PackFullOrder[a][vl_Config];
    case L1A_PT: return ar_l1a_TransferOrder[a][vl_Config];
    default:
      Blocking(0x1B0A0901);
      return 0;
  }
}

// Needs a near record. The starting times of 60 and 30 are counted down by Ageing, and the agc
// starts without a known gain.
void l1a10_10CellInitialize(t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.FctSeq = l1a11_0NCellSeq;
  n.Time.CmptSleepTime1 = 60;
  n.Time.CmptSleepTime2 = 30;
  n.OrderList.exec_time.tdma_frame = v_l1a_RefTime;
  n.OrderList.Prio = 1;
  n.OrderList.activity = L1A_PACT_SYNC;
  n.OrderList.MsgId = 255;
  n.OrderList.result = L1A_RES_NONE;
  n.Sync.State = 0;
  n.Agc = NO_GAIN;
}

void l1a10_11EMCellInitialize(t_l1a_CtxCell* pp_Cell) {
  l1a10_10CellInitialize(pp_Cell);
  pp_Cell->Near->FctSeq = l1a11_1EMSeq;
  pp_Cell->Near->OrderList.activity = L1A_PACT_EM;
}

void l1a10_12SynchroNextCell() {
  t_l1a_CtxCell* pl_Cell = l1a2_9NextSynchro();
  if (!pl_Cell) return;
  l1a10_10CellInitialize(pl_Cell);
  l1a11_0NCellSeq(nullptr, pl_Cell);
  // When called for a result, the walk over the cells has already ended, so the new cell has to be
  // entered here to compete in this round.
  l1a10_6UpdPrioArray(pl_Cell);
}

t_l1a_CtxCell* l1a10_13EMNextSynchro() {
  void* pl_Env = nullptr;
  auto* pl_Cell = static_cast<t_l1a_CtxCell*>(RtkTopQueueEnv(&s_l1a_EMWaitSyncCellList, &pl_Env));
  if (!pl_Cell || pl_Cell->Near) return nullptr;  // none, or already being synchronised
  // A temporary cell is created only for its near record. The pointer is cleared in it before it
  // is dropped, so that the record stays with the waiting cell.
  t_l1a_CtxCell* pl_Record = l1a_NewCell(pl_Cell->BcchFreq, L1A_EXT_MEAS, true);
  if (!pl_Record) return nullptr;
  pl_Cell->Near = pl_Record->Near;  // the zeroed near record moves over
  pl_Record->Near = nullptr;
  l1a_DropCell(pl_Record);
  if (RtkQueueEnv(&s_l1a_SyncCellList, pl_Cell) != RTK_OK) {
    l1a_ReleaseNear(pl_Cell);
    return nullptr;
  }
  return pl_Cell;
}

// The campaign is represented by a cell of its own in the synchronised list, so it competes for
// the FIFOs by priority like the neighbours. Returns null when memory or the list fails.
t_l1a_CtxCell* l1a10_14CreatePowerCell() {
  t_l1a_CtxCell* pl_Cell = l1a_NewCell(L1A_CAMPAIGN_CELL, L1A_NEAR, true);
  if (!pl_Cell) return nullptr;
  t_l1a_CtxNear& n = *pl_Cell->Near;
  n.FctSeq = l1a12_0PwrCampSeq;
  n.OrderList.activity = L1A_PACT_POWER;
  n.OrderList.result = L1A_RES_NONE;
  n.OrderList.MsgId = 255;
  n.Sync.State = 0;
  if (RtkQueueEnv(&s_l1a_SyncCellList, pl_Cell) != RTK_OK) {
    l1a_DropCell(pl_Cell);
    return nullptr;
  }
  l1a12_0PwrCampSeq(nullptr, pl_Cell);
  return pl_Cell;
}

void l1a10_15StopPlmnPowerReq(t_l1a_CtxCell* pp_Cell) {
  // p_l1a_PowCamp marks a running campaign, so calls without one change nothing.
  if (!p_l1a_PowCamp) return;
  p_l1a_PowCamp = nullptr;
  l1a_Forget(&p_l1a_PhPowerReq);
  // A caller that knows the campaign cell passes it; null has it found by its sequence function.
  t_l1a_CtxCell* pl_Cell = pp_Cell ? pp_Cell : l1a10_16FindCellSeq(l1a12_0PwrCampSeq);
  if (!pl_Cell) return;
  // The priority array and both FIFO users must let go of the cell before it is dropped.
  ForgetCandidate(pl_Cell);
  if (s_l1a_NCellQueue.p_Cell == pl_Cell) s_l1a_NCellQueue.p_Cell = nullptr;
  if (s_l1a_PreEmpQueue.p_Cell == pl_Cell) s_l1a_PreEmpQueue.p_Cell = nullptr;
  l1a_DropCell(pl_Cell);
}

t_l1a_CtxCell* l1a10_16FindCellSeq(t_l1a_FctSeq pp_Fct) {
  t_l1a_CtxCell* pl_Found = nullptr;
  ForEachSync([&](t_l1a_CtxCell* c) {
    if (!pl_Found && c->Near->FctSeq == pp_Fct) pl_Found = c;
  });
  return pl_Found;
}

void l1a10_17StopReadNearBcch() {
  if (t_l1a_CtxCell* pl_Cell = l1a10_16FindCellSeq(l1a11_2HighBCCHSeq)) ToIdleNCell(pl_Cell);
}

void l1a10_18ReschedOutOfDateOrder(t_l1a_CtxCell* pp_Cell) {
  // A FIFO's user is left alone, since its order has already been posted.
  if (!pp_Cell->Near || Order(pp_Cell).activity == L1A_PACT_NONE || IsUser(pp_Cell)) return;
  // With the serving time at 100 the limit is 105: a start at 104 is planned again, one at 106
  // stays.
  if (!Before(Planned(pp_Cell), v_l1a_MinExecTime)) return;
  Replan(pp_Cell);
}

// True means there is no conflict: one order ends, with the 5-frame gap, before the other starts.
// A stop at 200 and a start at 206 fit, as 205 is before 206; a start at 204 does not.
bool l1a10_19OrderConflictHandle(t_l1a_CtxCell* pp_Cell, const t_l1a_NCellQueueUser* pp_User) {
  return Before(Plus5(Order(pp_Cell).stop_time), pp_User->exec_time) || Before(Plus5(pp_User->stop_time), Planned(pp_Cell));
}

void l1a10_22InitMainCellSeq() {
  if (p_l1a_MainCell && p_l1a_MainCell->Near) ToIdleNCell(p_l1a_MainCell);
  if (t_l1a_CtxCell* pl_Cell = l1a10_16FindCellSeq(l1a11_3ServSeq)) {
    ToIdleNCell(pl_Cell);
    pl_Cell->Near->Time.CmptSleepTime2 = 30;
  }
}

// ---- Hand-over between the sequencers ------------------------------------------------------

void l1a10_20InitGprsToGsmMode() {
  // The engineering and campaign work ends first, because the walk below turns whatever is left in
  // the synchronised list into an L1A_NEAR cell of the GSM sequence.
  l1a9_1DeleteSchEm();
  l1a10_15StopPlmnPowerReq(nullptr);
  FreeBoth();
  ForEachSync([](t_l1a_CtxCell* c) {
    t_l1a_CtxNear& n = *c->Near;
    c->CellAction = L1A_NEAR;
    n.FctSeq = l1a4_0SeqNcell;
    n.OrderList.MsgId = 255;
    n.OrderList.result = 0;
    n.Sync.State = 0;
    const u8 a = n.OrderList.activity;
    // Activities beyond the table's last index become L1A_ACT_NONE, and such a cell is not
    // started.
    n.OrderList.activity = a <= L1A_PACT_NONE ? ar_l1a_ConvActGprsToGsm[a] : u8{L1A_ACT_NONE};
    if (n.OrderList.activity != L1A_ACT_NONE) l1a4_0SeqNcell(nullptr, c);
  });
  l1a_ForEachCell(&s_l1a_WaitSyncCellList, [](t_l1a_CtxCell* c) { c->CellAction = L1A_NEAR; });
}

void l1a10_21InitGsmToGprsMode() {
  l1a3_10StopPlmnPowerReq();
  p_l1a_UserOfL1s = nullptr;
  ForEachSync([](t_l1a_CtxCell* c) {
    t_l1a_CtxNear& n = *c->Near;
    c->CellAction = L1A_NEAR;
    n.FctSeq = l1a11_0NCellSeq;
    n.OrderList.MsgId = 255;
    n.OrderList.result = 0;
    const u8 a = n.OrderList.activity;
    // This direction converts by synchronisation state, not by activity, so Sync.State is read
    // here and cleared only afterwards. An activity above L1A_ACT_SENT or a state outside the
    // table leaves the cell idle.
    if (a > L1A_ACT_SENT || n.Sync.State >= sizeof ar_l1a_ConvActGsmToGprs)
      n.OrderList.activity = L1A_PACT_NONE;
    else
      n.OrderList.activity = ar_l1a_ConvActGsmToGprs[n.Sync.State];
    n.Sync.State = 0;
    if (n.OrderList.activity != L1A_PACT_NONE) l1a11_0NCellSeq(nullptr, c);
  });
  l1a_ForEachCell(&s_l1a_WaitSyncCellList, [](t_l1a_CtxCell* c) { c->CellAction = L1A_NEAR; });
}
