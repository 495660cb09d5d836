// The SIM toolkit process: the terminal profile and start-up step, the
// TERMINAL RESPONSE to proactive commands, the data-object decoder on
// control answers, and every envelope with the card's answers and errors.
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "spc.h"
#include "spn.h"
#include "spvcbi.h"
#include "spvmsgi.h"
#include "spvssi.h"
#include "spvtest.h"
#include "stk0int.h"

namespace {

using Bytes = std::vector<u8>;

// RR's location as the test sets it: PLMN 001/01, LAC 1, cell 6969.
u8 ga_Lai[7] = {0x00, 0xF1, 0x10, 0x00, 0x01, 0x1B, 0x39};

// Sixteen profile bytes in force when a test begins. Tests overwrite single bytes to withdraw a
// capability: with byte 2 at 0xFB instead of 0xFF, for instance, the call envelope goes out
// without its location object. Comments and tests count profile bytes from 1, so byte 2 is
// a_Profile[1].
const u8 ka_Default[16] = {0xDF, 0xFF, 0x9F, 0x3F, 0, 0, 0, 0xD8, 0x02, 0, 0x02, 0, 0, 0x08, 0x09, 0x26};

class StkTest;
// RecordSpm is installed as a plain function and gets no fixture pointer, so it reaches the
// running test's record list through this global. InitProcess sets it again for each test.
StkTest* g_Test;
// Declared ahead because InitProcess installs it, and defined after the class because its body
// needs the complete StkTest.
const t_OperationDescriptor* RecordSpm(t_RtkObject* pp_Object);

// Fixture that drives the toolkit process by messages and reads back what it sent. The helpers
// play the neighbours: SIM access through Proactive, EnvCnf and EnvErr, ACC through Control, and
// the SMS supervisor through RecordSpm. A usual test calls Start, changes profile bytes or flags,
// sends one stimulus and then checks the recorded messages, the state and the Gd reports.
class StkTest : public spvtest::SpvProcessTest {
 protected:
  StkTest() : SpvProcessTest(PROCESS_STK, a_stk_Init) {}
  // Order matters here: the profile, the service rows, the recorder and the task entry are all in
  // place before stk0_0InitProcess runs as the last step.
  void InitProcess() override {
    // The profile is a global that tests edit in place, so it is loaded again here; otherwise a
    // bit withdrawn by one test would still be missing in the next.
    std::memcpy(s_stk_Profile.a_Profile, ka_Default, 16);
    // These three service table rows are offered by default. Tests that need a card without a
    // service withdraw its row afterwards, as the polling and menu selection tests do with
    // Offer(row, false).
    Offer(STK_ROW_PROACTIVE);
    Offer(STK_ROW_MENU_SELECTION);
    Offer(STK_ROW_USSD_IN_CC);
    // The SMS supervisor's answers are kept as the recorders keep theirs.
    g_Test = this;
    rtktest_HostFunction(PROCESS_SPM, RecordSpm);
    // The toolkit runs in its own task 15, not the fixture's task 14.
    s_ProcessImplementationTable[PROCESS_STK] = {&ga_rtktest_Tasks[15], PROCESS_STK - ka_rtktest_FirstProcess[15]};
    // The task body just runs the process loop on task 15's descriptor, matching the
    // implementation table entry set above; the two task numbers have to agree.
    StartTask(15, 101, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(15)); });
    stk0_0InitProcess();
  }
  void TearDown() override {
    // A call that was confirmed leaves a redial copy allocated until
    // APPI_STK_SETUP_CALL_TERMINATED_REQ arrives. Several tests end without sending that message,
    // so the copy is released here before the base fixture is taken down.
    stk32_7FreeRedial();
    SpvProcessTest::TearDown();
  }

 public:
  // The features word of block 0x0700 (bit 22 CR bit, 23 empty with DCS)
  // and block 0x0F07's first word.
  static void Features(u32 vp_Setup, u32 vp_Settings2 = 0) {
    Block(STK_BLOCK_SETUP + 0, Stored(STK_BLOCK_SETUP, 12));
    u8* s = hfd2_30ReadBlockNameInRamImage(STK_BLOCK_SETUP);
    // The features word sits at bytes 12 to 15 of the block and is stored big-endian, whatever the
    // byte order of the host. It is written straight into the RAM image, after the Block call
    // above.
    rtk_PutBe32(s + 12, vp_Setup);
    // Written on each call, so leaving out the second argument clears settings an earlier call had
    // set, such as STK_TEST_STK.
    rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(STK_BLOCK_SETTINGS2), vp_Settings2);
  }
  // Brings the toolkit through its start-up step and then forgets all it recorded, so that counts,
  // Last and Gd in a test speak only of what follows. The step also sets the CR and empty-string
  // flags from the features word, so a test that wants a flag by hand must set it after this call.
  void Start(bool vp_CrBit = false) {
    Features(vp_CrBit ? u32{STK_SETUP_CR_BIT} : 0u);
    Step(STK_START_INIT_REQ, STK_INIT_ID);
    got.clear();
    din3_GdClearReports();
  }
  // Sends a proactive command as SIM access does: a two-byte length, low byte first, then the
  // command. Eleven bytes go out behind 0B 00. With vp_Declared 4 the same eleven bytes follow 04
  // 00, which shows whether the receiver respects the length; 0xFFFF stands for the real size.
  void Proactive(const Bytes& vp_Cmd, u16 vp_Declared = 0xFFFF) const {
    const u16 n = vp_Declared != 0xFFFF ? vp_Declared : static_cast<u16>(vp_Cmd.size());
    Bytes b{static_cast<u8>(n), static_cast<u8>(n >> 8)};
    b.insert(b.end(), vp_Cmd.begin(), vp_Cmd.end());
    ToProc(MOBI_SAP_SIM_TOOLKIT_IND, b, PROCESS_SAP);
  }
  // What the last request to SIM access carried: its length byte's bytes.
  Bytes Sent(t_OperationType vp_Op) const {
    const spvtest::Received* r = Last(PROCESS_SAP, vp_Op);
    // An empty result can mean that no such request was recorded, so a comparison with expected
    // bytes fails plainly instead of reading through a null pointer.
    if (r == nullptr) return {};
    // Byte 8 of the message, the first after the 8-byte header, is the length, and the data starts
    // at byte 9. Bytes of the message beyond that length are left out.
    return Bytes(r->bytes.begin() + 9, r->bytes.begin() + 9 + r->body(0));
  }
  // The card's answer to an envelope: the more-info byte, SW1, the data length with its low byte
  // first, then the data. SW1 0x90 is a normal end and 0x91 says that the card has a proactive
  // command ready. vp_MoreInfo 0x9E turns an SMS download answer into a refusal that still carries
  // data.
  void EnvCnf(const Bytes& vp_Data, u8 vp_Sw1 = 0x90, u8 vp_MoreInfo = 0) const {
    Bytes b{vp_MoreInfo, vp_Sw1, static_cast<u8>(vp_Data.size()), static_cast<u8>(vp_Data.size() >> 8)};
    b.insert(b.end(), vp_Data.begin(), vp_Data.end());
    ToProc(MOBI_SAP_ENVELOPE_CNF, b, PROCESS_SAP);
  }
  // The failed form of the envelope answer. The second byte selects status words as the kind of
  // cause, and the card's SW1 and SW2 follow it: 93 00 is a busy card, and the tests use 6F 00 as
  // a general error.
  void EnvErr(u8 vp_Sw1, u8 vp_Sw2) const {
    ToProc(sap_Err(MOBI_SAP_ENVELOPE_REQ), {0, SAP_CAUSE_STATUS_WORDS, vp_Sw1, vp_Sw2}, PROCESS_SAP);
  }
  void Control(const t_upv_CheckRestrictionReq& rp_Req) const {
    const u8* p = reinterpret_cast<const u8*>(&rp_Req);
    // The record begins with its own message header; those 8 bytes are skipped and only the body
    // is handed to Send.
    Send(PROCESS_ACC, PROCESS_STK, APPI_ACC_CTRL_BY_SIM_IND, Bytes(p + 8, p + sizeof rp_Req));
  }
  // Builds a call control request. A leading '+' selects the international type of number and also
  // stays in the string, as the confirmed number "+123456789" shows. vp_Cmd 1 is a first attempt
  // and 8 a repeated one. The number must fit its array, because it is copied up to its terminator
  // without a length.
  static t_upv_CheckRestrictionReq Call(const char* vp_Number, u8 vp_Cmd = 1) {
    t_upv_CheckRestrictionReq q{};
    q.v_RestrictionType = ACC_RESTRICT_CALL;
    q.v_RestrictionCmd = vp_Cmd;
    t_upv_PhoneNumberAndDtmf& n = q.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf;
    n.v_TonNpi = vp_Number[0] == '+' ? UPV_TONNPI_INTERNATIONAL : UPV_TONNPI_UNKNOWN;
    n.v_Config = UPV_CONFIG_GIVEN;
    std::strcpy(n.a_PhoneNumAndDtmf, vp_Number);
    return q;
  }
  // vp_Type 1 marks free text and 0 a string of digits, '*' and '#'. The difference shows when the
  // profile lacks the USSD object: "hello" of type 1 is confirmed without an envelope, while
  // "*100#" of type 0 still goes to the card as an SS string.
  static t_upv_CheckRestrictionReq Ussd(const char* vp_Text, u8 vp_Type) {
    t_upv_CheckRestrictionReq q{};
    q.v_RestrictionType = ACC_RESTRICT_USSD;
    q.u_RestrictionData.s_UssdRestriction.v_UssdType = vp_Type;
    std::strcpy(q.u_RestrictionData.s_UssdRestriction.s_UssdString.a_UssdString, vp_Text);
    return q;
  }
  static t_upv_CheckRestrictionReq Ss(const char* vp_Text) {
    t_upv_CheckRestrictionReq q{};
    q.v_RestrictionType = ACC_RESTRICT_SS;
    t_upv_SsString& s = q.u_RestrictionData.s_SsRestriction.s_SsString;
    s.v_TonNpi = UPV_TONNPI_UNKNOWN;
    s.v_Config = UPV_CONFIG_GIVEN;
    std::strcpy(s.a_SsString, vp_Text);
    return q;
  }
  // A short message is judged by two addresses. The service centre is marked international and the
  // destination unknown; the numbers are copied as given, so the caller writes the '+' itself.
  static t_upv_CheckRestrictionReq Sms(const char* vp_Sc, const char* vp_Dest) {
    t_upv_CheckRestrictionReq q{};
    q.v_RestrictionType = ACC_RESTRICT_SMS;
    t_upv_SmsRestriction& s = q.u_RestrictionData.s_SmsRestriction;
    // The empty braces zero the number array, and the strcpy calls below then fill it; each string
    // must fit with its terminator.
    s.s_ServCentAdd = {UPV_TONNPI_INTERNATIONAL, UPV_CONFIG_GIVEN, {}};
    s.s_DestAdd = {UPV_TONNPI_UNKNOWN, UPV_CONFIG_GIVEN, {}};
    std::strcpy(s.s_ServCentAdd.a_PhoneNumber, vp_Sc);
    std::strcpy(s.s_DestAdd.a_PhoneNumber, vp_Dest);
    return q;
  }
  // The record ACC got with the refusal.
  t_upv_CheckRestrictionErr Refused() const {
    // Starts from zeros and copies no more than the record or the message holds. If ACC received
    // no refusal, the caller gets an all-zero record and its comparison fails rather than
    // crashing.
    t_upv_CheckRestrictionErr e{};
    const spvtest::Received* r = Last(PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RJT);
    if (r != nullptr) std::memcpy(static_cast<void*>(&e), r->bytes.data(), std::min(r->bytes.size(), sizeof e));
    return e;
  }
  // The counterpart of Refused for an allowed request. It too returns a zeroed record when no
  // confirmation was recorded, so tests that depend on the confirmation also count it or compare a
  // string.
  t_upv_CheckRestrictionCnf Confirmed() const {
    t_upv_CheckRestrictionCnf c{};
    const spvtest::Received* r = Last(PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RSP);
    if (r != nullptr) std::memcpy(static_cast<void*>(&c), r->bytes.data(), std::min(r->bytes.size(), sizeof c));
    return c;
  }
};

const t_OperationDescriptor* RecordSpm(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  // The whole message is copied, header included, since v_Length counts from the start of the
  // header. Checks made after the message has been handled read this copy.
  g_Test->got.push_back({m->s_Receiver, m->s_Transmitter, m->v_OperationType, m, Bytes(b, b + m->v_Length)});
  return nullptr;
}

// ---------------------------------------------------------------- start-up step

