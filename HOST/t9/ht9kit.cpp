#include "ht9int.h"

namespace hostt9 {
namespace {

// Chinese databases: language byte 4, and the sub-language alone (0x0200,
// 0x0100) as the phonebook supervisor selects them again.
bool Chinese(const T9FieldInfo* f) {
  const u32 l = f->nLdbNum;
  return f->uLangData != nullptr && ((l & 0xFF) == 4 || ((l & 0xFF) == 0 && (l >> 8) != 0));
}

// A field without text buffers is not initialised; a Chinese one (with its
// Chinese record, as the pinyin field) answers the Chinese events, any other
// the Latin ones.
u16 HandleEvent(T9FieldInfo* pp_Field, T9Event* pp_Event) {
  if (pp_Field == nullptr || pp_Event == nullptr || pp_Field->psTxtBuf == nullptr) return T9_NOT_INITIALISED;
  return Chinese(pp_Field) ? ChineseEvent(pp_Field, pp_Event) : LatinEvent(pp_Field, pp_Event);
}

const t_T9Kit k_Kit = {HandleEvent};

}  // namespace

void Install() { p_txt_T9Kit = &k_Kit; }

void Reset() { SetT9FieldInfoPinyin(nullptr); }

}  // namespace hostt9
