// SIM supervision: card loss, restriction checks, switch-off, refresh,
// reset, and the special cards of the start-up.
#include <gtest/gtest.h>

#include <cstring>

#include "acctest.h"
#include "fixture.h"
#include "spvneti.h"
#include "stki.h"

namespace {

using acctest::AccTest;

// Plays single events against an ACC that has finished its start-up and checks the state it ends
// in and the messages it sent. Running brings ACC to idle and empties the records, so counts and
// step lists in the tests hold only what the event caused. Other cards are made by replacing text
// in the default profile, each edit being a pair of old and new text. A test that needs a second
// start powers on and calls SetUp again before it inserts the next card.
const std::pair<std::string, std::string> kChv1Enabled = {"chv1 \"1234\" disabled", "chv1 \"1234\""};

class AccSupTest : public AccTest {
 protected:
  // With no edits the card has CHV1 disabled, so ACC reaches idle without a code. The records are
  // emptied last, because the start-up itself sends registrations, steps and indications that
  // would spoil later counts.
  void Running(std::vector<std::pair<std::string, std::string>> vp_Edits = {}) {
    UseCard(saptest::Profile(vp_Edits));
    Start();
    ASSERT_EQ(AccState(), ar_acc_Idle);
    seen.clear();
    Clear();
  }
  // The loss is reported at driver level, so ACC learns of it by way of SIM access and not from a
  // message made up by the test.
  void Removal() { FromDriver(TDA_CARD_PRESENCE_PASSIVE_IND); }
  // Looks in the card's current contents, so it shows what ACC has written. Only the file's own
  // identifier is compared, not its directory: 0x6F07 finds 7F20/6F07.
  const hostsim::SimFile& File(u16 vp_Id) const {
    for (const hostsim::SimFile& f : card->Profile().files)
      if (f.id == vp_Id) return f;
    // Static because a reference is returned. An unknown identifier gives this empty file, and the
    // caller's comparison then fails on its contents.
    static const hostsim::SimFile kNone;
    return kNone;
  }
};

TEST_F(AccSupTest, CardRemovalFallsBackAndBlocks) {
  Running();
  Removal();
  EXPECT_EQ(AccState(), ar_acc_Blocked);
  EXPECT_EQ(v_acc_SimCardType, ACC_SIM_NO_CARD);
  EXPECT_EQ(s_upv_SimAccessRights.v_SimAccess, 1);
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_SIM_CARD_OUT_IND), 1u);
  // The first four body bytes are the supervisors' message header, so body(4) is the first
  // parameter and body(5) the second.
  EXPECT_EQ(To(PROCESS_SPC, SPV_SEC_SIM_CONFIG_IND)->body(4), ACC_SIM_NO_CARD);
  EXPECT_EQ(Steps(PROCESS_SPC), (std::vector<u8>{16}));  // default emergency numbers
  EXPECT_EQ(Steps(PROCESS_SPP), (std::vector<u8>{22, 18}));
  EXPECT_EQ(acctest::g_HookCodes, (std::vector<u8>{252}));
  // Calls released as SIM lost, then limited service.
  EXPECT_EQ(To(PROCESS_SPC, SPV_CALL_DISCONNECT_IND)->body(4), 255);
  EXPECT_EQ(To(PROCESS_SPG, SPV_GCALL_DISCONNECT_IND)->body(4), 255);
  ASSERT_NE(To(PROCESS_SPN, SPV_NET_DEREGISTRATION_REQ), nullptr);
  EXPECT_EQ(To(PROCESS_SPN, SPV_NET_DEREGISTRATION_REQ)->body(4), ACC_REG_LIMITED);
}

