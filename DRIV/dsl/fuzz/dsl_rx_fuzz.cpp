// What a PC does on UART0 to the serial data link while it is connected:
// any bytes at any pace, line errors, DTR drops, among data requests with
// any control byte (RTS off holds the polls, urgent ones overtake).
// Input: events: 0 bytes (a chunk), 1 time for N characters, 2 a data
// request (control byte, then a chunk), 3 DTR toggled, 4 a byte with a
// framing error, 5 kernel ticks. Every byte the PC sent without an error
// reaches the switch, in order, once the polls run again.

#include <cstring>
#include <vector>

#include "bustest.h"
#include "din2ctl.h"
#include "dsl.h"
#include "duart.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "hostbus.h"
#include "hostchip.h"
#include "hostcpu.h"
#include "hosttimer.h"
#include "hostuart.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "uarttest.h"

namespace {

std::vector<u8> g_Up;

const t_OperationDescriptor* Mis(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType != MOBI_DRV_DATA_IND) return nullptr;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Up.insert(g_Up.end(), b + sizeof(t_drv_DataInd), b + m->v_Length);
  return nullptr;
}

void TimerLine() {
  if ((hostbus_Read8(HOSTTIMER1_FLAGS) & HOSTTIMER1_FLAG_COMPARE2) &&
      (hostbus_Read16(HOSTTIMER1_CONTROL) & HOSTTIMER1_CTL_COMPARE2)) {
    hostbus_Write16(HOSTTIMER1_CONTROL, static_cast<u16>(hostbus_Read16(HOSTTIMER1_CONTROL) & ~0x80));
    if (p_din_AddressTimer_1Channel_2Int) p_din_AddressTimer_1Channel_2Int();
  }
}

void ToDsl(t_OperationType vp_Op, u8 vp_Control, const std::vector<u8>& vp_Data) {
  struct {
    t_drv_DataReq r;
    u8 d[256];
  } m{};
  m.r.v_ObjectType = DSL_OBJECT;
  m.r.v_ControlByte = vp_Control;
  m.r.v_Length = static_cast<u16>(vp_Data.size());
  if (!vp_Data.empty()) std::memcpy(m.d, vp_Data.data(), vp_Data.size());
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_DSL), vp_Op, m,
              static_cast<u16>(sizeof(t_drv_DataReq) + vp_Data.size()));
}

void Platform() {
  fixture_PowerOn();
  rtkmsgtest::StartKernel();
  hostuart_Reset();
  hostuart_AttachCpu();
  bustest_AttachProcessor();
  hostuart_AttachBus();
  hostuart_AttachTest(0);
  hosttimer_AttachBus();
  hosttimer_Reset();
  hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, true);
  hostuart_OnDtrChange([](u8 n, bool on) {
    if (n == 0) hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, !on);
  });
  RtkInitSem(DUA_SEM_OPEN_CLOSE, 1, 1);
  din3_GdClearReports();
  v_UartAvailable[0] = v_UartAvailable[1] = true;
  uarttest::WireUart0();
  uarttest::Wrap(1, &p_din_AddressExt1Int, nullptr);
  rtktest_SetInterrupt(HOSTTIMER_LINE, 3, TimerLine);
  rtktest_HostFunction(PROCESS_MIS, Mis);
  rtktest_SpawnTask(rtktest_TaskOf(PROCESS_MIS), 190,
                    [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(rtktest_TaskOf(PROCESS_MIS))); });
  rtktest_HostProcess(PROCESS_DSL, s_dsl_Idle);
  rtktest_SpawnTask(20, 200, [] {
    dsl1_0Init();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(20));
  });
  hostuart_SetDtr(0, true);
  dsl0_9ActivatedDriver();
  t_drv_ConnectReq r{};
  r.v_ObjectType = DSL_OBJECT;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_DSL), MOBI_DRV_CONNECT_REQ, r);
  rtktest_RunFor(1'000'000);
  g_Up.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  Platform();
  std::vector<u8> sent;
  bool errors = false;
  bool dtr = true;
  for (int events = 0; !in.Empty() && events < 64; ++events) {
    switch (in.Byte() % 6) {
      case 0: {
        const std::vector<u8> bytes = in.Chunk();
        hostuart_TestSend(0, bytes.data(), bytes.size());
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        break;
      }
      case 1: rtktest_RunFor(in.Byte() * hostuart_CharTimeNs(0) + 1000); break;
      case 2: {
        const u8 control = in.Byte();
        ToDsl(MOBI_DRV_DATA_REQ, control, in.Chunk());
        break;
      }
      case 3:
        dtr = !dtr;
        hostuart_SetDtr(0, dtr);
        break;
      case 4:
        hostuart_TestSendWithError(0, in.Byte(), 5);
        errors = true;
        break;
      case 5: {
        const u8 n = in.Byte();
        for (u8 i = 0; i < n; ++i) {
          RtkEnterRegion();
          Rtk8_TimerHandler();
          RtkLeaveRegion();
          rtktest_RunFor(1000);
        }
        break;
      }
    }
  }
  ToDsl(MOBI_DRV_DATA_REQ, DSL_CTRL_DCD | DSL_CTRL_RTS, {});  // the polls run again
  rtktest_RunFor(2'000'000'000);
  fuzzkit_CheckNoBlockingReport();
  if (!errors) FUZZ_CHECK(g_Up == sent, "bytes lost, doubled or out of order on the way up");
  return 0;
}
