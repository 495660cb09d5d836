// The SM router and the seven SM entities in task 9, with GMM, SNDCP and
// the GPRS call and network supervisors replaced by one test process that
// records what reaches them. An SM frame sent to GMM is copied from its
// offset and released; like GMM, the recorder hands it to smr2_12DataCnf
// (T3380 and T3390 start) unless `gmm_holds` is set. The supervisor's NSAPI
// pool and QoS check are the test's (`next_nsapi`, `qos_ok`).
//
//   class MyTest : public smtest::SmTest {};
//   TEST_F(MyTest, X) {
//     Attach();
//     Capi(CAPI_SM_PDP_ACT_REQ, ActReq(5));
//     EXPECT_EQ(Frames().back(), (Bytes{0x0A, 0x41, 5, 3, ...}));
//   }
#pragma once

#include <gtest/gtest.h>

#include "l3proctest.h"
#include "rtkmsgtest.h"
#include "sm0int.h"

namespace smtest {

using l3proctest::Bytes;
using l3proctest::Cat;

using l3proctest::Rec;  // frame: the PDU of a unit-data request

// The test's stand-ins for the supervisor's functions.
inline u8 next_nsapi = 5;
inline bool qos_ok = true;
inline bool sim_mode_2 = false;

class SmTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A message to SMR, handled before the call returns.
  void Send(t_OperationType op, const Bytes& body, u8 from);
  void Capi(t_OperationType op, const Bytes& body) { Send(op, body, PROCESS_SPG); }
  void Sndcp(t_OperationType op, const Bytes& body) { Send(op, body, PROCESS_SN); }
  void Gmm(t_OperationType op, const Bytes& body = {}) { Send(op, body, PROCESS_GMM); }
  // An SM message from the network in MMSM_UNITDATA_IND (at offset 3).
  void Net(const Bytes& pdu);
  // Virtual time in seconds, timer ticks included.
  static void Seconds(double s);
  // GPRS signalling confirmed by GMM (a held request, if any, goes on).
  void Attach();

  std::vector<Rec> Of(t_OperationType op) const { return l3proctest::Of(got, op); }
  Bytes Last(t_OperationType op) const { return l3proctest::Last(got, op); }
  // The SM messages sent to GMM, in order.
  std::vector<Bytes> Frames() const;
  static const t_OperationDescriptor* State(u8 entity);
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING) { return l3proctest::HasGd(code, level); }

  // A mobile activation of the NSAPI run up to ACTIVATE PDP CONTEXT
  // REQUEST on TI value `ti` (the first free); then the network's accept
  // and SNDCP's answer leave the context active.
  void ActivatePending(u8 nsapi = 5);
  void Activate(u8 nsapi = 5, u8 ti = 0);

  std::vector<Rec> got;
  bool gmm_holds = false;
};

// CAPI_SM_PDP_ACT_REQ body: dynamic IPv4 address, the QoS, no APN and PCO.
Bytes ActReq(u8 nsapi, t_Qos qos = {1, 3, 4, 2, 31}, const char* apn = "");
// ACTIVATE PDP CONTEXT ACCEPT from the network on the mobile's TI value.
Bytes Accept(u8 ti, u8 sapi = 3, const Bytes& rest = {});
// A short network message on the mobile's (flag 1 as received) TI.
inline Bytes NetMsg(u8 ti, u8 type, const Bytes& rest = {}) {
  return Cat({{static_cast<u8>(0x80 | ti << 4 | SM_PD), type}, rest});
}

}  // namespace smtest
