// The RLC downlink's PDCH blocks: indications of up to four blocks of any
// coding scheme, header and data, in idle, acknowledged and unacknowledged
// transfer and in test mode B, with the network's polls answered and
// confirmed.
//
// Input: a set-up byte (bits 0-1: 0 idle, 1 acknowledged, 2 unacknowledged
// transfer, 3 acknowledged transfer in test mode B with the next four bytes
// as its uplink timeslots, downlink allocation, offset and first uplink
// timeslot; bits 2-4 the T3192 code), then indications: a count byte (its
// low byte is the count layer 1 writes), then per block a CS byte, a
// tfi_bfi byte (below 0xF0 a good block, bits 0-2 its timeslot), a frame
// word and a length byte with that many octets (up to 54) from the MAC
// header on; a count byte with bit 7 set confirms the blocks given to
// layer 1 so far instead.
#include "rldfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 6000) return 0;
  rldfuzz::Start();
  fuzzkit::Input in(data, size);
  const u8 setup = in.Byte();
  rldfuzz::Config(0xC1234567, 0xE0001111, 0, 0);
  rldfuzz::Filter(MAC_FILTER_DW_TFI, 2, 5, 9, 0, 0, 0);
  if ((setup & 3) != 0) rldfuzz::Establish(0xC1234567, (setup & 3) == 2, setup >> 2 & 7, 5);
  if ((setup & 3) == 3) rldfuzz::Inject(RAL_DW_TEST_MODE_IND, in.Bytes(4), PROCESS_MAC);
  for (int k = 0; k < 64 && in.Left() > 0; ++k) {
    const u8 count = in.Byte();
    t_l1s_Msg m{};
    t_pdu_received& r = m.pack_rx_PDCH_ind.pdu_received;
    r.length = count;
    for (u32 i = 0; i < (count & 0xFFu) && i < 4; ++i) {
      const u8 cs = in.Byte();
      const u8 bfi = in.Byte();
      const u16 fn = in.Word();
      const std::vector<u8> d = in.Bytes(std::min<size_t>(in.Byte(), 54));
      r.pdu_down_array[i].exec_time = {static_cast<u16>(fn % L1_FN_MOD), static_cast<u16>(625 * (bfi & 7))};
      r.pdu_down_array[i].pdu_down = {static_cast<u8>(bfi < 0xF0 ? 0 : bfi), 0, rldfuzz::Block(cs, d)};
    }
    rldfuzz::SendL1(MP_pack_rx_PDCH_ind, m, sizeof(t_l1s_Header) + sizeof(t_pack_rx_PDCH_ind));
  }
  rldfuzz::Finish();
  return 0;
}
