// Settings module: its data, start, requests, replies and conditions, and
// the functions other modules and processes call.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acc.h"
#include "bai.h"
#include "call.h"
#include "cyc.h"
#include "hcl.h"
#include "hen0data.h"
#include "henmsg.h"
#include "hfda.h"
#include "lk4date.h"
#include "lk4idle.h"
#include "lk4ind.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "look.h"
#include "mbox.h"
#include "org.h"
#include "pap.h"
#include "rapi.h"
#include "rtke.h"
#include "sec.h"
#include "setint.h"
#include "settext.h"
#include "spvpapi.h"
#include "tfsapp.h"
#include "tipc.h"
#include "trace.h"

u8 gv_MainContrastLevel, gv_MainUfbContrastLevel, gv_MainControlContrastLevel, gv_ExtContrast_Refvol,
    gv_ExtContrast_Regul, gv_DisplayLCDContrast;
u8 gv_SaveLanguage, gv_ConnectionTone, gv_backlight, gv_dim, gv_backlight_color, gv_SetExtBacklightMode;
u8 keytone_volume, gv_keytone_alert;
bool keytone_volume_display;
u8 gv_eep_anykey_answer, gv_AutoRedial, gv_selected_line, gv_alarmset;
char ga_DateField[SET_DATE_FIELD];
char ga_TimeField[SET_TIME_FIELD], ga_SwitchOffTimeField[SET_TIME_FIELD], ga_AlarmTimeField[SET_TIME_FIELD];
char ga_DateSubString[23], ga_TimeSubString[8];
u32 gv_DatationField;
u8 gv_Invalid, gv_SwitchOffSet, gv_AlarmTimeSet;
char gv_GreetMsg[SET_GREET_SIZE];
u8 gv_RFOnAskFlag;

u8 g_melody_level, g_eep_melody, g_eep_melody_level, g_eep_speaker_volume, gv_minute_minder, gv_ExtraSet,
    gv_ExtraTone, g_melody_not_shift, first_keytone_volume_press;
u8 gv_eep_auto_redial, gv_eep_active_folder, gv_eep_minute_minder, gv_eep_connection_tone, gv_eep_alert_on_call,
    gv_eep_indicative_tones, gv_eep_alerttype, gv_eep_quiet_mode_vibmute, gv_eep_backlight, gv_eep_dim,
    gv_eep_mono_font, gv_eep_ShowCallerInfo, gv_eep_backlight_color, gv_eep_language, gv_eep_text_language,
    gv_eep_voice_language, gv_eep_input_mode, gv_eep_auto_answer, gv_eep_side_key, gv_eep_keytones,
    gv_eep_keytones_volume, gv_eep_power_onoff_mel, gv_eep_alarm_clock_state, gv_eep_alarm_clock_once,
    gv_ALS_ActiveLine, v_SimLpValue, gv_Keytone_State;
u8 gv_idletext_color, gv_sound_privacy_from, gv_FlagSetDelAll, gv_DisplayNotAllow, gv_Anykey, gv_SideKey;
u16 mmi_melody;
// One-shot light flag of the folder (set by the framework).
bool folderclose_light_flag;

// The entries line up with the request numbers of set0_1bs: 3 reads the clock, 4 sets it and 5
// saves the language. The first three are empty because requests 0 to 2 only switch the light.
t_ce ga_set_cnf_err_tab[SET_NB_CNF_ERR] = {
    {0, 0},
    {0, 0},
    {0, 0},
    {MOBI_CLK_TIME_DATE_CNF, 0},
    {MOBI_CLK_TIME_DATE_SETUP_CNF, MOBI_CLK_TIME_DATE_SETUP_ERR},
    {APPI_PAP_SAVE_LANGUAGE_CNF, APPI_PAP_SAVE_LANGUAGE_ERR},
};

// The frames of the folder picture the media box last measured.
extern u16 gv_MboxFolderFrames;

