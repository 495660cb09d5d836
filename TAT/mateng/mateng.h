// Engineering mode and manual tests: the driver-validation request
// builders of the keypad test pages (process KDT), their tables of
// constants, and the hooks of the pages.
//
// Builders. Each takes vp_TimeOut first: 0 only sends, anything else waits
// for the answer. A call with v_mateng_RxTxMode 0 fills a kernel message,
// sends it from KDT (62) to TAT (60), the parameter store FMM (35) or a
// driver, and with a wait sets the mode to 1. The next call (mode 1) checks
// the answer the KDT page stored in p_mateng_Msg: length, transmitter,
// receiver and operation must be the expected ones, else the builder's code
// is reported at level 2 and returned, and the answer is still awaited. On
// a match the mode returns to 0, the answer's outputs go to the caller, and
// the result is 0 or (file << 24) | (function << 16) | (error << 8). Builders towards the
// display, keyboard and melody drivers only send, and do nothing in mode 1.
//
// Messages towards TAT are written as the PC writes them (big-endian fields,
// see tattop.h); those towards FMM and the drivers are native records.
#pragma once

#include "rtkgener.h"
#include "rtkproc.h"

// ---- Hooks other modules call ---------------------------------------------------

// Installs the display routines of the keypad test pages (TAT/tatlcd).
void mat73_03InitLCD();
// The factory-test hook of the SIM start-up: with 68 and the bytes EF AD
// returned, the SIM card type to use (51 for a normal card); with 252, the
// card is gone.
u8 mat73_05StartAutotestMode(u8 vp_Code, const u8* pp_Ad = nullptr, u16 vp_Length = 0);

// Parameter-section resets: all, the customer's, the WAP sections.
void tat71_201FullResetE2PSection();
void tat71_202CustResEEPsection();
void tat71_203WapResEEPsection();
// Band 1 to 5 inverts the PCS1900, GSM850, GSM, EGSM or DCS bit of the band
// word (setup block 0x701, big-endian; bits 11 to 15), other values change
// nothing; the word is saved and the result is the band mask (bit 0 DCS,
// 1 EGSM, 2 GSM, 3 GSM850, 4 PCS1900).
u8 tat71_220BandSelection(u8 vp_Band);
enum : u16 { MATENG_BLOCK_BANDS = 0x0701 };
enum : u8 { MATENG_BIT_PCS1900 = 11, MATENG_BIT_GSM850, MATENG_BIT_GSM, MATENG_BIT_EGSM, MATENG_BIT_DCS };
constexpr u8 mateng_BandMask(u32 vp_Word) {
  return static_cast<u8>((vp_Word >> MATENG_BIT_DCS & 1) | (vp_Word >> MATENG_BIT_EGSM & 1) << 1 |
                         (vp_Word >> MATENG_BIT_GSM & 1) << 2 | (vp_Word >> MATENG_BIT_GSM850 & 1) << 3 |
                         (vp_Word >> MATENG_BIT_PCS1900 & 1) << 4);
}
// Prepares the debug screen, sent to the link as MOBI_TIPC_DBGSCREEN_CNF.
void tat71_76DebugScreenInfo();

// ---- Exchange state ----------------------------------------------------------------

enum : u8 { MATENG_SEND = 0, MATENG_CHECK = 1 };
extern u8 v_mateng_RxTxMode;
extern const t_MsgHeader* p_mateng_Msg;  // the answer, stored by the KDT page
extern u8 v_mateng_HighLevel_Step;       // step of a chained builder, from 1
extern u8 v_mateng_HighLevel_SaveStep;
extern u16 v_matman_Size;
extern u32 v_matman_RamAddress, v_matman_EepromAddress, v_matman_ValRegister, v_matman_Value;
extern u16 vl_i_u16;  // pieces still to move in a chunked transfer
extern u16 vl_Index;  // section asked last by dvhfd1_01AllSectionParam

// The kernel start's state of the builders (tests start from it).
void mateng_Reset();

// ---- Builders towards TAT -------------------------------------------------------------

enum : u8 { MATENG_ERR_ARGUMENT = 7, MATENG_ERR_SIZE = 8 };

// Tone parameters and BAI parameters go as big-endian words, first field in
// the high byte.
u32 dv31_09AudioLoopForA2(u32 vp_TimeOut, u16 vp_SubCommand, u32 vp_Tone0, u32 vp_Tone1, const u8* pp_TimeSlots,
                          u8 vp_Amplifier, u8 vp_ShownValue, u32 vp_Bai0, u32 vp_Bai1, u32 vp_Bai2);
