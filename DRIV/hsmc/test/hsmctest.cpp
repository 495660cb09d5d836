/*
 * Runs the card driver as a kernel task against simulated hardware and collects what it sends.
 * Send copies a body into a pool message and posts it to the driver; SapProcess copies each
 * message coming back into got, and Await advances simulated time until the wanted one is there,
 * leaving mark just behind it for Last. The driver's register accesses end in ChipRead and
 * ChipWrite, which share g_Chip with the tests. Attach comes first, then Insert and StartDriver,
 * then the requests; Detach cuts the links again.
 */
#include "hsmctest.h"

#include "bustest.h"
#include "din3gd.h"
#include "hostcpu.h"
#include "hosttimer.h"
#include "look.h"

// The MMI's answer to the card driver: a call in progress.
bool g_InCall;
bool CheckInCallState() { return g_InCall; }

namespace hsmctest {

Chip g_Chip;

namespace {

enum : u8 { SAP_TASK = 30, SAP_PRIO = 90, HSMC_PRIO = 170 };
enum : u8 { LINE_FRAME = 14 };
// Two GSM frames of 4.615385 ms, about 9.23 ms: the period of the kernel's timer interrupt in this
// rig.
constexpr u64 kTickNs = 2 * 4615385;

// Points to the got of the attached Driver; null while none is attached, and SapProcess then drops
// what it receives.
std::vector<Received>* g_Got;

const t_OperationDescriptor* SapProcess(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || !g_Got) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  // The body starts right behind the header, and v_Length counts both, so the header's size is
  // taken off below.
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  g_Got->push_back({m->v_OperationType, m->s_Transmitter,
                    std::vector<u8>(b, b + (m->v_Length - sizeof(t_MsgHeader)))});
  return nullptr;
}

const t_ProcessDescriptor g_SapProcesses[] = {
    {{.p_CFunction = SapProcess}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_SAP},
};
const t_TaskDescriptor g_SapDesc = {g_SapProcesses, SAP_TASK, SAP_TASK, 1};

// ---- Power chip ----------------------------------------------------------
void ChipRead(u8, u8, u8 reg, u8* data, u8 count) {
  for (u8 i = 0; i < count; ++i) {
    const u8 r = static_cast<u8>(reg + i);
    u8 v = 0;
    // Reading the interrupt status clears it, so each flag is seen by one read only.
    if (r == DSMC_CHIP_IT_STATUS) {
      v = g_Chip.flags;
      g_Chip.flags = 0;
    } else if (r == DSMC_CHIP_SIM_CONTROL) {
      v = g_Chip.control;
    } else if (r == DSMC_CHIP_SIM_STATUS) {
      // Bits 0 and 1 are live, supply on and card present; the other bits read back as last
      // written.
      v = static_cast<u8>((g_Chip.status & ~0x03) | (hostsim_Active() ? 1 : 0) | (g_Chip.present ? 2 : 0));
    }
    data[i] = v;
  }
}

void ChipWrite(u8, u8, u8 reg, u8* data, u8 count) {
  for (u8 i = 0; i < count; ++i) {
    const u8 r = static_cast<u8>(reg + i), v = data[i];
    if (r == DSMC_CHIP_SIM_CONTROL) {
      ++g_Chip.writes34;
      g_Chip.control = v;
      // Bit 4 switches the supply and bit 0 picks the class: 0x11 activates at class B, 0x10 at
      // class C. Writing the same value again neither activates nor counts a second time.
      const bool on = (v & 0x10) != 0;
      if (on && !hostsim_Active() && g_Chip.present) {
        ++g_Chip.activations;
        hostsim_Activate(v & 1 ? hostsim::kClassB : hostsim::kClassC);
      }
      if (!on && hostsim_Active()) hostsim_Deactivate();
    } else if (r == DSMC_CHIP_SIM_STATUS) {
      g_Chip.status = v;
      hostsim_SetClockStopHigh((v & 0x08) != 0);
    }
  }
}

// Sources add up and stay enabled until Attach starts with a new Chip.
void ChipEnable(u8, u8, u32 sources) { g_Chip.enabled |= sources; }

const t_dsmc_ChipAccess kChip = {ChipRead, ChipWrite, ChipEnable};

// The chip reports a mute card or an early answer to its interrupt
// demultiplexer, which calls the driver's entries.
void AnswerTiming(u8 kind) {
  if (kind == HOSTSIM_MUTE && (g_Chip.enabled & DSMC_SRC_MUTE)) {
    g_Chip.flags = static_cast<u8>(g_Chip.flags | 0x08);
    hsmc2_20InterfaceMuteError();
  }
  if (kind == HOSTSIM_EARLY_ANSWER && (g_Chip.enabled & DSMC_SRC_EARLY)) {
    g_Chip.flags = static_cast<u8>(g_Chip.flags | 0x10);
    hsmc2_21InterfaceEarlyError();
  }
}

// Timer demultiplexer: compare 1 reached with its interrupt enabled.
void TimerLine() {
  if ((hosttimer_Read8(HOSTTIMER_FLAGS) & HOSTTIMER_FLAG_COMPARE1) &&
      (hosttimer_Read16(HOSTTIMER_CONTROL) & HOSTTIMER_CTL_COMPARE1)) {
    // The compare is disabled and its flag cleared before the driver is called, so a compare that
    // the driver sets up inside the call is not wiped out afterwards.
    hosttimer_Write16(HOSTTIMER_CONTROL,
                      static_cast<u16>(hosttimer_Read16(HOSTTIMER_CONTROL) & ~HOSTTIMER_CTL_COMPARE1));
    hosttimer_Write8(HOSTTIMER_FLAGS, static_cast<u8>(hosttimer_Read8(HOSTTIMER_FLAGS) & ~HOSTTIMER_FLAG_COMPARE1));
    dsmc0_2TimerInterrupt();
  }
}

void Frame(void*) {
  hostcpu_RaiseLine(LINE_FRAME);
  // Schedules itself again, so one call from Attach keeps the tick going.
  hostcpu_ScheduleIn(kTickNs, Frame, nullptr);
}

}  // namespace

