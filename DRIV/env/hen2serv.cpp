// Services of ENV's final states: switch-off indication and request,
// accessories and chargers, the battery relay, calls, radio, the on-key
// guard, the defence log and the device status.
#include <cstring>

#include "din2ctl.h"
#include "din3gd.h"
#include "din0state.h"
#include "din5reg.h"
#include "dpw.h"
#include "dsp.h"
#include "hau.h"
#include "hbat.h"
#include "heci.h"
#include "hen.h"
#include "hen1int.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "hkbd.h"
#include "l1s.h"
#include "look.h"
#include "melody.h"
#include "mm.h"
#include "rrm.h"
#include "hsc.h"
#include "call.h"
#include "rtke.h"
#include "tatmain.h"
#include "tatman.h"

// Handlers for the events that reach ENV once the handset is running, under test or on its way to
// switch-off. Most read the received message, update shared flags, send messages to other
// processes and return either a next state or null. Accessory events pass through one plugged
// mask, which decides the audio organ, whether an event is an error and whether a charge starts or
// stops. Defences wait in a RAM ring until save mode is on and then go to the parameter store. The
// part test undoes what the previous step left running before it performs the next one.
u8 v_hen_DebugTimer;
u8 v_hen_LowBat_LcdControl;
u8 gv_Lowbattery_off;
t_hen_DefenseInRam v_hen_DefenseBuffer[HEN_DEFENSE_RING];
// Counts past the ring size, so that a full ring can be told from a part-filled one. It climbs to
// at most twice HEN_DEFENSE_RING, which therefore has to fit in a u8.
u8 v_hen_NbDefenseInBuffer;
// Set by hen9_RestartRequest before it starts the switch-off timer, since an ordered restart
// shares that timer and its state with a real switch-off.
u8 v_hen_RestartPending;

namespace {

// Sent by ENV to processes whose headers it does not include.
enum : t_OperationType {
  ENV_MOBI_ENV_PLUG_IN_IND = 0x0A0E,
  ENV_MOBI_ENV_PLUG_OUT_IND = 0x0A0F,
  ENV_MOBI_ENV_SWITCHOFF_IND = 0x0A10,
  ENV_MOBI_ENV_RADIO_ON_CNF = 0x0A17,
  ENV_MOBI_ENV_RADIO_OFF_CNF = 0x0A19,
  ENV_MOBI_ENV_BAT_STATUS_IND = 0x0A1C,
  ENV_COM_IN_PROGRESS = 0x0A09,
  ENV_COM_RELEASED = 0x0A0A,
  ENV_MEL_CALL_STATE = 0x0C4B,
  ENV_SAP_SIM_PRESENCE_DETECTION_REQ = 0x1470,
  ENV_HBAT_START_DISCHARGE_REQ = 0x3A10,
  ENV_CYC_STOP_RADIO_TEMP_TIMER_REQ = 0x0948,
  ENV_MOBI_ENV_START_AUTO_HANG_ON_IND = 0x0A14,
  ENV_CYC_START_RADIO_TEMP_TIMER_REQ = 0x0940,
  ENV_START_COM_TAT_CNF = 0x0A0C,
};
// BLOCK_DEBUG_ERROR_1 is the base of a run of consecutive block names: the log adds the last error
// index to it, so index 3 is stored under 0x0E05.
enum : u16 { CYC_TIMER_DEBUG = 0x095E, BLOCK_ACCESSORIES_BITS = 0x0F0A, BLOCK_DEBUG_ERROR_INFO = 0x0E01, BLOCK_DEBUG_ERROR_1 = 0x0E02 };
enum : u32 {
  ACC_CHARGER = 0x01, ACC_HEADSET = 0x02, ACC_DATACABLE = 0x04, ACC_CARKIT = 0x10, ACC_JIG = 0x20,
  // Covers the charger, data cable and car kit bits plus 0x80 (0x01 + 0x04 + 0x10 + 0x80). A data
  // cable recorded on its own therefore also counts as a charger type when the plugged mask is
  // tested.
  ACC_CHARGER_TYPES = 0x95,
};
enum : u8 { ORGAN_HEADSET_AND_CARKIT = 14, ORGAN_HEADSET = 5, ORGAN_CARKIT = 13, ORGAN_NONE = 2 };
enum : u32 { SOURCES_SWITCH_OFF = 0x3F30 };
enum : u16 { BASEBAND_SOURCE_SWITCH_OFF = 0x0008 };

const t_ProcessIdentity kEnv = rtk_MakeIdentity(0, PROCESS_ENV);

// Without a body argument the message is a bare header, which is enough for requests that carry no
// data.
template <typename T = t_MsgHeader>
void Send(u8 vp_To, t_OperationType vp_Op, const T& vp_Body = T{}) {
  rtk_SendMsg(kEnv, rtk_MakeIdentity(0, vp_To), vp_Op, vp_Body);
}

struct t_Byte {
  t_MsgHeader s_Header;
  u8 v_Value;
};
void SendByte(u8 vp_To, t_OperationType vp_Op, u8 vp_Value) {
  t_Byte sl_Msg{};
  sl_Msg.v_Value = vp_Value;
  Send(vp_To, vp_Op, sl_Msg);
}

void StartEnvTimer(u16 vp_Op, u32 vp_Ticks, u32 vp_Precision) {
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ENV, vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_ENV), vp_Ticks,
                RTK_TIMER_ONE_SHOT, vp_Precision);
}

void StartCycDebugTimer(u32 vp_Ticks) {
  // Stopping first means a call that starts or ends while the timer runs replaces the old delay
  // instead of adding a second timer.
  const t_TimerID vl_Id = rtk_TimerIdentity(0, PROCESS_CYC, CYC_TIMER_DEBUG);
  RtkStopTimer(vl_Id);
  RtkStartTimer(vl_Id, Rtk06_3DetermineTaskNumber(PROCESS_CYC), vp_Ticks, RTK_TIMER_ONE_SHOT, 11);
}

