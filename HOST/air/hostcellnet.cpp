// The virtual cells' network side in dedicated mode; see hostcellnet.h.
#include "hostcellnet.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "hostcpu.h"

namespace {

enum : u8 { SAPIS = 2, N201 = 20, REPEAT_BLOCKS = 5, UP_SHIFT = 15, MSG_MAX = 251, PHYSICAL_INFORMATION = 0x2D };
enum : s64 { UP_DELAY_QB = 3 * AIR_QB_SLOT };
// LAPDm control fields (P/F bit clear).
enum : u8 { U_SABM = 0x2F, U_UA = 0x63, U_DISC = 0x43, U_DM = 0x0F, U_UI = 0x03, PF = 0x10 };

const u8 kSdcch4Down[4] = {22, 26, 32, 36};
const u8 kSacch4Down[4] = {42, 46, 93, 97};  // in the 102-frame cycle

struct t_Seg {
  std::vector<u8> a_Info;
  bool v_More;
};

// One SAPI's data link as the network holds it.
struct t_Link {
  bool v_Est = false;
  u8 v_Vs = 0, v_Vr = 0;
  std::vector<u8> a_Sabm;
  std::deque<t_Seg> a_Out;  // I frames to send; the front one is outstanding when v_Sent
  bool v_Sent = false;
  u8 v_Since = 0;           // blocks since the outstanding frame went
  std::vector<u8> a_Rx;     // segments of the message being received
  bool v_Dropping = false;  // the rest of a message too long is dropped
  std::deque<std::vector<u8>> a_Resp;  // responses due (UA, DM, RR)
  bool v_DiscDue = false;   // a DISC to send, until UA or DM
};

struct t_Chan {
  t_air_Chan d;
  t_Link a_Link[SAPIS];
  // The blocks decided last: SACCH in entry 0, the main channel in 1 and 2
  // (FACCH/H blocks overlap), the older of those replaced first.
  u32 a_CacheFn[3] = {~0u, ~0u, ~0u};
  bool a_CacheSent[3] = {false, false, false};
  u8 a_Cache[3][AIR_BLOCK] = {};
  u8 v_CacheNext = 1;
  s16 v_HoRef = -1;        // handover access awaited with this reference
  bool v_PhysInfo = false;  // PHYSICAL INFORMATION until the handset's SABM
};

struct t_NetCell {
  t_air_Net s_Set;
  std::vector<t_Chan> a_Chans;
  std::vector<std::pair<u32, std::vector<u8>>> a_Raw;
  std::vector<t_air_NetMsg> a_Received;
  std::vector<t_air_NetDown> a_Down;
  u32 v_PhysInfoSent = 0;
};

std::vector<t_NetCell> g_Net;
std::vector<t_air_Heard> g_Heard;

t_NetCell* Net(u16 vp_Cell) {
  if (vp_Cell >= hostair_CellCount()) return nullptr;
  if (g_Net.size() < hostair_CellCount()) g_Net.resize(hostair_CellCount());
  return &g_Net[vp_Cell];
}

u32 Sub(u32 vp_Fn, u32 vp_Minus) { return (vp_Fn + AIR_HYPERFRAME - vp_Minus % AIR_HYPERFRAME) % AIR_HYPERFRAME; }

// Where a channel's block lies: main channel or SACCH, burst, first frame.
struct t_Pos {
  bool v_Sacch;
  u8 v_Burst;
  u32 v_BlockFn;
  u8 v_Sub;
  u8 v_SubSlot = 0;
};

bool Traffic(const t_air_Chan& c) { return c.v_Type == AIR_CH_TCHF || c.v_Type == AIR_CH_TCHH; }

// TCH/H: position (0..25 after the timeslot's offset) of sub-channel s's
// own burst k (0..11), and the reverse (-1: not one of its bursts).
u32 HalfPos(u8 s, u32 k) { return k < 6 ? 2 * k + s : 13 + s + 2 * (k - 6); }
int HalfBurst(u8 s, u32 vp_Pos) {
  if (vp_Pos < 12) return (vp_Pos & 1) == s ? static_cast<int>(vp_Pos / 2) : -1;
  if (vp_Pos >= 13u + s && vp_Pos <= 23u + s) return ((vp_Pos - 13 - s) & 1) ? -1 : static_cast<int>(6 + (vp_Pos - 13 - s) / 2);
  return -1;
}

bool InBlock(u32 vp_At, u32 vp_Start, u8* pp_Burst) {
  if (vp_At < vp_Start || vp_At >= vp_Start + 4u) return false;
  *pp_Burst = static_cast<u8>(vp_At - vp_Start);
  return true;
}

// The block of channel c at frame fn, timeslot tn, downlink or uplink. The
// SDCCH uplink lags its downlink by 15 frames; the TCH's does not.
bool Where(const t_air_Chan& c, u32 fn, u8 tn, bool vp_Up, t_Pos* p) {
  if (tn != c.v_Tn) return false;
  u8 b = 0;
  switch (c.v_Type) {
    case AIR_CH_SDCCH4:
    case AIR_CH_SDCCH8: {
      const bool vl_Four = c.v_Type == AIR_CH_SDCCH4;
      const u8 vl_SubMain = vl_Four ? u8{AIR_SUB_SDCCH4} : u8{AIR_SUB_SDCCH8};
      const u8 vl_SubSacch = vl_Four ? u8{AIR_SUB_SACCH4} : u8{AIR_SUB_SACCH8};
      const u32 d = vp_Up ? Sub(fn, UP_SHIFT) : fn;
      const u32 vl_Main = vl_Four ? kSdcch4Down[c.v_Sub & 3] : 4u * (c.v_Sub & 7);
      const u32 vl_Sacch = vl_Four ? kSacch4Down[c.v_Sub & 3] : (c.v_Sub & 7) < 4 ? 32u + 4u * c.v_Sub : 51u + 32u + 4u * (c.v_Sub - 4u);
      if (InBlock(d % 51, vl_Main, &b)) {
        *p = {false, b, (Sub(d, b) + (vp_Up ? UP_SHIFT : 0)) % AIR_HYPERFRAME, vl_SubMain, c.v_Sub};
        return true;
      }
      if (InBlock(d % 102, vl_Sacch, &b)) {
        *p = {true, b, (Sub(d, b) + (vp_Up ? UP_SHIFT : 0)) % AIR_HYPERFRAME, vl_SubSacch, c.v_Sub};
        return true;
      }
      return false;
    }
    case AIR_CH_TCHF: {
      const u32 t = (fn % 104 + 104 - 13u * tn % 104) % 104;
      const u32 vl_Pos = t % 26;
      if (vl_Pos == 25) return false;
      if (vl_Pos == 12) {
        b = static_cast<u8>(t / 26);
        *p = {true, b, Sub(fn, 26u * b), AIR_SUB_SACCHTF};
        return true;
      }
      b = static_cast<u8>((vl_Pos < 12 ? vl_Pos : vl_Pos - 13) % 4);
      *p = {false, b, Sub(fn, b), AIR_SUB_FACCH_F};
      return true;
    }
    case AIR_CH_TCHH: {
      const u8 s = c.v_Sub & 1;
      const u32 u = (fn % 104 + 104 - 26u * (tn >> 1)) % 104;
      const u32 vl_Pos = u % 26;
      if (vl_Pos == 12u + 13u * s) {
        b = static_cast<u8>(u / 26);
        *p = {true, b, Sub(fn, 26u * b), AIR_SUB_SACCHTH, s};
        return true;
      }
      const int k = HalfBurst(s, vl_Pos);
      if (k < 0) return false;
      // A burst shared by two blocks is the new one's first (k mod 4 = 0)
      // or the old one's last (k mod 4 = 1).
      b = static_cast<u8>(k % 4 == 1 ? 5 : k % 4);
      const u32 k0 = (static_cast<u32>(k) + 12 - b) % 12;
      *p = {false, b, Sub(fn, (vl_Pos + 26 - HalfPos(s, k0)) % 26), AIR_SUB_FACCH_H, s};
      return true;
    }
    default: return false;
  }
}

std::vector<u8> Padded(std::vector<u8> v) {
  v.resize(AIR_BLOCK, 0x2B);
  return v;
}

u8 Addr(u8 vp_Sapi, bool vp_Command) { return static_cast<u8>(vp_Sapi << 2 | (vp_Command ? 2 : 0) | 1); }

// A U or S frame of the network with an empty or echoed field.
std::vector<u8> Frame(u8 vp_Sapi, bool vp_Command, u8 vp_Control, const std::vector<u8>& rp_Info = {}) {
  std::vector<u8> f = {Addr(vp_Sapi, vp_Command), vp_Control, static_cast<u8>(rp_Info.size() << 2 | 1)};
  f.insert(f.end(), rp_Info.begin(), rp_Info.end());
  return Padded(f);
}

u8 SapiOf(u8 vp_Link) { return vp_Link == 0 ? 0 : 3; }

void Respond(t_Link& k, u8 vp_Link, u8 vp_Control, const std::vector<u8>& rp_Info = {}) {
  k.a_Resp.push_back(Frame(SapiOf(vp_Link), false, vp_Control, rp_Info));
}

// An RR response; an older one not yet sent is replaced.
void Acknowledge(t_Link& k, u8 vp_Link, bool vp_F) {
  k.a_Resp.erase(std::remove_if(k.a_Resp.begin(), k.a_Resp.end(), [](const std::vector<u8>& f) { return (f[1] & 0x0F) == 1; }),
                 k.a_Resp.end());
  Respond(k, vp_Link, static_cast<u8>(k.v_Vr << 5 | (vp_F ? PF : 0) | 1));
}

// N(R) from the handset: the outstanding frame is taken when it counts it.
void TakeNr(t_Link& k, u8 vp_Nr) {
  if (k.v_Sent && vp_Nr == k.v_Vs) {
    k.v_Sent = false;
    k.a_Out.pop_front();
  }
}

// A new SABM or a DISC: I frames queued or outstanding are discarded (the
// command the handset left the channel on is not sent again on its return).
void Reset(t_Link& k) {
  k.v_Est = false;
  k.v_Vs = k.v_Vr = 0;
  k.v_Sent = false;
  k.a_Out.clear();
  k.a_Rx.clear();
  k.v_Dropping = false;
  k.a_Resp.clear();
  k.v_DiscDue = false;
}

void Record(t_NetCell& n, u8 vp_Sapi, bool vp_Sacch, std::vector<u8> l3) {
  n.a_Received.push_back({vp_Sapi, vp_Sacch, std::move(l3)});
}

// The handset's frame on a channel (the SACCH's after its L1 header).
void Peer(t_NetCell& n, size_t vp_Chan, bool vp_Sacch, const u8* f, u8 vp_Room) {
  const u8 a = f[0], c = f[1], l = f[2];
  if (!(a & 1) || !(l & 1)) return;
  const u8 vl_Sapi = (a >> 2) & 7;
  if (vl_Sapi != 0 && vl_Sapi != 3) return;
  const u8 L = l >> 2;
  if (L > vp_Room - 3) return;
  const bool vl_More = l & 2, vl_P = c & PF;
  const std::vector<u8> info(f + 3, f + 3 + L);
  if (vp_Sacch) {
    if ((c & 0xEF) == U_UI && L > 0) Record(n, vl_Sapi, true, info);  // not the fill frame
    return;
  }
  const u8 vl_Link = vl_Sapi == 0 ? 0 : 1;
  t_Link& k = n.a_Chans[vp_Chan].a_Link[vl_Link];
  if ((c & 1) == 0) {  // I
    if (!k.v_Est) return;
    TakeNr(k, c >> 5);
    if (((c >> 1) & 7) == k.v_Vr) {
      k.v_Vr = (k.v_Vr + 1) & 7;
      k.a_Rx.insert(k.a_Rx.end(), info.begin(), info.end());
      if (k.a_Rx.size() > MSG_MAX) {  // longer than a message can be: dropped
        k.a_Rx.clear();
        k.v_Dropping = vl_More;
      } else if (k.v_Dropping) {
        k.a_Rx.clear();
        k.v_Dropping = vl_More;
      } else if (!vl_More) {
        Record(n, vl_Sapi, false, k.a_Rx);
        k.a_Rx.clear();
      }
    }
    Acknowledge(k, vl_Link, vl_P);
    return;
  }
  if ((c & 3) == 1) {  // S
    if (!k.v_Est) return;
    TakeNr(k, c >> 5);
    if (((c >> 2) & 3) == 2 && k.v_Sent) k.v_Since = REPEAT_BLOCKS;  // REJ: again at once
    if (vl_P && !(a & 2)) Acknowledge(k, vl_Link, true);
    return;
  }
  switch (c & 0xEF) {
    case U_SABM: {
      if (k.v_Est && info == k.a_Sabm) {  // the UA was lost
        Respond(k, vl_Link, U_UA | (vl_P ? PF : 0), info);
        return;
      }
      Reset(k);
      k.v_Est = true;
      k.a_Sabm = info;
      if (vl_Sapi == 0) {
        n.a_Chans[vp_Chan].v_PhysInfo = false;
        n.a_Chans[vp_Chan].v_HoRef = -1;
      }
      if (!info.empty()) Record(n, vl_Sapi, false, info);
      Respond(k, vl_Link, U_UA | (vl_P ? PF : 0), info);
      if (vl_Sapi == 0 && n.a_Chans.size() > 1) {  // the handset is on this channel now
        t_Chan keep = n.a_Chans[vp_Chan];
        n.a_Chans.assign(1, keep);
      }
      return;
    }
    case U_DISC:
      if (k.v_Est) {
        Reset(k);
        Respond(k, vl_Link, U_UA | (vl_P ? PF : 0));
      } else {
        Respond(k, vl_Link, U_DM | (vl_P ? PF : 0));
      }
      return;
    case U_UA:
      if (k.v_DiscDue) Reset(k);
      return;
    case U_DM: Reset(k); return;
    case U_UI:
      if (L > 0) Record(n, vl_Sapi, false, info);
      return;
    default: return;
  }
}

// The next frame of a link, or nothing.
bool NextFrame(t_Link& k, u8 vp_Link, std::vector<u8>* pp_Frame) {
  const u8 vl_Sapi = SapiOf(vp_Link);
  // Unnumbered responses go first.
  if (!k.a_Resp.empty() && (k.a_Resp.front()[1] & 3) == 3) {
    *pp_Frame = k.a_Resp.front();
    k.a_Resp.pop_front();
    return true;
  }
  if (k.v_Est && !k.v_DiscDue && !k.a_Out.empty()) {
    const bool vl_Repeat = k.v_Sent && k.v_Since >= REPEAT_BLOCKS;
    if (!k.v_Sent || vl_Repeat) {
      const t_Seg& s = k.a_Out.front();
      const u8 vl_Ns = vl_Repeat ? static_cast<u8>((k.v_Vs + 7) & 7) : k.v_Vs;
      std::vector<u8> f = {Addr(vl_Sapi, true), static_cast<u8>(k.v_Vr << 5 | (vl_Repeat ? PF : 0) | vl_Ns << 1),
                           static_cast<u8>(s.a_Info.size() << 2 | (s.v_More ? 2 : 0) | 1)};
      f.insert(f.end(), s.a_Info.begin(), s.a_Info.end());
      *pp_Frame = Padded(f);
      if (!vl_Repeat) k.v_Vs = (k.v_Vs + 1) & 7;
      k.v_Sent = true;
      k.v_Since = 0;
      // The I frame acknowledges what an RR would.
      k.a_Resp.erase(std::remove_if(k.a_Resp.begin(), k.a_Resp.end(), [](const std::vector<u8>& x) { return (x[1] & 0x0F) == 1; }),
                     k.a_Resp.end());
      return true;
    }
  }
  if (!k.a_Resp.empty()) {
    *pp_Frame = k.a_Resp.front();
    k.a_Resp.pop_front();
    return true;
  }
  if (k.v_DiscDue && k.v_Since >= REPEAT_BLOCKS) {
    k.v_Since = 0;
    *pp_Frame = Frame(vl_Sapi, true, U_DISC | PF);
    return true;
  }
  return false;
}

// SI5 and SI6 from the cell's SI2 and SI3 where the test gave none.
std::vector<u8> Si5(const t_air_Cell& c, const t_air_Net& s) {
  if (!s.a_Si5.empty()) return s.a_Si5;
  std::vector<u8> m = {0x06, 0x1D};
  std::vector<u8> ba(16, 0);
  for (const auto& b : c.a_Bcch)
    if (b.size() >= 19 && b[1] == 0x06 && b[2] == 0x1A) {
      ba.assign(b.begin() + 3, b.begin() + 19);
      break;
    }
  m.insert(m.end(), ba.begin(), ba.end());
  return m;
}

std::vector<u8> Si6(const t_air_Cell& c, const t_air_Net& s) {
  if (!s.a_Si6.empty()) return s.a_Si6;
  std::vector<u8> m = {0x06, 0x1E};
  for (const auto& b : c.a_Bcch)
    if (b.size() >= 14 && b[1] == 0x06 && b[2] == 0x1B) {
      m.insert(m.end(), b.begin() + 3, b.begin() + 10);  // cell identity, LAI
      m.push_back(b[13]);                               // cell options
      m.push_back(0xFF);                                // NCC permitted
      return m;
    }
  const u8 rest[9] = {0, 0, 0, 0xF1, 0x10, 0, 0, 0, 0xFF};
  m.insert(m.end(), rest, rest + 9);
  return m;
}

// The block channel k of cell vp_Cell sends at this position; false: none.
bool Decide(u16 vp_Cell, t_NetCell& n, t_Chan& ch, const t_Pos& p, u8* pp_Block) {
  for (u8 i = p.v_Sacch ? 0 : 1; i < (p.v_Sacch ? 1 : 3); ++i)
    if (ch.a_CacheFn[i] == p.v_BlockFn) {
      std::memcpy(pp_Block, ch.a_Cache[i], AIR_BLOCK);
      return ch.a_CacheSent[i];
    }
  u8 w = 0;
  if (!p.v_Sacch) {
    w = ch.v_CacheNext;
    ch.v_CacheNext = static_cast<u8>(3 - w);
  }
  ch.a_CacheFn[w] = p.v_BlockFn;
  std::vector<u8> f;
  bool vl_Log = true;
  bool vl_Send = true;
  auto raw = std::find_if(n.a_Raw.begin(), n.a_Raw.end(), [&](const auto& r) { return r.first == p.v_BlockFn; });
  if (raw != n.a_Raw.end()) {
    f = Padded(raw->second);
    n.a_Raw.erase(raw);
  } else if (!p.v_Sacch && ch.v_PhysInfo) {
    f = Padded({Addr(0, true), U_UI, 3 << 2 | 1, 0x06, PHYSICAL_INFORMATION, ch.d.v_Ta});
    ++n.v_PhysInfoSent;
  } else if (p.v_Sacch) {
    const t_air_Cell& c = *hostair_Cell(vp_Cell);
    const u32 vl_Period = Traffic(ch.d) ? 104 : 102;
    const std::vector<u8> si = (p.v_BlockFn / vl_Period) % 2 ? Si6(c, n.s_Set) : Si5(c, n.s_Set);
    f = {ch.d.v_Power, ch.d.v_Ta, 0x03, 0x03, static_cast<u8>(std::min<size_t>(si.size(), 18) << 2 | 1)};
    f.insert(f.end(), si.begin(), si.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(si.size(), 18)));
    f = Padded(f);
    vl_Log = false;
  } else {
    bool vl_Found = false;
    for (u8 i = 0; i < SAPIS && !vl_Found; ++i) {
      ch.a_Link[i].v_Since = static_cast<u8>(std::min(ch.a_Link[i].v_Since + 1, 255));
      if (n.s_Set.v_Peer) vl_Found = NextFrame(ch.a_Link[i], i, &f);
    }
    if (!vl_Found) {
      vl_Log = false;
      if (Traffic(ch.d)) {
        vl_Send = false;  // traffic: no FACCH
        f.assign(AIR_BLOCK, 0);
      } else {
        f = Padded({0x03, 0x03, 0x01});
      }
    }
  }
  std::memcpy(ch.a_Cache[w], f.data(), AIR_BLOCK);
  ch.a_CacheSent[w] = vl_Send;
  std::memcpy(pp_Block, f.data(), AIR_BLOCK);
  if (vl_Log) {
    t_air_NetDown d{p.v_BlockFn, p.v_Sub, {}};
    std::memcpy(d.a_Block, f.data(), AIR_BLOCK);
    n.a_Down.push_back(d);
  }
  return vl_Send;
}

