// MM with GMM: the primitives MM sends to GMM, the service change, the class
// handling of cell reports by network operation mode, and GMM's results in
// every state that has a row for them. GMM, RR and the supervisor are the
// fixture's test process.
#include <gtest/gtest.h>

#include <cstring>

#include "mma12locupd.h"
#include "mma8gmm.h"
#include "mmtest.h"

namespace {

using namespace mmtest;

const Bytes kImsi = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
const Bytes kLai = {0x00, 0xF1, 0x10, 0x00, 0x01};
// kLai2 differs from kLai only in its last octet, so going from one to the other changes the
// location area but not the PLMN.
const Bytes kLai2 = {0x00, 0xF1, 0x10, 0x00, 0x02};

class MmGmm : public MmTest {
 protected:
  // Fills the card's files, then registers through MM's own handling, so a test starts with a
  // registration request already taken. If the ASSERT fails, googletest does not run the test
  // body. Clearing got last keeps the registration's messages out of the test's counts.
  void SetUp() override {
    MmTest::SetUp();
    card[54] = Bytes(16, 0x00);
    card[55] = {0x00, 0x02};
    card[69] = {0xFF, 0xFF, 0xFF};
    card[57] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10, 0xFF, 0xFE, 0x00, 0x01};
    card[51] = {1, 2, 3, 4, 5, 6, 7, 8, 0x07};
    card[56] = Bytes(12, 0xFF);
    card[27] = {0xFF, 0xFF, 0xFF};
    card[52] = {0x0A};
    Register(kImsi, 4);
    ASSERT_EQ(State(), s_mm_WaitRrActiveReg);
    got.clear();
  }
  // Builds the body of RR_ACT_IND as the raw bytes of T_rr_act_ind. The struct is
  // value-initialised, so fields not set here are zero; lai must hold at least five octets. The
  // t3212 of 10 equals the v_mma_LocupdTime that Registered() sets, so a report brings no new
  // timer value.
  static Bytes Cell(const Bytes& lai, u8 new_cell, u8 nmo, u8 att = 0) {
    T_rr_act_ind r{};
    std::memcpy(r.rai.lai, lai.data(), 5);
    r.cell_identity[1] = 7;
    r.att = att;
    r.t3212 = 10;
    r.new_camped_cell = new_cell;
    r.network_mode = nmo;
    const u8* p = reinterpret_cast<const u8*>(&r);
    return Bytes(p, p + sizeof r);
  }
  static void SetLai(u8* to, const Bytes& lai) { std::memcpy(to, lai.data(), 5); }
  // Registered on kLai with GSM and GPRS, GMM attached, in the state given.
  static void Registered(const t_OperationDescriptor* state, u8 service = MMA_SRV_BOTH, u8 nmo = 0) {
    // The state is written straight into MM's globals, so a test can call this again midway to
    // start over. Call it before setting anything special, because it overwrites the LAIs, the
    // update status and the modes. It does not touch the TMSI, v_mma_ChkAtt, v_mma_RrClass or
    // v_mma_GprsResumption, which keep what an earlier row left.
    SetState(state);
    SetLai(a_mma_Lai, kLai);
    SetLai(a_mma_OldLai, kLai);
    SetLai(a_mma_LaiLastLuAccepted, kLai);
    // The PLMN is derived from a_mma_Lai, so the LAI has to be copied first.
    s_mma_Plmn = mma_PlmnOf(a_mma_Lai);
    v_mma_UpdateStatus = MMA_UPDATED;
    v_mma_RegAllowedState = 4;
    v_mma_CurrentService = service;
    // Old and current mode start equal, so a cell report with another mode is seen as a change of
    // mode.
    v_mma_Nmo = v_mma_OldNmo = nmo;
    v_mma_GmmActivated = 1;
    v_mma_ChkGmmSuspended = 0;
    v_mma_ChkRegSent = 0;
    v_mma_LocupdTime = 10;
  }
  // Gives an empty Bytes when no detach request was sent; the service change table relies on this
  // for its rows without one.
  Bytes Detach() const { return Last(MMGM_DETACH_REQ); }
  // Tests look at State() and got right after this call, while tests that call an mma8_ sender
  // directly use Run() first.
  void FromGmm(t_OperationType op, const Bytes& body) { Inject(op, body, PROCESS_GMM); }
};

