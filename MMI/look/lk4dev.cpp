// Device requests: microphone, organ, whisper, recording volume, switch-off,
// the display lights and the key tones.
#include "call.h"
#include "cyc.h"
#include "din0state.h"
#include "hau.h"
#include "hau0data.h"
#include "hen.h"
#include "hen0data.h"
#include "henmsg.h"
#include "hfda.h"
#include "lk4int.h"
#include "melody.h"
#include "org.h"
#include "pap.h"
#include "rtke.h"
#include "settings.h"

// Turns requests of the interface into messages for the processes that own the light, the audio
// and the switch-off. The light functions pick an active and a dim time from the user's settings,
// the battery, call and folder states, and the two flags defined here, then send them to
// PROCESS_CYC. Key tones are filtered by call state and tone setting before they are started.
// Several audio requests also write shared variables directly, next to the message or timer they
// start.
bool stopwatch_flag, java_download_flag;

namespace {
t_ProcessIdentity Mmi() { return rtk_MakeIdentity(0, PROCESS_MMI); }

enum : u32 { MS = 1000, EVER = 0xFFFFFFFFu, STOPWATCH_DIM = 0xFFFFFC18u };
enum : u16 { EXT_LIGHT_MS = 2000, LOW_BATT_DIM = 60000, EDIT_DIM = 60000, OPERATIONAL_DIM = 5000,
             FOLDER_ACTIVE = 5000, SETTINGS_BLOCK = 0x0F01 };
enum : u8 { WHISPER_TICKS = 44, CALL_MT_ALERT_STATE = 4, ED_PHONE_LOCK = 9, ED_DIAL_PREP = 12,
            TONE_PHONE_LOCK = 56, TONE_PLAIN = 2, TONE_DIAL = 5 };
// Indexed by gv_backlight, and the next table by gv_dim. Their users check for values below 5 and
// otherwise fall back to 60000 ms active and 5000 ms dim.
constexpr u32 a_BacklightMs[] = {10000, 30000, 60000, 180000, 600000};
constexpr u32 a_DimMs[] = {0, 5000, 30000, 60000, 180000};
// Key tone and its alternative in the dial editor.
constexpr u8 g_tKeytoneMap[12][2] = {{95, 135}, {86, 136}, {87, 137}, {88, 138}, {89, 139}, {90, 140},
                                      {91, 141}, {92, 142}, {93, 143}, {94, 144}, {96, 145}, {97, 146}};

bool NoCharger() { return !env_DeviceFlag(ENV_DEVICE_CHARGER); }
bool LowBatteryUnplugged() { return hen7_73GetLowBattLevelState() && NoCharger(); }
// Unlike LowBatteryUnplugged, this goes by gv_LowBattery and applies only in the operational
// state, so the two can differ at the same moment.
bool LowBatteryOperational() {
  return (gv_LowBattery == 1 || gv_LowBattery == 99) && NoCharger() && gs_look.v_State == MMI_STATE_OPERATIONAL;
}

void SendMainlight(u32 vp_Active, u32 vp_Dim) {
  t_hen_MobiCycActiveMainlightReq sl_Req{};
  sl_Req.v_MainlightActiveTime = vp_Active;
  sl_Req.v_MainlightPassiveTime = 0;
  sl_Req.v_MainlightLoop = 1;
  sl_Req.v_MainlightDimTime = vp_Dim;
  rtk_SendMsg(Mmi(), rtk_MakeIdentity(0, PROCESS_CYC), MOBI_CYC_ACTIVE_MAINLIGHT_REQ, sl_Req);
}
void SendBacklight(u32 vp_Active, u16 vp_Loop) {
  t_hen_MobiCycActiveBacklightReq sl_Req{};
  sl_Req.v_BacklightActiveTime = vp_Active;
  sl_Req.v_BacklightPassiveTime = 0;
  sl_Req.v_BacklightLoop = vp_Loop;
  rtk_SendMsg(Mmi(), rtk_MakeIdentity(0, PROCESS_CYC), MOBI_CYC_ACTIVE_BACKLIGHT_REQ, sl_Req);
}

// Main light by the settings: the first rule that applies sets the times.
void MainlightBySettings(u32 vp_Ms) {
  u32 vl_Active = gv_backlight < 5 ? a_BacklightMs[gv_backlight] : a_BacklightMs[2];
  u32 vl_Dim = 0;
  // The order is the priority: a low battery beats an open input, which beats the stopwatch, a
  // download and a call. A branch that leaves vl_Active alone keeps the user's backlight time;
  // vp_Ms counts only for a download.
  if (LowBatteryUnplugged()) {
    vl_Dim = LOW_BATT_DIM, vl_Active = 0;
  } else if (lk_GetInputStartState()) {
    vl_Dim = EDIT_DIM;
  } else if (stopwatch_flag) {
    vl_Dim = STOPWATCH_DIM;
  } else if (java_download_flag) {
    vl_Dim = 0, vl_Active = vp_Ms;
  } else if (cal4_43IsCallInStateLcdOn()) {
    vl_Active = EVER;
  } else if (LowBatteryOperational()) {
    vl_Dim = OPERATIONAL_DIM, vl_Active = 0;
  } else {
    vl_Dim = gv_dim < 5 ? a_DimMs[gv_dim] : a_DimMs[1];
    if (FolderCloseId == 1) vl_Active = FOLDER_ACTIVE;
  }
  // Both flags serve a single request. They are cleared even when a higher rule decided the times,
  // so they must be set again before the next one.
  stopwatch_flag = java_download_flag = false;
  SendMainlight(vl_Active, vl_Dim);
}

// These twelve ids are exactly the first column of g_tKeytoneMap, so each keypad tone finds an
// alternative there.
bool IsKeypadTone(u8 vp_Id) { return vp_Id >= 86 && vp_Id <= 97; }

u8 KeyToneLevel() {
  if (!cal4_4AreAnyCallsPresent()) return keytone_volume;
  // During a call the level comes from bits 2 to 4 of the stored settings word: 0x14 gives level
  // 5. A missing block gives level 0.
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(SETTINGS_BLOCK);
  return pl_Block != nullptr ? static_cast<u8>(rtk_GetBe32(pl_Block) >> 2 & 0x7) : 0;
}
}  // namespace

