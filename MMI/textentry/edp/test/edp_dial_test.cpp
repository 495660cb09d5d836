// Dial-string analysis and external activation: what the phone editors
// recognise after each key, and the supervisor requests built for the MMI.
#include <cstring>

#include "edptest.h"
#include "phonebook.h"
#include "sec.h"
#include "spvdiri.h"
#include "spvseci.h"
#include "spvssi.h"
#include "tatman.h"

// Drives the editor process with whole dial strings and external actions, then reads back the
// messages it sent, which the test harness records in g_ToMmi whether they go to the MMI or to a
// supervisor. Typed cases go through Type, which drops the traffic of all keys but the last, so
// Reported and Count judge that key alone. Activation cases open an editor with a text, call
// Action and check the request with ToSupervisor. The gv_ globals, the SIM card type and the
// access level are shared with the process, so SetUp and the loops preset them, and each loop
// round that opens an editor closes it with End.
extern u8 v_acc_SimCardType;

namespace edptest {
namespace {

class DialTest : public EdpTest {
 protected:
  // 0xEE is a marker that differs from each expected result, so a written 0 can be told from a
  // byte nobody touched. The sizes 250 and 10 are the record limits that the phonebook cases probe
  // from both sides.
  void SetUp() override {
    EdpTest::SetUp();
    gv_GsmStringError = 0xEE;
    gv_PinMismatch = 0xEE;
    gv_Pin1Status = 0;
    gv_AdnRealSize = 250;
    gv_FdnRealSize = 10;
    gv_FdnEnable = 0;
    v_acc_SimCardType = ACC_SIM_NORMAL;
  }
  // Types all but the last key, then the last one alone: what it sent.
  static void Type(const std::string& vp_Keys, u8 vp_Type = EDP_DIAL_PREP_EDIT) {
    // The string must hold at least one key: with an empty one, size() - 1 wraps and the second
    // substr throws. The limit of 40 leaves room for the longest row, 30 characters.
    Init({.type = vp_Type, .max = 40});
    Digits(vp_Keys.substr(0, vp_Keys.size() - 1));
    Clear();
    Digits(vp_Keys.substr(vp_Keys.size() - 1));
  }
  // Finds the first match, so comparing two indexes compares the order of sending.
  static int Index(t_OperationType vp_Op) {
    for (size_t i = 0; i < g_ToMmi.size(); ++i)
      if (g_ToMmi[i].op == vp_Op) return static_cast<int>(i);
    return -1;
  }
  // The action reported by APPI_EDP_ACTIVATION_INT_IND, -1 for none; checks
  // that the key was echoed once, before the indication.
  static int Reported() {
    // The count is needed besides the order check below: a missing echo has index -1, which is
    // less than any position and would pass there.
    EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 1u);
    const int i = Index(APPI_EDP_ACTIVATION_INT_IND);
    if (i < 0) return -1;
    EXPECT_LT(Index(APPI_EDP_EDITOR_ECHO_IND), i);
    // Byte 12 is the first body byte, behind eight bytes of message header and four of APPI
    // header.
    return g_ToMmi[i].at(12);
  }
  static void End() { Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL}); }
  // A request to a supervisor: from EDP, not broadcast, of the given size.
  static const Msg* ToSupervisor(t_OperationType vp_Op, u8 vp_To, size_t vp_Size) {
    const Msg* m = Last(vp_Op);
    // A missing message is left to the caller, which stops with ASSERT_NE before it reads a field.
    // The checks below only record a mismatch and still return the message.
    if (m == nullptr) return nullptr;
    EXPECT_EQ(m->to, vp_To);
    EXPECT_EQ(m->from, PROCESS_EDP);
    EXPECT_EQ(m->at(8), 0) << "v_Broadcasting";
    EXPECT_EQ(m->bytes.size(), vp_Size);
    return m;
  }
  static void Action(u8 vp_Action) { Request(APPI_EDP_ACTIVATION_EXT_IND, {vp_Action, 0, 0, 0}); }
};

// ---------------------------------------------------------------- PIN procedures

