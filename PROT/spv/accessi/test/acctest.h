// The SIM start-up and the security supervisor in their tasks, over SIM
// access and a virtual card (saptest.h). Test processes stand in for the
// other supervisors, the MMI, the toolkit and the environment: each keeps
// what it gets, confirms the start-up steps asked with a confirmation, and
// answers the call releases, the card's deactivation and the network
// orders.
//
//   class MyTest : public acctest::AccTest {};
//   TEST_F(MyTest, X) {
//     UseCard(saptest::Profile({{"data 02", "data 03"}}));  // the default card (CHV1 disabled), phase 3
//     Start();                                    // MOBI_ENV_START_IND {0}, card in
//     EXPECT_EQ(AccState(), ar_acc_Idle);
//     EXPECT_NE(To(PROCESS_MMI, APPI_ACC_SPV_INIT_INFO_IND), nullptr);
//   }
#pragma once

#include <map>

#include "acc0int.h"
#include "saptest.h"
#include "spvseci.h"

namespace acctest {

extern std::vector<u8> g_HookCodes;  // every call of the factory-test hook
extern u8 g_HookAnswer;              // what it returns

class AccTest : public saptest::SapTest {
 protected:
  void SetUp() override;

 public:
  // MOBI_ENV_START_IND with the cause, then the card comes in (unless none).
  void Start(u8 vp_Cause = 0, bool vp_Card = true);
  // A message to ACC or SPE from a process (the body after the header).
  void ToAcc(t_OperationType vp_Op, const std::vector<u8>& vp_Body, u8 vp_From);
  void ToSpe(t_OperationType vp_Op, const std::vector<u8>& vp_Body, u8 vp_From = PROCESS_MMI);
  // An APPI_ code request with its codes, from the MMI.
  void PinReq(t_OperationType vp_Op, u8 vp_PinId, const std::vector<std::string>& vp_Codes);
  static const t_OperationDescriptor* AccState();
  static const t_OperationDescriptor* SpeState();

  // The last message that reached a process with this operation type.
  const saptest::Msg* To(u8 vp_Process, t_OperationType vp_Op) const;
  size_t CountTo(u8 vp_Process, t_OperationType vp_Op) const;
  // The InitIds of the steps that reached each process, in order.
  std::vector<u8> Steps(u8 vp_Process) const;
  // Every InitId in the order the steps were sent.
  std::vector<u8> AllSteps() const;

  std::vector<saptest::Msg> seen;  // every message to the stand-ins, in order
  std::map<u8, u8> next_init;      // step InitId -> v_NextInitId of its answer
  bool answer_steps = true;
};

}  // namespace acctest
