// Environment start sequence: a chain of requests and answers from the
// idle task's start request to the SIM start-up request, for every start
// kind.
#include <cstring>

#include "bai.h"
#include "din0state.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "dpw.h"
#include "dsl.h"
#include "dsp.h"
#include "dspcal.h"
#include "hau.h"
#include "meldata.h"
#include "hacd.h"
#include "l1s.h"
#include "look.h"
#include "settings.h"
#include "tatmain.h"
#include "tipc.h"
#include "trace.h"
#include "dkbd.h"
#include "dsmc.h"
#include "heci.h"
#include "hen.h"
#include "hen1int.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "hi2c.h"
#include "hi2chw.h"
#include "hsc.h"
#include "hsmc.h"
#include "rtke.h"

// Brings the handset up as a relay: a handler does its hardware step, sends a request and returns,
// and the answer starts the next handler. The start request fixes v_env_InitType, on which later
// steps branch. The normal chain runs through parameters, power amplifier, DSP, medium manager,
// application area, defence log and battery; hen1_10BatteryReady then picks the start code and the
// final state. Handlers return a state table to change state and null to stay. The factory test
// and SSITT have shorter chains, and the last two functions move between charging and switched on.
u8 v_env_InitType;
u8 v_env_StartCode;
// Set together with ENV_TIMER_ONKEY whenever the handset switches on here; while it is non-zero,
// hen1_21Init_Start_OnPlugged refuses to switch on.
u8 v_env_OnkeyInhibition;
u8 v_hen_PowerOn_OffPlugged;
u8 v_hen_LcdPresent;
// Set where a v_hee_CRTP_SleepMode of 1 replaces the start-charge request.
u8 v_hen_CRTPActivated;
u32 v_hen_AccessoryPlugged;
u8 v_hen_NbComInProgress;
u8 v_hen_AccessLevel;
u8 v_hen_DBGNumberOfErrors;
u8 v_hen_DBGLastErrorIndex;
u8 v_hen_DefenseSaveMode;

namespace {

const t_ProcessIdentity kEnv = rtk_MakeIdentity(0, PROCESS_ENV);

// Masks for din2_2EnableInterrupt, enabled in stages so that a source comes on after the handlers
// it needs: frame and DSP, for example, only once InstallFrameHandlers has set their routines.
enum : u16 {
  ICU_BASEBAND_SOURCES = 0x1700, ICU_FRAME_AND_DSP = 0x6000, ICU_LATE_SOURCES = 0x0819,
  ICU_TAT_SOURCES = 0x77FC, ICU_CHIP_LINE = 0x0800, ICU_SSITT_SOURCES = 0x7FFB,
};
enum : u32 {
  REG_CLOCK_CONFIG = 0xFFFF8006, REG_WATCHDOG = 0xFFFF940A, REG_RESET_STATUS = 0xFFFF9402,
  REG_PORT = 0xFFFF840A, REG_LIGHT = 0xFFFF9502,
};
// The settings are bit 15 and the rest is the other 28 of the low 29 bits: 0x00008000 | 0x1FFF7FFF
// = 0x1FFFFFFF. Loading in two steps or in one therefore covers the same sections.
enum : u32 {
  SECTIONS_SETTINGS = 0x00008000, SECTIONS_REST = 0x1FFF7FFF, SECTIONS_ALL = 0x1FFFFFFF,
};
enum : u16 {
  BLOCK_SETUP = 0x0700, BLOCK_FEATURES = 0x0701, BLOCK_MELODY = 0x0F02, BLOCK_POWER_MELODY = 0x0F03,
  BLOCK_EAR_MELODY = 0x0F04, BLOCK_UART1_TX = 0x0F79, BLOCK_RAM_DUMP = 0x0F7B, BLOCK_DEBUG_ERROR_INFO = 0x0E01,
  BLOCK_CRTP = 0x0F0A,
};
enum : u8 { START_CODE_ALARM = 0x41, START_CODE_CHARGER = 0x42, START_CODE_BATTERY_TEST = 0x20 };
enum : u8 { ACCESS_ENGINEERING = 2, ACCESS_FACTORY = 4 };
enum : u32 { PMU_SOURCE_ONKEY = 0x40, PMU_SOURCE_LOWBAT = 0x01 };

// ---- Messages ---------------------------------------------------------------

template <typename T>
void Send(u8 vp_Process, t_OperationType vp_Op, const T& vp_Body, t_ProcessIdentity vp_From = kEnv) {
  // The sender is ENV unless given; hen1_25SendStartInd uses this to send in the name of MAT.
  rtk_SendMsg(vp_From, rtk_MakeIdentity(0, vp_Process), vp_Op, vp_Body);
}
void SendEmpty(u8 vp_Process, t_OperationType vp_Op) { Send(vp_Process, vp_Op, t_MsgHeader{}); }

void SendStartMode(u8 vp_Mode) {
  t_fmm_InitStartModeInd sl_Msg{};
  sl_Msg.v_StartMode = vp_Mode;
  Send(PROCESS_FMM, MOBI_FMM_INIT_START_MODE_IND, sl_Msg);
}
void SendParamReq(u32 vp_Sections) {
  t_fmm_InitParamReq sl_Msg{};
  sl_Msg.v_SectionTable = vp_Sections;
  Send(PROCESS_FMM, MOBI_FMM_INIT_PARAM_REQ, sl_Msg);
}
void SendHbatInit(u8 vp_MobileStart, u8 vp_InitType) {
  t_hbat_InitReq sl_Msg{};
  sl_Msg.v_MobileStart = vp_MobileStart;
  sl_Msg.v_InitType = vp_InitType;
  Send(PROCESS_HBAT, MOBI_HBAT_INIT_REQ, sl_Msg);
}
void SendStartCharge(u8 vp_MobileState) {
  // A missing features block counts as detection 0.
  const u8* pl_Features = hfd2_30ReadBlockNameInRamImage(BLOCK_FEATURES);
  t_hbat_StartChargeReq sl_Msg{};
  sl_Msg.v_MobileState = vp_MobileState;
  // v_hee_SetupCopyCat: bit 8 of the big-endian setup word.
  sl_Msg.v_ChargerDetection = pl_Features != nullptr ? (pl_Features[2] & 1) : 0;
  Send(PROCESS_HBAT, MOBI_HBAT_START_CHARGE_REQ, sl_Msg);
}

// One-shot timer whose expiry comes back to ENV as operation vp_Op. A tick is about 9.23 ms, so
// 217 ticks are 2 s and 3251 are 30 s.
void StartTimer(u16 vp_Op, u32 vp_Ticks, u32 vp_Precision) {
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ENV, vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_ENV), vp_Ticks,
                RTK_TIMER_ONE_SHOT, vp_Precision);
}