namespace {

enum : t_OperationType { MOBI_CLK_ADD_MIN_REQ = 0x2108, MOBI_CLK_DEL_MIN_REQ = 0x2110 };
enum : u32 { DIM_STOPWATCH = 0xFFFFFC18u, DIM_SEARCH_MS = 65535000u };
enum : u8 { LOOK_FLAG_LOW_BATTERY = 0x80 };

t_ProcessIdentity Mmi() { return rtk_MakeIdentity(0, PROCESS_MMI); }
t_ProcessIdentity To(u8 vp_Process) { return rtk_MakeIdentity(0, vp_Process); }

bool NoCharger() { return !env_DeviceFlag(ENV_DEVICE_CHARGER); }
bool LowBatteryUnplugged() { return hen7_73GetLowBattLevelState() && NoCharger(); }

void SendMainlight(u32 vp_Active, u32 vp_Dim) {
  t_hen_MobiCycActiveMainlightReq r{};
  r.v_MainlightActiveTime = vp_Active;
  r.v_MainlightPassiveTime = 0;
  r.v_MainlightLoop = 1;
  r.v_MainlightDimTime = vp_Dim;
  rtk_SendMsg(Mmi(), To(PROCESS_CYC), MOBI_CYC_ACTIVE_MAINLIGHT_REQ, r);
}

void SendDimming(u32 vp_Ms) {
  t_hen_MobiCycActiveMainDimmingReq r{};
  r.v_MainlightDimmingTime = vp_Ms;
  rtk_SendMsg(Mmi(), To(PROCESS_CYC), MOBI_CYC_ACTIVE_MAINDIMMING_REQ, r, 16);
}

// A closed folder counts only while the animation timer is not 10; with 10 the light follows the
// user's setting although the folder is closed.
bool FolderClosedLight() { return FolderCloseId == 1 && AnimationTimerId != 10; }

// The display light as the user set it.
void DisplayLight() {
  // Works in three steps: the first chain picks the times, the second overrides them for a call or
  // a low battery, and the last decides which message goes out. With no special state, the stored
  // backlight and dim times are sent as they are.
  u32 vl_Active = FolderClosedLight() ? 5000 : set_BacklightMs();
  u32 vl_Dim;
  // Tested first, so a low battery without charger leaves the one-shot flags below set for a later
  // request. Otherwise one branch runs and clears its own flag only; a second flag that is set
  // waits for the next call.
  if (LowBatteryUnplugged()) {
    vl_Dim = 60000;
    vl_Active = 0;
  } else if (stopwatch_flag) {
    stopwatch_flag = false;
    // Replaces only the dim time; the active time from the top of the function stays, unlike in
    // the branches below.
    vl_Dim = DIM_STOPWATCH;
  } else if (java_download_flag) {
    java_download_flag = false;
    vl_Dim = 0;
    vl_Active = 65535000;
  } else if (folderclose_light_flag) {
    folderclose_light_flag = false;
    vl_Dim = 0;
    vl_Active = 5000;
  } else if (gv_alarming != 0) {
    gv_alarming = 0;
    vl_Dim = 0;
    vl_Active = 60000000;
  } else {
    vl_Dim = set_DimMs();
  }
  // The call comes before the low-battery case, so the light stays on during such a call even with
  // a weak battery. Only the active time changes; the dim time is still the one chosen above.
  if (cal4_43IsCallInStateLcdOn()) {
    vl_Active = 0xFFFFFFFFu;
  } else if ((gv_LowBattery == 1 || gv_LowBattery == 99 || (gs_look.v_flag & LOOK_FLAG_LOW_BATTERY) != 0) &&
             NoCharger() && gs_look.v_State == MMI_STATE_OPERATIONAL) {
    vl_Dim = 5000;
    vl_Active = 0;
  }
  // This replaces the main-light message altogether: with a closed folder and a low battery only
  // the dimming request goes out, whatever the call test chose.
  if (FolderCloseId == 1 && LowBatteryUnplugged()) {
    SendDimming(5000);
    return;
  }
  SendMainlight(vl_Active, vl_Dim);
}

// "dd/mm/yyyy" and "hh:mm" into the clock's packed form; missing parts 0.
t_gda_DateBitField ParseDateTime(const char* pp_Date, const char* pp_Time) {
  // The tokenizer needs writable text, and callers pass the module's own fields, which must keep
  // their separators; hence the copies.
  char al_Date[SET_DATE_FIELD], al_Time[SET_TIME_FIELD];
  std::snprintf(al_Date, sizeof al_Date, "%s", pp_Date);
  std::snprintf(al_Time, sizeof al_Time, "%s", pp_Time);
  int v[5] = {};
  // The tokenizer remembers its place between calls with nullptr, so the date must be finished
  // before the time is started. "25/12/2024" and "07:30" give v = {25, 12, 2024, 7, 30}; text that
  // ends early leaves the remaining numbers at 0.
  char* t = set1_2strtok(al_Date, "/");
  for (int i = 0; i < 3 && t != nullptr; ++i, t = set1_2strtok(nullptr, "/")) v[i] = std::atoi(t);
  t = set1_2strtok(al_Time, ":");
  for (int i = 3; i < 5 && t != nullptr; ++i, t = set1_2strtok(nullptr, ":")) v[i] = std::atoi(t);
  t_gda_DateBitField d{};
  d.SetYear(static_cast<u32>(v[2]));
  d.SetMonth(static_cast<u32>(v[1]));
  d.SetDay(static_cast<u32>(v[0]));
  d.SetHour(static_cast<u32>(v[3]));
  d.SetMinutes(static_cast<u32>(v[4]));
  return d;
}

void SendAlarm(t_gda_DateBitField sp_Date) {
  t_clk_MobiAlarmSetupReq r{};
  r.s_DateTime = sp_Date;
  rtk_SendMsg(Mmi(), To(PROCESS_CLK), MOBI_CLK_ALARM_SETUP_REQ, r, 12);
}

u8 Item(u8 vp_Id) { return *set1_0read_eeprom(vp_Id); }

// Reads the item into its copy; true when it equals a3.
bool Keep(u8 vp_Id, u8* pp_Copy, u8 a3) {
  *pp_Copy = Item(vp_Id);
  return *pp_Copy == a3;
}

// Refreshes gv_PrivacyAll from the stored item even when the answer is false. A set vp_Bit
// overrules the question: with 0x22 stored, Privacy(2, 0x20) is false, whereas Privacy(0, 0x20) is
// true because 0 switches that test off.
bool Privacy(u8 vp_Bit, u8 a3) {
  gv_PrivacyAll = Item(SET_ITEM_PRIVACY);
  if (vp_Bit != 0 && (gv_PrivacyAll & vp_Bit) != 0) return false;
  return (gv_PrivacyAll & a3) != 0;
}

// Compares texts, so both fields must have the same "hh:mm" form and ga_TimeField must have been
// refreshed by a time reply shortly before. Two empty fields count as equal, which is why
// condition 38 looks at gv_SwitchOffSet first.
bool SwitchOffTimeReached() {
  return std::strncmp(ga_TimeField, ga_SwitchOffTimeField, sizeof ga_TimeField) == 0;
}

bool EndsInImy(const char* pp_Name) {
  const size_t n = pp_Name != nullptr ? std::strlen(pp_Name) : 0;
  // Keeps the pointer below from going before the start of the name; a null name has length 0 and
  // ends here too. "SONG.IMY" matches, since case is ignored.
  if (n < 4) return false;
  const char* e = pp_Name + n - 4;
  const char k[] = ".imy";
  for (int i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(e[i])) != k[i]) return false;
  return true;
}

