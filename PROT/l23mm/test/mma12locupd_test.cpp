// Location updating and MM connections with an RR test process: the update
// from the cell report to the release, its rejection, and a connection from
// the request to its release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "mma12locupd.h"
#include "mmtest.h"

namespace {

using namespace mmtest;

// Kept with its length octet, 0x08, in front, the form in which it stands in an L3 message. SetUp
// strips that octet for the registration, while the request checks compare all nine octets.
const Bytes kImsi = {0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
const Bytes kLai = {0x00, 0xF1, 0x10, 0x00, 0x01};

// The fixture registers with a card that holds no TMSI and leaves MM waiting for RR's answer to
// the activation. From there a test plays RR and the network: Cell reports a camped cell, Inject
// brings RR's primitives, InjectL3 the network's messages, and got collects what MM sends.
class MmLocUpd : public MmTest {
 protected:
  void SetUp() override {
    MmTest::SetUp();
    card[54] = Bytes(16, 0x00);
    card[55] = {0x00, 0x02};
    card[69] = {0xFF, 0xFF, 0xFF};
    // EF LOCI: four octets of 0xFF for the TMSI, so none is held, the LAI with LAC 0xFFFE, the
    // T3212 octet and status 1, not updated. This LAI, not the cell's, is the one expected in the
    // first updating request.
    card[57] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10, 0xFF, 0xFE, 0x00, 0x01};
    // The ninth octet is the key sequence: 7 here gives the 0x70 in the updating request.
    card[51] = {1, 2, 3, 4, 5, 6, 7, 8, 0x07};
    card[56] = Bytes(12, 0xFF);
    card[27] = {0xFF, 0xFF, 0xFF};
    card[52] = {0x0A};
    Register(Bytes(kImsi.begin() + 1, kImsi.end()));
    // A fatal failure in SetUp keeps gtest from running the test body, so no test starts from
    // another state.
    ASSERT_EQ(State(), s_mm_WaitRrActiveReg);
    // Drops the start-up traffic, so that the counts in the tests begin after the registration.
    got.clear();
  }
  // A cell report: LAI, new-cell value, ATT, T3212, no GPRS.
  static Bytes Cell(const Bytes& lai, u8 new_cell, u8 att = 0) {
    // RR_ACT_CNF and RR_ACT_IND are both fed with this structure as raw octets. Fields not set
    // below stay zero.
    T_rr_act_ind r{};
    // Reads five octets whatever the size of lai, so the caller must pass a full LAI: three of
    // PLMN, two of LAC.
    std::memcpy(r.rai.lai, lai.data(), 5);
    r.cell_identity[1] = 7;
    r.att = att;
    r.t3212 = 10;
    r.new_camped_cell = new_cell;
    r.network_mode = 255;
    const u8* p = reinterpret_cast<const u8*>(&r);
    return Bytes(p, p + sizeof r);
  }
  // The L3 messages MM sent to RR in op.
  std::vector<Bytes> L3Of(t_OperationType op, size_t at) const {
    std::vector<Bytes> v;
    for (const Received& r : Of(op)) v.push_back(Bytes(r.body.begin() + at, r.body.end()));
    return v;
  }
  // Needs MM in WaitRrActiveReg. The report with new-cell value 1 makes MM ask RR for a connection
  // for the update, and RR's confirmation leaves it waiting for the network's answer. An ASSERT
  // that fails here returns from Camp alone; the calling test goes on.
  void Camp() {
    Inject(RR_ACT_CNF, Cell(kLai, 1), PROCESS_RR);
    ASSERT_EQ(State(), s_mm_WaitRrConLocUpd);
    Inject(RR_ESTABLISH_CNF, {0}, PROCESS_RR);
    ASSERT_EQ(State(), s_mm_WaitNetCmd);
  }
};

TEST_F(MmLocUpd, AcceptedWithTmsi) {
  Camp();
  ASSERT_EQ(Of(RR_ESTABLISH_REQ).size(), 1u);
  // A copy, because got is cleared before the test ends.
  const Bytes req = Of(RR_ESTABLISH_REQ)[0].body;
  // LU REQUEST: normal, CKSN 7, the SIM's LAI, classmark 1, the IMSI.
  const Bytes want = Cat({{0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0xFF, 0xFE}});
  ASSERT_GE(req.size(), 3 + want.size());
  // Counted from the end, so the RR fields in front do not matter. The message has 18 octets: 8
  // compared here, 1 of classmark 1 which is left out, and 9 of IMSI with its length.
  EXPECT_EQ(Bytes(req.end() - 18, req.end() - 10), want);
  EXPECT_EQ(Bytes(req.end() - 9, req.end()), kImsi);
  EXPECT_EQ(v_mma_ChkT3210Running, 1);
  got.clear();
  // After the LAI comes the optional identity: tag 0x17, length 5, 0xF4 for a TMSI and its four
  // octets. The new TMSI is what makes MM answer with a completion.
  InjectL3(Cat({{0x05, 0x02}, kLai, {0x17, 0x05, 0xF4, 0x11, 0x22, 0x33, 0x44}}));
  EXPECT_EQ(State(), s_mm_WaitNetRelease);
  EXPECT_EQ(v_mma_UpdateStatus, MMA_UPDATED);
  EXPECT_EQ(v_mma_AttemptCounter, 0);
  EXPECT_EQ(Bytes(a_mma_Tmsi, a_mma_Tmsi + 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(Bytes(a_mma_LaiLastLuAccepted, a_mma_LaiLastLuAccepted + 5), kLai);
  ASSERT_EQ(Of(RR_DATA_REQ).size(), 1u);
  const Bytes complete = Of(RR_DATA_REQ)[0].body;
  // The body has the SAPI and a length ahead of the message, so the last two octets are the whole
  // completion.
  EXPECT_EQ(Bytes(complete.end() - 2, complete.end()), (Bytes{0x05, 0x1B}));
  EXPECT_EQ(Of(RR_NEW_LA_PARAM_REQ).size(), 1u);
  // The accept ends T3210, which guarded the update, and T3240 takes over for the wait until the
  // network releases the connection.
  EXPECT_EQ(v_mma_ChkT3240Running, 1);
  EXPECT_EQ(v_mma_ChkT3210Running, 0);
  Inject(RR_RELEASE_IND, {0, 0, 0}, PROCESS_RR);
  // The release alone does not end the wait. MM chooses its idle state when RR reports the cell
  // afterwards, so both injections are needed, in this order.
  EXPECT_EQ(State(), s_mm_WaitNetRelease);
  Inject(RR_ACT_IND, Cell(kLai, 0), PROCESS_RR);
  EXPECT_EQ(State(), s_mm_IdleUpdated);
  ASSERT_FALSE(Of(CAPI_REG_STATE_IND).empty());
  EXPECT_EQ(Of(CAPI_REG_STATE_IND).back().body[2], 2);  // registered, home
}

// MM's ring holds the update's messages in order: the request of the
// establishment, the accept received, the completion sent.
TEST_F(MmLocUpd, RingHoldsTheUpdatesMessages) {
  // Starts the ring at entry 0, so that entries 0 to 2 belong to this update whatever the
  // registration logged.
  v_mma_cmm_msg_index = 0;
  v_cmm_gmm_msg_history_index = 0;
  Camp();
  const Bytes accept = Cat({{0x05, 0x02}, kLai, {0x17, 0x05, 0xF4, 0x11, 0x22, 0x33, 0x44}});
  InjectL3(accept);
  ASSERT_EQ(v_mma_cmm_msg_index, 3);
  EXPECT_EQ(Bytes(a_mma_cmm_msg_octet[0], a_mma_cmm_msg_octet[0] + 3), (Bytes{0, 0x05, 0x08}));
  // An entry has one leading octet and then the message, so 1 + 14 = 15 octets are compared.
  EXPECT_EQ(Bytes(a_mma_cmm_msg_octet[1], a_mma_cmm_msg_octet[1] + 1 + accept.size()), Cat({{1}, accept}));
  // The zero behind the two-octet message shows that the octet after it holds nothing left over
  // from a longer one.
  EXPECT_EQ(Bytes(a_mma_cmm_msg_octet[2], a_mma_cmm_msg_octet[2] + 4), (Bytes{2, 0x05, 0x1B, 0}));
}

TEST_F(MmLocUpd, RejectedByCause) {
  struct Case {
    u8 cause, status;
    // States are descriptors compared by address, so a row can name the expected state directly.
    const t_OperationDescriptor* state;
    bool lai_forbidden;
  } cases[] = {
      {11, MMA_LA_NOT_ALLOWED, s_mm_IdleLaNotAllow, true},  // home PLMN: the LAI, not the PLMN
      {12, MMA_LA_NOT_ALLOWED, s_mm_IdleLaNotAllow, true},
      {2, MMA_IMSI_UNUSABLE, s_mm_IdleNoImsi, false},
      {6, MMA_IMSI_UNUSABLE, s_mm_IdleNoImsi, false},
  };
  for (const Case& c : cases) {
    // The first two causes leave the LAI forbidden and the last two expect it not to be, so the
    // lists must be emptied between the cases.
    mma3_28EraseForbLaiList();
    v_mma_ForbPlmnNb = 0;
    // SetUp registers once per test, not per case. State and status are put back by hand, since
    // Camp needs WaitRrActiveReg and the case before left its own status.
    SetState(s_mm_WaitRrActiveReg);
    v_mma_UpdateStatus = MMA_NOT_UPDATED;
    Camp();
    InjectL3({0x05, 0x04, c.cause});
    // The cause is cast to int because a u8 would be streamed as a character.
    EXPECT_EQ(State(), s_mm_LocUpdRejected) << int(c.cause);
    Inject(RR_RELEASE_IND, {0, 0, 0}, PROCESS_RR);
    // The reject itself moves MM to LocUpdRejected; its outcome is looked at after the release,
    // and the cell report that follows turns the status into the matching idle state.
    EXPECT_EQ(v_mma_UpdateStatus, c.status) << int(c.cause);
    EXPECT_EQ(mma3_29ForbLaiList(), c.lai_forbidden) << int(c.cause);
    EXPECT_EQ(v_mma_ForbPlmnNb, 0) << int(c.cause);
    Inject(RR_ACT_IND, Cell(kLai, 0), PROCESS_RR);
    EXPECT_EQ(State(), c.state) << int(c.cause);
  }
}

TEST_F(MmLocUpd, FourFailuresInTheSameLaiGiveUp) {
  Camp();
  // An accepted update first: it makes kLai the last accepted area and hands out a TMSI, without
  // which the check below that none is held would prove nothing.
  InjectL3(Cat({{0x05, 0x02}, kLai, {0x17, 0x05, 0xF4, 0x11, 0x22, 0x33, 0x44}}));
  Inject(RR_RELEASE_IND, {0, 0, 0}, PROCESS_RR);
  Inject(RR_ACT_IND, Cell(kLai, 0), PROCESS_RR);
  ASSERT_EQ(State(), s_mm_IdleUpdated);
  for (u8 i = 1; i <= 4; ++i) {
    mma10_11StartLocUpd(3);
    // Set by hand so that the release arrives while MM waits for the RR connection, even after a
    // failure that has already moved it elsewhere.
    SetState(s_mm_WaitRrConLocUpd);
    Inject(RR_RELEASE_IND, {0, 2, 0}, PROCESS_RR);  // access failure, not random access
    EXPECT_EQ(v_mma_AttemptCounter, i);
  }
  // The fourth failure is the limit: the counter has gone 1, 2, 3, 4, the status falls back to not
  // updated, the TMSI is dropped, and T3212 runs instead of the short retry timer T3211.
  EXPECT_EQ(v_mma_UpdateStatus, MMA_NOT_UPDATED);
  EXPECT_EQ(State(), s_mm_IdleNotUpdated);
  EXPECT_FALSE(mma_TmsiHeld());
  EXPECT_EQ(v_mma_ChkT3211_running, 0);
  EXPECT_EQ(v_mma_ChkT3212Running, 1);
}

TEST_F(MmLocUpd, RandomAccessFailureRetriesWithT3213) {
  Inject(RR_ACT_CNF, Cell(kLai, 1), PROCESS_RR);
  // The second octet is the release cause: 6 is the random access failure that starts T3213, where
  // 2 in the test above counts as an attempt.
  Inject(RR_RELEASE_IND, {0, 6, 0}, PROCESS_RR);
  EXPECT_EQ(State(), s_mm_RandAccFailled);
  EXPECT_EQ(v_mma_ChkT3213Running, 1);
  Ticks(500);
  Run();
  EXPECT_EQ(State(), s_mm_WaitRrConLocUpd);
  // Two in total, as got was not cleared: one from the cell report and one from the expiry of
  // T3213.
  EXPECT_EQ(Of(RR_ESTABLISH_REQ).size(), 2u);
}

TEST_F(MmLocUpd, ConnectionFromRequestToRelease) {
  Camp();
  // Accepted without an identity, so MM still holds no TMSI and the connection request below has
  // to carry the IMSI.
  InjectL3(Cat({{0x05, 0x02}, kLai}));
  Inject(RR_RELEASE_IND, {0, 0, 0}, PROCESS_RR);
  Inject(RR_ACT_IND, Cell(kLai, 0), PROCESS_RR);
  ASSERT_EQ(State(), s_mm_IdleUpdated);
  got.clear();
  // The low half of the first octet is the protocol discriminator, 3 for call control, and the
  // high half tells the transactions apart: 0x03, 0x13 and 0x23 are three connections.
  Inject(MMCM_EST_REQ, {0x03, 0x00}, PROCESS_CMR);
  EXPECT_EQ(State(), s_mm_WaitRrConMmCon);
  ASSERT_EQ(Of(RR_ESTABLISH_REQ).size(), 1u);
  const Bytes est = Of(RR_ESTABLISH_REQ)[0].body;
  EXPECT_NE(std::search(est.begin(), est.end(), kImsi.begin(), kImsi.end()), est.end());
  // A second request while the first is established is refused with 10.
  Inject(RR_ESTABLISH_CNF, {0}, PROCESS_RR);
  EXPECT_EQ(State(), s_mm_WaitNetCmd);
  InjectL3({0x05, 0x21});
  EXPECT_EQ(State(), s_mm_MmConActive);
  ASSERT_EQ(Of(MMCM_EST_CNF).size(), 1u);
  EXPECT_EQ(Of(MMCM_EST_CNF)[0].body, (Bytes{0x03, 0xFF}));
  // 0x13 gets no refusal and waits for the network; 0x23 comes while it is waiting and is the one
  // refused with 10.
  Inject(MMCM_EST_REQ, {0x13, 0x00}, PROCESS_CMR);
  Inject(MMCM_EST_REQ, {0x23, 0x00}, PROCESS_CMR);
  ASSERT_EQ(Of(MMCM_REL_IND).size(), 1u);
  EXPECT_EQ(Of(MMCM_REL_IND)[0].body, (Bytes{0x23, 0xFF, 10, 0xFF}));
  // Withdraws 0x13, so that the link failure below is indicated for 0x03 alone.
  Inject(MMCM_REL_REQ, {0x13, 0x00}, PROCESS_CMR);
  // Network data goes up; the entity's data goes down.
  InjectL3({0x83, 0x02});
  ASSERT_EQ(Of(MMCM_DATA_IND).size(), 1u);
  Inject(MMCM_DATA_REQ, {0x03, 0x05, 0x04}, PROCESS_CMR);
  EXPECT_FALSE(Of(RR_DATA_REQ).empty());
  // Radio-link failure: error indication, then re-establishment.
  Inject(RR_ABORT_IND, {0}, PROCESS_RR);
  EXPECT_EQ(State(), s_mm_WaitForReest);
  ASSERT_EQ(Of(MMCM_ERR_IND).size(), 1u);
  EXPECT_EQ(Of(MMCM_ERR_IND)[0].body, (Bytes{0x03, 0xFF, 17, 0xFF}));
  got.clear();
  Inject(MMCM_REEST_REQ, {0x03, 0x00}, PROCESS_CMR);
  EXPECT_EQ(State(), s_mm_WaitRrConMmCon);
  ASSERT_EQ(Of(RR_ESTABLISH_REQ).size(), 1u);
  const Bytes reest = Of(RR_ESTABLISH_REQ)[0].body;
  const Bytes head = {0x05, 0x28};  // CM RE-ESTABLISHMENT REQUEST
  // Searched for, because the body starts with RR's own fields ahead of the message.
  EXPECT_NE(std::search(reest.begin(), reest.end(), head.begin(), head.end()), reest.end());
  Inject(RR_ESTABLISH_CNF, {0}, PROCESS_RR);
  // The same CM SERVICE ACCEPT as before, but it now confirms with MMCM_REEST_CNF: the answer
  // depends on which request is open.
  InjectL3({0x05, 0x21});
  EXPECT_EQ(State(), s_mm_MmConActive);
  ASSERT_EQ(Of(MMCM_REEST_CNF).size(), 1u);
  EXPECT_EQ(Of(MMCM_REEST_CNF)[0].body, (Bytes{0x03, 0xFF}));
  // With the last connection gone MM does not release the link itself but waits for the network,
  // guarded by T3240.
  Inject(MMCM_REL_REQ, {0x03, 0x00}, PROCESS_CMR);
  EXPECT_EQ(State(), s_mm_WaitNetRelease);
  EXPECT_EQ(v_mma_ChkT3240Running, 1);
  // The call moved to another location area: the report after the release
  // starts the update at once.
  got.clear();
  Inject(RR_RELEASE_IND, {0, 0, 0}, PROCESS_RR);
  Inject(RR_ACT_IND, Cell({0x00, 0xF1, 0x10, 0x00, 0x02}, 1), PROCESS_RR);
  EXPECT_EQ(State(), s_mm_WaitRrConLocUpd);
  EXPECT_EQ(Of(RR_ESTABLISH_REQ).size(), 1u);
}

TEST_F(MmLocUpd, RequestsRefusedPerState) {
  struct Case {
    const t_OperationDescriptor* state;
    // Expected as the third octet of MMCM_REL_IND, behind the octet that names the connection and
    // 0xFF.
    u8 cause;
  } cases[] = {{s_mm_IdleNoImsi, 4}, {s_mm_IdleLaNotAllow, 13}, {s_mm_IdlePlmnNotAllow, 1},
               {s_mm_WaitRrActiveReg, 2}, {s_mm_RegOrEmCall, 10}, {s_mm_WaitRrActiv, 11},
               {s_mm_IdleNoService, 10}, {s_mm_ImsiDetachPending, 10}};
  for (const Case& c : cases) {
    got.clear();
    SetState(c.state);
    Inject(MMCM_EST_REQ, {0x09, 0x00}, PROCESS_CMR);
    ASSERT_EQ(Of(MMCM_REL_IND).size(), 1u) << int(c.cause);
    EXPECT_EQ(Of(MMCM_REL_IND)[0].body, (Bytes{0x09, 0xFF, c.cause, 0xFF}));
  }
}

// An RR_ACT_REJ body: the PLMN found (none when empty) and the PLMN RR was
// asked for.
Bytes Rej(const Bytes& found, const Bytes& previous) {
  // Zeroed, so an empty found leaves the list of possible PLMNs blank. previous is read without a
  // check and must have three octets.
  T_rr_act_rej r{};
  if (!found.empty()) r.possible_plmn[0] = {{found[0], found[1]}, found[2], 1};
  r.previous_selected_plmn = {{previous[0], previous[1]}, previous[2]};
  std::memcpy(r.lai, kLai.data(), 5);
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p, p + sizeof r);
}

TEST_F(MmLocUpd, NoCellInTheIdleStates) {
  const Bytes home = {0x00, 0xF1, 0x10};
  struct Case {
    const t_OperationDescriptor* state;
    Bytes found;
    const t_OperationDescriptor* next;
    // Whether MM asks RR for a new activation. The two rows with false stay in their state and
    // send no request.
    bool act;
  } cases[] = {
      {s_mm_IdleUpdated, home, s_mm_WaitRrActiveReg, true},
      {s_mm_IdleNotUpdated, home, s_mm_WaitRrActiveReg, true},
      {s_mm_IdleLaNotAllow, {}, s_mm_WaitRrActiveReg, true},
      {s_mm_IdlePlmnNotAllow, {}, s_mm_WaitRrActiveReg, true},
      {s_mm_IdleNoImsi, home, s_mm_IdleNoImsi, false},
      {s_mm_IdleNoService, {}, s_mm_WaitRrActiveReg, true},
      {s_mm_WaitRrConLocUpd, home, s_mm_WaitRrActiveReg, true},
      {s_mm_LocUpdPending, home, s_mm_WaitRrActiveReg, true},
      {s_mm_ImsiDetachPending, home, s_mm_ImsiDetachPending, false},
  };
  for (const Case& c : cases) {
    got.clear();
    // Forgets the cell data of the case before, so that the rows do not depend on their order.
    mma6_33ResetCellInfo();
    SetState(c.state);
    Inject(RR_ACT_REJ, Rej(c.found, home), PROCESS_RR);
    EXPECT_EQ(State(), c.next) << mma3_50GetMMCurrentStateByInt();
    EXPECT_EQ(Of(RR_ACT_REQ).size(), c.act ? 1u : 0u) << mma3_50GetMMCurrentStateByInt();
  }
  // In WaitRrActiveReg a rejection for another PLMN than the one asked is ignored.
  got.clear();
  SetState(s_mm_WaitRrActiveReg);
  // The PLMN asked for. The first rejection names 00 F2 10 and is dropped without output; the
  // second names 00 F1 10 and is reported.
  s_mma_Plmn = {{0x00, 0xF1}, 0x10};
  Inject(RR_ACT_REJ, Rej(home, {0x00, 0xF2, 0x10}), PROCESS_RR);
  EXPECT_EQ(State(), s_mm_WaitRrActiveReg);
  EXPECT_TRUE(got.empty());
  Inject(RR_ACT_REJ, Rej({}, home), PROCESS_RR);
  EXPECT_EQ(Of(CAPI_REG_STATE_IND).size(), 1u);
  // Manual mode, a PLMN found but not the one asked for: the status parks.
  v_mma_RegMode = 1;
  v_mma_ManualRegistration = 255;
  // Set to updated so that the change to 6 below is seen to come from the rejection.
  v_mma_UpdateStatus = MMA_UPDATED;
  Inject(RR_ACT_REJ, Rej({0x00, 0xF2, 0x10}, home), PROCESS_RR);
  EXPECT_EQ(State(), s_mm_IdlePlmnNotAllow);
  EXPECT_EQ(v_mma_UpdateStatus, 6);
  EXPECT_EQ(v_mma_RegistrationType, 1);
}

TEST_F(MmLocUpd, PlmnNotAllowedAndAnotherPlmn) {
  const Bytes visited = {0x00, 0xF2, 0x10, 0x00, 0x07};
  const Bytes other = {0x00, 0xF3, 0x10, 0x00, 0x07};
  Inject(RR_ACT_CNF, Cell(visited, 1), PROCESS_RR);
  ASSERT_EQ(State(), s_mm_WaitRrConLocUpd);
  Inject(RR_ESTABLISH_CNF, {0}, PROCESS_RR);
  // The same cause 11 as in RejectedByCause, but 00 F2 10 is not the home PLMN 00 F1 10, so here
  // the PLMN itself goes on the forbidden list.
  InjectL3({0x05, 0x04, 11});
  Inject(RR_RELEASE_IND, {0, 0, 0}, PROCESS_RR);
  EXPECT_EQ(v_mma_UpdateStatus, MMA_PLMN_NOT_ALLOWED);
  ASSERT_EQ(v_mma_ForbPlmnNb, 1);  // a visited PLMN: forbidden
  EXPECT_TRUE(mma_SamePlmn(a_mma_ForbPlmn[0], {{0x00, 0xF2}, 0x10}));
  SetState(s_mm_IdlePlmnNotAllow);
  got.clear();
  // A new cell of the forbidden PLMN starts nothing; one of 00 F3 10 starts an update at once.
  Inject(RR_ACT_IND, Cell(visited, 1), PROCESS_RR);
  EXPECT_EQ(State(), s_mm_IdlePlmnNotAllow);
  EXPECT_TRUE(Of(RR_ESTABLISH_REQ).empty());
  Inject(RR_ACT_IND, Cell(other, 1), PROCESS_RR);
  EXPECT_EQ(State(), s_mm_WaitRrConLocUpd);
  EXPECT_EQ(Of(RR_ESTABLISH_REQ).size(), 1u);
  // Accepted there: the PLMN is no longer forbidden if it was.
  v_mma_ForbPlmnNb = 0;
  mma0_24UpdateForbPlmn(0);
  Inject(RR_ESTABLISH_CNF, {0}, PROCESS_RR);
  InjectL3(Cat({{0x05, 0x02}, other}));
  EXPECT_EQ(v_mma_ForbPlmnNb, 0);
}

TEST_F(MmLocUpd, DeregistrationByKind) {
  struct Case {
    // First octet of the request: 2 is the power-down, which deactivates RR and ends MM; 0 keeps
    // MM running and sends it to look for a cell.
    u8 allowed;
    const t_OperationDescriptor* next;
    t_OperationType to_rr;
  } cases[] = {{2, s_mm_Initial, RR_DEACT_REQ}, {0, s_mm_WaitRrActiv, RR_ACT_REQ}};
  for (const Case& c : cases) {
    got.clear();
    SetState(s_mm_IdleNotUpdated);
    // Cleared so that the power-down row does not act on the row after it.
    v_mma_ChkPdnOrReset = 0;
    Inject(CAPI_REG_DEREGISTRATION_REQ, {c.allowed, 1});
    EXPECT_EQ(State(), c.next) << int(c.allowed);
    EXPECT_EQ(Of(c.to_rr).size(), 1u) << int(c.allowed);
    EXPECT_EQ(Of(CAPI_REG_DEREGISTRATION_CNF).size(), 1u) << int(c.allowed);
    // The request is no registration request: the IMSI stays.
    EXPECT_EQ(Bytes(a_mma_Imsi, a_mma_Imsi + 8), Bytes(kImsi.begin() + 1, kImsi.end()));
  }
  // Camped without registration, only a power-down ends MM.
  got.clear();
  SetState(s_mm_RegOrEmCall);
  Inject(CAPI_REG_DEREGISTRATION_REQ, {0, 1});
  EXPECT_EQ(State(), s_mm_RegOrEmCall);
  Inject(CAPI_REG_DEREGISTRATION_REQ, {2, 1});
  EXPECT_EQ(State(), s_mm_Initial);
  // One confirmation for the two requests: the first left the state as it was.
  EXPECT_EQ(Of(CAPI_REG_DEREGISTRATION_CNF).size(), 1u);
}

TEST_F(MmLocUpd, RandomAccessFailureStateRows) {
  Inject(RR_ACT_CNF, Cell(kLai, 1), PROCESS_RR);
  Inject(RR_RELEASE_IND, {0, 6, 0}, PROCESS_RR);
  ASSERT_EQ(State(), s_mm_RandAccFailled);
  // A CM request is saved and the update restarts at once.
  Inject(MMCM_EST_REQ, {0x03, 0x00}, PROCESS_CMR);
  EXPECT_EQ(State(), s_mm_WaitRrConLocUpd);
  // The request does the work of the expiry, so the timer must not go on and start a second
  // update.
  EXPECT_EQ(v_mma_ChkT3213Running, 0);
  EXPECT_EQ(v_mma_ChkCmPend, 1);
  // Fails the restarted update in the same way, to get back to the state under test.
  Inject(RR_RELEASE_IND, {0, 6, 0}, PROCESS_RR);
  ASSERT_EQ(State(), s_mm_RandAccFailled);
  // A paging for a call: WaitNetCmd with an incoming call.
  Inject(RR_ESTABLISH_IND, {0, 1}, PROCESS_RR);
  EXPECT_EQ(State(), s_mm_WaitNetCmd);
  EXPECT_EQ(v_mma_ChkIncomingCall, 1);
  EXPECT_EQ(v_mma_ChkSpecProc, 0);
  // Deregistration there: the IMSI detach ends in the local detach.
  SetState(s_mm_RandAccFailled);
  got.clear();
  Inject(CAPI_REG_DEREGISTRATION_REQ, {0, 1});
  EXPECT_EQ(State(), s_mm_WaitRrActiv);
  EXPECT_EQ(Of(CAPI_REG_DEREGISTRATION_CNF).size(), 1u);
}

}  // namespace
