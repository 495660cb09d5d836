// Execution times of the neighbour orders and power chunks of the packet
// modes: on the wanted burst or block of the neighbour, in the 26-frame
// rhythm of the 52-multiframe on a PBCCH cell and in transfer, outside the
// serving paging and cell-broadcast multiframes on a 51-multiframe cell.
#include <algorithm>

#include "din3gd.h"
#include "l1a11ncell.h"
#include "l1t.h"

namespace {

// Turns an action code into a start frame and, for actions tied to a neighbour's burst, a
// quarter-bit offset. l1a13_0Schedule picks one of three planners by task mode and multiframe
// kind, or takes the reference time unchanged. The planners start from v_l1a_RefTime + 5 or from
// the caller's reference, let the frame run past the modulus while they add, and reduce it at the
// end. When a BCCH block is planned, the choice is left in SIToDecode.SysInfo for the neighbour.
enum : u16 { QB_FCH_51 = 1875, QB_FCH_52 = 3750, MF_PER_MOD = 832 };
enum : u16 { MAP_EXT = 0x4C0, MAP_NORMAL = 0x33F, MAP_SEARCHED = 0x6FF };
// Multiframes the 51-multiframe plan moves before it gives up.
enum : u8 { MAX_ROUNDS = 64, SPLIT_CYCLE = 64 };

void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

// Adds the neighbour's offset to the serving frame: F = 100 with offset 30 gives (49 + 30) % 51 =
// 28.
u32 NcPos(u32 F, const t_l1a_CtxNear* n) { return (F % 51 + n->Time.fn_mod42432 % 51) % 51; }
u8 NcTc(u32 F, const t_l1a_CtxNear* n) { return static_cast<u8>(((F + n->Time.fn_mod42432) / 51) % 8); }
u16 CellQb(const t_l1a_CtxNear* n) { return static_cast<u16>(n->Time.Qb); }
// Subtracts the modulus once only, so F must stay below twice L1_FN_MOD.
u16 Reduce(u32 F) { return static_cast<u16>(F >= L1_FN_MOD ? F - L1_FN_MOD : F); }

// The first frame at or after F at position p of the 26-cycle.
u32 ToPos26(u32 F, u32 p) { return F + (p + 26 - F % 26) % 26; }
// The first frame at or after F at the neighbour's frame b.
u32 ToNcFrame(u32 F, const t_l1a_CtxNear* n, u32 b) {
  // At neighbour frame 40 with b = 2 the target lies in the next multiframe, 2 + 51 - 40 = 13
  // frames on.
  const u32 s = NcPos(F, n);
  return s <= b ? F + b - s : F + b + 51 - s;
}

const t_l1a_CtxMainPacket* Packet() {
  // The zeroed fallback lets the planners read the context without null checks; it behaves as a
  // 51-multiframe cell without paging action.
  static const t_l1a_CtxMainPacket sl_None{};
  const t_l1a_CtxMainPacket* p = l1a_Packet();
  return p ? p : &sl_None;
}
bool Reorganising() {
  const t_l1a_CtxMainPacket* p = Packet();
  return p->PageMode == 2 || p->PagingAction == 2;
}

// The block(s) of CurSysInfoMap read at neighbour block counter tc; 0 when
// none is wanted there.
u16 BlocksAt(u8 tc, const t_l1a_SysInfoRead& si, bool vp_Combine) {
  const u16 m = si.CurSysInfoMap;
  // Joins two blocks in one order only if both are wanted and combining is allowed; otherwise the
  // first argument has precedence.
  auto Pair = [&](u16 a, u16 b) -> u16 {
    const u16 x = m & a, y = m & b;
    if (x && y && vp_Combine) return a | b;
    return x ? a : y ? b : 0;
  };
  switch (tc) {
    case 0: return Pair(0x001, 0x400);
    case 1: return m & 0x002;
    case 2: case 6: return m & 0x010;
    case 3: return Pair(0x020, 0x080);
    // Block 0x008 is read at counter 4 if the full SysInfoMap contains 0x004, else at counter 5.
    // Using the full map keeps that place fixed even after 0x004 has left CurSysInfoMap.
    case 4: return (m & 0x200) ? u16{0x200} : (si.SysInfoMap & 0x004) ? u16(m & 0x008) : u16{0};
    case 5: return (m & 0x004) ? u16{0x004} : (si.SysInfoMap & 0x004) ? u16{0} : u16(m & 0x008);
    default: return Pair(0x020, 0x040);
  }
}

// The BCCH block search from the neighbour's frame 2 at F: the first wanted
// block going round the block counter. A map without any block searched
// drops what can never be read and plans no block (SysInfo 0).
u32 BcchBlockSearch(u32 F, t_l1a_CtxNear* n, t_exec_time* pp_Out, bool vp_Combine) {
  t_l1a_SysInfoRead& si = n->SIToDecode;
  const u8 vl_Tc = NcTc(F, n);
  u16 vl_Bits = 0;
  u8 k = 0;
  // k ends one past the hit, hence the k - 1 below. Starting at counter 6 with only 0x020 wanted,
  // the hit is at 7, k is 2 and F moves 51 frames.
  for (; k < 8 && vl_Bits == 0; ++k) vl_Bits = BlocksAt(static_cast<u8>((vl_Tc + k) % 8), si, vp_Combine);
  if (vl_Bits == 0) {
    si.CurSysInfoMap &= MAP_SEARCHED;
    k = 1;
  } else if ((vl_Bits & MAP_NORMAL) == 0) {
    // Blocks outside MAP_NORMAL start four frames later. A combined pair contains a normal block
    // and keeps the earlier start.
    F += 4;
  }
  F += 51u * (k - 1);
  si.SysInfo = vl_Bits;
  pp_Out->qb = CellQb(n);
  // The order starts three frames ahead of the block. Callers add 3 before seeking frame 2, so the
  // result does not fall before their earliest frame.
  return F - 3;
}

}  // namespace

