// SIM access: the toolkit's commands, fetching proactive commands,
// presence detection and polling on their one timer.
#include <gtest/gtest.h>

#include "saptest.h"

namespace {

using saptest::Command;
using saptest::Msg;

enum : u8 { IMSI = 50 };

class SapStkTest : public saptest::SapTest {
 protected:
  u32 PresenceLeft() const { return TimerLeft(SAP_TIMER_PRESENCE); }
  // A timer of n ticks runs out.
  void After(u32 n) { Ticks(n + 1); }
  void Presence(u8 on) { Send(MOBI_SAP_SIM_PRESENCE_DETECTION_REQ, {on}, PROCESS_ENV); }
  void Polling(u32 ticks) {
    // The tick count goes out low byte first in four bytes, of which the lower two are filled: 700
    // is 0x02BC and becomes BC 02 00 00.
    Send(MOBI_SAP_PROACTIVE_POLLING_REQ, {static_cast<u8>(ticks), static_cast<u8>(ticks >> 8), 0, 0}, PROCESS_STK);
  }
  // A length byte of 16, then F0 to FF. Every byte differs, so a shortened profile shows which
  // bytes were kept.
  static std::vector<u8> Profile16() {
    std::vector<u8> v = {16};
    for (u8 i = 0; i < 16; ++i) v.push_back(static_cast<u8>(0xF0 | i));
    return v;
  }
};

TEST_F(SapStkTest, TerminalProfileIsWholeOnlyTheFirstTimeSinceStart) {
  Up();
  Send(MOBI_SAP_TERMINAL_PROFILE_REQ, Profile16(), PROCESS_ACC);
  EXPECT_EQ(LastIns(0x10)->p3, 16);
  EXPECT_EQ(v_sap_TermProfileSent, 1);
  EXPECT_NE(Last(MOBI_SAP_TERMINAL_PROFILE_CNF), nullptr);
  // A restart keeps the flag (protected RAM); the card comes up again.
  FromDriver(TDA_CARD_PRESENCE_PASSIVE_IND);
  ASSERT_TRUE(Detect());
  Send(MOBI_SAP_TERMINAL_PROFILE_REQ, Profile16(), PROCESS_ACC);
  // v_sap_TermProfileSent outlived the card-out, so the same 16-byte request now sends its first 6
  // bytes, F0 to F5, with P3 to match.
  EXPECT_EQ(LastIns(0x10)->p3, 6);
  EXPECT_EQ(LastIns(0x10)->data, (std::vector<u8>{0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5}));
  ASSERT_EQ(card->Profile().terminalProfiles.size(), 2u);
  EXPECT_EQ(card->Profile().terminalProfiles[0].size(), 16u);
}

TEST_F(SapStkTest, EnvelopeAnswers) {
  // The virtual card takes one envelope line per ENVELOPE, in this order: the first three serve
  // the cases below, and 9301 is left for the request after the loop.
  Up({{"classes B C", "classes B C\nenvelope 9F02 0102\nenvelope 9E03 AABBCC\nenvelope 9000\nenvelope 9301"}});
  const std::vector<u8> env = {4, 0xD3, 0x02, 0x82, 0x81};
  struct Case {
    u8 more, session;
    std::vector<u8> data;
  } const cases[] = {
      {0, 0x90, {1, 2}},
      {0x9E, 0x90, {0xAA, 0xBB, 0xCC}},
      {0, 0x90, {}},
  };
  for (const Case& c : cases) {
    Send(MOBI_SAP_ENVELOPE_REQ, env, PROCESS_STK);
    const Msg* m = Last(MOBI_SAP_ENVELOPE_CNF);
    ASSERT_NE(m, nullptr);
    // The confirm has a fixed size of 4 + 256 bytes however much the card returned. Byte 0 is 0x9E
    // for the 9E answer and otherwise 0, byte 1 the session status, bytes 2 and 3 the length, and
    // the data follows from byte 4.
    EXPECT_EQ(m->size(), 260u);
    EXPECT_EQ(m->body(0), c.more);
    EXPECT_EQ(m->body(1), c.session);
    ASSERT_EQ(m->body16(2), c.data.size());
    for (size_t i = 0; i < c.data.size(); ++i) EXPECT_EQ(m->body(4 + i), c.data[i]);
    Clear();
  }
  EXPECT_EQ(card->Profile().envelopes.back(), (std::vector<u8>{0xD3, 0x02, 0x82, 0x81}));
  Send(MOBI_SAP_ENVELOPE_REQ, env, PROCESS_STK);  // busy
  // A request's confirm is its operation + 1 and its error operation + 2. In the error, byte 1 is
  // the cause and byte 2 is SW1.
  const Msg* e = Last(MOBI_SAP_ENVELOPE_REQ + 2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->body(1), 0x47);
  EXPECT_EQ(e->body(2), 0x93);
}

TEST_F(SapStkTest, GetResponseOfAnEnvelopeTakesSw2ZeroAs256) {
  Up();
  std::vector<u8> long_data(256, 0x42);
  long_data.push_back(0x90);
  long_data.push_back(0x00);
  // Entries of forced answer the coming commands in order, in place of the card. The ENVELOPE gets
  // 9F 00, the GET RESPONSE 256 bytes and 90 00. An 8-bit length would show 0 here, so the confirm
  // has to carry 256 in its 16-bit field.
  forced = {{0x9F, 0x00}, long_data};
  Send(MOBI_SAP_ENVELOPE_REQ, {1, 0xD3}, PROCESS_STK);
  EXPECT_EQ(LastIns(0xC0)->p3, 0);
  ASSERT_NE(Last(MOBI_SAP_ENVELOPE_CNF), nullptr);
  EXPECT_EQ(Last(MOBI_SAP_ENVELOPE_CNF)->body16(2), 256);
}

TEST_F(SapStkTest, Sw92OnAnEnvelopeOrTerminalResponseIsCompletedByStatus) {
  Up();
  for (const t_OperationType op : {MOBI_SAP_ENVELOPE_REQ, MOBI_SAP_TERMINAL_RESPONSE_REQ}) {
    SCOPED_TRACE(op);
    Clear();
    // One forced answer: the command itself gets 92 01, and the STATUS that follows is answered by
    // the virtual card.
    forced = {{0x92, 0x01}};
    Send(op, {3, 0x81, 0x03, 0x01}, PROCESS_STK);
    EXPECT_EQ(commands.back().ins, 0xF2);
    EXPECT_EQ(commands.back().p3, v_sap_LengthStatus);
    const Msg* m = Last(static_cast<t_OperationType>(op + 1));
    ASSERT_NE(m, nullptr);
    // The session status is byte 1 of the envelope's confirm but byte 0 of the terminal
    // response's.
    EXPECT_EQ(m->body(op == MOBI_SAP_ENVELOPE_REQ ? 1 : 0), 0x90);
    while (State() != s_sap_Ready) Ticks(1);
  }
}

TEST_F(SapStkTest, Sw91AfterAnyCommandFetchesWhenIdle) {
  Up();
  // Done once beforehand so that the second read needs no SELECT. Otherwise the first forced
  // answer would go to the SELECT instead of the READ BINARY.
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});  // EF IMSI current
  std::vector<u8> cmd(256, 0xD0);
  cmd.push_back(0x90);
  cmd.push_back(0x00);
  // The nine IMSI bytes end in 91 00: the read succeeded and a proactive command of 256 bytes is
  // waiting, as SW2 0 means 256. FETCH therefore goes out with P3 0 and receives cmd.
  forced = {{8, 9, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98, 0x91, 0x00}, cmd};
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  ASSERT_NE(Last(MOBI_SAP_BINARY_READ_CNF), nullptr);
  const Command* f = LastIns(0x12);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->p3, 0);
  const Msg* ind = Last(MOBI_SAP_SIM_TOOLKIT_IND);
  ASSERT_NE(ind, nullptr);
  EXPECT_EQ(ind->to, rtk_MakeIdentity(0, PROCESS_STK));
  EXPECT_EQ(ind->body16(0), 256);
  EXPECT_EQ(ind->body(2), 0xD0);
  // The length takes bytes 0 and 1, so the last of 256 command bytes is at 2 + 255 = 257.
  EXPECT_EQ(ind->body(257), 0xD0);
  EXPECT_EQ(v_sap_ToolkitSW1, 0x90);
}

