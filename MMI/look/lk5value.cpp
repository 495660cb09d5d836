// The position text of the soft-key bar and the value of the highlighted
// entry.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "aocint.h"
#include "bnxedit.h"  // the message write style
#include "bnx.h"      // gv_BnxInputMode
#include "lk4idle.h"
#include "lk4int.h"
#include "lk5menu.h"
#include "lk7anim.h"
#include "lk9int.h"
#include "dspcal.h"
#include "hfda.h"
#include "lk8screen.h"
#include "mbox.h"
#include "mmscommon.h"
#include "mms.h"
#include "rtke.h"
#include "setint.h"
#include "settings.h"
#include "sms.h"

u8 gv_NowIn_IdleManualSearch;

namespace {
char a_Position[12];
enum : u8 { FAMILY_NONE = 0, FAMILY_MAIN = 1, MENU_MAIN_OTHER = 13, SHORTCUT_WRITE = 8 };
enum : u16 { VALUE_PX = 256 };

u16 Width(const char* s) {
  return static_cast<u16>(kreGetTextWidth(KRE_FONTSIZE_16, KRE_FONTSTYLE_NORMAL, reinterpret_cast<const u8*>(s), 0, 0));
}

// Family of the menu type; the idle shortcuts set the path of the entry
// they open. False: no position text.
u8 Family(u8 p[10], bool* p_Position) {
  const u8 t = lk_GetMenuType();
  auto path = [&](std::initializer_list<u8> v) {
    u8 k = 0;
    for (u8 x : v) p[k++] = x;
    return u8{FAMILY_MAIN};
  };
  switch (t) {
    case MENU_MAIN:
    case MENU_MAIN_OTHER: return FAMILY_MAIN;
    case 2: case 3: case 4: case 5: return t;
    case SHORTCUT_WRITE: *p_Position = false; return path({5, 1, 1});
    case 9: return path({5, 1});
    case 10: return path({1, 1});
    case 11: return path({9, 2, 1, 2});
    case 12: return path({2});
    case 15: return path({7});
    default: return FAMILY_NONE;
  }
}
}  // namespace

void lk_MenuPath(u8 RadioMenuId, u8 p[10], u8* p_Depth) {
  const u8 s = lk_MenuSet();
  int d = CurrentMenu < LK_MENU_LEVELS ? CurrentMenu : 0;
  if (RadioMenuId == 1 && d < 3) --d;
  std::memset(p, 0, 10);
  if (d >= 0) p[0] = static_cast<u8>(MenuId[s][0] + 1);
  for (int k = 1; k <= d && k <= 9; ++k) p[k] = static_cast<u8>(MenuId[s][k] + ScrollDspIndex[s][k] + 1);
  *p_Depth = static_cast<u8>(d < 0 ? 0 : d);
}

const char* lk_MenuPositionText() { return a_Position; }

// Inside the received broadcast messages: Messages, Broadcast, Read,
// Temporary highlighted or deeper, or deeper than the idle shortcut's
// first levels. The viewer mark of the idle text goes then.
bool CheckCbHandlingMenu() {
  // Broadcast's place in the Messages menu (`mcc_sms_pre_menu`: short
  // messages, multimedia messages, voice mail, broadcast, ...).
  enum : u8 { MAIN_MESSAGES = 5, MESSAGES_BROADCAST = 4, BROADCAST_READ = 1, READ_TEMPORARY = 2 };
  enum : u8 { IDLE_SHORTCUT_FOR_CB = 14 };
  if (gs_look.s_me.v_State == MCC_ZERO_S) return false;
  u8 p[10], d = 0;
  lk_MenuPath(0, p, &d);
  const bool vl_Path = d >= 3 && p[0] == MAIN_MESSAGES && p[1] == MESSAGES_BROADCAST && p[2] == BROADCAST_READ &&
                       p[3] == READ_TEMPORARY;
  const bool vl_Shortcut =
      gs_look.s_me.s_MenuStack.v_MenuType == IDLE_SHORTCUT_FOR_CB && CurrentMenu > 2 && CurrentMenu < LK_MENU_LEVELS;
  if (!vl_Path && !vl_Shortcut) return false;
  gs_look.v_flag &= ~LK_FL_CB_SHOWN;
  return true;
}

