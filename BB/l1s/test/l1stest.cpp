/*
 * Captures what layer 1 sends during a test and turns its traces into values a test can compare.
 * SetUp aims a file-level pointer at the fixture's vector, Record puts one task behind the chosen
 * process names, and that task's handler copies each message it gets into the vector until
 * TearDown clears the pointer. Calls and Journal do not need that task: they read the placeholder
 * ring and the play-back area directly.
 */
#include "l1stest.h"

#include "bustest.h"
#include "din3gd.h"
#include <algorithm>

#include "l1t.h"
#include "rtkproc.h"

namespace l1test {

namespace {

enum : u8 { RECORD_TASK = 30, RECORD_PRIO = 90, MAX_RECORDED = 5 };

std::vector<Received>* g_Got;
u32 g_Mark;

const t_OperationDescriptor* Recorder(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE || !g_Got) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got->push_back({m->s_Receiver, m->s_Transmitter, m->v_OperationType, std::vector<u8>(b, b + m->v_Length)});
  return nullptr;
}

t_ProcessDescriptor g_Processes[MAX_RECORDED];
t_TaskDescriptor g_Desc;

}  // namespace

void L1Test::SetUp() {
  KernelTest::SetUp();
  bustest_AttachProcessor();
  din3_GdClearReports();
  g_Got = &got;
  // The mark starts at the present count, so calls from earlier tests and from the kernel set-up
  // stay out.
  g_Mark = v_l1t_PendingCallCount;
}

bool Has(const std::vector<std::string>& pp_Calls, const char* pp_Name) {
  return std::find(pp_Calls.begin(), pp_Calls.end(), pp_Name) != pp_Calls.end();
}

std::vector<std::string> Calls() {
  std::vector<std::string> v;
  // The count goes past the ring size: call 70 lies in slot 70 % 64 = 6. The names are complete
  // only if at most 64 calls ran since the last read.
  for (; g_Mark < v_l1t_PendingCallCount; ++g_Mark) v.emplace_back(a_l1t_PendingCalls[g_Mark % L1T_PENDING_CALLS].p_Name);
  return v;
}

void L1Test::TearDown() { g_Got = nullptr; }

void L1Test::Record(std::initializer_list<u8> pp_Processes) {
  u8 n = 0;
  for (u8 vl_Name : pp_Processes) {
    if (n == MAX_RECORDED) break;
    g_Processes[n] = {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, vl_Name};
    s_ProcessImplementationTable[vl_Name] = {&g_Desc, n};
    ++n;
  }
  // Filled before the task starts, and static because the process table and the task both refer to
  // it after this method returns.
  g_Desc = {g_Processes, RECORD_TASK, RECORD_TASK, n};
  StartTask(RECORD_TASK, RECORD_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
}

std::vector<JournalRecord> Journal() {
  std::vector<JournalRecord> v;
  const u8* p = l1t_AreaStart() + L1T_START_RECORD;
  auto be = [](const u8* q, u32 n) {
    u32 x = 0;
    for (u32 i = 0; i < n; ++i) x = x << 8 | q[i];
    return x;
  };
  // Once the area has wrapped, the write position is near the start again, so only the records
  // since the wrap are walked.
  while (p < p_l1t_playback && *p != L1T_END) {
    const u8 type = *p++;
    u32 bytes = 0, key = 0;
    switch (type) {
      // The length field covers the kernel header too, so it is the size of all the data behind
      // the type byte.
      case L1T_MSG: bytes = be(p, 2), key = be(p + 6, 2); break;
      case L1T_FI_SLEEP: bytes = 6, key = be(p, 4); break;
      case L1T_FI: bytes = 4, key = be(p, 4); break;
      case L1T_DSP_RESULT:
      case L1T_TIMER: bytes = 1, key = *p; break;
      case L1T_DEFENSE: bytes = 4, key = be(p, 4); break;
      // DSP command and read records, types 0x10 and up, also end here, so a journal holding them
      // fails the test.
      default: ADD_FAILURE() << "record type " << int(type); return v;
    }
    if (p + bytes > p_l1t_playback) {
      ADD_FAILURE() << "record of type " << int(type) << " runs past the write position";
      return v;
    }
    v.push_back({type, key, std::vector<u8>(p, p + bytes)});
    p += bytes;
  }
  // An end marker met early leaves the loop as well; this check tells that case from a complete
  // walk.
  EXPECT_EQ(p, p_l1t_playback);
  EXPECT_EQ(*p_l1t_playback, L1T_END);
  return v;
}

bool L1Test::HasGd(u8 vp_Level, u32 vp_Code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == vp_Code && din3_GdReport(i).v_Level == vp_Level) return true;
  return false;
}

u32 L1Test::GdCount() { return din3_GdReportCount(); }

u32 L1Test::Held() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

}  // namespace l1test