// ---------------------------------------------------------------- senders

TEST_F(MmGmm, AttachTypeByServiceStatusAndCombinedFlag) {
  // The combined flag wins: with it the type is 3, whatever the service and status. Without it,
  // GPRS alone gives 0, and both services give 1 only when MM is updated and the attach or
  // periodic update is done. So BOTH, UPDATED with done = 0 gives 2, and so does NOT_UPDATED with
  // done = 1.
  struct Case {
    u8 service, status, done, combined, type;
  } cases[] = {
      {MMA_SRV_BOTH, MMA_UPDATED, 1, 0, 1},     {MMA_SRV_BOTH, MMA_UPDATED, 0, 0, 2},
      {MMA_SRV_BOTH, MMA_NOT_UPDATED, 1, 0, 2}, {MMA_SRV_BOTH, MMA_NOT_UPDATED, 0, 1, 3},
      {MMA_SRV_GPRS, MMA_UPDATED, 1, 0, 0},     {MMA_SRV_GPRS, MMA_UPDATED, 1, 1, 3},
  };
  for (const Case& c : cases) {
    got.clear();
    v_mma_CurrentService = c.service;
    v_mma_UpdateStatus = c.status;
    v_mma_ChkAttOrPeriodicLocUpdDone = c.done;
    v_mma_CombinedUpdateWithImsiAttach = c.combined;
    // Cleared in each row so that the 1 expected below can only come from the sender. The combined
    // flag goes the other way: the sender uses it up, so it shapes one attach request.
    v_mma_GmmActivated = 0;
    mma8_04CreateAndSendMmGmAttachReqMsg();
    Run();
    EXPECT_EQ(Last(MMGM_ATTACH_REQ), (Bytes{c.type, 255})) << int(c.type);
    EXPECT_EQ(v_mma_GmmActivated, 1);
    EXPECT_EQ(v_mma_CombinedUpdateWithImsiAttach, 0);
    EXPECT_EQ(v_mma_GprsResumption, 255);
  }
}

TEST_F(MmGmm, CellIndicationsAndTheirConditions) {
  Registered(s_mm_IdleNotUpdated, MMA_SRV_BOTH, 1);
  v_mma_LocupdTime = 10;
  v_mma_AttemptCounter = 4;
  v_mma_FlagNewCell = 1;
  mma8_03CreateAndSendMmGmCellIndMsg();
  Run();
  // Guards the memcpy below, which reads a whole t_mmgm_CellInd from the last message's body.
  ASSERT_EQ(Of(MMGM_CELL_IND).size(), 1u);
  t_mmgm_CellInd sent{};
  std::memcpy(&sent, Last(MMGM_CELL_IND).data(), sizeof sent);
  EXPECT_EQ(sent.v_T3212, 1);  // four failures and no test SIM
  // The shortened T3212 goes into the message only. The remembered indication keeps the cell's own
  // 10, and the comparison made right after sending still finds the cell the same.
  EXPECT_EQ(s_mma_OldCellInd.v_T3212, 10);
  EXPECT_EQ(sent.v_Nmo, 1);
  EXPECT_TRUE(mma8_08SameCellInd());
  // A cell without GPRS gets the no-cell indication, never for values 3 and 5.
  v_mma_Nmo = 255;
  for (u8 v : {3, 5, 1}) {
    got.clear();
    v_mma_FlagNewCell = v;
    mma8_03CreateAndSendMmGmCellIndMsg();
    Run();
    EXPECT_TRUE(Of(MMGM_CELL_IND).empty());
    EXPECT_EQ(Of(MMGM_NO_CELL_IND).size(), v == 1 ? 1u : 0u) << int(v);
  }
  // Nothing while GMM is inactive.
  got.clear();
  v_mma_GmmActivated = 0;
  // The mode is set back from 255 so that the silence below comes from GMM being inactive, not
  // from a cell without GPRS.
  v_mma_Nmo = 0;
  mma8_03CreateAndSendMmGmCellIndMsg();
  mma8_07CreateAndSendMmGmLauReqMsg();
  mma8_05CreateAndSendMmGmSuspendReqMsg();
  Run();
  EXPECT_TRUE(got.empty());
}

