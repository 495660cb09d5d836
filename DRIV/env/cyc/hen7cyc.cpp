// The cyclic process: lights, radio temperature, the power amplifier's
// identification, the analog supply and the debug statistics.
#include <cstring>

#include "cyc.h"
#include "cyc9int.h"
#include "din0state.h"
#include "din3gd.h"
#include "din5reg.h"
#include "dpw.h"
#include "dpwdata.h"
#include "dsprf.h"
#include "gc.h"
#include "ha2d.h"
#include "hcl.h"
#include "hen.h"
#include "hen0data.h"
#include "heci.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "hsc.h"
#include "mmssm.h"
#include "settings.h"
#include "trace.h"

// Drives the display and keypad lights, samples the radio temperature and saves running
// statistics, in short handlers that never wait for an answer. A handler stores what later steps
// need in these globals, then starts a one-shot timer or sends a message, and another handler
// carries on from there. Requests with fields are checked through Body() before use, and a bad one
// ends in hen7_99SemCycError. The statistics need their stored record read first: hen7_51 moves it
// into the Old values and clears the New ones before SaveBlock writes anything back.
u16 v_hen_BacklightActiveTime, v_hen_BacklightLoop, v_hen_MainlightLoop;
u32 v_hen_MainlightActiveTime, v_hen_MainlightDimTime;
// Starts at 1, so the display counts as awake and the first full switch-off really enters standby.
u8 v_hen_LcdSleepState = 1;
s32 v_hen_NewTempInDegree, v_hen_OldTempInDegree, v_hen_TemperatureRawADCValue;
u8 v_hen_FirstRadioTempMeasurementInDegreeDone, v_hen_FirstRadioTempMeasurementInRawADCDone;
u32 v_dpw_SleptTimeOld, v_dpw_SleepTimeRequestOld, v_dpw_WakedUpTimeOld, v_dpw_CalibrationFOIOld;
u16 v_dpw_CalibrationTempOld, v_dpw_NbCalibrationOld, v_dpw_CalibrationL1Old;
u32 v_dpw_CumulDeltaFoi, v_dpw_NbOfSample;
DIN_PROTECTED_RAM u16 a_hbat_LevelTimeOld[5];
DIN_PROTECTED_RAM u16 a_hbat_LevelTimeNew[5];
u8 v_hen_GSMstringALLUDay, v_hen_GSMstringALLUHour, v_hen_GSMstringALLUMin;
u8 v_hen_GSMstringALLUInitDay, v_hen_GSMstringALLUInitHour, v_hen_GSMstringALLUInitMin;

namespace {

constexpr t_ProcessIdentity kCyc = rtk_MakeIdentity(0, PROCESS_CYC);
enum : u32 { REG_LIGHT = 0xFFFF9502 };
enum : u16 { LIGHT_BIT = 0x0004 };
enum : u16 { AVDDSS_USER = 0x10 };
// The low digits are left zero because details are ORed into them: an operation type or timer
// number for ERR_MESSAGE and ERR_TIMER, 0 to 3 for ERR_RADIO_TEMP, 0 or 1 for ERR_STATE.
enum : u32 {
  ERR_PA_SOURCE1 = 0x3C071B00, ERR_PA_SOURCE2 = 0x3C071B01, ERR_RADIO_TEMP = 0x3C074C00,
  ERR_MESSAGE = 0x3C6E0000, ERR_TIMER = 0x3C6F0000, ERR_OTHER = 0x3C077000, ERR_STATE = 0x3C076D00,
};

void Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// Turns milliseconds into ticks of two 4.615 ms TDMA frames, plus one so that the result is never
// 0. For 10000 ms: 10000000 / 4615 = 2166 frames, halved to 1083, plus 1 = 1084. The 64-bit
// argument keeps the multiplication by 1000 from overflowing, which 32 bits would do beyond about
// 71 minutes.
u32 Ticks(u64 vp_Ms) { return static_cast<u32>(vp_Ms * 1000 / 4615 / 2 + 1); }

// Stops the timer before starting it, so a repeated request replaces the time still left. The
// timers are one-shot: a periodic job has to start its own again each time.
void StartTimer(u16 vp_Op, u32 vp_Ticks, u32 vp_Precision) {
  const t_TimerID vl_Id = rtk_TimerIdentity(0, PROCESS_CYC, vp_Op);
  RtkStopTimer(vl_Id);
  RtkStartTimer(vl_Id, Rtk06_3DetermineTaskNumber(PROCESS_CYC), vp_Ticks, RTK_TIMER_ONE_SHOT, vp_Precision);
}
void StopTimer(u16 vp_Op) { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_CYC, vp_Op)); }

