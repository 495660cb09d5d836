// Engineering-mode interpreter MAT (61, task 17): runs the engineering code
// of a row of the code table with its parameter, keeps a page refreshed
// when the row asks for it and composes the answer pages; sets the
// editor's engineering access level. What other modules may call and the
// messages MAT receives and sends (native fields: they stay inside the
// handset).
#pragma once

#include "rtkgener.h"
#include "rtkproc.h"

enum : t_OperationType {
  MATMAN_ACTION_OVR_RSP = 0x3D00,
  MATMAN_ACTION_REFRESH_IND = 0x3D01,
  MATMAN_DO_ACTION_REQ = 0x3D02,
  MATMAN_ACCESS_LEVEL_IND = 0x3D03,
  MATMAN_STOP_REFRESH_REQ = 0x3D05,
  MATMAN_DSP_REFRESH_REQ = 0x3D07,
  MATMAN_CHANGE_MODE_REQ = 0x3D09,
  MATMAN_ACTION_NOFRESH_RSP = 0x3D0A,
  MATMAN_ACTION_OK_IND = 0x3D0B,
};
enum : u16 { MATMAN_REFRESH_TIMER = 0x0006, MATMAN_SMS_DELETE_TIMER = 0x0007, MATMAN_MMS_DELETE_TIMER = 0x0008 };

// Rows of the code table.
enum : u16 {
  MAT_NB_ROWS = 180,
  MAT_END_ROW = 179,      // ends the table; also "no refreshed row"
  MAT_STOP_ROW = 23,
  MAT_RXLEV_ROW = 25,     // rows 25 and 26 share their code
  MAT_RXLEV_ROW_2 = 26,
  MAT_FIRST_RESERVED = 129,
  MAT_LAST_RESERVED = 151,
};
// v_tat_ParamError.
enum : u8 {
  MAT_NoError = 0,
  MAT_TableEntryNotExists = 1,
  MAT_ParameterNotExists = 2,
  MAT_ParameterOutOfRange = 3,
};
// Display modes.
enum : u16 { MAT_DISPLAY_ONCE = 0, MAT_DISPLAY_REFRESH = 1, MAT_DISPLAY_KEPT = 2 };
// Engineering access levels.
enum : u8 { MAT_ACCESS_NONE = 1, MAT_ACCESS_ENGINEERING = 2, MAT_ACCESS_FACTORY = 4 };

// Page text: 7 NUL-terminated lines in at most 105 bytes; fixed lines are
// 14 characters, padded with blanks, and a NUL.
enum : u16 {
  MAT_PAGE_LINES = 7,
  MAT_LINE_BYTES = 15,
  MAT_LINE_CHARS = 14,
  MAT_PAGE_BYTES = 105,
  MAT_SCREEN_PAGES = 5,
  MAT_SCREEN_BYTES = MAT_SCREEN_PAGES * MAT_PAGE_BYTES,
  MAT_PARAM_BYTES = 32,
  MAT_NUM_TEXT_BYTES = 12,
  MAT_ARRAY_TEXT_BYTES = 256,
};

typedef struct st_tatman_DoActionReq {
  t_MsgHeader s_Header;
  u16 v_TablIndex;
  char a_CommandParam[MAT_PARAM_BYTES];  // the characters typed after the code, NUL-terminated
} t_tatman_DoActionReq;
static_assert(sizeof(t_tatman_DoActionReq) == 42);

typedef struct st_tatman_ActionOvr_Cnf {
  t_MsgHeader s_Header;
  u16 v_BuffLength;
  char a_DispParam[MAT_PAGE_BYTES];
} t_tatman_ActionOvr_Cnf, t_tatman_ActionOk_Ind;
static_assert(sizeof(t_tatman_ActionOvr_Cnf) == 116);

// ---- Code table and result texts ---------------------------------------------------

typedef struct st_MAT_ManFunc {
  const char* a_Command;  // the code without the closing "#"
  u8 v_CommandLength;     // 0 ends the table
  u8 v_AccessRestrictions;
  u8 v_ParameterLength[3];
  s32 v_Min[3];
  s32 v_Max[3];
  u16 v_displayMode;
  u16 v_refreshTime;  // ms, display mode 1
} t_MAT_ManFunc;
extern const t_MAT_ManFunc a_MAT_ManFunc[MAT_NB_ROWS];

