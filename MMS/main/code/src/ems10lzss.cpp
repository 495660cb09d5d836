// LZSS coding of the compression element, and the scan of message text for
// phone numbers, e-mail and web addresses (which adds no tags).
#include "ems0int.h"

namespace {
// A slice is stored as the 16-bit word length << 9 | offset, so offsets stop at 511 (9 bits) and
// lengths at 63, which keeps the top bit clear. That bit marks a literal block, whose count takes
// the other 7 bits, hence 127.
enum : int { MAX_LITERALS = 127, MAX_SLICE = 63, MAX_OFFSET = 511, MIN_SLICE = 3 };

// Longest earlier match at pos, never longer than its offset; ties keep the
// nearer offset.
int findMatch(const MByte* src, int pos, int n, int* offset) {
  int best = 0;
  const int far = pos < MAX_OFFSET ? pos : MAX_OFFSET;
  for (int off = 1; off <= far; off++) {
    if (src[pos - off] != src[pos]) continue;
    int len = 1;
    while (len < off && len < MAX_SLICE && pos + len < n && src[pos - off + len] == src[pos + len]) len++;
    if (len > best) {
      best = len;
      *offset = off;
    }
  }
  return best;
}

// A count of 0 leaves out as it was, so LZSSCompress can flush before each slice and at the end
// without checking.
int WriteOutLiterals(const MByte* lit, int count, MByte* dst, int out, MBool write) {
  if (count == 0) return out;
  if (write) {
    dst[out] = (MByte)(0x80 | count);
    MEM_CPY(dst + out + 1, lit, (u32)count);
  }
  return out + 1 + count;
}
}  // namespace

// Returns the expanded length, or -1 when the input is cut short or a slice reaches back too far.
// With write 0 dst is not touched, so the same walk gives the size dst must have.
int LZSSExpand(const MByte* src, MByte* dst, int srcLen, MBool write) {
  int in = 0, out = 0;
  while (in < srcLen) {
    const MByte b = src[in];
    if (b & 0x80) {
      const int n = b & 0x7F;
      if (in + 1 + n > srcLen) return -1;
      if (write) MEM_CPY(dst + out, src + in + 1, (u32)n);
      out += n;
      in += 1 + n;
      continue;
    }
    if (in + 2 > srcLen) return -1;
    const int word = b << 8 | src[in + 1];
    const int len = word >> 9, off = word & 0x1FF;
    // A slice may only copy output that exists before it.
    if (off > out || len > off) return -1;
    if (write)
      for (int i = 0; i < len; i++) dst[out + i] = dst[out - off + i];
    out += len;
    in += 2;
  }
  return out;
}

// "abcabc" becomes 83 61 62 63 06 03: three literals, then a slice of length 3 at offset 3 (3 << 9
// | 3 = 0x0603). Matches are sought in src and not in dst, so a pass with write 0 makes the same
// choices and returns the exact size.
int LZSSCompress(const MByte* src, MByte* dst, int srcLen, MBool write) {
  int out = 0, pos = 0, litStart = 0, litCount = 0;
  while (pos < srcLen) {
    int off = 0;
    const int len = findMatch(src, pos, srcLen, &off);
    if (len >= MIN_SLICE) {
      out = WriteOutLiterals(src + litStart, litCount, dst, out, write);
      litCount = 0;
      if (write) {
        const int word = len << 9 | off;
        dst[out] = (MByte)(word >> 8);
        dst[out + 1] = (MByte)word;
      }
      out += 2;
      pos += len;
      continue;
    }
    if (litCount == 0) litStart = pos;
    litCount++;
    pos++;
    // A full block goes out at once, since one more literal would not fit the 7-bit count.
    if (litCount == MAX_LITERALS) {
      out = WriteOutLiterals(src + litStart, litCount, dst, out, write);
      litCount = 0;
    }
  }
  return WriteOutLiterals(src + litStart, litCount, dst, out, write);
}