// The type is tested first because u_ReceivedObj carries a timer ID instead of a message address
// when a timer was received.
const t_MsgHeader* Message(const t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}
// Returns the message seen as a T, or nullptr if the object is no message or is too short. T must
// begin with t_MsgHeader, since v_Length is compared with the size of the whole struct, header
// included. The result points into the received message and is not a copy.
template <typename T>
const T* Body(const t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = Message(pp_Object);
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(T)) return nullptr;
  return reinterpret_cast<const T*>(pl_Msg);
}

// Read, change one bit, write back, so that the other bits of the register keep their values:
// 0x0013 becomes 0x0017 when switched on and 0x0013 again when switched off.
void LightBit(bool vp_On) {
  const u16 v = din5_Rd16(REG_LIGHT);
  din5_Wr16(REG_LIGHT, static_cast<u16>(vp_On ? v | LIGHT_BIT : v & ~LIGHT_BIT));
}
void KeyLight(bool vp_On) {
  LightBit(vp_On);
  if (vp_On) {
    dpc_53KeyBacklightOn(CYC_SEMAPHORE, PROCESS_CYC);
  } else {
    dpc_54KeyBacklightOff(CYC_SEMAPHORE, PROCESS_CYC);
  }
}

void BacklightOff() {
  tra1_3trace(PROCESS_CYC, "hen7_11SwitchOffBacklight");
  dpc_43BacklightOff();
}

// Main light fully off (hen7_81SwitchOffMainlight).
void MainlightFullOff() {
  tra1_3trace(PROCESS_CYC, "hen7_81SwitchOffMainlight");
  dpc_62MainlightFullOff(CYC_SEMAPHORE, PROCESS_CYC);
  KeyLight(false);
  if (v_hen_LcdSleepState == 1) {
    v_hen_LcdSleepState = 0;
    lcd_StandbyModeEnter();
  }
}

void Dim() {
  dpc_61MainlightOff(CYC_SEMAPHORE, PROCESS_CYC);
  KeyLight(false);
}

u8 Day() { return s_clk_DateTimeCurrent.v_Date; }
u8 Hour() { return s_clk_DateTimeCurrent.v_Hour; }
u8 Minute() { return s_clk_DateTimeCurrent.v_Minute; }

void Put32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
void Put16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
// The top byte is widened before the shift; as a plain int, a value of 0x80 or more would be
// shifted into the sign bit.
u32 Get32(const u8* p) { return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | p[2] << 8 | p[3]; }
u16 Get16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }

