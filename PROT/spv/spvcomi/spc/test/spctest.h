// The call supervisor in its task over the supervisor fixture, with
// recorders for call control (the CM router), the audio driver, the melody
// driver and the register interface, and a card that the test answers.
//
//   class MyTest : public spctest::SpcTest {};
//   TEST_F(MyTest, X) {
//     StartUp(5, 100);                               // both steps: ACM 5, ACMmax 100
//     MoSetup("1002");                               // APPI_CALL_MO_SETUP_REQ from the MMI
//     RestrictionCnf("1002");                        // ACC lets it through
//     EXPECT_EQ(Capi(CAPI_CALL_SETUP_REQ).Number(3), "1002");
//   }
#pragma once

#include <string>

#include "guf.h"
#include "spc0int.h"
#include "spvtest.h"

namespace spctest {

using Bytes = std::vector<u8>;

// A CAPI message the process sent, decoded with the stack's coder.
struct Capi {
  bool ok = false;
  Bytes bytes;
  T_capi_decode_table t{};
  const u8* P(u16 n) const { return guf3_3CapiGetParameter(n, &t); }
  u8 B(u16 n) const { return P(n) != nullptr ? *P(n) : u8{0xEE}; }
  // A variable parameter's contents (empty when absent).
  Bytes V(u16 n) const;
  // A BCD number parameter as digits.
  std::string Number(u16 n) const;
};

class SpcTest : public spvtest::SpvProcessTest {
 protected:
  SpcTest() : SpvProcessTest(PROCESS_SPC, a_spc_Init) {}
  void SetUp() override;
  void TearDown() override;
  void InitProcess() override;

 public:
  // Both start-up steps answered by the card (ACM, ACMmax; no EF ECC when empty).
  void StartUp(u32 vp_Acm = 0, u32 vp_AcmMax = 0, const Bytes& vp_Ecc = {});
  // APPI_CALL_MO_SETUP_REQ (number, DTMF, from whom).
  void MoSetup(const char* pp_Number, u8 vp_From = PROCESS_MMI, u8 vp_Attempt = 0, const char* pp_Dtmf = "");
  void RestrictionCnf(const char* pp_NumberAndDtmf);
  // CAPI answers from the CM router.
  void FromCmr(t_OperationType vp_Op, const Bytes& vp_Params) const { ToProc(vp_Op, vp_Params, PROCESS_CMR); }
  void SetupCnf(u8 vp_Ti, u8 vp_Select = 0, u8 vp_Cause = 0) const { FromCmr(CAPI_CALL_SETUP_CNF, {vp_Ti, vp_Select, vp_Cause}); }
  void Info(u8 vp_Ti, u8 vp_Kind, u8 vp_Event, const Bytes& vp_Data = {}) const;
  void Release(u8 vp_Ti, u8 vp_Select, u8 vp_Cause, bool vp_ByNetwork = true) const {
    FromCmr(vp_ByNetwork ? CAPI_CALL_DISCONNECT_IND : CAPI_CALL_DISCONNECT_CNF, {vp_Ti, vp_Select, vp_Cause});
  }
  // A confirmed, connected mobile-originated call; returns its identity.
  u8 ActiveMoCall(const char* pp_Number, u8 vp_Ti);
  // An incoming speech call with its channel, answered by every application.
  void IncomingSetup(u8 vp_Ti, const Bytes& vp_Bearer = {1, 1, 0xA0}, bool vp_Channel = true);
  void Answer(t_OperationType vp_Op, std::vector<u8> vp_Body, u8 vp_From = PROCESS_MMI) const {
    AppiToProc(vp_Op, std::move(vp_Body), vp_From);
  }
  Capi LastCapi(t_OperationType vp_Op) const;
  size_t Capis(t_OperationType vp_Op) const { return Count(PROCESS_CMR, vp_Op); }
  // The cause pair of the last error or indication with it at body byte 0.
  std::pair<u8, u8> Pair(u8 vp_Process, t_OperationType vp_Op) const;
};

}  // namespace spctest
