// Factory and test commands: injected keys, key reporting, lights and
// vibrator, the LCD colour test, the part test, the identification lines,
// the trace and blocking switches, the emergency-call test, the cell lock.
#include <regex>
#include <string>
#include <vector>

#include "atp9int.h"
#include "atptest.h"
#include "din3gd.h"
#include "din7idle.h"
#include "hfda.h"
#include "hkbd.h"
#include "hostbus.h"
#include "l1a.h"
#include "rtktest.h"
#include "rtktestcore.h"
#include "tipc.h"
#include "trace.h"

namespace {

using atptest::AtpTest;
using atptest::Seen;

const std::string OK = "\r\nOK\r\n", ERR = "\r\nERROR\r\n";

// The vibrator register and the LCD's data port as the test sees them.
u16 g_Gpio, g_LcdLast;
// Counts writes to the LCD's data port alone; writes to the other addresses of the device are not
// counted.
u32 g_LcdWrites;
// Every address in the attached range reads and writes the one variable, so the test can preset
// the register and see which bits a command changes.
const t_hostbus_Device kGpio = {"gpio", nullptr, nullptr, [](u32) { return g_Gpio; },
                                 [](u32, u16 v) { g_Gpio = v; }, nullptr, nullptr, nullptr};
const t_hostbus_Device kLcd = {"lcd", nullptr, nullptr, [](u32) -> u16 { return 0; },
                               [](u32 a, u16 v) {
                                 // The comma keeps both actions under the if: for another address
                                 // neither the colour nor the count changes.
                                 if (a == 0x02000002) g_LcdLast = v, ++g_LcdWrites;
                               },
                               nullptr, nullptr, nullptr};

// Stands in for the DSP's version reader; the 1234 turns up again in the AT+TEST line.
u16 DspVersion() { return 1234; }

class AtpFactory : public AtpTest {
 protected:
  void SetUp() override {
    AtpTest::SetUp();
    // The bus keeps its devices from one test to the next, so they are attached just once, when
    // nobody owns the address yet.
    if (hostbus_Owner(0xFFFF840A) == nullptr) hostbus_Attach(&kGpio, 0xFFFF840A, 0xFFFF840B);
    if (hostbus_Owner(0x02000002) == nullptr) hostbus_Attach(&kLcd, 0x02000000, 0x02000003);
    p_atp_ReadDspVersion = DspVersion;
    // Both key switches are globals. They are cleared here and again in TearDown, so that a test
    // that stops halfway does not leave key output on for the next one.
    gv_IsKeyTraceOK = gv_IsKeyTraceOnOff = 0;
    // The watch has to be set before the first command, as the tests look for the messages these
    // processes were sent.
    Watch({PROCESS_EDP, PROCESS_CYC, PROCESS_ENV});
    Output();
  }
  void TearDown() override {
    gv_IsKeyTraceOK = gv_IsKeyTraceOnOff = 0;
    AtpTest::TearDown();
  }
  // Drops waiting output first, so the answer belongs to this line alone.
  static std::string Ask(const std::string& vp_Line) {
    Output();
    Line(vp_Line + "\r");
    return Output();
  }
  // Skips the eight header bytes, so index 0 is the first body byte. The message must be at least
  // that long.
  static std::vector<u8> Body(const Seen& s) { return std::vector<u8>(s.a_Msg.begin() + 8, s.a_Msg.end()); }
  static std::vector<Seen> All(u8 vp_To) {
    std::vector<Seen> v;
    for (t_OperationType op : {MOBI_HKBD_KEY_PRESSED_IND, MOBI_HKBD_KEY_INFO_IND})
      for (const Seen& s : Sent(vp_To, op)) v.push_back(s);
    return v;
  }
  static void KeyEvent(u8 vp_Code, u8 vp_Digit, u8 vp_Type) {
    To53(PROCESS_HKBD, MOBI_HKBD_KEY_PRESSED_TO_ATP_IND, {vp_Code, vp_Digit, vp_Type, 0});
  }
};

// KEY: number -> the two messages as from the keyboard driver to the editor.
TEST_F(AtpFactory, KeysAreInjectedByTheirNumber) {
  // Digit keys share code 3 and differ in the digit, where 10 is the key 0. Other keys have a code
  // of their own and digit 0: number 23 is code 19. Number 26 answers OK and still sends nothing.
  struct Case {
    const char* param;
    std::string answer;
    int code, digit;  // code -1: nothing sent
  } const cases[] = {
      {"5", OK, 3, 5},   {"10", OK, 3, 10}, {"1", OK, 3, 1},   {"23", OK, 19, 0}, {"11", OK, 8, 0},
      {"13", OK, 12, 0}, {"29", OK, 15, 0}, {"26", OK, -1, 0}, {"16", ERR, -1, 0}, {"0", ERR, -1, 0},
      {"30", ERR, -1, 0}, {"123", ERR, -1, 0},
  };
  for (const Case& c : cases) {
    const size_t vl_Before = Sent(PROCESS_EDP, MOBI_HKBD_KEY_PRESSED_IND).size();
    hostbus_Write16(0xFFFF940A, 0);
    EXPECT_EQ(Ask(std::string("AT+KEY=") + c.param), c.answer) << c.param;
    const std::vector<Seen> p = Sent(PROCESS_EDP, MOBI_HKBD_KEY_PRESSED_IND);
    const std::vector<Seen> i = Sent(PROCESS_EDP, MOBI_HKBD_KEY_INFO_IND);
    if (c.code < 0) {
      EXPECT_EQ(p.size(), vl_Before) << c.param;
      continue;
    }
    // Both sizes are asserted first, because back() on an empty list is undefined.
    ASSERT_EQ(p.size(), vl_Before + 1) << c.param;
    ASSERT_EQ(i.size(), vl_Before + 1) << c.param;
    // The sender must read as the keyboard driver, so the editor sees the same message as for a
    // real key press.
    EXPECT_EQ(p.back().v_From, PROCESS_HKBD);
    EXPECT_EQ(p.back().a_Msg.size(), HKBD_MSG_LENGTH);
    EXPECT_EQ(Body(p.back())[0], c.code) << c.param;
    EXPECT_EQ(Body(p.back())[1], c.digit) << c.param;
    EXPECT_EQ(Body(i.back())[0], c.code) << c.param;
    EXPECT_EQ(Body(i.back())[1], 0) << c.param;  // a short press
    EXPECT_EQ(Body(i.back())[2], c.digit) << c.param;
  }
}

// A keyboard mailbox at its limit: OK, and the key dropped.
TEST_F(AtpFactory, AFullKeyboardMailboxDropsTheKey) {
  // The limit is tested on a mailbox that stays full. The loop below makes sure that this task
  // serves none of the processes used here, which would empty the mailbox or find it crowded.
  const u8 vl_Task = Rtk06_3DetermineTaskNumber(PROCESS_WCTR);
  for (u8 p : {PROCESS_ATPCTM, PROCESS_MMI, PROCESS_EDP, PROCESS_CYC, PROCESS_ENV})
    ASSERT_NE(vl_Task, Rtk06_3DetermineTaskNumber(p)) << "a task nobody runs";
  const u8 vl_Saved[3] = {v_hkb_Mailbox[0], v_hkb_Mailbox[1], v_hkb_Mailbox[2]};
  v_hkb_Mailbox[0] = v_hkb_Mailbox[1] = v_hkb_Mailbox[2] = vl_Task;  // nobody reads it
  const u16 vl_Have = RtkNumberMsgInMailBox(vl_Task, RTK_COUNT_NORMAL | RTK_COUNT_SAVED);
  // Stops one short of the limit: with a limit of 10 and an empty mailbox it sends 9. The first
  // key then still passes, and one more message after it reaches the limit.
  for (u16 k = vl_Have; k + 1 < a_hkbd_MaxMailbox[2]; ++k)
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HKBD), rtk_MakeIdentity(0, PROCESS_WCTR), MOBI_HKBD_KEY_PRESSED_IND);
  EXPECT_EQ(Ask("AT+KEY=5"), OK);
  EXPECT_EQ(Sent(PROCESS_EDP, MOBI_HKBD_KEY_PRESSED_IND).size(), 1u) << "one below the limit";
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HKBD), rtk_MakeIdentity(0, PROCESS_WCTR), MOBI_HKBD_KEY_PRESSED_IND);
  EXPECT_EQ(Ask("AT+KEY=5"), OK);
  EXPECT_EQ(Sent(PROCESS_EDP, MOBI_HKBD_KEY_PRESSED_IND).size(), 1u) << "at the limit";
  // The mailbox table is global and would make later tests drop their keys, so it is put back.
  std::copy(vl_Saved, vl_Saved + 3, v_hkb_Mailbox);
  // The messages stay in the mailbox nobody reads: not a leak of the commands.
  v_FreeAtStart -= RtkNumberMsgInMailBox(vl_Task, RTK_COUNT_NORMAL | RTK_COUNT_SAVED) - vl_Have;
}

