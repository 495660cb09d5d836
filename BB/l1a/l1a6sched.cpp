// Execution times of the neighbour orders and power chunks of the GSM
// modes: on the wanted burst or block of the neighbour, and in idle mode
// outside the serving cell's paging and cell-broadcast multiframes.
#include "din3gd.h"
#include "l1aint.h"
#include "l1t.h"

namespace {

// 832 multiframes of 51 frames fill one count of 42432. As 832 is a multiple of 8, a multiframe's
// place in its group of eight survives a wrap of that count.
enum : u16 { QB_FCH = 1875, QB_TCH = 3437, MF_PER_MOD = 832 };
enum : u8 { KIND_TC1 = 0x02, KIND_TC26 = 0x10, KIND_TC37 = 0x20, KIND_TC37_EXT = 0x40 };
// Moves of the conflict loop before it gives up: far more than any map
// that can be placed needs.
enum : u8 { MAX_MOVES = 64 };

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

// 42432 is a multiple of 51, so a frame already past the wrap still gives the right position.
// Frame 100 with offset 60 gives 49 + 9 = 58, position 7.
u32 NcMod51(u32 vp_Frame, const t_l1a_CtxNear* pp_Near) {
  return (vp_Frame % 51 + pp_Near->Time.fn_mod42432 % 51) % 51;
}
u8 NcTc(u32 vp_Frame, const t_l1a_CtxNear* pp_Near) {
  return static_cast<u8>(((vp_Frame + pp_Near->Time.fn_mod42432) / 51) % 8);
}

// The first frame at or after F at which the neighbour is in one of its
// frames 1, 11, 21, 31, 41.
u32 SyncFrameRule(u32 F, const t_l1a_CtxNear* pp_Near) {
  // Position 23 moves 8 frames to 31, and 45 moves 7 to frame 1 of the next multiframe. The move
  // is 10 frames at most, and 0 when the neighbour is already in such a frame.
  const u32 s = NcMod51(F, pp_Near);
  const u32 y = s % 10;
  if (y >= 2) return F + (s < 40 ? 11 - y : 12 - y);
  return F + (s == 50 ? 2 : 1 - y);
}

// Subtracts once only, so F must stay below twice L1_FN_MOD.
u16 Reduce(u32 F) { return static_cast<u16>(F >= L1_FN_MOD ? F - L1_FN_MOD : F); }

struct t_Paging {
  u8 no_multi51_pch, bs_pa_mfrms, smscb_used, sched_bcch_frame;
  u16 d;
};

// The modulus bs_pa_mfrms is 9 when the mode or context gives none, since the conflict test
// divides by it and must never see 0.
t_Paging PagingParameters() {
  const t_l1a_CtxMain* c = p_l1a_MainCtx;
  if (v_l1a_Mode != L1A_I || !c) return {0, 9, 0, 6, 0};
  const u16 d = p_l1a_MainCell && p_l1a_MainCell->Near ? p_l1a_MainCell->Near->Time.fn_div42432 : 0;
  if (c->BsPaMfrms == 0) return {0, 9, 0, 2, d};
  return {c->NoMulti51PCH, c->BsPaMfrms, c->NbSlotSmscb, static_cast<u8>(c->Scn == 0 && c->BsAgBlkRes == 0 ? 6 : 2), d};
}

struct t_Block {
  u8 tc;
  u8 kind;
};

// The nearest wanted block at or after TC; kind 0 when the map wants none
// that the action reads.
t_Block NearestBlock(u8 vp_Action, u8 vp_Tc, u16 vp_Map, u8* pp_Dist) {
  // Five entries are the largest case: action 15 with all three kinds wanted.
  t_Block al_Candidates[5];
  u8 n = 0;
  if (vp_Action == 15) {
    if (vp_Map & KIND_TC1) al_Candidates[n++] = {1, KIND_TC1};
    if (vp_Map & KIND_TC26) al_Candidates[n++] = {2, KIND_TC26}, al_Candidates[n++] = {6, KIND_TC26};
    if (vp_Map & KIND_TC37) al_Candidates[n++] = {3, KIND_TC37}, al_Candidates[n++] = {7, KIND_TC37};
  } else {
    if (vp_Map & KIND_TC26) al_Candidates[n++] = {2, KIND_TC26}, al_Candidates[n++] = {6, KIND_TC26};
    // Without KIND_TC37 in the map this falls back to the extended kind untested, so kind 0 can
    // come only from action 15.
    const u8 vl_Kind = (vp_Map & KIND_TC37) ? KIND_TC37 : KIND_TC37_EXT;
    al_Candidates[n++] = {3, vl_Kind};
    al_Candidates[n++] = {7, vl_Kind};
  }
  t_Block sl_Best = {vp_Tc, 0};
  u8 vl_Best = 8;
  for (u8 i = 0; i < n; ++i) {
    // Adding 8 keeps the difference positive: from TC 5, block 2 is 5 multiframes away and block 6
    // is 1, so 6 wins. Distances end at 7, which leaves 8 free to mean that nothing was found.
    const u8 vl_Dist = static_cast<u8>((al_Candidates[i].tc + 8 - vp_Tc) % 8);
    if (vl_Dist < vl_Best) {
      vl_Best = vl_Dist;
      sl_Best = al_Candidates[i];
    }
  }
  *pp_Dist = vl_Best == 8 ? 0 : vl_Best;
  return sl_Best;
}

// Multiframes a conflicting block moves on, and its new kind.
u8 ConflictMove(u8* pp_Kind, u8 vp_Tc, u16 vp_Map) {
  // Each count must land on a TC that carries the new kind, because the caller only adds it. From
  // TC 6 a move of 3 reaches 9, which is TC 1; from TC 3 a move of 3 reaches TC 6.
  switch (*pp_Kind) {
    case 0: return 1;
    case KIND_TC1:
      if (vp_Map & KIND_TC26) return *pp_Kind = KIND_TC26, 1;
      return 8;
    case KIND_TC26:
      if (vp_Map & KIND_TC37) return *pp_Kind = KIND_TC37, 1;
      if (vp_Map & KIND_TC37_EXT) return *pp_Kind = KIND_TC37_EXT, 1;
      if (vp_Map & KIND_TC1) return *pp_Kind = KIND_TC1, vp_Tc == 6 ? 3 : 7;
      return 4;
    case KIND_TC37:
      if (vp_Map & KIND_TC26) return *pp_Kind = KIND_TC26, 3;
      if (vp_Map & KIND_TC1) return *pp_Kind = KIND_TC1, vp_Tc == 7 ? 2 : 6;
      return 4;
    default:  // KIND_TC37_EXT
      if (vp_Map & KIND_TC26) return *pp_Kind = KIND_TC26, 3;
      return 4;
  }
}

}  // namespace

