// MM's data, timers and process frame: the forbidden lists, LAI validity,
// timer counts and the T3212 rules, dispatch, defer lists and the default
// row.
#include <gtest/gtest.h>

#include <cstring>

#include "mmtest.h"

namespace {

using namespace mmtest;

// Exercises MM's global tables, its timer rules and its message dispatch directly, without a
// network. The data tests set globals such as s_mma_Plmn or a_mma_Lai, which the list functions
// take as their hidden argument, and then read the tables back. The timer tests start a timer by
// its operation code, move the clock with Ticks() and compare the ticks left. The process tests
// put MM in a state with SetState(), feed it messages through Inject(), and check the new state,
// the messages sent and the reports counted by GdCount().
T_plmn_selected Plmn(u8 a, u8 b, u8 c) { return {{a, b}, c}; }
void SetLai(u8* lai, std::initializer_list<u8> v) { std::copy(v.begin(), v.end(), lai); }

class MmData : public MmTest {};

// The argument of mma0_24UpdateForbPlmn() selects adding (0) or removing (1) s_mma_Plmn. The list
// holds eight entries, oldest first: after nine additions entry 0 is MNC octet 2 and entry 7 is 9.
TEST_F(MmData, ForbiddenPlmns) {
  v_mma_ForbPlmnNb = 0;
  for (u8 i = 1; i <= 9; ++i) {
    s_mma_Plmn = Plmn(0x02, 0xF6, i);
    mma0_24UpdateForbPlmn(0);
  }
  EXPECT_EQ(v_mma_ForbPlmnNb, 8);
  EXPECT_EQ(a_mma_ForbPlmn[0].mnc, 2);  // the oldest dropped
  EXPECT_EQ(a_mma_ForbPlmn[7].mnc, 9);
  mma0_24UpdateForbPlmn(0);  // listed already
  EXPECT_EQ(a_mma_ForbPlmn[7].mnc, 9);
  EXPECT_EQ(a_mma_ForbPlmn[6].mnc, 8);

  // A PLMN listed twice goes twice; no stale copy stays findable.
  v_mma_ForbPlmnNb = 3;
  a_mma_ForbPlmn[0] = Plmn(0x00, 0xF1, 0x10);
  a_mma_ForbPlmn[1] = Plmn(0x02, 0xF6, 0x01);
  a_mma_ForbPlmn[2] = Plmn(0x00, 0xF1, 0x10);
  for (u8 i = 3; i < 8; ++i) a_mma_ForbPlmn[i] = Plmn(0xFF, 0xFF, 0xFF);
  v_mma_ChkForbPlmnExtract = 0;
  s_mma_Plmn = Plmn(0x00, 0xF1, 0x10);
  // Both copies of 00 F1 10, at entries 0 and 2, go in one call: the remaining PLMN moves to entry
  // 0, the count drops from 3 to 1 and the freed entries are filled with FF.
  mma0_24UpdateForbPlmn(1);
  EXPECT_EQ(v_mma_ForbPlmnNb, 1);
  EXPECT_EQ(a_mma_ForbPlmn[0].mnc, 0x01);
  EXPECT_EQ(a_mma_ForbPlmn[1].mnc, 0xFF);
  EXPECT_EQ(a_mma_ForbPlmn[2].mnc, 0xFF);
  EXPECT_EQ(v_mma_ChkForbPlmnExtract, 1);
  SetLai(a_mma_Lai, {0x00, 0xF1, 0x10, 0x00, 0x01});
  EXPECT_FALSE(mma3_44CheckForbPlmnList());
}

// Unlike the forbidden PLMNs, this list has the newest entry first and holds 15. After 16
// additions entry k holds LAC 16 - k, so LAC 1 has fallen off the end.
TEST_F(MmData, ForbiddenLocationAreas) {
  mma3_28EraseForbLaiList();
  for (u8 i = 1; i <= 16; ++i) {
    SetLai(a_mma_Lai, {0x00, 0xF1, 0x10, 0x00, i});
    mma3_23AddForbLaiList();
  }
  EXPECT_EQ(a_mma_LaiNotAllowed[0][4], 16);
  EXPECT_EQ(a_mma_LaiNotAllowed[14][4], 2);  // LAC 1 dropped
  SetLai(a_mma_Lai, {0x00, 0xF1, 0x10, 0x00, 1});
  EXPECT_FALSE(mma3_29ForbLaiList());
  SetLai(a_mma_Lai, {0x00, 0xF1, 0x10, 0x00, 5});
  EXPECT_TRUE(mma3_29ForbLaiList());
  mma3_23AddForbLaiList();  // listed: nothing moves
  EXPECT_EQ(a_mma_LaiNotAllowed[0][4], 16);
  // A manual selection request pending: not forbidden.
  v_mma_RegSetPlmnModeReqPend = 1;
  v_mma_RegistrationType = 1;
  EXPECT_FALSE(mma3_29ForbLaiList());
  v_mma_RegSetPlmnModeReqPend = 0;
  // LAC 5 stood at entry 11. Taking it out moves LACs 4, 3 and 2 up by one, so LAC 2 goes from
  // entry 14 to 13 and the last entry is cleared to 0.
  mma3_45RemoveLaiFromForbLaiList(a_mma_Lai);
  EXPECT_FALSE(mma3_29ForbLaiList());
  EXPECT_EQ(a_mma_LaiNotAllowed[13][4], 2);
  EXPECT_EQ(a_mma_LaiNotAllowed[14][4], 0);
}

// Each refused LAI differs from the good one in a single field: LAC 0000, an FF octet in the PLMN,
// or LAC FFFE. The last is also what mma10_10DelSimData() leaves in a_mma_LaiForSim, so deleted
// SIM data reads as having no valid area.
TEST_F(MmData, LaiValidity) {
  const u8 ok[5] = {0x00, 0xF1, 0x10, 0x00, 0x01}, lac0[5] = {0x00, 0xF1, 0x10, 0x00, 0x00},
           ff[5] = {0x00, 0xFF, 0x10, 0x00, 0x01}, none[5] = {0x00, 0xF1, 0x10, 0xFF, 0xFE};
  EXPECT_TRUE(mma_LaiValid(ok));
  EXPECT_FALSE(mma_LaiValid(lac0));
  EXPECT_FALSE(mma_LaiValid(ff));
  EXPECT_FALSE(mma_LaiValid(none));
}

TEST_F(MmData, DeletedSimDataGoesToRr) {
  std::memset(a_mma_Tmsi, 0x12, 4);
  SetLai(a_mma_LaiLastLuAccepted, {0x00, 0xF1, 0x10, 0x00, 0x01});
  v_mma_CiphKeySeq = 2;
  mma10_10DelSimData();
  Run();
  ASSERT_EQ(Of(RR_NEW_LA_PARAM_REQ).size(), 1u);
  const Bytes b = Of(RR_NEW_LA_PARAM_REQ)[0].body;
  EXPECT_EQ(b[0], 0);  // TMSI invalid
  EXPECT_EQ(Bytes(b.begin() + 1, b.begin() + 5), Bytes(4, 0xFF));
  // Key sequence number 7 means that no key is available, which is why the eight key octets after
  // it are FF.
  EXPECT_EQ(b[5], 7);
  EXPECT_EQ(Bytes(b.begin() + 6, b.begin() + 14), Bytes(8, 0xFF));
  EXPECT_EQ(Bytes(a_mma_LaiForSim, a_mma_LaiForSim + 5), (Bytes{0x00, 0xF1, 0x10, 0xFF, 0xFE}));
}

class MmTimers : public MmTest {
 protected:
  // Ticks left as counted from the start: the kernel adds the tick in
  // progress to a one-shot count.
  static u32 Left(t_OperationType op) {
    const u32 n = mma_TimerLeft(op);
    // A stopped timer reads 0 and has to stay 0; subtracting without the test would wrap the u32
    // to 4294967295.
    return n != 0 ? n - 1 : 0;
  }
};

TEST_F(MmTimers, CountsAndPrecisions) {
  struct Case {
    t_OperationType op;
    u32 count;
  };
  v_mma_LocupdTime = 1;
  v_mma_TimerHplmn = 2;
  mma0_15ResetT3213Counter();
  // Short timers run with a precision of 28 ticks and long ones with 759, and the precision is
  // added to the count. By the 162000 ticks for 25 minutes used below, a minute is 6480 ticks and
  // 38880 is six minutes, the unit of v_mma_LocupdTime and v_mma_TimerHplmn. With the latter at 2,
  // TMMA_HPLMN gets 2 * 38880 + 1 + 759 = 78520.
  const Case cases[] = {
      {T3210, 2167 + 28}, {T3211, 1626 + 28}, {T3212, 38880 + 1 + 759}, {T3220, 542 + 28},
      {T3230, 1626 + 28}, {T3240, 1084 + 28}, {T3213, 434 + 28},         {TMMA_FORB_LAI, 4665601 + 759},
      {TMMA_HPLMN, 2 * 38880 + 1 + 759},
  };
  for (const Case& c : cases) {
    mma2_05StartTimer(c.op);
    EXPECT_EQ(Left(c.op), c.count) << std::hex << c.op;
    const t_RtkTimer* t = nullptr;
    for (const t_RtkTimer& e : a_TimDescTable)
      if (e.v_TimerID == rtk_TimerIdentity(0, PROCESS_MM, c.op)) t = &e;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->v_Precision, c.op == T3212 || c.op == TMMA_HPLMN || c.op == TMMA_FORB_LAI ? 759u : 28u);
  }
  EXPECT_EQ(v_mma_ChkT3212Running, 1);
  mma2_06StopTimer(T3212);
  EXPECT_EQ(Left(T3212), 0u);
  EXPECT_EQ(v_mma_ChkT3212Running, 0);
  mma2_06StopTimer(T3212);  // flag clear: nothing
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(MmTimers, T3212ValueZeroNeverStarts) {
  v_mma_LocupdTime = 0;
  v_mma_ChkT3212Running = 0;
  mma2_05StartTimer(T3212);
  EXPECT_EQ(Left(T3212), 0u);
  EXPECT_EQ(v_mma_ChkT3212Running, 0);
}

TEST_F(MmTimers, LoweredT3212RestartsWithTheRemainder) {
  v_mma_LocupdTime = 10;
  mma2_05StartTimer(T3212);
  const u32 left = 162000;  // 25 minutes
  Ticks(mma_TimerLeft(T3212) - left);
  ASSERT_EQ(mma_TimerLeft(T3212), left);
  mma_NewT3212Value(1);
  EXPECT_EQ(v_mma_LocupdTime, 1);
  // 162000 % 38880 = 6480: of the 25 minutes left, whole six-minute periods are taken off and one
  // minute remains. No precision is added to this remainder.
  EXPECT_EQ(Left(T3212), left % 38880);
  // Raised while not running: started with the full value.
  mma2_06StopTimer(T3212);
  mma_NewT3212Value(3);
  EXPECT_EQ(Left(T3212), 3u * 38880 + 1 + 759);
  // Lowered to 0: stopped.
  mma_NewT3212Value(0);
  EXPECT_EQ(Left(T3212), 0u);
  EXPECT_EQ(v_mma_ChkT3212Running, 0);
}

TEST_F(MmTimers, T3212RemainderOnTheSim) {
  v_mma_LocupdTime = 0;
  EXPECT_EQ(mma_T3212RemainderByte(), 0);
  v_mma_LocupdTime = 10;
  EXPECT_EQ(mma_T3212RemainderByte(), 10);  // not running
  mma2_05StartTimer(T3212);
  Ticks(mma_TimerLeft(T3212) - 162000);
  // The byte counts started six-minute units: 162000 / 38881 is 4, plus 1 gives 5 for the 25
  // minutes left.
  EXPECT_EQ(mma_T3212RemainderByte(), 162000 / 38881 + 1);
}

TEST_F(MmTimers, T3213AtMostTwicePerUpdate) {
  mma0_15ResetT3213Counter();
  mma2_05StartTimer(T3213);
  mma2_06StopTimer(T3213);
  mma2_05StartTimer(T3213);
  EXPECT_EQ(v_mma_T3213Counter, 3);
  mma2_06StopTimer(T3213);
  mma2_05StartTimer(T3213);
  // Two starts have brought the counter to 3, so this third one arms no timer but still sets the
  // running flag. mma0_28LastT3213() then returns true, puts the counter back to 1 and clears the
  // flag.
  EXPECT_EQ(Left(T3213), 0u);
  EXPECT_EQ(v_mma_ChkT3213Running, 1);
  EXPECT_TRUE(mma0_28LastT3213());
  EXPECT_EQ(v_mma_T3213Counter, 1);
  EXPECT_EQ(v_mma_ChkT3213Running, 0);
}

TEST_F(MmTimers, RejectedHplmnSearchWaitsOneDecihour) {
  v_mma_TimerHplmn = 50;
  mma2_05StartTimer(TMMA_HPLMN);
  SetState(s_mm_IdleNotUpdated);
  Inject(RR_GET_HPLMN_REJ, {}, PROCESS_RR);
  // One unit of 38880 plus 1, in place of the 50 units in v_mma_TimerHplmn, and without the 759 of
  // a normal start.
  EXPECT_EQ(Left(TMMA_HPLMN), 38881u);
  EXPECT_EQ(v_mma_ChkTmmaHplmnRunning, 1);
  // In IdleNoImsi (which defers it while a search is outstanding) only
  // reported.
  SetState(s_mm_IdleNoImsi);
  Input(RR_GET_HPLMN_REJ, {});
  // Calling the handler with an object built by hand goes round the dispatch, which would defer
  // the message in this state.
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = p_mma_InFsmMsgPtr;
  mma11_10RrgetHPlmnRej(&o);
  EXPECT_TRUE(HasGd(0x0D0B0A75));
  EXPECT_EQ(Left(TMMA_HPLMN), 38881u);
}

TEST_F(MmTimers, ForbiddenLaiTimerEmptiesTheListForEver) {
  SetState(s_mm_Initial);
  SetLai(a_mma_LaiNotAllowed[0], {0x00, 0xF1, 0x10, 0x00, 0x01});
  mma2_05StartTimer(TMMA_FORB_LAI);
  // The extra tick is the one in progress, which Left() subtracts. Expiry empties the list and
  // rearms the timer with the same count, so it recurs.
  Ticks(4665601 + 759 + 1);
  Run();
  EXPECT_EQ(a_mma_LaiNotAllowed[0][4], 0);
  EXPECT_EQ(Left(TMMA_FORB_LAI), 4665601u + 759);
  EXPECT_EQ(State(), s_mm_Initial);
}

class MmProcess : public MmTest {};

TEST_F(MmProcess, DefaultRowReportsOnce) {
  SetState(s_mm_IdleUpdated);
  InjectL3({0x05, 0x02});
  EXPECT_EQ(GdCount(), 1u);
  // The report packs a state index and the operation code below 0x0D800000; for index 18 the upper
  // part is 0x0D920000. This index is not the number from mma3_50GetMMCurrentStateByInt():
  // IdleNoService is 20 here and 22 there.
  EXPECT_TRUE(HasGd(0x0D800000u | 18u << 16 | RR_DATA_IND));
  EXPECT_EQ(State(), s_mm_IdleUpdated);
  EXPECT_TRUE(got.empty());
  // Initial has no continuation into the common table.
  SetState(s_mm_Initial);
  Inject(RR_GET_PLMN_REJ, {}, PROCESS_RR);
  EXPECT_TRUE(HasGd(0x0D800000u | 11u << 16 | RR_GET_PLMN_REJ));
  SetState(s_mm_IdleNoService);
  Inject(RR_ESTABLISH_CNF, {0}, PROCESS_RR);
  EXPECT_TRUE(HasGd(0x0D800000u | 20u << 16 | RR_ESTABLISH_CNF));
}

TEST_F(MmProcess, StateIndices) {
  struct Case {
    const t_OperationDescriptor* state;
    u8 eng;
  };
  const Case cases[] = {{s_mm_Initial, 11}, {s_mm_WaitSimPartialRead, 0}, {s_mm_IdleNoService, 22},
                        {s_mm_LocUpdPending, 20}, {s_mm_ImsiDetachPending, 21}, {s_mm_RandAccFailled, 1}};
  for (const Case& c : cases) {
    SetState(c.state);
    EXPECT_EQ(mma3_50GetMMCurrentStateByInt(), c.eng);
    EXPECT_STREQ(a_Mm_Ftm_StateString[c.eng], a_Mm_Ftm_StateString[mma99_06GetMMStateIndex()]);
  }
}

TEST_F(MmProcess, WaitSimPartialReadDefersEverything) {
  card[52] = {0x10};
  SetState(s_mm_IdleUpdated);
  v_mma_UpdateStatus = MMA_UPDATED;
  Inject(CAPI_REG_SIM_REFRESH_PARTIAL_REQ, {0x01, 0x00, 0x00});
  // The answer comes at once; hold SIM access back to see the deferral.
  EXPECT_EQ(State(), s_mm_IdleUpdated);
  EXPECT_EQ(v_mma_TimerHplmn, 0x10);
  got.clear();
  card.erase(52);
  SetState(s_mm_WaitSimPartialRead);
  // The end of the read returns to the state held here, so it must be set along with the state
  // forced by hand.
  p_mma_StateBeforePartialRead = s_mm_IdleUpdated;
  Inject(CAPI_REG_DEREGISTRATION_REQ, {0, 1});
  Inject(RR_ESTABLISH_CNF, {0}, PROCESS_RR);
  EXPECT_EQ(GdCount(), 0u);
  EXPECT_EQ(State(), s_mm_WaitSimPartialRead);
  // A failed read ends the wait as well, with v_mma_TimerHplmn falling back to 5. The deferred
  // messages are replayed in order of arrival, so the deregistration has already changed the state
  // when the confirmation is reported, under index 14 and not 18.
  Inject(MOBI_SAP_BINARY_READ_ERR, {52, 0x47, 0x94, 0x04}, PROCESS_SAP);
  EXPECT_EQ(v_mma_TimerHplmn, 5);
  // The deferred messages were handled once back in IdleUpdated: the
  // deregistration detached (no IMSI detach in the cell) and the
  // establishment confirmation reached the default row of WaitRrActiv.
  EXPECT_EQ(State(), s_mm_WaitRrActiv);
  EXPECT_EQ(Of(CAPI_REG_DEREGISTRATION_CNF).size(), 1u);
  EXPECT_TRUE(HasGd(0x0D800000u | 14u << 16 | RR_ESTABLISH_CNF));
}

TEST_F(MmProcess, UpdinfReadingDefersActivation) {
  SetState(s_mm_UpdinfReading);
  Inject(RR_ACT_IND, Bytes(sizeof(T_rr_act_ind), 0), PROCESS_RR);
  Inject(RR_ACT_CNF, Bytes(sizeof(T_rr_act_cnf), 0), PROCESS_RR);
  EXPECT_EQ(GdCount(), 0u);
  EXPECT_EQ(State(), s_mm_UpdinfReading);
  // The last read ends the sequence; both come back in WaitRrActiveReg.
  got.clear();
  Inject(MOBI_SAP_BINARY_READ_ERR, {52, 0x47, 0x94, 0x04}, PROCESS_SAP);
  EXPECT_NE(State(), s_mm_UpdinfReading);
  EXPECT_EQ(Of(CAPI_REG_START_IND).size(), 1u);

}

}  // namespace
