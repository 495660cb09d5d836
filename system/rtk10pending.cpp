// Init functions of the processes whose modules are not built yet.
#include "rtk10pending.h"

#include "rtke.h"

namespace {
void Create(u8 vp_Process, u8 vp_Count = 1) {
  for (u8 i = 0; i < vp_Count; ++i) {
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(vp_Process, &vl_Instance);
  }
}
}  // namespace

void l2m11_05InitTask() { Create(PROCESS_L2M); }
void mac00_00Init() { Create(PROCESS_MAC); }
void rlp0_01Init() { Create(PROCESS_RLP); }
void fax0_01Init() { Create(PROCESS_FAX); }
void rlu00_00Init() { Create(PROCESS_RLU); }
void rld1_24InitRLCDown() { Create(PROCESS_RLD); }
void ha2d1_0Init() { Create(PROCESS_HA2D); }
void hacd1_00Init() { Create(PROCESS_HACD); }
void hmel1_22InstanceMelody() { Create(PROCESS_MEL); }
void ll00_01InitProcess() { Create(PROCESS_LL, 4); }
void llm00_01InitProcess() { Create(PROCESS_LLM); }
void gmm44_08InitGmmBirth() { Create(PROCESS_GMM); }
void mis6_0MisModuleInit() { Create(PROCESS_MIS); }
void sap0_0Initialisation() { Create(PROCESS_SAP); }
void cmr_InitTask() { Create(PROCESS_CMR); }
void cc_InitTask() { Create(PROCESS_CC); }
void ss03_1InitTask() { Create(PROCESS_SS); }
void sms_InitTask() { Create(PROCESS_SMS); }
void smr0_01InitProcess() { Create(PROCESS_SMR); }
void sm0_01InitProcess() { Create(PROCESS_SM); }
void sn0_01Init() { Create(PROCESS_SN); }
void dsm0_01Init() { Create(PROCESS_DSM); }
void acc1_100InitInstance() { Create(PROCESS_ACC); }
void spe1_100InitInstance() { Create(PROCESS_SPE); }
void spm0_0InitProcess() { Create(PROCESS_SPM); }
void spb0_0InitProcess() { Create(PROCESS_SPB); }
void spp0_0InitProcess() { Create(PROCESS_SPP); }
void spd0_0InitInstance() { Create(PROCESS_SPD); }
void sps1_0InitProcess() { Create(PROCESS_SPS); }
void spn0_0Init() { Create(PROCESS_SPN); }
void spc0_0Init() { Create(PROCESS_SPC); }
void smm1_0InitProcess() { Create(PROCESS_SMM); }
void spg0_01InitInstance() { Create(PROCESS_SPG); }
void dcm0_0InitProcess() { Create(PROCESS_DCM); }
void dnr0_0Init() {}
void upv5_11InitUCSHashTable() {}
void lk0_0InitLook() { Create(PROCESS_MMI); }
void atp1_100InitInstance() { Create(PROCESS_ATP_PS); }
void atpctm1_0InitInstance() { Create(PROCESS_ATPCTM); }
void stk0_0InitProcess() { Create(PROCESS_STK); }
void edp0_0Init() { Create(PROCESS_EDP); }
void tra12_0InitTraceModule() { Create(PROCESS_TD_SC); }
void ppp0_0PppInit() { Create(PROCESS_PPPS); }
void dsl1_0Init() { Create(PROCESS_DSL); }
void sl300_00InitSl3Process() { Create(PROCESS_SL3); }
void spa0_0InitInstance() { Create(PROCESS_SPA); }
void mea0_0InitInstance() { Create(PROCESS_MEA); }
void mmsctr0_0Init() { Create(PROCESS_MMS); }
void mmspci0_0Init() { Create(PROCESS_MMSPCI); }
void mmsmedia0_0Init() { Create(PROCESS_MMSMEDIA); }
void mmssm_0InitInstance() { Create(PROCESS_MMSSM); }
void imc1_10CreateInstance() { Create(PROCESS_IRMC); }
void smo2_00InitInstance() { Create(PROCESS_SMO); }
void smb0_0InitInstance() { Create(PROCESS_SMPB); }
void gc0_01InitInstance() { Create(PROCESS_GC); }
void mmsnet0_0Init() { Create(PROCESS_MMSNET); }
void Tipc0_01Init() { Create(PROCESS_TIPC); }