// Leaves the caller's time untouched when the cell has no neighbour context. In dedicated mode, a
// missing main context or a channel type outside 1 to 3 takes the SDCCH rule.
void l1a6_0Schedule(t_exec_time* pp_O_exec_time, u8 vp_I_action, t_l1a_CtxCell* pp_I_ctx, t_exec_time sp_I_exec_time) {
  t_l1a_CtxNear* pl_Near = pp_I_ctx ? pp_I_ctx->Near : nullptr;
  if (!pl_Near) return;
  switch (v_l1a_Mode) {
    case L1A_W: case L1A_S: case L1A_I:
      l1a6_1SchedIdle(pp_O_exec_time, vp_I_action, pl_Near, sp_I_exec_time);
      break;
    case L1A_F:
      pp_O_exec_time->tdma_frame = v_l1a_RefTime;
      break;
    case L1A_D:
      if (p_l1a_MainCtx && p_l1a_MainCtx->ChanType >= 1 && p_l1a_MainCtx->ChanType <= 3)
        l1a6_3SchedTch(pp_O_exec_time, vp_I_action, pl_Near, sp_I_exec_time);
      else
        l1a6_2SchedSdcch(pp_O_exec_time, vp_I_action, pl_Near);
      break;
    default:
      Blocking(0x1B060000);
      break;
  }
}

