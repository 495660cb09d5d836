// Interrupt controller operations, handler slots, switch-off and busy waits.
#include "din2ctl.h"

#include "din3gd.h"
#include "din5reg.h"
#include "rtke.h"

// Drives the interrupt controller, manages the handler slots and provides switch-off and a busy
// wait. Changes to the enable register run with interrupts disabled, because they read, modify and
// write it. Each slot is a pair, the active handler and the one it displaced, so a set must be
// matched by a restore before the next set; a breach goes to General Defense. Priorities are
// packed four sources to a register, 4 bits each, and this function reads back the low three bits,
// or 0 for a source above 15.
u8 din1_SourcePriority(u8 vp_Source) {
  if (vp_Source >= 16) return 0;
  u32 vl_Reg = DIN_REG_ICU_PRIORITY + (vp_Source & ~3u);
  return static_cast<u8>(din5_Rd16(vl_Reg) >> ((vp_Source & 3u) * 4) & 7u);
}

// Besides enabling the sources it writes the inverted mask to the pending-clear register, 0xFF1F
// for mask 0x00E0, so that requests left from before are not served. Use
// din2_3EnableInterruptPending to keep them.
void din2_2EnableInterrupt(u16 vp_Mask) {
  u32 vl_Status = mc_rtk_save_disable_int();
  din5_Wr16(DIN_REG_ICU_ENABLE, static_cast<u16>(din5_Rd16(DIN_REG_ICU_ENABLE) | vp_Mask));
  din5_Wr16(DIN_REG_ICU_PENDING_CLEAR, static_cast<u16>(~vp_Mask));
  mc_rtk_restore_int(vl_Status);
}

// Leaves the pending register alone: a request that arrived while the source was disabled is still
// there once it is enabled.
void din2_3EnableInterruptPending(u16 vp_Mask) {
  u32 vl_Status = mc_rtk_save_disable_int();
  din5_Wr16(DIN_REG_ICU_ENABLE, static_cast<u16>(din5_Rd16(DIN_REG_ICU_ENABLE) | vp_Mask));
  mc_rtk_restore_int(vl_Status);
}

void din2_11DisableInterrupt(u16 vp_Mask) {
  u32 vl_Status = mc_rtk_save_disable_int();
  din5_Wr16(DIN_REG_ICU_ENABLE, static_cast<u16>(din5_Rd16(DIN_REG_ICU_ENABLE) & ~vp_Mask));
  mc_rtk_restore_int(vl_Status);
}

void din2_55ModifyInterruptType(u16 vp_Mask, u8 vp_Type) {
  mc_rtk_save_disable_all_int();
  // Only types 0 and 1 exist; a larger value is reported and the type register stays unchanged.
  if (vp_Type > 1) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D023700);
  } else {
    u16 vl_Type = din5_Rd16(DIN_REG_ICU_TYPE);
    // A set bit is a standard interrupt: type 1 (FIQ) clears it.
    vl_Type = vp_Type ? static_cast<u16>(vl_Type & ~vp_Mask) : static_cast<u16>(vl_Type | vp_Mask);
    din5_Wr16(DIN_REG_ICU_TYPE, vl_Type);
  }
  mc_rtk_enable_fiq();
}

// Replaces one 4-bit field and keeps its three neighbours. Source 6 with level 5 uses the register
// at offset 4 and shift 8, turning 0x1234 into 0x1534. Sources above 15 are ignored.
void din2_64ModifyInterruptLevel(u8 vp_Source, u8 vp_Level) {
  if (vp_Source >= 16) return;
  u32 vl_Reg = DIN_REG_ICU_PRIORITY + (vp_Source & ~3u);
  u32 vl_Shift = (vp_Source & 3u) * 4;
  u16 vl_Value = din5_Rd16(vl_Reg);
  vl_Value = static_cast<u16>((vl_Value & ~(0xFu << vl_Shift)) | (vp_Level & 0xFu) << vl_Shift);
  din5_Wr16(vl_Reg, vl_Value);
}

