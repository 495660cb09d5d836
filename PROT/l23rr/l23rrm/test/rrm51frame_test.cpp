// RR's frame: states, fallback rows and deferral, message output, kept
// messages, the timer service and the cell pointers.
#include <cstring>

#include "hkbd.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

// Checks the parts of RR that its procedures share, by running them on the real kernel lists and
// queues. Inject passes a message through the current state's rows and, if none fits, through
// s_rrm_Common; input handled nowhere ends in a report that HasGd finds. Messages RR sends are
// queued and reach got only after Run. Timer reads the kernel's own list of used timers, so the
// timer tests see what was really started, apart from RR's running flags.
class RrFrame : public RrTest {
 protected:
  // The running kernel timer of an RR expiry operation: ticks and precision.
  struct Running {
    // Keeps an absent timer apart from one whose values happen to be 0.
    bool found;
    u32 ticks, precision;
  };
  static Running Timer(t_OperationType op) {
    const t_TimerID id = rtk_TimerIdentity(0, PROCESS_RR, op);
    // The links are octet offsets from the start of a_TimDescTable, not pointers or indexes, so
    // each step adds the offset to the table's address as octets before casting back.
    for (const t_RtkTimer* t = p_Rtk_PtrFirstUsedTimer; t != nullptr;
         t = t->v_NextPtrTimer == RTK_TIMER_LINK_NONE
                 ? nullptr
                 : reinterpret_cast<const t_RtkTimer*>(reinterpret_cast<const u8*>(a_TimDescTable) + t->v_NextPtrTimer)) {
      // The kernel adds a tick to a one-shot timer.
      if (t->v_TimerID == id) return {true, t->v_CounterInitial - 1, t->v_Precision};
    }
    return {false, 0, 0};
  }
};

TEST_F(RrFrame, StatesHaveTheirDebugNumbersAndMnemonics) {
  struct Row {
    const t_OperationDescriptor* state;
    u8 debug;
    const char* mnemonic;
  };
  const Row rows[] = {
      {s_rrm_Null, 17, "RNul"}, {s_rrm_Sel, 1, "RSel"},  {s_rrm_Syn, 18, "RSyn"}, {s_rrm_Idl, 12, "RIdl"},
      {s_rrm_Emi, 7, "REmi"},   {s_rrm_Cch, 6, "RCch"},  {s_rrm_Gap, 10, "RGap"}, {s_rrm_Wae, 19, "RWae"},
      {s_rrm_Wl0, 20, "RWl0"},  {s_rrm_Wl3, 21, "RWl3"}, {s_rrm_Es0, 8, "REs0"},  {s_rrm_Es3, 9, "REs3"},
      {s_rrm_Ass, 2, "RAss"},   {s_rrm_Asf, 3, "RAsf"},  {s_rrm_Asy, 4, "RAsy"},  {s_rrm_Aht, 5, "RAht"},
      {s_rrm_Hof, 11, "RHof"},  {s_rrm_Lro, 13, "RLro"}, {s_rrm_Lrt, 14, "RLrt"}, {s_rrm_Nro, 15, "RNro"},
      {s_rrm_Nrt, 16, "RNrt"},  {s_rrm_I51, 22, "RI51"}, {s_rrm_I52, 23, "RI52"}, {s_rrm_Psa, 24, "RPsa"},
      {s_rrm_Ptr, 25, "RPtr"},  {s_rrm_PtrTestMode, 255, nullptr},
  };
  // This has to come before the loop, which sets the states by hand.
  EXPECT_EQ(State(), s_rrm_Null);  // where RR starts
  for (const Row& r : rows) {
    SetState(r.state);
    EXPECT_EQ(rrm51_26GetDebugCurrentState(), r.debug);
    // Looks the state up by the address of its table, so a state without an entry leaves info null
    // and the assertion stops the test before the mnemonic is read.
    const t_rrm_StateInfo* info = nullptr;
    for (const t_rrm_StateInfo& i : a_rrm_StateInfo)
      if (i.p_State == r.state) info = &i;
    ASSERT_NE(info, nullptr);
    if (r.mnemonic != nullptr) {
      EXPECT_STREQ(a_rrm_ftm_StateString[info->v_Mnemonic], r.mnemonic);
    } else {
      // A state without a mnemonic uses entry 0, whose text is the placeholder checked after the
      // loop.
      EXPECT_EQ(info->v_Mnemonic, 0);
    }
  }
  EXPECT_STREQ(a_rrm_ftm_StateString[0], "R---");
  // s_rrm_Common is a table of rows but not a state of its own, so it gets 255, the number that
  // s_rrm_PtrTestMode has too.
  SetState(s_rrm_Common);
  EXPECT_EQ(rrm51_26GetDebugCurrentState(), 255);
}