void l1a13_0Schedule(t_exec_time* pp_Out, u8 vp_Action, t_l1a_CtxCell* pp_Cell, t_exec_time sp_Ref) {
  t_l1a_CtxNear* n = pp_Cell ? pp_Cell->Near : nullptr;
  if (!n) return;
  const t_l1a_CtxMainPacket* p = Packet();
  const bool vl_52 = p->MultiframeConfig != 0;
  // Where tdma_frame simply becomes v_l1a_RefTime, qb and SysInfo keep their previous values.
  switch (v_l1a_Mode) {
    case L1A_PI:
      if (vl_52) {
        if (p->PageMode == 2 && vp_Action >= 7 && vp_Action <= 10)
          pp_Out->tdma_frame = v_l1a_RefTime;
        else
          l1a13_2SchedIdle_52(pp_Out, vp_Action, n, sp_Ref);
      } else if (p->PageMode == 2 || p->PagingAction == 2 || p->PagingAction == 3) {
        // Action 15 still needs the planner here, because that is where its block is chosen.
        if (vp_Action == 15)
          l1a13_1SchedIdle_51(pp_Out, vp_Action, n, sp_Ref);
        else
          pp_Out->tdma_frame = v_l1a_RefTime;
      } else {
        l1a13_1SchedIdle_51(pp_Out, vp_Action, n, sp_Ref);
      }
      break;
    case L1A_PF:
      if (vl_52 && vp_Action != 7)
        l1a13_2SchedIdle_52(pp_Out, vp_Action, n, sp_Ref);
      else
        pp_Out->tdma_frame = v_l1a_RefTime;
      break;
    case L1A_PT: l1a13_3SchedTrans(pp_Out, vp_Action, n, sp_Ref); break;
    default: Blocking(0x1B0D0000); break;
  }
}