TEST_F(DialTest, PinProceduresTypedOnTheDialScreen) {
  struct Case {
    const char* keys;
    u8 pin1_status;
    // Recognition and sending are separate results: the row with PIN1 state 3 reports its action
    // but expects no request.
    int action;  // -1: not recognised
    t_OperationType request;  // 0: none
    // The unblocking rows use the PIN's number plus 16: "**05" gives 17 and "**052" gives 18.
    u8 pin_id;
    const char *old_code, *new1, *new2;
    // In the rows, 1 goes with a three-digit PIN, 2 with a seven-digit PUK (even though its new
    // codes are short too), 3 with new codes that differ, and 4 with a field of nine digits. With
    // 1 to 3 the request still goes out; with 4 the string is not recognised at all.
    u8 error;  // gv_GsmStringError, 0xEE untouched
  } const cases[] = {
      {"**04*1234*4321*4321#", 0, EDP_CHANGE_PIN_1, APPI_SEC_PIN_CHANGE_REQ, 1, "1234", "4321", "4321", 0},
      {"**04*1234*4321*4321", 0, -1, 0, 0, "", "", "", 0xEE},  // only the echo until "#"
      {"**04*123*4321*4321#", 0, EDP_CHANGE_PIN_1, APPI_SEC_PIN_CHANGE_REQ, 1, "123", "4321", "4321", 1},
      {"**042*1234*5678*5679#", 0, EDP_CHANGE_PIN_2, APPI_SEC_PIN_CHANGE_REQ, 2, "1234", "5678", "5679", 3},
      {"**05*12345678*1111*1111#", 0, EDP_UNBLOCK_PUK_1, APPI_SEC_PIN_UNBLOCK_REQ, 17, "12345678", "1111", "1111",
       0},
      {"**05*12345678*1111*1111#", 3, EDP_UNBLOCK_PUK_1, 0, 0, "", "", "", 0},  // PIN1 state 3: not sent
      {"**052*1234567*111*111#", 0, EDP_UNBLOCK_PUK_2, APPI_SEC_PIN_UNBLOCK_REQ, 18, "1234567", "111", "111", 2},
      {"**052*12345678*111*111#", 0, EDP_UNBLOCK_PUK_2, APPI_SEC_PIN_UNBLOCK_REQ, 18, "12345678", "111", "111", 1},
      {"**04*1234*4321#", 0, -1, 0, 0, "", "", "", 0xEE},           // two fields
      {"**04*1234*4321*4321*1#", 0, -1, 0, 0, "", "", "", 0xEE},    // four fields
      {"**04*1234*4321*4321#1", 0, -1, 0, 0, "", "", "", 0xEE},     // "#" not last
      {"**04*123456789*4321*4321#", 0, -1, 0, 0, "", "", "", 4},    // never cut to 8 digits
      {"**04*1234*123456789*123456789#", 0, -1, 0, 0, "", "", "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Set again for each row, since the previous row may have left its own error or PIN state
    // behind.
    gv_GsmStringError = 0xEE;
    gv_Pin1Status = c.pin1_status;
    Type(c.keys);
    EXPECT_EQ(Reported(), c.action);
    EXPECT_EQ(Echo(), c.keys);
    // Both kinds are added up, so a request of the wrong kind fails here even when the right one
    // was sent too.
    EXPECT_EQ(Count(APPI_SEC_PIN_CHANGE_REQ) + Count(APPI_SEC_PIN_UNBLOCK_REQ), c.request != 0 ? 1u : 0u);
    if (c.request != 0) {
      const Msg* m = ToSupervisor(c.request, PROCESS_SPE, 40);
      ASSERT_NE(m, nullptr);
      // The codes lie in nine-byte fields at 13, 22 and 31, eight digits and a terminator each;
      // the last one ends exactly at the message's 40 bytes.
      EXPECT_EQ(m->at(12), c.pin_id);
      EXPECT_EQ(m->str(13), c.old_code);
      EXPECT_EQ(m->str(22), c.new1);
      EXPECT_EQ(m->str(31), c.new2);
    }
    // Rows that recognise nothing and name no error are not compared; a recognised row must have
    // written its value, 0 included.
    if (c.error != 0xEE || c.action >= 0) {
      EXPECT_EQ(gv_GsmStringError, c.error);
    }
    End();
  }
}

TEST_F(DialTest, PinProcedureChecksAtStartAndInPasswordEditors) {
  // An initial string is checked, nothing is sent.
  Init({.type = EDP_DIAL_PREP_EDIT, .max = 40, .text = "**04*1234*4321*4322#"});
  // The new codes 4321 and 4322 differ, hence the same 3 as for a typed string.
  EXPECT_EQ(gv_GsmStringError, 3);
  EXPECT_EQ(Count(APPI_EDP_ACTIVATION_INT_IND) + Count(APPI_SEC_PIN_CHANGE_REQ), 0u);
  End();

  // A PUK editor's code entry: only the unblocking rows.
  Init({.type = EDP_PASSWORD_EDIT, .max = 8, .pin = 17});
  // The leading star turns the PUK field into a code entry; without it the limit of 8 would not
  // hold the 23 characters typed before the hash.
  Key(EDP_KEY_STAR);
  Digits("*05*12345678*1111*1111");
  // Leaves only the hash's own echo for Reported to count.
  Clear();
  Key(EDP_KEY_HASH);
  EXPECT_EQ(Reported(), EDP_UNBLOCK_PUK_1);
  const Msg* m = ToSupervisor(APPI_SEC_PIN_UNBLOCK_REQ, PROCESS_SPE, 40);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->at(12), 17);
  EXPECT_EQ(m->str(13), "12345678");
  End();
  Init({.type = EDP_PASSWORD_EDIT, .max = 8, .pin = 17});
  Key(EDP_KEY_STAR);
  Digits("*04*1234*4321*4321");
  Clear();
  Key(EDP_KEY_HASH);
  EXPECT_EQ(Reported(), -1);
  EXPECT_EQ(Count(APPI_SEC_PIN_CHANGE_REQ), 0u);

  // The supervisor's answer comes back through EDP's default row.
  Request(APPI_SEC_PIN_VERIFY_ERR, {16, 10, 1}, PROCESS_SPE);
  const Msg* a = Last(APPI_SEC_PIN_VERIFY_ERR);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->to, PROCESS_MMI);
  EXPECT_EQ(a->from, PROCESS_EDP);
  // Byte 13 is the second of the three body bytes sent above: the sender changes to EDP, the
  // content does not.
  EXPECT_EQ(a->at(13), 10);
}