TEST_F(StkTest, StartUpStepSetsTheProfileAndFlagsAndAnswers) {
  // One start-up per row: the two setting words, the value expected in profile byte 3 and the two
  // flags. Rows two and three set one feature bit each, so a mix-up of the flags would show; the
  // last sets both together with the test profile.
  struct Case {
    u32 setup, settings2;
    u8 byte3;
    bool cr, empty;
  };
  const Case cases[] = {
      {0, 0, 0x9F, false, false},
      {STK_SETUP_CR_BIT, 0, 0x9F, true, false},
      {STK_SETUP_EMPTY_STRING, 0, 0x9F, false, true},
      {STK_SETUP_CR_BIT | STK_SETUP_EMPTY_STRING, STK_TEST_STK, 0xFF, true, true},
  };
  for (const Case& c : cases) {
    // The step that runs with STK_TEST_STK changes the profile, so each row starts from the
    // default again and byte 3 can be read as the work of this row alone.
    std::memcpy(s_stk_Profile.a_Profile, ka_Default, 16);
    got.clear();
    Features(c.setup, c.settings2);
    Step(STK_START_INIT_REQ, STK_INIT_ID);
    EXPECT_EQ(s_stk_Profile.a_Profile[2], c.byte3);
    EXPECT_EQ(stk_Flag(STK_CR_BIT), c.cr);
    EXPECT_EQ(stk_Flag(STK_EMPTY_WITH_DCS), c.empty);
    const spvtest::Received* cnf = Last(PROCESS_ACC, SPV_START_INIT_CNF);
    ASSERT_NE(cnf, nullptr);
    EXPECT_EQ(cnf->appi(0, 2), (Bytes{44, 255}));
    EXPECT_EQ(State(), a_stk_Idle);
  }
  const Bytes test(s_stk_TestProfile.a_Profile, s_stk_TestProfile.a_Profile + 16);
  // Relies on the order of the rows: the last one set STK_TEST_STK, so the test profile is still
  // in force after the loop.
  EXPECT_EQ(Bytes(s_stk_Profile.a_Profile, s_stk_Profile.a_Profile + 16),
            (Bytes{0xDF, 0xFF, 0xFF, 0xFF, 0, 0, 0x1F, 0xCC, 0x50, 0, 0, 0, 0, 0, 0, 0}));
  got.clear();
  // With false as the last argument the step runs without a confirmation to ACC, so the count
  // stays at zero after the clearing above.
  Step(STK_START_INIT_REQ, STK_INIT_ID, false);
  EXPECT_EQ(Count(PROCESS_ACC, SPV_START_INIT_CNF), 0u);
}

// Polling is requested when two conditions hold together: the stored interval is not zero and the
// card offers the proactive service. The ticks grow with the interval, about 1083.5 for each unit:
// 3 gives 3251 and the largest byte value, 255, gives 276274, which needs more than 16 bits.
TEST_F(StkTest, DefaultPollingNeedsTheSettingAndTheProactiveService) {
  struct Case {
    u8 interval;
    bool offered;
    u32 ticks;  // 0: no request
  };
  for (const Case& c : {Case{3, true, 3251}, Case{0, true, 0}, Case{3, false, 0}, Case{255, true, 276274}}) {
    got.clear();
    Block(STK_BLOCK_POLLING, {c.interval});
    // Written for each row, because the withdrawn service of the third row would otherwise also
    // silence the fourth.
    Offer(STK_ROW_PROACTIVE, c.offered);
    Step(STK_START_INIT_REQ, STK_INIT_ID);
    const spvtest::Received* p = Last(PROCESS_SAP, MOBI_SAP_PROACTIVE_POLLING_REQ);
    if (c.ticks == 0) {
      EXPECT_EQ(p, nullptr) << int(c.interval);
    } else {
      ASSERT_NE(p, nullptr);
      u32 t = 0;
      // The tick count is the first field after the 8-byte header. It is copied out bytewise,
      // since a byte vector promises no alignment for a 32-bit read.
      std::memcpy(&t, p->bytes.data() + 8, 4);
      EXPECT_EQ(t, c.ticks);
    }
  }
}

// A start-up step may arrive while an envelope is still with the card. Both records of the
// exchange must then be released and their pointers cleared, or the late answer would be matched
// to a request that no longer exists.
TEST_F(StkTest, SecondStepReleasesTheEnvelopeAndTheControlRecord) {
  Start();
  Control(Call("123"));
  ASSERT_EQ(State(), a_stk_SIMWait);
  ASSERT_NE(p_stk_SimControl, nullptr);
  ASSERT_NE(p_stk_MessageSent, nullptr);
  // Set by hand so that its clearing can be seen; nothing in the exchange so far has modified a
  // command.
  stk_SetFlag(STK_CMD_MODIF, true);
  Step(STK_START_INIT_REQ, STK_INIT_ID);
  EXPECT_EQ(p_stk_SimControl, nullptr);
  EXPECT_EQ(p_stk_MessageSent, nullptr);
  EXPECT_FALSE(stk_Flag(STK_CMD_MODIF));
  // The answer that still comes is one to no envelope: reported, and the
  // toolkit goes back to the state it sent from.
  EnvCnf({});
  // The report joins a tag with the low byte of the operation type, which tells the maintainer
  // which answer came too late.
  EXPECT_EQ(Gd(), (std::vector<u32>{STK_GD_ENVELOPE_TAG | (MOBI_SAP_ENVELOPE_CNF & 0xFF)}));
  EXPECT_EQ(State(), a_stk_Idle);
}

// ---------------------------------------------------------------- proactive commands

TEST_F(StkTest, ProactiveCommandsAreAnsweredWithTheirDetails) {
  struct Case {
    const char* what;
    bool cr;
    Bytes command;
    Bytes response;
  };
  // Device identities of the response, without and with the CR bit. The bit is 0x80 of the tag, so
  // 02 becomes 82, while the length and the two identities stay the same.
  const Bytes dev{0x02, 0x02, 0x82, 0x81}, devCr{0x82, 0x02, 0x82, 0x81};
  // Puts a response together in the fixed order of command details, device identities and result.
  auto Rsp = [](Bytes d, const Bytes& dv, Bytes r) {
    d.insert(d.end(), dv.begin(), dv.end());
    d.insert(d.end(), r.begin(), r.end());
    return d;
  };
  // The details are echoed with the tag and the length form the card used: 81 03 stays 81 03
  // without the CR setting, and 81 81 03 keeps its long length. The setting decides the tags the
  // toolkit writes itself, 02 and 03 or 82 and 83. Where the details are absent, run past the data
  // or have number 00 or FF, a zeroed object replaces them, headed 01 or, with the setting, 81.
  const Case cases[] = {
      {"local information", false, {0xD0, 0x09, 0x81, 0x03, 0x01, 0x26, 0x00, 0x82, 0x02, 0x81, 0x02},
       Rsp({0x81, 0x03, 0x01, 0x26, 0x00}, dev, {0x03, 0x01, 0x30})},
      {"with the CR bit", true, {0xD0, 0x09, 0x81, 0x03, 0x01, 0x26, 0x00, 0x82, 0x02, 0x81, 0x02},
       Rsp({0x81, 0x03, 0x01, 0x26, 0x00}, devCr, {0x83, 0x01, 0x30})},
      {"more time", false, {0xD0, 0x09, 0x81, 0x03, 0x05, 0x02, 0x00, 0x82, 0x02, 0x81, 0x82},
       Rsp({0x81, 0x03, 0x05, 0x02, 0x00}, dev, {0x03, 0x01, 0x00})},
      {"unknown type", false, {0xD0, 0x09, 0x01, 0x03, 0x07, 0x7E, 0x00, 0x82, 0x02, 0x81, 0x82},
       Rsp({0x01, 0x03, 0x07, 0x7E, 0x00}, dev, {0x03, 0x01, 0x30})},
      {"number FF", false, {0xD0, 0x09, 0x81, 0x03, 0xFF, 0x26, 0x00, 0x82, 0x02, 0x81, 0x02},
       Rsp({0x01, 0x03, 0x00, 0x00, 0x00}, dev, {0x03, 0x01, 0x30})},
      {"number 00", true, {0xD0, 0x09, 0x81, 0x03, 0x00, 0x26, 0x00, 0x82, 0x02, 0x81, 0x02},
       Rsp({0x81, 0x03, 0x00, 0x00, 0x00}, devCr, {0x83, 0x01, 0x30})},
      {"no details", false, {0xD0, 0x04, 0x82, 0x02, 0x81, 0x02},
       Rsp({0x01, 0x03, 0x00, 0x00, 0x00}, dev, {0x03, 0x01, 0x30})},
      {"long forms", false, {0xD0, 0x81, 0x0A, 0x81, 0x81, 0x03, 0x02, 0x26, 0x00, 0x82, 0x02, 0x81, 0x02},
       Rsp({0x81, 0x81, 0x03, 0x02, 0x26, 0x00}, dev, {0x03, 0x01, 0x30})},
      {"details past the data", false, {0xD0, 0x09, 0x81, 0x20, 0x01, 0x21},
       Rsp({0x01, 0x03, 0x00, 0x00, 0x00}, dev, {0x03, 0x01, 0x30})},
      {"empty", false, {}, Rsp({0x01, 0x03, 0x00, 0x00, 0x00}, dev, {0x03, 0x01, 0x30})},
  };
  for (const Case& c : cases) {
    Start(c.cr);
    Proactive(c.command);
    EXPECT_EQ(Sent(MOBI_SAP_TERMINAL_RESPONSE_REQ), c.response) << c.what;
    EXPECT_EQ(State(), a_stk_SIMWait) << c.what;
    // The card's confirmation ends the exchange and brings the process back to idle, so that the
    // next row is not taken as a command arriving during another one.
    ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  }
}

// The details object here is 3 + 0xF8 = 251 bytes. With 4 bytes of device identities and 3 of
// result the response would be 258 bytes, more than its length byte can count. The toolkit answers
// with the zeroed details instead: 5 + 4 + 3 = 12 bytes.
TEST_F(StkTest, DetailsTooLongForTheResponseAreNotEchoed) {
  Start();
  Bytes c{0xD0, 0x81, 0xFE, 0x81, 0x81, 0xF8, 0x01, 0x26, 0x00};
  c.resize(3 + 0xFE, 0x20);
  Proactive(c);
  const Bytes r = Sent(MOBI_SAP_TERMINAL_RESPONSE_REQ);
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 5), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00}));
  // Only the declared length of the 256 bytes is read.
  ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  Start();
  // Declared as 4 bytes, the command ends after D0 09 81 03. The details have no value within that
  // range, so the response carries command number 0 although the real number 1 does follow in the
  // message.
  Proactive({0xD0, 0x09, 0x81, 0x03, 0x01, 0x26, 0x00, 0x82, 0x02, 0x81, 0x02}, 4);
  EXPECT_EQ(Bytes(Sent(MOBI_SAP_TERMINAL_RESPONSE_REQ)).at(2), 0x00);
}

// SW1 0x90 tells that the card has nothing more, so the MMI hears the end of the session. With
// 0x91 another proactive command is coming and the session stays open. A failed response also ends
// it, or the MMI would be left waiting. In all three cases the process itself returns to idle.
TEST_F(StkTest, SessionEndsForTheMmiOnNinetyOrAnError) {
  struct Case {
    t_OperationType op;
    Bytes body;
    size_t ends;
  };
  const Case cases[] = {{MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, 1},
                        {MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x91}, 0},
                        {sap_Err(MOBI_SAP_TERMINAL_RESPONSE_REQ), {0, 0x47, 0x6F, 0x00}, 1}};
  for (const Case& c : cases) {
    Start();
    Proactive({0xD0, 0x09, 0x81, 0x03, 0x01, 0x26, 0x00, 0x82, 0x02, 0x81, 0x02});
    ToProc(c.op, c.body, PROCESS_SAP);
    EXPECT_EQ(Count(PROCESS_MMI, APPI_STK_END_SESSION_IND), c.ends);
    EXPECT_EQ(State(), a_stk_Idle);
  }
}

TEST_F(StkTest, CommandDuringAnEnvelopeWaitsForItsAnswer) {
  Start();
  AppiToProc(APPI_STK_MENU_SELECTION_REQ, {5, 0});
  ASSERT_EQ(State(), a_stk_SIMWait);
  // A DISPLAY TEXT without a text object, chosen because the toolkit answers it by itself: the
  // response to the card then shows at what moment the held command was processed.
  Proactive({0xD0, 0x09, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02});
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_TERMINAL_RESPONSE_REQ), 0u);
  EnvCnf({}, 0x91);
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_TERMINAL_RESPONSE_REQ), 1u);
  // The 1 comes from SW1 0x91 and tells the MMI that a command follows. After 0x90 the same
  // confirmation carries 0, as the menu selection test checks.
  EXPECT_EQ(Last(PROCESS_MMI, APPI_STK_MENU_SELECTION_CNF)->appi(0), 1);
  // Still waiting, but now for the confirmation of the terminal response and no longer for the
  // envelope's answer.
  EXPECT_EQ(State(), a_stk_SIMWait);
}

// Envelopes and terminal responses share the state a_stk_SIMWait, so the state alone does not tell
// which answer is due. Each wrong answer must be dropped without ending the exchange in progress,
// and the right one must still work afterwards; both orders are tried.
TEST_F(StkTest, AnswerToTheOtherExchangeIsReportedAndChangesNothing) {
  Start();
  AppiToProc(APPI_STK_MENU_SELECTION_REQ, {5, 0});
  ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  EXPECT_EQ(Gd(), (std::vector<u32>{STK_GD_UNEXPECTED | MOBI_SAP_TERMINAL_RESPONSE_CNF}));
  EXPECT_EQ(State(), a_stk_SIMWait);
  EnvCnf({});
  EXPECT_EQ(Count(PROCESS_MMI, APPI_STK_MENU_SELECTION_CNF), 1u);
  // And an envelope answer while a response waits.
  Proactive({0xD0, 0x09, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02});
  EnvCnf({});
  EXPECT_EQ(State(), a_stk_SIMWait);
  ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  EXPECT_EQ(State(), a_stk_Idle);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_STK_END_SESSION_IND), 1u);
}

