// UART driver: open, configuration and close.
#include "din2ctl.h"
#include "din3gd.h"
#include "dua0int.h"
#include "rtkcore.h"
#include "rtkpool.h"

// Opens, configures and closes the two UARTs. dua1Init_1Open claims the UART, checks the
// configuration, quiets the hardware, writes the registers and lets the dua4, dua3 and dua2 set-up
// routines work on the service record it returns. That record's p_Close leads back to closeUart
// when dua1Init_2Close is called. Both calls hold DUA_SEM_OPEN_CLOSE while they change s_dua_Uart
// and v_UartAvailable. Interrupt slots taken through dua1Init_20SetSlot are noted in v_Slots, so
// that closing restores just those.
t_dua_Uart s_dua_Uart[2];
bool v_UartAvailable[2] = {true, true};
bool v_dua_U1FEDefenseActivated = false;

namespace {

enum : u32 { DUA_GD_BAD_CONFIG = 0x2B010300 };
const u32 kClock[2] = {13000000, 26000000};

struct t_SlotOps {
  void (*p_Set)(t_din_Routine);
  void (*p_Restore)();
};
// Indexed by UART, then by t_dua_Slot, so each row must keep that enum's order.
const t_SlotOps kSlots[2][DUA_NB_SLOTS] = {
    {{din2_19SetUart0StatInt, din2_20RestoreUart0StatInt},
     {din2_17SetTxUart0Int, din2_18RestoreTxUart0Int},
     {din2_23SetTxUart0DmaInt, din2_24RestoreTxUart0DmaInt},
     {din2_15SetRxUart0Int, din2_16RestoreRxUart0Int},
     {din2_73SetUart0RxInterruptFIQ, din2_74RestoreUart0RxInterruptFIQ},
     {din2_21SetRxUart0DmaInt, din2_22RestoreRxUart0DmaInt},
     {din2_40SetUart0RxDmaInterruptFIQ, din2_41RestoreUart0RxDmaInterruptFIQ}},
    {{din2_69SetUart1StatInt, din2_70RestoreUart1StatInt},
     {din2_67SetTxUart1Int, din2_68RestoreTxUart1Int},
     {din2_29SetTxUart1DmaInt, din2_30RestoreTxUart1DmaInt},
     {din2_25SetUart1RxInt, din2_26RestoreUart1RxInt},
     {din2_76SetUart1RxInterruptFIQ, din2_77RestoreUart1RxInterruptFIQ},
     {din2_27SetRxUart1DmaInt, din2_28RestoreRxUart1DmaInt},
     {din2_43SetUart1RxDmaInterruptFIQ, din2_44RestoreUart1RxDmaInterruptFIQ}},
};

bool modeOk(t_duart_Mode m) { return m <= Polling; }

// Step 1 of the open: the rules of a valid configuration.
bool dua1Init_3CheckConfig(const t_duart_configuration* c) {
  const t_duart_UartConfig& f = c->v_UartConfig;
  if (c->v_UartID > UART1) return false;
  if (f.v_NbBits != DataBits8 && f.v_NbBits != DataBits9) return false;
  if (f.v_Parity > None || f.v_Stop > Two) return false;
  // Parity and a ninth data bit would both need the ninth place in the frame, so only one can be
  // chosen.
  if (f.v_NbBits == DataBits9 && f.v_Parity != None) return false;
  if (f.v_Irda && (f.v_NbBits != DataBits8 || f.v_Stop != One)) return false;
  // The baud divisor must be at least 1.
  if (c->v_Speed == 0 || kClock[c->v_UartID] / (16 * static_cast<u64>(c->v_Speed)) == 0) return false;
  if (!modeOk(c->v_RxMode.v_Mode) || !modeOk(c->v_TxMode.v_Mode) || c->v_TxMode.v_Mode == DMA_Ring) return false;
  if (c->v_FlowControlConfig.v_FlowMode > Hardware) return false;
  if (c->v_UartID == UART0 && c->v_FlowControlConfig.v_FlowMode == Software && c->v_RxMode.v_Mode != DMA_Ring)
    return false;
  if (c->v_RxMode.v_Mode == DMA_Ring) {
    const t_duart_RingParameter& r = c->v_RxMode.v_RxModeParameter.v_Ring;
    if (r.v_BufferSize > Buffer1024 || !r.p_AddressBuffer) return false;
    // The ring must start on a multiple of its own size: size code 0 gives 16 bytes, 1 gives 64
    // and 3 gives 1024.
    if (rtk_PtrToU32(r.p_AddressBuffer) % (16u << (2 * r.v_BufferSize)) != 0) return false;
  }
  return true;
}

// Step 2: quiet the UART.
void dua1Init_4Quiesce(u8 n) {
  const t_UART& u = dua_Regs(n);
  dua1Init_23DisableSources(n);
  dua_TxDma(n).dmcon = 0;
  dua_RxDma(n).dmcon = 0;
  // Reception stops before the drain below; otherwise arriving characters could keep the loop
  // running.
  u.uscon1 &= static_cast<u8>(~DUA_RX_ON);
  while (u.uscon1 & DUA_RECEIVED) (void)static_cast<u8>(u.usbuf);
  u.uscon1 &= static_cast<u8>(~DUA_SENT);
}

void setKindAndLevel(u8 vp_Source, const t_duart_IT_Config& c) {
  ICU1_10SetPriorityLevel(vp_Source, c.v_IT_Level);
  const u16 bit = static_cast<u16>(1u << vp_Source);
  // One bit per source: UART1's receive source is 5 + 2 = 7, so type 0 clears bit 0x80 and another
  // type sets it.
  kid_Icu.icr = static_cast<u16>(c.v_IT_Type == 0 ? kid_Icu.icr & ~bit : kid_Icu.icr | bit);
}

// Step 3: line format, speed, errors, flow control, matching, interrupts.
void dua1Init_5Configure(u8 n, const t_duart_configuration* c) {
  const t_UART& u = dua_Regs(n);
  t_dua_Uart& s = s_dua_Uart[n];
  const t_duart_UartConfig& f = c->v_UartConfig;
  u.uscon3 = static_cast<u8>((f.v_Irda ? DUA_IRDA : 0) | (f.v_Stop == Two ? DUA_TWO_STOPS : 0));
  u8 con1 = DUA_FRAME8;
  u8 con2 = 0;
  // Start bit, eight data bits and one or two stop bits; a parity or ninth data bit adds one
  // below. Eight bits with parity and two stops make 12.
  s.v_BitsPerChar = static_cast<u8>(10 + (f.v_Stop == Two ? 1 : 0));
  if (f.v_NbBits == DataBits9 || f.v_Parity != None) {
    con1 = DUA_FRAME9;
    s.v_BitsPerChar++;
    if (f.v_NbBits == DataBits9) {
      con1 |= DUA_NINTH;
    } else {
      con2 = static_cast<u8>(DUA_PARITY_ON | (f.v_Parity == Even ? DUA_PARITY_EVEN : 0));
    }
  }
  u.uscon1 = con1;
  // The reload value is 65536 less the divisor. UART0 at 115200: 13000000 / 1843200 gives 7, so
  // 65529, or 0xFFF9. The configuration check has ruled out a divisor of 0.
  const u16 reload = static_cast<u16>(65536 - kClock[n] / (16 * c->v_Speed));
  u.ubregh = static_cast<u8>(reload >> 8);
  u.ubregl = static_cast<u8>(reload);
  u.ubcon |= DUA_BAUD_ON;

  // Errors: flags cleared by writing 0.
  u.uscon2 = static_cast<u8>(con2 | (c->v_ErrorConfig.v_FramingEnabled ? DUA_FRAMING_IT : 0) |
                             (c->v_ErrorConfig.v_OverrunEnabled ? DUA_OVERRUN_IT : 0));
  s.p_CallBackErrorMngt = c->v_ErrorConfig.p_CallBackErrorMngt;

  s.v_FlowControlTypeSelected = NoFlowControl;
  s.v_MarginBytesAfterFlowOff = 0;
  if (n == 0) {
    dua1Init_24SetFlowControl(c->v_FlowControlConfig.v_FlowMode, c->v_IO_Config.v_RTS_Default);
    // Converts the margin time in milliseconds to characters: 10 ms at 115200 with 10 bits each is
    // 1152 bits, so 115. The 64-bit arithmetic leaves room for the product, and the result is
    // capped to fit 16 bits.
    const u64 bytes = static_cast<u64>(c->v_FlowControlConfig.v_MarginTimeAfterFlowOff) * c->v_Speed / 1000 /
                      s.v_BitsPerChar;
    s.v_MarginBytesAfterFlowOff = static_cast<u16>(bytes > 0xFFFF ? 0xFFFF : bytes);
  }

  u.uscon4 = 0;
  u.urm = c->v_MatchConfig.v_MatchChar;
  u.urma = c->v_AltMatchConfig.v_AltMatchChar;
  s.p_CallBackMatching = n == 0 ? c->v_MatchConfig.p_CallBackUart0Matching : c->v_MatchConfig.p_CallBackUart1Matching;
  s.p_CallBackAltMatching = c->v_AltMatchConfig.p_CallBackAltMatching;

  setKindAndLevel(dua_Source(n, DUA_SRC_STAT), c->v_IT_Stat);
  setKindAndLevel(dua_Source(n, DUA_SRC_RX), c->v_IT_Rx);
  setKindAndLevel(dua_Source(n, DUA_SRC_TX), c->v_IT_Tx);
}

// p_Close gets no UART number, so each UART has its own instance. Interrupt sources and DMA stop
// before the slots are restored, and the UART is marked available last, once the rest is undone.
template <u8 N>
void closeUart(t_duart_services*) {
  const t_UART& u = dua_Regs(N);
  dua1Init_23DisableSources(N);
  dua_TxDma(N).dmcon = 0;
  dua_RxDma(N).dmcon = 0;
  u.uscon2 &= static_cast<u8>(~(DUA_FRAMING_IT | DUA_OVERRUN_IT));
  u.uscon4 &= static_cast<u8>(~(DUA_MATCH_ON | DUA_ALT_ON));
  u.uscon1 &= static_cast<u8>(~DUA_RX_ON);
  dua1Init_21RestoreSlots(N);
  v_UartAvailable[N] = true;
}

}  // namespace

