// What RR's fuzz targets share: a primitive to RR, kernel ticks, and the
// record writer of their seeds.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "rrm0int.h"
#include "rtkmsgtest.h"

namespace rrmfuzz {

using Bytes = std::vector<u8>;

// Sends op with the body, padded with zeros to at least vp_Size bytes, from
// process vp_From to RR, and runs until idle.
inline void ToRr(u8 vp_From, t_OperationType vp_Op, const Bytes& vp_Body, size_t vp_Size) {
  const size_t n = vp_Body.size() > vp_Size ? vp_Body.size() : vp_Size;
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + n));
  if (m == nullptr) return;
  u8* b = reinterpret_cast<u8*>(m + 1);
  std::memset(b, 0, n);
  std::copy(vp_Body.begin(), vp_Body.end(), b);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_RR), vp_Op, m);
  rtktest_RunUntilIdle();
}

// n kernel ticks, then runs until idle.
inline void Ticks(u32 n) {
  for (u32 i = 0; i < n; ++i) {
    RtkEnterRegion();
    Rtk8_TimerHandler();
    RtkLeaveRegion();
  }
  rtktest_RunUntilIdle();
}

// Appends a seed record: its kind byte, a length byte and the body.
inline void Put(Bytes& s, u8 kind, const Bytes& body) {
  s.push_back(kind);
  s.push_back(static_cast<u8>(body.size()));
  s.insert(s.end(), body.begin(), body.end());
}

}  // namespace rrmfuzz
