// Virtual cells: PDCH timeslots on the 52-multiframe, the PBCCH's PSI
// schedule, PCCCH and PTCCH/D; see hostair.h.
#include <algorithm>
#include <cstring>

#include "hostair.h"

namespace {

// First frames (FN mod 52) of the radio blocks B0..B11.
const u8 kBlocks[12] = {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47};
// First frames of the PBCCH blocks by nb.
const u8 kPbcch[4][4] = {{0}, {0, 26}, {0, 13, 26}, {0, 13, 26, 39}};
// These are the frames kBlocks steps over: 12 and 38 carry the PTCCH, 25 and 51 stay idle.
enum : u8 { PTCCH_A = 12, PTCCH_B = 38, IDLE_A = 25, IDLE_B = 51, FILL = 0x2B, DUMMY_TYPE = 0x94, CONTROL = 0x40 };
enum : u8 { TA_OCTETS = 16 };

// Kept to 1..4 because hostair_PsiAt indexes kPbcch with nb - 1; the lower bound of 1 in Prp
// likewise keeps its modulo by 52 * prp from dividing by zero.
u8 Nb(const t_air_Cell& c) { return static_cast<u8>(std::clamp<u8>(c.v_PbcchBlks, 1, 4)); }
u8 Prp(const t_air_Cell& c) { return static_cast<u8>(std::clamp<u8>(c.v_Prp, 1, 16)); }

// The whole block is filled before the copy, so a short message ends in padding and a long one is
// cut at vp_Length.
void Put(u8* pp_Block, const u8* b, size_t n, u8 vp_Length) {
  std::memset(pp_Block, FILL, vp_Length);
  std::memcpy(pp_Block, b, std::min<size_t>(n, vp_Length));
}
void Put(u8* pp_Block, const std::vector<u8>& b, u8 vp_Length) { Put(pp_Block, b.data(), b.size(), vp_Length); }

}  // namespace

// 0 marks an unknown scheme; hostair_DownlinkData and hostair_PdchBlock both test for it.
u8 hostair_CsLength(u8 vp_Cs) {
  static const u8 kLength[4] = {23, 34, 40, 54};
  return vp_Cs >= 1 && vp_Cs <= 4 ? kLength[vp_Cs - 1] : 0;
}

// The frame is reduced modulo the hyperframe because hostair_PdchBlock looks for an exact match
// with a block's first frame. For two entries on the same timeslot and frame the earlier one wins.
// An unknown cell is ignored.
void hostair_AddPdch(u16 vp_Cell, const t_air_PdchBlock& b) {
  if (t_air_Cell* c = hostair_Cell(vp_Cell)) c->a_Pdch.push_back({b.v_Tn, b.v_Fn % AIR_HYPERFRAME, b.v_Cs, b.a_Octets});
}

t_air_Slot hostair_Pdch(const t_air_Cell& c, u8 vp_Tn, u32 vp_Fn) {
  (void)c;
  (void)vp_Tn;
  const u8 t = static_cast<u8>(vp_Fn % 52);
  if (t == IDLE_A || t == IDLE_B) return {AIR_NOTHING, 0, 0, 0};
  if (t == PTCCH_A || t == PTCCH_B) {
    // Four PTCCH frames a block: 12 and 38 of two multiframes.
    const u8 k = static_cast<u8>((vp_Fn % 104) / 52 * 2 + (t == PTCCH_B ? 1 : 0));
    // The block is named by its first frame: FN 90 is 38 mod 52 in the second multiframe, so it is
    // burst 3 of the block that began at FN 12.
    return {AIR_NORMAL, AIR_SUB_PTCCH, k, vp_Fn - vp_Fn % 104 + PTCCH_A};
  }
  // The search runs down to the last block starting at or before t and ends at B0 at the latest.
  // For t = 20 it stops at 17, which gives burst 3.
  u8 j = 11;
  while (kBlocks[j] > t) --j;
  return {AIR_NORMAL, AIR_SUB_PDCH, static_cast<u8>(t - kBlocks[j]), vp_Fn - t + kBlocks[j]};
}

// Without a cycle the cell's fixed USF holds. Otherwise blocks are counted through the
// multiframes, 12 in each: FN 60 is B2 of multiframe 1, so k = 14, and a cycle of 5 entries yields
// entry 4.
u8 hostair_PdchUsf(const t_air_Cell& c, u32 vp_BlockFn) {
  if (c.a_UsfCycle.empty()) return c.v_Usf & 7;
  const u8 t = static_cast<u8>(vp_BlockFn % 52);
  u8 j = 0;
  while (j < 11 && kBlocks[j + 1] <= t) ++j;
  const u64 k = u64{vp_BlockFn / 52} * 12 + j;
  return c.a_UsfCycle[k % c.a_UsfCycle.size()] & 7;
}

t_air_PdchBlock hostair_DownlinkData(const t_air_Cell& c, u8 vp_Tn, u32 vp_Fn, u8 vp_Cs, u8 vp_Tfi, u8 vp_Bsn,
                                     const std::vector<u8>& rp_Payload) {
  const u8 n = hostair_CsLength(vp_Cs);
  t_air_PdchBlock b{vp_Tn, vp_Fn % AIR_HYPERFRAME, vp_Cs, {}};
  // An invalid scheme leaves the octets empty, and hostair_PdchBlock refuses such a block once it
  // is queued.
  if (n == 0) return b;
  b.a_Octets.assign(n, FILL);
  b.a_Octets[0] = hostair_PdchUsf(c, vp_Fn);
  b.a_Octets[1] = static_cast<u8>((vp_Tfi & 31) << 1);
  // The low bit is the extension bit; set, it says that no length octet follows, so data starts at
  // octet 3.
  b.a_Octets[2] = static_cast<u8>((vp_Bsn & 0x7F) << 1 | 1);
  // CS-1 fills its 23 octets; CS-2 to CS-4 end in an octet of spare bits.
  const u8 vl_Data = static_cast<u8>(vp_Cs == 1 ? n - 3 : n - 4);
  // CS-2 has 34 octets, so 30 take payload and octet 33 is cleared below. Longer payload is cut,
  // shorter leaves FILL behind it.
  std::copy_n(rp_Payload.begin(), std::min<size_t>(rp_Payload.size(), vl_Data), b.a_Octets.begin() + 3);
  if (vp_Cs != 1) b.a_Octets[n - 1] = 0;
  return b;
}

