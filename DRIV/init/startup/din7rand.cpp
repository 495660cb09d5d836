// The system's random numbers: a seeded value once after din7_01Srand,
// else RR's generator. The C library's rand and srand stay the host's.
#include "din7idle.h"
#include "rrm.h"

namespace {
u32 gv_din_Seed;
bool gv_din_SeedValid;
}  // namespace

void din7_01Srand(u32 vp_Seed) {
  gv_din_Seed = vp_Seed;
  gv_din_SeedValid = true;
}

u16 din7_02Rand() {
  if (gv_din_SeedValid) {
    gv_din_SeedValid = false;
    return static_cast<u16>((321280u * gv_din_Seed + 1580288u) / 29282u);
  }
  return rrm54_30GenerateRandomNumber(255);
}
