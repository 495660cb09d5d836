// Medium interface switch's own pieces shared between its files.
#pragma once

#include "dsm.h"
#include "mis.h"
#include "rtke.h"

extern t_dsm_StatusParam* p_mis_StatusParam;
extern bool v_mis_DeactivateRequest;
extern u8 v_mis_LastCts;
extern u8 v_mis_PoliceType;
extern bool v_mis_ShortRangeDriver, v_mis_ShortRangeActive;
struct t_mis_DiscDevices {
  u8 a_Device[MIS_NB_PORTS][60];
  u8 v_Count;
};
extern t_mis_DiscDevices s_mis_DiscDevices;

inline constexpr t_ProcessIdentity kMisSelf = rtk_MakeIdentity(0, PROCESS_MIS);

// A process that can receive: one of the system's, hosted by a task.
bool mis_Hosted(u8 vp_Process);
// An application whose flow the switch handles itself: it is not told of
// the driver's overflow.
bool mis_FlowApplication(u8 vp_Process);
// Sends a copy of the record to a process of the system (nothing for none).
template <rtk_MessageRecord T>
void mis_Send(u8 vp_Process, t_OperationType vp_Op, const T& vp_Body, u16 vp_Length = sizeof(T)) {
  if (!mis_Hosted(vp_Process)) return;
  rtk_SendMsg(kMisSelf, rtk_MakeIdentity(0, vp_Process), vp_Op, vp_Body, vp_Length);
}
void mis_Report(u32 vp_Code);
void mis_Blocking(u32 vp_Code);
// Seconds to kernel ticks as the switch counts them.
u32 mis_Ticks(u32 vp_Seconds);
void mis_StartTimer(u16 vp_Op, u32 vp_Seconds, u32 vp_Slip = 0);
void mis_StopTimer(u16 vp_Op);

// Ports.
void mis3_4ClearPort(u8 vp_Port);
u8 mis3_5OpenPortCom(u8 vp_ObjectType);
void mis3_0SetUart(u8 vp_Port);
void mis3_1SetProtocol(u8 vp_Port);
void mis3_2SetAppliProcess(u8 vp_Port);
void mis3_3SetDriverProcess(u8 vp_Port);
// The port of a request's transaction identity; a number out of range is
// a blocking report with the handler's number (MIS_NO_PORT then).
u8 mis3_7CheckPort(u8 vp_Port, u8 vp_Handler);
bool mis3_9Connected(u8 vp_Port);
void mis3_10SendErr(u8 vp_Process, t_OperationType vp_Op, u8 vp_Object, u8 vp_Select, u8 vp_Value);
void mis3_11DeviceConnected(u8 vp_Port, const u8* pp_DeviceInfo);
void mis3_12StatusInd(u8 vp_Process, u8 vp_Port, u8 vp_Select, u8 vp_Value);
// A data request of vp_Length bytes for the port's driver.
void mis3_13DriverData(u8 vp_Port, u8 vp_Control, const u8* pp_Data, u16 vp_Length);
// UART0 for the AT port: the link layer's ports on it are held (their
// driver disconnected) while the AT port's driver has it, then connected
// again. Ports held: one bit each.
extern u8 v_mis_HeldForDsl;
void mis3_14HoldUart0ForDsl();
void mis3_15ReleaseUart0FromDsl();
// A message's bytes from vp_Offset on, bounded by its length.
u16 mis_BodyBytes(const t_MsgHeader* pp_Msg, u16 vp_Offset);

// Macros.
void mis4_3StartEscapeGuard();
void mis4_11EnterMode(u8 vp_Port, u8 vp_Value);

// Handlers.
const t_OperationDescriptor* mis1_0ApplActivateReq(t_RtkObject*);
const t_OperationDescriptor* mis1_1ApplDesactivateReq(t_RtkObject*);
const t_OperationDescriptor* mis1_3ApplConnectReq(t_RtkObject*);
const t_OperationDescriptor* mis1_4ApplConnectRsp(t_RtkObject*);
const t_OperationDescriptor* mis1_5ApplConnectRjt(t_RtkObject*);
const t_OperationDescriptor* mis1_6ApplDisconnectReq(t_RtkObject*);
const t_OperationDescriptor* mis1_7ApplDataReq(t_RtkObject*);
const t_OperationDescriptor* mis1_8ApplDataReqToSend(t_RtkObject*);
const t_OperationDescriptor* mis1_9ApplStatusReq(t_RtkObject*);
const t_OperationDescriptor* mis1_10ApplDsmEvent(t_RtkObject*);
const t_OperationDescriptor* mis1_11ApplAllOthersMessages(t_RtkObject*);
const t_OperationDescriptor* mis1_12ApplFreezeReq(t_RtkObject*);
const t_OperationDescriptor* mis1_14ApplConfigReq(t_RtkObject*);
const t_OperationDescriptor* mis1_15ApplSwitchUartReq(t_RtkObject*);
const t_OperationDescriptor* mis1_30ApplChangeSecurityModeReq(t_RtkObject*);
const t_OperationDescriptor* mis1_31ForwardSecurityAnswer(t_RtkObject*);
const t_OperationDescriptor* mis1_32ApplGetCurrentMediumReq(t_RtkObject*);
const t_OperationDescriptor* mis1_40Ignore(t_RtkObject*);
const t_OperationDescriptor* mis1_50ApplDiscoverReq(t_RtkObject*);
const t_OperationDescriptor* mis1_51ApplSetPushProfileReq(t_RtkObject*);
const t_OperationDescriptor* mis2_0DrivDrvConnectCnf(t_RtkObject*);
const t_OperationDescriptor* mis2_1DrivDrvConnectInd(t_RtkObject*);
const t_OperationDescriptor* mis2_2DrivDrvDisconnectInd(t_RtkObject*);
const t_OperationDescriptor* mis2_3DrivDrvInitCnf(t_RtkObject*);
const t_OperationDescriptor* mis2_4DrivDrvDeinitCnf(t_RtkObject*);
const t_OperationDescriptor* mis2_7DrivDrvDataInd(t_RtkObject*);
const t_OperationDescriptor* mis2_8DrivDrvStatusInd(t_RtkObject*);
const t_OperationDescriptor* mis2_9DrivDrvDtrOn(t_RtkObject*);
const t_OperationDescriptor* mis2_10DrivDrvDtrOff(t_RtkObject*);
const t_OperationDescriptor* mis2_11DrivDrvDtrEsc(t_RtkObject*);
const t_OperationDescriptor* mis4_0MacroTimerDataExpire(t_RtkObject*);
const t_OperationDescriptor* mis4_1MacroTimerMediumExpire(t_RtkObject*);
const t_OperationDescriptor* mis5_0FreezeDrvFreezeCnf(t_RtkObject*);
const t_OperationDescriptor* mis5_1FreezeUnfreezeReq(t_RtkObject*);
const t_OperationDescriptor* mis5_2FreezeDrvUnfreezeCnf(t_RtkObject*);
const t_OperationDescriptor* mis6_1ApplInitManagerReq(t_RtkObject*);
const t_OperationDescriptor* mis6_3InitDrvConnectCnf(t_RtkObject*);
const t_OperationDescriptor* mis6_4InitTimerExpire(t_RtkObject*);
const t_OperationDescriptor* mis6_5InitDataToSend(t_RtkObject*);
const t_OperationDescriptor* mis6_6InitDefault(t_RtkObject*);
