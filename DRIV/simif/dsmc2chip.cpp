// The SIM driver's accesses to the power chip, through the chip-interface
// process.
#include "dsmc.h"
#include "dsmchw.h"
#include "heci.h"
#include "rtkproc.h"

namespace {
// The access in force until another is set: the heci calls, in the order read, write, enable.
const t_dsmc_ChipAccess kHeci = {heci1_5ReadRegister, heci1_6WriteRegister, heci0_1EnableInterrupt};
const t_dsmc_ChipAccess* p_Access = &kHeci;
}  // namespace

// Null brings the heci table back, so p_Access is never null and the calls below use it untested.
void dsmc2_0SetChipAccess(const t_dsmc_ChipAccess* pp_Access) { p_Access = pp_Access ? pp_Access : &kHeci; }

const t_dsmc_DriverCalls* p_dsmc_DriverCalls;
void dsmc2_5SetDriverCalls(const t_dsmc_DriverCalls* pp_Calls) { p_dsmc_DriverCalls = pp_Calls; }

// Returns 0 if the access leaves the byte unwritten.
u8 dsmc2_1ChipRead(u8 vp_Register) {
  u8 v = 0;
  p_Access->p_Read(DSMC_SEM_CHIP, PROCESS_HSMC, vp_Register, &v, 1);
  return v;
}

void dsmc2_2ChipWrite(u8 vp_Register, u8 vp_Value) {
  dsmc2_4ChipWriteAs(DSMC_SEM_CHIP, PROCESS_HSMC, vp_Register, vp_Value);
}

void dsmc2_3ChipEnable(u32 vp_Sources) { p_Access->p_Enable(DSMC_SEM_CHIP, PROCESS_HSMC, vp_Sources); }

// The caller names the semaphore and process here; dsmc2_2ChipWrite passes fixed ones.
void dsmc2_4ChipWriteAs(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8 vp_Value) {
  u8 v = vp_Value;
  p_Access->p_Write(vp_Semaphore, vp_Process, vp_Register, &v, 1);
}
