// General Defense reports a booted handset gives as the firmware means them:
// the on-key and low-battery slots already filled (0x2E001E00), each
// examined-carrier check of cell selection (0x0C3A0B02), the power amplifier
// of the first source the cyclic process identifies (0x3C071B00), and a
// dedicated channel's first reporting period when it starts too late in the
// period for a quality count layer 1 takes as valid (0x13090600 full,
// 0x13090601 sub): where it starts depends on the boot's timing (and, on the
// test network, on how loaded the machine is).
#pragma once

#include "spn.h"

inline bool HandsetExpectedGd(u32 code) {
  return code == 0x2E001E00 || code == 0x0C3A0B02 || code == 0x3C071B00 || code == 0x13090600 ||
         code == 0x13090601;
}
