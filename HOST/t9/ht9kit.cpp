#include "ht9int.h"

#include <cstring>

namespace hostt9 {
namespace {

struct Row {
  u16 ch;
  u8 spelling[8];  // letters and kit codes, ended by 0
};
// Kit codes: 0xDF "zh", 0xE7 "ch", 0x9A "sh", 0xE2 "ang", 0xF5 "en",
// 0xE5 "ao", 0xE4 "ai", 0xF4 "eng", 0xE3 "an".
const Row k_Table[] = {
    {0x5F20, {0xDF, 0xE2}},        // zhang
    {0x674E, {'l', 'i'}},          // li
    {0x738B, {'w', 0xE2}},         // wang
    {0x9648, {0xE7, 0xF5}},        // chen
    {0x5218, {'l', 'i', 'u'}},     // liu
    {0x8D75, {0xDF, 0xE5}},        // zhao
    {0x5B59, {'s', 'u', 'n'}},     // sun
    {0x5434, {'w', 'u'}},          // wu
    {0x5468, {0xDF, 'o', 'u'}},    // zhou
    {0x9EC4, {'h', 'u', 0xE2}},    // huang
    {0x9AD8, {'g', 0xE5}},         // gao
    {0x6881, {'l', 'i', 0xE2}},    // liang
    {0x90D1, {0xDF, 0xF4}},        // zheng
    {0x6C88, {0x9A, 0xF5}},        // shen
    {0x83AB, {'m', 'o'}},          // mo
    {0x6797, {'l', 'i', 'n'}},     // lin
};

bool g_Allocated = false;
u8 g_Result[8];

u8 HandleEvent(T9FieldInfo* pp_Field, T9Event* pp_Event) {
  if (pp_Field != nullptr && pp_Event != nullptr && pp_Field->psTxtBuf != nullptr) return LatinEvent(pp_Field, pp_Event);
  if (pp_Field == nullptr || !g_Allocated) return T9_NOT_INITIALISED;
  if (pp_Event->v_Code == T9_EVT_SELECT_LDB) return ChineseDatabase(pp_Field->v_LdbNumber) ? T9_SUCCESS : T9_WRONG_LDB;
  if (pp_Event->v_Code != T9_EVT_PINYIN || pp_Event->p_Char == nullptr) return T9_WRONG_LDB;
  if (!ChineseDatabase(pp_Field->v_LdbNumber)) return T9_WRONG_LDB;
  std::memset(g_Result, 0, sizeof g_Result);
  for (const Row& r : k_Table)
    if (r.ch == *pp_Event->p_Char) std::memcpy(g_Result, r.spelling, sizeof r.spelling);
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
