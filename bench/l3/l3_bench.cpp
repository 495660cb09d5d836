// The layer-3 decoder on the downlink messages that CC, SS and MM meet
// most, and MM's builders of its most frequent uplink messages; beside
// them, where installed, the network side's TLV parser on the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mma0int.h"
#include "rtktestcore.h"

#ifdef L3_BENCH_OSMO
extern "C" {
#include <osmocom/gsm/gsm48.h>
#include <osmocom/gsm/tlv.h>
}
#endif

namespace {

struct t_Msg {
  const char* name;
  std::vector<u8> l3;
};

const t_Msg ka_Msgs[] = {
    {"SETUP", {0x03, 0x05, 0x04, 0x03, 0x60, 0x04, 0x81, 0x1E, 0x02, 0xE2, 0x88, 0x34, 0x01, 0x5C, 0x06, 0x01, 0xA1,
               0x21, 0x43, 0x65, 0x87, 0x5E, 0x05, 0x81, 0x21, 0x43, 0x65, 0x87, 0x7E, 0x03, 0x10, 0x01, 0x02}},
    {"CALL PROCEEDING", {0x83, 0x02, 0xD1, 0x04, 0x01, 0xA0, 0x04, 0x01, 0xA2, 0x1E, 0x02, 0xE2, 0x88}},
    {"DISCONNECT", {0x83, 0x25, 0x02, 0xE0, 0x90, 0x1E, 0x02, 0xE2, 0x88}},
    {"STATUS", {0x83, 0x3D, 0x02, 0xE0, 0x9E, 0xCA, 0x24, 0x01, 0x00}},
    {"SS REGISTER", {0x0B, 0x3B, 0x1C, 0x0C, 0xA1, 0x0A, 0x02, 0x01, 0x01, 0x02, 0x01, 0x3B, 0x30, 0x02, 0x04, 0x00}},
    {"LU ACCEPT", {0x05, 0x02, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x17, 0x05, 0xF4, 0xA4, 0xBE, 0xDC, 0x93}},
    {"AUTHENTICATION REQUEST", {0x05, 0x12, 0x00, 0x2C, 0xFA, 0x49, 0x83, 0xFE, 0x23, 0x8C, 0xF2, 0xA9, 0xCD, 0xC4,
                                0x88, 0x75, 0x6D, 0x6C, 0xB9}},
    {"CM SERVICE REJECT", {0x05, 0x22, 0x11}},
};

void Decode(benchmark::State& state) {
  const t_Msg& m = ka_Msgs[state.range(0)];
  state.SetLabel(m.name);
  u8 buf[251];
  for (auto _ : state) {
    std::memcpy(buf, m.l3.data(), m.l3.size());
    u8 n = static_cast<u8>(m.l3.size());
    guf2_30DecodeL3Msg(buf, &n);
    benchmark::DoNotOptimize(v_guf_CheckMsgResult);
  }
  if (v_guf_CheckMsgResult != 0) state.SkipWithError("verdict not 0");
}
BENCHMARK(Decode)->DenseRange(0, std::size(ka_Msgs) - 1);

#ifdef L3_BENCH_OSMO
// The same IEs through tlv_parse with the 04.08 definitions (from the
// octet after the message type; V fields of MM first skipped as its
// callers do).
void OsmoTlvParse(benchmark::State& state) {
  const t_Msg& m = ka_Msgs[state.range(0)];
  state.SetLabel(m.name);
  const bool mm = (m.l3[0] & 0x0F) == 5;
  const tlv_definition* def = mm ? &gsm48_mm_att_tlvdef : &gsm48_att_tlvdef;
  size_t skip = 2;
  if (mm && m.l3[1] == 0x02) skip += 5;          // LAI
  if (mm && m.l3[1] == 0x12) skip = m.l3.size();  // CKSN, RAND: no TLV
  if (mm && m.l3[1] == 0x22) skip = m.l3.size();  // cause
  if (!mm && m.l3[1] == 0x25) skip += 3;         // cause LV
  if (!mm && m.l3[1] == 0x3D) skip += 4;         // cause LV, call state
  u8 buf[251];
  tlv_parsed tp;
  for (auto _ : state) {
    std::memcpy(buf, m.l3.data(), m.l3.size());
    benchmark::DoNotOptimize(tlv_parse(&tp, def, buf + skip, static_cast<int>(m.l3.size() - skip), 0, 0));
  }
}
BENCHMARK(OsmoTlvParse)->DenseRange(0, std::size(ka_Msgs) - 1);
#endif

// ---------------------------------------------------------------- building

const char* const ka_Built[] = {"LU REQUEST", "CM SERVICE REQUEST", "AUTHENTICATION RESPONSE"};

void Build(benchmark::State& state) {
  state.SetLabel(ka_Built[state.range(0)]);
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: mma4_09CreateRrEstMsg(9); break;
      case 1: mma4_09CreateRrEstMsg(4); break;
      default: mma4_05CreateRrDataMsg(1); break;
    }
    RtkReleaseMemory(p_mma_OutFsmMsgPtr);
  }
}
BENCHMARK(Build)->DenseRange(0, 2);

void ReportError(u32 vp_Blocking, u32 vp_Code) {
  std::fprintf(stderr, "kernel error %u %08X\n", vp_Blocking, vp_Code);
  std::abort();
}

// MM as after a registration with IMSI 001010000000001 and TMSI.
void Setup() {
  rtktest_StartCore(ReportError);
  Rtk50_0StartPools();
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10}, lai[5] = {0x00, 0xF1, 0x10, 0x00, 0x01};
  std::memcpy(a_mma_Imsi, imsi, 8);
  v_mma_ImsiLen = 8;
  std::memset(a_mma_Tmsi, 0x42, 4);
  std::memcpy(a_mma_Lai, lai, 5);
  std::memcpy(a_mma_LaiLastLuAccepted, lai, 5);
  std::memcpy(a_mma_LaiForLu, lai, 5);
  v_mma_LocUpdType = 1;
  v_mma_CiphKeySeq = 3;
  v_mma_SavedCallType = 255;
}

}  // namespace

int main(int argc, char** argv) {
  Setup();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