// The channel the test's messages go on: the one last established.
t_Chan* Main(t_NetCell& n) { return n.a_Chans.empty() ? nullptr : &n.a_Chans.back(); }

void Activate(t_NetCell& n, const t_air_Chan& c) {
  for (const t_Chan& x : n.a_Chans)
    if (x.d == c) {
      t_Chan keep = x;
      n.a_Chans.assign(1, keep);
      return;
    }
  n.a_Chans.assign(1, t_Chan{});
  n.a_Chans[0].d = c;
}

}  // namespace

void hostair_NetReset() {
  g_Net.clear();
  g_Heard.clear();
  hostair_MscReset();
}

t_air_Net* hostair_Net(u16 vp_Cell) {
  t_NetCell* n = Net(vp_Cell);
  return n ? &n->s_Set : nullptr;
}

void hostair_RequestReference(u32 fn, u8* o) {
  const u32 t1 = (fn / 1326) % 32, t3 = fn % 51, t2 = fn % 26;
  o[0] = static_cast<u8>(t1 << 3 | t3 >> 3);
  o[1] = static_cast<u8>((t3 & 7) << 5 | t2);
}

std::vector<u8> hostair_ImmediateAssignment(const t_air_Chan& c, u16 vp_Carrier, u8 vp_Ra, u32 vp_Fn) {
  u8 vl_Type = 0x01;  // TCH/F
  if (c.v_Type == AIR_CH_TCHH) vl_Type = static_cast<u8>(0x02 | (c.v_Sub & 1));
  if (c.v_Type == AIR_CH_SDCCH4) vl_Type = static_cast<u8>(0x04 | (c.v_Sub & 3));
  if (c.v_Type == AIR_CH_SDCCH8) vl_Type = static_cast<u8>(0x08 | (c.v_Sub & 7));
  const u16 arfcn = vp_Carrier & 0x3FF;
  u8 ref[2];
  hostair_RequestReference(vp_Fn, ref);
  return Padded({0x2D, 0x06, 0x3F, 0x03, static_cast<u8>(vl_Type << 3 | (c.v_Tn & 7)),
                 static_cast<u8>((c.v_Tsc & 7) << 5 | arfcn >> 8), static_cast<u8>(arfcn), vp_Ra, ref[0], ref[1],
                 c.v_Ta, 0x00});
}

