// Keypad test pages (process KDT, 62): in the manual test mode the keypad
// is a test console. KDT takes the editor's identity so that the keypad
// driver's key messages reach it, keeps a table of 30 test functions, one
// per key number, and steps the running test through the answers of TAT,
// the parameter store, the drivers and its own timers. The tests draw on
// the text screen of TAT/tatlcd.
#pragma once

#include "mateng.h"
#include "rtkgener.h"
#include "rtkproc.h"

// A test: vp_bool 1 runs it (first call at step 1, later calls with the
// answer in pp_Msg), 0 leaves it (another key was pressed).
typedef void (*t_mateng_Test)(u8 vp_bool, const t_MsgHeader* pp_Msg);

enum : u8 {
  MATENG_NB_KEYS = 30,
  MATENG_IDLE_TEST = 29,     // not a key: the idle page of a key pressed twice
  MATENG_FIRST_KEY = 19,     // the "#" key: the first test
  MATENG_NO_PAGE = 255,
  MATENG_MODE_SERVICE = 251,
  MATENG_MODE_SIM_GONE = 252,
  MATENG_MODE_AUTOTEST = 253,
};
enum : u8 {
  MATENG_KEY_1 = 0, MATENG_KEY_0 = 9, MATENG_KEY_UP = 10, MATENG_KEY_DOWN = 11, MATENG_KEY_LEFT = 12,
  MATENG_KEY_RIGHT = 13, MATENG_KEY_OK = 14, MATENG_KEY_SEND = 15, MATENG_KEY_END = 16, MATENG_KEY_MENU = 17,
  MATENG_KEY_STAR = 18, MATENG_KEY_HASH = 19, MATENG_KEY_EXTRA = 27, MATENG_KEY_CLEAR = 28,
};
enum : t_OperationType {
  MATENG_TRACK_TEST_REQ = 0x3E13,
  MATENG_TRACK_TEST_IND = 0x3E14,
  MATENG_MIN_DURATION_TIMER = 0x3E76,
  MATENG_TIME_OUT_TIMER = 0x3E7E,
};
enum : u32 { MATENG_MIN_DURATION_TICKS = 109, MATENG_REQUEST_TIMEOUT = 500 };
typedef struct st_mateng_TrackTestScPc {
  t_MsgHeader s_MsgHeader;
  u32 v_test;
} t_mateng_TrackTestScPc;

// ---- Engine state --------------------------------------------------------------

extern t_mateng_Test* a_mateng_FctArray;        // 30 entries, in a pool block once started
extern t_mateng_Test* a_mateng_FctArrayBackUp;  // saved while a test redefines keys
extern u8 v_mateng_ActifTestNumber, v_mateng_LastActifTestNumber;
extern u16 v_mateng_KeyPressed, v_mateng_LastKeyPressed;
extern u8 v_mateng_Step, v_mateng_SaveStep;
extern u8 v_mateng_ModeOff;
extern u8 v_mateng_MinDurationTimerArmed;
extern u8 v_mateng_SelectedPage;
extern u8 v_mateng_mode;
extern u32 v_mateng_TrackTest;
extern t_mateng_Test p_mateng_FirstTestFunction;
// Shows a failed memory check (an empty routine here).
extern void (*p_mateng_LCDInvertScreen)();
typedef void (*t_mateng_Page)();
extern t_mateng_Page p_mateng_Page[10];
// Version pair of the test pages and the pair the engine expects.
extern u32 v_tatman_HighProductSoftwareVersionId, v_tatman_LowProductSoftwareVersionId;
extern const u32 v_mateng_ExpectedHighVersion, v_mateng_ExpectedLowVersion;

// ---- Engine --------------------------------------------------------------------

void mat73_00MatengInit();
// Key number 0 to 29 of a key message (t_hkbd_KeyReleasedInd); 255 and a
// blocking report when no key matches.
u8 mat73_01HKBDGetPhyCode(const t_MsgHeader* pp_Msg);
void mat73_02PageWithoutTest();
void matb0_12SelectedPage(u8 vp_Page);
void matb0_05StartFirstTest(const t_MsgHeader* pp_Msg);

void matb0_07ManualIdle(u8 vp_bool, const t_MsgHeader* pp_Msg);
void matb0_13PageSelection(u8 vp_bool, const t_MsgHeader* pp_Msg);
void matb0_14ChangeTestPage(u8 vp_bool, const t_MsgHeader* pp_Msg);
void matb0_16NoTest(u8 vp_bool, const t_MsgHeader* pp_Msg);
void matb0_20MatUnavailable(u8 vp_bool, const t_MsgHeader* pp_Msg);
void matb0_23NoAvailable(u8 vp_bool, const t_MsgHeader* pp_Msg);
void matb0_15DisplaySelectPage();

// Starts the keypad test pages: MATENG_START_MAT_REQ from KDT to KDT with
// the mode, then TAT_INIT_REQ {0x3C11, 1} to TAT from vp_Transmitter.
void matb0_17StartManuelAutotest(u8 vp_Transmitter, u8 vp_Mode);

// A leave of a test with nothing to undo: at once, or, with a request
// outstanding, when its answer arrives (v_mateng_ModeOff 1 meanwhile).
// False when vp_bool runs the test.
bool mateng_Leave(u8 vp_bool);
// Helpers of the tests: a test's step ends while a request is outstanding.
bool mateng_Pending();
// Restores the running test and key after a key that only changed a value.
void mateng_KeepRunningTest();
void mateng_SaveKeys();
// The key just pressed is one the running test redefined: the test is not
// left, the key's function changes a value of it.
bool mateng_KeyRedefined();
void mateng_RestoreKeys();

