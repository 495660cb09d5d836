#include "spvtest.h"

#include <cstring>

#include "din3gd.h"
#include "rapi.h"
#include "rapparam.h"
#include "spvcomi.h"
#include "spvneti.h"
#include "tipc.h"
#include "upvi.h"

namespace spvtest {

u32 g_CurrentMcc = 0;
u16 g_VisitedMcc = 0xFFFF;

namespace {

enum : u8 { RECORDER_TASK = 30, RECORDER_PRIO = 90 };
constexpr u8 k_NbRecorders = sizeof ka_Recorders;

SpvTest* g_Test;

const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Test->got.push_back({m->s_Receiver, m->s_Transmitter, m->v_OperationType, m, std::vector<u8>(b, b + m->v_Length)});
  if (g_Test->on_receive) g_Test->on_receive(m);
  return nullptr;
}

t_ProcessDescriptor ga_Processes[k_NbRecorders];
const t_TaskDescriptor k_Task = {ga_Processes, RECORDER_TASK, RECORDER_TASK, k_NbRecorders};

// RAM of the router, the file table and the placeholders as every start finds it.
struct t_Image {
  void* p_At;
  std::vector<u8> a_Bytes;
};
template <typename T>
t_Image Keep(T& rp_Object) {
  const u8* b = reinterpret_cast<const u8*>(&rp_Object);
  return {&rp_Object, std::vector<u8>(b, b + sizeof rp_Object)};
}
const std::vector<t_Image> g_Images = {
    Keep(a_rap_BroadcastedMessages), Keep(a_rap_CnfBroadcastedAsInd), Keep(a_rap_ProcessesToBroadcastTo),
    Keep(a_upv_StatusOfFile),        Keep(v_upv_SimPhase),            Keep(v_upv_PhaseCPHS),
    Keep(s_upv_SimAccessRights),     Keep(v_upv_NbFloatingDigits),    Keep(p_upv_CheckGsmString),
    Keep(a_upv_HashTableUCS2),       Keep(g_CurrentMcc),              Keep(g_VisitedMcc),
    Keep(*p_TipcSecInitSharedMemory),
};

}  // namespace

void SpvTest::SetUp() {
  KernelTest::SetUp();
  ResetTables();
  RtkInitSem(RAP_SEMAPHORE, 1, 1);
  for (u8 i = 0; i < k_NbRecorders; ++i) {
    ga_Processes[i] = {{.p_CFunction = Record}, nullptr, RTK_PROCESS_FUNCTION, ka_Recorders[i]};
    s_ProcessImplementationTable[ka_Recorders[i]] = {&k_Task, i};
  }
  g_Test = this;
  StartTask(RECORDER_TASK, RECORDER_PRIO, [] { Rtk05_1RunProcess(&k_Task); });
  din3_GdClearReports();
  held_at_start = Held();
}

void SpvTest::TearDown() { g_Test = nullptr; }

void SpvTest::ResetTables() {
  for (const t_Image& i : g_Images) std::memcpy(i.p_At, i.a_Bytes.data(), i.a_Bytes.size());
  rap1_7Init();
  upv5_11InitUCSHashTable();
}

t_MsgHeader* SpvTest::NewMsg(u16 vp_Length, u8 vp_First) {
  t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
  m->v_Length = vp_Length;
  u8* b = reinterpret_cast<u8*>(m);
  for (u16 i = sizeof(t_MsgHeader); i < vp_Length; ++i) b[i] = static_cast<u8>(vp_First + i - sizeof(t_MsgHeader));
  return m;
}

std::vector<u32> SpvTest::Gd() {
  std::vector<u32> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Code);
  return v;
}

std::vector<u8> SpvTest::GdLevels() {
  std::vector<u8> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Level);
  return v;
}

int SpvTest::Held() const {
  int n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n - held_at_start;
}

}  // namespace spvtest

// The call and network supervisors' answers, as the test sets them.
u32 spc3_61CheckCurrentMcc() { return spvtest::g_CurrentMcc; }
u16 spn1_141GetVisitedMcc() { return spvtest::g_VisitedMcc; }