// ---- Implied items ------------------------------------------------------------
namespace {
enum : u16 {
  S_NOT_PHONE = 1 << 0,
  S_AT = 1 << 1,
  S_DOT = 1 << 2,
  S_DOT_AFTER_AT = 1 << 3,
  S_WEB_PREFIX = 1 << 4,
  S_CHAR_BEFORE_DOT = 1 << 5,
  S_CHAR_AFTER_DOT = 1 << 6,
  S_CHAR_BEFORE_AT = 1 << 7,
};

struct MatchEntry {
  const char* text;
  u16 length;
};
const MatchEntry httpMatchTable[2] = {{"http://", 7}, {"HTTP://", 7}};
const MatchEntry wwwMatchTable[2] = {{"www", 3}, {"WWW", 3}};

struct SearchState {
  u16 start, length, flags, digits;
  const MatchEntry* table;
};

bool ItsADigit(UCS2 c) { return c >= '0' && c <= '9'; }
bool ItsASeperatorCharacter(UCS2 c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '(' || c == ')' || c == '.' || c == ',' || c == 0;
}

void ResetSearchState(SearchState* s) {
  s->flags = 0;
  s->digits = 0;
  s->start = (u16)(s->start + s->length);
  s->length = 1;
  s->table = nullptr;
}

// An item ends here; this system makes no tag of it.
ESTATUS AddImpliedTagFromSearchStateAndReset(SearchState* s) {
  ResetSearchState(s);
  return ENoError;
}

void CheckForURLChar(SearchState* s, UCS2 c, u16 at) {
  if (s->flags & S_WEB_PREFIX) return;
  if (at == 0) {
    if (c == 'h' || c == 'H') s->table = httpMatchTable;
    else if (c == 'w' || c == 'W') s->table = wwwMatchTable;
  }
  if (s->table == nullptr || at >= s->table[0].length) return;
  if (c != (UCS2)s->table[0].text[at] && c != (UCS2)s->table[1].text[at]) {
    s->table = nullptr;
    return;
  }
  if (at + 1 == s->table[0].length) s->flags |= S_WEB_PREFIX;
}

ESTATUS CheckForSequence(SearchState* s, UCS2 c) {
  const u16 at = s->length;
  s->length++;
  const bool sep = ItsASeperatorCharacter(c);
  // A space is a phone character as well as a separator, so "12 34" stays one number; '+' counts
  // only as the first character.
  const bool phoneChar = ItsADigit(c) || c == '#' || c == '*' || c == 'p' || c == 'w' || c == ' ' ||
                         (c == '+' && at == 0);
  if (ItsADigit(c)) s->digits++;
  if (!phoneChar) {
    const bool wasPhone = !(s->flags & S_NOT_PHONE);
    s->flags |= S_NOT_PHONE;
    // A separator that is no phone character ends a number: "12," has two digits and nothing
    // foreign before the comma.
    if (sep && wasPhone && s->digits >= 2) return AddImpliedTagFromSearchStateAndReset(s);
  }
  if (c == '.') {
    s->flags |= S_DOT;
    if (s->flags & S_AT) s->flags |= S_DOT_AFTER_AT;
  } else if (c == '@') {
    s->flags |= S_AT;
  } else if (!sep) {
    s->flags |= (s->flags & S_DOT) ? S_CHAR_AFTER_DOT : S_CHAR_BEFORE_DOT;
    if (!(s->flags & S_AT)) s->flags |= S_CHAR_BEFORE_AT;
  }
  CheckForURLChar(s, c, at);
  if (sep && (s->flags & S_NOT_PHONE)) {
    if ((s->flags & (S_DOT_AFTER_AT | S_WEB_PREFIX)) && c != '.') return AddImpliedTagFromSearchStateAndReset(s);
    if (!(s->flags & (S_DOT_AFTER_AT | S_WEB_PREFIX))) ResetSearchState(s);
  }
  return ENoError;
}
}  // namespace

ESTATUS TagParser_AddImpliedMediaTags(EMSTagOps* ops) {
  if (ops == nullptr) return ENullsForbidden;
  for (TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) {
    if (t->BaseType != BT_TEXT || t->u.FText.pData == nullptr) continue;
    // The state starts afresh for each run, so an item split over two runs is not joined.
    SearchState s = {0, 0, 0, 0, nullptr};
    ESTATUS r = ENoError;
    // One step past the last character feeds a 0, which counts as a separator and closes an item
    // at the end of the run.
    for (MUint i = 0; i <= t->u.FText.Length && r == ENoError; i++)
      r = CheckForSequence(&s, i < t->u.FText.Length ? t->u.FText.pData[i] : 0);
    if (r != ENoError) return r;
  }
  return ENoError;
}
