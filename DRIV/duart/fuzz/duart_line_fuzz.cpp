// What arrives on a UART's line, driven into the UART driver: bytes, bytes
// with line errors and flow-control stops, at any pace, against a reader
// that reads as the driver's users do. The configuration is one of those
// the users open.
// Input: a configuration byte, a byte of options (bit 0 matching, bit 1
// the alternative match, bit 2 UART1 framing defense), then events: 0
// bytes (a length byte, then the bytes), 1 a byte with a line error, 2
// time for N characters, 3 a read, 4 the peer's CTS toggled.

#include "bustest.h"
#include "din2ctl.h"
#include "duart.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "hostcpu.h"
#include "hostuart.h"
#include "rtkpool.h"
#include "rtktest.h"

namespace {

struct Setup {
  t_duart_UartID uart;
  t_duart_Mode rx;
  t_duart_BufferSize ring;
  t_duart_FlowControlType flow;
};
constexpr Setup kSetups[] = {
    {UART0, DMA_Linear, Buffer16, NoFlowControl}, {UART1, DMA_Linear, Buffer16, NoFlowControl},
    {UART0, DMA_Ring, Buffer64, Software},        {UART1, DMA_Ring, Buffer16, NoFlowControl},
    {UART0, DMA_Ring, Buffer256, Hardware},       {UART1, IT, Buffer16, NoFlowControl},
    {UART0, IT, Buffer16, Hardware},              {UART0, DMA_Ring, Buffer1024, NoFlowControl},
};
constexpr u16 kRingBytes[] = {16, 64, 256, 1024};

// DMA reaches only the low 4 GiB: rings and read buffers are static, each
// ring on a multiple of its size, and a read's bytes end where its array
// ends, so that anything written beyond them is caught.
alignas(16) u8 g_Ring16[16];
alignas(64) u8 g_Ring64[64];
alignas(256) u8 g_Ring256[256];
alignas(1024) u8 g_Ring1024[1024];
u8* const kRings[] = {g_Ring16, g_Ring64, g_Ring256, g_Ring1024};
u8 g_LinearRead[1024];
u8 g_RingRead[1024];

bool g_ReadDone;
void ReadDone() { g_ReadDone = true; }
void Ignore() {}

void Wrap(u8 line, t_din_Routine* irq, t_din_Routine* fiq) {
  rtktest_SetInterrupt(line, 1, [=] {
    t_din_Routine r = hostcpu_LineIsFiq(line) && fiq ? *fiq : *irq;
    if (r) r();
  });
}

void Platform() {
  fixture_PowerOn();
  rtktest_Setup();
  hostuart_Reset();
  hostuart_AttachCpu();
  bustest_AttachProcessor();
  hostuart_AttachBus();
  Rtk50_0StartPools();
  RtkInitSem(DUA_SEM_OPEN_CLOSE, 1, 1);
  din3_GdClearReports();
  v_UartAvailable[0] = v_UartAvailable[1] = true;
  v_dua_U1FEDefenseActivated = false;
  Wrap(8, &p_din_Uart0StatInt, nullptr);
  Wrap(9, &p_din_TxUart0Int, nullptr);
  Wrap(10, &p_din_RxUart0Int, &p_din_FIQ_RxUart0Int);
  Wrap(25, &p_din_TxUart0DmaInt, nullptr);
  Wrap(26, &p_din_RxUart0DmaInt, &p_din_FIQ_RxUart0DmaInt);
  Wrap(5, &p_din_Uart1StatInt, nullptr);
  Wrap(6, &p_din_TxUart1Int, nullptr);
  Wrap(7, &p_din_AddressUART1RXInt, &p_din_FIQ_RxUart1Int);
  Wrap(22, &p_din_TxUart1DmaInt, nullptr);
  Wrap(23, &p_din_RxUart1DmaInt, &p_din_FIQ_RxUart1DmaInt);
}

t_duart_configuration Config(const Setup& rp_Setup, u8* pp_Ring) {
  t_duart_configuration c{};
  c.v_UartID = rp_Setup.uart;
  c.v_UartConfig = {false, DataBits8, None, One};
  c.v_Speed = 115200;
  c.v_MatchConfig = {0x7E, Ignore, Ignore};
  c.v_AltMatchConfig = {0x7D, Ignore};
  c.v_RxMode.v_Mode = rp_Setup.rx;
  c.v_RxMode.v_RxModeParameter.v_Ring = {rp_Setup.ring, pp_Ring};
  c.v_RxMode.v_RxModeParameter.v_CallBacks = {ReadDone, ReadDone, ReadDone, ReadDone};
  c.v_TxMode = {DMA_Linear, Ignore, Ignore};
  c.v_FlowControlConfig = {rp_Setup.flow, 1};
  c.v_ErrorConfig = {true, true, Ignore};
  c.v_IT_Stat = {1, 1};
  c.v_IT_Rx = {1, 4};
  c.v_IT_Tx = {1, 1};
  return c;
}

template <class F>
void InTask(F pp_Body) {
  static u8 s_Task = 10;
  s_Task = static_cast<u8>(s_Task < 30 ? s_Task + 1 : 10);
  rtktest_SpawnTask(s_Task, static_cast<u8>(100 + s_Task), pp_Body);
  rtktest_RunFor(1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const Setup& setup = kSetups[in.Byte() % std::size(kSetups)];
  const u8 options = in.Byte();
  Platform();
  const u16 ringBytes = kRingBytes[setup.ring];
  const t_duart_configuration config = Config(setup, kRings[setup.ring]);
  t_duart_services* s = nullptr;
  InTask([&] { s = dua1Init_1Open(&config); });
  FUZZ_CHECK(s != nullptr, "a valid configuration refused");
  if (options & 1) dua4Misc_1ActivateMatching(s);
  if (options & 2) dua4Misc_2ActivateAltMatching(s);
  v_dua_U1FEDefenseActivated = (options & 4) != 0;

  const u8 uart = setup.uart;
  bool reading = false;
  bool cts = false;
  for (int events = 0; !in.Empty() && events < 64; ++events) {
    switch (in.Byte() % 5) {
      case 0: {
        const std::vector<u8> bytes = in.Chunk();
        hostuart_TestSend(uart, bytes.data(), bytes.size());
        break;
      }
      case 1: {
        const u8 byte = in.Byte();
        hostuart_TestSendWithError(uart, byte, static_cast<u8>(5 + in.Byte() % 3));
        break;
      }
      case 2:
        rtktest_RunFor((in.Byte() + 1u) * hostuart_CharTimeNs(uart) + 1000);
        break;
      case 3: {
        const u16 want = static_cast<u16>(1 + in.Byte() % ringBytes);
        if (setup.rx == DMA_Ring) {
          const u16 ready = dua2Rx_1ReadStatus(s);
          FUZZ_CHECK(ready <= ringBytes, "more waiting than the ring holds");
          const u16 n = ready < want ? ready : want;
          if (n) dua2Rx_2Read(s, n, g_RingRead + sizeof g_RingRead - n);
        } else if (!reading || g_ReadDone) {
          g_ReadDone = false;
          reading = true;
          dua2Rx_2Read(s, want, g_LinearRead + sizeof g_LinearRead - want);
        }
        break;
      }
      case 4:
        cts = !cts;
        hostuart_SetCts(uart, cts);
        break;
    }
  }
  rtktest_RunFor(100 * hostuart_CharTimeNs(uart));
  InTask([&] { dua1Init_2Close(s); });
  FUZZ_CHECK(v_UartAvailable[uart], "the UART stays taken after its close");
  fuzzkit_CheckNoBlockingReport();
  hostuart_Reset();
  return 0;
}
