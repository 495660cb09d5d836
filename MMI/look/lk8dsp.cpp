// Display, icon, soft-key and animation instructions, the timed text and
// the text objects of scripts; the image and text-object widgets.
#include <cstring>

#include "call.h"
#include "din3gd.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "melody.h"
#include "mms.h"
#include "rtke.h"
#include "settings.h"
#include "trace.h"
#include "lk8instr.h"

// Carries out the display instructions of scripts: areas, texts, fills, soft keys, icons,
// animations, pictures and text objects. A handler reads its operands from pp_Me->p_mcc, draws,
// and in most cases finishes through Next. The timed text and the scrolled text instead set
// v_State and return; their second handlers, ending in S, then take the messages until a timer, a
// key or an indication ends the wait. Animation handlers share AnimationTimerId, AnimationTimerV
// and the current-frame globals with DisplayAnimation, so the id must be set before loading and
// the duration checked before drawing.
u16 f_color;
// The instruction that last started each animation, with two of its operands and its mode, indexed
// by animation id and written by lk8_MccAnimation.
t_AnimData AnimationId[LK_NB_ANIM_DATA];
t_AnimData IconId[LK_NB_ANIM_ICON_SLOTS];
// Owned here as kernel memory: lk_ReleaseAgif gives it back, and null means that none is held.
u8* p_agif_file;
u8 SaveIdleAnimation, gv_SMS_Reject, GreetingEndflag, SmsSendingSliding;
// Read as a string by lk8_MccScrollText, which first forces the last byte to 0 so that the text is
// terminated even when the buffer is full.
char UssdNotify[LK_USSD_NOTIFY_BYTES];
// The text object registered last, or null when the registration gave none.
t_DspText* gs_DspText;

