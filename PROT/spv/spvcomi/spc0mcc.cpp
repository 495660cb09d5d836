// Call supervisor: the current network's country code.
#include "rrm99.h"
#include "spvcomi.h"

// RR sits above the supervisor library: programs that do not link it (the
// tests of lower modules) have no network.
[[gnu::weak]] u32 rrm99_00ReturnUnsignedValue(u8 vp_Index, u8 vp_Unused);

u32 spc3_61CheckCurrentMcc() {
  if (&rrm99_00ReturnUnsignedValue == nullptr) return 0;
  return rrm99_00ReturnUnsignedValue(RRM_VALUE_CAMPED_MCC, 0);
}
