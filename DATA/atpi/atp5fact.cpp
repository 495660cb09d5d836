// Factory and test commands: key injection and key reporting, lights,
// vibrator, LCD colour test, production test mode, identification lines,
// the trace switch, the forced blocking error, the emergency-call test,
// the part-test switch and the GPRS cell lock.
#include <cstdio>
#include <cstring>

#include "atp9int.h"
#include "atp9param.h"
#include "din7idle.h"
#include "dsptat.h"
#include "din3gd.h"
#include "hfda.h"
#include "hkbd.h"
#include "din5reg.h"
#include "hsc.h"
#include "l1a.h"
#include "settings.h"
#include "tipc.h"
#include "trace.h"

// Runs the factory and test commands. A command handler checks its parameters, acts through a
// register, a RAM image block, a global or a message to another process, and returns ATP_OK or
// ATP_ERROR. Answers with text are built in the shared a_atp_Result and sent before the handler
// returns. The two key trace flags link commands to atp5_715KeyTrace, which reads them when a key
// message arrives and writes the key to the PC. The DSP version is fetched through this pointer,
// so the routine behind it can be exchanged.
u16 (*p_atp_ReadDspVersion)() = DSP8_2ReadDSPVersion;

namespace {

using namespace atpparam;

enum : u32 { REG_WATCHDOG = 0xFFFF940Au, REG_VIBRATOR = 0xFFFF840Au };
enum : u16 { VIBRATOR_BIT = 1u << 3, BLOCK_TRACE_AT_START = 0x0F79, BLOCK_BLOCKING_TEST = 0x0F7B };
enum : u32 { GD_BLOCKING_TEST = 0x7405F5FFu };
enum : t_OperationType { APPI_SOS_CALL_IND = 0x7CFB };
enum : u8 { PART_TEST_END = 1, PART_TEST_STANDBY = 8, SETTINGS_IMEI = 3 };

// Key number -> key code of the keyboard driver (0: none). 1-10 are digits.
constexpr u8 ka_KeyCode[30] = {
    0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 0, digits 1-10
    8, 9, 12, 11, 2, 0, 0, 4, 0, 5,   // 11-20
    0, 16, 19, 6, 7, 0, 18, 14, 15,   // 21-29
};
// Numbers that are ERROR (26 is accepted and maps to no key code).
bool Refused(u32 n) { return n == 0 || n == 16 || n == 17 || n == 19 || n == 21 || n > 29; }

// The key number reported for a key code: the table backwards, 13 also 27.
u8 NumberOfKeyCode(u8 vp_Code) {
  // 13 is not in the table, so the search below would return 0 for it. Code 18 gives 27 as well,
  // from the table itself.
  if (vp_Code == 13) return 27;
  // Starts at 11 because keys 1-10 share code 3 and are told apart by their digit value. Code 4
  // gives 18; code 3 is not found and gives 0.
  for (u8 n = 11; n < sizeof ka_KeyCode; ++n)
    if (ka_KeyCode[n] == vp_Code) return n;
  return 0;
}

// The receiver sees vp_From as the sender, which lets this task pass on keys as if the keyboard
// process had sent them.
template <class T>
void SendAs(u8 vp_From, u8 vp_To, t_OperationType vp_Op, T& rp_Msg, u16 vp_Length = sizeof(T)) {
  rtk_SendMsg(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, rp_Msg, vp_Length);
}

void MainLight(bool vp_On) { atp5_SendMainLight(vp_On); }
void PartTest(u8 vp_Value) { atp5_SendPartTest(vp_Value); }

void Vibrator(bool vp_On) {
  // Read first and written back with one bit changed, so the register's other bits keep their
  // values.
  const u16 v = din5_Rd16(REG_VIBRATOR);
  din5_Wr16(REG_VIBRATOR, static_cast<u16>(vp_On ? v | VIBRATOR_BIT : v & ~VIBRATOR_BIT));
}

// CR LF, the text, CR LF; ERROR when it does not fit.
u8 Line(const char* pp_Text, bool vp_Prefix) {
  // Has to be cleared before the first character is written: the test below takes a set flag to
  // mean that this text was cut.
  v_atp_ResultCut = 0;
  u16 pos = 0;
  if (vp_Prefix)
    pos = atp3_214FillExtendedCmdResult(pos);  // with its line end
  else
    atp3_215AddCRLF(&pos);
  pos = atp3_PutText(pos, pp_Text);
  if (v_atp_ResultCut != 0) return ATP_ERROR;
  return atp3_231CrlfSendString(pos);
}

u8 Flag(u16 vp_Block) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? p[0] : 0;
}