namespace {

using lkinstr::M;
using lkinstr::IsOp;
using lkinstr::IsTimer;
using lkinstr::IsKey;
using lkinstr::IsInd;
using lkinstr::InCall;
using lkinstr::InStk;
using lkinstr::Stop;
using lkinstr::Next;
using lkinstr::Keep;

// The values 0xFFF1 to 0xFFF5 are codes for the current theme's colours, resolved in BoxColour.
// TEXT_OF_BUFFER in place of a text id selects the edit buffer, and KEEP leaves a picture's own
// coordinate in force.
enum : u16 { COLOUR_TITLE = 0xFFF1, COLOUR_SOFT = 0xFFF2, COLOUR_LIST = 0xFFF3, COLOUR_LIST_ACTIVE = 0xFFF4,
             COLOUR_ONE_LINE = 0xFFF5, WHITE = 0xFFFF, BLACK = 0x0000, TEXT_OF_BUFFER = 65535,
             TXT_SENDING = 1933, TXT_RETRIEVING = 2409, TXT_MMS_SENDING = 2137, LABEL_SPK_ON = 183,
             LABEL_SPK_OFF = 184, KEEP = 255 };
enum : u8 { ICON_EXIT = 13, LABEL_EXIT_LOOK = 44, ICON_MUTE_WHITE = 89, ICON_HELP = 90, ICON_MUTE_DARK = 143,
            ICON_MMS_PROGRESS = 105, NOSIM_IMAGE = 30, DOTS_MARGIN = 15, STYLE_CUT = 11, STYLE_USSD = 4 };
enum : u16 { RESTORE_WAIT = 4, RESTORE_IND = 128 };
constexpr u16 ka_ExitLabels[] = {11, 18, 26, 31, 36, 44, 55, 68, 73, 78, 84, 96, 103, 113, 115, 128, 129, 146};

// Seconds as kernel ticks: s x 1,000,000 / 9230 + 1.
u32 SecTicks(u32 s) { return s * 1000000u / 9230u + 1; }
void StartSec(u8 vp_Timer, u32 s) {
  Stop(vp_Timer);
  RtkStartTimer(lk_TimerId(vp_Timer), LK_MMI_TASK, SecTicks(s), RTK_TIMER_ONE_SHOT, 1);
}
// Takes the precision from lk_AnimPrecision, so longer waits are allowed a coarser one, whereas
// StartSec uses a fixed 1.
void StartMs(u8 vp_Timer, u32 ms) {
  Stop(vp_Timer);
  RtkStartTimer(lk_TimerId(vp_Timer), LK_MMI_TASK, lk_MsTicks(ms), RTK_TIMER_ONE_SHOT, lk_AnimPrecision(ms));
}
s16 S(u16 v) { return static_cast<s16>(v); }

// Nothing is copied here: for TEXT_OF_BUFFER the result is the edit buffer's own string, with an
// empty string standing in for null. Other ids return whatever lk_get_text gives.
const char* Text(u16 vp_Id) {
  if (vp_Id == TEXT_OF_BUFFER) {
    lk3_1SetEditBufferPosition(1);
    const char* s = lk3_3ReadEditBuffer();
    return s != nullptr ? s : "";
  }
  return lk_get_text(vp_Id);
}
// The count stops at 32767, so it fits a signed 16-bit length. The string must not be null.
int Len(const char* s) { return static_cast<int>(strnlen(s, 0x7FFF)); }

// Colour of a box instruction: codes with the table flag, or the value.
u16 BoxColour(u8 vp_Coded, u16 vp_Value) {
  // Without the flag even 0xFFF1 is a plain colour value. With it, a code that is not listed gives
  // MainBackgroundColor.
  if (vp_Coded != 1) return vp_Value;
  switch (vp_Value) {
    case COLOUR_TITLE: return TitleColor;
    case COLOUR_SOFT: return SoftColor;
    case COLOUR_LIST: return ListNormalColor;
    case COLOUR_LIST_ACTIVE: return ListActiveColor;
    case COLOUR_ONE_LINE: return ListOneLineColor;
    default: return MainBackgroundColor;
  }
}

void DrawAnimFrame(u8 rop) {
  if (aGraphic == nullptr) return;
  lk4_8GraphicWindow(0, ax_pos, ay_pos, awidth, aheight, asize, abit_size, aversion, aGraphic, rop, 0);
}

// The idle animation moves: a built-in wallpaper, a timed user file, or an
// animation chosen in place of a picture.
bool IdleAnimates() {
  if (gv_wallpaper < LK_WALLPAPER_MBOX) return true;
  // Reads the duration of the loaded frame, so the answer holds only after DisplayAnimation has
  // run for the idle animation.
  if (gv_wallpaper >= LK_WALLPAPER_FILE && aduration != 0 && aduration != 0xFFFF) return true;
  return gv_AniOrPicture == 1;
}

// Draws the loaded frame of a screen animation by its id.
void DrawScreenAnimation(u8 id) {
  switch (id) {
    case IDLE_ANIMATION:
      gv_SMS_Reject = 0;
      GreetingEndflag = 0;
      // The flag is cleared as it is found, so the backlight call is made at most once for each
      // time the flag is set, and not at all while FolderCloseId is nonzero.
      if ((gs_look.v_flag & LK_FLAG_STARTED) != 0) {
        gs_look.v_flag &= ~LK_FLAG_STARTED;
        if (FolderCloseId == 0) lk4_BackLight(0, 0, true);
      }
      IdleDisplay();
      // The whole composed screen is saved here, while ani_timer_display refreshes only the strip
      // from y 111 down. The copy must precede the frame, which is combined with it.
      CopyMemToMem(Position_t{0, 0, 128, 128}, 3, 0);
      // Under the texts and bars just composed, as each next frame is.
      DrawAnimFrame(lk_IdleFrameRop());
      break;
    case SMS_SENDING_ANIMATION: {
      DrawAnimFrame(0);
      if (InStk()) {
        const char* s = lk3_3ReadEditBuffer();
        // An empty or missing edit buffer falls back to the standard sending text.
        const char* t = s != nullptr && s[0] != 0 ? s : lk_get_text(TXT_SENDING);
        lk4_10WriteWindow1(0, 79, 128, 16, 7, t, Len(t), LK_FMT_CENTRE, 0, 0, 0, 0);
      }
      // The band ends at y 111 in both cases: 95 leaves 16 rows to fill, 79 leaves 32.
      const s16 y = static_cast<s16>(SmsSendingSliding != 0 ? 95 : 79);
      FillBoxColorInvalid(0, y, 128, static_cast<s16>(111 - y), LcdPattern == 0 ? BLACK : WHITE);
      break;
    }
    case MMS_RETRIEVING_ANIMATION:
    case MMS_RETRIEVING_ANIMATION_WHITE:
    case MMS_SENDING_ANIMATION:
    case MMS_SENDING_ANIMATION_WHITE: {
      DrawAnimFrame(arop);
      // The strip from y 79 to 110 is cleared after the frame and before the bar, the progress and
      // the text, which all go on top of it.
      FillBoxColorInvalid(0, 79, 128, 32, LcdPattern == 0 ? BLACK : WHITE);
      lk_GetIconInfo(ICON_MMS_PROGRESS);
      if (IGraphic != nullptr)
        lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop, 0);
      mms1_44RetrievingAnimation();
      const bool retrieving = id == MMS_RETRIEVING_ANIMATION || id == MMS_RETRIEVING_ANIMATION_WHITE;
      const char* t = lk_get_text(retrieving ? TXT_RETRIEVING : TXT_MMS_SENDING);
      lk4_10WriteWindow1(0, 95, 128, 16, 7, t, Len(t), LK_FMT_CENTRE, 0, 0, 0, 0);
      break;
    }
    case WALLPAPER_ANIMATION:
      FillBoxColorInvalid(0, 0, 128, 128, BLACK);
      DrawAnimFrame(arop);
      Set_DisplayWallpaper(gv_WallpaperIndex);  // the browser's bars over each frame
      break;
    default:
      DrawAnimFrame(arop);
      break;
  }
  if (Is_callanimation(id)) {
    SaveIdleAnimation = 0;
    // The frame was drawn over the line mark, so the mark is put back after it. The stored value
    // is one above the table index.
    if (gv_AlsLine_info != 0) lk_DspAlsLineInfo(static_cast<u8>(gv_AlsLine_info - 1));
  }
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

}  // namespace

