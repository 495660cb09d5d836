/*
 * Backs a window of the bus with a byte array and sends bus reads and writes through one address
 * decoder that applies the injected line faults. Attaching hands the bus a static device record
 * with the 16-bit accessors and the power-on hook. The fault setters only change masks, which the
 * next access picks up, while the peek goes straight to the cells.
 */
#include "hostxram.h"

#include <cstring>

#include "hostbus.h"

namespace {

struct Ram {
  u8 cells[HOSTXRAM_SIZE];
  u32 stuckLow, stuckHigh;  // address bits forced to 0, to 1
  u32 shortA, shortB;       // one shorted pair (single bits; 0: none)
};
Ram g_Ram;

u32 Decode(u32 vp_Address) {
  u32 a = (vp_Address - HOSTXRAM_BASE) & (HOSTXRAM_SIZE - 1);
  if (g_Ram.shortA != 0) {
    const bool vl_Both = (a & g_Ram.shortA) != 0 && (a & g_Ram.shortB) != 0;
    a &= ~(g_Ram.shortA | g_Ram.shortB);
    if (vl_Both) a |= g_Ram.shortA | g_Ram.shortB;
  }
  // High is ORed in last, so a line stuck both ways reads 1.
  a = (a & ~g_Ram.stuckLow) | g_Ram.stuckHigh;
  // Dropping A0 keeps a + 1 inside the array.
  return a & ~1u;
}

u16 Read16(u32 vp_Address) {
  const u32 a = Decode(vp_Address);
  return static_cast<u16>(g_Ram.cells[a] << 8 | g_Ram.cells[a + 1]);
}
void Write16(u32 vp_Address, u16 vp_Value) {
  const u32 a = Decode(vp_Address);
  g_Ram.cells[a] = static_cast<u8>(vp_Value >> 8);
  g_Ram.cells[a + 1] = static_cast<u8>(vp_Value);
}
void PowerOn() { std::memset(g_Ram.cells, 0, sizeof g_Ram.cells); }

const t_hostbus_Device kDevice{"xram", nullptr, nullptr, Read16, Write16, PowerOn, nullptr, nullptr};

bool Line(u8 vp_Line) { return vp_Line >= 1 && vp_Line < HOSTXRAM_LINES; }

}  // namespace

bool hostxram_AttachBus() { return hostbus_Attach(&kDevice, HOSTXRAM_BASE, HOSTXRAM_BASE + HOSTXRAM_SIZE - 1); }

bool hostxram_StuckLine(u8 vp_Line, bool vp_High) {
  if (!Line(vp_Line)) return false;
  (vp_High ? g_Ram.stuckHigh : g_Ram.stuckLow) |= 1u << vp_Line;
  return true;
}

// A second short replaces the first, whereas stuck lines add up.
bool hostxram_ShortLines(u8 vp_LineA, u8 vp_LineB) {
  if (!Line(vp_LineA) || !Line(vp_LineB) || vp_LineA == vp_LineB) return false;
  g_Ram.shortA = 1u << vp_LineA;
  g_Ram.shortB = 1u << vp_LineB;
  return true;
}

void hostxram_ClearFaults() { g_Ram.stuckLow = g_Ram.stuckHigh = g_Ram.shortA = g_Ram.shortB = 0; }

void hostxram_Reset() {
  PowerOn();
  hostxram_ClearFaults();
}

u16 hostxram_Peek(u32 vp_Offset) {
  const u32 a = vp_Offset & (HOSTXRAM_SIZE - 2);
  return static_cast<u16>(g_Ram.cells[a] << 8 | g_Ram.cells[a + 1]);
}
