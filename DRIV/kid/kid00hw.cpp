// Register access. The SIM interface and its DMA unit belong to the SIM
// slot stand-in, the timer compare to the timer stand-in, the UART, other
// DMA and clock registers to the UART stand-in. The interrupt controller's
// registers are a view of the processor stand-in's interrupt lines: sources
// 0..15 each own a line, and the DMA lines 22, 23, 25..28 follow the
// enable bit, level and kind of the source whose priority field they share
// (6, 7, 9, 10, 11, 12). A set bit of the type register makes a
// source a standard interrupt, a clear one a fast interrupt.
#include "hostcpu.h"
#include "hostsim.h"
#include "hosttimer.h"
#include "hostuart.h"
#include "kidhw.h"

namespace {

enum : u32 {
  IER = 0xFFFF8102, IPL0 = 0xFFFF8106, IPL3 = 0xFFFF8112, LEVEL = 0xFFFF8117,
  IID_FIQ = 0xFFFF811F, IID_IRQ = 0xFFFF8123, PENDING = 0xFFFF8126, TYPE = 0xFFFF812A,
};
enum { SOURCES = 16 };

struct t_Shared {
  u8 v_Line, v_Source;
};
const t_Shared kShared[] = {{22, 6}, {23, 7}, {25, 9}, {26, 10}, {27, 11}, {28, 12}};

template <typename F>
void each_line(u8 vp_Source, F f) {
  f(vp_Source);
  for (const t_Shared& s : kShared)
    if (s.v_Source == vp_Source) f(s.v_Line);
}

bool is_icu(u32 a) { return a >= 0xFFFF8100 && a < 0xFFFF8130; }

u16 icu_read(u32 a) {
  u16 v = 0;
  if (a == IER || a == PENDING || a == TYPE) {
    for (u8 s = 0; s < SOURCES; ++s) {
      const bool bit = a == IER ? hostcpu_LineEnabled(s) : a == PENDING ? hostcpu_LinePending(s) : !hostcpu_LineIsFiq(s);
      if (bit) v = static_cast<u16>(v | 1u << s);
    }
  } else if (a >= IPL0 && a <= IPL3 && (a - IPL0) % 4 == 0) {
    const u8 first = static_cast<u8>((a - IPL0) / 4 * 4);
    for (u8 i = 0; i < 4; ++i) v = static_cast<u16>(v | (hostcpu_LineLevel(first + i) & 0xF) << (4 * i));
  } else if (a == (LEVEL & ~1u)) {
    v = hostcpu_GetLevel();
  } else if (a == (IID_FIQ & ~1u)) {
    v = hostcpu_ServedFiq();
  } else if (a == (IID_IRQ & ~1u)) {
    v = hostcpu_ServedIrq();
  }
  return v;
}

void icu_write(u32 a, u16 v) {
  if (a == IER || a == TYPE) {
    for (u8 s = 0; s < SOURCES; ++s) {
      const bool bit = (v >> s) & 1;
      each_line(s, [&](u8 l) { a == IER ? hostcpu_EnableLine(l, bit) : hostcpu_SetLineFiq(l, !bit); });
    }
  } else if (a == PENDING) {
    for (u8 s = 0; s < SOURCES; ++s)
      if (!((v >> s) & 1)) hostcpu_ClearLine(s);
  } else if (a >= IPL0 && a <= IPL3 && (a - IPL0) % 4 == 0) {
    const u8 first = static_cast<u8>((a - IPL0) / 4 * 4);
    for (u8 i = 0; i < 4; ++i) {
      const u8 level = static_cast<u8>((v >> (4 * i)) & 0x7);
      each_line(static_cast<u8>(first + i), [&](u8 l) { hostcpu_SetLineLevel(l, level); });
    }
  } else if (a == (LEVEL & ~1u)) {
    hostcpu_SetLevel(static_cast<u8>(v));
  }
}

}  // namespace

bool kid_HwOwns(u32 a) { return is_icu(a) || hostsim_Owns(a) || hosttimer_Owns(a) || hostuart_Owns(a); }

u8 kid_HwRead8(u32 a) {
  if (hostsim_Owns(a)) return hostsim_Read8(a);
  if (hosttimer_Owns(a)) return hosttimer_Read8(a);
  if (hostuart_Owns(a)) return hostuart_Read8(a);
  if (is_icu(a)) return static_cast<u8>(icu_read(a & ~1u) >> ((a & 1) ? 0 : 8));
  return 0;
}

void kid_HwWrite8(u32 a, u8 v) {
  if (hostsim_Owns(a)) {
    hostsim_Write8(a, v);
  } else if (hosttimer_Owns(a)) {
    hosttimer_Write8(a, v);
  } else if (hostuart_Owns(a)) {
    hostuart_Write8(a, v);
  } else if (is_icu(a)) {
    // The byte registers (level, served sources) sit at odd addresses.
    if (a & 1) icu_write(a & ~1u, v);
  }
}

u16 kid_HwRead16(u32 a) {
  if (hostsim_Owns(a)) return hostsim_Read16(a);
  if (hosttimer_Owns(a)) return hosttimer_Read16(a);
  if (hostuart_Owns(a)) return hostuart_Read16(a);
  if (is_icu(a)) return icu_read(a);
  return 0;
}

void kid_HwWrite16(u32 a, u16 v) {
  if (hostsim_Owns(a)) {
    hostsim_Write16(a, v);
  } else if (hosttimer_Owns(a)) {
    hosttimer_Write16(a, v);
  } else if (hostuart_Owns(a)) {
    hostuart_Write16(a, v);
  } else if (is_icu(a)) {
    icu_write(a, v);
  }
}