TEST_F(StkTest, SmartCardAnswerNobodyAskedForLeavesAControlExchangeWaiting) {
  Start();
  s_stk_Profile.a_Profile[1] = 0xFB;
  Control(Call("123"));
  ASSERT_EQ(State(), a_stk_SIMWait);
  // An answer to a question the toolkit did not ask. It is reported and must not release the
  // control record, because ACC is still owed its answer, which the next envelope confirmation
  // brings.
  ToProc(MOBI_SAP_SMART_CARD_AVAILABLE_INFO_CNF, {0}, PROCESS_SAP);
  EXPECT_EQ(Gd(), (std::vector<u32>{STK_GD_UNEXPECTED | MOBI_SAP_SMART_CARD_AVAILABLE_INFO_CNF}));
  EXPECT_EQ(State(), a_stk_SIMWait);
  EnvCnf({});
  EXPECT_EQ(Count(PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RSP), 1u);
  EXPECT_EQ(State(), a_stk_Idle);
  EXPECT_EQ(p_stk_SimControl, nullptr);
}

TEST_F(StkTest, UnexpectedMessageInIdleIsReported) {
  Start();
  AppiToProc(0x3F00);
  // The low half of the report is the unexpected operation type itself, here 0x3F00.
  EXPECT_EQ(Gd(), (std::vector<u32>{0x6CFF3F00}));
  EXPECT_EQ(State(), a_stk_Idle);
}

// ---------------------------------------------------------------- downloads and menu

TEST_F(StkTest, SmsPpDownloadEnvelopeAndAnswers) {
  Start();
  t_spm_AppiSmsPpDownloadInd i{};
  const Bytes sca{0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  std::memcpy(i.a_EncodedSca, sca.data(), sca.size());
  // The PDU length counts both parts: the service centre address with its length byte, 8 bytes,
  // and the 140 bytes of the TPDU.
  i.v_LengthPdu = 8 + 140;
  // Each byte holds its own index, so the last byte of the envelope, 139, proves that the TPDU
  // arrived whole and in order.
  for (u8 k = 0; k < 140; ++k) i.a_EncodedTpdu[k] = k;
  const u8* p = reinterpret_cast<const u8*>(&i);
  Send(PROCESS_SPM, PROCESS_STK, APPI_SMS_PP_DATA_DOWNLOAD_IND, Bytes(p + 8, p + sizeof i));
  const Bytes e = Sent(MOBI_SAP_ENVELOPE_REQ);
  // 159 bytes are D1 81 9C and 156 of content: 4 for the device identities, 9 for the address
  // object (06 07 and seven bytes) and 143 for the TPDU object (0B 81 8C and 140 bytes). Both
  // lengths of 128 or more take the two-byte form that starts with 81.
  ASSERT_EQ(e.size(), 159u);
  EXPECT_EQ(Bytes(e.begin(), e.begin() + 9), (Bytes{0xD1, 0x81, 0x9C, 0x02, 0x02, 0x83, 0x81, 0x06, 0x07}));
  // Offset 16 follows from 3 bytes of envelope header, 4 of device identities and 9 of address.
  // The address's own length byte has become the length of its object and is not repeated.
  EXPECT_EQ(Bytes(e.begin() + 16, e.begin() + 19), (Bytes{0x0B, 0x81, 0x8C}));
  EXPECT_EQ(e.back(), 139);
  // SW1 is 0x90, yet the more-info byte 0x9E makes this a refusal by the card. Its two data bytes
  // must still reach the SMS supervisor, behind a length byte.
  EnvCnf({0xAB, 0xCD}, 0x90, 0x9E);
  const spvtest::Received* rjt = Last(PROCESS_SPM, APPI_SMS_PP_DATA_DOWNLOAD_RJT);
  ASSERT_NE(rjt, nullptr);
  EXPECT_EQ(rjt->appi(0, 2), (Bytes{0x47, 17}));
  EXPECT_EQ(rjt->appi(4, 3), (Bytes{2, 0xAB, 0xCD}));
  EXPECT_EQ(State(), a_stk_Idle);
  // More response data than the answer holds: cut to 128, reported.
  Send(PROCESS_SPM, PROCESS_STK, APPI_SMS_PP_DATA_DOWNLOAD_IND, Bytes(p + 8, p + sizeof i));
  EnvCnf(Bytes(200, 0x5A));
  const spvtest::Received* rsp = Last(PROCESS_SPM, APPI_SMS_PP_DATA_DOWNLOAD_RSP);
  ASSERT_NE(rsp, nullptr);
  // 200 bytes were offered and the length reads 128: the field must state what was kept, not what
  // the card sent.
  EXPECT_EQ(rsp->appi(0), 128);
  EXPECT_EQ(Gd(), (std::vector<u32>{STK_GD_DATA_CUT}));
  // A busy card: refused with cause 13, no defence report.
  din3_GdClearReports();
  Send(PROCESS_SPM, PROCESS_STK, APPI_SMS_PP_DATA_DOWNLOAD_IND, Bytes(p + 8, p + sizeof i));
  EnvErr(0x93, 0x00);
  EXPECT_EQ(Last(PROCESS_SPM, APPI_SMS_PP_DATA_DOWNLOAD_RJT)->appi(1), 13);
  EXPECT_TRUE(Gd().empty());
  // A service-centre address longer than its field is refused at once.
  i.a_EncodedSca[0] = 12;
  Send(PROCESS_SPM, PROCESS_STK, APPI_SMS_PP_DATA_DOWNLOAD_IND, Bytes(p + 8, p + sizeof i));
  // Refused before any envelope was built, so the process stays idle and waits for no card answer.
  EXPECT_EQ(State(), a_stk_Idle);
  EXPECT_EQ(Last(PROCESS_SPM, APPI_SMS_PP_DATA_DOWNLOAD_RJT)->appi(1), 17);
}

TEST_F(StkTest, CellBroadcastPageGoesToTheCard) {
  Start();
  t_spb_CbDownloadInd i{};
  i.v_Length = SPB_PAGE;
  std::memset(i.a_CbMessage, 0x11, SPB_PAGE);
  const u8* p = reinterpret_cast<const u8*>(&i);
  Send(PROCESS_SPB, PROCESS_STK, APPI_CB_DOWNLOAD_IND, Bytes(p + 8, p + sizeof i));
  const Bytes e = Sent(MOBI_SAP_ENVELOPE_REQ);
  // 0x5E is 94: 4 bytes of device identities, the object header 0C 58 and the 88 bytes of one
  // page.
  EXPECT_EQ(Bytes(e.begin(), e.begin() + 8), (Bytes{0xD2, 0x5E, 0x02, 0x02, 0x83, 0x81, 0x0C, 0x58}));
  EnvErr(0x6F, 0x00);
  EXPECT_EQ(Gd(), (std::vector<u32>{0x6C05132F}));
  EXPECT_EQ(State(), a_stk_Idle);
}

// The selection is sent when the card offers the service and the profile has the bit, and each is
// withdrawn in turn. The second byte of the request asks for help and appends the empty object 15
// 00. With the CR setting every object tag gains 0x80, while the outer tag D3 stays.
TEST_F(StkTest, MenuSelectionEnvelopeOrErrorAtOnce) {
  struct Case {
    bool cr, service, profile;
    Bytes envelope;  // empty: an error at once
  };
  const Case cases[] = {
      {true, true, true, {0xD3, 0x09, 0x82, 0x02, 0x01, 0x81, 0x90, 0x01, 0x05, 0x95, 0x00}},
      {false, true, true, {0xD3, 0x09, 0x02, 0x02, 0x01, 0x81, 0x10, 0x01, 0x05, 0x15, 0x00}},
      {false, false, true, {}},
      {false, true, false, {}},
  };
  for (const Case& c : cases) {
    Start(c.cr);
    Offer(STK_ROW_MENU_SELECTION, c.service);
    // 0xDF and 0xD7 differ in the single bit 0x08, so a refusal in the last row can only come from
    // that profile bit.
    s_stk_Profile.a_Profile[0] = c.profile ? 0xDF : 0xD7;
    AppiToProc(APPI_STK_MENU_SELECTION_REQ, {5, 1});
    if (c.envelope.empty()) {
      EXPECT_EQ(Count(PROCESS_MMI, APPI_STK_MENU_SELECTION_ERR), 1u);
      EXPECT_EQ(State(), a_stk_Idle);
      continue;
    }
    EXPECT_EQ(Sent(MOBI_SAP_ENVELOPE_REQ), c.envelope);
    EnvCnf({});
    EXPECT_EQ(Last(PROCESS_MMI, APPI_STK_MENU_SELECTION_CNF)->appi(0), 0);
  }
}

// ---------------------------------------------------------------- control by SIM

TEST_F(StkTest, CallControlEnvelopeCarriesTheLocation) {
  Start();
  ToProc(APPI_NET_LOCAL_INFO_IND, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ACC_REG_NORMAL}, PROCESS_SPN);
  // The cell identity is read high byte first from the last two bytes of RR's location: 0x1B39 is
  // 6969.
  EXPECT_EQ(s_stk_LocalInformation.v_CellIdentity, 6969);
  Control(Call("+123456789"));
  // 0x15 is 21: device identities 4, address 8, location 9. The '+' becomes type 91, and the nine
  // digits are packed two to a byte with the first in the low half, so 12 34 56 78 9 reads 21 43
  // 65 87 F9 with F as filler.
  EXPECT_EQ(Sent(MOBI_SAP_ENVELOPE_REQ),
            (Bytes{0xD4, 0x15, 0x02, 0x02, 0x82, 0x81, 0x06, 0x06, 0x91, 0x21, 0x43, 0x65, 0x87, 0xF9, 0x13, 0x07,
                   0x00, 0xF1, 0x10, 0x00, 0x01, 0x1B, 0x39}));
  // A single 00 without any length is a complete answer: allowed as asked. ACC gets the request's
  // own record back and the MMI is told which kind of request was controlled.
  EnvCnf({0x00});
  EXPECT_EQ(Confirmed().v_RestrictionType, ACC_RESTRICT_CALL);
  EXPECT_STREQ(Confirmed().u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf.a_PhoneNumAndDtmf, "+123456789");
  EXPECT_EQ(Last(PROCESS_MMI, APPI_STK_CONTROL_BY_SIM_IND)->appi(0), STK_CONTROL_CALL);
  EXPECT_EQ(State(), a_stk_Idle);
  EXPECT_EQ(p_stk_SimControl, nullptr);
}

TEST_F(StkTest, RequestsConfirmedWithoutAnEnvelope) {
  struct Case {
    const char* what;
    t_upv_CheckRestrictionReq req;
    u8 byte1, byte2;
  };
  // Each row withdraws one bit from the bytes 0xDF and 0xFF: 0x80 and 0x40 of byte 1, then 0x02
  // and 0x08 of byte 2. The request is thereby one the card is not to be asked about, and ACC must
  // still receive its confirmation, or it would wait for good.
  const Case cases[] = {
      {"repeat without redial", Call("123", 8), 0x5F, 0xFF},
      {"free-text USSD without the USSD object", Ussd("hello", 1), 0x9F, 0xFF},
      {"call without call control", Call("123"), 0xDF, 0xFD},
      {"SMS without MO SM control", Sms("+4477", "123"), 0xDF, 0xF7},
  };
  for (const Case& c : cases) {
    Start();
    s_stk_Profile.a_Profile[0] = c.byte1;
    s_stk_Profile.a_Profile[1] = c.byte2;
    Control(c.req);
    EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_ENVELOPE_REQ), 0u) << c.what;
    EXPECT_EQ(Count(PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RSP), 1u) << c.what;
    // The confirmation has to name the kind of request it belongs to, even though no card was
    // involved.
    EXPECT_EQ(Confirmed().v_RestrictionType, c.req.v_RestrictionType) << c.what;
    EXPECT_EQ(State(), a_stk_Idle) << c.what;
  }
}

TEST_F(StkTest, RepeatedCallTakesTheRedialCopy) {
  Start();
  s_stk_Profile.a_Profile[1] = 0xFB;  // no location
  Control(Call("555"));
  EnvCnf({});
  Control(Call("999", 8));
  // The repeat names 999, but the envelope carries the 555 kept from the first call: type 81, then
  // 55 F5 with F filling the odd digit. Its length 09 is 4 + 5, without a location.
  EXPECT_EQ(Sent(MOBI_SAP_ENVELOPE_REQ), (Bytes{0xD4, 0x09, 0x02, 0x02, 0x82, 0x81, 0x06, 0x03, 0x81, 0x55, 0xF5}));
  EnvCnf({});
  // The kept copy lives until the call is reported as over; after that a repeat has nothing left
  // to fall back on.
  AppiToProc(APPI_STK_SETUP_CALL_TERMINATED_REQ);
  EXPECT_EQ(p_stk_SimControlRedial, nullptr);
}

