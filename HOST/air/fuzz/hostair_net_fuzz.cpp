// The cells' network side: any blocks and access bursts from the handset on
// an assigned SDCCH/4, its SACCH, a TCH/F awaiting a handover access and a
// TCH/H sub-channel beside it, and what the cell then sends.
#include <cstring>

#include "fuzzkit.h"
#include "hostcellnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hostair_ResetCells();
  hostair_AddCell(hostair_DefaultCell());
  hostair_NetAssign(0, 0x0A, 4);
  hostair_NetHandover(0, {AIR_CH_TCHF, 0, 2, 7, 0, 7}, 0x42);
  hostair_NetAddChannel(0, {AIR_CH_TCHH, 1, 3, 7, 0, 7});
  hostair_NetSend(0, 0, std::vector<u8>(30, 0x05));
  size_t vl_Sent = 0;
  u32 fn = 51;
  // Each record: a selector, then 23 octets.
  for (size_t at = 0; at + 1 + AIR_BLOCK <= size; at += 1 + AIR_BLOCK, fn += 51) {
    const u8 s = data[at];
    t_air_Tx t{};
    t.v_Carrier = 871;
    t.v_Access = s & 0x80;
    t.v_Length = t.v_Access ? 2 : AIR_BLOCK;
    std::memcpy(t.a_Data, data + at + 1, AIR_BLOCK);
    vl_Sent += AIR_BLOCK;
    // SDCCH sub 0 (t3 37), its SACCH (t3 6), the TCH/F's FACCH (TN 2) or
    // the FACCH/H of TCH/H sub-channel 1 (TN 3, every second frame).
    const u8 k = s & 3;
    const u32 vl_First = k == 0 ? fn + 37 : k == 1 ? fn + 6 : fn + 26 - fn % 26 + (k == 3 ? 1 : 0);
    const u8 tn = k == 2 ? 2 : k == 3 ? 3 : 0;
    for (u8 b = 0; b < 4; ++b) {
      t.v_Burst = k == 3 ? b & 1 : b;
      t.v_StartQb = s64{vl_First + (k == 3 ? 2u * b : b)} * AIR_QB_FRAME + (tn + 3) * AIR_QB_SLOT;
      hostair_Cells()->Transmit(t);
    }
    for (u32 f = fn + 51; f < fn + 102; ++f) {
      hostair_Cells()->Receive(871, s64{f} * AIR_QB_FRAME);
      hostair_Cells()->Receive(871, s64{f} * AIR_QB_FRAME + 2 * AIR_QB_SLOT);
      hostair_Cells()->Receive(871, s64{f} * AIR_QB_FRAME + 3 * AIR_QB_SLOT);
    }
  }
  size_t vl_Taken = 0;
  for (const t_air_NetMsg& m : hostair_NetReceived(0)) {
    FUZZ_CHECK(m.a_L3.size() <= 251, "a message longer than 251 octets taken");
    vl_Taken += m.a_L3.size();
  }
  FUZZ_CHECK(vl_Taken <= vl_Sent, "more taken than sent");
  FUZZ_CHECK(hostair_NetChannels(0).size() <= 3, "channels multiplied");
  return 0;
}
