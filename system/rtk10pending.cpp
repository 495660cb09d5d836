// Init functions of the processes whose modules are not built yet: each
// stands inside RTK_PENDING_<process>, which drops it once a built module
// owns the process (rtk06built.h, generated).
#include "rtk10pending.h"

#include "rtk06built.h"
#include "rtke.h"

namespace {
// Calls Rtk05_3CreateProcessInstance once per wanted instance: ll00_01InitProcess passes 4 and
// gets passes i = 0 to 3, the other callers take the default of one, and a count of 0 would make
// no call. The attribute is needed because each caller stands inside an RTK_PENDING_ macro; once
// all of them drop their text, nothing calls this function and the compiler could warn that it is
// unused.
[[maybe_unused]] void Create(u8 vp_Process, u8 vp_Count = 1) {
  for (u8 i = 0; i < vp_Count; ++i) {
    // The create call takes a pointer to an instance byte, so each pass gives it a fresh one
    // starting at 0; nothing is carried from one pass to the next.
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(vp_Process, &vl_Instance);
  }
}
}  // namespace

RTK_PENDING_L2M(void l2m11_05InitTask() { Create(PROCESS_L2M); })
RTK_PENDING_MAC(void mac00_00Init() { Create(PROCESS_MAC); })
RTK_PENDING_RLP(void rlp0_01Init() { Create(PROCESS_RLP); })
RTK_PENDING_FAX(void fax0_01Init() { Create(PROCESS_FAX); })
RTK_PENDING_RLU(void rlu00_00Init() { Create(PROCESS_RLU); })
RTK_PENDING_RLD(void rld1_24InitRLCDown() { Create(PROCESS_RLD); })
RTK_PENDING_HA2D(void ha2d1_0Init() { Create(PROCESS_HA2D); })
RTK_PENDING_HACD(void hacd1_00Init() { Create(PROCESS_HACD); })
RTK_PENDING_MEL(void hmel1_22InstanceMelody() { Create(PROCESS_MEL); })
RTK_PENDING_LL(void ll00_01InitProcess() { Create(PROCESS_LL, 4); })
RTK_PENDING_LLM(void llm00_01InitProcess() { Create(PROCESS_LLM); })
RTK_PENDING_GMM(void gmm44_08InitGmmBirth() { Create(PROCESS_GMM); })
RTK_PENDING_MIS(void mis6_0MisModuleInit() { Create(PROCESS_MIS); })
RTK_PENDING_SAP(void sap0_0Initialisation() { Create(PROCESS_SAP); })
RTK_PENDING_CMR(void cmr_InitTask() { Create(PROCESS_CMR); })
RTK_PENDING_CC(void cc_InitTask() { Create(PROCESS_CC); })
RTK_PENDING_SS(void ss03_1InitTask() { Create(PROCESS_SS); })
RTK_PENDING_SMS(void sms_InitTask() { Create(PROCESS_SMS); })
RTK_PENDING_SMR(void smr0_01InitProcess() { Create(PROCESS_SMR); })
RTK_PENDING_SM(void sm0_01InitProcess() { Create(PROCESS_SM); })
RTK_PENDING_SN(void sn0_01Init() { Create(PROCESS_SN); })
RTK_PENDING_DSM(void dsm0_01Init() { Create(PROCESS_DSM); })
RTK_PENDING_SPM(void spm0_0InitProcess() { Create(PROCESS_SPM); })
RTK_PENDING_SPB(void spb0_0InitProcess() { Create(PROCESS_SPB); })
RTK_PENDING_SPP(void spp0_0InitProcess() { Create(PROCESS_SPP); })
RTK_PENDING_SPD(void spd0_0InitInstance() { Create(PROCESS_SPD); })
RTK_PENDING_SPS(void sps1_0InitProcess() { Create(PROCESS_SPS); })
RTK_PENDING_SPN(void spn0_0Init() { Create(PROCESS_SPN); })
RTK_PENDING_SPC(void spc0_0Init() { Create(PROCESS_SPC); })
RTK_PENDING_SMM(void smm1_0InitProcess() { Create(PROCESS_SMM); })
RTK_PENDING_SPG(void spg0_01InitInstance() { Create(PROCESS_SPG); })
RTK_PENDING_DCM(void dcm0_0InitProcess() { Create(PROCESS_DCM); })
RTK_PENDING_DNR(void dnr0_0Init() {})
RTK_PENDING_MMI(void lk0_0InitLook() { Create(PROCESS_MMI); })
RTK_PENDING_ATP_PS(void atp1_100InitInstance() { Create(PROCESS_ATP_PS); })
RTK_PENDING_ATPCTM(void atpctm1_0InitInstance() { Create(PROCESS_ATPCTM); })
RTK_PENDING_STK(void stk0_0InitProcess() { Create(PROCESS_STK); })
RTK_PENDING_EDP(void edp0_0Init() { Create(PROCESS_EDP); })
RTK_PENDING_TD_SC(void tra12_0InitTraceModule() { Create(PROCESS_TD_SC); })
RTK_PENDING_PPPS(void ppp0_0PppInit() { Create(PROCESS_PPPS); })
RTK_PENDING_DSL(void dsl1_0Init() { Create(PROCESS_DSL); })
RTK_PENDING_SL3(void sl300_00InitSl3Process() { Create(PROCESS_SL3); })
RTK_PENDING_SPA(void spa0_0InitInstance() { Create(PROCESS_SPA); })
RTK_PENDING_MEA(void mea0_0InitInstance() { Create(PROCESS_MEA); })
RTK_PENDING_MMS(void mmsctr0_0Init() { Create(PROCESS_MMS); })
RTK_PENDING_MMSPCI(void mmspci0_0Init() { Create(PROCESS_MMSPCI); })
RTK_PENDING_MMSMEDIA(void mmsmedia0_0Init() { Create(PROCESS_MMSMEDIA); })
RTK_PENDING_MMSSM(void mmssm_0InitInstance() { Create(PROCESS_MMSSM); })
RTK_PENDING_IRMC(void imc1_10CreateInstance() { Create(PROCESS_IRMC); })
RTK_PENDING_SMO(void smo2_00InitInstance() { Create(PROCESS_SMO); })
RTK_PENDING_SMPB(void smb0_0InitInstance() { Create(PROCESS_SMPB); })
RTK_PENDING_GC(void gc0_01InitInstance() { Create(PROCESS_GC); })
RTK_PENDING_MMSNET(void mmsnet0_0Init() { Create(PROCESS_MMSNET); })
RTK_PENDING_TIPC(void Tipc0_01Init() { Create(PROCESS_TIPC); })
