// Interrupt controller driver, interrupt routing and IORB queues.
#include "kid.h"

// Shared by task-side calls and interrupt handlers: ICU2_00Init empties it,
// ICU1_01InitDeviceParameter adds the device and DMA unit, ioctl codes 5 and 6 the callbacks, and
// the IORB calls the queue heads. Initialising the controller again drops all of that, so it must
// then be set up anew.
t_ICU_RoutingTable atICU_RoutingTable[KID_ROUTING_ENTRIES];

namespace {

// Controller source of each routing number (UART1 status, receive, transmit).
const u8 aIID2Source[KID_ROUTING_ENTRIES] = {5, 7, 6};
enum { KID_SOURCES = 16 };

// Bit 4 of the number is ignored, so 0x12 and 2 give the same entry. Numbers outside the table
// give null, which callers must check before they index aIID2Source or aIID2DMA.
t_ICU_RoutingTable* entry(u8 vp_Number) {
  const u8 n = static_cast<u8>(vp_Number & ~0x10);
  return n < KID_ROUTING_ENTRIES ? &atICU_RoutingTable[n] : nullptr;
}

// Each register holds four sources of four bits: source 6 is in ipl1 at shift (6 & 3) * 4 = 8. The
// source must be below 16, or the index runs off regs.
const t_kidReg16& ipl(u8 vp_Source) {
  const t_kidReg16* const regs[4] = {&kid_Icu.ipl0, &kid_Icu.ipl1, &kid_Icu.ipl2, &kid_Icu.ipl3};
  return *regs[vp_Source / 4];
}

// Appends a prepared IORB to a queue; true when it is the first.
bool enqueue(t_IORB** pp_Active, t_IORB** pp_Last, t_IORB* pp_Iorb) {
  if (!*pp_Active) {
    pp_Iorb->keStatus = KIDERR_BUSY;
    *pp_Active = pp_Iorb;
    if (pp_Last) *pp_Last = pp_Iorb;
    return true;
  }
  pp_Iorb->keStatus = KIDERR_IDLE;
  t_IORB* last;
  if (pp_Last && *pp_Last) {
    last = *pp_Last;
  } else {
    last = *pp_Active;
    while (last->ptIorbDrvChain) last = last->ptIorbDrvChain;
  }
  last->ptIorbDrvChain = pp_Iorb;
  if (pp_Last) *pp_Last = pp_Iorb;
  return false;
}

}  // namespace

t_kidError ICU1_06Default_WhenDone(t_IORB* pp_Iorb) {
  pp_Iorb->keStatus = KIDERR_OK;
  return KIDERR_OK;
}

t_kidError ICU1_07Default_OnError(u16, u16, t_kidError) { return KIDERR_ABORT; }

t_kidError ICU2_00Init(u16, u16, u16, const t_kidIcuImage* pp_Image) {
  // The default error callback goes in here because the handlers call pfnOnError without a null
  // test.
  for (t_ICU_RoutingTable& e : atICU_RoutingTable) {
    e = t_ICU_RoutingTable{};
    e.pfnOnError = ICU1_07Default_OnError;
  }
  if (pp_Image) {
    // Sources are disabled and pending requests dropped before types and levels change. Without an
    // image the controller registers stay as they are.
    kid_Icu.ier = 0;
    kid_Icu.ipir = 0;
    kid_Icu.icr = 0xFFFF;
    kid_Icu.ipl0 = pp_Image->ipl[0];
    kid_Icu.ipl1 = pp_Image->ipl[1];
    kid_Icu.ipl2 = pp_Image->ipl[2];
    kid_Icu.ipl3 = pp_Image->ipl[3];
    kid_Icu.imr = pp_Image->imr;
  }
  return KIDERR_OK;
}

void ICU1_10SetPriorityLevel(u8 vp_Source, u8 vp_Level) {
  // Interrupts are off from read to write back, since the register also holds three other sources.
  // Level 6 for source 9 replaces bits 4 to 6 of ipl2.
  const u32 s = SC1_11SuspendInterrupts();
  const u8 shift = static_cast<u8>((vp_Source & 3) * 4);
  ipl(vp_Source) = static_cast<u16>((ipl(vp_Source) & ~(0x7 << shift)) | (vp_Level & 0x7) << shift);
  SC1_12ResumeInterrupts(s);
}

