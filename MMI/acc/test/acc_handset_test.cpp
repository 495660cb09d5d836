// Both modules in the booted handset with the virtual card: the SIM access
// supervisor's indications reach the SIM access module; the PIN security
// module's verification goes to the card and its answer comes back with
// the attempts left; a card whose PUK is blocked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "acc.h"
#include "accpin.h"
#include "harness.h"
#include "hostsim.h"
#include "look.h"
#include "sec.h"
#include "tipc.h"

namespace {

// What a code prompt does once the code is typed: the verification, and the
// wait for its answer.
constexpr t_mcc k_Verify[] = {{MCC_BSRP, SG_SEC, 4, 0, 0, nullptr, 0}, MCC_PLACEHOLDER};

hostsim::SimProfile Profile(std::vector<std::pair<std::string, std::string>> vp_Edits) {
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  EXPECT_TRUE(hostsim::DefaultProfileWith(vp_Edits, p, err)) << err.line << ": " << err.text;
  return p;
}

class AccHandset : public ::testing::Test {
 protected:
  void Boot(hostsim::SimProfile* pp_Profile) {
    if (pp_Profile != nullptr) card = std::make_unique<hostsim::SimCard>(*pp_Profile);
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(handset->PowerOn());
  }
  void TearDown() override {
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  void Type(const char* pp_Code) {
    static char s_Code[9];
    std::strncpy(s_Code, pp_Code, 8);
    handset->Inject([] {
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      lk3_2WriteEditBuffer(s_Code);
      lk2_12start_menu_edit_fsm(k_Verify, nullptr);
    });
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(AccHandset, ThePinPromptsStatusAWrongPinAndTheRightOne) {
  hostsim::SimProfile p = acctest_Chv1Profile();
  Boot(&p);
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Status == 2; }, 60'000'000'000ull));
  const u64 vl_PinAsked = handset->Now();
  EXPECT_TRUE(gv_SimExist);
  EXPECT_EQ(CheckStartUpCause(), 0);
  EXPECT_FALSE(gv_PinStatusIndTwo);
  EXPECT_EQ(gv_LockExist, 1);
  EXPECT_EQ(p_TipcSecInitSharedMemory->gv_Pin1Status_Slave, 2);

  Type("1111");
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Tries == 2; }, 10'000'000'000ull));
  EXPECT_EQ(gv_Pin1Status, 2);
  EXPECT_EQ(input_pwd[0], 0);

  Type("1234");
  const u64 vl_PinTyped = handset->Now();
  ASSERT_TRUE(handset->RunUntil([] { return gv_Pin1Tries == 3; }, 10'000'000'000ull));
  EXPECT_EQ(gv_Pin1Status, 2);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);  // the script ran to its end
  // SIM start-up goes on once the card took the PIN.
  EXPECT_TRUE(handset->RunUntil(
      [] {
        const t_OperationDescriptor* s = nullptr;
        Rtk05_13GetCurrentInstanceState(PROCESS_ACC, 0, &s);
        return s == ar_acc_Idle;
      },
      60'000'000'000ull));
  std::printf("PIN needed %.3f s after power-on; SIM start-up idle %.3f s after the right PIN (virtual)\n",
              vl_PinAsked / 1e9, (handset->Now() - vl_PinTyped) / 1e9);
}

TEST_F(AccHandset, ABlockedPukIsKnownAtStartUp) {
  hostsim::SimProfile p = Profile({{"chv1 \"1234\" disabled", "chv1 \"1234\" attempts=0"},
                                   {"unblock1 \"12345678\"", "unblock1 \"12345678\" attempts=0"}});
  Boot(&p);
  ASSERT_TRUE(handset->RunUntil([] { return gv_Puk1Status == 5; }, 60'000'000'000ull));
  EXPECT_EQ(gv_LockExist, 1);
  EXPECT_EQ(p_TipcSecInitSharedMemory->gv_Puk1Status_Slave, 5);
}

}  // namespace
