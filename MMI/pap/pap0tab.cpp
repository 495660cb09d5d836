// Scripts of the power and status module: the status indication with the
// battery, signal and cipher icons, the low-battery alert, the service
// profile read and the switch-off.
#include "at.h"
#include "look.h"
#include "mms.h"
#include "papint.h"

namespace {
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
// Jumps to pp_Link when condition vp_Code holds for a3.
constexpr t_mcc If(u16 vp_Code, u16 a3, const t_mcc* pp_Link) { return I(MCC_IF, SG_PAP, vp_Code, a3, 0, pp_Link); }
constexpr t_mcc Call(const t_mcc* pp_Script) { return I(MCC_CALL, 0, 0, 0, 0, pp_Script); }
constexpr t_mcc Icon(u8 vp_Indicator, u16 vp_State) { return I(MCC_ICON, vp_Indicator, vp_State); }
// Bit 128 of the framework's flags: the low-battery alert is shown.
constexpr t_mcc LowFlag(bool vp_Set) { return I(MCC_FLAG, 0, vp_Set ? 1 : 0, 0, 128); }
constexpr t_mcc k_Exit = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_Return = {MCC_RETURN, 0, 0, 0, 0, nullptr, 0};
enum : u16 { TEXT_LOW_BATTERY = 991, TASK_ORG_STOP_RTC = 87, ACC_REQ_SWITCH_OFF = 0 };
enum : u8 { OFF_ANIMATION = 11 };
enum : u8 { REPORT_WARNING = 5 };
enum : u8 { IND_BAT_LOW = 0, IND_BAT_1 = 1, IND_BAT_2 = 2, IND_BAT_3 = 3, IND_NO_SIGNAL = 5, IND_BARS_1 = 6,
            IND_BARS_6 = 11, IND_CIPHER = 32 };
}  // namespace

extern const t_mcc mcc_pap_battery_level[], mcc_pap_field_strength[], mcc_pap_cipher_icon[], mcc_pap_return[],
    mcc_pap_exit[], mcc_pap_bat_full_charge[], mcc_pap_bat_in_charge[], mcc_pap_bat_charge_suspended[],
    mcc_pap_low_battery[], mcc_pap_bat_level_1[], mcc_pap_bat_level_2[], mcc_pap_bat_level_3[],
    mcc_pap_field_strength_off[], mcc_pap_field_strength_1[], mcc_pap_field_strength_2[],
    mcc_pap_field_strength_3[], mcc_pap_field_strength_4[], mcc_pap_field_strength_5[],
    mcc_pap_field_strength_6[], mcc_pap_cipher_icon_on[], mcc_pap_cipher_icon_off[], mcc_pap_read_csp[],
    mcc_pap_switch_off[], mcc_pap_power_stopall[], mcc_pap_bat_low_alert[], mcc_pap_low_alert[];

const t_mcc mcc_pap_return[] = {k_Return};
const t_mcc mcc_pap_exit[] = {k_Exit};

const t_mcc mcc_pap_bat_field_status_ind[] = {
    I(MCC_IP, SG_PAP, PAP_IP_STATUS), Call(mcc_pap_battery_level), Call(mcc_pap_field_strength),
    Call(mcc_pap_cipher_icon), k_Exit,
};

// Battery: the first test that holds picks the icon; a level of 20 or
// more changes none.
const t_mcc mcc_pap_battery_level[] = {
    If(12, 0, mcc_pap_return),
    If(11, 0, mcc_pap_bat_full_charge),
    If(4, 1, mcc_pap_bat_in_charge),
    If(4, 2, mcc_pap_bat_charge_suspended),
    If(3, PAP_LOW_SHOWN, mcc_pap_low_battery),
    If(2, 10, mcc_pap_bat_level_1),
    If(2, 15, mcc_pap_bat_level_2),
    If(2, 20, mcc_pap_bat_level_3),
    k_Return,
};
const t_mcc mcc_pap_bat_full_charge[] = {LowFlag(false), Icon(IND_BAT_3, 1), k_Return};
const t_mcc mcc_pap_bat_in_charge[] = {LowFlag(false), Icon(IND_BAT_3, 2), k_Return};
const t_mcc mcc_pap_bat_charge_suspended[] = {Icon(IND_BAT_3, 2), k_Return};
const t_mcc mcc_pap_low_battery[] = {LowFlag(true), Icon(IND_BAT_LOW, 2), k_Return};
const t_mcc mcc_pap_bat_level_1[] = {Icon(IND_BAT_1, 1), k_Return};
const t_mcc mcc_pap_bat_level_2[] = {Icon(IND_BAT_2, 1), k_Return};
const t_mcc mcc_pap_bat_level_3[] = {Icon(IND_BAT_3, 1), k_Return};

