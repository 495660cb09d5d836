// Settings module: the tasks of its scripts (and of other modules' scripts
// that change settings): sounds and the incoming-call alert, key tones,
// display, phone options, languages, offline mode, privacy and the
// delete-all choices.
#include <cstdio>
#include <cstring>

#include "acc.h"
#include "call.h"
#include "cyc.h"
#include "din0state.h"
#include "din5reg.h"
#include "heci.h"
#include "hfda.h"
#include "hsc.h"
#include "lk8nav.h"
#include "hau.h"
#include "hen0data.h"
#include "henmsg.h"
#include "lk4date.h"
#include "lk4idle.h"
#include "lk4ind.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk7anim.h"
#include "lk8screen.h"
#include "lk8text.h"
#include "look.h"
#include "melody.h"
#include "rtke.h"
#include "sec.h"
#include "setint.h"
#include "settext.h"
#include "ssmmi.h"
#include "trace.h"
#include "unicode.h"

// Carries out the numbered tasks named by the settings scripts: set0_5task switches on v_attrib2
// and takes v_attrib3 and v_attrib4 as arguments. Many settings exist as a live variable and as a
// copy waiting to be stored; a choice task fills them, and task 10 later writes the copy through
// SaveSetting. The scripts must therefore keep the order of load, change and save, since each task
// sees just the globals left by those before it. Incoming calls also end up here, where quiet
// mode, alert type, caller and line decide what rings or vibrates.
u8 gv_ExtraSetMarks[3], gv_ExtraToneMarks[4];
char gv_MMSSoundFileName[SET_MMS_SOUND_SIZE];

// The phonebook's incoming caller: own melody (255 none), melody file (0xFFFF
// none) and caller group (1-5).
extern u8 gv_PBSetAlert, gv_IncallSMPBRecordCgId;
// RingMelody uses this value once and sets it back to 0xFFFF, together with gv_PBSetAlert.
extern u16 gv_PBSetAlertDirId;

namespace {

// MELODY_FILE is the melody number RingMelody returns when the caller has a melody file but no
// melody number of their own.
enum : u8 { PRIO_PREVIEW = 5, PRIO_RING = 134, MELODY_FILE = 149 };
// Each caller group has its own block, numbered upwards from here: group 3 is in 0x0912.
enum : u16 { BLOCK_CALLER_GROUP1 = 0x0910 };
enum : u8 { TIMER_VIB_RING = 0x1F, TIMER_VIB_SHORT = 0x20, TIMER_VIB_A = 0x3E, TIMER_VIB_B = 0x3F, TIMER_VIB_C = 0x40 };
// Byte offsets within SET_BLOCK_LCD, so changing one changes the meaning of data already stored.
enum : u8 { LCD_WALLPAPER = 0, LCD_TEXT = 1, LCD_TEXT_COLOR = 2, LCD_MAIN = 3, LCD_UFB = 4, LCD_EXT = 5, LCD_CONTROL = 7 };
enum : u8 { CONTRAST_DEFAULT = 5, CONTROL_DEFAULT = 3, IND_QUIET = 22, IND_OFFLINE = 26 };
enum : u16 { LEVEL_ICON = 91, CONTRAST_ICON = 119, SKIN_TITLE = 2, SK_SAVE = 12, SK_BACK = 14 };
// Indexed by text colour 0 to 4; the sixth entry serves every other value, see set_TextStyle.
constexpr u16 k_TextStyle[6] = {0xA0, 0xB0, 0x480, 0x490, 0x90, 0x80};
// The greeting of a fresh phone.
constexpr char k_DefaultGreeting[] = "Welcome";

// Copies the byte out at once, because the pointer leads to storage that the next read overwrites.
u8 Item(u8 vp_Id) { return *set1_0read_eeprom(vp_Id); }
void Write(u8 vp_Id, u8 vp_Value) { set1_1write_eeprom(vp_Id, &vp_Value); }

// The limit also repairs: a value already above the maximum comes back as the maximum.
u8 Up(u8 v, u8 vp_Max) { return v < vp_Max ? static_cast<u8>(v + 1) : vp_Max; }
// Likewise a value below the minimum comes back as the minimum.
u8 Down(u8 v, u8 vp_Min) { return v > vp_Min ? static_cast<u8>(v - 1) : vp_Min; }
u8 Clamp(u8 v, u8 vp_Min, u8 vp_Max) { return v < vp_Min ? vp_Min : v > vp_Max ? vp_Max : v; }

void Play(u8 vp_Melody, u8 vp_Level, u8 vp_Priority) { hmel1_20SendStartMessage(vp_Melody, vp_Level, vp_Priority, 0, 0, 0); }

// Takes an index and not a timer id. The timer fires once, so anything repeated has to be started
// again when it expires.
void StartTimer(u8 vp_Index, u32 vp_Ticks, u32 vp_Precision) {
  RtkStartTimer(lk_TimerId(vp_Index), LK_MMI_TASK, vp_Ticks, RTK_TIMER_ONE_SHOT, vp_Precision);
}

void EditBuffer(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Text);
}

// The stored ring volume within 1-5 (a fresh or damaged block may hold 0,
// 6 or 7).
u8 RingVolume() { return Clamp(set_Get(SET_F_RING_VOLUME), 1, 5); }

u8 LineMelody(u8 vp_Line) { return set_Get(vp_Line == 2 ? SET_F_MELODY_LINE2 : SET_F_MELODY_LINE1); }

