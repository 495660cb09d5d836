// MM's registration interface and PLMN selection: state reports and their
// memory, the start of registration, mode changes, the PLMN list, the
// higher-priority search and the user's list search.
#include <gtest/gtest.h>

#include <cstring>

#include "mmtest.h"

namespace {

using namespace mmtest;

// Drives MM as its registration client and RR would, and checks what it sends to either side.
// Requests and RR answers go in through Inject() or Register(), and the results are read from the
// recorded messages with Of() and Last(), from LastAct() for the latest activation of RR, and from
// MM's globals. Functions that only build or queue a message are called directly, followed by
// Run() where the message has to be delivered before it can be counted. Several tests go through a
// series of requests on one fixture, so later steps depend on the state, report memory and flags
// left by earlier ones.
const Bytes kImsi = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
// The octets hold swapped decimal digits, with F for an absent third MNC digit: 00 F1 10 is MCC
// 001, MNC 01. kVisited is 001 02, a different network of the same country.
const T_plmn_selected kHome = {{0x00, 0xF1}, 0x10};
const T_plmn_selected kVisited = {{0x00, 0xF1}, 0x20};

class MmRegistration : public MmTest {
 protected:
  // Body of a state indication built now.
  Bytes StateBody() {
    // The body is copied before the message is released, because p_mma_OutFsmMsgPtr must not be
    // read afterwards. The message is built but not sent, so the test has to free it.
    const Bytes b(mma_Body(p_mma_OutFsmMsgPtr), mma_Body(p_mma_OutFsmMsgPtr) + mma_BodyLength(p_mma_OutFsmMsgPtr));
    RtkReleaseMemory(p_mma_OutFsmMsgPtr);
    return b;
  }
};

TEST_F(MmRegistration, StateByteAndCauses) {
  // Pairs of update status and the state octet reported for it: 0 gives 2, 1 gives 3, 2 to 4 give
  // 1, and 5 to 8 give 0.
  const u8 states[][2] = {{0, 2}, {1, 3}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {7, 0}, {8, 0}};
  std::memcpy(a_mma_Lai, "\x00\xF1\x10\x00\x01", 5);
  v_mma_cell_identity[0] = 0x1B39;
  for (const auto& s : states) {
    v_mma_UpdateStatus = s[0];
    mma6_05CreateCapiStateIndReg(0);
    EXPECT_EQ(StateBody(), (Bytes{0, 0, s[1], 2, 0x1B, 0x39, 6, 1, 0x00, 0xF1, 0x10, 0x00, 0x01})) << int(s[0]);
  }
  struct Case {
    u8 cause, select, value, state;
  };
  // 255 and 254 are MM's own causes and become values 17 and 49 under selector 0x41 with state 0.
  // Another cause such as 11 goes out unchanged under 0x42 with state 1, and 0 means no cause. The
  // cell identity is sent as 0 and the LAI as empty, although both globals are still set from
  // above.
  const Case causes[] = {{255, 0x41, 17, 0}, {254, 0x41, 49, 0}, {0, 0, 0, 1}, {11, 0x42, 11, 1}};
  for (const Case& c : causes) {
    mma6_03CreateCapiStateIndNreg(c.cause);
    EXPECT_EQ(StateBody(), (Bytes{c.select, c.value, c.state, 2, 0, 0, 0})) << int(c.cause);
  }
}

TEST_F(MmRegistration, RepeatedReportsAreSuppressed) {
  // Clears the report memory, so that the first report is not taken for a repeat. The six calls
  // below leave four messages, so not every repeated cause is held back.
  v_mma_ChkRegSent = 0;
  mma10_03SendNreg(255);
  mma10_03SendNreg(255);
  mma10_03SendNreg(254);
  mma10_03SendNreg(254);
  mma10_03SendNreg(11);
  mma10_03SendNreg(11);
  Run();
  EXPECT_EQ(Of(CAPI_REG_STATE_IND).size(), 4u);
  // A registered report again after a change of cell.
  got.clear();
  v_mma_UpdateStatus = MMA_UPDATED;
  mma10_07SendReg();
  mma10_07SendReg();
  v_mma_cell_identity[0] = 7;
  mma10_07SendReg();
  Run();
  EXPECT_EQ(Of(CAPI_REG_STATE_IND).size(), 2u);
}

TEST_F(MmRegistration, NoServiceRequestedDeactivatesRr) {
  Register(kImsi, 0);
  EXPECT_EQ(State(), s_mm_WaitRrActiv);
  EXPECT_TRUE(Reads().empty());
  ASSERT_EQ(Of(RR_ACT_REQ).size(), 1u);
  const T_rr_act_req r = LastAct();
  // The IMSI handed to Register() is not passed on: with no service asked for, RR is activated
  // with an empty identity and no selected PLMN.
  EXPECT_EQ(r.imsi.length, 0);
  EXPECT_EQ(r.sel_plmn.mnc, 0);
  EXPECT_EQ(r.ms_mode, 1);
  EXPECT_EQ(v_mma_CurrentService, MMA_SRV_NONE);
  // GSM only asked later: the SIM is read then (every file but EF ACC
  // answers with an error and takes its default).
  card[55] = {0x00, 0x02};
  Register(kImsi, 1);
  EXPECT_EQ(Reads().size(), 8u);
  EXPECT_EQ(v_mma_CurrentService, MMA_SRV_GSM);
}

TEST_F(MmRegistration, RequestsRefusedOrAnsweredAtOnce) {
  SetState(s_mm_IdleNoImsi);
  Register(kImsi);
  ASSERT_EQ(Of(CAPI_REG_STATE_IND).size(), 1u);
  const Bytes st = Last(CAPI_REG_STATE_IND);
  EXPECT_EQ(Bytes(st.begin(), st.begin() + 3), (Bytes{0x41, 49, 0}));
  SetState(s_mm_Initial);
  Inject(CAPI_REG_DEREGISTRATION_REQ, {2, 1});
  EXPECT_EQ(Of(CAPI_REG_DEREGISTRATION_CNF).size(), 1u);
  SetState(s_mm_UpdinfReading);
  // While the SIM files are being read, both requests are refused at once instead of being
  // deferred. The refusal of the mode change carries mode octet FF and an empty cell and area.
  Inject(CAPI_REG_AVAIL_PLMN_REQ, {});
  EXPECT_EQ(Last(CAPI_REG_AVAIL_PLMN_CNF), (Bytes{0x41, 32, 0}));
  Inject(CAPI_REG_SET_PLMN_MODE_REQ, {0, 0});
  EXPECT_EQ(Last(CAPI_REG_SET_PLMN_MODE_CNF), (Bytes{0x41, 22, 0xFF, 2, 0, 0, 0}));
}

TEST_F(MmRegistration, ModeChange) {
  s_mma_HomePlmn = kHome;
  SetState(s_mm_IdleUpdated);
  Inject(CAPI_REG_SET_PLMN_MODE_REQ, {7, 0});  // not a mode
  EXPECT_EQ(Last(CAPI_REG_SET_PLMN_MODE_CNF), (Bytes{0x41, 22, 0xFF, 2, 0, 0, 0}));
  EXPECT_EQ(State(), s_mm_IdleUpdated);
  // Automatic: the home PLMN; the next report confirms the change.
  Inject(CAPI_REG_SET_PLMN_MODE_REQ, {0, 0});
  EXPECT_EQ(State(), s_mm_WaitRrActiveReg);
  EXPECT_EQ(LastAct().sel_plmn.mnc, 0x10);
  got.clear();
  v_mma_UpdateStatus = MMA_UPDATED;
  // The first registered report after the change goes out as the mode confirmation. The second is
  // an ordinary state indication, and needs the new cell identity below, or it would be suppressed
  // as a repeat.
  mma10_07SendReg();
  v_mma_cell_identity[0] = 9;
  mma10_07SendReg();
  Run();
  EXPECT_EQ(Of(CAPI_REG_SET_PLMN_MODE_CNF).size(), 1u);
  EXPECT_EQ(Of(CAPI_REG_STATE_IND).size(), 1u);
  // Manual with a PLMN: the forbidden LAs of RR are reset and RR is
  // activated towards it.
  SetState(s_mm_IdleUpdated);
  got.clear();
  Inject(CAPI_REG_SET_PLMN_MODE_REQ, Cat({{1}, Var({0x02, 0xF6, 0x01})}));
  EXPECT_EQ(Of(RR_RESET_FORBIDDEN_LAI_REQ).size(), 1u);
  EXPECT_EQ(LastAct().sel_plmn.mnc, 0x01);
  EXPECT_EQ(v_mma_RegMode, 1);
  EXPECT_EQ(v_mma_ManualRegistration, 1);
  // Back to the last registered PLMN, automatic as before.
  std::memcpy(a_mma_LaiLastLuAccepted, "\x00\xF1\x10\x00\x01", 5);
  // The target comes from a_mma_LaiLastLuAccepted, not from the request, whose body is empty.
  Inject(CAPI_REG_GO_BACK_LAST_PLMN_REQ, {});
  EXPECT_EQ(LastAct().sel_plmn.mnc, 0x10);
  EXPECT_EQ(v_mma_RegMode, 0);
  EXPECT_EQ(State(), s_mm_WaitRrActiveReg);
}

TEST_F(MmRegistration, SupervisorListIsCopied) {
  s_mma_HomePlmn = kHome;
  SetState(s_mm_IdleUpdated);
  Accessible(27, true);
  Bytes list;
  for (u8 i = 0; i < 90; ++i) list.insert(list.end(), {0x02, 0xF6, static_cast<u8>(i + 1)});
  // 255 announces a two-octet length, 0x010E = 270 = 90 PLMNs of 3 octets. Only the first 85 are
  // kept; with the home PLMN at entry 0 that makes 86, and entry 85 holds the 85th PLMN.
  Inject(CAPI_REG_UPD_SEL_PLMN_REQ, Cat({{255, 0x01, 0x0E}, list}));  // 270 octets, long form
  EXPECT_EQ(v_mma_UpdSelPlmnNb, 85);
  EXPECT_EQ(v_mma_NbOfPreferedPlmn, 86);
  EXPECT_EQ(a_mma_PlmnList[85].mnc, 85);
  SetState(s_mm_RegOrEmCall);
  Inject(CAPI_REG_UPD_SEL_PLMN_REQ, Cat({{3}, {0x02, 0xF6, 0x01}}));
  EXPECT_TRUE(HasGd(0x0D0A1020));
  EXPECT_EQ(v_mma_UpdSelPlmnNb, 85);
}

class MmPlmn : public MmTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, so the home PLMN stored here stands whatever it initialises.
    MmTest::SetUp();
    s_mma_HomePlmn = kHome;
    s_guf_HomePlmn = kHome;
  }
};