TEST_F(StkTest, UssdAndSsStringObjects) {
  struct Case {
    const char* what;
    t_upv_CheckRestrictionReq req;
    bool emptyWithDcs;
    Bytes object;
  };
  // A USSD object starts with its coding byte, 44 here, before the text. An empty string gives
  // length 0, or the coding byte alone when the flag asks for it. The SS string has a type byte,
  // 81, and then digit pairs with the first in the low half, where '*' is A and '#' is B: "*2" is
  // 2A and "1#" is B1.
  const Case cases[] = {
      {"USSD text", Ussd("AB", 1), false, {0x0A, 0x03, 0x44, 0x41, 0x42}},
      {"empty USSD", Ussd("", 0), false, {0x0A, 0x00}},
      {"empty USSD with DCS", Ussd("", 0), true, {0x0A, 0x01, 0x44}},
      {"SS string", Ss("*21#"), false, {0x09, 0x03, 0x81, 0x2A, 0xB1}},
  };
  for (const Case& c : cases) {
    Start();
    s_stk_Profile.a_Profile[1] = 0xFB;
    // Must follow Start, whose step has just cleared this flag from a features word of zero.
    stk_SetFlag(STK_EMPTY_WITH_DCS, c.emptyWithDcs);
    Control(c.req);
    const Bytes e = Sent(MOBI_SAP_ENVELOPE_REQ);
    ASSERT_GE(e.size(), 6u) << c.what;
    // The comparison starts at byte 6, after the envelope tag, its length and the 4 bytes of
    // device identities.
    EXPECT_EQ(Bytes(e.begin() + 6, e.end()), c.object) << c.what;
    EnvCnf({});
  }
  // A UCS2 string in no known format: no envelope, ACC answered, a
  // non-blocking report.
  Start();
  s_stk_Profile.a_Profile[1] = 0xFB;
  din3_GdClearReports();
  t_upv_CheckRestrictionReq q = Ussd("", 1);
  q.u_RestrictionData.s_UssdRestriction.s_UssdString.v_Alphabet = UPV_ALPHABET_UCS2;
  q.u_RestrictionData.s_UssdRestriction.s_UssdString.a_UssdString[0] = 0x60;
  Control(q);
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_ENVELOPE_REQ), 0u);
  EXPECT_EQ(Count(PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RSP), 1u);
  EXPECT_EQ(Gd(), (std::vector<u32>{STK_GD_BAD_REQUEST | (APPI_ACC_CTRL_BY_SIM_IND & 0xFF)}));
  EXPECT_EQ(State(), a_stk_Idle);
  EXPECT_EQ(p_stk_SimControl, nullptr);
  // Digits only, without the USSD object: an SS string behind TON/NPI FF.
  Start();
  s_stk_Profile.a_Profile[0] = 0x9F;
  s_stk_Profile.a_Profile[1] = 0xFB;
  Control(Ussd("*100#", 0));
  const Bytes e = Sent(MOBI_SAP_ENVELOPE_REQ);
  // "*1" packs to 1A, "00" to 00 and the single "#" to FB with F as filler; with the FF in front
  // that makes 4 bytes.
  EXPECT_EQ(Bytes(e.begin() + 6, e.end()), (Bytes{0x09, 0x04, 0xFF, 0x1A, 0x00, 0xFB}));
  EnvCnf({});
}

// Control answers, each to a fresh request: the decoder's result reaches
// ACC as a confirmation or a refusal with its cause and changed record.
TEST_F(StkTest, ControlAnswersAreJudged) {
  Start();
  s_stk_Profile.a_Profile[1] = 0xFB;
  // 00: allowed, nothing changed.
  Control(Ussd("*100#", 0));
  EnvCnf({0x00});
  EXPECT_EQ(Confirmed().v_RestrictionType, ACC_RESTRICT_USSD);
  EXPECT_STREQ(Confirmed().u_RestrictionData.s_UssdRestriction.s_UssdString.a_UssdString, "*100#");
  // 02 with an address to a USSD request: a call to the new number, cause 12.
  Control(Ussd("*100#", 0));
  // Length 08 covers one address object, 86 06 and six bytes. Its tag has the CR bit set, which
  // the decoder accepts like 06.
  EnvCnf({0x02, 0x08, 0x86, 0x06, 0x91, 0x21, 0x43, 0x65, 0x87, 0xF9});
  t_upv_CheckRestrictionErr r = Refused();
  EXPECT_EQ(r.v_Cause, STK_CAUSE_MODIFIED);
  EXPECT_EQ(r.v_RestrictionType, ACC_RESTRICT_CALL);
  EXPECT_STREQ(r.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf.a_PhoneNumAndDtmf, "+123456789");
  // A USSD request has no bearer capability to hand on, so the call that replaces it must say that
  // it has none.
  EXPECT_EQ(r.u_RestrictionData.s_CallRestriction.s_BcList.s_BcList1.v_Length, 0);
  EXPECT_FALSE(stk_Flag(STK_CMD_MODIF));
  // 01 with an address and an alpha identifier: only the alpha, cause 11.
  Control(Call("123"));
  // The 11 bytes are an address of 5 and an alpha identifier of 6. Since the call is refused, the
  // new address 999 is dropped and the request's 123 stays. The two spaces at the end of the alpha
  // text are removed, leaving "No".
  EnvCnf({0x01, 0x0B, 0x06, 0x03, 0x81, 0x99, 0xF9, 0x05, 0x04, 'N', 'o', ' ', ' '});
  r = Refused();
  EXPECT_EQ(r.v_Cause, STK_CAUSE_NOT_ALLOWED);
  EXPECT_STREQ(r.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf.a_PhoneNumAndDtmf, "123");
  EXPECT_EQ(r.s_AlphaId.v_Presence, 1);
  EXPECT_STREQ(r.s_AlphaId.a_AlphaId, "No");
  // 02 with an SS string to an SS request: replaced, no kind change.
  Control(Ss("*21#"));
  // 2B B1 unpacks to '#', '2', '1', '#': the first character changed from '*' while the request
  // remains an SS one.
  EnvCnf({0x02, 0x05, 0x09, 0x03, 0x81, 0x2B, 0xB1});
  r = Refused();
  EXPECT_EQ(r.v_Cause, STK_CAUSE_MODIFIED);
  EXPECT_EQ(r.v_RestrictionType, ACC_RESTRICT_SS);
  EXPECT_STREQ(r.u_RestrictionData.s_SsRestriction.s_SsString.a_SsString, "#21#");
  // MO short message answered 02 with one address: not understood, cause 9,
  // the request's addresses.
  Control(Sms("+4477", "123"));
  EnvCnf({0x02, 0x05, 0x06, 0x03, 0x81, 0x99, 0xF9});
  r = Refused();
  EXPECT_EQ(r.v_Cause, STK_CAUSE_NOT_UNDERSTOOD);
  EXPECT_STREQ(r.u_RestrictionData.s_SmsRestriction.s_DestAdd.a_PhoneNumber, "123");
  // A result byte other than 00, 01, 02: not understood.
  Control(Call("123"));
  // The request must still be closed after an unknown result: ACC gets a refusal and the process
  // is idle again, as the next lines check.
  EnvCnf({0x03, 0x00});
  EXPECT_EQ(Refused().v_Cause, STK_CAUSE_NOT_UNDERSTOOD);
  EXPECT_EQ(State(), a_stk_Idle);
}

TEST_F(StkTest, ControlEnvelopeErrors) {
  Start();
  s_stk_Profile.a_Profile[1] = 0xFB;
  Control(Call("123"));
  // A general card error does not block the user: the MMI is told and ACC gets a confirmation, so
  // the call goes ahead as requested.
  EnvErr(0x6F, 0x00);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_STK_CONTROL_BY_SIM_IND)->appi(0), STK_CONTROL_CALL);
  EXPECT_EQ(Count(PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RSP), 1u);
  // Forgets what the first error may have reported, so that the empty list below speaks of the
  // busy answer alone.
  din3_GdClearReports();
  Control(Call("123"));
  // A busy card is treated differently from a failed one: the request is refused with cause 13,
  // nothing is reported, and the control record is released.
  EnvErr(0x93, 0x00);
  EXPECT_EQ(Refused().v_Cause, 13);
  EXPECT_TRUE(Gd().empty());
  EXPECT_EQ(p_stk_SimControl, nullptr);
}

// ---------------------------------------------------------------- the decoder

class StkDecoderTest : public StkTest {
 public:
  // Decodes an answer to a fresh record of the request.
  u8 Decode(const t_upv_CheckRestrictionReq& rp_Req, const Bytes& vp_Answer) {
    // The decoder works on the saved copy of the request and changes it in place, so each answer
    // needs a fresh one; the result of the previous answer would otherwise be taken for the
    // request.
    stk32_3SaveSimControlParam(rp_Req);
    // The decoder's flags are cleared by hand because it is called directly here, outside the
    // process. Without this a finding from the previous row could be read as one of this row.
    s_stk_Flags.v_Byte1 = 0;
    stk_SetFlag(STK_CMD_MODIF, false);
    stk_SetFlag(STK_UCS2_ERROR, false);
    return stk4_1ScanSimCommand(vp_Answer.data(), static_cast<u16>(vp_Answer.size()), STK4_MODE_CONTROL);
  }
  void TearDown() override {
    // No process step has answered these requests, so nothing has released the control record; it
    // is freed here, before the base class frees the redial copy.
    upv0_22FreeBuffer(&p_stk_SimControl);
    StkTest::TearDown();
  }
};

TEST_F(StkDecoderTest, ResultsOfControlAnswers) {
  struct Case {
    const char* what;
    t_upv_CheckRestrictionReq req;
    Bytes answer;
    u8 result;
    bool modif;
  };
  // The 0x80 bit of a tag decides how strict the decoder is. Unknown tag 7F gives a partial
  // result, unknown F0 is not understood. Object 2A with 2 bytes is ignored, the same object as AA
  // is not. Lengths are checked at both levels: 06 09 with one byte left is missing values, and an
  // outer length of 2 around an object of 5 bytes is not understood. The modified flag is set just
  // where the kind of request changes, USSD to call.
  const Case cases[] = {
      {"allowed", Call("1"), {0x00}, STK4_OK, false},
      {"USSD to call", Ussd("*1#", 0), {0x02, 0x08, 0x86, 0x06, 0x91, 0x21, 0x43, 0x65, 0x87, 0xF9}, STK4_OK, true},
      {"SS kept", Ss("*21#"), {0x02, 0x05, 0x09, 0x03, 0x81, 0xB2, 0xB1}, STK4_OK, false},
      {"unknown 7F between", Call("1"), {0x02, 0x0B, 0x06, 0x02, 0x81, 0xF1, 0x7F, 0x01, 0x00, 0x05, 0x02, 'A', 'B'},
       STK4_PARTIAL, false},
      {"unknown with CR", Call("1"), {0x02, 0x07, 0x06, 0x02, 0x81, 0xF1, 0xF0, 0x01, 0x00},
       STK4_DATA_NOT_UNDERSTOOD, false},
      {"wrong length with CR", Call("1"), {0x02, 0x04, 0xAA, 0x02, 0x00, 0x00}, STK4_DATA_NOT_UNDERSTOOD, false},
      {"wrong length without CR: ignored", Call("1"), {0x02, 0x04, 0x2A, 0x02, 0x00, 0x00}, STK4_OK, false},
      {"bad length field", Call("1"), {0x02, 0x04, 0x06, 0x82, 0x00, 0x00}, STK4_DATA_NOT_UNDERSTOOD, false},
      {"object past the data", Call("1"), {0x02, 0x04, 0x06, 0x09, 0x81}, STK4_VALUES_MISSING, false},
      {"nested length short", Call("1"), {0x02, 0x02, 0x06, 0x03, 0x81, 0x11, 0xF1}, STK4_DATA_NOT_UNDERSTOOD,
       false},
      {"CCP over 13 bytes", Call("1"), {0x02, 0x10, 0x07, 0x0E, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       STK4_DATA_NOT_UNDERSTOOD, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.req, c.answer), c.result) << c.what;
    EXPECT_EQ(stk_Flag(STK_CMD_MODIF), c.modif) << c.what;
  }
}

TEST_F(StkDecoderTest, SecondCcpNeedsTheProfileBit) {
  // 0B is 11: a CCP of 4 bytes, the repeat indicator 2A 01 03 and a second CCP of 4 bytes.
  const Bytes answer{0x02, 0x0B, 0x07, 0x02, 0xA0, 0x01, 0x2A, 0x01, 0x03, 0x07, 0x02, 0xB0, 0x02};
  // The two values differ in bit 0x80 of profile byte 8, which stands for handling a second CCP.
  for (const u8 byte8 : {u8{0x48}, u8{0xC8}}) {
    s_stk_Profile.a_Profile[7] = byte8;
    t_upv_CheckRestrictionReq q = Call("1");
    // The request arrives with a second bearer capability of its own. It has to be gone afterwards
    // in both cases: replaced by the card's one, or emptied, since the old second entry does not
    // belong with the new first one.
    q.u_RestrictionData.s_CallRestriction.s_BcList.s_BcList2 = {1, {0x77}};
    EXPECT_EQ(Decode(q, answer), STK4_OK);
    const t_upv_BcList& l = p_stk_SimControl->u_RestrictionData.s_CallRestriction.s_BcList;
    const bool second = byte8 == 0xC8;
    EXPECT_EQ(stk_CcpFound(), second ? 2 : 1);
    EXPECT_EQ(l.s_BcList1.v_Length, 2);
    EXPECT_EQ(l.s_BcList2.v_Length, second ? 2 : 0);
    // The repeat indicator has meaning only between two capabilities, so it falls back to 0 when
    // the second is dropped, although the answer contains 3.
    EXPECT_EQ(l.v_RepeatIndicator, second ? 3 : 0);
  }
}

