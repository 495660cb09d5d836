// Builds CSN.1 messages for the decoder tests: fields most significant bit
// first, from bit 0 of a zero-filled buffer.
#pragma once

#include <initializer_list>
#include <vector>

#include "mac0int.h"

namespace mactest {

struct Bits {
  std::vector<u8> b;
  u32 pos = 0;
  explicit Bits(size_t size = MAC_PEER_LONG) : b(size, 0) {}
  Bits& Put(u32 v, u32 n) {
    for (u32 i = 0; i < n; ++i, ++pos) {
      if ((v >> (n - 1 - i) & 1) != 0) b.at(pos / 8) |= static_cast<u8>(0x80 >> (pos % 8));
    }
    return *this;
  }
  Bits& Seq(std::initializer_list<u32> bits) {
    for (u32 v : bits) Put(v, 1);
    return *this;
  }
  const u8* data() const { return b.data(); }
  u32 size() const { return static_cast<u32>(b.size()); }
};

// A 04.08 variable bit map frequency list: ORIG-ARFCN and the others above it.
inline std::vector<u8> VarBitmap(u16 orig, std::initializer_list<u16> others) {
  Bits w(16);
  w.Put(0x8E >> 1, 7).Put(orig, 10);
  for (u16 f : others) {
    while (w.pos < 17 + static_cast<u32>(f - orig) - 1) w.Put(0, 1);
    w.Put(1, 1);
  }
  return std::vector<u8>(w.b.begin(), w.b.begin() + (w.pos + 7) / 8);
}

// A mobile allocation of the cell's table.
inline t_mac_MobileAllocation Ma(u8 number, std::initializer_list<u16> freqs) {
  t_mac_MobileAllocation m;
  std::memset(&m, 0xFF, sizeof m);
  m.v_MaNumber = number;
  u8 n = 0;
  for (u16 f : freqs) m.a_Freq[n++] = f;
  m.v_NbFreq = n;
  return m;
}

inline void SetList(u16* list, std::initializer_list<u16> freqs) {
  std::memset(list, 0xFF, MAC_NB_FREQ * sizeof(u16));
  u8 n = 0;
  for (u16 f : freqs) list[n++] = f;
}

inline std::vector<u16> List(const u16* list) { return std::vector<u16>(list, list + mac05_CountFreq(list)); }

// A downlink control message: its type and page mode 0.
inline Bits Msg(u8 type) {
  Bits w;
  w.Put(type, 6).Put(0, 2);
  return w;
}
// Packet Uplink Assignment to vp_Tlli, TSC 4 on vp_Arfcn with gammas:
// dynamic on timeslots 2 and 3 (TFI 9), or a single block on timeslot 3.
inline Bits PuaDynamic(u32 vp_Tlli, u16 vp_Arfcn) {
  Bits w = Msg(0x0A);
  w.Put(0, 1).Seq({1, 0}).Put(vp_Tlli, 32).Put(0, 1);
  w.Put(1, 2).Put(1, 1).Seq({1}).Put(7, 6).Seq({0}).Seq({1}).Put(4, 3).Put(0, 2).Put(vp_Arfcn, 10);
  w.Put(1, 2).Put(0, 1).Seq({0}).Put(1, 1).Seq({1}).Put(9, 5).Seq({0}).Seq({0});
  w.Seq({1}).Put(6, 4).Seq({0, 0, 1}).Put(5, 3).Put(17, 5).Seq({1}).Put(6, 3).Put(18, 5).Seq({0, 0, 0, 0});
  return w;
}
inline Bits PuaSingle(u32 vp_Tlli, u16 vp_Arfcn) {
  Bits w = Msg(0x0A);
  w.Put(0, 1).Seq({1, 0}).Put(vp_Tlli, 32).Put(0, 1);
  w.Put(1, 2).Put(1, 1).Seq({1}).Put(7, 6).Seq({0}).Seq({1}).Put(4, 3).Put(0, 2).Put(vp_Arfcn, 10);
  w.Put(2, 2).Put(3, 3).Seq({1}).Put(6, 4).Put(17, 5).Seq({0}).Seq({1}).Put(0, 13);
  return w;
}

}  // namespace mactest