u8 ICU1_11GetPriorityLevel(u8 vp_Source) {
  return static_cast<u8>((ipl(vp_Source) >> ((vp_Source & 3) * 4)) & 0x7);
}

void ICU1_12DisableIID(u8 vp_Source) {
  const u32 s = SC1_11SuspendInterrupts();
  kid_Icu.ier &= static_cast<u16>(~(1u << vp_Source));
  // The single zero bit drops this source's pending request, so it does not fire when the source
  // is enabled again.
  kid_Icu.ipir = static_cast<u16>(~(1u << vp_Source));
  SC1_12ResumeInterrupts(s);
}

void ICU1_13EnableIID(u8 vp_Source, u8 vp_Kind) {
  const u32 s = SC1_11SuspendInterrupts();
  const u16 bit = static_cast<u16>(1u << vp_Source);
  // The type is set before the enable bit, so a newly enabled source already has its kind. A kind
  // other than STD_INTERRUPT gives a fast one.
  kid_Icu.icr = static_cast<u16>(vp_Kind == STD_INTERRUPT ? kid_Icu.icr | bit : kid_Icu.icr & ~bit);
  kid_Icu.ier |= bit;
  SC1_12ResumeInterrupts(s);
}

u8 ICU1_18GetInterruptType(u8 vp_Source) {
  return (kid_Icu.icr >> vp_Source) & 1 ? STD_INTERRUPT : FAST_INTERRUPT;
}

t_kidError ICU2_04Ioctl(u16, u16 vp_Number, u16 vp_Code, t_kidArg vp_Argument) {
  const bool reads = vp_Code == 3 || vp_Code == 4 || vp_Code == 10 || vp_Code == 11;
  if (reads && !vp_Argument.p_Out) return KIDERR_INVALID_ARGUMENTS;
  if (vp_Code >= 7 && vp_Code <= 11 && vp_Number >= KID_SOURCES) return KIDERR_INVALID_ARGUMENTS;
  const u8 n = static_cast<u8>(vp_Number);
  switch (vp_Code) {
    case 1:
    case 2: {
      const u32 s = SC1_11SuspendInterrupts();
      kid_Icu.imr = static_cast<u8>((kid_Icu.imr & ~0x7) | (vp_Argument.v_Value & 0x7));
      SC1_12ResumeInterrupts(s);
      return KIDERR_OK;
    }
    case 3:
    case 4: *vp_Argument.p_Out = kid_Icu.imr & 0x7; return KIDERR_OK;
    case 5: {
      t_ICU_RoutingTable* e = entry(n);
      if (!e) return KIDERR_INVALID_ARGUMENTS;
      // The source is silenced before its routine goes away. Setting a routine does not enable the
      // source; code 7 does that.
      if (!vp_Argument.pfnIST) ICU1_12DisableIID(aIID2Source[n & ~0x10]);
      e->pfnIST = vp_Argument.pfnIST;
      return KIDERR_OK;
    }
    case 6: {
      t_ICU_RoutingTable* e = entry(n);
      if (!e) return KIDERR_INVALID_ARGUMENTS;
      e->pfnOnError = vp_Argument.pfnOnError ? vp_Argument.pfnOnError : ICU1_07Default_OnError;
      return KIDERR_OK;
    }
    case 7: ICU1_13EnableIID(n, static_cast<u8>(vp_Argument.v_Value)); return KIDERR_OK;
    case 8: ICU1_12DisableIID(n); return KIDERR_OK;
    case 9: ICU1_10SetPriorityLevel(n, static_cast<u8>(vp_Argument.v_Value)); return KIDERR_OK;
    case 10: *vp_Argument.p_Out = ICU1_11GetPriorityLevel(n); return KIDERR_OK;
    case 11: *vp_Argument.p_Out = ICU1_18GetInterruptType(n); return KIDERR_OK;
    default: return KIDERR_INVALID_ARGUMENTS;
  }
}

void ICU1_16ExecuteIST(u8 vp_Number) {
  t_ICU_RoutingTable* e = entry(vp_Number);
  if (e && e->pfnIST) e->pfnIST(vp_Number, e);
}

