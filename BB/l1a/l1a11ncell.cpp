// The cell sequencers of the packet modes: neighbour synchronisation (gain
// search, frequency-burst windows, synchronisation burst), BSIC
// re-confirmation and BCCH reading of near, extended-measurement,
// high-priority and serving cells, through the mode tables of l1a11tab.cpp.
#include <cstring>

#include "din3gd.h"
#include "l1a11ncell.h"
#include "l1t.h"

namespace {

// NO_GAIN lies outside GAIN_MIN to GAIN_MAX, so a clamped gain can never be mistaken for "none
// known".
constexpr s16 NO_GAIN = 4095, GAIN_MIN = -220, GAIN_MAX = 100;
enum : u8 {
  // The states from ST_FCH_FIRST to ST_FCH_LAST count the frequency-burst windows of the 52 case:
  // 2 to 12 gives eleven windows before the search is given up. They must stay consecutive,
  // because the state is simply incremented.
  ST_START = 0, ST_AGC = 1, ST_FCH_FIRST = 2, ST_FCH_LAST = 12, ST_SCH = 13, ST_BCCH = 14, ST_REPLAN = 15,
};
// MAP_EXT and MAP_NORMAL share no bit, so masking a block map with both splits it cleanly. For
// example 0x050 gives 0x040 and 0x010.
enum : u16 { MAP_NEAR = 0xF0, MAP_HIGH = 0x12, MAP_EXT = 0x4C0, MAP_NORMAL = 0x33F, FCH_REPEAT_51 = 0x800C };
enum : s16 { SLEEP1 = 60, SLEEP2 = 30, RECNF_OVERDUE = -24 };

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

// Requires a cell whose Near is set. The cell sequencers test this on entry; the actions, planners
// and senders below them rely on it.
t_l1a_Order& Order(t_l1a_CtxCell* pp_Cell) { return pp_Cell->Near->OrderList; }
s16 Clamp(s16 v) { return v < GAIN_MIN ? GAIN_MIN : v > GAIN_MAX ? GAIN_MAX : v; }
t_OperationType Op(const t_l1s_Msg* pp_Report) { return pp_Report->s_Header.s_FsmHeader.v_OperationType; }

// Row and column of the mode tables; false outside the packet modes.
bool Slot(u8* pp_Row, u8* pp_Col) {
  // On false the row and column are left untouched. The row is the distance of the mode from
  // L1A_PI, so the modes up to L1A_PT must stay consecutive and match the three rows of the
  // tables.
  if (v_l1a_Mode < L1A_PI || v_l1a_Mode > L1A_PT) return false;
  // Without a packet context the column falls back to 0, the same as for a MultiframeConfig of 0.
  const t_l1a_CtxMainPacket* p = l1a_Packet();
  *pp_Row = static_cast<u8>(v_l1a_Mode - L1A_PI);
  *pp_Col = p && p->MultiframeConfig ? 1 : 0;
  return true;
}
// Returns null outside the packet modes as well as for an empty table entry, so callers need one
// test for both cases.
template <typename F>
F Pick(F const (&pp_Table)[3][2]) {
  u8 r = 0, c = 0;
  return Slot(&r, &c) ? pp_Table[r][c] : nullptr;
}
// The three Seq functions look up the action at each call, so a change of mode or multiframe
// between two calls takes effect at once. With no action the call ends in l1a11_30NoActivity.
u8 SeqSynchro(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  const t_l1a_ActFct f = Pick(a_l1a_SeqSynchro);
  return (f ? f : l1a11_30NoActivity)(pp_Report, pp_Cell);
}
u8 SeqBsic(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  const t_l1a_ActFct f = Pick(a_l1a_SeqBsic);
  return (f ? f : l1a11_30NoActivity)(pp_Report, pp_Cell);
}
u8 SeqBcch(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  const t_l1a_ActFct f = Pick(a_l1a_SeqBcch);
  return (f ? f : l1a11_30NoActivity)(pp_Report, pp_Cell);
}

// Planning of an order: priority, execution time from the scheduler, end.
void Plan(t_l1a_CtxCell* pp_Cell, u8 vp_Action, t_exec_time sp_Ref, u8 vp_Prio, u16 vp_Duration) {
  t_l1a_Order& o = Order(pp_Cell);
  o.Prio = vp_Prio;
  // sp_Ref is passed by value, so the reference survives although the scheduler writes into the
  // order's own exec_time. The shorter overload below depends on this, since it passes that very
  // field as reference.
  l1a13_0Schedule(&o.exec_time, vp_Action, pp_Cell, sp_Ref);
  // The end has to wrap with the frame counter: 17 frames from L1_FN_MOD - 5 end at frame 12. The
  // sum is formed in 32 bits before the modulo.
  o.stop_time = static_cast<u16>((o.exec_time.tdma_frame + u32{vp_Duration}) % L1_FN_MOD);
}
void Plan(t_l1a_CtxCell* pp_Cell, u8 vp_Action, u8 vp_Prio, u16 vp_Duration) {
  Plan(pp_Cell, vp_Action, Order(pp_Cell).exec_time, vp_Prio, vp_Duration);
}

// Hands the order to the FIFO and records what identifies its confirmation. vp_NbCnf counts the
// confirmations expected beyond the first, and MsgId replaces the 255 that the actions store while
// no order is out.
void Post(t_l1a_CtxCell* pp_Cell, t_req* pp_Order, u8 vp_NbCnf) {
  t_l1a_Order& o = Order(pp_Cell);
  o.NbCnfMsg = vp_NbCnf;
  l1a2_16FifoSend(pp_Order);
  o.MsgId = pp_Order->s_Header.v_message_id;
}

// A decoded synchronisation burst: timing and the re-confirmation count.
void SchTiming(const t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  l1a6_4CalcOffset(&pp_Report->SCH_cnf, &n.Time);
  // Restarts the re-confirmation count at 60. It has to fall by 84, to -24, before
  // l1a11_24CreateBsicOrder raises the priority.
  n.Time.CmptSleepTime1 = SLEEP1;
}
u8 SchDecoded(const t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  SchTiming(pp_Report, pp_Cell);
  // The BSIC is stored before the indication is sent, because the sender receives only the cell.
  pp_Cell->Near->BSIC = pp_Report->SCH_cnf.data.bsic;
  l1a4_11SendBsicInd(pp_Cell, 0);
  return L1A_ACTR_DONE;
}
u8 FchFound(const t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.Time.Qb = static_cast<s16>(pp_Report->FCH_cnf.exec_time.qb);
  // A report without a gain keeps the one already held. A reported -300 is stored as -220.
  if (pp_Report->FCH_cnf.power != NO_GAIN) n.Agc = Clamp(pp_Report->FCH_cnf.power);
  return L1A_ACTR_GOING;
}
u8 SyncFailed(t_l1a_CtxCell* pp_Cell) {
  l1a4_10SendSyncErrorInd(pp_Cell);
  return L1A_ACTR_FAILED;
}
// Both errors lead to a new plan of the order instead of a failure indication.
bool Late(u16 vp_Error) { return vp_Error == L1_ERR_LATE || vp_Error == L1_ERR_NOT_EXECUTED; }

// An unexpected error or report: re-planned as a late order would be.
u8 Unexpected(u32 vp_Code) {
  Blocking(vp_Code);
  return L1A_ACTR_REPLANNED;
}

// Prepares the read but plans nothing: the caller runs SeqBcch with a null report next, and learns
// from its result whether the mode can read the BCCH.
void StartBcch(t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.SIToDecode.CurSysInfoMap = MAP_NEAR;
  n.OrderList.activity = L1A_PACT_BCCH;
}
void StartHighBcch(t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.SIToDecode.CurSysInfoMap = n.SIToDecode.SysInfoMap = MAP_HIGH;
  // The activity must be set before the action runs, because l1a11_28CreateBcchOrder52 derives
  // action and priority from it. The action finds state ST_START, left by the finished
  // synchronisation or re-confirmation, and therefore plans the first block.
  n.OrderList.activity = L1A_PACT_HIGH_BCCH;
  l1a11_8ActHighPrioBcch(nullptr, pp_Cell);
}

// One bit in each half is enough: 0x050 asks for two blocks, 0x0C0 and 0x030 for one each.
bool TwoBlocks(u16 s) { return (s & MAP_EXT) && (s & MAP_NORMAL); }
// The block map wants more of a near cell's system information.
bool MoreWanted(u16 m) { return (m & 0x10) && (m & 0x60) && (m & 0xA0); }

}  // namespace