// ---- Hardware steps -----------------------------------------------------------

void ChipRead(u8 vp_Register, u8 vp_Count) {
  // The values read are dropped. vp_Count must not exceed the 3 bytes of this buffer; the callers
  // pass 1 to 3.
  u8 al_Buffer[3];
  heci1_5ReadRegister(ENV_SEMAPHORE, PROCESS_ENV, vp_Register, al_Buffer, vp_Count);
}
void ChipWrite43() {
  u8 vl_One = 1;
  heci1_6WriteRegister(ENV_SEMAPHORE, PROCESS_ENV, 43, &vl_One, 1);
}
// Takes bit 7 of the control register low and then high again, leaving the other bits as they
// were.
void I2cBitRate() {
  hi2c_Wr8(HI2C_CONTROL, static_cast<u8>(hi2c_Rd8(HI2C_CONTROL) & ~0x80));
  hi2c_Wr8(HI2C_CONTROL, static_cast<u8>(hi2c_Rd8(HI2C_CONTROL) | 0x80));
}
void Watchdog() { din5_Wr16(REG_WATCHDOG, 0x3FFF); }

// Writes the three flags together, so none survives from before. Starts that must keep the earlier
// state do not call it.
void SetMobileState(bool vp_On, bool vp_Plugged, bool vp_Alarm) {
  env_SetMobileFlag(ENV_MOBILE_ON, vp_On);
  env_SetMobileFlag(ENV_MOBILE_PLUGGED, vp_Plugged);
  env_SetMobileFlag(ENV_MOBILE_ALARM, vp_Alarm);
}

// What the DSP interface calls above itself and reads of the parameter store.
void InstallDspLinks() {
  s_dsp_Consumers.p_HwlReadyInd = hau4_6SendHwlReadyInd;
  s_dsp_Consumers.p_AudioOffBis = BAI1_2CtrlSetAudioOFFBis;
  s_dsp_Consumers.p_InitCodecRegisters = BAI0_0InitCodecRegisters;
  s_dsp_Consumers.p_ResetAFC = BAI3_2ResetAFC;
  s_dsp_Consumers.p_TraceApplOutput = tra1_2TraceApplOutput;
  s_dsp_Store.p_Radio = s_hee_EepromBaseBand;
  s_dsp_Store.p_RadioDefault = s_hee_DefaultEepromBaseBand.data();
  s_dsp_Store.p_RadioPattern = s_hee_DefaultRadioPattern.data();
  s_dsp_Store.p_InitStatus = s_hee_InitStatus;
  s_dsp_Store.p_ReadBlock = hfd2_30ReadBlockNameInRamImage;
  // Must be a reference: s_dsp_Audio below stores addresses of these fields, and those of a local
  // copy would dangle after the return. Later changes to the parameters are thus visible through
  // the same pointers.
  t_bai_AudioParams& a = s_bai_AudioParams;
  s_dsp_Audio = {{a.a_bai_RXVOL_level_normal, a.a_bai_RXVOL_level_headset, a.a_bai_RXVOL_level_carkit,
                  a.a_bai_RXVOL_level_earcarkit, a.a_bai_RXVOL_level_loudspk},
                 &a.v_bai_BR_Filter,
                 a.a_bai_AuriSel,
                 {a.a_bai_AS_ASVC_gain_lin_max_normal, a.a_bai_AS_ASVC_gain_lin_max_headset,
                  a.a_bai_AS_ASVC_gain_lin_max_earcarkit},
                 &a.v_bai_AURISELVOICECLARITY_switch,
                 hmel1_97GetMelCallState,
                 &v_hau_CurrentOrgan,
                 nullptr};
}