bool lk_IsExitLabel(u16 vp_Label) {
  for (u16 l : ka_ExitLabels)
    if (l == vp_Label) return true;
  return false;
}

// ---------------------------------------------------------------- widgets

void Reg_Draw_Image(const Position_t* p_rect, u8 v_Store_type, u16 v_ImgId, u16 v_BkColor, u8 rop, u16 v_mode) {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "Reg_Draw_Image(t_DspImage:%d )", v_ImgId);
  t_DspImage r{};
  lk_get_image_info(&r, v_Store_type, v_ImgId);
  lk_get_image_frame_info(&r.s_CurrentFrameImage, v_Store_type, v_ImgId, 0);
  const IconTable_t& f = r.s_CurrentFrameImage;
  // Without a rectangle the image keeps the place and size of its own frame 0, and the positioning
  // mode is 6 instead of v_mode.
  if (p_rect != nullptr)
    lk_set_image_position(&r, p_rect->x, p_rect->y, p_rect->w, p_rect->h, v_mode);
  else
    lk_set_image_position(&r, static_cast<u16>(f.x), static_cast<u16>(f.y), static_cast<u16>(f.width),
                          static_cast<u16>(f.height), 6);
  r.v_BkColor = v_BkColor;
  r.v_rop = rop;
  r.v_mode = v_mode;
  lk9_image_register_ext(&r, v_BkColor, rop, v_mode);
  lk9_image_display(&r);
}

// Shortens a text to the lines its style can show and ends it with three dots. The result is
// either pp_Text itself or pp_Buf, so both must stay valid while it is used. Other styles, texts
// that fit and cuts too long for the buffer come back unchanged.
const char* lk_CutTextWithDots(const char* pp_Text, u8 vp_Style, char* pp_Buf, u16 vp_BufBytes) {
  if (pp_Text == nullptr || vp_Style >= LK_NB_DSPTEXT_STYLES) return pp_Text;
  const t_DspTextExtInfo& e = ga_DspTextExtInfoTable[vp_Style];
  if (e.ExtType != STYLE_CUT) return pp_Text;
  // A temporary text object is laid out only to learn where the lines break; it is not displayed.
  t_DspText probe{};
  lk_SetDspText(&probe, vp_Style, pp_Text);
  MakeDspTextComData(&probe);
  const kdxTextInfo_t& ti = probe.Text.textinfo;
  const u16 shown = probe.Text.scrollinfo.lines_per_page;
  const char* out = pp_Text;
  if (shown != 0 && ti.nb_lines > shown && ti.lines != nullptr) {
    const kdxTextLineInfo_t& last = ti.lines[shown - 1];
    // Space for the dots is kept free at the end of the last visible line. At a width of 120 there
    // is room for 105, so ten characters of width 10 are kept and the eleventh is dropped.
    const u16 room = probe.TextPos.w > DOTS_MARGIN ? static_cast<u16>(probe.TextPos.w - DOTS_MARGIN) : 0;
    const char* p = pp_Text + last.offset;
    u16 used = 0, take = 0;
    while (take < last.length && p[take] != 0) {
      u8 nb = 1;
      const u16 w = kreGetFontWidth(e.TextStyle.fontsize, e.TextStyle.fontstyle, p + take, &nb);
      // A reported character length of 0 would keep the loop on the same byte for ever, so it
      // counts as 1.
      if (nb == 0) nb = 1;
      if (used + w > room) break;
      used = static_cast<u16>(used + w);
      take = static_cast<u16>(take + nb);
    }
    const u32 n = u32{last.offset} + take;
    // The 4 bytes are the three dots and the closing 0: with a buffer of 1024 at most 1020 bytes
    // of text can be kept.
    if (n + 4 <= vp_BufBytes) {
      std::memcpy(pp_Buf, pp_Text, n);
      std::memcpy(pp_Buf + n, "...", 4);
      out = pp_Buf;
    }
  }
  // Must come after the last use of ti and its line table, which belong to the probe.
  lk_DspText_TextDestroy(&probe);
  return out;
}

// Clearing the pointer makes a second call do nothing, so the stop paths can call this without
// knowing whether a file is held.
void lk_ReleaseAgif() {
  if (p_agif_file != nullptr) {
    RtkReleaseMemory(p_agif_file);
    p_agif_file = nullptr;
  }
}

// ---------------------------------------------------------------- areas, texts, fills

