// The packet power campaign: a pseudo-cell under the GPRS control
// sequencer that runs the GSM campaign's tables, gain search and measuring
// passes in chunks planned by the GPRS scheduler, through the neighbour
// FIFO on a 51-multiframe cell and the pre-emptive FIFO on the 52.
#include "din3gd.h"
#include "l1a11ncell.h"
#include "l1t.h"

namespace {

// Steps a power measurement through table set-up, gain search and measuring passes, with the step
// kept in Near->Sync.State. A call without a report sends the order planned earlier; a call with
// one evaluates it, plans the next order and moves the step on. Each plan overwrites
// OrderList.exec_time, which is also the reference for the following plan. The order functions are
// chosen by multiframe kind, while the evaluation and s_band_feature are common to both.
enum : u8 { ST_TABLES = 0, ST_AGC = 1, ST_PASS_LAST = 6, ST_REPLAN = 15 };
enum : u8 { ACT_NOW = 7, ACT_NEXT_CHUNK = 8, SHORT_CAMPAIGN = 2, PRIO_51 = 5, PRIO_52 = 6, EXPLICIT_LIST = 255 };
enum : u16 { DURATION_52 = 53 };

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

// A missing packet context counts as 51; any non-zero MultiframeConfig selects index 1.
u8 Config() {
  const t_l1a_CtxMainPacket* p = l1a_Packet();
  return p && p->MultiframeConfig ? 1 : 0;
}
void Create(t_l1a_CtxCell* pp_Cell, u8 vp_Action) { a_l1a_CreatePowerOrder[Config()](pp_Cell, vp_Action); }
Ph_PowerReq_t* Request() { return p_l1a_PhPowerReq ? &p_l1a_PhPowerReq->Body.Ph_PowerReq : nullptr; }

void Plan(t_l1a_CtxCell* pp_Cell, u8 vp_Action, u8 vp_Prio, u16 vp_Duration) {
  t_l1a_Order& o = pp_Cell->Near->OrderList;
  o.Prio = vp_Prio;
  // The previous execution time goes in by value as the reference while the same field receives
  // the result, so ACT_NEXT_CHUNK counts 51 frames on from the last chunk.
  l1a13_0Schedule(&o.exec_time, vp_Action, pp_Cell, o.exec_time);
  o.stop_time = static_cast<u16>((o.exec_time.tdma_frame + u32{vp_Duration}) % L1_FN_MOD);
}

void Send(t_l1a_CtxCell* pp_Cell, t_OperationType vp_Op) {
  t_l1a_Order& o = pp_Cell->Near->OrderList;
  t_req* pl_Order = l1a_NewOrder(vp_Op);
  t_power_req& r = pl_Order->power_req;
  r.exec_time = {o.exec_time.tdma_frame, 0};
  // The step decides which frequencies are filled in, so Sync.State must still be that of the
  // planned order when it is sent.
  r.NbFreq = l1a12_8FillAgcArfcn(r.agc_arfcn, pp_Cell->Near->Sync.State);
  o.NbCnfMsg = 0;
  l1a2_16FifoSend(pl_Order);
  o.MsgId = pl_Order->s_Header.v_message_id;
}

// A power report of either multiframe kind.
u8 PowerReport(const s16* pp_Levels, t_l1a_CtxCell* pp_Cell) {
  // Returns 0 when the step is complete, 1 when the campaign is over and 2 when the same step
  // needs another order.
  const u8 vl_State = pp_Cell->Near->Sync.State;
  if (vl_State == ST_AGC) return l1a5_9AgcSearchCnf(pp_Levels) ? 0 : 2;
  if (!l1a5_10PwrMeasCnf(pp_Levels)) return 2;
  if (vl_State != ST_PASS_LAST) return 0;
  Ph_PowerReq_t* pl_Req = Request();
  // Strikes the band just measured from the request. With 0x05 requested and 0x01 measured, 0x04
  // remains and 0 asks for another round; an explicit list, or no bit left in the low five, ends
  // with the power indication.
  if (pl_Req) pl_Req->FreqBand = static_cast<u8>(pl_Req->FreqBand & ~s_band_feature.FreqBand);
  if (pl_Req && s_band_feature.FreqBand != EXPLICIT_LIST && (pl_Req->FreqBand & 0x1F)) return 0;
  l1a5_6SendPowerInd();
  return 1;
}

// Code 4 marks an order that did not run, which the sequencer plans again from the current time.
// Other errors raise the defence and count as an incomplete step.
u8 ErrorReport(u8 vp_Error, u32 vp_Code) {
  if (vp_Error == L1_ERR_LATE || vp_Error == L1_ERR_NOT_EXECUTED) return 4;
  Blocking(vp_Code);
  return 2;
}

}  // namespace