// ---- Cell sequencers ---------------------------------------------------------------

void l1a11_0NCellSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  // A cell without neighbour context is ignored and its result is not touched. Otherwise one call
  // runs one step of the current activity, then maps the step's result to a FIFO result and, where
  // the activity has ended, to the next activity. A null report means plan or send; a report is
  // the confirmation of the order sent.
  if (!pp_Cell || !pp_Cell->Near) return;
  t_l1a_CtxNear& n = *pp_Cell->Near;
  t_l1a_Order& o = n.OrderList;
  switch (o.activity) {
    case L1A_PACT_SYNC: {
      const u8 r = SeqSynchro(pp_Report, pp_Cell);
      switch (r) {
        // The activity stays L1A_PACT_SYNC, so the next call continues in the state the action
        // left behind.
        case 0: case 2: case 4: case 5: o.result = L1A_RES_NONE; break;
        case 1:
          o.result = L1A_RES_SYNC_DONE;
          if (pp_Cell->CellAction == L1A_NEAR) {
            StartBcch(pp_Cell);
            // The null report makes the action plan the first block right away. If the current
            // mode offers no BCCH reading, the cell goes idle instead of waiting with an order
            // that was never planned.
            if (SeqBcch(nullptr, pp_Cell) == L1A_ACTR_NOTHING) {
              o.activity = L1A_PACT_NONE;
              n.Time.CmptSleepTime2 = 0;
            }
          } else if (pp_Cell->CellAction == L1A_NEAR_SYSINFO) {
            StartHighBcch(pp_Cell);
          } else {
            o.activity = L1A_PACT_NONE;
          }
          break;
        case 3:
          o.result = L1A_RES_SYNC_FAILED;
          o.activity = L1A_PACT_NONE;
          break;
        default: Blocking(0x1B0B0000); break;
      }
      break;
    }
    case L1A_PACT_BCCH: {
      const u8 r = SeqBcch(pp_Report, pp_Cell);
      switch (r) {
        case 0: case 4: o.result = L1A_RES_NONE; break;
        case 1:
          o.result = L1A_RES_NONE;
          o.activity = L1A_PACT_NONE;
          break;
        // A second confirmation of the same order is still to come, so the cell must keep the
        // FIFO.
        case 2: o.result = L1A_RES_KEEP; break;
        case 3:
          o.result = L1A_RES_NONE;
          // After a failed read the BSIC is checked first. The activity L1A_PACT_RECNF_BCCH
          // remembers that reading has to resume afterwards, and the null report plans the
          // synchronisation burst.
          o.activity = L1A_PACT_RECNF_BCCH;
          SeqBsic(nullptr, pp_Cell);
          break;
        case 5:
          o.activity = L1A_PACT_NONE;
          o.result = L1A_RES_NONE;
          n.Time.CmptSleepTime2 = 0;
          break;
        default: Blocking(0x1B0B0001); break;
      }
      break;
    }
    case L1A_PACT_RECNF: case L1A_PACT_RECNF_BCCH: {
      // Saved before the action runs, because it decides below whether a read follows the
      // re-confirmation.
      const u8 vl_Activity = o.activity;
      const u8 r = SeqBsic(pp_Report, pp_Cell);
      switch (r) {
        // Result 3 is no end here: l1a11_7ActBsic has already planned another attempt, so the
        // activity goes on.
        case 0: case 3: case 4: o.result = L1A_RES_NONE; break;
        case 5:
          o.activity = L1A_PACT_NONE;
          o.result = L1A_RES_NONE;
          break;
        case 1: case 2: {
          o.result = L1A_RES_NONE;
          // Reading follows if it was interrupted by the re-confirmation, or if result 2 reports a
          // changed BSIC. In the latter case even a plain L1A_PACT_RECNF leads to a new read,
          // since the stored information belonged to the old BSIC.
          const bool vl_Read = r == 2 || vl_Activity == L1A_PACT_RECNF_BCCH;
          if (vl_Read && pp_Cell->CellAction == L1A_NEAR) {
            StartBcch(pp_Cell);
            if (SeqBcch(nullptr, pp_Cell) == L1A_ACTR_NOTHING) {
              n.Time.CmptSleepTime2 = SLEEP2;
              o.activity = L1A_PACT_NONE;
            }
          } else if (vl_Read && pp_Cell->CellAction == L1A_NEAR_SYSINFO) {
            StartHighBcch(pp_Cell);
          } else {
            o.activity = L1A_PACT_NONE;
          }
          break;
        }
        default: Blocking(0x1B0B0002); break;
      }
      break;
    }
    case L1A_PACT_HIGH_BCCH: {
      const u8 r = l1a11_8ActHighPrioBcch(pp_Report, pp_Cell);
      switch (r) {
        case 0: case 3: case 4: o.result = L1A_RES_NONE; break;
        case 1:
          // Reading that follows a synchronisation ends with L1A_RES_NONE; the same action run
          // through l1a11_2HighBCCHSeq ends with L1A_RES_HIGH_DONE.
          o.result = L1A_RES_NONE;
          o.activity = L1A_PACT_NONE;
          break;
        case 2: o.result = L1A_RES_KEEP; break;
        default: Blocking(0x1B0B0001); break;
      }
      break;
    }
    default: Blocking(0x1B0B0003); break;
  }
}

