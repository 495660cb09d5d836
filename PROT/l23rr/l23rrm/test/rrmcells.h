// A scripted layer 1 that answers RR from a table of cells: each has a
// carrier, a level, a BSIC and its system information; every other
// measured carrier is noise without a BCCH. Power campaigns, BCCH readings,
// idle requests and measurement contexts are answered as layer 1 would, at
// once. The caller delivers the answers to RR.
//
//   rrmcells::ScriptedL1 l1;
//   l1.cells = {{871, 40, 63, 1, 0x1B39, {871, 875}}};
//   for (const rrmcells::Answer& a : l1.Answers(PH_POWER_REQ, body)) Send(a.op, a.body);
#pragma once

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "rrm0int.h"
#include "rrmbytes.h"

namespace rrmcells {

using Bytes = std::vector<u8>;

using rrmbytes::Be16;
using rrmbytes::Ph16;
using rrmbytes::Ph16At;
using rrmbytes::Ph32;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct VCell {
  u16 arfcn;
  u8 level, bsic, lac;
  u16 cell_id;
  std::vector<u16> neighbours;
  bool off = false;
  u8 mnc = 0x10;
  bool barred = false, cbq = false;
  bool bad = false;   // every block arrives damaged
  bool mute = false;  // synchronises, then sends nothing
  u8 si4_lac = 0;     // SI4's LAC when not 0, else the cell's
  bool reest = false;  // call re-establishment allowed (RE bit 0)
};

// A variable bit map neighbour description of 16 octets.
inline Bytes Ncd(std::vector<u16> list) {
  Bytes o(16, 0);
  if (list.empty()) return o;
  std::sort(list.begin(), list.end());
  const u16 orig = list[0];
  o[0] = static_cast<u8>(0x8E | (orig >> 9 & 1));
  o[1] = static_cast<u8>(orig >> 1);
  o[2] = static_cast<u8>((orig & 1) << 7);
  for (size_t i = 1; i < list.size(); ++i) {
    const u16 k = static_cast<u16>(list[i] - orig);
    o[2 + k / 8] = static_cast<u8>(o[2 + k / 8] | 0x80 >> (k % 8));
  }
  return o;
}

inline u8 Rach(const VCell& c) {
  return static_cast<u8>(0xE4 | (c.barred ? 0x02 : 0) | (c.reest ? 0 : 0x01));
}
inline Bytes Si1(const VCell& c) { return Cat({{0x55, 0x06, 0x19}, Bytes(16, 0), {Rach(c), 0x04, 0x00, 0x2B}}); }
inline Bytes Si2(const VCell& c) { return Cat({{0x59, 0x06, 0x1A}, Ncd(c.neighbours), {0xFF, Rach(c), 0x04, 0x00}}); }
inline Bytes Lai(const VCell& c) { return {0x00, 0xF1, c.mnc, 0x00, c.lac}; }
// CELL_BAR_QUALIFY comes with the optional selection parameters.
inline Bytes Si3(const VCell& c) {
  const Bytes rest = c.cbq ? Bytes{0xC0, 0x00, 0x2B, 0x2B} : Bytes{0x2B, 0x2B, 0x2B, 0x2B};
  return Cat({{0x49, 0x06, 0x1B}, Be16(c.cell_id), Lai(c), {0xC9, 0x03, 0x05, 0x27, 0x47, 0x40, Rach(c), 0x04, 0x00},
              rest});
}
inline Bytes Si4(const VCell& c) {
  const Bytes rest = c.cbq ? Cat({{0xC0, 0x00}, Bytes(8, 0x2B)}) : Bytes(10, 0x2B);
  const Bytes lai = {0x00, 0xF1, c.mnc, 0x00, c.si4_lac != 0 ? c.si4_lac : c.lac};
  return Cat({{0x31, 0x06, 0x1C}, lai, {0x47, 0x40, Rach(c), 0x04, 0x00}, rest});
}

// MM's activation for 001/01, GSM only.
inline Bytes ActReq() {
  T_rr_act_req r{};
  r.sel_plmn = {{0x00, 0xF1}, 0x10};
  r.ms_mode = 1;
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p, p + sizeof r);
}

struct Answer {
  t_OperationType op;
  Bytes body;
};

struct ScriptedL1 {
  VCell* Find(u16 arfcn) {
    for (VCell& c : cells)
      if (c.arfcn == arfcn && !c.off) return &c;
    return nullptr;
  }

  // Layer 1's answers to one of RR's requests, in order.
  std::vector<Answer> Answers(t_OperationType op, const Bytes& body) {
    std::vector<Answer> out;
    const u16 a = body.size() >= 2 ? Ph16At(body.data()) : 0;
    switch (op) {
      case PH_POWER_REQ: out.push_back({PH_POWER_IND, PowerInd()}); break;
      case PH_IS_BCCH_REQ:
        if (VCell* c = Find(a)) {
          Bsic(out, *c);
          Bcch(out, *c, true);
        } else {
          out.push_back({PH_SYNC_ERROR_IND, Cat({Ph16(a), {0, 0}})});
        }
        break;
      case PH_IDLE_REQ:
        idle = a;
        // A reselection's reading of the candidate's system information.
        if (body.size() > 7 && body[7] == 1) {
          if (VCell* c = Find(a)) Bcch(out, *c, true);
        }
        break;
      case PH_MULTI_CTX_REQ: {
        const u8 n = body.empty() ? 0 : body[0];
        const size_t vl_First = offsetof(Ph_MultiCtxReq_t, CtxInfo);
        for (u8 i = 0; i < n && vl_First + 4u * i + 2 <= body.size(); ++i) {
          VCell* c = Find(Ph16At(body.data() + vl_First + 4 * i));
          if (c == nullptr || c->arfcn == idle || read.count(c->arfcn)) continue;
          read.insert(c->arfcn);
          Bsic(out, *c);
          Bcch(out, *c, false);
        }
        break;
      }
      default: break;
    }
    return out;
  }

  Bytes PowerInd() const {
    Bytes b;
    for (const VCell& c : cells)
      if (!c.off) b = Cat({b, Ph16(c.arfcn), {c.level, 0}});
    for (auto [a, l] : noise) b = Cat({b, Ph16(a), {l, 0}});
    return Cat({b, Ph16(0xFFFF), {0, 0}});
  }
  static Bytes Ccch(const VCell& c, const Bytes& block) {
    return Cat({{2, 0}, block, {static_cast<u8>(c.bad ? 1 : 0)}, Ph16(c.arfcn)});
  }
  static void Bsic(std::vector<Answer>& out, const VCell& c) {
    out.push_back({PH_BSIC_IND, Cat({Ph16(c.arfcn), {c.bsic, 0}})});
  }
  static void Bcch(std::vector<Answer>& out, const VCell& c, bool si12) {
    if (c.mute) return;
    if (si12) {
      out.push_back({PH_CCCH_IND, Ccch(c, Si1(c))});
      out.push_back({PH_CCCH_IND, Ccch(c, Si2(c))});
    }
    out.push_back({PH_CCCH_IND, Ccch(c, Si3(c))});
    out.push_back({PH_CCCH_IND, Ccch(c, Si4(c))});
  }

  std::vector<VCell> cells;
  std::vector<std::pair<u16, u8>> noise;
  std::set<u16> read;
  u16 idle = 0xFFFF;
};

}  // namespace rrmcells
