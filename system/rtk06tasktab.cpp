// The task table: which task hosts which process, at which index, and
// the process table that routes messages by process name.
#include "rtk06tasktab.h"

// Static description of which task runs which process, and the routine that hands it to the
// kernel. Every table-driven process has one context here, and a descriptor ties that context to
// its first state table; a function process has a function pointer instead. Descriptors are
// grouped into one array per task, a task descriptor points at the array and gives its length, and
// a process table leads from a process number to a task and a position in its array. The constant
// table has to be copied to RAM before anything looks processes up in the RAM copy.
t_FsmCtx s_PROCESS_L2M;
t_FsmCtx s_PROCESS_MAC;
t_FsmCtx s_PROCESS_RR;
t_FsmCtx s_PROCESS_RLP;
t_FsmCtx s_PROCESS_FAX;
t_FsmCtx s_PROCESS_RLU;
t_FsmCtx s_PROCESS_RLD;
t_FsmCtx s_PROCESS_HA2D;
t_FsmCtx s_PROCESS_CYC;
t_FsmCtx s_PROCESS_ENV;
t_FsmCtx s_PROCESS_HACD;
t_FsmCtx s_PROCESS_MEL;
t_FsmCtx s_PROCESS_HAU;
t_FsmCtx s_PROCESS_LL;
t_FsmCtx s_PROCESS_LLM;
t_FsmCtx s_PROCESS_MM;
t_FsmCtx s_PROCESS_GMM;
t_FsmCtx s_PROCESS_HSMC;
t_FsmCtx s_PROCESS_MIS;
t_FsmCtx s_PROCESS_SAP;
t_FsmCtx s_PROCESS_CMR;
t_FsmCtx s_PROCESS_CC;
t_FsmCtx s_PROCESS_SS;
t_FsmCtx s_PROCESS_SMS;
t_FsmCtx s_PROCESS_GSMS;
t_FsmCtx s_PROCESS_SMR;
t_FsmCtx s_PROCESS_SM;
t_FsmCtx s_PROCESS_SN;
t_FsmCtx s_PROCESS_DSM;
// The order follows the process numbers, but with gaps: DKBD, which sits between DSM and HKBD, is
// a function process and so has no context. The same holds for FVMI, DNR and TD_PC.
t_FsmCtx s_PROCESS_HKBD;
t_FsmCtx s_PROCESS_HSC;
t_FsmCtx s_PROCESS_CLK;
t_FsmCtx s_PROCESS_ACC;
t_FsmCtx s_PROCESS_FMM;
t_FsmCtx s_PROCESS_SPE;
t_FsmCtx s_PROCESS_SPM;
t_FsmCtx s_PROCESS_SPB;
t_FsmCtx s_PROCESS_SPP;
t_FsmCtx s_PROCESS_SPD;
t_FsmCtx s_PROCESS_SPS;
t_FsmCtx s_PROCESS_SPN;
t_FsmCtx s_PROCESS_SPC;
t_FsmCtx s_PROCESS_SPO_N;
t_FsmCtx s_PROCESS_SMM;
t_FsmCtx s_PROCESS_SPG;
t_FsmCtx s_PROCESS_DCM;
t_FsmCtx s_PROCESS_MMI;
t_FsmCtx s_PROCESS_ATP_PS;
t_FsmCtx s_PROCESS_ATPCTM;
t_FsmCtx s_PROCESS_STK;
t_FsmCtx s_PROCESS_EDP;
t_FsmCtx s_PROCESS_WCTR;
t_FsmCtx s_PROCESS_WNET;
t_FsmCtx s_PROCESS_HBAT;
t_FsmCtx s_PROCESS_TD_SC;
t_FsmCtx s_PROCESS_TAT;
t_FsmCtx s_PROCESS_MAT;
t_FsmCtx s_PROCESS_KDT;
t_FsmCtx s_PROCESS_FM;
// PPPS is the table-driven process of task 19. PPP is a separate process of task 13 and has no
// context here.
t_FsmCtx s_PROCESS_PPPS;
t_FsmCtx s_PROCESS_DSL;
t_FsmCtx s_PROCESS_SL3;
t_FsmCtx s_PROCESS_HI2C;
t_FsmCtx s_PROCESS_HECI;
t_FsmCtx s_PROCESS_SPA;
t_FsmCtx s_PROCESS_MEA;
t_FsmCtx s_PROCESS_ADD_PROC_CUST1;
t_FsmCtx s_PROCESS_ADD_PROC_CUST2;
t_FsmCtx s_PROCESS_ADD_PROC_CUST3;
t_FsmCtx s_PROCESS_ADD_PROC_CUST4;
t_FsmCtx s_PROCESS_MMS;
t_FsmCtx s_PROCESS_MMSPCI;
t_FsmCtx s_PROCESS_MMSMEDIA;
t_FsmCtx s_PROCESS_MMSSM;
t_FsmCtx s_PROCESS_DFRG;
t_FsmCtx s_PROCESS_IRMC;
t_FsmCtx s_PROCESS_SMO;
t_FsmCtx s_PROCESS_SMPB;
t_FsmCtx s_PROCESS_GC;
t_FsmCtx s_PROCESS_MMSNET;
t_FsmCtx s_PROCESS_TIPC;

