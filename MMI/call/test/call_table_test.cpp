// The call table: lookups, speech-only counts, the call-present condition,
// the multiparty cursor, bearer classification and string checks.
#include "caltest.h"

using namespace caltest;

namespace {

class CallTable : public CallTest {};

// The lookup returns 0 both for no match and for a match in entry 0, so a caller cannot tell them
// apart by the result. That is why the other tests here put their calls in entry 1 and above.
TEST_F(CallTable, LookupsFindTheFirstEntryAndGiveZeroWhenNothingMatches) {
  EXPECT_EQ(cal4_2GetCallId(CALL_ACTIVE_STATE), 0);
  Put(0, CALL_ACTIVE_STATE);
  EXPECT_EQ(cal4_2GetCallId(CALL_ACTIVE_STATE), 0) << "only entry 0 has it";
  Put(6, CALL_ACTIVE_STATE);
  Put(3, CALL_ACTIVE_STATE);
  EXPECT_EQ(cal4_2GetCallId(CALL_ACTIVE_STATE), 0);
  ga_CallTrack[0] = {};
  // The order in the table decides, not the order of arrival: 6 was put in first, but 3 is found.
  EXPECT_EQ(cal4_2GetCallId(CALL_ACTIVE_STATE), 3);
  EXPECT_FALSE(cal4_3IsCallInState(CALL_MPTYONHOLD_STATE));
}

// The state lookup looks at the state alone, while the counts and the condition code also ask for
// speech. A data call therefore exists for the first and is absent for the others.
TEST_F(CallTable, ADataCallCountsOnlyForTheStateLookup) {
  Put(2, CALL_ACTIVE_STATE, CALL_INFO_DATA);
  EXPECT_TRUE(cal4_3IsCallInState(CALL_ACTIVE_STATE));
  EXPECT_FALSE(cal4_4AreAnyCallsPresent());
  EXPECT_FALSE(cal4_28IsSpeechCallInState(CALL_ACTIVE_STATE));
  EXPECT_EQ(cal4_29NbCallsPresent(), 0);
  EXPECT_EQ(cal4_12SetCallPresentCondition(), 15);
  Put(4, CALL_ONHOLD_STATE);
  EXPECT_TRUE(cal4_4AreAnyCallsPresent());
  // Code 1 stands for a held call alone. If the active data call counted, the code would be 2.
  EXPECT_EQ(cal4_12SetCallPresentCondition(), 1) << "the data call is not the active call";
}

// A released call marks the missed-call log (condition 36, taken once)
// only when it rang or waited; a later release of a call in another state
// takes the mark back, so an unlogged ringing call (a data call's release
// logs nothing) does not log the next call as missed.
TEST_F(CallTable, OnlyARingingOrWaitingCallsReleaseMarksAMissedCall) {
  const struct {
    u8 state;
    bool missed;
  } cases[] = {{CALL_MT_ALERT_STATE, true}, {CALL_WAITING_STATE, true}, {CALL_ACTIVE_STATE, false},
               {CALL_MT_SETUP_STATE, false}, {CALL_ONHOLD_STATE, false}};
  for (const auto& c : cases) {
    Put(1, c.state, CALL_INFO_SPEECH, "0301");
    cal_MissedCall(ga_CallTrack[1]);
    // Reading the condition also takes the mark away, so the second read has to be false and the
    // next row starts unmarked.
    EXPECT_EQ(If(36), c.missed) << int{c.state};
    EXPECT_FALSE(If(36)) << "taken once";
  }
  Put(2, CALL_MT_ALERT_STATE, CALL_INFO_DATA, "0302");
  cal_MissedCall(ga_CallTrack[2]);
  Put(3, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0303");
  // This release must undo the mark of the data call before it and empty the stored number as
  // well.
  cal_MissedCall(ga_CallTrack[3]);
  EXPECT_FALSE(If(36)) << "the active call's release marked as missed";
  EXPECT_STREQ(ga_MissedCallNumber, "");
}

// Clearing is not a plain zeroing: the audio status becomes 2, and the line and the real DTMF
// digits stay.
TEST_F(CallTable, ClearingAnEntryLeavesNoAudioAndKeepsTheLine) {
  t_CallTrackElement& c = ga_CallTrack[5];
  Put(5, CALL_ACTIVE_STATE, CALL_INFO_SPEECH, "0123");
  c.v_LineId = 2;
  c.v_AudioPathStatus = 4;
  c.v_ClirSelect = 0xA1;
  c.s_BCStore.v_Bc.v_Length = 3;
  cal_Copy(c.a_DTMFBuffer_RealValue, sizeof c.a_DTMFBuffer_RealValue, "12");
  cal4_0InitCallInfo(5);
  EXPECT_EQ(c.v_State, CALL_IDLE_STATE);
  EXPECT_EQ(c.v_AudioPathStatus, 2);
  EXPECT_EQ(c.v_LineId, 2);
  EXPECT_STREQ(c.a_DTMFBuffer_RealValue, "12");
  EXPECT_EQ(c.a_PhoneNumber[0], 0);
  EXPECT_EQ(c.v_ClirSelect, 0);
  EXPECT_EQ(c.s_BCStore.v_Bc.v_Length, 0);
  EXPECT_EQ(c.v_CallInfo, CALL_INFO_NONE);

  // Entry 7 is the last one. A copy of it shows that the ids 8 and 255 are ignored and not, for
  // example, cut down to 7.
  const t_CallTrackElement before = ga_CallTrack[7];
  cal4_0InitCallInfo(8);
  cal4_0InitCallInfo(255);
  cal4_5SetCallEntryState(8, CALL_ACTIVE_STATE);
  EXPECT_EQ(std::memcmp(&before, &ga_CallTrack[7], sizeof before), 0);
}

TEST_F(CallTable, TheConditionCodeFollowsTheCallsPresent) {
  // One bit for each kind of call, so a row can name any mix: A | H is an active and a held call
  // and expects code 2.
  enum : u8 { A = 1, H = 2, W = 4, MA = 8, MH = 16 };
  const struct {
    u8 calls;
    u8 code;
  } cases[] = {
      {0, 15},      {A, 0},           {H, 1},           {A | H, 2},  {A | W, 3},         {H | W, 4},
      {A | H | W, 5}, {MA, 6},        {MH, 7},          {MA | H, 8}, {A | MH, 9},        {MA | W, 10},
      {MH | W, 11}, {MA | H | W, 12}, {A | MH | W, 13}, {MH | H, 7},  {MH | H | W, 11},   {A | MA, 0},
      {W, 15},
  };
  for (const auto& c : cases) {
    cal0_0init();
    // Starts at 1 because entry 0 reads as not found in the lookups.
    u8 id = 1;
    if (c.calls & A) Put(id++, CALL_ACTIVE_STATE);
    if (c.calls & H) Put(id++, CALL_ONHOLD_STATE);
    if (c.calls & W) Put(id++, CALL_WAITING_STATE);
    // A multiparty needs two members, and the comma keeps both Puts under the one condition.
    if (c.calls & MA) Put(id++, CALL_MPTYACTIVE_STATE), Put(id++, CALL_MPTYACTIVE_STATE);
    if (c.calls & MH) Put(id++, CALL_MPTYONHOLD_STATE), Put(id++, CALL_MPTYONHOLD_STATE);
    // Some mixes share a code: a held call beside a held multiparty still gives 7, an active call
    // beside an active multiparty gives 0, and a waiting call alone gives 15 like an empty table.
    EXPECT_EQ(cal4_12SetCallPresentCondition(), c.code) << "calls " << int(c.calls);
  }
}

TEST_F(CallTable, TheMultipartyCursorWrapsAndStopsAfterEightMoves) {
  // With no member to stop at, the cursor passes all eight entries and ends where it began, at 3.
  // The limit of eight moves is what ends the search.
  gv_IndexMpty = 3;
  EXPECT_EQ(cal5_2NextCallInMpty(), 3) << "no member: eight moves bring it back";
  EXPECT_EQ(cal5_3PrevCallInMpty(), 3);
  EXPECT_EQ(cal5_1SetFirstCallInMpty(), 0);

  Put(2, CALL_MPTYACTIVE_STATE);
  Put(6, CALL_MPTYONHOLD_STATE);
  EXPECT_EQ(cal5_1SetFirstCallInMpty(), 2);
  EXPECT_EQ(cal5_2NextCallInMpty(), 6);
  // From 6 the cursor passes 7, 0 and 1 before it stops at 2. Backwards it goes from 2 over 1, 0
  // and 7 to 6.
  EXPECT_EQ(cal5_2NextCallInMpty(), 2) << "7 wraps to 0";
  EXPECT_EQ(cal5_3PrevCallInMpty(), 6) << "0 wraps to 7";
  EXPECT_EQ(cal5_4NumCallsInMpty(), 2);
  // Lists the members in table order. Entry 0 is no member here, so the 0 after them marks the end
  // of the list.
  cal5_7GetMptyInfo();
  EXPECT_EQ(ga_tempIndexMpty[0], 2);
  EXPECT_EQ(ga_tempIndexMpty[1], 6);
  EXPECT_EQ(ga_tempIndexMpty[2], 0);
}

// The result comes in two steps: the parse code tells whether the bearers are plain speech, and
// when it is 3 the low bits of the first bearer choose the kind. 0xA3 ends in 3 and is fax; 0xA1
// and 0xA2 are data.
TEST_F(CallTable, BearersClassifyBySpeechCapabilityAndTransferCapability) {
  const struct {
    Bytes first, second;
    u8 parse, info;
  } cases[] = {
      {{}, {}, 0, CALL_INFO_SPEECH},
      {{0xA0}, {}, 1, CALL_INFO_SPEECH},
      {{0xA6}, {}, 1, CALL_INFO_SPEECH},          // transfer capability 6: line 2 speech
      {{0xA6}, {0xA0}, 1, CALL_INFO_SPEECH},
      {{0xA1, 0x88}, {}, 3, CALL_INFO_DATA},      // unrestricted digital
      {{0xA2}, {}, 3, CALL_INFO_DATA},            // 3.1 kHz audio
      {{0xA3}, {}, 3, CALL_INFO_FAX},
      {{0xA0}, {0xA3}, 3, CALL_INFO_NONE},        // low bits of the first decide
      {{0xB0}, {}, 3, CALL_INFO_NONE},            // packet mode, speech capability
      {{}, {0xA0}, 3, CALL_INFO_NONE},
  };
  for (const auto& c : cases) {
    // Zeroed for each row, so an empty column stands for a bearer of length 0, one that is absent.
    t_upv_BcList l{};
    l.s_BcList1.v_Length = static_cast<u8>(c.first.size());
    std::copy(c.first.begin(), c.first.end(), l.s_BcList1.a_Contents);
    l.s_BcList2.v_Length = static_cast<u8>(c.second.size());
    std::copy(c.second.begin(), c.second.end(), l.s_BcList2.a_Contents);
    const u8 parse = cal4_17SetBCList(&l);
    EXPECT_EQ(parse, c.parse) << std::hex << (c.first.empty() ? 0 : c.first[0]);
    EXPECT_EQ(cal4_CallInfoOf(parse, &l), c.info) << std::hex << (c.first.empty() ? 0 : c.first[0]);
  }
}

TEST_F(CallTable, InCallStringsAndNumbersParseAsTheCommandsGiveThem) {
  // A second digit is taken just after 1 or 2 and has to be a call from 1 to 7: "17" gives 4,
  // while "18" and "10" give 0. A third character makes the string a number to dial, not a
  // command.
  const struct {
    const char* s;
    u8 v;
  } parse[] = {{"", 1},  {"0", 2},  {"1", 3},  {"11", 4}, {"17", 4}, {"18", 0}, {"10", 0}, {"2", 5},
               {"23", 6}, {"3", 7}, {"4", 8},  {"5", 0},  {"1x", 0}, {"111", 0}, {"#", 0},
               {"1003", 0}, {"2005", 0}, {"107", 0}};  // numbers, not a call's digit
  for (const auto& p : parse) EXPECT_EQ(cal4_13ParseInCallSS(p.s), p.v) << '"' << p.s << '"';

  // A plus sign is accepted at the front alone and needs a digit after it.
  EXPECT_TRUE(cal4_31CheckValidPhoneNumber("0123"));
  EXPECT_TRUE(cal4_31CheckValidPhoneNumber("+44"));
  EXPECT_FALSE(cal4_31CheckValidPhoneNumber("+"));
  EXPECT_FALSE(cal4_31CheckValidPhoneNumber(""));
  EXPECT_FALSE(cal4_31CheckValidPhoneNumber("01a3"));
  EXPECT_FALSE(cal4_31CheckValidPhoneNumber("0+1"));

  Put(4, CALL_ONHOLD_STATE);
  EXPECT_TRUE(cal4_6IsCallXFound("14", CALL_ONHOLD_STATE));
  // A match also selects the call: the second digit of "14" becomes the operated call. The misses
  // below must leave it at 0.
  EXPECT_EQ(gv_OperCallId, 4);
  gv_OperCallId = 0;
  EXPECT_FALSE(cal4_6IsCallXFound("24", CALL_ACTIVE_STATE));
  EXPECT_FALSE(cal4_6IsCallXFound("18", CALL_IDLE_STATE)) << "8 is no call";
  EXPECT_EQ(gv_OperCallId, 0);
}

TEST_F(CallTable, DtmfDigitsReadTheirCodesAndMaskedOnesTheRealDigit) {
  // The digits are read from the operated call, so it has to be chosen first.
  gv_OperCallId = 2;
  cal_Copy(ga_CallTrack[2].a_DTMFBuffer, CALL_DTMF_SIZE, "10*#P-");
  cal_Copy(ga_CallTrack[2].a_DTMFBuffer_RealValue, CALL_DTMF_SIZE, "000007");
  // Codes by position: "0" gives 10, "*" 11, "#" 12, "P" 13. The "-" at position 5 is the masked
  // digit and is read from the second buffer, which has 7 there. Position 6 is the end of the text
  // and gives 14, as does the far index 200.
  const u8 codes[] = {1, 10, 11, 12, 13, 7, 14};
  for (u8 i = 0; i < sizeof codes; ++i) EXPECT_EQ(cal4_25GetDtmfString(i), codes[i]) << int(i);
  EXPECT_EQ(cal4_25GetDtmfString(200), 14);
}

}  // namespace
