// The common rows in the access and dedicated states (layer-1 errors,
// deactivation, a cell change order's target found by its BSIC) and the
// state Syn.
#include <cstring>

#include "rrm02camp.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

// An operation and, for LAPDm's requests, the instance (SAPI 0 or 3) and
// the body.
struct Out {
  t_OperationType op;
  u8 instance = 0;
  Bytes body = {};
};

// Fixture for states entered through SetState without running the procedures that normally lead
// there. The program's globals outlive a test, so SetUp puts the ones that steer the error and
// deactivation rows back to known values, and a table row then sets what it varies. A test that
// adds a dependence on another global has to reset it too.
class Dedicated : public RrTest {
 protected:
  // The zeros are written after rrm60_22Init, so they hold whatever that call leaves in these
  // variables.
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    ClearCells();
    v_rrm_MacProcedure_AbortCause = 0;
    v_rrm_L1OnNewChannel = 0;
    v_rrm_NotifiedMacPdchAssign = 0;
    v_rrm_Action = 0;
    v_rrm_MacProcedure_Type = 0;
    // The layer-1 error table uses 0 for a channel and 1 or 2 for a PDCH. 3 is what it expects
    // once a PDCH assignment has been given up, so a test starts as if none were under way.
    s_rrm_Assign.pdch_type = 3;
  }
  // Releases what a test, or an assertion that left it early, still has hanging on the three
  // message pointers. The loop goes through pointers to the globals, so each global is itself set
  // to null; a stale pointer would otherwise be released again by the next test.
  void TearDown() override {
    for (T_FsmMsg** p : {&p_rrm_Layer3MessagePtr, &p_rrm_KeptEstabMessagePtr, &p_rrm_PdchAssignMsgPtr}) {
      if (*p != nullptr) RtkReleaseMemory(*p);
      *p = nullptr;
    }
    RrTest::TearDown();
  }
  // Gives a message of a header and four octets, with v_Length covering both. The octets are not
  // filled in, so a test may check whether the message survives but not what it contains. Whoever
  // stores the result in a global hands over ownership: the code under test, the test or TearDown
  // must release it.
  static T_FsmMsg* Kept() {
    auto* m = static_cast<T_FsmMsg*>(RtkGetMemory(sizeof(t_MsgHeader) + 4));
    m->v_Length = sizeof(t_MsgHeader) + 4;
    return m;
  }
  // The messages RR sent, with the instance of LAPDm's.
  void ExpectSent(const std::vector<Out>& want, const std::string& what) const {
    // Extra messages after the expected ones are accepted here, so a caller that needs an exact
    // count compares got.size() itself. The assertion leaves this helper alone, not the calling
    // test; it keeps the loop from indexing past the end of got.
    ASSERT_GE(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].op, want[i].op) << what << " #" << i;
      // Instance and body are compared for the operations that lie between these two in the
      // enumeration; the others are checked by operation alone. Within the range, an Out without a
      // body demands an empty one, as the suspend request does.
      if (want[i].op >= DL_CONNECT_REQ && want[i].op <= DL_RESUME_REQ) {
        EXPECT_EQ(got[i].to, rtk_MakeIdentity(want[i].instance, PROCESS_L2M)) << what << " #" << i;
        EXPECT_EQ(got[i].body, want[i].body) << what << " #" << i;
      }
    }
  }
};

