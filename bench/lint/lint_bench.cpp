// The GPRS library's bit coder per field (32-bit and 5-bit reads and
// writes, an L/H bit), the radio access capability build, and the fields
// of a 23-octet Packet Resource Request written and padded.
#include <benchmark/benchmark.h>

#include <cstring>

#include "hfda.h"
#include "lint.h"

namespace {

constexpr u32 kBlock = 23;
// A control block of mixed bits; offsets walk it so fields cross bytes.
const u8 ka_Block[kBlock] = {0x40, 0x25, 0x9C, 0x31, 0xF0, 0x5A, 0x7E, 0x01, 0xC3, 0x66, 0x12, 0x34,
                             0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};

void Read(benchmark::State& st, u32 vp_Bits) {
  u32 vl_At = 0;
  for (auto _ : st) {
    u32 off = vl_At;
    benchmark::DoNotOptimize(lint03_01Get1to32Bits(ka_Block, kBlock, &off, vp_Bits));
    vl_At = (vl_At + 7) % (kBlock * 8 - vp_Bits);
  }
  st.SetItemsProcessed(st.iterations());
}
void BM_Read32Bits(benchmark::State& st) { Read(st, 32); }
void BM_Read5Bits(benchmark::State& st) { Read(st, 5); }

void BM_ReadLHBit(benchmark::State& st) {
  u32 vl_At = 0;
  for (auto _ : st) {
    u32 off = vl_At;
    benchmark::DoNotOptimize(lint03_02InterperateLHvalue(ka_Block, kBlock, &off));
    vl_At = (vl_At + 7) % (kBlock * 8);
  }
  st.SetItemsProcessed(st.iterations());
}

void Write(benchmark::State& st, u32 vp_Bits) {
  u8 al_Msg[kBlock] = {};
  s32 vl_At = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(lint03_04Put1to32Bits(al_Msg, vl_At, 0xDEADBEEF, vp_Bits, kBlock));
    benchmark::ClobberMemory();
    vl_At = (vl_At + 7) % static_cast<s32>(kBlock * 8 - vp_Bits);
  }
  st.SetItemsProcessed(st.iterations());
}
void BM_Write32Bits(benchmark::State& st) { Write(st, 32); }
void BM_Write5Bits(benchmark::State& st) { Write(st, 5); }

// E-GSM 900 and DCS 1800, class 10: two entries, 66 bits.
void BM_BuildRadioAccessCapability(benchmark::State& st) {
  rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(0x0701), 0x0000C000);
  rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(0x0700) + 20, 10u << 9);
  u8 al_Value[LINT_MS_RA_CAPA_SIZE];
  u8 vl_Bytes = 0, vl_Bits = 0;
  for (auto _ : st) {
    lint01_02MsRaCapa(al_Value, &vl_Bytes, &vl_Bits);
    benchmark::DoNotOptimize(al_Value);
  }
  st.counters["bits"] = vl_Bits;
}

// Packet Resource Request: header room, type, access type, TLLI, the radio
// access capability, channel request description, C_VALUE, SIGN_VAR, the
// interference level of timeslot 0, then the padding (167 bits).
void BM_WritePacketResourceRequest(benchmark::State& st) {
  rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(0x0701), 0x0000C000);
  rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(0x0700) + 20, 10u << 9);
  u8 al_Capa[LINT_MS_RA_CAPA_SIZE];
  u8 vl_CapaBytes = 0, vl_CapaBits = 0;
  lint01_02MsRaCapa(al_Capa, &vl_CapaBytes, &vl_CapaBits);
  u8 al_Msg[kBlock];
  s32 vl_End = 0;
  for (auto _ : st) {
    std::memset(al_Msg, 0, sizeof al_Msg);
    s32 p = 0;
    auto Put = [&](u32 v, u32 n) { p = lint03_04Put1to32Bits(al_Msg, p, v, n, kBlock); };
    Put(0x40, 8);
    Put(0x05, 6);
    Put(1, 1);
    Put(1, 2);
    Put(1, 1);
    Put(0xC0123456, 32);
    Put(1, 1);
    u32 vl_Left = vl_CapaBits;
    for (u8 i = 0; vl_Left > 0; ++i) {
      const u32 n = vl_Left < 8 ? vl_Left : 8;
      Put(static_cast<u32>(al_Capa[i]) >> (8 - n), n);
      vl_Left -= n;
    }
    Put(3, 4);
    Put(1, 2);
    Put(0, 1);
    Put(0, 1);
    Put(600, 16);
    Put(0, 1);
    Put(40, 6);
    Put(1, 1);
    Put(12, 6);
    for (int t = 0; t < 8; ++t) {
      Put(t == 0 ? 1 : 0, 1);
      if (t == 0) Put(9, 4);
    }
    lint03_05PadRemainingBits(p, al_Msg, kBlock);
    vl_End = p;
    benchmark::DoNotOptimize(al_Msg);
  }
  st.counters["bits"] = vl_End;
}

BENCHMARK(BM_Read32Bits);
BENCHMARK(BM_Read5Bits);
BENCHMARK(BM_ReadLHBit);
BENCHMARK(BM_Write32Bits);
BENCHMARK(BM_Write5Bits);
BENCHMARK(BM_BuildRadioAccessCapability);
BENCHMARK(BM_WritePacketResourceRequest);

}  // namespace

BENCHMARK_MAIN();
