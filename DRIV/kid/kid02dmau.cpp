// DMA unit driver and the DMA service routines of UART1.
#include "kid.h"

const t_DMAU aDMAU_TableOfInstances[KID_DMA_UNITS] = {
    kid_DmauAt(0xFFFF8200), kid_DmauAt(0xFFFF8210), kid_DmauAt(0xFFFF8220),
    kid_DmauAt(0xFFFF8230), kid_DmauAt(0xFFFF8240), kid_DmauAt(0xFFFF8250),
};

namespace {

// Completion routines of the units, cleared at init.
t_kidWhenDone aDMAFctTable[KID_DMA_UNITS];

// Stops the unit and clears its status flags.
void stop(const t_DMAU* pp_Dma) { pp_Dma->dmcon = 0; }

// Only fills the registers; DMAU1_30Start sets the unit going. Address 0x00123456 becomes 0x0012
// and 0x3456.
void load(const t_DMAU* pp_Dma, const u8* pp_Data, u16 vp_Count) {
  const u32 a = rtk_PtrToU32(pp_Data);
  pp_Dma->dmadrpMS16 = static_cast<u16>(a >> 16);
  pp_Dma->dmadrpLS16 = static_cast<u16>(a);
  pp_Dma->dmcount = vp_Count;
}

// Missing IORB, error flag and ring mode, common to both directions.
// Returns true when the interrupt has been dealt with.
bool common(t_ICU_RoutingTable* e, t_IORB* iorb, u16 status, bool* pp_Restart) {
  const t_DMAU* d = e->ptDMAAddress;
  *pp_Restart = false;
  // Tested before the error flag, since there is no IORB to mark; the error callback then gets
  // KIDERR_NOT_INITIALIZED.
  if (!iorb) {
    stop(d);
    e->pfnOnError(e->kdt, e->kdn, KIDERR_NOT_INITIALIZED);
    return true;
  }
  if (status & KID_DMA_ERROR) {
    iorb->keStatus = KIDERR_ABORTED;
    e->pfnOnError(e->kdt, e->kdn, KIDERR_ABORTED);
    d->dmcon = static_cast<u16>(status & ~0x000F);
    return true;
  }
  if (!(status & KID_DMA_RING)) return false;
  // The IORB shows the threshold only during its callback. When both flags are set, the half
  // callback runs before the full one.
  if (status & KID_DMA_HALF) {
    iorb->keStatus = KIDERR_THRESHOLD_HALF;
    iorb->pfnWhenDone(iorb);
    iorb->keStatus = KIDERR_BUSY;
  }
  if (status & KID_DMA_DONE) {
    stop(d);
    iorb->keStatus = KIDERR_THRESHOLD_FULL;
    iorb->pfnWhenDone(iorb);
    iorb->keStatus = KIDERR_OK;
    *pp_Restart = true;
  } else {
    // Clearing the low four bits drops the flags already handled while the other control bits keep
    // the ring running.
    d->dmcon = static_cast<u16>(status & ~0x000F);
  }
  return true;
}

}  // namespace

t_kidError DMAU2_00Init(u16, u16 vp_Unit, u16, const void*) {
  if (vp_Unit >= KID_DMA_UNITS) return KIDERR_NO_SUCH_DEVICE;
  for (t_kidWhenDone& f : aDMAFctTable) f = nullptr;
  return KIDERR_OK;
}

void DMAU1_30Start(const t_DMAU* pp_Dma, u16 vp_Control) {
  // Interrupts stay off so that no handler sees syscon with its low two bits cleared; they are
  // restored once the control register has been written and read back.
  const u32 s = SC1_11SuspendInterrupts();
  const u16 syscon = kid_syscon;
  kid_syscon = static_cast<u16>(syscon & ~0x0003);
  pp_Dma->dmcon = vp_Control;
  (void)static_cast<u16>(pp_Dma->dmcon);
  kid_syscon = syscon;
  SC1_12ResumeInterrupts(s);
}

void DMAU1_31SetupDMATransmission(const t_DMAU* pp_Dma, t_IORB* pp_Iorb) {
  // Sends at most one chunk from pucDataWork; the transmit interrupt calls this again for the
  // rest.
  const s16 n = pp_Iorb->ssCount < KID_DMA_CHUNK ? pp_Iorb->ssCount : static_cast<s16>(KID_DMA_CHUNK);
  load(pp_Dma, pp_Iorb->pucDataWork, static_cast<u16>(n > 0 ? n : 0));
  DMAU1_30Start(pp_Dma, KID_DMA_TX);
}

void DMAU1_01DST_RX(u8, t_ICU_RoutingTable* e) {
  const t_DMAU* d = e->ptDMAAddress;
  if (!d) return;
  t_IORB* iorb = e->piorbRead;
  const u16 status = d->dmcon;
  bool restart;
  if (common(e, iorb, status, &restart)) {
    if (restart) {
      e->piorbRead = ICU1_04WhenDoneProcessing(iorb);
      if (e->piorbRead) DMAU1_30Start(d, static_cast<u16>(KID_DMA_RING_RESTART | (status & 0x0070)));
    }
    return;
  }
  if (!(status & KID_DMA_DONE)) return;
  stop(d);
  iorb->keStatus = KIDERR_OK;
  // The IORB is still the queue head during its callback, so a read submitted there is queued
  // behind it and can be picked up by ICU1_04WhenDoneProcessing just below.
  iorb->pfnWhenDone(iorb);
  t_IORB* next = ICU1_04WhenDoneProcessing(iorb);
  e->piorbRead = next;
  if (next) {
    load(d, next->pucDataWork, static_cast<u16>(next->ssCount > 0 ? next->ssCount : 0));
    DMAU1_30Start(d, KID_DMA_RX);
  }
}

void DMAU1_02DST_TX(u8, t_ICU_RoutingTable* e) {
  const t_DMAU* d = e->ptDMAAddress;
  if (!d) return;
  t_IORB* iorb = e->piorbWrite;
  const u16 status = d->dmcon;
  bool restart;
  if (common(e, iorb, status, &restart)) {
    if (restart) {
      e->piorbWrite = ICU1_04WhenDoneProcessing(iorb);
      if (!e->piorbWrite) e->piorbWriteLiC = nullptr;
      if (e->piorbWrite) DMAU1_30Start(d, static_cast<u16>(KID_DMA_RING_RESTART | (status & 0x0070)));
    }
    return;
  }
  if (!(status & KID_DMA_TX_DONE)) return;
  stop(d);
  // With 1024-byte chunks a 2500-byte write counts 2500, 1476, 452, then -572, which is set to 0
  // before the callback. pucDataWork moves on only while bytes remain.
  iorb->ssCount = static_cast<s16>(iorb->ssCount - KID_DMA_CHUNK);
  if (iorb->ssCount > 0) {
    iorb->pucDataWork += KID_DMA_CHUNK;
    DMAU1_31SetupDMATransmission(d, iorb);
    return;
  }
  iorb->ssCount = 0;
  iorb->keStatus = KIDERR_OK;
  iorb->pfnWhenDone(iorb);
  t_IORB* next = ICU1_04WhenDoneProcessing(iorb);
  e->piorbWrite = next;
  // Head and tail become null together, so the next write starts from an empty queue.
  if (!next) {
    e->piorbWriteLiC = nullptr;
  } else {
    DMAU1_31SetupDMATransmission(d, next);
  }
}