TEST_F(MmGmm, SuspendOnceAndResumptionValues) {
  Registered(s_mm_IdleUpdated);
  // The attach leaves 255 in v_mma_GprsResumption, and the first resume after it goes out with 1
  // in its first octet.
  mma8_04CreateAndSendMmGmAttachReqMsg();
  mma8_05CreateAndSendMmGmSuspendReqMsg();
  mma8_05CreateAndSendMmGmSuspendReqMsg();
  mma8_02CreateAndSendMmGmResumeReqMsg();
  mma8_02CreateAndSendMmGmResumeReqMsg();  // not suspended any more
  Run();
  EXPECT_EQ(Of(MMGM_SUSPEND_REQ).size(), 1u);
  ASSERT_EQ(Of(MMGM_RESUME_REQ).size(), 1u);
  EXPECT_EQ(Last(MMGM_RESUME_REQ), (Bytes{1, 0}));  // right after the attach
  // The first body octet is the resumption value and the second tells why GPRS was held. An
  // authentication failure gives 1 there, a deregistration 3, and a deregistration with power-down
  // 2. In the last row the stored 0 is overruled, so the body is {1, 2}.
  struct Case {
    u8 stored, abort, auth, dereg, pdn;
    Bytes body;
  } cases[] = {
      {1, 1, 0, 0, 0, {0, 0}},  // an RR abort forces 0
      {1, 0, 0, 0, 0, {1, 0}},  {0, 0, 1, 0, 0, {0, 1}},
      {0, 0, 0, 1, 0, {0, 3}},  {0, 0, 0, 1, 1, {1, 2}},  // power-down without a RAU owed resumes
  };
  for (const Case& c : cases) {
    got.clear();
    // A resume is sent only while suspended, and the previous row's resume ended that, so every
    // row suspends again.
    mma8_05CreateAndSendMmGmSuspendReqMsg();
    v_mma_GprsResumption = c.stored;
    v_mma_RrAbortIndReceived = c.abort;
    v_mma_ChkAuthFailure = c.auth;
    v_mma_ChkImsidet = c.dereg;
    v_mma_ChkPdnOrReset = c.pdn;
    mma8_02CreateAndSendMmGmResumeReqMsg();
    Run();
    EXPECT_EQ(Last(MMGM_RESUME_REQ), c.body);
    // The abort flag is used up by one resume; otherwise it would force 0 on later ones too.
    EXPECT_EQ(v_mma_RrAbortIndReceived, 0);
  }
}

// ---------------------------------------------------------------- service change

TEST_F(MmGmm, ChangeOfTheRequestedService) {
  struct Case {
    u8 service, nmo, requested;
    bool same_lai;
    const t_OperationDescriptor* next;
    Bytes detach;  // empty: none
    bool imsi_detach;
  } cases[] = {
      {MMA_SRV_BOTH, 0, 3, true, s_mm_IdleNoService, {2, 0, 0}, false},
      {MMA_SRV_BOTH, 1, 3, true, s_mm_WaitRrConImsiDet, {}, true},
      {MMA_SRV_BOTH, 1, 3, false, s_mm_IdleNoService, {6, 0, 0}, false},
      {MMA_SRV_BOTH, 1, 1, true, s_mm_IdleUpdated, {1, 0, 0}, false},
      {MMA_SRV_GSM, 1, 4, true, s_mm_WaitRrActiveReg, {}, false},
      {MMA_SRV_GSM, 2, 3, true, s_mm_WaitRrConImsiDet, {}, true},
      {MMA_SRV_BOTH, 1, 5, true, s_mm_IdleUpdated, {}, false},  // GMM asked to update
  };
  for (const Case& c : cases) {
    got.clear();
    Registered(s_mm_IdleUpdated, c.service, c.nmo);
    v_mma_ChkAtt = 1;
    // Has to come after Registered(), which sets the last accepted LAI to kLai.
    if (!c.same_lai) SetLai(a_mma_LaiLastLuAccepted, kLai2);
    Register(kImsi, c.requested);
    EXPECT_EQ(State(), c.next) << int(c.service) << " " << int(c.requested);
    EXPECT_EQ(Detach(), c.detach) << int(c.service) << " " << int(c.requested);
    const Bytes est = Last(RR_ESTABLISH_REQ);
    // The layer 3 message starts at octet 3 of the body: 0x05 is the MM protocol discriminator and
    // 0x01 the type of IMSI DETACH INDICATION. The size test comes first because est is empty in
    // rows without a connection request.
    EXPECT_EQ(est.size() > 4 && est[3] == 0x05 && est[4] == 0x01, c.imsi_detach);
    EXPECT_EQ(v_mma_ChkImsidet, 0);  // no deregistration: GPRS goes on
  }
  // got holds only the last row here, so this says that the change to 5 suspends nothing. The
  // block below repeats the IMSI detach in mode II, which does suspend GPRS, once.
  EXPECT_EQ(Of(MMGM_SUSPEND_REQ).size(), 0u);
  got.clear();
  Registered(s_mm_IdleUpdated, MMA_SRV_BOTH, 1);
  v_mma_ChkAtt = 1;
  Register(kImsi, 3);
  EXPECT_EQ(Of(MMGM_SUSPEND_REQ).size(), 1u);
}