template <typename T>
const T* Body(const t_RtkObject* pp_Object) {
  return reinterpret_cast<const T*>(pp_Object->u_ReceivedObj.p_MessageAddress);
}

void PlugMessage(u8 vp_To, t_OperationType vp_Op, u32 vp_Bits) {
  t_hen_MobiEnvPlugInInd sl_Msg{};
  sl_Msg.v_AccessoryType = vp_Bits;
  Send(vp_To, vp_Op, sl_Msg);
}

void BatStatus(u8 vp_Level, u8 vp_InCharge, u8 vp_Low, u8 vp_90, u8 vp_PluggedPowerOn) {
  t_hen_MobiEnvBatStatusInd sl_Msg{};
  sl_Msg.v_BatLevel = vp_Level;
  sl_Msg.v_InCharge = vp_InCharge;
  sl_Msg.v_LowBattery = vp_Low;
  sl_Msg.v_90_of_charge_reached = vp_90;
  sl_Msg.v_Plugged_PowerOn = vp_PluggedPowerOn;
  Send(PROCESS_SPP, ENV_MOBI_ENV_BAT_STATUS_IND, sl_Msg);
}

u8 MobileOnOff() { return env_MobileFlag(ENV_MOBILE_ON) ? 1 : 0; }

// The accessory error of (bits, plug-in flag) and the plugged ones.
void ErrorAccessories(u32 vp_Bits, u8 vp_PlugIn) {
  hen5_113ErrorAccessories(vp_Bits, vp_PlugIn);
}

// Setting the organ refuses an accessory already plugged.
void SetOrgan(u32 vp_Accessory, u8 vp_Organ) {
  // Tests the plugged mask as it was before this event, so it must run before
  // hen2_20InformSPPPlugin sets the bit. In the other order each newly plugged headset would look
  // like a duplicate and its organ would never be set.
  if ((v_hen_AccessoryPlugged & vp_Accessory) != 0) {
    ErrorAccessories(vp_Accessory, 1);
    return;
  }
  t_MOBI_HAU_SET_DEFAULT_ORGAN_REQ sl_Req{};
  sl_Req.v_Organ = vp_Organ;
  Send(PROCESS_HAU, MOBI_HAU_SET_DEFAULT_ORGAN_REQ, sl_Req);
}
// Unplugging uses this form, without the duplicate test, because the accessory that remains is by
// then already in the plugged mask and SetOrgan would refuse it.
void SetOrganOut(u8 vp_Organ) {
  t_MOBI_HAU_SET_DEFAULT_ORGAN_REQ sl_Req{};
  sl_Req.v_Organ = vp_Organ;
  Send(PROCESS_HAU, MOBI_HAU_SET_DEFAULT_ORGAN_REQ, sl_Req);
}

// Charger bits of a plug event: 0x01, 0x05, 0x10 or none.
u32 ChargerBits(u32 b) {
  if ((b & 0x15) == 0) return 0;
  if ((b & ACC_CHARGER) && !(b & ACC_DATACABLE)) return ACC_CHARGER;
  if ((b & ACC_CHARGER) && (b & ACC_DATACABLE)) return (b & ACC_CARKIT) ? ACC_CARKIT : ACC_CHARGER | ACC_DATACABLE;
  if (b & ACC_CARKIT) return ACC_CARKIT;
  return 0;  // a data cable alone is not a charger
}

// The length must not exceed a_DataToWrite, as nothing here limits the copy. The callers pass 4
// and 8 bytes.
void LogBlock(u16 vp_Block, const u8* pp_Data, u8 vp_Length) {
  t_fmm_SaveBlockNameReq sl_Req{};
  sl_Req.v_BlockName = vp_Block;
  sl_Req.v_Reply = 0;
  std::memcpy(sl_Req.a_DataToWrite, pp_Data, vp_Length);
  Send(PROCESS_FMM, MOBI_FMM_SAVE_BLOCKNAME_REQ, sl_Req);
}

void WriteLogInfo() {
  // Saving an error and resetting the log both write this block, so the stored count and index
  // follow the RAM values. The last two bytes are padding.
  const u8 al_Info[4] = {v_hen_DBGNumberOfErrors, v_hen_DBGLastErrorIndex, 0, 0};
  LogBlock(BLOCK_DEBUG_ERROR_INFO, al_Info, sizeof al_Info);
}

}  // namespace

// ---- Device status, switch-off ------------------------------------------------

bool hen2_30GetDeviceStatus(u8 vp_Type) {
  // Type 6 has no flag and, like any unknown type, reads as absent.
  switch (vp_Type) {
    case 1: return env_DeviceFlag(ENV_DEVICE_CHARGER);
    case 2: return env_DeviceFlag(ENV_DEVICE_EARJACK);
    case 3: return env_DeviceFlag(ENV_DEVICE_JIG);
    case 4: return env_DeviceFlag(ENV_DEVICE_DATA);
    case 5: return env_DeviceFlag(ENV_DEVICE_CARKIT);
    case 7: return env_DeviceFlag(ENV_DEVICE_CRADLE);
    default: return false;
  }
}

void hen3_10SendSPPSwitchOffInd(u8 vp_Type) {
  // The phase flag is set and both groups of interrupt sources are disabled before SPP is told, so
  // those sources raise nothing more while the switch-off proceeds. Type 1 marks a low-battery
  // switch-off and any other type clears that mark.
  v_env_PhaseSwitchoff = 1;
  gv_Lowbattery_off = vp_Type == 1 ? 1 : 0;
  heci0_2DisableInterrupt(ENV_SEMAPHORE, PROCESS_ENV, SOURCES_SWITCH_OFF);
  din2_11DisableInterrupt(BASEBAND_SOURCE_SWITCH_OFF);
  SendByte(PROCESS_SPP, ENV_MOBI_ENV_SWITCHOFF_IND, vp_Type);
}

