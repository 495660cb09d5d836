// The idle screen: the script chosen on return to idle, the idle texts in
// frame 3, the notices and soft keys, the "Searching" display, the greeting
// and name pop-ups, display sleep and wake-up.
#pragma once

#include "net.h"
#include "rtkgener.h"
#include "sms.h"

enum : u8 { LK_PLMN_STRING = NET_PLMN_STRING_SIZE, LK_SP_NAME = NET_NAME_SIZE };
enum : u16 { LK_ST_IDLE_TEXT = 826 };
// Bits of gs_look.v_flag and v_flag2 the idle screen reads.
enum : u32 {
  LK_FL_BACK_TO_INT_CALL = 1u << 1, LK_FL_BACK_TO_CALL = 1u << 2, LK_FL_CB_SHOWN = 1u << 5,
  LK_FL_LOW_BATTERY = 1u << 7, LK_FL_AT_SCREEN_KEEP = 1u << 15, LK_FL_MISSED_CALL = 1u << 16,
  LK_FL_CB_IDLE = 1u << 21, LK_FL_SMS_CLASS0 = 1u << 22, LK_FL_BACK_TO_AT = 1u << 23, LK_FL_FACTORY_IDLE = 1u << 25,
  LK_FL_AUTO_REDIAL = 1u << 28, LK_FL_NEW_SMS = 1u << 30,
  LK_FL2_SIM_FULL = 1u << 2, LK_FL2_SMS_FULL = 1u << 3, LK_FL2_VOICEMAIL = 1u << 4, LK_FL2_SHOW_SPN = 1u << 5,
  LK_FL2_NOTICE_OTHER = 1u << 6, LK_FL2_MMS_UNREAD = 1u << 8, LK_FL2_MMS_FULL = 1u << 9,
  LK_FL2_ST_TEXT = 1u << 14, LK_FL2_ST_INPUT = 1u << 15, LK_FL2_ST_IDLE_TEXT = 1u << 16,
};
// The search display's states (gv_IdleSearchDisplay).
enum : u8 { LK_SEARCH_NONE = 0, LK_SEARCH_REQUESTED = 1, LK_SEARCH_SHOWN = 2 };
enum : u32 { LK_SEARCH_TICKS = 217, LK_WAKE_TICKS = 163, LK_WAKE_CLOSED_TICKS = 326, LK_WAKE_FOLDER_TICKS = 217 };

// The network module's names (net.h: the idle lines, the provider name and
// the operator name string, read within their fields) and display condition;
// the call log's missed-call count; the toolkit's idle text.
extern u8 gv_MclCount;
extern char ga_StIdleText[LK_ST_IDLE_TEXT];

extern char ga_PLMNsaver[LK_PLMN_STRING];
extern char ga_DateString[], ga_TimeString[];
// 0 texts off, 1 at the top, 2 at the bottom; the text colour style.
extern u8 gv_idletext;
extern u16 gv_text_style;  // the idle text's style (0x80 ... 0x490)
extern u8 MustUpdate_Idle;

void lk1_4idle_screen();
void IdleDisplay();
// The idle screen's date and time strings from the clock.
void lk_BuildIdleDateTime();
// The idle texts in the calendar layout: the network line, the cell-broadcast
// or cost line and the first two notices in an information box.
void IdleDisplayCalendar();
// Information box types 1 to 12 with one line (1 to 4) or two.
void DisplayIdleInfoBox(u8 type, const char* line1, const char* line2);
void IdleDisplayOneLine(u16 y, u16 style, const char* text, u8 font);
void idle_SK_part();
void Init_popup_draw(const char* text);
void GreetingDisplay(bool MainLCD, bool SubLCD);
void SPN_Display();
void ONS_Display();
void idle_search_check();
void idle_search_start();
void idle_search_stop();
bool Check_Now_InLcdOffMode();
void lcd_wake_from_lcdoff_to_wakeupsub();
void LCD_wakeup_folder_closed();
u16 get_sms_total_toread();
bool get_ext_state();
bool chk_wap_state();
bool check_low_info();
bool chk_oneline_plmn_display(const char* text);
void SoftkeyDisplay_Invalid(u8 sg, u16 left, u16 right);
// Bytes of text within a field of vp_Size bytes, cut at a whole UTF-8
// character and leaving room for the terminator.
u16 lk_FieldLength(const char* pp_Text, u16 vp_Size);
// The display is asleep (folder closed, display off), the wake-up mark.
extern u8 gv_LcdSleep, v_LcdUpdate_InLcdOffMode;
// A cell-broadcast message is on the idle screen's soft keys.
extern u8 SmsCbDisplayId;
