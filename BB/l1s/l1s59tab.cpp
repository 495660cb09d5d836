// Length and queue of every MP_ operation type.
#include "l1smsg.h"

namespace {

template <typename T>
constexpr t_l1s_MsgConvert M(u16 vp_Queue) {
  return {static_cast<u16>(sizeof(t_l1s_Header) + sizeof(T)), vp_Queue};
}
// Records of the packet data path to MAC and RLC, at their allocated sizes.
constexpr t_l1s_MsgConvert P(u16 vp_Length) { return {vp_Length, 6}; }

}  // namespace

const t_l1s_MsgConvert a_l1s_MsgConvert[L1S_NB_MSG] = {
    M<t_error_ind>(0),                      // 0x5900 MP_error_ind
    M<t_CBCH_read_req>(0),                  // 0x5901 MP_CBCH_read_req
    M<t_default>(0),                        // 0x5902 MP_CBCH_read_cnf
    M<t_CBCH_skip_stop_req>(0),             // 0x5903 MP_CBCH_skip_stop_req
    M<t_default>(0),                        // 0x5904 MP_CBCH_skip_stop_cnf
    M<t_stop_rach_req>(0),                  // 0x5905 MP_stop_rach_req
    M<t_default>(0),                        // 0x5906 MP_stop_rach_cnf
    M<t_chan_mode_req>(0),                  // 0x5907 MP_chan_mode_req
    M<t_default>(0),                        // 0x5908 MP_chan_mode_cnf
    M<t_ciphering_req>(0),                  // 0x5909 MP_ciphering_req
    M<t_default>(0),                        // 0x590A MP_ciphering_cnf
    M<t_freq_redef_req>(0),                 // 0x590B MP_freq_redef_req
    M<t_default>(0),                        // 0x590C MP_freq_redef_cnf
    M<t_HO_end_req>(0),                     // 0x590D MP_HO_end_req
    M<t_default>(0),                        // 0x590E MP_HO_end_cnf
    M<t_mode_CCCH_req>(0),                  // 0x590F MP_mode_CCCH_req
    M<t_default>(0),                        // 0x5910 MP_mode_CCCH_cnf
    M<t_mode_idle_req>(0),                  // 0x5911 MP_mode_idle_req
    M<t_default>(0),                        // 0x5912 MP_mode_idle_cnf
    M<t_mode_null_req>(0),                  // 0x5913 MP_mode_null_req
    M<t_default>(0),                        // 0x5914 MP_mode_null_cnf
    M<t_mode_SDCCH_req>(0),                 // 0x5915 MP_mode_SDCCH_req
    M<t_mode_SDCCH_cnf>(0),                 // 0x5916 MP_mode_SDCCH_cnf
    M<t_mode_TCH_req>(0),                   // 0x5917 MP_mode_TCH_req
    M<t_mode_TCH_cnf>(0),                   // 0x5918 MP_mode_TCH_cnf
    M<t_mod_sysinfo_req>(0),                // 0x5919 MP_mod_sysinfo_req
    M<t_default>(0),                        // 0x591A MP_mod_sysinfo_cnf
    M<t_new_ba_req>(0),                     // 0x591B MP_new_BA_req
    M<t_default>(0),                        // 0x591C MP_new_BA_cnf
    M<t_sysinfo_dec_req>(0),                // 0x591D MP_sysinfo_dec_req
    M<t_default>(0),                        // 0x591E MP_sysinfo_dec_cnf
    M<t_test_req>(0),                       // 0x591F MP_test_req
    M<t_default>(0),                        // 0x5920 MP_test_cnf
    M<t_paging_mode_ind>(4),                // 0x5921 MP_paging_mode_ind
    M<t_rx_BCCH_ind>(4),                    // 0x5922 MP_rx_BCCH_ind
    M<t_CBCH_ind>(4),                       // 0x5923 MP_rx_CBCH_ind
    M<t_DCCH_ind>(4),                       // 0x5924 MP_rx_DCCH_ind
    M<t_PAGCH_ind>(4),                      // 0x5925 MP_rx_PAGCH_ind
    M<t_tx_DCCH_req>(4),                    // 0x5926 MP_tx_DCCH_req
    M<t_aloha_51_ind>(4),                   // 0x5927 MP_aloha_51_ind
    M<t_meas_ind>(5),                       // 0x5928 MP_meas_ind
    M<t_SACCH_ind>(5),                      // 0x5929 MP_rx_SACCH_ind
    M<t_tx_DCCH_req>(5),                    // 0x592A MP_tx_SACCH_req
    M<t_freq_req>(1),                       // 0x592B MP_freq_est_req
    M<t_freq_cnf>(1),                       // 0x592C MP_freq_est_cnf
    M<t_power_req>(1),                      // 0x592D MP_power_req
    M<t_power_cnf>(1),                      // 0x592E MP_power_cnf
    M<t_BCCH_req>(1),                       // 0x592F MP_rx_BCCH_req
    M<t_rx_BCCH_cnf>(1),                    // 0x5930 MP_rx_BCCH_cnf
    M<t_rx_FCH_req>(1),                     // 0x5931 MP_rx_FCH_req
    M<t_FCH_cnf>(1),                        // 0x5932 MP_rx_FCH_cnf
    M<t_rx_SCH_req>(1),                     // 0x5933 MP_rx_SCH_req
    M<t_SCH_cnf>(1),                        // 0x5934 MP_rx_SCH_cnf
    M<t_pack_mode_idle_51_req>(0),          // 0x5935 MP_pack_mode_idle_51_req
    M<t_default>(0),                        // 0x5936 MP_pack_mode_idle_51_cnf
    M<t_pack_mode_idle_52_req>(0),          // 0x5937 MP_pack_mode_idle_52_req
    M<t_default>(0),                        // 0x5938 MP_pack_mode_idle_52_cnf
    M<t_pack_mode_CCCH_req>(0),             // 0x5939 MP_pack_mode_CCCH_req
    M<t_default>(0),                        // 0x593A MP_pack_mode_CCCH_cnf
    M<t_pack_mode_PCCCH_req>(0),            // 0x593B MP_pack_mode_PCCCH_req
    M<t_default>(0),                        // 0x593C MP_pack_mode_PCCCH_cnf
    M<t_pack_update_PCCCH_req>(0),          // 0x593D MP_pack_update_PCCCH_req
    M<t_default>(0),                        // 0x593E MP_pack_update_PCCCH_cnf
    M<t_pack_mode_transfer_req>(0),         // 0x593F MP_pack_mode_transfer_req
    M<t_pack_mode_transfer_cnf>(0),         // 0x5940 MP_pack_mode_transfer_cnf
    M<t_pack_update_transfer_req>(0),       // 0x5941 MP_pack_update_transfer_req
    M<t_default>(0),                        // 0x5942 MP_pack_update_transfer_cnf
    M<t_pack_mode_ul_single_block_req>(0),  // 0x5943 MP_pack_mode_ul_single_block_req
    M<t_default>(0),                        // 0x5944 MP_pack_mode_ul_single_block_cnf
    M<t_pack_mode_ctrl_ack_req>(0),         // 0x5945 MP_pack_mode_ctrl_ack_req
    M<t_default>(0),                        // 0x5946 MP_pack_mode_ctrl_ack_cnf
    M<t_pack_mode_dl_single_block_req>(0),  // 0x5947 MP_pack_mode_dl_single_block_req
    M<t_default>(0),                        // 0x5948 MP_pack_mode_dl_single_block_cnf
    M<t_default>(0),                        // 0x5949 MP_pack_start_repeat_alloc_ind
    M<t_pack_start_repeat_alloc_req>(0),    // 0x594A MP_pack_start_repeat_alloc_req
    M<t_default>(0),                        // 0x594B MP_pack_start_repeat_alloc_cnf
    M<t_pack_stop_repeat_alloc_req>(0),     // 0x594C MP_pack_stop_repeat_alloc_req
    M<t_default>(0),                        // 0x594D MP_pack_stop_repeat_alloc_cnf
    M<t_pack_pdch_release_req>(0),          // 0x594E MP_pack_PDCH_release_req
    M<t_default>(0),                        // 0x594F MP_pack_PDCH_release_cnf
    M<t_pack_si_decode_req>(0),             // 0x5950 MP_pack_si_decode_req
    M<t_default>(0),                        // 0x5951 MP_pack_si_decode_cnf
    M<t_pack_psi_decode_req>(0),            // 0x5952 MP_pack_psi_decode_req
    M<t_default>(0),                        // 0x5953 MP_pack_psi_decode_cnf
    M<t_pack_update_TA_Tx_req>(0),          // 0x5954 MP_pack_update_TA_Tx_req
    M<t_default>(0),                        // 0x5955 MP_pack_update_TA_Tx_cnf
    M<t_pack_nc12_meas_req>(0),             // 0x5956 MP_pack_nc12_meas_req
    M<t_default>(0),                        // 0x5957 MP_pack_nc12_meas_cnf
    M<t_pack_int_meas_req>(0),              // 0x5958 MP_pack_int_meas_req
    M<t_default>(0),                        // 0x5959 MP_pack_int_meas_cnf
    M<t_pack_ext_meas_req>(0),              // 0x595A MP_pack_ext_meas_req
    M<t_default>(0),                        // 0x595B MP_pack_ext_meas_cnf
    M<t_pack_error_ind>(0),                 // 0x595C MP_pack_error_ind
    M<t_pack_stop_prach_req>(0),            // 0x595D MP_pack_stop_prach_req
    M<t_default>(0),                        // 0x595E MP_pack_stop_prach_cnf
    M<t_pack_test_req>(0),                  // 0x595F MP_pack_test_req
    M<t_default>(0),                        // 0x5960 MP_pack_test_cnf
    {20, 0},                                // 0x5961 MP_pack_update_TLLI_req
    {16, 0},                                // 0x5962 MP_pack_update_TLLI_cnf
    M<t_pack_aloha_51_ind>(4),              // 0x5963 MP_pack_aloha_51_ind
    M<t_pack_aloha_52_ind>(4),              // 0x5964 MP_pack_aloha_52_ind
    M<t_pack_rx_PBCCH_ind>(4),              // 0x5965 MP_pack_rx_PBCCH_ind
    M<t_pack_meas_ind>(5),                  // 0x5966 MP_pack_meas_ind
    M<t_pack_nc12_meas_ind>(5),             // 0x5967 MP_pack_nc12_meas_ind
    M<t_pack_ext_meas_ind>(5),              // 0x5968 MP_pack_ext_meas_ind
    M<t_pack_rx_AGC_req>(1),                // 0x5969 MP_pack_rx_AGC_req
    M<t_pack_rx_AGC_cnf>(1),                // 0x596A MP_pack_rx_AGC_cnf
    M<t_pack_power_req>(2),                 // 0x596B MP_pack_power_req
    M<t_pack_power_cnf>(2),                 // 0x596C MP_pack_power_cnf
    M<t_pack_rx_BCCH_req>(2),               // 0x596D MP_pack_rx_BCCH_req
    M<t_pack_rx_BCCH_cnf>(2),               // 0x596E MP_pack_rx_BCCH_cnf
    P(52),                                  // 0x596F MP_pack_tx_PDCH_req
    P(32),                                  // 0x5970 MP_pack_tx_PDCH_cnf
    P(12),                                  // 0x5971 MP_pack_clr_PDCH_req
    P(16),                                  // 0x5972 MP_pack_clr_PDCH_cnf
    P(68),                                  // 0x5973 MP_pack_rx_PDCH_ind
    P(24),                                  // 0x5974 MP_pack_rx_PCCCH_ind
    P(16),                                  // 0x5975 MP_pack_exhaust_alloc_ind
    P(20),                                  // 0x5976 MP_pack_tx_PDCH_rej
    P(16),                                  // 0x5977 MP_pack_T3180_expiry_ind
    M<t_temp_meas_cnf>(3),                  // 0x5978 MP_temp_meas_cnf
    M<t_default>(3),                        // 0x5979 MP_temp_meas_req
};