// Changes only the first byte of the block. A missing block is skipped silently, so the calling
// command still answers OK.
void SaveFlag(u16 vp_Block, u8 vp_Value) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return;
  p[0] = vp_Value;
  hfd2_31SaveBlockNameInRamImage(vp_Block, p);
}

}  // namespace

u8 atp5_600KeyCommand() {
  din5_Wr16(REG_WATCHDOG, 0x3FFF);
  u32 n;
  // The key number is the last parameter. Without parameters the index stays 0 instead of wrapping
  // to 255.
  const u8 k = Cmd().v_NumberOfParam == 0 ? 0 : static_cast<u8>(Cmd().v_NumberOfParam - 1);
  if (!Digits(k, 2, &n) || Refused(n)) return ATP_ERROR;
  const u8 vl_Code = ka_KeyCode[n];
  if (vl_Code == 0) return ATP_OK;  // 26: accepted, no key
  for (u8 i = 0; i < 3; ++i) {
    // One full mailbox of the three is enough to drop the key, before either message is sent. The
    // command still answers OK.
    if (RtkNumberMsgInMailBox(v_hkb_Mailbox[i], RTK_COUNT_NORMAL | RTK_COUNT_SAVED) >= a_hkbd_MaxMailbox[i])
      return ATP_OK;
  }
  // Number 7 goes out as code 3 with digit 7, number 11 as code 8 with digit 0.
  const u8 vl_Digit = n <= 10 ? static_cast<u8>(n) : 0;
  t_hkbd_KeyPressedInd sl_Pressed{};
  sl_Pressed.v_KeyInfo = vl_Code;
  sl_Pressed.v_DigitValue = vl_Digit;
  SendAs(PROCESS_HKBD, PROCESS_EDP, MOBI_HKBD_KEY_PRESSED_IND, sl_Pressed, HKBD_MSG_LENGTH);
  t_hkbd_KeyInfoInd sl_Info{};
  sl_Info.v_KeyInfo = vl_Code;
  sl_Info.v_TypeOfPress = HKBD_PRESS;
  sl_Info.v_DigitValue = vl_Digit;
  SendAs(PROCESS_HKBD, PROCESS_EDP, MOBI_HKBD_KEY_INFO_IND, sl_Info, HKBD_MSG_LENGTH);
  return ATP_OK;
}

u8 atp5_717KeyTraceOnOff() {
  if (!Has(0) || Param(0).v_ParamLength < 2) return ATP_ERROR;
  // The second character decides: N of "ON", F of "OFF". The first character and the rest are not
  // looked at.
  switch (Param(0).p_Param[1]) {
    case 'N':
    case 'n':
      gv_IsKeyTraceOnOff = 1;
      // Cleared because atp5_715KeyTrace tests this flag first; left at 1 it would hide the
      // numbered trace.
      gv_IsKeyTraceOK = 0;
      return ATP_OK;
    case 'F':
    case 'f':
      gv_IsKeyTraceOnOff = 0;
      return ATP_OK;
    default:
      return ATP_ERROR;
  }
}

u8 atp5_712KeyCheckCmdOn() {
  gv_IsKeyTraceOK = 1;
  return ATP_OK;
}
u8 atp5_713KeyCheckCmdOff() {
  gv_IsKeyTraceOK = 0;
  return ATP_OK;
}

