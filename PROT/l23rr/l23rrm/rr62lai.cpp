// Location areas: validity, decoded PLMN, and the list of forbidden
// location areas (newest first, an all-zero entry ends it).
#include <cstring>

#include "rrm0int.h"

namespace {
bool Zero(const u8* pp_At, u8 vp_Count) {
  for (u8 i = 0; i < vp_Count; ++i) {
    if (pp_At[i] != 0) return false;
  }
  return true;
}
}  // namespace

// One non-zero octet among the five (MCC/MNC in the first three, LAC in the last two) makes the
// LAI valid.
bool rr62_04ValidLai(const u8* pp_Lai) { return !Zero(pp_Lai, 5); }

bool rr62_05NoPlmnDecoded(const u8* pp_Lai) { return Zero(pp_Lai, 3); }

// The search ends at the first all-zero entry, so entries must stay packed from index 0. An
// all-zero LAI is never found.
bool rr62_01LaiInForbidenList(const u8* pp_Lai) {
  for (const auto& rl_Entry : a_rrm_ForbidenLaiList) {
    if (Zero(rl_Entry, 5)) return false;
    if (std::memcmp(rl_Entry, pp_Lai, 5) == 0) return true;
  }
  return false;
}

void rr62_02AddForbLaiList(const u8* pp_Lai) {
  if (rr62_01LaiInForbidenList(pp_Lai)) return;
  // The regions overlap, hence memmove. With a full list the oldest entry drops out.
  std::memmove(a_rrm_ForbidenLaiList[1], a_rrm_ForbidenLaiList[0], (RRM_FORB_LAI - 1) * 5);
  std::memcpy(a_rrm_ForbidenLaiList[0], pp_Lai, 5);
}

const t_OperationDescriptor* rr62_03ResetForbidenLaiListAndRestartTimer(t_RtkObject* pp_Object) {
  if (pp_Object != nullptr && pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    p_rrm_InFsmMsgPtr = pp_Object->u_ReceivedObj.p_MessageAddress;
  }
  std::memset(a_rrm_ForbidenLaiList, 0, sizeof a_rrm_ForbidenLaiList);
  // With no area forbidden any more, each listed PLMN counts again as having an allowed cell;
  // rr01_03 clears this mark.
  for (u8 i = 0; i < s_rrm_PlmnList.Number && i < RRM_PLMN_LIST; ++i) s_rrm_PlmnList.Plmn[i].CellInfo = 1;
  rrm51_09StartTimer(T_RRM_FORB_LAI);
  return nullptr;
}
