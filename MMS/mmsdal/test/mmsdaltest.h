// Test rig of the MMS task: the flash file system with volume "app" and
// the MMS folders, the kernel's pools, timers and mailboxes, the engine
// semaphores, recording processes in the places of the MMI (51), the
// session scheduler (80) and the MMS network process (86), and the controller in task 27 (started by StartController).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dalrun.h"
#include "din3gd.h"
#include "ffsrig.h"
#include "gfl.h"
#include "mmsctr.h"
#include "mmsdal.h"
#include "rtkmsg.h"
#include "rtkpool.h"
#include "rtktest.h"
#include "rtktestcore.h"
#include "rtktimer.h"
#include "tfsapp.h"

namespace mmsdaltest {

struct Msg {
  t_OperationType op;
  u8 from, to;
  std::vector<u8> bytes;
  template <typename T>
  T As() const {
    T t{};
    std::memcpy(&t, bytes.data(), std::min(sizeof t, bytes.size()));
    return t;
  }
};
inline std::vector<Msg> g_Got;

inline const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Transmitter), rtk_IdentityProcess(m->s_Receiver),
                   std::vector<u8>(b, b + m->v_Length)});
  return nullptr;
}

inline std::vector<Msg> Of(t_OperationType op) {
  std::vector<Msg> v;
  for (const Msg& m : g_Got)
    if (m.op == op) v.push_back(m);
  return v;
}

inline std::vector<u16> U(const char* s) {
  std::vector<u16> v;
  while (*s) v.push_back(static_cast<u8>(*s++));
  v.push_back(0);
  return v;
}

// A UCS-2 text as 8 bits ("?" beyond ASCII).
inline std::string Narrow(const UCS2* t) {
  std::string s;
  for (; t != nullptr && *t != 0; ++t) s += *t < 0x80 ? static_cast<char>(*t) : '?';
  return s;
}

inline bool HasGd(u32 code, u8 level) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == code && din3_GdReport(i).v_Level == level) return true;
  return false;
}

class MmsTask : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ffsr_Boot());
    RtkInitSem(22, 1, 1);
    gfl00_01Initialisations();
    p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMS};
    TFFS_100TFFSInitBaseDir();
    Rtk8_InitTimers(a_TimDescTable);
    v_MbxMsgCountingEnabled = 1;
    for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
    rtktest_RouteProcesses();
    p_RtkProcessTracePoint1 = nullptr;
    p_RtkProcessTracePoint2 = nullptr;
    RtkInitSem(MMS_SEM_DEVICE, 1, 1);
    RtkInitSem(MMS_SEM_LIST, 1, 1);
    RtkInitSem(MMS_SEM_WAP, 0, 1);
    RtkInitSem(MMS_SEM_MMI, 0, 1);
    g_Got.clear();
    for (u8 p : {PROCESS_MMI, PROCESS_WNET, PROCESS_MMSSM, PROCESS_MMSNET}) rtktest_HostFunction(p, Record);
    for (u8 t : {29, 32})
      ASSERT_EQ(rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); }),
                RTK_OK);
    mmsdal1_0InitPrivateTimer();
    din3_GdClearReports();
  }
  void TearDown() override { ffsr_Shutdown(); }

  // The controller in task 27, in its initial state.
  static void StartController() {
    ASSERT_EQ(rtktest_SpawnTask(15, 115, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(15)); }), RTK_OK);
    rtktest_HostProcess(PROCESS_MMS, a_mmsctr_Init);
    ASSERT_EQ(rtktest_SpawnTask(27, 105, [] {
                mmsctr0_0Init();
                Rtk05_1RunProcess(rtktest_TaskDescriptor(27));
              }),
              RTK_OK);
  }
  // A message to the controller, then everything it leads to.
  template <typename T>
  static void Send(t_OperationType vp_Op, const T& rp_Body, u8 vp_From = PROCESS_MMI) {
    rtk_SendMsg(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_MMS), vp_Op, rp_Body);
    rtktest_RunFor(100'000'000);
  }
  static void Send(t_OperationType vp_Op) { Send(vp_Op, t_mmsctr_DummyReq{}); }
  // Runs fn in a task (30 is free in this rig) until it returns; each
  // task has a priority of its own.
  static void InTask(std::function<void()> fn, u8 vp_Task = 30) {
    ASSERT_EQ(rtktest_SpawnTask(vp_Task, static_cast<u8>(150 + vp_Task), std::move(fn)), RTK_OK);
    rtktest_RunFor(100'000'000);
  }
  // Kernel ticks as the frame interrupt gives them, each followed by what
  // they lead to.
  static void Tick(u32 vp_Count) {
    for (u32 i = 0; i < vp_Count; ++i) {
      RtkEnterRegion();
      Rtk8_TimerHandler();
      RtkLeaveRegion();
      rtktest_RunFor(1'000'000);
    }
  }
  // The engine started on its heap in the running task.
  static void StartEngine() {
    std::memset(ga_MmsClientHeap, 0, sizeof ga_MmsClientHeap);
    ASSERT_EQ(DAL_ApplicationInitialise(ga_MmsClientHeap, MMS_CLIENT_HEAP_SIZE), V3_ENoError);
  }
  static const t_OperationDescriptor* State() {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_MMS, 0, &s);
    return s;
  }
  static std::string File(u8 vp_Dir, const char* pp_Name) {
    const std::string path = std::string(TFS3FsDirs[vp_Dir]) + "/" + pp_Name;
    t_gfl_FILE* f = gfl02_02Fopen(path.c_str(), "r");
    if (f == nullptr) return "<none>";
    std::string s;
    char a_Buf[512];
    for (s32 n; (n = gfl02_03Fread(a_Buf, 1, sizeof a_Buf, f)) > 0;) s.append(a_Buf, static_cast<size_t>(n));
    gfl02_01Fclose(f);
    return s;
  }
  static void Put(u8 vp_Dir, const char* pp_Name, const std::string& rp_Data) {
    const std::string path = std::string(TFS3FsDirs[vp_Dir]) + "/" + pp_Name;
    gfl05_04Remove(path.c_str());
    t_gfl_FILE* f = gfl02_02Fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    gfl02_04Fwrite(rp_Data.data(), 1, static_cast<s32>(rp_Data.size()), f);
    gfl02_01Fclose(f);
  }
};

}  // namespace mmsdaltest
