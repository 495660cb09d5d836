// Character-level scanners: phone numbers and the gaps between them, URL
// headers and bodies, e-mail addresses; the number list of a message.
#include <cstring>

#include "smsscan.h"

// Scans text character by character for phone numbers, URLs and e-mail addresses, and builds the
// number list of a message. The Find functions are state machines that report inclusive start and
// end indexes relative to the pointer they are given, so a caller adds its own offset and resumes
// at end + 1. smsCutNumFromSmsText joins the pieces from FindNumberString according to the gap
// that InterNumberString sees between them. Its results go into ga_CutNumList, which each call
// clears and refills, so a caller must use them before the next call.
char ga_CutNumList[SMS_CUT_NUM_MAX][SMS_CUT_NUM_LEN + 1];

namespace {
bool Digit(u8 c) { return c >= '0' && c <= '9'; }
bool Symbol(u8 c) { return c == '*' || c == '#'; }
bool Letter(u8 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
u8 Lower(u8 c) { return c >= 'A' && c <= 'Z' ? static_cast<u8>(c + 32) : c; }
// A null pointer is accepted, for callers that need just one of the indexes or neither.
void Put(u16* p, int v) {
  if (p != nullptr) *p = static_cast<u16>(v);
}
}  // namespace

// ---------------------------------------------------------------- numbers

bool FindNumberString(const char* text, u16 text_len, u16* start_idx, u16* end_idx) {
  // vl_Start keeps the first sign of a possible number while digits are awaited: "*#06#" is
  // reported from 0 to 4. A number needs a digit, so signs alone lead back to START.
  enum { START, PLUS, NUMBER, SYMBOL, END } s = START;
  int vl_Start = 0;
  const int n = text_len;
  for (int i = 0; i < n; ++i) {
    const u8 c = static_cast<u8>(text[i]);
    const bool vl_Last = i == n - 1;
    switch (s) {
      case START:
        vl_Start = i;
        if (c == '+') s = PLUS;
        else if (Digit(c)) s = NUMBER;
        else if (Symbol(c)) s = SYMBOL;
        break;
      case PLUS:
        if (Digit(c)) s = NUMBER;
        else if (Symbol(c)) s = SYMBOL;
        else if (c == '+') vl_Start = i;
        else s = START;
        break;
      case NUMBER:
        if (Digit(c) || Symbol(c)) {
          if (vl_Last) {
            Put(start_idx, vl_Start);
            Put(end_idx, i);
            return true;
          }
        } else if (vl_Last) {
          Put(start_idx, vl_Start);
          Put(end_idx, i - 1);
          return true;
        } else {
          s = END;
        }
        break;
      case SYMBOL:
        if (Digit(c)) s = NUMBER;
        else if (!Symbol(c)) s = START;
        break;
      case END:
        Put(start_idx, vl_Start);
        // END is reached one character after the one that ended the number, hence - 2: in "12 ab"
        // the blank is at 2, the return happens at 3 and the end is 1. The caller resumes after
        // that end, so the characters passed over are scanned again.
        Put(end_idx, i - 2);
        return true;
    }
  }
  return false;
}

// Judges the gap between two numbers: a lone hyphen joins them, blanks leave it to the length of
// the next piece, and all else separates. An empty gap arises when a '+' directly follows a
// number, as in "123+456".
IntNBResult InterNumberString(const char* text, u16 text_len) {
  if (text_len == 0) return INT_NB_RESULT_SEPARATE;
  if (text[0] == '-') return text_len == 1 ? INT_NB_RESULT_MERGE : INT_NB_RESULT_SEPARATE;
  for (u16 i = 0; i < text_len; ++i)
    if (text[i] != ' ') return INT_NB_RESULT_SEPARATE;
  return INT_NB_RESULT_CONDITIONAL_MERGE;
}

bool IsValidNumberString(const char* NBString) {
  const size_t n = std::strlen(NBString);
  if (n > SMS_CUT_NUM_LEN) return true;
  // A leading plus does not count as a digit, so "+123" and "123" pass while "+12" and "12" fail.
  // A plus further in makes the number invalid.
  if (NBString[0] == '+') return n > 3 && std::strchr(NBString + 1, '+') == nullptr;
  return n > 2 && std::strchr(NBString, '+') == nullptr;
}

namespace {
// Collects one number at a time in a_Current, which stays 0-ended and at most SMS_CUT_NUM_LEN
// long; characters beyond that are dropped. Close checks the number, stores it if valid and not
// yet listed, and empties the buffer for the next.
struct t_Cutter {
  u8 v_Count = 0;
  char a_Current[SMS_CUT_NUM_LEN + 1] = {};
  size_t v_Len = 0;