// DSP, analog supply and the audio converter levels.
void DspAndAudio() {
  Watchdog();
  // The links go in before DSP7_0InitAll, so that the DSP layer finds its callbacks and parameter
  // pointers set when it starts.
  InstallDspLinks();
  DSP7_0InitAll(0);
  dpc_2AVDDSSON(PROCESS_ENV, ENV_SEMAPHORE, 0x10);
  for (u8 vl_Channel = 0; vl_Channel < 4; ++vl_Channel) BAI2_0ReadADCLevel(vl_Channel, PROCESS_ENV);
  Watchdog();
}

// Power saving of a normal start; v_dpw_SleepBitField under an interrupt lock.
void PowerSavingNormal(bool vp_KeepRestartBit) {
  v_dpw_FrameInterruptInSleep = 1;
  v_dpw_AskedSleepTime = 65535;
  v_dpw_DSPSleep = 1;
  // The field is read, changed and written back, so an interrupt in between could have its own
  // change lost.
  const u32 vl_Status = mc_rtk_save_disable_int();
  // With vp_KeepRestartBit, bit 0x1000 survives and the others are reset: 0x3004 becomes 0x1001.
  // Without it the result is 1. Bits wanted on top must be set after this call.
  v_dpw_SleepBitField = vp_KeepRestartBit ? (v_dpw_SleepBitField & 0x1000) | 1 : 1;
  mc_rtk_restore_int(vl_Status);
}

void InstallFrameHandlers() {
  // Layer 1 takes the frame interrupt if the handset is on or not plugged, but not for an alarm
  // start. A charger start (off, plugged) gets DSP0_3Send instead.
  const bool vl_Layer1 = (env_MobileFlag(ENV_MOBILE_ON) || !env_MobileFlag(ENV_MOBILE_PLUGGED)) &&
                         v_env_InitType != ENV_INIT_ALARM;
  p_dpw_Layer1FrameRoutine = l1s58_9TdmaInterrupt;
  din2_8ResetFrameIntTo(vl_Layer1 ? l1s58_9TdmaInterrupt : DSP0_3Send);
  din2_9ResetDspResultIntTo(l1s60_0HandleResults);
  // Comes last, once both routines are in place, so that no interrupt meets an old one.
  din2_2EnableInterrupt(ICU_FRAME_AND_DSP);
}

// vp_Init is false only for hen1_0InitOnReq; the other start requests also run heci0_0InitReq
// here.
void CommonChipStart(bool vp_Init) {
  din2_2EnableInterrupt(ICU_BASEBAND_SOURCES);
  I2cBitRate();
  if (vp_Init) heci0_0InitReq(ENV_SEMAPHORE, PROCESS_ENV);
}

// Engineering access level of the setup section (bits 23-21 of
// s_hee_Features1, the big-endian word at byte 8 of block 0x0700).
u8 AccessLevel() {
  const u8* pl_Setup = hfd2_30ReadBlockNameInRamImage(BLOCK_SETUP);
  if (pl_Setup == nullptr) return 0;
  // Example: the word 0x00400000 shifted right by 21 gives access level 2. Without the setup block
  // the level is 0.
  const u32 vl_Features1 = rtk_GetBe32(pl_Setup + 8);
  return static_cast<u8>((vl_Features1 >> 21) & 0x7);
}

// pp_Levels must hold 6 bytes. Entry 0 stays 0, and so do the others if the block is missing.
void FillLevels(u8* pp_Levels, u16 vp_Block) {
  std::memset(pp_Levels, 0, 6);
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (pl_Block == nullptr) return;
  const u32 vl_Word = rtk_GetBe32(pl_Block);
  // Five 6-bit levels are packed from the top, at shifts 26, 20, 14, 8 and 2; the lowest two bits
  // are unused. Example: 0x08300000 gives levels 2, 3, 0, 0, 0 in entries 1 to 5.
  for (u8 i = 0; i < 5; ++i) pp_Levels[i + 1] = static_cast<u8>((vl_Word >> (26 - 6 * i)) & 0x3F);
}

}  // namespace

