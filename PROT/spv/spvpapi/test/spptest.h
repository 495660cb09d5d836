// The parameter supervisor in its task over the supervisor fixture: SIM
// access, SMM, ACC, RR, ENV and the MMI are recorders, and the test answers
// for them.
//
//   class MyTest : public spptest::SppTest {};
//   TEST_F(MyTest, X) {
//     Start();                                      // Idle after the field-level step
//     ToSpp(MOBI_ENV_SWITCHOFF_IND, {1}, PROCESS_ENV);
//     EXPECT_EQ(Last(PROCESS_MMI, APPI_PAP_SWITCH_OFF_IND)->appi(0), 1);
//   }
#pragma once

#include "spvpapi.h"
#include "spvtest.h"

namespace spptest {

using Bytes = std::vector<u8>;

class SppTest : public spvtest::SpvProcessTest {
 protected:
  SppTest() : SpvProcessTest(PROCESS_SPP, a_spp_Init) {}
  void InitProcess() override;

 public:
  // The field-level step without confirmation: the process is Idle.
  void Start();
  void ToSpp(t_OperationType vp_Op, Bytes vp_Body, u8 vp_From) const { ToProc(vp_Op, vp_Body, vp_From); }
  void AppiToSpp(t_OperationType vp_Op, Bytes vp_Body = {}, u8 vp_From = PROCESS_MMI) const {
    AppiToProc(vp_Op, vp_Body, vp_From);
  }

  // The start's initialisation mode and the status word it finds.
  u8 init_mode = 1;
  u32 status_before = 0;
};

}  // namespace spptest
