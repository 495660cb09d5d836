// The router between the supervisors and the applications: who receives a
// reply, a broadcast indication or a confirmation re-broadcast as an
// indication, passing a first-only indication on, and registrations.
#include <algorithm>

#include "din3gd.h"
#include "rapi.h"
#include "rapparam.h"
#include "spvtest.h"

namespace {

using spvtest::Received;
using Bytes = std::vector<u8>;

// Drives the router with real tables and compares what the receivers were handed with what was
// expected. The fixture collects each delivery in got, in order, while Route keeps the block it
// sent so that reuse and copying can be told apart. Table-driven cases cover plain routing; the
// later tests change registrations, suspend flags or rows first and then route again. Because got
// and the reports accumulate, tests that route or refuse more than once clear them in between.
struct Expected {
  u8 process;
  u8 instance;
  t_OperationType op;
};

class RouterTest : public spvtest::SpvTest {
 protected:
  // Sends a 20-byte message from SPC instance 1 and returns the router's count.
  u8 Route(t_OperationType op, u8 rx, u8 rx_instance = 0) {
    // Kept so that ExpectDelivered can check that the first receiver got this very block and not a
    // copy.
    sent = NewMsg(20, 0x40);
    return rap1_01SendAppiMessage(PROCESS_SPC, 1, rx, rx_instance, op, sent);
  }

  // The order of want matters: the requester of a confirmation comes first, then the applications
  // by ascending slot.
  void ExpectDelivered(const std::vector<Expected>& want) {
    // Must stop here on a mismatch, since the loop below indexes got by the size of want.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].receiver, rtk_MakeIdentity(want[i].instance, want[i].process));
      EXPECT_EQ(got[i].op, want[i].op);
      EXPECT_EQ(got[i].from, rtk_MakeIdentity(1, PROCESS_SPC));
      // Every receiver gets the bytes as sent, in a block of its own.
      EXPECT_EQ(std::vector<u8>(got[i].bytes.begin() + 8, got[i].bytes.end()),
                std::vector<u8>(got[0].bytes.begin() + 8, got[0].bytes.end()));
      EXPECT_EQ(got[i].bytes.size(), 20u);
      // Compares each block with all earlier ones. A block shared between two receivers fails
      // here, so the test of passing on, where sharing is intended, makes its own checks.
      for (size_t j = 0; j < i; ++j) EXPECT_NE(got[i].block, got[j].block);
    }
    if (!want.empty()) {
      EXPECT_EQ(got[0].block, sent);
    }
  }

  t_MsgHeader* sent = nullptr;
};

TEST_F(RouterTest, StartSortFindsEveryIndicationAndLeavesSparesFirstAndTheClosingRowLast) {
  for (u8 i = 1; i < RAP_NB_BROADCASTED_MESSAGES; ++i)
    EXPECT_LE(a_rap_BroadcastedMessages[i - 1].v_OpType, a_rap_BroadcastedMessages[i].v_OpType) << int(i);
  // The two spare rows have type 0x0001, which is of kind 1, so the router's lookup for
  // indications never asks for them.
  EXPECT_EQ(a_rap_BroadcastedMessages[0].v_OpType, 0x0001);
  EXPECT_EQ(a_rap_BroadcastedMessages[1].v_OpType, 0x0001);
  EXPECT_EQ(a_rap_BroadcastedMessages[71].v_OpType, 0xFFFF);
  for (u8 i = 2; i < 71; ++i) {
    const t_OperationType op = a_rap_BroadcastedMessages[i].v_OpType;
    EXPECT_EQ(op & 7, 3) << std::hex << op;
    // Getting back exactly i also shows that no indication is listed twice, because a search can
    // return only one of two equal rows.
    EXPECT_EQ(rap1_6IsThisIndToBeBroadcasted(op), i) << std::hex << op;
  }
  // Searched over rows [0, 71): the closing row is never found.
  EXPECT_EQ(rap1_6IsThisIndToBeBroadcasted(0xFFFF), RAP_NOT_FOUND);
  // Mixes types of other kinds with unlisted indications; 0x0000 lies below the first row, so the
  // search ends at row 0 without a match.
  for (t_OperationType op : {0x0D12, 0x2D1B, 0x2D85, 0x7A2B, 0x0000})
    EXPECT_EQ(rap1_6IsThisIndToBeBroadcasted(op), RAP_NOT_FOUND) << std::hex << op;
  // Each listed confirmation has its indication row.
  for (t_OperationType cnf : a_rap_CnfBroadcastedAsInd)
    EXPECT_NE(rap1_6IsThisIndToBeBroadcasted(static_cast<t_OperationType>(cnf | 2)), RAP_NOT_FOUND) << std::hex << cnf;
}