// ---- Start requests ---------------------------------------------------------------

const t_OperationDescriptor* hen1_0InitOnReq(t_RtkObject*) {
  gv_MainContrastLevel = 5;
  CommonChipStart(false);
  dpc_0InitZMT7702x(PROCESS_ENV, ENV_SEMAPHORE);
  ChipRead(0, 2);
  ChipRead(3, 1);
  ChipWrite43();
  switch (v_din_PowerOnCause) {
    case 1: v_env_InitType = ENV_INIT_ON; SetMobileState(true, false, false); break;
    case 2:
      v_env_InitType = ENV_INIT_ALARM;
      v_MMI_InitCause = 2;
      SetMobileState(true, false, true);
      break;
    // The mobile flags are left alone on purpose of the later steps: hen1_10BatteryReady reads
    // them to decide whether this start ends switched on or off.
    case 3: v_env_InitType = ENV_INIT_NO_USER; break;
    case 4:
      v_env_InitType = ENV_INIT_CHARGER;
      v_MMI_InitCause = 4;
      SetMobileState(false, true, false);
      break;
    case 6: v_env_InitType = ENV_INIT_ON_VARIANT; SetMobileState(true, false, false); break;
    // Any other cause, 5 included, ends the sequence: no parameter request is sent, so no answer
    // can continue it.
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3C010100); return nullptr;
  }
  SendStartMode(0);
  SendParamReq(SECTIONS_SETTINGS);
  return nullptr;
}

// Like the start without a user, this one leaves the mobile flags as they were, for
// hen1_10BatteryReady to judge by. The light is switched off at once.
const t_OperationDescriptor* hen1_1InitErrorReq(t_RtkObject*) {
  CommonChipStart(true);
  dpc_0InitZMT7702x(PROCESS_ENV, ENV_SEMAPHORE);
  dpc_43BacklightOff();
  ChipWrite43();
  v_env_InitType = ENV_INIT_ERROR;
  SendStartMode(0);
  SendParamReq(SECTIONS_SETTINGS);
  return nullptr;
}

const t_OperationDescriptor* hen1_2InitRestartReq(t_RtkObject*) {
  CommonChipStart(true);
  dpc_0InitZMT7702x(PROCESS_ENV, ENV_SEMAPHORE);
  ChipWrite43();
  v_env_InitType = ENV_INIT_RESTART;
  din5_Wr16(REG_CLOCK_CONFIG, 0x0603);
  SendStartMode(0);
  SendParamReq(SECTIONS_SETTINGS);
  return nullptr;
}

const t_OperationDescriptor* hen1_3InitTatReq(t_RtkObject*) {
  CommonChipStart(true);
  dpc_0InitZMT7702x(PROCESS_ENV, ENV_SEMAPHORE);
  ChipRead(0, 3);
  ChipWrite43();
  // Starts at 0, so that the display counts as present only if the probe reports 1.
  u8 vl_Status = 0;
  hi2c3_2SendTestSlavePresenceReq(31, PROCESS_ENV, 0x78, &vl_Status);
  if (vl_Status == 1) v_hen_LcdPresent = 1;
  v_MMI_InitCause = 7;
  lcd_MainInit();
  lcd_InitScreen();
  dpc_60MainlightOn(3, ENV_SEMAPHORE, PROCESS_ENV);
  hen_Reg16Modify(REG_LIGHT, 0x0004, 0);
  dpc_53KeyBacklightOn(ENV_SEMAPHORE, PROCESS_ENV);
  // Limits the test start to about 30 s; hen1_14TatActive stops the timer when the test reports
  // itself active.
  StartTimer(ENV_TIMER_TAT, 3251, 109);
  v_env_InitType = ENV_INIT_ON;
  SetMobileState(true, false, false);
  din5_Wr16(REG_CLOCK_CONFIG, 0x0603);
  SendStartMode(1);
  // All sections are asked for at once, so hen1_11TatParamLoaded has no second round to handle.
  SendParamReq(SECTIONS_ALL);
  return nullptr;
}

const t_OperationDescriptor* hen1_4InitSsittReq(t_RtkObject*) {
  CommonChipStart(true);
  ChipWrite43();
  v_env_InitType = ENV_INIT_ON;
  SetMobileState(true, false, false);
  SendStartMode(1);
  SendParamReq(SECTIONS_ALL);
  return nullptr;
}

// ---- Answers of the normal chain ------------------------------------------------------

