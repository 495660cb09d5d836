// The global tick counter on compare channel 1 of timer unit 1: a 4 ms
// interrupt (1000 counts of 4 us).
#include "din5reg.h"
#include "lk4int.h"
#include "org.h"
#include "rtke.h"

u32 v_Global_sec, v_Global_microsec;

namespace {
enum : u32 { REG_COUNTER = 0xFFFF970Au, REG_COMPARE = 0xFFFF970Eu };
enum : u16 { ENABLE = 0x0008, STEP = 1000 };
enum : u8 { MATCH = 0x02 };
enum : u32 { TICK_US = 4000, SECOND_US = 1000000 };

void ClearMatch() {
  din5_Wr8(DIN_REG_TIMER1_FLAGS, static_cast<u8>(din5_Rd8(DIN_REG_TIMER1_FLAGS) & ~MATCH));
}
// Moves the compare vp_From counts on, with every interrupt masked.
void Arm(u32 vp_From) {
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  din5_Wr16(REG_COMPARE, static_cast<u16>(din5_Rd16(vp_From) + STEP));
  mc_rtk_restore_all_int(vl_Status);
}
}  // namespace

void lk_StartGlobalTimer() {
  v_Global_sec = v_Global_microsec = 0;
  ClearMatch();
  Arm(REG_COUNTER);
  din5_Wr16(DIN_REG_TIMER1_CONTROL, static_cast<u16>(din5_Rd16(DIN_REG_TIMER1_CONTROL) | ENABLE));
}

void lk_StopGlobalTimer() {
  v_Global_sec = v_Global_microsec = 0;
  ClearMatch();
  din5_Wr16(DIN_REG_TIMER1_CONTROL, static_cast<u16>(din5_Rd16(DIN_REG_TIMER1_CONTROL) & ~ENABLE));
}

void lk4_13TimerInterrupt() {
  v_Global_microsec += TICK_US;
  if (v_Global_microsec >= SECOND_US) {
    ++v_Global_sec;
    if (!fTimerOn && (nbStop == 0 || nbStop >= 5)) {
      lk_StopGlobalTimer();
      return;
    }
    if (v_Global_sec == 0xFFFFFFFFu) v_Global_sec = 0;
    v_Global_microsec -= SECOND_US;
  }
  ClearMatch();
  Arm(REG_COMPARE);
}

u32 lk_GetGlobalTickCount(u8 Type) {
  // Both counts from one tick: the interrupt may fall between two reads.
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  const u32 us = v_Global_microsec, s = v_Global_sec;
  mc_rtk_restore_all_int(vl_Status);
  switch (Type) {
    case 0: return s;
    case 1: return s * 10 + us / 100000;
    case 2: return s * 100 + us / 10000;
    case 3: return s * 1000 + us / 1000;
    case 4: return s * 1000000 + us;
    default: return 0;
  }
}