namespace {
enum : u16 { BLOCK_CALL_LISTS = 0x1C01, BLOCK_SOUND = 0x0F01, BLOCK_MODES = 0x0F05, BLOCK_ALERTS = 0x0F06, BLOCK_OFFLINE = 0x0F7E };
enum : u16 { TXT_ALERT_TYPE = 1103, TXT_POWER_TONE = 1107, TXT_QUIET_MODE = 1114 };
enum : u16 { TXT_OFF_ON = 1234, TXT_LANGUAGE = 1218, TXT_SELECTION = 751, TXT_LINE = 1773, TXT_SETTING37_OFF = 1292 };
enum : u8 { CALL_LIST_RECORDS = 20, RECORD_IN_USE = 14, SETTING_37 = 37 };

// A value cut at the buffer's end loses the bytes of a character cut there.
void WholeCharacters(int vp_Written) {
  if (vp_Written < static_cast<int>(sizeof v_DefaultDispText) - 1) return;
  size_t n = std::strlen(v_DefaultDispText), i = n;
  while (i > 0 && (static_cast<u8>(v_DefaultDispText[i - 1]) & 0xC0) == 0x80) --i;
  if (i == 0) return;
  const u8 lead = static_cast<u8>(v_DefaultDispText[i - 1]);
  const size_t need = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (n - (i - 1) < need) v_DefaultDispText[i - 1] = 0;
}

void Text(u16 vp_Id) {
  const char* t = lk_get_text(vp_Id);
  WholeCharacters(std::snprintf(v_DefaultDispText, sizeof v_DefaultDispText, "%s", t != nullptr ? t : ""));
}

u16 CallListCount(u8 vp_List) {
  u16 n = 0;
  const u16 first = static_cast<u16>(BLOCK_CALL_LISTS + CALL_LIST_RECORDS * (vp_List - 1));
  for (u16 i = 0; i < CALL_LIST_RECORDS; ++i) {
    const u8* r = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(first + i));
    if (r != nullptr && r[RECORD_IN_USE] != 0) ++n;
  }
  return n;
}

// Phone settings, by entry: language, offline mode, alerts, voice clarity,
// the one-byte setting 37.
void PhoneSettingValue(u8 vp_Entry) {
  switch (vp_Entry) {
    case 3: Text(static_cast<u16>(TXT_LANGUAGE + (gv_TextLanguage == 1 || gv_TextLanguage == 2 ? gv_TextLanguage : 0))); break;
    case 4: {
      const u8* b = hfd2_30ReadBlockNameInRamImage(BLOCK_OFFLINE);
      Text(static_cast<u16>(TXT_OFF_ON + (b != nullptr && b[0] != 0 ? 1 : 0)));
      break;
    }
    case 6: Text(static_cast<u16>(TXT_OFF_ON + lk_GetSettingField(BLOCK_ALERTS, 9, 1))); break;
    case 7: Text(static_cast<u16>(TXT_OFF_ON + (v_ASVCswitch != 0 ? 1 : 0))); break;
    case 8: Text(static_cast<u16>(TXT_OFF_ON + lk_GetSettingField(BLOCK_MODES, 20, 1))); break;
    case 9: {
      const u8* v = set1_0read_eeprom(SETTING_37);
      Text(static_cast<u16>(TXT_SETTING37_OFF + (v != nullptr && *v != 0 ? 1 : 0)));
      break;
    }
    default: break;
  }
}

// Call and network settings: selection mode, caller identity, active line.
void CallSettingValue(u8 vp_Entry) {
  switch (vp_Entry) {
    case 4: Text(static_cast<u16>(TXT_SELECTION + lk_GetSettingField(BLOCK_MODES, 24, 3))); break;
    case 5: Text(static_cast<u16>(TXT_LINE - lk_GetSettingField(BLOCK_ALERTS, 27, 2))); break;
    case 6: {
      const u8 line = lk_GetSettingField(BLOCK_MODES, 10, 3);
      if (line != 0) Text(static_cast<u16>(TXT_LINE + line));
      break;
    }
    default: break;
  }
}
// Sound settings, by group (the path below main item 9, entry 2; p[0] the
// group): ring settings (melody, volume glyph, alert type), message tones,
// power on/off tone, connection tone, keypad, minute minder, quiet mode,
// alerts on call.
enum : u16 { TXT_RING_MELODY = 1077, TXT_ON_OFF_TONE = 1116, TXT_KEY_TONE = 1111 };
enum : u16 { TXT_SMS_TONE = 1256, TXT_SMS_ALERT = 1261, TXT_SMS_REPEAT = 1265, TXT_MMS_TONE = 1270,
             TXT_MMS_ALERT = 1275, TXT_MMS_REPEAT = 1279 };