TEST_F(RrFrame, FallbackRowsInOrder) {
  const u16 ops[] = {0x035E, 0x76A0, 0x036E, 0x0003, 0x0A0E, 0x0A0F, 0x7650, 0x1F02, 0x1F06, 0x000B,
                     0x000A, 0x7680, 0x0008, 0x0308, 0x0310, 0x0328, 0x0316, 0x038E, 0x76B0, 0x76A8,
                     0x003C, 0x02B3, 0x0386, 0x76C0, 0x76C8, 0x764C, 0x037E, 0x027D, 0x0049, 0x072B,
                     0x074B, 0x03DE, 0x03B6, 0x03D6, 0x03A6, 0x03E6, 0x0037, 0xFFFF};
  // The position of each row is part of the check. The checks below pick rows by index, so a row
  // inserted earlier shifts them: index 6 is 0x7650, index 3 is 0x0003.
  for (size_t i = 0; i < std::size(ops); ++i) EXPECT_EQ(s_rrm_Common[i].s_OperationType, ops[i]) << i;
  // RR_DEACT_REQ leads to s_rrm_Null, the rows handled by later layers keep
  // or return the state.
  EXPECT_EQ(s_rrm_Common[6].NextState, s_rrm_Null);
  // The three forms of NextState: a fixed state, the marker that takes the state from the
  // handler's return value, and null, which stays in the current state.
  EXPECT_EQ(s_rrm_Common[3].NextState, RTK_STATE_FROM_HANDLER);
  EXPECT_EQ(s_rrm_Common[0].NextState, nullptr);
}

TEST_F(RrFrame, EveryStateEndsInTheFallbackWithItsDeferralList) {
  struct Row {
    const t_OperationDescriptor* state;
    const t_OperationType* save;
  };
  const Row rows[] = {
      {s_rrm_Null, nullptr}, {s_rrm_Sel, nullptr}, {s_rrm_Syn, s_rrm_SaveInputTable2},
      {s_rrm_Cch, s_rrm_SaveInputTable5}, {s_rrm_Wae, s_rrm_SaveInputTable6b}, {s_rrm_Wl0, s_rrm_SaveInputTable4},
      {s_rrm_Ass, s_rrm_SaveInputTable1a}, {s_rrm_Asf, s_rrm_SaveInputTable1a}, {s_rrm_Asy, s_rrm_SaveInputTable1b},
      {s_rrm_Aht, s_rrm_SaveInputTable2}, {s_rrm_Hof, s_rrm_SaveInputTable1b}, {s_rrm_Lro, s_rrm_SaveInputTable3},
      {s_rrm_Lrt, s_rrm_SaveInputTable3}, {s_rrm_Nro, s_rrm_SaveInputTable3}, {s_rrm_Nrt, s_rrm_SaveInputTable3},
      {s_rrm_Psa, s_rrm_SaveInputTable7}, {s_rrm_Ptr, nullptr},
  };
  for (const Row& r : rows) {
    // Walks to the row that continues in the fallback table. A state table without such a row
    // would send this loop past its end.
    const t_OperationDescriptor* last = r.state;
    while (last->s_OperationType != RTK_OP_CONTINUE) ++last;
    EXPECT_EQ(last->NextState, s_rrm_Common);
    // The deferral row, where there is one, stands directly before the continue row. The first
    // condition keeps the look back from going before the table when the continue row is its
    // first.
    const bool saves = last != r.state && (last - 1)->s_OperationType == RTK_OP_SAVE;
    EXPECT_EQ(saves ? (last - 1)->u_FsmPtr.p_OpTypeToMemorize : nullptr, r.save);
  }
  // The count of 8 includes the closing 0xFFFF, so a missing or misplaced end mark is noticed as
  // well.
  EXPECT_EQ(std::vector<u16>(s_rrm_SaveInputTable5, s_rrm_SaveInputTable5 + 8),
            (std::vector<u16>{0x7660, 0x7670, 0x7678, 0x0366, 0x7668, 0x0003, 0x034E, 0xFFFF}));
  EXPECT_EQ(std::vector<u16>(s_rrm_SaveInputTable4, s_rrm_SaveInputTable4 + 5),
            (std::vector<u16>{0x7640, 0x7660, 0x7658, 0x029B, 0xFFFF}));
}

