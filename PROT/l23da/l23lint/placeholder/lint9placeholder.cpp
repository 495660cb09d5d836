// The GPRS common library until it is built: the last serving cell is kept
// in RAM only, and the SIM mode is not recorded: no mode bit is ever set.
#include "lint.h"

namespace {
u16 gv_lint_LastServingCell = 0xFFFF;
}

void lint02_04SetLastServingCell(u16 vp_Arfcn) { gv_lint_LastServingCell = vp_Arfcn; }
u16 lint02_05ReadLastServingCell() { return gv_lint_LastServingCell; }
void lint04_01SetSimMode(u8) {}
bool lint04_02IsSimMode(u8) { return false; }