struct DeliveryCase {
  const char* name;
  t_OperationType op;
  u8 rx, rx_instance;
  std::vector<Expected> want;
};

class Delivery : public RouterTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(Delivery, ReachesExactlyItsReceivers) {
  const DeliveryCase& c = GetParam();
  // The router's return value must equal the number of receivers, 0 for the empty list.
  EXPECT_EQ(Route(c.op, c.rx, c.rx_instance), c.want.size());
  ExpectDelivered(c.want);
  // For the case without receivers, this shows that the router released the message itself.
  EXPECT_EQ(Held(), 0);
  EXPECT_TRUE(Gd().empty());
}

// The cases with 0x2D81 differ in the requester. ATPCTM has a slot, so it gets the confirmation at
// instance 2 and is left out of 0x2D83; SPE has none, so both registered applications get the
// indication. Broadcasts go to instance 0, replies to the instance asked for.
INSTANTIATE_TEST_SUITE_P(
    Router, Delivery,
    ::testing::Values(
        DeliveryCase{"IndicationNobodyRegisteredForIsReleased", 0x27DB, PROCESS_MMI, 0, {}},
        DeliveryCase{"BroadcastToEveryRegisteredApplication", 0x2C0B, PROCESS_MMI, 0,
                     {{PROCESS_ATPCTM, 0, 0x2C0B}, {PROCESS_MMI, 0, 0x2C0B}, {PROCESS_DCM, 0, 0x2C0B},
                      {PROCESS_MMSNET, 0, 0x2C0B}}},
        DeliveryCase{"ConfirmationToRequesterAndAsIndicationToTheOthers", 0x2D81, PROCESS_ATPCTM, 2,
                     {{PROCESS_ATPCTM, 2, 0x2D81}, {PROCESS_MMI, 0, 0x2D83}}},
        DeliveryCase{"ConfirmationToRequesterWithoutSlot", 0x2D81, PROCESS_SPE, 1,
                     {{PROCESS_SPE, 1, 0x2D81}, {PROCESS_ATPCTM, 0, 0x2D83}, {PROCESS_MMI, 0, 0x2D83}}},
        DeliveryCase{"FirstOnlySkipsSuspendedApplication", 0x3753, PROCESS_MMI, 0, {{PROCESS_MMI, 0, 0x3753}}},
        DeliveryCase{"BroadcastSkipsSuspendedApplication", 0x375B, PROCESS_MMI, 0, {{PROCESS_MMI, 0, 0x375B}}},
        DeliveryCase{"SuspendedApplicationStillGetsReplies", 0x2D11, PROCESS_MAT, 3, {{PROCESS_MAT, 3, 0x2D11}}},
        DeliveryCase{"UnlistedIndicationOnlyToAddressee", 0x2D1B, PROCESS_DCM, 0, {{PROCESS_DCM, 0, 0x2D1B}}},
        DeliveryCase{"ReplyToProcessWithoutSlot", 0x2D82, PROCESS_SPE, 2, {{PROCESS_SPE, 2, 0x2D82}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RouterTest, ResumedFirstOnlyReceiverPassesTheIndicationOnAndKeepsItsReference) {
  // MAT starts out suspended and its slot comes before MMI's, so once resumed it is the first to
  // take 0x3753. Type and list are not used in this mode.
  ASSERT_TRUE(rap1_3RegisterForMsg(PROCESS_MAT, 0, nullptr, 0, RAP_RESUME));
  // The function returns 0 or 1, so 255 would show that the hook never ran for MAT.
  u8 passed = 255;
  on_receive = [&](t_MsgHeader* m) {
    if (rtk_IdentityProcess(m->s_Receiver) != PROCESS_MAT) return;
    passed = rap1_2SendAppiMessageToNextProcess(PROCESS_MAT, m->v_OperationType, m);
    // MAT still reads its message after passing it on.
    EXPECT_EQ(reinterpret_cast<u8*>(m)[8], 0x40);
  };
  // Counts the router's own send only; the second delivery comes from MAT inside the hook.
  EXPECT_EQ(Route(0x3753, PROCESS_MMI), 1);
  EXPECT_EQ(passed, 1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].process(), PROCESS_MAT);
  EXPECT_EQ(got[1].process(), PROCESS_MMI);
  // Passing on links the block instead of copying it.
  EXPECT_EQ(got[1].block, got[0].block);
  // The second receiver sees the original sender, not MAT, because the transmitter is taken from
  // the message.
  EXPECT_EQ(got[1].from, rtk_MakeIdentity(1, PROCESS_SPC));
  EXPECT_EQ(Bytes(got[1].bytes.begin() + 8, got[1].bytes.end()), Bytes(got[0].bytes.begin() + 8, got[0].bytes.end()));
  // Both references to the shared block must be gone, the one linked for MMI and the one MAT kept.
  EXPECT_EQ(Held(), 0);
}

TEST_F(RouterTest, SuspendedAgainFirstOnlyGoesToTheNextApplication) {
  ASSERT_TRUE(rap1_3RegisterForMsg(PROCESS_MAT, 0, nullptr, 0, RAP_RESUME));
  ASSERT_TRUE(rap1_3RegisterForMsg(PROCESS_MAT, 0, nullptr, 0, RAP_SUSPEND));
  EXPECT_EQ(Route(0x3753, PROCESS_MMI), 1);
  ExpectDelivered({{PROCESS_MMI, 0, 0x3753}});
}

TEST_F(RouterTest, PassingOnRefusesWhatIsNotAFirstOnlyIndication) {
  // One case for each refusal, in the order the function checks: a confirmation, an indication
  // without a row, and a row that goes to all. The last one reports the row index as its detail
  // instead of type and process.
  struct Case {
    t_OperationType op;
    std::vector<u32> gd;
  } cases[] = {
      {0x3751, {0xCF010202, 0x37510000u | PROCESS_MMI}},
      {0x2D1B, {0xCF010201, 0x2D1B0000u | PROCESS_MMI}},
      {0x375B, {0xCF010200, rap1_6IsThisIndToBeBroadcasted(0x375B)}},
  };
  for (const Case& c : cases) {
    din3_GdClearReports();
    t_MsgHeader* m = NewMsg(12);
    EXPECT_EQ(rap1_2SendAppiMessageToNextProcess(PROCESS_MMI, c.op, m), 0);
    EXPECT_EQ(Gd(), c.gd) << std::hex << c.op;
    // A refused call takes no reference, so the block still belongs to the test.
    RtkReleaseMemory(m);
  }
  // The last application has nobody after it.
  t_MsgHeader* m = NewMsg(12);
  EXPECT_EQ(rap1_2SendAppiMessageToNextProcess(PROCESS_MMI, 0x3753, m), 0);
  RtkReleaseMemory(m);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(Held(), 0);
}

TEST_F(RouterTest, ListedConfirmationWithoutItsIndicationRowReachesTheRequesterAndIsReported) {
  const u8 row = rap1_6IsThisIndToBeBroadcasted(0x2D83);
  // Turns the row into a spare. The table must then be sorted again, as the binary search relies
  // on ascending types.
  a_rap_BroadcastedMessages[row].v_OpType = 0x0001;
  rap1_7Init();
  EXPECT_EQ(Route(0x2D81, PROCESS_ATPCTM), 1);
  ExpectDelivered({{PROCESS_ATPCTM, 0, 0x2D81}});
  // This code is reported alone, without a detail after it.
  EXPECT_EQ(Gd(), std::vector<u32>{0xCF010101});
}

TEST_F(RouterTest, RegistrationChangesWhoGetsABroadcast) {
  ASSERT_TRUE(rap1_3RegisterForMsg(PROCESS_MMI, 0x2C0B, nullptr, 0, RAP_UNREGISTER));
  // Four applications take 0x2C0B at the start; without MMI three remain.
  EXPECT_EQ(Route(0x2C0B, PROCESS_MMI), 3);
  // Otherwise the three deliveries above would count against the single one expected below.
  got.clear();
  ASSERT_TRUE(rap1_3RegisterForMsg(PROCESS_SMO, 0x27DB, nullptr, 0, RAP_REGISTER));
  EXPECT_EQ(Route(0x27DB, PROCESS_MMI), 1);
  ExpectDelivered({{PROCESS_SMO, 0, 0x27DB}});
}

TEST_F(RouterTest, RegistrationErrorsKeepTheElementsAppliedBefore) {
  // Details of list errors end in the element's index, so 0x2D810001 means the second element. A
  // bad mode or value is instead merged into 0xCF010300: mode 5 gives 0xCF010305, value 2 gives
  // 0xCF010302.
  struct Case {
    const char* name;
    u8 process, mode;
    t_OperationType op;
    std::vector<t_Reg_desc> list;
    std::vector<u32> gd;
  } cases[] = {
      {"no slot", PROCESS_SPE, RAP_REGISTER, 0x2C0B, {}, {0xCF010300, 0x2C0B0000u | PROCESS_SPE}},
      {"mode above 4", PROCESS_DCM, 5, 0x2C0B, {}, {0xCF010304, 0xCF010305}},
      {"confirmation", PROCESS_DCM, RAP_APPLY_LIST, 0, {{0x27DB, 1}, {0x2D81, 1}}, {0xCF010303, 0x2D810001}},
      {"not listed", PROCESS_DCM, RAP_APPLY_LIST, 0, {{0x27DB, 1}, {0x2D1B, 1}}, {0xCF010302, 0x2D1B0001}},
      {"bad value", PROCESS_DCM, RAP_APPLY_LIST, 0, {{0x27DB, 1}, {0x2C0B, 2}}, {0xCF010301, 0xCF010302}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    din3_GdClearReports();
    EXPECT_FALSE(rap1_3RegisterForMsg(c.process, c.op, c.list.data(), static_cast<u8>(c.list.size()), c.mode));
    EXPECT_EQ(Gd(), c.gd);
    // Both reports of a pair, code and detail, must be non-blocking.
    EXPECT_EQ(GdLevels(), std::vector<u8>(c.gd.size(), DIN_GD_NON_BLOCKING));
  }
  // The first element of each failing list stayed applied.
  got.clear();
  // Three lists set the same bit for DCM, which changes nothing after the first, so there is still
  // one delivery.
  EXPECT_EQ(Route(0x27DB, PROCESS_MMI), 1);
  ExpectDelivered({{PROCESS_DCM, 0, 0x27DB}});
}

TEST_F(RouterTest, RegistrationWaitsForSemaphore25) {
  bool registered = false;
  // This task takes the semaphore and then sleeps on event 3 while holding it, so the task spawned
  // next has to wait inside the registration.
  rtktest_SpawnTask(20, 200, [] {
    RtkSemConsume(RAP_SEMAPHORE);
    const u32 status = mc_rtk_save_disable_int();
    Rtk90_WaitEvents(1u << 3);  // holds the semaphore until woken
    mc_rtk_restore_int(status);
    RtkSemProduce(RAP_SEMAPHORE);
  });
  rtktest_SpawnTask(21, 150, [&] {
    registered = rap1_3RegisterForMsg(PROCESS_MMI, 0x2C0B, nullptr, 0, RAP_UNREGISTER);
  });
  const u8 row = rap1_6IsThisIndToBeBroadcasted(0x2C0B);
  const u32 mask_before = a_rap_BroadcastedMessages[row].v_Registration;
  // The call has not returned yet, as its task is waiting for the semaphore.
  EXPECT_FALSE(registered);
  EXPECT_EQ(a_rap_BroadcastedMessages[row].v_Registration, mask_before);
  // Event 3 matches the mask 1u << 3 above; the holder wakes, gives the semaphore back, and the
  // registration can finish.
  RtkSetEvent(20, 3);
  rtktest_RunUntilIdle();
  EXPECT_TRUE(registered);
  // MMI sits in slot 6, so only bit 0x40 is cleared and the other applications stay registered.
  EXPECT_EQ(a_rap_BroadcastedMessages[row].v_Registration, mask_before & ~(1u << 6));
}

}  // namespace