u16 lk8_MccSetFmt(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // The area is kept in globals for later instructions; lk8_MccBoxDsp and lk8_MccBoxFill draw in
  // it, so a script has to set it before them.
  fx_pos = S(m->v_attrib2), fy_pos = S(m->v_attrib3), f_width = S(m->v_attrib4), f_height = S(m->v_attrib5);
  return Next(pp_Me);
}

u16 lk8_MccFmtDisplay(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  f_font = static_cast<u8>(m->v_attrib2);
  const char* s = Text(m->v_attrib3);
  lk4_10WriteWindow(s, Len(s), m->v_attrib4, static_cast<u8>(m->v_attrib5), 0, 0, 0);
  return Next(pp_Me);
}

u16 lk8_MccDisplay(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const char* s = Text(m->v_attrib3);
  lk4_7WriteWindow(static_cast<char>(m->v_attrib2), s, Len(s), m->v_attrib4,
                   m->v_ctrl_code == MCC_DISPLAY ? 1 : 0, 0);
  return Next(pp_Me);
}

u16 lk8_MccFillScreen(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const s16 x = S(m->v_attrib1), y = S(m->v_attrib2), w = S(m->v_attrib3), h = S(m->v_attrib4);
  // The MCC_FILLSCREEN form takes the colour as it stands; the other form also translates
  // COLOUR_SOFT, though no other colour code.
  if (m->v_ctrl_code == MCC_FILLSCREEN)
    FillBoxColor(x, y, w, h, m->v_attrib5);
  else
    FillBoxColorInvalid(x, y, w, h, m->v_attrib5 == COLOUR_SOFT ? SoftColor : m->v_attrib5);
  return Next(pp_Me);
}

u16 lk8_MccClearFmt(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const s16 x = S(m->v_attrib2), y = S(m->v_attrib3), w = S(m->v_attrib4), h = S(m->v_attrib5);
  if (m->v_ctrl_code == MCC_CLEAR_FMT)
    FillBoxColor(x, y, w, h, WHITE);
  else
    FillBoxColorInvalid(x, y, w, h, WHITE);
  return Next(pp_Me);
}

u16 lk8_MccClearDisplay(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // True selects the plain clearing functions and false the ones whose names end in Invalid.
  const bool invalid = m->v_ctrl_code == MCC_CLEAR_DISPLAY;
  const u16 code = m->v_attrib2;
  // 26 is a code of its own for the whole screen, so it is not split into the two halves used
  // below.
  if (code == 26) {
    if (invalid) ClearAllScreen();
    else ClearAllScreenInvalid();
  } else {
    // The high four bits are the first line and the low four the number of lines, each 16 pixels:
    // 0x23 clears 48 rows from y 32.
    const s16 y = static_cast<s16>(16 * ((code >> 4) & 0x0F)), h = static_cast<s16>(16 * (code & 0x0F));
    if (invalid) FillBoxColor(0, y, 128, h, WHITE);
    else FillBoxColorInvalid(0, y, 128, h, WHITE);
  }
  return Next(pp_Me);
}

u16 lk8_MccClearScreen(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const Position_t p{m->v_attrib1, m->v_attrib2, m->v_attrib3, m->v_attrib4};
  ClearScreen(&p);
  return Next(pp_Me);
}

u16 lk8_MccBackDisplay(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  lk4_14BackLcdInvalidate(S(m->v_attrib2), S(m->v_attrib3), S(m->v_attrib4), S(m->v_attrib5), 1);
  return Next(pp_Me);
}

u16 lk8_MccScreenDisplay(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  lk4_9LcdInvalidate(S(m->v_attrib2), S(m->v_attrib3), S(m->v_attrib4), S(m->v_attrib5), 0, 0);
  return Next(pp_Me);
}

u16 lk8_MccBoxDsp(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u16 c = BoxColour(m->v_attrib1, m->v_attrib2);
  const u8 lw = static_cast<u8>(m->v_attrib3);
  if (m->v_attrib4 == 1) DrawBoxInvalidColor(fx_pos, fy_pos, f_width, f_height, lw, c);
  else DrawBoxColor(fx_pos, fy_pos, f_width, f_height, lw, c);
  return Next(pp_Me);
}

u16 lk8_MccBoxFill(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u16 c = BoxColour(m->v_attrib1, m->v_attrib2);
  if (m->v_attrib3 == 1) FillBoxColorInvalid(fx_pos, fy_pos, f_width, f_height, c);
  else FillBoxColor(fx_pos, fy_pos, f_width, f_height, c);
  return Next(pp_Me);
}

u16 lk8_MccTitle(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  CopyMenuTextTitle(lk_get_text(m->v_attrib2), m->v_attrib3);
  return Next(pp_Me);
}

u16 lk8_MccDispTitle(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  Reg_Draw_Title(lk_get_text(m->v_attrib2), static_cast<u8>(m->v_attrib3), static_cast<u8>(m->v_attrib4));
  return Next(pp_Me);
}

// ---------------------------------------------------------------- soft keys