TEST_F(AtpFactory, KeyReportingAndKeyCheck) {
  // Each row starts from the state the row before left. A valid +KEYTRACE also ends check mode,
  // while +KEYCHKON leaves reporting as it was. A refused value changes neither flag, and nN
  // counts as ON.
  struct Mode {
    const char* line;
    std::string answer;
    u8 check, report;
  } const modes[] = {
      {"AT+KEYCHKON", OK, 1, 0}, {"AT+KEYTRACE=ON", OK, 0, 1}, {"AT+KEYTRACE=off", OK, 0, 0},
      {"AT+KEYTRACE=nN", OK, 0, 1}, {"AT+KEYTRACE=OX", ERR, 0, 1}, {"AT+KEYTRACE=O", ERR, 0, 1},
      {"AT+KEYCHKON", OK, 1, 1}, {"AT+KEYCHKOFF", OK, 0, 1},
  };
  for (const Mode& m : modes) {
    EXPECT_EQ(Ask(m.line), m.answer) << m.line;
    EXPECT_EQ(gv_IsKeyTraceOK, m.check) << m.line;
    EXPECT_EQ(gv_IsKeyTraceOnOff, m.report) << m.line;
  }
  // Reporting: press type (1 -> 2, 3 -> 1) and key number.
  struct Event {
    // Relies on the last row above, which left reporting on and check mode off. The number printed
    // is the one AT+KEY takes: code 19 gives 023, and code 3 with digit 5 gives 005.
    u8 code, digit, type;
    std::string line;
  } const reported[] = {
      {3, 5, 0, "\r\nKEYPAD> 00, 005\r\n"}, {3, 10, 1, "\r\nKEYPAD> 02, 010\r\n"},
      {19, 0, 3, "\r\nKEYPAD> 01, 023\r\n"}, {13, 0, 0, "\r\nKEYPAD> 00, 027\r\n"},
  };
  for (const Event& e : reported) {
    Output();
    KeyEvent(e.code, e.digit, e.type);
    EXPECT_EQ(Output(), e.line);
  }
  // Check mode: the key's character.
  ASSERT_EQ(Ask("AT+KEYCHKON"), OK);
  // Reporting is still on here, and yet just the character appears, so check mode takes
  // precedence. A key without a character, such as code 8, prints nothing.
  const Event checked[] = {{3, 7, 0, "\r\n7\r\n"}, {3, 10, 0, "\r\n0\r\n"}, {11, 0, 0, "\r\n*\r\n"},
                           {12, 0, 0, "\r\n#\r\n"}, {8, 0, 0, ""}};
  for (const Event& e : checked) {
    Output();
    KeyEvent(e.code, e.digit, e.type);
    EXPECT_EQ(Output(), e.line);
  }
  ASSERT_EQ(Ask("AT+KEYCHKOFF"), OK);
  ASSERT_EQ(Ask("AT+KEYTRACE=OFF"), OK);
  Output();
  KeyEvent(3, 5, 0);
  EXPECT_EQ(Output(), "") << "both off";
}

