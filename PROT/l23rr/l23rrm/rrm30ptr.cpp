// Packet transfer (Ptr) and the GPRS test mode (PtrTestMode): MAC's stop
// and abort answered by the way back to packet idle or on to a cell change,
// circuit-switched requests turned into a MAC abort, packet measurements,
// and the NC and extended reports sent on PACCH.
#include "rrm02camp.h"
#include "rrm30ptr.h"

void rrm30_ReadTargetCell(u32 vp_Gd) {
  const u8 r = v_rrm_CellReselectReason;
  if (r != RRM_CR_BETTER_CELL && r != RRM_CR_BETTER_C32) return;
  p_rrm_SearchedCellPtr = p_rrm_TargetCellPtr;
  if (p_rrm_SearchedCellPtr != nullptr && rrm58_23CellSynchronised(4)) {
    rrm81_26SendReadNearBcchReq();
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Gd);
  }
}
