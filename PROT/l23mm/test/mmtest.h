// MM on the kernel, in task 7, with its neighbours replaced by one test
// process that records every message sent to them: RR (3), GMM (17), the CM
// router (21), the network supervisor (44), and SIM access (20), which also
// answers: binary
// reads from a card table (an absent file answers with a read error) and
// RUN GSM ALGORITHM by the XOR fold of Ki and RAND. Every SIM file of MM is
// accessible unless a test says otherwise.
//
//   class MyTest : public mmtest::MmTest {};
//   TEST_F(MyTest, X) {
//     card[57] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x00, 0x01};
//     Register({0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10});   // IMSI 001010000000001
//     EXPECT_EQ(State(), s_mm_WaitRrActiveReg);
//     EXPECT_EQ(Of(RR_ACT_REQ).size(), 1u);
//   }
#pragma once

#include <map>
#include <vector>

#include "l3proctest.h"
#include "mma0int.h"
#include "rtkmsgtest.h"

namespace mmtest {

using l3proctest::Bytes;
using l3proctest::Cat;
using l3proctest::kKi;
using l3proctest::XorFold;

struct Received {
  t_OperationType op;
  t_ProcessIdentity from, to;
  Bytes body;
};

// A CAPI variable parameter: its length byte and octets.
Bytes Var(const Bytes& v);

class MmTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void SetState(const t_OperationDescriptor* pp_State) { l3proctest::SetState(PROCESS_MM, pp_State); }
  static const t_OperationDescriptor* State() { return l3proctest::StateOf(PROCESS_MM); }

  // A message to MM, handled before the call returns.
  void Inject(t_OperationType op, const Bytes& body, u8 from = PROCESS_SPN);
  // An RR_DATA_IND carrying an L3 message.
  void InjectL3(const Bytes& l3);
  // Makes a message MM's input for a direct call of its functions.
  T_FsmMsg* Input(t_OperationType op, const Bytes& body, u8 from = PROCESS_RR);
  // CAPI_REG_REGISTRATION_REQ: GSM only, automatic, the IMSI given.
  void Register(const Bytes& imsi, u8 allowed = 1, u8 mode = 0, const Bytes& manual = {});
  static void Run() { rtktest_RunFor(1'000'000); }
  static void Ticks(u32 n) { Tick(n); }
  // Sets MM's file accessible or not for SIM access.
  static void Accessible(u8 vp_IndexId, bool vp_Yes);

  std::vector<Received> Of(t_OperationType op) const { return l3proctest::Of(got, op); }
  // Body of the last message of op received (empty when none).
  Bytes Last(t_OperationType op) const { return l3proctest::Last(got, op); }
  // The last RR_ACT_REQ received.
  T_rr_act_req LastAct() const;
  // IndexIds of the binary reads asked, in order.
  std::vector<u8> Reads() const;
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING) { return l3proctest::HasGd(code, level); }
  static u32 GdCount();

 public:
  std::vector<Received> got;
  std::map<u8, Bytes> card;
  u8 bare = 0;  // a file whose read answer comes without IndexId, length or data

 private:
  std::vector<T_FsmMsg*> kept_;
};

}  // namespace mmtest
