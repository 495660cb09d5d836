// What the synchronous part's fuzz targets share: RAM, the kernel and the
// DSP stand-in from power-on with layer 1's peers taking nothing, a frame
// of the control loop with every result read, a frequency list from the
// input and the frame counters.
#pragma once

#include "bustest.h"
#include "dpw.h"
#include "fixture.h"
#include "fuzzkit.h"
#include "hostdsp.h"
#include "l1s.h"
#include "l1t.h"
#include "rtkmsgtest.h"

namespace l1sfuzz {

inline const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

// Power-on RAM, the kernel with L1A, RLD, MAC and RLU dropping what they
// get and tasks 1, 3 and 4 running, layer 1 and its trace initialised.
inline bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  for (u8 p : {PROCESS_L1A, PROCESS_RLD, PROCESS_MAC, PROCESS_RLU}) rtktest_HostFunction(p, Sink);
  for (u8 t : {1, 3, 4}) rtktest_SpawnTask(t, static_cast<u8>(200 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  bustest_AttachProcessor();
  hostdsp_Reset();
  hostdsp_AttachBus();
  l1s7_0InitGlobal();
  l1t0_4InitTrace();
  v_dpw_FrameInterruptInSleep = 1;
  din3_GdClearReports();
  return true;
}

// The frame counters at a frame picked by the input word.
inline void StartFrame(u16 vp_Word) {
  s_l1s_Gl.fn = static_cast<s32>(vp_Word) * 41 % L1_HYPERFRAME;
  s_l1s_Gl.fn_mod42432 = static_cast<u16>(s_l1s_Gl.fn % L1_FN_MOD);
  l1s6_14SetT123();
}

// A frame, and every result it asked for read (the DSP answers within it).
inline void Frame() {
  l1s58_8ControlLoop();
  t_seq_global& g = s_l1s_Gl;
  for (u8 q = 0; q < L1S_NB_RINGS; ++q) {
    g.rret[q] = g.wret[q];
    g.rdebug[q] = g.wdebug[q];
  }
  v_dpw_FrameInterruptInSleep = 1;
  rtktest_RunUntilIdle();
}

// A frequency list; vp_Valid keeps its length within 1 to 64 (the packet
// idle lists, whose refusal is packet idle's own matter).
inline void Alloc(fuzzkit::Input& in, t_freq_alloc& a, bool vp_Valid = false) {
  a.maio = in.Byte();
  a.hsn = in.Byte() % 64;  // six bits on the air
  static const u8 ka_Bands[] = {1, 2, 4, 8, 0x10};  // the task gives a band code
  a.freq_band = ka_Bands[in.Byte() % 5];
  a.nb_freq = vp_Valid ? static_cast<u8>(1 + in.Byte() % 64) : in.Byte();
  for (u8 k = 0; k < 4; ++k) a.arfcn[k] = in.Word();
}

}  // namespace l1sfuzz
