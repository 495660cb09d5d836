// Placeholders of the operations listed in l1s9pending.h: each records its
// call and does nothing more.
#include "l1s9pending.h"

t_l1s_PendingCall a_l1s_PendingCalls[L1S_PENDING_CALLS];
u32 v_l1s_PendingCallCount;

namespace {
void Record(const char* pp_Name, s32 vp_Arg1 = 0, s32 vp_Arg2 = 0) {
  a_l1s_PendingCalls[v_l1s_PendingCallCount % L1S_PENDING_CALLS] = {pp_Name, vp_Arg1, vp_Arg2};
  ++v_l1s_PendingCallCount;
}
}  // namespace

void l1s6_24TempMeasResult(s32 vp_MeasuredTemp) { Record("l1s6_24TempMeasResult", vp_MeasuredTemp); }
void l1s6_12PutAgc(u16 vp_Arfcn, s16 vp_Agc) { Record("l1s6_12PutAgc", vp_Arfcn, vp_Agc); }
// No RXQUAL class until the conversion is built.
u8 l1s6_22CalcBer2Rxqual(u16 vp_Ber, u8 vp_NbOfMeas) {
  Record("l1s6_22CalcBer2Rxqual", vp_Ber, vp_NbOfMeas);
  return 255;
}
void l1s5_1TreatIdleMeasures(t_meas_ind*) { Record("l1s5_1TreatIdleMeasures"); }
void l1s18_0TreatPackNc12Measures(t_pack_nc12_meas_ind*) { Record("l1s18_0TreatPackNc12Measures"); }
void l1s18_1TreatPackExtMeasures(t_pack_ext_meas_ind*) { Record("l1s18_1TreatPackExtMeasures"); }
void l1s18_2TreatPackMeasures(t_pack_meas_ind*) { Record("l1s18_2TreatPackMeasures"); }
void l1s19_3InitFifos() { Record("l1s19_3InitFifos"); }
// The frame's control loop and the DSP results come with the synchronous
// core: the interrupt slots run these until then.
void l1s58_9TdmaInterrupt() {}
void l1s60_0HandleResults() {}
