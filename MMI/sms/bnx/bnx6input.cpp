// The input parser: each input-module result replayed to the engine's text
// as clear, insert and cursor events, with the GSM and 12-part checks,
// capitals after a sentence end and the screen's resize on mode changes.
#include <algorithm>

#include "bnx.h"
#include "bnxedit.h"
#include "bnxmel.h"
#include "unicode.h"

namespace {

// Keeps the engine's text in step with the input module's buffer. BnxInputParser fetches the
// module's state through a callback, and Bnx_ParseInput hands it to Predictive or MultiTap, which
// clear and insert characters and have the size checked. Afterwards the buffer length, cursor and
// word length are stored in the Old variables, from which the next step works out how much to
// clear. The steps therefore depend on coming in input order, and a refusal or reset makes the
// next one start without a word.
enum : u16 {
  // T_ONE is turned into T_BUFFER before the dispatch. T_REPLACED has a case only in MultiTap and
  // T_REDRAW only in Predictive; elsewhere they do nothing and return 0.
  T_BUFFER = 1, T_MODE = 2, T_BACKSPACE = 3, T_CURSOR = 4, T_MENU = 5, T_REACTIVATED = 6, T_INSERT = 7,
  T_COMMIT = 8, T_DELETE_ALL = 9, T_REPLACED = 11, T_ONE = 13, T_REDRAW = 15,
};

struct Call {
  const t_BnxInput& in;
  // Tells Bnx_ParseInput to forget the remembered word, even when the module gave no reset
  // callback.
  bool reset = false;
  u16 Before() const { return in.v_Cursor > 0 && in.v_Cursor <= in.v_Length ? in.p_Text[in.v_Cursor - 1] : 0; }
  void Reset() {
    if (in.p_Reset != nullptr) in.p_Reset();
    reset = true;
  }
  // Plain text of the buffer from vp_From, vp_Count characters at most.
  void InsertFrom(u16 vp_From, u16 vp_Count, u8 vp_Inverse) const {
    if (vp_From >= in.v_Length) return;
    const u16 n = std::min<u16>(vp_Count, in.v_Length - vp_From);
    // ClientInsertText drops what exceeds BNX_INSERT_MAX, so longer runs go in pieces.
    for (u16 i = 0; i < n; i += BNX_INSERT_MAX)
      ClientInsertText(in.p_Text + vp_From + i, std::min<u16>(BNX_INSERT_MAX, n - i), vp_Inverse);
  }
  // The active word stands inverse in the engine's text. It is cleared and inserted again plain
  // from the buffer, which must still hold it at OldWordStartPos.
  void CommitWord() const {
    if (OldWordLen == 0) return;
    ClientClearText(OldWordLen, 1);
    InsertFrom(OldWordStartPos, OldWordLen, 0);
  }
  void CommitPending(u16 vp_PreChar) const {
    // The module being left made the pending text, so it decides what to settle: one character
    // below BNX_MODULE_PREDICTIVE, a whole word from there up.
    if (in.v_PrevModule < BNX_MODULE_PREDICTIVE) {
      if (vp_PreChar == 0) return;
      ClientClearText(1, 1);
      ClientInsertText(&vp_PreChar, 1, 0);
    } else {
      CommitWord();
    }
  }
  void Sentence() const {
    const u16 p = gv_BnxOldPrevChar;
    // The previous step must have left a sentence mark before the cursor and this one a space:
    // typing "Hi. " stores the stop first and shifts at the space. A second space finds a space
    // stored and does not shift.
    if ((p == '.' || p == '!' || p == '?') && Before() == ' ' && !in.v_NoAutoCaps && in.p_ShiftUpper != nullptr)
      in.p_ShiftUpper();
    gv_BnxOldPrevChar = Before();
  }
  static bool Gsm(u16 c) { return UI_IsGsmChar(c) != UI_NOT_GSM; }
  static bool Empty() {
    bnx_CalculateMsgSize(nullptr, nullptr, 1);
    // One part with a used count of 1 is taken as an empty text.
    return gv_Bnx_CurPackedSize[0] == 1 && gv_Bnx_CurPackedSize[1] == 1;
  }
  static bool BlockedOnLast() {
    if (gv_isLastTpdu == 0) return false;
    u8 blocked = 0;
    bnx_CalculateMsgSize(&blocked, nullptr, 1);
    return blocked != 0;
  }
  u8 Backspace(int vp_Key, u8 vp_Press, bool vp_Word) {
    if (Empty()) return BNX_REFUSED;
    if (vp_Key == BNX_KEY_CLEAR) {
      if (vp_Press == 1) ClientClearText(in.v_Length, 1);
      else if (vp_Word && in.v_WordLen != 0) {
        // The old word goes as a whole and the shortened one returns inverse: from 5 characters
        // down to 4, five are cleared and four inserted.
        ClientClearText(OldWordLen, 1);
        InsertFrom(in.v_Cursor - std::min(in.v_WordLen, in.v_Cursor), in.v_WordLen, 1);
      } else ClientClearText(1, 1);
    }
    if (BlockedOnLast()) {
      Reset();
      return BNX_REFUSED;
    }
    return 0;
  }
  // The whole buffer inserted plain; line feeds removed in pieces of the
  // work area when the paragraphs would pass the limit.
  u8 InsertAll(int vp_Key) {
    if (vp_Key == BNX_KEY_MODE) return 0;
    // Must match what really went in, because BlockInput clears this many characters when the size
    // is refused; removed line feeds do not count.
    u16 vl_Added = in.v_Length;
    if (Bnx_CheckMaxParagraphs(in.p_Text, in.v_Length)) {
      vl_Added = 0;
      for (u16 i = 0; i < in.v_Length; i += BNX_LF_AREA) {
        u16 al_Area[BNX_LF_AREA];
        const u16 n = Bnx_TruncateLinefeed(in.p_Text + i, al_Area, std::min<u16>(BNX_LF_AREA, in.v_Length - i));
        for (u16 k = 0; k < n; k += BNX_INSERT_MAX) ClientInsertText(al_Area + k, std::min<u16>(BNX_INSERT_MAX, n - k), 0);
        vl_Added = static_cast<u16>(vl_Added + n);
      }
    } else {
      InsertFrom(0, in.v_Length, 0);
    }
    return BlockInput(vl_Added);
  }
  u8 Reactivated() {
    ClientClearText(OldWordLen, 1);
    const u16 n = std::min(in.v_WordLen, in.v_Cursor);
    InsertFrom(in.v_Cursor - n, n, 0);
    return BlockInput(n);
  }
  // The inserted characters blocked as one input with the backup word.
  u8 BlockInput(u16 vp_Count) {
    const u8 vl_Result =
        Bnx_ClientBlockInput(1, vp_Count, in.p_BackupWord, ustrlen(in.p_BackupWord)) != 0 ? BNX_REFUSED : 0;
    if (vl_Result == 0) gv_BnxOldPrevChar = Before();
    Reset();
    return vl_Result;
  }
  u8 DeleteAll() {
    if (Empty()) return BNX_REFUSED;
    CLIENTPROCESSMESSAGE2(EBNX_CancelLong, 0, nullptr);
    bnx_CalculateMsgSize(nullptr, nullptr, 1);
    return 0;
  }
  // The cursor at the top or bottom refuses, except the right key's short
  // press after a word when no word (or the Latin predictive module) is on.
  u8 Edge(int vp_Key, u8 vp_Press, bool vp_Module6) const {
    if (gv_BnxScrollTopBottom == 0) return 0;
    gv_BnxScrollTopBottom = 0;
    const bool ok = OldWordLen != 0 && (in.v_WordLen == 0 || vp_Module6) && vp_Press == 0 && vp_Key == BNX_KEY_RIGHT;
    return ok ? 0 : BNX_REFUSED;
  }

