// Sound, volume and device instructions: melodies and vibrations, the
// volume pop-ups with their waits, mute, whisper, organ, LED, switch-off.
#include "call.h"
#include "hau.h"
#include "hfda.h"
#include "hsc.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "melody.h"
#include "mms.h"
#include "rtke.h"
#include "settings.h"
#include "lk8instr.h"

// Runs script instructions that play and stop melodies, end vibrations, drive mute, organ and LED,
// and show two volume pop-ups. A one-shot instruction acts and returns through Next, while a
// pop-up is split into a drawing step and a wait step linked by v_State. The drawing step starts
// the display timer and hands over to the wait step; a volume key changes the level there, sets
// DspMode_Popup to 1 and goes back to the drawing step, which then repaints only part of the box.
// Both pop-ups share DspMode_Popup and TIMER_DISPLAY, so the flag must be 0 again before another
// pop-up opens.
u8 Backup_keytone_volume, speaker_volume, Ringtone_volume, mmi_melody_level, g_TempMelody_level, g_melody,
    gv_eep_quiet_mode_onoff, gv_quiet_mode_vib_mute, gv_alert_type, gv_power_onoff, DspMode_Popup;

namespace {

using lkinstr::M;
using lkinstr::IsOp;
using lkinstr::IsTimer;
using lkinstr::IsKey;
using lkinstr::IsInd;
using lkinstr::InCall;
using lkinstr::Stop;
using lkinstr::Next;
using lkinstr::Keep;

// MAX_RING_LEVEL is one above MAX_LEVEL because level 1 of the ring pop-up means silent or
// vibrating; its levels 2 to 6 are stored as ring levels 1 to 5.
enum : u8 { VOL_KEYTONE = 0, VOL_RING = 2, MAX_LEVEL = 5, MAX_RING_LEVEL = 6, LEVEL_ICON = 91,
            ICON_TITLE_SKIN = 2, QUIET_IND_OFF = 21, QUIET_IND_ON = 22, VIB_TICKS = 109, VIB_PRECISION = 2,
            MEL_SWITCH_ON = 124, MEL_CONNECT = 125, MEL_126 = 126, MEL_131 = 131, MEL_IN_CALL = 48,
            STOP_MELODY = 3, STOP_RINGER = 1, PRIO_TONE = 5, PRIO_RING = 2, PRIO_SWITCH = 133 };
enum : u16 { TXT_SILENT_ALL = 3150, TXT_VIBRATION_ALL = 3151, TXT_RING_VOLUME = 1070, QUIET_BIT = 13,
             RESTORE_WAIT = 4, OPTION_MMS_ALERT = 2 };
// Fields of the volume block.
enum : u8 { EAR_LOW = 2, KEYTONE_LOW = 5, RING_LOW = 17, LEVEL_BITS = 3, BAND_LOW = 15, BAND_BITS = 4 };

// Turns seconds into ticks of 9230 microseconds and adds one, so the wait is not cut short by the
// division: 1 s gives 108 + 1 = 109 ticks, 5 s gives 541 + 1 = 542. The product is 32 bits wide,
// so s must stay below 4295. Stopping first makes a second call restart the wait.
void StartSec(u8 vp_Timer, u32 s) {
  Stop(vp_Timer);
  RtkStartTimer(lk_TimerId(vp_Timer), LK_MMI_TASK, s * 1000000u / 9230u + 1, RTK_TIMER_ONE_SHOT, 1);
}
// For tones that are sent with a non-zero level even when the key tone volume is 0.
u8 AtLeast1(u8 v) { return v != 0 ? v : 1; }
bool QuietMode() { return mmi_quiet_mode_onoff != 0; }

// Stops one vibration: its on-flag, its timer, the vibrator.
void StopVibration(u8 vp_Timer) {
  // The ring pop-up starts its vibration only while this flag is 0, so clearing it here lets level
  // 1 vibrate again later.
  mmi_vib_on_flag = 0;
  Stop(vp_Timer);
  lk_SetVibrator(false);
}

void StopVibrations() {
  // The call, SMS and MMS vibrations are judged separately, and quiet mode ends all three.
  // Otherwise the alert type decides, and one type per source also depends on a counter: SMS type
  // 3 is stopped at count 5 but left running at count 6.
  if (QuietMode() || mmi_alert_type == 1 || mmi_alert_type == 3 || (mmi_alert_type == 2 && mmi_vib_counter < 3))
    StopVibration(TIMER_VIB);
  const u8 sms = sms2_41GetSmsAlertInfo(1);
  if (QuietMode() || sms == 2 || (sms == 3 && mmi_sms_vib_counter < 6)) StopVibration(TIMER_SMS_VIB);
  const u8 mms = mms4_0read_eeprom(OPTION_MMS_ALERT);
  if (QuietMode() || mms == 2 || (mms == 3 && mmi_mms_vib_counter < 6)) StopVibration(TIMER_MMS_VIB);
}

// The running vibration of the ring pop-up's level 1.
void StopPopupVibration() {
  // With the flag clear, neither timer nor vibrator is touched, so this may be called on every way
  // out of the pop-up.
  if (mmi_vib_on_flag == 0) return;
  StopVibration(TIMER_VIB_MEL_ONCE);
}

void StopPreview() {
  // The preview is a melody from level 2 up and a vibration at level 1; ending both spares the
  // callers from knowing which one runs.
  hmel1_21SendStopMessage(0, STOP_MELODY);
  StopPopupVibration();
}

// The volume the pop-up shows, by its kind.
u8& Volume(u16 vp_Kind) {
  // Returns a reference so that the key handling can step the global itself. A kind other than 0
  // and 2 means the earpiece.
  if (vp_Kind == VOL_KEYTONE) return keytone_volume;
  if (vp_Kind == VOL_RING) return Ringtone_volume;
  return speaker_volume;
}

// Saves the pop-up's value into the volume block (key tone or earpiece).
void SaveVolume(u16 vp_Kind) {
  // The ring kind is passed over: nothing is written for it here.
  if (vp_Kind == VOL_KEYTONE) lk_SetSettingField(LK_BLOCK_VOLUMES, KEYTONE_LOW, LEVEL_BITS, keytone_volume);
  else if (vp_Kind != VOL_RING) lk_SetSettingField(LK_BLOCK_VOLUMES, EAR_LOW, LEVEL_BITS, speaker_volume);
}

void DrawLevelIcon(u16 vp_Icon) {
  // Leaves the icon's place, size and bitmap in the I... globals that the drawing call reads, so
  // no other icon lookup may come between the two.
  lk_GetIconInfo(vp_Icon);
  if (IGraphic != nullptr)
    lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop, 0);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

void QuietModeOff() {
  // When both copies of the mode are already off, the indicators and the settings block stay
  // untouched; the ring pop-up comes through here at every audible level.
  if (gv_eep_quiet_mode_onoff == 0 && mmi_quiet_mode_onoff == 0) return;
  lk_ConvertIndicator(QUIET_IND_OFF, 0);
  lk_ConvertIndicator(QUIET_IND_ON, 0);
  gv_eep_quiet_mode_onoff = mmi_quiet_mode_onoff = 0;
  lk_SetSettingField(LK_BLOCK_MODES, QUIET_BIT, 1, 0);
  // Both indicators were cleared above; this one comes back only if an alert type is set.
  if (gv_alert_type != 0) lk_ConvertIndicator(QUIET_IND_OFF, 1);
}

void QuietModeOn() {
  lk_ConvertIndicator(QUIET_IND_OFF, 0);
  lk_ConvertIndicator(QUIET_IND_ON, 1);
  // The mode lives in two globals and one settings bit, which must change together here and in
  // QuietModeOff.
  gv_eep_quiet_mode_onoff = mmi_quiet_mode_onoff = 1;
  lk_SetSettingField(LK_BLOCK_MODES, QUIET_BIT, 1, 1);
}

// Picks the call indications on which both wait steps reset the script and return 2. Call set-up
// and user alert count as well, not just the disconnects.
bool CallEndingInd() {
  switch (M().v_OperationType) {
    case APPI_CALL_DISCONNECT_IND:
    case lkop::APPI_CALL_ASYNC_DISCONNECT_IND:
    case 0x2D73:  // APPI_CALL_MO_CONNECT_IND
    case APPI_CALL_MO_SETUP_IND:
    case lkop::APPI_CALL_USER_ALERT_IND:
      return true;
    default:
      return false;
  }
}

}  // namespace

