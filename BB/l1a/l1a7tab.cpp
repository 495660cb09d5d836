// Packet modes in which the checked messages may arrive; sorted by type.
#include "l1a8pack.h"

namespace {
// One bit per mode number, tested by l1a7_0CheckGPRSMsg with the same shift. The mask has 8 bits,
// so a mode above 7 could not be expressed.
constexpr u8 B(u8 vp_Mode) { return static_cast<u8>(1u << vp_Mode); }
constexpr u8 PI = B(L1A_PI), PF = B(L1A_PF), PT = B(L1A_PT);
// Allows every mode but L1A_W, including those outside the packet modes. The 0xFF cuts the
// inverted value, which is a wider int, back to the mask's 8 bits.
constexpr u8 NOT_W = static_cast<u8>(0xFF & ~B(L1A_W));
// MP_pack_error_ind is checked as 0x8100 + its cause.
constexpr u16 E(u16 vp_Cause) { return static_cast<u16>(0x8100 + vp_Cause); }
}  // namespace

// A row holds the type, the serial shown in the blocking code and the allowed modes. The serial
// plays no part in the decision, so rows with the same modes may differ in it. FindRow goes
// through the rows in turn and takes the first match, so a second row for a type would have no
// effect. A type without a row is accepted in every mode, so a message to be restricted must be
// entered here.
const t_l1a_CheckRow a_l1a_GprsCheckTable[] = {
    {PH_PACK_ERROR_IND, 6, PI | PF | PT},
    {PH_PACK_EXT_MEAS_REQ, 3, PI | PF},
    {PH_PACK_IDLE_51_REQ, 7, NOT_W},
    {PH_PACK_IDLE_52_REQ, 7, NOT_W},
    {PH_PACK_INT_MEAS_REQ, 6, PI | PF | PT},
    {PH_PACK_NC12_MEAS_REQ, 6, PI | PF | PT},
    {PH_PACK_PSI_DECODE_REQ, 5, PI | PT},
    {PH_PACK_READ_NEAR_BCCH_REQ, 5, PI | PT},
    {PH_PACK_REESTAB_REQ, 6, PI | PF | PT},
    {PH_PACK_SCH_REQ, 0, PI},
    {PH_PACK_SI_DECODE_REQ, 5, PI | PT},
    {PH_PACK_UPDATE_TRANSFER_REQ, 9, PT},
    {MACPH_PACK_CTRL_ACK_REQ, 0, PI},
    {MACPH_PACK_DL_SINGLE_BLOCK_REQ, 0, PI},
    {MACPH_PACK_FULL_PCCCH_REQ, 0, PI},
    {MACPH_PACK_PDCH_RELEASE_REQ, 9, PT},
    {MACPH_PACK_REPEAT_ALLOC_REQ, 2, PT},
    {MACPH_PACK_STOP_PRACH_REQ, 1, PF},
    {MACPH_PACK_TRANSFER_REQ, 8, PI | PF | PT},
    {MACPH_PACK_UL_SINGLE_BLOCK_REQ, 1, PF},
    {MACPH_PACK_UPDATE_FULL_PCCCH_REQ, 1, PF},
    {MACPH_PACK_UPDATE_TA_TX_REQ, 4, PF | PT},
    {MACPH_PACK_TEST_MODE_REQ, 10, PT},
    {MP_pack_mode_idle_51_cnf, 7, NOT_W},
    {MP_pack_mode_idle_52_cnf, 7, NOT_W},
    {MP_pack_mode_CCCH_cnf, 3, PI | PF},
    {MP_pack_mode_PCCCH_cnf, 0, PI},
    {MP_pack_update_PCCCH_cnf, 1, PF},
    {MP_pack_mode_transfer_cnf, 8, PI | PF | PT},
    {MP_pack_update_transfer_cnf, 9, PT},
    {MP_pack_mode_ul_single_block_cnf, 1, PF},
    {MP_pack_mode_ctrl_ack_cnf, 0, PI},
    {MP_pack_mode_dl_single_block_cnf, 0, PI},
    {MP_pack_start_repeat_alloc_cnf, 2, PT},
    {MP_pack_stop_repeat_alloc_cnf, 2, PT},
    {MP_pack_PDCH_release_cnf, 9, PT},
    {MP_pack_si_decode_cnf, 0, PI},
    {MP_pack_psi_decode_cnf, 5, PI | PT},
    {MP_pack_update_TA_Tx_cnf, 4, PF | PT},
    {MP_pack_nc12_meas_cnf, 6, PI | PF | PT},
    {MP_pack_int_meas_cnf, 6, PI | PF | PT},
    {MP_pack_ext_meas_cnf, 3, PI | PF},
    {MP_pack_stop_prach_cnf, 1, PF},
    {MP_pack_test_cnf, 10, PT},
    {MP_pack_rx_PBCCH_ind, 6, PI | PF | PT},
    {MP_pack_meas_ind, 6, PI | PF | PT},
    {MP_pack_nc12_meas_ind, 6, PI | PF | PT},
    {MP_pack_ext_meas_ind, 3, PI | PF},
    {MP_pack_rx_AGC_cnf, 6, PI | PF | PT},
    {MP_pack_power_cnf, 0, PI},
    {MP_pack_rx_BCCH_cnf, 4, PI | PT},
    {E(2), 3, PI | PF},
    {E(13), 6, PI | PF | PT},
    {E(32), 6, PI | PF | PT},
    {E(33), 6, PI | PF | PT},
};
// Computed here because the table's size is known only where its rows are listed. FindRow uses it
// as its bound, so a new row is picked up without further change.
const u32 v_l1a_GprsCheckRows = sizeof a_l1a_GprsCheckTable / sizeof a_l1a_GprsCheckTable[0];