namespace {

// Builds the descriptor of a table-driven process. The context pointer and the RTK_PROCESS_FSM
// kind are written together, so no array entry can pair one with the wrong kind. Being constexpr
// and fed only with addresses and constants, it lets the arrays below be initialized before any
// constructor or other start-up code runs.
constexpr t_ProcessDescriptor Fsm(t_FsmCtx* pp_Ctx, const t_OperationDescriptor* pp_Initial, u8 vp_Name) {
  return {{.p_FsmPointer = pp_Ctx}, pp_Initial, RTK_PROCESS_FSM, vp_Name};
}
// Builds the descriptor of a function process. It has no state machine, so the initial state is
// null and no context exists; code that reads a descriptor must look at the kind before it uses
// either pointer.
constexpr t_ProcessDescriptor Fn(t_FsmFunction pp_Function, u8 vp_Name) {
  return {{.p_CFunction = pp_Function}, nullptr, RTK_PROCESS_FUNCTION, vp_Name};
}

// Position in these arrays is significant: the process table refers to an entry by its index.
// Inserting or reordering an entry means changing the rows of that task in the process table, and
// adding one also means raising the count in the task descriptor. Nothing here checks that the
// three agree.
const t_ProcessDescriptor TaskImpl2[] = {
    Fsm(&s_PROCESS_L2M, s_l2m_NULL, PROCESS_L2M),
};
const t_ProcessDescriptor TaskImpl3[] = {
    Fsm(&s_PROCESS_MAC, s_mac_WaitingInfos, PROCESS_MAC),
    Fsm(&s_PROCESS_RR, s_rrm_Null, PROCESS_RR),
    Fsm(&s_PROCESS_RLP, s_rlp_Close, PROCESS_RLP),
    Fsm(&s_PROCESS_FAX, s_fax_Close, PROCESS_FAX),
};
const t_ProcessDescriptor TaskImpl4[] = {
    Fsm(&s_PROCESS_RLU, s_rlu_UplinkIdle, PROCESS_RLU),
    Fsm(&s_PROCESS_RLD, s_rld_Idle, PROCESS_RLD),
    Fsm(&s_PROCESS_HA2D, s_ha2d_Idle, PROCESS_HA2D),
};
// CYC starts in a state that answers request 0x0998, which the start sequence waits for. Its state
// table carries the env prefix, but its context is its own and not that of ENV.
const t_ProcessDescriptor TaskImpl5[] = {
    Fsm(&s_PROCESS_CYC, s_env_CycProc, PROCESS_CYC),
    Fsm(&s_PROCESS_ENV, s_env_Init, PROCESS_ENV),
    Fsm(&s_PROCESS_HACD, s_hacd_NotInitialised, PROCESS_HACD),
    Fsm(&s_PROCESS_MEL, s_mel_INIT, PROCESS_MEL),
    Fsm(&s_PROCESS_HAU, s_hau_Idle, PROCESS_HAU),
};
const t_ProcessDescriptor TaskImpl6[] = {
    Fsm(&s_PROCESS_LL, s_ll_TLLIUnassigned, PROCESS_LL),
    Fsm(&s_PROCESS_LLM, s_llm_TLLIUnassigned, PROCESS_LLM),
};
const t_ProcessDescriptor TaskImpl7[] = {
    Fsm(&s_PROCESS_MM, s_mm_Initial, PROCESS_MM),
    Fsm(&s_PROCESS_GMM, s_gmm_Null, PROCESS_GMM),
};
const t_ProcessDescriptor TaskImpl8[] = {
    Fsm(&s_PROCESS_HSMC, s_hsmc_Off, PROCESS_HSMC),
    Fsm(&s_PROCESS_MIS, s_mis_Init, PROCESS_MIS),
    Fsm(&s_PROCESS_SAP, s_sap_CardOff, PROCESS_SAP),
};
const t_ProcessDescriptor TaskImpl9[] = {
    Fsm(&s_PROCESS_CMR, s_cmr_Idle, PROCESS_CMR),
    Fsm(&s_PROCESS_CC, s_cc_Null, PROCESS_CC),
    Fsm(&s_PROCESS_SS, s_ss_Idle, PROCESS_SS),
    Fsm(&s_PROCESS_SMS, s_sms_idle, PROCESS_SMS),
    Fsm(&s_PROCESS_GSMS, s_gsms_Idle, PROCESS_GSMS),
    Fsm(&s_PROCESS_SMR, s_smr_Idle, PROCESS_SMR),
    Fsm(&s_PROCESS_SM, s_sm_Idle, PROCESS_SM),
};
const t_ProcessDescriptor TaskImpl10[] = {
    Fsm(&s_PROCESS_SN, s_sn_Idle, PROCESS_SN),
};
// Both kinds are mixed in one task. DKBD is a plain function at index 1, and it still takes up an
// index, so HKBD is 2 and HSC is 3. HSC starts in the table named s_lcd_IDLE.
const t_ProcessDescriptor TaskImpl11[] = {
    Fsm(&s_PROCESS_DSM, s_dsm_Close, PROCESS_DSM),
    Fn(dkb0_3TreatKeyAction, PROCESS_DKBD),
    Fsm(&s_PROCESS_HKBD, a_hkbd_Idle, PROCESS_HKBD),
    Fsm(&s_PROCESS_HSC, s_lcd_IDLE, PROCESS_HSC),
    Fsm(&s_PROCESS_CLK, s_clk_INIT_CLK, PROCESS_CLK),
    Fsm(&s_PROCESS_ACC, ar_acc_FirstState, PROCESS_ACC),
};
const t_ProcessDescriptor TaskImpl12[] = {
    Fsm(&s_PROCESS_FMM, s_FMM_Init, PROCESS_FMM),
    Fn(fVmi05_02FssFvmInterfaceProcess, PROCESS_FVMI),
};
// The longest array: twelve state machines, then the function process DNR at index 12. The process
// numbers run on from 38 in the same order, so SPG, number 48, is at 48 - 38 = 10.
const t_ProcessDescriptor TaskImpl14[] = {
    Fsm(&s_PROCESS_SPE, ar_spe_Init, PROCESS_SPE),
    Fsm(&s_PROCESS_SPM, a_spm_InitWithoutSmsPpMt, PROCESS_SPM),
    Fsm(&s_PROCESS_SPB, a_spb_InitIdle, PROCESS_SPB),
    Fsm(&s_PROCESS_SPP, a_spp_Init, PROCESS_SPP),
    Fsm(&s_PROCESS_SPD, a_spd_InitProcess, PROCESS_SPD),
    Fsm(&s_PROCESS_SPS, ar_sps_Idle, PROCESS_SPS),
    Fsm(&s_PROCESS_SPN, a_spn_Init, PROCESS_SPN),
    Fsm(&s_PROCESS_SPC, a_spc_Init, PROCESS_SPC),
    Fsm(&s_PROCESS_SPO_N, a_spo_Idle, PROCESS_SPO_N),
    Fsm(&s_PROCESS_SMM, ar_smm_Init, PROCESS_SMM),
    Fsm(&s_PROCESS_SPG, a_spg_Init, PROCESS_SPG),
    Fsm(&s_PROCESS_DCM, a_dcm_Controller, PROCESS_DCM),
    Fn(dnr0_1TreatEvent, PROCESS_DNR),
};
// EDP, at index 4, is the process whose key release messages the keys test counts.
const t_ProcessDescriptor TaskImpl15[] = {
    Fsm(&s_PROCESS_MMI, a_lk_StandbyLook, PROCESS_MMI),
    Fsm(&s_PROCESS_ATP_PS, a_atp_Init, PROCESS_ATP_PS),
    Fsm(&s_PROCESS_ATPCTM, a_atpctm_Idle, PROCESS_ATPCTM),
    Fsm(&s_PROCESS_STK, a_stk_Init, PROCESS_STK),
    Fsm(&s_PROCESS_EDP, a_edp_StandbyEd, PROCESS_EDP),
};
const t_ProcessDescriptor TaskImpl16[] = {
    Fsm(&s_PROCESS_WCTR, s_wcr_Terminated, PROCESS_WCTR),
    Fsm(&s_PROCESS_WNET, s_wnt_IDLE, PROCESS_WNET),
};
// MAT and KDT both start in tables with the mat prefix, but in different ones and with separate
// contexts. HBAT starts in a state that answers request 0x3A00, with its default row behind it.
const t_ProcessDescriptor TaskImpl17[] = {
    Fsm(&s_PROCESS_HBAT, s_hbat_INIT, PROCESS_HBAT),
    Fsm(&s_PROCESS_TD_SC, s_tra_INIT, PROCESS_TD_SC),
    Fsm(&s_PROCESS_TAT, s_tat_INIT, PROCESS_TAT),
    Fsm(&s_PROCESS_MAT, s_mat_INIT, PROCESS_MAT),
    Fsm(&s_PROCESS_KDT, s_mat_OFF, PROCESS_KDT),
    Fn(x15g_1MsgTmpBuffer, PROCESS_TD_PC),
};
const t_ProcessDescriptor TaskImpl18[] = {
    Fsm(&s_PROCESS_FM, s_hfm_IDLE, PROCESS_FM),
};
const t_ProcessDescriptor TaskImpl19[] = {
    Fsm(&s_PROCESS_PPPS, s_ppp_LinkDead, PROCESS_PPPS),
};
const t_ProcessDescriptor TaskImpl20[] = {
    Fsm(&s_PROCESS_DSL, s_dsl_Idle, PROCESS_DSL),
    Fsm(&s_PROCESS_SL3, s_sl3_IDLE, PROCESS_SL3),
};
const t_ProcessDescriptor TaskImpl21[] = {
    Fsm(&s_PROCESS_HI2C, s_hi2c_Idle, PROCESS_HI2C),
};
const t_ProcessDescriptor TaskImpl22[] = {
    Fsm(&s_PROCESS_HECI, s_heci_Idle, PROCESS_HECI),
};
// MEA starts in a state that answers request 0x0A26, while SPA starts with a default row alone.
const t_ProcessDescriptor TaskImpl23[] = {
    Fsm(&s_PROCESS_SPA, a_spa_Ready, PROCESS_SPA),
    Fsm(&s_PROCESS_MEA, ar_mea_Init, PROCESS_MEA),
};
const t_ProcessDescriptor TaskImpl25[] = {
    Fsm(&s_PROCESS_ADD_PROC_CUST1, a_cust1_Init, PROCESS_ADD_PROC_CUST1),
    Fsm(&s_PROCESS_ADD_PROC_CUST2, a_cust2_Init, PROCESS_ADD_PROC_CUST2),
};
const t_ProcessDescriptor TaskImpl26[] = {
    Fsm(&s_PROCESS_ADD_PROC_CUST3, a_cust3_Init, PROCESS_ADD_PROC_CUST3),
    Fsm(&s_PROCESS_ADD_PROC_CUST4, a_cust4_Init, PROCESS_ADD_PROC_CUST4),
};
const t_ProcessDescriptor TaskImpl27[] = {
    Fsm(&s_PROCESS_MMS, a_mmsctr_Init, PROCESS_MMS),
    Fsm(&s_PROCESS_MMSPCI, a_mmspci_Idle, PROCESS_MMSPCI),
};
const t_ProcessDescriptor TaskImpl28[] = {
    Fsm(&s_PROCESS_MMSMEDIA, a_mmsmedia_Idle, PROCESS_MMSMEDIA),
};
const t_ProcessDescriptor TaskImpl29[] = {
    Fsm(&s_PROCESS_MMSSM, ar_mmssm_Init, PROCESS_MMSSM),
};
const t_ProcessDescriptor TaskImpl30[] = {
    Fsm(&s_PROCESS_DFRG, s_dfrg_Idle, PROCESS_DFRG),
};
const t_ProcessDescriptor TaskImpl31[] = {
    Fsm(&s_PROCESS_IRMC, a_imc_Init, PROCESS_IRMC),
    Fsm(&s_PROCESS_SMO, ar_smo_Init, PROCESS_SMO),
    Fsm(&s_PROCESS_SMPB, ar_smb_Init, PROCESS_SMPB),
    Fsm(&s_PROCESS_GC, ar_gc_Idle, PROCESS_GC),
};
const t_ProcessDescriptor TaskImpl32[] = {
    Fsm(&s_PROCESS_MMSNET, s_mmsnet_NULL, PROCESS_MMSNET),
};
const t_ProcessDescriptor TaskImpl33[] = {
    Fsm(&s_PROCESS_TIPC, s_tipc_init, PROCESS_TIPC),
};

}  // namespace

