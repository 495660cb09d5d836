// Packet access on PCCCH: the PRACH procedure (persistence, the wait for
// a free uplink block seen in the USF, attempts and their reports), the
// slot occupation of the frames and the PSI kind of a PBCCH block.
#include "din3gd.h"
#include "l1s13access.h"
#include "l1s16psi.h"
#include "l1t.h"

// Decides when the mobile may send an access burst and what it carries, and keeps the slot mask
// and PSI classification used by the frame sequencer. Parameters are evaluated first, then the
// state machine is initialised and stepped once per PCCCH frame. Between steps the allocation
// result changes USF_state, and distances count only frames of blocks whose USF matched. After an
// attempt the states run through ALIGN, LATE and SOON back to NOW until the retransmissions are
// used up.
t_l1s_Prach s_l1s_Prach;
t_dsp_TxRachParam s_l1s_PrachRa;
t_dsp_UpdateAllocation s_l1s_PccchAlloc;

namespace {

enum : u16 { RACH_START = 1875, NO_ACCESS_DATA = 65535 };
enum : u32 { GD_PRACH_PARAM = 0x130D2300, GD_RATE_GROUP = 0x130D1B00 };
enum : u8 { AB_11BIT = 1, LAST_BURST = 3 };

t_l1s_Prach& P() { return s_l1s_Prach; }

void ClearUsf() { P().USF_state = L1S_USF_NOT_AWAITED; }

// Draws the persistence and sends the access burst when it allows.
void Attempt() {
  if (l1s13_23TryPrach()) l1s13_33ReqCondPrach(s_l1s_Out.Freq);
}

// Counts the rest of the current block. If its USF turns out not to match, the frames already
// counted are put back from retry_distance.
void Align() {
  t_l1s_Prach& p = P();
  if (p.USF_state == L1S_USF_AWAITED || p.USF_state == L1S_USF_MATCHED) {
    --p.remaining_distance;
    if (s_l1s_Out.BurstNumber == LAST_BURST) {
      p.PRACH_state = L1S_PRACH_LATE;
      p.retry_distance = p.remaining_distance;
      ClearUsf();
    }
  } else if (p.USF_state == L1S_USF_NOT_MATCHED) {
    p.remaining_distance = p.retry_distance;
    ClearUsf();
  }
}

void Late() {
  t_l1s_Prach& p = P();
  if (p.USF_state != L1S_USF_MATCHED) return;
  // A whole matched block is worth four frames, and clearing the USF afterwards makes it count
  // once. A distance of 9 becomes 5, then 1, which leaves SOON to find frame 1 of the next matched
  // block.
  p.remaining_distance = static_cast<s16>(p.remaining_distance - 4);
  if (p.remaining_distance < 4) {
    p.PRACH_state = p.remaining_distance > 0 ? L1S_PRACH_SOON : L1S_PRACH_NOW;
    p.retry_distance = p.remaining_distance;
  }
  ClearUsf();
}

void Now() {
  t_l1s_Prach& p = P();
  switch (p.USF_state) {
    case L1S_USF_AWAITED:
      // The burst goes out before the USF result is known. USF_result_delay then counts the frames
      // until it arrives; if it does not match, the attempt is neither reported nor counted.
      if (p.USF_result_delay == L1S_NO_RESULT) {
        Attempt();
        p.USF_result_delay = 1;
      } else {
        ++p.USF_result_delay;
      }
      return;
    case L1S_USF_NOT_MATCHED:
      p.USF_result_delay = L1S_NO_RESULT;
      if (p.retry_distance > 0) {
        p.remaining_distance = p.retry_distance;
        p.PRACH_state = L1S_PRACH_SOON;
      }
      ClearUsf();
      return;
    case L1S_USF_MATCHED: {
      if (p.USF_result_delay == L1S_NO_RESULT) {
        Attempt();
        p.USF_result_delay = 0;
      }
      const t_dsp_TxRachParam& a = s_l1s_PrachRa;
      l1s9_29SendMpPackAloha52Ind(p.pers_lvl_criteria ? a.RachData : u16{NO_ACCESS_DATA}, p.USF_result_delay,
                                  a.AccessType);
      ++p.n_attempts;
      if (p.n_attempts > p.max_retrans) {
        p.PRACH_state = L1S_PRACH_IDLE;
        return;
      }
      // The distance runs from the frame of the attempt, so the frames spent waiting for the
      // result come off: 60 with a delay of 1 leaves 59.
      p.retry_distance = p.remaining_distance = static_cast<s16>(l1s13_34NextPrachAttempt() - p.USF_result_delay);
      p.USF_result_delay = L1S_NO_RESULT;
      p.PRACH_state = L1S_PRACH_ALIGN;
      return;
    }
    default:
      return;
  }
}

}  // namespace

