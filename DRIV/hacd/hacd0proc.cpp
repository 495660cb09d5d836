// Accessory detection: start, charger edges and their debounce, the plug
// reading and the indications to ENV.
#include "din3gd.h"
#include "din5reg.h"
#include "hacd9int.h"
#include "hen0data.h"
#include "heci.h"
#include "tipc.h"

// Turns charger interrupts and plug readings into plug-in and plug-out messages for ENV. An edge
// restarts the debounce timer; when it expires, hacd0_07 checks that the first and last edge agree
// and sends the process a message, whose handler reads the plug state afresh. AccInOut compares
// that with v_hacd_AccState and reports the differences. The start takes the same path with a
// stored reading, while the processor link's headset goes to ENV directly.
u8 v_hacd_BackchargingState;
u8 v_hacd_AccState;
u8 v_hacd_AccessoryState;
u8 v_hacd_StateVChg;
u8 v_hacd_FirstStateCh;

namespace {

enum : u8 { EDGE_FALL = 5, EDGE_RISE = 6, HAU_SEMAPHORE = 39 };
enum : u32 { REG_PORT = 0xFFFF840A };
enum : u8 { CHIP_PLUG = 4, CHIP_ONOFF = 3, CHIP_CHARGER_STATUS = 38 };

constexpr t_ProcessIdentity kHacd = rtk_MakeIdentity(0, PROCESS_HACD);

// The transmitter is HACD even when another process calls in through hacd1_37 or hacd1_38.
void Plug(t_OperationType vp_Op, u32 vp_Bits) {
  t_hacd_PlugInInd sl_Ind{};
  sl_Ind.u_TypeBitField = vp_Bits;
  rtk_SendMsg(kHacd, rtk_MakeIdentity(0, PROCESS_ENV), vp_Op, sl_Ind);
}

// Whatever is neither charger nor headset counts as the jig, so a new accessory bit needs its own
// case here.
u8 DeviceFlag(u32 vp_Bit) {
  return vp_Bit == HACD_CHARGER ? ENV_DEVICE_CHARGER : vp_Bit == HACD_HEADSET ? ENV_DEVICE_EARJACK : ENV_DEVICE_JIG;
}

// Keeps the first edge of the window and the latest state. Stopping and starting the timer makes
// the 11 ticks run from the latest edge. Fall, rise, fall ends with 5 and 1 and counts as plugged;
// fall, rise ends with 5 and 0 and is a bounce.
void Edge(u8 vp_State, u8 vp_First) {
  v_hacd_StateVChg = vp_State;
  if (v_hacd_FirstStateCh == 0) v_hacd_FirstStateCh = vp_First;
  const t_TimerID vl_Id = rtk_TimerIdentity(0, PROCESS_HACD, HACD_TIMER_DEBOUNCE);
  RtkStopTimer(vl_Id);
  RtkStartTimer(vl_Id, Rtk06_3DetermineTaskNumber(PROCESS_HACD), 11, RTK_TIMER_ONE_SHOT, 3);
}

// hacd1_10AccInOutTreatment
void AccInOut(u8 vp_New) {
  // Only bits that differ are reported: from 0x01 to 0x03 the change is 0x02, so ENV hears of the
  // headset alone.
  const u8 vl_Changed = static_cast<u8>(vp_New ^ v_hacd_AccState);
  for (u32 b : {HACD_HEADSET, HACD_JIG, HACD_CHARGER}) {
    if ((vl_Changed & b) == 0) continue;
    const bool vl_In = (vp_New & b) != 0;
    Plug(vl_In ? HACD_PLUG_IN_IND : HACD_PLUG_OUT_IND, b);
    env_SetDeviceFlag(DeviceFlag(b), vl_In);
  }
  // Tested on each call, changed or not, and after the loop, so that ENV gets the plug-out first.
  if ((vp_New & HACD_CHARGER) == 0 && !env_MobileFlag(ENV_MOBILE_ON))
    rtk_SendMsg(kHacd, rtk_MakeIdentity(0, PROCESS_ENV), HACD_OFFPLUGGED_NO_CHARGER_IND);
  // Stored last, because the comparison above needs the old bits.
  v_hacd_AccState = vp_New;
}

}  // namespace

// Only creates the process; detection begins when MOBI_HACD_INIT_REQ arrives.
void hacd1_00Init() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_HACD, &vl_Instance);
}

u8 hacd0_20HeadSetState() { return env_DeviceFlag(ENV_DEVICE_EARJACK) ? 1 : 0; }

// Either of the two status bits is enough. The status starts at 0, so a read that fills in nothing
// counts as no charger.
u8 hacd0_13ChargerState() {
  u8 vl_Status = 0;
  heci1_5ReadRegister(HACD_SEMAPHORE, PROCESS_HACD, CHIP_CHARGER_STATUS, &vl_Status, 1);
  return (vl_Status & 0x18) != 0 ? 1 : 0;
}

void hacd1_37SentPlugInToENV(u32 vp_Bits) {
  Plug(HACD_PLUG_IN_IND, vp_Bits);
  if (vp_Bits & HACD_HEADSET) env_SetDeviceFlag(ENV_DEVICE_EARJACK, true);
}