TEST_F(AtpFactory, LightsVibratorPartTestAndLcd) {
  g_Gpio = 0x0101;
  EXPECT_EQ(Ask("AT+VIBON"), OK);
  // Bit 3 alone changes, 0x0101 | 0x0008 = 0x0109. The other bits of the register must survive
  // both commands.
  EXPECT_EQ(g_Gpio, 0x0109);
  EXPECT_EQ(Ask("AT+VIBOFF"), OK);
  EXPECT_EQ(g_Gpio, 0x0101);

  EXPECT_EQ(Ask("AT+BLTON"), OK);
  const std::vector<Seen> on = Sent(PROCESS_CYC, 0x0910);
  ASSERT_EQ(on.size(), 1u);
  // Eight header bytes and the twelve body bytes compared below.
  ASSERT_EQ(on[0].a_Msg.size(), 20u);
  EXPECT_EQ(Body(on[0]), std::vector<u8>({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Ask("AT+BLTOFF"), OK);
  EXPECT_EQ(Sent(PROCESS_CYC, 0x0918).size(), 1u);
  EXPECT_EQ(Ask("AT+KYDON"), OK);
  EXPECT_EQ(Ask("AT+KYDOFF"), OK);
  const std::vector<Seen> keys = Sent(PROCESS_CYC, 0x09A0);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(Body(keys[0])[0], 1);
  EXPECT_EQ(Body(keys[1])[0], 0);

  // The part test: SLEEP 0 and 2 as from the key-action process.
  EXPECT_EQ(Ask("AT+SLEEP=0"), OK);
  EXPECT_EQ(Ask("AT+SLEEP=2"), OK);
  EXPECT_EQ(Ask("AT+SLEEP=1"), ERR);
  EXPECT_EQ(Ask("AT+TSMDON"), OK);
  EXPECT_EQ(Sent(PROCESS_ENV, 0x0A2B).size(), 1u);
  EXPECT_EQ(Ask("AT+TSMDOFF"), OK);
  const std::vector<Seen> steps = Sent(PROCESS_ENV, 0x1E23);
  // SLEEP=0, SLEEP=2 and TSMDOFF send one step each, with first bytes 1, 8 and 1; the refused
  // SLEEP=1 sends none.
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].v_From, 30);
  EXPECT_EQ(steps[0].a_Msg.size(), HKBD_MSG_LENGTH);
  EXPECT_EQ(Body(steps[0])[0], 1);
  EXPECT_EQ(Body(steps[1])[0], 8);
  EXPECT_EQ(Body(steps[2])[0], 1) << "TSMDOFF ends the program";
  EXPECT_EQ(Sent(PROCESS_CYC, 0x0910).size(), 2u);
  EXPECT_EQ(Sent(PROCESS_CYC, 0x0918).size(), 2u);

  // The LCD colour test fills the screen.
  const std::pair<const char*, u16> colours[] = {{"1", 0xF800}, {"2", 0x07E0}, {"3", 0x001F}};
  for (const auto& [param, colour] : colours) {
    g_LcdWrites = 0;
    g_LcdLast = 0;
    EXPECT_EQ(Ask(std::string("AT+SIMPTST=") + param), OK);
    // 128 x 128 = 16384 pixels at one write each. More writes are allowed, but the last one must
    // be the colour.
    EXPECT_GE(g_LcdWrites, 128u * 128u) << param;
    EXPECT_EQ(g_LcdLast, colour) << param;
  }
  EXPECT_EQ(Ask("AT+SIMPTST=4"), ERR);
  EXPECT_EQ(Ask("AT+SIMPTST=0"), ERR);
}