std::vector<u8> hostair_PacketUplinkAssignment(const t_air_PacketAssign& a, u16 vp_Carrier, u8 vp_Ra, u32 vp_Fn) {
  const u16 arfcn = vp_Carrier & 0x3FF;
  u8 ref[2];
  hostair_RequestReference(vp_Fn, ref);
  std::vector<u8> v = {0x2D, 0x06, 0x3F, 0x10, static_cast<u8>(0x08 | (a.v_Tn & 7)),
                       static_cast<u8>((a.v_Tsc & 7) << 5 | arfcn >> 8), static_cast<u8>(arfcn), vp_Ra, ref[0], ref[1],
                       static_cast<u8>(a.v_Ta & 0x3F), 0x00};
  // Rest octets, bit by bit from the high bit; L bits where the padding
  // 0x2B has them.
  const size_t vl_Rest = v.size();
  v.resize(AIR_BLOCK, 0x2B);
  u32 at = 0;
  auto put = [&](u32 vp_Value, u32 vp_Bits) {
    for (u32 i = vp_Bits; i-- > 0;) {
      u8& o = v[vl_Rest + at / 8];
      const u8 m = static_cast<u8>(0x80 >> (at % 8));
      o = static_cast<u8>((vp_Value >> i) & 1 ? o | m : o & ~m);
      ++at;
    }
  };
  put(0b1100, 4);        // H H 0 0: Packet Uplink Assignment
  put(1, 1);             // normal allocation
  put(a.v_Tfi & 31, 5);
  put(a.v_Poll ? 1 : 0, 1);
  put(0, 1);             // dynamic allocation
  put(a.v_Usf & 7, 3);
  put(0, 1);             // USF granularity: one block
  put(0, 1);             // no P0
  put(a.v_Ccc & 3, 2);
  put(1, 1);             // TLLI blocks in the commanded coding
  put(0, 1);             // no alpha
  put(0, 5);             // GAMMA
  put(0, 1);             // no timing advance index
  put(0, 1);             // no starting time
  return v;
}

