#include "ht9int.h"

#include <cstring>

namespace hostt9 {
namespace {

bool g_Allocated = false;
u8 g_Result[32];

u8 HandleEvent(T9FieldInfo* pp_Field, T9Event* pp_Event) {
  if (pp_Field != nullptr && pp_Event != nullptr && pp_Field->psTxtBuf != nullptr) {
    if ((pp_Field->v_LdbNumber & 0xFF) == 4 && pp_Field->uLangData != nullptr) return ChineseEvent(pp_Field, pp_Event);
    return LatinEvent(pp_Field, pp_Event);
  }
  if (pp_Field == nullptr || !g_Allocated) return T9_NOT_INITIALISED;
  if (pp_Event->v_Code == T9_EVT_SELECT_LDB) return ChineseDatabase(pp_Field->v_LdbNumber) ? T9_SUCCESS : T9_WRONG_LDB;
  if (pp_Event->v_Code != T9_EVT_PINYIN || pp_Event->p_Char == nullptr) return T9_WRONG_LDB;
  if (!ChineseDatabase(pp_Field->v_LdbNumber)) return T9_WRONG_LDB;
  // The first reading's letters.
  std::memset(g_Result, 0, sizeof g_Result);
  ChineseSpelling(*pp_Event->p_Char, false, 3, g_Result, sizeof g_Result);
  for (u8& c : g_Result)
    if (c == ' ') c = 0;
  pp_Field->p_Result = g_Result;
  return T9_SUCCESS;
}

int AllocateText(u16) {
  g_Allocated = true;
  return 1;
}
int AllocateChinese(u16, u16, u16) { return g_Allocated ? 1 : 0; }

const t_T9Kit k_Kit = {HandleEvent, AllocateText, AllocateChinese};

}  // namespace

bool ChineseDatabase(u16 vp_Ldb) { return vp_Ldb == 0x0204 || vp_Ldb == 0x0200 || vp_Ldb == 0x0100; }

void Install() { p_txt_T9Kit = &k_Kit; }

void Reset() {
  g_Allocated = false;
  SetT9FieldInfoPinyin(nullptr);
}

}  // namespace hostt9