TEST_F(RrFrame, InputHandledNowhereIsReportedAndKeepsTheState) {
  SetState(s_rrm_Sel);
  Inject(RR_DATA_REQ, {0, 2, 0x05, 0x08}, PROCESS_MM);
  // The report is made up of the state and the input: 0x81 is 0x80 plus 1, the debug number of
  // s_rrm_Sel, and 0x7658 is the operation type. For s_rrm_Idl, number 12, the octet becomes 0x8C.
  EXPECT_TRUE(HasGd(0x0C817658));
  EXPECT_EQ(State(), s_rrm_Sel);
  // A timer expiry reports its operation type.
  SetState(s_rrm_Idl);
  Inject(0x1234, {});
  EXPECT_TRUE(HasGd(0x0C8C1234));
}

TEST_F(RrFrame, DeferredInputComesBackAtTheNextStateChange) {
  SetState(s_rrm_Ass);
  Inject(RR_DATA_REQ, {0, 2, 0x05, 0x08}, PROCESS_MM);
  // No report means that the request was held back by the deferral list and did not fall through
  // to the default row.
  EXPECT_EQ(GdCount(), 0u);
  // RR_DEACT_REQ moves to s_rrm_Null, where the held request meets the
  // default row.
  Inject(RR_DEACT_REQ, {}, PROCESS_MM);
  EXPECT_EQ(State(), s_rrm_Null);
  // 0x91 is 0x80 plus 17, the number of s_rrm_Null: the held request was handled in the new state,
  // not in s_rrm_Ass where it arrived.
  EXPECT_TRUE(HasGd(0x0C917658));
}