u16 lk8_MccSkDisplay(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 slot = m->v_attrib1;
  const u16 left = m->v_attrib3, right = m->v_attrib4;
  const char* sl = nullptr;
  const char* sr = nullptr;
  u8 il = 0, ir = 0;
  // In this group label 44 alone becomes the exit icon, on either side. In the other groups only
  // the right label can, by the list in lk_IsExitLabel. A side with an icon keeps its text null,
  // and label 0 gives neither.
  if (slot == SG_LOOK) {
    if (left == LABEL_EXIT_LOOK) il = ICON_EXIT;
    else sl = left != 0 ? lk_get_sofk(left) : nullptr;
    if (right == LABEL_EXIT_LOOK) ir = ICON_EXIT;
    else sr = right != 0 ? lk_get_sofk(right) : nullptr;
  } else {
    sl = left != 0 ? lk_get_sofk(left) : nullptr;
    if (lk_IsExitLabel(right)) ir = ICON_EXIT;
    else sr = right != 0 ? lk_get_sofk(right) : nullptr;
  }
  u16 middle = 0;
  // The mute icon shows only in the call group while muted and not in the wait state; the help
  // icon belongs to the SG_ST group alone.
  if (slot == SG_CALL && gv_Mute != 0 && gv_waitstate_flag == 0)
    middle = LcdPattern != 0 && LcdPattern != 1 ? ICON_MUTE_DARK : ICON_MUTE_WHITE;
  else if (slot == SG_ST && gv_HelpInfo != 0)
    middle = ICON_HELP;
  // The label numbers are kept, not the texts or icons made from them, so the exit icon does not
  // hide which label was set.
  gs_Softkey = {slot, left, right, 0};
  Reg_Draw_Softkey(sl, il, sr, ir, nullptr, middle, static_cast<u8>(m->v_attrib5));
  if (slot == SG_CALL && (right == LABEL_SPK_ON || right == LABEL_SPK_OFF)) gv_Loud_Spk_flag2 = 1;
  return Next(pp_Me);
}

u16 lk8_MccSgSkDisplay(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  if (m->v_ctrl_code == MCC_SG_SKDISPLAY)
    SoftkeyDisplay(m->v_attrib1, m->v_attrib3, m->v_attrib4);
  else
    SoftkeyDisplayInvalid(m->v_attrib1, m->v_attrib3, m->v_attrib4);
  return Next(pp_Me);
}

// ---------------------------------------------------------------- indicators and icons

u16 lk8_MccIcon(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  lk_ConvertIndicator(m->v_attrib1, static_cast<u8>(m->v_attrib2));
  return Next(pp_Me);
}

u16 lk8_MccIcon1Line(t_me* pp_Me) {
  if (pp_Me->p_mcc->v_attrib1 == 1) {
    pp_Me->v_IndicatorMainDisplay = 1;
    lk_DisplayIndicator(1, pp_Me->v_IndicatorSubDisplay);
  }
  return Next(pp_Me);
}

u16 lk8_MccNothing(t_me* pp_Me) { return Next(pp_Me); }

u16 lk8_MccInitDisplayContext(t_me*) { return 1; }

u16 lk8_MccSetIndicator(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  lk_SetIndicator(m->v_attrib1, static_cast<u8>(m->v_attrib2), static_cast<u8>(m->v_attrib3),
                  static_cast<u8>(m->v_attrib4));
  return Next(pp_Me);
}

u16 lk8_MccDisplayIndicator(t_me* pp_Me) {
  lk_SetIndicatorFlag(pp_Me, pp_Me->p_mcc->v_attrib1);
  lk_DisplayIndicator(pp_Me->v_IndicatorMainDisplay, pp_Me->v_IndicatorSubDisplay);
  return Next(pp_Me);
}

u16 lk8_MccCursor(t_me* pp_Me) {
  if (pp_Me->p_mcc->v_attrib1 != 1) DisableCursor();
  return Next(pp_Me);
}

u16 lk8_MccSetIcon(t_me* pp_Me) {
  IconTimerId = pp_Me->p_mcc->v_attrib1;
  return Next(pp_Me);
}

u16 lk8_MccDspIcon(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // One operand holds two values: 0x14 is mode 4 with inv 1.
  const u8 mode = m->v_attrib1 & 0x0F, inv = static_cast<u8>(m->v_attrib1 >> 4);
  // Mode 4 starts the icon over at frame 0. Mode 5 shows the frame already reached and lets the
  // operands replace its place and size.
  if (mode == 4) {
    IconTimerV = 0;
    DisplayIcon(0);
    if (IGraphic != nullptr)
      lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop,
                         inv == 1 ? 1 : 0);
  } else if (mode == 5) {
    DisplayIcon(IconTimerV);
    // Because 255 means that the picture's own value stays, 255 itself cannot be set as a
    // coordinate or size.
    if (m->v_attrib2 != KEEP) Ix_pos = S(m->v_attrib2);
    if (m->v_attrib3 != KEEP) Iy_pos = S(m->v_attrib3);
    if (m->v_attrib4 != KEEP) Iwidth = S(m->v_attrib4);
    if (m->v_attrib5 != KEEP) Iheight = S(m->v_attrib5);
    if (IGraphic != nullptr)
      lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop, 1);
  }
  return Next(pp_Me);
}

