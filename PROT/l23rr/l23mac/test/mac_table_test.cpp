// The 32 states: every (state, operation) pair against the expected
// handler and next state, and the engine's treatment of rows, deferral and
// chaining on MAC itself.
#include <algorithm>
#include <set>

#include "mactest.h"

namespace {

using mactest::Bytes;
using mactest::MacTest;

// What a matching row does: keep the state, take the handler's return value as the next state, go
// to a fixed state, or hold the message for later.
enum t_Next : u8 { MAC_X_STAY, MAC_X_RESULT, MAC_X_TO, MAC_X_DEFER };
struct Expected {
  const t_OperationDescriptor* state;
  t_OperationType op;
  t_FsmFunction fn;
  t_Next next;
  const t_OperationDescriptor* to;
};
// Lists only the pairs that differ from the common treatment. The test below supplies the expected
// outcome for pairs not found here.
const Expected ka_Expected[] = {
#include "mac_expected.inc"
};

struct Outcome {
  t_FsmFunction fn;
  t_Next next;
  const t_OperationDescriptor* to;
  // Compares all three fields, so a target state has to be null for every outcome except MAC_X_TO.
  bool operator==(const Outcome&) const = default;
};

// The row the kernel takes for vp_Op in a state: first match, a deferral
// row for what it lists, chaining rows followed.
Outcome Resolve(const t_OperationDescriptor* pp_State, t_OperationType vp_Op) {
  // The loop has no end check. Each table must finish with a default row or chain to one that
  // does.
  for (const t_OperationDescriptor* r = pp_State;; ++r) {
    if (r->s_OperationType == RTK_OP_CONTINUE) {
      // A chaining row points to the first row of another table. One is taken off because the
      // loop's increment runs before the next row is looked at.
      r = r->NextState - 1;
      continue;
    }
    if (r->s_OperationType == RTK_OP_SAVE) {
      for (const t_OperationType* l = r->u_FsmPtr.p_OpTypeToMemorize; *l != RTK_OP_LIST_END; ++l)
        if (*l == vp_Op) return {nullptr, MAC_X_DEFER, nullptr};
      // An operation missing from the list is not decided by this row, and the search goes on
      // below it.
      continue;
    }
    // A default row matches anything, so rows placed after it in a table cannot be reached.
    if (r->s_OperationType != vp_Op && r->s_OperationType != RTK_OP_DEFAULT) continue;
    // The marker has to be tested before NextState is treated as a real target, or it would be
    // returned as a state.
    if (r->NextState == RTK_STATE_FROM_HANDLER) return {r->u_FsmPtr.p_Function, MAC_X_RESULT, nullptr};
    if (r->NextState == nullptr) return {r->u_FsmPtr.p_Function, MAC_X_STAY, nullptr};
    return {r->u_FsmPtr.p_Function, MAC_X_TO, r->NextState};
  }
}

TEST(MacTable, EveryStateAndOperationTakesTheRowOfTheStateList) {
  // Adds the timers and some operations for checking the fallback, such as 0x1234. The set drops
  // duplicates, so each pair is checked once.
  std::set<t_OperationType> ops = {MAC_T3168, MAC_T3186, MAC_T3170, MAC_T3162, 0x0246, 0x1234, RAL_UP_TBF_ABORT_IND};
  for (const Expected& e : ka_Expected) ops.insert(e.op);
  for (t_OperationType t : ka_mac_T3172Op) ops.insert(t);
  std::set<u8> numbers;
  size_t checked = 0;
  for (const t_mac_StateNumber& s : ka_mac_StateNumbers) {
    numbers.insert(s.v_Number);
    for (t_OperationType op : ops) {
      const Expected* e = std::find_if(std::begin(ka_Expected), std::end(ka_Expected),
                                       [&](const Expected& x) { return x.state == s.p_State && x.op == op; });
      Outcome want;
      // The expected outcome is taken from the list first. Otherwise a T3172 operation must reach
      // the shared expiry handler, and anything else the blocking report, which keeps the state.
      if (e != std::end(ka_Expected)) {
        want = {e->fn, e->next, e->to};
      } else if (std::find(std::begin(ka_mac_T3172Op), std::end(ka_mac_T3172Op), op) != std::end(ka_mac_T3172Op)) {
        want = {mac07_07T3172Expiry, MAC_X_RESULT, nullptr};
      } else {
        want = {mac07_00BlockingUnexpectedEvent, MAC_X_STAY, nullptr};
      }
      EXPECT_EQ(Resolve(s.p_State, op), want) << "state " << int(s.v_Number) << " op 0x" << std::hex << op;
      ++checked;
    }
  }
  // Duplicate numbers would collapse in the set, so this also proves that the 32 states have
  // distinct numbers.
  EXPECT_EQ(numbers, (std::set<u8>{10, 11, 12, 14, 20, 21, 22, 31, 32, 33, 34, 35, 40, 41, 42, 43, 44, 45, 46, 47, 48,
                                   49, 50, 51, 52, 53, 56, 60, 61, 62, 63, 64}));
  EXPECT_EQ(checked, 32 * ops.size());
}

// Where a state names a type in a row and in a list, the first one counts.
TEST(MacTable, FirstRowCounts) {
  // An outcome with no handler and MAC_X_STAY means that the row discards the message without a
  // report.
  struct Case {
    const t_OperationDescriptor* state;
    t_OperationType op;
    Outcome want;
  } cases[] = {
      {s_mac_WaitingForRlcUpReadyRsp, RAM_SEND_CTRL_BLOCK_REQ, {mac07_10RamSendCtrlBlockRejNotReady, MAC_X_STAY, nullptr}},
      {s_mac_WaitingInfos, RAL_UP_PACKET_ACCESS_FAILURE_REQ, {nullptr, MAC_X_STAY, nullptr}},
      {s_mac_WaitingForReturnToIdle, RAL_UP_PACKET_ACCESS_FAILURE_REQ, {nullptr, MAC_X_STAY, nullptr}},
      {s_mac_WaitingForPacchAssignForUpModif, RAM_START_MAC_PROCEDURE_ERR, {mac40_03RamStartMacProcedureErr, MAC_X_RESULT, nullptr}},
      {s_mac_WaitingForRrmSynchroForDwEstab, MP_pack_tx_PDCH_cnf, {mac07_22MpPackTxPdchCnf, MAC_X_STAY, nullptr}},
      {s_mac_WaitingForRrmSynchroForDwEstab, MP_pack_tx_PDCH_rej, {mac07_23MpPackTxPdchRej, MAC_X_STAY, nullptr}},
      {s_mac_TransferRequestedForDwEstab, MP_pack_tx_PDCH_cnf, {mac07_22MpPackTxPdchCnf, MAC_X_STAY, nullptr}},
      {s_mac_TransferRequestedForDwEstab, MP_pack_tx_PDCH_rej, {mac07_23MpPackTxPdchRej, MAC_X_STAY, nullptr}},
      {s_mac_TransferRequestedForUpEstabInTwoPhases, RAL_PEER_PWRCTRL_TIMINGADV_REQ, {mac07_20RalPeerPwrctrlTimingAdv, MAC_X_STAY, nullptr}},
      {s_mac_TransferRequestedForUpEstabInTwoPhases, RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ, {mac07_34RamImmediateAssignForDwReq, MAC_X_RESULT, nullptr}},
      {s_mac_TransferRequestedForDwEstab, RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ, {mac32_04RamImmediateAssignForDwReq, MAC_X_RESULT, nullptr}},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.state, c.op), c.want) << "op 0x" << std::hex << c.op;
}