t_ICU_RoutingTable* ICU1_02GiveRoutingEntry(u8 vp_Number) { return entry(vp_Number); }

const t_DMAU* ICU1_19GetDMAAddress(u8 vp_Number) {
  const t_ICU_RoutingTable* e = entry(vp_Number);
  return e ? e->ptDMAAddress : nullptr;
}

void ICU1_01InitDeviceParameter(u8 vp_Number, const t_UART* pp_Device, u16 vp_Type, u16 vp_DevNum) {
  t_ICU_RoutingTable* e = entry(vp_Number);
  if (!e) return;
  e->ptDevAddress = pp_Device;
  e->kdt = vp_Type;
  e->kdn = vp_DevNum;
  const u8 unit = aIID2DMA[vp_Number & ~0x10];
  e->ptDMAAddress = unit == KID_NO_DMA ? nullptr : &aDMAU_TableOfInstances[unit];
}

void ICU1_17PrepareIORB(t_IORB* pp_Iorb) {
  t_IORB* p = pp_Iorb;
  // Walks ptIorbChain and ends at null or on returning to the first IORB, so a circular chain must
  // close there. It clears ptIorbDrvChain, so it has to run before queueing.
  do {
    p->ssCount = p->ssLen;
    p->pucDataWork = p->pucDataStart;
    if (!p->pfnWhenDone) p->pfnWhenDone = ICU1_06Default_WhenDone;
    p->ptIorbDrvChain = nullptr;
    p = p->ptIorbChain;
  } while (p && p != pp_Iorb);
}

// Returns -1 for no routing entry, 1 when the IORB became active and the caller must start the
// DMA, and 0 when it waits for an earlier one to complete.
s8 ICU1_14NewReadIORB(u8 vp_Number, t_IORB* pp_Iorb) {
  t_ICU_RoutingTable* e = entry(vp_Number);
  if (!e) return -1;
  const u32 s = SC1_11SuspendInterrupts();
  const bool first = enqueue(&e->piorbRead, nullptr, pp_Iorb);
  SC1_12ResumeInterrupts(s);
  return first ? 1 : 0;
}

s8 ICU1_15NewWriteIORB(u8 vp_Number, t_IORB* pp_Iorb) {
  t_ICU_RoutingTable* e = entry(vp_Number);
  if (!e) return -1;
  const u32 s = SC1_11SuspendInterrupts();
  const bool first = enqueue(&e->piorbWrite, &e->piorbWriteLiC, pp_Iorb);
  SC1_12ResumeInterrupts(s);
  return first ? 1 : 0;
}

// Picks the successor in the order ptIorbChain, queued request, then the same IORB if it has
// KID_IORB_RESTART, and rewinds it for a fresh transfer. The caller must store the result as the
// new queue head; null means idle.
t_IORB* ICU1_04WhenDoneProcessing(t_IORB* pp_Iorb) {
  const u32 s = SC1_11SuspendInterrupts();
  t_IORB* next = pp_Iorb->ptIorbChain;
  if (!next) {
    next = pp_Iorb->ptIorbDrvChain;
    pp_Iorb->ptIorbDrvChain = nullptr;
  }
  if (!next && (pp_Iorb->ucMode & KID_IORB_RESTART)) next = pp_Iorb;
  if (next) {
    next->ssCount = next->ssLen;
    next->pucDataWork = next->pucDataStart;
    next->keStatus = KIDERR_BUSY;
  }
  SC1_12ResumeInterrupts(s);
  return next;
}

u16 ICU1_20CheckReadIORBState(u8 vp_Number) {
  const t_ICU_RoutingTable* e = entry(vp_Number);
  return e && e->piorbRead ? e->piorbRead->keStatus : static_cast<u16>(KIDERR_NOT_INITIALIZED);
}

u16 ICU1_21CheckWriteIORBState(u8 vp_Number) {
  const t_ICU_RoutingTable* e = entry(vp_Number);
  return e && e->piorbWrite ? e->piorbWrite->keStatus : static_cast<u16>(KIDERR_NOT_INITIALIZED);
}