// Signal: nothing at a charger start or after a failed registration.
const t_mcc mcc_pap_field_strength[] = {
    If(9, 0, mcc_pap_return),
    If(17, 0, mcc_pap_return),
    If(0, 0, mcc_pap_field_strength_6),
    If(0, 8, mcc_pap_field_strength_off),
    If(0, 15, mcc_pap_field_strength_1),
    If(0, 20, mcc_pap_field_strength_2),
    If(0, 25, mcc_pap_field_strength_3),
    If(0, 30, mcc_pap_field_strength_4),
    If(0, 35, mcc_pap_field_strength_5),
    If(0, 64, mcc_pap_field_strength_6),
    Icon(IND_NO_SIGNAL, 1),
    k_Return,
};
const t_mcc mcc_pap_field_strength_off[] = {Icon(IND_NO_SIGNAL, 1), k_Return};
const t_mcc mcc_pap_field_strength_1[] = {Icon(IND_BARS_1, 1), k_Return};
const t_mcc mcc_pap_field_strength_2[] = {Icon(IND_BARS_1 + 1, 1), k_Return};
const t_mcc mcc_pap_field_strength_3[] = {Icon(IND_BARS_1 + 2, 1), k_Return};
const t_mcc mcc_pap_field_strength_4[] = {Icon(IND_BARS_1 + 3, 1), k_Return};
const t_mcc mcc_pap_field_strength_5[] = {Icon(IND_BARS_1 + 4, 1), k_Return};
const t_mcc mcc_pap_field_strength_6[] = {Icon(IND_BARS_6, 1), k_Return};

const t_mcc mcc_pap_cipher_icon[] = {
    If(6, 1, mcc_pap_cipher_icon_on),
    If(6, 2, mcc_pap_cipher_icon_off),
    k_Return,
};
const t_mcc mcc_pap_cipher_icon_on[] = {Icon(IND_CIPHER, 1), k_Return};
const t_mcc mcc_pap_cipher_icon_off[] = {Icon(IND_CIPHER, 0), k_Return};

// The status indication where the low-battery alert is due: a battery
// that has just become low gets the alert before the icons.
const t_mcc mcc_pap_bat_low_check[] = {
    I(MCC_IP, SG_PAP, PAP_IP_STATUS), If(3, 1, mcc_pap_bat_low_alert), Call(mcc_pap_battery_level),
    Call(mcc_pap_field_strength), Call(mcc_pap_cipher_icon), k_Exit,
};
const t_mcc mcc_pap_bat_low_alert[] = {
    Call(mcc_pap_low_alert), Call(mcc_pap_battery_level), Call(mcc_pap_field_strength),
    Call(mcc_pap_cipher_icon), k_Exit,
};
// The low-battery alert: not at power-on, and every other time while the
// battery stays low.
const t_mcc mcc_pap_low_alert[] = {
    If(16, 0, mcc_pap_return),
    If(8, 1, mcc_pap_return),
    I(MCC_REPORT, REPORT_WARNING, 2, 0, TEXT_LOW_BATTERY),
    k_Return,
};
const t_mcc mcc_pap_show_bat_low[] = {Call(mcc_pap_low_alert), k_Exit};

// The SIM's service profile is read when its access condition offers it.
const t_mcc mcc_pap_services_ind[] = {
    I(MCC_IP, SG_PAP, PAP_IP_SERVICES),
    If(13, 0, mcc_pap_read_csp),
    k_Exit,
};
const t_mcc mcc_pap_read_csp[] = {I(MCC_BSRP, SG_PAP, PAP_BS_READ_CSP, 0, 0, mcc_pap_exit), k_Exit};

// An accessory plugged in or out: its tone.
const t_mcc mcc_pap_device_in[] = {I(MCC_IP, SG_PAP, PAP_IP_CONNECTION), k_Exit};

// Switch-off: the framework's switch-off flag set (nothing redraws the idle
// screen over the animation any more), the clock stopped, the MMS client and
// a PC on the AT link let go (the AT side confirms), every sound stopped, the
// switch-off animation shown and the SIM access side told (its IMSI detach and card deactivation
// run meanwhile, unawaited); the environment is asked to switch the
// handset off when the switch-off timer expires.
const t_mcc mcc_pap_switch_off_ind[] = {
    I(MCC_FLAG, 0, 1, 0, LOOK_FLAG_SWITCH_OFF),
    I(MCC_TASK, SG_ORG, TASK_ORG_STOP_RTC),
    Call(mcc_mms_terminate),
    Call(mcc_at_switch_off_req),
    Call(mcc_pap_power_stopall),
    I(MCC_DSPANIM, SG_LOOK, 0, OFF_ANIMATION, 1),
    I(MCC_BS, SG_ACC, ACC_REQ_SWITCH_OFF),
    I(MCC_TIMER, TIMER_SWITCHOFF, 0, 2, PAP_SWITCH_OFF_DELAY_MS, mcc_pap_switch_off),
    k_Exit,
};
const t_mcc mcc_pap_power_stopall[] = {I(MCC_STOPMELODY), k_Return};
const t_mcc mcc_pap_switch_off[] = {I(MCC_TIMER, TIMER_SWITCHOFF, 1), I(MCC_BS, SG_PAP, PAP_BS_SWITCH_OFF, 1), k_Exit};
