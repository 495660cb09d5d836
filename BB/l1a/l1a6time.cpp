// Serving-cell time and the timing of the other cells relative to it.
#include "l1aint.h"
#include "trace.h"

// Serving-cell frame modulo L1_FN_MOD. A cell's own frame number is this value plus its
// fn_mod42432 plus fn_div42432 times L1_FN_MOD, modulo the hyperframe, so whoever moves or wraps
// it must adjust the offsets of the synchronised cells as well.
u16 v_l1a_RefTime;

namespace {

enum : u8 { TRACE_REBASE = 230 };

inline void StepForward(u16* pp_Mod, u16* pp_Div) {
  if (++*pp_Mod >= L1_FN_MOD) {
    *pp_Mod = 0;
    *pp_Div = static_cast<u16>((*pp_Div + 1) % L1_FN_DIV);
  }
}

// Adding L1_FN_DIV - 1 steps the high part back without going negative, so 0 becomes L1_FN_DIV -
// 1.
inline void StepBack(u16* pp_Mod, u16* pp_Div) {
  if (*pp_Mod == 0) {
    *pp_Mod = L1_FN_MOD - 1;
    *pp_Div = static_cast<u16>((*pp_Div + L1_FN_DIV - 1) % L1_FN_DIV);
  } else {
    --*pp_Mod;
  }
}

// Borrows from the high part when the low part is too small: 100 less 300 gives 42232 and one
// count fewer. vp_Mod must not exceed L1_FN_MOD.
inline void SubMod(t_l1a_CtxTime* pp_Time, u16 vp_Mod) {
  if (pp_Time->fn_mod42432 < vp_Mod) {
    pp_Time->fn_mod42432 = static_cast<u16>(pp_Time->fn_mod42432 + L1_FN_MOD - vp_Mod);
    pp_Time->fn_div42432 = static_cast<u16>((pp_Time->fn_div42432 + L1_FN_DIV - 1) % L1_FN_DIV);
  } else {
    pp_Time->fn_mod42432 = static_cast<u16>(pp_Time->fn_mod42432 - vp_Mod);
  }
}

// Calls pp_Fn for every cell of the synchronised list that has a timing.
template <typename F>
void ForEachSyncCell(F pp_Fn) {
  void* pl_Env = nullptr;
  for (void* pl_Item = RtkTopQueueEnv(&s_l1a_SyncCellList, &pl_Env); pl_Item; pl_Item = RtkNextQueueEnv(&pl_Env)) {
    auto* pl_Cell = static_cast<t_l1a_CtxCell*>(pl_Item);
    if (pl_Cell->Near) pp_Fn(pl_Cell);
  }
}

inline void PutBe16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}

}  // namespace

// When the reference time wraps it loses L1_FN_MOD, and one more count in each offset makes up for
// it.
void l1a6_10DivTimeWraparound() {
  ForEachSyncCell([](t_l1a_CtxCell* c) {
    c->Near->Time.fn_div42432 = static_cast<u16>((c->Near->Time.fn_div42432 + 1) % L1_FN_DIV);
  });
}

// The counter wraps only when it goes back by more than half its range.
// A report read late carries a frame a little before the counter already
// taken: no wrap then, and one taken back when that frame lies before a
// wrap already counted.
void l1a6_5NewServCellTime(u16 vp_Frame, u16 vp_Resync) {
  const u16 vl_New = static_cast<u16>((u32{vp_Frame} + vp_Resync) % L1_FN_MOD);
  const u32 vl_Old = v_l1a_RefTime;
  // An old time of 42400 and a new one of 10 is a wrap; 5 followed by 42430 is a step back over
  // one. The old value has to be compared before it is overwritten below.
  if (vl_Old > u32{vl_New} + L1_FN_MOD / 2) {
    l1a6_10DivTimeWraparound();
  } else if (u32{vl_New} > vl_Old + L1_FN_MOD / 2) {
    ForEachSyncCell([](t_l1a_CtxCell* c) {
      c->Near->Time.fn_div42432 = static_cast<u16>((c->Near->Time.fn_div42432 + L1_FN_DIV - 1) % L1_FN_DIV);
    });
  }
  v_l1a_RefTime = vl_New;
}

// Rebuilds the neighbour's frame number from the SCH fields and stores its distance from the
// serving frame. For t3p = 2, t2 = 5, t1 = 1, T3 is 21 and the number is 51 * 16 + 21 + 1326 =
// 2163.
void l1a6_4CalcOffset(const t_SCH_cnf* pp_Sch, t_l1a_CtxTime* pp_Time) {
  pp_Time->Qb = static_cast<s16>(pp_Sch->exec_time.qb);
  const u8 vl_T3 = static_cast<u8>(10 * pp_Sch->data.t3p + 1);
  const s32 vl_T2Term = ((static_cast<s32>(vl_T3) + 26 - pp_Sch->data.t2) % 26 + 26) % 26;
  const s32 vl_Fn = (51 * vl_T2Term + vl_T3 + 1326 * static_cast<s32>(pp_Sch->data.t1)) % L1_HYPERFRAME;
  const s32 vl_Exec = pp_Sch->exec_time.tdma_frame;
  s32 vl_D = vl_Fn - vl_Exec;
  // Keeps the distance positive when the neighbour's count is behind, as the two parts below are
  // unsigned.
  if (vl_Exec > vl_Fn) vl_D += L1_HYPERFRAME;
  pp_Time->fn_div42432 = static_cast<u16>(vl_D / L1_FN_MOD);
  pp_Time->fn_mod42432 = static_cast<u16>(vl_D % L1_FN_MOD);
}