  u8 Predictive(u16 t, int key, u8 press, u16 pre) {
    switch (t) {
      case T_BUFFER: {
        const u16 n = std::min(in.v_WordLen, in.v_Cursor);
        if (n == 0) {
          // The old word is settled before the new character goes in, since clearing works back
          // from the cursor.
          if (OldWordLen != 0) CommitWord();
          const u16 c = Before();
          if (c == 0) return 0;
          ClientInsertText(&c, 1, 0);
          // The size is checked on the last part or for a character outside GSM, which can force
          // the whole message into 16-bit coding and so enlarge it at once.
          const u8 last = gv_isLastTpdu != 0 || !Gsm(c) ? 1 : 0;
          if (Bnx_ClientBlockInput(last, 1, &c, 1) != 0) {
            Reset();
            return BNX_REFUSED;
          }
          if (!(in.v_Language == 4 && c != ' ' && in.v_Length < in.v_MaxLen)) Reset();
          Sentence();
          return 0;
        }
        const u16 start = in.v_Cursor - n;
        if (n > OldWordLen) {
          // For a word grown from 3 characters to 4, the 3 old ones are cleared and all 4
          // inserted, as a prediction may change earlier letters too.
          ClientClearText(n - 1, 1);
          InsertFrom(start, n, 1);
        } else if (n == OldWordLen) {
          ClientClearText(start == OldWordStartPos ? n : n - 1, 1);
          InsertFrom(start, n, 1);
        } else {
          // Part of the old word has become plain text. With length 7, old start 2, old length 5
          // and n 2, five characters are cleared, three go in plain from index 2 and the last two
          // inverse.
          ClientClearText(OldWordLen, 1);
          if (in.v_Length >= n && OldWordStartPos < in.v_Length - n)
            InsertFrom(OldWordStartPos, in.v_Length - n - OldWordStartPos, 0);
          InsertFrom(in.v_Length - n, n, 1);
        }
        if (Bnx_ClientBlockInput(1, n, in.p_BackupWord, ustrlen(in.p_BackupWord)) != 0) {
          Reset();
          return BNX_REFUSED;
        }
        // Stored after the size check, so the start of a refused word is not remembered.
        OldWordStartPos = start;
        Sentence();
        return 0;
      }
      case T_BACKSPACE: return Backspace(key, press, true);
      case T_CURSOR:
        // The word is made plain before the cursor moves, because the clear acts where the cursor
        // stands.
        CommitWord();
        if (in.v_Language == 4 && press != 1) {
          ClientCursorMove(static_cast<u8>(key), 0, press);
          return 0;
        }
        ClientCursorMove(static_cast<u8>(key), 1, press);
        return Edge(key, press, in.v_Module == BNX_MODULE_PREDICTIVE);
      case T_MODE:
      case T_MENU:
        if (t == T_MENU && key != BNX_KEY_MODE) return 0;
        CommitPending(pre);
        Reset();
        return 0;
      case T_REACTIVATED: return Reactivated();
      case T_INSERT: return InsertAll(key);
      case T_COMMIT: CommitWord(); return 0;
      case T_DELETE_ALL: return DeleteAll();
      case T_REDRAW: {
        u32 stored = 0;
        if (CLIENTPROCESSMESSAGE2(MU_GetContextStored, 0, &stored) == 0 && stored == 0) Bnx_ScreenRefresh();
        return 0;
      }
      default: return 0;
    }
  }