u32 dv31_00AudioLoop(u32 vp_TimeOut, u16 vp_SubCommand, u8 vp_ToneVolume, u8 vp_ToneFrequency, u8 vp_TimeSlot,
                     u8 vp_Amplifier, u8 vp_ShownValue, u32 vp_Bai0, u32 vp_Bai1, u32 vp_Bai2);

enum : u8 { MATENG_SLOTS = 8 };
typedef struct st_mateng_PowerMeasOutput {
  struct {
    s16 v_MinMeas, v_AverageMeas, v_MaxMeas;
  } s_Mon[MATENG_SLOTS];
  s16 v_AveragePower;
} t_mateng_PowerMeasOutput;

// A scenario of the RF family: eight 12-byte slot records as the family
// reads them, the slot types, and the rest of the request.
typedef struct st_mateng_SlotParamCfg {
  u8 a_ResourceParam[MATENG_SLOTS][12];
  u8 a_SlotResource[MATENG_SLOTS];
  u32 v_CapaCtrl;
  s32 v_RadioTemperature;
  u8 v_NbFrameToMeas;
} t_mateng_SlotParamCfg;

// Starts or stops the scenario; with no error and frames to measure, the
// next calls read the power measurement (dv51_06GetPowerMeasureResults).
u32 dv50_08StartStopScenar(u32 vp_TimeOut, t_mateng_PowerMeasOutput* pp_Results, u8 vp_Frames, u8 vp_StartStop,
                           u8 vp_Gprs);
u32 dv50_09FrameCfgUpdate(u32 vp_TimeOut, const t_mateng_SlotParamCfg* pp_Scenario, u8* pp_GprsMode,
                          u8* pp_ScenarioMode, u8 vp_UpdateMode);
u32 dv51_06GetPowerMeasureResults(u32 vp_TimeOut, t_mateng_PowerMeasOutput* pp_Results, u8 vp_Frames);
u32 dv52_02MainTxLevelUpdate(u32 vp_TimeOut, u8 vp_Level);
u32 dv52_03MainTxChannelUpdate(u32 vp_TimeOut, const u16* pp_Channels);
u32 dv52_06MainNewTxLevelUpdate(u32 vp_TimeOut, const u8* pp_Levels, u8 vp_Mode);
// Register access through TAT; the answer's value is written back.
u32 dv91_00SetRegister(u32 vp_TimeOut, u32 vp_Register, u32* pp_Value, u8 vp_Width, u8 vp_ReadWrite);

typedef struct st_mateng_SleepMode {
  u16 v_SleepTime;
  u8 v_SCstate, v_DSPstate;
  u16 v_PDCUC;
  u8 v_GPON0, v_GPON1, v_GPON2;
  u16 v_GPIODIR, v_GPIODAT, v_GPIOCON;
} t_mateng_SleepMode;
u32 dv96_42SleepModeCommand(u32 vp_TimeOut, const t_mateng_SleepMode& rp_Mode, u8 vp_EnableInterrupt);
u32 dv96_26NewSleepMode(u32 vp_TimeOut, const t_mateng_SleepMode& rp_Mode);
u32 dv96_10WaitSleepModeResult(u32 vp_TimeOut);
typedef u32 (*t_mateng_Procedure)(u32 vp_Argument);
extern t_mateng_Procedure p_dvsc_PowerSavingWakeUp;
u32 dv0_11NullProcedure(u32 vp_Argument);

u32 dvd0_00FlashTest(u32 vp_TimeOut, u16* pp_Manufacturer, u16* pp_Device, u32* pp_Checksum);
enum : u8 { MATENG_RAM_RESULTS = 47 };
u32 dvd0_01RamTest(u32 vp_TimeOut, u16* pp_Results);
// dvd0_00FlashTest, then the identification check: 34 unknown device, 35
// unknown manufacturer, 36 another checksum than *pp_Checksum (which then
// takes the measured one).
u32 dvd0_02FlashTestChecking(u32 vp_TimeOut, u32* pp_Checksum);
// dvd0_01RamTest, then 0x96030100 when a result differs from the pattern.
u32 dvd0_03RamTestChecking(u32 vp_TimeOut);
enum : u8 { MATENG_UNKNOWN_DEVICE = 34, MATENG_UNKNOWN_MANUFACTURER = 35, MATENG_OTHER_CHECKSUM = 36 };