// Sends the same PH_ERROR_IND in each row and looks at four results: the messages sent, the next
// state, the PDCH type left behind and the fate of the message kept for MM.
TEST_F(Dedicated, LayerOneErrorReleasesSuspendsOrReestablishes) {
  // The instance and the first octet of the body name the link in different ways: SAPI 3 is
  // instance 1 with octet 3, SAPI 0 is instance 0 with octet 0. Messages are compared by position,
  // so rows with both links also fix that SAPI 3 is released first.
  const Out rel3{DL_RELEASE_REQ, 1, {3, 1}}, rel0{DL_RELEASE_REQ, 0, {0, 1}};
  const Out suspend{DL_SUSPEND_REQ}, abort{RAM_ABORT_MAC_PROCEDURE_REQ};
  struct Row {
    const char* what;
    const t_OperationDescriptor* state;
    // on_new is 1 on the new channel, 0 on the old one and 2 between the two, where the error is
    // expected to have no effect. pdch is the type before the error, pdch_after the one expected
    // afterwards.
    u8 on_new, pdch, notified, mac_type, action;
    std::vector<Out> sent;
    const t_OperationDescriptor* next;
    u8 pdch_after;
  };
  // In Ass on the old channel it matters whether MAC already has the assignment. With pdch 2 and
  // notified 1 MAC is told to abort, and the state and type 2 stay. With pdch 1 and notified 0
  // there is nothing to abort in MAC, so the link is released, the state becomes Lro and the type
  // goes from 1 to 3.
  const Row rows[] = {
      {"Wl3", s_rrm_Wl3, 0, 3, 0, 0, 0, {rel3, rel0}, s_rrm_Lrt, 3},
      {"Es3", s_rrm_Es3, 0, 3, 0, 0, 0, {rel3, rel0}, s_rrm_Lrt, 3},
      {"Nrt", s_rrm_Nrt, 0, 3, 0, 0, 0, {rel3, rel0}, s_rrm_Nrt, 3},
      {"Nro", s_rrm_Nro, 0, 3, 0, 0, 0, {rel0}, s_rrm_Nro, 3},
      {"Asy on the new channel", s_rrm_Asy, 1, 3, 0, 0, 0, {{PH_REESTAB_REQ}}, s_rrm_Hof, 3},
      {"Asy still on the old", s_rrm_Asy, 0, 3, 0, 0, 0, {rel0}, s_rrm_Lro, 3},
      {"Aht", s_rrm_Aht, 0, 3, 0, 0, 0, {suspend}, s_rrm_Hof, 3},
      {"Syn on the new channel", s_rrm_Syn, 1, 3, 0, 0, 0, {suspend}, s_rrm_Hof, 3},
      {"Syn still on the old", s_rrm_Syn, 0, 3, 0, 0, 0, {rel0}, s_rrm_Lro, 3},
      {"Syn between", s_rrm_Syn, 2, 3, 0, 0, 0, {}, s_rrm_Syn, 3},
      {"Es0", s_rrm_Es0, 0, 3, 0, 0, 0, {rel0}, s_rrm_Lro, 3},
      {"Hof", s_rrm_Hof, 0, 3, 0, 0, 0, {rel0}, s_rrm_Lro, 3},
      {"Ass channel, new", s_rrm_Ass, 1, 0, 0, 0, 0, {suspend}, s_rrm_Asf, 0},
      {"Ass PDCH, new", s_rrm_Ass, 1, 1, 0, 0, 0, {abort}, s_rrm_Ass, 1},
      {"Ass PDCH given to MAC, old", s_rrm_Ass, 0, 2, 1, 0, 0, {abort}, s_rrm_Ass, 2},
      {"Ass PDCH not given, old", s_rrm_Ass, 0, 1, 0, 0, 0, {rel0}, s_rrm_Lro, 3},
      {"Ass channel, old", s_rrm_Ass, 0, 0, 0, 0, 0, {rel0}, s_rrm_Lro, 0},
      {"Ass between", s_rrm_Ass, 2, 1, 0, 0, 0, {}, s_rrm_Ass, 1},
      {"Asf uplink PDCH", s_rrm_Asf, 0, 1, 1, 2, 0, {rel0}, s_rrm_Lro, 3},
      {"Asf downlink PDCH, action 4", s_rrm_Asf, 0, 2, 1, 0, 4, {abort}, s_rrm_Asf, 2},
      {"Asf channel", s_rrm_Asf, 0, 0, 0, 2, 4, {rel0}, s_rrm_Lro, 0},
      {"Lrt", s_rrm_Lrt, 0, 3, 0, 0, 0, {}, s_rrm_Lrt, 3},
  };
  for (const Row& r : rows) {
    got.clear();
    SetState(r.state);
    v_rrm_L1OnNewChannel = r.on_new;
    s_rrm_Assign.pdch_type = r.pdch;
    v_rrm_NotifiedMacPdchAssign = r.notified;
    v_rrm_MacProcedure_Type = r.mac_type;
    v_rrm_Action = r.action;
    v_rrm_MacProcedure_AbortCause = 0;
    // Set to 1 in each row so that the 0 expected after a release to Lro must come from the error
    // handling and not from an earlier row.
    v_rrm_ReestabOngoing = 1;
    p_rrm_Layer3MessagePtr = Kept();
    Inject(PH_ERROR_IND, {5});
    ExpectSent(r.sent, r.what);
    // ExpectSent lets further messages pass; this closes the gap, and for rows with an empty list
    // it is the check that nothing was sent.
    EXPECT_EQ(got.size(), r.sent.size()) << r.what;
    EXPECT_EQ(State(), r.next) << r.what;
    EXPECT_EQ(s_rrm_Assign.pdch_type, r.pdch_after) << r.what;
    if (r.next == s_rrm_Lro) {
      EXPECT_EQ(v_rrm_ReestabOngoing, 0) << r.what;
      // The row for an uplink PDCH in Asf is the one that reaches Lro with this flag at 1, so that
      // row shows it being cleared.
      EXPECT_EQ(v_rrm_NotifiedMacPdchAssign, 0) << r.what;
    }
    // Wl3 and a release to Lro drop what MM left with RR.
    const bool freed = r.state == s_rrm_Wl3 || (r.next == s_rrm_Lro && r.state != s_rrm_Es0);
    // Es0 is the exception among the states that end in Lro: Hof, for example, loses the message
    // there, while the one present in Es0 survives. Nrt and the rows that end in Hof keep it too.
    EXPECT_EQ(p_rrm_Layer3MessagePtr == nullptr, freed) << r.what;
    // A surviving message is released here because the next row overwrites the pointer with a new
    // one, which would leak the old.
    if (p_rrm_Layer3MessagePtr != nullptr) RtkReleaseMemory(p_rrm_Layer3MessagePtr);
    p_rrm_Layer3MessagePtr = nullptr;
  }
}

