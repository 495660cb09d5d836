// Interrupt entries of the SIM interface: status, DMA and timer compare.
#include "din3gd.h"
#include "dsmc.h"
#include "dsmchw.h"
#include "rtkcore.h"

namespace {

enum : u16 { IER_SIM = 0x0800, IPIR_SIM = 0xF7FF };
enum : u8 { EV_INTERFACE = 0, EV_INTERNAL = 1 };

// Writes 0 to the bits to clear and 1 to all others, without reading the register first.
void ClearStatus(u16 vp_Bits) { dsmc_Status = static_cast<u16>(~vp_Bits); }

// The interrupt controller takes the next SIM interrupt.
void Rearm() {
  // The enable register is shared with other sources, so its read-modify-write runs masked. The
  // SIM source is off while its request bit is cleared; 0xF7FF is the complement of 0x0800.
  const u32 s = mc_rtk_save_disable_all_int();
  kid_Icu.ier &= static_cast<u16>(~IER_SIM);
  kid_Icu.ipir = IPIR_SIM;
  kid_Icu.ier |= IER_SIM;
  mc_rtk_restore_all_int(s);
}

// Counts down the errors still tolerated: from 3, two errors leave 2 and then 1, and the third
// ends the exchange. If the DMA count has moved since the last error, characters got through in
// between and the allowance returns to 3.
void CountParityError() {
  ClearStatus(DSMC_ST_RX_PARITY | DSMC_ST_TX_PARITY);
  if (dsmc_Dma().dmcon & DSMC_DMA_RUN) {
    const u16 count = dsmc_Dma().dmcount;
    if (v_dsmc_ParityErrorCounter < 3 && count != v_dsmc_CptDMA) v_dsmc_ParityErrorCounter = 3;
    v_dsmc_CptDMA = count;
  }
  const u32 was = v_dsmc_ParityErrorCounter;
  if (was) v_dsmc_ParityErrorCounter = was - 1;
  if (was <= 1) dsmc1_7EndExchange(DSMC_CAUSE_FROM_STATUS);
}

void KeepRegisters() {
  v_dsmc_siscr0 = dsmc_Control;
  v_dsmc_sisr0 = dsmc_Status;
  v_dsmc_sirx0 = dsmc_Receive;
  v_dsmc_cguc = dsmc_Cguc;
  v_dsmc_pdcuc = dsmc_Pdcuc;
  v_dsmc_sleep = v_dpw_SleepBitField;
  v_dsmc_InstructionCopy = p_dsmc_DriverCalls ? p_dsmc_DriverCalls->p_CurrentInstruction() : 0;
}

}  // namespace

void dsmc0_0SIMStatInterrupt() {
  const u16 st = dsmc_Status;
  // The flags are cleared below, so dsmc1_6GetInternalCause later works out the cause from this
  // copy.
  v_dsmc_ITStatus = st;
  if (st & (DSMC_ST_RX_PARITY | DSMC_ST_BIT3 | DSMC_ST_WAITING | DSMC_ST_CARD_EVENT | DSMC_ST_TX_PARITY)) {
    if (st & DSMC_ST_CARD_EVENT) {
      ClearStatus(DSMC_ST_CARD_EVENT);
      dsmc_ArmTimer(DSMC_TIMER_CARD_EVENT, 2);
    } else if (st & (DSMC_ST_RX_PARITY | DSMC_ST_TX_PARITY)) {
      CountParityError();
    } else {
      // The registers are kept first, because the next two calls change status, control and DMA.
      KeepRegisters();
      ClearStatus(DSMC_ST_BIT3 | DSMC_ST_WAITING);
      dsmc1_7EndExchange(DSMC_CAUSE_FROM_STATUS);
    }
  } else if (st & DSMC_ST_RECEIVED) {
    const u8 b = dsmc_Receive;
    if (p_dsmc_ReceptionPtr) *p_dsmc_ReceptionPtr = b;
    ClearStatus(DSMC_ST_RECEIVED);
    v_dsmc_TimeAtEndOfReception = dsmc_TimerCounter;
    // A byte received without error restores the full parity allowance.
    v_dsmc_ParityErrorCounter = 3;
    p_dsmc_CallbackAddr();
  } else if (st & DSMC_ST_SENT) {
    ClearStatus(DSMC_ST_SENT);
    p_dsmc_CallbackAddr();
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x21000000);
  }
  Rearm();
}

void dsmc0_1DMAStatInterrupt() {
  const u16 con = dsmc_Dma().dmcon;
  if (con & DSMC_DMA_ERROR) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x21000100);
  } else if ((con & DSMC_DMA_TX) && (con & DSMC_DMA_TX_DONE)) {
    // The DMA is stopped before the callback, which may start the next transfer; clearing dmcon
    // afterwards would stop that one.
    dsmc_Dma().dmcon = 0;
    p_dsmc_CallbackAddr();
  } else if (!(con & DSMC_DMA_TX) && (con & DSMC_DMA_DONE)) {
    v_dsmc_TimeAtEndOfReception = dsmc_TimerCounter;
    dsmc_Dma().dmcon = 0;
    p_dsmc_CallbackAddr();
  } else if (!((con & DSMC_DMA_TX) && (con & DSMC_DMA_DONE))) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x21000101);
  }
  Rearm();
}

void dsmc0_2TimerInterrupt() {
  const u32 s = mc_rtk_save_disable_all_int();
  if (v_dsmc_TimerSource & DSMC_TIMER_CARD_EVENT) {
    RtkSetEvent(v_dsmc_InterfaceEventTaskNbr, EV_INTERFACE);
    v_dsmc_TimerSource &= ~DSMC_TIMER_CARD_EVENT;
  }
  // One compare serves all sources, so each pending bit is tested. DSMC_TIMER_END alone keeps the
  // cause that dsmc1_7EndExchange stored; if stop and restart are both pending, the restart cause
  // overwrites the other.
  if (v_dsmc_TimerSource & (DSMC_TIMER_END | DSMC_TIMER_CLOCK_STOP | DSMC_TIMER_CLOCK_RESTART)) {
    if (v_dsmc_TimerSource & DSMC_TIMER_CLOCK_STOP) {
      if (v_dsmc_PowerDownAuthorized) dsmc_StopClockNow();
      v_dsmc_InternalEventCause = DSMC_CAUSE_CLOCK_STOPPED;
      v_dsmc_TimerSource &= ~DSMC_TIMER_CLOCK_STOP;
    }
    if (v_dsmc_TimerSource & DSMC_TIMER_CLOCK_RESTART) {
      v_dsmc_InternalEventCause = DSMC_CAUSE_CLOCK_RESTARTED;
      v_dsmc_TimerSource &= ~DSMC_TIMER_CLOCK_RESTART;
    }
    v_dsmc_TimerSource &= ~DSMC_TIMER_END;
    RtkSetEvent(v_dsmc_InternalEventTaskNbr, EV_INTERNAL);
  }
  if (v_dsmc_TimerSource & DSMC_TIMER_DELAYED_TX) {
    // Cleared before the call, so that a new arming made inside it is not lost.
    v_dsmc_TimerSource &= ~DSMC_TIMER_DELAYED_TX;
    if (p_dsmc_DriverCalls) p_dsmc_DriverCalls->p_SendDelayedData();
  }
  mc_rtk_restore_all_int(s);
}