void lk4_ReportMainlight() {
  u32 vl_Active = gv_backlight < 5 ? a_BacklightMs[gv_backlight] : a_BacklightMs[2];
  u32 vl_Dim = gv_dim < 5 ? a_DimMs[gv_dim] : a_DimMs[1];
  if (lk_GetInputStartState()) vl_Dim = EDIT_DIM;
  // Tested last so that the low battery overrides the editing time. Stopwatch, download and call
  // are not considered here, and their flags stay set.
  if (LowBatteryUnplugged()) vl_Dim = LOW_BATT_DIM, vl_Active = 0;
  SendMainlight(vl_Active, vl_Dim);
}

void lk4_KeyLight() {
  if (FolderCloseId != 0) return;
  MainlightBySettings(0);
  // The backlight's time is kept in 16 bits.
  const u32 vl_Active = gv_backlight < 5 ? a_BacklightMs[gv_backlight] : a_BacklightMs[2];
  // Settings of 10000, 30000 and 60000 ms pass unchanged; 180000 and 600000 are held at 65535
  // instead of wrapping to a short time.
  SendBacklight(vl_Active < 0xFFFF ? vl_Active : 0xFFFF, 1);
}

void lk4_BackLight(u8 BackLightId, u16 OnSec, bool UseE2p_TimeValue) {
  const u32 ms = u32{OnSec} * MS;
  if (UseE2p_TimeValue) {
    if (FolderCloseId != 0 && Flip_On_Off_Flag != 1)
      SendBacklight(EXT_LIGHT_MS, gv_SetExtBacklightMode);
    else
      MainlightBySettings(ms);
    return;
  }
  const t_ProcessIdentity sl_Cyc = rtk_MakeIdentity(0, PROCESS_CYC);
  if (BackLightId == 0) {
    // While a speech call is alerting, a request for 0 seconds does not switch the light off but
    // runs on into the rules below. The switch-off is sent whatever the folder state.
    if (OnSec == 0 && !cal4_28IsSpeechCallInState(CALL_MT_ALERT_STATE)) {
      rtk_SendMsg(Mmi(), sl_Cyc, MOBI_CYC_DEACTIVE_MAINLIGHT_REQ);
      return;
    }
    if (FolderCloseId != 0) return;
    if (LowBatteryUnplugged())
      SendMainlight(0, LOW_BATT_DIM);
    else if (cal4_43IsCallInStateLcdOn())
      SendMainlight(EVER, 0);
    else if (LowBatteryOperational())
      SendMainlight(0, OPERATIONAL_DIM);
    else
      SendMainlight(ms, 0);
    // Reached only after a main light request was sent; the early returns above leave gv_alarming
    // as it was.
    gv_alarming = 0;
    return;
  }
  if (OnSec == 0) {
    rtk_SendMsg(Mmi(), sl_Cyc, MOBI_CYC_DEACTIVE_BACKLIGHT_REQ);
  } else if (FolderCloseId == 1) {
    SendBacklight(ms, 1);
  }
}