TEST_F(Dedicated, ErrorDuringTheAccessGivesItUp) {
  // No camped cell: back to idle is limited service.
  struct Row {
    const char* what;
    const t_OperationDescriptor* state;
    u8 type;
    std::vector<Out> sent;
    // Null means that no exact state is demanded; Wae's outcome is checked after the loop.
    const t_OperationDescriptor* next;
  };
  // The error type decides how far Wl0 goes. Type 16 tells MM, releases the link, idles layer 1
  // and ends in Emi; type 5 tells MM and leaves the state as it was. In Wae the random access is
  // stopped before MM hears of the release.
  const Row rows[] = {
      {"Wl0, radio link", s_rrm_Wl0, 16, {{RR_RELEASE_IND}, {MDL_RELEASE_REQ, 0, {}}, {PH_IDLE_REQ}}, s_rrm_Emi},
      {"Wl0, other", s_rrm_Wl0, 5, {{RR_RELEASE_IND}}, s_rrm_Wl0},
      {"Wae", s_rrm_Wae, 5, {{PH_STOP_RACH_REQ}, {RR_RELEASE_IND}}, nullptr},
  };
  for (const Row& r : rows) {
    got.clear();
    SetState(r.state);
    p_rrm_Layer3MessagePtr = Kept();
    Inject(PH_ERROR_IND, {r.type});
    ExpectSent(r.sent, r.what);
    const auto rel = Of(RR_RELEASE_IND);
    ASSERT_EQ(rel.size(), 1u) << r.what;
    EXPECT_EQ(rel[0].body[1], 4) << r.what;
    EXPECT_EQ(v_rrm_ftm_LastReleaseOrAbortType, 2) << r.what;
    EXPECT_EQ(v_rrm_ftm_LastReleaseOrAbortCause, 0x28) << r.what;
    // The message waiting for the link is gone in all three rows, even where Wl0 is not left,
    // since MM has been told that its request failed.
    EXPECT_EQ(p_rrm_Layer3MessagePtr, nullptr) << r.what;
    if (r.next != nullptr) {
      EXPECT_EQ(State(), r.next) << r.what;
    }
  }
  // Wae's end is a reselection for a radio failure (2).
  EXPECT_NE(State(), s_rrm_Wae);
  // got is cleared at the start of each row, so this looks at the messages of the last one, Wae:
  // the failed access must not reinitialise layer 1 as a deactivation does.
  EXPECT_TRUE(Of(PH_INIT_REQ).empty());
}

// Deactivation must first release the links the state holds and then initialise layer 1, ending in
// Null from each state of the table.
TEST_F(Dedicated, DeactivationReleasesTheLinksItHolds) {
  const Out mdl3{MDL_RELEASE_REQ, 1}, mdl0{MDL_RELEASE_REQ, 0};
  struct Row {
    const t_OperationDescriptor* state;
    std::vector<Out> sent;
    T_FsmMsg** kept;  // released by the clean-up
  };
  // States that may have SAPI 3 open release it before SAPI 0. Wae has no link yet, so its random
  // access is stopped instead. The third column names the message pointer that the state's
  // clean-up has to release; null means that the row plants no message.
  const Row rows[] = {
      {s_rrm_Wae, {{PH_STOP_RACH_REQ}}, &p_rrm_Layer3MessagePtr},
      {s_rrm_Wl3, {mdl3, mdl0}, &p_rrm_Layer3MessagePtr},
      {s_rrm_Es3, {mdl3, mdl0}, nullptr},
      {s_rrm_Nrt, {mdl3, mdl0}, nullptr},
      {s_rrm_Lrt, {mdl3, mdl0}, nullptr},
      {s_rrm_Lro, {mdl0}, &p_rrm_KeptEstabMessagePtr},
      {s_rrm_Wl0, {mdl0}, &p_rrm_Layer3MessagePtr},
      {s_rrm_Ass, {mdl0}, &p_rrm_PdchAssignMsgPtr},
      {s_rrm_Es0, {mdl0}, nullptr},
      {s_rrm_Syn, {mdl0}, nullptr},
  };
  for (const Row& r : rows) {
    got.clear();
    SetState(r.state);
    if (r.kept != nullptr) *r.kept = Kept();
    v_rrm_T3126Running = 1;
    Inject(RR_DEACT_REQ, {}, PROCESS_MM);
    // A state descriptor gives no name to print, so a row other than Wae is labelled in a failure
    // by the number of messages it produced.
    const std::string what = r.state == s_rrm_Wae ? "Wae" : std::to_string(got.size());
    ExpectSent(r.sent, what);
    ASSERT_GT(got.size(), r.sent.size()) << what;
    // The expected releases fill the first places of got, so the next index is the message right
    // after them: for Es3, entries 0 and 1 are the releases and entry 2 must be PH_INIT_REQ.
    EXPECT_EQ(got[r.sent.size()].op, PH_INIT_REQ) << what;
    EXPECT_EQ(State(), s_rrm_Null) << what;
    if (r.kept != nullptr) {
      EXPECT_EQ(*r.kept, nullptr) << what;
    }
    if (r.state == s_rrm_Wae) {
      EXPECT_EQ(v_rrm_T3126Running, 0);
    }
  }
}