u8 lk_GetSettingField(u16 vp_Block, u8 vp_Low, u8 vp_Bits) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  // A block that is not found reads as 0, which callers cannot tell from a stored 0.
  if (p == nullptr) return 0;
  // The first four bytes are one big-endian word and vp_Low counts from its lowest bit: with low 5
  // and 3 bits, the word 0xA0 gives 5.
  return static_cast<u8>((rtk_GetBe32(p) >> vp_Low) & ((1u << vp_Bits) - 1));
}

void lk_SetSettingField(u16 vp_Block, u8 vp_Low, u8 vp_Bits, u8 vp_Value) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return;
  // Several fields share the word, so only the masked bits may change. Low 5 with 3 bits gives the
  // mask 0xE0; a value of 9 is cut to 1 instead of spilling into the next field.
  const u32 mask = ((1u << vp_Bits) - 1) << vp_Low;
  rtk_PutBe32(p, (rtk_GetBe32(p) & ~mask) | ((u32{vp_Value} << vp_Low) & mask));
  hfd2_31SaveBlockNameInRamImage(vp_Block, p);
}

// ---------------------------------------------------------------- melodies

u16 lk8_MccMelody(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 mel = m->v_attrib1;
  // v_attrib2 selects the action: 0 plays at a stored level, 2 plays a tone, 3 stops the melody, 4
  // ends vibrations, and other values stop the melody with the ringer stop type.
  switch (m->v_attrib2) {
    case 0: {
      // Melodies 64 to 97 take their level from the 4-bit alert field; 63 or 98 already take the
      // 3-bit ring level.
      u8 level = mel < 64 || mel > 97 ? lk_GetSettingField(LK_BLOCK_VOLUMES, RING_LOW, LEVEL_BITS)
                                      : lk_GetSettingField(LK_BLOCK_ALERTS, BAND_LOW, BAND_BITS);
      // During a call this melody ignores the stored ring level.
      if (mel == MEL_IN_CALL && InCall()) level = 2;
      hmel1_20SendStartMessage(mel, level, PRIO_RING, 0, 0, 0);
      break;
    }
    case 2:
      if (mel == MEL_SWITCH_ON) {
        // Nothing is sent unless gv_power_onoff is 1. A running call forces level 1; otherwise the
        // key tone volume counts, raised from 0 to 1.
        if (gv_power_onoff == 1)
          hmel1_20SendStartMessage(mel, InCall() ? 1 : AtLeast1(keytone_volume), PRIO_SWITCH, 0, 0, 0);
      } else if (mel == MEL_CONNECT) {
        if (gv_ConnectionTone != 0) hmel1_20SendStartMessage(mel, 1, PRIO_TONE, 0, 0, 0);
      } else if (mel == MEL_126) {
        hmel1_20SendStartMessage(mel, 1, PRIO_TONE, 0, 0, 0);
      } else if (mel == MEL_131) {
        hmel1_20SendStartMessage(mel, AtLeast1(keytone_volume), PRIO_TONE, 0, 0, 0);
      } else {
        hmel1_20SendStartMessage(mel, 5, PRIO_TONE, 0, 0, 0);
      }
      break;
    case 3:
      Flag_For_Yamaha_Play_Continue = 0;
      hmel1_21SendStopMessage(mel, STOP_MELODY);
      break;
    case 4:
      StopVibrations();
      break;
    default:
      hmel1_21SendStopMessage(mel, STOP_RINGER);
      break;
  }
  return Next(pp_Me);
}

