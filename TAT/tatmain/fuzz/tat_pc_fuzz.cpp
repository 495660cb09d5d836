// What reaches the factory-test process from the PC: serial-link objects
// of type 6 as the serial link hands them to the medium interface switch,
// which makes kernel messages of them. Input: events: 0 a frame as it came
// (a chunk), 1 a frame whose header the PC wrote right (length of the
// chunk, from the switch to TAT, an operation of a family, then the chunk
// as body), 2 TAT_INIT_REQ, 3 a silence of N ticks, each tick a TDMA
// frame whose expected DSP results come back with measured values. The DSP
// stand-in is on the bus. The watchdog test (it ends in a restart) is left
// out, and the waits that the PC sets (register write-and-wait, port
// toggle, sleep) are cut short. The DSP's full boot (radio initialisation
// without soft reset, and the receive test's mode 4 that asks for one)
// needs the machine's reset wiring: those become a soft reset and mode 0. The only blocking reports allowed are the
// deliberate one of command 0x6920 and the switch's for a message to a
// process the system does not have.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "din3gd.h"
#include "bustest.h"
#include "dsp.h"
#include "duart.h"
#include "hostdsp.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "heci.h"
#include "hi2c.h"
#include "hostbus.h"
#include "hostnor.h"
#include "hostxram.h"
#include "mis.h"
#include "rtke.h"
#include "rtkmsgtest.h"
#include "tatmain.h"
#include "tatrf.h"

namespace {

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

// The power-chip process: serves its callers at once (reads give 0x5A).
const t_OperationDescriptor* Heci(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  switch (m->v_OperationType) {
    case HECI_MODIFY_BIT_REQ: RtkSemProduce(reinterpret_cast<const t_heci_Modify_Bit_Req*>(m)->v_SemaphoreId); break;
    case HECI_WRITE_REQ: RtkSemProduce(reinterpret_cast<const t_heci_Write_Req*>(m)->v_SemaphoreId); break;
    case HECI_READ_REQ: {
      const auto* r = reinterpret_cast<const t_heci_Read_Req*>(m);
      std::memset(r->p_Addr_Data, 0x5A, r->v_NbData);  // the requester's buffer is filled
      RtkSemProduce(r->v_SemaphoreId);
      break;
    }
    case HECI_ENABLE_REQ: RtkSemProduce(reinterpret_cast<const t_heci_Enable_Req*>(m)->v_SemaphoreId); break;
    case HECI_DISABLE_REQ: RtkSemProduce(reinterpret_cast<const t_heci_Disable_Req*>(m)->v_SemaphoreId); break;
  }
  return nullptr;
}

// The I2C driver: every transfer succeeds at once (a read gives zeros).
const t_OperationDescriptor* I2c(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == I2C_READ_REQ) {
    const auto* r = reinterpret_cast<const t_hi2c_ReadReq*>(m);
    std::memset(r->p_Data, 0, r->v_Length);
    *r->p_Status = 1;
    RtkSemProduce(r->v_SemaphoreId);
  } else if (m->v_OperationType == I2C_WRITE_REQ) {
    const auto* r = reinterpret_cast<const t_hi2c_WriteReq*>(m);
    *r->p_Status = 1;
    RtkSemProduce(r->v_SemaphoreId);
  }
  return nullptr;
}

constexpr t_OperationType kFamilies[] = {TAT_AUDIO_REQ, TAT_RF_REQ, TAT_SC_REQ,    TAT_ADC_REQ, TAT_SIM_REQ,
                                         TAT_INIT_REQ,  TAT_MAIN_REQ, TAT_FLASH_REQ, TAT_PMU_REQ};

void Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const std::vector<u8>& vp_Body) {
  const u16 n = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(n));
  if (!m) return;
  if (!vp_Body.empty()) std::memcpy(reinterpret_cast<u8*>(m) + sizeof(t_MsgHeader), vp_Body.data(), vp_Body.size());
  m->v_Length = n;
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, m) != RTK_OK)
    RtkReleaseMemory(m);
  rtktest_RunFor(100'000);
}

