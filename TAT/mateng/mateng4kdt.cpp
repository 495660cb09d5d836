// Keypad test pages: process KDT, its key dispatch, pages and common tests.
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "matkdt.h"
#include "rtke.h"
#include "tatlcd.h"
#include "tattop.h"

// The keypad driver's key table (key code used -> digit or logical event).
extern const u8 a_hkbd_phy_to_edp_tab1[29];

// The live table maps a key number to its test; the second holds the copy taken by
// mateng_SaveKeys. Both point to static arrays after matkdt_Reset, and to pool blocks once a start
// request has obtained the two of them.
t_mateng_Test* a_mateng_FctArray;
t_mateng_Test* a_mateng_FctArrayBackUp;
// The key handler moves the active number into the last one before it asks for the leave, so that
// the test being left can still be found.
u8 v_mateng_ActifTestNumber = MATENG_IDLE_TEST, v_mateng_LastActifTestNumber;
u16 v_mateng_KeyPressed, v_mateng_LastKeyPressed;
u8 v_mateng_Step, v_mateng_SaveStep;
// Holds 1 while a leave waits for the running test's outstanding answer; the next test is not
// entered until this is 0 again.
u8 v_mateng_ModeOff;
// While nonzero, NextState selects the waiting state, in which key releases are ignored.
u8 v_mateng_MinDurationTimerArmed;
u8 v_mateng_SelectedPage;
u8 v_mateng_mode;
// A bit mask of tests that were run, with bit 30 for the page selection; sending the track report
// sets it back to 0.
u32 v_mateng_TrackTest;
t_mateng_Test p_mateng_FirstTestFunction;
void (*p_mateng_LCDInvertScreen)();
t_mateng_Page p_mateng_Page[10];
u32 v_tatman_HighProductSoftwareVersionId = 0, v_tatman_LowProductSoftwareVersionId = 0x120107A1;
const u32 v_mateng_ExpectedHighVersion = 0, v_mateng_ExpectedLowVersion = 0x120107A1;
t_mateng_Routine p_mateng_TatIdleRoutine;

namespace {

constexpr t_ProcessIdentity kKdt = rtk_MakeIdentity(0, PROCESS_KDT);
constexpr t_TimerID kMinDuration = rtk_TimerIdentity(0, PROCESS_KDT, MATENG_MIN_DURATION_TIMER);
constexpr t_TimerID kTimeOut = rtk_TimerIdentity(0, PROCESS_KDT, MATENG_TIME_OUT_TIMER);
enum : u16 { TABLE_BYTES = MATENG_NB_KEYS * 4, EDITOR = 55 };
enum : u32 {
  GD_ERROR = 0x5BB00000, GD_START_MODE = 0x5BB001FF, GD_NO_KEY = 0x57730100, GD_FIRST_TEST = 0x5BB00500,
  GD_IDLE_MODE = 0x5BB007FE, GD_PAGE = 0x5BB00C00, GD_PAGE_KEY = 0x5BB00E00,
};
enum : u8 { KEY_INFO_FIRST = 10, KEY_INFO_NONE_1 = 1, KEY_INFO_NONE_2 = 2, TRACK_PAGE_SELECTION = 30 };

// A symbol has three characters at most, as the fourth place is needed for the terminating zero.
struct KeySymbol {
  u8 v_Key;
  char a_Symbol[4];
};
// The 255 entry must stay last: the search in matb0_07ManualIdle ends there, which gives "?" for a
// number without a symbol.
const KeySymbol v_mateng_TabKeyToSymbol[] = {
    {9, "0"},    {0, "1"},    {1, "2"},    {2, "3"},    {3, "4"},    {4, "5"},   {5, "6"},   {6, "7"},
    {7, "8"},    {8, "9"},    {18, "*"},   {28, "C"},   {19, "#"},   {13, ">"},  {12, "<"},  {10, "UP"},
    {11, "DOW"}, {16, "END"}, {15, "SEN"}, {14, "OK"},  {17, "MEN"}, {27, "@"},  {255, "?"},
};

// The table lives in a pool block while KDT runs; before the start the
// static one holds the no-test page everywhere.
t_mateng_Test a_StaticTable[MATENG_NB_KEYS];
t_mateng_Test a_StaticBackUp[MATENG_NB_KEYS];

// The first test runs on the "#" key's number whatever the page holds
// there; until it is left, its answers and its leave are its own.
bool v_FirstTestRunning;

// Runs the test of a key number: vp_bool 1 enters it or gives it an answer, 0 asks it to leave.
// Numbers outside the table are dropped before the table is read.
void Call(u8 vp_Test, u8 vp_bool, const t_MsgHeader* pp_Msg) {
  if (vp_Test >= MATENG_NB_KEYS) return;
  t_mateng_Test f = a_mateng_FctArray[vp_Test];
  if (vp_Test == MATENG_FIRST_KEY && v_FirstTestRunning && p_mateng_FirstTestFunction != nullptr)
    f = p_mateng_FirstTestFunction;
  if (f == nullptr) f = matb0_16NoTest;  // every entry holds a callable test
  p_mateng_Msg = pp_Msg;
  f(vp_bool, pp_Msg);
}

void Fill(t_mateng_Test pp_Test) {
  for (u8 i = 0; i < MATENG_NB_KEYS; ++i) a_mateng_FctArray[i] = pp_Test;
}

const t_OperationDescriptor* NextState();

const t_MsgHeader* Msg(t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}

// An expired timer yields its identifier in place of an operation, so a caller that must tell the
// two apart has to check v_TypeOfObj first, as TatAndTimer does.
t_OperationType Op(t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType
                                                    : static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID);
}