bool l1s13_35EvalPrachParam(const t_prach_param& r) {
  // The limits match the table lookups below, and nothing is stored unless all of them hold.
  if (r.max_retrans >= 4 || r.s > 9 || r.tx_integer >= 16 || (r.persistence_level > 15 && r.persistence_level != 255) ||
      r.prach_random_size >= 32) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_PRACH_PARAM);
    return false;
  }
  t_l1s_Prach& p = P();
  p.max_retrans = tab_max_retrans[r.max_retrans];
  p.s = tab_s_52[r.s];
  p.tx_integer = tab_tx_integer_52[r.tx_integer];
  p.persistence_level = r.persistence_level == L1S_NO_PERSISTENCE ? u8{L1S_NO_PERSISTENCE}
                                                                  : tab_persistence_level[r.persistence_level];
  p.prach_random_size = r.prach_random_size;
  return true;
}

void l1s13_6InitPrachTxStateMachine() {
  t_l1s_Prach& p = P();
  p.PRACH_state = p.persistence_level < L1S_NO_PERSISTENCE ? L1S_PRACH_SOON : L1S_PRACH_IDLE;
  p.retry_distance = p.remaining_distance = 2;
  ClearUsf();
  p.USF_result_delay = L1S_NO_RESULT;
  p.n_attempts = 0;
}

void l1s13_5PrachTxStateMachine() {
  t_l1s_Prach& p = P();
  switch (p.PRACH_state) {
    case L1S_PRACH_ALIGN: return Align();
    case L1S_PRACH_LATE: return Late();
    case L1S_PRACH_SOON:
      // Counts while a result is awaited or known, whatever it says; NOW sorts out a mismatch and
      // restores the distance.
      if (p.USF_state != L1S_USF_NOT_AWAITED && --p.remaining_distance == 0) p.PRACH_state = L1S_PRACH_NOW;
      return;
    case L1S_PRACH_NOW: return Now();
    default: return;
  }
}

bool l1s13_23TryPrach() {
  t_l1s_Prach& p = P();
  p.pers_lvl_criteria = p.persistence_level <= l1s2_8GenRandom(16);
  return p.pers_lvl_criteria;
}

void l1s13_33ReqCondPrach(u16 vp_Freq) {
  t_l1s_Prach& p = P();
  t_dsp_TxRachParam& a = s_l1s_PrachRa;
  a.Freq = vp_Freq;
  const u8 vl_Range = p.prach_random_size >= 8 ? u8{0} : static_cast<u8>(1u << p.prach_random_size);
  const u8 r = l1s2_8GenRandom(vl_Range);
  // The 11-bit form spreads the random number: r = 0x16 with prach_data 0x7C gives 5 << 8, 0x7C
  // and 2, together 0x57E.
  if (a.AccessType != AB_11BIT)
    a.RachData = static_cast<u16>(p.prach_data + r);
  else
    a.RachData = static_cast<u16>(((r >> 2) & 7) << 8 | (p.prach_data & 0xFC) | (r & 3));
  dsp3_0CtrlTxRach(&a);
  l1s13_40MarkBusyQb(RACH_START);
}

s16 l1s13_34NextPrachAttempt() { return static_cast<s16>(P().s + l1s2_9GenRandomExtra(P().tx_integer)); }

void l1s13_2OnReadUpdateAllocation() {
  t_dsp_ReadAllocation r{};
  // Read before the idle test, so the result is fetched even when the PRACH has stopped meanwhile.
  DSP13_2ReadTSAllocation(&r);
  t_l1s_Prach& p = P();
  if (p.PRACH_state == L1S_PRACH_IDLE) return;
  p.USF_state = r.RetTxBitField[0] ? L1S_USF_MATCHED : L1S_USF_NOT_MATCHED;
}

