// The factory-test process in task 17 with a recorder in the medium
// switch's place: every message TAT sends to the PC lands in `got`, in
// order, whole (header included).
//
//   class MyFamily : public tatpeer::TatTest {
//    protected:
//     void SetUp() override {
//       TatTest::SetUp();
//       tatmain_Reset();
//       StartTat();
//     }
//   };
//   TEST_F(MyFamily, VersionsAnswer) {
//     Send(TAT_SC_REQ, tatpeer::Be16(0x6F00));
//     ASSERT_EQ(got.size(), 1u);
//     EXPECT_EQ(got[0].op, 0x6F00);
//   }
#pragma once

#include <vector>

#include "l3proctest.h"
#include "rtkmsgtest.h"
#include "tatmain.h"

namespace tatpeer {

using Bytes = std::vector<u8>;

struct Rec {
  t_OperationType op;
  Bytes msg;
};
inline std::vector<Rec>* g_Got;

inline const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got->push_back({m->v_OperationType, Bytes(b, b + m->v_Length)});
  return nullptr;
}
inline const t_ProcessDescriptor g_Peers[] = {{{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MIS}};
inline const t_TaskDescriptor g_PeerTask = {g_Peers, 30, 30, 1};

inline Bytes Be16(u16 v) { return {u8(v >> 8), u8(v)}; }

class TatTest : public rtkmsgtest::KernelTest {
 protected:
  // TAT's instance created, the recorder in task 30 and TAT's task 17 running.
  void StartTat() {
    g_Got = &got;
    s_ProcessImplementationTable[PROCESS_MIS] = {&g_PeerTask, 0};
    rtktest_HostProcess(PROCESS_TAT, s_tat_INIT);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_TAT, &vl_Instance);
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_PeerTask); });
    StartTask(17, 80, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(17)); });
  }
  void TearDown() override { g_Got = nullptr; }
  // A message from the switch to TAT, then a millisecond of the kernel.
  static void Send(t_OperationType op, const Bytes& body) {
    Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, PROCESS_MIS, PROCESS_TAT));
    rtktest_RunFor(1'000'000);
  }

  std::vector<Rec> got;
};

}  // namespace tatpeer
