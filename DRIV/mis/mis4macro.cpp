// Medium interface switch: the "+++" escape and its guard, the AT port's
// modes, data and flow from the data services manager, overflow towards a
// driver, the freeze.
#include <cstring>

#include "mis9int.h"

namespace {

enum : u32 { ESCAPE_SLIP_TICKS = 10 };
enum : u16 { DSM_TIMEOUT = 100 };
// The two bytes differ only in RTS: a stop drops it and keeps DCD, so holding the flow does not
// look like a lost carrier.
enum : u8 { CTRL_STOP = MIS_CTRL_DCD, CTRL_GO = MIS_CTRL_DCD | MIS_CTRL_RTS };

u8 AtPort() {
  const u8 p = mis3_6FindPort(MIS_OBJ_AT);
  return p != MIS_NO_PORT ? p : mis3_6FindPort(MIS_OBJ_BT_AT);
}

// The lowest-numbered connected port in CSD mode wins; MIS_NO_PORT tells the caller that no such
// port takes DSM's data.
u8 CsdPort() {
  for (u8 p = 0; p < MIS_NB_PORTS; ++p)
    if (mis3_9Connected(p) && a_PortComEnv[p].v_AT_Mode == MIS_MODE_CSD) return p;
  return MIS_NO_PORT;
}

void WriteClearedFlow() {
  if (!p_mis_StatusParam) return;
  *p_mis_StatusParam = t_dsm_StatusParam{};
  dsm5_02WriteFlow(p_mis_StatusParam);
}

}  // namespace

void mis4_3StartEscapeGuard() { mis_StartTimer(MIS_TIMER_ESCAPE, 1, ESCAPE_SLIP_TICKS); }

// Each chunk restarts the guard; "+" counts only after a silence.
void mis4_2MacroEscDetect(const u8* pp_Data, u16 vp_Length) {
  mis4_3StartEscapeGuard();
  u8 s = v_mis_PlusState;
  // State 1 means a silence was heard, 2 to 4 count the plus signs since. "+++" goes 1, 2, 3, 4,
  // in one chunk or several; a fourth plus or another byte gives 0, and from 0 only the guard
  // timer leads back to 1.
  for (u16 i = 0; i < vp_Length; ++i) s = (s >= 1 && s <= 3 && pp_Data[i] == '+') ? static_cast<u8>(s + 1) : 0;
  v_mis_PlusState = s;
}

const t_OperationDescriptor* mis4_0MacroTimerDataExpire(t_RtkObject*) {
  // The same timer serves both silences. In state 4 it is the one after "+++" and completes the
  // escape; in another state it is the one before and arms the count.
  if (v_mis_PlusState != 4) {
    v_mis_PlusState = 1;
    return nullptr;
  }
  v_mis_PlusState = 0;
  const u8 p = AtPort();
  if (p == MIS_NO_PORT) return nullptr;
  mis3_12StatusInd(PROCESS_ATPCTM, p, MIS_SELECT_ESCAPE, MIS_ESCAPE_PLUS);
  mis4_11EnterMode(p, MIS_MODE_COMMAND_VALUE);
  return nullptr;
}

const t_OperationDescriptor* mis4_1MacroTimerMediumExpire(t_RtkObject*) { return nullptr; }

// The port indexes the table unchecked, so callers must rule out MIS_NO_PORT first, as the guard's
// handler does. An unknown mode value changes nothing.
void mis4_11EnterMode(u8 p, u8 vp_Value) {
  t_mis_PortComEnv& e = a_PortComEnv[p];
  switch (vp_Value) {
    case MIS_MODE_PPP_VALUE:
      e.v_AppliProcess = PROCESS_PPPS;
      e.v_AT_Mode = MIS_MODE_PPP;
      mis4_3StartEscapeGuard();
      break;
    case MIS_MODE_CSD_VALUE:
      e.v_AppliProcess = PROCESS_DSM;
      e.v_AT_Mode = MIS_MODE_CSD;
      WriteClearedFlow();
      // Matches the flow record just cleared, so the next DSM event sends an overflow message only
      // if DSM asks for a stop.
      v_mis_LastCts = CTRL_GO;
      mis4_3StartEscapeGuard();
      // DSM is registered with once per connection: entering CSD again sends nothing, while
      // command mode clears the flag and makes the next CSD entry register anew.
      if (!e.v_DsmRegistered) {
        e.v_DsmRegistered = true;
        t_dsm_RegisterReq sl_Req{};
        sl_Req.v_TaskId = PROCESS_MIS;
        sl_Req.v_TimeOut = DSM_TIMEOUT;
        sl_Req.v_RegisterType = DSM_REGISTER_EVENT;
        sl_Req.v_EventNumber = MIS_EVT_DSM;
        mis_Send(PROCESS_DSM, MOBI_DSM_REGISTER_REQ, sl_Req);
      }
      break;
    case MIS_MODE_COMMAND_VALUE:
      e.v_AT_Mode = MIS_MODE_COMMAND;
      e.v_ConnectionState = MIS_CONNECTED;
      e.v_DsmRegistered = false;
      mis3_2SetAppliProcess(p);
      break;
    default:
      break;
  }
}