// The action first picks a frame F and a quarter bit. F then moves by whole 51-multiframes, which
// keeps the neighbour's position, until it is clear of the serving multiframes. F stays unreduced
// until then, so that a wrap can still be seen.
void l1a6_1SchedIdle(t_exec_time* pp_O_exec_time, u8 vp_I_action, t_l1a_CtxNear* pp_I_near,
                     t_exec_time sp_I_exec_time) {
  const t_Paging p = PagingParameters();
  const u32 R = v_l1a_RefTime;
  const u32 vl_Ref = sp_I_exec_time.tdma_frame;
  const u16 vl_CellQb = static_cast<u16>(pp_I_near->Time.Qb);
  u16& vl_Map = pp_I_near->SIToDecode.CurSysInfoMap;
  u32 F = pp_O_exec_time->tdma_frame;
  u16 qb = pp_O_exec_time->qb;
  u8 vl_Kind = 0;
  u8 vl_Tc = 0;
  switch (vp_I_action) {
    case 0: {
      F = R + 5;
      if (v_l1a_Mode == L1A_I) {
        const u32 x = F % 51;
        // Moves on to serving frame 12 or 36. At x = 40 it adds 23, giving 63, which is frame 12
        // of the next multiframe.
        F += x <= 12 ? 12 - x : x <= 36 ? 36 - x : 63 - x;
      }
      qb = QB_FCH;
      break;
    }
    case 2:
      F = vl_Ref + 11;
      if (F % 51 <= 6) F += 10;
      qb = vl_CellQb;
      break;
    case 3: case 6: {
      F = R + (vp_I_action == 3 ? 5 : 204);
      const u32 x = F % 51;
      // Leaves F on serving frames 10 to 39. SyncFrameRule adds at most 10, so the result stays
      // within the same serving multiframe.
      if (x <= 10)
        F += 10 - x;
      else if (x >= 40)
        F += 61 - x;
      F = SyncFrameRule(F, pp_I_near);
      qb = vl_CellQb;
      break;
    }
    case 4: case 15: {
      if (vl_Map == 0) Blocking(0x1B060100);
      const u32 b = p.sched_bcch_frame;
      // The final correction can take b - 2 frames off again, so b + 3 here keeps the order at
      // least 5 frames after the reference time.
      F = R + b + 3;
      const u32 s = NcMod51(F, pp_I_near);
      F += s <= b ? b - s : b + 51 - s;
      u8 vl_Dist = 0;
      const t_Block sl_Block = NearestBlock(vp_I_action, NcTc(F, pp_I_near), vl_Map, &vl_Dist);
      if (sl_Block.kind == 0) {  // nothing this action reads is wanted
        pp_O_exec_time->tdma_frame = L1A_NO_FRAME;
        return;
      }
      vl_Kind = sl_Block.kind;
      vl_Tc = sl_Block.tc;
      F += 51u * vl_Dist;
      qb = vl_CellQb;
      break;
    }
    case 5:
      F = vl_Ref + 10;
      qb = sp_I_exec_time.qb;
      break;
    case 7: {
      F = R + 5;
      const u32 x = F % 51;
      F += x <= 10 ? 10 - x : 61 - x;
      break;
    }
    case 8: case 9: case 10:
      F = vl_Ref + 51u * (vp_I_action - 7);
      break;
    case 11: case 12: case 13:
      F = vl_Ref + 51u * (vp_I_action - 10) + 1;
      break;
    default:
      Blocking(0x1B060100);
      break;
  }
  pp_O_exec_time->qb = qb;
  // Outside idle mode the power chunks skip the conflict test and keep the caller's quarter bit.
  if (vp_I_action >= 7 && vp_I_action <= 13 && v_l1a_Mode != L1A_I) {
    pp_O_exec_time->tdma_frame = Reduce(F);
    return;
  }

  // Conflicts with the serving paging and cell-broadcast multiframes.
  u16 d = p.d;
  // Near the end of the count F has run into the next one, so d goes up with it. Just after a wrap
  // the reference time is already in the new count and only F, built on an older time, needs
  // reducing.
  if (F >= L1_FN_MOD) {
    if (R > 41432) {
      F -= L1_FN_MOD;
      d = static_cast<u16>((d + 1) % L1_FN_DIV);
    } else if (R < 1000) {
      F -= L1_FN_MOD;
    } else {
      Blocking(0x1B060101);
    }
  }
  // d is needed because 832 is no multiple of, say, 9, so paging multiframes shift from one count
  // to the next. F = 1000 with d = 1 gives 19 + 832 = 851.
  u16 M = static_cast<u16>(F / 51 + MF_PER_MOD * d);
  auto Conflicts = [&] {
    if (M % p.bs_pa_mfrms == p.no_multi51_pch) return true;
    return vp_I_action != 0 && p.smscb_used != 0 && (M & 4) == 0;
  };
  u8 vl_NbConflictLoop = 0;
  for (u8 vl_Moves = 0; Conflicts(); ++vl_Moves) {
    // A TC 1 block with no other kind to turn to moves by 8, which leaves M & 4 unchanged. A
    // cell-broadcast conflict would then never clear, so the third TC 1 conflict ends the search.
    if (vl_Moves == MAX_MOVES || (vl_Kind == KIND_TC1 && ++vl_NbConflictLoop == 3)) {
      pp_O_exec_time->tdma_frame = L1A_NO_FRAME;
      return;
    }
    const u8 vl_Dist = ConflictMove(&vl_Kind, vl_Tc, vl_Map);
    F += 51u * vl_Dist;
    M = static_cast<u16>(M + vl_Dist);
    vl_Tc = static_cast<u8>((vl_Tc + vl_Dist) % 8);
  }
  // F stood on neighbour frame sched_bcch_frame during the search. The extended kind now starts on
  // frame 6, the other kinds on frame 2.
  if (vl_Kind & 0x4C0)
    F += 6u - p.sched_bcch_frame;
  else if (vl_Kind & 0x33F)
    F -= p.sched_bcch_frame - 2u;
  pp_I_near->SIToDecode.SysInfo = vl_Kind;
  pp_O_exec_time->tdma_frame = Reduce(F);
}