TEST_F(AtpFactory, IdentificationLines) {
  u8* id = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_IDENTITY);
  ASSERT_NE(id, nullptr);
  const u8 imei[7] = {0x35, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  // The seven bytes go in at offset 8 and come out as hex digits grouped 6, 2 and 6, followed by a
  // 0: 351234 56 789abc 0.
  std::copy(imei, imei + 7, id + 8);
  hfd2_31SaveBlockNameInRamImage(ATP_BLOCK_IDENTITY, id);
  const std::string t = Ask("AT+TEST");
  const std::regex form("\r\n@[^@]*@([^@]*@){5}1234@351234 56 789abc 0@0@\\$\r\n\r\nOK\r\n");
  EXPECT_TRUE(std::regex_match(t, form)) << t;
  // The pattern accepts any text in the version fields, so this one is looked up by its value.
  EXPECT_NE(t.find(std::string("@") + a_MAT_Version[1] + "@"), std::string::npos) << t;

  const std::string s = Ask("AT+SWVER");
  EXPECT_NE(s.find(GetBuildSoftwareVersion()), std::string::npos) << s;
  EXPECT_EQ(s.rfind("\r\n", 0), 0u) << s;
  EXPECT_EQ(s.substr(s.size() - OK.size()), OK);
}

TEST_F(AtpFactory, TraceBlockingSosCellLockAndBluetooth) {
  u8* p = hfd2_30ReadBlockNameInRamImage(0x0F79);
  ASSERT_NE(p, nullptr);
  // Set to 1 beforehand, so that the 0 expected after AT+TRACE must have been written by the
  // command.
  p[0] = 1;
  kidTraceEnable = 0;
  EXPECT_EQ(Ask("AT+TRACE"), OK);
  EXPECT_EQ(kidTraceEnable, 1);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F79)[0], 0);

  // Old reports have to go first, since the checks read report 0 as the one this command makes.
  din3_GdClearReports();
  Ask("AT+BLOCKING");
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F7B)[0], 1);
  ASSERT_GE(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_BLOCKING);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x7405F5FFu);
  // The flag is what TEST reports next.
  EXPECT_NE(Ask("AT+TEST").find("0@1@$"), std::string::npos);

  EXPECT_EQ(Ask("AT+SOS"), OK);
  const std::vector<Seen> sos = Sent(PROCESS_MMI, 0x7CFB);
  ASSERT_EQ(sos.size(), 1u);
  // Just the header: the message carries no body.
  EXPECT_EQ(sos[0].a_Msg.size(), 8u);

  v_l1a_LockedCell = 7;
  EXPECT_EQ(Ask("AT+GPRSCELL=512"), OK);
  EXPECT_EQ(v_l1a_LockedCell, 512);
  EXPECT_EQ(Ask("AT+GPRSCELL?"), "\r\n+GPRSCELL: 512\r\n\r\nOK\r\n");
  // 65536 is one more than 16 bits hold. Cut down, it would become 0; it must be refused, and the
  // 512 stays.
  EXPECT_EQ(Ask("AT+GPRSCELL=65536"), "\r\nERROR\r\n");
  EXPECT_EQ(v_l1a_LockedCell, 512);
  EXPECT_EQ(Ask("AT+BLUETH"), OK);
  // The lock is a global of layer 1 and has to be released for the tests that follow.
  v_l1a_LockedCell = 0;
}