TEST_F(Dedicated, CellChangeOrderTargetFoundInSynStartsItsReselection) {
  T_cell_info* t = AddCell(880, 40, 20);
  rrm_SetSyncStatus(t, RRM_SYNC_OK);
  t->counters = 0;
  s_rrm_RrCellChangeOrder = {880, 1, 0, 255};
  struct Row {
    const char* what;
    u16 arfcn;
    u8 t3134, counters;
    bool taken;
  };
  // The first row meets all the conditions and each other row breaks one of them: T3134 stopped, a
  // count of 1 still pending, or a BSIC reported for 881 while the order names 880.
  const Row rows[] = {
      {"target, synchronised", 880, 1, 0, true},
      {"T3134 not running", 880, 0, 0, false},
      {"target with a count pending", 880, 1, 1, false},
      {"another carrier", 881, 1, 0, false},
  };
  for (const Row& r : rows) {
    SetState(s_rrm_Syn);
    v_rrm_T3134Running = r.t3134;
    t->counters = r.counters;
    // Pointer and reason are cleared for each row; otherwise the target taken in the first row
    // would still be there and make the later rows look taken.
    p_rrm_TargetCellPtr = nullptr;
    v_rrm_CellReselectReason = RRM_CR_NONE;
    Inject(PH_BSIC_IND, Cat({Ph16(r.arfcn), {0x3F}}));
    // 880 stays in the list throughout the loop, so rrm_FindCell is not null here and an untouched
    // null pointer counts as not taken.
    EXPECT_EQ(p_rrm_TargetCellPtr == rrm_FindCell(880), r.taken) << r.what;
    EXPECT_EQ(State() != s_rrm_Syn, r.taken) << r.what;
  }
  // A target missing from the cell list is reported.
  ClearCells();
  // With the list now empty, the indication names a carrier that has no row. The expected answer
  // is a report and no change of state, not a reselection without a target.
  SetState(s_rrm_Syn);
  v_rrm_T3134Running = 1;
  Inject(PH_BSIC_IND, Cat({Ph16(880), {0x3F}}));
  EXPECT_TRUE(HasGd(0x0C3B0D00));
  EXPECT_EQ(State(), s_rrm_Syn);
}

}  // namespace

// Syn: a synchronised handover or cell change order onto a TCH/F.
class Syn : public Dedicated {
 protected:
  // The assigned channel is type 1 and the last established one type 3, so a test can tell from a
  // message or a variable which of the two was used. T3134 is stopped and no cell change order is
  // set, which makes a plain handover the default; tests of the order switch it on themselves.
  void SetUp() override {
    Dedicated::SetUp();
    SetState(s_rrm_Syn);
    s_rrm_Assign.channel_description.channel_type = 1;
    s_rrm_Assign.channel_mode = 1;
    s_rrm_Assign.rot = 0;
    s_rrm_Assign.ciph_mode = RRM_CIPH_KEEP;
    v_rrm_LastEstabChannelType = 3;  // SDCCH/4
    v_rrm_LastChannelTypeConnected = 3;
    v_rrm_LastChannelModeConnected = 0;
    // Rows that confirm the new channel expect to find this carrier in the cell list afterwards.
    v_rrm_HandoverArfcn = 880;
    v_rrm_T3134Running = 0;
    v_rrm_StatusToBeSend = 0;
    s_rrm_RrCellChangeOrder = {RRM_ARFCN_NONE, 0, 0, 255};
  }
  // PH_DEDICATED_CNF: result and raw observed time difference.
  void DedicatedCnf(u8 crt, u32 diff = 0) {
    Inject(PH_DEDICATED_CNF, Cat({{crt, 0, 0, 0}, Ph32(static_cast<u32>(diff))}));
  }
};