void l1a11_1EMSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  if (!pp_Cell || !pp_Cell->Near) return;
  t_l1a_Order& o = Order(pp_Cell);
  if (o.activity != L1A_PACT_EM) return Blocking(0x1B0B0101);
  // Uses the same synchronisation actions as a near cell, but stops after the synchronisation
  // burst: success is reported as L1A_RES_EM_DONE and no BCCH read is chained.
  switch (SeqSynchro(pp_Report, pp_Cell)) {
    case 0: case 2: case 4: o.result = L1A_RES_NONE; break;
    case 1:
      o.result = L1A_RES_EM_DONE;
      o.activity = L1A_PACT_NONE;
      break;
    case 3:
      o.result = L1A_RES_EM_FAILED;
      o.activity = L1A_PACT_NONE;
      break;
    default: Blocking(0x1B0B0100); break;
  }
}

void l1a11_2HighBCCHSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  if (!pp_Cell || !pp_Cell->Near) return;
  t_l1a_Order& o = Order(pp_Cell);
  if (o.activity != L1A_PACT_HIGH_BCCH) return Blocking(0x1B0B0201);
  switch (l1a11_8ActHighPrioBcch(pp_Report, pp_Cell)) {
    case 0: case 3: case 4: o.result = L1A_RES_NONE; break;
    case 1:
      // The activity ends only once the whole block map has been read. A failed block (3) keeps it
      // alive, because the action has already planned that block again.
      o.result = L1A_RES_HIGH_DONE;
      o.activity = L1A_PACT_NONE;
      break;
    case 2: o.result = L1A_RES_KEEP; break;
    default: Blocking(0x1B0B0200); break;
  }
}

