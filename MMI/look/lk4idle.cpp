// The idle screen: which script runs on return to idle, the idle texts in
// frame 3 on the green key (the wallpaper is composed over them), notices,
// soft keys, the "Searching" display, pop-ups, display sleep and wake-up.
#include "lk4idle.h"

#include <cstdio>
#include <cstring>

#include "acc.h"
#include "aoc.h"
#include "cb.h"
#include "dscr.h"
#include "hfda.h"
#include "hsc.h"
#include "kdx.h"
#include "lk4date.h"
#include "lk4ind.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "lk9scripts.h"
#include "lkdraw.h"
#include "mms.h"
#include "pap.h"
#include "rtke.h"
#include "settings.h"
#include "sms.h"
#include "unicode.h"

// Holds the network name while the searching text stands in ga_PLMNString; idle_search_stop copies
// it back.
char ga_PLMNsaver[LK_PLMN_STRING];
// Filled by lk_BuildIdleDateTime and read by NetworkLines, so the build has to come before the
// drawing.
char ga_DateString[LK_DATE_STRING], ga_TimeString[LK_TIME_STRING];
// gv_idletext picks the layout in DrawTexts: 0 is text off, 1 is top, and other values give
// bottom. MustUpdate_Idle asks StartIdleScript to run the idle script again, and the drawing
// clears it.
u8 gv_idletext, MustUpdate_Idle;
u16 gv_text_style;
// gv_LcdSleep is 0 while the display counts as awake, 1 once lk1_4idle_screen has switched it off,
// and LCD_WAKE_STATE after a wake-up for an update.
u8 gv_LcdSleep, v_LcdUpdate_InLcdOffMode, SmsCbDisplayId;