const t_OperationDescriptor* hen9_LowVoltageSwitchOff(t_RtkObject*) {
  hen3_10SendSPPSwitchOffInd(1);
  return nullptr;
}

const t_OperationDescriptor* hen9_SwitchOffRequest(t_RtkObject* pp_Object) {
  const auto* pl_Req = Body<t_hen_MobiEnvSwitchoffReq>(pp_Object);
  // Only the value 1 really switches off. The timer is started before FMM and the light are dealt
  // with, and the handler moves to the switch-off state at once; the rest of the sequence depends
  // on that timer.
  if (pl_Req->v_SwitchOffInfo == 1) {
    v_hen_SwitchOffRequested = 1;
    StartEnvTimer(ENV_TIMER_SWITCHOFF_REQ, 6501, 109);
    Send(PROCESS_FMM, MOBI_FMM_SWITCH_OFF_REQ);
    dpc_62MainlightFullOff(ENV_SEMAPHORE, PROCESS_ENV);
    return s_env_Switch_Off;
  }
  u8 vl_Value = 0;
  heci1_5ReadRegister(ENV_SEMAPHORE, PROCESS_ENV, 3, &vl_Value, 1);
  // Bit 1 of register 3 is pulsed: written as 1, then as 0, with the other bits kept as read. A
  // register holding 0x41 is written as 0x43 and then as 0x41.
  u8 vl_Set = static_cast<u8>(vl_Value | 0x02), vl_Clear = static_cast<u8>(vl_Value & ~0x02);
  heci1_6WriteRegister(ENV_SEMAPHORE, PROCESS_ENV, 3, &vl_Set, 1);
  heci1_6WriteRegister(ENV_SEMAPHORE, PROCESS_ENV, 3, &vl_Clear, 1);
  din5_Wr8(0xFFFF9407, 0xA5);
  // From here the switch-off is called off: the phase, on-key and request flags return to 0 and
  // the on-key timer is stopped before its inhibition is lifted.
  v_env_PhaseSwitchoff = 0;
  v_hen_PWROFFbyOnkey = 0;
  v_hen_SwitchOffRequested = 0;
  RtkStopTimer(rtk_TimerIdentity(0, PROCESS_ENV, ENV_TIMER_ONKEY));
  v_env_OnkeyInhibition = 0;
  // Stays in its state (the row's next state comes from the handler).
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_ENV, &pl_State);
  return pl_State;
}

// Ordered restart (a setting that takes effect at the next start, such as
// the bands): the parameter store writes its pending sections first, as for
// a switch-off; the switch-off timer's handler then restarts the firmware.
const t_OperationDescriptor* hen9_RestartRequest(t_RtkObject*) {
  v_hen_RestartPending = 1;
  StartEnvTimer(ENV_TIMER_SWITCHOFF_REQ, 6501, 109);
  Send(PROCESS_FMM, MOBI_FMM_SWITCH_OFF_REQ);
  dpc_62MainlightFullOff(ENV_SEMAPHORE, PROCESS_ENV);
  return s_env_Switch_Off;
}

// ---- Accessories ----------------------------------------------------------------

void hen2_20InformSPPPlugin(u32 vp_Bits) {
  // The mask is updated along with the message, so it reflects what SPP has been told. Later
  // duplicate tests, organ choices and charger tests all depend on it.
  v_hen_AccessoryPlugged |= vp_Bits;
  PlugMessage(PROCESS_SPP, ENV_MOBI_ENV_PLUG_IN_IND, vp_Bits);
}

void hen2_23InformSPPPlugout(u32 vp_Bits) {
  v_hen_AccessoryPlugged &= ~vp_Bits;
  PlugMessage(PROCESS_SPP, ENV_MOBI_ENV_PLUG_OUT_IND, vp_Bits);
}

// Logs two codes, the event and then its context. A headset plugged twice gives 0x3CA10002, where
// A1 is 0xA0 plus the plug-in flag; an unplug gives A0. The second code carries ENV's state number
// and the low 16 bits of the plugged mask. Both are non-blocking, so the caller carries on.
void hen5_113ErrorAccessories(u32 vp_Bits, u8 vp_PlugIn) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3C000000u | static_cast<u32>(vp_PlugIn + 0xA0) << 16 |
                                                (vp_Bits & 0xFFFF));
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3C000000u | static_cast<u32>(hen5_StateNumber()) << 16 |
                                                (v_hen_AccessoryPlugged & 0xFFFF));
}

u8 hen2_18ChargerPluginTreatment(u32 vp_Bits) {
  // A second charger is logged but still handled below, so a repeated plug event starts the charge
  // request again.
  if ((v_hen_AccessoryPlugged & ACC_CHARGER_TYPES) != 0) ErrorAccessories(vp_Bits, 1);
  // In this mode no charge is requested and the accessory is not recorded as plugged. Returning 0
  // keeps the caller from treating the handset as charging, and v_hen_CRTPActivated tells the
  // unplug treatment to undo just the sleep bit.
  if (v_hee_CRTP_SleepMode == 1) {
    v_hen_CRTPActivated = 1;
    // The sleep word is changed by read-modify-write, so interrupts stay masked around it; an
    // update made from an interrupt in between would otherwise be lost.
    const u32 vl_Saved = mc_rtk_save_disable_int();
    v_dpw_SleepBitField |= 0x2000;
    mc_rtk_restore_int(vl_Saved);
    return 0;
  }
  const u8* pl_Features = hfd2_30ReadBlockNameInRamImage(0x0701);
  t_hbat_StartChargeReq sl_Charge{};
  sl_Charge.v_MobileState = MobileOnOff();
  // Charger detection comes from bit 0 of the third byte of the block, and falls back to 0 when
  // the block is not in the RAM image.
  sl_Charge.v_ChargerDetection = pl_Features != nullptr ? (pl_Features[2] & 1) : 0;
  Send(PROCESS_HBAT, MOBI_HBAT_START_CHARGE_REQ, sl_Charge);
  // RR is given a plain 1 whatever the charger type, while SPP gets the real bits.
  PlugMessage(PROCESS_RR, ENV_MOBI_ENV_PLUG_IN_IND, 1);
  hen2_20InformSPPPlugin(vp_Bits);
  BatStatus(v_hbat_StateOfChargeLevel, 1, 0, 0, MobileOnOff());
  return 1;
}