bool LeaveText(u8 vp_bool) { return mateng_Leave(vp_bool); }

}  // namespace

// ---- Engine -----------------------------------------------------------------------

bool mateng_Leave(u8 vp_bool) {
  // False tells the test to go on with its work; true means the call was a leave and the test must
  // return at once.
  if (vp_bool != 0) return false;
  // An outstanding answer splits the leave in two. The first call sets v_mateng_ModeOff to 1 and
  // stays in MATENG_CHECK; the second, made by matb0_06SemONTatEvent when an answer arrives, goes
  // back to MATENG_SEND at high level step 1 and falls through to clear v_mateng_ModeOff.
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    if (v_mateng_ModeOff == 0) {
      v_mateng_ModeOff = 1;  // the answer still to come ends the leave
      return true;
    }
    v_mateng_RxTxMode = MATENG_SEND;
    v_mateng_HighLevel_Step = 1;
  }
  v_mateng_ModeOff = 0;
  return true;
}

// True as long as an answer is awaited; the step reached is then kept in v_mateng_SaveStep.
bool mateng_Pending() {
  if (v_mateng_RxTxMode != MATENG_CHECK) return false;
  v_mateng_SaveStep = v_mateng_Step;
  return true;
}

// Takes back the switch made by the key handler, so that the previous test stays the active one
// after a key that only served it.
void mateng_KeepRunningTest() {
  v_mateng_ActifTestNumber = v_mateng_LastActifTestNumber;
  v_mateng_KeyPressed = v_mateng_LastKeyPressed;
}

// Compares the active key's entry with the saved copy; the range check comes first because the
// number indexes both tables.
bool mateng_KeyRedefined() {
  const u8 k = v_mateng_ActifTestNumber;
  return k < MATENG_NB_KEYS && a_mateng_FctArray[k] != a_mateng_FctArrayBackUp[k];
}

// TABLE_BYTES counts 4 bytes per entry, so dividing by 4 gives the number of entries, and
// multiplying by the pointer size keeps the copy complete where pointers are wider.
void mateng_SaveKeys() { std::memcpy(a_mateng_FctArrayBackUp, a_mateng_FctArray, TABLE_BYTES / 4 * sizeof(t_mateng_Test)); }
void mateng_RestoreKeys() { std::memcpy(a_mateng_FctArray, a_mateng_FctArrayBackUp, TABLE_BYTES / 4 * sizeof(t_mateng_Test)); }

