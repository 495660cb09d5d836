// SIM interface operations called by the SIM card driver.
#include "dsmc.h"
#include "dsmchw.h"
#include "dpw.h"
#include "kid.h"
#include "rtkcore.h"
#include "rtkproc.h"

// Software copy of the chip's control byte: operations change bits here and then write the whole
// byte.
u8 v_dsmc_InterfaceControl = 0x08;
u8 v_dsmc_PowerDownAuthorized = 1;
u32 v_dsmc_ParityErrorCounter;
u32 v_dsmc_InternalEventCause = 1;
// Starts on an empty function because the interrupt entries call it without a null test.
t_dsmc_Callback p_dsmc_CallbackAddr = dsmc1_5NullFunction;
u8* p_dsmc_ReceptionPtr;
u8 v_dsmc_InterfaceStatus;
u8 v_dsmc_InternalEventTaskNbr, v_dsmc_InterfaceEventTaskNbr;
u16 v_dsmc_ITStatus;
u32 v_dsmc_TimerSource;
u16 v_dsmc_CptDMA;
u16 v_dsmc_TimeAtEndOfReception;
u16 v_dsmc_siscr0, v_dsmc_sisr0, v_dsmc_sirx0, v_dsmc_cguc, v_dsmc_pdcuc;
u32 v_dsmc_sleep;
u8 v_dsmc_InstructionCopy;

namespace {

enum : u16 {
  CTL_TRANSMIT = 0x0001, CTL_TX_BYTE = 0x0002, CTL_CLOCK = 0x0004, CTL_RECEIVE = 0x0040,
};
enum : u16 { CGUC_SIM_CLOCK = 0x0080, PIN_SIM = 0x1000 };
enum : u16 { DMA_START_TX = 0x0600, DMA_START_RX = 0x0200 };

// Interrupts are masked because the sleep bit field is shared; an interleaved update could
// otherwise lose another user's bit.
void SetVeto() {
  const u32 s = mc_rtk_save_disable_int();
  v_dpw_SleepBitField |= DSMC_SLEEP_VETO;
  mc_rtk_restore_int(s);
}

void ClearVeto() {
  const u32 s = mc_rtk_save_disable_int();
  v_dpw_SleepBitField &= ~DSMC_SLEEP_VETO;
  mc_rtk_restore_int(s);
}

// Splits the 32-bit address over two registers, for example 0x00123456 into 0x0012 and 0x3456.
// Count and address are loaded before the start, and the buffer must stay valid until the transfer
// ends.
void StartDma(u16 vp_Count, u8* pp_Buffer, u16 vp_Start) {
  const t_DMAU& d = dsmc_Dma();
  const u32 a = rtk_PtrToU32(pp_Buffer);
  d.dmcount = vp_Count;
  d.dmadrpMS16 = static_cast<u16>(a >> 16);
  d.dmadrpLS16 = static_cast<u16>(a);
  DMAU1_30Start(&d, vp_Start);
}

}  // namespace

// ---- Timer compare ----------------------------------------------------------

void dsmc_ArmTimer(u32 vp_Source, u16 vp_Steps) {
  const u32 s = mc_rtk_save_disable_all_int();
  v_dsmc_TimerSource |= vp_Source;
  dsmc_TimerFlags = static_cast<u8>(dsmc_TimerFlags & ~DSMC_TIMER_FLAG_COMPARE1);
  dsmc_TimerCompare1 = static_cast<u16>(dsmc_TimerCounter + vp_Steps);
  dsmc_TimerControl |= DSMC_TIMER_CTL_COMPARE1;
  mc_rtk_restore_all_int(s);
}

// ---- Operations ---------------------------------------------------------------

void dsmc1_5NullFunction() {}

// The task numbers are looked up once here, and the timer interrupt then uses them for its events.
void dsmc1_14InitTaskNumber() {
  v_dsmc_InternalEventTaskNbr = Rtk06_3DetermineTaskNumber(PROCESS_HSMC);
  v_dsmc_InterfaceEventTaskNbr = Rtk06_3DetermineTaskNumber(PROCESS_HECI);
}

void dsmc1_0InitDriver() {
  dsmc_Dma().dmcon = DMA_START_RX;
  dsmc_PinFunction &= static_cast<u16>(~PIN_SIM);
  dsmc_PinFunction |= PIN_SIM;
  dsmc_Cguc |= CGUC_SIM_CLOCK;
  dsmc1_4SetDriverBaudrate(20, 186);
  SetVeto();
  dsmc_Control |= CTL_CLOCK;
  dsmc_Waiting = 30;
  dsmc1_14InitTaskNumber();
}