bool hostair_RachFrame(const t_air_Cell& c, u32 fn) {
  if (!c.v_Combined) return true;
  const u32 t3 = fn % 51;
  return t3 == 4 || t3 == 5 || (t3 >= 14 && t3 <= 36) || t3 == 45 || t3 == 46;
}

void hostair_NetAssign(u16 vp_Cell, u8 vp_Ra, u32 vp_Fn) {
  t_NetCell* n = Net(vp_Cell);
  t_air_Cell* c = hostair_Cell(vp_Cell);
  if (!n || !c) return;
  const s64 vl_Now = hostair_CellQb(*c, static_cast<s64>(hostcpu_Now() * 13 / 12000));  // 5000 qb a 60/13 ms frame
  const u32 vl_NowFn = static_cast<u32>(((vl_Now / AIR_QB_FRAME + c->v_FnOffset) % AIR_HYPERFRAME + AIR_HYPERFRAME) % AIR_HYPERFRAME);
  // The first CCCH block that starts after the burst's frame and now.
  const u32 vl_From = std::max(vp_Fn, vl_NowFn) + n->s_Set.v_IaDelay;
  for (u32 f = vl_From; f < vl_From + 2 * 51; ++f) {
    const u32 fn = f % AIR_HYPERFRAME;
    const t_air_Slot s = hostair_Ts0(*c, fn);
    if (s.v_Kind != AIR_NORMAL || s.v_Sub != AIR_SUB_CCCH || s.v_Burst != 0) continue;
    if (std::any_of(c->a_Ccch.begin(), c->a_Ccch.end(), [fn](const auto& p) { return p.first == fn; })) continue;
    if ((vp_Ra & 0xF0) == 0x70) {
      hostair_Page(vp_Cell, fn, hostair_PacketUplinkAssignment(n->s_Set.s_Packet, c->v_Carrier, vp_Ra, vp_Fn));
      return;
    }
    hostair_Page(vp_Cell, fn, hostair_ImmediateAssignment(n->s_Set.s_Assign, c->v_Carrier, vp_Ra, vp_Fn));
    Activate(*n, n->s_Set.s_Assign);
    return;
  }
}

