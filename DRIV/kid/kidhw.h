// Chip registers as the UART, DMA, interrupt-controller and clock drivers
// see them. A register is named by its chip address; reading and writing it
// goes to the device behind that address on the register bus.
#pragma once

#include "hostreg.h"
#include "rtkgener.h"

inline u8 kid_HwRead8(u32 vp_Address) { return hostbus_Read8(vp_Address); }
inline void kid_HwWrite8(u32 vp_Address, u8 vp_Value) { hostbus_Write8(vp_Address, vp_Value); }
inline u16 kid_HwRead16(u32 vp_Address) { return hostbus_Read16(vp_Address); }
inline void kid_HwWrite16(u32 vp_Address, u16 vp_Value) { hostbus_Write16(vp_Address, vp_Value); }

template <typename T>
class t_kidReg {
 public:
  constexpr explicit t_kidReg(u32 vp_Address) : v_Address(vp_Address) {}
  operator T() const { return read(); }
  const t_kidReg& operator=(T v) const {
    write(v);
    return *this;
  }
  const t_kidReg& operator=(const t_kidReg& r) const {
    write(r.read());
    return *this;
  }
  const t_kidReg& operator|=(T v) const {
    write(static_cast<T>(read() | v));
    return *this;
  }
  const t_kidReg& operator&=(T v) const {
    write(static_cast<T>(read() & v));
    return *this;
  }
  constexpr u32 address() const { return v_Address; }

 private:
  T read() const {
    if constexpr (sizeof(T) == 1) {
      return kid_HwRead8(v_Address);
    } else {
      return kid_HwRead16(v_Address);
    }
  }
  void write(T v) const {
    if constexpr (sizeof(T) == 1) {
      kid_HwWrite8(v_Address, v);
    } else {
      kid_HwWrite16(v_Address, v);
    }
  }
  u32 v_Address;
};
typedef t_kidReg<u8> t_kidReg8;
typedef t_kidReg<u16> t_kidReg16;

// UART block (UART0 0xFFFF9000, UART1 0xFFFF9100).
struct t_UART {
  t_kidReg8 uscon2, uscon1, uscon4, uscon3, ubcon, ubregh, ubregl, usbuf, urm, urma;
};
constexpr t_UART kid_UartAt(u32 b) {
  return t_UART{t_kidReg8(b + 0x02), t_kidReg8(b + 0x03), t_kidReg8(b + 0x06), t_kidReg8(b + 0x07),
                t_kidReg8(b + 0x0B), t_kidReg8(b + 0x0E), t_kidReg8(b + 0x0F), t_kidReg8(b + 0x13),
                t_kidReg8(b + 0x17), t_kidReg8(b + 0x1B)};
}

// DMA unit u at 0xFFFF8200 + 0x10 x u.
struct t_DMAU {
  t_kidReg16 dmcon, dmcount, dmadrpMS16, dmadrpLS16;
};
constexpr t_DMAU kid_DmauAt(u32 b) {
  return t_DMAU{t_kidReg16(b + 2), t_kidReg16(b + 6), t_kidReg16(b + 8), t_kidReg16(b + 10)};
}

// Interrupt controller (0xFFFF8100). In the type register icr a set bit
// makes the source a standard interrupt (IRQ), a clear bit a fast one (FIQ).
struct t_ICU {
  t_kidReg16 ier, ipl0, ipl1, ipl2, ipl3;
  t_kidReg8 imr, iidfiq, iidirq;
  t_kidReg16 ipir;
  t_kidReg16 icr;
};
inline const t_ICU kid_Icu{t_kidReg16(0xFFFF8102), t_kidReg16(0xFFFF8106), t_kidReg16(0xFFFF810A),
                          t_kidReg16(0xFFFF810E), t_kidReg16(0xFFFF8112), t_kidReg8(0xFFFF8117),
                          t_kidReg8(0xFFFF811F),  t_kidReg8(0xFFFF8123),  t_kidReg16(0xFFFF8126),
                          t_kidReg16(0xFFFF812A)};

// Clock generation and system configuration.
inline const t_kidReg16 kid_cguc{0xFFFF9512};
inline const t_kidReg16 kid_syscon{0xFFFF8002};
