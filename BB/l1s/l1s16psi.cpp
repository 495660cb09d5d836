// PBCCH and PSI scheduling: the positions of a PSI period (PSI1, the
// high-rate part every period, the low-rate part cycling across periods),
// the search for the next wanted block and the synchronisation of the
// reading state to the frame now.
#include "l1s16psi.h"

#include "din3gd.h"
#include "l1t.h"

// Works out how many frames lie between now and the next PBCCH block worth reading.
// l1s16_24InitPsiData loads the wanted instances as bits, l1s16_23SynchronizeHrLrPsi fits the
// counters to the current frame, and l1s16_22IdlePbcchDist walks on from the block just read,
// restarting the other two once the wish is fulfilled. The counters are split between s_l1s_Psi
// and s_l1s_Gl and must be changed together: rate group, block index and search counts describe
// one chosen block.
t_l1s_PsiRead s_l1s_Psi;

namespace {

enum : u16 { MF52 = 52, PSI1_REPEAT = 26, FRAME13 = 13, PSI1_AGAIN = 120 };
enum : u8 { RG_HR = 0, RG_LR = 1, RG_PSI1 = 2, LR_WORDS = 4, MAX_INSTANCES = 64 };

t_l1s_PsiRead& S() { return s_l1s_Psi; }
t_seq_global& G() { return s_l1s_Gl; }
void Blocking(u32 vp_Code) { l1t_GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

u32 Prp() { return S().psi_param.psi1_repeat_period ? S().psi_param.psi1_repeat_period : 256u; }
u32 Period() { return MF52 * Prp(); }
u8 Nb() { return static_cast<u8>((S().pccch_org.bs_pbcch_blks & 3) + 1); }
// 42432 is 816 x 52, so the remainder equals that of the full frame number.
// l1s16_23SynchronizeHrLrPsi swaps fn_mod42432 for a moment so that this and Dist measure from
// another frame.
u32 R() { return G().fn_mod42432 % MF52; }
u8 Next(u8 i) { return static_cast<u8>(i + 1 >= Nb() ? 0 : i + 1); }
u32 Dist(u8 i) {
  // The result is 1 to 52: a block starting in this very frame counts as the one a multiframe
  // later. Block frame 4 seen from frame 30 gives -26, hence 26.
  const s32 d = s32{S().a_avail_pbcch_blks[i]} - static_cast<s32>(R());
  return static_cast<u32>(d <= 0 ? d + MF52 : d);
}
// Low-rate instances that can be read: none without low-rate positions.
u8 LrCount() { return S().avail_lr_pbcch_in_per ? S().psi_param.psi_count_lr : 0; }
bool Frame13Case() { return S().psi_param.psi_count_hr == 0 && Nb() >= 3; }
u32 Fn() { return static_cast<u32>(G().fn); }

// Frames to the start of the period after the one of frame B, plus o.
u32 NextPeriod(u32 B, u32 o, u32 r) { return o + MF52 * ((Prp() - 1) - ((B / MF52) % Prp())) + (MF52 - r); }

bool HrWanted(u8 h) { return h < S().psi_param.psi_count_hr && h < 16 && (S().decod_hr_lr[0] >> h & 1); }
bool LrWanted(u8 s, u32 vp_Code) {
  // The word index is checked before use: instance 20 is bit 4 of low-rate word 1, while 64 and
  // above are reported and count as not wanted.
  if (s / 16 >= LR_WORDS) {
    Blocking(vp_Code);
    return false;
  }
  return s < LrCount() && (S().decod_hr_lr[1 + s / 16] >> (s % 16) & 1);
}

// Wanted bits at or beyond the instance counts can never be read.
void KeepReadable(u16* pp_Words) {
  const u8 hr = S().psi_param.psi_count_hr, lr = LrCount();
  pp_Words[0] &= hr >= 16 ? u16{0xFFFF} : static_cast<u16>((1u << hr) - 1);
  for (u8 w = 0; w < LR_WORDS; ++w) {
    const s32 n = s32{lr} - 16 * w;
    // With 20 low-rate instances n is 20, 4, -12, -28, giving 0xFFFF, 0x000F, 0, 0.
    pp_Words[1 + w] &= n >= 16 ? u16{0xFFFF} : n <= 0 ? u16{0} : static_cast<u16>((1u << n) - 1);
  }
}

// The low-rate part of the period starts; the frame-13 block, read or
// not, was its first position.
void EnterLowRate() {
  G().dsp_rate_group = RG_LR;
  S().cnt_lr_pbcch_in_per = Frame13Case() ? 1 : 0;
}

}  // namespace

void l1s16_24InitPsiData(const t_psi_to_decode* pp_PsiToDecode) {
  t_l1s_PsiRead& s = S();
  t_psi_to_decode& w = G().psi_to_decode;
  if (pp_PsiToDecode) {
    w.psi_to_decode = pp_PsiToDecode->psi_to_decode;
    w.period_start = pp_PsiToDecode->period_start;
    if (w.psi_to_decode == 0) {
      for (u16& x : w.hr_lr) x = 0xFFFF;
    } else {
      for (u8 k = 0; k < 5; ++k) w.hr_lr[k] = pp_PsiToDecode->hr_lr[k];
    }
    // Order 0 sets every bit, so the mask must come after it; a bit past the counts would never be
    // cleared and the pass could not complete.
    KeepReadable(w.hr_lr);
  }
  for (u8 k = 0; k < 5; ++k) s.decod_hr_lr[k] = w.hr_lr[k];
  G().dsp_rate_group = 0;
  s.decoded_hr_pbcch_idx = s.decoded_lr_pbcch_idx = 0;
  s.cur_pbcch_idx = 0;
  G().search_lr_cnt = G().search_hr_cnt = 0;
  s.psi1_decoded = 0;
  s.psi_30_sec_mfrm_cnt = 0;
  s.cnt_hr_pbcch_in_per = s.cnt_lr_pbcch_in_per = 0;
  // Prp() is at least 1, so this is at most 120; a repeat period of 8 gives 15, one of 256 gives
  // 0.
  s.psi_30_sec_mfrm = static_cast<u8>(PSI1_AGAIN / Prp());
}

u32 l1s16_20IdleSetPbcch(t_psi_to_decode* pp_PsiToDecode) {
  const bool vl_Now = pp_PsiToDecode->period_start & 1;
  const u32 o = vl_Now ? 0 : L1S_PSI_LATER;
  const u32 B = vl_Now ? Fn() : (Fn() + L1S_PSI_LATER) % static_cast<u32>(L1_HYPERFRAME);
  switch (pp_PsiToDecode->psi_to_decode) {
    case 3: return L1S_NO_PBCCH;
    case 2:
      G().dsp_rate_group = RG_PSI1;
      S().cur_pbcch_idx = S().cnt_hr_pbcch_in_per = 0;
      G().search_hr_cnt = 0;
      S().psi1_decoded = 0;
      // R() of the current frame also serves the later start, because 6240 is 120 whole
      // multiframes. Starting now, repeat period 8 and frame 100 give 52 x 6 + 4 = 316, which
      // reaches frame 416.
      return NextPeriod(B, o, R());
    default:
      Blocking(0x13101400);
      return o;
  }
}

s16 l1s16_22IdlePbcchDist() {
  t_l1s_PsiRead& s = S();
  t_seq_global& g = G();
  u8 i = Next(s.cur_pbcch_idx);
  // Skip adds 52 each time the walk comes round to this block, so D holds whole multiframes and
  // Dist supplies the rest at the end.
  const u8 vl_Start = i;
  u32 D = 0;
  switch (g.psi_to_decode.psi_to_decode) {
    case 3: return static_cast<s16>(L1S_NO_PBCCH);
    case 2:
      g.dsp_rate_group = RG_PSI1;
      if (!s.psi1_decoded)
        D = s.a_avail_pbcch_blks[i] == PSI1_REPEAT ? PSI1_REPEAT - R() : NextPeriod(Fn(), 0, R());
      else if (g.psi_to_decode.period_start & 2)
        D = NextPeriod(Fn(), 0, R());
      else
        D = NextPeriod((Fn() + L1S_PSI_LATER) % static_cast<u32>(L1_HYPERFRAME), L1S_PSI_LATER, R());
      s.cur_pbcch_idx = i;
      // The longest wait, 6240 + 52 x 256 = 19552, fits an s16 and stays below L1S_NO_PBCCH.
      return static_cast<s16>(D);
    case 0: case 1: break;
    default:
      Blocking(0x13101602);
      return 0;
  }

  // a. The block just read.
  ++s.cnt_hr_pbcch_in_per;
  if (s.cnt_hr_pbcch_in_per < s.avail_hr_pbcch_in_per || s.avail_lr_pbcch_in_per == 0)
    g.dsp_rate_group = RG_HR;
  else if (g.dsp_rate_group == RG_LR)
    ++s.cnt_lr_pbcch_in_per;
  else
    EnterLowRate();

  // b. The reading pass is complete.
  bool vl_LrLeft = false;
  for (u8 w = 1; w <= LR_WORDS; ++w) vl_LrLeft |= LrCount() != 0 && s.decod_hr_lr[w] != 0;
  if (s.decod_hr_lr[0] == 0 && s.psi1_decoded && !vl_LrLeft) {
    // The reload has to come first: the synchronisation tests the wanted bits, which are all used
    // up here.
    l1s16_24InitPsiData(nullptr);
    const u32 vl_From = g.psi_to_decode.period_start & 2 ? Fn() : Fn() + L1S_PSI_LATER;
    return static_cast<s16>(l1s16_23SynchronizeHrLrPsi(static_cast<s32>(vl_From)));
  }

  // c. The next wanted block.
  auto Skip = [&] {
    i = Next(i);
    if (i == vl_Start) D += MF52;
  };
  // PSI1 comes back within 121 periods; a period without positions never.
  for (u16 vl_Periods = 0;; ++vl_Periods) {
    if (vl_Periods > PSI1_AGAIN + 1) {
      s.cur_pbcch_idx = i;
      return static_cast<s16>(L1S_NO_PBCCH);
    }
    if (g.dsp_rate_group != RG_LR) {
      u8 k = s.cnt_hr_pbcch_in_per;
      bool vl_Chosen = false;
      while (k < s.avail_hr_pbcch_in_per && !vl_Chosen) {
        const u8 vl_Frame = s.a_avail_pbcch_blks[i];
        if (k == 0 || (k <= 2 && vl_Frame == PSI1_REPEAT)) {
          if (!s.psi1_decoded) {
            g.dsp_rate_group = RG_PSI1;
            vl_Chosen = true;
            break;
          }
          // Counts period starts passed with PSI1 already read. With a limit of 15 the sixteenth
          // one makes PSI1 wanted again, so its next position is chosen.
          if (k == 0 && s.psi_30_sec_mfrm_cnt++ >= s.psi_30_sec_mfrm) s.psi1_decoded = 0;
          Skip();
        } else if (HrWanted(g.search_hr_cnt)) {
          g.dsp_rate_group = RG_HR;
          // The count moves past the chosen instance; l1s17_12MarkDecodedPsi subtracts one to find
          // the bit to clear.
          ++g.search_hr_cnt;
          vl_Chosen = true;
          break;
        } else if (Frame13Case() && k == 1 && vl_Frame == FRAME13) {
          if (s.psi_param.psi_count_lr != 0) {
            if (g.search_lr_cnt >= s.psi_param.psi_count_lr) g.search_lr_cnt = 0;
            if (LrWanted(g.search_lr_cnt, 0x13101600)) {
              D += Dist(i);
              ++g.search_lr_cnt;
              g.dsp_rate_group = RG_LR;
              // Step a of the next call raises this to 1, so the walk resumes in the high-rate
              // part if positions are left there, although a low-rate block was read in between.
              s.cnt_hr_pbcch_in_per = 0;
              s.cur_pbcch_idx = i;
              return static_cast<s16>(D);
            }
            ++g.search_lr_cnt;
          }
          Skip();
          // Frame 13 is not part of avail_hr_pbcch_in_per, so it and the PSI1 repeat behind it are
          // passed within a single step of k.
          if (s.a_avail_pbcch_blks[i] == PSI1_REPEAT) {
            if (!s.psi1_decoded) {
              g.dsp_rate_group = RG_PSI1;
              vl_Chosen = true;
              break;
            }
            Skip();
          }
        } else {
          Skip();
          ++g.search_hr_cnt;
        }
        ++k;
      }
      s.cnt_hr_pbcch_in_per = k;
      if (vl_Chosen) break;
      EnterLowRate();
    }
    u8 k = s.cnt_lr_pbcch_in_per;
    bool vl_Chosen = false;
    while (k < s.avail_lr_pbcch_in_per) {
      if (g.search_lr_cnt >= s.psi_param.psi_count_lr) g.search_lr_cnt = 0;
      if (LrWanted(g.search_lr_cnt, 0x13101601)) {
        ++g.search_lr_cnt;
        vl_Chosen = true;
        break;
      }
      Skip();
      ++g.search_lr_cnt;
      ++k;
    }
    s.cnt_lr_pbcch_in_per = k;
    if (vl_Chosen) break;
    g.dsp_rate_group = RG_HR;
    s.cnt_lr_pbcch_in_per = s.cnt_hr_pbcch_in_per = 0;
    // High-rate instances restart with each period. search_lr_cnt is kept, since the low-rate
    // cycle runs on across periods.
    g.search_hr_cnt = 0;
  }
  D += Dist(i);
  s.cur_pbcch_idx = i;
  return static_cast<s16>(D);
}

u32 l1s16_23SynchronizeHrLrPsi(s32 vp_Fn) {
  const u32 vp_StartFn = static_cast<u32>(vp_Fn);
  t_l1s_PsiRead& s = S();
  t_seq_global& g = G();
  const u32 fn = Fn(), P = Period(), nb = Nb();
  // Besides asking for PSI1, this keeps the call to l1s16_22IdlePbcchDist further down out of its
  // pass-complete branch, which would call back into this function.
  s.psi1_decoded = 0;
  const u32 H = s.avail_hr_pbcch_in_per + (Frame13Case() ? 1u : 0u);
  const u8 CL = LrCount();
  // Frames after which period start and low-rate instance line up again: 3 positions per period
  // and 4 instances repeat after 12 periods. It is zero without low-rate instances, so the
  // divisions by it sit behind CL != 0.
  const u32 L = P * CL * s.avail_lr_pbcch_in_per;

  if (vp_StartFn != fn) {
    s.cur_pbcch_idx = s.cnt_hr_pbcch_in_per = 0;
    g.search_hr_cnt = 0;
    g.dsp_rate_group = RG_PSI1;
    if (CL != 0) {
      const u32 x = fn % L;
      const u32 q = (x + L1S_PSI_LATER) / P + 1;
      // q is the first period starting later than x + 6240. For P = 416 and x = 100 it is 16; 3
      // positions per period and 5 instances then start at 48 % 5 = 3.
      g.search_lr_cnt = static_cast<u8>((u32{s.avail_lr_pbcch_in_per} * q) % CL);
      s.cnt_lr_pbcch_in_per = 0;
      if (P * q < x + L1S_PSI_LATER) Blocking(0x13101703);
      return P * q - x;
    }
    return (vp_StartFn - fn) + NextPeriod(vp_StartFn, 0, vp_StartFn % MF52);
  }

  // a. The first PBCCH block after now and its position in the period.
  const u32 P0 = fn - fn % P;
  const u32 m = (fn - P0) / MF52;
  const u32 M0 = P0 + MF52 * m;
  u32 j = 0;
  while (j < nb && M0 + s.a_avail_pbcch_blks[j] <= fn) ++j;
  // With no block left in this multiframe the next one is taken at frame 0 of the following
  // multiframe.
  u32 N = j < nb ? M0 + s.a_avail_pbcch_blks[j] : M0 + MF52;
  const u32 pos = N % P == 0 ? 0 : (m * nb + j) % 256;

  // b. Beyond the hyperframe.
  g.dsp_rate_group = RG_LR;
  if (N >= static_cast<u32>(L1_HYPERFRAME)) {
    s.cur_pbcch_idx = s.cnt_hr_pbcch_in_per = s.cnt_lr_pbcch_in_per = 0;
    g.search_hr_cnt = g.search_lr_cnt = 0;
    g.dsp_rate_group = RG_PSI1;
    return N - fn;
  }

  // c. Where the position lies.
  auto Set = [&](u32 cur, u32 ch, u8 rg, u32 sh) {
    s.cur_pbcch_idx = static_cast<u8>(cur);
    s.cnt_hr_pbcch_in_per = static_cast<u8>(ch);
    g.dsp_rate_group = rg;
    g.search_hr_cnt = static_cast<u8>(sh);
  };
  if (pos == 0) {
    Set(0, 0, RG_PSI1, 0);
  } else if (pos >= H) {
    g.dsp_rate_group = RG_LR;
  } else if (nb == 1) {
    // search_hr_cnt is one more than the instance at this position. With one block per multiframe
    // only position 0 is PSI1, so position 1 is instance 0 and the count is 1; with more blocks
    // the PSI1 repeat takes a further position, hence pos - 1 below.
    Set(0, pos, RG_HR, pos);
  } else if (nb == 2) {
    if (pos == 1)
      Set(1, 1, RG_PSI1, 0);
    else
      Set(pos % 2, pos, RG_HR, pos - 1);
  } else if (pos == 2) {
    Set(2, 2, RG_PSI1, 0);
  } else if (pos == 1 && s.psi_param.psi_count_hr > 0) {
    Set(1, 1, RG_HR, 1);
  } else if (pos == 1) {
    s.cur_pbcch_idx = 1;
    s.cnt_hr_pbcch_in_per = 1;
    g.dsp_rate_group = RG_LR;
    s.cnt_lr_pbcch_in_per = 0;
    g.search_lr_cnt = 0;
  } else {
    Set(pos % nb, pos, RG_HR, pos - 1);
  }

  // d. The low-rate part.
  u32 s0 = 0;
  if (CL != 0) {
    // Instance at the start of the period that holds N: 3 positions per period, period 7 of the
    // cycle and 5 instances give 21 % 5 = 1.
    s0 = (u32{s.avail_lr_pbcch_in_per} * ((N % L) / P)) % CL;
    g.search_lr_cnt = static_cast<u8>(s0);
    if (g.dsp_rate_group != RG_LR) {
      s.cnt_lr_pbcch_in_per = 0;
    } else {
      s.cnt_hr_pbcch_in_per = s.avail_hr_pbcch_in_per;
      g.search_hr_cnt = 0;
      // First low-rate position of the period; H = 5 with 4 blocks is block 1 of multiframe 1. The
      // loop then counts the low-rate positions before N.
      u32 b = P0 + MF52 * (H / nb) + s.a_avail_pbcch_blks[H % nb];
      u32 idx = H % nb, c = 0;
      while (b < N && c < s.avail_lr_pbcch_in_per) {
        ++c;
        idx = idx + 1 >= nb ? 0 : idx + 1;
        b = (b - b % MF52) + (idx == 0 ? MF52 : 0) + s.a_avail_pbcch_blks[idx];
      }
      if (Frame13Case() && N > P0 + FRAME13) ++c;
      g.search_lr_cnt = static_cast<u8>((s0 + c) % CL);
      s.cnt_lr_pbcch_in_per = static_cast<u8>(c);
      if (Frame13Case() && pos == 1) {
        s.cnt_hr_pbcch_in_per = s.cnt_lr_pbcch_in_per = 0;
        g.search_hr_cnt = 0;
      }
      s.cur_pbcch_idx = static_cast<u8>(pos % nb);
      g.dsp_rate_group = RG_LR;
    }
  } else if (pos >= H) {
    s.cur_pbcch_idx = s.cnt_hr_pbcch_in_per = 0;
    g.search_hr_cnt = 0;
    g.dsp_rate_group = RG_PSI1;
    return (N - fn) + NextPeriod(N, 0, N % MF52);
  }

  // e. A block not wanted: the next one worth reading from there.
  bool vl_Wanted = true;
  if (g.dsp_rate_group == RG_HR) {
    vl_Wanted = HrWanted(g.search_hr_cnt ? static_cast<u8>(g.search_hr_cnt - 1) : u8{0});
  } else if (g.dsp_rate_group == RG_LR) {
    if (CL != 0 && g.search_lr_cnt >= CL) g.search_lr_cnt = 0;
    vl_Wanted = LrWanted(g.search_lr_cnt, 0x13101601);
    // Up to here the count named the instance itself; now it is one past it, as the marking of
    // read blocks expects.
    if (vl_Wanted) ++g.search_lr_cnt;
  }
  if (!vl_Wanted) {
    const u16 vl_Saved = g.fn_mod42432;
    // Makes R() and Dist measure from N instead of the current frame. The old value must be put
    // back before returning, as other code reads it as the time now.
    g.fn_mod42432 = static_cast<u16>(N % L1_FN_MOD);
    if (g.dsp_rate_group == RG_HR && nb == 1 && s.cnt_hr_pbcch_in_per != 0) --s.cnt_hr_pbcch_in_per;
    if (g.dsp_rate_group == RG_LR) ++g.search_lr_cnt;
    N += static_cast<u16>(l1s16_22IdlePbcchDist());
    if (Frame13Case() && N % MF52 == 0 && g.dsp_rate_group == RG_PSI1) {
      s.cnt_hr_pbcch_in_per = s.cnt_lr_pbcch_in_per = 0;
      // The walk reached the next period, whose first low-rate instance lies one period's worth of
      // positions after s0.
      if (CL != 0) g.search_lr_cnt = static_cast<u8>((s.avail_lr_pbcch_in_per + s0) % CL);
    }
    g.fn_mod42432 = vl_Saved;
    if (g.dsp_rate_group == RG_HR)
      s.cnt_hr_pbcch_in_per = static_cast<u8>(nb == 1 ? g.search_hr_cnt : g.search_hr_cnt + 1);
  }

  // f.
  return N > fn ? N - fn : N + L1_FN_MOD - fn;
}

u8* l1s16_25SkipMacHeader(u8* pp_MacHeader) {
  // The top two bits choose the header length: 1 means one octet, 2 means two, or three when the
  // low bit of the second octet is set.
  switch (pp_MacHeader[0] >> 6) {
    case 1: return pp_MacHeader + 1;
    case 2: return pp_MacHeader + ((pp_MacHeader[1] & 1) ? 3 : 2);
    default: return nullptr;
  }
}