TEST_F(RrFrame, BlocksStartFilledAndGoOutWithTheirHeader) {
  rrm50_01AllocMsgBuffer(5);
  EXPECT_EQ(p_rrm_OutFsmMsgPtr->v_Length, 5);
  // The fill is 0xFF, so body octets the sender does not set go out as 0xFF, as the last four do
  // below.
  EXPECT_EQ(Bytes(rrm_Body(p_rrm_OutFsmMsgPtr), rrm_Body(p_rrm_OutFsmMsgPtr) + 5), Bytes(5, 0xFF));
  rrm_Body(p_rrm_OutFsmMsgPtr)[0] = 0x42;
  v_rrm_DestProcess = 0x0110;  // instance 1 of MM
  v_rrm_OpType = RR_ESTABLISH_CNF;
  rrm51_04PutMessageBuffer();
  rrm50_02AllocMsgBufferNoExtraHeader(10);
  // The size asked for here includes 8 octets that are not body, so 10 leaves 2, whereas the 5
  // above was body alone.
  EXPECT_EQ(p_rrm_OutFsmMsgPtr->v_Length, 2);
  v_rrm_DestProcess = PROCESS_GMM;
  v_rrm_OpType = RR_PACKET_PAGING_IND;
  rrm51_04PutMessageBuffer();
  Run();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].op, RR_ESTABLISH_CNF);
  EXPECT_EQ(got[0].from, 0x0003);
  EXPECT_EQ(got[0].to, 0x0110);
  EXPECT_EQ(got[0].body, (Bytes{0x42, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(got[1].to, PROCESS_GMM);
  EXPECT_EQ(got[1].body.size(), 2u);
}

TEST_F(RrFrame, Bit15OfTheDestinationAsksForPriority) {
  // Holds delivery back until both messages are queued. Otherwise the first could be gone before
  // the second, with priority, had a chance to overtake it.
  RtkEnterRegion();
  for (u16 dest : {u16{PROCESS_MM}, u16(0x8000 | PROCESS_MM)}) {
    rrm50_01AllocMsgBuffer(0);
    v_rrm_DestProcess = dest;
    v_rrm_OpType = dest & 0x8000 ? RR_GET_PLMN_CNF : RR_ABORT_CNF;
    rrm51_04PutMessageBuffer();
  }
  RtkLeaveRegion();
  Run();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].op, RR_GET_PLMN_CNF);
  // The priority bit is only a request to the sender and must not show up in the delivered
  // address.
  EXPECT_EQ(got[0].to, PROCESS_MM);
  EXPECT_EQ(got[1].op, RR_ABORT_CNF);
}

TEST_F(RrFrame, ReceivedMessageIsForwardedAsACopy) {
  T_FsmMsg* in = Received(0x0133, {1, 2, 3}, PROCESS_L2M);
  rrm51_05PutReceivedMessage(0x8000 | PROCESS_MM, RR_DATA_IND);
  Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, RR_DATA_IND);
  EXPECT_EQ(got[0].from, 0x0003);
  EXPECT_EQ(got[0].body, (Bytes{1, 2, 3}));
  EXPECT_EQ(in->v_OperationType, 0x0133);  // the received one is untouched
}

TEST_F(RrFrame, KeptPagingComesBackOnceAsAPlainCcchIndication) {
  SetState(s_rrm_Es0);
  T_FsmMsg* kept = Received(PH_CCCH_IND, Bytes(28, 0x2B));
  // The kept pointer needs a reference of its own, or the block could be released while RR still
  // holds it.
  RtkLinkMemory(kept);
  p_rrm_KeptPagMessagePtr = kept;
  // A made-up address that is only compared, never followed. It shows that sending the kept
  // message leaves a message under construction in place.
  T_FsmMsg* building = p_rrm_OutFsmMsgPtr = reinterpret_cast<T_FsmMsg*>(0x1000);
  const u32 before = GdCount();
  rrm51_13SendKeptMessage(PH_CCCH_IND);
  EXPECT_EQ(p_rrm_KeptPagMessagePtr, nullptr);
  EXPECT_EQ(p_rrm_OutFsmMsgPtr, building);
  // Removes the made-up address before Run lets RR handle messages and use the pointer.
  p_rrm_OutFsmMsgPtr = nullptr;
  Run();
  // RR handles it as any PH_CCCH_IND of its state: here the default row.
  EXPECT_TRUE(HasGd(0x0C880007));
  rrm51_13SendKeptMessage(PH_CCCH_IND);
  rrm51_13SendKeptMessage(0x1234);
  Run();
  // Just the one report from the first sending: with nothing kept, or with another operation type,
  // no message comes out.
  EXPECT_EQ(GdCount(), before + 1);
}