void l1a6_9UpdModOffsets(u16 vp_Mod) {
  ForEachSyncCell([vp_Mod](t_l1a_CtxCell* c) { SubMod(&c->Near->Time, vp_Mod); });
}

// Same subtraction as l1a6_9UpdModOffsets, but one frame is given back to each cell, and the steps
// are traced as nine big-endian values.
void l1a6_20UpdModOffsetsMoreOne(u16 vp_Mod) {
  ForEachSyncCell([vp_Mod](t_l1a_CtxCell* c) {
    t_l1a_CtxTime& t = c->Near->Time;
    const u16 vl_OldMod = t.fn_mod42432, vl_OldDiv = t.fn_div42432;
    SubMod(&t, vp_Mod);
    const u16 vl_SubMod = t.fn_mod42432, vl_SubDiv = t.fn_div42432;
    StepForward(&t.fn_mod42432, &t.fn_div42432);
    // The sixth value is taken before the wrap, so it can read L1_FN_MOD where the seventh reads
    // 0.
    const u16 al_Values[9] = {vl_OldMod, vl_OldDiv, vp_Mod, vl_SubMod, vl_SubDiv,
                              static_cast<u16>(vl_SubMod + 1), t.fn_mod42432, t.fn_div42432, t.fn_mod42432};
    u8 al_Record[18];
    for (u32 i = 0; i < 9; ++i) PutBe16(al_Record + 2 * i, al_Values[i]);
    tra1_2TraceApplOutput(PROCESS_L1A, 0, TRACE_REBASE, nullptr, sizeof al_Record, al_Record);
  });
}

void l1a6_8UpdNcellOffsets(t_l1a_CtxCell* pp_Cell, s16 vp_Delta) {
  if (!pp_Cell || !pp_Cell->Near) return;
  t_l1a_CtxNear& n = *pp_Cell->Near;
  s32 vl_Qb = n.Time.Qb + vp_Delta;
  // A burst that slides before the start of its serving frame belongs to the frame before, so the
  // frame offset grows by one. Only one frame is corrected, so vp_Delta must stay within a frame's
  // length.
  if (vl_Qb < 0) {
    vl_Qb += L1_QB_PER_FRAME;
    StepForward(&n.Time.fn_mod42432, &n.Time.fn_div42432);
  } else if (vl_Qb >= L1_QB_PER_FRAME) {
    vl_Qb -= L1_QB_PER_FRAME;
    StepBack(&n.Time.fn_mod42432, &n.Time.fn_div42432);
  }
  n.Time.Qb = static_cast<s16>(vl_Qb);
  t_exec_time& e = n.OrderList.exec_time;
  s32 vl_OrderQb = static_cast<s32>(e.qb) + vp_Delta;
  if (vl_OrderQb < 0) {
    vl_OrderQb += L1_QB_PER_FRAME;
    e.tdma_frame = static_cast<u16>((e.tdma_frame + 1u) % L1_FN_MOD);
  } else if (vl_OrderQb >= L1_QB_PER_FRAME) {
    vl_OrderQb -= L1_QB_PER_FRAME;
    e.tdma_frame = static_cast<u16>((e.tdma_frame + L1_FN_MOD - 1u) % L1_FN_MOD);
  }
  e.qb = static_cast<u16>(vl_OrderQb);
}

void l1a6_7UpdQbOffsets(s16 vp_Delta) {
  ForEachSyncCell([vp_Delta](t_l1a_CtxCell* c) { l1a6_8UpdNcellOffsets(c, vp_Delta); });
}

// Makes the given cell the time reference. The reference time gains that cell's offset and every
// synchronised cell loses it, so their own frame numbers stay the same. At 42000 with an offset of
// 1000 the new time is 568 and the high parts go up by one.
void l1a1_31ChangeModeCnf(t_l1a_CtxMain* pp_Ctx, t_l1a_CtxCell* pp_Cell) {
  if (!pp_Cell || !pp_Cell->Near) return;
  const u16 vl_Mod = pp_Cell->Near->Time.fn_mod42432;
  u32 vl_Ref = u32{v_l1a_RefTime} + vl_Mod;
  if (vl_Ref >= L1_FN_MOD) {
    vl_Ref -= L1_FN_MOD;
    l1a6_10DivTimeWraparound();
  }
  v_l1a_RefTime = static_cast<u16>(vl_Ref);
  const u8 vl_Slot = pp_Ctx ? pp_Ctx->TimeSlotNumber : 0;
  // Tests whether the used slot runs over into the next frame. It needs the cell's Qb as it was
  // before the shift at the end.
  if (pp_Cell->Near->Time.Qb + L1_QB_PER_SLOT * vl_Slot >= L1_QB_PER_FRAME)
    l1a6_20UpdModOffsetsMoreOne(vl_Mod);
  else
    l1a6_9UpdModOffsets(vl_Mod);
  l1a6_7UpdQbOffsets(static_cast<s16>(-static_cast<s32>(v_l1a_QbOffset)));
}
