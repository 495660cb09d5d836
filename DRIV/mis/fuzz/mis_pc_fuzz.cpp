// What reaches the medium interface switch from the PC through its drivers:
// factory-test frames that should hold kernel messages, bytes on the AT
// port in each mode (the escape scanner), silences, DTR, and the drivers'
// messages with any body. Input: events: 0 a factory-test frame (a chunk),
// 1 AT port bytes (a chunk), 2 a silence of N ticks, 3 a mode request
// (value), 4 DTR on, off or a drop, 5 a driver message (operation index,
// then a chunk as its body). The only blocking report allowed is the one
// for a factory-test message to a process the system does not have.

#include <cstring>
#include <vector>

#include "din3gd.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "mis.h"
#include "rtke.h"
#include "rtkmsgtest.h"

namespace {

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

constexpr t_OperationType kDriverOps[] = {
    MOBI_DRV_CONNECT_CNF,    MOBI_DRV_CONNECT_IND,       MOBI_DRV_DISCONNECT_IND,    MOBI_DRV_DATA_IND,
    MOBI_DRV_STATUS_IND,     MOBI_DRV_DTR_ACTIVE_IND,    MOBI_DRV_DTR_DESACTIVE_IND, MOBI_DRV_DTR_ESC_IND,
    MOBI_DRV_INIT_CNF,       MOBI_DRV_DEINIT_CNF,        MOBI_DRV_CONFIG_IND,        MOBI_DRV_CHANGE_SECURITY_MODE_CNF,
};

void Send(u8 vp_From, t_OperationType vp_Op, const std::vector<u8>& vp_Body) {
  const u16 n = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(n));
  if (!m) return;
  if (!vp_Body.empty()) std::memcpy(reinterpret_cast<u8*>(m) + sizeof(t_MsgHeader), vp_Body.data(), vp_Body.size());
  m->v_Length = n;
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_MIS), vp_Op, m) != RTK_OK)
    RtkReleaseMemory(m);
  rtktest_RunFor(100'000);
}

void DriverData(u8 vp_From, u8 vp_Object, const std::vector<u8>& vp_Data) {
  std::vector<u8> b(sizeof(t_drv_DataInd) - sizeof(t_MsgHeader) + vp_Data.size());
  b[0] = vp_Object;
  b[2] = static_cast<u8>(vp_Data.size());
  b[3] = static_cast<u8>(vp_Data.size() >> 8);
  if (!vp_Data.empty()) std::memcpy(b.data() + 8, vp_Data.data(), vp_Data.size());
  Send(vp_From, MOBI_DRV_DATA_IND, b);
}

void Ticks(u32 n) {
  for (u32 i = 0; i < n; ++i) {
    RtkEnterRegion();
    Rtk8_TimerHandler();
    RtkLeaveRegion();
  }
  rtktest_RunFor(100'000);
}

void Platform() {
  fixture_PowerOn();
  rtkmsgtest::StartKernel();
  din3_GdClearReports();
  // Every task but those with loops of their own takes what it is sent.
  u8 vl_Prio = 100;
  for (u8 t = 2; t < RTK_NB_TASK; ++t) {
    if (rtktest_OwnLoop(t) || t == rtktest_TaskOf(PROCESS_MIS)) continue;
    rtktest_SpawnTask(t, vl_Prio++, [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  for (u8 p = 0; p < RTK_NB_PROCESS_IN_SYS; ++p)
    if (p != PROCESS_MIS && !rtktest_OwnLoop(rtktest_TaskOf(p))) rtktest_HostFunction(p, Sink);
  rtktest_HostProcess(PROCESS_MIS, s_mis_Init);
  rtktest_SpawnTask(rtktest_TaskOf(PROCESS_MIS), 200, [] {
    mis6_0MisModuleInit();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(rtktest_TaskOf(PROCESS_MIS)));
  });
  Send(PROCESS_ENV, MOBI_MIS_MEDIUM_MANAGER_INIT_REQ, {});
  std::vector<u8> c(sizeof(t_drv_ConnectCnf) - 8, 0);
  c[0] = MIS_OBJ_TAT;
  Send(PROCESS_SL3, MOBI_DRV_CONNECT_CNF, c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  Platform();
  for (int events = 0; !in.Empty() && events < 64; ++events) {
    switch (in.Byte() % 6) {
      case 0: DriverData(PROCESS_SL3, MIS_OBJ_TAT, in.Chunk()); break;
      case 1: DriverData(PROCESS_DSL, MIS_OBJ_AT, in.Chunk()); break;
      case 2: Ticks(in.Byte()); break;
      case 3: {
        const u8 p = mis3_6FindPort(MIS_OBJ_AT);
        Send(PROCESS_ATPCTM, MOBI_MIS_STATUS_REQ, {p == MIS_NO_PORT ? u8{0} : p, MIS_SELECT_MODE, in.Byte(), 0});
        break;
      }
      case 4: {
        static constexpr t_OperationType kDtr[] = {MOBI_DRV_DTR_ACTIVE_IND, MOBI_DRV_DTR_DESACTIVE_IND,
                                                   MOBI_DRV_DTR_ESC_IND};
        Send(PROCESS_DSL, kDtr[in.Byte() % 3], {MIS_OBJ_AT, 0xFF});
        break;
      }
      case 5: {
        const t_OperationType op = kDriverOps[in.Byte() % (sizeof kDriverOps / sizeof kDriverOps[0])];
        Send(in.Byte() & 1 ? PROCESS_SL3 : PROCESS_DSL, op, in.Chunk());
        break;
      }
    }
  }
  Ticks(300);
  for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    FUZZ_CHECK(r.v_Level != DIN_GD_BLOCKING || r.v_Code == MIS_ERR_PC_RECEIVER, "blocking General Defense report");
  }
  return 0;
}
