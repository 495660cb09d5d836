// MAC's records and flags, bands, timers, the per-cell T3172 table, the
// abort rendezvous and the reports of unexpected events.
#include <algorithm>

#include "mactest.h"

namespace {

using mactest::Bytes;
using mactest::MacTest;

// Fixture for MAC's internal procedures. Its helpers read a running timer and start T3172 for a
// chosen cell, while the tests themselves look at the global records, the state and the reports.
class MacProc : public MacTest {
 protected:
  // The count a timer was started with: a one-shot timer runs one tick
  // beyond it.
  static u32 Left(t_OperationType op) {
    // A timer started with count 217 reads 218 here, so one is taken off. A stopped timer reads 0
    // and must stay 0 instead of wrapping round.
    const u32 n = RtkTimerExtractValue(mac_TimerId(op));
    return n == 0 ? 0 : n - 1;
  }
  // T3172 of a serving cell for a time.
  static void T3172In(u16 arfcn, u32 ms) {
    // The ARFCN has to be set before the start, because the start enters the serving cell's ARFCN
    // in the table.
    s_mac_CurrentCell.v_Arfcn = arfcn;
    mac05_14StartT3172(ms);
  }
};

TEST_F(MacProc, StartLeavesRecordsFilledAndTablesFree) {
  EXPECT_EQ(State(), s_mac_WaitingInfos);
  EXPECT_EQ(mac00_01GetMacStateNumber(), 20);
  const u8* c = reinterpret_cast<const u8*>(&s_mac_CellInfo);
  EXPECT_TRUE(std::all_of(c, c + sizeof s_mac_CellInfo, [](u8 b) { return b == 0xFF; }));
  EXPECT_EQ(s_mac_Flags.a_Word[0], 0u);
  EXPECT_EQ(s_mac_Flags.a_Word[1], 0u);
  EXPECT_EQ(p_mac_AbortTbfNextState, nullptr);
  EXPECT_EQ(s_mac_UplinkTbf.v_TimeslotAllocUp, 0);
  EXPECT_EQ(s_mac_UplinkTbf.v_Flags, MAC_UP_PDCH_ASSIGN | 0x1F);  // the fill, less the change flags
  EXPECT_EQ(s_mac_DownlinkTbf.v_Flags, 0);
  EXPECT_EQ(s_mac_UpAndDwTbf.v_StartingTime, 0xFFFF);
  EXPECT_EQ(s_mac_UpAndDwTbf.s_MaBeforeTime.v_MaNumber, 0xFF);
  // A free entry has no timer identity and no ARFCN. Both fields matter, since an expired entry
  // loses only its identity.
  for (const t_mac_Cell& e : a_mac_CellWithT3172) {
    EXPECT_EQ(e.v_T3172Id, 0x0000FFFFu);
    EXPECT_EQ(e.v_Arfcn, 0xFFFF);
  }
  EXPECT_EQ(s_mac_CurrentCell.v_Arfcn, 0xFFFF);
  // The shared T3172 expiry rows are not one of the numbered states, so the lookup gives 0.
  SetState(s_mac_T3172Expiry);
  EXPECT_EQ(mac00_01GetMacStateNumber(), 0);
}

// Writes each field alone with all ones and compares both words, which fixes the position and
// width of the field together.
TEST(MacFlags, FieldsLieInTheTabledBitOrder) {
  struct Case {
    t_mac_FlagField f;
    u32 word0, word1;
  } cases[] = {
      {macflag::AccessQueuedOrRejected, 0xC0000000, 0}, {macflag::MpPackTxPdchCnfReceived, 0x20000000, 0},
      {macflag::MpPackTxPdchRejReceived, 0x10000000, 0}, {macflag::MacphPackTransferCnfReceived, 0x08000000, 0},
      {macflag::MacphPackTransferRejReceived, 0x04000000, 0}, {macflag::SignalTypeForRlcUp, 0x03C00000, 0},
      {macflag::SignalTypeForRlcDw, 0x003C0000, 0}, {macflag::UpReleasing, 0x00020000, 0},
      {macflag::DwOngoing, 0x00010000, 0}, {macflag::NextMacProcResult, 0x00008000, 0},
      {macflag::PollingCcch, 0x00004000, 0}, {macflag::RetryBit, 0x00002000, 0},
      {macflag::CellAsChanged, 0x00001000, 0}, {macflag::TlliContentionResolved, 0x00000800, 0},
      {macflag::L1State, 0x00000600, 0}, {macflag::AbortUpTbf, 0x00000100, 0},
      {macflag::AbortDwTbf, 0x00000080, 0}, {macflag::TestMode, 0x00000040, 0},
      {macflag::RepeatAllocReqSent, 0x00000020, 0}, {macflag::RepeatAllocRejExpected, 0x00000010, 0},
      {macflag::MSRequestedModification, 0x00000008, 0}, {macflag::RequestDwSingleBlockToL1s, 0x00000004, 0},
      {macflag::CheckCtrlBlock, 0, 0x80000000},
  };
  u32 all = 0;
  for (const Case& c : cases) {
    // Starts each round from zero so that the words show this one field only.
    s_mac_Flags = {};
    // The value is wider than any field and must be cut to the width. For AccessQueuedOrRejected
    // two bits remain, 0xC0000000 in the word and 3 when read back.
    mac_SetFlag(c.f, 0xFFFFFFFF);
    EXPECT_EQ(s_mac_Flags.a_Word[0], c.word0);
    EXPECT_EQ(s_mac_Flags.a_Word[1], c.word1);
    EXPECT_EQ(mac_Flag(c.f), (1u << c.f.v_Width) - 1u);
    EXPECT_EQ(all & c.word0, 0u);  // no overlap
    all |= c.word0;
  }
  // Together the fields of word 0 cover everything but its two lowest bits. CheckCtrlBlock lies in
  // word 1 and adds nothing here.
  EXPECT_EQ(all, 0xFFFFFFFCu);  // two fill bits
  s_mac_Flags = {};
  mac_SetFlag(macflag::SignalTypeForRlcUp, 5);
  mac_SetFlag(macflag::L1State, 2);
  // Two fields set one after the other must not disturb each other: 5 goes to bits 25 to 22 and 2
  // to bits 10 and 9.
  EXPECT_EQ(s_mac_Flags.a_Word[0], 5u << 22 | 2u << 9);
  EXPECT_EQ(mac_Flag(macflag::SignalTypeForRlcUp), 5u);
}

// Checks both ends of each band and values just outside. Bit 15 marks a PCS 1900 channel, whose
// numbers 512 to 810 also occur in DCS 1800, so 512 alone gives 4 and 0x8000 | 512 gives 8.
TEST_F(MacProc, BandCodesAndStoredArfcns) {
  struct Case {
    u16 arfcn;
    u8 band;
  } cases[] = {{0, 2},     {124, 2}, {975, 2},  {1023, 2}, {512, 4}, {885, 4},   {0x8000 | 512, 8}, {0x8000 | 810, 8},
               {128, 16}, {251, 16}, {125, 0}, {300, 0},  {886, 0}, {1024, 0}, {0x8000 | 811, 0}, {0x8000 | 100, 0}};
  for (const Case& c : cases) {
    // Reports accumulate, so one left by an earlier number would make the check for a valid one
    // fail.
    din3_GdClearReports();
    EXPECT_EQ(mac05_18ArfcnInWhichBand(c.arfcn), c.band) << c.arfcn;
    EXPECT_EQ(HasGd(0xD0051200), c.band == 0) << c.arfcn;
  }
  v_rrm_BandIndicator = 0;
  s_mac_CurrentCell.v_Arfcn = 600;
  EXPECT_EQ(mac05_StoredArfcn(600), 600);
  // With the indicator at 1, a number from 512 to 810 gets bit 15. 811 lies above the shared range
  // and 50 in another band, so both stay as they are.
  v_rrm_BandIndicator = 1;
  EXPECT_EQ(mac05_StoredArfcn(600), 0x8000 | 600);
  EXPECT_EQ(mac05_StoredArfcn(811), 811);
  EXPECT_EQ(mac05_StoredArfcn(50), 50);
  v_rrm_BandIndicator = 0;
  // The indicator is 0 again, so the mark on 512 can come only from the serving cell being a PCS
  // 1900 one itself.
  s_mac_CurrentCell.v_Arfcn = 0x8000 | 700;  // a PCS 1900 cell
  EXPECT_EQ(mac05_StoredArfcn(512), 0x8000 | 512);
}

// The element of a timer started once: task, type, precision and count.
const t_RtkTimer* Element(t_OperationType op) {
  for (const t_RtkTimer& t : a_TimDescTable)
    if (t.v_TimerID == mac_TimerId(op)) return &t;
  // Null means that no element has this identity. The caller asserts on it before reading any
  // fields.
  return nullptr;
}

// Starts all five kinds of timer together and checks the count each was given and the arguments
// held in the kernel's element.
TEST_F(MacProc, TimerDurationsAndKernelArguments) {
  s_mac_CellInfo.v_T3168Value = 4;  // 2 s
  s_mac_CellInfo.v_T3170Value = 7;
  s_mac_CurrentCell.v_Arfcn = 10;
  mac05_StartT3168();
  mac05_StartT3186();
  mac05_StartT3170();
  mac05_StartT3162();
  mac05_14StartT3172(20 * 5);  // a wait indication of 5 in units of 20 ms
  struct Case {
    t_OperationType op;
    u32 count, precision;
  } cases[] = {{MAC_T3168, 217, 0}, {MAC_T3186, 542, 28}, {MAC_T3170, 4, 1}, {MAC_T3162, 542, 28},
               {ka_mac_T3172Op[0], 11, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Left(c.op), c.count) << std::hex << c.op;
    const t_RtkTimer* t = Element(c.op);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->v_TaskId, 3);
    EXPECT_EQ(t->v_TypeOfTimer, RTK_TIMER_ONE_SHOT);
    EXPECT_EQ(t->v_Precision, c.precision) << std::hex << c.op;
  }
  // A tick is two TDMA frames of 4.615 ms. 2000 ms is 433 whole frames, halved to 216, plus one
  // gives 217. In the same way 5000 ms gives 542 and 100 ms gives 11.
  EXPECT_EQ(mac05_MsToTicks(2000), (2000u * 1000u / 4615u) / 2u + 1u);
  mac05_StopTimer(MAC_T3170);
  // The values 7 and 8 must both give 4 ticks, as halving with rounding up does. T3170 is stopped
  // first so that the count read belongs to the new start.
  s_mac_CellInfo.v_T3170Value = 8;
  mac05_StartT3170();
  EXPECT_EQ(Left(MAC_T3170), 4u);
  mac05_StopTimer(MAC_T3186);
  EXPECT_EQ(Left(MAC_T3186), 0u);
  EXPECT_TRUE(Reports().empty());
}