// ---- Builders towards the parameter store ---------------------------------------------

typedef struct st_hfd_SectionParam {
  u32 v_RamAddressOfsection;
  u32 v_FlashAddressOfsection;
  u32 v_AddressOfDefaultSection;
  u16 v_SizeOfSection;
  u8 v_StatusSection;
  u8 v_Checksum;
  u8 v_Version;
} t_hfd_SectionParam;
enum : u8 { MATENG_NB_SECTIONS = 40 };
typedef struct st_hfd_AllSectionParam {
  u32 a_RamAddressOfsection[MATENG_NB_SECTIONS];
  u32 a_FlashAddressOfsection[MATENG_NB_SECTIONS];
  u32 v_AddressOfDefaultSection[MATENG_NB_SECTIONS];
  u16 a_SectionSize[MATENG_NB_SECTIONS];
  u8 a_SectionStatus[MATENG_NB_SECTIONS];
  u8 a_Version[MATENG_NB_SECTIONS];
  u8 a_Checksum[MATENG_NB_SECTIONS];
} t_hfd_AllSectionParam;

// A refused read (FMM answers no data) gives 0x16000100.
u32 dvhfd0_00ReadMemory(u32 vp_TimeOut, u32 vp_Address, u32 vp_Length, u8* pp_Destination);
// Targets 0 and 1 only (else 0x16010700, nothing sent).
u32 dvhfd0_01WriteMemory(u32 vp_TimeOut, u32 vp_Address, u32 vp_Length, const u8* pp_Source, u8 vp_Target);
// Moves vp_Total bytes from or to vp_Start in pieces of vp_Piece, one
// exchange per call, the last piece shorter when the total is not a
// multiple; direction 0 reads, 1 writes. Done when vl_i_u16 is 0 and the
// mode is 0.
u32 dvhfd0_05RWMemory(u32 vp_TimeOut, u32 vp_Start, u16 vp_Piece, u32 vp_Total, u8* pp_Buffer, u8 vp_Target,
                      u8 vp_Direction);
u32 dvhfd1_00UpdateMemorySct(u32 vp_TimeOut, u8 vp_Target, u16 vp_Section);
u32 dvhfd1_02GetSectionParameters(u32 vp_TimeOut, u16 vp_Section, t_hfd_SectionParam* pp_Record);
u32 dvhfd1_01AllSectionParam(u32 vp_TimeOut, t_hfd_AllSectionParam* pp_Record);
u32 dvhfd1_04ResetSection(u32 vp_TimeOut, u16 vp_Section);
u32 dvhfd1_05ConvertGetSctParam(u32 vp_TimeOut, u16 vp_Section, u32* pp_RamAddress, u32* pp_FlashAddress,
                                u32* pp_DefaultAddress, u16* pp_Size, u8* pp_Status, u8* pp_Checksum,
                                u8* pp_Version);
u32 dvhfd1_06ConvertGetSctStatus(u32 vp_TimeOut, u16 vp_Section, u8* pp_Status);
u32 dva0_01ReadSizeAndRamAddress(u32 vp_TimeOut, u16 vp_Section, u16* pp_Size, u32* pp_RamAddress);

// ---- Builders towards the drivers (send only) -------------------------------------------

u32 dv60_21InitMobileScreen(u32 vp_TimeOut);
enum : u8 { MATENG_LCD_COLUMNS = 16 };
// The text's characters that fall inside the 16 columns are written.
u32 dv60_23LCDWrite(u32 vp_TimeOut, u8 vp_Column, u8 vp_Row, const u8* pp_Text, u8 vp_Count, u8 vp_Font);
u32 dv60_27LCDClearZone(u32 vp_TimeOut);
u32 dv60_00ClearScreen(u32 vp_TimeOut);
u32 dv60_31LCDClearSpecificZone(u32 vp_TimeOut, u8 vp_Left, u8 vp_Top, u8 vp_Right, u8 vp_Bottom);
u32 dv71_06SetKbdMode(u32 vp_TimeOut, u8 vp_Mode);
u32 dv71_08SetKbdInDTMFMode(u32 vp_TimeOut);
enum : u8 { MATENG_LAST_MELODY = 61 };
u32 dv90_12StartBuzzerMelodies(u32 vp_TimeOut, u8 vp_Melody, u8 vp_Level);
u32 dv90_13StopBuzzerMelodies(u32 vp_TimeOut, u8 vp_Melody, u8 vp_Level);
enum : t_OperationType { MATENG_START_MAT_REQ = 0x3E10 };
typedef struct st_mateng_StartMatReqScPc {
  t_MsgHeader s_MsgHeader;
  u8 v_Mode;
} t_mateng_StartMatReqScPc;
u32 dvb0_02StartManualAutotest(u32 vp_TimeOut, u8 vp_Mode);