void l1s13_8OnStopPrachReq() {
  l1s9_1SendCnfMsg(MP_pack_stop_prach_cnf);
  P().PRACH_state = L1S_PRACH_IDLE;
}

void l1s13_38SetPersistenceLevel(u8 v) { P().persistence_level = tab_persistence_level[v & 15]; }

void l1s13_40MarkBusyQb(u16 q) {
  // Marks the slot of q with one before and two after: 1875 / 625 = 3 gives 15 << 2, bits 2 to 5.
  // High values spill into the next frame's byte.
  const u16 b = q > L1_QB_PER_SLOT ? static_cast<u16>(15u << ((q / L1_QB_PER_SLOT - 1) & 7)) : u16{3};
  P().res_busy = static_cast<u16>(P().res_busy | b);
}

u8 l1s13_PbcchFrame(u8 f, u8 vp_PbcchTs, u8 vp_PccchTs) {
  return vp_PbcchTs < vp_PccchTs ? static_cast<u8>(f + 1 == 52 ? 0 : f + 1) : f;
}

u16 l1s13_PbcchBusy(u8 vp_PbcchTs, u8 vp_PccchTs) {
  if (vp_PbcchTs == vp_PccchTs) return 1;
  // Covers the PBCCH slot and the one before it: PCCCH slot 2 and PBCCH slot 5 give 3 << 2, bits 2
  // and 3.
  const u32 s = vp_PbcchTs > vp_PccchTs ? vp_PbcchTs - vp_PccchTs - 1u : vp_PbcchTs + 7u - vp_PccchTs;
  return static_cast<u16>(3u << (s & 7));
}

void l1s13_27CalcPsiRateGroup(s32 vp_Fn, u8 vp_PbcchTs, u8 vp_PccchTs) {
  t_seq_global& g = s_l1s_Gl;
  const t_l1s_PsiRead& ps = s_l1s_Psi;
  const s32 vl_Hyper = static_cast<s32>(L1_FN_MOD) * L1_FN_DIV;
  s32 F = vp_Fn;
  if (vp_PbcchTs < vp_PccchTs) F = F + 1 == vl_Hyper ? 0 : F + 1;
  const u8 k = tab_block_no_52[F % 52];
  const s32 R = ps.psi_param.psi1_repeat_period ? ps.psi_param.psi1_repeat_period : 256;
  const s32 hr = ps.psi_param.psi_count_hr, lr = ps.psi_param.psi_count_lr;
  const s32 TC = (F / 52) % R, q = (F / 52) / R;
  const u8 b = ps.pccch_org.bs_pbcch_blks;
  s32 n = 0, L = 0;
  bool vl_Listed = true;
  const s32 m = b + 1;  // PBCCH blocks per 52-multiframe
  switch (b) {
    case 0: vl_Listed = k == 0; break;
    case 1: vl_Listed = k == 0 || k == 6; break;
    case 2: vl_Listed = k == 0 || k == 3 || k == 6; break;
    case 3: vl_Listed = k == 0 || k == 3 || k == 6 || k == 9; break;
    default: l1t_GeneralDefense(DIN_GD_BLOCKING, GD_RATE_GROUP | 4); return;
  }
  if (!vl_Listed) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, GD_RATE_GROUP | b);
    return;
  }
  // Position of the block in the repeat period, the PSI1 blocks left out.
  const s32 vl_Slot = k == 0 ? 0 : k == 3 ? 1 : k == 6 ? (b == 1 ? 1 : 2) : 3;
  if (b == 0) {
    n = TC - 1;
    L = R - hr - 1;
  } else {
    n = m * TC - 2 + vl_Slot;
    L = m * R - hr - 2;
  }
  // In the first multiframe of a period, blocks 0 and 6 are PSI1, so blocks 3 and 9 take the first
  // two positions.
  if (TC == 0) n = k == 0 || k == 6 ? -1 : k == 3 ? 0 : 1;
  if (n < 0) {
    g.dsp_rate_group = 2;
  } else if (n < hr) {
    g.dsp_rate_group = 0;
    g.search_hr_cnt = static_cast<u8>(n + 1);
  } else {
    g.dsp_rate_group = 1;
    // No low-rate instances: none to count.
    const s32 x = q * L + n - hr;
    g.search_lr_cnt = lr ? static_cast<u8>(((x % lr) + lr) % lr + 1) : u8{0};
  }
}