// The sound file selected in the current list of the sounds folder.
bool SelectedSoundIsImy() {
  char al_Name[TFS_ENTRY_NAME] = {};
  if (mmscommon0_35TFSGetAsciiFileName(DIR_MMS_MMSSOUND, set4_SelectedEntry(), al_Name) != TFS_SUCCESS) return false;
  // Makes sure the name is terminated before EndsInImy measures it, even if it filled the buffer.
  al_Name[TFS_ENTRY_NAME - 1] = 0;
  return EndsInImy(al_Name);
}

void Trace(const char* pp_Format, int a, int b = 0) {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, pp_Format, a, b);
}

}  // namespace

// An index outside the five table entries falls back to 0, and to 1 for the dim time below;
// set0_0init starts both settings with these same values.
u32 set_BacklightMs() { return k_SetBacklightMs[gv_backlight < 5 ? gv_backlight : 0]; }
u32 set_DimMs() { return k_SetDimMs[gv_dim < 5 ? gv_dim : 1]; }

// al_Buf is scratch space for one text at a time, so each put must directly follow the call that
// filled it. The idle-screen strings ga_DateString and ga_TimeString are written without it.
void set_DateTimeTexts() {
  char al_Buf[LK_DATE_STRING];
  // Each field shows what fits of its text.
  auto put = [&al_Buf](char* pp_Out, size_t vp_Size) {
    // One byte is held back for the terminator: the 23 bytes of ga_DateSubString show at most 22
    // characters.
    const size_t vl_Len = strnlen(al_Buf, vp_Size - 1);
    std::memcpy(pp_Out, al_Buf, vl_Len);
    pp_Out[vl_Len] = '\0';
  };
  lk_GetDateString(al_Buf, nullptr, 0, 0);
  put(ga_DateField, sizeof ga_DateField);
  lk_GetTimeString(al_Buf, nullptr, 0, 0);
  put(ga_TimeField, sizeof ga_TimeField);
  lk_GetDateString(ga_DateString, nullptr, 2, 2);
  // Text languages 1 and 2 take date format 9, the others format 4.
  lk_GetDateString(al_Buf, nullptr, 1, gv_TextLanguage == 1 || gv_TextLanguage == 2 ? 9 : 4);
  put(ga_DateSubString, sizeof ga_DateSubString);
  lk_GetTimeString(ga_TimeString, nullptr, 2, 0);
  lk_GetTimeString(al_Buf, nullptr, 2, 1);
  put(ga_TimeSubString, sizeof ga_TimeSubString);
}