void hacd1_38SentPlugOutToENV(u32 vp_Bits) {
  Plug(HACD_PLUG_OUT_IND, vp_Bits);
  if (vp_Bits & HACD_HEADSET) env_SetDeviceFlag(ENV_DEVICE_EARJACK, false);
}

// Port bit, chip bit and charger together give 1 + 4 + 8 = 13, which the table maps to the charger
// alone. Bit 1 is never set.
u8 hacd1_42ReadJigRec() {
  u8 vl_Chip = 0;
  heci1_5ReadRegister(HACD_SEMAPHORE, PROCESS_HACD, CHIP_PLUG, &vl_Chip, 1);
  u8 r = (din5_Rd16(REG_PORT) & 0x10) ? 0x01 : 0;
  if (vl_Chip & 0x02) r |= 0x04;
  if (hacd0_13ChargerState()) r |= 0x08;
  return r;
}

// The mask keeps the index inside the 16 entries.
u8 hacd1_45GetAccState(u8 vp_Reading) { return ar_hacd_AccStateTab[vp_Reading & 0x0F]; }

void hacd0_03VChgFallInterrupt() { Edge(1, EDGE_FALL); }
void hacd0_04VChgRiseInterrupt() { Edge(0, EDGE_RISE); }

// Each function is set before its interrupt is enabled, since an edge may come at once.
const t_OperationDescriptor* hacd0_00InitDetection(t_RtkObject*) {
  // hacd0_18InitChargerInterrupts
  heci0_30SetInterruptFunction(HACD_SEMAPHORE, PROCESS_HACD, HACD_VCHG_FALL, hacd0_03VChgFallInterrupt);
  heci0_30SetInterruptFunction(HACD_SEMAPHORE, PROCESS_HACD, HACD_VCHG_RISE, hacd0_04VChgRiseInterrupt);
  heci0_1EnableInterrupt(HACD_SEMAPHORE, PROCESS_HACD, HACD_VCHG_FALL | HACD_VCHG_RISE);
  heci0_30SetInterruptFunction(HACD_SEMAPHORE, PROCESS_HACD, HACD_VCHG_RISE2, hacd0_04VChgRiseInterrupt);
  heci0_30SetInterruptFunction(HACD_SEMAPHORE, PROCESS_HACD, HACD_VCHG_FALL2, hacd0_03VChgFallInterrupt);
  heci0_1EnableInterrupt(HACD_SEMAPHORE, PROCESS_HACD, HACD_VCHG_RISE2 | HACD_VCHG_FALL2);
  heci1_9ModifyBitRegister(HACD_SEMAPHORE, PROCESS_HACD, CHIP_ONOFF, 0x20, 0);
  heci1_9ModifyBitRegister(HAU_SEMAPHORE, PROCESS_HAU, CHIP_ONOFF, 0x04, 0);
  if (Tipc7_27GetJackInitState() != 0) hacd1_37SentPlugInToENV(HACD_HEADSET);
  v_hacd_AccessoryState = hacd1_42ReadJigRec();
  // The reading is handled through a message to the process itself, because only s_hacd_Idle has
  // an entry for it.
  rtk_SendMsg(kHacd, kHacd, HARI_HACD_ACC_DETECT_IND);
  return nullptr;
}

const t_OperationDescriptor* hacd0_07ChargerDebounceTim(t_RtkObject*) {
  if (v_hacd_FirstStateCh == EDGE_FALL && v_hacd_StateVChg == 1) {
    rtk_SendMsg(kHacd, kHacd, HARI_HACD_CHARGER_PLUG_IND);
  } else if (v_hacd_FirstStateCh == EDGE_RISE && v_hacd_StateVChg == 0) {
    rtk_SendMsg(kHacd, kHacd, HARI_HACD_CHARGER_UNPLUG_IND);
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, HACD_ERR_BOUNCE);
  }
  // Cleared whatever the outcome, so that the next edge opens a new window.
  v_hacd_FirstStateCh = 0;
  return nullptr;
}

// Serves both plug and unplug: the edge only prompts a new reading, and the reading decides.
const t_OperationDescriptor* hacd1_10AccFromReading(t_RtkObject*) {
  AccInOut(hacd1_45GetAccState(hacd1_42ReadJigRec()));
  return nullptr;
}

// Starting from 0 makes each accessory already present a plug-in and rules out plug-outs.
const t_OperationDescriptor* hacd1_11AccFromStartReading(t_RtkObject*) {
  v_hacd_AccState = 0;
  AccInOut(hacd1_45GetAccState(v_hacd_AccessoryState));
  return nullptr;
}

// Puts the operation into the report's low 16 bits: 0x0B99 gives 0x4BFF0B99. For a timer it comes
// from the low half of the identity.
const t_OperationDescriptor* hacd0_99Error(t_RtkObject* pp_Object) {
  const u16 vl_Op = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType
                                                              : static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, HACD_ERR_UNEXPECTED | vl_Op);
  return nullptr;
}