TEST_F(SapStkTest, ProactiveCommandsAreFetchedAndAnswered) {
  Up();
  // A DISPLAY TEXT command: tag D0, length 9 and nine bytes of content, 11 in all. The last one,
  // 0x02, is therefore at body byte 2 + 10 = 12 of the indication.
  card->QueueProactive({0xD0, 0x09, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02});
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  const Msg* ind = Last(MOBI_SAP_SIM_TOOLKIT_IND);
  ASSERT_NE(ind, nullptr);
  EXPECT_EQ(ind->body16(0), 11);
  EXPECT_EQ(ind->body(2), 0xD0);
  EXPECT_EQ(ind->body(12), 0x02);
  EXPECT_TRUE(card->Profile().proactive.empty());
  Send(MOBI_SAP_TERMINAL_RESPONSE_REQ, {4, 0x81, 0x03, 0x01, 0x21}, PROCESS_STK);
  const Msg* c = Last(MOBI_SAP_TERMINAL_RESPONSE_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->body(0), 0x90);
  ASSERT_EQ(card->Profile().terminalResponses.size(), 1u);
}

TEST_F(SapStkTest, FetchErrorGoesToTheToolkitProcess) {
  Up();
  // 91 10 answers the VERIFY and 6F 00 the FETCH it causes. The session request in between uses up
  // neither. The VERIFY came from another process, yet the failed FETCH is reported to
  // PROCESS_STK.
  forced = {{0x91, 0x10}, {0x6F, 0x00}};
  Send(MOBI_SAP_SIM_SESSION_REQ);  // no card command
  Send(MOBI_SAP_PIN_VERIFY_REQ, {1, '1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF});
  const Msg* e = Last(MOBI_SAP_ERROR_IND);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->to, rtk_MakeIdentity(0, PROCESS_STK));
  EXPECT_EQ(e->body(2), 0x6F);
}

TEST_F(SapStkTest, SmartCardAvailabilityIsToldAfterTheNextSuccess) {
  Up();
  Send(MOBI_SAP_SMART_CARD_AVAILABLE_INFO_REQ, {1}, PROCESS_STK);
  EXPECT_NE(Last(MOBI_SAP_SMART_CARD_AVAILABLE_INFO_CNF), nullptr);
  // The request is confirmed at once, but the indication waits for a card command that succeeds.
  // It is sent once: the second read below leaves the count at 1.
  EXPECT_EQ(Last(MOBI_SAP_SMART_CARD_AVAILABLE_INFO_IND), nullptr);
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  const Msg* ind = Last(MOBI_SAP_SMART_CARD_AVAILABLE_INFO_IND);
  ASSERT_NE(ind, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(ind->to), PROCESS_STK);
  Send(MOBI_SAP_BINARY_READ_REQ, {IMSI});
  EXPECT_EQ(Count(MOBI_SAP_SMART_CARD_AVAILABLE_INFO_IND), 1u);
}

// ---- Presence detection and polling ----------------------------------------------------

TEST_F(SapStkTest, PresenceAndPollingShareOneTimer) {
  Up();
  Presence(1);
  EXPECT_EQ(PresenceLeft(), u32{SAP_TICKS_PRESENCE});
  Polling(500);
  EXPECT_EQ(PresenceLeft(), u32{SAP_TICKS_PRESENCE});  // polling rides on presence
  Polling(700);
  EXPECT_EQ(PresenceLeft(), u32{SAP_TICKS_PRESENCE});  // not re-armed with presence on
  Presence(0);
  // The 700 asked for while presence detection held the timer was remembered. With presence off,
  // polling takes the timer over with that last value, not with the earlier 500.
  EXPECT_EQ(PresenceLeft(), 700u);
  Polling(300);
  EXPECT_EQ(PresenceLeft(), 300u);  // re-armed without presence
  Polling(0);
  EXPECT_EQ(PresenceLeft(), 0u);
  EXPECT_FALSE(sap_Flag(SAP_POLLING_STK));
}

TEST_F(SapStkTest, QuietCardIsCheckedWithStatus) {
  Up();
  Presence(1);
  After(SAP_TICKS_SLEEP);  // asleep
  Clear();
  // After(n) runs n + 1 ticks. The sleep took SAP_TICKS_SLEEP + 1, and this adds
  // SAP_TICKS_PRESENCE - SAP_TICKS_SLEEP, which together make the SAP_TICKS_PRESENCE + 1 the
  // presence timer needs to run out. Clear comes in between, so the STATUS found is the check's
  // own.
  After(SAP_TICKS_PRESENCE - SAP_TICKS_SLEEP - 1);
  const Command* s = LastIns(0xF2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->p3, v_sap_LengthStatus);
  EXPECT_NE(State(), s_sap_CardOff);
  // A check that finds the card in place is not told to any process.
  EXPECT_TRUE(got.empty());
  After(SAP_TICKS_SLEEP);
  EXPECT_EQ(PresenceLeft(), u32{SAP_TICKS_PRESENCE});  // re-armed once asleep
}

TEST_F(SapStkTest, PresenceStatusNamingTheMfIsAnotherCard) {
  // With forgets-selection the card's STATUS names the MF, while SAP still holds index 3, DF GSM,
  // as current. That mismatch is taken as a changed card, and the file id 0x3F00 becomes the
  // disconnect cause.
  Up({{"classes B C", "classes B C\nforgets-selection"}});
  ASSERT_EQ(v_sap_DirectoryIndexId, 3);
  Presence(1);
  After(SAP_TICKS_PRESENCE);
  EXPECT_EQ(State(), s_sap_CardOff);
  EXPECT_NE(Last(MOBI_SAP_SIM_CARD_OUT_IND), nullptr);
  EXPECT_EQ(v_sap_DisconnectCause, 0x3F00);
  EXPECT_FALSE(sap_Flag(SAP_COMMUNICATION_SET));
  EXPECT_EQ(driver.back().op, TDA_DISCONNECT_CARD_REQ);
}

TEST_F(SapStkTest, PresenceCheckAfterAPinCommandKeepsTheCard) {
  Up();
  // A PIN command makes SAP forget its selection, so the STATUS of the presence check must not be
  // taken for a mismatch. One STATUS is sent and the card stays up.
  Send(MOBI_SAP_PIN_VERIFY_REQ, {1, '1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF});
  Presence(1);
  After(SAP_TICKS_PRESENCE);
  After(SAP_TICKS_SLEEP);
  EXPECT_EQ(CountIns(0xF2), 1u);
  EXPECT_NE(State(), s_sap_CardOff);
  EXPECT_EQ(Last(MOBI_SAP_SIM_CARD_OUT_IND), nullptr);
}

}  // namespace