hostsim::SimProfile Profile(std::vector<std::pair<std::string, std::string>> edits) {
  // Placed ahead of the caller's edits, so CHV1 is already enabled when those are applied.
  edits.insert(edits.begin(), {"chv1 \"1234\" disabled", "chv1 \"1234\""});
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  EXPECT_TRUE(hostsim::DefaultProfileWith(edits, p, err)) << err.line << ": " << err.text;
  return p;
}

void Driver::Attach() {
  g_Chip = Chip{};
  g_InCall = false;
  hostsim_Reset();
  hostsim_AttachCpu();
  hostsim_OnAnswerTiming(AnswerTiming);
  hosttimer_Reset();
  bustest_AttachProcessor();
  hostsim_AttachBus();
  hosttimer_AttachBus();
  dsmc2_0SetChipAccess(&kChip);
  rtktest_SetInterrupt(HOSTSIM_LINE_STATUS, 6, [] { dsmc0_0SIMStatInterrupt(); }, true);
  rtktest_SetInterrupt(HOSTSIM_LINE_DMA, 6, [] { dsmc0_1DMAStatInterrupt(); }, true);
  rtktest_SetInterrupt(HOSTTIMER_LINE, 5, TimerLine);
  rtktest_SetInterrupt(LINE_FRAME, 4, [] { Rtk8_TimerHandler(); });
  hostcpu_ScheduleIn(kTickNs, Frame, nullptr);
  g_Got = &got;
  s_ProcessImplementationTable[PROCESS_SAP] = {&g_SapDesc, 0};
  rtktest_SpawnTask(SAP_TASK, SAP_PRIO, [] { Rtk05_1RunProcess(&g_SapDesc); });
  // Tests compare the number of reports with zero, so earlier ones must be gone before the driver
  // starts.
  din3_GdClearReports();
}

