// UART driver: reception by linear DMA, ring DMA, interrupt and polling.
#include <cstring>

#include "din3gd.h"
#include "dua0int.h"
#include "rtkcore.h"

namespace {

// Start words for the DMA channel, indexed by t_duart_BufferSize. setup derives the byte count
// from the same index, so the order here must follow the enum.
const u16 kRingControl[4] = {0x0210, 0x0230, 0x0250, 0x0270};
// Blocking codes per UART: ring without flow control, ring with it, linear.
const u32 kRingCode[2] = {0x2B020700, 0x2B020F00};
// One code is enough because setup picks ringFlowIt for UART0 alone. As in the other codes here,
// bit 0 is clear, and the handlers set it when the DMA error flag is present.
const u32 kFlowCode = 0x2B020500;
const u32 kLinearCode[2] = {0x2B020900, 0x2B021100};

u32 adr(const void* p) { return rtk_PtrToU32(p); }

// Clears the given status flags of a unit (written 0; the others kept).
void clearFlags(const t_DMAU& d, u16 vp_Status, u16 vp_Flags) {
  d.dmcon = static_cast<u16>(vp_Status & ~vp_Flags);
}

// ---- ring ----

template <u8 N>
u16 ringStatus() {
  const t_dua_Uart& s = s_dua_Uart[N];
  const u32 w = dua_DmaAddress(dua_RxDma(N));
  const u32 rp = adr(s.p_RxDmaRingBufferReadPtr);
  if (w >= rp) return static_cast<u16>(w - rp);
  return static_cast<u16>((adr(s.p_RxDmaRingBufferEndAdr) - rp) + (w - adr(s.p_RxDmaRingBufferBaseAdr)));
}

// Copies out of the ring in one or two pieces and moves the read pointer. The count is limited to
// the ring size but not to what has arrived, so callers ask ringStatus first.
void ringCopy(u8 n, u16 vp_Count, u8* pp_Buffer) {
  t_dua_Uart& s = s_dua_Uart[n];
  const u32 size = static_cast<u32>(s.p_RxDmaRingBufferEndAdr - s.p_RxDmaRingBufferBaseAdr);
  u32 count = vp_Count > size ? size : vp_Count;
  u8* rp = s.p_RxDmaRingBufferReadPtr;
  const u32 first = static_cast<u32>(s.p_RxDmaRingBufferEndAdr - rp);
  // An exact fit takes the other branch: with count == first the second copy has length 0 and the
  // pointer goes back to the base. The read pointer therefore never rests on the end address,
  // which ringStatus and the flow tests rely on.
  if (count < first) {
    std::memcpy(pp_Buffer, rp, count);
    rp += count;
  } else {
    std::memcpy(pp_Buffer, rp, first);
    std::memcpy(pp_Buffer + first, s.p_RxDmaRingBufferBaseAdr, count - first);
    rp = s.p_RxDmaRingBufferBaseAdr + (count - first);
  }
  // The pointer is published only after the copy, since ringFlowIt judges the free room by it and
  // must not count bytes still being read.
  const u32 st = mc_rtk_save_disable_all_int();
  s.p_RxDmaRingBufferReadPtr = rp;
  mc_rtk_restore_all_int(st);
}

template <u8 N>
void ringRead(u16 vp_Count, u8* pp_Buffer) {
  ringCopy(N, vp_Count, pp_Buffer);
}

// UART0 with software flow control: a read that makes room turns flow on.
void ringReadFlow(u16 vp_Count, u8* pp_Buffer) {
  t_dua_Uart& s = s_dua_Uart[0];
  const t_UART& u = dua_Regs(0);
  const u32 w = dua_DmaAddress(dua_RxDma(0));
  ringCopy(0, vp_Count, pp_Buffer);
  if (u.ubcon & DUA_RTS) {
    const u32 rp = adr(s.p_RxDmaRingBufferReadPtr);
    const u32 half = adr(s.p_RxDmaRingBufferHalfAdr);
    const u32 margin = s.v_MarginBytesAfterFlowOff;
    // Flow stays off while the writer could reach unread data before the next half or end
    // interrupt has stopped the peer, margin included. In a 64-byte ring with margin 4 and the
    // writer at offset 10, a reader at 20 keeps it off, while one at 40 is beyond 32 + 4 and turns
    // it on.
    const bool stayOff = w < half ? (rp > w && rp <= half + margin)
                                  : (rp > w || rp <= adr(s.p_RxDmaRingBufferBaseAdr) + margin);
    if (!stayOff) u.ubcon &= static_cast<u8>(~DUA_RTS);
  }
  mc_rtk_enable_fiq();
}

template <u8 N>
void ringIt() {
  const t_DMAU& d = dua_RxDma(N);
  const u16 st = d.dmcon;
  // Only the flags seen in this sample are cleared. An interrupt with neither flag has no valid
  // cause and is reported as blocking.
  const u16 flags = st & (KID_DMA_DONE | KID_DMA_HALF);
  if (flags) {
    clearFlags(d, st, flags);
  } else {
    din3_0GeneralDefense(DIN_GD_BLOCKING, kRingCode[N] | (st & KID_DMA_ERROR ? 1 : 0));
  }
}

void ringFlowIt() {
  const t_DMAU& d = dua_RxDma(0);
  const t_dua_Uart& s = s_dua_Uart[0];
  const u16 st = d.dmcon;
  const u32 rp = adr(s.p_RxDmaRingBufferReadPtr);
  const u32 half = adr(s.p_RxDmaRingBufferHalfAdr);
  const u32 margin = s.v_MarginBytesAfterFlowOff;
  bool off = false;
  // The writer is back at the base and will fill the first half next. In a 64-byte ring with
  // margin 4, a reader at offset 40 lets the flow run, and one at 36 or below stops it.
  if (st & KID_DMA_DONE) off = !(rp > half + margin);
  // The writer now enters the second half, so the reader must be in the first half and past the
  // margin: offsets 5 to 32 in the same example. If both flags are set, either test can stop the
  // flow.
  if (st & KID_DMA_HALF) off = off || !(adr(s.p_RxDmaRingBufferBaseAdr) + margin < rp && rp <= half);
  if (!(st & (KID_DMA_DONE | KID_DMA_HALF))) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, kFlowCode | (st & KID_DMA_ERROR ? 1 : 0));
    return;
  }
  clearFlags(d, st, st & (KID_DMA_DONE | KID_DMA_HALF));
  if (off) dua_Regs(0).ubcon |= DUA_RTS;
}

