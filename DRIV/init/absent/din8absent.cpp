// Placeholders for the services of modules that are not built yet (see
// din8absent.h). Process init functions create the instances their
// processes need, so that messages to them reach the default row.
#include "din8absent.h"

#include "din3gd.h"
#include "din6cpu.h"
#include "rtke.h"

// ---- Layer 1 and DSP interface ---------------------------------------------
u16 v_dsp_PhysicalTrace[DSP_TRACE_WORDS];
// Starts at the first word of the trace array, so it is valid before any initialisation has run.
u16* p_TRA_BuffPtr = v_dsp_PhysicalTrace;
const u16 v_dsp_fwm_version = 81;
// Null until someone sets it; kidTra07_GetTime tests for that.
t_dsp_Time* p_dsp_CtxTimeTraceAppliPtr;
u8 RachFlagCount;
void DSP7_11DumpFirmwareToRam() {}
void DSP0_4ResultTreatment() {}

namespace {
// A task loop without an engine: receives and drops.
[[noreturn]] void DropLoop(u8 vp_Task) {
  for (;;) {
    t_RtkObject sl_Object;
    // Only a message carries memory to give back. Failed receives and other object types are
    // passed over, and the loop goes round again.
    if (RtkReceive(vp_Task, &sl_Object) == RTK_OK && sl_Object.v_TypeOfObj == RTK_OBJ_MESSAGE)
      RtkReleaseMemory(sl_Object.u_ReceivedObj.p_MessageAddress);
  }
}

// Creates vp_Count instances of one process. The instance number the kernel returns is dropped, so
// callers cannot learn it from here.
void Create(u8 vp_Process, u8 vp_Count = 1) {
  for (u8 i = 0; i < vp_Count; ++i) {
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(vp_Process, &vl_Instance);
  }
}
}  // namespace

void l1a0_2AsynchTask() { DropLoop(1); }

// ---- Inter-processor link --------------------------------------------------
namespace {
u32 gv_BDCause;
}
void dpram_send_BDCause(u32 vp_Code) { gv_BDCause = vp_Code; }
// Gives the code of the latest dpram_send_BDCause call; an earlier code is overwritten. Static
// storage makes it 0 before the first call.
u32 dpram_LastBDCause() { return gv_BDCause; }

// ---- Trace transport ---------------------------------------------------------
void kidTra00_Init() {}
u16 kidTra01_GetMsgSeq() { return 0; }
void kidTra07_EmergencyFlush() {}
// No buffer is ever handed out, so callers must cope with null; kidTra01_FillBuffer likewise
// reports false for whatever it is given.
void* kidTra01_AllocateBuffer(u16) { return nullptr; }
bool kidTra01_FillBuffer(void*, const u8*, s32) { return false; }
void kidTra01_ExecuteBuffer(void*) {}
u32 kidTra07_GetTime() {
  // The time pointer may still be unset when a trace asks for the time, and 0 is the answer then.
  if (!p_dsp_CtxTimeTraceAppliPtr) return 0;
  // Rebuilds the count from quotient and remainder by 51: Div51 = 2 and Mod51 = 5 give 107. Mod51
  // is signed, and a value of -1 still works, as the unsigned sum wraps round to 101.
  return 51u * p_dsp_CtxTimeTraceAppliPtr->Div51 + static_cast<u32>(p_dsp_CtxTimeTraceAppliPtr->Mod51);
}
void tra0_7TraceSysP1(st_RtkObject*) {}
void tra0_6TraceSysP2(st_MsgHeader*) {}

void sl303_03SetEndBufferFlag() {}

// ---- Factory test ----------------------------------------------------------
void tatd1_00RamTest() {}
bool tatd1_03RamTestChecking() { return false; }
void mat73_03InitLCD() {}
void tat10_12BackGroundLoopInCustomerMode() {}
void (*p_tatmain_BackgroundLoop)();

// ---- Radio resource management ---------------------------------------------
u8 rrm51_26GetDebugCurrentState() { return 1; }
// Returns a number from 0 to vp_Max inclusive. The seed starts at 1 on every run, so the sequence
// repeats: with vp_Max = 9 the first seed is 7428 and the result 2, then 16637 and 5.
u16 rrm54_30GenerateRandomNumber(u16 vp_Max) {
  static u32 sv_Seed = 1;
  sv_Seed = (sv_Seed * 1255u + 6173u) % 29282u;
  // The seed stays below 29282, so the quotient cannot exceed vp_Max. Even with vp_Max = 65535 the
  // product is under 2^32; widening before the + 1 keeps that sum from becoming 0 in 16 bits.
  return static_cast<u16>((u32{vp_Max} + 1) * sv_Seed / 29282u);
}

// ---- MMI -----------------------------------------------------------------------
u8 dbgYear, dbgMonth, dbgDay, dbgHour, dbgMin;
u8 v_MMI_InitCause;
void lk4_13TimerInterrupt() {}

// ---- Power saving ----------------------------------------------------------
DIN_PROTECTED_RAM u32 v_dpw_SleepBitField;
u32 v_dpw_DSPSleep;
u32 v_dpw_WakedUpTimeNew;
// With no power saving here, each call just passes to the processor's idle routine.
void dpw0_0BackgroundLoop() { din6_Idle(); }
void dpw0_12WakeUpTreatment() {}

void hmel1_11SendMelodyParameters() {}

void rap1_7Init() {}
void gfl00_01Initialisations() {}
void init_ipstack() {}
// Never returns: it drains the queue of task 13, as l1a0_2AsynchTask does for task 1.
void run_ipstack() { DropLoop(13); }
void InitFFS() {}

// ---- Process init functions --------------------------------------------------
void l2m11_05InitTask() { Create(PROCESS_L2M); }
void mac00_00Init() { Create(PROCESS_MAC); }
void rlp0_01Init() { Create(PROCESS_RLP); }
void fax0_01Init() { Create(PROCESS_FAX); }
void rlu00_00Init() { Create(PROCESS_RLU); }
void rld1_24InitRLCDown() { Create(PROCESS_RLD); }
void ha2d1_0Init() { Create(PROCESS_HA2D); }
void hacd1_00Init() { Create(PROCESS_HACD); }
void hmel1_22InstanceMelody() { Create(PROCESS_MEL); }
// The one process here with several instances: Create runs four times, while the other calls rely
// on the default of one.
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
// Creates no process, unlike its neighbours, so calling it leaves nothing behind to receive
// messages.
void dnr0_0Init() {}
void upv5_11InitUCSHashTable() {}
// The process created is PROCESS_MMI, which the function's name does not show; search by the
// process constant when tracing who creates an instance.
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
