// Handlers of ENV's state tables.
#pragma once

#include "hen.h"
#include "rtkproc.h"

#include "din5reg.h"

// Sets and clears bits of a 16-bit baseband register.
inline void hen_Reg16Modify(u32 vp_Address, u16 vp_Set, u16 vp_Clear) {
  din5_Wr16(vp_Address, static_cast<u16>((din5_Rd16(vp_Address) & ~vp_Clear) | vp_Set));
}

#define HEN_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)

// Start sequence.
HEN_HANDLER(hen1_0InitOnReq);
HEN_HANDLER(hen1_1InitErrorReq);
HEN_HANDLER(hen1_2InitRestartReq);
HEN_HANDLER(hen1_3InitTatReq);
HEN_HANDLER(hen1_4InitSsittReq);
HEN_HANDLER(hen1_5ParamLoaded);
HEN_HANDLER(hen1_6PaIdentKnown);
HEN_HANDLER(hen1_7MediumManagerReady);
HEN_HANDLER(hen1_8ApplicationAreaReady);
HEN_HANDLER(hen1_9DefenceLogRead);
HEN_HANDLER(hen1_10BatteryReady);
HEN_HANDLER(hen1_11TatParamLoaded);
HEN_HANDLER(hen1_12TatHardware);
HEN_HANDLER(hen1_13TatApplicationAreaReady);
HEN_HANDLER(hen1_14TatActive);
HEN_HANDLER(hen1_15SsittHardware);
HEN_HANDLER(hen1_21Init_Start_OnPlugged);

// Services of the final states that the start sequence relies on.
HEN_HANDLER(hen5_109SemError);
HEN_HANDLER(hen5_108SemNull);
HEN_HANDLER(hen3_01EnvSwoffTim);
HEN_HANDLER(hen3_30ShutDownPMUHandler);
HEN_HANDLER(hen3_42OnkeySwitchOff);
HEN_HANDLER(hen3_40OnkeyInhibitionEnd);
HEN_HANDLER(hen3_41ReconfigurationTimer);

// Number of ENV's current state (1 s_env_Init .. 8 s_env_Wake_Up, 0 none).
u8 hen5_StateNumber();
// Services of the final states (hen2serv.cpp).
HEN_HANDLER(hen9_BatteryStatusRelay);
HEN_HANDLER(hen9_LowVoltageSwitchOff);
HEN_HANDLER(hen9_SwitchOffRequest);
HEN_HANDLER(hen9_RestartRequest);
HEN_HANDLER(hen9_PlugIn);
HEN_HANDLER(hen9_PlugInOnPlugged);
HEN_HANDLER(hen9_PlugInSwitchOff);
HEN_HANDLER(hen9_PlugOut);
HEN_HANDLER(hen9_PlugOutOnPlugged);
HEN_HANDLER(hen9_PlugOutOffPlugged);
HEN_HANDLER(hen9_KvrplSync);
HEN_HANDLER(hen9_CallStart);
HEN_HANDLER(hen9_CallEnd);
HEN_HANDLER(hen9_RadioOff);
HEN_HANDLER(hen9_RadioOffConfirm);
HEN_HANDLER(hen9_RadioOn);
HEN_HANDLER(hen9_PartTestStep);
HEN_HANDLER(hen9_PartTestStart);
HEN_HANDLER(hen9_AutoAnswer);
HEN_HANDLER(hen9_TatCellReady);
HEN_HANDLER(hen9_TatSwitchOff);
HEN_HANDLER(hen9_TatCallStart);
HEN_HANDLER(hen9_TatStartCom);
HEN_HANDLER(hen9_TatAutoHangOn);
HEN_HANDLER(hen9_TatCallEnd);
// The production-line part test: start (also from the AT test mode), its
// end, and its flags: the lights-off and dimmed toggles of step 17, the
// melody and vibrator tests running, and the display standby of step 8.
void hen3_22InitPartTestProgramInLine();
void hen3_23PartTestProgramEnd();
extern u8 v_hen_TestSleep, v_hen_TestDiming, v_hen_TestVib, v_hen_TestMel, v_hen_TestStandby;
void hen5_7SaveDefenses();
void hen5_5ErrorCodeSaving();
u8 hen2_01PlugInMobile(u32 vp_Bits);
u8 hen2_02PlugOutMobile(u32 vp_Bits);
u8 hen2_18ChargerPluginTreatment(u32 vp_Bits);
u8 hen2_22ChargerPlugoutTreatment(u32 vp_Bits);
void hen5_113ErrorAccessories(u32 vp_Bits, u8 vp_PlugIn);