// Reads the block directly because the item rows for the wallpaper text and its colour are
// write-only and would read as 0.
u8 LcdByte(u8 vp_Offset) { return set_BlockByte(SET_BLOCK_LCD, vp_Offset); }
void SaveLcdByte(u8 vp_Offset, u8 v) { set_SaveBlockByte(SET_BLOCK_LCD, vp_Offset, v); }

// The greeting (block 0x0F08, UCS2 big-endian, at most 32 characters)
// into gv_GreetMsg.
void LoadGreeting() {
  // The extra element stays 0 and ends the text when all 32 characters are in use.
  ucs2 al_Chars[SET_GREET_CHARS + 1] = {};
  for (u8 i = 0; i < SET_GREET_CHARS; ++i) {
    al_Chars[i] = static_cast<ucs2>(set_BlockByte(SET_BLOCK_PHONE, 2 * i) << 8 | set_BlockByte(SET_BLOCK_PHONE, 2 * i + 1));
    if (al_Chars[i] == 0) break;
  }
  // Clearing first, and converting into one byte less than the buffer, keeps the text terminated
  // and free of remains of a longer one.
  std::memset(gv_GreetMsg, 0, sizeof gv_GreetMsg);
  UCS2toUTF8byLen(al_Chars, SET_GREET_CHARS, reinterpret_cast<utf8*>(gv_GreetMsg), sizeof gv_GreetMsg - 1);
}

// gv_GreetMsg as at most 32 UCS2 characters and a 0 into block 0x0F08.
void SaveGreeting() {
  u8* p = hfd2_30ReadBlockNameInRamImage(SET_BLOCK_PHONE);
  if (p == nullptr) return;
  ucs2 al_Chars[SET_GREET_CHARS + 1] = {};
  // The length is bounded by the buffer, so the text need not be terminated in its last byte.
  const u16 n = UTF8toUCS2byLen(reinterpret_cast<const utf8*>(gv_GreetMsg),
                                static_cast<u16>(strnlen(gv_GreetMsg, sizeof gv_GreetMsg - 1)), al_Chars, SET_GREET_CHARS);
  // The block holds 34 characters: 32 and the terminator fit.
  for (u16 i = 0; i <= SET_GREET_CHARS; ++i) {
    // Pads with zeros up to the end, so nothing of a longer old greeting survives. The index runs
    // to 32 and touches bytes 0 to 65, which stays below the language byte at 68 of the same
    // block.
    const ucs2 c = i < n ? al_Chars[i] : 0;
    p[2 * i] = static_cast<u8>(c >> 8);
    p[2 * i + 1] = static_cast<u8>(c);
  }
  hfd2_31SaveBlockNameInRamImage(SET_BLOCK_PHONE, p);
}

// Ends the vibration in the flag, in the motor register and in the timers A, B and C. The ring and
// short timers are left to run out.
void StopVibration() {
  mmi_vib_on_flag = 0;
  set_Vibrator(false);
  RtkStopTimer(lk_TimerId(TIMER_VIB_A));
  RtkStopTimer(lk_TimerId(TIMER_VIB_B));
  RtkStopTimer(lk_TimerId(TIMER_VIB_C));
}

void StartRingVibration() {
  mmi_vib_on_flag = 1;
  StartTimer(TIMER_VIB_RING, 217, 3);
  set_Vibrator(true);
}

// The ring melody of an incoming call: the caller's, the caller group's or
// the line's.
u8 RingMelody() {
  // Melody 0 stands for a sound file, whose name is fetched here for the selected line. The test
  // uses gv_CurrMelody, so task 115 has to load that first.
  if (gv_CurrMelody == 0) {
    const u8 vl_Offset = gv_selected_line == 2 ? SET_MMS_SOUND2 : SET_MMS_SOUND1;
    for (u8 i = 0; i < SET_MMS_SOUND_SIZE; ++i)
      gv_MMSSoundFileName[i] = static_cast<char>(set_BlockByte(SET_BLOCK_SOUND, static_cast<u16>(vl_Offset + i)));
    // Ends the name even if the stored field fills all its bytes.
    gv_MMSSoundFileName[SET_MMS_SOUND_SIZE - 1] = 0;
  }
  if (gv_PBSetAlert != 255 || gv_PBSetAlertDirId != 0xFFFF) {
    // When the caller has both, the melody number wins over the file.
    const u8 m = gv_PBSetAlert != 255 ? gv_PBSetAlert : u8{MELODY_FILE};
    // Both marks are cleared once used, otherwise the next caller would ring with this one's
    // melody.
    gv_PBSetAlert = 255;
    gv_PBSetAlertDirId = 0xFFFF;
    return m;
  }
  const u8 g = gv_IncallSMPBRecordCgId;
  if (g >= 1 && g <= 5) {
    const u8 m = set_BlockByte(static_cast<u16>(BLOCK_CALLER_GROUP1 + g - 1), 0);
    // A stored 255 means the group has no melody, and the choice falls through to the line.
    if (m != 255) return m;
  }
  // Uses the line of the call, which may differ from the line selected in the menus.
  return LineMelody(cal4_24GetLineId());
}

