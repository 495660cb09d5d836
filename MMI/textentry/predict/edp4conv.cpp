// The echo of a predictive editor: the kit's 16-bit buffer as the editor's
// UTF-8 string, with the cursor, word and completion lengths and the count
// of characters still allowed by the editor's coding.
#include <algorithm>

#include "edp.h"
#include "predict.h"
#include "predint.h"
#include "t9glue.h"
#include "unicode.h"

// Turns the current field's 16-bit text into the editor's UTF-8 echo after a key, timeout or menu
// answer has changed it. ConvertT9Info clamps the field's lengths, copies whole characters,
// converts cursor, word and completion lengths from characters to bytes, and works out the
// remaining room by coding. It also writes back to the field: nBufLenMax is recomputed on each
// full pass, so the next key sees the new limit. The right field must therefore be current before
// the call.
u16 gv_AddWordLen;

namespace {

u32 Utf8Size(u16 c) { return c < 0x80 ? 1u : c < 0x800 ? 2u : 3u; }
u32 Utf8Len(const u16* s, u32 n) {
  u32 k = 0;
  for (u32 i = 0; i < n; ++i) k += Utf8Size(s[i]);
  return k;
}
// Writes one to three bytes and no terminator, so the caller checks the room and ends the string.
// For example 0x4E2D becomes E4 B8 AD.
void PutUtf8(u16 c, char* o) {
  if (c < 0x80) {
    o[0] = static_cast<char>(c);
  } else if (c < 0x800) {
    o[0] = static_cast<char>(0xC0 | c >> 6);
    o[1] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    o[0] = static_cast<char>(0xE0 | c >> 12);
    o[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    o[2] = static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsChineseModule(u32 m) { return m >= SSTROKE_T9_MODULE && m <= PINYIN_T9_MODULE; }

}  // namespace

u32 edp4_AllocLength(const t_edp_EditorDef* e) { return std::max<u32>(e->v_MaxLength, 1); }

s16 edp4_RemainSimLength(const u16* pp_Text, u16 vp_Bytes, u16 vp_MaxBytes) {
  const u16 n = vp_Bytes / 2;
  bool gsm = true;
  for (u16 i = 0; i < n && gsm; ++i) gsm = UI_IsGsmChar(pp_Text[i]) != UI_NOT_GSM;
  // One byte per character if the whole text is GSM, otherwise two. A Chinese module counts two
  // even for plain letters. With 20 bytes allowed and 5 characters, GSM leaves 15 and 16-bit
  // leaves (20 - 11) >> 1 = 4.
  s32 r = gsm && GetCurModuleNumber() < SSTROKE_T9_MODULE ? vp_MaxBytes - n
                                                          : (static_cast<s32>(vp_MaxBytes) - (vp_Bytes + 1)) >> 1;
  return static_cast<s16>(std::max<s32>(r, 0));
}

void ConvertT9Info(t_edp_EditorDef* e) {
  T9FieldInfo* f = T9GetFieldInfo();
  if (e == nullptr || e->p_EditResult == nullptr) return;
  if (f == nullptr || f->psTxtBuf == nullptr ||
      (e->v_EditorType == EDP_T9_BRENIX && GetCurModuleNumber() != SYMBOLS_MODULE)) {
    e->v_CursorPosition = 0;
    e->v_WordLength = 0;
    e->v_CompLength = 0;
    e->v_LengthOfInputString = 0;
    e->nbRemain = 0;
    e->p_EditResult[0] = 0;
    return;
  }
  const u16* s = f->psTxtBuf;
  const u32 len = std::min(f->nBufLen, f->nBufLenMax);
  // Each clamp relies on the one before: the word must end at the cursor and the completion must
  // start there, or the pointers below would leave the text.
  const u32 cur = std::min(f->nCursor, len);
  const u32 word = std::min(f->nWordLen, cur);
  const u32 comp = std::min(f->nComplLen, len - cur);
  // The string: within the editor's block and the echo's 1000 bytes, whole characters only.
  const u32 room = std::min<u32>(e->v_EditSize > 0 ? e->v_EditSize - 1u : 0u, EDP_STRING_MAX);
  u32 n = 0;
  for (u32 i = 0; i < len; ++i) {
    const u32 k = Utf8Size(s[i]);
    if (n + k > room) break;
    PutUtf8(s[i], e->p_EditResult + n);
    n += k;
  }
  e->p_EditResult[n] = 0;
  e->v_CursorPosition = static_cast<u16>(std::min<u32>(Utf8Len(s, cur), n));
  e->v_WordLength = static_cast<u8>(std::min<u32>(Utf8Len(s + cur - word, word), 255));
  e->v_CompLength = static_cast<u8>(std::min<u32>(Utf8Len(s + cur, comp), 255));
  s32 remain = 0;
  switch (e->v_ConvType) {
    case EDP_CONV_UTF8:
      e->v_LengthOfInputString = static_cast<u16>(n);
      remain = static_cast<s32>(e->v_MaxLength) - static_cast<s32>(n);
      gv_AddWordLen = e->v_CursorPosition;
      break;
    case EDP_CONV_ALPHAID:
    case EDP_CONV_SMS:
      e->v_LengthOfInputString = static_cast<u16>(n);
      remain = edp4_RemainSimLength(s, static_cast<u16>(2 * len), e->v_MaxLength);
      break;
    case EDP_CONV_GSMCODE:
      e->v_LengthOfInputString = static_cast<u16>(n);
      remain = UI_GetRemainChar(s, static_cast<u16>(len), e->v_MaxLength, UI_REMAIN_GSM);
      break;
    default:
      e->v_LengthOfInputString = static_cast<u16>(len);
      remain = static_cast<s32>(f->nBufLenMax) - static_cast<s32>(len);
      break;
  }
  // The field takes no more than what is left (never beyond its buffers).
  const u32 cap = edp4_AllocLength(e);
  if (remain < 1) {
    // Full: the field's limit drops to its present length.
    f->nBufLenMax = len;
  } else {
    if (e->v_ConvType == EDP_CONV_UTF8 && IsChineseModule(GetCurModuleNumber())) {
      // A Chinese character takes 3 bytes, so 2 left count as none. With 7 left the field may grow
      // by 7 units, since letters take one byte each, while nbRemain shows 7 / 3 = 2 characters.
      if (remain < 3) remain = 0;
      f->nBufLenMax = std::min<u32>(len + static_cast<u32>(remain), cap);
      remain /= 3;
    } else {
      f->nBufLenMax = std::min<u32>(len + static_cast<u32>(remain), cap);
    }
  }
  e->nbRemain = static_cast<s16>(std::clamp<s32>(remain, -32768, 32767));
}
