// The GSM control sequencer: after every message handled in modes W to D,
// which cell may use the neighbour FIFO next (one at a time), chosen by
// priority and planned start.
#include "din3gd.h"
#include "l1aint.h"
#include "l1t.h"

// Arbitrates once per handled message. l1a3_1GSMCtrl notes the frame limits, empties the priority
// array and lets the message act on the cells of the synchronisation list. Their sequence
// functions plan orders, and l1a3_6UpdPrioArray offers planned cells a slot. l1a3_7EvalPrioArray
// picks one, whose function runs again to post the order; p_l1a_UserOfL1s then holds that cell
// until a report or a mode change frees the FIFO. The slots are plain cell pointers, so a cell
// must not be dropped between being offered and being picked.
t_l1a_CtxCell* p_l1a_UserOfL1s;
// One slot per priority, good for the current round: it is emptied before cells are offered again,
// so no pointer from an earlier message is picked.
t_l1a_CtxCell* p_l1a_PrioArray[L1A_PRIO_SLOTS];
// Earliest frame an order may still be planned for, five after v_l1a_RefTime: with the reference
// at 100, an order for 104 is overdue and one for 105 is not.
u16 v_l1a_MinExecTime;
// The reference frame itself, given to new cells as their planned frame. It lies before
// v_l1a_MinExecTime and so stands for a plan still to be made.
u16 v_l1a_OutOfDateExecTime;
// Set during the walk in NeighbourReport, like the next two pointers. A cell to drop or requeue is
// noted here because that has to wait until the walk is over.
t_l1a_CtxCell* p_l1a_PowerReady;
t_l1a_CtxCell* p_l1a_SyncFailed;
t_l1a_CtxCell* p_l1a_SyncFinished;
// SACCH indications left until the deleted cells age again; at zero the next indication ages them
// at once.
u8 v_l1a_SacchIndCnt;
// Shared by the cells under synchronisation: a found frequency burst sets it, and 4095 means that
// no gain is known.
s16 v_l1a_Agc = 4095;
u8 v_l1a_RandomInit;