// Driver messages as the drivers read them (checked against their headers
// by the tests).
enum : t_OperationType {
  MATENG_LCD_INIT_REQ = 0x2008,
  MATENG_LCD_WRITE_REQ = 0x2018,
  MATENG_LCD_CLEAR_REQ = 0x2030,
  MATENG_HKBD_CONFIG_REQ = 0x1F01,
  MATENG_MEL_MELODY_REQ = 0x0C00,
};
typedef struct st_mateng_LcdWrite {
  t_MsgHeader s_Header;
  u8 a_String[33];
  u8 v_AreaId;
  u16 v_StartPos;
  u16 v_Width;
  u8 v_Invalid;
  u8 v_LcdId;
  u16 v_format;
} t_mateng_LcdWrite;
typedef struct st_mateng_KbdConfig {
  t_MsgHeader s_Header;
  u8 v_KeyMode;
  u8 v_Length;
  u8 v_KeyInfo[24];
} t_mateng_KbdConfig;
typedef struct st_mateng_StartMelody {
  t_MsgHeader s_Header;
  u8 v_Command;
  u8 v_MelodyId;
  u8 v_VolumeLevel;
  u8 v_Priority;
  u32 v_Duration;
  u8 v_STKMark;
  u8 v_Type;
  u8* p_EditBuffAddr;
} t_mateng_StartMelody;
typedef struct st_mateng_StopMelody {
  t_MsgHeader s_Header;
  u8 v_Command;
  u8 v_MelodyId;
  u8 v_StopType;
} t_mateng_StopMelody;

// ---- Chained builders (one step per call) ---------------------------------------------

// Baseband registers the chained builders reach through dv91_00SetRegister.
enum : u32 {
  MATENG_REG_GPIO_DIRECTION = 0xFFFF8408u,
  MATENG_REG_GPIO_DATA = 0xFFFF840Au,
  MATENG_REG_CLOCK = 0xFFFF9512u,
  MATENG_REG_POWER_CONTROL = 0xFFFF9402u,
};
// State in/out: mode 0 reads GPIO 8 into *pp_State, 1 drives it with
// *pp_State; other modes 0x5C080200.
u32 dv92_08PortGPIO8(u32 vp_TimeOut, u8* pp_State, u8 vp_Mode);
u32 dv91_02PortVIBRATOR(u32 vp_TimeOut, u8* pp_State, u8 vp_Mode);
u32 dv96_31SetDspFrequency(u32 vp_TimeOut, u16 vp_Value);
u32 dv96_39SwitchOff(u32 vp_TimeOut);
// Reads a section (its size at most vp_Capacity bytes, else 0x16050800)
// from its RAM image in 256-byte pieces into pp_Buffer.
u32 dva0_11ReadAdjustedParameters(u32 vp_TimeOut, u8* pp_Buffer, u16 vp_Capacity, u16 vp_Section);
enum : u16 { MATENG_IMEI_BYTES = 24, MATENG_SYS_ERROR_BYTES = 512 };
enum : u8 { MATENG_SECTION_IMEI = 18, MATENG_SECTION_DEBUG = 17 };
typedef struct st_hee_ImeiParam {
  u8 a_Bytes[MATENG_IMEI_BYTES];
} t_hee_ImeiParam;
typedef struct st_hee_SysErrorRecord {
  u8 a_Bytes[MATENG_SYS_ERROR_BYTES];
} t_hee_SysErrorRecord;
u32 dva8_00ReadImeiParameterFromEeprom(u32 vp_TimeOut, t_hee_ImeiParam* pp_Record);
u32 dva14_00ReadDebugParameterFromEeprom(u32 vp_TimeOut, t_hee_SysErrorRecord* pp_Record);
void dva14_04SwapDebugStruct(void* pp_Record);

