// Interrupt controller operations, handler slots, illegal exceptions,
// switch-off and busy waits.
#pragma once

#include "rtkgener.h"

// Declares control of the interrupt controller, the handler slots and the records kept about
// illegal exceptions. Each slot is a plain function pointer, and nearly all of them are declared
// in pairs, the routine in place and a Saved one. The Set and ResetTo functions take a routine,
// while the Restore functions take nothing and so depend on state kept elsewhere. Handlers have no
// parameters and no result, so a routine put in a slot has to reach its data through globals. The
// exception entries receive the return address from their caller and share the t_din1_Exception
// layout.
typedef void (*t_din_Routine)();

// Controller operations.
void din2_2EnableInterrupt(u16 vp_Mask);
void din2_3EnableInterruptPending(u16 vp_Mask);
void din2_11DisableInterrupt(u16 vp_Mask);
void din2_55ModifyInterruptType(u16 vp_Mask, u8 vp_Type);
// Takes a source number such as DIN_SRC_FRAME (14), not a mask like the calls above. The two are
// easy to mix up because 14 passed as a mask would mean bits 1, 2 and 3.
void din2_64ModifyInterruptLevel(u8 vp_Source, u8 vp_Level);
// The result is the value to hand to din2_57RestoreInterruptMaskLevel. Keep it in a local variable
// between the two calls and undo nested pairs in reverse order, so that each restore gets its own
// level.
u8 din2_56SaveLevelAndMaskInterrupt(u8 vp_Mask);
void din2_57RestoreInterruptMaskLevel(u8 vp_Level);
// Interrupt sources of the frame and of the DSP results.
enum : u8 { DIN_SRC_FRAME = 14, DIN_SRC_DSP_RESULT = 13 };
u8 din1_SourcePriority(u8 vp_Source);  // 3-bit priority field of a source

// Handler slots.
extern t_din_Routine p_din_AddressFrameInt, p_din_AddressFrameIntSaved;
// One Saved variable per slot leaves room for a single earlier routine, not for a stack of them.
extern t_din_Routine p_din_AddressDspResultInt, p_din_AddressDspResultIntSaved;
extern t_din_Routine p_din_RxUart0Int, p_din_RxUart0IntSaved;
extern t_din_Routine p_din_TxUart0Int, p_din_TxUart0IntSaved;
extern t_din_Routine p_din_Uart0StatInt, p_din_Uart0StatIntSaved;
extern t_din_Routine p_din_RxUart0DmaInt, p_din_RxUart0DmaIntSaved;
extern t_din_Routine p_din_TxUart0DmaInt, p_din_TxUart0DmaIntSaved;
extern t_din_Routine p_din_AddressUART1RXInt, p_din_AddressUART1RXIntSaved;
extern t_din_Routine p_din_TxUart1Int, p_din_TxUart1IntSaved;
extern t_din_Routine p_din_Uart1StatInt, p_din_Uart1StatIntSaved;
extern t_din_Routine p_din_RxUart1DmaInt, p_din_RxUart1DmaIntSaved;
extern t_din_Routine p_din_TxUart1DmaInt, p_din_TxUart1DmaIntSaved;
extern t_din_Routine p_din_OOLCInt, p_din_OOLCIntSaved;
extern t_din_Routine p_din_AddressExt1Int, p_din_AddressExt1IntSaved;
extern t_din_Routine p_din_AddressExt2Int, p_din_AddressExt2IntSaved;
extern t_din_Routine p_din_AddressExt3Int, p_din_AddressExt3IntSaved;
extern t_din_Routine p_din_AddressTimer_1Channel_1Int, p_din_AddressTimer_1Channel_1IntSaved;
extern t_din_Routine p_din_AddressTimer_1Channel_2Int, p_din_AddressTimer_1Channel_2IntSaved;
// Receive and receive DMA of both UARTs have these FIQ slots in addition to their slots above.
// Transmit and status have no FIQ slot.
extern t_din_Routine p_din_FIQ_RxUart0Int, p_din_FIQ_RxUart0IntSaved;
extern t_din_Routine p_din_FIQ_RxUart0DmaInt, p_din_FIQ_RxUart0DmaIntSaved;
extern t_din_Routine p_din_FIQ_RxUart1Int, p_din_FIQ_RxUart1IntSaved;
extern t_din_Routine p_din_FIQ_RxUart1DmaInt, p_din_FIQ_RxUart1DmaIntSaved;
// The one slot without a Saved partner and without Set or Restore functions here.
extern t_din_Routine p_din_AutobaudingInt;

// Frames of the kernel tick in progress (0 or 1).
extern u8 v_din1_RtkTick;

