// Interrupt wrappers, frame treatment, timer demultiplexer, FIQ entry.
#include "din1int.h"

#include "din0crash.h"
#include "din3gd.h"
#include "din5reg.h"
#include "dpw.h"
#include "dsp.h"
#include "look.h"
#include "melody.h"
#include "dkbd.h"
#include "dsmc.h"
#include "hi2c.h"
#include "kid.h"
#include "rtke.h"


// Brings each hardware interrupt to its driver routine. The IRQ and FIQ entries read the source
// number and call through the routing tables; the wrapper found there sets the interrupt level,
// runs the routine and puts the old level back. The frame interrupt also drives the kernel tick,
// and the timer interrupt is split by compare channel. Some wrappers log a marker and the frame
// timer as a pair into the DSP trace buffer, which starts again from its beginning when a pair no
// longer fits or the pointer lies outside it.
void din1_History(u16 vp_Marker) {
  u16* pl_End = v_dsp_PhysicalTrace + DSP_TRACE_WORDS;
  if (!p_TRA_BuffPtr || p_TRA_BuffPtr < v_dsp_PhysicalTrace || p_TRA_BuffPtr + 2 > pl_End)
    p_TRA_BuffPtr = v_dsp_PhysicalTrace;
  *p_TRA_BuffPtr++ = vp_Marker;
  *p_TRA_BuffPtr++ = din5_Rd16(DIN_REG_FRAME_TIMER);
}