// The suspend confirmation is the point where the two procedures part. Without T3134 layer 1 is
// ordered to the new channel and the state stays Syn; with it MM gets a release and no dedicated
// channel is requested.
TEST_F(Syn, SuspendedLinkMovesLayerOneOrEndsTheCellChangeOrder) {
  Inject(DL_SUSPEND_CNF, {0});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, PH_DEDICATED_REQ);
  EXPECT_EQ(State(), s_rrm_Syn);

  // Under T3134 MM is told, and a synchronised target is reselected.
  T_cell_info* t = AddCell(880, 40, 20);
  rrm_SetSyncStatus(t, RRM_SYNC_OK);
  s_rrm_RrCellChangeOrder = {880, 1, 0, 255};
  for (bool synchronised : {false, true}) {
    got.clear();
    SetState(s_rrm_Syn);
    v_rrm_T3134Running = 1;
    // The synchronisation status is good in both passes; a count of 1 alone is enough to keep the
    // target from being reselected. MM's release must come in either case.
    t->counters = synchronised ? 0 : 1;
    p_rrm_TargetCellPtr = nullptr;
    Inject(DL_SUSPEND_CNF, {0});
    const auto rel = Of(RR_RELEASE_IND);
    ASSERT_EQ(rel.size(), 1u);
    EXPECT_EQ(rel[0].body[1], 2);
    EXPECT_TRUE(Of(PH_DEDICATED_REQ).empty());
    EXPECT_EQ(p_rrm_TargetCellPtr == t, synchronised);
    EXPECT_EQ(State() != s_rrm_Syn, synchronised);
  }
}

TEST_F(Syn, NewChannelTakenOrRefused) {
  // The second octet is the length of the layer-3 message behind it, 3 here. That message is the
  // RR protocol discriminator 0x06, the type (0x2C for HANDOVER COMPLETE, 0x28 for HANDOVER
  // FAILURE) and the cause.
  const Bytes complete = {0x30, 3, 0x06, 0x2C, 0};
  const Bytes back = {0x20, 3, 0x06, 0x28, 0};  // on the SDCCH last established
  struct Row {
    const char* what;
    u8 crt, ciph, old_cell;
    t_OperationType op;  // to LAPDm
    Bytes body;
    const t_OperationDescriptor* next;
    bool ciph_ind;
  };
  // A failure carries a cause derived from layer 1's result: 5 gives cause 3 and 2 gives cause 8.
  // If the refused channel was itself on the old cell there is no channel to go back to, so the
  // link is released and the state becomes Lro.
  const Row rows[] = {
      {"taken", 0, RRM_CIPH_KEEP, 0, DL_RESUME_REQ, complete, s_rrm_Syn, false},
      {"taken, ciphering started", 0, RRM_CIPH_START, 0, DL_RESUME_REQ, complete, s_rrm_Syn, true},
      {"taken, back on the old cell", 0, RRM_CIPH_KEEP, 1, DL_RECONNECT_REQ, back, s_rrm_Hof, false},
      {"refused", 5, RRM_CIPH_KEEP, 0, DL_RECONNECT_REQ, {0x20, 3, 0x06, 0x28, 3}, s_rrm_Hof, false},
      {"timing advance out of range", 2, RRM_CIPH_KEEP, 0, DL_RECONNECT_REQ, {0x20, 3, 0x06, 0x28, 8}, s_rrm_Hof,
       false},
      {"refused on the old cell", 5, RRM_CIPH_KEEP, 1, DL_RELEASE_REQ, {0, 1}, s_rrm_Lro, false},
  };
  for (const Row& r : rows) {
    got.clear();
    ClearCells();
    // Reports add up until they are cleared, so without this the HasGd checks below could be met
    // by an earlier row.
    din3_GdClearReports();
    SetState(s_rrm_Syn);
    v_rrm_L1OnNewChannel = 0;
    v_rrm_RrCause = 0;
    // Going back overwrites the channel type with 3, as checked at the end of the loop; each row
    // therefore has to begin again from the assigned type 1.
    s_rrm_Assign.channel_description.channel_type = 1;
    s_rrm_Assign.ciph_mode = r.ciph;
    s_rrm_RrCellChangeOrder = {r.old_cell ? u16{880} : RRM_ARFCN_NONE, r.old_cell, r.old_cell, 255};
    DedicatedCnf(r.crt);
    const auto l2 = Of(r.op);
    ASSERT_EQ(l2.size(), 1u) << r.what;
    EXPECT_EQ(l2[0].body, r.body) << r.what;
    EXPECT_EQ(State(), r.next) << r.what;
    EXPECT_EQ(Of(CAPI_RMI_CIPHER_IND).size(), r.ciph_ind ? 1u : 0u) << r.what;
    // The new cell is made a row of the list when it was not one.
    const T_cell_info* c = rrm_FindCell(880);
    // ClearCells emptied the list, so a row for 880 can only come from the confirmation. A channel
    // taken leaves the context status FAR and a refusal with result 5 leaves NEAR, each with a
    // report of its own. A bad timing advance or a return to the old cell adds no row.
    if (r.crt == 0 && !r.old_cell) {
      EXPECT_EQ(v_rrm_L1OnNewChannel, 1) << r.what;
      ASSERT_NE(c, nullptr) << r.what;
      EXPECT_EQ(rrm_CtxStatus(c), RRM_CTX_FAR) << r.what;
      EXPECT_TRUE(HasGd(0x0C3B0300)) << r.what;
    } else if (r.crt == 5 && !r.old_cell) {
      ASSERT_NE(c, nullptr) << r.what;
      EXPECT_EQ(rrm_CtxStatus(c), RRM_CTX_NEAR) << r.what;
      EXPECT_TRUE(HasGd(0x0C150200)) << r.what;
    } else {
      EXPECT_EQ(c, nullptr) << r.what;
    }
    if (r.next == s_rrm_Lro) {
      EXPECT_EQ(s_rrm_RrCellChangeOrder.returnToOldCell, 0) << r.what;
      EXPECT_EQ(s_rrm_RrCellChangeOrder.arfcn, RRM_ARFCN_NONE) << r.what;
    }
    if (r.op == DL_RECONNECT_REQ) {
      EXPECT_EQ(s_rrm_Assign.channel_description.channel_type, 3) << r.what;
    }
  }
}