TEST_F(RrFrame, StoredMessagesAreReleased) {
  std::vector<T_FsmMsg*> held;
  for (T_FsmMsg** p : {&p_rrm_Layer3MessagePtr, &p_rrm_PdchAssignMsgPtr}) {
    T_FsmMsg* m = Received(0x0135, {1});
    // Adds RR's reference to the one the test holds, so after the release the link counter must be
    // back at 1 and the block still readable.
    RtkLinkMemory(m);
    *p = m;
    held.push_back(m);
  }
  rrm51_02DeallocStoredMessage();
  EXPECT_EQ(p_rrm_Layer3MessagePtr, nullptr);
  EXPECT_EQ(p_rrm_RrDataPtr, nullptr);
  EXPECT_EQ(p_rrm_PdchAssignMsgPtr, nullptr);
  // RR's references are gone; the test's own remain.
  for (T_FsmMsg* m : held) EXPECT_EQ(rtk_ClusterOf(m)->v_Linkcounter, 1);
}

TEST_F(RrFrame, EstablishRequestBecomesDataRequestForLapdm) {
  Bytes req = {0, 7, 3, 0x05, 0x24, 0x11};
  Received(RR_ESTABLISH_REQ, req, PROCESS_MM);
  rrm51_29PutReceivedEstablishReqToL2();
  Run();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, DL_DATA_REQ);
  EXPECT_EQ(got[0].to, PROCESS_L2M);
  // The second octet of the request, 7, is dropped: the first octet, the length 3 and the three
  // octets of layer 3 data move together for LAPDm.
  EXPECT_EQ(got[0].body, (Bytes{0, 3, 0x05, 0x24, 0x11}));
}

TEST_F(RrFrame, EstablishRequestTooLongForOneBlockIsRefused) {
  // 245 is the longest message that still fits and gives a body of 2 + 245 = 247 octets; 246 is
  // the first to be refused.
  for (u8 length : {245, 246, 251}) {
    got.clear();
    din3_GdClearReports();
    Bytes req = {0, 1, length};
    // Supplies as many octets as the length claims, so here only the size limit can cause a
    // refusal.
    req.resize(3 + length, 0x5A);
    Received(RR_ESTABLISH_REQ, req, PROCESS_MM);
    rrm51_29PutReceivedEstablishReqToL2();
    Run();
    if (length <= 245) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].body.size(), 2u + length);
    } else {
      EXPECT_TRUE(got.empty()) << int(length);
      EXPECT_TRUE(HasGd(0x0C331D00));
    }
  }
  // A length beyond what the request holds is refused as well.
  got.clear();
  // Claims 20 octets but holds one; copying by the claimed length would read beyond the request.
  Received(RR_ESTABLISH_REQ, {0, 1, 20, 0x05}, PROCESS_MM);
  rrm51_29PutReceivedEstablishReqToL2();
  Run();
  EXPECT_TRUE(got.empty());
}

TEST_F(RrFrame, TimerIdentitiesAndDurations) {
  struct Row {
    u8 id;
    u32 ticks, precision;
  };
  // Some durations depend on RR's data: the channel type and the non-DRX value must be set before
  // the timers start.
  s_rrm_Assign.channel_description.channel_type = 1;
  v_rrm_NonDrxTimerValue = 3;
  // Precision is chosen per timer and does not follow from the duration: T_RRM_CELL_RES and
  // T_RRM_WAITING_FOR_SI13 both last 1084 ticks, with precisions of 109 and 11.
  const Row rows[] = {
      {T3126, 434, 22},         {T_RRM_FORB_LAI, 4665601, 233281}, {T3110, 37, 2},
      {T3124, 35, 2},           {T_RRM_CELL_RES, 1084, 109},       {T_WAIT_2ND_DL_TBF_IA, 51, 0},
      {T_NON_DRX, 326, 109},    {T_RRM_WAITING_FOR_SI13, 1084, 11}, {T3178, 208018, 109},
  };
  for (const Row& r : rows) {
    rrm51_09StartTimer(r.id);
    const Running t = Timer(rrm_TimerOp(r.id));
    ASSERT_TRUE(t.found) << int(r.id);
    EXPECT_EQ(t.ticks, r.ticks) << int(r.id);
    EXPECT_EQ(t.precision, r.precision) << int(r.id);
  }
  // A wait indication of 0: one tick, no precision.
  v_rrm_WaitIndicationTime = 0;
  rrm51_09StartTimer(T3122);
  EXPECT_EQ(Timer(0x0316).ticks, 1u);
  EXPECT_EQ(Timer(0x0316).precision, 0u);
  // T_RRM_PLMN_REQ grows with the configured bands.
  v_rrm_ConfigFreqBand = 0x01 | 0x02 | 0x08;
  rrm51_09StartTimer(T_RRM_PLMN_REQ);
  EXPECT_EQ(Timer(0x0366).ticks, rrm_ToTicks(40, RRM_UNIT_S));
}