// ---------------------------------------------------------------- direct phonebook access

TEST_F(DialTest, DirectPhonebookAccess) {
  struct Case {
    const char* keys;
    // Selects the limit: with 0 the 250 records of the ordinary phonebook count, so "250#" passes
    // and "251#" does not; with 1 the limit is 10, so "11#" fails. Leading zeros are accepted
    // ("010#"), record 0 is not.
    u8 fdn;
    bool reported;
  } const cases[] = {
      {"5#", 0, true},    {"0#", 0, false},   {"250#", 0, true}, {"251#", 0, false}, {"010#", 0, true},
      {"1234#", 0, false}, {"*5#", 0, false}, {"5", 0, false},   {"11#", 1, false},  {"10#", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    gv_FdnEnable = c.fdn;
    Type(c.keys);
    EXPECT_EQ(Reported(), c.reported ? EDP_DIRECT_PHONEBOOK_ACCESS : -1);
    End();
  }
  // The scratch pad takes codes only.
  gv_FdnEnable = 0;
  Type("5#", EDP_SCRATCH_PAD_EDIT);
  EXPECT_EQ(Reported(), -1);
  End();
  // An opening string is checked too; characters other than digits are no
  // record number ("1/" would read as record 9).
  Init({.type = EDP_DIAL_PREP_EDIT, .max = 40, .text = "7#"});
  EXPECT_EQ(Last(APPI_EDP_ACTIVATION_INT_IND)->at(12), EDP_DIRECT_PHONEBOOK_ACCESS);
  End();
  // The indication for "7#" is still recorded and would be counted below.
  Clear();
  Init({.type = EDP_DIAL_PREP_EDIT, .max = 40, .text = "1/#"});
  EXPECT_EQ(Count(APPI_EDP_ACTIVATION_INT_IND), 0u);
}

// ---------------------------------------------------------------- service and engineering codes

TEST_F(DialTest, ServiceCodesAsSoonAsTheirLastKey) {
  const std::pair<const char*, u8> cases[] = {
      {"*#06#", EDP_DISPLAY_IMEI},          {"*#5926#", EDP_DISPLAY_SW},          {"*#7046#", EDP_DISPLAY_HW},
      {"*#5807#", EDP_DISPLAY_SW_DEV},      {"*#6414*2095#", EDP_INTERNAL_MENU}, {"*#3152*0947#", EDP_GPRS_TOOL},
      {"*#6414*170#", EDP_LCD_CONTRAST},    {"*#6414*0617940#", EDP_SUBLCD_CONTRAST},
      {"*#6414*852#", EDP_ERROR_STACK},     {"*#9072#", EDP_CALL_END_HIST},      {"*#6414*139#", EDP_MMS_DEBUG},
      {"*#40215#", EDP_MMS_PROFILE},
  };
  for (u8 type : {EDP_DIAL_PREP_EDIT, EDP_SCRATCH_PAD_EDIT})
    for (const auto& [keys, action] : cases) {
      SCOPED_TRACE(keys);
      // Drops the indication of the previous code, which the zero check below would otherwise
      // count.
      Clear();
      Init({.type = type, .max = 40});
      const std::string k = keys;
      Digits(k.substr(0, k.size() - 1));
      // The code was typed key by key, so this covers each shorter beginning as well: nothing may
      // fire at "*#6414*170" or before it.
      EXPECT_EQ(Count(APPI_EDP_ACTIVATION_INT_IND), 0u);
      Clear();
      Digits("#");
      EXPECT_EQ(Reported(), action);
      End();
    }
  // The other phone editors only echo.
  Type("*#06#", EDP_PHONE_NUMBER_EDIT);
  EXPECT_EQ(Reported(), -1);
}

TEST_F(DialTest, EngineeringCodesByLengthAndAccessLevel) {
  struct Case {
    const char* keys;
    // The level has to match exactly rather than reach a minimum: "#*03191#" is accepted at 2 but
    // refused at both 1 and 4.
    u8 level, card;
    t_OperationType op;  // 0: only the echo
    // Holds a table row, sent as 16 bits, for an accepted code, or a one-byte cause for a refused
    // one.
    u16 row_or_cause;
    // What stands between the code and the hash: "#*0319" takes exactly one digit, so "#*03191#"
    // yields "1", while no digit or two digits give the wrong-number error.
    const char* param;
  } const cases[] = {
      {"#*03191#", 2, ACC_SIM_NORMAL, APPI_EDP_ACTIVATION_DBG_STR_IND, 43, "1"},
      {"#*031912#", 2, ACC_SIM_NORMAL, APPI_EDP_DBG_STR_ERR, EDP_DBG_INV_NBR_OF_DIGITS, ""},
      {"#*0319#", 2, ACC_SIM_NORMAL, APPI_EDP_DBG_STR_ERR, EDP_DBG_INV_NBR_OF_DIGITS, ""},
      {"#*4100#", 2, ACC_SIM_NORMAL, APPI_EDP_DBG_STR_ERR, EDP_DBG_INV_ACC_LEV, ""},
      {"#*4100#", 4, ACC_SIM_NORMAL, APPI_EDP_ACTIVATION_DBG_STR_IND, 11, ""},
      {"#*03191#", 4, ACC_SIM_NORMAL, APPI_EDP_DBG_STR_ERR, EDP_DBG_INV_ACC_LEV, ""},
      {"#*03191#", 1, ACC_SIM_NORMAL, APPI_EDP_DBG_STR_ERR, EDP_DBG_INV_ACC_LEV, ""},
      {"#*9520#", 2, ACC_SIM_NORMAL, 0, 0, ""},  // row 44: never
      {"*#7*#", 2, ACC_SIM_NORMAL, 0, 0, ""},    // row 177: only without a card
      {"*#7*#", 2, ACC_SIM_NO_CARD, APPI_EDP_ACTIVATION_DBG_STR_IND, 177, ""},
      {"#*0319", 2, ACC_SIM_NORMAL, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Written straight into the process data before typing, because the level is judged when the
    // hash arrives.
    p_edp_Data->v_access_level = c.level;
    v_acc_SimCardType = c.card;
    Type(c.keys);
    EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 1u);
    EXPECT_EQ(Count(APPI_EDP_ACTIVATION_DBG_STR_IND) + Count(APPI_EDP_DBG_STR_ERR), c.op != 0 ? 1u : 0u);
    // Needed for the last comparison: after "#*03191#" the editor must hold "#*03191".
    const std::string keys = c.keys;
    if (c.op == APPI_EDP_ACTIVATION_DBG_STR_IND) {
      const Msg* m = Last(c.op);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->bytes.size(), 46u);
      EXPECT_EQ(m->at16(12), c.row_or_cause);
      EXPECT_EQ(m->str(14), c.param);
      EXPECT_LT(Index(APPI_EDP_EDITOR_ECHO_IND), Index(c.op));
      // The "#" leaves the edited string.
      EXPECT_EQ(std::string(ptr_CurrentEditor != nullptr ? ptr_CurrentEditor->p_EditResult
                                                         : p_edp_Data->s_edp_Editor[0].p_EditResult),
                keys.substr(0, keys.size() - 1));
    } else if (c.op == APPI_EDP_DBG_STR_ERR) {
      ASSERT_NE(Last(c.op), nullptr);
      EXPECT_EQ(Last(c.op)->at(12), c.row_or_cause);
    }
    End();
  }
}