// Quiet mode is settled first and returns early, so the alert type counts just when quiet mode is
// off.
void IncomingAlert() {
  Ringtone_volume = RingVolume();
  if (mmi_quiet_mode_onoff != 0) {
    gv_incomingMelody_Playing = 0;
    // Read again from the store for each call: 0 vibrates, any other value stays still.
    mmi_quiet_mode_vibmute = Item(SET_ITEM_QUIET_VIBMUTE);
    if (mmi_quiet_mode_vibmute == 0) {
      StartRingVibration();
    } else {
      // The flag and a shorter timer are set although the motor is not started.
      mmi_vib_on_flag = 1;
      StartTimer(TIMER_VIB_RING, 109, 2);
      if (Flip_On_Off_Flag == 0) lk4_BackLight(0, 0, true);
    }
    return;
  }
  // Whatever still plays or vibrates is stopped first, so the new alert starts from a known state.
  hmel1_21SendStopMessage(0, 3);
  mmi_vib_on_flag = 0;
  set_Vibrator(false);
  RtkStopTimer(lk_TimerId(TIMER_VIB_A));
  // Type 0 plays the melody, 1 vibrates, 2 vibrates with the melody held ready, and any other
  // value does both at once.
  mmi_alert_type = Item(SET_ITEM_ALERT_TYPE);
  const u8 vl_Level = Ringtone_volume;
  switch (mmi_alert_type) {
    case 0:
      gv_incomingMelody_Playing = FolderCloseId != 0 ? 0 : 1;
      Play(RingMelody(), vl_Level, PRIO_RING);
      mel_vol = vl_Level;
      break;
    case 1:
      gv_incomingMelody_Playing = 0;
      StartRingVibration();
      break;
    case 2:
      // Nothing is played yet: the melody and its level are left in mmi_melody and mel_vol, and
      // the counter starts again from 0.
      mmi_melody = RingMelody();
      mmi_vib_counter = 0;
      StartRingVibration();
      mel_vol = vl_Level;
      break;
    default:
      Play(RingMelody(), vl_Level, PRIO_RING);
      StartRingVibration();
      break;
  }
}

// A level pop-up: its title, "Save" and "Back", the level's icon.
void LevelPopup(u16 vp_Text, u16 vp_Icon) {
  lk_DrawPopup(lk_get_text(vp_Text), lk_get_sofk(SK_SAVE), 0, lk_get_sofk(SK_BACK), 0);
  // Fills the icon globals used by the drawing call below, so no other icon may be looked up in
  // between.
  lk_GetIconInfo(vp_Icon);
  if (IGraphic != nullptr)
    lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop, 0);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

// The volume pop-up with the level icon (0-5).
void VolumePopup(u16 vp_Text, u8 vp_Level) {
  EditBuffer(lk_get_text(vp_Text));
  // Level 3 gives icon 94 plus the skin's offset. The clamp keeps the number within the six icons
  // of the row.
  LevelPopup(vp_Text, static_cast<u16>(LEVEL_ICON + Get_Skin_type(SKIN_TITLE) + Clamp(vp_Level, 0, 5)));
  // Marks a pop-up as open; tasks 53, 54, 133 and 134 change a level just while this is set.
  DspMode_Popup = 1;
}


// Contrast level by display (a3 0 main, 1 external, 4 main control).
u8* ContrastOf(u16 a3) {
  // Returning the variable itself lets stepping, clamping and showing share one code for the
  // displays. Any other number gives null, which callers must test.
  switch (a3) {
    case 0: return &gv_MainContrastLevel;
    case 1: return &gv_ExtContrast_Refvol;
    case 4: return &gv_MainControlContrastLevel;
    default: return nullptr;
  }
}

// The contrast screen of a display (a3 0 main, 4 main control) at its
// level within 1-5, applied as it is shown.
void ContrastScreen(u16 a3) {
  u8* c = ContrastOf(a3);
  if (c == nullptr) return;
  *c = Clamp(*c, 1, 5);
  // Level 3 gives icon 122. The level was clamped in its variable, so the icon and the applied
  // contrast agree.
  LevelPopup(TX_SET_LCD_CONTRAST, static_cast<u16>(CONTRAST_ICON + *c));
  // The main light is left alone while the battery is low.
  if (a3 == 0 && !hen7_73GetLowBattLevelState()) dpc_60MainlightOn(*c, 0, PROCESS_MMI);
  if (a3 == 4) lcd_Cont_Control(*c, 0);
}

void RestoreContrast(u16 a3, u16 a4) {
  // One stored byte feeds both main variables. An a3 of 3 restores main and control together, 0
  // and 4 just one of them, and with 1 nothing is loaded and the light part alone remains.
  if (a3 == 0 || a3 == 3) gv_MainContrastLevel = gv_MainUfbContrastLevel = Clamp(LcdByte(LCD_MAIN), 1, 5);
  if (a3 == 3 || a3 == 4) gv_MainControlContrastLevel = Clamp(LcdByte(LCD_CONTROL), 1, 5);
  // A nonzero a4 asks for the levels without the light; a low battery or a closed folder also
  // keeps it off.
  if (a4 != 0 || hen7_73GetLowBattLevelState() || FolderCloseId != 0) return;
  lk4_BackLight(0, 0, true);
}

// Check marks of the extra-settings and extra-tones lists into a bit set.
u8 Marks(const u8* pp_Marks, u8 vp_Count) {
  // Entry i becomes bit i, so marks 1, 0, 1 give 5. The order of the mark array thus fixes the
  // meaning of the bits.
  u8 v = 0;
  for (u8 i = 0; i < vp_Count; ++i)
    if (pp_Marks[i] != 0) v = static_cast<u8>(v | 1u << i);
  return v;
}