  void Append(const char* p, size_t n) {
    if (n > SMS_CUT_NUM_LEN - v_Len) n = SMS_CUT_NUM_LEN - v_Len;
    std::memcpy(a_Current + v_Len, p, n);
    v_Len += n;
    a_Current[v_Len] = 0;
  }
  void Add(const char* p) {
    if (v_Count >= SMS_CUT_NUM_MAX) return;  // the list is full: later numbers are dropped
    for (u8 k = 0; k < v_Count; ++k)
      if (std::strcmp(ga_CutNumList[k], p) == 0) return;
    std::strcpy(ga_CutNumList[v_Count++], p);
  }
  void Close() {
    if (v_Len > 0 && IsValidNumberString(a_Current)) Add(a_Current);
    v_Len = 0;
    a_Current[0] = 0;
  }
};
u16 Len16(const char* p) {
  // A null text counts as empty, so either text of smsCutNumFromSmsText may be missing.
  const size_t n = p == nullptr ? 0 : strnlen(p, SMS_CUT_TEXT_MAX);
  return static_cast<u16>(n);
}
}  // namespace

u8 smsCutNumFromSmsText(const char* smsText, const char* p_oa_da, u8 /*v_TonNpi*/) {
  std::memset(ga_CutNumList, 0, sizeof ga_CutNumList);
  t_Cutter c;
  u16 s = 0, e = 0;
  const u16 vl_OaLen = Len16(p_oa_da);
  if (vl_OaLen > 0 && FindNumberString(p_oa_da, vl_OaLen, &s, &e)) {
    c.Append(p_oa_da + s, e - s + 1u);
    // The message's own address goes in first and without the validity check, so a short code such
    // as "55" is kept. The buffer is emptied by hand because Close would apply that check.
    c.Add(c.a_Current);
    c.v_Len = 0;
    c.a_Current[0] = 0;
  }
  const u16 n = Len16(smsText);
  u16 vl_Pos = 0;
  bool vl_Have = false;
  while (vl_Pos < n && FindNumberString(smsText + vl_Pos, static_cast<u16>(n - vl_Pos), &s, &e)) {
    const u16 vl_Start = static_cast<u16>(vl_Pos + s), vl_End = static_cast<u16>(vl_Pos + e);
    const size_t vl_PieceLen = vl_End - vl_Start + 1u;
    if (!vl_Have) {
      c.Append(smsText + vl_Start, vl_PieceLen);
      vl_Have = true;
    } else {
      switch (InterNumberString(smsText + vl_Pos, static_cast<u16>(vl_Start - vl_Pos))) {
        case INT_NB_RESULT_MERGE: c.Append(smsText + vl_Start, vl_PieceLen); break;
        case INT_NB_RESULT_CONDITIONAL_MERGE:
          // After blanks a piece of up to five characters continues the number: "0123 456" becomes
          // "0123456", while "0123 456789" gives two.
          if (vl_PieceLen < 6) {
            c.Append(smsText + vl_Start, vl_PieceLen);
            break;
          }
          [[fallthrough]];
        default:
          c.Close();
          c.Append(smsText + vl_Start, vl_PieceLen);
          break;
      }
    }
    vl_Pos = static_cast<u16>(vl_End + 1);
  }
  // The last number has no successor to close it.
  c.Close();
  return c.v_Count;
}

// ---------------------------------------------------------------- URLs and e-mail

bool IsAllowedCharacter(u8 src_char, u8 flag) {
  if (Letter(src_char) || Digit(src_char)) return true;
  if (src_char != 0 && std::strchr("!#?=%&:;/-_", src_char) != nullptr) return true;
  return flag == ALLOWED_CHARACTER_FOR_URL && (src_char == '@' || src_char == '.' || src_char == '+');
}

bool FindURLHeaderString(const char* text, u16 text_len, u16* start_idx, u16* end_idx) {
  enum {
    START, W1, W2, W3, W3_2, WA, WAP, WAP_2, H, HT, HTT, HTTP, HTTPS, COLON, SLASH, LAST_POINT
  } s = START;
  int vl_Start = 0;
  for (int i = 0; i < text_len; ++i) {
    const u8 c = Lower(static_cast<u8>(text[i]));
    switch (s) {
      case START:
        if (c == 'w') s = W1;
        else if (c == 'h') s = H;
        vl_Start = i;
        break;
      case W1: s = c == 'w' ? W2 : c == 'a' ? WA : START; break;
      case W2: s = c == 'w' ? W3 : START; break;
      case W3: s = c == '.' ? LAST_POINT : c == '2' ? W3_2 : START; break;
      case W3_2: s = c == '.' ? LAST_POINT : START; break;
      case WA: s = c == 'p' ? WAP : START; break;
      case WAP: s = c == '.' ? LAST_POINT : c == '2' ? WAP_2 : START; break;
      case WAP_2: s = c == '.' ? LAST_POINT : START; break;
      case H: s = c == 't' ? HT : START; break;
      case HT: s = c == 't' ? HTT : START; break;
      case HTT: s = c == 'p' ? HTTP : START; break;
      case HTTP: s = c == 's' ? HTTPS : c == ':' ? COLON : START; break;
      case HTTPS: s = c == ':' ? COLON : START; break;
      case COLON: s = c == '/' ? SLASH : START; break;
      case SLASH: s = c == '/' ? LAST_POINT : START; break;
      case LAST_POINT: break;
    }
    if (s == LAST_POINT) {
      if (i + 1 >= text_len) return false;  // a header that ends the text
      Put(start_idx, vl_Start);
      Put(end_idx, i);
      return true;
    }
  }
  return false;
}

bool IsValidURLString(const char* URLString, u16 str_len) {
  u16 s = 0, e = 0;
  return FindURLHeaderString(URLString, str_len, &s, &e) && s == 0 && str_len - (e + 1) >= 2;
}

bool FindURLString(const char* text, u16 text_len, u16* start_idx, u16* end_idx) {
  if (text_len == 0 || !IsAllowedCharacter(static_cast<u8>(text[0]), ALLOWED_CHARACTER_FOR_URL)) return false;
  int vl_End = -1;
  for (int i = 1; i < text_len; ++i) {
    if (!IsAllowedCharacter(static_cast<u8>(text[i]), ALLOWED_CHARACTER_FOR_URL)) {
      vl_End = i - 1;
      break;
    }
    if (i == text_len - 1) vl_End = i;
  }
  if (vl_End < 0) return false;
  // A full stop after a URL belongs to the sentence: for "ab.com. See" the end moves from 6 to 5.
  // If the dot was the sole character, the end drops below 0 and nothing is found.
  if (text[vl_End] == '.') --vl_End;
  if (vl_End < 0) return false;
  Put(start_idx, 0);
  Put(end_idx, vl_End);
  return true;
}

bool FindEmailString(const char* text, u16 text_len, u16* start_idx, u16* end_idx) {
  // PRE and POST are the parts before and after the '@'. Two dots in a row before it restart the
  // search, while after it they end the address. The domain needs no dot, so "a@b" is accepted.
  enum { START, PRE, PRE_POINT, AT, POST, POST_POINT } s = START;
  int vl_Start = 0;
  int vl_End = -1;
  for (int i = 0; i < text_len && vl_End < 0; ++i) {
    const u8 c = static_cast<u8>(text[i]);
    const bool ok = IsAllowedCharacter(c, ALLOWED_CHARACTER_FOR_EMAIL);
    const bool vl_Last = i == text_len - 1;
    switch (s) {
      case START:
        vl_Start = i;
        if (c == '.') s = PRE_POINT;
        else if (ok) s = PRE;
        break;
      case PRE: s = c == '@' ? AT : c == '.' ? PRE_POINT : ok ? PRE : START; break;
      case PRE_POINT: s = c == '@' ? AT : ok ? PRE : START; break;
      case AT:
        if (c == '.') s = POST_POINT;
        else if (!ok) s = START;
        else if (vl_Last) vl_End = i;  // a one-character domain ending the text
        else s = POST;
        break;
      case POST:
        if (c == '.') s = POST_POINT;
        else if (!ok) vl_End = i - 1;
        else if (vl_Last) vl_End = i;
        break;
      case POST_POINT:
        // The character before this one was a dot, which is left out as well: in "a@b. Hi" the
        // blank at 4 gives an end of 2.
        if (c == '.' || !ok) vl_End = i - 2;
        else if (vl_Last) vl_End = i;
        else s = POST;
        break;
    }
  }
  // An address that ends the text with a full stop ends before it.
  if (vl_End < 0 && s == POST_POINT) vl_End = text_len - 2;
  if (vl_End < 0) return false;
  if (text[vl_End] == '.') --vl_End;
  if (vl_End < vl_Start) return false;
  Put(start_idx, vl_Start);
  Put(end_idx, vl_End);
  return true;
}