namespace {

enum : u16 { TXT_MISSED_CALL = 680, TXT_MISSED_CALLS = 681, TXT_NEW_SMS = 685, TXT_NEW_SMSS = 686,
             TXT_SEARCHING = 733, TXT_VOICE_MAIL = 1484, TXT_SMS_FULL = 1332, TXT_MMS_ONE = 2134,
             TXT_MMS_FULL = 2360, TXT_SIM_FULL = 2839, TXT_MMS_MANY = 3068, TXT_WELCOME = 3464,
             SK_NONE = 0, SK_MENU = 41, SK_UNLOCK = 46, SK_MENU_PADDED = 42, SK_CONNECT = 94, SK_VIEW = 142, SK_CONTACTS = 187,
             TXT_CAL_MISSED = 678, TXT_CAL_SMS_FULL = 1733, TXT_CAL_SIM_FULL = 1330, TXT_CAL_MMS_ONE = 2135,
             TXT_CAL_MMS_MANY = 3069, INFO_TEXT_FORMAT = 129,
             GREEN_KEY = 0x07E0, BLOCK_GREETING = 0x0F08, WHITE = 0xFFFF, BLACK = 0x0000 };
enum : u8 { SCREEN_W = 128, LINE_H = 13, LINE_FONT = 4, POPUP_FONT = 16, FRAME_MAIN = 0, FRAME_IDLE = 3,
            SOFTKEY_Y = 111, SOFTKEY_H = 17, REG_REGISTERED = 2, GREETING_CHARS = 32, LINE_BYTES = 64,
            CAL_NAME_Y = 14, CAL_SECOND_Y = 30, INFO_X = 27, INFO_W = 98, INFO_H = 16, INFO_FONT = 7,
            INFO_TYPES = 12, NOTICE_FIRST_WIDTH = 120, NOTICE_SECOND_CHARS = 16, LCD_WAKE_STATE = 44, COST_CUT_CHARS = 15 };
constexpr char k_DefaultGreeting[] = "VELMORA";

// The flags IdleDisplay compares to decide whether anything changed. A flag outside these two
// masks, such as LK_FL_CB_IDLE, does not cause a redraw by itself. get_ext_state tests the same
// bits written out, so keep both lists in step.
constexpr u32 k_NoticeFlags = LK_FL_MISSED_CALL | LK_FL_NEW_SMS | LK_FL_SMS_CLASS0;
constexpr u32 k_NoticeFlags2 = LK_FL2_SIM_FULL | LK_FL2_SMS_FULL | LK_FL2_VOICEMAIL | LK_FL2_MMS_UNREAD |
                               LK_FL2_MMS_FULL | LK_FL2_NOTICE_OTHER;

// Line positions: text off; top and bottom with 3, 4 and 5 lines.
constexpr u16 k_OffNotices[3] = {63, 79, 95};
// The row is the line count less 3. Shorter rows are padded with zeros, so reading past the row's
// own line count would give y = 0. Five lines stand 14 pixels apart instead of 16 to fit in.
constexpr u16 k_Top[3][5] = {{15, 31, 47}, {15, 31, 47, 63}, {14, 28, 42, 56, 70}};
constexpr u16 k_Bottom[3][5] = {{63, 79, 95}, {47, 63, 79, 95}, {42, 56, 70, 84, 98}};
constexpr u16 k_TopNotices[2] = {79, 95};
constexpr u16 k_BottomNotices[2] = {15, 31};

// What the last drawing showed.
struct Shown {
  u16 sms, vm, mms, mcl;
  u32 flag, flag2;
  char name[LK_PLMN_STRING];
  // False until the first drawing, so that one goes ahead even when all counts and flags are zero
  // and the name is empty.
  bool valid;
};
Shown s_Last;

// Returns a reference, so an assignment such as Flag() &= ~x changes gs_look itself.
u32& Flag() { return gs_look.v_flag; }
u32& Flag2() { return gs_look.v_flag2; }
bool Registered() { return gv_RegState == REG_REGISTERED; }
u16 TextColour() { return gv_text_style == 0 ? WHITE : BLACK; }

// A field's text as a terminated copy.
void CopyField(char* pp_Out, u16 vp_OutSize, const char* pp_Field, u16 vp_FieldSize) {
  // The smaller of the two sizes is the limit, so the length is at most vp_OutSize - 1 and the
  // terminator fits. vp_OutSize must not be 0, as the terminator is written in any case.
  u16 n = lk_FieldLength(pp_Field, vp_FieldSize < vp_OutSize ? vp_FieldSize : vp_OutSize);
  std::memcpy(pp_Out, pp_Field, n);
  pp_Out[n] = '\0';
}

// A fixed buffer inside a struct, so a whole line can be copied by assignment, as DrawTexts does
// with the cost line.
struct Line {
  char text[LINE_BYTES];
};

// Keeps at most 63 bytes, cut at a whole character; a null text gives an empty line.
void Set(Line* pp_Line, const char* pp_Text) {
  const u16 n = lk_FieldLength(pp_Text, sizeof pp_Line->text);
  std::memcpy(pp_Line->text, pp_Text, n);
  pp_Line->text[n] = '\0';
}

void CountLine(Line* pp_Line, u16 vp_Count, u16 vp_One, u16 vp_Many) {
  std::snprintf(pp_Line->text, sizeof pp_Line->text, "%d %s", vp_Count, lk_get_text(vp_Count == 1 ? vp_One : vp_Many));
}

// Up to two notices in their order of importance.
u8 Notices(Line* pp_Out, u16 vp_Sms, u16 vp_Vm, u16 vp_Mms) {
  u8 n = 0;
  auto add = [&](auto fill) {
    // From the third notice on, nothing is filled in. This keeps within the callers' arrays of
    // two, and it makes the order of the tests below the order of priority.
    if (n < 2) fill(&pp_Out[n++]);
  };
  if ((Flag() & LK_FL_MISSED_CALL) != 0 && gv_MclCount != 0)
    add([&](Line* l) {
      std::snprintf(l->text, sizeof l->text, "%d %s", gv_MclCount,
                    lk_get_text(gv_MclCount == 1 ? TXT_MISSED_CALL : TXT_MISSED_CALLS));
    });
  if ((Flag2() & LK_FL2_VOICEMAIL) != 0)
    add([&](Line* l) {
      // Without a known count the text stands alone, so that no "0" is shown in front of it.
      if (vp_Vm == 0) Set(l, lk_get_text(TXT_VOICE_MAIL));
      else std::snprintf(l->text, sizeof l->text, "%d %s", vp_Vm, lk_get_text(TXT_VOICE_MAIL));
    });
  // A full MMS store takes the place of the unread count, so MMS uses at most one of the two lines
  // here. CalendarNotices can show both.
  if ((Flag2() & LK_FL2_MMS_FULL) != 0) add([&](Line* l) { Set(l, lk_get_text(TXT_MMS_FULL)); });
  else if ((Flag2() & LK_FL2_MMS_UNREAD) != 0 && vp_Mms != 0)
    add([&](Line* l) { CountLine(l, vp_Mms, TXT_MMS_ONE, TXT_MMS_MANY); });
  if ((Flag2() & LK_FL2_SMS_FULL) != 0) add([&](Line* l) { Set(l, lk_get_text(TXT_SMS_FULL)); });
  if ((Flag2() & LK_FL2_SIM_FULL) != 0) add([&](Line* l) { Set(l, lk_get_text(TXT_SIM_FULL)); });
  if ((Flag() & LK_FL_NEW_SMS) != 0 && vp_Sms != 0)
    add([&](Line* l) { CountLine(l, vp_Sms, TXT_NEW_SMS, TXT_NEW_SMSS); });
  return n;
}

// The first notice cut to the screen when wider than 120 pixels, the second
// when longer than 16 characters.
void CutNotices(Line* pp_Lines, u8 vp_Count) {
  if (vp_Count >= 1) {
    Line& l = pp_Lines[0];
    const u32 w = kreGetTextWidth(KRE_FONTSIZE_16, 0, reinterpret_cast<const u8*>(l.text), 0,
                                  static_cast<u16>(std::strlen(l.text)));
    if (w > NOTICE_FIRST_WIDTH) {
      // Packed into a second buffer and copied back, so that source and destination do not
      // overlap.
      char al_Cut[LINE_BYTES];
      lk_PackedString(al_Cut, sizeof al_Cut, l.text, SCREEN_W, KRE_FONTSIZE_16, 0, "");
      Set(&l, al_Cut);
    }
  }
  if (vp_Count >= 2) {
    Line& l = pp_Lines[1];
    u16 chars = 0;
    for (u16 i = 0; l.text[i] != '\0'; ++i) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. The cut
      // therefore falls on the first byte of the seventeenth character and does not split one.
      if ((static_cast<u8>(l.text[i]) & 0xC0) == 0x80) continue;
      if (++chars > NOTICE_SECOND_CHARS) {
        l.text[i] = '\0';
        break;
      }
    }
  }
}

void DrawLine(u16 y, const char* pp_Text) { IdleDisplayOneLine(y, 0, pp_Text, LINE_FONT); }

void DrawStIdleText(u16 x, u16 y, u16 w, u16 h) {
  // The flag decides whether the text is shown at all; the buffer may still hold something when it
  // is clear.
  if ((Flag2() & LK_FL2_ST_IDLE_TEXT) == 0) return;
  char al_Text[LK_ST_IDLE_TEXT];
  CopyField(al_Text, sizeof al_Text, ga_StIdleText, sizeof ga_StIdleText);
  lk4_10WriteWindow1(static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h), LINE_FONT,
                     al_Text, static_cast<int>(std::strlen(al_Text)), LK_FMT_WRAP | LK_FMT_CENTRE, 0, 0,
                     TextColour(), FRAME_IDLE);
}

// The cost line: the credit left under advice of charge, cut to the screen
// once it has 15 characters less the currency's.
bool CostLine(Line* pp_Out) {
  char al_Credit[AOC_COST_TEXT];
  // False means there is no credit to show, and pp_Out is then left unset, so callers must test
  // the result before using the line.
  if (!aoc1_RemainingCreditText(al_Credit)) return false;
  // With a currency of 3 characters the limit is 12, so a credit text of 12 or more is packed. The
  // test keeps the unsigned subtraction from wrapping when the currency has 15 or more; the limit
  // is then 0 and the text is packed whatever its length.
  const size_t vl_Cut = gv_LenCurrency < COST_CUT_CHARS ? COST_CUT_CHARS - gv_LenCurrency : 0;
  if (std::strlen(al_Credit) >= vl_Cut) {
    char al_Cut[LINE_BYTES];
    lk_PackedString(al_Cut, sizeof al_Cut, al_Credit, SCREEN_W, KRE_FONTSIZE_16, 0, "");
    Set(pp_Out, al_Cut);
  } else {
    Set(pp_Out, al_Credit);
  }
  return true;
}

