// What the whole-handset layer-1 benchmarks share: RR's place taken by a
// process that drops what it gets, primitives sent to layer 1 as RR, and
// the count of layer 1's error reports.
#pragma once

#include <cstring>

#include "harness.h"
#include "hostchip.h"
#include "l1aprim.h"
#include "rtkmsg.h"
#include "rtkproc.h"

namespace l1abench {

constexpr u64 kSecond = 1'000'000'000ull;
constexpr u64 kMinute = 60 * kSecond;

// Sends op with body to layer 1 as process vp_From (RR unless named),
// waking the processor, and runs a millisecond.
template <typename T>
void SendToL1(harness::Handset& h, t_OperationType op, const T& body, u8 vp_From = PROCESS_RR) {
  h.Inject([op, body, vp_From] {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(ph_MsgSize<T>()));
    m->v_Length = ph_MsgSize<T>();
    std::memcpy(m + 1, &body, sizeof body);
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_L1A), op, m);
    hostchip_WakeUp();
  });
  h.RunFor(1'000'000);
}

// Boots, runs a second and takes RR's place; false when the boot failed.
inline bool BootWithoutRr(harness::Handset& h) {
  if (!h.PowerOn()) return false;
  h.RunFor(kSecond);
  h.Inject([] { Rtk06_2ReplaceProcess(PROCESS_RR, PROCESS_MIS); });
  return true;
}

// Error reports of layer 1 (0x13, 0x1B) and the DSP interface (0x19).
inline u32 L1Reports(const harness::Handset& h) {
  u32 n = 0;
  for (u32 i = 0; i < h.GdCount(); ++i) {
    const u8 vl_Owner = static_cast<u8>(h.Gd(i).v_Code >> 24);
    n += vl_Owner == 0x13 || vl_Owner == 0x1B || vl_Owner == 0x19;
  }
  return n;
}

}  // namespace l1abench