namespace {

// CmptSleepTime1 starts at 60, so a cell comes due after 6 measurement indications at 10 each, or
// 20 SACCH indications at 3 each.
enum : u8 { SACCH_ROUND = 10, DELETED_AGEING = 2, IDLE_STEP = 10, SACCH_STEP = 3, SLEEP2_STEP = 3 };
enum : u16 { D_WINDOW = 109 };

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

u16 Planned(const t_l1a_CtxCell* pp_Cell) { return pp_Cell->Near->OrderList.exec_time.tdma_frame; }
u8& Activity(t_l1a_CtxCell* pp_Cell) { return pp_Cell->Near->OrderList.activity; }

// A null report asks the sequence function for its next step, planning or posting according to the
// activity; otherwise it gets the answer to a posted order.
void Run(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  if (pp_Cell->Near && pp_Cell->Near->FctSeq) pp_Cell->Near->FctSeq(pp_Report, pp_Cell);
}

// Cells without a near record are skipped, so the callbacks may use c->Near unchecked.
template <typename F>
void ForEachSync(F pp_Fn) {
  l1a_ForEachCell(&s_l1a_SyncCellList, [&](t_l1a_CtxCell* c) {
    if (c->Near) pp_Fn(c);
  });
}

// A cell not idle whose order should already have been posted: plan again.
void ReplanIfOverdue(t_l1a_CtxCell* pp_Cell) {
  if (Activity(pp_Cell) == L1A_ACT_NONE || !l1a2_27T1LowerT2Mod42432(Planned(pp_Cell), v_l1a_MinExecTime)) return;
  Activity(pp_Cell) = L1A_ACT_REPLAN;
  Run(nullptr, pp_Cell);
}

void ReplanAll(bool vp_ClearCountdowns) {
  // Cleared first, because l1a3_6UpdPrioArray refuses the current user. Its order is no longer
  // waited for; a cell in SENT goes through REPLAN like the planned ones.
  p_l1a_UserOfL1s = nullptr;
  ForEachSync([vp_ClearCountdowns](t_l1a_CtxCell* c) {
    // With both countdowns at zero, the next CountDown outside dedicated mode finds an idle
    // neighbour due and picks RECNF_BCCH, so its system information is read again.
    if (vp_ClearCountdowns) c->Near->Time.CmptSleepTime1 = c->Near->Time.CmptSleepTime2 = 0;
    if (Activity(c) != L1A_ACT_NONE) {
      Activity(c) = L1A_ACT_REPLAN;
      Run(nullptr, c);
    }
    l1a3_6UpdPrioArray(c);
  });
}

void AllSyncToPrio() {
  ForEachSync([](t_l1a_CtxCell* c) { l1a3_6UpdPrioArray(c); });
}

// Takes the first waiting cell into synchronisation.
void TakeNextWaiting() {
  // l1a3_8CellInitialize writes through the near record unchecked, so the cell returned here must
  // own one. The run then turns START into a planned order that can be offered in this round.
  t_l1a_CtxCell* pl_Cell = l1a2_9NextSynchro();
  if (!pl_Cell) return;
  l1a3_8CellInitialize(pl_Cell);
  Run(nullptr, pl_Cell);
  l1a3_6UpdPrioArray(pl_Cell);
}

// A cell stays on the waiting list while it synchronises, until l1a3_2CtrlSync or a failure takes
// it off. If the first one has a near record it is still in work, and callers that ask here start
// no other.
bool FirstWaitingIsNew() {
  void* pl_Env = nullptr;
  auto* pl_Cell = static_cast<t_l1a_CtxCell*>(RtkTopQueueEnv(&s_l1a_WaitSyncCellList, &pl_Env));
  return pl_Cell && !pl_Cell->Near;
}

void CountDown(u8 vp_Step) {
  ForEachSync([vp_Step](t_l1a_CtxCell* c) {
    t_l1a_CtxTime& t = c->Near->Time;
    if (c != p_l1a_MainCell) {
      // Runs on below zero while the cell is busy or gets no frame; l1a4_6SchReCnfOrder raises the
      // priority from that backlog.
      t.CmptSleepTime1 = static_cast<s16>(t.CmptSleepTime1 - vp_Step);
      if (t.CmptSleepTime1 <= 0 && Activity(c) == L1A_ACT_NONE) {
        // A re-confirmation started here costs 3 of the 30, so the tenth reaches 0 and also reads
        // the BCCH, unless the mode is D.
        t.CmptSleepTime2 = static_cast<s16>(t.CmptSleepTime2 - SLEEP2_STEP);
        if (t.CmptSleepTime2 <= 0 && v_l1a_Mode != L1A_D)
          Activity(c) = L1A_ACT_RECNF_BCCH;
        else
          Activity(c) = L1A_ACT_RECNF;
        Run(nullptr, c);
      }
    }
    l1a3_6UpdPrioArray(c);
  });
}

// Cells deleted in dedicated mode age by SACCH rounds.
void AgeDeleted() {
  // With 2 taken off per round of ten indications, a cell deleted at 60 lasts 30 rounds.
  if (v_l1a_SacchIndCnt != 0 && --v_l1a_SacchIndCnt != 0) return;
  v_l1a_SacchIndCnt = SACCH_ROUND;
  l1a_ForEachCell(&s_l1a_DeletedCellList, [](t_l1a_CtxCell* c) {
    if (c->Near) c->Near->Time.CmptSleepTime1 = static_cast<s16>(c->Near->Time.CmptSleepTime1 - DELETED_AGEING);
    if (!c->Near || c->Near->Time.CmptSleepTime1 <= 0) l1a_DropCell(c);
  });
}

bool IsNeighbourReport(t_l1s_Msg* pp_Report) {
  switch (pp_Report->s_Header.s_FsmHeader.v_OperationType) {
    case MP_freq_est_cnf: case MP_power_cnf: case MP_rx_BCCH_cnf: case MP_rx_FCH_cnf: case MP_rx_SCH_cnf:
      return true;
    case MP_error_ind: {
      // Codes 1, 7 to 11 and 13 upwards answer neighbour orders; others, such as 2 or 12, make
      // l1a3_1GSMCtrl stop without posting.
      const u16 e = pp_Report->error_ind.error;
      return e == 1 || (e >= 7 && e <= 11) || e >= 13;
    }
    default:
      return false;
  }
}

void NeighbourReport(t_l1s_Msg* pp_Report) {
  p_l1a_PowerReady = p_l1a_SyncFailed = p_l1a_SyncFinished = nullptr;
  ForEachSync([pp_Report](t_l1a_CtxCell* c) {
    t_l1a_Order& o = c->Near->OrderList;
    // An id of 255 means that no order is out. Otherwise the report has to carry the id stored at
    // posting.
    if (c == p_l1a_UserOfL1s && o.MsgId != 255) {
      if (pp_Report->s_Header.v_message_id != o.MsgId) Blocking(0x1B030100);
      // Freed before the run, or the cell's follow-up order would be refused as the current user's
      // and miss this round.
      p_l1a_UserOfL1s = nullptr;
      Run(pp_Report, c);
      if (o.activity == L1A_ACT_SYNC_DONE) {
        p_l1a_SyncFinished = c;
        l1a3_2CtrlSync(c);
      } else if (o.activity == L1A_ACT_SYNC_FAILED) {
        p_l1a_SyncFailed = c;
        return;  // its near record goes after the walk
      }
    } else {
      // This user has no order out, so there is no answer to hand over: the FIFO is freed and the
      // cell treated like the others.
      if (c == p_l1a_UserOfL1s) p_l1a_UserOfL1s = nullptr;
      ReplanIfOverdue(c);
    }
    // A finished campaign cell is kept out of the array, so no slot points to it when it is
    // dropped after the walk.
    if (o.activity == L1A_ACT_POWER_DONE)
      p_l1a_PowerReady = c;
    else
      l1a3_6UpdPrioArray(c);
  });
  if (p_l1a_PowerReady) l1a_DropCell(p_l1a_PowerReady);
  // The failed cell gives up its near record and waits for another try from the start. It is
  // deleted from the waiting list before being queued, since it may still be there and would be
  // listed twice.
  if (t_l1a_CtxCell* pl_Failed = p_l1a_SyncFailed) {
    l1a_ReleaseNear(pl_Failed);
    RtkDeleteQueueEnv(&s_l1a_SyncCellList, pl_Failed);
    RtkDeleteQueueEnv(&s_l1a_WaitSyncCellList, pl_Failed);
    if (RtkQueueEnv(&s_l1a_WaitSyncCellList, pl_Failed) != RTK_OK) l1a_DropCell(pl_Failed);
  }
  if ((p_l1a_SyncFinished || p_l1a_SyncFailed) && FirstWaitingIsNew()) TakeNextWaiting();
  p_l1a_UserOfL1s = nullptr;
}

// The campaign cell and its campaign, the kept request left alone.
void DropPowerCell() {
  p_l1a_PowCamp = nullptr;
  // The campaign cell is recognised by its sequence function, so no separate pointer has to be
  // kept for it.
  l1a_ForEachCell(&s_l1a_SyncCellList, [](t_l1a_CtxCell* c) {
    if (c->Near && c->Near->FctSeq == l1a5_0SeqPower) l1a_DropCell(c);
  });
}

void NullCnf() {
  // Has to come first: it forgets p_l1a_PhPowerReq, which the kept request below then fills.
  l1a3_10StopPlmnPowerReq();
  p_l1a_UserOfL1s = nullptr;
  Msg_t* pl_Kept = p_l1a_RRMessage;
  if (!pl_Kept) return;
  switch (pl_Kept->Header.v_OperationType) {
    case PH_POWER_REQ:
      l1a_Keep(&p_l1a_PhPowerReq, pl_Kept);  // the campaign's own reference
      l1a_Forget(&p_l1a_RRMessage);
      if (t_l1a_CtxCell* pl_Cell = l1a3_9CreatePowerCell()) l1a3_6UpdPrioArray(pl_Cell);
      break;
    case PH_IS_BCCH_REQ:
      l1a_Forget(&p_l1a_RRMessage);
      TakeNextWaiting();
      break;
    default:
      Blocking(0x1B030101);
      break;
  }
}

}  // namespace