TEST_F(MmPlmn, PreferredListFromTheSim) {
  Bytes sim;
  for (u8 i = 0; i < 100; ++i) {
    if (i == 3) sim.insert(sim.end(), {0xFF, 0xFF, 0xFF});
    if (i == 5) sim.insert(sim.end(), {0x00, 0xF1, 0x10});  // the home PLMN again
    sim.insert(sim.end(), {0x02, 0xF6, static_cast<u8>(i + 1)});
  }
  mma3_36MakePlmnListByPrefered(sim.data(), static_cast<u16>(sim.size()));
  EXPECT_EQ(a_mma_PlmnList[0].mnc, 0x10);
  EXPECT_EQ(a_mma_PlmnList[0].flags & MMA_PREF, MMA_PREF);
  EXPECT_EQ(a_mma_PlmnList[1].mnc, 1);
  EXPECT_EQ(a_mma_PlmnList[4].mnc, 4);  // FF FF FF skipped
  // The FF entry does not count towards the limit of 85, but the repeated home PLMN does. The
  // entries taken are therefore 1 to 84 and the home PLMN, which is already at the head, giving 1
  // + 84 = 85.
  EXPECT_EQ(v_mma_NbOfPreferedPlmn, 85);  // home + 84 others among the first 85 taken
  EXPECT_EQ(v_mma_NbOfElementsInPlmnList, 85);
}

