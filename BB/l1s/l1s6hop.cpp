// Hopping frequency of the current frame: the dedicated channel's
// generators, set up once per channel, and the packet lists' calculation.
#include "din3gd.h"
#include "l1s.h"
#include "l1t.h"

namespace {

enum : u8 { HSN_MASK = 63 };
enum : u32 { GD_HSN = 0x13080002 };

// M' + T' of the pseudo-random sequence for the current frame. The HSN has
// six bits: with more the table would be read past its end.
u16 PermIndex(u8 vp_Hsn, u16 vp_TwoNbinLessOne, u16 vp_N) {
  const t_seq_global& g = s_l1s_Gl;
  const u16 M = static_cast<u16>(a_l1s_RnTable[((vp_Hsn & HSN_MASK) ^ (g.t1 & 63)) + g.t3] + g.t2);
  const u16 Mp = M & vp_TwoNbinLessOne;
  const u16 Tp = Mp >= vp_N ? static_cast<u16>(g.t3 & vp_TwoNbinLessOne) : 0;
  return static_cast<u16>(Mp + Tp);
}

}  // namespace

u8 l1s6_RequestHsn(u8 vp_Hsn) {
  if (vp_Hsn <= HSN_MASK) return vp_Hsn;
  l1t_GeneralDefense(DIN_GD_NON_BLOCKING, GD_HSN);
  return vp_Hsn & HSN_MASK;
}

u16 l1s6_TwoNbinLessOne(u16 vp_N) {
  u16 v = 2;
  while (v <= vp_N) v = static_cast<u16>(v * 2);
  return static_cast<u16>(v - 1);
}

void l1s8_0HoppingInit(const t_ma* ma) {
  t_seq_global& g = s_l1s_Gl;
  const u8 N = static_cast<u8>(ma->length);
  if (N == 0 || N > L1_MA_MAX) {  // no channel to hop on: the current one stays
    l1t_GeneralDefense(DIN_GD_NON_BLOCKING, 0x13080001);
    return;
  }
  g.maio = ma->maio;
  // One carrier does not hop: its HSN (0xFF from MAC) is not asked for.
  g.hsn = N == 1 ? static_cast<u8>(ma->hsn & HSN_MASK) : l1s6_RequestHsn(ma->hsn);
  g.ma_length = N;
  g.twoNbinLessOne = l1s6_TwoNbinLessOne(N);
  g.ma_is_index = 0;
  if (N == 1) {
    g.calc_freq = l1s6_8CalcNormal;
    g.ma[0] = ma->ma[0];
  } else if (g.hsn == 0) {
    g.cyc_hop_idx = static_cast<u8>((static_cast<u32>(g.fn) + g.maio) % N);
    g.calc_freq = l1s6_9CalcCycHop;
    for (u8 i = 0; i < N; ++i) g.ma[i] = ma->ma[i];
  } else {
    g.calc_freq = l1s6_10CalcPermHop;
    u8 k = 0;
    for (u16 i = 0; i <= 201 + N; ++i) {
      g.ma[i] = ma->ma[k];
      if (++k == N) k = 0;
    }
  }
}

u16 l1s6_8CalcNormal() { return s_l1s_Gl.ma[0]; }

u16 l1s6_9CalcCycHop() {
  t_seq_global& g = s_l1s_Gl;
  const u16 vl_Arfcn = g.ma[g.cyc_hop_idx];
  if (++g.cyc_hop_idx >= g.ma_length) g.cyc_hop_idx = 0;
  return vl_Arfcn;
}

u16 l1s6_10CalcPermHop() {
  const t_seq_global& g = s_l1s_Gl;
  return g.ma[PermIndex(g.hsn, g.twoNbinLessOne, g.ma_length) + g.maio];
}

u16 l1s66_19CalcArfcn(const t_ma_list* list, u8 maio, u8 hsn) {
  const t_seq_global& g = s_l1s_Gl;
  const u16 N = list->nb_freq;
  if (N <= 1 || N > L1_MA_MAX) return list->arfcn[0];
  hsn &= HSN_MASK;
  if (hsn == 0) return list->arfcn[(static_cast<u32>(g.fn) + maio) % N];
  const u16 k = static_cast<u16>(PermIndex(hsn, list->twoNbinLessOne, N) + maio);
  // The index table serves only while it is installed for this N.
  const u16 vl_Mai = g.ma_is_index && N == g.ma_length && k < L1S_MA_TABLE ? (g.ma[k] & 0xFF) : k % N;
  return list->arfcn[vl_Mai % L1_MA_MAX];
}