const t_OperationDescriptor* hen1_5ParamLoaded(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Header = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The section table is read only if the message is long enough to hold it; a short answer counts
  // as 0 and takes the second branch below.
  const u32 vl_Sections = pl_Header->v_Length >= sizeof(t_fmm_InitParamCnf)
                              ? reinterpret_cast<const t_fmm_InitParamCnf*>(pl_Header)->v_SectionTable
                              : 0;
  // This handler runs twice. The answer for the settings triggers the request for the rest; the
  // answer for the rest moves on to the power amplifier identification. The lines below the branch
  // run both times.
  if (vl_Sections == SECTIONS_SETTINGS) {
    SendParamReq(SECTIONS_REST);
  } else {
    SendEmpty(PROCESS_CYC, CYC_READ_PA_IDENT_REQ);
  }
  v_E2pInitialised = 1;
  p_tra_TraceParam = s_hee_Trace;
  const u8* pl_Tx = hfd2_30ReadBlockNameInRamImage(BLOCK_UART1_TX);
  // The stored byte is inverted: 0 enables the trace. A missing block disables it.
  kidTraceEnable = pl_Tx != nullptr && pl_Tx[0] == 0 ? 1 : 0;
  return nullptr;
}

const t_OperationDescriptor* hen1_6PaIdentKnown(t_RtkObject*) {
  dkb0_2ConfigKBD();
  switch (v_env_InitType) {
    case ENV_INIT_ON: case ENV_INIT_ALARM: case ENV_INIT_CHARGER: case ENV_INIT_RESTART: case ENV_INIT_ON_VARIANT:
      PowerSavingNormal(false);
      break;
    // Starts without a user keep bit 0x1000 of the sleep field; the others begin with a fresh one.
    case ENV_INIT_NO_USER: case ENV_INIT_ERROR: PowerSavingNormal(true); break;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3C016300); return nullptr;
  }
  // The DSP and its links are brought up before the frame and result interrupts are enabled, and
  // the next request goes out after both.
  DspAndAudio();
  InstallFrameHandlers();
  SendEmpty(PROCESS_MIS, MOBI_MIS_MEDIUM_MANAGER_INIT_REQ);
  return nullptr;
}

const t_OperationDescriptor* hen1_7MediumManagerReady(t_RtkObject*) {
  SendEmpty(PROCESS_MEA, MOBI_ENV_MEA_INIT_IND);
  return nullptr;
}

const t_OperationDescriptor* hen1_8ApplicationAreaReady(t_RtkObject*) {
  t_fmm_ReadBlockNameReq sl_Msg{};
  sl_Msg.v_BlockName = BLOCK_DEBUG_ERROR_INFO;
  Send(PROCESS_FMM, MOBI_FMM_READ_BLOCKNAME_REQ, sl_Msg);
  return nullptr;
}

const t_OperationDescriptor* hen1_9DefenceLogRead(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Header = pp_Object->u_ReceivedObj.p_MessageAddress;
  u8 vl_Number = 0, vl_Index = 0;
  // Both log bytes must be present; otherwise the log counts as empty, with number and index 0.
  if (pl_Header->v_Length >= offsetof(t_fmm_ReadBlockNameCnf, a_Data) + 2) {
    const t_fmm_ReadBlockNameCnf* pl_Cnf = reinterpret_cast<const t_fmm_ReadBlockNameCnf*>(pl_Header);
    vl_Number = pl_Cnf->a_Data[0];
    vl_Index = pl_Cnf->a_Data[1];
  }
  // The count is capped at the 15 entries of the log, and an index outside 0 to 14 falls back to
  // 0: 20 and 20 become 15 and 0.
  v_hen_DBGNumberOfErrors = vl_Number < 15 ? vl_Number : 15;
  v_hen_DBGLastErrorIndex = vl_Index < 15 ? vl_Index : 0;
  v_hen_DefenseSaveMode = 1;
  if (v_env_InitType != ENV_INIT_NO_USER && v_env_InitType != ENV_INIT_ERROR) {
    hen5_7SaveDefenses();
    SendHbatInit(0, 0);
    return s_env_Init;
  }
  // A start without a user first records the error that led to it, then saves the defences; a
  // start by user, alarm, charger or restart has only the saving to do.
  hen5_5ErrorCodeSaving();
  hen5_7SaveDefenses();
  // From three general defences on, the start is abandoned: the battery is never asked, and a
  // timer of 22 ticks, about 0.2 s, runs in the switch-off state.
  if (v_din_NbGeneralDefense >= 3) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3C010B00);
    StartTimer(ENV_TIMER_SWITCHOFF, 22, 2);
    return s_env_Switch_Off;
  }
  // 6501 ticks are about 60 s.
  StartTimer(ENV_TIMER_RECONFIG, 6501, 109);
  SendHbatInit(0x80, v_env_InitType);
  return s_env_Init;
}

