// Processes whose own code is not part of the system yet: each initial
// state holds only the default row, and each function does nothing. A
// process leaves this list when its module defines its own.
#include "rtk06tasktab.h"

// Builds a one-row state table whose default row has neither handler nor next state, so a message
// or event reaching it runs no code and changes no state, and nothing is deferred. The single row
// also ends the search, which every table needs. A const array has internal linkage unless an
// extern declaration comes first, so each name must be declared in the included header to be
// reachable from other files. The macro leaves the semicolon to its user.
#define RTK_DEFAULT_ONLY(name) \
  const t_OperationDescriptor name[] = {{{nullptr}, nullptr, RTK_OP_DEFAULT}}

// A name defined here and again in a process's own module would clash at link time, so the line
// has to go when the real table arrives.
RTK_DEFAULT_ONLY(s_l2m_NULL);
RTK_DEFAULT_ONLY(s_mac_WaitingInfos);
RTK_DEFAULT_ONLY(s_rrm_Null);
RTK_DEFAULT_ONLY(s_rlp_Close);
RTK_DEFAULT_ONLY(s_fax_Close);
RTK_DEFAULT_ONLY(s_rlu_UplinkIdle);
RTK_DEFAULT_ONLY(s_rld_Idle);
RTK_DEFAULT_ONLY(s_ha2d_Idle);
RTK_DEFAULT_ONLY(s_env_CycProc);
RTK_DEFAULT_ONLY(s_env_Init);
RTK_DEFAULT_ONLY(s_hacd_NotInitialised);
RTK_DEFAULT_ONLY(s_mel_INIT);
RTK_DEFAULT_ONLY(s_ll_TLLIUnassigned);
RTK_DEFAULT_ONLY(s_llm_TLLIUnassigned);
RTK_DEFAULT_ONLY(s_mm_Initial);
RTK_DEFAULT_ONLY(s_gmm_Null);
RTK_DEFAULT_ONLY(s_mis_Init);
RTK_DEFAULT_ONLY(s_sap_CardOff);
RTK_DEFAULT_ONLY(s_cmr_Idle);
RTK_DEFAULT_ONLY(s_cc_Null);
RTK_DEFAULT_ONLY(s_ss_Idle);
RTK_DEFAULT_ONLY(s_sms_idle);
RTK_DEFAULT_ONLY(s_gsms_Idle);
RTK_DEFAULT_ONLY(s_smr_Idle);
RTK_DEFAULT_ONLY(s_sm_Idle);
RTK_DEFAULT_ONLY(s_sn_Idle);
RTK_DEFAULT_ONLY(s_dsm_Close);
RTK_DEFAULT_ONLY(s_clk_INIT_CLK);
RTK_DEFAULT_ONLY(ar_acc_FirstState);
RTK_DEFAULT_ONLY(ar_spe_Init);
RTK_DEFAULT_ONLY(a_spm_InitWithoutSmsPpMt);
RTK_DEFAULT_ONLY(a_spb_InitIdle);
RTK_DEFAULT_ONLY(a_spp_Init);
RTK_DEFAULT_ONLY(a_spd_InitProcess);
RTK_DEFAULT_ONLY(ar_sps_Idle);
RTK_DEFAULT_ONLY(a_spn_Init);
RTK_DEFAULT_ONLY(a_spc_Init);
RTK_DEFAULT_ONLY(a_spo_Idle);
RTK_DEFAULT_ONLY(ar_smm_Init);
RTK_DEFAULT_ONLY(a_spg_Init);
RTK_DEFAULT_ONLY(a_dcm_Controller);
RTK_DEFAULT_ONLY(a_lk_StandbyLook);
RTK_DEFAULT_ONLY(a_atp_Init);
RTK_DEFAULT_ONLY(a_atpctm_Idle);
RTK_DEFAULT_ONLY(a_stk_Init);
RTK_DEFAULT_ONLY(a_edp_StandbyEd);
RTK_DEFAULT_ONLY(s_wcr_Terminated);
RTK_DEFAULT_ONLY(s_wnt_IDLE);
RTK_DEFAULT_ONLY(s_hbat_INIT);
RTK_DEFAULT_ONLY(s_tra_INIT);
RTK_DEFAULT_ONLY(s_tat_INIT);
RTK_DEFAULT_ONLY(s_mat_INIT);
RTK_DEFAULT_ONLY(s_mat_OFF);
RTK_DEFAULT_ONLY(s_hfm_IDLE);
RTK_DEFAULT_ONLY(s_ppp_LinkDead);
RTK_DEFAULT_ONLY(s_dsl_Idle);
RTK_DEFAULT_ONLY(s_sl3_IDLE);
RTK_DEFAULT_ONLY(a_spa_Ready);
RTK_DEFAULT_ONLY(ar_mea_Init);
RTK_DEFAULT_ONLY(a_cust1_Init);
RTK_DEFAULT_ONLY(a_cust2_Init);
RTK_DEFAULT_ONLY(a_cust3_Init);
RTK_DEFAULT_ONLY(a_cust4_Init);
RTK_DEFAULT_ONLY(a_mmsctr_Init);
RTK_DEFAULT_ONLY(a_mmspci_Idle);
RTK_DEFAULT_ONLY(a_mmsmedia_Idle);
RTK_DEFAULT_ONLY(ar_mmssm_Init);
RTK_DEFAULT_ONLY(s_dfrg_Idle);
RTK_DEFAULT_ONLY(a_imc_Init);
RTK_DEFAULT_ONLY(ar_smo_Init);
RTK_DEFAULT_ONLY(ar_smb_Init);
RTK_DEFAULT_ONLY(ar_gc_Idle);
RTK_DEFAULT_ONLY(s_mmsnet_NULL);
RTK_DEFAULT_ONLY(s_tipc_init);

// These are function processes, which have no state table or instances. Their result is ignored,
// so returning null is enough, and the message needs no release here because the engine gives it
// back after the call.
const t_OperationDescriptor* fVmi05_02FssFvmInterfaceProcess(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* dnr0_1TreatEvent(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* x15g_1MsgTmpBuffer(t_RtkObject*) { return nullptr; }