void dua1Init_20SetSlot(u8 vp_Uart, t_dua_Slot vp_Slot, t_dua_Routine pp_Routine) {
  kSlots[vp_Uart][vp_Slot].p_Set(pp_Routine);
  s_dua_Uart[vp_Uart].v_Slots = static_cast<u8>(s_dua_Uart[vp_Uart].v_Slots | 1u << vp_Slot);
}

void dua1Init_21RestoreSlots(u8 vp_Uart) {
  t_dua_Uart& s = s_dua_Uart[vp_Uart];
  for (u8 i = 0; i < DUA_NB_SLOTS; ++i)
    if (s.v_Slots & (1u << i)) kSlots[vp_Uart][i].p_Restore();
  s.v_Slots = 0;
}

void dua1Init_22EnableSource(u8 vp_Uart, t_dua_Source vp_Kind) {
  const u16 bit = static_cast<u16>(1u << dua_Source(vp_Uart, vp_Kind));
  const u32 st = mc_rtk_save_disable_int();
  // Interrupts stay masked so that no other change to ier falls between its read and write, and so
  // that the stale request is dropped before it can be taken.
  kid_Icu.ier |= bit;
  kid_Icu.ipir = static_cast<u16>(~bit);  // drop a stale request
  mc_rtk_restore_int(st);
}