// For most numbers a3 is the item id and the value comes from its waiting variable, which an
// earlier task must have set. Unknown numbers do nothing.
void SaveSetting(u16 a3, u16 a4) {
  switch (a3) {
    case 0: Write(0, g_eep_melody_level); break;
    case 1: Write(1, g_eep_speaker_volume); break;
    case 2: Write(2, g_eep_melody); break;
    case 7: Write(7, gv_eep_keytones); break;
    case 8: Write(8, gv_eep_keytones_volume); break;
    case 9: Write(9, gv_eep_alerttype); break;
    // These items have no waiting variable: the script gives the value itself in a4, of which the
    // low byte is stored.
    case 12: case 13: case 18: case 19: case 20: case 21: case 25: case 28: case 37: case 38:
      Write(static_cast<u8>(a3), static_cast<u8>(a4));
      if (a3 == 19 && IsTraceEnable()) tra1_3trace(PROCESS_MMI, "set0_5task()--> lv_TextLanguage(%d)", a4);
      // The date and time texts are built again after the change of item 20.
      if (a3 == 20) set_DateTimeTexts();
      break;
    case 14: Write(14, gv_eep_dim); break;
    case 15: Write(15, gv_eep_mono_font); break;
    case 16: Write(16, gv_eep_ShowCallerInfo); break;
    case 22: Write(22, gv_eep_backlight); break;
    case 24: Write(24, gv_eep_backlight_color); break;
    case 26:
      // Task 84 sets just gv_Anykey, so the copy to be stored is taken over here.
      gv_eep_anykey_answer = gv_Anykey;
      Write(26, gv_eep_anykey_answer);
      break;
    case 31: Write(31, gv_eep_power_onoff_mel); break;
    case 32: Write(32, gv_eep_connection_tone); break;
    case 33: Write(33, gv_eep_minute_minder); break;
    case 34: Write(34, gv_eep_indicative_tones); break;
    case 35: Write(35, gv_eep_quiet_mode_vibmute); break;
    case 36: Write(36, gv_eep_quiet_mode_onoff); break;
    case 39:
      // With a4 equal to 1 the text is fetched into gv_GreetMsg first; otherwise the greeting
      // already there is saved.
      if (a4 == 1) Set_Get_Greetmsg();
      SaveGreeting();
      break;
    // Not item ids but the two states of one flag: 42 stores 1 and 43 stores 0, in byte 0 of the
    // offline block. The live flag changes along with it.
    case 42: case 43: {
      const u8 v = a3 == 42 ? 1 : 0;
      gs_RFOffMode = v;
      set_SaveBlockByte(SET_BLOCK_OFFLINE, 0, v);
      if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "offline mode saved : %d", v);
      break;
    }
    default: break;
  }
}

// Bit 0 stands for "all" and bits 1 to 3 for the single choices, by list position. Bit 0 is set
// exactly when the three others are, provided the flags start at 0 as task 127 leaves them.
void DeleteAllToggle() {
  const u16 e = CurrentList;
  if (e == 0) {
    gv_FlagSetDelAll = gv_FlagSetDelAll == 15 ? 0 : 15;
  } else if (e < 4) {
    const u8 b = static_cast<u8>(1u << e);
    if ((gv_FlagSetDelAll & b) != 0) {
      // Taking one choice away also takes "all" away: entry 2 turns 15 into 10.
      gv_FlagSetDelAll = static_cast<u8>(gv_FlagSetDelAll & ~(b | 1));
    } else {
      gv_FlagSetDelAll = static_cast<u8>(gv_FlagSetDelAll | b);
      // The last missing choice completes the set: entry 1 turns 12 into 14, which becomes 15.
      if ((gv_FlagSetDelAll & 14) == 14) gv_FlagSetDelAll = 15;
    }
  }
}

}  // namespace

u16 set_TextStyle(u8 vp_Colour) { return k_TextStyle[vp_Colour < 5 ? vp_Colour : 5]; }

void set_Vibrator(bool vp_On) {
  // The register is read first, so that its other bits keep their state when the vibrator bit
  // changes.
  const u16 r = din5_Rd16(SET_VIBRATOR_REG);
  din5_Wr16(SET_VIBRATOR_REG, static_cast<u16>(vp_On ? r | SET_VIBRATOR_ON : r & ~SET_VIBRATOR_ON));
}

