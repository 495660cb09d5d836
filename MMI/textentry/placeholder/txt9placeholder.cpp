// The predictive-text kit's entries, until text entry is built.
#include "textentry.h"

// Installed by the platform before the firmware starts: no start clears it.
__attribute__((section("fw_noinit"), used)) const t_T9Kit* p_txt_T9Kit;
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

// The master's GPRS settings, kept until the editor module reads them.
u8 gv_ed_AttachModeSetting, gv_ed_GprsSetting;
void ed0_111SetAttachModeSetting(u8 vp_Value) { gv_ed_AttachModeSetting = vp_Value; }
void ed0_111SetGprsSetting(u8 vp_Value) { gv_ed_GprsSetting = vp_Value; }