// Follows the choice of a table entry through its stages: filling free entries in order, replacing
// a running one when the table is full, reusing an expired one, and freeing one by a stop.
TEST_F(MacProc, T3172TakesTheFirstFreeEntryThenTheOneWithLeastTimeLeft) {
  // Ten cells; entry 4 runs shortest, entries 6 and 8 share the next.
  const u32 ms[MAC_NB_T3172] = {9000, 8000, 7000, 6000, 1000, 5000, 2000, 4000, 2000, 3000};
  for (u8 i = 0; i < MAC_NB_T3172; ++i) {
    T3172In(static_cast<u16>(100 + i), ms[i]);
    EXPECT_EQ(a_mac_CellWithT3172[i].v_Arfcn, 100 + i);
    EXPECT_EQ(a_mac_CellWithT3172[i].v_T3172Id, mac_TimerId(ka_mac_T3172Op[i]));
    EXPECT_EQ(s_mac_CurrentCell.v_T3172Id, mac_TimerId(ka_mac_T3172Op[i]));
  }
  EXPECT_EQ(ka_mac_T3172Op[5], 0x0256);  // no gap for 0x0246; 0x024E is T3162
  // The table is full, so the new cell takes entry 4, which has only 1000 ms to run. The timer of
  // that entry is started again with the new duration.
  T3172In(200, 10000);
  EXPECT_EQ(a_mac_CellWithT3172[4].v_Arfcn, 200);
  EXPECT_EQ(Left(ka_mac_T3172Op[4]), mac05_MsToTicks(10000));
  T3172In(201, 10000);
  EXPECT_EQ(a_mac_CellWithT3172[6].v_Arfcn, 201);  // tie with entry 8: the lower index
  // An expired entry (nothing left) is taken first, its ARFCN kept until then.
  Ticks(mac05_MsToTicks(3000));
  EXPECT_EQ(a_mac_CellWithT3172[8].v_Arfcn, 108);
  EXPECT_EQ(a_mac_CellWithT3172[8].v_T3172Id, MAC_TIMER_NONE);
  T3172In(202, 10000);
  EXPECT_EQ(a_mac_CellWithT3172[8].v_Arfcn, 202);
  EXPECT_EQ(a_mac_CellWithT3172[8].v_T3172Id, mac_TimerId(ka_mac_T3172Op[8]));
  EXPECT_TRUE(Reports().empty());
  // Stopping frees the serving cell's entry.
  mac05_11StopT3172();
  EXPECT_EQ(a_mac_CellWithT3172[8].v_Arfcn, 0xFFFF);
  EXPECT_EQ(a_mac_CellWithT3172[8].v_T3172Id, MAC_TIMER_NONE);
  EXPECT_EQ(s_mac_CurrentCell.v_T3172Id, MAC_TIMER_NONE);
  EXPECT_EQ(Left(ka_mac_T3172Op[8]), 0u);
}

