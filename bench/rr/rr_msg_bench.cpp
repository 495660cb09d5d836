// RR's examination of the network's dedicated messages, per message type:
// a DL_DATA_IND body as LAPDm delivers it, examined as the established
// states do (element order, checks, final scan).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "rrm0int.h"

namespace {

struct t_Message {
  const char* name;
  std::vector<u8> l3;
};

// TCH/F on timeslot 2, TSC 3, ARFCN 20; hopping on MAIO 1, HSN 5.
#define TCHF 0x0A, 0x60, 0x14
// Bit 0x10 of the second octet, clear in TCHF's 0x60 and set in 0x70, marks hopping, so the bits
// after it carry MAIO and HSN instead of an ARFCN. The entries using this also include
// CELL_CHANNELS.
#define HOPPING 0x0A, 0x70, 0x45
#define CELL_CHANNELS 0x62, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0E

// The unknown type must stay last, since Examine excuses only the final entry from being accepted.
// New messages go before it, and DenseRange picks them up from the array size.
const t_Message ka_Messages[] = {
    {"ASSIGNMENT COMMAND", {0x06, 0x2E, HOPPING, 0x05, CELL_CHANNELS, 0x63, 0x01, 0x72, 0x01, 0x05, 0x7C, 0x4D, 0xA7,
                            0x21, 0x01, 0x02}},
    {"HANDOVER COMMAND", {0x06, 0x2B, 0x0B, 0x1E, TCHF, 0x42, 0x85, 0xD5, 0x63, 0x01, 0x7D, 0x0A}},
    {"FREQUENCY REDEFINITION", {0x06, 0x14, HOPPING, 0x01, 0x03, 0x4D, 0xA7, CELL_CHANNELS}},
    {"CHANNEL MODE MODIFY", {0x06, 0x10, TCHF, 0x41, 0x03, 0x02, 0x20, 0x01}},
    {"PDCH ASSIGNMENT COMMAND", {0x06, 0x23, TCHF, 0x22, 0x01, 0x00}},
    {"RR CELL CHANGE ORDER", {0x06, 0x08, 0x0B, 0x1E, 0x02}},
    {"CIPHERING MODE COMMAND", {0x06, 0x35, 0x11}},
    {"CHANNEL RELEASE", {0x06, 0x0D, 0x00}},
    {"CLASSMARK ENQUIRY", {0x06, 0x13}},
    {"unknown type", {0x06, 0x7F, 0x00}},
};

void Examine(benchmark::State& state) {
  const t_Message& m = ka_Messages[state.range(0)];
  state.SetLabel(m.name);
  alignas(8) u8 buf[sizeof(t_MsgHeader) + 2 + 251] = {};
  auto* msg = reinterpret_cast<T_FsmMsg*>(buf);
  msg->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + 2 + m.l3.size());
  msg->v_OperationType = DL_DATA_IND;
  u8* b = rrm_Body(msg);
  // The body is a zero octet, the length and then the L3 text: CHANNEL RELEASE gives 0, 3, 0x06,
  // 0x0D, 0x00, five octets after the header.
  b[1] = static_cast<u8>(m.l3.size());
  std::memcpy(b + 2, m.l3.data(), m.l3.size());
  p_rrm_InFsmMsgPtr = msg;
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  rrm_SetFlag(RRM_CIPH_CMD_RECEIVED);
  rrm_SetFlag(RRM_VALID_AMR_CONFIG);
  u8 vl_Accepted = 0;
  for (auto _ : state) {
    // Cleared on each pass so that a mode left by the previous examination does not carry over.
    s_rrm_Assign.channel_mode = 0;
    vl_Accepted = rrm56_27DcchMsgCorrect();
    benchmark::DoNotOptimize(vl_Accepted);
    benchmark::DoNotOptimize(v_rrm_RrCause);
  }
  // With ten entries, indices 0 to 8 have to be accepted, judged by the last pass.
  if (!vl_Accepted && state.range(0) + 1 < static_cast<int>(std::size(ka_Messages))) {
    state.SkipWithError("message rejected");
  }
  // The message lives in a local buffer, so the global pointer is cleared before it goes out of
  // scope.
  p_rrm_InFsmMsgPtr = nullptr;
}
BENCHMARK(Examine)->DenseRange(0, static_cast<int>(std::size(ka_Messages)) - 1);

}  // namespace

BENCHMARK_MAIN();