u16 lk8_MccStopMelody(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // Here the second attribute is the melody and the third the stop type, unlike in lk8_MccMelody.
  hmel1_21SendStopMessage(static_cast<u8>(m->v_attrib2), static_cast<u8>(m->v_attrib3));
  return Next(pp_Me);
}

// ---------------------------------------------------------------- volume pop-up

u16 lk8_MccDisplayVolume(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u16 kind = m->v_attrib3;
  // Runs again after each volume key, so a new level is stored at once, before it is confirmed;
  // for the earpiece it is also applied at once. Giving up a key tone change therefore means
  // writing the old value back.
  if (kind == VOL_KEYTONE) {
    lk_SetSettingField(LK_BLOCK_VOLUMES, KEYTONE_LOW, LEVEL_BITS, keytone_volume);
  } else if (kind != VOL_RING) {
    lk_SetSettingField(LK_BLOCK_VOLUMES, EAR_LOW, LEVEL_BITS, speaker_volume);
    hau3_3SetVolume(3, speaker_volume);
  }
  if (DspMode_Popup == 1) {
    // On a repaint the frame and title are still on the screen, so only the level area is cleared.
    FillBoxColorInvalid(13, 40, 99, 43, lk_ReportColour());
  } else {
    // Taken only when the pop-up opens. On a repaint it would overwrite the old value with the
    // changed one, and cancelling could no longer undo anything.
    if (kind == VOL_KEYTONE) Backup_keytone_volume = keytone_volume;
    DisableMainLcdIcon();
    const char* title = GetString(m->v_attrib1, m->v_attrib2);
    if (kind == VOL_KEYTONE) {
      lk_DrawPopup(title, lk_get_sofk(12), 0, lk_get_sofk(14), 0);
      generate_key_tone(LK_TONE_KEY);
    } else {
      lk_DrawPopup(title, nullptr, 0, nullptr, 0);
    }
    gv_Loud_Spk_flag2 = 0;
    lk6_look_dsptext_register();
    lk6_look_timeout_register(TIMER_DISPLAY, u32{m->v_attrib4} * 1000u);
  }
  const u8 v = Volume(kind);
  // Icons follow one another by level: with a skin offset of 0, level 3 gives 91 + 3 = 94.
  DrawLevelIcon(static_cast<u16>(LEVEL_ICON + Get_Skin_type(ICON_TITLE_SKIN) + v));
  DspMode_Popup = 0;
  // Restarted with every repaint, so the time runs from the last volume key, not from the opening.
  StartSec(TIMER_DISPLAY, m->v_attrib4);
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  pp_Me->v_State = MCC_DISPLAY_VOLUME_S;
  return 1;
}