TEST_F(MacProc, T3172OfAnotherCellChangesOnlyTheTable) {
  SetState(s_mac_PacketIdle);
  T3172In(10, 1000);
  // The table still holds the timer of ARFCN 10, but the serving cell is now 20 with no T3172 of
  // its own. The expiry must not be taken for the serving cell's.
  s_mac_CurrentCell = {MAC_TIMER_NONE, 20};  // now camped elsewhere
  const t_mac_Flags flags = s_mac_Flags;
  // The extra tick is needed because a one-shot timer runs one tick beyond its count.
  Ticks(mac05_MsToTicks(1000) + 1);
  EXPECT_EQ(a_mac_CellWithT3172[0].v_T3172Id, MAC_TIMER_NONE);
  EXPECT_EQ(a_mac_CellWithT3172[0].v_Arfcn, 10);
  EXPECT_EQ(State(), s_mac_PacketIdle);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(s_mac_Flags.a_Word[0], flags.a_Word[0]);
  EXPECT_EQ(s_mac_CurrentCell.v_Arfcn, 20);
}

TEST_F(MacProc, T3172OfTheServingCellByState) {
  const Bytes filter = {0x00, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The first three rows leave for the wait on RLC and send a ready body starting with 1, its
  // second byte telling whether the cell changed. The next two stay put and send zeros in both
  // bytes, even with the cell changed. The last three send no ready message, and the final one
  // moves from the rejected or queued access back to waiting for an assignment.
  struct Case {
    const t_OperationDescriptor* state;
    bool cell_changed;
    const t_OperationDescriptor* next;
    Bytes ready;  // RAL_UP_MAC_IS_READY_IND's body, empty: none
  } cases[] = {
      {s_mac_PacketIdle, false, s_mac_WaitingForRlcUpReadyRsp, {1, 0, 0xFF, 0xFF}},
      {s_mac_PacketIdle, true, s_mac_WaitingForRlcUpReadyRsp, {1, 1, 0xFF, 0xFF}},
      {s_mac_UpTbfEstablished, false, s_mac_WaitingForRlcUpReadyRsp, {1, 0, 0xFF, 0xFF}},
      {s_mac_DwTbfEstablished, true, s_mac_DwTbfEstablished, {0, 0, 0xFF, 0xFF}},
      {s_mac_TransferRequestedForDwModif, false, s_mac_TransferRequestedForDwModif, {0, 0, 0xFF, 0xFF}},
      {s_mac_WaitingForRrmSynchroForDwEstab, false, s_mac_WaitingForRrmSynchroForDwEstab, {}},
      {s_mac_TransferRequestedForDwEstab, false, s_mac_TransferRequestedForDwEstab, {}},
      {s_mac_AccessRejectedOrQueuedForUpEstab, false, s_mac_WaitingForPccchAssignForUpEstab, {}},
  };
  for (const Case& c : cases) {
    got.clear();
    SetState(c.state);
    mac_SetFlag(macflag::CellAsChanged, c.cell_changed);
    // Cleared beforehand so that a 1 found after the expiry was set by this case.
    mac_SetFlag(macflag::CheckCtrlBlock, 0);
    T3172In(30, 1000);
    Ticks(mac05_MsToTicks(1000) + 1);
    EXPECT_EQ(State(), c.next) << mac00_01GetMacStateNumber();
    EXPECT_EQ(s_mac_CurrentCell.v_T3172Id, MAC_TIMER_NONE);
    // The filter message is expected in every case, whether or not the state moves. The assertion
    // protects the index that follows.
    ASSERT_FALSE(Of(RAL_REF_TO_FILTER_IND).empty());
    EXPECT_EQ(Of(RAL_REF_TO_FILTER_IND)[0].body, filter);
    const auto ready = Of(RAL_UP_MAC_IS_READY_IND);
    EXPECT_EQ(ready.size(), c.ready.empty() ? 0u : 1u);
    if (!ready.empty()) {
      EXPECT_EQ(ready[0].body, c.ready);
    }
    // Where MAC moves on to wait for RLC, the cell change is used up: CellAsChanged is cleared and
    // its value appears in CheckCtrlBlock.
    if (c.next == s_mac_WaitingForRlcUpReadyRsp) {
      EXPECT_EQ(mac_Flag(macflag::CellAsChanged), 0u);
      EXPECT_EQ(mac_Flag(macflag::CheckCtrlBlock), c.cell_changed ? 1u : 0u);
    }
    mac05_11StopT3172();
    // An expired entry keeps its ARFCN, so the table is emptied by hand and each case starts with
    // the same free entries.
    for (t_mac_Cell& e : a_mac_CellWithT3172) e = {MAC_TIMER_NONE, MAC_ARFCN_NONE};
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(MacProc, AT3172IdentityNotInTheTableIsReported) {
  // The handler is called directly with a hand-built timer object, as 0x0246 belongs to none of
  // the T3172 timers. The null result means that the state does not change.
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  o.u_ReceivedObj.v_TimerID = mac_TimerId(0x0246);
  EXPECT_EQ(mac07_07T3172Expiry(&o), nullptr);
  EXPECT_TRUE(HasGd(MAC_GD_T3172_ID));
}

TEST_F(MacProc, UnexpectedEventsNameStateAndOperation) {
  SetState(s_mac_PacketIdle);
  Inject(RAL_UP_MAC_IS_READY_RSP, {}, PROCESS_RLU);  // non-blocking row
  Inject(RAL_UP_TBF_MODIFY_REQ, Bytes(12, 0), PROCESS_RLU);  // blocking row
  Expire(MAC_T3168);  // no row: the shared table
  SetState(s_mac_NormalReleasingUpTbf);
  Inject(RAL_PEER_UP_ASSIGN_REQ, Bytes(52, 0), PROCESS_RLD);
  // The upper 32 bits give the severity, 2 for non-blocking and 1 for blocking. The lower word
  // joins the base code, the state number from bit 16 and the operation: 0xD08A0206 is state 10
  // with T3168, and 0xD0960210 is state 22.
  EXPECT_EQ(Reports(), (std::vector<u64>{u64{2} << 32 | 0xD08A758C, u64{1} << 32 | 0xD08A7578,
                                         u64{1} << 32 | 0xD08A0206, u64{2} << 32 | 0xD0960210}));
  EXPECT_EQ(State(), s_mac_NormalReleasingUpTbf);
}

TEST_F(MacProc, TheLastAbortResponseMakesTheHeldMove) {
  // The two responses may arrive in either order. The first clears only its own flag and leaves
  // the state and the held pointer alone. The second finds no flag left, makes the move and clears
  // the pointer.
  for (const bool up_first : {true, false}) {
    SetState(s_mac_TransferRequestedForUpModifDuringDw);
    mac_SetFlag(macflag::AbortUpTbf, 1);
    mac_SetFlag(macflag::AbortDwTbf, 1);
    p_mac_AbortTbfNextState = s_mac_PacketIdle;
    Inject(up_first ? RAL_UP_TBF_ABORT_RSP : RAL_DW_TBF_ABORT_RSP, {}, up_first ? PROCESS_RLU : PROCESS_RLD);
    EXPECT_EQ(State(), s_mac_TransferRequestedForUpModifDuringDw);
    EXPECT_EQ(p_mac_AbortTbfNextState, s_mac_PacketIdle);
    Inject(up_first ? RAL_DW_TBF_ABORT_RSP : RAL_UP_TBF_ABORT_RSP, {}, up_first ? PROCESS_RLD : PROCESS_RLU);
    EXPECT_EQ(State(), s_mac_PacketIdle);
    EXPECT_EQ(p_mac_AbortTbfNextState, nullptr);
    EXPECT_EQ(mac_Flag(macflag::AbortUpTbf) | mac_Flag(macflag::AbortDwTbf), 0u);
  }
  // Nothing held: the response only clears its flag.
  SetState(s_mac_WaitingInfos);
  mac_SetFlag(macflag::AbortDwTbf, 1);
  Inject(RAL_DW_TBF_ABORT_RSP, {}, PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_WaitingInfos);
  EXPECT_EQ(mac_Flag(macflag::AbortDwTbf), 0u);
  EXPECT_TRUE(Reports().empty());
}

// RLC sent these before it took MAC's abort: in the states MAC has moved
// on to they are a race, never a blocking report.
TEST_F(MacProc, RlcRequestsCrossingAnAbortAreNoBlockingReport) {
  // Idle records each late request as a non-blocking report, while the other two states take them
  // without any report.
  struct Case {
    const t_OperationDescriptor* next;
    bool reported;
  } cases[] = {{s_mac_PacketIdle, true}, {s_mac_WaitingInfos, false}, {s_mac_WaitingForReturnToIdle, false}};
  const struct {
    t_OperationType op;
    Bytes body;
    u8 from;
  } race[] = {{RAL_UP_UPLINK_ACKNACK_REQ, Bytes(48, 0), PROCESS_RLU},
              {RAL_UP_TBF_RELEASE_REQ, {0, 0, 0, 0}, PROCESS_RLU},
              {RAL_DW_TBF_RELEASE_REQ, {0, 0, 0, 0}, PROCESS_RLD}};
  for (const Case& c : cases) {
    din3_GdClearReports();
    // The state is reached through the abort response and not set directly. Only the uplink flag
    // is set, so this single response completes the move.
    SetState(s_mac_TransferRequestedForDwModifDuringUp);
    mac_SetFlag(macflag::AbortUpTbf, 1);
    p_mac_AbortTbfNextState = c.next;
    Inject(RAL_UP_TBF_ABORT_RSP, {}, PROCESS_RLU);
    ASSERT_EQ(State(), c.next);
    for (const auto& r : race) Inject(r.op, r.body, r.from);
    EXPECT_EQ(State(), c.next);
    std::vector<u64> want;
    if (c.reported) {
      // Severity 2 with state number 10, which is idle, in the order in which the requests were
      // injected.
      for (const auto& r : race) want.push_back(u64{2} << 32 | (MAC_GD_UNEXPECTED | 10u << 16 | r.op));
    }
    EXPECT_EQ(Reports(), want) << mac00_01GetMacStateNumber();
  }
}

}  // namespace