// Returns null when no cell or list entry can be had. l1a3_8CellInitialize installs the neighbour
// sequence, so FctSeq is overwritten after it; the direct call then plans the first order.
t_l1a_CtxCell* l1a3_9CreatePowerCell() {
  t_l1a_CtxCell* pl_Cell = l1a_NewCell(L1A_CAMPAIGN_CELL, L1A_NEAR, true);
  if (!pl_Cell) return nullptr;
  l1a3_8CellInitialize(pl_Cell);
  pl_Cell->Near->FctSeq = l1a5_0SeqPower;
  if (RtkQueueEnv(&s_l1a_SyncCellList, pl_Cell) != RTK_OK) {
    l1a_DropCell(pl_Cell);
    return nullptr;
  }
  l1a5_0SeqPower(nullptr, pl_Cell);
  return pl_Cell;
}

// Unlike DropPowerCell this also forgets the request, so it must not be called once a new request
// is stored there.
void l1a3_10StopPlmnPowerReq() {
  if (!p_l1a_PowCamp) return;
  l1a_Forget(&p_l1a_PhPowerReq);
  DropPowerCell();
}

void l1a3_5InitPrioArray() {
  for (t_l1a_CtxCell*& pl_Slot : p_l1a_PrioArray) pl_Slot = nullptr;
}

