// Kernel-interface drivers: interrupt routing, DMA units, UART devices and
// the clock generation unit. What other modules may call.
#pragma once

#include "kidhw.h"
#include "rtkgener.h"

enum t_kidDevType : u16 { EMI = 0, DMAU = 1, ICU = 2, CGU = 3, UART = 4 };

enum t_kidError : u16 {
  KIDERR_OK = 0,
  KIDERR_OVERFLOW = 17,
  KIDERR_FRAME_SEQUENCE = 19,
  KIDERR_ARBITRATION = 22,
  KIDERR_INTERRUPTED = 35,
  KIDERR_NOT_INITIALIZED = 81,
  KIDERR_IDLE = 82,
  KIDERR_BUSY = 83,
  KIDERR_THRESHOLD_HALF = 85,
  KIDERR_THRESHOLD_FULL = 86,
  KIDERR_ABORTED = 89,
  KIDERR_NO_SUCH_DEVICE = 97,
  KIDERR_INVALID_ARGUMENTS = 101,
  KIDERR_OUT_OF_RANGE = 115,
  KIDERR_ABORT = 145,
};

enum t_kidIntMode : u8 { FAST_INTERRUPT = 0, STD_INTERRUPT = 1 };

// I/O request block.
struct s_iorb;
typedef s_iorb t_IORB;
typedef t_kidError (*t_kidWhenDone)(t_IORB* pp_Iorb);
enum : u8 { KID_IORB_RESTART = 0x20 };  // ucMode: restart the same IORB at completion
struct s_iorb {
  u8* pucDataStart;
  s16 ssLen;
  u8 ucAddr;
  u8 ucDirection;
  t_kidWhenDone pfnWhenDone;
  u32 ulUsrPrivate;
  u16 usParam0;
  u8 ucParam1;
  u8 ucMode;
  s_iorb* ptIorbChain;
  u16 keStatus;
  s16 ssCount;
  u8* pucDataWork;
  s_iorb* ptIorbDrvChain;
  u32 ulSpare;
};

// Interrupt routing.
struct t_ICU_RoutingTable;
typedef void (*t_kidIST)(u8 vp_Number, t_ICU_RoutingTable* pp_Entry);
typedef t_kidError (*t_kidOnError)(u16 vp_Type, u16 vp_Number, t_kidError vp_Error);
struct t_ICU_RoutingTable {
  t_kidIST pfnIST;
  t_kidOnError pfnOnError;
  t_IORB* piorbWrite;
  t_IORB* piorbWriteLiC;
  t_IORB* piorbRead;
  const t_UART* ptDevAddress;
  u16 kdt;
  u16 kdn;
  const t_DMAU* ptDMAAddress;
};
enum { KID_ROUTING_ENTRIES = 3, KID_DMA_UNITS = 6, KID_NO_DMA = 0xFF };
extern t_ICU_RoutingTable atICU_RoutingTable[KID_ROUTING_ENTRIES];
extern const u8 aIID2DMA[KID_ROUTING_ENTRIES];
extern const t_DMAU aDMAU_TableOfInstances[KID_DMA_UNITS];

// UART instances.
struct t_ThisUART {
  const t_UART* pThisInstance;
  u8 thisSTAT, thisTX, thisRX, thisCGU;
  u8 CGU2offset[4];
};
extern const t_ThisUART aUART_TableOfInstances[2];

// Argument of the I/O-control entries: a value to write, where to store a
// value read, or a routine to install.
union t_kidArg {
  u32 v_Value;
  u32* p_Out;
  t_kidIST pfnIST;
  t_kidOnError pfnOnError;
  constexpr t_kidArg(int v) : v_Value(static_cast<u32>(v)) {}
  constexpr t_kidArg(u32 v) : v_Value(v) {}
  constexpr t_kidArg(u32* p) : p_Out(p) {}
  constexpr t_kidArg(t_kidIST f) : pfnIST(f) {}
  constexpr t_kidArg(t_kidOnError f) : pfnOnError(f) {}
};

// Interrupt controller image for ICU2_00Init.
struct t_kidIcuImage {
  u16 ipl[4];
  u8 imr;
};
// UART register image for UART2_00Init.
struct t_kidUartImage {
  u8 uscon1, uscon2, uscon3, uscon4, ubcon;
};
extern const t_kidUartImage kKidTraceUart_8N1;