TEST_F(Syn, HandoverCompleteCarriesTheObservedTimeDifferenceWhenAsked) {
  AddCell(880, 40, 20);
  s_rrm_Assign.rot = 1;
  DedicatedCnf(0, 0x00012345);  // 0x91A28 once scaled
  const auto r = Of(DL_RESUME_REQ);
  ASSERT_EQ(r.size(), 1u);
  // 0x12345 times 8 is 0x91A28, sent high octet first as 09 1A 28 behind the element identifier
  // 0x77 and its length 3. These five octets raise the message length from 3 to 8.
  EXPECT_EQ(r[0].body, (Bytes{0x30, 8, 0x06, 0x2C, 0, 0x77, 3, 0x09, 0x1A, 0x28}));
}

TEST_F(Syn, LayerTwoAnswersOnSapi0EndTheChange) {
  // An RR STATUS with cause 97 is owed from before the change. It has to wait for the link, so it
  // is expected as DL_DATA_REQ once the resumption is confirmed.
  v_rrm_StatusToBeSend = 1;
  v_rrm_RrCause = 97;
  Inject(DL_RESUME_CNF, {0});
  EXPECT_EQ(State(), s_rrm_Es0);
  // The connected type moves from the fixture's 3 to the assigned 1 only now that layer 2 has
  // confirmed, not when layer 1 took the channel.
  EXPECT_EQ(v_rrm_LastChannelTypeConnected, 1);
  const auto status = Of(DL_DATA_REQ);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].body, (Bytes{0, 3, 0x06, 0x12, 97}));

  SetState(s_rrm_Syn);
  Inject(MDL_ERROR_IND, {0, 1});
  EXPECT_EQ(Of(PH_REESTAB_REQ).size(), 1u);
  EXPECT_EQ(State(), s_rrm_Hof);

  // SAPI 3's answers are reported and change nothing.
  for (t_OperationType op : {DL_RESUME_CNF, MDL_ERROR_IND}) {
    got.clear();
    SetState(s_rrm_Syn);
    Inject(op, {3, 1});
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(State(), s_rrm_Syn);
  }
  EXPECT_TRUE(HasGd(0x0C150300));
  EXPECT_TRUE(HasGd(0x0C150400));
}

