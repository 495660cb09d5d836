// The RLC downlink's control blocks: segments on PACCH and PCCCH with any
// optional header octets and any message against filters set by the input.
//
// Input: a filter type byte (0 to 6), paging byte, downlink and uplink TFI,
// TQI word, request reference (RAI and frame words), a control
// acknowledgement byte, a DRX mode byte and a state byte (odd: a TBF runs);
// then blocks: a channel byte (odd: PCCCH), a full-PCCCH byte, a frame
// word and 23 octets from the MAC header on.
#include "rldfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 6000) return 0;
  rldfuzz::Start();
  fuzzkit::Input in(data, size);
  const u8 type = in.Byte() % 7, paging = in.Byte(), dw = in.Byte() & 31, up = in.Byte() & 31;
  const u16 tqi = in.Word(), rai = in.Word(), fn = in.Word();
  const u8 ack = in.Byte(), drx = in.Byte() & 1, state = in.Byte();
  rldfuzz::Config(0xC7654321, 0xE0002222, 0, drx);
  rldfuzz::Config(0xC1234567, 0xE0001111, ack, drx);
  rldfuzz::Filter(type, paging, dw, up, tqi, rai, fn);
  if (state & 1) rldfuzz::Establish(0xC1234567, 0, 0, dw);
  for (int k = 0; k < 64 && in.Left() > 0; ++k) {
    const u8 channel = in.Byte(), full = in.Byte();
    const u16 bfn = in.Word();
    const std::vector<u8> d = in.Bytes(23);
    t_l1s_Msg m{};
    const t_exec_time t{static_cast<u16>(bfn % L1_FN_MOD), 0};
    if (channel & 1) {
      m.pack_rx_PCCCH_ind.exec_time = t;
      m.pack_rx_PCCCH_ind.pdu_down = {0, full, rldfuzz::Block(0, d)};
      rldfuzz::SendL1(MP_pack_rx_PCCCH_ind, m, sizeof(t_l1s_Header) + sizeof(t_pack_rx_PCCCH_ind));
    } else {
      t_pdu_received& r = m.pack_rx_PDCH_ind.pdu_received;
      r.length = 1;
      r.pdu_down_array[0].exec_time = t;
      r.pdu_down_array[0].pdu_down = {0, full, rldfuzz::Block(0, d)};
      rldfuzz::SendL1(MP_pack_rx_PDCH_ind, m, sizeof(t_l1s_Header) + sizeof(t_pack_rx_PDCH_ind));
    }
    if (channel & 2) rldfuzz::Ticks(120);  // let T3200s run out
  }
  rldfuzz::Finish();
  return 0;
}
