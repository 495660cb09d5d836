/*
 * Logs what the task asks of power saving and trace, and starts the task among recording
 * processes. Requests go in by mail under a chosen sender's name. Calls and Sent each keep a mark
 * of what was already read, so a test sees only what came since its last look.
 */
#include "l1atest.h"

#include <algorithm>
#include <cstring>

#include "dpw.h"
#include "trace.h"

t_l1a_NeedLog s_l1a_NeedLog;

void dpw0_1SetSleepTime(u16 vp_AskedSleepTime) {
  ++s_l1a_NeedLog.v_SleepCalls;
  s_l1a_NeedLog.v_LastSleep = vp_AskedSleepTime;
  if (vp_AskedSleepTime == 0) v_dpw_AskedSleepTime = 0xFFFF;
}

void tra1_2TraceApplOutput(u8, u8, u8 vp_Code, u8*, s16 vp_Size, void* pp_Data) {
  ++s_l1a_NeedLog.v_TraceCalls;
  s_l1a_NeedLog.v_LastTraceCode = vp_Code;
  s_l1a_NeedLog.v_LastTraceSize = vp_Size;
  // The sign test comes first, as a negative size would turn huge in size_t; at most 32 octets are
  // kept, while the logged size stays uncut.
  if (pp_Data && vp_Size > 0)
    std::memcpy(s_l1a_NeedLog.a_LastTrace, pp_Data, std::min<size_t>(sizeof s_l1a_NeedLog.a_LastTrace, vp_Size));
}

namespace l1atest {

void L1aTest::SetUp() {
  L1Test::SetUp();
  Record({PROCESS_RR, PROCESS_MAC, PROCESS_L2M, PROCESS_ENV, PROCESS_HA2D});
  calls_seen = v_l1a_PendingCallCount;
}

std::vector<std::string> L1aTest::Calls() {
  std::vector<std::string> v;
  // The count runs on while the names sit in a ring, so look before more than L1A_PENDING_CALLS
  // calls pile up.
  for (; calls_seen < v_l1a_PendingCallCount; ++calls_seen)
    v.emplace_back(a_l1a_PendingCalls[calls_seen % L1A_PENDING_CALLS].p_Name);
  return v;
}

void TaskTest::SetUp() {
  L1aTest::SetUp();
  StartTask(1, 240, [] { l1a0_2AsynchTask(); });
  // Marked again, so calls made while the task starts do not show in the test's first look.
  calls_seen = v_l1a_PendingCallCount;
  din3_GdClearReports();
}

void TaskTest::SendBare(t_OperationType vp_Op, u8 vp_From) {
  auto* m = static_cast<Msg_t*>(RtkGetMemory(sizeof(t_MsgHeader)));
  m->Header.v_OperationType = vp_Op;
  Mail(m, vp_From);
}

void TaskTest::Mail(Msg_t* pp_Msg, u8 vp_From) {
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_L1A),
                          pp_Msg->Header.v_OperationType, &pp_Msg->Header);
}

void TaskTest::PostModeOrder(t_OperationType vp_Op) { l1a2_16FifoSend(l1a2_17FifoAlloc(vp_Op)); }

std::vector<l1test::Received> TaskTest::Sent() {
  std::vector<l1test::Received> v(got.begin() + static_cast<long>(got_seen), got.end());
  got_seen = got.size();
  return v;
}

}  // namespace l1atest