TEST_F(AccSupTest, MandatoryFileErrorBlocks) {
  Running();
  // A supervisor's read of a mandatory file failed (cause bit 7).
  ToAcc(SPV_SIM_ERROR_IND, {0x47, 0x82, ACC_REPORT_MMI, 0x6F, 0x00}, PROCESS_SPN);
  // Cause 0x82 is 0x80 + 2; the set bit 7 is what makes ACC block here.
  EXPECT_EQ(AccState(), ar_acc_Blocked);
  EXPECT_TRUE(HasGd(0x60026600));
  EXPECT_EQ(To(PROCESS_MMI, APPI_ACC_ERROR_IND)->body(5), 0x82);
  // Others are only reported, and only when asked.
  fixture_PowerOn();
  // ACC is blocked by now, and Running only inserts a card and starts, so the fixture has to be
  // set up anew first.
  SetUp();
  Running();
  // Cause 0x02 is the same cause with bit 7 clear, and the third byte is 0 instead of
  // ACC_REPORT_MMI: ACC stays idle and the MMI hears nothing.
  ToAcc(SPV_SIM_ERROR_IND, {0x47, 0x02, 0, 0x94, 0x04}, PROCESS_SPN);
  EXPECT_EQ(AccState(), ar_acc_Idle);
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_ERROR_IND), 0u);
}

// ---------------------------------------------------------------- restriction checks

class AccCheckTest : public AccSupTest {
 protected:
  // A check of a call to the number, from SPC (or another requester).
  void CheckCall(const std::string& vp_Number, u8 vp_Cmd, u8 vp_From = PROCESS_SPC) {
    std::vector<u8> b{ACC_RESTRICT_CALL, vp_Cmd, UPV_TONNPI_UNKNOWN, 0};
    b.insert(b.end(), vp_Number.begin(), vp_Number.end());
    // Zeros fill the request up to its full size, less the header that is not part of b, and so
    // also end the digits. For "1234" the first 8 bytes are set and the rest is padding.
    b.resize(sizeof(t_upv_CheckRestrictionReq) - sizeof(t_upv_SpvMsgHeader), 0);
    ToAcc(SPV_CHECK_RESTRICTION_REQ, b, vp_From);
  }
  void CheckSms(const std::string& vp_Dest) {
    std::vector<u8> b{ACC_RESTRICT_SMS, 0, UPV_TONNPI_UNKNOWN, 0};
    const std::string sc = "+4477581006";
    b.insert(b.end(), sc.begin(), sc.end());
    // Pads the first number to a whole t_upv_PhoneNumber, so that the destination starts at its
    // own field. The 2 counts the kind and command bytes; the number's type and the zero after it
    // already belong to the structure.
    b.resize(2 + sizeof(t_upv_PhoneNumber), 0);
    b.push_back(UPV_TONNPI_UNKNOWN);
    b.push_back(0);
    b.insert(b.end(), vp_Dest.begin(), vp_Dest.end());
    b.resize(sizeof(t_upv_CheckRestrictionReq) - sizeof(t_upv_SpvMsgHeader), 0);
    ToAcc(SPV_CHECK_RESTRICTION_REQ, b, PROCESS_SPM);
  }
  // Cause of the last ERR to the requester (0 when none), byte 1 of the last CNF.
  u8 ErrCause(u8 vp_To) const {
    // The cause is the second parameter, after the cause select. A case that expects 0 therefore
    // expects no refusal.
    const saptest::Msg* e = To(vp_To, SPV_CHECK_RESTRICTION_ERR);
    return e != nullptr ? e->body(5) : 0;
  }
};

TEST_F(AccCheckTest, RefusalsComeBeforeFixedDialling) {
  Running();
  // With 1 the same call is refused with cause 9, as the next test shows; 2 keeps that refusal out
  // of these cases.
  v_spn_CurrRegState = 2;
  struct Case {
    std::string number;
    u8 cmd, cause;
  };
  // "12?4" asks for the fixed dialling check but is refused with cause 8 before SPD is asked.
  // "1234" passes, and SPD is not asked because its command is 0.
  for (const Case& c : {Case{"12?4", ACC_CMD_FDN, 8}, Case{"1234", 0, 0}}) {
    SCOPED_TRACE(c.number);
    seen.clear();
    CheckCall(c.number, c.cmd);
    EXPECT_EQ(ErrCause(PROCESS_SPC), c.cause);
    EXPECT_EQ(CountTo(PROCESS_SPD, SPV_DIR_CHECK_PHONE_NUMBER_REQ), 0u);
    if (c.cause != 0) {
      EXPECT_EQ(To(PROCESS_SPC, SPV_CHECK_RESTRICTION_ERR)->body(4), ACC_CAUSE_SELECT_SPV);
    }
  }
  seen.clear();
  // The first number is well formed, so the refusal comes from the W in the destination. It goes
  // to SPM, which asked.
  CheckSms("0123W5");
  EXPECT_EQ(ErrCause(PROCESS_SPM), 8);
  EXPECT_EQ(AccState(), ar_acc_Idle);
}