// The network lines of the top and bottom layouts.
u8 NetworkLines(Line* pp_Out) {
  // The fields are copied first because they may fill their arrays without a terminator.
  char al_Name[LK_PLMN_STRING], al_Name2[LK_PLMN_STRING], al_Sp[LK_SP_NAME];
  CopyField(al_Name, sizeof al_Name, ga_PLMNString, sizeof ga_PLMNString);
  CopyField(al_Name2, sizeof al_Name2, ga_PLMNString2, sizeof ga_PLMNString2);
  CopyField(al_Sp, sizeof al_Sp, ga_SpName, sizeof ga_SpName);
  u8 n = 0;
  if (Registered()) {
    const u8 c = net1_12CheckSpnDisplayCondition();
    // Code 2 gives the network name without the provider's, 3 gives both, and any other value
    // gives the provider's name alone. The second network name follows the first and is skipped
    // when empty.
    if (c != 2) Set(&pp_Out[n++], al_Sp);
    if (c == 3 || c == 2) {
      Set(&pp_Out[n++], al_Name);
      if (al_Name2[0] != '\0') Set(&pp_Out[n++], al_Name2);
    }
  } else {
    // Out of service ga_PLMNString stands alone; it may hold the searching text that
    // idle_search_start put there.
    Set(&pp_Out[n++], al_Name);
  }
  Set(&pp_Out[n++], ga_DateString);
  Set(&pp_Out[n++], ga_TimeString);
  // Between 3 and 5 lines: one to three names, then date and time. The caller's array of six
  // leaves room for one more.
  return n;
}

void DrawTexts(u16 vp_Sms, u16 vp_Vm, u16 vp_Mms) {
  Line al_Notice[2];
  const u8 vl_Notices = Notices(al_Notice, vp_Sms, vp_Vm, vp_Mms);
  CutNotices(al_Notice, vl_Notices);
  // The cell-broadcast text, while the module shows one.
  const char* pl_Cb = (Flag() & LK_FL_CB_IDLE) != 0 ? cb1_GetReceivedCbMsg(&gs_look.v_flag) : nullptr;
  // An empty broadcast counts as none, so the tests below need to look at the pointer alone.
  if (pl_Cb != nullptr && pl_Cb[0] == 0) pl_Cb = nullptr;
  Line sl_Cost;
  const bool vl_Cost = CostLine(&sl_Cost);
  if (gv_idletext == 0) {
    char al_Name[LK_PLMN_STRING];
    CopyField(al_Name, sizeof al_Name, ga_PLMNString, sizeof ga_PLMNString);
    DrawLine(15, gv_RegState == 0 || gv_RegState == 1 || gv_RegState == 3 ? al_Name : "");
    const u8 vl_Last = pl_Cb != nullptr ? 2 : 3;
    // Fills the slots from the bottom up. With no broadcast, one notice gets slot 2 (y = 95) and
    // two get slots 1 and 2 (79 and 95). A broadcast takes slot 2 for itself, which moves two
    // notices to slots 0 and 1.
    for (u8 i = 0; i < vl_Notices; ++i) DrawLine(k_OffNotices[vl_Last - vl_Notices + i], al_Notice[i].text);
    if (pl_Cb != nullptr) DrawLine(k_OffNotices[2], pl_Cb);
    else if (vl_Notices == 0 && !vl_Cost) DrawStIdleText(2, 32, 124, 48);
    return;
  }
  const bool top = gv_idletext == 1;
  Line al_Lines[6];
  u8 n = NetworkLines(al_Lines);
  // One extra line at most: the broadcast while registered, otherwise the cost if there is one.
  if (pl_Cb != nullptr && Registered()) Set(&al_Lines[n++], pl_Cb);
  else if (vl_Cost) al_Lines[n++] = sl_Cost;
  // Keeps n - 3 a valid row of the position tables. If five network lines and an extra one come
  // together, the sixth is not drawn.
  if (n < 3) n = 3;
  if (n > 5) n = 5;
  const u16* pl_Pos = top ? k_Top[n - 3] : k_Bottom[n - 3];
  for (u8 i = 0; i < n; ++i) DrawLine(pl_Pos[i], al_Lines[i].text);
  // The notices go to the half of the screen that the network lines leave free.
  const u16* pl_Notice = top ? k_TopNotices : k_BottomNotices;
  if (vl_Notices == 1) DrawLine(pl_Notice[0], al_Notice[0].text);
  if (vl_Notices == 2) {
    // The more important notice goes to the screen's edge: in the top layout it is the lower one
    // at y = 95, in the bottom layout the upper one at y = 15.
    DrawLine(pl_Notice[0], al_Notice[top ? 1 : 0].text);
    DrawLine(pl_Notice[1], al_Notice[top ? 0 : 1].text);
  }
  // The free text fills the notice area, so it is drawn only when no notice, broadcast or cost
  // line exists. In the top layout it starts lower, at 80, when a provider name is present.
  if (vl_Notices == 0 && pl_Cb == nullptr && !vl_Cost)
    DrawStIdleText(2, top ? (ga_SpName[0] != '\0' ? 80 : 64) : 16, 124, 48);
}

void StartWakeTimer(u32 vp_Ticks) {
  // All wake-up delays share this one timer. Stopping it first makes the latest delay replace a
  // pending one.
  RtkStopTimer(lk_TimerId(TIMER_IDLE));
  RtkStartTimer(lk_TimerId(TIMER_IDLE), LK_MMI_TASK, vp_Ticks, RTK_TIMER_ONE_SHOT, 1);
}

bool SearchAllowed() { return !Registered() && gv_Count_NoRegi_IND != 1 && gv_AutomaticSelectStatus != 2; }
// Compares the text itself, not gv_IdleSearchDisplay, so it notices when a network name has been
// written over the searching text in the meantime.
bool ShowsSearching() { return std::strncmp(ga_PLMNString, lk_get_text(TXT_SEARCHING), sizeof ga_PLMNString) == 0; }