const t_OperationDescriptor* atp5_715KeyTrace(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // A shorter message would be read past its end through the cast below.
  if (m->v_Length < sizeof(t_hkbd_KeyPressedToAtpInd)) return nullptr;
  const auto* pl_Ind = reinterpret_cast<const t_hkbd_KeyPressedToAtpInd*>(m);
  char al_Text[32];
  if (gv_IsKeyTraceOK == 1) {
    const u8 d = pl_Ind->v_DigitValue;
    char c = 0;
    if (d >= 1 && d <= 9)
      c = static_cast<char>('0' + d);
    else if (d == 10)
      c = '0';
    else if (d == 0 && pl_Ind->v_KeyInfo == HKBD_EV_STAR)
      c = '*';
    else if (d == 0 && pl_Ind->v_KeyInfo == HKBD_EV_HASH)
      c = '#';
    // In this mode a key other than a digit, star or hash prints nothing, even when the numbered
    // trace is on too.
    if (c == 0) return nullptr;
    std::snprintf(al_Text, sizeof al_Text, "\r\n%c\r\n", c);
  } else if (gv_IsKeyTraceOnOff == 1) {
    const u8 t = pl_Ind->v_TypeOfPress;
    // Type 1 is printed as 2 and type 3 as 1; other values stay as they are.
    const u8 vl_Type = t == 1 ? 2 : t == 3 ? 1 : t;
    // A digit value wins over the key code. Type 3 with digit 0 and code 13 prints "KEYPAD> 01,
    // 027".
    const u8 vl_Number = pl_Ind->v_DigitValue != 0 ? pl_Ind->v_DigitValue : NumberOfKeyCode(pl_Ind->v_KeyInfo);
    std::snprintf(al_Text, sizeof al_Text, "\r\nKEYPAD> %02u, %03u\r\n", static_cast<unsigned>(vl_Type),
                  static_cast<unsigned>(vl_Number));
  } else {
    return nullptr;
  }
  const u16 n = static_cast<u16>(std::strlen(al_Text));
  std::memcpy(a_atp_Result, al_Text, n);
  atp3_200SendDataReq(n);
  return nullptr;
}

u8 atp5_502SleepModeOnOffCmd() {
  u32 v;
  if (!Digits(0, 1, &v) || (v != 0 && v != 2)) return ATP_ERROR;
  PartTest(v == 0 ? PART_TEST_END : PART_TEST_STANDBY);
  return ATP_OK;
}

u8 atp5_400TestCmd() {
  char al_Text[400];
  size_t n = 0;
  // n grows by the length the text would have needed. Once it reaches the buffer size, later calls
  // add nothing and the check at the end refuses the whole answer.
  auto Add = [&](const char* pp_Format, auto... vp_Args) {
    if (n >= sizeof al_Text) return;
    const int w = std::snprintf(al_Text + n, sizeof al_Text - n, pp_Format, vp_Args...);
    n = w < 0 ? sizeof al_Text : n + static_cast<size_t>(w);
  };
  const u8* pl_Hw = hfd2_81ReadSlaveHWVersion();
  // The precision of 18 bounds the read, so the version needs no terminating zero within those
  // bytes.
  Add("@%.*s@", 18, pl_Hw != nullptr ? reinterpret_cast<const char*>(pl_Hw) : "");
  for (const char* v : a_MAT_Version) Add("%s@", v);
  Add("%d@", static_cast<int>(p_atp_ReadDspVersion()));
  const u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_IDENTITY);
  if (p == nullptr) return ATP_ERROR;
  p += 8;
  Add("%.2x%.2x%.2x %.2x %.2x%.2x%.2x 0@", p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
  Add("%d@$", static_cast<int>(Flag(BLOCK_BLOCKING_TEST)));
  // The 2 is for the CR LF put in front. An answer that is too long is refused, not sent cut.
  if (n >= sizeof al_Text || n + 2 > ATP_RESULT_SIZE) return ATP_ERROR;
  a_atp_Result[0] = '\r';
  a_atp_Result[1] = '\n';
  std::memcpy(a_atp_Result + 2, al_Text, n);
  atp3_200SendDataReq(static_cast<u16>(n + 2));
  return ATP_OK;
}

u8 atp5_353SWVERCmd() { return Line(GetBuildSoftwareVersion(), true); }

u8 atp5_710ImeiNumCmd() {
  const u8* p = set1_0read_eeprom(SETTINGS_IMEI);
  char al_Imei[20] = {};
  // Copies 19 bytes into a zeroed array of 20, so the text ends even if the setting has no zero.
  if (p != nullptr) std::memcpy(al_Imei, p, sizeof al_Imei - 1);
  return Line(al_Imei, true);
}

u8 atp5_4405SOSTestCmd() {
  t_MsgHeader sl_Ind{};
  atp5_350Send(PROCESS_MMI, APPI_SOS_CALL_IND, &sl_Ind, sizeof sl_Ind);
  return ATP_OK;
}

u8 atp5_500TraceEnCmd() {
  kidTraceEnable = 1;
  SaveFlag(BLOCK_TRACE_AT_START, 0);
  return ATP_OK;
}

