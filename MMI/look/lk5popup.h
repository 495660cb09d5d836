// Pop-ups: the framed pop-up, reports with their watermark and tone,
// notices, confirmations, the time report and the menu position strip.
#pragma once

#include "lk9int.h"

enum : u8 {
  REPORTTYPE_NONE, REPORTTYPE_INFO, REPORTTYPE_SAVE, REPORTTYPE_DELETE, REPORTTYPE_CONFIRM, REPORTTYPE_WARNING,
  REPORTTYPE_ERROR, REPORTTYPE_SS, REPORTTYPE_SS_STATUS, REPORTTYPE_PROCESS, REPORTTYPE_LOW_BATTERY,
  REPORTTYPE_LOCKED, REPORTTYPE_UNLOCKED, REPORTTYPE_QUIET_OFF, REPORTTYPE_CHANGE
};
enum : u8 { REPORT_DSP_ALL = 0 };

// Watermarks: seven kinds, the skin-0 series and the SET02 one 7 further;
// past the list numbers (37 to 57), whose pictures they would otherwise be.
enum : u8 {
  ICON_POPUP_BACKGROUND_INFO = 62, ICON_POPUP_BACKGROUND_WARNING, ICON_POPUP_BACKGROUND_ERROR,
  ICON_POPUP_BACKGROUND_LOCKED, ICON_POPUP_BACKGROUND_UNLOCKED, ICON_POPUP_BACKGROUND_CHANGE,
  ICON_POPUP_BACKGROUND_QUESTION, ICON_SET02_POPUP_BACKGROUND_INFO,
  ICON_SET02_POPUP_BACKGROUND_QUESTION = ICON_SET02_POPUP_BACKGROUND_INFO + 6,
  ICON_REPORT = 17
};

// Tones of reports (melody ids) and their priorities.
enum : u8 { LK_TONE_REPORT_INFO = 127, LK_TONE_REPORT_WARNING = 128, LK_TONE_LOW_BATTERY = 131,
            LK_TONE_LOW_BATTERY_CALL = 85, LK_REPORT_PRIORITY = 5, LK_REPORT_PRIORITY_CALL = 2 };

// A line of a report holds 512 bytes; three joined 1536 (1540 for the
// service report). Cuts fall on whole UTF-8 characters.
enum : u16 { LK_REPORT_LINE = 512, LK_REPORT_MORE = 1536, LK_REPORT_SS = 1540 };
extern char DspReportStr1[LK_REPORT_LINE + 1], DspReportStr2[LK_REPORT_LINE + 1], DspReportStr3[LK_REPORT_LINE + 1];
extern char DspReportStr[LK_REPORT_SS];
extern u8 gv_phonenumlong_flag;  // a long number: the report text gets a line feed
extern u8 gv_call_on_rec;        // a call is being recorded

// The report area's style (f_color by the skin).
kdxTextStyle_t lk_ReportStyle();
u16 lk_ReportColour();
u8 Get_Skin_type(u16 type);
// The watermark of a report type (confirmations: REPORTTYPE_CONFIRM gives
// the question mark), skin offset included.
u8 lk_ReportWatermark(u8 type, bool vp_Confirm);
u16 lk_ReportTitle(u8 type);

void lk_DrawPopup(const char* p_Title, const char* pskl, u8 Icon_skl, const char* pskr, u8 Icon_skr);
void lk_DrawWatermark_Popup(u8 IconTimerID_ForWatermark);
void DisplayReport(u8 type, const char* Str, u8 Icon_skr, u8 dspmode);
void lk_DisplayReport(u8 type, const char* Str, u8 Icon_skr, u8 dspmode, u8 Melody, u8 BackLight);
// The tone of a report (what lk_DisplayReport plays with Melody 1).
void lk_PlayReportTone(u8 type);
void DisplayReportMore(u8 type, const char* Str1, const char* Str2, const char* Str3, u8 dspmode);
void DisplayNotice(u8 type, const char* Str);
void DrawConfirm(u8 reporttype, const char* str_title, const char* str_skl, u8 icon_skl, const char* str_skr,
                 u8 icon_skr, const char* str_main, u8 invalid);
// The scrollable text of a long confirmation let go.
void lk_DestroyConfirmText();
// That text moved a line up or down (key codes 4, 5) and drawn; false when
// there is none or it did not move.
bool lk_ScrollConfirmText(u8 vp_Key);
void Reg_Draw_Confirm(u8 reporttype, const char* str_title, const char* str_skl, u8 icon_skl, const char* str_skr,
                      u8 icon_skr, const char* str_main, u8 invalid);
void DisplaySSReport();
void DspTimeReport(const char* v_String, u8 v_Format, u8 v_LcdId);
void DisplayInitialProgressBar(u8 Index);
u8 CheckSpace(const char* String);
// Copies at most vp_Max bytes of src cut at a whole character; the bytes.
size_t lk_CopyUtf8(char* dst, const char* src, size_t vp_Max);

enum : u32 { LK_GD_PROGRESS_PITCH = 0x86090021u };

// Input pop-ups: the one-line editor (Add Word), the date and time entry
// (title by lk_SetDateTimeInputTitle: 0 Set time ... 5 Go to date), and the
// current editor redrawn (0 all, 1 soft keys, 2 input box).
extern u8 gv_HelpInfo;
void lk_SetDateTimeInputTitle(u8 vp_Title);
void DisplayPopupInput(u8 type, u8 DspMode);
void DisplayDateTimeInput(const char* InputStr, u8 type, u8 DspMode);
void DisplayInput(u8 type);
// The current editor's field alone redrawn (0 all, 2 the cursor) and sent
// (its rows), for an editor whose screen around the field its owner draws
// and sends: the phonebook's search field under the name list. The symbol
// table, which stands over the screen, is sent whole (DisplayInput).
void DisplayInputField(u8 type);
// Animated reports: the type's animated icon above the text, TIMER_ICON.
void DisplayStaticReport(u8 type, const char* Str);
void StartStaticReport(u8 type, const char* string);
void StopStaticReport(u8 type);