void l1a13_2SchedIdle_52(t_exec_time* pp_Out, u8 vp_Action, t_l1a_CtxNear* pp_Near, t_exec_time sp_Ref) {
  const u32 F0 = u32{v_l1a_RefTime} + 5;
  const u32 vl_Ref = sp_Ref.tdma_frame;
  u32 F = F0;
  switch (vp_Action) {
    case 0:
      // Takes the nearer of positions 11 and 24: from position 12 it waits 12 frames for 24, from
      // 25 it waits 12 for 11.
      F = F0 + std::min((11 + 26 - F0 % 26) % 26, (24 + 26 - F0 % 26) % 26);
      pp_Out->qb = QB_FCH_52;
      break;
    case 1:
      // 13 frames lead from position 11 to 24 and from 24 to 11, so repeats stay in the rhythm of
      // action 0.
      F = vl_Ref + 13;
      pp_Out->qb = QB_FCH_52;
      break;
    case 2:
      // Two 26-cycles keep the position, while the neighbour's 51-cycle moves on by one frame.
      F = vl_Ref + 52;
      pp_Out->qb = CellQb(pp_Near);
      break;
    case 3: case 6:
      F = ToPos26(F0, 24);
      // Must come before the table lookup, which depends on the neighbour position at the adjusted
      // frame.
      if (pp_Near->Time.Qb < static_cast<s16>(QB_FCH_52)) ++F;
      F += va_l1a_NcOffsetTable[NcPos(F, pp_Near)];
      pp_Out->qb = CellQb(pp_Near);
      break;
    case 4: case 15:
      if (pp_Near->SIToDecode.CurSysInfoMap == 0) Blocking(0x1B0D0200);
      if (v_l1a_Mode == L1A_PF && Reorganising()) F = ToPos26(F, 24);
      F = ToNcFrame(F + 3, pp_Near, 2);
      F = BcchBlockSearch(F, pp_Near, pp_Out, v_l1a_Mode != L1A_PT);
      break;
    case 7: case 8: case 9: case 10: case 11: case 12: case 13:
      // Actions 8 to 10 add 51, 102 or 153 frames to the reference, 11 to 13 add 52, 103 or 154.
      F = vp_Action == 7 ? F0 : vp_Action <= 10 ? vl_Ref + 51u * (vp_Action - 7u) : vl_Ref + 51u * (vp_Action - 10u) + 1;
      // Both forms end at position 0. They differ only for F at position 25 or 0, where the
      // reorganising form lands one cycle later.
      F = Reorganising() ? ToPos26(F, 24) + 2 : ToPos26(F, 0);
      break;
    case 14:
      F = ToPos26(F0, 24) + 1;
      pp_Out->qb = 0;
      break;
    default:
      Blocking(0x1B0D0200);
      return;
  }
  pp_Out->tdma_frame = Reduce(F);
}

void l1a13_3SchedTrans(t_exec_time* pp_Out, u8 vp_Action, t_l1a_CtxNear* pp_Near, t_exec_time sp_Ref) {
  const u32 F0 = u32{v_l1a_RefTime} + 5;
  const u32 vl_Ref = sp_Ref.tdma_frame;
  u32 F = F0;
  switch (vp_Action) {
    case 0:
      F = ToPos26(F0, 24);
      pp_Out->qb = QB_FCH_52;
      break;
    case 1:
      F = vl_Ref + 26;
      pp_Out->qb = QB_FCH_52;
      break;
    case 2:
      F = vl_Ref + 52;
      pp_Out->qb = CellQb(pp_Near);
      break;
    case 3:
      F = ToPos26(F0, 24);
      if (pp_Near->Time.Qb < static_cast<s16>(QB_FCH_52)) ++F;
      F += va_l1a_NcOffsetTable[NcPos(F, pp_Near)];
      pp_Out->qb = CellQb(pp_Near);
      break;
    case 4: case 15:
      F = ToNcFrame(ToPos26(F0, 24) + 3, pp_Near, 2);
      if (vp_Action == 15) {
        F = BcchBlockSearch(F, pp_Near, pp_Out, false);
        break;
      }
      {
        static constexpr u8 al_Skip[8] = {2, 1, 0, 3, 2, 1, 0, 3};
        // Skips ahead to block counter 2 or 6, where 0x010 is read: counter 3 needs 3 multiframes,
        // counter 4 needs 2.
        F += 51u * al_Skip[NcTc(F, pp_Near)];
        pp_Near->SIToDecode.SysInfo = 0x010;
        // After the three-frame lead, the start must lie at positions 0 to 16. Each step of 204 is
        // four neighbour multiframes, so it stays on counter 2 or 6 and moves the position back by
        // 4: 25, 21, 17, 13.
        F -= 3;
        while (F % 26 >= 17) F += 204;
        pp_Out->qb = CellQb(pp_Near);
      }
      break;
    default:
      Blocking(0x1B0D0300);
      return;
  }
  pp_Out->tdma_frame = Reduce(F);
}