void generate_key_tone(u8 id) {
  if (cal4_3IsCallInState(CALL_MT_ALERT_STATE) && gv_CallStopRingtone == 0) return;
  const bool vl_InCall = cal4_4AreAnyCallsPresent();
  // During a call keypad tones need gv_DtmfSet; other ids pass this test.
  if (IsKeypadTone(id) && vl_InCall && gv_DtmfSet == 0) return;
  const u8 vl_Level = KeyToneLevel();
  switch (gv_keytone_alert) {
    case 3:
    case 2:
      hmel1_20SendStartMessage(id, vl_Level, TONE_PLAIN, 0, 0, 0);
      break;
    case 1:
      // Outside a call, digits typed in the dial editor use the second column of the map, so 86
      // sounds as 136.
      if (IsKeypadTone(id) && !vl_InCall && gv_DigitKeyInIdle == 1 && gs_Editor.v_Editor == ED_DIAL_PREP) {
        u8 vl_Tone = id;
        for (const auto& r : g_tKeytoneMap)
          if (r[0] == id) vl_Tone = r[1];
        gv_Xylophone = 1;
        hmel1_20SendStartMessage(vl_Tone, vl_Level, TONE_DIAL, 0, 0, 0);
      } else if (IsKeypadTone(id) && gs_Editor.v_Editor == ED_PHONE_LOCK) {
        hmel1_20SendStartMessage(TONE_PHONE_LOCK, vl_Level, TONE_PLAIN, 0, 0, 0);
      } else {
        hmel1_20SendStartMessage(id, vl_Level, TONE_PLAIN, 0, 0, 0);
      }
      break;
    case 0:
      // In this setting the ids 104 and 105 still sound and all others are silent.
      if (id == 104 || id == 105) hmel1_20SendStartMessage(id, vl_Level, TONE_PLAIN, 0, 0, 0);
      break;
    default:
      break;
  }
}

void lk4_4Mute(u8 v_Mute) {
  t_MOBI_HAU_SET_USER_MICRO_REQ sl_Req{};
  sl_Req.v_UserMicroStatus = v_Mute == 1 ? 1 : 0;
  rtk_SendMsg(Mmi(), rtk_MakeIdentity(0, PROCESS_HAU), MOBI_HAU_SET_USER_MICRO_REQ, sl_Req);
}

void lk4_9ChangeOrgan(u8 v_AudioType, u8 v_Organ) {
  t_MOBI_HAU_CHANGE_ORGAN_REQ sl_Req{};
  sl_Req.v_AudioType = v_AudioType;
  sl_Req.v_Organ = v_Organ;
  rtk_SendMsg(Mmi(), rtk_MakeIdentity(0, PROCESS_HAU), MOBI_HAU_CHANGE_ORGAN_REQ, sl_Req);
}

void lk4_Whisper(u8 v_Whisper) {
  // The stored value is inverted: 1 stores 0 and anything else stores 1. Stopping the timer before
  // starting it makes repeated calls count WHISPER_TICKS from the latest one.
  v_Hau_Wisper_OnOff = v_Whisper == 1 ? 0 : 1;
  const t_TimerID vl_Timer = rtk_TimerIdentity(0, PROCESS_HAU, HAU_WHISPER_TIM);
  RtkStopTimer(vl_Timer);
  RtkStartTimer(vl_Timer, Rtk06_3DetermineTaskNumber(PROCESS_HAU), WHISPER_TICKS, RTK_TIMER_ONE_SHOT, 0);
}

void lk4_SetAMRVolume(u8 v_VolumeLevel) {
  if (hen2_30GetDeviceStatus(5) && !hen2_30GetDeviceStatus(2)) return;
  if (v_hau_SRActive != 1) return;
  t_HAU_SET_VOLUME_REQ sl_Req{};
  // Levels are sent one lower, so 5 goes out as 4. Levels 0 and 1 both send 0 and differ only in
  // the mute flag.
  v_Hau_Voice_Memo_Mute = v_VolumeLevel == 0 ? 1 : 0;
  sl_Req.v_Volume = v_VolumeLevel == 0 ? 0 : static_cast<u8>(v_VolumeLevel - 1);
  sl_Req.v_Session = 2;
  rtk_SendMsg(Mmi(), rtk_MakeIdentity(0, PROCESS_HAU), HAU_SET_VOLUME_REQ, sl_Req);
}

void lk4_3SwitchOff() {
  t_hen_MobiEnvSwitchoffReq sl_Req{};
  sl_Req.v_SwitchOffInfo = 1;
  rtk_SendMsg(Mmi(), rtk_MakeIdentity(0, PROCESS_ENV), MOBI_ENV_SWITCHOFF_REQ, sl_Req);
}

void lk4_5ActivateLed(u16, u16, u16) {}
void lk4_6DeactivateLed() {}
