// UART driver: transmission by DMA, interrupt and polling.
#include "din3gd.h"
#include "dua0int.h"
#include "rtkcore.h"

namespace {

// Indexed by UART number. dmaIt reports these as non-blocking, since it recovers by sending the
// chunk again.
const u32 kTxDmaErrorCode[2] = {0x2B030300, 0x2B030800};
// Pending-clear words for the transmit sources (9 and 6).
const u16 kTxPendingClear[2] = {0xFDFF, 0xFFBF};

void wait_sent(const t_UART& u) {
  while (!(u.uscon1 & DUA_SENT)) {
  }
  // The flag is cleared once seen, so that the next wait needs a new end of transmission.
  u.uscon1 &= static_cast<u8>(~DUA_SENT);
}

// Loads and starts the next DMA chunk (at most the DMA limit).
void startChunk(u8 n) {
  t_dua_Uart& s = s_dua_Uart[n];
  s.v_TxDmaChunk = s.v_TxNbBytes < KID_DMA_CHUNK ? s.v_TxNbBytes : static_cast<u16>(KID_DMA_CHUNK);
  s.v_TxNbBytes = static_cast<u16>(s.v_TxNbBytes - s.v_TxDmaChunk);
  dua_DmaLoad(dua_TxDma(n), s.p_TxBufferReadPtr, s.v_TxDmaChunk);
  DMAU1_30Start(&dua_TxDma(n), KID_DMA_TX);
}

template <u8 N>
void dmaWrite(u16 vp_Count, const u8* pp_Buffer) {
  if (vp_Count == 0 || !pp_Buffer) return;
  t_dua_Uart& s = s_dua_Uart[N];
  s.p_TxBufferReadPtr = pp_Buffer;
  s.v_TxNbBytes = vp_Count;
  startChunk(N);
}

template <u8 N>
void dmaIt() {
  t_dua_Uart& s = s_dua_Uart[N];
  const t_DMAU& d = dua_TxDma(N);
  const u16 st = d.dmcon;
  if (st & KID_DMA_ERROR) {
    // The chunk is sent again from its start.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kTxDmaErrorCode[N]);
    d.dmcon = 0;
    dua_DmaLoad(d, s.p_TxBufferReadPtr, s.v_TxDmaChunk);
    DMAU1_30Start(&d, KID_DMA_TX);
    return;
  }
  if (!(st & (KID_DMA_DONE | KID_DMA_TX_DONE))) return;
  d.dmcon = 0;
  if (s.v_TxNbBytes) {
    // Must come before startChunk, which overwrites v_TxDmaChunk with the length of the next
    // chunk.
    s.p_TxBufferReadPtr += s.v_TxDmaChunk;
    startChunk(N);
    return;
  }
  // In DMA mode the transmit slot holds dua4Misc_12BlockingError, so a transmit request left
  // pending would end in a blocking report. It is dropped before the callback, which may start a
  // new write.
  kid_Icu.ipir = kTxPendingClear[N];
  if (s.p_CallBackEndOfTx) s.p_CallBackEndOfTx();
}

template <u8 N>
void itWrite(u16 vp_Count, const u8* pp_Buffer) {
  if (vp_Count == 0 || !pp_Buffer) return;
  t_dua_Uart& s = s_dua_Uart[N];
  // Sending the first byte is what brings the interrupts for the rest, so pointer and count are
  // set before it and under lock. For 3 bytes, one goes out here, byteIt sends two, and the third
  // interrupt calls back.
  const u32 st = mc_rtk_save_disable_all_int();
  s.p_TxBufferReadPtr = pp_Buffer + 1;
  s.v_TxNbBytes = static_cast<u16>(vp_Count - 1);
  dua_Regs(N).usbuf = pp_Buffer[0];
  mc_rtk_restore_all_int(st);
}

template <u8 N>
void byteIt() {
  t_dua_Uart& s = s_dua_Uart[N];
  const t_UART& u = dua_Regs(N);
  // Cleared before the next byte is written, so that the flag of that byte cannot be wiped.
  u.uscon1 &= static_cast<u8>(~DUA_SENT);
  if (s.v_TxNbBytes) {
    --s.v_TxNbBytes;
    u.usbuf = *s.p_TxBufferReadPtr++;
  } else if (s.p_CallBackEndOfTx) {
    s.p_CallBackEndOfTx();
  }
}

template <u8 N>
void pollWrite(u16 vp_Count, const u8* pp_Buffer) {
  if (vp_Count == 0 || !pp_Buffer) return;
  const t_UART& u = dua_Regs(N);
  u.usbuf = pp_Buffer[0];
  for (u16 i = 1; i < vp_Count; ++i) {
    wait_sent(u);
    u.usbuf = pp_Buffer[i];
  }
}

template <u8 N>
void setup(const t_duart_configuration* c, t_duart_services* sv) {
  t_dua_Uart& s = s_dua_Uart[N];
  s.v_TxMode = c->v_TxMode.v_Mode;
  s.p_CallBackEndOfTx = N == 0 ? c->v_TxMode.p_CallBackUart0EndOfTx : c->v_TxMode.p_CallBackUart1EndOfTx;
  switch (c->v_TxMode.v_Mode) {
    case DMA_Linear:
      dua_TxDma(N).dmcount = 0;
      dua1Init_20SetSlot(N, DUA_TX_DMA, dmaIt<N>);
      dua1Init_20SetSlot(N, DUA_TX, dua4Misc_12BlockingError);
      dua1Init_22EnableSource(N, DUA_SRC_TX);
      sv->p_Write = dmaWrite<N>;
      break;
    case IT:
      dua1Init_20SetSlot(N, DUA_TX, byteIt<N>);
      dua1Init_22EnableSource(N, DUA_SRC_TX);
      sv->p_Write = itWrite<N>;
      break;
    // Any mode other than DMA_Linear and IT, DMA_Ring included, is served by polling.
    default:
      sv->p_Write = pollWrite<N>;
      break;
  }
}

}  // namespace

void dua3Tx_10Setup(u8 n, const t_duart_configuration* c, t_duart_services* sv) {
  if (n == 0) {
    setup<0>(c, sv);
  } else {
    setup<1>(c, sv);
  }
}

void dua3Tx_1Write(t_duart_services* pp_Services, u16 vp_Count, const u8* pp_Buffer) {
  if (pp_Services && pp_Services->p_Write) pp_Services->p_Write(vp_Count, pp_Buffer);
}

// Needs no service record and returns only when the byte has been sent.
void dua3Tx_12Uart0WritePolling(u8 vp_Byte) {
  dua_Regs(0).usbuf = vp_Byte;
  wait_sent(dua_Regs(0));
}

void dua3Tx_13Uart1WritePolling(u8 vp_Byte) {
  dua_Regs(1).usbuf = vp_Byte;
  wait_sent(dua_Regs(1));
}