// Whatever the state, the packet data of the cell is dropped and T3134 stopped. What differs is
// the cell change order: it is turned round to the old cell, given up, or left as it is.
TEST_F(Dedicated, PacketLayerOneErrorLeavesTheCellOrGoesBackToTheOldOne) {
  struct Row {
    const char* what;
    const t_OperationDescriptor* state;
    u8 t3134, t3176, back;
    bool old_cell;  // the way back to the cell change order's old cell
    bool order_ended;
    std::vector<t_OperationType> sent;
  };
  // Under T3134 the order survives and returnToOldCell goes from 0 to 1, so the old cell is tried
  // next. In Psa it was 1 already: the way back has failed as well, so the flag returns to 0 and
  // the ARFCN to RRM_ARFCN_NONE.
  const Row rows[] = {
      {"Idl", s_rrm_Idl, 0, 0, 0, false, true, {}},
      {"I51 under T3134", s_rrm_I51, 1, 0, 0, true, false, {}},
      {"Cch with a failure report due", s_rrm_Cch, 0, 1, 0, false, false, {}},
      {"Psa on the way back", s_rrm_Psa, 0, 0, 1, false, true, {}},
      {"Wl0 under T3134", s_rrm_Wl0, 1, 0, 0, true, false, {RR_RELEASE_IND}},
      {"Wae", s_rrm_Wae, 0, 0, 0, false, false, {PH_STOP_RACH_REQ, RR_RELEASE_IND}},
  };
  for (const Row& r : rows) {
    got.clear();
    SetState(r.state);
    AddCell(871);
    v_rrm_CellArfcnForPmo = 871;
    // These are set to non-zero in each row so that the zeros expected below show a real clearing.
    v_rrm_PmoRecd = v_rrm_PmoValidForNcMeas = v_rrm_PmoValidForExtMeas = 1;
    v_rrm_ReceivedSysinfoFlags = 0xFFFF;
    v_rrm_T3134Running = r.t3134;
    v_rrm_T3176Running = r.t3176;
    v_rrm_CellChangeFailureReportPending = 1;
    s_rrm_RrCellChangeOrder = {880, 1, r.back, 0};
    v_rrm_CellReselectReason = RRM_CR_NONE;
    Inject(PH_PACK_ERROR_IND, {2});
    for (size_t i = 0; i < r.sent.size(); ++i) {
      // The listed operations must come first and in this order; what the reselection sends after
      // them is not checked.
      ASSERT_GT(got.size(), i) << r.what;
      EXPECT_EQ(got[i].op, r.sent[i]) << r.what;
    }
    EXPECT_EQ(v_rrm_CellArfcnForPmo, RRM_ARFCN_NONE) << r.what;
    // The flags cannot be negative, so a sum of 0 means that all three are 0.
    EXPECT_EQ(v_rrm_PmoRecd + v_rrm_PmoValidForNcMeas + v_rrm_PmoValidForExtMeas, 0) << r.what;
    EXPECT_EQ(v_rrm_ReceivedSysinfoFlags, 0) << r.what;
    EXPECT_EQ(v_rrm_T3134Running, 0) << r.what;
    EXPECT_EQ(s_rrm_RrCellChangeOrder.returnToOldCell, r.old_cell ? 1 : 0) << r.what;
    EXPECT_EQ(s_rrm_RrCellChangeOrder.arfcn, r.order_ended ? RRM_ARFCN_NONE : 880) << r.what;
    if (r.t3176) {
      EXPECT_EQ(v_rrm_T3176Running, 0) << r.what;
      EXPECT_EQ(v_rrm_CellChangeFailureReportPending, 0) << r.what;
    }
    // A reselection starts; Cch reads its next candidate.
    if (r.state == s_rrm_Cch) {
      EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_RADIO_FAILURE) << r.what;
    } else {
      EXPECT_NE(State(), r.state) << r.what;
    }
  }
}

TEST_F(Dedicated, PacketPageModeRenewsTheTargetsBcchReading) {
  AddCell(880);  // the reselection target, not synchronised
  p_rrm_TargetCellPtr = rrm_FindCell(880);
  rrm_SetSyncStatus(p_rrm_TargetCellPtr, RRM_SYNC_FAILED);
  v_rrm_ExitCampedCellTimerRunning = 1;
  struct Row {
    const t_OperationDescriptor* state;
    u8 before, in;
    bool renewed;
  };
  // Page mode 2 is reorganisation. Entering it in I51 renews the reading; going from 0 to 1 there,
  // or leaving mode 2 in Idl, does not.
  const Row rows[] = {{s_rrm_I51, 0, 1, false}, {s_rrm_I51, 0, 2, true}, {s_rrm_Idl, 2, 0, false}};
  for (const Row& r : rows) {
    din3_GdClearReports();
    SetState(r.state);
    v_rrm_PageMode = r.before;
    Inject(PH_PACK_PAGE_MODE_IND, {r.in});
    // The report is the sign by which the test recognises a renewal, which is why reports are
    // cleared before each row.
    EXPECT_EQ(HasGd(0x0C011D01), r.renewed) << int(r.before) << "->" << int(r.in);
  }
}

