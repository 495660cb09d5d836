// The stand-in kit's Chinese: a few dozen characters with their stroke
// classes, pinyin with tone and bopomofo; stroke, pinyin and bopomofo keys
// on a text field's Chinese record, five-candidate pages, spellings and tones.
#include <cstring>

#include "ht9int.h"

namespace hostt9 {

// Stroke classes: 1 horizontal, 2 vertical, 3 left-falling, 4 dot, 5 turning
// (6 matches any). Sets: 1 simplified, 2 traditional.
const ChnRow k_Chinese[] = {
    {0x4E00, "1", "yi", 1, {0x3127}, 3},
    {0x4E8C, "11", "er", 4, {0x3126}, 3},
    {0x4E09, "111", "san", 1, {0x3119, 0x3122}, 3},
    {0x5341, "12", "shi", 2, {0x3115}, 3},
    {0x4EBA, "34", "ren", 2, {0x3116, 0x3123}, 3},
    {0x5927, "134", "da", 4, {0x3109, 0x311A}, 3},
    {0x5929, "1134", "tian", 1, {0x310A, 0x3127, 0x3122}, 3},
    {0x738B, "1121", "wang", 2, {0x3128, 0x3124}, 3},
    {0x53E3, "251", "kou", 3, {0x310E, 0x3121}, 3},
    {0x4E2D, "2512", "zhong", 1, {0x3113, 0x3128, 0x3125}, 3},
    {0x65E5, "2511", "ri", 4, {0x3116}, 3},
    {0x6708, "3511", "yue", 4, {0x3129, 0x311D}, 3},
    {0x5C71, "252", "shan", 1, {0x3115, 0x3122}, 3},
    {0x6728, "1234", "mu", 4, {0x3107, 0x3128}, 3},
    {0x6C34, "2534", "shui", 3, {0x3115, 0x3128, 0x311F}, 3},
    {0x706B, "4334", "huo", 3, {0x310F, 0x3128, 0x311B}, 3},
    {0x5C0F, "234", "xiao", 3, {0x3112, 0x3127, 0x3120}, 3},
    {0x4E0A, "211", "shang", 4, {0x3115, 0x3124}, 3},
    {0x4E0B, "124", "xia", 4, {0x3112, 0x3127, 0x311A}, 3},
    {0x4E0D, "1324", "bu", 4, {0x3105, 0x3128}, 3},
    {0x6211, "3121534", "wo", 3, {0x3128, 0x311B}, 3},
    {0x6C83, "4413134", "wo", 4, {0x3128, 0x311B}, 3},
    {0x4F60, "3235234", "ni", 3, {0x310B, 0x3127}, 3},
    {0x597D, "531521", "hao", 3, {0x310F, 0x3120}, 3},
    {0x4ED6, "32525", "ta", 1, {0x310A, 0x311A}, 3},
    {0x5B57, "445521", "zi", 4, {0x3117}, 3},
    {0x6587, "4134", "wen", 2, {0x3128, 0x3123}, 3},
    {0x65B9, "4153", "fang", 1, {0x3108, 0x3124}, 3},
    {0x767D, "32511", "bai", 2, {0x3105, 0x311E}, 3},
    {0x7530, "25121", "tian", 2, {0x310A, 0x3127, 0x3122}, 3},
    {0x571F, "121", "tu", 3, {0x310A, 0x3128}, 3},
    {0x624B, "3112", "shou", 3, {0x3115, 0x3121}, 3},
    {0x5FC3, "4544", "xin", 1, {0x3112, 0x3127, 0x3123}, 3},
    {0x751F, "31121", "sheng", 1, {0x3115, 0x3125}, 3},
    {0x662F, "251112134", "shi", 4, {0x3115}, 3},
    {0x95E8, "425", "men", 2, {0x3107, 0x3123}, 1},
    {0x9580, "25112511", "men", 2, {0x3107, 0x3123}, 2},
    {0x4E1C, "15234", "dong", 1, {0x3109, 0x3128, 0x3125}, 1},
    {0x6771, "1251134", "dong", 1, {0x3109, 0x3128, 0x3125}, 2},
    {0x9A6C, "551", "ma", 3, {0x3107, 0x311A}, 1},
    // Family names.
    {0x5F20, "5153154", "zhang", 1, {0x3113, 0x3124}, 1},
    {0x674E, "1234521", "li", 3, {0x310C, 0x3127}, 3},
    {0x9648, "5215234", "chen", 2, {0x3114, 0x3123}, 1},
    {0x5218, "413422", "liu", 2, {0x310C, 0x3127, 0x3121}, 1},
    {0x8D75, "121213434", "zhao", 4, {0x3113, 0x3120}, 1},
    {0x5B59, "521234", "sun", 1, {0x3119, 0x3128, 0x3123}, 1},
    {0x5434, "2511134", "wu", 2, {0x3128}, 1},
    {0x5468, "35121251", "zhou", 1, {0x3113, 0x3121}, 3},
    {0x9EC4, "12212512134", "huang", 2, {0x310F, 0x3128, 0x3124}, 1},
    {0x9AD8, "4125125251", "gao", 1, {0x310D, 0x3120}, 3},
    {0x6881, "44153411234", "liang", 2, {0x310C, 0x3127, 0x3124}, 1},
    {0x90D1, "43113452", "zheng", 4, {0x3113, 0x3125}, 1},
    {0x83AB, "12225111134", "mo", 4, {0x3107, 0x311B}, 3},
    {0x6797, "12341234", "lin", 2, {0x310C, 0x3127, 0x3123}, 3},
};
const u32 k_ChineseCount = sizeof k_Chinese / sizeof k_Chinese[0];

// Phrases the kit completes once their first character is picked.
const PhraseRow k_Phrases[] = {
    {0x4E2D, {0x6587}},          // 中文
    {0x5C71, {0x6C34}},          // 山水
    {0x4E0A, {0x4E0B}},          // 上下
    {0x5927, {0x5C0F}},          // 大小
    {0x4E00, {0x4E8C, 0x4E09}},  // 一二三
    {0x4E1C, {0x65B9}},          // 东方
    {0x6771, {0x65B9}},          // 東方
};
const u32 k_PhraseCount = sizeof k_Phrases / sizeof k_Phrases[0];

namespace {

// Helpers return these as u16 and ChineseEvent narrows them to u8, so a new value must stay below
// 256.
enum : u16 { ST_OK = 0, ST_INVALID = 1, ST_NO_MORE = 7 };
// The value sits in ChnPriv, where a zeroed private area reads as stroke mode. It decides which
// keys AddKey takes and whether candidates come from strokes or from the chosen spelling.
enum : u8 { MODE_STROKE = 0, MODE_PINYIN = 1, MODE_BOPOMOFO = 2 };
// MAX_CANDIDATES sizes the stack arrays that FillPage and AddKey hand to Candidates, which stops
// at that number; array and limit must change together.
enum : u32 { MAX_SPELLINGS = 32, MAX_CANDIDATES = 64 };
// Indexed by tone: 1 gives 1, 2 gives 2, 3 gives 4, 4 gives 8, 5 gives 16. Index 0, no tone, gives
// no bit.
const u8 k_ToneBit[6] = {0, 1, 2, 4, 8, 16};

// Laid over the record's pT9Private bytes by P(), so it must stay plain data and within the size
// asserted below.
struct ChnPriv {
  u8 mode;
};
static_assert(sizeof(ChnPriv) <= 64, "Chinese private area");

// Casts without a check: the field must carry a Chinese record, which the kit's dispatcher tests
// before it calls ChineseEvent.
T9AuxChineseInfo* Aux(T9FieldInfo* f) { return static_cast<T9AuxChineseInfo*>(f->uLangData); }
ChnPriv* P(T9AuxChineseInfo* c) { return reinterpret_cast<ChnPriv*>(c->pT9Private); }
// The second byte of the database number picks the set: 0x0104 and 0x0100 give 2, traditional;
// 0x0204 gives 1, simplified, as does any byte other than 1. The result is tested as a bit, so
// rows with sets 3 pass for both.
u8 SetOf(const T9FieldInfo* f) { return ((f->nLdbNum >> 8) & 0xFF) == 1 ? 2 : 1; }
// Tests the same byte as SetOf, so the bopomofo keys go with the traditional set and pinyin with
// the simplified one.
bool Bopomofo(const T9FieldInfo* f) { return ((f->nLdbNum >> 8) & 0xFF) == 1; }

// strchr also finds the ending 0 of a string, so a 0 passed here would come back as key 2.
// SpellingMatchesKeys therefore checks the length of the spelling before it asks for a letter.
u8 LetterKey(char c) {
  static const char* const k_Keys[8] = {"abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
  for (u8 k = 0; k < 8; ++k)
    if (std::strchr(k_Keys[k], c) != nullptr) return static_cast<u8>(k + 2);
  return 0;
}
// Bopomofo keys: initials over 1..6, finals over 7..10.
u8 ZhuyinKey(u16 z) {
  // The ranges follow the code points without gaps from 0x3105 to 0x3129, so the order of the
  // tests does not matter. For example 0x3113 gives key 5 and 0x3128 gives key 10; anything
  // outside gives 0, which is no key.
  if (z >= 0x3105 && z <= 0x3108) return 1;  // b p m f
  if (z >= 0x3109 && z <= 0x310C) return 2;  // d t n l
  if (z >= 0x310D && z <= 0x310F) return 3;  // g k h
  if (z >= 0x3110 && z <= 0x3112) return 4;  // j q x
  if (z >= 0x3113 && z <= 0x3116) return 5;  // zh ch sh r
  if (z >= 0x3117 && z <= 0x3119) return 6;  // z c s
  if (z >= 0x311A && z <= 0x311D) return 7;  // a o e eh
  if (z >= 0x311E && z <= 0x3121) return 8;  // ai ei ao ou
  if (z >= 0x3122 && z <= 0x3126) return 9;  // an en ang eng er
  if (z >= 0x3127 && z <= 0x3129) return 10;  // i u ü
  return 0;
}
// A row with four symbols has no ending 0, so the limit of 4 is what stops the count there.
u32 ZhuyinLen(const ChnRow& r) {
  u32 n = 0;
  while (n < 4 && r.zhuyin[n] != 0) ++n;
  return n;
}
// A row's spelling as spell-buffer bytes: pinyin letters, or bopomofo as
// 0x80 + its offset from U+3100.
u32 SpellingOf(const ChnRow& r, bool bopo, u8* o) {
  // No ending 0 is written; the caller uses the returned length. The callers' buffers hold 8
  // bytes, so a row with a longer pinyin needs larger ones there.
  if (!bopo) {
    const u32 n = static_cast<u32>(std::strlen(r.pinyin));
    std::memcpy(o, r.pinyin, n);
    return n;
  }
  const u32 n = ZhuyinLen(r);
  // 0x3127 becomes 0xA7. The bytes all have the high bit set, so they cannot be taken for the
  // space or the 0 that separate and end spellings.
  for (u32 i = 0; i < n; ++i) o[i] = static_cast<u8>(0x80 + (r.zhuyin[i] - 0x3100));
  return n;
}
// The first n letters of the row's spelling are on the keys.
bool SpellingMatchesKeys(const ChnRow& r, bool bopo, const u8* keys, u32 n) {
  if (!bopo) {
    // A spelling shorter than the keys cannot match, and leaving here also keeps the loop inside
    // the string.
    if (std::strlen(r.pinyin) < n) return false;
    for (u32 i = 0; i < n; ++i)
      if (LetterKey(r.pinyin[i]) != keys[i]) return false;
    return true;
  }
  if (ZhuyinLen(r) < n) return false;
  for (u32 i = 0; i < n; ++i)
    if (ZhuyinKey(r.zhuyin[i]) != keys[i]) return false;
  return true;
}
// A prefix match: keys 1, 2 accept "12", "124" and "1234". A key of 6 passes over any class at its
// place. With n of 0 every row matches, so Candidates turns away an empty key buffer first.
bool StrokesMatch(const ChnRow& r, const u8* keys, u32 n) {
  if (std::strlen(r.strokes) < n) return false;
  for (u32 i = 0; i < n; ++i)
    if (keys[i] != 6 && static_cast<u8>(r.strokes[i] - '0') != keys[i]) return false;
  return true;
}

// The n-th (from 1) entry of the spell buffer, its length (0 none).
u32 SpellEntry(const T9AuxChineseInfo* c, u32 n, const u8** pp_At) {
  // Entries are split by single spaces and the list ends at a 0 or at the buffer's length. On a
  // space k goes up and the loop's own step moves past it: in "yi zh" entry 2 starts at index 3
  // with length 2.
  const u8* b = c->pbSpellBuf;
  u32 i = 0;
  for (u32 k = 1; k < n; ++i) {
    // The list ended before entry n was reached; *pp_At is left as the caller set it.
    if (i >= c->nSpellBufLenMax || b[i] == 0) return 0;
    if (b[i] == ' ') ++k;
  }
  u32 len = 0;
  while (i + len < c->nSpellBufLenMax && b[i + len] != 0 && b[i + len] != ' ') ++len;
  *pp_At = b + i;
  return len;
}

// The row's spelling starts with s.
bool RowHasSpelling(const ChnRow& r, bool bopo, const u8* s, u32 n) {
  // Compares only the first n bytes, so the entry "zh" takes in each row whose spelling begins
  // with it, whatever follows.
  u8 own[8];
  const u32 k = SpellingOf(r, bopo, own);
  return k >= n && std::memcmp(own, s, n) == 0;
}

// Candidates of the composition, in table order.
u32 Candidates(T9FieldInfo* f, u16* out) {
  T9AuxChineseInfo* c = Aux(f);
  const u8 set = SetOf(f);
  u32 n = 0;
  // Without keys StrokesMatch would accept every row, so nothing is offered until a key is in.
  if (c->nKeyBufLen == 0) return 0;
  const bool bopo = P(c)->mode == MODE_BOPOMOFO;
  const u8* sp = nullptr;
  u32 spLen = 0;
  if (P(c)->mode != MODE_STROKE) {
    // In the spelling modes the keys alone give no candidates: one of the spellings found by Spell
    // must be chosen. 0 means that none is.
    if (c->bSpellCode == 0) return 0;
    spLen = SpellEntry(c, c->bSpellCode, &sp);
    if (spLen == 0) return 0;
  }
  // Table order is the order on the pages. With the simplified set and the spelling "zh" the
  // result is 0x4E2D, 0x5F20, 0x8D75, 0x5468, 0x90D1; under tone 4 only 0x8D75 and 0x90D1 remain.
  for (u32 i = 0; i < k_ChineseCount && n < MAX_CANDIDATES; ++i) {
    const ChnRow& r = k_Chinese[i];
    if ((r.sets & set) == 0) continue;
    // The tone filter counts for spellings only; strokes ignore bToneCode. sp and spLen are set
    // whenever the second branch runs, because the mode test above left otherwise.
    const bool ok = P(c)->mode == MODE_STROKE
                        ? StrokesMatch(r, c->pbKeyBuf, c->nKeyBufLen)
                        : RowHasSpelling(r, bopo, sp, spLen) && (c->bToneCode == 0 || r.tone == c->bToneCode);
    if (ok) out[n++] = r.ch;
  }
  return n;
}

// Works the whole candidate list out again on each call and copies one page of it, so callers
// change keys, tone, spelling or page number first and call this last.
void FillPage(T9FieldInfo* f) {
  T9AuxChineseInfo* c = Aux(f);
  u16 all[MAX_CANDIDATES];
  const u32 n = Candidates(f, all);
  const u32 max = c->nSelectPageMax;
  if (max == 0) return;
  // A page number past the end goes back to the first page. This also covers an empty list, where
  // 0 >= 0 holds.
  if (c->nSelectPageNum * max >= n) c->nSelectPageNum = 0;
  const u32 from = c->nSelectPageNum * max;
  c->nSelectPageLen = 0;
  // Slots beyond the last candidate are written as 0, so nothing of the page before stays visible.
  // With 7 candidates and pages of 5, page 1 starts at 5, fills two slots and clears three.
  for (u32 i = 0; i < max; ++i) {
    const bool has = from + i < n;
    c->pwSelectPage[i] = has ? all[from + i] : u16{0};
    c->pbAuxSelectBuf[i] = has ? 1 : 0;
    if (has) ++c->nSelectPageLen;
  }
  // Bit 0 tells that a further page exists, and Key refuses T9KEY_NEXT without it. In the example
  // of 7 it is set on page 0, since 5 < 7, and clear on page 1. The other bits are kept.
  c->wChineseState = static_cast<u16>((c->wChineseState & ~1u) | (from + max < n ? 1u : 0u));
}

// The spellings that the keys spell (under the tone filter), into the spell buffer.
void Spell(T9FieldInfo* f) {
  // Builds a list of distinct key-length prefixes, not of whole syllables. In simplified pinyin
  // keys 9, 4 give "yi zh xi zi": "zhong" adds "zh", and "zhang" later adds nothing.
  T9AuxChineseInfo* c = Aux(f);
  const bool bopo = P(c)->mode == MODE_BOPOMOFO;
  const u8 set = SetOf(f);
  u8* b = c->pbSpellBuf;
  const u32 max = c->nSpellBufLenMax;
  if (max == 0) return;
  u32 at = 0, count = 0;
  // Emptied before the search, so that a run without matches leaves an empty list and not the old
  // one.
  b[0] = 0;
  for (u32 i = 0; i < k_ChineseCount && count < MAX_SPELLINGS; ++i) {
    const ChnRow& r = k_Chinese[i];
    if ((r.sets & set) == 0 || !SpellingMatchesKeys(r, bopo, c->pbKeyBuf, c->nKeyBufLen)) continue;
    if (c->bToneCode != 0 && r.tone != c->bToneCode) continue;
    u8 s[8];
    SpellingOf(r, bopo, s);
    // SpellingMatchesKeys has made sure that the row's spelling has at least this many bytes, so
    // the first k of s are filled.
    const u32 k = c->nKeyBufLen;  // the keys' part of the spelling
    bool seen = false;
    const u8* e = nullptr;
    // Looks through the entries written so far. The length is compared first, so memcmp runs only
    // on an entry that was found.
    for (u32 j = 1; j <= count && !seen; ++j) seen = SpellEntry(c, j, &e) == k && std::memcmp(e, s, k) == 0;
    if (seen) continue;
    const u32 need = (count > 0 ? 1 : 0) + k;
    // With room for 6 bytes, "yi" takes 2; " zh" needs 3 and the 0 one more, 2 + 3 + 1 = 6, and
    // fits. A third entry would need 5 + 3 + 1 = 9 and ends the search.
    if (at + need + 1 > max) break;  // the buffer ends with 0
    if (count > 0) b[at++] = ' ';
    std::memcpy(b + at, s, k);
    at += k;
    b[at] = 0;
    ++count;
  }
  // The count is the upper limit for event 67, which chooses a spelling by number, and AddKey
  // reads it to see whether a key led anywhere.
  c->bSpellMatchFromLdb = static_cast<u8>(count);
  // The first spelling is chosen by itself, so candidates appear without a choice by the user. A
  // choice made earlier is lost whenever the list is rebuilt.
  c->bSpellCode = count > 0 ? 1 : 0;
}

void Refresh(T9FieldInfo* f) {
  T9AuxChineseInfo* c = Aux(f);
  // The spellings must be rebuilt before FillPage, because Candidates reads the chosen entry out
  // of the spell buffer.
  if (P(c)->mode != MODE_STROKE) Spell(f);
  c->nSelectPageNum = 0;
  FillPage(f);
}

// Drops the composition but keeps the input mode and the field's text. An offered phrase
// completion is not touched here; EndCompletion deals with that.
void Clear(T9FieldInfo* f) {
  T9AuxChineseInfo* c = Aux(f);
  c->nKeyBufLen = 0;
  c->bToneCode = 0;
  c->bSpellCode = 0;
  c->bSpellMatchFromLdb = 0;
  c->nSelectPageNum = 0;
  c->nSelectPageLen = 0;
  c->wChineseState = static_cast<u16>(c->wChineseState & ~1u);
  if (c->pbSpellBuf != nullptr && c->nSpellBufLenMax > 0) c->pbSpellBuf[0] = 0;
  // The characters in pwSelectPage stay as they are; a page length of 0 and these cleared marks
  // show that none of them counts.
  if (c->nSelectPageMax > 0) std::memset(c->pbAuxSelectBuf, 0, c->nSelectPageMax);
}

// Phrase completion: the rest of the phrase after the cursor, as the
// field's completion, while it fits the buffer and the fence.
u32 CompletionOf(u16 ch, const u16** pp_Rest) {
  // The first row with this character wins, so a second phrase for the same character would not be
  // reached. *pp_Rest points into the constant table and is set only when a row is found.
  for (u32 i = 0; i < k_PhraseCount; ++i) {
    if (k_Phrases[i].first != ch) continue;
    u32 n = 0;
    while (n < 4 && k_Phrases[i].rest[n] != 0) ++n;
    *pp_Rest = k_Phrases[i].rest;
    return n;
  }
  return 0;
}
void OfferCompletion(T9FieldInfo* f, u16 ch) {
  T9AuxChineseInfo* c = Aux(f);
  const u16* rest = nullptr;
  const u32 n = CompletionOf(ch, &rest);
  // A phrase is offered whole or not at all. A fence of 0 turns offers off, since n is at least 1
  // here; a fence of 1 lets a one-character rest through but not a two-character one.
  if (n == 0 || n > c->bPhraseCompFence || f->nBufLen + n > f->nBufLenMax || f->nCursor > f->nBufLen) return;
  // The text behind the cursor moves up by n units. The ranges can overlap, hence memmove, and the
  // factor 2 turns u16 units into bytes.
  std::memmove(f->psTxtBuf + f->nCursor + n, f->psTxtBuf + f->nCursor, 2 * (f->nBufLen - f->nCursor));
  std::memcpy(f->psTxtBuf + f->nCursor, rest, 2 * n);
  f->nBufLen += n;
  // A space and a 0 follow the text and are not counted in nBufLen, so the buffer must hold two
  // units more than nBufLenMax.
  f->psTxtBuf[f->nBufLen] = 0x20;
  f->psTxtBuf[f->nBufLen + 1] = 0;
  f->nComplLen = n;
  c->bPhraseCompLen = static_cast<u8>(n);
  // The cursor stays in front of the completion, and its place is kept for EndCompletion. After
  // 0x4E00 is typed into an empty field the cursor is 1, the rest fills units 1 and 2, and nBufLen
  // is 3.
  c->wPhraseCompCursor = static_cast<u16>(f->nCursor);
}
bool CompletionActive(const T9FieldInfo* f) {
  const T9AuxChineseInfo* c = static_cast<const T9AuxChineseInfo*>(f->uLangData);
  return c->bPhraseCompLen != 0 && c->bPhraseCompFence != 0;
}
// Accepted: the completion becomes text before the cursor; rejected: it goes.
u16 EndCompletion(T9FieldInfo* f, bool vp_Accept) {
  T9AuxChineseInfo* c = Aux(f);
  if (!CompletionActive(f)) return ST_INVALID;
  const u32 n = c->bPhraseCompLen;
  const u32 at = c->wPhraseCompCursor;
  // The completion is closed before the range check, so a record that no longer fits the text is
  // dropped and not tried again.
  c->bPhraseCompLen = 0;
  f->nComplLen = 0;
  if (at + n > f->nBufLen) return ST_INVALID;
  if (vp_Accept) {
    // The characters are already in the buffer, so accepting them only moves the cursor behind
    // them.
    f->nCursor = at + n;
    return ST_OK;
  }
  // Rejecting closes the gap: the text after the completion moves down by n and the cursor returns
  // to the recorded place.
  std::memmove(f->psTxtBuf + at, f->psTxtBuf + at + n, 2 * (f->nBufLen - at - n));
  f->nBufLen -= n;
  f->nCursor = at;
  f->psTxtBuf[f->nBufLen] = 0x20;
  f->psTxtBuf[f->nBufLen + 1] = 0;
  return ST_OK;
}

u16 AddKey(T9FieldInfo* f, u8 k) {
  T9AuxChineseInfo* c = Aux(f);
  const u8 mode = P(c)->mode;
  // The valid keys depend on the mode: 1 to 6 for strokes, 2 to 9 for pinyin letters, 1 to 10 for
  // bopomofo groups.
  const bool fits = mode == MODE_STROKE ? k >= 1 && k <= 6 : mode == MODE_PINYIN ? k >= 2 && k <= 9 : k >= 1 && k <= 10;
  if (!fits || c->nKeyBufLen >= c->nKeyBufLenMax) return ST_INVALID;
  c->pbKeyBuf[c->nKeyBufLen++] = k;
  // The tone belonged to the shorter key string and would narrow the new spellings, so it goes
  // before Refresh.
  c->bToneCode = 0;
  Refresh(f);
  u16 any[MAX_CANDIDATES];
  // The key was added on trial. Strokes must leave at least one candidate; in the other modes the
  // count left by Spell answers the question.
  const bool ok = mode == MODE_STROKE ? Candidates(f, any) > 0 : c->bSpellMatchFromLdb > 0;
  if (ok) return ST_OK;
  // A key that leads nowhere is taken back, and spellings and page are worked out again from the
  // shorter string.
  --c->nKeyBufLen;
  Refresh(f);
  return ST_INVALID;
}

u16 DeleteKey(T9FieldInfo* f) {
  T9AuxChineseInfo* c = Aux(f);
  if (c->nKeyBufLen == 0) return ST_INVALID;
  --c->nKeyBufLen;
  c->bToneCode = 0;
  // With no keys left, every row would match in Spell, so the record is cleared instead of
  // refreshed.
  if (c->nKeyBufLen == 0)
    Clear(f);
  else
    Refresh(f);
  return ST_OK;
}

u16 Key(T9FieldInfo* f, T9Event* e) {
  T9AuxChineseInfo* c = Aux(f);
  const u16 k = static_cast<u16>(e->data.dwArg[0]);
  // The numbered keys go to the composition first; AddKey refuses those that the mode does not
  // use.
  if (k >= 1 && k <= 10) return AddKey(f, static_cast<u8>(k));
  switch (k) {
    case T9KEY_NEXT:
      if ((c->wChineseState & 1) == 0) return ST_NO_MORE;
      ++c->nSelectPageNum;
      FillPage(f);
      return ST_OK;
    case T9KEY_PREV:
      if (c->nSelectPageNum == 0) return ST_INVALID;
      --c->nSelectPageNum;
      FillPage(f);
      return ST_OK;
    case T9KEY_DEL:
      // Delete takes back keys while a composition is open and reaches the field's text only after
      // the last one is gone.
      if (c->nKeyBufLen > 0) return DeleteKey(f);
      return LatinEvent(f, e);
    case T9KEY_LEFT:
    case T9KEY_RIGHT:
    case T9KEY_HASH:
    case 12:
      // While keys are pending, cursor keys and the space are refused, so the cursor does not move
      // under an open composition.
      if (c->nKeyBufLen > 0) return ST_INVALID;
      // The Latin handler takes T9KEY_HASH for a space in predictive mode. The event itself is
      // changed, and the caller sees that afterwards.
      if (k == 12) e->data.dwArg[0] = T9KEY_HASH;
      return LatinEvent(f, e);
    default:
      return ST_INVALID;
  }
}

u16 ValidTones(T9FieldInfo* f) {
  T9AuxChineseInfo* c = Aux(f);
  // Strokes have no tones, and without a chosen spelling there is nothing to look up; both give an
  // empty mask.
  if (P(c)->mode == MODE_STROKE || c->bSpellCode == 0) return 0;
  const u8* sp = nullptr;
  const u32 n = SpellEntry(c, c->bSpellCode, &sp);
  if (n == 0) return 0;
  u16 mask = 0;
  // The tone filter in force is left out on purpose of the test, so the mask shows all tones open
  // to the spelling. For simplified "zh" these are 1 and 4, giving 1 | 8 = 9.
  for (u32 i = 0; i < k_ChineseCount; ++i)
    if ((k_Chinese[i].sets & SetOf(f)) != 0 && RowHasSpelling(k_Chinese[i], P(c)->mode == MODE_BOPOMOFO, sp, n))
      mask = static_cast<u16>(mask | k_ToneBit[k_Chinese[i].tone]);
  return mask;
}

u16 Control(T9FieldInfo* f, T9Event* e) {
  T9AuxChineseInfo* c = Aux(f);
  switch (e->data.dwArg[0]) {
    case 90: return DeleteKey(f);
    // The keys go before the mode changes, since the same key numbers mean something else in
    // another mode.
    case 91: Clear(f); P(c)->mode = MODE_STROKE; return ST_OK;
    case 92: Clear(f); P(c)->mode = Bopomofo(f) ? MODE_BOPOMOFO : MODE_PINYIN; return ST_OK;
    case 94: {
      // Re-spelled under the tone: the spellings that hold a character of it.
      const u8 t = c->bToneCode;
      // Spell reads bToneCode as its filter and chooses the first spelling again, so the page
      // starts from 0 after it.
      Spell(f);
      c->bToneCode = t;
      c->nSelectPageNum = 0;
      FillPage(f);
      return ST_OK;
    }
    case 95: case 99: case 100: case 103: case 104: return ST_OK;
    case 114: e->response = ValidTones(f); return ST_OK;
    // The Chinese keys are dropped first, then the Latin handler closes its own open word.
    case 11: case 12: Clear(f); return LatinEvent(f, e);
    default: return LatinEvent(f, e);
  }
}

}  // namespace

u32 ChineseSpelling(u16 vp_Char, bool vp_Bopomofo, u8 vp_Set, u8* pp_Out, u32 vp_Max) {
  if (pp_Out == nullptr || vp_Max == 0) return 0;
  u32 at = 0, count = 0;
  pp_Out[0] = 0;
  // The search goes on after a hit, so a character with several rows would give one entry for
  // each; a character without a row gives a count of 0 and an empty string.
  for (u32 i = 0; i < k_ChineseCount; ++i) {
    const ChnRow& r = k_Chinese[i];
    if (r.ch != vp_Char || (r.sets & vp_Set) == 0) continue;
    u8 s[8];
    const u32 k = SpellingOf(r, vp_Bopomofo, s);
    const u32 need = (count > 0 ? 1 : 0) + k;
    // An entry is written whole or left out, and room for the ending 0 is counted in.
    if (at + need + 1 > vp_Max) break;
    if (count > 0) pp_Out[at++] = ' ';
    std::memcpy(pp_Out + at, s, k);
    at += k;
    pp_Out[at] = 0;
    ++count;
  }
  return count;
}

u8 ChineseEvent(T9FieldInfo* f, T9Event* e) {
  T9AuxChineseInfo* c = Aux(f);
  // The record's buffers are tested once here; the helpers use them without further checks. The
  // key count is tested too, because it bounds the loops over pbKeyBuf.
  if (c->pbKeyBuf == nullptr || c->pwSelectPage == nullptr || c->pbAuxSelectBuf == nullptr ||
      c->pbSpellBuf == nullptr || c->pT9Private == nullptr || c->nKeyBufLen > c->nKeyBufLenMax)
    return ST_INVALID;
  // Any other input ends an offered completion as a rejection; controls of
  // state (shift, components, fuzzy pinyin) and queries do not.
  const u16 type = e->mType;
  const u32 ctl = e->data.dwArg[0];
  const bool stateControl = type == T9_EVT_CONTROL && ((ctl >= 7 && ctl <= 10) || ctl == 22 || ctl == 23 ||
                                                       ctl == 99 || ctl == 100 || ctl == 103 || ctl == 104 || ctl == 114);
  if ((type == T9_EVT_KEY || type == T9_EVT_SYMBOL || type == T9_EVT_CONTROL || type == T9_EVT_CURSOR ||
       type == T9_EVT_LANGUAGE || type == T9_EVT_INIT || type == T9_EVT_TERMINATE) &&
      !stateControl)
    EndCompletion(f, false);
  // Events 64 to 82 do not pass the rejection above, so event 81 still finds the offered
  // completion and can accept it.
  switch (e->mType) {
    case T9_EVT_KEY: return static_cast<u8>(Key(f, e));
    case T9_EVT_CONTROL: return static_cast<u8>(Control(f, e));
    case T9_EVT_SYMBOL: {
      // The Latin insert comes first: it leaves the cursor behind the new character, where
      // OfferCompletion then puts the rest of the phrase. If the text is full, the composition
      // stays open.
      const u8 st = LatinEvent(f, e);
      if (st == ST_OK) {
        Clear(f);
        OfferCompletion(f, static_cast<u16>(e->data.dwArg[0]));
      }
      return st;
    }
    case T9_EVT_INIT: case T9_EVT_TERMINATE: case T9_EVT_LANGUAGE: case T9_EVT_CURSOR:
      Clear(f);
      return LatinEvent(f, e);
    case 64: {  // strokes of a character into the key buffer
      if (e->data.psChar == nullptr) return ST_INVALID;
      for (u32 i = 0; i < k_ChineseCount; ++i)
        if (k_Chinese[i].ch == *e->data.psChar) {
          const u32 n = static_cast<u32>(std::strlen(k_Chinese[i].strokes));
          // Checked before the first write, so a buffer that is too short keeps its old keys.
          if (n > c->nKeyBufLenMax) return ST_INVALID;
          for (u32 j = 0; j < n; ++j) c->pbKeyBuf[j] = static_cast<u8>(k_Chinese[i].strokes[j] - '0');
          c->nKeyBufLen = n;
          return ST_OK;
        }
      return ST_INVALID;
    }
    case 65:  // a character's spellings (the pinyin field's result)
      if (e->data.psChar == nullptr) return ST_INVALID;
      // Set 3 looks through both sets, whatever the field's database. The result overwrites the
      // spell buffer that the composition uses.
      return ChineseSpelling(*e->data.psChar, P(c)->mode == MODE_BOPOMOFO, 3, c->pbSpellBuf, c->nSpellBufLenMax) > 0
                 ? u8{ST_OK}
                 : u8{ST_INVALID};
    case 66: {
      const u32 t = e->data.dwArg[0];
      if (t > 5) return ST_INVALID;
      // A tone is taken only if the chosen spelling has a character with it; 0 lifts the filter.
      // The list of spellings stays as it is, control 94 narrows that.
      if (t != 0 && (ValidTones(f) & k_ToneBit[t]) == 0) return ST_INVALID;
      c->bToneCode = static_cast<u8>(t);
      c->nSelectPageNum = 0;
      FillPage(f);
      return ST_OK;
    }
    case 67: {
      const u32 n = e->data.dwArg[0];
      // Spellings count from 1, as in SpellEntry, and 0 is kept for none.
      if (n < 1 || n > c->bSpellMatchFromLdb) return ST_INVALID;
      c->bSpellCode = static_cast<u8>(n);
      c->nSelectPageNum = 0;
      FillPage(f);
      return ST_OK;
    }
    case 76: case 77: case 78: return ST_OK;
    case 80:
      // Tested before the cast: 0x100 would otherwise turn into a fence of 0.
      if (e->data.dwArg[0] > 0xFF) return ST_INVALID;
      c->bPhraseCompFence = static_cast<u8>(e->data.dwArg[0]);
      if (c->bPhraseCompFence == 0) EndCompletion(f, false);
      return ST_OK;
    case 81: return static_cast<u8>(EndCompletion(f, true));
    case 82: return static_cast<u8>(EndCompletion(f, false));
    // No Chinese user or associated-word data in the editors: nothing to
    // read, create, edit or insert.
    case 68: case 69: case 70: case 71: case 72: case 73: case 74: case 75:
      return c->pCUdbInfo != nullptr ? u8{ST_NO_MORE} : u8{ST_INVALID};
    case 79: return c->pCAUdbInfo != nullptr ? u8{ST_NO_MORE} : u8{ST_INVALID};
    default: return LatinEvent(f, e);
  }
}

}  // namespace hostt9