std::vector<t_air_Chan> hostair_NetChannels(u16 vp_Cell) {
  std::vector<t_air_Chan> v;
  if (t_NetCell* n = Net(vp_Cell))
    for (const t_Chan& c : n->a_Chans) v.push_back(c.d);
  return v;
}

void hostair_NetAddChannel(u16 vp_Cell, const t_air_Chan& rp_Chan) {
  t_NetCell* n = Net(vp_Cell);
  if (!n) return;
  // The new channel goes first: messages stay on the old one until the handset arrives.
  n->a_Chans.insert(n->a_Chans.begin(), t_Chan{});
  n->a_Chans.front().d = rp_Chan;
}

void hostair_NetHandover(u16 vp_Cell, const t_air_Chan& rp_Chan, u8 vp_Ref) {
  t_NetCell* n = Net(vp_Cell);
  if (!n) return;
  n->a_Chans.insert(n->a_Chans.begin(), t_Chan{});
  n->a_Chans.front().d = rp_Chan;
  n->a_Chans.front().v_HoRef = vp_Ref;
}

u32 hostair_NetPhysicalInfoSent(u16 vp_Cell) {
  t_NetCell* n = Net(vp_Cell);
  return n ? n->v_PhysInfoSent : 0;
}

void hostair_NetDrop(u16 vp_Cell) {
  if (t_NetCell* n = Net(vp_Cell)) n->a_Chans.clear();
}

