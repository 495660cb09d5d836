// Task descriptors and process arrays of every task, and the initial
// state tables and process functions they name.
#pragma once

#include "rtkproc.h"

// Shared declarations that join the task table to the modules whose processes it hosts. A module
// defines its initial state table or process function under the name given here, and the task
// table takes its address to build the descriptors. The contexts go the other way: the task table
// defines them, and this header makes them visible elsewhere. The extern declarations matter for
// the constants, because a const object at namespace scope is otherwise private to its source
// file; a file that defines one must include this header first, or the link fails.
extern const t_TaskDescriptor TaskDesc1, TaskDesc2, TaskDesc3, TaskDesc4, TaskDesc5, TaskDesc6,
    TaskDesc7, TaskDesc8, TaskDesc9, TaskDesc10, TaskDesc11, TaskDesc12, TaskDesc13, TaskDesc14,
    TaskDesc15, TaskDesc16, TaskDesc17, TaskDesc18, TaskDesc19, TaskDesc20, TaskDesc21,
    TaskDesc22, TaskDesc23, TaskDesc24, TaskDesc25, TaskDesc26, TaskDesc27, TaskDesc28,
    TaskDesc29, TaskDesc30, TaskDesc31, TaskDesc32, TaskDesc33;
// Indexed by process number, with the bound as part of the type. It stays constant; the kernel's
// working copy is made from it by the function below.
extern const t_ProcessTaskSpecification s_ProcessImplementationTable_const[RTK_NB_PROCESS_IN_SYS];
// Copies the constant process table into the kernel's RAM table.
u16 Rtk06_1CreateRamProcessTable();

