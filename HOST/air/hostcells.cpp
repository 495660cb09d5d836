// Virtual cells: timeslot 0 of each cell's carrier as GSM 05.02 lays out
// the 51-multiframe, in virtual time; see hostair.h.
#include <algorithm>
#include <cstring>

#include "hostair.h"
#include "hostcellnet.h"

namespace {

// The index in this list is the cell number used throughout.
std::vector<t_air_Cell> g_Cells;

// First frames (FN mod 51) of the CCCH blocks, uncombined and combined.
const u8 kCcch[9] = {6, 12, 16, 22, 26, 32, 36, 42, 46};
// Only the first three entries of kCcch are CCCH in the combined layout; the frames of the other
// six then belong to SDCCH/4 and SACCH/4.
enum : u8 { CCCH_COMBINED = 3 };
// SDCCH/4 sub-channels 0-3 and SACCH/4 of the combined layout.
const u8 kSdcch4[4] = {22, 26, 32, 36};
const u8 kSacch4[2] = {42, 46};

const u8 kFill[AIR_BLOCK] = {0x03, 0x03, 0x01, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
                             0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};

// Rounds towards minus infinity, where C++ division rounds towards zero, so slots and frames stay
// evenly spaced across time 0: FloorDiv(-1, 8) is -1. b must be positive.
s64 FloorDiv(s64 a, s64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Cell time at handset time vp_Qb.
s64 CellQb(const t_air_Cell& c, s64 vp_Qb) {
  // The drift is in quarter bits per 1000 frames: with v_DriftQb = 5 the cell's clock has gained 5
  // after 1000 frames.
  return vp_Qb + c.v_QbOffset + FloorDiv(vp_Qb * c.v_DriftQb, s64{AIR_QB_FRAME} * 1000);
}
// Handset time at cell time vp_Cqb (the drift's inverse to first order).
s64 HandsetQb(const t_air_Cell& c, s64 vp_Cqb) {
  const s64 h = vp_Cqb - c.v_QbOffset;
  return h - FloorDiv(h * c.v_DriftQb, s64{AIR_QB_FRAME} * 1000);
}
u32 Wrap(s64 vp_Fn) {
  // The remainder keeps the sign of vp_Fn, so frame -1 has to be lifted to the last frame of the
  // hyperframe.
  const s64 m = vp_Fn % AIR_HYPERFRAME;
  return static_cast<u32>(m < 0 ? m + AIR_HYPERFRAME : m);
}

// The verdict is a hash of the seed and the block's first frame, not a random draw: all bursts of
// a block agree and a run can be repeated. The products wrap modulo 2^32 by design of the hash.
bool Erroneous(const t_air_Cell& c, u32 vp_BlockFn) {
  if (c.v_ErrorsPer1000 == 0) return false;
  u32 h = c.v_ErrorSeed ^ (vp_BlockFn * 2654435761u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h % 1000 < c.v_ErrorsPer1000;
}

// Reads pairs of digits, with spaces allowed between pairs but not inside one. Digits are not
// checked, so only well-formed text may be passed.
std::vector<u8> Hex(const char* pp_Hex) {
  std::vector<u8> v;
  for (const char* p = pp_Hex; p[0] && p[1]; p += 2) {
    while (*p == ' ') ++p;
    // Setting bit 0x20 folds capitals to small letters: 'A' becomes 'a' and gives 10.
    auto nib = [](char x) { return static_cast<u8>(x <= '9' ? x - '0' : (x | 0x20) - 'a' + 10); };
    v.push_back(static_cast<u8>(nib(p[0]) << 4 | nib(p[1])));
  }
  return v;
}

// Holds no state of its own: cells and their queues live in g_Cells, dedicated channels behind the
// hostair_Net calls. Receive works out the cell's timeslot and frame for a handset time, then asks
// the PDCH, the network or the timeslot 0 layout for the content, in that order.
class Cells : public Air {
 public:
  t_air_Rx Receive(u16 vp_Carrier, s64 vp_Qb) override {
    t_air_Rx r{};
    r.v_Kind = AIR_NOTHING;
    r.v_LevelDbm = AIR_NOISE_DBM;
    r.v_Cell = 0xFFFF;
    r.v_StartQb = vp_Qb;
    // The first cell that is on and sends on this carrier answers; levels are not compared.
    for (u16 i = 0; i < g_Cells.size(); ++i) {
      const t_air_Cell& c = g_Cells[i];
      if (!c.v_On) continue;
      const bool vl_Bcch = c.v_Carrier == vp_Carrier;
      const u16 vl_PdchCarrier = c.v_PdchCarrier == AIR_SAME_CARRIER ? c.v_Carrier : c.v_PdchCarrier;
      const bool vl_OnPdch = c.v_PdchTs != 0 && vl_PdchCarrier == vp_Carrier;
      if (!vl_Bcch && !vl_OnPdch) continue;
      // The timeslot whose start is nearest.
      const s64 vl_Cqb = CellQb(c, vp_Qb);
      // Adding half a slot before the floor rounds to the nearest start, so a reading begun
      // slightly early still gets the slot it is meant for.
      const s64 vl_Slot = FloorDiv(vl_Cqb + AIR_QB_SLOT / 2, AIR_QB_SLOT);
      const s64 vl_Frame = FloorDiv(vl_Slot, 8);
      // Slot -3 lies in frame -1 and is timeslot 5, which needs the floor in both divisions.
      r.v_Tn = static_cast<u8>(vl_Slot - vl_Frame * 8);
      r.v_Fn = Wrap(vl_Frame + c.v_FnOffset);
      // The slot's start goes back on the handset's clock, so that the caller can measure its
      // timing error against vp_Qb.
      r.v_StartQb = HandsetQb(c, vl_Slot * AIR_QB_SLOT);
      r.v_LevelDbm = c.v_LevelDbm;
      r.v_Bsic = c.v_Bsic;
      r.v_FreqHz = c.v_FreqHz;
      r.v_Cell = i;
      r.v_EarlyDecode = c.v_EarlyDecode;
      t_air_Slot d{};
      bool vl_Bad = false;
      // Bit n of v_PdchTs stands for timeslot n, so 0x10 is timeslot 4. Timeslot 0 of the BCCH
      // carrier keeps its broadcast layout even if its bit is set.
      if (vl_OnPdch && (c.v_PdchTs >> r.v_Tn & 1) && !(vl_Bcch && r.v_Tn == 0)) return Pdch(c, r);
      if (!vl_Bcch) {  // a PDCH carrier of its own sends nothing on other timeslots
        r.v_Kind = AIR_NOTHING;
        r.v_LevelDbm = AIR_NOISE_DBM;
        return r;
      }
      // Asked before the timeslot 0 layout, because hostair_Block has nothing to send for SDCCH/4
      // and SACCH/4.
      if (hostair_NetBlock(i, r.v_Fn, r.v_Tn, &d, r.a_Block, &vl_Bad)) {  // a dedicated channel
        r.v_Kind = AIR_NORMAL;
        r.v_Sub = d.v_Sub;
        r.v_Burst = d.v_Burst;
        r.v_BlockFn = d.v_BlockFn;
        r.v_SubSlot = d.v_SubSlot;
        r.v_BlockError = vl_Bad || Erroneous(c, d.v_BlockFn);
        return r;
      }
      if (r.v_Tn != 0) {
        r.v_Kind = AIR_DUMMY;  // the BCCH carrier never pauses
        return r;
      }
      const t_air_Slot s = hostair_Ts0(c, r.v_Fn);
      r.v_Kind = s.v_Kind;
      r.v_Sub = s.v_Sub;
      r.v_Burst = s.v_Burst;
      r.v_BlockFn = s.v_BlockFn;
      if (s.v_Kind == AIR_NORMAL) {
        // With no block to send the BCCH carrier still transmits, so the handset meets a dummy
        // burst at the cell's level.
        if (!hostair_Block(c, s, r.a_Block)) {
          r.v_Kind = AIR_DUMMY;
        } else {
          r.v_BlockError = Erroneous(c, s.v_BlockFn);
        }
      }
      return r;
    }
    return r;
  }

  // A PDCH timeslot of the cell at r's frame and timeslot.
  static t_air_Rx Pdch(const t_air_Cell& c, t_air_Rx& r) {
    // A level of its own counts only when set and when the PDCH is really on another carrier;
    // otherwise the cell's level stands.
    if (c.v_PdchLevelDbm != 0 && c.v_PdchCarrier != AIR_SAME_CARRIER && c.v_PdchCarrier != c.v_Carrier)
      r.v_LevelDbm = c.v_PdchLevelDbm;
    const t_air_Slot s = hostair_Pdch(c, r.v_Tn, r.v_Fn);
    r.v_Kind = s.v_Kind;
    r.v_Sub = s.v_Sub;
    r.v_Burst = s.v_Burst;
    r.v_BlockFn = s.v_BlockFn;
    if (s.v_Kind != AIR_NORMAL) {
      // In idle frames the handset measures what else is on the timeslot: the interference set for
      // it, or noise where the entry is 0.
      const s16 vl_Interf = c.a_InterfDbm[r.v_Tn & 7];
      r.v_LevelDbm = vl_Interf ? vl_Interf : s16{AIR_NOISE_DBM};
      return r;
    }
    if (!hostair_PdchBlock(c, r.v_Tn, s, r.a_Block, &r.v_Cs, &r.v_Length)) {
      r.v_Kind = AIR_DUMMY;
      // hostair_PdchBlock has already written its defaults to both fields before it returns false,
      // so they are cleared here.
      r.v_Cs = r.v_Length = 0;
      return r;
    }
    r.v_BlockError = Erroneous(c, s.v_BlockFn);
    return r;
  }

  // The burst goes to the first active cell whose BCCH carrier matches, with its start converted
  // to that cell's clock; on another carrier it is lost.
  void Transmit(const t_air_Tx& rp_Tx) override {
    if (rp_Tx.v_Speech) return;  // the cells' network takes no speech
    for (u16 i = 0; i < g_Cells.size(); ++i) {
      const t_air_Cell& c = g_Cells[i];
      if (!c.v_On || c.v_Carrier != rp_Tx.v_Carrier) continue;
      hostair_NetTransmit(i, CellQb(c, rp_Tx.v_StartQb), rp_Tx);
      return;
    }
  }
};
Cells g_Air;

}  // namespace

t_air_Cell hostair_DefaultCell() {
  t_air_Cell c{};
  c.v_Carrier = 871;
  c.v_LevelDbm = -60;
  c.v_Bsic = 63;
  c.v_On = true;
  c.v_Combined = true;
  c.v_BsAgBlksRes = 1;
  const std::vector<u8> si1 = Hex("5506198367" "0000000000000000000000000000" "4900002B");
  const std::vector<u8> si2 = Hex("59061A" "00000000000000000000000000000000" "FF490000");
  const std::vector<u8> si3 = Hex("49061B1B3900F1100001C903052747" "40E50400292B2B2B");
  const std::vector<u8> si4 = Hex("31061C00F11000014740E50400" "2B2B2B2B2B2B2B2B2B2B");
  // The index is TC, FN div 51 mod 8, as hostair_Block reads it: SI1 at 0, SI3 at 2 and 6, SI4 at
  // 3 and 7, SI2 in the rest.
  c.a_Bcch = {si1, si2, si3, si4, si2, si2, si3, si4};
  return c;
}

t_air_Cell hostair_GprsCell() {
  t_air_Cell c = hostair_DefaultCell();
  // SI13 as a small network sends it: GPRS on the CCCH, no PBCCH.
  c.a_Bcch[4] = Hex("0106009000185A6FC9E08410AB2B2B2B2B2B2B2B2B2B2B");
  // SI3's rest octets announce it: L L L L L, then H for the GPRS
  // indicator, RA colour 0, SI13 on the normal BCCH.
  for (size_t i : {2u, 6u}) c.a_Bcch[i][19] = 0x2C;
  return c;
}

// Rounds vp_From up to a multiframe start, then adds the block's place: from 100, block 1 gives
// 102 + 12 = 114. A frame already at a start is kept. In a combined cell only blocks 0 to 2 are
// CCCH.
u32 hostair_CcchBlockFn(u32 vp_From, u8 vp_Block) {
  const u32 vl_Base = (vp_From + 50) / 51 * 51;
  return (vl_Base + kCcch[vp_Block % 9]) % AIR_HYPERFRAME;
}

// Both are reset together, since the network is addressed by cell index and the indexes start
// again from 0.
void hostair_ResetCells() {
  g_Cells.clear();
  hostair_NetReset();
}

s64 hostair_CellQb(const t_air_Cell& c, s64 vp_Qb) { return CellQb(c, vp_Qb); }

// Adding may move the whole list, so a pointer obtained earlier from hostair_Cell must not be used
// afterwards.
u16 hostair_AddCell(const t_air_Cell& c) {
  g_Cells.push_back(c);
  return static_cast<u16>(g_Cells.size() - 1);
}

t_air_Cell* hostair_Cell(u16 i) { return i < g_Cells.size() ? &g_Cells[i] : nullptr; }
u16 hostair_CellCount() { return static_cast<u16>(g_Cells.size()); }

// hostair_Block compares frames exactly, so vp_Fn must be the first frame of a CCCH block, as
// hostair_CcchBlockFn returns it; a message for another frame is never sent.
void hostair_Page(u16 vp_Cell, u32 vp_Fn, const std::vector<u8>& b) {
  if (t_air_Cell* c = hostair_Cell(vp_Cell)) c->a_Ccch.push_back({vp_Fn % AIR_HYPERFRAME, b});
}

Air* hostair_Cells() { return &g_Air; }

// Rounds down to the frame in progress, while Receive goes to the nearest slot and so can already
// report the next frame just before a boundary.
u32 hostair_CellFn(const t_air_Cell& c, s64 vp_Qb) {
  return Wrap(FloorDiv(CellQb(c, vp_Qb), AIR_QB_FRAME) + c.v_FnOffset);
}

// Frame 50 must be tested first, since it would pass for an FCCH frame as a multiple of ten. Frame
// 34 is burst 2 of the block at 32: CCCH in the uncombined layout, SDCCH/4 sub-channel 2 or CBCH
// in the combined one.
t_air_Slot hostair_Ts0(const t_air_Cell& c, u32 vp_Fn) {
  const u8 t = static_cast<u8>(vp_Fn % 51);
  const u32 vl_Base = vp_Fn - t;
  auto Block = [&](u8 vp_First, u8 vp_Sub) {
    return t_air_Slot{AIR_NORMAL, vp_Sub, static_cast<u8>(t - vp_First), vl_Base + vp_First};
  };
  if (t == 50) return {AIR_NOTHING, 0, 0, 0};
  if (t % 10 == 0) return {AIR_FCCH, 0, 0, vp_Fn};
  if (t % 10 == 1) return {AIR_SCH, 0, 0, vp_Fn};
  if (t >= 2 && t <= 5) return Block(2, AIR_SUB_BCCH);
  const u8 vl_Blocks = c.v_Combined ? CCCH_COMBINED : 9;
  for (u8 k = 0; k < vl_Blocks; ++k)
    if (t >= kCcch[k] && t < kCcch[k] + 4) return Block(kCcch[k], AIR_SUB_CCCH);
  if (c.v_Combined) {
    for (u8 k = 0; k < 4; ++k)
      if (t >= kSdcch4[k] && t < kSdcch4[k] + 4) return Block(kSdcch4[k], k == 2 && c.v_Cbch ? AIR_SUB_CBCH51 : AIR_SUB_SDCCH4);
    for (u8 k = 0; k < 2; ++k)
      if (t >= kSacch4[k] && t < kSacch4[k] + 4) return Block(kSacch4[k], AIR_SUB_SACCH4);
  }
  return {AIR_NOTHING, 0, 0, 0};
}

bool hostair_Block(const t_air_Cell& c, const t_air_Slot& s, u8* pp_Block) {
  const u32 vl_Tc = (s.v_BlockFn / 51) % 8;
  const u8 t = static_cast<u8>(s.v_BlockFn % 51);
  auto Put = [&](const std::vector<u8>& b) {
    std::memset(pp_Block, 0x2B, AIR_BLOCK);
    std::memcpy(pp_Block, b.data(), std::min<size_t>(b.size(), AIR_BLOCK));
    return true;
  };
  switch (s.v_Sub) {
    case AIR_SUB_BCCH:
      if (c.a_Bcch[vl_Tc].empty()) return false;
      return Put(c.a_Bcch[vl_Tc]);
    case AIR_SUB_CCCH: {
      // A queued message takes precedence over the extended BCCH, the fill frame and the empty
      // page.
      for (const auto& p : c.a_Ccch)
        if (p.first == s.v_BlockFn) return Put(p.second);
      const u8 k = static_cast<u8>(std::find(kCcch, kCcch + 9, t) - kCcch);
      if (k == 0 && !c.a_BcchExt[vl_Tc].empty()) return Put(c.a_BcchExt[vl_Tc]);
      // The first v_BsAgBlksRes blocks are reserved for access grants and carry no paging, so an
      // idle one gets a fill frame.
      if (k < c.v_BsAgBlksRes) return Put(std::vector<u8>(kFill, kFill + AIR_BLOCK));
      // An empty paging request: no identity.
      return Put({0x15, 0x06, 0x21, static_cast<u8>(c.v_PageMode & 3), 0x01, 0xF0});
    }
    case AIR_SUB_CBCH51: {
      if (vl_Tc >= 4 || c.a_CbchMessages.empty()) {
        std::memset(pp_Block, 0x2B, AIR_BLOCK);
        pp_Block[0] = 0x2F;  // null message
        return true;
      }
      // Message m of the list goes out in the 8-multiframe cycle m.
      const u32 m = (s.v_BlockFn / (51 * 8)) % c.a_CbchMessages.size();
      const std::vector<u8>& msg = c.a_CbchMessages[m];
      // The low bits number the block and 0x10 marks the last, so the four headers are 0x20, 0x21,
      // 0x22 and 0x33.
      pp_Block[0] = static_cast<u8>(0x20 | vl_Tc | (vl_Tc == 3 ? 0x10 : 0));
      for (u32 i = 0; i < 22; ++i) {
        // Each block carries 22 octets of the message, block 2 starting at octet 44. A short
        // message is padded and anything beyond 88 octets is not sent.
        const u32 at = 22 * vl_Tc + i;
        pp_Block[1 + i] = at < msg.size() ? msg[at] : 0x2B;
      }
      return true;
    }
    case AIR_SUB_SDCCH4:
    case AIR_SUB_SACCH4: return false;  // no dedicated channel is active
    default: return false;
  }
}