void hostair_NetSend(u16 vp_Cell, u8 vp_Sapi, const std::vector<u8>& l3) {
  t_NetCell* n = Net(vp_Cell);
  t_Chan* ch = n ? Main(*n) : nullptr;
  if (!ch) return;
  t_Link& k = ch->a_Link[vp_Sapi == 0 ? 0 : 1];
  for (size_t at = 0; at < l3.size() || at == 0; at += N201) {
    const size_t e = std::min(l3.size(), at + N201);
    k.a_Out.push_back({std::vector<u8>(l3.begin() + static_cast<std::ptrdiff_t>(at), l3.begin() + static_cast<std::ptrdiff_t>(e)), e < l3.size()});
    if (e >= l3.size()) break;
  }
}

void hostair_NetDisconnect(u16 vp_Cell) {
  t_NetCell* n = Net(vp_Cell);
  t_Chan* ch = n ? Main(*n) : nullptr;
  if (!ch) return;
  ch->a_Link[0].v_DiscDue = true;
  ch->a_Link[0].v_Since = REPEAT_BLOCKS;  // at the next block
}

void hostair_NetRaw(u16 vp_Cell, u32 vp_Fn, const std::vector<u8>& b) {
  if (t_NetCell* n = Net(vp_Cell)) n->a_Raw.push_back({vp_Fn % AIR_HYPERFRAME, b});
}

