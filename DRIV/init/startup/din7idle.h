// Idle task, task 1's preparation, the IP-stack and file-server task
// bodies, identification getters, random numbers and stubs.
#pragma once

#include "rtkgener.h"

void Task0();
void RtkTask1();
void RtkTaskIPStack();
void Fs10_00FileServer();

// Turns of the idle loop so far (watchdog kicks of the idle task).
extern u32 v_din_IdleTurns;

u32 GetSoftwareVersion();
const char* GetRevisionId();
const char* GetTcdNumber();
const char* GetDeviceLayerVersionId();
const char* GetManufacturerId();
const char* GetModelId();
const char* GetATModelID();
const char* GetSWVername();
const char* GetBuildSoftwareVersion();
u16 GetDSPFWMVersion();

// Random numbers for firmware callers: once after a seed its value, else
// RR's generator (0 to 255).
void din7_01Srand(u32 vp_Seed);
u16 din7_02Rand();

// Stubs for modules that are not part of this system.
u32 dummy0_eotd(u32 x);
void cps0_01Init();
void dummy_Cust();
void dummy();
void dummy0_wcr();
void dummy0_wnt();
void dummy0_rtp();
void dummy0_hfm();
void slh01_1Initiation();
void gsms0_00Init();
void MC_DSP_LLC_REQ();
void MC_GPRS_TRACE_ENABLE();
void SR7_4AbortSpeechGprs();
void dsc0_11LCDAddressRecognition();
void bud1_29RxUart1Treatment();
void bud1_30TxUart1Treatment();
void bud1_31Uart1StatTreatment();
void bud1_32RxUart1DmaTreatment();
void bud1_33TxUart1DmaTreatment();
struct st_RtkObject;
const struct st_OperationDescriptor* Dummy_FsmRout(st_RtkObject* pp_Object);
bool svc0_6IsCallAllowedForAtp();
bool svc0_7GiveWapState();
u32 dv60_30TestFunction(u32 a, u32 b, u32 c);
u32 dv60_33LCDInvertScreen(u32 x);
u32 dv60_34LCDNormalScreen(u32 x);
u8 spg0_0AllocateNsapi();
bool hfl0_7DataStorage();
void hfl1_1MainFlashInfo(u16* pp_Manufacturer, u16* pp_Device);
u8 MC_SPN_GPRS_REVERT_MODE_IN_NMO3();