void l1a11_3ServSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  if (!pp_Cell || !pp_Cell->Near) return;
  t_l1a_Order& o = Order(pp_Cell);
  if (o.activity != L1A_PACT_SERV_BCCH) return Blocking(0x1B0B0301);
  switch (SeqBcch(pp_Report, pp_Cell)) {
    case 0: case 4: case 5: o.result = L1A_RES_NONE; break;
    case 1:
      o.result = L1A_RES_NONE;
      o.activity = L1A_PACT_NONE;
      break;
    case 3:
      o.result = L1A_RES_NONE;
      // The failed action went back to its start state without planning, so this extra call with a
      // null report plans the retry. A serving cell goes through no BSIC check, unlike a near
      // cell.
      SeqBcch(nullptr, pp_Cell);
      break;
    default: Blocking(0x1B0B0300); break;
  }
}

// ---- Actions -------------------------------------------------------------------------

u8 l1a11_4ActSync51(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  // Each order takes three calls: one plans it, one with a null report sends it, and one with a
  // report evaluates it and plans what follows. Evaluation never sends, so the sequencer can weigh
  // the new priority and time first.
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.OrderList.MsgId = 255;
  switch (n.Sync.State) {
    case ST_START: case ST_REPLAN:
      // A report is acceptable in ST_REPLAN but not in ST_START, where no order can be out.
      if (pp_Report && n.Sync.State == ST_START) Blocking(0x1B0B0400);
      n.Agc = NO_GAIN;
      l1a11_19CreateFchOrder51(pp_Cell);
      n.Sync.State = ST_FCH_FIRST;
      return 0;
    case ST_FCH_FIRST: {
      if (!pp_Report) {
        l1a11_22SendFchOrder(pp_Cell, FCH_REPEAT_51);
        return 0;
      }
      const u8 r = l1a11_11FchCnf51(pp_Report, pp_Cell);
      if (r == 0) {
        // The synchronisation burst is scheduled from the time at which the frequency burst was
        // found, not from the start of the search order.
        l1a11_23CreateSchOrder(pp_Report->FCH_cnf.exec_time, pp_Cell);
        n.Sync.State = ST_SCH;
      } else if (r == 1 || r == 3) {
        n.Sync.State = ST_START;
      } else if (r == 4) {
        l1a11_19CreateFchOrder51(pp_Cell);
      }
      return r;
    }
    case ST_SCH: {
      if (!pp_Report) {
        l1a11_25SendSchOrder(pp_Cell, 2);
        return 0;
      }
      const u8 r = l1a11_13SchCnf(pp_Report, pp_Cell);
      if (r == 1 || r == 3) {
        n.Sync.State = ST_START;
      } else if (r == 4) {
        // A late synchronisation burst sends the search back to the frequency burst, as the time
        // reference taken from it is no longer usable.
        l1a11_19CreateFchOrder51(pp_Cell);
        n.Sync.State = ST_FCH_FIRST;
      }
      return r;
    }
    default:
      Blocking(0x1B0B0401);
      return 0;
  }
}

u8 l1a11_5ActSync52(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.OrderList.MsgId = 255;
  // A reference to the stored state, not a copy: l1a11_12FchCnf52 reads the same field to
  // recognise the last window.
  u8& st = n.Sync.State;
  if (st == ST_START || st == ST_REPLAN) {
    // Only a fresh start drops the gain. A re-planned search keeps a gain already measured and
    // goes straight to the frequency-burst windows.
    if (st == ST_START) {
      if (pp_Report) Blocking(0x1B0B0500);
      n.Agc = NO_GAIN;
    }
    // The gain measurement is skipped in L1A_PT, where the first window is opened even with
    // NO_GAIN.
    if (v_l1a_Mode != L1A_PT && n.Agc == NO_GAIN) {
      l1a11_17CreateAgcOrder(pp_Cell);
      st = ST_AGC;
    } else {
      l1a11_20CreateFchOrder52(pp_Cell);
      st = ST_FCH_FIRST;
    }
    return 0;
  }
  if (st == ST_AGC) {
    if (!pp_Report) {
      l1a11_18SendAgcOrder(pp_Cell);
      return 0;
    }
    const u8 r = l1a11_10AgcCnf(pp_Report, pp_Cell);
    if (r == 0) {
      l1a11_20CreateFchOrder52(pp_Cell);
      st = ST_FCH_FIRST;
    } else if (r == 3) {
      st = ST_START;
    } else if (r == 4) {
      l1a11_17CreateAgcOrder(pp_Cell);
    }
    return r;
  }
  if (st >= ST_FCH_FIRST && st <= ST_FCH_LAST) {
    if (!pp_Report) {
      l1a11_22SendFchOrder(pp_Cell, 1);
      return 0;
    }
    const u8 r = l1a11_12FchCnf52(pp_Report, pp_Cell);
    if (r == 0) {
      l1a11_23CreateSchOrder(pp_Report->FCH_cnf.exec_time, pp_Cell);
      st = ST_SCH;
    } else if (r == 2) {
      l1a11_21CreateNextFchOrder52(pp_Cell);
      ++st;
    } else if (r == 3) {
      st = ST_START;
    } else if (r == 4) {
      // A late window restarts the count at the first one, so the full set of eleven windows is
      // tried again.
      l1a11_20CreateFchOrder52(pp_Cell);
      st = ST_FCH_FIRST;
    }
    return r;
  }
  if (st == ST_SCH) {
    if (!pp_Report) {
      l1a11_25SendSchOrder(pp_Cell, 1);
      return 0;
    }
    const u8 r = l1a11_13SchCnf(pp_Report, pp_Cell);
    if (r == 1 || r == 3) {
      st = ST_START;
    } else if (r == 4) {
      l1a11_20CreateFchOrder52(pp_Cell);
      st = ST_FCH_FIRST;
    }
    return r;
  }
  Blocking(0x1B0B0501);
  return 0;
}