void din2_6SetFrameInt(t_din_Routine pp_Routine);
void din2_7RestoreFrameInt();
void din2_8ResetFrameIntTo(t_din_Routine pp_Routine);
void din2_10SetDspResultInt(t_din_Routine pp_Routine);
// Shares the number 10 with the Set function above, so search for the full name and not for the
// number alone.
void din2_10RestoreDspResultInt();
void din2_9ResetDspResultIntTo(t_din_Routine pp_Routine);
// From here to the OOLC pair, slots have Set and Restore but no ResetTo form.
void din2_15SetRxUart0Int(t_din_Routine pp_Routine);
void din2_16RestoreRxUart0Int();
void din2_17SetTxUart0Int(t_din_Routine pp_Routine);
void din2_18RestoreTxUart0Int();
void din2_19SetUart0StatInt(t_din_Routine pp_Routine);
void din2_20RestoreUart0StatInt();
void din2_21SetRxUart0DmaInt(t_din_Routine pp_Routine);
void din2_22RestoreRxUart0DmaInt();
void din2_23SetTxUart0DmaInt(t_din_Routine pp_Routine);
void din2_24RestoreTxUart0DmaInt();
void din2_25SetUart1RxInt(t_din_Routine pp_Routine);
void din2_26RestoreUart1RxInt();
void din2_67SetTxUart1Int(t_din_Routine pp_Routine);
void din2_68RestoreTxUart1Int();
void din2_69SetUart1StatInt(t_din_Routine pp_Routine);
void din2_70RestoreUart1StatInt();
void din2_27SetRxUart1DmaInt(t_din_Routine pp_Routine);
void din2_28RestoreRxUart1DmaInt();
void din2_29SetTxUart1DmaInt(t_din_Routine pp_Routine);
void din2_30RestoreTxUart1DmaInt();
void din2_33SetOOLCInt(t_din_Routine pp_Routine);
void din2_34RestoreOOLCInt();
void din2_46SetExt1Int(t_din_Routine pp_Routine);
void din2_47RestoreExt1Int();
void din2_48ResetExt1IntTo(t_din_Routine pp_Routine);
void din2_49SetExt2Int(t_din_Routine pp_Routine);
void din2_50RestoreExt2Int();
void din2_51ResetExt2IntTo(t_din_Routine pp_Routine);
void din2_52SetExt3Int(t_din_Routine pp_Routine);
void din2_53RestoreExt3Int();
void din2_54ResetExt3IntTo(t_din_Routine pp_Routine);
void din2_61SetTimer_1Channel_1Interrupt(t_din_Routine pp_Routine);
void din2_62RestoreTimer_1Channel_1Interrupt();
void din2_63ResetTimer_1Channel_1InterruptTo(t_din_Routine pp_Routine);
void din2_58SetTimer_1Channel_2Interrupt(t_din_Routine pp_Routine);
void din2_59RestoreTimer_1Channel_2Interrupt();
void din2_60ResetTimer_1Channel_2InterruptTo(t_din_Routine pp_Routine);
void din2_73SetUart0RxInterruptFIQ(t_din_Routine pp_Routine);
void din2_74RestoreUart0RxInterruptFIQ();
void din2_75ResetUart0RxInterruptFIQTo(t_din_Routine pp_Routine);
void din2_40SetUart0RxDmaInterruptFIQ(t_din_Routine pp_Routine);
void din2_41RestoreUart0RxDmaInterruptFIQ();
void din2_42ResetUart0RxDmaInterruptFIQTo(t_din_Routine pp_Routine);
void din2_76SetUart1RxInterruptFIQ(t_din_Routine pp_Routine);
void din2_77RestoreUart1RxInterruptFIQ();
void din2_78ResetUart1RxInterruptFIQTo(t_din_Routine pp_Routine);
void din2_43SetUart1RxDmaInterruptFIQ(t_din_Routine pp_Routine);
void din2_44RestoreUart1RxDmaInterruptFIQ();
void din2_45ResetUart1RxDmaInterruptFIQTo(t_din_Routine pp_Routine);
// Puts every slot back to its power-on routine.
void din2_InitSlots();

// Illegal exceptions.
enum { DIN_EXCEPTION_RECORD_SIZE = 72 };
// Fields run from the widest to the narrowest, so no padding falls between them: 15 words make 60
// bytes, three u16 bring it to 66 and three u8 to 69.
typedef struct st_din1_Exception {
  u32 r0, r1, r2, r3, r4, r5, r6, r7;
  u32 CPSR, SPSR, LR, SP, SLR, SSP, LRFromPreviousMode;
  u16 IER, PIR, ICR;
  u8 IMR, IID_FIQ, IID_IRQ;
  // Fills the record from 69 to 72 bytes, which is DIN_EXCEPTION_RECORD_SIZE and a multiple of the
  // 4-byte alignment. Adjust it whenever a field is added or resized.
  u8 a_Reserved[3];
} t_din1_Exception;
// din6_5StoreRegisters writes r0 to r7 straight into this record, keeping the low 32 bits of each
// host register.
extern t_din1_Exception s_din1_Exception;
extern t_din1_Exception a_din_IllegalException[10];
extern u32 v_din_NbIllegalException;
extern u32 IllegalLrBuffer[10];
extern u8 IllegalLrBufferIndex;
// An index of 0 alone could mean an empty buffer or one that has wrapped, so this flag is needed
// to tell them apart.
extern bool IllegalLrBuffer_full;
// Holds at most 80 bytes of data, although v_Length could express far more, so a writer has to
// limit the length itself.
typedef struct st_din_StructureError {
  u16 v_Length;
  u8 a_BufferError[80];
} t_din_StructureError;
extern t_din_StructureError s_din_StructureError;
// Host: the exception's mode and return address are given by the caller.
void din1_0IllegalException(u32 vp_Mode, u32 vp_Lr);
// Needs no mode argument because the entry itself fixes the kind of exception.
void din1_0bisIllegalExceptionPrefetchAbort(u32 vp_Lr);
// No output size is passed, so the caller has to provide room for the whole encoded record.
void din1_EncodeException(const t_din1_Exception* pp_Exception, u8* pp_Out);

// Has the signature of t_din_Routine, so its address can be stored in a handler slot.
void din0_5NullProcedure();

// Not declared noreturn, unlike din6_Halt, so callers need valid code after the call.
void din2_32SwitchOff();
void din2_80BusyWait(u32 vp_N);
void din2_79CheckRamFlash();
void din2_81CallSavedOOLCCallback();