// Reads the two bytes behind the header, key information and digit, and searches the key table for
// the number of the key. The length check covers both bytes before they are touched.
u8 mat73_01HKBDGetPhyCode(const t_MsgHeader* pp_Msg) {
  if (pp_Msg == nullptr || pp_Msg->v_Length < sizeof(t_MsgHeader) + 2) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_NO_KEY);
    return 0xFF;
  }
  const u8* b = reinterpret_cast<const u8*>(pp_Msg) + sizeof(t_MsgHeader);
  const u8 vl_KeyInfo = b[0], vl_Digit = b[1];
  // A nonzero digit takes precedence over the key information, and the first matching entry wins.
  if (vl_Digit != 0) {
    for (u8 i = 0; i < 29; ++i)
      if (a_hkbd_phy_to_edp_tab1[i] == vl_Digit) return i;
  } else if (vl_KeyInfo != KEY_INFO_NONE_1 && vl_KeyInfo != KEY_INFO_NONE_2) {
    // The search starts at 10 to pass over the digit entries, so that a logical event is not taken
    // for a digit.
    for (u8 i = KEY_INFO_FIRST; i < 29; ++i)
      if (a_hkbd_phy_to_edp_tab1[i] == vl_KeyInfo) return i;
  } else {
    return MATENG_KEY_CLEAR;
  }
  // No entry matched: 0xFF lies outside the test table, and the key handler drops the key on it.
  din3_0GeneralDefense(DIN_GD_BLOCKING, GD_NO_KEY);
  return 0xFF;
}

// The display driver draws the text of its write request on no line of
// the panel: the pages draw through the text screen's panel routines.
void mat73_03InitLCD() {
  p_dvlcd_LCDWrite = tatlcd_PanelWrite;
  p_dvlcd_LCDClearSpecificZone = tatlcd_PanelClearZone;
}

// Has to run before a page is selected or the screen initialised through its pointer: matkdt_Reset
// leaves the page entries null, and matb0_12SelectedPage refuses a null entry.
void mat73_00MatengInit() {
  mat73_03InitLCD();
  p_mateng_ClearScreen = tatlcd_PanelClear;
  p_mateng_InitMobileScreen = dv60_21InitMobileScreen;
  p_mateng_LCDInvertScreen = [] {};
  p_mateng_Page[0] = mat72_00Page0;
  p_mateng_Page[1] = mat72_01Page1;
  p_mateng_Page[3] = mat72_03Page3;
  for (u8 p : {2, 4, 5, 6, 7, 8, 9}) p_mateng_Page[p] = mat73_02PageWithoutTest;
}

// Keys without a test everywhere, page selection on OK and MENU, the idle
// page on key number 29.
static void CommonKeys() {
  // The fill comes first, since it would otherwise wipe the three entries set after it.
  Fill(matb0_16NoTest);
  a_mateng_FctArray[MATENG_KEY_OK] = matb0_13PageSelection;
  a_mateng_FctArray[MATENG_KEY_MENU] = matb0_13PageSelection;
  a_mateng_FctArray[MATENG_IDLE_TEST] = matb0_07ManualIdle;
}

void mat73_02PageWithoutTest() { CommonKeys(); }

// MATENG_NO_PAGE is handled ahead of the range check and makes every key show the unavailable
// text. A page above 9 or without a routine is reported, and the table keeps its former content.
void matb0_12SelectedPage(u8 vp_Page) {
  if (vp_Page == MATENG_NO_PAGE) {
    Fill(matb0_20MatUnavailable);
    return;
  }
  if (vp_Page > 9 || p_mateng_Page[vp_Page] == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PAGE);
    return;
  }
  // Clears what the former page or the page selection put in the table before the new page's
  // routine adds its own tests.
  CommonKeys();
  p_mateng_Page[vp_Page]();
}

// Switches the numbers as a key release would, but without leaving the former test. If no first
// test is set, the numbers have already changed when the error is raised.
void matb0_05StartFirstTest(const t_MsgHeader* pp_Msg) {
  v_mateng_Step = 1;
  v_mateng_LastActifTestNumber = v_mateng_ActifTestNumber;
  v_mateng_LastKeyPressed = v_mateng_KeyPressed;
  v_mateng_ActifTestNumber = MATENG_FIRST_KEY;
  v_mateng_KeyPressed = MATENG_FIRST_KEY;
  if (p_mateng_FirstTestFunction == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_FIRST_TEST);
    return;
  }
  v_FirstTestRunning = true;
  p_mateng_Msg = pp_Msg;
  p_mateng_FirstTestFunction(1, pp_Msg);
}

// ---- Common tests ----------------------------------------------------------------

void matb0_16NoTest(u8 vp_bool, const t_MsgHeader*) {
  // The common tests begin this way: a leave is handled by mateng_Leave and must draw nothing.
  if (LeaveText(vp_bool)) return;
  tatlcd_Clear();
  tatlcd_Write(0, 0, "KEY WITHOUT");
  tatlcd_Write(0, 2, "TEST");
}