// Both reads store into v_dsmc_InterfaceStatus, so the order matters: the result is bit 0 of
// DSMC_CHIP_SIM_STATUS, read last.
u8 dsmc1_1InitInterface() {
  dsmc1_2ReadInterfaceStatus(DSMC_CHIP_IT_STATUS);
  dsmc1_2ReadInterfaceStatus(DSMC_CHIP_SIM_STATUS);
  return v_dsmc_InterfaceStatus & 1;
}

void dsmc1_2ReadInterfaceStatus(u8 vp_Register) { v_dsmc_InterfaceStatus = dsmc2_1ChipRead(vp_Register); }

void dsmc1_3WriteInterfaceControl(u8 vp_Register) { dsmc2_2ChipWrite(vp_Register, v_dsmc_InterfaceControl); }

void dsmc1_4SetDriverBaudrate(u16 vp_Base, u8 vp_Divisor) {
  dsmc_Divisor = vp_Divisor;
  // Replaces the whole control register, so bits set earlier are lost. Base 20 gives 0x94 with
  // divisor 186 and 0x294 with others; the clock bit is set again below whatever the base holds.
  dsmc_Control = static_cast<u16>(vp_Base + (vp_Divisor == 186 ? 0x80 : 0x280));
  SetVeto();
  dsmc_Cguc |= CGUC_SIM_CLOCK;
  dsmc_Control |= CTL_CLOCK;
}

// A cause below 255 was given explicitly and is returned as it is. Otherwise the saved status
// decides, in this order, and transmit parity is what remains when no other error bit is set.
u8 dsmc1_6GetInternalCause() {
  if (v_dsmc_InternalEventCause < DSMC_CAUSE_FROM_STATUS) return static_cast<u8>(v_dsmc_InternalEventCause);
  if (v_dsmc_ITStatus & DSMC_ST_RX_PARITY) return DSMC_CAUSE_RX_PARITY;
  if (v_dsmc_ITStatus & DSMC_ST_BIT3) return DSMC_CAUSE_STATUS3;
  if (v_dsmc_ITStatus & DSMC_ST_WAITING) return DSMC_CAUSE_WAITING;
  return DSMC_CAUSE_TX_PARITY;
}

void dsmc1_7EndExchange(u32 vp_Cause) {
  dsmc_Dma().dmcon = 0;
  dsmc1_19ClearControlBits(CTL_TRANSMIT | CTL_TX_BYTE | CTL_RECEIVE);
  // Only the card event bit is written as 1, so a pending card event is not cleared with the rest.
  dsmc_Status = DSMC_ST_CARD_EVENT;
  // The cause is stored before the timer is armed, since the timer interrupt wakes the task that
  // reads it.
  v_dsmc_InternalEventCause = vp_Cause;
  dsmc_ArmTimer(DSMC_TIMER_END, 2);
}

u8 dsmc1_8GetPresenceLineState() {
  return (dsmc2_1ChipRead(DSMC_CHIP_SIM_STATUS) & 0x02) ? 2 : 0;
}

void dsmc1_9SetSleepMode(u8 vp_Level) {
  // Levels other than 0 and 8 are ignored without touching the chip.
  if (vp_Level != 0 && vp_Level != 8) return;
  u8 v = dsmc2_1ChipRead(DSMC_CHIP_SIM_STATUS);
  v = static_cast<u8>(vp_Level ? v | 0x08 : v & ~0x08);
  dsmc2_2ChipWrite(DSMC_CHIP_SIM_STATUS, v);
}

// Only asks for the stop: the timer interrupt stops the clock 25 steps later. The timer is armed
// even when power-down is not authorized, so the driver's task still gets its event.
void dsmc1_10SleepCard() {
  if (v_dsmc_PowerDownAuthorized) {
    v_dsmc_InterfaceControl = static_cast<u8>(v_dsmc_InterfaceControl | 0x20);
    dsmc1_3WriteInterfaceControl(DSMC_CHIP_SIM_CONTROL);
  }
  dsmc_ArmTimer(DSMC_TIMER_CLOCK_STOP, 25);
}