TEST_F(MmPlmn, HomeCountry) {
  s_mma_HomePlmn = s_guf_HomePlmn = {{0x13, 0x00}, 0x62};  // 310 260
  struct Case {
    T_plmn_selected plmn;
    bool visitor;
  };
  // MCCs 310 to 316 belong to one country, so 316 counts as home country although its MCC differs
  // from 310. The home PLMN itself is not a visitor.
  const Case cases[] = {{{{0x13, 0x06}, 0x10}, true},   // 316
                        {{{0x03, 0xF2}, 0x02}, false},  // 302
                        {{{0x13, 0x00}, 0x62}, false},  // the home PLMN itself
                        {{{0x13, 0x00}, 0x41}, true}};
  for (const Case& c : cases) {
    a_mma_Lai[0] = c.plmn.mcc[0], a_mma_Lai[1] = c.plmn.mcc[1], a_mma_Lai[2] = c.plmn.mnc;
    EXPECT_EQ(mma0_34PmnVisitorOfTheHomeCoutry(), c.visitor) << std::hex << int(c.plmn.mcc[0]) << int(c.plmn.mcc[1]);
  }
}

TEST_F(MmPlmn, PeriodicSearchOnlyOnAVisitedPlmn) {
  v_mma_TimerHplmn = 2;
  SetState(s_mm_IdleUpdated);
  s_mma_Plmn = kHome;
  // On the home PLMN an expiry neither searches nor restarts the timer. On the visited one it does
  // both and marks the search with 27.
  Inject(TMMA_HPLMN, {}, PROCESS_MM);
  EXPECT_TRUE(Of(RR_GET_PLMN_REQ).empty());
  EXPECT_EQ(mma_TimerLeft(TMMA_HPLMN), 0u);
  s_mma_Plmn = kVisited;
  Inject(TMMA_HPLMN, {}, PROCESS_MM);
  ASSERT_EQ(Of(RR_GET_PLMN_REQ).size(), 1u);
  EXPECT_EQ(Of(RR_GET_PLMN_REQ)[0].body, Bytes{0});
  EXPECT_EQ(v_mma_HPLMNOrHigherPriorityPLMN_OnGoing, 27);
  EXPECT_NE(mma_TimerLeft(TMMA_HPLMN), 0u);
  // Manual mode: no search.
  got.clear();
  v_mma_RegMode = 1;
  Inject(TMMA_HPLMN, {}, PROCESS_MM);
  EXPECT_TRUE(Of(RR_GET_PLMN_REQ).empty());
}