TEST_F(MmGmm, ClassChangeDuringACall) {
  // The same change in IdleUpdated sends {1, 0, 0}; during a call the body is {5, 1, 5}. The
  // service switches to GSM at once while the call's state stays.
  Registered(s_mm_MmConActive, MMA_SRV_BOTH, 1);
  Register(kImsi, 1);
  EXPECT_EQ(State(), s_mm_MmConActive);
  ASSERT_EQ(Of(CAPI_REG_STATE_IND).size(), 1u);
  EXPECT_EQ(Of(CAPI_REG_STATE_IND)[0].body[2], 0xFF);  // unchanged
  EXPECT_EQ(Detach(), (Bytes{5, 1, 5}));
  EXPECT_EQ(v_mma_CurrentService, MMA_SRV_GSM);
  got.clear();
  // Asking for GPRS again during the call is noted in v_mma_ClassBReqDuringCall, with no detach
  // request sent.
  Register(kImsi, 4);
  EXPECT_EQ(v_mma_ClassBReqDuringCall, 1);
  EXPECT_TRUE(Of(MMGM_DETACH_REQ).empty());
}

// ---------------------------------------------------------------- class handling

TEST_F(MmGmm, CellReportsByNetworkOperationMode) {
  struct Case {
    const t_OperationDescriptor* state;
    u8 old_nmo, nmo, new_cell;
    Bytes lai;
    const t_OperationDescriptor* next;
    t_OperationType sent;  // to GMM
  } cases[] = {
      // Mode II after mode I, no new cell: MM's own normal update.
      {s_mm_IdleNotUpdated, 0, 1, 0, kLai, s_mm_WaitRrConLocUpd, 0},
      {s_mm_IdleNotUpdated, 1, 1, 0, kLai, s_mm_IdleNotUpdated, MMGM_CELL_IND},
      // Mode I with a new LAI: the combined update through GMM.
      {s_mm_IdleUpdated, 0, 0, 1, kLai2, s_mm_LocUpdPending, MMGM_LAU_REQ},
      {s_mm_IdleUpdated, 0, 0, 1, kLai, s_mm_IdleUpdated, MMGM_CELL_IND},
      {s_mm_IdleUpdated, 1, 1, 1, kLai2, s_mm_WaitRrConLocUpd, 0},
      {s_mm_IdleNotUpdated, 0, 0, 1, kLai, s_mm_LocUpdPending, MMGM_LAU_REQ},
      {s_mm_RandAccFailled, 0, 0, 1, kLai, s_mm_LocUpdPending, MMGM_LAU_REQ},
      {s_mm_IdleLaNotAllow, 0, 0, 1, kLai2, s_mm_LocUpdPending, MMGM_LAU_REQ},
      {s_mm_LocUpdPending, 1, 1, 1, kLai2, s_mm_WaitRrConLocUpd, 0},
      {s_mm_ImsiDetachPending, 0, 0, 1, kLai, s_mm_ImsiDetachPending, MMGM_CELL_IND},
  };
  for (const Case& c : cases) {
    got.clear();
    Registered(c.state, MMA_SRV_BOTH, c.old_nmo);
    // Registered() marks MM as updated, which would contradict this state.
    if (c.state == s_mm_IdleNotUpdated) v_mma_UpdateStatus = MMA_NOT_UPDATED;
    if (c.state == s_mm_IdleLaNotAllow) SetLai(a_mma_OldLai, kLai);
    Inject(RR_ACT_IND, Cell(c.lai, c.new_cell, c.nmo), PROCESS_RR);
    EXPECT_EQ(State(), c.next) << mma3_50GetMMCurrentStateByInt() << " case state "
                               << int(c.old_nmo) << int(c.nmo);
    // A sent of 0 means that the row makes no statement about messages to GMM.
    if (c.sent != 0) {
      EXPECT_FALSE(Of(c.sent).empty()) << std::hex << c.sent;
    }
    EXPECT_EQ(Of(RR_ESTABLISH_REQ).size(), c.next == s_mm_WaitRrConLocUpd ? 1u : 0u);
  }
}

