// Test rig of the application area: the flash file system with volume
// "app" (formatted, not yet holding the directories), the kernel's pools,
// timers and mailboxes, the area manager and the file service in task 23,
// and recording processes in the places of their requesters. A rig that
// runs a real process in one of those places hosts it before SetUp ends
// (Real()).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "din3gd.h"
#include "ffsrig.h"
#include "gfl.h"
#include "henmsg.h"
#include "mea.h"
#include "rtkmsg.h"
#include "rtkpool.h"
#include "rtktest.h"
#include "rtktestcore.h"
#include "rtktimer.h"
#include "spa.h"

// Boots a small system for each test and gives it a way to talk to the processes under test.
// Send() posts a message and lets the tasks run, Record() stores what reaches the recorded
// processes in g_Got, and Of() and Msg::As() read it back. The descriptor tables declared here
// stand for process states: SetUp() hosts processes with two of them, and tests compare their
// addresses with what State() returns.
extern const t_OperationDescriptor ar_mea_Init[];
extern const t_OperationDescriptor a_mea_Idle[];
extern const t_OperationDescriptor a_mea_ShutDownAppli[];
extern const t_OperationDescriptor a_mea_ShutDown[];
extern const t_OperationDescriptor a_spa_Ready[];

namespace meatest {

// A copy of a received message, header included, that outlives the message itself. Pointers inside
// the bytes are copied as they are, so what they point to still has to be released by the test.
struct Msg {
  t_OperationType op;
  u8 from, to, to_instance;
  std::vector<u8> bytes;
  template <typename T>
  T As() const {
    T t{};
    // The shorter of the two sizes is copied: a message smaller than T leaves the remaining fields
    // zero, a longer one is cut. T has to begin with the message header, as the bytes do.
    std::memcpy(static_cast<void*>(&t), bytes.data(), std::min(sizeof t, bytes.size()));
    return t;
  }
};
inline std::vector<Msg> g_Got;

inline const t_OperationDescriptor* Record(t_RtkObject* o) {
  // Objects other than messages are passed over and leave no trace in g_Got.
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Transmitter), rtk_IdentityProcess(m->s_Receiver),
                   rtk_IdentityInstance(m->s_Receiver), std::vector<u8>(b, b + m->v_Length)});
  return nullptr;
}

// Returns copies in order of arrival, so a result stays usable after g_Got is cleared.
inline std::vector<Msg> Of(t_OperationType op) {
  std::vector<Msg> v;
  for (const Msg& m : g_Got)
    if (m.op == op) v.push_back(m);
  return v;
}

// A UCS-2 file name: count, then the characters.
inline std::vector<u16> Name(const std::string& s) {
  // For card.vcf this gives 8, the eight characters, then zeros up to the fixed size. A longer
  // name would lose characters while the count kept the full length.
  std::vector<u16> v{static_cast<u16>(s.size())};
  // The cast to u8 prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (char c : s) v.push_back(static_cast<u8>(c));
  v.resize(SPA_NAME_CHARS + 1);
  return v;
}
inline void SetName(t_spa_Filename& f, const std::string& s) {
  const std::vector<u16> v = Name(s);
  // Copies the whole name field, not just the used characters; the padding done by Name() supplies
  // the rest.
  std::memcpy(f, v.data(), sizeof f);
}

inline bool HasGd(u32 code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == code) return true;
  return false;
}

class AreaTest : public ::testing::Test {
 protected:
  // Processes the rig records; a derived rig takes one out to run it.
  std::vector<u8> recorded_ = {PROCESS_ENV,  PROCESS_MMI, PROCESS_ATPCTM, PROCESS_WCTR, PROCESS_MMS,
                               PROCESS_MMSMEDIA, PROCESS_IRMC, PROCESS_SMO, PROCESS_SMPB, PROCESS_TAT};