// hen7_28SaveBlockReq
void SaveBlock(bool vp_First, u8 vp_Minutes) {
  t_hee_GSMstring r{};
  if (vp_First) {
    v_hen_GSMstringALLUInitDay = Day();
    v_hen_GSMstringALLUInitHour = Hour();
    v_hen_GSMstringALLUInitMin = Minute();
    // The list is filled by position, so it must follow the field order of t_hee_GSMstring. The
    // six zeros are the battery day, hour and minute fields, set further down for both cases.
    r = {v_dpw_SleptTimeOld, v_dpw_SleepTimeRequestOld, v_dpw_WakedUpTimeOld, 0, 0, 0, 0, 0, 0,
         v_dpw_CalibrationTempOld, v_dpw_NbCalibrationOld, v_dpw_CalibrationL1Old, v_dpw_CalibrationFOIOld, {}};
    std::memcpy(r.a_hee_LevelTime, a_hbat_LevelTimeOld, sizeof r.a_hee_LevelTime);
  } else {
    r = {v_dpw_SleptTimeNew, v_dpw_SleepTimeRequestNew, v_dpw_WakedUpTimeNew, 0, 0, 0, 0, 0, 0,
         static_cast<u16>(v_dpw_CalibrationTempNew), static_cast<u16>(v_dpw_NbCalibrationNew),
         static_cast<u16>(v_dpw_CalibrationL1New), v_dpw_CalibrationFOINew, {}};
    std::memcpy(r.a_hee_LevelTime, a_hbat_LevelTimeNew, sizeof r.a_hee_LevelTime);
    // Times are compared as minutes within a month. From day 3, 10:50 (4970) to day 4, 12:05
    // (6485) is 1515 minutes, split into 1 day, 1 hour and 15 minutes. If the current value is the
    // smaller one, as after a change from day 31 to day 1, the elapsed time is stored as 0.
    const s32 vl_Now = Day() * 1440 + Hour() * 60 + Minute();
    const s32 vl_Init =
        v_hen_GSMstringALLUInitDay * 1440 + v_hen_GSMstringALLUInitHour * 60 + v_hen_GSMstringALLUInitMin;
    const s32 vl_Elapsed = vl_Now >= vl_Init ? vl_Now - vl_Init : 0;
    v_hen_GSMstringALLUDay = static_cast<u8>(vl_Elapsed / 1440);
    v_hen_GSMstringALLUHour = static_cast<u8>(vl_Elapsed % 1440 / 60);
    v_hen_GSMstringALLUMin = static_cast<u8>(vl_Elapsed % 1440 % 60);
  }
  r.v_hee_OldBatteryDay = v_hen_GSMstringALLUDay;
  r.v_hee_OldBatteryHour = v_hen_GSMstringALLUHour;
  r.v_hee_OldBatteryMin = v_hen_GSMstringALLUMin;
  r.v_hee_NewBatteryDay = Day();
  r.v_hee_NewBatteryHour = Hour();
  r.v_hee_NewBatteryMin = Minute();
  t_fmm_SaveBlockNameReq sl_Req{};
  sl_Req.v_BlockName = CYC_BLOCK_STATISTICS;
  sl_Req.v_Reply = 0;
  cyc_EncodeGSMstring(r, sl_Req.a_DataToWrite);
  rtk_SendMsg(kCyc, rtk_MakeIdentity(0, PROCESS_FMM), MOBI_FMM_SAVE_BLOCKNAME_REQ, sl_Req);
  // Counts 12960 frames to the minute, again two to a tick: 1 minute gives 6481 ticks, 15 minutes
  // give 97201.
  if (vp_Minutes != 0) StartTimer(CYC_TIMER_DEBUG, 12960u * vp_Minutes / 2 + 1, 542);
}

}  // namespace

// Each field has a fixed offset and byte order, so the stored form does not depend on the struct's
// padding or the processor. The level times end at byte 37; bytes 38 and 39 stay zero from the
// memset. cyc_DecodeGSMstring must use the same offsets.
void cyc_EncodeGSMstring(const t_hee_GSMstring& r, u8 p[HEE_GSMSTRING_BYTES]) {
  std::memset(p, 0, HEE_GSMSTRING_BYTES);
  Put32(p, r.v_hee_SleptTime);
  Put32(p + 4, r.v_hee_SleepTimeRequest);
  Put32(p + 8, r.v_hee_WakedUpTime);
  p[12] = r.v_hee_OldBatteryDay;
  p[13] = r.v_hee_OldBatteryHour;
  p[14] = r.v_hee_OldBatteryMin;
  p[15] = r.v_hee_NewBatteryDay;
  p[16] = r.v_hee_NewBatteryHour;
  p[17] = r.v_hee_NewBatteryMin;
  Put16(p + 18, r.v_hee_CalibrationTemp);
  Put16(p + 20, r.v_hee_NbCalibration);
  Put16(p + 22, r.v_hee_CalibrationL1);
  Put32(p + 24, r.v_hee_CalibrationFOI);
  for (int i = 0; i < 5; ++i) Put16(p + 28 + 2 * i, r.a_hee_LevelTime[i]);
}

