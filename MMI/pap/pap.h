// Power and status application: the battery, charging, field-strength and
// ciphering state that the parameter supervisor reports, the SIM's service
// profile, the accessory tones, and the switch-off request.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// power and status module, and its reply rows (row k answers request k).
void pap0_0init();
void pap0_1bs(const t_mcc* pp_Mcc);
void pap0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void pap0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool pap0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void pap0_5task(const t_mcc* pp_Mcc);
enum : u8 { PAP_NB_CNF_ERR = 3 };
// What the switch-off animation and the SIM side's IMSI detach and card
// deactivation get before the environment is asked to switch off.
enum : u16 { PAP_SWITCH_OFF_DELAY_MS = 3000 };
extern t_ce ga_pap_cnf_err_tab[PAP_NB_CNF_ERR];

// ---------------------------------------------------------------- state
// Battery level as reported (0, 5, 10, 15, 20; 255 none yet), charging (1 charging, 2
// suspended), the low-battery state (1 low, 99 its alert shown), the field
// strength (0-64), ciphering (1 on, 2 off).
enum : u8 { PAP_NO_LEVEL = 255, PAP_MAX_LEVEL = 20, PAP_MAX_FIELD = 64, PAP_LOW_SHOWN = 99 };
extern u8 gv_BatLevel, gv_InCharge, gv_LowBattery, gv_FieldStrength, gv_Cipher;
extern u8 gv_No_Reflash, gv_full_charge_reached, gv_CspAccessCondition;
// The charging screen at power-off must be redrawn.
extern u8 gv_DisplayPowerOffCharging;
// Charger and headset: 2 plugged in, 1 plugged out.
enum : u8 { CHARGER_PLUG_OUT = 1, CHARGER_PLUG_IN = 2, HEADSET_PLUG_OUT = 1, HEADSET_PLUG_IN = 2 };
extern u8 gv_Charger_Flag, gv_Headset_flag;
// The cause of the last power-on (0x42 and 0xC2: the charger): the SIM
// access module's.
u8 CheckStartUpCause();

// ---------------------------------------------------------------- services
// The SIM's customer service profile is not used: every service is offered.
bool pap1_0CspAvailable();
bool pap1_1GetCspTable(u8 v_SGC, u8 v_SVC);
bool Pap1_3AlsAvailable();
// 0 lets the icons be refreshed, any other value holds them.
void pap0_icon_onoff(u8 check);

// The module's scripts that the framework starts.
extern const t_mcc mcc_pap_bat_field_status_ind[], mcc_pap_bat_low_check[], mcc_pap_services_ind[],
    mcc_pap_show_bat_low[], mcc_pap_switch_off_ind[], mcc_pap_device_in[];