// ---- linear DMA ----

template <u8 N>
void linearRead(u16 vp_Count, u8* pp_Buffer) {
  const t_DMAU& d = dua_RxDma(N);
  dua_DmaLoad(d, pp_Buffer, vp_Count);
  DMAU1_30Start(&d, KID_DMA_RX);
  // The receiver is switched on last, so the first byte finds the channel already loaded and
  // started. The buffer belongs to the DMA until the end callback.
  dua_Regs(N).uscon1 |= DUA_RX_ON;
}

template <u8 N, bool FIQ>
void linearIt() {
  const t_DMAU& d = dua_RxDma(N);
  const u16 st = d.dmcon;
  if (st & KID_DMA_ERROR) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, kLinearCode[N] | 1);
  } else if (!(st & KID_DMA_DONE)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, kLinearCode[N]);
  } else {
    // Cleared before the callback, so that nothing here touches the channel after a callback that
    // may have started the next read.
    d.dmcon = 0;
    const t_duart_CallBack cb = FIQ ? s_dua_Uart[N].p_CallBackFIQEndOfRx : s_dua_Uart[N].p_CallBackIRQEndOfRx;
    if (cb) cb();
  }
}

// ---- interrupt and polling ----

template <u8 N>
void itRead(u16 vp_Count, u8* pp_Buffer) {
  if (vp_Count == 0 || !pp_Buffer) return;
  t_dua_Uart& s = s_dua_Uart[N];
  // byteIt uses the pointer and the count together, so both change with interrupts off.
  const u32 st = mc_rtk_save_disable_all_int();
  s.p_RxBufferWritePtr = pp_Buffer;
  s.v_RxNbBytes = vp_Count;
  mc_rtk_restore_all_int(st);
  dua_Regs(N).uscon1 |= DUA_RX_ON;
}