void SoftOnly(std::vector<u8>& b);
void CutWaits(std::vector<u8>& b);

// A factory-test object from the serial link to the switch.
void FromPc(std::vector<u8> vp_Data) {
  // 0x6930 in a main command would spin until a watchdog restart.
  if (vp_Data.size() >= 10 && vp_Data[6] == 0x3C && vp_Data[7] == 0x0B && vp_Data[8] == 0x69 && vp_Data[9] == 0x30)
    vp_Data[9] = 0x38;
  if (vp_Data.size() > 8 && vp_Data[6] == 0x3C && (vp_Data[7] == 0x01 || vp_Data[7] == 0x02)) {
    std::vector<u8> body(vp_Data.begin() + 8, vp_Data.end());
    if (vp_Data[7] == 0x01)
      SoftOnly(body);
    else
      CutWaits(body);
    std::copy(body.begin(), body.end(), vp_Data.begin() + 8);
  }
  std::vector<u8> b(sizeof(t_drv_DataInd) - sizeof(t_MsgHeader) + vp_Data.size());
  b[0] = MIS_OBJ_TAT;
  b[2] = static_cast<u8>(vp_Data.size());
  b[3] = static_cast<u8>(vp_Data.size() >> 8);
  if (!vp_Data.empty()) std::memcpy(b.data() + 8, vp_Data.data(), vp_Data.size());
  Send(PROCESS_SL3, PROCESS_MIS, MOBI_DRV_DATA_IND, b);
}

// The results the frame's jobs expect, one per code, with values that
// move from frame to frame.
void DspResults(u32 vp_Frame) {
  for (u8 q = 0; q < DSP_NB_QUEUES; ++q) {
    for (u8 k = tatrf_ExpectedCount(q); k > 0; --k) {
      for (u8 w = 0; w < 8; ++w) a_Dsp_JobResult[q].words[w] = static_cast<u16>(-400 + 37 * (vp_Frame + w + k));
      v_dsp_QueueId = q;
      tatf0_02JobControl();
    }
  }
}