void set0_5task(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 a3 = pp_Mcc->v_attrib3, a4 = pp_Mcc->v_attrib4;
  // The low byte of a3, for settings kept in a u8. Tests on special values use the full a3.
  const u8 b3 = static_cast<u8>(a3);
  switch (pp_Mcc->v_attrib2) {
    // ---- date, time and texts
    case 0: case 112: set_DateTimeTexts(); break;
    case 2: {
      const char* t = reinterpret_cast<const char*>(set1_0read_eeprom(b3));
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      if (a3 == SET_ITEM_IMEI) {
        lk3_2WriteEditBuffer(lk_get_text(a4));
        lk3_1SetEditBufferPosition(2);
      }
      lk3_2WriteEditBuffer(a3 >= 3 && a3 <= 6 ? t : "");
      lk3_1SetEditBufferPosition(1);
      DisplaySSReport();
      break;
    }
    case 46: EditBuffer(ga_DateString); break;
    case 47: EditBuffer(ga_TimeString); break;
    case 60: EditBuffer(ga_DateSubString); break;
    case 99:
      LoadGreeting();
      // An empty greeting leaves the edit buffer as it was.
      if (gv_GreetMsg[0] != 0) EditBuffer(gv_GreetMsg);
      break;
    // Changes the text in memory alone; storing it takes task 10 with a3 39.
    case 100: std::snprintf(gv_GreetMsg, sizeof gv_GreetMsg, "%s", k_DefaultGreeting); break;

    // ---- ring melody, volumes and alert
    case 1:
      // Heard at once but not yet stored; task 10 with a3 1 writes it.
      g_eep_speaker_volume = b3;
      hau3_3SetVolume(3, b3);
      break;
    case 3:
      if (a3 == 0) g_eep_melody_level = Item(0);
      if (a3 == 2) g_eep_melody = Item(2);
      break;
    case 4:
      g_eep_melody_level = Item(0);
      // A stored level of 0 is replaced by 2, so that the preview can be heard.
      Play(g_melody, g_eep_melody_level != 0 ? g_eep_melody_level : 2, PRIO_PREVIEW);
      break;
    case 5:
      g_eep_melody = Item(2);
      // The reverse of task 4: the stored melody at the level being chosen.
      Play(g_eep_melody, g_melody_level, PRIO_PREVIEW);
      break;
    case 6: IncomingAlert(); break;
    case 7: hmel1_21SendStopMessage(0, 1); break;
    // Hands the chosen level to the copy that task 10 with a3 0 stores; the next task does the
    // same for the melody.
    case 8: g_eep_melody_level = g_melody_level; break;
    case 9: g_eep_melody = g_melody; break;
    case 11: speaker_volume = Up(Item(1), 5); break;
    case 12: speaker_volume = Down(Item(1), 1); break;
    case 13:
      g_eep_melody_level = Item(0);
      Play(b3, g_eep_melody_level, PRIO_PREVIEW);
      break;
    case 15: case 118:
      g_melody_level = b3;
      g_melody = b3;
      break;
    // The task number carries the choice: 28 to 31 give alert types 0 to 3, so these cases must
    // stay consecutive.
    case 28: case 29: case 30: case 31: gv_eep_alerttype = gv_alert_type = static_cast<u8>(pp_Mcc->v_attrib2 - 28); break;
    case 32:
      // A nonzero value means mute, and then there is no sample vibration.
      if (set_Get(SET_F_QUIET_VIBMUTE) != 0) {
        mmi_vib_on_flag = 0;
      } else {
        mmi_vib_on_flag = 1;
        StartTimer(TIMER_VIB_SHORT, 109, 2);
        set_Vibrator(true);
      }
      break;
    case 33: StopVibration(); break;
    case 55:
      // Loads the working copies for the volume pop-up: 56 shows them, 57 and 58 step the level
      // and 59 stores it.
      g_melody = LineMelody(gv_selected_line);
      g_melody_level = RingVolume();
      break;
    case 56:
      VolumePopup(TX_SET_RING_VOLUME, g_melody_level);
      Play(g_melody, g_melody_level, PRIO_PREVIEW);
      break;
    case 57: case 58:
      g_melody_level = pp_Mcc->v_attrib2 == 57 ? Up(g_melody_level, 5) : Down(g_melody_level, 1);
      // No preview starts while smafplaying2 is set, but the level still changes.
      if (smafplaying2 == 0) Play(g_melody, g_melody_level, PRIO_PREVIEW);
      break;
    case 59:
      set_Save(SET_F_RING_VOLUME, g_melody_level);
      mmi_melody_level = g_melody_level;
      break;
    case 103: mel_vol = mmi_melody_level = RingVolume(); break;
    case 104: gv_selected_line = CurrentList == 1 ? 2 : 1; break;
    case 115: gv_CurrMelody = Item(2); break;
    case 14: set4_RingFromMediaBox(); break;
    case 108:
      if (a3 == 0) {
        // List entries count from 0 and melodies from 1, so the first entry is melody 1, and 0
        // stays free for a sound file. The item to write comes in a4.
        g_eep_melody = static_cast<u8>(set4_SelectedEntry() + 1);
        Write(static_cast<u8>(a4), g_eep_melody);
      } else if (a3 == 1) {
        set4_RingFromSoundFile(a4);
      }
      break;
    case 61: set4_SoundFileList(); break;
    case 107: set4_RingerList(a3); break;
    case 109: case 110: set4_LineList(pp_Mcc->v_attrib2 == 110, a3); break;
    case 119:
      set_Save(SET_F_ALERTS_ON_CALL, b3);
      gv_AlertsOnCall = gv_eep_alert_on_call = b3;
      break;
    case 133: case 134:
      // After a stopped ringtone the level starts again from 0. Task 133 also clears the mark, and
      // with a pop-up open it then raises the level to 1; task 134 leaves the mark set.
      if (gv_CallStopRingtone == 1) {
        Ringtone_volume = 0;
        if (pp_Mcc->v_attrib2 == 133) gv_CallStopRingtone = 0;
      }
      // The lower limit is 0, unlike the stored ring volume, so a ringing call can be turned down
      // to silence.
      if (DspMode_Popup != 0) Ringtone_volume = pp_Mcc->v_attrib2 == 133 ? Up(Ringtone_volume, 5) : Down(Ringtone_volume, 0);
      break;
    case 135:
      Ringtone_volume = 0;
      hmel1_SetMultiPolyMelodyVolume(MelodyLevel[0]);
      break;

    // ---- key tones
    case 23: case 24: case 25: case 26: {
      // The scripts' order differs from the stored values: tasks 23, 24, 25 and 26 give 0, 3, 2
      // and 1.
      constexpr u8 k[4] = {0, 3, 2, 1};
      gv_eep_keytones = gv_keytone_alert = k[pp_Mcc->v_attrib2 - 23];
      break;
    }
    case 27: gv_eep_keytones_volume = keytone_volume = 3; break;
    case 51: gv_Keytone_State = Item(7); break;
    case 52:
      Write(7, gv_Keytone_State);
      gv_eep_keytones = gv_Keytone_State;
      break;
    case 53: case 54:
      // The old level is kept before each step, even if no pop-up is open and the step itself is
      // left out.
      Backup_keytone_volume = keytone_volume;
      if (DspMode_Popup != 0) keytone_volume = pp_Mcc->v_attrib2 == 53 ? Up(keytone_volume, 5) : Down(keytone_volume, 0);
      break;
    case 122:
      // Opens the key-volume sequence and must come before 124 or 125, because 126 falls back to
      // this copy.
      Backup_keytone_volume = keytone_volume;
      keytone_volume_display = true;
      break;
    case 123: VolumePopup(TX_SET_KEY_VOLUME, keytone_volume); break;
    case 124: case 125:
      keytone_volume = pp_Mcc->v_attrib2 == 124 ? Up(keytone_volume, 5) : Down(keytone_volume, 0);
      generate_key_tone(56);
      break;
    case 126:
      // Any a3 but 1 means cancel: with 3 kept and 5 reached, 3 comes back and is stored.
      if (a3 != 1) keytone_volume = Backup_keytone_volume;
      set_Save(SET_F_KEYTONE_VOLUME, keytone_volume);
      if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "TASK_SET_KEYTONE_VOLUME_SAVE : keytone_volume [%d]", keytone_volume);
      keytone_volume_display = false;
      break;
    // Alerts 1 to 3 sit at list positions 0 to 2. Alert 0 has no position of its own and shows the
    // first; task 132 is the way back.
    case 131: CurrentList = gv_keytone_alert > 0 ? static_cast<u16>(gv_keytone_alert - 1) : 0; break;
    case 132: gv_eep_keytones = gv_keytone_alert = static_cast<u8>(CurrentList + 1); break;

    // ---- display
    case 16: gv_backlight = b3; break;
    case 17: gv_dim = gv_eep_dim = b3; break;
    case 18: gv_MonoFontColor = gv_eep_mono_font = b3; break;
    case 19: gv_ShowCallerInfo = gv_eep_ShowCallerInfo = b3; break;
    // Task 16 changes just the live value; this hands it to the copy that task 10 with a3 22
    // stores.
    case 20: gv_eep_backlight = gv_backlight; break;
    case 21:
      // The wallpaper text is stored as soon as it is chosen, with no later save task.
      gv_idletext = b3;
      Write(SET_ITEM_WALLPAPER_TEXT, b3);
      break;
    case 22:
      gv_idletext_color = b3;
      Write(SET_ITEM_WALLPAPER_TEXT_COLOR, b3);
      // The style is derived from the colour and has to be renewed whenever the colour changes.
      gv_text_style = set_TextStyle(b3);
      break;
    case 50: gv_backlight_color = gv_eep_backlight_color = b3; break;
    case 69:
      // Run by the initialisation script: loads what the idle screen needs from the LCD block, and
      // the greeting.
      gv_wallpaper = LcdByte(LCD_WALLPAPER);
      gv_idletext = LcdByte(LCD_TEXT);
      gv_idletext_color = LcdByte(LCD_TEXT_COLOR);
      gv_text_style = set_TextStyle(gv_idletext_color);
      LoadGreeting();
      // Whether caller numbers are shown: nothing else loads it before a
      // call, and 0 hides every caller.
      gv_ShowCallerInfo = gv_eep_ShowCallerInfo = Item(SET_ITEM_SHOW_CALLER_INFO);
      break;
    case 70:
      if (a3 == 0) {
        // Indices from 5 up are not accepted as a built-in wallpaper and become 0.
        gv_wallpaper = gv_WallpaperIndex < 5 ? gv_WallpaperIndex : 0;
        SaveLcdByte(LCD_WALLPAPER, gv_wallpaper);
        set4_FreeUserWallpaper();
      } else if (a3 == 5) {
        set4_SaveWallpaperFromList();
      }
      break;
    case 72: case 73:
      // Tests the pointer, since a3 may name no display. The level is clamped before the step, so
      // a damaged 0 goes up to 2 and a 7 goes up to 5.
      if (u8* c = ContrastOf(a3)) {
        *c = pp_Mcc->v_attrib2 == 72 ? Up(Clamp(*c, 1, 5), 5) : Down(Clamp(*c, 1, 5), 1);
        // The second main level has to equal the first, as RestoreContrast also sets them.
        if (a3 == 0) gv_MainUfbContrastLevel = *c;
      }
      break;
    case 74:
      // A nonzero a4 puts the control level back to 3 before it is saved below.
      if (a3 == 4 && a4 != 0) gv_MainControlContrastLevel = CONTROL_DEFAULT;
      if (a3 == 0) SaveLcdByte(LCD_MAIN, Clamp(gv_MainContrastLevel, 1, 5));
      if (a3 == 1) SaveLcdByte(LCD_EXT, Clamp(gv_ExtContrast_Refvol, 1, 5));
      if (a3 == 4) SaveLcdByte(LCD_CONTROL, Clamp(gv_MainControlContrastLevel, 1, 5));
      break;
    case 71:
      EditBuffer(lk_get_text(TX_SET_LCD_CONTRAST));
      LevelPopup(TX_SET_LCD_CONTRAST, static_cast<u16>(CONTRAST_ICON + Clamp(a3 == 1 ? gv_ExtContrast_Refvol : gv_MainContrastLevel, 1, 5)));
      break;
    case 75: ContrastScreen(a3); break;
    case 76: gv_DisplayLCDContrast = b3; break;
    case 77: case 78: RestoreContrast(a3, a4); break;
    case 96:
      // Starts the preview at the current wallpaper, or at 0 if that is not a built-in one.
      if (a3 == 0) gv_WallpaperIndex = gv_wallpaper >= 5 ? 0 : gv_wallpaper;
      // Goes round through 0 to 3: after 3 comes 0.
      if (a3 == 1) gv_WallpaperIndex = gv_WallpaperIndex >= 3 ? 0 : static_cast<u8>(gv_WallpaperIndex + 1);
      // The same round backwards: from 0, or from an index above 3, it goes to 3.
      if (a3 == 2) gv_WallpaperIndex = gv_WallpaperIndex == 0 || gv_WallpaperIndex > 3 ? 3 : static_cast<u8>(gv_WallpaperIndex - 1);
      break;
    case 97: Set_DisplayWallpaper(gv_WallpaperIndex); break;
    case 98: RtkStopTimer(lk_TimerId(0x29)); break;
    case 101:
      gv_wallpaper = 0;
      SaveLcdByte(LCD_WALLPAPER, 0);
      set4_FreeUserWallpaper();
      break;
    case 102: {
      // Works on the block image directly, so the four default levels go out in a single save.
      u8* p = hfd2_30ReadBlockNameInRamImage(SET_BLOCK_LCD);
      if (p == nullptr) break;
      p[LCD_MAIN] = p[LCD_UFB] = CONTRAST_DEFAULT;
      p[LCD_EXT] = p[LCD_CONTROL] = CONTROL_DEFAULT;
      hfd2_31SaveBlockNameInRamImage(SET_BLOCK_LCD, p);
      gv_MainContrastLevel = gv_MainUfbContrastLevel = CONTRAST_DEFAULT;
      gv_MainControlContrastLevel = CONTROL_DEFAULT;
      break;
    }
    case 105: gv_SetExtBacklightMode = b3; break;
    case 121: {
      t_hen_MobiCycActiveMainDimmingReq r{};
      // The dimming time is much shorter with the folder closed: 3000 against 60000.
      r.v_MainlightDimmingTime = FolderCloseId != 0 ? 3000 : 60000;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_CYC), MOBI_CYC_ACTIVE_MAINDIMMING_REQ, r, 16);
      break;
    }

    // ---- phone options, language, offline mode
    case 10: SaveSetting(a3, a4); break;
    case 79:
      // Loads the check marks in the order that Marks turns into bits: auto redial is bit 0,
      // active folder bit 1, any-key answer bit 2. Task 80 packs them after the list has been
      // edited.
      gv_ExtraSetMarks[0] = gv_eep_auto_redial = Item(SET_ITEM_AUTO_REDIAL);
      gv_ExtraSetMarks[1] = gv_eep_active_folder = Item(SET_ITEM_ACTIVE_FOLDER);
      gv_ExtraSetMarks[2] = gv_eep_anykey_answer = Item(SET_ITEM_ANYKEY_ANSWER);
      break;
    case 80: gv_ExtraSet = Marks(gv_ExtraSetMarks, 3); break;
    case 81:
      // The same scheme for the tones: bit 0 minute minder, 1 connection tone, 2 alerts on call, 3
      // indicative tones.
      gv_ExtraToneMarks[0] = gv_eep_minute_minder = Item(SET_ITEM_MINUTE_MINDER);
      gv_ExtraToneMarks[1] = gv_eep_connection_tone = Item(SET_ITEM_CONNECTION_TONE);
      gv_ExtraToneMarks[2] = gv_eep_alert_on_call = set_Get(SET_F_ALERTS_ON_CALL);
      gv_ExtraToneMarks[3] = gv_eep_indicative_tones = Item(SET_ITEM_INDICATIVE_TONES);
      break;
    case 82: gv_ExtraTone = Marks(gv_ExtraToneMarks, 4); break;
    case 83: gv_AutoRedial = b3; break;
    case 84: gv_Anykey = b3; break;
    case 85: gv_SideKey = b3; break;
    case 86: gv_AutoRedial = set_Get(SET_F_AUTO_REDIAL); break;
    case 87: gv_SideKey = Item(SET_ITEM_SIDE_KEY); break;
    case 90: gv_alert_type = set_Get(SET_F_ALERT_TYPE); break;
    case 91: gv_ConnectionTone = set_Get(SET_F_CONNECTION_TONE); break;
    case 92: gv_minute_minder = set_Get(SET_F_MINUTE_MINDER); break;
    case 93: gv_indicative_tones = set_Get(SET_F_INDICATIVE_TONES); break;
    case 94: gv_quiet_mode_vib_mute = set_Get(SET_F_QUIET_VIBMUTE); break;
    // Sets the live flag and the waiting copy alike, so a later save cannot store an outdated
    // state.
    case 95: mmi_quiet_mode_onoff = gv_eep_quiet_mode_onoff = set_Get(SET_F_QUIET_ONOFF); break;
    // As in the next four rows, the first task number of the pair gives 0 and the second gives 1.
    case 34: case 35: gv_eep_power_onoff_mel = gv_power_onoff = static_cast<u8>(pp_Mcc->v_attrib2 - 34); break;
    case 36: case 37: gv_eep_connection_tone = gv_ConnectionTone = static_cast<u8>(pp_Mcc->v_attrib2 - 36); break;
    case 38: case 39: gv_eep_minute_minder = gv_minute_minder = static_cast<u8>(pp_Mcc->v_attrib2 - 38); break;
    case 40: case 41: gv_eep_indicative_tones = gv_indicative_tones = static_cast<u8>(pp_Mcc->v_attrib2 - 40); break;
    case 42: case 43: gv_eep_quiet_mode_vibmute = gv_quiet_mode_vib_mute = static_cast<u8>(pp_Mcc->v_attrib2 - 42); break;
    // Changes variables alone. The scripts follow with task 10 and a3 36 to store it, and then
    // with 45 to show it.
    case 44: mmi_quiet_mode_onoff = gv_eep_quiet_mode_onoff = b3; break;
    case 45:
      // With quiet mode on, nothing is shown or felt while the phone is powered on for charging;
      // switching the indicator off has no such condition.
      if (mmi_quiet_mode_onoff != 0 && !lk_IsChargingPowerOn()) {
        lk_ConvertIndicator(IND_QUIET, 1);
        // A short vibration confirms quiet mode, unless it is set to mute.
        if (set_Get(SET_F_QUIET_VIBMUTE) == 0) {
          mmi_vib_on_flag = 1;
          StartTimer(TIMER_VIB_SHORT, 217, 3);
          set_Vibrator(true);
        }
      } else if (mmi_quiet_mode_onoff == 0) {
        lk_ConvertIndicator(IND_QUIET, 0);
      }
      break;
    case 111:
      if (a3 == 1) {
        // The list item's script names its entry.
        const u8 vl_Menu = static_cast<u8>(a4);
        // Menu positions and language indices are different numberings, so both directions go
        // through a conversion. With a3 equal to 0 the stored language just preselects its list
        // entry.
        gv_TextLanguage = lk_MenuIndex2LanguageIndex(vl_Menu);
        v_SimLpValue = lk_GetTextLangIndex();
        Write(SET_ITEM_TEXT_LANGUAGE, gv_TextLanguage);
      } else if (a3 == 0) {
        CurrentList = lk_LanguageIndex2MenuIndex(Item(SET_ITEM_TEXT_LANGUAGE));
      }
      break;
    case 113: set4_InputLanguageList(); break;
    // An a3 of 1 stores 0 without looking at the list; otherwise the selected entry is the value.
    case 114: Write(SET_ITEM_LANGUAGE, a3 == 1 ? 0 : static_cast<u8>(set4_SelectedEntry())); break;
    case 117:
      if (ss1_36LangResetAutomatic() == 1)
        set1_10AutomaticLanguageReset();
      else
        set1_12ManualLanguageReset();
      break;
    case 120: v_lowAlert_chk = b3; break;
    case 136:
      gs_RFOffMode = set_BlockByte(SET_BLOCK_OFFLINE, 0);
      // The question about the radio is armed just for a stored 1; any other byte leaves it off.
      gv_RFOnAskFlag = gs_RFOffMode == 1 ? 1 : 0;
      break;
    case 138: {
      // The soft-key table is indexed by language, so an index beyond its rows uses row 0.
      const char* const* sk = lk_SoftKey[gv_TextLanguage < LK_NB_TEXT_ROWS ? gv_TextLanguage : 0];
      DrawConfirm(REPORTTYPE_CONFIRM, lk_get_text(TX_SET_OFFLINE_MODE), sk[SK_SET_YES], 0, sk[SK_SET_NO], 0,
                  lk_get_text(TX_SET_OFFLINE_CONFIRM), 1);
      break;
    }
    case 139: lk_SetIndicator(4, 0, 0, 0); break;

    // ---- privacy, delete-all choices
    case 88: gv_PrivacyAll = Item(SET_ITEM_PRIVACY); break;
    case 89: Write(SET_ITEM_PRIVACY, gv_PrivacyAll); break;
    // Start of the delete-all sequence: 129 toggles an entry and 128 draws its mark.
    case 127: gv_FlagSetDelAll = 0; break;
    // ---- message alerts: SMS kinds tone 0, type 1, repetition 2; MMS tone 3, type 2, repetition 1
    case 63: set4_SaveSmsAlert(0, a3 == 1 ? gv_SelectedMenu : 0); break;
    case 64: set4_SaveSmsAlert(1, b3); break;
    case 65: set4_SaveSmsAlert(2, b3); break;
    // The chosen tone counts just when a3 is 1; otherwise tone 0 is saved.
    case 66: set4_SaveMmsAlert(3, a3 == 1 ? gv_SelectedMenu : 0); break;
    case 67: set4_SaveMmsAlert(2, b3); break;
    case 68: set4_SaveMmsAlert(1, b3); break;
    case 128:
      // Image 27 marks a chosen entry and 28 one not chosen. The flags are eight bits, so entries
      // from 8 up count as not chosen.
      if (a3 < LK_MENU_STRINGS) ga_MenuIndexImage[a3] = a3 < 8 && (gv_FlagSetDelAll >> a3 & 1) != 0 ? 27 : 28;
      break;
    case 129: DeleteAllToggle(); break;
    case 130:
      gv_sound_privacy_from = b3;
      if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "TASK_SET_PRIVACY_N_SILENT_FROM : gv_sound_privacy_from[%d]", b3);
      break;
    // Needs bit 32 and also at least one of the bits in a3: with a3 1, a privacy mask of 33 gives
    // 1 but 32 gives 0.
    case 142: gv_PrivacyDuplPbFlag = (gv_PrivacyAll & 32) != 0 && (gv_PrivacyAll & a3) != 0 ? 1 : 0; break;
    case 143: gv_PrivacyDuplPbFlag = a3 != 0 ? 1 : 0; break;
    default: break;
  }
}