u16 lk8_MccDisplayVolumeS(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u16 kind = m->v_attrib3;
  auto close = [&](bool vp_Timeout) {
    DspMode_Popup = 0;
    pp_Me->v_State = 0;
    Stop(TIMER_TITLE_SLIDING);
    // A timeout counts as no confirmation for the key tone: raised from 3 to 5 and left alone, it
    // returns to 3 and is saved so. The earpiece keeps its new level.
    if (vp_Timeout) {
      if (kind == VOL_KEYTONE) keytone_volume = Backup_keytone_volume;
      SaveVolume(kind);
    } else {
      generate_key_tone(LK_TONE_KEY);
      Stop(TIMER_DISPLAY);
    }
    return Next(pp_Me);
  };
  // Other timers leave the pop-up open.
  if (M().v_IsTimer) return IsTimer(TIMER_DISPLAY) ? close(true) : 1;
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    const bool shrt = M().v_TypeOfPress == 0;
    if (k == LK_K_END || k == LK_K_RSOFT || k == LK_K_CLEAR || k == LK_K_CLEAR_HELD) {
      // Outside a call the key tone change is undone and the block rewritten; during a call the
      // level reached so far stays.
      if (!InCall() && (kind == VOL_KEYTONE || kind == VOL_RING)) {
        keytone_volume = Backup_keytone_volume;
        SaveVolume(VOL_KEYTONE);
      }
      if (k == LK_K_END || k == LK_K_RSOFT) return close(false);
      if (FolderCloseId == 0) generate_key_tone(LK_TONE_REJECT);
      return 1;
    }
    // The leaving keys above work at any press length; confirming and stepping need a short press.
    if (!shrt) return 1;
    if ((k == LK_K_LSOFT || k == LK_K_INT) && kind == VOL_KEYTONE) {
      SaveVolume(kind);
      return close(false);
    }
    u8& v = Volume(kind);
    if (k == LK_K_VOL_UP || k == LK_K_UP) {
      if (v < MAX_LEVEL) ++v;
      if (kind == VOL_KEYTONE) generate_key_tone(LK_TONE_KEY);
      if (kind == VOL_RING) gv_CallStopRingtone = 0;
    } else if (k == LK_K_VOL_DOWN || k == LK_K_DOWN) {
      // The earpiece cannot go below 1, while the key tone and ring kinds may reach 0.
      const u8 floor = kind == VOL_KEYTONE || kind == VOL_RING ? 0 : 1;
      if (v > floor) --v;
      if (kind == VOL_KEYTONE) generate_key_tone(LK_TONE_KEY);
    } else {
      if (FolderCloseId == 0) generate_key_tone(LK_TONE_REJECT);
      return 1;
    }
    // Reached even when the level is at its limit: pressing up at 5 changes nothing but still
    // repaints and restarts the timer.
    DspMode_Popup = 1;
    pp_Me->v_State = MCC_DISPLAY_VOLUME;
    return 0;
  }
  if (IsInd()) {
    if (IsOp(lkop::MOBI_CLK_ALARM_EVENT_IND)) return lk8_Yield();
    if (CallEndingInd()) {
      SaveVolume(kind);
      lk2_ResetScript();
      return 2;
    }
    if (IsOp(lkop::APPI_PAP_BAT_FIELD_STATUS_IND)) {
      // A call in state 4 or 7 matters here although InCall may say no: without either, the key
      // tone pop-up returns 2; with both, the indication is swallowed.
      const bool calls47 = cal4_3IsCallInState(4) || cal4_3IsCallInState(7);
      if (!InCall() && !calls47 && kind == VOL_KEYTONE) return 2;
      if (InCall() && calls47) return 1;
    }
    return lk8_Yield();
  }
  return Keep();
}

