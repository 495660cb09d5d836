// What a PC sends on UART0 to the serial link layer, with the factory-test
// and trace objects connected: any bytes, at any pace, between data requests.
// Input: events: 0 bytes (a length byte, then the bytes), 1 a well-formed
// frame (type byte, then a chunk of data), 2 time for N characters, 3 a data
// request of the factory-test object (a chunk). Bit 7 of an event byte: the
// PC's DTR is on from that event (off without it), and what the hunt kept
// for the AT link is taken.

#include <cstring>

#include "bustest.h"
#include "din2ctl.h"
#include "duart.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "hostcpu.h"
#include "hostuart.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "sl3.h"
#include "uarttest.h"

namespace {

const t_OperationDescriptor* Mis(t_RtkObject*) { return nullptr; }

bool g_Dtr;
bool Dtr() { return g_Dtr; }

template <typename T>
void ToSl3(t_OperationType vp_Op, const T& vp_Body, u16 vp_Length = sizeof(T)) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_SL3), vp_Op, vp_Body, vp_Length);
}

void Platform() {
  fixture_PowerOn();
  rtkmsgtest::StartKernel();
  hostuart_Reset();
  hostuart_AttachCpu();
  bustest_AttachProcessor();
  hostuart_AttachBus();
  hostuart_AttachTest(0);
  RtkInitSem(DUA_SEM_OPEN_CLOSE, 1, 1);
  din3_GdClearReports();
  v_UartAvailable[0] = v_UartAvailable[1] = true;
  uarttest::WireUart0();
  rtktest_HostFunction(PROCESS_MIS, Mis);
  rtktest_SpawnTask(rtktest_TaskOf(PROCESS_MIS), 190,
                    [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(rtktest_TaskOf(PROCESS_MIS))); });
  rtktest_HostProcess(PROCESS_SL3, s_sl3_IDLE);
  rtktest_SpawnTask(20, 200, [] {
    sl300_00InitSl3Process();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(20));
  });
  for (u8 object : {u8{6}, u8{4}}) {
    t_drv_ConnectReq r{};
    r.v_ObjectType = object;
    ToSl3(MOBI_DRV_CONNECT_REQ, r);
  }
  rtktest_RunFor(10'000'000);
  g_Dtr = false;
  p_sl3_Uart0PcActive = Dtr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  Platform();
  for (int events = 0; !in.Empty() && events < 64; ++events) {
    const u8 vl_Event = in.Byte();
    if (g_Dtr && !(vl_Event & 0x80)) {
      u8 al_Kept[SL3_PC_BYTES + 1];
      if (sl304_TakePcBytes(al_Kept, sizeof al_Kept) > SL3_PC_BYTES) __builtin_trap();
    }
    g_Dtr = (vl_Event & 0x80) != 0;
    switch (vl_Event % 4) {
      case 0: {
        const std::vector<u8> bytes = in.Chunk();
        hostuart_TestSend(0, bytes.data(), bytes.size());
        break;
      }
      case 1: {
        const u8 type = in.Byte();
        const std::vector<u8> d = in.Chunk();
        std::vector<u8> f(d.size() + 5);
        sl305_03BuildFrame(type, d.data(), static_cast<u16>(d.size()), f.data());
        hostuart_TestSend(0, f.data(), f.size());
        break;
      }
      case 2: rtktest_RunFor(in.Byte() * hostuart_CharTimeNs(0) + 1000); break;
      case 3: {
        const std::vector<u8> d = in.Chunk();
        struct {
          t_drv_DataReq r;
          u8 d[256];
        } m{};
        m.r.v_ObjectType = 6;
        m.r.v_Length = static_cast<u16>(d.size());
        if (!d.empty()) std::memcpy(m.d, d.data(), d.size());
        ToSl3(MOBI_DRV_DATA_REQ, m, static_cast<u16>(sizeof(t_drv_DataReq) + d.size()));
        break;
      }
    }
  }
  rtktest_RunFor(500'000'000);
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