typedef struct st_MAT_ResultStrings {
  u16 v_NumberLines;
  const char* a_Text;  // v_NumberLines consecutive NUL-terminated lines
} t_MAT_ResultStrings;
enum : u16 { MAT_NB_RESULT_STRINGS = 96 };
extern const t_MAT_ResultStrings a_MAT_ResultStrings[MAT_NB_RESULT_STRINGS];

// The action of a row: runs with parameter 1 (0 for a row without one).
typedef void (*t_mat_Action)(s32 vp_Param);
// nullptr: the row has no action in this system ("Does not Exist").
extern const t_mat_Action a_mat_Actions[MAT_NB_ROWS];

// ---- Interpreter state ---------------------------------------------------------

extern u8 v_tat_ParamError;
extern u16 v_MAT_LastCMD;
extern u16 v_tatman_refreshFkt;
extern t_tatman_DoActionReq v_tatman_saveMessage;
extern char a_mat_DisplayScreen[MAT_SCREEN_BYTES];
extern s32 v_mat_StoredValue;  // the argument of tat70_xxDoAction_01

// Refresh period of display mode 1 in kernel ticks (two TDMA frames).
constexpr u32 tat70_RefreshTicks(u16 vp_Ms) { return (static_cast<u32>(vp_Ms) * 1000u / 4615u) / 2u + 1u; }

s32 tat70_02ExtractParam(const char* pp_Text, u16 vp_Row, u8 vp_Index);
void tat70_xxDoAction_01(s32 vp_Value);
void tat70_xxDoAction_05(s32 vp_Param);

// ---- Display output -----------------------------------------------------------------

void tat71_86DisplayString(const char* pp_Text, u16 vp_Length);
void tat71_79DisplayStringWithCNF(const char* pp_Text, u16 vp_Length);
void TAT_DisplayString(const char* pp_Text, u16 vp_Length);
// Shows result text number vp_Index of the table, packed.
void tat71_88DisplayResultString(u16 vp_Index);
void tat71_87DisplayError(u16 vp_Index);
void tat71_69DummyMMISend();
// Result text vp_Index with the decimal text appended to its last line, in
// a static buffer; "#" in place of the digits when they would not fit.
const char* tat71_85AddNumStringToResString(u16 vp_Index, const char* pp_Text);
const char* tat71_81SignedNum2Text(s32 vp_Value);
const char* tat71_82UnsignedNum2Text(u32 vp_Value);
// Decimal texts of vp_Count elements of vp_Size 1, 2 or 4 bytes; nullptr
// for a missing array, no element or another size. Texts that would not
// fit the 256-byte buffer are cut at the last whole element.
const char* tat71_83Array2Text(const void* pp_Array, u16 vp_Count, u8 vp_Size, u8 vp_Signed);
u16 tat71_80GetResultStringLength(const char* pp_Text, u16 vp_Lines);
// Appends one NUL for each line from vp_Lines up to 6 (never past byte 105);
// returns the new length.
u16 tat71_84FillUpWithEmptyLines(char* pp_Text, u16 vp_Length, u16 vp_Lines);
void tat71_91ClrScreenBuffer(u8 vp_Mode);
// Writes a text on a fixed line of the screen buffer: at most 14
// characters and its NUL; a longer text gives "#" in their place.
void tat71_92WriteLine(u8 vp_Page, u8 vp_Line, const char* pp_Text);

// ---- Manual factory-test rows ----------------------------------------------------