void mis4_9MacroOverflowStart(u8 p) {
  if (p < MIS_NB_PORTS) mis3_13DriverData(p, CTRL_STOP, nullptr, 0);
}

void mis4_10MacroOverflowEnd(u8 p) {
  if (p < MIS_NB_PORTS) mis3_13DriverData(p, CTRL_GO, nullptr, 0);
}

// DSM has data or a new status for the terminal.
const t_OperationDescriptor* mis1_10ApplDsmEvent(t_RtkObject* pp_Object) {
  if (!(pp_Object->u_ReceivedObj.v_UserEvent & (1u << MIS_EVT_DSM))) return nullptr;
  const u8 p = CsdPort();
  if (p == MIS_NO_PORT) return nullptr;
  const t_dsm_StatusParam* pl_Flow = dsm5_01ReadFlow();
  const u8 vl_Control = pl_Flow && pl_Flow->v_X ? CTRL_STOP : CTRL_GO;
  // Only a change of flow goes out as an empty data request, ahead of the data read below.
  if (vl_Control != v_mis_LastCts) {
    if (vl_Control == CTRL_STOP)
      mis4_9MacroOverflowStart(p);
    else
      mis4_10MacroOverflowEnd(p);
    v_mis_LastCts = vl_Control;
  }
  t_mis_PortComEnv& e = a_PortComEnv[p];
  // While the driver is in overflow the bytes are not read and stay with DSM.
  if (e.v_Overflow || e.v_PacketSize == 0) return nullptr;
  u8* pl_Buffer = static_cast<u8*>(RtkGetMemory(e.v_PacketSize));
  if (!pl_Buffer) return nullptr;
  const u16 n = dsm3_01ReadData(pl_Buffer, e.v_PacketSize, DSM_BUFFER_TYPE_DN);
  // One event moves at most one packet: with a size of 170, 200 waiting bytes leave as 170 and, on
  // the next event, 30. A stop from DSM does not hold the data, it only changes the control byte.
  if (n) mis3_13DriverData(p, vl_Control, pl_Buffer, n > e.v_PacketSize ? e.v_PacketSize : n);
  RtkReleaseMemory(pl_Buffer);
  return nullptr;
}

// ---- Freeze ---------------------------------------------------------------------

namespace {
void FreezeDone() {
  if (v_mis_FreezeStatus == 0) mis_Send(v_mis_FreezeProcess, MOBI_MIS_FREEZE_CNF, t_MsgHeader{});
}
}  // namespace

const t_OperationDescriptor* mis5_0FreezeDrvFreezeCnf(t_RtkObject*) {
  // A confirmation nobody waits for finds the bit clear and is dropped, so the asker gets one
  // answer per freeze.
  if (v_mis_FreezeStatus & 0x01) {
    v_mis_FreezeStatus = static_cast<u8>(v_mis_FreezeStatus & ~0x01);
    FreezeDone();
  }
  return nullptr;
}

const t_OperationDescriptor* mis5_1FreezeUnfreezeReq(t_RtkObject*) {
  if (v_mis_UnFreezeStatus & 0x01) mis_Send(PROCESS_SL3, MOBI_DRV_UNFREEZE_REQ, t_MsgHeader{});
  return nullptr;
}

const t_OperationDescriptor* mis5_2FreezeDrvUnfreezeCnf(t_RtkObject*) {
  if (!(v_mis_UnFreezeStatus & 0x01)) return nullptr;
  v_mis_UnFreezeStatus = static_cast<u8>(v_mis_UnFreezeStatus & ~0x01);
  if (v_mis_UnFreezeStatus) return nullptr;
  mis_Send(v_mis_FreezeProcess, MOBI_MIS_UNFREEZE_CNF, t_MsgHeader{});
  // Unfreezing leads back to the start state, where the link layer's connect confirmation is
  // awaited before Idle; the null returns above stay frozen.
  return s_mis_Init;
}