// Interrupt controller.
t_kidError ICU2_00Init(u16 vp_Type, u16 vp_Number, u16 vp_Init, const t_kidIcuImage* pp_Image);
t_kidError ICU2_04Ioctl(u16 vp_Type, u16 vp_Number, u16 vp_Code, t_kidArg vp_Argument);
void ICU1_16ExecuteIST(u8 vp_Number);
void ICU1_01InitDeviceParameter(u8 vp_Number, const t_UART* pp_Device, u16 vp_Type, u16 vp_DevNum);
t_ICU_RoutingTable* ICU1_02GiveRoutingEntry(u8 vp_Number);
const t_DMAU* ICU1_19GetDMAAddress(u8 vp_Number);
void ICU1_17PrepareIORB(t_IORB* pp_Iorb);
s8 ICU1_14NewReadIORB(u8 vp_Number, t_IORB* pp_Iorb);
s8 ICU1_15NewWriteIORB(u8 vp_Number, t_IORB* pp_Iorb);
t_IORB* ICU1_04WhenDoneProcessing(t_IORB* pp_Iorb);
u16 ICU1_20CheckReadIORBState(u8 vp_Number);
u16 ICU1_21CheckWriteIORBState(u8 vp_Number);
t_kidError ICU1_06Default_WhenDone(t_IORB* pp_Iorb);
t_kidError ICU1_07Default_OnError(u16 vp_Type, u16 vp_Number, t_kidError vp_Error);
void ICU1_10SetPriorityLevel(u8 vp_Source, u8 vp_Level);
u8 ICU1_11GetPriorityLevel(u8 vp_Source);
void ICU1_12DisableIID(u8 vp_Source);
void ICU1_13EnableIID(u8 vp_Source, u8 vp_Kind);
u8 ICU1_18GetInterruptType(u8 vp_Source);

// DMA units.
t_kidError DMAU2_00Init(u16 vp_Type, u16 vp_Unit, u16 vp_Init, const void* pp_Image);
// Starts a unit with all interrupts disabled, around the syscon step.
void DMAU1_30Start(const t_DMAU* pp_Dma, u16 vp_Control);
void DMAU1_31SetupDMATransmission(const t_DMAU* pp_Dma, t_IORB* pp_Iorb);
void DMAU1_01DST_RX(u8 vp_Number, t_ICU_RoutingTable* pp_Entry);
void DMAU1_02DST_TX(u8 vp_Number, t_ICU_RoutingTable* pp_Entry);
enum : u16 {
  KID_DMA_DONE = 0x0001, KID_DMA_HALF = 0x0002, KID_DMA_ERROR = 0x0004, KID_DMA_TX_DONE = 0x0008,
  KID_DMA_RING = 0x0010, KID_DMA_RX = 0x0200, KID_DMA_TX = 0x0600, KID_DMA_RING_RESTART = 0x020F,
};
enum { KID_DMA_CHUNK = 1024 };

// UARTs.
t_kidError UART2_00Init(u16 vp_Type, u16 vp_Uart, u16 vp_Init, const t_kidUartImage* pp_Image);
enum : u16 { KID_UART_SET_SPEED = 89 };
t_kidError UART2_04Ioctl(u16 vp_Type, u16 vp_Uart, u16 vp_Code, u32 vp_SpeedIndex);
t_kidError UART1_01SetSpeed(u16 vp_Uart, u16 vp_SpeedIndex, u16 vp_Table);
t_kidError UART2_02Read(u16 vp_Type, u16 vp_Uart, t_IORB* pp_Iorb);
t_kidError UART2_03Write(u16 vp_Type, u16 vp_Uart, t_IORB* pp_Iorb);
void UART1_03IST_STAT(u8 vp_Number, t_ICU_RoutingTable* pp_Entry);
void UART0_putc(u8 vp_Byte);
void UART1_putc(u8 vp_Byte);

// UART speed table: groups per operating clock, five tables per group,
// rows {speed / 100, reload, fraction} for speed index 0 (921600) to 11
// (1200), then a zero row.
enum { KID_SPEEDS = 12, KID_ROW = 3, KID_TABLE = 13 * KID_ROW, KID_GROUP = 5 * KID_TABLE };
extern const u16 __U_BDTAB[3 * KID_GROUP];
extern const u16 aOpClk2Offset[4];

// Clock generation unit.
t_kidError CGU2_04Ioctl(u16 vp_Type, u16 vp_Number, u16 vp_Code, t_kidArg vp_Argument);

// IRQ and FIQ masks.
u32 SC1_11SuspendInterrupts();
void SC1_12ResumeInterrupts(u32 vp_Bits);