extern u16 v_MAT_TxChannel, v_MAT_TxLevelGSM, v_MAT_TxLevelDCS, v_MAT_AfcDac, v_MAT_ToneType;
extern u8 v_MAT_RadioTemperature;
// Engineering access state of the production section (1: manual autotest
// at every SIM start).
extern u8 v_tatman_MATMode;
void tat71_31DisplayAFC_DAC(s32 vp_Param);
void tat71_34EnSideTone(s32 vp_Param);
void tat71_36ProgramMainLO(s32 vp_Channel);
void tat71_37GenTone(s32 vp_Kind);
void tat71_38AccLoopON(s32 vp_Param);
void tat71_39StartTxBurst(s32 vp_Type);
void tat71_41SetContAFC(s32 vp_Value);
void tat71_42SetTxLevel(s32 vp_Level);
void tat71_44StopCurCmd(s32 vp_Param);
void tat71_73MelodyRow(s32 vp_Param);
void tat71_77HWModuleTest(s32 vp_Param);
void tat71_70MelodyCommand(u8 vp_Command, u8 vp_Melody, u8 vp_Level, u16 vp_Text);
const t_OperationDescriptor* tat71_64TAT_AudioMsg(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat71_60TATmsgUpdateLevel(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat71_61TATmsgUpdateChanel(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat71_63TAT_AFC_DAC(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat71_62TATmsgTxBurst(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat71_65SimMsg(t_RtkObject* pp_Object);
bool userMATeep_01ReadAccessState();
void tat70_22StartManuelAutotest();

// ---- Information pages ----------------------------------------------------------

void tat71_32DisplayIMEI(s32 vp_Param);
// Asks the parameter store for the IMSI block; the page comes with its answer.
void tat71_176DisplayIMSInew(s32 vp_Param);
const t_OperationDescriptor* tat71_127PrmReadBlockCnf(t_RtkObject* pp_Object);
void tat71_71DisplayRxLev(s32 vp_Param);
// The RX-level page for the MMI's engineering module, not sent: raw levels,
// channels with bit 15; the text stays valid until the next call.
const char* tat71_71DisplayRxLev1();
void tat71_72DisplayMMInfo(s32 vp_Param);
void tat71_74DisplayL1Info(s32 vp_Param);
// Rows 25 and 26: RX-level, MM or (row 25) layer-1 page by the MMI's page
// selector v_ChangeFlag.
void tat71_25SelectedPage(s32 vp_Param);
void tat71_115DisplayCellAct(s32 vp_Page);
void tat71_133DisplaySchFchBcchKO(s32 vp_Page);
void tat71_134DisplaySchFchBcchOK(s32 vp_Page);
void tat71_159DisplayPhaseNoOfSIM(s32 vp_Param);
void tat71_73DisplayStateTask(s32 vp_Param);
void tat71_DisplayAuthInfo(s32 vp_Param);
void tat71_75DisplayVocinfo(s32 vp_Param);
void tat71_119DisplayL1AFCinfo(s32 vp_Param);
void tat71_121DisplayL1DbgData(s32 vp_Page);
void tat71_122DisplayH0Data(s32 vp_Param);
void tat71_124DisplayDtchState(s32 vp_Param);
void tat71_125DisplayRacNmo(s32 vp_Param);
void tat71_132DisplayGenL1DbgVar(s32 vp_Page);
void tat71_138DisplayKCGPRSeeprom(s32 vp_Param);
void tat71_139DisplayLOCIGPRSeeprom(s32 vp_Param);
void tat71_171DisplayAudioChannel(s32 vp_Param);
void tat71_179DisplayL1DebugData1(s32 vp_Param);
void tat71_180DisplayL1DebugData2(s32 vp_Param);
void tat71_181DisplayL1DebugData3(s32 vp_Param);
void tat71_182DisplayAccessoryRecognized(s32 vp_Param);
void tat71_194DisplayL1DebugData4(s32 vp_Half);
void tat71_195DisplayL1DebugData5(s32 vp_Half);
void tat71_196DisplayL1DebugData6(s32 vp_Part);
// Debug screen of the master processor (big-endian record), filled by
// tat71_76DebugScreenInfo, which then tells the processor link (its MOBI_TIPC_DBGSCREEN_CNF).
enum : u16 { TAT_DBG_SCREEN_BYTES = 136 };
enum : t_OperationType { MATMAN_TIPC_DBGSCREEN_CNF = 0x5719 };
extern u8 s_SlaveDebugScreen[TAT_DBG_SCREEN_BYTES];

// ---- Settings and resets -----------------------------------------------------------

void tat71_108SetClassCGSM(s32 vp_Param);
void tat71_109Set_C_GPRS(s32 vp_Param);
void tat71_110Set_B_GPRS(s32 vp_Param);
void tat71_111Set_1_GPRS(s32 vp_Param);
void tat71_112Set_4_GPRS(s32 vp_Param);
void tat71_113ActClr_AutoAttach(s32 vp_On);
void tat71_114ResEEPsection(s32 vp_Param);
// 100 delete requests to the SMS supervisor, records 1 to 100.
void tat71_136DeleteAllSMS(s32 vp_Param);
const t_OperationDescriptor* tat71_136DeleteSmsAnswer(t_RtkObject* pp_Object);
extern u8 v_tatman_SmsDeletePending;  // delete answers still awaited
// The format request; its page comes with the application manager's answer.
void tat71_175FormatVolume(s32 vp_Param);
const t_OperationDescriptor* tat71_175FormatAnswer(t_RtkObject* pp_Object);
// The MMS box deletion; its page comes with the MMS controller's answer
// (request + 1 done, + 2 failed) or an error page after the time-out.
void tat71_321MmsMsgboxDelete(s32 vp_Param);
const t_OperationDescriptor* tat71_321MmsDeleteAnswer(t_RtkObject* pp_Object);
extern bool v_tatman_MmsDeletePending;
void tat71_174ToggleEfr(s32 vp_Param);
void tat71_209BandSelection(s32 vp_Choice);
void tat71_201ResetFullRow(s32 vp_Param);
void tat71_202ResetCustomerRow(s32 vp_Param);
void tat71_203ResetWapRow(s32 vp_Param);
void tat71_205MassResEEPsection(s32 vp_Param);
void tat71_222SvcResEEPsection(s32 vp_Param);
void tat71_404MulmiResEEPsection(s32 vp_Param);
void tat71_350MmsResEEPsection(s32 vp_Param);
void tat71_351ConnResEEPsection(s32 vp_Param);
void tat71_352PhoneLockResEEPsection(s32 vp_Param);
void tat71_148EnaDisCopycat(s32 vp_Param);
void tat71_135ActDeactiL1C2Gtrace(s32 vp_Param);
void tat71_141MAT_RLCaskOpenEndedTBF(s32 vp_Param);
void tat71_172ActDeactDCSsupport(s32 vp_Param);
void tat71_173ActDeactDataFacilities(s32 vp_Param);
void tat71_174ActDeactDeclEGSM(s32 vp_Param);
void tat71_177ActDeactDeclGSM(s32 vp_Param);
void tat71_186ToggleBaererForSMS(s32 vp_Param);
void tat71_192ActDeactAVDDSSmanagement(s32 vp_Param);
void tat71_116ModifyCRTP(s32 vp_Param);
void tat71_211ToggleAutoAnswer(s32 vp_Param);
// Rows 54 and 59: the class request to the network supervisor; the page
// comes with its answer (tat71_123SwitchClassAnswer), an error page with
// its refusal.
enum : t_OperationType { TAT_NET_SWITCH_CLASS_REQ = 0x2C58 };
extern u8 v_tatman_PendingAttachText;  // result text of the request sent, 0 none
void tat71_123AtchDtchCmmd(s32 vp_Param);
void tat71_128GSMAtchDtchCmmd(s32 vp_Param);
const t_OperationDescriptor* tat71_123SwitchClassAnswer(t_RtkObject* pp_Object);
void tat71_147ClassGPRSswitching(s32 vp_Param);
void tat71_150ToggleHandsfreeMode(s32 vp_Param);
void tat71_151ActDeactDeclarationHRsupport(s32 vp_Param);
void tat71_157ActDeactEFRsupport(s32 vp_Param);
void tat71_197ResetEEPROMforSAV(s32 vp_Param);
void tat71_199MAT_SwitchAMRstate(s32 vp_Param);
void tat71_210SetCodecPriority(u8 p1, u8 p2, u8 p3, u8 p4);
void tat71_166TraceEnable(s32 vp_Param);
void tat71_167DcdEnable(s32 vp_Param);
void tat71_168SerialMode(s32 vp_Param);
void tat71_169SioTracing(s32 vp_Param);
void tat71_170SioExtBt(s32 vp_Param);
void tat71_171SioExtMaster(s32 vp_Param);
void tat71_172SioExtDai(s32 vp_Param);
void tat71_173ToggleRamDump(s32 vp_Param);
// Audio test mode: the flag of block 0xF9B and the DSP data of the file.
enum : u16 { TAT_AUDIO_TEST_BYTES = 6152 };
#define TAT_AUDIO_TEST_FILE "/app/audio_test/dsp.kkk"
extern u8 v_din_TAT_AudioOn;
extern u8 pmem_vbfirm_TFS[TAT_AUDIO_TEST_BYTES];
void tat71_152AudioTestMode(s32 vp_Param);

// ---- Debug, power-saving and version pages ----------------------------------------

extern u8 v_NumGenDefScreen;  // page of the defence list asked last
void tat71_102GenNoBlockingDefense(s32 vp_Param);
void tat71_103EraseGenDefense(s32 vp_Param);
// Asks the parameter store for the defence records; the page comes with
// the block (tat71_127ShowDefenses).
void tat71_117ListGenDefense(s32 vp_Page);
void tat71_127ShowDefenses(const u8* pp_Block, u16 vp_Bytes);
void tat71_118DisplayEEPstatus(s32 vp_Page);
void tat71_140MAT_PoolMaxSize(s32 vp_Group);
void tat71_142MAT_PoolMinSize(s32 vp_Group);
void tat71_143MAT_PoolSize(s32 vp_Group);
void tat71_183MaxMessagesInMailbox(s32 vp_Group);
void tat71_198DispRTKfreeTaskStack(s32 vp_Group);
// Row 126: RAM unused between the zero-initialised data and the protected
// RAM, and the image size.
void tat71_MAT_MemPoolSize(s32 vp_Param);
// Bytes from pp_End up to pp_Next; 0 when pp_Next is not above it (the host
// links the protected RAM below the zero-initialised data).
u32 tatman_RamGap(const void* pp_End, const void* pp_Next);
u32 tatman_UnusedRamBytes();
void tat71_126ActDeactSlpMode(s32 vp_Param);
void tat71_226DpwsSleepFlag(s32 vp_Param);
void tat71_167SleepModeDelta(s32 vp_Param);
void tat71_168UpdateVarDebugL1CandDPWS(s32 vp_Param);
void tat71_185DisplaySleepStatus(s32 vp_Param);
void tat71_137DisplaySWversionAndPack(s32 vp_Param);
void tat71_101GenBlockingDefense(s32 vp_Param);
void tat71_104DumpDSPBuffer(s32 vp_Param);
void tat71_105DumpHWLBuffer(s32 vp_Param);
void tat71_106DumpL1CBuffer(s32 vp_Param);
void tat71_107DumpTraceBuffer(s32 vp_Param);
void tat71_144DisplayCalibrationInfo(s32 vp_Param);
void tat71_191CalibInfoSinceSwitchedOn(s32 vp_Param);
void tat71_153DisplaySleepTimeBeforeLastSwitchoff(s32 vp_Param);
void tat71_162DisplaySleepTimeSinceSwitchOn(s32 vp_Param);
void tat71_158DisplayTOIcorrection(s32 vp_Param);
void tat71_166SleepModeDebug(s32 vp_Param);
void tat71_145BatteryIconInfo(s32 vp_Param);
void tat71_131TogglePCTraceBatDebug(s32 vp_Param);
void tat71_154StartPermLoopTestIRDA(u32 vp_Rate);
void tat71_149StartPermLoopTest9600(s32 vp_Param);
void tat71_155StartPermLoopTest115200(s32 vp_Param);
void tat71_152SetZerotoLowBatteryLevel(s32 vp_Param);
void tat71_156DisplayTurnonTime(s32 vp_Param);
void tat71_160ToggleVoltageFreqSwitch(s32 vp_Param);
void tat71_161ToggleVoltageSwitch(s32 vp_Param);
void tat71_129ActDeactiCallFailureCause(s32 vp_Param);
void tat71_130ReasonChargeStopping(s32 vp_Param);
void tat71_169TogglePermRegisterBeep(s32 vp_Param);
void tat71_170DisplayBatteryInfo(s32 vp_Param);
void tat71_188DisplayTimesInL1Mode(s32 vp_Param);
void tat71_193EvacuateSPYtrace(s32 vp_Param);
void tat71_205DSPGeneralPurposeWrite(s32 vp_Param);
void tat71_206DSPGeneralPurposeRead(s32 vp_Param);
void tat71_207TriggerEOTD(s32 vp_Param);
void tat71_208SCHresync(s32 vp_Param);
// Version texts: software title, approval version, hardware title, revision.
extern const char* const a_MAT_FTATestApprovalVersion[4];
void tat71_33DisplayDevelopSWV(s32 vp_Param);
void tat71_97DisplayFTATestApprovalVersion(s32 vp_Param);
void tat71_98DisplayDevelopHWV(s32 vp_Param);
void tat71_100DisplayHWV(s32 vp_Param);
// Crash records: 1 the count and the newest three, 2 the count cleared, 3
// the words saved at the top of RAM.
void tat71_99DisplayStack(u8 vp_Mode);

// ---- Access level ----------------------------------------------------------------

void tat70_21InitManualTATMode();
void tat71_43EnterManualMode();
void tat71_35ExitManualMode();

// ---- Process ----------------------------------------------------------------------

const t_OperationDescriptor* tat70_01MMIStringTreatment(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat70_03HandleTimeout(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat70_05DoNothing(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat70_06DoStopRefresh(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat70_07ChangeMode(t_RtkObject* pp_Object);
const t_OperationDescriptor* tat70_08Common(t_RtkObject* pp_Object);

extern const t_OperationDescriptor s_mat_INIT[];
extern const t_OperationDescriptor s_mat_REFRESH[];
extern const t_OperationDescriptor s_mat_COMMON[];

// The kernel start's state of the interpreter (tests start from it).
void tatman_Reset();
