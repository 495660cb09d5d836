// The stand-in kit's text fields: predictive English, multi-tap, symbols,
// cursor and the user database.
#include <array>
#include <cstring>

#include "ht9int.h"

namespace hostt9 {

const char k_Version[] = "host kit 1.0";

namespace {

// Predictive is 0, so the memset at T9_EVT_INIT also selects it.
enum : u8 { MODE_PREDICTIVE = 0, MODE_MULTITAP = 1 };
enum : u16 { ST_OK = 0, ST_NO_MORE = 7, ST_FULL = 9, ST_INVALID = 1, ST_PRESENT = 43 };
enum : u32 { MAX_KEYS = 32, MAX_CAND = 16 };

// The kit's private area of a field.
struct Priv {
  // Lives in the field's own T9Private bytes. While a word is open, keys and nKeys describe it and
  // the word stands just before the cursor; nWordLen in the field is its length in the text.
  u8 mode;
  u8 nKeys;
  u8 keys[MAX_KEYS];
  u8 mtKey;     // key of the open multi-tap character, 0 none
  u8 nCand;
  // For example 0x8003 is user word 3 and 0x0003 is word 3 of the list. The top bit is the mark,
  // so list indexes must stay below 0x8000.
  u16 cand[MAX_CAND];  // candidate rows: word index, or 0x8000 | user word index
};
static_assert(sizeof(Priv) <= T9_PRIVATE_SIZE, "private area");
Priv* P(T9FieldInfo* f) { return reinterpret_cast<Priv*>(f->T9Private); }

// Key 2..9 of a Latin letter, 0 for anything else.
constexpr auto k_KeyOf = [] {
  // Built at compile time. Places not filled stay 0, so digits, signs and control characters
  // belong to no key.
  std::array<u8, 128> t{};
  const char* const keys[8] = {"abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
  for (u8 k = 0; k < 8; ++k)
    for (const char* c = keys[k]; *c != 0; ++c) {
      t[static_cast<u8>(*c)] = static_cast<u8>(k + 2);
      t[static_cast<u8>(*c - 'a' + 'A')] = static_cast<u8>(k + 2);
    }
  return t;
}();
// Characters from 128 on give 0, so a user word with an accented letter does not match any key
// sequence.
u8 KeyOf(u16 c) { return c < 128 ? k_KeyOf[c] : u8{0}; }

void End(T9FieldInfo* f) {
  // The text is closed by a space and a 0 that nBufLen does not count; psTxtBuf must hold
  // nBufLenMax + 2 units.
  f->psTxtBuf[f->nBufLen] = 0x20;
  f->psTxtBuf[f->nBufLen + 1] = 0;
}

// Text edits inside the field's own limits.
bool Insert(T9FieldInfo* f, u16 c) {
  if (f->nBufLen >= f->nBufLenMax || f->nCursor > f->nBufLen) return false;
  // Makes room for one unit; the ranges overlap, so memmove is needed, and the length is in bytes,
  // two for each unit.
  std::memmove(f->psTxtBuf + f->nCursor + 1, f->psTxtBuf + f->nCursor, 2 * (f->nBufLen - f->nCursor));
  f->psTxtBuf[f->nCursor++] = c;
  ++f->nBufLen;
  End(f);
  return true;
}
bool DeleteBefore(T9FieldInfo* f) {
  if (f->nCursor == 0 || f->nCursor > f->nBufLen) return false;
  std::memmove(f->psTxtBuf + f->nCursor - 1, f->psTxtBuf + f->nCursor, 2 * (f->nBufLen - f->nCursor));
  --f->nCursor;
  --f->nBufLen;
  End(f);
  return true;
}

// Forgets the composition and leaves its letters in the text, where they become ordinary
// characters. The shift bit is not touched, unlike in CloseLetter.
void CloseWord(T9FieldInfo* f) {
  Priv* p = P(f);
  p->nKeys = 0;
  p->nCand = 0;
  p->mtKey = 0;
  f->nWordLen = 0;
  f->nObjNum = 0;
  f->nTotObjCnt = 0;
}

u32 Len(const char* w) { return static_cast<u32>(std::strlen(w)); }

// Words whose first letters (all of them for an exact match) follow the keys.
bool Matches(const char* w, const Priv* p, bool vp_Exact) {
  const u32 n = Len(w);
  // For stems only longer words pass. Either way the word has at least nKeys letters, which keeps
  // the loop below inside it.
  if (vp_Exact ? n != p->nKeys : n <= p->nKeys) return false;
  for (u32 i = 0; i < p->nKeys; ++i)
    if (KeyOf(static_cast<u8>(w[i])) != p->keys[i]) return false;
  return true;
}
bool MatchesUser(const u16* w, u32 n, const Priv* p) {
  if (n != p->nKeys) return false;
  for (u32 i = 0; i < n; ++i)
    if (KeyOf(w[i]) != p->keys[i]) return false;
  return true;
}
// A stem already offered by an earlier candidate.
bool SameStem(const Priv* p, u32 vp_Word) {
  // With three keys, two longer words that share their first three letters would show the same
  // text, so the second is left out. User words carry the 0x8000 mark and are skipped, as they do
  // not index the list.
  for (u32 c = 0; c < p->nCand; ++c)
    if ((p->cand[c] & 0x8000) == 0 && std::strncmp(k_Words[p->cand[c]].word, k_Words[vp_Word].word, p->nKeys) == 0)
      return true;
  return false;
}
void AddSorted(Priv* p, u32 vp_First, u32 i) {
  // An insertion sort, highest frequency first. Equal ones keep table order because the test is
  // strict: 5, 9, 5 ends as 9, 5, 5. Nothing moves below vp_First, which keeps user words in
  // front.
  u32 at = p->nCand++;
  while (at > vp_First && k_Words[p->cand[at - 1]].freq < k_Words[i].freq) {
    p->cand[at] = p->cand[at - 1];
    --at;
  }
  p->cand[at] = static_cast<u16>(i);
}

// Candidates of the key sequence: user words first, then whole words of
// the list by frequency; without any, the stems of longer words.
void Lookup(T9FieldInfo* f) {
  Priv* p = P(f);
  p->nCand = 0;
  u16 w[UDB_MAX_WORD];
  // Without a user database the count is 0 and the first loop is skipped.
  const u32 nu = f->pUdbInfo != nullptr ? UdbWordCount(f->pUdbInfo) : 0;
  for (u32 i = 0; i < nu && p->nCand < MAX_CAND; ++i) {
    const u32 n = UdbWord(f->pUdbInfo, i, w, UDB_MAX_WORD);
    if (MatchesUser(w, n, p)) p->cand[p->nCand++] = static_cast<u16>(0x8000 | i);
  }
  const u32 firstList = p->nCand;
  for (u32 i = 0; i < k_WordCount && p->nCand < MAX_CAND; ++i)
    if (Matches(k_Words[i].word, p, true)) AddSorted(p, firstList, i);
  // Stems are a fallback: as soon as one word fits the keys exactly, no longer word is offered.
  if (p->nCand != 0) return;
  for (u32 i = 0; i < k_WordCount && p->nCand < MAX_CAND; ++i)
    if (Matches(k_Words[i].word, p, false) && !SameStem(p, i)) AddSorted(p, 0, i);
}

// Candidate i written over the composed word.
bool Show(T9FieldInfo* f, u32 i) {
  Priv* p = P(f);
  u16 w[UDB_MAX_WORD];
  u32 n = 0;
  if ((p->cand[i] & 0x8000) != 0) {
    n = UdbWord(f->pUdbInfo, p->cand[i] & 0x7FFF, w, UDB_MAX_WORD);
  } else {
    const char* s = k_Words[p->cand[i]].word;
    // A longer word is cut to the number of keys, so three keys show three letters of it.
    n = Len(s) < p->nKeys ? Len(s) : p->nKeys;
    for (u32 k = 0; k < n; ++k) w[k] = static_cast<u8>(s[k]);
  }
  if (n != f->nWordLen) {
    const u32 grow = n > f->nWordLen ? n - f->nWordLen : 0;
    // Room is checked before anything is deleted, so a refusal leaves the text as it was. Going
    // from 2 letters to 3 needs one free unit.
    if (f->nBufLen + grow > f->nBufLenMax) return false;
  }
  // Deletes backwards from the cursor, which must still stand at the end of the word. Cursor moves
  // close the word for that reason.
  for (u32 k = 0; k < f->nWordLen; ++k) DeleteBefore(f);
  for (u32 k = 0; k < n; ++k) Insert(f, w[k]);
  f->nWordLen = n;
  f->nObjNum = i;
  f->nTotObjCnt = p->nCand;
  return true;
}

u16 PredictiveKey(T9FieldInfo* f, u16 k) {
  Priv* p = P(f);
  if (k >= 2 && k <= 9) {
    // A full key buffer, or a word on screen whose length differs from the key count, starts a new
    // word; the old one stays in the text.
    if (p->nKeys >= MAX_KEYS || f->nWordLen != p->nKeys) CloseWord(f);
    p->keys[p->nKeys++] = static_cast<u8>(k);
    Lookup(f);
    if (p->nCand == 0 || !Show(f, 0)) {
      // Nothing fits or there is no room: the key is dropped and the candidates of the shorter
      // sequence are found again. The same status, ST_FULL, covers both cases.
      --p->nKeys;
      if (p->nKeys > 0) Lookup(f);
      return ST_FULL;
    }
    return ST_OK;
  }
  if (k == T9KEY_NEXT) {
    if (p->nCand == 0 || f->nWordLen == 0) return ST_INVALID;
    if (f->nObjNum + 1 >= p->nCand) return ST_NO_MORE;
    return Show(f, f->nObjNum + 1) ? ST_OK : ST_FULL;
  }
  if (k == T9KEY_PREV) {
    if (p->nCand == 0 || f->nObjNum == 0) return ST_INVALID;
    return Show(f, f->nObjNum - 1) ? ST_OK : ST_FULL;
  }
  if (k == T9KEY_DEL) {
    // Inside an open word, delete takes back the last key and shows the best candidate for the
    // rest, so earlier letters may change as well.
    if (p->nKeys > 0 && f->nWordLen == p->nKeys) {
      --p->nKeys;
      if (p->nKeys == 0) {
        // The last key leaves a single letter, which is removed directly, since a lookup without
        // keys has no meaning.
        DeleteBefore(f);
        CloseWord(f);
        return ST_OK;
      }
      Lookup(f);
      return p->nCand != 0 && Show(f, 0) ? ST_OK : ST_INVALID;
    }
    CloseWord(f);
    return DeleteBefore(f) ? ST_OK : ST_INVALID;
  }
  // Any other key ends the word first, so the sign or space typed next stands behind it.
  CloseWord(f);
  if (k == 1) return Insert(f, '.') ? ST_OK : ST_FULL;
  if (k == 10 || k == T9KEY_HASH) return Insert(f, ' ') ? ST_OK : ST_FULL;
  if (k == T9KEY_STAR) {
    f->dwStateBits ^= 1;
    return ST_OK;
  }
  return ST_INVALID;
}

// The system supplies the letters: it gets the key and the symbol now shown, 0 for none, and
// writes its answer into the same field. Without a handler *out is not written, so callers start
// it at 0.
u16 AskSymbol(T9FieldInfo* f, u16 key, u16 shown, u16* out) {
  if (f->T9HandleRequest == nullptr) return ST_INVALID;
  T9Request r{};
  r.mType = 2;
  r.data.sGetSymbol.mKeyId = key;
  r.data.sGetSymbol.sSymbol = shown;
  const u16 s = f->T9HandleRequest(f, &r);
  *out = r.data.sGetSymbol.sSymbol;
  return s;
}
// MultiTapKey asks with type 1 after showing a letter and with type 0 when another key closes it.
// The handler's answer is not used.
void AskTimeout(T9FieldInfo* f, u16 type, u16 id) {
  if (f->T9HandleRequest == nullptr) return;
  T9Request r{};
  r.mType = 1;
  r.data.sSetTimeout.mTimerType = type;
  r.data.sSetTimeout.mTimerID = id;
  f->T9HandleRequest(f, &r);
}

// The open multi-tap letter closed: a shift (not caps lock) was for it alone.
void CloseLetter(T9FieldInfo* f) {
  if (P(f)->mtKey != 0) f->dwStateBits &= ~1u;
  P(f)->mtKey = 0;
}

u16 MultiTapKey(T9FieldInfo* f, u16 k) {
  Priv* p = P(f);
  if (k >= 1 && k <= 12 && k != 11) {
    u16 c = 0;
    // The same key again, with its letter still open, replaces the character before the cursor and
    // asks for the timeout anew.
    if (p->mtKey == k && f->nCursor > 0) {
      if (AskSymbol(f, k, f->psTxtBuf[f->nCursor - 1], &c) != 0 || c == 0) return ST_INVALID;
      f->psTxtBuf[f->nCursor - 1] = c;
      AskTimeout(f, 1, k);
      return ST_OK;
    }
    if (AskSymbol(f, k, 0, &c) == 0 && c != 0) {
      // Runs while mtKey still names the previous letter, so a shift that served that letter ends
      // here. If none was open, the shift stays until the new letter is closed.
      CloseLetter(f);
      if (!Insert(f, c)) return ST_FULL;
      p->mtKey = static_cast<u8>(k);
      AskTimeout(f, 1, k);
      return ST_OK;
    }
    // The hash key without letters of its own is the space.
    if (k != 12) return ST_INVALID;
    k = T9KEY_HASH;
  }
  // Uses mtKey as the timer's id, so it has to come before the lines that clear it.
  if (p->mtKey != 0) AskTimeout(f, 0, p->mtKey);
  // A deleted letter leaves the shift as it was.
  if (k == T9KEY_DEL) p->mtKey = 0;
  CloseLetter(f);
  switch (k) {
    case T9KEY_DEL:
      return DeleteBefore(f) ? ST_OK : ST_INVALID;
    case T9KEY_HASH:
      return Insert(f, ' ') ? ST_OK : ST_FULL;
    default:
      return ST_INVALID;
  }
}

u16 Cursor(T9FieldInfo* f, u16 k) {
  // The word is closed even if the cursor then cannot move. The else branch takes every other key
  // as right; Key passes only the two arrows.
  CloseWord(f);
  if (k == T9KEY_LEFT) {
    if (f->nCursor == 0) return ST_INVALID;
    --f->nCursor;
  } else {
    if (f->nCursor >= f->nBufLen) return ST_INVALID;
    ++f->nCursor;
  }
  return ST_OK;
}

u16 Key(T9FieldInfo* f, u16 k) {
  if (k == T9KEY_LEFT || k == T9KEY_RIGHT) return Cursor(f, k);
  return P(f)->mode == MODE_MULTITAP ? MultiTapKey(f, k) : PredictiveKey(f, k);
}

u16 Control(T9FieldInfo* f, T9Event* e) {
  switch (e->data.dwArg[0]) {
    // Changing the mode closes the open word, as the two modes keep different state about it.
    case 1: case 29: P(f)->mode = MODE_PREDICTIVE; CloseWord(f); return ST_OK;
    case 2: P(f)->mode = MODE_MULTITAP; CloseWord(f); return ST_OK;
    case 7: f->dwStateBits |= 1; return ST_OK;
    case 8: f->dwStateBits &= ~1u; return ST_OK;
    case 9: f->dwStateBits |= 2; return ST_OK;
    case 10: f->dwStateBits &= ~2u; return ST_OK;
    case 11: case 12: CloseWord(f); return ST_OK;
    case 15: {
      // Saved first, because CloseWord sets nWordLen to 0 and the letters are deleted afterwards.
      const u32 n = f->nWordLen;
      CloseWord(f);
      for (u32 i = 0; i < n; ++i) DeleteBefore(f);
      return ST_OK;
    }
    case 20: case 21: return ST_OK;
    case 22: case 23: {
      const u32 n = Len(k_Version);
      // The 0 needs a place too: the 12 characters of the version ask for a buffer of at least 13.
      if (e->data.psBuf == nullptr || n >= e->data.nBufLen) return ST_FULL;
      for (u32 i = 0; i < n; ++i) e->data.psBuf[i] = static_cast<u8>(k_Version[i]);
      e->data.psBuf[n] = 0;
      return ST_OK;
    }
    case 114: return ST_OK;
    default: return ST_INVALID;
  }
}

// Compares letters, not keys, and minds the case: a capitalised form of a list word is not known.
bool Known(const u16* w, u32 n) {
  for (u32 i = 0; i < k_WordCount; ++i) {
    const char* s = k_Words[i].word;
    if (Len(s) != n) continue;
    u32 k = 0;
    while (k < n && static_cast<u8>(s[k]) == w[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

// The system's check of a new user word.
bool Acceptable(T9FieldInfo* f, const u16* w, u32 n) {
  // Without a handler every word is accepted; otherwise only an answer of 0 accepts it.
  if (f->T9HandleRequest == nullptr) return true;
  T9Request r{};
  r.mType = 11;
  r.data.sUDBWordEntry.psUdbCandidateWord = w;
  r.data.sUDBWordEntry.nUdbCandidateWordLen = n;
  return f->T9HandleRequest(f, &r) == 0;
}

// Everything from 0xC0 on counts as a letter, so accented letters do not split a word when text is
// taken apart.
bool Letter(u16 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xC0; }

u16 Udb(T9FieldInfo* f, T9Event* e) {
  T9UdbInfo* u = f->pUdbInfo;
  if (u == nullptr) return ST_INVALID;
  // Without a text buffer the length is 0, which makes adding and deleting fail and leaves the
  // scan of a text nothing to do.
  const u32 len = e->data.psBuf != nullptr ? e->data.nBufLen : 0;
  switch (e->data.dwArg[0]) {
    case 50: {
      // Clears UDB_SIZE bytes from the header on, so the block behind pUdbInfo must be that large;
      // all stored words are lost.
      std::memset(u, 0, UDB_SIZE);
      u->wDataSize = UDB_SIZE;
      u->wSymbolClass = 15;
      return ST_OK;
    }
    case 53:
      if (len == 0 || len > UDB_MAX_WORD || !Acceptable(f, e->data.psBuf, len)) return ST_INVALID;
      // A word already stored counts as success and is not stored twice.
      return UdbHas(u, e->data.psBuf, len) || UdbAdd(u, e->data.psBuf, len) ? ST_OK : ST_FULL;
    case 54: {
      u32 i = 0;
      // Takes each run of letters as a word: "ab, cd" gives the runs at 0 and 4, two letters each.
      // Only words new to both the list and the user database are offered. A failed add does not
      // stop the scan.
      while (i < len) {
        while (i < len && !Letter(e->data.psBuf[i])) ++i;
        u32 j = i;
        while (j < len && Letter(e->data.psBuf[j])) ++j;
        const u32 n = j - i;
        if (n > 0 && n <= UDB_MAX_WORD && !Known(e->data.psBuf + i, n) && !UdbHas(u, e->data.psBuf + i, n) &&
            Acceptable(f, e->data.psBuf + i, n))
          UdbAdd(u, e->data.psBuf + i, n);
        i = j;
      }
      return ST_OK;
    }
    case 55:
    case 56: {
      // 55 starts at the first word and 56 reads the one at dwArg[1]. The index is put back raised
      // by one, so repeating 56 walks the database until ST_INVALID marks the end.
      const u32 i = e->data.dwArg[0] == 55 ? 0 : e->data.dwArg[1];
      if (i >= UdbWordCount(u) || e->data.psBuf == nullptr) return ST_INVALID;
      e->response = UdbWord(u, i, e->data.psBuf, len);
      e->data.dwArg[1] = i + 1;
      return ST_OK;
    }
    case 57:
      return len != 0 && UdbDelete(u, e->data.psBuf, len) ? ST_OK : ST_INVALID;
    case 59:
      e->response = UdbWordCount(u);
      return ST_OK;
    default:
      return ST_INVALID;
  }
}

u16 MultiTapSymbols(T9FieldInfo* f, T9Event* e) {
  if (e->data.psBuf == nullptr || e->data.nBufLen < 2) return 0;
  const u32 saved = f->dwStateBits;
  // The symbols are asked for under the caller's two shift bits, so the field's own are put aside
  // and restored after the loop.
  f->dwStateBits = (f->dwStateBits & ~3u) | (e->data.dwArg[2] & 3u);
  u16 n = 0, c = 0, first = 0;
  // Each symbol is passed back to get the next, until the round returns to the first one. If a key
  // gave a, b, c and then a again, the result would be 3. One unit is kept for the 0.
  while (n + 1u < e->data.nBufLen) {
    if (AskSymbol(f, static_cast<u16>(e->data.dwArg[1]), c, &c) != 0 || c == 0 || c == first) break;
    if (n == 0) first = c;
    e->data.psBuf[n++] = c;
  }
  f->dwStateBits = saved;
  e->data.psBuf[n] = 0;
  return n;
}

}  // namespace

u8 LatinEvent(T9FieldInfo* f, T9Event* e) {
  // The helpers count on this: with the cursor inside the text and the text inside its limit,
  // their length sums cannot go below zero.
  if (f->nBufLen > f->nBufLenMax || f->nCursor > f->nBufLen) return ST_INVALID;
  switch (e->mType) {
    case T9_EVT_INIT:
      // All zeros mean predictive mode, no keys, no candidates and no open letter. The text and
      // the cursor are left alone.
      std::memset(f->T9Private, 0, sizeof f->T9Private);
      return ST_OK;
    case T9_EVT_TERMINATE:
      CloseWord(f);
      return ST_OK;
    case T9_EVT_KEY:
      return static_cast<u8>(Key(f, static_cast<u16>(e->data.dwArg[0])));
    case T9_EVT_SYMBOL:
      CloseWord(f);
      return Insert(f, static_cast<u16>(e->data.dwArg[0])) ? ST_OK : ST_FULL;
    case T9_EVT_CONTROL:
      return static_cast<u8>(Control(f, e));
    case T9_EVT_TIMEOUT:
      // The time for another press has run out, so the same key now starts a new letter.
      CloseLetter(f);
      return ST_OK;
    case T9_EVT_CHARKEY: {
      const u8 k = KeyOf(static_cast<u16>(e->data.dwArg[0]));
      e->response = k;
      return k != 0 ? ST_OK : ST_INVALID;
    }
    case T9_EVT_LANGUAGE:
      CloseWord(f);
      return ST_OK;
    case T9_EVT_CURSOR:
      CloseWord(f);
      // A place past the end becomes the end, which keeps the rule checked at the top.
      f->nCursor = e->data.dwArg[0] < f->nBufLen ? e->data.dwArg[0] : f->nBufLen;
      return ST_OK;
    case T9_EVT_UDB:
      // Without a control: the text starts again, with a capital unless caps lock is on.
      if (e->data.dwArg[0] == 0) {
        CloseWord(f);
        if ((f->dwStateBits & 2) == 0) f->dwStateBits |= 1;
        return ST_OK;
      }
      return static_cast<u8>(Udb(f, e));
    case T9_EVT_LDBCTRL:
      // For control 74 the result is the number of symbols, not a status.
      return e->data.dwArg[0] == 74 ? static_cast<u8>(MultiTapSymbols(f, e)) : u8{ST_OK};
    case T9_EVT_MDB:
      return ST_OK;
    case T9_EVT_MDBWORD:
      // ST_PRESENT, not ST_OK, is the answer for a word of the list.
      return e->data.psBuf != nullptr && Known(e->data.psBuf, e->data.nBufLen) ? ST_PRESENT : ST_INVALID;
    default:
      return ST_INVALID;
  }
}

// ---------------------------------------------------------------- user database
namespace {
constexpr u32 k_Header = sizeof(T9UdbInfo);
// Records follow the header directly: a length byte, a second byte, then two bytes for each
// character, low byte first. A word of three characters takes 2 + 6 = 8 bytes.
u8* Data(T9UdbInfo* u) { return reinterpret_cast<u8*>(u) + k_Header; }
const u8* Data(const T9UdbInfo* u) { return reinterpret_cast<const u8*>(u) + k_Header; }
// Bytes of the data area that hold records: the header's length within the block.
u32 Area(const T9UdbInfo* u) {
  // The stored length is cut to what the block can hold, so a damaged header does not lead a
  // reader outside.
  const u32 a = u->wAddDataAreaLen;
  return a <= UDB_SIZE - k_Header ? a : UDB_SIZE - k_Header;
}
// Offset of record i, or the end of the valid records (with its index in *pp_Count).
u32 Walk(const T9UdbInfo* u, u32 vp_Stop, u32* pp_Count) {
  // Records have no index, so each search starts at the front and adds up sizes. Records of 3 and
  // 1 characters put the third at 8 + 4 = 12.
  const u8* d = Data(u);
  const u32 area = Area(u);
  u32 off = 0, i = 0;
  while (i < vp_Stop && off + 2 <= area) {
    const u32 n = d[off];
    // A length of 0, one that is too large, or a record running over the area ends the walk;
    // whatever lies behind it is not reached.
    if (n == 0 || n > UDB_MAX_WORD || off + 2 + 2 * n > area) break;
    off += 2 + 2 * n;
    ++i;
  }
  if (pp_Count != nullptr) *pp_Count = i;
  return off;
}
u16 At(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
bool Same(const u8* rec, const u16* w, u32 n) {
  if (rec[0] != n) return false;
  for (u32 k = 0; k < n; ++k)
    if (At(rec + 2 + 2 * k) != w[k]) return false;
  return true;
}
}  // namespace

u32 UdbWordCount(const T9UdbInfo* u) {
  u32 n = 0;
  // No real index reaches ~0u, so the walk ends only at the end of the valid records.
  Walk(u, ~0u, &n);
  return n;
}

u32 UdbWord(const T9UdbInfo* u, u32 i, u16* o, u32 vp_Max) {
  u32 count = 0;
  const u32 off = Walk(u, i, &count);
  // A smaller count means that the records ended before i. For i equal to the number of words the
  // count agrees, and the tests on the record's own length below must refuse it.
  if (count != i || off + 2 > Area(u)) return 0;
  const u8* rec = Data(u) + off;
  const u32 n = rec[0];
  // A word longer than the caller's buffer gives 0 and is not cut.
  if (n == 0 || n > UDB_MAX_WORD || off + 2 + 2 * n > Area(u) || n > vp_Max) return 0;
  for (u32 k = 0; k < n; ++k) o[k] = At(rec + 2 + 2 * k);
  return n;
}

bool UdbHas(const T9UdbInfo* u, const u16* w, u32 n) {
  u32 count = 0;
  Walk(u, ~0u, &count);
  u32 off = 0;
  for (u32 i = 0; i < count; ++i) {
    const u8* rec = Data(u) + off;
    if (Same(rec, w, n)) return true;
    // Steps by the stored length; Walk has already checked each of these records, so the bytes
    // read lie inside the area.
    off += 2 + 2 * rec[0];
  }
  return false;
}

bool UdbAdd(T9UdbInfo* u, const u16* w, u32 n) {
  if (w == nullptr || n == 0 || n > UDB_MAX_WORD) return false;
  u32 count = 0;
  const u32 end = Walk(u, ~0u, &count);
  // Measured against the whole block, not against the length now in use, as that grows with the
  // new record.
  if (end + 2 + 2 * n > UDB_SIZE - k_Header) return false;
  u8* rec = Data(u) + end;
  rec[0] = static_cast<u8>(n);
  rec[1] = 1;
  for (u32 k = 0; k < n; ++k) {
    rec[2 + 2 * k] = static_cast<u8>(w[k]);
    rec[3 + 2 * k] = static_cast<u8>(w[k] >> 8);
  }
  // Length and count are set from the walk and not raised from the old header values, so they
  // agree with the records that were really found.
  u->wAddDataAreaLen = static_cast<u16>(end + 2 + 2 * n);
  u->wAddWordCount = static_cast<u16>(count + 1);
  ++u->wUpdateCounter;
  return true;
}

bool UdbDelete(T9UdbInfo* u, const u16* w, u32 n) {
  u32 count = 0;
  const u32 end = Walk(u, ~0u, &count);
  u32 off = 0;
  for (u32 i = 0; i < count; ++i) {
    u8* rec = Data(u) + off;
    const u32 size = 2 + 2 * rec[0];
    if (Same(rec, w, n)) {
      // With records of 6, 8 and 4 bytes, deleting the second moves 18 - 6 - 8 = 4 bytes down to
      // offset 6, and the order of the others is kept.
      std::memmove(rec, rec + size, end - off - size);
      // Clears the space set free at the end, bytes 10 to 17 in that example, so no copy of the
      // moved record stays behind.
      std::memset(Data(u) + end - size, 0, size);
      u->wAddDataAreaLen = static_cast<u16>(end - size);
      u->wAddWordCount = static_cast<u16>(count - 1);
      ++u->wUpdateCounter;
      return true;
    }
    off += size;
  }
  return false;
}

}  // namespace hostt9
