// Services of modules that are not built yet, as this module uses them.
// Each has a placeholder in din8absent.cpp (library dinabsent) that does the
// least the callers need; a module that builds the real one removes its
// placeholder there.
#pragma once

#include "rtkgener.h"

// Layer 1 and DSP interface.
struct t_dsp_Time {
  s8 Mod51;
  u16 Div51;
  u16 fn_mod42432;
};
enum : u32 { DSP_TRACE_WORDS = 0x6000 };  // 48 KB of DSP trace RAM
extern u16 v_dsp_PhysicalTrace[DSP_TRACE_WORDS];
extern u16* p_TRA_BuffPtr;
extern const u16 v_dsp_fwm_version;
extern t_dsp_Time* p_dsp_CtxTimeTraceAppliPtr;
extern u8 RachFlagCount;
void DSP7_11DumpFirmwareToRam();
void DSP0_4ResultTreatment();
void l1a0_2AsynchTask();

// Inter-processor link.
void dpram_send_BDCause(u32 vp_Code);
u32 dpram_LastBDCause();  // stand-in: the cause the master was told (0: none)

// Trace transport.
void kidTra00_Init();
u16 kidTra01_GetMsgSeq();
void kidTra07_EmergencyFlush();
void* kidTra01_AllocateBuffer(u16 vp_Length);
bool kidTra01_FillBuffer(void* pp_Element, const u8* pp_Data, s32 vp_Length);
void kidTra01_ExecuteBuffer(void* pp_Element);
u32 kidTra07_GetTime();

// Serial link.
void sl303_03SetEndBufferFlag();

// Factory test.
void tatd1_00RamTest();
bool tatd1_03RamTestChecking();
void mat73_03InitLCD();
void tat10_12BackGroundLoopInCustomerMode();
extern void (*p_tatmain_BackgroundLoop)();

// Radio resource management.
u8 rrm51_26GetDebugCurrentState();
u16 rrm54_30GenerateRandomNumber(u16 vp_Max);

// MMI.
extern u8 dbgYear, dbgMonth, dbgDay, dbgHour, dbgMin;
extern u8 v_MMI_InitCause;
void lk4_13TimerInterrupt();

// Power saving.
extern u32 v_dpw_SleepBitField;
extern u32 v_dpw_DSPSleep;
extern u32 v_dpw_WakedUpTimeNew;
void dpw0_0BackgroundLoop();
void dpw0_12WakeUpTreatment();

// Melody.
void hmel1_11SendMelodyParameters();

// Supervisor router, generic file layer, IP stack, file system.
void rap1_7Init();
void gfl00_01Initialisations();
void init_ipstack();
void run_ipstack();
void InitFFS();

// Trace hooks of the kernel.
struct st_RtkObject;
struct st_MsgHeader;
void tra0_7TraceSysP1(st_RtkObject* pp_Object);
void tra0_6TraceSysP2(st_MsgHeader* pp_Message);

// Init functions of the processes that tasks 2 to 33 host.
void l2m11_05InitTask();
void mac00_00Init(); void rlp0_01Init(); void fax0_01Init();
void rlu00_00Init(); void rld1_24InitRLCDown(); void ha2d1_0Init();
void hacd1_00Init(); void hmel1_22InstanceMelody(); void hau0_0InitProcess();
void ll00_01InitProcess(); void llm00_01InitProcess();
void gmm44_08InitGmmBirth();
void hsmc0_00Init(); void mis6_0MisModuleInit(); void sap0_0Initialisation();
void cmr_InitTask(); void cc_InitTask(); void ss03_1InitTask(); void sms_InitTask();
void smr0_01InitProcess(); void sm0_01InitProcess();
void sn0_01Init();
void dsm0_01Init(); void acc1_100InitInstance();
void spe1_100InitInstance(); void spm0_0InitProcess(); void spb0_0InitProcess(); void spp0_0InitProcess();
void spd0_0InitInstance(); void sps1_0InitProcess(); void spn0_0Init(); void spc0_0Init();
void smm1_0InitProcess(); void spg0_01InitInstance(); void dcm0_0InitProcess(); void dnr0_0Init();
void upv5_11InitUCSHashTable();
void lk0_0InitLook(); void atp1_100InitInstance(); void atpctm1_0InitInstance(); void stk0_0InitProcess();
void edp0_0Init();
void tra12_0InitTraceModule();
void ppp0_0PppInit();
void dsl1_0Init(); void sl300_00InitSl3Process();
void spa0_0InitInstance(); void mea0_0InitInstance();
void mmsctr0_0Init(); void mmspci0_0Init();
void mmsmedia0_0Init();
void mmssm_0InitInstance();
void imc1_10CreateInstance(); void smo2_00InitInstance(); void smb0_0InitInstance(); void gc0_01InitInstance();
void mmsnet0_0Init();
void Tipc0_01Init();