// ---------------------------------------------------------------- called by others

void set0_02init() {
  const u8* p = hfd2_30ReadBlockNameInRamImage(SET_BLOCK_IMEI);
  // Without the block in the RAM image, the built-in IMEI record is used. Both have the same
  // layout, so the 8 bytes in front of the number are skipped in either case.
  if (p == nullptr) p = s_hee_ImeiParam;
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "IMEI[%02x %02x %02x ][%02x][%02x %02x %02x]", p[8], p[9], p[10], p[11], p[12], p[13],
                p[14]);
  Tipc10_06SetSlaveImei(reinterpret_cast<const t_Ipc_ImeiParam*>(p + 8));
  Tipc10_SetSwHwVersion();
}

// The live flag, its copy and the stored item must change together: condition 13 reloads the copy
// from the store and would otherwise bring the old value back.
void Set_SilentMOdeOnOff(u8 v_OnOff) {
  mmi_quiet_mode_onoff = v_OnOff;
  gv_eep_quiet_mode_onoff = v_OnOff;
  set1_1write_eeprom(SET_ITEM_QUIET_ONOFF, &v_OnOff);
}

namespace {
enum : u8 { WALLPAPER_COUNT = 4, SK_WALLPAPER = 45 };
// A title-bar arrow icon at its own place.
void TitleArrow(u8 vp_Icon) {
  // Leaves the icon's place, size and graphic in shared variables, so each icon must be drawn
  // before the next one is looked up. An icon without a graphic is skipped.
  lk_GetIconInfo(vp_Icon);
  if (IGraphic != nullptr)
    lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop, 0);
}
}  // namespace

