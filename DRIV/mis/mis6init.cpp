// Medium interface switch's start: the factory-test port on UART0, then
// the environment's confirmation on the link layer's answer or after 1 s.
#include "din3gd.h"
#include "mis9int.h"

namespace {
t_dsm_StatusParam s_mis_StatusParam;

// Shared by both ends of the start. The timer is stopped first, so that after the link layer's
// answer no expiry follows into Idle, which has no row for it.
void Confirm() {
  mis_StopTimer(MIS_TIMER_START);
  mis_Send(PROCESS_ENV, MOBI_MIS_MEDIUM_MANAGER_INIT_CNF, t_MsgHeader{});
}
}  // namespace

void mis6_0MisModuleInit() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_MIS, &vl_Instance);
}

const t_OperationDescriptor* mis6_1ApplInitManagerReq(t_RtkObject*) {
  s_mis_StatusParam = t_dsm_StatusParam{};
  // WriteClearedFlow does nothing while this pointer is null, so it is set before a port can enter
  // CSD mode.
  p_mis_StatusParam = &s_mis_StatusParam;
  for (u8 p = 0; p < MIS_NB_PORTS; ++p) mis3_4ClearPort(p);
  // Opened right after the table is cleared, the factory-test port gets number 0.
  const u8 p = mis3_5OpenPortCom(MIS_OBJ_TAT);
  t_drv_ConnectReq sl_Req{};
  sl_Req.v_ObjectType = MIS_OBJ_TAT;
  sl_Req.v_UartId = MIS_UART0;
  if (p != MIS_NO_PORT) mis_Send(a_PortComEnv[p].v_DriverProcess, MOBI_DRV_CONNECT_REQ, sl_Req);
  v_mis_StateAutobaud = 2;
  v_mis_PlusState = 0;
  v_mis_FreezeStatus = v_mis_UnFreezeStatus = 0;
  s_mis_DiscDevices = t_mis_DiscDevices{};
  v_mis_PushProfileIndex = 0xFF;
  v_mis_ActiveMedium = MIS_MEDIUM_NONE;
  v_mis_MediumInit = true;
  v_mis_ShortRangeActive = false;
  v_mis_From_Uart_Switch = 2;
  mis_StartTimer(MIS_TIMER_START, 1);
  return nullptr;
}

const t_OperationDescriptor* mis6_3InitDrvConnectCnf(t_RtkObject* pp_Object) {
  const t_drv_ConnectCnf* pl_Cnf = reinterpret_cast<const t_drv_ConnectCnf*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // The length is tested before the object is read: 10 is the 8-byte header and two bytes of body.
  // On a mismatch the start is not confirmed.
  if (pl_Cnf->s_Header.v_Length < 10 || pl_Cnf->v_ObjectType != MIS_OBJ_TAT) {
    mis_Blocking(MIS_ERR_INIT_CNF);
    return nullptr;
  }
  Confirm();
  return s_mis_Idle;
}

const t_OperationDescriptor* mis6_4InitTimerExpire(t_RtkObject*) {
  // A silent link layer is reported but does not hold up the environment, which gets the same
  // confirmation.
  mis_Report(MIS_ERR_INIT_CNF);
  Confirm();
  return s_mis_Idle;
}

const t_OperationDescriptor* mis6_5InitDataToSend(t_RtkObject*) {
  mis_Report(MIS_ERR_TO_SEND_EARLY);
  return nullptr;
}

const t_OperationDescriptor* mis6_6InitDefault(t_RtkObject*) {
  if (!(s_din_InitStatus[0] & DIN_FLAG_TAT)) mis_Report(MIS_ERR_INIT_DEFAULT);
  return nullptr;
}