u8 l1a11_6ActBcch(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  const t_l1a_CellFct vl_Create = Pick(a_l1a_CreateBcchOrder);
  const t_l1a_CellFct vl_Send = Pick(a_l1a_SendBcchOrder);
  const t_l1a_CnfFct vl_Cnf = Pick(a_l1a_HandleBcchCnf);
  // All three table entries are needed. A mode that lacks one is treated as offering no BCCH
  // reading at all.
  if (!vl_Create || !vl_Send || !vl_Cnf) return l1a11_30NoActivity(pp_Report, pp_Cell);
  switch (n.Sync.State) {
    case ST_START: case ST_REPLAN:
      if (pp_Report && n.Sync.State == ST_START) Blocking(0x1B0B0600);
      n.OrderList.MsgId = 255;
      vl_Create(pp_Cell);
      n.Sync.State = ST_BCCH;
      return 0;
    case ST_BCCH: {
      if (!pp_Report) {
        vl_Send(pp_Cell);
        return 0;
      }
      const u8 r = vl_Cnf(pp_Report, pp_Cell);
      if (r == 0 || r == 4)
        vl_Create(pp_Cell);
      else if (r == 1 || r == 3)
        n.Sync.State = ST_START;
      // Result 2 leaves order, state and MsgId alone, so that the second confirmation can still be
      // matched to the order.
      if (r != 2) n.OrderList.MsgId = 255;
      return r;
    }
    default:
      Blocking(0x1B0B0601);
      return 0;
  }
}

u8 l1a11_7ActBsic(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  n.OrderList.MsgId = 255;
  switch (n.Sync.State) {
    case ST_START: case ST_REPLAN:
      if (pp_Report && n.Sync.State == ST_START) Blocking(0x1B0B0700);
      // The synchronisation burst is then requested with NO_GAIN, since an older gain may no
      // longer fit.
      n.Agc = NO_GAIN;
      l1a11_24CreateBsicOrder(pp_Cell, 0);
      n.Sync.State = ST_SCH;
      return 0;
    case ST_SCH: {
      if (!pp_Report) {
        l1a11_25SendSchOrder(pp_Cell, 1);
        return 0;
      }
      // Results 3 and 4 both plan another attempt and stay in ST_SCH. Only a real failure passes 1
      // to the planner, which may then choose a different schedule; a late order is repeated as it
      // was.
      const u8 r = l1a11_16BsicCnf(pp_Report, pp_Cell);
      if (r == 1 || r == 2)
        n.Sync.State = ST_START;
      else if (r == 3)
        l1a11_24CreateBsicOrder(pp_Cell, 1);
      else if (r == 4)
        l1a11_24CreateBsicOrder(pp_Cell, 0);
      return r;
    }
    default:
      Blocking(0x1B0B0701);
      return 0;
  }
}

u8 l1a11_8ActHighPrioBcch(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  u8 r = 0;
  switch (n.Sync.State) {
    case ST_START:
      if (pp_Report) Blocking(0x1B0B0800);
      n.OrderList.MsgId = 255;
      l1a11_28CreateBcchOrder52(pp_Cell);
      n.Sync.State = ST_BCCH;
      break;
    case ST_SCH:
      if (!pp_Report) {
        l1a11_25SendSchOrder(pp_Cell, 1);
        break;
      }
      r = l1a11_16BsicCnf(pp_Report, pp_Cell);
      if (r == 1 || r == 2) {
        // The BSIC check is only a step on the way here. Passing 1 on would make the sequencer end
        // the activity before the blocks are read.
        r = 0;
        l1a11_28CreateBcchOrder52(pp_Cell);
        n.Sync.State = ST_BCCH;
      } else if (r == 3) {
        l1a11_24CreateBsicOrder(pp_Cell, 1);
      } else if (r == 4) {
        l1a11_24CreateBsicOrder(pp_Cell, 0);
      }
      n.OrderList.MsgId = 255;
      break;
    case ST_BCCH:
      if (!pp_Report) {
        l1a11_29SendBcchOrder52(pp_Cell);
        break;
      }
      r = l1a11_15BcchCnf52(pp_Report, pp_Cell);
      // A failed block is planned again directly, where l1a11_6ActBcch would return to its start
      // state and leave the next step to the sequencer.
      if (r == 0 || r == 3 || r == 4)
        l1a11_28CreateBcchOrder52(pp_Cell);
      else if (r == 1)
        n.Sync.State = ST_START;
      if (r != 2) n.OrderList.MsgId = 255;
      break;
    case ST_REPLAN:
      n.OrderList.MsgId = 255;
      // ST_REPLAN overwrites the state, so OldState tells which kind of order was pending and must
      // be planned again.
      if (n.Sync.OldState == ST_SCH)
        l1a11_24CreateBsicOrder(pp_Cell, 0);
      else
        l1a11_28CreateBcchOrder52(pp_Cell);
      n.Sync.State = n.Sync.OldState;
      break;
    default: Blocking(0x1B0B0801); break;
  }
  // Runs after every call, so OldState is valid whenever a re-plan is requested.
  n.Sync.OldState = n.Sync.State;
  return r;
}