// ---------------------------------------------------------------- external activation

TEST_F(DialTest, PasswordAndBarringActionsWithTheEditorsString) {
  // This editor stays open for all the actions up to End; each of them reads its "1234".
  Init({.type = EDP_PASSWORD_EDIT, .max = 8, .text = "1234"});
  struct PinCase {
    u8 action;
    t_OperationType op;
    u8 pin_id;
  } const pins[] = {
      {EDP_VERIFY_PASSWD, APPI_SEC_PIN_VERIFY_REQ, 3}, {EDP_VERIFY_PIN1, APPI_SEC_PIN_VERIFY_REQ, 1},
      {EDP_VERIFY_PIN2, APPI_SEC_PIN_VERIFY_REQ, 2},   {EDP_ENABLE_PIN1, APPI_SEC_PIN_ENABLE_REQ, 1},
      {EDP_DISABLE_PIN1, APPI_SEC_PIN_DISABLE_REQ, 1},
  };
  for (const PinCase& c : pins) {
    SCOPED_TRACE(c.action);
    Clear();
    Action(c.action);
    // The request must be the only message: these actions get no confirmation of their own.
    ASSERT_EQ(g_ToMmi.size(), 1u);
    const Msg* m = ToSupervisor(c.op, PROCESS_SPE, 24);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->at(12), c.pin_id);
    EXPECT_EQ(m->str(13), "1234");
  }
  Clear();
  Action(EDP_SEND_SS_PASSWORD);
  const Msg* p = ToSupervisor(APPI_SS_GET_PASSWORD_RSP, PROCESS_SPS, 20);
  ASSERT_NE(p, nullptr);
  // The password response has no identifier in front, so its string starts at byte 12, not 13 as
  // in the PIN requests.
  EXPECT_EQ(p->str(12), "1234");

  struct BarCase {
    u8 action;
    t_OperationType op;
    // 255 stands for all basic services, so action 26 with 0x92 and 255 bars all outgoing calls
    // for every service.
    u8 ss_code, basic_service;
  } const bars[] = {
      {26, APPI_SS_ACTIVATION_REQ, 0x92, 255},   {27, APPI_SS_ACTIVATION_REQ, 0x92, 11},
      {33, APPI_SS_ACTIVATION_REQ, 0x93, 20},    {39, APPI_SS_ACTIVATION_REQ, 0x94, 13},
      {45, APPI_SS_DEACTIVATION_REQ, 0x91, 89},  {46, APPI_SS_DEACTIVATION_REQ, 0x93, 255},
      {55, APPI_SS_DEACTIVATION_REQ, 0x94, 89},  {56, APPI_SS_ACTIVATION_REQ, 0x9A, 255},
      {62, APPI_SS_ACTIVATION_REQ, 0x9B, 11},    {66, APPI_SS_DEACTIVATION_REQ, 0x99, 255},
      {75, APPI_SS_DEACTIVATION_REQ, 0x9B, 89},  {76, APPI_SS_DEACTIVATION_REQ, 0x90, 255},
      {77, APPI_SS_DEACTIVATION_REQ, 0x90, 89},
  };
  for (const BarCase& c : bars) {
    SCOPED_TRACE(c.action);
    Clear();
    Action(c.action);
    ASSERT_EQ(g_ToMmi.size(), 1u);
    const Msg* m = ToSupervisor(c.op, PROCESS_SPS, 20);
    ASSERT_NE(m, nullptr);
    // Byte 12 is the same 3 in each row; the barring code, the service and the password follow it.
    EXPECT_EQ(m->at(12), 3);
    EXPECT_EQ(m->at(13), c.ss_code);
    EXPECT_EQ(m->at(14), c.basic_service);
    EXPECT_EQ(m->str(15), "1234");
  }
  // Actions of other parts, and actions that need saved codes, send nothing.
  Clear();
  // The editor with "1234" is still open, so silence here comes from the action itself and not
  // from a missing string.
  for (u8 a : {5, 11, 12, 13, 14, 21, 25, 78, 81, 93, 222, 223, 255}) Action(a);
  EXPECT_TRUE(g_ToMmi.empty());
  End();

  // Codes longer than their fields are not sent.
  Init({.type = EDP_PASSWORD_EDIT, .max = 12, .text = "123456789"});
  // Init leaves a confirmation in the list, which would spoil the check for an empty one.
  Clear();
  // Nine characters fit the editor's limit of 12 but not a PIN field of eight digits.
  Action(EDP_VERIFY_PIN1);
  Action(EDP_SEND_SS_PASSWORD);
  Action(26);
  EXPECT_TRUE(g_ToMmi.empty());
  EXPECT_EQ(gv_GsmStringError, EDP_GSM_STR_TOO_LONG);
}