TEST_F(Dedicated, NonDrxPeriodEndsUnlessAnAttachRuns) {
  struct Row {
    const char* what;
    const t_OperationDescriptor* state;
    u8 before, after;
    std::vector<t_OperationType> sent;
  };
  // The flags are bits, and the timer's end takes away bit 1. 3 becomes 1, so the attach still
  // holds the period open and nothing is sent. 2 becomes 0: RLC is reconfigured, and in I51 layer
  // 1 is also put back to packet idle.
  const Row rows[] = {
      {"attach", s_rrm_I51, 3, 1, {}},
      {"NC2 period in I51", s_rrm_I51, 2, 0, {PH_PACK_IDLE_51_REQ, RLM_DW_UPDATE_CONFIG_REQ}},
      {"NC2 period in Ptr", s_rrm_Ptr, 2, 0, {RLM_DW_UPDATE_CONFIG_REQ}},
  };
  for (const Row& r : rows) {
    got.clear();
    SetState(r.state);
    v_rrm_NonDrxFlags = r.before;
    v_rrm_T_NON_DRX_Running = 1;
    Inject(rrm_TimerOp(T_NON_DRX), {});
    EXPECT_EQ(v_rrm_NonDrxFlags, r.after) << r.what;
    EXPECT_EQ(v_rrm_T_NON_DRX_Running, 0) << r.what;
    std::vector<t_OperationType> ops;
    // Other messages are ignored, but the order of these two counts: layer 1 before RLC.
    for (const rrmtest::Received& g : got)
      if (g.op == PH_PACK_IDLE_51_REQ || g.op == RLM_DW_UPDATE_CONFIG_REQ) ops.push_back(g.op);
    EXPECT_EQ(ops, r.sent) << r.what;
  }
}

TEST_F(Dedicated, ControlBlockRefusedByMacIsOfferedAgainOrGivenUp) {
  SetState(s_rrm_I51);
  // The first three causes lead to the block being offered again with all the variables unchanged.
  // For 0x14 and 0x24 it is given up: MAC counts as not ready, the failure report falls from 2 to
  // 1 and so stays pending, and the NC report is closed.
  for (u8 cause : {0x01, 0x21, 0x23, 0x14, 0x24}) {
    got.clear();
    v_rrm_MacIsReady = 2;
    v_rrm_CellChangeFailureReportPending = 2;
    v_rrm_EntireNcReportSent = 0;
    Inject(RAM_SEND_CTRL_BLOCK_REJ, {cause}, PROCESS_MAC);
    const bool again = cause == 0x01 || cause == 0x21 || cause == 0x23;
    EXPECT_EQ(Of(RAM_SEND_CTRL_BLOCK_REQ).size(), again ? 1u : 0u) << int(cause);
    EXPECT_EQ(v_rrm_MacIsReady, again ? 2 : 0) << int(cause);
    EXPECT_EQ(v_rrm_CellChangeFailureReportPending, again ? 2 : 1) << int(cause);
    EXPECT_EQ(v_rrm_EntireNcReportSent, again ? 0 : 1) << int(cause);
  }
}

TEST_F(Dedicated, PersistenceLevelsFromRlcTakenInTheAccessAndTransferStates) {
  // Four levels of four bits share one 16-bit word, the highest first: 0x1234 becomes 1, 2, 3, 4.
  // The word is copied in the host's own byte order, as the receiver reads it.
  const u16 levels = 0x1234;
  Bytes body(2);
  std::memcpy(body.data(), &levels, 2);
  for (const t_OperationDescriptor* s : {s_rrm_I51, s_rrm_Ptr}) {
    // 9 is not among the four levels sent, so an array still full of nines shows that I51 ignored
    // the message.
    std::memset(v_rrm_PrachPersistenceLevel, 9, 4);
    SetState(s);
    Inject(RLM_DW_UPDATE_PERSISTENCE_LEVEL_IND, body, PROCESS_RLD);
    const Bytes now(v_rrm_PrachPersistenceLevel, v_rrm_PrachPersistenceLevel + 4);
    EXPECT_EQ(now, s == s_rrm_Ptr ? (Bytes{1, 2, 3, 4}) : (Bytes{9, 9, 9, 9}));
  }
}

TEST_F(Dedicated, Psi1OrSi13NotReceivedInTimeLeavesThePacketCell) {
  AddCell(871);
  p_rrm_CampedCellPtr = rrm_FindCell(871);
  // The same expiry is tried in two states: during the access in Wae it must have no effect, while
  // in I51 it makes the mobile leave the cell.
  SetState(s_rrm_Wae);
  Inject(rrm_TimerOp(T_PSI_1_13), {});
  EXPECT_EQ(State(), s_rrm_Wae);
  SetState(s_rrm_I51);
  v_rrm_CellReselectReason = RRM_CR_NONE;
  Inject(rrm_TimerOp(T_PSI_1_13), {});
  EXPECT_NE(State(), s_rrm_I51);
}