enum : u8 { MMS_OPTION_TONE = 3, MMS_OPTION_ALERT = 2, MMS_OPTION_REPEAT = 1 };

void VolumeGlyph(u8 vp_Level) {
  if (vp_Level > 5) return;
  const char glyph[] = {'\xEE', '\xA3', static_cast<char>(0xA7 + vp_Level), 0};
  std::snprintf(v_DefaultDispText, sizeof v_DefaultDispText, "%s", glyph);
}

void RingValue(const u8* p) {
  // With two lines the line comes first in the path.
  const bool two = lk_GetSettingField(BLOCK_MODES, 10, 3) != 0;
  const u8 line = two ? p[1] : static_cast<u8>(gv_ALS_ActiveLine == 2 ? 2 : 1);
  const u8 entry = two ? p[2] : p[1];
  if ((two ? p[3] : p[2]) != 0) return;
  switch (entry) {
    case 1: {
      const u8 mel = line == 2 ? lk_GetSettingField(BLOCK_SOUND, 20, 6) : lk_GetSettingField(BLOCK_SOUND, 26, 6);
      if (mel >= 1 && mel <= 5) Text(static_cast<u16>(TXT_RING_MELODY + mel));
      break;
    }
    case 3: VolumeGlyph(lk_GetSettingField(BLOCK_SOUND, 17, 3)); break;
    case 4: Text(static_cast<u16>(TXT_ALERT_TYPE + gv_alert_type)); break;
    default: break;
  }
}

// Message tones: SMS (p[1] 1) or MMS (2), entry tone, alert, repetition.
void MessageToneValue(const u8* p) {
  if (p[3] != 0 || p[2] < 1 || p[2] > 3) return;
  const u8 i = static_cast<u8>(p[2] - 1);
  if (p[1] == 1) {
    static constexpr u16 k_Base[3] = {TXT_SMS_TONE, TXT_SMS_ALERT, TXT_SMS_REPEAT};
    static constexpr u8 k_Byte[3] = {SMS_ALERT_INFO_TONE, SMS_ALERT_INFO_TYPE, SMS_ALERT_INFO_REPETITION};
    Text(static_cast<u16>(k_Base[i] + sms2_41GetSmsAlertInfo(k_Byte[i])));
  } else if (p[1] == 2) {
    static constexpr u16 k_Base[3] = {TXT_MMS_TONE, TXT_MMS_ALERT, TXT_MMS_REPEAT};
    static constexpr u8 k_Option[3] = {MMS_OPTION_TONE, MMS_OPTION_ALERT, MMS_OPTION_REPEAT};
    Text(static_cast<u16>(k_Base[i] + mms4_0read_eeprom(k_Option[i])));
  }
}

void SoundValue(const u8* p) {
  switch (p[0]) {
    case 1: RingValue(p); break;
    case 2: MessageToneValue(p); break;
    case 3:
      if (p[1] == 0) Text(static_cast<u16>(TXT_POWER_TONE + gv_power_onoff));
      break;
    case 4:
      if (p[1] == 0) Text(static_cast<u16>(TXT_ON_OFF_TONE + lk_GetSettingField(BLOCK_SOUND, 12, 1)));
      break;
    case 5:
      if (p[2] != 0) break;
      if (p[1] == 1) Text(static_cast<u16>(TXT_KEY_TONE + gv_keytone_alert));
      if (p[1] == 2) VolumeGlyph(lk_GetSettingField(BLOCK_SOUND, 5, 3));
      break;
    case 6:
      if (p[1] == 0) Text(static_cast<u16>(TXT_ON_OFF_TONE + lk_GetSettingField(BLOCK_SOUND, 9, 1)));
      break;
    case 7:
      if (p[1] == 0) Text(static_cast<u16>(TXT_QUIET_MODE + gv_quiet_mode_vib_mute));
      break;
    case 8:
      if (p[1] == 0) Text(static_cast<u16>(TXT_ON_OFF_TONE + lk_GetSettingField(BLOCK_ALERTS, 3, 4)));
      break;
    default: break;
  }
}