  u8 MultiTap(u16 t, int key, u8 press, u16 pre) {
    switch (t) {
      case T_BUFFER: {
        // The pending character is swapped for its plain form before the next goes in: with pre
        // 'a' and a new 'b', the text ends in a plain 'a' followed by 'b'.
        if (pre != 0) {
          ClientClearText(1, 1);
          ClientInsertText(&pre, 1, 0);
        }
        const u16 c = Before();
        if (c == 0) return 0;
        ClientInsertText(&c, 1, in.v_WordLen != 0 ? 1 : 0);
        const u8 last = gv_isLastTpdu != 0 || !Gsm(c) ? 1 : 0;
        if (Bnx_ClientBlockInput(last, 1, &c, 1) != 0) {
          Reset();
          return BNX_REFUSED;
        }
        Sentence();
        return 0;
      }
      case T_MODE:
      case T_MENU:
        if (t == T_MENU && key != BNX_KEY_MODE) return 0;
        CommitPending(pre);
        Reset();
        return 0;
      case T_BACKSPACE: return Backspace(key, press, false);
      case T_CURSOR:
        // With a character pending, the key just settles it and no cursor event is sent.
        if (pre != 0) {
          ClientClearText(1, 1);
          ClientInsertText(&pre, 1, 0);
        } else {
          ClientCursorMove(static_cast<u8>(key), 0, press);
        }
        return Edge(key, press, false);
      case T_REACTIVATED: return Reactivated();
      case T_INSERT:
        if (key == BNX_KEY_MODE) {
          Reset();
          return 0;
        }
        return InsertAll(key);
      case T_COMMIT:
        // The position dates from the previous call, so it is checked against the present length
        // before it is used.
        if (OldCurPos != 0 && OldCurPos <= in.v_Length) {
          const u16 c = in.p_Text[OldCurPos - 1];
          ClientClearText(1, 1);
          ClientInsertText(&c, 1, 0);
        }
        Reset();
        return 0;
      case T_DELETE_ALL: return DeleteAll();
      case T_REPLACED: {
        if (in.v_Length == 0) return 0;
        ClientClearText(1, 1);
        const u16 c = Before();
        ClientInsertText(&c, 1, 1);
        const u8 last = gv_isLastTpdu != 0 || !Gsm(c) ? 1 : 0;
        if (Bnx_ClientBlockInput(last, 1, &c, 1) != 0) {
          // Bnx_ClientBlockInput has already taken the new character out, so the earlier one
          // returns in its plain form.
          if (pre != 0) ClientInsertText(&pre, 1, 0);
          Reset();
          return BNX_REFUSED;
        }
        return 0;
      }
      default: return 0;
    }
  }
};

bool Chinese(u8 m) { return m >= BNX_MODULE_CHINESE; }

}  // namespace