// INFO: nine numbers, the format value by the time and date formats, the
// software and hardware versions.
TEST_F(AtpFactory, InfoLineWithItsFormatValue) {
  u8* f = hfd2_30ReadBlockNameInRamImage(0x0F5C);
  ASSERT_NE(f, nullptr);
  const struct {
    u8 time, byte2;
    const char* format;
  } cases[] = {{0, 1, "30"}, {0, 0, "46"}, {1, 1, "78"}, {1, 2, "94"}};
  for (const auto& c : cases) {
    // The formats are changed directly in the RAM image. Changing byte 1 alone from 0 to 1 moves
    // the value from 30 to 78, and byte 2 shifts it further, 78 to 94.
    f[1] = c.time;
    f[2] = c.byte2;
    const std::string a = Ask("AT+INFO");
    const std::string head = std::string("\r\n+INFO: 33,3,33,159,136,") + c.format + ",0,32894,36,\"" +
                             GetBuildSoftwareVersion() + "\",\"";
    EXPECT_EQ(a.rfind(head, 0), 0u) << a;
    // The hardware version is not compared; the check is that the line ends with its closing quote
    // and OK.
    EXPECT_EQ(a.substr(a.size() - OK.size() - 3), "\"\r\n" + OK) << a;
  }
}

}  // namespace
