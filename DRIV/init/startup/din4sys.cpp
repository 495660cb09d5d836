// System semaphores and the pool check of a blocking report.
#include "din4sys.h"

#include <clocale>

#include "din3gd.h"
#include "tffs.h"
#include "rtke.h"
#include "tffs.h"

void din4_2InitSem() {
  for (u8 s = 0; s < DIN_NB_SEMAPHORES; ++s)
    if (a_din_SemInitialValue[s] != 0xFF) RtkInitSem(s, a_din_SemInitialValue[s], 1);
  std::setlocale(LC_ALL, "C");
  InitFFS();
}

u32 din4_PoolErrorMask() {
  u32 vl_Mask = 0;
  for (u8 p = 0; p < RTK_NB_POOL; ++p)
    if (a_PoolDescTable[p].p_First != nullptr) vl_Mask |= 1u << p;
  return vl_Mask;
}
