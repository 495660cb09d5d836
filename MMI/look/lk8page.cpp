// Paged and scrolled texts and their waits.
#include "lk8page.h"

#include <cstring>

#include "bnx.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "lk8instr.h"
#include "rtke.h"
#include "sms.h"

// Shows the edit buffer's text either page by page under the up and down keys or as a text that a
// timer moves on screen by screen. The entry functions fetch the text, draw its start and set a
// waiting state; the functions ending in S then handle each timer, key and indication.
// p_BeginOfString keeps the start and p_String the place reached. Both may point into
// p_ConvBuffer, so that block has to outlive the wait and is released only when the text ends or
// is interrupted.
char* p_ConvBuffer;
u32 v_Duration;

namespace {

using lkinstr::M;
using lkinstr::IsOp;
using lkinstr::IsTimer;
using lkinstr::IsKey;
using lkinstr::IsInd;
using lkinstr::Next;
using lkinstr::Keep;

enum : u8 { OK_TONE = 56, WIDE_WINDOW = 39, LONG_PRESS = 1, STAR = 11, OPT_WRAP = 8, OPT_CLASS0 = 64, FMT_WORDS = 2 };
enum : u16 { RESTORE_WAIT = 4, RESTORE_SCROLL = 128, UNTIL_KEY = 65534, FROM_VARIABLE = 65535 };
enum : u32 { SCROLL_TICKS = 217, SHORT_TICKS = 2 };

// A long press never passes, whatever the filter holds, so holding a key cannot end a text.
bool InFilter(const t_me* pp_Me) {
  return M().v_TypeOfPress != LONG_PRESS &&
         lk2_33key_in_filter(M().v_KeyInfo, M().v_DigitValue, pp_Me->v_KeyFilter, 0, M().v_TypeOfPress);
}
bool IsStar() { return M().v_KeyInfo == LK_K_DIGIT && M().v_DigitValue == STAR; }
void StopDisplay() { RtkStopTimer(lk_TimerId(TIMER_DISPLAY)); }
void StartDisplay(u32 vp_Ticks, u8 vp_Mode) {
  RtkStartTimer(lk_TimerId(TIMER_DISPLAY), LK_MMI_TASK, vp_Ticks, vp_Mode, 1);
}
// Nothing may read p_String after this, since it can point into the released block.
u16 EndText(t_me* pp_Me) {
  lk8_ReleaseConvBuffer();
  return Next(pp_Me);
}
u16 Interrupted(bool vp_Store) {
  // The context is stored first, while the text, the timer and the script state are still as the
  // user saw them.
  if (vp_Store) lk6_0StoreContext(2, 1);
  StopDisplay();
  lk8_ReleaseConvBuffer();
  lk2_ResetScript();
  return 2;
}

// The edit buffer's text, re-broken into words for format 2; null when
// there is none (or the word buffer cannot be had).
char* Text(u16 vp_Format) {
  const char* s = lk3_3ReadEditBuffer();
  if (s == nullptr || s[0] == 0) return nullptr;
  if (vp_Format != FMT_WORDS) return const_cast<char*>(s);
  // A block already held is reused, so replaying a text takes no second one. Without a block the
  // text is shown unbroken.
  if (p_ConvBuffer == nullptr) p_ConvBuffer = static_cast<char*>(RtkGetMemory(LK_CONV_BUFFER));
  if (p_ConvBuffer == nullptr) return const_cast<char*>(s);
  lk2_41ConvertToWordBuffer(s, p_ConvBuffer, LK_CONV_BUFFER);
  return p_ConvBuffer;
}

void Write(u8 vp_Window, const char* s, u16 vp_Format) {
  lk4_7WriteWindow(static_cast<char>(vp_Window), s, static_cast<int>(std::strlen(s)), vp_Format, 1, 0);
}

// The low four bits of the window number are its rows: window 0x25 gives 5 rows, 80 characters. A
// result of 0 is caught by the key handler before any paging.
u16 Page(const t_me* pp_Me) { return static_cast<u16>(LK_WORD_ROW * (pp_Me->p_mcc->v_attrib1 & 15)); }
u16 Screen(const t_me* pp_Me) { return pp_Me->p_mcc->v_attrib1 == WIDE_WINDOW ? 144 : 16; }

}  // namespace

