// SIM mode: the kind of card, from its operation mode, that the stack's
// layers test.
#include "lint.h"

namespace {
u8 vl_lint04_SimConfig;
}  // namespace

void lint04_01SetSimMode(u8 vp_OperationMode) {
  switch (vp_OperationMode) {
    case 0x00:
    case 0x01: vl_lint04_SimConfig = LINT_SIM_NORMAL; break;
    case 0x80:
    case 0x81: vl_lint04_SimConfig = LINT_SIM_TYPE_APPROVAL; break;
    case 0x02: vl_lint04_SimConfig = LINT_SIM_MAINTENANCE; break;
    case 0x04: vl_lint04_SimConfig = LINT_SIM_CELL_TEST; break;
    default: break;
  }
}

bool lint04_02IsSimMode(u8 vp_Mask) { return (vl_lint04_SimConfig & vp_Mask) != 0; }