void matb0_23NoAvailable(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveText(vp_bool)) return;
  tatlcd_Clear();
  tatlcd_Write(0, 0, "TEST IS NOT");
  tatlcd_Write(0, 2, "AVAILABLE");
}

void matb0_20MatUnavailable(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveText(vp_bool)) return;
  tatlcd_Clear();
  tatlcd_Write(0, 0, "MAT IS");
  tatlcd_Write(0, 2, "UNAVAILABLE");
  tatlcd_Write(0, 4, "DOWNLOAD NEW");
  tatlcd_Write(0, 6, "MAT SOFTWARE");
}

// Draws the idle page from the numbers of the test just left. After "*", key 18, is released a
// second time, it shows "* MANUAL" and, as 18 is 0x12, "12  AUTOTEST" in autotest mode.
void matb0_07ManualIdle(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveText(vp_bool)) return;
  const char* pl_Symbol = "?";
  for (const KeySymbol& s : v_mateng_TabKeyToSymbol) {
    if (s.v_Key == v_mateng_LastActifTestNumber || s.v_Key == 255) {
      pl_Symbol = s.a_Symbol;
      break;
    }
  }
  const u8 vl_Key = static_cast<u8>(v_mateng_LastKeyPressed);
  // The keyboard section's load status: the third field of the first word.
  const bool vl_Default = ((s_hee_InitStatus[0] >> 26) & 3u) != HEE_STATUS_VALID;
  tatlcd_Clear();
  if (v_mateng_mode == MATENG_MODE_SERVICE) {
    tatlcd_Write(0, 0, "SERVICE");
    tatlcd_Write(0, 2, "CARD");
  } else if (v_mateng_mode == MATENG_MODE_AUTOTEST) {
    tatlcd_Printf(0, 0, "%s MANUAL", pl_Symbol);
    tatlcd_Printf(0, 2, "%02x  AUTOTEST", vl_Key);
  } else {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_IDLE_MODE);
    return;
  }
  tatlcd_Printf(0, 6, vl_Default ? "%02x KBD DEFAULT" : "%02x KBD DATA", v_mateng_SelectedPage);
}

void matb0_15DisplaySelectPage() {
  tatlcd_Write(5, 0, "PAGE");
  tatlcd_Write(3, 2, "SELECTION");
  tatlcd_Printf(5, 4, "%02x", v_mateng_SelectedPage);
}

// Runs on OK and MENU. The digits are bound to matb0_14ChangeTestPage while it is active, so the
// page can be changed repeatedly; the chosen page is installed only when another key ends the
// selection.
void matb0_13PageSelection(u8 vp_bool, const t_MsgHeader*) {
  if (vp_bool == 0) {
    // Leaving by a key other than a digit installs the selected page.
    if (v_mateng_ActifTestNumber > MATENG_KEY_0) matb0_12SelectedPage(v_mateng_SelectedPage);
    // This leave bypasses mateng_Leave and never waits for an answer, so it must clear the flag
    // itself for the next test to start.
    v_mateng_ModeOff = 0;
    return;
  }
  if (v_mateng_Step != 1) return;
  tatlcd_Clear();
  v_mateng_TrackTest |= 1u << TRACK_PAGE_SELECTION;
  matb0_15DisplaySelectPage();
  // These bindings last until matb0_12SelectedPage fills the table again.
  for (u8 i = 0; i <= MATENG_KEY_0; ++i) a_mateng_FctArray[i] = matb0_14ChangeTestPage;
}

void matb0_14ChangeTestPage(u8 vp_bool, const t_MsgHeader*) {
  if (LeaveText(vp_bool) || v_mateng_Step != 1) return;
  const u8 n = v_mateng_ActifTestNumber;
  if (n > MATENG_KEY_0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_PAGE_KEY | n);
    return;
  }
  // Key numbers run one behind the digits except for "0": number 0 is "1" and selects page 1,
  // number 8 is "9" and selects page 9, while the "0" key selects page 0.
  v_mateng_SelectedPage = n == MATENG_KEY_0 ? 0 : static_cast<u8>(n + 1);
  tatlcd_Clear();
  matb0_15DisplaySelectPage();
  // The page selection stays the running test.
  v_mateng_ActifTestNumber = v_mateng_LastActifTestNumber;
  // Without this, releasing the same digit twice would match v_mateng_KeyPressed and lead to the
  // idle page.
  v_mateng_KeyPressed = v_mateng_LastKeyPressed;
}