u8 l1a11_30NoActivity(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  // A report here belongs to an order sent before the activity became unavailable. It is consumed
  // and the state reset, so that a later start begins cleanly.
  if (pp_Report) {
    n.OrderList.MsgId = 255;
    n.Sync.State = ST_START;
  }
  // Leaves the order with the current reference time instead of an old execution time.
  n.OrderList.exec_time.tdma_frame = v_l1a_RefTime;
  return L1A_ACTR_NOTHING;
}

// ---- Planners ------------------------------------------------------------------------

void l1a11_19CreateFchOrder51(t_l1a_CtxCell* pp_Cell) { Plan(pp_Cell, 0, 1, 17); }
void l1a11_20CreateFchOrder52(t_l1a_CtxCell* pp_Cell) { Plan(pp_Cell, 0, 1, 3); }
// The reference is the execution time of the previous window, still held in the order. Action 1
// asks the scheduler for a follow-up window, action 0 for a first one.
void l1a11_21CreateNextFchOrder52(t_l1a_CtxCell* pp_Cell) { Plan(pp_Cell, 1, 1, 3); }
void l1a11_23CreateSchOrder(t_exec_time sp_Reference, t_l1a_CtxCell* pp_Cell) {
  Plan(pp_Cell, 2, sp_Reference, 4, 3);
}

void l1a11_24CreateBsicOrder(t_l1a_CtxCell* pp_Cell, u8 vp_AfterFailure) {
  const t_l1a_CtxMainPacket* p = l1a_Packet();
  const bool vl_51 = !p || p->MultiframeConfig == 0;
  // Action 6 needs all three conditions: a failed attempt, a mode other than L1A_PT and column 0
  // of the multiframe. A missing packet context counts as column 0.
  const u8 vl_Action = vp_AfterFailure && v_l1a_Mode != L1A_PT && vl_51 ? 6 : 3;
  // At -24 the re-confirmation gets priority 3, at -23 still 0.
  const u8 vl_Prio = pp_Cell->Near->Time.CmptSleepTime1 <= RECNF_OVERDUE ? 3 : 0;
  Plan(pp_Cell, vl_Action, vl_Prio, 3);
}

void l1a11_17CreateAgcOrder(t_l1a_CtxCell* pp_Cell) { Plan(pp_Cell, 14, 1, 2); }
void l1a11_26CreateBcchOrder51(t_l1a_CtxCell* pp_Cell) { Plan(pp_Cell, 4, 2, 7); }

void l1a11_28CreateBcchOrder52(t_l1a_CtxCell* pp_Cell) {
  const u8 a = Order(pp_Cell).activity;
  // The priorities 7 to 9 lie above L1A_PRIO_NCELL_LAST, unlike the 2 used by
  // l1a11_26CreateBcchOrder51. Both the priority and the action depend on the activity, which must
  // therefore be set before planning.
  const u8 vl_Prio = a == L1A_PACT_BCCH ? 7 : a == L1A_PACT_SERV_BCCH ? 8 : 9;
  Plan(pp_Cell, a == L1A_PACT_BCCH ? 4 : 15, vl_Prio, 12);
}

// ---- Senders ---------------------------------------------------------------------------

void l1a11_22SendFchOrder(t_l1a_CtxCell* pp_Cell, u16 vp_Repetitions) {
  const t_l1a_CtxNear& n = *pp_Cell->Near;
  t_req* pl_Order = l1a_NewOrder(MP_rx_FCH_req);
  pl_Order->rx_FCH_req = {n.OrderList.exec_time, {pp_Cell->BcchFreq, n.Agc}, vp_Repetitions};
  Post(pp_Cell, pl_Order, 0);
}

void l1a11_25SendSchOrder(t_l1a_CtxCell* pp_Cell, u16 vp_Repetitions) {
  const t_l1a_CtxNear& n = *pp_Cell->Near;
  t_req* pl_Order = l1a_NewOrder(MP_rx_SCH_req);
  pl_Order->rx_SCH_req = {n.OrderList.exec_time, {pp_Cell->BcchFreq, n.Agc}, vp_Repetitions};
  Post(pp_Cell, pl_Order, 0);
}

void l1a11_18SendAgcOrder(t_l1a_CtxCell* pp_Cell) {
  t_req* pl_Order = l1a_NewOrder(MP_pack_rx_AGC_req);
  pl_Order->pack_rx_AGC_req = {Order(pp_Cell).exec_time, {pp_Cell->BcchFreq, NO_GAIN}};
  Post(pp_Cell, pl_Order, 0);
}

void l1a11_27SendBcchOrder51(t_l1a_CtxCell* pp_Cell) {
  const t_l1a_CtxNear& n = *pp_Cell->Near;
  t_req* pl_Order = l1a_NewOrder(MP_rx_BCCH_req);
  // The low three bits of the BSIC are the base station colour code, which gives the training
  // sequence of the BCCH. A BSIC of 43 yields 3.
  pl_Order->BCCH_req = {n.OrderList.exec_time, {pp_Cell->BcchFreq, NO_GAIN}, static_cast<u16>(n.BSIC & 7)};
  Post(pp_Cell, pl_Order, 0);
}