// Initial states of the table-driven processes.
extern const t_OperationDescriptor s_l2m_NULL[];
// The bounds are left open, so each module chooses its number of rows and sizeof cannot be used on
// these names. The length has to be recognised from the rows themselves: the tables in
// rtk06pending.cpp all end with an RTK_OP_DEFAULT row. A table may have only one definition in the
// program, so when a module brings its own, the placeholder there has to go or the link reports a
// duplicate.
extern const t_OperationDescriptor s_mac_WaitingInfos[];
extern const t_OperationDescriptor s_rrm_Null[];
extern const t_OperationDescriptor s_rlp_Close[];
extern const t_OperationDescriptor s_fax_Close[];
extern const t_OperationDescriptor s_rlu_UplinkIdle[];
extern const t_OperationDescriptor s_rld_Idle[];
extern const t_OperationDescriptor s_ha2d_Idle[];
// Initial state of CYC, not of ENV, in spite of the prefix. ENV starts in the next one.
extern const t_OperationDescriptor s_env_CycProc[];
extern const t_OperationDescriptor s_env_Init[];
extern const t_OperationDescriptor s_hacd_NotInitialised[];
extern const t_OperationDescriptor s_mel_INIT[];
extern const t_OperationDescriptor s_hau_Idle[];
extern const t_OperationDescriptor s_ll_TLLIUnassigned[];
extern const t_OperationDescriptor s_llm_TLLIUnassigned[];
extern const t_OperationDescriptor s_mm_Initial[];
extern const t_OperationDescriptor s_gmm_Null[];
extern const t_OperationDescriptor s_hsmc_Off[];
// One of four initial states, with those of CYC, HBAT and MEA, that have a row answering a start
// request ahead of the default row.
extern const t_OperationDescriptor s_mis_Init[];
extern const t_OperationDescriptor s_sap_CardOff[];
extern const t_OperationDescriptor s_cmr_Idle[];
extern const t_OperationDescriptor s_cc_Null[];
extern const t_OperationDescriptor s_ss_Idle[];
extern const t_OperationDescriptor s_sms_idle[];
extern const t_OperationDescriptor s_gsms_Idle[];
extern const t_OperationDescriptor s_smr_Idle[];
extern const t_OperationDescriptor s_sm_Idle[];
extern const t_OperationDescriptor s_sn_Idle[];
extern const t_OperationDescriptor s_dsm_Close[];
extern const t_OperationDescriptor a_hkbd_Idle[];
// Initial state of HSC.
extern const t_OperationDescriptor s_lcd_IDLE[];
extern const t_OperationDescriptor s_clk_INIT_CLK[];
extern const t_OperationDescriptor ar_acc_FirstState[];
extern const t_OperationDescriptor s_FMM_Init[];
extern const t_OperationDescriptor ar_spe_Init[];
extern const t_OperationDescriptor a_spm_InitWithoutSmsPpMt[];
extern const t_OperationDescriptor a_spb_InitIdle[];
extern const t_OperationDescriptor a_spp_Init[];
extern const t_OperationDescriptor a_spd_InitProcess[];
extern const t_OperationDescriptor ar_sps_Idle[];
extern const t_OperationDescriptor a_spn_Init[];
extern const t_OperationDescriptor a_spc_Init[];
extern const t_OperationDescriptor a_spo_Idle[];
extern const t_OperationDescriptor ar_smm_Init[];
extern const t_OperationDescriptor a_spg_Init[];
extern const t_OperationDescriptor a_dcm_Controller[];
// Initial state of MMI.
extern const t_OperationDescriptor a_lk_StandbyLook[];
extern const t_OperationDescriptor a_atp_Init[];
extern const t_OperationDescriptor a_atpctm_Idle[];
extern const t_OperationDescriptor a_stk_Init[];
extern const t_OperationDescriptor a_edp_StandbyEd[];
extern const t_OperationDescriptor s_wcr_Terminated[];
extern const t_OperationDescriptor s_wnt_IDLE[];
extern const t_OperationDescriptor s_hbat_INIT[];
// Initial state of TD_SC.
extern const t_OperationDescriptor s_tra_INIT[];
extern const t_OperationDescriptor s_tat_INIT[];
extern const t_OperationDescriptor s_mat_INIT[];
// Initial state of KDT. MAT uses the table above, so the two are not successive states of one
// process.
extern const t_OperationDescriptor s_mat_OFF[];
// Initial state of FM.
extern const t_OperationDescriptor s_hfm_IDLE[];
// Initial state of PPPS in task 19; PPP in task 13 has no state table.
extern const t_OperationDescriptor s_ppp_LinkDead[];
extern const t_OperationDescriptor s_dsl_Idle[];
extern const t_OperationDescriptor s_sl3_IDLE[];
extern const t_OperationDescriptor s_hi2c_Idle[];
extern const t_OperationDescriptor s_heci_Idle[];
extern const t_OperationDescriptor a_spa_Ready[];
extern const t_OperationDescriptor ar_mea_Init[];
extern const t_OperationDescriptor a_cust1_Init[];
extern const t_OperationDescriptor a_cust2_Init[];
extern const t_OperationDescriptor a_cust3_Init[];
extern const t_OperationDescriptor a_cust4_Init[];
extern const t_OperationDescriptor a_mmsctr_Init[];
extern const t_OperationDescriptor a_mmspci_Idle[];
extern const t_OperationDescriptor a_mmsmedia_Idle[];
extern const t_OperationDescriptor ar_mmssm_Init[];
extern const t_OperationDescriptor s_dfrg_Idle[];
extern const t_OperationDescriptor a_imc_Init[];
extern const t_OperationDescriptor ar_smo_Init[];
extern const t_OperationDescriptor ar_smb_Init[];
extern const t_OperationDescriptor ar_gc_Idle[];
extern const t_OperationDescriptor s_mmsnet_NULL[];
extern const t_OperationDescriptor s_tipc_init[];

// Plain function processes, called for every object they receive.
const t_OperationDescriptor* dkb0_3TreatKeyAction(t_RtkObject* pp_Object);
// The signature must stay the one the descriptor's function pointer expects, which is also that of
// an action in a state table. This function and the two after it currently ignore the object and
// return null.
const t_OperationDescriptor* fVmi05_02FssFvmInterfaceProcess(t_RtkObject* pp_Object);
const t_OperationDescriptor* dnr0_1TreatEvent(t_RtkObject* pp_Object);
// Runs as process TD_PC, the last entry of task 17.
const t_OperationDescriptor* x15g_1MsgTmpBuffer(t_RtkObject* pp_Object);