// Word n of a parameter block (big-endian), 0 without its image.
u32 BlockWord(u16 vp_Block, u8 vp_Index) {
  const u8* b = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return b != nullptr ? rtk_GetBe32(b + 4 * vp_Index) : 0;
}

void Printf(const char* pp_Format, ...) __attribute__((format(printf, 1, 2)));
void Printf(const char* pp_Format, ...) {
  va_list a;
  va_start(a, pp_Format);
  const int n = std::vsnprintf(v_DefaultDispText, sizeof v_DefaultDispText, pp_Format, a);
  va_end(a);
  WholeCharacters(n);
}

// Call timers of a line: 1 last call, 2 total outgoing, 3 total incoming,
// 4 outgoing and incoming.
enum : u16 { BLOCK_IN_L1 = 0x0F0C, BLOCK_IN_L2 = 0x0F0D, BLOCK_OUT_L1 = 0x0F0E, BLOCK_OUT_L2 = 0x0F0F,
             BLOCK_LAST_L1 = 0x0F12, BLOCK_LAST_L2 = 0x0F13, BLOCK_LAST_COST = 0x0F14 };
void CallTimerValue(u8 vp_Line, u8 vp_Timer) {
  const bool l2 = vp_Line == 2;
  u32 s = 0;
  switch (vp_Timer) {
    case 1: s = BlockWord(l2 ? BLOCK_LAST_L2 : BLOCK_LAST_L1, 0); break;
    case 2: s = BlockWord(l2 ? BLOCK_OUT_L2 : BLOCK_OUT_L1, 0); break;
    case 3: s = BlockWord(l2 ? BLOCK_IN_L2 : BLOCK_IN_L1, 0); break;
    case 4: s = BlockWord(l2 ? BLOCK_OUT_L2 : BLOCK_OUT_L1, 0) + BlockWord(l2 ? BLOCK_IN_L2 : BLOCK_IN_L1, 0); break;
    default: return;
  }
  char t[16];
  aoc1_12Int2TimeDisplayFormat(t, s);
  Printf("%s", t);
}

// Call costs: 1 last call, 2 total, 3 maximum (currency with a usable
// price, else units), 6 the price per unit and the currency.
void CallCostValue(u8 vp_Entry) {
  u32 u = 0;
  switch (vp_Entry) {
    case 1: u = BlockWord(BLOCK_LAST_COST, 0); break;
    case 2: u = gv_AcmTotalCost; break;
    case 3: u = gv_AcmMaxCost; break;
    case 6: {
      char ppu[AOC_PPU_TEXT];
      aoc1_17SimPpuToAscii(ga_SimPpu, ppu);
      if (gv_CurrencyType[0] != 0) Printf("%s %.12s", ppu, gv_CurrencyType);
      else Printf("%s", ppu);
      return;
    }
    default: return;
  }
  char c[AOC_COST_TEXT];
  if (aoc1_21PuctValid() && aoc1_19ConvCostToStrWithUnit(u, c) != 0 && c[0] != 0) Printf("%s", c);
  else Printf("%lu", static_cast<unsigned long>(u));
}

// Display values (phone settings, entry 1): idle screen, lights,
// contrasts, font.
enum : u16 { TXT_WALLPAPER = 1175, TXT_IDLE_TEXT_COLOUR = 1180, TXT_LIGHT = 1195, TXT_DIM = 1200,
             TXT_IDLE_TEXT = 1283, TXT_FONT = 3125, BLOCK_WALLPAPER_NAME = 0x0F7C };
