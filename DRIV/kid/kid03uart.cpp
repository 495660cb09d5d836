// UART device driver: set-up, speed, DMA reads and writes, polled output.
#include "kid.h"

namespace {
const t_UART kUart0 = kid_UartAt(0xFFFF9000);
const t_UART kUart1 = kid_UartAt(0xFFFF9100);
enum : u8 { SENT = 0x02, BAUD_ON = 0x02 };
enum : u16 { CGU_READ_UART1_PRESCALER = 8, CGU_READ_UART0_PRESCALER = 10 };

// Waits after writing, so the byte is out on return, and needs no interrupts. SENT is cleared at
// the end so that the next call waits for its own byte.
void putc(const t_UART& u, u8 b) {
  u.usbuf = b;
  while (!(u.uscon1 & SENT)) {
  }
  u.uscon1 &= static_cast<u8>(~SENT);
}

bool bad_iorb(const t_IORB* p) { return !p || p->ssLen < 0 || (p->ssLen > 0 && !p->pucDataStart); }
}  // namespace

// The last list maps the prescaler read through thisCGU to a speed table: prescaler 0 gives table
// 1 for UART0 and table 0 for UART1. UART0's numbers 8 to 10 have no routing entry, so it gets no
// DMA reads or writes.
const t_ThisUART aUART_TableOfInstances[2] = {
    {&kUart0, 8, 9, 10, CGU_READ_UART0_PRESCALER, {1, 2, 3, 4}},
    {&kUart1, 0, 2, 1, CGU_READ_UART1_PRESCALER, {0, 0, 1, 4}},
};

t_kidError UART2_00Init(u16, u16 vp_Uart, u16, const t_kidUartImage* pp_Image) {
  if (vp_Uart >= 2) return KIDERR_NO_SUCH_DEVICE;
  const t_ThisUART& t = aUART_TableOfInstances[vp_Uart];
  // ICU2_00Init must have run before this, as it would wipe these entries.
  ICU1_01InitDeviceParameter(t.thisSTAT, t.pThisInstance, UART, vp_Uart);
  ICU1_01InitDeviceParameter(t.thisTX, t.pThisInstance, UART, vp_Uart);
  ICU1_01InitDeviceParameter(t.thisRX, t.pThisInstance, UART, vp_Uart);
  const t_UART& u = *t.pThisInstance;
  if (pp_Image) {
    u.uscon1 = pp_Image->uscon1;
    u.uscon2 = pp_Image->uscon2;
    u.uscon3 = pp_Image->uscon3;
    u.uscon4 = pp_Image->uscon4;
    u.ubcon = pp_Image->ubcon;
  }
  (void)static_cast<u8>(u.usbuf);
  return KIDERR_OK;
}

t_kidError UART1_01SetSpeed(u16 vp_Uart, u16 vp_SpeedIndex, u16 vp_Table) {
  if (vp_Uart >= 2) return KIDERR_NO_SUCH_DEVICE;
  if (vp_SpeedIndex >= KID_SPEEDS || vp_Table >= 7) return KIDERR_OUT_OF_RANGE;
  const u32 row = aOpClk2Offset[kid_cguc & 3] + vp_Table * KID_TABLE + vp_SpeedIndex * KID_ROW;
  // Tables 5 and 6 reach into the next group; past the last group there is none.
  if (row + KID_ROW > sizeof __U_BDTAB / sizeof __U_BDTAB[0]) return KIDERR_OUT_OF_RANGE;
  const u16 reload = __U_BDTAB[row + 1];
  const u16 fraction = __U_BDTAB[row + 2];
  // This pair marks a speed the clock cannot give; 0xFFFF with a fraction other than 0 is valid.
  if (reload == 0xFFFF && fraction == 0) return KIDERR_OUT_OF_RANGE;
  const t_UART& u = *aUART_TableOfInstances[vp_Uart].pThisInstance;
  // For reload 0xFAB6 and fraction 3 the registers get 0xFA and 0xB6, and ubcon gets 3 in its high
  // nibble while its low nibble, which holds BAUD_ON, is kept.
  u.ubregh = static_cast<u8>(reload >> 8);
  u.ubregl = static_cast<u8>(reload);
  u.ubcon = static_cast<u8>((u.ubcon & 0x0F) | (fraction & 0x0F) << 4);
  return KIDERR_OK;
}