template <u8 N>
void byteIt() {
  t_dua_Uart& s = s_dua_Uart[N];
  const t_UART& u = dua_Regs(N);
  const u8 b = u.usbuf;
  u.uscon1 &= static_cast<u8>(~DUA_RECEIVED);
  if (s.v_RxNbBytes == 0) return;  // nothing asked for: dropped
  *s.p_RxBufferWritePtr++ = b;
  // The receiver is stopped before the callback runs. In the other order, a callback that calls
  // itRead would have its new reception switched off again.
  if (--s.v_RxNbBytes == 0) {
    u.uscon1 &= static_cast<u8>(~DUA_RX_ON);
    if (s.p_CallBackIRQEndOfRx) s.p_CallBackIRQEndOfRx();
  }
}

template <u8 N>
void pollRead(u16 vp_Count, u8* pp_Buffer) {
  if (vp_Count == 0 || !pp_Buffer) return;
  const t_UART& u = dua_Regs(N);
  u.uscon1 |= DUA_RX_ON;
  for (u16 i = 0; i < vp_Count; ++i) {
    while (!(u.uscon1 & DUA_RECEIVED)) {
    }
    pp_Buffer[i] = u.usbuf;
    u.uscon1 &= static_cast<u8>(~DUA_RECEIVED);
  }
  u.uscon1 &= static_cast<u8>(~DUA_RX_ON);
}