// Last step of the normal chain. It first derives start code and next state from the start kind,
// then starts the clock, SIM, keyboard, interrupts and charger detection, and returns the new
// state only at the end. An unknown kind returns before any of this hardware is touched.
const t_OperationDescriptor* hen1_10BatteryReady(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Header = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8 vl_BatteryTest = pl_Header->v_Length >= offsetof(t_hbat_IdentCnf, v_BatteryTest) + 1
                                ? reinterpret_cast<const t_hbat_IdentCnf*>(pl_Header)->v_BatteryTest
                                : 0;
  v_hen_AccessLevel = AccessLevel();
  // Contributes 0x20 to the start code of a switched-on handset when the battery process reports a
  // test battery.
  const u8 vl_Base = vl_BatteryTest == 1 ? START_CODE_BATTERY_TEST : 0;
  v_hacd_BackchargingState = 0;

  const bool vl_On = env_MobileFlag(ENV_MOBILE_ON);
  const t_OperationDescriptor* pl_Next = nullptr;
  switch (v_env_InitType) {
    case ENV_INIT_CHARGER:
      v_env_StartCode = START_CODE_CHARGER;
      v_hacd_BackchargingState = 1;
      pl_Next = s_env_OffPlugged;
      break;
    case ENV_INIT_ALARM:
      v_env_StartCode = START_CODE_ALARM;
      pl_Next = s_env_Wake_Up;
      break;
    // A restart is asked for only while switched on: it comes up as a
    // power-on by the user.
    case ENV_INIT_ON: case ENV_INIT_ON_VARIANT: case ENV_INIT_RESTART:
      v_env_OnkeyInhibition = 1;
      // The on-key is ignored for about 2 s after switching on.
      StartTimer(ENV_TIMER_ONKEY, 217, 11);
      v_env_StartCode = vl_Base;
      if (v_hen_AccessLevel == ACCESS_ENGINEERING) SendEmpty(PROCESS_CYC, CYC_DEBUG_REQ);
      pl_Next = s_env_OnUnplugged;
      break;
    case ENV_INIT_NO_USER: case ENV_INIT_ERROR:
      // Codes of starts without a user have bit 7 set: 0xC1 is the alarm code 0x41 with it, 0xC2
      // the charger code 0x42. A switched-on handset with the battery test gets 0x20 | 0x80 =
      // 0xA0.
      if (env_MobileFlag(ENV_MOBILE_ALARM)) {
        v_env_StartCode = 0xC1;
      } else {
        v_env_StartCode = vl_On ? static_cast<u8>(vl_Base | 0x80) : 0xC2;
      }
      pl_Next = vl_On ? s_env_OnUnplugged : s_env_OffPlugged;
      if (v_hen_AccessLevel == ACCESS_ENGINEERING) SendEmpty(PROCESS_CYC, CYC_DEBUG_ERROR_REQ);
      break;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3C010B00);
      return nullptr;
  }

  t_clk_InitReq sl_Clk{};
  sl_Clk.v_Init = 1;
  Send(PROCESS_CLK, CLK_INIT_REQ, sl_Clk);

  const bool vl_Alarm = v_env_InitType == ENV_INIT_ALARM;
  // An alarm or switched-off start pulses port bit 0x1000 low and high and sends no SIM start-up
  // request. Of these, only the alarm start activates the driver.
  if (vl_Alarm || !vl_On) {
    hen_Reg16Modify(REG_PORT, 0, 0x1000);
    hen_Reg16Modify(REG_PORT, 0x1000, 0);
    dsmc1_14InitTaskNumber();
    if (vl_Alarm) dsl0_9ActivatedDriver();
  } else {
    hsi1_50SendTDAInitReq();
    dsl0_9ActivatedDriver();
  }

  hen_Reg16Modify(REG_RESET_STATUS, 0, 0x004F);
  ChipRead(0, 1);
  ChipRead(1, 1);
  din2_49SetExt2Int(hen3_31ShutDownPMUReq);
  Tipc10_SetCalCheck();
  set0_02init();
  Flip_On_Off_Flag = 1;
  dkb0_1InitKBD();
  din2_2EnableInterrupt(ICU_LATE_SOURCES);
  heci1_9ModifyBitRegister(ENV_SEMAPHORE, PROCESS_ENV, 3, 0x02, 1);
  // Needs v_env_StartCode, which the switch above has set.
  hen1_28InitPMUIntTreatment(v_env_StartCode);

  SendEmpty(PROCESS_HACD, MOBI_HACD_INIT_REQ);
  // A handset that is not switched on has only charging as its reason to run, so a missing charger
  // is a blocking defence.
  if (!env_MobileFlag(ENV_MOBILE_ON) && hacd0_13ChargerState() == 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3C010B01);
  }
  heci0_1EnableInterrupt(ENV_SEMAPHORE, PROCESS_ENV, 0x70);
  heci0_1EnableInterrupt(ENV_SEMAPHORE, PROCESS_ENV, 0x01);
  hen2_20InformSPPPlugin(0x00080000);
  if (v_din_RamTestFailed) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3C010B01);
    // Cleared so that the failed RAM test is reported once.
    v_din_RamTestFailed = false;
  }
  hen1_25SendStartInd();
  if (p_tatmain_BackgroundLoop != nullptr) p_tatmain_BackgroundLoop();

  FillLevels(MelodyLevel, BLOCK_MELODY);
  FillLevels(PowerMelodyLevel, BLOCK_POWER_MELODY);
  FillLevels(EarMelodyVol, BLOCK_EAR_MELODY);

  v_din_RamDumpOn = Tipc7_23GetRamumpOn();
  u8* pl_Dump = hfd2_30ReadBlockNameInRamImage(BLOCK_RAM_DUMP);
  // Saves only when the setting differs, and copies the other three bytes so that they keep their
  // stored values.
  if (pl_Dump != nullptr && pl_Dump[0] != v_din_RamDumpOn) {
    u8 al_Block[4] = {pl_Dump[0], pl_Dump[1], pl_Dump[2], pl_Dump[3]};
    al_Block[0] = v_din_RamDumpOn;
    hfd2_31SaveBlockNameInRamImage(BLOCK_RAM_DUMP, al_Block);
  }
  return pl_Next;
}