u8 atp5_501BlockingResetCmd() {
  // Saved before the blocking error is raised, so the flag is in place by then. atp5_400TestCmd
  // reports it as its last field.
  SaveFlag(BLOCK_BLOCKING_TEST, 1);
  din3_0GeneralDefense(DIN_GD_BLOCKING, GD_BLOCKING_TEST);
  return ATP_OK;
}

u8 atp5_701BackLightOnSetCmd() {
  MainLight(true);
  return ATP_OK;
}
u8 atp5_702BackLightOffSetCmd() {
  MainLight(false);
  return ATP_OK;
}
u8 atp5_703KeyLedOnSetCmd() {
  atp5_SendKeyLight(1);
  return ATP_OK;
}
u8 atp5_704KeyLedOffSetCmd() {
  atp5_SendKeyLight(0);
  return ATP_OK;
}
u8 atp5_705VibOnSetCmd() {
  Vibrator(true);
  return ATP_OK;
}
u8 atp5_706VibOffSetCmd() {
  Vibrator(false);
  return ATP_OK;
}

u8 atp5_707TestModeOnSetCmd() {
  MainLight(true);
  atp5_SendHwModuleTest();
  return ATP_OK;
}
u8 atp5_708TestModeOffSetCmd() {
  MainLight(false);
  PartTest(PART_TEST_END);
  return ATP_OK;
}

u8 atp5_709SimpleTestSetCmd() {
  u32 v;
  if (!Digits(0, 1, &v) || v < 1 || v > 3) return ATP_ERROR;
  // One value per parameter 1 to 3, filling in turn the top five, middle six and low five bits of
  // a 16-bit pixel.
  static constexpr u16 ka_Colour[3] = {0xF800, 0x07E0, 0x001F};
  MainLight(true);
  MainLcdDisplayTest_DispColor(ka_Colour[v - 1]);
  return ATP_OK;
}

u8 atp5_714BlueToothTest() { return ATP_OK; }

u8 atp5_79GprsCellSetCmd() {
  if (!Has(0)) return ATP_OK;
  u32 v;
  // Five digits reach 99999, so the 16-bit limit needs its own test; without it the cast would cut
  // the number.
  if (!Digits(0, 5, &v) || v > 0xFFFF) return ATP_ERROR;
  v_l1a_LockedCell = static_cast<u16>(v);
  return ATP_OK;
}

// The locked cell, no line end (the final result follows).
u8 atp3_82GprsCellReadCmd() {
  atp3_200SendDataReq(atp3_201IntegerToAscii(v_l1a_LockedCell, atp3_214FillExtendedCmdResult(0)));
  return ATP_OK;
}

// INFO: the PC companion's identification line.
u8 atp6_1INFOCmd() {
  enum : u16 { BLOCK_FORMATS = 0x0F5C };
  const u8* f = hfd2_30ReadBlockNameInRamImage(BLOCK_FORMATS);
  const u8 vl_TimeFormat = f != nullptr ? f[1] : 0, vl_Byte2 = f != nullptr ? f[2] : 0;
  // Ranges from 30 to 94. With the block missing both bytes are 0, which gives 30 + 16 = 46; both
  // bytes 1 give 30 + 48 = 78.
  const u32 vl_Format = 30u + (vl_Byte2 != 1 ? 16u : 0u) + (vl_TimeFormat != 0 ? 48u : 0u);
  v_atp_ResultCut = 0;
  u16 n = atp3_214FillExtendedCmdResult(0);
  for (u32 v : {33u, 3u, 33u, 159u, 136u, vl_Format, 0u, 32894u, 36u}) n = atp3_211FillIntegerAndComa(v, n);
  n = atp3_PutChar(atp3_212ConvertMEToTE(n, reinterpret_cast<const u8*>(GetBuildSoftwareVersion()), 0), ',');
  char al_Hw[10] = {};
  if (const u8* p = hfd2_81ReadSlaveHWVersion()) {
    // Stops at a zero or 0xFF byte and after nine characters, so the tenth byte of the array stays
    // the terminator.
    for (u8 k = 0; k < 9 && p[k] != 0 && p[k] != 0xFF; ++k) al_Hw[k] = static_cast<char>(p[k]);
  }
  n = atp3_212ConvertMEToTE(n, reinterpret_cast<const u8*>(al_Hw), 0);
  if (v_atp_ResultCut != 0) return ATP_ERROR;
  return atp3_231CrlfSendString(n);
}