u8 hen2_22ChargerPlugoutTreatment(u32 vp_Bits) {
  // Reached when no charger type is recorded, or when the plug-in took the CRTP path and so never
  // started a charge. Only the sleep bit and the flag are undone, and 0 tells the caller that no
  // charge was stopped.
  if ((v_hen_AccessoryPlugged & ACC_CHARGER_TYPES) == 0 || v_hen_CRTPActivated == 1) {
    const u32 vl_Saved = mc_rtk_save_disable_int();
    v_dpw_SleepBitField &= ~0x2000u;
    mc_rtk_restore_int(vl_Saved);
    v_hen_CRTPActivated = 0;
    return 0;
  }
  Send(PROCESS_HBAT, ENV_HBAT_START_DISCHARGE_REQ);
  hen2_23InformSPPPlugout(vp_Bits);
  // With the charger gone, low battery is reported only when the level is already 0; during a
  // charge the same field is sent as 0.
  BatStatus(v_hbat_StateOfChargeLevel, 0, v_hbat_StateOfChargeLevel == 0 ? 1 : 0, 0, MobileOnOff());
  PlugMessage(PROCESS_RR, ENV_MOBI_ENV_PLUG_OUT_IND, 1);
  return 1;
}

// Returns 1 only when a charge was started, which is what the callers use to choose the plugged
// state. If headset and car kit arrive in one event, only the headset sets the organ.
u8 hen2_01PlugInMobile(u32 b) {
  if (b & ACC_HEADSET) {
    SetOrgan(ACC_HEADSET, (v_hen_AccessoryPlugged & ACC_CARKIT) ? ORGAN_HEADSET_AND_CARKIT : ORGAN_HEADSET);
    hen2_20InformSPPPlugin(ACC_HEADSET);
  } else if (b & ACC_CARKIT) {
    // No plug message is sent here for the car kit: ChargerBits passes 0x10 on and the charger
    // treatment below records it and informs SPP.
    SetOrgan(ACC_CARKIT, (v_hen_AccessoryPlugged & ACC_HEADSET) ? ORGAN_HEADSET_AND_CARKIT : ORGAN_CARKIT);
  }
  u8 vl_Charging = 0;
  const u32 vl_Charger = ChargerBits(b);
  if (vl_Charger != 0) vl_Charging = hen2_18ChargerPluginTreatment(vl_Charger);
  if ((b & ACC_DATACABLE) && !(b & ACC_CHARGER))
    hen2_20InformSPPPlugin(ACC_DATACABLE);
  else if (b & ACC_JIG)
    hen2_20InformSPPPlugin(ACC_JIG);
  return vl_Charging;
}

u8 hen2_02PlugOutMobile(u32 b) {
  if (b & (ACC_HEADSET | ACC_CARKIT)) {
    // Read before any plug-out message clears bits, so it still includes the accessory being
    // removed. With both plugged the mask is 0x12: removing the car kit (0x10) leaves the headset
    // organ, removing the headset leaves the car kit organ. With just one plugged, its removal
    // selects ORGAN_NONE.
    const u32 vl_Audio = v_hen_AccessoryPlugged & (ACC_HEADSET | ACC_CARKIT);
    // Neither audio accessory in the event was recorded as plugged, so the event is logged and the
    // organ left alone.
    if ((vl_Audio & b) == 0) {
      ErrorAccessories(b, 0);
    } else if (vl_Audio != (ACC_HEADSET | ACC_CARKIT)) {
      SetOrganOut(ORGAN_NONE);
    } else if (b & ACC_CARKIT) {
      SetOrganOut(ORGAN_HEADSET);
    } else {
      SetOrganOut(ORGAN_CARKIT);
    }
    if (b & ACC_HEADSET) hen2_23InformSPPPlugout(ACC_HEADSET);
  }
  u8 vl_Stopped = 0;
  const u32 vl_Charger = ChargerBits(b);
  if (vl_Charger != 0) vl_Stopped = hen2_22ChargerPlugoutTreatment(vl_Charger);
  if ((b & ACC_DATACABLE) && !(b & ACC_CHARGER))
    hen2_23InformSPPPlugout(ACC_DATACABLE);
  else if (b & ACC_JIG)
    hen2_23InformSPPPlugout(ACC_JIG);
  return vl_Stopped;
}

const t_OperationDescriptor* hen9_PlugIn(t_RtkObject* pp_Object) {
  // The state follows the charge, not the plug: a headset or jig, or a charger met in CRTP sleep
  // mode, leaves ENV in the unplugged state.
  if (hen2_01PlugInMobile(Body<t_hacd_PlugInInd>(pp_Object)->u_TypeBitField) == 1) {
    env_SetMobileFlag(ENV_MOBILE_PLUGGED, true);
    return s_env_OnPlugged;
  }
  return s_env_OnUnplugged;
}

const t_OperationDescriptor* hen9_PlugInOnPlugged(t_RtkObject* pp_Object) {
  hen2_01PlugInMobile(Body<t_hacd_PlugInInd>(pp_Object)->u_TypeBitField);
  return nullptr;
}

const t_OperationDescriptor* hen9_PlugInSwitchOff(t_RtkObject* pp_Object) {
  // A charge that starts in this state ends in a blocking defence; other accessories are handled
  // as usual.
  if (hen2_01PlugInMobile(Body<t_hacd_PlugInInd>(pp_Object)->u_TypeBitField) == 1)
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3C020800);
  return nullptr;
}