void dsmc1_11WakeupCard() {
  if (v_dsmc_PowerDownAuthorized) {
    // Veto and clock come back before the chip's control bit is released, the reverse of going to
    // sleep. As there, the event follows in either case, here after 75 steps.
    SetVeto();
    dsmc_Cguc |= CGUC_SIM_CLOCK;
    dsmc_Control |= CTL_CLOCK;
    v_dsmc_InterfaceControl = static_cast<u8>(v_dsmc_InterfaceControl & ~0x20);
    dsmc1_3WriteInterfaceControl(DSMC_CHIP_SIM_CONTROL);
  }
  dsmc_ArmTimer(DSMC_TIMER_CLOCK_RESTART, 75);
}

void dsmc1_12SendData(u16 vp_Count, u8* pp_Buffer) {
  v_dsmc_ParityErrorCounter = 3;
  // A single byte goes through the transmit register and ends with a status interrupt; longer data
  // goes by DMA and ends with a DMA interrupt. Both reach the same callback.
  if (vp_Count == 1) {
    dsmc1_19ClearControlBits(CTL_RECEIVE);
    dsmc1_20SetControlBits(CTL_TRANSMIT | CTL_TX_BYTE);
    dsmc_Transmit = *pp_Buffer;
    return;
  }
  dsmc1_19ClearControlBits(CTL_TX_BYTE | CTL_RECEIVE);
  dsmc1_20SetControlBits(CTL_TRANSMIT);
  StartDma(vp_Count, pp_Buffer, DMA_START_TX);
}

void dsmc1_13RecvData(u16 vp_Count, u8* pp_Buffer) {
  v_dsmc_ParityErrorCounter = 3;
  dsmc1_19ClearControlBits(CTL_TRANSMIT);
  dsmc1_20SetControlBits(CTL_RECEIVE);
  if (vp_Count == 1) {
    // The status interrupt stores the byte through this pointer later, so the buffer must outlive
    // this call.
    p_dsmc_ReceptionPtr = pp_Buffer;
    return;
  }
  StartDma(vp_Count, pp_Buffer, DMA_START_RX);
}

void dsmc1_15ExternalSimDeactivation(u8 vp_Semaphore, u8 vp_Process) {
  // Clears bit 4 alone and writes under the caller's semaphore and process instead of the driver's
  // own.
  v_dsmc_InterfaceControl = static_cast<u8>(v_dsmc_InterfaceControl & ~0x10);
  dsmc2_4ChipWriteAs(vp_Semaphore, vp_Process, DSMC_CHIP_SIM_CONTROL, v_dsmc_InterfaceControl);
  ClearVeto();
}

void dsmc1_16DeactivateCard() {
  // Bits other than bit 2 are dropped from the copy too: 0x2C becomes 0x04.
  v_dsmc_InterfaceControl = static_cast<u8>(v_dsmc_InterfaceControl & 0x04);
  dsmc1_3WriteInterfaceControl(DSMC_CHIP_SIM_CONTROL);
  ClearVeto();
}

void dsmc1_17ArmDelayedTransmission(u16 vp_Steps) { dsmc_ArmTimer(DSMC_TIMER_DELAYED_TX, vp_Steps); }

// Stops the hardware as dsmc1_7EndExchange does, but stores no cause and arms no timer, so no
// event follows from this call.
void dsmc1_18StopInterface() {
  dsmc_Dma().dmcon = 0;
  dsmc1_19ClearControlBits(CTL_TRANSMIT | CTL_TX_BYTE | CTL_RECEIVE);
  dsmc_Status = DSMC_ST_CARD_EVENT;
}

void dsmc1_19ClearControlBits(u16 vp_Mask) { dsmc_Control &= static_cast<u16>(~vp_Mask); }
void dsmc1_20SetControlBits(u16 vp_Mask) { dsmc_Control |= vp_Mask; }
u16 dsmc1_21ReadStatus() { return dsmc_Status; }

// Called from the timer interrupt. The sleep veto is dropped last, once the port's clock bit and
// the clock source are both off.
void dsmc_StopClockNow() {
  dsmc1_19ClearControlBits(CTL_CLOCK);
  dsmc_Cguc &= static_cast<u16>(~CGUC_SIM_CLOCK);
  ClearVeto();
}

void dsmc1_22SetWaitingTime(u8 vp_Value) { dsmc_Waiting = vp_Value; }

void dsmc1_23PrepareActivation() {
  dsmc_Divisor = 186;
  // Bit 9 is the one dsmc1_4SetDriverBaudrate adds for divisors other than 186, so it must go when
  // 186 is set.
  dsmc1_19ClearControlBits(0x0200);
  dsmc1_20SetControlBits(0x0062);
}

void dsmc1_24SetSleepVeto(bool vp_On) {
  if (vp_On) {
    SetVeto();
  } else {
    ClearVeto();
  }
}
