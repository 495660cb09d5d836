// The network module's scripts and its table bounds. The registration
// indications run the module's entries and redraw the operator line; the
// menus, the manual search screens, their cancels and the band screens are
// not built yet.
#include "netint.h"

const u16 gv_gui_MaxPLMN = NET_PLMN_ROWS - 1;
const u16 gv_gui_MaxPLMN_ForUSA = NET_PLMN_USA_ROWS - 1;

namespace {
constexpr t_mcc If(u16 vp_Code, const t_mcc* pp_Target) { return {MCC_IF, SG_NET, vp_Code, 0, 0, pp_Target, 0}; }
constexpr t_mcc Task(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) { return {MCC_TASK, SG_NET, vp_Code, a3, a4, nullptr, 0}; }
constexpr t_mcc Ip(u16 vp_Code) { return {MCC_IP, SG_NET, vp_Code, 0, 0, nullptr, 0}; }
constexpr t_mcc Call(const t_mcc* pp_Script) { return {MCC_CALL, 0, 0, 0, 0, pp_Script, 0}; }
constexpr t_mcc k_Return = {MCC_RETURN, 0, 0, 0, 0, nullptr, 0};
constexpr t_mcc k_Exit = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
enum : u16 { TXT_SEARCHING = 733, TXT_LIMITED_SERVICE = 736 };
}  // namespace

const t_mcc ga_net_mcc[NET_NB_MCC] = {
    // mcc_net_main_menu
    MCC_PLACEHOLDER,
    // mcc_net_disp_plmn: the name when registered, "Searching" while a
    // registration runs, "Limited service" without one
    If(3, &ga_net_mcc[7]),
    If(5, &ga_net_mcc[9]),
    If(2, &ga_net_mcc[11]),
    If(1, &ga_net_mcc[11]),
    If(6, &ga_net_mcc[11]),
    k_Return,
    Task(0),
    k_Return,
    Task(2, 0, TXT_SEARCHING),
    k_Return,
    Task(2, 0, TXT_LIMITED_SERVICE),
    k_Return,
    // mcc_net_cancel_manual_register_from_folder_off
    MCC_PLACEHOLDER,
    MCC_PLACEHOLDER,
    // mcc_net_cancel_manual_search_from_folder_off
    MCC_PLACEHOLDER,
    MCC_PLACEHOLDER,
    // mcc_net_check_no_reg_ind
    Ip(1),
    Call(mcc_net_disp_plmn),
    k_Exit,
    // mcc_net_confirm_scan_network
    MCC_PLACEHOLDER,
    // mcc_net_no_registration_ind
    Ip(1),
    Call(mcc_net_disp_plmn),
    k_Exit,
    // mcc_net_registration_ind
    Ip(0),
    Call(mcc_net_disp_plmn),
    k_Exit,
    // mcc_net_registration_rsp
    MCC_PLACEHOLDER,
    // mcc_net_registration_start_ind
    Ip(2),
    Call(mcc_net_disp_plmn),
    k_Exit,
    // mcc_net_services_ind
    Ip(5),
    k_Exit,
    MCC_AREA_END,
};