const t_OperationDescriptor* hen9_PlugOut(t_RtkObject* pp_Object) {
  // The unplug message is read through the plug-in structure, so both messages must keep the type
  // bits in the same place.
  hen2_02PlugOutMobile(Body<t_hacd_PlugInInd>(pp_Object)->u_TypeBitField);
  return nullptr;
}

const t_OperationDescriptor* hen9_PlugOutOnPlugged(t_RtkObject* pp_Object) {
  // The plugged flag is cleared only when a charge was really stopped. Removing a headset while
  // charging returns 0 and stays in the plugged state.
  if (hen2_02PlugOutMobile(Body<t_hacd_PlugInInd>(pp_Object)->u_TypeBitField) == 1) {
    env_SetMobileFlag(ENV_MOBILE_PLUGGED, false);
    return s_env_OnUnplugged;
  }
  return s_env_OnPlugged;
}

const t_OperationDescriptor* hen9_PlugOutOffPlugged(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3C020700);
  return nullptr;
}

// ---- Battery, calls, radio, on-key guard -------------------------------------------

const t_OperationDescriptor* hen9_BatteryStatusRelay(t_RtkObject* pp_Object) {
  const auto* s = Body<t_hbat_BatteryStatusInd>(pp_Object);
  BatStatus(s->v_BatLevel, s->v_InCharge, s->v_BatteryLow, s->v_90_of_charge_reached, v_hen_PowerOn_OffPlugged);
  // The power-on mark is sent with one status only and then cleared, so later statuses carry 0.
  v_hen_PowerOn_OffPlugged = 0;
  v_hen_LowBat_LcdControl = s->v_BatteryLow != 0;
  return nullptr;
}

const t_OperationDescriptor* hen9_CallStart(t_RtkObject* pp_Object) {
  SendByte(PROCESS_SAP, ENV_SAP_SIM_PRESENCE_DETECTION_REQ, 1);
  // HBAT hears only of the first call starting and the last one ending. A second parallel call
  // moves the count from 1 to 2 without a message.
  if (v_hen_NbComInProgress == 0) Send(PROCESS_HBAT, ENV_COM_IN_PROGRESS);
  ++v_hen_NbComInProgress;
  SendByte(PROCESS_MEL, ENV_MEL_CALL_STATE, Body<t_hen_MobiEnvComStartReq>(pp_Object)->v_Cause == 0 ? 1 : 0);
  if (v_hen_AccessLevel == 2) {
    v_hen_DebugTimer = 1;
    // With v_hen_DebugTimer at 1 this gives 12960 / 2 + 1 = 6481 ticks. The 97201 used at call end
    // is the same formula with 15.
    StartCycDebugTimer(12960u * v_hen_DebugTimer / 2 + 1);
  }
  const u8* pl_Bits = hfd2_30ReadBlockNameInRamImage(BLOCK_ACCESSORIES_BITS);
  // Any of the low three accessory bits arms the auto-answer delay. A missing block means no
  // auto-answer.
  if (pl_Bits != nullptr && (pl_Bits[0] & 0x07) != 0) StartEnvTimer(ENV_TIMER_AUTO_ANSWER, 542, 11);
  return nullptr;
}

const t_OperationDescriptor* hen9_CallEnd(t_RtkObject*) {
  SendByte(PROCESS_SAP, ENV_SAP_SIM_PRESENCE_DETECTION_REQ, 0);
  // An end without a matching start leaves the count at 0 rather than wrapping it to 255, and
  // sends HBAT nothing.
  if (v_hen_NbComInProgress > 0) {
    --v_hen_NbComInProgress;
    if (v_hen_NbComInProgress == 0) Send(PROCESS_HBAT, ENV_COM_RELEASED);
  }
  SendByte(PROCESS_MEL, ENV_MEL_CALL_STATE, 0);
  if (v_hen_AccessLevel == 2) {
    v_hen_DebugTimer = 15;
    StartCycDebugTimer(97201);
  }
  return nullptr;
}

const t_OperationDescriptor* hen9_AutoAnswer(t_RtkObject*) {
  // The call may have ended or been answered while the delay ran, so its state is checked again
  // before answering.
  if (cal4_28IsSpeechCallInState(4)) hkbd1_15SendAutoAnswer();
  return nullptr;
}

const t_OperationDescriptor* hen9_RadioOn(t_RtkObject*) {
  Send(PROCESS_SPN, ENV_MOBI_ENV_RADIO_ON_CNF);
  return nullptr;
}

const t_OperationDescriptor* hen9_RadioOff(t_RtkObject*) {
  // Unlike radio on, which is confirmed at once, this only starts a delay; the confirmation is
  // sent by hen9_RadioOffConfirm.
  StartEnvTimer(ENV_TIMER_RADIO_OFF, 8, 2);
  return nullptr;
}

const t_OperationDescriptor* hen9_RadioOffConfirm(t_RtkObject*) {
  Send(PROCESS_SPN, ENV_MOBI_ENV_RADIO_OFF_CNF);
  return nullptr;
}

const t_OperationDescriptor* hen9_KvrplSync(t_RtkObject*) {
  v_env_OnkeyInhibition = 1;
  StartEnvTimer(ENV_TIMER_KVRPL, 326, 2);
  return nullptr;
}

// ---- Defence log ---------------------------------------------------------------------

