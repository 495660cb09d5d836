// RR's current values, read by other tasks.
#include "rrm.h"
#include "rrm0int.h"

u32 rrm99_00ReturnUnsignedValue(u8 vp_Index, u8) {
  if (vp_Index != RRM_VALUE_CAMPED_MCC) return 0xFFFF;
  const T_cell_info* c = p_rrm_CampedCellPtr;
  if (c == nullptr || v_rrm_CampedStatus == RRM_NOT_CAMPED) return 0;
  // LAI octet 1: MCC2 << 4 | MCC1; octet 2: MNC3 << 4 | MCC3.
  return static_cast<u32>((c->lai[0] & 0x0F) << 8 | (c->lai[0] >> 4) << 4 | (c->lai[1] & 0x0F));
}