// ---------------------------------------------------------------- ring-volume pop-up

u16 lk8_MccIncomingMelVolume(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  u8 level = g_TempMelody_level;
  if (level < 1) level = 1;
  if (level > MAX_RING_LEVEL) level = MAX_RING_LEVEL;
  // The limited value is written back, so the wait step steps from a level within 1 to 6.
  g_TempMelody_level = level;
  const u16 title = level == 1 ? (gv_quiet_mode_vib_mute == 1 ? TXT_SILENT_ALL : TXT_VIBRATION_ALL) : TXT_RING_VOLUME;
  if (DspMode_Popup == 1) {
    // Unlike the other pop-up, a repaint renews the title too, since it changes between levels 1
    // and 2.
    lk_GetIconInfo(PopupTitleIcon);
    if (IGraphic != nullptr)
      lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop, 0);
    Reg_Draw_Title(lk_get_text(title), TITLE_POPUP, 0);
    FillBoxColorInvalid(12, 48, 99, 66, lk_ReportColour());
  } else {
    DisableMainLcdIcon();
    lk_DrawPopup(lk_get_text(title), nullptr, 0, nullptr, 0);
    lk6_look_timeout_register(TIMER_DISPLAY, u32{m->v_attrib4} * 1000u);
  }
  // Muted level 1 uses icon 91 itself; vibrating level 1 uses 92, and level 6 uses 97.
  DrawLevelIcon(static_cast<u16>(level == 1 && gv_quiet_mode_vib_mute == 1 ? u16{LEVEL_ICON} : LEVEL_ICON + level));
  if (level >= 2) {
    // Pop-up level 6 is stored as ring level 5. Level 1 skips this, so the last audible ring level
    // survives quiet mode.
    mmi_melody_level = static_cast<u8>(level - 1);
    lk_SetSettingField(LK_BLOCK_VOLUMES, RING_LOW, LEVEL_BITS, mmi_melody_level);
    StopPopupVibration();
    QuietModeOff();
    Flag_For_Yamaha_Play_Continue = smafplaying2;
    hmel1_20SendStartMessage(g_melody, static_cast<u8>(level - 1), PRIO_TONE, 0, 0, 0);
  } else {
    hmel1_21SendStopMessage(0, STOP_MELODY);
    // The flag keeps a repaint at level 1 from restarting a vibration that still runs.
    if (gv_quiet_mode_vib_mute != 1 && mmi_vib_on_flag == 0) {
      mmi_vib_on_flag = 1;
      RtkStopTimer(lk_TimerId(TIMER_VIB_MEL_ONCE));
      // 109 ticks are about one second, the same count StartSec works out for 1 s.
      RtkStartTimer(lk_TimerId(TIMER_VIB_MEL_ONCE), LK_MMI_TASK, VIB_TICKS, RTK_TIMER_ONE_SHOT, VIB_PRECISION);
      lk_SetVibrator(true);
    }
    QuietModeOn();
  }
  DspMode_Popup = 0;
  StartSec(TIMER_DISPLAY, m->v_attrib4);
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  pp_Me->v_State = MCC_DISPLAY_INCOMINGMEL_VOLUME_S;
  return 1;
}