void Driver::Detach() {
  g_Got = nullptr;
  dsmc2_0SetChipAccess(nullptr);
  hostsim_Reset();
}

void Driver::Insert(hostsim::SimProfile profile) {
  card = std::make_unique<hostsim::SimCard>(std::move(profile));
  hostsim_InsertCard(card.get());
}

void Driver::StartDriver() {
  rtktest_HostProcess(PROCESS_HSMC, s_hsmc_Off);
  rtktest_SpawnTask(8, HSMC_PRIO, [] {
    hsmc0_00Init();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(8));
  });
  held_at_start = Held();
}

void Driver::Send(t_OperationType op, const std::vector<u8>& body, t_ProcessIdentity from) {
  // Only messages that arrive after this request can satisfy the next Await.
  mark = got.size();
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  if (!m) return;
  m->v_Length = len;
  std::copy(body.begin(), body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(from, rtk_MakeIdentity(0, PROCESS_HSMC), op, m);
}

void Driver::Command(u8 cla, u8 ins, u8 p1, u8 p2, u8 p3) {
  Send(TDA_REQ_DATA_FROM_CARD_REQ, {cla, ins, p1, p2, p3});
}

void Driver::Command(u8 cla, u8 ins, u8 p1, u8 p2, const std::vector<u8>& data) {
  // The data starts at offset 8, behind the five command bytes and three filler bytes. P3 is the
  // size cut to eight bits, so data must not exceed 255 bytes.
  std::vector<u8> body = {cla, ins, p1, p2, static_cast<u8>(data.size()), 0, 0, 0};
  body.insert(body.end(), data.begin(), data.end());
  Send(TDA_SEND_DATA_TO_CARD_REQ, body);
}

void Driver::Run(u64 ns) { rtktest_RunFor(ns); }

// Looks from mark on and runs the kernel in steps of 1 ms. Messages before the wanted one are
// skipped for later calls too, and on a timeout mark moves to the end of got.
bool Driver::Await(t_OperationType op, u64 max_ns) {
  const size_t seen = mark;
  const u64 end = hostcpu_Now() + max_ns;
  while (hostcpu_Now() < end) {
    for (size_t i = seen; i < got.size(); ++i)
      if (got[i].op == op) {
        mark = i + 1;
        return true;
      }
    rtktest_RunFor(1'000'000);
  }
  for (size_t i = seen; i < got.size(); ++i)
    if (got[i].op == op) return true;
  mark = got.size();
  return false;
}

std::vector<u8> Driver::Exchange(u8 cla, u8 ins, u8 p1, u8 p2, u8 p3) {
  Command(cla, ins, p1, p2, p3);
  if (!Await(TDA_ANSWER_FROM_CARD_CNF)) return {};
  return Last().body;
}

std::vector<u8> Driver::Exchange(u8 cla, u8 ins, u8 p1, u8 p2, const std::vector<u8>& data) {
  Command(cla, ins, p1, p2, data);
  if (!Await(TDA_ANSWER_FROM_CARD_CNF)) return {};
  return Last().body;
}

bool Driver::PowerUp(u8 type) {
  StartDriver();
  Init();
  if (!Await(TDA_CARD_PRESENCE_ACTIVE_IND)) return false;
  Reset(type);
  return Await(TDA_RESET_CARD_CNF);
}

bool Driver::HasGd(u32 code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == code) return true;
  return false;
}

const t_OperationDescriptor* Driver::State() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_HSMC, 0, &s);
  return s;
}

// Adds up the clusters in use over all pools; only the difference between two calls has a meaning
// for the tests.
u16 Driver::Held() {
  u16 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n = static_cast<u16>(n + d.v_NeededClusters);
  return n;
}

}  // namespace hsmctest