TEST_F(RrFrame, ExpiryArrivesWithTheTimersOperationType) {
  SetState(s_rrm_Idl);
  s_rrm_Assign.channel_description.channel_type = 1;
  rrm51_09StartTimer(T3124);
  EXPECT_EQ(v_rrm_T3124Running, 1);
  // T3124 lasts 35 ticks for this channel type, and the kernel adds one to a one-shot timer, so it
  // expires at the 36th.
  Ticks(36);
  Run();
  EXPECT_TRUE(HasGd(0x0C8C031E));  // no row in this state yet: the default row
}

TEST_F(RrFrame, PowerRequestVariantsShareOneKernelTimer) {
  rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
  EXPECT_TRUE(Timer(0x034E).found);
  EXPECT_EQ(v_rrm_TimerPowerReqRunning, 1);
  EXPECT_EQ(v_hdkb_u8Flags & 1, 1);
  EXPECT_EQ(Timer(0x034E).ticks, rrm_ToTicks(600, RRM_UNIT_S));
  // Set by hand to show that stopping the timer clears it, although the stop names the other
  // variant.
  rrm_SetFlag(RRM_EMI_GUARD_TIMER_RUNNING);
  rrm51_10StopTimer(T_RRM_POWER_REQ);
  EXPECT_FALSE(Timer(0x034E).found);
  EXPECT_EQ(v_rrm_TimerPowerReqRunning, 0);
  EXPECT_EQ(v_hdkb_u8Flags & 1, 0);
  EXPECT_FALSE(rrm_Flag(RRM_EMI_GUARD_TIMER_RUNNING));
}

TEST_F(RrFrame, PowerRequestIntervalIsFiveSecondsForTheFirstFourCampaigns) {
  // The algorithm counts campaigns in v_rrm_PowerReqIntervall, so it is set back to 0 to begin
  // each sequence at the first campaign.
  auto run = [](u8 external, u16 t0, u16 t1, u16 t2, int n) {
    v_rrm_ExternalPowerAttached = external;
    v_rrm_PowerReqIntervall = 0;
    std::vector<u16> seq;
    for (int i = 0; i < n; ++i) seq.push_back(rrm51_22PowerReqAlgorythm(t0, t1, t2, 11, 12, 13, 14));
    return seq;
  };
  EXPECT_EQ(run(0, 30, 60, 90, 6), (std::vector<u16>{5, 5, 5, 5, 11, 11}));
  // With limits 4, 5 and 6 each later stage lasts one call, so the intervals go 11, 12, 13 and
  // stay at 14. With 30 above, the first stage still holds at the sixth call.
  EXPECT_EQ(run(0, 4, 5, 6, 9), (std::vector<u16>{5, 5, 5, 5, 11, 12, 13, 14, 14}));
  // With external power the sequence stops at the second interval, 12, and never reaches 13 or 14.
  EXPECT_EQ(run(1, 4, 5, 6, 7), (std::vector<u16>{5, 5, 5, 5, 11, 12, 12}));
  // The limited-service variant of the timer runs the algorithm too.
  v_rrm_ExternalPowerAttached = 0;
  // A count of 4 puts the algorithm past its four intervals of 5 s, and with the guard flag set
  // the timer gets 20 s instead of the 600 s it has without it.
  v_rrm_PowerReqIntervall = 4;
  rrm_SetFlag(RRM_EMI_GUARD_TIMER_RUNNING);
  rrm51_09StartTimer(T_RRM_POWER_REQ_EMI);
  EXPECT_EQ(Timer(0x034E).ticks, rrm_ToTicks(20, RRM_UNIT_S));
  EXPECT_EQ(v_rrm_EmiGuardPowerReqRunning, 1);
}