namespace {

// Wrapper discipline: level = priority + 1, IRQ open while the routine runs.
void Wrap(u8 vp_PrioritySource, u16 vp_Before, u16 vp_After, t_din_Routine pp_Routine) {
  // The level is raised before IRQs open, so the source being served does not interrupt itself. On
  // the way out IRQs close first and the old level follows; the reverse order would let equal
  // sources in too early.
  u8 vl_Saved = din5_Rd8(DIN_REG_ICU_LEVEL);
  din5_Wr8(DIN_REG_ICU_LEVEL, static_cast<u8>(din1_SourcePriority(vp_PrioritySource) + 1));
  mc_rtk_enable_int();
  // A marker of 0 means no history entry. An empty routine is skipped, but its markers are still
  // written.
  if (vp_Before) din1_History(vp_Before);
  if (pp_Routine) pp_Routine();
  if (vp_After) din1_History(vp_After);
  mc_rtk_save_disable_int();
  din5_Wr8(DIN_REG_ICU_LEVEL, vl_Saved);
}

// FIQ variant: IRQs are not opened here, and FIQs are opened round the routine only when
// vp_UnmaskFiq is set.
void WrapFixed(u8 vp_Level, t_din_Routine pp_Routine, bool vp_UnmaskFiq) {
  u8 vl_Saved = din5_Rd8(DIN_REG_ICU_LEVEL);
  din5_Wr8(DIN_REG_ICU_LEVEL, vp_Level);
  if (vp_UnmaskFiq) mc_rtk_enable_fiq();
  if (pp_Routine) pp_Routine();
  if (vp_UnmaskFiq) mc_rtk_save_disable_fiq();
  din5_Wr8(DIN_REG_ICU_LEVEL, vl_Saved);
}

void RunFrameInterrupt() {
  din1_History(0xBB04);
  // An index outside the array restarts at 0 instead of writing past it. After entry 2046 the next
  // index is 0 again.
  u32 vl_Index = v_HistoryFintTaskIndex < DIN_FINT_HISTORY ? v_HistoryFintTaskIndex : 0;
  // The current task is noted before the treatment, which may run the kernel's timer handler.
  v_HistoryFintTask[vl_Index].v_TaskId = RtkCurrentTask();
  v_HistoryFintTask[vl_Index].p_LR = 0;
  v_HistoryFintTaskIndex = vl_Index + 1 >= DIN_FINT_HISTORY ? 0 : vl_Index + 1;
  din1_1FrameTreatment();
  din1_History(0xAB02);
}

void RunExternalLines() {
  u16 vl_Reg = din5_Rd16(DIN_REG_EXT_LINES);
  if (vl_Reg & 0x40) {
    // Bit 6 is written as 0 while bits 5 and 7 are written as 1, so a pending bit 7 is not lost: a
    // read of 0xC0 writes back 0xA0. This is done before IRQs open for the routine.
    din5_Wr16(DIN_REG_EXT_LINES, static_cast<u16>((vl_Reg & ~0x40u) | 0xA0u));
    mc_rtk_enable_int();
    if (p_din_AddressExt2Int) p_din_AddressExt2Int();
    mc_rtk_save_disable_int();
  }
  // Read afresh, because the first routine ran with IRQs open and the register may have changed.
  vl_Reg = din5_Rd16(DIN_REG_EXT_LINES);
  if (vl_Reg & 0x80) {
    din5_Wr16(DIN_REG_EXT_LINES, static_cast<u16>((vl_Reg & ~0x80u) | 0x60u));
    mc_rtk_enable_int();
    if (p_din_AddressExt3Int) p_din_AddressExt3Int();
    mc_rtk_save_disable_int();
  }
}

void Uart1Ist0() { ICU1_16ExecuteIST(0); }
void Uart1Ist2() { ICU1_16ExecuteIST(2); }
// Unlike the status and transmit DMA cases, which choose one path, this runs the slot during TAT
// and then the IST in either case.
void Uart1RxDma() {
  if (v_din_TATInProgress() && p_din_RxUart1DmaInt) p_din_RxUart1DmaInt();
  ICU1_16ExecuteIST(1);
}
// Outside TAT these interrupts have no effect here.
void Uart1Plain(t_din_Routine pp_Slot) {
  if (v_din_TATInProgress() && pp_Slot) pp_Slot();
}
void Uart1Rx() { Uart1Plain(p_din_AddressUART1RXInt); }
void Uart1Tx() { Uart1Plain(p_din_TxUart1Int); }
void Uart1Stat() {
  if (v_din_TATInProgress()) {
    if (p_din_Uart1StatInt) p_din_Uart1StatInt();
  } else {
    Uart1Ist0();
  }
}
void Uart1TxDma() {
  if (v_din_TATInProgress()) {
    if (p_din_TxUart1DmaInt) p_din_TxUart1DmaInt();
  } else {
    Uart1Ist2();
  }
}

// Taking the slot's address means the pointer is read inside the wrapper, once the level is set,
// and an empty slot is ignored.
void CallSlot(t_din_Routine* pp_Slot) {
  if (*pp_Slot) (*pp_Slot)();
}
void RxUart0() { CallSlot(&p_din_RxUart0Int); }
void TxUart0() { CallSlot(&p_din_TxUart0Int); }
void Uart0Stat() { CallSlot(&p_din_Uart0StatInt); }
void RxUart0Dma() { CallSlot(&p_din_RxUart0DmaInt); }
void TxUart0Dma() { CallSlot(&p_din_TxUart0DmaInt); }
void Oolc() { CallSlot(&p_din_OOLCInt); }
void Ext1() { CallSlot(&p_din_AddressExt1Int); }

}  // namespace

