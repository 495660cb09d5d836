/*
 * Runs MAC as a kernel task beside one recording process that stands in for five neighbours. SetUp
 * points the neighbours' process entries at that process and starts both tasks. Inject and Expire
 * then drive MAC, and its messages to the neighbours land in the fixture's got list through
 * g_Test.
 */
#include "mactest.h"

#include "rtktestcore.h"

namespace mactest {

namespace {

enum : u8 { MAC_TASK = 3, MAC_PRIO = 200, NEIGHBOURS_TASK = 30, NEIGHBOURS_PRIO = 210 };

MacTest* g_Test;

const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  g_Test->got.push_back({m->v_OperationType, m->s_Receiver, Bytes(b, b + n)});
  return nullptr;
}

const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RR},
};
const t_TaskDescriptor g_Desc = {g_Processes, NEIGHBOURS_TASK, NEIGHBOURS_TASK, 1};

}  // namespace

void MacTest::SetUp() {
  KernelTest::SetUp();
  din3_GdClearReports();
  g_Test = this;
  // The five processes share entry 0 of g_Desc, so the receiver kept in each record is what tells
  // them apart.
  for (u8 p : {PROCESS_L1A, PROCESS_RR, PROCESS_RLU, PROCESS_RLD, PROCESS_GMM}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_MAC, s_mac_WaitingInfos);
  mac00_00Init();
  StartTask(NEIGHBOURS_TASK, NEIGHBOURS_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  StartTask(MAC_TASK, MAC_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(MAC_TASK)); });
}

void MacTest::TearDown() { g_Test = nullptr; }

void MacTest::Inject(t_OperationType op, const Bytes& body, u8 from) {
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_MAC));
  Run();
}

void MacTest::Expire(t_OperationType op) {
  RtkStartTimer(mac_TimerId(op), MAC_TASK, 1, RTK_TIMER_ONE_SHOT, 0);
  Ticks(2);
}

std::vector<u64> MacTest::Reports() {
  std::vector<u64> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    // The level sits above the 32-bit code: level 1 with code 0xD08A7570 gives 0x1D08A7570.
    v.push_back(u64{r.v_Level} << 32 | r.v_Code);
  }
  return v;
}

}  // namespace mactest