void hen5_3SaveDBGErrorInParam(u8 vp_Type, u32 vp_Code) {
  // Until save mode is on, errors stay in RAM and the newest overwrites the oldest. Once it is on,
  // the same call writes to the parameter store instead.
  if (!v_hen_DefenseSaveMode) {
    v_hen_DefenseBuffer[v_hen_NbDefenseInBuffer % HEN_DEFENSE_RING] = {vp_Code, vp_Type};
    // The count keeps its value modulo the ring and stays above it once past.
    if (v_hen_NbDefenseInBuffer >= 2 * HEN_DEFENSE_RING) v_hen_NbDefenseInBuffer -= HEN_DEFENSE_RING;
    ++v_hen_NbDefenseInBuffer;
    return;
  }
  // The count stops at HEN_LOG_SIZE while the index keeps wrapping, so a full log overwrites its
  // oldest entry. The index advances before it is used: after a reset the first error has index 1
  // and goes to block 0x0E03.
  v_hen_DBGNumberOfErrors = static_cast<u8>(v_hen_DBGNumberOfErrors < HEN_LOG_SIZE ? v_hen_DBGNumberOfErrors + 1
                                                                                    : HEN_LOG_SIZE);
  v_hen_DBGLastErrorIndex = static_cast<u8>((v_hen_DBGLastErrorIndex + 1) % HEN_LOG_SIZE);
  WriteLogInfo();
  // Stored layout: the type in byte 0, three zero bytes, then the code in bytes 4 to 7, high byte
  // first.
  u8 al_Error[8] = {vp_Type, 0, 0, 0};
  rtk_PutBe32(al_Error + 4, vp_Code);
  LogBlock(static_cast<u16>(BLOCK_DEBUG_ERROR_1 + v_hen_DBGLastErrorIndex), al_Error, sizeof al_Error);
}

// Replays the RAM ring through hen5_3SaveDBGErrorInParam, oldest first. Save mode must already be
// on, otherwise the entries go back into the ring instead of the store.
void hen5_7SaveDefenses() {
  const u8 vl_Count = v_hen_NbDefenseInBuffer;
  v_hen_NbDefenseInBuffer = 0;
  if (vl_Count <= HEN_DEFENSE_RING) {
    for (u8 i = 0; i < vl_Count; ++i)
      hen5_3SaveDBGErrorInParam(v_hen_DefenseBuffer[i].ErrorType, v_hen_DefenseBuffer[i].ErrorCode);
  } else {
    for (u8 i = 0; i < HEN_DEFENSE_RING; ++i) {
      // Once the ring has wrapped, the next slot to be written holds the oldest entry. If the ring
      // had 8 slots and the count were 10, reading would start at slot 2 and finish at slot 1.
      const t_hen_DefenseInRam& e = v_hen_DefenseBuffer[(vl_Count + i) % HEN_DEFENSE_RING];
      hen5_3SaveDBGErrorInParam(e.ErrorType, e.ErrorCode);
    }
  }
}

// After an error start: the previous run's blocking code, preceded by the
// details its kind keeps.
void hen5_5ErrorCodeSaving() {
  if (v_env_InitType != ENV_INIT_ERROR) return;
  const u32 c = v_din_ErrorCode;
  auto Save = [](u32 vp_Value) { hen5_3SaveDBGErrorInParam(1, vp_Value); };
  // The top byte picks the kind and, for 0x22, the low byte picks the details. A code ending in
  // 0x52 (82) saves the pool information, then the required length, then the code itself, making
  // three entries.
  if ((c >> 24) == 0x22) {
    switch (c & 0xFF) {
      case 81: case 84: case 85: case 87:
        Save(v_din_FctProgCtrInfo);
        break;
      case 82:
        Save(v_din_RtkPoolErrorInfo);
        Save(v_din_Rtk_MemoryLengthRequired);
        break;
      case 83: case 86:
        Save(v_din_FctProgCtrInfo);
        Save(v_din_LnkProgCtrInfo);
        break;
      default:
        break;
    }
  } else if ((c & 0xFFFFFF00u) == 0x3D010000u) {
    Save(v_din_IllegalExceptionInfo);
  }
  Save(c);
}

void hen5_4ResetDBGErrorInfos() {
  v_hen_DBGNumberOfErrors = 0;
  v_hen_DBGLastErrorIndex = 0;
  WriteLogInfo();
}

// ---- Factory-test calls -----------------------------------------------------------

const t_OperationDescriptor* hen9_TatCellReady(t_RtkObject*) {
  // The message is not read, so hen9_TatStartCom can call this directly with its own object. Both
  // interrupts are handed to the l1s handlers before the registers are written.
  din2_9ResetDspResultIntTo(l1s60_0HandleResults);
  din2_8ResetFrameIntTo(l1s58_9TdmaInterrupt);
  din5_Wr16(0xFFFF8402, 0x1C03);
  din5_Wr16(0xFFFF8406, 0x204E);
  din5_Wr16(0xFFFF840A, 4);
  din5_Wr16(0xFFFF8702, 0);
  din5_Wr8(0xFFFF870B, 0xFF);
  s_din_InitStatus[0] |= DIN_FLAG_TATCOM;
  Send(PROCESS_ACC, ENV_MOBI_ENV_START_AUTO_HANG_ON_IND);
  return nullptr;
}

// In factory test a switch-off request returns to the factory-test idle
// mode; anything but a switch-off stops the handset.
const t_OperationDescriptor* hen9_TatSwitchOff(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The length is tested first, so the info byte is read only if the message holds one. A message
  // that is too short takes the same blocking defence as a wrong value.
  if (pl_Msg->v_Length < sizeof(t_MsgHeader) + 1 || Body<t_hen_MobiEnvSwitchoffReq>(pp_Object)->v_SwitchOffInfo != 1) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3C030900);
    return nullptr;
  }
  v_env_PhaseSwitchoff = 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  // The frame interrupt goes back to the idle handler before HECI and the DSP are initialised, so
  // frames during the initialisation no longer run the call's handler. Interrupts are masked for
  // the exchange.
  din2_8ResetFrameIntTo(tat1_06Idle);
  mc_rtk_restore_int(vl_Status);
  din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
  heci0_0InitReq(ENV_SEMAPHORE, PROCESS_ENV);
  DSP7_0InitAll(0);
  din5_Wr16(DIN_REG_ICU_PENDING_CLEAR, 0xBFFF);
  din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
  vl_Status = mc_rtk_save_disable_int();
  v_dpw_SleepBitField &= ~0x0670u;
  mc_rtk_restore_int(vl_Status);
  tat0_07TatModeDisplay();
  tat1_02BackGroundLoop(10, 19);
  return nullptr;
}