TEST_F(MmGmm, ImpossibleModeValuesAreReported) {
  // Mode 7 is both stored and reported, on the same LAI and with no new cell, so nothing but the
  // mode value is unusual. Each state reports its own number and then stays where it is.
  struct Case {
    const t_OperationDescriptor* state;
    u32 gd;
  } cases[] = {{s_mm_IdleUpdated, 0x0D1E0408}, {s_mm_IdleLaNotAllow, 0x0D130108},
               {s_mm_IdleNotUpdated, 0x0D150208}, {s_mm_RandAccFailled, 0x0D0C0108},
               {s_mm_WaitForReest, 0x0D180508}, {s_mm_LocUpdPending, 0x0D230308}};
  for (const Case& c : cases) {
    // Without this, a report left by an earlier row could satisfy HasGd().
    din3_GdClearReports();
    Registered(c.state, MMA_SRV_BOTH, 7);
    Inject(RR_ACT_IND, Cell(kLai, 0, 7), PROCESS_RR);
    EXPECT_TRUE(HasGd(c.gd)) << std::hex << c.gd;
    EXPECT_EQ(State(), c.state) << std::hex << c.gd;
  }
}

// ---------------------------------------------------------------- GMM's results

TEST_F(MmGmm, CombinedSuccessTakenAsLocationUpdatingAccept) {
  // The body is five octets of LAI, then a length octet and the mobile identity. The low three
  // bits of the identity's first octet give its type: 0xF4 & 7 = 4 is a TMSI, 0x09 & 7 = 1 an
  // IMSI. A length of 0 means no identity. While a detach is pending the data is still taken over,
  // but the state stays and no registration state is reported.
  struct Case {
    const t_OperationDescriptor* state;
    t_OperationType op;
    Bytes identity;
    const t_OperationDescriptor* next;
  } cases[] = {
      {s_mm_LocUpdPending, MMGM_LAU_CNF, {5, 0xF4, 0x11, 0x22, 0x33, 0x44}, s_mm_IdleUpdated},
      {s_mm_LocUpdPending, MMGM_LAU_IND, {1, 0x09, 0, 0, 0, 0}, s_mm_IdleUpdated},
      {s_mm_IdlePlmnNotAllow, MMGM_LAU_IND, {0, 0, 0, 0, 0, 0}, s_mm_IdleUpdated},
      {s_mm_ImsiDetachPending, MMGM_LAU_IND, {1, 0x09, 0, 0, 0, 0}, s_mm_ImsiDetachPending},
  };
  for (const Case& c : cases) {
    got.clear();
    Registered(c.state);
    v_mma_UpdateStatus = MMA_NOT_UPDATED;
    // The 0x55 filling tells three outcomes apart: a new TMSI gives 11 22 33 44, an IMSI erases it
    // to 0xFF, and no identity leaves 0x55.
    std::memset(a_mma_Tmsi, 0x55, 4);
    v_mma_TmsiLen = 4;
    SetLai(a_mma_LaiLastLuAccepted, kLai);
    FromGmm(c.op, Cat({kLai2, c.identity}));
    EXPECT_EQ(State(), c.next);
    EXPECT_EQ(v_mma_UpdateStatus, MMA_UPDATED);
    EXPECT_EQ(v_mma_ChkAttOrPeriodicLocUpdDone, 1);
    EXPECT_EQ(Bytes(a_mma_LaiLastLuAccepted, a_mma_LaiLastLuAccepted + 5), kLai2);
    ASSERT_EQ(Of(RR_NEW_LA_PARAM_REQ).size(), 1u);
    const u8 type = c.identity[0] == 0 ? 0 : c.identity[1] & 7;
    const Bytes tmsi = type == 4 ? Bytes{0x11, 0x22, 0x33, 0x44} : type == 1 ? Bytes(4, 0xFF) : Bytes(4, 0x55);
    EXPECT_EQ(Bytes(a_mma_Tmsi, a_mma_Tmsi + 4), tmsi);
    EXPECT_EQ(Of(RR_NEW_LA_PARAM_REQ)[0].body[0], type == 1 ? 0 : 1);  // kind 10 after an IMSI
    EXPECT_EQ(Of(CAPI_REG_STATE_IND).empty(), c.next == s_mm_ImsiDetachPending);
  }
  // A short body changes the identity and LAI of nobody.
  got.clear();
  Registered(s_mm_LocUpdPending);
  // Two octets cannot hold even the LAI, so a_mma_Lai must keep its old value.
  FromGmm(MMGM_LAU_CNF, {0x00, 0xF1});
  EXPECT_EQ(Bytes(a_mma_Lai, a_mma_Lai + 5), kLai);
}

