// Queries on the RR cell change order in hand (s_rrm_RrCellChangeOrder):
// its target cell, whether it runs and whether it returns to the old cell;
// the handover target's row in the cell list.
#include "rrm0int.h"

namespace {
enum : u32 { GD_HANDOVER_CELL_MISSING = 0x0C3B0300, GD_TARGET_MISSING = 0x0C3B0D00 };
}  // namespace

bool rrm59_12IsBsicIndOnRrCcoTargetCell() {
  return rrm_BodyAs<Ph_BsicInd_t>(p_rrm_InFsmMsgPtr)->Arfcn == s_rrm_RrCellChangeOrder.arfcn;
}

bool rrm59_13IsRrCcoTargetCellSynchronised() {
  const T_cell_info* c = rrm_FindCell(s_rrm_RrCellChangeOrder.arfcn);
  if (c == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TARGET_MISSING);
    return false;
  }
  return (c->counters & 3) == 0 && rrm_SyncStatus(c) == RRM_SYNC_OK;
}

bool rrm59_14IsRrCcoActive() { return s_rrm_RrCellChangeOrder.active != 0; }

void rrm59_15ResetRrCcoData() {
  s_rrm_RrCellChangeOrder.active = 0;
  s_rrm_RrCellChangeOrder.arfcn = RRM_ARFCN_NONE;
  s_rrm_RrCellChangeOrder.returnToOldCell = 0;
  s_rrm_RrCellChangeOrder.ncMode = 255;
}

bool rrm59_16IsRrCcoReturnToOldCell() { return s_rrm_RrCellChangeOrder.returnToOldCell != 0; }

T_cell_info* rrm59_HandoverCell(u32 vp_GdWhenMissing) {
  T_cell_info* c = rrm60_30SearchCellInList(v_rrm_HandoverArfcn);
  if (c->bcch_arfcn != v_rrm_HandoverArfcn) {
    rrm60_23InitCell(c);
    c->bcch_arfcn = v_rrm_HandoverArfcn;
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_GdWhenMissing);
  }
  return c;
}

void rrm59_03CheckHandoverCellExists() {
  const bool vl_Known = rrm_FindCell(v_rrm_HandoverArfcn) != nullptr;
  T_cell_info* c = rrm59_HandoverCell(GD_HANDOVER_CELL_MISSING);
  if (!vl_Known) rrm_SetCtxStatus(c, RRM_CTX_FAR);
  c->bsic = static_cast<u8>(c->bsic & 0x3F);
}
