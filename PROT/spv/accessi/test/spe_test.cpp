// Security supervisor over SIM access and the virtual card.
#include <gtest/gtest.h>

#include <cstring>

#include "acctest.h"
#include "dinhost.h"
#include "fixture.h"
#include "tipc.h"

namespace {

using acctest::AccTest;

class SpeTest : public AccTest {
 protected:
  // Started with CHV1 enabled: ACC waits for the code.
  void Waiting() {
    UseCard(saptest::Profile({{"chv1 \"1234\" disabled", "chv1 \"1234\""}}));
    Start();
    ASSERT_EQ(AccState(), ar_acc_WaitChv1Verification);
    seen.clear();
    Clear();
  }
  // Body byte i (after the 12-byte header) of the last message to the MMI.
  u8 Reply(t_OperationType vp_Op, size_t i) const {
    const saptest::Msg* m = To(PROCESS_MMI, vp_Op);
    return m != nullptr ? m->body(4 + i) : 0xEE;
  }
};

TEST_F(SpeTest, BadCodesAreRefusedWithoutTheCard) {
  struct Case {
    const char* code;
    u8 cause;
  };
  for (const Case& c : {Case{"123", SPE_CAUSE_LENGTH}, Case{"123456789", SPE_CAUSE_LENGTH},
                        Case{"1234P", SPE_CAUSE_NOT_DIGIT}, Case{"12a4", SPE_CAUSE_NOT_DIGIT}}) {
    SCOPED_TRACE(c.code);
    fixture_PowerOn();
    SetUp();
    Waiting();
    PinReq(APPI_SEC_PIN_VERIFY_REQ, ACC_CHV1, {c.code});
    EXPECT_EQ(Reply(0x2612, 0), ACC_CAUSE_SELECT_SPV);
    EXPECT_EQ(Reply(0x2612, 1), c.cause);
    EXPECT_EQ(Reply(0x2612, 2), ACC_CHV1);
    EXPECT_EQ(Reply(0x2612, 3), ACC_PIN_ENABLED);
    EXPECT_EQ(Reply(0x2612, 4), 3);  // attempts left
    EXPECT_EQ(CountIns(SAP_INS_VERIFY), 0u);
    EXPECT_EQ(SpeState(), ar_spe_Init);
  }
}

TEST_F(SpeTest, ChangeWithDifferentNewCodesAndUnblockIdentifiers) {
  UseCard(hostsim::DefaultProfile());
  Start();  // the CHV1 step has come: CHV1 can be changed
  ASSERT_EQ(AccState(), ar_acc_Idle);
  Clear();
  PinReq(APPI_SEC_PIN_CHANGE_REQ, ACC_CHV1, {"1234", "1111", "2222"});
  EXPECT_EQ(Reply(0x2622, 1), SPE_CAUSE_NEW_CODES_DIFFER);
  PinReq(APPI_SEC_PIN_CHANGE_REQ, ACC_UNBLOCK_CHV1, {"12345678", "11111111", "11111111"});
  EXPECT_EQ(Reply(0x2622, 1), SPE_CAUSE_NOT_CHANGEABLE);
  // A verify of an unblocking code comes from a client: refused, level 2.
  PinReq(APPI_SEC_PIN_VERIFY_REQ, ACC_UNBLOCK_CHV1, {"12345678"});
  EXPECT_EQ(Reply(0x2612, 1), SPE_CAUSE_NOT_AVAILABLE);
  EXPECT_TRUE(HasGd(0x68010800, DIN_GD_NON_BLOCKING));
  EXPECT_EQ(CountIns(SAP_INS_VERIFY) + CountIns(SAP_INS_CHANGE), 0u);
}

TEST_F(SpeTest, LastWrongAttemptBlocksChv1AndTellsTheStartUp) {
  Waiting();
  for (int i = 0; i < 3; ++i) PinReq(APPI_SEC_PIN_VERIFY_REQ, ACC_CHV1, {"9999"});
  EXPECT_EQ(CountIns(SAP_INS_VERIFY), 3u);
  EXPECT_EQ(Reply(0x2612, 0), SAP_CAUSE_STATUS_WORDS);
  EXPECT_EQ(Reply(0x2612, 3), ACC_PIN_BLOCKED);
  EXPECT_EQ(Reply(0x2612, 4), 0);
  // ACC released the calls and went on to limited service.
  EXPECT_EQ(To(PROCESS_SPC, SPV_CALL_DISCONNECT_IND)->body(4), 255);
  EXPECT_EQ(AccState(), ar_acc_WaitChv1Verification);
  // The refused code is not remembered.
  EXPECT_NE(std::string(a_spe_Chv1ReconfValue, 4), "9999");
  EXPECT_NE(std::string(p_TipcSecInitSharedMemory->a_spe_ReconfValue, 4), "9999");
  // Unblocked: start-up goes on.
  PinReq(APPI_SEC_PIN_UNBLOCK_REQ, ACC_UNBLOCK_CHV1, {"12345678", "4321", "4321"});
  EXPECT_EQ(To(PROCESS_MMI, 0x2619) != nullptr || To(PROCESS_MMI, 0x261B) != nullptr, true);
  EXPECT_EQ(AccState(), ar_acc_Idle);
  EXPECT_EQ(std::string(a_spe_Chv1Code[0], 4), "4321");
}

TEST_F(SpeTest, RestartVerifiesTheRememberedCode) {
  Waiting();
  PinReq(APPI_SEC_PIN_VERIFY_REQ, ACC_CHV1, {"1234"});
  ASSERT_EQ(AccState(), ar_acc_Idle);
  EXPECT_EQ(std::string(a_spe_Chv1Code[1], 4), "1234");
  // The handset restarts with the SIM kept: RAM as at start but the
  // protected parts, new processes.
  dinhost_InitRam();
  SetUp();
  UseCard(saptest::Profile({{"chv1 \"1234\" disabled", "chv1 \"1234\""}}));
  Start(ACC_CAUSE_RESTART);
  EXPECT_EQ(AccState(), ar_acc_Idle);
  const saptest::Msg* pin = To(PROCESS_MMI, APPI_ACC_PIN_STATUS_IND);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->body(6 + 1), ACC_PIN_ENABLED | 0x80);
  EXPECT_EQ(pin->body(12 + 1), ACC_PIN_ENABLED | 0x80);
  EXPECT_EQ(CountIns(SAP_INS_VERIFY), 1u);
}

TEST_F(SpeTest, PhaseOneCardOffersNoChv2) {
  UseCard(saptest::Profile({{"data 02", "data 01"}}));
  Start();
  ToSpe(APPI_SEC_SERVICES_REQ, {});
  const saptest::Msg* c = To(PROCESS_MMI, APPI_SEC_SERVICES_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->body(4), 6);
  EXPECT_EQ(c->body(5 + 2), UPV_STATUS_NO);  // CHV2 verify
  EXPECT_EQ(c->body(5 + 3), UPV_STATUS_NO);  // CHV2 change
  EXPECT_EQ(c->body(5 + 0), UPV_STATUS_YES);
}

}  // namespace
