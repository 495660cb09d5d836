/*
 * Attaches the chip's registers and interrupt controller, aborting if either is refused, then
 * clears the registers.
 */
#include "bustest.h"

#include <cstdio>
#include <cstdlib>

#include "hostchip.h"
#include "hosticu.h"

void bustest_AttachProcessor() {
  if (!hostchip_AttachBus() || !hosticu_AttachBus()) {
    std::fprintf(stderr, "bustest: the processor's blocks could not be attached\n");
    std::abort();
  }
  hostchip_ClearRegisters();
}