TEST_F(MmPlmn, UserSearchJoinsThePeriodicOne) {
  mma3_36MakePlmnListByPrefered(nullptr, 0);
  SetState(s_mm_IdleUpdated);
  s_mma_Plmn = kVisited;
  v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 27;
  // With a periodic search under way no second request goes to RR; the one confirmation below
  // answers the user and also settles the periodic search.
  Inject(CAPI_REG_AVAIL_PLMN_REQ, {});
  EXPECT_TRUE(Of(RR_GET_PLMN_REQ).empty());
  // RR found the visited PLMN (suitable, LAC 5) and a forbidden one.
  a_mma_ForbPlmn[0] = {{0x02, 0xF6}, 0x01};
  v_mma_ForbPlmnNb = 1;
  // Entries left at zero are unused, so a confirmation of zeros alone means that nothing was
  // found. Each found entry has three PLMN octets, a suitability octet and the LAC.
  Bytes cnf(sizeof(T_rr_get_plmn_cnf), 0);
  const u8 found[][6] = {{0x00, 0xF1, 0x20, 1, 0x00, 0x05}, {0x02, 0xF6, 0x01, 1, 0x00, 0x07}};
  std::memcpy(cnf.data(), found, sizeof found);
  Inject(RR_GET_PLMN_CNF, cnf, PROCESS_RR);
  ASSERT_EQ(Of(CAPI_REG_AVAIL_PLMN_CNF).size(), 1u);
  // 12 is the length of two six-octet entries. In each, a flag comes first, 1 for the usable PLMN
  // and 0 for the forbidden one, and the PLMN and LAC follow.
  EXPECT_EQ(Of(CAPI_REG_AVAIL_PLMN_CNF)[0].body,
            (Bytes{0, 0, 12, 1, 0x00, 0xF1, 0x20, 0x00, 0x05, 0, 0x02, 0xF6, 0x01, 0x00, 0x07}));
  EXPECT_EQ(v_mma_UserPlmnSearchOnGoing, 0);
  // The home PLMN was not found: no higher-priority PLMN, the search ends.
  EXPECT_EQ(v_mma_HPLMNOrHigherPriorityPLMN_OnGoing, 0);
  EXPECT_EQ(State(), s_mm_IdleUpdated);
}