// ---- IRQ wrappers (the table's entries) ---------------------------------
void din1_1FrameInterrupt() {
  // Same order of steps as Wrap, with the history markers written by RunFrameInterrupt itself.
  u8 vl_Saved = din5_Rd8(DIN_REG_ICU_LEVEL);
  din5_Wr8(DIN_REG_ICU_LEVEL, static_cast<u8>(din1_SourcePriority(DIN_SRC_FRAME) + 1));
  mc_rtk_enable_int();
  RunFrameInterrupt();
  mc_rtk_save_disable_int();
  din5_Wr8(DIN_REG_ICU_LEVEL, vl_Saved);
}
void din1_3TimerInterrupt() { Wrap(4, 0, 0, din1_3TimerTreatment); }
void din1_4IICStatInterrupt() { Wrap(12, 0, 0, hi2c2_7InterruptTreatment); }
void din1_5KBDInterrupt() { Wrap(3, 0, 0, dkb0_0Interrupt); }
// The first argument names the source whose priority is used, not the table position: this DMA
// wrapper sits at entry 28 but runs at the level of source 12. The UART DMA wrappers share levels
// with sources 6, 7, 9 and 10 in the same way.
void din1_6IICDMAInterrupt() { Wrap(12, 0, 0, hi2c2_8DmaInterruptTreatment); }
void din1_7RxUart0Interrupt() { Wrap(10, 0xB102, 0xB202, RxUart0); }
void din1_8TxUart0Interrupt() { Wrap(9, 0xB302, 0xB402, TxUart0); }
void din1_9Uart0StatInterrupt() { Wrap(8, 0, 0, Uart0Stat); }
void din1_10RxUart0DmaInterrupt() { Wrap(10, 0xB102, 0xB202, RxUart0Dma); }
void din1_11TxUart0DmaInterrupt() { Wrap(9, 0xB302, 0xB402, TxUart0Dma); }
void din1_12DspResultInterrupt() { Wrap(13, 0, 0, DSP0_4ResultTreatment); }
void din1_13OolInterrupt() { Wrap(2, 0, 0, Oolc); }
void din1_14Ext1Interrupt() {
  // Priority 7 plus 1 would give level 8, so here the level register is left alone and IRQs are
  // just opened round the routine.
  if (din1_SourcePriority(1) == 7) {
    mc_rtk_enable_int();
    Ext1();
    mc_rtk_save_disable_int();
    return;
  }
  Wrap(1, 0, 0, Ext1);
}
void din1_15Ext2Interrupt() { Wrap(0, 0, 0, RunExternalLines); }
void din1_17RxUart1Interrupt() { Wrap(7, 0xB502, 0xB602, Uart1Rx); }
void din1_18TxUart1Interrupt() { Wrap(6, 0xB702, 0xB802, Uart1Tx); }
void din1_19Uart1StatInterrupt() { Wrap(5, 0, 0, Uart1Stat); }
void din1_20RxUart1DmaInterrupt() { Wrap(7, 0xB502, 0xB602, Uart1RxDma); }
void din1_21TxUart1DmaInterrupt() { Wrap(6, 0xB702, 0xB802, Uart1TxDma); }

// ---- FIQ wrappers -------------------------------------------------------
void din1_2SimStatInterrupt() { WrapFixed(static_cast<u8>(din1_SourcePriority(11) + 1), dsmc0_0SIMStatInterrupt, true); }
// Both SIM wrappers take their level from source 11, though the DMA one is entry 27 of the FIQ
// table.
void din1_22SimDmaInterrupt() { WrapFixed(static_cast<u8>(din1_SourcePriority(11) + 1), dsmc0_1DMAStatInterrupt, true); }
void din1_16WakeUpInterrupt() { WrapFixed(7, dpw0_12WakeUpTreatment, false); }
void din1_24RxUart1DmaInterruptFIQ() {
  // The slot is read here, on entry; WrapFixed skips the call if it is empty.
  WrapFixed(static_cast<u8>(din1_SourcePriority(7) + 1), p_din_FIQ_RxUart1DmaInt, false);
}
void din1_25RxUart0DmaInterruptFIQ() {
  WrapFixed(static_cast<u8>(din1_SourcePriority(10) + 1), p_din_FIQ_RxUart0DmaInt, false);
}

void din1_23terIntHandler_IRQ() {
  // The source number fills the low byte, so an unexpected source 15 is reported as 0xFB10000F.
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0xFB100000u | din5_Rd8(DIN_REG_ICU_IRQ_SOURCE));
}
void din1_23bisIntHandler_FIQ() {
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x00FBF000u | din5_Rd8(DIN_REG_ICU_FIQ_SOURCE));
}

void InterruptHandler_IRQ() {
  u8 vl_Source = din5_Rd8(DIN_REG_ICU_IRQ_SOURCE);
  // Numbers from 29 up would index past the table, so they go to the same handler as its unused
  // entries.
  if (vl_Source < DIN_NB_SOURCES)
    InterruptRoutTableIRQ[vl_Source]();
  else
    din1_23terIntHandler_IRQ();
}

void din1_23IntHandler_FIQ(u8 vp_Source) {
  if (vp_Source < DIN_NB_SOURCES)
    InterruptRoutTableFIQ[vp_Source]();
  else
    din1_23bisIntHandler_FIQ();
}