bool hostair_NetEstablished(u16 vp_Cell, u8 vp_Sapi) {
  t_NetCell* n = Net(vp_Cell);
  const t_Chan* ch = n ? Main(*n) : nullptr;
  return ch && ch->a_Link[vp_Sapi == 0 ? 0 : 1].v_Est;
}

const std::vector<t_air_Heard>& hostair_NetUplink() { return g_Heard; }

const std::vector<t_air_NetMsg>& hostair_NetReceived(u16 vp_Cell) {
  static const std::vector<t_air_NetMsg> kNone;
  t_NetCell* n = Net(vp_Cell);
  return n ? n->a_Received : kNone;
}

const std::vector<t_air_NetDown>& hostair_NetDownlink(u16 vp_Cell) {
  static const std::vector<t_air_NetDown> kNone;
  t_NetCell* n = Net(vp_Cell);
  return n ? n->a_Down : kNone;
}

bool hostair_NetBlock(u16 vp_Cell, u32 fn, u8 tn, t_air_Slot* s, u8* pp_Block, bool* pp_Error) {
  t_NetCell* n = Net(vp_Cell);
  if (!n) return false;
  for (t_Chan& ch : n->a_Chans) {
    t_Pos p;
    if (!Where(ch.d, fn, tn, false, &p)) continue;
    *s = {AIR_NORMAL, p.v_Sub, p.v_Burst, p.v_BlockFn, p.v_SubSlot};
    *pp_Error = p.v_Sacch && n->s_Set.v_SacchBad;
    return Decide(vp_Cell, *n, ch, p, pp_Block);
  }
  return false;
}