class MacEngine : public MacTest {};

TEST_F(MacEngine, ARowBeatsTheDeferralListAndDeferredOnesRunAfterTheNextMove) {
  SetState(s_mac_WaitingForRlcUpReadyRsp);
  // This state lists the request for deferral, so nothing is sent yet. Its four bytes come back
  // below as the polling time 0x12340010.
  Inject(RAL_DW_START_CTRL_ACK_REQ, {0x12, 0x34, 0x00, 0x10}, PROCESS_RLD);
  EXPECT_TRUE(got.empty());  // held
  // This operation has a row of its own ahead of the deferral list, so it is refused at once with
  // cause 18 and is not kept for later.
  Inject(RAM_SEND_CTRL_BLOCK_REQ, Bytes(24, 0), PROCESS_RR);
  ASSERT_EQ(Of(RAM_SEND_CTRL_BLOCK_REJ).size(), 1u);  // mac07_10 at once
  EXPECT_EQ(Of(RAM_SEND_CTRL_BLOCK_REJ)[0].body[0], 18);
  EXPECT_EQ(State(), s_mac_WaitingForRlcUpReadyRsp);
  EXPECT_TRUE(Of(RAM_START_MAC_PROCEDURE_IND).empty());
  // One response sets off two steps: the move to idle, then the held request, which idle turns
  // into a control acknowledgement procedure. The final state is therefore the one after idle.
  Inject(RAL_UP_MAC_IS_READY_RSP, {}, PROCESS_RLU);
  // mac11_00 to idle, then the held request there (mac10_09).
  ASSERT_EQ(Of(RAM_MAC_IS_READY_IND).size(), 1u);
  ASSERT_EQ(Of(RAM_START_MAC_PROCEDURE_IND).size(), 1u);
  EXPECT_EQ(Of(RAM_START_MAC_PROCEDURE_IND)[0].body[0], MAC_PROC_CTRL_ACK);
  EXPECT_EQ(s_mac_UpAndDwTbf.v_PollingExecTime, 0x12340010u);
  EXPECT_EQ(State(), s_mac_WaitingForRrmSynchroForControlAckSending);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(MacEngine, AnOperationWithoutRowIsABlockingReportOfItsState) {
  for (const t_mac_StateNumber& s : ka_mac_StateNumbers) {
    din3_GdClearReports();
    SetState(s.p_State);
    Inject(0x1234, {}, PROCESS_RR);
    EXPECT_EQ(State(), s.p_State);
    // The state number goes in from bit 16, so in state 10 the low word is the base code with
    // 0x000A1234 added.
    EXPECT_EQ(Reports(), std::vector<u64>{u64{1} << 32 | (MAC_GD_UNEXPECTED | u32{s.v_Number} << 16 | 0x1234)});
  }
}

}  // namespace
