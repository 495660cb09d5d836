// Reset entry and mode stacks.
#include "din0start.h"
#include "din5reg.h"
#include "din6cpu.h"

namespace {
void SetModeStacks() {
  din5_Wr16(DIN_REG_MEMCTRL, 0x0130);
}
}  // namespace

void SetStackPointers() {
  SetModeStacks();
  din6_StartOnModeStack(din0_00Startup);
}

void SetStackPointers_AfterReconf() { SetModeStacks(); }