TEST_F(StkDecoderTest, Ucs2TextWithoutTheDisplayBitIsFlagged) {
  // Bit 0x40 of profile byte 2 is missing here. The decoder still returns STK4_OK and leaves its
  // objection in the flag alone, so a caller that looks only at the result would accept the text.
  s_stk_Profile.a_Profile[1] = 0xBF;
  EXPECT_EQ(Decode(Ussd("*1#", 0), {0x02, 0x06, 0x0A, 0x04, 0x48, 0x00, 0x41, 0x00}), STK4_OK);
  EXPECT_TRUE(stk_Flag(STK_UCS2_ERROR));
  s_stk_Profile.a_Profile[1] = 0xFF;
  EXPECT_EQ(Decode(Ussd("*1#", 0), {0x02, 0x06, 0x0A, 0x04, 0x48, 0x00, 0x41, 0x00}), STK4_OK);
  EXPECT_FALSE(stk_Flag(STK_UCS2_ERROR));
  EXPECT_EQ(p_stk_SimControl->u_RestrictionData.s_UssdRestriction.s_UssdString.v_Alphabet, UPV_ALPHABET_UCS2);
  // In the process the flag refuses the answer as not understood.
  Start();
  // 0xBB lacks both the 0x40 of the display bit and the 0x04 of the location, so the request goes
  // to the card without a location object.
  s_stk_Profile.a_Profile[1] = 0xBB;
  Control(Ussd("*1#", 0));
  EnvCnf({0x02, 0x06, 0x0A, 0x04, 0x48, 0x00, 0x41, 0x00});
  EXPECT_EQ(Refused().v_Cause, STK_CAUSE_NOT_UNDERSTOOD);
  // The refusal returns the string of the request, not the text from the card that could not be
  // shown.
  EXPECT_STREQ(Refused().u_RestrictionData.s_UssdRestriction.s_UssdString.a_UssdString, "*1#");
}

TEST_F(StkDecoderTest, ProactiveModeRecordsTheCommandType) {
  struct Case {
    Bytes command;
    u8 result, type;
  };
  // The type is recorded as soon as the details are read, even if the outcome is bad: 7E stays
  // visible with STK4_TYPE_NOT_UNDERSTOOD, and 21 with a partial result. Without a details object
  // the type is 0, so no type of an earlier command survives.
  const Case cases[] = {
      {{0xD0, 0x09, 0x81, 0x03, 0x01, 0x10, 0x00, 0x82, 0x02, 0x81, 0x83}, STK4_OK, 0x10},
      {{0xD0, 0x09, 0x81, 0x03, 0x01, 0x7E, 0x00, 0x82, 0x02, 0x81, 0x83}, STK4_TYPE_NOT_UNDERSTOOD, 0x7E},
      {{0xD0, 0x04, 0x82, 0x02, 0x81, 0x83}, STK4_VALUES_MISSING, 0},
      {{0xD0, 0x0C, 0x81, 0x03, 0x01, 0x21, 0x80, 0x82, 0x02, 0x81, 0x02, 0x0D, 0x01, 0x04}, STK4_PARTIAL, 0x21},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stk4_1ScanSimCommand(c.command.data(), static_cast<u16>(c.command.size()), STK4_MODE_PROACTIVE),
              c.result);
    EXPECT_EQ(v_stk_SimCommandType, c.type);
  }
}

}  // namespace

// RR's location, as the test sets it.
void rrm99_02SetLaiAndCellId(u8* pp_Out) { std::memcpy(pp_Out, ga_Lai, sizeof ga_Lai); }

// ---------------------------------------------------------------- commands served by the MMI

namespace {

// A proactive command: details (number, type, qualifier), the device
// identities, then the objects.
Bytes Cmd(u8 vp_Type, u8 vp_Qualifier, const Bytes& vp_Objects, u8 vp_Number = 1) {
  // The details object and the device identities make 9 bytes before the optional objects, so
  // Cmd(0x20, 0x00, {}) is D0 09 and those nine. The details are tagged 81 with number 1 unless
  // the caller gives another.
  Bytes c{0x81, 0x03, vp_Number, vp_Type, vp_Qualifier, 0x82, 0x02, 0x81, 0x02};
  c.insert(c.end(), vp_Objects.begin(), vp_Objects.end());
  Bytes b{0xD0};
  // Lengths from 128 to 255 need the prefix 81. The length is one byte, so the content must not
  // exceed 255.
  if (c.size() >= 0x80) b.push_back(0x81);
  b.push_back(static_cast<u8>(c.size()));
  b.insert(b.end(), c.begin(), c.end());
  return b;
}
// One tag, length and value, with the same length rule as Cmd: Obj(0x85, Str("Hi")) is 85 02 48
// 69. An empty value still gives a present object of length 0, which the toolkit treats
// differently from a missing one.
Bytes Obj(u8 vp_Tag, const Bytes& vp_Value) {
  Bytes b{vp_Tag};
  if (vp_Value.size() >= 0x80) b.push_back(0x81);
  b.push_back(static_cast<u8>(vp_Value.size()));
  b.insert(b.end(), vp_Value.begin(), vp_Value.end());
  return b;
}
Bytes Str(const char* s) { return Bytes(s, s + std::strlen(s)); }
Bytes Cat(std::initializer_list<Bytes> l) {
  Bytes b;
  for (const Bytes& x : l) b.insert(b.end(), x.begin(), x.end());
  return b;
}
// Coding byte 04 marks 8-bit text and counts in the length: Text8("Hi") is 8D 03 04 48 69.
Bytes Text8(const char* s) { return Obj(0x8D, Cat({{0x04}, Str(s)})); }
const Bytes kHead{0x81, 0x03, 0x01}, kDev{0x02, 0x02, 0x82, 0x81};

// The indication as its record.
template <typename T>
T Ind(const spvtest::Received* r) {
  // A missing or short message leaves zeros in the rest of the record, so checks fail on values
  // instead of reading outside the message.
  T v{};
  if (r != nullptr) std::memcpy(static_cast<void*>(&v), r->bytes.data(), std::min(r->bytes.size(), sizeof v));
  return v;
}

}  // namespace

// Adds what the MMI-served commands need. A command leads from idle to a_stk_MmiWait, the MMI's
// answer leads to a terminal response and a_stk_SIMWait, and the card's confirmation leads back to
// idle. Some commands pass through a_stk_CallWait or a_stk_ServiceWait in between.
class StkMmiTest : public StkTest {
 protected:
  // The TERMINAL RESPONSE after the command details and device identities.
  Bytes Tail() const {
    const Bytes r = Sent(MOBI_SAP_TERMINAL_RESPONSE_REQ);
    // The 9 bytes skipped are 5 of details and 4 of device identities, which holds for commands
    // from Cmd. A response with longer details has to be read with Sent.
    return r.size() > 9 ? Bytes(r.begin() + 9, r.end()) : Bytes{};
  }
  // The user ends the command with the MMI, and the card the session.
  void End() const {
    // Commands answered at once are already past this state and need only the card's confirmation.
    // The answer must name the number of the waiting command, or it would be reported as
    // unexpected and the command would stay open.
    if (State() == a_stk_MmiWait) AppiToProc(STK_MMI_COMMAND_RJT, {s_stk_MmiCommand.v_Number, 18, 16});
    ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  }
};

TEST_F(StkMmiTest, CommandsReachTheMmiAsIndications) {
  Start();
  // DISPLAY TEXT, high priority, wait for the user, 8-bit text, icon 5.
  Proactive(Cmd(0x21, 0x81, Cat({Text8("Hello"), Obj(0x1E, {0x00, 0x05}), Obj(0x2B, {})})));
  auto d = Ind<t_stk_AppiDisplayTextInd>(Last(PROCESS_MMI, STK_MMI_DISPLAY_TEXT_IND));
  EXPECT_EQ((Bytes{d.v_CommandNumber, d.v_Priority, d.v_Clear, d.v_ImmediateResponse, d.v_IconId}),
            (Bytes{1, 1, 1, 1, 5}));
  EXPECT_EQ(d.s_Text.v_Alphabet, UPV_ALPHABET_8BIT);
  EXPECT_STREQ(d.s_Text.a_Text, "Hello");
  EXPECT_EQ(State(), a_stk_MmiWait);
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_TERMINAL_RESPONSE_REQ), 0u) << "the MMI answers first";
  End();

  struct Case {
    const char* what;
    Bytes command;
    t_OperationType op;
    Bytes fields;  // bytes 12.. of the indication
  };
  // The fields follow the 12-byte message header. The 3 seconds of the tone (unit 1) become 30
  // tenths in a four-byte field, low byte first. Get inkey qualifier 0x84 is split into yes/no
  // mode 2 and help 1. A UCS2 prompt is stored as 80, the character count and then the characters,
  // so 00 41 00 62 becomes 80 02 00 41 00 62.
  const Case cases[] = {
      // "Hello" packed in 7 bits; clear after a delay.
      {"display text packed", Cmd(0x21, 0x00, Obj(0x8D, {0x00, 0xC8, 0x32, 0x9B, 0xFD, 0x06})),
       STK_MMI_DISPLAY_TEXT_IND, Cat({{1, 0, 0, 0, 0, 0, 0, 0, UPV_ALPHABET_GSM}, Str("Hello"), {0}})},
      {"inkey yes/no with help", Cmd(0x22, 0x84, Text8("Sure?")), STK_MMI_GET_INKEY_IND,
       Cat({{1, 2, UPV_ALPHABET_GSM, 1, 0, 0, 0, 0, UPV_ALPHABET_8BIT}, Str("Sure?")})},
      {"inkey digits", Cmd(0x22, 0x00, Text8("1-9")), STK_MMI_GET_INKEY_IND,
       Cat({{1, 0, UPV_ALPHABET_GSM, 0}})},
      // UCS2 prompt "Ab", UCS2 alphabet entry, 2 to 8 characters, hidden.
      {"input ucs2 hidden", Cmd(0x23, 0x07, Cat({Obj(0x8D, {0x08, 0x00, 0x41, 0x00, 0x62}), Obj(0x91, {2, 8})})),
       STK_MMI_GET_INPUT_IND, {1, 1, UPV_ALPHABET_UCS2, 0, 0, 1, 2, 8, UPV_ALPHABET_UCS2, 0x80, 2, 0x00, 0x41, 0x00, 0x62}},
      // Tone 0x10 for 3 s, the alpha "Beep".
      {"play tone", Cmd(0x20, 0x00, Cat({Obj(0x85, Str("Beep")), Obj(0x8E, {0x10}), Obj(0x84, {1, 3})})),
       STK_MMI_PLAY_TONE_IND, Cat({{1, 0x10, 0, 0, 30, 0, 0, 0, 1, UPV_ALPHABET_GSM}, Str("Beep")})},
      // The empty text removes the idle text.
      {"idle text removed", Cmd(0x28, 0x00, Obj(0x8D, {})), STK_MMI_IDLE_TEXT_IND,
       {1, 0, 0, 0, 0, 0, 0, 0, STK_ALPHABET_NONE, 0}},
      // Type 0 (only when no other call), alpha "Call 1002?".
      {"set up call", Cmd(0x10, 0x00, Cat({Obj(0x85, Str("Call 1002?")), Obj(0x86, {0x81, 0x01, 0x20})})),
       STK_MMI_SETUP_CALL_IND, {1, 0x10, 1, 0}},
  };
  for (const Case& c : cases) {
    Start();
    Proactive(c.command);
    const spvtest::Received* r = Last(PROCESS_MMI, c.op);
    ASSERT_NE(r, nullptr) << c.what;
    EXPECT_EQ(r->appi(0, c.fields.size()), c.fields) << c.what;
    // The call, the last row, is left open because the checks after the loop still read the
    // command the toolkit keeps while it waits.
    if (c.op != STK_MMI_SETUP_CALL_IND) End();
  }
  auto s = Ind<t_stk_AppiSetupCallInd>(Last(PROCESS_MMI, STK_MMI_SETUP_CALL_IND));
  EXPECT_STREQ(s.s_AlphaId1.a_AlphaId, "Call 1002?");
  EXPECT_EQ(s.s_AlphaId2.v_Presence, 0);
  // The called number is not in the first fields of the indication but is kept by the toolkit
  // until the user agrees: 01 20 unpacks to 1, 0, 0, 2.
  EXPECT_STREQ(s_stk_MmiCommand.s_Called.a_PhoneNumber, "1002");
  End();
  // SET UP IDLE MODE TEXT is answered at once: the MMI only keeps it.
  Start();
  Proactive(Cmd(0x28, 0x00, Text8("Welcome")));
  EXPECT_EQ(Ind<t_stk_AppiIdleTextInd>(Last(PROCESS_MMI, STK_MMI_IDLE_TEXT_IND)).s_Text.a_Text, std::string("Welcome"));
  EXPECT_EQ(Tail(), (Bytes{0x03, 0x01, 0x00}));
  // No answer from the MMI was needed, so the process has gone straight on to waiting for the
  // card.
  EXPECT_EQ(State(), a_stk_SIMWait);
}