void hen1_28InitPMUIntTreatment(u8 vp_StartCode) {
  // The sources are off while their callbacks are exchanged, so no interrupt can arrive between
  // the old treatment and the new.
  heci0_2DisableInterrupt(ENV_SEMAPHORE, PROCESS_ENV, 0x71);
  if (vp_StartCode == START_CODE_CHARGER) {
    // While charging, a press of the on-key is reported by hen0_3IndicateOnkeyPressed, and the
    // low-battery source 0x01 stays disabled here: 0x40 and 0x30 are enabled, against 0x71 below.
    heci0_30SetInterruptFunction(ENV_SEMAPHORE, PROCESS_ENV, PMU_SOURCE_ONKEY, hen0_3IndicateOnkeyPressed);
    heci0_1EnableInterrupt(ENV_SEMAPHORE, PROCESS_ENV, 0x40);
    heci0_1EnableInterrupt(ENV_SEMAPHORE, PROCESS_ENV, 0x30);
  } else {
    heci0_30SetInterruptFunction(ENV_SEMAPHORE, PROCESS_ENV, PMU_SOURCE_ONKEY, hen0_5Onkey_1s_Interrupt);
    heci0_30SetInterruptFunction(ENV_SEMAPHORE, PROCESS_ENV, PMU_SOURCE_LOWBAT, hen0_8LowBat_Interrupt);
    heci0_1EnableInterrupt(ENV_SEMAPHORE, PROCESS_ENV, 0x71);
  }
}

void hen1_25SendStartInd() {
  t_env_StartInd sl_Start{};
  sl_Start.v_StartInfo = Tipc7_21GetStartType();
  Send(PROCESS_ACC, MOBI_ENV_START_IND, sl_Start);
  t_tatman_AccLev_Ind sl_Level{};
  const u8 vl_Level = AccessLevel();
  // Levels other than 2 and 4 are sent as 2, including the 0 that a missing setup block gives.
  sl_Level.v_AccLevel = vl_Level == ACCESS_ENGINEERING || vl_Level == ACCESS_FACTORY ? vl_Level : 2;
  Send(PROCESS_EDP, TATMAN_ACC_LEV_IND, sl_Level, rtk_MakeIdentity(0, PROCESS_MAT));
}

// ---- Factory test and SSITT chains --------------------------------------------------------

const t_OperationDescriptor* hen1_11TatParamLoaded(t_RtkObject*) {
  SendEmpty(PROCESS_CYC, CYC_READ_PA_IDENT_REQ);
  return nullptr;
}

const t_OperationDescriptor* hen1_12TatHardware(t_RtkObject*) {
  dkb0_2ConfigKBD();
  hen_Reg16Modify(REG_PORT, 0, 0x1000);
  hen_Reg16Modify(REG_PORT, 0x1000, 0);
  dsmc1_14InitTaskNumber();
  tat0_05TatConfiguration();
  // The test's own frame routine is set before the DSP starts and before the interrupt sources are
  // enabled; layer 1 is not used on this path.
  din2_8ResetFrameIntTo(tat1_06Idle);
  DspAndAudio();
  hen_Reg16Modify(REG_RESET_STATUS, 0, 0x004F);
  ChipRead(0, 1);
  din2_2EnableInterrupt(ICU_TAT_SOURCES);
  din2_2EnableInterrupt(ICU_CHIP_LINE);
  SendEmpty(PROCESS_MIS, MOBI_MIS_MEDIUM_MANAGER_INIT_REQ);
  return nullptr;
}