void Run(const t_mcc* pp_Mcc) { lk2_12start_menu_edit_fsm(pp_Mcc, nullptr); }
bool GreetingEnded() { return GreetingEndId >= 2; }

}  // namespace

// Length of a text in a field that may lack a terminator, at most vp_Size - 1 bytes and without
// splitting a UTF-8 character. For a size of 5 and the bytes 61 62 63 C3 A9, the scan stops at 4;
// byte 4 is a continuation, so it steps back to C3 and returns 3.
u16 lk_FieldLength(const char* pp_Text, u16 vp_Size) {
  if (pp_Text == nullptr || vp_Size == 0) return 0;
  u16 n = 0;
  while (n < vp_Size - 1 && pp_Text[n] != '\0') ++n;
  if (n == vp_Size - 1 && pp_Text[n] != '\0') {
    // Cut before a character whose bytes run past the field.
    u16 start = n;
    while (start > 0 && (static_cast<u8>(pp_Text[start]) & 0xC0) == 0x80) --start;
    n = start;
  }
  return n;
}

void IdleDisplayOneLine(u16 y, u16 style, const char* text, u8 font) {
  if (text == nullptr) return;
  lk4_10WriteWindow1(0, static_cast<s16>(y), SCREEN_W, LINE_H, font, text, static_cast<int>(std::strlen(text)),
                     static_cast<u16>(style | 5), 0, 0, TextColour(), FRAME_IDLE);
}

// More than a query: it also clears the new-message and missed-call flags when their counts are
// zero. Callers that look at these flags must call it first.
u16 get_sms_total_toread() {
  const u16 n = sms2_46GetNumOfToReadMsg();
  if (n == 0) Flag() &= ~LK_FL_NEW_SMS;
  if (gv_MclCount == 0) Flag() &= ~LK_FL_MISSED_CALL;
  return n;
}

namespace {
// The unread MMS count while flagged; the flag goes with the last of them.
u16 UnreadMms() {
  if ((Flag2() & LK_FL2_MMS_UNREAD) == 0) return 0;
  const u16 n = mms3_19CheckUnreadMessageNumber();
  if (n == 0) Flag2() &= ~LK_FL2_MMS_UNREAD;
  return n;
}
}  // namespace

void lk_BuildIdleDateTime() {
  // Both strings are rebuilt together; only the date's form depends on the text language.
  lk_GetTimeString(ga_TimeString, nullptr, 2, AP_TYPE_XM);
  if (lk_IsChineseText()) lk_GetDateString(ga_DateString, nullptr, 1, D_TYPE_MDW_IDLE);
  else lk_GetDateString(ga_DateString, nullptr, 2, D_TYPE_MDW);
}

void IdleDisplay() {
  u16 sms = 0, vm = 0;
  // The counts come before the flags are compared below, since fetching them can clear flags that
  // have nothing behind them.
  if ((Flag() & (LK_FL_MISSED_CALL | LK_FL_NEW_SMS)) != 0) sms = get_sms_total_toread();
  if ((Flag2() & LK_FL2_VOICEMAIL) != 0) vm = gv_SmsNbMsgWaiting;
  const u16 mms = UnreadMms();
  lk_BuildIdleDateTime();

  // Time, date, cost and broadcast text are not compared. A change in one of these reaches the
  // screen only if gv_idle_cb_update or gv_idle_inout is set before the call.
  const u32 f = Flag() & k_NoticeFlags, f2 = Flag2() & k_NoticeFlags2;
  const bool same = s_Last.valid && s_Last.sms == sms && s_Last.vm == vm && s_Last.mms == mms &&
                    s_Last.mcl == gv_MclCount && s_Last.flag == f && s_Last.flag2 == f2 &&
                    std::strncmp(s_Last.name, ga_PLMNString, sizeof s_Last.name) == 0;
  if (gv_idle_cb_update == 0 && gv_idle_inout == 0 && same) return;
  // The name is left empty here and filled by CopyField, which ends it properly even if the source
  // field has no terminator.
  s_Last = Shown{sms, vm, mms, gv_MclCount, f, f2, {}, true};
  CopyField(s_Last.name, sizeof s_Last.name, ga_PLMNString, sizeof ga_PLMNString);
  gv_idle_cb_update = 0;

  // Carried out before the texts are drawn because it can replace ga_PLMNString, which DrawTexts
  // then shows.
  if (gv_IdleSearchDisplay == LK_SEARCH_REQUESTED) idle_search_start();
  // Clears the old texts to the key colour; without it, new texts would be written over the
  // previous ones.
  lk4_20DrawFillBox(Position_t{0, 0, SCREEN_W, SCREEN_W}, GREEN_KEY, 0, FRAME_IDLE);
  // The indicator bar stays above the wallpaper.
  if (gs_look.s_me.v_IndicatorMainDisplay == 1) lk_DrawIndicatorBar(FRAME_IDLE);
  // The working screen is global state, so it must be set back to the main frame after the texts.
  lcd_SetWorkingScreen(FRAME_IDLE);
  DrawTexts(sms, vm, mms);
  lcd_SetWorkingScreen(FRAME_MAIN);
  // Cleared after the drawing. StartIdleScript relies on this to tell whether the idle screen
  // still has to be drawn.
  gv_idle_inout = 0;
  MustUpdate_Idle = 0;
  idle_SK_part();
}

// ---- the calendar layout