void l1a6_2SchedSdcch(t_exec_time* pp_O_exec_time, u8 vp_I_action, t_l1a_CtxNear* pp_I_near) {
  const u32 R = v_l1a_RefTime;
  const u32 F0 = R + 5;
  const u32 p = F0 % 102;
  const u8 ct = p_l1a_MainCtx ? p_l1a_MainCtx->ChanType : 4;
  const bool vl_Sd8 = (ct & 8) != 0;
  const u32 S = vl_Sd8 ? a_l1s_Sacch8Shift[ct & 7] : a_l1s_Sacch4Shift[ct & 3];
  const u32 B = vl_Sd8 ? 102 - S : 116 - S;
  u32 F = F0;
  switch (vp_I_action) {
    case 0: case 3: {
      const u32 T = (B + (vp_I_action == 0 ? 46 : 55)) % 102;
      // Finds the next frame whose place in the 102-frame cycle is T. With T = 46 and p = 50 it
      // adds 98, and 148 % 102 is 46 again.
      F = F0 + (T + 102 - p) % 102;
      if (vp_I_action == 0) {
        pp_O_exec_time->qb = QB_FCH;
      } else {
        F = SyncFrameRule(F, pp_I_near);
        pp_O_exec_time->qb = static_cast<u16>(pp_I_near->Time.Qb);
      }
      break;
    }
    case 2:
      // Both steps are multiples of 51, so the neighbour is in the same frame of its multiframe as
      // at the reference time.
      F = (S + p) % 102 <= 51 ? R + 51 : R + 102;
      pp_O_exec_time->qb = static_cast<u16>(pp_I_near->Time.Qb);
      break;
    default:
      Blocking(0x1B060200);
      break;
  }
  pp_O_exec_time->tdma_frame = Reduce(F);
}

void l1a6_3SchedTch(t_exec_time* pp_O_exec_time, u8 vp_I_action, t_l1a_CtxNear* pp_I_near,
                    t_exec_time sp_I_exec_time) {
  const u32 vl_Ref = sp_I_exec_time.tdma_frame;
  u32 F;
  if (vp_I_action == 1) {
    F = vl_Ref + 26;
    pp_O_exec_time->qb = QB_TCH;
  } else if (vp_I_action == 2) {
    // 52 frames keep the place in the 26-multiframe and move the neighbour on by one frame of its
    // 51-multiframe.
    F = vl_Ref + 52;
    pp_O_exec_time->qb = static_cast<u16>(pp_I_near->Time.Qb);
  } else {
    const u32 F0 = v_l1a_RefTime + 5u;
    const u32 r = F0 % 26;
    const t_l1a_CtxMain* c = p_l1a_MainCtx;
    const bool vl_At24 = c && ((c->ChanType == 1 && c->TimeSlotNumber % 2 == 0) || c->ChanType == 2);
    const u32 P = vl_At24 ? 24 : 11;
    // With P = 11 and r = 20 this adds 17, reaching 37, which is frame 11 of the next
    // 26-multiframe.
    F = F0 + (P + 26 - r) % 26;
    if (vp_I_action == 0) {
      pp_O_exec_time->qb = QB_TCH;
    } else if (vp_I_action == 3) {
      // The window opens at QB_TCH, so a neighbour burst with a smaller quarter bit falls in the
      // frame after. This must come before the table lookup, which depends on the final frame.
      if (pp_I_near->Time.Qb < static_cast<s16>(QB_TCH)) F += 1;
      // The table adds multiples of 26 and so keeps the place in the 26-multiframe. Position 2
      // adds 182, and 184 % 51 is 31, a synchronisation frame.
      F += va_l1a_NcOffsetTable[NcMod51(F, pp_I_near)];
      pp_O_exec_time->qb = static_cast<u16>(pp_I_near->Time.Qb);
    } else {
      Blocking(0x1B060300);
    }
  }
  pp_O_exec_time->tdma_frame = Reduce(F);
}