  // The order matters: kernel and file system first, then the processes and their instances, and
  // the tasks last, so that no task runs before its processes are hosted. The manager's start
  // indication is left to the test.
  void SetUp() override {
    ASSERT_TRUE(ffsr_Boot());
    RtkInitSem(22, 1, 1);
    gfl00_01Initialisations();
    p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MEA};
    Rtk8_InitTimers(a_TimDescTable);
    v_MbxMsgCountingEnabled = 1;
    for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
    rtktest_RouteProcesses();
    p_RtkProcessTracePoint1 = nullptr;
    p_RtkProcessTracePoint2 = nullptr;
    g_Got.clear();
    // A set, because processes can share a task and each task is to be spawned once.
    std::set<u8> tasks;
    for (u8 p : recorded_) {
      rtktest_HostFunction(p, Record);
      tasks.insert(rtktest_TaskOf(p));
    }
    HostReal();
    // Read after HostReal(), which may therefore still fill real_ itself.
    for (u8 p : real_) tasks.insert(rtktest_TaskOf(p));
    rtktest_HostProcess(PROCESS_MEA, ar_mea_Init);
    rtktest_HostProcess(PROCESS_SPA, a_spa_Ready);
    mea0_0InitInstance();
    spa0_0InitInstance();
    tasks.insert(23);
    for (u8 t : tasks)
      ASSERT_EQ(rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); }),
                RTK_OK);
    // Reports made during the set-up are dropped, so HasGd() and TearDown() see only those of the
    // test.
    din3_GdClearReports();
  }
  // Every test also fails if a blocking report was made while it ran, even when its own checks
  // passed.
  void TearDown() override {
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING) << std::hex << din3_GdReport(i).v_Code;
    ffsr_Shutdown();
  }
  // Hosts the derived rig's real processes (listed in real_).
  virtual void HostReal() {}
  std::vector<u8> real_;

  // The start as the environment gives it.
  static void Start() {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(0, PROCESS_MEA), MOBI_ENV_MEA_INIT_IND);
    Run();
  }
  static void Run() { rtktest_RunFor(100'000'000); }
  template <typename T>
  static void Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const T& rp_Body) {
    // Both ends are instance 0. The tasks run before this returns, so answers that need no tick
    // can be checked straight after the call.
    rtk_SendMsg(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, rp_Body);
    Run();
  }
  static void Tick(u32 vp_Count) {
    for (u32 i = 0; i < vp_Count; ++i) {
      RtkEnterRegion();
      Rtk8_TimerHandler();
      RtkLeaveRegion();
      // Running after each tick lets the messages of an expired timer be handled before the next
      // tick counts.
      rtktest_RunFor(1'000'000);
    }
  }
  static const t_OperationDescriptor* State(u8 vp_Process, u8 vp_Instance = 0) {
    // Stays null if the call stores no state.
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(vp_Process, vp_Instance, &s);
    return s;
  }
  static bool Exists(const char* pp_Path) {
    t_gfl_Stat st;
    return gfl05_06Stat(pp_Path, &st) == 0;
  }
  static void Put(const std::string& rp_Path, const std::string& rp_Data) {
    t_gfl_FILE* f = gfl02_02Fopen(rp_Path.c_str(), "w");
    // On failure this leaves Put() only; the calling test is marked as failed but goes on.
    ASSERT_NE(f, nullptr) << rp_Path;
    if (!rp_Data.empty()) gfl02_04Fwrite(rp_Data.data(), 1, static_cast<s32>(rp_Data.size()), f);
    gfl02_01Fclose(f);
  }
  static std::string Get(const std::string& rp_Path) {
    t_gfl_FILE* f = gfl02_02Fopen(rp_Path.c_str(), "r");
    // Keeps a missing file apart from an empty one, which gives an empty string.
    if (f == nullptr) return "<none>";
    std::string s;
    char a_Buf[512];
    // Reads until a call returns zero or less: 600 bytes arrive as 512 and 88, and the third call
    // ends the loop.
    for (s32 n; (n = gfl02_03Fread(a_Buf, 1, sizeof a_Buf, f)) > 0;) s.append(a_Buf, static_cast<size_t>(n));
    gfl02_01Fclose(f);
    return s;
  }
};

}  // namespace meatest