void hostair_NetTransmit(u16 vp_Cell, s64 vp_CellQb, const t_air_Tx& tx) {
  t_NetCell* n = Net(vp_Cell);
  const t_air_Cell* c = hostair_Cell(vp_Cell);
  if (!n || !c) return;
  // The uplink timeslot: three after the downlink's, less the timing advance.
  auto At = [&](u8 vp_Ta, u32* pp_Fn) {
    const s64 q = vp_CellQb + 4 * s64{vp_Ta} - UP_DELAY_QB + AIR_QB_SLOT / 2;
    const s64 vl_Slot = q >= 0 ? q / AIR_QB_SLOT : -((-q + AIR_QB_SLOT - 1) / AIR_QB_SLOT);
    const s64 vl_Frame = vl_Slot >= 0 ? vl_Slot / 8 : -((-vl_Slot + 7) / 8);
    *pp_Fn = static_cast<u32>(((vl_Frame + c->v_FnOffset) % AIR_HYPERFRAME + AIR_HYPERFRAME) % AIR_HYPERFRAME);
    return static_cast<u8>(vl_Slot - vl_Frame * 8);
  };
  t_air_Heard h{vp_Cell, 0, 0, 0, 0, {}};
  h.v_AtNs = hostcpu_Now();
  if (tx.v_Access) {
    h.v_Tn = At(0, &h.v_Fn);
    h.v_Sub = AIR_SUB_RACH;
    h.v_Ra = tx.v_Length >= 2 ? tx.a_Data[1] : 0;
    g_Heard.push_back(h);
    for (t_Chan& ch : n->a_Chans) {
      t_Pos p;
      if (ch.v_HoRef < 0 || !Where(ch.d, h.v_Fn, h.v_Tn, true, &p)) continue;
      if (h.v_Ra == ch.v_HoRef && n->s_Set.v_AnswerHandover) ch.v_PhysInfo = true;
      return;
    }
    if (h.v_Tn == 0 && n->s_Set.v_AnswerRach && hostair_RachFrame(*c, h.v_Fn)) hostair_NetAssign(vp_Cell, h.v_Ra, h.v_Fn);
    return;
  }
  if (tx.v_Length < AIR_BLOCK) return;
  for (size_t i = 0; i < n->a_Chans.size(); ++i) {
    u32 fn;
    const u8 tn = At(n->a_Chans[i].d.v_Ta, &fn);
    t_Pos p;
    if (!Where(n->a_Chans[i].d, fn, tn, true, &p)) continue;
    // A block counts at its last burst, FACCH/H at its first.
    if (p.v_Burst != (p.v_Sub == AIR_SUB_FACCH_H ? 0 : 3)) return;
    h.v_Fn = p.v_BlockFn;
    h.v_Tn = tn;
    h.v_Sub = p.v_Sub;
    h.v_SubSlot = p.v_SubSlot;
    std::memcpy(h.a_Block, tx.a_Data, AIR_BLOCK);
    g_Heard.push_back(h);
    if (p.v_Sacch) {
      Peer(*n, i, true, tx.a_Data + 2, AIR_BLOCK - 2);
      return;
    }
    const size_t vl_Before = n->a_Received.size();
    Peer(*n, i, false, tx.a_Data, AIR_BLOCK);
    // The cell's network takes what came whole on SAPI 0 (Peer records on
    // SAPI 0 and 3 only; n may move as the network answers).
    for (size_t k = vl_Before; k < g_Net[vp_Cell].a_Received.size(); ++k) {
      const t_air_NetMsg m = g_Net[vp_Cell].a_Received[k];
      if (m.v_Sapi == 0) hostair_MscTake(vp_Cell, m.a_L3);
    }
    return;
  }
  // A PDCH block (PDTCH, or PACCH with a control block's payload type),
  // kept at its last burst.
  u32 fn;
  const u8 tn = At(0, &fn);
  t_air_UlChannel ul;
  if (tn != 0 && (c->v_PdchTs & (1u << tn)) && hostair_UplinkChannel(AIR_TS_PDCH, fn, tn, false, &ul)) {
    if (tx.v_Burst != 3 || ul.v_Burst != 3 || tx.v_Length > AIR_PDCH_BLOCK) return;
    h.v_Fn = ul.v_BlockFn;
    h.v_Tn = tn;
    h.v_Sub = (tx.a_Data[0] >> 6) == 1 ? AIR_SUB_PACCH : AIR_SUB_PDCH;
    h.v_Length = tx.v_Length;
    std::memcpy(h.a_Block, tx.a_Data, tx.v_Length);
    g_Heard.push_back(h);
    return;
  }
  // Not on a channel the cell serves: kept at the last burst, without a type.
  if (tx.v_Burst == 3) {
    h.v_Tn = At(0, &h.v_Fn);
    std::memcpy(h.a_Block, tx.a_Data, AIR_BLOCK);
    g_Heard.push_back(h);
  }
}