namespace {

// What a calendar notice is about, in the order of importance.
enum : u8 { CAL_MISSED, CAL_VOICE, CAL_MMS, CAL_SMS };
// The kind is kept beside the text because InfoBoxType chooses the picture from the kinds alone.
struct CalNotice {
  u8 kind;
  Line text;
};

void ShortNotice(CalNotice* pp_Out, u8 vp_Kind, u16 vp_Text, int vp_Count) {
  pp_Out->kind = vp_Kind;
  // A negative count stands for "no number". The number follows the words here, while the other
  // layouts put it in front.
  if (vp_Count < 0) Set(&pp_Out->text, lk_get_text(vp_Text));
  else std::snprintf(pp_Out->text.text, sizeof pp_Out->text.text, "%s %d", lk_get_text(vp_Text), vp_Count);
}

// The first two notices with their short texts and counts.
u8 CalendarNotices(CalNotice* pp_Out, u16 vp_Sms, u16 vp_Vm, u16 vp_Mms) {
  u8 n = 0;
  auto add = [&](u8 kind, u16 text, int count) {
    if (n < 2) ShortNotice(&pp_Out[n++], kind, text, count);
  };
  if ((Flag() & LK_FL_MISSED_CALL) != 0 && gv_MclCount != 0) add(CAL_MISSED, TXT_CAL_MISSED, gv_MclCount);
  // -1 suppresses the number when the voice-mail count is 0.
  if ((Flag2() & LK_FL2_VOICEMAIL) != 0) add(CAL_VOICE, TXT_VOICE_MAIL, vp_Vm != 0 ? vp_Vm : -1);
  if ((Flag2() & LK_FL2_MMS_FULL) != 0) add(CAL_MMS, TXT_MMS_FULL, -1);
  // Tested apart from the full store, so both can appear; the pair of MMS kinds has its own box
  // type, 9.
  if ((Flag2() & LK_FL2_MMS_UNREAD) != 0 && vp_Mms != 0)
    add(CAL_MMS, vp_Mms == 1 ? TXT_CAL_MMS_ONE : TXT_CAL_MMS_MANY, vp_Mms);
  if ((Flag2() & LK_FL2_SMS_FULL) != 0) add(CAL_SMS, TXT_CAL_SMS_FULL, -1);
  if ((Flag2() & LK_FL2_SIM_FULL) != 0) add(CAL_SMS, TXT_CAL_SIM_FULL, -1);
  if ((Flag() & LK_FL_NEW_SMS) != 0 && vp_Sms != 0) add(CAL_SMS, vp_Sms == 1 ? TXT_NEW_SMS : TXT_NEW_SMSS, vp_Sms);
  return n;
}

// The information box's type for one notice or a pair of them.
u8 InfoBoxType(const CalNotice* pp_Notices, u8 vp_Count) {
  static constexpr u8 k_One[4] = {1, 2, 3, 4};
  // By first and second kind (the first is never the less important).
  static constexpr u8 k_Two[4][4] = {{0, 5, 6, 11}, {0, 0, 7, 12}, {0, 0, 9, 8}, {0, 0, 0, 4}};
  if (vp_Count == 0) return 0;
  if (vp_Count == 1) return k_One[pp_Notices[0].kind];
  // A missed call with voice mail gives k_Two[0][1] = 5. Two notices of kind CAL_SMS give 4, the
  // same as one, so the box then shows the first text alone. The zeros stand for pairs that the
  // order in CalendarNotices rules out. Reordering the notices means reworking this table.
  return k_Two[pp_Notices[0].kind][pp_Notices[1].kind];
}

}  // namespace

// Types start at 1, hence the index type - 1: type 5 uses picture 19. Type 0 means no notice and
// draws nothing, as does a call without either text.
void DisplayIdleInfoBox(u8 type, const char* line1, const char* line2) {
  static constexpr u8 k_Pictures[INFO_TYPES] = {17, 20, 22, 18, 19, 21, 23, 24, 25, 26, 16, 27};
  if (type == 0 || type > INFO_TYPES || (line1 == nullptr && line2 == nullptr)) return;
  const t_Image& a = Animation_Table_Binary[k_Pictures[type - 1]];
  if (a.nb_frame != 0 && a.p_FirstImg != nullptr) {
    const IconTable_t& p = a.p_FirstImg[0];
    lk4_8GraphicWindow(0, p.x, p.y, p.width, p.height, p.size, p.bit_size, p.version, p.bitmap, 0, 0);
  }
  auto write = [](s16 y, const char* text) {
    if (text != nullptr)
      lk4_10WriteWindow1(INFO_X, y, INFO_W, INFO_H, INFO_FONT, text, static_cast<int>(std::strlen(text)),
                         INFO_TEXT_FORMAT, 0, 0, WHITE, FRAME_IDLE);
  };
  // Types from 5 up have two lines, at 94 and 117. Lower types have one, at 117, and line2 is
  // ignored.
  if (type >= 5) {
    write(94, line1);
    write(117, line2);
  } else {
    write(117, line1);
  }
}

// Unlike IdleDisplay, this draws at every call, with no comparison to the last drawing, and it
// neither reads nor updates s_Last.
void IdleDisplayCalendar() {
  u16 sms = 0, vm = 0;
  if ((Flag() & (LK_FL_MISSED_CALL | LK_FL_NEW_SMS)) != 0) sms = get_sms_total_toread();
  if ((Flag2() & LK_FL2_VOICEMAIL) != 0) vm = gv_SmsNbMsgWaiting;
  const u16 mms = UnreadMms();
  lk4_20DrawFillBox(Position_t{0, 0, SCREEN_W, SCREEN_W}, GREEN_KEY, 0, FRAME_IDLE);
  if (gs_look.s_me.v_IndicatorMainDisplay == 1) lk_DrawIndicatorBar(FRAME_IDLE);
  lcd_SetWorkingScreen(FRAME_IDLE);
  char al_Name[LK_PLMN_STRING];
  CopyField(al_Name, sizeof al_Name, ga_PLMNString, sizeof ga_PLMNString);
  // The provider's name replaces the network name only when registered, not empty, enabled by its
  // flag and with gs_RFOffMode 0.
  if (Registered() && ga_SpName[0] != '\0' && (Flag2() & LK_FL2_SHOW_SPN) != 0 && gs_RFOffMode == 0)
    CopyField(al_Name, sizeof al_Name, ga_SpName, sizeof ga_SpName);
  DrawLine(CAL_NAME_Y, al_Name);
  const char* pl_Cb = (Flag() & LK_FL_CB_IDLE) != 0 ? cb1_GetReceivedCbMsg(&gs_look.v_flag) : nullptr;
  Line sl_Second;
  // The broadcast and the cost share the second line, and the broadcast wins. Here it does not
  // depend on registration.
  if (pl_Cb != nullptr && pl_Cb[0] != 0) {
    Set(&sl_Second, pl_Cb);
    DrawLine(CAL_SECOND_Y, sl_Second.text);
  } else if (CostLine(&sl_Second)) {
    DrawLine(CAL_SECOND_Y, sl_Second.text);
  }
  CalNotice al_Notice[2];
  const u8 n = CalendarNotices(al_Notice, sms, vm, mms);
  DisplayIdleInfoBox(InfoBoxType(al_Notice, n), n >= 1 ? al_Notice[0].text.text : nullptr,
                     n >= 2 ? al_Notice[1].text.text : nullptr);
  lcd_SetWorkingScreen(FRAME_MAIN);
  gv_idle_inout = 0;
  MustUpdate_Idle = 0;
  idle_SK_part();
}