TEST_F(AccCheckTest, NoRegistrationRefusesAllButGprs) {
  Running();
  v_spn_CurrRegState = 1;
  CheckCall("1234", 0);
  EXPECT_EQ(ErrCause(PROCESS_SPC), 9);
  // The registration state is still 1; a request from SPG is confirmed all the same.
  CheckCall("*99#", 0, PROCESS_SPG);
  EXPECT_NE(To(PROCESS_SPG, SPV_CHECK_RESTRICTION_CNF), nullptr);
  EXPECT_EQ(To(PROCESS_SPG, SPV_CHECK_RESTRICTION_ERR), nullptr);
}

TEST_F(AccCheckTest, FixedDiallingThenControlBySim) {
  Running();
  // Counted before the first check and compared after both, so a block still held after the
  // confirmed or the refused check would show.
  const int held = HeldBlocks();
  v_spn_CurrRegState = 2;
  a_upv_StatusOfFile[75].v_Activation = UPV_STATUS_YES;
  // With both flags set the checks run one after the other: SPD is asked first, and the toolkit
  // only after SPD has confirmed. ACC stays in its checking state in between.
  CheckCall("1234", ACC_CMD_FDN | ACC_CMD_CTRL_BY_SIM);
  ASSERT_NE(To(PROCESS_SPD, SPV_DIR_CHECK_PHONE_NUMBER_REQ), nullptr);
  EXPECT_EQ(AccState(), ar_acc_CheckRestrictions);
  // ACC has to keep the 5 while the toolkit is asked: the toolkit's answer below has 0 in that
  // place, yet the final CNF carries 5.
  ToAcc(SPV_DIR_CHECK_PHONE_NUMBER_CNF, {ACC_RESTRICT_CALL, 5}, PROCESS_SPD);
  const saptest::Msg* ind = To(PROCESS_STK, APPI_ACC_CTRL_BY_SIM_IND);
  ASSERT_NE(ind, nullptr);
  EXPECT_EQ(ind->body(5), ACC_CMD_FDN | ACC_CMD_CTRL_BY_SIM);
  ToAcc(APPI_ACC_CTRL_BY_SIM_RSP, {ACC_RESTRICT_CALL, 0, UPV_TONNPI_UNKNOWN, 0, '1', '2'}, PROCESS_STK);
  const saptest::Msg* cnf = To(PROCESS_SPC, SPV_CHECK_RESTRICTION_CNF);
  ASSERT_NE(cnf, nullptr);
  EXPECT_EQ(cnf->body(5), 5);  // the minimum length of the fixed dialling number
  EXPECT_EQ(AccState(), ar_acc_Idle);
  // A refusal of the phonebook is the check's refusal.
  seen.clear();
  CheckCall("1234", ACC_CMD_FDN);
  // SPD's cause 7 reaches the requester unchanged.
  ToAcc(SPV_DIR_CHECK_PHONE_NUMBER_ERR, {ACC_CAUSE_SELECT_SPV, 7}, PROCESS_SPD);
  EXPECT_EQ(ErrCause(PROCESS_SPC), 7);
  EXPECT_EQ(HeldBlocks(), held);
}

// ---------------------------------------------------------------- switch-off