u8 Bnx_ParseInput(const t_BnxInput& in, u16 vp_Type, int vp_Key, u8 vp_KeyPress, u16 vp_PreChar) {
  if (in.p_Text == nullptr && in.v_Length != 0) return 0;
  Call c{in};
  u16 t = vp_Type == T_ONE ? u16{T_BUFFER} : vp_Type;
  if (t == T_MODE && in.v_PrevModule == BNX_MODULE_SYMBOLS && in.v_Module != BNX_MODULE_SYMBOLS) {
    Bnx_ContextActive();
    // Only t changes; the mode handling further down tests vp_Type and so still runs for this
    // step.
    t = T_INSERT;
  }
  const u8 r = in.v_Module >= BNX_MODULE_PREDICTIVE ? c.Predictive(t, vp_Key, vp_KeyPress, vp_PreChar)
                                                    : c.MultiTap(t, vp_Key, vp_KeyPress, vp_PreChar);
  // A word length kept after a refusal or reset would make the next step clear characters that no
  // longer belong to an active word.
  if (r != 0 || c.reset) {
    OldTextLen = OldCurPos = OldWordLen = 0;
  } else {
    OldTextLen = in.v_Length;
    OldCurPos = in.v_Cursor;
    OldWordLen = in.v_WordLen;
  }
  gv_OldWordLen = OldWordLen;
  if (vp_Type == T_MODE) {
    const u8 from = in.v_PrevModule, to = in.v_Module;
    gv_BnxInputMode = to;
    const bool chineseSwitch = from != to && from != BNX_MODULE_SYMBOLS && to != BNX_MODULE_SYMBOLS &&
                               (Chinese(from) || Chinese(to));
    if (chineseSwitch) {
      // Invalidation is off during the resize and restored before the explicit redraw, which the
      // old flag value then governs.
      const u8 v = fBnx_Invalidate;
      fBnx_Invalidate = 0;
      CLIENTPROCESSMESSAGE2(EBNX_ResizeScreen, 0, nullptr);
      fBnx_Invalidate = v;
      CLIENTPROCESSMESSAGE2(MU_Redraw, 0, nullptr);
      ChangeWriteTextStyle();
    }
    if (to == BNX_MODULE_SYMBOLS && from != BNX_MODULE_SYMBOLS) Bnx_ContextDeactive();
  }
  return r;
}

bool (*gp_bnx_InputState)(t_BnxInput* pp_In);

u8 BnxInputParser(u16 vp_Type, int vp_Event, u8 vp_KeyPress, u16 vp_PreChar) {
  t_BnxInput in{};
  // With no callback, or when it returns false, nothing is edited and the result is 0, the same as
  // for accepted input.
  if (gp_bnx_InputState == nullptr || !gp_bnx_InputState(&in)) return 0;
  return Bnx_ParseInput(in, vp_Type, vp_Event, vp_KeyPress, vp_PreChar);
}