void Ticks(u32 n) {
  for (u32 i = 0; i < n; ++i) {
    RtkEnterRegion();
    Rtk8_TimerHandler();
    tat1_06Idle();  // one TDMA frame of factory-test mode per tick
    DspResults(i);
    RtkLeaveRegion();
  }
  rtktest_RunFor(100'000);
}

// No full DSP boot.
void SoftOnly(std::vector<u8>& b) {
  if (b.size() < 2 || b[0] != 0x6D) return;
  if (b[1] == 0x00 && b.size() >= 3 && (b[2] == 0 || b[2] == 3)) b[2] = 1;
  if (b[1] == 0x18 && b.size() >= 11 && b[10] == 4) b[10] = 0;
}

// The waits a system-control command sets are cut to a few ticks.
void CutWaits(std::vector<u8>& b) {
  if (b.size() < 2 || b[0] != 0x6F) return;
  if (b[1] == 0x78 && b.size() >= 10) b[8] = b[9] = 0;                      // write-and-wait: value >> 16
  if (b[1] == 0xA0 && b.size() >= 10) b[2] = b[3] = b[8] = b[9] = 0;        // port toggle: high and low times
  if (b[1] == 0x20 && b.size() >= 4) b[2] = 0, b[3] &= 3;                   // sleep time
}

void Platform() {
  fixture_PowerOn();
  // The flash family reads a short image: its parsing, not its length, is
  // under test.
  static const bool s_Memories = hostnor_PowerOn(nullptr) && hostnor_AttachBus() && hostxram_AttachBus();
  FUZZ_CHECK(s_Memories, "flash and external RAM stand-ins");
  v_tatfl_ImageEnd = 0x1000;
  rtkmsgtest::StartKernel();
  din3_GdClearReports();
  bustest_AttachProcessor();
  hostdsp_Reset();
  hostdsp_AttachBus();
  dsp_StartState();
  RtkInitSem(TAT_SEM_REQUESTER, 0, 1);
  RtkInitSem(DUA_SEM_OPEN_CLOSE, 1, 1);  // the UART1 loop test opens the serial link's driver
  v_UartAvailable[0] = v_UartAvailable[1] = true;
  tatmain_Reset();
  p_tatrf_SendDspCommands = DSP0_3Send;
  u8 vl_Prio = 100;
  const u8 vl_MisTask = rtktest_TaskOf(PROCESS_MIS), vl_TatTask = rtktest_TaskOf(PROCESS_TAT);
  for (u8 t = 2; t < RTK_NB_TASK; ++t) {
    if (rtktest_OwnLoop(t) || t == vl_MisTask || t == vl_TatTask) continue;
    rtktest_SpawnTask(t, vl_Prio++, [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  for (u8 p = 0; p < RTK_NB_PROCESS_IN_SYS; ++p)
    if (p != PROCESS_MIS && p != PROCESS_TAT && !rtktest_OwnLoop(rtktest_TaskOf(p)))
      rtktest_HostFunction(p, p == PROCESS_HECI ? Heci : p == PROCESS_HI2C ? I2c : Sink);
  rtktest_HostProcess(PROCESS_MIS, s_mis_Init);
  rtktest_HostProcess(PROCESS_TAT, s_tat_INIT);
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_TAT, &vl_Instance);
  rtktest_SpawnTask(vl_TatTask, 80, [=] { Rtk05_1RunProcess(rtktest_TaskDescriptor(vl_TatTask)); });
  rtktest_SpawnTask(vl_MisTask, 200, [=] {
    mis6_0MisModuleInit();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(vl_MisTask));
  });
  Send(PROCESS_ENV, PROCESS_MIS, MOBI_MIS_MEDIUM_MANAGER_INIT_REQ, {});
  std::vector<u8> c(sizeof(t_drv_ConnectCnf) - 8, 0);
  c[0] = MIS_OBJ_TAT;
  Send(PROCESS_SL3, PROCESS_MIS, MOBI_DRV_CONNECT_CNF, c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  Platform();
  for (int events = 0; !in.Empty() && events < 64; ++events) {
    switch (in.Byte() % 4) {
      case 0: FromPc(in.Chunk()); break;
      case 1: {
        const t_OperationType op = kFamilies[in.Byte() % (sizeof kFamilies / sizeof kFamilies[0])];
        std::vector<u8> body = in.Chunk();
        const u16 n = static_cast<u16>(8 + body.size());
        std::vector<u8> m = {u8(n >> 8), u8(n), 0, PROCESS_MIS, u8(in.Byte() & 1), PROCESS_TAT, u8(op >> 8), u8(op)};
        m.insert(m.end(), body.begin(), body.end());
        FromPc(m);
        break;
      }
      case 2: FromPc({0, 12, 0, PROCESS_ACC, 0, PROCESS_TAT, 0x3C, 0x07, 0x3C, 0x11, 1, 0}); break;
      case 3: Ticks(in.Byte()); break;
    }
  }
  Ticks(300);
  for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    if (r.v_Level == DIN_GD_BLOCKING && r.v_Code != MIS_ERR_PC_RECEIVER && r.v_Code != TATMAIN_GD_COMMAND)
      std::fprintf(stderr, "blocking report 0x%08X\n", static_cast<unsigned>(r.v_Code));
    FUZZ_CHECK(r.v_Level != DIN_GD_BLOCKING || r.v_Code == MIS_ERR_PC_RECEIVER || r.v_Code == TATMAIN_GD_COMMAND,
               "blocking General Defense report");
  }
  return 0;
}
