// SIM start-up and supervision over SIM access and the virtual card.
#include <gtest/gtest.h>

#include "acctest.h"
#include "fixture.h"
#include "hfda.h"
#include "spvneti.h"

namespace {

using acctest::AccTest;

const std::pair<std::string, std::string> kChv1Enabled = {"chv1 \"1234\" disabled", "chv1 \"1234\""};
const std::string kImsi = "data 08 09 10 10 00 00 00 00 10";

class AccStartTest : public AccTest {};

// The steps in their table's order, step 0 first (sent at the start).
std::vector<u8> TableOrder() {
  std::vector<u8> v;
  for (u8 p = 0; p < ACC_NB_STEPS; ++p) v.push_back(ar_acc_SpvInitList[p].v_InitId);
  return v;
}

TEST_F(AccStartTest, CardWithChv1DisabledRunsEveryStepAndRegisters) {
  UseCard(hostsim::DefaultProfile());
  Start();
  EXPECT_EQ(AccState(), ar_acc_Idle);
  ASSERT_NE(To(PROCESS_MMI, APPI_ACC_SIM_CARD_IN_IND), nullptr);
  const saptest::Msg* pin = To(PROCESS_MMI, APPI_ACC_PIN_STATUS_IND);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(pin->body(6 + 1), ACC_PIN_DISABLED);  // CHV1's status
  EXPECT_EQ(pin->body(12 + 1), ACC_PIN_ENABLED);  // UNBLOCK CHV1's
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_SPV_INIT_INFO_IND), 1u);
  // Nothing failed: no error for the MMI and the PC (the service row of
  // the CHV1 list is no file, and SIM access refuses to enquire it).
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_ERROR_IND), 0u);
  const saptest::Msg* reg = To(PROCESS_SPN, SPV_NET_REGISTRATION_REQ);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->body(4), ACC_REG_NORMAL);
  EXPECT_EQ(reg->body(5), ACC_SIM_NORMAL);
  EXPECT_EQ(reg->body(6), 2);  // phase
  EXPECT_EQ(CountTo(PROCESS_SPN, SPV_NET_DEREGISTRATION_REQ), 0u);
  // Each step once; the ones sent without confirmation first, then the
  // table's order (SPE's CHV1 step after the service file).
  std::vector<u8> steps = AllSteps();  // SPE is no stand-in: its step is not seen
  std::vector<u8> order = TableOrder();
  order.erase(std::find(order.begin(), order.end(), SPE_INIT_ID_CHV1));
  std::vector<u8> sorted = steps, all = order;
  std::sort(sorted.begin(), sorted.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(sorted, all);
  EXPECT_EQ(std::vector<u8>(steps.begin(), steps.begin() + 4), (std::vector<u8>{35, 22, 18, 16}));
  EXPECT_EQ(Steps(PROCESS_SPD), (std::vector<u8>{8, 10, 11, 12, 13, 2, 0, 1, 4, 5, 6, 3, 7, 9, 14}));
  EXPECT_EQ(Steps(PROCESS_SPN), (std::vector<u8>{35, 40, 36, 37, 42, 43, 39, 34}));
  EXPECT_TRUE(s_upv_SimAccessRights.v_Chv1Status);
  EXPECT_TRUE(Gd().empty());
}

TEST_F(AccStartTest, Chv1EnabledWaitsForTheCodeWithLimitedService) {
  UseCard(saptest::Profile({kChv1Enabled}));
  Start();
  EXPECT_EQ(AccState(), ar_acc_WaitChv1Verification);
  const saptest::Msg* reg = To(PROCESS_SPN, SPV_NET_REGISTRATION_REQ);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->body(4), ACC_REG_LIMITED);
  EXPECT_EQ(To(PROCESS_MMI, APPI_ACC_PIN_STATUS_IND)->body(6 + 1), ACC_PIN_ENABLED);
  EXPECT_EQ(CountIns(SAP_INS_READ_BINARY), 0u);  // nothing read before CHV1
  PinReq(APPI_SEC_PIN_VERIFY_REQ, ACC_CHV1, {"1234"});
  EXPECT_EQ(AccState(), ar_acc_Idle);
  EXPECT_EQ(To(PROCESS_SPN, SPV_NET_REGISTRATION_REQ)->body(4), ACC_REG_NORMAL);
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_SPV_INIT_INFO_IND), 1u);
}