// ---------------------------------------------------------------- animations

u16 lk8_MccDspAnim(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 id = static_cast<u8>(m->v_attrib3);
  switch (m->v_attrib4) {
    case 1:
    case 2:
      Stop(TIMER_ANIMATION);
      AnimationTimerV = 0;
      // Has to be set before the load, as DisplayAnimation reads the id from here. It also clears
      // the id when the sequence ends, which is why the next step tests it again.
      AnimationTimerId = id;
      DisplayAnimation(0);
      if (AnimationTimerId == 0 || aduration == 0xFFFF) break;
      StartMs(TIMER_ANIMATION, aduration);
      if (aGraphic != nullptr)
        lk4_8GraphicWindow(0, ax_pos, ay_pos, awidth, aheight, asize, abit_size, aversion, aGraphic, arop, 1);
      break;
    case 3:
      // Tested before the id is cleared, since afterwards nothing would tell that the file belongs
      // to the stopped animation.
      if (AnimationTimerId == MBOX_ANIMATION) lk_ReleaseAgif();
      AnimationTimerV = AnimationTimerId = 0;
      pp_Me->v_TimerId = 0;
      Stop(TIMER_ANIMATION);
      break;
    case 0:
      if (AnimationTimerId == MBOX_ANIMATION) lk_ReleaseAgif();
      // The stop takes effect only for the animation that is running, so a script stopping its own
      // finished one does not end its successor.
      if (id == AnimationTimerId) {
        AnimationTimerId = 0;
        pp_Me->v_TimerId = 0;
        Stop(TIMER_ANIMATION);
        Stop(TIMER_TEXT_SHIFT);
      }
      break;
    default:
      break;
  }
  return Next(pp_Me);
}

// Modes 0 and 3 stop the icon if it is the running one, mode 1 starts it, and mode 2 only records
// it as current, without loading, drawing or timing a frame.
u16 lk8_MccDspAnimIcon(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 mode = m->v_attrib1 & 0x0F, inv = static_cast<u8>(m->v_attrib1 >> 4);
  const u16 slot = m->v_attrib2;
  if (mode == 0 || mode == 3) {
    if (slot == AnimIconTimerId) {
      pp_Me->v_ITimerId = 0;
      AnimIconTimerId = 0;
      if (slot < LK_NB_ANIM_ICON_SLOTS) IconId[slot] = {};
      Stop(TIMER_ICON);
    }
    return Next(pp_Me);
  }
  // An icon that already runs is left alone, so repeating the instruction does not throw it back
  // to frame 0.
  if (mode == 1 && slot == AnimIconTimerId) return Next(pp_Me);
  if (mode != 1 && mode != 2) return Next(pp_Me);
  if (slot >= LK_NB_ANIM_ICON_SLOTS) return Next(pp_Me);
  Stop(TIMER_ICON);
  AnimIconTimerV = 0;
  AnimIconTimerId = slot;
  IconId[slot] = {m, m->v_attrib3, m->v_attrib4, mode};
  if (mode == 1) {
    DisplayAnimIcon(0);
    // DisplayAnimIcon clears the id when it meets the end marker or runs past the table; there is
    // then nothing to draw or time.
    if (AnimIconTimerId == 0) return Next(pp_Me);
    if (AnimIduration != 0xFFFF) StartMs(TIMER_ICON, AnimIduration);
    if (AnimIGraphic != nullptr)
      lk4_8GraphicWindow(0, AnimIx_pos, AnimIy_pos, AnimIwidth, AnimIheight, AnimIsize, AnimIbit_size,
                         AnimIversion, AnimIGraphic, AnimIrop, inv == 0 ? 1 : 0);
  }
  return Next(pp_Me);
}