TEST_F(AccSupTest, SwitchOffWithACard) {
  Running();
  ToAcc(APPI_ACC_SWITCH_OFF_REQ, {}, PROCESS_MMI);
  // A switch-off gives 0 here, where card loss and SIM reset give 255.
  EXPECT_EQ(To(PROCESS_SPC, SPV_CALL_DISCONNECT_IND)->body(4), 0);
  EXPECT_EQ(To(PROCESS_SPN, SPV_NET_DEREGISTRATION_REQ)->body(4), ACC_REG_OFF);
  EXPECT_NE(To(PROCESS_STK, APPI_ACC_DEACTIVATE_CARD_IND), nullptr);
  EXPECT_EQ(Count(MOBI_SAP_DEACTIVATE_CARD_CNF), 0u);  // SAP answered ACC, not a stand-in
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_SWITCH_OFF_CNF), 1u);
  EXPECT_EQ(s_upv_SimAccessRights.v_SimAccess, 1);
}

TEST_F(AccSupTest, SwitchOffWithoutACardAnswersAfterTheDeregistration) {
  Running();
  Removal();
  // The removal has already sent a call disconnect and a deregistration; without this the zero
  // count below would fail.
  seen.clear();
  ToAcc(APPI_ACC_SWITCH_OFF_REQ, {}, PROCESS_MMI);
  EXPECT_EQ(CountTo(PROCESS_SPC, SPV_CALL_DISCONNECT_IND), 0u);
  EXPECT_EQ(To(PROCESS_SPN, SPV_NET_DEREGISTRATION_REQ)->body(4), ACC_REG_OFF);
  EXPECT_EQ(CountTo(PROCESS_STK, APPI_ACC_DEACTIVATE_CARD_IND), 0u);
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_SWITCH_OFF_CNF), 1u);
}

// ---------------------------------------------------------------- refresh and reset

TEST_F(AccSupTest, RefreshOfTheServiceTableRerunsAdn) {
  Running();
  ToAcc(APPI_ACC_REFRESH_REQ, {1, 1, UPV_EF_SST}, PROCESS_STK);
  EXPECT_EQ(AccState(), ar_acc_Idle);
  // Step 0 is ADN's. A full start sends SPD fifteen steps, this refresh only the one that depends
  // on the service table.
  EXPECT_EQ(Steps(PROCESS_SPD), (std::vector<u8>{0}));
  EXPECT_EQ(CountIns(SAP_INS_READ_BINARY), 1u);  // EF SST alone
  const saptest::Msg* cnf = To(PROCESS_STK, APPI_ACC_REFRESH_CNF);
  ASSERT_NE(cnf, nullptr);
  EXPECT_EQ(cnf->body(4), 1);  // ADN, added to the list
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_SPV_INIT_INFO_IND), 1u);
}

TEST_F(AccSupTest, Pin1BlockedDuringARefreshFailsIt) {
  Running();
  // Leaves the ADN step unanswered, so the refresh is still running when the PIN1 indication
  // arrives. With answers on, ACC would already be idle again.
  answer_steps = false;
  ToAcc(APPI_ACC_REFRESH_REQ, {1, 1, UPV_EF_ADN}, PROCESS_STK);
  ASSERT_EQ(AccState(), ar_acc_InitSpv);
  ToAcc(SPV_SEC_PIN1_BLOCKED_IND, {}, PROCESS_SPE);
  const saptest::Msg* err = To(PROCESS_STK, APPI_ACC_REFRESH_ERR);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->body(4), 16);
  EXPECT_EQ(err->body(5), 65);
  // The refresh is given up, not resumed: the toolkit gets its error, and ACC waits for CHV1 with
  // the access right withdrawn.
  EXPECT_EQ(AccState(), ar_acc_WaitChv1Verification);
  EXPECT_FALSE(s_upv_SimAccessRights.v_Chv1Status);
}

TEST_F(AccSupTest, SimResetActivatesTheCardAndStartsAgain) {
  Running();
  ToAcc(APPI_ACC_RESET_REQ, {}, PROCESS_STK);
  EXPECT_EQ(To(PROCESS_SPC, SPV_CALL_DISCONNECT_IND)->body(4), 255);
  EXPECT_EQ(To(PROCESS_SPN, SPV_NET_DEREGISTRATION_REQ)->body(4), ACC_REG_LIMITED);
  EXPECT_EQ(CountTo(PROCESS_STK, APPI_ACC_RESET_CNF), 1u);
  EXPECT_EQ(AccState(), ar_acc_Idle);
  EXPECT_EQ(CountTo(PROCESS_MMI, APPI_ACC_SPV_INIT_INFO_IND), 1u);
  // To gives the latest message, here the registration at the end of the second start, after the
  // limited deregistration above.
  EXPECT_EQ(To(PROCESS_SPN, SPV_NET_REGISTRATION_REQ)->body(4), ACC_REG_NORMAL);
}