// ---- Start -----------------------------------------------------------------------

t_mateng_AccessState p_mateng_ReadAccessState;
t_mateng_Routine p_mateng_StartAutotestByMat;

namespace {
enum : u16 { BLOCK_TEST_SIM = 0x0702 };
enum : u8 { PATTERN_BYTES = 3, NB_PATTERNS = 4, NO_TEST_SIM = 51 };
// An unset pointer counts as no access, so the card patterns are then decisive.
bool AccessState() { return p_mateng_ReadAccessState != nullptr && p_mateng_ReadAccessState(); }
void StartByMat() {
  if (p_mateng_StartAutotestByMat != nullptr) p_mateng_StartAutotestByMat();
}
}  // namespace

// Decides from the access state, then from the first bytes of EF AD, what to start, and returns
// the resulting mode code. For MATENG_MODE_SIM_GONE the card data is not looked at.
u8 mat73_05StartAutotestMode(u8 vp_Code, const u8* pp_Ad, u16 vp_Length) {
  if (vp_Code == MATENG_MODE_SIM_GONE) {
    if (!AccessState()) return MATENG_MODE_SIM_GONE;
    StartByMat();
    return 17;
  }
  if (AccessState()) {
    StartByMat();
    return MATENG_MODE_AUTOTEST;
  }
  // Only the bytes the card returned are compared: a short EF AD matches
  // no pattern.
  const u8* pl_Patterns = hfd2_30ReadBlockNameInRamImage(BLOCK_TEST_SIM);
  // A null pointer, fewer than 3 bytes or a missing block ends here, before memcmp could read out
  // of bounds.
  if (pp_Ad == nullptr || vp_Length < PATTERN_BYTES || pl_Patterns == nullptr) return NO_TEST_SIM;
  // The block is read as four patterns of 3 bytes in a row, so k = 2 compares bytes 6 to 8; the
  // first match decides.
  for (u8 k = 0; k < NB_PATTERNS; ++k) {
    if (std::memcmp(pp_Ad, pl_Patterns + PATTERN_BYTES * k, PATTERN_BYTES) != 0) continue;
    // The order of the patterns in the block fixes the action: the first calls the start routine,
    // the second and third start the manual autotest in different modes, and the fourth only
    // returns a code.
    switch (k) {
      case 0: StartByMat(); return MATENG_MODE_AUTOTEST;
      case 1: matb0_17StartManuelAutotest(34, MATENG_MODE_AUTOTEST); return 249;
      case 2: matb0_17StartManuelAutotest(34, MATENG_MODE_SERVICE); return MATENG_MODE_SERVICE;
      default: return 34;
    }
  }
  return NO_TEST_SIM;
}


// Sends two messages: the start request to KDT, then TAT_INIT_REQ to TAT with vp_Transmitter as
// its sender. If no memory is left for the second, the first has already been issued.
void matb0_17StartManuelAutotest(u8 vp_Transmitter, u8 vp_Mode) {
  dvb0_02StartManualAutotest(0, vp_Mode);
  t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(12));
  if (m == nullptr) return;
  // Zeroing the block gives the bytes not set below a defined value.
  std::memset(m, 0, 12);
  m->v_Length = 12;
  u8* b = reinterpret_cast<u8*>(m);
  b[8] = 0x3C;
  b[9] = 0x11;
  b[10] = 1;
  // A block that could not be sent still belongs to this function and has to be released here.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_Transmitter), rtk_MakeIdentity(0, PROCESS_TAT), TAT_INIT_REQ,
                              m) != RTK_OK)
    RtkReleaseMemory(m);
}

namespace {

// Handlers that may have run a test return this, so that a minimum duration armed by the test
// takes effect at once.
const t_OperationDescriptor* NextState() {
  return v_mateng_MinDurationTimerArmed ? s_mat_WAIT_BEFORE_NEXT_TEST : s_mat_ON;
}

// The operation is merged into the low part of the error code: 0x1F05 is reported as 0x5BB01F05.
const t_OperationDescriptor* matb0_00SemError(t_RtkObject* pp_Object) {
  din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ERROR | Op(pp_Object));
  return nullptr;
}