TEST_F(StkMmiTest, MenuAndListItemsAreTheChainTheMmiReads) {
  Start();
  // "Services": items 1 "Info", 2 "Game" in the UCS2 0x80 form, 3 "Call".
  Proactive(Cmd(0x25, 0x00, Cat({Obj(0x85, Str("Services")), Obj(0x8F, Cat({{1}, Str("Info")})),
                                 Obj(0x8F, {2, 0x80, 0x00, 0x47, 0x00, 0x61, 0xFF, 0xFF}),
                                 Obj(0x8F, Cat({{3}, Str("Call")}))})));
  auto m = Ind<t_stk_AppiSelectItemInd>(Last(PROCESS_MMI, STK_MMI_SETUP_MENU_IND));
  EXPECT_EQ(m.v_NumberOfItem, 3);
  EXPECT_STREQ(m.s_AlphaId.a_AlphaId, "Services");
  std::vector<std::pair<u32, Bytes>> chain;
  // Texts are taken by the length in the low half of v_Info and not up to a terminator, since UCS2
  // items contain zero bytes.
  for (const t_stk_ItemObject* o = p_stk_ItemObjects; o != nullptr; o = o->p_Next)
    chain.push_back({o->v_Info, Bytes(o->p_Text, o->p_Text + (o->v_Info & 0xFFFF))});
  // v_Info packs the item identifier in the top byte, the alphabet below it and the text length in
  // the low 16 bits. 0x02020006 is item 2 with alphabet 2 and 6 bytes; item 1, "Info", is
  // 0x01000004. The FF FF that padded the card's UCS2 item is gone, and a character count follows
  // the 80.
  const std::vector<std::pair<u32, Bytes>> want{{0x01000004, Str("Info")},
                                                 {0x02020006, {0x80, 2, 0x00, 0x47, 0x00, 0x61}},
                                                 {0x03000004, Str("Call")}};
  EXPECT_EQ(chain, want);
  AppiToProc(STK_MMI_SETUP_MENU_RSP, {1, 0, 0, 0});
  EXPECT_EQ(Tail(), (Bytes{0x03, 0x01, 0x00}));
  ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);

  // SELECT ITEM with default item 2; the user asks help on item 2.
  Proactive(Cmd(0x24, 0x80, Cat({Obj(0x8F, Cat({{1}, Str("A")})), Obj(0x8F, Cat({{2}, Str("B")})), Obj(0x90, {2})}), 7));
  auto l = Ind<t_stk_AppiSelectItemInd>(Last(PROCESS_MMI, STK_MMI_SELECT_ITEM_IND));
  EXPECT_EQ((Bytes{l.v_CommandNumber, l.v_NumberOfItem, l.v_DefaultItemId, l.v_HelpInfo, l.s_AlphaId.v_Presence}),
            (Bytes{7, 2, 2, 1, 0}));
  // The third field asks for help and the fourth names the item. The result becomes 13, and the
  // item is added as 10 01 02 so that the card knows what to explain.
  AppiToProc(STK_MMI_SELECT_ITEM_RSP, {7, 0, 1, 2});
  EXPECT_EQ(Tail(), (Bytes{0x03, 0x01, 0x13, 0x10, 0x01, 0x02}));
  ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);

  // A single empty item removes the menu.
  Proactive(Cmd(0x25, 0x00, Cat({Obj(0x85, Str("Services")), Obj(0x8F, {})}), 9));
  EXPECT_EQ(Last(PROCESS_MMI, STK_MMI_REMOVE_MENU_IND)->appi(0), 9);
  // The chain goes with the menu it described, so that no reader finds items of a menu that has
  // been removed.
  EXPECT_EQ(p_stk_ItemObjects, nullptr);
  AppiToProc(STK_MMI_REMOVE_MENU_RSP, {9, 0, 0, 0});
  EXPECT_EQ(Tail(), (Bytes{0x03, 0x01, 0x00}));
}

TEST_F(StkMmiTest, AnswersBecomeTerminalResponses) {
  struct Case {
    const char* what;
    Bytes command;
    t_OperationType op;
    Bytes answer;  // after the 12-byte header
    Bytes tail;    // the response after details and devices
  };
  // The qualifier decides how the answer is coded: 04 asks for yes or no, and 00 for digits.
  const Bytes inkey = Cmd(0x22, 0x04, Text8("Sure?")), digits = Cmd(0x23, 0x00, Cat({Text8("PIN"), Obj(0x91, {1, 8})}));
  // Qualifier 03 allows the whole alphabet in UCS2, and 09 below adds packing to 7 bits. The
  // second object gives the shortest and longest input, here 0 to 10 characters, which makes an
  // empty answer valid.
  const Bytes ucs2 = Cmd(0x23, 0x03, Cat({Text8("Name"), Obj(0x91, {0, 10})}));
  const Bytes packed = Cmd(0x23, 0x09, Cat({Text8("Name"), Obj(0x91, {0, 10})}));
  // The MMI's text answer: command number 1, then a field of 0, the help flag and another 0, then
  // the alphabet and the text.
  auto Input = [](u8 alphabet, const Bytes& text) { return Cat({{1, 0, 0, 0, alphabet}, text}); };
  // Text goes back behind a coding byte: 04 for 8-bit, 08 for UCS2 without the MMI's 80 and count,
  // 00 for packed, so "Hello" takes 1 + 5 = 6 bytes. Yes or no is 04 with 01 or 00 even where UCS2
  // was asked. For refusals of kind 18 the code maps to the result, 16 to 10 and 34 to 22, while 1
  // and 2 become details of result 20. A network cause gets 0x80 added: 11 becomes 91.
  const Case cases[] = {
      {"display text", Cmd(0x21, 0x80, Text8("Hi")), STK_MMI_DISPLAY_TEXT_RSP, {1, 0, 0, 0}, {0x03, 0x01, 0x00}},
      {"play tone", Cmd(0x20, 0x00, {}), STK_MMI_PLAY_TONE_RSP, {1, 0, 0, 0}, {0x03, 0x01, 0x00}},
      {"inkey yes", inkey, STK_MMI_GET_INKEY_RSP, Input(UPV_ALPHABET_GSM, {0x01}),
       {0x03, 0x01, 0x00, 0x0D, 0x02, 0x04, 0x01}},
      {"inkey no in UCS2 too", Cmd(0x22, 0x06, Text8("Sure?")), STK_MMI_GET_INKEY_RSP, Input(UPV_ALPHABET_UCS2, {0x00}),
       {0x03, 0x01, 0x00, 0x0D, 0x02, 0x04, 0x00}},
      {"inkey help", inkey, STK_MMI_GET_INKEY_RSP, {1, 0, 1, 0}, {0x03, 0x01, 0x13}},
      {"input digits", digits, STK_MMI_GET_INPUT_RSP, Input(UPV_ALPHABET_GSM, Str("1234")),
       Cat({{0x03, 0x01, 0x00, 0x0D, 0x05, 0x04}, Str("1234")})},
      {"input ucs2", ucs2, STK_MMI_GET_INPUT_RSP, Input(UPV_ALPHABET_UCS2, {0x80, 2, 0x04, 0x10, 0x00, 0x41}),
       {0x03, 0x01, 0x00, 0x0D, 0x05, 0x08, 0x04, 0x10, 0x00, 0x41}},
      {"input packed", packed, STK_MMI_GET_INPUT_RSP, Input(UPV_ALPHABET_GSM, Str("Hello")),
       {0x03, 0x01, 0x00, 0x0D, 0x06, 0x00, 0xC8, 0x32, 0x9B, 0xFD, 0x06}},
      {"input empty", ucs2, STK_MMI_GET_INPUT_RSP, Input(UPV_ALPHABET_GSM, {}), {0x03, 0x01, 0x00, 0x0D, 0x00}},
      {"terminated by the user", digits, STK_MMI_COMMAND_RJT, {1, 18, 16}, {0x03, 0x01, 0x10}},
      {"backward move", digits, STK_MMI_COMMAND_RJT, {1, 18, 17}, {0x03, 0x01, 0x11}},
      {"no response", digits, STK_MMI_COMMAND_RJT, {1, 18, 18}, {0x03, 0x01, 0x12}},
      {"not accepted", digits, STK_MMI_COMMAND_RJT, {1, 18, 34}, {0x03, 0x01, 0x22}},
      {"beyond capabilities", digits, STK_MMI_COMMAND_RJT, {1, 18, 48}, {0x03, 0x01, 0x30}},
      {"screen busy", digits, STK_MMI_COMMAND_RJT, {1, 18, 1}, {0x03, 0x02, 0x20, 0x01}},
      {"busy on call", digits, STK_MMI_COMMAND_RJT, {1, 18, 2}, {0x03, 0x02, 0x20, 0x02}},
      {"unable", digits, STK_MMI_COMMAND_RJT, {1, 18, 32}, {0x03, 0x02, 0x20, 0x00}},
      {"network cause", digits, STK_MMI_COMMAND_RJT, {1, 67, 0x11}, {0x03, 0x02, 0x21, 0x91}},
  };
  for (const Case& c : cases) {
    Start();
    Proactive(c.command);
    // Checked before the answer is sent: a command that had been answered on arrival could
    // otherwise pass on its first response.
    ASSERT_EQ(State(), a_stk_MmiWait) << c.what;
    AppiToProc(c.op, c.answer);
    EXPECT_EQ(Tail(), c.tail) << c.what;
    EXPECT_EQ(State(), a_stk_SIMWait) << c.what;
    ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  }
}

// An answer must match the waiting command in both its number and its kind. The first has the
// right kind with number 3 instead of 4, the second the right number for another command.
TEST_F(StkMmiTest, AnotherAnswerIsReportedAndTheCommandStillWaits) {
  Start();
  Proactive(Cmd(0x21, 0x80, Text8("Hi"), 4));
  AppiToProc(STK_MMI_DISPLAY_TEXT_RSP, {3, 0, 0, 0});
  AppiToProc(STK_MMI_PLAY_TONE_RSP, {4, 0, 0, 0});
  EXPECT_EQ(Gd(), (std::vector<u32>{STK_GD_UNEXPECTED | STK_MMI_DISPLAY_TEXT_RSP,
                                    STK_GD_UNEXPECTED | STK_MMI_PLAY_TONE_RSP}));
  EXPECT_EQ(State(), a_stk_MmiWait);
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_TERMINAL_RESPONSE_REQ), 0u);
  AppiToProc(STK_MMI_DISPLAY_TEXT_RSP, {4, 0, 0, 0});
  EXPECT_EQ(Tail(), (Bytes{0x03, 0x01, 0x00}));
}

TEST_F(StkMmiTest, CommandsTheMmiCannotTakeAreAnsweredAtOnce) {
  Bytes items;
  // Each item has its own identifier and one letter of text, so nothing but their number can be
  // the reason for the refusal.
  for (u8 i = 1; i <= 33; ++i) items = Cat({items, Obj(0x8F, {i, 'x'})});
  Bytes ucs2Long{0x08};
  // The coding byte and 162 bytes, which are 81 UCS2 characters: an even count, so the refusal is
  // about the size and not about a split character.
  ucs2Long.resize(1 + 162, 0x41);
  struct Case {
    const char* what;
    Bytes command;
    Bytes tail;
  };
  // Three results sort the faults: 36 where a required object is absent, 32 where the values
  // contradict each other or the coding, such as a minimum of 5 above a maximum of 4, and 30 where
  // the command is sound but more than the handset handles. The last row has an object that claims
  // 9 bytes with one left.
  const Case cases[] = {
      {"33 items", Cmd(0x24, 0x00, items), {0x03, 0x01, 0x30}},
      {"menu without title", Cmd(0x25, 0x00, Obj(0x8F, {1, 'x'})), {0x03, 0x01, 0x36}},
      {"list without items", Cmd(0x24, 0x00, Obj(0x85, Str("T"))), {0x03, 0x01, 0x36}},
      {"an empty item among others", Cmd(0x24, 0x00, Cat({Obj(0x8F, {1, 'x'}), Obj(0x8F, {})})), {0x03, 0x01, 0x32}},
      {"display text without text", Cmd(0x21, 0x00, {}), {0x03, 0x01, 0x36}},
      {"prompt past its field", Cmd(0x22, 0x00, Obj(0x8D, ucs2Long)), {0x03, 0x01, 0x30}},
      {"odd UCS2 bytes", Cmd(0x21, 0x00, Obj(0x8D, {0x08, 0x00, 0x41, 0x00})), {0x03, 0x01, 0x30}},
      {"compressed text", Cmd(0x21, 0x00, Obj(0x8D, {0x24, 0x41})), {0x03, 0x01, 0x30}},
      {"input minimum above maximum", Cmd(0x23, 0x00, Cat({Text8("P"), Obj(0x91, {5, 4})})), {0x03, 0x01, 0x32}},
      {"input without lengths", Cmd(0x23, 0x00, Text8("P")), {0x03, 0x01, 0x36}},
      {"tone duration unit 3", Cmd(0x20, 0x00, Obj(0x84, {3, 1})), {0x03, 0x01, 0x32}},
      {"call without address", Cmd(0x10, 0x00, Obj(0x85, Str("x"))), {0x03, 0x01, 0x36}},
      {"call type 6", Cmd(0x10, 0x06, Obj(0x86, {0x81, 0x01, 0x20})), {0x03, 0x01, 0x32}},
      {"object past the command", Bytes{0xD0, 0x0C, 0x81, 0x03, 0x01, 0x21, 0x00, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x09, 0x04},
       {0x03, 0x01, 0x32}},
  };
  for (const Case& c : cases) {
    Start();
    Proactive(c.command);
    EXPECT_EQ(Tail(), c.tail) << c.what;
    // The counts are added up so that a single comparison shows that the MMI heard of none of
    // these commands before they were refused.
    EXPECT_EQ(Count(PROCESS_MMI, STK_MMI_DISPLAY_TEXT_IND) + Count(PROCESS_MMI, STK_MMI_SELECT_ITEM_IND) +
                  Count(PROCESS_MMI, STK_MMI_SETUP_MENU_IND) + Count(PROCESS_MMI, STK_MMI_GET_INKEY_IND) +
                  Count(PROCESS_MMI, STK_MMI_SETUP_CALL_IND),
              0u)
        << c.what;
    EXPECT_EQ(State(), a_stk_SIMWait) << c.what;
    ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  }
}