// ---------------------------------------------------------------- special cards

TEST_F(AccSupTest, PhaseThreeCardGetsTheTerminalProfile) {
  // The first edit raises the phase from 2 to 3; the second adds an 8-byte file 6FD2 below 7F66 by
  // extending that directory's line.
  Running({{"data 02", "data 03"}, {"df 7F66\n", "df 7F66\nef 7F66/6FD2 transparent 8 read=ALW update=ALW\n"}});
  ASSERT_EQ(card->Profile().terminalProfiles.size(), 1u);
  EXPECT_EQ(card->Profile().terminalProfiles[0],
            std::vector<u8>(s_stk_Profile.a_Profile, s_stk_Profile.a_Profile + 16));
  // The edit gives this file no data, so the three 1 bytes were written during the start-up.
  EXPECT_EQ(File(0x6FD2).data, (std::vector<u8>{1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(v_upv_SimPhase, 3);
}

TEST_F(AccSupTest, CardWithoutPhaseIsPhaseZero) {
  // The edit removes the phase file altogether, so there is nothing to read. Phase 0 then also
  // means that no terminal profile is sent.
  Running({{"ef 7F20/6FAE transparent 1 read=ALW update=ADM\ndata 02\n", ""}});
  EXPECT_EQ(v_upv_SimPhase, 0);
  EXPECT_TRUE(card->Profile().terminalProfiles.empty());
}

TEST_F(AccSupTest, InvalidatedImsiAndLociAreRehabilitatedUnderFixedDialling) {
  // The first two edits invalidate IMSI and LOCI but let CHV1 rehabilitate them. The third
  // invalidates 6F3A, and the last turns CF into FF, setting bits 4 and 5 of that byte. The second
  // half leaves out the last two and so has no fixed dialling.
  const std::vector<std::pair<std::string, std::string>> edits = {
      {"ef 7F20/6F07 transparent 9 read=CHV1 update=ADM",
       "ef 7F20/6F07 transparent 9 read=CHV1 update=ADM rehabilitate=CHV1 invalidated"},
      {"ef 7F20/6F7E transparent 11 read=CHV1 update=CHV1",
       "ef 7F20/6F7E transparent 11 read=CHV1 update=CHV1 rehabilitate=CHV1 invalidated"},
      {"ef 7F10/6F3A linear 10x30 read=CHV1 update=CHV1", "ef 7F10/6F3A linear 10x30 read=CHV1 update=CHV1 invalidated"},
      {"data CF 30 C3 03 03", "data FF 30 C3 03 03"}};
  s_stk_Profile.a_Profile[1] = 0;  // no call control by SIM
  Running(edits);
  // ACC still records that IMSI was found invalidated, while bit 0 of the file's status on the
  // card, checked next, is 1 again.
  EXPECT_EQ(a_upv_StatusOfFile[UPV_EF_IMSI].v_Invalidation, UPV_STATUS_YES);
  EXPECT_EQ(File(0x6F07).status & 1, 1);
  EXPECT_EQ(File(0x6F7E).status & 1, 1);
  // Without fixed dialling the start stops.
  fixture_PowerOn();
  SetUp();
  s_stk_Profile.a_Profile[1] = 0;
  // Start is called directly because Running would insist on idle, and this card must end in
  // Blocked.
  UseCard(saptest::Profile({edits[0], edits[1]}));
  Start();
  EXPECT_EQ(AccState(), ar_acc_Blocked);
  // Cause 0x80 has bit 7 set, like the blocking cause of a failed mandatory file.
  EXPECT_EQ(To(PROCESS_MMI, APPI_ACC_ERROR_IND)->body(5), 0x80);
}

}  // namespace
