// Services of ENV's final states that are not built yet: accessories,
// battery relay, switch-off request, calls, radio, part test, factory-test
// calls and the defence log. Each row stays in its state and does nothing.
#include "hen.h"
#include "hen1int.h"

#define HEN_PENDING(name) \
  const t_OperationDescriptor* name(t_RtkObject*) { return nullptr; }

HEN_PENDING(hen9_BatteryStatusRelay)
HEN_PENDING(hen9_LowVoltageSwitchOff)
HEN_PENDING(hen9_SwitchOffRequest)
HEN_PENDING(hen9_PlugIn)
HEN_PENDING(hen9_PlugInOnPlugged)
HEN_PENDING(hen9_PlugInSwitchOff)
HEN_PENDING(hen9_PlugOut)
HEN_PENDING(hen9_PlugOutOnPlugged)
HEN_PENDING(hen9_PlugOutOffPlugged)
HEN_PENDING(hen9_KvrplSync)
HEN_PENDING(hen9_CallStart)
HEN_PENDING(hen9_CallEnd)
HEN_PENDING(hen9_RadioOff)
HEN_PENDING(hen9_RadioOffConfirm)
HEN_PENDING(hen9_RadioOn)
HEN_PENDING(hen9_PartTestStep)
HEN_PENDING(hen9_PartTestStart)
HEN_PENDING(hen9_AutoAnswer)
HEN_PENDING(hen9_TatCellReady)
HEN_PENDING(hen9_TatSwitchOff)
HEN_PENDING(hen9_TatCallStart)
HEN_PENDING(hen9_TatCallEnd)

void hen5_7SaveDefenses() {}
void hen5_5ErrorCodeSaving() {}
void hen2_20InformSPPPlugin(u32 vp_Bits) { v_hen_AccessoryPlugged |= vp_Bits; }