TEST_F(StkMmiTest, LongCommandDetailsAreNotUnderstood) {
  // Details of 100 bytes: echoed with result 0x32, nothing for the MMI.
  Bytes details{0x81, 100, 0x01, 0x21, 0x00};
  details.resize(2 + 100, 0x00);
  const Bytes cmd = Cat({{0xD0, static_cast<u8>(details.size() + 4 + 3)}, details, {0x82, 0x02, 0x81, 0x02},
                         Text8("x")});
  Start();
  Proactive(cmd);
  const Bytes r = Sent(MOBI_SAP_TERMINAL_RESPONSE_REQ);
  // 102 echoed bytes of details, 4 of device identities and 3 of result make 109. These details
  // still fit the response and are therefore echoed, unlike the 251 bytes of the earlier test.
  ASSERT_EQ(r.size(), details.size() + 4 + 3);
  EXPECT_EQ(Bytes(r.end() - 3, r.end()), (Bytes{0x03, 0x01, 0x32}));
  EXPECT_EQ(Count(PROCESS_MMI, STK_MMI_DISPLAY_TEXT_IND), 0u);
}

TEST_F(StkMmiTest, ConfirmedCallIsPlacedAndAnsweredByItsOutcome) {
  const Bytes call = Cmd(0x10, 0x00, Obj(0x86, {0x81, 0x01, 0x20}));
  // Bodies after the 12-byte header: MO_SETUP_CNF (call 1), the connect
  // of call 2 and of call 1, the network's clearing (cause 17), the
  // user's release (call 1 after the seven call states).
  const Bytes started{1, 1}, other{2}, connected{1}, network{0x47, 0x11, 0, 0, 0, 0, 0, 0, 0, 1};
  // The call number stands in the eighth byte here, behind seven call states, while the network's
  // clearing carries it in the tenth; the toolkit has to look in a different place for each
  // message.
  const Bytes user{0, 0, 0, 0, 0, 0, 0, 1};
  struct Step {
    u8 from;
    t_OperationType op;
    Bytes body;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Bytes tail;
  };
  // The indication has no name of its own, so it is derived from the confirmation by exchanging
  // the kind of the operation.
  const t_OperationType kDisconnectInd = upv_OpWithKind(APPI_CALL_DISCONNECT_CNF, UPV_IND);
  // The card is answered by the end of the call set-up, not by its start. The connect of call 2 in
  // the first row belongs to a call of somebody else and must change nothing. The network's cause
  // 0x11 is sent with 0x80 added, as 21 91, both when the set-up is refused and when the started
  // call is cleared. A release by the user becomes result 23.
  const Case cases[] = {
      {"connected",
       {{PROCESS_SPC, APPI_CALL_MO_SETUP_CNF, started}, {PROCESS_SPC, APPI_CALL_MO_CONNECT_IND, other},
        {PROCESS_SPC, APPI_CALL_MO_CONNECT_IND, connected}},
       {0x03, 0x01, 0x00}},
      {"refused", {{PROCESS_SPC, APPI_CALL_MO_SETUP_ERR, {0x47, 0x11}}}, {0x03, 0x02, 0x21, 0x91}},
      {"cleared by the network",
       {{PROCESS_SPC, APPI_CALL_MO_SETUP_CNF, started}, {PROCESS_SPC, APPI_CALL_ASYNC_DISCONNECT_IND, network}},
       {0x03, 0x02, 0x21, 0x91}},
      {"cleared by the user",
       {{PROCESS_SPC, APPI_CALL_MO_SETUP_CNF, started}, {PROCESS_SPC, kDisconnectInd, user}}, {0x03, 0x01, 0x23}},
  };
  for (const Case& c : cases) {
    Start();
    Proactive(call);
    AppiToProc(STK_MMI_SETUP_CALL_RSP, {1, 0, 0, 0});
    const spvtest::Received* r = Last(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ);
    ASSERT_NE(r, nullptr);
    const auto q = Ind<t_spc_AppiMoSetupReq>(r);
    EXPECT_STREQ(q.s_CalledNumber.a_PhoneNumber, "1002");
    EXPECT_EQ(q.v_RestrictionCmd, 0);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // Checked before each step, so every message except the last is proved to leave the toolkit
      // waiting and the card unanswered.
      EXPECT_EQ(State(), a_stk_CallWait) << c.what;
      EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_TERMINAL_RESPONSE_REQ), 0u) << c.what;
      AppiToProc(c.steps[i].op, c.steps[i].body, c.steps[i].from);
    }
    EXPECT_EQ(Tail(), c.tail) << c.what;
    EXPECT_EQ(State(), a_stk_SIMWait) << c.what;
    ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  }
}

// ---------------------------------------------------------------- notifications, refresh, browser

TEST_F(StkMmiTest, NotificationsRunTheirServiceAndAnswerByItsOutcome) {
  // SMS-SUBMIT to "12" with 8-bit "Hi", SC +4412; packing asked.
  const Bytes tpdu{0x01, 0x00, 0x02, 0x81, 0x21, 0x00, 0x04, 0x02, 'H', 'i'};
  // Qualifier 01 asks the handset to pack the text, so the 8-bit "Hi" of this TPDU has to be
  // converted before it is sent.
  const Bytes sms = Cmd(0x13, 0x01, Cat({Obj(0x85, Str("Sending")), Obj(0x86, {0x91, 0x44, 0x21}), Obj(0x8B, tpdu)}));
  // "*#21#" (interrogate call forwarding) and the USSD "*100#" packed.
  const Bytes ss = Cmd(0x11, 0x00, Obj(0x89, {0xFF, 0xBA, 0x12, 0xFB}));
  // 0F is the coding byte, and the five bytes after it are "*100#" in 7-bit packing; the toolkit
  // unpacks them before it asks the supervisor.
  const Bytes ussd = Cmd(0x12, 0x00, Obj(0x8A, {0x0F, 0xAA, 0x18, 0x0C, 0x36, 0x02}));
  // 21 F3 is "123", the first digit in the low half of each byte and F as filler.
  const Bytes dtmf = Cmd(0x14, 0x00, Obj(0xAC, {0x21, 0xF3}));
  struct Case {
    const char* what;
    Bytes command;
    u8 server;
    t_OperationType request, answerOp;
    Bytes requestBody;  // the first bytes after the 12-byte header
    Bytes answer;       // the service's answer after the header
    Bytes tail;         // the response after details and devices
    t_OperationType toMmi;  // the screens' outcome (0: none)
    Bytes result = {};  // SEND SS: the network's result the supervisor sends after its confirmation
  };
  // Packed "Hi" with the DCS made 7-bit: length 14, SC 3 bytes, TPDU.
  const Bytes pdu{0, 0, 14, 3, 0x91, 0x44, 0x21, 0x01, 0x00, 0x02, 0x81, 0x21, 0x00, 0x00, 0x02, 0xC8, 0x34};
  // The answer arrives unpacked with its alphabet and coding byte. The card gets it as coding 00
  // and packed text, "OK" being CF 25.
  const Bytes ussdOk = Cat({{UPV_ALPHABET_GSM, 0x0F}, Str("OK")});
  // In an error answer the first byte chooses the result and the second its detail. For a short
  // message, kind 3 is the network's cause, sent with 0x80 added (2A becomes AA), and kind 16
  // gives 20 00. Errors of kind 3 give 34 for SS and 37 for USSD with the code unchanged. For SEND
  // SS the four result bytes follow the 00, and their own count is left out.
  const Case cases[] = {
      {"sms sent", sms, PROCESS_SPM, APPI_SMS_SEND_MSG_PDU_REQ, APPI_SMS_SEND_MSG_PDU_CNF, pdu, {0},
       {0x03, 0x01, 0x00}, STK_MMI_SEND_SM_CNF},
      {"sms refused by the network", sms, PROCESS_SPM, APPI_SMS_SEND_MSG_PDU_REQ, APPI_SMS_SEND_MSG_PDU_ERR, pdu,
       {3, 0x2A}, {0x03, 0x02, 0x35, 0xAA}, STK_MMI_SEND_SM_ERR},
      {"sms not usable", sms, PROCESS_SPM, APPI_SMS_SEND_MSG_PDU_REQ, APPI_SMS_SEND_MSG_PDU_ERR, pdu, {16, 1},
       {0x03, 0x02, 0x20, 0x00}, STK_MMI_SEND_SM_ERR},
      // interrogateSS (14) answered with ss-Status 5.
      {"ss done", ss, PROCESS_SPS, APPI_SS_INTERROGATION_REQ, sps_Cnf(APPI_SS_INTERROGATION_REQ), {0, 0x21}, {0x21},
       {0x03, 0x05, 0x00, 0x0E, 0x80, 0x01, 0x05}, STK_MMI_SEND_SS_CNF, {4, 0x0E, 0x80, 0x01, 0x05}},
      {"ss return error", ss, PROCESS_SPS, APPI_SS_INTERROGATION_REQ, sps_Err(APPI_SS_INTERROGATION_REQ), {0, 0x21},
       {3, 0x0D}, {0x03, 0x02, 0x34, 0x0D}, STK_MMI_SEND_SS_ERR},
      {"ussd answered", ussd, PROCESS_SPS, APPI_SS_UNSTRUCTURED_SEND_REQ, sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ),
       Cat({{0, 1, UPV_ALPHABET_GSM, 0x0F}, Str("*100#"), {0}}), ussdOk,
       {0x03, 0x01, 0x00, 0x0D, 0x03, 0x00, 0xCF, 0x25}, STK_MMI_SEND_SS_CNF},
      {"ussd error", ussd, PROCESS_SPS, APPI_SS_UNSTRUCTURED_SEND_REQ, sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ), {},
       {3, 0x22}, {0x03, 0x02, 0x37, 0x22}, STK_MMI_SEND_SS_ERR},
      {"dtmf sent", dtmf, PROCESS_SPC, APPI_CALL_DTMF_SEND_REQ, APPI_CALL_DTMF_SEND_FINISH_IND, Str("123"), {1, 0, 0},
       {0x03, 0x01, 0x00}, 0},
  };
  t_spc_Call sl_Call{};
  sl_Call.v_CallState = SPC_ACTIVE;
  // DTMF needs an active call, so a local record takes the place of the call table's first entry.
  // The global must be cleared before this function returns, because it points into the stack.
  p_spc_Call[0] = &sl_Call;
  for (const Case& c : cases) {
    Start();
    Proactive(c.command);
    const auto n = Ind<t_stk_AppiNotificationInd>(Last(PROCESS_MMI, STK_MMI_NOTIFICATION_IND));
    // Byte 5 of the command is its type: D0, the length, 81, 03 and the number come before it.
    // This holds while the command is shorter than 128 bytes and has a one-byte length.
    EXPECT_EQ(n.v_TypeOfCommand, c.command[5]) << c.what;
    EXPECT_EQ(State(), a_stk_MmiWait) << c.what;
    EXPECT_EQ(Count(c.server, c.request), 0u) << c.what << ": not before the screens agree";
    AppiToProc(STK_MMI_NOTIFICATION_RSP, {1, 0, 0, 0});
    const spvtest::Received* r = Last(c.server, c.request);
    ASSERT_NE(r, nullptr) << c.what;
    EXPECT_EQ(r->appi(0, c.requestBody.size()), c.requestBody) << c.what;
    EXPECT_EQ(State(), a_stk_ServiceWait) << c.what;
    AppiToProc(c.answerOp, c.answer, c.server);
    // SEND SS ends in two messages: the supervisor's confirmation says that it worked, and the
    // network's result follows separately. The card must not be answered until the second has
    // come.
    if (!c.result.empty()) {
      EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_TERMINAL_RESPONSE_REQ), 0u) << c.what << ": not before the result";
      AppiToProc(APPI_SS_ASN1_NOTIFY_IND, c.result, c.server);
    }
    EXPECT_EQ(Tail(), c.tail) << c.what;
    if (c.toMmi != 0) {
      EXPECT_EQ(Count(PROCESS_MMI, c.toMmi), 1u) << c.what;
    }
    // The screens acknowledge the report whenever it comes.
    AppiToProc(STK_MMI_REPORT_RSP, {0});
    // The two acknowledgements fall before and after this confirmation, in a_stk_SIMWait and in
    // idle, and neither may be reported as unexpected.
    ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
    AppiToProc(STK_MMI_REPORT_RSP, {0});
    EXPECT_EQ(Gd(), std::vector<u32>{}) << c.what;
  }
  const auto n = Ind<t_stk_AppiNotificationInd>(Last(PROCESS_MMI, STK_MMI_NOTIFICATION_IND));
  // DTMF was the last row and has no alpha identifier, and the indication says so by its alphabet
  // value instead of an empty text.
  EXPECT_EQ(n.s_AlphaId.v_Alphabet, STK_ALPHABET_NONE);
  // Cleared here and set again just below, so that the next part starts with an active call of its
  // own.
  p_spc_Call[0] = nullptr;
  // The call ends before the digits went: the card hears there is no call.
  p_spc_Call[0] = &sl_Call;
  Start();
  Proactive(dtmf);
  AppiToProc(STK_MMI_NOTIFICATION_RSP, {1, 0, 0, 0});
  ASSERT_EQ(State(), a_stk_ServiceWait);
  // The call is removed from the table before its end is announced, so the toolkit finds no call
  // when it handles the message.
  p_spc_Call[0] = nullptr;
  AppiToProc(APPI_CALL_ASYNC_DISCONNECT_IND, {0x47, 0x10}, PROCESS_SPC);
  EXPECT_EQ(Tail(), (Bytes{0x03, 0x02, 0x20, 0x07}));
  EXPECT_EQ(State(), a_stk_SIMWait);
  ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  // DTMF without a call; a notification the user refused.
  Start();
  Proactive(dtmf);
  // The screens agree first, and the missing call is found when the service is to start; that is
  // why the toolkit answers here and not on arrival of the command.
  AppiToProc(STK_MMI_NOTIFICATION_RSP, {1, 0, 0, 0});
  EXPECT_EQ(Tail(), (Bytes{0x03, 0x02, 0x20, 0x07}));
  EXPECT_EQ(Count(PROCESS_SPC, APPI_CALL_DTMF_SEND_REQ), 0u);
  ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  Start();
  Proactive(sms);
  AppiToProc(STK_MMI_COMMAND_RJT, {1, 18, 16});
  EXPECT_EQ(Tail(), (Bytes{0x03, 0x01, 0x10}));
  EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_SEND_MSG_PDU_REQ), 0u);
}