// Brings KDT from off to running: checks the request, sets up the tables, keypad and display,
// installs a page and runs the first test.
const t_OperationDescriptor* matb0_01SemOFFStartMatReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  // The length is checked before the cast, as v_Mode may lie beyond the end of a shorter message.
  if (m == nullptr || m->v_Length < sizeof(t_mateng_StartMatReqScPc)) return matb0_00SemError(pp_Object);
  const u8 vl_Mode = reinterpret_cast<const t_mateng_StartMatReqScPc*>(m)->v_Mode;
  if (vl_Mode != MATENG_MODE_SERVICE && vl_Mode != MATENG_MODE_SIM_GONE && vl_Mode != MATENG_MODE_AUTOTEST) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_START_MODE);
    return nullptr;
  }
  auto* pl_Table = static_cast<t_mateng_Test*>(RtkGetMemory(MATENG_NB_KEYS * sizeof(t_mateng_Test)));
  auto* pl_BackUp = static_cast<t_mateng_Test*>(RtkGetMemory(MATENG_NB_KEYS * sizeof(t_mateng_Test)));
  // The two blocks are adopted together or not at all; if one is missing, the other is released
  // and the tables in use so far remain.
  if (pl_Table != nullptr && pl_BackUp != nullptr) {
    a_mateng_FctArray = pl_Table;
    a_mateng_FctArrayBackUp = pl_BackUp;
  } else {
    if (pl_Table != nullptr) RtkReleaseMemory(pl_Table);
    if (pl_BackUp != nullptr) RtkReleaseMemory(pl_BackUp);
  }
  // A fresh pool block holds no valid function pointers, so it is filled before anything can call
  // through it.
  Fill(matb0_16NoTest);
  // MATENG_MODE_SIM_GONE is run as autotest, so v_mateng_mode holds one of the two values the idle
  // page can draw.
  v_mateng_mode = vl_Mode == MATENG_MODE_SERVICE ? u8{MATENG_MODE_SERVICE} : u8{MATENG_MODE_AUTOTEST};

  dv71_08SetKbdInDTMFMode(0);
  if (p_mateng_TatIdleRoutine != nullptr) p_mateng_TatIdleRoutine();
  Rtk06_2ReplaceProcess(EDITOR, PROCESS_KDT);
  mat73_00MatengInit();
  tatlcd_Clear();
  // This pointer is set by mat73_00MatengInit, which therefore has to come before.
  p_mateng_InitMobileScreen(0);

  // Both halves of the version must match. Otherwise the hardware set-up is skipped, and the keys
  // and the first test alike show the unavailable text.
  if (v_tatman_HighProductSoftwareVersionId == v_mateng_ExpectedHighVersion &&
      v_tatman_LowProductSoftwareVersionId == v_mateng_ExpectedLowVersion) {
    dv0_01IntTop();
    dv8_00IntSmc();
    dvb1_00IntZmt7702x();
    mat72_13MatRfInitialization();
    matb0_12SelectedPage(v_mateng_SelectedPage);
    p_mateng_FirstTestFunction = mat71_16DisplayMemoryStatus;
  } else {
    matb0_12SelectedPage(MATENG_NO_PAGE);
    p_mateng_FirstTestFunction = matb0_20MatUnavailable;
  }
  // Comes last, since it runs a test at once and needs the table, the display and
  // p_mateng_FirstTestFunction in place.
  matb0_05StartFirstTest(m);
  return NextState();
}

// A key release leaves the running test and enters the one of the key. The new numbers are stored
// before the leave, because matb0_13PageSelection looks at them to see which key ends it.
const t_OperationDescriptor* matb0_02SemONKeyReleasedEvent(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  const u8 k = mat73_01HKBDGetPhyCode(m);
  // Also catches the 0xFF of a key that could not be decoded; the state of the running test is
  // untouched.
  if (k >= MATENG_NB_KEYS) return nullptr;
  v_mateng_Step = 1;
  v_mateng_LastActifTestNumber = v_mateng_ActifTestNumber;
  v_mateng_LastKeyPressed = v_mateng_KeyPressed;
  // Releasing the key of the running test again ends that test and goes to the idle page.
  const u8 vl_New = k == v_mateng_KeyPressed ? u8{MATENG_IDLE_TEST} : k;
  v_mateng_ActifTestNumber = vl_New;
  v_mateng_KeyPressed = vl_New;
  Call(v_mateng_LastActifTestNumber, 0, m);
  // If the leave has to wait for an answer, the new test is not entered here;
  // matb0_06SemONTatEvent does it later with the numbers stored above.
  if (v_mateng_ModeOff == 0) {
    // Cleared only after the leave, which Call must still direct to the first test; from here on
    // the "#" number means the page's own entry.
    v_FirstTestRunning = false;
    // Set again because the test just left may have changed the step, and a test expects to be
    // entered at step 1.
    v_mateng_Step = 1;
    Call(v_mateng_ActifTestNumber, 1, m);
  }
  return NextState();
}