void l1a11_29SendBcchOrder52(t_l1a_CtxCell* pp_Cell) {
  const t_l1a_CtxNear& n = *pp_Cell->Near;
  // A request spanning both halves of the map is sent as one order with two confirmations. The
  // same test in l1a11_15BcchCnf52 recognises the first of them, so SysInfo must not change in
  // between.
  const bool vl_Two = TwoBlocks(n.SIToDecode.SysInfo);
  t_req* pl_Order = l1a_NewOrder(MP_pack_rx_BCCH_req);
  pl_Order->pack_rx_BCCH_req = {n.OrderList.exec_time, {pp_Cell->BcchFreq, NO_GAIN}, static_cast<u8>(n.BSIC & 7),
                                static_cast<u8>(vl_Two ? 1 : 0)};
  Post(pp_Cell, pl_Order, vl_Two ? 1 : 0);
}

// ---- Confirmations ---------------------------------------------------------------------

u8 l1a11_11FchCnf51(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  switch (Op(pp_Report)) {
    case MP_rx_FCH_cnf: return FchFound(pp_Report, pp_Cell);
    case MP_rx_SCH_cnf: return SchDecoded(pp_Report, pp_Cell);
    case MP_error_ind: {
      const u16 e = pp_Report->error_ind.error;
      // One order covers both bursts, so failing on either of them ends the synchronisation.
      if (e == L1_ERR_FCH || e == L1_ERR_SCH) return SyncFailed(pp_Cell);
      if (Late(e)) return L1A_ACTR_REPLANNED;
      return Unexpected(0x1B0B0B00);
    }
    default: return Unexpected(0x1B0B0B01);
  }
}

u8 l1a11_12FchCnf52(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  switch (Op(pp_Report)) {
    case MP_rx_FCH_cnf: return FchFound(pp_Report, pp_Cell);
    case MP_error_ind: {
      const u16 e = pp_Report->error_ind.error;
      // Below state 12 a missed burst only asks for the next window. The error indication goes out
      // once, after the last window.
      if (e == L1_ERR_FCH) return pp_Cell->Near->Sync.State < ST_FCH_LAST ? u8{L1A_ACTR_SECOND} : SyncFailed(pp_Cell);
      if (Late(e)) return L1A_ACTR_REPLANNED;
      return Unexpected(0x1B0B0C00);
    }
    default: return Unexpected(0x1B0B0C01);
  }
}

u8 l1a11_10AgcCnf(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  switch (Op(pp_Report)) {
    case MP_pack_rx_AGC_cnf: {
      const s16 g = pp_Report->pack_rx_AGC_cnf.power;
      // A confirmation without a measured power counts as a failed synchronisation, and no window
      // is tried.
      if (g == NO_GAIN) return SyncFailed(pp_Cell);
      pp_Cell->Near->Agc = Clamp(g);
      return L1A_ACTR_GOING;
    }
    case MP_error_ind:
      if (Late(pp_Report->error_ind.error)) return L1A_ACTR_REPLANNED;
      return Unexpected(0x1B0B0A00);
    default: return Unexpected(0x1B0B0A01);
  }
}

u8 l1a11_13SchCnf(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  switch (Op(pp_Report)) {
    case MP_rx_SCH_cnf: return SchDecoded(pp_Report, pp_Cell);
    case MP_error_ind: {
      const u16 e = pp_Report->error_ind.error;
      if (e == L1_ERR_SCH) return SyncFailed(pp_Cell);
      if (Late(e)) return L1A_ACTR_REPLANNED;
      return Unexpected(0x1B0B0D00);
    }
    default: return Unexpected(0x1B0B0D01);
  }
}

u8 l1a11_16BsicCnf(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  switch (Op(pp_Report)) {
    case MP_rx_SCH_cnf: {
      SchTiming(pp_Report, pp_Cell);
      const u8 vl_Bsic = pp_Report->SCH_cnf.data.bsic;
      // The comparison has to precede the store below. A different BSIC yields L1A_ACTR_SECOND,
      // which makes l1a11_0NCellSeq read the system information again.
      const u8 r = vl_Bsic != n.BSIC ? L1A_ACTR_SECOND : L1A_ACTR_DONE;
      n.BSIC = vl_Bsic;
      l1a4_11SendBsicInd(pp_Cell, 0);
      return r;
    }
    case MP_error_ind: {
      const u16 e = pp_Report->error_ind.error;
      if (e == L1_ERR_SCH) {
        l1a4_11SendBsicInd(pp_Cell, 1);
        return L1A_ACTR_FAILED;
      }
      if (Late(e)) return L1A_ACTR_REPLANNED;
      return Unexpected(0x1B0B1000);
    }
    default: return Unexpected(0x1B0B1001);
  }
}