TEST_F(MmPlmn, UserSearchResults) {
  mma3_36MakePlmnListByPrefered(nullptr, 0);
  SetState(s_mm_IdleUpdated);
  Inject(CAPI_REG_AVAIL_PLMN_REQ, {});
  ASSERT_EQ(Of(RR_GET_PLMN_REQ).size(), 1u);
  // A user search asks RR with 1, where the periodic search sends 0.
  EXPECT_EQ(Of(RR_GET_PLMN_REQ)[0].body, Bytes{1});
  Inject(RR_GET_PLMN_CNF, Bytes(sizeof(T_rr_get_plmn_cnf), 0), PROCESS_RR);
  EXPECT_EQ(Last(CAPI_REG_AVAIL_PLMN_CNF), (Bytes{0x41, 17, 0}));
  Inject(CAPI_REG_AVAIL_PLMN_REQ, {});
  Inject(RR_GET_PLMN_REJ, {}, PROCESS_RR);
  EXPECT_EQ(Last(CAPI_REG_AVAIL_PLMN_CNF), (Bytes{0x41, 32, 0}));
  // Refused while a higher-priority PLMN is tried.
  v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 1;
  Inject(CAPI_REG_AVAIL_PLMN_REQ, {});
  EXPECT_EQ(Last(CAPI_REG_AVAIL_PLMN_CNF), (Bytes{0x41, 32, 0}));
  // Still two requests: the third user search was refused without reaching RR.
  EXPECT_EQ(Of(RR_GET_PLMN_REQ).size(), 2u);
}

TEST_F(MmPlmn, HigherPriorityPlmnOfTheCountry) {
  const u8 sel[] = {0x00, 0xF1, 0x30, 0x00, 0xF1, 0x20};  // 001/03 then 001/02
  mma3_36MakePlmnListByPrefered(sel, sizeof sel);
  // Only PLMNs marked MMA_POSS are candidates. The order is home, 001/03, 001/02, and the search
  // looks above the given PLMN: with the home PLMN unmarked, 001/02 yields 001/03, and 001/03
  // yields nothing.
  for (u8 i = 0; i < 3; ++i) a_mma_PlmnList[i].flags |= MMA_POSS;
  T_plmn_selected out{};
  EXPECT_TRUE(mma0_38FindHigherPriorityPlmn(kVisited, &out));
  EXPECT_EQ(out.mnc, 0x10);  // the home PLMN comes first
  a_mma_PlmnList[0].flags &= static_cast<u8>(~MMA_POSS);
  EXPECT_TRUE(mma0_38FindHigherPriorityPlmn(kVisited, &out));
  EXPECT_EQ(out.mnc, 0x30);
  const T_plmn_selected first = {{0x00, 0xF1}, 0x30};
  EXPECT_FALSE(mma0_38FindHigherPriorityPlmn(first, &out));
  // A periodic search that finds it activates RR towards it.
  SetState(s_mm_IdleUpdated);
  s_mma_Plmn = kVisited;
  v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 27;
  Bytes cnf(sizeof(T_rr_get_plmn_cnf), 0);
  const u8 found[][6] = {{0x00, 0xF1, 0x30, 1, 0x00, 0x05}, {0x00, 0xF1, 0x20, 1, 0x00, 0x01}};
  std::memcpy(cnf.data(), found, sizeof found);
  // The home PLMN is not among those found, so 001/03, listed above the current 001/02, becomes
  // the target.
  Inject(RR_GET_PLMN_CNF, cnf, PROCESS_RR);
  EXPECT_EQ(State(), s_mm_WaitRrActiveReg);
  EXPECT_EQ(LastAct().sel_plmn.mnc, 0x30);
}

}  // namespace
