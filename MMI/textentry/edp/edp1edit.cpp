// The editor types of plain text: numeric, price, phone-number, password and
// multi-tap editors, their shared string primitives and cursor moves. The
// edited string is UTF-8; the cursor counts bytes.
#include <algorithm>
#include <cstring>

#include "edp0int.h"
#include "edp0mmi.h"
#include "rtkpool.h"
#include "unicode.h"

// ---------------------------------------------------------------- strings

u16 edp_Len(const t_edp_EditorDef* e) {
  // A null string counts as empty, and the scan stops at v_EditSize, so a buffer with no
  // terminator is not read past its end.
  return e->p_EditResult != nullptr ? static_cast<u16>(strnlen(e->p_EditResult, e->v_EditSize)) : u16{0};
}

u16 edp_FullLength(const t_edp_EditorDef* e) {
  // The sum is made in 32 bits so that it cannot wrap before the minimum is taken. Stopping four
  // bytes short of the buffer's end leaves room for one more three-byte character and the
  // terminator.
  const u32 vl_Full = static_cast<u32>(e->v_MaxLength) + e->v_IncLengthWhenInt;
  return static_cast<u16>(std::min<u32>({vl_Full, EDP_STRING_MAX, e->v_EditSize - 4u}));
}

// Gives the bytes of the character that starts at vp_Pos, or 0 at the terminator. A cut sequence
// counts only what is there: E2 82 AC gives 3, E2 82 00 gives 2.
u8 edp_CharSize(const char* s, u16 vp_Pos) {
  const u8 b = static_cast<u8>(s[vp_Pos]);
  if (b == 0) return 0;
  // The lead byte tells the wanted length; a stray continuation byte (0x80 to 0xBF) counts as a
  // character of one. The loop below stops at the terminator, since 0 is no continuation byte.
  const u8 vl_Want = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  u8 n = 1;
  while (n < vl_Want && (static_cast<u8>(s[vp_Pos + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Steps back over continuation bytes to the start of the character before vp_Pos. For the bytes 61
// C3 A9 and position 3, p goes 2, then 1, where C3 is a lead byte.
u16 edp_PrevChar(const char* s, u16 vp_Pos) {
  if (vp_Pos == 0) return 0;
  u16 p = static_cast<u16>(vp_Pos - 1);
  while (p > 0 && (static_cast<u8>(s[p]) & 0xC0) == 0x80) --p;
  return p;
}

// Turns a byte position into a character number by counting the bytes that start a character; the
// multi-tap records are indexed this way. Bytes 61 C3 A9 with position 3 give 2.
u16 edp_CharIndex(const char* s, u16 vp_Pos) {
  u16 n = 0;
  for (u16 i = 0; i < vp_Pos && s[i] != 0; ++i)
    if ((static_cast<u8>(s[i]) & 0xC0) != 0x80) ++n;
  return n;
}

bool edp_InsertBytes(t_edp_EditorDef* e, u16 vp_Pos, const char* pp_Bytes, u16 vp_Count) {
  const u16 vl_Len = edp_Len(e);
  // Room is checked before a byte is touched, so a refusal leaves the string as it was. The limit
  // of v_EditSize - 1 keeps the terminator inside the buffer. The cursor is left to the caller.
  if (vp_Pos > vl_Len || vl_Len + vp_Count > std::min<u32>(EDP_STRING_MAX, e->v_EditSize - 1u)) return false;
  char* s = e->p_EditResult;
  // The ranges overlap, hence memmove; the extra byte carries the terminator along with the tail.
  std::memmove(s + vp_Pos + vp_Count, s + vp_Pos, vl_Len - vp_Pos + 1u);
  std::memcpy(s + vp_Pos, pp_Bytes, vp_Count);
  return true;
}

void edp_RemoveBytes(t_edp_EditorDef* e, u16 vp_Pos, u16 vp_Count) {
  const u16 vl_Len = edp_Len(e);
  if (vp_Pos >= vl_Len) return;
  // A count running past the end is cut to what is left, so the move below always takes at least
  // the terminator.
  vp_Count = std::min<u16>(vp_Count, static_cast<u16>(vl_Len - vp_Pos));
  char* s = e->p_EditResult;
  std::memmove(s + vp_Pos, s + vp_Pos + vp_Count, vl_Len - vp_Pos - vp_Count + 1u);
}

// Copies as much as fits and always terminates, provided vp_Size is not 0; a null source gives an
// empty string.
void edp_CopyString(char* pp_To, u16 vp_Size, const char* pp_From) {
  if (vp_Size == 0) return;
  u16 n = 0;
  if (pp_From != nullptr) {
    // When the cut falls inside a character, n steps back to that character's start. With size 4
    // and the bytes 61 62 C3 A9, n is 3, byte 3 is a continuation, so n becomes 2 and only 61 62
    // is copied.
    n = static_cast<u16>(strnlen(pp_From, vp_Size - 1u));
    while (n > 0 && pp_From[n] != 0 && (static_cast<u8>(pp_From[n]) & 0xC0) == 0x80) --n;
    std::memcpy(pp_To, pp_From, n);
  }
  pp_To[n] = 0;
}

void edp_Tone(u8 vp_Tone) { generate_key_tone(vp_Tone); }

const t_edp_AllowedKeys& edp_Row(const t_edp_EditorDef* e) {
  // A type above EDP_NOT_EDIT reads that type's row, so an unexpected value does not index further
  // into the table.
  return ar_edp_EditorSpecif[std::min<u8>(e->v_EditorType, EDP_NOT_EDIT)];
}

namespace {

bool Full(const t_edp_EditorDef* e) { return edp1_102SearchStatus(e) == EDP_FULL; }

void Forward0(t_RtkObject* pp_Rcv) { edp1_105ForwardKeyInfo(pp_Rcv, EDP_NOT_PROCESSED); }

// Inserts one character at the cursor and moves the cursor past it.
bool InsertAtCursor(t_edp_EditorDef* e, const char* pp_Char, u16 vp_Count) {
  // The cursor moves only after a successful insert, so callers can refuse the key without
  // restoring anything.
  if (!edp_InsertBytes(e, e->v_CursorPosition, pp_Char, vp_Count)) return false;
  e->v_CursorPosition = static_cast<u16>(e->v_CursorPosition + vp_Count);
  return true;
}

// ---- multi-tap records (one byte a character)
u8 Record(const t_edp_EditorDef* e, u16 vp_Index) {
  // 255 means "no record": it is returned for a missing table or an index outside it, and is also
  // stored for characters whose key has no record.
  return e->p_CnfChar != nullptr && vp_Index < e->v_CnfSize ? e->p_CnfChar[vp_Index] : u8{255};
}
void SetRecord(t_edp_EditorDef* e, u16 vp_Index, u8 vp_Value) {
  if (e->p_CnfChar != nullptr && vp_Index < e->v_CnfSize) e->p_CnfChar[vp_Index] = vp_Value;
}
void InsertRecord(t_edp_EditorDef* e, u16 vp_Index, u8 vp_Value) {
  if (e->p_CnfChar == nullptr || vp_Index >= e->v_CnfSize) return;
  // Later records move up one place and the last one drops off the end. With 12 records and index
  // 3, eight are moved.
  std::memmove(e->p_CnfChar + vp_Index + 1, e->p_CnfChar + vp_Index, e->v_CnfSize - vp_Index - 1u);
  e->p_CnfChar[vp_Index] = vp_Value;
}
void RemoveRecord(t_edp_EditorDef* e, u16 vp_Index) {
  if (e->p_CnfChar == nullptr || vp_Index >= e->v_CnfSize) return;
  std::memmove(e->p_CnfChar + vp_Index, e->p_CnfChar + vp_Index + 1, e->v_CnfSize - vp_Index - 1u);
  // The slot freed at the end is zeroed, so no copy of the last record stays behind.
  e->p_CnfChar[e->v_CnfSize - 1] = 0;
}

// UTF-8 of a multi-tap table byte.
u8 TableChar(u8 vp_Code, char* pp_Out) {
  const ucs2 c = vp_Code == 0x80 ? ucs2{'@'} : ui_GsmToUnicodeTab[vp_Code & 0x7F];
  // The byte count returned is what callers insert; a ucs2 value takes up to three bytes, which
  // their four-byte buffers hold.
  return static_cast<u8>(UCS2toUTF8(&c, 1, reinterpret_cast<utf8*>(pp_Out)));
}
// The first line of each case has no 0xFF, so it is the EDP_MT_LINE bound that ends it.
u8 LineLength(const u8* pp_Line) {
  u8 n = 0;
  while (n < EDP_MT_LINE && pp_Line[n] != 0xFF) ++n;
  return n;
}
u8 MakeRecord(u8 vp_Case, u8 vp_Line, u8 vp_Index) {
  if (vp_Line == 0 || vp_Line >= 9) return 255;  // keys 1, 0 and star
  return static_cast<u8>(vp_Case + vp_Index * 8 + (vp_Line - 1));
}

bool IsPhoneType(u8 vp_Type) { return edp1_63CheckPhoneEditor(vp_Type); }

void RefreshEchoStr(t_edp_EditorDef* e) {
  if (e->p_EchoStr != nullptr) edp_CopyString(e->p_EchoStr, e->v_EchoSize, e->p_EditResult);
}

}  // namespace

// ---------------------------------------------------------------- shared primitives

bool edp1_103InsertOneInEditedString(t_edp_EditorDef* e, char vp_Char) { return InsertAtCursor(e, &vp_Char, 1); }

// Removes the character before the cursor, or the last one when the cursor is at or past the end.
// At position 0 it is the first character that goes.
void edp1_107RemoveDigitInEditedString(t_edp_EditorDef* e) {
  const char* s = e->p_EditResult;
  const u16 vl_Len = edp_Len(e);
  if (vl_Len == 0) return;
  u16 vl_At = 0;
  if (e->v_CursorPosition >= vl_Len)
    vl_At = edp_PrevChar(s, vl_Len);
  else if (e->v_CursorPosition > 0)
    vl_At = edp_PrevChar(s, e->v_CursorPosition);
  if (e->v_EditorType == EDP_ALPHANUMERIC_EDIT) RemoveRecord(e, edp_CharIndex(s, vl_At));
  edp_RemoveBytes(e, vl_At, edp_CharSize(s, vl_At));
  // The cursor is set before the phone state is rebuilt, because that step may move it onto a '?'.
  // Rebuilding also means that deleting a '+' makes it enterable again.
  e->v_CursorPosition = vl_At;
  edp1_114InitPhoneEditData(e);
}

void edp1_108ClearEditedString(t_edp_EditorDef* e, u8) {
  if (e->v_EditorType == EDP_CALCULATOR)
    std::memset(e->p_EditResult, 0, e->v_EditSize);
  else
    edp_CopyString(e->p_EditResult, e->v_EditSize, e->v_EditorType == EDP_IP_ADDRESS_EDIT ? "0.0.0.0" : "");
  if (e->p_CnfChar != nullptr) std::memset(e->p_CnfChar, 0, e->v_CnfSize);
  e->v_CursorPosition = 0;
  edp1_114InitPhoneEditData(e);
}

void edp1_114InitPhoneEditData(t_edp_EditorDef* e) {
  // The dial-string state belongs to the phone editors only: a text or a
  // password keeps its characters and its extra length.
  if (!IsPhoneType(e->v_EditorType)) return;
  // Everything is reset and then derived from the string itself, so this can be run after any edit
  // without the state drifting from the text.
  e->v_WildAllowed = 0;
  e->v_IncLengthWhenInt = 0;
  e->v_WaitAllowed = e->v_Subaddress = e->v_IntAllowed = 1;
  const bool vl_Intl = (edp_Row(e).v_Flags & EDP_INTERNATIONAL_IN_STR) != 0;
  char* s = e->p_EditResult;
  for (u16 i = 0; s[i] != 0; ++i) {
    if (s[i] == 'W' || s[i] == 'P') {
      s[i] = 'P';
      e->v_WaitAllowed = 0;
    } else if (s[i] == '+' && e->v_EditorType != EDP_DIAL_STK_EDIT) {
      e->v_IntAllowed = 0;
      // A leading '+' earns one extra character, so a maximum of 20 becomes 21. Rows with
      // EDP_INTERNATIONAL_IN_STR count the '+' within the maximum instead.
      if (i == 0 && !vl_Intl) e->v_IncLengthWhenInt = 1;
    } else if (s[i] == '?' && e->v_WildAllowed == 0) {
      // Only the first '?' takes the cursor. In "12?4?" the cursor goes to 2; once a 3 overwrites
      // it, the next run finds the '?' at 4.
      e->v_WildAllowed = 1;
      e->v_CursorPosition = i;
    }
  }
}

void edp1_StopAlphaTimer() { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_EDP, EDP_ALPHANUM_TIMER)); }
void edp1_StartAlphaTimer() {
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_EDP, EDP_ALPHANUM_TIMER), Rtk06_3DetermineTaskNumber(PROCESS_EDP),
                EDP_ALPHANUM_TICKS, RTK_TIMER_ONE_SHOT, 0);
}

// Common end of a phone edit. The state is rebuilt before the echo copy because that step may turn
// 'W' into 'P' in the edited string, and the copy has to show the result.
void edp1_123SearchGSMIdentifier(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  edp1_114InitPhoneEditData(e);
  RefreshEchoStr(e);
  // A search that recognises the string sends the echo itself, first.
  const u32 vl_Flags = edp_Row(e).v_Flags;
  u8 vl_Found = 0;
  // The searches run in this order and stop at the first that recognises the string, so at most
  // one of them answers a key.
  if ((vl_Flags & EDP_CHECK_GSM_STRING) != 0)
    vl_Found = edp1_116SearchPassword(pp_Rcv, e, EDP_SEARCH_DIAL) || edp1_117SearchDirectAccessPhonebook(pp_Rcv, e) ||
               edp1_118SearchTarveloIdentifier(pp_Rcv, e);
  else if ((vl_Flags & EDP_CHECK_GSM_DEBUG_STRING) != 0)
    vl_Found = edp1_118SearchTarveloIdentifier(pp_Rcv, e);
  if (vl_Found == 0) edp1_104SendEchoIndication(pp_Rcv, e);
}

// ---------------------------------------------------------------- numeric editors

void edp1_50InitNumericEditorData(t_RtkObject*, t_edp_EditorDef* e) {
  e->v_CursorPosition = edp_Len(e);
  e->v_LengthOfInputString = edp_Len(e);
}

void edp1_106AddDigitInEditedString(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Digit, u8) {
  const u32 vl_Flags = edp_Row(e).v_Flags;
  if (!Full(e)) edp_Tone(static_cast<u8>(vp_Digit + EDP_TONE_DIGIT_BASE));
  // A star or hash that the row does not allow is reported as EDP_NOT_EDITOR_KEY, unlike a key
  // refused for lack of room. Codes above the hash stop here too, before they could index
  // ar_edp_ASCIINum.
  if ((vp_Digit == EDP_DIGIT_STAR && (vl_Flags & EDP_STAR_ALLOWED) == 0) ||
      (vp_Digit == EDP_DIGIT_HASH && (vl_Flags & EDP_HASH_ALLOWED) == 0) || vp_Digit > EDP_DIGIT_HASH) {
    edp1_105ForwardKeyInfo(pp_Rcv, EDP_NOT_EDITOR_KEY);
    return;
  }
  if (Full(e) && e->v_MaxLength != 1) {
    Forward0(pp_Rcv);
    return;
  }
  // A field of one character is overwritten rather than refused: with "5" in it, a 7 clears it and
  // is then inserted. EDP_CLEAR_RESET makes the numeric clear silent, so a single echo goes out,
  // after the insert.
  if (e->v_MaxLength == 1 && e->v_CursorPosition != 0) edp_Row(e).p_Clear(pp_Rcv, e, EDP_CLEAR_RESET);
  if (!edp1_103InsertOneInEditedString(e, ar_edp_ASCIINum[vp_Digit])) {
    Forward0(pp_Rcv);
    return;
  }
  e->v_LengthOfInputString = edp_Len(e);
  edp1_104SendEchoIndication(pp_Rcv, e);
}

// The hash key enters the decimal point here; other keys go on to the plain digit handler, which
// does its own checks, tone and echo. Long presses are refused.
void edp1_147AddDigitInPuct(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Digit, u8 vp_Press) {
  if (vp_Press == EDP_PRESS_LONG || (vp_Digit == EDP_DIGIT_HASH && Full(e))) {
    edp_Tone(EDP_TONE_REFUSED);
    return;
  }
  if (vp_Digit != EDP_DIGIT_HASH) {
    edp1_106AddDigitInEditedString(pp_Rcv, e, vp_Digit, vp_Press);
    return;
  }
  // Rows with EDP_ONLY_ONE_POINT refuse a second point; without the flag the string may hold
  // several.
  if (std::strchr(e->p_EditResult, '.') != nullptr && (edp_Row(e).v_Flags & EDP_ONLY_ONE_POINT) != 0) {
    edp_Tone(EDP_TONE_REFUSED);
    return;
  }
  if (!edp1_103InsertOneInEditedString(e, '.')) {
    edp_Tone(EDP_TONE_REFUSED);
    return;
  }
  edp_Tone(EDP_TONE_POINT);
  e->v_LengthOfInputString = edp_Len(e);
  edp1_104SendEchoIndication(pp_Rcv, e);
}

void edp1_126ClearNumericDigit(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Type) {
  if (vp_Type == EDP_CLEAR_ONE)
    edp1_107RemoveDigitInEditedString(e);
  else
    edp1_108ClearEditedString(e, vp_Type);
  e->v_LengthOfInputString = edp_Len(e);
  // A reset ends before the tone and echo, as it is used inside another edit that sends its own.
  if (vp_Type == EDP_CLEAR_RESET) return;
  edp_Tone(EDP_TONE_MOVE);
  edp1_104SendEchoIndication(pp_Rcv, e);
}

// ---------------------------------------------------------------- phone editors

void edp1_53InitPhoneEditorData(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  e->v_CursorPosition = edp_Len(e);
  // The echo string holds whatever the edited string may hold.
  e->v_EchoSize = e->v_EditSize;
  // If no memory is given, p_EchoStr stays null; RefreshEchoStr then skips the copy and editing
  // goes on.
  e->p_EchoStr = static_cast<char*>(RtkGetMemory(e->v_EchoSize));
  if (e->p_EchoStr != nullptr) std::memset(e->p_EchoStr, 0, e->v_EchoSize);
  RefreshEchoStr(e);
  e->v_LengthOfInputString = edp_Len(e);
  // The preset length is remembered because the restricted phone editors refuse to delete
  // characters at or before it.
  e->v_InitialLength = edp_Len(e);
  if (edp1_116SearchPassword(pp_Rcv, e, EDP_SEARCH_INIT) == 0 && (edp_Row(e).v_Flags & EDP_CHECK_GSM_STRING) != 0)
    edp1_117SearchDirectAccessPhonebook(pp_Rcv, e);
  // This comes last since it may move the cursor from the end of the string to a preset '?'.
  edp1_114InitPhoneEditData(e);
}

// A short press inserts the key's character. A long press replaces the character before the
// cursor, so with "0" entered, a long press of 0 gives "+".
void edp1_109AddPhoneDigitInEditedString(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Digit, u8 vp_Press) {
  const bool vl_Long = vp_Press == EDP_PRESS_LONG;
  const u16 vl_Len = edp_Len(e);
  const bool vl_Full = Full(e);
  const bool vl_SkipTone = vl_Long && vp_Digit != 10 && vp_Digit != EDP_DIGIT_STAR && vl_Len == 1 &&
                           gv_accept_long_key != 0;
  if (!vl_Full && !vl_SkipTone) edp_Tone(static_cast<u8>(vp_Digit + EDP_TONE_DIGIT_BASE));
  u8 vl_Char = vp_Digit;
  // Digit code 10 is the 0 key. v_IntAllowed drops to 0 once the string holds a '+', and a long 0
  // then enters a plain 0. EDP_DIAL_STK_EDIT does not track this.
  if (vl_Long && vp_Digit == 10 && e->v_IntAllowed == 1) {
    vl_Char = EDP_DIGIT_INTERNATIONAL;
  } else if (vl_Long && vp_Digit == EDP_DIGIT_STAR && (edp_Row(e).v_Flags & EDP_WAIT_PAUSE) != 0) {
    vl_Char = EDP_DIGIT_WAIT;  // "P"
  } else if (vl_Long && vp_Digit == EDP_DIGIT_HASH && gv_accept_long_key != 0 && vl_Len == 1 &&
             e->v_CursorPosition == 1) {
    if ((e->v_MaskType & 0x10) != 0 && !CheckInCallState() && e->v_EditorCtx == 1)
      vl_Char = EDP_DIGIT_SLASH;
    else
      edp_Tone(EDP_TONE_HASH);
  }
  char* s = e->p_EditResult;
  const bool vl_OnWild = s[e->v_CursorPosition] == '?';
  // A full string still accepts three edits: the overwrite of a one-character field, a digit over
  // a '?', which keeps the length, and a long press in EDP_DIAL_STK_EDIT, which swaps one
  // character for another.
  if (vl_Full && e->v_MaxLength != 1 && !vl_OnWild && (e->v_EditorType != EDP_DIAL_STK_EDIT || !vl_Long)) {
    Forward0(pp_Rcv);
    return;
  }
  if (vl_OnWild) {
    s[e->v_CursorPosition] = ar_edp_PhoneChar[vl_Char];
    // The end is only a provisional place: if another '?' remains, edp1_123SearchGSMIdentifier
    // below puts the cursor on it.
    e->v_CursorPosition = edp_Len(e);
  } else {
    if (e->v_MaxLength == 1 && e->v_CursorPosition != 0) edp_Row(e).p_Clear(pp_Rcv, e, EDP_CLEAR_RESET);
    e->v_TypeOfPress = vp_Press;
    if (vl_Long && e->v_CursorPosition > 0) {
      // The earlier character goes first so that the insert below lands in its place: "10" with
      // the cursor at 2 becomes "1", then "1+".
      e->v_CursorPosition = edp_PrevChar(s, e->v_CursorPosition);
      edp_RemoveBytes(e, e->v_CursorPosition, edp_CharSize(s, e->v_CursorPosition));
    }
    if (!edp1_103InsertOneInEditedString(e, ar_edp_PhoneChar[vl_Char])) {
      Forward0(pp_Rcv);
      return;
    }
  }
  edp1_123SearchGSMIdentifier(pp_Rcv, e);
}

void edp1_127ClearPhoneDigit(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Type) {
  // While a '?' waits to be filled, clearing is refused and the key forwarded.
  if (e->v_WildAllowed == 1) {
    Forward0(pp_Rcv);
    return;
  }
  edp_Tone(EDP_TONE_MOVE);
  if (vp_Type == EDP_CLEAR_ONE)
    edp1_107RemoveDigitInEditedString(e);
  else
    edp1_108ClearEditedString(e, vp_Type);
  // Needed for a reset, which skips the search below and would otherwise leave the old text in the
  // echo string.
  RefreshEchoStr(e);
  if (vp_Type != EDP_CLEAR_RESET) edp1_123SearchGSMIdentifier(pp_Rcv, e);
}

void edp1_132ClearPhoneRestrictedDigit(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Type) {
  if (vp_Type == EDP_CLEAR_RESET && e->v_WildAllowed == 0) return;
  // Deleting works one character at a time and only past the preset text. With a preset of length
  // 4, the key deletes at cursor 6 but is forwarded at 4.
  if (e->v_WildAllowed == 0 && vp_Type == EDP_CLEAR_ONE && e->v_CursorPosition > e->v_InitialLength) {
    edp_Tone(EDP_TONE_MOVE);
    edp1_107RemoveDigitInEditedString(e);
    edp1_123SearchGSMIdentifier(pp_Rcv, e);
    return;
  }
  Forward0(pp_Rcv);
}

void edp1_152MoveLeftForRestrictedPhoneEditor(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  if (e->v_CursorPosition <= e->v_InitialLength) {
    Forward0(pp_Rcv);
    return;
  }
  edp1_150MoveLeft(pp_Rcv, e, vp_Press);
}

// ---------------------------------------------------------------- password editor

namespace {
void CopyToInputPwd(const t_edp_EditorDef* e) {
  std::memset(input_pwd, 0, sizeof input_pwd);
  // Copying one byte less than the array leaves its last byte zero, so input_pwd is always
  // terminated and a longer string is cut.
  std::strncpy(input_pwd, e->p_EditResult, sizeof input_pwd - 1);
}
bool IsPuk(const t_edp_EditorDef* e) { return e->v_PinID == 17 || e->v_PinID == 18; }
}  // namespace

void edp1_51InitPasswordEditorData(t_RtkObject*, t_edp_EditorDef* e) {
  e->v_CursorPosition = edp_Len(e);
  e->v_EchoSize = e->v_EditSize;
  e->p_EchoStr = static_cast<char*>(RtkGetMemory(e->v_EchoSize));
  // The echo string starts empty, and the password methods copy text into it only when that text
  // begins with a star; ordinary digits go to input_pwd.
  if (e->p_EchoStr != nullptr) std::memset(e->p_EchoStr, 0, e->v_EchoSize);
}

// Handles two kinds of input: a string that begins with a star is collected and searched after
// each key, anything else is a password of digits only. The first character decides which, so the
// star cases are tested before the digit ones.
void edp1_125PasswordDigitInEditedString(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Digit, u8 vp_Press) {
  if (vp_Press == EDP_PRESS_LONG) {
    edp_Tone(EDP_TONE_REFUSED);
    return;
  }
  const u16 vl_Len = edp_Len(e);
  if (vp_Digit == EDP_DIGIT_STAR && vl_Len == 0 && IsPuk(e)) {
    edp_Tone(EDP_TONE_STAR);
    edp1_103InsertOneInEditedString(e, '*');
    // Makes room for a string longer than a code: a maximum of 8 becomes 48, still capped by
    // edp_FullLength.
    e->v_IncLengthWhenInt = 40;
    RefreshEchoStr(e);
    edp1_104SendEchoIndication(pp_Rcv, e);
    return;
  }
  if (e->p_EditResult[0] == '*') {
    // Set again here because a preset string may begin with a star without having passed through
    // the case above.
    if (IsPuk(e)) e->v_IncLengthWhenInt = 40;
    if (Full(e) || !edp1_103InsertOneInEditedString(e, ar_edp_ASCIINum[vp_Digit])) {
      Forward0(pp_Rcv);
      return;
    }
    edp_Tone(static_cast<u8>(vp_Digit + EDP_TONE_DIGIT_BASE));
    RefreshEchoStr(e);
    if (edp1_116SearchPassword(pp_Rcv, e, EDP_SEARCH_PASSWORD) == 0) edp1_104SendEchoIndication(pp_Rcv, e);
    return;
  }
  const u8 vl_Status = edp1_102SearchStatus(e);
  // Hash confirms the entry once the status says it is long enough or full; before that it is
  // forwarded like any other refused key. If no message can be allocated, nothing is sent.
  if (vp_Digit == EDP_DIGIT_HASH && (vl_Status == EDP_START_OF_VALIDATION || vl_Status == EDP_FULL)) {
    edp_Tone(EDP_TONE_HASH);
    if (auto* m = rtk_NewMsg<t_edp_AppiActivationInd>()) {
      m->v_Action = EDP_AUTO_PASSWORD_VALID;
      edp1_62SendAppiMsg(APPI_EDP_ACTIVATION_INT_IND, &m->s_Header, pp_Rcv);
    }
    return;
  }
  if (vl_Status == EDP_FULL || vp_Digit == EDP_DIGIT_STAR || vp_Digit == EDP_DIGIT_HASH ||
      !edp1_103InsertOneInEditedString(e, ar_edp_ASCIINum[vp_Digit])) {
    Forward0(pp_Rcv);
    return;
  }
  edp_Tone(static_cast<u8>(vp_Digit + EDP_TONE_DIGIT_BASE));
  CopyToInputPwd(e);
  edp1_104SendEchoIndication(pp_Rcv, e);
}

void edp1_129ClearPasswordDigit(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Type) {
  edp_Tone(EDP_TONE_MOVE);
  if (vp_Type == EDP_CLEAR_ONE)
    edp1_107RemoveDigitInEditedString(e);
  else
    edp1_108ClearEditedString(e, vp_Type);
  // The extra length goes with the star string, so the next entry has the normal limit again.
  if (edp_Len(e) == 0) e->v_IncLengthWhenInt = 0;
  CopyToInputPwd(e);
  if (e->p_EditResult[0] == '*') {
    RefreshEchoStr(e);
    // A recognised string ends the work here without the usual echo. A reset never gets this far,
    // because it leaves the string empty and returns below.
    if (edp1_116SearchPassword(pp_Rcv, e, EDP_SEARCH_PASSWORD) != 0) return;
  } else if (vp_Type == EDP_CLEAR_RESET) {
    return;
  }
  edp1_104SendEchoIndication(pp_Rcv, e);
}

// ---------------------------------------------------------------- multi-tap editor

void edp1_52InitAlphanumericEditorData(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  // One byte for each character, with two to spare. If the allocation fails, the record helpers do
  // nothing and typing still works, but the case change finds no record.
  e->v_CnfSize = static_cast<u16>(e->v_MaxLength + 2u);
  e->p_CnfChar = static_cast<u8*>(RtkGetMemory(e->v_CnfSize));
  if (e->p_CnfChar != nullptr) std::memset(e->p_CnfChar, 0, e->v_CnfSize);
  e->v_KeyLineInd = e->v_CharInd = e->v_LowerOrUpperInd = 0;
  e->v_AlphaNumTimeout = 0;
  // Each character's record from the tables; one found in neither becomes a space.
  char* s = e->p_EditResult;
  u16 vl_In = 0, vl_Out = 0, vl_Index = 0;
  // The string is rewritten in place. Each step writes at most the n bytes it has read, so vl_Out
  // cannot overtake vl_In.
  while (s[vl_In] != 0) {
    const u8 n = edp_CharSize(s, vl_In);
    ucs2 c = 0;
    UTF8toUCS2_char(&c, reinterpret_cast<const utf8*>(s + vl_In));
    u16 g = UI_IsGsmChar(c);
    // Code 0 is stored in the tables as 0x80, so it is mapped before the search.
    if (g == 0) g = 0x80;
    u8 vl_Record = 0;
    bool vl_Found = false;
    for (u8 t = 0; t < 2 && !vl_Found && g != UI_NOT_GSM; ++t)
      for (u8 l = 0; l < EDP_MT_LINES && !vl_Found; ++l)
        for (u8 i = 0; i < LineLength(ar_edp_ASCIIChar[t][l]); ++i)
          if (ar_edp_ASCIIChar[t][l][i] == g) {
            vl_Record = MakeRecord(t == 0 ? 0 : 128, l, i);
            vl_Found = true;
            break;
          }
    if (vl_Found) {
      std::memmove(s + vl_Out, s + vl_In, n);
      vl_Out = static_cast<u16>(vl_Out + n);
    } else {
      s[vl_Out++] = ' ';
    }
    vl_In = static_cast<u16>(vl_In + n);
    SetRecord(e, vl_Index++, vl_Record);
  }
  s[vl_Out] = 0;
  e->v_CursorPosition = vl_Out;
  edp1_113ReinitIndexTable(pp_Rcv, e);
}

// Ends any pending multi-tap and picks the case of the next character from the text before the
// cursor, so the cursor must already be in place.
void edp1_113ReinitIndexTable(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) {
  // The timer is stopped only when a message led here; with a null or another kind of object
  // v_AlphaNumTimeout stays as it is.
  if (pp_Rcv != nullptr && pp_Rcv->v_TypeOfObj == RTK_OBJ_MESSAGE && e->v_AlphaNumTimeout != 0) {
    edp1_StopAlphaTimer();
    e->v_AlphaNumTimeout = 0;
  }
  const char* s = e->p_EditResult;
  const u16 c = e->v_CursorPosition;
  bool vl_Upper = false;
  if (c == 0) {
    // Mask 3 stays lower case everywhere; the other masks start a text in upper case. Further on,
    // mask 0 capitalises after a space and mask 2 always.
    vl_Upper = e->v_MaskType != 3;
  } else if (e->v_MaskType == 0) {
    vl_Upper = s[c - 1] == ' ';
  } else if (e->v_MaskType == 2) {
    vl_Upper = true;
  } else if ((e->v_MaskType & 0x0F) == 1) {
    // Sentence case: spaces are skipped backwards and the character before them decides. After
    // "Hi. " the next letter is upper case, after "Hi " it is lower. 0xA1 and 0xBF are the
    // inverted marks.
    u16 p = c;
    while (p > 0 && s[edp_PrevChar(s, p)] == ' ') p = edp_PrevChar(s, p);
    if (p > 0) {
      ucs2 ch = 0;
      UTF8toUCS2_char(&ch, reinterpret_cast<const utf8*>(s + edp_PrevChar(s, p)));
      vl_Upper = ch == '.' || ch == '!' || ch == '?' || ch == 0xA1 || ch == 0xBF;
    }
    if (c == 1 && s[0] == ' ') vl_Upper = true;
  }
  e->v_LowerOrUpperInd = vl_Upper ? 0 : 128;
  e->v_KeyLineInd = 0;
  e->v_CharInd = 0;
}

void edp1_110AddCharInEditedString(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Digit, u8) {
  if (vp_Digit == EDP_DIGIT_HASH || vp_Digit > EDP_DIGIT_STAR) {
    edp1_105ForwardKeyInfo(pp_Rcv, EDP_NOT_EDITOR_KEY);
    return;
  }
  // The same key again swaps the pending character for the next on its line; another key settles
  // it and starts a new one. While a character is pending, the cursor stays on it, not after it.
  const bool vl_NewKey = vp_Digit != e->v_KeyLineInd;
  // A refused key leaves a pending character and its timer as they are.
  if (vl_NewKey && Full(e) && e->v_MaxLength != 1) {
    Forward0(pp_Rcv);
    return;
  }
  if (e->v_AlphaNumTimeout != 0) edp1_StopAlphaTimer();
  e->v_AlphaNumTimeout = 0;
  char* s = e->p_EditResult;
  if (vl_NewKey) {
    if (e->v_MaxLength == 1) {
      edp1_108ClearEditedString(e, EDP_CLEAR_RESET);
    } else if (e->v_KeyLineInd != 0) {
      // Stepping over the pending character settles it. This must precede the reinit, which reads
      // the text before the cursor and clears v_KeyLineInd.
      e->v_CursorPosition = static_cast<u16>(e->v_CursorPosition + edp_CharSize(s, e->v_CursorPosition));
    }
    edp1_113ReinitIndexTable(pp_Rcv, e);
  }
  e->v_KeyLineInd = vp_Digit;
  const u8 vl_Table = e->v_LowerOrUpperInd == 128 ? 1 : 0;
  const u8* pl_Line = ar_edp_ASCIIChar[vl_Table][vp_Digit - 1];
  const u8 vl_LineLen = LineLength(pl_Line);
  const u16 vl_Len = edp_Len(e);
  // With 0 for a new key, one length formula serves both insert and replace.
  const u16 vl_Old = vl_NewKey ? u16{0} : edp_CharSize(s, e->v_CursorPosition);
  const u32 vl_Limit = std::min<u32>(EDP_STRING_MAX, e->v_EditSize - 1u);
  // The next character of the line that fits the string's room.
  char al_Char[4];
  u8 n = 0;
  // Goes round the line once at most, skipping characters too long for the space left. With a
  // limit of 10, a full string and a one-byte character to replace, a two-byte one would give 11
  // and is passed over.
  for (u8 vl_Try = 0; vl_Try < vl_LineLen; ++vl_Try) {
    if (e->v_CharInd >= vl_LineLen) e->v_CharInd = 0;
    n = TableChar(pl_Line[e->v_CharInd], al_Char);
    if (static_cast<u32>(vl_Len - vl_Old + n) <= vl_Limit) break;
    ++e->v_CharInd;
    n = 0;
  }
  if (n == 0) {
    Forward0(pp_Rcv);
    return;
  }
  const u16 vl_Index = edp_CharIndex(s, e->v_CursorPosition);
  if (vl_NewKey) {
    // A new character needs a slot of its own, which moves the later records along; a repeated key
    // reuses the slot it has.
    InsertRecord(e, vl_Index, 0);
  } else {
    edp_RemoveBytes(e, e->v_CursorPosition, vl_Old);
  }
  edp_InsertBytes(e, e->v_CursorPosition, al_Char, n);
  SetRecord(e, vl_Index, MakeRecord(e->v_LowerOrUpperInd, static_cast<u8>(vp_Digit - 1), e->v_CharInd));
  // Points at the character for the next tap. In upper case, key 2 first gives 'A' with record 0,
  // and a second tap replaces it with 'B' and record 8.
  e->v_CharInd = static_cast<u8>(e->v_CharInd + 1 >= vl_LineLen ? 0 : e->v_CharInd + 1);
  edp1_StartAlphaTimer();
  e->v_AlphaNumTimeout = 1;
  edp1_64SendIndicate(pp_Rcv, e, APPI_EDP_EDITOR_ECHO_IND, 0);
}

void edp1_111ChangeUpperLowercase(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Command) {
  if (e->v_EditorType != EDP_ALPHANUMERIC_EDIT || e->v_CursorPosition == 0) {
    Forward0(pp_Rcv);
    return;
  }
  char* s = e->p_EditResult;
  if (e->v_AlphaNumTimeout != 0) {
    edp1_StopAlphaTimer();
  } else {
    // With nothing pending, the cursor goes back onto the last character, which then counts as
    // pending again.
    e->v_CursorPosition = edp_PrevChar(s, e->v_CursorPosition);
  }
  const u16 vl_Index = edp_CharIndex(s, e->v_CursorPosition);
  const u8 r = Record(e, vl_Index);
  // Undoes MakeRecord: 136 gives key 2 and position 1. A record of 255 works out as key 9, still a
  // valid line, so pl_Line can be fetched before the test below.
  const u8 vl_Key = static_cast<u8>((r & 7) + 2), vl_Pos = static_cast<u8>((r >> 3) & 0x0F);
  const u8* pl_Line = ar_edp_ASCIIChar[vp_Command == 128 ? 1 : 0][vl_Key - 1];
  e->v_AlphaNumTimeout = 1;
  edp1_StartAlphaTimer();
  if (r == 255 || (r & 0x80) == vp_Command || vl_Pos >= LineLength(pl_Line)) {
    e->v_KeyLineInd = r == 255 ? e->v_KeyLineInd : vl_Key;
    Forward0(pp_Rcv);
    return;
  }
  char al_Char[4];
  const u8 n = TableChar(pl_Line[vl_Pos], al_Char);
  const u8 vl_Old = edp_CharSize(s, e->v_CursorPosition);
  // The two cases may differ in byte length, so room is checked before the old character is
  // removed; a refusal leaves the text intact.
  if (static_cast<u32>(edp_Len(e) - vl_Old + n) > std::min<u32>(EDP_STRING_MAX, e->v_EditSize - 1u)) {
    Forward0(pp_Rcv);
    return;
  }
  edp_RemoveBytes(e, e->v_CursorPosition, vl_Old);
  edp_InsertBytes(e, e->v_CursorPosition, al_Char, n);
  SetRecord(e, vl_Index, MakeRecord(vp_Command, static_cast<u8>(vl_Key - 1), vl_Pos));
  e->v_LowerOrUpperInd = vp_Command;
  e->v_KeyLineInd = vl_Key;
  // Further taps of the key go on from the converted character instead of the start of the line.
  e->v_CharInd = static_cast<u8>(vl_Pos + 1 >= LineLength(pl_Line) ? 0 : vl_Pos + 1);
  edp1_64SendIndicate(pp_Rcv, e, APPI_EDP_EDITOR_ECHO_IND, 0);
}

void edp1_128ClearChar(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Type) {
  if (vp_Type == EDP_CLEAR_ONE) {
    // A pending character lies at the cursor while the removal takes the one before it, so the
    // cursor first steps over it.
    if (e->v_KeyLineInd != 0)
      e->v_CursorPosition =
          static_cast<u16>(e->v_CursorPosition + edp_CharSize(e->p_EditResult, e->v_CursorPosition));
    edp1_107RemoveDigitInEditedString(e);
  } else {
    edp1_108ClearEditedString(e, vp_Type);
  }
  edp1_113ReinitIndexTable(pp_Rcv, e);
  if (vp_Type != EDP_CLEAR_RESET) edp1_104SendEchoIndication(pp_Rcv, e);
}

// ---------------------------------------------------------------- cursor moves

void edp1_150MoveLeft(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  if (e->v_CursorPosition == 0 || e->v_WildAllowed != 0) {
    Forward0(pp_Rcv);
    return;
  }
  if (vp_Press == EDP_PRESS_LONG && (edp_Row(e).v_Flags & EDP_SPEED_MOVE_ALLOWED) != 0)
    e->v_CursorPosition = 0;
  else
    e->v_CursorPosition = edp_PrevChar(e->p_EditResult, std::min(e->v_CursorPosition, edp_Len(e)));
  edp_Tone(EDP_TONE_MOVE);
  // Moving settles a pending character and picks the case for the new place.
  edp1_113ReinitIndexTable(pp_Rcv, e);
  edp1_104SendEchoIndication(pp_Rcv, e);
}

void edp1_151MoveRight(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Press) {
  const u16 vl_Len = edp_Len(e);
  if (e->v_CursorPosition < vl_Len && e->v_WildAllowed == 0) {
    if (vp_Press == EDP_PRESS_LONG && (edp_Row(e).v_Flags & EDP_SPEED_MOVE_ALLOWED) != 0)
      e->v_CursorPosition = vl_Len;
    else
      e->v_CursorPosition =
          static_cast<u16>(e->v_CursorPosition + edp_CharSize(e->p_EditResult, e->v_CursorPosition));
    edp_Tone(EDP_TONE_MOVE);
    edp1_113ReinitIndexTable(pp_Rcv, e);
    edp1_104SendEchoIndication(pp_Rcv, e);
    return;
  }
  // At the end of a text, moving right appends a space, unless one is already there or the text is
  // full. A pending character is not affected: the cursor is still before it, so the move above
  // applies.
  if (e->v_EditorType == EDP_ALPHANUMERIC_EDIT && vl_Len > 0 && e->v_CursorPosition >= vl_Len &&
      e->p_EditResult[vl_Len - 1] != ' ' && !Full(e)) {
    const u16 vl_Index = edp_CharIndex(e->p_EditResult, vl_Len);
    e->v_CursorPosition = vl_Len;
    if (edp1_103InsertOneInEditedString(e, ' ')) {
      // A space belongs to key 1, which has no records, hence 255. At the end no later record has
      // to shift, so setting the slot is enough.
      SetRecord(e, vl_Index, 255);
      edp1_113ReinitIndexTable(pp_Rcv, e);
      edp1_104SendEchoIndication(pp_Rcv, e);
      return;
    }
  }
  Forward0(pp_Rcv);
}
