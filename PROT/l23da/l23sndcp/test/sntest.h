// SNDCP on the kernel in task 10, with one recording test process in the
// places of the LLC entities, SM's relay, the data user and the flash
// manager. Frames SNDCP hands to LLC are recorded (SN-PDU, reference,
// attached block) and released with what they carry; N-PDUs passed up are
// recorded and released. The test plays SM, the GPRS call supervisor, the
// user and LLC. At the end of each test everything is released and the
// pools must be as they were.
#pragma once

#include <vector>

#include "l3proctest.h"
#include "rtkmsgtest.h"
#include "sn0int.h"

namespace sntest {

using l3proctest::Bytes;

constexpr u8 kUser = PROCESS_DCM;  // the data user's place

struct Sent {
  t_OperationType op;
  u8 to, instance;
  Bytes body;
  Bytes pdu;          // LL_*DATA_REQ: the SN-PDU; SN_NPDU_IND: the N-PDU
  u16 ref = 0;        // LL_DATA_REQ's reference
  bool attached = false;
};

class SnTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void Run() { rtktest_RunFor(1'000'000); }

  void ToSn(t_OperationType op, const Bytes& body, u8 from);
  void Register(u8 nsapi, bool rfc1144 = false);
  // SNSM_ACT_IND (or SNSM_MOD_IND) with a reliability class.
  void Act(u8 nsapi, u8 sapi, u8 rel, t_OperationType op = SNSM_ACT_IND);
  void Deact(u8 nsapi) { ToSn(SNSM_DEACT_IND, {nsapi}, PROCESS_SM); }
  // LLC's XID-type indications; l3 none: no layer-3 block.
  void Xid(t_OperationType op, u8 sapi, const Bytes& l3, bool none = false, u16 n201u = 500, u16 n201i = 500);
  void Release(u8 sapi, u8 cause) { ToSn(LL_RELEASE_IND, {sapi, cause}, PROCESS_LL); }
  // Activated and answered: unacknowledged (XID) or acknowledged (establishment).
  void Up(u8 nsapi, u8 sapi, u8 rel, u16 n201 = 500);
  void NpduReq(u8 nsapi, const Bytes& data);
  void UnitDataInd(u8 sapi, const Bytes& pdu);
  void DataInd(u8 sapi, const Bytes& pdu);
  void DataCnf(u8 sapi, const std::vector<u16>& refs);

  std::vector<Sent> Of(t_OperationType op) const { return l3proctest::Of(got, op); }
  std::vector<Bytes> Indications() const;
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING) { return l3proctest::HasGd(code, level); }
  static bool AnyBlocking();
  static Bytes Pattern(size_t n, u8 seed = 1);

 public:
  std::vector<Sent> got;
  u32 pool24 = 0, pool25 = 0, blocks = 0;
};

}  // namespace sntest