TEST_F(RrFrame, WrongTimerIdentitiesAreReported) {
  rrm51_09StartTimer(T_RRM_NOT_A_TIMER);
  EXPECT_TRUE(HasGd(0x0C330900));
  // A wrong identity still starts a timer of 2 ticks, so a caller waiting for an expiry gets one.
  EXPECT_EQ(Timer(0x032E).ticks, 2u);
  rrm51_09StartTimer(33);
  // An identity outside the range is replaced by 1.
  EXPECT_EQ(Timer(rrm_TimerOp(1)).ticks, 2u);
  EXPECT_FALSE(rrm51_11TimerRunning(T3110));
  EXPECT_TRUE(HasGd(0x0C330B00));
}

TEST_F(RrFrame, RunningFlagsFollowStartAndStop) {
  for (u8 id : {T3126, T3146, T3174, T_WAIT_2ND_UL_TBF_IA}) {
    rrm51_09StartTimer(id);
    EXPECT_TRUE(rrm51_11TimerRunning(id)) << int(id);
    rrm51_10StopTimer(id);
    EXPECT_FALSE(rrm51_11TimerRunning(id)) << int(id);
    EXPECT_FALSE(Timer(rrm_TimerOp(id)).found) << int(id);
  }
  // The SI13 wait runs while it has not expired.
  v_rrm_TimeToWaitForSi13Expired = 1;
  rrm51_09StartTimer(T_RRM_WAITING_FOR_SI13);
  EXPECT_TRUE(rrm51_11TimerRunning(T_RRM_WAITING_FOR_SI13));
  // Decoding of the full BCCH is due while its timer does not run.
  rrm51_09StartTimer(T_RRM_DECODE_FULL_BCCH);
  // This flag works the other way round: it is clear while the timer runs and set once the timer
  // is stopped.
  EXPECT_FALSE(rrm_Flag(RRM_DECODE_FULL_BCCH));
  rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
  EXPECT_TRUE(rrm_Flag(RRM_DECODE_FULL_BCCH));
  EXPECT_FALSE(Timer(0x036E).found);
}

TEST_F(RrFrame, CellPointersFollowTheirRows) {
  ClearCells();
  T_cell_info* a = AddCell(10);
  AddCell(20);
  T_cell_info* c = AddCell(30);
  p_rrm_CampedCellPtr = a;
  p_rrm_TargetCellPtr = c;
  // The arguments are the ARFCNs for the camped, searched, activity level and target pointers, in
  // this order. RRM_ARFCN_NONE gives a null pointer, without that being an error.
  rrm51_21RestorePointer(30, RRM_ARFCN_NONE, 10, 99);
  EXPECT_EQ(p_rrm_CampedCellPtr, c);
  EXPECT_EQ(p_rrm_SearchedCellPtr, nullptr);
  EXPECT_EQ(p_rrm_ActLevPtr, a);
  // An ARFCN no longer in the list is reported and its pointer keeps the old value, so it does not
  // become null.
  EXPECT_EQ(p_rrm_TargetCellPtr, c);  // 99 left the list: unchanged
  EXPECT_TRUE(HasGd(0x0C331503));
}

TEST_F(RrFrame, TestSimModes) {
  // The whole octet counts: 0x81 is a test mode, but 0x01, which differs only in the top bit, is
  // not.
  for (u8 mode : {0x80, 0x81, 0x04, 0x00, 0x01, 0xFF}) {
    v_rrm_SimAdOpMode = mode;
    EXPECT_EQ(rrm51_15SimTestCard(), mode == 0x80 || mode == 0x81 || mode == 0x04) << int(mode);
  }
}

}  // namespace