t_hee_GSMstring cyc_DecodeGSMstring(const u8 p[HEE_GSMSTRING_BYTES]) {
  t_hee_GSMstring r{};
  r.v_hee_SleptTime = Get32(p);
  r.v_hee_SleepTimeRequest = Get32(p + 4);
  r.v_hee_WakedUpTime = Get32(p + 8);
  r.v_hee_OldBatteryDay = p[12];
  r.v_hee_OldBatteryHour = p[13];
  r.v_hee_OldBatteryMin = p[14];
  r.v_hee_NewBatteryDay = p[15];
  r.v_hee_NewBatteryHour = p[16];
  r.v_hee_NewBatteryMin = p[17];
  r.v_hee_CalibrationTemp = Get16(p + 18);
  r.v_hee_NbCalibration = Get16(p + 20);
  r.v_hee_CalibrationL1 = Get16(p + 22);
  r.v_hee_CalibrationFOI = Get32(p + 24);
  for (int i = 0; i < 5; ++i) r.a_hee_LevelTime[i] = Get16(p + 28 + 2 * i);
  return r;
}

// Only posts a message from CYC to itself, so it may return before the supply is off; the
// switching is done in hen7_45.
void hen7_08SwitchOffAVDDSS() { rtk_SendMsg(kCyc, kCyc, HARI_CYC_SWITCH_OFF_AVDDSS_REQ); }

bool hen7_73GetLowBattLevelState() { return v_hen_LowBat_LcdControl != 0; }

// ---- Backlight --------------------------------------------------------------------

const t_OperationDescriptor* hen7_12SemMobiCycActiveBacklightReq(t_RtkObject* pp_Object) {
  const auto* r = Body<t_hen_MobiCycActiveBacklightReq>(pp_Object);
  if (r == nullptr) return hen7_99SemCycError(pp_Object);
  v_hen_BacklightActiveTime = static_cast<u16>(r->v_BacklightActiveTime);
  v_hen_BacklightLoop = r->v_BacklightLoop;
  tra1_3trace(PROCESS_CYC, "hen7_12SemMobiCycActiveBacklightReq___ActTime = [%d]", v_hen_BacklightActiveTime);
  StopTimer(CYC_TIMER_BACKLIGHT);
  if (v_hen_BacklightActiveTime != 0) {
    tra1_3trace(PROCESS_CYC, "hen7_10SwitchOnBacklight");
    dpc_42BacklightOn();
  }
  // Started for a time of 0 as well: the lamp is then not switched on, and the timer runs for a
  // single tick.
  StartTimer(CYC_TIMER_BACKLIGHT, Ticks(v_hen_BacklightActiveTime), 1);
  return nullptr;
}

const t_OperationDescriptor* hen7_14SemCycBacklightOnTim(t_RtkObject*) {
  tra1_3trace(PROCESS_CYC, "hen7_14SemCycBacklightOnTim");
  BacklightOff();
  return nullptr;
}

const t_OperationDescriptor* hen7_13SemMobiCycDeactiveBacklightReq(t_RtkObject*) {
  tra1_3trace(PROCESS_CYC, "hen7_13SemMobiCycDeactiveBacklightReq");
  BacklightOff();
  v_hen_BacklightLoop = 0;
  StopTimer(CYC_TIMER_BACKLIGHT);
  return nullptr;
}

// ---- Main light -------------------------------------------------------------------