const t_OperationDescriptor* hen1_13TatApplicationAreaReady(t_RtkObject*) {
  t_env_StartInd sl_Start{};
  sl_Start.v_StartInfo = Tipc7_21GetStartType();
  Send(PROCESS_ACC, MOBI_ENV_START_IND, sl_Start);
  if (v_hen_LcdPresent) tat0_07TatModeDisplay();
  t_tatmain_ActivationPcSc sl_Tat{};
  tatmain_FillActivation(&sl_Tat);
  Send(PROCESS_TAT, TAT_INIT_REQ, sl_Tat);
  tat1_02BackGroundLoop(10, 19);
  return nullptr;
}

const t_OperationDescriptor* hen1_14TatActive(t_RtkObject*) {
  RtkStopTimer(rtk_TimerIdentity(0, PROCESS_ENV, ENV_TIMER_TAT));
  return nullptr;
}

const t_OperationDescriptor* hen1_15SsittHardware(t_RtkObject*) {
  DspAndAudio();
  // Layer 1 is installed directly, without the choice made in InstallFrameHandlers, and before the
  // sources are enabled.
  din2_8ResetFrameIntTo(l1s58_9TdmaInterrupt);
  din2_9ResetDspResultIntTo(l1s60_0HandleResults);
  ChipRead(0, 1);
  din2_2EnableInterrupt(ICU_SSITT_SOURCES);
  SendEmpty(PROCESS_MIS, MOBI_MIS_MEDIUM_MANAGER_INIT_REQ);
  return nullptr;
}

// ---- Switching on from the charging state ------------------------------------------------------

const t_OperationDescriptor* hen1_21Init_Start_OnPlugged(t_RtkObject*) {
  heci1_9ModifyBitRegister(ENV_SEMAPHORE, PROCESS_ENV, 3, 0x02, 1);
  // Within the inhibition time the request is refused and the handset stays in the charging state.
  // Nothing below has run yet, so there is nothing to undo.
  if (v_env_OnkeyInhibition) return s_env_OffPlugged;
  env_SetMobileFlag(ENV_MOBILE_ON, true);
  din5_Wr8(0xFFFF860A, 0);
  din2_2EnableInterrupt(0x0008);
  v_hen_PowerOn_OffPlugged = 1;
  v_hacd_BackchargingState = 0;
  PowerSavingNormal(false);
  din2_8ResetFrameIntTo(l1s58_9TdmaInterrupt);
  v_env_OnkeyInhibition = 1;
  // 867 ticks are about 8 s, longer than the 2 s of a normal switch-on.
  StartTimer(ENV_TIMER_ONKEY, 867, 11);
  if (v_hee_CRTP_SleepMode != 1) {
    SendStartCharge(1);
  } else {
    v_hen_CRTPActivated = 1;
    const u32 vl_Status = mc_rtk_save_disable_int();
    // Has to follow PowerSavingNormal, which overwrites the whole field and would wipe bit 0x2000.
    v_dpw_SleepBitField |= 0x2000;
    mc_rtk_restore_int(vl_Status);
  }
  // Code 0 selects the switched-on treatment: the one-second on-key callback and the low-battery
  // callback.
  hen1_28InitPMUIntTreatment(0);
  hen1_25SendStartInd();
  hsi1_50SendTDAInitReq();
  dsl0_9ActivatedDriver();
  return s_env_OnPlugged;
}

// Counterpart of hen1_21Init_Start_OnPlugged: shuts down the SIM and the driver, hands the frame
// interrupt from layer 1 back to DSP0_3Send and asks for charging with mobile state 0. It returns
// no state table, so the caller has to see to the change of state.
void hen1_20Init_Start_OffPlugged() {
  v_env_PhaseSwitchoff = 0;
  dsmc1_15ExternalSimDeactivation(ENV_SEMAPHORE, PROCESS_ENV);
  PowerSavingNormal(false);
  dsl0_8DeactivatedDriver();
  din2_8ResetFrameIntTo(DSP0_3Send);
  hen1_25SendStartInd();
  if (v_hee_CRTP_SleepMode != 1) {
    SendStartCharge(0);
  } else {
    v_hen_CRTPActivated = 1;
    const u32 vl_Status = mc_rtk_save_disable_int();
    v_dpw_SleepBitField |= 0x2000;
    mc_rtk_restore_int(vl_Status);
  }
  // Comes last and puts the on-key back to its charging treatment, from which a press can switch
  // the handset on again.
  hen1_28InitPMUIntTreatment(START_CODE_CHARGER);
}