// ---- Manual tests ----------------------------------------------------------------

enum : u8 { MATMAN_NB_BANDS = 5 };
extern const u16 a_matman_LimitChannelDown[MATMAN_NB_BANDS], a_matman_LimitChannelUp[MATMAN_NB_BANDS],
    a_matman_InitAllChannel[MATMAN_NB_BANDS];
extern const u8 a_matman_LimitTxLevelDown[MATMAN_NB_BANDS], a_matman_LimitTxLevelUp[MATMAN_NB_BANDS],
    a_matman_InitAllTxLevel[MATMAN_NB_BANDS];
extern u16 a_matman_Channel[MATMAN_NB_BANDS];
extern u8 a_matman_TxLevel[MATMAN_NB_BANDS];
extern s8 a_matman_RxLevel[MATMAN_NB_BANDS];
extern u8 v_matman_RadioBand, v_mateng_FrequencyBand, v_matman_TxInProgress, v_matman_AudioType;
extern s8 v_tatman_ChannelStep, v_tatman_LevelStep;
extern s16 v_tatman_MinRx, v_tatman_MinTx, v_tatman_MinMon, v_tatman_MaxRx, v_tatman_MaxTx, v_tatman_MaxMon,
    v_tatman_AverageRx, v_tatman_AverageTx, v_tatman_AverageMon, v_tatman_AveragePower;
extern u16 v_tatman_ManufacturerID, v_tatman_DeviceID;
extern u32 v_tatman_Checksum;
extern u8 v_tatman_ErrorIndex, v_tatman_NumberOfErrors;
enum : u8 { MATENG_NB_DEFENSES = 15 };

void mat72_00Page0();
void mat72_01Page1();
void mat72_03Page3();
void mat72_13MatRfInitialization();
void mat72_20DisplayTxTestParameters();
void mat72_19DisplayRxTestParameters(u8 vp_Refresh);

// Channel, level and band steps (no request; the tests send them).
u16 mat71_NextChannel(u8 vp_Band, u16 vp_Channel, s8 vp_Step);
u8 mat71_NextTxLevel(u8 vp_Band, u8 vp_Level, s8 vp_Step);
bool mat71_NextRxLevel(s8* pp_Level, s8 vp_Step);
u8 mat71_NextBand(u8 vp_Band, u8 vp_Mask);

void mat71_02SleepMode(u8, const t_MsgHeader*);
void mat71_03ADCMeasure(u8, const t_MsgHeader*);
void mat71_11TxBurst(u8, const t_MsgHeader*);
void mat71_12BuzzerTest(u8, const t_MsgHeader*);
void mat71_13MelodyTest(u8, const t_MsgHeader*);
void mat71_14DisplayIMEI(u8, const t_MsgHeader*);
void mat71_15DisplayEepromStatus(u8, const t_MsgHeader*);
void mat71_16DisplayMemoryStatus(u8, const t_MsgHeader*);
void mat71_18DisplayProdInformations(u8, const t_MsgHeader*);
void mat71_22ManualsTestGood(u8, const t_MsgHeader*);
void mat71_23ManualsTestBad(u8, const t_MsgHeader*);
void mat71_34PowerMeasure(u8, const t_MsgHeader*);
void mat71_49AudioLoopInternal(u8, const t_MsgHeader*);
void mat71_50AudioLoopExternal(u8, const t_MsgHeader*);
void mat71_51AudioLoopLocalEffect(u8, const t_MsgHeader*);
void mat71_68SwitchOff(u8, const t_MsgHeader*);
void mat71_69GeneralDefense(u8, const t_MsgHeader*);
void mat71_74HandsFreeTest(u8, const t_MsgHeader*);
void mat71_70GeneralDefenseUp(u8, const t_MsgHeader*);
void mat71_71GeneralDefenseDown(u8, const t_MsgHeader*);
void mat71_72ResetGeneralDefense(u8, const t_MsgHeader*);
void mat71_40TxChannelUpSingle(u8, const t_MsgHeader*);
void mat71_42TxLevelUp(u8, const t_MsgHeader*);
void mat71_44TxChangeBand(u8, const t_MsgHeader*);
void mat71_37RxLevelUp(u8, const t_MsgHeader*);
void mat71_39RxChangeBand(u8, const t_MsgHeader*);

// ---- Process -------------------------------------------------------------------

extern const t_OperationDescriptor s_mat_OFF[];
extern const t_OperationDescriptor s_mat_ON[];
extern const t_OperationDescriptor s_mat_WAIT_BEFORE_NEXT_TEST[];
extern const t_OperationDescriptor s_mat_TAT_AND_TIMER_EVENT[];

// The kernel start's state of KDT and the manual tests (tests start from it).
void matkdt_Reset();
void matman_Reset();
// TAT's idle frame routine, installed by the factory-test process.
typedef void (*t_mateng_Routine)();
extern t_mateng_Routine p_mateng_TatIdleRoutine;
// The engineering interpreter's part of the test-SIM check: its access
// state and its manual autotest run (installed by MAT's module).
typedef bool (*t_mateng_AccessState)();
extern t_mateng_AccessState p_mateng_ReadAccessState;
extern t_mateng_Routine p_mateng_StartAutotestByMat;
