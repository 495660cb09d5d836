// Interrupt-controller stand-in; see hosticu.h.
#include "hosticu.h"

#include "hostbus.h"
#include "hostcpu.h"

namespace {

enum { SOURCES = 16 };
constexpr u32 SOURCE_BITS = (1u << SOURCES) - 1;

struct t_Shared {
  u8 v_Line, v_Source;
};
const t_Shared kShared[] = {{22, 6}, {23, 7}, {25, 9}, {26, 10}, {27, 11}, {28, 12}};

template <typename F>
void EachLine(u8 vp_Source, F f) {
  f(vp_Source);
  for (const t_Shared& s : kShared)
    if (s.v_Source == vp_Source) f(s.v_Line);
}

// The four priority words lie 4 bytes apart; addresses between them are not registers.
bool IsPriority(u32 a) { return a >= HOSTICU_IPL0 && a <= HOSTICU_IPL3 && (a - HOSTICU_IPL0) % 4 == 0; }

const t_hostbus_Device kDevice{"icu", hosticu_Read8, hosticu_Write8, hosticu_Read16, hosticu_Write16,
                               nullptr, nullptr,       nullptr};

}  // namespace

bool hosticu_AttachBus() { return hostbus_Attach(&kDevice, HOSTICU_BASE, HOSTICU_LAST); }

u16 hosticu_Read16(u32 a) {
  u16 v = 0;
  // Enabled and pending are read at once: the idle processor polls them.
  if (a == HOSTICU_IER) {
    v = static_cast<u16>(hostcpu_EnabledLines() & SOURCE_BITS);
  } else if (a == HOSTICU_PENDING) {
    v = static_cast<u16>(hostcpu_PendingLines() & SOURCE_BITS);
  } else if (a == HOSTICU_TYPE) {
    // The register's sense is inverted: a set bit means the line is not an FIQ.
    for (u8 s = 0; s < SOURCES; ++s)
      if (!hostcpu_LineIsFiq(s)) v = static_cast<u16>(v | 1u << s);
  } else if (IsPriority(a)) {
    // 0xFFFF810A is 4 past the first register, which gives sources 4 to 7.
    const u8 first = static_cast<u8>((a - HOSTICU_IPL0) / 4 * 4);
    for (u8 i = 0; i < 4; ++i) v = static_cast<u16>(v | (hostcpu_LineLevel(first + i) & 0xF) << (4 * i));
  } else if (a == (HOSTICU_LEVEL & ~1u)) {
    v = hostcpu_GetLevel();
  } else if (a == (HOSTICU_IID_FIQ & ~1u)) {
    v = hostcpu_ServedFiq();
  } else if (a == (HOSTICU_IID_IRQ & ~1u)) {
    v = hostcpu_ServedIrq();
  }
  return v;
}

void hosticu_Write16(u32 a, u16 v) {
  if (a == HOSTICU_IER || a == HOSTICU_TYPE) {
    for (u8 s = 0; s < SOURCES; ++s) {
      const bool bit = (v >> s) & 1;
      EachLine(s, [&](u8 l) { a == HOSTICU_IER ? hostcpu_EnableLine(l, bit) : hostcpu_SetLineFiq(l, !bit); });
    }
  } else if (a == HOSTICU_PENDING) {
    // Clears the source's own line only; a request on a shared DMA line stays pending.
    for (u8 s = 0; s < SOURCES; ++s)
      if (!((v >> s) & 1)) hostcpu_ClearLine(s);
  } else if (IsPriority(a)) {
    const u8 first = static_cast<u8>((a - HOSTICU_IPL0) / 4 * 4);
    for (u8 i = 0; i < 4; ++i) {
      const u8 level = static_cast<u8>((v >> (4 * i)) & 0x7);
      EachLine(static_cast<u8>(first + i), [&](u8 l) { hostcpu_SetLineLevel(l, level); });
    }
  } else if (a == (HOSTICU_LEVEL & ~1u)) {
    hostcpu_SetLevel(static_cast<u8>(v));
  }
}

u8 hosticu_Read8(u32 a) { return static_cast<u8>(hosticu_Read16(a & ~1u) >> ((a & 1) ? 0 : 8)); }

void hosticu_Write8(u32 a, u8 v) {
  // The byte becomes the low half of a word whose high half is zero.
  if (a & 1) hosticu_Write16(a & ~1u, v);
}
