// The HI2C process: requests, end of transfer, watchdog.
#include "din3gd.h"
#include "hi2c.h"
#include "dpw.h"
#include "hi2cint.h"

// 0 until the first request, which records the task it runs in; the watchdog timer is then started
// for that task.
u8 v_hi2c_TaskNumber;
u8 v_hi2c_Direction;
u8 v_hi2c_Slave;
u8 v_hi2c_SemaphoreId;
u8 v_hi2c_TestSlave;
u8 v_hi2c_Defense;
u8 v_hi2c_TransfertInProgress;
u16 v_hi2c_Length;
u8* pp_hi2c_Data;
u8* pp_hi2c_Status;

namespace {

// The low byte of the watchdog code is free for the slave address: slave 0xA0 is reported as
// 0x3F0107A0.
enum : u32 { GD_WATCHDOG = 0x3F010700, GD_UNKNOWN = 0x3F010600 };
enum : u32 { WATCHDOG_TICKS = 2 };

constexpr t_TimerID kWatchdog = rtk_TimerIdentity(0, PROCESS_HI2C, I2C_WATCHDOG_TIMER);

// The word holds the veto bits of other drivers too, so the change is made with interrupts off;
// otherwise a bit set in between could be lost.
void SetSleepVeto(bool vp_On) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  if (vp_On) {
    v_dpw_SleepBitField |= HI2C_SLEEP_VETO;
  } else {
    v_dpw_SleepBitField &= ~static_cast<u32>(HI2C_SLEEP_VETO);
  }
  mc_rtk_restore_int(vl_Status);
}

// Steps 1 to 4 of every request, once its fields are recorded.
void StartTransfer() {
  // The watchdog runs before the bus is touched, so a transfer that never signals its end is still
  // bounded.
  RtkStartTimer(kWatchdog, v_hi2c_TaskNumber, WATCHDOG_TICKS, RTK_TIMER_ONE_SHOT, 0);
  // Keeps interrupts from coming between setting up the controller and generating the start.
  const u32 vl_Status = mc_rtk_save_disable_int();
  hi2c2_1InitController();
  hi2c2_2GenerateStart();
  mc_rtk_restore_int(vl_Status);
}

void BeginRequest(u8* pp_Status, u8 vp_Slave, u8 vp_Semaphore) {
  if (v_hi2c_TaskNumber == 0) v_hi2c_TaskNumber = RtkCurrentTask();
  SetSleepVeto(true);
  v_hi2c_Defense = 0;
  v_hi2c_TransfertInProgress = 1;
  pp_hi2c_Status = pp_Status;
  v_hi2c_Slave = vp_Slave;
  v_hi2c_SemaphoreId = vp_Semaphore;
}

// Sets the client's status to 1 in advance; the watchdog turns it into 0 if the end of the
// transfer never comes. Direction 1 is a read.
const t_OperationDescriptor* hi2c1_1ReadReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = reinterpret_cast<const t_hi2c_ReadReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  BeginRequest(pl_Req->p_Status, pl_Req->v_SlaveAdr, pl_Req->v_SemaphoreId);
  v_hi2c_Length = pl_Req->v_Length;
  pp_hi2c_Data = pl_Req->p_Data;
  *pp_hi2c_Status = 1;
  v_hi2c_Direction = 1;
  v_hi2c_TestSlave = 0;
  StartTransfer();
  return nullptr;
}

const t_OperationDescriptor* hi2c1_2WriteReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = reinterpret_cast<const t_hi2c_WriteReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  BeginRequest(pl_Req->p_Status, pl_Req->v_SlaveAdr, pl_Req->v_SemaphoreId);
  v_hi2c_Length = pl_Req->v_Length;
  pp_hi2c_Data = pl_Req->p_Data;
  *pp_hi2c_Status = 1;
  v_hi2c_Direction = 0;
  v_hi2c_TestSlave = 0;
  StartTransfer();
  return nullptr;
}