// Raises the mask level to one above the highest priority among the selected sources; only bits 0
// and 2 of vp_Mask, for sources 0 and 2, have an effect. With priorities 3 and 5 and mask 0x05 the
// level becomes 6. The returned old level belongs in din2_57RestoreInterruptMaskLevel.
u8 din2_56SaveLevelAndMaskInterrupt(u8 vp_Mask) {
  u32 vl_Status = mc_rtk_save_disable_all_int();
  (void)vl_Status;
  u8 vl_Previous = din5_Rd8(DIN_REG_ICU_LEVEL);
  u8 vl_Level = 0;
  if (vp_Mask & 0x01) vl_Level = static_cast<u8>(din1_SourcePriority(0) + 1);
  if (vp_Mask & 0x04) {
    u8 vl_Other = static_cast<u8>(din1_SourcePriority(2) + 1);
    if (vl_Other > vl_Level) vl_Level = vl_Other;
  }
  // The level is never lowered here, so a nested call cannot undo the stronger masking of an outer
  // one.
  if (vl_Level > vl_Previous) din5_Wr8(DIN_REG_ICU_LEVEL, vl_Level);
  mc_rtk_enable_fiq();
  return vl_Previous;
}

// Writes the level unconditionally, so nested saves must be restored in reverse order.
void din2_57RestoreInterruptMaskLevel(u8 vp_Level) {
  mc_rtk_save_disable_all_int();
  din5_Wr8(DIN_REG_ICU_LEVEL, vp_Level);
  mc_rtk_enable_fiq();
}

// ---- Handler slots ------------------------------------------------------
namespace {
// Default for slots where an interrupt without an installed handler is an error: it is reported as
// an illegal exception with mode 0x1B and no return address.
void IllegalSlot() { din1_0IllegalException(0x1B, 0); }

// Installs a handler and remembers the displaced one. There is room for just one saved handler, so
// a second set without a restore would lose the first; it is refused and reported instead.
void SlotSet(t_din_Routine* pp_Slot, t_din_Routine* pp_Saved, t_din_Routine pp_Routine, u8 vp_Number) {
  u32 vl_Status = mc_rtk_save_disable_int();
  if (*pp_Saved) {
    // Interrupts are given back before the report. The number goes into bits 8 to 15 of the code:
    // 15 gives 0x3D020F00.
    mc_rtk_restore_int(vl_Status);
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D020000u | u32{vp_Number} << 8);
    return;
  }
  *pp_Saved = *pp_Slot;
  *pp_Slot = pp_Routine;
  mc_rtk_restore_int(vl_Status);
}

void SlotRestore(t_din_Routine* pp_Slot, t_din_Routine* pp_Saved, u8 vp_Number) {
  u32 vl_Status = mc_rtk_save_disable_int();
  // An empty saved entry means there was no matching set; the active handler then stays in place.
  if (!*pp_Saved) {
    mc_rtk_restore_int(vl_Status);
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D020000u | u32{vp_Number} << 8);
    return;
  }
  *pp_Slot = *pp_Saved;
  *pp_Saved = nullptr;
  mc_rtk_restore_int(vl_Status);
}

// Installs a handler unconditionally and forgets the saved one. The slot counts as free
// afterwards: a set is accepted, while a restore is reported.
void SlotReset(t_din_Routine* pp_Slot, t_din_Routine* pp_Saved, t_din_Routine pp_Routine) {
  u32 vl_Status = mc_rtk_save_disable_int();
  *pp_Slot = pp_Routine;
  *pp_Saved = nullptr;
  mc_rtk_restore_int(vl_Status);
}
}  // namespace

u8 v_din1_RtkTick;

// Defines the active handler and, under the same name with Saved appended, the displaced one; the
// function macros below rely on that suffix.
#define DIN_SLOT(slot, init) \
  t_din_Routine slot = init; \
  t_din_Routine slot##Saved = nullptr;
// The initial handler decides what an interrupt does before any set: din0_5NullProcedure ignores
// it, IllegalSlot reports it.
DIN_SLOT(p_din_AddressFrameInt, din0_5NullProcedure)
DIN_SLOT(p_din_AddressDspResultInt, IllegalSlot)
DIN_SLOT(p_din_RxUart0Int, din0_5NullProcedure)
DIN_SLOT(p_din_TxUart0Int, din0_5NullProcedure)
DIN_SLOT(p_din_Uart0StatInt, din0_5NullProcedure)
DIN_SLOT(p_din_RxUart0DmaInt, din0_5NullProcedure)
DIN_SLOT(p_din_TxUart0DmaInt, din0_5NullProcedure)
DIN_SLOT(p_din_AddressUART1RXInt, din0_5NullProcedure)
DIN_SLOT(p_din_TxUart1Int, din0_5NullProcedure)
DIN_SLOT(p_din_Uart1StatInt, IllegalSlot)
DIN_SLOT(p_din_RxUart1DmaInt, IllegalSlot)
DIN_SLOT(p_din_TxUart1DmaInt, IllegalSlot)
DIN_SLOT(p_din_OOLCInt, IllegalSlot)
DIN_SLOT(p_din_AddressExt1Int, IllegalSlot)
DIN_SLOT(p_din_AddressExt2Int, din0_5NullProcedure)
DIN_SLOT(p_din_AddressExt3Int, din0_5NullProcedure)
DIN_SLOT(p_din_AddressTimer_1Channel_1Int, din0_5NullProcedure)
DIN_SLOT(p_din_AddressTimer_1Channel_2Int, din0_5NullProcedure)
DIN_SLOT(p_din_FIQ_RxUart0Int, din0_5NullProcedure)
DIN_SLOT(p_din_FIQ_RxUart0DmaInt, IllegalSlot)
DIN_SLOT(p_din_FIQ_RxUart1Int, din0_5NullProcedure)
DIN_SLOT(p_din_FIQ_RxUart1DmaInt, IllegalSlot)
#undef DIN_SLOT
t_din_Routine p_din_AutobaudingInt = IllegalSlot;