template <u8 N>
void setup(const t_duart_configuration* c, t_duart_services* sv) {
  t_dua_Uart& s = s_dua_Uart[N];
  const t_duart_EndOfRxCallBacks& cb = c->v_RxMode.v_RxModeParameter.v_CallBacks;
  s.v_RxMode = c->v_RxMode.v_Mode;
  switch (c->v_RxMode.v_Mode) {
    case DMA_Linear:
      dua_RxDma(N).dmcount = 0;
      s.p_CallBackFIQEndOfRx = N == 0 ? cb.p_CallBackFIQUart0EndOfRx : cb.p_CallBackFIQUart1EndOfRx;
      s.p_CallBackIRQEndOfRx = N == 0 ? cb.p_CallBackIRQUart0EndOfRx : cb.p_CallBackIRQUart1EndOfRx;
      dua1Init_20SetSlot(N, DUA_RX_DMA, linearIt<N, false>);
      dua1Init_20SetSlot(N, DUA_RX_DMA_FIQ, linearIt<N, true>);
      // With DMA serving the receiver, the per-byte interrupt has no work, so its slots get the
      // routine that reports a blocking error.
      dua1Init_20SetSlot(N, DUA_RX, dua4Misc_12BlockingError);
      dua1Init_20SetSlot(N, DUA_RX_FIQ, dua4Misc_12BlockingError);
      dua1Init_22EnableSource(N, DUA_SRC_RX);
      sv->p_Read = linearRead<N>;
      break;
    case DMA_Ring: {
      const t_duart_RingParameter& r = c->v_RxMode.v_RxModeParameter.v_Ring;
      // Each step of the enum multiplies the size by four: Buffer16 gives 16 << 0 = 16, Buffer64
      // gives 16 << 2 = 64 and Buffer1024 gives 16 << 6 = 1024.
      const u32 size = 16u << (2 * r.v_BufferSize);
      s.p_RxDmaRingBufferBaseAdr = r.p_AddressBuffer;
      s.p_RxDmaRingBufferEndAdr = r.p_AddressBuffer + size;
      s.p_RxDmaRingBufferHalfAdr = r.p_AddressBuffer + size / 2;
      s.p_RxDmaRingBufferReadPtr = r.p_AddressBuffer;
      // The flow control type must already be in s_dua_Uart, because both the interrupt routine
      // and the read function are chosen from it here.
      const bool flow = N == 0 && s.v_FlowControlTypeSelected == Software;
      const t_dua_Routine it = flow ? ringFlowIt : ringIt<N>;
      dua1Init_20SetSlot(N, DUA_RX_DMA, it);
      dua1Init_20SetSlot(N, DUA_RX_DMA_FIQ, it);
      dua1Init_20SetSlot(N, DUA_RX, dua4Misc_12BlockingError);
      dua1Init_20SetSlot(N, DUA_RX_FIQ, dua4Misc_12BlockingError);
      dua1Init_22EnableSource(N, DUA_SRC_RX);
      sv->p_Read = flow ? ringReadFlow : ringRead<N>;
      sv->p_ReadStatus = ringStatus<N>;
      const t_DMAU& d = dua_RxDma(N);
      // Pointers, slots and services are ready before the channel starts. Unlike the other modes,
      // the ring receives from setup on, without waiting for a read.
      dua_DmaLoad(d, r.p_AddressBuffer, static_cast<u16>(size));
      DMAU1_30Start(&d, kRingControl[r.v_BufferSize]);
      dua_Regs(N).uscon1 |= DUA_RX_ON;
      break;
    }
    case IT:
      s.p_CallBackFIQEndOfRx = N == 0 ? cb.p_CallBackFIQUart0EndOfRx : cb.p_CallBackFIQUart1EndOfRx;
      s.p_CallBackIRQEndOfRx = N == 0 ? cb.p_CallBackIRQUart0EndOfRx : cb.p_CallBackIRQUart1EndOfRx;
      dua1Init_20SetSlot(N, DUA_RX, byteIt<N>);
      dua1Init_20SetSlot(N, DUA_RX_FIQ, byteIt<N>);
      dua1Init_22EnableSource(N, DUA_SRC_RX);
      sv->p_Read = itRead<N>;
      break;
    default:
      sv->p_Read = pollRead<N>;
      break;
  }
}

}  // namespace

u32 dua_DmaAddress(const t_DMAU& d) {
  return static_cast<u32>(static_cast<u16>(d.dmadrpMS16)) << 16 | static_cast<u16>(d.dmadrpLS16);
}

// Splits the address over two 16-bit registers, 0x00012340 becoming 0x0001 and 0x2340. The channel
// is not started here; the callers do that with DMAU1_30Start.
void dua_DmaLoad(const t_DMAU& d, const u8* pp_Data, u16 vp_Count) {
  const u32 a = adr(pp_Data);
  d.dmadrpMS16 = static_cast<u16>(a >> 16);
  d.dmadrpLS16 = static_cast<u16>(a);
  d.dmcount = vp_Count;
}

void dua2Rx_10Setup(u8 n, const t_duart_configuration* c, t_duart_services* sv) {
  if (n == 0) {
    setup<0>(c, sv);
  } else {
    setup<1>(c, sv);
  }
}

// setup fills p_ReadStatus in ring mode only. A record without it is reported as a blocking error,
// whereas dua2Rx_2Read ignores a missing function silently.
u16 dua2Rx_1ReadStatus(t_duart_services* pp_Services) {
  if (pp_Services && pp_Services->p_ReadStatus) return pp_Services->p_ReadStatus();
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x2B020100);
  return 0;
}

void dua2Rx_2Read(t_duart_services* pp_Services, u16 vp_Count, u8* pp_Buffer) {
  if (pp_Services && pp_Services->p_Read) pp_Services->p_Read(vp_Count, pp_Buffer);
}