// A write direction with no data: only the slave's address matters, and v_hi2c_TestSlave marks the
// transfer as such a probe.
const t_OperationDescriptor* hi2c1_3TestSlavePresenceReq(t_RtkObject* pp_Object) {
  const auto* pl_Req =
      reinterpret_cast<const t_hi2c_TestSlavePresenceReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  BeginRequest(pl_Req->p_Status, pl_Req->v_SlaveAdr, pl_Req->v_SemaphoreId);
  v_hi2c_Length = 0;
  pp_hi2c_Data = nullptr;
  v_hi2c_Direction = 0;
  v_hi2c_TestSlave = 1;
  StartTransfer();
  return nullptr;
}

// The semaphore comes last: the client may run as soon as it is produced, and by then the driver's
// flags and the sleep veto are already cleared.
void ReleaseClient() {
  v_hi2c_TransfertInProgress = 0;
  v_hi2c_TestSlave = 0;
  SetSleepVeto(false);
  RtkSemProduce(v_hi2c_SemaphoreId);
}

// Bit 0 of the user event marks the end; with other events the process goes on waiting. The timer
// is stopped first so that it cannot expire after the client was released.
const t_OperationDescriptor* hi2c1_4EndOfTransfer(t_RtkObject* pp_Object) {
  if (!(pp_Object->u_ReceivedObj.v_UserEvent & 1)) return s_hi2c_Wait;
  RtkStopTimer(kWatchdog);
  ReleaseClient();
  return s_hi2c_Idle;
}

// Reports the bare code and then the code with the slave address, resets bus, controller and DMA
// in one stretch without interrupts, and releases the client with status 0. The next state comes
// from the table.
const t_OperationDescriptor* hi2c1_5Watchdog(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_WATCHDOG);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_WATCHDOG | v_hi2c_Slave);
  const u32 vl_Status = mc_rtk_save_disable_int();
  hi2c2_3GenerateStop();
  hi2c2_1InitController();
  hi2c2_4InitDma();
  mc_rtk_restore_int(vl_Status);
  if (pp_hi2c_Status != nullptr) *pp_hi2c_Status = 0;
  ReleaseClient();
  return nullptr;
}

const t_OperationDescriptor* hi2c1_6Unknown(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UNKNOWN);
  return nullptr;
}

// Requests that arrive during a transfer are kept and served once the process is idle again, so
// clients need not coordinate.
const t_OperationType s_hi2c_MemoTable[] = {I2C_READ_REQ, I2C_WRITE_REQ, I2C_TEST_SLAVE_PRESENCE_REQ,
                                            RTK_OP_LIST_END};

}  // namespace

const t_OperationDescriptor s_hi2c_Idle[] = {
    {{hi2c1_1ReadReq}, s_hi2c_Wait, I2C_READ_REQ},
    {{hi2c1_2WriteReq}, s_hi2c_Wait, I2C_WRITE_REQ},
    {{hi2c1_3TestSlavePresenceReq}, s_hi2c_Wait, I2C_TEST_SLAVE_PRESENCE_REQ},
    {{hi2c1_6Unknown}, nullptr, RTK_OP_DEFAULT},
};

// Only the end of transfer chooses its next state in the handler, as an unrelated event must not
// leave this state.
const t_OperationDescriptor s_hi2c_Wait[] = {
    {{.p_OpTypeToMemorize = s_hi2c_MemoTable}, nullptr, RTK_OP_SAVE},
    {{hi2c1_4EndOfTransfer}, RTK_STATE_FROM_HANDLER, RTK_OP_USER_EVENT},
    {{hi2c1_5Watchdog}, s_hi2c_Idle, I2C_WATCHDOG_TIMER},
    {{hi2c1_6Unknown}, nullptr, RTK_OP_DEFAULT},
};

void hi2c0_0InitProcess() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_HI2C, &vl_Instance);
}
