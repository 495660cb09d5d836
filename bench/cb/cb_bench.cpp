// A broadcast page stored and joined with the received list full (75
// elements moved, the orphan check, the newest message rebuilt), and the
// idle text of a newest message of fifteen pages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "cbint.h"
#include "fixture.h"
#include "look.h"
#include "rtkmsgtest.h"
#include "spvcbi.h"

namespace {

// Builds broadcast pages and feeds them to the receive routine, then times either storing one more
// page or fetching the idle text. Both benchmarks run the same start-up first, and the pages that
// set the scene go in before the timed loop.
t_spb_AppiReceiveMsgInd Page(u16 id, u8 page, u8 pages, u16 code) {
  t_spb_AppiReceiveMsgInd m{};
  m.s_Header.s_FsmHeader.v_Length = sizeof m;
  m.s_Page.s_SerialNumber = {1, 1, code};
  m.s_Page.s_DataCodingScheme = {UPV_ALPHABET_GSM, UPV_NO_CLASS, UPV_NO_LANGUAGE, 0};
  m.s_Page.s_Page = {pages, page};
  m.s_Page.v_MsgId = id;
  std::snprintf(m.s_Page.a_Data, sizeof m.s_Page.a_Data, "%s", "Traffic news for the area, page of a long message");
  return m;
}

void Start() {
  fixture_PowerOn();
  rtkmsgtest::StartKernel();
  lk3_0InitEditBuffer();
  cb0_0init();
  gs_HZInformation.v_Line1ZonalIndicator = 255;
}

void BM_PageFullList(benchmark::State& state) {
  Start();
  // Ids from 100 upwards, each with its own code, keep these one-page messages distinct from each
  // other and from id 50 below.
  for (u16 i = 0; i < CB_RECV; ++i) {
    const t_spb_AppiReceiveMsgInd m = Page(static_cast<u16>(100 + i), 1, 1, i);
    cb1_ReceivePage(&m.s_Header.s_FsmHeader);
  }
  u16 code = 0;
  for (auto _ : state) {
    // The code runs from 0 to 1023 and wraps, so two successive pages never carry the same one.
    const t_spb_AppiReceiveMsgInd m = Page(50, 1, 1, code++ & 0x3FF);
    cb1_ReceivePage(&m.s_Header.s_FsmHeader);
    benchmark::DoNotOptimize(gs_LatestCbMsg[0].v_Id);
  }
}
BENCHMARK(BM_PageFullList);

void BM_IdleTextFifteenPages(benchmark::State& state) {
  Start();
  for (u8 p = 1; p <= 15; ++p) {
    const t_spb_AppiReceiveMsgInd m = Page(51, p, 15, 7);
    cb1_ReceivePage(&m.s_Header.s_FsmHeader);
  }
  u32 flags = 0;
  for (auto _ : state) benchmark::DoNotOptimize(cb1_GetReceivedCbMsg(&flags));
}
BENCHMARK(BM_IdleTextFifteenPages);

}  // namespace

BENCHMARK_MAIN();
