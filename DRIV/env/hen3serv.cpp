// Services of ENV's final states that the start sequence relies on: the
// default and empty rows, the inhibition and reconfiguration timers, the
// switch-off timer and the chip shut-down.
#include "din0state.h"
#include "din3gd.h"
#include "din5reg.h"
#include "dsmc.h"
#include "heci.h"
#include "hen.h"
#include "hen1int.h"
#include "tipc.h"
#include "hi2c.h"
#include "rtke.h"

// The three flags record an expected reason for the power-down. hen3_01EnvSwoffTim raises a
// blocking defence when all of them are zero.
u8 v_hen_PWROFFbyMaster;
u8 v_hen_PWROFFbyOnkey;
u8 v_hen_SwitchOffRequested;

namespace {
enum : u32 { REG_PORT = 0xFFFF840A, REG_LIGHT = 0xFFFF9502 };
// Bit 0 of this chip register switches the handset off. Paths that read it first do so to keep its
// other bits.
enum : u8 { SEM_LINK = 62, CHIP_SWITCH_OFF_REGISTER = 3 };

}  // namespace

// Gives the active state as its place in the list, counted from 1. With s_env_OnPlugged active,
// index 4 matches and the result is 5. The order is part of the report codes, so a new table
// belongs at the end.
u8 hen5_StateNumber() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_ENV, &pl_State);
  const t_OperationDescriptor* const al_States[] = {s_env_Init,      s_env_MobileTAT, s_env_MobileSSITT,
                                                    s_env_OnUnplugged, s_env_OnPlugged, s_env_OffPlugged,
                                                    s_env_Switch_Off, s_env_Wake_Up};
  // The bound has to match the length of al_States.
  for (u8 i = 0; i < 8; ++i)
    if (al_States[i] == pl_State) return static_cast<u8>(i + 1);
  // Zero means that the active table is not in the list, or that none was delivered.
  return 0;
}

// Sends two non-blocking reports, first the event and then the state. Message 0x0A12 in
// s_env_OnPlugged gives 0x3C6E0A12 and 0x3C056D05. An object that is neither message nor timer
// keeps the code 0x3C057000.
const t_OperationDescriptor* hen5_109SemError(t_RtkObject* pp_Object) {
  u32 vl_Code = 0x3C057000;
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    vl_Code = 0x3C6E0000u | pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType;
  } else if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    // The mask keeps a timer number from spilling into the prefix that marks the report as a
    // timer's.
    vl_Code = 0x3C6F0000u | (pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF);
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vl_Code);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3C056D00u | hen5_StateNumber());
  return nullptr;
}

// Consumes an expected event without the reports of hen5_109SemError.
const t_OperationDescriptor* hen5_108SemNull(t_RtkObject*) { return nullptr; }

// Serves both the on-key and the KVRPL timer. The inhibition is a flag and not a count, so either
// expiry ends it.
const t_OperationDescriptor* hen3_40OnkeyInhibitionEnd(t_RtkObject*) {
  v_env_OnkeyInhibition = 0;
  return nullptr;
}

// Starts the defence count afresh, so that defences spread over a long run do not add up to the
// three that make hen3_01EnvSwoffTim take its short path.
const t_OperationDescriptor* hen3_41ReconfigurationTimer(t_RtkObject*) {
  v_din_NbGeneralDefense = 0;
  return nullptr;
}

void hen3_17SwitchOffTooManyBlockingDefenses() {
  // The transfers below poll, so they work with interrupts off. Nothing here turns interrupts on
  // again.
  mc_rtk_save_disable_all_int();
  u8 vl_Value = 0;
  hi2c2_12ReadByPolling(HECI_SLAVE, CHIP_SWITCH_OFF_REGISTER, &vl_Value);
  // The register number goes first, then its value with bit 0 added: 0x02 read gives 0x03 written.
  const u8 al_Data[2] = {CHIP_SWITCH_OFF_REGISTER, static_cast<u8>(vl_Value | 1)};
  hi2c2_11WriteByPolling(HECI_SLAVE, 2, al_Data);
}

namespace {
// The end of an ordered restart: lights off, the card deactivated, then the
// firmware restarts (no report, no crash record).
void Restart() {
  v_hen_RestartPending = 0;
  dpc_62MainlightFullOff(ENV_SEMAPHORE, PROCESS_ENV);
  hen_Reg16Modify(REG_LIGHT, 0, 0x0004);
  dpc_54KeyBacklightOff(ENV_SEMAPHORE, PROCESS_ENV);
  if (env_MobileFlag(ENV_MOBILE_ON)) dsmc1_15ExternalSimDeactivation(ENV_SEMAPHORE, PROCESS_ENV);
  if (p_din0_Restart != nullptr) p_din0_Restart();
}

}  // namespace

