// Power and status module: its data, start, requests to the parameter
// supervisor and the environment, the replies and indications it keeps,
// and the conditions of the battery, signal, charging and low-battery
// scripts.
#include <cstring>

#include "acc.h"
#include "call.h"
#include "hacd.h"
#include "hen0data.h"
#include "henmsg.h"
#include "hsc.h"
#include "lk4idle.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "look.h"
#include "melody.h"
#include "net.h"
#include "papint.h"
#include "rapi.h"
#include "rtke.h"
#include "settings.h"
#include "trace.h"

// Keeps the battery, charging, signal and ciphering state that the parameter supervisor reports,
// and answers the scripts' conditions from it. Requests go out through pap0_1bs; replies and
// indications come back through pap0_2rp and pap0_3ip, which check the length and copy the message
// before using its fields. pap0_4if then compares the script's value with the stored state. Some
// of its conditions also change that state, so how often and in what order a script asks them
// matters. pap0_0init has to run before the first message.
u8 gv_BatLevel, gv_InCharge, gv_LowBattery, gv_FieldStrength, gv_Cipher;
u8 gv_No_Reflash, gv_full_charge_reached, gv_CspAccessCondition, gv_DisplayPowerOffCharging;
u8 gv_Charger_Flag, gv_Headset_flag;
// v_Pre_Incharge remembers that a status reported charging, so that the end of charging can be
// noticed. v_newBatt_chk tells condition 12 that there is battery news, and that condition clears
// it.
u8 v_Pre_Incharge, v_newBatt_chk;
// Turned over by each low-battery pass of condition 8; 0 makes its next such answer false and the
// one after it true.
u8 v_lowAlert_chk;
t_spp_ReadCspCnf gv_CspTable;

// The call module's loudspeaker flag.
extern u8 gv_Loud_Spk_flag;

// Rows are found by request code, so the empty middle row must stay to keep the profile's row at
// its index.
t_ce ga_pap_cnf_err_tab[PAP_NB_CNF_ERR] = {
    {APPI_PAP_BAT_FIELD_STATUS_CNF, 0},
    {0, 0},
    {APPI_PAP_READ_CSP_CNF, APPI_PAP_READ_CSP_ERR},
};

namespace {

// 66 and 194 are the 0x42 and 0xC2 given for the charger in pap.h.
enum : u8 { START_CHARGER = 66, START_CHARGER_RESTART = 194, FLASH_ICON_BATTERY = 4 };
enum : u32 { KIND_CHARGER = 1, KIND_HEADSET = 2, KIND_128 = 128 };
enum : u8 { EVENT_IN = 0, EVENT_OUT = 255 };

void Trace(const char* pp_Format, int a, int b = 0) {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, pp_Format, a, b);
}

// Values outside the reported ranges: a level above 20 (but 255) counts as
// 20 (full), a field strength above 64 as 64 (no signal).
u8 Level(u8 v) { return v == PAP_NO_LEVEL || v <= PAP_MAX_LEVEL ? v : PAP_MAX_LEVEL; }
u8 Field(u8 v) { return v <= PAP_MAX_FIELD ? v : PAP_MAX_FIELD; }

void StatusInd(const t_spp_StatusInd& m) {
  const bool vl_ChargerStart = lk_IsChargingPowerOn();
  if (m.v_Plugged_PowerOn == 1 && vl_ChargerStart) {
    DisableMainLcdIcon();
    lk0_1PowerOnLook();
  }
  // Has to precede the copy below, because it compares the old charging state with the new one.
  if (vl_ChargerStart && gv_InCharge != 1 && m.v_InCharge == 1) gv_DisplayPowerOffCharging = 1;
  gv_InCharge = m.v_InCharge;
  gv_LowBattery = m.v_LowBattery;
  gv_full_charge_reached = m.v_FullCharge;
  gv_FieldStrength = Field(m.v_FieldStrength);
  gv_Cipher = m.v_Cipher;
  Trace("PAP gv_InCharge:%d gv_LowBattery:%d", gv_InCharge, gv_LowBattery);
  Trace("PAP gv_full_charge_reached:%d gv_FieldStrength:%d", gv_full_charge_reached, gv_FieldStrength);
  const u8 vl_Level = Level(m.v_BatLevel);
  // A status without a level still updates the charging, signal and cipher state above. The level
  // and the end-of-charging step wait for a status that has one.
  if (vl_Level == PAP_NO_LEVEL) return;
  // Taken before gv_BatLevel is overwritten further down.
  const bool vl_Changed = vl_Level != gv_BatLevel;
  const bool vl_Charging = gv_InCharge == 1;
  const bool vl_Full = gv_full_charge_reached != 0;
  if (vl_Changed || vl_Full || (vl_ChargerStart && !vl_Charging)) gv_DisplayPowerOffCharging = 1;
  // While charging or full, each status counts as battery news even at an unchanged level.
  if (vl_Changed || vl_Charging || vl_Full) {
    gv_BatLevel = vl_Level;
    v_newBatt_chk = 1;
    if (gv_LowBattery != 0) {
      if (vl_ChargerStart) lk4_BackLight(0, 0, false);
      v_lowAlert_chk = 0;
    }
    if (vl_Charging) v_Pre_Incharge = 1;
  }
  // The first status after charging stops is news too. Charging at level 10 and then not charging
  // at level 10 skips the block above, but still sets v_newBatt_chk here.
  if (!vl_Charging && v_Pre_Incharge != 0) {
    v_Pre_Incharge = 0;
    v_newBatt_chk = 1;
    if (gv_LowBattery == 1 && vl_Level == 0) v_lowAlert_chk = 0;
  }
}