void dua1Init_23DisableSources(u8 vp_Uart) {
  // The three sources of a UART are adjacent: 0x700 for UART0, 0xE0 for UART1.
  const u16 bits = static_cast<u16>(7u << dua_Source(vp_Uart, DUA_SRC_STAT));
  const u32 st = mc_rtk_save_disable_int();
  kid_Icu.ier &= static_cast<u16>(~bits);
  mc_rtk_restore_int(st);
}

// Acts on UART0 only; vp_RtsDefault counts only for Software.
void dua1Init_24SetFlowControl(t_duart_FlowControlType vp_Type, u8 vp_RtsDefault) {
  const t_UART& u = dua_Regs(0);
  switch (vp_Type) {
    case Software:
      u.ubcon |= DUA_NO_HW_FLOW;
      u.uscon3 = static_cast<u8>((u.uscon3 | DUA_FLOW_ON) & ~DUA_FLOW_HW);
      u.ubcon = static_cast<u8>(vp_RtsDefault ? u.ubcon | DUA_RTS : u.ubcon & ~DUA_RTS);
      break;
    case Hardware:
      u.ubcon &= static_cast<u8>(~DUA_NO_HW_FLOW);
      u.uscon3 |= static_cast<u8>(DUA_FLOW_ON | DUA_FLOW_HW);
      break;
    default:
      u.ubcon |= DUA_NO_HW_FLOW;
      u.uscon3 &= static_cast<u8>(~(DUA_FLOW_ON | DUA_FLOW_HW));
      break;
  }
  s_dua_Uart[0].v_FlowControlTypeSelected = vp_Type;
}

