// The conversion that the file helpers use, the large-font test and the
// predictive-text kit's entries, until text entry is built.
#include "textentry.h"

void ConvUcs2AscT9(const u16* pp_Ucs2, char* pp_Out, u32 vp_Max) {
  for (u32 i = 0; i < vp_Max && pp_Ucs2[i] != 0 && pp_Ucs2[i] != 0xFFFF; ++i) {
    pp_Out[i] = static_cast<char>(pp_Ucs2[i] & 0xFF);
  }
}

u8 str08_Ucs2StringNeedZoom(const u8* pp_Text, u16 vp_Count) {
  if (pp_Text == nullptr || vp_Count == 0) return 2;
  for (u16 i = 0; i + 1 < vp_Count; i += 2) {
    const u16 c = static_cast<u16>(pp_Text[i] << 8 | pp_Text[i + 1]);
    if ((c >= 0x0E00 && c <= 0x0E70) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FAF)) return 1;
  }
  return 0;
}

const t_T9Kit* p_txt_T9Kit;
namespace {
T9FieldInfo* g_PinyinField;
}

u8 T9HandleEvent(T9FieldInfo* pp_Field, T9Event* pp_Event) {
  return p_txt_T9Kit != nullptr ? p_txt_T9Kit->T9HandleEvent(pp_Field, pp_Event) : u8{T9_NO_KIT};
}
int AllocateT9forPinyin(u16 vp_TextBuffer) {
  return p_txt_T9Kit != nullptr ? p_txt_T9Kit->AllocateT9forPinyin(vp_TextBuffer) : 0;
}
int AllocateT9ChineseforPinyin(u16 vp_Buffer1, u16 vp_Buffer2, u16 vp_Buffer3) {
  return p_txt_T9Kit != nullptr ? p_txt_T9Kit->AllocateT9ChineseforPinyin(vp_Buffer1, vp_Buffer2, vp_Buffer3) : 0;
}
T9FieldInfo* T9GetFieldInfoPinyin() { return g_PinyinField; }
void SetT9FieldInfoPinyin(T9FieldInfo* pp_Field) { g_PinyinField = pp_Field; }