// A refused cell keeps its activity and plan, so a later round can offer it again.
void l1a3_6UpdPrioArray(t_l1a_CtxCell* pp_Cell) {
  if (!pp_Cell || !pp_Cell->Near) return;
  const t_l1a_Order& o = pp_Cell->Near->OrderList;
  if (o.activity == L1A_ACT_NONE || pp_Cell == p_l1a_UserOfL1s || v_l1a_WaitMsg != 0 || v_l1a_Mode == L1A_F) return;
  if (v_l1a_Mode == L1A_I && p_l1a_MainCtx && (p_l1a_MainCtx->PagingMode == 2 || p_l1a_MainCtx->PagingMode == 4))
    return;
  // In dedicated mode an order has to start within 109 frames: with the reference at 1000, frame
  // 1109 passes and 1110 waits. The signed cast makes a frame just behind the reference count as
  // negative.
  if (v_l1a_Mode == L1A_D &&
      static_cast<s16>(l1a2_25T1MinusT2Mod42432(o.exec_time.tdma_frame, v_l1a_RefTime)) > static_cast<s16>(D_WINDOW))
    return;
  if (o.Prio > L1A_PRIO_MAX) return Blocking(0x1B030600);
  t_l1a_CtxCell*& pl_Slot = p_l1a_PrioArray[o.Prio];
  // The earlier start wins the slot; on equal frames the cell offered first keeps it.
  if (!pl_Slot || l1a2_27T1LowerT2Mod42432(o.exec_time.tdma_frame, Planned(pl_Slot))) pl_Slot = pp_Cell;
}

// Starts from the highest priority and lets a lower one go ahead if it fits in front. With the
// candidate planned at 200, a lower cell stopping at 194 gives 199 and takes over; one stopping at
// 195 gives 200 and does not. Lower slots must then fit before the new candidate.
t_l1a_CtxCell* l1a3_7EvalPrioArray() {
  t_l1a_CtxCell* pl_Candidate = nullptr;
  for (s32 p = L1A_PRIO_MAX; p >= 0; --p) {
    t_l1a_CtxCell* pl_Cell = p_l1a_PrioArray[p];
    if (!pl_Cell) continue;
    if (!pl_Candidate) {
      pl_Candidate = pl_Cell;
      continue;
    }
    const u16 vl_End = l1a2_26T1PlusT2Mod42432(pl_Cell->Near->OrderList.stop_time, 5);
    if (l1a2_27T1LowerT2Mod42432(vl_End, Planned(pl_Candidate))) pl_Candidate = pl_Cell;
  }
  return pl_Candidate;
}

// The near record must exist. START makes the first run plan a frequency burst search, unless the
// caller installs another sequence function.
void l1a3_8CellInitialize(t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.Time.CmptSleepTime1 = 60;
  n.Time.CmptSleepTime2 = 30;
  n.OrderList.Prio = 1;
  n.FctSeq = l1a4_0SeqNcell;
  n.Sync.State = L1A_SYNC_FCH;
  n.OrderList.MsgId = 255;
  n.OrderList.exec_time.tdma_frame = v_l1a_OutOfDateExecTime;
  n.OrderList.activity = L1A_ACT_START;
}

// Leaves the main cell idle so that ReplanAll does not replan it; it therefore has to run before
// that call.
void l1a3_11InitMainCellSeq() {
  if (!p_l1a_MainCell || !p_l1a_MainCell->Near) return;
  p_l1a_MainCell->Near->OrderList.activity = L1A_ACT_NONE;
  p_l1a_MainCell->Near->OrderList.MsgId = 255;
}

// A synchronised neighbour goes on to read its BCCH. The main cell becomes the serving cell, or
// starts over from the frequency burst while v_l1a_WaitMsg is set.
void l1a3_2CtrlSync(t_l1a_CtxCell* pp_Cell) {
  RtkDeleteQueueEnv(&s_l1a_WaitSyncCellList, pp_Cell);
  t_l1a_CtxNear& n = *pp_Cell->Near;
  if (pp_Cell != p_l1a_MainCell) {
    n.OrderList.activity = L1A_ACT_READ_BCCH;
    l1a4_0SeqNcell(nullptr, pp_Cell);
    return;
  }
  if (v_l1a_WaitMsg != 0) {
    n.Sync.State = L1A_SYNC_FCH;
    n.OrderList.activity = L1A_ACT_START;
    l1a4_0SeqNcell(nullptr, pp_Cell);
    return;
  }
  n.OrderList.activity = L1A_ACT_NONE;
  // The future serving cell: idle on it at once, every CCCH block and the
  // system information read, until RR camps with the cell's own paging
  // parameters (PH_IDLE_REQ, a second idle start).
  t_l1a_CtxMain* c = p_l1a_MainCtx;
  if (!c) return;
  c->BsPaMfrms = 0;
  // The low three bits of the BSIC are the base station colour code, which GSM uses as training
  // sequence on the common channels.
  c->Tsc = n.BSIC & 7;
  c->SysinfoToDecode = 0x9F;
  t_exec_time sl_Exec = {v_l1a_RefTime, static_cast<u16>(n.Time.Qb)};
  // Kept in 32 bits because the sum can pass the modulus: taking L1_FN_MOD as 42432, 42000 + 1000
  // = 43000 gives frame 568 and carries 1 into the upper part.
  const u32 vl_Frame = u32{v_l1a_RefTime} + n.Time.fn_mod42432;
  t_gsm_time sl_Gsm = {static_cast<u16>(vl_Frame % L1_FN_MOD),
                       static_cast<u16>((n.Time.fn_div42432 + vl_Frame / L1_FN_MOD) % L1_FN_DIV)};
  l1a1_24CreateModeIdleReq(&sl_Exec, &sl_Gsm, v_l1a_Agc, true);
}

