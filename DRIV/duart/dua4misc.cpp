// UART driver: status interrupt, matching, modem lines, flow control, break.
#include "din3gd.h"
#include "dua0int.h"
#include "rtkcore.h"

namespace {

// The two low bits are free for the cause: 0 for DUA_ERR5, 1 for DUA_ERR6, 2 for DUA_ERR7 and 3
// for an interrupt without any cause.
const u32 kStatusCode[2] = {0x2B040A00, 0x2B040F00};

void callback(t_duart_CallBack cb) {
  if (cb) cb();
}

template <u8 N>
void statusIt() {
  const t_dua_Uart& s = s_dua_Uart[N];
  const t_UART& u = dua_Regs(N);
  const u8 c4 = u.uscon4;
  const u8 c2 = u.uscon2;
  if (!(c4 & (DUA_MATCH_SEEN | DUA_ALT_SEEN)) && !(c2 & (DUA_ERR5 | DUA_ERR6 | DUA_ERR7))) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, kStatusCode[N] | 3);
    return;
  }
  if (c4 & DUA_MATCH_SEEN) {
    // The register is read again rather than written from the sample, so bits changed since then
    // survive. The flag goes before the callback, which may re-arm the matching.
    u.uscon4 = static_cast<u8>(u.uscon4 & ~DUA_MATCH_SEEN);
    callback(s.p_CallBackMatching);
  }
  if (c4 & DUA_ALT_SEEN) {
    u.uscon4 = static_cast<u8>(u.uscon4 & ~DUA_ALT_SEEN);
    callback(s.p_CallBackAltMatching);
  }
  if (c2 & DUA_ERR5) {
    u.uscon2 = static_cast<u8>(u.uscon2 & ~DUA_ERR5);
    // The flag is cleared in either case, but on UART1 both the report and the error callback wait
    // for v_dua_U1FEDefenseActivated.
    if (N == 0 || v_dua_U1FEDefenseActivated) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kStatusCode[N] | 0);
      callback(s.p_CallBackErrorMngt);
    }
  }
  if (c2 & DUA_ERR6) {
    u.uscon2 = static_cast<u8>(u.uscon2 & ~DUA_ERR6);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kStatusCode[N] | 1);
    callback(s.p_CallBackErrorMngt);
  }
  if (c2 & DUA_ERR7) {
    u.uscon2 = static_cast<u8>(u.uscon2 & ~DUA_ERR7);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kStatusCode[N] | 2);
    callback(s.p_CallBackErrorMngt);
  }
}

// Re-arming drops a match already seen. When that leaves the status
// interrupt nothing to serve, its pending request goes too: served, it
// would find no cause and stop the handset.
template <u8 N>
void rearm(u8 vp_Seen, u8 vp_On) {
  const t_UART& u = dua_Regs(N);
  // Keeps statusIt from running between the flag change and the clearing of the pending request.
  const u32 st = mc_rtk_save_disable_int();
  u.uscon4 = static_cast<u8>((u.uscon4 & ~vp_Seen) | vp_On);
  // The request is kept if another flag is still set, as statusIt must still serve that one. The
  // word written has a single 0 at the source's bit: source 8 would give 0xFEFF.
  if (!(u.uscon4 & (DUA_MATCH_SEEN | DUA_ALT_SEEN)) && !(u.uscon2 & (DUA_ERR5 | DUA_ERR6 | DUA_ERR7)))
    kid_Icu.ipir = static_cast<u16>(~(1u << dua_Source(N, DUA_SRC_STAT)));
  mc_rtk_restore_int(st);
}

template <u8 N>
void activateMatching() {
  rearm<N>(DUA_MATCH_SEEN, DUA_MATCH_ON);
}

template <u8 N>
void activateAltMatching() {
  rearm<N>(DUA_ALT_SEEN, DUA_ALT_ON);
}

// Only CTS is read. Any other line gives 0, which therefore says nothing about its level.
u8 inputGetUart0(t_duart_IO_Identifier vp_Line) {
  return vp_Line == CTS && (dua_Regs(0).ubcon & DUA_CTS) ? 1 : 0;
}

// Acts only on RTS and only under software flow control. It is the same bit that ring reception
// sets to stop the peer, so ringFlowIt or ringReadFlow may change the level afterwards.
void outputSetUart0(t_duart_IO_Identifier vp_Line, u8 vp_Level) {
  if (vp_Line != RTS || s_dua_Uart[0].v_FlowControlTypeSelected != Software) return;
  const t_UART& u = dua_Regs(0);
  u.ubcon = static_cast<u8>(vp_Level ? u.ubcon | DUA_RTS : u.ubcon & ~DUA_RTS);
}

}  // namespace

void dua4Misc_10Setup(u8 n, t_duart_services* sv) {
  dua1Init_20SetSlot(n, DUA_STAT, n == 0 ? statusIt<0> : statusIt<1>);
  dua1Init_22EnableSource(n, DUA_SRC_STAT);
  sv->p_ActivateMatching = n == 0 ? activateMatching<0> : activateMatching<1>;
  sv->p_ActivateAltMatching = n == 0 ? activateAltMatching<0> : activateAltMatching<1>;
  // The modem line functions exist for UART0 only. Without them dua4Misc_3InputGet returns 0 and
  // dua4Misc_4OutputSet does nothing.
  if (n == 0) {
    sv->p_InputGet = inputGetUart0;
    sv->p_OutputSet = outputSetUart0;
  }
}

// One code serves all the slots it is installed in, so the report does not tell which UART or
// direction raised the interrupt.
void dua4Misc_12BlockingError() { din3_0GeneralDefense(DIN_GD_BLOCKING, 0x2B040C00); }

void dua4Misc_1ActivateMatching(t_duart_services* pp_Services) {
  if (pp_Services && pp_Services->p_ActivateMatching) pp_Services->p_ActivateMatching();
}

void dua4Misc_2ActivateAltMatching(t_duart_services* pp_Services) {
  if (pp_Services && pp_Services->p_ActivateAltMatching) pp_Services->p_ActivateAltMatching();
}

u8 dua4Misc_3InputGet(t_duart_services* pp_Services, t_duart_IO_Identifier vp_Line) {
  if (pp_Services && pp_Services->p_InputGet) return pp_Services->p_InputGet(vp_Line);
  return 0;
}

void dua4Misc_4OutputSet(t_duart_services* pp_Services, t_duart_IO_Identifier vp_Line, u8 vp_Level) {
  if (pp_Services && pp_Services->p_OutputSet) pp_Services->p_OutputSet(vp_Line, vp_Level);
}

void dua4Misc_0FlowControl(t_duart_FlowControlType vp_Type) {
  // RTS keeps its present level when software flow control comes on.
  dua1Init_24SetFlowControl(vp_Type, (dua_Regs(0).ubcon & DUA_RTS) ? 1 : 0);
}

// Acts on UART0. The break bit stays set until a call with false.
void dua4Misc_17ControlBreak(bool vp_On) {
  const t_UART& u = dua_Regs(0);
  u.uscon3 = static_cast<u8>(vp_On ? u.uscon3 | DUA_BREAK : u.uscon3 & ~DUA_BREAK);
}

// Reads the register directly, without a service record. For a line other than CTS, *pp_Out is
// left untouched, so the caller should set it beforehand.
void dua4Misc_18InputGetUart0(t_duart_IO_Identifier vp_Line, u8* pp_Out) {
  if (vp_Line == CTS && pp_Out) *pp_Out = (dua_Regs(0).ubcon & DUA_CTS) ? 1 : 0;
}