u8 l1a11_14BcchCnf51(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  switch (Op(pp_Report)) {
    case MP_rx_BCCH_cnf: {
      u16& m = n.SIToDecode.CurSysInfoMap;
      // The map holds the blocks still open, and the exclusive-or removes the one just read. It
      // relies on SysInfo naming only open blocks, as a closed one would be opened again.
      m ^= n.SIToDecode.SysInfo;
      l1a4_12SendCcchInd(pp_Report, pp_Cell, 0);
      // Reading ends early once a sufficient set is in. From 0xF0, block 0x10 alone leaves 0xE0
      // and is enough. Block 0x20 leaves 0xD0 and needs more; 0x40 after it leaves 0x90 and ends
      // the read.
      if (MoreWanted(m)) return L1A_ACTR_GOING;
      n.Time.CmptSleepTime2 = SLEEP2;
      return L1A_ACTR_DONE;
    }
    case MP_error_ind: {
      const u16 e = pp_Report->error_ind.error;
      if (e == L1_ERR_NCELL_BCCH) {
        l1a4_12SendCcchInd(nullptr, pp_Cell, 1);
        return L1A_ACTR_FAILED;
      }
      if (Late(e)) return L1A_ACTR_REPLANNED;
      return Unexpected(0x1B0B0E00);
    }
    default: return Unexpected(0x1B0B0E01);
  }
}

u8 l1a11_15BcchCnf52(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  t_l1a_SysInfoRead& si = n.SIToDecode;
  // A copy, because SysInfo is narrowed below while the original request is still being evaluated.
  const u16 S = si.SysInfo;
  switch (Op(pp_Report)) {
    case MP_pack_rx_BCCH_cnf: {
      u8 r;
      if (TwoBlocks(S)) {
        si.CurSysInfoMap ^= S & MAP_NORMAL;
        // Narrowing the request to its extended half makes the second confirmation take the other
        // branch. With 0x050 and a map of 0xF0, the first one leaves map 0xE0 and request 0x040,
        // the second one map 0xA0.
        si.SysInfo = S & MAP_EXT;
        r = L1A_ACTR_SECOND;
      } else {
        // The third octet is the message type, after the pseudo length and the protocol
        // discriminator. Blocks that can carry different messages are ticked off only if the
        // expected type arrived; otherwise the bit stays open and the block is read again.
        const u8 vl_Type = pp_Report->pack_rx_BCCH_cnf.data[2];
        bool vl_Expected = true;
        if (S & 0x200)
          vl_Expected = vl_Type == 0;
        else if ((S & 0x008) && (si.SysInfoMap & 0x004))
          vl_Expected = vl_Type == 3;
        if (vl_Expected) si.CurSysInfoMap ^= S;
        const u16 M = si.CurSysInfoMap;
        // A near cell stops at a sufficient set, other activities only at an empty map. A
        // high-priority map of 0x12 therefore continues with 0x02 after block 0x10.
        if (M != 0 && (n.OrderList.activity != L1A_PACT_BCCH || MoreWanted(M))) {
          r = L1A_ACTR_GOING;
        } else {
          n.Time.CmptSleepTime2 = SLEEP2;
          r = L1A_ACTR_DONE;
        }
      }
      // The block is passed on even if its type was not the expected one and the map did not
      // change.
      l1a11_31SendCcchInd52(pp_Report, pp_Cell, 0);
      return r;
    }
    case MP_pack_error_ind: {
      const u8 e = pp_Report->pack_error_ind.gprs_error_code;
      if (e == L1_ERR_NCELL_BCCH) {
        u8 r = L1A_ACTR_FAILED;
        // If the first of two blocks fails, the second is still awaited: the request is narrowed
        // but the map keeps the failed block open. Each failed block is indicated separately.
        if (TwoBlocks(S)) {
          si.SysInfo = S & MAP_EXT;
          r = L1A_ACTR_SECOND;
        }
        l1a11_31SendCcchInd52(pp_Report, pp_Cell, 1);
        return r;
      }
      if (Late(e)) return L1A_ACTR_REPLANNED;
      return Unexpected(0x1B0B0F00);
    }
    default: return Unexpected(0x1B0B0F01);
  }
}

void l1a11_31SendCcchInd52(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell, u8 vp_Bfi) {
  Msg_t* pl_Msg = l1a_NewPrimitive(sizeof(Ph_CcchInd_t));
  if (!pl_Msg) return;
  Ph_CcchInd_t& sl_Ind = pl_Msg->Body.Ph_CcchInd;
  const t_l1a_CtxNear& n = *pp_Cell->Near;
  sl_Ind.ChanType = PH_CHAN_BCCH;
  // The number of the 51-frame multiframe within a cycle of eight, counted in the neighbour's own
  // frame numbering by adding its offset. A frame of 100 and an offset of 200 give 303 / 51 = 5.
  sl_Ind.Scn = static_cast<u8>(((n.OrderList.exec_time.tdma_frame + u32{n.Time.fn_mod42432} + 3) / 51) % 8);
  sl_Ind.Bfi = vp_Bfi;
  sl_Ind.Arfcn = pp_Cell->BcchFreq;
  // Data is filled only for a good block; with Bfi set it carries no received content.
  if (vp_Bfi == 0 && pp_Report) std::memcpy(sl_Ind.Data, pp_Report->pack_rx_BCCH_cnf.data, PH_L2_FRAME);
  l1a2_19SendRRMsg(pl_Msg, PH_CCCH_IND);
}