// The wallpaper browser's bars over the shown picture: its name between
// arrows (the four wrap round), "Select" and "Back", the position.
void Set_DisplayWallpaper(u8) {
  // An index beyond the four pictures is shown as the first one; gv_WallpaperIndex itself is not
  // corrected.
  const u8 vl_Index = gv_WallpaperIndex < WALLPAPER_COUNT ? gv_WallpaperIndex : 0;
  TitleArrow(SmsInboxLeftArrowIcon);
  TitleArrow(SmsInboxRightArrowIcon);
  // The title is found by adding the index to the first name, so the four wallpaper texts must
  // keep consecutive numbers.
  DrawTitle(lk_get_text(static_cast<u16>(TX_SET_WALLPAPER_1 + vl_Index)), TITLE_FILLBOX_ARROW, 0);
  char al_Pos[8];
  // The position counts from 1: index 0 is shown as "1/4" and index 3 as "4/4".
  std::snprintf(al_Pos, sizeof al_Pos, "%d/%d", vl_Index + 1, WALLPAPER_COUNT);
  DrawSoftkey(lk_get_sofk(SK_WALLPAPER), 0, nullptr, SK_EXIT, al_Pos, 0, 0);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

void Set_Get_Greetmsg() {
  // Cleared first, so a missing edit entry leaves an empty greeting instead of the previous one.
  // Text that is too long is cut to fit with its terminator.
  std::memset(gv_GreetMsg, 0, sizeof gv_GreetMsg);
  lk3_1SetEditBufferPosition(1);
  const char* s = lk3_3ReadEditBuffer();
  if (s != nullptr) std::snprintf(gv_GreetMsg, sizeof gv_GreetMsg, "%s", s);
}

void Backlight_Off() { rtk_SendMsg(Mmi(), To(PROCESS_CYC), MOBI_CYC_DEACTIVE_BACKLIGHT_REQ); }

void Set_SlaveOfflineMode(bool slave_offline) {
  // In the RAM image only: the master keeps the setting.
  u8* p = hfd2_30ReadBlockNameInRamImage(SET_BLOCK_OFFLINE);
  if (p != nullptr) p[0] = slave_offline ? 1 : 0;
  // Set even when the block is absent, so the running mode follows the request although nothing
  // could be noted in the image.
  gs_RFOffMode = slave_offline ? 1 : 0;
}

// ---------------------------------------------------------------- plug-in entries

void set0_0init() {
  // These are starting values only: conditions 5 to 8 later load the stored items into
  // gv_backlight, gv_dim, gv_MonoFontColor and gv_ShowCallerInfo. Until then the light runs with
  // entries 0 and 1 of its time tables.
  gv_backlight = 0;
  gv_dim = 1;
  gv_MonoFontColor = 0;
  gv_ShowCallerInfo = 0;
  gv_backlight_color = 0;
  gv_idletext = 1;
  gv_AlarmTimeSet = gv_SwitchOffSet = gv_Invalid = 0;
  g_melody = g_melody_level = g_melody_not_shift = v_SimLpValue = first_keytone_volume_press = 0;
  gv_selected_line = 0;
  gv_incomingMelody_Playing = 0;
  std::memset(ga_DateField, 0, sizeof ga_DateField);
  std::memset(ga_TimeField, 0, sizeof ga_TimeField);
  std::memset(ga_SwitchOffTimeField, 0, sizeof ga_SwitchOffTimeField);
  std::memset(ga_AlarmTimeField, 0, sizeof ga_AlarmTimeField);
  ga_DateString[0] = 0;
  std::memset(ga_DateSubString, 0, sizeof ga_DateSubString);
  ga_TimeString[0] = 0;
  std::memset(ga_TimeSubString, 0, sizeof ga_TimeSubString);
  gv_SetExtBacklightMode = 1;
  gv_DisplayNotAllow = 0;
  gv_FlagSetDelAll = 0;
  // Taken from the current offline mode, so that mode has to be known before this start-up step; a
  // later change does not update the flag.
  gv_RFOnAskFlag = gs_RFOffMode == 1 ? 1 : 0;
}

// v_attrib2 is the request number and v_attrib3 its argument, which only requests 14 and 15 use.
// Unknown numbers are ignored without an error. Answers, where they are wanted, arrive later in
// set0_2rp.
void set0_1bs(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 a3 = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case 0: SendMainlight(0, 10000); break;
    case 1: DisplayLight(); break;
    case 2: rtk_SendMsg(Mmi(), To(PROCESS_CYC), MOBI_CYC_DEACTIVE_MAINLIGHT_REQ); break;
    case 3: rtk_SendMsg(Mmi(), To(PROCESS_CLK), MOBI_CLK_TIME_DATE_REQ); break;
    case 4: {
      t_clk_MobiTimeDateSetupReq r{};
      // Uses the text fields as they are now, so the edited date and time must be in them before
      // this request; a missing part is sent as 0.
      r.s_DateTime = ParseDateTime(ga_DateField, ga_TimeField);
      rtk_SendMsg(Mmi(), To(PROCESS_CLK), MOBI_CLK_TIME_DATE_SETUP_REQ, r, 16);
      break;
    }
    case 5: {
      auto* m = rtk_NewMsg<t_spp_LanguageReq>(SET_SAVE_LANGUAGE_BYTES);
      // Without memory the request is dropped, and no confirmation will follow it.
      if (m == nullptr) break;
      m->v_NumberOfLanguages = 1;
      m->a_ListOfPreferedLanguages[0] = v_SimLpValue;
      // The message is handed over here and must not be touched afterwards.
      rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPP, 0, APPI_PAP_SAVE_LANGUAGE_REQ, &m->s_Header.s_FsmHeader);
      break;
    }
    case 6: SendAlarm(ParseDateTime(ga_DateField, ga_TimeField)); break;
    case 7: rtk_SendMsg(Mmi(), To(PROCESS_CLK), MOBI_CLK_ALARM_DEL_REQ); break;
    case 10: rtk_SendMsg(Mmi(), To(PROCESS_CLK), MOBI_CLK_ADD_MIN_REQ); break;
    case 11: rtk_SendMsg(Mmi(), To(PROCESS_CLK), MOBI_CLK_DEL_MIN_REQ); break;
    case 12: {
      // An alarm by time only: the empty date gives zeros, and the three setters then put in year
      // 0xFF, month 15 and day 0, which is no calendar date. "07:30" in ga_AlarmTimeField leaves
      // hour 7 and minute 30 as the real content. Request 6 sends a full date instead.
      t_gda_DateBitField d = ParseDateTime("", ga_AlarmTimeField);
      d.SetYear(0xFF);
      d.SetMonth(0xF);
      d.SetDay(0);
      SendAlarm(d);
      break;
    }
    case 13: rtk_SendMsg(Mmi(), To(PROCESS_CYC), MOBI_CYC_DEACTIVE_BACKLIGHT_REQ); break;
    case 14: {
      t_hen_MobiCycActiveBacklightReq r{};
      // Only the argument 187 asks for the user's backlight time; other values give two seconds.
      // The closed-folder test after it must come second, since it cuts the time to 2000 in either
      // case.
      r.v_BacklightActiveTime = a3 == 187 ? set_BacklightMs() : 2000;
      if (FolderCloseId == 1 && AnimationTimerId != 10) r.v_BacklightActiveTime = 2000;
      r.v_BacklightPassiveTime = 0;
      r.v_BacklightLoop = gv_SetExtBacklightMode;
      rtk_SendMsg(Mmi(), To(PROCESS_CYC), MOBI_CYC_ACTIVE_BACKLIGHT_REQ, r);
      break;
    }
    case 15: {
      t_hen_MobiEnvLcdOnInCallReq r{};
      r.v_Value = static_cast<u8>(a3);
      rtk_SendMsg(Mmi(), To(PROCESS_CYC), MOBI_ENV_LCDON_INCALL_REQ, r, 12);
      break;
    }
    // The active time is the user's, but the dim time is 65535000 ms, about 18 hours, so the
    // display practically stays dimmed until another light request.
    case 16: SendMainlight(set_BacklightMs(), DIM_SEARCH_MS); break;
    case 17: SendDimming(3000); break;
    default: break;
  }
}