u16 lk8_MccAnimation(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 mode = m->v_attrib1;
  const u16 id = m->v_attrib2;
  if (mode == 3) {
    // A stop for another animation than the running one is passed over without touching the
    // timers.
    if (id == AnimationTimerId) {
      if (id == MBOX_ANIMATION) lk_ReleaseAgif();
      AnimationTimerV = AnimationTimerId = 0;
      ClearTimerId(static_cast<u8>(id));
      Stop(TIMER_ANIMATION);
      Stop(TIMER_TEXT_SHIFT);
    }
    return Next(pp_Me);
  }
  if (mode != 1 && mode != 2 && mode != 4) {
    // Scripts start with 1 or 4; any other mode is a script fault.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LK_GD_ANIMATION_MODE | mode);
    return Next(pp_Me);
  }
  // The id indexes AnimationId below, so it is checked before the running animation is disturbed.
  if (id >= LK_NB_ANIM_DATA) return Next(pp_Me);
  const u8 aid = static_cast<u8>(id);
  bool keep = false;
  // Starting the running animation again by mode 1 or 4 keeps its frame number, so it goes on
  // smoothly. Call animations begin at frame 0 each time, and a built-in idle wallpaper is left
  // entirely as it is, not even redrawn.
  if ((mode == 1 || mode == 4) && aid == AnimationTimerId && !Is_callanimation(aid)) {
    if (aid == IDLE_ANIMATION && gv_wallpaper < LK_WALLPAPER_MBOX) return Next(pp_Me);
    keep = true;
  }
  Stop(TIMER_ANIMATION);
  AnimationId[aid] = {m, m->v_attrib3, m->v_attrib4, mode};
  if (!keep) AnimationTimerV = 0;
  AnimationTimerId = aid;
  pp_Me->v_TimerId = aid;
  // Loads with the frame number settled above, 0 or the kept one. The duration it leaves decides
  // both the end test and the timer.
  DisplayAnimation(AnimationTimerV);
  if (AnimationTimerId == 0 || aduration == 0xFFFF) return Next(pp_Me);
  // A still idle picture gets no timer but is drawn all the same.
  if (aid != IDLE_ANIMATION || IdleAnimates()) StartMs(TIMER_ANIMATION, aduration);
  DrawScreenAnimation(aid);
  return Next(pp_Me);
}

// ---------------------------------------------------------------- pictures

u16 lk8_MccSetAnimation(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 rop = static_cast<u8>(m->v_attrib3);
  // Operands 1 to 11 select pictures 0 to 10 of the LK_STORE_OGM store; anything else falls back
  // to picture 0 of the binary store.
  if (m->v_attrib1 >= 1 && m->v_attrib1 <= 11)
    Reg_Draw_Image(nullptr, LK_STORE_OGM, static_cast<u16>(m->v_attrib1 - 1), 0, rop, 0);
  else
    Reg_Draw_Image(nullptr, LK_STORE_BINARY, 0, 0, rop, 0);
  return Next(pp_Me);
}

u16 lk8_MccSetImage(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  u16 c = m->v_attrib5;
  // 1 stands for white or black according to LcdPattern, and 0xFF00 to 0xFF20 are looked up as
  // global colours; other values are used directly.
  if (c == 1) c = LcdPattern == 0 ? WHITE : BLACK;
  else if (c >= 0xFF00 && c <= 0xFF20) c = lk_GetGlobalColor(c);
  Reg_Draw_Image(nullptr, m->v_attrib1, m->v_attrib2, c, static_cast<u8>(m->v_attrib3), m->v_attrib4);
  return Next(pp_Me);
}

u16 lk8_MccScreenNoSim(t_me* pp_Me) {
  const u16 text = pp_Me->p_mcc->v_attrib2;
  DrawHLine(0, 14, 128, 97, WHITE, 0);
  Reg_Draw_Image(nullptr, LK_STORE_BINARY, NOSIM_IMAGE, WHITE, 7, 32);
  const char* s = text != 0 ? lk_get_text(text) : nullptr;
  // With text id 0 or an empty text the picture stands alone.
  if (s != nullptr && s[0] != 0) {
    f_color = LcdPattern == 0 ? WHITE : BLACK;
    lk4_10WriteWindow1(10, 76, 108, 35, 3, s, Len(s), LK_FMT_CENTRE | LK_FMT_WRAP, 0, 0, f_color, 0);
  }
  return Next(pp_Me);
}

// ---------------------------------------------------------------- timed text

u16 lk8_MccTDisplay(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  DspTimeReport(Text(m->v_attrib3), static_cast<u8>(m->v_attrib4), 0);
  // The state set below hands the following messages to lk8_MccTDisplayS, which waits for exactly
  // this timer.
  StartSec(TIMER_DISPLAY, m->v_attrib2);
  pp_Me->v_State = MCC_TDISPLAY_S;
  pp_Me->v_MsgToBeRestored = RESTORE_IND;
  return 1;
}

u16 lk8_MccTDisplayS(t_me* pp_Me) {
  if (M().v_IsTimer) {
    // Other timers leave the state as it is, so the text stays until its own time is up.
    if (!IsTimer(TIMER_DISPLAY)) return 1;
    pp_Me->v_State = 0;
    return Next(pp_Me);
  }
  // Keys neither shorten the display nor move the script on.
  if (IsKey()) return 1;
  // These indications are picked out before the general test below, which would otherwise stop the
  // timer and cut the text short.
  switch (M().v_OperationType) {
    case lknav::APPI_CALL_NOTIFICATION_IND:
    case lkop::APPI_CALL_ASYNC_DISCONNECT_IND:
    case 0x346B:  // MAPI_ATP_BYTE_COUNT_IND
    case lkop::APPI_PAP_BAT_FIELD_STATUS_IND:
    case 0x2D63:  // APPI_CALL_MO_ALERT_IND
    case 0x2D73:  // APPI_CALL_MO_CONNECT_IND
      return 1;
    default:
      break;
  }
  if (IsInd()) {
    // The timer has to go before yielding, or it could expire later in a state that no longer
    // expects it.
    Stop(TIMER_DISPLAY);
    return lk8_Yield();
  }
  return Keep();
}

