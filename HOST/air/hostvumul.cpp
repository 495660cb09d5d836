// The uplink on the air: which channel a handset burst meets, virtual Um's
// datagrams of them, and the virtual cells' copy to the GSMTAP capture;
// see hostair.h and hostvumlink.h.
#include <cstring>

#include "hostcellnet.h"
#include "hostcpu.h"
#include "hostvumlink.h"

namespace {

enum : u8 { SUB_SACCH = 0x80, SUB_SDCCH4 = AIR_SUB_SDCCH4, SUB_SDCCH8 = AIR_SUB_SDCCH8, SUB_TCHF = AIR_SUB_FACCH_F,
            SUB_TCHH = 0x0A, SUB_PACCH = 0x0B, SUB_PDTCH = 0x0D, SUB_PTCCH = 0x0E };
enum : u32 { T3 = 51, T2 = 26, SACCH_T = 104, SLOTS_BEFORE = 3 };

s64 FloorDiv(s64 a, s64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

u32 Back(u32 vp_Fn, u32 vp_Frames) { return (vp_Fn + AIR_HYPERFRAME - vp_Frames) % AIR_HYPERFRAME; }

bool Set(t_air_UlChannel* c, u8 vp_Sub, u8 vp_SubSlot, u32 vp_Fn, u32 vp_Burst, u32 vp_Spacing = 1) {
  c->v_Sub = vp_Sub;
  c->v_SubSlot = vp_SubSlot;
  c->v_Burst = static_cast<u8>(vp_Burst);
  c->v_BlockFn = Back(vp_Fn, vp_Burst * vp_Spacing);
  return true;
}

bool RachFrame(u32 t3) { return t3 == 4 || t3 == 5 || (t3 >= 14 && t3 <= 36) || t3 == 45 || t3 == 46; }

// CCCH with SDCCH/4, the downlink 15 frames on: D3 0..3, A2 / A0 6..9
// and A3 / A1 10..13 (even / odd multiframe), D0 37, D1 41, D2 47.
bool Combined(u32 fn, bool vp_Access, t_air_UlChannel* c) {
  const u32 t3 = fn % T3;
  const bool vl_Odd = (fn / T3) & 1;
  if (vp_Access) return RachFrame(t3) && Set(c, AIR_SUB_RACH, 0, fn, 0);
  if (t3 <= 3) return Set(c, SUB_SDCCH4, 3, fn, t3);
  if (t3 >= 6 && t3 <= 13) {
    const u8 vl_Sub = static_cast<u8>((t3 >= 10 ? 1 : 0) + (vl_Odd ? 0 : 2));
    return Set(c, SUB_SACCH | SUB_SDCCH4, vl_Sub, fn, (t3 - 6) % 4);
  }
  if (t3 >= 37 && t3 <= 44) return Set(c, SUB_SDCCH4, static_cast<u8>((t3 - 37) / 4), fn, (t3 - 37) % 4);
  if (t3 >= 47) return Set(c, SUB_SDCCH4, 2, fn, t3 - 47);
  return false;
}

// SDCCH/8: D0..D7 from 15; A0 / A4 47..50 (even / odd), A5..A7 / A1..A3
// 0..11 (even / odd).
bool Sdcch8(u32 fn, bool vp_Access, t_air_UlChannel* c) {
  const u32 t3 = fn % T3;
  const bool vl_Odd = (fn / T3) & 1;
  if (vp_Access) return false;
  if (t3 >= 15 && t3 <= 46) return Set(c, SUB_SDCCH8, static_cast<u8>((t3 - 15) / 4), fn, (t3 - 15) % 4);
  if (t3 >= 47) return Set(c, SUB_SACCH | SUB_SDCCH8, vl_Odd ? 4 : 0, fn, t3 - 47);
  if (t3 <= 11) return Set(c, SUB_SACCH | SUB_SDCCH8, static_cast<u8>(t3 / 4 + (vl_Odd ? 1 : 5)), fn, t3 % 4);
  return false;
}

// TCH/F: FACCH blocks from 0, 4, 8, 13, 17, 21 of the 26 frames; the SACCH
// block from frame 12 + 13 x TN of the 104 (odd timeslots: the SACCH in
// frame 25, the idle frame in 12).
bool Tchf(u32 fn, u8 tn, bool vp_Access, t_air_UlChannel* c) {
  const u32 p = fn % T2;
  const u32 vl_Sacch = tn & 1 ? 25 : 12;
  if (vp_Access || p == 37 - vl_Sacch) return false;
  if (p == vl_Sacch) {
    const u32 vl_Start = (12 + 13u * tn) % SACCH_T;
    return Set(c, SUB_SACCH | SUB_TCHF, 0, fn, ((fn % SACCH_T) + SACCH_T - vl_Start) % SACCH_T / T2, T2);
  }
  return Set(c, SUB_TCHF, 0, fn, p < 12 ? p % 4 : (p - 13) % 4);
}

// TCH/H: sub-channel 0 in the even frames before 12 and the odd ones after,
// sub-channel 1 in the others; each sub-channel's SACCH block from frame
// 12 (sub-channel 1: 25) + 26 x (TN / 2) of the 104. A FACCH/H block starts
// at a sub-channel's bursts 0, 4 and 8 of the 26 frames; the burst index
// is the DSP's (0 at a block's start, 1 at each odd burst of the
// sub-channel, 2 at the others, where no block starts).
bool Tchh(u32 fn, u8 tn, bool vp_Access, t_air_UlChannel* c) {
  const u32 u = (fn % SACCH_T + SACCH_T - T2 * (tn / 2u)) % SACCH_T;
  const u32 p = u % T2;
  if (vp_Access) return false;
  if (p == 12 || p == 25) {
    const u8 s = p == 25 ? 1 : 0;
    return Set(c, SUB_SACCH | SUB_TCHH, s, fn, u / T2, T2);
  }
  const u8 s = p < 12 ? p & 1 : (p - 13) & 1;
  const u32 k = p < 12 ? p / 2 : 6 + (p - 13 - s) / 2;
  c->v_Sub = SUB_TCHH;
  c->v_SubSlot = s;
  c->v_Burst = static_cast<u8>(k % 4 == 0 ? 0 : k % 2 ? 1 : 2);
  c->v_BlockFn = fn;
  return true;
}

// A PDCH: radio blocks B0..B11 of the 52-multiframe from FN mod 52 = 0,
// 4, 8, 13, ..., 47 (PDTCH, or PACCH for a control block: payload type
// 01 in the uplink MAC header); access bursts in the PTCCH frames 12 and
// 38 are PTCCH/U, in the others PRACH (GSMTAP RACH).
bool Pdch(u32 fn, bool vp_Access, t_air_UlChannel* c) {
  const u32 f = fn % 52;
  if (vp_Access) return Set(c, f == 12 || f == 38 ? u8{SUB_PTCCH} : u8{AIR_SUB_RACH}, 0, fn, 0);
  if (f == 12 || f == 25 || f == 38 || f == 51) return false;
  const u32 vl_Half = f % 26 > 12 ? f % 26 - 13 : f % 26;
  return Set(c, SUB_PDTCH, 0, fn, vl_Half % 4);
}

// A timeslot of a virtual cell: the channel its network side serves there,
// a PDCH of the cell, else CCCH on 0, SDCCH/8 on 1 and TCH/F on the others.
t_air_Ts CellTs(u16 vp_Cell, const t_air_Cell& rp_Cell, u8 vp_Tn) {
  for (const t_air_Chan& ch : hostair_NetChannels(vp_Cell)) {
    if (ch.v_Tn != vp_Tn) continue;
    if (ch.v_Type == AIR_CH_SDCCH8) return AIR_TS_SDCCH8;
    if (ch.v_Type == AIR_CH_TCHF) return AIR_TS_TCHF;
    if (ch.v_Type == AIR_CH_TCHH) return AIR_TS_TCHH;
  }
  if (vp_Tn == 0) return rp_Cell.v_Combined ? AIR_TS_COMBINED : AIR_TS_CCCH;
  if (rp_Cell.v_PdchTs & (1u << vp_Tn)) return AIR_TS_PDCH;
  return vp_Tn == 1 ? AIR_TS_SDCCH8 : AIR_TS_TCHF;
}

// The datagram of a burst met on a channel: access bursts and the first
// burst of a block; nothing for the others. The network hears it at the
// carrier's level.
bool Datagram(const t_air_Tx& x, u16 vp_Carrier, u8 vp_Tn, const t_air_UlChannel& ch, s16 vp_Dbm, t_air_Uplink* u) {
  if (!x.v_Access && ch.v_Burst != 0) return false;
  *u = {};
  u->v_SignalDbm = static_cast<s8>(vp_Dbm < -128 ? -128 : vp_Dbm > 0 ? 0 : vp_Dbm);
  u->v_Carrier = vp_Carrier;
  u->v_Tn = vp_Tn;
  u->v_Fn = ch.v_BlockFn;
  u->v_Sub = ch.v_Sub;
  u->v_SubSlot = ch.v_SubSlot;
  if (x.v_Access && x.v_Access11) {
    // The 11-bit RA: bits 10-3, then bits 2-0.
    const u16 vl_Ra = static_cast<u16>((x.a_Data[0] & 7) << 8 | x.a_Data[1]);
    u->v_Length = 2;
    u->a_Data[0] = static_cast<u8>(vl_Ra >> 3);
    u->a_Data[1] = static_cast<u8>(vl_Ra & 7);
  } else if (x.v_Access) {
    u->v_Length = 1;
    u->a_Data[0] = x.a_Data[1];  // the 8-bit RA
  } else if (x.v_Speech) {
    // A speech frame: on the voice channel of its traffic channel.
    if ((u->v_Sub != SUB_TCHF && u->v_Sub != SUB_TCHH) || x.v_Length == 0 || x.v_Length > AIR_PDCH_BLOCK) return false;
    u->v_Sub = u->v_Sub == SUB_TCHF ? u8{AIR_SUB_VOICE_F} : u8{AIR_SUB_VOICE_H};
    u->v_Length = x.v_Length;
    std::memcpy(u->a_Data, x.a_Data, x.v_Length);
  } else if (u->v_Sub == u8{SUB_PDTCH}) {
    if (x.v_Length < AIR_BLOCK || x.v_Length > AIR_PDCH_BLOCK) return false;
    u->v_Length = x.v_Length;
    std::memcpy(u->a_Data, x.a_Data, x.v_Length);
    if ((x.a_Data[0] >> 6) == 1) u->v_Sub = u8{SUB_PACCH};  // a control block
  } else {
    u->v_Length = AIR_BLOCK;
    std::memcpy(u->a_Data, x.a_Data, AIR_BLOCK);
  }
  return true;
}

// The downlink slot a burst sent at vp_Qb belongs to (3 timeslots earlier).
s64 SlotOf(s64 vp_Qb) {
  return FloorDiv(vp_Qb - SLOTS_BEFORE * AIR_QB_SLOT + AIR_QB_SLOT / 2, AIR_QB_SLOT);
}

class TappedCells : public Air {
 public:
  t_air_Rx Receive(u16 vp_Carrier, s64 vp_Qb) override { return hostair_Cells()->Receive(vp_Carrier, vp_Qb); }
  void Transmit(const t_air_Tx& x) override {
    Tap(x);
    hostair_Cells()->Transmit(x);
  }

 private:
  static void Tap(const t_air_Tx& x) {
    const t_air_Rx r = hostair_Cells()->Receive(x.v_Carrier, SlotOf(x.v_StartQb) * AIR_QB_SLOT);
    const t_air_Cell* c = r.v_Cell == 0xFFFF ? nullptr : hostair_Cell(r.v_Cell);
    t_air_UlChannel ch;
    t_air_Uplink u;
    if (!c || r.v_Tn > 7) return;
    if (x.v_Access && r.v_Tn != 0 && CellTs(r.v_Cell, *c, r.v_Tn) != AIR_TS_PDCH) {
      // A handover access burst on the new channel's timeslot.
      ch = {AIR_SUB_RACH, 0, r.v_Fn, 0};
    } else if (!hostair_UplinkChannel(CellTs(r.v_Cell, *c, r.v_Tn), r.v_Fn, r.v_Tn, x.v_Access, &ch)) {
      return;
    }
    if (!x.v_Access && ch.v_Burst != x.v_Burst) return;
    if (!Datagram(x, x.v_Carrier, r.v_Tn, ch, c->v_LevelDbm, &u)) return;
    u8 al_Out[AIR_GSMTAP_MAX];
    const u32 n = hostair_EncodeUplink(u, al_Out);
    if (n) hostair_PcapDatagram(al_Out, n, hostcpu_Now());
  }
};
TappedCells g_TappedCells;

}  // namespace

bool hostair_UplinkChannel(t_air_Ts vp_Ts, u32 vp_Fn, u8 vp_Tn, bool vp_Access, t_air_UlChannel* pp_Channel) {
  if (vp_Fn >= AIR_HYPERFRAME || vp_Tn > 7) return false;
  switch (vp_Ts) {
    case AIR_TS_CCCH: return vp_Access && Set(pp_Channel, AIR_SUB_RACH, 0, vp_Fn, 0);
    case AIR_TS_COMBINED: return Combined(vp_Fn, vp_Access, pp_Channel);
    case AIR_TS_SDCCH8: return Sdcch8(vp_Fn, vp_Access, pp_Channel);
    case AIR_TS_TCHF: return Tchf(vp_Fn, vp_Tn, vp_Access, pp_Channel);
    case AIR_TS_TCHH: return Tchh(vp_Fn, vp_Tn, vp_Access, pp_Channel);
    case AIR_TS_PDCH: return Pdch(vp_Fn, vp_Access, pp_Channel);
    default: return false;
  }
}

void VirtualUm::Transmit(const t_air_Tx& x) {
  const t_air_VumCarrier* c = v_Heard && p_Sink ? Find(x.v_Carrier) : nullptr;
  t_air_UlDrop vl_Why = AIR_UL_DROPS;
  if (!v_Heard || !p_Sink) vl_Why = AIR_UL_DEAF;
  else if (!c) vl_Why = AIR_UL_CARRIER;
  if (vl_Why != AIR_UL_DROPS) {
    ++a_UlDrops[vl_Why];
    return;
  }
  const s64 vl_Slot = SlotOf(x.v_StartQb);
  const s64 vl_Frame = FloorDiv(vl_Slot, 8);
  const u8 vl_Tn = static_cast<u8>(vl_Slot - vl_Frame * 8);
  s64 vl_Fn = (vl_Frame + v_FnOffset) % AIR_HYPERFRAME;
  if (vl_Fn < 0) vl_Fn += AIR_HYPERFRAME;
  t_air_UlChannel ch;
  if (!hostair_UplinkChannel(c->a_Ts[vl_Tn], static_cast<u32>(vl_Fn), vl_Tn, x.v_Access, &ch)) {
    ++a_UlDrops[AIR_UL_CHANNEL];
    return;
  }
  if (!x.v_Access && ch.v_Burst != x.v_Burst) {
    ++a_UlDrops[AIR_UL_BURST];
    return;
  }
  t_air_Uplink u;
  if (!Datagram(x, x.v_Carrier, vl_Tn, ch, c->v_LevelDbm, &u)) return;
  ++v_UlSent;
  p_Sink(p_SinkContext, u);
}

Air* hostair_TappedCells() { return &g_TappedCells; }