// Each pass either consumes input or resets col to 0, so the loop ends. In "Good afternoon Bob"
// the first two words and their spaces take 15 columns; "Bob" needs 3, so one space fills the row
// and "Bob" starts at offset 16. The last row is not filled.
bool lk2_41ConvertToWordBuffer(const char* text, char* out, size_t vp_Size) {
  if (out == nullptr || vp_Size == 0) return false;
  size_t o = 0, col = 0;
  const char* p = text != nullptr ? text : "";
  auto put = [&](char c) {
    // One byte is kept back for the terminator, so out[o] is within the buffer even when the text
    // is cut.
    if (o + 1 >= vp_Size) return false;
    out[o++] = c;
    return true;
  };
  bool ok = true;
  while (*p != 0 && ok) {
    // A run of breaks counts as one, so blank lines vanish. A break right after a full row finds
    // col at 0 and adds no empty row.
    if (*p == '\n' || *p == '\r') {
      while (*p == '\n' || *p == '\r') ++p;
      while (col != 0 && col < LK_WORD_ROW && ok) ok = put(' '), ++col;
      col = 0;
      continue;
    }
    if (col == 0)
      while (*p == ' ') ++p;
    if (*p == 0) break;
    size_t w = 0;
    while (p[w] != 0 && p[w] != ' ' && p[w] != '\n' && p[w] != '\r') ++w;
    // The col test lets a word of more than 16 characters be cut at the row's start instead of
    // being moved on forever. A 20-letter word at column 4 gives 12 spaces, 16 letters, then 4
    // letters on the next row.
    if (w > LK_WORD_ROW - col && col != 0) {  // the word goes to the next row
      while (col < LK_WORD_ROW && ok) ok = put(' '), ++col;
      col = 0;
      continue;
    }
    const size_t n = w < LK_WORD_ROW - col ? w : LK_WORD_ROW - col;
    for (size_t i = 0; i < n && ok; ++i) ok = put(p[i]), ++col;
    p += n;
    if (col >= LK_WORD_ROW) {
      col = 0;
      continue;
    }
    if (*p == ' ') ok = put(' '), ++col, ++p;
    if (col >= LK_WORD_ROW) col = 0;
  }
  out[o] = 0;
  return ok;
}

void lk8_ReleaseConvBuffer() {
  if (p_ConvBuffer != nullptr) RtkReleaseMemory(p_ConvBuffer);
  p_ConvBuffer = nullptr;
}

// ---------------------------------------------------------------- paged text

u16 lk8_MccNPresent(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  char* s = Text(m->v_attrib2);
  if (s == nullptr) return Next(pp_Me);
  // A class-0 message's frame (its date and time) first: it clears the
  // area the text is written in.
  if ((m->v_attrib3 & OPT_CLASS0) != 0) sms_DrawClass0View(ga_SmsDateString, ga_SmsTimeString);
  Write(m->v_attrib1, s, 1);
  pp_Me->p_String = pp_Me->p_BeginOfString = s;
  pp_Me->v_KeyFilter = m->v_attrib4;
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  pp_Me->v_State = MCC_NPRESENT_S;
  return 1;
}

u16 lk8_MccNPresentS(t_me* pp_Me) {
  if (M().v_IsTimer) return 1;
  if (IsKey()) {
    const t_mcc* m = pp_Me->p_mcc;
    // A reference, so paging moves the position kept in pp_Me itself.
    char*& s = pp_Me->p_String;
    char* const b = pp_Me->p_BeginOfString;
    const u16 page = Page(pp_Me);
    const bool wrap = (m->v_attrib3 & OPT_WRAP) != 0;
    const u8 k = M().v_KeyInfo;
    if (s == nullptr || b == nullptr || page == 0) return InFilter(pp_Me) ? EndText(pp_Me) : 1;
    if (k == LK_K_UP && M().v_TypeOfPress != LONG_PRESS) {
      // Going back stops at the start of the text. With wrapping, Up on the first page steps to
      // the last one: 200 characters in pages of 80 end at offset 160.
      if (s > b) {
        s = static_cast<size_t>(s - b) > page ? s - page : b;
      } else if (wrap) {
        while (std::strlen(s) > page) s += page;
      } else {
        return InFilter(pp_Me) ? EndText(pp_Me) : 1;
      }
      Write(m->v_attrib1, s, 1);
      return 1;
    }
    if (k == LK_K_DOWN && M().v_TypeOfPress != LONG_PRESS) {
      if (std::strlen(s) > page) {
        s += page;
      } else if (wrap) {
        s = b;
      } else {
        // On the last page without wrapping, Down counts as an ordinary key and ends the text if
        // the filter admits it.
        return InFilter(pp_Me) ? EndText(pp_Me) : 1;
      }
      Write(m->v_attrib1, s, 1);
      return 1;
    }
    return InFilter(pp_Me) ? EndText(pp_Me) : 1;
  }
  if (IsInd()) {
    lk6_0StoreContext(2, 1);
    lk8_ReleaseConvBuffer();
    lk2_ResetScript();
    return 2;
  }
  return Keep();
}

// ---------------------------------------------------------------- scrolled text