TEST_F(MmGmm, CombinedFailureInLocUpdPendingAfterFourGprsAttempts) {
  // The attempt number that GMM announces first decides what the rejection does. Cause 17 after
  // attempt 3 leaves MM waiting for GMM; the same cause after attempt 4 starts MM's own location
  // updating. The number must therefore arrive before the rejection.
  Registered(s_mm_LocUpdPending);
  FromGmm(MMGM_COMBINED_PROC_IND, {3});
  FromGmm(MMGM_LAU_REJ, {2, 17});
  EXPECT_EQ(State(), s_mm_LocUpdPending);
  EXPECT_TRUE(Of(RR_ESTABLISH_REQ).empty());
  FromGmm(MMGM_COMBINED_PROC_IND, {4});
  FromGmm(MMGM_LAU_REJ, {2, 17});
  EXPECT_EQ(State(), s_mm_WaitRrConLocUpd);
  EXPECT_EQ(Of(RR_ESTABLISH_REQ).size(), 1u);
  EXPECT_EQ(v_mma_ChkT3212Running, 1);
  EXPECT_EQ(v_mma_ChkNMO1LUfirst, 1);
  EXPECT_EQ(v_mma_GprsRejCause, 17);
}

// Attached for GPRS only without a cause, first attempt: MM leaves
// LocUpdPending by its own location updating at once.
TEST_F(MmGmm, GprsOnlyWithoutCauseStartsOwnLocationUpdating) {
  Registered(s_mm_LocUpdPending);
  FromGmm(MMGM_COMBINED_PROC_IND, {1});
  FromGmm(MMGM_LAU_REJ, {2, GMM_CAUSE_NONE});
  EXPECT_EQ(State(), s_mm_WaitRrConLocUpd);
  EXPECT_EQ(Of(RR_ESTABLISH_REQ).size(), 1u);
  EXPECT_EQ(v_mma_ChkT3212Running, 1);
  EXPECT_EQ(v_mma_ChkNMO1LUfirst, 1);
  // A rejection without a cause is an expected result here, so it leaves no error report.
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(MmGmm, RejectionsAndDetachesByState) {
  // The cause is the second octet of MMGM_LAU_REJ but the third of MMGM_DETACH_IND. The state
  // matters as much as the cause: 12 leads from the idle states to IdleLaNotAllow, but from
  // LocUpdPending to WaitRrActiveReg, with the same update status. Cause 7 moves MM on without
  // touching that status, and 9 changes neither.
  struct Case {
    const t_OperationDescriptor* state;
    u8 service, nmo;
    t_OperationType op;
    Bytes body;
    const t_OperationDescriptor* next;
    u8 status;
  } cases[] = {
      {s_mm_IdleNotUpdated, MMA_SRV_BOTH, 1, MMGM_LAU_REJ, {2, 3}, s_mm_IdleNoImsi, MMA_IMSI_UNUSABLE},
      {s_mm_IdleNotUpdated, MMA_SRV_BOTH, 1, MMGM_DETACH_IND, {1, 2, 12}, s_mm_IdleLaNotAllow, MMA_LA_NOT_ALLOWED},
      {s_mm_IdleUpdated, MMA_SRV_BOTH, 0, MMGM_DETACH_IND, {2, 0, 0}, s_mm_LocUpdPending, MMA_UPDATED},
      {s_mm_IdleUpdated, MMA_SRV_BOTH, 1, MMGM_LAU_REJ, {2, 12}, s_mm_IdleLaNotAllow, MMA_LA_NOT_ALLOWED},
      {s_mm_IdleUpdated, MMA_SRV_BOTH, 1, MMGM_LAU_REJ, {2, 9}, s_mm_IdleUpdated, MMA_UPDATED},
      {s_mm_IdleUpdated, MMA_SRV_BOTH, 1, MMGM_LAU_REJ, {2, 7}, s_mm_WaitRrActiveReg, MMA_UPDATED},
      {s_mm_LocUpdPending, MMA_SRV_BOTH, 0, MMGM_DETACH_IND, {1, 2, 12}, s_mm_WaitRrActiveReg,
       MMA_LA_NOT_ALLOWED},
      {s_mm_ImsiDetachPending, MMA_SRV_BOTH, 1, MMGM_LAU_REJ, {2, 11}, s_mm_IdlePlmnNotAllow,
       MMA_PLMN_NOT_ALLOWED},
      {s_mm_IdleLaNotAllow, MMA_SRV_BOTH, 1, MMGM_LAU_REJ, {2, 30}, s_mm_IdleLaNotAllow, MMA_UPDATED},
      {s_mm_IdleUpdated, MMA_SRV_BOTH, 0, MMGM_LAU_REJ, {2, GMM_CAUSE_NONE}, s_mm_IdleUpdated, MMA_UPDATED},
  };
  for (const Case& c : cases) {
    got.clear();
    din3_GdClearReports();
    Registered(c.state, c.service, c.nmo);
    FromGmm(c.op, c.body);
    EXPECT_EQ(State(), c.next) << std::hex << c.op << " " << int(c.body[1]);
    EXPECT_EQ(v_mma_UpdateStatus, c.status) << std::hex << c.op << " " << int(c.body[1]);
    EXPECT_EQ(GdCount(), 0u);
  }
  // Cause 3 deactivates RR once; cause 12 forbids the LAI.
  got.clear();
  Registered(s_mm_IdleNotUpdated, MMA_SRV_BOTH, 1);
  FromGmm(MMGM_LAU_REJ, {2, 3});
  ASSERT_EQ(Of(RR_ACT_REQ).size(), 1u);
  EXPECT_EQ(v_mma_LastRegReason, 0);
  // Rows with cause 12 above ran on the same LAI, so the list is emptied first; a leftover entry
  // would make the check below meaningless.
  mma3_28EraseForbLaiList();
  Registered(s_mm_IdleNotUpdated, MMA_SRV_BOTH, 1);
  FromGmm(MMGM_DETACH_IND, {1, 2, 12});
  EXPECT_TRUE(mma3_29ForbLaiList());
  // Type 2 in mode I: the TMSI goes (kind 10) and GMM re-registers.
  got.clear();
  Registered(s_mm_IdleUpdated, MMA_SRV_BOTH, 0);
  v_mma_TmsiLen = 4;
  std::memset(a_mma_Tmsi, 0x12, 4);
  FromGmm(MMGM_DETACH_IND, {2, 0, 0});
  ASSERT_EQ(Of(RR_NEW_LA_PARAM_REQ).size(), 1u);
  EXPECT_EQ(Of(RR_NEW_LA_PARAM_REQ)[0].body[0], 0);
}

TEST_F(MmGmm, DetachInIdleNoServiceDeletesTheSimDataAndDetaches) {
  // Cause 3 arrives here while only GPRS is in service. Unlike in IdleNotUpdated, the status
  // becomes MMA_NO_REGISTRATION, not MMA_IMSI_UNUSABLE. The TMSI is filled beforehand so that its
  // erasure to 0xFF shows.
  Registered(s_mm_IdleNoService, MMA_SRV_GPRS, 1);
  std::memset(a_mma_Tmsi, 0x12, 4);
  v_mma_TmsiLen = 4;
  FromGmm(MMGM_DETACH_IND, {1, 2, 3});
  EXPECT_EQ(v_mma_UpdateStatus, MMA_NO_REGISTRATION);
  EXPECT_EQ(Bytes(a_mma_Tmsi, a_mma_Tmsi + 4), Bytes(4, 0xFF));
  EXPECT_EQ(v_mma_GmmActivated, 0);
  EXPECT_EQ(State(), s_mm_WaitRrActiv);  // GMM gone: the local detach
  EXPECT_FALSE(Of(RR_NEW_LA_PARAM_REQ).empty());
}

TEST_F(MmGmm, DetachConfirmations) {
  // In IdleUpdated the RR class decides: with 1 MM stays, with 0 it goes to WaitRrActiveReg. The
  // other states are tried with class 1 only.
  struct Case {
    const t_OperationDescriptor* state;
    u8 rr_class, type;
    const t_OperationDescriptor* next;
  } cases[] = {
      {s_mm_IdleUpdated, 1, 1, s_mm_IdleUpdated},          {s_mm_IdleUpdated, 0, 1, s_mm_WaitRrActiveReg},
      {s_mm_IdleNotUpdated, 1, 1, s_mm_WaitRrActiveReg},   {s_mm_RandAccFailled, 1, 1, s_mm_WaitRrActiveReg},
      {s_mm_IdleNoService, 1, 2, s_mm_WaitRrActiveReg},    {s_mm_ImsiDetachPending, 1, 4, s_mm_WaitRrActiv},
      {s_mm_RegOrEmCall, 1, 3, s_mm_RegOrEmCall},
  };
  for (const Case& c : cases) {
    got.clear();
    Registered(c.state);
    v_mma_RrClass = c.rr_class;
    FromGmm(MMGM_DETACH_CNF, {c.type});
    EXPECT_EQ(State(), c.next) << mma3_50GetMMCurrentStateByInt();
    // The confirmation of type 2, the row in IdleNoService, leaves GMM active; types 1, 3 and 4
    // end it.
    EXPECT_EQ(v_mma_GmmActivated, c.state == s_mm_IdleNoService ? 1 : 0);
  }
}

TEST_F(MmGmm, DeregistrationThroughGmm) {
  // The deregistration is finished only by GMM's confirmation of type 4. Until then MM stays in
  // ImsiDetachPending and refuses a connection request at once, with the request's first octet
  // 0x03 repeated in the release.
  Registered(s_mm_LocUpdPending);
  Inject(CAPI_REG_DEREGISTRATION_REQ, {0, 1});
  EXPECT_EQ(State(), s_mm_ImsiDetachPending);
  EXPECT_EQ(Detach(), (Bytes{4, 0, 0}));
  // Requests wait for no one here.
  Inject(MMCM_EST_REQ, {0x03, 0x00}, PROCESS_CMR);
  EXPECT_EQ(Last(MMCM_REL_IND), (Bytes{0x03, 0xFF, 10, 0xFF}));
  FromGmm(MMGM_DETACH_CNF, {4});
  EXPECT_EQ(State(), s_mm_WaitRrActiv);
  EXPECT_EQ(Of(CAPI_REG_DEREGISTRATION_CNF).size(), 1u);
  // From IdleUpdated in mode I; a power-down ends in Initial.
  got.clear();
  // Also sets v_mma_GmmActivated again, which the confirmation above has cleared.
  Registered(s_mm_IdleUpdated, MMA_SRV_BOTH, 0);
  Inject(CAPI_REG_DEREGISTRATION_REQ, {2, 1});
  EXPECT_EQ(State(), s_mm_ImsiDetachPending);
  EXPECT_EQ(Detach(), (Bytes{4, 0, 0}));
  EXPECT_TRUE(Of(RR_ESTABLISH_REQ).empty());
  FromGmm(MMGM_DETACH_CNF, {4});
  EXPECT_EQ(State(), s_mm_Initial);
  EXPECT_EQ(Of(RR_DEACT_REQ).size(), 1u);
}

TEST_F(MmGmm, PagingForACallSuspendsGprs) {
  Registered(s_mm_IdleUpdated, MMA_SRV_BOTH, 1);
  Inject(RR_ESTABLISH_IND, {0, 1}, PROCESS_RR);
  EXPECT_EQ(State(), s_mm_WaitNetCmd);
  EXPECT_EQ(Of(MMGM_SUSPEND_REQ).size(), 1u);
  // The release resumes GPRS with the resumption RR reported.
  Inject(RR_RELEASE_IND, {0, 0, 1}, PROCESS_RR);
  ASSERT_EQ(Of(MMGM_RESUME_REQ).size(), 1u);
  // The 1 in the third octet of the release body comes back as the first octet of the resume
  // request.
  EXPECT_EQ(Last(MMGM_RESUME_REQ)[0], 1);
}

}  // namespace