enum : u8 { WALLPAPER_NAME_BYTES = 45, WALLPAPER_MEDIA_FIRST = 5, WALLPAPER_MEDIA_LAST = 49, WALLPAPER_FILE = 51 };
void DisplayValue(u8 vp_Entry, u8 vp_Sub) {
  switch (vp_Entry) {
    case 1:
      if (vp_Sub == 1 && gv_wallpaper < WALLPAPER_MEDIA_FIRST) Text(static_cast<u16>(TXT_WALLPAPER + gv_wallpaper));
      if (vp_Sub == 2 && gv_wallpaper >= WALLPAPER_MEDIA_FIRST && gv_wallpaper <= WALLPAPER_MEDIA_LAST) {
        const char* n = MboxGetImageName(gv_wallpaper);
        if (n != nullptr) Printf("%s", n);
      }
      if (vp_Sub == 2 && gv_wallpaper == WALLPAPER_FILE) {
        // The stored name: its bytes up to the first 0, cut at a whole character.
        const u8* b = hfd2_30ReadBlockNameInRamImage(BLOCK_WALLPAPER_NAME);
        if (b != nullptr) {
          const char* n = reinterpret_cast<const char*>(b);
          const u16 len = lk_FieldLength(n, WALLPAPER_NAME_BYTES);
          Printf("%.*s", static_cast<int>(len), n);
        }
      }
      if (vp_Sub == 3) Text(static_cast<u16>(TXT_IDLE_TEXT + gv_idletext));
      if (vp_Sub == 4) Text(static_cast<u16>(TXT_IDLE_TEXT_COLOUR + gv_idletext_color));
      break;
    case 2:
      if (vp_Sub == 1) Text(static_cast<u16>(TXT_LIGHT + (BlockWord(BLOCK_MODES, 0) >> 21 & 7)));
      if (vp_Sub == 2) Text(static_cast<u16>(TXT_DIM + (BlockWord(BLOCK_MODES, 1) >> 1 & 7)));
      break;
    case 3: if (vp_Sub == 0) Printf("%d", gv_MainContrastLevel); break;
    case 4: if (vp_Sub == 0) Printf("%d", gv_MainControlContrastLevel); break;
    case 5: if (vp_Sub == 0) Text(static_cast<u16>(TXT_FONT + (BlockWord(BLOCK_MODES, 2) >> 28 & 15))); break;
    default: break;
  }
}

// Message settings: SMS (kind 1) by entry, MMS (kind 2) by group and entry.
enum : u16 { TXT_VALIDITY = 1502, TXT_MSG_TYPE = 1507, TXT_CHARSET = 1498, TXT_NO = 1344 };
void SmsSettingValue(u8 vp_Entry) {
  switch (vp_Entry) {
    case 1: {
      const char* sc = sms2_52GetSericeCenter();
      if (sc != nullptr) Printf("%.40s", sc);
      break;
    }
    case 2: Text(static_cast<u16>(TXT_VALIDITY + sms2_52GetValidityPeriod())); break;
    case 3: Text(static_cast<u16>(TXT_MSG_TYPE + sms2_52GetMessageType())); break;
    case 4: Text(static_cast<u16>(TXT_NO + (sms2_53GetReplyPath() != 0 ? 1 : 0))); break;
    case 5: Text(static_cast<u16>(TXT_NO + (sms2_54GetDeliveryReport() != 0 ? 1 : 0))); break;
    default: break;
  }
}

void MmsSettingValue(u8 vp_Group, u8 vp_Entry) {
  struct Row {
    u8 option;
    u16 text;
  };
  static constexpr Row k_Group1[6] = {{9, 2321}, {4, 2338}, {5, 2344}, {6, 2352}, {7, 2352}, {8, 2352}};
  static constexpr Row k_Group2[4] = {{10, 2354}, {12, 2352}, {13, 2352}, {14, 2352}};
  const Row* r = nullptr;
  if (vp_Group == 1 && vp_Entry >= 1 && vp_Entry <= 6) r = &k_Group1[vp_Entry - 1];
  if (vp_Group == 2 && vp_Entry >= 1 && vp_Entry <= 4) r = &k_Group2[vp_Entry - 1];
  if (r != nullptr) Text(static_cast<u16>(r->text + mms4_0read_eeprom(r->option)));
  // The server profile in use: its name, else "Profile n".
  enum : u16 { TXT_PROFILE = 2002 };
  if (vp_Group == 3 && vp_Entry == 1) {
    const u8* n = wap1_0ReadEeprom(WAP_ID_PROFILE_NAME, mms4_3GetCurrentProxy());
    if (n != nullptr && n[0] != 0)
      Printf("%.*s", int{sizeof v_DefaultDispText - 1}, reinterpret_cast<const char*>(n));
    else
      Printf("%s %d", lk_get_text(TXT_PROFILE), mms4_0read_eeprom(MMS_EEPROM_CURRENT_SERVER) + 1);
  }
}