void set0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pp_Mcc == nullptr) return;
  // Only the confirmation of the clock request is used; errors and answers to other requests end
  // here and leave the fields unchanged.
  if (pp_Mcc->v_attrib2 != SET_BS_TIME_DATE || v_msgtyp != SET_RP_CNF) return;
  t_clk_MobiTimeDateCnf c{};
  // Copies no more than the message holds and no more than the structure takes, so a short reply
  // leaves zeros behind it.
  std::memcpy(static_cast<void*>(&c), pl_Msg, pl_Msg->v_Length < sizeof c ? pl_Msg->v_Length : sizeof c);
  // Below 12 bytes the date is not complete, and a zeroed one takes its place; the alarm field
  // would then read "00:00".
  const t_gda_DateBitField d = pl_Msg->v_Length >= 12 ? c.s_DateTime : t_gda_DateBitField{};
  switch (pp_Mcc->v_attrib3) {
    case 1: {
      Date_t sl_Date{};
      Time_t sl_Time{};
      RtcGetDate(&sl_Date);
      RtcGetTime(&sl_Time);
      // Packs the clock's own date and time, not the reply's: minutes from bit 0, hours from 6,
      // day from 11, month from 16 and year from 20. 25 December, 07:30, gives 786432 + 51200 +
      // 448 + 30 = 838110 below the year. With the year on top, a later moment is a larger number.
      gv_DatationField = static_cast<u32>(sl_Date.year) << 20 | static_cast<u32>(sl_Date.month) << 16 |
                         static_cast<u32>(sl_Date.day) << 11 | static_cast<u32>(sl_Time.hrs) << 6 | sl_Time.mins;
      break;
    }
    case 2: set_DateTimeTexts(); break;
    case 3:
      // The remainder keeps each part to two digits, so the text stays in the "hh:mm" form that
      // ParseDateTime splits.
      std::snprintf(ga_AlarmTimeField, sizeof ga_AlarmTimeField, "%02d:%02d", d.Hour() % 100, d.Minutes() % 100);
      break;
    default: {
      // Must run first: it writes ga_DateField and ga_TimeField in display form, and the next two
      // lines replace them with the fixed "dd/mm/yyyy" and "hh:mm" that requests 4 and 6 read
      // back.
      set_DateTimeTexts();
      std::snprintf(ga_DateField, sizeof ga_DateField, "%02d/%02d/%04d", d.Day(), d.Month(), d.Year());
      std::snprintf(ga_TimeField, sizeof ga_TimeField, "%02d:%02d", d.Hour() % 100, d.Minutes() % 100);
      break;
    }
  }
}

void set0_3ip(u32, const t_mcc*) {}