TEST_F(DialTest, SavedCodesForChangeAndRegistration) {
  // Each step saves the string of the editor current then.
  const auto Step = [](u8 vp_Action, const char* pp_Code) {
    Init({.type = EDP_PASSWORD_EDIT, .max = 12, .text = pp_Code});
    Action(vp_Action);
    End();
  };
  Step(EDP_SAVE_OLD, "1234");
  Step(EDP_SAVE_NEW1, "5678");
  // Only the second new code is answered, so the count starts just before that step.
  Clear();
  Step(EDP_SAVE_NEW2, "5678");
  EXPECT_EQ(Count(APPI_EDP_ACTIVATION_EXT_CNF), 1u);
  EXPECT_EQ(Last(APPI_EDP_ACTIVATION_EXT_CNF)->bytes.size(), 8u);
  EXPECT_EQ(gv_PinMismatch, 0);
  Clear();
  // No editor is open here: all three codes come from the saved block.
  Action(EDP_CHANGE_PIN_2);
  const Msg* m = ToSupervisor(APPI_SEC_PIN_CHANGE_REQ, PROCESS_SPE, 40);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->at(12), 2);
  EXPECT_EQ(m->str(13), "1234");
  EXPECT_EQ(m->str(22), "5678");
  EXPECT_EQ(m->str(31), "5678");
  EXPECT_EQ(p_edp_Data->p_ParserData, nullptr);
  Clear();
  Action(EDP_CHANGE_PIN_2);  // released: nothing left to send
  EXPECT_TRUE(g_ToMmi.empty());

  // Registration of a new barring password; a mismatch is told.
  Step(EDP_SAVE_OLD, "0000");
  Step(EDP_SAVE_OLD, "0001");  // a second start replaces the first block
  Step(EDP_SAVE_NEW1, "1111");
  Step(EDP_SAVE_NEW2, "1112");
  // A mismatch is only flagged. The registration below still goes out with both differing codes.
  EXPECT_EQ(gv_PinMismatch, 1);
  Clear();
  Action(EDP_REGISTER_BARRING_CODE);
  const Msg* r = ToSupervisor(APPI_SS_REGISTER_PASSWORD_REQ, PROCESS_SPS, 32);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->at(12), 3);
  EXPECT_EQ(r->at(13), 0x90);
  // "0001" shows that the second start won. The passwords lie five bytes apart, four characters
  // and a terminator each.
  EXPECT_EQ(r->str(14), "0001");
  EXPECT_EQ(r->str(19), "1111");
  EXPECT_EQ(r->str(24), "1112");
  EXPECT_EQ(p_edp_Data->p_ParserData, nullptr);

  // A code too long for its saved field is not cut: the change is not sent.
  Step(EDP_SAVE_OLD, "1234");
  Step(EDP_SAVE_NEW1, "1234567890");
  Step(EDP_SAVE_NEW2, "1234567890");
  Clear();
  Action(EDP_CHANGE_PIN_1);
  EXPECT_TRUE(g_ToMmi.empty());
  EXPECT_EQ(gv_GsmStringError, EDP_GSM_STR_TOO_LONG);
  // The block is released even though nothing was sent, so a failed change leaves no codes behind.
  EXPECT_EQ(p_edp_Data->p_ParserData, nullptr);

  // Abort releases; the second new code without a start still answers.
  Step(EDP_SAVE_OLD, "1234");
  Action(EDP_ABORT_PIN);
  EXPECT_EQ(p_edp_Data->p_ParserData, nullptr);
  Clear();
  Step(EDP_SAVE_NEW2, "1234");
  EXPECT_EQ(Count(APPI_EDP_ACTIVATION_EXT_CNF), 1u);
  // With no first new code to compare against, the result counts as a mismatch, although the step
  // is still confirmed.
  EXPECT_EQ(gv_PinMismatch, 1);
}

}  // namespace
}  // namespace edptest
