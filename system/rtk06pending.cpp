// Processes whose own code is not part of the system yet: each initial
// state holds only the default row, and each function does nothing. A
// process leaves this list when its module defines its own. The few that
// the environment's start sequence waits for answer its request, with an
// empty or zero body, and do nothing else.
#include <cstring>

#include "rtk06tasktab.h"
#include "rtke.h"

#define RTK_DEFAULT_ONLY(name) \
  const t_OperationDescriptor name[] = {{{nullptr}, nullptr, RTK_OP_DEFAULT}}

namespace {
struct t_Answer {
  t_OperationType v_Request, v_Answer;
  u16 v_Length;
};
// Power-amplifier identity (CYC), medium manager (MIS), application area
// (MEA), battery process start (HBAT: type, test flag and vibrator 0).
const t_Answer ka_Answers[] = {
    {0x0998, 0x0999, 8}, {0x64A0, 0x64A1, 8}, {0x0A26, 0x0A27, 8}, {0x3A00, 0x3A01, 12},
};

const t_OperationDescriptor* Answer(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Request = pp_Object->u_ReceivedObj.p_MessageAddress;
  for (const t_Answer& a : ka_Answers) {
    if (a.v_Request != pl_Request->v_OperationType) continue;
    t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(a.v_Length));
    if (pl_Msg == nullptr) return nullptr;
    std::memset(pl_Msg, 0, a.v_Length);
    pl_Msg->v_Length = a.v_Length;
    Rtk05_2SendMsgToProcess(pl_Request->s_Receiver, pl_Request->s_Transmitter, a.v_Answer, pl_Msg);
  }
  return nullptr;
}
}  // namespace

#define RTK_ANSWERS(name, request)                                              \
  const t_OperationDescriptor name[] = {{{Answer}, nullptr, request},          \
                                        {{nullptr}, nullptr, RTK_OP_DEFAULT}}

RTK_DEFAULT_ONLY(s_l2m_NULL);
RTK_DEFAULT_ONLY(s_mac_WaitingInfos);
RTK_DEFAULT_ONLY(s_rrm_Null);
RTK_DEFAULT_ONLY(s_rlp_Close);
RTK_DEFAULT_ONLY(s_fax_Close);
RTK_DEFAULT_ONLY(s_rlu_UplinkIdle);
RTK_DEFAULT_ONLY(s_rld_Idle);
RTK_DEFAULT_ONLY(s_ha2d_Idle);
RTK_ANSWERS(s_env_CycProc, 0x0998);
RTK_DEFAULT_ONLY(s_hacd_NotInitialised);
RTK_DEFAULT_ONLY(s_mel_INIT);
RTK_DEFAULT_ONLY(s_ll_TLLIUnassigned);
RTK_DEFAULT_ONLY(s_llm_TLLIUnassigned);
RTK_DEFAULT_ONLY(s_mm_Initial);
RTK_DEFAULT_ONLY(s_gmm_Null);
RTK_ANSWERS(s_mis_Init, 0x64A0);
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
RTK_ANSWERS(s_hbat_INIT, 0x3A00);
RTK_DEFAULT_ONLY(s_tra_INIT);
RTK_DEFAULT_ONLY(s_tat_INIT);
RTK_DEFAULT_ONLY(s_mat_INIT);
RTK_DEFAULT_ONLY(s_mat_OFF);
RTK_DEFAULT_ONLY(s_hfm_IDLE);
RTK_DEFAULT_ONLY(s_ppp_LinkDead);
RTK_DEFAULT_ONLY(s_dsl_Idle);
RTK_DEFAULT_ONLY(s_sl3_IDLE);
RTK_DEFAULT_ONLY(a_spa_Ready);
RTK_ANSWERS(ar_mea_Init, 0x0A26);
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

const t_OperationDescriptor* fVmi05_02FssFvmInterfaceProcess(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* dnr0_1TreatEvent(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* x15g_1MsgTmpBuffer(t_RtkObject*) { return nullptr; }