u16 lk8_MccIncomingMelVolumeS(t_me* pp_Me) {
  if (M().v_IsTimer) {
    if (!IsTimer(TIMER_DISPLAY)) return 1;
    DspMode_Popup = 0;
    pp_Me->v_State = 0;
    // The level was already stored while drawing, so timeout and cancel both keep it and only end
    // the preview.
    StopPreview();
    Stop(TIMER_TITLE_SLIDING);
    return Next(pp_Me);
  }
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    if (k == LK_K_END || k == LK_K_RSOFT) {
      DspMode_Popup = 0;
      generate_key_tone(LK_TONE_KEY);
      StopPreview();
      Stop(TIMER_DISPLAY);
      Stop(TIMER_TITLE_SLIDING);
      pp_Me->v_State = 0;
      return Next(pp_Me);
    }
    if (M().v_TypeOfPress != 0) return 1;
    if (k == LK_K_VOL_UP || k == LK_K_UP) {
      if (g_TempMelody_level < MAX_RING_LEVEL) ++g_TempMelody_level;
    } else if (k == LK_K_VOL_DOWN || k == LK_K_DOWN) {
      if (g_TempMelody_level > 1) --g_TempMelody_level;
    } else {
      return 1;
    }
    lk6_ClearOneContext(CT_CURRENT, 0);
    DspMode_Popup = 1;
    pp_Me->v_State = MCC_DISPLAY_INCOMINGMEL_VOLUME;
    return 0;
  }
  if (IsInd()) {
    // Comes before the indication is sorted, so the preview ends for every one of them, even where
    // the script merely yields.
    StopPreview();
    if (IsOp(lkop::MOBI_CLK_ALARM_EVENT_IND)) return lk8_Yield();
    if (CallEndingInd()) {
      lk2_ResetScript();
      return 2;
    }
    return lk8_Yield();
  }
  return Keep();
}

// ---------------------------------------------------------------- devices

u16 lk8_MccMute(t_me* pp_Me) {
  // Only 1 mutes; any other attribute value switches mute off.
  lk4_4Mute(pp_Me->p_mcc->v_attrib1 == 1 ? 1 : 0);
  return Next(pp_Me);
}

u16 lk8_MccWhisper(t_me* pp_Me) {
  lk4_Whisper(pp_Me->p_mcc->v_attrib1);
  return Next(pp_Me);
}

u16 lk8_MccChangeOrgan(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  lk4_9ChangeOrgan(m->v_attrib1, static_cast<u8>(m->v_attrib2));
  return Next(pp_Me);
}

u16 lk8_MccLed(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // The sense is reversed: attribute 0 lights the LED with the next three attributes, anything
  // else turns it off.
  if (m->v_attrib1 == 0) lk4_5ActivateLed(m->v_attrib2, m->v_attrib3, m->v_attrib4);
  else lk4_6DeactivateLed();
  return Next(pp_Me);
}

u16 lk8_MccSwitchOff(t_me* pp_Me) {
  lcd_Off();
  lk5_3DeleteAllStoredMsg();
  return Next(pp_Me);
}

// The playing melody and the ringer stop (stop type 3 ends both).
void lk_StopAllMelodies() { hmel1_21SendStopMessage(0, STOP_MELODY); }
