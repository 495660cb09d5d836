// Modes in which the checked messages may arrive; sorted by type.
#include "l1aint.h"

namespace {
// Turns a mode number into its mask bit: 0 gives 0x01 and 7 gives 0x80, so eight modes fill the
// byte.
constexpr u8 B(u8 vp_Mode) { return static_cast<u8>(1u << vp_Mode); }
constexpr u8 W = B(L1A_W), S = B(L1A_S), I = B(L1A_I), F = B(L1A_F), D = B(L1A_D), PI = B(L1A_PI),
             PF = B(L1A_PF), PT = B(L1A_PT);
constexpr u8 ALL = 0xFF;
// MP_error_ind is checked as 0x8100 | error.
constexpr u16 E(u16 vp_Error) { return static_cast<u16>(0x8100 | vp_Error); }
}  // namespace

// Each row holds the type, the serial of the report and the permitted modes. Rows must ascend by
// type, since FindCheckRow halves the table; a misplaced row may not be found, and its message
// would then pass unchecked. Serials are shared by rows with the same mode set, so a report shows
// the set and not the message.
const t_l1a_CheckRow a_l1a_CheckTable[] = {
    {PH_SYS_DECODE_REQ, 3, I},
    {PH_FULL_CCCH_REQ, 7, I | F | PI | PF},
    {PH_DEDICATED_REQ, 9, F | D | PF},
    {PH_HO_END_REQ, 6, D},
    {PH_REESTAB_REQ, 6, D},
    {PH_MOD_SYSINFO_REQ, 6, D},
    {PH_MOD_CHANNEL_REQ, 6, D},
    {PH_MOD_ALLOC_REQ, 6, D},
    {PH_CIPHERING_REQ, 6, D},
    {PH_SMSCB_READ_REQ, 2, I | PI},
    {PH_SMSCB_STOP_REQ, 2, I | PI},
    {PH_SMSCB_SKIP_REQ, 2, I | PI},
    {PH_TEST_MODE_REQ, 6, D},
    {PH_STOP_RACH_REQ, 5, F | PF},
    {MP_CBCH_read_cnf, 2, I | PI},
    {MP_CBCH_skip_stop_cnf, 2, I | PI},
    {MP_stop_rach_cnf, 5, F | PF},
    {MP_chan_mode_cnf, 6, D},
    {MP_ciphering_cnf, 6, D},
    {MP_freq_redef_cnf, 10, ALL & ~F},
    {MP_HO_end_cnf, 6, D},
    {MP_mode_CCCH_cnf, 7, I | F | PI | PF},
    {MP_mode_SDCCH_cnf, 9, F | D | PF},
    {MP_mode_TCH_cnf, 9, F | D | PF},
    {MP_mod_sysinfo_cnf, 6, D},
    {MP_test_cnf, 6, D},
    {MP_paging_mode_ind, 4, I | PI},
    {MP_rx_BCCH_ind, 7, I | F | PI | PF},
    {MP_rx_CBCH_ind, 2, I | PI},
    {MP_rx_DCCH_ind, 6, D},
    {MP_rx_PAGCH_ind, 7, I | F | PI | PF},
    {MP_meas_ind, 8, I | F | PI | PF},
    {MP_rx_SACCH_ind, 6, D},
    {MP_power_cnf, 10, ALL & ~F},
    {MP_rx_BCCH_cnf, 11, ALL & ~D},
    {E(L1_ERR_DSC), 8, I | F | PI | PF},
    {E(L1_ERR_RLT), 6, D},
    {E(L1_ERR_INIT_SYNC), 1, W | S},
    {E(L1_ERR_DEDICATED), 6, D},
    {E(L1_ERR_NCELL_BCCH), 8, I | F | PI | PF},
};
// Taken from the array itself, so a new row needs no second edit.
const u32 v_l1a_CheckRows = sizeof a_l1a_CheckTable / sizeof a_l1a_CheckTable[0];

// Stops the build if W, S or PT is renumbered, as l1a0_0CheckMsg shifts by the mode number.
static_assert(PT == 0x80 && W == 1 && S == 2);
