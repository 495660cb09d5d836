// Radio resource management until it is built: RR rests in its first state;
// the random generator is RR's own.
#include "rrm.h"

u8 rrm51_26GetDebugCurrentState() { return 1; }

u16 rrm54_30GenerateRandomNumber(u16 vp_Max) {
  static u32 sv_Seed = 1;
  sv_Seed = (sv_Seed * 1255u + 6173u) % 29282u;
  return static_cast<u16>((u32{vp_Max} + 1) * sv_Seed / 29282u);
}