// The number n appears only in the error code and matches the number in the function name, so a
// reported code leads back to the call that failed.
#define DIN_SET(fn, slot, n) \
  void fn(t_din_Routine pp_Routine) { SlotSet(&slot, &slot##Saved, pp_Routine, n); }
#define DIN_RESTORE(fn, slot, n) \
  void fn() { SlotRestore(&slot, &slot##Saved, n); }
// Takes no number because a reset has no failure case to report.
#define DIN_RESET(fn, slot) \
  void fn(t_din_Routine pp_Routine) { SlotReset(&slot, &slot##Saved, pp_Routine); }
DIN_SET(din2_6SetFrameInt, p_din_AddressFrameInt, 6)
DIN_RESTORE(din2_7RestoreFrameInt, p_din_AddressFrameInt, 7)
DIN_RESET(din2_8ResetFrameIntTo, p_din_AddressFrameInt)
DIN_SET(din2_10SetDspResultInt, p_din_AddressDspResultInt, 10)
DIN_RESTORE(din2_10RestoreDspResultInt, p_din_AddressDspResultInt, 10)
DIN_RESET(din2_9ResetDspResultIntTo, p_din_AddressDspResultInt)
DIN_SET(din2_15SetRxUart0Int, p_din_RxUart0Int, 15)
DIN_RESTORE(din2_16RestoreRxUart0Int, p_din_RxUart0Int, 16)
DIN_SET(din2_17SetTxUart0Int, p_din_TxUart0Int, 17)
DIN_RESTORE(din2_18RestoreTxUart0Int, p_din_TxUart0Int, 18)
DIN_SET(din2_19SetUart0StatInt, p_din_Uart0StatInt, 19)
DIN_RESTORE(din2_20RestoreUart0StatInt, p_din_Uart0StatInt, 20)
DIN_SET(din2_21SetRxUart0DmaInt, p_din_RxUart0DmaInt, 21)
DIN_RESTORE(din2_22RestoreRxUart0DmaInt, p_din_RxUart0DmaInt, 22)
DIN_SET(din2_23SetTxUart0DmaInt, p_din_TxUart0DmaInt, 23)
DIN_RESTORE(din2_24RestoreTxUart0DmaInt, p_din_TxUart0DmaInt, 24)
DIN_SET(din2_25SetUart1RxInt, p_din_AddressUART1RXInt, 25)
DIN_RESTORE(din2_26RestoreUart1RxInt, p_din_AddressUART1RXInt, 26)
DIN_SET(din2_67SetTxUart1Int, p_din_TxUart1Int, 67)
DIN_RESTORE(din2_68RestoreTxUart1Int, p_din_TxUart1Int, 68)
DIN_SET(din2_69SetUart1StatInt, p_din_Uart1StatInt, 69)
DIN_RESTORE(din2_70RestoreUart1StatInt, p_din_Uart1StatInt, 70)
DIN_SET(din2_27SetRxUart1DmaInt, p_din_RxUart1DmaInt, 27)
DIN_RESTORE(din2_28RestoreRxUart1DmaInt, p_din_RxUart1DmaInt, 28)
DIN_SET(din2_29SetTxUart1DmaInt, p_din_TxUart1DmaInt, 29)
DIN_RESTORE(din2_30RestoreTxUart1DmaInt, p_din_TxUart1DmaInt, 30)
DIN_SET(din2_33SetOOLCInt, p_din_OOLCInt, 33)
DIN_RESTORE(din2_34RestoreOOLCInt, p_din_OOLCInt, 34)
DIN_SET(din2_46SetExt1Int, p_din_AddressExt1Int, 46)
DIN_RESTORE(din2_47RestoreExt1Int, p_din_AddressExt1Int, 47)
DIN_RESET(din2_48ResetExt1IntTo, p_din_AddressExt1Int)
DIN_SET(din2_49SetExt2Int, p_din_AddressExt2Int, 49)
DIN_RESTORE(din2_50RestoreExt2Int, p_din_AddressExt2Int, 50)
DIN_RESET(din2_51ResetExt2IntTo, p_din_AddressExt2Int)
DIN_SET(din2_52SetExt3Int, p_din_AddressExt3Int, 52)
DIN_RESTORE(din2_53RestoreExt3Int, p_din_AddressExt3Int, 53)
DIN_RESET(din2_54ResetExt3IntTo, p_din_AddressExt3Int)
DIN_SET(din2_61SetTimer_1Channel_1Interrupt, p_din_AddressTimer_1Channel_1Int, 61)
DIN_RESTORE(din2_62RestoreTimer_1Channel_1Interrupt, p_din_AddressTimer_1Channel_1Int, 62)
DIN_RESET(din2_63ResetTimer_1Channel_1InterruptTo, p_din_AddressTimer_1Channel_1Int)
DIN_SET(din2_58SetTimer_1Channel_2Interrupt, p_din_AddressTimer_1Channel_2Int, 58)
DIN_RESTORE(din2_59RestoreTimer_1Channel_2Interrupt, p_din_AddressTimer_1Channel_2Int, 59)
DIN_RESET(din2_60ResetTimer_1Channel_2InterruptTo, p_din_AddressTimer_1Channel_2Int)
DIN_SET(din2_73SetUart0RxInterruptFIQ, p_din_FIQ_RxUart0Int, 73)
DIN_RESTORE(din2_74RestoreUart0RxInterruptFIQ, p_din_FIQ_RxUart0Int, 74)
DIN_RESET(din2_75ResetUart0RxInterruptFIQTo, p_din_FIQ_RxUart0Int)
DIN_SET(din2_40SetUart0RxDmaInterruptFIQ, p_din_FIQ_RxUart0DmaInt, 40)
DIN_RESTORE(din2_41RestoreUart0RxDmaInterruptFIQ, p_din_FIQ_RxUart0DmaInt, 41)
DIN_RESET(din2_42ResetUart0RxDmaInterruptFIQTo, p_din_FIQ_RxUart0DmaInt)
DIN_SET(din2_76SetUart1RxInterruptFIQ, p_din_FIQ_RxUart1Int, 76)
DIN_RESTORE(din2_77RestoreUart1RxInterruptFIQ, p_din_FIQ_RxUart1Int, 77)
DIN_RESET(din2_78ResetUart1RxInterruptFIQTo, p_din_FIQ_RxUart1Int)
DIN_SET(din2_43SetUart1RxDmaInterruptFIQ, p_din_FIQ_RxUart1DmaInt, 43)
DIN_RESTORE(din2_44RestoreUart1RxDmaInterruptFIQ, p_din_FIQ_RxUart1DmaInt, 44)
DIN_RESET(din2_45ResetUart1RxDmaInterruptFIQTo, p_din_FIQ_RxUart1DmaInt)

// ---- Switch-off, waits ------------------------------------------------------
void din2_32SwitchOff() { din5_Wr16(DIN_REG_RESET, static_cast<u16>(din5_Rd16(DIN_REG_RESET) | 0x20)); }

// The loop count depends on the low two bits of the clock register: with 0 there each unit of vp_N
// costs 25 register reads, with 3 only 10. A vp_N of 0 returns without looping. The product is 32
// bits wide and wraps for very large vp_N.
void din2_80BusyWait(u32 vp_N) {
  u32 vl_Reads = (5u - (din5_Rd16(DIN_REG_CGU) & 3u)) * vp_N * 5u;
  for (u32 i = 0; i < vl_Reads; ++i) {
    din5_Rd16(0xFFFF8906);
    hostbus_BusyPoll();
  }
}

void din2_79CheckRamFlash() {}

// Lets a handler installed with din2_33SetOOLCInt pass the interrupt on to the one it displaced.
// Does nothing while no handler is saved.
void din2_81CallSavedOOLCCallback() {
  if (p_din_OOLCIntSaved) p_din_OOLCIntSaved();
}