void l1a12_0PwrCampSeq(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  if (!pp_Cell || !pp_Cell->Near) return;
  t_l1a_Order& o = pp_Cell->Near->OrderList;
  if (o.activity != L1A_PACT_POWER) return Blocking(0x1B0C0001);
  switch (l1a12_1ActPower(pp_Report, pp_Cell)) {
    // Progress, repeats and replanning all look alike to the caller; only the end of the campaign
    // is reported, and it also clears the activity.
    case 0: case 2: case 4: o.result = L1A_RES_NONE; break;
    case 1:
      o.result = L1A_RES_POWER_DONE;
      o.activity = L1A_PACT_NONE;
      break;
    default: Blocking(0x1B0C0000); break;
  }
}

u8 l1a12_1ActPower(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  t_l1a_CtxNear& n = *pp_Cell->Near;
  u8& st = n.Sync.State;
  // 255 stands until Send stores a real message id, so it remains after calls that only evaluate
  // or plan.
  n.OrderList.MsgId = 255;
  const u8 c = Config();
  u8 r = 0;
  switch (st) {
    case ST_TABLES:
      if (pp_Report) Blocking(0x1B0C0100);
      s_band_feature.NrPwrLastBand = 0;
      if (!l1a5_1InitSeqPow()) {  // reported: nothing can be measured
        r = 1;
        break;
      }
      Create(pp_Cell, ACT_NOW);
      st = ST_AGC;
      break;
    case ST_AGC:
      if (!pp_Report) {
        a_l1a_SendPowerOrder[c](pp_Cell);
        break;
      }
      r = a_l1a_HandlePowerCnf[c](pp_Report, pp_Cell);
      if (r == 0) {
        Create(pp_Cell, ACT_NOW);
        const Ph_PowerReq_t* pl_Req = Request();
        // A short campaign jumps straight to the last pass and measures once; otherwise steps 2 to
        // 6 give five passes. Without a request the full campaign runs.
        st = pl_Req && pl_Req->KeepSynchro == SHORT_CAMPAIGN ? ST_PASS_LAST : 2;
      } else if (r == 2 || r == 4) {
        Create(pp_Cell, ACT_NOW);
      }
      break;
    case 2: case 3: case 4: case 5:
      if (!pp_Report) {
        a_l1a_SendPowerOrder[c](pp_Cell);
        break;
      }
      r = a_l1a_HandlePowerCnf[c](pp_Report, pp_Cell);
      if (r == 0) {
        // The gap between two passes comes from Schedule, used as a scheduler action code; chunks
        // within a pass follow by ACT_NEXT_CHUNK.
        Create(pp_Cell, s_band_feature.Schedule);
        ++st;
      } else if (r == 2) {
        Create(pp_Cell, ACT_NEXT_CHUNK);
      } else if (r == 4) {
        Create(pp_Cell, ACT_NOW);
      }
      break;
    case ST_PASS_LAST:
      if (!pp_Report) {
        a_l1a_SendPowerOrder[c](pp_Cell);
        break;
      }
      r = a_l1a_HandlePowerCnf[c](pp_Report, pp_Cell);
      if (r == 0) {
        // Another band follows: the tables are rebuilt with NrPwrLastBand at PH_POWER_ENTRIES
        // instead of the 0 of a fresh campaign, and the gain search starts over.
        s_band_feature.NrPwrLastBand = PH_POWER_ENTRIES;
        if (!l1a5_1InitSeqPow()) {
          r = 1;
          break;
        }
        Create(pp_Cell, ACT_NEXT_CHUNK);
        st = ST_AGC;
      } else if (r == 1) {
        st = ST_TABLES;
      } else if (r == 2) {
        Create(pp_Cell, ACT_NEXT_CHUNK);
      } else if (r == 4) {
        Create(pp_Cell, ACT_NOW);
      }
      break;
    case ST_REPLAN:
      // Gives the pending order a new time and resumes the step saved at the end of the previous
      // call. A report passed in here is not evaluated.
      Create(pp_Cell, ACT_NOW);
      st = n.Sync.OldState;
      break;
    default: Blocking(0x1B0C0102); break;
  }
  n.Sync.OldState = st;
  return r;
}