// The message write style by entry: size, text mode, bold, italic,
// alignment; the Chinese input modes (7 and above) have no size entry, so
// their entries 1 and 2 are the text mode and the alignment.
enum : u16 { TXT_STYLE_SIZE = 1589, TXT_STYLE_MODE = 1591, TXT_STYLE_ALIGN = 1594 };
void WriteStyleValue(u8 vp_Entry) {
  const bool chinese = gv_BnxInputMode >= 7;
  switch (vp_Entry) {
    case 1:
      Text(static_cast<u16>(chinese ? TXT_STYLE_MODE + gv_BnxWriteStyleMode : TXT_STYLE_SIZE + gv_BnxWriteStyleSize));
      break;
    case 2:
      Text(static_cast<u16>(chinese ? TXT_STYLE_ALIGN + gv_BnxWriteStyleAlignment : TXT_STYLE_MODE + gv_BnxWriteStyleMode));
      break;
    case 3: Text(static_cast<u16>(TXT_NO + (gv_BnxWriteStyleBold != 0 ? 1 : 0))); break;
    case 4: Text(static_cast<u16>(TXT_NO + (gv_BnxWriteStyleItalic != 0 ? 1 : 0))); break;
    case 5: Text(static_cast<u16>(TXT_STYLE_ALIGN + gv_BnxWriteStyleAlignment)); break;
    default: break;
  }
}
}  // namespace

namespace {
void MainMenuValue(const u8 p[10]);
}  // namespace

bool lk_ValuePath(const u8 p[10], u8 q[10]) {
  std::memcpy(q, p, 10);
  u8 d = 9;
  while (d > 0 && p[d] == 0) --d;
  // The deepest level on the path whose menu has a row.
  for (u8 k = d; k >= 1; --k) {
    const u16 menu = MenuAttrib2[lk_MenuSet()][k];
    for (u8 i = 0; i < gv_lk_ValueLayoutCount; ++i) {
      if (ga_lk_ValueLayouts[i].v_MenuText != menu) continue;
      if (ga_lk_ValueLayouts[i].v_Values == LK_VALUES_NONE) return false;
      std::memset(q, 0, 10);
      u8 j = 0;
      q[j++] = ga_lk_ValueLayouts[i].v_Values;
      if (ga_lk_ValueLayouts[i].v_Entry != 0) q[j++] = ga_lk_ValueLayouts[i].v_Entry;
      for (u8 l = k; l < 10 && j < 10; ++l) q[j++] = p[l];
      return true;
    }
  }
  return true;
}

void GetDefaultMenuValue(u8 family, const u8 p[10]) {
  std::memset(v_DefaultDispText, 0, sizeof v_DefaultDispText);
  if (p[0] == 0) return;
  const bool call = CheckInCallState();
  if (call && family != FAMILY_NONE) {
    const bool msgPath = p[0] == 1 && p[1] == 1 && p[2] == 1 && (p[3] == 1 || p[3] == 5) && p[5] == 1 &&
                         p[6] == 1 && (p[7] == 2 || (p[7] >= 5 && p[7] <= 8)) && (p[8] == 2 || p[8] == 3);
    if (msgPath) {
      std::snprintf(v_DefaultDispText, sizeof v_DefaultDispText, "%d",
                    p[8] == 2 ? sms2_40GetTotalNumMsgInbox() : sms2_40GetTotalNumMsgOutbox());
      return;
    }
    if (family != 2) return;
  }
  // The write style: the messaging menus' families (their path put under
  // Messages) and the write screen's options in a call.
  const bool style = ((family == 3 || family == 4) && !call && p[0] == 5 && p[4] == 2) ||
                     (family == FAMILY_NONE && call && p[0] == 5 && p[1] == 1 && p[2] == 1 &&
                      (p[3] == 1 || p[3] == 2) && p[4] == 2);
  if (style) {
    WriteStyleValue(p[5]);
    return;
  }
  if (family != FAMILY_MAIN) return;
  // The entry's menu decides which values it takes, not its main item's number.
  u8 q[10];
  if (lk_ValuePath(p, q)) MainMenuValue(q);
}