TEST_F(AccStartTest, PukBlockedStopsInBlocked) {
  UseCard(saptest::Profile({{"chv1 \"1234\" disabled", "chv1 \"1234\" attempts=0"},
                            {"unblock1 \"12345678\"", "unblock1 \"12345678\" attempts=0"}}));
  Start();
  EXPECT_EQ(AccState(), ar_acc_Blocked);
  EXPECT_EQ(To(PROCESS_MMI, APPI_ACC_PIN_STATUS_IND)->body(12 + 1), ACC_PIN_BLOCKED);
  EXPECT_EQ(To(PROCESS_SPN, SPV_NET_REGISTRATION_REQ)->body(4), ACC_REG_LIMITED);
}

TEST_F(AccStartTest, NextInitIdRunsThatStepOfTheSameSupervisorFirst) {
  UseCard(hostsim::DefaultProfile());
  next_init[0] = 14;  // ADN asks for the call lists next
  Start();
  EXPECT_EQ(Steps(PROCESS_SPD), (std::vector<u8>{8, 10, 11, 12, 13, 2, 0, 14, 1, 4, 5, 6, 3, 7, 9}));
}

TEST_F(AccStartTest, NoNetworkCauseSendsNoNetworkOrder) {
  UseCard(hostsim::DefaultProfile());
  Start(ACC_CAUSE_NO_NETWORK);
  EXPECT_EQ(AccState(), ar_acc_Idle);
  EXPECT_EQ(CountTo(PROCESS_SPN, SPV_NET_REGISTRATION_REQ), 0u);
}

// ---------------------------------------------------------------- IMSI

class AccImsiTest : public AccTest {};

TEST_F(AccImsiTest, BlankImsiBecomesTheTestImsiAndANewSim) {
  UseCard(saptest::Profile({{kImsi, "data FFFFFFFFFFFFFFFFFF"}}));
  std::vector<u8> loci(hfd2_30ReadBlockNameInRamImage(0x1605), hfd2_30ReadBlockNameInRamImage(0x1605) + 14);
  u8 junk[14];
  std::memset(junk, 0x5A, sizeof junk);
  hfd2_31SaveBlockNameInRamImage(0x1605, junk);
  Start();
  EXPECT_EQ(AccState(), ar_acc_Idle);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F4E)[0], 8);
  const u8* stored = hfd2_30ReadBlockNameInRamImage(0x0F4B);
  EXPECT_EQ(std::vector<u8>(stored, stored + 8), (std::vector<u8>{9, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98}));
  EXPECT_NE(hfd2_30ReadBlockNameInRamImage(0x1605)[0], 0x5A);  // back to its default
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_NEW_SIM_CARD_IN_IND), 1u);
  EXPECT_EQ(CountTo(PROCESS_SPD, SPV_NEW_SIM_CARD_IN_IND), 1u);
  EXPECT_EQ(CountTo(PROCESS_SMM, SPV_NEW_SIM_CARD_IN_IND), 1u);
  // The same card again: nothing new.
  seen.clear();
  Detect();
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_NEW_SIM_CARD_IN_IND), 0u);
}

TEST_F(AccImsiTest, InvalidImsisBlock) {
  struct Case {
    const char* data;
    const char* what;
  };
  for (const Case& c : {Case{"data 02 09 10", "length byte 2"}, Case{"data 09 09 10 10 10 32 54 76 98", "length byte 9"}}) {
    SCOPED_TRACE(c.what);
    fixture_PowerOn();
    SetUp();
    UseCard(saptest::Profile({{kImsi, c.data}}));
    Start();
    EXPECT_EQ(AccState(), ar_acc_Blocked);
    const saptest::Msg* e = To(PROCESS_MMI, APPI_ACC_ERROR_IND);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->body(4), ACC_CAUSE_SELECT_STARTUP);
    EXPECT_EQ(e->body(5), 0x81);
    EXPECT_TRUE(HasGd(0x60026600));
    EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_SPV_INIT_INFO_IND), 0u);
  }
}

}  // namespace