const t_OperationDescriptor* hen7_82SemMobiCycActiveMainlightReq(t_RtkObject* pp_Object) {
  const auto* r = Body<t_hen_MobiCycActiveMainlightReq>(pp_Object);
  if (r == nullptr) return hen7_99SemCycError(pp_Object);
  v_hen_MainlightActiveTime = r->v_MainlightActiveTime;
  v_hen_MainlightDimTime = r->v_MainlightDimTime;
  v_hen_MainlightLoop = r->v_MainlightLoop;
  const bool vl_Charger = env_DeviceFlag(ENV_DEVICE_CHARGER);
  tra1_3trace(PROCESS_CYC,
              "hen7_82SemMobiCycActiveMainlightReq___ActTime = [%d], DimTime = [%d], LowBat = [%d], Charger = [%d]",
              static_cast<int>(v_hen_MainlightActiveTime), static_cast<int>(v_hen_MainlightDimTime),
              v_hen_LowBat_LcdControl, vl_Charger);
  // A low battery without a charger cancels the lit phase: time 0 starts no delay timer below and
  // leaves the main light timer at one tick, so the sequence goes straight on to dimming.
  if (v_hen_LowBat_LcdControl != 0 && !vl_Charger) v_hen_MainlightActiveTime = 0;
  if (!env_MobileFlag(ENV_MOBILE_ON)) v_hen_MainlightDimTime = 0;
  StopTimer(CYC_TIMER_MAINLIGHT);
  StopTimer(CYC_TIMER_DIM);
  if (v_hen_LcdSleepState == 0) {
    lcd_StandbyWakeUp();
    v_hen_LcdSleepState = 1;
  }
  if (v_hen_MainlightActiveTime != 0) {
    tra1_3trace(PROCESS_CYC, "hen7_80SwitchOnMainlight___v_LevelMainlight = [%d]", gv_MainContrastLevel);
    // The lamp is not lit here but in hen7_78, after this two-tick delay; by then the display has
    // been woken above.
    StartTimer(CYC_TIMER_MAINLIGHT_DELAY, 2, 1);
  }
  // CYC_NO_LIMIT starts no timer, so the light stays on until another request changes it.
  if (v_hen_MainlightActiveTime != CYC_NO_LIMIT) StartTimer(CYC_TIMER_MAINLIGHT, Ticks(v_hen_MainlightActiveTime), 1);
  return nullptr;
}

const t_OperationDescriptor* hen7_78MainLcdBacklightOn(t_RtkObject*) {
  dpc_60MainlightOn(gv_MainContrastLevel, CYC_SEMAPHORE, PROCESS_CYC);
  lcd_Cont_Control(gv_MainUfbContrastLevel, 1);
  KeyLight(true);
  return nullptr;
}

// Ends the lit phase. A dim time of 0 skips dimming and leaves one tick until the full switch-off,
// while CYC_NO_LIMIT starts no timer and keeps the light dimmed. The keypad light goes out in each
// case.
const t_OperationDescriptor* hen7_84SemCycMainlightOnTim(t_RtkObject*) {
  tra1_3trace(PROCESS_CYC, "hen7_84SemCycMainlightOnTim");
  if (v_hen_MainlightDimTime != 0) dpc_61MainlightOff(CYC_SEMAPHORE, PROCESS_CYC);
  KeyLight(false);
  if (v_hen_MainlightDimTime != CYC_NO_LIMIT) StartTimer(CYC_TIMER_DIM, Ticks(v_hen_MainlightDimTime), 1);
  return nullptr;
}