u8 l1a12_2PowerCnf51(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  switch (pp_Report->s_Header.s_FsmHeader.v_OperationType) {
    case MP_power_cnf: return PowerReport(pp_Report->power_cnf.rxlev, pp_Cell);
    case MP_error_ind: return ErrorReport(static_cast<u8>(pp_Report->error_ind.error), 0x1B0C0200);
    default:
      Blocking(0x1B0C0201);
      return 2;
  }
}

u8 l1a12_3PowerCnf52(t_l1s_Msg* pp_Report, t_l1a_CtxCell* pp_Cell) {
  switch (pp_Report->s_Header.s_FsmHeader.v_OperationType) {
    case MP_pack_power_cnf: return PowerReport(pp_Report->pack_power_cnf.power, pp_Cell);
    case MP_pack_error_ind: return ErrorReport(pp_Report->pack_error_ind.gprs_error_code, 0x1B0C0300);
    default:
      Blocking(0x1B0C0301);
      return 2;
  }
}

void l1a12_4CreatePowerOrder51(t_l1a_CtxCell* pp_Cell, u8 vp_Action) {
  // The order's length grows with the number of frequencies: 40 give (40 + 10) / 5 = 10 frames
  // until stop_time.
  Plan(pp_Cell, vp_Action, PRIO_51, static_cast<u16>((s_band_feature.NbFreq + 10) / 5));
}

void l1a12_5CreatePowerOrder52(t_l1a_CtxCell* pp_Cell, u8 vp_Action) {
  Plan(pp_Cell, vp_Action, PRIO_52, DURATION_52);
}

void l1a12_6SendPowerOrder51(t_l1a_CtxCell* pp_Cell) { Send(pp_Cell, MP_power_req); }
void l1a12_7SendPowerOrder52(t_l1a_CtxCell* pp_Cell) { Send(pp_Cell, MP_pack_power_req); }

u8 l1a12_8FillAgcArfcn(t_agc_arfcn* pp_Dst, u8 vp_Step) {
  const band_feature_t& bf = s_band_feature;
  const power_campaign_t& c = s_l1a_PowCamp;
  // Caps the entries at L1_POWER_MAX, which pp_Dst must be able to hold.
  const u16 vl_Want = bf.NbFreq < L1_POWER_MAX ? bf.NbFreq : u16{L1_POWER_MAX};
  u16 k = 0;
  if (!c.TabAgcArfcn || !c.TabPower) return 0;
  if (vp_Step == ST_AGC) {
    // The gain search gathers entries whose level is still 0 from anywhere in the table: levels
    // {0, 70, 0} yield entries 0 and 2.
    for (u16 i = 0; i < bf.NbFreqAllBand && k < vl_Want; ++i)
      if (c.TabPower[i] == 0) pp_Dst[k++] = c.TabAgcArfcn[i];
  } else {
    // A measuring pass takes one contiguous window, cut at the table's end: offset 30 in a table
    // of 40 gives at most 10 entries.
    for (; k < vl_Want && bf.TabOffset + k < bf.NbFreqAllBand; ++k) pp_Dst[k] = c.TabAgcArfcn[bf.TabOffset + k];
  }
  return static_cast<u8>(k);
}