void idle_SK_part() {
  const bool missed = (Flag() & LK_FL_MISSED_CALL) != 0, sms = (Flag() & LK_FL_NEW_SMS) != 0;
  const bool vm = (Flag2() & LK_FL2_VOICEMAIL) != 0, mms = (Flag2() & LK_FL2_MMS_UNREAD) != 0;
  u16 left = SK_MENU, right = SK_CONTACTS;
  // The first match decides, so a locked keypad hides the keys for waiting notices. With new
  // messages and voice mail together, the right key is the one for connecting.
  if (lk_IsKeypadLocked()) {
    left = SK_UNLOCK, right = SK_NONE;
  } else if (missed) {
    left = SK_MENU_PADDED, right = SK_VIEW;
  } else if (sms) {
    left = SK_MENU_PADDED, right = vm ? SK_CONNECT : SK_VIEW;
  } else if (vm) {
    left = SK_MENU_PADDED, right = SK_CONNECT;
  } else if (mms) {
    left = SK_MENU_PADDED, right = SK_VIEW;
  } else if ((Flag() & LK_FL_CB_SHOWN) != 0) {
    left = SK_MENU_PADDED, right = SK_VIEW;
    // Set only when the broadcast is what the right key would open, that is when no notice above
    // took precedence.
    SmsCbDisplayId = 1;
  }
  SoftkeyDisplayInvalid(SG_LOOK, left, right);
  // Covers rows 111 to 127, the 17 rows at the foot of the screen, so that both frames agree on
  // the soft keys.
  lk4_CopyScreen(FRAME_IDLE, 0, SOFTKEY_Y, SCREEN_W, SOFTKEY_H, FRAME_MAIN, 0, SOFTKEY_Y, SCREEN_W, SOFTKEY_H);
}

void SoftkeyDisplay_Invalid(u8 sg, u16 left, u16 right) { SoftkeyDisplayInvalid(sg, left, right); }

// ---- the "Searching" display

void idle_search_check() {
  if (!SearchAllowed()) return;
  gv_IdleSearchDisplay = LK_SEARCH_REQUESTED;
  gv_AnimationTimerValue = 0;
  gv_AnimationTimerId = 0;
}

void idle_search_start() {
  // Checked again, since registration may have changed after the request. If the searching text
  // already stands there, saving it would overwrite the real name in ga_PLMNsaver.
  if (!SearchAllowed() || ShowsSearching()) {
    gv_IdleSearchDisplay = LK_SEARCH_NONE;
    return;
  }
  CopyField(ga_PLMNsaver, sizeof ga_PLMNsaver, ga_PLMNString, sizeof ga_PLMNString);
  CopyField(ga_PLMNString, sizeof ga_PLMNString, lk_get_text(TXT_SEARCHING), sizeof ga_PLMNString);
  gv_IdleSearchDisplay = LK_SEARCH_SHOWN;
  RtkStopTimer(lk_TimerId(TIMER_IDLE_SEARCH));
  RtkStartTimer(lk_TimerId(TIMER_IDLE_SEARCH), LK_MMI_TASK, LK_SEARCH_TICKS, RTK_TIMER_ONE_SHOT, 1);
}

void idle_search_stop() {
  if (gv_IdleSearchDisplay == LK_SEARCH_SHOWN) {
    RtkStopTimer(lk_TimerId(TIMER_IDLE_SEARCH));
    // The saved name goes back only if the searching text is still there; a name written since
    // then is newer and is kept.
    if (ShowsSearching()) CopyField(ga_PLMNString, sizeof ga_PLMNString, ga_PLMNsaver, sizeof ga_PLMNsaver);
  }
  gv_IdleSearchDisplay = LK_SEARCH_NONE;
}

// ---- pop-ups

void Init_popup_draw(const char* text) {
  // An index out of range falls back to picture 0 instead of reading past the table. A null text
  // gives the picture alone.
  const t_Image& a = Animation_Table_Binary[GreetingMsgIcon < LK_NB_ANIM_BINARY ? GreetingMsgIcon : 0];
  if (a.nb_frame != 0 && a.p_FirstImg != nullptr) {
    const IconTable_t& p = a.p_FirstImg[0];
    lk4_8GraphicWindow(0, p.x, p.y, p.width, p.height, p.size, p.bit_size, p.version, p.bitmap, 0, 0);
  }
  if (text != nullptr)
    lk4_10WriteWindow1(10, 0, 108, SCREEN_W, POPUP_FONT, text, static_cast<int>(std::strlen(text)),
                       LK_FMT_WRAP | LK_FMT_CENTRE, 0, 0, LcdPattern == 0 ? WHITE : BLACK, 0);
  lk4_9LcdInvalidate(0, 0, SCREEN_W, SCREEN_W, 0, 0);
}

void GreetingDisplay(bool MainLCD, bool) {
  // A UCS-2 character needs at most three bytes in UTF-8, so 32 characters take up to 96, plus the
  // terminator.
  char al_Text[GREETING_CHARS * 3 + 1] = {};
  if (const u8* b = hfd2_30ReadBlockNameInRamImage(BLOCK_GREETING)) {
    ucs2 al_Chars[GREETING_CHARS + 1] = {};
    // The block holds the high byte first: 0x00, 0x41 becomes 0x0041. The loop reads 64 bytes of
    // it.
    for (u8 i = 0; i < GREETING_CHARS; ++i) al_Chars[i] = static_cast<ucs2>(b[2 * i] << 8 | b[2 * i + 1]);
    const u16 n = UCS2toUTF8byLen(al_Chars, GREETING_CHARS, reinterpret_cast<utf8*>(al_Text), sizeof al_Text - 1);
    al_Text[n] = '\0';
  }
  // Covers both a block that could not be read and a greeting that converts to nothing. sizeof
  // takes the terminator along.
  if (al_Text[0] == '\0') std::memcpy(al_Text, k_DefaultGreeting, sizeof k_DefaultGreeting);
  if (MainLCD) Init_popup_draw(al_Text);
}