const t_OperationDescriptor* hen7_86SemCycMainlightFullOffTim(t_RtkObject*) {
  tra1_3trace(PROCESS_CYC, "hen7_86SemCycMainlightFullOffTim");
  MainlightFullOff();
  // Garbage collection is requested only while no session is active. The message names GC as both
  // sender and receiver.
  if (mmssm2_20SemGetNumSessionActivate() == 0) {
    const t_ProcessIdentity vl_Gc = rtk_MakeIdentity(0, PROCESS_GC);
    rtk_SendMsg(vl_Gc, vl_Gc, GC_DO_RECYCLE_REQ);
  }
  // MMI is told only on this path; the switch-offs in hen7_83 and hen7_88 send no status.
  t_cyc_MobiCycMainlightStatusInd sl_Ind{};
  sl_Ind.v_status = 0;
  rtk_SendMsg(kCyc, rtk_MakeIdentity(0, PROCESS_MMI), MOBI_CYC_MAINLIGHT_STATUS_IND, sl_Ind);
  return nullptr;
}

const t_OperationDescriptor* hen7_83SemMobiCycDeactiveMainlightReq(t_RtkObject*) {
  tra1_3trace(PROCESS_CYC, "hen7_83SemMobiCycDeactiveMainlightReq");
  MainlightFullOff();
  v_hen_MainlightLoop = 0;
  StopTimer(CYC_TIMER_MAINLIGHT);
  StopTimer(CYC_TIMER_DIM);
  return nullptr;
}

const t_OperationDescriptor* hen7_87SemMobiCycActiveMainDimmingReq(t_RtkObject* pp_Object) {
  const auto* r = Body<t_hen_MobiCycActiveMainDimmingReq>(pp_Object);
  if (r == nullptr) return hen7_99SemCycError(pp_Object);
  const u32 t = Ticks(r->v_MainlightDimmingTime);
  // With this flag set the light itself is left alone, and at most the timer for the full
  // switch-off is started again.
  if (Flip_On_Off_Flag) {
    if (v_din_LcdlightOn != 1) StartTimer(CYC_TIMER_DIM, t, 1);
    return nullptr;
  }
  if (v_dsc0_LcdCtrlStateMain == 1) dsc0_LcdCtrlReq(2, 0);
  Dim();
  StartTimer(CYC_TIMER_DIM, t, 1);
  v_hen_MainlightLoop = 0;
  // The dimmed phase has already begun, so the timer of the lit phase must not fire later and
  // start the dim time over.
  StopTimer(CYC_TIMER_MAINLIGHT);
  return nullptr;
}

const t_OperationDescriptor* hen7_88SemMobiEnvLcdOnInCallReq(t_RtkObject* pp_Object) {
  const auto* r = Body<t_hen_MobiEnvLcdOnInCallReq>(pp_Object);
  if (r == nullptr) return hen7_99SemCycError(pp_Object);
  switch (r->v_Value) {
    case 0: MainlightFullOff(); break;
    case 1: case 2: case 3:
      MainlightFullOff();
      // 1084 ticks is 10 s, the value Ticks(10000) gives. Value 4 cancels this timer without
      // touching the light, and values above 4 are ignored.
      StartTimer(CYC_TIMER_CALL_LIGHT, 1084, 1);
      break;
    case 4: StopTimer(CYC_TIMER_CALL_LIGHT); break;
    default: break;
  }
  return nullptr;
}

const t_OperationDescriptor* hen7_89SemMobiCycKeyBacklightReq(t_RtkObject* pp_Object) {
  const auto* r = Body<t_hen_MobiCycKeybacklightReq>(pp_Object);
  if (r == nullptr) return hen7_99SemCycError(pp_Object);
  if (r->v_KeyBacklgithReq == 0) {
    KeyLight(false);
  } else if (!hen7_73GetLowBattLevelState()) {
    KeyLight(true);
  }
  return nullptr;
}

// ---- Radio temperature, calibration, supply -------------------------------------------