const t_OperationDescriptor* matb0_06SemONTatEvent(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  // The answer belongs to a test on its way out: it completes that leave, and the test chosen by
  // the key is then entered.
  if (v_mateng_ModeOff == 1) {
    Call(v_mateng_LastActifTestNumber, 0, m);
    if (v_mateng_ModeOff == 0) {
      v_FirstTestRunning = false;
      v_mateng_Step = 1;
      Call(v_mateng_ActifTestNumber, 1, m);
    }
  } else {
    // With no leave pending, the answer goes to the active test, which continues from its own
    // v_mateng_Step.
    Call(v_mateng_ActifTestNumber, 1, m);
  }
  return NextState();
}

const t_OperationDescriptor* matb0_03SemTimeOutTimer(t_RtkObject*) {
  tatlcd_Clear();
  // Stopping the timer matters because the ON state has no row for its expiry and would report an
  // error.
  if (v_mateng_MinDurationTimerArmed) {
    RtkStopTimer(kMinDuration);
    v_mateng_MinDurationTimerArmed = 0;
  }
  tatlcd_Write(0, 0, "TEST FAIL");
  tatlcd_Write(0, 4, "IME OUT");
  v_mateng_Step = 1;
  // Goes to idle without calling the failed test's leave; both pairs of numbers are set, so no
  // trace of that test remains in them.
  v_mateng_ActifTestNumber = v_mateng_LastActifTestNumber = MATENG_IDLE_TEST;
  v_mateng_KeyPressed = v_mateng_LastKeyPressed = MATENG_IDLE_TEST;
  return s_mat_ON;
}

const t_OperationDescriptor* matb0_08SemMinDurationTimer(t_RtkObject*) {
  v_mateng_MinDurationTimerArmed = 0;
  return s_mat_ON;
}

// Answers whoever sent the request with the mask of tests run since the last report.
const t_OperationDescriptor* matb0_09SemTestTrackingRequest(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (m == nullptr) return nullptr;
  t_mateng_TrackTestScPc sl_Ind{};
  sl_Ind.v_test = v_mateng_TrackTest;
  rtk_SendMsg(kKdt, rtk_MakeIdentity(0, rtk_IdentityProcess(m->s_Transmitter)), MATENG_TRACK_TEST_IND, sl_Ind);
  // Cleared only after the value was copied into the indication.
  v_mateng_TrackTest = 0;
  return nullptr;
}

// A start request while already running keeps the tables and the selected page, and just sets the
// keypad mode and runs the first test again.
const t_OperationDescriptor* matb0_18SemAgainStartMatReq(t_RtkObject* pp_Object) {
  dv71_08SetKbdInDTMFMode(0);
  matb0_05StartFirstTest(Msg(pp_Object));
  return nullptr;
}

const t_OperationDescriptor* Ignore(t_RtkObject*) { return nullptr; }

// The answers a running test takes.
constexpr t_OperationType ka_Answers[] = {
    0x2301, 0x2331, 0x2339, 0x2329, 0x7000, 0x7008, 0x7010, 0x6F00, 0x6F78, 0x6F68, 0x6F20, 0x6FD8, 0x6FC0,
    0x6FB0, 0x6FB8, 0x6FD0, 0x6FE0, 0x6FA8, 0x6B00, 0x6D98, 0x6D90, 0x6DA8, 0x6D60, 0x6D68, 0x6D78, 0x6D80,
    0x6D88, 0x3C12, 0x120B, 0x1219, 0x1239, 0x1249, 0x1261,
};

