// The system's random numbers: a seeded value once after srand, else RR's
// generator.
#include <cstdlib>

#include "rrm.h"

namespace {
u32 gv_din_Seed;
bool gv_din_SeedValid;
}  // namespace

void srand(unsigned vp_Seed) {
  gv_din_Seed = vp_Seed;
  gv_din_SeedValid = true;
}

int rand() {
  if (gv_din_SeedValid) {
    gv_din_SeedValid = false;
    return static_cast<int>((321280u * gv_din_Seed + 1580288u) / 29282u);
  }
  return rrm54_30GenerateRandomNumber(255);
}