const t_OperationDescriptor* hen7_40RadioTempTimer(t_RtkObject*) {
  t_Ha2dReadRequestMsg sl_Req{};
  sl_Req.Body = {HA2D_TEMPERATURE, 1, PROCESS_CYC, HA2D_CONVERTED, 0};
  rtk_SendMsg(kCyc, rtk_MakeIdentity(0, PROCESS_HA2D), MOBI_HA2D_READ_REQ, sl_Req);
  // 3251 ticks is 30 s, as Ticks(30000) gives. The timer is started without waiting for the
  // conversion, so a failed or lost answer does not end the series.
  StartTimer(CYC_TIMER_RADIO_TEMP, 3251, 109);
  return nullptr;
}

const t_OperationDescriptor* hen7_41StopRadioTempTimer(t_RtkObject*) {
  StopTimer(CYC_TIMER_RADIO_TEMP);
  return nullptr;
}

const t_OperationDescriptor* hen7_42RadioTempCnf(t_RtkObject* pp_Object) {
  const auto* c = Body<t_Ha2dReadConfirmMsg>(pp_Object);
  if (c == nullptr) return hen7_99SemCycError(pp_Object);
  const s32 v = c->Body.v_AdcValue;
  v_rf_RadioTemperature = v;
  v_hen_FirstRadioTempMeasurementInDegreeDone = 1;
  v_hen_FirstRadioTempMeasurementInRawADCDone = 1;
  // The old value must be saved before the new one is overwritten. After the first measurement it
  // is still the initial 0.
  v_hen_OldTempInDegree = v_hen_NewTempInDegree;
  v_hen_NewTempInDegree = v;
  v_hen_RadioTempDegree = v;
  v_hen_RadioTempMeasured = true;
  const s32 d = v_dpw_SumDeltaFoi;
  // Adds magnitudes, so drifts of opposite sign do not cancel out: -30 and then 20 give 50 over
  // two samples.
  v_dpw_CumulDeltaFoi += static_cast<u32>(d < 0 ? -d : d);
  ++v_dpw_NbOfSample;
  return nullptr;
}

const t_OperationDescriptor* hen7_43RadioTempErr(t_RtkObject* pp_Object) {
  const auto* e = Body<t_Ha2dReadErrorMsg>(pp_Object);
  const u32 vl_Code = e != nullptr ? e->Body.v_ErrorCode : 1;
  // Folds any error code into the two low bits of the report: 0 stays 0, all ones become 1, a
  // missing channel 2 and other codes 3.
  const u32 vl_Serial = vl_Code == 0 ? 0 : vl_Code == 0xFFFFFFFF ? 1 : vl_Code == HA2D_ERR_NO_CHANNEL ? 2 : 3;
  Report(ERR_RADIO_TEMP | vl_Serial);
  return nullptr;
}

const t_OperationDescriptor* hen7_44EndCalibration(t_RtkObject*) {
  dpw0_20EndCalibration();
  return nullptr;
}

const t_OperationDescriptor* hen7_45SwitchOffAVDDSS(t_RtkObject*) {
  dpc_3AVDDSSOFF(PROCESS_CYC, CYC_SEMAPHORE, AVDDSS_USER);
  return nullptr;
}

// ---- Power amplifier identification and statistics ------------------------------------