u16 lk8_MccAstPresent(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  char* s = Text(m->v_attrib2);
  if (s == nullptr) return Next(pp_Me);
  pp_Me->v_State = MCC_ASTPRESENT_S;
  Write(m->v_attrib1, s, m->v_attrib2);
  // In milliseconds: an operand of 5 gives 5000.
  v_Duration = m->v_attrib3 == FROM_VARIABLE ? lk3_6ReadVariable() : m->v_attrib3 * 1000u;
  pp_Me->p_String = pp_Me->p_BeginOfString = s;
  pp_Me->v_MsgToBeRestored = RESTORE_SCROLL;
  pp_Me->v_KeyFilter = m->v_attrib4;
  if (std::strlen(s) > Screen(pp_Me)) {
    StartDisplay(SCROLL_TICKS, RTK_TIMER_PERIODIC);
  } else {
    // A text that fits one screen takes the same timer path: the first tick finds nothing left to
    // scroll and starts the end wait. The floor at 0 keeps the unsigned duration from wrapping
    // round.
    StartDisplay(SHORT_TICKS, RTK_TIMER_ONE_SHOT);
    v_Duration = v_Duration > 10 ? v_Duration - 10 : 0;
  }
  return 1;
}

u16 lk8_MccAstPresentS(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  if (M().v_IsTimer) {
    if (!IsTimer(TIMER_DISPLAY)) return 1;
    char*& s = pp_Me->p_String;
    const u16 scr = Screen(pp_Me);
    // With 40 characters and a screen of 16, two ticks move to offsets 16 and 32; the third finds
    // 8 left and ends the scrolling.
    if (s != nullptr && std::strlen(s) > scr) {
      s += scr;
      Write(m->v_attrib1, s, m->v_attrib2);
      return 1;
    }
    StopDisplay();
    if (s != nullptr) s += std::strlen(s);
    if (m->v_attrib3 == UNTIL_KEY) {
      pp_Me->v_State = MCC_ASTPRESENT_ENDKEY_S;
      return 1;
    }
    if (v_Duration != 0) {
      // Milliseconds to ticks of 9.23 ms, rounded up so that the timer never gets 0: 5000 ms gives
      // 542. The product needs 64 bits, as long durations overflow 32.
      StartDisplay(static_cast<u32>(static_cast<u64>(v_Duration) * 1000u / 9230u + 1), RTK_TIMER_ONE_SHOT);
      pp_Me->v_State = MCC_ASTPRESENT_ENDTIMER_S;
      return 1;
    }
    return EndText(pp_Me);
  }
  if (IsKey()) {
    if (!InFilter(pp_Me)) return 1;
    StopDisplay();
    if (IsStar()) {
      // The conversion buffer is kept here, because Text uses it again if the instruction is run
      // anew.
      pp_Me->v_State = MCC_ASTPRESENT;
      return 0;
    }
    return EndText(pp_Me);
  }
  if (IsOp(lkop::APPI_CALL_USER_ALERT_IND) || IsOp(APPI_CALL_MO_SETUP_IND) ||
      IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND) || IsOp(lkop::APPI_PAP_BAT_FIELD_STATUS_IND))
    return Interrupted(true);
  if (IsInd()) return 1;
  return Keep();
}

u16 lk8_MccAstPresentEndS(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // Serves both end states; only the timed one lets the display timer end the text.
  const bool timed = pp_Me->v_State == MCC_ASTPRESENT_ENDTIMER_S;
  if (M().v_IsTimer) return timed && IsTimer(TIMER_DISPLAY) ? EndText(pp_Me) : 1;
  if (IsKey()) {
    if (!InFilter(pp_Me)) return 1;
    if (IsStar()) {
      // Replays from the start without fetching the text again; v_Duration is unchanged, so the
      // end wait is as long as before.
      pp_Me->p_String = pp_Me->p_BeginOfString;
      if (pp_Me->p_String != nullptr) Write(m->v_attrib1, pp_Me->p_String, m->v_attrib2);
      StartDisplay(SCROLL_TICKS, RTK_TIMER_PERIODIC);
      pp_Me->v_State = MCC_ASTPRESENT_S;
      return 1;
    }
    StopDisplay();
    return EndText(pp_Me);
  }
  if (IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND)) return Interrupted(true);
  // Unlike a disconnect, these store the context only during a toolkit session.
  if (IsOp(lkop::APPI_CALL_USER_ALERT_IND) || IsOp(APPI_CALL_MO_SETUP_IND) ||
      IsOp(lkop::APPI_PAP_BAT_FIELD_STATUS_IND))
    return Interrupted((gs_look.v_flag & LK_FLAG_STK_SESSION) != 0);
  if (IsInd()) return 1;
  return Keep();
}