// SEND SS done: the network's result (operation code and parameters) goes
// to the card as the result's additional information.
TEST_F(StkMmiTest, SendSsResultCarriesTheNetworksDetails) {
  const Bytes ss = Cmd(0x11, 0x00, Obj(0x89, {0xFF, 0xBA, 0x12, 0xFB}));
  // The first byte counts what follows: 0E and 199 parameter bytes, 200 in all.
  Bytes longResult{200, 0x0E};
  for (u8 i = 0; i < 199; ++i) longResult.push_back(i);
  // The result's value is 00 and the 200 bytes, so 201, which needs the long length 81 C9. The
  // copy below starts at the third byte because the count is dropped and 0E is already written
  // here.
  Bytes longTail{0x03, 0x81, 201, 0x00, 0x0E};
  longTail.insert(longTail.end(), longResult.begin() + 2, longResult.end());
  struct Case {
    const char* what;
    Bytes result;  // APPI_SS_ASN1_NOTIFY_IND body
    Bytes tail;
    std::vector<u32> gd;
  };
  // A length that cannot be right must not lead to reading beyond the message. 241 is claimed with
  // two bytes present, and 242 does not even fit the field. Both times the card gets a plain 00,
  // since the service itself succeeded, and the report carries the length that was refused.
  const Case cases[] = {
      {"no result parameters", {0}, {0x03, 0x01, 0x00}, {}},
      {"long result, two-byte length", longResult, longTail, {}},
      {"length past its message", {241, 0x0E, 0x80}, {0x03, 0x01, 0x00}, {STK_GD_SS_RESULT | 241}},
      {"length past its field", {242}, {0x03, 0x01, 0x00}, {STK_GD_SS_RESULT | 242}},
  };
  for (const Case& c : cases) {
    Start();
    Proactive(ss);
    AppiToProc(STK_MMI_NOTIFICATION_RSP, {1, 0, 0, 0});
    AppiToProc(sps_Cnf(APPI_SS_INTERROGATION_REQ), {0x21}, PROCESS_SPS);
    // A second confirmation changes nothing.
    AppiToProc(sps_Cnf(APPI_SS_INTERROGATION_REQ), {0x21}, PROCESS_SPS);
    EXPECT_EQ(State(), a_stk_ServiceWait) << c.what;
    EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_TERMINAL_RESPONSE_REQ), 0u) << c.what;
    // Forgets what the repeated confirmation may have reported, so that the list compared below
    // belongs to the result alone.
    din3_GdClearReports();
    AppiToProc(APPI_SS_ASN1_NOTIFY_IND, c.result, PROCESS_SPS);
    EXPECT_EQ(Tail(), c.tail) << c.what;
    EXPECT_EQ(Gd(), c.gd) << c.what;
    EXPECT_EQ(State(), a_stk_SIMWait) << c.what;
    ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  }
  // A result nobody waits for (the SS was refused) is not sent.
  Start();
  Proactive(ss);
  AppiToProc(STK_MMI_NOTIFICATION_RSP, {1, 0, 0, 0});
  AppiToProc(sps_Err(APPI_SS_INTERROGATION_REQ), {3, 0x0D}, PROCESS_SPS);
  ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  AppiToProc(APPI_SS_ASN1_NOTIFY_IND, {1, 0x0E}, PROCESS_SPS);
  // The one response is that for the refusal; the late result has not added a second.
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_TERMINAL_RESPONSE_REQ), 1u);
}

TEST_F(StkMmiTest, NotificationsThatCannotRunAreAnsweredAtOnce) {
  Bytes longTpdu{0x01, 0x00, 0x02, 0x81, 0x21, 0x00, 0x04, 170};
  // 178 bytes in total, 8 of header and address and 170 of text. The command does not ask for
  // packing, so the TPDU fails by its size, with result 30.
  longTpdu.resize(8 + 170, 'x');
  Bytes long8bit{0x01, 0x00, 0x02, 0x81, 0x21, 0x00, 0x04, 165};
  // 173 bytes with a text of 165. Its command asks for packing, and 8-bit user data cannot exceed
  // 140 octets, so the content is at fault and the result is 32.
  long8bit.resize(8 + 165, 'x');
  struct Case {
    const char* what;
    Bytes command;
    Bytes tail;
  };
  // Result 36 means that the needed object is missing, 32 that its content is wrong and 30 that it
  // is too large or of a kind not supported. The file count claims 2 while one path of three
  // identifiers follows. 22 bytes of digits are 44 digits. The URL has 141 bytes.
  const Case cases[] = {
      {"sms without tpdu", Cmd(0x13, 0x00, Obj(0x85, Str("x"))), {0x03, 0x01, 0x36}},
      {"sms past the record", Cmd(0x13, 0x00, Obj(0x8B, longTpdu)), {0x03, 0x01, 0x30}},
      {"sms address of one byte", Cmd(0x13, 0x00, Cat({Obj(0x86, {0x91}), Obj(0x8B, {0x01, 0x00})})),
       {0x03, 0x01, 0x32}},
      {"packing a tpdu cut short", Cmd(0x13, 0x01, Obj(0x8B, {0x01, 0x00, 0x02, 0x81})), {0x03, 0x01, 0x32}},
      {"packing 8-bit data past 140 octets", Cmd(0x13, 0x01, Obj(0x8B, long8bit)), {0x03, 0x01, 0x32}},
      {"ss without string", Cmd(0x11, 0x00, {}), {0x03, 0x01, 0x36}},
      {"ss filler inside", Cmd(0x11, 0x00, Obj(0x89, {0xFF, 0xFA, 0x12})), {0x03, 0x01, 0x32}},
      {"ussd in UCS2", Cmd(0x12, 0x00, Obj(0x8A, {0x48, 0x00, 0x41})), {0x03, 0x01, 0x30}},
      {"ussd without text", Cmd(0x12, 0x00, Obj(0x8A, {0x0F})), {0x03, 0x01, 0x32}},
      {"dtmf pause", Cmd(0x14, 0x00, Obj(0xAC, {0xC1})), {0x03, 0x01, 0x32}},
      {"dtmf of 44 digits", Cmd(0x14, 0x00, Obj(0xAC, Bytes(22, 0x11))), {0x03, 0x01, 0x30}},
      {"refresh type 5", Cmd(0x01, 0x05, {}), {0x03, 0x01, 0x32}},
      {"file change without files", Cmd(0x01, 0x01, {}), {0x03, 0x01, 0x36}},
      {"file count wrong", Cmd(0x01, 0x01, Obj(0x92, {2, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x07})), {0x03, 0x01, 0x32}},
      {"browser without url", Cmd(0x15, 0x00, {}), {0x03, 0x01, 0x36}},
      {"url past its field", Cmd(0x15, 0x00, Obj(0xB1, Bytes(141, 'u'))), {0x03, 0x01, 0x30}},
  };
  for (const Case& c : cases) {
    Start();
    Proactive(c.command);
    EXPECT_EQ(Tail(), c.tail) << c.what;
    // None of the three indications may have gone out: the user must not be asked about a service
    // that cannot run.
    EXPECT_EQ(Count(PROCESS_MMI, STK_MMI_NOTIFICATION_IND) + Count(PROCESS_MMI, STK_MMI_REFRESH_IND) +
                  Count(PROCESS_MMI, STK_MMI_LAUNCH_BROWSER_IND),
              0u)
        << c.what;
    EXPECT_EQ(State(), a_stk_SIMWait) << c.what;
    ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  }
}

TEST_F(StkMmiTest, RefreshGoesToSimAccessAndEndsTheScreensWait) {
  // EF SMSP and EF AD under DF GSM / TELECOM; a file the handset does not keep.
  const Bytes files{3, 0x3F, 0x00, 0x7F, 0x10, 0x6F, 0x42, 0x3F, 0x00, 0x7F, 0x20, 0x6F, 0xAD,
                    0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x99};
  struct Case {
    const char* what;
    u8 type;
    t_OperationType request, answerOp;
    Bytes answer, tail;  // tail empty: no response (a reset)
  };
  // The confirmation's byte chooses between 00 and 03, the latter for a refresh that read further
  // files. An error becomes 20 00. Type 4 takes another request and gets no terminal response,
  // because the card is being reset and with it the session that would receive one.
  const Case cases[] = {
      {"file change", 1, APPI_ACC_REFRESH_REQ, APPI_ACC_REFRESH_CNF, {0}, {0x03, 0x01, 0x00}},
      {"more files read", 0, APPI_ACC_REFRESH_REQ, APPI_ACC_REFRESH_CNF, {1}, {0x03, 0x01, 0x03}},
      {"refresh failed", 3, APPI_ACC_REFRESH_REQ, APPI_ACC_REFRESH_ERR, {2, 5}, {0x03, 0x02, 0x20, 0x00}},
      {"sim reset", 4, APPI_ACC_RESET_REQ, APPI_ACC_RESET_CNF, {}, {}},
  };
  for (const Case& c : cases) {
    Start();
    // Type 1 is the one row that needs a file list; without it the command would be refused with
    // 36.
    Proactive(Cmd(0x01, c.type, c.type == 1 ? Obj(0x92, files) : Bytes{}));
    const auto i = Ind<t_stk_AppiRefreshInd>(Last(PROCESS_MMI, STK_MMI_REFRESH_IND));
    EXPECT_EQ(i.v_RefreshType, c.type) << c.what;
    const spvtest::Received* r = Last(PROCESS_ACC, c.request);
    ASSERT_NE(r, nullptr) << c.what;
    if (c.request == APPI_ACC_REFRESH_REQ) {
      const auto q = Ind<t_acc_AppiRefreshReq>(r);
      EXPECT_EQ(q.v_InitType, c.type) << c.what;
      if (c.type == 1) {
        // Three paths went in and two identifiers come out: 6F42 and 6FAD are translated, while
        // 6F99 is left out without failing the refresh.
        EXPECT_EQ((Bytes{q.v_NumFiles, q.a_IndexId[0], q.a_IndexId[1]}), (Bytes{2, UPV_EF_SMSP, UPV_EF_AD}));
      }
    }
    EXPECT_EQ(State(), a_stk_ServiceWait) << c.what;
    AppiToProc(c.answerOp, c.answer, PROCESS_ACC);
    // The MMI hears of the end whatever the outcome, failure and reset included, or its refresh
    // screen would stay.
    EXPECT_EQ(Count(PROCESS_MMI, STK_MMI_REFRESH_CNF), 1u) << c.what;
    EXPECT_EQ(Tail(), c.tail) << c.what;
    EXPECT_EQ(State(), c.tail.empty() ? a_stk_Idle : a_stk_SIMWait) << c.what;
    if (!c.tail.empty()) ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  }
}

TEST_F(StkMmiTest, LaunchBrowserReachesTheMmiWithItsUrl) {
  Start();
  Proactive(Cmd(0x15, 0x02, Cat({Obj(0xB1, Str("http://a.b/")), Obj(0xB2, {0x03}), Obj(0x85, Str("Web")),
                                 Obj(0xB3, Cat({{0x04}, Str("gw")}))})));
  const auto b = Ind<t_stk_AppiLaunchBrowserInd>(Last(PROCESS_MMI, STK_MMI_LAUNCH_BROWSER_IND));
  // Qualifier 02 is passed on as the launch condition, and the bearer list is copied from its
  // object.
  EXPECT_EQ((Bytes{b.v_CommandNumber, b.v_LaunchCondition, b.a_Bearer[0]}), (Bytes{1, 2, 0x03}));
  EXPECT_STREQ(reinterpret_cast<const char*>(b.a_Url), "http://a.b/");
  // The gateway object begins with coding byte 04, which is removed; the text alone reaches the
  // MMI.
  EXPECT_STREQ(reinterpret_cast<const char*>(b.a_GatewayIdentity), "gw");
  EXPECT_STREQ(b.s_AlphaId.a_AlphaId, "Web");
  EXPECT_EQ(State(), a_stk_MmiWait);
  AppiToProc(STK_MMI_LAUNCH_BROWSER_RSP, {1, 0, 0, 0});
  EXPECT_EQ(Tail(), (Bytes{0x03, 0x01, 0x00}));
  ToProc(MOBI_SAP_TERMINAL_RESPONSE_CNF, {0x90}, PROCESS_SAP);
  // The browser's refusal (cause select 178) is a launch browser error.
  Start();
  // The URL object is present but empty, which is accepted and leads to the MMI. Leaving the
  // object out altogether is answered with 36, as the table of refused notifications shows.
  Proactive(Cmd(0x15, 0x00, Obj(0xB1, {})));
  AppiToProc(STK_MMI_COMMAND_RJT, {1, 178, 2});
  // Cause select 178 gives result 26, and the browser's own code 2 follows as its detail.
  EXPECT_EQ(Tail(), (Bytes{0x03, 0x02, 0x26, 0x02}));
}