const t_OperationDescriptor* hen7_50ReadPaIdentReq(t_RtkObject*) {
  t_fmm_ReadBlockNameCnf sl_Cnf{};
  sl_Cnf.v_BlockName = CYC_BLOCK_PA_IDENT;
  const u8* p = hfd2_30ReadBlockNameInRamImage(CYC_BLOCK_PA_IDENT);
  if (p != nullptr) std::memcpy(sl_Cnf.a_Data, p, 4);
  rtk_SendMsg(kCyc, kCyc, MOBI_FMM_READ_BLOCKNAME_CNF, sl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* hen7_51ReadBlockNameCnf(t_RtkObject* pp_Object) {
  const auto* c = Body<t_fmm_ReadBlockNameCnf>(pp_Object);
  if (c == nullptr) return hen7_99SemCycError(pp_Object);
  if (c->v_BlockName == CYC_BLOCK_PA_IDENT) {
    // Bit 0 of the first big-endian 32-bit word.
    if ((c->a_Data[3] & 1) == 0) {
      v_hen_PA_TypeSource2 = 0;
      if ((s_din_InitStatus[0] & DIN_FLAG_TAT) == 0) Report(ERR_PA_SOURCE1);
    } else {
      v_hen_PA_TypeSource2 = 1;
      Report(ERR_PA_SOURCE2);
    }
    rtk_SendMsg(kCyc, rtk_MakeIdentity(0, PROCESS_ENV), CYC_READ_PA_IDENT_CNF);
    return nullptr;
  }
  // Any block other than the amplifier's identification is taken as the statistics record.
  const t_hee_GSMstring r = cyc_DecodeGSMstring(c->a_Data);
  v_dpw_SleptTimeOld = r.v_hee_SleptTime;
  v_dpw_SleepTimeRequestOld = r.v_hee_SleepTimeRequest;
  v_dpw_WakedUpTimeOld = r.v_hee_WakedUpTime;
  v_dpw_CalibrationTempOld = r.v_hee_CalibrationTemp;
  v_dpw_NbCalibrationOld = r.v_hee_NbCalibration;
  v_dpw_CalibrationL1Old = r.v_hee_CalibrationL1;
  v_dpw_CalibrationFOIOld = r.v_hee_CalibrationFOI;
  v_dpw_SleptTimeNew = v_dpw_SleepTimeRequestNew = v_dpw_WakedUpTimeNew = 0;
  v_dpw_CalibrationTempNew = v_dpw_NbCalibrationNew = v_dpw_CalibrationL1New = v_dpw_CalibrationFOINew = 0;
  std::memcpy(a_hbat_LevelTimeOld, r.a_hee_LevelTime, sizeof a_hbat_LevelTimeOld);
  std::memset(a_hbat_LevelTimeNew, 0, sizeof a_hbat_LevelTimeNew);
  v_hen_GSMstringALLUDay = r.v_hee_OldBatteryDay;
  v_hen_GSMstringALLUHour = r.v_hee_OldBatteryHour;
  v_hen_GSMstringALLUMin = r.v_hee_OldBatteryMin;
  v_hen_DebugTimer = 15;
  // Must come last, because SaveBlock reads the globals filled above. The next save follows after
  // 1 minute, and hen7_53 then goes on at the interval in v_hen_DebugTimer.
  SaveBlock(true, 1);
  return nullptr;
}

const t_OperationDescriptor* hen7_52DebugReq(t_RtkObject*) {
  t_fmm_ReadBlockNameReq sl_Req{};
  sl_Req.v_BlockName = CYC_BLOCK_STATISTICS;
  rtk_SendMsg(kCyc, rtk_MakeIdentity(0, PROCESS_FMM), MOBI_FMM_READ_BLOCKNAME_REQ, sl_Req);
  return nullptr;
}

// Saves and starts its own timer again; an interval of 0 ends the series until hen7_51 or hen7_54
// starts it anew.
const t_OperationDescriptor* hen7_53DebugTimer(t_RtkObject*) {
  SaveBlock(false, v_hen_DebugTimer);
  return nullptr;
}

const t_OperationDescriptor* hen7_54DebugErrorReq(t_RtkObject*) {
  v_hen_DebugTimer = 15;
  SaveBlock(false, 1);
  return nullptr;
}

// Sends two reports, first what arrived and then whether the process was in the state
// s_env_CycProc. A faulty message of type 0x0910 gives 0x3C6E0910. It returns nullptr, so a
// handler can return its result directly.
const t_OperationDescriptor* hen7_99SemCycError(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    Report(ERR_MESSAGE | pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType);
  } else if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    Report(ERR_TIMER | (pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF));
  } else {
    Report(ERR_OTHER);
  }
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_CYC, 0, &pl_State);
  Report(ERR_STATE | (pl_State == s_env_CycProc ? 1 : 0));
  return nullptr;
}