// Many conditions also act: they reload a stored item into its global before comparing, so asking
// one can change what later code sees.
bool set0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return false;
  const u16 vl_A3 = pp_Mcc->v_attrib3;
  // Most cases compare this low byte. Cases 50 to 52 and 68 compare the full 16 bits, so 0x0101
  // can equal a stored 1 in case 1 but not there.
  const u8 a3 = static_cast<u8>(vl_A3);
  switch (pp_Mcc->v_attrib2) {
    case 1: return Keep(SET_ITEM_LANGUAGE, &gv_eep_language, a3);
    case 2: return Keep(SET_ITEM_TEXT_LANGUAGE, &gv_eep_text_language, a3);
    case 3: return Keep(SET_ITEM_VOICE_LANGUAGE, &gv_eep_voice_language, a3);
    case 4: return Keep(SET_ITEM_INPUT_MODE, &gv_eep_input_mode, a3);
    case 5:
      // gv_backlight is what set_BacklightMs looks up, so asking this condition also puts the
      // stored backlight time into use; case 6 does the same for the dim time.
      gv_backlight = Item(SET_ITEM_BACKLIGHT);
      return Keep(SET_ITEM_BACKLIGHT, &gv_eep_backlight, a3);
    case 6:
      gv_dim = Item(SET_ITEM_DIM);
      return Keep(SET_ITEM_DIM, &gv_eep_dim, a3);
    case 7:
      gv_MonoFontColor = Item(SET_ITEM_MONO_FONT);
      return Keep(SET_ITEM_MONO_FONT, &gv_eep_mono_font, a3);
    case 8:
      gv_ShowCallerInfo = Item(SET_ITEM_SHOW_CALLER_INFO);
      return Keep(SET_ITEM_SHOW_CALLER_INFO, &gv_eep_ShowCallerInfo, a3);
    case 10: return mms4_0read_eeprom(3) == a3;
    case 11: return mms4_0read_eeprom(2) == a3;
    case 12: return mms4_0read_eeprom(1) == a3;
    case 13: return Keep(SET_ITEM_QUIET_ONOFF, &gv_eep_quiet_mode_onoff, a3);
    // The negated form of case 32: true while the stored alert type differs from the argument.
    case 14: return !Keep(SET_ITEM_ALERT_TYPE, &gv_eep_alerttype, a3);
    // Leaves gv_PrivacyAll alone on purpose of the comparison: reloading it, as the neighbouring
    // cases do, would make both sides equal.
    case 15: return Privacy(2, a3);
    case 16: return Privacy(8, a3);
    case 17: return Privacy(16, a3);
    case 18: return Privacy(0, a3);
    case 19: return Item(SET_ITEM_PRIVACY) == gv_PrivacyAll;
    case 20: gv_AlertsOnCall = set_Get(SET_F_ALERTS_ON_CALL); return gv_AlertsOnCall == a3;
    case 21: return gv_idletext == a3;
    case 22: return gv_idletext_color == a3;
    case 23: return Keep(SET_ITEM_ANYKEY_ANSWER, &gv_eep_anykey_answer, a3);
    case 24: return Keep(SET_ITEM_AUTO_REDIAL, &gv_eep_auto_redial, a3);
    case 27: return Keep(SET_ITEM_AUTO_ANSWER, &gv_eep_auto_answer, a3);
    case 28: return Keep(SET_ITEM_ACTIVE_FOLDER, &gv_eep_active_folder, a3);
    case 29: return Keep(SET_ITEM_SIDE_KEY, &gv_eep_side_key, a3);
    case 30: return gv_Invalid == a3;
    case 31: return Keep(SET_ITEM_KEYTONE_ALERT, &gv_eep_keytones, a3);
    case 32: return Keep(SET_ITEM_ALERT_TYPE, &gv_eep_alerttype, a3);
    case 33: return Keep(SET_ITEM_POWER_ONOFF_MELODY, &gv_eep_power_onoff_mel, a3);
    case 34: return Keep(SET_ITEM_CONNECTION_TONE, &gv_eep_connection_tone, a3);
    case 35: return Keep(SET_ITEM_MINUTE_MINDER, &gv_eep_minute_minder, a3);
    case 36: return Keep(SET_ITEM_QUIET_VIBMUTE, &gv_eep_quiet_mode_vibmute, a3);
    case 37: return cal4_28IsSpeechCallInState(5) || cal4_28IsSpeechCallInState(8);
    // With an argument of 0 this asks whether the time is not yet reached, otherwise whether it
    // is. Without a switch-off time set it is false for both.
    case 38: return gv_SwitchOffSet != 0 && SwitchOffTimeReached() == (a3 != 0);
    case 39: return gv_SwitchOffSet == a3;
    case 40:
      // First excludes what case 38 answers with true for the same argument; only then does
      // check_low_info decide, also when no switch-off time is set.
      if (gv_SwitchOffSet != 0 && SwitchOffTimeReached() == (a3 != 0)) return false;
      return check_low_info();
    case 41: return gv_eep_alarm_clock_state == a3;
    case 42: return gv_eep_alarm_clock_once == a3;
    case 43: return Item(SET_ITEM_LINE_MELODY) == a3;
    case 44: return Item(SET_ITEM_RING_VOLUME) == a3;
    case 45: return Item(SET_ITEM_SPEAKER_VOLUME) == a3;
    case 46: return Item(SET_ITEM_BATTERY_LOW_ALERT) == a3;
    case 47:
      gv_backlight_color = Item(SET_ITEM_CONTRAST);
      return Keep(SET_ITEM_CONTRAST, &gv_eep_backlight_color, a3);
    case 48: Item(SET_ITEM_GPRS_INCOMING_CALL); return true;
    case 50: return set_BlockByte(SET_BLOCK_SMS_ALERT, 0) == vl_A3;
    case 51: return set_BlockByte(SET_BLOCK_SMS_ALERT, 1) == vl_A3;
    case 52: return set_BlockByte(SET_BLOCK_SMS_ALERT, 2) == vl_A3;
    case 53: return gv_wallpaper == a3;
    case 54: return FolderState() == 1;
    case 55: return false;
    case 56:
      gv_ALS_ActiveLine = set_Get(SET_F_ACTIVE_LINE);
      // A chosen line alone is not enough: the condition also needs a failure status of 0.
      return gv_ALS_ActiveLine != 0 && Acc_CheckFailureStatus() == 0;
    case 57: return SelectedSoundIsImy();
    case 58: return s_bai_AudioParams.v_bai_AURISELVOICECLARITY_switch == a3;
    case 59: return gv_ExtraSet == 0;
    // True when at least one asked bit is set, so an argument of 0 can never be true; case 59 is
    // the question for no bits at all. Cases 63 to 67 treat gv_ExtraTone in the same way.
    case 60: case 61: case 62: return (gv_ExtraSet & a3) != 0;
    case 63: return gv_ExtraTone == 0;
    case 64: case 65: case 66: case 67: return (gv_ExtraTone & a3) != 0;
    case 68: return Flip_On_Off_Flag == vl_A3;
    // The argument is a bit number, except that 4 asks whether nothing is flagged. With
    // gv_FlagSetDelAll at 5, arguments 0 and 2 are true, 1 and 4 false; 8 and above are turned
    // away before the shift.
    case 69: return FolderCloseId == 1 || Flip_On_Off_Flag == 0;
    case 70: return a3 != FolderCloseId;
    case 71: return a3 == 4 ? gv_FlagSetDelAll == 0 : a3 < 8 && (gv_FlagSetDelAll >> a3 & 1) != 0;
    case 72:
      Trace("IF_SET_PRIVACY_N_SILENT_FROM : gv_sound_privacy_from[%d],v_attrib3[%d]", gv_sound_privacy_from, a3);
      return gv_sound_privacy_from == a3;
    case 73: return false;
    case 74:
      Trace("IF_SET_OFFLINE_MODE : v_RFOffFlag[%d]", gs_RFOffMode);
      return gs_RFOffMode == a3;
    // Alert type 1 is enough by itself; type 2 counts only while the vibration counter is below 3.
    case 75: return gv_alert_type == 1 || (gv_alert_type == 2 && mmi_vib_counter < 3);
    case 76:
      gv_PrivacyAll = Item(SET_ITEM_PRIVACY);
      // An origin of 30 or 31, or a stored bit 2 or 0x80, overrules the asked bits. Case 78 keeps
      // only the 0x80 test: with 0x12 stored and 0x10 asked, this case is false and 78 is true.
      if (gv_PrivacyFrom == 30 || gv_PrivacyFrom == 31 || (gv_PrivacyAll & (2 | 0x80)) != 0) return false;
      return (gv_PrivacyAll & a3) != 0;
    case 77: return gv_PrivacyDuplPbFlag != 0;
    case 78:
      gv_PrivacyAll = Item(SET_ITEM_PRIVACY);
      if ((gv_PrivacyAll & 0x80) != 0) return false;
      return (gv_PrivacyAll & a3) != 0;
    // Comparing two truth values lets one case serve both questions: a non-zero argument asks
    // whether the frame count is within the limit, 0 whether it is above. Case 80 works alike.
    case 79: return (gv_MboxFolderFrames <= MBOX_WALLPAPER_FRAMES) == (a3 != 0);
    case 80: return Mbox_IsUserWallpaper_PwrOn_AvailableMemoryFull(FM_FN_USER_WALLPAPER) == (a3 != 0);
    case 81: return gv_pb_from_idle == 0;
    // An unknown condition holds, so the script step it guards is not blocked; a missing record,
    // by contrast, is false.
    default: return true;
  }
}