t_kidError UART2_04Ioctl(u16, u16 vp_Uart, u16 vp_Code, u32 vp_SpeedIndex) {
  if (vp_Uart >= 2) return KIDERR_NO_SUCH_DEVICE;
  if (vp_Code != KID_UART_SET_SPEED) return KIDERR_INVALID_ARGUMENTS;
  const t_ThisUART& t = aUART_TableOfInstances[vp_Uart];
  const t_UART& u = *t.pThisInstance;
  u.ubcon &= static_cast<u8>(~BAUD_ON);
  u32 prescaler = 0;
  CGU2_04Ioctl(CGU, 0, t.thisCGU, &prescaler);
  // Clamped rather than truncated, or 0x10003 would be taken as index 3.
  const u16 index = vp_SpeedIndex > 0xFFFF ? 0xFFFF : static_cast<u16>(vp_SpeedIndex);
  const t_kidError r = UART1_01SetSpeed(vp_Uart, index, t.CGU2offset[prescaler & 3]);
  // Switched on again after a failure too, so the UART goes on at its old speed.
  u.ubcon |= BAUD_ON;
  return r;
}

t_kidError UART2_02Read(u16, u16 vp_Uart, t_IORB* pp_Iorb) {
  if (vp_Uart >= 2) return KIDERR_NO_SUCH_DEVICE;
  if (bad_iorb(pp_Iorb)) return KIDERR_INVALID_ARGUMENTS;
  const u8 number = aUART_TableOfInstances[vp_Uart].thisRX;
  // Prepared before queueing, because a completion interrupt may pick the IORB up as soon as it is
  // queued.
  ICU1_17PrepareIORB(pp_Iorb);
  const s8 r = ICU1_14NewReadIORB(number, pp_Iorb);
  if (r < 0) return KIDERR_NO_SUCH_DEVICE;
  // When another read is active, its completion in DMAU1_01DST_RX starts this one.
  if (r == 1) {
    const t_DMAU* d = ICU1_19GetDMAAddress(number);
    const u32 a = rtk_PtrToU32(pp_Iorb->pucDataWork);
    d->dmadrpMS16 = static_cast<u16>(a >> 16);
    d->dmadrpLS16 = static_cast<u16>(a);
    d->dmcount = static_cast<u16>(pp_Iorb->ssCount);
    DMAU1_30Start(d, KID_DMA_RX);
  }
  return KIDERR_OK;
}

t_kidError UART2_03Write(u16, u16 vp_Uart, t_IORB* pp_Iorb) {
  if (vp_Uart >= 2) return KIDERR_NO_SUCH_DEVICE;
  if (bad_iorb(pp_Iorb)) return KIDERR_INVALID_ARGUMENTS;
  const t_ThisUART& t = aUART_TableOfInstances[vp_Uart];
  ICU1_17PrepareIORB(pp_Iorb);
  const s8 r = ICU1_15NewWriteIORB(t.thisTX, pp_Iorb);
  if (r < 0) return KIDERR_NO_SUCH_DEVICE;
  if (r == 1) {
    t.pThisInstance->uscon1 &= static_cast<u8>(~SENT);
    DMAU1_31SetupDMATransmission(ICU1_19GetDMAAddress(t.thisTX), pp_Iorb);
  }
  return KIDERR_OK;
}

void UART1_03IST_STAT(u8, t_ICU_RoutingTable* e) {
  const t_UART* u = e->ptDevAddress;
  if (!u) return;
  const u8 status = u->uscon2;
  // The flags are cleared before the report, and one interrupt gives at most one report: status
  // 0xC5 writes back 0x05 and reports KIDERR_OVERFLOW only.
  u->uscon2 = static_cast<u8>(status & 0x1F);
  if (status & 0x40) {
    e->pfnOnError(e->kdt, e->kdn, KIDERR_OVERFLOW);
  } else if (status & 0x80) {
    e->pfnOnError(e->kdt, e->kdn, KIDERR_FRAME_SEQUENCE);
  } else if (status & 0x20) {
    e->pfnOnError(e->kdt, e->kdn, KIDERR_ARBITRATION);
  }
}

void UART0_putc(u8 vp_Byte) { putc(kUart0, vp_Byte); }
void UART1_putc(u8 vp_Byte) { putc(kUart1, vp_Byte); }