// ---- Frame treatment ----------------------------------------------------
void din1_1FrameTreatment() {
  // State 2 becomes 3 and any other state becomes 1, so a 2 set between frames takes two frames to
  // return to 1.
  v_dpw_DSPSleep = v_dpw_DSPSleep == 1 ? 1 : v_dpw_DSPSleep == 2 ? 3 : 1;
  if (p_din_AddressFrameInt) p_din_AddressFrameInt();
  hmel1_11SendMelodyParameters();
  // The kernel timer runs on every second frame: the counter goes to 1, then to 2, where it is
  // reset and the handler is called.
  if (++v_din1_RtkTick >= 2) {
    v_din1_RtkTick = 0;
    Rtk8_TimerHandler();
  }
  ++v_dpw_WakedUpTimeNew;
}

namespace {
// A channel is served when its compare interrupt is enabled and its compare
// reached; serving it disables the interrupt and clears the flag (the
// owner arms it again), so a served channel leaves nothing pending.
bool TimerChannel(u32 vp_Control, u32 vp_Flags, u8 vp_Channel) {
  // Channel n has its enable at bit 2n + 1 and its flag at bit n. For channel 3 these are 0x80 and
  // 0x08.
  const u16 vl_Enable = static_cast<u16>(1u << (2 * vp_Channel + 1));
  const u8 vl_Flag = static_cast<u8>(1u << vp_Channel);
  return (din5_Rd16(vp_Control) & vl_Enable) && (din5_Rd8(vp_Flags) & vl_Flag);
}
void ServeTimerChannel(u32 vp_Control, u32 vp_Flags, u8 vp_Channel) {
  din5_Wr16(vp_Control, static_cast<u16>(din5_Rd16(vp_Control) & ~(1u << (2 * vp_Channel + 1))));
  din5_Wr8(vp_Flags, static_cast<u8>(din5_Rd8(vp_Flags) & ~(1u << vp_Channel)));
}
}  // namespace

void din1_3TimerTreatment() {
  const u32 c0 = DIN_REG_TIMER0_CONTROL, f0 = DIN_REG_TIMER0_FLAGS;
  if (TimerChannel(c0, f0, 1)) {
    // Disarming comes before the routine, so that a channel armed again by the routine stays
    // armed.
    ServeTimerChannel(c0, f0, 1);
    dsmc0_2TimerInterrupt();
  }
  // This channel has no routine; it is just disarmed.
  if (TimerChannel(c0, f0, 2)) ServeTimerChannel(c0, f0, 2);
  if (TimerChannel(c0, f0, 3)) {
    ServeTimerChannel(c0, f0, 3);
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D010300);
  }
  if (TimerChannel(c0, f0, 4)) {
    ServeTimerChannel(c0, f0, 4);
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D010301);
  }
  const u32 c1 = DIN_REG_TIMER1_CONTROL, f1 = DIN_REG_TIMER1_FLAGS;
  // Not disarmed here, unlike its neighbours, so that falls to lk4_13TimerInterrupt.
  if (TimerChannel(c1, f1, 1)) lk4_13TimerInterrupt();
  if (TimerChannel(c1, f1, 2)) {
    ServeTimerChannel(c1, f1, 2);
    // The slot names count one lower than the hardware channel: channel 2 calls Channel_1Int and
    // channel 3 calls Channel_2Int.
    if (p_din_AddressTimer_1Channel_1Int) p_din_AddressTimer_1Channel_1Int();
  }
  if (TimerChannel(c1, f1, 3)) {
    ServeTimerChannel(c1, f1, 3);
    if (p_din_AddressTimer_1Channel_2Int) p_din_AddressTimer_1Channel_2Int();
  }
  if (TimerChannel(c1, f1, 4)) din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D010301);
}

void InterruptHandler_FIQ() {
  u8 vl_Source = din5_Rd8(DIN_REG_ICU_FIQ_SOURCE);
  // Autobauding bypasses the table and the wrappers, so its routine runs with the interrupt level
  // untouched.
  if (vl_Source == 1) {
    if (p_din_AutobaudingInt) p_din_AutobaudingInt();
    return;
  }
  din1_23IntHandler_FIQ(vl_Source);
}