// ---------------------------------------------------------------- text objects

u16 lk8_MccDisplayText(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  t_DspText* t = lk6_look_dsptext_register();
  gs_DspText = t;
  // Without a text object the instruction is skipped and the script goes on.
  if (t == nullptr) return Next(pp_Me);
  const char* s = Text(m->v_attrib2);
  lk_SetDspText(t, m->v_attrib1, s);
  MakeDspTextComData(t);
  t->stObj[0] = t->stObj[1] = t->stObj[2] = 1;
  DspText_Display(t);
  // The redraw covers the object's whole area, and only when the script asks for it; otherwise a
  // later instruction must bring the text to the display.
  if (m->v_attrib3 == 1) {
    const Position_t& p = t->DspTextExtInfo.TotalPos;
    lk4_9LcdInvalidate(S(p.x), S(p.y), S(p.w), S(p.h), 0, 0);
  }
  return Next(pp_Me);
}

u16 lk8_MccScrollText(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 style = m->v_attrib1;
  // These two styles announce themselves by sound. Outside a call a key tone volume of 0 is raised
  // to 1; during a call a different message is sent, and only if gv_AlertsOnCall is set.
  if (style == 3 || style == STYLE_USSD) {
    if (!InCall()) {
      hmel1_20SendStartMessage(127, keytone_volume != 0 ? keytone_volume : 1, 5, 0, 0, 0);
    } else if (gv_AlertsOnCall != 0) {
      hmel1_20SendStartMessage(82, 1, 2, 0, 0, 0);
    }
  }
  const char* src;
  if (style == STYLE_USSD) {
    UssdNotify[LK_USSD_NOTIFY_BYTES - 1] = 0;
    src = UssdNotify;
  } else {
    lk3_1SetEditBufferPosition(1);
    src = lk3_3ReadEditBuffer();
    if (src == nullptr) src = "";
  }
  // Static, so that the shortened text outlives this call, as the registered text object does. The
  // next text that is cut overwrites it.
  static char s_Cut[1024];
  const char* s = lk_CutTextWithDots(src, style, s_Cut, sizeof s_Cut);
  t_DspText* t = lk6_look_dsptext_register();
  gs_DspText = t;
  // If no text object is to be had, nothing is drawn but the instruction still waits for its
  // timer, a key or an indication.
  if (t != nullptr) {
    lk_SetDspText(t, style, s);
    MakeDspTextComData(t);
    t->stObj[0] = t->stObj[1] = t->stObj[2] = 1;
    DspText_Display(t);
  }
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
  pp_Me->v_KeyFilter = m->v_attrib2;
  // With 0 no timer is started, and the text stays until an accepted key or an indication ends it.
  if (m->v_attrib3 != 0) StartSec(TIMER_DISPLAY, m->v_attrib3);
  pp_Me->v_State = MCC_SCROLL_TEXT_S;
  lk2_set_keyboard(KBD_NORMAL_MENU);
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  return 1;
}

u16 lk8_MccScrollTextS(t_me* pp_Me) {
  if (M().v_IsTimer) {
    if (!IsTimer(TIMER_DISPLAY)) return 1;
    pp_Me->v_State = 0;
    return Next(pp_Me);
  }
  if (IsKey()) {
    gs_look.v_flag2 &= ~(1u << 20);
    const t_mes& k = M();
    // Only a key that passes the script's filter ends the text; both timers are stopped before the
    // script moves on. Any other key gives the reject tone and the wait continues.
    if (lk2_33key_in_filter(k.v_KeyInfo, k.v_DigitValue, pp_Me->v_KeyFilter, pp_Me->v_LongKeyFlag, k.v_TypeOfPress)) {
      generate_key_tone(LK_TONE_KEY);
      Stop(TIMER_TEXT_SHIFT);
      Stop(TIMER_DISPLAY);
      pp_Me->v_State = 0;
      return Next(pp_Me);
    }
    generate_key_tone(LK_TONE_REJECT);
    return 1;
  }
  if (IsInd()) {
    // Bit 20 must be read before the next line clears it. A disconnect that finds it set stores
    // the context as CT_NOCALL; every other indication stores it as CT_BY_CALL.
    const bool idle = IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND) && (gs_look.v_flag2 & (1u << 20)) != 0;
    gs_look.v_flag2 &= ~(1u << 20);
    lk6_0StoreContext(idle ? CT_NOCALL : CT_BY_CALL, 1);
    lk2_ResetScript();
    return 2;
  }
  return Keep();
}