t_duart_services* dua1Init_1Open(const t_duart_configuration* pp_Config) {
  if (!pp_Config) return nullptr;
  const u8 n = pp_Config->v_UartID;
  RtkSemConsume(DUA_SEM_OPEN_CLOSE);
  t_duart_services* services = nullptr;
  // A UART already in use gives null with no report, unlike a bad number or configuration.
  if (n <= UART1 && v_UartAvailable[n]) {
    v_UartAvailable[n] = false;
    if (!dua1Init_3CheckConfig(pp_Config)) {
      v_UartAvailable[n] = true;
      din3_0GeneralDefense(DIN_GD_BLOCKING, DUA_GD_BAD_CONFIG);
    } else {
      services = static_cast<t_duart_services*>(RtkGetMemory(sizeof(t_duart_services)));
      if (!services) {
        v_UartAvailable[n] = true;
      } else {
        *services = t_duart_services{};
        dua1Init_4Quiesce(n);
        // State is cleared only after the UART is quiet, and before the set-up steps below store
        // callbacks and slots in it.
        s_dua_Uart[n] = t_dua_Uart{};
        dua1Init_5Configure(n, pp_Config);
        dua4Misc_10Setup(n, services);
        dua3Tx_10Setup(n, pp_Config, services);
        dua2Rx_10Setup(n, pp_Config, services);
        services->p_Close = n == 0 ? closeUart<0> : closeUart<1>;
      }
    }
  } else if (n > UART1) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, DUA_GD_BAD_CONFIG);
  }
  RtkSemProduce(DUA_SEM_OPEN_CLOSE);
  return services;
}

void dua1Init_2Close(t_duart_services* pp_Services) {
  if (!pp_Services) return;
  RtkSemConsume(DUA_SEM_OPEN_CLOSE);
  // A null p_Close marks a record that is not open: it is neither closed nor released here.
  const bool ours = pp_Services->p_Close != nullptr;
  if (ours) {
    pp_Services->p_Close(pp_Services);
    pp_Services->p_Close = nullptr;
  }
  RtkSemProduce(DUA_SEM_OPEN_CLOSE);
  if (ours) RtkReleaseMemory(pp_Services);
}
