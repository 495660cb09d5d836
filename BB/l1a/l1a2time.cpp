// Frame arithmetic modulo 42432 and the starting-time delay.
#include "din3gd.h"
#include "l1aint.h"
#include "l1t.h"

namespace {

// Adds, subtracts and compares frame numbers that wrap at 42432, carrying into fn_div42432 where a
// full time is kept. The arithmetic routines check their arguments with Valid; a bad one is
// reported, and the time stays unchanged or the result is 0. The comparison takes the shorter way
// round the cycle, and l1a2_15CalcDelay uses the difference to tell a coming start from a passed
// one.
enum : u16 { HALF_CYCLE = 21216, MAX_AHEAD = 20000, ELAPSED = 31901, MIN_DELAY = 5 };

// Both arguments must lie below 42432: else the function's blocking
// report, serial 0 or 1, and false.
bool Valid(u32 vp_Function, u16 vp_T1, u16 vp_T2) {
  if (vp_T1 >= L1_FN_MOD) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1B020000u | vp_Function << 8);
    return false;
  }
  if (vp_T2 >= L1_FN_MOD) {
    l1t_GeneralDefense(DIN_GD_BLOCKING, 0x1B020001u | vp_Function << 8);
    return false;
  }
  return true;
}

void Level2(u8 vp_Serial) { l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x1B021B00u | vp_Serial); }

}  // namespace

void l1a2_24AddToGsmTime(t_gsm_time* pp_Time, u16 vp_Frames) {
  if (!Valid(0x18, pp_Time->fn_mod42432, vp_Frames)) return;
  // 42430 plus 5 gives 42435, hence 3 with one carry. The sum can pass 65535, so it is kept in 32
  // bits.
  u32 vl_Mod = u32{pp_Time->fn_mod42432} + vp_Frames;
  if (vl_Mod >= L1_FN_MOD) {
    vl_Mod -= L1_FN_MOD;
    pp_Time->fn_div42432 = static_cast<u16>((pp_Time->fn_div42432 + 1) % L1_FN_DIV);
  }
  pp_Time->fn_mod42432 = static_cast<u16>(vl_Mod);
}

void l1a2_23SubFromGsmTime(t_gsm_time* pp_Time, u16 vp_Frames) {
  if (!Valid(0x17, pp_Time->fn_mod42432, vp_Frames)) return;
  if (pp_Time->fn_mod42432 < vp_Frames) {
    pp_Time->fn_mod42432 = static_cast<u16>(pp_Time->fn_mod42432 + L1_FN_MOD - vp_Frames);
    // Adding L1_FN_DIV - 1 before the modulo steps back by one without going below zero.
    pp_Time->fn_div42432 = static_cast<u16>((pp_Time->fn_div42432 + L1_FN_DIV - 1) % L1_FN_DIV);
  } else {
    pp_Time->fn_mod42432 = static_cast<u16>(pp_Time->fn_mod42432 - vp_Frames);
  }
}

void l1a2_22SetGsmTime(t_gsm_time* pp_Time) {
  pp_Time->fn_mod42432 = v_l1a_RefTime;
  pp_Time->fn_div42432 = (p_l1a_MainCell && p_l1a_MainCell->Near) ? p_l1a_MainCell->Near->Time.fn_div42432 : 0;
  l1a2_24AddToGsmTime(pp_Time, 5);
}

u16 l1a2_25T1MinusT2Mod42432(u16 vp_T1, u16 vp_T2) {
  if (!Valid(0x19, vp_T1, vp_T2)) return 0;
  return static_cast<u16>((vp_T1 + L1_FN_MOD - vp_T2) % L1_FN_MOD);
}

u16 l1a2_26T1PlusT2Mod42432(u16 vp_T1, u16 vp_T2) {
  if (!Valid(0x1A, vp_T1, vp_T2)) return 0;
  return static_cast<u16>((u32{vp_T1} + vp_T2) % L1_FN_MOD);
}

u16 l1a2_27T1LowerT2Mod42432(u16 vp_T1, u16 vp_T2) {
  if (!Valid(0x1B, vp_T1, vp_T2)) return 0;
  // 42400 against 100 is 132 frames earlier through the wrap, so the answer is 1. Equal times give
  // 0; distances above 20000 are reported and also give 0.
  if (vp_T1 >= vp_T2) {
    const u32 d = vp_T1 - vp_T2;
    if (d >= HALF_CYCLE) {
      if (u32{vp_T2} + L1_FN_MOD - vp_T1 <= MAX_AHEAD) return 1;
      Level2(5);
      return 0;
    }
    if (d > MAX_AHEAD) Level2(4);
    return 0;
  }
  const u32 d = vp_T2 - vp_T1;
  if (d < HALF_CYCLE) {
    if (d <= MAX_AHEAD) return 1;
    Level2(2);
    return 0;
  }
  if (u32{vp_T1} + L1_FN_MOD - vp_T2 > MAX_AHEAD) Level2(3);
  return 0;
}

u16 l1a2_15CalcDelay(u16 vp_Start, u16 vp_Ref, t_l1a_CtxMain* pp_Ctx) {
  // 0xFFFF means no starting time and would fail the range check, so it is handled first.
  if (vp_Start == 0xFFFF) return MIN_DELAY;
  u16 d = l1a2_25T1MinusT2Mod42432(vp_Start, vp_Ref);
  // A difference from 31901 up means the start passed at most 10531 frames ago: start 100 with
  // reference 110 gives 42422, hence delay 5.
  if (d >= ELAPSED) {
    d = MIN_DELAY;
    if (pp_Ctx) pp_Ctx->StartTime = 0xFFFF;
  } else if (d < MIN_DELAY) {
    d = MIN_DELAY;
  }
  return d;
}
