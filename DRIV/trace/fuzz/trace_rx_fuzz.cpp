// What the PC sends on the trace UART, through the receive chain into the
// trace process, while records go out: any bytes, at any pace.
// Input: events: 0 bytes (a length byte, then the bytes), 1 a well-formed
// frame to the trace process (operation byte, then a chunk of body), 2 time
// for N characters, 3 a record traced (a length byte), 4 the factory-test
// flag toggled.

#include "bustest.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "hostuart.h"
#include "kid.h"
#include "rtkmsgtest.h"
#include "trace.h"

namespace {

void Platform() {
  fixture_PowerOn();
  rtkmsgtest::StartKernel();
  hostuart_Reset();
  hostuart_AttachCpu();
  bustest_AttachProcessor();
  hostuart_AttachBus();
  hostuart_AttachTest(1);
  din3_GdClearReports();
  rtktest_SetInterrupt(5, 3, [] { ICU1_16ExecuteIST(0); });
  rtktest_SetInterrupt(23, 3, [] { ICU1_16ExecuteIST(1); });
  rtktest_SetInterrupt(22, 3, [] { ICU1_16ExecuteIST(2); });
  v_E2pInitialised = 1;
  kidTraceEnable = 1;
  kidTra00_Init();
  rtktest_HostProcess(PROCESS_TD_SC, s_tra_INIT);
  rtktest_SpawnTask(17, 180, [] {
    tra12_0InitTraceModule();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(17));
  });
}

std::vector<u8> Frame(u16 vp_Op, const std::vector<u8>& vp_Body) {
  const u16 n = static_cast<u16>(8 + vp_Body.size());
  std::vector<u8> f = {0xAA, 0x02, static_cast<u8>(n >> 8), static_cast<u8>(n)};
  const u16 w[] = {n, 0x003F, PROCESS_TD_SC, vp_Op};
  for (u16 x : w) {
    f.push_back(static_cast<u8>(x >> 8));
    f.push_back(static_cast<u8>(x));
  }
  f.insert(f.end(), vp_Body.begin(), vp_Body.end());
  u8 sum = 0;
  for (size_t k = 1; k < f.size(); ++k) sum = static_cast<u8>(sum + f[k]);
  f.push_back(static_cast<u8>(-sum));
  return f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  Platform();
  rtktest_RunFor(50'000'000);
  for (int events = 0; !in.Empty() && events < 64; ++events) {
    switch (in.Byte() % 5) {
      case 0: {
        const std::vector<u8> bytes = in.Chunk();
        hostuart_TestSend(1, bytes.data(), bytes.size());
        break;
      }
      case 1: {
        const u16 op = static_cast<u16>(0x3B00 | in.Byte());
        const std::vector<u8> f = Frame(op, in.Chunk());
        hostuart_TestSend(1, f.data(), f.size());
        break;
      }
      case 2: rtktest_RunFor(in.Byte() * hostuart_CharTimeNs(1) + 1000); break;
      case 3: {
        a_tra0_TCTList[5].v_Flags |= TRA_APPL_ON;
        const std::vector<u8> d(in.Byte(), 0x5A);
        tra1_2TraceApplOutput(5, 0, 1, nullptr, static_cast<s16>(d.size()), const_cast<u8*>(d.data()));
        break;
      }
      case 4: s_din_InitStatus[0] ^= DIN_FLAG_TAT; break;
    }
  }
  rtktest_RunFor(500'000'000);
  FUZZ_CHECK(TraceReadIndex <= TRA_RING_USED && TraceWriteIndex <= TRA_RING_USED, "ring index out of range");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