// Contexts of the table-driven processes.
extern t_FsmCtx s_PROCESS_L2M;
// One context for each table-driven process, defined in rtk06tasktab.cpp and zero at program
// start. The initial state is not stored in it there; it stands beside the context's address in
// the process descriptor. Function processes and those of tasks 1, 13 and 24 have none, so a new
// table-driven process needs a declaration here, a definition there and an initial state table.
extern t_FsmCtx s_PROCESS_MAC;
extern t_FsmCtx s_PROCESS_RR;
extern t_FsmCtx s_PROCESS_RLP;
extern t_FsmCtx s_PROCESS_FAX;
extern t_FsmCtx s_PROCESS_RLU;
extern t_FsmCtx s_PROCESS_RLD;
extern t_FsmCtx s_PROCESS_HA2D;
extern t_FsmCtx s_PROCESS_CYC;
extern t_FsmCtx s_PROCESS_ENV;
extern t_FsmCtx s_PROCESS_HACD;
extern t_FsmCtx s_PROCESS_MEL;
extern t_FsmCtx s_PROCESS_HAU;
extern t_FsmCtx s_PROCESS_LL;
extern t_FsmCtx s_PROCESS_LLM;
extern t_FsmCtx s_PROCESS_MM;
extern t_FsmCtx s_PROCESS_GMM;
extern t_FsmCtx s_PROCESS_HSMC;
extern t_FsmCtx s_PROCESS_MIS;
extern t_FsmCtx s_PROCESS_SAP;
extern t_FsmCtx s_PROCESS_CMR;
extern t_FsmCtx s_PROCESS_CC;
extern t_FsmCtx s_PROCESS_SS;
extern t_FsmCtx s_PROCESS_SMS;
extern t_FsmCtx s_PROCESS_GSMS;
extern t_FsmCtx s_PROCESS_SMR;
extern t_FsmCtx s_PROCESS_SM;
extern t_FsmCtx s_PROCESS_SN;
extern t_FsmCtx s_PROCESS_DSM;
// DKBD, the other keyboard process in task 11, is a plain function and has no context to declare.
extern t_FsmCtx s_PROCESS_HKBD;
extern t_FsmCtx s_PROCESS_HSC;
extern t_FsmCtx s_PROCESS_CLK;
extern t_FsmCtx s_PROCESS_ACC;
extern t_FsmCtx s_PROCESS_FMM;
extern t_FsmCtx s_PROCESS_SPE;
extern t_FsmCtx s_PROCESS_SPM;
extern t_FsmCtx s_PROCESS_SPB;
extern t_FsmCtx s_PROCESS_SPP;
extern t_FsmCtx s_PROCESS_SPD;
extern t_FsmCtx s_PROCESS_SPS;
extern t_FsmCtx s_PROCESS_SPN;
extern t_FsmCtx s_PROCESS_SPC;
extern t_FsmCtx s_PROCESS_SPO_N;
extern t_FsmCtx s_PROCESS_SMM;
extern t_FsmCtx s_PROCESS_SPG;
extern t_FsmCtx s_PROCESS_DCM;
extern t_FsmCtx s_PROCESS_MMI;
extern t_FsmCtx s_PROCESS_ATP_PS;
extern t_FsmCtx s_PROCESS_ATPCTM;
extern t_FsmCtx s_PROCESS_STK;
extern t_FsmCtx s_PROCESS_EDP;
extern t_FsmCtx s_PROCESS_WCTR;
extern t_FsmCtx s_PROCESS_WNET;
extern t_FsmCtx s_PROCESS_HBAT;
extern t_FsmCtx s_PROCESS_TD_SC;
extern t_FsmCtx s_PROCESS_TAT;
extern t_FsmCtx s_PROCESS_MAT;
// Separate from the context of MAT, although both processes start in tables with the same prefix.
extern t_FsmCtx s_PROCESS_KDT;
extern t_FsmCtx s_PROCESS_FM;
extern t_FsmCtx s_PROCESS_PPPS;
extern t_FsmCtx s_PROCESS_DSL;
extern t_FsmCtx s_PROCESS_SL3;
extern t_FsmCtx s_PROCESS_HI2C;
extern t_FsmCtx s_PROCESS_HECI;
extern t_FsmCtx s_PROCESS_SPA;
extern t_FsmCtx s_PROCESS_MEA;
extern t_FsmCtx s_PROCESS_ADD_PROC_CUST1;
extern t_FsmCtx s_PROCESS_ADD_PROC_CUST2;
extern t_FsmCtx s_PROCESS_ADD_PROC_CUST3;
extern t_FsmCtx s_PROCESS_ADD_PROC_CUST4;
extern t_FsmCtx s_PROCESS_MMS;
extern t_FsmCtx s_PROCESS_MMSPCI;
extern t_FsmCtx s_PROCESS_MMSMEDIA;
extern t_FsmCtx s_PROCESS_MMSSM;
extern t_FsmCtx s_PROCESS_DFRG;
extern t_FsmCtx s_PROCESS_IRMC;
extern t_FsmCtx s_PROCESS_SMO;
extern t_FsmCtx s_PROCESS_SMPB;
extern t_FsmCtx s_PROCESS_GC;
extern t_FsmCtx s_PROCESS_MMSNET;
extern t_FsmCtx s_PROCESS_TIPC;