void SPN_Display() {
  char al_Text[LK_SP_NAME];
  CopyField(al_Text, sizeof al_Text, ga_SpName, sizeof ga_SpName);
  Init_popup_draw(al_Text);
}

void ONS_Display() {
  char al_Name[LK_SP_NAME], al_Text[LK_SP_NAME + 64];
  CopyField(al_Name, sizeof al_Name, ga_OnsName, sizeof ga_OnsName);
  // The 64 bytes beyond the name are for the line break and the welcome text; snprintf cuts
  // whatever does not fit.
  std::snprintf(al_Text, sizeof al_Text, "%s\n%s", al_Name, lk_get_text(TXT_WELCOME));
  Init_popup_draw(al_Text);
}

// ---- queries

bool get_ext_state() {
  // True when any notice is pending, including those for which IdleDisplay has no text of its own,
  // such as a class 0 message.
  return (Flag() & (LK_FL_MISSED_CALL | LK_FL_NEW_SMS | LK_FL_SMS_CLASS0)) != 0 ||
         (Flag2() & (LK_FL2_MMS_UNREAD | LK_FL2_MMS_FULL | LK_FL2_SMS_FULL | LK_FL2_SIM_FULL | LK_FL2_VOICEMAIL |
                     LK_FL2_NOTICE_OTHER)) != 0;
}
bool chk_wap_state() { return gs_look.v_State == MMI_STATE_WAP; }
bool check_low_info() {
  // Needs both the warning mark and level 0. Once either is missing, the mark is cleared too, so
  // the state does not return until something sets gv_LowBattery again.
  if (gv_LowBattery != 0 && gv_BatLevel == 0) {
    Flag() |= LK_FL_LOW_BATTERY;
    return true;
  }
  Flag() &= ~LK_FL_LOW_BATTERY;
  gv_LowBattery = 0;
  return false;
}
bool chk_oneline_plmn_display(const char* text) {
  // Nothing to draw counts as fitting on one line.
  if (text == nullptr) return true;
  return CountImagLength(reinterpret_cast<const u8*>(text), static_cast<u16>(std::strlen(text)), LINE_FONT) <=
         SCREEN_W;
}

// ---- display sleep and wake-up

bool Check_Now_InLcdOffMode() {
  // Only for a display that is off while FolderCloseId is 0. The mark set next is what sends the
  // wake-up function into its first branch.
  if (v_dsc0_LcdCtrlStateMain == 0 || FolderCloseId != 0) return false;
  v_LcdUpdate_InLcdOffMode = 1;
  lcd_wake_from_lcdoff_to_wakeupsub();
  return true;
}

void lcd_wake_from_lcdoff_to_wakeupsub() {
  const bool off = v_dsc0_LcdCtrlStateMain != 0;
  if (off && FolderCloseId == 0 && v_LcdUpdate_InLcdOffMode != 0) {
    // A value other than 0 keeps lk1_4idle_screen from switching the display off, and
    // gv_idle_inout forces a full redraw even if nothing changed.
    gv_LcdSleep = LCD_WAKE_STATE;
    gv_IdleCheck = 0;
    gv_idle_inout = 1;
    StartWakeTimer(LK_WAKE_TICKS);
  } else if (FolderCloseId != 0 && gv_LcdSleep == 0 && gv_IdleCheck == 0 && !CheckInCallState() &&
             !CheckInAtCallState()) {
    // With FolderCloseId set and the display still awake, this starts the timer again, but not
    // during a call or an AT call.
    StartWakeTimer(LK_WAKE_CLOSED_TICKS);
  }
  // The request is used up whichever branch ran, so a later call does not act on an old one.
  v_LcdUpdate_InLcdOffMode = 0;
}

void LCD_wakeup_folder_closed() {
  // Does nothing when awake, so repeated calls do not keep restarting the timer.
  if (gv_LcdSleep == 0) return;
  gv_LcdSleep = 0;
  gv_IdleCheck = 0;
  StartWakeTimer(LK_WAKE_FOLDER_TICKS);
}

// ---- return to idle

// The call module's return to its call screen and its redial display; the
// security module's unblocking steps.
extern const t_mcc mcc_call_back_to_call[], mcc_call_display_autoredial_mode[];
extern const t_mcc mcc_sec_unblock_pin1[], mcc_sec_unblock_pin1_new[], mcc_sec_unblock_pin1_cnf[];

namespace {
// Lock-flag bits of the start-up code prompts (set while one is on screen).
enum : u32 { LOCK_PIN = 1, LOCK_PASSWORD = 4, LOCK_PUK = 0x100, LOCK_NEW_PIN = 0x200, LOCK_CONFIRM = 0x400 };

// Start-up: the prompt that was left (an emergency call, a report) comes
// back; with none, the code check.
const t_mcc* StartUpScript() {
  const u32 vl_Lock = gs_look.v_LockFlag;
  // Several bits may be set at once, and the later step of unblocking is tested first: with 0x300
  // the new-PIN prompt comes back, not the PUK prompt.
  if ((vl_Lock & LOCK_PASSWORD) != 0) return mcc_acc_phone_lock;
  if ((vl_Lock & LOCK_CONFIRM) != 0) return mcc_acc_unblock_pin1_cnf;
  if ((vl_Lock & LOCK_NEW_PIN) != 0) return mcc_acc_unblock_pin1_new;
  if ((vl_Lock & LOCK_PUK) != 0) return mcc_acc_unblock_pin1;
  if ((vl_Lock & LOCK_PIN) != 0) return mcc_acc_enter_pin1;
  return mcc_acc_pin_status_check;
}

// In service: the security module's unblocking step that was left.
const t_mcc* UnblockScript() {
  const u32 vl_Lock = gs_look.v_LockFlag;
  if ((vl_Lock & LOCK_CONFIRM) != 0) return mcc_sec_unblock_pin1_cnf;
  if ((vl_Lock & LOCK_NEW_PIN) != 0) return mcc_sec_unblock_pin1_new;
  if ((vl_Lock & LOCK_PUK) != 0) return mcc_sec_unblock_pin1;
  // Null lets StartIdleScript go on to its next candidate.
  return nullptr;
}

// Switched on by the charger: the screen by the charge.
const t_mcc* ChargingScript() {
  if (gv_full_charge_reached != 0) return mcc_lk_idle_charging_full;
  return gv_InCharge == 1 ? mcc_lk_idle_charging : mcc_lk_idle_charging_err;
}
}  // namespace