bool IsAnswer(t_OperationType vp_Op) {
  // Accepts the multiples of 8 from 0x6D00 to 0x6D58, twelve codes: 0x6D08 passes, 0x6D04 does
  // not. Codes from 0x6D60 on must be in the list.
  if (vp_Op >= 0x6D00 && vp_Op <= 0x6D58 && (vp_Op & 7) == 0) return true;
  for (t_OperationType a : ka_Answers)
    if (a == vp_Op) return true;
  return false;
}

// s_mat_TAT_AND_TIMER_EVENT, reached from the two running states.
const t_OperationDescriptor* TatAndTimer(t_RtkObject* pp_Object) {
  const t_OperationType vl_Op = Op(pp_Object);
  // Timers are sorted out first, since a timer identifier could equal a message operation. Only
  // the time-out is expected here; the waiting state has its own row for the minimum duration.
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) {
    if (vl_Op == MATENG_TIME_OUT_TIMER) return matb0_03SemTimeOutTimer(pp_Object);
    return matb0_00SemError(pp_Object);
  }
  if (vl_Op == MATENG_TRACK_TEST_REQ) return matb0_09SemTestTrackingRequest(pp_Object);
  if (vl_Op == MATENG_START_MAT_REQ) return matb0_18SemAgainStartMatReq(pp_Object);
  if (IsAnswer(vl_Op)) return matb0_06SemONTatEvent(pp_Object);
  return matb0_00SemError(pp_Object);
}

}  // namespace

// ROW leaves the next state null; ROW_TO names one, or lets the handler's return value decide with
// RTK_STATE_FROM_HANDLER.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}

const t_OperationDescriptor s_mat_OFF[] = {
    ROW_TO(MATENG_START_MAT_REQ, matb0_01SemOFFStartMatReq, RTK_STATE_FROM_HANDLER),
    ROW(RTK_OP_DEFAULT, matb0_00SemError),
};
const t_OperationDescriptor s_mat_ON[] = {
    ROW(0x1F02, Ignore),
    ROW(0x1F03, Ignore),
    ROW_TO(0x1F04, matb0_02SemONKeyReleasedEvent, RTK_STATE_FROM_HANDLER),
    ROW_TO(RTK_OP_DEFAULT, TatAndTimer, RTK_STATE_FROM_HANDLER),
};
// Differs from the ON state in that a key release does nothing until the minimum duration expires,
// while answers and the time-out are still handled.
const t_OperationDescriptor s_mat_WAIT_BEFORE_NEXT_TEST[] = {
    ROW(0x1F02, Ignore),
    ROW(0x1F03, Ignore),
    ROW(0x1F04, Ignore),
    ROW_TO(MATENG_MIN_DURATION_TIMER, matb0_08SemMinDurationTimer, s_mat_ON),
    ROW_TO(RTK_OP_DEFAULT, TatAndTimer, RTK_STATE_FROM_HANDLER),
};
// Kept as a table for the record; the running states reach it through
// TatAndTimer.
const t_OperationDescriptor s_mat_TAT_AND_TIMER_EVENT[] = {
    ROW_TO(RTK_OP_DEFAULT, TatAndTimer, RTK_STATE_FROM_HANDLER),
};

// Puts the module in its state before a start: idle test active, static table in use with a
// callable test in each entry, no pages and no first test. The running version is set to the
// expected one.
void matkdt_Reset() {
  v_FirstTestRunning = false;
  for (auto& f : a_StaticTable) f = matb0_16NoTest;
  a_mateng_FctArray = a_StaticTable;
  a_mateng_FctArrayBackUp = a_StaticBackUp;
  v_mateng_ActifTestNumber = v_mateng_LastActifTestNumber = MATENG_IDLE_TEST;
  v_mateng_KeyPressed = v_mateng_LastKeyPressed = 0;
  v_mateng_Step = 1;
  v_mateng_SaveStep = 0;
  v_mateng_ModeOff = 0;
  v_mateng_MinDurationTimerArmed = 0;
  v_mateng_SelectedPage = 0;
  v_mateng_mode = 0;
  v_mateng_TrackTest = 0;
  p_mateng_FirstTestFunction = nullptr;
  for (auto& p : p_mateng_Page) p = nullptr;
  v_tatman_HighProductSoftwareVersionId = 0;
  v_tatman_LowProductSoftwareVersionId = 0x120107A1;
  matman_Reset();
}

// Initialising this constant runs the reset at program start, so that the table pointers are set
// without an explicit call.
[[maybe_unused]] static const bool kTable = (matkdt_Reset(), true);
