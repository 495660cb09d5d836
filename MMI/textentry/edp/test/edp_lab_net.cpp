// The booted handset on the test network's CS cell: a call-barring action
// asked for by the MMI's place with a password editor's string goes from
// the editor process to the supplementary-service supervisor and reaches
// the air as a REGISTER with an activateSS invoke; the network's answer
// comes back to the MMI's place through the editor process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmlab.h"
#include "edp.h"
#include "handsetlab.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "spvssi.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

class EdpLab : public handsetlab::LabHandset {
 protected:
  bool Idle() {
    return hs().RunUntil([] { return State(PROCESS_RR) == s_rrm_Idl && State(PROCESS_MM) == s_mm_IdleUpdated; },
                         30 * kSecond);
  }
  // A message from the MMI's place to EDP: the APPI header's four bytes,
  // then the body.
  void ToEdp(t_OperationType op, Bytes body) {
    body.insert(body.begin(), 4, 0);
    FromMmi(PROCESS_EDP, op, body);
  }
};

TEST_F(EdpLab, BarringActivationFromTheMmiReachesTheNetwork) {
  Start("edp_lab_barring.pcap", {PROCESS_EDP, PROCESS_SPS, PROCESS_CMR});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(Idle()) << Trail();
  seen.clear();

  // A password editor holding "0000", then barring of all outgoing calls.
  Bytes init = {EDP_PASSWORD_EDIT, 0, 4, 0, 4, 0, 6, 7, 0, 0, 0, EDP_CONV_UTF8, 1, 0, '0', '0', '0', '0'};
  init.resize(sizeof(t_edp_AppiInitEditorReq) - sizeof(t_upv_AppiMsgHeader), 0);
  ToEdp(APPI_EDP_INIT_EDITOR_REQ, init);
  ToEdp(APPI_EDP_ACTIVATION_EXT_IND, {EDP_BAOC_ALL, 0, 0, 0});
  const auto Answered = [this] {
    for (const handsetlab::Seen& s : seen)
      if (s.from == PROCESS_EDP && s.to == PROCESS_MMI &&
          (s.op == sps_Cnf(APPI_SS_ACTIVATION_REQ) || s.op == sps_Err(APPI_SS_ACTIVATION_REQ)))
        return true;
    return false;
  };
  ASSERT_TRUE(hs().RunUntil(Answered, 70 * kSecond)) << Trail();
  const auto req = Sent(PROCESS_EDP, PROCESS_SPS, APPI_SS_ACTIVATION_REQ);
  ASSERT_EQ(req.size(), 1u);
  // After the APPI header: restriction 3, BAOC, basic service "all", "0000".
  EXPECT_EQ(Bytes(req[0].body.begin() + 4, req[0].body.begin() + 11), (Bytes{3, 0x92, 255, '0', '0', '0', '0'}));
  ToEdp(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  EXPECT_TRUE(Idle()) << Trail();

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file),
                                   {"U CM Service Request", "D CM Service Accept", "U Register", "D Release Complete"}),
            "");
  // The uplink invoke: activateSS (12) for ss-Code 0x92.
  const std::vector<cmlab::Facility> f = cmlab::Facilities(file);
  ASSERT_FALSE(f.empty());
  EXPECT_TRUE(f[0].up);
  EXPECT_EQ(f[0].component, 1);
  EXPECT_EQ(f[0].code, 12);
  EXPECT_EQ(cmlab::Field(file, "gsm_map.ss.ss_Code", "gsm_map.ss.ss_Code"), "146\n");
  // The network's answer: a downlink component (this network's MSC returns
  // an error, facilityNotSupported).
  ASSERT_GE(f.size(), 2u);
  EXPECT_FALSE(f[1].up);
}

}  // namespace