namespace {
// Starts the script the state requires; true when it was a call's or the AT
// screen's return.
bool StartIdleScript() {
  // Flags are read once, before any script runs, so the choice is made on one consistent set.
  const u32 f = Flag();
  // Keeps the charging, start-up and failure scripts from taking the screen while either kind of
  // call waits to return.
  const bool vl_InCall = (f & (LK_FL_BACK_TO_CALL | LK_FL_BACK_TO_INT_CALL)) != 0;
  if (gs_look.v_State == MMI_STATE_INIT) {
    // A call's screen is the call module's.
    if ((f & LK_FL_BACK_TO_CALL) != 0) {
      Run(mcc_call_back_to_call);
      return true;
    } else if (!vl_InCall && lk_IsChargingPowerOn() && gv_DisplayPowerOffCharging != 0) {
      Run(ChargingScript());
    } else if (!vl_InCall && GreetingStartId == 1) {
      Run(StartUpScript());
    }
  } else if (gs_look.v_State == MMI_STATE_WAIT) {
    if ((f & LK_FL_BACK_TO_CALL) != 0) {
      Run(mcc_call_back_to_call);
      return true;
    }
  } else if (gs_look.v_State == MMI_STATE_FAILURE) {
    if ((f & LK_FL_FACTORY_IDLE) != 0) {
      Run(mcc_lk_idle_screen_mat);
    } else if ((f & LK_FL_BACK_TO_CALL) != 0) {
      Run(mcc_call_back_to_call);
      return true;
    } else if (!vl_InCall && GreetingStartId == 1) {
      Run(mcc_acc_state_failure);
    }
  } else if (gs_look.v_State == MMI_STATE_OPERATIONAL) {
    // The order of this chain is the priority of the screens; the plain idle screen comes last, so
    // anything pending is shown before it.
    if ((f & LK_FL_FACTORY_IDLE) != 0) {
      Run(mcc_lk_idle_screen_mat);
    } else if ((f & LK_FL_BACK_TO_INT_CALL) != 0) {
      // Leaves with false, as do the other branches without a return of their own, so
      // lk1_4idle_screen does not try again after it.
      Run(mcc_int_back_to_call);
    } else if ((f & LK_FL_AUTO_REDIAL) != 0) {
      Run(mcc_call_display_autoredial_mode);
    } else if ((f & LK_FL_BACK_TO_CALL) != 0) {
      // A PC's data call has the flag until its connection starts; the call
      // module's return sends it to the AT screen.
      Run(mcc_call_back_to_call);
      return true;
    } else if (const t_mcc* pl_Unblock = UnblockScript()) {
      Run(pl_Unblock);
    } else if (CheckInAtCallState()) {
      Run(mcc_at_back_to_at_screen);
      return true;
    } else if ((f & LK_FL_SMS_CLASS0) != 0) {
      Run(mcc_lk_sms_class_0_screen);
    } else if (GreetingEnded() && gv_RFOnAskFlag != 0) {
      // Started in offline mode: asked once whether to stay so.
      gv_RFOnAskFlag = 0;
      Run(mcc_lk_confirm_offline_mode);
    } else if (GreetingEnded() && (gv_idle_inout != 0 || MustUpdate_Idle != 0)) {
      if (MMIWatchdogTimer == 1) MMIWatchdogDisable();
      powerinputkeycheckflag = 255;
      // The drawing clears the other mark.
      MustUpdate_Idle = 0;
      lk_SetMenuType(MENU_NONE);
      // Runs after MustUpdate_Idle is cleared, so a mark set by the script itself survives. If the
      // script already drew the texts, gv_idle_inout is 0 by now and the drawing below is skipped.
      Run(mcc_lk_idle_screen);
      // A running built-in wallpaper keeps its frames: the texts it composes
      // are drawn anew here (the next frame shows them).
      if (gv_idle_inout != 0 && AnimationTimerId == IDLE_ANIMATION) IdleDisplay();
    }
  } else if (gs_look.v_State == MMI_STATE_WAP) {
    if ((f & LK_FL_BACK_TO_AT) != 0 && (f & LK_FL_AT_SCREEN_KEEP) == 0) {
      Run(mcc_at_back_to_at_screen);
      return true;
    }
  }
  return false;
}
}  // namespace

void lk1_4idle_screen() {
  // A call's or the AT screen's return that ended at once, having cleared
  // its flag (no call left to show), leaves the screen to the next in order
  // now, not at the next message. Each turn clears a flag; a few suffice.
  constexpr int k_MaxReturns = 4;
  for (int i = 0; i < k_MaxReturns; ++i) {
    const u32 vl_Before = Flag();
    // Goes round again only if a call or AT return was started, no script is left running and the
    // flags changed. Without the flag comparison, the same return could be chosen at each turn.
    if (!StartIdleScript() || gs_look.s_me.v_State != MCC_ZERO_S || Flag() == vl_Before) break;
  }
  if (lk_PowerOnSequence()) return;
  // Switches the display off only on a finished idle check with no call of either kind.
  // gv_LcdSleep then becomes 1, which stops a second request on the next pass.
  if (FolderCloseId != 0 && gv_LcdSleep == 0 && gv_IdleCheck != 0 && !CheckInCallState() && !CheckInAtCallState()) {
    lk4_LcdCtrlReq(LCD_CTRL_OFF, 0);
    gv_LcdSleep = 1;
    // No animation frames are needed while the display is off.
    RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
  }
}
