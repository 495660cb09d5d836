// NSAPI management: registration, activation, deactivation, modification,
// sequence, and LLC's indications.
#include <gtest/gtest.h>

#include "sntest.h"

namespace {

using sntest::Bytes;
using sntest::SnTest;

// Expected body of an SNSM_STATUS_REQ. The NSAPI mask is laid out low octet first with NSAPI n at
// bit n, so NSAPIs 5 and 6 together are 0x0060 and compare as 0x60, 0x00 ahead of the select and
// cause octets.
Bytes StatusReq(u16 mask, u8 select, u8 cause) {
  return {static_cast<u8>(mask), static_cast<u8>(mask >> 8), select, cause};
}

TEST_F(SnTest, RegistrationComesFirstAndClearsCompression) {
  // With no registration before it, the activation leaves no trace: no message goes out and no
  // NSAPI is created.
  Act(5, 3, 3);
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(sn_Exists(5));
  Register(5, true);
  Act(5, 3, 3);
  // The user asked for RFC 1144, yet nothing is proposed.
  ASSERT_EQ(Of(LL_XID_REQ).size(), 1u);
  EXPECT_EQ(Of(LL_XID_REQ)[0].body, Bytes{0});
  EXPECT_EQ(Of(LL_XID_REQ)[0].instance, 0);
  // Index 0 is NSAPI 5's entry, since 5 is the lowest NSAPI that registration accepts.
  EXPECT_FALSE(a_sn_NsapiCompboxUserDesc[0].s_Desc.v_UseRfc1144Comp);
}

TEST_F(SnTest, RegistrationLimitsAreBlocking) {
  struct Case {
    u8 nsapi, p0;
    u16 p1;
    u8 p2;
    bool ok;
  };
  // Each refused row breaks a single limit: NSAPI 4 and 16 lie outside 5 to 15, p0 4 is above 3,
  // p1 511 is below 512, and p2 5 and 251 lie outside 6 to 250. The two accepted rows sit on the
  // bounds themselves.
  for (const Case& c : {Case{4, 3, 512, 6, false}, Case{16, 3, 512, 6, false}, Case{5, 4, 512, 6, false},
                        Case{5, 3, 511, 6, false}, Case{5, 3, 512, 5, false}, Case{5, 3, 512, 251, false},
                        Case{5, 3, 512, 250, true}, Case{15, 0, 0xFFFF, 6, true}}) {
    // Reports pile up over the loop, so without this a refused row would make a later accepted one
    // look blocking.
    din3_GdClearReports();
    t_sn_RegisterReq r{};
    r.s_NsapiCompDesc.v_UseV42BisComp = 1;
    r.s_NsapiCompDesc.s_V42BisXidParam = {c.p1, c.p0, c.p2};
    r.v_Nsapi = c.nsapi;
    const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
    ToSn(SN_REGISTER_REQ, Bytes(p, p + sizeof r - sizeof(t_MsgHeader)), PROCESS_SPG);
    EXPECT_EQ(AnyBlocking(), !c.ok) << int(c.nsapi) << " " << int(c.p0) << " " << c.p1 << " " << int(c.p2);
  }
}

TEST_F(SnTest, UnacknowledgedActivationByXid) {
  Register(6);
  // Class 3 is unacknowledged, so the activation starts an XID exchange and not a link
  // establishment. SAPIs 3, 5, 9 and 11 have indexes 0 to 3, which is why SAPI 9 shows up as
  // instance 2 and as a_sn_Sapi[2].
  Act(6, 9, 3);
  EXPECT_EQ(Of(LL_XID_REQ).size(), 1u);
  EXPECT_EQ(Of(LL_XID_REQ)[0].instance, 2);
  EXPECT_EQ(sn_Nsapi(6).v_Status, ACTIVATING);
  EXPECT_TRUE(Of(SNSM_ACT_RSP).empty());
  // A second activation while the SAPI's procedure runs: nothing.
  Register(7);
  Act(7, 9, 4);
  EXPECT_FALSE(sn_Exists(7));
  Xid(LL_XID_CNF, 9, {}, true, 400, 0);
  ASSERT_EQ(Of(SNSM_ACT_RSP).size(), 1u);
  EXPECT_EQ(Of(SNSM_ACT_RSP)[0].body, Bytes{6});
  EXPECT_EQ(sn_Nsapi(6).v_Status, ACTIVATED);
  EXPECT_EQ(a_sn_Sapi[2].v_State, ADM);
  EXPECT_EQ(a_sn_Sapi[2].v_N201U, 400);
  // An XID confirmation with nothing pending is reported, not blocking.
  Xid(LL_XID_CNF, 9, {}, true);
  EXPECT_TRUE(HasGd(SN_GD(1, 11, 3)));
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, TwoAcknowledgedNsapisShareTheLink) {
  Register(5);
  Register(6);
  Act(5, 3, 1);
  ASSERT_EQ(Of(LL_ESTABLISH_REQ).size(), 1u);
  EXPECT_EQ(Of(LL_ESTABLISH_REQ)[0].body, Bytes{0});
  EXPECT_EQ(a_sn_Sapi[0].v_State, SN_PENDING);
  // N201-U and N201-I are given different values, 500 and 1000, so that the check below proves the
  // acknowledged limit was taken from its own field.
  Xid(LL_ESTABLISH_CNF, 3, {}, true, 500, 1000);
  EXPECT_EQ(Of(SNSM_ACT_RSP).size(), 1u);
  EXPECT_EQ(a_sn_Sapi[0].v_State, ABM);
  EXPECT_EQ(a_sn_Sapi[0].v_N201I, 1000);
  EXPECT_EQ(sn_Nsapi(5).v_Recovery, RECOVERY);
  got.clear();
  // The link is already in ABM, so the second acknowledged NSAPI is answered without any exchange
  // with LLC and only the count of its users rises to 2.
  Act(6, 3, 2);
  EXPECT_TRUE(Of(LL_ESTABLISH_REQ).empty());
  ASSERT_EQ(Of(SNSM_ACT_RSP).size(), 1u);
  EXPECT_EQ(Of(SNSM_ACT_RSP)[0].body, Bytes{6});
  EXPECT_EQ(a_sn_Sapi[0].v_NsapiNumberInAckMode, 2);
  got.clear();
  Deact(5);
  // NSAPI 6 still uses the link, so it has to outlive NSAPI 5. Only when the last acknowledged
  // NSAPI goes does LL_RELEASE_REQ follow.
  EXPECT_TRUE(Of(LL_RELEASE_REQ).empty());
  EXPECT_EQ(Of(SNSM_DEACT_RSP).size(), 1u);
  EXPECT_EQ(a_sn_Sapi[0].v_State, ABM);
  EXPECT_FALSE(sn_Exists(5));
  Deact(6);
  EXPECT_EQ(Of(LL_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(Of(SNSM_DEACT_RSP).size(), 2u);
  EXPECT_EQ(a_sn_Sapi[0].v_State, ADM);
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, ConfirmationsWithoutProcedureAreBlocking) {
  // Unlike a stray XID confirmation, which gets a non-blocking report, an establishment
  // confirmation or a status indication that no procedure waits for is blocking.
  Xid(LL_ESTABLISH_CNF, 3, {}, true);
  EXPECT_TRUE(HasGd(SN_GD(1, 7, 3), DIN_GD_BLOCKING));
  ToSn(LL_STATUS_IND, {5, LL_NO_PEER_RSP}, PROCESS_LL);
  EXPECT_TRUE(HasGd(SN_GD(1, 10, 1), DIN_GD_BLOCKING));
}

TEST_F(SnTest, StatusIndEndsTheProcedure) {
  Register(5);
  Act(5, 5, 1);
  ToSn(LL_STATUS_IND, {5, LL_NO_PEER_RSP}, PROCESS_LL);
  ASSERT_EQ(Of(SNSM_STATUS_REQ).size(), 1u);
  EXPECT_EQ(Of(SNSM_STATUS_REQ)[0].body, StatusReq(1 << 5, 255, 255));
  EXPECT_FALSE(sn_Exists(5));
  EXPECT_EQ(a_sn_Sapi[1].v_State, ADM);
}

TEST_F(SnTest, ReleaseIndicationCausesAndNsapis) {
  struct Case {
    u8 cause, select_cause;
    u16 mask;
  };
  // An invalid XID response or a silent peer takes down both NSAPIs on the SAPI, the
  // unacknowledged 6 included. A received DM or a normal release hits only the acknowledged 5.
  // Each LLC cause also maps to its own cause octet in the status request.
  for (const Case& c : {Case{LL_INVALID_XID_RSP, 252, 1 << 5 | 1 << 6}, Case{LL_DM_RCV, 253, 1 << 5},
                        Case{LL_NO_PEER_RSP, 255, 1 << 5 | 1 << 6}, Case{LL_NORMAL_RELEASE, 254, 1 << 5}}) {
    Up(5, 3, 1);
    Up(6, 3, 3);
    Release(3, c.cause);
    ASSERT_EQ(Of(SNSM_STATUS_REQ).size(), 1u) << int(c.cause);
    EXPECT_EQ(Of(SNSM_STATUS_REQ)[0].body, StatusReq(c.mask, 255, c.select_cause)) << int(c.cause);
    EXPECT_EQ(a_sn_Sapi[0].v_State, ADM);
    // Clears the NSAPIs and registrations, so that the next row's Up starts from nothing.
    ToSn(SNSM_REL_IND, {}, PROCESS_SMR);
    got.clear();
  }
}

TEST_F(SnTest, ReleaseDuringActivationDeletesThePendingNsapi) {
  Register(7);
  Act(7, 11, 2);
  Release(11, LL_DM_RCV);
  ASSERT_EQ(Of(SNSM_STATUS_REQ).size(), 1u);
  EXPECT_EQ(Of(SNSM_STATUS_REQ)[0].body, StatusReq(1 << 7, 255, 253));
  EXPECT_FALSE(sn_Exists(7));
  EXPECT_EQ(a_sn_Sapi[3].v_State, ADM);
  EXPECT_EQ(a_sn_Sapi[3].v_LastReqNsapi, SN_NO_NSAPI);
}

TEST_F(SnTest, ResetPutsAcknowledgedNsapisInRecovery) {
  Up(5, 3, 1, 1000);
  Up(6, 3, 4);
  // Any non-zero number would do: the reset has to bring it back to 0.
  sn_Nsapi(6).v_SendNpduNumber = 77;
  ToSn(LL_RESET_IND, {3, 0, 0, 0, 0, 0}, PROCESS_LLM);
  // The two modes part here. The acknowledged NSAPI goes to RESET and waits for a new link, while
  // the unacknowledged one stays ACTIVATED and merely restarts its numbering.
  EXPECT_EQ(sn_Nsapi(5).v_Status, RESET);
  EXPECT_EQ(sn_Nsapi(5).v_Recovery, RECOVERY);
  EXPECT_EQ(sn_Nsapi(6).v_Status, ACTIVATED);
  EXPECT_EQ(sn_Nsapi(6).v_SendNpduNumber, 0);
  // The reset names SAPI 3, yet the limits return to their defaults on each SAPI; on SAPI 3 this
  // also undoes the 1000 that NSAPI 5 was brought up with.
  for (const t_sn_Sapi& s : a_sn_Sapi) {
    EXPECT_EQ(s.v_N201U, 500);
    EXPECT_EQ(s.v_N201I, 1503);
    EXPECT_EQ(s.v_State, ADM);
  }
  EXPECT_EQ(a_sn_Sapi[0].v_LastReqNsapi, 5);
  // The network's SABM re-establishes the link for the NSAPI in RESET.
  Xid(LL_ESTABLISH_IND, 3, {}, false);
  EXPECT_EQ(Of(LL_ESTABLISH_RSP).size(), 1u);
  EXPECT_EQ(a_sn_Sapi[0].v_State, ABM);
  // This report marks an establishment that no NSAPI was waiting for, as the next test shows. Its
  // absence proves that NSAPI 5 in RESET was found as the waiting one.
  EXPECT_FALSE(HasGd(SN_GD(1, 8, 5)));
}

TEST_F(SnTest, NetworkSabmWithNoNsapiWaitingIsAnswered) {
  Xid(LL_ESTABLISH_IND, 5, {}, false);
  ASSERT_EQ(Of(LL_ESTABLISH_RSP).size(), 1u);
  EXPECT_EQ(Of(LL_ESTABLISH_RSP)[0].body, Bytes{0});
  EXPECT_TRUE(HasGd(SN_GD(1, 8, 5)));
  EXPECT_FALSE(AnyBlocking());
  EXPECT_EQ(a_sn_Sapi[1].v_State, ABM);
}

TEST_F(SnTest, ModificationOnTheSameSapi) {
  // Unacknowledged to acknowledged with the SAPI in ADM: waits for the link.
  Up(5, 9, 3);
  Act(5, 9, 2, SNSM_MOD_IND);
  EXPECT_EQ(sn_Nsapi(5).v_Status, MODIFY);
  EXPECT_TRUE(Of(SNSM_MOD_RSP).empty());
  // The pending step is kept in the SAPI and not in the NSAPI, so the later LLC indication, which
  // names only a SAPI, can find what it completes.
  EXPECT_EQ(a_sn_Sapi[2].v_XidReqFrom, SN_MODIFY_WAITING_ESTABLISH);
  Xid(LL_ESTABLISH_IND, 9, {}, false);
  ASSERT_EQ(Of(SNSM_MOD_RSP).size(), 1u);
  EXPECT_EQ(sn_Nsapi(5).v_Status, ACTIVATED);
  EXPECT_EQ(a_sn_Sapi[2].v_NsapiNumberInAckMode, 1);
  got.clear();
  // Back to unacknowledged: the last acknowledged NSAPI waits for the release.
  Act(5, 9, 3, SNSM_MOD_IND);
  EXPECT_EQ(sn_Nsapi(5).v_Status, MODIFY);
  Release(9, LL_NORMAL_RELEASE);
  // A normal release is reported to SM when it comes unasked, but here the modification is waiting
  // for it, so it yields the modification's answer and no status request.
  EXPECT_TRUE(Of(SNSM_STATUS_REQ).empty());
  ASSERT_EQ(Of(SNSM_MOD_RSP).size(), 1u);
  EXPECT_EQ(sn_Nsapi(5).v_Status, ACTIVATED);
  got.clear();
  // Same mode: answered at once.
  Act(5, 9, 4, SNSM_MOD_IND);
  EXPECT_EQ(Of(SNSM_MOD_RSP).size(), 1u);
}

TEST_F(SnTest, ModificationToAnotherSapi) {
  // Acknowledged on 3 to acknowledged on 5 (ADM): waits for both.
  Up(5, 3, 1);
  Act(5, 5, 2, SNSM_MOD_IND);
  EXPECT_EQ(sn_Nsapi(5).v_Status, MODIFY);
  // The NSAPI already carries its new SAPI while the old link is still up, so the two SAPIs each
  // hold a marker: 3 waits for its release and 5 for its establishment.
  EXPECT_EQ(sn_Nsapi(5).v_Sapi, 5);
  EXPECT_EQ(a_sn_Sapi[0].v_XidReqFrom, SN_MODIFY_WAITING_RELEASE);
  EXPECT_EQ(a_sn_Sapi[1].v_XidReqFrom, SN_MODIFY_WAITING_ESTABLISH);
  Xid(LL_ESTABLISH_IND, 5, {}, false);
  // One of the two events is not enough; the answer comes with the second.
  EXPECT_TRUE(Of(SNSM_MOD_RSP).empty());
  Release(3, LL_NORMAL_RELEASE);
  ASSERT_EQ(Of(SNSM_MOD_RSP).size(), 1u);
  EXPECT_EQ(sn_Nsapi(5).v_Status, ACTIVATED);
  got.clear();
  // Unacknowledged to unacknowledged elsewhere: at once.
  Up(6, 9, 3);
  Act(6, 11, 5, SNSM_MOD_IND);
  EXPECT_EQ(Of(SNSM_MOD_RSP).size(), 1u);
  EXPECT_EQ(sn_Nsapi(6).v_Sapi, 11);
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, SequenceChecksPairsAgainstTheQueue) {
  Up(5, 3, 1);
  Up(6, 3, 3);
  Up(7, 5, 2);
  // The indication below is a count followed by pairs of NSAPI and N-PDU number, with unused pairs
  // zero. NSAPI 5's number 10 equals its next send number and passes; NSAPI 7's number 9 lies
  // beyond its 4 and fails.
  sn_Nsapi(5).v_SendNpduNumber = 10;
  sn_Nsapi(5).v_ReceivedNpduNumber = 33;
  sn_Nsapi(7).v_SendNpduNumber = 4;
  got.clear();
  // NSAPI 5: nothing queued, R = next send number; 6 unacknowledged; 7 wrong.
  ToSn(SNSM_SEQ_IND, {3, 5, 10, 6, 99, 7, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, PROCESS_SMR);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].op, SNSM_SEQ_RSP);
  // The answer counts two pairs: NSAPI 5 with its own receive number 33, and the unacknowledged
  // NSAPI 6 with the 99 it was sent. NSAPI 7 is left out and reported in a status request instead.
  EXPECT_EQ(Bytes(got[0].body.begin(), got[0].body.begin() + 5), (Bytes{2, 5, 33, 6, 99}));
  EXPECT_EQ(got[1].op, SNSM_STATUS_REQ);
  EXPECT_EQ(got[1].body, StatusReq(1 << 7, 254, 251));
}

TEST_F(SnTest, SequenceDropsWhatTheNetworkReceived) {
  Up(5, 3, 1);
  NpduReq(5, Pattern(10));
  NpduReq(5, Pattern(10));
  NpduReq(5, Pattern(10));
  ASSERT_EQ(Of(LL_DATA_REQ).size(), 3u);
  got.clear();
  // The network has N-PDUs 0 and 1: only N-PDU 2 stays.
  ToSn(SNSM_SEQ_IND, {1, 5, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, PROCESS_SMR);
  EXPECT_TRUE(Of(SNSM_STATUS_REQ).empty());
  // A reference holds the N-PDU number above the NSAPI's four bits: N-PDU 2 of NSAPI 5 is 2 * 16 +
  // 5 = 37. Confirming it empties the queue, which shows that 0 and 1 were dropped before.
  DataCnf(3, {static_cast<u16>(2 << 4 | 5)});
  EXPECT_EQ(sn_Nsapi(5).p_TransmitQueue, nullptr);
  EXPECT_FALSE(AnyBlocking());
  // Beyond the next send number: refused.
  ToSn(SNSM_SEQ_IND, {1, 5, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, PROCESS_SMR);
  // N-PDUs 0 to 2 were sent, so the next send number is 3 and the network cannot be expecting 4.
  EXPECT_EQ(Of(SNSM_STATUS_REQ).size(), 1u);
}

TEST_F(SnTest, RelIndClearsEverything) {
  Up(5, 3, 1);
  Up(6, 9, 3);
  NpduReq(5, Pattern(100));
  ToSn(SNSM_REL_IND, {}, PROCESS_SMR);
  // Only SAPI 3 has a link to release, as NSAPI 6 is unacknowledged on SAPI 9.
  EXPECT_EQ(Of(LL_RELEASE_REQ).size(), 1u);
  EXPECT_FALSE(sn_Exists(5));
  EXPECT_FALSE(sn_Exists(6));
  EXPECT_FALSE(a_sn_NsapiCompboxUserDesc[0].v_Registered);
  for (const t_sn_Sapi& s : a_sn_Sapi) {
    EXPECT_EQ(s.v_N201U, 500);
    EXPECT_EQ(s.v_N201I, 0);
    EXPECT_EQ(s.v_State, ADM);
  }
}

}  // namespace
