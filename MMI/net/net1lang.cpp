// The language of a country from the operator tables, for the settings'
// language reset. Every row is searched, the first and the last included.
#include "netint.h"

namespace {
// The countries whose networks the three-digit table holds (MCC 310, 302,
// 311, 334, 370, 706).
constexpr u16 k_LangThreeDigit[] = {0x13F0, 0x03F2, 0x13F1, 0x33F4, 0x73F0, 0x07F6};

bool ThreeDigit(u16 vp_Mcc) {
  for (u16 m : k_LangThreeDigit)
    if (m == vp_Mcc) return true;
  return false;
}

template <typename Row, size_t N, typename Match>
const Row* Find(const Row (&pp_Table)[N], Match pp_Match) {
  for (const Row& r : pp_Table)
    if (pp_Match(r)) return &r;
  return nullptr;
}

template <typename Row>
u8 Found(const Row* pp_Row, u8* vp_LP, u8* vp_DefaultLang) {
  *vp_DefaultLang = pp_Row->v_DefaultType;
  *vp_LP = pp_Row->v_LP;
  return pp_Row->v_LP == 255 ? 3 : 2;
}
}  // namespace

u8 net1_11AutoLangMatch(u16 v_Mcc, u8* vp_LP, u8* vp_DefaultLang) {
  if (ThreeDigit(v_Mcc)) {
    const s_Plmn_ForUSA* r =
        Find(ga_gui_PLMNTable_ForUSA, [v_Mcc](const s_Plmn_ForUSA& x) { return x.v_CountryCode == v_Mcc; });
    return r != nullptr ? Found(r, vp_LP, vp_DefaultLang) : 1;
  }
  const s_Plmn* r = Find(ga_gui_PLMNTable, [v_Mcc](const s_Plmn& x) { return x.v_CountryCode == v_Mcc; });
  return r != nullptr ? Found(r, vp_LP, vp_DefaultLang) : 1;
}

u8 net1_12ManualIntDialCodeMatch(u16 v_IntDialCode, u8* vp_LP, u8* vp_DefaultLang) {
  const s_Plmn* r =
      Find(ga_gui_PLMNTable, [v_IntDialCode](const s_Plmn& x) { return x.v_IntDialCode == v_IntDialCode; });
  return r != nullptr ? Found(r, vp_LP, vp_DefaultLang) : 4;
}