void l1a13_1SchedIdle_51(t_exec_time* pp_Out, u8 vp_Action, t_l1a_CtxNear* pp_Near, t_exec_time sp_Ref) {
  const t_l1a_CtxMainPacket* p = Packet();
  const bool vl_Group = p->PagingAction == 1 || p->PagingAction == 4;
  const u8 vl_Period = vl_Group ? p->CCCH_Desc.BsPaMfrms : 0;
  const u8 vl_NoMulti = p->NormalPagingParam.NoMulti51Pch;
  // Frame 6 is used only with group paging when the block index and the reserved blocks add up to
  // 0. Step 5 converts back to the block's real start.
  const u32 b = vl_Group && p->NormalPagingParam.IdxBlocPch + p->CCCH_Desc.BsAgBlkRes == 0 ? 6 : 2;
  const u8 S = p_l1a_MainCtx ? p_l1a_MainCtx->NbSlotSmscb : 0;
  u16 d = p_l1a_MainCell && p_l1a_MainCell->Near ? p_l1a_MainCell->Near->Time.fn_div42432 : 0;
  const u32 R = v_l1a_RefTime;
  const u32 F0 = R + 5;
  const u32 vl_Ref = sp_Ref.tdma_frame;
  const u16 vl_Map = pp_Near->SIToDecode.CurSysInfoMap;
  u32 F = F0;
  u16 vl_Block = 0;
  bool vl_Spilling = false;

  // 1. First placement.
  switch (vp_Action) {
    case 0: {
      const u32 x = F0 % 51;
      // Goes to serving position 12 or 36: position 20 waits 16 frames, position 40 waits 23 and
      // reaches 12 of the next multiframe.
      F = x <= 12 ? F0 + 12 - x : x <= 36 ? F0 + 36 - x : F0 + 63 - x;
      pp_Out->qb = QB_FCH_51;
      break;
    }
    case 2:
      F = vl_Ref + 11;
      // Avoids serving positions 0 to 6: a reference at position 41 would land on 1 and is moved
      // to 11.
      if (F % 51 <= 6) F += 10;
      pp_Out->qb = CellQb(pp_Near);
      break;
    case 3: case 6: {
      F = vp_Action == 3 ? F0 : R + 204;
      const u32 x = F % 51;
      // First brings F into serving positions 10 to 39, then goes to the next neighbour frame 1,
      // 11, 21, 31 or 41. From neighbour frame 25 that is 6 frames, from 45 it is 7, and from 50
      // it is 2.
      if (x <= 10)
        F += 10 - x;
      else if (x >= 40)
        F += 61 - x;
      const u32 s = NcPos(F, pp_Near);
      const u32 r = s % 10;
      if (r > 1)
        F += s >= 40 ? 12 - r : 11 - r;
      else
        F += s == 50 ? 2 : 1 - r;
      pp_Out->qb = CellQb(pp_Near);
      break;
    }
    case 4: {
      if (vl_Map == 0) Blocking(0x1B0D0100);
      // Starting at R + b + 3 leaves at least R + 5 even after step 5 takes off b - 2 frames.
      F = ToNcFrame(vl_Group ? R + b + 3 : F0, pp_Near, b);
      // Later moves are whole multiframes, so this serving position, and with it the flag, stays
      // valid.
      vl_Spilling = F % 51 >= 49;
      const u8 tc = NcTc(F, pp_Near);
      const u16 vl_Late = (vl_Map & 0x020) ? 0x020 : 0x040;
      u8 vl_To = tc;
      if (tc == 3 || tc == 7) {
        vl_Block = vl_Late;
      } else {
        // Block 0x010 is taken at counter 2 or 6, the late blocks one counter after. At counter 0
        // with only 0x020 wanted, the target is 3 and F moves 153 frames.
        const u8 vl_Base = tc < 3 ? 2 : 6;
        if (vl_Map & 0x010) {
          vl_Block = 0x010;
          vl_To = vl_Base;
        } else {
          vl_Block = vl_Late;
          vl_To = static_cast<u8>(vl_Base + 1);
        }
      }
      F += 51u * (vl_To - tc);
      pp_Out->qb = CellQb(pp_Near);
      break;
    }
    case 7: case 8: case 9: case 10: case 11: case 12: case 13:
      F = vp_Action == 7 ? F0 : vp_Action <= 10 ? vl_Ref + 51u * (vp_Action - 7u) : vl_Ref + 51u * (vp_Action - 10u) + 1;
      if (vp_Action == 7) {
        const u32 x = F % 51;
        F += x > 10 ? 61 - x : 10 - x;
      }
      break;
    case 15:
      if (vl_Map == 0) Blocking(0x1B0D0101);
      if (p->PageMode == 2 || p->PagingAction == 2 || p->PagingAction == 3) F = (F + 9) / 10 * 10;
      F = ToNcFrame(F + 3, pp_Near, 2);
      F = BcchBlockSearch(F, pp_Near, pp_Out, true);
      // Leaves here, so action 15 is not checked against the paging and cell-broadcast
      // multiframes.
      pp_Out->tdma_frame = Reduce(F);
      return;
    default:
      Blocking(0x1B0D0102);
      return;
  }

  // 2. Serving multiframe.
  if (F >= L1_FN_MOD) {
    // With R near the end of the range, F has crossed into the next period and d moves with it.
    // With R below 1000 only the older reference lies before the wrap, so d stays.
    if (R >= 41433) {
      F -= L1_FN_MOD;
      d = static_cast<u16>((d + 1) % L1_FN_DIV);
    } else if (R < 1000) {
      F -= L1_FN_MOD;
    } else {
      Blocking(0x1B0D0101);
    }
  }
  // 832 is 13 * 64, so d does not affect the split index N % 64. It does matter for group paging:
  // with a period of 5, each step of d shifts the remainder by 2.
  u16 N = static_cast<u16>(F / 51 + u32{MF_PER_MOD} * d);

  // 3. Collision with the paging and cell-broadcast multiframes.
  const u16* pl_BitMap = p->SplitPagingParam.PagingBitMap;
  auto Collides = [&] {
    bool c;
    if (vl_Group) {
      c = vl_Period != 0 && N % vl_Period == vl_NoMulti;
    } else {
      const u16 e = N % SPLIT_CYCLE;
      // A spilling block is tested only against the paging bit it can touch: 0x002 of the next
      // multiframe for an extended block, 0x200 of this one for a normal block. Other orders need
      // a multiframe without paging bits.
      if (vl_Spilling && (vl_Block & MAP_EXT))
        c = (pl_BitMap[(e + 1) % SPLIT_CYCLE] & 0x002) != 0;
      else if (vl_Spilling)
        c = (pl_BitMap[e] & 0x200) != 0;
      else
        c = pl_BitMap[e] != 0;
    }
    // Cell broadcast takes the first four of every eight multiframes; action 0 ignores it.
    return c || (S != 0 && vp_Action != 0 && (N & 4) == 0);
  };

  // 4. Moves on to a free multiframe.
  u8 vl_Rounds = 0;
  while (Collides()) {
    // The limit ends the search, but the last frame reached is still delivered after the defence
    // call.
    if (vl_Rounds == MAX_ROUNDS) {
      Blocking(0x1B0D0103);
      break;
    }
    ++vl_Rounds;
    u8 m = 1;
    // Every move must land on a counter that carries the chosen block. From 0x010 at counter 2 a
    // wanted late block is one multiframe on, the next 0x010 four; from a late block at 3, 0x010
    // is three on, at 6.
    if (vl_Block == 0x010) {
      if (vl_Map & 0x060)
        vl_Block = (vl_Map & 0x020) ? 0x020 : 0x040;
      else
        m = 4;
    } else if (vl_Block != 0) {
      m = 3;
      if (vl_Map & 0x010)
        vl_Block = 0x010;
      else
        m = 4;
    }
    F += 51u * m;
    N = static_cast<u16>(N + m);
  }

  // 5. Final frame.
  if (vl_Block != 0) {
    // F stands at neighbour frame b. Extended blocks end at frame 6 and normal ones at frame 2,
    // whichever b was used.
    if (vl_Group) {
      if (vl_Block & MAP_EXT)
        F += 6 - b;
      else
        F -= b - 2;
    } else if (vl_Block & MAP_EXT) {
      F += 4;
    }
    pp_Near->SIToDecode.SysInfo = vl_Block;
  }
  pp_Out->tdma_frame = Reduce(F);
}
