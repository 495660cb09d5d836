// Supervisor-layer tests on the kernel fixture. Test task 30 hosts
// recorders for the applications and the processes that the supervisor
// library sends to; each keeps what it receives. The test is task 0: a
// message it sends reaches the recorders at once.
//
//   class MyTest : public spvtest::SpvTest {};
//   TEST_F(MyTest, X) {
//     upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, 33);
//     ASSERT_EQ(got.size(), 1u);
//     EXPECT_EQ(got[0].op, 0x14C8);
//   }
//
// Set-up also brings the router's and the file table's RAM back to what
// every start finds.
#pragma once

#include <functional>
#include <vector>

#include "rtkmsgtest.h"

namespace spvtest {

// What the call supervisor gives as the current country code and the
// network supervisor as the visited one (spies of both; 0 and 0xFFFF at
// set-up).
extern u32 g_CurrentMcc;
extern u16 g_VisitedMcc;

struct Received {
  t_ProcessIdentity receiver;
  t_ProcessIdentity from;
  t_OperationType op;
  const void* block;
  std::vector<u8> bytes;  // the whole message, header included
  u8 body(size_t i) const { return bytes.at(sizeof(t_MsgHeader) + i); }
  u8 process() const { return rtk_IdentityProcess(receiver); }
};

// Processes with a recorder.
inline constexpr u8 ka_Recorders[] = {PROCESS_SAP,    PROCESS_SPE,  PROCESS_SPC,  PROCESS_SMM,
                                      PROCESS_DCM,    PROCESS_MMI,  PROCESS_ATPCTM, PROCESS_STK,
                                      PROCESS_MAT,    PROCESS_IRMC, PROCESS_SMO,  PROCESS_SMPB,
                                      PROCESS_MMSNET};

class SpvTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The router's and the file table's RAM (and the placeholders') as at start.
  static void ResetTables();
  // A message of vp_Length bytes whose body bytes count up from vp_First.
  static t_MsgHeader* NewMsg(u16 vp_Length, u8 vp_First = 1);
  // General Defense codes reported since the set-up.
  static std::vector<u32> Gd();
  static std::vector<u8> GdLevels();
  // Pool blocks held now beyond those held at set-up.
  int Held() const;

 public:
  std::vector<Received> got;
  // Runs in the recorder after a message is kept.
  std::function<void(t_MsgHeader*)> on_receive;

 private:
  int held_at_start = 0;
};

}  // namespace spvtest
