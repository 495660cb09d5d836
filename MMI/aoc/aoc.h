// Advice-of-charge application: the running time and charging units of
// each call, the call timers of the parameter store and the SIM's charging
// values (ACM, ACMmax, PUCT).
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// The IP-call service is offered (a "+" inside a number becomes "00").
bool aoc_IPTalkAvailable();

// ---------------------------------------------------------------- plug-in entries
void aoc0_0init();
void aoc0_1bs(const t_mcc* pp_Mcc);
void aoc0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void aoc0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool aoc0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void aoc0_5task(const t_mcc* pp_Mcc);
enum : u8 { AOC_NB_CNF_ERR = 4 };
// The first text of the call-log menu (the framework shows its entries' values by it).
enum : u16 { AOC_CALL_LOG_MENU = 62 };
extern t_ce ga_aoc_cnf_err_tab[AOC_NB_CNF_ERR];

// Scripts other modules and the framework enter.
extern const t_mcc mcc_aoc_main_menu_check_privacy[], mcc_aoc_call_cost_ind[], mcc_aoc_call_services_ind[],
    mcc_aoc_calltimer_reset[], mcc_aoc_outgoing_call_start[], mcc_aoc_incoming_call_start[],
    mcc_aoc_call_disconnect[], mcc_aoc_last_call_duration[], mcc_aoc_last_call_duration_switchoff[],
    mcc_aoc_call_restart_state[], mcc_aoc_at_restart_state[], mcc_aoc_show_aoc[], mcc_aoc_add_mpty[],
    mcc_aoc_split_mpty[], mcc_aoc_timeout_indication[], mcc_aoc_accumulate_time[], mcc_aoc_display_during_call[],
    mcc_aoc_set_call_status[], mcc_aoc_hide_time_cost[], mcc_aoc_time_display_off[], mcc_aoc_exit[],
    mcc_aoc_main_menu[], mcc_aoc_reset_after_new_pw[], mcc_aoc_reset_data_volume_after_new_pw[],
    mcc_aoc_reset_data_call_time_after_new_pw[], mcc_aoc_cost_display_on_main[];

// Where the running time is drawn (a3: 1 main display, 2 outer, 3 both).
enum : u16 { TASK_AOC_SET_TIME_FLAG = 24 };

// The call-time display of the call screen (0 off) and the display flag.
void aoc0_7SetAocShowTimeFlag(u8 vp_Flag);
extern u8 gv_AocDisplayFlag;

// ---------------------------------------------------------------- services
// Offered by the SIM with a read price and a non-zero ACMmax.
u8 aoc1_20AocAvailableInSim();
// The SIM's price octets hold a price.
bool aoc1_21PuctValid();
// The cost of vp_Units as "<currency> <figure>"; 0 (and an empty text) when
// the price is unusable. pp_Out holds at least AOC_COST_TEXT bytes.
enum : u8 { AOC_COST_TEXT = 40 };
u8 aoc1_19ConvCostToStrWithUnit(u32 vp_Units, char* pp_Out);
// The SIM price octets as text (pp_Out: AOC_PPU_TEXT bytes).
enum : u8 { AOC_PPU_TEXT = 20 };
void aoc1_17SimPpuToAscii(const u8 pp_Ppu[2], char* pp_Out);
// A typed price to the SIM coding: 0 valid, 1 invalid (pp_Ppu unchanged).
u8 aoc1_18AsciiToSimPpu(u8 pp_Ppu[2], const char* pp_Text);
// HH:MM:SS (9 bytes with the end).
void aoc1_12Int2TimeDisplayFormat(char* pp_Out, u32 vp_Seconds);
// Decimal digits (11 bytes with the end); the digit count.
u32 aoc1_13Int2String(char* pp_Out, u32 vp_Value);
extern u8 gv_LenCurrency;
// The credit left under ACMmax: the currency text with a valid price, else
// the units. False (and an empty text) without advice of charge or with the
// maximum below the accumulated cost. pp_Out holds AOC_COST_TEXT bytes.
bool aoc1_RemainingCreditText(char* pp_Out);
// The call-log menu offers the call-cost item (the card offers advice of
// charge and its service profile allows it).
u8 get_aoc_number_of_menu();
