// What the virtual cell heard of the RLC uplink: data blocks read back
// (CV, BSN, TLLI, the frame's octets), the granted periods, the cell's
// Packet Uplink Ack/Nack, LLM's frame checked whole with its FCS.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "hostair.h"
#include "hostcellnet.h"
#include "hostdsp.h"
#include "llc.h"
#include "llcframe.h"
#include "rlccells.h"

namespace rluair {

using rlccells::Bytes;
using rlccells::Csn;

// An uplink data block as the cell heard it.
struct Up {
  u32 fn;
  u8 tn, length, cv, bsn;
  bool tlli;
  Bytes payload;  // the LLC octets after the length indicators and TLLI
};
inline std::vector<Up> DataBlocks() {
  std::vector<Up> v;
  for (const t_air_Heard& h : hostair_NetUplink()) {
    if (h.v_Sub != AIR_SUB_PDCH) continue;
    Up u{h.v_Fn, h.v_Tn, h.v_Length, static_cast<u8>(h.a_Block[0] >> 2 & 15), static_cast<u8>(h.a_Block[2] >> 1),
         (h.a_Block[1] & 1) != 0, {}};
    // CS-1 fills its 23 octets; the others end in an octet of spare bits.
    const u8 vl_Data = static_cast<u8>(h.v_Length == 23 ? 23 : h.v_Length - 1);
    u32 i = 3;
    bool e = h.a_Block[2] & 1;
    std::vector<u8> lis;
    while (!e && i < vl_Data) {
      lis.push_back(static_cast<u8>(h.a_Block[i] >> 2));
      e = h.a_Block[i++] & 1;
    }
    if (u.tlli) i += 4;
    // The frame's octets: up to the first LI's end, else the block's data.
    const u32 vl_End = lis.empty() ? vl_Data : std::min<u32>(vl_Data, i + lis[0]);
    u.payload.assign(h.a_Block + i, h.a_Block + vl_End);
    v.push_back(u);
  }
  return v;
}

// Whether the period at cell frame fn on timeslot tn is granted: the block before it carries the USF.
inline bool Granted(const t_air_Cell& c, u8 tn, u32 fn, u8 usf = 2) {
  const t_air_Slot s = hostair_Pdch(c, tn, fn - 1 - (fn % 13 == 0 ? 1 : 0));
  return hostair_PdchUsf(c, s.v_BlockFn) == usf;
}

// A Packet Uplink Ack/Nack for TFI tfi (9): coding scheme 1..4, final bit, SSN,
// bitmap (bit i: BSN ssn - 1 - i received), the contention TLLI.
inline Bytes AckNack(u8 cs, bool final, u8 ssn, u64 bitmap, u32 tlli, u8 tfi = 9) {
  Csn w;
  w.Put(9, 6).Put(0, 2).Put(0, 2).Put(tfi, 5).Put(0, 1).Put(cs - 1, 2).Put(final, 1).Put(ssn, 7);
  w.Put(bitmap >> 32, 32).Put(bitmap & 0xFFFFFFFF, 32);
  w.Put(1, 1).Put(tlli, 32);
  w.Put(0, 1).Put(0, 1).Put(0, 1).Put(0, 1);  // timing advance, power control, extension, fixed allocation
  return w.b;
}

// The LLC frame LLM builds for the layer-3 octets: UI on SAPI 1 with its FCS.
inline void ExpectFrame(const Bytes& frame, const Bytes& l3) {
  ASSERT_EQ(frame.size(), l3.size() + 6);
  EXPECT_EQ(frame[0], 0x01) << "SAPI 1, from the mobile";
  EXPECT_EQ(Bytes(frame.begin() + 3, frame.end() - 3), l3);
  // The FCS covers the frame, or without protected mode (PM 0) the header
  // and the first four octets of information.
  const u32 vl_Span = frame[2] & 1 ? static_cast<u32>(frame.size() - 3) : 7;
  const u32 c = hostdsp_Fcs(frame.data(), vl_Span);
  EXPECT_EQ(Bytes(frame.end() - 3, frame.end()),
            (Bytes{static_cast<u8>(c), static_cast<u8>(c >> 8), static_cast<u8>(c >> 16)}));
}

// The frame's blocks by BSN, first transmissions.
inline std::map<u8, Up> ByBsn(const std::vector<Up>& v) {
  std::map<u8, Up> m;
  for (const Up& u : v) m.emplace(u.bsn, u);
  return m;
}

// GMM's frame: an LLM_UNITDATA_REQ on SAPI 1, unciphered, protected (on
// the firmware's processor).
inline void GmmUnitData(const Bytes& l3) {
  auto* f = static_cast<u8*>(RtkGetMemory(static_cast<u16>(15 + l3.size() + 3)));
  std::memset(f, 0, 15 + l3.size() + 3);
  f[LLC_HEAD_OFFSET] = 15;
  f[LLC_HEAD_PD] = 8;
  f[LLC_HEAD_MT] = l3.size() > 1 ? l3[1] : 0;
  std::memcpy(f + 15, l3.data(), l3.size());
  t_llm_UnitDataReq r{};
  r.p_FramePtr = f;
  r.v_L3PDULgth = static_cast<u16>(l3.size());
  r.v_SAPI = 1;
  r.v_PeakThPut = 8;
  r.v_Ciphering = 1;
  r.v_ProtectedMode = 1;
  const u16 n = static_cast<u16>(sizeof(t_MsgHeader) + offsetof(t_llm_UnitDataReq, v_FrameTrace));
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(n));
  m->v_Length = n;
  std::memcpy(m + 1, &r, offsetof(t_llm_UnitDataReq, v_FrameTrace));
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_GMM), rtk_MakeIdentity(0, PROCESS_LLM), LLM_UNITDATA_REQ, m);
}

}  // namespace rluair
