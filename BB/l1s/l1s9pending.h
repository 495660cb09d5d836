// Operations of the synchronous part that are not built yet: temperature
// and AGC handling, measurement averaging and the RLC/MAC queues. Each
// placeholder in l1s9pending.cpp records that it ran; building one removes
// it there.
#pragma once

#include "l1s.h"

void l1s6_24TempMeasResult(s32 vp_MeasuredTemp);
void l1s6_12PutAgc(u16 vp_Arfcn, s16 vp_Agc);
u8 l1s6_22CalcBer2Rxqual(u16 vp_Ber, u8 vp_NbOfMeas);
void l1s5_1TreatIdleMeasures(t_meas_ind* pp_Message);
void l1s18_0TreatPackNc12Measures(t_pack_nc12_meas_ind* pp_Message);
void l1s18_1TreatPackExtMeasures(t_pack_ext_meas_ind* pp_Message);
void l1s18_2TreatPackMeasures(t_pack_meas_ind* pp_Message);
void l1s19_3InitFifos();

struct t_l1s_PendingCall {
  const char* p_Name;
  s32 v_Arg1;
  s32 v_Arg2;
};
enum : u32 { L1S_PENDING_CALLS = 32 };
extern t_l1s_PendingCall a_l1s_PendingCalls[L1S_PENDING_CALLS];
extern u32 v_l1s_PendingCallCount;