// ---- Tables of constants -----------------------------------------------------------------

extern u8 v_dvtop_ZMT7702X_HDW, v_dvtop_PROCESS_PC, v_dvtop_PROCESS_TAT, v_tattop_Init_Var;
void dv0_01IntTop();

extern u8 v_dvsmc_Process_HSMC, v_dvsmc_PROCESS_SAP;
extern t_OperationType v_dvsmc_TDA_RESET_CARD_REQ, v_dvsmc_TDA_RESET_CARD_CNF, v_dvsmc_TDA_ERROR_IND,
    v_dvsmc_TDA_DISCONNECT_CARD_REQ, v_dvsmc_TDA_DISCONNECT_CARD_CNF, v_dvsmc_TDA_SET_CARD_SLEEP_MODE_REQ,
    v_dvsmc_TDA_SET_CARD_SLEEP_MODE_CNF, v_dvsmc_TDA_SET_CARD_CLOCK_REQ, v_dvsmc_TDA_SET_CARD_CLOCK_CNF,
    v_dvsmc_TDA_INIT_REQ, v_dvsmc_TDA_CARD_PRESENCE_ACTIVE_IND, v_dvsmc_TDA_CARD_PRESENCE_PASSIVE_IND,
    v_dvsmc_TDA_SEND_DATA_TO_CARD_REQ, v_dvsmc_TDA_ANSWER_FROM_CARD_CNF, v_dvsmc_TDA_REQ_DATA_FROM_CARD_REQ,
    v_dvsmc_TDA_SET_CARD_POWER_DOWN_REQ, v_dvsmc_TDA_SET_CARD_POWER_DOWN_CNF, v_dvsmc_MOBI_SAP_SIM_SESSION_REQ,
    v_dvsmc_MOBI_SAP_SIM_SESSION_CNF, v_dvsmc_TAT_SIM_REQ;
extern u16 v_dvsmc_TAT_SIM_CODE;
extern u8 v_dvsmc_SIM_CLASS, v_dvsmc_SIM_SELECT, v_dvsmc_SIM_GET_RESPONSE, v_dvsmc_SIM_READ_BINARY,
    v_dvsmc_SIM_READ_RECORD, v_dvsmc_SIM_UPDATE_RECORD;
extern u16 v_dvsmc_FILE_MF, v_dvsmc_FILE_DF_TELECOM, v_dvsmc_FILE_MSISDN, v_dvsmc_FILE_DF_GSM, v_dvsmc_FILE_IMSI,
    v_dvsmc_FILE_ICCID, v_dvsmc_MAX_READ_BINARY;
extern u8 v_dvsmc_FILE_CHARACTERISTICS;
extern u8 v_dvsmc_COLD_RESET_3V, v_dvsmc_COLD_RESET_5V, v_dvsmc_COLD_RESET_1V8, v_dvsmc_VOLTAGE_IN_DF_GSM,
    v_dvsmc_VOLTAGE_3V, v_dvsmc_VOLTAGE_5V, v_dvsmc_VOLTAGE_1V8, v_dvsmc_ATR_RESPONSE, v_dvsmc_COLD_RESET,
    v_dvsmc_BAD_ANSWER, v_dvsmc_NO_SIM, v_dvsmc_IMSI_CHECK, v_dvsmc_NO_IMSI_CHECK, v_dvsmc_CLOCK_NORMAL_HIGH,
    v_dvsmc_CLOCK_SLEEP_HIGH;
void dv8_00IntSmc();

extern u32 v_dv7702x_onkeyrm_mask, v_dv7702x_onkeyfm_mask, v_dv7702x_onkey1sm_mask, v_dv7702x_rec1fm_mask,
    v_dv7702x_rec1rm_mask, v_dv7702x_rec2lfm_mask, v_dv7702x_rec2lrm_mask, v_dv7702x_rec2hfm_mask,
    v_dv7702x_rec2hrm_mask;
extern t_mateng_Procedure p_dv7702x_OnkeyActivation, p_dv7702x_RecoActivation;
u32 dvb1_01NullProcedure(u32 vp_Argument);
void dvb1_00IntZmt7702x();

// One byte-order routine per parameter-store section (all empty here).
typedef void (*t_mateng_Swap)(void* pp_Section);
extern const t_mateng_Swap dva00_15SwapStruct[MATENG_NB_SECTIONS];