void ConnectionInd(const t_spp_ConnectionInd& m) {
  gv_Loud_Spk_flag = 0;
  gv_Headset_flag = 0;
  const u32 k = m.v_Peripherals;
  const bool vl_In = m.v_ConnectionEvent == EVENT_IN;
  const bool vl_Out = m.v_ConnectionEvent == EVENT_OUT;
  if (k != 5 && k != KIND_CHARGER && k != KIND_HEADSET && k != 4 && k != 16 && k != KIND_128) return;
  if (k == KIND_CHARGER) gv_Charger_Flag = vl_In ? CHARGER_PLUG_IN : CHARGER_PLUG_OUT;
  if (k == KIND_HEADSET) gv_Headset_flag = vl_In ? HEADSET_PLUG_IN : HEADSET_PLUG_OUT;
  // The plug flags are already set at this point, so the returns from here on silence the tone
  // without losing the state.
  if (!vl_In && !vl_Out) return;
  if (smafplaying2 != 0) return;
  if (vl_Out && v_hacd_BackchargingState != 0) return;
  // The in-call level applies to the charger and kind 128; other peripherals keep the normal level
  // during a call.
  const u8 vl_Level = (k == KIND_CHARGER || k == KIND_128) && CheckInCallState() ? PAP_MEL_LEVEL_CALL : PAP_MEL_LEVEL;
  hmel1_20SendStartMessage(vl_In ? PAP_MEL_PLUG_IN : PAP_MEL_PLUG_OUT, vl_Level, PAP_MEL_PRIORITY, 0, 0, 0);
}

// A received message copied into its record: missing bytes read 0.
template <typename T>
T Body(const t_MsgHeader* pp_Msg) {
  T v{};
  // v_Length counts the header as well. Taking the smaller size keeps a long message from
  // overrunning the record and a short one from being read past its end.
  const size_t n = pp_Msg->v_Length < sizeof v ? pp_Msg->v_Length : sizeof v;
  std::memcpy(static_cast<void*>(&v), pp_Msg, n);
  return v;
}

}  // namespace

void pap0_0init() {
  // 255 differs from every real level, so the first one reported counts as a change.
  gv_BatLevel = PAP_NO_LEVEL;
  gv_InCharge = v_Pre_Incharge = gv_LowBattery = gv_FieldStrength = gv_No_Reflash = 0;
  gv_full_charge_reached = v_newBatt_chk = 0;
}

void pap0_1bs(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  switch (pp_Mcc->v_attrib2) {
    case PAP_BS_STATUS:
    case PAP_BS_READ_CSP: {
      auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>();
      // With no block to be had the request is dropped without notice to the script.
      if (m == nullptr) return;
      const t_OperationType op = pp_Mcc->v_attrib2 == PAP_BS_STATUS ? APPI_PAP_BAT_FIELD_STATUS_REQ : APPI_PAP_READ_CSP_REQ;
      rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPP, 0, op, &m->s_FsmHeader);
      break;
    }
    case PAP_BS_SWITCH_OFF: {
      t_hen_MobiEnvSwitchoffReq r{};
      r.v_SwitchOffInfo = static_cast<u8>(pp_Mcc->v_attrib3);
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_ENV), MOBI_ENV_SWITCHOFF_REQ, r, 12);
      break;
    }
    default: break;
  }
}

void pap0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pp_Mcc == nullptr || v_msgtyp != PAP_RP_CNF) return;
  if (pl_Msg->v_Length < sizeof(t_upv_AppiMsgHeader)) return;
  switch (pp_Mcc->v_attrib2) {
    case PAP_BS_STATUS: {
      const u8 v = Level(Body<t_spp_StatusCnf>(pl_Msg).v_BatLevel);
      // Body reads a missing byte as 0, which would pass for an empty battery, so the length must
      // show that the level really arrived. A level taken here raises no news flag, and a later
      // status with the same level is no change.
      if (pl_Msg->v_Length > offsetof(t_spp_StatusCnf, v_BatLevel) && v != PAP_NO_LEVEL) gv_BatLevel = v;
      break;
    }
    case PAP_BS_READ_CSP: pap1_2SetCspTable(pl_Msg); break;
    default: break;
  }
}