// Tasks 1, 13 and 24 run loops of their own; their processes are only named.
const t_TaskDescriptor TaskDesc1 = {nullptr, 1, 1, 0};
// The last value is the number of entries in the array named first. The array decays to a pointer
// here and loses its length, so the count is written by hand and must follow every change to the
// array. The two values in the middle both repeat the task's own number.
const t_TaskDescriptor TaskDesc2 = {TaskImpl2, 2, 2, 1};
const t_TaskDescriptor TaskDesc3 = {TaskImpl3, 3, 3, 4};
const t_TaskDescriptor TaskDesc4 = {TaskImpl4, 4, 4, 3};
const t_TaskDescriptor TaskDesc5 = {TaskImpl5, 5, 5, 5};
const t_TaskDescriptor TaskDesc6 = {TaskImpl6, 6, 6, 2};
const t_TaskDescriptor TaskDesc7 = {TaskImpl7, 7, 7, 2};
const t_TaskDescriptor TaskDesc8 = {TaskImpl8, 8, 8, 3};
const t_TaskDescriptor TaskDesc9 = {TaskImpl9, 9, 9, 7};
const t_TaskDescriptor TaskDesc10 = {TaskImpl10, 10, 10, 1};
// The count of 6 includes the function process DKBD, since both kinds share the array: five state
// machines and one function.
const t_TaskDescriptor TaskDesc11 = {TaskImpl11, 11, 11, 6};
const t_TaskDescriptor TaskDesc12 = {TaskImpl12, 12, 12, 2};
// No array and a count of 0, as for tasks 1 and 24. A process of such a task cannot be looked up
// through its descriptor, so the pointer must be tested before it is indexed.
const t_TaskDescriptor TaskDesc13 = {nullptr, 13, 13, 0};
// Valid indexes are 0 to 12, and the process table uses all thirteen, in rows 38 to 50.
const t_TaskDescriptor TaskDesc14 = {TaskImpl14, 14, 14, 13};
const t_TaskDescriptor TaskDesc15 = {TaskImpl15, 15, 15, 5};
const t_TaskDescriptor TaskDesc16 = {TaskImpl16, 16, 16, 2};
const t_TaskDescriptor TaskDesc17 = {TaskImpl17, 17, 17, 6};
const t_TaskDescriptor TaskDesc18 = {TaskImpl18, 18, 18, 1};
const t_TaskDescriptor TaskDesc19 = {TaskImpl19, 19, 19, 1};
const t_TaskDescriptor TaskDesc20 = {TaskImpl20, 20, 20, 2};
const t_TaskDescriptor TaskDesc21 = {TaskImpl21, 21, 21, 1};
const t_TaskDescriptor TaskDesc22 = {TaskImpl22, 22, 22, 1};
const t_TaskDescriptor TaskDesc23 = {TaskImpl23, 23, 23, 2};
const t_TaskDescriptor TaskDesc24 = {nullptr, 24, 24, 0};
const t_TaskDescriptor TaskDesc25 = {TaskImpl25, 25, 25, 2};
const t_TaskDescriptor TaskDesc26 = {TaskImpl26, 26, 26, 2};
const t_TaskDescriptor TaskDesc27 = {TaskImpl27, 27, 27, 2};
const t_TaskDescriptor TaskDesc28 = {TaskImpl28, 28, 28, 1};
const t_TaskDescriptor TaskDesc29 = {TaskImpl29, 29, 29, 1};
const t_TaskDescriptor TaskDesc30 = {TaskImpl30, 30, 30, 1};
const t_TaskDescriptor TaskDesc31 = {TaskImpl31, 31, 31, 4};
const t_TaskDescriptor TaskDesc32 = {TaskImpl32, 32, 32, 1};
const t_TaskDescriptor TaskDesc33 = {TaskImpl33, 33, 33, 1};

