// Line conventions, answer to reset and the test algorithm.
#include <cstring>

#include "hsim0internal.h"

namespace hostsim {

namespace {

// Converts bytes to and from line characters in either convention, checks and builds answers to
// reset, and computes the test algorithm's results. The functions keep no state between calls and
// share two constant factor tables. A zero in those tables marks a reserved speed, and through
// FactorF and FactorD it is what makes ParseAtr refuse a TA1.
u8 EvenParityBit(u8 v) { return static_cast<u8>(__builtin_popcount(v) & 1); }

// F by FI and D by DI; 0 marks a reserved value.
const u16 kFactorF[16] = {372, 372, 558, 744, 1116, 1488, 1860, 0,
                          0,   512, 768, 1024, 1536, 2048, 0,   0};
const u8 kFactorD[16] = {0, 1, 2, 4, 8, 16, 32, 64, 12, 20, 0, 0, 0, 0, 0, 0};

// Historical bytes of a built answer to reset: category 0x80, then
// pre-issuing data (tag 6, 6 bytes).
const u8 kHistorical[] = {0x80, 0x66, 'H', 'S', 'I', 'M', '0', '1'};

}  // namespace

// Reverses the bit order and complements the result. Applying it twice gives the original byte, so
// sending and receiving share it: 0x3F becomes 0x03, and 0x03 becomes 0x3F.
u8 InverseByte(u8 v) {
  u8 r = 0;
  for (int i = 0; i < 8; ++i) {
    if (v & (1u << i)) r = static_cast<u8>(r | (0x80u >> i));
  }
  return static_cast<u8>(~r);
}

SimChar ToLine(u8 value, Convention conv) {
  if (conv == Convention::Direct) return {value, EvenParityBit(value)};
  // Complementing all eight data bits leaves their parity unchanged, so the parity bit has to be
  // inverted separately.
  return {InverseByte(value), static_cast<u8>(EvenParityBit(value) ^ 1)};
}

bool FromLine(SimChar c, Convention conv, u8& value) {
  if (conv == Convention::Direct) {
    value = c.data;
    return EvenParityBit(c.data) == (c.parity & 1);
  }
  value = InverseByte(c.data);
  return EvenParityBit(value) == ((c.parity & 1) ^ 1);
}

// 0x95 gives F = 512 and D = 16, so 32 clock cycles per ETU.
u32 FactorF(u8 fd) { return kFactorF[fd >> 4]; }
u32 FactorD(u8 fd) { return kFactorD[fd & 15]; }

// On failure `info` may be partly filled, so a caller has to reset it. `why` is set only on
// failure.
bool ParseAtr(const std::vector<u8>& atr, AtrInfo& info, const char*& why) {
  info = AtrInfo{};
  const size_t n = atr.size();
  if (n < 2) { why = "answer to reset shorter than TS and T0"; return false; }
  if (n > 33) { why = "answer to reset longer than 33 bytes"; return false; }
  if (atr[0] != 0x3B && atr[0] != 0x3F) { why = "TS is neither 3B nor 3F"; return false; }
  size_t i = 2;
  // T0 is treated like a TD byte: its high nibble announces the first group of interface bytes.
  u8 td = atr[1];
  int group = 1;
  bool tck = false;
  for (bool more = true; more;) {
    more = false;
    for (int bit = 4; bit < 8; ++bit) {
      if (!(td & (1u << bit))) continue;
      if (i >= n) { why = "interface bytes missing"; return false; }
      const u8 b = atr[i++];
      if (bit == 4 && group == 1) { info.hasTA1 = true; info.ta1 = b; }
      if (bit == 6 && group == 1) info.tc1 = b;
      if (bit == 4 && group == 2) { info.specific = true; info.ta2Implicit = (b & 0x10) != 0; }
      if (bit == 7) {  // TD, the last of its group
        // Naming any protocol other than T=0 makes the check byte mandatory.
        if ((b & 0x0F) != 0) tck = true;
        td = b;
        ++group;
        more = true;
      }
    }
  }
  // For 8 historical bytes after TS, T0, TD1, TD2 and TA3, i goes from 5 to 14, check byte
  // included.
  i += (atr[1] & 0x0F) + (tck ? 1 : 0);
  if (i != n) {
    why = i > n ? "historical or check bytes missing" : "bytes after the check byte";
    return false;
  }
  if (info.hasTA1 && (FactorF(info.ta1) == 0 || FactorD(info.ta1) == 0)) {
    why = "TA1 gives a reserved F or D";
    return false;
  }
  return true;
}

std::vector<u8> BuildAtr(Convention conv, u8 ta1, u8 classes, ClockStop stop) {
  u8 xi = 0;
  switch (stop) {
    case ClockStop::No: xi = 0; break;
    case ClockStop::Any: xi = 3; break;
    case ClockStop::PreferLow: case ClockStop::OnlyLow: xi = 1; break;
    case ClockStop::PreferHigh: case ClockStop::OnlyHigh: xi = 2; break;
  }
  const bool withTa1 = ta1 != 0x11;
  std::vector<u8> atr;
  atr.push_back(conv == Convention::Direct ? 0x3B : 0x3F);
  atr.push_back(static_cast<u8>(0x80 | (withTa1 ? 0x10 : 0) | sizeof kHistorical));
  if (withTa1) atr.push_back(ta1);
  atr.push_back(0x80);  // TD1: T=0, TD2 follows
  atr.push_back(0x1F);  // TD2: T=15, TA3 follows
  atr.push_back(static_cast<u8>(xi << 6 | (classes & 0x3F)));
  atr.insert(atr.end(), kHistorical, kHistorical + sizeof kHistorical);
  u8 tck = 0;
  // The XOR starts at T0; TS is not covered.
  for (size_t i = 1; i < atr.size(); ++i) tck ^= atr[i];
  atr.push_back(tck);
  return atr;
}

void RunTestAlgorithm(const u8 ki[16], const u8 rand[16], u8 sres[4], u8 kc[8]) {
  u8 x[16];
  for (int i = 0; i < 16; ++i) x[i] = static_cast<u8>(ki[i] ^ rand[i]);
  for (int i = 0; i < 4; ++i) sres[i] = static_cast<u8>(x[i] ^ x[4 + i] ^ x[8 + i] ^ x[12 + i]);
  std::memcpy(kc, x, 8);
}

}  // namespace hostsim