// The PC starts a test call: on the cell it names, or at once without one.
const t_OperationDescriptor* hen9_TatStartCom(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_Length < sizeof(t_hen_EnvStartComTATReq)) return hen5_109SemError(pp_Object);
  const t_hen_EnvStartComTATReq* pl_Req = reinterpret_cast<const t_hen_EnvStartComTATReq*>(pl_Msg);
  // With a named cell, L1A is asked to set it up first and the interrupt handlers are not switched
  // here; without one the switch is made immediately. Either way the radio temperature timer
  // starts, and hen9_TatCallEnd stops it.
  if (pl_Req->v_CellActive == 1) {
    t_L1cEnv_Msg sl_Req{};
    sl_Req.Body.s_Req.v_CellArfcn = pl_Req->v_CellArfcn;
    sl_Req.Body.s_Req.v_CellPower = pl_Req->v_CellPower;
    Send(PROCESS_L1A, L1C_INIT_TAT_REQ, sl_Req);
  } else {
    hen9_TatCellReady(pp_Object);
  }
  Send(PROCESS_CYC, ENV_CYC_START_RADIO_TEMP_TIMER_REQ);
  return nullptr;
}

// The accessory supervisor's answer goes to the PC through the switch.
const t_OperationDescriptor* hen9_TatAutoHangOn(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  t_hen_EnvStartComTATCnf sl_Cnf{};
  // An answer too short to hold both cause bytes is still forwarded, with both left at 0.
  if (pl_Msg->v_Length >= sizeof(t_MsgHeader) + 2) {
    const u8* pl_Body = reinterpret_cast<const u8*>(pl_Msg) + sizeof(t_MsgHeader);
    sl_Cnf.v_CauseSelect = pl_Body[0];
    sl_Cnf.v_Cause = pl_Body[1];
  }
  Send(PROCESS_MIS, ENV_START_COM_TAT_CNF, sl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* hen9_TatCallStart(t_RtkObject*) {
  SendByte(PROCESS_SAP, ENV_SAP_SIM_PRESENCE_DETECTION_REQ, 1);
  return nullptr;
}

const t_OperationDescriptor* hen9_TatCallEnd(t_RtkObject*) {
  SendByte(PROCESS_SAP, ENV_SAP_SIM_PRESENCE_DETECTION_REQ, 0);
  Send(PROCESS_CYC, ENV_CYC_STOP_RADIO_TEMP_TIMER_REQ);
  // Type 0 starts an ordinary switch-off indication, which also sets the phase flag that
  // hen9_TatSwitchOff clears when the request comes back.
  hen3_10SendSPPSwitchOffInd(0);
  return nullptr;
}

// ---------------------------------------------------------------- part test

u8 v_hen_TestSleep, v_hen_TestDiming, v_hen_TestVib, v_hen_TestMel, v_hen_TestStandby;

namespace {

enum : u32 { PART_REG_PORT = 0xFFFF840A, PART_REG_LIGHT = 0xFFFF9502 };
enum : u16 { PORT_VIBRATOR = 0x0008, LIGHT_KEY_BACKLIGHT = 0x0004 };
enum : u16 {
  CYC_TIMER_BACKLIGHT = 0x0916, CYC_TIMER_MAINLIGHT = 0x0926, CYC_TIMER_MAINLIGHT_DIM = 0x093E,
  CYC_TIMER_091E = 0x091E, CYC_TIMER_090E = 0x090E, HBAT_TIMER_3A26 = 0x3A26, MMI_TIMER_3303 = 0x3303,
  MMI_TIMER_3309 = 0x3309,
};
enum : u8 {
  STEP_END = 1, STEP_WHITE = 4, STEP_RED = 5, STEP_BLUE = 6, STEP_STANDBY = 8, STEP_BLACK = 10,
  STEP_GREEN = 11, STEP_LIGHTS = 17,
};
enum : u8 { PART_TEST_MELODY = 1 };

void StopTimerOf(u8 vp_Process, u16 vp_Op) { RtkStopTimer(rtk_TimerIdentity(0, vp_Process, vp_Op)); }

void KeyBacklight(bool vp_On) {
  // The second argument holds the bits to set and the third the bits to clear, so the other bits
  // of the light register are untouched.
  hen_Reg16Modify(PART_REG_LIGHT, vp_On ? LIGHT_KEY_BACKLIGHT : 0, vp_On ? 0 : LIGHT_KEY_BACKLIGHT);
}

void LeaveDisplayStandby() {
  v_hen_TestStandby = 0;
  mc_rtk_enable_int();
  MMIWatchdogEnable();
  Send(PROCESS_CYC, ENV_CYC_START_RADIO_TEMP_TIMER_REQ);
  mma4_03CreateRrActMsg(4);
  mma7_01PmbP0(PROCESS_RR, RR_ACT_REQ);
  lcd_StandbyWakeUp();
}

void EnterDisplayStandby() {
  // Each bit is cleared in its own masked section, which keeps the time with interrupts off short.
  for (u32 vl_Bit : {0x80u, 0x4000u, 0x8000u, 0x20000u, 0x40000u, 0x80000u}) {
    const u32 vl_Status = mc_rtk_save_disable_int();
    v_dpw_SleepBitField &= ~vl_Bit;
    mc_rtk_restore_int(vl_Status);
  }
  MMIWatchdogDisable();
  Send(PROCESS_CYC, ENV_CYC_STOP_RADIO_TEMP_TIMER_REQ);
  mma4_01CreateEmptyMsgBuf();
  mma7_01PmbP0(PROCESS_RR, RR_DEACT_REQ);
  // These timers are stopped before the lights and display go down, so none of them expires during
  // standby.
  for (u16 t : {CYC_TIMER_MAINLIGHT, CYC_TIMER_091E, CYC_TIMER_MAINLIGHT_DIM}) StopTimerOf(PROCESS_CYC, t);
  StopTimerOf(PROCESS_HBAT, HBAT_TIMER_3A26);
  StopTimerOf(PROCESS_MMI, MMI_TIMER_3303);
  StopTimerOf(PROCESS_MMI, MMI_TIMER_3309);
  dpc_62MainlightFullOff(ENV_SEMAPHORE, PROCESS_ENV);
  KeyBacklight(false);
  lcd_StandbyModeEnter();
  v_hen_TestStandby = 1;
}

// What runs before every step.
void PartTestCommon(u8 vp_Step) {
  // Standby is left before anything else, because the rest of this function works with the lights.
  // A repeated standby step therefore wakes the display and enters standby again.
  if (v_hen_TestStandby) LeaveDisplayStandby();
  // The white step keeps its melody and the black step its vibrator, so repeating either does not
  // restart them; any other step stops them.
  if (v_hen_TestMel && vp_Step != STEP_WHITE) {
    hmel1_21SendStopMessage(0, 0);
    v_hen_TestMel = 0;
  }
  if (v_hen_TestVib && vp_Step != STEP_BLACK) {
    hen_Reg16Modify(PART_REG_PORT, 0, PORT_VIBRATOR);
    v_hen_TestVib = 0;
  }
  // The lights step manages the lights itself and standby turns them off, so neither gets the
  // full-light setup. For the rest, stopping the CYC timers keeps them from expiring during the
  // step.
  if (vp_Step != STEP_LIGHTS && vp_Step != STEP_STANDBY) {
    dpc_60MainlightOn(5, ENV_SEMAPHORE, PROCESS_ENV);
    KeyBacklight(true);
    for (u16 t : {CYC_TIMER_MAINLIGHT, CYC_TIMER_BACKLIGHT, CYC_TIMER_091E, CYC_TIMER_MAINLIGHT_DIM, CYC_TIMER_090E})
      StopTimerOf(PROCESS_CYC, t);
  }
  if (v_hen_TestSleep && vp_Step != STEP_LIGHTS) {
    dsc0_LcdCtrl(2, 0);
    dpc_60MainlightOn(5, ENV_SEMAPHORE, PROCESS_ENV);
    v_hen_TestSleep = v_hen_TestDiming = 0;
  }
}

void ScreenWithMelody() {
  MainLcdDisplayTest_DispColor(0xFFFF);
  if (v_hen_TestMel) return;
  hmel1_20SendStartMessage_chk(PART_TEST_MELODY, 5, 5, 0, 0);
  v_hen_TestMel = 1;
}

void ScreenWithVibrator() {
  MainLcdDisplayTest_DispColor(0x0000);
  if (v_hen_TestVib) return;
  hen_Reg16Modify(PART_REG_PORT, PORT_VIBRATOR, 0);
  v_hen_TestVib = 1;
}

// Lights off: dimmed at level 1 with the key light; lights on: all off.
void ToggleLights() {
  MainLcdDisplayTest_DispColor(1);
  // v_hen_TestSleep is 1 while the lights are off. After the start of the test, repeated lights
  // steps therefore give off, dimmed, off and so on; PartTestCommon leaves the flag alone for this
  // step.
  if (v_hen_TestSleep) {
    dpc_60MainlightOn(1, ENV_SEMAPHORE, PROCESS_ENV);
    KeyBacklight(true);
    v_hen_TestSleep = 0;
    v_hen_TestDiming = 1;
  } else {
    dpc_62MainlightFullOff(ENV_SEMAPHORE, PROCESS_ENV);
    KeyBacklight(false);
    v_hen_TestSleep = 1;
    v_hen_TestDiming = 0;
  }
}

void PartTestStep(u8 vp_Step) {
  switch (vp_Step) {
    case STEP_END: hen3_23PartTestProgramEnd(); break;
    case STEP_WHITE: ScreenWithMelody(); break;
    case STEP_RED: MainLcdDisplayTest_DispColor(0xF800); break;
    case STEP_BLUE: MainLcdDisplayTest_DispColor(0x001F); break;
    case STEP_GREEN: MainLcdDisplayTest_DispColor(0x07E0); break;
    case STEP_BLACK: ScreenWithVibrator(); break;
    case STEP_LIGHTS: ToggleLights(); break;
    case STEP_STANDBY: EnterDisplayStandby(); break;
    default: break;
  }
}

}  // namespace

void hen3_22InitPartTestProgramInLine() {
  v_hen_HW_ModuleTest = 1;
  v_hen_TestSleep = v_hen_TestDiming = v_hen_TestVib = v_hen_TestMel = 0;
  dpc_60MainlightOn(5, ENV_SEMAPHORE, PROCESS_ENV);
  dpc_42BacklightOn();
}

// When reached through STEP_END, PartTestCommon has already stopped the melody and vibrator and
// left standby. A direct caller gets none of that cleanup.
void hen3_23PartTestProgramEnd() {
  v_hen_HW_ModuleTest = 0;
  dpc_61MainlightOff(ENV_SEMAPHORE, PROCESS_ENV);
  LcdDisplayTest_Disp_abort();
  tat71_88DisplayResultString(95);
}

const t_OperationDescriptor* hen9_PartTestStart(t_RtkObject*) {
  hen3_22InitPartTestProgramInLine();
  return nullptr;
}

const t_OperationDescriptor* hen9_PartTestStep(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_Length < sizeof(t_MsgHeader) + 1) return hen5_109SemError(pp_Object);
  const u8 vl_Step = reinterpret_cast<const u8*>(pl_Msg)[sizeof(t_MsgHeader)];
  // The cleanup runs before the step is decoded, so an unknown step number still stops the melody
  // and vibrator and restores the lights, but shows nothing new.
  PartTestCommon(vl_Step);
  PartTestStep(vl_Step);
  return nullptr;
}
