// The SMS entity behind the real CM router in task 9, with MM, GMM, LLC
// and the SMS supervisor replaced by one test process that records what
// reaches them (an LLC frame is copied from its offset, then released).
//
//   class MyTest : public smstest::SmsTest {};
//   TEST_F(MyTest, X) {
//     Send(CAPI_SMS_MEMORY_AVAIL_REQ, {0}, PROCESS_SPM);
//     EXPECT_EQ(Last(MMCM_EST_REQ), (Bytes{0x09, 0}));
//   }
#pragma once

#include <gtest/gtest.h>

#include "cmr.h"
#include "l3proctest.h"
#include "rtkmsgtest.h"
#include "smse.h"

namespace smstest {

using l3proctest::Bytes;
using l3proctest::Cat;

using l3proctest::Rec;  // frame: the PDU of a unit-data request

class SmsTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A message to the CM router, handled before the call returns.
  void Send(t_OperationType op, const Bytes& body, u8 from = PROCESS_MM);
  // An LLC frame holding the PDU (at offset 3) in LLM_UNITDATA_IND.
  // The frame, for checks of its release.
  void* SendFrame(const Bytes& pdu);
  // Virtual time in seconds, timer ticks included.
  static void Seconds(double s);

  std::vector<Rec> Of(t_OperationType op) const { return l3proctest::Of(got, op); }
  Bytes Last(t_OperationType op) const { return l3proctest::Last(got, op); }
  const t_OperationDescriptor* State(u8 instance) const;
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING) { return l3proctest::HasGd(code, level); }

  // A mobile-originated SMS over MM up to the connection: TPDU "AB CD",
  // service centre 91 21 43 (length 3): RP-DATA sent, CP-ACK received.
  void MoEstablished(u8 bearer = 0);
  // The network's CP-DATA carrying an RP message on the TI octet.
  static Bytes CpData(u8 tipd, const Bytes& rp) { return Cat({{tipd, 0x01, static_cast<u8>(rp.size())}, rp}); }

  std::vector<Rec> got;
};

inline const Bytes kTpdu = {0xAB, 0xCD};
inline const Bytes kSc = {0x03, 0x91, 0x21, 0x43};
// CAPI_SMS_TRANSMIT_REQ: bearer, L, SC address, TPDU.
inline Bytes TransmitReq(u8 bearer = 0) {
  return Cat({{bearer, static_cast<u8>(kSc.size() + kTpdu.size())}, kSc, kTpdu});
}

}  // namespace smstest