// vp_Fn must be the first frame of a block, since only those are listed in kPbcch; another frame
// yields kind 0, no message.
t_air_Psi hostair_PsiAt(const t_air_Cell& c, u32 vp_Fn) {
  const u8 nb = Nb(c), prp = Prp(c);
  const u8 t = static_cast<u8>(vp_Fn % 52);
  u8 j = 0;
  while (j < nb && kPbcch[nb - 1][j] != t) ++j;
  if (j == nb) return {0, 0};
  const u32 P = 52u * prp;
  const u32 m = (vp_Fn % P) / 52;
  // p numbers the PBCCH blocks through the repetition period of prp multiframes. PSI1 takes
  // position 0 and, from two blocks a multiframe, also the one at frame 26 of the first
  // multiframe.
  const u32 p = m * nb + j;
  if (p == 0 || (nb >= 2 && m == 0 && t == 26)) return {'P', 0};
  const u32 hr = static_cast<u32>(c.a_PsiHr.size()), lr = static_cast<u32>(c.a_PsiLr.size());
  // With three or four blocks and no high-rate messages, position 1 (frame 13) lies free between
  // the two PSI1 and goes to the low-rate list, ahead of the positions from H on.
  const bool vl_Frame13 = hr == 0 && nb >= 3;
  const u32 vl_AvailHr = hr + (nb >= 2 ? 2 : 1);
  const u32 H = vl_AvailHr + (vl_Frame13 ? 1 : 0);
  const u32 vl_Total = u32{nb} * prp;
  const u32 vl_AvailLr = vl_Total > vl_AvailHr ? vl_Total - vl_AvailHr : 0;
  u32 vl_LrIndex;
  if (vl_Frame13 && p == 1) {
    vl_LrIndex = 0;
  } else if (p < H) {
    // High-rate: the positions less those of PSI1 before them.
    const u32 h = nb == 1 ? p - 1 : nb == 2 ? p - 2 : p == 1 ? 0 : p - 2;
    return h < hr ? t_air_Psi{'H', static_cast<u8>(h)} : t_air_Psi{0, 0};
  } else {
    vl_LrIndex = p - H + (vl_Frame13 ? 1 : 0);
  }
  if (lr == 0 || vl_AvailLr == 0) return {0, 0};
  // Low-rate messages continue from one period to the next. With 5 messages and 6 positions,
  // period 0 sends 0 1 2 3 4 0 and period 1 starts at 1.
  const u64 L = u64{P} * lr * vl_AvailLr;
  const u64 q = (vp_Fn % L) / P;
  return {'L', static_cast<u8>((q * vl_AvailLr + vl_LrIndex) % lr)};
}

// A block is chosen in this order: PTCCH, a queued block, the PSI due on the PBCCH timeslot, then
// a dummy control block. False means no block is sent, and Cells::Pdch turns that into a dummy
// burst.
bool hostair_PdchBlock(const t_air_Cell& c, u8 vp_Tn, const t_air_Slot& s, u8* pp_Block, u8* pp_Cs, u8* pp_Length) {
  *pp_Cs = 1;
  *pp_Length = AIR_BLOCK;
  if (s.v_Kind != AIR_NORMAL) return false;
  if (s.v_Sub == AIR_SUB_PTCCH) {
    std::memset(pp_Block, FILL, AIR_BLOCK);
    std::memcpy(pp_Block, c.a_PtcchTa, TA_OCTETS);
    return true;
  }
  for (const t_air_PdchBlock& b : c.a_Pdch) {
    if (b.v_Tn != vp_Tn || b.v_Fn != s.v_BlockFn) continue;
    const u8 n = hostair_CsLength(b.v_Cs);
    if (n == 0 || b.a_Octets.size() > n) return false;
    *pp_Cs = b.v_Cs;
    *pp_Length = n;
    Put(pp_Block, b.a_Octets, n);
    return true;
  }
  if (vp_Tn == c.v_PbcchTs) {
    const t_air_Psi k = hostair_PsiAt(c, s.v_BlockFn);
    const std::vector<u8>* pl_Psi = k.v_Kind == 'P'   ? &c.a_Psi1
                                    : k.v_Kind == 'H' ? &c.a_PsiHr[k.v_Instance]
                                    : k.v_Kind == 'L' ? &c.a_PsiLr[k.v_Instance]
                                                      : nullptr;
    // A message left empty falls through to the dummy block.
    if (pl_Psi && !pl_Psi->empty()) {
      Put(pp_Block, *pl_Psi, AIR_BLOCK);
      return true;
    }
  }
  // The USF goes out in dummy blocks too, so the uplink schedule goes on without downlink data:
  // USF 7 gives 0x47.
  const u8 al_Dummy[2] = {static_cast<u8>(CONTROL | hostair_PdchUsf(c, s.v_BlockFn)),
                          static_cast<u8>(DUMMY_TYPE | (c.v_PdchPageMode & 3))};
  Put(pp_Block, al_Dummy, sizeof al_Dummy, AIR_BLOCK);
  return true;
}