// The row number is the process number, so rows may not be moved or left out. Each row gives the
// task and the index in that task's array: row 55 is {&TaskDesc15, 4}, and TaskImpl15[4] is EDP.
// Rows 0, 37 and 72 belong to tasks without an array, so their index 0 selects no descriptor.
// Surplus rows fail to compile, but with too few the remaining ones are silently zero, with a null
// task pointer.
const t_ProcessTaskSpecification s_ProcessImplementationTable_const[RTK_NB_PROCESS_IN_SYS] = {
    {&TaskDesc1, 0},  // 0 L1A
    {&TaskDesc2, 0},  // 1 L2M
    {&TaskDesc3, 0},  // 2 MAC
    {&TaskDesc3, 1},  // 3 RR
    {&TaskDesc3, 2},  // 4 RLP
    {&TaskDesc3, 3},  // 5 FAX
    {&TaskDesc4, 0},  // 6 RLU
    {&TaskDesc4, 1},  // 7 RLD
    {&TaskDesc4, 2},  // 8 HA2D
    {&TaskDesc5, 0},  // 9 CYC
    {&TaskDesc5, 1},  // 10 ENV
    {&TaskDesc5, 2},  // 11 HACD
    {&TaskDesc5, 3},  // 12 MEL
    {&TaskDesc5, 4},  // 13 HAU
    {&TaskDesc6, 0},  // 14 LL
    {&TaskDesc6, 1},  // 15 LLM
    {&TaskDesc7, 0},  // 16 MM
    {&TaskDesc7, 1},  // 17 GMM
    {&TaskDesc8, 0},  // 18 HSMC
    {&TaskDesc8, 1},  // 19 MIS
    {&TaskDesc8, 2},  // 20 SAP
    {&TaskDesc9, 0},  // 21 CMR
    {&TaskDesc9, 1},  // 22 CC
    {&TaskDesc9, 2},  // 23 SS
    {&TaskDesc9, 3},  // 24 SMS
    {&TaskDesc9, 4},  // 25 GSMS
    {&TaskDesc9, 5},  // 26 SMR
    {&TaskDesc9, 6},  // 27 SM
    {&TaskDesc10, 0},  // 28 SN
    {&TaskDesc11, 0},  // 29 DSM
    {&TaskDesc11, 1},  // 30 DKBD
    {&TaskDesc11, 2},  // 31 HKBD
    {&TaskDesc11, 3},  // 32 HSC
    {&TaskDesc11, 4},  // 33 CLK
    {&TaskDesc11, 5},  // 34 ACC
    {&TaskDesc12, 0},  // 35 FMM
    {&TaskDesc12, 1},  // 36 FVMI
    {&TaskDesc13, 0},  // 37 PPP
    {&TaskDesc14, 0},  // 38 SPE
    {&TaskDesc14, 1},  // 39 SPM
    {&TaskDesc14, 2},  // 40 SPB
    {&TaskDesc14, 3},  // 41 SPP
    {&TaskDesc14, 4},  // 42 SPD
    {&TaskDesc14, 5},  // 43 SPS
    {&TaskDesc14, 6},  // 44 SPN
    {&TaskDesc14, 7},  // 45 SPC
    {&TaskDesc14, 8},  // 46 SPO_N
    {&TaskDesc14, 9},  // 47 SMM
    {&TaskDesc14, 10},  // 48 SPG
    {&TaskDesc14, 11},  // 49 DCM
    {&TaskDesc14, 12},  // 50 DNR
    {&TaskDesc15, 0},  // 51 MMI
    {&TaskDesc15, 1},  // 52 ATP_PS
    {&TaskDesc15, 2},  // 53 ATPCTM
    {&TaskDesc15, 3},  // 54 STK
    {&TaskDesc15, 4},  // 55 EDP
    {&TaskDesc16, 0},  // 56 WCTR
    {&TaskDesc16, 1},  // 57 WNET
    {&TaskDesc17, 0},  // 58 HBAT
    {&TaskDesc17, 1},  // 59 TD_SC
    {&TaskDesc17, 2},  // 60 TAT
    {&TaskDesc17, 3},  // 61 MAT
    {&TaskDesc17, 4},  // 62 KDT
    {&TaskDesc17, 5},  // 63 TD_PC
    {&TaskDesc18, 0},  // 64 FM
    {&TaskDesc19, 0},  // 65 PPPS
    {&TaskDesc20, 0},  // 66 DSL
    {&TaskDesc20, 1},  // 67 SL3
    {&TaskDesc21, 0},  // 68 HI2C
    {&TaskDesc22, 0},  // 69 HECI
    {&TaskDesc23, 0},  // 70 SPA
    {&TaskDesc23, 1},  // 71 MEA
    {&TaskDesc24, 0},  // 72 FSS
    {&TaskDesc25, 0},  // 73 ADD_PROC_CUST1
    {&TaskDesc25, 1},  // 74 ADD_PROC_CUST2
    {&TaskDesc26, 0},  // 75 ADD_PROC_CUST3
    {&TaskDesc26, 1},  // 76 ADD_PROC_CUST4
    {&TaskDesc27, 0},  // 77 MMS
    {&TaskDesc27, 1},  // 78 MMSPCI
    {&TaskDesc28, 0},  // 79 MMSMEDIA
    {&TaskDesc29, 0},  // 80 MMSSM
    {&TaskDesc30, 0},  // 81 DFRG
    {&TaskDesc31, 0},  // 82 IRMC
    {&TaskDesc31, 1},  // 83 SMO
    {&TaskDesc31, 2},  // 84 SMPB
    {&TaskDesc31, 3},  // 85 GC
    {&TaskDesc32, 0},  // 86 MMSNET
    {&TaskDesc33, 0},  // 87 TIPC
};

// Fills the RAM table from the constant one, row by row. Only the task pointer and index are
// duplicated; the descriptors behind them stay shared and constant. A second call puts back every
// row and so discards any change made to the RAM table in between.
u16 Rtk06_1CreateRamProcessTable() {
  for (u32 i = 0; i < RTK_NB_PROCESS_IN_SYS; ++i) {
    // Both tables are indexed by process number, so a row keeps its position and the bound covers
    // the whole constant table.
    s_ProcessImplementationTable[i] = s_ProcessImplementationTable_const[i];
  }
  // Nothing in the copy can fail, so this is the only result.
  return RTK_OK;
}