void pap0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pp_Mcc == nullptr || pl_Msg->v_Length < sizeof(t_upv_AppiMsgHeader)) return;
  switch (pp_Mcc->v_attrib2) {
    case PAP_IP_STATUS:
      // The message must reach as far as the cipher field; otherwise zeros would be stored as
      // reported values.
      if (pl_Msg->v_Length >= offsetof(t_spp_StatusInd, v_Cipher) + 1) StatusInd(Body<t_spp_StatusInd>(pl_Msg));
      break;
    case PAP_IP_SERVICES:
      if (pl_Msg->v_Length > PAP_SERVICES_BYTE)
        gv_CspAccessCondition = reinterpret_cast<const u8*>(pl_Msg)[PAP_SERVICES_BYTE];
      break;
    case PAP_IP_CONNECTION:
      // The peripheral kind is four bytes wide and must have arrived whole.
      if (pl_Msg->v_Length >= offsetof(t_spp_ConnectionInd, v_Peripherals) + 4)
        ConnectionInd(Body<t_spp_ConnectionInd>(pl_Msg));
      break;
    default: break;
  }
}

bool pap0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return false;
  const u8 a3 = static_cast<u8>(pp_Mcc->v_attrib3);
  switch (pp_Mcc->v_attrib2) {
    // A higher number is a weaker signal: at strength 20 a step of 30 is true and a step of 20
    // false. Step 0 can never exceed the strength, so it is true only in registration state 1.
    case 0: return a3 > gv_FieldStrength || (a3 == 0 && gv_RegState == 1);
    case 1: return a3 == gv_BatLevel;
    // False for every value while the level is still 255.
    case 2: return a3 > gv_BatLevel;
    case 3: return a3 == gv_LowBattery;
    case 4:
      Trace("IF_PAP_INCHARGE(gv_InCharge:%d)", gv_InCharge);
      return a3 == gv_InCharge;
    case 5: return a3 == gv_alarmset;
    case 6: return a3 == gv_Cipher;
    case 7: return a3 == *set1_0read_eeprom(SET_ITEM_BATTERY_LOW_ALERT);
    case 8: {
      // Values other than 1 report the WAP state and leave the alert flag alone.
      if (a3 != 1) {
        const bool r = chk_wap_state();
        Trace("IF_PAP_BAT_LOW_ALRTT return [%d], v_lowAlert_chk:(%d)", r, v_lowAlert_chk);
        return r;
      }
      if (!check_low_info()) return true;
      const bool r = v_lowAlert_chk == 1;
      v_lowAlert_chk = r ? 0 : 1;
      return r;
    }
    case 9: {
      const u8 c = CheckStartUpCause();
      return c == START_CHARGER || c == START_CHARGER_RESTART;
    }
    case 10: return a3 == gv_No_Reflash;
    case 11: return gv_full_charge_reached != 0;
    case 12: {
      // Worked out before the flag is cleared below, so one piece of news is answered once. Asking
      // again before the next status sees 0.
      const bool r = gv_InCharge != 1 && a3 == v_newBatt_chk;
      // Moves 1 on to 99, so condition 3 with value 1 no longer matches until a status or
      // condition 14 sets it again.
      if (gv_LowBattery == 1 && v_newBatt_chk == 1) gv_LowBattery = PAP_LOW_SHOWN;
      v_newBatt_chk = 0;
      return r;
    }
    case 13: return gv_CspAccessCondition == PAP_CSP_ALS;
    case 14: {
      // Compared first, since the next line overwrites the state whatever the answer.
      const bool r = a3 == gv_LowBattery;
      gv_LowBattery = 1;
      return r;
    }
    case 15: return a_FlashIconId[FLASH_ICON_BATTERY] >= 128;
    case 16: v_lowAlert_chk = 0; return CheckPowerOnState();
    case 17: return gv_RegState == 0 && gv_RegStart == 1;
    default: return false;
  }
}

void pap0_5task(const t_mcc*) {}

void pap0_icon_onoff(u8 check) { gv_No_Reflash = check == 0 ? 0 : static_cast<u8>(gv_No_Reflash | 1); }

// ---------------------------------------------------------------- services

void pap1_2SetCspTable(const t_MsgHeader* pp_Msg) { gv_CspTable = Body<t_spp_ReadCspCnf>(pp_Msg); }

// While this is false, pap1_1GetCspTable returns true before it looks at the stored table.
bool pap1_0CspAvailable() { return false; }

bool pap1_1GetCspTable(u8 v_SGC, u8 v_SVC) {
  if (!pap1_0CspAvailable()) return true;
  u8 i;
  switch (v_SGC) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: i = static_cast<u8>(v_SGC - 1); break;
    case 0xC0: i = 9; break;
    case 0xD5: i = 10; break;
    default: return false;
  }
  return (gv_CspTable.a_Services[i] & v_SVC) != 0;
}

// Does not depend on pap1_0CspAvailable: the answer comes from the byte kept from the last
// services indication.
bool Pap1_3AlsAvailable() { return gv_CspAccessCondition == PAP_CSP_ALS; }