const t_OperationDescriptor* hen3_01EnvSwoffTim(t_RtkObject*) {
  // A pending restart is checked first, since the rest of the function would cut the power
  // instead.
  if (v_hen_RestartPending) {
    Restart();
    return nullptr;
  }
  // A switch-off neither the master commanded, nor the user's on-key, nor
  // the MMI asked for.
  if (!v_hen_PWROFFbyMaster && !v_hen_PWROFFbyOnkey && !v_hen_SwitchOffRequested)
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3C030100);
  hen_Reg16Modify(REG_PORT, 0, 0x0004);
  dpc_62MainlightFullOff(ENV_SEMAPHORE, PROCESS_ENV);
  hen_Reg16Modify(REG_LIGHT, 0, 0x0004);
  dpc_54KeyBacklightOff(ENV_SEMAPHORE, PROCESS_ENV);
  // From three defences on, the card and the semaphore-guarded chip access are skipped and the
  // polled switch-off is used.
  if (v_din_NbGeneralDefense >= 3) {
    hen3_17SwitchOffTooManyBlockingDefenses();
    return nullptr;
  }
  if (env_MobileFlag(ENV_MOBILE_ON)) dsmc1_15ExternalSimDeactivation(ENV_SEMAPHORE, PROCESS_ENV);
  heci1_9ModifyBitRegister(ENV_SEMAPHORE, PROCESS_ENV, 0, 0x10, 0);
  u8 vl_Value = 0;
  heci1_5ReadRegister(ENV_SEMAPHORE, PROCESS_ENV, CHIP_SWITCH_OFF_REGISTER, &vl_Value, 1);
  vl_Value = static_cast<u8>(vl_Value | 1);
  heci1_6WriteRegister(ENV_SEMAPHORE, PROCESS_ENV, CHIP_SWITCH_OFF_REGISTER, &vl_Value, 1);
  return nullptr;
}

// Can run in ENV's task or in another one, and picks the semaphore and process to match. It writes
// 1 without reading the register first, so the other bits are written as 0.
void hen3_30ShutDownPMU() {
  const bool vl_InEnvTask = RtkCurrentTask() == Rtk06_3DetermineTaskNumber(PROCESS_ENV);
  const u8 vl_Sem = vl_InEnvTask ? u8{ENV_SEMAPHORE} : u8{SEM_LINK};
  const u8 vl_Process = vl_InEnvTask ? PROCESS_ENV : PROCESS_TIPC;
  const u8 al_Data[2] = {CHIP_SWITCH_OFF_REGISTER, 1};
  u8 vl_Status = 0;
  // A status of zero counts as failure: up to four tries are made, and the blocking defence
  // follows only if all of them fail.
  for (u8 vl_Try = 0; vl_Try < 4 && vl_Status == 0; ++vl_Try) {
    hi2c3_1SendWriteReq(vl_Sem, vl_Process, HECI_SLAVE, 2, al_Data, &vl_Status);
  }
  if (vl_Status == 0) din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3C031E00);
}

const t_OperationDescriptor* hen3_30ShutDownPMUHandler(t_RtkObject*) {
  hen3_30ShutDownPMU();
  return nullptr;
}

// The on-key held while switched on: the ordered switch-off (the MMI detaches
// from the network, the store writes its pending sections), not a cut.
const t_OperationDescriptor* hen3_42OnkeySwitchOff(t_RtkObject*) {
  // A press during the inhibition or an ongoing switch-off is dropped, so one switch-off is not
  // announced twice.
  if (v_env_OnkeyInhibition || v_env_PhaseSwitchoff) return nullptr;
  v_hen_PWROFFbyOnkey = 1;
  hen3_10SendSPPSwitchOffInd(0);
  return nullptr;
}

// Leaves the chip alone and posts to ENV, whose row then runs hen3_30ShutDownPMU in ENV's own
// task. If port bit 0x0020 is clear, it raises a blocking defence and posts nothing.
void hen3_31ShutDownPMUReq() {
  if ((din5_Rd16(REG_PORT) & 0x0020) == 0) {
    v_master_BD = 1;
    din3_0GeneralDefense(DIN_GD_BLOCKING, Tipc7_25GetBDCause());
    return;
  }
  const t_ProcessIdentity vl_Env = rtk_MakeIdentity(0, PROCESS_ENV);
  rtk_SendMsg(vl_Env, vl_Env, HARI_ENV_SHUTDOWN_REQ);
}