void l1a3_1GSMCtrl(Msg_t* pp_Msg) {
  v_l1a_MinExecTime = static_cast<u16>((v_l1a_RefTime + 5u) % L1_FN_MOD);
  v_l1a_OutOfDateExecTime = v_l1a_RefTime;
  const t_OperationType vl_Op = pp_Msg->Header.v_OperationType;
  if (vl_Op == PH_MULTI_CTX_REQ) {
    if (!FirstWaitingIsNew()) return;
    l1a3_5InitPrioArray();
    TakeNextWaiting();
    AllSyncToPrio();
  } else if (vl_Op == PH_POWER_REQ) {
    // A request that does not keep synchronisation is left alone here; NullCnf starts the one kept
    // in p_l1a_RRMessage once null mode is confirmed.
    if (!pp_Msg->Body.Ph_PowerReq.KeepSynchro || p_l1a_PhPowerReq != pp_Msg) return;
    l1a3_5InitPrioArray();
    DropPowerCell();  // a campaign already running gives way to this one
    l1a3_9CreatePowerCell();
    AllSyncToPrio();
  } else if (!l1s_IsMp(vl_Op)) {
    return;
  } else {
    auto* pl_Report = reinterpret_cast<t_l1s_Msg*>(pp_Msg);
    l1a3_5InitPrioArray();
    switch (vl_Op) {
      case MP_mode_SDCCH_cnf: case MP_mode_TCH_cnf:
        l1a3_11InitMainCellSeq();
        ReplanAll(false);
        break;
      case MP_mode_CCCH_cnf: case MP_mode_idle_cnf:
        l1a3_10StopPlmnPowerReq();
        l1a3_11InitMainCellSeq();
        ReplanAll(vl_Op == MP_mode_idle_cnf && v_l1a_OldMode == L1A_D);
        break;
      case MP_CBCH_read_cnf:
        ReplanAll(false);
        break;
      case MP_mode_null_cnf:
        NullCnf();
        break;
      case MP_CBCH_skip_stop_cnf: case MP_stop_rach_cnf: case MP_chan_mode_cnf: case MP_ciphering_cnf:
      case MP_freq_redef_cnf: case MP_HO_end_cnf: case MP_mod_sysinfo_cnf: case MP_new_BA_cnf:
      case MP_sysinfo_dec_cnf: case MP_test_cnf:
        ForEachSync([](t_l1a_CtxCell* c) {
          // While an order is out its cell is SENT, with a frame that soon looks overdue.
          // Replanning it would lose track of the order, so this waits until the FIFO is free.
          if (!p_l1a_UserOfL1s) ReplanIfOverdue(c);
          l1a3_6UpdPrioArray(c);
        });
        break;
      case MP_rx_SACCH_ind:
        AgeDeleted();
        CountDown(SACCH_STEP);
        break;
      case MP_meas_ind:
        CountDown(IDLE_STEP);
        break;
      default:
        if (IsNeighbourReport(pl_Report)) {
          NeighbourReport(pl_Report);
        } else if (vl_Op == MP_error_ind) {
          return;  // a serving-cell failure: nothing new now
        }
        break;
    }
  }
  // The cells planned meanwhile keep their activity and wait until the FIFO is free.
  if (p_l1a_UserOfL1s) return;
  t_l1a_CtxCell* pl_Cell = l1a3_7EvalPrioArray();
  if (!pl_Cell) return;
  Run(nullptr, pl_Cell);
  p_l1a_UserOfL1s = pl_Cell;
}