namespace {
void MainMenuValue(const u8 p[10]) {
  // Message counts on the inbox and outbox entries themselves.
  if (p[0] == 5 && p[1] == 1 && (p[2] == 2 || p[2] == 3) && p[3] == 0)
    std::snprintf(v_DefaultDispText, sizeof v_DefaultDispText, "%d",
                  p[2] == 2 ? sms2_40GetTotalNumMsgInbox() : sms2_40GetTotalNumMsgOutbox());
  // Call lists: the records in use among the list's 20.
  if (p[0] == 2 && p[1] >= 1 && p[1] <= 3 && p[2] == 0)
    std::snprintf(v_DefaultDispText, sizeof v_DefaultDispText, "%d", CallListCount(p[1]));
  if (p[0] == 2 && p[1] == 5) {
    // With two lines the line comes before the timer.
    if (lk_GetSettingField(BLOCK_MODES, 10, 3) != 0) {
      if (p[4] == 0) CallTimerValue(p[2], p[3]);
    } else if (p[3] == 0) {
      CallTimerValue(1, p[2]);
    }
  }
  if (p[0] == 2 && p[1] == 6 && p[3] == 0) CallCostValue(p[2]);
  // The multimedia boxes' counts on their entries: inbox, outbox, draft, my folder.
  if (p[0] == 5 && p[1] == 2 && p[2] >= 2 && p[2] <= 5 && p[3] == 0)
    Printf("%lu", static_cast<unsigned long>(mms_GetNumberInMsgBox(static_cast<u8>(p[2] - 2))));
  if (p[0] == 5 && p[1] == 7 && p[2] == 1 && p[4] == 0) SmsSettingValue(p[3]);
  if (p[0] == 5 && p[1] == 7 && p[2] == 2 && p[5] == 0) MmsSettingValue(p[3], p[4]);
  if (p[0] == 9 && p[1] == 1 && p[2] == 1 && p[5] == 0) DisplayValue(p[3], p[4]);
  if (p[0] == 9 && p[1] == 1 && p[3] == 0) PhoneSettingValue(p[2]);
  if (p[0] == 9 && p[1] == 3 && p[3] == 0) CallSettingValue(p[2]);
  if (p[0] == 9 && p[1] == 2) SoundValue(p + 2);
}
}  // namespace

void DisplayMenuNumberAndValue(u8 RadioMenuId) {
  u8 p[10], d;
  lk_MenuPath(RadioMenuId, p, &d);
  const u8 s = lk_MenuSet();
  a_Position[0] = 0;
  if ((d == 3 || d == 4) && (MenuAttrib41[s][d] & 0x0002) != 0)
    std::snprintf(a_Position, sizeof a_Position, "%d/%d", p[d], MaxItemMenu);
  const bool call = CheckInCallState();
  if (call && ((d == 8 && (p[7] == 2 || p[7] == 4 || p[7] == 5)) || (d == 5 && p[4] == 2))) p[0] = 1;
  bool position = true;
  const u8 family = Family(p, &position);
  if (!position || (gs_look.v_flag & LK_FLAG_NO_POSITION) != 0) a_Position[0] = 0;
  if ((((family == 3 || family == 4) && gs_look.s_me.p_mcc != nullptr && gs_look.s_me.p_mcc->v_attrib1 == 8) || (family == FAMILY_NONE && call)) && d == 5 &&
      p[4] == 2)
    p[0] = 5;
  if (RadioMenuId == 1) {
    std::memset(v_DefaultDispText, 0, 33);
    RtkStopTimer(lk_TimerId(TIMER_DEFAULT));
  } else {
    GetDefaultMenuValue(family, p);
    v_DefaultDispText[58] = 0;
    DisplayDefault(y_Choice, 84);
  }
  const bool shown = !call && (gs_look.v_flag & LK_FLAG_STK_SESSION) == 0 &&
                     (gs_look.v_flag & LK_FLAG_INTERNAL_MENU) == 0 && gv_NowIn_IdleManualSearch != 1;
  if (!shown || a_Position[0] == 0) return;
  const u16 pw = Width(a_Position);
  lk4_10WriteWindow1(static_cast<s16>(128 - (pw + 18)), 113, static_cast<s16>(pw), 16, 7, a_Position,
                     static_cast<int>(std::strlen(a_Position)), 0x91, 0, 0, 0, 0);
}
